// The editor control: the base of every editor window. It keeps the edit value,
// tracks whether the user modified it, validates the display value through its
// properties, posts the value, handles the editor keys and can live as an
// in-place editor inside another control (TqcInplaceEditList).
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "editors/qcEdit.h"

class TqcCustomEdit;
class TReader;

// The inner window control of an editor (an edit box), as the editor sees it.
// The object behind the interface belongs to the inner control.
class IqcCustomInnerEdit : public IqcContainerInnerControl {
public:
  // The value the inner control shows.
  virtual Variant GetEditValue() = 0;
  virtual void SetEditValue(const Variant& Value) = 0;
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool Value) = 0;
  // The control's change notification, set by the editor.
  virtual void SetOnChange(TNotifyEvent Value) = 0;
  // Focuses the control when it can take the focus.
  virtual void SafelySetFocus() = 0;
  // While locked, the control ignores bounds it is given (counted).
  virtual void LockBounds(bool ALock) = 0;
};
// Makes the inner control of an editor (a child of the editor) and answers its
// interface; the editor frees the control.
using TqcInnerEditClass = std::function<IqcCustomInnerEdit*(TqcCustomEdit* AEdit)>;

// Per-activation data of an in-place editor, handed in by its host. It and the
// editor watch each other: whichever goes first is forgotten by the other.
class TqcCustomEditData : public TObject {
public:
  explicit TqcCustomEditData(TqcCustomEdit* AEdit);
  ~TqcCustomEditData() override;
  String ClassName() const override { return "TqcCustomEditData"; }
  // Marks the data cleared; the editor using it re-initialises it at once.
  void Clear();
  bool Cleared = true;
  TqcCustomEdit* Edit() const { return FEdit; }

private:
  friend class TqcCustomEdit;
  TqcCustomEdit* FEdit;
};
using TqcCustomEditDataClass = std::function<TqcCustomEditData*(TqcCustomEdit* AEdit)>;

// The editor's binding to data: the base answers for an unbound editor.
class TqcEditDataBinding : public TPersistent {
public:
  explicit TqcEditDataBinding(TqcCustomEdit* AEdit);
  ~TqcEditDataBinding() override;
  String ClassName() const override { return "TqcEditDataBinding"; }
  IqcEditDefaultValuesProvider* IDefaultValuesProvider() const { return FProvider.get(); }
  virtual bool CanModify() const { return true; }
  virtual bool SetEditMode() { return true; }
  virtual bool Modified() const;
  virtual void StoredValue(const Variant& AValue) { (void)AValue; }
  // A key the editor has finished with (a drop-down closed by Enter or Escape)
  // that a data-aware binding may still act on; True when it took the key. An
  // unbound editor has nothing to do with it.
  virtual bool ExecuteKey(Word& Key, TShiftState Shift) {
    (void)Key;
    (void)Shift;
    return false;
  }
  TqcCustomEdit* Edit() const { return FEdit; }

private:
  TqcCustomEdit* FEdit;
  std::unique_ptr<TqcCustomEditDefaultValuesProvider> FProvider;
};

using TqcEditEditingEvent = std::function<void(TObject* Sender, bool& CanEdit)>;

// Posted by an editor to itself to raise a queued error text after the current
// message. It carries no pointer: a foreign one finds no queued text.
constexpr UINT QCM_EDITERROR = 32873;

