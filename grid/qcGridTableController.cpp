/*
 * Handles keyboard, mouse, focus, scrolling, selection, in-place editing and drag hovering for
 * table-like grid views. The table controller turns input into a focused record, kept by the data
 * controller, and a focused item and top record, kept here. Its editing controller opens and
 * closes the cell editor, and an editor that refuses to give up its value stops the move to
 * another item. Scrolling ends in SetTopRecordIndex, which lays the view out, while a layout pass
 * corrects the top record by itself. Handlers and dataset moves may destroy the view midway, so
 * the longer operations hold a view watch and stop once it reports the view gone.
 */
#include "grid/qcGridTableController.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "editors/qcEditControl.h"
#include "grid/qcGridCustomTableView.h"

namespace qcGridTableControllerDetail {

using TViewWatch = TqcGridViewWatch;

// Drops mouse button and other bits so that the result can be compared with ==. A Ctrl+click
// arrives as ssLeft | ssCtrl and becomes plain ssCtrl.
TShiftState ReducedShift(TShiftState AShift) { return AShift & (ssShift | ssAlt | ssCtrl); }

// The drawn height of a record; a layout that answers less than a pixel
// would let the counts below run away.
int SafeHeight(int AHeight) { return std::max(1, AHeight); }

}  // namespace qcGridTableControllerDetail

// ================================================================ editing controller

TqcGridEditingController::TqcGridEditingController(TqcCustomGridTableController* AController)
    : FController(AController), FEditList(std::make_unique<TqcInplaceEditList>()) {}

// FEdit comes from FEditList, so the handlers are taken off and the pointer cleared while the list
// still holds the editor. The timer goes first because its function calls back into this object.
TqcGridEditingController::~TqcGridEditingController() {
  StopShowTimer();
  FShowTimer.reset();
  DetachHandlers();
  FEdit = nullptr;
  FEditList.reset();
}

TqcCustomGridTableView* TqcGridEditingController::GridView() const { return FController->GridView(); }

// Parks the editor to the side while the cells are laid out, since its old place may belong to
// another record afterwards. FPositionPending then tells UpdateEditPosition to bring it back once
// the layout is done. While an editor is being prepared it is not parked, because PlaceEdit sets
// its bounds directly.
void TqcGridEditingController::BeforeViewInfoCalculate() {
  if (!IsEditing() || !FEdit) return;
  if (FPositionKnown && FEditingItem && !FEditingItem->GetFocusedCellViewInfo()) return;
  FPositionPending = false;
  if (!FPreparing) {
    FEdit->SetLeft(qcGridSiteParkingLeft);
    FPositionPending = true;
  }
}

// Answers false in one case: an open editor has the focus and no HideEdit is running. EditExit and
// FocusLost ask this before they close the editor.
bool TqcGridEditingController::CanRemoveEditFocus() {
  return !IsEditing() || !FEdit || !FEdit->IsEditFocused() || FHiding;
}

bool TqcGridEditingController::CanInitEditing() {
  return !GridView()->OptionsBehavior()->AlwaysShowEditor() || GridView()->IsGridFocused();
}

// True means the editor may not simply stay open in the cell: the option is off, the cell is drawn
// by a handler, its properties ask not to be permanent, or the view has handlers that want a say
// each time editing starts. FocusLost closes such an editor.
bool TqcGridEditingController::NeedsEditorOnDemand() {
  TqcCustomGridTableView* view = GridView();
  if (!view->OptionsBehavior()->AlwaysShowEditor()) return true;
  TqcCustomGridTableItem* item = FEditingItem;
  if (item && item->OnCustomDrawCell) return true;
  if (item && item->PropertiesValue() && (item->PropertiesValue()->GetEditCapabilities() & ecNotPermanent)) return true;
  return bool(view->OnEditing) || bool(view->OnInitEdit);
}

// Closes the old editor and opens one for Value; null just closes. PrepareEdit and this method
// call each other, and FChangingItem and FPreparing end the circle. Called directly, it sets
// FEditingItem and goes through ShowEdit to PrepareEdit, whose call back here returns at once
// because the item is already set.
void TqcGridEditingController::SetEditingItem(TqcCustomGridTableItem* Value) {
  if (Value == FEditingItem || FChangingItem) return;
  TqcEditFlagScope changing(FChangingItem, true);
  if (Value) {
    // an item opened by a press on its button takes no focus: it is edited
    // where it stands, the focused item stays
    bool byButton = Value == FButtonPressItem;
    if (!(byButton || Value->CanEdit()) || !GridView()->DoEditing(Value)) return;
    if (!byButton) {
      FController->SetFocusedItem(Value);
      // the old editor refused to give up its value
      if (FController->FocusedItem() != Value) return;
    }
  }
  // If the focus really moved above, SetFocusedItem has already made the old editor accept its
  // value. Whatever is still open here closes without posting.
  HideEdit(false);
  FEditingItem = Value;
  if (Value) {
    ShowEdit(Value);
    // When PrepareEdit is the caller, FPreparing is set and the editor is still to be made, so a
    // missing one is expected. Otherwise it means the editor could not be shown, and the item must
    // not stay marked as edited.
    if (!FEdit && !FPreparing) FEditingItem = nullptr;
  }
}

// Answers whether FEdit is ready to be activated for AItem. A new item gets its editor fetched,
// bound and placed here; for an item already open the answer tells whether activating it again
// makes sense. It refuses during another preparation or a hide, and gives false when the site
// cannot take the focus.
bool TqcGridEditingController::PrepareEdit(TqcCustomGridTableItem* AItem, bool AOnMouseEvent) {
  FController->SetEatKeyPress(false);
  if (FPreparing || FHiding || !AItem) return false;
  TqcGridSite* site = GridView()->Site();
  bool siteCanFocus = site && site->CanFocus();
  bool result = false;
  // An editing item without an editor is one whose editor is still to be shown.
  if (AItem != FEditingItem || !FEdit) {
    TqcEditFlagScope preparing(FPreparing, true);
    if (siteCanFocus) {
      SetEditingItem(AItem);
      if (FEditingItem == AItem) {
        // The properties are asked for the focused record, since one item may use different ones
        // from record to record. Without them the item is dropped as the editing item.
        TqcCustomEditProperties* properties = AItem->GetProperties(FController->GetFocusedRecord());
        if (!properties) {
          FEditingItem = nullptr;
          return false;
        }
        AItem->InitProperties(properties);
        FEdit = FEditList->GetEdit(properties);
        if (auto* cell = dynamic_cast<IqcGridTableEditCell*>(AItem->GetFocusedCellViewInfo())) cell->EditingStarted();
        InitEdit();
      }
    }
    result = siteCanFocus && FEdit && FEditingItem == AItem;
  } else {
    // An open editor needs activating again if it lost the focus, or if a mouse press has to be
    // passed on to it.
    result = (FEdit && siteCanFocus && !FEdit->IsEditFocused()) || AOnMouseEvent;
  }
  // The site gives up its tab stop while an editor stands on it; HideEdit restores it from
  // GetTabStop.
  if (result && site) site->TWinControl::SetTabStop(false);
  return result;
}

// Binds the fetched editor to the cell. The order counts: the properties' own handlers are saved
// and silenced, then the editor is placed and filled, and then the controller's handlers go in, so
// loading the value does not look like a user's change. DoInitEdit comes last and sees a finished
// editor.
void TqcGridEditingController::InitEdit() {
  if (!FEdit) return;
  TqcCustomEditProperties* properties = FEdit->GetActiveProperties();
  // DetachHandlers must have run for the previous editor by now; otherwise the handlers saved here
  // could be the controller's own and would be put back as if they were the user's.
  FSavedProperties = properties;
  FSavedOnChange = properties->OnChange;
  FSavedOnEditValueChanged = properties->OnEditValueChanged;
  properties->OnChange = nullptr;
  properties->OnEditValueChanged = nullptr;

  FEdit->SetParent(GridView()->Site());
  PlaceEdit();
  UpdateEditValue();
  AttachHandlers();
  GridView()->DoInitEdit(FEditingItem, FEdit);
}

TRect TqcGridEditingController::GetCellEditBounds(TqcCustomGridCellViewInfo* ACell) {
  if (auto* editCell = dynamic_cast<IqcGridTableEditCell*>(ACell)) return editCell->GetEditBounds();
  return ACell->GetContentBounds();
}

// Sets the bounds at once while the editor is being prepared, and otherwise leaves the move to
// UpdateEditPosition after the next layout. Without a cell or with empty bounds nothing changes,
// and the position stays unknown if it was.
void TqcGridEditingController::PlaceEdit() {
  if (!FEdit || !FEditingItem) return;
  TqcCustomGridCellViewInfo* cell = FEditingItem->GetFocusedCellViewInfo();
  if (!cell) return;
  TRect bounds = GetCellEditBounds(cell);
  if (bounds.IsEmpty()) return;
  if (FPreparing) {
    FEdit->SetBoundsRect(bounds);
    if (auto* editCell = dynamic_cast<IqcGridTableEditCell*>(cell)) editCell->PrepareEdit(FEdit);
    FPositionPending = false;
  } else {
    FPositionPending = true;
  }
  FPositionKnown = true;
}

// Runs after a layout and brings a parked editor to its cell's new place. If the cell has no view
// info or empty bounds, FPositionPending stays set, the editor stays parked and the next layout
// tries again.
void TqcGridEditingController::UpdateEditPosition() {
  if (!FEdit || !FEditingItem || !FPositionPending) return;
  TqcCustomGridCellViewInfo* cell = FEditingItem->GetFocusedCellViewInfo();
  if (!cell) return;
  TRect bounds = GetCellEditBounds(cell);
  if (bounds.IsEmpty()) return;
  FEdit->SetBoundsRect(bounds);
  if (auto* editCell = dynamic_cast<IqcGridTableEditCell*>(cell)) editCell->PrepareEdit(FEdit);
  FPositionPending = false;
  FPositionKnown = true;
}

void TqcGridEditingController::AttachHandlers() {
  FEdit->OnAfterKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
    EditAfterKeyDown(Sender, Key, Shift);
  };
  FEdit->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) { EditKeyDown(Sender, Key, Shift); };
  FEdit->OnExit = [this](TObject* Sender) { EditExit(Sender); };
  FEdit->OnFocusChanged = [this](TObject* Sender) { EditFocusChanged(Sender); };
  FEdit->OnPostEditValue = [this](TObject* Sender) { EditPostEditValue(Sender); };
  // The change handlers sit on the properties and not on the editor, so they stay in force for
  // whoever uses these properties until DetachHandlers restores the saved ones.
  TqcCustomEditProperties* properties = FEdit->GetActiveProperties();
  properties->OnChange = [this](TObject* Sender) { EditChanged(Sender); };
  properties->OnEditValueChanged = [this](TObject* Sender) { EditValueChanged(Sender); };
}

// Can run twice in a row, as it may within one HideEdit: the second time FSavedProperties is null
// and nothing is restored.
void TqcGridEditingController::DetachHandlers() {
  // the properties get their own handlers back
  if (FSavedProperties) {
    FSavedProperties->OnChange = FSavedOnChange;
    FSavedProperties->OnEditValueChanged = FSavedOnEditValueChanged;
    FSavedProperties = nullptr;
  }
  FSavedOnChange = nullptr;
  FSavedOnEditValueChanged = nullptr;
  // OnExit and OnFocusChanged are cleared so that taking the focus and the parent from the editor
  // in HideEdit does not call back into EditExit and EditFocusChanged.
  if (FEdit) {
    FEdit->OnExit = nullptr;
    FEdit->OnFocusChanged = nullptr;
  }
}

void TqcGridEditingController::EditAfterKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  (void)Sender;
  // A key of 0 was used up already. Others go on if IsKeyForController names them: Down typed in
  // an editor moves to the next record, while a letter stays with the text.
  if (Key != 0 && FController->IsKeyForController(Key)) FController->KeyDown(Key, Shift);
}

void TqcGridEditingController::EditChanged(TObject* Sender) {
  // The handler the properties had before InitEdit is called by hand, because the controller's own
  // stands in its place while the editor is open.
  if (FSavedOnChange) FSavedOnChange(Sender);
  // the record now holds a value only the editor knows: a post asks for it
  GridView()->DataController()->Provider()->SetEditorsPendingValues();
  if (FEditingItem) GridView()->DoEditChanged(FEditingItem);
}

