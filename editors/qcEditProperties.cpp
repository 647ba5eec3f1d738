// Edit properties: the alignment, the assigned-value flags, the editor buttons,
// the properties base, its class objects and the unit's global lists.
#include <algorithm>
#include <utility>

#include "editors/qcEdit.h"
#include "editors/qcTextEdit.h"
#include "controls/qcEditConsts.h"
#include "platform/gui/Menus.h"
#include "platform/rtl/Streaming.h"

namespace qcEditProperties {
// Every class object reached so far.
std::vector<TqcCustomEditPropertiesClass>& ClassObjects() {
  // Being local to the function, the list is built on first call, so a class object that enters
  // itself during static initialization already finds it ready.
  static std::vector<TqcCustomEditPropertiesClass> AList;
  return AList;
}

// The list of all properties objects; null outside the unit's lifetime.
std::vector<TqcCustomEditProperties*>*& PropertiesList() {
  // Returned by reference so that NeedPropertiesList can fill the pointer and qcFinalizeEdit can
  // null it.
  static std::vector<TqcCustomEditProperties*>* AList = nullptr;
  return AList;
}
// Creates the list on demand, so a properties object may be constructed before qcInitializeEdit
// has run. Code that must not revive the list after qcFinalizeEdit asks PropertiesList instead.
std::vector<TqcCustomEditProperties*>& NeedPropertiesList() {
  auto*& AList = PropertiesList();
  if (AList == nullptr) AList = new std::vector<TqcCustomEditProperties*>();
  return *AList;
}

// The class objects of the classes registered by name, by that name: a lookup
// by name then builds no other class's information.
std::vector<std::pair<String, TqcCustomEditPropertiesClass>>& NamedClassObjects() {
  static std::vector<std::pair<String, TqcCustomEditPropertiesClass>> AList;
  return AList;
}

TqcRegisteredClasses*& RegisteredList() {
  static TqcRegisteredClasses* AList = nullptr;
  return AList;
}

// Whether AObject's class is the editor control class or descends from it. The
// editor class is asked by name so these properties need not know its type.
bool IsEditor(const TPersistent* AObject) {
  // A null owner counts as no editor, which lets SetIDefaultValuesProvider pass Owner() unchecked.
  if (AObject == nullptr) return false;
  // Climbs from the object's own class through its parents, so a descendant of the editor class
  // matches at a later step.
  for (const TClassInfo* AInfo = AObject->ClassInfo(); AInfo != nullptr; AInfo = AInfo->Parent)
    if (AInfo->ClassName == "TqcCustomEdit") return true;
  return false;
}
}  // namespace qcEditProperties

// ================================================================ class objects

void TqcEditPropertiesClassObject::Enter() const { qcEditProperties::ClassObjects().push_back(this); }

// Classes are identified by the address of their TClassInfo, not by name. The search asks each
// class object in turn for its information until one matches, and gives null when none does.
TqcCustomEditPropertiesClass qcFindEditPropertiesClass(const TClassInfo* AClassInfo) {
  for (TqcCustomEditPropertiesClass AClass : qcEditProperties::ClassObjects())
    if (AClass->ClassInfo() == AClassInfo) return AClass;
  return nullptr;
}

// Both bounds are allowed values. The published setters call this before they cast the number to
// the enum, so an out-of-range number in a stream raises EReadError and leaves the property as it
// was.
int64_t qcEditCheckEnumValue(const TTypeInfo* AType, int64_t AValue) {
  if (AValue < AType->MinValue || AValue > AType->MaxValue) throw EReadError("Invalid property value");
  return AValue;
}

const TTypeInfo* TypeInfo_TqcEditVertAlignment() {
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TqcEditVertAlignment", {"taTopJustify", "taBottomJustify", "taVCenter"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TAlignment() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcEditButtonKind() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcEditButtonKind", {"bkEllipsis", "bkDown", "bkGlyph"});
  return &AInfo;
}

