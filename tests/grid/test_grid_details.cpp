// Master rows of the table view: an expanded master row shows its detail
// view under its cells (a window of the detail inside the master's, in the
// details site's frame), Up and Down move into the detail and back out, and
// the details are grabbed in every look.
#include <cstdlib>

#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

class QcGridMasterRowsTest : public QcGridTableViewTest {
protected:
  // Sites with a detail level of entries (one text column "Entry"); the
  // master rows' details are filled by Expand.
  void MakeMaster(int ARows, TqcGrid* AGrid = nullptr, TqcGridTableView** AView = nullptr) {
    auto configure = [](TqcGridTableView* v) {
      v->OptionsData()->SetEditing(false);
      v->OptionsView()->SetColumnAutoWidth(true);
    };
    TqcGridTableView* master = nullptr;
    if (AGrid) {
      master = AddView(AGrid, {"Code", "Name"}, SiteRows(ARows), configure);
    } else {
      master = MakeView({"Code", "Name"}, SiteRows(ARows), configure);
    }
    TqcGridLevel* level = master->Level()->Add();
    level->SetCaption("Entries");
    auto* pattern = qcCreateGridView<TqcGridTableView>(form);
    TqcGridColumn* column = pattern->CreateColumn();
    column->SetCaption("Entry");
    column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    pattern->OptionsData()->SetEditing(false);
    pattern->OptionsView()->SetColumnAutoWidth(true);
    pattern->OptionsView()->SetGroupByBox(false);
    level->SetGridView(pattern);
    if (AView) *AView = master;
    Pump();
  }

  TqcGridMasterDataRow* MasterRow(TqcGridTableView* AView, int ARow) {
    return dynamic_cast<TqcGridMasterDataRow*>(AView->ViewData()->GetRecordByIndex(ARow));
  }

  // Expands master row ARow and gives its detail AEntries entries.
  TqcGridTableView* Expand(int ARow, int AEntries, TqcGridTableView* AView = nullptr) {
    TqcGridTableView* master = AView ? AView : view;
    TqcGridMasterDataRow* row = MasterRow(master, ARow);
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->Expand(false);
    row = MasterRow(master, ARow);  // the rows may have been made anew
    auto* detail = dynamic_cast<TqcGridTableView*>(row->ActiveDetailGridView());
    EXPECT_NE(detail, nullptr);
    if (!detail) return nullptr;
    // as an application fills a detail it is given
    detail->Columns(0)->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    TqcCustomDataController* dc = detail->DataController();
    dc->SetRecordCount(AEntries);
    for (int i = 0; i < AEntries; ++i) dc->SetValue(i, 0, Variant("entry " + IntToStr(ARow) + "." + IntToStr(i)));
    Pump();
    return detail;
  }

  TqcGridMasterDataRowViewInfo* MasterLayout(int ARow) {
    return dynamic_cast<TqcGridMasterDataRowViewInfo*>(RowLayout(ARow));
  }

  // The view that has the focus and its focused row, as "view:row".
  String FocusedPlace(const std::vector<std::pair<String, TqcGridTableView*>>& AViews) {
    TqcCustomGridView* focused = grid->FocusedView();
    for (const auto& [name, v] : AViews)
      if (v == focused) return name + ":" + IntToStr(v->DataController()->GetFocusedRowIndex());
    return "other";
  }
};

