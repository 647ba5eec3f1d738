// Records of a table-like view and the view data that keeps them, plus the
// layout a record anchors.
//
// - TqcCustomGridRecord: one row of the data controller as the view shows it
//   (data, new-item, group and master rows); made only when first asked for,
//   kept while laid out, focused, edited or drag-highlighted, else until the
//   next refresh or release;
// - TqcCustomGridTableViewData, TqcGridViewData: the records made on demand,
//   by row; those that nothing shows any longer are freed after a while;
//   and at most one new-item record;
// - TqcGridTableCellViewInfo, TqcGridTableDataCellViewInfo: a cell of a record
//   and one item's value in it, drawn through the item's editor;
// - TqcCustomGridRecordViewInfo, TqcCustomGridRecordsViewInfo: one record's
//   layout with its expand button, and the layouts of the visible records;
// - TqcCustomGridTableViewInfo and its per-record cache of heights;
// - the painters of cells, records and the records.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grid/qcGridCustomView.h"
#include "grid/qcGridTableController.h"
#include "grid/qcGridTableItems.h"
#include "grid/qcNavigator.h"

class TqcCustomGridRecord;
class TqcCustomGridTableItem;
class TqcCustomGridTableView;
class TqcCustomGridTableViewData;
class TqcCustomGridRecordViewInfo;
class TqcCustomGridRecordsViewInfo;
class TqcCustomGridRowViewInfo;
class TqcCustomGridTableViewInfo;
class TqcGridRowsViewInfo;
class TqcGridTableDataCellViewInfo;
class TqcContainerStyle;
class TqcCustomEditProperties;
class TqcCustomEditViewData;
class TqcCustomEditViewInfo;
class TqcCustomTextEditViewInfo;
class TqcCustomEdit;
class TqcCustomEditStyle;

using TqcCustomGridRecordClass =
    std::function<TqcCustomGridRecord*(TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo)>;
using TqcCustomGridRecordViewInfoClass =
    std::function<TqcCustomGridRecordViewInfo*(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord)>;

template <class T>
TqcCustomGridRecordClass qcGridRecordClass() {
  return [](TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo) -> TqcCustomGridRecord* {
    return new T(AViewData, AIndex, ARowInfo);
  };
}

// ---------------------------------------------------------------- records

class TqcCustomGridRecord : public TObject {
public:
  TqcCustomGridRecord(TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo);
  ~TqcCustomGridRecord() override;
  String ClassName() const override { return "TqcCustomGridRecord"; }

  // Virtual operations in slot order.
  virtual void Collapse(bool ARecursive) { (void)ARecursive; }
  virtual void Expand(bool ARecursive) { (void)ARecursive; }
  virtual bool HasNoEditableCells() { return false; }
  virtual bool GetExpandable() { return false; }
  virtual bool GetExpanded() { return false; }
  virtual bool DrawFocused();
  virtual bool DrawSelected();
  virtual bool HasCells() { return false; }
  virtual bool CanFocusCells() { return true; }
  virtual bool IsFirst() { return FIndex == 0; }
  virtual bool IsLast();
  virtual bool IsGroupLevel() { return false; }
  virtual TqcCustomGridRecord* GetParentRecord();
  virtual bool GetSelected();
  virtual void SetSelected(bool Value);
  virtual bool IsShown();
  virtual void GetDisplayText(int AItemIndex, String& AText);
  virtual void GetValue(int AItemIndex, Variant& AValue);
  // The layout class of the record; none until a view kind gives one.
  virtual TqcCustomGridRecordViewInfoClass GetViewInfoClass() { return {}; }
  virtual bool DefaultTrueQuery() { return true; }
  virtual TqcCustomGridRecord* GetFirstFocusableChild() { return nullptr; }
  virtual TqcCustomGridRecord* GetLastFocusableChild(bool ARecursive) { (void)ARecursive; return nullptr; }
  // Repaints the record, or only the cell of AItem.
  virtual void Invalidate(TqcCustomGridTableItem* AItem = nullptr);
  // Whether the record takes the focus (the controller asks before focusing).
  virtual bool CanFocus() { return true; }
  // Whether the record may be selected (the view's OnCanSelectRecord).
  virtual bool CanSelect();

