// The column filter drop-down on the history window's grid: its entries, its
// size, the entry of the column's condition, choosing by mouse and by keys,
// the custom filter dialogs, a value-list handler that raises, the filter
// bar's buttons; and pictures of the open list in every look when
// QM_GRID_PNG_DIR is set.
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "controls/qcCustomData.h"
#include "editors/qcButtons.h"
#include "editors/qcEditors.h"
#include "editors/qcListBox.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "grid/qcGridFilterPopup.h"
#include "grid/qcGridTableViewController.h"
#include "grid_sample_forms.h"
#include "grid_test_support.h"
#include "platform/rtl/StringList.h"

namespace qcGridFilterPopupTest {

using qcgridsamples::MakeHistoryGrid;
using qcgridsamples::TSampleGrid;

// History columns: 0 Timestamp, 1 action image, 2 Action, 3 Client, 4 Site (grouped), 5 Relay.
constexpr int kAction = 2, kClient = 3, kRelay = 5;

// Drives the drop-down list of a column's filter on a small history grid and reads back what it
// did to the data controller's filter. A test usually replaces one column's values, opens the list
// through the controller's popup, and then chooses an entry by calling ApplyEntry or by sending
// window messages to the inner list. The results are read from the entry texts, the conditions
// under the filter root, the lock count and the popup's bounds. Header and button positions come
// from the view info, so a test has to lay the view out again after a change before it uses them.
class GridFilterPopup : public qcgridtest::QcGridTest {
protected:
  // The base creates the form and the grid, so it runs first. The view becomes the active level
  // before the form is shown, and the layout comes last because header bounds are needed by every
  // drop-down.
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
    grid->SetBounds(10, 10, 560, 300);
    sample = MakeHistoryGrid(grid, form, 12);
    view = sample.View;
    grid->SetActiveLevel(view->Level());
    ShowForm();
    Layout();
  }
  // The form, and the grid with it, goes while the editors are still initialised. The pointer is
  // nulled at once so that the base TearDown does not meet a deleted form.
  void TearDown() override {
    delete form;
    form = nullptr;
    sample = TSampleGrid();
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }
  // Recalculates the view info for its present bounds right away instead of waiting for a paint,
  // so that header and filter bar positions can be read on the next line.
  void Layout() {
    view->ViewInfo()->Calculate(view->ViewInfo()->SiteBounds);
    Pump();
  }
  TqcGridTableController* Controller() const { return static_cast<TqcGridTableController*>(view->Controller()); }
  // Asked for on every call and never stored, which matters in the tests that delete the column or
  // the view under an open list.
  TqcGridFilterPopup* Popup() { return qcGridFilterPopup(Controller()); }
  // The qualified call takes the base view's DataController, whatever a derived view declares
  // under the same name.
  TqcDataFilterCriteria* Filter() const { return view->TqcCustomGridView::DataController()->Filter(); }
  TqcGridColumn* Column(int AIndex) const { return view->Columns(AIndex); }
  // Looked up anew for every use, since a layout between two uses may have rebuilt the headers.
  TqcGridColumnHeaderViewInfo* Header(int AColumn) const {
    return view->ViewInfo()->HeaderViewInfo()->ItemByColumn(Column(AColumn));
  }
  // Values of one column (the others keep the sample's), ACount records.
  void SetValues(int AColumn, int ACount, std::function<Variant(int)> AValue) {
    // The former generator is captured by value and still answers for the other columns. Repeated
    // calls nest: after three calls for kClient the newest function answers for that column, and
    // kRelay falls through all three to the sample's own values.
    auto old = sample.Source->Generator;
    sample.Source->Generator = [old, AColumn, AValue](int r, int c) { return c == AColumn ? AValue(r) : old(r, c); };
    sample.Source->GeneratedCount = ACount;
    // Announced after both the generator and the count are set, so the reload sees the two
    // together.
    sample.Source->DataChanged();
    Layout();
  }
  // Drops the list down without the mouse. The column must have a header in the current layout,
  // because the popup takes its position and minimum width from it.
  void Open(int AColumn) {
    Popup()->DropDown(Header(AColumn));
    Pump();
  }
  std::vector<String> Entries() {
    std::vector<String> r;
    for (int i = 0; i < Popup()->Texts()->Count(); ++i) r.push_back(Popup()->Texts()->Strings(i));
    return r;
  }
  int EntryIndex(const String& AText) { return Popup()->Texts()->IndexOf(AText); }
  HWND List() { return Popup()->ListBox()->InnerListBox()->Handle(); }
  void Key(Word AKey) {
    // Goes to the inner list's window, which holds the focus while the popup is open. SendMessage
    // returns once the key is handled; Pump then takes care of whatever was posted meanwhile.
    SendMessage(List(), WM_KEYDOWN, AKey, 0);
    Pump();
  }
  // In client coordinates of the inner list, the same ones the mouse messages sent to List()
  // carry.
  TPoint EntryCenter(int AIndex) {
    TRect r = Popup()->ListBox()->InnerListBox()->ItemRect(AIndex);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // A left click of the site at P (press and release).
  void Click(TPoint P) {
    // The button flag is set on the press and absent on the release, as Windows reports it.
    // Pumping in between lets the press take full effect, such as opening the list, before the
    // release arrives.
    SendMessage(view->Site()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(P));
    Pump();
    SendMessage(view->Site()->Handle(), WM_LBUTTONUP, 0, PointToLParam(P));
    Pump();
  }
  TPoint Center(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  TqcGridColumnHeaderAreaViewInfo* FilterButton(int AColumn) {
    // The area is found by its class name; a header without a filter button gives nullptr.
    return Header(AColumn)->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  }
  // "column operator value" of every condition under the root.
  std::vector<String> Conditions() {
    // Reads the top level alone: a nested group becomes the word "list" and is not entered. The
    // operator appears as its number, so "Client 0 C11" is an equal condition and "Client 1 Null"
    // a not-equal one.
    std::vector<String> r;
    TqcFilterCriteriaItemList* root = Filter()->Root();
    for (int i = 0; i < root->Count(); ++i) {
      auto* c = dynamic_cast<TqcDataFilterCriteriaItem*>(root->Items(i));
      if (!c) {
        r.push_back("list");
        continue;
      }
      auto* item = dynamic_cast<TqcGridColumn*>(c->GetItem());
      // Null is tested before the conversion to text, so a blank condition cannot be confused with
      // one on an empty string.
      String value = c->Value().IsNull() ? String("Null") : VarToStr(c->Value());
      r.push_back(Format("%s %d %s", item ? item->Caption().c_str() : "?", int(c->OperatorKind()), value.c_str()));
    }
    return r;
  }
  // Answers the custom filter dialog once it shows: a value for the first
  // condition and OK, or Cancel.
  void AnswerCustomDialog(const String& AValue, bool AOk) {
    // Has to be called before the entry is applied: ApplyEntry does not return until the dialog is
    // closed, so the answer must come from a timer running inside it. The form owns the timer and
    // frees it.
    auto* t = new TTimer(form);
    t->SetInterval(10);
    t->SetOnTimer([t, AValue, AOk](TObject*) {
      // Switched off first, so that it answers one dialog and does not fire again during the
      // click.
      t->SetEnabled(false);
      auto* d = dynamic_cast<TqcFilterDialog*>(Screen()->ActiveForm());
      ASSERT_NE(d, nullptr);
      // The condition is filled in for Cancel as well, which gives the cancelled dialog something
      // to discard.
      d->SetOperator(1, fopEqual);
      d->ValueEdit(1)->SetEditValue(Variant(AValue));
      (AOk ? d->btnOK : d->btnCancel)->Click();
    });
  }

  TSampleGrid sample;
  // The same object as sample.View; whoever deletes the view must null both.
  TqcGridTableView* view = nullptr;
};

// ---------------------------------------------------------------- entries

TEST_F(GridFilterPopup, EntriesAreTheFixedOnesAndTheSortedDistinctValues) {
  // In the second case record 0 is blank, record 1 gives Zeta and record 2 gives Alpha, so the
  // expected order proves a sort and not the order of appearance. One Null is enough to bring both
  // blank entries, and they stay when no other value exists.
  struct {
    const char* Name;
    std::function<Variant(int)> Value;
    std::vector<String> Entries;
  } cases[] = {
      {"without blanks", [](int r) { return Variant(r % 2 ? "Zeta" : "Alpha"); },
       {"(All)", "(Custom...)", "Alpha", "Zeta"}},
      {"with blanks", [](int r) { return r % 3 == 0 ? Variant::Null() : Variant(r % 2 ? "Zeta" : "Alpha"); },
       {"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "Alpha", "Zeta"}},
      {"only blanks", [](int) { return Variant::Null(); }, {"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetValues(kClient, 12, c.Value);
    Open(kClient);
    EXPECT_TRUE(Popup()->DroppedDown());
    EXPECT_EQ(Entries(), c.Entries);
    // The texts and the rows of the list box are separate lists; an index into one is used for the
    // other, so their counts must agree.
    EXPECT_EQ(Popup()->ListBox()->Items().Count(), int(c.Entries.size()));
    EXPECT_EQ(Popup()->Column(), Column(kClient));
    Popup()->CloseUp();
  }
}

TEST_F(GridFilterPopup, TheApplicationsHandlerAddsAnEntryThatFiltersThroughTheColumn) {
  // The handler is called while the values are gathered. Its entry ends up behind the fixed ones
  // and ahead of the column's own values.
  Column(kRelay)->OnGetFilterValues = [](TqcCustomGridTableItem*, TqcDataFilterValueList* AList) {
    AList->Add(fviSpecial, Variant(1), "Busy relays", false);
  };
  Variant chosen;
  String chosenText;
  // Choosing a fviSpecial entry calls this with the value and the text given to Add, and the
  // column's handler decides what to filter.
  Column(kRelay)->OnUserFiltering = [&](TqcGridColumn*, const Variant& AValue, const String& AText) {
    chosen = AValue;
    chosenText = AText;
  };
  Open(kRelay);
  EXPECT_EQ(Entries(), (std::vector<String>{"(All)", "(Custom...)", "Busy relays", "R1", "R2"}));
  Popup()->ApplyEntry(EntryIndex("Busy relays"));
  EXPECT_EQ(chosen.AsInteger(), 1);
  EXPECT_EQ(chosenText, "Busy relays");
  EXPECT_TRUE(Filter()->Active()) << "a user entry switches the filter on";
}

// ---------------------------------------------------------------- sizing

TEST_F(GridFilterPopup, RowsFollowMaxDropDownCountWithinTheWorkArea) {
  // Records 0 to 39 give C100 to C139 and records 40 to 59 are blank. With the four fixed entries
  // that makes 2 + 2 + 40 = 44 rows.
  SetValues(kClient, 60, [](int r) { return r >= 40 ? Variant::Null() : Variant("C" + IntToStr(100 + r)); });
  TRect work = qcGetMonitorWorkArea(form->ClientToScreen(TPoint(0, 0)));
  // A limit of 0 means no limit, and a limit above the number of entries adds no empty rows, so
  // both 0 and 50 want 44.
  struct {
    int MaxCount;
    int Rows;  // wanted before the work area limits them
  } cases[] = {{15, 15}, {0, 44}, {50, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MaxCount);
    view->Filtering()->SetMaxDropDownCount(c.MaxCount);
    Open(kClient);
    ASSERT_EQ(Popup()->Texts()->Count(), 44);
    TqcListBox* list = Popup()->ListBox();
    int itemHeight = list->ItemHeight();
    TRect owner = Header(kClient)->Bounds;
    TPoint below = view->Site()->ClientToScreen(TPoint(owner.Left, owner.Bottom));
    TPoint above = view->Site()->ClientToScreen(TPoint(owner.Left, owner.Top));
    // The list may open below or above the header, whichever has more room. The 2 pixels are the
    // difference between the popup and its list, as the width test also finds.
    int room = std::max(work.Bottom - below.Y, above.Y - work.Top) - 2;
    // The division rounds down to whole rows. With rows of 16 pixels and 400 pixels of room, 25
    // fit: a wish for 15 stays 15 and a wish for 44 becomes 25.
    int rows = std::min(c.Rows, room / itemHeight);
    EXPECT_EQ(list->Height(), rows * itemHeight);
    EXPECT_LE(Popup()->Height(), work.Height());
    EXPECT_GE(Popup()->Top(), work.Top);
    EXPECT_LE(Popup()->Top() + Popup()->Height(), work.Bottom);
    Popup()->CloseUp();
  }
}

TEST_F(GridFilterPopup, WidthComesFromDropDownWidthTheTextsOrAWiderHeader) {
  SetValues(kRelay, 12, [](int r) { return Variant(r % 2 ? "R1" : "R2"); });
  int scrollBar = GetSystemMetrics(SM_CXVSCROLL);
  // few entries: no scroll bar; the header is narrow
  Column(kRelay)->SetWidth(40);
  // With automatic widths the view could stretch the columns to fill the grid, and the 40 and 200
  // pixels set here would not hold.
  view->OptionsView()->SetColumnAutoWidth(false);
  Layout();
  view->Filtering()->SetDropDownWidth(150);
  Open(kRelay);
  EXPECT_EQ(Popup()->ListBox()->Width(), 150);
  Popup()->CloseUp();
  // Four entries, (All), (Custom...), R1 and R2, no longer fit in two rows, so a scroll bar is
  // needed.
  view->Filtering()->SetMaxDropDownCount(2);
  Open(kRelay);
  EXPECT_EQ(Popup()->ListBox()->Width(), 150 + scrollBar) << "a scroll bar adds its width";
  Popup()->CloseUp();
  // Without a row limit the scroll bar goes, and a width of 0 leaves the list to measure its
  // texts.
  view->Filtering()->SetMaxDropDownCount(0);
  view->Filtering()->SetDropDownWidth(0);
  Open(kRelay);
  // The bitmap serves only as a canvas to measure on, with the font the list box itself uses.
  // "(Custom...)" is the longest of the four entries.
  TBitmap measure(1, 1);
  measure.Canvas().Font().Assign(Popup()->ListBox()->Style()->Font());
  EXPECT_EQ(Popup()->ListBox()->Width(), measure.Canvas().TextWidth("(Custom...)") + 4) << "the widest text plus 4";
  Popup()->CloseUp();
  // a 200-pixel header with entries narrower than it
  Column(kRelay)->SetWidth(200);
  Layout();
  ASSERT_EQ(Header(kRelay)->Bounds.Width(), 200);
  Open(kRelay);
  // A header wider than the texts sets the width of the whole popup, frame included, so the list
  // inside gets 2 pixels less.
  EXPECT_EQ(Popup()->ListBox()->Width(), 200 - 2);
  EXPECT_EQ(Popup()->Width(), 200);
  EXPECT_EQ(Popup()->Left(), view->Site()->ClientToScreen(Header(kRelay)->Bounds.TopLeft()).X);
}

TEST_F(GridFilterPopup, HugeColumnsAndLongTextsStayOnTheirMonitor) {
  // 100,000 distinct values and no row limit; one text of 10,000 characters
  // with line breaks and bytes that are no UTF-8
  SetValues(kClient, 100000, [](int r) {
    // 5000 + 4 + 4996 makes 10,000 characters. This text takes the place of V7, so the values stay
    // distinct and the list has 100,000 of them plus the two fixed entries; no record is blank.
    if (r == 7) return Variant(String(5000, 'W') + "\r\n\xff\xfe" + String(4996, 'x'));
    return Variant("V" + IntToStr(r));
  });
  view->Filtering()->SetMaxDropDownCount(0);
  Open(kClient);
  ASSERT_EQ(Popup()->Texts()->Count(), 100002);
  TRect work = qcGetMonitorWorkArea(view->Site()->ClientToScreen(TPoint(0, 0)));
  EXPECT_LE(Popup()->Height(), work.Height());
  EXPECT_LE(Popup()->Width(), work.Width());
  EXPECT_GE(Popup()->Left(), work.Left);
  EXPECT_LE(Popup()->Left() + Popup()->Width(), work.Right);
  EXPECT_EQ(Popup()->ListBox()->Height() % Popup()->ListBox()->ItemHeight(), 0) << "whole rows";
  // the long entry is drawn on one line
  int longEntry = EntryIndex(String(5000, 'W') + "\r\n\xff\xfe" + String(4996, 'x'));
  ASSERT_GE(longEntry, 0);
  // Scrolled to and selected so that the long entry is really painted, with the picture or without
  // it.
  Popup()->ListBox()->InnerListBox()->SetTopIndex(longEntry);
  Popup()->ListBox()->SetItemIndex(longEntry);
  Pump();
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) Popup()->SaveToPng(String(dir) + "/filter_popup_long_text.png");
}

// ---------------------------------------------------------------- the column's condition

TEST_F(GridFilterPopup, TheEntryOfTheColumnsConditionIsSelected) {
  // Records 0, 4 and 8 are blank; the other nine share C10, C11 and C12, three records each. That
  // gives every fixed entry and three values to choose from.
  SetValues(kClient, 12, [](int r) { return r % 4 == 0 ? Variant::Null() : Variant("C" + IntToStr(10 + r % 3)); });
  TqcGridItemDataBinding* binding = Column(kClient)->DataBinding();
  // An equal or not-equal test against Null maps to the two blank entries, and an operator the
  // list cannot express maps to (Custom...). An equal condition on a value that is not in the list
  // selects nothing rather than (Custom...).
  struct {
    const char* Name;
    std::function<void()> Condition;
    String Selected;  // empty: none
  } cases[] = {
      {"no condition", [] {}, ""},
      {"a value", [&] { binding->AddToFilter(nullptr, foEqual, Variant("C11"), "C11"); }, "C11"},
      {"blanks", [&] { binding->AddToFilter(nullptr, foEqual, Variant::Null(), "blank"); }, "(Blanks)"},
      {"non-blanks", [&] { binding->AddToFilter(nullptr, foNotEqual, Variant::Null(), "blank"); }, "(NonBlanks)"},
      {"another operator", [&] { binding->AddToFilter(nullptr, foGreater, Variant("C10"), "C10"); }, "(Custom...)"},
      {"a value no record has", [&] { binding->AddToFilter(nullptr, foEqual, Variant("C99"), "C99"); }, ""},
      {"a condition on another column only",
       [&] { Column(kAction)->DataBinding()->AddToFilter(nullptr, foEqual, Variant("Login"), "Login"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // AddToFilter works on the filter as it stands, so each case starts from an empty one.
    Filter()->Clear();
    c.Condition();
    Layout();
    Open(kClient);
    int selected = Popup()->ListBox()->ItemIndex();
    // No selection is -1, which is no valid index into the texts, and is turned into an empty
    // string before the comparison.
    EXPECT_EQ(selected >= 0 ? Popup()->Texts()->Strings(selected) : String(), c.Selected);
    Popup()->CloseUp();
  }
}

// ---------------------------------------------------------------- choosing

TEST_F(GridFilterPopup, ChoosingAnEntryChangesTheFilterOnce) {
  SetValues(kClient, 12, [](int r) { return r % 4 == 0 ? Variant::Null() : Variant("C" + IntToStr(10 + r % 3)); });
  // A condition on another column, in a filter that is switched off, shows that a choice leaves
  // other columns alone and switches the filter on.
  Column(kAction)->DataBinding()->AddToFilter(nullptr, foEqual, Variant("Login"), "Login");
  Filter()->SetActive(false);
  // The steps build on one another: C12 replaces the C11 of the step before instead of joining it,
  // and (All) removes the column's condition while Action keeps its own.
  struct {
    const char* Entry;
    std::vector<String> Conditions;
    bool Active;
  } steps[] = {
      {"C11", {"Action 0 Login", "Client 0 C11"}, true},
      {"C11", {"Action 0 Login", "Client 0 C11"}, true},  // the same value twice: still one condition
      {"C12", {"Action 0 Login", "Client 0 C12"}, true},
      {"(Blanks)", {"Action 0 Login", "Client 0 Null"}, true},
      {"(NonBlanks)", {"Action 0 Login", "Client 1 Null"}, true},
      {"(All)", {"Action 0 Login"}, true},
      {"(All)", {"Action 0 Login"}, true},  // nothing on the column: nothing changes
  };
  int changes = 0;
  Filter()->OnChanged = [&](TObject*) { ++changes; };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Entry);
    // Reset before the list opens, so a change caused by merely dropping it down would count too.
    changes = 0;
    Open(kClient);
    Popup()->ApplyEntry(EntryIndex(s.Entry));
    EXPECT_FALSE(Popup()->DroppedDown());
    EXPECT_EQ(Conditions(), s.Conditions);
    EXPECT_EQ(Filter()->Active(), s.Active);
    // At most one and not exactly one, because the second (All) finds nothing to remove.
    EXPECT_LE(changes, 1) << "the filter is changed in one update";
    // A count above zero would mean that an update was begun and not ended, and the filter would
    // stop reporting changes.
    EXPECT_EQ(Filter()->LockCount(), 0);
  }
  // the blank conditions carry the data layer's text
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("(Blanks)"));
  // The stored condition shows as "blank", while the list entry that made it reads "(Blanks)".
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(Filter()->FindItemByItemLink(Column(kClient)))->DisplayValue(), "blank");
  // -1 only closes
  Open(kClient);
  Popup()->ApplyEntry(-1);
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Conditions(), (std::vector<String>{"Action 0 Login", "Client 0 Null"}));
}

TEST_F(GridFilterPopup, TheFilterBarShowsTheFilterAfterAChoice) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  // In this mode the bar is shown while the filter has conditions, which is why it is absent
  // before the choice.
  ASSERT_EQ(view->Filtering()->Visible(), fvNonEmpty);
  EXPECT_FALSE(view->ViewInfo()->FilterViewInfo()->Visible());
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("C12"));
  Layout();
  TqcGridFilterViewInfo* bar = view->ViewInfo()->FilterViewInfo();
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Text, "(Client = C12)");
  // Of 12 records, numbers 2, 5, 8 and 11 carry C12.
  EXPECT_EQ(view->TqcCustomGridView::DataController()->GetFilteredRecordCount(), 4);
}

