// The editor framework: edit properties, the editor repository and the
// default-values provider (further sections add the editor control, its view
// data and view info and its style).
//
// A properties object describes an editor without a window: its settings, the
// classes that make up the editor, and the conversion and validation of values.
// One object can serve a standalone editor, a repository item shared by many
// editors, or a grid column that paints cells through it alone.
//
// A properties class is named by its class object (TqcCustomEditPropertiesClass,
// one per class, reached through qcEditPropertiesClass<T>()), which creates an
// instance for an owner and names the editor class without an instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qcClasses.h"
#include "controls/qcContainer.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Persistent.h"

class TqcCustomEdit;
class TqcCustomEditProperties;
class TqcCustomEditStyle;
class TqcCustomEditViewData;
class TqcEditRepository;
class TqcEditRepositoryItem;
class IqcEditDefaultValuesProvider;
class TqcCustomEditDefaultValuesProvider;
struct TqcEditSizeProperties;

// ================================================================ class objects

// The class object of an editor control class: creates an editor for an owner
// (none for an in-place editor).
class TqcEditClassObject {
public:
  virtual ~TqcEditClassObject() = default;
  virtual String ClassName() const = 0;
  virtual TqcCustomEdit* Create(TComponent* AOwner, bool AIsInplace) const = 0;
};
using TqcCustomEditClass = const TqcEditClassObject*;

template <class T>
class TqcEditClassOf final : public TqcEditClassObject {
public:
  String ClassName() const override { return T::StaticClassInfo().ClassName; }
  TqcCustomEdit* Create(TComponent* AOwner, bool AIsInplace) const override { return new T(AOwner, AIsInplace); }
};
// The one class object of the editor class T.
template <class T>
TqcCustomEditClass qcEditClass() {
  static const TqcEditClassOf<T> AClass;
  return &AClass;
}

// The class object of a properties class. Class objects register themselves in
// a table on creation, so qcFindEditPropertiesClass finds every class whose
// object was reached once.
class TqcEditPropertiesClassObject {
public:
  TqcEditPropertiesClassObject(const TqcEditPropertiesClassObject&) = delete;
  TqcEditPropertiesClassObject& operator=(const TqcEditPropertiesClassObject&) = delete;
  virtual ~TqcEditPropertiesClassObject() = default;
  virtual const TClassInfo* ClassInfo() const = 0;
  String ClassName() const { return ClassInfo()->ClassName; }
  bool InheritsFrom(const TqcEditPropertiesClassObject* AClass) const {
    return AClass != nullptr && ClassInfo()->InheritsFrom(AClass->ClassInfo());
  }
  // A new properties object of this class owned by AOwner (an editor, a
  // repository item, a grid column or none).
  virtual TqcCustomEditProperties* Create(TPersistent* AOwner) const = 0;
  // The editor control class of these properties; null until an editor class exists.
  virtual TqcCustomEditClass GetContainerClass() const = 0;

protected:
  TqcEditPropertiesClassObject() = default;
  // Adds the object to the table of class objects (called once by each).
  void Enter() const;
};
using TqcCustomEditPropertiesClass = const TqcEditPropertiesClassObject*;

template <class T>
class TqcEditPropertiesClassOf final : public TqcEditPropertiesClassObject {
public:
  TqcEditPropertiesClassOf() { Enter(); }
  const TClassInfo* ClassInfo() const override { return &T::StaticClassInfo(); }
  TqcCustomEditProperties* Create(TPersistent* AOwner) const override { return new T(AOwner); }
  TqcCustomEditClass GetContainerClass() const override { return T::ContainerClass(); }
};
// The one class object of the properties class T.
template <class T>
TqcCustomEditPropertiesClass qcEditPropertiesClass() {
  static const TqcEditPropertiesClassOf<T> AClass;
  return &AClass;
}
// The class object whose class information is AClassInfo, or null.
TqcCustomEditPropertiesClass qcFindEditPropertiesClass(const TClassInfo* AClassInfo);

// ================================================================ edit properties