// ================================================================ TqcEditAlignment

const TClassInfo& TqcEditAlignment::StaticClassInfo() {
  // The lambda runs once, when the static is first initialized; later calls return the same
  // object, whose address serves as the identity of the class.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditAlignment> p;
    // Reading goes through SetHorz, so a Horz found in a stream also marks the alignment as
    // assigned.
    p.Enum("Horz", TypeInfo_TAlignment(), &TqcEditAlignment::Horz, [](TqcEditAlignment& A, int64_t V) {
      A.SetHorz(TAlignment(qcEditCheckEnumValue(TypeInfo_TAlignment(), V)));
    });
    // Horz is stored by its assigned flag, not by comparison with a default: an explicitly set
    // value is kept even if it equals what an unassigned alignment would show.
    p.StoredWhen(&TqcEditAlignment::IsHorzAssigned);
    p.Enum("Vert", TypeInfo_TqcEditVertAlignment(), &TqcEditAlignment::Vert,
           [](TqcEditAlignment& A, int64_t V) {
             A.SetVert(TqcEditVertAlignment(qcEditCheckEnumValue(TypeInfo_TqcEditVertAlignment(), V)));
           },
           taTopJustify);
    return p.Build("TqcEditAlignment", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditAlignment::TqcEditAlignment(TPersistent* AOwner, TNotifyEvent AOnChanged)
    : OnChanged(std::move(AOnChanged)), FOwner(AOwner) {}

void TqcEditAlignment::DoChanged() {
  if (OnChanged) OnChanged(this);
}

// Copies the fields directly instead of using the setters, because SetHorz would mark an
// unassigned source as assigned. The handler hears of the copy once, even if nothing differed.
void TqcEditAlignment::Assign(const TPersistent* Source) {
  if (auto* ASource = dynamic_cast<const TqcEditAlignment*>(Source)) {
    FVert = ASource->FVert;
    FHorz = ASource->FHorz;
    FIsHorzAssigned = ASource->FIsHorzAssigned;
    DoChanged();
  } else {
    // Also reached with a null source, since the cast of null gives null.
    TPersistent::Assign(Source);
  }
}

// There is no early exit for an equal value: setting the value already held still turns an
// unassigned alignment into an assigned one, which is a change.
void TqcEditAlignment::SetHorz(TAlignment Value) {
  FHorz = Value;
  FIsHorzAssigned = true;
  DoChanged();
}

// Vert has no assigned flag, so an equal value changes nothing and is not reported.
void TqcEditAlignment::SetVert(TqcEditVertAlignment Value) {
  if (FVert == Value) return;
  FVert = Value;
  DoChanged();
}

// ================================================================ TqcCustomEditPropertiesValues

const TClassInfo& TqcCustomEditPropertiesValues::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomEditPropertiesValues> p;
    return p.Build("TqcCustomEditPropertiesValues", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

void TqcCustomEditPropertiesValues::Assign(const TPersistent* Source) {
  if (auto* ASource = dynamic_cast<const TqcCustomEditPropertiesValues*>(Source))
    ReadOnly = ASource->ReadOnly;
  else
    TPersistent::Assign(Source);
}

// ================================================================ buttons

const TClassInfo& TqcEditButton::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditButton> p;
    p.Bool("Default", &TqcEditButton::Default, &TqcEditButton::SetDefault, 0);
    p.Obj("Glyph", &TqcEditButton::Glyph, &TqcEditButton::SetGlyph, &TPersistent::StaticClassInfo());
    // Glyph() creates an empty bitmap when it is merely read, so whether to store one is left to
    // HasGlyph.
    p.StoredWhen(&TqcEditButton::HasGlyph);
    p.Enum("Kind", TypeInfo_TqcEditButtonKind(), &TqcEditButton::Kind,
           [](TqcEditButton& B, int64_t V) {
             B.SetKind(TqcEditButtonKind(qcEditCheckEnumValue(TypeInfo_TqcEditButtonKind(), V)));
           },
           bkDown);
    p.Bool("LeftAlignment", &TqcEditButton::LeftAlignment, &TqcEditButton::SetLeftAlignment, 0);
    p.Bool("Visible", &TqcEditButton::Visible, &TqcEditButton::SetVisible, 1);
    p.Int("Width", &TqcEditButton::Width, &TqcEditButton::SetWidth, 0);
    return p.Build("TqcEditButton", &TCollectionItem::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditButton::TqcEditButton() = default;
TqcEditButton::~TqcEditButton() = default;

// Copies through the setters inside one collection update, so that the collection is told about
// the whole copy and not about each setting.
void TqcEditButton::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcEditButton*>(Source);
  if (ASource == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  // A button may stand outside a collection; the update calls are then skipped.
  TCollection* ACollection = Collection();
  if (ACollection) ACollection->BeginUpdate();
  try {
    // If the source is a default button, this also takes the default away from the other buttons
    // of the receiving collection.
    SetDefault(ASource->FDefault);
    // Takes the field and not Glyph(), which would create a bitmap in the source. A null pointer
    // clears this button's glyph.
    SetGlyph(ASource->FGlyph.get());
    SetKind(ASource->FKind);
    SetLeftAlignment(ASource->FLeftAlignment);
    SetVisible(ASource->FVisible);
    SetWidth(ASource->FWidth);
  } catch (...) {
    // Without this the collection would stay in its update after a failed copy and hold back later
    // changes.
    if (ACollection) ACollection->EndUpdate();
    throw;
  }
  if (ACollection) ACollection->EndUpdate();
}

// Keeps at most one default button when the default is set through here. Clearing it picks no
// successor, so a collection may have none.
void TqcEditButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  if (Value && Collection()) {
    for (int I = 0; I < Collection()->Count(); ++I) {
      auto* AButton = static_cast<TqcEditButton*>(Collection()->Items(I));
      // Writes the sibling's field directly; its setter would send a notification of its own for
      // each button.
      if (AButton != this) AButton->FDefault = false;
    }
  }
  // True tells the collection that more than this item may have changed, as siblings may just have
  // lost their default; false means this item alone.
  Changed(Value);
}

// Creates the bitmap on first use, even from a const call, and never returns null. The handler
// captures this button, which owns the bitmap, so edits made directly on the returned bitmap are
// reported too.
TBitmap* TqcEditButton::Glyph() const {
  if (!FGlyph) {
    FGlyph = std::make_unique<TBitmap>();
    FGlyph->OnChange = [this](TObject* Sender) { const_cast<TqcEditButton*>(this)->GlyphChanged(Sender); };
  }
  return FGlyph.get();
}

void TqcEditButton::SetGlyph(TBitmap* Value) {
  if (Value == nullptr) {
    // Nothing visible would go away, so no change is told; an empty bitmap that exists is kept.
    if (!FGlyph || FGlyph->Empty()) return;
    FGlyph.reset();
    Changed(false);
    return;
  }
  // The content goes into the button's own bitmap, created here if needed with its change handler;
  // Value stays with the caller.
  Glyph()->Assign(Value);
  Changed(false);
}

void TqcEditButton::GlyphChanged(TObject* Sender) {
  (void)Sender;
  Changed(false);
}

void TqcEditButton::SetKind(TqcEditButtonKind Value) { StoreSetting(FKind, Value); }

void TqcEditButton::SetLeftAlignment(bool Value) { StoreSetting(FLeftAlignment, Value); }

void TqcEditButton::SetVisible(bool Value) { StoreSetting(FVisible, Value); }

void TqcEditButton::SetWidth(int Value) { StoreSetting(FWidth, Value); }

const TClassInfo& TqcEditButtons::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditButtons> p;
    return p.Build("TqcEditButtons", &TOwnedCollection::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditButtons::TqcEditButtons(TPersistent* AOwner) : TOwnedCollection(AOwner, TqcEditButton::StaticClassInfo()) {}

int TqcEditButtons::VisibleCount() const {
  int ACount = 0;
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->Visible()) ++ACount;
  return ACount;
}

// Goes up two levels, from the collection to its properties object and from there to that object's
// owner. The result is null if the first is of another type or the second is not a component.
TComponent* TqcEditButtons::OwnerComponent() const {
  auto* AProperties = dynamic_cast<TqcCustomEditProperties*>(GetOwner());
  return AProperties ? dynamic_cast<TComponent*>(AProperties->Owner()) : nullptr;
}

// A change to one button and a change to the whole collection are treated alike: both reach the
// properties object through OnChange, which runs ButtonsChanged and then Changed.
void TqcEditButtons::Update(TCollectionItem* Item) {
  (void)Item;
  if (OnChange) OnChange(this);
}

void TqcEditButtons::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // The first button read from a stream is the default one.
  if (Action == cnAdded && Count() == 1) {
    // Only a component that is loading outside the designer gives the first button the default.
    // The field is set directly, without a notification, and a Default value read afterwards can
    // still override it.
    TComponent* AOwner = OwnerComponent();
    if (AOwner && (AOwner->ComponentState() & csLoading) && !(AOwner->ComponentState() & csDesigning))
      static_cast<TqcEditButton*>(Item)->FDefault = true;
  }
}

// ================================================================ TqcCustomEditProperties

const TClassInfo& TqcCustomEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomEditProperties> p;
    return p.Build("TqcCustomEditProperties", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomEditClass TqcCustomEditProperties::ContainerClass() { return nullptr; }

// The object enters the global list first; the destructor of a provider walks that list to find
// the properties that point to it.
TqcCustomEditProperties::TqcCustomEditProperties(TPersistent* AOwner) : TqcInterfacedPersistent(AOwner) {
  qcEditProperties::NeedPropertiesList().push_back(this);
  try {
    FFreeNotificator = std::make_unique<TqcFreeNotificator>();
    FFreeNotificator->OnFreeNotification = [this](TComponent* Sender) { FreeNotification(Sender); };
    // The copy is what callers of Alignment() receive. Its handler carries their edits back to
    // FAlignment through AlignmentChanged.
    FAlignmentCopy = std::make_unique<TqcEditAlignment>(this, [this](TObject*) { AlignmentChanged(); });
    FButtons = std::make_unique<TqcEditButtons>(this);
    FButtons->OnChange = [this](TObject*) { ButtonsChanged(); };
    // This one has no handler on purpose: AlignmentChanged and SetAlignment assign to it and then
    // call Changed themselves, so a handler here would report the same change twice.
    FAlignment = std::make_unique<TqcEditAlignment>(this);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the entry must be taken out here
    // or the list would keep a dangling pointer.
    auto& AList = qcEditProperties::NeedPropertiesList();
    AList.erase(std::remove(AList.begin(), AList.end(), this), AList.end());
    throw;
  }
}

TqcCustomEditProperties::~TqcCustomEditProperties() {
  // Comes first because the provider's handler captures this object and must not call it while its
  // parts are being freed.
  ReleaseProvider();
  FButtons.reset();
  FAlignment.reset();
  FAssignedValues.reset();
  FAlignmentCopy.reset();
  FFreeNotificator.reset();
  // Asks PropertiesList and not NeedPropertiesList: an object that outlives qcFinalizeEdit must
  // not create the list again just to leave it.
  if (auto* AList = qcEditProperties::PropertiesList())
    AList->erase(std::remove(AList->begin(), AList->end(), this), AList->end());
}

// Runs after an edit on the object returned by Alignment() and takes over the copy as a whole,
// including its assigned flag.
void TqcCustomEditProperties::AlignmentChanged() {
  FAlignment->Assign(FAlignmentCopy.get());
  Changed();
}

// Tells a change even if the alignment is equal. A null Value is passed on to TPersistent::Assign
// by the alignment.
void TqcCustomEditProperties::SetAlignment(const TqcEditAlignment* Value) {
  FAlignment->Assign(Value);
  Changed();
}

void TqcCustomEditProperties::ButtonsChanged() { Changed(); }

// Looks at the direct owner alone; an owner that is no component counts as not being destroyed.
bool TqcCustomEditProperties::OwnerIsDestroying() const {
  auto* AComponent = dynamic_cast<TComponent*>(Owner());
  return AComponent != nullptr && (AComponent->ComponentState() & csDestroying) != 0;
}

bool TqcCustomEditProperties::OwnerIsWriting() const {
  auto* AComponent = dynamic_cast<TComponent*>(Owner());
  return AComponent != nullptr && (AComponent->ComponentState() & csWriting) != 0;
}

// The single gate to OnPropertiesChanged. A change made during an update is not queued; EndUpdate
// calls this again once the count is back at zero. The owner test keeps the handler from reaching
// a component that is already being destroyed.
void TqcCustomEditProperties::Changed() {
  if (FChangedLocked || FUpdateCount > 0) return;
  if (OwnerIsDestroying()) return;
  if (OnPropertiesChanged) OnPropertiesChanged(this);
}

// Built on first use, also from const getters, and not null afterwards. The class comes from
// GetAssignedValuesClass.
TqcCustomEditPropertiesValues* TqcCustomEditProperties::AssignedValues() const {
  if (!FAssignedValues) {
    const TClassInfo* AClass = GetAssignedValuesClass();
    // Holds the new object until its type is known, so an object of an unsuitable class is freed
    // and the base values are used in its place.
    std::unique_ptr<TObject> AValues(AClass && AClass->Create ? AClass->Create() : nullptr);
    if (auto* ATyped = dynamic_cast<TqcCustomEditPropertiesValues*>(AValues.get())) {
      // Ownership moves only after the cast has succeeded; at no time do two pointers own the
      // object.
      AValues.release();
      FAssignedValues.reset(ATyped);
    } else {
      FAssignedValues = std::make_unique<TqcCustomEditPropertiesValues>();
    }
  }
  return FAssignedValues.get();
}

const TClassInfo* TqcCustomEditProperties::GetAssignedValuesClass() const {
  return &TqcCustomEditPropertiesValues::StaticClassInfo();
}

// Alignment() shows this value while Horz is unassigned. A provider's alignment wins over the
// stored one.
TAlignment TqcCustomEditProperties::GetDefaultHorzAlignment() const {
  return FDefaultValuesProvider ? FDefaultValuesProvider->DefaultAlignment() : FAlignment->Horz();
}

String TqcCustomEditProperties::GetValidateErrorText(TqcEditValidateErrorKind AErrorKind) const {
  (void)AErrorKind;
  return qcGetResourceString(sqcEditInvalidInputValue);
}

bool TqcCustomEditProperties::IsDisplayValueFormatted(bool AEditFocused) const {
  TqcEditDisplayFormatOptions AOptions = GetDisplayFormatOptions();
  if (AEditFocused || !(AOptions & dfoSupports) || FDefaultValuesProvider == nullptr) return false;
  // The flag is negated on the way: with dfoNoCurrencyValue set the provider is asked with false,
  // without it with true.
  return FDefaultValuesProvider->IsDisplayFormatDefined(!(AOptions & dfoNoCurrencyValue));
}

// Gives null when GetViewDataClass has no class to offer, so callers have to test the result.
TqcCustomEditViewData* TqcCustomEditProperties::CreateViewData(TqcCustomEditStyle* AStyle, bool AIsInplace) {
  TqcCustomEditViewDataClass AClass = GetViewDataClass();
  return AClass ? AClass(this, AStyle, AIsInplace) : nullptr;
}

void TqcCustomEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  (void)AEditValue;
  DisplayText.clear();
}

TqcEditSupportedOperations TqcCustomEditProperties::GetSupportedOperations() const {
  return FButtons->Count() > 0 ? TqcEditSupportedOperations(esoHasButtons) : TqcEditSupportedOperations(0);
}

bool TqcCustomEditProperties::IsHostShortCut(Word Key, TShiftState Shift) const {
  // Only Ctrl combinations can be shortcuts here (Alt ones reach the menus
  // anyway); those that edit, move, select, type or work the clipboard, and the
  // editor's own clear and click keys, stay the editor's.
  if (!(Shift & ssCtrl) || (Shift & ssAlt)) return false;
  // The virtual-key code of a letter equals its uppercase character, so 'C' matches the key
  // whether or not Shift is held: Ctrl+C and Ctrl+Shift+C both stay with the editor.
  switch (Key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_SPACE:
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_INSERT: case VK_DELETE:
    case 'A': case 'C': case 'H': case 'I': case 'J': case 'M': case 'V': case 'X': case 'Z':
      return false;
    default:
      break;
  }
  TShortCut AShortCut = ShortCut(Key, Shift);
  // ClearKey and ClickKey hold a key with its modifiers, so the comparison needs the combined
  // shortcut and not Key alone.
  return AShortCut != scNone && AShortCut != ClearKey && AShortCut != ClickKey;
}

bool TqcCustomEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  (void)EditValue;
  (void)AEditFocused;
  return true;
}

void TqcCustomEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                  bool AEditFocused) const {
  (void)AEditFocused;
  DisplayValue = AEditValue;
}

void TqcCustomEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                   TObject* AEdit) {
  if (!CanValidate()) return;
  // A text supplied by the caller is kept. The general one is filled in before the handler runs,
  // so the handler can see or replace it; a filled text does not by itself mean an error, as Error
  // is left to the handler.
  if (ErrorText.empty()) ErrorText = GetValidateErrorText(evekGeneral);
  if (AEdit != nullptr && OnValidate) OnValidate(AEdit, DisplayValue, ErrorText, Error);
}

// Surplus calls are ignored, so the count cannot go below zero. In nested updates only the
// outermost call can tell the change: going from 2 to 1 is silent, going from 1 to 0 calls Changed
// if AInvokeChanged is true.
void TqcCustomEditProperties::EndUpdate(bool AInvokeChanged) {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && AInvokeChanged) Changed();
}

void TqcCustomEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomEditProperties*>(Source);
  if (ASource == nullptr) {
    TqcInterfacedPersistent::Assign(Source);
    return;
  }
  // The update closes and tells its one change even when a step raises.
  TUpdateGuard<TqcCustomEditProperties> AUpdate(*this);
  SetAutoSelect(ASource->AutoSelect());
  // The collection reports its changes through ButtonsChanged; the open update holds them back
  // like those of the setters.
  FButtons->Assign(ASource->Buttons());
  BeepOnError = ASource->BeepOnError;
  ClearKey = ASource->ClearKey;
  ClickKey = ASource->ClickKey;
  SetUseLeftAlignmentOnEditing(ASource->UseLeftAlignmentOnEditing());
  // With the same provider on both sides the connection already made is left alone.
  if (ASource->FDefaultValuesProvider != FDefaultValuesProvider)
    SetIDefaultValuesProvider(ASource->FDefaultValuesProvider);
  // Takes the source's FAlignment and not Alignment(), whose Horz may be the default of the
  // source's provider instead of the stored value.
  SetAlignment(ASource->FAlignment.get());
  // Clears the flag first, so an unassigned source leaves this object following its provider. If
  // the source is assigned, SetReadOnly then finds the flag off and stores the value even when it
  // equals the old one.
  AssignedValues()->ReadOnly = false;
  if (ASource->AssignedValues()->ReadOnly) SetReadOnly(ASource->FReadOnlyValue);
  ImmediatePost = ASource->ImmediatePost;
  FInplacePostFlag = ASource->FInplacePostFlag;
  ValidateOnEnter = ASource->ValidateOnEnter;
  // The event handlers are copied, but OnPropertiesChanged is not: it links this object to its own
  // container, which must go on hearing its changes.
  OnButtonClick = ASource->OnButtonClick;
  OnChange = ASource->OnChange;
  OnEditValueChanged = ASource->OnEditValueChanged;
  OnValidate = ASource->OnValidate;
}

