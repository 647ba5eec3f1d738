// The table view's drags: a column header moved to another place of the
// header, into or out of the group-by box, onto the customization form or off
// the grid; a column's right edge or a row's bottom edge sized. Images and
// marks are top-most windows of their own, so no repaint of the view can
// leave a trace of them.
#include <algorithm>
#include <cstdint>

#include "grid/qcGrid.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"

namespace qcGridTableDragObjectsDetail {

// ArrowPoints has its corners written out for an 11 x 9 box, so these two sizes and those points
// have to change together.
constexpr int ArrowLong = 11;
constexpr int ArrowShort = 9;
// Group-by box drop places: the line stands this far from the items, and in
// an empty box this far in from its left edge and in from top and bottom.
constexpr int GroupByBoxLineGap = 2;
constexpr int GroupByBoxEmptyLeft = 6;
constexpr int GroupByBoxEmptyShrink = 8;
// The colour left out of a picture's shape.
constexpr TColor ShapeKey = 0xFF00FF;

// The window shape of the pixels of ABitmap that are not AKey, row by row.
HRGN ShapeOf(TBitmap& ABitmap, TColor AKey) {
  // Starts from an empty region and adds one rectangle, a pixel high, for each run of pixels that
  // differ from AKey. In a row of six where pixels 2 to 4 differ, start is 2 and x stops at 5,
  // which gives the rectangle (2, y, 5, y + 1). The region is handed to the caller undeleted.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < ABitmap.Height(); ++y) {
    // The row is read as 32-bit pixels, and the mask drops their top byte. A TColor keeps red in
    // its low byte while a bitmap pixel keeps blue there; ShapeKey reads the same either way
    // round, but a key with unequal red and blue would need swapping first.
    auto* row = static_cast<const uint32_t*>(ABitmap.ScanLine(y));
    int x = 0;
    while (x < ABitmap.Width()) {
      while (x < ABitmap.Width() && (row[x] & 0xFFFFFF) == uint32_t(AKey)) ++x;
      int start = x;
      while (x < ABitmap.Width() && (row[x] & 0xFFFFFF) != uint32_t(AKey)) ++x;
      if (x > start) {
        HRGN run = CreateRectRgn(start, y, x, y + 1);
        CombineRgn(shape, shape, run, RGN_OR);
        // CombineRgn has merged the run into shape by now, so the run's handle is freed here;
        // otherwise one GDI region would leak per run.
        DeleteObject(run);
      }
    }
  }
  return shape;
}

// Moves a box horizontally (AVertical: vertically) into [AMin, AMax).
void KeepWithin(TRect& ABox, int AMin, int AMax, bool AVertical) {
  // A box at 95..106 in the range [0, 100) gets a shift of -6 and ends at 89..100. The lower limit
  // is tested last and so wins when the box is longer than the range: 0..11 in [0, 8) would first
  // shift by -3, then goes back to 0.
  int low = AVertical ? ABox.Top : ABox.Left;
  int high = AVertical ? ABox.Bottom : ABox.Right;
  int shift = 0;
  if (high > AMax) shift = AMax - high;
  if (low + shift < AMin) shift = AMin - low;
  if (AVertical)
    OffsetRect(ABox, 0, shift);
  else
    OffsetRect(ABox, shift, 0);
}

// A hit on an area inside a header cell is traced back to the cell that holds it. Null means that
// the hit is on no header cell.
TqcGridColumnHeaderViewInfo* HeaderCellOf(TqcCustomGridHitTest* AHitTest) {
  if (!AHitTest) return nullptr;
  if (auto* area = dynamic_cast<TqcGridColumnHeaderAreaViewInfo*>(AHitTest->ViewInfo)) return area->ColumnHeader();
  return dynamic_cast<TqcGridColumnHeaderViewInfo*>(AHitTest->ViewInfo);
}

}  // namespace qcGridTableDragObjectsDetail

// ---------------------------------------------------------------- hit tests' drag objects

TqcDragAndDropObjectClass TqcGridColumnHeaderHitTest::DragAndDropObjectClass() {
  if (!Column || !Column->CanMove()) return nullptr;
  // A column lying in another kind of container gets no drag object from its hit test, even if it
  // may be moved.
  if (ColumnContainerKind != cckHeader && ColumnContainerKind != cckGroupByBox) return nullptr;
  return qcDragAndDropObjectClass<TqcGridColumnHeaderMovingObject>();
}

TqcDragAndDropObjectClass TqcGridColumnHeaderHorzSizingEdgeHitTest::DragAndDropObjectClass() {
  if (!Column || !Column->CanHorzSize()) return nullptr;
  return qcDragAndDropObjectClass<TqcGridColumnHorzSizingObject>();
}

