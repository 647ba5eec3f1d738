// The rows of the table view as laid out and drawn:
//
// - TqcGridRowsViewInfo: the rows of the visible part, from the new-item row
//   and the top record down to the data bottom; the default data-row and
//   group-row heights and the row-height adjustment;
// - TqcCustomGridRowViewInfo: the row base (level indent, separator, extra
//   height below the row);
// - data rows with their cells and preview line, the new-item row with its
//   information text and separator, group rows with their single group cell,
//   and master rows with their expand button cell and details site;
// - their painters.
//
// The owner of the rows (the table layout) fills in the columns and the data
// bounds and calls Calculate; the options come from the view through
// IqcGridTableRowsOptions.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridDetailsSite.h"
#include "grid/qcGridViewData.h"

class TqcGridRowsViewInfo;
class TqcGridPreviewCellViewInfo;
class TqcGridGroupCellViewInfo;

// A column as the rows place their cells: the item, its left edge and width
// (the first column's width includes the level indent).
struct TqcGridRowsColumn {
  TqcCustomGridTableItem* Item = nullptr;
  int Left = 0;
  int Width = 0;
};

// ---------------------------------------------------------------- the per-record cache

class TqcGridTableViewInfoCacheItem : public TqcCustomGridTableViewInfoCacheItem {
public:
  using TqcCustomGridTableViewInfoCacheItem::TqcCustomGridTableViewInfoCacheItem;
  String ClassName() const override { return "TqcGridTableViewInfoCacheItem"; }
  void UnassignValues(bool AKeepMaster) override;
  int PreviewHeight() const { return FPreviewHeight; }
  void SetPreviewHeight(int Value) { FPreviewHeight = Value; FIsPreviewHeightAssigned = true; }
  bool IsPreviewHeightAssigned() const { return FIsPreviewHeightAssigned; }

private:
  int FPreviewHeight = 0;
  bool FIsPreviewHeightAssigned = false;
};

// A master row's details site measures, each kept once calculated.
class TqcGridMasterTableViewInfoCacheItem : public TqcGridTableViewInfoCacheItem {
public:
  using TqcGridTableViewInfoCacheItem::TqcGridTableViewInfoCacheItem;
  String ClassName() const override { return "TqcGridMasterTableViewInfoCacheItem"; }
  void UnassignValues(bool AKeepMaster) override;
  int DetailsSiteHeight = 0;
  bool IsDetailsSiteHeightAssigned = false;
  int DetailsSiteWidth = 0;
  bool IsDetailsSiteWidthAssigned = false;
  int DetailsSiteFullHeight = 0;
  bool IsDetailsSiteFullHeightAssigned = false;
};

class TqcGridTableViewInfoCache : public TqcCustomGridTableViewInfoCache {
public:
  using TqcCustomGridTableViewInfoCache::TqcCustomGridTableViewInfoCache;
  String ClassName() const override { return "TqcGridTableViewInfoCache"; }

protected:
  TqcCustomGridTableViewInfoCacheItem* NewItem(int AIndex) override {
    return new TqcGridMasterTableViewInfoCacheItem(this, AIndex);
  }
};

// ---------------------------------------------------------------- the row base

