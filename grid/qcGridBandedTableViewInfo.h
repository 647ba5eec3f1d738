// Where the parts of a banded table view lie: a line of band headers above
// the blocks of band rows that hold the column headers, left- and
// right-fixed bands that stay put while the rest scrolls, and data rows,
// footers and group footers whose cells mirror the header's lines.
//
// - TqcGridBandedTableViewInfo: the view's layout; makes the banded header,
//   footer and rows, and answers the scrolling area between the fixed bands;
// - TqcGridBandedHeaderViewInfo with its TqcGridBandsViewInfo: one
//   TqcGridBandViewInfo per visible band (its header, its rows, its width,
//   borders and place), and the column headers of the band rows;
// - TqcGridBandedFooterViewInfo and TqcGridBandedRowsViewInfo: footer cells
//   and data cells stacked in the band rows' lines.
//
// The painters are in qcGridBandedTablePainters.h; the model (bands, band
// rows, column positions) in qcGridBandedTableView.h.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridBandedTableView.h"

class TqcGridBandedTableViewInfo;
class TqcGridBandedHeaderViewInfo;
class TqcGridBandsViewInfo;
class TqcGridBandViewInfo;

// ---------------------------------------------------------------- column headers

class TqcGridBandedColumnHeaderViewInfo;

// The strip on a header's bottom edge that sizes its column by lines.
class TqcGridBandedColumnHeaderVertSizingEdgeViewInfo : public TqcGridColumnHeaderAreaViewInfo {
public:
  using TqcGridColumnHeaderAreaViewInfo::TqcGridColumnHeaderAreaViewInfo;
  String ClassName() const override { return "TqcGridBandedColumnHeaderVertSizingEdgeViewInfo"; }
  bool OccupiesSpace() override { return false; }
  TSize AreaSize() override { return TSize{0, 8}; }
  // 8 pixels high, centred on the header's bottom edge, as wide as the header.
  void Place(TRect& ATextArea) override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
};

class TqcGridBandedColumnHeaderViewInfo : public TqcGridColumnHeaderViewInfo {
public:
  TqcGridBandedColumnHeaderViewInfo(TqcGridColumnContainerViewInfo* AContainer, TqcGridColumn* AColumn);
  ~TqcGridBandedColumnHeaderViewInfo() override;
  String ClassName() const override { return "TqcGridBandedColumnHeaderViewInfo"; }
  TqcGridBandedColumn* BandedColumn() const;
  // The band view info and band row it stands in (none outside the view's header).
  TqcGridBandViewInfo* BandViewInfo = nullptr;
  int BandRowIndex = -1;
  // Present when the column can size by lines and the header is the view's.
  TqcGridBandedColumnHeaderVertSizingEdgeViewInfo* VertSizingEdge() const { return FVertSizingEdge.get(); }
  // The column's LineCount (at least 1).
  int LineCount() const;
  int MaxWidth() override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;

protected:
  bool GetMultiLine() override;
  void DoCalculate() override;

private:
  std::unique_ptr<TqcGridBandedColumnHeaderVertSizingEdgeViewInfo> FVertSizingEdge;
};

// ---------------------------------------------------------------- bands

// The band's caption cell.
class TqcGridBandHeaderViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridBandHeaderViewInfo(TqcGridBandViewInfo* ABandViewInfo);
  String ClassName() const override { return "TqcGridBandHeaderViewInfo"; }
  TqcGridBandViewInfo* BandViewInfo() const { return FBandViewInfo; }
  TqcGridBand* Band() const;
  TqcGridBandedTableView* BandedView() const;
  // One caption line: the text height of the header font, borders and margins.
  int OneLineHeight();
  // While the controller holds the band as pressed.
  bool IsPressed();
  // The strip 4 pixels either side of the right edge, when the band can size (else empty).
  TRect SizingEdgeBounds();
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  bool HasHotTrack() override { return true; }
  bool IsPressable() override { return true; }
  int BorderWidth(TqcBorder ASide) override;
  TColor BorderColor(TqcBorder ASide) override;
  TBitmap* GetBackgroundBitmap() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  bool EndEllipsis();

protected:
  String GetText() override;
  TAlignment GetAlignmentHorz() override;
  TqcAlignmentVert GetAlignmentVert() override;
  TqcBorders GetBorders() override;
  bool GetMultiLine() override;
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcGridBandViewInfo* FBandViewInfo;
};

