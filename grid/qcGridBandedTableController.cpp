// The banded table view's controller, hit tests, drag objects and the bands
// page of its customization form.
#include "grid/qcGridBandedTableController.h"

#include <algorithm>
#include <climits>

#include "controls/qcControls.h"
#include "grid/qcGrid.h"
#include "platform/gui/Forms.h"

// Turns mouse and key input on a banded table view into moves and sizes of its bands and columns.
// A hit test offers the class of a drag object, and the controller replaces the table's column
// moving class with the banded one. While the mouse moves, the drag object asks the view's banded
// layout for rectangles and keeps a zone, a place or a size; bands and columns change when the
// drag ends. These changes run under a TqcGridViewWatch, so code that may free the view is
// followed by a test of Gone(). The controller holds bands and columns as plain pointers, which
// BandRemoved and ItemRemoved must clear.
const char* const sqcGridBandsPageCaption = "Bands";

namespace qcGridBandedTableControllerDetail {

// The band header strip takes a band drag this far above and below it.
constexpr int BandStripReach = 20;

// Null without a view, so callers test the answer before asking for rectangles.
IqcGridBandedLayout* LayoutOf(TqcGridBandedTableView* AView) { return AView ? AView->BandedLayout() : nullptr; }

// Also null when the view has a controller of another class; callers treat that like a missing
// view.
TqcGridBandedTableController* ControllerOf(TqcCustomGridView* AView) {
  return AView ? dynamic_cast<TqcGridBandedTableController*>(AView->Controller()) : nullptr;
}

// Function objects cannot be compared with each other, so the types of the callables they hold are
// compared instead. An empty class answers False, and so does a class made for any other drag
// object, even a descendant of the table's moving object.
bool IsTableColumnMovingClass(const TqcDragAndDropObjectClass& AClass) {
  static const TqcDragAndDropObjectClass table = qcDragAndDropObjectClass<TqcGridColumnHeaderMovingObject>();
  return AClass && AClass.target_type() == table.target_type();
}

// Drops mouse button and double-click bits, so that a key test sees nothing but the three modifier
// keys.
TShiftState ReducedShift(TShiftState AShift) { return AShift & (ssShift | ssAlt | ssCtrl); }

// A band header cell painted as the header paints it.
void PaintBandHeader(TqcCanvas* ACanvas, const TRect& R, TqcGridBand* ABand, TqcLookAndFeelPainterClass APainter,
                     bool AEndEllipsis, TqcButtonState AState = qcbsNormal) {
  TqcViewParams params;
  ABand->Styles()->GetHeaderParams(params);
  TqcBorders borders = APainter->HeaderBorders(0);
  TRect text = APainter->HeaderContentBounds(R, borders);
  // The text keeps 2 pixels of air inside the content bounds: content from (0, 0) to (100, 20)
  // leaves (2, 2) to (98, 18).
  InflateRect(text, -2, -2);
  APainter->DrawHeader(*ACanvas, R, text, 0, borders, AState, ABand->HeaderAlignmentHorz(),
                       ABand->HeaderAlignmentVert(), false, AEndEllipsis, ABand->Caption(), params.Font,
                       params.TextColor, params.Color);
}

}  // namespace qcGridBandedTableControllerDetail

using namespace qcGridBandedTableControllerDetail;

// ---------------------------------------------------------------- hit tests

TqcDragAndDropObjectClass TqcGridColumnHeaderVertSizingEdgeHitTest::DragAndDropObjectClass() {
  // The cast also gives null for a missing column, so one test covers no column, a column of
  // another class and a column whose height may not change.
  auto* column = dynamic_cast<TqcGridBandedColumn*>(Column);
  if (!column || !column->CanVertSize()) return nullptr;
  return qcDragAndDropObjectClass<TqcGridColumnVertSizingObject>();
}

TqcDragAndDropObjectClass TqcGridBandHeaderHitTest::DragAndDropObjectClass() {
  if (!Band || !Band->CanMove()) return nullptr;
  return qcDragAndDropObjectClass<TqcGridBandHeaderMovingObject>();
}

TqcDragAndDropObjectClass TqcGridBandHeaderSizingEdgeHitTest::DragAndDropObjectClass() {
  if (!Band || !Band->CanSize()) return nullptr;
  return qcDragAndDropObjectClass<TqcGridBandSizingObject>();
}

// ---------------------------------------------------------------- column moving

TqcGridBandedColumn* TqcGridBandedColumnHeaderMovingObject::BandedColumn() const {
  return dynamic_cast<TqcGridBandedColumn*>(Column());
}

TqcGridBandedTableView* TqcGridBandedColumnHeaderMovingObject::BandedView() const {
  return dynamic_cast<TqcGridBandedTableView*>(GridView());
}

// Translates a point into a drop place. Over a column header the place is before or after that
// column in its row; elsewhere in a band it is a new row. AZone may be partly filled when the
// answer is False, so a caller must not use it then.
bool TqcGridBandedColumnHeaderMovingObject::GetZone(const TPoint& P, TqcGridBandedColumnContainerZone& AZone) {
  AZone = TqcGridBandedColumnContainerZone();
  TqcGridBandedTableView* view = BandedView();
  TqcGridTableViewInfo* layout = ViewInfo();
  IqcGridBandedLayout* banded = LayoutOf(view);
  if (!view || !layout || !banded) return false;
  TqcCustomGridHitTest* hit = layout->GetHitTestAtXY(P.X, P.Y);
  if (auto* header = dynamic_cast<TqcGridColumnHeaderHitTest*>(hit)) {
    auto* column = dynamic_cast<TqcGridBandedColumn*>(header->Column);
    // Column headers outside the header area, such as those in the group-by box, are no place in a
    // band, and neither is a column without a band.
    if (header->ColumnContainerKind != cckHeader || !column || !column->Band()) return false;
    TRect bounds = banded->ColumnHeaderBounds(column);
    AZone.Column = column->Index();
    AZone.Band = column->Band();
    AZone.RowIndex = column->Position()->VisibleRowIndex();
    // The middle of the header decides the side. For a header from 100 to 160 the middle is 130: x
    // = 129 gives the column's own place, x = 130 the place after it.
    AZone.ColIndex = column->Position()->VisibleColIndex() + (P.X >= (bounds.Left + bounds.Right) / 2 ? 1 : 0);
    return AZone.RowIndex >= 0 && AZone.ColIndex >= 0;
  }
  auto* bandHit = dynamic_cast<TqcGridBandHitTest*>(hit);
  // This test comes after the one for column headers, so a point on a header does not end up as a
  // new row.
  if (!bandHit || !bandHit->Band || bandHit->VisibleRowIndex < 0) return false;
  int rowCount = bandHit->Band->Rows()->VisibleCount();
  AZone.Band = bandHit->Band;
  // The new row goes below the row that was hit. With 3 visible rows, row 1 gives place 2, between
  // the second and the third; row 2 and anything beyond give place 3, after the last.
  AZone.RowIndex = bandHit->VisibleRowIndex >= rowCount ? rowCount : bandHit->VisibleRowIndex + 1;
  AZone.ColIndex = 0;
  return true;
}

// A band that holds its own columns only is closed both ways: no foreign column enters and none of
// its own leaves for another band. Moves inside the column's own band pass, and a column without a
// band is stopped only by the option of the target.
bool TqcGridBandedColumnHeaderMovingObject::IsZoneAccepted(const TqcGridBandedColumnContainerZone& AZone) {
  TqcGridBandedColumn* column = BandedColumn();
  if (!column || !AZone.Band) return false;
  TqcGridBand* own = column->Band();
  bool holds = AZone.Band->Options()->HoldOwnColumnsOnly() || (own && own->Options()->HoldOwnColumnsOnly());
  return !holds || AZone.Band == own;
}