// The bar names each column by its caption, as the user knows it, and
// follows each change of the filter.
TEST_F(GridFilterPopup, TheFilterBarsTextNamesTheColumnsByTheirCaptions) {
  SetValues(kClient, 12, [](int r) { return r % 4 == 0 ? Variant::Null() : Variant("C" + IntToStr(10 + r % 3)); });
  Column(kRelay)->SetCaption("Relay server");
  struct TCase {
    const char* Name;
    std::function<void()> Choose;
    const char* Text;
  } cases[] = {
      {"one value", [&] { Open(kClient); Popup()->ApplyEntry(EntryIndex("C11")); }, "(Client = C11)"},
      {"blanks", [&] { Open(kClient); Popup()->ApplyEntry(EntryIndex("(Blanks)")); }, "(Client = blank)"},
      {"two columns",
       [&] {
         // EntryIndex gives -1 for a text that is not listed, and ApplyEntry(-1) just closes; a
         // missing entry would therefore show up as a wrong bar text below.
         Open(kClient);
         Popup()->ApplyEntry(EntryIndex("C12"));
         Open(kAction);
         Popup()->ApplyEntry(EntryIndex("Login"));
       },
       "(Client = C12) and (Action = Login)"},
      {"a caption of two words",
       [&] { Column(kRelay)->DataBinding()->AddToFilter(nullptr, foNotEqual, Variant("R1"), "R1"); },
       "(Relay server <> R1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Filter()->Clear();
    c.Choose();
    // No Layout call here, on purpose of the check: the change of the filter must itself bring the
    // bar and its text up to date.
    Pump();
    TqcGridFilterViewInfo* bar = view->ViewInfo()->FilterViewInfo();
    ASSERT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Text, c.Text);
  }
}

