// The customization form of a table view: a small tool window above the grid
// listing the columns that are not shown, so that the user drags a header
// onto it to hide its column and drags an entry back onto the header (or the
// group-by box) to show (or group by) it.
//
// - TqcCustomGridTableDragListBox: a list in the grid's look whose entries
//   start a grid drag when dragged out; each list says what an entry carries;
// - TqcCustomGridTableItemsListBox: such a list of a view's items drawn as
//   header cells, dragged out as the grid's header drag;
// - TqcGridTableColumnsListBox: that list filled with the hidden columns;
// - TqcGridTableCustomizationForm: the form, a page control with the
//   "Columns" page; a view kind adds its own pages by overriding
//   CreateControls (and RefreshLists for their lists).
//
// The table controller owns an open form (Customization); start-up routine
// qcInitializeGridTableCustomizationForm lets the controller make it.
#pragma once

#include <functional>
#include <memory>

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TqcCustomGridTableItem;
class TqcGridColumn;
class TqcGridTableController;
class TqcGridTableCustomizationForm;
class TqcGridTableView;

// ---------------------------------------------------------------- lists

// A list of the form, owner-drawn in entries of one height in the grid's look
// and sorted, whose entries are dragged out into the grid. A press on an entry
// and a move past the drag threshold (or onto another entry) starts the drag;
// each list says what its entries carry (BeginEntryDrag).
class TqcCustomGridTableDragListBox : public TListBox {
public:
  explicit TqcCustomGridTableDragListBox(TqcGridTableCustomizationForm* AForm);
  ~TqcCustomGridTableDragListBox() override;
  String ClassName() const override { return "TqcCustomGridTableDragListBox"; }

  TqcGridTableCustomizationForm* Form() const { return FForm; }
  TqcGridTableController* Controller() const;
  TqcGridTableView* GridView() const;
  TqcLookAndFeelPainterClass LookAndFeelPainter() const;
  // The entry pressed for dragging (-1: none) and where it was pressed.
  int DragAndDropItemIndex() const { return FDragAndDropItemIndex; }
  TPoint MouseDownPos() const { return FMouseDownPos; }
  // Colour, border and item height from the grid's look and font.
  virtual void Calculate();

protected:
  void CreateParams(TCreateParams& Params) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void WMCancelMode(TMessage& M) override;
  // Hands what entry AIndex stands for to the grid's drag, held at
  // AGrabOffset of an entry of ACellSize; answers whether the drag started.
  virtual bool BeginEntryDrag(int AIndex, const TPoint& AGrabOffset, const TSize& ACellSize) = 0;
  // Forgets a pressed entry (the entries are about to change).
  void ForgetPressedEntry() { FDragAndDropItemIndex = -1; }
  // The list's canvas in the grid's drawing terms.
  TqcCanvas* QcCanvas() const { return FCanvas.get(); }

private:
  // Hands the pressed entry to the grid's drag.
  void StartDrag();
  TqcGridTableCustomizationForm* FForm;
  std::unique_ptr<TqcCanvas> FCanvas;
  int FDragAndDropItemIndex = -1;
  TPoint FMouseDownPos;
};

// Entries with a view's items as their objects, sorted by caption and drawn as
// normal header cells; a dragged entry hands its item to the grid's drag.
class TqcCustomGridTableItemsListBox : public TqcCustomGridTableDragListBox {
public:
  using TqcCustomGridTableDragListBox::TqcCustomGridTableDragListBox;
  String ClassName() const override { return "TqcCustomGridTableItemsListBox"; }

  // Fills the entries again from the view, keeping the top entry and the
  // focused item where they can stay; nothing happens when they are the same.
  void RefreshItems();
  // The item of an entry.
  TqcCustomGridTableItem* ItemOf(int AIndex);
  // The entries the view gives now: captions and items, in the view's order.
  virtual void GetItems(std::vector<std::pair<String, TqcCustomGridTableItem*>>& AItems) = 0;

protected:
  void DrawItem(int Index, TRect Rect, TOwnerDrawState State) override;
  bool BeginEntryDrag(int AIndex, const TPoint& AGrabOffset, const TSize& ACellSize) override;
  // Hands the entry's item to the grid's drag, held at AGrabOffset of an
  // entry of ACellSize; answers whether the drag started.
  virtual bool BeginItemDrag(TqcCustomGridTableItem* AItem, const TPoint& AGrabOffset, const TSize& ACellSize) = 0;
};

