/*
 * A table view with records of one height, fed by rows or a generator. The layout makes a view
 * info for each record that reaches into the client area, and each of these makes one cell per
 * visible item; the painter then walks the same cells through one flat index. The view ties these
 * classes together through its class getters, which is why the casts back to the test types hold.
 * A new layout frees the earlier records and cells, so pointers to them must not be kept across
 * it.
 */
#include "grid_table_test_view.h"

#include <algorithm>

#include "grid/qcGridTableController.h"

namespace qcgridtest {

// A generator wins over Rows and gets both indexes unchecked, so it must cope with whatever is
// asked. With Rows, an index outside the list or past the end of a short row gives Null: in {{a,
// b}, {c}}, record 1 column 1 is Null.
Variant TTableTestDataSource::GetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) {
  int record = int(ARecordHandle), column = int(AItemHandle);
  if (Generator) return Generator(record, column);
  if (record < 0 || record >= int(Rows.size())) return Variant::Null();
  const std::vector<Variant>& row = Rows[size_t(record)];
  return column >= 0 && column < int(row.size()) ? row[size_t(column)] : Variant::Null();
}

// Reads the view's flag on each call, so the flag needs no copy here.
bool TTableTestViewData::HasNewItemRecord() { return static_cast<TTableTestView*>(GridView())->NewItemRow; }

// ---------------------------------------------------------------- cells

TTableTestCell::TTableTestCell(TqcCustomGridRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem)
    : TqcCustomGridViewCellViewInfo(ARecordViewInfo->GridViewInfo()), FRecordViewInfo(ARecordViewInfo), FItem(AItem) {}

// The cast holds because GetHitTestClass names this very hit-test class; the base fills its part
// first, then record and item are added.
void TTableTestCell::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  auto* hit = static_cast<TqcGridRecordCellHitTest*>(AHitTest);
  hit->SetGridRecord(FRecordViewInfo->GridRecord());
  hit->Item = FItem;
}

String TTableTestCell::GetText() {
  String text;
  // A record view info without a record gives empty text.
  if (TqcCustomGridRecord* record = FRecordViewInfo->GridRecord()) record->GetDisplayText(FItem->Index(), text);
  return text;
}

void TTableTestCell::GetViewParams(TqcViewParams& AParams) {
  auto* view = static_cast<TqcCustomGridTableView*>(GridView());
  view->Styles()->GetDataCellParams(FRecordViewInfo->GridRecord(), FItem, AParams, false, this);
}

// ---------------------------------------------------------------- records

TTableTestView* TTableTestRecordViewInfo::View() const { return static_cast<TTableTestView*>(GridView()); }

void TTableTestRecordViewInfo::Recalculate() {
  // Counted before the base does the work; a record that was not recalculated has no entry in the
  // map at all.
  if (GridRecord()) ++View()->RecalculatedRecords[GridRecord()->Index()];
  TqcCustomGridRecordViewInfo::Recalculate();
}

// Places the cells edge to edge from the left: widths 50 and 80 start at Left and Left + 50.
// Nothing stops at the right edge, so cells may reach beyond the record's bounds.
void TTableTestRecordViewInfo::DoCalculate() {
  FCells.clear();
  TTableTestView* view = View();
  int x = Bounds.Left;
  for (int i = 0; i < view->VisibleItemCount(); ++i) {
    TqcCustomGridTableItem* item = view->VisibleItems(i);
    auto cell = std::make_unique<TTableTestCell>(this, item);
    cell->Calculate(x, Bounds.Top, item->Width(), Bounds.Height());
    x += item->Width();
    FCells.push_back(std::move(cell));
  }
}

// Gives null for an item that has no cell, such as a hidden one.
TqcCustomGridCellViewInfo* TTableTestRecordViewInfo::GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) {
  for (auto& cell : FCells)
    if (cell->Item() == AItem) return cell.get();
  return nullptr;
}

// ---------------------------------------------------------------- view info

TTableTestViewInfo::TTableTestViewInfo(TqcCustomGridView* AGridView)
    : TqcCustomGridTableViewInfo(AGridView), FRecords(std::make_unique<TTableTestRecordsViewInfo>(this)) {}

