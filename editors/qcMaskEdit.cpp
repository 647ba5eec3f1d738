// The mask editor's properties and the editor control: keys, pastes, caret
// moves and display values go through the mode of the mask kind while the
// properties hold a mask; without one the text editor's behaviour applies.
#include <algorithm>

#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "editors/qcMaskEdit.h"
#include "platform/gui/Windows.h"

namespace qcMaskEdit {

// ModeClass hands out the address of an instance of this template as the factory for a mask kind.
// AEdit is null for modes the properties make for themselves.
template <class T>
std::unique_ptr<TqcMaskEditCustomMode> MakeMode(TqcCustomMaskEdit* AEdit, TqcCustomMaskEditProperties* AProperties) {
  return std::make_unique<T>(AEdit, AProperties);
}

// A value's text up to its first NUL: the edit window holds no more of it,
// and a mask fitted to more would not be the text shown.
String ValueText(const Variant& Value) {
  // Null and empty values both become an empty text, and a text of AB, NUL, CD becomes AB.
  String AText = Value.IsNull() || Value.IsEmpty() ? String() : VarToStr(Value);
  size_t ANul = AText.find('\0');
  if (ANul != String::npos) AText.resize(ANul);
  return AText;
}

// The text a mode shows for a value: the standard mask of an editor that is
// not being edited shows the stored form unless blanks and literals are
// always shown.
String FormatForDisplay(TqcMaskEditCustomMode* AMode, const String& AText, bool AEditing,
                        bool AAlwaysShowBlanksAndLiterals) {
  String AResult;
  // The two expression kinds take the second branch whether or not the editor is being edited.
  if (AMode->GetMaskKind() == emkStandard && !AEditing && !AAlwaysShowBlanksAndLiterals)
    AMode->GetDisplayText(AText, AResult);
  else
    AMode->GetFormattedText(AText, AResult);
  return AResult;
}

// Gives the mode's paste length back when the paste ends, raising or not.
class TPasteScope {
public:
  // A length above 0 is how InternalSetDisplayValue recognises that a paste is running.
  TPasteScope(TqcMaskEditCustomMode* AMode, int ALength) : FMode(AMode) { FMode->ClipboardTextLength = ALength; }
  ~TPasteScope() { FMode->ClipboardTextLength = 0; }
  TPasteScope(const TPasteScope&) = delete;
  TPasteScope& operator=(const TPasteScope&) = delete;

private:
  TqcMaskEditCustomMode* FMode;
};

// Marks keys the editor sends itself for the scope.
class TInternalKeyScope {
public:
  // The old state is kept so that scopes can nest: when an inner one ends, the flag stays true for
  // the outer one.
  explicit TInternalKeyScope(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TInternalKeyScope() { FFlag = FOld; }
  TInternalKeyScope(const TInternalKeyScope&) = delete;
  TInternalKeyScope& operator=(const TInternalKeyScope&) = delete;

private:
  bool& FFlag;
  bool FOld;
};

}  // namespace qcMaskEdit

// A mask made of blanks, tabs, line breaks or NULs counts as no mask. Two spaces give false, while
// a space followed by 0 gives true.
bool qcIsEditMaskText(const String& AMask) {
  for (char c : AMask)
    if (c != '\0' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') return true;
  return false;
}

const TTypeInfo* TypeInfo_TqcEditMaskKind() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcEditMaskKind", {"emkStandard", "emkRegExpr", "emkRegExprEx"});
  return &AInfo;
}

// ================================================================ properties

const TClassInfo& TqcCustomMaskEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMaskEditProperties> p;
    return p.Build("TqcCustomMaskEditProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcMaskEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcMaskEditProperties> p;
    for (const char* AName :
         {"Alignment", "AutoSelect", "BeepOnError", "CaseInsensitive", "CharCase", "EchoMode", "HideSelection",
          "IgnoreMaskBlank", "LookupItems", "LookupItemsSorted", "MaskKind", "EditMask", "MaxLength", "OEMConvert",
          "ReadOnly", "UseLeftAlignmentOnEditing", "ValidateOnEnter"})
      TqcCustomMaskEditProperties::PublishMask(p, AName);
    return p.Build("TqcMaskEditProperties", &TqcCustomMaskEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomMaskEditProperties::TqcCustomMaskEditProperties(TPersistent* AOwner) : TqcCustomTextEditProperties(AOwner) {
  ValidateOnEnter = true;
}

TqcCustomMaskEditProperties::~TqcCustomMaskEditProperties() = default;

// Returns a factory rather than a mode, so the caller chooses whether the mode belongs to an
// editor. The default branch covers emkStandard and any value outside the enum.
TqcMaskEditModeClass TqcCustomMaskEditProperties::ModeClass(TqcEditMaskKind AKind) {
  switch (AKind) {
    case emkRegExpr: return &qcMaskEdit::MakeMode<TqcMaskEditRegExprMode>;
    case emkRegExprEx: return &qcMaskEdit::MakeMode<TqcMaskEditRegExprExMode>;
    default: return &qcMaskEdit::MakeMode<TqcMaskEditStandardMode>;
  }
}

void TqcCustomMaskEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomMaskEditProperties*>(Source);
  if (!ASource) {
    TqcCustomTextEditProperties::Assign(Source);
    return;
  }
  // The guard spans the inherited Assign and the fields below, so they are treated as one update.
  TUpdateGuard<TqcCustomMaskEditProperties> AUpdate(*this);
  TqcCustomTextEditProperties::Assign(Source);
  // The source's mask compiled there; kind and mask go over together.
  FMaskKind = ASource->FMaskKind;
  // The fields are written directly because the setters interfere with one another: SetMaskKind
  // clears the mask when it crosses between the standard and the expression kinds.
  FEditMask = ASource->FEditMask;
  // Copied after the inherited Assign, so that a character case set there cannot leave this flag
  // different from the source's.
  FCaseInsensitive = ASource->FCaseInsensitive;
  FIgnoreMaskBlank = ASource->FIgnoreMaskBlank;
  FAlwaysShowBlanksAndLiterals = ASource->FAlwaysShowBlanksAndLiterals;
  Changed();
}

// Asks EditMask() and not the field, so a default mask from the values provider also makes the
// properties masked.
bool TqcCustomMaskEditProperties::IsMasked() const { return qcIsEditMaskText(EditMask()); }

String TqcCustomMaskEditProperties::EditMask() const {
  // Only the standard kind falls back to the provider's default. An expression kind returns its
  // own text even when that is blank.
  if (FMaskKind != emkStandard || qcIsEditMaskText(FEditMask)) return FEditMask;
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  return AProvider ? AProvider->DefaultEditMask() : String();
}

void TqcCustomMaskEditProperties::SetEditMask(const String& Value) {
  // Compared with the stored mask, not with the one in effect, so setting a mask equal to the
  // provider's default still stores it. When the compilation below raises, the old mask stays.
  if (Value == FEditMask) return;
  // A mode of the current kind compiles it first: an invalid expression raises here.
  ModeClass(FMaskKind)(nullptr, this)->SetMask(Value);
  FEditMask = Value;
  Changed();
}

// Asking for false while CharCase is upper or lower stores true. There is no test for an equal
// value, so Changed runs on every call.
void TqcCustomMaskEditProperties::SetCaseInsensitive(bool Value) {
  // Upper or lower case text matches only without regard to case.
  FCaseInsensitive = Value || CharCase() != ecNormal;
  Changed();
}

void TqcCustomMaskEditProperties::SetIgnoreMaskBlank(bool Value) {
  if (FIgnoreMaskBlank == Value) return;
  FIgnoreMaskBlank = Value;
  Changed();
}

// Going from emkStandard to emkRegExpr drops the mask, while going from emkRegExpr to emkRegExprEx
// keeps it. The field is cleared directly, so a single Changed reports both the kind and the mask.
void TqcCustomMaskEditProperties::SetMaskKind(TqcEditMaskKind Value) {
  if (FMaskKind == Value) return;
  // A classic mask means nothing as an expression and back; the two
  // expression kinds share theirs.
  if ((FMaskKind == emkStandard) != (Value == emkStandard)) FEditMask.clear();
  FMaskKind = Value;
  Changed();
}

void TqcCustomMaskEditProperties::SetAlwaysShowBlanksAndLiterals(bool Value) {
  if (FAlwaysShowBlanksAndLiterals == Value) return;
  FAlwaysShowBlanksAndLiterals = Value;
  Changed();
}

// Supplies a mode that has no editor, for formatting and validating values outside one. It is
// rebuilt when the kind or the mask in effect differs, which also catches a changed provider
// default. The cache owns the result, so callers must not keep the pointer across a change of
// mask.
TqcMaskEditCustomMode* TqcCustomMaskEditProperties::GetCachedMode() const {
  auto* AThis = const_cast<TqcCustomMaskEditProperties*>(this);
  String AMask = EditMask();
  if (!FCachedMode || FCachedMode->GetMaskKind() != FMaskKind || FCachedMode->Mask() != AMask) {
    // The new mode is prepared in a local and replaces the cached one only once it has a mask, so
    // an exception that escapes leaves the old cache in place.
    auto AMode = ModeClass(FMaskKind)(nullptr, AThis);
    try {
      AMode->SetMask(AMask);
    } catch (const EqcRegExprError&) {
      // A field's mask that does not compile shows the text unmasked.
      AMode->SetMask(String());
    }
    FCachedMode = std::move(AMode);
  }
  // Done on a cache hit too: the test above looks at kind and mask alone, and the other settings
  // may have changed since.
  FCachedMode->SetProperties(AThis);
  return FCachedMode.get();
}

TqcEditDisplayFormatOptions TqcCustomMaskEditProperties::GetDisplayFormatOptions() const {
  return IsMasked() ? TqcEditDisplayFormatOptions(0) : TqcEditDisplayFormatOptions(dfoSupports);
}

bool TqcCustomMaskEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  // With a mask every value passes here. The text is checked against the mask later, in
  // ValidateDisplayValue.
  return IsMasked() || TqcCustomTextEditProperties::IsEditValueValid(EditValue, AEditFocused);
}

void TqcCustomMaskEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  if (!IsMasked()) {
    TqcCustomTextEditProperties::PrepareDisplayValue(AEditValue, DisplayValue, AEditFocused);
    return;
  }
  // A null value is formatted as an empty text, so the mode still decides what an empty masked
  // field shows.
  DisplayValue = Variant(qcMaskEdit::FormatForDisplay(GetCachedMode(), qcMaskEdit::ValueText(AEditValue),
                                                      AEditFocused, FAlwaysShowBlanksAndLiterals));
}