class TqcCustomGridRowViewInfo : public TqcCustomGridRecordViewInfo {
public:
  TqcCustomGridRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  String ClassName() const override { return "TqcCustomGridRowViewInfo"; }
  TqcCustomGridRowViewInfo* AsRowViewInfo() override { return this; }
  TqcGridRowsViewInfo* RowsViewInfo() const;
  IqcGridTableRowsOptions* Options() const;
  int Level() const;
  // The row takes its height from its cells (no fixed data-row height, or
  // cells that grow with their text).
  virtual bool AutoHeight();
  // Below the row: its separator, and the group footers that end after it.
  virtual int GetSeparatorWidth();
  int GetExtraHeight() { return GetSeparatorWidth() + FootersHeight(); }
  int FootersHeight();
  // The row's height without the extra part below it.
  int RowHeightWithoutExtra() { return Height() - GetExtraHeight(); }
  // The part left of the row's content: one level indent per level.
  int LevelIndent();
  TRect LevelIndentBounds();
  // The row's own part (no separator, no footers).
  TRect ContentBounds();
  TRect SeparatorBounds();
  TqcCustomGridCellPainterClass GetPainterClass() override;
  bool HasFocusRect() override;
  TRect GetFocusRectBounds() override;
  int CalculateRecordHeight() override;
  // A point in the level indent left of the row hits the row's level indent.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;

protected:
  // The height of the row's own part.
  virtual int CalculateContentHeight() { return 1; }
  void GetViewParams(TqcViewParams& AParams) override;
};

// ---------------------------------------------------------------- the rows

class TqcGridRowsViewInfo : public TqcCustomGridRecordsViewInfo {
public:
  explicit TqcGridRowsViewInfo(TqcCustomGridTableViewInfo* AGridViewInfo);
  String ClassName() const override { return "TqcGridRowsViewInfo"; }
  TqcGridRowsViewInfo* AsRowsViewInfo() override { return this; }
  TqcCustomGridTableViewInfo* TableViewInfo() const;
  IqcGridTableRowsOptions* Options() const;

  // Set by the owner before Calculate.
  TRect Bounds;
  std::vector<TqcGridRowsColumn> Columns;
  // The right edge of the rows' content (the header's width); the data bounds' right when 0.
  int ContentRight = 0;
  TRect GetBounds() override { return Bounds; }
  int ContentRightEdge() const { return ContentRight > 0 ? ContentRight : Bounds.Right; }

  // The new-item row's layout when the view has one.
  TqcCustomGridRecordViewInfo* NewItemRow() const { return FNewItemRow.get(); }
  // Every row laid out, the new-item row first.
  int RowCount() { return (FNewItemRow ? 1 : 0) + Count(); }
  TqcCustomGridRowViewInfo* Rows(int AIndex);

  // The width of one level of indent: the expand-button area.
  int LevelIndentWidth() const;
  // The height of a data row without a fixed height: its tallest default
  // cell through the row-height adjustment; never below 1.
  int MinimumRowHeight();
  // DataRowHeight when set, else the minimum row height.
  int DataRowHeight();
  // GroupRowHeight when set, else the larger of the group text's height and
  // the minimum row height.
  int GroupRowHeight();
  // At least 1 pixel, plus the bottom grid line when horizontal lines are drawn;
  // at most 100,000 pixels.
  int AdjustRowHeight(int AHeight);
  // The row-height adjustment, then at least the minimum row height.
  int AdjustGroupRowHeight(int AHeight);
  // The room that the group footers under a row take (none here; the
  // footer layout answers).
  virtual int GetRowFootersHeight(TqcCustomGridRowViewInfo* ARow) { (void)ARow; return 0; }
  // Called for each row once it is laid out (the footer layout places the
  // row's group footers in its extra part).
  virtual void RowCalculated(TqcCustomGridRowViewInfo* ARow) { (void)ARow; }
  // Where column AColumn's cell lies in a data row whose cells take ACells:
  // the column's span cut to ACells, as high as ACells; empty where it does not show.
  virtual TRect GetColumnCellBounds(int AColumn, const TRect& ACells);
  // A data row's height without its preview: DataRowHeight, grown to the
  // cells' heights while the row takes its height from them.
  virtual int DataRowCellsHeight(class TqcGridDataRowViewInfo* ARow);

  // The cells' right edge when the vertical lines are drawn leaves a pixel free.
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  // The height of the records laid out from the top (the new-item row included).
  int RowsHeight() const { return FRowsHeight; }
  // A row ran past the data bottom (shown in part).
  bool HasPartVisibleRow() const { return FPartVisible; }
  void Paint(TqcCanvas* ACanvas) override;

