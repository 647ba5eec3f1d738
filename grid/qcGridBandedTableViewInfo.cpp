// The banded layout: band widths (their own, or shared out with
// ColumnAutoWidth), the band header line, the band rows with their column
// headers, fixed bands at the edges with their separators, and data rows,
// footers and group footers whose cells stand in the header's lines.
#include "grid/qcGridBandedTableViewInfo.h"

#include <algorithm>
#include <climits>

#include "controls/qcClasses.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTablePainters.h"
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridBandedTableViewInfoDetail {

// The grab strip on a band header's right border reaches this far to both sides: a border at x =
// 200 gives 196..204. TqcGridBandsViewInfo::GetHitTest widens a band's clip by the same amount, so
// both must use this one constant, or the outer half of the strip would be cut off.
constexpr int SizingEdgeHalf = 4;
// Half of this lies above the header cell's bottom border and half below, so a border at y = 40 is
// grabbed from 36 to 44.
constexpr int VertSizingEdgeHeight = 8;
// Used by both TqcGridBandViewInfo::GetHitTest and TqcGridBandRowsViewInfo::RowIndexAt. If only
// the band's area grew, a drop just below the rows would hit the band but give row index -1
// instead of the place after the last row.
constexpr int ColumnDragRowsGrowth = 20;

// A multiplication of sizes that saturates like their sums.
int MulSizes(int ASize, int ACount) {
  // The product is formed in 64 bits, so it cannot wrap before it is cut to qcGridMaxSize. A
  // negative count gives 0.
  long long product = (long long)qcGridClampSize(ASize) * std::max(0, ACount);
  return int(std::min<long long>(product, qcGridMaxSize));
}

// Without a canvas a height of 13 stands in, so that heights can still be worked out. A null AFont
// measures with whatever font the canvas holds; a given font stays selected in the canvas
// afterwards.
int OneLineTextHeight(TqcCanvas* ACanvas, TFont* AFont) {
  if (!ACanvas) return 13;
  if (AFont) ACanvas->SetFont(AFont);
  return ACanvas->TextHeight("Qq");
}

// Null both for a missing view info and for a view of another class, so callers have one test to
// make.
TqcGridBandedTableView* BandedViewOf(TqcCustomGridViewInfo* AViewInfo) {
  return AViewInfo ? dynamic_cast<TqcGridBandedTableView*>(AViewInfo->GridView()) : nullptr;
}

// A dynamic_cast of null gives null, so no separate test is needed here.
TqcGridBandedTableViewInfo* BandedLayoutOf(TqcCustomGridViewInfo* AViewInfo) {
  return dynamic_cast<TqcGridBandedTableViewInfo*>(AViewInfo);
}

// A column is being dragged by its header: the rows area of a band reaches lower.
bool IsColumnDragging(TqcGridBandedTableView* AView) {
  // Both casts have to succeed: a view whose controller is of another class, a controller with no
  // drag object and a drag of something else, such as a band, all count as no column drag.
  auto* controller = AView ? dynamic_cast<TqcGridTableController*>(AView->Controller()) : nullptr;
  return controller && dynamic_cast<TqcGridColumnHeaderMovingObject*>(controller->DragAndDropObject()) != nullptr;
}

// The height of a footer whose cells stand in ALines lines.
int FooterHeight(TqcGridFooterViewInfo* AFooter, int ALines) {
  // A line count of 0, from a view without band rows, is counted as 1, so a footer keeps one line.
  // With borders of 1 and 1, a cell height of 20 and 3 lines the result is 1 + 60 + 1 = 62.
  return qcGridAddSizes(qcGridAddSizes(AFooter->BorderSize(bTop), MulSizes(AFooter->CellHeight(), std::max(1, ALines))),
                        AFooter->BorderSize(bBottom));
}

// Null when the header is not banded, when ABand is null or when the band has no item because it
// is not visible. The lookup may create the band items as a side effect.
TqcGridBandViewInfo* BandInfo(TqcGridBandedTableViewInfo* ALayout, TqcGridBand* ABand) {
  TqcGridBandsViewInfo* bands = ALayout->BandsViewInfo();
  return bands && ABand ? bands->ItemByBand(ABand) : nullptr;
}

// Cuts R horizontally to ALeft..ARight (an empty rectangle when nothing is left).
TRect CutHorizontally(TRect R, int ALeft, int ARight) {
  // Cutting 10..50 to 30..40 gives 30..40. Cutting it to 60..80 would give 60..50, so an empty
  // rectangle comes back instead; its Top and Bottom are lost too, and callers must test for
  // emptiness before they use them.
  R.Left = std::max(R.Left, ALeft);
  R.Right = std::min(R.Right, ARight);
  if (R.Right <= R.Left) return TRect();
  return R;
}

// Whether a cell of AItem's column shows at P: its band shows there (a
// column in no band, or no banded column: wherever its cell is).
bool ShowsAt(TqcGridBandedTableViewInfo* ALayout, const TqcCustomGridTableItem* AItem, const TPoint& P) {
  // Only X is compared, with the right edge excluded. Callers have already found P inside a cell;
  // this settles whether that cell is the one seen there, since a scrolled cell keeps bounds that
  // may reach under a fixed band.
  auto* column = dynamic_cast<const TqcGridBandedColumn*>(AItem);
  TqcGridBandViewInfo* band = column && ALayout ? BandInfo(ALayout, column->Position()->Band()) : nullptr;
  return !band || (P.X >= band->ClipBounds.Left && P.X < band->ClipBounds.Right);
}

// The hit of the first of AFooter's cells that holds P where its band
// shows, or none.
TqcCustomGridHitTest* ShownFooterCellHit(TqcGridBandedTableViewInfo* ALayout, TqcGridFooterViewInfo* AFooter, const TPoint& P) {
  // Two cells may hold P when a scrolled one lies under a fixed band's cell, so being inside the
  // bounds is not enough: the band has to show at P as well.
  for (int i = 0; i < AFooter->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = AFooter->Items(i);
    if (PtInRect(cell->Bounds, P) && ShowsAt(ALayout, cell->Column(), P))
      if (TqcCustomGridHitTest* hit = cell->GetHitTest(P)) return hit;
  }
  return nullptr;
}

}  // namespace qcGridBandedTableViewInfoDetail

namespace qcBandedDetail = qcGridBandedTableViewInfoDetail;

// ---------------------------------------------------------------- column headers

void TqcGridBandedColumnHeaderVertSizingEdgeViewInfo::Place(TRect&) {
  // The strip is laid over the cell's bottom border at the cell's full width, so the cell's own
  // Bounds must be set first. The rectangle passed in is neither read nor changed.
  const TRect& cell = ColumnHeader()->Bounds;
  Calculate(cell.Left, cell.Bottom - qcBandedDetail::VertSizingEdgeHeight / 2, cell.Width(), qcBandedDetail::VertSizingEdgeHeight);
}

TqcCustomGridHitTestClass TqcGridBandedColumnHeaderVertSizingEdgeViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridColumnHeaderVertSizingEdgeHitTest>();
}

TqcGridBandedColumnHeaderViewInfo::TqcGridBandedColumnHeaderViewInfo(TqcGridColumnContainerViewInfo* AContainer,
                                                                     TqcGridColumn* AColumn)
    : TqcGridColumnHeaderViewInfo(AContainer, AColumn) {}

TqcGridBandedColumnHeaderViewInfo::~TqcGridBandedColumnHeaderViewInfo() = default;

// Null for a header with no column or with a column that is not banded; the methods below test for
// it.
TqcGridBandedColumn* TqcGridBandedColumnHeaderViewInfo::BandedColumn() const {
  return dynamic_cast<TqcGridBandedColumn*>(Column());
}

// The column's own lines, which may be fewer than those of its band row. The cell is then shorter
// than the row and leaves space below it.
int TqcGridBandedColumnHeaderViewInfo::LineCount() const {
  TqcGridBandedColumn* column = BandedColumn();
  return column ? std::clamp(column->Position()->LineCount(), 1, qcGridMaxLineCount) : 1;
}

// Captions wrap only while the view has a single line: with more lines the
// header height is counted in lines.
bool TqcGridBandedColumnHeaderViewInfo::GetMultiLine() {
  // The view's line count comes from the band rows alone and not from any height, so it can be
  // asked while the header's line height is still being measured.
  TqcGridBandedTableViewInfo* layout = qcBandedDetail::BandedLayoutOf(GridViewInfo());
  return TqcGridColumnHeaderViewInfo::GetMultiLine() && (!layout || layout->LineCount() <= 1);
}

// The base runs first, then the bottom sizing edge is made, moved or dropped. The edge object is
// kept between passes and placed again each time, as the cell may have moved.
void TqcGridBandedColumnHeaderViewInfo::DoCalculate() {
  TqcGridColumnHeaderViewInfo::DoCalculate();
  TqcGridBandedColumn* column = BandedColumn();
  // BandViewInfo is set by CreateItems after construction, so a cell that has not been put in a
  // band gets no edge. The container test keeps the edge off cells that stand in other containers
  // than the header.
  bool wanted = column && BandViewInfo && ContainerKind() == cckHeader && column->CanVertSize();
  if (!wanted) {
    // Dropping the edge matters when a column stops being sizable: GetHitTest tests the pointer
    // alone and would go on answering for an old edge.
    FVertSizingEdge.reset();
    return;
  }
  if (!FVertSizingEdge) FVertSizingEdge = std::make_unique<TqcGridBandedColumnHeaderVertSizingEdgeViewInfo>(this);
  TRect unused;
  FVertSizingEdge->Place(unused);
}

// There is a limit only in a band with a width of its own; otherwise the band can grow with the
// column. Columns to the left keep their widths and columns to the right can shrink to their
// minimum. For the last column the left ones shrink instead. In a content width of 300 with
// columns of 100, 80 and 120 and minimums of 20, the middle one may reach 300 - 100 - 20 = 180 and
// the last 300 - 20 - 20 = 260.
int TqcGridBandedColumnHeaderViewInfo::MaxWidth() {
  TqcGridBandedColumn* column = BandedColumn();
  TqcGridBand* band = column ? column->Band() : nullptr;
  if (!BandViewInfo || !band || band->Width() <= 0) return INT_MAX;
  TqcGridBandRowViewInfo* row = BandRowIndex >= 0 && BandRowIndex < BandViewInfo->RowsViewInfo()->Count()
                                    ? BandViewInfo->RowsViewInfo()->Items(BandRowIndex)
                                    : nullptr;
  if (!row) return INT_MAX;
  // Kept in 64 bits because the subtractions can take it below zero; the final maximum then lifts
  // it to this column's minimum width.
  long long result = BandViewInfo->ContentWidth();
  auto self = std::find(row->Items.begin(), row->Items.end(), this);
  size_t index = size_t(self - row->Items.begin());
  bool last = index + 1 == row->Items.size();
  for (size_t i = 0; i < row->Items.size(); ++i) {
    if (i < index) result -= last ? row->Items[i]->MinWidth() : row->Items[i]->Width;
    if (i > index) result -= row->Items[i]->MinWidth();
  }
  return int(std::max<long long>(result, MinWidth()));
}

TqcCustomGridHitTest* TqcGridBandedColumnHeaderViewInfo::GetHitTest(const TPoint& P) {
  // the horizontal edge first, then the bottom edge: both stick out of the cell
  if (TqcGridColumnHeaderAreaViewInfo* edge = FindArea("TqcGridColumnHeaderHorzSizingEdgeViewInfo"))
    if (TqcCustomGridHitTest* hit = edge->GetHitTest(P)) return hit;
  // The upper half of this edge lies inside the cell, so it has to be asked before the base, which
  // would claim the point for the header itself.
  if (FVertSizingEdge)
    if (TqcCustomGridHitTest* hit = FVertSizingEdge->GetHitTest(P)) return hit;
  return TqcGridColumnHeaderViewInfo::GetHitTest(P);
}