TTableTestView* TTableTestViewInfo::View() const { return static_cast<TTableTestView*>(GridView()); }

bool TTableTestViewInfo::HasFixedRecordHeight(int& AHeight) {
  AHeight = View()->RecordHeight;
  return true;
}

// Lays records down from the top, or up from the bottom, until one lies wholly outside. With a
// client height of 50 and records of 20, downwards starts at 0, 20 and 40, upwards at 30, 10 and
// -10: three records each way, two of them fully visible.
void TTableTestViewInfo::DoCalculate() {
  FRecords->Items_.clear();
  FRecords->FullyVisible = 0;
  TTableTestView* view = View();
  TqcCustomGridTableViewData* data = view->ViewData();
  TRect b = GetClientBounds();
  // A first index set from outside overrides the controller's top record; a negative top record
  // counts as 0.
  int first = FirstRecordIndex >= 0 ? FirstRecordIndex : std::max(0, view->TableController()->TopRecordIndex());
  int step = CalculateDownwards ? 1 : -1;
  int y = CalculateDownwards ? b.Top : b.Bottom - view->RecordHeight;
  for (int i = first; i >= 0 && i < data->RecordCount(); i += step) {
    if (CalculateDownwards ? y >= b.Bottom : y + view->RecordHeight <= b.Top) break;
    auto record = std::make_unique<TTableTestRecordViewInfo>(FRecords.get(), data->Records(i));
    record->Calculate(b.Left, y, b.Width(), view->RecordHeight);
    // A record cut by an edge is laid out and drawn but not counted here.
    if (y >= b.Top && y + view->RecordHeight <= b.Bottom) ++FRecords->FullyVisible;
    FRecords->Items_.push_back(std::move(record));
    y += step * view->RecordHeight;
  }
}

int TTableTestViewInfo::CellCount() {
  int count = 0;
  for (auto& record : FRecords->Items_) count += record->CellCount();
  return count;
}

// Turns a flat index into record and cell by taking off each record's count: with 3 cells a
// record, index 4 is cell 1 of the second record. Past the end it gives null.
TqcCustomGridCellViewInfo* TTableTestViewInfo::Cells(int I) {
  for (auto& record : FRecords->Items_) {
    if (I < record->CellCount()) return record->Cells(I);
    I -= record->CellCount();
  }
  return nullptr;
}

void TTableTestPainter::PaintContent() {
  auto* viewInfo = static_cast<TTableTestViewInfo*>(ViewInfo());
  for (int i = 0; i < viewInfo->CellCount(); ++i) {
    TqcCustomGridCellViewInfo* cell = viewInfo->Cells(i);
    // focus and selection may have changed since the layout: the colours are
    // taken again for each paint
    cell->ParamsCalculated = false;
    cell->CalculateParams();
    // Has to come after CalculateParams, which would otherwise replace this colour.
    if (cell->State() == gcsSelected) cell->Params.Color = LookAndFeelPainter()->DefaultHeaderColor();
    DrawCell(cell);
  }
}

// ---------------------------------------------------------------- the view

const TClassInfo& TTableTestView::StaticClassInfo() {
  // Built on the first call and kept, linked to the class info of the base view.
  static const TClassInfo info = [] {
    TPublisher<TTableTestView> p;
    return p.Build("TTableTestView", &TqcCustomGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcCustomDataControllerClass TTableTestView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TqcGridDataController(AOwner); };
}

TqcCustomGridPainterClass TTableTestView::GetPainterClass() { return qcViewHandlerClass<TTableTestPainter>(); }
TqcCustomGridViewDataClass TTableTestView::GetViewDataClass() { return qcViewHandlerClass<TTableTestViewData>(); }
TqcCustomGridViewInfoClass TTableTestView::GetViewInfoClass() { return qcViewHandlerClass<TTableTestViewInfo>(); }

// The source is not owned and must outlive its use by the view. Items are only added, so a second
// call would append AColumnCount more.
void TTableTestView::Bind(TTableTestDataSource* ASource, int AColumnCount) {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  dc->BeginUpdate();
  for (int i = 0; i < AColumnCount; ++i) CreateItem();
  dc->SetCustomDataSource(ASource);
  dc->EndUpdate();
}

}  // namespace qcgridtest