// Bounds are checked first, then the mask, and a failed bounds check skips the mask so that its
// error text survives. The last call goes straight to TqcCustomEditProperties and so passes over
// the text properties' own version.
void TqcCustomMaskEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  // Equal bounds count as no bounds.
  if (IsValueBoundsDefined() && MaxValue() != MinValue()) ValidateBounds(DisplayValue, ErrorText, Error, AEdit);
  if (IsMasked() && !Error) {
    auto* AMaskEdit = dynamic_cast<TqcCustomMaskEdit*>(AEdit);
    // The editor's mode is used only while its mask is the one in effect. In other cases, such as
    // a call without a mask editor, the cached mode judges the text.
    TqcMaskEditCustomMode* AMode =
        AMaskEdit && AMaskEdit->Mode() && AMaskEdit->IsMasked() ? AMaskEdit->Mode() : GetCachedMode();
    String AText = qcMaskEdit::ValueText(DisplayValue);
    if (!AMode->IsValid(AText)) {
      Error = true;
      ErrorText = qcGetResourceString(sqcEditInvalidEditValue);
    } else {
      // The value keeps the mask's stored form.
      String AStored;
      AMode->GetDisplayText(AText, AStored);
      DisplayValue = Variant(AStored);
    }
  }
  TqcCustomEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
}