TqcDragAndDropObjectClass TqcGridRowSizingEdgeHitTest::DragAndDropObjectClass() {
  return GridRecord() ? qcDragAndDropObjectClass<TqcGridRowSizingObject>() : nullptr;
}

// ---------------------------------------------------------------- base

TqcGridSite* TqcGridTableDragObject::Site() const { return dynamic_cast<TqcGridSite*>(Control()); }

// These accessors look the object up at each call and pass a null on, so a caller needs to test
// just the last one it asked for.
TqcGridTableView* TqcGridTableDragObject::GridView() const {
  TqcGridSite* site = Site();
  return site ? dynamic_cast<TqcGridTableView*>(site->GridView()) : nullptr;
}

TqcGridTableController* TqcGridTableDragObject::Controller() const {
  TqcGridTableView* view = GridView();
  return view ? dynamic_cast<TqcGridTableController*>(view->Controller()) : nullptr;
}

TqcGridTableViewInfo* TqcGridTableDragObject::ViewInfo() const {
  TqcGridTableView* view = GridView();
  return view ? view->ViewInfo() : nullptr;
}

void TqcGridTableDragObject::BeginDragAndDrop() {
  // the drag takes the mouse over from the pressed cell, which a layout
  // during the drag may free
  Control()->SetMouseCaptureObject(nullptr);
  TqcCustomGridDragAndDropObject::BeginDragAndDrop();
}

void TqcGridTableDragObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  // Scrolling is checked at each mouse move of the drag and stopped in EndDragAndDrop, so a
  // descendant that overrides either method has to call the inherited one.
  if (TqcGridTableController* controller = Controller()) controller->CheckDragAndDropScrolling(P);
  TqcCustomGridDragAndDropObject::DragAndDrop(P, Accepted);
}

void TqcGridTableDragObject::EndDragAndDrop(bool Accepted) {
  if (TqcGridTableController* controller = Controller()) controller->StopDragAndDropScrolling();
  TqcCustomGridDragAndDropObject::EndDragAndDrop(Accepted);
}

// ---------------------------------------------------------------- moving

TqcCustomGridMovingObject::TqcCustomGridMovingObject(TqcControl* AControl) : TqcGridTableDragObject(AControl) {}

TqcCustomGridMovingObject::~TqcCustomGridMovingObject() = default;

std::vector<TPoint> TqcCustomGridMovingObject::ArrowPoints(bool AVertical, bool AFirst) {
  using namespace qcGridTableDragObjectsDetail;
  // pointing down in an 11 x 9 box: a shaft 4 wide, a head the full width
  std::vector<TPoint> points{{3, 0}, {7, 0}, {7, 3}, {10, 3}, {5, 8}, {0, 3}, {3, 3}};
  // The second arrow is mirrored to point back at the first, and a vertical layout turns both
  // sideways. The tip (5, 8) becomes (5, 0) for the second arrow, and (8, 5) for the first one of
  // a vertical layout. The mirroring has to come before the swap, because it relies on Y still
  // being the short side.
  for (TPoint& p : points) {
    if (!AFirst) p.Y = ArrowShort - 1 - p.Y;
    if (AVertical) std::swap(p.X, p.Y);
  }
  return points;
}

void TqcCustomGridMovingObject::BeginDragAndDrop() {
  // The column is no longer a pressed one once its drag begins.
  if (TqcGridTableController* controller = Controller()) controller->SetPressedColumn(nullptr);
  FImageHidden = false;
  ShowDragImage();
  TqcGridTableDragObject::BeginDragAndDrop();
}

void TqcCustomGridMovingObject::ShowDragImage() {
  FImageHidden = false;
  // Without a size or a window there is nothing to draw or to place, so the drag runs on without
  // an image.
  if (DragImageSize.cx <= 0 || DragImageSize.cy <= 0 || !Control()->HandleAllocated()) return;
  TBitmap picture(DragImageSize.cx, DragImageSize.cy);
  TqcCanvas canvas(&picture.Canvas());
  PaintDragImage(&canvas, TRect(0, 0, DragImageSize.cx, DragImageSize.cy));
  // The image is placed so that the point grabbed stays under the mouse: with the mouse at (120,
  // 15) and a grab offset of (30, 5), its corner is at (90, 10) of the control, then converted to
  // the screen.
  FDragImage.Show(picture.Handle(), Control()->ClientToScreen(TPoint(CurMousePos().X - DragImageOffset.X, CurMousePos().Y - DragImageOffset.Y)));
  UpdateArrows();
}

