// The spin editor: properties that convert and validate the number, the view
// that lays out and paints the spin buttons, and the editor that steps the
// value by buttons, keys and the wheel.
#include "editors/qcSpinEdit.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "controls/qcEditConsts.h"
#include "controls/qcVariants.h"
#include "platform/gui/Windows.h"

namespace qcSpinEditDetail {

// A held button steps at once, again after this wait, and from then on at kRepeatInterval;
// TimerHandler makes the switch. Both are TTimer intervals, in milliseconds.
constexpr UINT kFirstRepeatInterval = 400;
constexpr UINT kRepeatInterval = 100;

// Null and unassigned variants both count as "no value", so callers test this before they ask for
// a number.
bool IsEmptyValue(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

// Numbers of every kind: integers, Booleans, reals, currency and dates.
bool IsNumber(const Variant& V) { return qcVarIsNumeric(V) || qcVarIsDate(V) || V.VType() == varCurrency; }

String ValueText(const Variant& V) { return IsEmptyValue(V) ? String() : VarToStr(V); }

// The themed spin part of button AIndex at APosition.
int ThemedPart(TqcSpinEditButtonsPosition APosition, int AIndex) {
  // Buttons 2 and 3 are the fast pair. They stand at full height in each layout, so they take the
  // horizontal parts even when the main pair is vertical.
  if (AIndex >= 2) return AIndex == 2 ? SPNP_DOWNHORZ : SPNP_UPHORZ;
  if (APosition == sbpVert) return AIndex == 0 ? SPNP_DOWN : SPNP_UP;
  return AIndex == 0 ? SPNP_DOWNHORZ : SPNP_UPHORZ;
}

// The spin part's state of a button state (disabled, normal, pressed, hot).
int ThemedState(TqcEditButtonState AState) {
  // Indexed by the button state, so the order of the entries matters: pressed (2) gives 3 and hot
  // (3) gives 2. The clamp keeps an unexpected state inside the table.
  static const int kStates[] = {4, 1, 3, 2};
  return kStates[std::clamp(int(AState), 0, 3)];
}

}  // namespace qcSpinEditDetail

const TTypeInfo* TypeInfo_TqcSpinEditValueType() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // for callers that hold on to it.
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcSpinEditValueType", {"vtInt", "vtFloat"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcSpinEditButtonsPosition() {
  static const TTypeInfo AInfo =
      MakeEnumTypeInfo("TqcSpinEditButtonsPosition", {"sbpHorzLeftRight", "sbpHorzRight", "sbpVert"});
  return &AInfo;
}

// ================================================================ spin buttons

const TClassInfo& TqcSpinEditButtons::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcSpinEditButtons;
    TPublisher<T> p;
    p.Enum("Position", TypeInfo_TqcSpinEditButtonsPosition(), &T::Position, [](T& A, int64_t V) {
      // The incoming number passes through qcEditCheckEnumValue before the cast, so the setter
      // receives its result and not the raw integer.
      A.SetPosition(TqcSpinEditButtonsPosition(qcEditCheckEnumValue(TypeInfo_TqcSpinEditButtonsPosition(), V)));
    }, sbpVert);
    p.Bool("ShowFastButtons", &T::ShowFastButtons, &T::SetShowFastButtons, 0);
    return p.Build("TqcSpinEditButtons", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcSpinEditButtons::TqcSpinEditButtons(TqcCustomSpinEditProperties* AOwner) : FOwner(AOwner) {}

TPersistent* TqcSpinEditButtons::GetOwner() const { return FOwner; }

void TqcSpinEditButtons::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcSpinEditButtons*>(Source);
  if (!ASource) {
    TPersistent::Assign(Source);
    return;
  }
  // BeginUpdate needs a matching EndUpdate on both ways out. That is why the catch block ends the
  // update before rethrowing: an exception from a setter would otherwise leave the owner in its
  // update state.
  if (FOwner) FOwner->BeginUpdate();
  try {
    SetPosition(ASource->FPosition);
    SetShowFastButtons(ASource->FShowFastButtons);
  } catch (...) {
    if (FOwner) FOwner->EndUpdate();
    throw;
  }
  if (FOwner) FOwner->EndUpdate();
}

void TqcSpinEditButtons::SetPosition(TqcSpinEditButtonsPosition Value) {
  // An unchanged value returns early, so the owner rebuilds its buttons and notifies only on a
  // real change.
  if (FPosition == Value) return;
  FPosition = Value;
  if (FOwner) FOwner->SpinButtonsChanged();
}

void TqcSpinEditButtons::SetShowFastButtons(bool Value) {
  if (FShowFastButtons == Value) return;
  FShowFastButtons = Value;
  if (FOwner) FOwner->SpinButtonsChanged();
}

// ================================================================ assigned values

const TClassInfo& TqcSpinEditPropertiesValues::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcSpinEditPropertiesValues> p;
    return p.Build("TqcSpinEditPropertiesValues", &TqcTextEditPropertiesValues::StaticClassInfo());
  }();
  return AInfo;
}

void TqcSpinEditPropertiesValues::Assign(const TPersistent* Source) {
  TqcTextEditPropertiesValues::Assign(Source);
  // ValueType here is the flag "was set explicitly", not the type itself. A source of another
  // class leaves it as the base left it.
  if (auto* ASource = dynamic_cast<const TqcSpinEditPropertiesValues*>(Source)) ValueType = ASource->ValueType;
}

void TqcSpinEditPropertiesValues::RestoreDefaults() {
  TqcTextEditPropertiesValues::RestoreDefaults();
  // With the flag cleared, the properties' ValueType() ignores its stored field and asks the
  // values provider again.
  ValueType = false;
}

// ================================================================ properties