  int Index() const { return FIndex; }
  int Level() const { return FLevel; }
  int RecordIndex() const { return FRecordIndex; }
  bool Expanded() { return GetExpanded(); }
  void SetExpanded(bool Value);
  bool Selected() { return GetSelected(); }
  // Record index within the data controller's records.
  bool IsData() const;
  bool IsEditing() const;
  bool IsNewItemRecord() const;
  bool HasViewInfo() const { return FViewInfo != nullptr; }
  // The record that is the controller's focused one.
  bool Focused() const;
  // Asks the controller to scroll the record into view.
  void MakeVisible();
  TqcCustomGridController* Controller() const;
  TqcCustomDataController* DataController() const;
  TqcCustomGridTableView* GridView() const;
  TqcCustomGridTableViewData* ViewData() const { return FViewData; }
  TqcCustomGridRecordViewInfo* ViewInfo() const { return FViewInfo; }
  void SetViewInfo(TqcCustomGridRecordViewInfo* Value) { FViewInfo = Value; }
  // Reads the row info again (index unchanged).
  void RefreshRecordInfo();
  // The expand and collapse keys; Enter, F2 and the input-method key start editing.
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);

protected:
  // The character handling after the swallow test: printable characters start editing.
  virtual void DoKeyPress(char32_t& Key);
  // The expanded flag of the row info.
  bool RowExpanded() const { return FExpanded; }

private:
  friend class TqcCustomGridTableViewData;
  void AssignRowInfo(const TqcRowInfo& ARowInfo);
  bool HasRecordToRead() const;
  int FIndex;
  bool FExpanded = false;
  int FLevel = 0;
  int FRecordIndex = -1;
  TqcCustomGridTableViewData* FViewData;
  TqcCustomGridRecordViewInfo* FViewInfo = nullptr;
};

class TqcCustomGridRow : public TqcCustomGridRecord {
public:
  using TqcCustomGridRecord::TqcCustomGridRecord;
  String ClassName() const override { return "TqcCustomGridRow"; }
  virtual bool ExpandOnDblClick() { return GetExpandable(); }
};

class TqcGridDataRow : public TqcCustomGridRow {
public:
  using TqcCustomGridRow::TqcCustomGridRow;
  String ClassName() const override { return "TqcGridDataRow"; }
  bool HasCells() override { return true; }
  TqcCustomGridRecordViewInfoClass GetViewInfoClass() override;
};

// The row in which the user types a new record.
class TqcGridNewItemRow : public TqcGridDataRow {
public:
  using TqcGridDataRow::TqcGridDataRow;
  String ClassName() const override { return "TqcGridNewItemRow"; }
  // Its own layout: the information text and the separator under it.
  TqcCustomGridRecordViewInfoClass GetViewInfoClass() override;
};

// A data row of a view with detail levels: expanding it shows its details.
class TqcGridMasterDataRow : public TqcGridDataRow {
public:
  using TqcGridDataRow::TqcGridDataRow;
  String ClassName() const override { return "TqcGridMasterDataRow"; }
  void Collapse(bool ARecursive) override;
  void Expand(bool ARecursive) override;
  bool GetExpandable() override;
  bool GetExpanded() override;
  TqcCustomGridRecord* GetFirstFocusableChild() override;
  TqcCustomGridRecord* GetLastFocusableChild(bool ARecursive) override;
  TqcCustomGridRecordViewInfoClass GetViewInfoClass() override;
  bool ExpandOnDblClick() override;
  // Some detail level has child records of this record.
  virtual bool HasChildren();

  // The detail level shown; an invisible one gives way to the first visible one.
  int ActiveDetailIndex();
  TqcCustomGridView* ActiveDetailGridView();
  int DetailGridViewCount();
  TqcCustomGridView* DetailGridViews(int AIndex);
  bool DetailGridViewExists();
};

// The row of a group: "Caption : value" and its expand button.
class TqcGridGroupRow : public TqcCustomGridRow {
public:
  using TqcCustomGridRow::TqcCustomGridRow;
  String ClassName() const override { return "TqcGridGroupRow"; }
  void Collapse(bool ARecursive) override;
  void Expand(bool ARecursive) override;
  bool HasNoEditableCells() override { return true; }
  bool GetExpandable() override { return true; }
  bool GetExpanded() override { return RowExpanded(); }
  bool CanFocusCells() override { return false; }
  bool IsGroupLevel() override;
  TqcCustomGridRecordViewInfoClass GetViewInfoClass() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  // The item grouped at the row's level, or none.
  TqcCustomGridTableItem* GroupedItem();
  // "Caption : value", then the group summary after a space when there is one.
  String DisplayCaption();
};

// ---------------------------------------------------------------- the rows' options

