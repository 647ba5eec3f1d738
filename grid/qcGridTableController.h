// The input side of every table-like view:
//
// - TqcGridEditingController: one in-place editor at a time, taken from a
//   cache keyed by properties object (moving along a column reuses one
//   window); decides when it is made, where it sits, which value it shows,
//   which keys it keeps and when its value goes back to the record;
// - TqcCustomGridTableController: the focused item and the top visible
//   record, focus moves between records and items, the selection rules of
//   keyboard and mouse, incremental search, deleting and inserting from the
//   keyboard, scrolling (also while dragging) and delayed editing.
//
// Records, their focus and their selection live in the data controller; the
// controllers tell it what to do and keep the view in step.
#pragma once

#include <memory>

#include "grid/qcGridCustomView.h"

class TqcCustomEdit;
class TqcCustomEditProperties;
class TqcInplaceEditList;
class TqcCustomGridTableView;
class TqcCustomGridTableItem;
class TqcCustomGridRecord;
class TqcCustomGridTableController;
class TqcGridDataController;
class TqcCustomGridTableViewInfo;

// What a data cell answers the editing controller: where an editor goes, and
// the cell's part in preparing one. Cells without it give their content
// bounds and nothing else.
class IqcGridTableEditCell {
public:
  virtual ~IqcGridTableEditCell() = default;
  virtual TRect GetEditBounds() = 0;
  // Editing started in the cell (it stops drawing its own value).
  virtual void EditingStarted() {}
  // Gives the editor the cell's look (colours, font, edit style).
  virtual void PrepareEdit(TqcCustomEdit* AEdit) { (void)AEdit; }
  // What the cell found at its last press, before the press was handled:
  // whether a left press there opens the editor, and whether it landed on one
  // of the cell's edit buttons. Asking forgets it, so a later press on another
  // part of the view never reads a stale answer.
  virtual bool TakeEditOnPress(bool& AOnEditButton) {
    AOnEditButton = false;
    return false;
  }
};

// ---------------------------------------------------------------- editing controller

class TqcGridEditingController : public TObject {
public:
  explicit TqcGridEditingController(TqcCustomGridTableController* AController);
  ~TqcGridEditingController() override;
  String ClassName() const override { return "TqcGridEditingController"; }

  // Virtual operations, in the order views know them.
  // The view is about to lay out: the editor waits out of sight (it would
  // show at a stale place meanwhile) and goes back after the calculation.
  virtual void BeforeViewInfoCalculate();
  virtual void ResetPosition() { FPositionKnown = false; }
  virtual bool CanRemoveEditFocus();
  virtual bool CanInitEditing();
  virtual bool NeedsEditorOnDemand();
  virtual void InitEdit();
  // Answers whether the editor may now be activated.
  virtual bool PrepareEdit(TqcCustomGridTableItem* AItem, bool AOnMouseEvent);
  // The editor's handlers.
  virtual void EditAfterKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  virtual void EditChanged(TObject* Sender);
  virtual bool EditUpdatingValue() { return FUpdatingValue; }
  virtual void EditExit(TObject* Sender);
  virtual void EditFocusChanged(TObject* Sender);
  virtual void EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  virtual void EditPostEditValue(TObject* Sender);
  virtual void EditValueChanged(TObject* Sender);
  // Ends editing. With AAccept the editor validates first; when it refuses,
  // nothing changes (the editor keeps its text and the focus) and the answer
  // is False; a refusal with an error text raises it.
  virtual bool HideEdit(bool AAccept);
  virtual void RemoveEdit(TqcCustomEditProperties* AProperties);

  TqcCustomGridTableController* Controller() const { return FController; }
  TqcCustomGridTableView* GridView() const;
  TqcCustomEdit* Edit() const { return FEdit; }
  TqcInplaceEditList* EditList() const { return FEditList.get(); }
  TqcCustomGridTableItem* EditingItem() const { return FEditingItem; }
  void SetEditingItem(TqcCustomGridTableItem* Value);
  bool IsEditing() const { return FEditingItem != nullptr; }
  bool Hiding() const { return FHiding; }
  bool Preparing() const { return FPreparing; }
  bool PositionPending() const { return FPositionPending; }
  bool PositionKnown() const { return FPositionKnown; }