// Raises EReadError "Invalid property value" for an ordinal outside the
// enumeration type, so a damaged stored value never becomes an invalid enum.
int64_t qcEditCheckEnumValue(const TTypeInfo* AType, int64_t AValue);

enum TqcEditVertAlignment { taTopJustify, taBottomJustify, taVCenter };
const TTypeInfo* TypeInfo_TqcEditVertAlignment();
const TTypeInfo* TypeInfo_TAlignment();

// Horizontal and vertical alignment of an editor's content. Horz counts as set
// only once written; until then the properties answer their default alignment.
class TqcEditAlignment : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditAlignment(TPersistent* AOwner = nullptr, TNotifyEvent AOnChanged = {});
  TqcEditAlignment(const TqcEditAlignment&) = delete;
  TqcEditAlignment& operator=(const TqcEditAlignment&) = delete;

  // Copies Vert, Horz and whether Horz is set, then notifies once.
  void Assign(const TPersistent* Source) override;
  TAlignment Horz() const { return FHorz; }
  // Always marks Horz set and notifies, even with the value it has.
  void SetHorz(TAlignment Value);
  bool IsHorzAssigned() const { return FIsHorzAssigned; }
  TqcEditVertAlignment Vert() const { return FVert; }
  // Notifies only on a change.
  void SetVert(TqcEditVertAlignment Value);
  TNotifyEvent OnChanged;

protected:
  TPersistent* GetOwner() const override { return FOwner; }

private:
  friend class TqcCustomEditProperties;
  void DoChanged();
  TAlignment FHorz = taLeftJustify;
  bool FIsHorzAssigned = false;
  TPersistent* FOwner;
  TqcEditVertAlignment FVert = taTopJustify;
};

// Which optional values of a properties object are set. Descendants add flags.
class TqcCustomEditPropertiesValues : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TqcCustomEditPropertiesValues() = default;
  void Assign(const TPersistent* Source) override;
  virtual void RestoreDefaults() { ReadOnly = false; }
  bool ReadOnly = false;
};

// ---------------------------------------------------------------- editor buttons

enum TqcEditButtonKind { bkEllipsis, bkDown, bkGlyph };
const TTypeInfo* TypeInfo_TqcEditButtonKind();

// One button of an editor. Each setter tells the collection only on a change.
class TqcEditButton : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  TqcEditButton();
  ~TqcEditButton() override;
  // Copies the six settings inside one update of the collection.
  void Assign(const TPersistent* Source) override;

  bool Default() const { return FDefault; }
  // True clears Default on every other button of the collection.
  void SetDefault(bool Value);
  // Made on first read; its changes reach the collection.
  TBitmap* Glyph() const;
  void SetGlyph(TBitmap* Value);
  bool HasGlyph() const { return FGlyph != nullptr && !FGlyph->Empty(); }
  TqcEditButtonKind Kind() const { return FKind; }
  void SetKind(TqcEditButtonKind Value);
  bool LeftAlignment() const { return FLeftAlignment; }
  void SetLeftAlignment(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  int Width() const { return FWidth; }  // 0: as wide as the button needs
  void SetWidth(int Value);

private:
  friend class TqcEditButtons;
  void GlyphChanged(TObject* Sender);
  // Stores a differing value and tells the collection.
  template <class V>
  void StoreSetting(V& AField, V AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed(false);
  }
  bool FDefault = false;
  mutable std::unique_ptr<TBitmap> FGlyph;
  TqcEditButtonKind FKind = bkDown;
  bool FLeftAlignment = false;
  bool FVisible = true;
  int FWidth = 0;
};

// The buttons of a properties object; OnChange is the properties' ButtonsChanged.
class TqcEditButtons : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditButtons(TPersistent* AOwner = nullptr);
  TqcEditButton* Add() { return static_cast<TqcEditButton*>(TCollection::Add()); }
  TqcEditButton* Items(int Index) const { return static_cast<TqcEditButton*>(TCollection::Items(Index)); }
  int VisibleCount() const;
  // The component that owns the properties these buttons belong to, or null.
  TComponent* OwnerComponent() const;
  TNotifyEvent OnChange;

protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

// ---------------------------------------------------------------- properties

// GetDisplayFormatOptions: bit 0 takes the display conversion from the
// provider, bit 1 asks it without currency values.
using TqcEditDisplayFormatOptions = uint8_t;
enum : TqcEditDisplayFormatOptions { dfoSupports = 1, dfoNoCurrencyValue = 2 };

// The operations an editor supports (GetSupportedOperations).
using TqcEditSupportedOperations = uint32_t;
enum : TqcEditSupportedOperations {
  esoActivateByMouse = 1,
  esoEditing = 2,
  esoAutoHeight = 4,  // multi-line, the height follows the content
  esoFiltering = 8,
  esoHasButtons = 16,
  esoIncSearch = 32,
  esoSorting = 64,
  esoImageComboBox = 128,
};
// GetEditCapabilities: bit 0, the editor cannot stay open permanently.
using TqcEditCapabilities = uint32_t;
enum : TqcEditCapabilities { ecNotPermanent = 1 };

enum TqcEditValidateErrorKind { evekGeneral = 0 };

using TqcEditButtonClickEvent = std::function<void(TObject* Sender, int AButtonIndex)>;
using TqcEditValidateEvent =
    std::function<void(TObject* Sender, Variant& DisplayValue, String& ErrorText, bool& Error)>;
using TqcCustomEditViewDataClass =
    std::function<TqcCustomEditViewData*(TqcCustomEditProperties* AProperties, TqcCustomEditStyle* AStyle, bool AIsInplace)>;