// The preview line of data rows, as the table view sets it.
struct TqcGridRowsPreview {
  bool Visible = false;
  TqcCustomGridTableItem* Column = nullptr;
  bool AutoHeight = true;
  int LeftIndent = 20;
  int MaxLineCount = 3;
  bool PlaceTop = false;  // over the cells instead of under them
  int RightIndent = 5;
};

// What the records and rows of a table view read of its options. The table
// view implements it; a view without it gets these defaults.
class IqcGridTableRowsOptions {
public:
  virtual ~IqcGridTableRowsOptions() = default;
  virtual bool NewItemRow() { return false; }
  virtual String NewItemRowInfoText() { return "Click here to add a new row"; }
  virtual int NewItemRowSeparatorWidth() { return 6; }
  virtual TColor NewItemRowSeparatorColor() { return clDefault; }
  // 0: the rows take their height from their cells.
  virtual int DataRowHeight() { return 0; }
  // A data row was sized by the user (its height without the separator).
  virtual void SetDataRowHeight(int AHeight) { (void)AHeight; }
  // 0: group rows take their height from the group cell.
  virtual int GroupRowHeight() { return 0; }
  virtual int RowSeparatorWidth() { return 0; }
  virtual TColor RowSeparatorColor() { return clDefault; }
  // Grid lines under the rows and between the cells.
  virtual bool HorzGridLines() { return true; }
  virtual bool VertGridLines() { return true; }
  virtual TColor GridLineColor() { return clDefault; }
  virtual bool ExpandButtonsForEmptyDetails() { return true; }
  virtual bool ExpandMasterRowOnDblClick() { return true; }
  virtual TqcGridRowsPreview RowsPreview() { return {}; }
  // The width of the line under an expanded group row of a level.
  virtual int GroupSeparatorWidth(int ALevel) { (void)ALevel; return 1; }
  // Colours and font of the group rows of a level, the preview and the
  // new-item row's text; AParams comes filled with the defaults.
  virtual void GetGroupParams(TqcCustomGridRecord* ARecord, int ALevel, TqcViewParams& AParams) {
    (void)ARecord, (void)ALevel, (void)AParams;
  }
  virtual void GetPreviewParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) { (void)ARecord, (void)AParams; }
  virtual void GetNewItemRowInfoTextParams(TqcViewParams& AParams) { (void)AParams; }
  virtual TBitmap* GroupBackgroundBitmap() { return nullptr; }
  virtual TBitmap* PreviewBackgroundBitmap() { return nullptr; }
  // A handler drew the group cell (ADone set): the default drawing is skipped.
  virtual void DoCustomDrawGroupCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* ACell, bool& ADone) {
    (void)ACanvas, (void)ACell, (void)ADone;
  }
};

// The answer of a view, or the defaults.
IqcGridTableRowsOptions* qcGridRowsOptions(TqcCustomGridView* AView);

// ---------------------------------------------------------------- view data

class TqcCustomGridTableViewData : public TqcCustomGridViewData {
public:
  explicit TqcCustomGridTableViewData(TqcCustomGridView* AGridView);
  ~TqcCustomGridTableViewData() override;
  String ClassName() const override { return "TqcCustomGridTableViewData"; }

  virtual TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo& ARowInfo) = 0;
  virtual TqcCustomGridRecordClass GetNewItemRecordClass() = 0;
  // Drops every record and keeps ARecordCount empty slots; then a size change.
  virtual void Refresh(int ARecordCount);
  virtual bool HasNewItemRecord() { return false; }
  // Frees the records nothing shows or names any longer (no layout, not
  // focused, edited or drag-highlighted) and the cache items of the rows
  // freed; they are made again when next asked for.
  void ReleaseUnusedRecords() override;
  // How many records are made now (the new-item record aside).
  int MadeRecordCount() const { return int(FRecords.size()); }

  TqcCustomGridTableView* GridView() const;
  int RecordCount() const { return FRecordCount; }
  // The record of a slot, made on first request.
  TqcCustomGridRecord* Records(int AIndex);
  // None outside 0 .. count - 1.
  TqcCustomGridRecord* GetRecordByIndex(int AIndex);
  TqcCustomGridRecord* GetRecordByRecordIndex(int ARecordIndex);
  static int GetRecordIndex(const TqcCustomGridRecord* ARecord) { return ARecord ? ARecord->RecordIndex() : -1; }
  bool IsRecordIndexValid(int AIndex) const { return AIndex >= 0 && AIndex < RecordCount(); }
  // Every record collapses (last to first) or expands (first on).
  virtual void Collapse(bool ARecursive);
  virtual void Expand(bool ARecursive);
  void RefreshRecordsInfo();
  // The records moved by ADelta slots under the rows (the records of a
  // dataset's window, the window moved): each made record goes ADelta slots
  // back with the record it shows; those moved out of the slots go to ALeft,
  // whose owner frees them once nothing shows them.
  void ShiftRecords(int ADelta, std::vector<std::unique_ptr<TqcCustomGridRecord>>& ALeft);
  void CheckNewItemRecord();
  // Set after an expand or collapse key: the character message that follows
  // is dropped once (kept here, since the key may have rebuilt the records).
  bool SwallowNextChar = false;
  TqcCustomGridRecord* EditingRecord() const { return FEditingRecord; }
  TqcCustomGridRecord* NewItemRecord() const { return FNewItemRecord.get(); }
  // Whether the slot holds a record already (no record is made).
  bool IsRecordMade(int AIndex) const { return FRecords.count(AIndex) != 0; }
  void RefreshEditingRecord();