TqcTextEditLookupDataClass TqcCustomMaskEditProperties::GetLookupDataClass() const {
  // A masked editor gets an empty class, so it has no lookup data.
  if (IsMasked()) return {};
  return TqcCustomTextEditProperties::GetLookupDataClass();
}

void TqcCustomMaskEditProperties::SetCharCase(TEditCharCase Value) {
  // Set before the inherited setter, so that whatever it triggers already sees the flag. Going
  // back to ecNormal does not clear it: after ecUpperCase and then ecNormal, FCaseInsensitive is
  // still true.
  if (Value != ecNormal) FCaseInsensitive = true;
  TqcCustomTextEditProperties::SetCharCase(Value);
}

void TqcCustomMaskEditProperties::SetMaxLength(int Value) {
  // Under a mask the length limit is dropped: asking for 10 stores 0.
  TqcCustomTextEditProperties::SetMaxLength(IsMasked() ? 0 : Value);
}

// ================================================================ the editor

const TClassInfo& TqcCustomMaskEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomMaskEdit> p;
    return p.Build("TqcCustomMaskEdit", &TqcCustomTextEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomMaskEdit::TqcCustomMaskEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomTextEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcMaskEditProperties>()) {
  // Called from each constructor of this class because the inherited constructor cannot reach the
  // overrides here, and FMode does not exist while it runs.
  ConstructMask();
}