// Drops the provider in two steps: the pointer is cleared first, then the handler is removed.
void TqcCustomEditProperties::ReleaseProvider() {
  IqcEditDefaultValuesProvider* AProvider = FDefaultValuesProvider;
  FDefaultValuesProvider = nullptr;
  // A provider has one handler, and another properties object may have taken it over since.
  // Comparing the target keeps this object from cutting off the other one.
  if (AProvider && AProvider->GetOnChangedTarget() == this) AProvider->SetOnChanged({}, nullptr);
}

void TqcCustomEditProperties::SetIDefaultValuesProvider(IqcEditDefaultValuesProvider* Value) {
  // The old provider must let go of this object before its pointer is overwritten, or its handler
  // would go on calling here.
  if (Value != FDefaultValuesProvider) ReleaseProvider();
  FDefaultValuesProvider = Value;
  // Only properties owned directly by an editor listen to the provider. Others, such as those of a
  // repository item, still read its defaults but are not told when they change. Passing this as
  // the target is what lets ReleaseProvider recognize the handler.
  if (Value && qcEditProperties::IsEditor(Owner())) Value->SetOnChanged([this](TObject*) { Changed(); }, this);
  Changed();
}

void TqcCustomEditProperties::SetAutoSelect(bool Value) {
  if (FAutoSelect == Value) return;
  FAutoSelect = Value;
  Changed();
}

