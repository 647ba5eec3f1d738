// The lookup grid: the small read-only grid a lookup editor shows as its
// drop-down list. A header row of column captions and one row per row of its
// own data controller, one focused row, optional grid lines, sorting by a
// header click and automatic scrolling while the mouse is held outside the
// rows.
//
// Rows are the data controller's rows (sorted and filtered); "record count"
// below means their number.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/qcControls.h"
#include "controls/qcData.h"
#include "editors/qcEdit.h"

class TqcCustomLookupGrid;
class TqcLookupGridColumns;
class TTimer;

// Grid lines: TqcGridLines (glBoth, glNone, glVertical, glHorizontal).
using TqcLookupGridLines = TqcGridLines;

// ================================================================ options

class TqcLookupGridOptions : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupGridOptions(TqcCustomLookupGrid* AGrid = nullptr) : FGrid(AGrid) {}
  void Assign(const TPersistent* Source) override;
  TqcCustomLookupGrid* Grid() const { return FGrid; }

  // Kept by the grid's data controller (False without a grid).
  bool AnsiSort() const;
  void SetAnsiSort(bool Value);
  bool CaseInsensitive() const;
  void SetCaseInsensitive(bool Value);
  bool ColumnSorting() const { return FColumnSorting; }
  void SetColumnSorting(bool Value) { FColumnSorting = Value; }
  TqcLookupGridLines GridLines() const { return FGridLines; }
  void SetGridLines(TqcLookupGridLines Value);
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);
  bool ShowHeader() const { return FShowHeader; }
  void SetShowHeader(bool Value);

private:
  void SetDataControllerOption(TqcDataControllerOption AOption, bool Value);
  void Changed();
  TqcCustomLookupGrid* FGrid;
  bool FColumnSorting = true;
  TqcLookupGridLines FGridLines = glBoth;
  bool FRowSelect = true;
  bool FShowHeader = true;
};

// ================================================================ columns

class TqcLookupGridColumn : public TCollectionItem, public IqcRepositoryItemListener {
  QM_DECLARE_CLASSINFO()
public:
  TqcLookupGridColumn() = default;
  ~TqcLookupGridColumn() override;
  void Assign(const TPersistent* Source) override;

  TqcCustomLookupGrid* Grid() const;
  // The assigned caption, else the default one.
  String Caption() const { return FIsCaptionAssigned ? FCaption : DefaultCaption(); }
  void SetCaption(const String& Value);
  bool IsCaptionAssigned() const { return FIsCaptionAssigned; }
  bool Fixed() const { return FFixed; }
  void SetFixed(bool Value);
  TAlignment HeaderAlignment() const { return FHeaderAlignment; }
  void SetHeaderAlignment(TAlignment Value);
  int MinWidth() const { return FMinWidth; }
  // A negative value becomes 0; a Width below the new minimum rises to it.
  void SetMinWidth(int Value);
  bool Sorting() const { return FSorting; }
  void SetSorting(bool Value);
  // The sort order of the column's item in the grid's data controller.
  TqcDataSortOrder SortOrder() const;
  void SetSortOrder(TqcDataSortOrder Value);
  TqcEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
  void SetRepositoryItem(TqcEditRepositoryItem* Value);
  // The assigned width, else the default one.
  int Width() const { return FIsWidthAssigned ? FWidth : DefaultWidth(); }
  void SetWidth(int Value);
  bool IsWidthAssigned() const { return FIsWidthAssigned; }

  // The properties that paint the column's cells: the repository item's, else
  // the default item of the value-type map (a text editor).
  TqcCustomEditProperties* GetProperties() const;

  // IqcRepositoryItemListener
  void ItemRemoved(TqcEditRepositoryItem* Sender) override;
  void ItemPropertiesChanged(TqcEditRepositoryItem* Sender) override;

  virtual String DefaultCaption() const { return String(); }
  virtual int DefaultWidth() const { return 64; }
  // The grid's default repository item for the column (the dataset-bound
  // column answers its field's item).
  virtual TqcEditRepositoryItem* DefaultRepositoryItem() const;

protected:
  // The width a write stores (a descendant may limit it).
  virtual int LimitWidth(int Value) const { return Value; }
  String GetDisplayName() const override;

private:
  TAlignment FHeaderAlignment = taLeftJustify;
  String FCaption;
  bool FIsCaptionAssigned = false;
  int FWidth = 64;
  bool FIsWidthAssigned = false;
  int FMinWidth = 20;
  bool FFixed = false;
  bool FSorting = true;
  TqcEditRepositoryItem* FRepositoryItem = nullptr;
};