  // Whether a move by ADelta records can be made by the rows alone: the
  // rows run downwards and the new top record exists. A move by less than
  // the rows shown keeps the layouts of those that stay.
  bool CanOffsetRecords(int ADelta);
  // A move by records keeps the rows that stay (moved by pixels) and lays
  // out only the rows that come in (every row after a jump past them all);
  // a move by pixels moves every row.
  void Offset(int ARecordCountDelta, int DX, int DY) override;
  // Whether the rows can follow records that moved by ADelta under them
  // (the records of a window that moved, the top kept) by moving the rows
  // that still show records shown before: fewer records moved than rows shown.
  bool CanShiftRecords(int ADelta);
  // The records moved by ADelta under the rows, which keep their top: a row
  // whose new record was shown before takes that record's layout, moved by
  // pixels, and only the rows of records that came in are laid out.
  void ShiftRecords(int ADelta);
  // The pixels the kept rows moved in the last move by records; 0 when
  // every row was laid out again.
  int LastRecordsShift() const { return FLastRecordsShift; }
  // The last move by records laid every row out anew (none stayed).
  bool LastOffsetRelaidAll() const { return FLastRelaidAll; }
  // Whether the rows can follow the columns sideways without a layout of
  // their own: every row laid out, none taking its height from its cells
  // and every one keeping its width at AContentRight.
  bool CanOffsetColumns(int AContentRight);
  // The columns (set in Columns before) moved sideways by DX pixels while
  // the rows stay: each row's cells follow their columns.
  void OffsetColumns(int DX);
  // The rows the last move kept but laid out again (cut at the bottom before
  // or after it), where they are now: their moved pixels are stale.
  const std::vector<TRect>& LastRelaidRows() const { return FLastRelaidRows; }
  // The top of the records (below the new-item row, which never scrolls).
  int RecordsTop();

protected:
  void BeforeCalculate() override;
  void CalculateItems() override;
  void AfterOffset() override;
  // A row's layout goes (it left the shown part, or everything is laid out anew).
  virtual void RowFreed(TqcCustomGridRowViewInfo* ARow) { (void)ARow; }
  // A kept row moved by DY pixels without a new layout.
  virtual void RowMoved(TqcCustomGridRowViewInfo* ARow, int DY) { (void)ARow, (void)DY; }

private:
  void CalculateRow(TqcCustomGridRowViewInfo* ARow, int& ATop);
  // Lays the records out downwards from ATop. The first AKept layouts come
  // from an earlier pass, ADY pixels above or below their new places: those
  // shown whole before and after only move; the rest is laid out.
  void LayOutDownwards(int ATop, int AKept, int ADY);
  void FreeItemsFrom(size_t AIndex);
  // The rows are laid out downwards, each shown and laid out.
  bool RowsCanMove();
  // The rows follow a move of the top by ARecordCountDelta records, fewer
  // or more than the rows shown.
  void MoveRows(int ARecordCountDelta);
  std::unique_ptr<TqcCustomGridRowViewInfo> FNewItemRow;
  int FMinimumRowHeight = -1;
  int FGroupRowHeight = -1;
  int FRowsHeight = 0;
  int FLastRecordsShift = 0;
  bool FLastRelaidAll = false;
  std::vector<TRect> FLastRelaidRows;
  bool FPartVisible = false;
};

// ---------------------------------------------------------------- data rows

// The area behind the cells of a data row.
class TqcGridDataRowCellsAreaViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridDataRowCellsAreaViewInfo(TqcCustomGridRowViewInfo* ARow);
  String ClassName() const override { return "TqcGridDataRowCellsAreaViewInfo"; }
  // Visible where the cells leave room (right of the last column).
  bool Visible() const { return !Bounds.IsEmpty(); }

protected:
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcCustomGridRowViewInfo* FRow;
};

