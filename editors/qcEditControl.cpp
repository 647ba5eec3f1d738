// The editor control, its edit data and data binding, and the in-place list.
#include "editors/qcEditControl.h"

#include <algorithm>

#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/Streaming.h"

namespace qcEditControlImpl {

// Packs a key and its modifiers into one value that can be compared with ClearKey and ClickKey.
// The low byte holds the key code and the sc flags are added above it, so Ctrl with key 0x2E gives
// scCtrl | 0x2E.
TShortCut KeyToShortCut(Word Key, TShiftState Shift) {
  TShortCut AResult = TShortCut(Key & 0xFF);
  if (Shift & ssShift) AResult |= scShift;
  if (Shift & ssCtrl) AResult |= scCtrl;
  if (Shift & ssAlt) AResult |= scAlt;
  return AResult;
}

}  // namespace qcEditControlImpl

// ================================================================ edit data

TqcCustomEditData::TqcCustomEditData(TqcCustomEdit* AEdit) : FEdit(AEdit) {}

TqcCustomEditData::~TqcCustomEditData() {
  // The editor must drop its pointer to this data. If the editor goes first, its destructor sets
  // FEdit to null, so the two can be freed in either order.
  if (FEdit) FEdit->EditDataDestroyed(this);
}

// If the editor is using this data now, it is initialized at once and the mark comes off.
// Otherwise Cleared stays set until Activate meets this data and initializes it then.
void TqcCustomEditData::Clear() {
  Cleared = true;
  if (FEdit && FEdit->EditData() == this) {
    FEdit->InitializeEditData();
    Cleared = false;
  }
}

// ================================================================ data binding

TqcEditDataBinding::TqcEditDataBinding(TqcCustomEdit* AEdit)
    : FEdit(AEdit), FProvider(std::make_unique<TqcCustomEditDefaultValuesProvider>(AEdit)) {}

TqcEditDataBinding::~TqcEditDataBinding() = default;

bool TqcEditDataBinding::Modified() const { return FEdit->EditModified(); }

// ================================================================ editor

const TClassInfo& TqcCustomEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomEdit> p;
    return p.Build("TqcCustomEdit", &TComponent::StaticClassInfo());
  }();
  return AInfo;
}

// Runs a callback that may free this editor and tells whether the editor is still there. After
// false the caller must return without touching a member, as this is no longer valid.
template <class F>
bool TqcCustomEdit::SurvivesCall(F&& ACall) {
  bool ADestroyed = false;
  RegisterDestroyFlag(&ADestroyed);
  try {
    ACall();
  } catch (...) {
    // The registered address is that of a local variable, so it must not stay registered once this
    // frame is left. If the editor is already gone there is nothing left to unregister from.
    if (!ADestroyed) UnregisterDestroyFlag(&ADestroyed);
    throw;
  }
  if (ADestroyed) return false;
  UnregisterDestroyFlag(&ADestroyed);
  return true;
}

TqcCustomEdit::TqcCustomEdit(TComponent* AOwner, bool AIsInplace)
    : TqcContainer(AOwner), FIsInplace(AIsInplace) {
  Construct(qcEditPropertiesClass<TqcCustomEditProperties>());
}

TqcCustomEdit::TqcCustomEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass)
    : TqcContainer(AOwner), FIsInplace(AIsInplace) {
  Construct(APropertiesClass);
}

// The order matters: the properties come first because the style and view classes are taken from
// them, and the data binding must exist before its default values provider can be handed over.
void TqcCustomEdit::Construct(TqcCustomEditPropertiesClass APropertiesClass) {
  FProperties.reset(APropertiesClass->Create(this));
  ControlStyle |= csCaptureMouse | csSetCaption;
  SetTabStop(true);
  FDataBinding = std::make_unique<TqcEditDataBinding>(this);
  FAutoSize = !FIsInplace;
  FEditValue = Variant::Null();
  // The handler captures this, so the destructor takes it off again before the properties go.
  FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChanged(Sender); };
  RecreateStyleObjects();
  // An in-place editor does not take a provider from its own binding; CanModify likewise leaves
  // the binding out for it.
  if (!FIsInplace) FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
  FClickTimer = std::make_unique<TTimer>(nullptr);
  FClickTimer->SetEnabled(false);
  FClickTimer->SetInterval(GetDoubleClickTime());
  // The timer is a one-shot: its first tick turns it off. ActivateByMouse starts it, so it stays
  // enabled for one double-click interval after the activating click.
  FClickTimer->SetOnTimer([this](TObject*) { FClickTimer->SetEnabled(false); });
  PropertiesChanged(GetActiveProperties());
  SynchronizeDisplayValue();
}

// Takes ownership of the new binding. Null is ignored, so FDataBinding is never emptied here and
// the methods that use it need no null check.
void TqcCustomEdit::SetDataBinding(std::unique_ptr<TqcEditDataBinding> Value) {
  if (!Value) return;
  // The properties leave the old binding's provider before it goes.
  if (!FIsInplace) FProperties->SetIDefaultValuesProvider(Value->IDefaultValuesProvider());
  FDataBinding = std::move(Value);
}

// Does its work once; later calls return at the first test. If CreateInnerControl gives null, the
// editor goes on without an inner control, which is why other methods test for one.
void TqcCustomEdit::CreateInnerEdit() {
  if (FInnerEdit) return;
  FInnerEdit = CreateInnerControl();
  if (!FInnerEdit) return;
  FInnerControlObject = FInnerEdit->GetControl();
  InitializeInnerEdit();
  SetInnerControl(FInnerControlObject);
  // The new inner control has not been told about ReadOnly yet; PropertiesChanged passes it on,
  // and the next call fills in the text.
  PropertiesChanged(GetActiveProperties());
  SynchronizeDisplayValue();
}

IqcCustomInnerEdit* TqcCustomEdit::CreateInnerControl() {
  TqcInnerEditClass AClass = GetInnerControlClass();
  return AClass ? AClass(this) : nullptr;
}

void TqcCustomEdit::InitializeInnerEdit() {
  TWinControl* AControl = FInnerEdit->GetControl();
  AControl->SetParent(this);
  AControl->DragMode = DragMode;
  FInnerEdit->SetOnChange([this](TObject* Sender) { ChangeHandler(Sender); });
  SubclassInnerEdit();
}