private:
  TqcCustomGridRecord* FEditingRecord = nullptr;
  std::unique_ptr<TqcCustomGridRecord> FNewItemRecord;
  // Only the records made, by index: a large view keeps no slot per row.
  std::unordered_map<int, std::unique_ptr<TqcCustomGridRecord>> FRecords;
  int FRecordCount = 0;
  bool FReleasePosted = false;
};

// The view data of the table view: data, group, master and new-item rows.
class TqcGridViewData : public TqcCustomGridTableViewData {
public:
  using TqcCustomGridTableViewData::TqcCustomGridTableViewData;
  String ClassName() const override { return "TqcGridViewData"; }
  TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo& ARowInfo) override;
  TqcCustomGridRecordClass GetNewItemRecordClass() override;
  bool HasNewItemRecord() override;
  // Without detail levels every group opens or closes in one pass of the
  // data controller, inside one update.
  void Collapse(bool ARecursive) override;
  void Expand(bool ARecursive) override;
  // The view's level has detail levels (its data rows are master rows).
  bool HasDetailLevels() const;
};

// ---------------------------------------------------------------- cells

class TqcCustomGridRecordsPainter;
using TqcCustomGridRecordsPainterClass =
    std::function<TqcCustomGridRecordsPainter*(TqcCanvas* ACanvas, TqcCustomGridRecordsViewInfo* AViewInfo)>;

// A cell inside a record. Whether it shows selected is asked of the view once
// per calculation.
class TqcGridTableCellViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcGridTableCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo);
  String ClassName() const override { return "TqcGridTableCellViewInfo"; }
  TqcCustomGridRecordViewInfo* RecordViewInfo() const { return FRecordViewInfo; }
  TqcCustomGridRecord* GridRecord() const;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() const;
  TqcCustomGridTableView* TableView() const;
  TqcCustomGridTableController* TableController() const;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  // The record's own press (focus, expand button) first; the cell's when it handled it.
  void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  void Calculate(int ALeft, int ATop, int AWidth = -1, int AHeight = -1) override;
  using TqcCustomGridViewCellViewInfo::Calculate;
  // Drawn selected (the view's answer, kept until the next calculation).
  bool Selected();

protected:
  virtual bool CalculateSelected() { return false; }

private:
  TqcCustomGridRecordViewInfo* FRecordViewInfo;
  bool FSelected = false;
  bool FSelectedCalculated = false;
};

