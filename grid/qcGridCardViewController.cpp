// The card view's controller: keys, scrolling by card columns or rows, and
// sizing the cards by their separators.
#include "grid/qcGridCardViewController.h"

#include <algorithm>

#include "controls/qcDBData.h"
#include "grid/qcGridCardViewInfo.h"

namespace qcGridCardViewControllerDetail {

// Keeps only Shift, Alt and Ctrl, so comparing the result with 0 means none of the three is held,
// whatever other bits the state carries.
TShiftState ReducedShift(TShiftState AShift) { return AShift & (ssShift | ssAlt | ssCtrl); }

// Posted to the controller's own window: size the grid-mode window anew.
constexpr UINT UpdateGridModeBufferCountMessage = WM_USER + 1;

}  // namespace qcGridCardViewControllerDetail


// ---------------------------------------------------------------- layout implementations

int TqcGridCardViewControllerImpl::LineStep() {
  TqcGridCardsViewInfo* cards = FController->CardsViewInfo();
  // Never below 1, also with no layout to ask: MakeRecordVisible divides by this step, and a step
  // of 0 would leave the scrolling keys without effect.
  return std::max(1, cards ? cards->LineStep() : 1);
}

void TqcGridCardViewControllerImpl::FocusEnd(bool AForward) {
  if (AForward)
    FController->FocusLastRecord(false);
  else
    FController->FocusFirstRecord(false);
}

// Gets the keys DoKeyDown did not use up on the rows of the focused card, so everything here moves
// the focus from card to card. The key itself is left as it came.
void TqcGridCardViewControllerImpl::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_HOME:
    case VK_END:
      FocusEnd(Key == VK_END);
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // An arrow with Alt held moves nothing, while Shift and Ctrl make no difference here.
      if (qcGridCardViewControllerDetail::ReducedShift(Shift) & ssAlt) break;
      bool forward = Key == VK_RIGHT || Key == VK_DOWN;
      // The layout decides which arrows cross to the neighbouring column or row of cards. The
      // other pair steps through the records in their order.
      if (IsNeighbourKey(Key))
        FocusNeighbour(forward);
      else if (forward)
        FController->FocusNextRecord(false);
      else
        FController->FocusPrevRecord(false);
      break;
    }
    default:
      break;
  }
}

// Moves to the card column beside the focused card, to the card level with it. The steps are:
// scroll one column if the focus is at the edge, find the focused card again, then pick a card in
// the neighbouring column.
void TqcGridCardViewControllerHorizontalImpl::FocusNeighbour(bool AForward) {
  TqcGridCardViewController* controller = Controller();
  TqcGridViewWatch watch(controller->GridView());
  TqcGridCardViewInfo* card = controller->FocusedCard();
  TqcGridCardsViewInfo* cards = controller->CardsViewInfo();
  // With no focused card in the layout there is no place to measure from, so the focus simply
  // moves by one record.
  if (!card || !cards || !card->GridRecord()) {
    if (AForward)
      controller->FocusNextRecord(false);
    else
      controller->FocusPrevRecord(false);
    return;
  }
  int column = card->ColumnIndex;
  // The column, top and index are copied now because scrolling may lay the cards out anew, after
  // which the card pointer must not be used.
  int top = card->Bounds.Top;
  int focusedIndex = card->GridRecord()->Index();
  // at the edge of what is shown the cards move by one column first, once
  bool atEdge = AForward ? column >= std::max(0, cards->LastFullyVisibleColumn()) : column <= 0;
  // When nothing could be scrolled, the column stays as it was and the range check below sends the
  // focus to the first or last record.
  if (atEdge && controller->ScrollLine(AForward)) {
    if (watch.Gone()) return;
    cards = controller->CardsViewInfo();
    if (!cards) return;
    TqcGridCardViewInfo* again = cards->FindCard(focusedIndex);
    // If the focused card was scrolled out of the layout, the column is set just outside it: going
    // forward, -1 makes column 0 the target, and going back, the column count makes the last
    // column the target.
    column = again ? again->ColumnIndex : (AForward ? -1 : cards->ColumnCount());
  }
  int target = column + (AForward ? 1 : -1);
  if (target < 0 || target >= cards->ColumnCount()) {
    FocusEnd(AForward);
    return;
  }
  TqcGridCardViewColumn* neighbour = cards->Column(target);
  TqcGridCardViewInfo* chosen = nullptr;
  // Takes the first card that ends below the top of the old one. With the old top at 120 and
  // neighbours ending at 100, 210 and 320, the second is chosen; one ending exactly at 120 would
  // be passed over.
  for (int i = 0; i < neighbour->Count() && !chosen; ++i)
    if (TqcGridCardViewInfo* candidate = neighbour->Cards(i); candidate && candidate->Bounds.Bottom > top)
      chosen = candidate;
  // A column too short to reach that height gives its last card.
  if (!chosen) chosen = neighbour->LastCard();
  if (chosen && chosen->GridRecord()) controller->FocusRecord(chosen->GridRecord()->Index(), false);
}