TEST_F(GridFilterPopup, CustomOpensTheCustomDialogOrTheBuilderAndCancelChangesNothing) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  int builderShown = 0;
  bool builderOk = false;
  // The builder is answered from its own show event, so it needs no timer. builderOk is captured
  // by reference and can be changed between two openings.
  view->OnFilterControlDialogShow = [&](TObject* Sender) {
    ++builderShown;
    auto* d = static_cast<TfmFilterControlDialog*>(Sender);
    (builderOk ? d->btOk : d->btCancel)->Click();
  };
  // the custom dialog, cancelled: the filter as it was
  Column(kAction)->DataBinding()->AddToFilter(nullptr, foEqual, Variant("Login"), "Login");
  // Off beforehand, so that the check after a cancelled dialog can tell an untouched filter from
  // one that was switched on.
  Filter()->SetActive(false);
  AnswerCustomDialog("C11", false);
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("(Custom...)"));
  EXPECT_EQ(Conditions(), (std::vector<String>{"Action 0 Login"}));
  EXPECT_FALSE(Filter()->Active());
  EXPECT_EQ(builderShown, 0);
  EXPECT_EQ(Filter()->LockCount(), 0);
  // the custom dialog, OK: its condition, the filter on
  AnswerCustomDialog("C11", true);
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("(Custom...)"));
  EXPECT_EQ(Conditions(), (std::vector<String>{"Action 0 Login", "Client 0 C11"}));
  EXPECT_TRUE(Filter()->Active());
  // conditions joined by OR at the top do not fit the custom dialog: the builder, cancelled
  Filter()->Root()->SetBoolOperatorKind(fboOr);
  // Switched off again, since the accepted custom dialog had just turned it on.
  Filter()->SetActive(false);
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("(Custom...)"));
  EXPECT_EQ(builderShown, 1);
  EXPECT_EQ(Conditions(), (std::vector<String>{"Action 0 Login", "Client 0 C11"}));
  EXPECT_FALSE(Filter()->Active());
  EXPECT_EQ(Filter()->LockCount(), 0);
  builderOk = true;
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("(Custom...)"));
  EXPECT_EQ(builderShown, 2);
  // Accepting the builder switches the filter on even though no condition was edited.
  EXPECT_TRUE(Filter()->Active());
}