class TqcCustomEdit : public TqcContainer, public IqcRepositoryItemListener {
public:
  TqcCustomEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomEdit() override;
  String ClassName() const override { return "TqcCustomEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  // An in-place editor without an owner.
  template <class T>
  static T* CreateInplace(TComponent* AOwner = nullptr) {
    return new T(AOwner, true);
  }

  // ---- properties in use
  TqcCustomEditProperties* Properties() const { return FProperties.get(); }
  // The repository item's properties when one is set, else the own ones.
  TqcCustomEditProperties* GetActiveProperties() const;
  TqcEditRepositoryItem* RepositoryItem() const { return FRepositoryItem; }
  // Raises "The repository item is not acceptable" for foreign properties.
  void SetRepositoryItem(TqcEditRepositoryItem* Value);
  virtual TqcCustomEditPropertiesClass GetPropertiesClass() const;
  bool CanAcceptRepositoryItem(TqcEditRepositoryItem* AItem) const;
  TqcCustomEditStyle* EditStyle() const { return dynamic_cast<TqcCustomEditStyle*>(Style()); }
  TqcCustomEditViewInfo* EditViewInfo() const { return dynamic_cast<TqcCustomEditViewInfo*>(ViewInfo()); }
  TqcEditDataBinding* DataBinding() const { return FDataBinding.get(); }
  bool IsInplace() const { return FIsInplace; }

  // ---- value and modified state
  const Variant& EditValue() const { return FEditValue; }
  void SetEditValue(const Variant& Value) { InternalSetEditValue(Value, true); }
  bool EditModified() const { return FEditModified; }
  void SetEditModified(bool Value);
  bool ModifiedAfterEnter() const { return FModifiedAfterEnter; }
  void SetModifiedAfterEnter(bool Value);
  bool IsUserAction() const { return FIsUserAction; }

  // ---- operations the host calls
  bool CanPostEditValue();
  bool ValidateEdit(bool ARaiseError);
  // Virtual so that an editor can act when its value is posted.
  virtual void PostEditValue();
  void DoChange();
  void DoEditValueChanged();
  bool DoEditing();
  void LockChangeEvents(bool ALock, bool AInvokeChanged = true);
  void ShortRefreshContainer(bool ACanRepaint);

  bool CanModify();
  // The inner control: made from GetInnerControlClass, prepared, placed.
  IqcCustomInnerEdit* CreateInnerControl();
  virtual TqcInnerEditClass GetInnerControlClass() const { return {}; }
  void InitializeInnerEdit();
  virtual void AdjustInnerEditPosition();
  void LockInnerEditSync() { FInnerEditSyncLocked = true; }
  void UnlockInnerEditSync() { FInnerEditSyncLocked = false; }
  bool InnerEditSyncLocked() const { return FInnerEditSyncLocked; }
  // The inner control's change: marks the value modified while focused, then DoChange.
  virtual void ChangeHandler(TObject* Sender);
  // The window procedure put in front of the inner control's own.
  virtual void InnerEditWndProc(TMessage& Message);
  void SubclassInnerEdit();
  virtual void RestoreInnerEdit();
  void DoClickDefaultButton();
  virtual void DoButtonClick(int AIndex);
  virtual void DoButtonDown(int AIndex) { (void)AIndex; }
  virtual void DoButtonUp(int AIndex) { (void)AIndex; }
  virtual void DoEditKeyDown(Word& Key, TShiftState Shift);
  virtual void DoEditKeyPress(char32_t& Key) { FilterTypedChar(Key); }
  virtual void DoEditKeyUp(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual TqcCustomEditDataClass GetEditDataClass() const { return {}; }
  virtual void GetDisplayValue(String& Text) { Text.clear(); }
  void GetEditValue(Variant& Value) { Value = FEditValue; }
  void HandleValidationError(const String& AErrorText);
  virtual void InitializeEditData() {}
  virtual void InitializeViewData(TqcCustomEditViewData* AViewData);
  virtual bool CanEditing() { return true; }
  virtual void InternalSetDisplayValue(const Variant& Value) { (void)Value; }
  virtual void InternalSetEditValue(const Variant& Value, bool AValidateEditValue);
  virtual void SetDisplayValue(const Variant& Value);
  virtual bool IsEditFocused();
  bool IsClickKey(Word Key, TShiftState Shift);
  bool IsEditValueEmpty() const { return !FEditValue.IsEmpty() && !FEditValue.IsNull() ? false : true; }
  virtual bool IsValidChar(char32_t Key);
  virtual bool CanKeyPressModifyEdit(char32_t Key) { (void)Key; return false; }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused);
  void UpdateButtonStates(const TqcCustomEditViewInfo* AOldViewInfo);
  virtual void PropertiesChanged(TObject* Sender);
  void Reset();
  void SetInternalEditValue(const Variant& Value);
  virtual void SynchronizeDisplayValue() {}
  virtual void SynchronizeEditValue() {}
  virtual void UpdateDrawValue() {}
  bool CanKeyDownModifyEdit(Word Key, TShiftState Shift);
  void FilterTypedChar(char32_t& Key);
  virtual void Activate(TqcCustomEditData*& AEditData);
  void ActivateByKey(char32_t Key, TqcCustomEditData*& AEditData);
  void ActivateByMouse(TShiftState Shift, int X, int Y, TqcCustomEditData*& AEditData);
  bool Deactivate();
  virtual void SelectAll() {}
  virtual void ClearSelection() {}
  virtual void CopyToClipboard() {}
  virtual void CutToClipboard() {}
  virtual void PasteFromClipboard() {}
  // Before and after the typed key of an activation by key.
  void PrepareActivateByKey() {}
  void FinishActivateByKey() {}
  // Whether a typed key goes on to the editor's window as input.
  bool IsActivateByKeyAccepted(char32_t Key);

  // The inner control and its interface; none for editors without one.
  IqcCustomInnerEdit* InnerEdit() const { return FInnerEdit; }
  TTimer* ClickTimer() const { return FClickTimer.get(); }
  bool InRefresh() const { return FInRefresh; }
  bool IsEditorDestroying() const { return FDestroyingEdit; }
  // What the inner control hands on to the editor (its own key, focus and
  // mouse handling): the editor's key handlers and focus notification.
  void InnerKeyDown(Word& Key, TShiftState Shift) { KeyDown(Key, Shift); }
  void InnerKeyPress(char32_t& Key) { KeyPress(Key); }
  void InnerKeyUp(Word& Key, TShiftState Shift) { KeyUp(Key, Shift); }
  void InnerFocusChanged();
  // Runs ACall as a user action (the flag is given back afterwards).
  template <class F>
  void AsUserAction(F&& ACall) {
    bool AOld = FIsUserAction;
    FIsUserAction = true;
    try {
      ACall();
    } catch (...) {
      FIsUserAction = AOld;
      throw;
    }
    FIsUserAction = AOld;
  }

  // Reads the published properties from a stream: the properties' change
  // notice is held meanwhile, and Loaded runs once reading ended.
  void ReadState(TReader& Reader);

  // IqcRepositoryItemListener
  void ItemRemoved(TqcEditRepositoryItem* Sender) override;
  void ItemPropertiesChanged(TqcEditRepositoryItem* Sender) override;

  TqcContainerStyleClass GetStyleClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  bool RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) override;