// Works on record indexes instead of card positions: the card above or below is one line step
// away. With a step of 3, record 4 leads to 7 going down and to 1 going up.
void TqcGridCardViewControllerVerticalImpl::FocusNeighbour(bool AForward) {
  TqcGridCardViewController* controller = Controller();
  TqcCustomGridRecord* record = controller->GetFocusedRecord();
  if (!record) {
    FocusEnd(AForward);
    return;
  }
  TqcGridViewWatch watch(controller->GridView());
  int step = LineStep();
  long long target = (long long)record->Index() + (AForward ? step : -step);
  int top = controller->TopRecordIndex();
  TqcGridCardsViewInfo* cards = controller->CardsViewInfo();
  long long last = (long long)top + (cards ? std::max(1, cards->VisibleCount()) : 1) - 1;
  // Scrolls by one whole line before focusing when the target lies outside the records shown. With
  // top 6 and 6 visible, the shown range is 6 to 11, so target 12 scrolls forward.
  if (target < top || target > last) controller->ScrollLine(AForward);
  // Scrolling can end in the view being destroyed; the controller must not be touched after that.
  if (watch.Gone()) return;
  TqcCustomGridTableViewData* data = controller->GridView()->ViewData();
  int count = data ? data->RecordCount() : 0;
  // A step past either end goes to the end itself: with 10 records and a step of 3, going down
  // from record 8 gives 11 and so focuses the last record.
  if (target < 0 || target >= count)
    FocusEnd(target >= count);
  else
    controller->FocusRecord(int(target), false);
}

// ---------------------------------------------------------------- the controller

TqcGridCardViewController::TqcGridCardViewController(TqcCustomGridView* AGridView)
    : TqcCustomGridTableController(AGridView) {
  // FImpl has to exist before any key, scroll or scroll bar request, as those methods use it
  // without a check.
  LayoutDirectionChanged();
}

TqcGridCardViewController::~TqcGridCardViewController() {
  // an update still posted goes with the window
  if (FGridModeBufferCountUpdateWindow) DeallocateHWnd(FGridModeBufferCountUpdateWindow);
}

// Null when the view is not a card view, which includes a view already in the destructor of its
// base class.
TqcGridCardView* TqcGridCardViewController::GridView() const {
  return dynamic_cast<TqcGridCardView*>(TqcGridViewHandler::GridView());
}

// Must run whenever the view's direction changes. The old implementation is replaced first, since
// the kind of scroll bar is taken from the new one. Without a card view the horizontal one is
// used.
void TqcGridCardViewController::LayoutDirectionChanged() {
  TqcGridCardView* view = GridView();
  if (view && view->LayoutDirection() == ldVertical)
    FImpl = std::make_unique<TqcGridCardViewControllerVerticalImpl>(this);
  else
    FImpl = std::make_unique<TqcGridCardViewControllerHorizontalImpl>(this);
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
}

// May lay the view out as a side effect, so cards and columns obtained before a call should be
// fetched again after it.
TqcGridCardsViewInfo* TqcGridCardViewController::CardsViewInfo() {
  auto* layout = dynamic_cast<TqcGridCardViewViewInfo*>(ViewInfo());
  if (!layout) return nullptr;
  TqcGridCardsViewInfo* cards = layout->CardsViewInfo();
  // a scroll made just now may not be laid out yet
  bool stale = !cards || cards->TopRecordIndex != std::max(0, TopRecordIndex()) ||
               layout->LayoutDirection() != GridView()->LayoutDirection();
  // A layout already being calculated is not started a second time from inside itself, and one
  // without bounds has nothing to calculate. In those cases the caller gets the cards as they are,
  // possibly null.
  if (stale && !layout->IsCalculating && layout->FirstRecordIndex < 0 && !layout->SiteBounds.IsEmpty()) {
    layout->Calculate(layout->SiteBounds);
    cards = layout->CardsViewInfo();
  }
  return cards;
}