// One item's value in one record, laid out and drawn by the item's editor.
class TqcGridTableDataCellViewInfo : public TqcGridTableCellViewInfo,
                                     public IqcGridTableEditCell,
                                     public IqcGridItemCellLink {
public:
  TqcGridTableDataCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem);
  ~TqcGridTableDataCellViewInfo() override;
  String ClassName() const override { return "TqcGridTableDataCellViewInfo"; }
  // None once the item is gone (the cell then shows nothing).
  TqcCustomGridTableItem* Item() const { return FItem; }
  TqcCustomEditProperties* Properties() const { return FProperties; }
  TqcCustomEditViewInfo* EditViewInfo() const { return FEditViewInfo.get(); }
  // The item's view data of the layout pass, or the cell's own (an item
  // with OnGetProperties, or a cell laid out alone).
  TqcCustomEditViewData* EditViewData();
  void ForgetItem() override;

  // Virtual operations in the order the class adds or overrides them.
  // The record's display text for text editors, else its value.
  virtual Variant GetValue();
  TRect GetEditBounds() override;
  virtual bool CanShowEditOnMouseDown();
  // A handler drew the cell: the default drawing is skipped.
  virtual bool CustomDraw(TqcCanvas* ACanvas);
  int CalculateHeight() override;
  virtual String GetHintText() { return DisplayText; }
  virtual bool IsFocusedCell();
  virtual bool GetShowEditButtons();
  // The cell's colours and font go into the editor's view info and back.
  virtual void TransferParamsToCanvas(TqcCanvas* ACanvas);
  virtual void TransferParamsFromCanvas(TqcCanvas* ACanvas);
  virtual void InitEditViewInfo();
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  void MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  void Offset(int DX, int DY) override;
  bool NeedsHint(const TPoint& P, String& AText, TRect& ATextBounds, TFont*& AFont, bool& AMultiLine) override;
  void PrepareEdit(TqcCustomEdit* AEdit) override;
  bool TakeEditOnPress(bool& AOnEditButton) override;

  // The text the editor shows (hints, incremental search); empty for other editors.
  String DisplayText;
  bool WasFocusedAtMouseDown() const { return FWasFocusedAtMouseDown; }

protected:
  void DoCalculate() override;
  void GetViewParams(TqcViewParams& AParams) override;
  TqcBorders GetBorders() override;
  int BorderWidth(TqcBorder ASide) override { (void)ASide; return 1; }
  TColor BorderColor(TqcBorder ASide) override;
  bool CalculateSelected() override;
  // The content inset of the editor: 1 pixel on every side.
  virtual TRect GetContentOffsets() { return TRect(1, 1, 1, 1); }
  // The multi-line limit when measuring (the view's, or the preview's).
  virtual int GetMaxLineCount();

private:
  void CalculateEditViewInfo();
  void InitItemStyle();
  TqcCustomGridTableItem* FItem;
  TqcCustomEditProperties* FProperties = nullptr;
  // FProperties are a lookup editor's (set with them)
  bool FLookupProperties = false;
  std::unique_ptr<TqcCustomEditViewInfo> FEditViewInfo;
  // FEditViewInfo as a text editor's, null for other editors (set with it)
  TqcCustomTextEditViewInfo* FTextEditViewInfo = nullptr;
  TqcCustomEditStyle* FEditStyle = nullptr;
  std::unique_ptr<TqcCustomEditViewData> FPrivateViewData;
  bool FWasFocusedAtMouseDown = false;
  // Found at the last press, before it was handled (TakeEditOnPress).
  bool FEditOnPress = false;
  bool FPressOnEditButton = false;
};

// ---------------------------------------------------------------- records' layout

// The layout of one record. It links itself to its record when the record has
// no layout yet, and only then unlinks it when it goes.
class TqcCustomGridRecordViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  TqcCustomGridRecordViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcCustomGridRecordViewInfo() override;
  String ClassName() const override { return "TqcCustomGridRecordViewInfo"; }
  // This layout as a row's, null for a card's: the rows ask it of every
  // layout they place, cheaply and with a dynamic_cast's answer.
  virtual TqcCustomGridRowViewInfo* AsRowViewInfo() { return nullptr; }
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }
  TqcCustomGridRecord* GridRecord() const { return FRecord; }
  TqcCustomGridTableView* TableView() const;
  // The record went away: the layout stops reaching it.
  void ForgetRecord() { FRecord = nullptr; FIsRecordViewInfoAssigned = false; }
  // Lays the record out again at its bounds (its cells share their items'
  // editor data meanwhile, as in a calculation of all records).
  virtual void Recalculate();
  // The cell of an item in this record, or none.
  virtual TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) { (void)AItem; return nullptr; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  TqcCustomGridHitTest* GetHitTest(const TPoint& P) override;
  void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  TqcCustomGridCellPainterClass GetPainterClass() override;

  // The record's height: from its cache item when known, else calculated and kept.
  int Height();
  // The height the record needs (no cache).
  virtual int CalculateRecordHeight() { return 0; }
  // Where the expand button goes when the record is laid out in ABounds.
  virtual TRect GetExpandButtonAreaBounds() { return Bounds; }
  bool HasExpandButton();
  bool Expanded();
  TRect ExpandButtonBounds;
  // Shown whole (its place among the records is below the fully visible count).
  bool IsFullyVisible();
  // The record draws its focus rectangle.
  virtual bool HasFocusRect() { return false; }
  virtual TRect GetFocusRectBounds() { return Bounds; }
  // The cells in painting order (empty for a record without cells).
  virtual int CellCount() { return 0; }
  virtual TqcCustomGridCellViewInfo* Cells(int AIndex) { (void)AIndex; return nullptr; }

protected:
  void DoCalculate() override;
  virtual bool CalculateHasExpandButton();
  // The expand button centred vertically in R, 3 pixels in from the record's left.
  TRect CalculateExpandButtonBounds(const TRect& R);

private:
  TqcCustomGridRecordsViewInfo* FRecordsViewInfo;
  TqcCustomGridRecord* FRecord;
  bool FIsRecordViewInfoAssigned = false;
  bool FExpanded = false;
  bool FExpandedCalculated = false;
  bool FHasExpandButton = false;
  bool FHasExpandButtonCalculated = false;
};