// One column's cell in a data row.
class TqcGridDataCellViewInfo : public TqcGridTableDataCellViewInfo {
public:
  TqcGridDataCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem);
  String ClassName() const override { return "TqcGridDataCellViewInfo"; }
  TqcCustomGridCellPainterClass GetPainterClass() override;
};

class TqcGridDataRowViewInfo : public TqcCustomGridRowViewInfo {
public:
  TqcGridDataRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcGridDataRowViewInfo() override;
  String ClassName() const override { return "TqcGridDataRowViewInfo"; }
  TqcGridDataRowCellsAreaViewInfo* CellsArea() const { return FCellsArea.get(); }
  TqcGridPreviewCellViewInfo* Preview() const { return FPreview.get(); }
  bool HasPreview() const { return FPreview != nullptr; }
  // The cell of the i-th column (made on first need), none while the row
  // has no room for it.
  TqcGridDataCellViewInfo* ColumnCells(int AColumn);
  int ColumnCount() const;
  TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) override;
  // A column's cell bounds, empty when the row has no cell for it.
  TRect GetCellBoundsByItem(TqcCustomGridTableItem* AItem);
  int CellCount() override;
  TqcCustomGridCellViewInfo* Cells(int AIndex) override;
  // The row's extent of the cells (without the preview).
  TRect CellsBounds();
  // The columns moved DX pixels sideways: a cell that keeps its size and
  // place in its column only moves; one cut anew or coming in is laid out.
  void OffsetCells(int DX);
  // The part of the row the cells and the preview share (a master row's
  // details lie below it).
  virtual TRect DataBounds() { return ContentBounds(); }
  int PreviewHeight();
  // The new height from the sizing edge goes into the view's fixed data-row height.
  virtual void SizeTo(int AHeight);
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  // The cells' default heights, tallest first (the minimum row height).
  int CalculateCellsHeight();

protected:
  void DoCalculate() override;
  int CalculateContentHeight() override;
  // The left edge of the cells (after the level indent).
  virtual int CellsLeft();
  // The cells are made (the new-item row shows its text instead while not focused).
  virtual bool ShowsCells() { return true; }

private:
  std::unique_ptr<TqcGridDataRowCellsAreaViewInfo> FCellsArea;
  std::vector<std::unique_ptr<TqcGridDataCellViewInfo>> FCells;
  std::unique_ptr<TqcGridPreviewCellViewInfo> FPreview;
};

// The preview text of a data row, under (or over) its cells.
class TqcGridPreviewHitTest : public TqcGridRecordCellHitTest {
  QC_GRID_HITTEST(TqcGridPreviewHitTest, 231)
};

class TqcGridPreviewCellViewInfo : public TqcGridDataCellViewInfo {
public:
  using TqcGridDataCellViewInfo::TqcGridDataCellViewInfo;
  String ClassName() const override { return "TqcGridPreviewCellViewInfo"; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TBitmap* GetBackgroundBitmap() override;
  // The height from the cache item, else measured and kept.
  int PreviewHeight();
  TRect GetEditBounds() override;
  int CalculateHeight() override;

protected:
  void GetViewParams(TqcViewParams& AParams) override;
  TqcBorders GetBorders() override;
  TRect GetContentOffsets() override;
  int GetMaxLineCount() override;
};

// ---------------------------------------------------------------- the new-item row

class TqcGridNewItemRowViewInfo : public TqcGridDataRowViewInfo {
public:
  using TqcGridDataRowViewInfo::TqcGridDataRowViewInfo;
  String ClassName() const override { return "TqcGridNewItemRowViewInfo"; }
  int GetSeparatorWidth() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  // The information text shows while the row is not focused.
  bool ShowsInfoText();
  String InfoText();
  TRect InfoTextBounds();

protected:
  int CalculateContentHeight() override;
  bool ShowsCells() override { return !ShowsInfoText(); }

private:
  int FHeight = 0;
};

// ---------------------------------------------------------------- group rows

class TqcGridGroupCellViewInfo : public TqcGridTableCellViewInfo {
public:
  explicit TqcGridGroupCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo);
  String ClassName() const override { return "TqcGridGroupCellViewInfo"; }
  TqcGridGroupRow* GroupRecord() const;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  TBitmap* GetBackgroundBitmap() override;
  // Left part: the expand button's area.
  TRect ExpandButtonAreaBounds();
  int CalculateHeight() override;
  int BorderWidth(TqcBorder ASide) override;
  TColor BorderColor(TqcBorder ASide) override;

protected:
  String GetText() override;
  TqcAlignmentVert GetAlignmentVert() override { return vaCenter; }
  TqcBorders GetBorders() override;
  void GetViewParams(TqcViewParams& AParams) override;
  bool CalculateSelected() override;
};

