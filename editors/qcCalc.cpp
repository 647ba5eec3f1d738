/*
 * Turns mouse clicks, key codes and typed characters into button kinds and runs them all through
 * ButtonClick, which works a one-accumulator calculator. The number being entered is kept nowhere
 * but in the display text: each operation reads it back with ReadDisplay and writes its outcome
 * with ShowResult. FEntryState says whether the next digit starts a number, extends it or is
 * refused after an error, and FPendingOperation holds the operator waiting for its right operand.
 * The buttons live in one array indexed by kind, which layout, painting and hit testing share.
 */
#include "editors/qcCalc.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "controls/qcGraphics.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/SysUtils.h"

const char* const sqcCalcError = "Error";

namespace qcCalcDetail {

// One row per button kind. BuildButtons indexes the table by the kind's number, so a new kind
// needs its row at the same position, and a cell in one of the position tables below or its bounds
// stay empty.
struct TButtonFace {
  const char* Caption;
  TColor Color;
};
// In the order of TqcCalcButtonKind; "," stands for the locale's separator.
const TButtonFace kFaces[qcCalcButtonCount] = {
    {"Back", clMaroon}, {"CE", clMaroon}, {"C", clMaroon}, {"MC", clRed}, {"MR", clRed}, {"MS", clRed},
    {"M+", clRed},      {"0", clBlue},    {"1", clBlue},   {"2", clBlue}, {"3", clBlue}, {"4", clBlue},
    {"5", clBlue},      {"6", clBlue},    {"7", clBlue},   {"8", clBlue}, {"9", clBlue}, {"+/-", clBlue},
    {",", clBlue},      {"/", clRed},     {"*", clRed},    {"-", clRed},  {"+", clRed},  {"sqrt", clNavy},
    {"%", clNavy},      {"1/x", clNavy},  {"=", clRed}};

// The main block, row by row, left to right.
const TqcCalcButtonKind kMainBlock[4][5] = {{ckDigit7, ckDigit8, ckDigit9, ckDivide, ckSqrt},
                                            {ckDigit4, ckDigit5, ckDigit6, ckMultiply, ckPercent},
                                            {ckDigit1, ckDigit2, ckDigit3, ckSubtract, ckReciprocal},
                                            {ckDigit0, ckSign, ckDecimal, ckAdd, ckEquals}};
const TqcCalcButtonKind kMemoryColumn[4] = {ckMemoryClear, ckMemoryRecall, ckMemoryStore, ckMemoryAdd};

// Sizes follow the button height by truncating integer ratios, which give
// the default 47-pixel large buttons from 28-pixel ones.
int Scaled(int AValue, int ANumerator, int ADenominator) {
  // The product is formed in 64 bits so that a large size cannot overflow before the division. For
  // example 22 * 28 / 22 is 28 and 26 * 3 / 22 is 3.
  return int(int64_t(AValue) * ANumerator / ADenominator);
}

// Five button rows with a gap above, between and below them: for 22 the gap is 3 and the height (3
// + 22) * 5 + 3 = 128. It must stay the same formula as FCalcHeight in UpdateLayout, which
// searches with it.
int CalcHeightFor(int H) {
  int AGap = Scaled(H, 3, 22);
  return (AGap + H) * 5 + AGap;
}

bool IsArithmetic(TqcCalcButtonKind AKind) {
  return AKind == ckDivide || AKind == ckMultiply || AKind == ckSubtract || AKind == ckAdd;
}

// Maps typed characters, while KeyToKind maps key codes. One key press can arrive both ways, so a
// key must be in only one of the two tables or it would act twice.
TqcCalcButtonKind CharToKind(char32_t AKey, char ADecimal) {
  switch (AKey) {
    case U'/': return ckDivide;
    case U'*': return ckMultiply;
    case U'-': return ckSubtract;
    case U'+': return ckAdd;
    case U'%': return ckPercent;
    case U'=': return ckEquals;
    case U'@': return ckSqrt;
    case 8: return ckBack;
    default: break;
  }
  // Relies on the ten digit kinds standing in order in the enumeration.
  if (AKey >= U'0' && AKey <= U'9') return TqcCalcButtonKind(ckDigit0 + int(AKey - U'0'));
  // Goes through unsigned char so that a separator above 127 is not sign-extended into a different
  // code point.
  if (AKey == char32_t(static_cast<unsigned char>(ADecimal))) return ckDecimal;
  return ckNone;
}

TqcCalcButtonKind KeyToKind(Word AKey, TShiftState AShift) {
  const bool ACtrl = (AShift & ssCtrl) != 0;
  switch (AKey) {
    case VK_RETURN: return ckEquals;
    case VK_ESCAPE: return ckClear;
    case VK_DELETE: return ckClearEntry;
    case VK_F9: return ckSign;
    // Ctrl+C is left alone here because KeyPress receives it as character 3 and copies the
    // display. Without that test copying would also clear the calculation.
    case 'C': return ACtrl ? ckNone : ckClear;
    case 'R': return ACtrl ? ckMemoryRecall : ckReciprocal;
    case 'L': return ACtrl ? ckMemoryClear : ckNone;
    case 'M': return ACtrl ? ckMemoryStore : ckNone;
    case 'P': return ACtrl ? ckMemoryAdd : ckNone;
    default: return ckNone;
  }
}

}  // namespace qcCalcDetail

