// Where the parts of a table view lie: the group-by box, the header with its
// cells and their areas, the filter bar, the indicator, the rows area, and
// the column widths (distributed with ColumnAutoWidth).
#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "controls/qcClasses.h"
#include "grid/qcGridTablePainters.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridTableViewInfoDetail {

const char* const GroupByBoxCaption = "Drag a column header here to group by that column";
const char* const FilterEmptyText = "<Filter is Empty>";
const char* const CustomizeCaption = "Customize...";

constexpr int GroupByBoxItemsLeft = 6;
constexpr int GroupByBoxItemsTop = 8;
constexpr int GroupByBoxItemsSpacing = 4;
// Room for GroupByBoxItemsTop above the first item and the same 8 pixels below the last one.
// CalculateHeight and DoCalculate of the box depend on these values agreeing.
constexpr int GroupByBoxExtraHeight = 16;
// The edge is centred on the right side of a header cell, so half of it lies over the next cell.
constexpr int SizingEdgeWidth = 8;
constexpr int FilterButtonsSpacing = 4;
// How far above and below the header a dragged column may be and still count as over it.
constexpr int HeaderDropZoneGrowth = 15;
// The sizing edge of a row reaches this far to both sides of the row's bottom line.
constexpr int RowSizingEdgeHalf = 4;
constexpr int NeighbourMargin = 2;

// An empty text is measured as "Qq", so a missing caption still takes the height of a line.
// Without a canvas the result is a fixed 13.
int TextHeightOf(TqcCanvas* ACanvas, TFont* AFont, const String& AText) {
  if (!ACanvas) return 13;
  if (AFont) ACanvas->SetFont(AFont);
  return ACanvas->TextHeight(AText.empty() ? String("Qq") : AText);
}

// Without a canvas the width is estimated at 6 pixels per character. Unlike the height, an empty
// text then has width 0.
int TextWidthOf(TqcCanvas* ACanvas, TFont* AFont, const String& AText) {
  if (!ACanvas) return int(AText.size()) * 6;
  if (AFont) ACanvas->SetFont(AFont);
  return ACanvas->TextWidth(AText);
}

// The canvas to measure with: the site's, else a scratch one.
TqcCanvas* MeasureCanvas(TqcCustomGridViewInfo* AViewInfo) {
  // Without a site the result is null, which the two measuring functions above answer with their
  // estimates.
  TqcGridSite* site = AViewInfo ? AViewInfo->Site() : nullptr;
  return site ? site->GetActiveCanvas() : nullptr;
}

TFont* SiteFont(TqcCustomGridViewInfo* AViewInfo) {
  TqcGridSite* site = AViewInfo ? AViewInfo->Site() : nullptr;
  return site ? &site->Font() : nullptr;
}

}  // namespace qcGridTableViewInfoDetail

using namespace qcGridTableViewInfoDetail;

// ---------------------------------------------------------------- parts

TqcCustomGridPartViewInfo::TqcCustomGridPartViewInfo(TqcGridTableViewInfo* AGridViewInfo, bool AIsViewPart)
    : TqcCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {
  // A part enters the view's list as it is constructed, so the order of construction is the order
  // in which GetPartBounds stacks the parts. Containers that are not view parts, such as the group
  // footers of a row, pass false.
  if (AIsViewPart) FTableViewInfo->AddPart(this);
}

// Runs for containers that were not added too; RemovePart finds no match then and leaves the list
// as it is. The view info must still be alive here.
TqcCustomGridPartViewInfo::~TqcCustomGridPartViewInfo() { FTableViewInfo->RemovePart(this); }

TqcGridTableView* TqcCustomGridPartViewInfo::TableView() const { return FTableViewInfo->GridView(); }

TqcCustomGridHitTest* TqcCustomGridPartViewInfo::GetHitTest(const TPoint& P) {
  // CalculateParts empties the bounds of a part that has no room, so such a part cannot be hit
  // even if its option is on.
  if (!Visible() || Bounds.IsEmpty()) return nullptr;
  return TqcCustomGridViewCellViewInfo::GetHitTest(P);
}

void TqcCustomGridPartViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcGridTableView* view = TableView();
  if (!view) return TqcCustomGridViewCellViewInfo::GetViewParams(AParams);
  view->Styles()->GetViewParams(StyleIndex(), AParams);
  if (!AParams.Font) AParams.Font = SiteFont(FTableViewInfo);
}

// ---------------------------------------------------------------- header cells

TqcGridColumnHeaderViewInfo::TqcGridColumnHeaderViewInfo(TqcGridColumnContainerViewInfo* AContainer,
                                                         TqcGridColumn* AColumn)
    : TqcCustomGridViewCellViewInfo(AContainer->TableViewInfo()), FContainer(AContainer), FColumn(AColumn) {}

TqcGridColumnHeaderViewInfo::~TqcGridColumnHeaderViewInfo() = default;

TqcGridTableView* TqcGridColumnHeaderViewInfo::TableView() const { return FContainer->TableView(); }

int TqcGridColumnHeaderViewInfo::ContainerKind() { return cckHeader; }

String TqcGridColumnHeaderViewInfo::GetText() { return FColumn ? FColumn->Caption() : String(); }

TAlignment TqcGridColumnHeaderViewInfo::GetAlignmentHorz() {
  return FColumn ? FColumn->HeaderAlignmentHorz() : taLeftJustify;
}

TqcAlignmentVert TqcGridColumnHeaderViewInfo::GetAlignmentVert() {
  return FColumn ? FColumn->HeaderAlignmentVert() : vaCenter;
}

TqcBorders TqcGridColumnHeaderViewInfo::GetBorders() {
  // The painter is told about a left neighbour only, so that it can decide how two adjoining cells
  // share a border. CreateItems of the header sets the flag right after adding the cell.
  TqcNeighbors neighbours = HasLeftNeighbour ? qcNeighborLeft : 0;
  return LookAndFeelPainter()->HeaderBorders(neighbours);
}

int TqcGridColumnHeaderViewInfo::BorderWidth(TqcBorder) { return LookAndFeelPainter()->HeaderBorderSize(); }

TColor TqcGridColumnHeaderViewInfo::BorderColor(TqcBorder) { return LookAndFeelPainter()->DefaultGridLineColor(); }

// Captions wrap just when the header may grow in height; CalculateHeight measures the wrapped text
// in that case.
bool TqcGridColumnHeaderViewInfo::GetMultiLine() {
  TqcGridTableView* view = TableView();
  return view && view->OptionsView()->HeaderAutoHeight();
}

int TqcGridColumnHeaderViewInfo::GetTextAttributes() {
  TqcGridTableView* view = TableView();
  return view && view->OptionsView()->HeaderEndEllipsis() ? qcShowEndEllipsis : 0;
}

void TqcGridColumnHeaderViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (FColumn)
    FColumn->Styles()->GetHeaderParams(AParams);
  else if (TqcGridTableView* view = TableView())
    view->Styles()->GetViewParams(vsHeader, AParams);
  // The style may leave the font open, in which case the site's is used. The gray of a disabled
  // site is applied last and so wins over the style's colour.
  if (!AParams.Font) AParams.Font = SiteFont(GridViewInfo());
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
}

bool TqcGridColumnHeaderViewInfo::IsPressed() {
  TqcGridTableView* view = TableView();
  auto* controller = view ? dynamic_cast<TqcGridTableController*>(view->Controller()) : nullptr;
  // The column is compared, not the cell, so while a column is pressed its cell in the header and
  // its cell in the group-by box both answer true. A cell without a column is not pressed.
  return controller && FColumn && controller->PressedColumn() == FColumn;
}

// The order of the areas matters: DoCalculate places them one after another, and each takes its
// room from what those before it left for the caption. The sizing edge is made for header cells
// only, as a cell in the group-by box takes its width from its content.
void TqcGridColumnHeaderViewInfo::CreateAreas() {
  FAreas.clear();
  if (!FColumn) return;
  if (ContainerKind() == cckHeader && FColumn->CanHorzSize())
    FAreas.push_back(std::make_unique<TqcGridColumnHeaderHorzSizingEdgeViewInfo>(this));
  if (FColumn->HasFilterButton()) FAreas.push_back(std::make_unique<TqcGridColumnHeaderFilterButtonViewInfo>(this));
  if (FColumn->SortOrder() != soNone) FAreas.push_back(std::make_unique<TqcGridColumnHeaderSortingMarkViewInfo>(this));
  if (FColumn->HeaderGlyph() && !FColumn->HeaderGlyph()->Empty())
    FAreas.push_back(std::make_unique<TqcGridColumnHeaderGlyphViewInfo>(this));
}

// The areas are told apart by class name. Null means that the cell has no such area, for instance
// no sizing edge when the column cannot be sized.
TqcGridColumnHeaderAreaViewInfo* TqcGridColumnHeaderViewInfo::FindArea(const String& AClassName) const {
  for (const auto& area : FAreas)
    if (area->ClassName() == AClassName) return area.get();
  return nullptr;
}

void TqcGridColumnHeaderViewInfo::DoCalculate() {
  // Areas are created on first need and kept. The measuring functions may have created them
  // already.
  if (FAreas.empty()) CreateAreas();
  TRect area = GetContentBounds();
  // Place changes the rectangle it is given, so after this loop it holds what is left for the
  // caption. The margins toward the neighbours come off afterwards; in front of the loop they
  // would push the areas away from the cell's edges.
  for (auto& a : FAreas) a->Place(area);
  if (HasLeftNeighbour) area.Left += NeighbourMargin;
  if (HasRightNeighbour) area.Right -= NeighbourMargin;
  // In a very narrow cell the margins can exceed the room left; the caption then gets an empty
  // rectangle instead of a reversed one.
  if (area.Right < area.Left) area.Right = area.Left;
  CaptionArea = area;
}

int TqcGridColumnHeaderViewInfo::CalculateHeight() {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  int borders = 0;
  if (Borders & qcBorderBit(bTop)) borders += BorderWidth(bTop);
  if (Borders & qcBorderBit(bBottom)) borders += BorderWidth(bBottom);
  int textHeight = TextHeightOf(canvas, Params.Font, String());
  // Wrapping needs the final width, so the widths have to be set before heights are asked. Without
  // a canvas or a width the caption is taken as a single line.
  if (MultiLine && canvas && Width > 0) {
    // captions wrap at the cell's width less what the areas take
    int room = Width - 4 - NeighbourMargin * 2;
    if (FAreas.empty()) CreateAreas();
    for (auto& a : FAreas)
      if (a->OccupiesSpace()) room -= a->AreaSize().cx;
    // At least one pixel is offered to the text measurement. For a width of 100 and a sorting mark
    // of 16 the room is 100 - 4 - 4 - 16 = 76.
    TRect r(0, 0, std::max(1, room), 0);
    if (Params.Font) canvas->SetFont(Params.Font);
    canvas->CalculateTextRect(Text, r, qcWordBreak | qcAlignLeft);
    textHeight = std::max(textHeight, r.Height());
  }
  int height = textHeight + 4 + borders;
  for (auto& a : FAreas) height = std::max(height, a->AreaSize().cy + borders);
  return qcGridClampSize(height);
}