class TqcGridGroupRowViewInfo : public TqcCustomGridRowViewInfo {
public:
  TqcGridGroupRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcGridGroupRowViewInfo() override;
  String ClassName() const override { return "TqcGridGroupRowViewInfo"; }
  TqcGridGroupCellViewInfo* Cell() const { return FCell.get(); }
  bool AutoHeight() override;
  TRect GetExpandButtonAreaBounds() override;
  int CellCount() override { return 1; }
  TqcCustomGridCellViewInfo* Cells(int AIndex) override { return AIndex == 0 ? FCell.get() : nullptr; }
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;

protected:
  void DoCalculate() override;
  int CalculateContentHeight() override;

private:
  std::unique_ptr<TqcGridGroupCellViewInfo> FCell;
};

// ---------------------------------------------------------------- master rows

class TqcGridExpandButtonCellViewInfo : public TqcGridTableCellViewInfo {
public:
  using TqcGridTableCellViewInfo::TqcGridTableCellViewInfo;
  String ClassName() const override { return "TqcGridExpandButtonCellViewInfo"; }
  TqcCustomGridCellPainterClass GetPainterClass() override;

protected:
  void GetViewParams(TqcViewParams& AParams) override;
};

// The area under a master row's cells that holds its details site.
class TqcGridDetailsAreaViewInfo : public TqcGridTableCellViewInfo {
public:
  using TqcGridTableCellViewInfo::TqcGridTableCellViewInfo;
  String ClassName() const override { return "TqcGridDetailsAreaViewInfo"; }

protected:
  void GetViewParams(TqcViewParams& AParams) override;
};

class TqcGridMasterDataRowViewInfo;

// The details site of an expanded master row: the row's active detail view
// under its cells, right of the expand button, inside the frame (and with
// the tabs) of the master view's level. Its measures are kept per record.
class TqcGridDetailsSiteViewInfo : public TqcCustomGridDetailsSiteViewInfo {
public:
  explicit TqcGridDetailsSiteViewInfo(TqcGridMasterDataRowViewInfo* ARow);
  String ClassName() const override { return "TqcGridDetailsSiteViewInfo"; }
  // The master's data area less the row's indent and expand-button area.
  int GetFullWidth() override;
  // The height the row shows (the cached one once measured).
  int GetFullHeight() override;
  // A detail never grows past the master's records area less one data row,
  // so the row's own cells stay in sight above it; the detail level's
  // MaxDetailHeight cuts it further.
  int GetMaxHeight() override;
  TColor GetBackgroundColor() override;
  TqcLookAndFeelPainterClass LookAndFeelPainter() override;
  TqcCustomGridView* FindActiveView() override;
  TqcGridLevel* ActiveLevel() override;
  TqcControl* Control() override;
  // A tab chooses the row's active detail.
  void ActivateLevel(TqcGridLevel* ALevel) override;
  TqcGridMasterDataRowViewInfo* Row() const { return FRow; }

private:
  TqcGridMasterDataRowViewInfo* FRow;
};