// Null also when the focused record exists but its card is not among those laid out, for example
// after scrolling away from it.
TqcGridCardViewInfo* TqcGridCardViewController::FocusedCard() {
  TqcCustomGridRecord* record = GetFocusedRecord();
  TqcGridCardsViewInfo* cards = record ? CardsViewInfo() : nullptr;
  return cards ? cards->FindCard(record->Index()) : nullptr;
}

// Tells whether the top record really moved, which FocusNeighbour needs to distinguish a scroll
// from standing at the end of the records.
bool TqcGridCardViewController::ScrollLine(bool AForward) {
  int before = TopRecordIndex();
  ScrollRecords(AForward, FImpl->LineStep());
  return TopRecordIndex() != before;
}

// The search begins beside the given index, so -1 going forward starts at row 0 and the row count
// going back starts at the last row. It skips rows that refuse the focus and does not wrap round.
TqcCustomGridTableItem* TqcGridCardViewController::FindFocusableRow(int AVisibleIndex, bool AForward) {
  TqcGridCardView* view = GridView();
  for (int i = AVisibleIndex + (AForward ? 1 : -1); i >= 0 && i < view->VisibleItemCount(); i += AForward ? 1 : -1)
    if (view->VisibleItems(i)->CanFocus()) return view->VisibleItems(i);
  return nullptr;
}

void TqcGridCardViewController::DoKeyDown(Word& Key, TShiftState Shift) {
  TqcGridViewWatch watch(GridView());
  TqcCustomGridTableController::DoKeyDown(Key, Shift);
  // The inherited handling comes first; a key it has set to 0 is used up, and the view may be gone
  // by then.
  if (watch.Gone() || Key == 0) return;
  TShiftState shift = qcGridCardViewControllerDetail::ReducedShift(Shift);
  if (GetFocusedRecord()) {
    TqcCustomGridTableItem* focused = FocusedItem();
    TqcCustomGridTableItem* row = nullptr;
    if (focused && Key == VK_ESCAPE) {
      // the card keeps the focus
      SetFocusedItem(nullptr);
      Key = 0;
      return;
    }
    // Inside a card, Home and End go to the first and last focusable row. The key is used up even
    // if no such row is found, so it never jumps to another card; with Ctrl or Shift held it does
    // reach the layout.
    if (focused && shift == 0 && (Key == VK_HOME || Key == VK_END)) {
      bool home = Key == VK_HOME;
      row = FindFocusableRow(home ? -1 : GridView()->VisibleItemCount(), home);
      if (row) SetFocusedItem(row);
      Key = 0;
      return;
    }
    if (focused && shift == 0 && (Key == VK_UP || Key == VK_DOWN)) {
      row = FindFocusableRow(focused->VisibleIndex(), Key == VK_DOWN);
      // At the first or last focusable row no row is found and the key stays alive, so the layout
      // implementation below moves the focus to another card.
      if (row) {
        SetFocusedItem(row);
        Key = 0;
        return;
      }
    }
    // F2 enters a card that is focused as a whole, at its first focusable row.
    if (!focused && shift == 0 && Key == VK_F2) {
      row = FindFocusableRow(-1, true);
      if (row) {
        SetFocusedItem(row);
        Key = 0;
        return;
      }
    }
  }
  FImpl->KeyDown(Key, Shift);
}

// Claims the same keys that the layout implementations handle in KeyDown; the two lists have to
// stay in step.
bool TqcGridCardViewController::IsKeyForController(Word Key) {
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
      return true;
    default:
      return TqcCustomGridTableController::IsKeyForController(Key);
  }
}

// ---------------------------------------------------------------- grid mode

void TqcGridCardViewController::PostGridModeBufferCountUpdate() {
  TqcGridCardView* view = GridView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  // One posted message is enough for many requests, so further calls do nothing until it has been
  // handled.
  if (!dc || !dc->IsGridMode() || FGridModeBufferCountUpdatePending) return;
  if (!FGridModeBufferCountUpdateWindow)
    FGridModeBufferCountUpdateWindow = AllocateHWnd([this](TMessage& M) { GridModeBufferCountUpdateWndProc(M); });
  // The flag takes the result of the post: if posting fails it stays false, and the next request
  // tries again.
  FGridModeBufferCountUpdatePending =
      PostMessage(FGridModeBufferCountUpdateWindow, qcGridCardViewControllerDetail::UpdateGridModeBufferCountMessage);
}