TEST_F(QcGridMasterRowsTest, AnExpandedMasterRowShowsItsDetailUnderItsCells) {
  MakeMaster(6);
  TqcGridTableViewInfo* layout = Layout();
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(layout->RecordsViewInfo());
  ASSERT_NE(rows, nullptr);
  int dataRow = MasterLayout(1)->Bounds.Height();
  TqcGridTableView* detail = Expand(1, 3);
  ASSERT_NE(detail, nullptr);
  TqcGridMasterDataRowViewInfo* row = MasterLayout(1);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->DetailsSiteVisible());
  ASSERT_TRUE(row->DetailsSitePlaced());
  TqcGridDetailsSiteViewInfo* site = row->DetailsSite();
  // the site lies under the cells, right of the expand button, to the data area's right edge
  int expandArea = layout->ExpandButtonAreaWidth();
  EXPECT_EQ(site->Bounds.Top, row->Bounds.Top + dataRow);
  EXPECT_EQ(site->Bounds.Left, row->Bounds.Left + expandArea);
  EXPECT_EQ(site->Bounds.Right, rows->Bounds.Right);
  EXPECT_EQ(row->Bounds.Height(), dataRow + site->Bounds.Height());
  EXPECT_EQ(row->ExpandButtonCell()->Bounds.Bottom, site->Bounds.Top) << "the expand button stays beside the cells";
  // the detail's window sits in the master's inside the level's one-pixel frame
  ASSERT_EQ(detail->Site()->Parent(), view->Site());
  TRect inner = site->Bounds;
  InflateRect(inner, -1, -1);
  EXPECT_EQ(detail->Site()->BoundsRect(), inner);
  // all three entries fit: the detail is as tall as its header and rows
  TqcGridTableViewInfo* detailLayout = detail->ViewInfo();
  auto* detailRows = dynamic_cast<TqcGridRowsViewInfo*>(detailLayout->RecordsViewInfo());
  ASSERT_NE(detailRows, nullptr);
  EXPECT_EQ(detailRows->Count(), 3);
  EXPECT_FALSE(detailRows->HasPartVisibleRow());
  EXPECT_EQ(inner.Height(), detailLayout->HeaderViewInfo()->Bounds.Height() + detailRows->RowsHeight());
  // the next master row starts under the details
  ASSERT_NE(MasterLayout(2), nullptr);
  EXPECT_EQ(MasterLayout(2)->Bounds.Top, row->Bounds.Bottom);
  // a point in the detail's window answers for the detail
  TPoint inDetail(inner.Left + 20, inner.Bottom - 3);
  TqcCustomGridHitTest* hit = layout->GetHitTestAt(inDetail);
  auto* viewHit = dynamic_cast<TqcCustomGridViewHitTest*>(hit);
  ASSERT_NE(viewHit, nullptr);
  EXPECT_EQ(viewHit->GridView, detail);
  // collapsed: the detail's window goes and the row is a data row's height again
  MasterRow(view, 1)->Collapse(false);
  Pump();
  EXPECT_EQ(detail->Site()->Parent(), nullptr);
  ASSERT_NE(MasterLayout(1), nullptr);
  EXPECT_EQ(MasterLayout(1)->Bounds.Height(), dataRow);
  EXPECT_FALSE(MasterLayout(1)->DetailsSitePlaced());
}