void TqcCustomEdit::AdjustInnerEditPosition() {
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  if (!FInnerControlObject || !AViewInfo) return;
  const TRect& R = AViewInfo->InnerEditRect;
  // The bounds are set only when they differ, because this runs at every container refresh.
  if (FInnerControlObject->BoundsRect() != R) FInnerControlObject->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

void TqcCustomEdit::ChangeHandler(TObject* Sender) {
  (void)Sender;
  if (FDestroyingEdit) return;
  // A text change counts as an edit only while the editor has the focus. Text set from code in an
  // unfocused editor still raises the change events but does not mark the editor modified.
  if (IsEditFocused()) SetEditModified(true);
  DoChange();
}

void TqcCustomEdit::SubclassInnerEdit() {
  // The flag guards against hooking twice. A second pass would save the editor's own hook as
  // FInnerDefWndProc, and InnerEditWndProc would then call itself without end.
  if (!FInnerControlObject || FInnerSubclassed) return;
  FInnerDefWndProc = FInnerControlObject->WindowProc;
  FInnerControlObject->WindowProc = [this](TMessage& Message) { InnerEditWndProc(Message); };
  FInnerSubclassed = true;
}

// Must run before the inner control is deleted or the editor goes, since the installed window
// procedure captures this.
void TqcCustomEdit::RestoreInnerEdit() {
  if (!FInnerControlObject || !FInnerSubclassed) return;
  FInnerControlObject->WindowProc = FInnerDefWndProc;
  FInnerDefWndProc = nullptr;
  FInnerSubclassed = false;
}

void TqcCustomEdit::InnerEditWndProc(TMessage& Message) {
  // A click that reaches the inner control does not take the focus away from
  // it again through the container's own click handling.
  bool AMouse = Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST;
  if (!AMouse) {
    if (FInnerDefWndProc) FInnerDefWndProc(Message);
    return;
  }
  TqcEditFlagScope AScope(InnerMouseEvent, true);
  if (FInnerDefWndProc) FInnerDefWndProc(Message);
}

void TqcCustomEdit::InnerFocusChanged() {
  if (FDestroyingEdit || IsDestroying()) return;
  FocusChanged();
}

// Tries the key on a copy with the filter used for typing; a result of 0 means refused. The test
// is not free of effects: the filter can reach DoEditing and so raise OnEditing.
bool TqcCustomEdit::IsActivateByKeyAccepted(char32_t Key) {
  char32_t AKey = Key;
  FilterTypedChar(AKey);
  return AKey != 0;
}

void TqcCustomEdit::Loaded() {
  TqcContainer::Loaded();
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  // A provider that is already set is kept; the binding's own one fills in only when there is
  // none.
  if (!FIsInplace && FProperties->IDefaultValuesProvider() == nullptr)
    FProperties->SetIDefaultValuesProvider(FDataBinding->IDefaultValuesProvider());
  // Changes of a repository item are ignored while csLoading is set, so the settings in effect are
  // applied here in one go.
  PropertiesChanged(AProperties);
  SynchronizeDisplayValue();
}

void TqcCustomEdit::ReadState(TReader& Reader) {
  // The properties read one by one would each tell a change; they tell once
  // when loading ends.
  TNotifyEvent AHandler = FProperties->OnPropertiesChanged;
  FProperties->OnPropertiesChanged = nullptr;
  SetComponentState(ComponentState() | csLoading | csReading);
  try {
    Reader.ReadRootObject(this);
  } catch (...) {
    // A failed read leaves neither the loading flags nor the muted handler behind, so the editor
    // still reacts to changes after the exception.
    SetComponentState(ComponentState() & ~(csLoading | csReading));
    FProperties->OnPropertiesChanged = AHandler;
    throw;
  }
  // csReading must be off before Loaded runs. While it is set GetActiveProperties returns the
  // editor's own properties, and Loaded would pass over those of a repository item.
  SetComponentState(ComponentState() & ~csReading);
  FProperties->OnPropertiesChanged = AHandler;
  Loaded();
}

TqcCustomEdit::~TqcCustomEdit() {
  // Set first, because the steps below can call back into the editor; ChangeHandler,
  // PropertiesChanged, DoChange and RefreshContainer return at once when they see it.
  FDestroyingEdit = true;
  if (FClickTimer) FClickTimer->SetEnabled(false);
  if (FInnerControlObject) {
    RestoreInnerEdit();
    // Both pointers are cleared before the control is deleted, so code that runs during its
    // destruction finds no inner control instead of a half-destroyed one.
    TWinControl* AControl = FInnerControlObject;
    FInnerControlObject = nullptr;
    FInnerEdit = nullptr;
    SetInnerControl(nullptr);
    delete AControl;
  }
  // The edit data is not owned here and may live on. Without its back pointer its destructor does
  // not call into a freed editor.
  if (FEditData) FEditData->FEdit = nullptr;
  if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
  FRepositoryItem = nullptr;
  if (FProperties) {
    FProperties->OnPropertiesChanged = nullptr;
    // The provider belongs to the data binding, so the properties let go of it before the members
    // are destroyed.
    FProperties->SetIDefaultValuesProvider(nullptr);
  }
}

void TqcCustomEdit::BeforeDestruction() {
  FDestroyingEdit = true;
  TqcContainer::BeforeDestruction();
}

TqcCustomEditPropertiesClass TqcCustomEdit::GetPropertiesClass() const {
  return qcFindEditPropertiesClass(FProperties->ClassInfo());
}

// A repository item's properties take precedence over the editor's own. During streaming the own
// ones are returned, so that reading and writing work on them and not on the shared item. Since
// the result can change whenever the item does, it should be fetched again after an event handler
// has run.
TqcCustomEditProperties* TqcCustomEdit::GetActiveProperties() const {
  if (FRepositoryItem && !(ComponentState() & (csReading | csWriting))) return FRepositoryItem->Properties();
  return FProperties.get();
}

// The item's properties must be of a class that inherits from the class of the editor's own, so
// the editor finds every setting it relies on. Null is accepted because it means going back to the
// own properties.
bool TqcCustomEdit::CanAcceptRepositoryItem(TqcEditRepositoryItem* AItem) const {
  if (!AItem) return true;
  return AItem->Properties()->ClassInfo()->InheritsFrom(FProperties->ClassInfo());
}

void TqcCustomEdit::SetRepositoryItem(TqcEditRepositoryItem* Value) {
  if (Value == FRepositoryItem) return;
  // The check comes before the old item is let go, so a refused item leaves the editor exactly as
  // it was.
  if (!CanAcceptRepositoryItem(Value)) throw Exception(qcGetResourceString(sqcEditRepositoryItemNotAcceptable));
  if (FRepositoryItem) {
    FRepositoryItem->RemoveListener(this);
    FRepositoryItem->RemoveFreeNotification(this);
  }
  FRepositoryItem = Value;
  if (FRepositoryItem) {
    FRepositoryItem->AddListener(this);
    FRepositoryItem->FreeNotification(this);
  }
  PropertiesChanged(GetActiveProperties());
}

void TqcCustomEdit::ItemRemoved(TqcEditRepositoryItem* Sender) {
  // A notice from an item the editor no longer uses must not take away the current one.
  if (Sender != FRepositoryItem) return;
  FRepositoryItem = nullptr;
  // The own properties are in effect again: the editor takes their settings.
  if (!FDestroyingEdit && !(ComponentState() & csDestroying)) PropertiesChanged(GetActiveProperties());
}

void TqcCustomEdit::ItemPropertiesChanged(TqcEditRepositoryItem* Sender) {
  // While loading the notice can be dropped, because Loaded applies the active properties at the
  // end.
  if (ComponentState() & (csLoading | csDestroying) || FDestroyingEdit) return;
  PropertiesChanged(Sender ? Sender->Properties() : nullptr);
}

void TqcCustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TqcContainer::Notification(AComponent, Operation);
  // The item is being freed; with the pointer cleared GetActiveProperties falls back to the
  // editor's own properties.
  if (Operation == opRemove && AComponent == FRepositoryItem) FRepositoryItem = nullptr;
}

