// The footer under the rows and the group footers under the rows where
// groups end: one cell per visible column with the column's summary text.
#include <algorithm>

#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridTableViewFootersDetail {

// Measures one line in the cell's own font, so Params must be calculated first; CalculateHeight
// below does that. If Params has no font, the canvas measures with whichever font it holds. With
// no canvas the answer is a fixed 13.
int FontTextHeight(TqcCustomGridCellViewInfo* ACell) {
  TqcCanvas* canvas = ACell->GetCanvas();
  if (!canvas) return 13;
  if (ACell->Params.Font) canvas->SetFont(ACell->Params.Font);
  return canvas->TextHeight("Qq");
}

// The index of the summary item that links AColumn, or -1.
int SummaryIndexOf(TqcDataSummaryItems* AItems, TqcGridColumn* AColumn, bool AFooterPositionOnly) {
  // The first match wins, so a second item linked to the same column does not show. The result is
  // an index into the whole list, not into the filtered one, because the callers hand it on to
  // Items or to a summary text function. A null list or column gives -1.
  if (!AItems || !AColumn) return -1;
  for (int i = 0; i < AItems->Count(); ++i) {
    TqcDataSummaryItem* item = AItems->Items(i);
    if (item->ItemLink() == AColumn && (!AFooterPositionOnly || item->Position() == spFooter)) return i;
  }
  return -1;
}

}  // namespace qcGridTableViewFootersDetail

using namespace qcGridTableViewFootersDetail;

// ---------------------------------------------------------------- footer cells

TqcDataSummaryItem* TqcGridFooterCellViewInfo::SummaryItem() {
  TqcGridTableView* view = TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  if (!dc || !dc->Summary()) return nullptr;
  TqcDataSummaryItems* items = dc->Summary()->FooterSummaryItems();
  int index = SummaryIndexOf(items, Column(), false);
  return index < 0 ? nullptr : items->Items(index);
}

// A column without a summary item gives an empty string rather than no cell: the footer keeps one
// cell per visible column, so that its cells can line up with the header's.
String TqcGridFooterCellViewInfo::GetText() {
  TqcGridTableView* view = TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  if (!dc || !dc->Summary()) return String();
  int index = SummaryIndexOf(dc->Summary()->FooterSummaryItems(), Column(), false);
  return index < 0 ? String() : dc->Summary()->GetFooterSummaryText(index);
}

TAlignment TqcGridFooterCellViewInfo::GetAlignmentHorz() {
  return Column() ? Column()->FooterAlignmentHorz() : taLeftJustify;
}

TqcBorders TqcGridFooterCellViewInfo::GetBorders() { return qcAllBorders; }

int TqcGridFooterCellViewInfo::BorderWidth(TqcBorder) { return LookAndFeelPainter()->FooterCellBorderSize(); }

// The column's footer style is used when there is a column, else the view's; the second case
// serves the probe cell that CellHeight makes with a null column. The gray for a disabled site
// comes last so that it overrides the style's text colour.
void TqcGridFooterCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  if (Column())
    Column()->Styles()->GetFooterParams(GridRecord(), AParams);
  else if (TqcGridTableView* view = TableView())
    view->Styles()->GetFooterParams(GridRecord(), nullptr, AParams);
  if (!AParams.Font)
    if (TqcGridSite* site = GridViewInfo()->Site()) AParams.Font = &site->Font();
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
}

int TqcGridFooterCellViewInfo::CalculateHeight() {
  // FontTextHeight reads Params.Font, so the parameters have to be ready before it is called. A
  // text height of 13 with a border of 1 gives 13 + 4 + 2 = 19.
  CalculateParams();
  return qcGridClampSize(FontTextHeight(this) + 4 + 2 * LookAndFeelPainter()->FooterCellBorderSize());
}

// The width is not measured from the text. CalculateWidths of the footer assigns it beforehand.
int TqcGridFooterCellViewInfo::CalculateWidth() { return Width; }

TqcCustomGridHitTestClass TqcGridFooterCellViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridFooterCellHitTest>();
}

TqcCustomGridHitTest* TqcGridFooterCellViewInfo::GetHitTest(const TPoint& P) {
  // This goes past the header cell's own GetHitTest, which would ask the sizing edge, filter
  // button and other areas first; a footer cell answers for itself alone.
  TqcCustomGridHitTest* hit = TqcCustomGridViewCellViewInfo::GetHitTest(P);
  if (auto* cell = dynamic_cast<TqcGridFooterCellHitTest*>(hit)) cell->Column = Column();
  return hit;
}