int TqcGridColumnHeaderViewInfo::CalculateWidth() { return Width; }

// Adds up what DoCalculate takes away: borders, neighbour margins and the areas that occupy space,
// besides the text. The level indent is included, so the result compares directly with Width.
int TqcGridColumnHeaderViewInfo::GetBestFitWidth() {
  CalculateParams();
  if (FAreas.empty()) CreateAreas();
  int width = TextWidthOf(GetCanvas(), Params.Font, Text) + 4;
  if (Borders & qcBorderBit(bLeft)) width += BorderWidth(bLeft);
  if (Borders & qcBorderBit(bRight)) width += BorderWidth(bRight);
  if (HasLeftNeighbour) width += NeighbourMargin;
  if (HasRightNeighbour) width += NeighbourMargin;
  for (auto& a : FAreas)
    if (a->OccupiesSpace()) width += a->AreaSize().cx;
  return qcGridAddSizes(width, LevelIndent);
}

// The level indent comes on top of the column's minimum, so the first column keeps its usable
// width when the rows are indented.
int TqcGridColumnHeaderViewInfo::MinWidth() { return qcGridAddSizes(FColumn ? FColumn->MinWidth() : 0, LevelIndent); }

int TqcGridColumnHeaderViewInfo::MaxWidth() {
  TqcGridTableView* view = TableView();
  // There is a limit only when the columns share a fixed width, and only for cells of the header.
  // Otherwise the largest int stands for no limit.
  if (!view || !view->OptionsView()->ColumnAutoWidth() || FContainer->Kind() != cckHeader) return 2147483647;
  int result = view->ViewInfo()->ContentWidth();
  // Cells to the left keep their widths, while those to the right can shrink to their minimum.
  // With 300 of content, 80 to the left and two cells with a minimum of 20 to the right, this cell
  // can grow to 300 - 80 - 40 = 180. If that is less than its own minimum, the minimum is
  // returned.
  for (int i = 0; i < FContainer->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = FContainer->Items(i);
    if (i < Index) result -= cell->Width;
    if (i > Index) result -= cell->MinWidth();
  }
  return std::max(result, MinWidth());
}

TqcCustomGridHitTestClass TqcGridColumnHeaderViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridColumnHeaderHitTest>();
}

void TqcGridColumnHeaderViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridColumnHeaderHitTest*>(AHitTest)) {
    hit->Column = FColumn;
    hit->ColumnContainerKind = ContainerKind();
  }
}

TqcCustomGridHitTest* TqcGridColumnHeaderViewInfo::GetHitTest(const TPoint& P) {
  // the sizing edge sticks out of the cell: it is asked first
  for (auto& a : FAreas)
    if (TqcCustomGridHitTest* hit = a->GetHitTest(P)) return hit;
  return TqcCustomGridViewCellViewInfo::GetHitTest(P);
}

void TqcGridColumnHeaderViewInfo::Offset(int DX, int DY) {
  // The caption area and the areas hold view coordinates of their own, so they have to be moved
  // along with the cell.
  TqcCustomGridViewCellViewInfo::Offset(DX, DY);
  OffsetRect(CaptionArea, DX, DY);
  for (auto& a : FAreas) a->Offset(DX, DY);
}

int TqcGridGroupByBoxColumnHeaderViewInfo::ContainerKind() { return cckGroupByBox; }

// A free-standing button: every side has its border.
TqcBorders TqcGridGroupByBoxColumnHeaderViewInfo::GetBorders() { return qcAllBorders; }

// ---------------------------------------------------------------- header cell areas

TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo(TqcGridColumnHeaderViewInfo* AColumnHeader)
    : TqcCustomGridViewCellViewInfo(AColumnHeader->GridViewInfo()), FColumnHeader(AColumnHeader) {}

void TqcGridColumnHeaderAreaViewInfo::Place(TRect& ATextArea) {
  TSize size = AreaSize();
  // The width is limited to the room that is left, so an area in a crowded cell becomes narrower
  // and may shrink to 0. The height is not limited.
  size.cx = std::min<int>(size.cx, std::max(0, ATextArea.Width()));
  int left;
  switch (AreaAlignmentHorz()) {
    case taLeftJustify:
      left = ATextArea.Left;
      ATextArea.Left += size.cx;
      break;
    case taRightJustify:
      // An area at the right moves the right end of the remaining room: in 0 to 100 a width of 16
      // is placed at 84 and leaves 0 to 84. The left case mirrors this.
      left = ATextArea.Right - size.cx;
      ATextArea.Right -= size.cx;
      break;
    // A centred area takes nothing from the room, so the caption may share its pixels.
    default:
      left = ATextArea.Left + (ATextArea.Width() - size.cx) / 2;
      break;
  }
  int top;
  switch (AreaAlignmentVert()) {
    case vaTop: top = ATextArea.Top; break;
    case vaBottom: top = ATextArea.Bottom - size.cy; break;
    default: top = (ATextArea.Top + ATextArea.Bottom - size.cy) / 2; break;
  }
  Calculate(left, top, size.cx, size.cy);
}

void TqcGridColumnHeaderAreaViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  // The header cell supplies the column and the kind of container; then the area replaces it as
  // ViewInfo, so that the hit names the exact spot.
  FColumnHeader->InitHitTest(AHitTest);
  AHitTest->ViewInfo = this;
}

// The text area is ignored and left unchanged, as this edge lies over the border instead of inside
// the cell. For a cell that ends at 100 it covers 96 to 104. The cell's bounds must be set by now.
void TqcGridColumnHeaderHorzSizingEdgeViewInfo::Place(TRect&) {
  const TRect& cell = ColumnHeader()->Bounds;
  Calculate(cell.Right - SizingEdgeWidth / 2, cell.Top, SizingEdgeWidth, cell.Height());
}

TqcCustomGridHitTestClass TqcGridColumnHeaderHorzSizingEdgeViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridColumnHeaderHorzSizingEdgeHitTest>();
}

TSize TqcGridColumnHeaderFilterButtonViewInfo::AreaSize() {
  TSize size = LookAndFeelPainter()->FilterDropDownButtonSize();
  // A painter that gives no height leaves the button to fill the height of the cell's content.
  if (size.cy <= 0) size.cy = std::max(0, ColumnHeader()->GetContentBounds().Height());
  return size;
}

TqcCustomGridHitTestClass TqcGridColumnHeaderFilterButtonViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridColumnHeaderFilterButtonHitTest>();
}

bool TqcGridColumnHeaderFilterButtonViewInfo::Active() { return Column() && Column()->Filtered(); }

TSize TqcGridColumnHeaderSortingMarkViewInfo::AreaSize() { return LookAndFeelPainter()->SortingMarkAreaSize(); }

TqcCustomGridHitTestClass TqcGridColumnHeaderSortingMarkViewInfo::GetHitTestClass() {
  // The mark answers as the header cell itself, so a point on it counts as a point on the header.
  return qcHitTestClass<TqcGridColumnHeaderHitTest>();
}

bool TqcGridColumnHeaderSortingMarkViewInfo::Ascending() { return Column() && Column()->SortOrder() == soAscending; }

// The column is not checked for null in these functions: CreateAreas makes this area only for a
// column that has a glyph.
TAlignment TqcGridColumnHeaderGlyphViewInfo::AreaAlignmentHorz() { return Column()->HeaderGlyphAlignmentHorz(); }
TqcAlignmentVert TqcGridColumnHeaderGlyphViewInfo::AreaAlignmentVert() { return Column()->HeaderGlyphAlignmentVert(); }
TBitmap* TqcGridColumnHeaderGlyphViewInfo::Glyph() const { return Column()->HeaderGlyph(); }

TSize TqcGridColumnHeaderGlyphViewInfo::AreaSize() {
  TBitmap* glyph = Glyph();
  return glyph ? TSize{qcGridClampSize(glyph->Width()), qcGridClampSize(glyph->Height())} : TSize{0, 0};
}

TqcCustomGridHitTestClass TqcGridColumnHeaderGlyphViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridColumnHeaderHitTest>();
}

// ---------------------------------------------------------------- column containers

TqcGridColumnContainerViewInfo::~TqcGridColumnContainerViewInfo() = default;

int TqcGridColumnContainerViewInfo::Kind() { return cckHeader; }

// Header, footer and group footers are matched through this search by column rather than by index.
// Null means that the column has no cell here.
TqcGridColumnHeaderViewInfo* TqcGridColumnContainerViewInfo::ItemByColumn(const TqcGridColumn* AColumn) const {
  for (const auto& item : FItems)
    if (item->Column() == AColumn) return item.get();
  return nullptr;
}

TqcGridColumnHeaderViewInfo* TqcGridColumnContainerViewInfo::NewItem(TqcGridColumn* AColumn) {
  return new TqcGridColumnHeaderViewInfo(this, AColumn);
}

TqcGridColumnHeaderViewInfo* TqcGridColumnContainerViewInfo::AddItem(TqcGridColumn* AColumn) {
  // The container owns the new cell. NewItem decides its type, which is how the group-by box and
  // the footers get cells of their own kind.
  FItems.emplace_back(NewItem(AColumn));
  // The index equals the position in the list; MaxWidth relies on it to tell the left neighbours
  // from the right ones.
  FItems.back()->Index = int(FItems.size()) - 1;
  return FItems.back().get();
}

// The height is taken from the header, so items of the group-by box are as high as header cells.
// This works with a hidden header too, since its cells are created regardless. Without a header it
// is 18.
int TqcGridColumnContainerViewInfo::ItemHeight() {
  TqcGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  return header && header->Specific() ? header->Specific()->ItemHeight() : 18;
}

TqcCustomGridHitTest* TqcGridColumnContainerViewInfo::GetHitTest(const TPoint& P) {
  if (!Visible() || Bounds.IsEmpty()) return nullptr;
  // a sizing edge sticks out over the next cell: the edges come first
  for (int i = Count() - 1; i >= 0; --i)
    if (TqcGridColumnHeaderAreaViewInfo* edge = FItems[size_t(i)]->FindArea("TqcGridColumnHeaderHorzSizingEdgeViewInfo"))
      if (TqcCustomGridHitTest* hit = edge->GetHitTest(P)) return hit;
  for (int i = Count() - 1; i >= 0; --i)
    if (TqcCustomGridHitTest* hit = FItems[size_t(i)]->GetHitTest(P)) return hit;
  return TqcCustomGridPartViewInfo::GetHitTest(P);
}