class TqcLookupGridColumns : public TCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupGridColumns(TqcCustomLookupGrid* AGrid = nullptr);
  TqcLookupGridColumns(TqcCustomLookupGrid* AGrid, const TClassInfo& AColumnClass);
  TqcCustomLookupGrid* Grid() const { return FGrid; }
  TqcLookupGridColumn* Add() { return static_cast<TqcLookupGridColumn*>(TCollection::Add()); }
  TqcLookupGridColumn* Items(int Index) const { return static_cast<TqcLookupGridColumn*>(TCollection::Items(Index)); }

protected:
  TPersistent* GetOwner() const override;
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  TqcCustomLookupGrid* FGrid;
};

// ================================================================ data controller

// Maps data controller items to the grid's columns by index.
class TqcLookupGridDataController : public TqcDataController {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcLookupGridDataController(TqcCustomLookupGrid* AGrid = nullptr);
  TObject* GetItem(int AItemIndex) override;
  TqcCustomLookupGrid* Grid() const { return FGrid; }

private:
  TqcCustomLookupGrid* FGrid;
};

// ================================================================ view infos

enum TqcLookupGridPartState : uint8_t { lgsNormal, lgsHot, lgsPressed, lgsSelected, lgsFocused };

class TqcLookupGridPartViewInfo {
public:
  virtual ~TqcLookupGridPartViewInfo() = default;
  TRect Bounds;
  String Text;
  TAlignment Alignment = taLeftJustify;
  TqcLookupGridPartState State = lgsNormal;
};

class TqcLookupGridColumnViewInfo : public TqcLookupGridPartViewInfo {
public:
  int Index = -1;
  TqcDataSortOrder SortOrder = soNone;
};

class TqcLookupGridCellViewInfo : public TqcLookupGridPartViewInfo {
public:
  int ColumnIndex = -1;
  // The part of Bounds that is the cell without its grid lines.
  TRect ContentBounds;
};

class TqcLookupGridColumnsViewInfo {
public:
  std::vector<std::unique_ptr<TqcLookupGridColumnViewInfo>> Items;
  int Count() const { return int(Items.size()); }
};

class TqcLookupGridRowViewInfo {
public:
  int RowIndex = -1;
  TRect Bounds;
  bool Focused = false;
  std::vector<std::unique_ptr<TqcLookupGridCellViewInfo>> Cells;
};

class TqcLookupGridRowsViewInfo {
public:
  std::vector<std::unique_ptr<TqcLookupGridRowViewInfo>> Items;
  int Count() const { return int(Items.size()); }
};

class TqcLookupGridViewInfo {
public:
  explicit TqcLookupGridViewInfo(TqcCustomLookupGrid* AGrid) : FGrid(AGrid) {}
  void Calculate();
  TqcCustomLookupGrid* Grid() const { return FGrid; }

  TRect ClientBounds;
  TRect HeaderBounds;
  TRect RowsBounds;     // the area rows are placed in (below the header)
  TRect EmptyRight;     // right of the last column
  TRect EmptyBottom;    // below the last row
  int HeaderHeight = 0;
  int RowHeight = 1;
  int UsedWidth = 0;
  TqcLookupGridColumnsViewInfo Columns;
  TqcLookupGridRowsViewInfo Rows;

private:
  TqcCustomLookupGrid* FGrid;
};

class TqcLookupGridPainter {
public:
  explicit TqcLookupGridPainter(TqcCustomLookupGrid* AGrid) : FGrid(AGrid) {}
  virtual ~TqcLookupGridPainter() = default;
  virtual void Paint(TqcCanvas& ACanvas);

protected:
  virtual void DrawHeader(TqcCanvas& ACanvas, const TqcLookupGridViewInfo& AInfo);
  virtual void DrawRow(TqcCanvas& ACanvas, const TqcLookupGridRowViewInfo& ARow);

private:
  TqcCustomLookupGrid* FGrid;
};

// ================================================================ hit test

enum TqcLookupGridHitKind : uint8_t { lghtNone, lghtHeader, lghtCell };

struct TqcLookupGridHitInfo {
  TqcLookupGridHitKind Kind = lghtNone;
  int ColumnIndex = -1;
  int RowIndex = -1;
};

// ================================================================ the grid

using TqcLookupGridCloseUpEvent = std::function<void(TObject* Sender, bool AAccept)>;

class TqcCustomLookupGrid : public TqcControl {
public:
  explicit TqcCustomLookupGrid(TComponent* AOwner = nullptr);
  ~TqcCustomLookupGrid() override;
  String ClassName() const override { return "TqcCustomLookupGrid"; }

