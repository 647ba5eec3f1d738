// Records of the table view: the row kinds made from the data controller's
// rows, made only when asked for; parents from the groups; expanding and
// collapsing groups and master rows by keys and all at once; the group row's
// caption.
#include <gtest/gtest.h>

#include "test_grid_rows_support.h"

namespace qcgridrowstest {
namespace {

using GridRecords = GridRowsTest;

TEST_F(GridRecords, OnlyTheRowsLaidOutHaveRecordsAndCacheItems) {
  source.Generator = [](int ARecord, int AColumn) { return Variant("v" + IntToStr(ARecord) + "_" + IntToStr(AColumn)); };
  TRowsView* view = AddRowsView(100000, 4);
  ShowForm();
  view->Layout();
  TqcCustomGridTableViewData* data = view->ViewData();
  ASSERT_EQ(data->RecordCount(), 100000);
  int laidOut = view->Rows()->Count();
  ASSERT_GT(laidOut, 0);
  EXPECT_LT(laidOut, 100);
  // the top page, and the last page the controller measures for its scroll range
  int made = MadeRecordCount(data);
  EXPECT_GE(made, laidOut);
  EXPECT_LE(made, 2 * laidOut);
  for (int i = laidOut; i < data->RecordCount() - laidOut; ++i) ASSERT_FALSE(data->IsRecordMade(i)) << i;
  auto* cache = dynamic_cast<TqcCustomGridTableViewInfoCache*>(view->ViewInfoCache());
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->ItemCount(), made);
  // a record asked for far below is made alone
  TqcCustomGridRecord* far = data->GetRecordByRecordIndex(70000);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->Index(), 70000);
  EXPECT_EQ(MadeRecordCount(data), made + 1);
  // a data change empties both
  source.GeneratedCount = 10;
  source.DataChanged();
  Pump();
  view->Layout();
  EXPECT_EQ(data->RecordCount(), 10);
  EXPECT_EQ(MadeRecordCount(data), view->Rows()->Count());
  EXPECT_EQ(cache->ItemCount(), MadeRecordCount(data));
}

// Paging far through a large view leaves only the records and cache items of
// the rows shown (and the focused one) once the messages are handled; a
// record freed comes back as it was when asked for again.
TEST_F(GridRecords, RecordsNoLongerShownAreFreedBetweenMessages) {
  source.Generator = [](int ARecord, int AColumn) { return Variant("v" + IntToStr(ARecord) + "_" + IntToStr(AColumn)); };
  TRowsView* view = AddRowsView(100000, 4);
  ShowForm();
  view->Layout();
  TqcCustomGridTableViewData* data = view->ViewData();
  TqcCustomGridTableController* controller = view->TableController();
  auto* cache = dynamic_cast<TqcCustomGridTableViewInfoCache*>(view->ViewInfoCache());
  ASSERT_NE(cache, nullptr);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  dc->ChangeFocusedRowIndex(5);
  Pump();
  int page = view->Rows()->Count();
  ASSERT_GT(page, 0);
  TqcCustomGridRecord* focused = data->Records(5);
  for (int i = 0; i < 300; ++i) {
    controller->ScrollPage(true);
    Pump();
  }
  view->Layout();
  ASSERT_GT(controller->TopRecordIndex(), 1024);
  EXPECT_LE(data->MadeRecordCount(), 256 + 2 * page);
  EXPECT_EQ(MadeRecordCount(data), data->MadeRecordCount());
  EXPECT_LE(cache->ItemCount(), data->MadeRecordCount());
  // what the layout shows and the focused record are the same objects
  EXPECT_EQ(data->Records(5), focused);
  EXPECT_TRUE(data->IsRecordMade(5));
  TqcCustomGridRecord* top = view->Rows()->Items(0)->GridRecord();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(data->Records(top->Index()), top);
  EXPECT_EQ(top->ViewInfo(), view->Rows()->Items(0));
  // records asked for far away go at the next message unless still shown
  for (int i = 50000; i < 52000; ++i) data->Records(i);
  EXPECT_GT(data->MadeRecordCount(), 2000);
  Pump();
  EXPECT_LE(data->MadeRecordCount(), page + 2);
  EXPECT_FALSE(data->IsRecordMade(50000));
  EXPECT_LE(cache->ItemCount(), data->MadeRecordCount());
  TqcCustomGridRecord* again = data->GetRecordByRecordIndex(50000);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Index(), 50000);
  EXPECT_EQ(again->RecordIndex(), 50000);
  String text;
  again->GetDisplayText(1, text);
  EXPECT_EQ(text, "v50000_1");
}