  // Null: the focused item.
  void ShowEdit(TqcCustomGridTableItem* AItem = nullptr);
  void ShowEditByKey(TqcCustomGridTableItem* AItem, char32_t Key);
  void ShowEditByMouse(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y);
  // A press on an edit button of an item that takes no focus but shows its
  // buttons in every record: its editor opens all the same (a read-only
  // pop-up column is used through its button alone), the focused item stays.
  void ShowEditByButtonPress(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y);
  // Whether AItem is one such item whose editor a button press may open.
  bool CanEditByButtonPress(TqcCustomGridTableItem* AItem);
  void UpdateEditValue();
  void UpdateValue();
  // Puts the editor on its cell's bounds (after a calculation that moved it).
  void UpdateEditPosition();
  // Editing of AItem starts when the double-click time has passed.
  void StartShowTimer(TqcCustomGridTableItem* AItem);
  void StopShowTimer();
  TTimer* ShowTimer() const { return FShowTimer.get(); }
  TqcCustomGridTableItem* ShowTimerItem() const { return FShowTimerItem; }

private:
  void AttachHandlers();
  void DetachHandlers();
  void PlaceEdit();
  TRect GetCellEditBounds(TqcCustomGridCellViewInfo* ACell);
  void ShowTimerFired();

  TqcCustomGridTableController* FController;
  TqcCustomEdit* FEdit = nullptr;
  bool FHiding = false;
  TqcCustomGridTableItem* FEditingItem = nullptr;
  bool FChangingItem = false;
  std::unique_ptr<TqcInplaceEditList> FEditList;
  bool FPreparing = false;
  std::unique_ptr<TTimer> FShowTimer;
  TqcCustomGridTableItem* FShowTimerItem = nullptr;
  // Hands the press to the prepared editor (a button drops its pop-up down).
  void ActivateByMouse(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y);
  // The item a button press is opening without focusing it, while it does.
  TqcCustomGridTableItem* FButtonPressItem = nullptr;
  bool FPositionPending = false;
  bool FUpdatingValue = false;
  bool FPositionKnown = false;
  TNotifyEvent FSavedOnChange;
  TNotifyEvent FSavedOnEditValueChanged;
  // The properties whose handlers were saved (they get them back).
  TqcCustomEditProperties* FSavedProperties = nullptr;
};

using TqcGridEditingControllerClass = std::function<TqcGridEditingController*(TqcCustomGridTableController*)>;

// ---------------------------------------------------------------- table controller

// Holds a view pointer that the view clears when it is destroyed, so a
// handler can tell whether an event destroyed the view.
class TqcGridViewWatch {
public:
  explicit TqcGridViewWatch(TqcCustomGridView* AView) : FView(AView) {
    if (FView) FView->AddLink(&FView);
  }
  ~TqcGridViewWatch() {
    if (FView) FView->RemoveLink(&FView);
  }
  TqcGridViewWatch(const TqcGridViewWatch&) = delete;
  TqcGridViewWatch& operator=(const TqcGridViewWatch&) = delete;
  bool Gone() const { return FView == nullptr; }

private:
  TqcCustomGridView* FView;
};

enum TqcGridScrollDirection : uint8_t { gsdNone, gsdUp, gsdDown, gsdLeft, gsdRight };

// A record under a drag whose expand button opens it after the grid's wait.
class TqcGridDragOpenInfoExpand : public TqcCustomGridDragOpenInfo {
public:
  explicit TqcGridDragOpenInfoExpand(TqcCustomGridRecord* ARecord) : GridRecord(ARecord) {}
  String ClassName() const override { return "TqcGridDragOpenInfoExpand"; }
  bool IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const override;
  void Run() override;
  TqcCustomGridRecord* GridRecord;
};

class TqcCustomGridTableController : public TqcCustomGridController {
public:
  explicit TqcCustomGridTableController(TqcCustomGridView* AGridView);
  ~TqcCustomGridTableController() override;
  String ClassName() const override { return "TqcCustomGridTableController"; }

  TqcCustomGridTableView* GridView() const;
  TqcGridEditingController* EditingController() const { return FEditingController.get(); }
  TqcCustomGridTableController* AsTableController() override { return this; }

  // Base controller operations answered here.
  void FocusedChanged() override;
  void FocusLost() override;
  void FocusGained() override;
  void ControlFocusChanged() override;
  void ControlFocusSettled() override;
  bool IsEditing() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoKeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoCancelMode() override;
  // A detail of this view took the focus: its master row becomes the
  // focused one, and the views above follow.
  void DetailFocused(TqcCustomGridView* ADetail) override;