// One visible band row: its column headers left to right.
class TqcGridBandRowViewInfo : public TObject {
public:
  TqcGridBandRowViewInfo(TqcGridBandViewInfo* ABandViewInfo, TqcGridBandRow* ARow, int AVisibleIndex);
  String ClassName() const override { return "TqcGridBandRowViewInfo"; }
  TqcGridBandViewInfo* BandViewInfo() const { return FBandViewInfo; }
  TqcGridBandRow* Row() const { return FRow; }
  int VisibleIndex() const { return FVisibleIndex; }
  int Count() const { return int(Items.size()); }
  std::vector<TqcGridBandedColumnHeaderViewInfo*> Items;
  // The row's lines (its tallest visible column's LineCount, at least 1), cached.
  int LineCount();
  // The lines of the rows above it in its band.
  int LineOffset = 0;
  // LineCount x the line height.
  int Height();
  // The sum of the header widths (saturating) and of their minimum widths.
  int Width();
  int MinWidth();
  // Gives the headers widths that fill AWidth (the band's content width).
  void FitWidths(int AWidth);
  // Places the headers from ALeft at ATop.
  void Place(int ALeft, int ATop);
  TRect Bounds;

private:
  TqcGridBandViewInfo* FBandViewInfo;
  TqcGridBandRow* FRow;
  int FVisibleIndex;
  int FLineCount = -1;
};

class TqcGridBandRowsViewInfo : public TObject {
public:
  explicit TqcGridBandRowsViewInfo(TqcGridBandViewInfo* ABandViewInfo) : FBandViewInfo(ABandViewInfo) {}
  String ClassName() const override { return "TqcGridBandRowsViewInfo"; }
  int Count() const { return int(FItems.size()); }
  TqcGridBandRowViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  TqcGridBandRowViewInfo* Add(TqcGridBandRow* ARow);
  void Clear() { FItems.clear(); }
  // The sum of the rows' line counts.
  int LineCount();
  // The visible row under P: the row count below the last row (down to 20
  // pixels below it while a column is dragged), -1 elsewhere.
  int RowIndexAt(const TPoint& P, bool ADragging);
  TRect Bounds;

private:
  TqcGridBandViewInfo* FBandViewInfo;
  std::vector<std::unique_ptr<TqcGridBandRowViewInfo>> FItems;
};

class TqcGridBandViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  TqcGridBandViewInfo(TqcGridBandsViewInfo* ABands, TqcGridBand* ABand, int AVisibleIndex);
  ~TqcGridBandViewInfo() override;
  String ClassName() const override { return "TqcGridBandViewInfo"; }
  TqcGridBandsViewInfo* BandsViewInfo() const { return FBands; }
  TqcGridBand* Band() const { return FBand; }
  int VisibleIndex() const { return FVisibleIndex; }
  // The band's fixed kind as a number: 0 unfixed, 1 left, 2 right.
  int FixedKind() const;
  TqcGridBandHeaderViewInfo* HeaderViewInfo() const { return FHeader.get(); }
  TqcGridBandRowsViewInfo* RowsViewInfo() const { return FRows.get(); }
  // The band's column headers in the order of their positions.
  std::vector<TqcGridBandedColumnHeaderViewInfo*> ColumnHeaders;
  // The row holding the column (visible index), or -1.
  int RowIndexOf(const TqcGridColumn* AColumn) const;

  // Widths: the computed width (borders included), cached; its borders, its
  // minimum and, while sized by the user, its maximum.
  int Width();
  void SetComputedWidth(int AWidth) { FWidth = AWidth; }
  int MinWidth();
  int MaxWidth();
  int ContentWidth();
  int BorderWidth(TqcBorder ASide) override;
  TColor BorderColor(TqcBorder ASide) override;
  // The border strip next to the scrolling area (empty when the band has none).
  TRect SeparatorBounds();
  // Places the band with its left edge at ALeft and lays out its header and rows.
  void Place(int ALeft, int ATop, int AHeaderHeight, int ARowsHeight);
  // The area its content may paint in: the scrolling area for an unfixed band.
  TRect ClipBounds;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  TBitmap* GetBackgroundBitmap() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int DX, int DY) override;

protected:
  TqcBorders GetBorders() override;
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcGridBandsViewInfo* FBands;
  TqcGridBand* FBand;
  int FVisibleIndex;
  std::unique_ptr<TqcGridBandHeaderViewInfo> FHeader;
  std::unique_ptr<TqcGridBandRowsViewInfo> FRows;
  int FWidth = -1;
};

