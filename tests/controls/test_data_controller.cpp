/*
 * Drives a data controller through its public calls and checks what it then shows, stores and
 * reports. A typical test builds a controller from a list of value types, gives it records with
 * Fill or by attaching a table source, changes sorting, grouping, filter, summaries or focus, and
 * compares the resulting rows. RowRecords gives record indexes in row order. Rows gives texts in
 * which "g0:1" is a level 0 group row whose first record is 1 and a bare "2" is the data row of
 * record 2. Log collects notifications as texts, so it is cleared just before the step whose
 * notifications matter. Several changes between BeginUpdate and EndUpdate count as one
 * recomputation.
 */
#include <gtest/gtest.h>

#include "DataControllerTestSupport.h"
#include "StreamBytes.h"
#include "controls/qcDataUtils.h"
#include "platform/rtl/Streaming.h"

namespace {
const TqcValueTypeClass kInt = qcValueType<TqcIntegerValueType>();
const TqcValueTypeClass kStr = qcValueType<TqcStringValueType>();
const TqcValueTypeClass kFloat = qcValueType<TqcFloatValueType>();
// The variant type lets one item hold integers, doubles, dates or texts, which the summary tables
// need.
const TqcValueTypeClass kVar = qcValueType<TqcVariantValueType>();
Variant N() { return Variant::Null(); }
using Rows = std::vector<String>;
}  // namespace

// ---------------------------------------------------------------- data source and provider

TEST(qcDataSource, MinimalSourceShowsItsRecords) {
  TTestController dc({kInt, kStr});
  TTableSource src;
  src.Rows = {{Variant(3), Variant("c")}, {N(), Variant("a")}, {Variant(1), N()}};
  dc.SetCustomDataSource(&src);
  EXPECT_EQ(dc.GetRecordCount(), 3);
  EXPECT_EQ(dc.GetRowCount(), 3);
  // The source's handles start at 1000, so record 2 has handle 1002 and handle 1001 leads back to
  // index 1. Handle 7 belongs to no record and gives -1 instead of raising.
  EXPECT_EQ(dc.GetRecordHandle(2), 1002);
  EXPECT_EQ(src.GetRecordIndexByHandle(1001), 1);
  EXPECT_EQ(src.GetRecordIndexByHandle(7), -1);
  EXPECT_EQ(dc.GetDisplayText(0, 0), "3");
  EXPECT_EQ(dc.GetDisplayText(1, 0), "") << "Null shows as an empty text";
  EXPECT_EQ(dc.GetValue(2, 1).IsNull(), true);
  // Reads are checked on both axes: with three records and two items, 3 and 2 are the first
  // indexes out of range.
  EXPECT_THROW(dc.GetValue(3, 0), EqcInvalidDataControllerOperation);
  EXPECT_THROW(dc.GetValue(0, 2), EqcInvalidDataControllerOperation);
  dc.SetValue(1, 0, Variant(9));
  EXPECT_EQ(src.Rows[1][0].AsInteger(), 9) << "writes go to the source";
}

TEST(qcDataSource, AttachingTwiceReloadsOnceAndNilEmpties) {
  TTestController dc({kInt});
  TTableSource src;
  src.Rows = {{Variant(1)}, {Variant(2)}};
  dc.SetCustomDataSource(&src);
  size_t logged = dc.Log.size();
  dc.SetCustomDataSource(&src);
  EXPECT_EQ(dc.Log.size(), logged) << "the same source again changes nothing";
  dc.SetCustomDataSource(nullptr);
  EXPECT_EQ(dc.GetRecordCount(), 0);
  EXPECT_EQ(dc.GetRowCount(), 0);

  // A source without records is still attached, yet it leaves the same empty state as no source:
  // no rows, and -1 for both the focused row and the focused record.
  TTableSource empty;
  dc.SetCustomDataSource(&empty);
  EXPECT_EQ(dc.GetRowCount(), 0);
  EXPECT_EQ(dc.GetFocusedRowIndex(), -1);
  EXPECT_EQ(dc.GetFocusedRecordIndex(), -1);
}

TEST(qcDataSource, ChangedDataIsLoadedAgain) {
  TTestController dc({kInt});
  TTableSource src;
  src.Rows = {{Variant(2)}, {Variant(1)}};
  dc.SetCustomDataSource(&src);
  dc.ChangeSorting(0, soAscending);
  // Editing Rows directly tells the controller nothing, so the new record and the changed value
  // count only after DataChanged. The values are then 5, 1, 0, and the kept ascending sort shows
  // records 2, 1, 0.
  src.Rows.push_back({Variant(0)});
  src.Rows[0][0] = Variant(5);
  dc.Log.clear();
  src.DataChanged();
  EXPECT_EQ(dc.GetRecordCount(), 3);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 1, 0}));
  // The two -1 stand for the item and the record: a reload is not tied to a single one of either.
  // One notification covers both the reload and the new sort.
  EXPECT_EQ(dc.Log, (Rows{"Data(4,-1,-1)"}));
  src.Rows.pop_back();
  src.DataChanged();
  EXPECT_EQ(dc.GetRecordCount(), 2);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0}));

  // An edit or insert in progress goes with the records it was made on.
  dc.ChangeFocusedRowIndex(0);
  dc.SetEditValue(0, Variant(9));
  // Row 0 showed record 1, the smaller of the values 5 and 1, so this removes the very record that
  // has focus.
  src.Rows.pop_back();
  src.DataChanged();
  EXPECT_FALSE(dc.IsEditingRecord());
  dc.Insert();
  dc.SetEditValue(0, Variant(8));
  src.DataChanged();
  EXPECT_FALSE(dc.IsEditingRecord());
  // The reload has already dropped the insert, so Post finds nothing pending and must leave the
  // source at its one row.
  dc.Post();
  EXPECT_EQ(src.Rows.size(), 1u) << "nothing is appended";
  EXPECT_EQ(dc.GetRecordCount(), 1);
}

TEST(qcDataSource, DestroyingTheSourceDetachesIt) {
  TTestController dc({kInt});
  {
    // The inner scope ends the source while the controller lives on. The source has to detach
    // itself on destruction, or the controller would keep a pointer to a dead object.
    TTableSource src;
    src.Rows = {{Variant(1)}};
    dc.SetCustomDataSource(&src);
    EXPECT_EQ(dc.GetRowCount(), 1);
  }
  EXPECT_FALSE(dc.IsProviderMode());
  EXPECT_EQ(dc.GetRecordCount(), 0);
}

// The source's flags choose how a sort compares. With neither set the controller reads the values,
// with Native it asks GetInfoForCompare for the data, and with Custom it leaves the order to
// CompareValues. The call counters show which path ran.
TEST(qcDataSource, TheTwoComparePaths) {
  TTestController dc({kInt});
  TTableSource src;
  src.Rows = {{Variant(2)}, {Variant(3)}, {Variant(1)}};
  dc.SetCustomDataSource(&src);
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(src.InfoForCompareCalls, 0) << "without native compare the values are read";

  src.Native = true;
  src.DataChanged();
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 0, 1}));
  EXPECT_GT(src.InfoForCompareCalls, 0);

  src.Native = false;
  src.Custom = true;
  // The values are 2, 3, 1, and the result 1, 0, 2 puts them in the order 3, 2, 1. An ascending
  // sort can have got this reversed order only from CompareValues.
  src.DataChanged();
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0, 2})) << "CompareValues decides";
  EXPECT_GT(src.CompareValuesCalls, 0);
}