// The columns that are neither shown nor Hidden.
class TqcGridTableColumnsListBox : public TqcCustomGridTableItemsListBox {
public:
  using TqcCustomGridTableItemsListBox::TqcCustomGridTableItemsListBox;
  String ClassName() const override { return "TqcGridTableColumnsListBox"; }
  void GetItems(std::vector<std::pair<String, TqcCustomGridTableItem*>>& AItems) override;

protected:
  bool BeginItemDrag(TqcCustomGridTableItem* AItem, const TPoint& AGrabOffset, const TSize& ACellSize) override;
};

using TqcCustomGridTableItemsListBoxClass =
    std::function<TqcCustomGridTableItemsListBox*(TqcGridTableCustomizationForm* AForm)>;

// ---------------------------------------------------------------- form

class TqcGridTableCustomizationForm : public TForm {
public:
  // Caption "Customization", a sizeable tool window in the grid's font,
  // owned by the grid's window so that it floats above it. The controls come
  // from Initialize (virtual calls reach a descendant only after its constructor).
  explicit TqcGridTableCustomizationForm(TqcGridTableController* AController);
  ~TqcGridTableCustomizationForm() override;
  String ClassName() const override { return "TqcGridTableCustomizationForm"; }

  // Creates the controls and fills the lists (the factory calls it).
  void Initialize();

  TqcGridTableController* Controller() const { return FController; }
  TqcGridTableView* GridView() const;
  TPageControl* PageControl() const { return FPageControl; }
  TTabSheet* ColumnsPage() const { return FColumnsPage; }
  TqcCustomGridTableItemsListBox* ColumnsListBox() const { return FColumnsListBox; }
  // The space around the page control: the text height of "Qq" in the
  // form's font divided by 6; twice that spaces descendants' controls.
  int Margin() const { return FMargin; }
  int WideMargin() const { return FWideMargin; }

  // Operations a view kind overrides, in this order.
  virtual void CalculateConsts();
  virtual void CreateColumnsListBox();
  virtual TTabSheet* ActivePage() const;
  virtual TqcCustomGridTableItemsListBoxClass GetColumnsListBoxClass();
  virtual TRect GetPageControlBounds();
  virtual TRect GetContentBounds() { return GetPageControlBounds(); }
  virtual void CreateColumnsPage();
  // Fills every list again (the view's column set changed).
  virtual void RefreshLists();

  // A page of the page control with the caption, its tab shown as AVisible.
  TTabSheet* CreatePage(const String& ACaption, bool AVisible);

protected:
  // The page control and the pages with their lists.
  virtual void CreateControls();
  void CreateParams(TCreateParams& Params) override;
  void DoClose(TCloseAction& Action) override;
  void CMRelease(TMessage& M) override;

private:
  TqcGridTableController* FController;
  TPageControl* FPageControl = nullptr;
  TTabSheet* FColumnsPage = nullptr;
  TqcCustomGridTableItemsListBox* FColumnsListBox = nullptr;
  int FMargin = 0;
  int FWideMargin = 0;
};

// Makes a form of class T for a controller and builds its controls.
template <class T>
T* qcCreateGridTableCustomizationForm(TqcGridTableController* AController) {
  auto* form = new T(AController);
  try {
    form->Initialize();
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

// Fills an open form of the view again when its lists would change (the
// view calls it after a column's visibility, place, grouping or caption
// changed, or a column left).
void qcGridTableRefreshCustomizationForm(TqcGridTableView* AView);

// Lets the table controller make its customization form.
void qcInitializeGridTableCustomizationForm();

// The form's caption and its columns page's.
extern const char* const sqcGridCustomizationFormCaption;
extern const char* const sqcGridCustomizationFormColumnsPageCaption;