void TqcCustomGridMovingObject::HideDragImage() {
  // The flag keeps later mouse moves from bringing the image or the arrows back; ShowDragImage
  // clears it.
  FImageHidden = true;
  FDragImage.Hide();
  HideArrows();
}

void TqcCustomGridMovingObject::MoveDragImage(const TPoint& P) {
  if (FImageHidden || !Control()->HandleAllocated()) return;
  FDragImage.MoveTo(Control()->ClientToScreen(TPoint(P.X - DragImageOffset.X, P.Y - DragImageOffset.Y)));
  // a moved image comes to the top: the arrows marking the drop place go back over it
  for (const TDragImageWindow& arrow : FArrows)
    if (arrow.Visible())
      SetWindowPos(arrow.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TqcCustomGridMovingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  MoveDragImage(P);
  // The arrows follow the destination, which a descendant has to work out before it calls this
  // method.
  UpdateArrows();
  TqcGridTableDragObject::DragAndDrop(P, Accepted);
}

void TqcCustomGridMovingObject::EndDragAndDrop(bool Accepted) {
  FDragImage.Hide();
  HideArrows();
  TqcGridTableDragObject::EndDragAndDrop(Accepted);
}

TCursor TqcCustomGridMovingObject::GetDragAndDropCursor(bool Accepted) {
  return Accepted ? TCursor(crDefault) : TCursor(crqcGridNoDrop);
}

void TqcCustomGridMovingObject::HideArrows() {
  for (int i = 0; i < 2; ++i) {
    FArrows[i].Hide();
    FArrowBounds[i] = TRect();
  }
  // Forgetting the line along with the windows makes the next valid drop place build its arrows
  // anew.
  FShownLine = TRect();
}

void TqcCustomGridMovingObject::UpdateArrows() {
  using namespace qcGridTableDragObjectsDetail;
  TRect line;
  bool vertical = false;
  // Having no line to mark is the usual case over a place where the drop would change nothing, and
  // it takes down arrows left from the previous place.
  if (FImageHidden || !Control()->HandleAllocated() || !GetArrowsLine(line, vertical)) {
    HideArrows();
    return;
  }
  // Most mouse moves stay within one drop place; this spares making two pictures and window shapes
  // again for them.
  if (line == FShownLine && FArrows[0].Visible()) return;
  FShownLine = line;
  TRect client = Control()->ClientRect();
  // Lying sideways, the arrow's box is 9 wide and 11 high instead of 11 by 9.
  int width = vertical ? ArrowShort : ArrowLong;
  int height = vertical ? ArrowLong : ArrowShort;
  for (int i = 0; i < 2; ++i) {
    bool first = i == 0;
    TRect box;
    if (vertical) {
      // a line across a container laid out downwards: arrows left and right of it
      int top = line.Top - ArrowLong / 2;
      box = first ? TRect(line.Left - width, top, line.Left, top + height) : TRect(line.Right, top, line.Right + width, top + height);
      KeepWithin(box, client.Top, client.Bottom, true);
    } else {
      // Half of ArrowLong centres the arrow's tip on the line. For a line at x = 200 from 0 to 20
      // both boxes start at 195; the first spans -9..0 above it and the second 20..29 below.
      int left = line.Left - ArrowLong / 2;
      box = first ? TRect(left, line.Top - height, left + width, line.Top)
                  : TRect(left, line.Bottom, left + width, line.Bottom + height);
      // The box is kept inside the client area just along the container. Across it the arrow may
      // stick out of the control, which works because it is a window of its own.
      KeepWithin(box, client.Left, client.Right, false);
    }
    FArrowBounds[i] = box;
    TBitmap picture(width, height);
    TCanvas& c = picture.Canvas();
    // The background is filled with the key colour so that ShapeOf can leave it out and the window
    // gets the outline of the arrow. ArrowColor therefore has to differ from ShapeKey, or the
    // arrow's inside would be cut out as well.
    c.Brush().SetColor(ShapeKey);
    c.FillRect(TRect(0, 0, width, height));
    TqcCanvas canvas(&c);
    canvas.GetBrush().SetColor(ArrowColor);
    canvas.GetPen().SetColor(clBlack);
    canvas.Polygon(ArrowPoints(vertical, first));
    FArrows[i].Show(picture.Handle(), Control()->ClientToScreen(TPoint(box.Left, box.Top)), ShapeOf(picture, ShapeKey));
  }
}

// ---------------------------------------------------------------- column header moving

void TqcGridColumnHeaderMovingObject::InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) {
  auto* hit = dynamic_cast<TqcGridColumnHeaderHitTest*>(AHitTest);
  if (!hit || !hit->Column) return;
  TqcGridColumnHeaderViewInfo* cell = qcGridTableDragObjectsDetail::HeaderCellOf(AHitTest);
  // When the hit has no cell, a box of one pixel at the mouse stands in, which gives a grab offset
  // of (0, 0) and an image of 1 x 1.
  TRect bounds = cell ? cell->Bounds : TRect(P.X, P.Y, P.X + 1, P.Y + 1);
  InitColumn(hit->Column, hit->ColumnContainerKind, TPoint(P.X - bounds.Left, P.Y - bounds.Top),
             TSize{bounds.Width(), bounds.Height()});
}

