// The currency editor: properties that format, parse and validate the number,
// and the editor that filters typed characters.
#include "editors/qcCurrencyEdit.h"

#include <algorithm>
#include <cmath>

#include "controls/qcVariants.h"

#include "platform/gui/Windows.h"

namespace qcNumberEditText {

// The string test comes last, so VarToStr runs on strings alone. A text of blanks is not empty
// here, because its length alone is tested.
bool IsEmptyValue(const Variant& V) {
  const Variant& D = V.Deref();
  return D.IsNull() || D.IsEmpty() || (qcVarIsString(D) && VarToStr(D).empty());
}

String PlainText(const Variant& V) {
  try {
    return VarToStr(V);
  } catch (const Exception&) {
    return String();
  }
}

// Selection positions count characters, not bytes, so multi-byte text is cut at character borders.
// With "12.50", start 1, length 2 and "7" inserted, ARest is "150" and the result is "1750".
String TypedText(const String& AText, int ASelStart, int ASelLength, const String& AInserted, String& ARest) {
  const int ACount = int(Utf8Length(AText));
  // The start is clamped first: the length's upper bound is ACount - ASelStart, which would be
  // negative for a start past the end, and std::clamp needs its bounds in order.
  ASelStart = std::clamp(ASelStart, 0, ACount);
  ASelLength = std::clamp(ASelLength, 0, ACount - ASelStart);
  const String ABefore = Utf8Copy(AText, 0, size_t(ASelStart));
  const String AAfter = Utf8Copy(AText, size_t(ASelStart + ASelLength), String::npos);
  ARest = ABefore + AAfter;
  return ABefore + AInserted + AAfter;
}

// AFrom and ATo are byte offsets, unlike the character positions of TypedText. A start at or past
// the end gives 0.
int CountDigits(const String& AText, size_t AFrom, size_t ATo) {
  int ACount = 0;
  for (size_t I = AFrom; I < ATo && I < AText.size(); ++I)
    if (AText[I] >= '0' && AText[I] <= '9') ++ACount;
  return ACount;
}

}  // namespace qcNumberEditText

// Thousand separators are dropped wherever they stand, not only between groups of three. With ","
// for thousands and "." for decimals, "1,234.5" reads as 1234.5 and "1,2,3" as 123. A separator of
// 0 means there is none to drop.
bool qcCurrencyTextToValue(const String& AText, double& AValue) {
  const TFormatSettings& fs = FormatSettings();
  String AClean;
  AClean.reserve(AText.size());
  for (char C : AText)
    if (!(fs.ThousandSeparator && C == fs.ThousandSeparator)) AClean += C;
  double V = 0;
  if (TryStrToFloat(AClean, V, fs) && std::isfinite(V)) {
    double A = std::fabs(V);
    // Zero needs its own test because it lies below the lower bound. The upper bound is a little
    // under the largest double, so 1.75e308 is refused although it is finite.
    if (V == 0 || (A >= 5e-324 && A <= 1.7e308)) {
      AValue = V;
      return true;
    }
  }
  AValue = 0;
  return false;
}

// ================================================================ assigned values

const TClassInfo& TqcCurrencyEditPropertiesValues::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCurrencyEditPropertiesValues> p;
    return p.Build("TqcCurrencyEditPropertiesValues", &TqcTextEditPropertiesValues::StaticClassInfo());
  }();
  return AInfo;
}

// A source of another class leaves the DisplayFormat flag as it is; only the inherited part is
// handed on to the base.
void TqcCurrencyEditPropertiesValues::Assign(const TPersistent* Source) {
  TqcTextEditPropertiesValues::Assign(Source);
  if (auto* ASource = dynamic_cast<const TqcCurrencyEditPropertiesValues*>(Source))
    DisplayFormat = ASource->DisplayFormat;
}

// Only the flag is cleared. The format text lives in the properties, where DisplayFormat() ignores
// it while the flag is off.
void TqcCurrencyEditPropertiesValues::RestoreDefaults() {
  TqcTextEditPropertiesValues::RestoreDefaults();
  DisplayFormat = false;
}

// ================================================================ properties

const TClassInfo& TqcCustomCurrencyEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCurrencyEditProperties> p;
    return p.Build("TqcCustomCurrencyEditProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcCurrencyEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcCurrencyEditProperties;
    TPublisher<T> p;
    for (const char* AName : {"Alignment", "AutoSelect", "HideSelection", "MaxValue", "MinValue", "ReadOnly",
                              "UseLeftAlignmentOnEditing"})
      TqcCustomTextEditProperties::PublishText(p, AName);
    // The trailing defaults here and below (2, 1, 0) match the initial values of the fields, so
    // change both together.
    p.Int("DecimalPlaces", &T::DecimalPlaces, &T::SetDecimalPlaces, 2);
    p.Str("DisplayFormat", &T::DisplayFormat, &T::SetDisplayFormat);
    // StoredWhen takes no name and applies to the property published just before it, so it must
    // directly follow DisplayFormat.
    p.StoredWhen(&T::IsDisplayFormatStored);
    p.Bool("Nullable", &T::Nullable, &T::SetNullable, 1);
    p.Str("NullString", [](const T& A) { return A.NullString(); }, &T::SetNullString);
    p.Bool("UseThousandSeparator", &T::UseThousandSeparator, &T::SetUseThousandSeparator, 0);
    return p.Build("TqcCurrencyEditProperties", &TqcCustomCurrencyEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomCurrencyEditProperties::TqcCustomCurrencyEditProperties(TPersistent* AOwner)
    : TqcCustomTextEditProperties(AOwner) {
  // The controller is given the bare this pointer, so the destructor has to remove it again.
  qcFormatController()->AddListener(this);
}

TqcCustomCurrencyEditProperties::~TqcCustomCurrencyEditProperties() { qcFormatController()->RemoveListener(this); }

TqcCustomEditClass TqcCustomCurrencyEditProperties::ContainerClass() { return qcEditClass<TqcCurrencyEdit>(); }

// CurrencyValues() casts the assigned values to this class without a check, so an override must
// return this class or one derived from it.
const TClassInfo* TqcCustomCurrencyEditProperties::GetAssignedValuesClass() const {
  return &TqcCurrencyEditPropertiesValues::StaticClassInfo();
}

void TqcCustomCurrencyEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomCurrencyEditProperties*>(Source);
  if (!ASource) {
    TqcCustomTextEditProperties::Assign(Source);
    return;
  }
  // The guard spans the base copy and the setters below, so their separate Changed calls fall
  // within one update.
  TUpdateGuard<TqcCustomCurrencyEditProperties> AUpdate(*this);
  TqcCustomTextEditProperties::Assign(Source);
  SetDecimalPlaces(ASource->DecimalPlaces());
  // The format as it reads there; a default one stays a default here.
  if (ASource->IsDisplayFormatStored()) {
    SetDisplayFormat(ASource->DisplayFormat());
  } else if (IsDisplayFormatStored()) {
    // The flag is reset directly because SetDisplayFormat with an empty text would set it, making
    // the empty format an assigned one instead of the default.
    CurrencyValues()->DisplayFormat = false;
    FDisplayFormat.clear();
    Changed();
  }
  SetNullable(ASource->Nullable());
  SetNullString(ASource->NullString());
  SetUseThousandSeparator(ASource->UseThousandSeparator());
}

// An assigned format wins even when it is empty, and PrepareDisplayValue then shows the number
// without a format. An empty format from the provider counts as none, and the controller's is
// used.
String TqcCustomCurrencyEditProperties::DisplayFormat() const {
  if (CurrencyValues()->DisplayFormat) return FDisplayFormat;
  if (IDefaultValuesProvider()) {
    String AFormat = IDefaultValuesProvider()->DefaultDisplayFormat();
    if (!AFormat.empty()) return AFormat;
  }
  return qcFormatController()->CurrencyFormat;
}

void TqcCustomCurrencyEditProperties::SetDisplayFormat(const String& Value) {
  // Comparing the text alone would not do: assigning "" for the first time equals the initial
  // FDisplayFormat, yet must still set the flag.
  if (CurrencyValues()->DisplayFormat && FDisplayFormat == Value) return;
  CurrencyValues()->DisplayFormat = true;
  FDisplayFormat = Value;
  Changed();
}

void TqcCustomCurrencyEditProperties::FormatChanged() {
  // A format of its own stays; the locale's is read anew, so only the change is told.
  TqcEditFlagScope AFlag(FFormatChanging, true);
  // The guard is declared after the flag scope and so is destroyed before it. A change told when
  // the update ends still finds FormatChanging() true, which the editor's PropertiesChanged tests.
  TUpdateGuard<TqcCustomCurrencyEditProperties> AUpdate(*this);
  if (!CurrencyValues()->DisplayFormat) Changed();
}

// The limit is applied to typed characters in IsTypedCharValid; PrepareDisplayValue does not round
// to it. With 0, no digit may follow the decimal separator.
void TqcCustomCurrencyEditProperties::SetDecimalPlaces(int Value) {
  if (FDecimalPlaces == Value) return;
  FDecimalPlaces = Value;
  Changed();
}

// This decides both directions: how an empty value is shown without focus (NullString or "0") and
// what an empty text becomes (Null or the currency 0).
void TqcCustomCurrencyEditProperties::SetNullable(bool Value) {
  if (FNullable == Value) return;
  FNullable = Value;
  Changed();
}

// The text is also recognized on input, where it stands for an empty value.
void TqcCustomCurrencyEditProperties::SetNullString(const String& Value) {
  if (FNullString == Value) return;
  FNullString = Value;
  Changed();
}

// This governs typing only. qcCurrencyTextToValue drops the separators whatever the setting, so a
// pasted "1,234" is still read where "," separates thousands.
void TqcCustomCurrencyEditProperties::SetUseThousandSeparator(bool Value) {
  if (FUseThousandSeparator == Value) return;
  FUseThousandSeparator = Value;
  Changed();
}

void TqcCustomCurrencyEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                          bool AEditFocused) const {
  if (qcNumberEditText::IsEmptyValue(AEditValue)) {
    // With focus the field starts blank, so the user need not delete NullString or "0" before
    // typing.
    DisplayValue = Variant(AEditFocused ? String() : (FNullable ? FNullString : String("0")));
    return;
  }
  // The reference is followed first, so that the type tests below see the value itself.
  const Variant& V = AEditValue.Deref();
  double ANumber = 0;
  bool AIsNumber = false;
  if (qcVarIsNumeric(V) || qcVarIsDate(V) || V.VType() == varCurrency) {
    try {
      ANumber = V.AsDouble();
      AIsNumber = std::isfinite(ANumber);
    } catch (const Exception&) {
      AIsNumber = false;
    }
  } else if (qcVarIsString(V)) {
    AIsNumber = qcCurrencyTextToValue(VarToStr(V), ANumber);
  }
  if (!AIsNumber) {
    // Not a number (a text being typed, an array): shown plainly, never raising.
    DisplayValue = Variant(qcNumberEditText::PlainText(V));
    return;
  }
  // With focus the format stays empty, which selects the plain number. For 1234.5 and the format
  // "#,##0.00" in an English locale, the editor shows 1,234.50 without focus and 1234.5 with it.
  String AFormat = AEditFocused ? String() : DisplayFormat();
  DisplayValue = Variant(AFormat.empty() ? FloatToStr(ANumber) : FormatFloat(AFormat, ANumber));
}

void TqcCustomCurrencyEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  Variant ADisplay;
  // The text is always the unfocused one, formatted, whatever state an editor is in.
  PrepareDisplayValue(AEditValue, ADisplay, false);
  DisplayText = VarToStr(ADisplay);
  DisplayValueToDisplayText(DisplayText);
}

Variant TqcCustomCurrencyEditProperties::DisplayValueToEditValue(const String& AText) const {
  double AValue = 0;
  // NullString is compared before the conversion: if it is "0", typing 0 gives the empty value and
  // not the number. A text that does not convert ends in the same result as an empty one, which is
  // why ValidateDisplayValue refuses it beforehand.
  if (!AText.empty() && AText != FNullString && qcCurrencyTextToValue(AText, AValue)) return Variant(AValue);
  return FNullable ? Variant::Null() : Variant::FromCurrency(0);
}

void TqcCustomCurrencyEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                           TObject* AEdit) {
  Error = false;
  // The text is taken before the base call, which receives DisplayValue by reference; the
  // conversion at the end works from this copy.
  String AText = qcNumberEditText::IsEmptyValue(DisplayValue) ? String() : VarToStr(DisplayValue);
  double AValue = 0;
  if (!AText.empty() && AText != FNullString && !qcCurrencyTextToValue(AText, AValue)) {
    // A pasted text that is no number is refused, never taken as Null or 0.
    Error = true;
    ErrorText = GetValidateErrorText(evekGeneral);
  }
  // The base runs after the number check and gets its outcome in Error. The value is converted
  // only if no error stands afterwards.
  TqcCustomTextEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (!Error) DisplayValue = DisplayValueToEditValue(AText);
}