void TqcGridEditingController::EditExit(TObject* Sender) {
  (void)Sender;
  // An editor that still counts as focused stays open here, although its OnExit has fired.
  if (CanRemoveEditFocus()) HideEdit(true);
}

void TqcGridEditingController::EditFocusChanged(TObject* Sender) {
  (void)Sender;
  // the editor's focus counts as the site's: what depends on it is redrawn
  if (!GridView()->Site()) return;
  FController->SiteFocusChanged();
  GridView()->Changed(new TqcGridControlFocusChange(GridView()));
}

// Takes Return, Escape and Ctrl+Delete before the editor does; setting Key to 0 tells the editor
// that nothing is left to do. The other keys pass through, and those for the grid come back later
// in EditAfterKeyDown.
void TqcGridEditingController::EditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  (void)Sender;
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  FController->MakeFocusedRecordVisible();
  if (watch.Gone()) return;
  switch (Key) {
    case VK_RETURN: {
      Key = 0;
      // A refused value keeps the editor open, so the focus must not move on either.
      if (!HideEdit(true)) return;
      if (GridView()->OptionsBehavior()->GoToNextCellOnEnter()) {
        // A fresh copy of the key is needed because Key was zeroed above to keep Return from the
        // editor.
        Word key = VK_RETURN;
        {
          // FFromEditor makes DoKeyDown skip the focused record's own key handling, so the key
          // goes straight to the grid's commands.
          TqcEditFlagScope fromEditor(FController->FFromEditor, true);
          FController->DoKeyDown(key, Shift);
        }
        // Editing goes on in the cell that Return moved to, so a column or row can be filled
        // without opening each editor by hand.
        if (!watch.Gone()) ShowEdit(FController->FocusedItem());
      }
      return;
    }
    case VK_ESCAPE: {
      // Read before HideEdit, which sets FEdit to null. A first Escape on changed text thus drops
      // just the text, and a second one reaches the grid and can cancel the record.
      bool modified = FEdit && FEdit->EditModified();
      HideEdit(false);
      // an unchanged editor lets the grid have the key (it cancels the record);
      // the editor, gone now, does nothing more with it
      if (!modified && !watch.Gone()) FController->KeyDown(Key, Shift);
      Key = 0;
      return;
    }
    case VK_DELETE:
      // Ctrl+Delete deletes records even from inside an editor. Plain Delete is left to the
      // editor's text.
      if (Shift == ssCtrl) {
        TqcEditFlagScope fromEditor(FController->FFromEditor, true);
        FController->DoKeyDown(Key, Shift);
        Key = 0;
      }
      return;
    default:
      return;
  }
}

void TqcGridEditingController::EditPostEditValue(TObject* Sender) {
  (void)Sender;
  UpdateValue();
}

void TqcGridEditingController::EditValueChanged(TObject* Sender) {
  if (FSavedOnEditValueChanged) FSavedOnEditValueChanged(Sender);
  if (FEditingItem) GridView()->DoEditValueChanged(FEditingItem);
}

// Closes the editor, with AAccept posting its value first and without it dropping the text. False
// means that the editor refused its value and is still open with the focus. True also covers the
// cases with nothing to close or with a hide already running, so callers may move on.
bool TqcGridEditingController::HideEdit(bool AAccept) {
  // a delayed start waiting for its time goes whether or not an editor shows
  if (!FHiding) StopShowTimer();
  if (!IsEditing() || FHiding) return true;
  // Moving the focus below can lead back here through the editor's events; the flag makes such an
  // inner call return at once.
  TqcEditFlagScope hiding(FHiding, true);
  FController->SetEatKeyPress(false);
  FPositionPending = false;
  StopShowTimer();
  TqcCustomGridTableView* view = GridView();
  if (AAccept && FEdit) {
    // a refused value ends the gesture: the editor keeps its text and the focus
    if (!FEdit->Deactivate()) return false;
    view->DataController()->Provider()->PostEditorsValues();
    if (FEditingItem && !FEdit->RepositoryItem()) {
      // Posting may have changed which properties the item uses for this record; the editor's own
      // properties then take over the new ones.
      TqcCustomEditProperties* current = FEditingItem->GetProperties(FController->GetFocusedRecord());
      if (current && current != FEdit->Properties()) {
        // Detaching comes before Assign: done afterwards, it would put the old saved handlers over
        // whatever Assign brought along.
        DetachHandlers();
        FEdit->Properties()->Assign(current);
      }
    }
  }
  // From here the item is no longer the editing item, so handlers run by the focus change below do
  // not find it half closed.
  FEditingItem = nullptr;
  TqcGridSite* site = view->Site();
  if (site && view->Focused()) site->TWinControl::SetTabStop(view->GetTabStop());
  if (FEdit) {
    TqcCustomEdit* edit = FEdit;
    // Asked while the editor is still on the site, since it decides whether the focus has to be
    // handed back.
    bool editHadFocus = edit->IsEditFocused();
    DetachHandlers();
    // With the mark cleared, a late call of UpdateValue finds nothing to store, so dropped text
    // cannot reach the record.
    edit->SetModifiedAfterEnter(false);
    // the focus goes back to the site without scrolling to the focused record
    auto focusSite = [&] {
      bool allow = FController->AllowMakeVisible();
      FController->SetAllowMakeVisible(false);
      site->SetFocus();
      FController->SetAllowMakeVisible(allow);
    };
    if (editHadFocus && site && site->CanFocus()) focusSite();
    // The editor is taken off the site but not destroyed; it stays in FEditList for a later
    // GetEdit.
    edit->SetParent(nullptr);
    FEdit = nullptr;
    // Whichever window of the editor held the keyboard (its open drop-down, or
    // its inner edit when the site could not take the focus from it) went with
    // it: no window holds the keyboard, the view takes it back.
    if (!GetFocus() && site && view->Focused() && site->CanFocus()) focusSite();
  }
  return true;
}

// Called when properties go away. The open editor closes without posting if it was made from them,
// or if the edited item now answers with them, and then the list drops its editor. Closing must
// come first, as FEdit may be the very editor the list removes.
void TqcGridEditingController::RemoveEdit(TqcCustomEditProperties* AProperties) {
  if (FEdit && FEdit->Properties() == AProperties)
    HideEdit(false);
  else if (FEditingItem && FEditingItem->GetProperties(FController->GetFocusedRecord()) == AProperties)
    HideEdit(false);
  FEditList->RemoveEdit(AProperties);
}

void TqcGridEditingController::ShowEdit(TqcCustomGridTableItem* AItem) {
  // Null stands for the focused item here and in the two variants below.
  if (!AItem) AItem = FController->FocusedItem();
  if (!PrepareEdit(AItem, false)) return;
  TqcCustomEditData* data = AItem->EditData();
  FEdit->Activate(data);
  // If activation comes back with another edit data object, the item takes it over, so the next
  // activation starts from that one.
  if (data != AItem->EditData()) AItem->SetEditData(data);
}

void TqcGridEditingController::ShowEditByKey(TqcCustomGridTableItem* AItem, char32_t Key) {
  if (!AItem) AItem = FController->FocusedItem();
  if (!PrepareEdit(AItem, false)) return;
  TqcCustomEditData* data = AItem->EditData();
  FEdit->ActivateByKey(Key, data);
  if (data != AItem->EditData()) AItem->SetEditData(data);
}

void TqcGridEditingController::ShowEditByMouse(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y) {
  if (!AItem) AItem = FController->FocusedItem();
  // Passing true makes PrepareEdit succeed even for an editor that is open and focused, so the
  // press still reaches it.
  if (PrepareEdit(AItem, true)) ActivateByMouse(AItem, Shift, X, Y);
}

void TqcGridEditingController::ActivateByMouse(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y) {
  TqcCustomEditData* data = AItem->EditData();
  FEdit->ActivateByMouse(Shift, X, Y, data);
  if (data != AItem->EditData()) AItem->SetEditData(data);
}

// Covers items that do not take the focus but do show edit buttons. An item that can take the
// focus is turned away, because MouseDown opens it by the usual way. The data controller has the
// last word through the item's capabilities.
bool TqcGridEditingController::CanEditByButtonPress(TqcCustomGridTableItem* AItem) {
  // what editing asks of an item, but the item's own Focusing option
  TqcCustomGridTableView* view = GridView();
  if (!AItem || AItem->GridView() != view || AItem->CanFocus() || !AItem->ShowButtons(false)) return false;
  if (!AItem->GetActuallyVisible() || !view->OptionsSelection()->CellSelect()) return false;
  if (!view->OptionsData()->Editing() || !AItem->Options()->Editing() || !AItem->GetFocusedCellViewInfo()) return false;
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  return dc && (dc->GetItemCapabilities(AItem->Index()) & qcDccBit(dccItemsEditing)) != 0;
}

// Opens an editor without moving the focused item. While FButtonPressItem names the item,
// SetEditingItem skips both CanEdit and the focus change for it.
void TqcGridEditingController::ShowEditByButtonPress(TqcCustomGridTableItem* AItem, TShiftState Shift, int X, int Y) {
  if (!CanEditByButtonPress(AItem)) return;
  bool prepared = false;
  {
    // only while the editor is prepared: the activation below may run a pop-up's modal loop
    struct TRestore {
      TqcCustomGridTableItem*& Item;
      TqcCustomGridTableItem* Old;
      ~TRestore() { Item = Old; }
    } restore{FButtonPressItem, std::exchange(FButtonPressItem, AItem)};
    prepared = PrepareEdit(AItem, true);
  }
  if (prepared) ActivateByMouse(AItem, Shift, X, Y);
}

void TqcGridEditingController::UpdateEditValue() {
  // An editor the user has changed keeps its text, so a refresh of the data does not overwrite
  // typing. FUpdatingValue stops the loading of a value from starting another one.
  if (!FEdit || !FEditingItem || FHiding || FUpdatingValue || FEdit->EditModified()) return;
  TqcEditFlagScope updating(FUpdatingValue, true);
  FEdit->SetEditValue(FEditingItem->EditValue());
  FEdit->SelectAll();
}

// Stores the editor's value in the item. An editor not modified since it was entered stores
// nothing, so merely passing through a cell does not put the record into edit state.
void TqcGridEditingController::UpdateValue() {
  if (!FEdit || !FEditingItem || !FEdit->ModifiedAfterEnter()) return;
  FEdit->ValidateEdit(true);
  // The value is taken out before a possible Insert, so that nothing the new record does to the
  // editor can change what is stored.
  Variant value = FEdit->EditValue();
  // the first value typed into the new-item row starts the record it adds
  TqcCustomDataController* dc = GridView()->DataController();
  if (dc->IsNewItemRowFocused() && !dc->Provider()->IsEditing()) dc->Insert();
  FEditingItem->SetEditValue(value);
  // FEdit is tested again because storing the value can run handlers that close the editor.
  if (FEdit) FEdit->SetModifiedAfterEnter(false);
}

// Opens the editor after a click on the focused cell, but not before the double-click time has
// passed. A second click within that time makes MouseDown stop the timer, so a double click does
// not end up in an editor. A new start replaces a waiting one.
void TqcGridEditingController::StartShowTimer(TqcCustomGridTableItem* AItem) {
  StopShowTimer();
  if (!FShowTimer) {
    FShowTimer = std::make_unique<TTimer>(nullptr);
    FShowTimer->SetEnabled(false);
    FShowTimer->OnTimer = [this](TObject*) { ShowTimerFired(); };
  }
  FShowTimerItem = AItem;
  FShowTimer->SetInterval(std::max<UINT>(1, GetDoubleClickTime()));
  FShowTimer->SetEnabled(true);
}

void TqcGridEditingController::StopShowTimer() {
  // only switched off: this may run inside the timer's own tick
  if (FShowTimer) FShowTimer->SetEnabled(false);
  FShowTimerItem = nullptr;
}

void TqcGridEditingController::ShowTimerFired() {
  // Taken out first, since StopShowTimer clears it.
  TqcCustomGridTableItem* item = FShowTimerItem;
  StopShowTimer();
  if (item) SetEditingItem(item);
}

// ================================================================ drag opening

bool TqcGridDragOpenInfoExpand::IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const {
  auto* other = dynamic_cast<const TqcGridDragOpenInfoExpand*>(AInfo);
  // Two infos are equal when they would expand the same record. DragOver uses this to keep a
  // running wait going while the mouse stays on one button.
  return other && other->GridRecord == GridRecord;
}