class TqcCustomEditProperties : public TqcInterfacedPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomEditProperties() override;
  TqcCustomEditProperties(const TqcCustomEditProperties&) = delete;
  TqcCustomEditProperties& operator=(const TqcCustomEditProperties&) = delete;

  // The editor class of the properties class, asked without an instance.
  static TqcCustomEditClass ContainerClass();

  // ---- virtual operations
  virtual void AlignmentChanged();
  virtual void SetAlignment(const TqcEditAlignment* Value);
  void ButtonsChanged();
  virtual bool CanValidate() const { return false; }
  // Tells OnPropertiesChanged unless locked, inside an update, or the owning
  // component is being destroyed.
  virtual void Changed();
  virtual bool IsEditValueSeparate() const { return false; }
  virtual bool DefaultUseLeftAlignmentOnEditing() const { return true; }
  virtual void FreeNotification(TComponent* AComponent) { (void)AComponent; }
  virtual const TClassInfo* GetAssignedValuesClass() const;
  TAlignment GetDefaultHorzAlignment() const;
  virtual TqcEditDisplayFormatOptions GetDisplayFormatOptions() const { return 0; }
  virtual String GetValidateErrorText(TqcEditValidateErrorKind AErrorKind) const;
  virtual bool IsDisplayValueFormatted(bool AEditFocused) const;
  virtual TqcCustomEditViewDataClass GetViewDataClass() const;
  virtual bool IsEditValueChangedOnEdit() const { return false; }
  virtual bool IsTabKeyWanted() const { return false; }
  virtual bool IsNavigationKeyWanted() const { return false; }
  // Whether a key typed into an in-place editor belongs to its host (a
  // grid's menu shortcuts): a Ctrl combination the editor does not use itself.
  bool IsHostShortCut(Word Key, TShiftState Shift) const;
  virtual TqcCustomEditClass GetContainerClass() const { return ContainerClass(); }
  virtual TqcContainerStyleClass GetStyleClass() const;
  virtual TqcContainerViewInfoClass GetViewInfoClass() const;
  // A new view data (the caller owns it); null while the class has none.
  TqcCustomEditViewData* CreateViewData(TqcCustomEditStyle* AStyle, bool AIsInplace);
  virtual void GetDisplayText(const Variant& AEditValue, String& DisplayText) const;
  virtual TqcEditSupportedOperations GetSupportedOperations() const;
  // What the grid may do with the editor of these properties.
  TqcEditCapabilities GetEditCapabilities() const { return 0; }
  virtual bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const;
  virtual bool IsResetEditValueSupported() const { return false; }
  virtual void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const;
  virtual void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit);
  virtual bool IsDisplayFormatApplicable(bool AEditFocused) const {
    (void)AEditFocused;
    return false;
  }

  // ---- non-virtual operations
  void Assign(const TPersistent* Source) override;
  void BeginUpdate() { ++FUpdateCount; }
  // Closes one update (never below 0); the last one calls Changed when asked.
  void EndUpdate(bool AInvokeChanged = true);
  int UpdateCount() const { return FUpdateCount; }
  void SetChangedLocked(bool Value) { FChangedLocked = Value; }
  // The size a temporary view data computes for the value (borders, buttons, content).
  TSize GetEditSize(TqcCanvas* ACanvas, TqcCustomEditStyle* AStyle, bool AIsInplace, const Variant& AEditValue,
                    const TqcEditSizeProperties& ASizeProperties);
  bool ChangedLocked() const { return FChangedLocked; }
  // Takes the provider (or none); an editor owner hears of the provider's changes.
  void SetIDefaultValuesProvider(IqcEditDefaultValuesProvider* Value);
  IqcEditDefaultValuesProvider* IDefaultValuesProvider() const { return FDefaultValuesProvider; }

  // ---- settings
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  bool IsReadOnlyStored() const { return AssignedValues()->ReadOnly; }
  // The alignment in effect: a copy whose Horz is the default alignment while
  // Horz is not set. Writing to the copy writes the alignment.
  TqcEditAlignment* Alignment() const;
  bool IsAlignmentStored() const;
  // DefaultUseLeftAlignmentOnEditing until written (asked late, so a
  // descendant's override counts).
  bool UseLeftAlignmentOnEditing() const {
    return FUseLeftAlignmentOnEditing < 0 ? DefaultUseLeftAlignmentOnEditing() : FUseLeftAlignmentOnEditing != 0;
  }
  void SetUseLeftAlignmentOnEditing(bool Value);
  bool IsUseLeftAlignmentOnEditingStored() const {
    return UseLeftAlignmentOnEditing() != DefaultUseLeftAlignmentOnEditing();
  }
  TqcEditButtons* Buttons() const { return FButtons.get(); }
  void SetButtons(TqcEditButtons* Value) { FButtons->Assign(Value); }
  // Made from GetAssignedValuesClass on first use, so a descendant's class counts.
  TqcCustomEditPropertiesValues* AssignedValues() const;
  TqcFreeNotificator* FreeNotificator() const { return FFreeNotificator.get(); }
  bool InplacePostFlag() const { return FInplacePostFlag; }
  void SetInplacePostFlag(bool Value) { FInplacePostFlag = Value; }

  bool BeepOnError = false;
  TShortCut ClearKey = 0;
  TShortCut ClickKey = 16397;  // Ctrl+Enter
  bool ImmediatePost = false;
  bool ValidateOnEnter = false;
  TqcEditButtonClickEvent OnButtonClick;
  TNotifyEvent OnChange;
  TNotifyEvent OnEditValueChanged;
  TqcEditValidateEvent OnValidate;
  // Set by the editor or repository item that uses these properties.
  TNotifyEvent OnPropertiesChanged;

  // Adds the named property (AutoSelect, BeepOnError, Buttons, ClearKey,
  // ClickKey, ImmediatePost, Alignment, ReadOnly, UseLeftAlignmentOnEditing,
  // ValidateOnEnter) to a descendant's published properties, with its
  // accessors, default and stored rule.
  template <class C>
  static void Publish(TPublisher<C>& P, const String& AName);