TqcContainerStyleClass TqcCustomEdit::GetStyleClass() const {
  // FProperties is tested because the class may be asked for before the properties exist. The
  // default style class is used then, and also when the properties name none.
  TqcContainerStyleClass AClass = FProperties ? GetActiveProperties()->GetStyleClass() : TqcContainerStyleClass();
  return AClass ? AClass : qcContainerStyleClass<TqcEditStyle>();
}

TqcContainerViewInfoClass TqcCustomEdit::GetViewInfoClass() const {
  TqcContainerViewInfoClass AClass = FProperties ? GetActiveProperties()->GetViewInfoClass() : TqcContainerViewInfoClass();
  return AClass ? AClass : qcContainerViewInfoClass<TqcCustomEditViewInfo>();
}

void TqcCustomEdit::PropertiesChanged(TObject* Sender) {
  (void)Sender;
  if (FDestroyingEdit) return;
  // Text accepted under the old settings may fail under the new ones, so the next ValidateEdit has
  // to check it again.
  FEditValueValidated = false;
  if (FInnerEdit) FInnerEdit->SetReadOnly(GetActiveProperties()->ReadOnly());
  ShortRefreshContainer(false);
}

// ---------------------------------------------------------------- modified state

void TqcCustomEdit::SetEditModified(bool Value) {
  // The two flags differ in how long they last. Setting true raises both and voids an earlier
  // validation; setting false clears FEditModified alone, and FModifiedAfterEnter still tells that
  // something was changed.
  FEditModified = Value;
  if (Value) {
    FEditValueValidated = false;
    FModifiedAfterEnter = true;
  }
}

void TqcCustomEdit::SetModifiedAfterEnter(bool Value) {
  FModifiedAfterEnter = Value;
  // Nothing changed since entering implies no pending edit, so clearing this flag clears
  // FEditModified with it. Setting it leaves FEditModified alone.
  if (!Value) FEditModified = false;
}

// Puts both flags on a stack, so that saves can nest. Each call needs one RestoreModified on every
// way out, exceptions included, or an outer restore would get the wrong pair.
void TqcCustomEdit::SaveModified() { FModifiedStateStack.emplace_back(FModifiedAfterEnter, FEditModified); }

void TqcCustomEdit::RestoreModified() {
  if (FModifiedStateStack.empty()) return;
  FModifiedAfterEnter = FModifiedStateStack.back().first;
  FEditModified = FModifiedStateStack.back().second;
  FModifiedStateStack.pop_back();
}

// Locks nest through a counter, and changes made under a lock are merged. With two locks and three
// text changes, the first unlock takes the count from 2 to 1 and returns; the second takes it to 0
// and raises OnChange once.
void TqcCustomEdit::LockChangeEvents(bool ALock, bool AInvokeChanged) {
  if (ALock) {
    // Only the outermost lock resets the pending marks; an inner one must keep what was noted
    // before it.
    if (FChangeEventsLockCount == 0) FChangeEventPending = FEditValueChangedEventPending = false;
    ++FChangeEventsLockCount;
    return;
  }
  if (FChangeEventsLockCount == 0) return;
  // If the last unlock passes false for AInvokeChanged, the noted events are not raised, and the
  // next outermost lock discards them.
  if (--FChangeEventsLockCount > 0 || !AInvokeChanged) return;
  if (IsDesigning() || FDestroyingEdit || IsDestroying()) return;
  if (FChangeEventPending) {
    // The mark is cleared before the handler runs, so a change made inside the handler does not
    // find the old one still standing.
    FChangeEventPending = false;
    TqcCustomEditProperties* AProperties = GetActiveProperties();
    if (AProperties->OnChange && !SurvivesCall([&] { AProperties->OnChange(this); })) return;
  }
  if (FEditValueChangedEventPending) {
    FEditValueChangedEventPending = false;
    DoEditValueChanged();
  }
}

void TqcCustomEdit::DoEditValueChanged() {
  if (IsDesigning() || FDestroyingEdit) return;
  if (FChangeEventsLockCount > 0) {
    FEditValueChangedEventPending = true;
    return;
  }
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (AProperties->OnEditValueChanged) AProperties->OnEditValueChanged(this);
}

void TqcCustomEdit::DoChange() {
  if (IsDesigning() || FDestroyingEdit) return;
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (FChangeEventsLockCount > 0) {
    FChangeEventPending = true;
  } else if (AProperties->OnChange) {
    if (!SurvivesCall([&] { AProperties->OnChange(this); })) return;
    // The handler may have assigned another repository item, so the pointer fetched before the
    // call may no longer be the active one.
    AProperties = GetActiveProperties();
  }
  // The value event follows the text event unless the properties say that the value goes its own
  // way.
  if (!AProperties->IsEditValueChangedOnEdit() && !AProperties->IsEditValueSeparate()) DoEditValueChanged();
}