const TClassInfo& TqcCustomSpinEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomSpinEditProperties> p;
    return p.Build("TqcCustomSpinEditProperties", &TqcCustomMaskEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcSpinEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcSpinEditProperties> p;
    // The properties exist in the custom class but are published here by name through PublishSpin,
    // so another descendant can publish a different selection.
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "CanEdit", "HideSelection", "ImmediatePost",
                              "Increment", "LargeIncrement", "MaxValue", "MinValue", "ReadOnly", "SpinButtons",
                              "UseCtrlIncrement", "UseLeftAlignmentOnEditing", "ValueType"})
      TqcCustomSpinEditProperties::PublishSpin(p, AName);
    return p.Build("TqcSpinEditProperties", &TqcCustomSpinEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomSpinEditProperties::TqcCustomSpinEditProperties(TPersistent* AOwner)
    : TqcCustomMaskEditProperties(AOwner), FSpinButtons(std::make_unique<TqcSpinEditButtons>(this)) {
  // The decrease and the increase button.
  Buttons()->Add();
  // Index 0 decreases and index 1 increases. Layout, painting and DoButtonDown rely on this order,
  // and SpinButtonsChanged relies on the starting count of two.
  Buttons()->Add();
}

TqcCustomSpinEditProperties::~TqcCustomSpinEditProperties() = default;

TqcCustomEditClass TqcCustomSpinEditProperties::ContainerClass() { return qcEditClass<TqcSpinEdit>(); }

const TClassInfo* TqcCustomSpinEditProperties::GetAssignedValuesClass() const {
  return &TqcSpinEditPropertiesValues::StaticClassInfo();
}

TqcCustomEditViewDataClass TqcCustomSpinEditProperties::GetViewDataClass() const {
  return qcEditViewDataClass<TqcSpinEditViewData>();
}

TqcContainerViewInfoClass TqcCustomSpinEditProperties::GetViewInfoClass() const {
  return []() -> TqcContainerViewInfo* { return new TqcSpinEditViewInfo(); };
}

void TqcCustomSpinEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomSpinEditProperties*>(Source);
  if (!ASource) {
    TqcCustomMaskEditProperties::Assign(Source);
    return;
  }
  // The guard spans the base copy and the setters below, and its destructor closes the update even
  // when one of them throws.
  TUpdateGuard<TqcCustomSpinEditProperties> AUpdate(*this);
  TqcCustomMaskEditProperties::Assign(Source);
  // A type set explicitly in the source is set explicitly here too. Otherwise only the flag is
  // dropped, so that this object goes back to the provider's type instead of keeping its former
  // one.
  if (ASource->IsValueTypeStored()) {
    SetValueType(ASource->FValueType);
  } else if (IsValueTypeStored()) {
    SpinValues()->ValueType = false;
    Changed();
  }
  SetCanEdit(ASource->FCanEdit);
  SetIncrement(ASource->FIncrement);
  SetLargeIncrement(ASource->FLargeIncrement);
  FSpinButtons->Assign(ASource->FSpinButtons.get());
  SetUseCtrlIncrement(ASource->FUseCtrlIncrement);
}

void TqcCustomSpinEditProperties::SpinButtonsChanged() {
  TUpdateGuard<TqcCustomSpinEditProperties> AUpdate(*this);
  TqcEditButtons* AButtons = Buttons();
  // Fast buttons are appended as 2 and 3 behind the main pair, so indices 0 and 1 keep their
  // meaning. The count tests make repeated calls harmless: a mere change of position adds and
  // deletes nothing and goes straight to Changed().
  if (FSpinButtons->ShowFastButtons() && AButtons->Count() == 2) {
    AButtons->Add();
    AButtons->Add();
  } else if (!FSpinButtons->ShowFastButtons() && AButtons->Count() == 4) {
    // The higher index goes first. Deleting 2 first would move button 3 into its place and leave
    // no index 3 to delete.
    AButtons->Delete(3);
    AButtons->Delete(2);
  }
  Changed();
}

void TqcCustomSpinEditProperties::SetCanEdit(bool Value) {
  if (FCanEdit == Value) return;
  FCanEdit = Value;
  Changed();
}

void TqcCustomSpinEditProperties::SetIncrement(double Value) {
  if (FIncrement == Value) return;
  FIncrement = Value;
  Changed();
}

void TqcCustomSpinEditProperties::SetLargeIncrement(double Value) {
  if (FLargeIncrement == Value) return;
  FLargeIncrement = Value;
  Changed();
}

void TqcCustomSpinEditProperties::SetUseCtrlIncrement(bool Value) {
  if (FUseCtrlIncrement == Value) return;
  FUseCtrlIncrement = Value;
  Changed();
}

TqcSpinEditValueType TqcCustomSpinEditProperties::ValueType() const {
  // The order of precedence is an explicitly set type, then the bound field's type, then vtFloat.
  // FValueType means nothing while the flag is off.
  if (SpinValues()->ValueType) return FValueType;
  // Only a provider with data behind it (a bound field) has a say.
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  if (AProvider && AProvider->GetInstance()) return AProvider->IsFloatValue() ? vtFloat : vtInt;
  return vtFloat;
}

void TqcCustomSpinEditProperties::SetValueType(TqcSpinEditValueType Value) {
  // Equality alone is not enough to return. Setting the type that FValueType already holds must
  // still raise the flag when the type was not explicit before.
  if (SpinValues()->ValueType && FValueType == Value) return;
  SpinValues()->ValueType = true;
  FValueType = Value;
  Changed();
}

String TqcCustomSpinEditProperties::NumberToText(double AValue) const {
  // Under the default rounding mode halves go to the even neighbour: 2.5 becomes "2" and 3.5
  // becomes "4". Infinities and NaN are left for FloatToStr.
  if (ValueType() == vtInt && std::isfinite(AValue)) AValue = std::nearbyint(AValue);
  return FloatToStr(AValue);
}