// ---------------------------------------------------------------- footer

bool TqcGridFooterViewInfo::GetVisible() { return TableView() && TableView()->OptionsView()->Footer(); }

TqcGridColumnHeaderViewInfo* TqcGridFooterViewInfo::NewItem(TqcGridColumn* AColumn) {
  return new TqcGridFooterCellViewInfo(this, AColumn);
}

TqcCustomGridHitTestClass TqcGridFooterViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridFooterHitTest>(); }

// The header's cells must exist with their final widths before this runs, since CalculateWidths
// copies from them. TqcGridTableViewInfo::DoCalculate keeps that order.
void TqcGridFooterViewInfo::CreateItems() {
  ClearItems();
  TqcGridTableView* view = TableView();
  if (!view) return;
  for (int i = 0; i < view->VisibleColumnCount(); ++i) AddItem(view->VisibleColumns(i));
  CalculateWidths();
}

// The cells follow the header's cells.
void TqcGridFooterViewInfo::CalculateWidths() {
  TqcGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* source = header ? header->ItemByColumn(Items(i)->Column()) : nullptr;
    // The header cell's width is preferred to the column's because it can differ: it includes the
    // level indent and, with ColumnAutoWidth, the distributed width. A column with no header cell
    // falls back to its own clamped width and no indent.
    Items(i)->Width = source ? source->Width : qcGridClampSize(Items(i)->Column()->Width());
    Items(i)->LevelIndent = source ? source->LevelIndent : 0;
  }
}

// A side that the painter draws no border on counts as 0, so callers can add the sizes of all
// sides without asking which exist.
int TqcGridFooterViewInfo::BorderSize(TqcBorder ASide) {
  TqcLookAndFeelPainterClass painter = LookAndFeelPainter();
  return (painter->FooterBorders() & qcBorderBit(ASide)) ? painter->FooterBorderSize() : 0;
}

int TqcGridFooterViewInfo::CellHeight() {
  int height = 0;
  for (int i = 0; i < Count(); ++i) height = std::max(height, Items(i)->CalculateHeight());
  // With no columns there is nothing to measure. A temporary cell without a column then gives the
  // height of one text line, so the footer does not collapse. The probe lives on the stack and is
  // not added to the items.
  if (height == 0) {
    TqcGridFooterCellViewInfo probe(this, nullptr);
    height = probe.CalculateHeight();
  }
  return height;
}

int TqcGridFooterViewInfo::CalculateHeight() {
  return qcGridAddSizes(qcGridAddSizes(BorderSize(bTop), CellHeight()), BorderSize(bBottom));
}

void TqcGridFooterViewInfo::DoCalculate() {
  TqcGridHeaderViewInfo* header = TableViewInfo()->HeaderViewInfo();
  int top = Bounds.Top + BorderSize(bTop);
  int height = std::max(0, Bounds.Height() - BorderSize(bTop) - BorderSize(bBottom));
  // The starting point for cells that cannot copy a position from the header. It takes the
  // horizontal scroll into account: with a client left of 20 and a LeftPos of 50, the first cell
  // begins at -30.
  int left = TableViewInfo()->ClientBounds.Left - TableViewInfo()->LeftPos;
  for (int i = 0; i < Count(); ++i) {
    TqcGridColumnHeaderViewInfo* cell = Items(i);
    TqcGridColumnHeaderViewInfo* source = header ? header->ItemByColumn(cell->Column()) : nullptr;
    // A hidden header is not laid out, so its cells have widths but no usable bounds. The
    // Calculated flag tells the two cases apart.
    int cellLeft = source && source->Calculated ? source->Bounds.Left : left;
    int cellRight = cellLeft + cell->Width;
    // The outer cells give up the room of the footer's own left and right border. The cells
    // between them keep the exact edges of the header's cells.
    if (i == 0) cellLeft += BorderSize(bLeft);
    if (i == Count() - 1) cellRight -= BorderSize(bRight);
    cell->Calculate(cellLeft, top, std::max(0, cellRight - cellLeft), height);
    left = cellLeft + cell->Width;
  }
}

// ---------------------------------------------------------------- group footers

TqcGridRowFooterCellViewInfo::TqcGridRowFooterCellViewInfo(TqcGridRowFooterViewInfo* AFooter, TqcGridColumn* AColumn)
    : TqcGridFooterCellViewInfo(AFooter, AColumn), FRowFooter(AFooter) {}