void TqcGridColumnContainerViewInfo::Offset(int DX, int DY) {
  TqcCustomGridPartViewInfo::Offset(DX, DY);
  for (auto& item : FItems) item->Offset(DX, DY);
}

// ---------------------------------------------------------------- header

int TqcGridHeaderViewInfoSpecific::ItemHeight() {
  TqcGridHeaderViewInfo* header = FHeader;
  TqcGridTableView* view = header->TableView();
  // A height set in the options replaces the measuring altogether.
  if (view && view->OptionsView()->HeaderHeight() > 0) return view->OptionsView()->HeaderHeight();
  int height = 0;
  for (int i = 0; i < header->Count(); ++i)
    if (header->Items(i)->IsVisible) height = std::max(height, header->Items(i)->CalculateHeight());
  if (height == 0) {
    // no visible cell: the height a caption line would give
    TqcGridColumnHeaderViewInfo probe(header, nullptr);
    height = probe.CalculateHeight();
  }
  return qcGridClampSize(height);
}

int TqcGridHeaderViewInfoSpecific::CalculateHeight() { return ItemHeight(); }

TqcGridHeaderViewInfo::TqcGridHeaderViewInfo(TqcGridTableViewInfo* AGridViewInfo, bool AIsViewPart)
    : TqcGridColumnContainerViewInfo(AGridViewInfo, AIsViewPart), FSpecific(std::make_unique<TqcGridHeaderViewInfoSpecific>(this)) {}

TqcGridHeaderViewInfo::~TqcGridHeaderViewInfo() = default;

bool TqcGridHeaderViewInfo::GetVisible() { return TableView() && TableView()->OptionsView()->Header(); }

int TqcGridHeaderViewInfo::GetWidth() { return ItemsWidth(); }

int TqcGridHeaderViewInfo::CalculateHeight() { return FSpecific->CalculateHeight(); }

TqcCustomGridHitTestClass TqcGridHeaderViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridHeaderHitTest>(); }

void TqcGridHeaderViewInfo::CreateItems() {
  ClearItems();
  TqcGridTableView* view = TableView();
  if (!view) return;
  // Only the first cell carries the indent of the group levels, because the rows take their indent
  // out of the first column.
  int indent = TableViewInfo()->LevelIndent();
  for (int i = 0; i < view->VisibleColumnCount(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = AddItem(view->VisibleColumns(i));
    cell->LevelIndent = i == 0 ? indent : 0;
    cell->HasLeftNeighbour = i > 0;
    cell->HasRightNeighbour = i + 1 < view->VisibleColumnCount();
  }
  CalculateWidths();
}

void TqcGridHeaderViewInfo::CalculateWidths() {
  TqcGridTableView* view = TableView();
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = Items(i);
    // The indent is added to the column's own width here and taken off again in
    // AssignColumnWidths. A change to one needs the same change in the other.
    cell->Width = std::max(cell->MinWidth(), qcGridAddSizes(cell->Column()->Width(), cell->LevelIndent));
  }
  if (!view || !view->OptionsView()->ColumnAutoWidth() || Count() == 0) return;
  TqcAutoWidthObject autoWidth(Count());
  TqcGridColumn* sizing = view->SizingColumn();
  int sizingIndex = -1;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Column() == sizing) sizingIndex = i;
  // the column being sized and those left of it keep their widths, unless it is the last
  if (sizingIndex == Count() - 1) sizingIndex = -1;
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = Items(i);
    TqcAutoWidthItem* item = autoWidth.AddItem();
    item->MinWidth = cell->MinWidth();
    item->Width = cell->Width;
    // With no sizing column the index is -1 and the comparison fixes nothing, which leaves only
    // the columns that cannot be sized.
    item->Fixed = !cell->Column()->CanHorzSize() || i <= sizingIndex;
  }
  // With ColumnAutoWidth on, the content width is the width of the client area and not the sum of
  // these cells, so asking for it here is not circular. The left and right of the client area must
  // already be set.
  autoWidth.AvailableWidth = TableViewInfo()->ContentWidth();
  autoWidth.Calculate();
  for (int i = 0; i < Count(); ++i) {
    TqcAutoWidthItem* item = autoWidth.GetItem(i);
    // an item the distribution left unsettled takes its minimum
    int width = item->AutoWidth < 0 ? item->MinWidth : item->AutoWidth;
    Items(i)->Width = qcGridClampSize(width);
  }
}

// The sums saturate instead of overflowing, so many wide columns give a capped width and not a
// negative one.
int TqcGridHeaderViewInfo::ItemsWidth() {
  int width = 0;
  for (int i = 0; i < Count(); ++i) width = qcGridAddSizes(width, Items(i)->Width);
  return width;
}

void TqcGridHeaderViewInfo::PlaceItems() {
  TqcGridTableViewInfo* viewInfo = TableViewInfo();
  int left = viewInfo->ClientBounds.Left - viewInfo->LeftPos;
  int height = Bounds.Height();
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = Items(i);
    // Cells out of sight are placed too, because the rows and the footers take their horizontal
    // positions from them.
    cell->Calculate(left, Bounds.Top, cell->Width, height);
    // Both comparisons are strict: a cell that merely touches the edge of the client area is not
    // visible.
    cell->IsVisible = cell->Bounds.Right > viewInfo->ClientBounds.Left && cell->Bounds.Left < viewInfo->ClientBounds.Right;
    left += cell->Width;
  }
}

void TqcGridHeaderViewInfo::DoCalculate() { PlaceItems(); }

void TqcGridHeaderViewInfo::AssignColumnWidths() {
  TqcGridTableView* view = TableView();
  if (!view) return;
  // All widths are written within one update. It has to be closed on both ways out, hence the
  // catch block that ends it and passes the exception on.
  view->BeginUpdate();
  try {
    for (int i = 0; i < Count(); ++i) {
      TqcGridColumnHeaderViewInfo* cell = Items(i);
      // The cell's width includes the level indent but the column's does not. Left in, the indent
      // would be added again at the next layout and the first column would grow each time.
      cell->Column()->SetWidth(std::max(0, cell->Width - cell->LevelIndent));
    }
  } catch (...) {
    view->EndUpdate();
    throw;
  }
  view->EndUpdate();
}

bool TqcGridHeaderViewInfo::GetZone(const TPoint& P, TqcGridColumnContainerZone& AZone) {
  if (!Visible()) return false;
  TRect zone = Bounds;
  // The zone is larger than the header itself, so a drop need not be exact. To the right it
  // reaches at least to the end of the client area, where a drop places the column after the last
  // one.
  zone.Top -= HeaderDropZoneGrowth;
  zone.Bottom += HeaderDropZoneGrowth;
  zone.Right = std::max(zone.Right, TableViewInfo()->ClientBounds.Right);
  if (!PtInRect(zone, P)) return false;
  AZone.ColumnContainer = this;
  // Count stands for the place after the last cell and remains if no cell's middle lies right of
  // the point. With cells at 0 to 100 and 100 to 200, an x of 40 gives 0, 60 gives 1 and 160 gives
  // 2.
  AZone.ItemIndex = Count();
  for (int i = 0; i < Count(); ++i) {
    const TRect& b = Items(i)->Bounds;
    if ((b.Left + b.Right) / 2 > P.X) {
      AZone.ItemIndex = i;
      break;
    }
  }
  return true;
}

// ---------------------------------------------------------------- group-by box

int TqcGridGroupByBoxViewInfo::Kind() { return cckGroupByBox; }

bool TqcGridGroupByBoxViewInfo::GetVisible() { return TableView() && TableView()->OptionsView()->GroupByBox(); }

TqcGridColumnHeaderViewInfo* TqcGridGroupByBoxViewInfo::NewItem(TqcGridColumn* AColumn) {
  return new TqcGridGroupByBoxColumnHeaderViewInfo(this, AColumn);
}

TqcCustomGridHitTestClass TqcGridGroupByBoxViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridGroupByBoxHitTest>();
}

String TqcGridGroupByBoxViewInfo::GetText() {
  TqcGridTableView* view = TableView();
  // The hint disappears as soon as one column is grouped, since the items then take its place.
  return view && view->GroupedColumnCount() == 0 ? String(GroupByBoxCaption) : String();
}

int TqcGridGroupByBoxViewInfo::CalculateHeight() {
  TqcGridTableView* view = TableView();
  int n = view ? view->GroupedColumnCount() : 0;
  if (n == 0) {
    CalculateParams();
    return qcGridClampSize(TextHeightOf(GetCanvas(), Params.Font, Text) + 2 + GroupByBoxExtraHeight);
  }
  int h = ItemHeight();
  // The items overlap like stairs, one half height apart. For two items of height 19 this is 9 * 3
  // + 1 + 16 = 44: they start at 8 and 17, the second ends at 36, and 8 remain below. The odd
  // pixel of h is added once because h / 2 drops it.
  long long height = (long long)(h / 2) * (n + 1) + h % 2 + GroupByBoxExtraHeight;
  return int(std::min<long long>(height, qcGridMaxSize));
}

void TqcGridGroupByBoxViewInfo::DoCalculate() {
  // The items are made anew at each layout, and after the header's cells, since ItemHeight
  // measures those.
  ClearItems();
  CaptionBounds = TRect();
  TqcGridTableView* view = TableView();
  if (!view) return;
  int h = ItemHeight();
  int left = Bounds.Left + GroupByBoxItemsLeft;
  int top = Bounds.Top + GroupByBoxItemsTop;
  for (int i = 0; i < view->GroupedColumnCount(); ++i) {
    TqcGridColumnHeaderViewInfo* item = AddItem(view->GroupedColumns(i));
    // A grouped column is shown as wide as its caption needs, whatever the width of the column in
    // the rows.
    item->Width = item->GetBestFitWidth();
    item->Calculate(left, top, item->Width, h);
    // The next item starts right of this one and half an item lower.
    left = item->Bounds.Right + GroupByBoxItemsSpacing;
    top += h / 2;
  }
  if (Count() == 0) {
    CalculateParams();
    // Only an empty box has caption bounds; with items they stay empty, as set above.
    CaptionBounds = Bounds;
    CaptionBounds.Left += GroupByBoxItemsLeft;
  }
}

std::vector<std::pair<TPoint, TPoint>> TqcGridGroupByBoxViewInfo::ConnectorLines() const {
  std::vector<std::pair<TPoint, TPoint>> lines;
  // Two lines join each pair of neighbours. If the left item ends at x 100 and y 27, they run from
  // (92, 27) down to (92, 31) and from there to (104, 31), the left side of the next item. With
  // fewer than two items there are no lines.
  for (int i = 0; i + 1 < Count(); ++i) {
    const TRect& a = Items(i)->Bounds;
    const TRect& b = Items(i + 1)->Bounds;
    TPoint top(a.Right - 8, a.Bottom);
    TPoint corner(a.Right - 8, a.Bottom + 4);
    lines.push_back({top, corner});
    lines.push_back({corner, TPoint(b.Left, a.Bottom + 4)});
  }
  return lines;
}