bool TqcCustomSpinEditProperties::TryTextToNumber(const String& AText, double& AValue) const {
  String ATrimmed = Trim(AText);
  // An integer editor accepts only text that reads as a whole 32-bit number, so "12.5" is refused
  // rather than rounded. On that refusal AValue keeps the caller's content.
  if (ValueType() == vtInt) {
    int AInt = 0;
    if (!TryStrToInt(ATrimmed, AInt)) return false;
    AValue = AInt;
    return true;
  }
  // The finite test turns away text that reads as an infinity or NaN, which no later step could
  // compare with the bounds.
  return TryStrToFloat(ATrimmed, AValue) && std::isfinite(AValue);
}

Variant TqcCustomSpinEditProperties::NumberToValue(double AValue) const {
  if (ValueType() == vtFloat) return Variant(AValue);
  // NaN has no integer counterpart and would pass through the clamp unchanged, so it is caught
  // before the cast.
  if (std::isnan(AValue)) return Variant(0);
  // An integer value stops at the 32-bit limits.
  double ARounded = std::clamp(std::nearbyint(AValue), double(INT_MIN), double(INT_MAX));
  return Variant(int(ARounded));
}

Variant TqcCustomSpinEditProperties::TextToValue(const String& AText) const {
  double AMin = MinValue();
  // Truncation comes before NumberToValue, which would round: a minimum of 1.7 gives 1 here
  // instead of 2.
  if (ValueType() == vtInt) AMin = std::trunc(AMin);
  // Blank text means Null, unless a bound provider requires a default; then the minimum stands in
  // for it.
  if (Trim(AText).empty()) {
    IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
    if (AProvider && AProvider->GetInstance() && AProvider->DefaultRequired()) return NumberToValue(AMin);
    return Variant::Null();
  }
  double AValue = 0;
  // No bounds are applied here: a readable number is converted as it is, and clamping is left to
  // ValidateDisplayValue. Text that is no number falls back to the minimum, so "abc" with MinValue
  // 5 gives 5.
  if (TryTextToNumber(AText, AValue)) return NumberToValue(AValue);
  return NumberToValue(AMin);
}

Variant TqcCustomSpinEditProperties::GetEmptyDisplayValue() const {
  // Equal bounds mean that no range is set, so the minimum says nothing and "0" is used.
  if (MinValue() == MaxValue()) return Variant(String("0"));
  return Variant(NumberToText(MinValue()));
}

bool TqcCustomSpinEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  // Deref follows a variant that refers to another one, so the tests below look at the actual
  // value.
  const Variant& V = EditValue.Deref();
  // Strings pass whatever they contain; whether the text is a number is decided in
  // IsDisplayValueValid. Other kinds that are neither empty nor numeric are refused before the
  // base is asked.
  if (!qcSpinEditDetail::IsEmptyValue(V) && !qcSpinEditDetail::IsNumber(V) && !qcVarIsString(V)) return false;
  return TqcCustomMaskEditProperties::IsEditValueValid(EditValue, AEditFocused);
}

bool TqcCustomSpinEditProperties::IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const {
  String AText = qcSpinEditDetail::ValueText(DisplayValue);
  double AValue = 0;
  // Blank text is not held against the number test, since it stands for an empty value.
  if (!Trim(AText).empty() && !TryTextToNumber(AText, AValue)) return false;
  return TqcCustomMaskEditProperties::IsDisplayValueValid(DisplayValue, AEditFocused);
}

void TqcCustomSpinEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  (void)AEditFocused;
  const Variant& V = AEditValue.Deref();
  // Empty values are handled before the numeric test, which would otherwise throw for them.
  if (qcSpinEditDetail::IsEmptyValue(V)) {
    DisplayValue = Variant(String());
    return;
  }
  if (qcVarIsString(V)) {
    // A text that is no number (being typed, pasted) is shown as it is.
    String AText = VarToStr(V);
    // Readable text is normalised by a trip through the number: "007" is shown as "7".
    double AValue = 0;
    DisplayValue = Variant(TryTextToNumber(AText, AValue) ? NumberToText(AValue) : AText);
    return;
  }
  // Painting code must be ready for this exception; GetDisplayText catches it and shows an empty
  // cell.
  if (!qcSpinEditDetail::IsNumber(V)) throw EConvertError(qcGetResourceString(sqcEditNumericValueConvertError));
  DisplayValue = Variant(NumberToText(V.AsDouble()));
}

void TqcCustomSpinEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  Variant ADisplay;
  try {
    PrepareDisplayValue(AEditValue, ADisplay, false);
  } catch (const EConvertError&) {
    // A cell whose value is no number shows nothing rather than failing its painting.
    ADisplay = Variant(String());
  }
  DisplayText = VarToStr(ADisplay);
  DisplayValueToDisplayText(DisplayText);
}

void TqcCustomSpinEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  // DisplayValue comes in as display text and, when no error is found, goes out as an edit value:
  // an int, a double or Null. With a range of 0 to 100, "250" becomes "100" here and then the
  // number 100 at the end.
  String AText = qcSpinEditDetail::ValueText(DisplayValue);
  if (!Trim(AText).empty()) {
    // Unreadable text sets the error, while a number outside the range is replaced by the nearest
    // bound. Equal bounds switch the range check off.
    double AValue = 0;
    if (!TryTextToNumber(AText, AValue)) {
      Error = true;
      ErrorText = GetValidateErrorText(evekGeneral);
    } else if (MinValue() != MaxValue() && (AValue < MinValue() || AValue > MaxValue())) {
      // A number past a bound is the bound, not an error.
      DisplayValue = Variant(NumberToText(std::clamp(AValue, MinValue(), MaxValue())));
    }
  }
  // The base sees the clamped text and may change it or raise the error itself, so the conversion
  // to a value has to wait until after this call.
  TqcCustomMaskEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (!Error) DisplayValue = TextToValue(qcSpinEditDetail::ValueText(DisplayValue));
}