// The bottom edge is held in a member of this class, so it is moved here after the base has moved
// the cell.
void TqcGridBandedColumnHeaderViewInfo::Offset(int DX, int DY) {
  TqcGridColumnHeaderViewInfo::Offset(DX, DY);
  if (FVertSizingEdge) FVertSizingEdge->Offset(DX, DY);
}

// ---------------------------------------------------------------- band headers

TqcGridBandHeaderViewInfo::TqcGridBandHeaderViewInfo(TqcGridBandViewInfo* ABandViewInfo)
    : TqcCustomGridViewCellViewInfo(ABandViewInfo->GridViewInfo()), FBandViewInfo(ABandViewInfo) {}

TqcGridBand* TqcGridBandHeaderViewInfo::Band() const { return FBandViewInfo->Band(); }

TqcGridBandedTableView* TqcGridBandHeaderViewInfo::BandedView() const { return qcBandedDetail::BandedViewOf(GridViewInfo()); }

String TqcGridBandHeaderViewInfo::GetText() { return Band() ? Band()->Caption() : String(); }

TAlignment TqcGridBandHeaderViewInfo::GetAlignmentHorz() { return Band() ? Band()->HeaderAlignmentHorz() : taCenter; }

TqcAlignmentVert TqcGridBandHeaderViewInfo::GetAlignmentVert() {
  return Band() ? Band()->HeaderAlignmentVert() : vaCenter;
}

TqcBorders TqcGridBandHeaderViewInfo::GetBorders() { return LookAndFeelPainter()->HeaderBorders(0); }

int TqcGridBandHeaderViewInfo::BorderWidth(TqcBorder) { return LookAndFeelPainter()->HeaderBorderSize(); }

TColor TqcGridBandHeaderViewInfo::BorderColor(TqcBorder) { return LookAndFeelPainter()->DefaultGridLineColor(); }

// The same option multiplies the caption line in TqcGridBandsViewInfo::BandHeaderHeight, so
// captions wrap when more than one line is asked for.
bool TqcGridBandHeaderViewInfo::GetMultiLine() {
  TqcGridBandedTableView* view = BandedView();
  return view && view->OptionsView()->BandHeaderLineCount() > 1;
}

bool TqcGridBandHeaderViewInfo::EndEllipsis() {
  TqcGridBandedTableView* view = BandedView();
  return view && view->OptionsView()->BandHeaderEndEllipsis();
}

// The band's style comes first, and the painter's colours and the site's font fill in only what it
// left at clDefault or null. The grey of a disabled grid comes last, so it overrides a styled text
// colour too.
void TqcGridBandHeaderViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (TqcGridBand* band = Band()) band->Styles()->GetHeaderParams(AParams);
  if (AParams.Color == clDefault) AParams.Color = LookAndFeelPainter()->DefaultHeaderColor();
  if (AParams.TextColor == clDefault) AParams.TextColor = LookAndFeelPainter()->DefaultHeaderTextColor();
  if (!AParams.Font)
    if (TqcGridSite* site = GridViewInfo()->Site()) AParams.Font = &site->Font();
  // a disabled grid shows its captions grey, as the column headers
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
}

// The style's bitmap wins over the view's, and an empty bitmap counts as none at both steps, so
// the caller gets either a bitmap with content or null.
TBitmap* TqcGridBandHeaderViewInfo::GetBackgroundBitmap() {
  if (Params.Bitmap && !Params.Bitmap->Empty()) return Params.Bitmap;
  TqcGridBandedTableView* view = BandedView();
  TBitmap* bitmap = view ? view->BackgroundBitmaps()->BandHeader() : nullptr;
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

// Height of a one-line caption: text, 4 pixels of padding and the top and bottom borders that are
// present. Text of 13 with two borders of 1 gives 13 + 4 + 2 = 19. BandHeaderHeight takes the
// tallest of these over the bands.
int TqcGridBandHeaderViewInfo::OneLineHeight() {
  // The header is measured before it is placed, so its Borders and Params are brought up to date
  // before they are read below.
  CalculateParams();
  int borders = 0;
  if (Borders & qcBorderBit(bTop)) borders += BorderWidth(bTop);
  if (Borders & qcBorderBit(bBottom)) borders += BorderWidth(bBottom);
  return qcGridClampSize(qcBandedDetail::OneLineTextHeight(GetCanvas(), Params.Font) + 4 + borders);
}

bool TqcGridBandHeaderViewInfo::IsPressed() {
  TqcGridBandedTableView* view = BandedView();
  return view && Band() && view->PressedBand() == Band();
}

// The strip's right half lies over the next band. A hidden header has its Bounds emptied by
// TqcGridBandViewInfo::Place, so it gets no strip.
TRect TqcGridBandHeaderViewInfo::SizingEdgeBounds() {
  TqcGridBand* band = Band();
  if (!band || !band->CanSize() || Bounds.IsEmpty()) return TRect();
  return TRect(Bounds.Right - qcBandedDetail::SizingEdgeHalf, Bounds.Top, Bounds.Right + qcBandedDetail::SizingEdgeHalf, Bounds.Bottom);
}

TqcCustomGridHitTestClass TqcGridBandHeaderViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridBandHeaderHitTest>();
}

// Hit test objects are shared between calls, so the fields are all written again here. The row
// index is -1 because a band header lies above the band rows.
void TqcGridBandHeaderViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridBandHitTest*>(AHitTest)) {
    hit->Band = Band();
    hit->VisibleRowIndex = -1;
    hit->FromCustomizationForm = false;
  }
}

TqcCustomGridHitTest* TqcGridBandHeaderViewInfo::GetHitTest(const TPoint& P) {
  // The strip reaches 4 pixels past Bounds and covers the last 4 inside it. It is tested before
  // the base, which would take the inner half for the header.
  TRect edge = SizingEdgeBounds();
  if (!edge.IsEmpty() && PtInRect(edge, P)) {
    TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(qcHitTestClass<TqcGridBandHeaderSizingEdgeHitTest>(), P);
    InitHitTest(hit);
    return hit;
  }
  return TqcCustomGridViewCellViewInfo::GetHitTest(P);
}

TqcCustomGridCellPainterClass TqcGridBandHeaderViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridBandHeaderPainter(C, V);
  };
}

// ---------------------------------------------------------------- band rows

TqcGridBandRowViewInfo::TqcGridBandRowViewInfo(TqcGridBandViewInfo* ABandViewInfo, TqcGridBandRow* ARow,
                                               int AVisibleIndex)
    : FBandViewInfo(ABandViewInfo), FRow(ARow), FVisibleIndex(AVisibleIndex) {}

// Counted once and kept, with -1 for not yet counted. CreateItems makes new row objects, which is
// how a changed row gets counted again.
int TqcGridBandRowViewInfo::LineCount() {
  if (FLineCount < 0) FLineCount = FRow ? std::clamp(FRow->LineCount(), 1, qcGridMaxLineCount) : 1;
  return FLineCount;
}

// Two lines at a line height of 20 give 40. The first call may set off the measuring of the column
// headers through the header's LineHeight.
int TqcGridBandRowViewInfo::Height() {
  TqcGridBandedHeaderViewInfo* header = FBandViewInfo->BandsViewInfo()->Header();
  return qcBandedDetail::MulSizes(header->LineHeight(), LineCount());
}

// Sums the cells' current widths, so the result differs before and after FitWidths. A band's
// natural width has to be taken before that.
int TqcGridBandRowViewInfo::Width() {
  int width = 0;
  for (TqcGridBandedColumnHeaderViewInfo* item : Items) width = qcGridAddSizes(width, item->Width);
  return width;
}

int TqcGridBandRowViewInfo::MinWidth() {
  int width = 0;
  for (TqcGridBandedColumnHeaderViewInfo* item : Items) width = qcGridAddSizes(width, item->MinWidth());
  return width;
}

// Shares AWidth out among the row's cells, starting from their current widths and respecting their
// minimums, and writes the result back to each cell's Width. Place and the data cells later read
// those widths.
void TqcGridBandRowViewInfo::FitWidths(int AWidth) {
  if (Items.empty()) return;
  TqcGridBandedTableView* view = FBandViewInfo->BandsViewInfo()->BandedView();
  TqcGridColumn* sizing = view ? view->SizingColumn() : nullptr;
  int sizingIndex = -1;
  for (size_t i = 0; i < Items.size(); ++i)
    if (sizing && Items[i]->Column() == sizing) sizingIndex = int(i);
  // the column being sized and those left of it keep their widths, unless it is the last
  if (sizingIndex == Count() - 1) sizingIndex = -1;
  // When the last column is being sized the index has gone back to -1, so no cell is fixed.
  // Otherwise each cell would be fixed and none could give way. MaxWidth has the same special case
  // and must agree with this.
  TqcAutoWidthObject autoWidth(Count());
  for (int i = 0; i < Count(); ++i) {
    TqcAutoWidthItem* item = autoWidth.AddItem();
    item->MinWidth = Items[size_t(i)]->MinWidth();
    item->Width = Items[size_t(i)]->Width;
    // With four columns and the second one being sized, columns 0 and 1 are fixed and 2 and 3 take
    // up the difference. With index -1 the test holds for none.
    item->Fixed = i <= sizingIndex;
  }
  autoWidth.AvailableWidth = qcGridClampSize(AWidth);
  autoWidth.Calculate();
  for (int i = 0; i < Count(); ++i) {
    TqcAutoWidthItem* item = autoWidth.GetItem(i);
    // A negative AutoWidth is taken as no result, and the cell falls back to its minimum width.
    Items[size_t(i)]->Width = qcGridClampSize(item->AutoWidth < 0 ? item->MinWidth : item->AutoWidth);
  }
}

// Lays the cells side by side from ALeft. Each cell is as high as its own line count, while the
// row's Bounds have the full row height, so the row can be hit below a short cell.
void TqcGridBandRowViewInfo::Place(int ALeft, int ATop) {
  int height = Height();
  int left = ALeft;
  for (TqcGridBandedColumnHeaderViewInfo* item : Items) {
    item->Calculate(left, ATop, item->Width, qcBandedDetail::MulSizes(FBandViewInfo->BandsViewInfo()->Header()->LineHeight(), item->LineCount()));
    // The running edge is added in 64 bits and stopped at INT_MAX / 2, which leaves room for later
    // additions to these coordinates.
    left = int(std::min<long long>((long long)left + item->Width, INT_MAX / 2));
  }
  Bounds = TRect(ALeft, ATop, left, ATop + height);
}

// The count before the insertion becomes the new row's visible index. The returned pointer stays
// good while further rows are added, because the list holds owning pointers and not the rows
// themselves.
TqcGridBandRowViewInfo* TqcGridBandRowsViewInfo::Add(TqcGridBandRow* ARow) {
  FItems.push_back(std::make_unique<TqcGridBandRowViewInfo>(FBandViewInfo, ARow, Count()));
  return FItems.back().get();
}

// The lines of the band's rows added together: rows of 1, 2 and 1 lines give 4. It is 0 for a band
// without rows.
int TqcGridBandRowsViewInfo::LineCount() {
  long long lines = 0;
  for (auto& row : FItems) lines += row->LineCount();
  return int(std::min<long long>(lines, qcGridMaxSize));
}

// Gives -1 outside the rows area, the index of the row at P, or Count() for a point in the area
// below the last row. With two rows the answers inside are 0, 1 and 2, and a band with no rows
// gives 0.
int TqcGridBandRowsViewInfo::RowIndexAt(const TPoint& P, bool ADragging) {
  TRect area = Bounds;
  if (ADragging) area.Bottom += qcBandedDetail::ColumnDragRowsGrowth;
  if (!PtInRect(area, P)) return -1;
  for (int i = 0; i < Count(); ++i) {
    const TRect& r = FItems[size_t(i)]->Bounds;
    if (P.Y >= r.Top && P.Y < r.Bottom) return i;
  }
  return Count();
}