void TqcGridCardViewController::GridModeBufferCountUpdateWndProc(TMessage& M) {
  if (M.Msg != qcGridCardViewControllerDetail::UpdateGridModeBufferCountMessage) {
    M.Result = DefWindowProc(FGridModeBufferCountUpdateWindow, M.Msg, M.WParam, M.LParam);
    return;
  }
  M.Result = 0;
  // Cleared before the update, so that a request made while it runs can post a new message.
  FGridModeBufferCountUpdatePending = false;
  TqcGridCardView* view = GridView();
  // grid mode may have ended since the update was posted
  auto* dc = view ? dynamic_cast<TqcDBDataController*>(view->TqcCustomGridView::DataController()) : nullptr;
  if (dc && dc->IsGridMode()) dc->UpdateGridModeBufferCount();
}

// ---------------------------------------------------------------- scrolling

void TqcGridCardViewController::InitScrollBarsParameters() {
  TqcGridSite* site = Site();
  auto* layout = dynamic_cast<TqcGridCardViewViewInfo*>(ViewInfo());
  if (!site || !layout) return;
  TScrollBarKind kind = FImpl->ScrollBarKind();
  // Only one direction scrolls, so the other bar gets the empty range 0 to 0.
  site->SetScrollBarInfo(kind == sbHorizontal ? sbVertical : sbHorizontal, 0, 0, 1, 1, 0, false, true);
  TqcGridCardsViewInfo* cards = layout->CardsViewInfo();
  int step = cards ? std::max(1, cards->LineStep()) : 1;
  // the cards of the layout just made (counting anew would lay the view out
  // again from inside its own layout)
  int page = std::max(1, layout->VisibleRecordCount());
  // Positions are record indexes: 10 records give the range 0 to 9, and one line moves by a whole
  // column or row of cards.
  site->SetScrollBarInfo(kind, 0, GetScrollBarRecordCount() - 1, step, page, GetScrollBarPos(), true, true);
}

void TqcGridCardViewController::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  if (AScrollBarKind != FImpl->ScrollBarKind()) return;
  TqcGridViewWatch watch(GridView());
  bool gridMode = GridView()->DataController()->IsGridMode();
  switch (AScrollCode) {
    case scLineUp:
      ScrollLine(false);
      break;
    case scLineDown:
      ScrollLine(true);
      break;
    case scPageUp:
      ScrollPage(false);
      break;
    case scPageDown:
      ScrollPage(true);
      break;
    // In grid mode the position is taken when the thumb is let go, otherwise during the drag; the
    // other one of the two codes is ignored.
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
  // Hands back the position actually reached, which may differ from the one asked for.
  AScrollPos = GetScrollBarPos();
  if (TqcGridSite* site = Site()) site->UpdateScrollBars();
}

int TqcGridCardViewController::GetVisibleRecordCount(int AFirstIndex, bool ADownwards) {
  TqcCustomGridTableViewData* data = GridView()->ViewData();
  int count = data ? data->RecordCount() : 0;
  // Besides rejecting a bad index, this keeps the available count at 1 or more, which the clamp
  // below needs for a valid range.
  if (AFirstIndex < 0 || AFirstIndex >= count) return 0;
  int available = ADownwards ? count - AFirstIndex : AFirstIndex + 1;
  // cards of one height fit the same number from any record on
  auto* layout = dynamic_cast<TqcGridCardViewViewInfo*>(ViewInfo());
  // Read straight from the layout, not through CardsViewInfo of this class, which could start a
  // new calculation.
  TqcGridCardsViewInfo* cards = layout ? layout->CardsViewInfo() : nullptr;
  if (cards && cards->Capacity() > 0) return std::clamp(cards->Capacity(), 1, available);
  return TqcCustomGridTableController::GetVisibleRecordCount(AFirstIndex, ADownwards);
}

// Moves the top record by whole lines and by no more of them than needed, so the cards keep their
// places within a column or row.
void TqcGridCardViewController::MakeRecordVisible(TqcCustomGridRecord* ARecord) {
  if (!ARecord || !AllowMakeVisible()) return;
  int index = ARecord->Index();
  if (index < 0) return;
  if (TopRecordIndex() < 0) RecheckTopRecord();
  int top = TopRecordIndex();
  if (top < 0) return;
  long long step = FImpl->LineStep();
  if (index < top) {
    // Rounded up to whole lines: with top 9, step 3 and index 4, the distance 5 takes 2 lines and
    // the new top is 3.
    long long lines = (top - index + step - 1) / step;
    SetTopRecordIndex(int(std::max(0LL, top - lines * step)));
    return;
  }
  int visible = GetVisibleRecordCount(top, true);
  if (visible <= 0) return;
  long long last = (long long)top + visible - 1;
  if (index <= last) return;
  // The same rounding measured from the last visible record: with top 0, 6 visible and step 3,
  // index 7 is 2 past the end, so one line is enough and the top becomes 3.
  long long lines = (index - last + step - 1) / step;
  SetTopRecordIndex(int(std::min<long long>(top + lines * step, INT32_MAX)));
}

