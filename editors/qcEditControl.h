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
  virtual bool CanAcceptRepositoryItem(TqcEditRepositoryItem* AItem) const;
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
  void PostEditValue();
  void DoChange();
  void DoEditValueChanged();
  bool DoEditing();
  void LockChangeEvents(bool ALock, bool AInvokeChanged = true);
  void ShortRefreshContainer(bool ACanRepaint);

  virtual bool CanModify();
  virtual void DoClickDefaultButton();
  virtual void DoButtonClick(int AIndex);
  virtual void DoButtonDown(int AIndex) { (void)AIndex; }
  virtual void DoButtonUp(int AIndex) { (void)AIndex; }
  virtual void DoEditKeyDown(Word& Key, TShiftState Shift);
  virtual void DoEditKeyPress(char32_t& Key) { FilterTypedChar(Key); }
  virtual void DoEditKeyUp(Word& Key, TShiftState Shift) { (void)Key, (void)Shift; }
  virtual TqcCustomEditDataClass GetEditDataClass() const { return {}; }
  virtual void GetDisplayValue(String& Text) { Text.clear(); }
  virtual void GetEditValue(Variant& Value) { Value = FEditValue; }
  virtual void HandleValidationError(const String& AErrorText);
  virtual void InitializeEditData() {}
  virtual void InitializeViewData(TqcCustomEditViewData* AViewData);
  virtual bool CanEditing() { return true; }
  virtual void InternalSetDisplayValue(const Variant& Value) { (void)Value; }
  virtual void InternalSetEditValue(const Variant& Value, bool AValidateEditValue);
  virtual void SetDisplayValue(const Variant& Value);
  virtual bool IsEditFocused();
  virtual bool IsClickKey(Word Key, TShiftState Shift);
  virtual bool IsEditValueEmpty() const { return !FEditValue.IsEmpty() && !FEditValue.IsNull() ? false : true; }
  virtual bool IsValidChar(char32_t Key);
  virtual bool CanKeyPressModifyEdit(char32_t Key) { (void)Key; return false; }
  virtual void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused);
  virtual void UpdateButtonStates(const TqcCustomEditViewInfo* AOldViewInfo);
  virtual void PropertiesChanged(TObject* Sender);
  virtual void Reset();
  virtual void SetInternalEditValue(const Variant& Value);
  virtual void SynchronizeDisplayValue() {}
  virtual void SynchronizeEditValue() {}
  virtual void UpdateDrawValue() {}
  virtual bool CanKeyDownModifyEdit(Word Key, TShiftState Shift);
  virtual void FilterTypedChar(char32_t& Key);
  virtual void Activate(TqcCustomEditData*& AEditData);
  virtual void ActivateByKey(char32_t Key, TqcCustomEditData*& AEditData);
  virtual void ActivateByMouse(TShiftState Shift, int X, int Y, TqcCustomEditData*& AEditData);
  virtual bool Deactivate();
  virtual void SelectAll() {}
  virtual void CopyToClipboard() {}
  virtual void CutToClipboard() {}
  virtual void PasteFromClipboard() {}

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
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Queues an error text and posts QCM_EDITERROR to raise it later.
  void PostErrorText(const String& AText);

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