bool TqcGridGroupByBoxViewInfo::GetZone(const TPoint& P, TqcGridColumnContainerZone& AZone) {
  // Unlike the header's zone, this one is not enlarged: the point has to be inside the box. The
  // index is found by the middles of the items in the same way.
  if (!Visible() || !PtInRect(Bounds, P)) return false;
  AZone.ColumnContainer = this;
  AZone.ItemIndex = Count();
  for (int i = 0; i < Count(); ++i)
    if (P.X < (Items(i)->Bounds.Left + Items(i)->Bounds.Right) / 2) {
      AZone.ItemIndex = i;
      break;
    }
  return true;
}

// ---------------------------------------------------------------- filter bar

TqcGridFilterButtonViewInfo::TqcGridFilterButtonViewInfo(TqcGridFilterViewInfo* AFilterViewInfo)
    : TqcCustomGridViewCellViewInfo(AFilterViewInfo->TableViewInfo()), FFilterViewInfo(AFilterViewInfo) {}

// Without a filter there is nothing to close or switch, so the buttons that keep this rule vanish.
// The customize button has a rule of its own.
bool TqcGridFilterButtonViewInfo::GetVisible() { return !FFilterViewInfo->IsFilterEmpty(); }

TSize TqcGridFilterCloseButtonViewInfo::ButtonSize() { return LookAndFeelPainter()->FilterCloseButtonSize(); }
TqcCustomGridHitTestClass TqcGridFilterCloseButtonViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridFilterCloseButtonHitTest>();
}

TSize TqcGridFilterActivateButtonViewInfo::ButtonSize() { return LookAndFeelPainter()->FilterActivateButtonSize(); }
TqcCustomGridHitTestClass TqcGridFilterActivateButtonViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridFilterActivateButtonHitTest>();
}

bool TqcGridFilterActivateButtonViewInfo::Checked() {
  TqcGridTableView* view = FilterViewInfo()->TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  return dc && dc->Filter() && dc->Filter()->Active();
}

String TqcGridFilterCustomizeButtonViewInfo::GetText() { return CustomizeCaption; }

TSize TqcGridFilterCustomizeButtonViewInfo::ButtonSize() {
  // The size is asked before the button has been laid out, so the text and the font have to be
  // fetched first.
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  int border = LookAndFeelPainter()->ButtonBorderSize();
  int width = TextWidthOf(canvas, Params.Font, Text) + 4 + 2 * border;
  int height = TextHeightOf(canvas, Params.Font, Text) + 4 + 2 * border;
  return TSize{width, height};
}

bool TqcGridFilterCustomizeButtonViewInfo::GetVisible() {
  TqcGridTableView* view = FilterViewInfo()->TableView();
  // This depends on the option alone, so the button can stay in a bar that is shown with an empty
  // filter.
  return view && view->Filtering()->CustomizeDialog();
}

TqcCustomGridHitTestClass TqcGridFilterCustomizeButtonViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridFilterCustomizeButtonHitTest>();
}

TRect TqcGridFilterCustomizeButtonViewInfo::CaptionBounds() {
  TRect r = Bounds;
  // The caption moves one pixel right and down while the button is pressed.
  if (State() == gcsPressed) OffsetRect(r, 1, 1);
  return r;
}

TqcGridFilterButtonsViewInfo::TqcGridFilterButtonsViewInfo(TqcGridFilterViewInfo* AFilterViewInfo) {
  // The order is fixed: the three accessors below cast the items at 0, 1 and 2 without checking
  // their types. It is also the order in which Calculate hands out room.
  FItems.push_back(std::make_unique<TqcGridFilterCloseButtonViewInfo>(AFilterViewInfo));
  FItems.push_back(std::make_unique<TqcGridFilterActivateButtonViewInfo>(AFilterViewInfo));
  FItems.push_back(std::make_unique<TqcGridFilterCustomizeButtonViewInfo>(AFilterViewInfo));
}

TqcGridFilterButtonsViewInfo::~TqcGridFilterButtonsViewInfo() = default;

TqcGridFilterCloseButtonViewInfo* TqcGridFilterButtonsViewInfo::CloseButton() const {
  return static_cast<TqcGridFilterCloseButtonViewInfo*>(FItems[0].get());
}
TqcGridFilterActivateButtonViewInfo* TqcGridFilterButtonsViewInfo::ActivateButton() const {
  return static_cast<TqcGridFilterActivateButtonViewInfo*>(FItems[1].get());
}
TqcGridFilterCustomizeButtonViewInfo* TqcGridFilterButtonsViewInfo::CustomizeButton() const {
  return static_cast<TqcGridFilterCustomizeButtonViewInfo*>(FItems[2].get());
}

int TqcGridFilterButtonsViewInfo::SideWidth(bool ALeft) {
  int width = 0;
  bool any = false;
  for (auto& button : FItems)
    if (button->AlignLeft() == ALeft && button->GetVisible()) {
      // Counts the same gaps that Calculate leaves. Two visible buttons of 16 on one side take 20
      // + 20 + 4 = 44. A side without visible buttons takes 0, not even the outer gap, so the text
      // can use it.
      width = qcGridAddSizes(width, button->ButtonSize().cx + FilterButtonsSpacing);
      any = true;
    }
  return any ? qcGridAddSizes(width, FilterButtonsSpacing) : 0;
}

int TqcGridFilterButtonsViewInfo::MaxButtonHeight() {
  int height = 0;
  for (auto& button : FItems)
    if (button->GetVisible()) height = std::max(height, button->ButtonSize().cy);
  return height;
}

void TqcGridFilterButtonsViewInfo::Calculate(const TRect& ABounds) {
  // Two positions move inward from the ends of the bar, so on each side the button listed first
  // stands outermost.
  int left = ABounds.Left + FilterButtonsSpacing;
  int right = ABounds.Right - FilterButtonsSpacing;
  for (auto& button : FItems) {
    if (!button->GetVisible()) {
      // A hidden button loses its old bounds; GetHitTest skips empty ones.
      button->Bounds = TRect();
      continue;
    }
    TSize size = button->ButtonSize();
    int top = (ABounds.Top + ABounds.Bottom - size.cy) / 2;
    if (button->AlignLeft()) {
      button->Calculate(left, top, size.cx, size.cy);
      left += size.cx + FilterButtonsSpacing;
    } else {
      button->Calculate(right - size.cx, top, size.cx, size.cy);
      right -= size.cx + FilterButtonsSpacing;
    }
  }
}

TqcCustomGridHitTest* TqcGridFilterButtonsViewInfo::GetHitTest(const TPoint& P) {
  for (auto& button : FItems)
    if (button->GetVisible() && !button->Bounds.IsEmpty())
      if (TqcCustomGridHitTest* hit = button->GetHitTest(P)) return hit;
  return nullptr;
}

// The buttons ask this object for its view info while they are being constructed. That works
// because the part base class is complete before FButtons is initialised.
TqcGridFilterViewInfo::TqcGridFilterViewInfo(TqcGridTableViewInfo* AGridViewInfo)
    : TqcCustomGridPartViewInfo(AGridViewInfo), FButtons(std::make_unique<TqcGridFilterButtonsViewInfo>(this)) {}

TqcGridFilterViewInfo::~TqcGridFilterViewInfo() = default;

bool TqcGridFilterViewInfo::IsFilterEmpty() {
  TqcGridTableView* view = TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  // A missing data controller or filter counts as an empty filter. GetText depends on this: once
  // the filter is not empty it uses both without checking.
  return !dc || !dc->Filter() || dc->Filter()->IsEmpty();
}

bool TqcGridFilterViewInfo::GetVisible() {
  TqcGridTableView* view = TableView();
  if (!view) return false;
  // In the mode fvNonEmpty the bar comes and goes with the filter, which changes the height left
  // for the rows. A change of the filter therefore needs a new layout.
  switch (view->Filtering()->Visible()) {
    case fvAlways: return true;
    case fvNonEmpty: return !IsFilterEmpty();
    default: return false;
  }
}

String TqcGridFilterViewInfo::GetText() {
  if (IsFilterEmpty()) return FilterEmptyText;
  TqcCustomDataController* dc = TableView()->TqcCustomGridView::DataController();
  // the caption form: a column is known to the user by its caption (an
  // unbound column has no field name at all)
  String text = dc->Filter()->GetFilterCaption();
  return text.empty() ? String(FilterEmptyText) : text;
}

int TqcGridFilterViewInfo::CalculateHeight() {
  // the text follows the filter: a bar that stays, or shows again, after a
  // change of the filter must not keep the old one
  ParamsCalculated = false;
  CalculateParams();
  int textHeight = TextHeightOf(GetCanvas(), Params.Font, Text) + 6;
  int buttons = FButtons->MaxButtonHeight();
  // The higher of text and buttons decides. A text height of 13 asks for 19 and a button of 16
  // asks for 24, so the bar is 24 high. With no visible button just the text counts.
  return qcGridClampSize(std::max(textHeight, buttons > 0 ? buttons + 8 : 0));
}

void TqcGridFilterViewInfo::DoCalculate() {
  FButtons->Calculate(Bounds);
  TextBounds = Bounds;
  // The text gets what the buttons on both sides leave, less 3 pixels at each end. In a bar too
  // narrow for that it becomes empty rather than reversed.
  TextBounds.Left += FButtons->SideWidth(true) + 3;
  TextBounds.Right -= FButtons->SideWidth(false) + 3;
  if (TextBounds.Right < TextBounds.Left) TextBounds.Right = TextBounds.Left;
}

TqcCustomGridHitTestClass TqcGridFilterViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridFilterHitTest>(); }

TqcCustomGridHitTest* TqcGridFilterViewInfo::GetHitTest(const TPoint& P) {
  if (!Visible() || Bounds.IsEmpty()) return nullptr;
  // The buttons lie inside the bar, so they are asked before the bar answers for itself.
  if (TqcCustomGridHitTest* hit = FButtons->GetHitTest(P)) return hit;
  return TqcCustomGridPartViewInfo::GetHitTest(P);
}

// ---------------------------------------------------------------- indicator

TqcCustomGridIndicatorItemViewInfo::TqcCustomGridIndicatorItemViewInfo(TqcGridIndicatorViewInfo* AContainer)
    : TqcCustomGridViewCellViewInfo(AContainer->TableViewInfo()), FContainer(AContainer) {}