// Records stay while a caller may still hold one: the mouse captured (a drag
// or a selection by the mouse) or the data inside an update; the next record
// made after that asks again.
TEST_F(GridRecords, RecordsStayWhileTheMouseIsCapturedOrTheDataLocked) {
  TRowsView* view = AddRowsView(10000, 2);
  ShowForm();
  view->Layout();
  TqcCustomGridTableViewData* data = view->ViewData();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  const char* guards[] = {"capture", "update"};
  for (const char* guard : guards) {
    SCOPED_TRACE(guard);
    String g = guard;
    if (g == "capture") SetCapture(view->Site()->Handle());
    else dc->BeginUpdate();
    for (int i = 3000; i < 5000; ++i) data->Records(i);
    TqcCustomGridRecord* held = data->Records(4000);
    Pump();
    EXPECT_TRUE(data->IsRecordMade(4000));
    EXPECT_EQ(data->Records(4000), held);
    EXPECT_GT(data->MadeRecordCount(), 2000);
    if (g == "capture") ReleaseCapture();
    else dc->EndUpdate();
    Pump();
    data->Records(6000);
    Pump();
    EXPECT_FALSE(data->IsRecordMade(4000));
    EXPECT_LT(data->MadeRecordCount(), 1024);
  }
}

TEST_F(GridRecords, RowKindsFollowTheGroupingAndTheDetailLevels) {
  TRowsView* view = AddSitesView(6, 2);
  view->NewItemRowValue = true;
  view->Items(0)->SetGroupIndex(0);
  Pump();
  TqcCustomGridTableViewData* data = view->ViewData();
  data->Expand(false);
  // two groups of three records each, every group open
  ASSERT_EQ(data->RecordCount(), 8);
  EXPECT_EQ(data->Records(0)->ClassName(), "TqcGridGroupRow");
  EXPECT_EQ(data->Records(1)->ClassName(), "TqcGridDataRow");
  EXPECT_EQ(data->Records(4)->ClassName(), "TqcGridGroupRow");
  data->CheckNewItemRecord();
  ASSERT_NE(data->NewItemRecord(), nullptr);
  EXPECT_EQ(data->NewItemRecord()->ClassName(), "TqcGridNewItemRow");
  // a detail level turns the data rows into master rows
  view->Items(0)->SetGroupIndex(-1);
  TqcGridLevel* detail = view->Level()->Add();
  data->Refresh(view->TqcCustomGridView::DataController()->GetRowCount());
  EXPECT_EQ(data->Records(0)->ClassName(), "TqcGridMasterDataRow");
  // an empty detail level left to the grid's end stops the view's teardown
  delete detail;
  Pump();
}

TEST_F(GridRecords, AGroupRowReadsCaptionColonValue) {
  TRowsView* view = AddSitesView(4, 2);
  view->Items(0)->SetGroupIndex(0);
  Pump();
  auto* row = dynamic_cast<TqcGridGroupRow*>(view->ViewData()->Records(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->DisplayCaption(), "Site : S1");
  EXPECT_EQ(row->GroupedItem(), view->Items(0));
  EXPECT_TRUE(row->HasNoEditableCells());
  EXPECT_FALSE(row->CanFocusCells());
  // a group summary follows after one space
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  TqcDataSummaryItem* count = dc->Summary()->DefaultGroupSummaryItems()->Add();
  count->SetKind(skCount);
  count->SetPosition(spGroup);
  Pump();
  row = dynamic_cast<TqcGridGroupRow*>(view->ViewData()->Records(0));
  ASSERT_NE(row, nullptr);
  String summary = dc->Summary()->GetGroupSummaryText(0);
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(row->DisplayCaption(), "Site : S1 " + summary);
}

TEST_F(GridRecords, TheParentComesFromTheGroupsWithoutMakingTheRowsBetween) {
  // grouped by site, then by the second column (two values)
  TRowsView* view = AddSitesView(400, 2);
  for (int r = 0; r < 400; ++r) source.Rows[size_t(r)][1] = Variant(r % 4 < 2 ? "A" : "B");
  source.DataChanged();
  view->Items(0)->SetGroupIndex(0);
  view->Items(1)->SetGroupIndex(1);
  Pump();
  TqcCustomGridTableViewData* data = view->ViewData();
  data->Expand(true);
  data->Refresh(data->RecordCount());
  // S1 / A holds records 0, 4, 8, ... (100 of them): its last one is row 101
  TqcCustomGridRecord* last = data->Records(101);
  ASSERT_EQ(last->Level(), 2);
  TqcCustomGridRecord* parent = last->GetParentRecord();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->Index(), 1);
  EXPECT_EQ(parent->Level(), 1);
  TqcCustomGridRecord* grandParent = parent->GetParentRecord();
  ASSERT_NE(grandParent, nullptr);
  EXPECT_EQ(grandParent->Index(), 0);
  EXPECT_EQ(grandParent->GetParentRecord(), nullptr);
  // the rows between stay unmade (the layout made the first page only)
  for (int i = 50; i < 101; ++i) EXPECT_FALSE(data->IsRecordMade(i)) << i;
  // the second inner group's rows lead to it, not to the first
  TqcCustomGridRecord* secondInner = data->Records(102);
  ASSERT_EQ(secondInner->Level(), 1);
  EXPECT_EQ(data->Records(150)->GetParentRecord(), secondInner);
  EXPECT_EQ(secondInner->GetParentRecord(), grandParent);
}