// The key is first mapped and checked against the allowed characters, then tried out: the text as
// it would read after the key must itself be a number within the decimal limit.
bool TqcCustomCurrencyEditProperties::IsTypedCharValid(const String& AText, int ASelStart, int ASelLength,
                                                       char32_t& Key) const {
  const TFormatSettings& fs = FormatSettings();
  // The cast through uint8_t keeps a separator byte of 128 or more from being sign-extended into a
  // huge code.
  char32_t ADecimal = char32_t(uint8_t(fs.DecimalSeparator));
  char32_t AThousand = char32_t(uint8_t(fs.ThousandSeparator));
  // This is decided before the mapping below. Where "." separates thousands and "," decimals, a
  // typed "." stays as it is if thousand separators may be typed, and otherwise becomes ",".
  bool AThousandTyped = FUseThousandSeparator && AThousand != 0 && Key == AThousand;
  if ((Key == U',' || Key == U'.') && !AThousandTyped) Key = ADecimal;
  bool AAccepted = (Key >= U'0' && Key <= U'9') || Key == U'+' || Key == U'-' || Key == U'E' || Key == U'e' ||
                   Key == ADecimal || AThousandTyped;
  if (!AAccepted) return false;
  String AChar;
  AppendUtf8(AChar, Key);
  String ARest;
  const String ANew = qcNumberEditText::TypedText(AText, ASelStart, ASelLength, AChar, ARest);
  // A lone minus sign is no number yet, so the final conversion would refuse it and no negative
  // number could be begun. ARest is also empty when the whole text is selected.
  if (Key == U'-' && ARest.empty()) return true;
  size_t ADot = ANew.find(char(ADecimal));
  if (ADot != String::npos) {
    // Digits of the exponent are not decimals, so counting stops at E. With two places, "1.25E10"
    // counts 2 and passes, while "1.253" counts 3 and is refused.
    size_t AEnd = ANew.find_first_of("Ee", ADot + 1);
    if (AEnd == String::npos) AEnd = ANew.size();
    if (qcNumberEditText::CountDigits(ANew, ADot + 1, AEnd) > FDecimalPlaces) return false;
  }
  double AValue = 0;
  // The conversion catches what the character test lets through, such as a second decimal
  // separator.
  return qcCurrencyTextToValue(ANew, AValue);
}

// ================================================================ the editor

const TClassInfo& TqcCustomCurrencyEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCurrencyEdit> p;
    return p.Build("TqcCustomCurrencyEdit", &TqcCustomTextEdit::StaticClassInfo());
  }();
  return AInfo;
}

// ActiveProperties() casts without a check, so the properties class passed here must derive from
// TqcCustomCurrencyEditProperties.
TqcCustomCurrencyEdit::TqcCustomCurrencyEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomTextEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcCurrencyEditProperties>()) {
  qcFormatController()->AddListener(this);
}

TqcCustomCurrencyEdit::~TqcCustomCurrencyEdit() { qcFormatController()->RemoveListener(this); }

double TqcCustomCurrencyEdit::Value() const {
  const Variant& V = EditValue().Deref();
  if (qcNumberEditText::IsEmptyValue(V)) return 0;
  if (qcVarIsString(V)) {
    double AValue = 0;
    return qcCurrencyTextToValue(VarToStr(V), AValue) ? AValue : 0;
  }
  // The type is not tested first; a value that cannot convert raises, and that is turned into 0,
  // as is an infinite or NaN value.
  try {
    double AValue = V.AsDouble();
    return std::isfinite(AValue) ? AValue : 0;
  } catch (const Exception&) {
    return 0;
  }
}