TqcCustomMaskEdit::TqcCustomMaskEdit(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomTextEdit(AOwner, AIsInplace, APropertiesClass) {
  ConstructMask();
}

TqcCustomMaskEdit::~TqcCustomMaskEdit() = default;

void TqcCustomMaskEdit::ConstructMask() {
  // The mode has to exist first: without one, PropertiesChanged does the inherited part alone and
  // no mask would be set.
  RecreateMode();
  PropertiesChanged(ActiveProperties());
}

void TqcCustomMaskEdit::RecreateMode() {
  TqcCustomMaskEditProperties* AProperties = ActiveProperties();
  FMode = TqcCustomMaskEditProperties::ModeClass(AProperties->MaskKind())(this, AProperties);
  // The new mode has not been given the mask yet. PropertiesChanged does that, and forgetting the
  // last mask keeps it from taking an old one as still applied.
  FLastEditMask.clear();
}

bool TqcCustomMaskEdit::IsMasked() const {
  // Inherited code can ask before ConstructMask has made the mode, and the answer is then
  // unmasked.
  if (!FMode) return false;
  TqcCustomMaskEditProperties* AProperties = ActiveProperties();
  // Until the mode has taken the properties' mask it is not the mask in effect.
  return AProperties->IsMasked() && FMode->GetMaskKind() == AProperties->MaskKind() &&
         FMode->Mask() == AProperties->EditMask();
}

void TqcCustomMaskEdit::UpdateEmptyString() {
  if (FMode) ActiveProperties()->EmptyString = FMode->GetEmptyString();
}

// ---------------------------------------------------------------- what the modes call

void TqcCustomMaskEdit::SendKey(Word Key, TShiftState Shift) {
  (void)Shift;
  TWinControl* AInner = InnerControl();
  if (!AInner || !AInner->HandleAllocated()) return;
  // While the flag is set DoEditKeyDown returns at once and the edit window handles the key
  // itself. Without it, the VK_HOME sent for Ctrl+Left would go through the mode as if the user
  // had pressed Home.
  qcMaskEdit::TInternalKeyScope AScope(InternalKeyProcessing);
  SendMessage(AInner->Handle(), WM_KEYDOWN, WPARAM(Key), 0);
  // Bits 30 and 31 say that the key was down and is now being released, as in a real WM_KEYUP.
  if (AInner->HandleAllocated()) SendMessage(AInner->Handle(), WM_KEYUP, WPARAM(Key), LPARAM(0xC0000000u));
}

void TqcCustomMaskEdit::SendChar(char32_t Ch) {
  TWinControl* AInner = InnerControl();
  if (!AInner || !AInner->HandleAllocated()) return;
  // DoEditKeyPress lets the character through while the flag is set. Otherwise a character sent by
  // a mode would be handed back to PressSymbol.
  qcMaskEdit::TInternalKeyScope AScope(InternalKeyProcessing);
  SendMessage(AInner->Handle(), WM_CHAR, WPARAM(Ch), 0);
}

void TqcCustomMaskEdit::BeepOnMaskError() {
  if (ActiveProperties()->BeepOnError) MessageBeep(0);
}

String TqcCustomMaskEdit::InnerText() {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  return AInner ? AInner->GetText() : String();
}

void TqcCustomMaskEdit::SetInnerText(const String& Value, bool ANotify) {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  if (ANotify) {
    AInner->SetText(Value);
  } else {
    // The lock is released on the throwing path too, or later changes in the edit would stay
    // locked.
    AInner->LockInnerChange(true);
    try {
      AInner->SetText(Value);
    } catch (...) {
      AInner->LockInnerChange(false);
      throw;
    }
    AInner->LockInnerChange(false);
    // With the change locked, ChangeHandler is not relied on to refresh the stored form, so it is
    // done here.
    if (IsMasked()) FMode->GetDisplayText(AInner->GetText(), FLastMaskFormattedText);
  }
  UpdateDrawValue();
}

void TqcCustomMaskEdit::SetInnerSelection(int AStart, int ALength) {
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return;
  // The start is set before the length, which counts from it. Both go directly to the inner edit,
  // so the mode's AfterMouseAction is not triggered as it would be by SetSelStart.
  AInner->SetSelStart(AStart);
  AInner->SetSelLength(ALength);
}

void TqcCustomMaskEdit::PassKeyToContainer(Word& Key, TShiftState Shift) {
  // The handler sees the key before it is cleared. Whatever the handler leaves in Key, the edit
  // window receives nothing.
  if (OnAfterKeyDown) OnAfterKeyDown(this, Key, Shift);
  Key = 0;
}

// ---------------------------------------------------------------- display text and value

void TqcCustomMaskEdit::InternalSetDisplayValue(const Variant& Value) {
  if (!IsMasked()) {
    TqcCustomTextEdit::InternalSetDisplayValue(Value);
    return;
  }
  String AText = qcMaskEdit::ValueText(Value);
  // A paste into an expression keeps the text as inserted: the mode feeds it.
  bool APasting = FMode->ClipboardTextLength > 0 && FMode->GetMaskKind() != emkStandard;
  String AFormatted = APasting ? AText
                               : qcMaskEdit::FormatForDisplay(FMode.get(), AText, IsEditFocused(),
                                                              ActiveProperties()->AlwaysShowBlanksAndLiterals());
  TqcCustomTextEdit::InternalSetDisplayValue(Variant(AFormatted));
  // The text is read back from the inner edit, which may hold something other than it was given.
  // The mode and the stored form must both follow what is really there.
  FMode->SetText(InnerText());
  FMode->GetDisplayText(InnerText(), FLastMaskFormattedText);
}

void TqcCustomMaskEdit::GetDisplayText(String& Text) {
  // Returns the stored form and not the text with its mask on screen. Every route that alters the
  // inner text has to refresh FLastMaskFormattedText, or callers get an old text.
  if (IsMasked()) Text = FLastMaskFormattedText;
  else TqcCustomTextEdit::GetDisplayText(Text);
}

bool TqcCustomMaskEdit::SetDisplayText(const String& Text) {
  if (!IsMasked()) return TqcCustomTextEdit::SetDisplayText(Text);
  Variant AValue(qcTextEditText::Sanitize(Text));
  // The two routes differ in when the value changes: a user action alters what is shown and may be
  // refused by DoEditing, while a call from code sets the value at once.
  if (IsUserAction()) {
    // The user's text: shown through the mask, the value follows on validation.
    if (!DoEditing()) return false;
    InternalSetDisplayValue(AValue);
    return true;
  }
  TqcDestroyWatch AWatch(this);
  SetInternalEditValue(AValue);
  // Setting the value can run handlers that destroy the editor. The text was taken, so the result
  // is still true, but no field may be touched.
  if (AWatch.Gone()) return true;
  // The value is the mask's stored form of what is shown.
  SetEditValueField(Variant(FLastMaskFormattedText));
  return true;
}

void TqcCustomMaskEdit::ChangeHandler(TObject* Sender) {
  // Refreshed before the inherited handler, so that anything it notifies reads the new text
  // through GetDisplayText.
  if (IsMasked()) FMode->GetDisplayText(InnerText(), FLastMaskFormattedText);
  TqcCustomTextEdit::ChangeHandler(Sender);
}

void TqcCustomMaskEdit::SynchronizeDisplayValue() {
  TqcCustomTextEdit::SynchronizeDisplayValue();
  if (!IsMasked()) return;
  // The inherited call may have replaced the inner text, so the mode takes it over before the
  // stored form is computed.
  FMode->SetText(InnerText());
  FMode->GetDisplayText(InnerText(), FLastMaskFormattedText);
}

void TqcCustomMaskEdit::SynchronizeEditValue() {
  if (!IsMasked()) {
    TqcCustomTextEdit::SynchronizeEditValue();
    return;
  }
  FMode->GetDisplayText(InnerText(), FLastMaskFormattedText);
  Variant ANew(FLastMaskFormattedText);
  // The type is compared as well as the content: an integer 12 in EditValue against the text 12
  // counts as different, and the second argument is then true.
  TakeTextValue(ANew, !(VarType(ANew) == VarType(EditValue()) && qcVarEqualsExact(ANew, EditValue())));
}

// ---------------------------------------------------------------- clipboard and selection

void TqcCustomMaskEdit::PasteFromClipboard() { TqcCustomTextEdit::PasteFromClipboard(); }

void TqcCustomMaskEdit::PasteText(const String& Text) {
  if (!IsMasked()) {
    TqcCustomTextEdit::PasteText(Text);
    return;
  }
  size_t ANul = Text.find('\0');
  // The text is cut at the first NUL before it is cleaned up, so nothing behind the NUL can reach
  // the mask.
  String APasted = qcTextEditText::Sanitize(ANul == String::npos ? Text : Text.substr(0, ANul));
  TqcDestroyWatch AWatch(this);
  TqcMaskEditCustomMode* AMode = FMode.get();
  qcMaskEdit::TPasteScope AScope(AMode, int(Utf8Length(APasted)));
  AMode->BeforePaste();
  TqcCustomTextEdit::PasteText(APasted);
  if (AWatch.Gone() || AMode != FMode.get()) return;
  AMode->AfterPaste();
}

void TqcCustomMaskEdit::SelectAll() {
  // Runs before the selection is made, so that any text it changes is covered by the selection.
  if (IsMasked()) FMode->CommitTail();
  TqcCustomTextEdit::SelectAll();
}

void TqcCustomMaskEdit::SetSelStart(int Value) {
  TqcCustomTextEdit::SetSelStart(Value);
  // A caret set from code can land anywhere, just as a mouse click can, so the mode gets the same
  // chance to react.
  if (IsMasked()) FMode->AfterMouseAction();
}

void TqcCustomMaskEdit::SetSelLength(int Value) {
  TqcCustomTextEdit::SetSelLength(Value);
  if (IsMasked()) FMode->AfterMouseAction();
}

// ---------------------------------------------------------------- properties

void TqcCustomMaskEdit::PropertiesChanged(TObject* Sender) {
  // Before ConstructMask has made a mode, and while the editor is being destroyed, there is no
  // mask work to do and the inherited part is enough.
  if (IsEditorDestroying() || !FMode) {
    TqcCustomTextEdit::PropertiesChanged(Sender);
    return;
  }
  TqcCustomMaskEditProperties* AProperties = ActiveProperties();
  bool AKindChanged = FMode->GetMaskKind() != AProperties->MaskKind();
  if (AKindChanged) RecreateMode();
  FMode->SetProperties(AProperties);
  String AMask = AProperties->EditMask();
  // A new kind forces SetMask even when the text is the same: going from emkRegExpr to
  // emkRegExprEx keeps the mask, but RecreateMode has just made a mode that does not hold it.
  bool AMaskChanged = AKindChanged || AMask != FMode->Mask() || AMask != FLastEditMask;
  if (AMaskChanged) {
    try {
      FMode->SetMask(AMask);
    } catch (const EqcRegExprError&) {
      // Only a field's mask can arrive uncompiled: the editor stays unmasked.
      FMode->SetMask(String());
    }
    FLastEditMask = AMask;
  }
  // True when the case goes from upper or lower back to normal. The edit value is then refreshed
  // below although the mask is the same.
  bool ACaseBack = AProperties->CharCase() == ecNormal && FLastCharCase != ecNormal;
  bool AEchoChanged = AProperties->EchoMode() != FLastEchoMode;
  IqcInnerTextEdit* AInner = InnerTextEdit();
  // Caret and selection are read before the inherited call, which can disturb them, and are put
  // back further down if the echo mode has changed.
  int AStart = AInner ? AInner->GetSelStart() : 0, ALength = AInner ? AInner->GetSelLength() : 0;
  TqcDestroyWatch AWatch(this);
  TqcCustomTextEdit::PropertiesChanged(Sender);
  if (AWatch.Gone()) return;
  if (IsMasked()) {
    // Comes after the inherited call, so the mode works on the text and settings that call has
    // left in the edit.
    if ((AMaskChanged || ACaseBack) && AInner) FMode->UpdateEditValue();
    FMode->GetDisplayText(InnerText(), FLastMaskFormattedText);
  }
  if (AEchoChanged && AInner) SetInnerSelection(AStart, ALength);
  UpdateEmptyString();
  // Stored last, because the comparisons above need the values from the previous call.
  FLastCharCase = AProperties->CharCase();
  FLastEchoMode = AProperties->EchoMode();
}

// ---------------------------------------------------------------- keys and mouse

void TqcCustomMaskEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  // Keys the editor sends itself get the edit's own handling.
  if (InternalKeyProcessing) return;
  if (!IsMasked() || Key == VK_TAB) {
    TqcCustomTextEdit::DoEditKeyDown(Key, Shift);
    return;
  }
  ShiftDown = (Shift & ssShift) != 0;
  // Only caret keys and Delete concern the mode here. Backspace is dealt with in DoEditKeyPress,
  // where it arrives as character 8.
  if (Key != VK_LEFT && Key != VK_RIGHT && Key != VK_HOME && Key != VK_END && Key != VK_DELETE) {
    TqcCustomTextEdit::DoEditKeyDown(Key, Shift);
    return;
  }
  if (Key == VK_DELETE) {
    // A read-only editor swallows Delete silently. An editor that refuses the change for another
    // reason offers the key to OnAfterKeyDown first.
    if (ActiveProperties()->ReadOnly()) {
      Key = 0;
      return;
    }
    if (!CanKeyDownModifyEdit(Key, Shift)) {
      PassKeyToContainer(Key, Shift);
      return;
    }
  }
  TqcDestroyWatch AWatch(this);
  TqcMaskEditCustomMode* AMode = FMode.get();
  bool AResult = true;
  switch (Key) {
    case VK_LEFT:
      if (Shift & ssCtrl) {
        // The edit window makes the jump to the start and the mode is told afterwards. The false
        // result then keeps the edit from also doing its own Ctrl+Left word move.
        SendKey(VK_HOME, Shift);
        if (AWatch.Gone()) return;
        AMode->PressHome();
        AResult = false;
      } else {
        // Asked before the move, since the move can change the answer. The key is offered to the
        // container only if the caret was already at the beginning, so the step that arrives there
        // does not leave the editor as well.
        bool ABegin = AMode->IsCursorBegin();
        AResult = AMode->CursorLeft();
        if (!AResult && ABegin) PassKeyToContainer(Key, Shift);
      }
      break;
    case VK_RIGHT:
      if (Shift & ssCtrl) {
        SendKey(VK_END, Shift);
        if (AWatch.Gone()) return;
        AMode->PressEnd();
        AResult = false;
      } else {
        bool AEnd = AMode->IsCursorEnd();
        AResult = AMode->CursorRight();
        if (!AResult && AEnd) PassKeyToContainer(Key, Shift);
      }
      break;
    case VK_DELETE:
      // With a selection Shift+Delete is left to the edit window, which cuts. Without one it
      // deletes to the left, as Backspace does.
      if (Shift & ssShift) AResult = SelLength() > 0 ? true : AMode->PressBackspace();
      else AResult = AMode->PressDelete();
      break;
    case VK_HOME: AResult = AMode->PressHome(); break;
    default: AResult = AMode->PressEnd(); break;
  }
  if (AWatch.Gone()) return;
  // The mode returns false when it has dealt with the key or refused it. True leaves Key as it is
  // for the edit window to handle.
  if (!AResult) Key = 0;
}