// Rewrites the text with a point as separator and lets strtold judge it. With a comma as the
// locale's separator "1,5" gives 1.5, while "1.5" and grouped digits such as "1 000" are refused.
// AValue is written only on success.
bool qcCalcTextToValue(const String& AText, long double& AValue) {
  // The syntax of the locale's float conversion, read at extended precision
  // so that no digit of the 18 shown is lost.
  const char ADecimal = FormatSettings().DecimalSeparator;
  String C;
  for (char Ch : Trim(AText)) {
    if (Ch == ADecimal) C += '.';
    else if (Ch == '.' && ADecimal != '.') return false;
    else if ((Ch >= '0' && Ch <= '9') || Ch == '+' || Ch == '-' || Ch == 'e' || Ch == 'E') C += Ch;
    else return false;
  }
  // The character filter has already kept out spellings strtold would take, such as "inf", "nan"
  // or hexadecimal numbers.
  if (C.empty()) return false;
  char* AEnd = nullptr;
  errno = 0;
  long double R = std::strtold(C.c_str(), &AEnd);
  // The end pointer catches texts that only begin as a number: "1e" is read as 1 and stops before
  // the "e". An overflow such as 1e5000 is caught by ERANGE, which is why errno is cleared first.
  if (AEnd != C.c_str() + C.size() || errno == ERANGE || !std::isfinite(R)) return false;
  AValue = R;
  return true;
}

TqcCustomCalculator::TqcCustomCalculator(TComponent* AOwner) : TqcControl(AOwner) {
  SetColor(clBtnFace);
  SetTabStop(true);
  BuildButtons();
}

void TqcCustomCalculator::BuildButtons() {
  using namespace qcCalcDetail;
  for (int I = 0; I < qcCalcButtonCount; ++I) {
    TqcCalcButton& B = FButtons[size_t(I)];
    B.Kind = TqcCalcButtonKind(I);
    B.Caption = kFaces[I].Caption;
    // The separator is copied into the caption, so a later change of locale has to go through
    // LocaleChanged. Parsing reads the settings afresh each time.
    if (B.Kind == ckDecimal) B.Caption = String(1, FormatSettings().DecimalSeparator);
    B.Color = kFaces[I].Color;
  }
  UpdateLayout();
  FPendingOperation = ckEquals;
  FEntryState = cesStart;
  FMemory = 0;
  UpdateMemoryButtons();
}