TEST_F(GridFilterPopup, AHandlerThatRaisesClosesTheFilterUpdate) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  Column(kClient)->OnUserFiltering = [](TqcGridColumn*, const Variant&, const String&) {
    throw std::runtime_error("refused");
  };
  // The special entry is what leads ApplyEntry to OnUserFiltering, where the exception starts. It
  // must reach the caller with the filter's update ended and the list closed.
  Column(kClient)->OnGetFilterValues = [](TqcCustomGridTableItem*, TqcDataFilterValueList* AList) {
    AList->Add(fviSpecial, Variant(1), "Mine", false);
  };
  Open(kClient);
  EXPECT_THROW(Popup()->ApplyEntry(EntryIndex("Mine")), std::runtime_error);
  EXPECT_EQ(Filter()->LockCount(), 0);
  EXPECT_FALSE(Popup()->DroppedDown());
}

TEST_F(GridFilterPopup, AValueListHandlerThatRaisesLeavesItClosedAndTheCursorRestored) {
  Column(kClient)->OnGetFilterValues = [](TqcCustomGridTableItem*, TqcDataFilterValueList*) {
    throw std::runtime_error("no values");
  };
  TCursor before = Screen()->Cursor();
  // Called directly instead of through Open, since the handler raises inside DropDown itself. At
  // that point the popup must not yet be visible, and the cursor must be back to the one saved
  // above.
  EXPECT_THROW(Popup()->DropDown(Header(kClient)), std::runtime_error);
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Screen()->Cursor(), before);
  EXPECT_FALSE(Popup()->Visible());
  // the next drop-down without the fault works
  Column(kClient)->OnGetFilterValues = nullptr;
  Open(kClient);
  EXPECT_TRUE(Popup()->DroppedDown());
  EXPECT_EQ(Screen()->Cursor(), before);
}