// The record layouts of the visible part, in order: made when first asked
// for, from the top record downwards (upwards in reverse order).
class TqcCustomGridRecordsViewInfo : public TObject {
public:
  explicit TqcCustomGridRecordsViewInfo(TqcCustomGridViewInfo* AGridViewInfo);
  ~TqcCustomGridRecordsViewInfo() override;
  String ClassName() const override { return "TqcCustomGridRecordsViewInfo"; }
  TqcCustomGridViewInfo* GridViewInfo() const { return FGridViewInfo; }
  TqcCustomGridTableView* GridView() const;
  TqcCustomGridTableViewData* ViewData() const;
  // The layouts made so far.
  virtual int Count() { return int(FItems.size()); }
  // The layout of the i-th record from the top, made on first access; none
  // beyond the records there are.
  virtual TqcCustomGridRecordViewInfo* Items(int AIndex);
  // How many of them are shown whole.
  virtual int VisibleCount() { return FVisibleCount; }
  void SetVisibleCount(int Value) { FVisibleCount = Value; }
  // The layout of a record index (the data controller's), or none.
  virtual TqcCustomGridRecordViewInfo* GetRealItem(int ARecordIndex);
  // These records as rows, null when they are laid out otherwise (cards):
  // asked per row and cell, it answers as a dynamic_cast would, cheaply.
  virtual TqcGridRowsViewInfo* AsRowsViewInfo() { return nullptr; }
  int IndexOf(const TqcCustomGridRecordViewInfo* AItem);
  virtual TRect GetBounds() { return FGridViewInfo->GetClientBounds(); }
  // The view-data index of the first record laid out; -1 without records.
  int TopRecordIndex = -1;
  // Records are laid out upwards from the top record.
  bool ReverseOrder = false;
  // The number of records there are to show from the top one.
  int MaxCount();
  TqcCustomGridRecord* GetRecord(int AIndex);
  // The record view infos are made anew: the items' shared editor data is
  // taken before and dropped after, and the editing controller hears of it.
  void Calculate();
  // Moves the shown part by ARecordCountDelta records (kept layouts move with
  // it) or, with no delta, by pixels.
  virtual void Offset(int ARecordCountDelta, int DX, int DY);
  void OffsetItems(int DX, int DY);
  void Clear();
  virtual void Paint(TqcCanvas* ACanvas);
  virtual TqcCustomGridRecordsPainterClass GetPainterClass();
  virtual TqcCustomGridHitTest* GetHitTest(const TPoint& P);
  // The left edge of expand buttons within a record.
  int ExpandButtonLeftOffset() const { return 3; }
  // The borders a data cell of these records draws; ABorders: those of the grid lines.
  virtual TqcBorders GetCellBorders(TqcGridTableDataCellViewInfo* ACell, TqcBorders ABorders) {
    (void)ACell;
    return ABorders;
  }

  // While records are laid out every item holds one editor view data that
  // its cells share; the items keep it after the calculation, and a
  // calculation of every record makes it afresh.
  void BeginCalculation();
  void EndCalculation();
  bool IsCalculating() const { return FCalculationCount > 0; }
  // Every record is being laid out (not one alone).
  bool IsLayingOut() const { return FLayingOut; }