// Sorting, filtering and grouping read every record's value: the source is
// asked for a field's item handle once per pass, not once per value; outside
// a pass it is asked each time (an item's handle may change between passes).
TEST(qcDataSource, APassOverTheRecordsAsksForEachItemHandleOnce) {
  // Counts the calls and otherwise behaves as the plain table source, so the counter can be
  // compared with the number of passes.
  struct TCounting : TTableSource {
    int ItemHandleCalls = 0;
    TqcDataItemHandle GetItemHandle(int AItemIndex) override {
      ++ItemHandleCalls;
      return TTableSource::GetItemHandle(AItemIndex);
    }
  } src;
  // 37 and 500 share no factor, so (r * 37) % 500 takes each value from 0 to 499 once and the
  // texts are distinct and well shuffled. The second item repeats 0 to 6.
  for (int r = 0; r < 500; ++r) src.Rows.push_back({Variant("t" + IntToStr((r * 37) % 500)), Variant(r % 7)});
  TTestController dc({kStr, kInt});
  dc.SetOptions(dc.GetOptions() | qcDcoBit(dcoCaseInsensitive));
  dc.SetCustomDataSource(&src);
  // Attaching may ask for handles too, so the counter starts again here and measures the sort
  // alone.
  src.ItemHandleCalls = 0;
  dc.ChangeSorting(0, soAscending);
  // A few calls are allowed for one sort, but far fewer than the 500 records: asking per value
  // would exceed the limit at once.
  EXPECT_LE(src.ItemHandleCalls, 4) << "sorting";
  std::vector<int> rows = dc.RowRecords();
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(dc.GetDisplayText(rows[0], 0), "t0");
  EXPECT_EQ(dc.GetDisplayText(rows[1], 0), "t1");
  // The texts sort as texts, not as numbers, so "t10" comes directly after "t1" and before "t2".
  EXPECT_EQ(dc.GetDisplayText(rows[2], 0), "t10");

  src.ItemHandleCalls = 0;
  dc.Filter()->AddItem(nullptr, dc.Items[1].get(), foEqual, Variant(3), "3");
  dc.Filter()->SetActive(true);
  // The records with r % 7 equal to 3 are 3, 10, 17 and so on up to 493, which makes 71 of the
  // 500.
  EXPECT_EQ(dc.GetRowCount(), 71);
  src.ItemHandleCalls = 0;
  dc.ChangeGrouping(1, 0);
  EXPECT_LE(src.ItemHandleCalls, 8) << "filtering, sorting and grouping again";
  EXPECT_EQ(dc.Groups()->GroupingItemCount(), 1);

  src.ItemHandleCalls = 0;
  dc.GetValue(0, 0);
  dc.GetValue(1, 0);
  // Two reads of the same item make two calls, which shows that no handle is kept once a pass has
  // ended.
  EXPECT_EQ(src.ItemHandleCalls, 2) << "single reads ask each time";
}

TEST(qcDataSource, NativeCompareWithoutInfoRaises) {
  // Goes back to the base class's GetInfoForCompare, as a source would that claims native compare
  // but does not supply the data for it.
  struct NativeOnly : TTableSource {
    bool GetInfoForCompare(TqcDataRecordHandle h, TqcDataItemHandle i, const void*& p) override {
      return TqcCustomDataSource::GetInfoForCompare(h, i, p);
    }
  } src;
  src.Native = true;
  // Two records are the fewest that make a sort compare anything.
  src.Rows = {{Variant(2)}, {Variant(1)}};
  TTestController dc({kInt});
  dc.SetCustomDataSource(&src);
  try {
    dc.ChangeSorting(0, soAscending);
    FAIL() << "expected the base GetInfoForCompare to raise";
  } catch (const EqcInvalidDataControllerOperation& e) {
    // Other controller errors use the same exception class, so the message is compared to be sure
    // that this one came from the base method.
    EXPECT_STREQ(e.what(), "GetInfoForCompare not implemented");
  }
}

// ---------------------------------------------------------------- sorting

TEST(qcDataControllerSorting, TiesKeepRecordOrderBothWays) {
  TTestController dc({kInt, kInt});
  dc.Fill({{Variant(1), Variant(0)}, {Variant(2), Variant(1)}, {Variant(1), Variant(2)}, {Variant(2), Variant(3)},
           {N(), Variant(4)}});
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{4, 0, 2, 1, 3})) << "Null first, ties by record index";
  // Descending order turns the values round but not the records inside a tie. The result is
  // therefore not the ascending list read backwards, which would be 3, 1, 2, 0, 4.
  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 3, 0, 2, 4})) << "ties still ascending by record index";
  // A second sorted item is added behind the first. Item 0 still puts the 2s before the 1s, and
  // item 1 descending now orders the ties: 3 before 1, then 2 before 0.
  dc.ChangeSorting(1, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{3, 1, 2, 0, 4}));
  EXPECT_EQ(dc.GetItemSortingIndex(1), 1);
  // Item 1 becomes the first key. Its values 0 to 4 are all different, so it settles the order
  // alone and item 0 has no more influence.
  dc.ChangeItemSortingIndex(1, 0);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{4, 3, 2, 1, 0}));
  dc.ClearSorting(false);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(qcDataControllerSorting, CaseOptions) {
  TTestController dc({kStr});
  dc.Fill({{Variant("b")}, {Variant("A")}, {Variant("a")}, {Variant("B")}});
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 3, 2, 0})) << "byte order: upper case first";
  // Changing the options is enough to sort again; no further ChangeSorting call is made.
  dc.SetOptions(dc.GetOptions() | qcDcoBit(dcoCaseInsensitive));
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 2, 0, 3})) << "a equals A; b after A";
  // The same through a compare event: every path keeps the tie rule.
  dc.OnCompare = [](TqcCustomDataController*, int, int, int, const Variant& a, const Variant& b, int& c) {
    c = qcVarCompare(Variant(UpperCase(a.AsString())), Variant(UpperCase(b.AsString())));
  };
  // The handler answers as for ascending order and the controller turns the answer round. "b" and
  // "B" come first, and the equal pairs keep their record order: 0, 3 and then 1, 2.
  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 3, 1, 2}));
}

TEST(qcDataControllerSorting, OneSortAndOneEventPerBracket) {
  TTestController dc({kInt, kInt, kInt});
  // The first key already separates the two records, 0 before 1, so the later keys cannot change
  // the order. What counts here is how often sorting and the event happen.
  dc.Fill({{Variant(1), Variant(2), Variant(3)}, {Variant(0), Variant(2), Variant(1)}});
  int events = 0, compares = 0;
  dc.OnSortingChanged = [&](TObject*) { ++events; };
  dc.OnCompare = [&](TqcCustomDataController*, int, int, int, const Variant& a, const Variant& b, int& c) {
    ++compares;
    c = qcVarCompare(a, b);
  };
  dc.BeginUpdate();
  dc.ChangeSorting(0, soAscending);
  dc.ChangeSorting(1, soAscending);
  dc.ChangeSorting(2, soDescending);
  EXPECT_EQ(compares, 0) << "nothing sorts inside the bracket";
  // Closing the bracket does the pending work of all three changes in one go, hence a single
  // event.
  dc.EndUpdate();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0}));
}

// A compare handler may contradict itself. A plain std::sort has undefined behaviour with such an
// order and could read outside the array, so the controller's sort must end and keep the rows a
// permutation of the records whatever the answers are.
TEST(qcDataControllerSorting, InconsistentCompareStaysInRange) {
  TTestController dc({kInt});
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < 300; ++i) rows.push_back({Variant(i % 7)});
  dc.Fill(rows);
  // A fixed seed gives the same sequence of answers on each run, so a failure can be repeated.
  unsigned seed = 1;
  dc.OnCompare = [&](TqcCustomDataController*, int, int, int, const Variant&, const Variant&, int& c) {
    seed = seed * 1103515245u + 12345u;
    // Maps the upper bits to -1, 0 or 1. The first call turns seed 1 into 1103527590; shifted by
    // 16 that is 16838, the remainder by 3 is 2, and the answer is 1.
    c = int((seed >> 16) % 3) - 1;  // answers at random
  };
  dc.ChangeSorting(0, soAscending);
  std::vector<int> recs = dc.RowRecords();
  // The row order itself is arbitrary here. Sorted back, the list must read 0 to 299, so a lost
  // record or a repeated one shows up at once.
  std::sort(recs.begin(), recs.end());
  for (int i = 0; i < 300; ++i) ASSERT_EQ(recs[size_t(i)], i) << "every record shown exactly once";
}

// ---------------------------------------------------------------- grouping