TEST_F(GridRecords, ExpandingAndCollapsingEverythingIsOneDataChange) {
  TRowsView* view = AddSitesView(60, 20);
  for (int r = 0; r < 60; ++r) source.Rows[size_t(r)][1] = Variant(r % 2 ? "A" : "B");
  source.DataChanged();
  view->Items(0)->SetGroupIndex(0);
  view->Items(1)->SetGroupIndex(1);
  Pump();
  TqcCustomGridTableViewData* data = view->ViewData();
  ASSERT_EQ(data->RecordCount(), 20);
  int before = view->RefreshCount();
  data->Expand(false);
  Pump();
  // 20 sites, 20 inner groups (each site holds only A or only B), 60 records
  EXPECT_EQ(data->RecordCount(), 100);
  EXPECT_EQ(view->RefreshCount() - before, 1);
  before = view->RefreshCount();
  data->Collapse(false);
  Pump();
  EXPECT_EQ(data->RecordCount(), 20);
  EXPECT_EQ(view->RefreshCount() - before, 1);
}

TEST_F(GridRecords, ExpandKeysOnGroupMasterAndDataRows) {
  struct TCase {
    const char* Kind;
    Word Key;
    bool ExpandedBefore;
    bool ExpandedAfter;
    bool KeyTaken;
    bool NextCharDropped;
  };
  const TCase cases[] = {
      {"group", VK_ADD, false, true, true, false},
      {"group", VK_SUBTRACT, true, false, true, false},
      {"group", VK_MULTIPLY, false, true, true, false},
      {"group", VK_RIGHT, false, true, true, false},
      {"group", VK_LEFT, true, false, true, false},
      {"group", VK_LEFT, false, false, false, false},
      {"data", VK_ADD, false, false, false, false},
      {"data", VK_RIGHT, false, false, false, false},
      // a master row is expandable while expand buttons show for empty details;
      // the character after the key is dropped though the rows were rebuilt
      {"master", VK_ADD, false, true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Kind << " key " << c.Key);
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    TRowsView* view = AddSitesView(6, 2);
    String kind = c.Kind;
    if (kind == "group") view->Items(0)->SetGroupIndex(0);
    if (kind == "master") view->Level()->Add();
    Pump();
    TqcCustomGridTableViewData* data = view->ViewData();
    data->Refresh(view->TqcCustomGridView::DataController()->GetRowCount());
    std::unique_ptr<TqcGridLevel> detail(kind == "master" ? view->Level()->Items(0) : nullptr);
    if (c.ExpandedBefore) data->Records(0)->SetExpanded(true);
    TqcCustomGridRecord* record = data->Records(0);
    ASSERT_EQ(record->Expanded(), c.ExpandedBefore);
    SCOPED_TRACE(record->ClassName());
    Word key = c.Key;
    record->KeyDown(key, 0);
    EXPECT_EQ(key == 0, c.KeyTaken);
    EXPECT_EQ(data->Records(0)->Expanded(), c.ExpandedAfter);
    char32_t ch = U'+';
    record = data->Records(0);
    record->KeyPress(ch);
    EXPECT_EQ(ch == 0, c.NextCharDropped);
  }
}

}  // namespace
}  // namespace qcgridrowstest