// An assigned value wins, then the provider's default, then false. With a provider that answers
// true, an assigned false still gives false.
bool TqcCustomEditProperties::ReadOnly() const {
  if (AssignedValues()->ReadOnly) return FReadOnlyValue;
  return FDefaultValuesProvider ? FDefaultValuesProvider->DefaultReadOnly() : false;
}

void TqcCustomEditProperties::SetReadOnly(bool Value) {
  // Both parts are needed: setting false for the first time on an unassigned property changes no
  // stored value but ends its dependence on the provider.
  if (AssignedValues()->ReadOnly && FReadOnlyValue == Value) return;
  AssignedValues()->ReadOnly = true;
  FReadOnlyValue = Value;
  Changed();
}

TqcEditAlignment* TqcCustomEditProperties::Alignment() const {
  // Refreshed field by field: the copy's change handler writes back.
  TqcEditAlignment& ACopy = *FAlignmentCopy;
  // Writing the fields directly avoids DoChanged; the setters would make a mere read end in
  // AlignmentChanged and Changed.
  ACopy.FVert = FAlignment->FVert;
  ACopy.FHorz = FAlignment->FHorz;
  ACopy.FIsHorzAssigned = FAlignment->FIsHorzAssigned;
  // An unassigned Horz is shown as the effective default. The exception is an owner that is being
  // written with a stored alignment: with Vert at taVCenter and Horz unassigned, the copy then
  // keeps the plain stored Horz and not the provider's.
  if (!FAlignment->IsHorzAssigned() && !(IsAlignmentStored() && OwnerIsWriting())) ACopy.FHorz = GetDefaultHorzAlignment();
  // Each call returns the same object and refreshes it, so values read through an earlier pointer
  // can change at the next call.
  return &ACopy;
}