TEST(qcDataControllerGrouping, GroupRowsAndExpanding) {
  TTestController dc({kInt, kStr});
  dc.Fill({{Variant(2), Variant("x")}, {Variant(1), Variant("y")}, {Variant(2), Variant("z")}});
  // The values 2, 1, 2 form two groups, which start collapsed. Group 1 comes first and is named by
  // record 1, group 2 is named by record 0, its first record.
  dc.ChangeGrouping(0, 0);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "g0:0"}));
  EXPECT_EQ(dc.GetItemSortOrder(0), soAscending) << "a grouped field is sorted";
  // Opens row 1, the group of value 2. The last argument says whether nested groups open as well.
  dc.ChangeExpanding(1, true, false);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "g0:0", "0", "2"}));
  EXPECT_TRUE(dc.GetRowInfo(1).Expanded);
  EXPECT_EQ(dc.GetRowInfo(2).Level, 1);
  EXPECT_EQ(dc.GetRowDisplayText(dc.GetRowInfo(1), 1), "2") << "a group row shows its grouped item";
  EXPECT_THROW(dc.GetRowInfo(4), EqcInvalidDataControllerOperation);

  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "0", "2", "g0:1"})) << "sorting the grouped item reverses the groups";
  // A grouped item cannot stay unsorted, since its groups need an order, so soNone falls back to
  // ascending.
  dc.ChangeSorting(0, soNone);
  EXPECT_EQ(dc.GetItemSortOrder(0), soAscending) << "unsorted again: ascending";
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "g0:0", "0", "2"})) << "the expanded group was kept by its value";
  EXPECT_EQ(dc.GetRowIndexByRecordIndex(1, false), -1);
  // Record 1 sits in a collapsed group and so has no row. With true the call opens that group
  // first and then answers with the new row 1, so a lookup can change the rows.
  EXPECT_EQ(dc.GetRowIndexByRecordIndex(1, true), 1);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "1", "g0:0", "0", "2"}));
  EXPECT_EQ(dc.Groups()->GetLevel(1), 1);
  // A data row belongs to the data group of the group row above it, so rows 1 and 0 give the same
  // group index.
  EXPECT_EQ(dc.Groups()->GetDataGroupIndexByRowIndex(1), dc.Groups()->GetDataGroupIndexByRowIndex(0));
  EXPECT_EQ(dc.Groups()->GetItemGroupIndex(0), 0);
  dc.Groups()->FullCollapse();
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "g0:0"}));
  // A group index of -1 takes the item out of the grouping. The rows return to record order, not
  // value order, so the sort that came with the grouping is gone as well.
  dc.Groups()->ChangeGrouping(0, -1);
  EXPECT_EQ(dc.Rows(), (Rows{"0", "1", "2"}));
}

TEST(qcDataControllerGrouping, TwoLevelsAndSavedExpansion) {
  TTestController dc({kInt, kInt, kInt});
  dc.Fill({{Variant(1), Variant(1), Variant(0)}, {Variant(1), Variant(2), Variant(1)}, {Variant(2), Variant(1), Variant(2)},
           {Variant(1), Variant(1), Variant(3)}});
  // Both levels are set in one bracket, so the rows are never grouped by item 0 alone in between.
  dc.BeginUpdate();
  dc.ChangeGrouping(0, 0);
  dc.ChangeGrouping(1, 1);
  dc.EndUpdate();
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g0:2"}));
  dc.ChangeExpanding(0, true, true);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g1:0", "0", "3", "g1:1", "1", "g0:2"}));
  // Closing the outer group without touching its nested groups leaves their state alone, so
  // opening it again, also without nesting, brings back all seven rows.
  dc.ChangeExpanding(0, false, false);
  dc.ChangeExpanding(0, true, false);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g1:0", "0", "3", "g1:1", "1", "g0:2"})) << "nested state kept";
  // A new record of group (1, 1) keeps the groups expanded (dcoSaveExpanding).
  dc.SetRecordCount(5);
  // The three values belong to one step. Outside a bracket the record would pass through group (1,
  // Null) after the first write before it reached group (1, 1).
  dc.BeginUpdate();
  dc.SetValue(4, 0, Variant(1));
  dc.SetValue(4, 1, Variant(1));
  dc.SetValue(4, 2, Variant(9));
  dc.EndUpdate();
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g1:0", "0", "3", "4", "g1:1", "1", "g0:2"}));
  // Without the option a regrouping starts collapsed.
  dc.SetOptions(dc.GetOptions() & ~qcDcoBit(dcoSaveExpanding));
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g0:2"}));
}

TEST(qcDataControllerGrouping, FocusFollowsItsRecord) {
  TTestController dc({kInt});
  dc.Fill({{Variant(2)}, {Variant(1)}, {Variant(2)}});
  dc.ChangeFocusedRecordIndex(2);
  EXPECT_EQ(dc.GetFocusedRowIndex(), 2);
  dc.ChangeGrouping(0, 0);
  EXPECT_EQ(dc.GetFocusedRowIndex(), 1) << "the collapsed group row that holds the record";
  EXPECT_EQ(dc.GetRowInfo(dc.GetFocusedRowIndex()).GroupIndex >= 0, true);
  // Focusing a record inside a collapsed group opens that group to give the record a row. The rows
  // are now group 1, group 2, record 0 and record 2, so the focus is on row 3.
  dc.ChangeFocusedRecordIndex(2);
  EXPECT_EQ(dc.Rows(), (Rows{"g0:1", "g0:0", "0", "2"}));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 3);
}

// ---------------------------------------------------------------- filtering

TEST(qcDataControllerFilter, CriteriaAndTheEditedRecord) {
  TTestController dc({kInt, kStr});
  dc.Fill({{Variant(1), Variant("a")}, {Variant(5), Variant("b")}, {Variant(3), Variant("c")}});
  TqcDataFilterCriteria* f = dc.Filter();
  f->AddItem(nullptr, dc.Items[0].get(), foLess, Variant(4), "4");
  EXPECT_EQ(dc.GetRowCount(), 3) << "inactive criteria filter nothing";
  // The log length is kept so that turning the filter on can be shown to add exactly one entry.
  size_t logged = dc.Log.size();
  f->SetActive(true);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 2}));
  EXPECT_EQ(dc.Log.size(), logged + 1) << "one recomputation, one layout change";
  EXPECT_EQ(dc.Log.back(), "LayoutChangedInfo");
  EXPECT_EQ(dc.GetFilteredRecordCount(), 2);
  EXPECT_EQ(dc.GetValue(1, 0).AsInteger(), 5) << "a filtered record keeps its index";

  // The record being edited stays while its new value fails the filter.
  dc.ChangeFocusedRecordIndex(2);
  dc.Edit();
  dc.SetEditValue(0, Variant(10));
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 2}));
  // Post ends the protection of the edited record. Its value is now 10, it fails the condition,
  // and the rows are computed without it.
  dc.Post();
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0}));
  EXPECT_EQ(dc.GetFocusedRowIndex(), -1) << "a focused record that left the rows leaves no focus";

  // Removing the item removes its conditions.
  dc.RemoveItem(dc.Items[0].get());
  EXPECT_TRUE(f->IsEmpty());
  EXPECT_EQ(dc.GetRowCount(), 3);
}

TEST(qcDataControllerFilter, IncrementalFilter) {
  TTestController dc({kStr});
  dc.Fill({{Variant("beta")}, {Variant("Alpha")}, {Variant("alps")}, {N()}});
  dc.ChangeSorting(0, soAscending);
  // The text is compared without regard to case although the controller's case option is not set:
  // "AL" finds both "Alpha" and "alps".
  EXPECT_EQ(dc.SetIncrementalFilter(0, "AL"), 1);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 2}));
  EXPECT_EQ(dc.ChangeIncrementalFilterText("alp"), 1);
  // A text that nothing matches gives -1 and leaves no rows. The rows are not kept from the last
  // text that matched.
  EXPECT_EQ(dc.ChangeIncrementalFilterText("x"), -1);
  EXPECT_EQ(dc.GetRowCount(), 0);
  // An empty text lifts the filter altogether, so the record with Null is back as well.
  dc.ChangeIncrementalFilterText("");
  EXPECT_EQ(dc.GetRowCount(), 4);
}

TEST(qcDataControllerFilter, ValueListAndStream) {
  TTestController dc({kInt});
  dc.Fill({{Variant(1)}, {N()}, {Variant(1)}, {Variant(2)}});
  auto list = dc.Filter()->CreateDataValueList();
  // The list holds the distinct values of item 0 behind the four special entries. The value 1
  // occurs twice but is listed once, and Null gets no entry of its own, as "(Blanks)" covers it.
  list->Load(0);
  std::vector<String> texts;
  for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Items(i).DisplayText);
  EXPECT_EQ(texts, (std::vector<String>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "1", "2"}));

  // The empty criteria are still stored, as the empty stream.
  TMemoryStream s;
  // A filer that stores nothing. It notes the name and the flag it is given and runs the writer
  // into a stream of its own to learn how many bytes would be stored.
  struct Capture : TFiler {
    using TFiler::TFiler;
    void DefineProperty(const String&, const TReaderProc&, const TWriterProc&, bool) override {}
    void DefineBinaryProperty(const String& name, const TStreamProc&, const TStreamProc& write, bool has) override {
      Name = name;
      HasData = has;
      TMemoryStream m;
      write(m);
      Bytes = int(m.Size());
    }
    String Name;
    bool HasData = false;
    // -1 cannot be a stream size, so it would show that the binary property was never defined.
    int Bytes = -1;
  } filer(s);
  dc.Filter()->DefineProperties(&filer);
  EXPECT_EQ(filer.Name, "Criteria");
  EXPECT_TRUE(filer.HasData);
  EXPECT_EQ(filer.Bytes, 9);
}