void TqcGridDragOpenInfoExpand::Run() {
  if (GridRecord) GridRecord->SetExpanded(true);
}

// ================================================================ table controller

TqcCustomGridTableController::TqcCustomGridTableController(TqcCustomGridView* AGridView)
    : TqcCustomGridController(AGridView) {
  // the view's class query is virtual: a descendant's editing controller
  // comes from its own override, called once the controller exists
  FEditingController.reset(GetEditingControllerClass()(this));
}

// The timers go first because their functions call into this controller and, through it, the
// editing controller.
TqcCustomGridTableController::~TqcCustomGridTableController() {
  FScrollPendingTimer.reset();
  FSelectScrollTimer.reset();
  FDragScrollTimer.reset();
  FEditingController.reset();
}

TqcCustomGridTableView* TqcCustomGridTableController::GridView() const {
  // This cast is unchecked. Notices that can come while the view is being destroyed ask ViewGoing
  // first, which does check.
  return static_cast<TqcCustomGridTableView*>(TqcGridViewHandler::GridView());
}

TqcCustomGridTableViewInfo* TqcCustomGridTableController::TableViewInfo() const {
  return dynamic_cast<TqcCustomGridTableViewInfo*>(TqcGridViewHandler::ViewInfo());
}

TqcCustomGridRecord* TqcCustomGridTableController::GetRecord(int AIndex) const {
  TqcCustomGridTableViewData* viewData = GridView()->ViewData();
  return viewData ? viewData->GetRecordByIndex(AIndex) : nullptr;
}

int TqcCustomGridTableController::RecordCount() const {
  TqcCustomGridTableViewData* viewData = GridView()->ViewData();
  return viewData ? viewData->RecordCount() : 0;
}

// ---------------------------------------------------------------- base operations

namespace qcGridTableControllerDetail {
// A view being destroyed has given up its options and records already, and
// its base's destructor no longer holds a table-like view at all.
bool ViewGoing(TqcCustomGridView* AView) {
  auto* view = dynamic_cast<TqcCustomGridTableView*>(AView);
  return !view || AView->IsDestroying() || !view->OptionsData();
}

// A focused new-item row shows its cells only while its view has the grid's
// focus, its information text otherwise: a focus change lays it out anew.
void NewItemRowFocusChanged(TqcCustomGridTableController* AController) {
  TqcCustomGridRecord* record = AController->GetFocusedRecord();
  if (record && record->IsNewItemRecord()) record->Invalidate();
}
}  // namespace qcGridTableControllerDetail

void TqcCustomGridTableController::FocusedChanged() {
  // Asked through the base's GridView, because the typed one would cast a view that may no longer
  // be a table view.
  if (qcGridTableControllerDetail::ViewGoing(TqcGridViewHandler::GridView())) return;
  TqcCustomGridTableView* view = GridView();
  // Leaving the view cancels a record that was put into edit state but not changed;
  // CanCancelOnExit holds the conditions.
  if (!view->Focused() && CanCancelOnExit()) view->DataController()->Cancel();
}

void TqcCustomGridTableController::FocusLost() {
  TqcCustomGridController::FocusLost();
  if (qcGridTableControllerDetail::ViewGoing(TqcGridViewHandler::GridView())) return;
  // Another view of the grid took the focus (a detail's record, its master
  // row): the typed text belonged to this view's records, and typing in the
  // other view starts a search of its own.
  CancelIncSearch();
  // an editor that cannot stay open goes; one that may stay keeps its place
  if (FEditingController->IsEditing() && FEditingController->CanRemoveEditFocus() &&
      FEditingController->NeedsEditorOnDemand())
    FEditingController->HideEdit(true);
  qcGridTableControllerDetail::NewItemRowFocusChanged(this);
}

void TqcCustomGridTableController::FocusGained() {
  TqcCustomGridController::FocusGained();
  if (qcGridTableControllerDetail::ViewGoing(TqcGridViewHandler::GridView())) return;
  qcGridTableControllerDetail::NewItemRowFocusChanged(this);
  if (GridView()->OptionsBehavior()->AlwaysShowEditor()) FEditingController->ShowEdit();
}

void TqcCustomGridTableController::ControlFocusChanged() {
  TqcCustomGridController::ControlFocusChanged();
  TqcGridSite* site = GridView()->Site();
  // The message is posted and not sent, so what hangs on it happens after the current focus change
  // has run its course. A site without a window handle gets none.
  if (site && site->HandleAllocated()) PostMessage(site->Handle(), QCM_GRIDFOCUSSETTLED);
}

void TqcCustomGridTableController::ControlFocusSettled() {
  // A selected record takes the selection colours while the grid has the
  // focus and the inactive ones without it: the selected rows on the screen
  // are laid out again, the others only redrawn.
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  TqcCustomGridRecordsViewInfo* rows = viewInfo ? viewInfo->RecordsViewInfo() : nullptr;
  if (!rows) return;
  // The records are collected before the first Invalidate, because redoing a row's layout may
  // change the list being walked.
  std::vector<TqcCustomGridRecord*> selected;
  for (int i = 0; i < rows->Count(); ++i)
    if (TqcCustomGridRecord* record = rows->Items(i)->GridRecord(); record && record->Selected())
      selected.push_back(record);
  for (TqcCustomGridRecord* record : selected) record->Invalidate();
}

bool TqcCustomGridTableController::IsEditing() { return FEditingController->IsEditing(); }

// Runs a key through three stages: the incremental search, the key's command in DoKeyDown, and the
// selection that follows the focus. A stage that uses up the key sets it to 0. If the view goes on
// the way, Key is zeroed too, so that the caller does nothing more with it.
void TqcCustomGridTableController::KeyDown(Word& Key, TShiftState Shift) {
  TqcCustomGridTableView::TSelectionHandlingScope selectionScope(GridView());
  int topRecordIndex = FTopRecordIndex;
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  if (IsIncSearching()) {
    ProcessIncSearchKey(Key, Shift);
    if (watch.Gone()) {
      Key = 0;
      return;
    }
  }
  TqcCustomDataController* dc = GridView()->DataController();
  // The index before the key shows afterwards whether the key moved the focus, which decides
  // whether the selection follows.
  int focusedRecordIndex = dc->GetFocusedRecordIndex();
  if (Key != 0) DoKeyDown(Key, Shift);
  if (watch.Gone()) {
    Key = 0;
    return;
  }
  // Key may be 0 by now, yet the selection still follows a moved focus. When Tab carries the focus
  // to the next record, that record becomes the selected one.
  if (CanProcessKeySelection(Key, Shift, focusedRecordIndex != dc->GetFocusedRecordIndex())) DoKeySelection(Key, Shift);
  if (watch.Gone()) {
    Key = 0;
    return;
  }
  // A key that scrolled paints at once, so a held key shows its steps and not just the end.
  if (FTopRecordIndex != topRecordIndex)
    if (TqcGridSite* site = Site()) site->Update();
}

// Offers the key to the focused record first and stops if the record uses it up; then the grid's
// own commands get it. Keys handed over by an editor skip the record and go straight to the
// commands.
void TqcCustomGridTableController::DoKeyDown(Word& Key, TShiftState Shift) {
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  TqcCustomGridTableView* view = GridView();
  if (!FFromEditor) {
    MakeFocusedRecordVisible();
    if (watch.Gone()) return;
    if (TqcCustomGridRecord* record = GetFocusedRecord()) {
      record->KeyDown(Key, Shift);
      if (watch.Gone() || Key == 0) return;
    }
  }
  TShiftState shift = qcGridTableControllerDetail::ReducedShift(Shift);
  switch (Key) {
    case VK_NEXT:
      FocusNextPage(false);
      break;
    case VK_PRIOR:
      FocusPrevPage(false);
      break;
    case VK_RETURN:
      if ((shift == 0 || shift == ssShift) && view->OptionsBehavior()->GoToNextCellOnEnter()) {
        // Without Shift the focus goes forward, with Shift back. Other combinations, such as
        // Ctrl+Return, are left alone.
        FocusNextCell(shift == 0);
        Key = 0;
      }
      break;
    case VK_TAB:
      if ((shift == 0 || shift == ssShift) && view->OptionsBehavior()->FocusCellOnTab()) {
        FocusNextCell(shift == 0);
        Key = 0;
      }
      break;
    case VK_ESCAPE:
      if (view->DataController()->Provider()->IsEditing()) view->DataController()->Cancel();
      break;
    case VK_INSERT:
      // The key asks with the option checked, so the view's Inserting setting counts and not just
      // what the dataset allows.
      if (shift == 0 && CanInsert(true)) InsertRecord();
      break;
    case VK_DELETE:
      if ((shift == 0 || shift == ssCtrl) && CanDelete(true)) {
        DeleteSelection();
        Key = 0;
      }
      break;
    // Virtual key codes of letters equal their upper-case characters, so this is the A key
    // whatever the state of Shift; the test below then wants Ctrl alone.
    case 'A':
      if (shift == ssCtrl) view->DataController()->SelectAll();
      break;
    default:
      break;
  }
}

void TqcCustomGridTableController::KeyPress(char32_t& Key) {
  // Ctrl+Space has already toggled the selection as a key down. Its character is swallowed here,
  // or it would start an incremental search.
  if (FEatKeyPress) {
    FEatKeyPress = false;
    Key = 0;
    return;
  }
  TqcCustomGridTableView* view = GridView();
  TqcCustomGridTableItem* item = GetIncSearchingItem();
  bool searchKey = Key >= 32 || Key == VK_BACK;
  // Typed characters extend the search text. While the record is being edited they go to the
  // record instead.
  if (searchKey && item && item->CanIncSearch() && !view->DataController()->Provider()->IsEditing()) {
    // Backspace did its work as a key down; alone it starts nothing
    if (Key != VK_BACK) {
      // The character is added as UTF-8, the form ProcessIncSearchKey relies on when it cuts one
      // off again.
      String character;
      AppendUtf8(character, Key);
      SetIncSearchingText(IncSearchingText() + character);
    }
    Key = 0;
    return;
  }
  if (TqcCustomGridRecord* record = GetFocusedRecord()) record->KeyPress(Key);
}

// Works in a fixed order: the base's handling, what lies under the mouse, the record's focus, the
// item's focus, the selection, and the editor last. The focus must come before the selection,
// which works on the focused row. A record or editor that refuses the change ends the whole press.
void TqcCustomGridTableController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomGridTableView::TSelectionHandlingScope selectionScope(GridView());
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  TqcCustomGridController::MouseDown(Button, Shift, X, Y);
  if (watch.Gone()) return;
  TqcCustomGridHitTest* hitTest = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  // what the pressed cell found before the press: the record's focus and the
  // selection below may lay the records out anew and free it
  bool onEditButton = false;
  auto* editCell = hitTest ? dynamic_cast<IqcGridTableEditCell*>(hitTest->ViewInfo) : nullptr;
  bool editOnPress = editCell && editCell->TakeEditOnPress(onEditButton);
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hitTest);
  TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr;
  if (!record) {
    // A double click beside the records also takes back the editing that the first click may have
    // put on the timer.
    if (Button == mbLeft && IsDblClick()) FEditingController->StopShowTimer();
    return;
  }
  bool dblClick = IsDblClick();
  auto* cellHit = dynamic_cast<TqcGridRecordCellHitTest*>(hitTest);
  TqcCustomGridTableItem* item = cellHit ? cellHit->Item : nullptr;
  // Read before the focus moves. Without it the click that merely focuses a cell would count as a
  // click on a focused cell and start the delayed editing.
  bool cellWasFocused = record->Focused() && item && item == FFocusedItem;
  int recordIndex = record->Index();
  // The index is kept and not the record, as the steps below may lay the records out anew.
  FPressedRecordIndex = recordIndex;
  if (!FocusRecordIndex(recordIndex) || watch.Gone()) return;
  if (item && item->CanFocus() && GridView()->OptionsSelection()->CellSelect()) {
    SetFocusedItem(item);
    if (watch.Gone()) return;
  }
  if (Button == mbLeft && CanProcessMultiSelect(hitTest)) {
    DoMouseDownSelection(hitTest, Shift);
    if (watch.Gone()) return;
  }
  if (Button != mbLeft) return;
  if (dblClick) {
    // the first click's delayed editing gives way to the double click
    FEditingController->StopShowTimer();
    return;
  }
  // A cell that opens its editor on a press gets it at once, and the press
  // goes on to the editor (its button drops its pop-up down). An item that
  // takes no focus opens only through a press on one of its edit buttons.
  bool showOnPress = editOnPress && item && !(Shift & (ssShift | ssCtrl)) && !FEditingController->IsEditing() &&
                     (item->CanFocus() ? FFocusedItem == item : onEditButton);
  if (!showOnPress) {
    // A slow second click opens the editor: the cell had the focus already and no Shift, Alt or
    // Ctrl is held.
    if (cellWasFocused && qcGridTableControllerDetail::ReducedShift(Shift) == 0 && item && item->CanEdit() &&
        !FEditingController->IsEditing())
      FEditingController->StartShowTimer(item);
    // With PullFocusing on, moving the mouse with the button down carries the focus and selection
    // along in MouseMove.
    if (GridView()->OptionsBehavior()->PullFocusing()) FDragSelecting = true;
    return;
  }
  // the editor takes the mouse from here: this is the press's last step
  if (item->CanFocus())
    FEditingController->ShowEditByMouse(item, Shift, X, Y);
  else
    FEditingController->ShowEditByButtonPress(item, Shift, X, Y);
}