// ---------------------------------------------------------------- input

TEST_F(GridFilterPopup, KeysMoveTheSelectionEnterAppliesEscCloses) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  Open(kClient);
  ASSERT_TRUE(Popup()->DroppedDown());
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), -1);
  // From no selection the three downs go to 0, 1 and 2, and the up returns to 1, (Custom...). One
  // more down reaches 2, which is C10, the first value behind the two fixed entries.
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_UP);
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), 1);
  Key(VK_DOWN);
  ASSERT_EQ(Popup()->Texts()->Strings(Popup()->ListBox()->ItemIndex()), "C10");
  Key(VK_RETURN);
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Conditions(), (std::vector<String>{"Client 0 C10"}));
  // Esc: closed, nothing changed
  Open(kClient);
  // The condition set by Enter is preselected when the list opens again, and the next down starts
  // from there, not from the top.
  EXPECT_EQ(Popup()->Texts()->Strings(Popup()->ListBox()->ItemIndex()), "C10");
  Key(VK_DOWN);
  EXPECT_EQ(Popup()->Texts()->Strings(Popup()->ListBox()->ItemIndex()), "C11") << "the arrows go on from the condition's entry";
  Key(VK_ESCAPE);
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Conditions(), (std::vector<String>{"Client 0 C10"}));
}