// ---------------------------------------------------------------- bands

TqcGridBandViewInfo::TqcGridBandViewInfo(TqcGridBandsViewInfo* ABands, TqcGridBand* ABand, int AVisibleIndex)
    : TqcCustomGridViewCellViewInfo(ABands->Header()->TableViewInfo()),
      FBands(ABands),
      FBand(ABand),
      FVisibleIndex(AVisibleIndex),
      FHeader(std::make_unique<TqcGridBandHeaderViewInfo>(this)),
      FRows(std::make_unique<TqcGridBandRowsViewInfo>(this)) {}

TqcGridBandViewInfo::~TqcGridBandViewInfo() = default;

int TqcGridBandViewInfo::FixedKind() const { return FBand ? int(FBand->FixedKind()) : 0; }

int TqcGridBandViewInfo::RowIndexOf(const TqcGridColumn* AColumn) const {
  for (TqcGridBandedColumnHeaderViewInfo* item : ColumnHeaders)
    if (item->Column() == AColumn) return item->BandRowIndex;
  return -1;
}

// The last left-fixed band has a right border, the first right-fixed band a
// left border: the separators next to the scrolling area.
int TqcGridBandViewInfo::BorderWidth(TqcBorder ASide) {
  // The index tests rely on the visible bands standing in the order left-fixed, scrolling,
  // right-fixed. With 5 visible bands, 2 left-fixed and 1 right-fixed, band 1 gets the right
  // separator and band 4 the left one.
  TqcGridBandedTableView* view = FBands->BandedView();
  if (!view || !FBand) return 0;
  TqcGridBands* bands = view->Bands();
  int width = qcGridClampSize(view->OptionsView()->FixedBandSeparatorWidth());
  if (ASide == bRight && FBand->FixedKind() == fkLeft && FVisibleIndex == bands->LeftCount() - 1) return width;
  if (ASide == bLeft && FBand->FixedKind() == fkRight && FVisibleIndex == bands->VisibleCount() - bands->RightCount())
    return width;
  return 0;
}

TColor TqcGridBandViewInfo::BorderColor(TqcBorder) {
  TqcGridBandedTableViewInfo* layout = FBands->BandedViewInfo();
  return layout ? layout->FixedBandSeparatorColor() : LookAndFeelPainter()->DefaultGridLineColor();
}

TqcBorders TqcGridBandViewInfo::GetBorders() {
  TqcBorders borders = 0;
  if (BorderWidth(bLeft) > 0) borders |= qcBorderBit(bLeft);
  if (BorderWidth(bRight) > 0) borders |= qcBorderBit(bRight);
  return borders;
}

// The widest of the rows' minimum widths, plus the separator if this band has one. The separator
// is part of the band's width here and in Width, and ContentWidth takes it off again.
int TqcGridBandViewInfo::MinWidth() {
  int rows = 0;
  for (int i = 0; i < FRows->Count(); ++i) rows = std::max(rows, FRows->Items(i)->MinWidth());
  // the first band carries the indent of the grouping levels
  if (FVisibleIndex == 0) rows = std::max(rows, FBands->Header()->TableViewInfo()->LevelIndent());
  return qcGridAddSizes(qcGridAddSizes(rows, BorderWidth(bLeft)), BorderWidth(bRight));
}

// The natural width is the band's own if set, else a fixed width for a band without rows, else its
// widest row. Rows of 150 and 220 with a separator of 2 give 222. The result is kept until
// SetComputedWidth(-1) clears it or CalculateWidths stores a shared-out width over it.
int TqcGridBandViewInfo::Width() {
  if (FWidth >= 0) return FWidth;
  int content = 0;
  if (FBand && FBand->Width() > 0)
    content = qcGridClampSize(FBand->Width());
  else if (FRows->Count() == 0)
    content = qcGridEmptyBandWidth;
  else
    for (int i = 0; i < FRows->Count(); ++i) content = std::max(content, FRows->Items(i)->Width());
  int width = qcGridAddSizes(qcGridAddSizes(content, BorderWidth(bLeft)), BorderWidth(bRight));
  // A band width set smaller than its columns can shrink is raised to the minimum here.
  FWidth = std::max(width, MinWidth());
  return FWidth;
}

int TqcGridBandViewInfo::ContentWidth() { return std::max(0, Width() - BorderWidth(bLeft) - BorderWidth(bRight)); }

// Unlimited unless ColumnAutoWidth ties the bands to the client width. Then bands to the left keep
// their widths and those to the right count with their minimums; for the last band the left ones
// count with their minimums. In a client width of 500 with bands of 200, 100 and 200 and minimums
// of 50, the middle may reach 500 - 200 - 50 = 250 and the last 400.
int TqcGridBandViewInfo::MaxWidth() {
  TqcGridBandedTableView* view = FBands->BandedView();
  if (!view || !view->OptionsView()->ColumnAutoWidth()) return INT_MAX;
  TqcGridBandedTableViewInfo* layout = FBands->BandedViewInfo();
  long long result = layout ? std::max(0, layout->ClientBounds.Width()) : 0;
  bool last = FVisibleIndex == FBands->Count() - 1;
  for (int i = 0; i < FBands->Count(); ++i) {
    TqcGridBandViewInfo* other = FBands->Items(i);
    if (i < FVisibleIndex) result -= last ? other->MinWidth() : other->Width();
    if (i > FVisibleIndex) result -= other->MinWidth();
  }
  return int(std::max<long long>(result, MinWidth()));
}

// A band has at most one separator, as it cannot be fixed to both sides, so the order of the two
// tests does not matter. The strip is kept inside Bounds when the band is narrower than the
// separator.
TRect TqcGridBandViewInfo::SeparatorBounds() {
  if (int width = BorderWidth(bRight); width > 0)
    return TRect(std::max(Bounds.Left, Bounds.Right - width), Bounds.Top, Bounds.Right, Bounds.Bottom);
  if (int width = BorderWidth(bLeft); width > 0)
    return TRect(Bounds.Left, Bounds.Top, std::min(Bounds.Right, Bounds.Left + width), Bounds.Bottom);
  return TRect();
}

// Places the whole band, then the caption and the rows side by side with the separator, not under
// it. ClipBounds are left alone here: TqcGridBandsViewInfo::Place sets them once the scrolling
// area is known.
void TqcGridBandViewInfo::Place(int ALeft, int ATop, int AHeaderHeight, int ARowsHeight) {
  int width = Width();
  Calculate(ALeft, ATop, width, AHeaderHeight + ARowsHeight);
  int contentLeft = ALeft + BorderWidth(bLeft);
  int contentWidth = ContentWidth();
  if (AHeaderHeight > 0)
    FHeader->Calculate(contentLeft, ATop, contentWidth, AHeaderHeight);
  else {
    // Empty bounds and a cleared Calculated flag mark the caption as absent. GetHitTest, Offset
    // and BandHeaderBounds look at the flag, and the sizing edge looks at the bounds.
    FHeader->Bounds = TRect();
    FHeader->Calculated = false;
  }
  int rowsTop = ATop + AHeaderHeight;
  FRows->Bounds = TRect(contentLeft, rowsTop, contentLeft + contentWidth, rowsTop + ARowsHeight);
  int lineHeight = FBands->Header()->LineHeight();
  bool showRows = ARowsHeight > 0;
  for (int i = 0; i < FRows->Count(); ++i) {
    TqcGridBandRowViewInfo* row = FRows->Items(i);
    // headers out of sight keep their horizontal places for the cells below
    int top = showRows ? rowsTop + qcBandedDetail::MulSizes(lineHeight, row->LineOffset) : rowsTop;
    // The row's offset in lines turns into pixels: at a line height of 20, a row with LineOffset 2
    // starts 40 below the top of the rows area.
    row->Place(contentLeft, top);
    if (!showRows) {
      // The height is taken away after row->Place has run, because that call sets the left and
      // right edges that footer cells are placed by.
      row->Bounds.Bottom = row->Bounds.Top;
      for (TqcGridBandedColumnHeaderViewInfo* item : row->Items) item->Bounds.Bottom = item->Bounds.Top;
    }
  }
}

TqcCustomGridHitTestClass TqcGridBandViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridBandHitTest>(); }

void TqcGridBandViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridBandHitTest*>(AHitTest)) {
    hit->Band = FBand;
    // The row index comes from the point itself: -1 over the caption, and up to the number of rows
    // below the last one, which a dragged column can use as its target.
    hit->VisibleRowIndex = FRows->RowIndexAt(AHitTest->Pos, qcBandedDetail::IsColumnDragging(FBands->BandedView()));
    hit->FromCustomizationForm = false;
  }
}

TqcCustomGridHitTest* TqcGridBandViewInfo::GetHitTest(const TPoint& P) {
  bool dragging = qcBandedDetail::IsColumnDragging(FBands->BandedView());
  TRect area = Bounds;
  if (dragging) area.Bottom += qcBandedDetail::ColumnDragRowsGrowth;
  // ClipBounds keep a scrolled band from answering where it has gone under a fixed one. With a
  // scrolling area from x = 100, a band at 70..220 is hit from 100 on.
  area = qcBandedDetail::CutHorizontally(area, ClipBounds.Left, ClipBounds.Right);
  if (area.IsEmpty() || !PtInRect(area, P)) return nullptr;
  // The caption is asked first because it lies inside the band's own area; a point it does not
  // claim becomes a hit on the band.
  if (FHeader->Calculated && PtInRect(FHeader->Bounds, P))
    if (TqcCustomGridHitTest* hit = FHeader->GetHitTest(P)) return hit;
  TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(GetHitTestClass(), P);
  InitHitTest(hit);
  return hit;
}

TBitmap* TqcGridBandViewInfo::GetBackgroundBitmap() {
  if (Params.Bitmap && !Params.Bitmap->Empty()) return Params.Bitmap;
  TqcGridBandedTableView* view = FBands->BandedView();
  TBitmap* bitmap = view ? view->BackgroundBitmaps()->BandBackground() : nullptr;
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

void TqcGridBandViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (FBand) FBand->Styles()->GetBackgroundParams(AParams);
  if (AParams.Color == clDefault) AParams.Color = LookAndFeelPainter()->DefaultContentColor();
  if (AParams.TextColor == clDefault) AParams.TextColor = LookAndFeelPainter()->DefaultContentTextColor();
}

TqcCustomGridCellPainterClass TqcGridBandViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* { return new TqcGridBandPainter(C, V); };
}

// Moves what the band owns, clip and row bounds included. The column header cells are not moved
// here: they belong to the header container, whose Offset calls its base before it moves the
// bands.
void TqcGridBandViewInfo::Offset(int DX, int DY) {
  TqcCustomGridViewCellViewInfo::Offset(DX, DY);
  OffsetRect(ClipBounds, DX, DY);
  if (FHeader->Calculated) FHeader->Offset(DX, DY);
  OffsetRect(FRows->Bounds, DX, DY);
  for (int i = 0; i < FRows->Count(); ++i) OffsetRect(FRows->Items(i)->Bounds, DX, DY);
}

// ---------------------------------------------------------------- the bands

TqcGridBandsViewInfo::TqcGridBandsViewInfo(TqcGridBandedHeaderViewInfo* AHeader) : FHeader(AHeader) {}

TqcGridBandsViewInfo::~TqcGridBandsViewInfo() = default;

TqcGridBandedTableView* TqcGridBandsViewInfo::BandedView() const { return FHeader->BandedView(); }

TqcGridBandedTableViewInfo* TqcGridBandsViewInfo::BandedViewInfo() const {
  return qcBandedDetail::BandedLayoutOf(FHeader->TableViewInfo());
}