// The visible bands, in visible order: left-fixed, unfixed, right-fixed.
class TqcGridBandsViewInfo : public TObject {
public:
  explicit TqcGridBandsViewInfo(TqcGridBandedHeaderViewInfo* AHeader);
  ~TqcGridBandsViewInfo() override;
  String ClassName() const override { return "TqcGridBandsViewInfo"; }
  TqcGridBandedHeaderViewInfo* Header() const { return FHeader; }
  TqcGridBandedTableView* BandedView() const;
  TqcGridBandedTableViewInfo* BandedViewInfo() const;
  int Count() const { return int(FItems.size()); }
  // Made on first use.
  TqcGridBandViewInfo* Items(int I);
  TqcGridBandViewInfo* ItemByBand(const TqcGridBand* ABand);
  // Forgets the band view infos and the cached heights (a new layout pass).
  void Reset();
  // BandHeaderHeight when set, else BandHeaderLineCount x the tallest
  // one-line band header; 0 while band headers are off.
  int BandHeaderHeight();
  // The largest line total and the largest visible row count of any band.
  int LineCount();
  int RowCount();
  // The band widths: each band's own, or distributed with ColumnAutoWidth;
  // then each band's rows fitted to it.
  void CalculateWidths();
  // Places the bands in L..R (fixed ones at the edges, the rest scrolled by ALeftPos).
  void Place(int ALeft, int ARight, int ATop, int ALeftPos);
  // The area between the left- and right-fixed bands.
  int ScrollingAreaLeft = 0;
  int ScrollingAreaRight = 0;
  // How far the unfixed bands are scrolled left.
  int LeftPos = 0;
  // Sums of the computed widths (saturating).
  int TotalWidth();
  int FixedWidth(int AKind);
  // Left-fixed bands first, then right-fixed, then the unfixed ones.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  // Visible indexes in hit-test and painting order.
  std::vector<int> PaintOrder();

private:
  TqcGridBandedHeaderViewInfo* FHeader;
  std::vector<std::unique_ptr<TqcGridBandViewInfo>> FItems;
  bool FItemsMade = false;
  int FBandHeaderHeight = -1;
  int FLineCount = -1;
  int FRowCount = -1;
};

// ---------------------------------------------------------------- header

class TqcGridBandedHeaderViewInfoSpecific : public TqcGridHeaderViewInfoSpecific {
public:
  using TqcGridHeaderViewInfoSpecific::TqcGridHeaderViewInfoSpecific;
  String ClassName() const override { return "TqcGridBandedHeaderViewInfoSpecific"; }
  // The band header (when shown) and the column header lines (when shown).
  int CalculateHeight() override;
  // One line: HeaderHeight or the tallest header while the view has one
  // line, else the tallest one-line header.
  int ItemHeight() override;
};

class TqcGridBandedHeaderViewInfo : public TqcGridHeaderViewInfo {
public:
  explicit TqcGridBandedHeaderViewInfo(TqcGridTableViewInfo* AGridViewInfo);
  ~TqcGridBandedHeaderViewInfo() override;
  String ClassName() const override { return "TqcGridBandedHeaderViewInfo"; }
  TqcGridBandedTableView* BandedView() const;
  TqcGridBandsViewInfo* BandsViewInfo() const { return FBands.get(); }
  TqcGridBandedHeaderViewInfoSpecific* BandedSpecific() const { return FBandedSpecific.get(); }
  // Shown with band headers or column headers.
  bool GetVisible() override;
  // Column headers shown (the table view's Header option).
  bool ColumnHeadersVisible();
  int GetWidth() override;
  int CalculateHeight() override;
  // The height of one line of the band rows.
  int LineHeight();
  void CreateItems() override;
  void CalculateWidths() override;
  // Places the bands from ATop (also while the header part itself is hidden).
  void PlaceBands(int ATop);
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;

protected:
  TqcGridColumnHeaderViewInfo* NewItem(TqcGridColumn* AColumn) override;
  void DoCalculate() override;

private:
  std::unique_ptr<TqcGridBandsViewInfo> FBands;
  std::unique_ptr<TqcGridBandedHeaderViewInfoSpecific> FBandedSpecific;
  int FLineHeight = -1;
};

// ---------------------------------------------------------------- footer

// Footer cells at their columns' header positions, in as many lines as the
// band rows have.
class TqcGridBandedFooterViewInfo : public TqcGridFooterViewInfo {
public:
  using TqcGridFooterViewInfo::TqcGridFooterViewInfo;
  String ClassName() const override { return "TqcGridBandedFooterViewInfo"; }
  int CalculateHeight() override;
  // A cell of a scrolled band answers only where its band shows: under a
  // fixed band the fixed band's cell (or the footer itself) answers.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;

protected:
  void DoCalculate() override;
};