// Derives each measure from the button height H, then places the buttons. With automatic sizing H
// follows the client area and is never below 22; otherwise it is twice the text height. A text
// height of 13 gives H = 26, button width 33, gap 3, large width 56 and a keypad of 226 by 148.
void TqcCustomCalculator::UpdateLayout() {
  using namespace qcCalcDetail;
  int H = 22;
  if (FAutoFontSize) {
    int AWidth = ClientWidth(), AHeight = ClientHeight();
    // The width is turned into the height it would allow, so the tighter of the two directions
    // decides.
    int ATarget = std::min(AHeight, Scaled(AWidth, 131, 198));
    // Counting up from the default stops at the height closest to the
    // target: heights only grow, so the search ends within the client size.
    while (CalcHeightFor(H) < ATarget && std::abs(CalcHeightFor(H + 1) - ATarget) < std::abs(CalcHeightFor(H) - ATarget))
      ++H;
  } else {
    H = std::max(1, 2 * GetActiveCanvas()->TextHeight("0"));
  }
  FButtonHeight = H;
  FButtonWidth = Scaled(H, 28, 22);
  FHorzGap = FVertGap = Scaled(H, 3, 22);
  FLargeButtonWidth = Scaled(FButtonWidth, 17, 10);
  FBorderWidth = Scaled(H, 8, 22);
  FCalcHeight = (FVertGap + H) * 5 + FVertGap;
  // Six columns and their gaps, plus one more gap and 4 pixels that end up between the memory
  // column and the main block. For H = 22 the width is 196, the memory column ends at 31 and the
  // main block starts at 41.
  FCalcWidth = 6 * (FHorzGap + FButtonWidth) + 2 * FHorzGap + 4;

  const int ARight = FCalcWidth - FHorzGap;  // the main block's right edge
  for (int R = 0; R < 4; ++R) {
    int Y = FVertGap + (R + 1) * (H + FVertGap);
    FButtons[size_t(kMemoryColumn[R])].Bounds = TRect(FHorzGap, Y, FHorzGap + FButtonWidth, Y + H);
    for (int C = 0; C < 5; ++C) {
      // Columns are counted back from the right edge: for H = 22 that edge is 193, so column 4
      // starts at 165 and column 0 at 165 - 4 * 31 = 41.
      int X = ARight - FButtonWidth - (4 - C) * (FButtonWidth + FHorzGap);
      FButtons[size_t(kMainBlock[R][C])].Bounds = TRect(X, Y, X + FButtonWidth, Y + H);
    }
  }
  const TqcCalcButtonKind ATop[3] = {ckClear, ckClearEntry, ckBack};  // right to left
  for (int I = 0; I < 3; ++I) {
    int X = ARight - (I + 1) * FLargeButtonWidth - I * FVertGap;
    FButtons[size_t(ATop[I])].Bounds = TRect(X, FVertGap, X + FLargeButtonWidth, FVertGap + H);
  }
  Invalidate();
}

void TqcCustomCalculator::ResetOperation() {
  FEntryState = cesStart;
  FPendingOperation = ckEquals;
  FAccumulator = 0;
}

void TqcCustomCalculator::LocaleChanged() {
  FButtons[size_t(ckDecimal)].Caption = String(1, FormatSettings().DecimalSeparator);
  InvalidateButton(ckDecimal);
}

void TqcCustomCalculator::SetAutoFontSize(bool AValue) {
  if (FAutoFontSize == AValue) return;
  FAutoFontSize = AValue;
  UpdateLayout();
}

void TqcCustomCalculator::Resize() {
  TqcControl::Resize();
  // Without automatic sizing the layout depends on the font alone, so a new client size changes
  // nothing.
  if (FAutoFontSize) UpdateLayout();
}

void TqcCustomCalculator::FontChanged() {
  TqcControl::FontChanged();
  UpdateLayout();
}

void TqcCustomCalculator::FocusChanged() {
  TqcControl::FocusChanged();
  // The equals button is the one button drawn differently with focus, see ButtonState.
  InvalidateButton(ckEquals);
}

