// The filter dialogs on a real X server: they show what they drew and answer
// the keys typed through the server.
#include "display_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "editors/qcButtons.h"
#include "editors/qcComboBox.h"
#include "editors/qcEdit.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

constexpr unsigned long kInsert = 0xff63;

// Two text items, IDs 7 and 8.
class TDisplayLink : public TComponent, public IqcFilterControl {
public:
  TDisplayLink() : TComponent(nullptr), Criteria(nullptr) {}
  String GetCaption(int i) override { return i == 0 ? "Name" : "City"; }
  int GetCount() override { return 2; }
  TqcFilterCriteria* GetCriteria() override { return &Criteria; }
  TObject* GetItemLink(int i) override { return reinterpret_cast<TObject*>(intptr_t(7 + i)); }
  String GetFieldName(int i) override { return GetCaption(i); }
  TqcCustomEditProperties* GetProperties(int) override { return &Properties; }
  TqcValueTypeClass GetValueType(int i) override {
    return i == 0 ? qcValueType<TqcStringValueType>() : qcValueType<TqcIntegerValueType>();
  }
  TqcFilterControlCriteria Criteria;
  TqcTextEditProperties Properties;
};

class DisplayFilter : public ModalDisplayTest {
protected:
  void SetUp() override {
    ModalDisplayTest::SetUp();
    qcInitializeEdit();
    qcInitializeFilterControlUtils();
    qcFilterControlDialogBounds() = TqcFilterControlDialogBounds();
  }
  void TearDown() override {
    ModalDisplayTest::TearDown();
    qcFinalizeFilterControlUtils();
    qcFinalizeEdit();
  }
  TDisplayLink link;
};

}  // namespace

TEST_F(DisplayFilter, BuilderDialogTakesKeysAndEscapeAppliesNothing) {
  WhenModal({[&](TCustomForm* f) {
    auto* d = static_cast<TfmFilterControlDialog*>(f);
    Shows(f, "filter-builder-dialog");
    X().Tap(kInsert);  // a condition on the first item
    ASSERT_TRUE(WaitFor([&] { return d->FilterControl->RowCount() == 2; }));
    Shows(f, "filter-builder-condition");
    X().Tap(ks::Escape);
  }});
  EXPECT_FALSE(ShowFilterControlDialog(&link, nullptr));
  EXPECT_TRUE(AllStepsRan());
  EXPECT_TRUE(link.Criteria.IsEmpty());
}

TEST_F(DisplayFilter, SaveAsAppendsTheExtensionAndAsksBeforeReplacing) {
  char tmpl[] = "/tmp/qm_display_filter_XXXXXX";
  String dir = mkdtemp(tmpl);
  // Each step only sends input and returns, so the next form's loop can run.
  // Keys are typed only once the server gives them to the form meant: between
  // one window's end and the next one's activation typed keys go nowhere.
  auto save = [&](bool AExists) {
    TCustomForm* builder = nullptr;
    bool answered = false;  // the last box got its keys; the builder's turn
    std::vector<std::function<void(TCustomForm*)>> steps = {
        [&](TCustomForm* f) {
          builder = f;
          auto* d = static_cast<TfmFilterControlDialog*>(f);
          ASSERT_TRUE(ScreenShows(f->Handle()));
          d->FilterControl->AddCondition(d->FilterControl->Root());
          TPoint p = d->btSave->ClientToScreen(TPoint{d->btSave->Width() / 2, d->btSave->Height() / 2});
          X().Click(p.X, p.Y);
        },
        [&, AExists](TCustomForm* f) {
          Shows(f, AExists ? "filter-save-dialog-again" : "filter-save-dialog");
          ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(f); }));
          X().Type("mine");
          X().Tap(ks::Return);
          if (!AExists) answered = true;
        }};
    if (AExists)
      steps.push_back([&](TCustomForm* f) {
        Shows(f, "filter-overwrite-question");
        ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(f); }));
        X().Type("y");
        answered = true;
      });
    WhenModal(steps);
    bool escaped = false;
    TTimer escape(nullptr);
    escape.SetInterval(50);
    escape.OnTimer = [&](TObject*) {
      if (!answered || escaped || !builder || !HoldsKeyboard(builder)) return;
      escaped = true;
      X().Tap(ks::Escape);  // the builder closes
    };
    EXPECT_FALSE(ShowFilterControlDialog(&link, nullptr, clDefault, dir));
    EXPECT_TRUE(AllStepsRan());
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(std::filesystem::exists(dir + "/mine.flt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/mine"));
  };
  save(false);
  save(true);
  std::filesystem::remove_all(dir);
}

TEST_F(DisplayFilter, CustomDialogTakesATypedValueAndRefusesAWrongOne) {
  TqcFilterDialog* dialog = nullptr;
  auto clickOk = [&] {
    TPoint p = dialog->btnOK->ClientToScreen(TPoint{dialog->btnOK->Width() / 2, dialog->btnOK->Height() / 2});
    X().Click(p.X, p.Y);
  };
  bool boxClosed = false;
  WhenModal({[&](TCustomForm* f) {
               dialog = static_cast<TqcFilterDialog*>(f);
               Shows(f, "custom-filter-dialog");
               dialog->ValueEdit(1)->SetFocus();
               X().Type("x");
               clickOk();  // "x" is no number
             },
             [&](TCustomForm* f) {
               Shows(f, "custom-filter-invalid-value");
               X().Tap(ks::Return);
               boxClosed = true;
             }});
  // Once the message went, the dialog is still open with the focus in the
  // editor: the right value is typed there and taken.
  int stage = 0;
  TTimer t(nullptr);
  t.SetInterval(50);
  t.OnTimer = [&](TObject*) {
    if (!boxClosed || stage != 0 || !dialog->ValueEdit(1)->IsFocused()) return;
    stage = 1;
    X().Tap(ks::BackSpace);
    X().Type("42");
    clickOk();
  };
  EXPECT_TRUE(ShowCustomFilterDialog(&link.Criteria, reinterpret_cast<TObject*>(intptr_t(8)), &link.Properties,
                                     nullptr, qcValueType<TqcIntegerValueType>(), "City"));
  EXPECT_EQ(stage, 1);
  ASSERT_EQ(link.Criteria.Root()->Count(), 1);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(link.Criteria.Root()->Items(0))->Value().AsString(), "42");
}

TEST_F(DisplayFilter, TheOperatorWordsListIsChosenByKeys) {
  WhenModal({[&](TCustomForm* f) {
    auto* d = static_cast<TfmFilterControlDialog*>(f);
    TqcFilterControl* c = d->FilterControl;
    ASSERT_TRUE(WaitFor([&] { return c->Focused(); }));
    X().Tap(ks::Return);  // the root's operator word has the focus
    ASSERT_TRUE(WaitFor([&] { return c->ComboBox()->DroppedDown(); }));
    Shot("filter-builder-dropped-list", d->BoundsRect());
    X().Tap(ks::Down);
    X().Tap(ks::Return);
    ASSERT_TRUE(WaitFor([&] { return c->Root()->BoolOperator == fboOr && c->Focused(); }));
    Shows(f, "filter-builder-or");
    X().Tap(ks::Escape);
  }});
  EXPECT_FALSE(ShowFilterControlDialog(&link, nullptr));
  EXPECT_TRUE(AllStepsRan());
}