TEST(qcDataControllerFilter, StreamedCriteriaFindTheirItemsById) {
  TTestController a({kInt, kInt});
  a.Filter()->AddItem(nullptr, a.Items[1].get(), foEqual, Variant(2), "2");
  TMemoryStream s;
  a.Filter()->WriteData(s);
  TTestController b({kInt, kInt});
  b.Fill({{Variant(0), Variant(2)}, {Variant(0), Variant(3)}});
  // Writing left the position at the end of the stream, so reading must start from the beginning
  // again.
  s.SetPosition(0);
  b.Filter()->ReadData(s);
  b.Filter()->SetActive(true);
  // The condition was built on the second item of the first controller and has to act on the
  // second item here, where record 0 holds 2 and record 1 holds 3.
  EXPECT_EQ(b.RowRecords(), (std::vector<int>{0}));
  EXPECT_EQ(b.Filter()->GetFilterText(), "(B = 2)");
}

// ---------------------------------------------------------------- summaries

namespace {
// Adds a footer summary for one item and hands it back, so that a test can still change its format
// or check its link.
TqcDataSummaryItem* AddFooter(TTestController& dc, int item, TqcSummaryKind kind) {
  TqcDataSummaryItem* s = dc.Summary()->FooterSummaryItems()->Add();
  s->SetItemLink(dc.Items[size_t(item)].get());
  s->SetKind(kind);
  return s;
}
}  // namespace

// The table fixes how Null and rounding count. An average includes Null records unless
// soNullIgnore is set: 1, Null, 2 give 3 / 3 = 1.00 without it and 3 / 2 = 1.50 with it. Minimum
// and maximum pass over Null in any case; with nothing but Null a minimum has no text, while a sum
// is 0.00. 2.675 is slightly less in binary, yet it rounds up to 2.68 by its decimal digits.
TEST(qcDataSummary, FooterTable) {
  struct Case {
    std::vector<Variant> values;
    TqcSummaryKind kind;
    bool nullIgnore;
    const char* text;
  } cases[] = {
      {{Variant(1), N(), Variant(2)}, skSum, false, "3.00"},
      {{Variant(1), N(), Variant(2)}, skCount, false, "3"},
      {{Variant(1), N(), Variant(2)}, skAverage, false, "AVG=1.00"},
      {{Variant(1), N(), Variant(2)}, skAverage, true, "AVG=1.50"},
      {{Variant(1), N(), Variant(2)}, skCount, true, "2"},
      {{N(), Variant(5), Variant(3)}, skMin, false, "MIN=3.00"},
      {{N(), Variant(5), Variant(3)}, skMax, false, "MAX=5.00"},
      {{N(), N()}, skMin, false, ""},
      {{N(), N()}, skSum, false, "0.00"},
      {{Variant(-2.5)}, skSum, false, "-2.50"},
      {{Variant(1), Variant(2), Variant(3), Variant(4)}, skCount, false, "4"},
      {{Variant("pear"), Variant("apple")}, skMin, false, "apple"},
      {{Variant(2147483647), Variant(2147483647)}, skSum, false, "4294967294.00"},
      // halves round away from zero by their decimal digits, as every number format does
      {{Variant(0.125)}, skSum, false, "0.13"},
      {{Variant(-0.125)}, skSum, false, "-0.13"},
      {{Variant(2.675)}, skSum, false, "2.68"},
  };
  for (const Case& c : cases) {
    // A new controller for each case keeps options and summary items of one case out of the next.
    TTestController dc({kVar});
    std::vector<std::vector<Variant>> rows;
    for (const Variant& v : c.values) rows.push_back({v});
    dc.Fill(rows);
    if (c.nullIgnore) dc.Summary()->SetOptions(qcSummaryOptionBit(soNullIgnore));
    AddFooter(dc, 0, c.kind);
    // The pointer difference is the position in the table, which tells the failing case apart from
    // others of the same kind.
    EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), c.text) << "kind " << int(c.kind) << " case " << (&c - cases);
  }
}

TEST(qcDataSummary, SumOfIntegersIsExactIn64Bits) {
  TTestController dc({kInt});
  dc.Fill({{Variant(2147483647)}, {Variant(2147483647)}, {Variant(2)}});
  AddFooter(dc, 0, skSum);
  // 2147483647 twice plus 2 is 4294967296, which is 2 to the power 32. A sum wrapped to 32 bits
  // would be 0, and the integer read avoids hiding the loss behind a formatted text.
  EXPECT_EQ(dc.Summary()->FooterSummaryValue(0).AsInt64(), int64_t(4294967296));
}

TEST(qcDataSummary, GroupRowsAndSelection) {
  TTestController dc({kInt, kFloat});
  dc.Fill({{Variant(1), Variant(5.0)}, {Variant(1), Variant(7.5)}, {Variant(2), Variant(1.0)}});
  TqcDataGroupSummaryItems* g = dc.Summary()->DefaultGroupSummaryItems();
  TqcDataSummaryItem* sum = g->Add();
  sum->SetItemLink(dc.Items[1].get());
  sum->SetKind(skSum);
  TqcDataSummaryItem* count = g->Add();
  count->SetItemLink(dc.Items[1].get());
  count->SetKind(skCount);
  dc.ChangeGrouping(0, 0);
  // All summary items of a group row share one text, in the order in which they were added. Group
  // 1 holds 5.0 and 7.5, which gives the sum 12.50.
  EXPECT_EQ(dc.Summary()->GetGroupSummaryText(0), "(SUM=12.50, COUNT=2)");
  EXPECT_EQ(dc.Summary()->GetGroupSummaryText(1), "(SUM=1.00, COUNT=1)");

  TqcDataSummaryItem* footer = AddFooter(dc, 1, skSum);
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), "13.50");
  // From here on the summaries count selected records alone. With none selected the sum is Null
  // and not 0, so the text is empty.
  dc.Summary()->SetOptions(qcSummaryOptionBit(soSelectedRecords));
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), "") << "nothing selected: Null";
  dc.SetMultiSelect(true);
  // Row 0 is the collapsed group row of value 1. Its records 0 and 1 have no rows of their own,
  // but both go into the sum.
  dc.ChangeRowSelection(0, true);
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), "12.50") << "a selected group row brings its records";
  footer->SetFormat("0.0");
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), "12.5");

  // Removing the item clears it from every summary item.
  dc.RemoveItem(dc.Items[1].get());
  EXPECT_EQ(sum->ItemLink(), nullptr);
  EXPECT_EQ(footer->ItemLink(), nullptr);
}

TEST(qcDataSummary, DateAndCurrencyFormats) {
  TTestController dc({kVar});
  dc.Fill({{Variant::FromDate(45000.0)}, {Variant::FromDate(45002.0)}});
  AddFooter(dc, 0, skMin);
  // The type of the values decides the format: the average of days 45000 and 45002 is shown as the
  // date 45001, while a count of dates stays a plain number.
  AddFooter(dc, 0, skAverage);
  AddFooter(dc, 0, skCount);
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(0), "MIN=" + DateToStr(45000.0));
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(1), "AVG=" + DateToStr(45001.0));
  EXPECT_EQ(dc.Summary()->GetFooterSummaryText(2), "2");
  // For currency the default has two sections parted by a semicolon: the second one, with a
  // leading minus, is for negative amounts.
  EXPECT_EQ(dc.Summary()->FooterSummaryItems()->GetDefaultFormat(varCurrency, skSum, true),
            qcGetDefaultCurrencyDisplayFormat() + ";-" + qcGetDefaultCurrencyDisplayFormat());
}

// ---------------------------------------------------------------- search