void TqcCustomGridTableController::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomGridTableView::TSelectionHandlingScope selectionScope(GridView());
  TqcCustomGridController::MouseMove(Shift, X, Y);
  // Needs both a press that began the dragging and the left button still down, so a missed release
  // does not leave the selection following the mouse.
  if (!FDragSelecting || !(Shift & ssLeft)) return;
  TqcGridScrollDirection direction = gsdNone;
  // Above or below the records the timer takes over, and the selection goes on growing even while
  // the mouse stands still. Back inside, the timer stops and the record under the mouse counts
  // again.
  if (GetSelectScrollDirection(X, Y, direction)) {
    FSelectScrollDirection = direction;
    if (!FSelectScrollTimer) {
      FSelectScrollTimer = std::make_unique<TTimer>(nullptr);
      FSelectScrollTimer->SetEnabled(false);
      FSelectScrollTimer->SetInterval(10);
      FSelectScrollTimer->OnTimer = [this](TObject*) { SelectScrollTimerFired(); };
    }
    FSelectScrollTimer->SetEnabled(true);
    return;
  }
  if (FSelectScrollTimer) FSelectScrollTimer->SetEnabled(false);
  TqcCustomGridHitTest* hitTest = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hitTest);
  if (TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr) {
    // The focus moves without selecting, as that would set a new anchor. The range then runs from
    // the anchor of the press to this record.
    if (FocusRecord(record->Index(), false) && CanMultiSelect(false))
      GridView()->DataController()->SelectFromAnchor(record->Index(), false);
    if (TqcGridSite* site = Site()) site->Update();
  }
}

void TqcCustomGridTableController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomGridTableView::TSelectionHandlingScope selectionScope(GridView());
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  TqcCustomGridController::MouseUp(Button, Shift, X, Y);
  if (watch.Gone()) return;
  if (FSelectScrollTimer) FSelectScrollTimer->SetEnabled(false);
  // The dragging ends before the deferred selection is carried out, so handlers that run from
  // there do not find a drag still going on.
  FDragSelecting = false;
  if (Button == mbLeft) {
    TqcCustomGridHitTest* hitTest = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
    DoMouseUpSelection(hitTest, Shift);
    if (watch.Gone()) return;
  }
  FPressedRecordIndex = -1;
}

// The press is broken off and its release may not come, so the state is cleared here:
// auto-scrolling, pulling, the pressed record and a selection put off until the release, which is
// dropped and not carried out.
void TqcCustomGridTableController::DoCancelMode() {
  TqcCustomGridController::DoCancelMode();
  if (FSelectScrollTimer) FSelectScrollTimer->SetEnabled(false);
  FDragSelecting = false;
  FPressedRecordIndex = -1;
  ClearDeferredSelection();
}

TqcCustomGridRecord* TqcCustomGridTableController::PressedRecord() const { return GetRecord(FPressedRecordIndex); }

// ---------------------------------------------------------------- the added operations

void TqcCustomGridTableController::AfterLayoutChanged() {
  if (ViewInfo() && FEditingController->IsEditing()) FEditingController->UpdateEditPosition();
}

bool TqcCustomGridTableController::CanAppend() {
  TqcCustomDataProvider* provider = GridView()->DataController()->Provider();
  // Asks the provider alone and not the view's options; a record already being edited rules
  // appending out.
  return provider->CanAppend() && !provider->IsEditing();
}

bool TqcCustomGridTableController::CanDelete(bool ACheckOption) {
  return GridView()->DataController()->Provider()->CanDelete() &&
         (!ACheckOption || GridView()->OptionsData()->Deleting());
}

bool TqcCustomGridTableController::CanEdit() {
  return FFocusedItem && GridView()->OptionsData()->Editing() && GridView()->DataController()->Provider()->CanModify();
}

bool TqcCustomGridTableController::CanInsert(bool ACheckOption) {
  return GridView()->DataController()->Provider()->CanInsert() &&
         (!ACheckOption || GridView()->OptionsData()->Inserting());
}

void TqcCustomGridTableController::AfterFocusChanged() {
  // Cleared before the editor is shown, so a focus change set off by the editor can raise its own
  // request.
  FShowEditorPending = false;
  if (FAllowMakeVisible && GridView()->OptionsBehavior()->AlwaysShowEditor()) FEditingController->ShowEdit();
}

// Brings AIndex into the range a top record may have, and in grid mode moves the dataset by the
// part that does not fit. With 10 records in memory, 4 of them fitting, 12 is first cut to 9 and
// then to 6, so that records 6 to 9 fill the view. In grid mode -3 scrolls the dataset back by 3
// and gives 0.
void TqcCustomGridTableController::CheckTopRecordIndex(int& AIndex) {
  // Moving the dataset or counting records can lead to a layout and from there back to this check;
  // the inner call leaves its index alone.
  if (FCheckingTopRecord) return;
  TqcEditFlagScope checking(FCheckingTopRecord, true);
  TqcCustomDataController* dc = GridView()->DataController();
  // a layout only keeps the top within the records it has: it never moves
  // the dataset (and so its current record)
  bool dataSetMode = dc->IsGridMode() && !FLayingOut;
  if (AIndex < 0) {
    if (dataSetMode && !dc->IsBOF()) dc->Scroll(AIndex);
    AIndex = 0;
  }
  int last = RecordCount() - 1;
  if (AIndex > last) {
    if (dataSetMode && !dc->IsEOF()) dc->Scroll(AIndex - last);
    // The count is asked again because Scroll may have changed it. Without records the result is
    // -1, which stands for no top record.
    AIndex = RecordCount() - 1;
  }
  // the first record is always a top the records can have: their count
  // (which may take a layout of its own) is not needed for it
  if (AIndex <= 0) return;
  int maxIndex = GetMaxTopRecordIndex();
  if (AIndex > maxIndex) {
    // A dataset that is inserting is not moved, as that would leave the new record.
    if (dataSetMode && !dc->IsEOF() && !dc->Provider()->IsInserting()) {
      dc->Scroll(AIndex - maxIndex);
      maxIndex = GetMaxTopRecordIndex();
    }
    // The inner min gives 0 when there are records and -1 when there are none, so the result does
    // not fall below 0 while a record can be shown.
    AIndex = std::max(std::min(AIndex, maxIndex), std::min(0, RecordCount() - 1));
  }
}

void TqcCustomGridTableController::FocusedItemChanged(TqcCustomGridTableItem* APrevItem) {
  TqcCustomGridTableView* view = GridView();
  // While the component is loading, focused items are set without redrawing or events.
  if (view->ComponentState() & csLoading) return;
  CancelIncSearch();
  // a delayed start belonged to the cell that had the focus
  FEditingController->StopShowTimer();
  if (TqcCustomGridRecord* record = GetFocusedRecord()) {
    if (APrevItem) record->Invalidate(APrevItem);
    if (FFocusedItem) record->Invalidate(FFocusedItem);
  }
  view->DoFocusedItemChanged(APrevItem, FFocusedItem);
}

bool TqcCustomGridTableController::CanCancelOnExit() {
  TqcCustomDataController* dc = GridView()->DataController();
  // An edited record with changes is kept; just the untouched one may be cancelled when the focus
  // leaves.
  return GridView()->OptionsData()->CancelOnExit() && dc->Provider()->IsEditing() && !dc->Provider()->IsModified();
}

// The focused new-item row is the focused record too: it takes the keys
// that type a new record into it.
TqcCustomGridRecord* TqcCustomGridTableController::GetFocusedRecord() { return GridView()->FocusedRecord(); }

// Counts upwards from the last record how many fit and puts the top that far back. With 100
// records and 8 fitting the answer is 92, which shows 92 to 99. With no records both numbers are
// 0.
int TqcCustomGridTableController::GetMaxTopRecordIndex() {
  int count = RecordCount();
  return count - GetVisibleRecordCount(count - 1, false);
}

bool TqcCustomGridTableController::CanScrollUp() {
  TqcCustomDataController* dc = GridView()->DataController();
  return dc->IsGridMode() && !dc->IsBOF();
}

bool TqcCustomGridTableController::CanScrollDown() {
  TqcCustomDataController* dc = GridView()->DataController();
  return dc->IsGridMode() && !dc->IsEOF();
}

int TqcCustomGridTableController::GetScrollBarPos() {
  TqcCustomDataController* dc = GridView()->DataController();
  if (IqcDataScrollingSource* source = dc->GetScrollingSource()) return source->GetScrollBarPos();
  // In grid mode the records at hand are a window into the dataset: with 200 records before it and
  // a top of 5 the bar stands at 205. A scrolling source, if there is one, answers for itself.
  return dc->GetRecordsBeforeWindow() + FTopRecordIndex;
}

int TqcCustomGridTableController::GetScrollBarRecordCount() {
  TqcCustomDataController* dc = GridView()->DataController();
  if (IqcDataScrollingSource* source = dc->GetScrollingSource()) return source->GetScrollBarRecordCount();
  return dc->GetRecordsBeforeWindow() + RecordCount() + dc->GetRecordsAfterWindow();
}

// Tells how many records fit from AFirstIndex on, downwards or upwards, that record included. It
// gives 0 when there is no layout, no room or no such record, and otherwise at least 1, even for a
// record taller than the view. Records of one height are worked out by division; others need a
// trial layout.
int TqcCustomGridTableController::GetVisibleRecordCount(int AFirstIndex, bool ADownwards) {
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  if (!viewInfo) return 0;
  TRect bounds = viewInfo->RecordsViewInfo() ? viewInfo->RecordsViewInfo()->GetBounds() : viewInfo->GetClientBounds();
  if (bounds.IsEmpty()) return 0;
  int count = RecordCount();
  if (AFirstIndex < 0 || AFirstIndex >= count) return 0;
  int available = ADownwards ? count - AFirstIndex : AFirstIndex + 1;
  int height = 0;
  if (viewInfo->HasFixedRecordHeight(height)) {
    // A part of a record does not count: 205 pixels at 20 each give 10. Starting at 97 of 100
    // records downwards, the clamp cuts that to the 3 that exist.
    int fit = bounds.Height() / qcGridTableControllerDetail::SafeHeight(height);
    return std::clamp(fit, 1, available);
  }
  // records of differing heights: a layout of its own counts them
  std::unique_ptr<TqcCustomGridViewInfo> temporary(GridView()->GetViewInfoClass()(GridView()));
  auto* tableViewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(temporary.get());
  if (!tableViewInfo) return 0;
  tableViewInfo->FirstRecordIndex = AFirstIndex;
  tableViewInfo->CalculateDownwards = ADownwards;
  // The trial layout gets the live view's client area, so its count is the one the real layout
  // would come to from this record.
  tableViewInfo->UseFixedClientRect = true;
  tableViewInfo->FixedClientRect = viewInfo->Bounds;
  tableViewInfo->Calculate(viewInfo->SiteBounds);
  int result = std::clamp(tableViewInfo->VisibleRecordCount(), 1, available);
  // Called by hand, since deleting through the unique_ptr runs just the destructor.
  tableViewInfo->BeforeDestruction();
  return result;
}

