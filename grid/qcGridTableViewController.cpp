// The table view's controller: its keys, the columns' horizontal offset and
// the scroll bars.
#include "grid/qcGridTableViewController.h"

#include <algorithm>

#include "grid/qcGridTableView.h"

namespace qcGridTableViewControllerDetail {

TShiftState ReducedShift(TShiftState AShift) { return AShift & (ssShift | ssAlt | ssCtrl); }

}  // namespace qcGridTableViewControllerDetail

TqcGridTableController::TqcGridTableController(TqcCustomGridView* AGridView)
    : TqcCustomGridTableController(AGridView) {}

TqcGridTableController::~TqcGridTableController() = default;

TqcGridTableView* TqcGridTableController::GridView() const {
  return static_cast<TqcGridTableView*>(TqcGridViewHandler::GridView());
}

TqcGridTableViewInfo* TqcGridTableController::ViewInfo() const {
  return dynamic_cast<TqcGridTableViewInfo*>(TqcGridViewHandler::ViewInfo());
}

// ---------------------------------------------------------------- keys

bool TqcGridTableController::FocusNextCellInRow(bool AForward) {
  TqcGridTableView* view = GridView();
  TqcCustomGridRecord* record = GetFocusedRecord();
  if (!view->OptionsSelection()->CellSelect() || !record || !record->HasCells() || !record->CanFocusCells())
    return false;
  return FocusNextCell(AForward);
}

void TqcGridTableController::KeyDown(Word& Key, TShiftState Shift) {
  // The cells of the focused row come before everything the base does with
  // the arrows (collapsing, expanding, scrolling).
  if ((Key == VK_LEFT || Key == VK_RIGHT) && qcGridTableViewControllerDetail::ReducedShift(Shift) == 0 &&
      !IsIncSearching()) {
    TqcGridViewWatch watch(GridView());
    if (!FromEditor()) MakeFocusedRecordVisible();
    if (watch.Gone()) {
      Key = 0;
      return;
    }
    if (FocusNextCellInRow(Key == VK_RIGHT)) {
      Key = 0;
      return;
    }
    if (watch.Gone()) {
      Key = 0;
      return;
    }
  }
  TqcCustomGridTableController::KeyDown(Key, Shift);
}

void TqcGridTableController::DoKeyDown(Word& Key, TShiftState Shift) {
  TqcGridViewWatch watch(GridView());
  TqcCustomGridTableController::DoKeyDown(Key, Shift);
  if (watch.Gone() || Key == 0) return;
  TShiftState shift = qcGridTableViewControllerDetail::ReducedShift(Shift);
  TqcGridTableView* view = GridView();
  switch (Key) {
    case VK_LEFT:
      SetLeftPos(FLeftPos - qcGridHorzScrollStep);
      break;
    case VK_RIGHT:
      SetLeftPos(FLeftPos + qcGridHorzScrollStep);
      break;
    case VK_HOME:
    case VK_END: {
      bool home = Key == VK_HOME;
      TqcCustomGridRecord* record = GetFocusedRecord();
      if (!(shift & ssCtrl) && view->OptionsSelection()->CellSelect() && record && record->HasCells() &&
          record->CanFocusCells()) {
        bool cycle = false;
        int index = FindNextItem(home ? -1 : view->VisibleItemCount(), home, false, cycle);
        if (index >= 0) SetFocusedItem(view->VisibleItems(index));
      } else if (home) {
        FocusFirstRecord(false);
      } else {
        FocusLastRecord(false);
      }
      if (!watch.Gone()) MakeFocusedRecordVisible();
      break;
    }
    case VK_UP:
    case VK_DOWN:
      if (shift & ssAlt) break;
      if (Key == VK_DOWN)
        FocusNextRecord(false);
      else
        FocusPrevRecord(false);
      if (!watch.Gone()) MakeFocusedRecordVisible();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- mouse on rows

void TqcGridTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcGridViewWatch watch(GridView());
  // The row's layout toggles it on its expand button; a double click
  // elsewhere on a row that can expand toggles it here.
  TqcCustomGridHitTest* hit = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  bool onRow = hit && hit->HitTestCode() != TqcGridExpandButtonHitTest::kHitTestCode;
  int recordIndex = -1;
  if (auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hit); recordHit && onRow)
    if (TqcCustomGridRecord* record = recordHit->GridRecord()) recordIndex = record->Index();
  TqcCustomGridTableController::MouseDown(Button, Shift, X, Y);
  if (watch.Gone() || Button != mbLeft || !IsDblClick() || recordIndex < 0) return;
  // the record may have been made anew while the focus moved
  auto* row = dynamic_cast<TqcCustomGridRow*>(GetRecord(recordIndex));
  if (row && row->ExpandOnDblClick()) row->SetExpanded(!row->Expanded());
}

void TqcGridTableController::DoCancelMode() {
  TqcCustomGridTableController::DoCancelMode();
  SetPressedColumn(nullptr);
}

void TqcGridTableController::SetPressedColumn(TqcGridColumn* Value) {
  if (FPressedColumn == Value) return;
  FPressedColumn = Value;
  if (TqcGridSite* site = Site()) site->InvalidateRect(site->ClientRect(), false);
}

