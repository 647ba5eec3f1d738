// Text edit properties, the lookup data that completes typed text from the
// lookup items, and the list box of a drop-down.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "editors/qcTextEdit.h"

// ================================================================ text helpers

namespace qcTextEditText {
namespace {
// The Unicode case mapping of the C.UTF-8 locale, whatever the process locale.
locale_t CaseLocale() {
  // The locale is made at the first call and kept for the life of the process. Where the system
  // has no C.UTF-8, newlocale gives zero and MapChar leaves everything past ASCII unchanged.
  static locale_t ALocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return ALocale;
}
// Maps one code point to exactly one, so a mapping that would lengthen the text is not made: a
// German sharp s does not become SS. SameText and MatchPrefix depend on this, since they compare
// code points pair by pair.
char32_t MapChar(char32_t C, bool AUpper) {
  // ASCII is mapped by arithmetic and needs no locale: 'a' is 97, and 97 - 32 = 65 is 'A'.
  if (C < 0x80) {
    if (AUpper) return C >= 'a' && C <= 'z' ? C - 32 : C;
    return C >= 'A' && C <= 'Z' ? C + 32 : C;
  }
  locale_t L = CaseLocale();
  if (!L) return C;
  return char32_t(AUpper ? towupper_l(wint_t(C), L) : towlower_l(wint_t(C), L));
}
String Map(const String& S, bool AUpper) {
  String R;
  // The byte length of S is only a starting size, because a letter and its counterpart in the
  // other case can take different numbers of bytes.
  R.reserve(S.size());
  size_t APos = 0;
  while (APos < S.size()) AppendUtf8(R, MapChar(Utf8Next(S, APos), AUpper));
  return R;
}
}  // namespace

String Sanitize(const String& S) {
  // Plain ASCII is valid as it stands; only other text is decoded and encoded
  // again, which turns invalid sequences into replacement characters.
  if (std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; })) return S;
  return Utf32ToUtf8(Utf8ToUtf32(S));
}
String UpperCase(const String& S) { return Map(S, true); }
String LowerCase(const String& S) { return Map(S, false); }

// Each text has its own position, as letters that match may differ in byte length; for the same
// reason the sizes are not compared up front. The texts are equal only if both run out together:
// "ab" against "ABC" leaves J at 2 of 3 and gives false, while two empty texts are equal.
bool SameText(const String& A, const String& B) {
  size_t I = 0, J = 0;
  while (I < A.size() && J < B.size())
    if (MapChar(Utf8Next(A, I), true) != MapChar(Utf8Next(B, J), true)) return false;
  return I >= A.size() && J >= B.size();
}

// The prefix must already be in upper case, as UpperCodePoints makes it; only S is mapped here.
// The result counts bytes of S, not characters, so that the caller can cut S there: a one-letter
// prefix matching a two-byte accented letter gives 2. An empty prefix gives 0, and an S shorter
// than the prefix gives -1.
int MatchPrefix(const String& S, const std::u32string& AUpperPrefix) {
  size_t APos = 0;
  for (char32_t C : AUpperPrefix) {
    if (APos >= S.size()) return -1;
    if (MapChar(Utf8Next(S, APos), true) != C) return -1;
  }
  return int(APos);
}

// Locate calls this once before its loop, so the typed text is not decoded and mapped again for
// each item.
std::u32string UpperCodePoints(const String& S) {
  std::u32string R;
  size_t APos = 0;
  while (APos < S.size()) R.push_back(MapChar(Utf8Next(S, APos), true));
  return R;
}

String ApplyCharCase(const String& S, TEditCharCase ACase) {
  if (ACase == ecUpperCase) return UpperCase(S);
  if (ACase == ecLowerCase) return LowerCase(S);
  return S;
}

size_t Length(const String& S) { return Utf8Length(S); }
}  // namespace qcTextEditText

