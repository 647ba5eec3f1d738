// The time editor: the time formats and masks, properties that show, read
// and validate times, and the editor that types and steps them section by
// section while keeping the value's date.
#include "editors/qcTimeEdit.h"

#include <algorithm>
#include <cmath>

#include "DateParse.h"
#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "platform/gui/Windows.h"

namespace qcTimeEditDetail {

const char* const kDisplayFormats[3][2] = {
    {"hh:nn:ss ampm", "hh:nn:ss"}, {"hh:nn ampm", "hh:nn"}, {"hh ampm", "hh"}};

// The steps of the sections.
const double kDesignatorStep = 0.5;
const double kHourStep = 1.0 / 24;
const double kMinuteStep = 1.0 / (24 * 60);
const double kSecondStep = 1.0 / (24 * 60 * 60);

// Day counts of the years 1 and 9999: outside them a number is no date.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958466.0;

bool IsEmptyValue(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

bool IsNumber(const Variant& V) { return qcVarIsNumeric(V) || qcVarIsDate(V) || V.VType() == varCurrency; }

bool IsDateNumber(double D) { return std::isfinite(D) && D > kMinDate && D < kMaxDate; }

String ValueText(const Variant& V) { return IsEmptyValue(V) ? String() : VarToStr(V); }

// The date part of a date-time, toward zero.
double DatePartOf(double D) { return std::trunc(D); }

// The time of day of a date-time.
double TimeOfDay(double D) { return std::fabs(D - std::trunc(D)); }

// A time of day brought to whole seconds, so steps do not drift.
double WholeSeconds(double T) { return std::round(T * 86400.0) / 86400.0; }

// The first AFirst code points of AText and the rest.
void SplitAt(const String& AText, int AFirst, String& AHead, String& ATail) {
  std::u32string A = Utf8ToUtf32(AText);
  size_t N = std::min(A.size(), size_t(std::max(AFirst, 0)));
  AHead = Utf32ToUtf8(A.substr(0, N));
  ATail = Utf32ToUtf8(A.substr(N));
}

// A value read as a date-time: a number or date as it is, a text through the
// lenient reader; false for anything else or a number that is no date.
bool ReadDateTime(const Variant& V, double& D) {
  if (qcVarIsString(V)) return TryVarDateFromStr(VarToStr(V), D) && IsDateNumber(D);
  if (!IsNumber(V)) return false;
  try {
    D = V.AsDouble();
  } catch (const Exception&) {
    return false;
  }
  return IsDateNumber(D);
}

}  // namespace qcTimeEditDetail

const TTypeInfo* TypeInfo_TqcTimeEditTimeFormat() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcTimeEditTimeFormat", {"tfHourMinSec", "tfHourMin", "tfHour"});
  return &AInfo;
}

int qcTimeEditTimePartLength(TqcTimeEditTimeFormat AFormat) {
  return (3 - std::clamp(int(AFormat), 0, 2)) * 3 - 1;
}

String qcTimeEditDisplayFormat(TqcTimeEditTimeFormat AFormat, bool AUse24HourFormat) {
  return qcTimeEditDetail::kDisplayFormats[std::clamp(int(AFormat), 0, 2)][AUse24HourFormat ? 1 : 0];
}

String qcTimeEditMask(TqcTimeEditTimeFormat AFormat, bool AUse24HourFormat) {
  String ADigits = String("00:00:00").substr(0, size_t(qcTimeEditTimePartLength(AFormat)));
  if (AUse24HourFormat) return ADigits + ";1;0";
  // The designator as the locale writes it at noon: one blank for each blank,
  // one "c" for each other character (code point).
  String ANoon = FormatDateTime("hh:mm:ss AMPM", 1.5);
  String AHead, ADesignator;
  qcTimeEditDetail::SplitAt(ANoon, 8, AHead, ADesignator);
  String ATail;
  for (char32_t C : Utf8ToUtf32(ADesignator)) ATail += C == U' ' ? ' ' : 'c';
  while (!ATail.empty() && ATail.back() == ' ') ATail.pop_back();
  return ADigits + ATail + ";1;0";
}

// ================================================================ properties