TqcLookAndFeelPainterClass TqcCustomCalculator::GetPainterClass() { return GetLookAndFeelPainter(); }

void TqcCustomCalculator::HidePopup() {
  if (OnHidePopup) OnHidePopup(this);
}

TqcCalcButtonKind TqcCustomCalculator::GetButtonKindAt(int X, int Y) const {
  for (const TqcCalcButton& B : FButtons)
    if (PtInRect(B.Bounds, TPoint{X, Y})) return B.Kind;
  // A point in a gap or outside the buttons belongs to none. ckNone is also the array's size, so
  // it must never be used as an index.
  return ckNone;
}

// FPrecision may be 0 to 255, but formatting and digit entry work with 2 to 18: a precision of 0
// counts as 2.
int TqcCustomCalculator::SignificantDigits() const { return std::clamp(int(FPrecision), 2, 18); }

// ---------------------------------------------------------------- operations

void TqcCustomCalculator::ResetOperands() {
  FEntryState = cesStart;
  SetDisplayValue(0);
  FPendingOperation = ckEquals;
}

// Begins a new entry only when the last one is finished; during an entry it does nothing. The "0"
// it writes lets the caller append: the separator makes "0," from it, and a digit replaces it.
void TqcCustomCalculator::StartNumber() {
  if (FEntryState != cesStart) return;
  FEntryState = cesEntering;
  SetDisplayText("0");
}

// The state stays until C or CE: ButtonClick answers other buttons by calling this again, which
// rewrites the text, beeps and raises OnError once more.
void TqcCustomCalculator::Error() {
  FEntryState = cesError;
  SetDisplayText(sqcCalcError);
  if (FBeepOnError) MessageBeep(0);
  if (OnError) OnError(this);
}

long double TqcCustomCalculator::DisplayValue() {
  if (FEntryState == cesError) return 0;
  String T = Trim(GetDisplayText());
  if (T.empty()) T = "0";
  long double V = 0;
  return qcCalcTextToValue(T, V) ? V : 0;
}

// Unlike DisplayValue, a text that is no number leads to the error state here, so callers must
// stop on false and leave the state as it is. An empty text counts as 0.
bool TqcCustomCalculator::ReadDisplay(long double& AValue) {
  AValue = 0;
  if (FEntryState == cesError) return true;
  String T = Trim(GetDisplayText());
  if (T.empty()) T = "0";
  if (qcCalcTextToValue(T, AValue)) return true;
  Error();
  return false;
}

void TqcCustomCalculator::SetDisplayValue(long double AValue) {
  // The display holds the rounded value, and later operations read that. At precision 13, 1 / 3 =
  // shows 0.3333333333333, and * 3 = then gives 0.9999999999999. An unchanged text is not written
  // again and raises no OnDisplayChange.
  String T = FloatToStrF(AValue, ffGeneral, SignificantDigits(), 0);
  if (T == GetDisplayText()) return;
  SetDisplayText(T);
  if (OnDisplayChange) OnDisplayChange(this);
}

bool TqcCustomCalculator::ShowResult(long double AValue) {
  if (!std::isfinite(AValue)) {
    Error();
    return false;
  }
  SetDisplayValue(AValue);
  return true;
}

void TqcCustomCalculator::UpdateMemoryButtons() {
  const bool AGrayed = FMemory == 0;
  for (TqcCalcButtonKind K : {ckMemoryClear, ckMemoryRecall}) {
    if (FButtons[size_t(K)].Grayed == AGrayed) continue;
    FButtons[size_t(K)].Grayed = AGrayed;
    InvalidateButton(K);
  }
}