void TqcGridTableController::ColumnRemoved(TqcGridColumn* AColumn) {
  if (FPressedColumn == AColumn) FPressedColumn = nullptr;
  if (FSizingColumn == AColumn) FSizingColumn = nullptr;
}

// ---------------------------------------------------------------- LeftPos

int TqcGridTableController::ContentWidth() {
  TqcGridTableViewInfo* layout = ViewInfo();
  return layout ? std::max(0, layout->ContentWidth()) : 0;
}

int TqcGridTableController::VisibleWidth() {
  TqcGridTableViewInfo* layout = ViewInfo();
  return layout ? std::max(0, layout->DataWidth()) : 0;
}

void TqcGridTableController::SetLeftPos(int Value) {
  int maxPos = std::max(0, ContentWidth() - VisibleWidth());
  Value = std::max(0, std::min(Value, maxPos));
  if (Value == FLeftPos) return;
  TqcGridTableView* view = GridView();
  int dx = FLeftPos - Value;
  FLeftPos = Value;
  TqcGridViewWatch watch(view);
  TqcGridTableViewInfo* layout = ViewInfo();
  if (layout && layout->CanOffset(0, dx, 0))
    view->Offset(0, dx, 0);
  else
    view->LayoutChanged();
  if (watch.Gone()) return;
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
  if (watch.Gone()) return;
  view->DoLeftPosChanged();
}

void TqcGridTableController::MakeItemVisible(TqcCustomGridTableItem* AItem) {
  TqcGridTableViewInfo* layout = ViewInfo();
  auto* column = dynamic_cast<TqcGridColumn*>(AItem);
  if (!layout || !column || !layout->HeaderViewInfo()) return;
  TqcGridColumnHeaderViewInfo* cell = layout->HeaderViewInfo()->ItemByColumn(column);
  if (!cell) return;
  const TRect& data = layout->ClientBounds;
  int pos = FLeftPos;
  // the right edge first, then the left edge, which wins
  if (cell->Bounds.Right > data.Right) pos += cell->Bounds.Right - data.Right;
  if (cell->Bounds.Left - (pos - FLeftPos) < data.Left) pos -= data.Left - (cell->Bounds.Left - (pos - FLeftPos));
  SetLeftPos(pos);
}

void TqcGridTableController::AfterLayoutChanged() {
  TqcCustomGridTableController::AfterLayoutChanged();
  // a wider view or narrower columns leave less to scroll: the offset the
  // next layout uses is kept within the new range
  int maxPos = std::max(0, ContentWidth() - VisibleWidth());
  if (FLeftPos > maxPos) {
    FLeftPos = maxPos;
    TqcGridTableView* view = GridView();
    TqcGridViewWatch watch(view);
    view->LayoutChanged();
    if (!watch.Gone()) view->DoLeftPosChanged();
  }
}

// ---------------------------------------------------------------- scroll bars

void TqcGridTableController::UpdateScrollBars() {
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
}

void TqcGridTableController::InitScrollBarsParameters() {
  TqcGridSite* site = Site();
  if (!site || !ViewInfo()) return;
  int content = ContentWidth();
  site->SetScrollBarInfo(sbHorizontal, 0, content - 1, qcGridHorzScrollStep, VisibleWidth(), FLeftPos, true, true);
  int count = GetScrollBarRecordCount();
  // the rows of the layout just made (counting them anew would lay the view
  // out again from inside its own layout)
  int page = std::max(1, ViewInfo()->VisibleRecordCount());
  site->SetScrollBarInfo(sbVertical, 0, count - 1, 1, page, GetScrollBarPos(), true, true);
}

void TqcGridTableController::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  TqcGridViewWatch watch(GridView());
  if (AScrollBarKind == sbHorizontal) {
    switch (AScrollCode) {
      case scLineUp:
        SetLeftPos(FLeftPos - qcGridHorzScrollStep);
        break;
      case scLineDown:
        SetLeftPos(FLeftPos + qcGridHorzScrollStep);
        break;
      case scPageUp:
        SetLeftPos(FLeftPos - VisibleWidth());
        break;
      case scPageDown:
        SetLeftPos(FLeftPos + VisibleWidth());
        break;
      case scTrack:
        SetLeftPos(AScrollPos);
        break;
      default:
        break;
    }
    if (!watch.Gone()) AScrollPos = FLeftPos;
    return;
  }
  bool gridMode = GridView()->DataController()->IsGridMode();
  switch (AScrollCode) {
    case scLineUp:
      ScrollRecords(false, 1);
      break;
    case scLineDown:
      ScrollRecords(true, 1);
      break;
    case scPageUp:
      ScrollPage(false);
      break;
    case scPageDown:
      ScrollPage(true);
      break;
    case scPosition:
      if (gridMode) SetScrollBarPos(AScrollPos);
      break;
    case scTrack:
      if (!gridMode) SetScrollBarPos(AScrollPos);
      break;
    default:
      break;
  }
  if (watch.Gone()) return;
  AScrollPos = GetScrollBarPos();
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
}
