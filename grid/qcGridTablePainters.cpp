// The table view's painters: parts, header cells and their areas, footers,
// the filter bar, the indicator, the rows and the whole view.
#include "grid/qcGridTablePainters.h"

#include <algorithm>

#include "grid/qcGridRows.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/Graphics.h"

namespace qcGridTablePaintersDetail {

// A look-and-feel background that fills with a bitmap when one is set.
TqcPainterBackgroundProc BitmapBackground(TBitmap* ABitmap) {
  // The returned function keeps the raw pointer, so the bitmap must live until the draw call that
  // receives it has ended. An empty function says that there is no bitmap to fill with.
  if (!ABitmap || ABitmap->Empty()) return {};
  return [ABitmap](TqcCanvas& ACanvas, const TRect& R) {
    ACanvas.FillRectWithBitmap(R, ABitmap);
    return true;
  };
}

// The bitmap of the cell's params goes before the cell's own background bitmap, which is asked for
// only when the params hold none. A params bitmap that is set but empty does not fall back to the
// other: the answer is then nullptr, and callers paint with the colour.
TBitmap* CellBitmap(TqcCustomGridCellViewInfo* ACell) {
  TBitmap* bitmap = ACell->Params.Bitmap ? ACell->Params.Bitmap : ACell->GetBackgroundBitmap();
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

// Answers nullptr for a cell that belongs to no grid view and for one whose view is not a table
// view, so callers test the result before asking for custom drawing.
TqcGridTableView* ViewOf(TqcCustomGridCellViewInfo* ACell) {
  auto* cell = dynamic_cast<TqcCustomGridViewCellViewInfo*>(ACell);
  return cell ? dynamic_cast<TqcGridTableView*>(cell->GridView()) : nullptr;
}

// A cell outside the grid view cell classes has no look and feel to ask and gets the standard
// painter.
TqcLookAndFeelPainterClass PainterOf(TqcCustomGridCellViewInfo* ACell) {
  auto* cell = dynamic_cast<TqcCustomGridViewCellViewInfo*>(ACell);
  return cell ? cell->LookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

// Paints a cell with a painter of class T (the layout's cells name none).
template <class T>
void PaintWith(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* ACell) {
  // Callers pass cells straight from the layout without testing them; a missing one draws nothing.
  // The painter lives for this one call, so it can carry no state from one paint to the next.
  if (!ACell) return;
  T painter(ACanvas, ACell);
  painter.MainPaint();
}

}  // namespace qcGridTablePaintersDetail

// A disabled site overrides the state of the cell itself, so a cell still marked pressed shows as
// disabled. A null cell counts as gcsNone and comes out as normal.
TqcButtonState qcGridCellButtonState(TqcCustomGridCellViewInfo* ACell) {
  auto* cell = dynamic_cast<TqcCustomGridViewCellViewInfo*>(ACell);
  if (cell && !qcGridSiteEnabled(cell->GridViewInfo())) return qcbsDisabled;
  return qcGridCellButtonState(ACell ? ACell->State() : gcsNone);
}

// The selected state is what shows as hot. Any state not listed, gcsNone among them, shows as
// normal.
TqcButtonState qcGridCellButtonState(int ACellState) {
  switch (ACellState) {
    case gcsSelected:
      return qcbsHot;
    case gcsPressed:
      return qcbsPressed;
    default:
      return qcbsNormal;
  }
}

// Turns each line rectangle into the two end points of a stroke. A rectangle one pixel high is a
// horizontal line: (10, 20, 110, 21) gives (10, 20) and (110, 20). Anything else is taken as a
// vertical line along its left edge: (50, 0, 51, 30) gives (50, 0) and (50, 30). The far end is
// the rectangle's exclusive edge, which suits GDI, as it leaves out the last point of a line.
std::vector<TPoint> qcGridLinePoints(const std::vector<TRect>& ALines) {
  std::vector<TPoint> points;
  // Exactly two points go in for each rectangle, in the same order; DrawGridLines relies on this
  // when it fills its array of counts.
  points.reserve(ALines.size() * 2);
  for (const TRect& r : ALines) {
    if (r.Bottom - r.Top == 1) {
      points.emplace_back(r.Left, r.Top);
      points.emplace_back(r.Right, r.Top);
    } else {
      points.emplace_back(r.Left, r.Top);
      points.emplace_back(r.Left, r.Bottom);
    }
  }
  return points;
}

// ---------------------------------------------------------------- parts

TqcCustomGridPartViewInfo* TqcCustomGridPartPainter::PartViewInfo() const {
  // The cast is unchecked: a part painter must be constructed over the view info of a part.
  return static_cast<TqcCustomGridPartViewInfo*>(ViewInfo);
}

TqcGridTableView* TqcCustomGridPartPainter::TableView() const { return PartViewInfo()->TableView(); }

// A part has to be switched on and have an area before the general cell test is asked. The footer
// painter replaces this test with its own.
bool TqcCustomGridPartPainter::IsVisible() {
  return PartViewInfo()->Visible() && !ViewInfo->Bounds.IsEmpty() && TqcCustomGridCellPainter::IsVisible();
}

// True means that the view's handler has painted the background, and the default fill is then
// skipped. A part without a table view answers false and gets the default fill.
bool TqcCustomGridPartPainter::DoCustomDrawBackground() {
  TqcGridTableView* view = TableView();
  return view && view->DoCustomDrawPartBackground(Canvas, ViewInfo, false);
}

void TqcCustomGridPartPainter::FillBackground() {
  if (TBitmap* bitmap = qcGridTablePaintersDetail::CellBitmap(ViewInfo))
    Canvas->FillRectWithBitmap(ViewInfo->Bounds, bitmap);
  else
    Canvas->FillRect(ViewInfo->Bounds, ViewInfo->Params.Color);
}

void TqcCustomGridPartPainter::DrawBackground() {
  if (!DoCustomDrawBackground()) FillBackground();
}

// ---------------------------------------------------------------- column containers

TqcGridColumnContainerViewInfo* TqcGridColumnContainerPainter::ContainerViewInfo() const {
  return static_cast<TqcGridColumnContainerViewInfo*>(ViewInfo);
}

// The layout decides the order of painting: when the header cells cover the background, they are
// drawn before it.
bool TqcGridColumnContainerPainter::DrawItemsFirst() { return ContainerViewInfo()->ItemsCoverBackground(); }

void TqcGridColumnContainerPainter::DrawItems() {
  TqcGridColumnContainerViewInfo* container = ContainerViewInfo();
  // Read once, so that all the cells are treated alike. With the cells first, each one is cut out
  // of the clip region after it is drawn; the cuts stay in force until Paint restores the region,
  // so this must run between its save and restore.
  bool first = DrawItemsFirst();
  for (int i = 0; i < container->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* item = container->Items(i);
    qcGridTablePaintersDetail::PaintWith<TqcGridColumnHeaderPainter>(Canvas, item);
    // the background painted next leaves the cells alone
    if (first) Canvas->ExcludeClipRect(item->Bounds);
  }
}

// Both orders end in the same picture. With the items first, the content drawn after them reaches
// just the gaps between the cells; otherwise the content goes down first and the cells are drawn
// over it.
void TqcGridColumnContainerPainter::Paint() {
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(ViewInfo->Bounds);
  if (DrawItemsFirst()) {
    DrawItems();
    DrawContent();
  } else {
    DrawContent();
    DrawItems();
  }
  // Undoes the cuts made by DrawItems along with the clipping to the bounds; without it whatever
  // is painted next would have holes where the headers are.
  Canvas->RestoreClipRegion();
}

// The background is painted even when there is no caption to show; the early return skips the text
// alone.
void TqcGridGroupByBoxPainter::DrawContent() {
  DrawBackground();
  auto* box = static_cast<TqcGridGroupByBoxViewInfo*>(ViewInfo);
  if (box->Text.empty() || box->CaptionBounds.IsEmpty()) return;
  if (ViewInfo->Params.Font) Canvas->SetFont(ViewInfo->Params.Font);
  // The colour is set after the font, so that the text colour of the params wins over one that
  // comes with the font.
  Canvas->GetFont().SetColor(ViewInfo->Params.TextColor);
  // A clear brush lets the background show between the letters. It is set back to solid after the
  // text, because later fills use the same canvas.
  Canvas->GetBrush().SetStyle(bsClear);
  Canvas->DrawText(box->Text, box->CaptionBounds, qcAlignLeft | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis);
  Canvas->GetBrush().SetStyle(bsSolid);
}

// The inherited Paint restores the clip region before it returns, which drops both the clipping to
// the box and the cuts around the headers. The connectors come after that and may touch the header
// cells, so this outer save and clip is what keeps them inside the box.
void TqcGridGroupByBoxPainter::Paint() {
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(ViewInfo->Bounds);
  TqcGridColumnContainerPainter::Paint();
  DrawConnectors();
  Canvas->RestoreClipRegion();
}

void TqcGridGroupByBoxPainter::DrawConnectors() {
  auto* box = static_cast<TqcGridGroupByBoxViewInfo*>(ViewInfo);
  std::vector<std::pair<TPoint, TPoint>> lines = box->ConnectorLines();
  if (lines.empty()) return;
  // the strokes are bars one pixel thick between their two points
  for (const auto& [a, b] : lines) {
    // The points may come in either order, hence the minimum and maximum. The added 1 makes up for
    // the exclusive right and bottom edges, so both end points are painted: (40, 10) to (40, 25)
    // becomes (40, 10, 41, 26), one pixel wide and 16 high.
    TRect r(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
    Canvas->FillRect(r, clBtnText);
  }
}

// ---------------------------------------------------------------- header cells

TqcGridColumnHeaderViewInfo* TqcGridColumnHeaderPainter::HeaderViewInfo() const {
  return static_cast<TqcGridColumnHeaderViewInfo*>(ViewInfo);
}

// Tells painting on the control's own canvas from painting the same header on some other canvas. A
// header without a control counts as the latter.
bool TqcGridColumnHeaderPainter::IsMainCanvasInUse() const {
  TqcControl* control = ViewInfo->GetControl();
  return control && control->qcCanvas() == Canvas;
}

// The order of the tests is the order of precedence. On a canvas other than the control's, the
// header looks normal whatever the mouse or the site is doing; then disabled beats pressed, and
// pressed beats the state of the cell.
TqcButtonState TqcGridColumnHeaderPainter::ButtonState() {
  if (!IsMainCanvasInUse()) return qcbsNormal;
  if (!qcGridSiteEnabled(HeaderViewInfo()->GridViewInfo())) return qcbsDisabled;
  if (HeaderViewInfo()->IsPressed()) return qcbsPressed;
  return qcGridCellButtonState(ViewInfo->State());
}

// The column is asked first and the view only when the column did not draw the header. A cell
// without a column goes straight to the view.
bool TqcGridColumnHeaderPainter::DoCustomDraw() {
  TqcGridColumnHeaderViewInfo* cell = HeaderViewInfo();
  if (TqcGridColumn* column = cell->Column())
    if (column->DoCustomDrawHeader(Canvas, cell)) return true;
  TqcGridTableView* view = cell->TableView();
  return view && view->DoCustomDrawColumnHeader(Canvas, cell, false);
}

void TqcGridColumnHeaderPainter::DrawHeader() {
  TqcGridColumnHeaderViewInfo* cell = HeaderViewInfo();
  TqcGridTableView* view = cell->TableView();
  // Without a table view there are no options to read, and the caption gets no ellipsis.
  bool endEllipsis = view && view->OptionsView()->HeaderEndEllipsis();
  TqcNeighbors neighbors = cell->HasLeftNeighbour ? qcNeighborLeft : 0;
  qcGridTablePaintersDetail::PainterOf(cell)->DrawHeader(
      *Canvas, cell->Bounds, cell->CaptionArea, neighbors, cell->Borders, ButtonState(), cell->AlignmentHorz,
      cell->AlignmentVert, cell->MultiLine, endEllipsis, cell->Text, cell->Params.Font, cell->Params.TextColor,
      cell->Params.Color, qcGridTablePaintersDetail::BitmapBackground(qcGridTablePaintersDetail::CellBitmap(cell)));
}

// The painter is chosen by the run-time type of the area. An area of a type not listed here is
// passed over without drawing, so a new kind of area needs a branch of its own.
void TqcGridColumnHeaderPainter::DrawAreas() {
  TqcGridColumnHeaderViewInfo* cell = HeaderViewInfo();
  for (int i = 0; i < cell->AreaCount(); ++i) {
    TqcGridColumnHeaderAreaViewInfo* area = cell->Areas(i);
    if (dynamic_cast<TqcGridColumnHeaderSortingMarkViewInfo*>(area))
      qcGridTablePaintersDetail::PaintWith<TqcGridColumnHeaderSortingMarkPainter>(Canvas, area);
    else if (dynamic_cast<TqcGridColumnHeaderFilterButtonViewInfo*>(area))
      qcGridTablePaintersDetail::PaintWith<TqcGridColumnHeaderFilterButtonPainter>(Canvas, area);
    else if (dynamic_cast<TqcGridColumnHeaderGlyphViewInfo*>(area))
      qcGridTablePaintersDetail::PaintWith<TqcGridColumnHeaderGlyphPainter>(Canvas, area);
  }
}

// A handler that draws the header takes over all of it: the sorting mark, the filter button and
// the glyph are left out too. Otherwise the areas follow the header, since they lie on top of its
// face.
void TqcGridColumnHeaderPainter::Paint() {
  if (DoCustomDraw()) return;
  DrawHeader();
  DrawAreas();
}

TqcGridColumnHeaderAreaViewInfo* TqcGridColumnHeaderAreaPainter::AreaViewInfo() const {
  return static_cast<TqcGridColumnHeaderAreaViewInfo*>(ViewInfo);
}

void TqcGridColumnHeaderSortingMarkPainter::Paint() {
  auto* area = static_cast<TqcGridColumnHeaderSortingMarkViewInfo*>(ViewInfo);
  qcGridTablePaintersDetail::PainterOf(area)->DrawSortingMark(*Canvas, area->Bounds, area->Ascending());
}

// The button takes its state from its own area, not from the header around it, so it can be hot
// while the header is not. The check for the control's main canvas in the header's ButtonState
// does not apply here.
void TqcGridColumnHeaderFilterButtonPainter::Paint() {
  auto* area = static_cast<TqcGridColumnHeaderFilterButtonViewInfo*>(ViewInfo);
  qcGridTablePaintersDetail::PainterOf(area)->DrawFilterDropDownButton(
      *Canvas, area->Bounds, qcGridCellButtonState(area), area->Active());
}

void TqcGridColumnHeaderGlyphPainter::Paint() {
  auto* area = static_cast<TqcGridColumnHeaderGlyphViewInfo*>(ViewInfo);
  TBitmap* glyph = area->Glyph();
  // A column without a glyph may still have the area in its layout. The glyph is placed by the
  // area's top left corner alone.
  if (!glyph || glyph->Empty()) return;
  Canvas->DrawGlyph(area->Bounds.Left, area->Bounds.Top, glyph);
}

// ---------------------------------------------------------------- footer

TqcGridFooterViewInfo* TqcGridFooterPainter::FooterViewInfo() const {
  return static_cast<TqcGridFooterViewInfo*>(ViewInfo);
}

// This replaces the test of the parts and does not call it: the general cell test is left out, and
// the check against the clip region is made here directly.
bool TqcGridFooterPainter::IsVisible() {
  // a group footer under a row is no part of the view's list but draws the same way
  return !ViewInfo->Bounds.IsEmpty() && FooterViewInfo()->Visible() && Canvas->RectVisible(ViewInfo->Bounds);
}

// Custom drawing of the background replaces the border as well, whereas the footer cells are still
// drawn by DrawItems.
void TqcGridFooterPainter::DrawBackground() {
  if (DoCustomDrawBackground()) return;
  FillBackground();
  qcGridTablePaintersDetail::PainterOf(ViewInfo)->DrawFooterBorder(*Canvas, ViewInfo->Bounds);
}

void TqcGridFooterPainter::DrawItems() {
  TqcGridFooterViewInfo* footer = FooterViewInfo();
  for (int i = 0; i < footer->Count(); ++i)
    qcGridTablePaintersDetail::PaintWith<TqcGridFooterCellPainter>(Canvas, footer->Items(i));
}

// The background always comes first here, as the cells are drawn over it; a footer has no
// counterpart to the items-first order of the header containers.
void TqcGridFooterPainter::Paint() {
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(ViewInfo->Bounds);
  DrawBackground();
  DrawItems();
  Canvas->RestoreClipRegion();
}

TqcGridColumnHeaderViewInfo* TqcGridFooterCellPainter::CellViewInfo() const {
  return static_cast<TqcGridColumnHeaderViewInfo*>(ViewInfo);
}

// The same precedence as for headers: first the column's handler, then the view's, and the default
// cell only when neither has drawn it.
bool TqcGridFooterCellPainter::DoCustomDraw() {
  TqcGridColumnHeaderViewInfo* cell = CellViewInfo();
  if (TqcGridColumn* column = cell->Column())
    if (column->DoCustomDrawFooterCell(Canvas, cell)) return true;
  TqcGridTableView* view = cell->TableView();
  return view && view->DoCustomDrawFooterCell(Canvas, cell, false);
}

void TqcGridFooterCellPainter::Paint() {
  if (DoCustomDraw()) return;
  TqcGridColumnHeaderViewInfo* cell = CellViewInfo();
  qcGridTablePaintersDetail::PainterOf(cell)->DrawFooterCell(
      *Canvas, cell->Bounds, cell->AlignmentHorz, cell->AlignmentVert, cell->MultiLine, cell->Text, cell->Params.Font,
      cell->Params.TextColor, cell->Params.Color,
      qcGridTablePaintersDetail::BitmapBackground(qcGridTablePaintersDetail::CellBitmap(cell)));
}

// ---------------------------------------------------------------- filter bar

TqcGridFilterViewInfo* TqcGridFilterPainter::FilterViewInfo() const {
  return static_cast<TqcGridFilterViewInfo*>(ViewInfo);
}

void TqcGridFilterPainter::DrawContent() {
  DrawBackground();
  TqcGridFilterViewInfo* filter = FilterViewInfo();
  // Runs after the background is painted, so an empty filter bar still shows its face, and its
  // buttons are drawn by DrawButtons regardless.
  if (filter->Text.empty() || filter->TextBounds.IsEmpty()) return;
  if (ViewInfo->Params.Font) Canvas->SetFont(ViewInfo->Params.Font);
  Canvas->GetFont().SetColor(ViewInfo->Params.TextColor);
  Canvas->GetBrush().SetStyle(bsClear);
  // A second clip level inside the one Paint has set keeps the text within its own bounds and off
  // the buttons' share of the bar. It is restored here, before the buttons are drawn, or they
  // would be clipped to the text.
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(filter->TextBounds);
  Canvas->DrawText(filter->Text, filter->TextBounds, qcAlignLeft | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis);
  Canvas->RestoreClipRegion();
  Canvas->GetBrush().SetStyle(bsSolid);
}

// The layout may have no buttons at all. As with the header areas, the type of the button picks
// the painter, and a type without a branch is not drawn.
void TqcGridFilterPainter::DrawButtons() {
  TqcGridFilterButtonsViewInfo* buttons = FilterViewInfo()->Buttons();
  if (!buttons) return;
  for (int i = 0; i < buttons->Count(); ++i) {
    TqcGridFilterButtonViewInfo* button = buttons->Items(i);
    if (dynamic_cast<TqcGridFilterCloseButtonViewInfo*>(button))
      qcGridTablePaintersDetail::PaintWith<TqcGridFilterCloseButtonPainter>(Canvas, button);
    else if (dynamic_cast<TqcGridFilterActivateButtonViewInfo*>(button))
      qcGridTablePaintersDetail::PaintWith<TqcGridFilterActivateButtonPainter>(Canvas, button);
    else if (dynamic_cast<TqcGridFilterCustomizeButtonViewInfo*>(button))
      qcGridTablePaintersDetail::PaintWith<TqcGridFilterCustomizeButtonPainter>(Canvas, button);
  }
}

// The buttons come after the content, whose background fill covers the whole bar and would wipe
// them out.
void TqcGridFilterPainter::Paint() {
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(ViewInfo->Bounds);
  DrawContent();
  DrawButtons();
  Canvas->RestoreClipRegion();
}

TqcGridFilterButtonViewInfo* TqcCustomGridFilterButtonPainter::ButtonViewInfo() const {
  return static_cast<TqcGridFilterButtonViewInfo*>(ViewInfo);
}

TqcButtonState TqcCustomGridFilterButtonPainter::ButtonState() const {
  return qcGridCellButtonState(ViewInfo);
}

bool TqcCustomGridFilterButtonPainter::IsVisible() {
  return ButtonViewInfo()->GetVisible() && !ViewInfo->Bounds.IsEmpty() && TqcCustomGridCellPainter::IsVisible();
}

// Descendants supply DrawButton alone; the state and the visibility test are shared here.
void TqcCustomGridFilterButtonPainter::Paint() { DrawButton(); }

void TqcGridFilterCloseButtonPainter::DrawButton() {
  qcGridTablePaintersDetail::PainterOf(ViewInfo)->DrawFilterCloseButton(*Canvas, ViewInfo->Bounds, ButtonState());
}

void TqcGridFilterActivateButtonPainter::DrawButton() {
  auto* button = static_cast<TqcGridFilterActivateButtonViewInfo*>(ViewInfo);
  qcGridTablePaintersDetail::PainterOf(button)->DrawFilterActivateButton(*Canvas, button->Bounds, ButtonState(),
                                                                         button->Checked());
}

void TqcGridFilterCustomizeButtonPainter::DrawButton() {
  auto* button = static_cast<TqcGridFilterCustomizeButtonViewInfo*>(ViewInfo);
  TqcLookAndFeelPainterClass painter = qcGridTablePaintersDetail::PainterOf(button);
  // the face without a caption: the layout places the caption (it shifts while pressed)
  painter->DrawButton(*Canvas, button->Bounds, String(), ButtonState());
  // The face is already painted at this point, so a button without a text still appears as a plain
  // button.
  if (button->Text.empty()) return;
  if (button->Params.Font) Canvas->SetFont(button->Params.Font);
  // The caption takes its colour from the look and feel for the button's current state, not from
  // the params, so it follows the face when the button is hot, pressed or disabled.
  Canvas->GetFont().SetColor(painter->ButtonSymbolColor(ButtonState()));
  Canvas->GetBrush().SetStyle(bsClear);
  Canvas->DrawText(button->Text, button->CaptionBounds(), qcAlignHCenter | qcAlignVCenter | qcSingleLine);
  Canvas->GetBrush().SetStyle(bsSolid);
}

// ---------------------------------------------------------------- indicator

TqcGridIndicatorViewInfo* TqcGridIndicatorPainter::IndicatorViewInfo() const {
  return static_cast<TqcGridIndicatorViewInfo*>(ViewInfo);
}

bool TqcGridIndicatorPainter::IsVisible() {
  return IndicatorViewInfo()->Visible() && !ViewInfo->Bounds.IsEmpty() && TqcCustomGridCellPainter::IsVisible();
}

// Draws the items from the first on and cuts each one out of the clip region, so that the closing
// fill of the whole bounds reaches just what no item covers.
void TqcGridIndicatorPainter::Paint() {
  TqcGridIndicatorViewInfo* indicator = IndicatorViewInfo();
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(indicator->Bounds);
  for (int i = 0; i < indicator->Count(); ++i) {
    // Header and footer items are recognised by type and everything else is taken for a row item.
    // The row painter casts without a check, so a new kind of item needs its own branch before the
    // last one.
    TqcCustomGridIndicatorItemViewInfo* item = indicator->Items(i);
    if (dynamic_cast<TqcGridIndicatorHeaderItemViewInfo*>(item))
      qcGridTablePaintersDetail::PaintWith<TqcGridIndicatorHeaderItemPainter>(Canvas, item);
    else if (dynamic_cast<TqcGridIndicatorFooterItemViewInfo*>(item))
      qcGridTablePaintersDetail::PaintWith<TqcGridIndicatorFooterItemPainter>(Canvas, item);
    else
      qcGridTablePaintersDetail::PaintWith<TqcGridIndicatorRowItemPainter>(Canvas, item);
    // Done for custom drawn items too; without it the fill after the loop would paint over them.
    Canvas->ExcludeClipRect(item->Bounds);
  }
  // below the last row: the indicator's own colour
  Canvas->FillRect(indicator->Bounds, indicator->Params.Color);
  Canvas->RestoreClipRegion();
}

TqcCustomGridIndicatorItemViewInfo* TqcCustomGridIndicatorItemPainter::ItemViewInfo() const {
  return static_cast<TqcCustomGridIndicatorItemViewInfo*>(ViewInfo);
}

TqcGridTableView* TqcCustomGridIndicatorItemPainter::TableView() const {
  return qcGridTablePaintersDetail::ViewOf(ViewInfo);
}

// An indicator cell belongs to no column, so the view alone is asked.
bool TqcCustomGridIndicatorItemPainter::DoCustomDraw() {
  TqcGridTableView* view = TableView();
  return view && view->DoCustomDrawIndicatorCell(Canvas, ViewInfo, false);
}

void TqcCustomGridIndicatorItemPainter::Paint() {
  if (DoCustomDraw()) return;
  DrawItem();
}

void TqcGridIndicatorHeaderItemPainter::DrawItem() {
  TqcLookAndFeelPainterClass painter = qcGridTablePaintersDetail::PainterOf(ViewInfo);
  // The corner is drawn as a header cell with no text and no neighbours, always in the normal
  // state, so it does not react to the mouse or to a disabled site.
  painter->DrawHeader(*Canvas, ViewInfo->Bounds, ViewInfo->Bounds, 0, painter->HeaderBorders(0), qcbsNormal,
                      taLeftJustify, vaCenter, false, false, String(), ViewInfo->Params.Font,
                      ViewInfo->Params.TextColor, ViewInfo->Params.Color,
                      qcGridTablePaintersDetail::BitmapBackground(qcGridTablePaintersDetail::CellBitmap(ViewInfo)));
}

void TqcGridIndicatorRowItemPainter::DrawItem() {
  auto* item = static_cast<TqcGridIndicatorRowItemViewInfo*>(ViewInfo);
  TqcLookAndFeelPainterClass painter = qcGridTablePaintersDetail::PainterOf(item);
  painter->DrawIndicatorItemEx(
      *Canvas, item->Bounds, item->IndicatorKind(), item->Params.Color, painter->HeaderBorders(0),
      qcGridTablePaintersDetail::BitmapBackground(qcGridTablePaintersDetail::CellBitmap(item)));
}

void TqcGridIndicatorFooterItemPainter::DrawItem() {
  TqcLookAndFeelPainterClass painter = qcGridTablePaintersDetail::PainterOf(ViewInfo);
  // The look and feel's colour is just the fallback: when the layout has a footer, its colour is
  // taken, so that the indicator's cell matches the footer beside it.
  TColor color = painter->DefaultFooterColor();
  if (TqcGridTableView* view = TableView())
    if (TqcGridTableViewInfo* layout = view->ViewInfo(); layout && layout->FooterViewInfo())
      color = layout->FooterViewInfo()->Params.Color;
  Canvas->FillRect(ViewInfo->Bounds, color);
  painter->DrawFooterBorder(*Canvas, ViewInfo->Bounds);
}

// ---------------------------------------------------------------- rows

void TqcGridRowsPainter::Paint() {
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(ViewInfo);
  // A records layout that is not made of rows is left to the inherited painter.
  if (!rows) {
    TqcCustomGridRecordsPainter::Paint();
    return;
  }
  // Null for row layouts that are not a table's; their rows are painted without footers.
  auto* tableRows = dynamic_cast<TqcGridTableRowsViewInfo*>(rows);
  for (int i = 0; i < rows->RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = rows->Rows(i);
    // Rows may return none for an index, so every loop over them in this code tests the pointer.
    if (!row) continue;
    row->Paint(Canvas);
    if (!tableRows) continue;
    // The group footers of a row are painted right after it, before the next row.
    if (TqcGridRowFootersViewInfo* footers = tableRows->RowFooters(row))
      for (int j = 0; j < footers->Count(); ++j) DrawRowFooter(footers->Items(j));
  }
}

void TqcGridRowsPainter::DrawRowFooter(TqcGridFooterViewInfo* AFooter) {
  qcGridTablePaintersDetail::PaintWith<TqcGridFooterPainter>(Canvas, AFooter);
}

// ---------------------------------------------------------------- the view

TqcGridTableView* TqcGridTablePainter::TableView() const { return static_cast<TqcGridTableView*>(GridView()); }

// The result is null when the view's layout is not a table layout. PaintContent tests this once
// and the drawing steps it calls do not, so they must be reached through it or after the same
// test.
TqcGridTableViewInfo* TqcGridTablePainter::TableViewInfo() const {
  return dynamic_cast<TqcGridTableViewInfo*>(ViewInfo());
}

// The part is matched by identity against the parts of the layout, because its type names no
// painter. A part that matches none returns before the exclusion, so the background still fills
// its area.
void TqcGridTablePainter::DrawPart(TqcCustomGridPartViewInfo* APart) {
  if (!APart || !APart->Visible() || APart->Bounds.IsEmpty()) return;
  TqcGridTableViewInfo* layout = TableViewInfo();
  if (APart == layout->GroupByBoxViewInfo())
    qcGridTablePaintersDetail::PaintWith<TqcGridGroupByBoxPainter>(Canvas(), APart);
  else if (APart == layout->HeaderViewInfo())
    qcGridTablePaintersDetail::PaintWith<TqcGridHeaderPainter>(Canvas(), APart);
  else if (APart == layout->FooterViewInfo())
    qcGridTablePaintersDetail::PaintWith<TqcGridFooterPainter>(Canvas(), APart);
  else if (APart == layout->FilterViewInfo())
    qcGridTablePaintersDetail::PaintWith<TqcGridFilterPainter>(Canvas(), APart);
  else
    return;
  ExcludeFromBackground(APart->Bounds);
}

void TqcGridTablePainter::DrawIndicator() {
  TqcGridIndicatorViewInfo* indicator = TableViewInfo()->IndicatorViewInfo();
  if (!indicator || !indicator->Visible() || indicator->Bounds.IsEmpty()) return;
  qcGridTablePaintersDetail::PaintWith<TqcGridIndicatorPainter>(Canvas(), indicator);
  ExcludeFromBackground(indicator->Bounds);
}

void TqcGridTablePainter::DrawParts() {
  TqcGridTableViewInfo* layout = TableViewInfo();
  DrawPart(layout->GroupByBoxViewInfo());
  DrawPart(layout->FilterViewInfo());
  DrawIndicator();
  DrawPart(layout->HeaderViewInfo());
  DrawPart(layout->FooterViewInfo());
}

void TqcGridTablePainter::DrawRecords() {
  TqcGridTableViewInfo* layout = TableViewInfo();
  TqcCustomGridRecordsViewInfo* records = layout->RecordsViewInfo();
  // While either lock holds, the rows are neither painted nor taken out of the background.
  // DrawRecordFocusRects makes the same tests, so no focus rectangle appears without its row.
  if (!records || layout->IsRecordsDrawingLocked() || records->IsDrawingLocked()) return;
  Canvas()->SaveClipRegion();
  Canvas()->IntersectClipRect(layout->ClientBounds);
  // The flag tells the rows' painting that DrawGridLines draws the lines in a separate step. It
  // holds for this one call and is cleared on the exception path as well, or a failed paint would
  // leave it set in the layout.
  layout->GridLinesDrawnApart = true;
  try {
    records->Paint(Canvas());
  } catch (...) {
    layout->GridLinesDrawnApart = false;
    throw;
  }
  layout->GridLinesDrawnApart = false;
  Canvas()->RestoreClipRegion();
  // what the rows covered is theirs; the background fills only below them
  if (auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(records))
    for (int i = 0; i < rows->RowCount(); ++i)
      if (TqcCustomGridRowViewInfo* row = rows->Rows(i)) ExcludeFromBackground(row->Bounds);
}

void TqcGridTablePainter::DrawRecordFocusRects() {
  TqcGridTableViewInfo* layout = TableViewInfo();
  // Only row layouts get this separate pass; for any other records layout nothing is drawn here.
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(layout->RecordsViewInfo());
  if (!rows || layout->IsRecordsDrawingLocked() || rows->IsDrawingLocked()) return;
  TqcCanvas* canvas = Canvas();
  canvas->SaveClipRegion();
  canvas->IntersectClipRect(layout->ClientBounds);
  for (int i = 0; i < rows->RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = rows->Rows(i);
    // Rows outside the region being repainted are skipped before a painter is made for them.
    if (!row || !canvas->RectVisible(row->Bounds)) continue;
    TqcCustomGridRowPainter painter(canvas, row);
    painter.DrawFocusRect();
  }
  canvas->RestoreClipRegion();
}

void TqcGridTablePainter::DrawGridLines() {
  TqcGridTableViewInfo* layout = TableViewInfo();
  const std::vector<TRect>& lines = layout->GridLineRects();
  if (lines.empty()) return;
  std::vector<TPoint> points = qcGridLinePoints(lines);
  // One entry for each line, each saying that the polyline has two points, to match what
  // qcGridLinePoints returns. Three lines give six points and the counts 2, 2, 2.
  std::vector<DWORD> counts(lines.size(), 2);
  TqcCanvas* canvas = Canvas();
  canvas->SaveClipRegion();
  canvas->IntersectClipRect(layout->ClientBounds);
  canvas->GetPen().SetWidth(1);
  canvas->GetPen().SetStyle(psSolid);
  canvas->SetPenColor(layout->GridLineColor());
  // Draws all the lines in one GDI call with the pen set just above. The call needs at least one
  // polyline, which the early return for an empty list ensures.
  PolyPolyline(canvas->GetHandle(), points.data(), counts.data(), int(counts.size()));
  canvas->RestoreClipRegion();
  // The lines are already on the canvas, so the background must not fill over them.
  for (const TRect& r : lines) ExcludeFromBackground(r);
}

void TqcGridTablePainter::PaintContent() {
  TqcGridTableViewInfo* layout = TableViewInfo();
  if (!layout) return;
  // The grid or a window around it was enabled or disabled since the layout
  // was made: the texts' colours change with a new layout, made from the
  // message loop (never inside a paint), which paints again.
  if (layout->LaidOutEnabled != qcGridSiteEnabled(layout) && Site() && Site()->HandleAllocated())
    PostMessage(Site()->Handle(), QCM_GRIDSITESIZECHANGED);
  // The order matters: the grid lines go over the rows, which were painted without them, and the
  // focus rectangles go last so that no line crosses them.
  DrawParts();
  DrawRecords();
  DrawGridLines();
  // over the grid lines, as a record draws its rectangle over its cells
  DrawRecordFocusRects();
}

void TqcGridTablePainter::ScrollArea(const TRect& R, int DX, int DY) {
  TqcGridSite* site = Site();
  if (!site || R.IsEmpty() || (DX == 0 && DY == 0)) return;
  // Without a window there are no pixels to move, so the whole area is marked for painting
  // instead.
  if (!site->HandleAllocated()) {
    Invalidate(R);
    return;
  }
  // R is both the area that moves and the clip, so nothing outside it changes. The strip left
  // uncovered is invalidated and painted later: with R 100 pixels high and DY = -20, the content
  // moves up by 20 and the bottom 20 pixels are painted anew.
  ScrollWindowEx(site->Handle(), DX, DY, &R, &R, nullptr, nullptr, SW_INVALIDATE);
}