// The band items hold plain pointers to the header's cells, so this must be called whenever those
// cells are freed; CreateItems does both together. The heights and counts return to -1, because 0
// is a valid result for them.
void TqcGridBandsViewInfo::Reset() {
  FItems.clear();
  FItemsMade = false;
  FBandHeaderHeight = -1;
  FLineCount = -1;
  FRowCount = -1;
}

// The band items are made on the first call, one for each visible band in visible order. An index
// out of range gives null, so the methods below call Items(0) just to have the items made, even
// when there may be no bands.
TqcGridBandViewInfo* TqcGridBandsViewInfo::Items(int I) {
  if (!FItemsMade) {
    // Set apart from the list being filled, so that a view with no visible bands is not searched
    // again at each call.
    FItemsMade = true;
    if (TqcGridBandedTableView* view = BandedView())
      for (int i = 0; i < view->Bands()->VisibleCount(); ++i)
        FItems.push_back(std::make_unique<TqcGridBandViewInfo>(this, view->Bands()->VisibleItems(i), i));
  }
  return I >= 0 && I < int(FItems.size()) ? FItems[size_t(I)].get() : nullptr;
}

// Null for a hidden band, since only visible ones have items.
TqcGridBandViewInfo* TqcGridBandsViewInfo::ItemByBand(const TqcGridBand* ABand) {
  Items(0);
  for (auto& item : FItems)
    if (item->Band() == ABand) return item.get();
  return nullptr;
}

// The height is 0 with band headers off, the option's value if set, and otherwise the tallest
// one-line caption times the line count: 19 at 2 lines gives 38. The tallest caption is used so
// that all bands share one header height.
int TqcGridBandsViewInfo::BandHeaderHeight() {
  if (FBandHeaderHeight >= 0) return FBandHeaderHeight;
  TqcGridBandedTableView* view = BandedView();
  if (!view || !view->OptionsView()->BandHeaders()) return FBandHeaderHeight = 0;
  if (view->OptionsView()->BandHeaderHeight() > 0) return FBandHeaderHeight = qcGridClampSize(view->OptionsView()->BandHeaderHeight());
  int line = 0;
  Items(0);
  for (auto& band : FItems) line = std::max(line, band->HeaderViewInfo()->OneLineHeight());
  if (line == 0) {
    // no band: the height a caption line of the view's font would have
    TqcGridSite* site = FHeader->TableViewInfo()->Site();
    int borders = 2 * FHeader->LookAndFeelPainter()->HeaderBorderSize();
    line = qcBandedDetail::OneLineTextHeight(site ? site->GetActiveCanvas() : nullptr, site ? &site->Font() : nullptr) + 4 + borders;
  }
  FBandHeaderHeight = qcBandedDetail::MulSizes(line, std::clamp(view->OptionsView()->BandHeaderLineCount(), 1, qcGridMaxLineCount));
  return FBandHeaderHeight;
}

// The band with the most lines decides: bands of 1 and 3 lines give 3, and the first leaves two
// lines empty in header and rows. It is 0 when no band has a visible row.
int TqcGridBandsViewInfo::LineCount() {
  if (FLineCount >= 0) return FLineCount;
  int lines = 0;
  Items(0);
  for (auto& band : FItems) lines = std::max(lines, band->RowsViewInfo()->LineCount());
  return FLineCount = lines;
}

int TqcGridBandsViewInfo::RowCount() {
  if (FRowCount >= 0) return FRowCount;
  int rows = 0;
  Items(0);
  for (auto& band : FItems) rows = std::max(rows, band->RowsViewInfo()->Count());
  return FRowCount = rows;
}

// Runs in a strict order: natural band widths from the cells' widths, then sharing out with
// ColumnAutoWidth, then fitting the cells to their band. The last step overwrites the cells'
// widths, so the header's CalculateWidths must reset them before this runs again.
void TqcGridBandsViewInfo::CalculateWidths() {
  Items(0);
  for (auto& band : FItems) band->SetComputedWidth(-1);
  // Called for its side effect: it stores each natural width while the cells still have their
  // unfitted widths.
  for (auto& band : FItems) band->Width();
  TqcGridBandedTableView* view = BandedView();
  if (view && view->OptionsView()->ColumnAutoWidth() && !FItems.empty()) {
    int sizingIndex = -1;
    for (int i = 0; i < Count(); ++i)
      if (view->SizingBand() && FItems[size_t(i)]->Band() == view->SizingBand()) sizingIndex = i;
    // the band being sized and those left of it keep their widths, unless it is the last
    if (sizingIndex == Count() - 1) sizingIndex = -1;
    TqcAutoWidthObject autoWidth(Count());
    for (int i = 0; i < Count(); ++i) {
      TqcGridBandViewInfo* band = FItems[size_t(i)].get();
      TqcAutoWidthItem* item = autoWidth.AddItem();
      item->Width = band->Width();
      item->MinWidth = band->MinWidth();
      // A band that may not be sized keeps its width. While a band is being sized, so do it and
      // those to its left: with the second of four bands, bands 2 and 3 take up the difference,
      // unless sizing is off for them.
      item->Fixed = !band->Band()->Options()->Sizing() || i <= sizingIndex;
    }
    TqcGridBandedTableViewInfo* layout = BandedViewInfo();
    autoWidth.AvailableWidth = layout ? std::max(0, layout->ClientBounds.Width()) : 0;
    autoWidth.Calculate();
    for (int i = 0; i < Count(); ++i) {
      TqcAutoWidthItem* item = autoWidth.GetItem(i);
      // Replaces the stored natural width, so from here on Width() and ContentWidth() give the
      // shared-out one. A negative AutoWidth falls back to the minimum.
      FItems[size_t(i)]->SetComputedWidth(qcGridClampSize(item->AutoWidth < 0 ? item->MinWidth : item->AutoWidth));
    }
  }
  // Done with or without ColumnAutoWidth: a band with a width of its own, or with rows of
  // different widths, also needs its rows fitted to one content width.
  for (auto& band : FItems)
    for (int r = 0; r < band->RowsViewInfo()->Count(); ++r) band->RowsViewInfo()->Items(r)->FitWidths(band->ContentWidth());
}

int TqcGridBandsViewInfo::TotalWidth() {
  int width = 0;
  Items(0);
  for (auto& band : FItems) width = qcGridAddSizes(width, band->Width());
  return width;
}

// AKind is one of the fixed kinds. With fkNone this is the width of the bands that scroll, which
// ContentWidth of the view info relies on.
int TqcGridBandsViewInfo::FixedWidth(int AKind) {
  int width = 0;
  Items(0);
  for (auto& band : FItems)
    if (band->FixedKind() == AKind) width = qcGridAddSizes(width, band->Width());
  return width;
}

// With edges 0 and 500, a left-fixed band of 100, a right-fixed one of 80 and ALeftPos 30, the
// scrolling area is 100..420 and the first scrolling band starts at 70. The fixed bands go first
// because their edges bound that area.
void TqcGridBandsViewInfo::Place(int ALeft, int ARight, int ATop, int ALeftPos) {
  Items(0);
  int headerHeight = BandHeaderHeight();
  int rowsHeight = FHeader->ColumnHeadersVisible() ? qcBandedDetail::MulSizes(FHeader->LineHeight(), LineCount()) : 0;
  // left-fixed from the left edge, right-fixed from the right edge, the rest between them, scrolled
  int x = ALeft;
  for (auto& band : FItems)
    if (band->FixedKind() == fkLeft) {
      band->Place(x, ATop, headerHeight, rowsHeight);
      x = band->Bounds.Right;
    }
  ScrollingAreaLeft = x;
  x = ARight;
  // Goes through the bands backwards, from the right edge inwards, which keeps the right-fixed
  // bands in their visible order.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->FixedKind() == fkRight) {
      (*it)->Place(x - (*it)->Width(), ATop, headerHeight, rowsHeight);
      x = (*it)->Bounds.Left;
    }
  // When the fixed bands need more room than there is, the scrolling area becomes empty instead of
  // having its right edge before its left.
  ScrollingAreaRight = std::max(x, ScrollingAreaLeft);
  // Remembered for the rows and group footers, which add the scroll position back to find where a
  // cell would stand unscrolled.
  LeftPos = ALeftPos;
  x = ScrollingAreaLeft - ALeftPos;
  for (auto& band : FItems)
    if (band->FixedKind() == fkNone) {
      band->Place(x, ATop, headerHeight, rowsHeight);
      x = band->Bounds.Right;
    }
  for (auto& band : FItems) {
    // Bounds keep the band's full, possibly hidden extent, and ClipBounds tell what is seen of it.
    // In a scrolling area of 100..420 a band at 70..220 is clipped to 100..220. Fixed bands are
    // not cut.
    band->ClipBounds = band->Bounds;
    if (band->FixedKind() == fkNone) {
      band->ClipBounds.Left = std::max(band->Bounds.Left, ScrollingAreaLeft);
      band->ClipBounds.Right = std::min(band->Bounds.Right, ScrollingAreaRight);
      // A band scrolled wholly out of the area would get its edges swapped; it is made empty
      // instead, so the range tests on ClipBounds fail for every point.
      if (band->ClipBounds.Right < band->ClipBounds.Left) band->ClipBounds.Right = band->ClipBounds.Left;
    }
    // A header cell counts as visible when at least one pixel column of it lies in its band's
    // shown part.
    for (TqcGridBandedColumnHeaderViewInfo* item : band->ColumnHeaders)
      item->IsVisible = item->Bounds.Right > band->ClipBounds.Left && item->Bounds.Left < band->ClipBounds.Right;
  }
}

// Fixed bands come before scrolling ones, each group in visible order. Hit testing takes the first
// match, so a fixed band answers where a scrolled one lies under it.
std::vector<int> TqcGridBandsViewInfo::PaintOrder() {
  std::vector<int> order;
  Items(0);
  for (int kind : {int(fkLeft), int(fkRight), int(fkNone)})
    for (int i = 0; i < Count(); ++i)
      if (FItems[size_t(i)]->FixedKind() == kind) order.push_back(i);
  return order;
}

TqcCustomGridHitTest* TqcGridBandsViewInfo::GetHitTest(const TPoint& P) {
  std::vector<int> order = PaintOrder();
  // a header's sizing edge sticks out over the next band: the edges come first
  for (int i : order) {
    TqcGridBandViewInfo* band = FItems[size_t(i)].get();
    // The right limit is widened by half the strip so that its outer half survives. With a clip of
    // 100..420 the limit is 424: a strip at 416..424 stays whole, while that of a band ending at
    // 430, out of sight, is 426..434 and vanishes.
    TRect edge = qcBandedDetail::CutHorizontally(band->HeaderViewInfo()->SizingEdgeBounds(), band->ClipBounds.Left,
                                 band->ClipBounds.Right + qcBandedDetail::SizingEdgeHalf);
    if (!edge.IsEmpty() && PtInRect(edge, P)) return band->HeaderViewInfo()->GetHitTest(P);
  }
  for (int i : order)
    if (TqcCustomGridHitTest* hit = FItems[size_t(i)]->GetHitTest(P)) return hit;
  return nullptr;
}

// ---------------------------------------------------------------- header

int TqcGridBandedHeaderViewInfoSpecific::ItemHeight() {
  // The cast holds because TqcGridBandedHeaderViewInfo creates this object with itself as the
  // header.
  auto* header = static_cast<TqcGridBandedHeaderViewInfo*>(Header());
  TqcGridBandedTableView* view = header->BandedView();
  // The HeaderHeight option applies with a single line only. With more lines the height of one
  // line is measured from the column headers.
  bool oneLine = header->BandsViewInfo()->LineCount() <= 1;
  if (view && oneLine && view->OptionsView()->HeaderHeight() > 0) return qcGridClampSize(view->OptionsView()->HeaderHeight());
  int height = 0;
  // The tallest column header sets the line height for the whole header, so that lines match
  // across the bands.
  for (int i = 0; i < header->Count(); ++i) height = std::max(height, header->Items(i)->CalculateHeight());
  if (height == 0) {
    // With no column headers to measure, or none with a height, a temporary cell without a column
    // gives the height.
    TqcGridColumnHeaderViewInfo probe(header, nullptr);
    height = probe.CalculateHeight();
  }
  // At least 1, as rows and bands multiply this by their line counts and would collapse at 0.
  return std::max(1, qcGridClampSize(height));
}

