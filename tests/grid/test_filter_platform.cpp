// What the filter dialogs and the navigator take from the window system: the
// dialogs' owner window, the row menu's glyphs, the builder's icon and the
// hint's distance below the pointer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/qcButtons.h"
#include "editors/qcEditControl.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "grid/qcNavigator.h"
#include "grid_test_support.h"
#include "platform/gui/Icons.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Pictures.h"

namespace qcgridtest {
namespace {

// One text item, ID 7: enough for the builder to add a condition.
class TOneItemLink : public TComponent, public IqcFilterControl {
public:
  explicit TOneItemLink(TComponent* AOwner) : TComponent(AOwner), Criteria(nullptr) {}
  String GetCaption(int) override { return "Name"; }
  int GetCount() override { return 1; }
  TqcFilterCriteria* GetCriteria() override { return &Criteria; }
  // The number 7 travels in a pointer's place and names no object, so it may be compared or cast
  // back but not dereferenced.
  TObject* GetItemLink(int) override { return reinterpret_cast<TObject*>(intptr_t(7)); }
  String GetFieldName(int) override { return "Name"; }
  // The answer points into this object, as does that of GetCriteria, so the link has to outlive
  // any dialog that works on it.
  TqcCustomEditProperties* GetProperties(int) override { return &Properties; }
  TqcValueTypeClass GetValueType(int) override { return qcValueType<TqcStringValueType>(); }
  TqcFilterControlCriteria Criteria;
  TqcTextEditProperties Properties;
};

class FilterPlatform : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEdit();
    qcInitializeFilterControlUtils();
    // The bounds are kept outside the fixture and would carry over from one test's dialog to the
    // next, so each test starts from default ones.
    qcFilterControlDialogBounds() = TqcFilterControlDialogBounds();
  }
  void TearDown() override {
    // A test may have made a form of its own the main one, and that form dies with the test body,
    // so the application must stop naming it before the rest is torn down.
    Application()->SetMainForm(nullptr);
    QcGridTest::TearDown();
    // The finalizers undo SetUp in reverse order, after the base has finished its own part.
    qcFinalizeFilterControlUtils();
    qcFinalizeEdit();
  }
  // Runs a filter dialog (0: custom, 1: builder) and answers its owner window.
  HWND OwnerOfDialog(int AKind) {
    // Minus one is neither a form's handle nor null, so if the timer meets no filter dialog, a
    // test that expects either of those fails instead of passing by chance.
    HWND AOwner = reinterpret_cast<HWND>(intptr_t(-1));
    auto* t = new TTimer(form);
    t->SetInterval(10);
    // The timer is armed before the dialog is shown because the Show calls below come back only
    // when it has closed; the tick runs inside them, while AOwner is still alive to be written
    // through the reference.
    t->SetOnTimer([t, &AOwner](TObject*) {
      t->SetEnabled(false);
      TCustomForm* d = Screen()->ActiveForm();
      if (auto* c = dynamic_cast<TqcFilterDialog*>(d)) {
        // The owner is read before Cancel is clicked, since the click closes the dialog. GetWindow
        // answers null for a window without an owner.
        AOwner = GetWindow(c->Handle(), GW_OWNER);
        c->btnCancel->Click();
      } else if (auto* b = dynamic_cast<TfmFilterControlDialog*>(d)) {
        AOwner = GetWindow(b->Handle(), GW_OWNER);
        b->btCancel->Click();
      }
    });
    // The 9 is again a bare number in a pointer's place. Any kind other than 0 opens the builder,
    // here with a null link.
    if (AKind == 0)
      ShowCustomFilterDialog(&criteria, reinterpret_cast<TObject*>(intptr_t(9)), &properties, nullptr,
                             qcValueType<TqcStringValueType>(), "Name");
    else
      ShowFilterControlDialog(nullptr, nullptr, clDefault, "");
    delete t;
    return AOwner;
  }
  TqcFilterControlCriteria criteria{nullptr};
  TqcTextEditProperties properties;
};

// Four states are checked in turn: a plain active form, a stay-on-top form open beside it, that
// form hidden again, and no active form. The first two go through real dialogs, the last two ask
// qcFilterDialogOwnerWindow directly.
TEST_F(FilterPlatform, DialogsAreOwnedByTheActiveFormUnlessAnotherStaysOnTop) {
  // A main form apart from the active one: the dialogs do not take the
  // default owner.
  auto main = std::make_unique<TForm>(nullptr);
  main->SetBounds(0, 0, 100, 80);
  main->Show();
  Application()->SetMainForm(main.get());
  ShowForm();
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(OwnerOfDialog(kind), form->Handle());
  }
  auto top = std::make_unique<TForm>(nullptr);
  top->SetBounds(600, 0, 100, 80);
  top->SetFormStyle(fsStayOnTop);
  top->Show();
  // Showing the second form may have taken the activation. It goes back to the grid's form, so
  // that the null owner below can come only from the stay-on-top form being open, not from which
  // form is active.
  SetActiveWindow(form->Handle());
  Pump();
  ASSERT_EQ(Screen()->ActiveForm(), form);
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(OwnerOfDialog(kind), nullptr);
  }
  // A hidden stay-on-top form is not open: the active form owns again.
  top->Hide();
  SetActiveWindow(form->Handle());
  Pump();
  EXPECT_EQ(qcFilterDialogOwnerWindow(), form->Handle());
  // No active form (the application lost the focus): no owner.
  InputAppDeactivated();
  Pump();
  ASSERT_EQ(Screen()->ActiveForm(), nullptr);
  EXPECT_EQ(qcFilterDialogOwnerWindow(), nullptr);
}

