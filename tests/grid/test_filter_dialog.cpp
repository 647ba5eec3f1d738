// The filter builder dialog: its place remembered, Apply, OK, Cancel and
// Escape, Open and Save As through the file-dialog hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "editors/qcButtons.h"
#include "../common/ScopedEnvDir.h"
#include "editors/qcEditControl.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterControlDialog.h"
#include "grid_test_support.h"
#include "platform/gui/FileDialogs.h"

namespace qcgridtest {
namespace {

// Two text items with IDs 7 and 8.
class TDialogLink : public TComponent, public IqcFilterControl {
public:
  explicit TDialogLink(TComponent* AOwner) : TComponent(AOwner), Criteria(nullptr) {}
  String GetCaption(int i) override { return i == 0 ? "Name" : "City"; }
  int GetCount() override { return 2; }
  TqcFilterCriteria* GetCriteria() override { return &Criteria; }
  // Index 0 gives link 7 and index 1 gives link 8, numbers in pointer form that serve as identity
  // only. Conditions added straight to Criteria have to use the same casts to belong to these
  // items.
  TObject* GetItemLink(int i) override { return reinterpret_cast<TObject*>(intptr_t(7 + i)); }
  String GetFieldName(int i) override { return GetCaption(i); }
  TqcCustomEditProperties* GetProperties(int) override { return &Properties; }
  TqcValueTypeClass GetValueType(int) override { return qcValueType<TqcStringValueType>(); }
  TqcFilterControlCriteria Criteria;
  TqcTextEditProperties Properties;
};

class FilterDialog : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEdit();
    qcInitializeFilterControlUtils();
    link = new TDialogLink(form);
    // The remembered place outlives the dialog and the test, so it is reset here; otherwise the
    // first opening would depend on the tests run before.
    qcFilterControlDialogBounds() = TqcFilterControlDialogBounds();
  }
  void TearDown() override {
    // The hook of the save test refers to that test's local variables, which are gone by now, so
    // it is removed before anything else.
    SetFileDialogHook(nullptr);
    QcGridTest::TearDown();
    qcFinalizeFilterControlUtils();
    qcFinalizeEdit();
  }
  // Runs the dialog; AStep acts on it once it shows.
  bool Run(std::function<void(TfmFilterControlDialog*)> AStep) {
    // Blocks until the dialog closes, which is why capturing AStep by reference works. AStep has
    // to see to the closing itself, by a click or a posted key. The result is true for OK only.
    return ShowFilterControlDialog(link, nullptr, clDefault, "/tmp", [&](TObject* Sender) {
      AStep(static_cast<TfmFilterControlDialog*>(Sender));
    });
  }
  static void AddValue(TfmFilterControlDialog* d, const char* AText) {
    TqcConditionViewInfo* c = d->FilterControl->AddCondition(d->FilterControl->Root());
    c->Values.Values[0].Value = Variant(String(AText));
    c->Values.Values[0].DisplayText = AText;
  }
  TDialogLink* link = nullptr;
};

TEST_F(FilterDialog, FirstOpeningIsCentredThenThePlaceIsRemembered) {
  TRect first;
  EXPECT_FALSE(Run([&](TfmFilterControlDialog* d) {
    first = d->BoundsRect();
    EXPECT_EQ(d->Caption(), "Filter builder - [untitled.flt]");
    EXPECT_EQ(d->SaveDialog->FileName, "untitled.flt");
    EXPECT_EQ(d->OpenDialog->Title, "Open an existing filter");
    EXPECT_EQ(d->SaveDialog->Filter, "Filters (*.flt)|*.flt");
    EXPECT_EQ(d->SaveDialog->InitialDir, "/tmp");
    EXPECT_TRUE(d->SaveDialog->Options & ofOverwritePrompt);
    // Takes left, top, width and height, while TRect holds edges: 40 + 600 gives the right edge
    // 640 and 50 + 400 the bottom edge 450 expected below. The place is kept although the dialog
    // is cancelled.
    d->SetBounds(40, 50, 600, 400);
    d->btCancel->Click();
  }));
  EXPECT_EQ(first.Left, (Screen()->Width() - first.Width()) / 2);
  EXPECT_EQ(first.Top, (Screen()->Height() - first.Height()) / 2);
  TRect second;
  Run([&](TfmFilterControlDialog* d) {
    second = d->BoundsRect();
    d->btCancel->Click();
  });
  EXPECT_EQ(second, TRect(40, 50, 640, 450));
  // A place off every screen comes back onto the work area.
  qcFilterControlDialogBounds().Left = 100000;
  Run([&](TfmFilterControlDialog* d) {
    EXPECT_LE(d->BoundsRect().Right, Screen()->Width());
    d->btCancel->Click();
  });
}

