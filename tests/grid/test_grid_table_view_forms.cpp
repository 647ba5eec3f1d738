// The client's grid windows laid out by the table view: what each shows
// (hidden and grouped columns, sort marks, the staircase of the group-by box,
// edit buttons in every row), and each grabbed in every look and feel,
// enabled and disabled, with a focused row and a hot header when
// QM_GRID_PNG_DIR is set.
#include <cstdlib>
#include <functional>

#include "editors/qcEditors.h"
#include "grid/qcGridTableViewController.h"
#include "grid_sample_forms.h"
#include "grid_test_support.h"

namespace qcgridsamples {
namespace {

using TMaker = std::function<TSampleGrid(TqcGrid*, TComponent*, int)>;

// Adds the editors and the sample views to the grid test base: Make lays out one view on the
// base's grid for exact checks, Gallery builds eight grids of its own for pictures.
class GridSampleForms : public qcgridtest::QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
  }
  void TearDown() override {
    // The form goes first, while the editors are still initialized; clearing the pointer keeps the
    // base's TearDown from seeing a deleted form.
    delete form;
    form = nullptr;
    samples.clear();
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }
  // Fills the base's grid through the maker, activates the view's level and shows the form. The
  // closing Calculate over the view's own site bounds gives the caller a fresh layout, so header
  // items and rectangles can be read at once.
  TqcGridTableView* Make(const TMaker& AMaker, int ARecords) {
    grid->SetBounds(10, 10, 560, 300);
    samples.push_back(AMaker(grid, form, ARecords));
    TqcGridTableView* view = samples.back().View;
    grid->SetActiveLevel(view->Level());
    ShowForm();
    view->ViewInfo()->Calculate(view->ViewInfo()->SiteBounds);
    return view;
  }
  // Eight grids: the four looks, enabled above and disabled below.
  void Gallery(const TMaker& AMaker, const String& AName, int ARecords,
               const std::function<void(TqcGridTableView*)>& APrepare = {}) {
    // Each cell is 420 by 260 and each grid 410 by 250, which leaves gaps of 10. Grid 5, for
    // example, has look 1 in the lower row and lands at 5 + 420 = 425, 5 + 260 = 265.
    form->SetBounds(0, 0, 4 * 420 + 10, 2 * 260 + 10);
    grid->SetVisible(false);
    std::vector<TqcGridTableView*> views;
    for (int i = 0; i < 8; ++i) {
      int look = i % 4;
      auto* g = new TqcGrid(form);
      g->SetParent(form);
      g->SetBounds(5 + look * 420, 5 + (i / 4) * 260, 410, 250);
      // Looks 0 to 2 are cast straight to TqcLookAndFeelKind and so depend on the values of that
      // enum; look 3 is the native style, which has its own setter.
      if (look < 3)
        g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      else
        g->LookAndFeel()->SetNativeStyle(true);
      if (i >= 4) g->SetEnabled(false);
      // each grid owns its view: the column names repeat from grid to grid
      samples.push_back(AMaker(g, g, ARecords));
      views.push_back(samples.back().View);
    }
    ShowForm();
    for (TqcGridTableView* v : views) {
      // Runs before the focus is set, because grouping or expanding can change which record has
      // index 1. The default APrepare is empty, and calling an empty std::function would throw.
      if (APrepare) APrepare(v);
      static_cast<TqcGridTableController*>(v->Controller())->FocusRecord(1, false);
    }
    views[0]->Site()->SetFocus();
    Pump();
    for (TqcGridTableView* v : views) {
      TqcGridHeaderViewInfo* header = v->ViewInfo()->HeaderViewInfo();
      // The second header gets its state by hand, as no mouse is involved; the Pump after the loop
      // lets the change take effect before the picture is saved.
      if (header->Count() > 1) header->Items(1)->SetState(gcsSelected);
      EXPECT_GT(header->Count(), 0);
    }
    Pump();
    // Without the variable the test still builds all eight grids and checks that each has headers.
    // The name becomes part of the file name, as in forms_sites.png.
    if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/forms_" + AName + ".png");
  }
  std::vector<TSampleGrid> samples;
};

