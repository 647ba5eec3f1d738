// The input side of the table view:
//
// - the hit tests of its parts (group-by box, column headers and their
//   sizing edges and filter buttons, footer and group footers with their
//   cells, the filter bar and its buttons, the indicator with its row items
//   and row sizing edges, the level indent left of rows, the customization
//   form and the header band), each with its fixed code;
// - TqcGridTableController: the table view's keys on top of the table-like
//   controller (cells of the focused row with Left and Right, Home and End,
//   horizontal scrolling), the horizontal offset of the columns (LeftPos)
//   and both scroll bars.
#pragma once

#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableController.h"

class TqcGridColumn;
class TqcGridTableView;
class TqcGridTableViewInfo;

// ---------------------------------------------------------------- hit tests

// Where a column header lies (ColumnContainerKind of a header hit test).
enum : int {
  cckHeader = 1,
  cckGroupByBox = 2,
  cckCustomizationForm = 3,
};

class TqcGridGroupByBoxHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridGroupByBoxHitTest, 201)
};

class TqcGridColumnHeaderHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderHitTest, 202)
public:
  TqcGridColumn* Column = nullptr;
  int ColumnContainerKind = cckHeader;
};

class TqcGridColumnHeaderHorzSizingEdgeHitTest : public TqcGridColumnHeaderHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderHorzSizingEdgeHitTest, 203)
public:
  TCursor Cursor() override { return crqcHorzSize; }
};

class TqcGridColumnHeaderFilterButtonHitTest : public TqcGridColumnHeaderHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderFilterButtonHitTest, 204)
};

class TqcGridFooterHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridFooterHitTest, 205)
};

class TqcGridFooterCellHitTest : public TqcGridFooterHitTest {
  QC_GRID_HITTEST(TqcGridFooterCellHitTest, 206)
public:
  TqcGridColumn* Column = nullptr;
};

// A group footer under a row; Level is the group's (0 the outermost).
class TqcGridGroupFooterHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridGroupFooterHitTest, 207)
public:
  bool CanProcessMultiSelect() override { return false; }
  int Level = 0;
};

class TqcGridGroupFooterCellHitTest : public TqcGridGroupFooterHitTest {
  QC_GRID_HITTEST(TqcGridGroupFooterCellHitTest, 208)
public:
  TqcGridColumn* Column = nullptr;
};

class TqcGridFilterHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridFilterHitTest, 209)
};

class TqcGridFilterActivateButtonHitTest : public TqcGridFilterHitTest {
  QC_GRID_HITTEST(TqcGridFilterActivateButtonHitTest, 210)
};

class TqcGridFilterCloseButtonHitTest : public TqcGridFilterHitTest {
  QC_GRID_HITTEST(TqcGridFilterCloseButtonHitTest, 211)
};

class TqcGridFilterCustomizeButtonHitTest : public TqcGridFilterHitTest {
  QC_GRID_HITTEST(TqcGridFilterCustomizeButtonHitTest, 212)
};

class TqcGridRowIndicatorHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridRowIndicatorHitTest, 213)
};

class TqcGridRowSizingEdgeHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridRowSizingEdgeHitTest, 214)
public:
  TCursor Cursor() override { return crqcVertSize; }
  // Pressing the edge starts sizing, not selecting.
  bool CanProcessMultiSelect() override { return false; }
};

class TqcGridIndicatorHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridIndicatorHitTest, 215)
};

class TqcGridRowLevelIndentHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridRowLevelIndentHitTest, 216)
};

// The name keeps the spelling the popup menus and stored hit types know.
class TqcGridCustomozationFormHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridCustomozationFormHitTest, 217)
public:
  TqcGridColumn* Column = nullptr;
};

class TqcGridHeaderHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridHeaderHitTest, 218)
};

// ---------------------------------------------------------------- controller

// The pixels a line step of the horizontal scroll bar (and Left and Right
// without a cell to move to) moves the columns.
constexpr int qcGridHorzScrollStep = 10;

class TqcGridTableController : public TqcCustomGridTableController {
public:
  explicit TqcGridTableController(TqcCustomGridView* AGridView);
  ~TqcGridTableController() override;
  String ClassName() const override { return "TqcGridTableController"; }

  TqcGridTableView* GridView() const;
  TqcGridTableViewInfo* ViewInfo() const;

  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoKeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoCancelMode() override;
  void AfterLayoutChanged() override;

  // The horizontal offset of the columns in pixels, kept within
  // 0 .. content width - visible width.
  int LeftPos() const { return FLeftPos; }
  void SetLeftPos(int Value);
  // Moves LeftPos so that the column's header cell lies inside the data
  // area (its left edge wins over its right edge).
  void MakeItemVisible(TqcCustomGridTableItem* AItem);
  // The widths LeftPos is kept within.
  int ContentWidth();
  int VisibleWidth();

  // The column whose header is held down, and the one being sized (read by
  // the layout to draw their states).
  TqcGridColumn* PressedColumn() const { return FPressedColumn; }
  void SetPressedColumn(TqcGridColumn* Value);
  TqcGridColumn* SizingColumn() const { return FSizingColumn; }
  void SetSizingColumn(TqcGridColumn* Value) { FSizingColumn = Value; }

  // The scroll bars: the horizontal one over the content width with the
  // visible width as page, the vertical one over the records with the
  // visible rows as page; a wheel notch comes as the system's line steps.
  void UpdateScrollBars();
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;

  // A column leaves the view: the controller forgets it.
  void ColumnRemoved(TqcGridColumn* AColumn);

protected:
  // The previous or next cell of the focused row; answers whether it moved.
  bool FocusNextCellInRow(bool AForward);

private:
  int FLeftPos = 0;
  TqcGridColumn* FPressedColumn = nullptr;
  TqcGridColumn* FSizingColumn = nullptr;
};