// Decides in three steps. In place, ReadOnly alone counts. When IsReadOnlyStored is true, ReadOnly
// again decides, whatever the data source says. Otherwise the provider, if there is one, and the
// data binding must both agree.
bool TqcCustomEdit::CanModify() {
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (FIsInplace) return !AProperties->ReadOnly();
  if (AProperties->IsReadOnlyStored()) return !AProperties->ReadOnly();
  IqcEditDefaultValuesProvider* AProvider = AProperties->IDefaultValuesProvider();
  return (!AProvider || AProvider->CanModify()) && FDataBinding->CanModify();
}

// The gate that user changes pass before they touch the value. Once the editor is modified it
// answers true without asking again, so OnEditing is raised at the start of an edit and not for
// each key.
bool TqcCustomEdit::DoEditing() {
  if (!CanEditing()) return false;
  if (FDataBinding->Modified()) return true;
  // While the flag is set SetInternalEditValue returns at once and InternalSetEditValue does not
  // ask DoEditing, so an OnEditing handler that assigns a value cannot start the question over
  // again.
  TqcEditFlagScope AScope(FInEditingEvent, true);
  bool AResult = CanModify();
  if (AResult && OnEditing) OnEditing(this, AResult);
  if (AResult && !FIsInplace) AResult = FDataBinding->SetEditMode();
  return AResult;
}

void TqcCustomEdit::SetInternalEditValue(const Variant& Value) {
  if (FInEditingEvent) return;
  // A change by the user needs permission from DoEditing; an assignment from code does not.
  if (FIsUserAction && !DoEditing()) return;
  InternalSetEditValue(Value, true);
}

void TqcCustomEdit::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  (void)AValidateEditValue;
  if (FIsUserAction && !FInEditingEvent && !DoEditing()) return;
  // Compared before the old value is overwritten. An equal value still refreshes the display and
  // the modified flags below, but raises no events.
  bool AChanged = !qcVarIsExactMatch(Value, FEditValue);
  FEditValue = Value;
  SynchronizeDisplayValue();
  // An assignment from code starts from a clean state, so it clears both flags. Callers that must
  // keep them, such as ValidateEdit, save and restore them around this call.
  if (FIsUserAction) SetEditModified(true);
  else SetModifiedAfterEnter(false);
  if (!AChanged || !SurvivesCall([&] { DoEditValueChanged(); })) return;
  // DoChange would tell the value change again; it was told just now.
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  // Read after the handler has run, as it may have changed which properties are active.
  if (AProperties->IsEditValueChangedOnEdit()) return;
  if (FChangeEventsLockCount > 0) FChangeEventPending = true;
  else if (AProperties->OnChange) AProperties->OnChange(this);
}

void TqcCustomEdit::SetDisplayValue(const Variant& Value) {
  // Showing a text can make the inner control report a change, which would mark a focused editor
  // as modified. The saved flags keep a mere display update from counting as an edit.
  SaveModified();
  try {
    InternalSetDisplayValue(Value);
  } catch (...) {
    RestoreModified();
    throw;
  }
  RestoreModified();
}

void TqcCustomEdit::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) {
  GetActiveProperties()->PrepareDisplayValue(AEditValue, DisplayValue, AEditFocused);
}

bool TqcCustomEdit::IsValidChar(char32_t Key) {
  IqcEditDefaultValuesProvider* AProvider = GetActiveProperties()->IDefaultValuesProvider();
  return !AProvider || AProvider->IsValidChar(Key);
}

// Sets Key to 0 to refuse it. Codes up to 31, such as Backspace (8), skip the character check but
// still need DoEditing if they would modify the text, so Backspace is stopped in an editor that
// may not be edited.
void TqcCustomEdit::FilterTypedChar(char32_t& Key) {
  if (Key > 31 && !IsValidChar(Key)) {
    Key = 0;
    return;
  }
  if (!FDataBinding->Modified() && CanKeyPressModifyEdit(Key) && !DoEditing()) Key = 0;
}

bool TqcCustomEdit::CanKeyDownModifyEdit(Word Key, TShiftState Shift) {
  // Only keys that change the text ask whether editing may start, so the
  // arrows still move in a read-only editor.
  bool AModifies = Key == VK_DELETE || (Key == VK_INSERT && (Shift & ssShift));
  // Other keys, and any key once an edit is under way, pass without raising OnEditing.
  if (!AModifies || FDataBinding->Modified()) return true;
  return DoEditing();
}

// ---------------------------------------------------------------- validation and posting

bool TqcCustomEdit::ValidateEdit(bool ARaiseError) {
  // True here means that nothing stands in the way, not that the text was checked: an unmodified
  // editor, one validated already and one with validation suspended all pass.
  if (!FEditModified || FEditValueValidated || ValidationSuspended != 0) return true;
  String AText;
  GetDisplayValue(AText);
  Variant ADisplayValue = Variant(AText);
  bool AError = false;
  String AErrorText;
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (AProperties->CanValidate()) AProperties->ValidateDisplayValue(ADisplayValue, AErrorText, AError, this);
  if (!AError) {
    // Set before the value is stored, because storing raises events and a handler that gets back
    // here must not validate a second time.
    FEditValueValidated = true;
    if (FIsUserAction && !DoEditing()) return true;
    // InternalSetEditValue rewrites the modified flags, and outside a user action it clears them.
    // They are put back so that CanPostEditValue still sees the edit and the value gets posted.
    SaveModified();
    try {
      InternalSetEditValue(ADisplayValue, false);
    } catch (...) {
      RestoreModified();
      throw;
    }
    RestoreModified();
    // Set again because marking the editor modified while the value was stored resets it.
    FEditValueValidated = true;
    if (!FIsInplace && !IsEditFocused()) SetEditModified(false);
    return true;
  }
  if (ARaiseError) {
    // Throws when there is an error text, so the next line and the false result are reached only
    // when the text is empty.
    HandleValidationError(AErrorText);
    Application()->ProcessMessages();
  }
  return false;
}

void TqcCustomEdit::HandleValidationError(const String& AErrorText) {
  if (Visible() && !IsEditFocused() && CanFocus()) {
    // The editor takes the focus back by itself here. The flag makes DoEnter skip its usual work,
    // which would otherwise overwrite FPrevEditValue and clear the modified state of the rejected
    // text.
    TqcEditFlagScope AScope(FInFocusChange, true);
    if (InnerControl() && InnerControl()->CanFocus()) InnerControl()->SetFocus();
    else SetFocus();
    SelectAll();
  }
  if (GetActiveProperties()->BeepOnError) MessageBeep(0);
  if (!AErrorText.empty()) throw Exception(AErrorText);
}

bool TqcCustomEdit::CanPostEditValue() { return FDataBinding->Modified() && !IsDesigning(); }

