// The calculator edit: a popup edit whose popup is the keypad. While the popup
// is open the edit's text is the keypad's display; Escape gives the text back
// as it was, any other way of closing keeps what was computed and takes it as
// the edit value.
#include <algorithm>
#include <cmath>

#include "controls/qcVariants.h"
#include "editors/qcCalc.h"
#include "editors/qcCurrencyEdit.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/SysUtils.h"

namespace qcCalcEditDetail {

// A value as a finite number; false for texts that are none, arrays, NaN.
bool VariantToNumber(const Variant& AValue, long double& ANumber) {
  const Variant& V = AValue.Deref();
  // An empty value is no number here, so Value gives 0 for it through its own fallback.
  if (qcNumberEditText::IsEmptyValue(V)) return false;
  // Strings go through the keypad's own parser, so the locale's separator applies and extended
  // precision is kept. The other types pass through a double.
  if (qcVarIsString(V)) return qcCalcTextToValue(VarToStr(V), ANumber);
  if (!qcVarIsNumeric(V) && !qcVarIsDate(V) && V.VType() != varCurrency) return false;
  // A conversion that raises counts as no number, so reading Value or drawing the edit does not
  // fail on an odd variant.
  try {
    ANumber = V.AsDouble();
  } catch (const Exception&) {
    return false;
  }
  return std::isfinite(ANumber);
}

}  // namespace qcCalcEditDetail


// ================================================================ popup keypad

TqcPopupCalculator::TqcPopupCalculator(TqcCustomCalcEdit* AEdit) : TqcCustomCalculator(nullptr), FEdit(AEdit) {
  // The keypad has no owner component: the edit holds it in a unique_ptr and frees it, so FEdit
  // outlives it.
  FIsPopup = true;
  // the popup is as large as the font makes the keypad
  SetAutoFontSize(false);
  SetVisible(false);
  // HidePopup ends here and accepts the result. Escape does not come this way; KeyDown calls
  // CloseCalculator(false) itself.
  OnHidePopup = [this](TObject*) {
    if (FEdit) FEdit->CloseCalculator(true);
  };
}

// Falls back step by step: without a style the keypad's own painter, with a native look that
// look's painter, then the painter matching the popup's border, and for other borders the style's
// look and feel if it has one.
TqcLookAndFeelPainterClass TqcPopupCalculator::GetPainterClass() {
  TqcCustomEditStyle* AStyle = FEdit ? FEdit->EditStyle() : nullptr;
  if (!AStyle) return TqcCustomCalculator::GetPainterClass();
  TqcLookAndFeel* ALookAndFeel = AStyle->LookAndFeel();
  if (ALookAndFeel && ALookAndFeel->NativeStyle()) return ALookAndFeel->GetPainter();
  switch (AStyle->PopupBorderStyle()) {
    case epbsSingle: return qcPainter<TqcUltraFlatLookAndFeelPainter>();
    case epbsFrame3D: return qcPainter<TqcStandardLookAndFeelPainter>();
    case epbsFlat: return qcPainter<TqcFlatLookAndFeelPainter>();
    default: return ALookAndFeel ? ALookAndFeel->GetPainter() : TqcCustomCalculator::GetPainterClass();
  }
}

String TqcPopupCalculator::GetDisplayText() { return FEdit ? FEdit->Text() : String(); }

// The edit may refuse the text, when read-only for instance, and nothing is reported back. The
// keypad then goes on with the text that is still there, since it reads the display from the edit.
void TqcPopupCalculator::SetDisplayText(const String& AValue) {
  if (FEdit) FEdit->SetTextFromCalculator(AValue);
}

// Takes the keys that close the popup or use the clipboard before the keypad sees them. Those it
// handles are set to 0 so that they are not processed further.
void TqcPopupCalculator::KeyDown(Word& Key, TShiftState Shift) {
  const bool AAlt = (Shift & ssAlt) != 0;
  // Has to come before the inherited handler, which maps Escape to the C button.
  if (FEdit && Key == VK_ESCAPE) {
    // the popup closes; it does not clear the keypad first
    Key = 0;
    FEdit->CloseCalculator(false);
    return;
  }
  // F4 and Alt with an up or down arrow close the popup and keep the result. F4 together with Alt
  // is left alone, as that is the system's key for closing a window.
  if (FEdit && ((Key == VK_F4 && !AAlt) || ((Key == VK_UP || Key == VK_DOWN) && AAlt))) {
    Key = 0;
    FEdit->CloseCalculator(true);
    return;
  }
  if (Key == VK_INSERT && (Shift & ssShift)) {
    Key = 0;
    PasteFromClipboard();
    return;
  }
  if (Key == VK_INSERT && (Shift & ssCtrl)) {
    Key = 0;
    CopyToClipboard();
    return;
  }
  const bool AEnter = Key == VK_RETURN && !AAlt;
  // The inherited call runs event handlers, which may destroy the keypad. After that no member may
  // be touched, so the watch is asked first.
  TqcDestroyWatch AWatch(this);
  TqcCustomCalculator::KeyDown(Key, Shift);  // Enter is equals
  if (AWatch.Gone() || !AEnter) return;
  Key = 0;
  // Closes only after equals has been worked out, so 2 + 3 Enter leaves 5 in the edit.
  HidePopup();
}