TEST_F(GridFilterPopup, HoverSelectsAndAReleaseOverAnEntryAppliesIt) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  Open(kClient);
  int c12 = EntryIndex("C12");
  TPoint p = EntryCenter(c12);
  SendMessage(List(), WM_MOUSEMOVE, 0, PointToLParam(p));
  Pump();
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), c12);
  EXPECT_TRUE(Popup()->DroppedDown()) << "hovering only selects";
  // The list gets a release without a press of its own, so the release alone must be enough to
  // apply the entry under the mouse.
  SendMessage(List(), WM_LBUTTONUP, 0, PointToLParam(p));
  Pump();
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Conditions(), (std::vector<String>{"Client 0 C12"}));
  // Closing also clears the hot entry, so the next opening does not start with a stale highlight.
  EXPECT_EQ(Popup()->ListBox()->HotItem(), -1);
}

TEST_F(GridFilterPopup, APressOnTheFilterButtonDropsTheListDownUnderItsHeader) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  ASSERT_NE(FilterButton(kClient), nullptr);
  // The release of this same click reaches the grid after the list is open and must not close it
  // again.
  Click(Center(FilterButton(kClient)->Bounds));
  ASSERT_TRUE(Popup()->DroppedDown());
  EXPECT_EQ(Popup()->Column(), Column(kClient));
  EXPECT_EQ(FilterButton(kClient)->State(), gcsPressed) << "pressed while the list is open";
  EXPECT_TRUE(Column(kClient)->SortOrder() == soNone) << "a press on the filter button never sorts";
  TPoint below = view->Site()->ClientToScreen(TPoint(Header(kClient)->Bounds.Left, Header(kClient)->Bounds.Bottom));
  EXPECT_EQ(Popup()->Left(), below.X);
  EXPECT_EQ(Popup()->Top(), below.Y);
  EXPECT_TRUE(Popup()->ListBox()->InnerListBox()->Focused());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(FilterButton(kClient)->State(), gcsNone) << "the button is released when the list closes";
  EXPECT_TRUE(Conditions().empty());
  // again, chosen by Enter, and once more after the filter changed the layout
  for (const char* value : {"C11", "C12"}) {
    SCOPED_TRACE(value);
    // The button is looked up again in each round, because the filter bar that appears after the
    // first choice changes the layout.
    Click(Center(FilterButton(kClient)->Bounds));
    ASSERT_TRUE(Popup()->DroppedDown());
    EXPECT_TRUE(Popup()->ListBox()->InnerListBox()->Focused()) << "the keys go to the list";
    Popup()->ListBox()->SetItemIndex(EntryIndex(value));
    Key(VK_RETURN);
    EXPECT_FALSE(Popup()->DroppedDown());
    EXPECT_EQ(Conditions(), (std::vector<String>{String("Client 0 ") + value}));
    Layout();
  }
}