// Tells whether a drop on the zone would alter anything. The drag cursor, the arrows and the drop
// itself all rely on it, so they agree on the places that do nothing.
bool TqcGridBandedColumnHeaderMovingObject::IsZoneChange(const TqcGridBandedColumnContainerZone& AZone) {
  TqcGridBandedColumn* column = BandedColumn();
  if (!column || !AZone.Band) return false;
  // A column from the group-by box changes even when it returns to its old place, because
  // DropOnHeader also takes it out of the grouping.
  if (column->Band() != AZone.Band || SourceKind() == cckGroupByBox) return true;
  int row = column->Position()->VisibleRowIndex();
  int col = column->Position()->VisibleColIndex();
  // A column without a visible place is shown by the drop, so every zone changes something.
  if (row < 0 || col < 0) return true;
  if (AZone.IsNewRow()) {
    TqcGridBandRow* own = column->Position()->Row();
    // A column that shares its row is split off by a new row at any place. One alone in row 2
    // stays where it is for the new row places 2 and 3, just above and just below itself; 1 or 4
    // moves it.
    return (own && own->VisibleCount() > 1) || AZone.RowIndex < row || AZone.RowIndex > row + 1;
  }
  // Places before and after the column itself change nothing. For a column at place 1 these are 1
  // and 2, while 0 and 3 in the same row move it.
  return AZone.RowIndex != row || AZone.ColIndex < col || AZone.ColIndex > col + 1;
}

void TqcGridBandedColumnHeaderMovingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  // the zone first: the arrows the base draws are this zone's
  TqcGridBandedColumnContainerZone zone;
  FHasZone = GetZone(P, zone) && IsZoneAccepted(zone);
  // A refused zone is reset in full, so no half-filled place from GetZone reaches the arrows or
  // the drop.
  FZone = FHasZone ? zone : TqcGridBandedColumnContainerZone();
  TqcGridColumnHeaderMovingObject::DragAndDrop(P, Accepted);
  TqcGridColumnMovingDestination destination = Destination();
  // Over the group-by box and the customization form the answer and the cursor of the base stand;
  // the band zone counts only elsewhere.
  if (destination == cmdGroupByBox || destination == cmdCustomizationForm) return;
  if (FHasZone) {
    // Replaces the answer of the base, which knows nothing of bands and rows. The cursor is set
    // again for the same reason.
    Accepted = IsZoneChange(FZone);
    Screen()->SetCursor(GetDragAndDropCursor(Accepted));
    // a fixed band does not scroll: no drag scrolling over it
    if (FZone.Band->FixedKind() != fkNone)
      if (TqcGridTableController* controller = Controller()) controller->StopDragAndDropScrolling();
    return;
  }
  // off every band: the column would be taken away
  Accepted = CanRemove();
  // The remove cursor announces what EndDragAndDrop does at such a point: it hides the column.
  Screen()->SetCursor(Accepted ? TCursor(crqcRemove) : GetDragAndDropCursor(false));
}

// Gives the line that the arrows mark. A new row gets a level line across the band with AVertical
// True; a place inside a row gets an upright line at a column edge with AVertical False. A drop
// that would change nothing gets no line.
bool TqcGridBandedColumnHeaderMovingObject::GetArrowsLine(TRect& ALine, bool& AVertical) {
  TqcGridColumnMovingDestination destination = Destination();
  if (destination == cmdGroupByBox) return TqcGridColumnHeaderMovingObject::GetArrowsLine(ALine, AVertical);
  if (!FHasZone || !IsZoneChange(FZone)) return false;
  TqcGridBandedTableView* view = BandedView();
  IqcGridBandedLayout* banded = LayoutOf(view);
  if (!banded) return false;
  if (FZone.IsNewRow()) {
    TRect rows = banded->BandRowsBounds(FZone.Band);
    int top = rows.Top;
    // A new row is marked at the lower edge of the row above it, so place 2 uses the bottom of row
    // 1. Place 0 has no row above and keeps the top of the rows area.
    if (FZone.RowIndex > 0) top = banded->BandRowBounds(FZone.Band, FZone.RowIndex - 1).Bottom;
    AVertical = true;
    ALine = TRect(rows.Left, top, rows.Right, top);
    return true;
  }
  TqcGridBandRows* rows = FZone.Band->Rows();
  if (FZone.RowIndex < 0 || FZone.RowIndex >= rows->VisibleCount()) return false;
  TqcGridBandRow* row = rows->VisibleItems(FZone.RowIndex);
  if (row->VisibleCount() == 0) return false;
  // The place after the last column has no column of its own. In a row of 3, place 3 takes the
  // right edge of column 2, while places 0 to 2 take the left edge of their own column.
  bool after = FZone.ColIndex >= row->VisibleCount();
  TRect cell = banded->ColumnHeaderBounds(row->VisibleItems(after ? row->VisibleCount() - 1 : FZone.ColIndex));
  int x = after ? cell.Right : cell.Left;
  AVertical = false;
  ALine = TRect(x, cell.Top, x, cell.Bottom);
  return true;
}

// Ends the drag in one of three ways: the base handles the group-by box and the form, a zone in a
// band goes to DropOnHeader, and a point off all bands hides the column if that is allowed.
void TqcGridBandedColumnHeaderMovingObject::EndDragAndDrop(bool Accepted) {
  TqcGridColumnMovingDestination destination = Destination();
  if (destination == cmdGroupByBox || destination == cmdCustomizationForm) {
    TqcGridColumnHeaderMovingObject::EndDragAndDrop(Accepted);
    return;
  }
  // the header is this object's: the table's drop to the header is left out
  TqcCustomGridMovingObject::EndDragAndDrop(Accepted);
  TqcGridBandedColumn* column = BandedColumn();
  TqcGridBandedTableView* view = BandedView();
  if (!Accepted || !column || !view) return;
  if (FHasZone) {
    if (IsZoneChange(FZone)) DropOnHeader();
    return;
  }
  if (!CanRemove()) return;
  // The position event is sent only if Visible really differs afterwards, so a column that was
  // already hidden, or that stayed visible, raises none.
  bool wasVisible = column->Visible();
  column->SetVisible(false);
  if (wasVisible != column->Visible()) view->DoColumnPosChanged(column);
}

