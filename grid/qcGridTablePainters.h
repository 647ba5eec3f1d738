// The painters of the table view. They draw what the table layout computed
// and keep nothing but the canvas: every element goes through the grid's
// look-and-feel painter with the colours, fonts and states the layout gives,
// so a change of look and feel changes all of them.
//
// - TqcGridTablePainter: the whole view: its parts in order (group-by box,
//   filter bar, indicator, header, footer), the rows, the grid lines in one
//   poly-polyline, and scrolling by moving the painted pixels;
// - part painters: column containers (header, group-by box), header cells
//   with their areas, footer and footer cells, the filter bar and its
//   buttons, the indicator and its items;
// - TqcGridRowsPainter: each row through its own painter, then the group
//   footers it carries.
#pragma once

#include <vector>

#include "grid/qcGridCustomView.h"
#include "grid/qcGridViewData.h"

class TqcGridTableView;
class TqcGridTableViewInfo;
class TqcCustomGridPartViewInfo;
class TqcGridColumnContainerViewInfo;
class TqcGridColumnHeaderViewInfo;
class TqcGridColumnHeaderAreaViewInfo;
class TqcGridFooterViewInfo;
class TqcGridFilterViewInfo;
class TqcGridFilterButtonViewInfo;
class TqcGridIndicatorViewInfo;
class TqcCustomGridIndicatorItemViewInfo;

// The look-and-feel state of a cell's normal/hot/pressed state.
TqcButtonState qcGridCellButtonState(int ACellState);
// The same for a cell of a view, disabled while the view's site is.
TqcButtonState qcGridCellButtonState(TqcCustomGridCellViewInfo* ACell);

// Turns grid line rectangles into two-point lines: a rectangle one pixel high
// gives a horizontal line along its top from left to right, any other a
// vertical line along its left from top to bottom (pairs of points).
std::vector<TPoint> qcGridLinePoints(const std::vector<TRect>& ALines);

// ---------------------------------------------------------------- parts

class TqcCustomGridPartPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcCustomGridPartPainter"; }
  TqcCustomGridPartViewInfo* PartViewInfo() const;
  TqcGridTableView* TableView() const;
  // A hidden part paints nothing.
  bool IsVisible() override;
  // The part's background: the view's custom draw first, then the
  // background bitmap or colour.
  void DrawBackground() override;

protected:
  // The view's custom drawing of the background; answers whether it drew.
  bool DoCustomDrawBackground();
  void FillBackground();
};

// A row of header cells: clipped to its bounds; cells before the background
// when they cover it, after it otherwise.
class TqcGridColumnContainerPainter : public TqcCustomGridPartPainter {
public:
  using TqcCustomGridPartPainter::TqcCustomGridPartPainter;
  String ClassName() const override { return "TqcGridColumnContainerPainter"; }
  TqcGridColumnContainerViewInfo* ContainerViewInfo() const;
  void Paint() override;
  virtual void DrawItems();
  virtual bool DrawItemsFirst();
};

class TqcGridHeaderPainter : public TqcGridColumnContainerPainter {
public:
  using TqcGridColumnContainerPainter::TqcGridColumnContainerPainter;
  String ClassName() const override { return "TqcGridHeaderPainter"; }
};

// The group-by box: the container, its caption while nothing is grouped and
// the connector lines between the grouped headers.
class TqcGridGroupByBoxPainter : public TqcGridColumnContainerPainter {
public:
  using TqcGridColumnContainerPainter::TqcGridColumnContainerPainter;
  String ClassName() const override { return "TqcGridGroupByBoxPainter"; }
  void Paint() override;
  void DrawContent() override;
  virtual void DrawConnectors();
};

// One header cell: the custom draw of the column and of the view, else the
// look-and-feel header with the cell's text, font, colours and state, then
// each of its areas through its own painter.
class TqcGridColumnHeaderPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridColumnHeaderPainter"; }
  TqcGridColumnHeaderViewInfo* HeaderViewInfo() const;
  void Paint() override;
  bool DoCustomDraw() override;
  virtual void DrawHeader();
  virtual void DrawAreas();
  // Normal, hot or pressed on the grid's own canvas; always normal elsewhere
  // (a drag image, the customization form's list).
  virtual TqcButtonState ButtonState();
  // Whether the cell is drawn on its grid's own canvas.
  bool IsMainCanvasInUse() const;
};

class TqcGridColumnHeaderAreaPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridColumnHeaderAreaPainter"; }
  TqcGridColumnHeaderAreaViewInfo* AreaViewInfo() const;
  void Paint() override {}
};

class TqcGridColumnHeaderSortingMarkPainter : public TqcGridColumnHeaderAreaPainter {
public:
  using TqcGridColumnHeaderAreaPainter::TqcGridColumnHeaderAreaPainter;
  String ClassName() const override { return "TqcGridColumnHeaderSortingMarkPainter"; }
  void Paint() override;
};

class TqcGridColumnHeaderFilterButtonPainter : public TqcGridColumnHeaderAreaPainter {
public:
  using TqcGridColumnHeaderAreaPainter::TqcGridColumnHeaderAreaPainter;
  String ClassName() const override { return "TqcGridColumnHeaderFilterButtonPainter"; }
  void Paint() override;
};

class TqcGridColumnHeaderGlyphPainter : public TqcGridColumnHeaderAreaPainter {
public:
  using TqcGridColumnHeaderAreaPainter::TqcGridColumnHeaderAreaPainter;
  String ClassName() const override { return "TqcGridColumnHeaderGlyphPainter"; }
  void Paint() override;
};

