// The input side of the table view:
//
// - the hit tests of its parts (group-by box, column headers and their
//   sizing edges and filter buttons, footer and group footers with their
//   cells, the filter bar and its buttons, the indicator with its row items
//   and row sizing edges, the level indent left of rows, the customization
//   form and the header band), each with its fixed code;
// - TqcGridTableController: the table view's keys on top of the table-like
//   controller (cells of the focused row with Left and Right, Home and End,
//   horizontal scrolling), the horizontal offset of the columns (LeftPos),
//   both scroll bars, and the mouse on the headers: sorting by a click,
//   moving, grouping and hiding columns by dragging their headers, sizing
//   columns and rows, and scrolling while something is dragged near an edge;
// - the drag objects of those drags (grid/qcGridTableDragObjects.cpp).
#pragma once

#include <memory>

#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableController.h"
#include "platform/gui/ScreenOverlay.h"

class TCustomForm;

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
  // The moving object when the column can be moved.
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
  TqcGridColumn* Column = nullptr;
  int ColumnContainerKind = cckHeader;
};

class TqcGridColumnHeaderHorzSizingEdgeHitTest : public TqcGridColumnHeaderHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderHorzSizingEdgeHitTest, 203)
public:
  TCursor Cursor() override { return crqcHorzSize; }
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TqcGridColumnHeaderFilterButtonHitTest : public TqcGridColumnHeaderHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderFilterButtonHitTest, 204)
public:
  // The button opens the filter drop-down; it never starts a drag.
  TqcDragAndDropObjectClass DragAndDropObjectClass() override { return nullptr; }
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
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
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

// ---------------------------------------------------------------- drag objects

class TqcGridTableController;

// Where a dragged column header would land.
enum TqcGridColumnMovingDestination : uint8_t { cmdNone, cmdHeader, cmdGroupByBox, cmdCustomizationForm };

// Pixels the column header drop zone and the drag-scroll bands reach.
constexpr int qcGridDragScrollBand = 15;
constexpr int qcGridDragScrollInterval = 35;

// Base of the table view's drag objects. They keep what they drag (a column,
// a record index), never a cell of the layout, so the view may lay itself out
// again while the drag runs.
class TqcGridTableDragObject : public TqcCustomGridDragAndDropObject {
public:
  explicit TqcGridTableDragObject(TqcControl* AControl) : TqcCustomGridDragAndDropObject(AControl) {}
  String ClassName() const override { return "TqcGridTableDragObject"; }
  TqcGridSite* Site() const;
  TqcGridTableView* GridView() const;
  TqcGridTableController* Controller() const;
  TqcGridTableViewInfo* ViewInfo() const;
  // Takes what the press at P (site coordinates) hit.
  virtual void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) { (void)P, (void)AHitTest; }
  // The column it carries (the controller cancels the drag when it goes).
  virtual TqcGridColumn* DraggedColumn() const { return nullptr; }

protected:
  void BeginDragAndDrop() override;
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
};

// An image of what is dragged follows the pointer at the offset it was
// grabbed at; two arrows, top-most shaped windows, mark the drop place.
class TqcCustomGridMovingObject : public TqcGridTableDragObject {
public:
  explicit TqcCustomGridMovingObject(TqcControl* AControl);
  ~TqcCustomGridMovingObject() override;
  String ClassName() const override { return "TqcCustomGridMovingObject"; }
  void ShowDragImage() override;
  void HideDragImage() override;

  // Where the pointer holds the image, and the image's size.
  TPoint DragImageOffset;
  TSize DragImageSize;
  const TDragImageWindow& DragImage() const { return FDragImage; }
  // 0: above (or left of) the drop line, 1: below (or right of) it.
  const TDragImageWindow& Arrow(int AIndex) const { return FArrows[AIndex ? 1 : 0]; }
  // The arrows' boxes in site coordinates (empty while hidden).
  TRect ArrowBounds(int AIndex) const { return FArrowBounds[AIndex ? 1 : 0]; }

