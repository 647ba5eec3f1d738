// The input side of the banded table view:
//
// - the hit tests of its header: a column header's vertical sizing edge
//   (251), a band (252), a band header (253) and its sizing edge (254);
// - the drag objects: a column header moved into any band, row and place
//   (new rows included), a band header moved among the bands of its fixed
//   kind or onto the customization form, a band sized, a column sized
//   vertically in whole lines;
// - TqcGridBandedTableController: the pressed band, the band and column
//   being sized, keyboard focus across bands and rows (Tab order, Up and
//   Down between rows with CellSelect);
// - the customization form with its "Bands" page.
#pragma once

#include <memory>

#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridTableCustomizationForm.h"
#include "grid/qcGridTableViewController.h"

// ---------------------------------------------------------------- hit tests

class TqcGridColumnHeaderVertSizingEdgeHitTest : public TqcGridColumnHeaderHitTest {
  QC_GRID_HITTEST(TqcGridColumnHeaderVertSizingEdgeHitTest, 251)
public:
  TCursor Cursor() override { return crqcVertSize; }
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TqcGridBandHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridBandHitTest, 252)
public:
  TqcGridBandedTableView* BandedView() const { return dynamic_cast<TqcGridBandedTableView*>(GridView); }
  TqcGridBand* Band = nullptr;
  // From the customization form's bands list, not the view.
  bool FromCustomizationForm = false;
  // The visible band row under the point: -1 none, the row count below the last row.
  int VisibleRowIndex = -1;
};

class TqcGridBandHeaderHitTest : public TqcGridBandHitTest {
  QC_GRID_HITTEST(TqcGridBandHeaderHitTest, 253)
public:
  // The moving object while the band can move.
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
};

class TqcGridBandHeaderSizingEdgeHitTest : public TqcGridBandHitTest {
  QC_GRID_HITTEST(TqcGridBandHeaderSizingEdgeHitTest, 254)
public:
  TCursor Cursor() override { return crqcHorzSize; }
  TqcDragAndDropObjectClass DragAndDropObjectClass() override;
};

// ---------------------------------------------------------------- drop zones

// Where a dragged column would land in the header: before the visible column
// ColIndex of visible row RowIndex of a band, or (no Column) in a new row
// inserted at visible row index RowIndex.
struct TqcGridBandedColumnContainerZone {
  int Column = -1;  // the view index of the column under the pointer; -1: a new-row zone
  TqcGridBand* Band = nullptr;
  int RowIndex = -1;
  int ColIndex = -1;
  bool IsNewRow() const { return Column < 0; }
  bool operator==(const TqcGridBandedColumnContainerZone& O) const {
    return Column == O.Column && Band == O.Band && RowIndex == O.RowIndex && ColIndex == O.ColIndex;
  }
};

// ---------------------------------------------------------------- drag objects

class TqcGridBandedTableController;

// A column header dragged: into the header it lands in a band, row and place.
class TqcGridBandedColumnHeaderMovingObject : public TqcGridColumnHeaderMovingObject {
public:
  using TqcGridColumnHeaderMovingObject::TqcGridColumnHeaderMovingObject;
  String ClassName() const override { return "TqcGridBandedColumnHeaderMovingObject"; }
  TqcGridBandedColumn* BandedColumn() const;
  TqcGridBandedTableView* BandedView() const;
  // The zone under P (false: none), whether the header's band rules accept
  // it, and whether dropping there changes something.
  bool GetZone(const TPoint& P, TqcGridBandedColumnContainerZone& AZone);
  bool IsZoneAccepted(const TqcGridBandedColumnContainerZone& AZone);
  bool IsZoneChange(const TqcGridBandedColumnContainerZone& AZone);
  const TqcGridBandedColumnContainerZone& Zone() const { return FZone; }
  bool HasZone() const { return FHasZone; }

protected:
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  bool GetArrowsLine(TRect& ALine, bool& AVertical) override;

private:
  // The column goes to the zone's band, row (a new one for a new-row zone) and place.
  void DropOnHeader();
  bool FHasZone = false;
  TqcGridBandedColumnContainerZone FZone;
};