// Takes plain values instead of a hit test, so that a drag can also be set up where no header cell
// was hit. AContainerKind decides later what a drop may do and how the image is drawn.
void TqcGridColumnHeaderMovingObject::InitColumn(TqcGridColumn* AColumn, int AContainerKind, const TPoint& AGrabOffset,
                                                 const TSize& ACellSize) {
  FColumn = AColumn;
  FSourceKind = AContainerKind;
  DragImageOffset = AGrabOffset;
  DragImageSize = ACellSize;
  FDestination = cmdNone;
  FDestinationIndex = -1;
}

void TqcGridColumnHeaderMovingObject::PaintDragImage(TqcCanvas* ACanvas, const TRect& R) {
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!FColumn || !layout) return;
  // a cell of its own, painted as the header paints its cells
  std::unique_ptr<TqcGridColumnHeaderViewInfo> cell;
  // The image looks like the cell that was grabbed. A column from elsewhere, or from a group-by
  // box without a layout, is drawn as a header cell.
  if (FSourceKind == cckGroupByBox && layout->GroupByBoxViewInfo())
    cell = std::make_unique<TqcGridGroupByBoxColumnHeaderViewInfo>(layout->GroupByBoxViewInfo(), FColumn);
  else if (layout->HeaderViewInfo())
    cell = std::make_unique<TqcGridColumnHeaderViewInfo>(layout->HeaderViewInfo(), FColumn);
  if (!cell) return;
  cell->Width = R.Width();
  cell->Calculate(R.Left, R.Top, R.Width(), R.Height());
  cell->Paint(ACanvas);
}

// Sets FDestination and, for the header and the group-by box, the place in it; a point over none
// of the targets stays cmdNone with index -1. CanDrop, GetArrowsLine and Drop all read this
// result, so it has to be up to date before they run.
void TqcGridColumnHeaderMovingObject::FindDestination(const TPoint& P) {
  FDestination = cmdNone;
  FDestinationIndex = -1;
  TqcGridTableController* controller = Controller();
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!controller || !layout) return;
  // The form floats above the grid, so it is asked first: a point on it must not count for the
  // header underneath. It is asked in screen coordinates, while the zones take those of the
  // control.
  if (controller->IsPointInCustomizationForm(Control()->ClientToScreen(P))) {
    FDestination = cmdCustomizationForm;
    return;
  }
  TqcGridColumnContainerZone zone;
  if (layout->GroupByBoxViewInfo() && layout->GroupByBoxViewInfo()->GetZone(P, zone)) {
    FDestination = cmdGroupByBox;
    FDestinationIndex = zone.ItemIndex;
    return;
  }
  if (layout->HeaderViewInfo() && layout->HeaderViewInfo()->GetZone(P, zone)) {
    FDestination = cmdHeader;
    FDestinationIndex = zone.ItemIndex;
  }
}

// Tells whether a drop off the header and the group-by box may take the column away: out of the
// grouping if it came from the group-by box, out of view if it came from the header.
bool TqcGridColumnHeaderMovingObject::CanRemove() {
  TqcGridTableView* view = GridView();
  TqcGridTableController* controller = Controller();
  if (!FColumn || !view || !controller) return false;
  switch (FSourceKind) {
    case cckGroupByBox: return FColumn->CanGroup();
    case cckHeader:
      // An open customization form allows hiding even when the ColumnHiding option is off, but
      // CanHide of the column has to agree in both cases.
      return FColumn->CanHide() && (view->OptionsCustomize()->ColumnHiding() || controller->Customization());
    default: return false;  // a drag out of the customization form only brings a column back
  }
}