  // The 7 points of an arrow in its box (11 x 9, or 9 x 11 when AVertical),
  // pointing down (AFirst, above the line) or up; pointing right or left
  // when AVertical.
  static std::vector<TPoint> ArrowPoints(bool AVertical, bool AFirst);
  static constexpr TColor ArrowColor = 0x00FF00;

protected:
  void BeginDragAndDrop() override;
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  TCursor GetDragAndDropCursor(bool Accepted) override;
  virtual void PaintDragImage(TqcCanvas* ACanvas, const TRect& R) = 0;
  // The drop line in site coordinates (a vertical line for containers laid
  // out horizontally); False: no arrows.
  virtual bool GetArrowsLine(TRect& ALine, bool& AVertical) {
    (void)ALine, (void)AVertical;
    return false;
  }
  void UpdateArrows();
  void HideArrows();

private:
  void MoveDragImage(const TPoint& P);
  TDragImageWindow FDragImage;
  TDragImageWindow FArrows[2];
  TRect FArrowBounds[2];
  TRect FShownLine;
  bool FImageHidden = false;
};

// Dragging a column header: from the header, the group-by box or the
// customization form to one of them, or off the grid.
class TqcGridColumnHeaderMovingObject : public TqcCustomGridMovingObject {
public:
  using TqcCustomGridMovingObject::TqcCustomGridMovingObject;
  String ClassName() const override { return "TqcGridColumnHeaderMovingObject"; }
  void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) override;
  // A drag of AColumn from AContainerKind, held at AGrabOffset of a header
  // cell of ACellSize.
  void InitColumn(TqcGridColumn* AColumn, int AContainerKind, const TPoint& AGrabOffset, const TSize& ACellSize);
  TqcGridColumn* DraggedColumn() const override { return FColumn; }
  TqcGridColumn* Column() const { return FColumn; }
  int SourceKind() const { return FSourceKind; }
  TqcGridColumnMovingDestination Destination() const { return FDestination; }
  int DestinationIndex() const { return FDestinationIndex; }
  // Whether dropping now would change something.
  bool CanDrop();
  // Whether taking the column out of where it came from is allowed.
  bool CanRemove();

protected:
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  void PaintDragImage(TqcCanvas* ACanvas, const TRect& R) override;
  bool GetArrowsLine(TRect& ALine, bool& AVertical) override;

private:
  void FindDestination(const TPoint& P);
  bool IsValidDestination();
  void Drop();
  TqcGridColumn* FColumn = nullptr;
  int FSourceKind = cckHeader;
  TqcGridColumnMovingDestination FDestination = cmdNone;
  int FDestinationIndex = -1;
};

// A line marks the new size while an edge is dragged: a top-most window of
// its own, shown while the object is clean (not dirty).
class TqcCustomGridSizingObject : public TqcGridTableDragObject {
public:
  using TqcGridTableDragObject::TqcGridTableDragObject;
  String ClassName() const override { return "TqcCustomGridSizingObject"; }
  bool GetImmediateStart() override { return true; }
  void ShowDragImage() override { SetDirty(false); }
  void HideDragImage() override { SetDirty(true); }
  int OriginalSize() const { return FOriginalSize; }
  int CurrentSize() const { return FCurrentSize; }
  // The line in site coordinates, and where it shows on the screen (empty while hidden).
  virtual TRect SizingMarkBounds() = 0;
  TRect SizingMarkScreenBounds() const;
  static constexpr int SizingMarkWidth = 2;

protected:
  void BeginDragAndDrop() override;
  void DirtyChanged() override;
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  // The size the pointer asks for, passed through the element's check.
  virtual int CheckSize(int ASize) { return ASize; }
  // The pointer's travel along the sizing direction.
  virtual int Travel(const TPoint& AFrom, const TPoint& ATo) = 0;
  int FOriginalSize = 0;
  int FCurrentSize = 0;

private:
  TPoint FStartPos;
  TDragImageWindow FMark;
  TSize FMarkSize;
};