private:
  // Lets go of the provider: its OnChanged is cleared when it still calls us.
  void ReleaseProvider();
  bool OwnerIsDestroying() const;
  bool OwnerIsWriting() const;
  friend class TqcCustomEditDefaultValuesProvider;

  bool FAutoSelect = true;
  std::unique_ptr<TqcEditButtons> FButtons;
  std::unique_ptr<TqcFreeNotificator> FFreeNotificator;
  std::unique_ptr<TqcEditAlignment> FAlignment;
  bool FReadOnlyValue = false;
  int FUpdateCount = 0;
  int8_t FUseLeftAlignmentOnEditing = -1;  // -1: not written yet
  bool FInplacePostFlag = true;
  std::unique_ptr<TqcEditAlignment> FAlignmentCopy;
  mutable std::unique_ptr<TqcCustomEditPropertiesValues> FAssignedValues;
  bool FChangedLocked = false;
  IqcEditDefaultValuesProvider* FDefaultValuesProvider = nullptr;
};

template <class C>
void TqcCustomEditProperties::Publish(TPublisher<C>& P, const String& AName) {
  using T = TqcCustomEditProperties;
  if (AName == "AutoSelect") {
    P.Bool("AutoSelect", &T::AutoSelect, &T::SetAutoSelect, 1);
  } else if (AName == "BeepOnError") {
    P.Bool("BeepOnError", &T::BeepOnError, &T::BeepOnError, 0);
  } else if (AName == "Buttons") {
    P.Obj("Buttons", &T::Buttons, &T::SetButtons, &TqcEditButtons::StaticClassInfo());
  } else if (AName == "ClearKey") {
    P.Ordinal("ClearKey", TypeInfoWord(), &T::ClearKey, &T::ClearKey, 0);
  } else if (AName == "ClickKey") {
    P.Ordinal("ClickKey", TypeInfoWord(), &T::ClickKey, &T::ClickKey, 16397);
  } else if (AName == "ImmediatePost") {
    P.Bool("ImmediatePost", &T::ImmediatePost, &T::ImmediatePost, 0);
  } else if (AName == "Alignment") {
    P.Obj("Alignment", &T::Alignment, [](C& AObj, TObject* AValue) {
      AObj.SetAlignment(dynamic_cast<TqcEditAlignment*>(AValue));
    }, &TqcEditAlignment::StaticClassInfo());
    P.StoredWhen(&T::IsAlignmentStored);
  } else if (AName == "ReadOnly") {
    P.Bool("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
    P.StoredWhen(&T::IsReadOnlyStored);
  } else if (AName == "UseLeftAlignmentOnEditing") {
    P.Bool("UseLeftAlignmentOnEditing", &T::UseLeftAlignmentOnEditing, &T::SetUseLeftAlignmentOnEditing);
    P.StoredWhen(&T::IsUseLeftAlignmentOnEditingStored);
  } else if (AName == "ValidateOnEnter") {
    P.Bool("ValidateOnEnter", &T::ValidateOnEnter, &T::ValidateOnEnter, 0);
  } else {
    throw EPropertyError("Property " + AName + " does not exist");
  }
}

// Locks the change notices of a properties object for a scope and gives the
// lock back as it was when the scope ends, an exception passing included.
class TqcEditPropertiesChangedLock {
public:
  explicit TqcEditPropertiesChangedLock(TqcCustomEditProperties& AProperties)
      : FProperties(AProperties), FWasLocked(AProperties.ChangedLocked()) {
    FProperties.SetChangedLocked(true);
  }
  ~TqcEditPropertiesChangedLock() { FProperties.SetChangedLocked(FWasLocked); }
  TqcEditPropertiesChangedLock(const TqcEditPropertiesChangedLock&) = delete;
  TqcEditPropertiesChangedLock& operator=(const TqcEditPropertiesChangedLock&) = delete;

private:
  TqcCustomEditProperties& FProperties;
  bool FWasLocked;
};

// ---------------------------------------------------------------- global lists

// Every properties object alive, in creation order (a copy: callers may free).
std::vector<TqcCustomEditProperties*> qcGetEditPropertiesList();
// The registered properties classes ("Name|Description"), created on first use;
// its classes are also registered for component streaming.
TqcRegisteredClasses* qcGetRegisteredEditProperties();
// Registers a properties class under "Name|Description"; the grid resolves a
// column's properties class name through the list.
void qcRegisterEditProperties(TqcCustomEditPropertiesClass AClass, const String& ADescription);
// The same for a class whose information is built only when it is first asked
// for (the list's item, a lookup by name, a stream): the editors register all
// their properties classes at start-up and most are never used. AClassName
// must be the information's name.
void qcRegisterEditProperties(TqcCustomEditPropertiesClass AClass, const String& AClassName,
                              const TClassInfo& (*AClassInfo)(), const String& ADescription);
template <class T>
void qcRegisterEditProperties(const String& AClassName, const String& ADescription) {
  qcRegisterEditProperties(qcEditPropertiesClass<T>(), AClassName, &T::StaticClassInfo, ADescription);
}
void qcUnregisterEditProperties(TqcCustomEditPropertiesClass AClass);
// The class object of a registered properties class by its exact name, or null.
TqcCustomEditPropertiesClass qcFindRegisteredEditProperties(const String& AClassName);

// Start-up of the unit: makes the global lists. Finalisation frees the default
// repository first, then the registered classes and the list of properties
// objects; it raises nothing and may be followed by another start-up.
void qcInitializeEdit();
void qcFinalizeEdit();

// ================================================================ repository and provider

// Users of a repository item (editors, grid items) hear of it through this.
class IqcRepositoryItemListener {
public:
  virtual ~IqcRepositoryItemListener() = default;
  virtual void ItemRemoved(TqcEditRepositoryItem* Sender) = 0;
  virtual void ItemPropertiesChanged(TqcEditRepositoryItem* Sender) = 0;
};

// A component that owns one properties object and lends it to any number of
// editors and grid columns.
class TqcEditRepositoryItem : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryItem(TComponent* AOwner = nullptr);
  ~TqcEditRepositoryItem() override;

  static TqcCustomEditPropertiesClass EditPropertiesClass();

  virtual void PropertiesChanged(TObject* Sender);
  // Adds the listener when it is not in the list yet.
  virtual void AddListener(IqcRepositoryItemListener* AListener);
  virtual TqcCustomEditPropertiesClass GetEditPropertiesClass() const { return EditPropertiesClass(); }
  virtual void RemoveListener(IqcRepositoryItemListener* AListener);

  TqcCustomEditProperties* Properties() const { return FProperties.get(); }
  void SetProperties(TqcCustomEditProperties* Value) { FProperties->Assign(Value); }
  TNotifyEvent PropertiesEvents;  // kept for the designer only
  TqcEditRepository* Repository() const { return FRepository; }
  // Leaves the old repository's list and joins the new one's.
  void SetRepository(TqcEditRepository* Value);
  int ListenerCount() const { return int(FListeners.size()); }

  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return FRepository != nullptr; }
  // Outside loading: joins the repository (a component that is none leaves it).
  void SetParentComponent(TComponent* Value) override;