// In place the value is fetched by whoever handles OnPostEditValue, and the flags are cleared only
// if the editor outlives that handler. A standalone editor hands its value to the data binding.
void TqcCustomEdit::PostEditValue() {
  if (FIsInplace) {
    if (OnPostEditValue && !SurvivesCall([&] { OnPostEditValue(this); })) return;
    SetModifiedAfterEnter(false);
  } else {
    Variant AValue;
    GetEditValue(AValue);
    FDataBinding->StoredValue(AValue);
  }
}

// The form's active control decides when there is one; the window focus is asked only without a
// form or an active control. Focus in the inner control counts as the editor's own.
bool TqcCustomEdit::IsEditFocused() {
  TCustomForm* AForm = GetParentForm(this);
  TWinControl* AActive = AForm ? AForm->ActiveControl() : nullptr;
  if (AActive) return AActive == this || (InnerControl() && AActive == InnerControl());
  HWND AFocus = GetFocus();
  return HandleAllocated() && (AFocus == Handle() || (InnerControl() && InnerControl()->HandleAllocated() &&
                                                      AFocus == InnerControl()->Handle()));
}

void TqcCustomEdit::PostErrorText(const String& AText) {
  FErrorTexts.push_back(AText);
  // The text is queued and a message posted, so the exception is raised later from Dispatch and
  // not in the caller. Without a window handle the text just waits in the queue.
  if (HandleAllocated()) PostMessage(Handle(), QCM_EDITERROR);
}

void TqcCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_COPY:
      CopyToClipboard();
      return;
    case WM_CUT: {
      TqcEditFlagScope AScope(FIsUserAction, true);
      // Cutting from a read-only editor still copies the text but removes nothing.
      if (GetActiveProperties()->ReadOnly()) CopyToClipboard();
      else CutToClipboard();
      return;
    }
    case WM_PASTE:
      if (!GetActiveProperties()->ReadOnly()) {
        TqcEditFlagScope AScope(FIsUserAction, true);
        PasteFromClipboard();
      }
      return;
    case WM_NCCALCSIZE:
      // The window region is being set: the frame is the editor's own.
      if (FInRefresh) {
        Message.Result = 0;
        return;
      }
      TqcContainer::Dispatch(Message);
      return;
    case CM_VISIBLECHANGED: {
      // Handling the message may free the editor, so its members are read again only after the
      // watch has been asked.
      TqcDestroyWatch AWatch(this);
      TqcContainer::Dispatch(Message);
      // What changed while hidden shows now.
      if (!AWatch.Gone() && FRefreshWhenShown && Visible()) ShortRefreshContainer(false);
      return;
    }
    case QCM_EDITERROR:
      // Only a queued text is raised; a message from elsewhere finds none.
      if (!FErrorTexts.empty()) {
        // The text is copied and taken off the queue before the throw, so each message raises one
        // text and none is raised twice.
        String AText = FErrorTexts.front();
        FErrorTexts.pop_front();
        throw Exception(AText);
      }
      return;
    default:
      TqcContainer::Dispatch(Message);
  }
}

// ---------------------------------------------------------------- keys

bool TqcCustomEdit::IsClickKey(Word Key, TShiftState Shift) {
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  int AButtons = AViewInfo ? AViewInfo->ButtonCount() : 0;
  // The view may have no buttons because it has not been calculated yet, so the visible buttons of
  // the properties are counted instead. With no buttons at all the key is left for normal
  // handling.
  if (AButtons == 0) AButtons = GetActiveProperties()->Buttons()->VisibleCount();
  return AButtons > 0 && qcEditControlImpl::KeyToShortCut(Key, Shift) == GetActiveProperties()->ClickKey;
}

void TqcCustomEdit::DoClickDefaultButton() {
  TqcEditButtons* AButtons = GetActiveProperties()->Buttons();
  for (int i = 0; i < AButtons->Count(); ++i) {
    // The first button that is both visible and default is clicked. The index passed on is its
    // place in the properties' collection, not its place in the view.
    if (AButtons->Items(i)->Visible() && AButtons->Items(i)->Default()) {
      DoButtonClick(i);
      return;
    }
  }
}

void TqcCustomEdit::DoButtonClick(int AIndex) {
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (AProperties->OnButtonClick) AProperties->OnButtonClick(this, AIndex);
}

// The tests run in a fixed order: clear key, click key, permission to modify, then the special
// keys. A key that has been used is set to 0, which tells the caller to do nothing more with it.
void TqcCustomEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (Key == 0) return;
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  TShortCut AShortCut = qcEditControlImpl::KeyToShortCut(Key, Shift);
  // A ClearKey of 0 means that none is set.
  if (AProperties->ClearKey != 0 && AShortCut == AProperties->ClearKey) {
    TqcEditFlagScope AScope(FIsUserAction, true);
    SetInternalEditValue(Variant::Null());
    Key = 0;
    return;
  }
  if (IsClickKey(Key, Shift)) {
    if (HandleAllocated()) {
      TMsg AMsg;
      // The key press may already have queued its character. It is removed, so that the key that
      // clicks the button does not also type into the text.
      while (PeekMessage(AMsg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        // PeekMessage returns WM_QUIT whatever the message filter. It has been taken off the queue
        // here, so it is posted again or the application would not end.
        if (AMsg.message == WM_QUIT) {
          PostQuitMessage(int(AMsg.wParam));
          break;
        }
      }
    }
    Key = 0;
    // The click comes last because its handler may free the editor; nothing of it is used
    // afterwards.
    DoClickDefaultButton();
    return;
  }
  if (!CanKeyDownModifyEdit(Key, Shift)) {
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
    Key = 0;
    return;
  }
  switch (Key) {
    case VK_TAB:
      if (!(Shift & (ssAlt | ssCtrl)) && IsEditFocused() && !AProperties->IsTabKeyWanted()) {
        if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
        // The handler can keep the focus here by setting Key to 0. Otherwise the focus moves on,
        // backwards when Shift is held.
        if (Key != 0) {
          Key = 0;
          if (TCustomForm* AForm = GetParentForm(this)) {
            if (TWinControl* AParent = Parent()) AParent->SelectNext(this, !(Shift & ssShift), true);
            (void)AForm;
          }
        }
      }
      return;
    case VK_RETURN:
      if (AProperties->ValidateOnEnter) {
        // Cleared before validation, since ValidateEdit can throw and Enter must count as used
        // even then.
        Key = 0;
        // Change events are held back while the value is validated and posted.
        TqcEditChangeEventsLock ALock(this);
        if (ValidateEdit(true) && CanPostEditValue()) PostEditValue();
        ALock.Release();
      }
      return;
    case VK_ESCAPE:
      // With nothing changed since entering, Escape has nothing to undo and Key keeps its value
      // for the next handler.
      if (FModifiedAfterEnter) {
        Reset();
        Key = 0;
      }
      return;
    default:
      break;
  }
  // The range from VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows.
  if (Key >= VK_PRIOR && Key <= VK_DOWN && !AProperties->IsNavigationKeyWanted()) {
    if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
    Key = 0;
  }
}