class TqcCustomGridColumnSizingObject : public TqcCustomGridSizingObject {
public:
  using TqcCustomGridSizingObject::TqcCustomGridSizingObject;
  String ClassName() const override { return "TqcCustomGridColumnSizingObject"; }
  void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) override;
  TqcGridColumn* DraggedColumn() const override { return FColumn; }
  TqcGridColumn* Column() const { return FColumn; }

protected:
  TqcGridColumn* FColumn = nullptr;
};

class TqcGridColumnHorzSizingObject : public TqcCustomGridColumnSizingObject {
public:
  using TqcCustomGridColumnSizingObject::TqcCustomGridColumnSizingObject;
  String ClassName() const override { return "TqcGridColumnHorzSizingObject"; }
  TRect SizingMarkBounds() override;

protected:
  void BeginDragAndDrop() override;
  void EndDragAndDrop(bool Accepted) override;
  int CheckSize(int ASize) override;
  int Travel(const TPoint& AFrom, const TPoint& ATo) override { return ATo.X - AFrom.X; }
};

class TqcGridRowSizingObject : public TqcCustomGridSizingObject {
public:
  using TqcCustomGridSizingObject::TqcCustomGridSizingObject;
  String ClassName() const override { return "TqcGridRowSizingObject"; }
  void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) override;
  int RecordIndex() const { return FRecordIndex; }
  TRect SizingMarkBounds() override;

protected:
  void BeginDragAndDrop() override;
  void EndDragAndDrop(bool Accepted) override;
  int CheckSize(int ASize) override;
  int Travel(const TPoint& AFrom, const TPoint& ATo) override { return ATo.Y - AFrom.Y; }

private:
  class TqcCustomGridRowViewInfo* RowViewInfo() const;
  int FRecordIndex = -1;
  bool FGroupRow = false;
};

// ---------------------------------------------------------------- extensions