void TqcCustomGridTableController::SetFocusedRecord(TqcCustomGridRecord* Value) {
  FocusRecordIndex(Value ? Value->Index() : -1);
}

void TqcCustomGridTableController::SetScrollBarPos(int Value) {
  TqcCustomDataController* dc = GridView()->DataController();
  if (IqcDataScrollingSource* source = dc->GetScrollingSource())
    if (source->SetScrollBarPos(Value)) return;
  if (dc->IsGridMode())
    dc->Scroll(Value - GetScrollBarPos());
  else
    SetTopRecordIndex(Value);
}

bool TqcCustomGridTableController::CanMultiSelect(bool ACheckFocused) {
  return GridView()->OptionsSelection()->MultiSelect() && (!ACheckFocused || GridView()->Focused());
}

bool TqcCustomGridTableController::CanProcessMultiSelect(TqcCustomGridHitTest* AHitTest) {
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest);
  if (!CanMultiSelect(false) || !recordHit) return false;
  TqcCustomGridRecord* record = recordHit->GridRecord();
  // The option, the record and the place that was hit must agree. A place that refuses keeps the
  // press from changing the selection.
  return record && record->CanSelect() && recordHit->CanProcessMultiSelect();
}

bool TqcCustomGridTableController::CanProcessKeySelection(Word Key, TShiftState Shift, bool AFocusedRecordChanged) {
  return CanMultiSelect(true) && IsKeyForMultiSelect(Key, Shift, AFocusedRecordChanged);
}

void TqcCustomGridTableController::MakeFocusedRecordVisible() {
  if (TqcCustomGridRecord* record = GetFocusedRecord()) MakeRecordVisible(record);
}

void TqcCustomGridTableController::InvalidateSelection() {
  TqcCustomDataController* dc = GridView()->DataController();
  for (int i = 0; i < dc->GetSelectedCount(); ++i)
    if (TqcCustomGridRecord* record = GetRecord(dc->GetSelectedRowIndex(i))) record->Invalidate();
  MakeFocusedRecordVisible();
}

bool TqcCustomGridTableController::IsKeyForMultiSelect(Word Key, TShiftState Shift, bool AFocusedRecordChanged) {
  (void)Shift;
  // Space and the page keys count even when the focus stayed where it was; other keys take part
  // when they moved it.
  return Key == VK_SPACE || Key == VK_PRIOR || Key == VK_NEXT || AFocusedRecordChanged;
}

void TqcCustomGridTableController::ToggleFocusedRecordSelection() {
  TqcCustomDataController* dc = GridView()->DataController();
  int row = dc->GetFocusedRowIndex();
  if (row < 0) return;
  // unselecting the anchor's record keeps the anchor where the user put it
  int anchor = dc->Info()->Selection()->AnchorRowIndex();
  dc->ChangeRowSelection(row, !dc->IsRowSelected(row));
  if (anchor >= 0 && anchor < dc->GetRowCount()) dc->SetSelectionAnchor(anchor);
}

void TqcCustomGridTableController::SelectFocusedRecordOnly() {
  TqcCustomDataController* dc = GridView()->DataController();
  int row = dc->GetFocusedRowIndex();
  if (row < 0) return;
  // Nothing is touched when the selection is already right, which spares a change notice for each
  // click on the same record.
  if (dc->GetSelectedCount() == 1 && dc->GetSelectedRowIndex(0) == row) return;
  // The update bracket joins clearing and selecting into one change, so that no one sees the empty
  // selection between them. The catch keeps the bracket closed when either step throws.
  dc->BeginUpdate();
  try {
    dc->ClearSelection();
    dc->ChangeRowSelection(row, true);
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
}

void TqcCustomGridTableController::SetSelectionAnchorToFocused() {
  TqcCustomDataController* dc = GridView()->DataController();
  dc->SetSelectionAnchor(dc->GetFocusedRowIndex());
}

// Ctrl+Space toggles the record, Shift extends the range from an unmoved anchor, and a plain move
// selects the new record alone. Ctrl with a moving key carries the focus and the anchor along but
// leaves the selection, so records can be picked one by one with Ctrl+Space.
void TqcCustomGridTableController::DoKeySelection(Word Key, TShiftState Shift) {
  TShiftState shift = qcGridTableControllerDetail::ReducedShift(Shift);
  if (shift == ssCtrl && Key == VK_SPACE) {
    ToggleFocusedRecordSelection();
    FEatKeyPress = true;
    return;
  }
  // Key is 0 when it was used up before. Shift+Tab is such a case: its Shift meant backwards and
  // must not select a range.
  if ((shift & ssShift) && Key != 0) {
    TqcCustomDataController* dc = GridView()->DataController();
    dc->SelectFromAnchor(dc->GetFocusedRowIndex(), false);
    return;
  }
  SetSelectionAnchorToFocused();
  if (shift != ssCtrl) SelectFocusedRecordOnly();
}

void TqcCustomGridTableController::DoMouseDownSelection(TqcCustomGridHitTest* AHitTest, TShiftState Shift) {
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest);
  TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr;
  if (!record) return;
  TqcCustomDataController* dc = GridView()->DataController();
  TShiftState shift = qcGridTableControllerDetail::ReducedShift(Shift);
  // A press without Shift starts a new range here. With Shift the anchor stays, since the range is
  // measured from it.
  if (shift == 0 || shift == ssCtrl) dc->SetSelectionAnchor(record->Index());
  // A plain or Ctrl press waits for the release, so that pressing one of several selected records
  // leaves them selected in case a drag begins. A double click acts at once.
  bool canDefer = recordHit->CanProcessMultiSelect() && !IsDblClick();
  if (shift == ssCtrl) {
    if (canDefer) {
      FSelectionDeferred = true;
      FDeferredRecordIndex = record->Index();
    } else {
      ToggleFocusedRecordSelection();
    }
  } else if (shift == ssShift || shift == (ssShift | ssCtrl)) {
    // MouseDown has focused the pressed record by now, so the range runs from the anchor to the
    // record under the mouse. Ctrl adds its flag to the call.
    dc->SelectFromAnchor(dc->GetFocusedRowIndex(), (shift & ssCtrl) != 0);
  } else if (canDefer) {
    FSelectionDeferred = true;
    FDeferredRecordIndex = record->Index();
  } else {
    SelectFocusedRecordOnly();
  }
}

void TqcCustomGridTableController::DoMouseUpSelection(TqcCustomGridHitTest* AHitTest, TShiftState Shift) {
  if (FSelectionDeferred) {
    auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest);
    TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr;
    // The selection is carried out if the button comes up over the record it went down on.
    // Released elsewhere, the press changes nothing, and the request is cleared either way.
    if (record && record->Index() == FDeferredRecordIndex) {
      if (qcGridTableControllerDetail::ReducedShift(Shift) == ssCtrl)
        ToggleFocusedRecordSelection();
      else
        SelectFocusedRecordOnly();
    }
  }
  ClearDeferredSelection();
}

int TqcCustomGridTableController::GetLastVisibleRecordIndex() {
  if (FTopRecordIndex < 0) return -1;
  int count = GetVisibleRecordCount(FTopRecordIndex, true);
  // With a top of 20 and 8 records shown, the last one is 27. If nothing can be counted the top
  // record itself is the answer.
  return count > 0 ? FTopRecordIndex + count - 1 : FTopRecordIndex;
}

void TqcCustomGridTableController::FocusNextPage(bool ASelect) {
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  TqcCustomDataController* dc = GridView()->DataController();
  // The first Page Down goes to the last record shown. Pressed again there, it scrolls a page and
  // takes the new last one: with 10 rows and a top of 0 the focus goes to 9 and then to 19.
  if (dc->GetFocusedRowIndex() == GetLastVisibleRecordIndex()) ScrollPageDown();
  if (!watch.Gone()) FocusRecord(GetLastVisibleRecordIndex(), ASelect);
}

void TqcCustomGridTableController::FocusPrevPage(bool ASelect) {
  qcGridTableControllerDetail::TViewWatch watch(GridView());
  TqcCustomDataController* dc = GridView()->DataController();
  // The mirror of FocusNextPage: up to the top record first, then a page back.
  if (dc->GetFocusedRowIndex() == FTopRecordIndex) ScrollPageUp();
  if (!watch.Gone()) FocusRecord(FTopRecordIndex, ASelect);
}

// Names the keys an open editor passes on to the grid. Left and Right belong to the text cursor,
// except with AlwaysShowEditor, where they are passed on as well.
bool TqcCustomGridTableController::IsKeyForController(Word Key) {
  switch (Key) {
    case VK_TAB:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_ESCAPE:
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      return GridView()->OptionsBehavior()->AlwaysShowEditor();
    default:
      return false;
  }
}

void TqcCustomGridTableController::ScrollPage(bool AForward) {
  if (IqcDataScrollingSource* source = GridView()->DataController()->GetScrollingSource())
    if (source->ScrollPage(AForward)) return;
  if (AForward)
    ScrollPageDown();
  else
    ScrollPageUp();
}

void TqcCustomGridTableController::ScrollRecords(bool AForward, int ACount) {
  if (IqcDataScrollingSource* source = GridView()->DataController()->GetScrollingSource())
    if (source->ScrollRecords(AForward, ACount)) return;
  SetTopRecordIndex(FTopRecordIndex + (AForward ? ACount : -ACount));
}

void TqcCustomGridTableController::ScrollPageDown() {
  // At least one record is moved, so the page key still gets on when nothing can be counted. Going
  // past the end is put right in SetTopRecordIndex.
  SetTopRecordIndex(FTopRecordIndex + std::max(1, GetVisibleRecordCount(FTopRecordIndex, true)));
}

void TqcCustomGridTableController::ScrollPageUp() {
  // at the first record at hand (a dataset's window may have more before
  // it) the page back is the one shown
  int count = FTopRecordIndex > 0 ? GetVisibleRecordCount(FTopRecordIndex - 1, false)
                                  : GetVisibleRecordCount(FTopRecordIndex, true);
  // The count was taken upwards from the record just above the top. With a top of 30 and 8 records
  // fitting up to 29, the new top is 22 and the old top lies just below the page.
  SetTopRecordIndex(FTopRecordIndex - std::max(1, count));
}

bool TqcCustomGridTableController::GetSelectScrollDirection(int X, int Y, TqcGridScrollDirection& ADirection) {
  (void)X;
  ADirection = gsdNone;
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  if (!viewInfo) return false;
  // X plays no part: moving sideways out of the records does not scroll them. A Y equal to Bottom
  // is already outside.
  TRect bounds = viewInfo->RecordsViewInfo() ? viewInfo->RecordsViewInfo()->GetBounds() : viewInfo->GetClientBounds();
  if (Y < bounds.Top)
    ADirection = gsdUp;
  else if (Y >= bounds.Bottom)
    ADirection = gsdDown;
  return ADirection != gsdNone;
}

TqcGridScrollDirection TqcCustomGridTableController::GetDragScrollDirection(int X, int Y) {
  TqcCustomGridHitTest* hitTest = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hitTest);
  TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr;
  if (!record) return gsdNone;
  // Hovering over the first record shown scrolls up and over the last one down, as long as there
  // are more records at hand on that side.
  if (record->Index() == FTopRecordIndex && FTopRecordIndex > 0) return gsdUp;
  if (record->Index() == GetLastVisibleRecordIndex() && record->Index() < RecordCount() - 1) return gsdDown;
  return gsdNone;
}

TqcCustomGridDragOpenInfo* TqcCustomGridTableController::GetDragOpenInfo(TqcCustomGridHitTest* AHitTest) {
  auto* expandHit = dynamic_cast<TqcGridExpandButtonHitTest*>(AHitTest);
  TqcCustomGridRecord* record = expandHit ? expandHit->GridRecord() : nullptr;
  // The caller owns the new object; DragOver puts it into a unique_ptr at once.
  return record ? new TqcGridDragOpenInfoExpand(record) : nullptr;
}

// With cell selection the search follows the focused item. Otherwise it takes the item set in the
// options, and failing that the first visible one. Null means that there is nothing to search in,
// and typed keys then go to the record.
TqcCustomGridTableItem* TqcCustomGridTableController::GetIncSearchingItem() {
  TqcCustomGridTableView* view = GridView();
  if (view->OptionsSelection()->CellSelect()) return FFocusedItem;
  if (TqcCustomGridTableItem* item = view->OptionsBehavior()->IncSearchItem()) return item;
  return view->VisibleItemCount() > 0 ? view->VisibleItems(0) : nullptr;
}