const TClassInfo& TqcCustomTimeEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomTimeEditProperties> p;
    return p.Build("TqcCustomTimeEditProperties", &TqcCustomSpinEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcTimeEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcTimeEditProperties;
    TPublisher<T> p;
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "HideSelection", "ImmediatePost", "ReadOnly",
                              "UseCtrlIncrement", "UseLeftAlignmentOnEditing"})
      TqcCustomSpinEditProperties::PublishSpin(p, AName);
    p.Bool("ShowDate", &T::ShowDate, &T::SetShowDate, 0);
    p.Enum("TimeFormat", TypeInfo_TqcTimeEditTimeFormat(), &T::TimeFormat, [](T& A, int64_t V) {
      A.SetTimeFormat(TqcTimeEditTimeFormat(qcEditCheckEnumValue(TypeInfo_TqcTimeEditTimeFormat(), V)));
    }, tfHourMinSec);
    p.Bool("Use24HourFormat", &T::Use24HourFormat, &T::SetUse24HourFormat, 1);
    return p.Build("TqcTimeEditProperties", &TqcCustomTimeEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomTimeEditProperties::TqcCustomTimeEditProperties(TPersistent* AOwner) : TqcCustomSpinEditProperties(AOwner) {
  BeginUpdate();
  SetValueType(vtFloat);
  UpdateEditMask();
  SetIgnoreMaskBlank(true);
  SetMinValue(0.0);
  SetMaxValue(EncodeTime(23, 59, 59, 0));
  // The value is shown in its masked form, blanks and literals included.
  SetAlwaysShowBlanksAndLiterals(true);
  EndUpdate(false);
  qcFormatController()->AddListener(this);
}

TqcCustomTimeEditProperties::~TqcCustomTimeEditProperties() { qcFormatController()->RemoveListener(this); }

TqcCustomEditClass TqcCustomTimeEditProperties::ContainerClass() { return qcEditClass<TqcTimeEdit>(); }

void TqcCustomTimeEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomTimeEditProperties*>(Source);
  if (!ASource) {
    TqcCustomSpinEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomTimeEditProperties> AUpdate(*this);
  TqcCustomSpinEditProperties::Assign(Source);
  SetShowDate(ASource->FShowDate);
  SetTimeFormat(ASource->FTimeFormat);
  SetUse24HourFormat(ASource->FUse24HourFormat);
}

void TqcCustomTimeEditProperties::UpdateEditMask() { SetEditMask(qcTimeEditMask(FTimeFormat, FUse24HourFormat)); }

void TqcCustomTimeEditProperties::FormatChanged() {
  TUpdateGuard<TqcCustomTimeEditProperties> AUpdate(*this);
  UpdateEditMask();
  Changed();
}

void TqcCustomTimeEditProperties::SetShowDate(bool Value) {
  if (FShowDate == Value) return;
  FShowDate = Value;
  Changed();
}

void TqcCustomTimeEditProperties::SetTimeFormat(TqcTimeEditTimeFormat Value) {
  if (FTimeFormat == Value) return;
  TUpdateGuard<TqcCustomTimeEditProperties> AUpdate(*this);
  FTimeFormat = Value;
  UpdateEditMask();
  Changed();
}

void TqcCustomTimeEditProperties::SetUse24HourFormat(bool Value) {
  if (FUse24HourFormat == Value) return;
  TUpdateGuard<TqcCustomTimeEditProperties> AUpdate(*this);
  FUse24HourFormat = Value;
  UpdateEditMask();
  Changed();
}

bool TqcCustomTimeEditProperties::TryTextToTime(const String& AText, double ADatePart, TDateTime& AValue) const {
  String ATime = AText, ADesignator;
  if (!FUse24HourFormat) qcTimeEditDetail::SplitAt(AText, TimePartLength(), ATime, ADesignator);
  if (Utf8Length(ATime) == 2) ATime += ":00";
  if (!FUse24HourFormat) ATime += ADesignator;
  TDateTime ATimeOfDay = 0;
  if (!TryStrToTime(ATime, ATimeOfDay) || ATimeOfDay < 0 || ATimeOfDay >= 1) return false;
  double ASign = ADatePart >= 0 ? 1.0 : -1.0;
  AValue = ASign * ATimeOfDay + ADatePart;
  return true;
}

Variant TqcCustomTimeEditProperties::TextToValue(const String& AText) const {
  TDateTime AValue = 0;
  if (Trim(AText).empty() || !TryTextToTime(AText, 0, AValue)) return Variant::Null();
  return Variant::FromDate(AValue);
}

bool TqcCustomTimeEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  const Variant& V = EditValue.Deref();
  if (qcVarIsString(V)) return TqcCustomMaskEditProperties::IsEditValueValid(EditValue, AEditFocused);
  return qcTimeEditDetail::IsEmptyValue(V) || qcTimeEditDetail::IsNumber(V);
}