bool TqcGridColumnHeaderMovingObject::IsValidDestination() {
  if (!FColumn) return false;
  switch (FDestination) {
    case cmdHeader: {
      int visibleIndex = FColumn->VisibleIndex();
      // A destination index is a gap between visible columns, so a column at 2 already lies
      // between gaps 2 and 3; these are refused, while 1 and 4 are real moves. A column not shown
      // may go to any gap, and so may one from the group-by box, since that drop also ungroups it.
      return visibleIndex < 0 || FSourceKind == cckGroupByBox || FDestinationIndex < visibleIndex ||
             FDestinationIndex > visibleIndex + 1;
    }
    case cmdGroupByBox: {
      if (!FColumn->CanGroup()) return false;
      int groupIndex = FColumn->GroupIndex();
      // The same rule holds for groups: a column grouped at 1 cannot be dropped at 1 or 2, and one
      // not grouped yet fits anywhere.
      return groupIndex == -1 || FDestinationIndex < groupIndex || FDestinationIndex > groupIndex + 1;
    }
    default: return false;
  }
}

bool TqcGridColumnHeaderMovingObject::CanDrop() {
  if (FDestination == cmdHeader || FDestination == cmdGroupByBox) return IsValidDestination();
  // No destination or the customization form both mean removal, so what counts here is the
  // column's source and not a place.
  return CanRemove();
}

bool TqcGridColumnHeaderMovingObject::GetArrowsLine(TRect& ALine, bool& AVertical) {
  using namespace qcGridTableDragObjectsDetail;
  AVertical = false;
  TqcGridTableViewInfo* layout = ViewInfo();
  // From here on the destination is the header or the group-by box, because IsValidDestination
  // refuses the others.
  if (!layout || !IsValidDestination()) return false;
  if (FDestination == cmdHeader) {
    TqcGridHeaderViewInfo* header = layout->HeaderViewInfo();
    if (!header) return false;
    // The line runs along the left edge of the cell at the destination index, or the right edge of
    // the last cell when the index is past it. A header without cells is marked at its own left
    // edge.
    int x = header->Bounds.Left;
    if (FDestinationIndex < header->Count())
      x = header->Items(FDestinationIndex)->Bounds.Left;
    else if (header->Count() > 0)
      x = header->Items(header->Count() - 1)->Bounds.Right;
    ALine = TRect(x, header->Bounds.Top, x, header->Bounds.Bottom);
    return true;
  }
  TqcGridGroupByBoxViewInfo* box = layout->GroupByBoxViewInfo();
  if (!box) return false;
  if (box->Count() == 0) {
    int x = box->Bounds.Left + GroupByBoxEmptyLeft;
    ALine = TRect(x, box->Bounds.Top + GroupByBoxEmptyShrink, x, box->Bounds.Bottom - GroupByBoxEmptyShrink);
    return true;
  }
  // Past the last item there is no cell to stand before, so the line goes to the right of the last
  // one.
  if (FDestinationIndex >= box->Count()) {
    const TRect& last = box->Items(box->Count() - 1)->Bounds;
    ALine = TRect(last.Right + GroupByBoxLineGap, last.Top, last.Right + GroupByBoxLineGap, last.Bottom);
    return true;
  }
  const TRect& item = box->Items(FDestinationIndex)->Bounds;
  // Between two items the line is lowered by half an item. With ItemHeight 20 and an item at
  // 10..30, place 1 gives a line at 20..40, while place 0 keeps 10..30.
  int lower = FDestinationIndex > 0 ? box->ItemHeight() / 2 : 0;
  ALine = TRect(item.Left - GroupByBoxLineGap, item.Top + lower, item.Left - GroupByBoxLineGap, item.Bottom + lower);
  return true;
}

void TqcGridColumnHeaderMovingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  // The destination has to be found first: CanDrop reads it on the next line, and the inherited
  // call places the arrows by it.
  FindDestination(P);
  Accepted = CanDrop();
  TqcCustomGridMovingObject::DragAndDrop(P, Accepted);
  // the cursor tells a drop that takes the column away
  if (Accepted && (FDestination == cmdNone || FDestination == cmdCustomizationForm))
    Screen()->SetCursor(crqcRemove);
}

void TqcGridColumnHeaderMovingObject::EndDragAndDrop(bool Accepted) {
  // The image and arrows go away and scrolling stops before the drop changes the view. The
  // destination is the one found at the last mouse move.
  TqcCustomGridMovingObject::EndDragAndDrop(Accepted);
  // the mouse-up ends every drag as accepted: where it ended decides
  if (Accepted && FColumn && CanDrop()) Drop();
}