TEST(qcDataControllerSearch, LocateAndLocateNext) {
  TTestController dc({kStr});
  dc.Fill({{Variant("Alpha")}, {Variant("beta")}, {Variant("Beta2")}});
  dc.ChangeFocusedRowIndex(0);
  TqcDataControllerSearch* s = dc.Search();
  EXPECT_FALSE(s->Locate(0, "")) << "an empty text finds nothing";
  EXPECT_EQ(dc.GetFocusedRowIndex(), 0);
  // The search ignores case. From row 0 it goes on to "beta" in row 1, and the focus moves there.
  EXPECT_TRUE(s->Locate(0, "b"));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 1);
  EXPECT_TRUE(s->Searching());
  EXPECT_EQ(dc.Log.back(), "SearchChangedInfo");
  EXPECT_TRUE(s->LocateNext(true));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 2);
  // Row 2 is the last match going forward. LocateNext does not wrap to "beta" in row 1, and a
  // failed search leaves the focus where it was.
  EXPECT_FALSE(s->LocateNext(true));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 2);
  EXPECT_TRUE(s->LocateNext(false));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 1);
  // Any other focus change ends the search.
  dc.GotoFirst();
  EXPECT_FALSE(s->Searching());
  // From the last row a text only the first row matches wraps to it.
  dc.GotoLast();
  EXPECT_TRUE(s->Locate(0, "al"));
  EXPECT_EQ(dc.GetFocusedRowIndex(), 0);
  s->Cancel();
  EXPECT_FALSE(s->Searching());
  EXPECT_EQ(s->SearchText(), "");
}

// ---------------------------------------------------------------- notifications

TEST(qcDataControllerNotify, DataChangeMerges) {
  TTestController dc({kInt, kInt, kInt, kInt});
  dc.SetRecordCount(8);
  dc.Log.clear();
  dc.BeginUpdate();
  // Two items of the same record merge into a change of that record: record 5 is kept and the item
  // becomes -1.
  dc.SetValue(5, 2, Variant(1));
  dc.SetValue(5, 3, Variant(1));
  dc.EndUpdate();
  EXPECT_EQ(dc.Log, (std::vector<String>{"Data(1,-1,5)"}));
  dc.Log.clear();
  dc.BeginUpdate();
  // The same item in two records merges into a change of all data. The common item 2 is not kept,
  // so a listener has to refresh everything.
  dc.SetValue(5, 2, Variant(2));
  dc.SetValue(6, 2, Variant(2));
  dc.EndUpdate();
  EXPECT_EQ(dc.Log, (std::vector<String>{"Data(4,-1,-1)"}));
  dc.Log.clear();
  dc.SetValue(5, 2, Variant(3));
  EXPECT_EQ(dc.Log, (std::vector<String>{"Data(0,2,5)"})) << "the first change keeps its own kind";
  dc.Log.clear();
  // There is no bracket here, so each call reports on its own, and removing records is reported as
  // a different kind from adding them.
  dc.SetRecordCount(3);
  dc.SetRecordCount(5);
  EXPECT_EQ(dc.Log, (std::vector<String>{"Data(3,-1,-1)", "Data(2,-1,-1)"}));
}

TEST(qcDataControllerNotify, FocusSelectionAndBookmarkOrder) {
  TTestController dc({kInt});
  dc.Fill({{Variant(1)}, {Variant(2)}, {Variant(3)}});
  std::vector<String> events;
  dc.OnDataChanged = [&](TObject*) { events.push_back("OnDataChanged"); };
  dc.OnRecordChanged = [&](TqcCustomDataController*, int r, int i) { events.push_back(Format("OnRecordChanged(%d,%d)", r, i)); };
  dc.Log.clear();
  // The order is fixed: first the focused row, then the focused record, then the selection.
  // "1<--1" reads as now 1, before -1.
  dc.ChangeFocusedRowIndex(1);
  EXPECT_EQ(dc.Log, (std::vector<String>{"FocusedRow(1<--1)", "FocusedRecord(1<--1)", "Selection(1)"}));
  dc.Log.clear();
  dc.GotoNext();
  // The selection names the row that lost it and the row that gained it. In the first move there
  // was no earlier row, so a single index is listed.
  EXPECT_EQ(dc.Log, (std::vector<String>{"FocusedRow(2<-1)", "FocusedRecord(2<-1)", "Selection(1,2)"}));
  dc.GotoNext();
  EXPECT_EQ(dc.GetFocusedRowIndex(), 2) << "stops at the last row";
  EXPECT_EQ(dc.MoveBy(5), 0);
  // MoveBy answers with the distance really covered. From row 2 a move by -5 stops at row 0, which
  // is -2; the move by 5 before it had no room at all.
  EXPECT_EQ(dc.MoveBy(-5), -2);
  EXPECT_TRUE(dc.IsBOF());
  dc.Log.clear();
  dc.SaveBookmark();
  // Saving the same record again changes nothing, so it must not notify a second time.
  dc.SaveBookmark();
  EXPECT_EQ(dc.Log, (std::vector<String>{"BookmarkChangedInfo"}));
  dc.GotoLast();
  dc.GotoBookmark();
  EXPECT_EQ(dc.GetFocusedRecordIndex(), 0);
  dc.Log.clear();
  dc.SetValue(2, 0, Variant(7));
  EXPECT_EQ(dc.Log.front(), "Data(0,0,2)");
  // The event list was never cleared, so this also shows that the focus moves and the bookmark
  // above raised no data event. The event for the record comes before the general one.
  EXPECT_EQ(events, (std::vector<String>{"OnRecordChanged(2,0)", "OnDataChanged"}));
  int listened = 0;
  // Only the address of this variable is used, as the identity under which the listener is added
  // and removed.
  int key;
  dc.AddDataChangedListener(&key, [&](TObject*) { ++listened; });
  dc.SetValue(1, 0, Variant(8));
  dc.LockDataChangedListeners();
  // A change made under the lock is not delivered later either. Of the three writes 8 is heard, 9
  // is locked out and 10 comes after the removal, so the count ends at 1.
  dc.SetValue(1, 0, Variant(9));
  dc.UnlockDataChangedListeners();
  dc.RemoveDataChangedListener(&key);
  dc.SetValue(1, 0, Variant(10));
  EXPECT_EQ(listened, 1);
}

// ---------------------------------------------------------------- editing

TEST(qcDataControllerEdit, EditCancelInsertPostDelete) {
  TTestController dc({kInt, kStr});
  dc.Fill({{Variant(1), Variant("a")}, {Variant(2), Variant("b")}});
  dc.ChangeFocusedRowIndex(1);
  dc.Edit();
  EXPECT_TRUE(dc.IsEditingRecord());
  // The edit value can be read back at once, before anything is posted.
  dc.SetEditValue(1, Variant("changed"));
  EXPECT_EQ(dc.GetEditValue(1).AsString(), "changed");
  dc.Cancel();
  EXPECT_FALSE(dc.IsEditingRecord());
  EXPECT_EQ(dc.GetValue(1, 1).AsString(), "b") << "cancel puts the old values back";

  // The new record does not have to be placed by the caller: it is added behind the existing two,
  // as record 2, and takes the focus when it is posted.
  dc.Insert();
  dc.SetEditValue(0, Variant(3));
  dc.SetEditValue(1, String(), true);
  dc.Post();
  EXPECT_EQ(dc.GetRecordCount(), 3);
  EXPECT_EQ(dc.GetValue(2, 0).AsInteger(), 3);
  EXPECT_TRUE(dc.GetValue(2, 1).IsNull()) << "an empty text is stored as Null";
  EXPECT_EQ(dc.GetFocusedRecordIndex(), 2);

  dc.Insert();
  dc.Post();  // not modified: cancelled
  EXPECT_EQ(dc.GetRecordCount(), 3);

  dc.ChangeFocusedRowIndex(0);
  dc.DeleteFocused();
  EXPECT_EQ(dc.GetRecordCount(), 2);
  // The records behind the deleted one move up, so the old record 1 with value 2 is now record 0
  // and receives the focus.
  EXPECT_EQ(dc.GetValue(0, 0).AsInteger(), 2);
  EXPECT_EQ(dc.GetFocusedRowIndex(), 0) << "the focus stays on a valid row";
}