bool TqcCustomSpinEditProperties::IsTypedCharAccepted(char32_t& Key) const {
  // Control characters other than Backspace pass even without CanEdit, because they are not text
  // being typed. Backspace changes the text and so is tested after CanEdit.
  if (Key < 32 && Key != 8) return true;
  if (!FCanEdit) return false;
  if (Key == 8) return true;
  // The cast through uint8_t keeps a separator above 127 from turning into a huge code point
  // through sign extension.
  char32_t ADecimal = char32_t(uint8_t(FormatSettings().DecimalSeparator));
  // Key is a reference, so either "," or "." leaves here as the locale's separator and the caller
  // goes on with the replaced character.
  if (Key == U',' || Key == U'.') Key = ADecimal;
  if ((Key >= U'0' && Key <= U'9') || Key == U'+' || Key == U'-') return true;
  if (Key == ADecimal && ValueType() == vtFloat) return true;
  return IsValidCharAccepted(Key);
}

// ================================================================ view info

TqcEditPaintInfo TqcSpinEditViewInfo::GetPaintInfo() const {
  // A fresh snapshot is built on each call, with the buttons copied by value, so the drawing
  // routines work on data that is independent of this object.
  TqcEditPaintInfo AInfo;
  AInfo.BackgroundColor = BackgroundColor();
  AInfo.Bounds = Bounds;
  TRect AInner = Bounds;
  qcApplyRectBorders(AInner, BorderExtent);
  AInfo.InnerRect = AInner;
  AInfo.BorderExtentRect = AInner;
  AInfo.Edges = Edges;
  AInfo.BorderStyle = EditBorderStyle;
  AInfo.Transparent = Transparent;
  AInfo.Shadow = Shadow;
  AInfo.NativeStyle = NativeStyle;
  for (const auto& AButton : ButtonsInfo) AInfo.Buttons.push_back(*AButton);
  AInfo.Position = Position;
  AInfo.ArrowSize = ArrowSize;
  AInfo.SeparatorFrom = SeparatorFrom;
  AInfo.SeparatorTo = SeparatorTo;
  return AInfo;
}

void TqcSpinEditViewInfo::Paint(TqcCanvas& ACanvas) {
  TqcCustomTextEditViewInfo::Paint(ACanvas);
  // The separator is drawn after the base has painted, so it lies on top.
  DrawSpinEditSeparator(ACanvas, GetPaintInfo());
}

void TqcSpinEditViewInfo::Assign(const TqcContainerViewInfo& Source) {
  TqcCustomTextEditViewInfo::Assign(Source);
  auto* ASource = dynamic_cast<const TqcSpinEditViewInfo*>(&Source);
  // A source of another class has no spin layout to give, so the fields below keep their values.
  if (!ASource) return;
  Position = ASource->Position;
  ArrowSize = ASource->ArrowSize;
  SeparatorFrom = ASource->SeparatorFrom;
  SeparatorTo = ASource->SeparatorTo;
}

void TqcSpinEditViewInfo::Offset(int DX, int DY) {
  TqcCustomTextEditViewInfo::Offset(DX, DY);
  // The separator ends are stored as coordinates and must move with the rest. ArrowSize is a size
  // and Position an enum, so neither needs shifting.
  SeparatorFrom = TPoint{SeparatorFrom.X + DX, SeparatorFrom.Y + DY};
  SeparatorTo = TPoint{SeparatorTo.X + DX, SeparatorTo.Y + DY};
}

void TqcSpinEditViewInfo::DrawButton(TqcCanvas& ACanvas, int AIndex) {
  if (AIndex < 0 || AIndex >= ButtonCount()) return;
  // Themed or not, the spin routines draw the button: the theme's spin parts
  // are not the push buttons the other editors use.
  const TqcEditButtonViewInfo& AButton = *Buttons(AIndex);
  DrawButtonBorder(ACanvas, AIndex, GetEditButtonDrawStyle(AButton), AButton.Bounds);
}

void TqcSpinEditViewInfo::DrawButtonBorder(TqcCanvas& ACanvas, int AIndex, TqcEditButtonStyle AStyle, TRect R) {
  DrawSpinButtonBorder(ACanvas, GetPaintInfo(), AIndex, AStyle, R);
}

void TqcSpinEditViewInfo::DrawButtonContent(TqcCanvas& ACanvas, int AIndex, TColor AFillColour,
                                            TColor AContentColour, const TRect& R) {
  DrawSpinButtonContent(ACanvas, GetPaintInfo(), AIndex, AFillColour, AContentColour, R);
}

// ================================================================ view data

int TqcSpinEditViewData::GetSpinButtonWidth(TqcCanvas* ACanvas, TqcEditButtonStyle AStyle) const {
  // This height stands in when there is no canvas or font to measure with.
  int AHeight = 13;
  TFont* AFont = Style() ? Style()->Font() : nullptr;
  if (ACanvas && AFont) {
    ACanvas->SetFont(AFont);
    AHeight = ACanvas->TextHeight("Zg");
  }
  // The width follows the font: a text height of 13 with a frame of at most 2 gives 6 + 4 + 2 =
  // 12.
  return AHeight / 2 + 4 + std::max(qcGetEditButtonFrameWidth(AStyle), 2);
}

