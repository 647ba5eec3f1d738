// The table view's controller: its keys, the columns' horizontal offset and
// the scroll bars.
#include "grid/qcGridTableViewController.h"

#include <algorithm>

#include "grid/qcGrid.h"
#include "grid/qcGridCasts.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/Forms.h"

namespace qcGridTableViewControllerDetail {

// Drops every flag except Shift, Alt and Ctrl, so a result of 0 means that no modifier key is
// held, even when AShift also carries something like ssDouble.
TShiftState ReducedShift(TShiftState AShift) { return AShift & (ssShift | ssAlt | ssCtrl); }

bool IsFilterBarButton(int ACode) {
  return ACode == TqcGridFilterActivateButtonHitTest::kHitTestCode ||
         ACode == TqcGridFilterCloseButtonHitTest::kHitTestCode ||
         ACode == TqcGridFilterCustomizeButtonHitTest::kHitTestCode;
}

// The wait cursor from construction to destruction, on every path.
class THourglass {
public:
  THourglass() { qcShowHourglassCursor(); }
  ~THourglass() { qcHideHourglassCursor(); }
  // Copying is ruled out because a copy would run the destructor a second time and hide the
  // hourglass once more than it was shown.
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// The customization form's size the first time it opens.
constexpr int CustomizationFormWidth = 180;
constexpr int CustomizationFormHeight = 300;

}  // namespace qcGridTableViewControllerDetail

// The function-local static is built on the first call, so hooks can be set from other static
// initialisers whatever their order. A hook may be left empty: the callers below test each one
// before calling it.
TqcGridTableControllerExtensions& qcGridTableControllerExtensions() {
  static TqcGridTableControllerExtensions extensions;
  return extensions;
}

TqcGridTableController::TqcGridTableController(TqcCustomGridView* AGridView)
    : TqcCustomGridTableController(AGridView) {}

TqcGridTableController::~TqcGridTableController() {
  // the windows that report back to the controller go before it
  FFilterPopup.reset();
  // The resets are written out to fix their order and to run while the rest of the controller is
  // intact. The timer matters too: its handler captures this, so it must not outlive the
  // controller.
  FCustomizationForm.reset();
  FDragAndDropScrollTimer.reset();
}

// The unchecked cast holds only while the view is still a TqcGridTableView. Code that can run
// during the view's destruction has to go through TqcGridViewHandler::GridView(), as FocusLost
// does.
TqcGridTableView* TqcGridTableController::GridView() const {
  return static_cast<TqcGridTableView*>(TqcGridViewHandler::GridView());
}

TqcGridTableViewInfo* TqcGridTableController::ViewInfo() const {
  return qcGridCastLikely<TqcGridTableViewInfo, TqcGridTableViewInfo>(TqcGridViewHandler::ViewInfo());
}

// ---------------------------------------------------------------- keys

bool TqcGridTableController::FocusNextCellInRow(bool AForward) {
  // Returns false without moving anything when cells cannot be selected, when no record has the
  // focus, or when the focused record has no focusable cells. KeyDown then lets the base have the
  // key.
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
    // Scrolling and moving the focus can end with the view destroyed, so the watch is asked after
    // each such call. Key is set to 0 on those exits, which marks it as used up and keeps callers
    // from acting on it.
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
    // A false result can also come from a call during which the view went away, so this is checked
    // again before the base method is entered.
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
  // The base goes first and may consume the key by zeroing it; the switch below handles what is
  // left over.
  if (watch.Gone() || Key == 0) return;
  TShiftState shift = qcGridTableViewControllerDetail::ReducedShift(Shift);
  TqcGridTableView* view = GridView();
  switch (Key) {
    case VK_LEFT:
      // SetLeftPos clamps its argument, so the steps here and in Scroll need no range check of
      // their own.
      SetLeftPos(FLeftPos - qcGridHorzScrollStep);
      break;
    case VK_RIGHT:
      SetLeftPos(FLeftPos + qcGridHorzScrollStep);
      break;
    case VK_HOME:
    case VK_END: {
      bool home = Key == VK_HOME;
      TqcCustomGridRecord* record = GetFocusedRecord();
      // Without Ctrl, Home and End move between the cells of the focused row. With Ctrl, or when
      // the row has no cells to focus, they go to the first or last record instead.
      if (!(shift & ssCtrl) && view->OptionsSelection()->CellSelect() && record && record->HasCells() &&
          record->CanFocusCells()) {
        bool cycle = false;
        // The search starts just outside the valid indexes so that the outermost item is itself a
        // candidate. With 5 visible items Home starts at -1 and goes forward, End starts at 5 and
        // goes backward. A negative result leaves the focused item as it is.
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
      // Alt with Up or Down moves nothing here, and Key keeps its value.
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

// ---------------------------------------------------------------- mouse

void TqcGridTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The press is classified before the base handles it, because the base may move the focus,
  // rebuild the records or destroy the view. Only plain values and the column pointer are carried
  // across that call.
  TqcGridViewWatch watch(GridView());
  TqcCustomGridHitTest* hit = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  // the shared hit test moves on with the next test: what matters is copied now
  int code = hit ? hit->HitTestCode() : 0;
  TqcGridColumn* column = nullptr;
  int containerKind = 0;
  // The column is set only here, and the sizing edge and filter button branches below need it too.
  // They depend on their hit tests passing this cast as kinds of header hit test.
  if (auto* headerHit = dynamic_cast<TqcGridColumnHeaderHitTest*>(hit)) {
    column = headerHit->Column;
    containerKind = headerHit->ColumnContainerKind;
  }
  // the row's layout toggles it on its expand button; a double click
  // elsewhere on a row that can expand toggles it here
  bool onRow = hit && code != TqcGridExpandButtonHitTest::kHitTestCode;
  // The index is kept rather than the record pointer, since an index can be looked up again after
  // the base call. -1 means that the press was not on a record, or was on its expand button.
  int recordIndex = -1;
  if (auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hit); recordHit && onRow)
    if (TqcCustomGridRecord* record = recordHit->GridRecord()) recordIndex = record->Index();
  bool groupRow = recordIndex >= 0 && dynamic_cast<TqcGridGroupRow*>(GetRecord(recordIndex)) != nullptr;
  bool left = Button == mbLeft;
  bool dblClick = (Shift & ssDouble) != 0;
  // Remembered for MouseUp, which reports a click only if the release lands on the same button.
  // Any other press resets it to 0.
  FPressedFilterBarButton = left && qcGridTableViewControllerDetail::IsFilterBarButton(code) ? code : 0;
  TqcCustomGridTableController::MouseDown(Button, Shift, X, Y);
  if (watch.Gone() || !left) return;
  if (code == TqcGridColumnHeaderHitTest::kHitTestCode && column && !dblClick &&
      (containerKind == cckHeader || containerKind == cckGroupByBox)) {
    // The press only marks the header; sorting waits for MouseUp, so the user can still move off
    // the header to avoid it.
    SetPressedColumn(column);
    column->DoHeaderClick();
    return;
  }
  if (code == TqcGridColumnHeaderHorzSizingEdgeHitTest::kHitTestCode && column && dblClick) {
    column->ApplyBestFit();
    return;
  }
  if (code == TqcGridColumnHeaderFilterButtonHitTest::kHitTestCode && column && !dblClick) {
    if (auto pressed = qcGridTableControllerExtensions().FilterButtonPressed) pressed(this, column);
    return;
  }
  if (code == TqcGridRowSizingEdgeHitTest::kHitTestCode && dblClick) {
    // the height goes back to the one the view measures
    if (groupRow)
      GridView()->OptionsView()->SetGroupRowHeight(0);
    else
      GridView()->OptionsView()->SetDataRowHeight(0);
    return;
  }
  if (!dblClick || recordIndex < 0 || code == TqcGridRowSizingEdgeHitTest::kHitTestCode) return;
  // the record may have been made anew while the focus moved
  auto* row = dynamic_cast<TqcCustomGridRow*>(GetRecord(recordIndex));
  // The lookup gives null when the index no longer holds a row, and then nothing is toggled.
  if (row && row->ExpandOnDblClick()) row->SetExpanded(!row->Expanded());
}

void TqcGridTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcGridViewWatch watch(GridView());
  // Taken and cleared before the base runs, so the code lasts for one release at most and no early
  // return below leaves it behind.
  int pressedButton = FPressedFilterBarButton;
  FPressedFilterBarButton = 0;
  TqcCustomGridTableController::MouseUp(Button, Shift, X, Y);
  if (watch.Gone() || Button != mbLeft) return;
  if (TqcGridColumn* column = FPressedColumn) {
    TqcGridSite* site = Site();
    // Worked out before sorting, while the layout the user clicked on is still in place.
    bool stillOver = site && site->IsMouseInPressedArea(X, Y);
    try {
      if (stillOver && CanSortByClick(column)) SortByClick(column, Shift);
    } catch (...) {
      // Sorting can raise. The pressed mark is removed before the exception goes on, or the header
      // would stay pressed, but only if the view and this controller still exist.
      if (!watch.Gone()) SetPressedColumn(nullptr);
      throw;
    }
    if (watch.Gone()) return;
    SetPressedColumn(nullptr);
  }
  if (pressedButton) {
    TqcCustomGridHitTest* hit = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
    if (hit && hit->HitTestCode() == pressedButton)
      if (auto clicked = qcGridTableControllerExtensions().FilterBarButtonClicked) clicked(this, pressedButton);
  }
}

bool TqcGridTableController::CanSortByClick(TqcGridColumn* AColumn) {
  TqcGridTableView* view = GridView();
  // The column has to belong to this view, and three settings must agree: the column's CanSort,
  // its own Sorting option and the view's ColumnSorting option.
  return AColumn && AColumn->GridView() == view && AColumn->CanSort() && AColumn->Options()->Sorting() &&
         view->OptionsCustomize()->ColumnSorting();
}

void TqcGridTableController::SortByClick(TqcGridColumn* AColumn, TShiftState AShift) {
  TqcGridTableView* view = GridView();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  TqcCustomGrid* grid = view->Grid();
  TqcGridViewWatch watch(view);
  qcGridTableViewControllerDetail::THourglass hourglass;
  // the old sort goes and the new one comes in one update: the rows are
  // sorted once, when it ends; whatever raises, both brackets close
  if (grid) grid->BeginUpdate();
  dc->BeginUpdate();
  auto closeGrid = [&] {
    if (grid && !watch.Gone()) grid->EndUpdate();
  };
  try {
    // Ctrl removes the column from the sorting and leaves the other columns alone.
    if (AShift & ssCtrl) {
      AColumn->SetSortOrder(soNone);
    } else {
      // An unsorted column becomes ascending, an ascending one descending, and a descending one
      // ascending again. The new order is computed before ClearSorting, which could otherwise wipe
      // the state it depends on.
      TqcDataSortOrder order = AColumn->SortOrder() == soAscending ? soDescending : soAscending;
      // A plain click replaces the existing sort, while Shift adds this column to it. A grouped
      // column, whose GroupIndex is not -1, never clears the others.
      if (!(AShift & ssShift) && AColumn->GroupIndex() == -1) dc->ClearSorting(true);
      AColumn->SetSortOrder(order);
    }
  } catch (...) {
    // Errors raised while closing the brackets are swallowed here so that the first exception is
    // the one that reaches the caller.
    try {
      dc->EndUpdate();
    } catch (...) {
    }
    try {
      closeGrid();
    } catch (...) {
    }
    throw;
  }
  try {
    // This is where the postponed sort runs, so it can raise as well; the grid's bracket must
    // still be closed in that case.
    dc->EndUpdate();
  } catch (...) {
    try {
      closeGrid();
    } catch (...) {
    }
    throw;
  }
  closeGrid();
  if (!watch.Gone()) MakeFocusedRecordVisible();
}

void TqcGridTableController::DoCancelMode() {
  TqcCustomGridTableController::DoCancelMode();
  // With both marks cleared, a mouse release that arrives later neither sorts a column nor reports
  // a filter bar click.
  SetPressedColumn(nullptr);
  FPressedFilterBarButton = 0;
}

void TqcGridTableController::FocusLost() {
  // a view being destroyed loses the focus from its base destructor, when it
  // is no longer a table view: it is watched through the base
  TqcGridViewWatch watch(TqcGridViewHandler::GridView());
  // a drag the site runs ends with nothing changed when the focus goes
  CancelDragAndDrop();
  if (!watch.Gone()) TqcCustomGridTableController::FocusLost();
}

// ---------------------------------------------------------------- drags

bool TqcGridTableController::StartDragAndDrop(const TPoint& P) {
  // Cleared first, so that a press which starts no drag leaves no class from an earlier one
  // behind.
  FDragAndDropObjectClass = nullptr;
  TqcGridSite* site = Site();
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!site || !layout) return false;
  TqcCustomGridHitTest* hit = layout->GetHitTestAtXY(P.X, P.Y);
  if (!hit || !CanHandleHitTest(hit)) return false;
  TqcDragAndDropObjectClass objectClass = hit->DragAndDropObjectClass();
  if (!objectClass) return false;
  // a stale object of another kind goes before this press makes its own
  site->FinishDragAndDrop(false);
  // Set before the site is asked for its object, because this is the value that
  // GetDragAndDropObjectClass hands out. BeginColumnDrag keeps the same order.
  FDragAndDropObjectClass = objectClass;
  auto* object = dynamic_cast<TqcGridTableDragObject*>(site->GetDragAndDropObject());
  if (!object) return false;
  object->InitFromHitTest(P, hit);
  return true;
}

TqcDragAndDropObjectClass TqcGridTableController::GetDragAndDropObjectClass() { return FDragAndDropObjectClass; }

TqcGridTableDragObject* TqcGridTableController::DragAndDropObject() const {
  TqcGridSite* site = Site();
  return site ? dynamic_cast<TqcGridTableDragObject*>(site->DragAndDropObject()) : nullptr;
}

bool TqcGridTableController::BeginColumnDrag(TqcGridColumn* AColumn, int AContainerKind, const TPoint& AGrabOffset,
                                             const TSize& ACellSize) {
  TqcGridSite* site = Site();
  // This drag starts from code and not from a hit test, so the caller supplies the column, its
  // container and the grab offset. A column of another view is refused.
  if (!site || !site->HandleAllocated() || !AColumn || AColumn->GridView() != GridView()) return false;
  site->FinishDragAndDrop(false);
  FDragAndDropObjectClass = qcDragAndDropObjectClass<TqcGridColumnHeaderMovingObject>();
  auto* object = dynamic_cast<TqcGridColumnHeaderMovingObject*>(site->GetDragAndDropObject());
  if (!object) return false;
  object->InitColumn(AColumn, AContainerKind, AGrabOffset, ACellSize);
  site->BeginDragAndDrop();
  return site->DragAndDropState() == ddsInProcess;
}

void TqcGridTableController::CancelDragAndDrop() {
  TqcGridSite* site = Site();
  // Any state other than ddsNone is ended, including a drag that is prepared but not yet moving.
  // Edge scrolling stops even when there is no site.
  if (site && site->DragAndDropState() != ddsNone) site->FinishDragAndDrop(false);
  StopDragAndDropScrolling();
}

void TqcGridTableController::CheckDragAndDropScrolling(const TPoint& P) {
  TqcGridTableViewInfo* layout = ViewInfo();
  TqcGridScrollDirection direction = gsdNone;
  if (layout) {
    const TRect& data = layout->ClientBounds;
    // With bounds from 0 to 400 and a band of 20, a pointer at 19 scrolls left, 20 to 379 scrolls
    // nothing and 380 scrolls right. Points beyond the bounds count as well, so dragging outside
    // keeps scrolling.
    if (P.X < data.Left + qcGridDragScrollBand)
      direction = gsdLeft;
    else if (P.X >= data.Right - qcGridDragScrollBand)
      direction = gsdRight;
  }
  // While the pointer stays in the same band the timer is left alone, so mouse moves do not
  // disturb its interval.
  if (direction == FDragAndDropScrollDirection) return;
  FDragAndDropScrollDirection = direction;
  if (direction == gsdNone) {
    StopDragAndDropScrolling();
    return;
  }
  if (!FDragAndDropScrollTimer) {
    FDragAndDropScrollTimer = std::make_unique<TTimer>(nullptr);
    // Kept off until the interval and the handler are in place.
    FDragAndDropScrollTimer->SetEnabled(false);
    FDragAndDropScrollTimer->SetInterval(qcGridDragScrollInterval);
    FDragAndDropScrollTimer->OnTimer = [this](TObject*) { DragAndDropScrollTimerFired(); };
  }
  FDragAndDropScrollTimer->SetEnabled(true);
}

void TqcGridTableController::StopDragAndDropScrolling() {
  FDragAndDropScrollDirection = gsdNone;
  // a tick that ends the scrolling runs inside the timer: it is only stopped then
  if (FInDragAndDropScrollTick) {
    // The disabled timer object stays, and CheckDragAndDropScrolling switches it on again the next
    // time the pointer reaches an edge.
    if (FDragAndDropScrollTimer) FDragAndDropScrollTimer->SetEnabled(false);
  } else {
    FDragAndDropScrollTimer.reset();
  }
}

bool TqcGridTableController::CanDragAndDropScroll(TqcGridScrollDirection ADirection) {
  switch (ADirection) {
    case gsdLeft: return FLeftPos > 0;
    // With content 1000 wide and 400 visible, scrolling right is possible while the offset is
    // below 600. Content that fits gives a limit of 0, so neither horizontal direction can scroll.
    case gsdRight: return FLeftPos < std::max(0, ContentWidth() - VisibleWidth());
    case gsdUp: return TopRecordIndex() > 0;
    case gsdDown: return TopRecordIndex() < GetMaxTopRecordIndex();
    default: return false;
  }
}

void TqcGridTableController::DragAndDropScrollTimerFired() {
  TqcGridSite* site = Site();
  if (!site || site->DragAndDropState() != ddsInProcess) {
    StopDragAndDropScrolling();
    return;
  }
  TqcGridScrollDirection direction = FDragAndDropScrollDirection;
  // At the end of the range the tick does nothing, but the timer keeps running until the direction
  // changes or the drag ends.
  if (!CanDragAndDropScroll(direction)) return;
  TqcGridViewWatch watch(GridView());
  FInDragAndDropScrollTick = true;
  // Resets the flag on every way out, exceptions included. The flag is a controller field, so it
  // is left untouched once the view is gone. Declared after the watch, this object is destroyed
  // before it and can still ask it.
  struct TTickEnd {
    TqcGridViewWatch& Watch;
    bool& Flag;
    ~TTickEnd() {
      if (!Watch.Gone()) Flag = false;
    }
  } tickEnd{watch, FInDragAndDropScrollTick};
  // the image stays off the pixels while they move
  if (TqcGridTableDragObject* object = DragAndDropObject()) object->HideDragImage();
  switch (direction) {
    case gsdLeft: SetLeftPos(FLeftPos - qcGridHorzScrollStep); break;
    case gsdRight: SetLeftPos(FLeftPos + qcGridHorzScrollStep); break;
    case gsdUp: ScrollRecords(false, 1); break;
    case gsdDown: ScrollRecords(true, 1); break;
    default: break;
  }
  if (watch.Gone()) return;
  // The scrolled area is painted now, so that the drag image is drawn over up-to-date pixels.
  site->Update();
  if (watch.Gone()) return;
  // The object is fetched again because the drag may have ended while the view scrolled.
  if (TqcGridTableDragObject* object = DragAndDropObject()) object->ShowDragImage();
  if (site->DragAndDropState() == ddsInProcess) {
    bool accepted = false;
    // The mouse may be still while the columns move under it, so the drag step is repeated at the
    // current cursor position to bring its target up to date.
    site->DragAndDrop(site->ScreenToClient(qcGetCursorPos()), accepted);
  }
}

// ---------------------------------------------------------------- customization form and filter drop-down

void TqcGridTableController::SetCustomization(bool Value) {
  if (Value == Customization()) return;
  TqcGridTableView* view = GridView();
  TqcGridViewWatch watch(view);
  if (Value) {
    auto create = qcGridTableControllerExtensions().CreateCustomizationForm;
    if (!create) return;
    // The form is held locally until it is known that one was made and that the view survived; an
    // early return destroys it.
    std::unique_ptr<TCustomForm> form(create(this));
    if (!form || watch.Gone()) return;
    TRect bounds = FCustomizationFormBounds;
    // Without remembered bounds the form sits in the grid's lower right corner. If that corner is
    // at 1000, 700 on the screen, the form covers 820, 400 to 1000, 700. With no window to
    // measure, it starts at 0, 0.
    if (bounds.IsEmpty()) {
      TqcCustomGrid* grid = view->Grid();
      TPoint corner = grid && grid->HandleAllocated()
                          ? grid->ClientToScreen(TPoint(grid->ClientWidth(), grid->ClientHeight()))
                          : TPoint(qcGridTableViewControllerDetail::CustomizationFormWidth,
                                   qcGridTableViewControllerDetail::CustomizationFormHeight);
      bounds = TRect(corner.X - qcGridTableViewControllerDetail::CustomizationFormWidth,
                     corner.Y - qcGridTableViewControllerDetail::CustomizationFormHeight, corner.X, corner.Y);
    }
    form->SetBoundsRect(bounds);
    FCustomizationForm = std::move(form);
    FCustomizationForm->Show();
  } else {
    // Read before the form is destroyed, so that the next opening returns to the same place and
    // size.
    FCustomizationFormBounds = FCustomizationForm->BoundsRect();
    FCustomizationForm.reset();
  }
  if (watch.Gone()) return;
  if (TqcGridSite* site = Site()) site->InvalidateRect(site->ClientRect(), false);
  view->DoCustomization();
}

bool TqcGridTableController::IsPointInCustomizationForm(const TPoint& AScreenPos) {
  return FCustomizationForm && FCustomizationForm->Visible() && PtInRect(FCustomizationForm->BoundsRect(), AScreenPos);
}

void TqcGridTableController::SetFilterPopup(TObject* Value) {
  // The controller owns the popup, and a new value destroys the old one. Passing the current
  // object must do nothing: reset with the same pointer would delete it and keep a dangling
  // address.
  if (FFilterPopup.get() != Value) FFilterPopup.reset(Value);
}

void TqcGridTableController::SetPressedColumn(TqcGridColumn* Value) {
  if (FPressedColumn == Value) return;
  FPressedColumn = Value;
  if (TqcGridSite* site = Site()) site->InvalidateRect(site->ClientRect(), false);
}

void TqcGridTableController::ColumnRemoved(TqcGridColumn* AColumn) { ItemRemoved(AColumn); }

void TqcGridTableController::ItemRemoved(TqcCustomGridTableItem* AItem) {
  TqcCustomGridTableController::ItemRemoved(AItem);
  // the item may be half destroyed: addresses are compared, nothing is asked of it
  auto same = [AItem](TqcGridColumn* AColumn) { return AColumn && static_cast<TqcCustomGridTableItem*>(AColumn) == AItem; };
  // The fields are cleared directly and not through SetPressedColumn, so no repaint is requested
  // in the middle of a removal.
  if (same(FPressedColumn)) FPressedColumn = nullptr;
  if (same(FSizingColumn)) FSizingColumn = nullptr;
  TqcGridTableDragObject* object = DragAndDropObject();
  // A drag must not go on holding a column that is about to disappear.
  if (object && same(object->DraggedColumn())) CancelDragAndDrop();
}

// ---------------------------------------------------------------- LeftPos

int TqcGridTableController::ContentWidth() {
  TqcGridTableViewInfo* layout = ViewInfo();
  // Without a layout both widths are 0, so SetLeftPos can then only arrive at 0.
  return layout ? std::max(0, layout->ContentWidth()) : 0;
}

int TqcGridTableController::VisibleWidth() {
  TqcGridTableViewInfo* layout = ViewInfo();
  return layout ? std::max(0, layout->DataWidth()) : 0;
}

void TqcGridTableController::SetLeftPos(int Value) {
  int maxPos = std::max(0, ContentWidth() - VisibleWidth());
  // With content 1000 wide and 400 visible, a request for 700 becomes 600 and one for -20 becomes
  // 0. Content narrower than the view always gives 0.
  Value = std::max(0, std::min(Value, maxPos));
  if (Value == FLeftPos) return;
  TqcGridTableView* view = GridView();
  // Old minus new: going from 100 to 130 gives -30, which shifts the content to the left. FLeftPos
  // is updated before the view is moved or laid out, so code running from there sees the new
  // offset.
  int dx = FLeftPos - Value;
  FLeftPos = Value;
  TqcGridViewWatch watch(view);
  TqcGridTableViewInfo* layout = ViewInfo();
  // Moving the existing layout avoids building a new one; where that is not possible the whole
  // view is laid out again.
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
  // Take data from 0 to 400. A column at 450 to 500 adds 100 to the offset. One at 100 to 600
  // first adds 200, which would put its left edge at -100, so 100 is taken back and the column
  // starts at 0.
  if (cell->Bounds.Left - (pos - FLeftPos) < data.Left) pos -= data.Left - (cell->Bounds.Left - (pos - FLeftPos));
  SetLeftPos(pos);
}

void TqcGridTableController::AfterLayoutChanged() {
  TqcCustomGridTableController::AfterLayoutChanged();
  // a wider view or narrower columns leave less to scroll: the offset the
  // next layout uses is kept within the new range
  int maxPos = std::max(0, ContentWidth() - VisibleWidth());
  if (FLeftPos > maxPos) {
    // Stored before LayoutChanged, which may lead back into this method: the second pass then
    // finds the offset within range and stops. For content of 1000, widening the view from 400 to
    // 700 lowers an offset of 600 to 300.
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
  // The maximum is inclusive. For content of 1000 and a page of 400 the range is 0 to 999, and the
  // furthest thumb position is 600, the same limit that SetLeftPos enforces.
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
    // The offset actually reached is handed back, so a position beyond the range does not stay in
    // the scroll bar.
    if (!watch.Gone()) AScrollPos = FLeftPos;
    return;
  }
  // In grid mode the records move only when the thumb is released, at scPosition; otherwise they
  // follow it while it is dragged, at scTrack.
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
  // The records may have stopped short of the request, so the real position is reported and the
  // bars are refreshed from it.
  AScrollPos = GetScrollBarPos();
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
}