  // The operations the table controller adds, in the order views know them.
  virtual void AfterLayoutChanged();
  virtual bool CanAppend();
  virtual bool CanDelete(bool ACheckOption);
  virtual bool CanEdit();
  virtual bool CanInsert(bool ACheckOption);
  virtual void AfterFocusChanged();
  virtual void CheckTopRecordIndex(int& AIndex);
  virtual void FocusedItemChanged(TqcCustomGridTableItem* APrevItem);
  virtual bool CanCancelOnExit();
  virtual TqcCustomGridRecord* GetFocusedRecord();
  virtual int GetMaxTopRecordIndex();
  virtual bool CanScrollUp();
  virtual bool CanScrollDown();
  virtual int GetScrollBarPos();
  virtual int GetScrollBarRecordCount();
  virtual int GetVisibleRecordCount(int AFirstIndex, bool ADownwards = true);
  virtual void SetFocusedRecord(TqcCustomGridRecord* Value);
  virtual void SetScrollBarPos(int Value);
  virtual bool CanMultiSelect(bool ACheckFocused = false);
  virtual bool CanProcessMultiSelect(TqcCustomGridHitTest* AHitTest);
  virtual bool CanProcessKeySelection(Word Key, TShiftState Shift, bool AFocusedRecordChanged);
  virtual void ClearDeferredSelection() { FSelectionDeferred = false; }
  virtual void MakeFocusedRecordVisible();
  virtual void InvalidateSelection();
  virtual bool IsKeyForMultiSelect(Word Key, TShiftState Shift, bool AFocusedRecordChanged);
  virtual void DoKeySelection(Word Key, TShiftState Shift);
  virtual void DoMouseDownSelection(TqcCustomGridHitTest* AHitTest, TShiftState Shift);
  virtual void DoMouseUpSelection(TqcCustomGridHitTest* AHitTest, TShiftState Shift);
  virtual void FocusNextPage(bool ASelect);
  virtual void FocusPrevPage(bool ASelect);
  virtual bool IsKeyForController(Word Key);
  virtual void ScrollPage(bool AForward);
  virtual void ScrollRecords(bool AForward, int ACount);
  virtual void ScrollPageDown();
  virtual void ScrollPageUp();
  virtual bool GetSelectScrollDirection(int X, int Y, TqcGridScrollDirection& ADirection);
  virtual TqcGridScrollDirection GetDragScrollDirection(int X, int Y);
  virtual TqcCustomGridDragOpenInfo* GetDragOpenInfo(TqcCustomGridHitTest* AHitTest);
  virtual TqcCustomGridTableItem* GetIncSearchingItem();
  virtual void ProcessIncSearchKey(Word& Key, TShiftState Shift);
  virtual TqcGridEditingControllerClass GetEditingControllerClass();
  virtual int FindNextItem(int AFocusedItemIndex, bool AGoForward, bool AGoOnCycle, bool& ACycleChanged);
  virtual void RecheckTopRecord();
  virtual void InsertRecord();
  virtual void DeleteSelection();
  virtual void MakeRecordVisible(TqcCustomGridRecord* ARecord);

  // Focus of records.
  bool FocusRecord(int AIndex, bool ASelect);
  bool FocusRecordIndex(int AIndex);
  bool FocusNextRecord(bool ASelect);
  bool FocusPrevRecord(bool ASelect);
  bool FocusFirstRecord(bool ASelect);
  bool FocusLastRecord(bool ASelect);
  bool IsStart();
  bool IsFinish();
  // Enter and Tab: the next (or previous) cell, and on to the next record
  // when allowed. Answers False when nothing moved.
  bool FocusNextCell(bool AForward);

  int TopRecordIndex() const { return FTopRecordIndex; }
  void SetTopRecordIndex(int Value);
  TqcCustomGridTableItem* FocusedItem() const { return FFocusedItem; }
  // Ends editing of the old item with acceptance first; refused when the
  // editor refuses its value.
  void SetFocusedItem(TqcCustomGridTableItem* Value);
  int FocusedItemIndex() const;
  TqcCustomGridTableItem* EditingItem() const;
  void SetEditingItem(TqcCustomGridTableItem* Value);
  void CancelIncSearch();
  String IncSearchingText() const;
  void SetIncSearchingText(const String& Value);
  bool IsIncSearching() const;

  bool AllowMakeVisible() const { return FAllowMakeVisible; }
  void SetAllowMakeVisible(bool Value) { FAllowMakeVisible = Value; }
  bool FocusViewOnRecordFocus() const { return FFocusViewOnRecordFocus; }
  void SetFocusViewOnRecordFocus(bool Value) { FFocusViewOnRecordFocus = Value; }
  bool FromEditor() const { return FFromEditor; }
  bool EatKeyPress() const { return FEatKeyPress; }
  void SetEatKeyPress(bool Value) { FEatKeyPress = Value; }
  bool ShowEditorPending() const { return FShowEditorPending; }
  bool SelectionDeferred() const { return FSelectionDeferred; }
  int DeferredRecordIndex() const { return FDeferredRecordIndex; }
  bool DragSelecting() const { return FDragSelecting; }
  TqcCustomGridRecord* DragHighlightedRecord() const { return FDragHighlightedRecord; }
  TTimer* SelectScrollTimer() const { return FSelectScrollTimer.get(); }
  TTimer* DragScrollTimer() const { return FDragScrollTimer.get(); }
  // Grid mode: a request to make a record visible that came while the view
  // had no bounds waits for them; the timer runs it out of the layout.
  bool ScrollPending() const { return FScrollPending; }
  TTimer* ScrollPendingTimer() const { return FScrollPendingTimer.get(); }
  // The record under a pressed mouse button (drawn active while pressed).
  TqcCustomGridRecord* PressedRecord() const;