void TqcCustomMaskEdit::DoEditKeyPress(char32_t& Key) {
  if (InternalKeyProcessing) return;
  if (!IsMasked()) {
    TqcCustomTextEdit::DoEditKeyPress(Key);
    return;
  }
  // Tab and Escape (27) are not text, so they are dropped before the mode can see them.
  if (Key == U'\t' || Key == 27) {
    Key = 0;
    return;
  }
  FilterTypedChar(Key);
  // The filter may have cleared the character, and Enter passes by the mask untouched.
  if (Key == 0 || Key == U'\r') return;
  // Copy, paste and cut: the edit's own keys, which come back as clipboard messages.
  if (Key == 3 || Key == 22 || Key == 24) return;
  if (ActiveProperties()->ReadOnly()) return;
  TqcDestroyWatch AWatch(this);
  bool AResult;
  if (Key == 8) AResult = FMode->PressBackspace();
  // Other control characters (undo among them) would bypass the mask.
  else if (Key < 32 || Key == 127) AResult = false;
  else AResult = FMode->PressSymbol(Key);
  if (AWatch.Gone()) return;
  if (!AResult) Key = 0;
}

void TqcCustomMaskEdit::DoEditKeyUp(Word& Key, TShiftState Shift) {
  if (InternalKeyProcessing) return;
  TqcCustomTextEdit::DoEditKeyUp(Key, Shift);
}