const TTypeInfo* TypeInfo_TqcEditEchoMode() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcEditEchoMode", {"eemNormal", "eemPassword"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TEditCharCase() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
  return &AInfo;
}

// ================================================================ assigned values

const TClassInfo& TqcTextEditPropertiesValues::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcTextEditPropertiesValues> p;
    return p.Build("TqcTextEditPropertiesValues", &TqcCustomEditPropertiesValues::StaticClassInfo());
  }();
  return AInfo;
}

// Only the flags that say whether a value was assigned are copied here; the numbers themselves
// belong to the properties object, whose own Assign carries them over. A source of another class
// leaves these three flags as the inherited call left them.
void TqcTextEditPropertiesValues::Assign(const TPersistent* Source) {
  TqcCustomEditPropertiesValues::Assign(Source);
  if (auto* ASource = dynamic_cast<const TqcTextEditPropertiesValues*>(Source)) {
    MaxLength = ASource->MaxLength;
    MaxValue = ASource->MaxValue;
    MinValue = ASource->MinValue;
  }
}

void TqcTextEditPropertiesValues::RestoreDefaults() {
  TqcCustomEditPropertiesValues::RestoreDefaults();
  // With the flags down, the getters of the properties answer with the defaults. The stored
  // numbers remain but are not read, not even for the clamping in SetMaxValue and SetMinValue.
  MaxLength = MaxValue = MinValue = false;
}

// ================================================================ properties

const TClassInfo& TqcCustomTextEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomTextEditProperties> p;
    return p.Build("TqcCustomTextEditProperties", &TqcCustomEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcTextEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcTextEditProperties> p;
    // The names are published at this level only; the class info of TqcCustomTextEditProperties
    // adds none of its own.
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "CharCase", "EchoMode", "HideSelection",
                              "LookupItems", "LookupItemsSorted", "MaxLength", "OEMConvert", "ReadOnly",
                              "UseLeftAlignmentOnEditing"})
      TqcCustomTextEditProperties::PublishText(p, AName);
    return p.Build("TqcTextEditProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomTextEditProperties::TqcCustomTextEditProperties(TPersistent* AOwner)
    : TqcCustomEditProperties(AOwner), FLookupItems(std::make_unique<TStringList>()) {
  // An edit made directly on the list reaches Changed this way, without passing through a setter
  // of this class.
  FLookupItems->OnChange = [this](TObject* Sender) { LookupItemsChanged(Sender); };
}

// The handler captured this, so it is taken off before the list is destroyed. A notice raised
// during the teardown would otherwise call Changed on an object that is partly gone.
TqcCustomTextEditProperties::~TqcCustomTextEditProperties() { FLookupItems->OnChange = nullptr; }

const TClassInfo* TqcCustomTextEditProperties::GetAssignedValuesClass() const {
  return &TqcTextEditPropertiesValues::StaticClassInfo();
}

TqcEditSupportedOperations TqcCustomTextEditProperties::GetSupportedOperations() const {
  TqcEditSupportedOperations AResult = esoEditing | esoAutoHeight | esoFiltering | esoIncSearch | esoSorting;
  // The buttons are counted at each call, so adding the first or removing the last changes the
  // answer at once.
  if (Buttons()->Count() > 0) AResult |= esoHasButtons;
  return AResult;
}

String TqcCustomTextEditProperties::GetValidateErrorText(TqcEditValidateErrorKind AErrorKind) const {
  // Kind 1 is the one ValidateBounds passes when a number lies outside the limits; the inherited
  // method words the others.
  if (int(AErrorKind) == 1) return qcGetResourceString(sqcEditValueOutOfBounds);
  return TqcCustomEditProperties::GetValidateErrorText(AErrorKind);
}

void TqcCustomTextEditProperties::AlignmentChanged() {
  TUpdateGuard<TqcCustomTextEditProperties> AUpdate(*this);
  TqcCustomEditProperties::AlignmentChanged();
}

void TqcCustomTextEditProperties::SetAlignment(const TqcEditAlignment* Value) {
  TUpdateGuard<TqcCustomTextEditProperties> AUpdate(*this);
  TqcCustomEditProperties::SetAlignment(Value);
}

void TqcCustomTextEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomTextEditProperties*>(Source);
  if (!ASource) {
    TqcCustomEditProperties::Assign(Source);
    return;
  }
  // The guard stays in force until the method returns, so it spans the inherited call and all the
  // setters below.
  TUpdateGuard<TqcCustomTextEditProperties> AUpdate(*this);
  TqcCustomEditProperties::Assign(Source);
  SetCharCase(ASource->CharCase());
  SetEchoMode(ASource->EchoMode());
  FIncrementalSearch = ASource->FIncrementalSearch;
  SetHideCursor(ASource->HideCursor());
  SetHideSelection(ASource->HideSelection());
  // The flag is dropped first, so a source that runs on its default leaves this object on the
  // default too. SetMaxLength raises it again when the source has a value of its own.
  Values()->MaxLength = false;
  if (ASource->Values()->MaxLength) SetMaxLength(ASource->FMaxLength);
  ValidChars = ASource->ValidChars;
  // Both flags go down before either bound is set, because each setter clamps against the other
  // bound while that one is assigned. Going from 20..30 to 0..10, SetMaxValue(10) would otherwise
  // meet the old minimum and store 20.
  Values()->MaxValue = false;
  Values()->MinValue = false;
  if (ASource->Values()->MaxValue) SetMaxValue(ASource->FMaxValue);
  if (ASource->Values()->MinValue) SetMinValue(ASource->FMinValue);
  SetOEMConvert(ASource->OEMConvert());
  FImmediateUpdateText = ASource->FImmediateUpdateText;
  // Sorting is off during the copy, so the items arrive in the source's order, and is then set as
  // in the source.
  FLookupItems->SetSorted(false);
  FLookupItems->Assign(ASource->FLookupItems.get());
  FLookupItems->SetSorted(ASource->LookupItemsSorted());
  OnNewLookupDisplayText = ASource->OnNewLookupDisplayText;
}

void TqcCustomTextEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  (void)AEditFocused;
  // Null and empty both become an empty string value, which lets GetDisplayText convert the result
  // without testing it again.
  DisplayValue = Variant(AEditValue.IsNull() || AEditValue.IsEmpty() ? String() : VarToStr(AEditValue));
}

void TqcCustomTextEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  if (IsDisplayValueFormatted(false)) {
    Variant AValue;
    PrepareDisplayValue(AEditValue, AValue, false);
    DisplayText = VarToStr(AValue);
  } else if (AEditValue.IsNull() || AEditValue.IsEmpty()) {
    DisplayText.clear();
  } else if (qcVarIsNumeric(AEditValue) && VarType(AEditValue) != varBoolean) {
    // Numbers become text by way of double. Booleans are kept out of this branch and go through
    // VarToStr, whether or not qcVarIsNumeric counts them as numbers.
    DisplayText = FloatToStr(AEditValue.AsDouble());
  } else {
    DisplayText = VarToStr(AEditValue);
  }
  DisplayValueToDisplayText(DisplayText);
}

void TqcCustomTextEditProperties::DisplayValueToDisplayText(String& Text) const {
  if (FEchoMode == eemPassword) {
    // One star stands for each code point, not each byte: three letters of which one takes two
    // bytes make 4 bytes but 3 stars. The character case is not applied, as stars have none.
    Text = String(qcTextEditText::Length(Text), '*');
    return;
  }
  // Invalid sequences are replaced before the case mapping, so that the mapping decodes
  // well-formed text.
  Text = qcTextEditText::ApplyCharCase(qcTextEditText::Sanitize(Text), FCharCase);
}