void TqcSpinEditViewData::CalculateButtonBounds(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, TRect& R,
                                                int AIndex) {
  auto* AProperties = dynamic_cast<TqcCustomSpinEditProperties*>(Properties());
  // Only the first four buttons belong to the spin layout. Any further button is placed by the
  // base class.
  int ACount = std::min(AViewInfo->ButtonCount(), 4);
  if (!AProperties || AIndex >= 4) {
    TqcCustomTextEditViewData::CalculateButtonBounds(ACanvas, AViewInfo, R, AIndex);
    return;
  }
  // The buttons are placed once, at the first (the last) button; the others
  // take their places.
  if (AIndex == ACount - 1) {
    const TRect AArea = R;
    TqcSpinEditButtonsPosition APosition = AProperties->SpinButtons()->Position();
    // W is the width of a main button and WL that of a fast one, half as wide again: 12 gives 18.
    int W = GetSpinButtonWidth(ACanvas, AViewInfo->Buttons(AIndex)->Style), WL = W * 3 / 2;
    bool AFast = ACount >= 4;
    // Clearing first leaves the fast slots empty when there are only two buttons, instead of
    // keeping an earlier layout.
    for (TRect& ARect : FLayout) ARect = TRect();
    int L = R.Left, Rt = R.Right, T = R.Top, B = R.Bottom;
    switch (APosition) {
      case sbpVert: {
        // Places are taken from the right edge inward. For an area from 0 to 100 with W 12 and WL
        // 18, the fast increase gets 82 to 100, the stacked pair 70 to 82 and the fast decrease 52
        // to 70, which leaves 0 to 52 for the text.
        if (AFast) {
          FLayout[3] = TRect(Rt - WL, T, Rt, B);
          Rt -= WL;
        }
        // With an odd height the lower half gets the extra pixel: 21 splits into 10 above and 11
        // below.
        int AMiddle = T + (B - T) / 2;
        FLayout[1] = TRect(Rt - W, T, Rt, AMiddle);
        FLayout[0] = TRect(Rt - W, AMiddle, Rt, B);
        Rt -= W;
        if (AFast) {
          FLayout[2] = TRect(Rt - WL, T, Rt, B);
          Rt -= WL;
        }
        break;
      }
      case sbpHorzRight:
        if (AFast) {
          FLayout[3] = TRect(Rt - WL, T, Rt, B);
          Rt -= WL;
        }
        // Decrease stands left of increase: in an area from 0 to 100 with W 12 and no fast buttons
        // they get 76 to 88 and 88 to 100.
        FLayout[1] = TRect(Rt - W, T, Rt, B);
        FLayout[0] = TRect(Rt - 2 * W, T, Rt - W, B);
        Rt -= 2 * W;
        if (AFast) {
          FLayout[2] = TRect(Rt - WL, T, Rt, B);
          Rt -= WL;
        }
        break;
      default:
        // Here the places are taken from both edges, so L moves as well. With 0 to 100, W 12 and
        // WL 18, the decreasing buttons fill 0 to 30, the increasing ones 70 to 100, and the text
        // keeps 30 to 70.
        if (AFast) {
          FLayout[2] = TRect(L, T, L + WL, B);
          L += WL;
          FLayout[3] = TRect(Rt - WL, T, Rt, B);
          Rt -= WL;
        }
        FLayout[0] = TRect(L, T, L + W, B);
        L += W;
        FLayout[1] = TRect(Rt - W, T, Rt, B);
        Rt -= W;
        break;
    }
    // What does not fit in the editor is cut off; the text keeps what is left.
    R = TRect(std::clamp(L, AArea.Left, AArea.Right), T, std::clamp(Rt, AArea.Left, AArea.Right), B);
    // In a narrow editor the two sides can cross: a width of 20 with W 12 gives a left of 12 and a
    // right of 8. The text area then becomes empty instead of negative.
    if (R.Right < R.Left) R.Right = R.Left;
  }
  TqcEditButtonViewInfo* AInfo = AViewInfo->Buttons(AIndex);
  TqcSpinEditButtonsPosition APosition = AProperties->SpinButtons()->Position();
  // The even indices are the decreasing buttons, which stand left of the text in this position
  // only.
  AInfo->LeftAlignment = APosition == sbpHorzLeftRight && (AIndex == 0 || AIndex == 2);
  AInfo->Bounds = FLayout[AIndex];
  TRect AVisible;
  TRect AArea = EditBounds;
  // VisibleBounds is the part inside the editor, while Bounds keeps the full rectangle. Without
  // any overlap it is set to empty.
  if (!IntersectRect(AVisible, AInfo->Bounds, AArea)) AVisible = TRect();
  AInfo->VisibleBounds = AVisible;
}

void TqcSpinEditViewData::CalculateButtonsViewInfo(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                                   TMouseButton AButton, TShiftState AShift,
                                                   TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
  // The base has to run first, because the code below overrides button states and reads button
  // bounds.
  TqcCustomTextEditViewData::CalculateButtonsViewInfo(ACanvas, ABounds, P, AButton, AShift, AViewInfo,
                                                      AIsMouseEvent);
  auto* ASpin = dynamic_cast<TqcSpinEditViewInfo*>(AViewInfo);
  auto* AProperties = dynamic_cast<TqcCustomSpinEditProperties*>(Properties());
  if (!ASpin || !AProperties) return;
  TqcSpinEditButtonsPosition APosition = AProperties->SpinButtons()->Position();
  ASpin->Position = APosition;
  TqcLookAndFeel* ALookAndFeel = Style() ? Style()->LookAndFeel() : nullptr;
  const bool AThemed = ALookAndFeel && AreVisualStylesMustBeUsed(ALookAndFeel->NativeStyle(), totSpin);
  for (int i = 0; i < ASpin->ButtonCount(); ++i) {
    TqcEditButtonViewInfo* AInfo = ASpin->Buttons(i);
    // A key that steps shows its button pressed while it acts.
    if (Enabled && PressedState == i + 1 && AInfo->State != ebstPressed) AInfo->State = ebstPressed;
    AInfo->ThemedPart = AInfo->ThemedState = 0;
    AInfo->IsTransparentBackground = false;
    if (AThemed && i < 4) {
      AInfo->ThemedPart = qcSpinEditDetail::ThemedPart(APosition, i);
      // The themed state is read after the override above, so a button pressed by key also gets
      // the pressed look from the theme.
      AInfo->ThemedState = qcSpinEditDetail::ThemedState(AInfo->State);
    }
  }
  ASpin->ArrowSize = TSize{0, 0};
  ASpin->SeparatorFrom = ASpin->SeparatorTo = TPoint{0, 0};
  // With fewer than two buttons there is no pair to separate; the zeroed arrow size and separator
  // stand.
  if (ASpin->ButtonCount() < 2) return;
  const TRect ADecrease = ASpin->Buttons(0)->Bounds, AIncrease = ASpin->Buttons(1)->Bounds;
  int AFrame = qcGetEditButtonFrameWidth(ASpin->Buttons(0)->Style);
  // The arrows follow the button's width, so the halves of a vertical pair
  // show arrows as large as a horizontal button's.
  int AContent = std::max(ADecrease.Width() - AFrame, 0);
  ASpin->ArrowSize = GetArrowSize(TSize{AContent, AContent}, APosition == sbpVert ? adUp : adLeft);
  // The separator runs between the two main buttons: upright when they stand side by side, level
  // when they are stacked. With sbpHorzLeftRight the text lies between them, so the points stay
  // zero. The "- 1" is there because a rectangle's far edge is exclusive.
  if (APosition == sbpHorzRight) {
    ASpin->SeparatorFrom = TPoint{ADecrease.Right, ADecrease.Top};
    ASpin->SeparatorTo = TPoint{ADecrease.Right, ADecrease.Bottom - 1};
  } else if (APosition == sbpVert) {
    ASpin->SeparatorFrom = TPoint{AIncrease.Left, AIncrease.Bottom};
    ASpin->SeparatorTo = TPoint{AIncrease.Right - 1, AIncrease.Bottom};
  }
}