  // Drawing stops while the top record changes. A view kind may make its
  // records' layout anew in every calculation: a lock held across one belongs
  // on the table view info (LockRecordsDrawing), which lives with the view.
  void LockDrawing() { ++FDrawingLockCount; }
  void UnlockDrawing() { if (FDrawingLockCount > 0) --FDrawingLockCount; }
  bool IsDrawingLocked() const;

protected:
  // Lays out the records from the top one; each kind places its own.
  virtual void CalculateItems() {}
  virtual void BeforeCalculate();
  virtual void AfterCalculate();
  // Finishes the layout after records moved (the base does nothing).
  virtual void AfterOffset() {}
  std::vector<std::unique_ptr<TqcCustomGridRecordViewInfo>> FItems;

private:
  void SetItemsSharedViewData(bool AMake);
  TqcCustomGridViewInfo* FGridViewInfo;
  int FDrawingLockCount = 0;
  int FVisibleCount = 0;
  int FCalculationCount = 0;
  bool FLayingOut = false;
};

// Holds a calculation of the records open (shared editor data stays) for a scope.
class TqcGridRecordsCalculation {
public:
  explicit TqcGridRecordsCalculation(TqcCustomGridRecordsViewInfo* ARecords) : FRecords(ARecords) {
    if (FRecords) FRecords->BeginCalculation();
  }
  ~TqcGridRecordsCalculation() {
    if (FRecords) FRecords->EndCalculation();
  }
  TqcGridRecordsCalculation(const TqcGridRecordsCalculation&) = delete;
  TqcGridRecordsCalculation& operator=(const TqcGridRecordsCalculation&) = delete;

private:
  TqcCustomGridRecordsViewInfo* FRecords;
};

// ---------------------------------------------------------------- the per-record cache

class TqcCustomGridTableViewInfoCacheItem : public TqcCustomGridViewInfoCacheItem {
public:
  using TqcCustomGridViewInfoCacheItem::TqcCustomGridViewInfoCacheItem;
  String ClassName() const override { return "TqcCustomGridTableViewInfoCacheItem"; }
  void UnassignValues(bool AKeepMaster) override;
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; FIsHeightAssigned = true; }
  bool IsHeightAssigned() const { return FIsHeightAssigned; }

private:
  int FHeight = 0;
  bool FIsHeightAssigned = false;
};

// One item per record, made when a record is first measured; emptied when
// the view's data or layout changes.
class TqcCustomGridTableViewInfoCache : public TqcCustomGridViewInfoCache {
public:
  using TqcCustomGridViewInfoCache::TqcCustomGridViewInfoCache;
  String ClassName() const override { return "TqcCustomGridTableViewInfoCache"; }
  void Invalidate(bool AKeepMasterCaches) override;
  // The item of a view-data index, made on first request; none for a negative index.
  TqcCustomGridTableViewInfoCacheItem* GetItem(int AIndex);
  // The item when made, else none.
  TqcCustomGridTableViewInfoCacheItem* FindItem(int AIndex) const;
  int ItemCount() const { return int(FRecordItems.size()); }
  // Drops the items of the indexes AKeep refuses.
  void ReleaseItems(const std::function<bool(int AIndex)>& AKeep);

protected:
  virtual TqcCustomGridTableViewInfoCacheItem* NewItem(int AIndex) {
    return new TqcCustomGridTableViewInfoCacheItem(this, AIndex);
  }

private:
  std::unordered_map<int, std::unique_ptr<TqcCustomGridTableViewInfoCacheItem>> FRecordItems;
};

// ---------------------------------------------------------------- the navigator site

// The strip beside the horizontal scroll bar that holds the view's navigator
// buttons: as wide as the buttons plus the view's navigator offset.
class TqcNavigatorSiteViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  explicit TqcNavigatorSiteViewInfo(TqcCustomGridTableViewInfo* AGridViewInfo);
  String ClassName() const override { return "TqcNavigatorSiteViewInfo"; }
  TqcNavigatorViewInfo* NavigatorViewInfo() const;
  // Shown with the view's Navigator option.
  bool Visible();
  int CalculateWidth() override;
  int CalculateHeight() override;
  TqcCustomGridHitTestClass GetHitTestClass() override;
  TqcCustomGridCellPainterClass GetPainterClass() override;
  void MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  void MouseMove(TqcCustomGridHitTest* AHitTest, TShiftState Shift) override;
  void MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) override;
  void MouseTrackingLeave() override;
  bool HasHotTrack() override { return true; }

protected:
  void DoCalculate() override;
  void GetViewParams(TqcViewParams& AParams) override;

private:
  TqcCustomGridTableViewInfo* FTableViewInfo;
};

// Nothing of its own: the navigator paints its buttons on the strip.
class TqcNavigatorSitePainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcNavigatorSitePainter"; }
  void DrawContent() override;
};

// ---------------------------------------------------------------- the view info