  TqcLookupGridColumns* Columns() const { return FColumns.get(); }
  TqcLookupGridOptions* Options() const { return FOptions.get(); }
  void SetOptions(const TqcLookupGridOptions* Value) { FOptions->Assign(Value); }
  TqcCustomDataController* DataController() const { return FDataController.get(); }
  TqcLookupGridViewInfo* ViewInfo() const { return FViewInfo.get(); }

  // Updates: layout changes wait until the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // Adds layout flags; outside an update the grid is calculated and repainted.
  enum : uint8_t { lgcSize = 1, lgcColumns = 2, lgcRows = 4, lgcPaint = 8 };
  void LayoutChanged(uint8_t AFlags = lgcSize | lgcColumns | lgcRows);

  // Geometry.
  int TextRowHeight();
  int HeaderHeight();
  int RowHeight();
  int HeightForRows(int ARowCount);
  // Rows that fit the height: at least 1 and at most the record count (1
  // without records); AHeight returns that count's height.
  int RowCountForHeight(int& AHeight);
  int RecordCount() const;
  int VisibleRowCount();
  TqcLookupGridHitInfo HitTest(const TPoint& P);

  int FocusedColumn() const { return FFocusedColumn; }
  void SetFocusedColumn(int Value);
  int FocusedRow() const;
  void SetFocusedRow(int Value);
  int TopRowIndex() const { return FTopRowIndex; }
  void SetTopRowIndex(int Value);
  void MakeFocusedRowVisible();
  // The display text of a row in a column.
  String GetDisplayText(int ARowIndex, int AColumnIndex);

  // Drop-down mode: no border, and the row under the mouse is focused even
  // when no button is held.
  bool DropDownMode() const { return FDropDownMode; }
  void SetDropDownMode(bool Value);
  bool IsMouseSelecting() const { return FMouseSelecting; }
  // Ends a mouse selection's automatic scrolling.
  void StopAutoScroll();

  TqcLookupGridCloseUpEvent OnCloseUp;
  TNotifyEvent OnFocusedRowChanged;
  TNotifyEvent OnSortingChanged;

  // The scroll position shown (the top row plus the rows before a loaded window).
  virtual int GetScrollOffset() { return 0; }
  // Called by the columns collection.
  virtual void ColumnAdded(TqcLookupGridColumn* AColumn);
  virtual void ColumnRemoved(TqcLookupGridColumn* AColumn);
  // Before each layout calculation.
  virtual void BeforeCalculate() {}

protected:
  // A descendant makes its own data controller and columns in its constructor
  // and hands them in through SetParts.
  struct TDeferParts {};
  TqcCustomLookupGrid(TComponent* AOwner, TDeferParts);
  void SetParts(std::unique_ptr<TqcCustomDataController> ADataController, std::unique_ptr<TqcLookupGridColumns> AColumns);
  void CreateWnd() override;
  void CMEnabledChanged(TMessage& M) override;
  void Paint() override;
  void Resize() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;
  void FontChanged() override;
  void FocusChanged() override;
  void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  bool MayFocus() override { return !FDropDownMode; }
  bool MayMouseDownWithoutFocus() override { return FDropDownMode; }

  // Moves the focus one record up or down (the dataset-bound grid in grid mode
  // moves its dataset at the window's ends first).
  virtual void FocusNextRow(bool AForward);
  // The thumb of the vertical scroll bar was released at a position.
  virtual void ThumbReleased(int APosition);
  // Scrolls a page: the top row moves by the visible rows minus 1 (at least 1).
  void ScrollPage(bool AForward);
  void DoCloseUp(bool AAccept);
  void DoFocusedRowChanged();
  void Calculate();

private:
  void Construct();
  void DataControllerChanged();
  void HeaderClick(int AColumnIndex, TShiftState Shift);
  void AutoScrollTimer(TObject* Sender);
  void FocusRowAtMouse(int Y);

  std::unique_ptr<TqcCustomDataController> FDataController;
  std::unique_ptr<TqcLookupGridColumns> FColumns;
  std::unique_ptr<TqcLookupGridOptions> FOptions;
  std::unique_ptr<TqcLookupGridViewInfo> FViewInfo;
  std::unique_ptr<TqcLookupGridPainter> FPainter;
  std::unique_ptr<TTimer> FAutoScrollTimer;
  int FFocusedColumn = -1;
  int FTopRowIndex = 0;
  int FUpdateCount = 0;
  uint8_t FPendingChanges = 0;
  bool FDropDownMode = false;
  bool FMouseSelecting = false;
  bool FCalculated = false;
  int FAutoScrollDirection = 0;  // -1 up, 1 down
  int FHotColumn = -1;
};

class TqcLookupGrid : public TqcCustomLookupGrid {
public:
  using TqcCustomLookupGrid::TqcCustomLookupGrid;
  String ClassName() const override { return "TqcLookupGrid"; }
};