// Carries out the zone in a fixed order: band, row, place in the row, grouping, visibility. The
// zone counts visible rows and columns, while the setters take indexes over all of them, so the
// visible places are first turned into objects and their indexes read when needed.
void TqcGridBandedColumnHeaderMovingObject::DropOnHeader() {
  TqcGridBandedColumn* column = BandedColumn();
  TqcGridBandedTableView* view = BandedView();
  TqcGridBand* band = FZone.Band;
  TqcGridBandRows* rows = band->Rows();
  // A row index equal to the visible count is allowed here, since it means a new row after the
  // last one; the branch for existing rows refuses it below.
  if (FZone.RowIndex < 0 || FZone.RowIndex > rows->VisibleCount()) return;
  // the places are taken as rows and columns: indexes move while the column leaves its old place
  TqcGridBandRow* beforeRow = nullptr;
  TqcGridBandRow* targetRow = nullptr;
  TqcGridBandedColumn* beforeColumn = nullptr;
  if (FZone.IsNewRow()) {
    if (FZone.RowIndex < rows->VisibleCount()) beforeRow = rows->VisibleItems(FZone.RowIndex);
  } else {
    if (FZone.RowIndex >= rows->VisibleCount()) return;
    targetRow = rows->VisibleItems(FZone.RowIndex);
    // When the place lies after the last visible column, beforeColumn stays null and the column
    // goes to the end of the row.
    if (FZone.ColIndex < targetRow->VisibleCount()) beforeColumn = targetRow->VisibleItems(FZone.ColIndex);
  }
  // The old place is kept so that the position event can be left out when the setters changed
  // nothing.
  int oldBand = column->Position()->BandIndex(), oldRow = column->Position()->RowIndex();
  int oldCol = column->Position()->ColIndex();
  bool oldVisible = column->Visible();
  int oldGroupIndex = column->GroupIndex();
  TqcGridViewWatch watch(view);
  // Band, row, place, grouping and visibility change one after the other; the lock keeps the view
  // from laying itself out for each half-finished state.
  view->BeginUpdate();
  try {
    column->Position()->SetBandIndex(band->Index());
    // The band is read back because the row and the place make sense only in the target band. If
    // the column did not arrive there, both steps are left out.
    if (column->Band() == band) {
      if (FZone.IsNewRow()) {
        // an empty row that receives the column at once
        int index = beforeRow ? beforeRow->Index() : rows->Count();
        // The row goes in at the index of the row it should precede, or at the row count to become
        // the last. With beforeRow at index 2 the new row takes 2 and beforeRow moves to 3.
        rows->Insert(index);
        column->Position()->SetRowIndex(index);
      } else if (targetRow->Index() >= 0) {
        column->Position()->SetRowIndex(targetRow->Index());
      }
      // The row is asked for again, since the steps above changed it. If beforeColumn is not in
      // this row, its index is negative and the count is used instead, which puts the column last.
      if (TqcGridBandRow* row = column->Position()->Row()) {
        int place = beforeColumn && row->IndexOf(beforeColumn) >= 0 ? row->IndexOf(beforeColumn) : row->Count();
        column->Position()->SetColIndex(place);
      }
    }
    if (SourceKind() == cckGroupByBox && column->GroupIndex() != -1) column->SetGroupIndex(-1);
    // A column dragged in from the customization form is hidden until now, so the drop must also
    // show it.
    column->SetVisible(true);
  } catch (...) {
    // The lock must be released on failure as well, or the view would stay locked; a view that is
    // already gone has no lock left to release.
    if (!watch.Gone()) view->EndUpdate();
    throw;
  }
  view->EndUpdate();
  // Nothing after this may touch the view or the column once the watch reports the view gone.
  if (watch.Gone()) return;
  bool changed = column->Position()->BandIndex() != oldBand || column->Position()->RowIndex() != oldRow ||
                 column->Position()->ColIndex() != oldCol || column->Visible() != oldVisible ||
                 column->GroupIndex() != oldGroupIndex;
  if (changed) view->DoColumnPosChanged(column);
}

// ---------------------------------------------------------------- band moving

TqcGridBandedTableView* TqcGridBandHeaderMovingObject::BandedView() const {
  return dynamic_cast<TqcGridBandedTableView*>(GridView());
}

// Keeps where inside the header the band was grabbed. A press at (130, 30) on a header that starts
// at (100, 20) gives the offset (30, 10).
void TqcGridBandHeaderMovingObject::InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) {
  auto* hit = dynamic_cast<TqcGridBandHitTest*>(AHitTest);
  if (!hit || !hit->Band) return;
  IqcGridBandedLayout* banded = LayoutOf(BandedView());
  TRect bounds = banded ? banded->BandHeaderBounds(hit->Band) : TRect();
  // A band without a header rectangle gets a 1 by 1 cell at the mouse, so the offset becomes (0,
  // 0) and the image size is not empty.
  if (bounds.IsEmpty()) bounds = TRect(P.X, P.Y, P.X + 1, P.Y + 1);
  InitBand(hit->Band, hit->FromCustomizationForm, TPoint(P.X - bounds.Left, P.Y - bounds.Top),
           TSize{bounds.Width(), bounds.Height()});
}

// Both ways into a band drag end here: a press on a header through InitFromHitTest, and an entry
// of the bands list through BeginBandDrag. The destination starts at -1, no place, so a release
// before the first move drops nothing on the header.
void TqcGridBandHeaderMovingObject::InitBand(TqcGridBand* ABand, bool AFromCustomizationForm,
                                             const TPoint& AGrabOffset, const TSize& ACellSize) {
  FBand = ABand;
  FFromCustomizationForm = AFromCustomizationForm;
  FOverCustomizationForm = false;
  FDestinationIndex = -1;
  DragImageOffset = AGrabOffset;
  DragImageSize = ACellSize;
}

// The press that began the drag is over, so the header loses its pressed look. An open
// customization form turns to its bands page, where a hidden band is listed.
void TqcGridBandHeaderMovingObject::BeginDragAndDrop() {
  if (TqcGridBandedTableController* controller = ControllerOf(BandedView())) {
    controller->SetPressedBand(nullptr);
    if (auto* form = dynamic_cast<TqcGridBandedTableCustomizationForm*>(controller->CustomizationForm()))
      form->ActivateBandsPage();
  }
  TqcCustomGridMovingObject::BeginDragAndDrop();
}

// Answers the visible place the band would take, the visible count for the place after the last
// band, or -1 for no place. The borders lie in the middle of the headers. With bands at 0-100,
// 100-200 and 200-300, x = 49 gives 0, x = 50 gives 1, x = 150 gives 2 and x = 250 gives 3.
int TqcGridBandHeaderMovingObject::FindDestination(const TPoint& P) {
  TqcGridBandedTableView* view = BandedView();
  IqcGridBandedLayout* banded = LayoutOf(view);
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!view || !banded || !layout) return -1;
  TqcGridBands* bands = view->Bands();
  int count = bands->VisibleCount();
  if (count == 0) return -1;
  TRect first = banded->BandHeaderBounds(bands->VisibleItems(0));
  if (first.IsEmpty()) return -1;
  // For a header strip from 0 to 20 this takes y from -20 to 39; the lower limit itself no longer
  // counts.
  if (P.Y < first.Top - BandStripReach || P.Y >= first.Bottom + BandStripReach) return -1;
  int left = first.Left;
  for (int i = 0; i < count; ++i) {
    TRect header = banded->BandHeaderBounds(bands->VisibleItems(i));
    int middle = (header.Left + header.Right) / 2;
    if (P.X >= left && P.X < middle) return i;
    left = middle;
  }
  // The empty space right of the last band also means the last place, as far as the view or the
  // window reaches, whichever is wider.
  int right = std::max(layout->Bounds.Right, Control()->ClientWidth());
  return P.X >= left && P.X < right ? count : -1;
}

// A band may move only among the bands of its own fixed kind. If these stand at the places 2 to 4,
// destinations 2 to 5 are in range, 5 being the place after the last. A visible band at 3 then
// rules out 3 and 4, which would leave it where it is.
bool TqcGridBandHeaderMovingObject::IsValidDestination() {
  TqcGridBandedTableView* view = BandedView();
  if (!FBand || !view || FDestinationIndex < 0) return false;
  TqcGridBands* bands = view->Bands();
  TqcGridBandFixedKind kind = FBand->FixedKind();
  if (FDestinationIndex < bands->FirstIndexOf(kind) || FDestinationIndex > bands->LastIndexOf(kind) + 1) return false;
  int index = FBand->VisibleIndex();
  // A hidden band has a negative visible index; each place in the range is a change for it, since
  // the drop shows it.
  return index < 0 || FDestinationIndex < index || FDestinationIndex > index + 1;
}

