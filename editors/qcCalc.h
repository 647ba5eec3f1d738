// A pocket calculator keypad. It has no display of its own: a descendant
// reads and writes the text of the editor it belongs to, so that text is the
// calculator's display. Registers are extended precision; a result that is
// not finite, or a display text that is no number, puts the keypad in its
// error state instead of showing an infinity or raising from a click.
//
// The calculator edit (qcCalcEdit.cpp) is a popup edit whose popup is such a
// keypad: its text is the keypad's display while the popup is open.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "controls/qcControls.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "editors/qcFormats.h"
#include "editors/qcPopupEdit.h"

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
  // A new calculation: no pending operation, the next digit starts a number.
  // The display and the memory stay.
  void ResetOperation();
  // The decimal button shows the locale's separator again.
  void LocaleChanged();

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

// ================================================================ calculator edit

class TqcCustomCalcEdit;

// The keypad in the calculator edit's popup: its display is the edit's text.
class TqcPopupCalculator : public TqcCustomCalculator {
public:
  explicit TqcPopupCalculator(TqcCustomCalcEdit* AEdit);
  String ClassName() const override { return "TqcPopupCalculator"; }
  TqcCustomCalcEdit* Edit() const { return FEdit; }

  // By the edit style: native, else by the popup's border style.
  TqcLookAndFeelPainterClass GetPainterClass() override;
  String GetDisplayText() override;
  // Only while the edit may be changed; the edit is then modified.
  void SetDisplayText(const String& AValue) override;

protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;

private:
  TqcCustomCalcEdit* FEdit;
};

class TqcCustomCalcEditProperties : public TqcCustomPopupEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomCalcEditProperties(TPersistent* AOwner = nullptr);

  static TqcCustomEditClass ContainerClass();
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  // The plain number while editing; the mask edit's text otherwise.
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  // Empty text is Null, a number its value; any other text is refused with
  // the text editor's error text (never taken as Null or 0).
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;

  // Whether typing Key over the selection [ASelStart, ASelStart + ASelLength)
  // of AText gives a number; Key becomes the character to insert ("," and "."
  // become the decimal separator).
  bool IsTypedCharValid(const String& AText, int ASelStart, int ASelLength, char32_t& Key) const;
  // The edit value of a text: Null when empty, the number, or false when it is none.
  bool TextToEditValue(const String& AText, Variant& AValue) const;

  int Precision() const { return FPrecision; }
  // 0 .. 255; the maximum text length follows (Precision + 2).
  void SetPrecision(int Value);
  bool QuickClose() const { return FQuickClose; }
  void SetQuickClose(bool Value) { FQuickClose = Value; }

private:
  uint8_t FPrecision = 13;
  bool FQuickClose = false;
};

class TqcCalcEditProperties : public TqcCustomCalcEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomCalcEditProperties::TqcCustomCalcEditProperties;
};

class TqcCustomCalcEdit : public TqcCustomPopupEdit, public IqcFormatChangeListener {
public:
  TqcCustomCalcEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomCalcEdit() override;
  String ClassName() const override { return "TqcCustomCalcEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  TqcCustomCalcEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomCalcEditProperties*>(GetActiveProperties());
  }
  // Made on the first drop-down.
  TqcPopupCalculator* Calculator() const { return FCalculator.get(); }

  // The edit value as a number (0 for Null, empty or a text that is none).
  long double Value() const;
  void SetValue(long double AValue);

  // Closes the popup: accepting keeps what the keypad computed, otherwise the
  // text goes back to what it was when the popup opened.
  void CloseCalculator(bool AAccept);
  // The keypad writes the display (only while the edit may be changed).
  void SetTextFromCalculator(const String& AText);

  // ---- overrides
  bool CanDropDown() override;
  void DoInitPopup() override;
  TSize GetPopupWindowClientPreferredSize() override;
  TWinControl* GetPopupFocusedControl() override;
  void PopupWindowClosed() override;
  void DoEditKeyPress(char32_t& Key) override;
  void PasteFromClipboard() override;
  // IqcFormatChangeListener
  void FormatChanged() override;

protected:
  TqcCustomCalcEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);

private:
  TqcPopupCalculator* NeedCalculator();
  std::unique_ptr<TqcPopupCalculator> FCalculator;
  // The text and modified state when the popup opened (Escape brings them back).
  String FSavedText;
  bool FSavedModified = false;
  bool FCancelled = false;
};

class TqcCalcEdit : public TqcCustomCalcEdit {
public:
  TqcCalcEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomCalcEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcCalcEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcCalcEditProperties* Properties() const { return static_cast<TqcCalcEditProperties*>(GetActiveProperties()); }
  TqcCalcEditProperties* OwnProperties() const {
    return static_cast<TqcCalcEditProperties*>(TqcCustomEdit::Properties());
  }
  // Unless a repository item is set: assigns to the own properties.
  void SetProperties(TqcCalcEditProperties* Value);
};

// Registers the calculator edit's properties; shut-down undoes it.
void qcInitializeCalcEdit();
void qcFinalizeCalcEdit();