TEST_F(GridSampleForms, SitesShowFourColumnsFillingTheWidthWithTheSortMarkOnCode) {
  TqcGridTableView* view = Make(MakeSitesGrid, 30);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  TqcGridHeaderViewInfo* header = vi->HeaderViewInfo();
  ASSERT_EQ(4, header->Count()) << "the Relay column is hidden";
  EXPECT_EQ(nullptr, header->ItemByColumn(view->FindColumnByName("MainGridViewColumnRelay")));
  EXPECT_TRUE(vi->GroupByBoxViewInfo()->Bounds.IsEmpty());
  EXPECT_EQ(vi->ClientBounds.Right, header->Items(3)->Bounds.Right) << "the columns fill the width";
  // FindArea looks an area up by its class name and gives null when the header has none, so the
  // same call proves both presence and absence.
  EXPECT_NE(nullptr, header->Items(0)->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"));
  EXPECT_EQ(nullptr, header->Items(1)->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"));
  EXPECT_EQ(nullptr, header->Items(0)->FindArea("TqcGridColumnHeaderFilterButtonViewInfo")) << "no filtering on Code";
  EXPECT_GE(header->Items(0)->Width, 65);
  EXPECT_TRUE(vi->GridLineRects().empty() || view->OptionsView()->GridLines() == glNone);
}

TEST_F(GridSampleForms, HistoryGroupedBySiteShowsTheGroupInTheBoxAndIndentsTheRows) {
  TqcGridTableView* view = Make(MakeHistoryGrid, 12);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  ASSERT_EQ(1, vi->GroupByBoxViewInfo()->Count());
  EXPECT_EQ("Site", vi->GroupByBoxViewInfo()->Items(0)->Column()->Caption());
  EXPECT_EQ(5, vi->HeaderViewInfo()->Count()) << "the grouped Site column leaves the header";
  // One grouping column makes one level, so the whole indent equals the width of a single level.
  EXPECT_EQ(vi->LevelIndentWidth(), vi->LevelIndent());
  TqcCustomGridRecord* first = view->ViewData()->GetRecordByIndex(0);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->IsGroupLevel() || first->GetExpandable());
}

TEST_F(GridSampleForms, TestReportsShowTheReportEditButtonInEveryRow) {
  TqcGridTableView* view = Make(MakeTestReportsGrid, 8);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  TqcGridColumn* report = view->FindColumnByName("TestReportsGridTableView1ColumnTestReport");
  ASSERT_NE(nullptr, report);
  EXPECT_TRUE(report->ShowButtons(false)) << "the edit button shows in rows that are not focused";
  EXPECT_EQ(6, vi->HeaderViewInfo()->Count()) << "the report id is hidden";
  EXPECT_NE(nullptr, vi->HeaderViewInfo()->ItemByColumn(view->FindColumnByName("TestReportsGridTableView1ColumnTimestamp"))
                         ->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"));
}

TEST_F(GridSampleForms, SitesInEveryLook) { Gallery(MakeSitesGrid, "sites", 20); }

TEST_F(GridSampleForms, HistoryInEveryLook) {
  Gallery(MakeHistoryGrid, "history", 9, [](TqcGridTableView* v) {
    TqcCustomDataController* dc = v->TqcCustomGridView::DataController();
    dc->ChangeExpanding(0, true, false);
  });
}

TEST_F(GridSampleForms, HistoryGroupFootersInEveryLook) {
  Gallery(MakeHistoryGrid, "history_footers", 6, [](TqcGridTableView* v) {
    TqcCustomDataController* dc = v->TqcCustomGridView::DataController();
    // The cast gives access to SetColumn and relies on the table view's summary creating
    // TqcGridTableSummaryItem objects.
    auto* count = static_cast<TqcGridTableSummaryItem*>(dc->Summary()->DefaultGroupSummaryItems()->Add());
    count->SetColumn(v->FindColumnByName("HistoryGridTableView1ColumnAction"));
    count->SetKind(skCount);
    count->SetPosition(spFooter);
    v->OptionsView()->SetGroupFooters(gfAlwaysVisible);
    v->OptionsView()->SetIndicator(true);
    dc->ChangeExpanding(0, true, false);
  });
}

TEST_F(GridSampleForms, TestReportsInEveryLook) { Gallery(MakeTestReportsGrid, "reports", 8); }

TEST_F(GridSampleForms, EveryPartInEveryLook) {
  Gallery(MakeSitesGrid, "parts", 12, [](TqcGridTableView* v) {
    v->OptionsView()->SetIndicator(true);
    v->OptionsView()->SetFooter(true);
    v->OptionsView()->SetNewItemRow(true);
    v->OptionsView()->SetGroupByBox(true);
    v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
    v->Filtering()->SetVisible(fvAlways);
    v->Preview()->SetColumn(v->FindColumnByName("MainGridViewColumnSince"));
    v->Preview()->SetVisible(true);
    TqcCustomDataController* dc = v->TqcCustomGridView::DataController();
    auto* count = static_cast<TqcGridTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
    count->SetColumn(v->FindColumnByName("MainGridViewColumnName"));
    count->SetKind(skCount);
    auto* groupCount = static_cast<TqcGridTableSummaryItem*>(dc->Summary()->DefaultGroupSummaryItems()->Add());
    groupCount->SetColumn(v->FindColumnByName("MainGridViewColumnName"));
    groupCount->SetKind(skCount);
    groupCount->SetPosition(spFooter);
    // Grouping comes before expanding: row 0 has to be a group row for ChangeExpanding to open it,
    // and under gfVisibleWhenExpanded the group footer depends on an opened group.
    v->FindColumnByName("MainGridViewColumnOnline")->SetGroupIndex(0);
    dc->ChangeExpanding(0, true, false);
  });
}

}  // namespace
}  // namespace qcgridsamples