void TqcCustomCalculator::MemoryOperation(TqcCalcButtonKind AKind) {
  long double V = 0;
  switch (AKind) {
    case ckMemoryClear: FMemory = 0; break;
    case ckMemoryRecall:
      // Forces StartNumber to begin a new entry. The recalled value then counts as entered, so a
      // pending operation takes it as its right operand.
      FEntryState = cesStart;
      StartNumber();
      ShowResult(FMemory);
      break;
    case ckMemoryStore:
    case ckMemoryAdd: {
      // Storing finishes the entry, so the next digit starts a new number. This comes before
      // ReadDisplay, which may set the error state.
      FEntryState = cesStart;
      if (!ReadDisplay(V)) break;
      long double AMemory = AKind == ckMemoryStore ? V : FMemory + V;
      // A sum that overflows leaves the memory as it was.
      if (!std::isfinite(AMemory)) {
        Error();
        break;
      }
      FMemory = AMemory;
      break;
    }
    default: break;
  }
  UpdateMemoryButtons();
}

// Finishes the pending operation with the number just entered, then makes AKind the pending one.
// For 2 + 3 =, the plus finds nothing pending and stores 2; the equals adds 3, shows 5 and stores
// 5. Without a new entry the calculation is skipped, so pressing + and then * only replaces the
// operator.
void TqcCustomCalculator::Operation(TqcCalcButtonKind AKind) {
  if (FEntryState == cesEntering) {
    // Set before anything that can fail, since a later assignment would wipe out the error state.
    FEntryState = cesStart;
    long double AOperand;
    if (!ReadDisplay(AOperand)) return;
    // After * or / the operand becomes a hundredth; after + or - it becomes that percentage of the
    // accumulator. 200 + 10 % turns 10 into 20 and shows 220. With no arithmetic pending the
    // number stays as it is.
    if (AKind == ckPercent) {
      if (FPendingOperation == ckDivide || FPendingOperation == ckMultiply) AOperand = AOperand / 100;
      else if (FPendingOperation == ckSubtract || FPendingOperation == ckAdd)
        AOperand = FAccumulator * AOperand / 100;
    }
    bool AShown = true;
    switch (FPendingOperation) {
      case ckDivide:
        if (AOperand == 0) {
          Error();
          return;
        }
        AShown = ShowResult(FAccumulator / AOperand);
        break;
      case ckMultiply: AShown = ShowResult(FAccumulator * AOperand); break;
      case ckSubtract: AShown = ShowResult(FAccumulator - AOperand); break;
      case ckAdd: AShown = ShowResult(FAccumulator + AOperand); break;
      default: break;
    }
    if (!AShown) return;
  }
  FPendingOperation = AKind;
  // Taken from the display, not from the calculation, so what is carried on is exactly what is
  // shown.
  if (!ReadDisplay(FAccumulator)) return;
  if ((AKind == ckPercent || AKind == ckEquals) && OnResult) OnResult(this);
}

void TqcCustomCalculator::UnaryOperation(TqcCalcButtonKind AKind) {
  // With arithmetic pending the result counts as entered, so it becomes the right operand: 9 + 16
  // sqrt = adds 4 and shows 13. Otherwise the next digit starts a new number.
  FEntryState = qcCalcDetail::IsArithmetic(FPendingOperation) ? cesEntering : cesStart;
  long double V;
  if (!ReadDisplay(V)) return;
  if (AKind == ckSqrt) {
    if (V < 0) Error();
    else ShowResult(std::sqrt(V));
  } else {
    if (V == 0) Error();
    else ShowResult(1 / V);
  }
}