TEST_F(FilterPlatform, HintGoesBelowThePartOfTheCursorUnderItsHotSpot) {
  struct Case {
    const char* Name;
    HCURSOR Cursor;
    // The expected distance in pixels. With a system cursor height of 32 the arrow and the missing
    // cursor give 32 and the I-beam 16, while the drawn cursor's 16 is fixed and does not follow
    // the system metric.
    int Offset;
  };
  const Case cases[] = {
      {"arrow", LoadCursor(nullptr, IDC_ARROW), GetSystemMetrics(SM_CYCURSOR)},
      {"I-beam", LoadCursor(nullptr, IDC_IBEAM), GetSystemMetrics(SM_CYCURSOR) / 2},
      {"drawn, hot spot in the middle", LoadCursor(nullptr, "QC_FULLSCROLLCURSOR"), 16},
      {"none", nullptr, GetSystemMetrics(SM_CYCURSOR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(qcNavigatorHintOffset(c.Cursor), c.Offset);
  }
}

TEST_F(FilterPlatform, RowMenuCarriesItsGlyphsAndTheBuilderItsIcon) {
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  // The strip is loaded here just to prove the resource exists and to save its picture. The bitmap
  // belongs to the caller and is deleted; the menu's own image list is checked separately below.
  HBITMAP strip = LoadBitmap(nullptr, "QCFILTERCONTROLMENU");
  ASSERT_NE(strip, nullptr);
  if (dir) SaveBitmapImage(strip, String(dir) + "/filter_menu_glyphs.png");
  DeleteObject(strip);
  bool shown = false;
  // The form owns the link, so it is still there when the dialog closes and needs no delete here.
  auto* link = new TOneItemLink(form);
  ShowFilterControlDialog(link, nullptr, clDefault, "", [&](TObject* Sender) {
    auto* d = static_cast<TfmFilterControlDialog*>(Sender);
    // A condition under the root: its menu has all four items.
    ASSERT_NE(d->FilterControl->AddCondition(d->FilterControl->Root()), nullptr);
    EXPECT_NE(d->Icon, nullptr);
    EXPECT_EQ(GetIconSize(d->Icon), (TSize{32, 32}));
    TPopupMenu* m = d->FilterControl->PopupMenuOfRows();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->Images, nullptr);
    EXPECT_EQ(m->Images->Count(), 4);
    EXPECT_EQ(m->Images->Width(), 16);
    // The rest waits for a timer owned by the dialog, so it runs from the message loop after this
    // callback has returned.
    auto* t = new TTimer(d);
    t->SetInterval(10);
    t->SetOnTimer([d, t, dir, m, &shown](TObject*) {
      t->SetEnabled(false);
      if (dir) d->SaveToPng(String(dir) + "/filter_builder_dialog.png");
      // While the row menu is up: its window is grabbed, then closed.
      auto* g = new TTimer(d);
      g->SetInterval(10);
      // This second timer is armed before ShowRowMenu because that call holds the handler until
      // the menu closes; just a timer can act meanwhile. It sets shown, which is checked once the
      // dialog is gone.
      g->SetOnTimer([g, dir, &shown](TObject*) {
        g->SetEnabled(false);
        EnumWindows([&](HWND w) {
          // True goes on to the next window, false ends the search at the first popup menu found.
          if (GetClassName(w) != "QmPopupMenu") return true;
          shown = true;
          if (dir) SaveWindowImage(w, String(dir) + "/filter_row_menu.png");
          return false;
        });
        // Escape closes the menu, which lets ShowRowMenu return and the outer handler go on to the
        // indexes.
        InputKeyStroke(VK_ESCAPE);
      });
      d->FilterControl->ShowRowMenu();
      std::vector<int> indexes;
      // The separator has no picture and gives -1, so the four items use pictures 0, 1 and 3 of
      // the four in the list, and 2 does not occur in this menu.
      for (int i = 0; i < m->Items().Count(); ++i) indexes.push_back(m->Items().Items(i)->ImageIndex);
      EXPECT_EQ(indexes, (std::vector<int>{0, 1, -1, 3}));  // add condition, add group, separator, remove
      // Cancel ends the dialog and with it the ShowFilterControlDialog call that the test is
      // waiting in.
      d->btCancel->Click();
    });
  });
  EXPECT_TRUE(shown);
  HICON icon = LoadIconSized(nullptr, "QCFILTERCONTROLDIALOGICON", 48);
  ASSERT_NE(icon, nullptr);
  if (dir) {
    TBitmap b;
    b.SetSize(48, 48);
    // The bitmap is filled first because the icon's transparent parts leave whatever lies beneath
    // them.
    b.Canvas().Brush().SetColor(clWhite);
    b.Canvas().FillRect(TRect(0, 0, 48, 48));
    DrawIconEx(b.Canvas().Handle(), 0, 0, icon, 48, 48, 0, nullptr, DI_NORMAL);
    SaveBitmapImage(b.Handle(), String(dir) + "/filter_builder_icon.png");
  }
  DestroyIcon(icon);
}

}  // namespace
}  // namespace qcgridtest