// The record comes from the row that carries the footer. GetViewParams of the base class passes it
// to the styles, so a group footer can be styled by its record.
TqcCustomGridRecord* TqcGridRowFooterCellViewInfo::GridRecord() { return FRowFooter->GridRecord(); }

String TqcGridRowFooterCellViewInfo::GetText() {
  TqcGridTableView* view = TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  TqcCustomGridRecord* record = GridRecord();
  if (!dc || !dc->Summary() || !record) return String();
  int level = FRowFooter->GroupLevel();
  // Group items are looked up per level, and those with a position other than spFooter are passed
  // over. The record index names the row under which the footer stands, while the level tells
  // which of the groups ending there is summed up.
  int index = SummaryIndexOf(dc->Summary()->GroupSummaryItems(level), Column(), true);
  return index < 0 ? String() : dc->Summary()->GetGroupFooterSummaryText(record->Index(), level, index);
}

TqcCustomGridHitTestClass TqcGridRowFooterCellViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridGroupFooterCellHitTest>();
}

void TqcGridRowFooterCellViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  // The footer fills in what it knows first, then the cell puts itself in as ViewInfo. In the
  // reverse order the hit could name the footer instead of the cell.
  FRowFooter->InitHitTest(AHitTest);
  AHitTest->ViewInfo = this;
  if (auto* hit = dynamic_cast<TqcGridGroupFooterCellHitTest*>(AHitTest)) hit->Column = Column();
}

// The false keeps this footer out of the view's list of parts. As a part it would get a strip of
// its own at the edge of the view, whereas it belongs inside the bounds of its row.
TqcGridRowFooterViewInfo::TqcGridRowFooterViewInfo(TqcGridRowFootersViewInfo* AContainer, int AIndex, int ALevel)
    : TqcGridFooterViewInfo(AContainer->GridViewInfo(), false), FContainer(AContainer), FIndex(AIndex),
      FGroupLevel(ALevel) {}

TqcGridRowFooterViewInfo::~TqcGridRowFooterViewInfo() = default;

TqcCustomGridRecordViewInfo* TqcGridRowFooterViewInfo::RowViewInfo() const { return FContainer->RowViewInfo(); }

TqcCustomGridRecord* TqcGridRowFooterViewInfo::GridRecord() const {
  return RowViewInfo() ? RowViewInfo()->GridRecord() : nullptr;
}

// The footer spans the ending group's content: it starts one level indent in
// from that group's own row.
int TqcGridRowFooterViewInfo::Indent() {
  // For level 1 and an indent width of 20 this gives (1 + 1) * 20 = 40. The product is formed in
  // 64 bits and then capped, so a large indent width cannot overflow.
  long long indent = (long long)(FGroupLevel + 1) * TableViewInfo()->LevelIndentWidth();
  return int(std::min<long long>(indent, qcGridMaxSize));
}

TqcGridColumnHeaderViewInfo* TqcGridRowFooterViewInfo::NewItem(TqcGridColumn* AColumn) {
  return new TqcGridRowFooterCellViewInfo(this, AColumn);
}

TqcCustomGridHitTestClass TqcGridRowFooterViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridGroupFooterHitTest>();
}

void TqcGridRowFooterViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  // The base fills in the general part; the record and the group level are added only when the hit
  // is of the group footer kind.
  TqcGridFooterViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridGroupFooterHitTest*>(AHitTest)) {
    hit->ViewData = TableView()->ViewData();
    hit->SetGridRecord(GridRecord());
    hit->Level = FGroupLevel;
  }
}

TqcGridRowFootersViewInfo::TqcGridRowFootersViewInfo(TqcCustomGridRecordViewInfo* ARowViewInfo)
    : FRowViewInfo(ARowViewInfo) {
  TqcGridTableViewInfo* viewInfo = GridViewInfo();
  std::vector<int> levels = viewInfo && ARowViewInfo->GridRecord() ? viewInfo->RowFooterLevels(ARowViewInfo->GridRecord())
                                                                  : std::vector<int>();
  // The levels come innermost first and the footers are stacked downward in that order. Their
  // cells are created at once, so Height can be asked before the row has a place. A row without a
  // record, or a view info of another kind, gets no footers.
  for (size_t i = 0; i < levels.size(); ++i) {
    auto footer = std::make_unique<TqcGridRowFooterViewInfo>(this, int(i), levels[i]);
    footer->CreateItems();
    FItems.push_back(std::move(footer));
  }
}