// A band dragged out of the form is hidden already and cannot be removed again. For others, hiding
// needs the band's own consent, and either the hiding option or customization going on.
bool TqcGridBandHeaderMovingObject::CanRemove() {
  TqcGridBandedTableView* view = BandedView();
  TqcGridTableController* controller = Controller();
  if (!FBand || !view || !controller || FFromCustomizationForm || !FBand->CanHide()) return false;
  return view->OptionsCustomize()->BandHiding() || controller->Customization();
}

bool TqcGridBandHeaderMovingObject::CanDrop() { return FOverCustomizationForm ? CanRemove() : IsValidDestination(); }

// Works out the destination before the base call, because GetArrowsLine reads it. The form goes
// first: over it there is no destination in the strip, even if the strip lies underneath.
void TqcGridBandHeaderMovingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  TqcGridTableController* controller = Controller();
  FOverCustomizationForm = controller && controller->IsPointInCustomizationForm(Control()->ClientToScreen(P));
  FDestinationIndex = FOverCustomizationForm ? -1 : FindDestination(P);
  Accepted = CanDrop();
  TqcCustomGridMovingObject::DragAndDrop(P, Accepted);
  // only unfixed bands scroll
  if ((FOverCustomizationForm || (FBand && FBand->FixedKind() != fkNone)) && controller)
    controller->StopDragAndDropScrolling();
  // Set after the base call, so that the remove cursor is the one that stays.
  if (Accepted && FOverCustomizationForm) Screen()->SetCursor(crqcRemove);
}

bool TqcGridBandHeaderMovingObject::GetArrowsLine(TRect& ALine, bool& AVertical) {
  TqcGridBandedTableView* view = BandedView();
  IqcGridBandedLayout* banded = LayoutOf(view);
  if (FOverCustomizationForm || !banded || !IsValidDestination()) return false;
  TqcGridBands* bands = view->Bands();
  AVertical = false;
  int last = bands->LastIndexOf(FBand->FixedKind());
  // The place after the last band of a kind is marked at that band's right edge. The left edge of
  // the next band would not do: it belongs to another fixed kind and may be elsewhere once the
  // bands are scrolled.
  if (FDestinationIndex == last + 1 && last >= 0) {
    TRect header = banded->BandHeaderBounds(bands->VisibleItems(last));
    ALine = TRect(header.Right, header.Top, header.Right, header.Bottom);
    return !header.IsEmpty();
  }
  if (FDestinationIndex >= bands->VisibleCount()) return false;
  TRect header = banded->BandHeaderBounds(bands->VisibleItems(FDestinationIndex));
  ALine = TRect(header.Left, header.Top, header.Left, header.Bottom);
  return !header.IsEmpty();
}

void TqcGridBandHeaderMovingObject::PaintDragImage(TqcCanvas* ACanvas, const TRect& R) {
  TqcGridBandedTableView* view = BandedView();
  TqcGridTableController* controller = Controller();
  if (!FBand || !view || !controller) return;
  PaintBandHeader(ACanvas, R, FBand, controller->LookAndFeelPainter(), view->OptionsView()->BandHeaderEndEllipsis());
}

void TqcGridBandHeaderMovingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridMovingObject::EndDragAndDrop(Accepted);
  // The destination comes from the last mouse move, so it is tested again against the bands as
  // they are now.
  if (Accepted && FBand && CanDrop()) Drop();
}

// Turns the visible destination into an index over all bands, hidden ones included, and moves the
// band there. Over the customization form it only hides the band.
void TqcGridBandHeaderMovingObject::Drop() {
  TqcGridBandedTableView* view = BandedView();
  if (!view) return;
  TqcGridBand* band = FBand;
  TqcGridBands* bands = view->Bands();
  TqcGridViewWatch watch(view);
  view->BeginUpdate();
  try {
    if (FOverCustomizationForm) {
      band->SetVisible(false);
    } else {
      int index;
      int count = bands->VisibleCount();
      if (FDestinationIndex == 0) {
        index = 0;
      } else if (FDestinationIndex >= count) {
        index = bands->Count();
      } else {
        TqcGridBand* at = bands->VisibleItems(FDestinationIndex);
        // If the band at the destination is of another fixed kind, its index would lead away from
        // the group. The band then goes right behind its visible neighbour on the left: with that
        // neighbour at index 4 the result is 5.
        index = at->FixedKind() != band->FixedKind() ? bands->VisibleItems(FDestinationIndex - 1)->Index() + 1
                                                     : at->Index();
      }
      // Taking the band out moves all later ones down by one. In A B C D, dropping A before D
      // starts with index 3 and becomes 2, which gives B C A D.
      if (index > band->Index()) --index;
      band->SetIndex(std::clamp(index, 0, bands->Count() - 1));
      band->SetVisible(true);
    }
  } catch (...) {
    if (!watch.Gone()) view->EndUpdate();
    throw;
  }
  view->EndUpdate();
  // No comparison with the old place is needed as in DropOnHeader, because CanDrop has already
  // refused places that change nothing.
  if (!watch.Gone()) view->DoBandPosChanged(band);
}

// ---------------------------------------------------------------- band sizing

void TqcGridBandSizingObject::InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) {
  (void)P;
  if (auto* hit = dynamic_cast<TqcGridBandHitTest*>(AHitTest)) FBand = hit->Band;
}

// The starting width is what EndDragAndDrop compares the final width with; without a layout or a
// band it is 0. The controller learns the sized band before the base begins the drag.
void TqcGridBandSizingObject::BeginDragAndDrop() {
  auto* view = dynamic_cast<TqcGridBandedTableView*>(GridView());
  IqcGridBandedLayout* banded = LayoutOf(view);
  FOriginalSize = banded && FBand ? banded->BandContentWidth(FBand) : 0;
  if (TqcGridBandedTableController* controller = ControllerOf(view)) controller->SetSizingBand(FBand);
  TqcCustomGridSizingObject::BeginDragAndDrop();
}

int TqcGridBandSizingObject::CheckSize(int ASize) {
  IqcGridBandedLayout* banded = LayoutOf(dynamic_cast<TqcGridBandedTableView*>(GridView()));
  if (!banded || !FBand) return FCurrentSize;
  int least = banded->BandMinWidth(FBand);
  // The upper limit is raised to the lower one when needed, since std::clamp requires its limits
  // in order. A least width of 40 and a greatest of 30 give 40.
  int most = std::max(least, banded->BandMaxWidth(FBand));
  return std::clamp(ASize, least, most);
}

TRect TqcGridBandSizingObject::SizingMarkBounds() {
  IqcGridBandedLayout* banded = LayoutOf(dynamic_cast<TqcGridBandedTableView*>(GridView()));
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!banded || !layout || !FBand) return TRect();
  TRect header = banded->BandHeaderBounds(FBand);
  TRect rows = banded->BandRowsBounds(FBand);
  // A band whose header has no area is measured by its rows instead, so the mark still has a left
  // edge to start from.
  TRect band = header.IsEmpty() ? rows : header;
  if (band.IsEmpty()) return TRect();
  // The mark is centred on the new right edge. With the band at 100, a current width of 80 and a
  // mark 3 wide, x is 180 and the mark covers 179 to 182.
  int x = band.Left + FCurrentSize;
  int bottom = std::max(layout->ClientBounds.Bottom, rows.Bottom);
  return TRect(x - SizingMarkWidth / 2, band.Top, x - SizingMarkWidth / 2 + SizingMarkWidth, bottom);
}

void TqcGridBandSizingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridSizingObject::EndDragAndDrop(Accepted);
  auto* view = dynamic_cast<TqcGridBandedTableView*>(GridView());
  TqcGridBandedTableController* controller = ControllerOf(view);
  if (!view || !controller) return;
  TqcGridBand* band = FBand;
  // A cancelled drag and one that ends at the starting width change nothing and raise no event;
  // the sizing state is cleared all the same.
  bool changed = Accepted && band && FCurrentSize != FOriginalSize;
  TqcGridViewWatch watch(view);
  try {
    // the layout that takes the width still counts the band as the one sized
    if (changed) band->SetWidthBySizing(FCurrentSize);
  } catch (...) {
    // The sizing state must not survive a failed change. The watch protects the controller too, as
    // it may not be used once the view is gone.
    if (!watch.Gone()) controller->SetSizingBand(nullptr);
    throw;
  }
  if (watch.Gone()) return;
  controller->SetSizingBand(nullptr);
  if (changed) view->DoBandSizeChanged(band);
}

// ---------------------------------------------------------------- column vertical sizing

TqcGridBandedColumn* TqcGridColumnVertSizingObject::BandedColumn() const {
  return dynamic_cast<TqcGridBandedColumn*>(Column());
}

// Rounds a height to whole lines, with at least one line and at most qcGridMaxLineCount. With
// lines of 17 pixels, 25 gives (50 + 17) / 34 = 1 line, so 17, and 26 gives 69 / 34 = 2 lines, so
// 34. Zero and negative heights end as one line.
int TqcGridColumnVertSizingObject::SnapToLines(int AHeight, int ALineHeight) {
  // The wider type keeps the doubling below from overflowing for heights near INT_MAX, and a line
  // of at least 1 keeps the division from failing.
  long long line = std::max(1, ALineHeight);
  long long height = AHeight;
  // to the nearest whole number of lines, halves away from zero
  long long lines = height >= 0 ? (2 * height + line) / (2 * line) : -((2 * -height + line) / (2 * line));
  lines = std::clamp<long long>(lines, 1, qcGridMaxLineCount);
  return int(std::min<long long>(lines * line, INT_MAX));
}

// At least 1, because EndDragAndDrop divides by it.
int TqcGridColumnVertSizingObject::LineHeight() {
  IqcGridBandedLayout* banded = LayoutOf(dynamic_cast<TqcGridBandedTableView*>(GridView()));
  return banded ? std::max(1, banded->LineHeight()) : 1;
}

void TqcGridColumnVertSizingObject::BeginDragAndDrop() {
  TqcGridBandedColumn* column = BandedColumn();
  auto* view = dynamic_cast<TqcGridBandedTableView*>(GridView());
  IqcGridBandedLayout* banded = LayoutOf(view);
  FOriginalSize = banded && column ? banded->ColumnHeaderBounds(column).Height() : 0;
  if (TqcGridBandedTableController* controller = ControllerOf(view)) controller->SetVertSizingColumn(column);
  TqcCustomGridColumnSizingObject::BeginDragAndDrop();
}

// Each size tried during the drag is a whole number of lines, so the mark jumps from line to line,
// and the division at the end leaves no rest.
int TqcGridColumnVertSizingObject::CheckSize(int ASize) { return SnapToLines(ASize, LineHeight()); }

TRect TqcGridColumnVertSizingObject::SizingMarkBounds() {
  TqcGridBandedColumn* column = BandedColumn();
  IqcGridBandedLayout* banded = LayoutOf(dynamic_cast<TqcGridBandedTableView*>(GridView()));
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!column || !banded || !layout) return TRect();
  TRect cell = banded->ColumnHeaderBounds(column);
  if (cell.IsEmpty()) return TRect();
  int y = cell.Top + FCurrentSize;
  // The mark runs across the view from its left edge, because a new line count affects more than
  // the one header cell under the mouse.
  return TRect(0, y - SizingMarkWidth / 2, std::max(layout->ClientBounds.Right, cell.Right),
               y - SizingMarkWidth / 2 + SizingMarkWidth);
}

void TqcGridColumnVertSizingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridColumnSizingObject::EndDragAndDrop(Accepted);
  TqcGridBandedColumn* column = BandedColumn();
  auto* view = dynamic_cast<TqcGridBandedTableView*>(GridView());
  TqcGridBandedTableController* controller = ControllerOf(view);
  if (!view || !controller) return;
  // Read before the change, since the new line count may alter the layout that the line height
  // comes from. A height of 34 with lines of 17 sets 2 lines.
  int line = LineHeight();
  TqcGridViewWatch watch(view);
  bool changed = Accepted && column && FCurrentSize != FOriginalSize;
  try {
    if (changed) column->Position()->SetLineCount(FCurrentSize / line);
  } catch (...) {
    if (!watch.Gone()) controller->SetVertSizingColumn(nullptr);
    throw;
  }
  if (watch.Gone()) return;
  controller->SetVertSizingColumn(nullptr);
  if (changed) view->DoColumnSizeChanged(column);
}

// ---------------------------------------------------------------- controller

TqcGridBandedTableController::TqcGridBandedTableController(TqcCustomGridView* AGridView)
    : TqcGridTableController(AGridView) {}

TqcGridBandedTableController::~TqcGridBandedTableController() = default;

TqcGridBandedTableView* TqcGridBandedTableController::BandedView() const {
  return dynamic_cast<TqcGridBandedTableView*>(TqcGridViewHandler::GridView());
}

// Does nothing while the site has no window or the band shows no header, so callers may pass any
// band the view still has, or null.
void TqcGridBandedTableController::InvalidateBandHeader(TqcGridBand* ABand) {
  IqcGridBandedLayout* banded = LayoutOf(BandedView());
  TqcGridSite* site = Site();
  if (!ABand || !banded || !site || !site->HandleAllocated()) return;
  TRect r = banded->BandHeaderBounds(ABand);
  if (!r.IsEmpty()) site->InvalidateRect(r, false);
}

// Both headers are repainted, the one released and the one pressed. BandRemoved sets the field
// directly instead, so that the layout is not asked about a band on its way out.
void TqcGridBandedTableController::SetPressedBand(TqcGridBand* Value) {
  if (FPressedBand == Value) return;
  TqcGridBand* old = FPressedBand;
  FPressedBand = Value;
  InvalidateBandHeader(old);
  InvalidateBandHeader(FPressedBand);
}

void TqcGridBandedTableController::SetSizingBand(TqcGridBand* Value) { FSizingBand = Value; }

void TqcGridBandedTableController::SetVertSizingColumn(TqcGridBandedColumn* Value) { FVertSizingColumn = Value; }

// Counts only a drag in process, not one that is still waiting for the mouse to move far enough.
bool TqcGridBandedTableController::IsColumnDragging() const {
  TqcGridSite* site = Site();
  return site && site->DragAndDropState() == ddsInProcess &&
         dynamic_cast<TqcGridBandedColumnHeaderMovingObject*>(site->DragAndDropObject()) != nullptr;
}