TEST_F(GridFilterPopup, TheFilterBarsButtonsCloseSwitchAndCustomizeTheFilter) {
  SetValues(kClient, 12, [](int r) { return Variant("C" + IntToStr(10 + r % 3)); });
  int builderShown = 0;
  view->OnFilterControlDialogShow = [&](TObject* Sender) {
    ++builderShown;
    static_cast<TfmFilterControlDialog*>(Sender)->btCancel->Click();
  };
  Open(kClient);
  Popup()->ApplyEntry(EntryIndex("C11"));
  Layout();
  TqcGridFilterButtonsViewInfo* buttons = view->ViewInfo()->FilterViewInfo()->Buttons();
  ASSERT_TRUE(view->ViewInfo()->FilterViewInfo()->Visible());
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  EXPECT_EQ(dc->GetFilteredRecordCount(), 4);
  // activate: off and on again
  Click(Center(buttons->ActivateButton()->Bounds));
  EXPECT_FALSE(Filter()->Active());
  // Switching off keeps the condition but lets all 12 records through; with it on, C11 leaves 4.
  EXPECT_EQ(dc->GetFilteredRecordCount(), 12);
  Layout();
  // Fetched again after each layout instead of reusing the earlier pointer.
  buttons = view->ViewInfo()->FilterViewInfo()->Buttons();
  Click(Center(buttons->ActivateButton()->Bounds));
  EXPECT_TRUE(Filter()->Active());
  Layout();
  // customize: the filter builder, with no column of its own
  buttons = view->ViewInfo()->FilterViewInfo()->Buttons();
  ASSERT_TRUE(buttons->CustomizeButton()->GetVisible());
  Click(Center(buttons->CustomizeButton()->Bounds));
  EXPECT_EQ(builderShown, 1);
  // The builder was cancelled by the handler above, so the condition is still the one from the
  // list.
  EXPECT_EQ(Conditions(), (std::vector<String>{"Client 0 C11"}));
  Layout();
  // close: the whole filter goes, and the bar with it
  buttons = view->ViewInfo()->FilterViewInfo()->Buttons();
  Click(Center(buttons->CloseButton()->Bounds));
  EXPECT_TRUE(Filter()->IsEmpty());
  Layout();
  EXPECT_FALSE(view->ViewInfo()->FilterViewInfo()->Visible());
  EXPECT_EQ(dc->GetFilteredRecordCount(), 12);
}