TEST_F(QcGridMasterRowsTest, ADetailIsCutToTheRoomItHas) {
  struct TCase {
    const char* Name;
    int Entries;
    int MaxDetailHeight;
    bool AllRowsShown;
  } cases[] = {
      {"a few entries fit", 2, 0, true},
      {"MaxDetailHeight cuts the detail", 8, 60, false},
      {"more entries than the master's records area holds", 200, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    MakeMaster(6, grid, &view);
    ShowForm();
    view->Level()->Items(0)->SetMaxDetailHeight(c.MaxDetailHeight);
    TqcGridTableView* detail = Expand(0, c.Entries);
    ASSERT_NE(detail, nullptr);
    TqcGridMasterDataRowViewInfo* row = MasterLayout(0);
    ASSERT_NE(row, nullptr);
    int height = row->DetailsSite()->Bounds.Height();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    if (c.MaxDetailHeight > 0) {
      EXPECT_EQ(height, c.MaxDetailHeight);
    }
    EXPECT_LT(height, rows->Bounds.Height()) << "the master row's cells stay in sight";
    auto* detailRows = dynamic_cast<TqcGridRowsViewInfo*>(detail->ViewInfo()->RecordsViewInfo());
    EXPECT_EQ(detailRows->Count() == c.Entries && !detailRows->HasPartVisibleRow(), c.AllRowsShown);
    // a detail cut short scrolls inside its own window
    if (!c.AllRowsShown) {
      auto* controller = static_cast<TqcGridTableController*>(detail->Controller());
      controller->SetTopRecordIndex(1);
      Pump();
      EXPECT_EQ(controller->TopRecordIndex(), 1);
    }
  }
}

TEST_F(QcGridMasterRowsTest, UpAndDownMoveIntoExpandedDetailsAndBackOut) {
  MakeMaster(5);
  TqcGridTableView* d1 = Expand(1, 3);
  TqcGridTableView* d3 = Expand(3, 2);
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d3, nullptr);
  Controller()->FocusRecord(0, false);
  view->Site()->SetFocus();
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}, {"d3", d3}};
  ASSERT_EQ(FocusedPlace(views), "master:0");
  struct TStep {
    Word Key;
    const char* Place;
  } steps[] = {
      {VK_DOWN, "master:1"}, {VK_DOWN, "d1:0"},     {VK_DOWN, "d1:1"},     {VK_DOWN, "d1:2"},
      {VK_DOWN, "master:2"}, {VK_DOWN, "master:3"}, {VK_DOWN, "d3:0"},     {VK_DOWN, "d3:1"},
      {VK_DOWN, "master:4"}, {VK_DOWN, "master:4"},  // the last row: nothing below
      {VK_UP, "d3:1"},       {VK_UP, "d3:0"},       {VK_UP, "master:3"},   {VK_UP, "master:2"},
      {VK_UP, "d1:2"},       {VK_UP, "d1:1"},       {VK_UP, "d1:0"},       {VK_UP, "master:1"},
      {VK_UP, "master:0"},   {VK_UP, "master:0"},
  };
  for (const TStep& step : steps) {
    String before = FocusedPlace(views);
    Key(step.Key);
    EXPECT_EQ(FocusedPlace(views), step.Place) << (step.Key == VK_DOWN ? "Down" : "Up") << " from " << before;
    // the master row of a focused detail is the master's focused row
    if (grid->FocusedView() == d1) {
      EXPECT_EQ(Focused(), 1);
    }
    if (grid->FocusedView() == d3) {
      EXPECT_EQ(Focused(), 3);
    }
  }
}

TEST_F(QcGridMasterRowsTest, ExpandedMasterRowsInEveryLook) {
  form->SetBounds(0, 0, 4 * 330 + 10, 2 * 290 + 10);
  grid->SetVisible(false);
  std::vector<TqcGridTableView*> masters;
  std::vector<TqcGrid*> grids;
  for (int i = 0; i < 8; ++i) {
    int look = i % 4;
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(5 + look * 330, 5 + (i / 4) * 290, 320, 280);
    if (look < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    if (i >= 4) g->SetEnabled(false);
    TqcGridTableView* master = nullptr;
    MakeMaster(6, g, &master);
    master->Level()->Options()->SetDetailTabsPosition(i % 2 ? dtpTop : dtpNone);
    masters.push_back(master);
    grids.push_back(g);
  }
  ShowForm();
  for (TqcGridTableView* m : masters) {
    Expand(1, 3, m);
    Expand(3, 2, m);
  }
  // the focus in the first detail of the first grid
  TqcGridTableView* detail = dynamic_cast<TqcGridTableView*>(MasterRow(masters[0], 1)->ActiveDetailGridView());
  ASSERT_NE(detail, nullptr);
  static_cast<TqcGridTableController*>(detail->Controller())->FocusRecord(1, false);
  detail->SetFocused(true);
  detail->Site()->SetFocus();
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();
  for (TqcGridTableView* m : masters) {
    auto* row = dynamic_cast<TqcGridMasterDataRowViewInfo*>(
        m->ViewData()->GetRecordByIndex(1)->ViewInfo());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->DetailsSitePlaced());
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/table_master_rows.png");
}

}  // namespace
}  // namespace qcgridtablekeys