TEST(qcDataControllerEdit, ProviderInsertWhoseAppendFails) {
  TTestController dc({kInt});
  TTableSource src;
  src.Rows = {{Variant(1)}};
  dc.SetCustomDataSource(&src);
  dc.Insert();
  dc.SetEditValue(0, Variant(5));
  // In provider mode Post appends to the source and then shows its new record, so both counts go
  // from 1 to 2.
  dc.Post();
  EXPECT_EQ(src.Rows.size(), 2u);
  EXPECT_EQ(src.Rows[1][0].AsInteger(), 5);
  EXPECT_EQ(dc.GetRecordCount(), 2);
  src.AppendFails = true;
  dc.Insert();
  dc.SetEditValue(0, Variant(6));
  // When the source cannot append, Post raises and also ends the insert. Otherwise the controller
  // would stay in an insert that can never be completed.
  EXPECT_THROW(dc.Post(), EqcInvalidDataControllerOperation);
  EXPECT_FALSE(dc.IsEditingRecord()) << "the insert was cancelled";
  EXPECT_EQ(dc.GetRecordCount(), 2);
  EXPECT_EQ(src.Rows.size(), 2u);
}

TEST(qcDataControllerEdit, ItemsAndValueTypes) {
  TTestController dc({kInt});
  // An item may be in the controller once; adding it again raises.
  EXPECT_THROW(dc.AddItem(dc.Items[0].get()), EqcInvalidDataControllerOperation);
  dc.Fill({{Variant(4)}});
  // The item's type can change while records exist. From then on it takes texts where it held
  // integers.
  dc.SetItemValueTypeClass(0, kStr);
  EXPECT_EQ(dc.GetItemValueTypeClass(0), kStr);
  dc.SetValue(0, 0, Variant("t"));
  EXPECT_EQ(dc.GetValue(0, 0).AsString(), "t");
  // With stored texts an item can be given a display text of its own instead of one made from the
  // value.
  dc.SetItemTextStored(0, true);
  dc.SetDisplayText(0, 0, "shown");
  EXPECT_EQ(dc.GetDisplayText(0, 0), "shown");
}

TEST(qcDataControllerFilter, PreparedPassAgreesWithPlainEvaluation) {
  // Numbers read from the store's data and through variants give one answer,
  // for every comparison operator, Null included, in both modes.
  const TqcFilterOperatorKind kinds[] = {foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual};
  // The criteria mix kinds on purpose: an integer, a fraction that no integer equals, a date
  // compared with plain numbers, and a negative number.
  const Variant criteria[] = {Variant(2), Variant(2.5), Variant::FromDate(3.0), Variant(-1)};
  std::vector<std::vector<Variant>> rows = {{Variant(2), Variant(2.5)}, {N(), N()},     {Variant(3), Variant(-0.0)},
                                            {Variant(-1), Variant(3.0)}, {Variant(0), Variant(2.0)}};
  for (bool provider : {false, true}) {
    TTestController dc({kInt, kFloat});
    TTableSource src;
    if (provider) {
      src.Rows = rows;
      // With native data the prepared pass can read the source's numbers directly, the counterpart
      // of reading them from the controller's own store.
      src.Native = true;
      dc.SetCustomDataSource(&src);
    } else {
      dc.Fill(rows);
      dc.SetRecordCount(6);  // a record never written reads as Null
    }
    for (int item = 0; item < 2; ++item)
      for (TqcFilterOperatorKind k : kinds)
        for (const Variant& c : criteria) {
          TqcDataFilterCriteria* f = dc.Filter();
          // The old condition must go first, or the conditions would pile up and the result would
          // no longer depend on this operator and value alone.
          f->Clear();
          f->AddItem(nullptr, dc.Items[size_t(item)].get(), k, c, "");
          for (int r = 0; r < dc.GetRecordCount(); ++r) {
            // The filter is never activated: the record is tested directly, first outside a pass
            // and then inside one. Both ways must agree for 2 items, 6 operators and 4 criteria,
            // over 5 records from the source and 6 from the store.
            bool plain = f->PassesRecord(r);
            f->BeginFilterPass();
            bool prepared = f->PassesRecord(r);
            f->EndFilterPass();
            EXPECT_EQ(prepared, plain) << "provider " << provider << " item " << item << " kind " << int(k)
                                       << " criteria " << VarToStr(c) << " record " << r;
          }
        }
  }
}

TEST(qcDataControllerFilter, UnknownItemIdLeavesTheConditionUnlinked) {
  TTestController a({kInt, kInt});
  a.Filter()->AddItem(nullptr, a.Items[1].get(), foEqual, Variant(2), "2");
  TMemoryStream s;
  a.Filter()->WriteData(s);
  TTestController b({kInt});  // knows only the item of ID 100
  s.SetPosition(0);
  b.Filter()->ReadData(s);
  // The cast does not check the type. It relies on the stream holding exactly one entry, the
  // condition written above.
  auto* item = static_cast<TqcFilterCriteriaItem*>(b.Filter()->Root()->Items(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ItemLink(), nullptr);
  b.Fill({{Variant(1)}});
  b.Filter()->SetActive(true);
  // The condition is not skipped for lack of an item. Null does not equal 2, so it rejects the
  // record, and no rows are left.
  EXPECT_EQ(b.GetRowCount(), 0) << "a condition without an item compares Null";
}

TEST(qcDataSummary, SummaryGroupsAndGroupFooters) {
  TTestController dc({kInt, kInt, kFloat});
  dc.Fill({{Variant(1), Variant(1), Variant(1.0)}, {Variant(1), Variant(2), Variant(2.0)}, {Variant(2), Variant(1), Variant(4.0)}});
  TqcDataSummaryGroup* g = dc.Summary()->SummaryGroups()->Add();
  // The link ties this group's summary items to item 1, so they are used on the level that is
  // grouped by item 1. Levels without such a group use the default items.
  g->Links()->Add()->SetItemLink(dc.Items[1].get());
  TqcDataSummaryItem* max = g->SummaryItems()->Add();
  max->SetItemLink(dc.Items[2].get());
  max->SetKind(skMax);
  TqcDataSummaryItem* footerSum = g->SummaryItems()->Add();
  footerSum->SetItemLink(dc.Items[2].get());
  footerSum->SetKind(skSum);
  // Moves the sum out of the group row's text to the group footer, so level 1 shows the maximum
  // alone.
  footerSum->SetPosition(spFooter);
  TqcDataSummaryItem* def = dc.Summary()->DefaultGroupSummaryItems()->Add();
  def->SetItemLink(dc.Items[2].get());
  def->SetKind(skCount);
  dc.BeginUpdate();
  dc.ChangeGrouping(0, 0);
  dc.ChangeGrouping(1, 1);
  dc.FullExpand();
  dc.EndUpdate();
  EXPECT_EQ(dc.Rows(), (Rows{"g0:0", "g1:0", "0", "g1:1", "1", "g0:2", "g1:2", "2"}));
  EXPECT_EQ(dc.Summary()->GetGroupSummaryText(0), "(COUNT=2)") << "level 0 uses the default items";
  EXPECT_EQ(dc.Summary()->GetGroupSummaryText(1), "(MAX=1.00)") << "level 1 uses the group linked to its item";
  // The index counts all summary items of the group, not just the footer ones: the maximum is 0,
  // so the sum is 1.
  EXPECT_EQ(dc.Summary()->GetGroupFooterIndexOfItemLink(1, dc.GetItemField(2)), 1);
  // Row 4 is the data row of record 1. Its level 1 group is (1, 2), which holds this record alone,
  // so the sum is 2.00.
  EXPECT_EQ(dc.Summary()->GetGroupFooterSummaryText(4, 1, 1), "2.00") << "a data row's group footer";
  // Linking the same item in a second group takes it out of the first.
  TqcDataSummaryGroup* g2 = dc.Summary()->SummaryGroups()->Add();
  // An item can be linked in one summary group at a time, otherwise it would not be clear whose
  // items a level should show.
  g2->Links()->Add()->SetItemLink(dc.Items[1].get());
  EXPECT_EQ(g->Links()->Count(), 0);
  EXPECT_EQ(dc.Summary()->SummaryGroups()->FindByField(dc.GetItemField(1)), g2);
  // An event may take over the accumulation.
  dc.Summary()->DefaultGroupSummaryItems()->OnSummary = [](TqcDataSummaryItem*, int, const Variant&, Variant& acc,
                                                            int& count, bool& done) {
    // Adds 10 for each record, and done keeps the built-in counting from adding its own 1. Two
    // records in the first group make 20.
    count += 10;
    done = true;
    (void)acc;
  };
  dc.Summary()->Recalculate();
  EXPECT_EQ(dc.Summary()->GetGroupSummaryText(0), "(COUNT=20)");
}

TEST(qcDataControllerSearch, KeyLocateAndRecordsByText) {
  TTestController dc({kInt, kStr});
  dc.Fill({{Variant(1), Variant("x")}, {Variant(2), Variant("y")}, {Variant(2), Variant("Yes")}});
  TqcDataControllerKeyLocateObject locate(&dc);
  // All key fields have to match together. Record 1 also holds 2 in the first item but differs in
  // the second, so the search goes on to record 2.
  locate.KeyFields = {dc.GetItemField(0), dc.GetItemField(1)};
  TqcValueDefUnboundReader reader;
  reader.SetValue(dc.GetItemField(0)->ValueDef(), Variant(2));
  reader.SetValue(dc.GetItemField(1)->ValueDef(), Variant("Yes"));
  locate.ReadData(reader);
  EXPECT_EQ(locate.FindRecordIndex(), 2);
  reader.SetValue(dc.GetItemField(1)->ValueDef(), Variant("no"));
  locate.ReadData(reader);
  EXPECT_EQ(locate.FindRecordIndex(), -1);
  // The search ignores case, so "Y" finds "y" in record 1 when it starts at record 0.
  EXPECT_EQ(dc.FindRecordIndexByText(0, 1, "Y", true, false, true), 1);
  EXPECT_EQ(dc.FindRecordIndexByText(2, 1, "x", false, true, true), 0) << "cycles to the start";
  // The calls differ in one argument, the one that allows wrapping. Without it a search from
  // record 2 stops at the end and does not see the "x" in record 0.
  EXPECT_EQ(dc.FindRecordIndexByText(2, 1, "x", false, false, true), -1);
}

TEST(qcDataControllerSorting, ByDisplayText) {
  TTestController dc({kInt});
  dc.Fill({{Variant(10)}, {Variant(9)}, {Variant(100)}});
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0, 2}));
  dc.SortByDisplayText = true;
  dc.SetOptions(dc.GetOptions() | qcDcoBit(dcoSortByDisplayText));
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 2, 1})) << "\"10\" < \"100\" < \"9\"";
}