TqcGridRowFootersViewInfo::~TqcGridRowFootersViewInfo() = default;

TqcGridTableViewInfo* TqcGridRowFootersViewInfo::GridViewInfo() const {
  return dynamic_cast<TqcGridTableViewInfo*>(FRowViewInfo->GridViewInfo());
}

int TqcGridRowFootersViewInfo::Height() {
  int height = 0;
  for (auto& footer : FItems) height = qcGridAddSizes(height, footer->CalculateHeight());
  return height;
}

void TqcGridRowFootersViewInfo::Calculate(int ALeft, int ATop) {
  TqcGridTableViewInfo* viewInfo = GridViewInfo();
  // The right end of the last column after scrolling. A client left of 20, a LeftPos of 50 and 300
  // of header width give 270.
  int right = viewInfo->ClientBounds.Left - viewInfo->LeftPos + viewInfo->HeaderViewInfo()->ItemsWidth();
  int top = ATop;
  Bounds = TRect(ALeft, ATop, right, ATop);
  for (auto& footer : FItems) {
    int height = footer->CalculateHeight();
    // A deep indent is stopped at the right end of the columns, so a footer can become empty but
    // not turn inside out.
    int left = std::min(ALeft + footer->Indent(), right);
    footer->Calculate(left, top, std::max(0, right - left), height);
    // cells follow the header's; the first starts at the indent
    for (int i = 0; i < footer->Count(); ++i) {
      TqcGridColumnHeaderViewInfo* cell = footer->Items(i);
      // The footer's own layout put the cells under the header's, which ignores the indent. With a
      // left of 40, a cell at 30 to 120 is cut to 40 to 120, and one at 0 to 30 ends up at 40 with
      // width 0. The cell's right edge stays put, so the columns remain aligned.
      if (cell->Bounds.Left < left) {
        int cellRight = cell->Bounds.Right;
        cell->Calculate(left, cell->Bounds.Top, std::max(0, cellRight - left), cell->Bounds.Height());
      }
    }
    top += height;
  }
  Bounds.Bottom = top;
}

// The outer bounds must move with the footers, because GetHitTest checks them before it asks any
// footer.
void TqcGridRowFootersViewInfo::Offset(int DX, int DY) {
  OffsetRect(Bounds, DX, DY);
  for (auto& footer : FItems) footer->Offset(DX, DY);
}

TqcCustomGridHitTest* TqcGridRowFootersViewInfo::GetHitTest(const TPoint& P) {
  if (!PtInRect(Bounds, P)) return nullptr;
  for (auto& footer : FItems)
    if (TqcCustomGridHitTest* hit = footer->GetHitTest(P)) return hit;
  return nullptr;
}

// ---------------------------------------------------------------- which footers a row carries

std::vector<int> TqcGridTableViewInfo::RowFooterLevels(TqcCustomGridRecord* ARecord) {
  std::vector<int> levels;
  TqcGridTableView* view = GridView();
  // The new-item record closes no group and carries no footers.
  if (!view || !ARecord || ARecord->IsNewItemRecord()) return levels;
  TqcGridGroupFootersMode mode = view->OptionsView()->GroupFooters();
  if (mode == gfInvisible) return levels;
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  if (!dc) return levels;
  int level = ARecord->Level();
  int index = ARecord->Index();
  bool isGroupRow = dynamic_cast<TqcGridGroupRow*>(ARecord) != nullptr;
  // a collapsed group shows its own footer under its row
  if (mode == gfAlwaysVisible && isGroupRow && !ARecord->Expanded()) levels.push_back(level);
  // After the last row every open group ends. Otherwise the level of the next row tells how many
  // do.
  bool isLast = index + 1 >= dc->GetRowCount();
  int nextLevel = isLast ? -1 : dc->GetRowInfo(index + 1).Level;
  // Walks from the innermost parent group outward. A row at level 2 followed by one at level 0
  // gives 1, 0; followed by one at level 1 it gives just 1, as 1 < 1 fails for the outer group. A
  // collapsed group row at level 1 before a row at level 0 has its own level 1 pushed above if
  // footers are always visible, then 0 here.
  for (int j = 0; j < level; ++j)
    if (isLast || nextLevel < level - j) levels.push_back(level - 1 - j);
  return levels;
}
