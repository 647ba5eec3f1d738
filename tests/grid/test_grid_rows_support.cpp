/*
 * Lays out, hit-tests and paints a test table view by handing the work to a rows view info that
 * the view info owns, and gives the tests helpers that fill such views. Calculation fixes the
 * bounds, the columns and the right edge before the rows calculate themselves; hit testing and
 * painting then read that result. The helpers make a level and a view, bind items and data, and
 * attach the view to the level last. Bound views share the fixture's one source, while unbound
 * ones keep their values in the data controller.
 */
#include "test_grid_rows_support.h"

#include <algorithm>

#include "editors/qcTextEdit.h"

namespace qcgridrowstest {

TRowsViewInfo::TRowsViewInfo(TqcCustomGridView* AGridView)
    : TqcCustomGridTableViewInfo(AGridView), FRows(std::make_unique<TqcGridRowsViewInfo>(this)) {}

TRowsView* TRowsViewInfo::View() const { return static_cast<TRowsView*>(GridView()); }

void TRowsViewInfo::DoCalculate() {
  TRowsView* view = View();
  FRows->Bounds = GetClientBounds();
  // the navigator strip under the rows, at the left
  TqcNavigatorSiteViewInfo* navigator = NavigatorSiteViewInfo();
  if (navigator->Visible()) {
    // The bottom is cut first because the strip starts at the reduced edge: rows from 0 to 300
    // with a strip of 20 end at 280, where the strip begins.
    int height = navigator->CalculateHeight();
    FRows->Bounds.Bottom -= height;
    navigator->Calculate(FRows->Bounds.Left, FRows->Bounds.Bottom, -1, height);
  }
  // The list is refilled on every calculation, so without the clearing the columns of earlier
  // layouts would pile up.
  FRows->Columns.clear();
  // the first column carries the indent of the grouped levels
  int indent = view->GroupedItemCount() * FRows->LevelIndentWidth();
  int x = FRows->Bounds.Left;
  for (int i = 0; i < view->VisibleItemCount(); ++i) {
    TqcCustomGridTableItem* item = view->VisibleItems(i);
    // With two items 80 wide, one grouped level and an indent of 20, the first column runs from 0
    // to 100 and the second from 100 to 180.
    int width = item->Width() + (i == 0 ? indent : 0);
    FRows->Columns.push_back({item, x, width});
    x += width;
  }
  // With no visible items x stays at the left edge, so the right edge falls back to one pixel past
  // the indent and the content keeps a width.
  FRows->ContentRight = std::max(x, FRows->Bounds.Left + indent + 1);
  FRows->Calculate();
}

TqcCustomGridHitTest* TRowsViewInfo::GetHitTestAt(const TPoint& P) {
  TqcNavigatorSiteViewInfo* navigator = NavigatorSiteViewInfo();
  // The navigator is asked before the rows, and the base class answers for points that neither
  // takes.
  if (navigator->Visible())
    if (TqcCustomGridHitTest* hit = navigator->GetHitTest(P)) {
      InitHitTest(hit);
      return hit;
    }
  if (TqcCustomGridHitTest* hit = FRows->GetHitTest(P)) {
    InitHitTest(hit);
    return hit;
  }
  return TqcCustomGridTableViewInfo::GetHitTestAt(P);
}

void TRowsPainter::PaintContent() {
  auto* viewInfo = static_cast<TRowsViewInfo*>(ViewInfo());
  TqcGridRowsViewInfo* rows = viewInfo->Rows();
  rows->Paint(Canvas());
  TqcNavigatorSiteViewInfo* navigator = viewInfo->NavigatorSiteViewInfo();
  if (navigator->Visible()) DrawCell(navigator);
  TRect painted = rows->Bounds;
  // Just the area the rows fill is kept from the background: five rows of 20 in bounds 300 high
  // exclude the top 100 and leave the rest to be filled.
  painted.Bottom = std::min(painted.Bottom, painted.Top + rows->RowsHeight());
  painted.Right = std::min(painted.Right, rows->ContentRightEdge());
  ExcludeFromBackground(painted);
}

const TClassInfo& TRowsView::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TRowsView> p;
    return p.Build("TRowsView", &TqcCustomGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcCustomDataControllerClass TRowsView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TqcGridDataController(AOwner); };
}