// ================================================================ the editor

const TClassInfo& TqcCustomSpinEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomSpinEdit> p;
    return p.Build("TqcCustomSpinEdit", &TqcCustomMaskEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomSpinEdit::TqcCustomSpinEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomMaskEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcSpinEditProperties>()) {}

TqcCustomSpinEdit::TqcCustomSpinEdit(TComponent* AOwner, bool AIsInplace,
                                     TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomMaskEdit(AOwner, AIsInplace, APropertiesClass) {}

TqcCustomSpinEdit::~TqcCustomSpinEdit() {
  // The handler captures this, so it is detached before the members are destroyed.
  if (FTimer) FTimer->OnTimer = nullptr;
}

double TqcCustomSpinEdit::GetIncrement(int AKind) const {
  TqcCustomSpinEditProperties* AProperties = ActiveProperties();
  // The comparison depends on both fast kinds being numbered after the two plain ones.
  double AIncrement = AKind >= sikFastDown ? AProperties->LargeIncrement() : AProperties->Increment();
  // An integer editor rounds the step before giving it a sign: an increment of 1.6 steps by 2
  // upwards and by -2 downwards.
  if (AProperties->ValueType() == vtInt) AIncrement = std::nearbyint(AIncrement);
  return AKind == sikDown || AKind == sikFastDown ? -AIncrement : AIncrement;
}

// Read from the current text, so it also reflects typing that has not been posted yet.
Variant TqcCustomSpinEdit::GetValue() { return ActiveProperties()->TextToValue(Text()); }

void TqcCustomSpinEdit::SetValue(const Variant& AValue) {
  TqcCustomSpinEditProperties* AProperties = ActiveProperties();
  const Variant& V = AValue.Deref();
  // Empty input becomes Null, and text goes through TextToValue, so unreadable text ends as the
  // minimum instead of an exception. Other kinds that cannot be converted throw.
  if (qcSpinEditDetail::IsEmptyValue(V)) SetEditValue(Variant::Null());
  else if (qcVarIsString(V)) SetEditValue(AProperties->TextToValue(VarToStr(V)));
  else if (qcVarIsNumeric(V) || qcVarIsDate(V)) SetEditValue(AProperties->NumberToValue(V.AsDouble()));
  else throw EConvertError(qcGetResourceString(sqcEditNumericValueConvertError));
}

bool TqcCustomSpinEdit::StepNumber(double AValue, double AIncrement, bool AUp, double& ANew) const {
  TqcCustomSpinEditProperties* AProperties = ActiveProperties();
  double AMin = AProperties->MinValue(), AMax = AProperties->MaxValue();
  // Equal bounds mean no range, so the step is simply added.
  if (AMin == AMax) {
    ANew = AValue + AIncrement;
  } else if (AValue < AMin) {
    // From outside the range, only a step towards it is allowed, and it lands on the bound
    // whatever the increment. With a range of 10 to 20, stepping up from 3 gives 10, and stepping
    // down from 3 is refused.
    if (!AUp) return false;
    ANew = AMin;
  } else if (AValue > AMax) {
    if (AUp) return false;
    ANew = AMax;
  } else {
    ANew = AValue + AIncrement;
    if (ANew > AMax || ANew < AMin) {
      // A step that would cross a bound is either refused or cut to it: with a range of 10 to 20,
      // 18 plus 5 gives 20 only if IsOnBoundStop() agrees.
      if (!IsOnBoundStop()) return false;
      ANew = ANew > AMax ? AMax : AMin;
    }
  }
  // Keeps the result within what TryTextToNumber can read back for an integer editor.
  if (AProperties->ValueType() == vtInt) ANew = std::clamp(ANew, double(INT_MIN), double(INT_MAX));
  // Refuses a sum that overflowed to infinity, such as 1e308 + 1e308.
  return std::isfinite(ANew);
}

bool TqcCustomSpinEdit::ApplySteppedText(const String& AText) {
  // A read-only editor never steps, also after its text was changed.
  if (ActiveProperties()->ReadOnly() || !DoEditing()) return false;
  IqcInnerTextEdit* AInner = InnerTextEdit();
  if (!AInner) return false;
  String AOld = AInner->GetText();
  // Unchanged text counts as no step, so stepping while already on a bound neither marks the
  // editor modified nor posts.
  if (AText == AOld) return false;
  // Lengths are counted with Utf8Length instead of bytes, to match the selection's units.
  int AOldCount = int(Utf8Length(AOld));
  int AStart = AInner->GetSelStart(), ALength = AInner->GetSelLength();
  bool AAllSelected = AOldCount > 0 && AStart == 0 && ALength >= AOldCount;
  // Changing the text can run user handlers that destroy the editor. After each such call the
  // watch is asked before any member is touched again.
  TqcDestroyWatch AWatch(this);
  {
    // The flag covers only the text change; the scope restores it even if a handler throws.
    TqcEditFlagScope AFlag(FInternalChange, true);
    AsUserAction([&] { InternalSetDisplayValue(Variant(AText)); });
  }
  if (AWatch.Gone()) return true;
  // A number keeps the selection the user had (all of it when all was
  // selected); another text gets the caret at its end.
  int ACount = int(Utf8Length(AInner->GetText()));
  double ANumber = 0;
  if (AAllSelected) {
    SetInnerSelection(0, ACount);
  } else if (ActiveProperties()->TryTextToNumber(AText, ANumber) || IsMasked()) {
    // The old selection is cut to the new text. If the last digit of "100" was selected and the
    // text becomes "99", start 2 stays and the length drops to 0.
    int AKeptStart = std::min(AStart, ACount);
    SetInnerSelection(AKeptStart, std::min(ALength, ACount - AKeptStart));
  } else {
    SetInnerSelection(ACount, 0);
  }
  SetEditModified(true);
  // Posting needs all three conditions, tested in this order, so validation does not run unless
  // posting is wanted and possible. Validation can run handlers too, hence the second look at the
  // watch.
  if (ActiveProperties()->ImmediatePost && CanPostEditValue() && ValidateEdit(true)) {
    if (AWatch.Gone()) return true;
    PostEditValue();
  }
  return true;
}

bool TqcCustomSpinEdit::DoIncrement(int AKind) {
  TqcCustomSpinEditProperties* AProperties = ActiveProperties();
  Variant AValue = GetValue();
  // An empty editor steps from zero. Unreadable text has already become the minimum in GetValue,
  // so the step starts there. The result tells whether the text was changed.
  double ACurrent = qcSpinEditDetail::IsEmptyValue(AValue) ? 0.0 : AValue.AsDouble();
  double ANew = 0;
  if (!StepNumber(ACurrent, GetIncrement(AKind), AKind == sikUp || AKind == sikFastUp, ANew)) return false;
  return ApplySteppedText(AProperties->NumberToText(ANew));
}

void TqcCustomSpinEdit::SetPressedState(uint8_t AState) {
  // Only stores the state and does not repaint; callers refresh the container where they need it.
  if (FPressedState == AState) return;
  FPressedState = AState;
}

void TqcCustomSpinEdit::StopTracking() {
  if (FTimer) {
    FTimer->SetEnabled(false);
    // Detached before the timer is released, so no late tick can reach the handler.
    FTimer->OnTimer = nullptr;
    FTimer.reset();
  }
  // Remembered before the state is cleared, so that the refresh happens only when a button was
  // shown pressed.
  bool AWasPressed = FPressedState != 0;
  SetPressedState(0);
  // HandleAllocated is tested first because asking for Handle would create a window. Capture is
  // released only when this editor holds it.
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  if (AWasPressed) ShortRefreshContainer(false);
}

void TqcCustomSpinEdit::TimerHandler(TObject* Sender) {
  (void)Sender;
  if (!FTimer) return;
  // The first tick ends the long initial wait; later ticks find the short interval already set.
  if (FTimer->Interval() != qcSpinEditDetail::kRepeatInterval) FTimer->SetInterval(qcSpinEditDetail::kRepeatInterval);
  if (FPressedState != 0) DoIncrement(FPressedState - 1);
}

void TqcCustomSpinEdit::DoButtonDown(int AIndex) {
  // Button indices 0 to 3 double as increment kinds, so the index can go straight to DoIncrement.
  // Further buttons are the base's business.
  if (AIndex < 0 || AIndex > sikFastUp) {
    TqcCustomMaskEdit::DoButtonDown(AIndex);
    return;
  }
  // Set before the step, so a repaint caused by the step shows the button down, and so a handler
  // that stops tracking meanwhile can be noticed below.
  SetPressedState(uint8_t(AIndex + 1));
  TqcDestroyWatch AWatch(this);
  DoIncrement(AIndex);
  // No repeat starts if the step destroyed the editor, ended the press, or the editor is
  // read-only.
  if (AWatch.Gone() || FPressedState == 0 || ActiveProperties()->ReadOnly()) return;
  FTimer = std::make_unique<TTimer>(nullptr);
  // The timer stays off until its interval and handler are in place, and is started last.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(qcSpinEditDetail::kFirstRepeatInterval);
  FTimer->OnTimer = [this](TObject* Sender) { TimerHandler(Sender); };
  FTimer->SetEnabled(true);
}

void TqcCustomSpinEdit::DoButtonUp(int AIndex) {
  TqcCustomMaskEdit::DoButtonUp(AIndex);
  StopTracking();
}

void TqcCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch AWatch(this);
  TqcCustomMaskEdit::MouseUp(Button, Shift, X, Y);
  // Covers a release after which tracking is still running. When DoButtonUp has already stopped
  // it, both tests fail and nothing is done twice.
  if (!AWatch.Gone() && Button == mbLeft && (FTimer || FPressedState != 0)) StopTracking();
}