  TKeyEvent OnAfterKeyDown;
  TqcEditEditingEvent OnEditing;
  TNotifyEvent OnPostEditValue;
  TNotifyEvent PropertiesEvents;  // kept for the designer only
  int ValidationSuspended = 0;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  TqcCustomEditData* EditData() const { return FEditData; }

protected:
  // Puts a binding of a descendant's own in place of the current one (null is
  // ignored); a standalone editor's properties take their defaults from it.
  void SetDataBinding(std::unique_ptr<TqcEditDataBinding> Value);
  TqcCustomEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  // A left press on a button makes it hold the mouse until the release, which
  // clicks it when the pointer is still on it.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoEnter() override;
  void DoExit() override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Queues an error text and posts QCM_EDITERROR to raise it later.
  void PostErrorText(const String& AText);
  // Makes the inner control of a descendant that has one (CreateInnerControl is
  // virtual: the base constructor cannot reach the descendant's), initialises
  // and places it, and gives it the properties and the value. Called at the
  // end of the descendant's constructor.
  void CreateInnerEdit();
  // Saves and restores the modified flags around a change that is not the user's.
  void SaveModifiedState() { SaveModified(); }
  void RestoreModifiedState() { RestoreModified(); }
  // Stores the value without updating the display (a descendant whose display
  // already shows it).
  void SetEditValueField(const Variant& Value) { FEditValue = Value; }
  // True for a hidden in-place editor: it shows nothing, so its view is
  // worked out once it shows again instead of now.
  bool DeferViewWhileHidden();

  bool FInFocusChange = false;

private:
  friend class TqcCustomEditData;
  void Construct(TqcCustomEditPropertiesClass APropertiesClass);
  // Runs ACall; answers false when the call destroyed the editor (the caller
  // then touches nothing of it). The flag is given back also on an exception.
  template <class F>
  bool SurvivesCall(F&& ACall);
  void SaveModified();
  void RestoreModified();
  void EditDataDestroyed(TqcCustomEditData* AData);

