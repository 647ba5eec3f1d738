// The spin editor: a numeric editor on the mask editor whose value, an
// integer or a floating-point number, is stepped by its buttons, the arrow
// and page keys and the mouse wheel, within MinValue and MaxValue when they
// differ. A held button repeats its step: once at the press, then after
// 400 ms and every 100 ms while it stays held.
#pragma once

#include <cstdint>
#include <memory>

#include "editors/qcMaskEdit.h"

class TqcCustomSpinEdit;
class TqcCustomSpinEditProperties;

enum TqcSpinEditValueType { vtInt = 0, vtFloat = 1 };
const TTypeInfo* TypeInfo_TqcSpinEditValueType();
const TTypeInfo* TypeInfo_TqcSpinEditButtonsPosition();

// The spin step kinds; also the button indexes (0 decrease, 1 increase,
// 2 large decrease, 3 large increase).
enum TqcSpinEditIncrementKind : int { sikDown = 0, sikUp = 1, sikFastDown = 2, sikFastUp = 3 };

// The position of the spin buttons and whether the large-step buttons show.
class TqcSpinEditButtons : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcSpinEditButtons(TqcCustomSpinEditProperties* AOwner = nullptr);
  // Copies both settings inside one update of the owner.
  void Assign(const TPersistent* Source) override;

  TqcSpinEditButtonsPosition Position() const { return FPosition; }
  void SetPosition(TqcSpinEditButtonsPosition Value);
  bool ShowFastButtons() const { return FShowFastButtons; }
  void SetShowFastButtons(bool Value);
  TqcCustomSpinEditProperties* Properties() const { return FOwner; }

protected:
  TPersistent* GetOwner() const override;

private:
  TqcCustomSpinEditProperties* FOwner;
  TqcSpinEditButtonsPosition FPosition = sbpVert;
  bool FShowFastButtons = false;
};

class TqcSpinEditPropertiesValues : public TqcTextEditPropertiesValues {
  QM_DECLARE_CLASSINFO()
public:
  void Assign(const TPersistent* Source) override;
  void RestoreDefaults() override;
  bool ValueType = false;
};

// ================================================================ properties

class TqcCustomSpinEditProperties : public TqcCustomMaskEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomSpinEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomSpinEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  const TClassInfo* GetAssignedValuesClass() const override;
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  bool IsValueBoundsDefined() const override { return true; }
  // The arrow and page keys step the value: no lookup items to walk.
  TqcTextEditLookupDataClass GetLookupDataClass() const override { return {}; }
  bool IsDisplayFormatApplicable(bool AEditFocused) const override { return IsDisplayValueFormatted(AEditFocused); }
  Variant GetEmptyDisplayValue() const override;
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;
  bool IsDisplayValueValid(Variant& DisplayValue, bool AEditFocused) const override;
  // Null gives ""; a number (or a text that reads as one) is shown as the
  // value type shows it; a text that is no number is shown as it is; any other
  // value raises EConvertError "Could not convert to numeric value".
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // A non-empty text must read as the value type; a number outside the bounds
  // is brought to the bound it crossed. DisplayValue becomes the edit value.
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;

  // ---- conversions
  // The text of a number: the nearest integer for vtInt, 15 significant
  // digits for vtFloat.
  String NumberToText(double AValue) const;
  // Reads a text as the value type (integer reading for vtInt); a vtFloat
  // number must be finite.
  bool TryTextToNumber(const String& AText, double& AValue) const;
  // The edit value of a text: Null for an empty one (MinValue when the bound
  // field is required), the number it reads as, else MinValue; of the value
  // type's variant type.
  virtual Variant TextToValue(const String& AText) const;
  // A number as the value type's variant: a 32-bit integer for vtInt (stopped
  // at its limits), a double for vtFloat.
  Variant NumberToValue(double AValue) const;
  // Typed-character rule: "," and "." become the decimal separator; digits,
  // "+", "-", the decimal separator (vtFloat) and the characters the text
  // properties accept pass while CanEdit; with CanEdit false only control
  // characters other than Backspace.
  bool IsTypedCharAccepted(char32_t& Key) const;

  // ---- settings
  TqcSpinEditButtons* SpinButtons() const { return FSpinButtons.get(); }
  void SetSpinButtons(TqcSpinEditButtons* Value) { FSpinButtons->Assign(Value); }
  bool CanEdit() const { return FCanEdit; }
  void SetCanEdit(bool Value);
  double Increment() const { return FIncrement; }
  void SetIncrement(double Value);
  double LargeIncrement() const { return FLargeIncrement; }
  void SetLargeIncrement(double Value);
  bool UseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool Value);
  // The assigned type; unassigned, the bound field decides (a float field
  // vtFloat, another vtInt), and without one vtFloat.
  TqcSpinEditValueType ValueType() const;
  void SetValueType(TqcSpinEditValueType Value);
  bool IsValueTypeStored() const { return SpinValues()->ValueType; }
  TqcSpinEditPropertiesValues* SpinValues() const {
    return static_cast<TqcSpinEditPropertiesValues*>(AssignedValues());
  }

  // The spin buttons tell their change here: the button count follows
  // ShowFastButtons, then the change is told.
  void SpinButtonsChanged();

  template <class C>
  static void PublishSpin(TPublisher<C>& P, const String& AName);