void TqcCustomEdit::Reset() {
  TqcCustomEditProperties* AProperties = GetActiveProperties();
  if (!FEditModified || !AProperties->IsResetEditValueSupported()) return;
  TqcEditChangeEventsLock ALock(this);
  FEditModified = false;
  // FPrevEditValue was taken by DoEnter under the same IsResetEditValueSupported test, so it is
  // filled whenever this line is reached after a normal entry.
  SetInternalEditValue(FPrevEditValue);
  // Assigning the value outside a user action clears both flags, so FModifiedAfterEnter has to be
  // set again after it, not before.
  SetModifiedAfterEnter(true);
  SelectAll();
  if (AProperties->ImmediatePost && CanPostEditValue()) PostEditValue();
  ALock.Release();
}

void TqcCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  // The handler may free the editor or set Key to 0 to use the key up; in both cases the editor's
  // own handling is skipped.
  if (OnKeyDown && !SurvivesCall([&] { OnKeyDown(this, Key, Shift); })) return;
  if (Key != 0) DoEditKeyDown(Key, Shift);
}

void TqcCustomEdit::KeyPress(char32_t& Key) {
  TqcContainer::KeyPress(Key);
  if (Key != 0) DoEditKeyPress(Key);
}

void TqcCustomEdit::KeyUp(Word& Key, TShiftState Shift) {
  TqcContainer::KeyUp(Key, Shift);
  if (Key != 0) DoEditKeyUp(Key, Shift);
}

// ---------------------------------------------------------------- focus

void TqcCustomEdit::DoEnter() {
  // The editor is moving the focus itself, as HandleValidationError does. The edit in progress
  // goes on, so its modified state and the value for Reset must stay.
  if (FInFocusChange) {
    TqcContainer::DoEnter();
    return;
  }
  SaveModified();
  try {
    TqcContainer::DoEnter();
    // Remembers the value at entry, which Reset brings back on Escape.
    if (GetActiveProperties()->IsResetEditValueSupported()) GetEditValue(FPrevEditValue);
    SynchronizeDisplayValue();
  } catch (...) {
    RestoreModified();
    throw;
  }
  RestoreModified();
  // Entering starts a new edit, so FEditModified begins false whatever was restored above.
  FEditModified = false;
  ShortRefreshContainer(false);
}

void TqcCustomEdit::DoExit() {
  if (FInFocusChange) {
    TqcContainer::DoExit();
    return;
  }
  SaveModified();
  bool ARestored = false;
  try {
    if (FEditModified) {
      TqcEditChangeEventsLock ALock(this);
      bool AValid = ValidateEdit(true);
      if (!AValid) {
        // The flags leave the stack here, and ARestored tells the catch block not to pop them a
        // second time.
        RestoreModified();
        ARestored = true;
        return;
      }
      // An in-place editor is not posted on exit; only a standalone one writes to its data binding
      // here.
      if (!FIsInplace && CanPostEditValue()) PostEditValue();
      ALock.Release();
    }
    UpdateDrawValue();
    ShortRefreshContainer(false);
  } catch (...) {
    if (!ARestored) RestoreModified();
    throw;
  }
  RestoreModified();
  // The inherited exit runs with the modified flags as they were when the focus left, and the mark
  // is cleared after it.
  TqcContainer::DoExit();
  SetEditModified(false);
}

// ---------------------------------------------------------------- view

void TqcCustomEdit::InitializeViewData(TqcCustomEditViewData* AViewData) {
  AViewData->Edit = this;
  AViewData->Enabled = Enabled();
  AViewData->Focused = IsEditFocused();
  AViewData->InnerEdit = InnerControl();
  AViewData->IsDesigning = IsDesigning();
  AViewData->CaptureButtonIndex = FCaptureButtonIndex;
  // A mouse event reaches the editor while the pointer is over it or while it
  // captures the mouse; it does not hold the mouse while another control does.
  AViewData->MouseCaptured = HandleAllocated() && (GetCapture() == nullptr || GetCapture() == Handle());
  AViewData->WindowHandle = HandleAllocated() ? Handle() : nullptr;
}

// Returns true when the refresh has to wait. FRefreshWhenShown remembers it, and the
// CM_VISIBLECHANGED branch of Dispatch makes up for it once the editor is visible.
bool TqcCustomEdit::DeferViewWhileHidden() {
  // An in-place editor is hidden between cells, and rebuilt for each cell.
  if (!FIsInplace || Visible()) return false;
  FRefreshWhenShown = true;
  return true;
}

bool TqcCustomEdit::RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) {
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  if (!AViewInfo || !HandleAllocated() || IsDesigning() || FDestroyingEdit || IsDestroying()) return false;
  if (DeferViewWhileHidden()) return false;
  FRefreshWhenShown = false;
  std::unique_ptr<TqcCustomEditViewInfo> AOld;
  // The old view is copied for mouse events alone. For any other refresh AOld stays null, so
  // UpdateButtonStates raises no button events.
  if (IsMouseEvent) {
    AOld.reset(dynamic_cast<TqcCustomEditViewInfo*>(GetViewInfoClass()()));
    if (AOld) AOld->Assign(*AViewInfo);
  }
  std::unique_ptr<TqcCustomEditViewData> AData(
      GetActiveProperties()->CreateViewData(EditStyle(), FIsInplace));
  if (!AData) return false;
  InitializeViewData(AData.get());
  AData->KeepButtonStates = true;
  // Button: 0 none, 1 left, 2 right, 3 middle; only a left one may press a button.
  TMouseButton AButton = Button == 1 ? mbLeft : Button == 3 ? mbMiddle : mbRight;
  AData->Calculate(qcCanvas(), TRect(0, 0, Width(), Height()), P, AButton, Shift, AViewInfo, IsMouseEvent);
  AViewInfo->Repaint(this, AOld.get());
  AdjustInnerEditPosition();
  if (!FIsInplace) {
    // Setting the region makes Windows ask for the frame size again; with this flag set Dispatch
    // answers WM_NCCALCSIZE itself.
    TqcEditFlagScope AScope(FInRefresh, true);
    // The region keeps every pixel the frame is drawn on and cuts the corners
    // the shadow leaves free.
    int AWidth = AViewInfo->BorderWidth;
    // With a border width of 2 the extents are 2, 2, 2, 2; a shadow adds 3 on the right and
    // bottom, which gives 2, 2, 5, 5.
    TRect AExtent(AWidth, AWidth, AWidth + (AViewInfo->Shadow ? 3 : 0), AWidth + (AViewInfo->Shadow ? 3 : 0));
    qcUpdateWindowRegion(this, AExtent, AWidth, AViewInfo->Edges, AViewInfo->Shadow, AViewInfo->NativeStyle);
  }
  // Comes last, as the button handlers it calls may free the editor. Nothing below uses a member.
  UpdateButtonStates(AOld.get());
  return true;
}