// Band captions of 19 and 3 lines of 20 give 79. With the column headers off only the captions
// count, though the band rows still exist and give the cells below their places.
int TqcGridBandedHeaderViewInfoSpecific::CalculateHeight() {
  auto* header = static_cast<TqcGridBandedHeaderViewInfo*>(Header());
  int height = header->BandsViewInfo()->BandHeaderHeight();
  if (header->ColumnHeadersVisible())
    height = qcGridAddSizes(height, qcBandedDetail::MulSizes(header->LineHeight(), header->BandsViewInfo()->LineCount()));
  return height;
}

TqcGridBandedHeaderViewInfo::TqcGridBandedHeaderViewInfo(TqcGridTableViewInfo* AGridViewInfo)
    : TqcGridHeaderViewInfo(AGridViewInfo),
      FBands(std::make_unique<TqcGridBandsViewInfo>(this)),
      FBandedSpecific(std::make_unique<TqcGridBandedHeaderViewInfoSpecific>(this)) {}

TqcGridBandedHeaderViewInfo::~TqcGridBandedHeaderViewInfo() = default;

TqcGridBandedTableView* TqcGridBandedHeaderViewInfo::BandedView() const { return qcBandedDetail::BandedViewOf(TableViewInfo()); }

bool TqcGridBandedHeaderViewInfo::ColumnHeadersVisible() {
  TqcGridBandedTableView* view = BandedView();
  return view && view->OptionsView()->Header();
}

// Either part alone keeps the header visible: captions without column headers, or column headers
// without captions.
bool TqcGridBandedHeaderViewInfo::GetVisible() {
  TqcGridBandedTableView* view = BandedView();
  return view && (view->OptionsView()->BandHeaders() || view->OptionsView()->Header());
}

int TqcGridBandedHeaderViewInfo::GetWidth() { return FBands->TotalWidth(); }

int TqcGridBandedHeaderViewInfo::CalculateHeight() { return FBandedSpecific->CalculateHeight(); }

// Measured once and kept until CreateItems sets it back to -1.
int TqcGridBandedHeaderViewInfo::LineHeight() {
  if (FLineHeight < 0) FLineHeight = FBandedSpecific->ItemHeight();
  return FLineHeight;
}

// CreateItems casts the cells it adds to this class without a check, so the class made here must
// stay that one or derive from it.
TqcGridColumnHeaderViewInfo* TqcGridBandedHeaderViewInfo::NewItem(TqcGridColumn* AColumn) {
  return new TqcGridBandedColumnHeaderViewInfo(this, AColumn);
}

// Builds the cells in band, row and column order and links them both ways: a cell knows its band
// and row index, and the band and its rows list their cells. The old cells and the old band items
// go together, because the items point to the cells.
void TqcGridBandedHeaderViewInfo::CreateItems() {
  ClearItems();
  FBands->Reset();
  FLineHeight = -1;
  TqcGridBandedTableView* view = BandedView();
  if (!view) return;
  int indent = TableViewInfo()->LevelIndent();
  for (int b = 0; b < view->Bands()->VisibleCount(); ++b) {
    TqcGridBandViewInfo* bandInfo = FBands->Items(b);
    TqcGridBandRows* rows = bandInfo->Band()->Rows();
    int lineOffset = 0;
    for (int r = 0; r < rows->VisibleCount(); ++r) {
      TqcGridBandRow* row = rows->VisibleItems(r);
      TqcGridBandRowViewInfo* rowInfo = bandInfo->RowsViewInfo()->Add(row);
      // The offset is the number of lines above the row in its band: rows of 1, 2 and 1 lines get
      // 0, 1 and 3. Data and footer cells are placed by the same offsets.
      rowInfo->LineOffset = lineOffset;
      lineOffset = qcGridAddSizes(lineOffset, rowInfo->LineCount());
      for (int c = 0; c < row->VisibleCount(); ++c) {
        auto* item = static_cast<TqcGridBandedColumnHeaderViewInfo*>(AddItem(row->VisibleItems(c)));
        item->BandViewInfo = bandInfo;
        item->BandRowIndex = r;
        // The grouping indent goes to the first cell of every row in the first band, so that all
        // its rows start their contents at the same place.
        item->LevelIndent = b == 0 && c == 0 ? indent : 0;
        // Neighbours count within the band row, so the first and last cells of a row have none on
        // their outer sides even next to another band.
        item->HasLeftNeighbour = c > 0;
        item->HasRightNeighbour = c + 1 < row->VisibleCount();
        rowInfo->Items.push_back(item);
        bandInfo->ColumnHeaders.push_back(item);
      }
    }
  }
  // Widths come last, because a band's minimum and natural widths need all its rows and cells.
  CalculateWidths();
}

// Starts afresh from the columns' own widths, which undoes an earlier fitting. A column of 80 with
// an indent of 18 gets a cell of 98; ColumnWidth takes the indent off again.
void TqcGridBandedHeaderViewInfo::CalculateWidths() {
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = Items(i);
    cell->Width = std::max(cell->MinWidth(), qcGridAddSizes(cell->Column()->Width(), cell->LevelIndent));
  }
  FBands->CalculateWidths();
}

// The right edge is the nearer of the bands' end and the client area's end. With a client area of
// 0..500 and bands of 300 in total, a right-fixed band therefore ends at 300, next to the others,
// and not at 500.
void TqcGridBandedHeaderViewInfo::PlaceBands(int ATop) {
  TqcGridTableViewInfo* layout = TableViewInfo();
  int left = layout->ClientBounds.Left;
  int right = int(std::min<long long>((long long)left + FBands->TotalWidth(), layout->ClientBounds.Right));
  FBands->Place(left, std::max(left, right), ATop, layout->LeftPos);
}

void TqcGridBandedHeaderViewInfo::DoCalculate() { PlaceBands(Bounds.Top); }

// The order decides who wins where areas overlap: the columns' bottom edges, the band headers'
// sizing edges, the column headers, then the band, and finally the header itself.
TqcCustomGridHitTest* TqcGridBandedHeaderViewInfo::GetHitTest(const TPoint& P) {
  if (!Visible() || Bounds.IsEmpty()) return nullptr;
  // the columns' bottom sizing edges stick out below the header
  for (int i : FBands->PaintOrder()) {
    TqcGridBandViewInfo* band = FBands->Items(i);
    if (!ColumnHeadersVisible()) break;
    for (TqcGridBandedColumnHeaderViewInfo* item : band->ColumnHeaders)
      if (TqcGridBandedColumnHeaderVertSizingEdgeViewInfo* edge = item->VertSizingEdge())
        if (P.X >= band->ClipBounds.Left && P.X < band->ClipBounds.Right)
          if (TqcCustomGridHitTest* hit = edge->GetHitTest(P)) return hit;
  }
  TqcCustomGridHitTest* bandHit = FBands->GetHitTest(P);
  auto* hit = dynamic_cast<TqcGridBandHitTest*>(bandHit);
  // The cast also lets derived hits through, so the code is compared too: just a plain hit on the
  // band's area goes on to its column headers, and a hit on a caption or its edge stands.
  if (hit && hit->HitTestCode() == TqcGridBandHitTest::kHitTestCode && ColumnHeadersVisible()) {
    // a column header of the same band wins over the band
    TqcGridBandViewInfo* band = FBands->ItemByBand(hit->Band);
    TPoint at = P;
    if (band)
      for (TqcGridBandedColumnHeaderViewInfo* item : band->ColumnHeaders)
        if (TqcCustomGridHitTest* cellHit = item->GetHitTest(at)) return cellHit;
    // the column headers moved the shared instances: the band's hit is made again
    return FBands->GetHitTest(P);
  }
  if (bandHit) return bandHit;
  return TqcCustomGridPartViewInfo::GetHitTest(P);
}

void TqcGridBandedHeaderViewInfo::Offset(int DX, int DY) {
  TqcGridHeaderViewInfo::Offset(DX, DY);
  for (int i = 0; i < FBands->Count(); ++i) FBands->Items(i)->Offset(DX, DY);
}

// ---------------------------------------------------------------- footer

int TqcGridBandedFooterViewInfo::CalculateHeight() {
  TqcGridBandedTableViewInfo* layout = qcBandedDetail::BandedLayoutOf(TableViewInfo());
  // The footer has as many lines as the view, and PlaceFooterCells fills them by the same line
  // offsets as the header.
  return qcBandedDetail::FooterHeight(this, layout ? layout->LineCount() : 1);
}

// The base may answer with a scrolled cell that lies under a fixed band. In that case the cell
// seen at P is looked for, and failing that the footer itself answers through the part's basic
// test, which passes over the cells.
TqcCustomGridHitTest* TqcGridBandedFooterViewInfo::GetHitTest(const TPoint& P) {
  TqcCustomGridHitTest* hit = TqcGridFooterViewInfo::GetHitTest(P);
  auto* cellHit = dynamic_cast<TqcGridFooterCellHitTest*>(hit);
  TqcGridBandedTableViewInfo* layout = qcBandedDetail::BandedLayoutOf(TableViewInfo());
  if (!cellHit || qcBandedDetail::ShowsAt(layout, cellHit->Column, P)) return hit;
  if (TqcCustomGridHitTest* shown = qcBandedDetail::ShownFooterCellHit(layout, this, P)) return shown;
  return TqcCustomGridPartViewInfo::GetHitTest(P);
}

// The base's placing of the cells is replaced by the bands' lines. INT_MIN means no left limit,
// since this footer has no level indent.
void TqcGridBandedFooterViewInfo::DoCalculate() {
  TqcGridFooterViewInfo::DoCalculate();
  if (TqcGridBandedTableViewInfo* layout = qcBandedDetail::BandedLayoutOf(TableViewInfo()))
    layout->PlaceFooterCells(this, Bounds.Top + BorderSize(bTop), CellHeight(), INT_MIN);
}

// ---------------------------------------------------------------- rows

TqcGridBandedDataRowCellsAreaItemViewInfo::TqcGridBandedDataRowCellsAreaItemViewInfo(
    TqcGridBandedDataRowCellsAreaViewInfo* AArea, TqcGridBand* ABand)
    : TqcCustomGridViewCellViewInfo(AArea->GridViewInfo()), FArea(AArea), FBand(ABand) {}

TqcCustomGridCellPainterClass TqcGridBandedDataRowCellsAreaItemViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridBandedDataRowCellsAreaItemPainter(C, V);
  };
}

void TqcGridBandedDataRowCellsAreaItemViewInfo::Offset(int DX, int DY) {
  TqcCustomGridViewCellViewInfo::Offset(DX, DY);
  // The empty parts are kept in the same coordinates as Bounds, so they have to move along with
  // the item.
  for (TRect& part : EmptyParts) OffsetRect(part, DX, DY);
}

void TqcGridBandedDataRowCellsAreaItemViewInfo::GetViewParams(TqcViewParams& AParams) {
  FBand->Styles()->GetContentParams(FArea->Row()->GridRecord(), nullptr, AParams);
  if (AParams.Color == clDefault) AParams.Color = LookAndFeelPainter()->DefaultContentColor();
}

TqcGridBandedDataRowCellsAreaViewInfo::TqcGridBandedDataRowCellsAreaViewInfo(TqcGridDataRowViewInfo* ARow)
    : TqcGridDataRowCellsAreaViewInfo(ARow), FRow(ARow) {}

TqcGridBandedDataRowCellsAreaViewInfo::~TqcGridBandedDataRowCellsAreaViewInfo() = default;