void TqcCustomGridTableController::ProcessIncSearchKey(Word& Key, TShiftState Shift) {
  TqcCustomDataController* dc = GridView()->DataController();
  TShiftState shift = qcGridTableControllerDetail::ReducedShift(Shift);
  switch (Key) {
    case VK_BACK: {
      // Steps back over UTF-8 continuation bytes and then over the lead byte. In the three bytes
      // of "aé" the cut goes from 3 to 2 and then to 1, which leaves "a". When nothing is left,
      // SetIncSearchingText ends the search.
      String text = IncSearchingText();
      // the last whole character goes
      size_t cut = text.size();
      while (cut > 0 && (static_cast<unsigned char>(text[cut - 1]) & 0xC0) == 0x80) --cut;
      if (cut > 0) --cut;
      SetIncSearchingText(text.substr(0, cut));
      Key = 0;
      break;
    }
    case VK_ESCAPE:
      CancelIncSearch();
      Key = 0;
      break;
    case VK_UP:
    case VK_DOWN:
      if (shift == ssCtrl) {
        // Ctrl+Up and Ctrl+Down look for another match in this view first, and in the other
        // expanded details when it has none left.
        if (!dc->Search()->LocateNext(Key == VK_DOWN)) ContinueIncSearchInOtherDetails(Key == VK_DOWN);
        Key = 0;
      }
      break;
    default:
      break;
  }
}

namespace qcGridTableControllerDetail {
// The incremental search's rule: the record's text of the item begins with
// the searched text, letters compared in upper case.
bool IncSearchMatches(TqcCustomGridRecord* ARecord, int AItemIndex, const String& AText) {
  String shown;
  ARecord->GetDisplayText(AItemIndex, shown);
  if (AText.empty()) return shown.empty();
  if (shown.size() < AText.size()) return false;
  // Just the letters a to z are folded. Other bytes, those of multi-byte characters among them,
  // must be equal.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  for (size_t i = 0; i < AText.size(); ++i)
    if (upper(shown[i]) != upper(AText[i])) return false;
  return true;
}
}  // namespace qcGridTableControllerDetail

// Carries the search on into other details that share this view's pattern. It walks record by
// record as the arrow keys would, skips views of other kinds and its own records, and moves the
// focus to the first match. False leaves the focus in this view or, if the view found refuses it,
// where that attempt ended.
bool TqcCustomGridTableController::ContinueIncSearchInOtherDetails(bool AForward) {
  TqcCustomGridTableView* view = GridView();
  TqcCustomDataController* dc = view->DataController();
  // grid mode searches its dataset, past the records at hand, itself
  if (!view->IsDetail() || dc->IsGridMode()) return false;
  int itemIndex = dc->Search()->ItemIndex();
  String text = dc->Search()->SearchText();
  if (itemIndex < 0 || text.empty()) return false;
  TqcCustomGridView* pattern = view->PatternGridView();
  // the records in the order Down (Up) visits them, from this detail's last
  // (first) record on, through master rows and every expanded detail
  int start = AForward ? FindNextRecordIndex(RecordCount(), false) : FindNextRecordIndex(-1, true);
  TqcCustomGridRecord* record = GetRecord(start);
  // Records are remembered by view and index, and meeting one again ends the walk, so a chain of
  // views that leads back on itself cannot keep it going forever.
  std::set<std::pair<TqcCustomGridView*, int>> seen;
  while (record) {
    TqcCustomGridTableView* owner = record->GridView();
    TqcCustomGridTableController* controller = owner ? owner->TableController() : nullptr;
    if (!controller || !seen.insert({owner, record->Index()}).second) return false;
    record = AForward ? controller->FindRecordBelow(record->Index(), true)
                      : controller->FindRecordAbove(record->Index(), record->IsNewItemRecord());
    // A null record also takes this continue; the loop condition then ends the walk.
    if (!record || record->GridView() == view || record->GridView()->PatternGridView() != pattern) continue;
    TqcCustomGridTableItem* item = itemIndex < record->GridView()->ItemCount() ? record->GridView()->Items(itemIndex) : nullptr;
    if (!item || !item->CanIncSearch() || !qcGridTableControllerDetail::IncSearchMatches(record, itemIndex, text))
      continue;
    // the detail found takes the focus, and the search goes on there
    TqcCustomGridTableView* target = record->GridView();
    qcGridTableControllerDetail::TViewWatch watch(target);
    if (!FocusRecordOfAnotherView(record, false) || watch.Gone()) return false;
    // Starts the same search in the view found, so the text typed so far goes on there.
    target->DataController()->Search()->Locate(itemIndex, text);
    return true;
  }
  return false;
}

TqcGridEditingControllerClass TqcCustomGridTableController::GetEditingControllerClass() {
  return [](TqcCustomGridTableController* AController) { return new TqcGridEditingController(AController); };
}

// Looks for a focusable item among the visible ones, starting beside AFocusedItemIndex. Pass -1
// going forward or the count going back to include the very first candidate. With 4 items, going
// forward from 3 gives -1, or with AGoOnCycle wraps to 0 and sets ACycleChanged. Coming round to
// the start also gives -1.
int TqcCustomGridTableController::FindNextItem(int AFocusedItemIndex, bool AGoForward, bool AGoOnCycle,
                                               bool& ACycleChanged) {
  ACycleChanged = false;
  TqcCustomGridTableView* view = GridView();
  int count = view->VisibleItemCount();
  if (count == 0) return -1;
  int index = AFocusedItemIndex;
  for (int step = 0; step < count; ++step) {
    index += AGoForward ? 1 : -1;
    if (index >= count || index < 0) {
      if (!AGoOnCycle) return -1;
      index = AGoForward ? 0 : count - 1;
      ACycleChanged = true;
    }
    if (index == AFocusedItemIndex) return -1;
    if (view->VisibleItems(index)->CanFocus()) return index;
  }
  return -1;
}

// Sends the current top through the range check again; if it still fits, nothing is laid out.
void TqcCustomGridTableController::RecheckTopRecord() { SetTopRecordIndex(FTopRecordIndex); }

void TqcCustomGridTableController::InsertRecord() {
  TqcCustomGridTableView* view = GridView();
  view->DataController()->Insert();
  if (view->OptionsBehavior()->FocusFirstCellOnNewRecord()) {
    bool cycle = false;
    // Starting at -1 makes the first focusable item the answer, even if item 0 itself takes no
    // focus.
    int index = FindNextItem(-1, true, false, cycle);
    if (index >= 0) SetFocusedItem(view->VisibleItems(index));
  }
}

void TqcCustomGridTableController::DeleteSelection() {
  if (!CanDelete(false)) return;
  TqcCustomGridTableView* view = GridView();
  TqcCustomDataController* dc = view->DataController();
  int selected = dc->GetSelectedCount();
  // A single selected record that is not the focused one also goes this way. Otherwise the focused
  // record would be deleted while another is shown as selected.
  bool several = view->OptionsSelection()->MultiSelect() &&
                 (selected >= 2 || (selected == 1 && dc->GetSelectedRowIndex(0) != dc->GetFocusedRowIndex()));
  if (view->OptionsData()->DeletingConfirmation()) {
    int answer = Application()->MessageBox(several ? kDeleteRecordsQuestion : kDeleteRecordQuestion,
                                           kDeleteConfirmationCaption, MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK) return;
  }
  if (several)
    dc->DeleteSelection();
  else
    dc->DeleteFocused();
}

// Scrolls as little as needed to show the record. Above the top it becomes the top; below the last
// one shown it becomes the last. It does nothing while scrolling is switched off, as HideEdit does
// when it gives the focus back to the site.
void TqcCustomGridTableController::MakeRecordVisible(TqcCustomGridRecord* ARecord) {
  if (!ARecord || !FAllowMakeVisible) return;
  TqcCustomGridTableView* view = GridView();
  if (TqcCustomGrid* grid = view->Grid()) {
    auto* focused = dynamic_cast<TqcCustomGridTableView*>(grid->FocusedView());
    // A focused detail of this view can ask that its master record stay put, so that working in
    // the detail does not make the outer view jump.
    if (focused && focused != view && focused->MasterGridView() == view && focused->DontMakeMasterRecordVisible) return;
  }
  int index = ARecord->Index();
  if (index < 0) return;
  // In grid mode the records that fit decide whether the dataset must move:
  // without the view's bounds no top chosen now would be right (a record
  // put on top would later scroll the dataset past the user's record), so
  // the request waits until the view is laid out.
  if (view->DataController()->IsGridMode() && !RecordsAreaKnown()) {
    StartScrollPending();
    return;
  }
  if (FTopRecordIndex < 0) RecheckTopRecord();
  if (FTopRecordIndex < 0 || index < FTopRecordIndex) {
    SetTopRecordIndex(index);
    return;
  }
  qcGridTableControllerDetail::TViewWatch watch(view);
  std::unordered_set<int> seen;
  // The loop repeats because a new top can change what fits when heights differ or the dataset
  // moves with it.
  while (index > GetLastVisibleRecordIndex() && GetVisibleRecordCount(FTopRecordIndex, true) > 0) {
    // a layout whose counts disagree could move the top back and forth
    if (!seen.insert(FTopRecordIndex).second) break;
    int before = FTopRecordIndex;
    // Counts upwards from the wanted record: with index 30 and 8 fitting, the top becomes 23 and
    // the view shows 23 to 30.
    SetTopRecordIndex(index - GetVisibleRecordCount(index, false) + 1);
    if (watch.Gone()) return;
    if (FTopRecordIndex == before) break;
  }
  // Without room for records no count can be had; the record is then simply made the top.
  if (GetVisibleRecordCount(FTopRecordIndex, true) == 0 && index > FTopRecordIndex) SetTopRecordIndex(index);
}

// ---------------------------------------------------------------- focus of records and items

bool TqcCustomGridTableController::FocusRecord(int AIndex, bool ASelect) {
  FocusRecordIndex(AIndex);
  TqcCustomDataController* dc = GridView()->DataController();
  // The answer comes from the data controller, which may have refused the change or landed on
  // another row.
  bool result = dc->GetFocusedRowIndex() == AIndex;
  if (ASelect && result && CanMultiSelect(true)) {
    // Selecting along with the focus also starts a new range here, so a later Shift move counts
    // from this record.
    dc->SetSelectionAnchor(AIndex);
    SelectFocusedRecordOnly();
  }
  return result;
}

// The way to the data controller for a change of focused record; -1 asks for none. True means the
// focus is on AIndex now, whether or not it moved. False means the record takes no focus or the
// data controller would not go there, and callers break off their gesture.
bool TqcCustomGridTableController::FocusRecordIndex(int AIndex) {
  TqcCustomGridTableView* view = GridView();
  if (TqcCustomGridRecord* record = GetRecord(AIndex))
    if (!record->CanFocus()) return false;
  TqcCustomDataController* dc = view->DataController();
  bool changed = dc->ChangeFocusedRowIndex(AIndex);
  if (dc->GetFocusedRowIndex() != AIndex) return false;
  // A moved record focus brings the grid's focus to this view. DetailFocused switches that off for
  // its call, or a master row that follows its detail would pull the focus away from it.
  if (changed && FFocusViewOnRecordFocus && view->Grid() && GetFocusedRecord() && view->CanFocus())
    view->SetFocused(true);
  return true;
}

int TqcCustomGridTableController::FindNextRecordIndex(int AIndex, bool AGoForward) {
  int count = RecordCount();
  int index = AIndex;
  while (true) {
    index += AGoForward ? 1 : -1;
    // A negative start means before the first record. Going back, RecordCount() is the matching
    // start after the last one, and it needs no special care.
    if (AIndex < 0 && AGoForward) index = std::max(index, 0);
    if (index < 0 || index >= count) return -1;
    TqcCustomGridRecord* record = GetRecord(index);
    if (record && record->CanFocus()) return index;
  }
}

namespace qcGridTableControllerDetail {
// The table view that shows AView's master record, and that record; none for
// a view that is no detail of a table view or whose master row is not made.
TqcCustomGridRecord* MasterRecordOf(TqcCustomGridTableView* AView) {
  if (!AView->IsDetail()) return nullptr;
  auto* master = dynamic_cast<TqcCustomGridTableView*>(AView->MasterGridView());
  if (!master || !master->ViewData() || !master->TableController()) return nullptr;
  int recordIndex = AView->DataController()->MasterRecordIndex();
  return recordIndex < 0 ? nullptr : master->ViewData()->GetRecordByRecordIndex(recordIndex);
}
}  // namespace qcGridTableControllerDetail