bool TqcCustomTimeEditProperties::IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const {
  // The mask decides what can be typed; the time is read on validation.
  return TqcCustomMaskEditProperties::IsDisplayValueValid(DisplayValue, AEditFocused);
}

void TqcCustomTimeEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  const Variant& V = AEditValue.Deref();
  const String AFormat = DisplayFormat();
  if (qcTimeEditDetail::IsEmptyValue(V)) {
    DisplayValue = Variant(AEditFocused ? TrimRight(FormatDateTime(AFormat, 0)) : String());
    return;
  }
  if (!qcVarIsString(V) && !qcTimeEditDetail::IsNumber(V))
    throw EConvertError(qcGetResourceString(sqcEditTimeValueConvertError));
  double D = 0;
  if (!qcTimeEditDetail::ReadDateTime(V, D)) {
    // A text or number that is no date-time is shown plainly.
    DisplayValue = Variant(qcVarIsString(V) ? VarToStr(V) : FloatToStr(V.AsDouble()));
    return;
  }
  String AText;
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  if (AEditFocused) AText = FormatDateTime(AFormat, D);
  else if (AProvider && AProvider->IsDisplayFormatDefined(true)) AText = FShowDate ? DateTimeToStr(D) : TimeToStr(D);
  else if (FShowDate && qcTimeEditDetail::DatePartOf(D) != 0) AText = DateTimeToStr(D);
  else AText = FormatDateTime(AFormat, D);
  DisplayValue = Variant(TrimRight(AText));
}

void TqcCustomTimeEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  double D = 0;
  const Variant& V = AEditValue.Deref();
  DisplayText = qcTimeEditDetail::ReadDateTime(V, D) ? TrimRight(FormatDateTime(DisplayFormat(), D)) : String();
}

void TqcCustomTimeEditProperties::ValidateBounds(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                 TObject* AEdit) {
  // A time text is no number: the bounds apply to the time read on validation.
  (void)DisplayValue, (void)ErrorText, (void)Error, (void)AEdit;
}

void TqcCustomTimeEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  // The mask's blank character is "0", so its own check would take every
  // zero digit for a blank: the time read from the text decides instead.
  TqcCustomEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (Error) return;
  String AText = qcTimeEditDetail::ValueText(DisplayValue);
  if (Trim(AText).empty()) {
    DisplayValue = Variant::Null();
    return;
  }
  double ADatePart = 0;
  if (auto* AEditor = dynamic_cast<TqcCustomTimeEdit*>(AEdit)) ADatePart = AEditor->DatePart();
  TDateTime AValue = 0;
  if (!TryTextToTime(AText, ADatePart, AValue)) {
    Error = true;
    ErrorText = GetValidateErrorText(evekGeneral);
    return;
  }
  if (MinValue() != MaxValue()) {
    // The bounds are times of day; the date stays.
    double ATime = std::clamp(qcTimeEditDetail::TimeOfDay(AValue), MinValue(), MaxValue());
    AValue = (ADatePart >= 0 ? 1.0 : -1.0) * ATime + ADatePart;
  }
  DisplayValue = Variant::FromDate(AValue);
}

// ================================================================ the editor

const TClassInfo& TqcCustomTimeEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomTimeEdit> p;
    return p.Build("TqcCustomTimeEdit", &TqcCustomSpinEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomTimeEdit::TqcCustomTimeEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomSpinEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcTimeEditProperties>()) {}