// ---------------------------------------------------------------- pictures

TEST_F(GridFilterPopup, PicturesOfTheOpenListInEveryLook) {
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  // Nine different values, Client 10 to Client 18, and four fixed entries make 13 rows. With the
  // limit of 8 below, the list needs its scroll bar.
  SetValues(kClient, 30, [](int r) { return r % 7 == 0 ? Variant::Null() : Variant("Client " + IntToStr(10 + r % 9)); });
  Column(kClient)->DataBinding()->AddToFilter(nullptr, foEqual, Variant("Client 12"), "Client 12");
  Filter()->SetActive(true);
  view->Filtering()->SetMaxDropDownCount(8);
  const char* names[] = {"flat", "standard", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look) {
    SCOPED_TRACE(names[look]);
    if (look == 3)
      grid->LookAndFeel()->SetNativeStyle(true);
    else
      grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    Layout();
    // Opened anew for every look, after the look is set and the view laid out, so nothing from the
    // previous look is carried over in an open list.
    Open(kClient);
    ASSERT_TRUE(Popup()->DroppedDown());
    EXPECT_EQ(Popup()->Texts()->Strings(Popup()->ListBox()->ItemIndex()), "Client 12");
    // a second list scrolled to its end shows the last rows and the thumb at the bottom
    if (dir) Popup()->SaveToPng(String(dir) + "/filter_popup_" + names[look] + ".png");
    // Moves the selection to the last entry, which scrolls the list to its end.
    Key(VK_END);
    if (dir) Popup()->SaveToPng(String(dir) + "/filter_popup_" + names[look] + "_end.png");
    if (dir) form->SaveToPng(String(dir) + "/filter_popup_" + names[look] + "_grid.png");
    Popup()->CloseUp();
  }
}

// ---------------------------------------------------------------- lifetime

TEST_F(GridFilterPopup, AColumnThatGoesWhileOpenClosesTheList) {
  Open(kRelay);
  ASSERT_TRUE(Popup()->DroppedDown());
  // The popup refers to the column whose list it shows. It must close and forget the column, since
  // closing later would work on a deleted object.
  delete Column(kRelay);
  Pump();
  EXPECT_FALSE(Popup()->DroppedDown());
  EXPECT_EQ(Popup()->Column(), nullptr);
}

TEST_F(GridFilterPopup, DestroyingTheViewWhileOpenFreesTheListFirst) {
  Open(kRelay);
  ASSERT_TRUE(Popup()->DroppedDown());
  // Set up before the deletion: afterwards Popup() cannot be called, as it reaches the popup
  // through the view.
  TqcDestroyWatch watch(Popup());
  delete view;
  view = nullptr;
  sample.View = nullptr;
  Pump();
  EXPECT_TRUE(watch.Gone());
  EXPECT_TRUE(qcPoppedUpWindows().empty());
}

}  // namespace qcGridFilterPopupTest