// Gives the record that Down leads to, across view borders, or null at the very end. It tries the
// detail under the record, then the next record of the view, then the record after the master row,
// as many levels up as it takes.
TqcCustomGridRecord* TqcCustomGridTableController::FindRecordBelow(int AIndex, bool AEnterDetails) {
  // an expanded master row hands on to the first record of its detail
  if (AEnterDetails)
    if (TqcCustomGridRecord* record = GetRecord(AIndex))
      if (TqcCustomGridRecord* child = record->GetFirstFocusableChild()) return child;
  int index = FindNextRecordIndex(AIndex, true);
  if (index >= 0) return GetRecord(index);
  // past a detail's last record: the record after its master row
  TqcCustomGridRecord* master = qcGridTableControllerDetail::MasterRecordOf(GridView());
  if (!master || master->Index() < 0) return nullptr;
  // Details are not entered this time, or the search would go straight back into the detail it has
  // just left.
  return master->GridView()->TableController()->FindRecordBelow(master->Index(), false);
}

TqcCustomGridRecord* TqcCustomGridTableController::FindRecordAbove(int AIndex, bool AFromNewItemRow) {
  TqcCustomGridTableViewData* viewData = GridView()->ViewData();
  TqcCustomGridRecord* newItem = viewData ? viewData->NewItemRecord() : nullptr;
  // the new-item row is the view's first row: nothing of the view lies above it
  bool onNewItem = newItem && AFromNewItemRow;
  int index = -1;
  // With no record focused the search starts from behind the last record, so Up without a focus
  // arrives at the end of the view.
  if (!onNewItem) index = AIndex < 0 ? FindNextRecordIndex(RecordCount(), false) : FindNextRecordIndex(AIndex, false);
  // above the first record: the new-item row shown over it
  if (index < 0 && !onNewItem && AIndex >= 0 && newItem) return newItem;
  if (index >= 0) {
    TqcCustomGridRecord* record = GetRecord(index);
    // an expanded master row above: the last record of its (innermost) detail
    if (TqcCustomGridRecord* child = record ? record->GetLastFocusableChild(true) : nullptr) return child;
    return record;
  }
  // above a detail's first record: its master row
  return qcGridTableControllerDetail::MasterRecordOf(GridView());
}

void TqcCustomGridTableController::DetailFocused(TqcCustomGridView* ADetail) {
  auto* detail = dynamic_cast<TqcCustomGridTableView*>(ADetail);
  TqcCustomGridRecord* master = detail ? qcGridTableControllerDetail::MasterRecordOf(detail) : nullptr;
  // A master row that has the focus already is left alone, which spares another round of focus
  // notices.
  if (master && master->GridView() == GridView() && !master->Focused()) {
    // the master row follows the detail; the detail keeps the grid's focus
    TqcEditFlagScope keepFocus(FFocusViewOnRecordFocus, false);
    FocusRecordIndex(master->Index());
  }
  // and so on up to the grid's top view
  TqcCustomGridTableView* view = GridView();
  if (view->IsDetail())
    if (TqcCustomGridView* above = view->MasterGridView())
      if (TqcCustomGridController* controller = above->Controller()) controller->DetailFocused(view);
}

// Focuses a record in whatever view it lies, first taking the master rows that lead to it. True
// means that the target view answers with this very record; a refusal on the way can leave the
// master rows focused but not the record.
bool TqcCustomGridTableController::FocusRecordOfAnotherView(TqcCustomGridRecord* ARecord, bool ASelect) {
  auto* target = ARecord ? ARecord->GridView() : nullptr;
  TqcCustomGridTableController* controller = target ? target->TableController() : nullptr;
  if (!controller) return false;
  std::vector<TqcCustomGridRecord*> masters;
  // The limit on the number of levels keeps a chain of masters that leads back on itself from
  // running without end.
  for (TqcCustomGridTableView* v = target; v && masters.size() < 1000;) {
    TqcCustomGridRecord* master = qcGridTableControllerDetail::MasterRecordOf(v);
    if (!master) break;
    masters.push_back(master);
    v = master->GridView();
  }
  // the master rows on the way, outermost first, take the focus in their views
  for (auto it = masters.rbegin(); it != masters.rend(); ++it)
    if (TqcCustomGridTableController* c = (*it)->GridView()->TableController()) {
      c->FocusRecordIndex((*it)->Index());
      // Going from the outside in, each master row is brought into sight before the views inside
      // it are dealt with.
      c->MakeRecordVisible(*it);
    }
  if (ARecord->IsNewItemRecord())
    target->DataController()->SetNewItemRowFocusing(true);
  else
    controller->FocusRecord(ARecord->Index(), ASelect);
  // the view answers for its new-item row too
  if (target->FocusedRecord() != ARecord) return false;
  // Done after the record's own focus, so the grid's focus arrives in a view that already stands
  // on the right record.
  if (target->Grid() && target->CanFocus()) target->SetFocused(true);
  controller->MakeFocusedRecordVisible();
  return true;
}

namespace qcGridTableControllerDetail {
// A record typed into the focused new-item row is added before the focus
// leaves the row (leaving drops it otherwise); answers whether it was added,
// the focus then on it.
bool PostNewItemRecord(TqcCustomDataController* ADataController) {
  if (!ADataController->IsNewItemRowFocused() || !ADataController->Provider()->IsInserting()) return false;
  ADataController->Post();
  return !ADataController->IsNewItemRowFocused();
}
}  // namespace qcGridTableControllerDetail

bool TqcCustomGridTableController::FocusNextRecord(bool ASelect) {
  TqcCustomDataController* dc = GridView()->DataController();
  // Posting the new record counts as the whole step: the focus has gone from the row to the record
  // just added.
  if (qcGridTableControllerDetail::PostNewItemRecord(dc)) return true;
  TqcCustomGridRecord* target = FindRecordBelow(dc->GetFocusedRowIndex(), true);
  if (target && (target->GridView() != GridView() || target->IsNewItemRecord()))
    return FocusRecordOfAnotherView(target, ASelect);
  int index = target ? target->Index() : -1;
  if (index < 0) {
    // In grid mode the end of the records at hand is not the end of the data, so the dataset
    // itself takes the step and brings the next record in.
    if (dc->IsGridMode() && !dc->IsEOF()) {
      dc->GotoNext();
      return true;
    }
    return false;
  }
  return FocusRecord(index, ASelect);
}

bool TqcCustomGridTableController::FocusPrevRecord(bool ASelect) {
  TqcCustomDataController* dc = GridView()->DataController();
  if (qcGridTableControllerDetail::PostNewItemRecord(dc)) return true;
  // The flag tells that the focus stands on the new-item row, which no record index can express.
  TqcCustomGridRecord* target = FindRecordAbove(dc->GetFocusedRowIndex(), dc->IsNewItemRowFocused());
  if (target && (target->GridView() != GridView() || target->IsNewItemRecord()))
    return FocusRecordOfAnotherView(target, ASelect);
  int index = target ? target->Index() : -1;
  if (index < 0) {
    if (dc->IsGridMode() && !dc->IsBOF()) {
      dc->GotoPrev();
      return true;
    }
    return false;
  }
  return FocusRecord(index, ASelect);
}

bool TqcCustomGridTableController::FocusFirstRecord(bool ASelect) {
  TqcCustomDataController* dc = GridView()->DataController();
  // The dataset goes to its start first, as index 0 is just the first record of the window at
  // hand.
  if (dc->IsGridMode()) dc->GotoFirst();
  int index = FindNextRecordIndex(-1, true);
  return index >= 0 && FocusRecord(index, ASelect);
}

bool TqcCustomGridTableController::FocusLastRecord(bool ASelect) {
  TqcCustomDataController* dc = GridView()->DataController();
  if (dc->IsGridMode()) dc->GotoLast();
  // The count is asked after GotoLast, which may have brought in a different window.
  int index = FindNextRecordIndex(RecordCount(), false);
  return index >= 0 && FocusRecord(index, ASelect);
}

bool TqcCustomGridTableController::IsStart() {
  TqcCustomDataController* dc = GridView()->DataController();
  int focused = dc->GetFocusedRowIndex();
  // With no record focused this is the start just when the view is empty.
  bool none = focused >= 0 ? FindNextRecordIndex(focused, false) < 0 : RecordCount() == 0;
  return none && (!dc->IsGridMode() || dc->IsBOF());
}

bool TqcCustomGridTableController::IsFinish() {
  TqcCustomDataController* dc = GridView()->DataController();
  bool none = FindNextRecordIndex(dc->GetFocusedRowIndex(), true) < 0;
  return none && (!dc->IsGridMode() || dc->IsEOF());
}

// Moves to the next or previous focusable cell. At the end of a record it goes on to the
// neighbouring record if FocusCellOnCycle allows, and there to the first or last cell. Without
// cell selection, or on a record without cells, it moves from record to record under the same
// option.
bool TqcCustomGridTableController::FocusNextCell(bool AForward) {
  TqcCustomGridTableView* view = GridView();
  TqcCustomGridRecord* record = GetFocusedRecord();
  bool onCycle = view->OptionsBehavior()->FocusCellOnCycle();
  auto leaveRecord = [&]() -> bool {
    // a new record typed into the new-item row is kept before the focus leaves it
    if (record && record->IsNewItemRecord()) view->DataController()->Post();
    return AForward ? FocusNextRecord(false) : FocusPrevRecord(false);
  };
  if (view->OptionsSelection()->CellSelect() && record && record->HasCells()) {
    bool cycle = false;
    int index = FindNextItem(FFocusedItem ? FFocusedItem->VisibleIndex() : -1, AForward, false, cycle);
    if (index >= 0) {
      SetFocusedItem(view->VisibleItems(index));
      // SetFocusedItem can be stopped by an editor that refuses its value, so the outcome is
      // compared and not taken for granted.
      return FFocusedItem == view->VisibleItems(index);
    }
    if (!onCycle || !leaveRecord()) return false;
    // Starts outside the row on the side the focus comes from: going back over 5 items it begins
    // at 5 and tries 4 first.
    int first = FindNextItem(AForward ? -1 : view->VisibleItemCount(), AForward, false, cycle);
    if (first >= 0) SetFocusedItem(view->VisibleItems(first));
    return true;
  }
  return onCycle && leaveRecord();
}

// Sets the first record shown and redoes the layout. The value is brought into range first, which
// in grid mode may move the dataset; if the top then stays the same nothing more happens.
void TqcCustomGridTableController::SetTopRecordIndex(int Value) {
  CheckTopRecordIndex(Value);
  if (Value == FTopRecordIndex) return;
  TqcCustomGridTableView* view = GridView();
  // A negative old top means there was none. The distance is then 0, which leads to a full layout,
  // as there is nothing to shift.
  int delta = FTopRecordIndex < 0 ? 0 : Value - FTopRecordIndex;
  FTopRecordIndex = Value;
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  TqcCustomGridRecordsViewInfo* records = viewInfo ? viewInfo->RecordsViewInfo() : nullptr;
  // Drawing waits until the rows are in their new place, so no half-moved state reaches the
  // screen.
  if (records) records->LockDrawing();
  // The change below may lay the view out at once, which may make the
  // records' layout anew: the lock is given back only to the one that took it
  // (a new one never counted it), and not at all when the view went.
  qcGridTableControllerDetail::TViewWatch watch(view);
  auto unlock = [&] {
    if (watch.Gone() || !records) return;
    if (TqcCustomGridRecordsViewInfo* now = viewInfo->RecordsViewInfo(); now == records) now->UnlockDrawing();
  };
  try {
    // Shifting the existing layout is the short way and is taken when the view info allows it for
    // this distance. The other branches lay the view out again.
    if (viewInfo && delta != 0 && viewInfo->CanOffset(delta, 0, 0))
      view->Offset(delta, 0, 0);
    else if (view->Level() && view->Level()->VisibleCount() > 0)
      view->SizeChanged();
    else
      view->TqcCustomGridView::LayoutChanged();
  } catch (...) {
    unlock();
    throw;
  }
  unlock();
  // The notice is for a view that still exists; the layout may have run handlers that destroyed
  // it.
  if (watch.Gone()) return;
  view->DoTopRecordIndexChanged();
}