void TqcCustomSpinEdit::DoExit() {
  // Repeating ends before the base handles the loss of focus, so no tick steps an editor that is
  // being left.
  StopTracking();
  TqcCustomMaskEdit::DoExit();
}

void TqcCustomSpinEdit::InitializeViewData(TqcCustomEditViewData* AViewData) {
  TqcCustomMaskEdit::InitializeViewData(AViewData);
  // Hands the pressed state to the view data, where CalculateButtonsViewInfo turns it into the
  // button's look.
  if (auto* ASpin = dynamic_cast<TqcSpinEditViewData*>(AViewData)) ASpin->PressedState = FPressedState;
}

int TqcCustomSpinEdit::GetKeyIncrementKind(Word Key, TShiftState Shift) const {
  // -1 means "not a stepping key". With UseCtrlIncrement on, plain arrows and page keys therefore
  // continue to the base handling.
  if (ActiveProperties()->UseCtrlIncrement() && !(Shift & ssCtrl)) return -1;
  switch (Key) {
    case VK_UP: return sikUp;
    case VK_DOWN: return sikDown;
    case VK_PRIOR: return sikFastUp;
    case VK_NEXT: return sikFastDown;
    default: return -1;
  }
}

void TqcCustomSpinEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (InternalKeyProcessing) return;
  int AKind = GetKeyIncrementKind(Key, Shift);
  if (AKind >= 0) {
    // A mouse press that is still repeating is ended first, so its timer cannot go on stepping
    // with the key's kind.
    if (FTimer) StopTracking();
    SetPressedState(uint8_t(AKind + 1));
    // Refreshed before the step, so the button looks pressed even when the step is refused at a
    // bound.
    ShortRefreshContainer(false);
    TqcDestroyWatch AWatch(this);
    DoIncrement(AKind);
    if (AWatch.Gone()) return;
    // The key is used up whether or not the value changed, so an arrow at a bound does not move on
    // to the host.
    Key = 0;
    return;
  }
  if (FPressedState != 0 || FTimer) StopTracking();
  // Without CanEdit the keys that change the text are the host's.
  bool AEditingKey = Key == VK_DELETE || (Key == VK_INSERT && (Shift & ssShift));
  if (AEditingKey && !ActiveProperties()->CanEdit()) {
    PassKeyToContainer(Key, Shift);
    return;
  }
  TqcCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