  bool FAutoSize = true;
  int FCaptureButtonIndex = -1;
  // A button went down during the mouse press being handled.
  bool FButtonDownInPress = false;
  bool FChangeEventPending = false, FEditValueChangedEventPending = false;
  int FChangeEventsLockCount = 0;
  TqcCustomEditData* FEditData = nullptr;
  bool FInEditingEvent = false;
  bool FEditValueValidated = false;
  bool FIsInplace;
  bool FIsUserAction = false;
  bool FModifiedAfterEnter = false;
  bool FEditModified = false;
  Variant FPrevEditValue;
  std::vector<std::pair<bool, bool>> FModifiedStateStack;
  TqcEditRepositoryItem* FRepositoryItem = nullptr;
  std::unique_ptr<TqcEditDataBinding> FDataBinding;
  Variant FEditValue;
  std::unique_ptr<TqcCustomEditProperties> FProperties;
  std::deque<String> FErrorTexts;
  bool FDestroyingEdit = false;
  IqcCustomInnerEdit* FInnerEdit = nullptr;
  TWinControl* FInnerControlObject = nullptr;  // freed by the editor
  bool FInnerEditSyncLocked = false;
  bool FInRefresh = false;
  bool FRefreshWhenShown = false;
  std::function<void(TMessage&)> FInnerDefWndProc;
  bool FInnerSubclassed = false;
  std::unique_ptr<TTimer> FClickTimer;
};

// Holds an editor's change events for a scope: Release unlocks firing the
// events that waited; leaving the scope otherwise (an exception passing)
// unlocks without them.
class TqcEditChangeEventsLock {
public:
  explicit TqcEditChangeEventsLock(TqcCustomEdit* AEdit) : FEdit(AEdit) { FEdit->LockChangeEvents(true); }
  ~TqcEditChangeEventsLock() {
    if (FEdit) FEdit->LockChangeEvents(false, false);
  }
  TqcEditChangeEventsLock(const TqcEditChangeEventsLock&) = delete;
  TqcEditChangeEventsLock& operator=(const TqcEditChangeEventsLock&) = delete;
  void Release() {
    TqcCustomEdit* AEdit = FEdit;
    FEdit = nullptr;
    AEdit->LockChangeEvents(false, true);
  }

private:
  TqcCustomEdit* FEdit;
};

// Sets a flag for a scope and puts back its previous value, also on an exception.
class TqcEditFlagScope {
public:
  TqcEditFlagScope(bool& AFlag, bool AValue) : FFlag(AFlag), FOld(AFlag) { FFlag = AValue; }
  ~TqcEditFlagScope() { FFlag = FOld; }
  TqcEditFlagScope(const TqcEditFlagScope&) = delete;
  TqcEditFlagScope& operator=(const TqcEditFlagScope&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

// One hidden in-place editor per properties object. Editors freed elsewhere (a
// host deleting its children) drop out of the list, so none is freed twice.
class TqcInplaceEditList : public TObject {
public:
  TqcInplaceEditList();
  ~TqcInplaceEditList() override;
  String ClassName() const override { return "TqcInplaceEditList"; }

  // The kept editor for AProperties or a new one; the properties are copied
  // into it unless it uses a repository item.
  TqcCustomEdit* GetEdit(TqcCustomEditProperties* AProperties);
  // The kept editor whose active properties are exactly of that class, or a new one.
  TqcCustomEdit* GetEditByClass(TqcCustomEditPropertiesClass APropertiesClass);
  // Frees the editor kept for AProperties; nothing when there is none.
  void RemoveEdit(TqcCustomEditProperties* AProperties);
  int Count() const { return int(FItems.size()); }
  virtual TqcCustomEdit* CreateEdit(TqcCustomEditProperties* AProperties);

private:
  struct TEntry {
    TqcCustomEdit* Edit;
    TqcCustomEditProperties* Properties;
    TqcCustomEditPropertiesClass PropertiesClass;
  };
  void EditFreed(TComponent* AComponent);
  TqcCustomEdit* Keep(TqcCustomEdit* AEdit, TqcCustomEditProperties* AProperties,
                      TqcCustomEditPropertiesClass AClass);
  std::vector<TEntry> FItems;
  std::unique_ptr<TqcFreeNotificator> FNotificator;
};