// Null takes the focus from the items. An item of another view, one that takes no focus, or an
// editor that refuses its value leaves everything as it was without a word, so callers that depend
// on the move compare FocusedItem afterwards.
void TqcCustomGridTableController::SetFocusedItem(TqcCustomGridTableItem* Value) {
  if (Value == FFocusedItem) return;
  if (Value && (Value->GridView() != GridView() || !Value->CanFocus())) return;
  if (FEditingController->IsEditing() && !FEditingController->HideEdit(true)) return;
  TqcCustomGridTableItem* prev = FFocusedItem;
  FFocusedItem = Value;
  FocusedItemChanged(prev);
}

int TqcCustomGridTableController::FocusedItemIndex() const { return FFocusedItem ? FFocusedItem->Index() : -1; }

TqcCustomGridTableItem* TqcCustomGridTableController::EditingItem() const { return FEditingController->EditingItem(); }

void TqcCustomGridTableController::SetEditingItem(TqcCustomGridTableItem* Value) {
  FEditingController->SetEditingItem(Value);
}

bool TqcCustomGridTableController::IsIncSearching() const {
  return GridView()->DataController()->Search()->Searching();
}

void TqcCustomGridTableController::CancelIncSearch() {
  if (IsIncSearching()) GridView()->DataController()->Search()->Cancel();
}

String TqcCustomGridTableController::IncSearchingText() const {
  return IsIncSearching() ? GridView()->DataController()->Search()->SearchText() : String();
}

void TqcCustomGridTableController::SetIncSearchingText(const String& Value) {
  // An empty text ends the search instead of looking for empty cells.
  if (Value.empty()) {
    CancelIncSearch();
    return;
  }
  TqcCustomGridTableItem* item = GetIncSearchingItem();
  if (!item) return;
  GridView()->DataController()->Search()->Locate(item->Index(), Value);
}

// ---------------------------------------------------------------- view notices

void TqcCustomGridTableController::FocusedRecordChanged(int APrevRecordIndex, int AFocusedRecordIndex,
                                                        bool ANewItemRecordFocusingChanged) {
  (void)APrevRecordIndex, (void)ANewItemRecordFocusingChanged;
  // A click that waited to open an editor was meant for the record that had the focus before.
  FEditingController->StopShowTimer();
  if (AFocusedRecordIndex >= 0) MakeFocusedRecordVisible();
  // With scrolling switched off no editor is asked for, so a focus change made in passing does not
  // open one.
  FShowEditorPending = FAllowMakeVisible;
  if (FShowEditorPending) AfterFocusChanged();
}

void TqcCustomGridTableController::BeforeViewInfoCalculate() {
  // records came or went since the last layout: the top record stays within them
  int top = FTopRecordIndex;
  {
    TqcEditFlagScope layingOut(FLayingOut, true);
    CheckTopRecordIndex(top);
  }
  // The top is written directly, because SetTopRecordIndex would start another layout inside this
  // one. The editor is parked after that.
  if (top != FTopRecordIndex) {
    FTopRecordIndex = top;
    GridView()->DoTopRecordIndexChanged();
  }
  FEditingController->BeforeViewInfoCalculate();
}

void TqcCustomGridTableController::AfterViewInfoCalculate() {
  // The cells have their new places now, so a parked editor can come back to its own.
  AfterLayoutChanged();
  // the view has its bounds now: a scroll that waited for them runs, out of
  // the layout, from the message loop
  if (FScrollPending && FScrollPendingTimer && RecordsAreaKnown()) FScrollPendingTimer->SetEnabled(true);
}

bool TqcCustomGridTableController::RecordsAreaKnown() {
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  if (!viewInfo) return false;
  TRect bounds = viewInfo->RecordsViewInfo() ? viewInfo->RecordsViewInfo()->GetBounds() : viewInfo->GetClientBounds();
  return !bounds.IsEmpty();
}

// Puts off a scroll that needs the view's bounds. The timer tries once; if the bounds are still
// missing, FScrollPending stays set and the next layout that has them switches the timer on again.
void TqcCustomGridTableController::StartScrollPending() {
  FScrollPending = true;
  if (!FScrollPendingTimer) {
    FScrollPendingTimer = std::make_unique<TTimer>(nullptr);
    FScrollPendingTimer->SetEnabled(false);
    FScrollPendingTimer->SetInterval(1);
    FScrollPendingTimer->OnTimer = [this](TObject*) { ScrollPendingTimerFired(); };
  }
  FScrollPendingTimer->SetEnabled(true);
}

void TqcCustomGridTableController::ScrollPendingTimerFired() {
  // only switched off: this runs inside the timer's own tick
  if (FScrollPendingTimer) FScrollPendingTimer->SetEnabled(false);
  // still without bounds: the next layout that gives them starts it again
  if (!FScrollPending || !RecordsAreaKnown()) return;
  // Cleared first, since making the record visible can put the scroll off once more.
  FScrollPending = false;
  MakeFocusedRecordVisible();
}

void TqcCustomGridTableController::DataChanged() {
  // Both values are record indexes, and after a change of the data the same number may mean
  // another record.
  FPressedRecordIndex = -1;
  ClearDeferredSelection();
}

// Lets go of an item that is being removed: an editor open on it closes without posting, a delayed
// start is dropped and the focus pointer cleared. The event gets null for both items, so no
// handler is given the one that is going.
void TqcCustomGridTableController::ItemRemoved(TqcCustomGridTableItem* AItem) {
  if (FEditingController->EditingItem() == AItem) FEditingController->HideEdit(false);
  if (FEditingController->ShowTimerItem() == AItem) FEditingController->StopShowTimer();
  if (FFocusedItem == AItem) {
    TqcCustomGridTableItem* prev = FFocusedItem;
    FFocusedItem = nullptr;
    (void)prev;
    GridView()->DoFocusedItemChanged(nullptr, nullptr);
  }
}

// Moves the focus off an item that can no longer hold it, to the next focusable one with wrapping
// to the front. If there is none, no item has the focus.
void TqcCustomGridTableController::FocusNextItemAfter(TqcCustomGridTableItem* AItem) {
  if (!AItem || AItem != FFocusedItem) return;
  bool cycle = false;
  int index = FindNextItem(AItem->VisibleIndex(), true, true, cycle);
  TqcCustomGridTableItem* next = index >= 0 ? GridView()->VisibleItems(index) : nullptr;
  if (next == AItem) next = nullptr;
  SetFocusedItem(next);
  if (FFocusedItem == AItem) {
    // the item cannot keep the focus even when its editor refused to close
    FEditingController->HideEdit(false);
    TqcCustomGridTableItem* prev = FFocusedItem;
    // Set directly here, past the check in SetFocusedItem that an editor could use to refuse.
    FFocusedItem = next;
    FocusedItemChanged(prev);
  }
}

// ---------------------------------------------------------------- drag hovering

void TqcCustomGridTableController::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  (void)Source, (void)Accept;
  if (State == dsDragLeave) {
    EndDragHovering();
    return;
  }
  TqcCustomGridTableView* view = GridView();
  TqcCustomGridTableOptionsBehavior* behavior = view->OptionsBehavior();
  TqcCustomGridHitTest* hitTest = ViewInfo() ? ViewInfo()->GetHitTestAtXY(X, Y) : nullptr;
  auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(hitTest);
  TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr;
  if (behavior->DragScrolling()) {
    // Scrolling while dragging runs on a timer, so the records go on moving while the mouse rests
    // over the first or last one shown.
    TqcGridScrollDirection direction = GetDragScrollDirection(X, Y);
    if (direction != gsdNone) {
      FDragScrollDirection = direction;
      if (!FDragScrollTimer) {
        FDragScrollTimer = std::make_unique<TTimer>(nullptr);
        FDragScrollTimer->SetEnabled(false);
        FDragScrollTimer->SetInterval(20);
        FDragScrollTimer->OnTimer = [this](TObject*) { DragScrollTimerFired(); };
      }
      FDragScrollTimer->SetEnabled(true);
    } else {
      StopDragScrolling();
    }
  }
  if (behavior->DragOpening() && view->Grid()) {
    if (TqcCustomGridDragOpenInfo* info = GetDragOpenInfo(hitTest)) {
      std::unique_ptr<TqcCustomGridDragOpenInfo> owned(info);
      TqcGridController* gridController = view->Grid()->Controller();
      // The wait for expanding a master row starts once for each button. Over the same button the
      // new info is simply freed, or every mouse move would begin the wait again.
      if (!gridController->DragOpenInfo() || !gridController->DragOpenInfo()->IsEqual(info))
        gridController->StartDragOpening(std::move(owned));
    } else {
      view->Grid()->Controller()->StopDragOpening();
    }
  }
  // Just the record left and the record entered are redrawn, and nothing while the mouse stays
  // within one record.
  if (behavior->DragHighlighting() && record != FDragHighlightedRecord) {
    if (FDragHighlightedRecord) FDragHighlightedRecord->Invalidate();
    FDragHighlightedRecord = record;
    if (record) record->Invalidate();
  }
  // With dfDragOver the focus follows the mouse without changing the selection, which is usually
  // what is being dragged.
  if (behavior->DragFocusing() == dfDragOver && record) FocusRecord(record->Index(), false);
}

void TqcCustomGridTableController::DragDrop(TObject* Source, int X, int Y) {
  (void)Source;
  if (GridView()->OptionsBehavior()->DragFocusing() == dfDragDrop && ViewInfo()) {
    auto* recordHit = dynamic_cast<TqcGridRecordHitTest*>(ViewInfo()->GetHitTestAtXY(X, Y));
    if (TqcCustomGridRecord* record = recordHit ? recordHit->GridRecord() : nullptr)
      FocusRecord(record->Index(), false);
  }
  // Comes after the hit test, because ending the hover redraws records and could change what lies
  // under the mouse.
  EndDragHovering();
}

void TqcCustomGridTableController::EndDrag(TObject* Target, int X, int Y) {
  (void)Target, (void)X, (void)Y;
  EndDragHovering();
}

void TqcCustomGridTableController::EndDragHovering() {
  if (FDragHighlightedRecord) {
    TqcCustomGridRecord* record = FDragHighlightedRecord;
    // Cleared before the redraw, so the record is no longer the highlighted one when it is drawn
    // again.
    FDragHighlightedRecord = nullptr;
    record->Invalidate();
  }
  StopDragScrolling();
  if (TqcCustomGrid* grid = GridView()->Grid()) grid->Controller()->StopDragOpening();
}

TCursor TqcCustomGridTableController::GetDragCursor(bool Accepted) {
  if (!Accepted) return crqcGridNoDrop;
  // Fewer than two selected records, none included, give the single-record cursor.
  return GridView()->DataController()->GetSelectedCount() < 2 ? crqcGridDrag : crqcGridMultiDrag;
}

void TqcCustomGridTableController::StopDragScrolling() {
  // The timer is switched off and kept, as this can run inside its own tick. The direction goes
  // back to none, so a late tick scrolls nothing.
  if (FDragScrollTimer) FDragScrollTimer->SetEnabled(false);
  FDragScrollDirection = gsdNone;
}

void TqcCustomGridTableController::DragScrollTimerFired() {
  if (FDragScrollDirection == gsdUp)
    ScrollRecords(false, 1);
  else if (FDragScrollDirection == gsdDown)
    ScrollRecords(true, 1);
  else
    StopDragScrolling();
}

// Moves the focus one record for each tick while the mouse is held outside the records and extends
// the range from the anchor of the press. It stops by itself when the dragging is over or there is
// no further record.
void TqcCustomGridTableController::SelectScrollTimerFired() {
  TqcCustomGridTableView::TSelectionHandlingScope selectionScope(GridView());
  if (!FDragSelecting) {
    if (FSelectScrollTimer) FSelectScrollTimer->SetEnabled(false);
    return;
  }
  bool moved = FSelectScrollDirection == gsdDown ? FocusNextRecord(false) : FocusPrevRecord(false);
  if (moved && CanMultiSelect(false)) {
    TqcCustomDataController* dc = GridView()->DataController();
    dc->SelectFromAnchor(dc->GetFocusedRowIndex(), false);
  }
  if (!moved && FSelectScrollTimer) FSelectScrollTimer->SetEnabled(false);
}