// The footer band (its colour and border) and its cells; also a group
// footer under a row.
class TqcGridFooterPainter : public TqcCustomGridPartPainter {
public:
  using TqcCustomGridPartPainter::TqcCustomGridPartPainter;
  String ClassName() const override { return "TqcGridFooterPainter"; }
  TqcGridFooterViewInfo* FooterViewInfo() const;
  bool IsVisible() override;
  void Paint() override;
  void DrawBackground() override;
  virtual void DrawItems();
};

class TqcGridFooterCellPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridFooterCellPainter"; }
  TqcGridColumnHeaderViewInfo* CellViewInfo() const;
  void Paint() override;
  bool DoCustomDraw() override;
};

// The filter bar: background and text in the filter-box style, then its buttons.
class TqcGridFilterPainter : public TqcCustomGridPartPainter {
public:
  using TqcCustomGridPartPainter::TqcCustomGridPartPainter;
  String ClassName() const override { return "TqcGridFilterPainter"; }
  TqcGridFilterViewInfo* FilterViewInfo() const;
  void Paint() override;
  void DrawContent() override;
  virtual void DrawButtons();
};

class TqcCustomGridFilterButtonPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcCustomGridFilterButtonPainter"; }
  TqcGridFilterButtonViewInfo* ButtonViewInfo() const;
  TqcButtonState ButtonState() const;
  bool IsVisible() override;
  void Paint() override;
  virtual void DrawButton() {}
};

class TqcGridFilterCloseButtonPainter : public TqcCustomGridFilterButtonPainter {
public:
  using TqcCustomGridFilterButtonPainter::TqcCustomGridFilterButtonPainter;
  String ClassName() const override { return "TqcGridFilterCloseButtonPainter"; }
  void DrawButton() override;
};

class TqcGridFilterActivateButtonPainter : public TqcCustomGridFilterButtonPainter {
public:
  using TqcCustomGridFilterButtonPainter::TqcCustomGridFilterButtonPainter;
  String ClassName() const override { return "TqcGridFilterActivateButtonPainter"; }
  void DrawButton() override;
};

class TqcGridFilterCustomizeButtonPainter : public TqcCustomGridFilterButtonPainter {
public:
  using TqcCustomGridFilterButtonPainter::TqcCustomGridFilterButtonPainter;
  String ClassName() const override { return "TqcGridFilterCustomizeButtonPainter"; }
  void DrawButton() override;
};

// The indicator column and its items.
class TqcGridIndicatorPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcGridIndicatorPainter"; }
  TqcGridIndicatorViewInfo* IndicatorViewInfo() const;
  bool IsVisible() override;
  void Paint() override;
};

class TqcCustomGridIndicatorItemPainter : public TqcCustomGridCellPainter {
public:
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  String ClassName() const override { return "TqcCustomGridIndicatorItemPainter"; }
  TqcCustomGridIndicatorItemViewInfo* ItemViewInfo() const;
  TqcGridTableView* TableView() const;
  void Paint() override;
  bool DoCustomDraw() override;
  virtual void DrawItem() {}
};

// A header cell without text.
class TqcGridIndicatorHeaderItemPainter : public TqcCustomGridIndicatorItemPainter {
public:
  using TqcCustomGridIndicatorItemPainter::TqcCustomGridIndicatorItemPainter;
  String ClassName() const override { return "TqcGridIndicatorHeaderItemPainter"; }
  void DrawItem() override;
};

// The indicator glyph of the row's kind.
class TqcGridIndicatorRowItemPainter : public TqcCustomGridIndicatorItemPainter {
public:
  using TqcCustomGridIndicatorItemPainter::TqcCustomGridIndicatorItemPainter;
  String ClassName() const override { return "TqcGridIndicatorRowItemPainter"; }
  void DrawItem() override;
};

// The footer colour and the footer border.
class TqcGridIndicatorFooterItemPainter : public TqcCustomGridIndicatorItemPainter {
public:
  using TqcCustomGridIndicatorItemPainter::TqcCustomGridIndicatorItemPainter;
  String ClassName() const override { return "TqcGridIndicatorFooterItemPainter"; }
  void DrawItem() override;
};

// ---------------------------------------------------------------- rows

// Each row through its own painter, then the group footers that row carries.
class TqcGridRowsPainter : public TqcCustomGridRecordsPainter {
public:
  using TqcCustomGridRecordsPainter::TqcCustomGridRecordsPainter;
  String ClassName() const override { return "TqcGridRowsPainter"; }
  void Paint() override;

protected:
  // A group footer under a row.
  virtual void DrawRowFooter(TqcGridFooterViewInfo* AFooter);
};

// ---------------------------------------------------------------- the view

class TqcGridTablePainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  String ClassName() const override { return "TqcGridTablePainter"; }
  TqcGridTableView* TableView() const;
  TqcGridTableViewInfo* TableViewInfo() const;

  void PaintContent() override;
  // The parts in order: group-by box, filter bar, indicator, header, footer.
  virtual void DrawParts();
  virtual void DrawPart(TqcCustomGridPartViewInfo* APart);
  virtual void DrawIndicator();
  virtual void DrawRecords();
  // Every grid line in one poly-polyline with a pen of the grid line colour.
  virtual void DrawGridLines();
  // The focus rectangles of the rows, which wait for the grid lines.
  virtual void DrawRecordFocusRects();

  // Moves what is painted in R of the site by DX, DY and repaints what was
  // uncovered (LeftPos and top-record changes).
  void ScrollArea(const TRect& R, int DX, int DY);
};