void TqcPopupCalculator::KeyPress(char32_t& Key) {
  // Noted beforehand, because the inherited handler gets Key by reference and may change it.
  const bool AEquals = Key == U'=';
  TqcDestroyWatch AWatch(this);
  TqcCustomCalculator::KeyPress(Key);
  // QuickClose applies to a typed "=" only; Enter closes from KeyDown regardless of it.
  if (AWatch.Gone() || !AEquals || !FEdit || !FEdit->ActiveProperties()->QuickClose()) return;
  HidePopup();
}

// ================================================================ properties

const TClassInfo& TqcCustomCalcEditProperties::StaticClassInfo() {
  // Built once on first use and linked to the parent's class information.
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCalcEditProperties> p;
    return p.Build("TqcCustomCalcEditProperties", &TqcCustomPopupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcCalcEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcCalcEditProperties;
    TPublisher<T> p;
    // These properties are inherited and published here by name.
    for (const char* AName : {"Alignment", "AutoSelect", "BeepOnError", "ButtonGlyph", "ImmediatePost", "ReadOnly",
                              "UseLeftAlignmentOnEditing"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    // The trailing 13 and 0 match the initial values of FPrecision and FQuickClose; change them
    // together.
    p.Int("Precision", &T::Precision, &T::SetPrecision, 13);
    p.Bool("QuickClose", &T::QuickClose, &T::SetQuickClose, 0);
    return p.Build("TqcCalcEditProperties", &TqcCustomCalcEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomCalcEditProperties::TqcCustomCalcEditProperties(TPersistent* AOwner) : TqcCustomPopupEditProperties(AOwner) {
  TqcEditPropertiesChangedLock ALock(*this);
  BeepOnError = true;
  // typed characters go into the edit; the keypad opens by its button or keys
  SetImmediateDropDown(false);
  SetImmediatePopup(false);
  SetPopupSizeable(false);
  SetPopupAutoSize(true);
  // The sizes stay 0 because the popup takes its size from the keypad, see
  // GetPopupWindowClientPreferredSize.
  SetPopupMinWidth(0);
  SetPopupMinHeight(0);
  SetPopupWidth(0);
  SetPopupHeight(0);
  // SetPrecision would do this, but it returns early for an unchanged value, so the initial
  // precision needs it here. 13 gives 15 characters: 13 digits, a sign and a separator, as in
  // "-1,234567890123".
  SetMaxLength(FPrecision + 2);
}

TqcCustomEditClass TqcCustomCalcEditProperties::ContainerClass() { return qcEditClass<TqcCalcEdit>(); }

void TqcCustomCalcEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomCalcEditProperties*>(Source);
  // A source of another class has no precision or quick close to offer, so the inherited method
  // deals with it alone.
  if (!ASource) {
    TqcCustomPopupEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomCalcEditProperties> AUpdate(*this);
  TqcCustomPopupEditProperties::Assign(Source);
  // Goes through the setter so that the maximum text length follows a changed precision.
  SetPrecision(ASource->FPrecision);
  FQuickClose = ASource->FQuickClose;
}

void TqcCustomCalcEditProperties::SetPrecision(int Value) {
  // Clamped before the comparison and the cast, since the field is one byte: 300 becomes 255,
  // where the bare cast would make it 44.
  Value = std::clamp(Value, 0, 255);
  if (FPrecision == Value) return;
  FPrecision = uint8_t(Value);
  TUpdateGuard<TqcCustomCalcEditProperties> AUpdate(*this);
  SetMaxLength(Value + 2);
  Changed();
}

// Turns text into what the edit stores: Null for blank text, otherwise a double. When it returns
// false AValue is left untouched.
bool TqcCustomCalcEditProperties::TextToEditValue(const String& AText, Variant& AValue) const {
  if (Trim(AText).empty()) {
    AValue = Variant::Null();
    return true;
  }
  long double ANumber = 0;
  if (!qcCalcTextToValue(AText, ANumber)) return false;
  // The parser works in long double, which may hold more than a double can. 1e400 may pass the
  // parser and become infinite here.
  const double ADouble = double(ANumber);
  if (!std::isfinite(ADouble)) return false;  // beyond what the value holds
  AValue = Variant(ADouble);
  return true;
}

void TqcCustomCalcEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  const Variant& V = AEditValue.Deref();
  // Empty values and strings are not reformatted, so a text that is no number stays visible as it
  // is.
  if (qcNumberEditText::IsEmptyValue(V) || qcVarIsString(V)) {
    TqcCustomPopupEditProperties::PrepareDisplayValue(AEditValue, DisplayValue, AEditFocused);
    return;
  }
  long double ANumber = 0;
  if (!qcCalcEditDetail::VariantToNumber(V, ANumber)) {
    // arrays, NaN: shown plainly, never raising
    DisplayValue = Variant(qcNumberEditText::PlainText(V));
    return;
  }
  // a number reads in the locale's format
  const Variant AText(FloatToStr(double(ANumber)));
  // While editing, the text must be one that TextToEditValue can read back, so the inherited
  // formatting is kept for the unfocused edit.
  if (AEditFocused) DisplayValue = AText;
  else TqcCustomPopupEditProperties::PrepareDisplayValue(AText, DisplayValue, AEditFocused);
}

void TqcCustomCalcEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  Error = false;
  // Null becomes an empty text, which TextToEditValue turns back into Null, so clearing the edit
  // is valid.
  const String AText = qcNumberEditText::IsEmptyValue(DisplayValue) ? String() : VarToStr(DisplayValue);
  Variant AValue;
  if (!TextToEditValue(AText, AValue)) {
    Error = true;
    ErrorText = GetValidateErrorText(evekGeneral);
  }
  // The inherited check still sees the text, not the converted value, and gets the verdict so far
  // in Error. The number replaces the text only after it has agreed.
  TqcCustomPopupEditProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (!Error) DisplayValue = AValue;
}

// Judges the text as it would be after the key, so typing over a selection is measured by the
// result. Key is changed in place, and DoEditKeyPress passes the changed key on.
bool TqcCustomCalcEditProperties::IsTypedCharValid(const String& AText, int ASelStart, int ASelLength,
                                                   char32_t& Key) const {
  const char ADecimal = FormatSettings().DecimalSeparator;
  if (Key == U',' || Key == U'.') Key = char32_t(uint8_t(ADecimal));
  const bool AAllowed = (Key >= U'0' && Key <= U'9') || Key == U'+' || Key == U'-' || Key == U'E' || Key == U'e' ||
                        Key == char32_t(uint8_t(ADecimal));
  if (!AAllowed) return false;
  String ARest;
  const String ANew = qcNumberEditText::TypedText(AText, ASelStart, ASelLength, String(1, char(Key)), ARest);
  // A lone minus is the start of a number but not one yet, so it is let through ahead of the
  // number test at the end.
  if (Key == U'-' && ARest.empty()) return true;
  const size_t AExponent = ANew.find_first_of("Ee");
  const size_t ADot = ANew.find(ADecimal);
  // Decimals end at the exponent, if there is one, so exponent digits are not counted as decimals.
  const size_t ADecimalsEnd = AExponent == String::npos ? ANew.size() : AExponent;
  if (ADot != String::npos && qcNumberEditText::CountDigits(ANew, ADot + 1, ADecimalsEnd) > FPrecision) return false;
  // The limit applies to the digits of the whole text: with precision 3, a 4 typed after "12,3" is
  // refused.
  if (qcNumberEditText::CountDigits(ANew, 0, ANew.size()) > FPrecision) return false;
  double AValue = 0;
  return qcCurrencyTextToValue(ANew, AValue);
}

// ================================================================ the editor

const TClassInfo& TqcCustomCalcEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomCalcEdit> p;
    return p.Build("TqcCustomCalcEdit", &TqcCustomPopupEdit::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomCalcEdit::TqcCustomCalcEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomPopupEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcCalcEditProperties>()) {
  // The listener list keeps a plain pointer to this edit, so each constructor's registration needs
  // the removal in the destructor.
  qcFormatController()->AddListener(this);
}

TqcCustomCalcEdit::TqcCustomCalcEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomPopupEdit(AOwner, AIsInplace, APropertiesClass) {
  qcFormatController()->AddListener(this);
}

TqcCustomCalcEdit::~TqcCustomCalcEdit() {
  qcFormatController()->RemoveListener(this);
  if (IsPopupControlHeld()) RestorePopupControlData();
  // The properties must let go of the keypad before it is freed, or they would keep a dangling
  // pointer. The comparison leaves a popup control alone that is not this edit's keypad.
  if (ActiveProperties() && FCalculator && ActiveProperties()->PopupControl() == FCalculator.get())
    ActiveProperties()->SetPopupControl(nullptr);
  FCalculator.reset();
}

void TqcCustomCalcEdit::BeforeDestruction() {
  TqcCustomPopupEdit::BeforeDestruction();
  if (ActiveProperties() && FCalculator && ActiveProperties()->PopupControl() == FCalculator.get())
    ActiveProperties()->SetPopupControl(nullptr);
}

// Creates the keypad on demand. Pasting needs it too, so it can exist without the popup ever
// having been opened.
TqcPopupCalculator* TqcCustomCalcEdit::NeedCalculator() {
  if (!FCalculator) FCalculator = std::make_unique<TqcPopupCalculator>(this);
  return FCalculator.get();
}

long double TqcCustomCalcEdit::Value() const {
  long double ANumber = 0;
  return qcCalcEditDetail::VariantToNumber(EditValue(), ANumber) ? ANumber : 0;
}

void TqcCustomCalcEdit::SetValue(long double AValue) {
  const double ADouble = double(AValue);
  // A value too large for a double, or NaN, is stored as Null rather than as an infinity.
  SetEditValue(std::isfinite(ADouble) ? Variant(ADouble) : Variant::Null());
}

// The keypad works by writing the edit's text, which a read-only edit refuses, so it does not open
// there.
bool TqcCustomCalcEdit::CanDropDown() { return !ActiveProperties()->ReadOnly() && TqcCustomPopupEdit::CanDropDown(); }

void TqcCustomCalcEdit::DoInitPopup() {
  TqcCustomCalcEditProperties* AProperties = ActiveProperties();
  TqcPopupCalculator* ACalculator = NeedCalculator();
  // Settings are copied on each opening, so changes to the properties or the style since the last
  // time take effect.
  ACalculator->SetBeepOnError(AProperties->BeepOnError);
  ACalculator->SetPrecision(AProperties->Precision());
  if (TqcCustomEditStyle* AStyle = EditStyle(); AStyle && AStyle->Font()) ACalculator->Font().Assign(AStyle->Font());
  ACalculator->LookAndFeel()->Assign(PopupControlsLookAndFeel());
  // After the font, because the popup keypad's button height is twice the text height.
  ACalculator->UpdateLayout();
  // Only on a real opening: a call while the popup is open would otherwise save the half-finished
  // sum as the text Escape brings back.
  if (!DroppedDown()) {
    // a new sum starts from the text as it stands
    ACalculator->ResetOperation();
    FSavedText = Text();
    FSavedModified = EditModified();
    FCancelled = false;
  }
  AProperties->SetPopupControl(ACalculator);
  TqcCustomPopupEdit::DoInitPopup();
}

// The keypad's size follows from its font in UpdateLayout, so DoInitPopup has to run before this
// gives the right answer.
TSize TqcCustomCalcEdit::GetPopupWindowClientPreferredSize() {
  if (!FCalculator) return TqcCustomPopupEdit::GetPopupWindowClientPreferredSize();
  return TSize{FCalculator->CalcWidth(), FCalculator->CalcHeight()};
}

TWinControl* TqcCustomCalcEdit::GetPopupFocusedControl() { return FCalculator.get(); }

void TqcCustomCalcEdit::CloseCalculator(bool AAccept) {
  if (!DroppedDown()) return;
  // Set before CloseUp, because PopupWindowClosed reads it. Closings that do not come through here
  // leave it false and so count as accepted.
  FCancelled = !AAccept;
  CloseUp(AAccept);
}

void TqcCustomCalcEdit::SetTextFromCalculator(const String& AText) {
  if (ActiveProperties()->ReadOnly() || !DoEditing()) return;
  AsUserAction([&] { InternalSetDisplayValue(Variant(AText)); });
}

// Settles the edit after the popup has gone: a cancelled sum is undone, any other is validated
// and, with ImmediatePost, posted. Several of these calls can run handlers that destroy the edit,
// hence the repeated checks of the watch.
void TqcCustomCalcEdit::PopupWindowClosed() {
  TqcDestroyWatch AWatch(this);
  TqcCustomPopupEdit::PopupWindowClosed();
  if (AWatch.Gone() || IsEditorDestroying()) return;
  // Copied and cleared at once, so the flag cannot carry over to the next closing.
  const bool ACancelled = FCancelled;
  FCancelled = false;
  if (ACancelled) {
    if (Text() != FSavedText) SetInnerText(FSavedText, false);
    // Restored after the text, so that writing the text cannot leave the edit marked as modified
    // when it was not before.
    SetEditModified(FSavedModified);
  } else {
    // The error text is no number and validation would refuse it, so a keypad closed in its error
    // state leaves 0.
    if (Text() == sqcCalcError) SetTextFromCalculator("0");
    if (AWatch.Gone()) return;
    if (EditModified()) {
      TqcEditChangeEventsLock ALock(this);
      if (ValidateEdit(false) && ActiveProperties()->ImmediatePost && CanPostEditValue()) {
        if (AWatch.Gone()) return;
        PostEditValue();
      }
      if (AWatch.Gone()) return;
      ALock.Release();
    }
  }
  if (AWatch.Gone()) return;
  if (ActiveProperties()->AutoSelect()) SelectAll();
  else if (IqcInnerTextEdit* AInner = InnerTextEdit()) {
    // The caret goes to the end. Selection positions count characters, not bytes, hence
    // Utf8Length.
    AInner->SetSelStart(int(Utf8Length(AInner->GetText())));
    AInner->SetSelLength(0);
  }
}

void TqcCustomCalcEdit::DoEditKeyPress(char32_t& Key) {
  // Control characters such as Backspace (8) and Ctrl+V (22) are not text to insert, so they skip
  // the number check.
  if (Key >= 32 && Key != 127 && InnerTextEdit()) {
    IqcInnerTextEdit* AInner = InnerTextEdit();
    if (!ActiveProperties()->IsTypedCharValid(AInner->GetText(), AInner->GetSelStart(), AInner->GetSelLength(), Key)) {
      Key = 0;
      if (ActiveProperties()->BeepOnError) MessageBeep(0);
      return;
    }
  }
  TqcCustomPopupEdit::DoEditKeyPress(Key);
}

void TqcCustomCalcEdit::PasteFromClipboard() {
  // Tested before the keypad is created, so a refused paste has no effect at all.
  if (ActiveProperties()->ReadOnly() || !CanModify()) return;
  // the keypad's paste: the currency sign goes, the rest must be a number
  TqcPopupCalculator* ACalculator = NeedCalculator();
  // Set first because the keypad rounds what it pastes: with precision 4 the text "3,14159"
  // becomes "3,142". A text that is no number raises EConvertError from PasteText.
  ACalculator->SetPrecision(ActiveProperties()->Precision());
  ACalculator->PasteFromClipboard();
}

void TqcCustomCalcEdit::FormatChanged() {
  if (FCalculator) FCalculator->LocaleChanged();
  // The text is rebuilt from the edit value only while the edit has no focus, so a text being
  // typed is not replaced under the user.
  if (!IsEditorDestroying() && !IsEditFocused() && InnerTextEdit()) SynchronizeDisplayValue();
}

// ================================================================ published editor

const TClassInfo& TqcCalcEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcCalcEdit;
    TPublisher<T> p;
    qcPublishMaskEditControl<T, TqcCalcEditProperties>(p);
    // Published as a double, so the extended precision of Value is narrowed here.
    p.Float("Value", TypeInfoDouble(), [](const T& E) { return double(E.Value()); },
            [](T& E, double V) { E.SetValue(V); });
    // Value is only another view of the edit value, so it is marked as not stored.
    p.StoredWhen([](const T&) { return false; });
    return p.Build("TqcCalcEdit", &TqcCustomCalcEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcCalcEdit::SetProperties(TqcCalcEditProperties* Value) {
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

void qcInitializeCalcEdit() {
  qcRegisterEditProperties<TqcCalcEditProperties>("TqcCalcEditProperties",
                           "CalcEdit|Represents an edit control with a dropdown calculator window");
}

void qcFinalizeCalcEdit() {
  // An exception here must not break off the rest of the shut-down, so it is swallowed.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcCalcEditProperties>());
  } catch (...) {
  }
}