TqcGridBandedDataRowCellsAreaItemViewInfo* TqcGridBandedDataRowCellsAreaViewInfo::ItemByBand(const TqcGridBand* ABand) const {
  for (const auto& item : FItems)
    if (item->Band() == ABand) return item.get();
  return nullptr;
}

// Divides a row's cells area into one part for each visible band and lists in each part the
// rectangles that no cell covers. The painters and CollectGridLines work from these parts. The
// bands must have been placed before.
void TqcGridBandedDataRowCellsAreaViewInfo::CalculateBands(const TRect& ACells, TqcGridBandsViewInfo* ABands,
                                                           int ALineCount, int ALineHeight) {
  Calculate(ACells);
  int count = ABands ? ABands->Count() : 0;
  // the bands seldom change between passes: the items stay when they do not
  bool same = int(FItems.size()) == count;
  for (int i = 0; same && i < count; ++i) same = FItems[size_t(i)]->Band() == ABands->Items(i)->Band();
  // The bands are compared one by one and in order, so a band that was moved, shown or hidden
  // makes all the items anew.
  if (!same) {
    FItems.clear();
    for (int i = 0; i < count; ++i)
      FItems.push_back(std::make_unique<TqcGridBandedDataRowCellsAreaItemViewInfo>(this, ABands->Items(i)->Band()));
  }
  for (int i = 0; i < count; ++i) {
    TqcGridBandViewInfo* band = ABands->Items(i);
    // the first band's part reaches back to the cells' left edge (under the level indent's end)
    int left = i == 0 ? std::min(ACells.Left, band->Bounds.Left) : band->Bounds.Left;
    TRect r(left, ACells.Top, band->Bounds.Right, ACells.Bottom);
    // With cells at 0..420, a scrolled band at 70..220 clipped to 100..220 gives a part at
    // 100..220. A band out of sight gives an empty rectangle.
    r = qcBandedDetail::CutHorizontally(r, std::max(ACells.Left, band->ClipBounds.Left), std::min(ACells.Right, band->ClipBounds.Right));
    if (r.Bottom <= r.Top) r = TRect();
    TqcGridBandedDataRowCellsAreaItemViewInfo* item = FItems[size_t(i)].get();
    // Also done for an empty rectangle, so that a band scrolled out of sight loses its earlier
    // bounds and its old empty parts.
    item->Calculate(r);
    item->EmptyParts.clear();
    if (r.IsEmpty()) continue;
    // Cuts a candidate to the part that shows and drops it when nothing is left, so the calls
    // below may pass rectangles that reach too far or are empty.
    auto addPart = [&](TRect APart) {
      APart.Left = std::max(APart.Left, r.Left);
      APart.Right = std::min(APart.Right, r.Right);
      APart.Top = std::max(APart.Top, r.Top);
      APart.Bottom = std::min(APart.Bottom, r.Bottom);
      if (APart.Right > APart.Left && APart.Bottom > APart.Top) item->EmptyParts.push_back(APart);
    };
    // what lies left of the band (the first band's part reaches the cells' left edge)
    if (band->Bounds.Left > r.Left) addPart(TRect(r.Left, r.Top, band->Bounds.Left, r.Bottom));
    // the band's borders are the fixed-band separators, painted over the rows
    TqcGridBandRowsViewInfo* rows = band->RowsViewInfo();
    int contentLeft = rows->Bounds.Left, contentRight = rows->Bounds.Right;
    // A band without rows has no cells, so its whole content is one empty part.
    if (rows->Count() == 0) {
      addPart(TRect(contentLeft, r.Top, contentRight, r.Bottom));
      continue;
    }
    // one line: every cell is as high as the row
    if (ALineCount <= 1) continue;
    auto lineTop = [&](int ALines) {
      return int(std::min<long long>((long long)ACells.Top + qcBandedDetail::MulSizes(ALineHeight, ALines), ACells.Bottom));
    };
    for (int k = 0; k < rows->Count(); ++k) {
      TqcGridBandRowViewInfo* row = rows->Items(k);
      int rowBottom = lineTop(qcGridAddSizes(row->LineOffset, row->LineCount()));
      // below a cell of fewer lines than its row
      for (TqcGridBandedColumnHeaderViewInfo* cell : row->Items)
        if (cell->LineCount() < row->LineCount())
          addPart(TRect(cell->Bounds.Left, lineTop(qcGridAddSizes(row->LineOffset, cell->LineCount())),
                        cell->Bounds.Left + cell->Width, rowBottom));
    }
    // below a band of fewer lines than the view
    addPart(TRect(contentLeft, lineTop(rows->LineCount()), contentRight, r.Bottom));
  }
}

void TqcGridBandedDataRowCellsAreaViewInfo::Offset(int DX, int DY) {
  TqcGridDataRowCellsAreaViewInfo::Offset(DX, DY);
  // Empty items stay as they are: moving them would give a hidden band's part coordinates that
  // mean nothing.
  for (auto& item : FItems)
    if (!item->Bounds.IsEmpty()) item->Offset(DX, DY);
}

void TqcGridBandedDataRowCellsAreaViewInfo::PaintItems(TqcCanvas* ACanvas) {
  for (auto& item : FItems)
    if (!item->Bounds.IsEmpty()) item->Paint(ACanvas);
}

TqcGridBandedRowsViewInfo::TqcGridBandedRowsViewInfo(TqcGridBandedTableViewInfo* AGridViewInfo)
    : TqcGridTableRowsViewInfo(AGridViewInfo), FBandedViewInfo(AGridViewInfo) {}

// The height of one line of data cells. It is separate from the header's line height: rows share
// the header's line offsets and counts but not its pixels.
int TqcGridBandedRowsViewInfo::LineHeight() { return MinimumRowHeight(); }

// The table's layout gave the columns their header's left and width; the
// band rows add each one's line offset and line count and the area it may
// show in, and the rows end where the bands do.
void TqcGridBandedRowsViewInfo::BeforeCalculate() {
  TqcGridTableRowsViewInfo::BeforeCalculate();
  // Both lists belong to one pass. The areas are keyed by row object, and Places runs parallel to
  // Columns, so an old list would give cells the places of other columns.
  FCellsAreas.clear();
  Places.clear();
  LineCount = 0;
  TqcGridBandedHeaderViewInfo* header = FBandedViewInfo->BandedHeaderViewInfo();
  if (!header) return;
  for (const TqcGridRowsColumn& column : Columns) {
    auto* cell = dynamic_cast<TqcGridBandedColumnHeaderViewInfo*>(header->ItemByColumn(static_cast<TqcGridColumn*>(column.Item)));
    // A column without a header cell in a band keeps the default place: not in a band, and clipped
    // to the rows area alone.
    TqcGridBandedCellPlace place;
    place.ClipLeft = Bounds.Left;
    place.ClipRight = Bounds.Right;
    if (cell && cell->BandViewInfo) {
      TqcGridBandRowViewInfo* row = cell->BandViewInfo->RowsViewInfo()->Items(cell->BandRowIndex);
      place.LineOffset = row->LineOffset;
      place.LineCount = cell->LineCount();
      place.InBand = true;
      // True unless the cell is the last of its band row; GetCellBorders draws a right line only
      // between cells of one row.
      place.FollowedInRow = !row->Items.empty() && row->Items.back() != cell;
      place.InFirstRow = cell->BandRowIndex == 0;
      // Only scrolling bands have a shift. For a fixed band the indent limit in
      // GetColumnCellBounds applies just where it stands.
      if (cell->BandViewInfo->FixedKind() == fkNone) place.Shift = cell->BandViewInfo->BandsViewInfo()->LeftPos;
      place.ClipLeft = cell->BandViewInfo->ClipBounds.Left;
      place.ClipRight = cell->BandViewInfo->ClipBounds.Right;
    }
    // Added for every column, with or without a band, to keep the indexes equal to those of
    // Columns.
    Places.push_back(place);
  }
  TqcGridBandsViewInfo* bands = header->BandsViewInfo();
  LineCount = bands->LineCount();
  int right = Bounds.Left;
  for (int i = 0; i < bands->Count(); ++i) right = std::max(right, bands->Items(i)->ClipBounds.Right);
  // The right end of what the bands show, kept inside the rows area. The cells areas end here, so
  // a row does not paint band backgrounds past the last band.
  ContentRight = std::max(Bounds.Left, std::min(right, Bounds.Right));
}

// The column's left edge is already scrolled, so the indent limit is scrolled too. With cells
// starting at 40 and a shift of 30, a column standing at -30 is cut at 10, which is 40 when
// unscrolled; its shape is then the same at each scroll position.
TRect TqcGridBandedRowsViewInfo::GetColumnCellBounds(int AColumn, const TRect& ACells) {
  if (AColumn < 0 || AColumn >= int(Columns.size()) || AColumn >= int(Places.size()))
    return TqcGridTableRowsViewInfo::GetColumnCellBounds(AColumn, ACells);
  const TqcGridRowsColumn& column = Columns[size_t(AColumn)];
  const TqcGridBandedCellPlace& place = Places[size_t(AColumn)];
  TRect r(column.Left, ACells.Top, column.Left + column.Width, ACells.Bottom);
  if (LineCount > 1) {
    // the cells mirror the header: their band row's line offset, their own line count
    r.Top = std::min<long long>((long long)ACells.Top + qcBandedDetail::MulSizes(LineHeight(), place.LineOffset), ACells.Bottom);
    // At a top of 100 and a line height of 20, a cell with offset 1 and 2 lines stands at
    // 120..160. Both edges stop at the cells' bottom.
    r.Bottom = std::min<long long>((long long)r.Top + qcBandedDetail::MulSizes(LineHeight(), place.LineCount), ACells.Bottom);
  }
  // The cells start right of a grouped record's level indent: a cell under
  // it is cut there as it stands unscrolled. Otherwise a cell keeps its
  // whole bounds, so that its text stays in place while its band scrolls
  // under a fixed one: the rows painter clips it to where its band shows.
  // Only a cell with nothing to show there is left out.
  r.Left = int(std::min<long long>(std::max<long long>(r.Left, (long long)ACells.Left - place.Shift), r.Right));
  // These limits only decide whether anything of the cell is seen; r itself is returned uncut by
  // them.
  int left = std::max({ACells.Left, place.ClipLeft, Bounds.Left});
  int right = std::min({ACells.Right, place.ClipRight, Bounds.Right});
  if (r.Bottom <= r.Top || r.Right <= left || r.Left >= right) return TRect();
  return r;
}

int TqcGridBandedRowsViewInfo::DataRowCellsHeight(TqcGridDataRowViewInfo* ARow) {
  // several lines: DataRowHeight and CellAutoHeight give way to the lines
  if (LineCount > 1) return qcBandedDetail::MulSizes(LineHeight(), LineCount);
  return TqcGridTableRowsViewInfo::DataRowCellsHeight(ARow);
}

// Several lines need higher footers than the base reserves. The sum uses FooterHeight, as
// RowCalculated does when it places the footers, and the two must agree or the footers would not
// fit the space kept for them at the row's bottom.
int TqcGridBandedRowsViewInfo::GetRowFootersHeight(TqcCustomGridRowViewInfo* ARow) {
  int height = TqcGridTableRowsViewInfo::GetRowFootersHeight(ARow);
  TqcGridRowFootersViewInfo* footers = RowFooters(ARow);
  if (!footers || LineCount <= 1) return height;
  height = 0;
  for (int i = 0; i < footers->Count(); ++i) height = qcGridAddSizes(height, qcBandedDetail::FooterHeight(footers->Items(i), LineCount));
  return height;
}

TqcGridBandedDataRowCellsAreaViewInfo* TqcGridBandedRowsViewInfo::CellsAreaOf(TqcCustomGridRowViewInfo* ARow) const {
  for (const auto& entry : FCellsAreas)
    if (entry.first == ARow) return entry.second.get();
  return nullptr;
}