void TqcCustomSpinEdit::DoEditKeyUp(Word& Key, TShiftState Shift) {
  // A pressed state without a timer is treated as coming from a key. While a timer exists the
  // mouse is holding the button, and releasing a key must not end that.
  if (FPressedState != 0 && !FTimer) {
    SetPressedState(0);
    ShortRefreshContainer(false);
  }
  TqcCustomMaskEdit::DoEditKeyUp(Key, Shift);
}

void TqcCustomSpinEdit::DoEditKeyPress(char32_t& Key) {
  if (InternalKeyProcessing) return;
  // This call may replace Key with the locale's decimal separator, so it has to come before the
  // base receives the character. A refused character is zeroed to stop it from going further.
  if (!ActiveProperties()->IsTypedCharAccepted(Key)) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  TqcCustomMaskEdit::DoEditKeyPress(Key);
}

bool TqcCustomSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // The base has first claim on the wheel; the value steps only if it did not handle it.
  if (TqcCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (WheelDelta == 0) return false;
  if (IsInplace() && !ActiveProperties()->InplacePostFlag()) return false;
  // The step's result is ignored on purpose of the return below: the wheel counts as handled even
  // at a bound.
  DoIncrement(WheelDelta > 0 ? sikUp : sikDown);
  return true;
}

void TqcCustomSpinEdit::ValidateValueBounds() {
  TqcCustomSpinEditProperties* AProperties = ActiveProperties();
  double AValue = 0;
  // Text that is not a number, including blank text, is left alone here.
  if (!AProperties->TryTextToNumber(Text(), AValue)) return;
  double AMin = AProperties->MinValue(), AMax = AProperties->MaxValue();
  if (AValue >= AMin && AValue <= AMax) return;
  // Uses the same path as a step, so a read-only editor is left unchanged and a correction counts
  // as a modification. With a range of 0 to 100, "150" becomes "100".
  ApplySteppedText(AProperties->NumberToText(std::clamp(AValue, AMin, AMax)));
}

void TqcCustomSpinEdit::PropertiesChanged(TObject* Sender) {
  TqcDestroyWatch AWatch(this);
  TqcCustomMaskEdit::PropertiesChanged(Sender);
  if (AWatch.Gone() || IsEditorDestroying()) return;
  // The text is checked against changed bounds only while the user is in the middle of an edit:
  // focused and with unsaved changes.
  if (EditModified() && IsEditFocused()) CheckValueBounds();
}

// ================================================================ published editor

const TClassInfo& TqcSpinEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcSpinEdit;
    TPublisher<T> p;
    qcPublishMaskEditControl<T, TqcSpinEditProperties>(p);
    // Value() is not const because it reads through the live editor, so the getter has to cast the
    // const away.
    p.Var("Value", [](const T& E) { return const_cast<T&>(E).Value(); },
          [](T& E, const Variant& V) { E.SetValue(V); });
    p.StoredWhen([](const T& E) {
      Variant V = const_cast<T&>(E).Value();
      // Zero is what the constructor sets, so it does not need to be written out. The empty test
      // comes first because AsDouble needs a value.
      return !qcSpinEditDetail::IsEmptyValue(V) && V.AsDouble() != 0;
    });
    return p.Build("TqcSpinEdit", &TqcCustomSpinEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcSpinEdit::TqcSpinEdit(TComponent* AOwner, bool AIsInplace) : TqcCustomSpinEdit(AOwner, AIsInplace) {
  // A published editor starts at 0 rather than Null.
  SetValue(Variant(0));
}

void TqcSpinEdit::SetProperties(TqcSpinEditProperties* Value) {
  // The settings are copied, so the caller keeps its object. Null is ignored, and so is any
  // assignment while a repository item supplies the properties.
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeSpinEdit() {
  qcRegisterEditProperties<TqcSpinEditProperties>("TqcSpinEditProperties", "SpinEdit|Represents a spin editor");
}

void qcFinalizeSpinEdit() {
  // Called during shutdown, where an escaping exception would have no one to handle it, so
  // failures end here.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcSpinEditProperties>());
  } catch (...) {
  }
}