// The base handles the press first, then the band acts: a single press on a header presses it and
// raises its click at once, not on release, and a double click on a sizing edge fits the width.
void TqcGridBandedTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcGridViewWatch watch(BandedView());
  TqcCustomGridHitTest* hit = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  // the shared hit test moves on with the next test: what matters is copied now
  int code = hit ? hit->HitTestCode() : 0;
  auto* bandHit = dynamic_cast<TqcGridBandHitTest*>(hit);
  TqcGridBand* band = bandHit ? bandHit->Band : nullptr;
  bool dblClick = (Shift & ssDouble) != 0;
  TqcGridTableController::MouseDown(Button, Shift, X, Y);
  if (watch.Gone() || Button != mbLeft || !band) return;
  if (code == TqcGridBandHeaderHitTest::kHitTestCode && !dblClick) {
    SetPressedBand(band);
    // The last call on this path, so nothing here runs after a click handler that may have freed
    // the view.
    band->DoHeaderClick();
  } else if (code == TqcGridBandHeaderSizingEdgeHitTest::kHitTestCode && dblClick) {
    band->ApplyBestFit();
  }
}

// Any release ends the press, wherever the mouse is by then.
void TqcGridBandedTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcGridViewWatch watch(BandedView());
  TqcGridTableController::MouseUp(Button, Shift, X, Y);
  if (!watch.Gone()) SetPressedBand(nullptr);
}

void TqcGridBandedTableController::DoCancelMode() {
  TqcGridTableController::DoCancelMode();
  SetPressedBand(nullptr);
}

// A drag begun with the mouse must take its class from the hit test, so a class left over from
// BeginBandDrag is dropped first.
bool TqcGridBandedTableController::StartDragAndDrop(const TPoint& P) {
  FBandedObjectClass = nullptr;
  return TqcGridTableController::StartDragAndDrop(P);
}

TqcDragAndDropObjectClass TqcGridBandedTableController::GetDragAndDropObjectClass() {
  // Set only while BeginBandDrag asks the site for its object; a band dragged from the list has no
  // hit test in the grid to name the class.
  if (FBandedObjectClass) return FBandedObjectClass;
  TqcDragAndDropObjectClass result = TqcGridTableController::GetDragAndDropObjectClass();
  // a column header lands in bands and rows here
  if (IsTableColumnMovingClass(result)) return qcDragAndDropObjectClass<TqcGridBandedColumnHeaderMovingObject>();
  return result;
}

bool TqcGridBandedTableController::BeginBandDrag(TqcGridBand* ABand, bool AFromCustomizationForm,
                                                 const TPoint& AGrabOffset, const TSize& ACellSize) {
  TqcGridSite* site = Site();
  TqcGridBandedTableView* view = BandedView();
  // A band of another view is refused, since the drag object would look for its place among the
  // bands of this one.
  if (!site || !site->HandleAllocated() || !ABand || !view || ABand->GridView() != view || !ABand->CanMove())
    return false;
  // A drag still running is ended as not accepted before a new object is asked for.
  site->FinishDragAndDrop(false);
  FBandedObjectClass = qcDragAndDropObjectClass<TqcGridBandHeaderMovingObject>();
  auto* object = dynamic_cast<TqcGridBandHeaderMovingObject*>(site->GetDragAndDropObject());
  FBandedObjectClass = nullptr;
  if (!object) return false;
  // Takes the place of InitFromHitTest and must come before the drag begins, which needs the band
  // and its image size.
  object->InitBand(ABand, AFromCustomizationForm, AGrabOffset, ACellSize);
  site->BeginDragAndDrop();
  return site->DragAndDropState() == ddsInProcess;
}

// ---- keys

std::vector<TqcGridBandedColumn*> TqcGridBandedTableController::NavigationOrder(TqcGridBandedColumn* AColumn,
                                                                                bool AForward) {
  // Lists the columns that follow AColumn, itself left out, in the order of the focus: the rest of
  // its row, then the bands beside it, then the next row. Without a usable AColumn the list starts
  // at the first column, or going backward at the last.
  std::vector<TqcGridBandedColumn*> result;
  TqcGridBandedTableView* view = BandedView();
  if (!view) return result;
  TqcGridBands* bands = view->Bands();
  int bandCount = bands->VisibleCount();
  TqcGridBand* band = nullptr;
  int row = -1, col = -1;
  if (AColumn && AColumn->Band() && AColumn->Band()->Visible() && AColumn->Position()->VisibleRowIndex() >= 0 &&
      AColumn->Position()->VisibleColIndex() >= 0) {
    band = AColumn->Band();
    row = AColumn->Position()->VisibleRowIndex();
    col = AColumn->Position()->VisibleColIndex();
  } else {
    band = AForward ? bands->FirstVisibleNonEmpty() : bands->LastVisibleNonEmpty();
    if (!band) return result;
    row = AForward ? 0 : band->Rows()->VisibleCount() - 1;
    // The place starts one step outside the row, as the loop steps before it reads: -1 becomes 0
    // forward, and a row of 3 starts at 3 and becomes 2 backward.
    col = AForward ? -1 : band->Rows()->VisibleItems(row)->VisibleCount();
  }
  int maxRows = bands->VisibleRowCount();
  bool byRowIndex = false;
  // every step either adds a column or moves on a band; this bounds both
  long long guard = 4LL * (view->ColumnCount() + 1) * (bandCount + 1) * (maxRows + 1) + 16;
  while (guard-- > 0) {
    TqcGridBandRow* current = band->Rows()->VisibleItems(row);
    col += AForward ? 1 : -1;
    if (col >= 0 && col < current->VisibleCount()) {
      TqcGridBandedColumn* column = current->VisibleItems(col);
      // Stops when the walk returns to its start or to a column already listed. A tall row can be
      // reached from several lines, so this does happen.
      if (column == AColumn || std::find(result.begin(), result.end(), column) != result.end()) break;
      result.push_back(column);
      continue;
    }
    // on to the next band: the row covering the line offset of the row left,
    // or, once wrapped, the next row index
    int offset = current->LineOffset();
    int bandIndex = band->VisibleIndex();
    bool found = false;
    while (!found && guard-- > 0) {
      bandIndex += AForward ? 1 : -1;
      if (bandIndex < 0 || bandIndex >= bandCount) {
        TqcGridBand* wrapped = AForward ? bands->FirstVisibleNonEmpty() : bands->LastVisibleNonEmpty();
        if (!wrapped) return result;
        row += AForward ? 1 : -1;
        // From the first wrap on, rows are matched by index, not by line. Take band A with two
        // one-line rows and band B with one row of two lines: from A's row 0 the walk goes to B's
        // row 0, wraps to A's row 1, finds no row 1 in B and ends at row 2.
        byRowIndex = true;
        if (row < 0 || row >= maxRows) return result;
        bandIndex = wrapped->VisibleIndex();
      }
      TqcGridBand* next = bands->VisibleItems(bandIndex);
      TqcGridBandRows* rows = next->Rows();
      if (byRowIndex) {
        if (row >= 0 && row < rows->VisibleCount()) {
          band = next;
          found = true;
        }
        continue;
      }
      for (int r = 0; r < rows->VisibleCount(); ++r) {
        TqcGridBandRow* candidate = rows->VisibleItems(r);
        int top = candidate->LineOffset();
        if (offset >= top && offset < top + candidate->LineCount()) {
          band = next;
          row = r;
          found = true;
          break;
        }
      }
    }
    if (!found) break;
    col = AForward ? -1 : band->Rows()->VisibleItems(row)->VisibleCount();
  }
  return result;
}