protected:
  // For item classes with another properties class: they pass theirs here.
  TqcEditRepositoryItem(TComponent* AOwner, TqcCustomEditPropertiesClass APropertiesClass);

private:
  std::vector<IqcRepositoryItemListener*> FListeners;
  std::unique_ptr<TqcCustomEditProperties> FProperties;
  TqcEditRepository* FRepository = nullptr;
};

using TqcEditRepositoryItemClass = std::function<TqcEditRepositoryItem*(TComponent* AOwner)>;
template <class T>
TqcEditRepositoryItemClass qcEditRepositoryItemClass() {
  return [](TComponent* AOwner) -> TqcEditRepositoryItem* { return new T(AOwner); };
}

// The items of a repository; the repository frees them, last first.
class TqcEditRepository : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepository(TComponent* AOwner = nullptr);
  ~TqcEditRepository() override;

  // An item of that class owned by the repository.
  virtual TqcEditRepositoryItem* CreateItem(const TqcEditRepositoryItemClass& AItemClass);
  virtual TqcEditRepositoryItem* CreateItemEx(const TqcEditRepositoryItemClass& AItemClass, TComponent* AOwner);
  int Count() const { return int(FItems.size()); }
  // Raises EListError for an index out of range.
  TqcEditRepositoryItem* Items(int Index) const;
  // The items whose owner is ARoot, as streamed children of the repository.
  std::vector<TqcEditRepositoryItem*> GetChildren(TComponent* ARoot) const;