// ---------------------------------------------------------------- rows

// Where a column's cells go in a record: its header's left and width, its
// band row's line offset and its line count, and the area it may show in.
struct TqcGridBandedCellPlace {
  int LineOffset = 0;
  int LineCount = 1;
  int ClipLeft = 0;
  int ClipRight = 0;
  // The column stands in a band: the flags below say where in it.
  bool InBand = false;
  // Another cell follows it in its band row.
  bool FollowedInRow = false;
  // It stands in its band's first visible row.
  bool InFirstRow = true;
  // How far its band is scrolled left (0 for a fixed band).
  int Shift = 0;
};

class TqcGridBandedDataRowCellsAreaViewInfo;

// A band's part of a data row: what the band's cells leave empty (below a
// cell of fewer lines than its band row, below a band of fewer lines than the
// view) shows the band's content style for the record.
class TqcGridBandedDataRowCellsAreaItemViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  TqcGridBandedDataRowCellsAreaItemViewInfo(TqcGridBandedDataRowCellsAreaViewInfo* AArea, TqcGridBand* ABand);
  String ClassName() const override { return "TqcGridBandedDataRowCellsAreaItemViewInfo"; }
  TqcGridBandedDataRowCellsAreaViewInfo* Area() const { return FArea; }
  TqcGridBand* Band() const { return FBand; }
  TqcCustomGridCellPainterClass GetPainterClass() override;
  void Offset(int DX, int DY) override;
  // The pieces of Bounds no cell covers (the painter fills only these, so
  // the cells' pixels are not painted twice).
  std::vector<TRect> EmptyParts;

protected:
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcGridBandedDataRowCellsAreaViewInfo* FArea;
  TqcGridBand* FBand;
};

// The cells area of a data row, split into one item per visible band at the
// band's place (the first from the row's cells' left edge), each cut to where
// its band may show. It stands in for the row's own single area.
class TqcGridBandedDataRowCellsAreaViewInfo : public TqcGridDataRowCellsAreaViewInfo {
public:
  explicit TqcGridBandedDataRowCellsAreaViewInfo(TqcGridDataRowViewInfo* ARow);
  ~TqcGridBandedDataRowCellsAreaViewInfo() override;
  String ClassName() const override { return "TqcGridBandedDataRowCellsAreaViewInfo"; }
  TqcGridDataRowViewInfo* Row() const { return FRow; }
  int Count() const { return int(FItems.size()); }
  TqcGridBandedDataRowCellsAreaItemViewInfo* Items(int I) const { return FItems.at(size_t(I)).get(); }
  // The band's item, or none.
  TqcGridBandedDataRowCellsAreaItemViewInfo* ItemByBand(const TqcGridBand* ABand) const;
  // Lays the items out over ACells from the bands' places; the cells stand
  // in ALineCount lines of ALineHeight (a single line: the whole height).
  void CalculateBands(const TRect& ACells, TqcGridBandsViewInfo* ABands, int ALineCount, int ALineHeight);
  void Offset(int DX, int DY) override;
  // Paints the items, each through its painter.
  void PaintItems(TqcCanvas* ACanvas);

private:
  TqcGridDataRowViewInfo* FRow;
  std::vector<std::unique_ptr<TqcGridBandedDataRowCellsAreaItemViewInfo>> FItems;
};