// What other units of the grid add to the table controller (the column filter
// drop-down, the filter bar's buttons, the customization form), filled by
// their start-up routines; each may stay empty.
struct TqcGridTableControllerExtensions {
  // A left press on a column header's filter button.
  void (*FilterButtonPressed)(TqcGridTableController* AController, TqcGridColumn* AColumn) = nullptr;
  // A left click (press and release on the same button) on a filter bar
  // button: its hit-test code (210 activate, 211 close, 212 customize).
  void (*FilterBarButtonClicked)(TqcGridTableController* AController, int AHitTestCode) = nullptr;
  // Makes the customization form of a controller (the controller owns it while open).
  TCustomForm* (*CreateCustomizationForm)(TqcGridTableController* AController) = nullptr;
};
TqcGridTableControllerExtensions& qcGridTableControllerExtensions();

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
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoCancelMode() override;
  void FocusLost() override;
  void AfterLayoutChanged() override;

  // The site's own drags: a header to move, an edge to size.
  bool StartDragAndDrop(const TPoint& P) override;
  TqcDragAndDropObjectClass GetDragAndDropObjectClass() override;
  // The drag running on the site, or none.
  TqcGridTableDragObject* DragAndDropObject() const;
  // Starts dragging a column's header from outside the site (the
  // customization form's list: AContainerKind cckCustomizationForm); the drag
  // runs on the site, which takes the mouse. AGrabOffset: where the pointer
  // holds a header cell of ACellSize. Answers whether it started.
  bool BeginColumnDrag(TqcGridColumn* AColumn, int AContainerKind, const TPoint& AGrabOffset, const TSize& ACellSize);
  // Ends the running drag with nothing changed.
  void CancelDragAndDrop();

  // Scrolling while something is dragged: within qcGridDragScrollBand pixels
  // of the data area's left or right edge the columns scroll 10 pixels each
  // qcGridDragScrollInterval milliseconds.
  void CheckDragAndDropScrolling(const TPoint& P);
  void StopDragAndDropScrolling();
  TqcGridScrollDirection DragAndDropScrollDirection() const { return FDragAndDropScrollDirection; }
  TTimer* DragAndDropScrollTimer() const { return FDragAndDropScrollTimer.get(); }

  // The customization form: switching it on makes the form (through the
  // extension) at its last bounds, the first time 180 x 300 at the grid's
  // bottom-right corner; switching it off frees it and keeps its bounds.
  bool Customization() const { return FCustomizationForm != nullptr; }
  void SetCustomization(bool Value);
  TCustomForm* CustomizationForm() const { return FCustomizationForm.get(); }
  const TRect& CustomizationFormBounds() const { return FCustomizationFormBounds; }
  // Whether a screen point lies over the open customization form.
  bool IsPointInCustomizationForm(const TPoint& AScreenPos);

  // The column filter drop-down, kept once made (owned; its unit sets it).
  TObject* FilterPopup() const { return FFilterPopup.get(); }
  void SetFilterPopup(TObject* Value);

  // The horizontal offset of the columns in pixels, kept within
  // 0 .. content width - visible width.
  int LeftPos() const { return FLeftPos; }
  void SetLeftPos(int Value);
  // Moves LeftPos so that the column's header cell lies inside the data
  // area (its left edge wins over its right edge).
  virtual void MakeItemVisible(TqcCustomGridTableItem* AItem);
  // The widths LeftPos is kept within.
  int ContentWidth();
  int VisibleWidth();

  // The column whose header is held down, and the one being sized (read by
  // the layout to draw their states).
  TqcGridColumn* PressedColumn() const { return FPressedColumn; }
  void SetPressedColumn(TqcGridColumn* Value);
  TqcGridColumn* SizingColumn() const { return FSizingColumn; }
  void SetSizingColumn(TqcGridColumn* Value) { FSizingColumn = Value; }
  // Whether a click on the column's header sorts: the editor allows sorting,
  // its Options.Sorting and the view's ColumnSorting are on.
  bool CanSortByClick(TqcGridColumn* AColumn);
  // The sort of a click on AColumn's header (Shift adds or toggles, Ctrl
  // removes), in one update of the data.
  void SortByClick(TqcGridColumn* AColumn, TShiftState AShift);

  // The scroll bars: the horizontal one over the content width with the
  // visible width as page, the vertical one over the records with the
  // visible rows as page; a wheel notch comes as the system's line steps.
  void UpdateScrollBars();
  void InitScrollBarsParameters() override;
  void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) override;

  // A column leaves the view: the controller forgets it (a drag of it ends
  // with nothing changed). A column being destroyed comes through ItemRemoved.
  void ColumnRemoved(TqcGridColumn* AColumn);
  void ItemRemoved(TqcCustomGridTableItem* AItem) override;

protected:
  // The previous or next cell of the focused row; answers whether it moved.
  bool FocusNextCellInRow(bool AForward);

private:
  void DragAndDropScrollTimerFired();
  bool CanDragAndDropScroll(TqcGridScrollDirection ADirection);

  int FLeftPos = 0;
  TqcGridColumn* FPressedColumn = nullptr;
  TqcGridColumn* FSizingColumn = nullptr;
  // The drag object class the last press chose.
  TqcDragAndDropObjectClass FDragAndDropObjectClass;
  TqcGridScrollDirection FDragAndDropScrollDirection = gsdNone;
  std::unique_ptr<TTimer> FDragAndDropScrollTimer;
  bool FInDragAndDropScrollTick = false;
  std::unique_ptr<TCustomForm> FCustomizationForm;
  TRect FCustomizationFormBounds;
  std::unique_ptr<TObject> FFilterPopup;
  // The hit-test code of the filter bar button the left press went down on
  // (0: none), for its click.
  int FPressedFilterBarButton = 0;
};
