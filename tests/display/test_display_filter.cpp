// The filter dialogs on a real X server: they show what they drew and answer
// the keys typed through the server; and a new user's filter over a table of a
// few thousand records, built by mouse and keys, saved, cleared and opened again.
#include "display_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "../grid/grid_table_test_view.h"
#include "controls/qcCustomData.h"
#include "editors/qcButtons.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcEdit.h"
#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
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

namespace {

constexpr int kRecords = 3000;
constexpr unsigned long kRight = 0xff53;
const char* const kCities[] = {"Oslo", "Lima", "Kyiv", "Rome", "Pune"};

String Name(int r) { return "Site " + IntToStr(r); }
String City(int r) { return kCities[r % 5]; }
int Seats(int r) { return (r * 37) % 100; }
bool Online(int r) { return r % 3 != 1; }
// The filter the user builds: City equals Lima and Seats is greater than 50.
bool Passes(int r) { return City(r) == "Lima" && Seats(r) > 50; }
// What the filter bar reads for it.
const char* const kFilterCaption = "(City = Lima) and (Seats > 50)";

class DisplayFilterTrial : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    qcFilterControlDialogBounds() = TqcFilterControlDialogBounds();
    char tmpl[] = "/tmp/qm_display_filter_trial_XXXXXX";
    dir = mkdtemp(tmpl);
    grid = MakeGridWindow("Sites", Bounds(40, 40, 620, 420), Bounds(8, 8, 596, 370));
    view = qcCreateGridView<TqcGridTableView>(window);
    TqcCustomDataController* dc = Data();
    dc->BeginUpdate();
    Add("Name", qcEditPropertiesClass<TqcTextEditProperties>(), qcValueType<TqcStringValueType>());
    Add("City", qcEditPropertiesClass<TqcTextEditProperties>(), qcValueType<TqcStringValueType>());
    Add("Seats", qcEditPropertiesClass<TqcTextEditProperties>(), qcValueType<TqcIntegerValueType>());
    Add("Online", qcEditPropertiesClass<TqcCheckBoxProperties>(), qcValueType<TqcBooleanValueType>());
    view->OptionsData()->SetEditing(false);
    view->OptionsView()->SetColumnAutoWidth(true);
    view->Filtering()->SetVisible(fvAlways);  // the bar and its Customize button show from the start
    source.Generator = [](int r, int c) -> Variant {
      switch (c) {
        case 0: return Variant(Name(r));
        case 1: return Variant(City(r));
        case 2: return Variant(Seats(r));
        default: return Variant(Online(r));
      }
    };
    source.GeneratedCount = kRecords;
    dc->SetCustomDataSource(&source);
    grid->RootLevel()->Add()->SetGridView(view);
    dc->EndUpdate();
    grid->SetActiveLevel(view->Level());
    ASSERT_TRUE(ShowOnScreen(window));
  }
  void TearDown() override {
    FreeForm(window);
    if (!dir.empty()) std::filesystem::remove_all(dir);
    DisplayGridTest::TearDown();
  }

  void Add(const String& ACaption, TqcCustomEditPropertiesClass AProperties, TqcValueTypeClass AType) {
    TqcGridColumn* column = view->CreateColumn();
    column->SetName("Column" + ACaption);
    column->SetCaption(ACaption);
    column->SetPropertiesClass(AProperties);
    column->DataBinding()->SetValueTypeClass(AType);
  }
  TqcCustomDataController* Data() { return view->TqcCustomGridView::DataController(); }

  // The modal form of that class on the screen, if any.
  TCustomForm* Modal(const String& AClassName) {
    for (int i = 0; i < Screen()->FormCount(); ++i) {
      TCustomForm* f = Screen()->Forms(i);
      if (f->Modal() && f->Showing() && f->ClassName() == AClassName) return f;
    }
    return nullptr;
  }
  TfmFilterControlDialog* Builder() { return static_cast<TfmFilterControlDialog*>(Modal("TfmFilterControlDialog")); }
  TqcFilterControl* Control() { return Builder() ? Builder()->FilterControl : nullptr; }
  TqcConditionViewInfo* Condition(int ARow) {
    TqcFilterControl* c = Control();
    return c && ARow < c->RowCount() ? dynamic_cast<TqcConditionViewInfo*>(c->Rows(ARow)) : nullptr;
  }
  // What a condition row shows ("" while there is no such row).
  String ItemOf(int ARow) { return Condition(ARow) ? Condition(ARow)->ItemCaption : String(); }
  String OperatorOf(int ARow) { return Condition(ARow) ? Condition(ARow)->OperatorText : String(); }
  String ValueOf(int ARow) {
    return Condition(ARow) && Condition(ARow)->Values.Count() > 0 ? Condition(ARow)->ValueText(0) : String();
  }
  bool Ready(TCustomForm* f) { return f && ScreenShows(f->Handle(), {}, 2000) && HoldsKeyboard(f); }

  // Clicks the middle of a rectangle of a control's client area.
  void ClickIn(TControl* AControl, const TRect& R) {
    TPoint p = AControl->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    X().Click(p.X, p.Y);
  }
  void ClickButton(TControl* AButton) { ClickIn(AButton, TRect(0, 0, AButton->Width(), AButton->Height())); }
  // A button of the filter bar, in the grid's client area.
  void ClickBar(TqcGridFilterButtonViewInfo* AButton) {
    ASSERT_NE(AButton, nullptr);
    ClickIn(view->Site(), AButton->Bounds);
  }
  TqcGridFilterButtonsViewInfo* Bar() { return view->ViewInfo()->FilterViewInfo()->Buttons(); }

  bool ListOpen() {
    TqcFilterControl* c = Control();
    return c && c->ComboBox()->DroppedDown() && c->ComboBox()->PopupWindowIfMade() &&
           c->ComboBox()->PopupWindowIfMade()->Visible();
  }
  // The rows the view shows are the records that pass, and the screen shows them.
  ::testing::AssertionResult ShowsPassingRows() {
    std::vector<int> shown, expected;
    for (int i = 0; i < Data()->GetRowCount(); ++i) shown.push_back(Data()->GetRowInfo(i).RecordIndex);
    std::sort(shown.begin(), shown.end());
    for (int r = 0; r < kRecords; ++r)
      if (Passes(r)) expected.push_back(r);
    if (shown != expected)
      return ::testing::AssertionFailure() << shown.size() << " rows shown, " << expected.size() << " pass";
    return ::testing::AssertionSuccess();
  }
  TRect WindowRect(TCustomForm* f) {
    TRect r;
    GetWindowRect(f->Handle(), r);
    return r;
  }
  // Picks the list entry by moving the pointer onto it, then clicking it.
  void ClickListEntry(const String& AText) {
    TqcComboBox* combo = Control()->ComboBox();
    int index = combo->Properties()->Items()->IndexOf(AText);
    ASSERT_GE(index, 0) << AText;
    TqcComboBoxListBox* list = combo->ListBox();
    const TRect row = list->ItemRect(index);  // the list may open scrolled to its current entry
    TPoint p = list->ClientToScreen(TPoint{20, (row.Top + row.Bottom) / 2});
    X().MoveTo(p.X, p.Y - 2);
    Settle();
    X().MoveTo(p.X, p.Y);
    Settle();
    X().Click(p.X, p.Y);
  }
  // Steps down the open list from its entry to the one named.
  void KeyToListEntry(const String& AText) {
    std::vector<String> texts;
    int at = -1;
    Control()->GetDropDownList(texts, at);
    auto it = std::find(texts.begin(), texts.end(), AText);
    ASSERT_NE(it, texts.end()) << AText;
    const int target = int(it - texts.begin());
    for (int i = std::max(at, -1); i < target; ++i) X().Tap(ks::Down);
    for (int i = at; i > target; --i) X().Tap(ks::Up);
    X().Tap(ks::Return);
  }

  // A script step that waits while another step runs: a step that pumps (a
  // screen comparison, a settling move) lets the script's timer tick inside it.
  TStep Step(std::function<bool()> AReady, std::function<void()> AAct) {
    return {[this, AReady] {
              if (busy) return false;
              busy = true;
              bool ready = !AReady || AReady();
              busy = false;
              return ready;
            },
            [this, AAct] {
              busy = true;
              ++stepsRun;
              AAct();
              busy = false;
            }};
  }

  // Runs the steps as Script does, one per timer tick once its condition
  // holds. Past the time limit each tick closes the builder's list and cancels
  // every modal form, the top one first, until all their loops have ended: a
  // step whose condition never comes fails the test and never hangs it.
  bool RunSteps(std::vector<TStep> steps, int timeoutMs) {
    size_t next = 0;
    bool late = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto modalShowing = [] {
      std::vector<TCustomForm*> forms;
      for (int i = 0; i < Screen()->FormCount(); ++i)
        if (Screen()->Forms(i)->Modal() && Screen()->Forms(i)->Showing()) forms.push_back(Screen()->Forms(i));
      return forms;
    };
    TTimer timer(nullptr);
    timer.SetInterval(20);
    timer.OnTimer = [&](TObject*) {
      if (!late && next < steps.size() && std::chrono::steady_clock::now() > deadline) late = true;
      if (late) {
        if (TqcFilterControl* c = Control(); c && c->ValueEditor() && lastEditor.empty())
          lastEditor = "\"" + qcFilterEditText(c->ValueEditor()) + "\"" + (c->ValueEditor()->IsFocused() ? " focused" : "");
        if (TqcFilterControl* c = Control(); c && c->ComboBox()->DroppedDown()) c->ComboBox()->CloseUp(false);
        std::vector<TCustomForm*> forms = modalShowing();
        if (!forms.empty()) forms.back()->SetModalResult(mrCancel);
        return;
      }
      if (next < steps.size() && !busy && (!steps[next].ready || steps[next].ready())) steps[next++].act();
    };
    WaitFor([&] { return (next == steps.size() || late) && modalShowing().empty(); }, timeoutMs + 15000);
    return next == steps.size() && !late;
  }

  bool busy = false;
  int stepsRun = 0;
  std::string lastEditor;  // what the value editor held when the run stopped
  String dir;
  TqcGrid* grid = nullptr;
  TqcGridTableView* view = nullptr;
  qcgridtest::TTableTestDataSource source;
};

}  // namespace