TEST(qcDataControllerEdit, NewItemRowAndAssign) {
  TTestController dc({kInt});
  dc.Fill({{Variant(1)}, {Variant(2)}});
  dc.ChangeFocusedRowIndex(0);
  dc.SetUseNewItemRow(true);
  dc.SetNewItemRowFocusing(true);
  EXPECT_TRUE(dc.IsNewItemRowFocused());
  // The new item row is not one of the counted rows, so while it has the focus the row index is
  // -1, as with no focus at all.
  EXPECT_EQ(dc.GetFocusedRowIndex(), -1);
  dc.Insert();
  dc.SetEditValue(0, Variant(3));
  dc.ChangeFocusedRowIndex(1);  // leaving the new item row drops the pending insert
  EXPECT_FALSE(dc.IsNewItemRowFocused());
  EXPECT_FALSE(dc.IsEditingRecord());
  EXPECT_EQ(dc.GetRecordCount(), 2);

  TTestController copy({kInt});
  dc.Filter()->AddItem(nullptr, dc.Items[0].get(), foEqual, Variant(2), "2");
  dc.Filter()->SetActive(true);
  TqcDataSummaryItem* s = dc.Summary()->FooterSummaryItems()->Add();
  s->SetItemLink(dc.Items[0].get());
  s->SetKind(skSum);
  int sorted = 0;
  // The counter is captured by reference, so the copied handler adds to the same variable and a
  // sort of the copy can be counted here.
  dc.OnSortingChanged = [&](TObject*) { ++sorted; };
  copy.Assign(&dc);
  EXPECT_TRUE(copy.Filter()->Active());
  EXPECT_EQ(copy.Filter()->GetFilterText(), "(A = 2)") << "conditions find the copy's items by their identifiers";
  ASSERT_EQ(copy.Summary()->FooterSummaryItems()->Count(), 1);
  // The link must lead to the copy's own item. A pointer taken over from the original would tie
  // the two controllers together.
  EXPECT_EQ(copy.Summary()->FooterSummaryItems()->Items(0)->ItemLink(), copy.Items[0].get());
  copy.Fill({{Variant(5)}});
  copy.ChangeSorting(0, soAscending);
  EXPECT_EQ(sorted, 1) << "the events were copied";
}

TEST(qcDataControllerGrouping, SelectedGroupsAreKeptByValue) {
  TTestController dc({kInt, kInt});
  dc.Fill({{Variant(1), Variant(3)}, {Variant(2), Variant(2)}, {Variant(1), Variant(1)}});
  dc.SetMultiSelect(true);
  dc.ChangeGrouping(0, 0);
  dc.ChangeRowSelection(1, true);  // the group of value 2
  EXPECT_EQ(dc.GetSelectedCount(), 1);
  // The selected group moves from row 1 to row 0. Had the row index been kept, the selection would
  // now be on the group of value 1.
  dc.ChangeSorting(0, soDescending);  // regroups: value 2 comes first now
  ASSERT_EQ(dc.GetSelectedCount(), 1);
  EXPECT_EQ(dc.GetSelectedRowIndex(0), 0);
  EXPECT_EQ(dc.GetRowInfo(0).RecordIndex, 1);
}

TEST(qcDataControllerSearch, RemovingTheSearchedItemEndsTheSearch) {
  TTestController dc({kStr, kStr});
  dc.Fill({{Variant("a"), Variant("x")}, {Variant("b"), Variant("y")}});
  ASSERT_TRUE(dc.Search()->Locate(1, "y"));
  EXPECT_EQ(dc.Search()->ItemIndex(), 1);
  // The search refers to item 1 by index, so removing that item has to end it, or the index would
  // be left pointing past the remaining item.
  dc.RemoveItem(dc.Items[1].get());
  EXPECT_FALSE(dc.Search()->Searching());
  EXPECT_EQ(dc.Search()->ItemIndex(), -1);
}

TEST(qcDataSource, RecordReaderFillsALocateRecord) {
  TTestController dc({kInt, kStr});
  TTableSource src;
  src.Rows = {{Variant(1), Variant("p")}, {Variant(2), Variant("q")}};
  dc.SetCustomDataSource(&src);
  // Reads the values of source record 1 through the provider. Used as keys, they must lead the
  // search back to that same record.
  TqcValueDefRecordReader reader(dc.Provider(), 1);
  TqcDataControllerKeyLocateObject locate(&dc);
  locate.KeyFields = {dc.GetItemField(0), dc.GetItemField(1)};
  locate.ReadData(reader);
  EXPECT_EQ(locate.FindRecordIndex(), 1);
  EXPECT_EQ(reader.GetDisplayText(dc.GetItemField(1)->ValueDef()), "q");
  // The field of the record handle is the controller's own and none of the user's items, and the
  // reader can tell them apart.
  EXPECT_TRUE(reader.IsInternal(dc.RecordHandleField()->ValueDef()));
}

TEST(qcDataControllerSorting, KeysBeyondTheQuickKeyRange) {
  // Currencies near the ends of 64 bits, doubles of equal leading bits and texts
  // of equal first bytes sort by their full values.
  TTestController dc({qcValueType<TqcCurrencyValueType>(), kFloat, kStr});
  // Beside 2 to the power 62 a difference of 1 is lost in a double, so a comparison that went
  // through doubles would take records 0 and 1 for equal.
  const int64_t big = int64_t(1) << 62;
  dc.Fill({{Variant::FromCurrency(big + 1), Variant(1.0000000000000002), Variant("abcdefgh2")},
           {Variant::FromCurrency(big), Variant(1.0), Variant("abcdefgh1")},
           {Variant::FromCurrency(-big - 1), N(), Variant("abcdefg")},
           {Variant::FromCurrency(-big), Variant(-0.0), Variant("abcdefgh1")}});
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 3, 1, 0}));
  dc.ChangeSorting(0, soNone);
  dc.ChangeSorting(1, soDescending);
  // 1.0000000000000002 is the next double above 1.0, so it comes first in descending order, and
  // Null goes last, behind -0.0.
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1, 3, 2}));
  dc.ChangeSorting(1, soNone);
  dc.ChangeSorting(2, soAscending);
  // Three texts share their first eight bytes and differ in the ninth, and "abcdefg" is shorter
  // than the rest and comes first. Records 1 and 3 are equal and keep their record order.
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 1, 3, 0}));
  dc.ChangeSorting(1, soAscending);  // second key breaks the text tie: -0 equals 0 < 1
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 3, 1, 0}));
}