// Makes or refreshes the band parts of a data row. Null for group rows, for rows not calculated
// yet and when the header is not banded, so callers need not check the kind of row.
TqcGridBandedDataRowCellsAreaViewInfo* TqcGridBandedRowsViewInfo::CalculateCellsArea(TqcCustomGridRowViewInfo* ARow) {
  auto* row = dynamic_cast<TqcGridDataRowViewInfo*>(ARow);
  auto* newItemRow = dynamic_cast<TqcGridNewItemRowViewInfo*>(ARow);
  TqcGridBandedHeaderViewInfo* header = FBandedViewInfo->BandedHeaderViewInfo();
  // the new-item row showing its text has no cells to split
  if (!row || !header || !row->Calculated || (newItemRow && newItemRow->ShowsInfoText())) return nullptr;
  TqcGridBandedDataRowCellsAreaViewInfo* area = CellsAreaOf(ARow);
  if (!area) {
    FCellsAreas.emplace_back(ARow, std::make_unique<TqcGridBandedDataRowCellsAreaViewInfo>(row));
    area = FCellsAreas.back().second.get();
  }
  TRect cells = row->CellsBounds();
  cells.Right = std::min(cells.Right, ContentRight);
  area->CalculateBands(cells, header->BandsViewInfo(), LineCount, LineHeight());
  // The row's own undivided cells area is emptied, because the band parts take its place.
  row->CellsArea()->Calculate(TRect());
  return area;
}

void TqcGridBandedRowsViewInfo::AfterOffset() {
  TqcGridTableRowsViewInfo::AfterOffset();
  // a move by pixels moved the bands too: every row's parts follow them
  for (int i = 0; i < RowCount(); ++i)
    if (TqcCustomGridRowViewInfo* row = Rows(i)) CalculateCellsArea(row);
}

void TqcGridBandedRowsViewInfo::RowFreed(TqcCustomGridRowViewInfo* ARow) {
  TqcGridTableRowsViewInfo::RowFreed(ARow);
  // a new row may take the freed one's address
  FCellsAreas.erase(std::remove_if(FCellsAreas.begin(), FCellsAreas.end(), [&](const auto& entry) { return entry.first == ARow; }),
                    FCellsAreas.end());
}

void TqcGridBandedRowsViewInfo::RowMoved(TqcCustomGridRowViewInfo* ARow, int DY) {
  TqcGridTableRowsViewInfo::RowMoved(ARow, DY);
  // A vertical move leaves the division into bands unchanged, so the parts are shifted and not
  // worked out again.
  if (TqcGridBandedDataRowCellsAreaViewInfo* area = CellsAreaOf(ARow)) area->Offset(0, DY);
}

void TqcGridBandedRowsViewInfo::RowCalculated(TqcCustomGridRowViewInfo* ARow) {
  TqcGridTableRowsViewInfo::RowCalculated(ARow);
  CalculateCellsArea(ARow);
  TqcGridRowFootersViewInfo* footers = RowFooters(ARow);
  if (!footers || footers->Count() == 0) return;
  // the group footers again, their cells in the band rows' lines
  int total = 0;
  for (int i = 0; i < footers->Count(); ++i) total = qcGridAddSizes(total, qcBandedDetail::FooterHeight(footers->Items(i), LineCount));
  // The footers stand at the row's bottom, so their total is needed first. With a bottom of 300
  // and two footers of 22 they start at 256 and take 256..278 and 278..300.
  int top = ARow->Bounds.Bottom - total;
  int right = ContentRightEdge();
  footers->Bounds = TRect(footers->Bounds.Left, top, right, top);
  for (int i = 0; i < footers->Count(); ++i) {
    TqcGridRowFooterViewInfo* footer = footers->Items(i);
    int height = qcBandedDetail::FooterHeight(footer, LineCount);
    // An indent wider than the row leaves a footer of width 0, not a negative one.
    int left = std::min(footers->Bounds.Left + footer->Indent(), right);
    footer->Calculate(left, top, std::max(0, right - left), height);
    // The left edge is passed as the limit, so that cells do not reach into the footer's level
    // indent.
    FBandedViewInfo->PlaceFooterCells(footer, top + footer->BorderSize(bTop), footer->CellHeight(), left);
    top += height;
  }
  footers->Bounds.Bottom = top;
}

// Columns and Places are filled in parallel. Testing both sizes keeps the search in range when the
// places have not been made for all columns.
const TqcGridBandedCellPlace* TqcGridBandedRowsViewInfo::PlaceOf(const TqcCustomGridTableItem* AItem) const {
  if (!AItem) return nullptr;
  for (size_t i = 0; i < Columns.size() && i < Places.size(); ++i)
    if (Columns[i].Item == AItem) return &Places[i];
  return nullptr;
}

TqcBorders TqcGridBandedRowsViewInfo::GetCellBorders(TqcGridTableDataCellViewInfo* ACell, TqcBorders ABorders) {
  const TqcGridBandedCellPlace* place = ACell ? PlaceOf(ACell->Item()) : nullptr;
  if (!place || !place->InBand) return ABorders;
  const bool vertical = (ABorders & qcBorderBit(bRight)) != 0, horizontal = (ABorders & qcBorderBit(bBottom)) != 0;
  TqcBorders result = 0;
  if (vertical && place->FollowedInRow) result |= qcBorderBit(bRight);
  if (horizontal && !place->InFirstRow) result |= qcBorderBit(bTop);
  if (horizontal && (LineCount <= 1 || (long long)place->LineOffset + place->LineCount >= LineCount))
    result |= qcBorderBit(bBottom);
  return result;
}

TqcCustomGridHitTest* TqcGridBandedRowsViewInfo::GetHitTest(const TPoint& P) {
  TqcCustomGridHitTest* hit = TqcGridTableRowsViewInfo::GetHitTest(P);
  // Data cells and group footer cells are the two kinds that may lie under a fixed band. Any other
  // hit is returned as it is.
  const TqcCustomGridTableItem* item = nullptr;
  if (auto* cellHit = dynamic_cast<TqcGridRecordCellHitTest*>(hit))
    item = cellHit->Item;
  else if (auto* footerHit = dynamic_cast<TqcGridGroupFooterCellHitTest*>(hit))
    item = footerHit->Column;
  if (!item || qcBandedDetail::ShowsAt(FBandedViewInfo, item, P)) return hit;
  // A scrolled cell under a fixed band answered: the fixed band's cell
  // answers there, else the group footer or the record itself.
  for (int i = 0; i < RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = Rows(i);
    if (!row || !row->Calculated || !PtInRect(row->Bounds, P)) continue;
    if (TqcGridRowFootersViewInfo* footers = RowFooters(row); footers && PtInRect(footers->Bounds, P))
      for (int j = 0; j < footers->Count(); ++j) {
        TqcGridRowFooterViewInfo* footer = footers->Items(j);
        if (!PtInRect(footer->Bounds, P)) continue;
        if (TqcCustomGridHitTest* shown = qcBandedDetail::ShownFooterCellHit(FBandedViewInfo, footer, P)) return shown;
        // The qualified call skips the footer's own search through its cells, which would find the
        // hidden cell again.
        return footer->TqcCustomGridPartViewInfo::GetHitTest(P);
      }
    for (int c = 0; c < row->CellCount(); ++c) {
      auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(row->Cells(c));
      if (cell && cell->Calculated && PtInRect(cell->Bounds, P) && qcBandedDetail::ShowsAt(FBandedViewInfo, cell->Item(), P))
        if (TqcCustomGridHitTest* shown = cell->GetHitTest(P)) return shown;
    }
    // No cell shows at P, so the hit goes to the record. The qualified call passes over the row's
    // cells for the same reason as with the footer.
    return row->TqcCustomGridRowViewInfo::GetHitTest(P);
  }
  return nullptr;
}

TqcCustomGridRecordsPainterClass TqcGridBandedRowsViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridRecordsViewInfo* V) -> TqcCustomGridRecordsPainter* {
    return new TqcGridBandedRowsPainter(C, V);
  };
}

// ---------------------------------------------------------------- the view info

TqcGridBandedTableViewInfo::TqcGridBandedTableViewInfo(TqcCustomGridView* AGridView) : TqcGridTableViewInfo(AGridView) {
  // the base's constructor made the table's parts: this class's replace them
  DestroyViewInfos(true);
  // While the base's constructor runs, virtual calls reach the base's Create methods and not the
  // overrides below. The parts are therefore made again here, where the banded header, footer and
  // rows are created.
  CreateViewInfos();
}

TqcGridBandedTableViewInfo::~TqcGridBandedTableViewInfo() = default;

TqcGridBandedTableView* TqcGridBandedTableViewInfo::BandedView() const { return qcBandedDetail::BandedViewOf(const_cast<TqcGridBandedTableViewInfo*>(this)); }

TqcGridBandedHeaderViewInfo* TqcGridBandedTableViewInfo::BandedHeaderViewInfo() const {
  return dynamic_cast<TqcGridBandedHeaderViewInfo*>(HeaderViewInfo());
}

// Null while the header is not a banded one; the methods below then fall back to the base or to an
// empty answer.
TqcGridBandsViewInfo* TqcGridBandedTableViewInfo::BandsViewInfo() const {
  TqcGridBandedHeaderViewInfo* header = BandedHeaderViewInfo();
  return header ? header->BandsViewInfo() : nullptr;
}

TqcGridBandedRowsViewInfo* TqcGridBandedTableViewInfo::BandedRowsViewInfo() const {
  return dynamic_cast<TqcGridBandedRowsViewInfo*>(const_cast<TqcGridBandedTableViewInfo*>(this)->RecordsViewInfo());
}

TqcGridHeaderViewInfo* TqcGridBandedTableViewInfo::CreateHeaderViewInfo() { return new TqcGridBandedHeaderViewInfo(this); }

TqcGridFooterViewInfo* TqcGridBandedTableViewInfo::CreateFooterViewInfo() { return new TqcGridBandedFooterViewInfo(this); }

TqcCustomGridRecordsViewInfo* TqcGridBandedTableViewInfo::CreateRecordsViewInfo() { return new TqcGridBandedRowsViewInfo(this); }

int TqcGridBandedTableViewInfo::LineCount() {
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  return bands ? bands->LineCount() : 0;
}

// The width left for scrolling bands: a client width of 500 with fixed bands of 100 and 80 gives
// 320. It is 0 when the fixed bands take up everything.
int TqcGridBandedTableViewInfo::DataWidth() {
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  if (!bands) return TqcGridTableViewInfo::DataWidth();
  long long width = (long long)ClientBounds.Width() - bands->FixedWidth(fkLeft) - bands->FixedWidth(fkRight);
  return int(std::clamp<long long>(width, 0, qcGridMaxSize));
}

int TqcGridBandedTableViewInfo::ContentWidth() {
  TqcGridBandedTableView* view = BandedView();
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  if (!view || !bands) return TqcGridTableViewInfo::ContentWidth();
  // With ColumnAutoWidth the bands are shared out over the client width, so the content counts as
  // exactly what fits and leaves nothing to scroll.
  if (view->OptionsView()->ColumnAutoWidth()) return DataWidth();
  return bands->FixedWidth(fkNone);
}

// The edges are those stored by the last placing of the bands, so they are current only after the
// header has been laid out.
TRect TqcGridBandedTableViewInfo::ScrollingAreaBounds() {
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  if (!bands) return ClientBounds;
  return TRect(bands->ScrollingAreaLeft, ClientBounds.Top, bands->ScrollingAreaRight, ClientBounds.Bottom);
}

TColor TqcGridBandedTableViewInfo::FixedBandSeparatorColor() {
  TqcGridBandedTableView* view = BandedView();
  TColor color = view ? view->OptionsView()->GetFixedBandSeparatorColor() : clDefault;
  return color == clDefault ? LookAndFeelPainter()->DefaultGridLineColor() : color;
}

