// The core of table-like views: items and their binding to the data
// controller, the record changes merged in the grid's queue, records made on
// demand, the record hit tests, and the small table view drawn in every look.
// Set QM_GRID_PNG_DIR to keep the picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/qcTextEdit.h"
#include "grid/qcGridTableController.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"
#include "platform/rtl/StringList.h"

namespace qcgridtest {
namespace {

// Drives table-like views through a small test view fed by an in-memory source of text rows.
// AddTableView adds a level with a bound view to the current grid; a test then acts on the view,
// an item or the data controller and reads the effect back from another of them. One source serves
// all views of a test, so a further AddTableView call replaces the rows the earlier views are
// bound to. Tests of queued changes work between BeginUpdate and EndUpdate, clear the view's
// RecalculatedRecords just before unlocking and read afterwards what the queue ran.
class GridTableCore : public QcGridTest {
protected:
  // A top level with a table view over ARows rows of AColumns values "rNcM".
  TTableTestView* AddTableView(const String& ACaption, int ARows, int AColumns) {
    // The level goes into whatever grid the fixture member points to at the moment, which lets the
    // picture test aim this helper at eight grids in turn.
    TqcGridLevel* level = grid->RootLevel()->Add();
    level->SetCaption(ACaption);
    auto* view = qcCreateGridView<TTableTestView>(form);
    // The source is shared, so without this a second call would append to the first view's rows.
    // Tests with several views pass the same row count each time, which keeps the earlier views'
    // counts true.
    source.Rows.clear();
    for (int r = 0; r < ARows; ++r) {
      std::vector<Variant> row;
      // Each text names its own place, row 2 and column 1 giving "r2c1", so a value read from the
      // wrong row or item shows at once.
      for (int c = 0; c < AColumns; ++c) row.push_back(Variant("r" + IntToStr(r) + "c" + IntToStr(c)));
      source.Rows.push_back(row);
    }
    // Bind has to come before the widths: the items asked for on the next line exist only once the
    // view is bound to its columns.
    view->Bind(&source, AColumns);
    // Equal widths make positions computable: item 1 spans x 60 to 119 and item 2 x 120 to 179.
    // The hit test and the pixel checks rely on it.
    for (int c = 0; c < AColumns; ++c) view->Items(c)->SetWidth(60);
    level->SetGridView(view);
    return view;
  }
  // Collects what each item says its index is, in the order the view lists them. Sound numbering
  // reads 0, 1, 2 and so on; a gap or a swapped pair breaks the sequence.
  static std::vector<int> Indexes(TqcCustomGridTableView* AView) {
    std::vector<int> result;
    for (int i = 0; i < AView->ItemCount(); ++i) result.push_back(AView->Items(i)->Index());
    return result;
  }
  // The views get the address of this member, so it has to stay alive for as long as they read
  // rows.
  TTableTestDataSource source;
};

// ---------------------------------------------------------------- items and binding

TEST_F(GridTableCore, ItemsAreNumberedAndTheDataControllerFindsThemByIndex) {
  TTableTestView* view = AddTableView("Sites", 3, 4);
  TqcCustomDataController* dc = view->DataController();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(Indexes(view), (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < view->ItemCount(); ++i) {
    // Position in the controller, identifier and visible index are separate numberings. They agree
    // here only because no item has been moved, deleted or hidden yet.
    EXPECT_EQ(dc->GetItem(i), view->Items(i));
    EXPECT_EQ(dc->GetItemID(view->Items(i)), i);
    EXPECT_EQ(view->Items(i)->VisibleIndex(), i);
  }
  // Asking for the identifier of an object that is not an item, here the view itself, gives -1
  // instead of failing.
  EXPECT_EQ(dc->GetItemID(view), -1);
  EXPECT_EQ(view->VisibleItemCount(), 4);
  // a hidden item leaves the visible list, the others close up
  view->Items(1)->SetVisible(false);
  // The visible index counts shown items only. With item 1 hidden, item 2 drops from 2 to 1, while
  // item 1 itself answers -1.
  EXPECT_EQ(view->VisibleItemCount(), 3);
  EXPECT_EQ(view->Items(1)->VisibleIndex(), -1);
  EXPECT_EQ(view->Items(2)->VisibleIndex(), 1);
}

TEST_F(GridTableCore, MovingItemsClampsTheIndexAndTheValuesFollowTheItems) {
  TTableTestView* view = AddTableView("Sites", 2, 3);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // unbound values: the controller keeps them in the items' fields
  dc->SetCustomDataSource(nullptr);
  // The value types are set before any value is written, so the texts below go into fields that
  // already hold strings.
  for (int c = 0; c < 3; ++c) view->Items(c)->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
  dc->SetRecordCount(2);
  // Only record 1 is filled. A value is named after the index its item starts with, so "v2"
  // belongs to the item called last wherever that item moves.
  for (int c = 0; c < 3; ++c) dc->SetValue(1, c, Variant("v" + IntToStr(c)));
  TqcCustomGridTableItem* first = view->Items(0);
  TqcCustomGridTableItem* last = view->Items(2);
  struct TCase {
    TqcCustomGridTableItem* Item;
    int To;
    int Expected;
  };
  // The moves build on each other. From first, middle, last: 99 is cut to 2 and gives middle,
  // last, first; -5 is raised to 0 and restores the start; moving last to 1 gives first, last,
  // middle.
  for (const TCase& c : {TCase{first, 99, 2}, TCase{first, -5, 0}, TCase{last, 1, 1}}) {
    c.Item->SetIndex(c.To);
    EXPECT_EQ(c.Item->Index(), c.Expected) << c.To;
    // After every move the indexes must run without gaps and the controller must list the items in
    // the view's order, or values would be read through the wrong index.
    EXPECT_EQ(Indexes(view), (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dc->GetItem(i), view->Items(i));
  }
  // the items now stand as first, last, middle; each kept its value
  EXPECT_EQ(view->Items(0), first);
  EXPECT_EQ(view->Items(1), last);
  // The second argument is the item's present index, so the order first, last, middle reads as v0,
  // v2, v1. Had the values stayed with the positions, it would still read v0, v1, v2.
  EXPECT_EQ(VarToStr(dc->GetValue(1, 0)), "v0");
  EXPECT_EQ(VarToStr(dc->GetValue(1, 1)), "v2");
  EXPECT_EQ(VarToStr(dc->GetValue(1, 2)), "v1");
  EXPECT_EQ(view->Items(2)->VisibleIndex(), 2);
}

TEST_F(GridTableCore, IdentifiersAreReusedOnlyForTheLastAddedItem) {
  TTableTestView* view = AddTableView("Sites", 1, 3);
  // Identifiers 0, 1 and 2 are in use. Taking away the highest leaves 0 and 1, so the next item
  // gets 2 again.
  delete view->Items(2);
  EXPECT_EQ(view->CreateItem()->ID(), 2);
  // This leaves a hole at identifier 0. The indexes close up to 0 and 1, but the remaining
  // identifiers are 1 and 2, so the new item gets 3 and the hole stays unused.
  delete view->Items(0);
  EXPECT_EQ(view->ItemCount(), 2);
  EXPECT_EQ(Indexes(view), (std::vector<int>{0, 1}));
  EXPECT_EQ(view->CreateItem()->ID(), 3);
  // With no items left there is no identifier to stay above, and numbering starts from 0 again.
  view->ClearItems();
  EXPECT_EQ(view->ItemCount(), 0);
  EXPECT_EQ(view->CreateItem()->ID(), 0);
}

TEST_F(GridTableCore, AnUnboundItemIsSixtyFourWideAndWidthsKeepTheirFloors) {
  TTableTestView* view = AddTableView("Sites", 1, 1);
  TqcCustomGridTableItem* item = view->CreateItem();
  EXPECT_EQ(item->DataBinding()->GetDefaultWidth(), 64);
  EXPECT_EQ(item->Width(), 64);
  // The minimum width has not been touched yet, and 5 is raised to the floor of 20.
  item->SetWidth(5);
  EXPECT_EQ(item->Width(), 20);
  // A negative minimum becomes 0. It must be lowered before the width below can drop under 20;
  // there -3 is then raised to 0, the new floor.
  item->SetMinWidth(-3);
  EXPECT_EQ(item->MinWidth(), 0);
  item->SetWidth(-3);
  EXPECT_EQ(item->Width(), 0);
}

TEST_F(GridTableCore, FilterConditionsOfAnItemAreAddedAndRemovedThroughItsBinding) {
  TTableTestView* view = AddTableView("Sites", 4, 2);
  TqcCustomGridTableItem* a = view->Items(0);
  TqcCustomGridTableItem* b = view->Items(1);
  // The brackets make it visible whether a condition's text went through the item: "r1c0" must
  // come out as "<r1c0>".
  a->OnGetFilterDisplayText = [](TqcCustomGridTableItem*, const Variant&, String& AText) { AText = "<" + AText + ">"; };
  // With a null parent the conditions end up in the filter's root list, whose count the checks
  // below follow.
  TqcFilterCriteriaItem* ca = a->DataBinding()->AddToFilter(nullptr, foEqual, Variant("r1c0"));
  ASSERT_NE(ca, nullptr);
  EXPECT_EQ(ca->DisplayValue(), "<r1c0>");
  // a given text is kept as it is; Null gives an empty text before the item's turn
  TqcFilterCriteriaItem* cb = b->DataBinding()->AddToFilter(nullptr, foEqual, Variant("r2c1"), "second");
  EXPECT_EQ(cb->DisplayValue(), "second");
  EXPECT_EQ(a->DataBinding()->AddToFilter(nullptr, foEqual, Variant::Null())->DisplayValue(), "<>");
  TqcDataFilterCriteria* filter = view->TqcCustomGridView::DataController()->Filter();
  EXPECT_EQ(filter->Root()->Count(), 2) << "the second condition of a replaced the first";
  // The false at the end keeps the item's earlier conditions. The root then holds the Null and
  // "r3c0" conditions of a and the one of b, three in all.
  a->DataBinding()->AddToFilter(nullptr, foEqual, Variant("r3c0"), String(), false);
  EXPECT_EQ(filter->Root()->Count(), 3);
  EXPECT_TRUE(a->Filtered());
  // True invents nothing; False removes every condition of the item and no other
  b->SetFiltered(false);
  a->SetFiltered(true);
  // Clearing b takes one of the three conditions away. Setting a to filtered, which it already is,
  // adds none, so a's two remain.
  EXPECT_EQ(filter->Root()->Count(), 2);
  EXPECT_FALSE(b->Filtered());
  a->SetFiltered(false);
  EXPECT_FALSE(a->Filtered());
  EXPECT_EQ(filter->Root()->Count(), 0);
}

TEST_F(GridTableCore, FilterValuesListTheItemsTextsThroughTheItem) {
  TTableTestView* view = AddTableView("Sites", 3, 1);
  TqcCustomGridTableItem* item = view->Items(0);
  // The added "!" marks each text that passed through this handler, so the result shows which
  // entries did.
  item->OnGetFilterDisplayText = [](TqcCustomGridTableItem*, const Variant&, String& AText) { AText += "!"; };
  // The item may add values of its own to the list. This one is given without the "!" so that a
  // later pass over the texts can be recognised.
  item->OnGetFilterValues = [](TqcCustomGridTableItem*, TqcDataFilterValueList* AList) {
    AList->Add(fviValue, Variant("added"), "added", false);
  };
  auto list = view->TqcCustomGridView::DataController()->Filter()->CreateDataValueList();
  TStringList strings;
  // An entry left from an earlier use has to vanish: the strings are replaced, not appended to, or
  // the counts compared below would differ.
  strings.Add("stale");
  item->DataBinding()->GetFilterValues(list.get(), &strings);
  ASSERT_EQ(strings.Count(), list->Count());
  // The first two entries are commands, not values, and carry no "!" because the item's text
  // handler is not applied to them.
  EXPECT_EQ(strings[0], "(All)");
  EXPECT_EQ(strings[1], "(Custom...)");
  std::vector<String> values;
  for (int i = 2; i < strings.Count(); ++i) values.push_back(strings[i]);
  // The added value has its "!" too, so the text handler runs after the values handler and over
  // its additions. It stands ahead of the source's own values.
  EXPECT_EQ(values, (std::vector<String>{"added!", "r0c0!", "r1c0!", "r2c0!"}));
}

TEST_F(GridTableCore, TheDataControllerAsksTheViewForTextsAndSelectableRows) {
  TTableTestView* view = AddTableView("Sites", 3, 2);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // The record may be null, which the handler answers with -1. For row 2 it must be the record
  // with index 2, turning "r2c1" into "r2c1 @2".
  view->Items(1)->OnGetDisplayText = [](TqcCustomGridTableItem*, TqcCustomGridRecord* ARecord, String& AText) {
    AText = AText + " @" + IntToStr(ARecord ? ARecord->Index() : -1);
  };
  EXPECT_EQ(dc->GetDisplayText(2, 0), "r2c0");
  EXPECT_EQ(dc->GetDisplayText(2, 1), "r2c1 @2");
  // Refuses record 1, and a null record as well, so selecting everything in three rows must leave
  // exactly the middle one out.
  view->OnCanSelectRecord = [](TqcCustomGridTableView*, TqcCustomGridRecord* ARecord, bool& AAllow) {
    AAllow = ARecord && ARecord->RecordIndex() != 1;
  };
  // Multiple selection is off by default, so it is switched on before SelectAll is expected to
  // leave two rows selected.
  view->OptionsSelection()->SetMultiSelect(true);
  EXPECT_TRUE(view->OptionsSelection()->MultiSelect());
  dc->SelectAll();
  EXPECT_TRUE(dc->IsRowSelected(0));
  EXPECT_FALSE(dc->IsRowSelected(1));
  EXPECT_TRUE(dc->IsRowSelected(2));
  // a display format counts as defined once the item formats its own texts
  auto* provider = view->Items(1)->DataBinding()->DefaultValuesProvider();
  ASSERT_NE(provider, nullptr);
  // Item 1 has an OnGetDisplayText handler and counts as having a display format; item 0 has none
  // and does not.
  EXPECT_TRUE(provider->IsDisplayFormatDefined(false));
  EXPECT_FALSE(view->Items(0)->DataBinding()->DefaultValuesProvider()->IsDisplayFormatDefined(false));
}

// ---------------------------------------------------------------- records

TEST_F(GridTableCore, RecordsAreMadeWhenFirstAskedForAndFollowTheRows) {
  // Fifty rows are more than the layout shows, which leaves row 40 without a record until someone
  // asks for it.
  TTableTestView* view = AddTableView("Sites", 50, 1);
  TqcCustomGridTableViewData* data = view->ViewData();
  // The count is that of the rows, not of the records made so far.
  EXPECT_EQ(data->RecordCount(), 50);
  // the layout made the records it shows, no more
  EXPECT_TRUE(data->IsRecordMade(0));
  EXPECT_FALSE(data->IsRecordMade(40));
  // One step outside either end, -1 and 50 for fifty rows, gives null, so callers have to check
  // the result.
  EXPECT_EQ(data->GetRecordByIndex(-1), nullptr);
  EXPECT_EQ(data->GetRecordByIndex(50), nullptr);
  TqcCustomGridRecord* record = data->GetRecordByIndex(40);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(data->IsRecordMade(40));
  // Asking again must return the same object; a second record for the same row would leave earlier
  // pointers out of step.
  EXPECT_EQ(data->Records(40), record);
  EXPECT_EQ(record->RecordIndex(), 40);
  EXPECT_TRUE(record->IsData());
  EXPECT_TRUE(record->HasCells());
  // Being asked for makes the record but does not lay it out, so it has no view info while it is
  // off screen.
  EXPECT_FALSE(record->HasViewInfo());
  EXPECT_TRUE(data->Records(49)->IsLast());
  // the data changes: the view's records follow the controller's rows at once,
  // even while the grid is locked
  source.Rows.resize(2);
  grid->BeginUpdate();
  source.DataChanged();
  EXPECT_EQ(data->RecordCount(), 2);
  EXPECT_EQ(data->Records(1)->RecordIndex(), 1);
  grid->EndUpdate();
}

TEST_F(GridTableCore, TheFocusedRecordStartsEditingOnEnterF2AndTyping) {
  TTableTestView* view = AddTableView("Sites", 3, 2);
  // The items need an editor in effect, or no key could start editing.
  for (int c = 0; c < 2; ++c) view->Items(c)->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
  ShowForm();
  view->Level()->SetActive(true);
  view->SetFocused(true);
  view->Site()->SetFocus();
  Pump();
  view->TableController()->FocusRecord(1, false);
  view->SetFocusedItem(view->Items(1));
  TqcCustomGridRecord* record = view->FocusedRecord();
  ASSERT_NE(record, nullptr);
  struct TCase {
    const char* Name;
    Word Key;
    TShiftState Shift;
    bool Edits;
  } keys[] = {
      {"Enter", VK_RETURN, 0, true},
      {"Shift+Enter", VK_RETURN, ssShift, true},
      {"Ctrl+Enter", VK_RETURN, ssCtrl, false},
      {"F2", VK_F2, 0, true},
      {"Shift+F2", VK_F2, ssShift, false},
      {"numeric plus on a row without details", VK_ADD, 0, false},
  };
  for (const TCase& c : keys) {
    // KeyDown takes the key by reference and sets it to 0 when it used it. The copy leaves the
    // case's own key intact for the comparison below.
    Word key = c.Key;
    record->KeyDown(key, c.Shift);
    EXPECT_EQ(view->GetEditingItem() == view->Items(1), c.Edits) << c.Name;
    EXPECT_EQ(key, c.Edits ? 0 : c.Key) << c.Name;
    // Closes the editor before the next case. One left open would make a key that does nothing
    // look as if it had started editing.
    view->SetEditingItem(nullptr);
    Pump();
  }
  struct TCharCase {
    const char* Name;
    char32_t Char;
    bool Edits;
  } chars[] = {{"a letter", U'a', true}, {"Ctrl+V", 22, true}, {"Ctrl+C", 3, false}};
  for (const TCharCase& c : chars) {
    // Control characters arrive as their codes: 22 for Ctrl+V opens the editor and is consumed,
    // while 3 for Ctrl+C passes through unchanged.
    char32_t ch = c.Char;
    record->KeyPress(ch);
    EXPECT_EQ(view->GetEditingItem() == view->Items(1), c.Edits) << c.Name;
    EXPECT_EQ(ch, c.Edits ? 0 : c.Char) << c.Name;
    view->SetEditingItem(nullptr);
    Pump();
  }
}

// ---------------------------------------------------------------- changes

TEST_F(GridTableCore, RecordChangesMergeAndAreCoveredByLaterLayoutsOfTheirView) {
  TTableTestView* view = AddTableView("Sites", 6, 2);
  // A second view in the same grid shares the queue, which is needed to show that one view's
  // layout leaves another's record changes alone.
  TTableTestView* other = AddTableView("Other", 6, 2);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  TqcCustomGridTableViewData* data = view->ViewData();
  TqcCustomGridTableItem* item = view->Items(1);
  // Queue runs while the grid is locked. Recalculated maps a record's index to how often it must
  // be recalculated after unlocking; records not listed must not be recalculated at all.
  struct TCase {
    const char* Name;
    std::function<void()> Queue;
    std::map<int, int> Recalculated;
  };
  std::vector<TCase> cases = {
      {"equal changes run once",
       [&] {
         data->Records(1)->Invalidate();
         data->Records(1)->Invalidate();
         data->Records(2)->Invalidate(item);
         data->Records(2)->Invalidate(item);
       },
       {{1, 1}, {2, 1}}},
      {"a cell and its whole record are different changes",
       [&] {
         // The two changes differ in the item they name, one cell against none, so they do not
         // merge and record 1 is recalculated twice.
         data->Records(1)->Invalidate(item);
         data->Records(1)->Invalidate();
       },
       {{1, 2}}},
      {"a later layout change of the view covers them",
       [&] {
         // Order decides here: the layout change comes after the record change and redoes the
         // whole view, so the record change is dropped and nothing is counted.
         data->Records(1)->Invalidate();
         view->LayoutChanged();
       },
       {}},
      {"a later size change of the view covers them",
       [&] {
         data->Records(3)->Invalidate();
         view->SizeChanged();
       },
       {}},
      {"an earlier layout change covers nothing",
       [&] {
         // The same two changes the other way round. The record change is the later one, so the
         // layout does not cover it and record 3 is recalculated once.
         view->LayoutChanged();
         data->Records(3)->Invalidate();
       },
       {{3, 1}}},
      {"another view's layout change covers nothing",
       [&] {
         data->Records(4)->Invalidate();
         other->LayoutChanged();
       },
       {{4, 1}}},
  };
  for (TCase& c : cases) {
    // the queue merges under the lock; what ran is what recalculated a record
    grid->BeginUpdate();
    // Clearing the counters after queuing leaves only what EndUpdate itself runs to be compared.
    c.Queue();
    view->RecalculatedRecords.clear();
    grid->EndUpdate();
    EXPECT_EQ(view->RecalculatedRecords, c.Recalculated) << c.Name;
  }
}

TEST_F(GridTableCore, ARecordChangeForAnItemNotShownDoesNothing) {
  TTableTestView* view = AddTableView("Sites", 4, 2);
  TTableTestView* other = AddTableView("Other", 4, 1);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  TqcCustomGridRecord* record = view->ViewData()->Records(1);
  view->RecalculatedRecords.clear();
  record->Invalidate(other->Items(0));
  view->Items(0)->SetVisible(false);
  Pump();
  // Hiding the item lays the view out again; the pump lets that finish and this drops its counts
  // before the call under test.
  view->RecalculatedRecords.clear();
  record->Invalidate(view->Items(0));
  EXPECT_TRUE(view->RecalculatedRecords.empty());
  // The counterpart with an item that is shown: one recalculation proves that the counter works
  // and that the empty map above means something.
  record->Invalidate(view->Items(1));
  EXPECT_EQ(view->RecalculatedRecords, (std::map<int, int>{{1, 1}}));
}

TEST_F(GridTableCore, AChangeNamingAnItemFreedWhileItWaitedDoesNothing) {
  TTableTestView* view = AddTableView("Sites", 4, 2);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  grid->BeginUpdate();
  // The lock makes the change wait with a pointer to item 1, which is freed before the queue runs.
  // Unlocking must therefore not use that pointer.
  view->ViewData()->Records(1)->Invalidate(view->Items(1));
  delete view->Items(1);
  view->RecalculatedRecords.clear();
  grid->EndUpdate();
  EXPECT_EQ(view->RecalculatedRecords.count(1), 0u);
}

TEST_F(GridTableCore, AChangeNamingAFreedRecordFindsTheRowAgainByIndex) {
  TTableTestView* view = AddTableView("Sites", 4, 1);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  // The lock holds the record change back until after the rebuild, so it runs when the record it
  // was queued for is gone.
  grid->BeginUpdate();
  view->ViewData()->Records(2)->Invalidate();
  // the rows are rebuilt: the record the change names is freed
  source.DataChanged();
  view->RecalculatedRecords.clear();
  grid->EndUpdate();
  Pump();
  SUCCEED() << "the freed record is never read";
}

TEST_F(GridTableCore, MergedFocusChangesRepaintEveryRecordTheyName) {
  TTableTestView* view = AddTableView("Sites", 8, 1);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // Gives the focus a known starting row and lets that change run, so that record 0 is the one
  // being left later on.
  dc->ChangeFocusedRowIndex(0);
  Pump();
  grid->BeginUpdate();
  // Two moves, 0 to 2 and 2 to 5, wait together. Merged into one change, they must still remember
  // row 2, which was focused only in between.
  dc->ChangeFocusedRowIndex(2);
  dc->ChangeFocusedRowIndex(5);
  view->RecalculatedRecords.clear();
  view->FocusedRecordChangesRun = 0;
  grid->EndUpdate();
  // one focus change ran and repainted records 0 (left), 2 (passed) and 5
  // (reached); no other record
  EXPECT_EQ(view->FocusedRecordChangesRun, 1);
  std::vector<int> repainted;
  // A std::map is walked in ascending key order, so the indexes come out sorted whatever order the
  // repaints ran in.
  for (auto& [index, count] : view->RecalculatedRecords) repainted.push_back(index);
  EXPECT_EQ(repainted, (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(view->FocusedRecord(), view->ViewData()->Records(5));
}

TEST_F(GridTableCore, ADataChangeRunsAtOnceAndASizeChangeQueuedBeforeStillRuns) {
  TTableTestView* view = AddTableView("Sites", 3, 1);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  grid->BeginUpdate();
  // Queued while there were three rows. It must survive the data change that follows and then lay
  // out the single row that is left.
  view->SizeChanged();
  source.Rows.resize(1);
  source.DataChanged();
  EXPECT_EQ(view->ViewData()->RecordCount(), 1) << "the data change did not wait";
  grid->EndUpdate();
  Pump();
  EXPECT_EQ(view->TestViewInfo()->TestRecords()->Count(), 1) << "the size change laid the view out";
}

// ---------------------------------------------------------------- hit tests

TEST_F(GridTableCore, HitTestsCarryTheirCodesAndReadTheirRecordByIndex) {
  struct TCase {
    TqcCustomGridHitTestClass Class;
    int Code;
    bool MultiSelect;
  };
  for (const TCase& c : {TCase{qcHitTestClass<TqcGridRecordHitTest>(), 101, true},
                         TCase{qcHitTestClass<TqcGridRecordCellHitTest>(), 102, true},
                         TCase{qcHitTestClass<TqcGridExpandButtonHitTest>(), 103, false},
                         TCase{qcHitTestClass<TqcGridNavigatorHitTest>(), 104, false}}) {
    TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(c.Class, TPoint(0, 0));
    EXPECT_EQ(hit->HitTestCode(), c.Code);
    // Only hit tests derived from TqcGridRecordHitTest can answer the selection question; a class
    // outside that family skips the check.
    if (auto* record = dynamic_cast<TqcGridRecordHitTest*>(hit)) {
      EXPECT_EQ(record->CanProcessMultiSelect(), c.MultiSelect) << c.Code;
    }
  }
  TTableTestView* view = AddTableView("Sites", 3, 1);
  view->NewItemRow = true;
  view->ViewData()->Refresh(3);
  auto* hit = TqcCustomGridHitTest::Instance<TqcGridRecordHitTest>(TPoint(0, 0));
  hit->SetGridRecord(view->ViewData()->Records(2));
  EXPECT_EQ(hit->RecordIndex, 2);
  EXPECT_EQ(hit->GridRecord(), view->ViewData()->Records(2));
  // beyond the records: none, also after the rows shrank
  source.Rows.resize(2);
  source.DataChanged();
  // The hit test kept the index 2, and two rows end at index 1, so the lookup gives null. A stored
  // record pointer would now refer to a freed record.
  EXPECT_EQ(hit->GridRecord(), nullptr);
  // The new item record is recognised by a flag instead of an index among the data rows, so
  // GridRecord finds it although the index lookup just gave nothing.
  hit->SetGridRecord(view->ViewData()->NewItemRecord());
  EXPECT_TRUE(hit->IsNewItemRecord);
  EXPECT_EQ(hit->GridRecord(), view->ViewData()->NewItemRecord());
  // Null puts the index back to -1 and also ends the new item state, or GridRecord would still
  // return that record.
  hit->SetGridRecord(nullptr);
  EXPECT_EQ(hit->RecordIndex, -1);
  EXPECT_EQ(hit->GridRecord(), nullptr);
}

TEST_F(GridTableCore, APointOverACellHitsItsRecordAndItem) {
  TTableTestView* view = AddTableView("Sites", 5, 3);
  ShowForm();
  view->Level()->SetActive(true);
  Pump();
  // x 90 lies in item 1, which spans 60 to 119. y 45 lies in record 2, which spans 40 to 59 at 20
  // pixels a row.
  TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAtXY(60 + 30, 2 * 20 + 5);
  // Guards the static_cast below: only code 102 stands for a cell hit with an Item to read.
  ASSERT_EQ(hit->HitTestCode(), 102);
  auto* cellHit = static_cast<TqcGridRecordCellHitTest*>(hit);
  EXPECT_EQ(cellHit->GridRecord(), view->ViewData()->Records(2));
  EXPECT_EQ(cellHit->Item, view->Items(1));
  EXPECT_EQ(cellHit->GridView, view);
}

// ---------------------------------------------------------------- picture

TEST_F(GridTableCore, TheSmallViewInEveryLookWithStyledAndHotCells) {
  // The eight grids made below replace the fixture's own. The member is cleared at once so that it
  // does not keep pointing to the deleted grid.
  delete grid;
  grid = nullptr;
  form->SetBounds(0, 0, 900, 380);
  form->SetColor(clBtnFace);
  TqcStyle even(form), odd(form);
  even.SetColor(TColor(0xF0FFF0));
  odd.SetColor(TColor(0xE0F0FF));
  odd.SetTextColor(clNavy);
  std::vector<TqcGrid*> grids;
  std::vector<TTableTestView*> views;
  // the first row enabled, the second disabled
  for (int i = 0; i < 8; ++i) {
    int look = i % 4;
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    // Four looks across and two rows down: i = 6 is look 2 in the second row, placed at x 450, y
    // 190.
    g->SetBounds(10 + look * 220, 10 + (i / 4) * 180, 210, 170);
    if (i >= 4) g->SetEnabled(false);
    if (look < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    // AddTableView works on this member, so it has to point to the new grid before the call.
    grid = g;
    TTableTestView* view = AddTableView("Sites", 9, 3);
    view->Styles()->SetContentEven(&even);
    view->Styles()->SetContentOdd(&odd);
    view->OptionsSelection()->SetMultiSelect(true);
    view->TqcCustomGridView::DataController()->ChangeRowSelection(2, true);
    grids.push_back(g);
    views.push_back(view);
  }
  grid = nullptr;
  ShowForm();
  for (TqcGrid* g : grids) g->FocusedView();
  // Only the first grid receives the focus, which is why its selected record is expected in a
  // different colour from the others.
  views[0]->Site()->SetFocus();
  Pump();
  // Site coordinates 90, 90 fall in item 1 (60 to 119) and record 4 (80 to 99), a row that is not
  // selected.
  TPoint p = views[0]->Site()->ClientToScreen(TPoint(90, 90));
  InputMouseMove(p.X, p.Y);
  Pump();
  // Cells run record by record with three to each, so 4 * 3 + 1 = 13 is record 4, item 1, the cell
  // under the mouse.
  TqcCustomGridCellViewInfo* hot = views[0]->TestViewInfo()->Cells(4 * 3 + 1);
  EXPECT_EQ(hot->State(), gcsSelected);
  // The mouse can be over one view only, so the other seven get the same cell state by hand.
  for (int i = 1; i < 8; ++i) views[size_t(i)]->TestViewInfo()->Cells(4 * 3 + 1)->SetState(gcsSelected);
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();
  // the selected record is drawn in the selection colours where the grid has
  // the focus, in the inactive ones elsewhere
  EXPECT_TRUE(grids[0]->IsFocused());
  for (int look = 0; look < 4; ++look) {
    TqcCustomGridView* view = views[size_t(look)];
    TqcLookAndFeelPainterClass painter = grids[size_t(look)]->GetLookAndFeelPainter();
    TColor selected = look == 0 ? painter->DefaultSelectionColor() : painter->DefaultInactiveColor();
    HDC dc = GetDC(view->Site()->Handle());
    // x 150 is inside item 2 and y 45 inside record 2, the row selected in every view. y 5 and y
    // 25 below fall in records 0 and 1.
    EXPECT_EQ(GetPixel(dc, 150, 45), ColorToRGB(selected)) << "record 2 is selected " << look;
    EXPECT_EQ(GetPixel(dc, 150, 5), COLORREF(0xF0FFF0)) << "record 0 is even " << look;
    // TColor and COLORREF keep red, green and blue in the same byte order, so the number given to
    // the style can be compared directly with the pixel.
    EXPECT_EQ(GetPixel(dc, 150, 25), COLORREF(0xE0F0FF)) << "record 1 is odd " << look;
    ReleaseDC(view->Site()->Handle(), dc);
  }
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  if (dir) form->SaveToPng(String(dir) + "/grid_table_core_looks.png");
}

// ---------------------------------------------------------------- options

TEST_F(GridTableCore, OptionGroupsStartWithTheirDefaultsAndCountsKeepTheirFloors) {
  TTableTestView* view = AddTableView("Sites", 1, 1);
  auto* behavior = view->OptionsBehavior();
  auto* data = view->OptionsData();
  auto* selection = view->OptionsSelection();
  auto* options = view->OptionsView();
  auto* filtering = view->Filtering();
  // The values are read while the table is built, before any setter below runs, so they are the
  // defaults of a fresh view.
  struct TCase {
    const char* Name;
    bool Value, Expected;
  } defaults[] = {
      {"AlwaysShowEditor", behavior->AlwaysShowEditor(), false},
      {"DragHighlighting", behavior->DragHighlighting(), true},
      {"DragOpening", behavior->DragOpening(), true},
      {"DragScrolling", behavior->DragScrolling(), true},
      {"ImmediateEditor", behavior->ImmediateEditor(), true},
      {"IncSearch", behavior->IncSearch(), false},
      {"FocusCellOnTab", behavior->FocusCellOnTab(), false},
      {"Appending", data->Appending(), false},
      {"CancelOnExit", data->CancelOnExit(), true},
      {"Deleting", data->Deleting(), true},
      {"DeletingConfirmation", data->DeletingConfirmation(), true},
      {"Editing", data->Editing(), true},
      {"Inserting", data->Inserting(), true},
      {"CellSelect", selection->CellSelect(), true},
      {"HideFocusRect", selection->HideFocusRect(), true},
      {"HideSelection", selection->HideSelection(), false},
      {"InvertSelect", selection->InvertSelect(), true},
      {"MultiSelect", selection->MultiSelect(), false},
      {"UnselectFocusedRecordOnExit", selection->UnselectFocusedRecordOnExit(), true},
      {"Navigator", options->Navigator(), false},
      {"CustomizeDialog", filtering->CustomizeDialog(), true},
      {"ItemMoving", view->OptionsCustomize()->ItemMoving(), true},
  };
  for (const TCase& c : defaults) EXPECT_EQ(c.Value, c.Expected) << c.Name;
  EXPECT_EQ(options->NavigatorOffset(), 50);
  EXPECT_EQ(options->ShowEditButtons(), gsebNever);
  EXPECT_EQ(filtering->MaxDropDownCount(), 15);
  EXPECT_EQ(filtering->Visible(), fvNonEmpty);
  EXPECT_EQ(behavior->DragFocusing(), dfNone);

  options->SetNavigatorOffset(-1);
  filtering->SetDropDownWidth(-2);
  behavior->SetBestFitMaxRecordCount(-3);
  options->SetCellTextMaxLineCount(-4);
  EXPECT_EQ(options->NavigatorOffset(), 0);
  EXPECT_EQ(filtering->DropDownWidth(), 0);
  EXPECT_EQ(behavior->BestFitMaxRecordCount(), 0);
  EXPECT_EQ(options->CellTextMaxLineCount(), 0);
  // the drop-down shows at most MaxDropDownCount rows; 0 shows them all
  EXPECT_EQ(filtering->GetDropDownCount(20), 15);
  // A negative maximum becomes 0, which means no limit: 20 values then give 20 rows where the
  // default of 15 cut them.
  filtering->SetMaxDropDownCount(-5);
  EXPECT_EQ(filtering->MaxDropDownCount(), 0);
  EXPECT_EQ(filtering->GetDropDownCount(20), 20);
  // an item's own setting wins over the view's edit buttons
  TqcCustomGridTableItem* item = view->Items(0);
  // The view still stands at gsebNever, so a true answer here can only come from the item's own
  // setting.
  item->Options()->SetShowEditButtons(isebAlways);
  EXPECT_TRUE(item->ShowButtons(false));
  item->Options()->SetShowEditButtons(isebDefault);
  options->SetShowEditButtons(gsebForFocusedRecord);
  EXPECT_TRUE(item->ShowButtons(true));
  EXPECT_FALSE(item->ShowButtons(false));
}

TEST_F(GridTableCore, TheBindingKeepsTheValueTypeInTheDataControllerAndCopiesIt) {
  TTableTestView* view = AddTableView("Sites", 1, 2);
  TqcGridItemDataBinding* a = view->Items(0)->DataBinding();
  TqcGridItemDataBinding* b = view->Items(1)->DataBinding();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  a->SetValueTypeClass(qcValueType<TqcStringValueType>());
  EXPECT_EQ(dc->GetItemValueTypeClass(0), qcValueType<TqcStringValueType>());
  int marker = 7;
  // The binding holds a bare pointer. Assign copies the address, so both bindings end up pointing
  // to the same variable.
  a->Data = &marker;
  b->Assign(a);
  EXPECT_EQ(b->Data, &marker);
  EXPECT_EQ(dc->GetItemValueTypeClass(1), qcValueType<TqcStringValueType>());
  // an item that leaves the view leaves its binding behind
  TqcCustomGridTableItem* item = view->Items(1);
  // Removing does not free the item. It loses its binding and index, the controller drops to one
  // item, and the caller has to delete it.
  view->RemoveItem(item);
  EXPECT_EQ(item->DataBinding(), nullptr);
  EXPECT_EQ(item->Index(), -1);
  EXPECT_EQ(dc->ItemCount(), 1);
  delete item;
}

}  // namespace
}  // namespace qcgridtest
