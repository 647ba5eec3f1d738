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