void TqcGridColumnHeaderMovingObject::Drop() {
  TqcGridTableView* view = GridView();
  TqcGridTableController* controller = Controller();
  if (!view || !controller) return;
  TqcGridColumn* column = FColumn;
  // The old state is kept to tell afterwards whether the drop changed anything, since the event is
  // raised just for a real change.
  int oldIndex = column->Index();
  bool oldVisible = column->Visible();
  int oldGroupIndex = column->GroupIndex();
  // Code run by these changes may free the view; the watch tells this, so that neither the view
  // nor its column or controller is touched afterwards.
  TqcGridViewWatch watch(view);
  view->BeginUpdate();
  try {
    switch (FDestination) {
      case cmdHeader: {
        // the place among the other visible columns; a hidden column goes
        // before the visible one at the zone, hidden columns keep their order
        std::vector<TqcGridColumn*> others;
        for (int i = 0; i < view->VisibleColumnCount(); ++i)
          if (view->VisibleColumns(i) != column) others.push_back(view->VisibleColumns(i));
        int place = FDestinationIndex;
        // The index counted the dragged column too, which is missing from others, so a gap to its
        // right moves down by one. With A B C D shown, dropping B at gap 3 gives place 2 in A C D,
        // that is, before D.
        if (column->VisibleIndex() >= 0 && FDestinationIndex > column->VisibleIndex()) --place;
        if (place < int(others.size())) {
          int target = others[size_t(place)]->Index();
          // Taking the column out moves those behind it down by one. With B at index 1 and D at 3,
          // B gets index 2 and ends up right before D; coming from behind the target, it takes the
          // target's index as it is.
          column->SetIndex(column->Index() < target ? target - 1 : target);
        } else if (!others.empty()) {
          // At the end the column goes right behind the last visible one, not behind hidden
          // columns that follow it. From index 1 with the last at 3 it gets 3, as the last moves
          // to 2; from index 5 it gets 4. Without other visible columns its index stays.
          int last = others.back()->Index();
          column->SetIndex(column->Index() < last ? last : last + 1);
        }
        // Ungrouping comes before SetVisible, so the column ends up shown whatever ungrouping does
        // to its visibility.
        if (FSourceKind == cckGroupByBox && column->GroupIndex() != -1) column->SetGroupIndex(-1);
        column->SetVisible(true);
        break;
      }
      case cmdGroupByBox: {
        // Whether to hide is settled before SetGroupIndex changes the column's state.
        bool hide = view->OptionsCustomize()->ColumnHidingOnGrouping() && column->CanHide();
        int index = FDestinationIndex;
        // As in the header, a gap behind the column's own place moves down by one: with groups X Y
        // Z, dropping X at 2 gives index 1 and the order Y X Z.
        if (oldGroupIndex != -1 && oldGroupIndex < index) --index;
        column->SetGroupIndex(index);
        if (hide) column->SetVisible(false);
        break;
      }
      default:
        if (FSourceKind == cckHeader) {
          column->SetVisible(false);
        } else if (FSourceKind == cckGroupByBox) {
          // This has to be read while the column is still grouped, since ungrouping it may change
          // the answers.
          bool hiddenByGrouping = !column->Visible() && column->WasVisibleBeforeGrouping() && column->ShowOnUngrouping();
          column->SetGroupIndex(-1);
          // on the form it joins the hidden columns; elsewhere grouping gives back what it took
          if (FDestination == cmdCustomizationForm)
            column->SetVisible(false);
          else if (hiddenByGrouping)
            column->SetVisible(true);
        }
        break;
    }
  } catch (...) {
    if (!watch.Gone()) view->EndUpdate();
    throw;
  }
  view->EndUpdate();
  // EndUpdate can be the point where the view goes, so the column is not read before this check.
  if (watch.Gone()) return;
  bool groupChanged = column->GroupIndex() != oldGroupIndex;
  bool changed = groupChanged || column->Index() != oldIndex || column->Visible() != oldVisible;
  if (groupChanged) controller->MakeFocusedRecordVisible();
  if (changed && !watch.Gone()) view->DoColumnPosChanged(column);
}

// ---------------------------------------------------------------- sizing

void TqcCustomGridSizingObject::BeginDragAndDrop() {
  // A descendant sets FOriginalSize before calling this; the drag then starts with the current
  // size equal to it, and an unchanged size at the end means there is nothing to apply.
  FStartPos = CurMousePos();
  FCurrentSize = FOriginalSize;
  TqcGridTableDragObject::BeginDragAndDrop();
}

void TqcCustomGridSizingObject::DirtyChanged() {
  // clean: the mark shows where the edge would go; dirty: it is away
  if (Dirty() || !Control()->HandleAllocated()) {
    FMark.Hide();
    return;
  }
  TRect mark = SizingMarkBounds();
  if (mark.IsEmpty()) {
    FMark.Hide();
    return;
  }
  TPoint screen = Control()->ClientToScreen(TPoint(mark.Left, mark.Top));
  // A mark of unchanged size is just moved; its picture is made again when the width or height
  // differs.
  if (FMark.Visible() && mark.Width() == FMarkSize.cx && mark.Height() == FMarkSize.cy) {
    FMark.MoveTo(screen);
    return;
  }
  TBitmap line(mark.Width(), mark.Height());
  line.Canvas().Brush().SetColor(clBlack);
  line.Canvas().FillRect(TRect(0, 0, mark.Width(), mark.Height()));
  FMark.Show(line.Handle(), screen);
  FMarkSize = TSize{mark.Width(), mark.Height()};
}