TqcCustomGridHitTestClass TqcCustomGridIndicatorItemViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridIndicatorHitTest>();
}

void TqcCustomGridIndicatorItemViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (TqcGridTableView* view = FContainer->TableViewInfo()->GridView())
    view->Styles()->GetViewParams(vsIndicator, AParams);
}

TqcBorders TqcCustomGridIndicatorItemViewInfo::GetBorders() { return LookAndFeelPainter()->HeaderBorders(0); }

TqcGridIndicatorRowItemViewInfo::TqcGridIndicatorRowItemViewInfo(TqcGridIndicatorViewInfo* AContainer,
                                                                 TqcCustomGridRecordViewInfo* ARowViewInfo)
    : TqcCustomGridIndicatorItemViewInfo(AContainer), FRowViewInfo(ARowViewInfo) {}

TqcCustomGridRecord* TqcGridIndicatorRowItemViewInfo::GridRecord() const {
  return FRowViewInfo ? FRowViewInfo->GridRecord() : nullptr;
}

TqcIndicatorKind TqcGridIndicatorRowItemViewInfo::IndicatorKind() {
  TqcCustomGridRecord* record = GridRecord();
  if (!record) return ikNone;
  TqcGridTableView* view = Container()->TableViewInfo()->GridView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  // The tests go from the strongest state to the weakest: new item, editing, selection, focus.
  // With multiselect, a selected record shows ikMultiArrow if focused and ikMultiDot if not; a
  // focused but unselected one falls through to the plain arrow.
  if (record->IsNewItemRecord()) return ikInsert;
  if (record->IsEditing()) return dc && dc->IsInserting() ? ikInsert : ikEdit;
  bool focused = record->Focused();
  if (view && view->OptionsSelection()->MultiSelect() && record->Selected())
    return focused ? ikMultiArrow : ikMultiDot;
  return focused ? ikArrow : ikNone;
}

bool TqcGridIndicatorRowItemViewInfo::CanSizeRow() {
  TqcCustomGridRecord* record = GridRecord();
  TqcGridTableView* view = Container()->TableViewInfo()->GridView();
  if (!record || !view) return false;
  // Group rows and data rows are sized under separate options. An item without a record or a view
  // cannot be sized.
  return dynamic_cast<TqcGridGroupRow*>(record) ? view->OptionsCustomize()->GroupRowSizing()
                                                : view->CanSizeDataRows();
}

TRect TqcGridIndicatorRowItemViewInfo::SizingEdgeBounds() {
  if (!CanSizeRow()) return TRect();
  // For a row that ends at 100 the edge covers 96 to 104, so it reaches into the item of the next
  // row. A row that cannot be sized gives an empty rectangle, which GetHitTest passes over.
  return TRect(Bounds.Left, Bounds.Bottom - RowSizingEdgeHalf, Bounds.Right, Bounds.Bottom + RowSizingEdgeHalf);
}

TqcCustomGridHitTestClass TqcGridIndicatorRowItemViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridRowIndicatorHitTest>();
}

TqcCustomGridHitTest* TqcGridIndicatorRowItemViewInfo::GetHitTest(const TPoint& P) {
  TRect edge = SizingEdgeBounds();
  if (!edge.IsEmpty() && PtInRect(edge, P)) {
    // The edge reaches past the item's own bounds, so the hit is made directly by its class.
    // InitHitTest then fills in the record just as for a hit on the item itself.
    TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(qcHitTestClass<TqcGridRowSizingEdgeHitTest>(), P);
    InitHitTest(hit);
    return hit;
  }
  return TqcCustomGridIndicatorItemViewInfo::GetHitTest(P);
}

void TqcGridIndicatorRowItemViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridIndicatorItemViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest)) {
    hit->ViewData = Container()->TableViewInfo()->GridView()->ViewData();
    hit->SetGridRecord(GridRecord());
  }
}

TqcGridIndicatorViewInfo::TqcGridIndicatorViewInfo(TqcGridTableViewInfo* AGridViewInfo)
    : TqcCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

TqcGridIndicatorViewInfo::~TqcGridIndicatorViewInfo() = default;

bool TqcGridIndicatorViewInfo::Visible() {
  TqcGridTableView* view = FTableViewInfo->GridView();
  return view && view->OptionsView()->Indicator();
}

int TqcGridIndicatorViewInfo::Width() {
  // A hidden indicator has width 0, so the layout can add the width without asking whether it is
  // shown.
  return Visible() ? qcGridClampSize(FTableViewInfo->GridView()->OptionsView()->IndicatorWidth()) : 0;
}

void TqcGridIndicatorViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (TqcGridTableView* view = FTableViewInfo->GridView()) view->Styles()->GetViewParams(vsIndicator, AParams);
}

TqcCustomGridHitTestClass TqcGridIndicatorViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridIndicatorHitTest>(); }

TqcGridIndicatorRowItemViewInfo* TqcGridIndicatorViewInfo::AddRowItem(TqcCustomGridRecordViewInfo* ARowViewInfo) {
  auto* item = new TqcGridIndicatorRowItemViewInfo(this, ARowViewInfo);
  // The list owns the item. The returned pointer is good until the items are next cleared or
  // calculated.
  FItems.emplace_back(item);
  return item;
}

// The row items hold plain pointers to the rows' view infos, so they have to go before those rows
// are destroyed.
void TqcGridIndicatorViewInfo::ClearRowItems() { FItems.clear(); }

void TqcGridIndicatorViewInfo::CalculateItems() {
  // Everything is rebuilt from the bounds of the header, the rows and the footer, so this has to
  // run after those are in place. DoCalculate and AfterRecordsMoved call it at that point.
  FItems.clear();
  if (!Visible()) return;
  TqcGridTableViewInfo* vi = FTableViewInfo;
  int width = Width();
  if (vi->HeaderViewInfo()->Visible()) {
    auto* header = new TqcGridIndicatorHeaderItemViewInfo(this);
    FItems.emplace_back(header);
    header->Calculate(Bounds.Left, vi->HeaderViewInfo()->Bounds.Top, width, vi->HeaderViewInfo()->Bounds.Height());
  }
  if (auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(vi->RecordsViewInfo()))
    for (int i = 0; i < rows->RowCount(); ++i) {
      TqcCustomGridRowViewInfo* row = rows->Rows(i);
      // A row without bounds has not been laid out and gets no item.
      if (!row || row->Bounds.IsEmpty()) continue;
      TRect content = row->Bounds;
      // The rows go downward, so the first one that starts below the client area ends the loop.
      if (content.Top >= vi->ClientBounds.Bottom) break;
      AddRowItem(row)->Calculate(Bounds.Left, content.Top, width, content.Height());
    }
  if (vi->FooterViewInfo()->Visible()) {
    auto* footer = new TqcGridIndicatorFooterItemViewInfo(this);
    FItems.emplace_back(footer);
    footer->Calculate(Bounds.Left, vi->FooterViewInfo()->Bounds.Top, width, vi->FooterViewInfo()->Bounds.Height());
  }
}

TqcCustomGridHitTest* TqcGridIndicatorViewInfo::GetHitTest(const TPoint& P) {
  if (!Visible() || !PtInRect(Bounds, P)) return nullptr;
  // the row sizing edges reach over the next row: the last items first
  for (int i = Count() - 1; i >= 0; --i)
    if (TqcCustomGridHitTest* hit = FItems[size_t(i)]->GetHitTest(P)) return hit;
  return TqcCustomGridViewCellViewInfo::GetHitTest(P);
}

// ---------------------------------------------------------------- the rows

TqcGridTableRowsViewInfo::TqcGridTableRowsViewInfo(TqcGridTableViewInfo* AGridViewInfo)
    : TqcGridRowsViewInfo(AGridViewInfo), FTableLayout(AGridViewInfo) {}

TqcGridTableRowsViewInfo::~TqcGridTableRowsViewInfo() = default;

void TqcGridTableRowsViewInfo::BeforeCalculate() {
  // The footers are found by the address of their row. A new layout makes the old entries
  // meaningless, so they go before the base class starts on the rows.
  FFooters.clear();
  TqcGridRowsViewInfo::BeforeCalculate();
}

int TqcGridTableRowsViewInfo::GetRowFootersHeight(TqcCustomGridRowViewInfo* ARow) {
  if (!ARow || !ARow->GridRecord()) return 0;
  // Asking for the height is what creates a row's footers. The first call builds and stores them
  // and later calls reuse them until the row is freed or a new layout begins. PlaceFooters does
  // nothing for a row whose height was not asked.
  if (TqcGridRowFootersViewInfo* footers = RowFooters(ARow)) return footers->Height();
  // The levels are checked first so that rows without footers, whose lookups would be repeated, do
  // not get an empty entry in the list.
  if (FTableLayout->RowFooterLevels(ARow->GridRecord()).empty()) return 0;
  auto footers = std::make_unique<TqcGridRowFootersViewInfo>(ARow);
  int height = footers->Height();
  FFooters.emplace_back(ARow, std::move(footers));
  return height;
}

TqcGridRowFootersViewInfo* TqcGridTableRowsViewInfo::RowFooters(const TqcCustomGridRecordViewInfo* ARow) const {
  for (const auto& entry : FFooters)
    if (entry.first == ARow) return entry.second.get();
  return nullptr;
}

void TqcGridTableRowsViewInfo::PlaceFooters(TqcCustomGridRowViewInfo* ARow) {
  TqcGridRowFootersViewInfo* footers = RowFooters(ARow);
  if (!footers) return;
  int left = Columns.empty() ? Bounds.Left : Columns.front().Left;
  // The height of the row includes its footers, and they take the lowest part of it. A row that
  // ends at 200 with 40 of footers has them start at 160.
  footers->Calculate(left, ARow->Bounds.Bottom - footers->Height());
}

void TqcGridTableRowsViewInfo::RowCalculated(TqcCustomGridRowViewInfo* ARow) {
  TqcGridRowsViewInfo::RowCalculated(ARow);
  // The base class handles the row first; the footers then hang on its final bottom.
  PlaceFooters(ARow);
}

void TqcGridTableRowsViewInfo::AfterOffset() {
  TqcGridRowsViewInfo::AfterOffset();
  // the rows that moved took their place anew; their footers follow them
  for (int i = 0; i < RowCount(); ++i)
    if (TqcCustomGridRowViewInfo* row = Rows(i)) PlaceFooters(row);
}

void TqcGridTableRowsViewInfo::RowFreed(TqcCustomGridRowViewInfo* ARow) {
  // a new row may take the freed one's address: its footers go with it now
  FFooters.erase(std::remove_if(FFooters.begin(), FFooters.end(), [&](const auto& entry) { return entry.first == ARow; }),
                 FFooters.end());
}