TEST_F(FilterDialog, CancelAfterApplyKeepsTheAppliedFilter) {
  int applied = 0;
  // Called directly because Run passes no callback for Apply.
  bool ok = ShowFilterControlDialog(link, nullptr, clDefault, "", [&](TObject* Sender) {
    auto* d = static_cast<TfmFilterControlDialog*>(Sender);
    AddValue(d, "a%");
    d->btApply->Click();
    AddValue(d, "b%");
    // Posted, so the dialog's loop handles the key after this step has returned. No value editor
    // is open, so Escape cancels the dialog: b% is lost, while a% was already written by Apply.
    PostMessage(d->FilterControl->Handle(), WM_CHAR, 27, 0);
  }, [&](TObject*) { ++applied; });
  EXPECT_FALSE(ok);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(link->Criteria.Root()->Count(), 1);
  // OK applies and answers true.
  EXPECT_TRUE(Run([&](TfmFilterControlDialog* d) {
    // One row for the root and one for the condition a%. Adding c% and choosing OK then gives two
    // conditions.
    EXPECT_EQ(d->FilterControl->RowCount(), 2);  // the link's filter came in
    AddValue(d, "c%");
    d->btOk->Click();
  }));
  EXPECT_EQ(link->Criteria.Root()->Count(), 2);
}

TEST_F(FilterDialog, EscapeClosesAnOpenValueEditorWithoutItsValue) {
  EXPECT_FALSE(Run([&](TfmFilterControlDialog* d) {
    AddValue(d, "a%");
    TqcFilterControl* c = d->FilterControl;
    // Row 0 is the root, so row 1 is the condition just added, and the last argument picks its
    // first value. The typed z then opens the value editor.
    c->SetFocus(c->Rows(1), fhtValue, 0);
    char32_t ch = 'z';
    c->KeyPress(ch);
    ASSERT_NE(c->ValueEditor(), nullptr);
    // Sent to the editor's own window. No button is clicked, so this one key has to drop the z and
    // also end the dialog.
    PostMessage(c->ValueEditor()->Handle(), WM_CHAR, 27, 0);
  }));
  EXPECT_TRUE(link->Criteria.IsEmpty());
}

TEST_F(FilterDialog, SaveAsThenOpenThroughTheFileDialogs) {
  String path = String(ProcessTempDir()) + "dialog.flt";
  // A file left by an earlier run would let the last check pass without any saving.
  std::remove(path.c_str());
  std::vector<String> titles;
  // Answers in place of the user: it fills in the file name and returns true for a confirmed
  // choice. The titles record which dialog came and in what order.
  SetFileDialogHook([&](TOpenDialog& AD) {
    titles.push_back(AD.Title);
    AD.FileName = path;
    return true;
  });
  Run([&](TfmFilterControlDialog* d) {
    AddValue(d, "a%");
    d->btSave->Click();
    EXPECT_EQ(d->Caption(), "Filter builder - [" + path + "]");
    // Empties the control, so the two rows after Open, the root and a%, can only have come from
    // the file.
    d->FilterControl->Clear();
    d->btOpen->Click();
    EXPECT_EQ(d->FilterControl->RowCount(), 2);
    EXPECT_EQ(d->Caption(), "Filter builder - [" + path + "]");
    d->btCancel->Click();
  });
  EXPECT_EQ(titles, (std::vector<String>{"Save the active filter to file", "Open an existing filter"}));
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good());
}

TEST_F(FilterDialog, PicturesInEveryLook) {
  // A plain condition and an OR group with an in-list give the pictures both a nested level and a
  // value made of several parts.
  link->Criteria.AddItem(nullptr, reinterpret_cast<TObject*>(intptr_t(7)), foLike, Variant(String("Jo%")), "Jo%");
  auto* g = link->Criteria.Root()->AddItemList(fboOr);
  link->Criteria.AddItem(g, reinterpret_cast<TObject*>(intptr_t(8)), foInList,
                         Variant::ArrayOf({Variant(String("x")), Variant(String("y"))}), "x;y");
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  const char* names[] = {"flat", "standard", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look) {
    TqcLookAndFeel lf(nullptr);
    if (look == 3)
      lf.SetNativeStyle(true);
    else
      lf.SetKind(TqcLookAndFeelKind(look));
    ShowFilterControlDialog(link, &lf, clDefault, "", [&](TObject* Sender) {
      auto* d = static_cast<TfmFilterControlDialog*>(Sender);
      // Grabbed once the dialog is up and painted: the manual clock runs to
      // the timer when the dialog's loop has nothing else to do.
      auto* t = new TTimer(d);
      t->SetInterval(10);
      // The timer belongs to the dialog, so it cannot fire after the dialog is gone and the
      // captured pointers stay valid for as long as it runs.
      t->SetOnTimer([d, t, dir, look, &names](TObject*) {
        t->SetEnabled(false);
        if (dir) d->SaveToPng(String(dir) + "/filter_dialog_" + names[look] + ".png");
        d->btCancel->Click();
      });
    });
  }
}

}  // namespace
}  // namespace qcgridtest