  // The view's data controller recorded a new focused record.
  void FocusedRecordChanged(int APrevRecordIndex, int AFocusedRecordIndex, bool ANewItemRecordFocusingChanged);
  // The layout of the view is about to be calculated or was calculated.
  void BeforeViewInfoCalculate();
  void AfterViewInfoCalculate();
  // Drag hovering, as the view's site passes it on: scrolling at the first or
  // last visible record, opening collapsed records, the highlighted record and
  // the focus as DragFocusing says; leaving, a drop and the end of a drag clear
  // what the hovering set.
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void EndDrag(TObject* Target, int X, int Y) override;
  TCursor GetDragCursor(bool Accepted) override;

  // The confirmation texts of deleting.
  static constexpr const char* kDeleteConfirmationCaption = "Confirm";
  static constexpr const char* kDeleteRecordQuestion = "Delete record?";
  static constexpr const char* kDeleteRecordsQuestion = "Delete all selected records?";

  // The view's data changed: no record stays pressed and no selection waits.
  void DataChanged();
  // An item leaves the view: the controllers forget it (called while the
  // item is being destroyed: only its address may be compared).
  virtual void ItemRemoved(TqcCustomGridTableItem* AItem);
  // The item can no longer take the focus: the next focusable item after it
  // takes it (forward, wrapping), or none.
  void FocusNextItemAfter(TqcCustomGridTableItem* AItem);

protected:
  TqcCustomGridTableViewInfo* TableViewInfo() const;
  TqcCustomGridRecord* GetRecord(int AIndex) const;
  int RecordCount() const;
  // The view-data index of the last record shown (the top one when none).
  int GetLastVisibleRecordIndex();
  // The next record index that can take the focus, from AIndex on in a
  // direction; -1 when none.
  int FindNextRecordIndex(int AIndex, bool AGoForward);
  // The record Down or Up moves to from the record at AIndex, across master
  // rows and their expanded details: into a master row's detail (below, when
  // AEnterDetails), out of a detail past its ends; none at the ends.
  TqcCustomGridRecord* FindRecordBelow(int AIndex, bool AEnterDetails);
  TqcCustomGridRecord* FindRecordAbove(int AIndex, bool AFromNewItemRow);
  // Focuses a record of a master or detail view and gives that view the focus.
  bool FocusRecordOfAnotherView(TqcCustomGridRecord* ARecord, bool ASelect);
  // The incremental search of a detail found no further match in it: the
  // next (previous) record of another expanded detail of the same level that
  // matches takes the focus, and the search goes on in that detail.
  bool ContinueIncSearchInOtherDetails(bool AForward);
  void ToggleFocusedRecordSelection();
  void SelectFocusedRecordOnly();
  void SetSelectionAnchorToFocused();

private:
  // Keys the in-place editor hands over are processed with FromEditor set.
  friend class TqcGridEditingController;
  void SelectScrollTimerFired();
  void DragScrollTimerFired();
  void StopDragScrolling();
  void EndDragHovering();
  // The records' area of the last layout is not empty.
  bool RecordsAreaKnown();
  void StartScrollPending();
  void ScrollPendingTimerFired();

  bool FAllowMakeVisible = true;
  bool FFromEditor = false;
  bool FShowEditorPending = false;
  bool FCheckingTopRecord = false;
  TqcGridScrollDirection FDragScrollDirection = gsdNone;
  std::unique_ptr<TTimer> FDragScrollTimer;
  std::unique_ptr<TTimer> FSelectScrollTimer;
  TqcCustomGridRecord* FDragHighlightedRecord = nullptr;
  bool FEatKeyPress = false;
  std::unique_ptr<TqcGridEditingController> FEditingController;
  TqcCustomGridTableItem* FFocusedItem = nullptr;
  bool FFocusViewOnRecordFocus = true;
  bool FDragSelecting = false;
  TqcGridScrollDirection FSelectScrollDirection = gsdNone;
  bool FSelectionDeferred = false;
  int FTopRecordIndex = -1;
  int FDeferredRecordIndex = -1;
  // The view-data index of the record pressed by the mouse, -1 when none.
  int FPressedRecordIndex = -1;
  bool FScrollPending = false;
  std::unique_ptr<TTimer> FScrollPendingTimer;
  // Set while the top record is checked before a layout.
  bool FLayingOut = false;
};