void TqcCustomTextEditProperties::ValidateBounds(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                 TObject* AEdit) {
  (void)AEdit;
  // Numeric means the whole text converts to a finite number.
  double AValue = 0;
  // Text that is not a number passes without an error, since bounds apply to numbers only. Both
  // limits are inclusive: with 0..10, "10" passes and "10.5" fails. Error is only raised here and
  // not cleared, so the caller must set it to false beforehand.
  if (!TryStrToFloat(Trim(VarToStr(DisplayValue)), AValue) || !std::isfinite(AValue)) return;
  if (AValue < MinValue() || AValue > MaxValue()) {
    Error = true;
    ErrorText = GetValidateErrorText(TqcEditValidateErrorKind(1));
  }
}

void TqcCustomTextEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  // Equal bounds turn the check off, which covers the pair 0 and 0 that the getters give when
  // nothing is assigned and there is no defaults provider. The inherited validation runs in either
  // case and receives whatever error was found here.
  if (IsValueBoundsDefined() && MaxValue() != MinValue()) ValidateBounds(DisplayValue, ErrorText, Error, AEdit);
  TqcCustomEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
}

void TqcCustomTextEditProperties::DoNewLookupDisplayText(const String& Text) {
  if (OnNewLookupDisplayText) OnNewLookupDisplayText(this, Text);
}

bool TqcCustomTextEditProperties::FindLookupText(const String& Text) const {
  for (int i = 0; i < FLookupItems->Count(); ++i)
    if (qcTextEditText::SameText(FLookupItems->Strings(i), Text)) return true;
  return false;
}

int TqcCustomTextEditProperties::GetDefaultMaxLength() const {
  return IDefaultValuesProvider() ? IDefaultValuesProvider()->DefaultMaxLength() : 0;
}

TqcTextEditLookupDataClass TqcCustomTextEditProperties::GetLookupDataClass() const {
  // Hands out a function that makes the object, not the object itself. Its owner should be the
  // text editor, because the lookup data finds its editor by casting the owner.
  return [](TPersistent* AOwner) -> TqcCustomTextEditLookupData* { return new TqcCustomTextEditLookupData(AOwner); };
}

void TqcCustomTextEditProperties::LookupItemsChanged(TObject* Sender) {
  (void)Sender;
  Changed();
}

void TqcCustomTextEditProperties::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetMaxLength(int Value) {
  // Setting the number that is already the default still counts as an assignment: the flag goes
  // up, Changed runs, and later changes of the default no longer show in MaxLength.
  if (Values()->MaxLength && FMaxLength == Value) return;
  Values()->MaxLength = true;
  FMaxLength = Value;
  Changed();
}

int TqcCustomTextEditProperties::MaxLength() const {
  return Values()->MaxLength ? FMaxLength : GetDefaultMaxLength();
}

double TqcCustomTextEditProperties::MaxValue() const {
  if (Values()->MaxValue) return FMaxValue;
  return IDefaultValuesProvider() ? IDefaultValuesProvider()->DefaultMaxValue() : 0.0;
}

double TqcCustomTextEditProperties::MinValue() const {
  if (Values()->MinValue) return FMinValue;
  return IDefaultValuesProvider() ? IDefaultValuesProvider()->DefaultMinValue() : 0.0;
}