// A band header dragged to another place among the bands of its fixed kind,
// or onto the customization form to hide the band.
class TqcGridBandHeaderMovingObject : public TqcCustomGridMovingObject {
public:
  using TqcCustomGridMovingObject::TqcCustomGridMovingObject;
  String ClassName() const override { return "TqcGridBandHeaderMovingObject"; }
  void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) override;
  // A drag of ABand held at AGrabOffset of a header cell of ACellSize.
  void InitBand(TqcGridBand* ABand, bool AFromCustomizationForm, const TPoint& AGrabOffset, const TSize& ACellSize);
  TqcGridBand* Band() const { return FBand; }
  TqcGridBandedTableView* BandedView() const;
  bool FromCustomizationForm() const { return FFromCustomizationForm; }
  bool OverCustomizationForm() const { return FOverCustomizationForm; }
  // The insertion index among the visible bands (-1: none).
  int DestinationIndex() const { return FDestinationIndex; }
  // The insertion index under P (-1: none).
  int FindDestination(const TPoint& P);
  bool IsValidDestination();
  bool CanRemove();
  bool CanDrop();

protected:
  void BeginDragAndDrop() override;
  void DragAndDrop(const TPoint& P, bool& Accepted) override;
  void EndDragAndDrop(bool Accepted) override;
  void PaintDragImage(TqcCanvas* ACanvas, const TRect& R) override;
  bool GetArrowsLine(TRect& ALine, bool& AVertical) override;

private:
  void Drop();
  TqcGridBand* FBand = nullptr;
  bool FFromCustomizationForm = false;
  bool FOverCustomizationForm = false;
  int FDestinationIndex = -1;
};

// A band's right edge dragged: its width between its minimum and maximum.
class TqcGridBandSizingObject : public TqcCustomGridSizingObject {
public:
  using TqcCustomGridSizingObject::TqcCustomGridSizingObject;
  String ClassName() const override { return "TqcGridBandSizingObject"; }
  void InitFromHitTest(const TPoint& P, TqcCustomGridHitTest* AHitTest) override;
  TqcGridBand* Band() const { return FBand; }
  TRect SizingMarkBounds() override;

protected:
  void BeginDragAndDrop() override;
  void EndDragAndDrop(bool Accepted) override;
  int CheckSize(int ASize) override;
  int Travel(const TPoint& AFrom, const TPoint& ATo) override { return ATo.X - AFrom.X; }

private:
  TqcGridBand* FBand = nullptr;
};

// A column header's bottom edge dragged: its height in whole lines.
class TqcGridColumnVertSizingObject : public TqcCustomGridColumnSizingObject {
public:
  using TqcCustomGridColumnSizingObject::TqcCustomGridColumnSizingObject;
  String ClassName() const override { return "TqcGridColumnVertSizingObject"; }
  TqcGridBandedColumn* BandedColumn() const;
  TRect SizingMarkBounds() override;
  // The height snapped to whole lines: height / line height rounded (halves
  // away from zero), at least 1, times the line height (at least 1).
  static int SnapToLines(int AHeight, int ALineHeight);

protected:
  void BeginDragAndDrop() override;
  void EndDragAndDrop(bool Accepted) override;
  int CheckSize(int ASize) override;
  int Travel(const TPoint& AFrom, const TPoint& ATo) override { return ATo.Y - AFrom.Y; }

private:
  int LineHeight();
};

// ---------------------------------------------------------------- controller

class TqcGridBandedTableController : public TqcGridTableController {
public:
  explicit TqcGridBandedTableController(TqcCustomGridView* AGridView);
  ~TqcGridBandedTableController() override;
  String ClassName() const override { return "TqcGridBandedTableController"; }
  TqcGridBandedTableView* BandedView() const;

  // The band whose header the left button went down on (its header and the
  // previous one's are repainted when it changes).
  TqcGridBand* PressedBand() const { return FPressedBand; }
  void SetPressedBand(TqcGridBand* Value);
  // Set by the sizing objects for the length of their drag (the layout reads them).
  TqcGridBand* SizingBand() const { return FSizingBand; }
  void SetSizingBand(TqcGridBand* Value);
  TqcGridBandedColumn* VertSizingColumn() const { return FVertSizingColumn; }
  void SetVertSizingColumn(TqcGridBandedColumn* Value);
  // Whether a column header is being dragged (the layout reaches below the
  // rows of a band then).
  bool IsColumnDragging() const;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoCancelMode() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoKeyDown(Word& Key, TShiftState Shift) override;