void TqcGridTableRowsViewInfo::RowMoved(TqcCustomGridRowViewInfo* ARow, int DY) {
  // A row moved as a block shifts its footers by the same amount, with no new layout for them.
  if (TqcGridRowFootersViewInfo* footers = RowFooters(ARow)) footers->Offset(0, DY);
}

TqcCustomGridHitTest* TqcGridTableRowsViewInfo::GetHitTest(const TPoint& P) {
  // The footers lie inside the bounds of their rows, so the rows would answer for these points if
  // they were asked first.
  for (auto& entry : FFooters)
    if (TqcCustomGridHitTest* hit = entry.second->GetHitTest(P)) return hit;
  return TqcGridRowsViewInfo::GetHitTest(P);
}

TqcCustomGridRecordsPainterClass TqcGridTableRowsViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridRecordsViewInfo* V) -> TqcCustomGridRecordsPainter* {
    return new TqcGridRowsPainter(C, V);
  };
}

// ---------------------------------------------------------------- the view info

TqcGridTableViewInfo::TqcGridTableViewInfo(TqcCustomGridView* AGridView) : TqcCustomGridTableViewInfo(AGridView) {
  // the base's constructor could not reach this class's parts
  CreateViewInfos();
}

// The parts are destroyed here and not left to the member destructors: each takes itself off
// FParts on the way out, so that list must still exist.
TqcGridTableViewInfo::~TqcGridTableViewInfo() { DestroyViewInfos(false); }

TqcGridTableView* TqcGridTableViewInfo::GridView() const {
  // The cast is unchecked, so this view info may be created only for a TqcGridTableView.
  return static_cast<TqcGridTableView*>(TqcCustomGridTableViewInfo::GridView());
}

void TqcGridTableViewInfo::CreateViewInfos() {
  // A second call does nothing, which lets DoCalculate call this whenever the header is missing.
  // The sequence below fixes the order of the part list and with it the place of each part on the
  // screen.
  if (FHeaderViewInfo) return;
  // list order: group-by box, header, filter bar, footer
  FGroupByBoxViewInfo = std::make_unique<TqcGridGroupByBoxViewInfo>(this);
  FHeaderViewInfo.reset(CreateHeaderViewInfo());
  FFilterViewInfo = std::make_unique<TqcGridFilterViewInfo>(this);
  FFooterViewInfo.reset(CreateFooterViewInfo());
  FIndicatorViewInfo = std::make_unique<TqcGridIndicatorViewInfo>(this);
  FRecordsViewInfo.reset(CreateRecordsViewInfo());
}

void TqcGridTableViewInfo::DestroyViewInfos(bool) {
  // The indicator items point at the rows and so are cleared before the records' view info goes.
  // The parts are released afterwards in the reverse order of their creation.
  if (FIndicatorViewInfo) FIndicatorViewInfo->ClearRowItems();
  FRecordsViewInfo.reset();
  FIndicatorViewInfo.reset();
  FFooterViewInfo.reset();
  FFilterViewInfo.reset();
  FHeaderViewInfo.reset();
  FGroupByBoxViewInfo.reset();
  FGridLineRects.clear();
}

void TqcGridTableViewInfo::RemovePart(TqcCustomGridPartViewInfo* APart) {
  FParts.erase(std::remove(FParts.begin(), FParts.end(), APart), FParts.end());
}

TqcGridHeaderViewInfo* TqcGridTableViewInfo::CreateHeaderViewInfo() { return new TqcGridHeaderViewInfo(this); }

TqcGridFooterViewInfo* TqcGridTableViewInfo::CreateFooterViewInfo() { return new TqcGridFooterViewInfo(this); }

TqcCustomGridRecordsViewInfo* TqcGridTableViewInfo::CreateRecordsViewInfo() { return new TqcGridTableRowsViewInfo(this); }

int TqcGridTableViewInfo::LevelIndent() {
  TqcGridTableView* view = GridView();
  if (!view) return 0;
  // One level for each grouped column and one more in a master view. Two grouped columns in a
  // master view with an indent width of 20 give 60.
  long long levels = view->GroupedColumnCount() + (view->IsMaster() ? 1 : 0);
  return int(std::min<long long>(levels * LevelIndentWidth(), qcGridMaxSize));
}

int TqcGridTableViewInfo::DataWidth() { return std::max(0, ClientBounds.Width()); }

int TqcGridTableViewInfo::ContentWidth() {
  TqcGridTableView* view = GridView();
  // With ColumnAutoWidth the columns fill the client area by definition; without it the content is
  // as wide as its columns and may need scrolling.
  if (view && view->OptionsView()->ColumnAutoWidth()) return DataWidth();
  // the first header cell carries the level indent
  return FHeaderViewInfo ? FHeaderViewInfo->ItemsWidth() : 0;
}

TqcBorders TqcGridTableViewInfo::GetCellBorders(bool AIsRight, bool AIsBottom) {
  (void)AIsBottom;
  // Lines are drawn at the right and bottom of a cell and not at its left or top, so two
  // neighbours do not both draw the line between them. With horizontal lines alone, the rightmost
  // cell still gets a right border that closes the row.
  switch (GridView()->OptionsView()->GridLines()) {
    case glBoth: return qcBorderBit(bRight) | qcBorderBit(bBottom);
    case glVertical: return qcBorderBit(bRight);
    case glHorizontal: return TqcBorders(qcBorderBit(bBottom) | (AIsRight ? qcBorderBit(bRight) : 0));
    default: return 0;
  }
}

TColor TqcGridTableViewInfo::GridLineColor() { return GridView()->OptionsView()->GetGridLineColor(); }

int TqcGridTableViewInfo::MinRowHeight() {
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  // Without a rows view info the height is estimated from the site's font: a text of 13 gives 13 +
  // 4, plus 1 for a horizontal line, so 18.
  return rows ? rows->MinimumRowHeight() : AdjustRowHeight(TextHeightOf(MeasureCanvas(this), SiteFont(this), String()) + 4);
}

int TqcGridTableViewInfo::AdjustRowHeight(int AHeight) {
  // A row is at least one pixel high, so code that steps through rows by their height makes
  // progress. The pixel of the bottom line is added to that, not taken from it.
  int height = std::max(1, AHeight);
  TqcGridLines lines = GridView()->OptionsView()->GridLines();
  if (lines == glBoth || lines == glHorizontal) height = qcGridAddSizes(height, 1);
  return qcGridClampSize(height);
}

// Rows of one kind and one height need no layout of their own to be
// counted: the height of a laid-out row answers for all of them.
bool TqcGridTableViewInfo::HasFixedRecordHeight(int& AHeight) {
  TqcGridTableView* view = GridView();
  // Each of these can make one row higher than another: group rows, details, a preview or cells
  // that fit their content. Any one of them rules out a common height.
  if (!view || view->GroupedColumnCount() > 0 || view->IsMaster() || view->Preview()->Active() ||
      view->OptionsView()->CellAutoHeight())
    return false;
  TqcCustomGridRecordsViewInfo* rows = FRecordsViewInfo.get();
  // A row must have been laid out already to be measured. On false, AHeight is left as the caller
  // set it.
  if (!rows || rows->Count() == 0) return false;
  TqcCustomGridRecordViewInfo* first = rows->Items(0);
  if (!first || first->Bounds.Height() <= 0) return false;
  AHeight = first->Bounds.Height();
  return true;
}

bool TqcGridTableViewInfo::CanMoveLaidOutParts() {
  TqcGridTableView* view = GridView();
  // A layout made only to count records, master rows (their details are
  // views of their own) and an open editor (a window over a cell) are laid
  // out again.
  if (!view || FirstRecordIndex >= 0 || IsCalculating || view->IsMaster()) return false;
  if (TqcCustomGridTableController* controller = view->TableController())
    if (controller->EditingController()->IsEditing()) return false;
  // a bitmap background is drawn by position: moved pixels would not match it
  for (int i = bbBackground; i <= bbPreview; ++i)
    if (TBitmap* bitmap = view->BackgroundBitmaps()->GetBitmap(i); bitmap && !bitmap->Empty()) return false;
  return true;
}

bool TqcGridTableViewInfo::CanOffset(int ARecordCountDelta, int DX, int DY) {
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  // Two moves are possible: by whole records, or sideways with the records unchanged. A vertical
  // move by pixels without a change of records is refused, as is a move by nothing.
  bool sideways = ARecordCountDelta == 0 && DX != 0 && DY == 0;
  // A move by records keeps pixels, a move sideways keeps the rows.
  if ((ARecordCountDelta == 0 && !sideways) || !rows || !CanMoveLaidOutParts()) return false;
  if (sideways) return CanOffsetColumns();
  return rows->CanOffsetRecords(ARecordCountDelta);
}

bool TqcGridTableViewInfo::CanShiftRecords(int ADelta) {
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  return rows && CanMoveLaidOutParts() && rows->CanShiftRecords(ADelta);
}

bool TqcGridTableViewInfo::CanOffsetColumns() {
  // a kind built on this layout may place its columns its own way
  if (typeid(*this) != typeid(TqcGridTableViewInfo) || !FHeaderViewInfo) return false;
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  // the rows keep their width: the content still reaches as far
  return rows && ContentRightAt(GridView()->LeftPos()) == rows->ContentRight &&
         rows->CanOffsetColumns(rows->ContentRight);
}

int TqcGridTableViewInfo::ContentRightAt(int ALeftPos) {
  // A client area of 20 to 400 with a LeftPos of 50 and 300 of columns ends at 270. With 500 of
  // columns the sum is 470, which the next line cuts to 400.
  int contentRight = ClientBounds.Left - ALeftPos + FHeaderViewInfo->ItemsWidth();
  contentRight = std::min(contentRight, ClientBounds.Right);
  return contentRight <= 0 ? ClientBounds.Left : contentRight;
}

void TqcGridTableViewInfo::OffsetColumns(int DX) {
  // the whole layout but the rows, which only follow the columns
  FColumnsOffset = DX;
  IsCalculating = true;
  try {
    DoCalculate();
  } catch (...) {
    FColumnsOffset = 0;
    IsCalculating = false;
    throw;
  }
  FColumnsOffset = 0;
  IsCalculating = false;
}

void TqcGridTableViewInfo::DoOffset(int ARecordCountDelta, int DX, int DY) {
  // The results of the previous move are dropped before anything can return early, so
  // LastOffsetScroll does not report a move that is already done.
  FLastOffsetArea = TRect();
  FLastOffsetDY = 0;
  FLastOffsetRepaint.clear();
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  if (!rows) return;
  if (ARecordCountDelta == 0 && DX != 0 && DY == 0) {
    OffsetColumns(DX);
    return;
  }
  // The top of the records is read before the rows move and handed on, as it bounds the area whose
  // pixels are to be scrolled.
  int recordsTop = rows->RecordsTop();
  rows->Offset(ARecordCountDelta, DX, DY);
  AfterRecordsMoved(ARecordCountDelta, recordsTop);
}