// Turns the difference between the old and the new view into button events. If button 0 was
// pressed and none is now, it gets an up, and a click as well if the pointer is still over it;
// with the pointer elsewhere only the up is sent.
void TqcCustomEdit::UpdateButtonStates(const TqcCustomEditViewInfo* AOldViewInfo) {
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  if (!AOldViewInfo || !AViewInfo) return;
  int AOldPressed = AOldViewInfo->PressedButton;
  int ANewPressed = AViewInfo->PressedButton;
  if (AOldPressed == ANewPressed) return;
  if (AOldPressed >= 0 && AOldPressed < AOldViewInfo->ButtonCount()) {
    // PressedButton is a place among the view's buttons, while handlers get the button's Index. It
    // is read up front, before the first handler runs.
    int AIndex = AOldViewInfo->Buttons(AOldPressed)->Index;
    bool AClick = AViewInfo->HotButton == AOldPressed;
    if (!SurvivesCall([&] { DoButtonUp(AIndex); })) return;
    if (AClick && !SurvivesCall([&] { DoButtonClick(AIndex); })) return;
  }
  if (ANewPressed >= 0 && ANewPressed < AViewInfo->ButtonCount()) {
    // Tells MouseDown that this press has already been reported. It is set before the call because
    // the handler may free the editor.
    FButtonDownInPress = true;
    DoButtonDown(AViewInfo->Buttons(ANewPressed)->Index);
  }
}

void TqcCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Holds the Index of the button under a left press; -1 means no button or another mouse button.
  // InitializeViewData passes it on to the view.
  FCaptureButtonIndex = -1;
  if (Button == mbLeft) {
    if (TqcCustomEditViewInfo* AViewInfo = EditViewInfo()) {
      for (int i = 0; i < AViewInfo->ButtonCount(); ++i)
        if (PtInRect(AViewInfo->Buttons(i)->VisibleBounds, TPoint{X, Y})) FCaptureButtonIndex = AViewInfo->Buttons(i)->Index;
    }
  }
  // Cleared before the inherited call, so that afterwards it shows whether a refresh during that
  // call has sent the button-down. This keeps it to one per press.
  FButtonDownInPress = false;
  TqcDestroyWatch AWatch(this);
  TqcContainer::MouseDown(Button, Shift, X, Y);
  if (AWatch.Gone() || FCaptureButtonIndex < 0 || FButtonDownInPress) return;
  // A press that also focuses the editor (the first click on it, a cell's
  // editor made for the click) is drawn pressed by the focus change's refresh
  // already, so the press's own refresh sees no change and passes no
  // button-down on: without this the first click on a button did nothing.
  TqcCustomEditViewInfo* AViewInfo = EditViewInfo();
  int APressed = AViewInfo ? AViewInfo->PressedButton : -1;
  if (APressed >= 0 && APressed < AViewInfo->ButtonCount() && AViewInfo->Buttons(APressed)->Index == FCaptureButtonIndex) {
    FButtonDownInPress = true;
    DoButtonDown(FCaptureButtonIndex);
  }
}

void TqcCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Released before the inherited call, so a refresh made during it no longer sees a captured
  // button.
  if (Button == mbLeft) FCaptureButtonIndex = -1;
  TqcContainer::MouseUp(Button, Shift, X, Y);
}

void TqcCustomEdit::ShortRefreshContainer(bool ACanRepaint) {
  (void)ACanRepaint;
  // Without a window the point is (-1, -1), which lies outside the editor, so no button is under
  // the pointer.
  TPoint P = HandleAllocated() ? ScreenToClient(qcGetMouseCursorPos()) : TPoint{-1, -1};
  RefreshContainer(P, -1, 0, false);
}

// ---------------------------------------------------------------- in-place activation

void TqcCustomEdit::EditDataDestroyed(TqcCustomEditData* AData) {
  // Compared first, since the editor may have been activated with other data in the meantime.
  if (FEditData == AData) FEditData = nullptr;
}

// AEditData is passed by reference: data created here is handed back to the caller, who keeps it
// for the next activation. The editor holds a plain pointer and does not free it.
void TqcCustomEdit::Activate(TqcCustomEditData*& AEditData) {
  if (!AEditData) {
    if (TqcCustomEditDataClass AClass = GetEditDataClass()) AEditData = AClass(this);
  }
  FEditData = AEditData;
  // Data that was cleared while the editor was not using it gets its initialization now.
  if (FEditData && FEditData->Cleared) {
    InitializeEditData();
    FEditData->Cleared = false;
  }
  SetVisible(true);
  if (CanFocus()) {
    // Turned off even if a focus change is under way, so that DoEnter does its full work and takes
    // the value for Reset.
    TqcEditFlagScope AScope(FInFocusChange, false);
    SetFocus();
  }
  if (GetActiveProperties()->AutoSelect()) SelectAll();
  SynchronizeDisplayValue();
  // Showing and filling the editor is not a change by the user, so a following Escape has nothing
  // to reset.
  FModifiedAfterEnter = false;
}

void TqcCustomEdit::ActivateByKey(char32_t Key, TqcCustomEditData*& AEditData) {
  PrepareActivateByKey();
  TqcDestroyWatch AWatch(this);
  Activate(AEditData);
  // Activation moves the focus and can run handlers that free the editor, so the watch is asked
  // before each further use of a member.
  if (AWatch.Gone()) return;
  if (IsActivateByKeyAccepted(Key) && HandleAllocated()) {
    // The key goes through the window as if typed, so the editor's own
    // filtering and completion see it once.
    HWND AWnd = InnerControl() && InnerControl()->HandleAllocated() ? InnerControl()->Handle() : Handle();
    SendMessage(AWnd, WM_CHAR, WPARAM(Key), 0);
    if (AWatch.Gone()) return;
  }
  FinishActivateByKey();
}