// The single entry point for mouse and keys. OnButtonClick runs before the button acts and also
// for presses the error state refuses.
void TqcCustomCalculator::ButtonClick(TqcCalcButtonKind AKind) {
  if (AKind == ckNone) return;
  if (OnButtonClick) OnButtonClick(this, AKind);
  if (FEntryState == cesError && AKind != ckClear && AKind != ckClearEntry) {
    Error();
    return;
  }
  switch (AKind) {
    case ckDecimal: {
      StartNumber();
      String T = GetDisplayText();
      const char ADecimal = FormatSettings().DecimalSeparator;
      if (T.find(ADecimal) == String::npos) SetDisplayText(T + ADecimal);
      break;
    }
    case ckBack: {
      StartNumber();
      String T = GetDisplayText();
      // The last digit goes to "0" rather than to an empty text, and "-5" goes to "0" rather than
      // to a lone minus. On a finished result StartNumber has already put "0" there, so Back
      // clears it whole.
      if (T.size() <= 1 || (T.size() == 2 && T[0] == '-')) SetDisplayText("0");
      else SetDisplayText(T.substr(0, T.size() - 1));
      break;
    }
    case ckClearEntry:
    case ckClear: ResetOperands(); break;
    case ckMemoryClear:
    case ckMemoryRecall:
    case ckMemoryStore:
    case ckMemoryAdd: MemoryOperation(AKind); break;
    case ckSign: {
      long double V;
      // The entry state is kept, so typing goes on after the sign change: 12, +/- and 3 give -123.
      if (ReadDisplay(V)) ShowResult(-V);
      break;
    }
    case ckDivide:
    case ckMultiply:
    case ckSubtract:
    case ckAdd:
    case ckPercent:
    case ckEquals: Operation(AKind); break;
    case ckSqrt:
    case ckReciprocal: UnaryOperation(AKind); break;
    default: {  // digits
      StartNumber();
      String T = GetDisplayText();
      if (T == "0") T.clear();
      size_t AMinus = T.find('-');
      // A leading minus is not counted, but the separator takes one place: at precision 13 "-" may
      // be followed by 13 characters, separator included.
      const size_t ALimit = (AMinus == String::npos ? 0 : AMinus + 1) + size_t(SignificantDigits());
      if (T.size() < ALimit) SetDisplayText(T + char('0' + (AKind - ckDigit0)));
      else if (FBeepOnError) MessageBeep(0);
      break;
    }
  }
}

// ---------------------------------------------------------------- clipboard

void TqcCustomCalculator::CopyToClipboard() { Clipboard()->SetAsText(GetDisplayText()); }

void TqcCustomCalculator::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  PasteText(Clipboard()->AsText());
}

void TqcCustomCalculator::PasteText(const String& AText) {
  String T = Trim(StringReplaceAll(AText, FormatSettings().CurrencyString, ""));
  long double V = 0;
  // Checked before anything is changed, so a refused text leaves both display and entry state
  // alone.
  if (!qcCalcTextToValue(T, V))
    throw EConvertError(Format("'%s' is not a valid floating point value", T.c_str()));
  // Also leaves the error state. The value ends as an entered number, so a following operator uses
  // it as an operand.
  FEntryState = cesStart;  // shown as a new number, then entered
  SetDisplayValue(V);
  FEntryState = cesEntering;
}

// ---------------------------------------------------------------- painting and input

void TqcCustomCalculator::InvalidateButton(TqcCalcButtonKind AKind) {
  // ckNone lies past the end of the array, and without a window there is nothing to repaint.
  if (AKind == ckNone || !HandleAllocated()) return;
  InvalidateRect(FButtons[size_t(AKind)].Bounds, false);
}

void TqcCustomCalculator::SetButtonDown(TqcCalcButtonKind AKind, bool ADown) {
  if (AKind == ckNone || FButtons[size_t(AKind)].Down == ADown) return;
  FButtons[size_t(AKind)].Down = ADown;
  InvalidateButton(AKind);
}

// The order of the tests is the priority: disabled hides pressed, pressed hides hot, and hot hides
// the default look of the focused equals button.
TqcButtonState TqcCustomCalculator::ButtonState(const TqcCalcButton& AButton) {
  if (AButton.Grayed || !Enabled()) return qcbsDisabled;
  if (AButton.Down) return qcbsPressed;
  if (AButton.Kind == FHotButton && GetPainterClass()->IsButtonHotTrack()) return qcbsHot;
  if (AButton.Kind == ckEquals && HandleAllocated() && Focused()) return qcbsDefault;
  return qcbsNormal;
}