void TqcGridTableViewInfo::DoShiftRecords(int ADelta) {
  FLastOffsetArea = TRect();
  FLastOffsetDY = 0;
  FLastOffsetRepaint.clear();
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  if (!rows) return;
  int recordsTop = rows->RecordsTop();
  // The number of rows that survive has to be worked out before the shift, while Count still
  // describes the old rows.
  int kept = rows->Count() - std::abs(ADelta);
  rows->ShiftRecords(ADelta);
  AfterRecordsMoved(ADelta, recordsTop);
  // the rows of the records that came in are painted whole, whatever part
  // of them the scroll uncovers
  int count = rows->Count();
  // Finds the rows that came in. With 10 rows before and after, a shift by 3 keeps 7 and gives
  // rows 7 to 9, at the end; a shift by -3 gives rows 0 to 2, at the start.
  int first = ADelta > 0 ? std::min(kept, count) : 0, last = ADelta > 0 ? count - 1 : std::min(-ADelta, count) - 1;
  if (first <= last && rows->Items(first) && rows->Items(last))
    FLastOffsetRepaint.push_back(
        TRect(Bounds.Left, rows->Items(first)->Bounds.Top, ClientBounds.Right,
              ADelta > 0 ? ClientBounds.Bottom : rows->Items(last)->Bounds.Bottom));
}

void TqcGridTableViewInfo::AfterRecordsMoved(int ARecordCountDelta, int ARecordsTop) {
  auto* rows = static_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  // the indicator's row items stand beside the rows as they are now
  FIndicatorViewInfo->CalculateItems();
  CollectGridLines();
  if (ARecordCountDelta != 0 && rows->LastOffsetRelaidAll()) {
    // every row is new: the records' area (and the indicator beside it) is drawn again
    FLastOffsetRepaint.push_back(TRect(Bounds.Left, ARecordsTop, ClientBounds.Right, ClientBounds.Bottom));
    // Nothing is left to scroll when every row is new. FLastOffsetArea stays empty, and
    // LastOffsetScroll tells the caller so.
    return;
  }
  int dy = rows->LastRecordsShift();
  if (ARecordCountDelta == 0 || dy == 0) return;
  // The area starts at the left of the whole view and not of the client area, so that the
  // indicator is scrolled together with the rows.
  FLastOffsetArea = TRect(Bounds.Left, ARecordsTop, ClientBounds.Right, ClientBounds.Bottom);
  FLastOffsetDY = dy;
  // the indicator beside a row goes with it
  for (TRect r : rows->LastRelaidRows()) {
    r.Left = Bounds.Left;
    r.Right = ClientBounds.Right;
    FLastOffsetRepaint.push_back(r);
  }
}

bool TqcGridTableViewInfo::LastOffsetScroll(TRect& AArea, int& ADY) const {
  AArea = FLastOffsetArea;
  ADY = FLastOffsetDY;
  // The answer is false both when nothing moved and when everything was laid out anew; the repaint
  // list may still hold rectangles in the second case.
  return !AArea.IsEmpty() && ADY != 0;
}

TRect TqcGridTableViewInfo::GetPartBounds(TqcCustomGridPartViewInfo* APart) {
  // The heights of all parts and the top and bottom of the client area must be set before this is
  // called. A hidden part or one without height gives an empty rectangle.
  if (!APart->Visible() || APart->Height <= 0) return TRect();
  TRect client = Bounds;
  TRect r;
  int indicatorWidth = FIndicatorViewInfo ? FIndicatorViewInfo->Width() : 0;
  if (APart->GetIsAutoWidth()) {
    r.Left = client.Left;
    r.Right = client.Right;
  } else {
    r.Left = client.Left;
    // A scrollable part starts at the left of the view, so the indicator's width is added to its
    // own; the result is cut at the right of the view. The sum is formed in 64 bits because a
    // saturated width plus the left could overflow.
    int width = qcGridAddSizes(APart->GetIsScrollable() ? indicatorWidth : 0, APart->GetWidth());
    r.Right = std::min<long long>((long long)r.Left + width, client.Right);
  }
  // the parts from this one to the end of the list that align the same way
  int sum = 0;
  bool found = false;
  for (TqcCustomGridPartViewInfo* part : FParts) {
    if (part == APart) found = true;
    // The sum runs from this part to the end of the list, which is its distance from the client
    // area. Top parts of 44 and 19 put the client top at 63: the first has a sum of 63 and starts
    // at 0, the second a sum of 19 and starts at 44.
    if (found && part->GetAlignment() == APart->GetAlignment() && part->Visible()) sum = qcGridAddSizes(sum, part->Height);
  }
  if (APart->GetAlignment() == gpaTop) {
    r.Top = ClientBounds.Top - sum;
    r.Bottom = r.Top + APart->Height;
  } else {
    // The mirror case below the client area, where the part listed first ends up lowest. With a
    // client bottom of 357 and bottom parts of 24 and 19, the first takes 376 to 400 and the
    // second 357 to 376.
    r.Bottom = ClientBounds.Bottom + sum;
    r.Top = r.Bottom - APart->Height;
  }
  return r;
}

void TqcGridTableViewInfo::CalculateParts() {
  // heights first: the group-by box measures its items by the header's cells
  int top = 0, bottom = 0;
  for (TqcCustomGridPartViewInfo* part : FParts) {
    part->Height = part->Visible() ? qcGridClampSize(part->CalculateHeight()) : 0;
    if (part->GetAlignment() == gpaTop)
      top = qcGridAddSizes(top, part->Height);
    else
      bottom = qcGridAddSizes(bottom, part->Height);
  }
  // In a view too small for its parts the client area shrinks to nothing, but its top stays within
  // the bounds and its bottom does not rise above its top.
  ClientBounds.Top = std::min<long long>((long long)Bounds.Top + top, Bounds.Bottom);
  ClientBounds.Bottom = std::max<long long>((long long)Bounds.Bottom - bottom, ClientBounds.Top);
  // A second pass is needed because GetPartBounds measures from both edges of the client area, and
  // those are known only after all heights are added up.
  for (TqcCustomGridPartViewInfo* part : FParts) {
    TRect r = GetPartBounds(part);
    if (r.IsEmpty()) {
      // A part that is not shown loses its old place. Hit tests rely on the empty bounds, and the
      // cleared flag marks its layout as out of date.
      part->Bounds = TRect();
      part->Calculated = false;
    } else {
      part->Calculate(r);
    }
  }
}

void TqcGridTableViewInfo::DoCalculate() {
  if (!FHeaderViewInfo) CreateViewInfos();
  FGridLineRects.clear();
  // a new layout is painted whole: no move is pending
  FLastOffsetArea = TRect();
  FLastOffsetDY = 0;
  FLastOffsetRepaint.clear();
  // The scroll position is copied once, so that header, footer and rows are all placed with the
  // same value.
  LeftPos = GridView()->LeftPos();
  LaidOutEnabled = qcGridSiteEnabled(this);
  ClientBounds = Bounds;
  // The left side is settled before anything else because the widths of the columns depend on it.
  ClientBounds.Left = std::min(ClientBounds.Right, ClientBounds.Left + FIndicatorViewInfo->Width());
  // cells and widths depend only on the width: they come before the heights
  FHeaderViewInfo->CreateItems();
  // The footer comes after the header, as its cells copy the widths of the header's cells.
  FFooterViewInfo->CreateItems();
  CalculateParts();
  // The rows need both the client area and the placed header cells, so they follow the parts.
  CalculateRecords();
  // The indicator runs beside the header, the rows and the footer, but not beside the group-by box
  // or the filter bar. Where header or footer is hidden, the edge of the client area takes its
  // place.
  int top = FHeaderViewInfo->Visible() ? FHeaderViewInfo->Bounds.Top : ClientBounds.Top;
  int bottom = FFooterViewInfo->Visible() ? FFooterViewInfo->Bounds.Bottom : ClientBounds.Bottom;
  FIndicatorViewInfo->Bounds = TRect(Bounds.Left, top, Bounds.Left + FIndicatorViewInfo->Width(), bottom);
  // The indicator fills the space below its last row with its own colour:
  // without its params that fill would take whatever brush the paint before
  // it left behind. Looks and styles may have changed since the last layout.
  FIndicatorViewInfo->ParamsCalculated = false;
  FIndicatorViewInfo->CalculateParams();
  FIndicatorViewInfo->Calculated = true;
  // The items and the grid lines are taken from the finished rows and therefore come last.
  FIndicatorViewInfo->CalculateItems();
  CollectGridLines();
  // Details are hidden just for a real layout of the view info the view is using. A trial layout
  // by GetHeight, or another view info of the same view, must not hide what is on the screen.
  if (!FMeasuring && GridView()->ViewInfo() == this && GridView()->IsMaster()) HideDetailsNotShown();
}

void TqcGridTableViewInfo::HideDetailsNotShown() {
  TqcGridTableView* view = GridView();
  TqcGridLevel* level = view->Level();
  if (!level) return;
  for (int i = 0; i < level->Count(); ++i) {
    // The details of a level are clones of its pattern view, and that list can hold clones that
    // belong to other master views. Those are skipped, as are clones without a view info or whose
    // site has no parent.
    TqcCustomGridView* pattern = level->Items(i)->GridView();
    for (int c = 0; pattern && c < pattern->CloneCount(); ++c) {
      TqcCustomGridView* detail = pattern->Clones(c);
      if (detail->MasterGridView() != view || !detail->ViewInfo() || !detail->Site()->Parent()) continue;
      if (!view->IsDetailVisible(detail)) detail->ViewInfo()->SetSiteVisible(false);
    }
  }
}

int TqcGridTableViewInfo::GetHeight(int AWidth, int AAvailableHeight, bool& AFits) {
  AFits = true;
  // A call from within a layout or another measurement must not start one of its own, as it would
  // overwrite the bounds in use. The available height is returned then, and at least 0.
  if (IsCalculating || FMeasuring || AWidth <= 0 || AAvailableHeight <= 0) return std::max(0, AAvailableHeight);
  TRect saved = Bounds;
  // The height is found by a trial layout in a rectangle at the origin, after which the old bounds
  // are restored and laid out again. The flag stays up for both layouts, so that neither hides
  // details.
  FMeasuring = true;
  int height = AAvailableHeight;
  try {
    Bounds = TRect(0, 0, AWidth, AAvailableHeight);
    DoCalculate();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
    TqcCustomGridTableController* controller = GridView()->TableController();
    int records = GridView()->ViewData() ? GridView()->ViewData()->RecordCount() : 0;
    // The view fits if all records have rows, none is cut off and the list starts at the first
    // record. A view scrolled down does not fit, even if its last rows leave space.
    AFits = rows && !rows->HasPartVisibleRow() && (!controller || controller->TopRecordIndex() <= 0) &&
            rows->Count() >= records;
    if (AFits)
      height = std::min<long long>(AAvailableHeight, (long long)(ClientBounds.Top - Bounds.Top) + rows->RowsHeight() +
                                                         (Bounds.Bottom - ClientBounds.Bottom));
    Bounds = saved;
    // the layout the view showed comes back
    if (!saved.IsEmpty()) DoCalculate();
  } catch (...) {
    // After a failure the bounds are put back but no layout is attempted. The flag has to be
    // cleared as well, or later calls would go straight to the early return.
    Bounds = saved;
    FMeasuring = false;
    throw;
  }
  FMeasuring = false;
  return height;
}