private:
  std::unique_ptr<TqcSpinEditButtons> FSpinButtons;
  bool FCanEdit = true;
  double FIncrement = 1.0;
  double FLargeIncrement = 10.0;
  bool FUseCtrlIncrement = false;
  TqcSpinEditValueType FValueType = vtFloat;
};

template <class C>
void TqcCustomSpinEditProperties::PublishSpin(TPublisher<C>& P, const String& AName) {
  using T = TqcCustomSpinEditProperties;
  if (AName == "CanEdit") {
    P.Bool("CanEdit", &T::CanEdit, &T::SetCanEdit, 1);
  } else if (AName == "Increment") {
    P.Float("Increment", TypeInfoDouble(), &T::Increment, &T::SetIncrement);
    P.StoredWhen([](const C& A) { return A.Increment() != 1.0; });
  } else if (AName == "LargeIncrement") {
    P.Float("LargeIncrement", TypeInfoDouble(), &T::LargeIncrement, &T::SetLargeIncrement);
    P.StoredWhen([](const C& A) { return A.LargeIncrement() != 10.0; });
  } else if (AName == "SpinButtons") {
    P.Obj("SpinButtons", &T::SpinButtons, [](C& A, TObject* V) {
      A.SetSpinButtons(dynamic_cast<TqcSpinEditButtons*>(V));
    }, &TqcSpinEditButtons::StaticClassInfo());
  } else if (AName == "UseCtrlIncrement") {
    P.Bool("UseCtrlIncrement", &T::UseCtrlIncrement, &T::SetUseCtrlIncrement, 0);
  } else if (AName == "ValueType") {
    P.Enum("ValueType", TypeInfo_TqcSpinEditValueType(), &T::ValueType, [](C& A, int64_t V) {
      A.SetValueType(TqcSpinEditValueType(qcEditCheckEnumValue(TypeInfo_TqcSpinEditValueType(), V)));
    });
    P.StoredWhen(&T::IsValueTypeStored);
  } else {
    TqcCustomMaskEditProperties::PublishMask(P, AName);
  }
}

class TqcSpinEditProperties : public TqcCustomSpinEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomSpinEditProperties::TqcCustomSpinEditProperties;
};

// ================================================================ view

// The text editor's view with the spin buttons: their position, the arrow
// size and the line that parts the two themed halves.
class TqcSpinEditViewInfo : public TqcCustomTextEditViewInfo {
public:
  String ClassName() const override { return "TqcSpinEditViewInfo"; }
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  void DrawButton(TqcCanvas& ACanvas, int AIndex) override;
  void DrawButtonBorder(TqcCanvas& ACanvas, int AIndex, TqcEditButtonStyle AStyle, TRect R) override;
  void DrawButtonContent(TqcCanvas& ACanvas, int AIndex, TColor AFillColour, TColor AContentColour,
                         const TRect& R) override;
  // What the spin painting routines read of this view.
  TqcEditPaintInfo GetPaintInfo() const;