void TqcCustomTextEditProperties::SetMaxValue(double Value) {
  // A maximum below an assigned minimum is raised to it: with a minimum of 5, setting 3 stores 5.
  // A minimum that comes only from the defaults provider is not considered.
  if (Values()->MinValue && Value < FMinValue) Value = FMinValue;
  if (Values()->MaxValue && FMaxValue == Value) return;
  Values()->MaxValue = true;
  FMaxValue = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetMinValue(double Value) {
  // The mirror of SetMaxValue: with an assigned maximum of 10, setting 12 stores 10. Together the
  // two setters keep assigned bounds from crossing, so the order in which they are called can
  // change the outcome.
  if (Values()->MaxValue && Value > FMaxValue) Value = FMaxValue;
  if (Values()->MinValue && FMinValue == Value) return;
  Values()->MinValue = true;
  FMinValue = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetEchoMode(TqcEditEchoMode Value) {
  if (FEchoMode == Value) return;
  FEchoMode = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetIncrementalSearch(bool Value) {
  if (FIncrementalSearch == Value) return;
  FIncrementalSearch = Value;
  // In the other editing styles the new value is stored without a notice.
  if (GetEditingStyle() == esFixedList) Changed();
}

void TqcCustomTextEditProperties::SetHideCursor(bool Value) {
  if (FHideCursor == Value) return;
  FHideCursor = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  Changed();
}

void TqcCustomTextEditProperties::SetOEMConvert(bool Value) {
  if (FOEMConvert == Value) return;
  FOEMConvert = Value;
  Changed();
}

bool TqcCustomTextEditProperties::IsValidCharAccepted(char32_t AChar) const {
  // A plain membership test: with an empty ValidChars it gives false for every character, so a
  // caller that takes empty to mean no restriction has to test for that itself.
  return std::find(ValidChars.begin(), ValidChars.end(), AChar) != ValidChars.end();
}

bool TqcCustomTextEditProperties::IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const {
  (void)AEditFocused;
  String AText = VarToStr(DisplayValue);
  TqcEditEditingStyle AStyle = GetEditingStyle();
  // Only a non-empty text can be refused, and only in a list style with lookup data when no item
  // equals it, letter case aside. A refusal leaves DisplayValue as it was; acceptance rewrites it
  // in the property's character case.
  if (!AText.empty() && (AStyle == esEditList || AStyle == esFixedList) && UseLookupData() && !FindLookupText(AText))
    return false;
  DisplayValue = Variant(qcTextEditText::ApplyCharCase(AText, FCharCase));
  return true;
}

// ================================================================ lookup data

const TClassInfo& TqcCustomTextEditLookupData::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomTextEditLookupData> p;
    return p.Build("TqcCustomTextEditLookupData", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return AInfo;
}

// With an owner that is no text editor FEdit is null. ActiveProperties and Items are then null and
// ItemCount is 0, so the other methods behave as with an empty list.
TqcCustomTextEditLookupData::TqcCustomTextEditLookupData(TPersistent* AOwner)
    : TqcInterfacedPersistent(AOwner), FEdit(dynamic_cast<TqcCustomTextEdit*>(AOwner)) {}

TqcCustomTextEditLookupData::~TqcCustomTextEditLookupData() = default;

TqcCustomTextEditProperties* TqcCustomTextEditLookupData::ActiveProperties() const {
  return FEdit ? FEdit->ActiveProperties() : nullptr;
}

// The items are looked up through the active properties at each call and not kept, so a key is
// just an index into whatever list is active now.
TStrings* TqcCustomTextEditLookupData::Items() const {
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  return AProperties ? AProperties->LookupItems() : nullptr;
}

int TqcCustomTextEditLookupData::ItemCount() const {
  TStrings* AItems = Items();
  return AItems ? AItems->Count() : 0;
}

String TqcCustomTextEditLookupData::GetDisplayText(int AKey) const {
  TStrings* AItems = Items();
  if (!AItems || AKey < 0 || AKey >= AItems->Count()) return String();
  return AItems->Strings(AKey);
}

bool TqcCustomTextEditLookupData::IsListVisible() const { return FList != nullptr && FList->Visible(); }

int TqcCustomTextEditLookupData::FindItem(const String& AText) const {
  TStrings* AItems = Items();
  if (!AItems) return -1;
  for (int i = 0; i < AItems->Count(); ++i)
    if (qcTextEditText::SameText(AItems->Strings(i), AText)) return i;
  return -1;
}

// FCurrentKey is the chosen item and FItemIndex the one highlighted in the list. This sets both,
// but neither moves the list box nor raises OnCurrentKeyChanged, unlike Go.
void TqcCustomTextEditLookupData::SetCurrentKey(int Value) {
  // An item outside the list is none.
  if (Value < 0 || Value >= ItemCount()) Value = -1;
  FCurrentKey = Value;
  FItemIndex = Value;
}

// Moves the highlight alone: FCurrentKey stays, so browsing an open list does not change the
// chosen item. The value -1 is allowed and means no item.
void TqcCustomTextEditLookupData::SetItemIndex(int Value) {
  if (Value < -1 || Value >= ItemCount()) Value = -1;
  FItemIndex = Value;
  if (FList) FList->SetItemIndex(Value);
}

void TqcCustomTextEditLookupData::DoCurrentKeyChanged() {
  if (OnCurrentKeyChanged) OnCurrentKeyChanged(this);
}

void TqcCustomTextEditLookupData::PropertiesChanged() {
  // After the list shrinks from 5 items to 3, key 4 becomes -1 while key 2 stays 2, even if
  // another text now stands there. The indexes are corrected before the list box is given its new
  // row count.
  if (FCurrentKey >= ItemCount()) FCurrentKey = -1;
  if (FItemIndex >= ItemCount()) FItemIndex = -1;
  if (FList) FList->SetItemCount(ItemCount());
}

void TqcCustomTextEditLookupData::SelectItem() {
  if (OnSelectItem) OnSelectItem(this);
}

void TqcCustomTextEditLookupData::Go(TqcEditLookupDataGoDirection ADirection, bool ACircular) {
  int ACount = ItemCount();
  if (ACount == 0) return;
  // While the list is open and ImmediateUpdateText is off, navigation starts from the highlighted
  // item and moves only the highlight; otherwise it starts from the current key and changes that.
  bool AListOnly = IsListVisible() && !(ActiveProperties() && ActiveProperties()->ImmediateUpdateText());
  int ACurrent = AListOnly ? FItemIndex : FCurrentKey;
  if (ACurrent >= ACount) ACurrent = -1;
  int APage = ActiveProperties() ? std::max(ActiveProperties()->GetDropDownPageRowCount(), 1) : 8;
  int ANew = ACurrent;
  switch (ADirection) {
    case egdFirst: ANew = 0; break;
    case egdLast: ANew = ACount - 1; break;
    case egdNext:
      if (ACurrent + 1 < ACount) ANew = ACurrent + 1;
      else if (ACircular) ANew = 0;
      break;
    case egdPrior:
      // With no current item, going back lands on the last item when circular and on the first
      // when not.
      if (ACurrent < 0) ANew = ACircular ? ACount - 1 : 0;
      else if (ACurrent > 0) ANew = ACurrent - 1;
      else if (ACircular) ANew = ACount - 1;
      break;
    case egdPageUp:
      if (ACurrent < 0) {
        ANew = ACircular ? ACount - 1 : 0;
      } else {
        // A page step moves one row less than a page, so one row stays in common: with 8 rows,
        // item 10 goes to 3. Item 5 would give -2 and stops at 0; a circular step wraps to the end
        // only when it starts at 0.
        ANew = ACurrent - (APage - 1);
        if (ANew < 0) ANew = ACircular && ACurrent == 0 ? ACount - 1 : 0;
      }
      break;
    case egdPageDown:
      ANew = ACurrent + (APage - 1);
      // With no current item the step lands on the last row of the first page, item 7 for a page
      // of 8.
      if (ACurrent < 0) ANew = APage - 1;
      if (ANew >= ACount) {
        // A step past the end stops at the last item first, and only a further one from there
        // wraps to 0. With 20 items and a page of 8, item 15 gives 22 and so goes to 19, then to
        // 0.
        if (ACircular) ANew = ACurrent == ACount - 1 ? 0 : ACount - 1;
        else ANew = ACount - 1;
      }
      break;
  }
  if (ANew < 0) ANew = 0;
  if (AListOnly) {
    SetItemIndex(ANew);
    return;
  }
  // The old text is read before the key is overwritten, as it is compared with the new one below.
  String AOldText = FCurrentKey >= 0 ? GetDisplayText(FCurrentKey) : String();
  bool AChanged = ANew != FCurrentKey;
  FCurrentKey = ANew;
  FItemIndex = ANew;
  if (FList) FList->SetItemIndex(ANew);
  // The editor compares the new text with its own and tells when it changed.
  if (AChanged || GetDisplayText(ANew) != AOldText) DoCurrentKeyChanged();
}

bool TqcCustomTextEditLookupData::Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound) {
  ATail.clear();
  int ACount = ItemCount();
  TqcCustomTextEditProperties* AProperties = ActiveProperties();
  TqcEditEditingStyle AStyle = AProperties ? AProperties->GetEditingStyle() : esEditing;
  // Nothing typed completes nothing.
  if (ACount > 0 && !AText.empty()) {
    // One pass over the items, each compared with the typed prefix only and
    // left at its first differing character.
    std::u32string AUpperTyped = qcTextEditText::UpperCodePoints(AText);
    // A search for the next match begins after the current item and comes back to it last: with 5
    // items and key 3 the order is 4, 0, 1, 2, 3. Any other search starts at item 0.
    int AStart = ANext && FCurrentKey >= 0 && FCurrentKey < ACount ? FCurrentKey : -1;
    TStrings* AItems = Items();
    for (int AStep = 1; AStep <= ACount; ++AStep) {
      int I = AStart + AStep;
      if (I >= ACount) I -= ACount;
      if (I < 0) I += ACount;
      const String AItem = AItems->Strings(I);
      int AMatched = qcTextEditText::MatchPrefix(AItem, AUpperTyped);
      if (AMatched < 0) continue;
      size_t AEnd = size_t(AMatched);
      // The typed part is replaced by the item's own spelling and the rest goes to ATail: "ap"
      // typed against "Apple" gives "Ap" and "ple". AEnd is a byte offset that lies between two
      // characters, so neither part holds a broken one.
      AText = AItem.substr(0, AEnd);
      ATail = AItem.substr(AEnd);
      FCurrentKey = I;
      FItemIndex = I;
      if (FList) FList->SetItemIndex(I);
      return true;
    }
  }
  // When nothing matches, a fixed list keeps its current item. The other styles lose it if the
  // caller asks for that, if the text is empty and no item is empty, or if the style is plain
  // editing. No event is raised either way; the caller acts on the result.
  if (AStyle != esFixedList) {
    if (AResetKeyIfNotFound || (AText.empty() && FindItem(AText) < 0) || AStyle == esEditing) {
      FCurrentKey = -1;
      FItemIndex = -1;
    }
  }
  return false;
}

// ================================================================ list box

TqcCustomEditListBox::TqcCustomEditListBox(TComponent* AOwner) : TqcCustomInnerListBox(AOwner) {
  // Owner drawing is needed because the box's own strings are empty: DrawItem fetches each text
  // from the lookup data.
  SetStyle(lbOwnerDrawFixed);
  SetBorderStyle(bsNone);
}

void TqcCustomEditListBox::CreateParams(TCreateParams& Params) {
  TqcCustomInnerListBox::CreateParams(Params);
  Params.Style &= ~WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

int TqcCustomEditListBox::GetItemHeight() {
  TqcCanvas* ACanvas = qcCanvas();
  if (!ACanvas) return ItemHeight();
  ACanvas->SetFont(&Font());
  // Measured with the same sample text that DrawItem uses to centre a row, and kept at 1 or more
  // so that a row has some height.
  return std::max(ACanvas->TextHeight("Wg"), 1);
}

int TqcCustomEditListBox::GetHeight(int ARowCount) { return std::max(ARowCount, 0) * GetItemHeight(); }

// Only the number of rows is matched, with empty strings as placeholders. An equal count returns
// at once, even if the texts behind the rows have changed, since those are read when a row is
// drawn.
void TqcCustomEditListBox::SetItemCount(int ACount) {
  ACount = std::max(ACount, 0);
  TStrings& AItems = Items();
  if (AItems.Count() == ACount) return;
  AItems.BeginUpdate();
  try {
    while (AItems.Count() > ACount) AItems.Delete(AItems.Count() - 1);
    while (AItems.Count() < ACount) AItems.Add(String());
  } catch (...) {
    // The update is closed on the failing path too; otherwise the list would stay locked in its
    // BeginUpdate state.
    AItems.EndUpdate();
    throw;
  }
  AItems.EndUpdate();
}

void TqcCustomEditListBox::ScrollRows(int ACount) {
  if (!HandleAllocated()) return;
  // The sign gives the direction and the size the number of lines: -3 sends three line-up
  // messages.
  UINT ACode = ACount < 0 ? SB_LINEUP : SB_LINEDOWN;
  for (int i = 0; i < std::abs(ACount); ++i) SendMessage(Handle(), WM_VSCROLL, ACode, 0);
}

String TqcCustomEditListBox::GetItemText(int AIndex) const {
  return FLookupData ? FLookupData->GetDisplayText(AIndex) : String();
}

void TqcCustomEditListBox::SetItemIndexHot(int AIndex) {
  // Mouse movement within one row ends here. Otherwise the box and the lookup data are moved
  // together, so that keyboard navigation in Go continues from the row under the pointer.
  if (AIndex == ItemIndex()) return;
  SetItemIndex(AIndex);
  if (FLookupData) FLookupData->SetItemIndex(AIndex);
}

void TqcCustomEditListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas& ACanvas = *FCanvas;
  bool ASelected = (State & odSelected) != 0;
  ACanvas.Brush().SetColor(ASelected ? TColor(clHighlight) : Color());
  ACanvas.FillRect(Rect);
  ACanvas.Font().SetColor(ASelected ? TColor(clHighlightText) : Font().Color());
  // The brush is cleared only after the row has been filled, so the text is drawn over that
  // background without a box of its own.
  ACanvas.Brush().SetStyle(bsClear);
  // One line, vertically centred, 2 pixels from the leading edge, no prefixes.
  String AText = GetItemText(Index);
  int AHeight = ACanvas.TextHeight("Wg");
  ACanvas.TextRect(Rect, Rect.Left + 2, Rect.Top + (Rect.Height() - AHeight) / 2, AText);
}

void TqcCustomEditListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomInnerListBox::MouseMove(Shift, X, Y);
  // The item under the pointer becomes the selected one.
  int AIndex = ItemAtPos(TPoint{X, Y}, true);
  if (AIndex >= 0) SetItemIndexHot(AIndex);
}

void TqcCustomEditListBox::CMShowingChanged(TMessage& M) {
  TqcCustomInnerListBox::CMShowingChanged(M);
  // The keyboard stays in the editor while the list is dropped down, yet the
  // list is where the user's choice is: its current item is drawn as focused.
  // Only the list window hears of it, so neither the form's active control nor
  // the container's focus state moves.
  if (Showing() && HandleAllocated()) {
    TMessage AFocus{};
    AFocus.Msg = WM_SETFOCUS;
    DefaultHandler(AFocus);
  }
}

// ================================================================ registration

TqcCustomEditClass TqcCustomTextEditProperties::ContainerClass() { return qcEditClass<TqcTextEdit>(); }

void qcInitializeTextEdit() {
  qcRegisterEditProperties<TqcTextEditProperties>("TqcTextEditProperties",
                           "TextEdit|Represents a single line text editor");
}

void qcFinalizeTextEdit() {
  // Nothing thrown while unregistering leaves this function, so the rest of a shutdown can go on.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcTextEditProperties>());
  } catch (...) {
  }
}