namespace {
// The last line down met at each x, in the order the columns came in the row
// before: the rows of a view give their cells in the same order, so the next
// one looked for is as a rule the one after the last found.
class TqcLinesDown {
public:
  // Tries the expected place first and searches the list if the row before had other columns. The
  // pointer leads into a vector, so it must be used before the next call of Add.
  size_t* Find(int ALeft) {
    if (FNext < FItems.size() && FItems[FNext].first == ALeft) return &FItems[FNext++].second;
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].first == ALeft) {
        FNext = i + 1;
        return &FItems[i].second;
      }
    return nullptr;
  }
  void Add(int ALeft, size_t AIndex) {
    FItems.emplace_back(ALeft, AIndex);
    FNext = FItems.size();
  }
  // The search order starts over with each row but the lines are kept, as the next row may
  // continue them.
  void NextRow() { FNext = 0; }

private:
  // An x position and the index of its latest line in FGridLineRects. An index is kept because a
  // pointer would go stale when that vector grows.
  std::vector<std::pair<int, size_t>> FItems;
  size_t FNext = 0;
};
}  // namespace

void TqcGridTableViewInfo::CollectGridLines() {
  FGridLineRects.clear();
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  if (!rows) return;
  // Lines that meet are joined: a row's bottom edges into one line across,
  // a column's edges in rows that touch into one line down.
  TqcLinesDown lastDown;
  TqcCustomGridRecordViewInfo* newItemRow = rows->NewItemRow();
  const int rowCount = rows->RowCount();
  for (int i = 0; i < rowCount; ++i) {
    // the new-item row first, then the records' rows
    TqcCustomGridRecordViewInfo* row = !newItemRow ? rows->Items(i) : i == 0 ? newItemRow : rows->Items(i - 1);
    if (!row || !row->Calculated) continue;
    // Only data rows have cells with grid lines (a group row's cell draws
    // its own), and every cell a data row gives is a data cell: the row's
    // kind is asked once, not each cell's. Plain data rows, by far the most,
    // are told by their exact type without a cast through the hierarchy.
    TqcGridDataRowViewInfo* dataRow = typeid(*row) == typeid(TqcGridDataRowViewInfo)
                                          ? static_cast<TqcGridDataRowViewInfo*>(row)
                                          : dynamic_cast<TqcGridDataRowViewInfo*>(row);
    if (!dataRow) continue;
    // the new-item row's text stands in for its cells
    if (row == newItemRow)
      if (auto* newItem = dynamic_cast<TqcGridNewItemRowViewInfo*>(row); newItem && newItem->ShowsInfoText()) continue;
    lastDown.NextRow();
    // SIZE_MAX means that this row has no line across yet. It is reset per row because lines
    // across are joined within one row only.
    size_t lastAcross = SIZE_MAX;
    TRect lastRight;  // the right edge of the cell before: it fills the pixel between two bottom edges
    const int cellCount = dataRow->CellCount();
    for (int c = 0; c < cellCount; ++c) {
      auto* cell = static_cast<TqcGridTableDataCellViewInfo*>(static_cast<TqcGridDataCellViewInfo*>(dataRow->Cells(c)));
      if (!cell || !cell->Calculated || cell->Bounds.IsEmpty()) continue;
      const TqcBorders borders = cell->Borders;
      TRect cellRight;
      if (borders == 0) {
        // A cell without borders also clears the remembered right edge, so the bottom line is not
        // carried over it by mistake.
        lastRight = cellRight;
        continue;
      }
      // the edges as the cell's border bounds give them, its content bounds
      // and border widths asked once for all four
      const TRect content = cell->GetContentBounds();
      // The array is indexed by the side itself, and sides without a border keep width 0.
      int width[4] = {0, 0, 0, 0};
      for (TqcBorder side : {bLeft, bTop, bRight, bBottom})
        if (borders & qcBorderBit(side)) width[side] = static_cast<TqcCustomGridCellViewInfo*>(cell)->BorderWidth(side);
      // Lines down include the corner pixels, while lines across span just the content. That
      // leaves a gap of one pixel in the bottom line between two cells, filled by the right edge.
      const int top = content.Top - width[bTop], bottom = content.Bottom + width[bBottom];
      for (TqcBorder side : {bLeft, bTop, bRight, bBottom}) {
        if (!(borders & qcBorderBit(side))) continue;
        TRect r;
        switch (side) {
          case bLeft: r = TRect(content.Left - width[bLeft], top, content.Left, bottom); break;
          case bRight: r = TRect(content.Right, top, content.Right + width[bRight], bottom); break;
          case bTop: r = TRect(content.Left, top, content.Right, content.Top); break;
          case bBottom: r = TRect(content.Left, content.Bottom, content.Right, bottom); break;
        }
        if (r.IsEmpty()) continue;
        if (side == bRight) cellRight = r;
        if (r.Height() == 1) {
          if (lastAcross != SIZE_MAX) {
            TRect& prev = FGridLineRects[lastAcross];
            // The edges meet directly or across that one pixel. A first cell with content 0 to 49
            // has its right edge at 49 to 50; the next bottom edge starts at 50, which is 49 + 1,
            // so both become one line from 0. The check on lastRight makes sure that the pixel
            // between is really drawn.
            bool meets = r.Left == prev.Right ||
                         (r.Left == prev.Right + 1 && lastRight.Left == prev.Right && lastRight.Top <= r.Top &&
                          lastRight.Bottom > r.Top);
            if (prev.Top == r.Top && meets) {
              prev.Right = r.Right;
              continue;
            }
          }
          // The line is pushed further below, so the current size is the index it will get. The
          // same holds for the index kept for lines down.
          lastAcross = FGridLineRects.size();
        } else if (r.Width() == 1) {
          if (size_t* last = lastDown.Find(r.Left)) {
            TRect& prev = FGridLineRects[*last];
            // The line is extended only if the rows touch: edges of 20 to 38 and 38 to 56 become
            // one of 20 to 56. If something lies between them, such as a group row, a new line
            // starts and its index replaces the old one.
            if (prev.Bottom == r.Top) {
              prev.Bottom = r.Bottom;
              continue;
            }
            *last = FGridLineRects.size();
          } else {
            lastDown.Add(r.Left, FGridLineRects.size());
          }
        }
        // Reached by edges that could not be joined and by those thicker than one pixel, which are
        // stored as they are.
        FGridLineRects.push_back(r);
      }
      lastRight = cellRight;
    }
  }
}

void TqcGridTableViewInfo::CalculateRecords() {
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(FRecordsViewInfo.get());
  if (!rows) return;
  rows->Bounds = ClientBounds;
  rows->Columns.clear();
  // All header cells are passed on, those scrolled out of sight too. The position and width come
  // from the cell and not from the column, so the rows follow the distributed widths and the
  // scroll.
  for (int i = 0; i < FHeaderViewInfo->Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = FHeaderViewInfo->Items(i);
    TqcGridRowsColumn column;
    column.Item = cell->Column();
    column.Left = cell->Bounds.Left;
    column.Width = cell->Width;
    rows->Columns.push_back(column);
  }
  rows->ContentRight = ContentRightAt(LeftPos);
  TqcCustomGridTableController* controller = GridView()->TableController();
  // A first record set from outside means a layout made to count records. It starts at that record
  // and can run upward; otherwise the controller's top record is used and the rows run downward.
  if (FirstRecordIndex >= 0) {
    rows->TopRecordIndex = FirstRecordIndex;
    rows->ReverseOrder = !CalculateDownwards;
  } else {
    rows->TopRecordIndex = controller ? controller->TopRecordIndex() : 0;
    rows->ReverseOrder = false;
  }
  // A sideways move keeps the rows as they are and shifts their columns; see OffsetColumns above.
  if (FColumnsOffset != 0)
    rows->OffsetColumns(FColumnsOffset);
  else
    rows->Calculate();
}

TqcCustomGridHitTest* TqcGridTableViewInfo::GetHitTestAt(const TPoint& P) {
  // the customization form floats over the grid: a point on it is the form's
  TqcGridTableView* view = GridView();
  auto* controller = view ? dynamic_cast<TqcGridTableController*>(view->Controller()) : nullptr;
  // The site is asked for screen coordinates only after it has a handle.
  if (controller && controller->Customization() && Site() && Site()->HandleAllocated() &&
      controller->IsPointInCustomizationForm(Site()->ClientToScreen(P))) {
    auto* hit = static_cast<TqcGridCustomozationFormHitTest*>(
        TqcCustomGridHitTest::Instance(qcHitTestClass<TqcGridCustomozationFormHitTest>(), P));
    hit->GridView = view;
    hit->Column = nullptr;
    return hit;
  }
  // The indicator comes first, then the parts, then the records. The first hit is the answer, so
  // where two overlap the one asked earlier wins.
  if (FIndicatorViewInfo)
    if (TqcCustomGridHitTest* hit = FIndicatorViewInfo->GetHitTest(P)) return hit;
  for (TqcCustomGridPartViewInfo* part : FParts)
    if (TqcCustomGridHitTest* hit = part->GetHitTest(P)) return hit;
  if (FRecordsViewInfo)
    if (TqcCustomGridHitTest* hit = FRecordsViewInfo->GetHitTest(P)) return hit;
  return TqcCustomGridTableViewInfo::GetHitTestAt(P);
}

void TqcGridTableViewInfo::SetSiteVisible(bool AVisible) {
  // A view can have a further view info besides the one it uses, for instance to measure. Only the
  // one in use may show or hide the site.
  if (GridView()->ViewInfo() != this) return;
  TqcCustomGridTableViewInfo::SetSiteVisible(AVisible);
}

// The cells belong to the header, the footers and the rows, so the view info itself offers none.
int TqcGridTableViewInfo::CellCount() { return 0; }

TqcCustomGridCellViewInfo* TqcGridTableViewInfo::Cells(int) { return nullptr; }
