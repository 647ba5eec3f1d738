// A pocket calculator keypad. It has no display of its own: a descendant
// reads and writes the text of the editor it belongs to, so that text is the
// calculator's display. Registers are extended precision; a result that is
// not finite, or a display text that is no number, puts the keypad in its
// error state instead of showing an infinity or raising from a click.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "controls/qcControls.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"

enum TqcCalcButtonKind {
  ckBack, ckClearEntry, ckClear, ckMemoryClear, ckMemoryRecall, ckMemoryStore, ckMemoryAdd,
  ckDigit0, ckDigit1, ckDigit2, ckDigit3, ckDigit4, ckDigit5, ckDigit6, ckDigit7, ckDigit8, ckDigit9,
  ckSign, ckDecimal, ckDivide, ckMultiply, ckSubtract, ckAdd, ckSqrt, ckPercent, ckReciprocal, ckEquals,
  ckNone
};
constexpr int qcCalcButtonCount = int(ckNone);

// Where the keypad is in its entry.
enum TqcCalcEntryState { cesStart = 0, cesEntering = 1, cesError = 2 };

struct TqcCalcButton {
  TqcCalcButtonKind Kind = ckNone;
  String Caption;  // at most 4 characters
  TColor Color = clBlack;
  TRect Bounds;
  bool Down = false;
  bool Grayed = false;
};

using TqcCalcButtonClickEvent = std::function<void(TObject* Sender, TqcCalcButtonKind AKind)>;

// The error text shown on the display.
extern const char* const sqcCalcError;

// Reads a display text at extended precision with the locale's decimal
// separator; false when it is no number or out of range.
bool qcCalcTextToValue(const String& AText, long double& AValue);

class TqcCustomCalculator : public TqcControl {
public:
  explicit TqcCustomCalculator(TComponent* AOwner);
  String ClassName() const override { return "TqcCustomCalculator"; }

  // The press of a button, as a click or a key gives it.
  void ButtonClick(TqcCalcButtonKind AKind);
  void CopyToClipboard();
  // Raises EConvertError when the clipboard's text is no number; the display
  // is then unchanged.
  void PasteFromClipboard();
  // The same with a given text (what the clipboard would hold).
  void PasteText(const String& AText);

  virtual TqcLookAndFeelPainterClass GetPainterClass();
  virtual String GetDisplayText() { return String(); }
  virtual void SetDisplayText(const String& AValue) { (void)AValue; }
  virtual void HidePopup();

  // The display as a number: 0 in the error state or when it is no number.
  long double DisplayValue();
  void SetDisplayValue(long double AValue);

  const TqcCalcButton& Button(TqcCalcButtonKind AKind) const { return FButtons[size_t(AKind)]; }
  TqcCalcButtonKind GetButtonKindAt(int X, int Y) const;
  TqcCalcButtonKind PressedButton() const { return FPressedButton; }
  TqcCalcButtonKind KeyButton() const { return FKeyButton; }

  bool AutoFontSize() const { return FAutoFontSize; }
  void SetAutoFontSize(bool AValue);
  bool BeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool AValue) { FBeepOnError = AValue; }
  int BorderWidth() const { return FBorderWidth; }
  int ButtonWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  int LargeButtonWidth() const { return FLargeButtonWidth; }
  int HorzGap() const { return FHorzGap; }
  int VertGap() const { return FVertGap; }
  int CalcWidth() const { return FCalcWidth; }
  int CalcHeight() const { return FCalcHeight; }
  long double Memory() const { return FMemory; }
  long double Accumulator() const { return FAccumulator; }
  TqcCalcButtonKind PendingOperation() const { return FPendingOperation; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int AValue) { FPrecision = uint8_t(std::clamp(AValue, 0, 255)); }
  TqcCalcEntryState EntryState() const { return FEntryState; }
  bool IsPopup() const { return FIsPopup; }

  // Lays the buttons out again for the client size and font.
  void UpdateLayout();

  TNotifyEvent OnDisplayChange;
  TqcCalcButtonClickEvent OnButtonClick;
  TNotifyEvent OnError;
  TNotifyEvent OnResult;
  TNotifyEvent OnHidePopup;

protected:
  void Paint() override;
  void Resize() override;
  void FontChanged() override;
  void FocusChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseLeave(TControl* AControl) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  bool FIsPopup = false;

private:
  void BuildButtons();
  void ResetOperands();
  void UpdateMemoryButtons();
  void InvalidateButton(TqcCalcButtonKind AKind);
  void SetButtonDown(TqcCalcButtonKind AKind, bool ADown);
  void KeyButtonDown(TqcCalcButtonKind AKind, bool ARepeats);
  void StartNumber();
  void Error();
  // The display's number; false (and the error state) when it is no number.
  bool ReadDisplay(long double& AValue);
  // Shows a result; false (and the error state) when it is not finite.
  bool ShowResult(long double AValue);
  void Operation(TqcCalcButtonKind AKind);
  void UnaryOperation(TqcCalcButtonKind AKind);
  void MemoryOperation(TqcCalcButtonKind AKind);
  int SignificantDigits() const;
  TqcButtonState ButtonState(const TqcCalcButton& AButton);

  bool FAutoFontSize = true;
  bool FBeepOnError = true;
  int FBorderWidth = 8, FButtonWidth = 28, FButtonHeight = 22, FLargeButtonWidth = 47;
  int FHorzGap = 3, FVertGap = 3;
  int FCalcWidth = 198, FCalcHeight = 131;
  long double FMemory = 0;
  TqcCalcButtonKind FPendingOperation = ckEquals;
  long double FAccumulator = 0;
  uint8_t FPrecision = 13;
  TqcCalcEntryState FEntryState = cesStart;
  std::array<TqcCalcButton, qcCalcButtonCount> FButtons;
  TqcCalcButtonKind FMouseButton = ckNone;
  TqcCalcButtonKind FPressedButton = ckNone;
  TqcCalcButtonKind FKeyButton = ckNone;
  TqcCalcButtonKind FHotButton = ckNone;
  bool FTracking = false;
};