TqcCustomGridPainterClass TRowsView::GetPainterClass() { return qcViewHandlerClass<TRowsPainter>(); }
TqcCustomGridViewDataClass TRowsView::GetViewDataClass() { return qcViewHandlerClass<TRowsViewData>(); }
TqcCustomGridViewInfoClass TRowsView::GetViewInfoClass() { return qcViewHandlerClass<TRowsViewInfo>(); }
TqcCustomGridViewInfoCacheClass TRowsView::GetViewInfoCacheClass() {
  return qcViewHandlerClass<TqcGridTableViewInfoCache>();
}

// A null source leaves the data controller without a custom one, which AddUnboundView relies on to
// store its own values.
void TRowsView::Bind(TTableTestDataSource* ASource, int AColumnCount, int AWidth) {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  dc->BeginUpdate();
  for (int i = 0; i < AColumnCount; ++i) {
    TqcCustomGridTableItem* item = CreateItem();
    item->SetWidth(AWidth);
    item->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    item->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
  }
  if (ASource) dc->SetCustomDataSource(ASource);
  dc->EndUpdate();
}

void TRowsView::Layout() {
  if (TqcGridSite* site = Site()) {
    ViewInfo()->Calculate(site->BoundsRect());
  }
}

TRowsView* GridRowsTest::AddRowsView(int ARows, int AColumns, int AWidth) {
  TqcGridLevel* level = grid->RootLevel()->Add();
  level->SetCaption("Rows");
  auto* view = qcCreateGridView<TRowsView>(form);
  // The source belongs to the fixture, so a second call replaces the rows under a view added
  // earlier. With a generator set, Rows stays empty and just the count is passed.
  source.Rows.clear();
  if (!source.Generator) {
    for (int r = 0; r < ARows; ++r) {
      std::vector<Variant> row;
      for (int c = 0; c < AColumns; ++c) row.push_back(Variant("r" + IntToStr(r) + "c" + IntToStr(c)));
      source.Rows.push_back(row);
    }
  } else {
    source.GeneratedCount = ARows;
  }
  view->Bind(&source, AColumns, AWidth);
  level->SetGridView(view);
  return view;
}

TRowsView* GridRowsTest::AddSitesView(int ARows, int ASites, int AColumns) {
  TRowsView* view = AddRowsView(ARows, AColumns);
  // Five rows over two sites give S1, S2, S1, S2, S1. This writes into Rows, so no generator may
  // be set, and ASites must not be zero.
  for (int r = 0; r < ARows; ++r) source.Rows[size_t(r)][0] = Variant("S" + IntToStr(r % ASites + 1));
  view->Items(0)->SetCaption("Site");
  // The view was bound before the first column was overwritten, so the source has to announce the
  // change.
  source.DataChanged();
  return view;
}

TRowsView* GridRowsTest::AddUnboundView(int ARows, int AColumns) {
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TRowsView>(form);
  view->Bind(nullptr, AColumns);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // Items come first, then the record count, then the values, as SetValue addresses an existing
  // record and item.
  dc->SetRecordCount(ARows);
  for (int r = 0; r < ARows; ++r)
    for (int c = 0; c < AColumns; ++c) dc->SetValue(r, c, Variant("r" + IntToStr(r) + "c" + IntToStr(c)));
  level->SetGridView(view);
  return view;
}

int GridRowsTest::MadeRecordCount(TqcCustomGridTableViewData* AData) {
  int count = 0;
  for (int i = 0; i < AData->RecordCount(); ++i)
    if (AData->IsRecordMade(i)) ++count;
  return count;
}

}  // namespace qcgridrowstest