class TqcGridMasterDataRowViewInfo : public TqcGridDataRowViewInfo {
public:
  TqcGridMasterDataRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcGridMasterDataRowViewInfo() override;
  String ClassName() const override { return "TqcGridMasterDataRowViewInfo"; }
  TqcGridExpandButtonCellViewInfo* ExpandButtonCell() const { return FExpandButtonCell.get(); }
  TqcGridDetailsAreaViewInfo* DetailsArea() const { return FDetailsArea.get(); }
  TqcGridDetailsSiteViewInfo* DetailsSite() const { return FDetailsSite.get(); }
  // The last layout placed the details site (the view's own layout of an expanded row).
  bool DetailsSitePlaced() const { return FDetailsSitePlaced; }
  // The per-record cache item that keeps the details' measures, or none.
  TqcGridMasterTableViewInfoCacheItem* CacheItem();
  // The details are shown under the cells while the row is expanded.
  bool DetailsSiteVisible();
  // The details' height, from the cache item when known.
  int DetailsSiteHeight();
  TRect GetExpandButtonAreaBounds() override;
  TRect DataBounds() override;
  // The focus frames the row's own cells, not its details.
  TRect GetFocusRectBounds() override { return DataBounds(); }
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void Offset(int DX, int DY) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;

protected:
  void DoCalculate() override;
  int CalculateContentHeight() override;
  int CellsLeft() override;
  // The details' own height: the active detail view's, when it has one.
  virtual int CalculateDetailsSiteHeight();

private:
  std::unique_ptr<TqcGridExpandButtonCellViewInfo> FExpandButtonCell;
  std::unique_ptr<TqcGridDetailsAreaViewInfo> FDetailsArea;
  std::unique_ptr<TqcGridDetailsSiteViewInfo> FDetailsSite;
  bool FDetailsSitePlaced = false;
};

// ---------------------------------------------------------------- painters

// A row: level indent, its own part, separator.
class TqcCustomGridRowPainter : public TqcCustomGridRecordPainter {
public:
  using TqcCustomGridRecordPainter::TqcCustomGridRecordPainter;
  String ClassName() const override { return "TqcCustomGridRowPainter"; }
  TqcCustomGridRowViewInfo* RowViewInfo() const { return static_cast<TqcCustomGridRowViewInfo*>(ViewInfo); }
  void Paint() override;
  virtual void DrawLevelIndent();
  virtual void DrawSeparator();
};

class TqcGridDataRowPainter : public TqcCustomGridRowPainter {
public:
  using TqcCustomGridRowPainter::TqcCustomGridRowPainter;
  String ClassName() const override { return "TqcGridDataRowPainter"; }
  void DrawCells() override;
};

class TqcGridNewItemRowPainter : public TqcGridDataRowPainter {
public:
  using TqcGridDataRowPainter::TqcGridDataRowPainter;
  String ClassName() const override { return "TqcGridNewItemRowPainter"; }
  void DrawCells() override;
  void DrawSeparator() override;
};

class TqcGridGroupRowPainter : public TqcCustomGridRowPainter {
public:
  using TqcCustomGridRowPainter::TqcCustomGridRowPainter;
  String ClassName() const override { return "TqcGridGroupRowPainter"; }
};

class TqcGridMasterDataRowPainter : public TqcGridDataRowPainter {
public:
  using TqcGridDataRowPainter::TqcGridDataRowPainter;
  String ClassName() const override { return "TqcGridMasterDataRowPainter"; }
  void DrawCells() override;
};

class TqcGridDataCellPainter : public TqcGridTableDataCellPainter {
public:
  using TqcGridTableDataCellPainter::TqcGridTableDataCellPainter;
  String ClassName() const override { return "TqcGridDataCellPainter"; }
};

// The group text and the line under an expanded group.
class TqcGridGroupCellPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridGroupCellPainter"; }
  void DrawBorder(TqcBorder ASide) override;
  bool DoCustomDraw() override;
};

class TqcGridExpandButtonCellPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridExpandButtonCellPainter"; }
  void DrawContent() override;
};