  TqcSpinEditButtonsPosition Position = sbpVert;
  TSize ArrowSize{0, 0};
  TPoint SeparatorFrom, SeparatorTo;
};

class TqcSpinEditViewData : public TqcCustomTextEditViewData {
public:
  using TqcCustomTextEditViewData::TqcCustomTextEditViewData;
  String ClassName() const override { return "TqcSpinEditViewData"; }

  bool IsButtonReallyPressed(int AIndex) const override { return PressedState == AIndex + 1; }
  void CalculateButtonBounds(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, TRect& R, int AIndex) override;
  void CalculateButtonsViewInfo(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                                TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  // The width of a normal spin button: half the height of "Zg" in the style's
  // font plus room for the arrow and the button frames of AStyle.
  int GetSpinButtonWidth(TqcCanvas* ACanvas, TqcEditButtonStyle AStyle) const;

  // The editor's pressed button: 0 none, 1 decrease, 2 increase, 3 large
  // decrease, 4 large increase.
  uint8_t PressedState = 0;

private:
  TRect FLayout[4];
  int FLayoutCount = 0;
};

// ================================================================ the editor

class TqcCustomSpinEdit : public TqcCustomMaskEdit {
public:
  TqcCustomSpinEdit(TComponent* AOwner, bool AIsInplace);
  ~TqcCustomSpinEdit() override;
  String ClassName() const override { return "TqcCustomSpinEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomSpinEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomSpinEditProperties*>(GetActiveProperties());
  }

  // ---- the spin operations
  // A step that crosses a bound stops at the bound when true, else is dropped.
  virtual bool IsOnBoundStop() const { return true; }
  virtual double GetIncrement(int AKind) const;
  // The value the editor shows: the number of its text, Null for an empty text.
  virtual Variant GetValue();
  virtual void SetValue(const Variant& AValue);
  // One step of AKind (sikDown .. sikFastUp); answers whether the text changed.
  virtual bool DoIncrement(int AKind);

  Variant Value() { return GetValue(); }
  uint8_t PressedState() const { return FPressedState; }
  // The repeat timer; present only while a button is held.
  TTimer* RepeatTimer() const { return FTimer.get(); }
  // The user's text is being set by a step (no notices go back into the step).
  bool InternalChanging() const { return FInternalChange; }

  // ---- overrides
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void DoEditKeyUp(Word& Key, TShiftState Shift) override;
  void DoButtonDown(int AIndex) override;
  void DoButtonUp(int AIndex) override;
  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  void PropertiesChanged(TObject* Sender) override;
  void ValidateValueBounds() override;

protected:
  TqcCustomSpinEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  // Stops the repeat, clears the pressed button and lets the mouse go.
  void StopTracking();
  void SetPressedState(uint8_t AState);
  // The spin keys: the step kind of Key, -1 for another key.
  int GetKeyIncrementKind(Word Key, TShiftState Shift) const;
  // The bounds rule of a step from AValue by AIncrement (AUp: an increase):
  // false when the step does nothing, else ANew is the stepped number.
  bool StepNumber(double AValue, double AIncrement, bool AUp, double& ANew) const;
  // Puts a stepped value's text into the editor as the user's change when the
  // editor may be edited; answers whether the text changed.
  bool ApplySteppedText(const String& AText);

private:
  void TimerHandler(TObject* Sender);
  std::unique_ptr<TTimer> FTimer;
  uint8_t FPressedState = 0;
  bool FInternalChange = false;
};

class TqcSpinEdit : public TqcCustomSpinEdit {
public:
  TqcSpinEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  String ClassName() const override { return "TqcSpinEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcSpinEditProperties* Properties() const { return static_cast<TqcSpinEditProperties*>(GetActiveProperties()); }
  TqcSpinEditProperties* OwnProperties() const {
    return static_cast<TqcSpinEditProperties*>(TqcCustomEdit::Properties());
  }
  void SetProperties(TqcSpinEditProperties* Value);
};

// Registers the spin properties under "SpinEdit|Represents a spin editor".
void qcInitializeSpinEdit();
void qcFinalizeSpinEdit();