void TqcCustomEdit::ActivateByMouse(TShiftState Shift, int X, int Y, TqcCustomEditData*& AEditData) {
  Activate(AEditData);
  if (!HandleAllocated()) return;
  // The point comes in the parent's coordinates. With X 110, Left 100 and an inner control at 4,
  // it becomes 10 in the editor and 6 in the inner control.
  TPoint P{X - Left(), Y - Top()};
  // The click goes to the child window under the point, in its coordinates.
  HWND AWnd = Handle();
  if (InnerControl() && InnerControl()->HandleAllocated()) {
    TRect R = InnerControl()->BoundsRect();
    if (PtInRect(R, P)) {
      AWnd = InnerControl()->Handle();
      P = TPoint{P.X - R.Left, P.Y - R.Top};
    }
  }
  WPARAM AKeys = 0;
  if (Shift & ssShift) AKeys |= MK_SHIFT;
  if (Shift & ssCtrl) AKeys |= MK_CONTROL;
  if (Shift & ssLeft) AKeys |= MK_LBUTTON;
  if (Shift & ssRight) AKeys |= MK_RBUTTON;
  if (Shift & ssMiddle) AKeys |= MK_MBUTTON;
  // Packs Y into the high and X into the low 16 bits, as mouse messages expect. The masks keep a
  // negative X from spilling into Y: -1 becomes 0xFFFF.
  LPARAM APos = LPARAM((P.Y & 0xFFFF) << 16 | (P.X & 0xFFFF));
  TqcDestroyWatch AWatch(this);
  SendMessage(AWnd, (Shift & ssLeft) ? WM_LBUTTONDOWN : WM_LBUTTONUP, AKeys, APos);
  if (!AWatch.Gone()) FClickTimer->SetEnabled(true);
}

// True means that the caller may leave the editor. The display is rebuilt only for an accepted
// value, so rejected text stays as typed; an error with a text leaves as an exception.
bool TqcCustomEdit::Deactivate() {
  bool AValid = ValidateEdit(true);
  if (AValid) SynchronizeDisplayValue();
  return AValid;
}

// ================================================================ in-place list

TqcInplaceEditList::TqcInplaceEditList() : FNotificator(std::make_unique<TqcFreeNotificator>()) {
  // Editors may be freed by others; this handler takes their entries out so the list keeps no dead
  // pointers.
  FNotificator->OnFreeNotification = [this](TComponent* AComponent) { EditFreed(AComponent); };
}

TqcInplaceEditList::~TqcInplaceEditList() {
  while (!FItems.empty()) {
    TqcCustomEdit* AEdit = FItems.back().Edit;
    // The entry and the notification go before the delete, so EditFreed is not called for an
    // editor the list frees itself.
    FItems.pop_back();
    FNotificator->RemoveSender(AEdit);
    delete AEdit;
  }
}

void TqcInplaceEditList::EditFreed(TComponent* AComponent) {
  // Only the address is compared, which is all that may be used of a component being freed.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [&](const TEntry& E) { return E.Edit == AComponent; }),
               FItems.end());
}

// Puts the editor into the list, which frees it in its destructor or in RemoveEdit. Null passes
// through, so callers can hand over a failed creation.
TqcCustomEdit* TqcInplaceEditList::Keep(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                                       TqcCustomEditPropertiesClass AClass) {
  if (!AEdit) return nullptr;
  FItems.push_back(TEntry{AEdit, AProperties, AClass});
  FNotificator->AddSender(AEdit);
  return AEdit;
}

TqcCustomEdit* TqcInplaceEditList::CreateEdit(TqcCustomEditProperties* AProperties) {
  TqcCustomEditClass AClass = AProperties->GetContainerClass();
  if (!AClass) return nullptr;
  // Created without an owner, in place and hidden; Activate makes it visible.
  TqcCustomEdit* AEdit = AClass->Create(nullptr, true);
  AEdit->SetVisible(false);
  return AEdit;
}

TqcCustomEdit* TqcInplaceEditList::GetEdit(TqcCustomEditProperties* AProperties) {
  // Entries match by class information: a class object enters the table of class
  // objects only when first reached, which may be while the editor is being made.
  const TClassInfo* AInfo = AProperties->ClassInfo();
  TqcCustomEdit* AEdit = nullptr;
  // Both the address and the class must match. Should other properties later occupy the same
  // address, an entry of a different class is not taken for theirs.
  for (const TEntry& E : FItems)
    if (E.Properties == AProperties && E.PropertiesClass && E.PropertiesClass->ClassInfo() == AInfo) AEdit = E.Edit;
  if (!AEdit) {
    AEdit = CreateEdit(AProperties);
    AEdit = Keep(AEdit, AProperties, qcFindEditPropertiesClass(AInfo));
  }
  // Copied on every call, so a kept editor picks up settings changed since its last use. With a
  // repository item the item's properties are in effect, and the copy is left out.
  if (AEdit && !AEdit->RepositoryItem()) AEdit->Properties()->Assign(AProperties);
  return AEdit;
}

// Looks at the class of the active properties, so an editor made by GetEdit can be returned too. A
// new one is listed under its own properties, since there are no outside ones to stand for it.
TqcCustomEdit* TqcInplaceEditList::GetEditByClass(TqcCustomEditPropertiesClass APropertiesClass) {
  for (const TEntry& E : FItems)
    if (E.Edit->GetActiveProperties()->ClassInfo() == APropertiesClass->ClassInfo()) return E.Edit;
  TqcCustomEditClass AClass = APropertiesClass->GetContainerClass();
  if (!AClass) return nullptr;
  TqcCustomEdit* AEdit = AClass->Create(nullptr, true);
  AEdit->SetVisible(false);
  return Keep(AEdit, AEdit->Properties(), APropertiesClass);
}

void TqcInplaceEditList::RemoveEdit(TqcCustomEditProperties* AProperties) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (it->Properties != AProperties) continue;
    TqcCustomEdit* AEdit = it->Edit;
    // Erasing makes the iterator invalid, so the editor is taken out first and the loop is left
    // after the delete. At most one entry is removed per call.
    FItems.erase(it);
    FNotificator->RemoveSender(AEdit);
    delete AEdit;
    return;
  }
}