void TqcCustomMaskEdit::InnerEditWndProc(TMessage& Message) {
  TqcDestroyWatch AWatch(this);
  // The edit handles the click first, so the mode finds the caret where the click has put it.
  TqcCustomTextEdit::InnerEditWndProc(Message);
  if (AWatch.Gone() || !IsMasked()) return;
  bool AShift = (Message.WParam & MK_SHIFT) != 0, ACtrl = (Message.WParam & MK_CONTROL) != 0;
  // A click with Shift extends the selection, so the mode is not called, as that could disturb it.
  // The exception is a release with both Shift and Ctrl held, which does reach the mode.
  if ((Message.Msg == WM_LBUTTONDOWN && !AShift) || (Message.Msg == WM_LBUTTONUP && (!AShift || ACtrl)))
    FMode->AfterMouseAction();
}

// ================================================================ published editor

const TClassInfo& TqcMaskEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcMaskEdit> p;
    qcPublishMaskEditControl<TqcMaskEdit, TqcMaskEditProperties>(p);
    return p.Build("TqcMaskEdit", &TqcCustomMaskEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcMaskEdit::SetProperties(TqcMaskEditProperties* Value) {
  // The settings are copied, so the caller keeps Value. Null is ignored, and so is any assignment
  // while a repository item is in use.
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

// ================================================================ registration

TqcCustomEditClass TqcCustomMaskEditProperties::ContainerClass() { return qcEditClass<TqcMaskEdit>(); }

void qcInitializeMaskEdit() {
  qcRegisterEditProperties<TqcMaskEditProperties>("TqcMaskEditProperties",
                           "MaskEdit|Represents a generic masked edit control.");
}

void qcFinalizeMaskEdit() {
  // An exception is swallowed here so that it cannot interrupt the shut-down.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcMaskEditProperties>());
  } catch (...) {
  }
}