TEST_F(DisplayFilterTrial, BuiltByMouseAndKeysSavedClearedOpenedAndApplied) {
  const String file = dir + "/trial.flt";
  ASSERT_EQ(Data()->GetRowCount(), kRecords);
  auto shot = [&](const std::string& name, TCustomForm* f) { Shot("filter-trial-" + name, WindowRect(f)); };
  bool ran = RunSteps({
      // the filter bar's Customize button opens the builder
      Step(nullptr, [&] { ClickBar(Bar()->CustomizeButton()); }),
      Step([&] { return Ready(Builder()); },
       [&] {
         shot("builder-empty", Builder());
         // "press the button to add a new condition", by mouse
         ClickIn(Control(), Control()->ViewInfo()->AddConditionRect);
       }),
      Step([&] { return Condition(1) != nullptr && Control()->Focused(); },
       [&] {
         EXPECT_EQ(ItemOf(1), "Name") << "a new condition starts on the first column";
         ClickIn(Control(), Condition(1)->ItemRect);  // the column's list
       }),
      Step([&] { return ListOpen() && ScreenShows(Control()->ComboBox()->PopupWindowIfMade()->Handle(), {}, 2000); },
       [&] {
         shot("column-list", Builder());
         ClickListEntry("City");
       }),
      Step([&] { return !ListOpen() && ItemOf(1) == "City"; },
       [&] {
         EXPECT_EQ(OperatorOf(1), "like") << "a text column's conditions start as a pattern";
         ClickIn(Control(), Condition(1)->OperatorRect);  // the operators' list
       }),
      Step([&] { return ListOpen(); }, [&] { KeyToListEntry("equals"); }),
      Step([&] { return !ListOpen() && OperatorOf(1) == "equals"; },
       [&] { ClickIn(Control(), Condition(1)->Values.Values.at(0).Rect); }),  // the value's editor
      Step([&] { return Control()->ValueEditor() && Control()->ValueEditor()->IsFocused(); },
       [&] {
         X().Type("Lima");
         X().Tap(ks::Return);
       }),
      // the second condition by keys alone: Insert adds it on the first
      // column, Enter opens the focused part's list, Right moves along
      Step([&] { return !Control()->ValueEditor() && Control()->Focused(); }, [&] { X().Tap(kInsert); }),
      Step([&] { return Condition(2) != nullptr; }, [&] { X().Tap(ks::Return); }),
      Step([&] { return ListOpen(); }, [&] { KeyToListEntry("Seats"); }),
      Step([&] { return !ListOpen() && ItemOf(2) == "Seats"; },
       [&] {
         X().Tap(kRight);
         X().Tap(ks::Return);
       }),
      Step([&] { return ListOpen(); },
       [&] {
         shot("operator-list", Builder());
         KeyToListEntry("is greater than");
       }),
      Step([&] { return !ListOpen() && OperatorOf(2) == "is greater than"; },
       [&] {
         // the value part has the focus: typing opens its editor with the key
         X().Type("50");
         X().Tap(ks::Return);
       }),
      Step([&] { return !Control()->ValueEditor() && ValueOf(2) == "50"; },
       [&] {
         EXPECT_TRUE(ScreenShows(Builder()->Handle()));
         shot("builder-two-conditions", Builder());
         ClickButton(Builder()->btSave);
       }),
      Step([&] { return Ready(Modal("TFileDialogForm")); },
       [&] {
         shot("save-dialog", Modal("TFileDialogForm"));
         X().Type(std::string(dir) + "/trial");  // ".flt" is added
         X().Tap(ks::Return);
       }),
      Step([&] { return !Modal("TFileDialogForm") && Ready(Builder()); },
       [&] {
         EXPECT_TRUE(std::filesystem::exists(file));
         EXPECT_NE(Builder()->Caption().find("[" + file + "]"), String::npos) << Builder()->Caption();
         ClickButton(Builder()->btApply);
       }),
      Step([&] { return Data()->Filter()->Active() && Data()->GetRowCount() < kRecords; },
       [&] {
         EXPECT_TRUE(ShowsPassingRows()) << "after Apply, with the builder still open";
         EXPECT_EQ(Data()->Filter()->GetFilterCaption(), kFilterCaption) << "each column named by its caption";
         ClickButton(Builder()->btOk);
       }),
      Step([&] { return !Builder() && ScreenShows(window->Handle(), {}, 2000); },
       [&] {
         EXPECT_TRUE(ShowsPassingRows()) << "after OK";
         EXPECT_EQ(view->ViewInfo()->FilterViewInfo()->Text, kFilterCaption) << "the filter bar's text";
         shot("applied", window);
         ClickBar(Bar()->CloseButton());  // the bar's X clears the filter
       }),
      Step([&] { return Data()->GetRowCount() == kRecords && ScreenShows(window->Handle(), {}, 2000); },
       [&] {
         EXPECT_TRUE(Data()->Filter()->IsEmpty());
         shot("cleared", window);
         ClickBar(Bar()->CustomizeButton());
       }),
      Step([&] { return Ready(Builder()); },
       [&] {
         EXPECT_EQ(Control()->RowCount(), 1) << "the cleared filter leaves an empty builder";
         ClickButton(Builder()->btOpen);
       }),
      Step([&] { return Ready(Modal("TFileDialogForm")); },
       [&] {
         X().Type(std::string(file));
         X().Tap(ks::Return);
       }),
      Step([&] { return !Modal("TFileDialogForm") && Ready(Builder()) && Control()->RowCount() == 3; },
       [&] {
         EXPECT_TRUE(ScreenShows(Builder()->Handle()));
         shot("builder-opened", Builder());
         EXPECT_EQ(ItemOf(1), "City");
         EXPECT_EQ(ValueOf(1), "Lima");
         EXPECT_EQ(ItemOf(2), "Seats");
         EXPECT_EQ(OperatorOf(2), "is greater than");
         EXPECT_EQ(ValueOf(2), "50");
         ClickButton(Builder()->btOk);
       }),
      Step([&] { return !Builder() && Data()->GetRowCount() < kRecords && ScreenShows(window->Handle(), {}, 2000); },
       [&] {
         EXPECT_TRUE(ShowsPassingRows()) << "after opening the file";
         EXPECT_EQ(view->ViewInfo()->FilterViewInfo()->Text, kFilterCaption) << "the filter bar's text";
         shot("reopened", window);
       }),
  }, 60000);
  EXPECT_TRUE(ran) << "the condition after step " << stepsRun << " never held; a list open: " << ListOpen()
                   << "; value editor: " << (lastEditor.empty() ? "none" : lastEditor)
                   << "; rows " << (Control() ? Control()->RowCount() : -1) << ": " << ItemOf(1) << " " << OperatorOf(1)
                   << " " << ValueOf(1) << " / " << ItemOf(2) << " " << OperatorOf(2) << " " << ValueOf(2);
}