// Whether the view's site takes input: it and every window around it are
// enabled. A disabled view draws its texts grey and its buttons and
// editors disabled.
bool qcGridSiteEnabled(TqcCustomGridViewInfo* AViewInfo);
// Whether a window takes input: it and every window around it are enabled
// (a window's own flag stays set while a window around it is disabled).
bool qcControlEnabledWithParents(TWinControl* AControl);

// The view info of a table-like view: what the controllers ask about the
// records' layout.
class TqcCustomGridTableViewInfo : public TqcCustomGridViewInfo {
public:
  using TqcCustomGridViewInfo::TqcCustomGridViewInfo;
  ~TqcCustomGridTableViewInfo() override;
  String ClassName() const override { return "TqcCustomGridTableViewInfo"; }
  TqcCustomGridTableView* GridView() const;
  virtual TqcCustomGridRecordsViewInfo* RecordsViewInfo() { return nullptr; }
  // The height every record has, when they all have one (then the number of
  // records that fit follows from it).
  virtual bool HasFixedRecordHeight(int& AHeight) { (void)AHeight; return false; }
  // Records shown whole in the last calculation.
  virtual int VisibleRecordCount();
  // Whether the shown part can be moved by records or pixels without a new layout.
  virtual bool CanOffset(int ARecordCountDelta, int DX, int DY) { (void)ARecordCountDelta, (void)DX, (void)DY; return false; }
  virtual void DoOffset(int ARecordCountDelta, int DX, int DY) { (void)ARecordCountDelta, (void)DX, (void)DY; }
  // Set while the view's painter paints the records: the data cells leave
  // their borders and the records their focus rectangles to the painter,
  // which draws the borders as grid lines in one pass, then the rectangles.
  bool GridLinesDrawnApart = false;
  // Records are not drawn while locked (the top record changes meanwhile).
  void LockRecordsDrawing() { ++FRecordsDrawingLockCount; }
  void UnlockRecordsDrawing() { if (FRecordsDrawingLockCount > 0) --FRecordsDrawingLockCount; }
  bool IsRecordsDrawingLocked() const { return FRecordsDrawingLockCount > 0; }
  // The look-and-feel painter's expand button; its area adds 3 pixels on each side.
  int ExpandButtonSize() const;
  int ExpandButtonAreaWidth() const { return ExpandButtonSize() + 6; }
  // The per-record cache of the view, or none.
  TqcCustomGridTableViewInfoCache* Cache() const;
  // The navigator strip and its buttons, made on first request (the buttons
  // only for a view that owns navigator buttons).
  TqcNavigatorSiteViewInfo* NavigatorSiteViewInfo();
  TqcNavigatorViewInfo* NavigatorViewInfo();
  // Set before a calculation made only to count records (from FirstRecordIndex
  // downwards or upwards).
  int FirstRecordIndex = -1;
  bool CalculateDownwards = true;

private:
  int FRecordsDrawingLockCount = 0;
  std::unique_ptr<TqcNavigatorViewInfo> FNavigatorViewInfo;
  std::unique_ptr<TqcNavigatorSiteViewInfo> FNavigatorSiteViewInfo;
};

// ---------------------------------------------------------------- painters

// The editor's picture of a data cell, its focus rectangle over it.
class TqcGridTableDataCellPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridTableDataCellPainter"; }
  TqcGridTableDataCellViewInfo* CellViewInfo() const { return static_cast<TqcGridTableDataCellViewInfo*>(ViewInfo); }
  void Paint() override;
  bool DoCustomDraw() override;
  virtual void DrawFocusRect();
};

// A record: background, cells, expand button, focus rectangle.
class TqcCustomGridRecordPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcCustomGridRecordPainter"; }
  TqcCustomGridRecordViewInfo* RecordViewInfo() const { return static_cast<TqcCustomGridRecordViewInfo*>(ViewInfo); }
  void Paint() override;
  virtual void DrawCells();
  virtual void DrawExpandButton();
  virtual void DrawFocusRect();
};

// Every record layout in order, each through its own painter.
class TqcCustomGridRecordsPainter : public TObject {
public:
  TqcCustomGridRecordsPainter(TqcCanvas* ACanvas, TqcCustomGridRecordsViewInfo* AViewInfo)
      : Canvas(ACanvas), ViewInfo(AViewInfo) {}
  String ClassName() const override { return "TqcCustomGridRecordsPainter"; }
  virtual void Paint();
  TqcCanvas* Canvas;
  TqcCustomGridRecordsViewInfo* ViewInfo;
};