  bool StartDragAndDrop(const TPoint& P) override;
  TqcDragAndDropObjectClass GetDragAndDropObjectClass() override;
  // Starts dragging a band's header from outside the site (the bands list of
  // the customization form); answers whether the drag started.
  bool BeginBandDrag(TqcGridBand* ABand, bool AFromCustomizationForm, const TPoint& AGrabOffset,
                     const TSize& ACellSize);

  // The visible columns in keyboard order from AColumn (none: from the
  // start, or the end going backward), stopping when one repeats.
  std::vector<TqcGridBandedColumn*> NavigationOrder(TqcGridBandedColumn* AColumn, bool AForward);
  int FindNextItem(int AFocusedItemIndex, bool AGoForward, bool AGoOnCycle, bool& ACycleChanged) override;
  // The columns of the focused column's band at the same visible place, one
  // per visible row (the last one of a shorter row).
  std::vector<TqcGridBandedColumn*> VerticalCandidates(TqcGridBandedColumn* AColumn);

  // A column or band leaves: the controller forgets it.
  void ItemRemoved(TqcCustomGridTableItem* AItem) override;
  void BandRemoved(TqcGridBand* ABand);

  // Brings a column of an unfixed band into the scrolling area between the
  // fixed bands (its left edge wins over its right edge); a column of a
  // fixed band is always in view and scrolls nothing.
  void MakeItemVisible(TqcCustomGridTableItem* AItem) override;

protected:
  // The newly focused column comes into view.
  void FocusedItemChanged(TqcCustomGridTableItem* APrevItem) override;

private:
  // Up and Down inside the focused record; answers whether the focus moved.
  bool FocusColumnVertically(bool ADown);
  void InvalidateBandHeader(TqcGridBand* ABand);
  TqcGridBand* FPressedBand = nullptr;
  TqcGridBand* FSizingBand = nullptr;
  TqcGridBandedColumn* FVertSizingColumn = nullptr;
  // The drag object class the last press (or a band drag) chose, when it is one of this unit's.
  TqcDragAndDropObjectClass FBandedObjectClass;
};

// ---------------------------------------------------------------- customization form

// The bands that are neither shown nor Hidden, by caption; dragging an entry
// starts a band move from the form.
class TqcGridBandedTableBandsListBox : public TqcCustomGridTableDragListBox {
public:
  explicit TqcGridBandedTableBandsListBox(class TqcGridBandedTableCustomizationForm* AForm);
  ~TqcGridBandedTableBandsListBox() override;
  String ClassName() const override { return "TqcGridBandedTableBandsListBox"; }
  TqcGridBandedTableCustomizationForm* BandedForm() const { return FBandedForm; }
  TqcGridBand* BandOf(int AIndex);
  // Fills the entries again from the view when they differ.
  void RefreshItems();

protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  bool BeginEntryDrag(int AIndex, const TPoint& AGrabOffset, const TSize& ACellSize) override;

private:
  TqcGridBandedTableCustomizationForm* FBandedForm;
};

class TqcGridBandedTableCustomizationForm : public TqcGridTableCustomizationForm {
public:
  using TqcGridTableCustomizationForm::TqcGridTableCustomizationForm;
  String ClassName() const override { return "TqcGridBandedTableCustomizationForm"; }
  TqcGridBandedTableView* BandedView() const;
  TTabSheet* BandsPage() const { return FBandsPage; }
  TqcGridBandedTableBandsListBox* BandsListBox() const { return FBandsListBox; }
  void RefreshLists() override;
  // Shows the bands page (a band drag began).
  void ActivateBandsPage();

protected:
  void CreateControls() override;

private:
  TTabSheet* FBandsPage = nullptr;
  TqcGridBandedTableBandsListBox* FBandsListBox = nullptr;
};

// The "Bands" page's caption.
extern const char* const sqcGridBandsPageCaption;

// Lets banded controllers make their customization form (called by the view unit's start-up).
void qcInitializeGridBandedTableController();