class TqcGridBandedRowsViewInfo : public TqcGridTableRowsViewInfo {
public:
  explicit TqcGridBandedRowsViewInfo(TqcGridBandedTableViewInfo* AGridViewInfo);
  String ClassName() const override { return "TqcGridBandedRowsViewInfo"; }
  TqcGridBandedTableViewInfo* BandedViewInfo() const { return FBandedViewInfo; }
  // One per entry of Columns, taken from the band rows before each layout.
  std::vector<TqcGridBandedCellPlace> Places;
  // The view's line count (0 without a visible band).
  int LineCount = 0;
  // The height of one line of a data row.
  int LineHeight();
  TRect GetColumnCellBounds(int AColumn, const TRect& ACells) override;
  int DataRowCellsHeight(TqcGridDataRowViewInfo* ARow) override;
  int GetRowFootersHeight(TqcCustomGridRowViewInfo* ARow) override;
  void RowCalculated(TqcCustomGridRowViewInfo* ARow) override;
  TqcCustomGridRecordsPainterClass GetPainterClass() override;
  // Inside a record the grid lines stand only between its cells: right of a
  // cell that another follows in its band row and above a cell of a lower
  // band row; the line between records runs under the cells that reach the
  // record's bottom.
  TqcBorders GetCellBorders(TqcGridTableDataCellViewInfo* ACell, TqcBorders ABorders) override;
  // A cell (or group footer cell) of a scrolled band answers only where its
  // band shows: where a fixed band covers it, what shows there answers.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // The place of a column's cells, or none.
  const TqcGridBandedCellPlace* PlaceOf(const TqcCustomGridTableItem* AItem) const;
  // The per-band cells area of a data row laid out in this pass, or none.
  TqcGridBandedDataRowCellsAreaViewInfo* CellsAreaOf(TqcCustomGridRowViewInfo* ARow) const;
  // Makes (or lays out again) a data row's per-band area from the row as it
  // is now, and empties the row's own single area so that it paints nothing
  // over the bands' parts. The painter asks again before painting: a row is
  // laid out again on its own (when it gains or loses the focus, say).
  TqcGridBandedDataRowCellsAreaViewInfo* CalculateCellsArea(TqcCustomGridRowViewInfo* ARow);

protected:
  void BeforeCalculate() override;
  void AfterOffset() override;
  void RowFreed(TqcCustomGridRowViewInfo* ARow) override;
  void RowMoved(TqcCustomGridRowViewInfo* ARow, int DY) override;

private:
  TqcGridBandedTableViewInfo* FBandedViewInfo;
  std::vector<std::pair<TqcCustomGridRowViewInfo*, std::unique_ptr<TqcGridBandedDataRowCellsAreaViewInfo>>> FCellsAreas;
};

// ---------------------------------------------------------------- the view info

class TqcGridBandedTableViewInfo : public TqcGridTableViewInfo, public IqcGridBandedLayout {
public:
  explicit TqcGridBandedTableViewInfo(TqcCustomGridView* AGridView);
  ~TqcGridBandedTableViewInfo() override;
  String ClassName() const override { return "TqcGridBandedTableViewInfo"; }
  TqcGridBandedTableView* BandedView() const;
  TqcGridBandedHeaderViewInfo* BandedHeaderViewInfo() const;
  TqcGridBandsViewInfo* BandsViewInfo() const;
  TqcGridBandedRowsViewInfo* BandedRowsViewInfo() const;
  // The unfixed bands' width (the client's width with ColumnAutoWidth).
  int ContentWidth() override;
  // The width between the fixed bands.
  int DataWidth() override;
  // The scrolling area over the rows: between the fixed bands, as high as the client.
  TRect ScrollingAreaBounds() override;
  // The separator strips of the fixed bands, as high as the header, rows and footer.
  std::vector<TRect> SeparatorStrips();
  TColor FixedBandSeparatorColor();
  // Lays out a footer's cells (the view's or a group footer) in the band rows' lines.
  void PlaceFooterCells(TqcGridFooterViewInfo* AFooter, int ATop, int ACellHeight, int ALeftLimit);
  // The lines of the band rows (0 without a visible band).
  int LineCount();

  // What the controller and the drag objects ask.
  TRect BandHeaderBounds(TqcGridBand* ABand) override;
  TRect BandRowsBounds(TqcGridBand* ABand) override;
  TRect BandRowBounds(TqcGridBand* ABand, int AVisibleRowIndex) override;
  int BandWidth(TqcGridBand* ABand) override;
  int BandContentWidth(TqcGridBand* ABand) override;
  int BandMinWidth(TqcGridBand* ABand) override;
  int BandMaxWidth(TqcGridBand* ABand) override;
  int ColumnWidth(TqcGridBandedColumn* AColumn) override;
  TRect ColumnHeaderBounds(TqcGridBandedColumn* AColumn) override;
  int LineHeight() override;

protected:
  TqcGridHeaderViewInfo* CreateHeaderViewInfo() override;
  TqcGridFooterViewInfo* CreateFooterViewInfo() override;
  TqcCustomGridRecordsViewInfo* CreateRecordsViewInfo() override;
  void CalculateRecords() override;
  // The lines of the cells, those of scrolled cells only where their bands
  // show: between the fixed bands; the line between records also runs under
  // the empty parts of the bands that reach a record's bottom.
  void CollectGridLines() override;

private:
  // The joined lines keep only what lies between the fixed bands; each cell
  // that shows in a fixed area gives its own lines there again.
  void KeepScrolledLinesBetweenFixedBands();
};