TRect TqcCustomGridSizingObject::SizingMarkScreenBounds() const {
  if (!FMark.Visible()) return TRect();
  TRect r;
  GetWindowRect(FMark.Handle(), r);
  return r;
}

void TqcCustomGridSizingObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  // The size is worked out from the start of the drag and not from the last move, so an edge held
  // at its limit follows the mouse again at the right spot. From 100 with a least size of 20, a
  // travel of -120 gives 20, and coming back to -50 gives 50.
  int size = CheckSize(FOriginalSize + Travel(FStartPos, P));
  if (size != FCurrentSize) {
    // Dirty is set before the size changes, so the mark is taken away first and later placed by
    // the new size.
    SetDirty(true);
    FCurrentSize = size;
  }
  Accepted = true;
  TqcGridTableDragObject::DragAndDrop(P, Accepted);
}

void TqcCustomGridSizingObject::EndDragAndDrop(bool Accepted) {
  TqcGridTableDragObject::EndDragAndDrop(Accepted);
  FMark.Hide();
}

void TqcCustomGridColumnSizingObject::InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) {
  (void)P;
  if (auto* hit = dynamic_cast<TqcGridColumnHeaderHitTest*>(AHitTest)) FColumn = hit->Column;
}

namespace qcGridTableDragObjectsDetail {

TqcGridColumnHeaderViewInfo* HeaderCellOfColumn(TqcGridTableViewInfo* ALayout, TqcGridColumn* AColumn) {
  return ALayout && ALayout->HeaderViewInfo() && AColumn ? ALayout->HeaderViewInfo()->ItemByColumn(AColumn) : nullptr;
}

}  // namespace qcGridTableDragObjectsDetail

void TqcGridColumnHorzSizingObject::BeginDragAndDrop() {
  TqcGridColumnHeaderViewInfo* cell = qcGridTableDragObjectsDetail::HeaderCellOfColumn(ViewInfo(), FColumn);
  // The size starts from the cell as laid out, which may differ from the column's own width, and
  // has to be set before the inherited call copies it.
  FOriginalSize = cell ? cell->Width : 0;
  if (TqcGridTableController* controller = Controller()) controller->SetSizingColumn(FColumn);
  TqcCustomGridColumnSizingObject::BeginDragAndDrop();
}

int TqcGridColumnHorzSizingObject::CheckSize(int ASize) {
  TqcGridColumnHeaderViewInfo* cell = qcGridTableDragObjectsDetail::HeaderCellOfColumn(ViewInfo(), FColumn);
  // Without a cell the current size is returned, so the drag sees no change.
  if (!cell) return FCurrentSize;
  return std::max(cell->MinWidth(), std::min(ASize, cell->MaxWidth()));
}

TRect TqcGridColumnHorzSizingObject::SizingMarkBounds() {
  TqcGridTableViewInfo* layout = ViewInfo();
  TqcGridColumnHeaderViewInfo* cell = qcGridTableDragObjectsDetail::HeaderCellOfColumn(layout, FColumn);
  if (!cell) return TRect();
  int x = cell->Bounds.Left + FCurrentSize;
  int bottom = std::max(layout->ClientBounds.Bottom, cell->Bounds.Bottom);
  // Adding the full width after taking off its half keeps the mark's width exact for odd values
  // too: 3 around x = 150 gives 149..152.
  return TRect(x - SizingMarkWidth / 2, cell->Bounds.Top, x - SizingMarkWidth / 2 + SizingMarkWidth, bottom);
}

void TqcGridColumnHorzSizingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridColumnSizingObject::EndDragAndDrop(Accepted);
  TqcGridTableView* view = GridView();
  TqcGridTableController* controller = Controller();
  if (!view || !controller) return;
  TqcGridColumnHeaderViewInfo* cell = qcGridTableDragObjectsDetail::HeaderCellOfColumn(ViewInfo(), FColumn);
  // A cancelled drag or an unchanged width applies nothing, but the controller still has to forget
  // the column being sized.
  if (!Accepted || !cell || FCurrentSize == FOriginalSize) {
    controller->SetSizingColumn(nullptr);
    return;
  }
  TqcGridColumn* column = FColumn;
  TqcGridHeaderViewInfo* header = ViewInfo()->HeaderViewInfo();
  bool autoWidth = view->OptionsView()->ColumnAutoWidth();
  // The cell's width includes its level indent, which is not part of the column's own width: a
  // cell sized to 120 with an indent of 20 stores 100.
  int width = std::max(0, FCurrentSize - cell->LevelIndent);
  TqcGridViewWatch watch(view);
  // the layout that takes the width still counts the column as the one
  // sized: it and those left of it keep what they show, the others share the rest
  view->BeginUpdate();
  try {
    // With automatic widths the columns first take over the widths shown now, so the new layout
    // starts from what the user sees; the sized column's width is forced after that, or it would
    // be overwritten.
    if (autoWidth) header->AssignColumnWidths();
    column->ForceWidth(width);
    view->LayoutChanged();
  } catch (...) {
    if (!watch.Gone()) {
      view->EndUpdate();
      controller->SetSizingColumn(nullptr);
    }
    throw;
  }
  view->EndUpdate();
  if (watch.Gone()) return;
  controller->SetSizingColumn(nullptr);
  // the distributed widths become the columns' own, so the next layout keeps them
  if (autoWidth && ViewInfo() && ViewInfo()->HeaderViewInfo()) ViewInfo()->HeaderViewInfo()->AssignColumnWidths();
  if (!watch.Gone()) view->DoColumnSizeChanged(column);
}

// ---------------------------------------------------------------- row sizing

void TqcGridRowSizingObject::InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) {
  (void)P;
  auto* hit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest);
  TqcCustomGridRecord* record = hit ? hit->GridRecord() : nullptr;
  // The record is remembered by index and looked up again at each use, so no pointer is held
  // through layouts during the drag. -1 stands for no record and makes RowViewInfo return null.
  FRecordIndex = record ? record->Index() : -1;
  FGroupRow = dynamic_cast<TqcGridGroupRow*>(record) != nullptr;
}

TqcCustomGridRowViewInfo* TqcGridRowSizingObject::RowViewInfo() const {
  TqcGridTableView* view = GridView();
  // The upper bound is tested at each call because the number of records may change while the drag
  // lasts.
  if (!view || FRecordIndex < 0 || FRecordIndex >= view->ViewData()->RecordCount()) return nullptr;
  TqcCustomGridRecord* record = view->ViewData()->GetRecordByIndex(FRecordIndex);
  return record ? dynamic_cast<TqcCustomGridRowViewInfo*>(record->ViewInfo()) : nullptr;
}

void TqcGridRowSizingObject::BeginDragAndDrop() {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  FOriginalSize = row ? row->Bounds.Height() : 0;
  TqcCustomGridSizingObject::BeginDragAndDrop();
}

int TqcGridRowSizingObject::CheckSize(int ASize) {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  TqcGridRowsViewInfo* rows = row ? row->RowsViewInfo() : nullptr;
  if (!rows) return FCurrentSize;
  // The least height is the row's extra height plus the smallest content its kind allows: with an
  // extra of 3 and an adjusted height of 17, the row stops at 20. This limit is applied last and
  // so wins over qcGridMaxSize.
  int least = row->GetExtraHeight() + (FGroupRow ? rows->AdjustGroupRowHeight(1) : rows->AdjustRowHeight(1));
  return std::max(least, std::min(ASize, qcGridMaxSize));
}

TRect TqcGridRowSizingObject::SizingMarkBounds() {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!row || !layout) return TRect();
  int y = row->Bounds.Top + FCurrentSize;
  return TRect(0, y - SizingMarkWidth / 2, layout->ClientBounds.Right, y - SizingMarkWidth / 2 + SizingMarkWidth);
}

void TqcGridRowSizingObject::EndDragAndDrop(bool Accepted) {
  TqcCustomGridSizingObject::EndDragAndDrop(Accepted);
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  TqcGridTableView* view = GridView();
  // The row is looked up anew after the inherited call; if it has no layout any more, the size is
  // dropped.
  if (!Accepted || !row || !view || FCurrentSize == FOriginalSize) return;
  // The height options hold the content alone, so the extra height is taken off, with at least 1
  // left.
  int content = std::max(1, FCurrentSize - row->GetExtraHeight());
  if (FGroupRow) {
    if (view->OptionsCustomize()->GroupRowSizing()) view->OptionsView()->SetGroupRowHeight(content);
  } else if (view->OptionsCustomize()->DataRowSizing()) {
    // A data row's layout takes the full height including the extra; another kind of row falls
    // back to the view's data row height, which takes the content.
    if (auto* dataRow = dynamic_cast<TqcGridDataRowViewInfo*>(row))
      dataRow->SizeTo(FCurrentSize);
    else
      view->OptionsView()->SetDataRowHeight(content);
  }
}