TEST(qcDataControllerSorting, AFailingCompareLeavesNoStaleRows) {
  TTestController dc({kInt});
  dc.Fill({{Variant(2)}, {Variant(1)}, {Variant(3)}});
  bool fail = true;
  dc.OnCompare = [&](TqcCustomDataController*, int, int, int, const Variant& a, const Variant& b, int& c) {
    if (fail) throw Exception("compare failed");
    c = qcVarCompare(a, b);
  };
  EXPECT_THROW(dc.ChangeSorting(0, soAscending), Exception);
  // The rows are emptied when a sort breaks off, since a half-sorted list or the old order would
  // not match the new settings.
  EXPECT_EQ(dc.GetRowCount(), 0);
  EXPECT_EQ(dc.GetRecordCount(), 3) << "the data is kept";
  fail = false;
  // The next sort starts afresh from the kept records and succeeds: 3, 2, 1 are records 2, 0, 1.
  dc.ChangeSorting(0, soDescending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{2, 0, 1}));
}

namespace {
// Adds no behaviour. It needs class information of its own so that a collection can create it when
// the controller names it.
class TGridSummaryItem : public TqcDataSummaryItem {
  QM_DECLARE_CLASSINFO()
};
const TClassInfo& TGridSummaryItem::StaticClassInfo() {
  // Built once on first use, with the parent's information passed in, so the published properties
  // of the parent belong to this class too.
  static const TClassInfo info = TPublisher<TGridSummaryItem>().Build("TGridSummaryItem", &TqcDataSummaryItem::StaticClassInfo());
  return info;
}
class TGridSummaryLink : public TqcDataSummaryGroupItemLink {
  QM_DECLARE_CLASSINFO()
};
const TClassInfo& TGridSummaryLink::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TGridSummaryLink>().Build("TGridSummaryLink", &TqcDataSummaryGroupItemLink::StaticClassInfo());
  return info;
}
class TGridController : public TTestController {
public:
  // While the base constructor runs, virtual calls do not reach the overrides of this class.
  // CreateParts therefore has to be called from here, where they do, to build parts that use the
  // classes named below. The filter is activated first to see whether settings carry over.
  TGridController() : TTestController({kInt}) {
    Filter()->SetActive(true);
    CreateParts();
  }
  const TClassInfo& GetSummaryItemClass() const override { return TGridSummaryItem::StaticClassInfo(); }
  const TClassInfo& GetSummaryGroupItemLinkClass() const override { return TGridSummaryLink::StaticClassInfo(); }
};
}  // namespace

TEST(qcDataSummary, DescendantsChooseTheirItemClasses) {
  TGridController dc;
  EXPECT_TRUE(dc.Filter()->Active()) << "settings survive the new parts";
  // The four casts cover the places where items are created: footer, default group items, links of
  // a summary group and its own summary items.
  EXPECT_NE(dynamic_cast<TGridSummaryItem*>(dc.Summary()->FooterSummaryItems()->Add()), nullptr);
  EXPECT_NE(dynamic_cast<TGridSummaryItem*>(dc.Summary()->DefaultGroupSummaryItems()->Add()), nullptr);
  TqcDataSummaryGroup* g = dc.Summary()->SummaryGroups()->Add();
  EXPECT_NE(dynamic_cast<TGridSummaryLink*>(g->Links()->Add()), nullptr);
  EXPECT_NE(dynamic_cast<TGridSummaryItem*>(g->SummaryItems()->Add()), nullptr);
}

// ---------------------------------------------------------------- stored settings

TEST(qcDataControllerStreaming, PublishedSettingsRoundTrip) {
  TTestController a({kInt, kStr});
  a.SetOptions(qcDcoBit(dcoCaseInsensitive) | qcDcoBit(dcoSaveExpanding));
  // A nested list joined by OR inside the root, so that the stream has to carry the tree and not
  // just a flat row of conditions.
  TqcFilterCriteriaItemList* any = a.Filter()->Root()->AddItemList(fboOr);
  a.Filter()->AddItem(any, a.Items[0].get(), foGreater, Variant(2), "2");
  a.Filter()->AddItem(any, a.Items[1].get(), foLike, Variant("x%"), "x%");
  a.Filter()->SetActive(true);
  TqcDataSummary* s = a.Summary();
  TqcDataSummaryItem* footer = s->FooterSummaryItems()->Add();
  footer->SetItemLink(a.Items[0].get());
  footer->SetKind(skSum);
  footer->SetFormat("0.0");
  // The opening text is changed and the closing one is left alone, so reading back must give "["
  // together with the default ")".
  s->DefaultGroupSummaryItems()->BeginText = "[";
  s->DefaultGroupSummaryItems()->Add()->SetKind(skCount);
  TqcDataSummaryGroup* g = s->SummaryGroups()->Add();
  g->Links()->Add()->SetItemLink(a.Items[1].get());
  TqcDataSummaryItem* inGroup = g->SummaryItems()->Add();
  inGroup->SetKind(skMax);
  inGroup->SetPosition(spFooter);
  s->SetOptions(qcSummaryOptionBit(soNullIgnore));

  TMemoryStream m;
  // The writer is a temporary that ends with this statement, so it is finished before the stream
  // is rewound and read.
  TWriter(m).WriteRootObject(&a);
  m.SetPosition(0);
  // The reader has the same item types in the same order, so the stored item identifiers find
  // their counterparts.
  TTestController b({kInt, kStr});
  TReader(m).ReadRootObject(&b);

  EXPECT_EQ(b.GetOptions(), a.GetOptions());
  EXPECT_TRUE(b.Filter()->Active());
  EXPECT_EQ(b.Filter()->GetFilterText(), a.Filter()->GetFilterText());
  EXPECT_EQ(b.Filter()->GetFilterText(), "((A > 2) OR (B LIKE 'x%'))");
  ASSERT_EQ(b.Summary()->FooterSummaryItems()->Count(), 1);
  TqcDataSummaryItem* bf = b.Summary()->FooterSummaryItems()->Items(0);
  EXPECT_EQ(bf->Kind(), skSum);
  EXPECT_EQ(bf->Format(), "0.0");
  // This position was never set by the test: items in the footer collection have it from the
  // start.
  EXPECT_EQ(bf->Position(), spFooter);
  EXPECT_EQ(b.Summary()->DefaultGroupSummaryItems()->BeginText, "[");
  EXPECT_EQ(b.Summary()->DefaultGroupSummaryItems()->EndText, ")");
  ASSERT_EQ(b.Summary()->DefaultGroupSummaryItems()->Count(), 1);
  EXPECT_EQ(b.Summary()->DefaultGroupSummaryItems()->Items(0)->Kind(), skCount);
  ASSERT_EQ(b.Summary()->SummaryGroups()->Count(), 1);
  TqcDataSummaryGroup* bg = b.Summary()->SummaryGroups()->Items(0);
  EXPECT_EQ(bg->Links()->Count(), 1);
  ASSERT_EQ(bg->SummaryItems()->Count(), 1);
  EXPECT_EQ(bg->SummaryItems()->Items(0)->Kind(), skMax);
  EXPECT_EQ(bg->SummaryItems()->Items(0)->Position(), spFooter);
  EXPECT_EQ(b.Summary()->Options(), qcSummaryOptionBit(soNullIgnore));

  // The criteria read back work on the reader's own items.
  b.Fill({{Variant(1), Variant("xa")}, {Variant(3), Variant("b")}, {Variant(1), Variant("c")}});
  // Record 0 passes by its text "xa" and record 1 because 3 is greater than 2. Record 2 fails both
  // conditions.
  EXPECT_EQ(b.RowRecords(), (std::vector<int>{0, 1}));

  // Defaults are not written; the criteria always are.
  TTestController fresh({kInt});
  TMemoryStream plain;
  TWriter(plain).WriteRootObject(&fresh);
  // The stored form is searched as raw bytes for property names. The length is passed along
  // because the data may contain zero bytes.
  String bytes(reinterpret_cast<const char*>(plain.Memory()), size_t(plain.Size()));
  EXPECT_EQ(bytes.find("Options"), String::npos);
  EXPECT_EQ(bytes.find("BeginText"), String::npos);
  EXPECT_NE(bytes.find("Filter.Criteria"), String::npos);
}