bool TqcCustomEditProperties::IsAlignmentStored() const {
  return FAlignment->IsHorzAssigned() || FAlignment->Vert() != taTopJustify;
}

void TqcCustomEditProperties::SetUseLeftAlignmentOnEditing(bool Value) {
  // Compares with what the getter reports, so a request for the value already in effect leaves the
  // field untouched.
  if (UseLeftAlignmentOnEditing() == Value) return;
  FUseLeftAlignmentOnEditing = Value ? 1 : 0;
  Changed();
}

// ================================================================ global lists

std::vector<TqcCustomEditProperties*> qcGetEditPropertiesList() {
  // Returns a copy, so a caller can walk it while objects enter or leave the list. The objects are
  // not owned by it, and it is empty once the list is gone.
  auto* AList = qcEditProperties::PropertiesList();
  return AList ? *AList : std::vector<TqcCustomEditProperties*>();
}

TqcRegisteredClasses* qcGetRegisteredEditProperties() {
  auto*& AList = qcEditProperties::RegisteredList();
  // Created on demand, so classes can be registered before qcInitializeEdit runs.
  if (AList == nullptr) AList = new TqcRegisteredClasses(true);
  return AList;
}

void qcRegisterEditProperties(TqcCustomEditPropertiesClass AClass, const String& ADescription) {
  // Asks the class object for its information at once; the overload with a name passes on the
  // function instead.
  if (AClass) qcGetRegisteredEditProperties()->Register(AClass->ClassInfo(), ADescription);
}