// Looks for a column that can take the focus after the current one, then, if cycling is allowed,
// once more from the far end. ACycleChanged is True only for a column found in that second pass;
// -1 means there is none.
int TqcGridBandedTableController::FindNextItem(int AFocusedItemIndex, bool AGoForward, bool AGoOnCycle,
                                               bool& ACycleChanged) {
  ACycleChanged = false;
  TqcGridBandedTableView* view = BandedView();
  if (!view || view->VisibleItemCount() == 0) return -1;
  TqcGridBandedColumn* start = AFocusedItemIndex >= 0 && AFocusedItemIndex < view->VisibleItemCount()
                                   ? dynamic_cast<TqcGridBandedColumn*>(view->VisibleItems(AFocusedItemIndex))
                                   : nullptr;
  for (TqcGridBandedColumn* column : NavigationOrder(start, AGoForward))
    if (column->CanFocus()) return column->VisibleIndex();
  if (!AGoOnCycle) return -1;
  for (TqcGridBandedColumn* column : NavigationOrder(nullptr, AGoForward)) {
    // Back at the starting column: nothing else can take the focus, so no cycle is reported.
    if (column == start) return -1;
    if (column->CanFocus()) {
      ACycleChanged = true;
      return column->VisibleIndex();
    }
  }
  return -1;
}

// One entry for each visible row of the band, so an entry's position is its visible row index. The
// column is chosen by its place in the row, not by its x position.
std::vector<TqcGridBandedColumn*> TqcGridBandedTableController::VerticalCandidates(TqcGridBandedColumn* AColumn) {
  std::vector<TqcGridBandedColumn*> result;
  if (!AColumn || !AColumn->Band()) return result;
  int place = AColumn->Position()->VisibleColIndex();
  if (place < 0) return result;
  TqcGridBandRows* rows = AColumn->Band()->Rows();
  for (int r = 0; r < rows->VisibleCount(); ++r) {
    TqcGridBandRow* row = rows->VisibleItems(r);
    if (row->VisibleCount() == 0) {
      // An empty row keeps a null entry; leaving it out would shift the rows after it.
      result.push_back(nullptr);
      continue;
    }
    // Shorter rows offer their last column: place 2 in a row of 2 columns gives place 1.
    result.push_back(row->VisibleItems(std::min(place, row->VisibleCount() - 1)));
  }
  return result;
}

bool TqcGridBandedTableController::FocusColumnVertically(bool ADown) {
  auto* column = dynamic_cast<TqcGridBandedColumn*>(FocusedItem());
  std::vector<TqcGridBandedColumn*> candidates = VerticalCandidates(column);
  int row = column ? column->Position()->VisibleRowIndex() : -1;
  if (row < 0) return false;
  // Rows whose candidate is missing or cannot take the focus are skipped, so one key press may
  // pass several rows.
  for (int r = row + (ADown ? 1 : -1); r >= 0 && r < int(candidates.size()); r += ADown ? 1 : -1) {
    TqcGridBandedColumn* candidate = candidates[size_t(r)];
    if (candidate && candidate != column && candidate->CanFocus()) {
      SetFocusedItem(candidate);
      // The focus is read back, because setting it need not succeed; the caller treats the key as
      // used only if it moved.
      return FocusedItem() == candidate;
    }
  }
  return false;
}

// Up and Down first move through the rows of the band inside the focused record. Only when no row
// is left that way does the table move to another record, and the focus is then placed in the row
// nearest to where it came from.
void TqcGridBandedTableController::KeyDown(Word& Key, TShiftState Shift) {
  TqcGridBandedTableView* view = BandedView();
  bool vertical = (Key == VK_UP || Key == VK_DOWN) && !(ReducedShift(Shift) & (ssAlt | ssCtrl)) && view &&
                  view->OptionsSelection()->CellSelect() && !IsIncSearching();
  TqcCustomGridRecord* record = vertical ? GetFocusedRecord() : nullptr;
  if (!record || !record->HasCells() || !dynamic_cast<TqcGridBandedColumn*>(FocusedItem())) {
    TqcGridTableController::KeyDown(Key, Shift);
    return;
  }
  bool down = Key == VK_DOWN;
  TqcGridViewWatch watch(view);
  if (FocusColumnVertically(down)) {
    Key = 0;
    return;
  }
  if (watch.Gone()) {
    // The view went away during the attempt; the key is cleared so that nothing else acts on it.
    Key = 0;
    return;
  }
  auto* column = dynamic_cast<TqcGridBandedColumn*>(FocusedItem());
  // Kept as a number, because the record object may not outlive the move to another record.
  int recordIndex = record->Index();
  TqcGridTableController::KeyDown(Key, Shift);
  if (watch.Gone()) return;
  TqcCustomGridRecord* now = GetFocusedRecord();
  // If the table stayed on the record, reached one without cells or moved the focus to another
  // column, its result stands.
  if (!now || now->Index() == recordIndex || !now->HasCells() || FocusedItem() != column) return;
  // into the new record from the side the key came from
  std::vector<TqcGridBandedColumn*> candidates = VerticalCandidates(column);
  if (candidates.empty()) return;
  // Down enters the new record at the top row, Up at the bottom row. If that row offers no column
  // that can take the focus, the focus stays on the old column and no further row is tried.
  TqcGridBandedColumn* target = down ? candidates.front() : candidates.back();
  if (target && target != column && target->CanFocus()) SetFocusedItem(target);
}

void TqcGridBandedTableController::DoKeyDown(Word& Key, TShiftState Shift) { TqcGridTableController::DoKeyDown(Key, Shift); }

void TqcGridBandedTableController::MakeItemVisible(TqcCustomGridTableItem* AItem) {
  auto* column = dynamic_cast<TqcGridBandedColumn*>(AItem);
  IqcGridBandedLayout* layout = qcGridBandedTableControllerDetail::LayoutOf(BandedView());
  if (!column || !layout || !column->CanScroll()) return;
  TRect cell = layout->ColumnHeaderBounds(column);
  TRect area = layout->ScrollingAreaBounds();
  if (cell.IsEmpty() || area.Right <= area.Left) return;
  int pos = LeftPos();
  // the right edge first, then the left edge, which wins
  if (cell.Right > area.Right) pos += cell.Right - area.Right;
  // With an area of 100 to 300, a position of 50 and a cell of 280 to 340, the position becomes 90
  // and the cell starts at 240, which is fine. A cell of 280 to 520 gives 270 first and would
  // start at 60; the correction by 40 gives 230, so it starts at 100 and its right part stays out
  // of sight.
  int left = cell.Left - (pos - LeftPos());
  if (left < area.Left) pos -= area.Left - left;
  if (pos != LeftPos()) SetLeftPos(pos);
}

void TqcGridBandedTableController::FocusedItemChanged(TqcCustomGridTableItem* APrevItem) {
  TqcGridTableController::FocusedItemChanged(APrevItem);
  TqcGridBandedTableView* view = BandedView();
  // While the view loads or is being destroyed, its layout is not asked for rectangles.
  if (!view || view->IsLoading() || view->IsDestroying()) return;
  if (TqcCustomGridTableItem* item = FocusedItem()) MakeItemVisible(item);
}

void TqcGridBandedTableController::ItemRemoved(TqcCustomGridTableItem* AItem) {
  // The pointer is cleared before the base call, so that nothing called from there finds the
  // removed column.
  if (AItem && static_cast<TqcCustomGridTableItem*>(FVertSizingColumn) == AItem) FVertSizingColumn = nullptr;
  TqcGridTableController::ItemRemoved(AItem);
}