TqcCustomTimeEdit::TqcCustomTimeEdit(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomSpinEdit(AOwner, AIsInplace, APropertiesClass) {}

TDateTime TqcCustomTimeEdit::Time() const {
  double D = 0;
  return qcTimeEditDetail::ReadDateTime(EditValue().Deref(), D) ? qcTimeEditDetail::TimeOfDay(D) : 0.0;
}

void TqcCustomTimeEdit::SetTime(TDateTime Value) {
  double ATime = std::isfinite(Value) ? qcTimeEditDetail::TimeOfDay(Value) : 0.0;
  double ASign = FDatePart >= 0 ? 1.0 : -1.0;
  SetEditValue(Variant::FromDate(ASign * ATime + FDatePart));
}

void TqcCustomTimeEdit::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  const Variant& V = Value.Deref();
  // Refused before it is stored, so the editor keeps a value it can show.
  if (!qcTimeEditDetail::IsEmptyValue(V) && !qcVarIsString(V) && !qcTimeEditDetail::IsNumber(V))
    throw EConvertError(qcGetResourceString(sqcEditTimeValueConvertError));
  double D = 0;
  FDatePart = qcTimeEditDetail::ReadDateTime(V, D) ? qcTimeEditDetail::DatePartOf(D) : 0.0;
  TqcCustomSpinEdit::InternalSetEditValue(Value, AValidateEditValue);
}

char TqcCustomTimeEdit::CurrentSection() {
  TqcCustomTimeEditProperties* AProperties = ActiveProperties();
  const String AFormat = UpperCase(AProperties->DisplayFormat());
  const int N = AProperties->TimePartLength();
  int P = SelStart() + SelLength();
  int AMax = AProperties->MaxLength();
  if (AMax > 0) P = std::min(P, AMax);
  if (!AProperties->Use24HourFormat() && P > N) return 'A';
  // The end of the time part is in its last section.
  P = std::clamp(P, 0, N - 1);
  auto AIsSection = [](char C) { return C == 'H' || C == 'N' || C == 'S'; };
  char C = AFormat[size_t(P)];
  if (!AIsSection(C)) C = AFormat[size_t(std::max(P - 1, 0))];
  return AIsSection(C) ? C : 'H';
}

void TqcCustomTimeEdit::SelectSection(char ASection) {
  if (ASection == 'A') {
    std::u32string AText = Utf8ToUtf32(Text());
    int AStart = ActiveProperties()->TimePartLength();
    while (AStart < int(AText.size()) && AText[size_t(AStart)] == U' ') ++AStart;
    SetInnerSelection(AStart, int(AText.size()) - AStart);
    return;
  }
  SetInnerSelection(ASection == 'H' ? 1 : ASection == 'N' ? 4 : 7, 1);
}

double TqcCustomTimeEdit::SectionIncrement(char ASection, int AKind) const {
  bool AFast = AKind == sikFastDown || AKind == sikFastUp;
  double AStep;
  switch (ASection) {
    case 'A': AStep = qcTimeEditDetail::kDesignatorStep; break;
    case 'H': AStep = qcTimeEditDetail::kHourStep; break;
    case 'N': AStep = qcTimeEditDetail::kMinuteStep * (AFast ? 10 : 1); break;
    default: AStep = qcTimeEditDetail::kSecondStep * (AFast ? 10 : 1); break;
  }
  return AKind == sikDown || AKind == sikFastDown ? -AStep : AStep;
}

bool TqcCustomTimeEdit::DoIncrement(int AKind) {
  TqcCustomTimeEditProperties* AProperties = ActiveProperties();
  char ASection = CurrentSection();
  SelectSection(ASection);
  double AStep = std::fabs(SectionIncrement(ASection, AKind));
  bool AUp = AKind == sikUp || AKind == sikFastUp;
  // Steps act on the time of day; the date is added back below.
  TDateTime ATime = 0;
  if (!AProperties->TryTextToTime(Text(), 0, ATime)) ATime = Time();
  if (ASection == 'A') {
    // The designator step stays inside the day.
    if (AUp && ATime >= 0.5) AUp = false;
    else if (!AUp && ATime < 0.5) AUp = true;
  }
  double AIncrement = AUp ? AStep : -AStep;
  const double AMin = AProperties->MinValue(), AMax = AProperties->MaxValue();
  const String AFormat = AProperties->DisplayFormat();
  if (AMin != AMax) {
    // Next to a bound the step lands on it exactly.
    String AShown = TrimRight(Text());
    if (!AUp && AShown == TrimRight(FormatDateTime(AFormat, AMin + AStep))) AIncrement = AMin - ATime;
    if (AUp && AShown == TrimRight(FormatDateTime(AFormat, AMax - AStep))) AIncrement = AMax - ATime;
  }
  double ANew = 0;
  if (!StepNumber(ATime, AIncrement, AUp, ANew)) return false;
  ANew = std::clamp(qcTimeEditDetail::WholeSeconds(ANew), 0.0, 86399.0 / 86400.0);
  return ApplySteppedText(TrimRight(FormatDateTime(AFormat, ANew)));
}