void qcRegisterEditProperties(TqcCustomEditPropertiesClass AClass, const String& AClassName,
                              const TClassInfo& (*AClassInfo)(), const String& ADescription) {
  if (!AClass || !AClassInfo) return;
  qcGetRegisteredEditProperties()->Register(AClassName, AClassInfo, ADescription);
  auto& ANamed = qcEditProperties::NamedClassObjects();
  // The name and the class object are compared together: repeating a registration adds nothing,
  // but the same name with another class object gets its own entry.
  if (std::find(ANamed.begin(), ANamed.end(), std::make_pair(AClassName, AClass)) == ANamed.end())
    ANamed.emplace_back(AClassName, AClass);
}

void qcUnregisterEditProperties(TqcCustomEditPropertiesClass AClass) {
  // Tests the pointer first, so unregistering after qcFinalizeEdit does not create a new registry.
  // Entries in NamedClassObjects stay, which is why a lookup begins with the registry.
  if (AClass && qcEditProperties::RegisteredList()) qcEditProperties::RegisteredList()->Unregister(AClass->ClassInfo());
}

TqcCustomEditPropertiesClass qcFindRegisteredEditProperties(const String& AClassName) {
  auto* AList = qcEditProperties::RegisteredList();
  const TClassInfo* AInfo = AList ? AList->FindByClassName(AClassName) : nullptr;
  // a name not registered finds nothing (and asks no class object for its information)
  if (AInfo == nullptr) return nullptr;
  // The name is tested first, so class objects with other names are not asked for their
  // information. The second test picks the right one if several share the name.
  for (const auto& [AName, AClass] : qcEditProperties::NamedClassObjects())
    if (AName == AClassName && AClass->ClassInfo() == AInfo) return AClass;
  // Reached for classes that were registered through their class object and so have no named
  // entry.
  return qcFindEditPropertiesClass(AInfo);
}

// Both lists exist before the text editor's own initialization runs.
void qcInitializeEdit() {
  qcEditProperties::NeedPropertiesList();
  qcGetRegisteredEditProperties();
  qcInitializeTextEdit();
}

void qcFinalizeEdit() {
  try {
    // Goes first because its items free their properties objects, which then leave the list that
    // is deleted below. An exception is swallowed so that the lists are still freed.
    qcFreeDefaultEditRepository();
  } catch (...) {
  }
  auto*& ARegistered = qcEditProperties::RegisteredList();
  delete ARegistered;
  // The reference leads to the static itself, so a later request sees null and not a deleted
  // registry.
  ARegistered = nullptr;
  auto*& AList = qcEditProperties::PropertiesList();
  // Frees the list and not the objects in it. One that is still alive finds a null list in its
  // destructor and skips its removal.
  delete AList;
  AList = nullptr;
}