// Must be called before the band is freed, since the controller and a running drag hold plain
// pointers to it.
void TqcGridBandedTableController::BandRemoved(TqcGridBand* ABand) {
  if (!ABand) return;
  if (FPressedBand == ABand) FPressedBand = nullptr;
  if (FSizingBand == ABand) FSizingBand = nullptr;
  TqcGridSite* site = Site();
  if (!site || site->DragAndDropState() == ddsNone) return;
  TqcDragAndDropObject* object = site->DragAndDropObject();
  auto* moving = dynamic_cast<TqcGridBandHeaderMovingObject*>(object);
  auto* sizing = dynamic_cast<TqcGridBandSizingObject*>(object);
  // a drag of the band ends with nothing changed
  if ((moving && moving->Band() == ABand) || (sizing && sizing->Band() == ABand)) CancelDragAndDrop();
}

// ---------------------------------------------------------------- bands list box

TqcGridBandedTableBandsListBox::TqcGridBandedTableBandsListBox(TqcGridBandedTableCustomizationForm* AForm)
    : TqcCustomGridTableDragListBox(AForm), FBandedForm(AForm) {}

TqcGridBandedTableBandsListBox::~TqcGridBandedTableBandsListBox() = default;

// Only a band the view still has: an entry may outlive its band until the
// list is filled again.
TqcGridBand* TqcGridBandedTableBandsListBox::BandOf(int AIndex) {
  TqcGridBandedTableView* view = FBandedForm->BandedView();
  if (!view || AIndex < 0 || AIndex >= Items().Count()) return nullptr;
  // The entry is only compared as an address, not used as an object, because its band may be freed
  // already.
  TObject* entry = Items().GetObject(AIndex);
  for (int i = 0; i < view->Bands()->Count(); ++i)
    if (static_cast<TObject*>(view->Bands()->Items(i)) == entry) return view->Bands()->Items(i);
  return nullptr;
}

void TqcGridBandedTableBandsListBox::RefreshItems() {
  TqcGridBandedTableView* view = FBandedForm->BandedView();
  // entries are compared as addresses: one may name a band already gone
  std::vector<std::pair<TObject*, String>> wanted, shown;
  if (view)
    for (int i = 0; i < view->Bands()->Count(); ++i) {
      TqcGridBand* band = view->Bands()->Items(i);
      if (!band->Hidden() && !band->Visible()) wanted.emplace_back(band, band->Caption());
    }
  for (int i = 0; i < Items().Count(); ++i) shown.emplace_back(Items().GetObject(i), Items().Get(i));
  // Both lists are sorted by address and caption, so a different order alone does not count as a
  // change. If they match, the list box is left alone and keeps its selection and scroll position.
  std::sort(wanted.begin(), wanted.end());
  std::sort(shown.begin(), shown.end());
  if (wanted == shown) return;
  TqcGridBand* focused = BandOf(ItemIndex());
  int top = TopIndex();
  // A remembered press refers to an entry of the old list and would point at a different band
  // after the refill.
  ForgetPressedEntry();
  Items().BeginUpdate();
  try {
    Items().Clear();
    for (const auto& [band, caption] : wanted) Items().AddObject(caption, band);
  } catch (...) {
    Items().EndUpdate();
    throw;
  }
  Items().EndUpdate();
  if (focused) SetItemIndex(Items().IndexOfObject(focused));
  // The scroll position is kept as far as the new list allows: a top of 8 with 5 entries left
  // becomes 4, and an empty list gives 0.
  SetTopIndex(std::min(top, std::max(0, Items().Count() - 1)));
}

void TqcGridBandedTableBandsListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  (void)State;
  TqcGridBand* band = BandOf(Index);
  TqcGridBandedTableView* view = FBandedForm->BandedView();
  // An entry whose band is gone stays blank until RefreshItems fills the list again.
  if (!band || !view) return;
  PaintBandHeader(QcCanvas(), Rect, band, LookAndFeelPainter(),
                  view->OptionsView()->BandHeaderEndEllipsis());
}

bool TqcGridBandedTableBandsListBox::BeginEntryDrag(int AIndex, const TPoint& AGrabOffset, const TSize& ACellSize) {
  TqcGridBand* band = BandOf(AIndex);
  auto* controller = dynamic_cast<TqcGridBandedTableController*>(Controller());
  // The True marks the band as coming from the form, which keeps CanRemove from offering to hide
  // it again.
  return band && controller && controller->BeginBandDrag(band, true, AGrabOffset, ACellSize);
}

// ---------------------------------------------------------------- customization form

TqcGridBandedTableView* TqcGridBandedTableCustomizationForm::BandedView() const {
  return dynamic_cast<TqcGridBandedTableView*>(GridView());
}

void TqcGridBandedTableCustomizationForm::CreateControls() {
  TqcGridTableCustomizationForm::CreateControls();
  TqcGridBandedTableView* view = BandedView();
  // The page exists even when bands may not be moved, with its tab hidden, so that RefreshLists
  // can show it later when the option changes.
  FBandsPage = CreatePage(sqcGridBandsPageCaption, view && view->OptionsCustomize()->BandMoving());
  FBandsPage->SetPageIndex(0);
  FBandsListBox = new TqcGridBandedTableBandsListBox(this);
  FBandsListBox->Calculate();
  FBandsListBox->SetParent(FBandsPage);
  FBandsListBox->SetAlign(alClient);
  FBandsListBox->Calculate();
  if (FBandsPage->TabVisible()) PageControl()->SetActivePage(FBandsPage);
}

void TqcGridBandedTableCustomizationForm::RefreshLists() {
  TqcGridTableCustomizationForm::RefreshLists();
  TqcGridBandedTableView* view = BandedView();
  if (FBandsPage && view) FBandsPage->SetTabVisible(view->OptionsCustomize()->BandMoving());
  if (FBandsListBox) {
    TBorderStyle border = FBandsListBox->BorderStyle();
    FBandsListBox->Calculate();
    // A new border style changes the room around the list, so the page control is repainted, but
    // only when the style really changed.
    if (FBandsListBox->BorderStyle() != border && PageControl()) PageControl()->Invalidate();
    FBandsListBox->RefreshItems();
  }
}

void TqcGridBandedTableCustomizationForm::ActivateBandsPage() {
  // Does nothing while the tab is hidden, so a band drag does not bring up a page the options have
  // switched off.
  if (FBandsPage && FBandsPage->TabVisible() && PageControl()) PageControl()->SetActivePage(FBandsPage);
}

// ---------------------------------------------------------------- start-up

namespace qcGridBandedTableControllerDetail {

using TFormFactory = TCustomForm* (*)(TqcGridTableController*);
// Holds the form factory that was registered before the banded one; null until
// qcInitializeGridBandedTableController runs.
TFormFactory& TableFormFactory() {
  static TFormFactory factory = nullptr;
  return factory;
}

TCustomForm* CreateForm(TqcGridTableController* AController) {
  if (dynamic_cast<TqcGridBandedTableController*>(AController))
    return qcCreateGridTableCustomizationForm<TqcGridBandedTableCustomizationForm>(AController);
  // Controllers of other views go on to the earlier factory, so installing this one does not
  // change their form; without an earlier factory there is none.
  TFormFactory table = TableFormFactory();
  return table ? table(AController) : nullptr;
}

}  // namespace qcGridBandedTableControllerDetail

void qcInitializeGridBandedTableController() {
  // the table's form for other views; the banded form for banded ones
  auto& create = qcGridTableControllerExtensions().CreateCustomizationForm;
  // A second call must stop here. Otherwise CreateForm would be saved as its own predecessor and
  // call itself without end for a controller that is not banded.
  if (create == &qcGridBandedTableControllerDetail::CreateForm) return;
  qcGridBandedTableControllerDetail::TableFormFactory() = create;
  create = &qcGridBandedTableControllerDetail::CreateForm;
}