void TqcCustomCurrencyEdit::SetValue(double AValue) {
  TqcCustomCurrencyEditProperties* AProperties = ActiveProperties();
  double AMin = AProperties->MinValue(), AMax = AProperties->MaxValue();
  // Equal bounds, such as 0 and 0, mean no limit. With 0 and 100, a value of 150 becomes 100.
  if (AMin != AMax) {
    if (AValue < AMin) AValue = AMin;
    else if (AValue > AMax) AValue = AMax;
  }
  SetEditValue(Variant(AValue));
}

void TqcCustomCurrencyEdit::DoEditKeyPress(char32_t& Key) {
  // Control characters such as Backspace (8) lie below 32 and go straight to the base.
  if (Key >= 32 && InnerTextEdit()) {
    IqcInnerTextEdit* AInner = InnerTextEdit();
    // Key is passed by reference, so the base inserts the mapped decimal separator. A refused key
    // is set to 0 and never reaches the base.
    if (!ActiveProperties()->IsTypedCharValid(AInner->GetText(), AInner->GetSelStart(), AInner->GetSelLength(), Key)) {
      Key = 0;
      MessageBeep(0);
      return;
    }
  }
  TqcCustomTextEdit::DoEditKeyPress(Key);
}

void TqcCustomCurrencyEdit::PropertiesChanged(TObject* Sender) {
  if (IsEditorDestroying()) return;
  TqcCustomCurrencyEditProperties* AProperties = ActiveProperties();
  // A focused editor is left alone so that the text being typed is not overwritten. During a
  // format change the editor's own FormatChanged does the refresh, so doing it here would repeat
  // the work.
  if (!AProperties->FormatChanging() && !IsEditFocused() && InnerTextEdit()) SynchronizeDisplayValue();
  TqcCustomTextEdit::PropertiesChanged(Sender);
}

void TqcCustomCurrencyEdit::FormatChanged() {
  // The properties tell their own change; a shared repository item's editor
  // shows the new format as well.
  if (!IsEditFocused() && InnerTextEdit()) SynchronizeDisplayValue();
}

// ================================================================ published editor

const TClassInfo& TqcCurrencyEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcCurrencyEdit;
    TPublisher<T> p;
    p.Bool("Enabled", &T::Enabled, [](T& E, bool V) { E.SetEnabled(V); }, 1);
    // An object of another class becomes null in the cast, and SetProperties ignores null.
    p.Obj("Properties", [](const T& E) { return E.Properties(); },
          [](T& E, TObject* V) { E.SetProperties(dynamic_cast<TqcCurrencyEditProperties*>(V)); },
          &TqcCurrencyEditProperties::StaticClassInfo());
    p.Obj("Style", [](const T& E) { return E.Style(); },
          [](T& E, TObject* V) { E.SetStyle(dynamic_cast<TqcContainerStyle*>(V)); },
          &TqcContainerStyle::StaticClassInfo());
    p.Bool("TabStop", &T::TabStop, &T::SetTabStop, 1);
    p.Float("Value", TypeInfoDouble(), &T::Value, &T::SetValue);
    // This applies to Value just above: the property can be read and set by name but is never
    // stored.
    p.StoredWhen([](const T&) { return false; });
    p.Bool("Visible", &T::Visible, [](T& E, bool V) { E.SetVisible(V); }, 1);
    return p.Build("TqcCurrencyEdit", &TqcCustomCurrencyEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcCurrencyEdit::SetProperties(TqcCurrencyEditProperties* Value) {
  // The settings are copied, so the caller keeps its object. While a repository item is set, the
  // call does nothing.
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeCurrencyEdit() {
  qcRegisterEditProperties<TqcCurrencyEditProperties>("TqcCurrencyEditProperties",
                           "CurrencyEdit|Represents an editor enabling editing currency data");
}

void qcFinalizeCurrencyEdit() {
  // Exceptions are swallowed so that a failure here cannot stop the caller's remaining cleanup.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcCurrencyEditProperties>());
  } catch (...) {
  }
}