private:
  friend class TqcEditRepositoryItem;
  std::vector<TqcEditRepositoryItem*> FItems;
};

// The default repository, made (without an owner) on first use.
TqcEditRepository* GetDefaultEditRepository();
// Frees the default repository (the next use makes another).
void qcFreeDefaultEditRepository();

// Neutral blob kinds of DefaultBlobKind.
enum TqcEditBlobKind { ebkNone = 0, ebkPicture = 2, ebkMemo = 3, ebkOle = 4 };

// What editors ask of the data they are bound to.
class IqcEditDefaultValuesProvider {
public:
  virtual ~IqcEditDefaultValuesProvider() = default;
  virtual TAlignment DefaultAlignment() const = 0;
  virtual TqcEditBlobKind DefaultBlobKind() const = 0;
  virtual bool CanModify() const = 0;
  virtual String DefaultDisplayFormat() const = 0;
  virtual String DefaultEditMask() const = 0;
  virtual bool IsFloatValue() const = 0;
  virtual int DefaultMaxLength() const = 0;
  virtual double DefaultMaxValue() const = 0;
  virtual double DefaultMinValue() const = 0;
  virtual bool DefaultReadOnly() const = 0;
  virtual bool DefaultRequired() const = 0;
  // The provider object behind the interface (data-aware providers), or null.
  virtual TqcCustomEditDefaultValuesProvider* GetInstance() = 0;
  virtual bool IsBlob() const = 0;
  virtual bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const = 0;
  virtual bool IsValidChar(char32_t AChar) const = 0;
  virtual bool IsDataAvailable() const = 0;
  // The change handler and the object it calls (to tell whether it is still ours).
  virtual TNotifyEvent GetOnChanged() const = 0;
  virtual const void* GetOnChangedTarget() const = 0;
  virtual void SetOnChanged(TNotifyEvent Value, const void* ATarget) = 0;
};

// The base provider: neutral answers. Destroying it first clears it from every
// properties object that holds it.
class TqcCustomEditDefaultValuesProvider : public TqcInterfacedPersistent, public IqcEditDefaultValuesProvider {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomEditDefaultValuesProvider(TPersistent* AOwner = nullptr);
  ~TqcCustomEditDefaultValuesProvider() override;

  TAlignment DefaultAlignment() const override { return taLeftJustify; }
  TqcEditBlobKind DefaultBlobKind() const override { return ebkMemo; }
  bool CanModify() const override { return true; }
  String DefaultDisplayFormat() const override { return String(); }
  String DefaultEditMask() const override { return String(); }
  bool IsFloatValue() const override { return false; }
  int DefaultMaxLength() const override { return 0; }
  double DefaultMaxValue() const override { return 0.0; }
  double DefaultMinValue() const override { return 0.0; }
  bool DefaultReadOnly() const override { return false; }
  bool DefaultRequired() const override { return false; }
  TqcCustomEditDefaultValuesProvider* GetInstance() override { return nullptr; }
  bool IsBlob() const override { return false; }
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override {
    (void)AIsCurrencyValueAccepted;
    return false;
  }
  bool IsValidChar(char32_t AChar) const override {
    (void)AChar;
    return true;
  }
  bool IsDataAvailable() const override { return true; }
  TNotifyEvent GetOnChanged() const override { return FOnChanged; }
  const void* GetOnChangedTarget() const override { return FOnChangedTarget; }
  void SetOnChanged(TNotifyEvent Value, const void* ATarget) override;
  // Tells OnChanged (the bound data's defaults changed).
  void Changed();

private:
  TNotifyEvent FOnChanged;
  const void* FOnChangedTarget = nullptr;
};

// The view data, view info, buttons' view info and the editor style.
#include "editors/qcEditViewInfo.h"