bool TqcCustomTimeEdit::IsTypedDigitValid(char ASection, char32_t Key) {
  bool ADigit = Key >= U'0' && Key <= U'9';
  int ACaret = SelStart();
  switch (ASection) {
    case 'H': {
      if (!ADigit) return false;
      std::u32string AText = Utf8ToUtf32(Text());
      char32_t AHours[2] = {U'0', U'0'};
      for (size_t i = 0; i < 2 && i < AText.size(); ++i)
        if (AText[i] >= U'0' && AText[i] <= U'9') AHours[i] = AText[i];
      if (ACaret >= 0 && ACaret <= 1) AHours[ACaret] = Key;
      int AHour = int(AHours[0] - U'0') * 10 + int(AHours[1] - U'0');
      return ActiveProperties()->Use24HourFormat() ? AHour <= 23 : AHour >= 1 && AHour <= 12;
    }
    case 'N': return !(ACaret == 3 && Key >= U'6' && Key <= U'9');
    case 'S': return !(ACaret == 6 && Key >= U'6' && Key <= U'9');
    default: return true;
  }
}

void TqcCustomTimeEdit::DoEditKeyPress(char32_t& Key) {
  if (InternalKeyProcessing) return;
  if (Key == 8 && FSwallowBackspace) {
    FSwallowBackspace = false;
    Key = 0;
    return;
  }
  FSwallowBackspace = false;
  if (Key != 8 && Key != U'.' && Key >= 32 && IsMasked()) {
    char ASection = CurrentSection();
    bool AAccepted = ASection != 'A' && IsTypedDigitValid(ASection, Key);
    if (!AAccepted) {
      Key = 0;
      BeepOnMaskError();
      return;
    }
  }
  TqcCustomSpinEdit::DoEditKeyPress(Key);
}

void TqcCustomTimeEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (InternalKeyProcessing) return;
  if ((Key == VK_BACK || Key == VK_DELETE) && IsMasked() && !ActiveProperties()->Use24HourFormat() &&
      CurrentSection() == 'A') {
    if (Key == VK_DELETE) {
      // The designator is no text to delete: the mask's character handling
      // refuses it, and the key goes no further.
      char32_t ADelete = 127;
      TqcCustomSpinEdit::DoEditKeyPress(ADelete);
      Key = 0;
      return;
    }
    std::u32string AText = Utf8ToUtf32(Text());
    int AFirst = ActiveProperties()->TimePartLength();
    while (AFirst < int(AText.size()) && AText[size_t(AFirst)] == U' ') ++AFirst;
    if (SelStart() != AFirst) {
      // Backspace inside the designator only moves left.
      ShiftDown = false;
      if (Mode()) Mode()->CursorLeft();
      FSwallowBackspace = true;
      Key = 0;
      return;
    }
  }
  TqcCustomSpinEdit::DoEditKeyDown(Key, Shift);
}

// ================================================================ published editor

const TClassInfo& TqcTimeEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcTimeEdit;
    TPublisher<T> p;
    qcPublishMaskEditControl<T, TqcTimeEditProperties>(p);
    p.Float("Time", TypeInfoDouble(), &T::Time, &T::SetTime);
    p.StoredWhen([](const T&) { return false; });
    return p.Build("TqcTimeEdit", &TqcCustomTimeEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcTimeEdit::SetProperties(TqcTimeEditProperties* Value) {
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeTimeEdit() {
  qcRegisterEditProperties<TqcTimeEditProperties>("TqcTimeEditProperties",
                           "TimeEdit|Represents an editor displaying time values");
}

void qcFinalizeTimeEdit() {
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcTimeEditProperties>());
  } catch (...) {
  }
}