// The left and right edges come from the band's separator, but the strip runs from the header's
// top to the footer's bottom, so that it goes unbroken through header, rows and footer. A hidden
// header or footer is replaced by the client area's edge.
std::vector<TRect> TqcGridBandedTableViewInfo::SeparatorStrips() {
  std::vector<TRect> strips;
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  if (!bands) return strips;
  TqcGridHeaderViewInfo* header = HeaderViewInfo();
  TqcGridFooterViewInfo* footer = FooterViewInfo();
  int top = header && header->Visible() && !header->Bounds.IsEmpty() ? header->Bounds.Top : ClientBounds.Top;
  int bottom = footer && footer->Visible() && !footer->Bounds.IsEmpty() ? footer->Bounds.Bottom : ClientBounds.Bottom;
  for (int i = 0; i < bands->Count(); ++i) {
    TRect strip = bands->Items(i)->SeparatorBounds();
    if (strip.Right <= strip.Left) continue;
    strip.Top = top;
    strip.Bottom = bottom;
    if (!strip.IsEmpty()) strips.push_back(strip);
  }
  return strips;
}

// Places the cells of the main footer or of a group footer under their column headers. The header
// cells must have their places already, since left edge, width and line offset are taken from
// them.
void TqcGridBandedTableViewInfo::PlaceFooterCells(TqcGridFooterViewInfo* AFooter, int ATop, int ACellHeight,
                                                  int ALeftLimit) {
  TqcGridHeaderViewInfo* header = HeaderViewInfo();
  bool lines = LineCount() > 1;
  for (int i = 0; i < AFooter->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = AFooter->Items(i);
    auto* source = header ? dynamic_cast<TqcGridBandedColumnHeaderViewInfo*>(header->ItemByColumn(cell->Column())) : nullptr;
    // A column without a header in a band has no place to stand under; its cell gets no size, so
    // it neither shows nor is hit.
    if (!source || !source->BandViewInfo) {
      cell->Calculate(cell->Bounds.Left, ATop, 0, 0);
      continue;
    }
    TqcGridBandViewInfo* band = source->BandViewInfo;
    TqcGridBandRowViewInfo* row = band->RowsViewInfo()->Items(source->BandRowIndex);
    TRect r(source->Bounds.Left, ATop, source->Bounds.Left + source->Width, ATop + ACellHeight);
    if (lines) {
      // With cells of 18, a column at line offset 1 with 2 lines starts 18 below ATop and is 36
      // high.
      r.Top = ATop + qcBandedDetail::MulSizes(ACellHeight, row->LineOffset);
      r.Bottom = r.Top + qcBandedDetail::MulSizes(ACellHeight, source->LineCount());
    } else if (AFooter->Bounds.Bottom > ATop) {
      // With one line the cell fills the footer down to its bottom border, even if the footer was
      // made higher than the cell height.
      r.Bottom = std::max(ATop, AFooter->Bounds.Bottom - AFooter->BorderSize(bBottom));
    }
    // A group footer starts right of its indent: a cell reaching under it is
    // cut there as it stands unscrolled, so that a scrolled cell keeps its
    // shape. Otherwise a cell keeps its whole bounds while its band scrolls
    // (its text moves under a fixed band with the band's data cells): the
    // footer painter clips it to where its band shows.
    if (ALeftLimit != INT_MIN) {
      // The limit moves left with the scroll position, so for a scrolling band the cut stays at
      // the same point of the cell.
      int shift = band->FixedKind() == fkNone ? BandsViewInfo()->LeftPos : 0;
      r.Left = std::max<long long>(r.Left, (long long)ALeftLimit - shift);
    }
    // INT_MIN loses against any clip edge, so without a left limit only the band's shown part
    // counts.
    int shownLeft = std::max(band->ClipBounds.Left, ALeftLimit), shownRight = band->ClipBounds.Right;
    if (r.Right <= r.Left || r.Bottom <= r.Top || r.Right <= shownLeft || r.Left >= shownRight)
      cell->Calculate(source->Bounds.Left, ATop, 0, 0);
    else
      cell->Calculate(r);
  }
}

void TqcGridBandedTableViewInfo::CollectGridLines() {
  TqcGridTableViewInfo::CollectGridLines();
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  auto* rows = BandedRowsViewInfo();
  if (!bands || !rows) return;
  // Done before the lines of the empty parts are added: those are cut to the bands' shown parts
  // already, and this step rebuilds the list.
  if (bands->FixedWidth(fkLeft) != 0 || bands->FixedWidth(fkRight) != 0) KeepScrolledLinesBetweenFixedBands();
  if (!qcGridRowsOptions(GridView())->HorzGridLines()) return;
  // The line between records under what the cells leave empty at a
  // record's bottom (a band of fewer lines than the view, a cell of fewer
  // lines than its band row): the band parts are cut to where they show.
  std::vector<TRect>& lines = GridLineRects();
  for (int i = 0; i < rows->RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = rows->Rows(i);
    TqcGridBandedDataRowCellsAreaViewInfo* area = row && row->Calculated ? rows->CellsAreaOf(row) : nullptr;
    if (!area) continue;
    for (int b = 0; b < area->Count(); ++b) {
      TqcGridBandedDataRowCellsAreaItemViewInfo* part = area->Items(b);
      // An empty part counts when it ends at the record's bottom. One that ends higher, under a
      // short cell in an upper band row, gets no line from here. The line takes the last pixel row
      // of the part: a bottom of 160 gives 159..160.
      for (const TRect& empty : part->EmptyParts)
        if (empty.Bottom == part->Bounds.Bottom && empty.Bottom > empty.Top)
          lines.push_back(TRect(empty.Left, empty.Bottom - 1, empty.Right, empty.Bottom));
    }
  }
}

void TqcGridBandedTableViewInfo::KeepScrolledLinesBetweenFixedBands() {
  TqcGridBandsViewInfo* bands = BandsViewInfo();
  auto* rows = BandedRowsViewInfo();
  // The joined lines keep only what lies between the fixed bands (a scrolled
  // cell's line may pass under a fixed band); in the fixed areas each cell
  // that shows there gives its own lines again, cut to where it shows.
  const int scrollLeft = bands->ScrollingAreaLeft, scrollRight = bands->ScrollingAreaRight;
  std::vector<TRect>& lines = GridLineRects();
  std::vector<TRect> kept;
  kept.reserve(lines.size());
  for (const TRect& line : lines)
    if (TRect r = qcBandedDetail::CutHorizontally(line, scrollLeft, scrollRight); !r.IsEmpty()) kept.push_back(r);
  // The two areas outside the scrolling one, left and right; either may be empty, and then cuts
  // nothing out.
  const std::pair<int, int> fixedAreas[] = {{ClientBounds.Left, scrollLeft}, {scrollRight, ClientBounds.Right}};
  for (int i = 0; i < rows->RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = rows->Rows(i);
    if (!row || !row->Calculated) continue;
    // A new-item row that shows its text has no cells in sight, so they give no lines.
    if (auto* newItem = dynamic_cast<TqcGridNewItemRowViewInfo*>(row); newItem && newItem->ShowsInfoText()) continue;
    for (int c = 0; c < row->CellCount(); ++c) {
      auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(row->Cells(c));
      if (!cell || !cell->Calculated || cell->Bounds.IsEmpty() || !cell->Borders) continue;
      // a banded column's cell shows where its band does
      int shownLeft = ClientBounds.Left, shownRight = ClientBounds.Right;
      if (auto* column = dynamic_cast<TqcGridBandedColumn*>(cell->Item()))
        if (TqcGridBandViewInfo* band = bands->ItemByBand(column->Position()->Band())) {
          shownLeft = band->ClipBounds.Left;
          shownRight = band->ClipBounds.Right;
        }
      for (TqcBorder side : {bLeft, bTop, bRight, bBottom}) {
        if (!(cell->Borders & qcBorderBit(side))) continue;
        // First cut to where the cell's band shows, then to the two fixed areas. A scrolling
        // band's clip ends at the scrolling area, so its cells add nothing here and only fixed
        // cells do.
        TRect r = qcBandedDetail::CutHorizontally(cell->GetBorderBounds(side), shownLeft, shownRight);
        for (const auto& [left, right] : fixedAreas)
          if (TRect piece = qcBandedDetail::CutHorizontally(r, left, right); !piece.IsEmpty()) kept.push_back(piece);
      }
    }
  }
  // Swapped in at the end, because the old lines are read while the new list is being built; lines
  // refers to the layout's own list.
  lines.swap(kept);
}

void TqcGridBandedTableViewInfo::CalculateRecords() {
  // a hidden header still gives the cells their places
  TqcGridBandedHeaderViewInfo* header = BandedHeaderViewInfo();
  // Must come before the base call: the rows read the bands' clip edges, line offsets and scroll
  // position when they are calculated.
  if (header && (!header->Calculated || header->Bounds.IsEmpty())) header->PlaceBands(ClientBounds.Top);
  TqcGridTableViewInfo::CalculateRecords();
}

// ---------------------------------------------------------------- what the input side asks

TRect TqcGridBandedTableViewInfo::BandHeaderBounds(TqcGridBand* ABand) {
  // Empty both for a band that is not visible and with band headers turned off, when the caption
  // was not calculated.
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band && band->HeaderViewInfo()->Calculated ? band->HeaderViewInfo()->Bounds : TRect();
}

TRect TqcGridBandedTableViewInfo::BandRowsBounds(TqcGridBand* ABand) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band ? band->RowsViewInfo()->Bounds : TRect();
}

// The index counts visible rows. The place after the last row, which RowIndexAt can return, has no
// bounds and gives an empty rectangle.
TRect TqcGridBandedTableViewInfo::BandRowBounds(TqcGridBand* ABand, int AVisibleRowIndex) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  if (!band || AVisibleRowIndex < 0 || AVisibleRowIndex >= band->RowsViewInfo()->Count()) return TRect();
  return band->RowsViewInfo()->Items(AVisibleRowIndex)->Bounds;
}

int TqcGridBandedTableViewInfo::BandWidth(TqcGridBand* ABand) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band ? band->Width() : 0;
}

int TqcGridBandedTableViewInfo::BandContentWidth(TqcGridBand* ABand) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band ? band->ContentWidth() : 0;
}

int TqcGridBandedTableViewInfo::BandMinWidth(TqcGridBand* ABand) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band ? band->MinWidth() : 0;
}

// INT_MAX when ColumnAutoWidth is off, and 0 for a band that is not visible.
int TqcGridBandedTableViewInfo::BandMaxWidth(TqcGridBand* ABand) {
  TqcGridBandViewInfo* band = qcBandedDetail::BandInfo(this, ABand);
  return band ? band->MaxWidth() : 0;
}

// The width without the grouping indent that CalculateWidths added to the first cells of the first
// band, so it can be compared with the column's own width: a cell of 98 with an indent of 18 gives
// 80.
int TqcGridBandedTableViewInfo::ColumnWidth(TqcGridBandedColumn* AColumn) {
  TqcGridHeaderViewInfo* header = HeaderViewInfo();
  TqcGridColumnHeaderViewInfo* cell = header && AColumn ? header->ItemByColumn(AColumn) : nullptr;
  return cell ? std::max(0, cell->Width - cell->LevelIndent) : 0;
}

TRect TqcGridBandedTableViewInfo::ColumnHeaderBounds(TqcGridBandedColumn* AColumn) {
  TqcGridHeaderViewInfo* header = HeaderViewInfo();
  TqcGridColumnHeaderViewInfo* cell = header && AColumn ? header->ItemByColumn(AColumn) : nullptr;
  return cell && cell->Calculated ? cell->Bounds : TRect();
}

// The height of a line in the header, not in the data rows, which have a LineHeight of their own.
int TqcGridBandedTableViewInfo::LineHeight() {
  TqcGridBandedHeaderViewInfo* header = BandedHeaderViewInfo();
  return header ? header->LineHeight() : 0;
}