void TqcCustomCalculator::Paint() {
  TqcCanvas* ACanvas = qcCanvas();
  TqcLookAndFeelPainterClass APainter = GetPainterClass();
  ACanvas->FillRect(ClientRect(), Color());
  ACanvas->GetFont().Assign(&Font());
  for (const TqcCalcButton& B : FButtons) {
    TqcButtonState AState = ButtonState(B);
    APainter->DrawButton(*ACanvas, B.Bounds, B.Caption, AState, true, clDefault,
                         AState == qcbsDisabled ? clDefault : B.Color);
  }
}

void TqcCustomCalculator::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  TqcCalcButtonKind AKind = GetButtonKindAt(X, Y);
  if (AKind == ckNone || FButtons[size_t(AKind)].Grayed) return;
  // With the capture the release arrives even when the mouse has left the control, so the button
  // cannot stay down.
  SetMouseCapture(true);
  FTracking = true;
  FMouseButton = FPressedButton = AKind;
  SetButtonDown(AKind, true);
}

void TqcCustomCalculator::MouseMove(TShiftState Shift, int X, int Y) {
  TqcControl::MouseMove(Shift, X, Y);
  TqcCalcButtonKind AKind = GetButtonKindAt(X, Y);
  // The button looks pressed only while the mouse is over it, which shows whether releasing now
  // would click.
  if (FTracking) SetButtonDown(FMouseButton, AKind == FMouseButton);
  if (AKind != FHotButton) {
    TqcCalcButtonKind AOld = FHotButton;
    FHotButton = AKind;
    if (GetPainterClass()->IsButtonHotTrack()) {
      InvalidateButton(AOld);
      InvalidateButton(AKind);
    }
  }
}

void TqcCustomCalculator::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcControl::MouseUp(Button, Shift, X, Y);
  if (!FTracking || Button != mbLeft) return;
  // Tracking is finished before ButtonClick, because event handlers run from there and must not
  // find a press still in progress.
  FTracking = false;
  SetMouseCapture(false);
  TqcCalcButtonKind AKind = FMouseButton;
  FMouseButton = FPressedButton = ckNone;
  SetButtonDown(AKind, false);
  if (GetButtonKindAt(X, Y) == AKind) ButtonClick(AKind);
}

void TqcCustomCalculator::MouseLeave(TControl* AControl) {
  TqcControl::MouseLeave(AControl);
  TqcCalcButtonKind AOld = FHotButton;
  FHotButton = ckNone;
  InvalidateButton(AOld);
}

void TqcCustomCalculator::KeyButtonDown(TqcCalcButtonKind AKind, bool ARepeats) {
  // Holding a key acts once; only backspace repeats.
  if (AKind == FKeyButton && !ARepeats) return;
  if (FKeyButton != AKind) {
    SetButtonDown(FKeyButton, false);
    FKeyButton = AKind;
    SetButtonDown(AKind, true);
  }
  ButtonClick(AKind);
}

void TqcCustomCalculator::KeyDown(Word& Key, TShiftState Shift) {
  TqcControl::KeyDown(Key, Shift);
  TqcCalcButtonKind AKind = qcCalcDetail::KeyToKind(Key, Shift);
  if (AKind != ckNone) KeyButtonDown(AKind, false);
}

void TqcCustomCalculator::KeyPress(char32_t& Key) {
  TqcControl::KeyPress(Key);
  // Ctrl+C and Ctrl+V arrive as the control characters 3 and 22.
  if (Key == 3) {
    CopyToClipboard();
    return;
  }
  if (Key == 22) {
    PasteFromClipboard();
    return;
  }
  TqcCalcButtonKind AKind = qcCalcDetail::CharToKind(Key, FormatSettings().DecimalSeparator);
  if (AKind != ckNone) KeyButtonDown(AKind, AKind == ckBack);
}

void TqcCustomCalculator::KeyUp(Word& Key, TShiftState Shift) {
  TqcControl::KeyUp(Key, Shift);
  SetButtonDown(FKeyButton, false);
  FKeyButton = ckNone;
}