// ---------------------------------------------------------------- sizing

bool TqcGridCardViewController::StartDragAndDrop(const TPoint& P) {
  FDragAndDropObjectClass = nullptr;
  TqcGridSite* site = Site();
  TqcCustomGridViewInfo* layout = ViewInfo();
  if (!site || !layout) return false;
  auto* hit = dynamic_cast<TqcGridCardViewSeparatorHitTest*>(layout->GetHitTestAtXY(P.X, P.Y));
  if (!hit) return false;
  // a stale object of another kind goes before this press makes its own
  site->FinishDragAndDrop(false);
  // Set before the site is asked for its drag object, and cleared at the start so that a press
  // elsewhere leaves no class behind.
  FDragAndDropObjectClass = hit->DragAndDropObjectClass();
  auto* object = dynamic_cast<TqcGridCardSizingObject*>(site->GetDragAndDropObject());
  if (!object) return false;
  object->InitFromHitTest(hit);
  return true;
}

// Finishes the drag as not accepted, the case in which EndDragAndDrop restores the card width.
void TqcGridCardViewController::CancelSizing() {
  TqcGridSite* site = Site();
  if (site && site->DragAndDropState() != ddsNone) site->FinishDragAndDrop(false);
}

void TqcGridCardViewController::DoCancelMode() {
  TqcCustomGridTableController::DoCancelMode();
  CancelSizing();
}

void TqcGridCardViewController::FocusLost() {
  // the view may be going: it is watched through its base
  TqcGridViewWatch watch(TqcGridViewHandler::GridView());
  CancelSizing();
  if (!watch.Gone()) TqcCustomGridTableController::FocusLost();
}

void TqcGridCardSizingObject::InitFromHitTest(TqcCustomGridHitTest* AHitTest) {
  // A hit test without an index holds -1; raising it to 0 keeps the divisor in DragAndDrop at 1 or
  // more.
  if (auto* hit = dynamic_cast<TqcGridCardViewSeparatorHitTest*>(AHitTest)) FSeparatorIndex = std::max(0, hit->Index);
}

TqcGridCardView* TqcGridCardSizingObject::GridView() const {
  auto* site = dynamic_cast<TqcGridSite*>(Control());
  return site ? dynamic_cast<TqcGridCardView*>(site->GridView()) : nullptr;
}

void TqcGridCardSizingObject::BeginDragAndDrop() {
  // the drag takes the mouse over from the pressed cell, which the live
  // layout frees
  Control()->SetMouseCaptureObject(nullptr);
  // Start position and width are noted once, and each move is computed from them, so rounding does
  // not add up during the drag.
  FStartX = CurMousePos().X;
  TqcGridCardView* view = GridView();
  FOriginalCardWidth = view ? view->OptionsView()->CardWidth() : 0;
  TqcCustomGridDragAndDropObject::BeginDragAndDrop();
}

void TqcGridCardSizingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  // With separator index 2, three card columns lie to its left: moving 30 pixels right widens each
  // card by 10, say from 200 to 210, and the separator stays under the mouse.
  if (TqcGridCardView* view = GridView()) {
    // the card columns left of the separator share the movement
    long long width = FOriginalCardWidth + ((long long)P.X - FStartX) / (FSeparatorIndex + 1LL);
    view->OptionsView()->SetCardWidth(int(std::clamp<long long>(width, 0, qcGridCardMaxSize)));
  }
  Accepted = true;
  TqcCustomGridDragAndDropObject::DragAndDrop(P, Accepted);
}

void TqcGridCardSizingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridDragAndDropObject::EndDragAndDrop(Accepted);
  // The width was already applied while dragging, so an accepted drag has nothing left to do and
  // only a cancelled one puts the old width back.
  if (Accepted) return;
  if (TqcGridCardView* view = GridView()) view->OptionsView()->SetCardWidth(FOriginalCardWidth);
}
