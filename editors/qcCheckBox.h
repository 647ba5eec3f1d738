// The check box editor: a value shown as one of three states (unchecked,
// checked, grayed) by comparing it with three configurable values. It works as
// a standalone control with a caption and, through its properties alone, paints
// check boxes in grid cells without a window.
#pragma once

#include <memory>

#include "editors/qcEdit.h"
#include "editors/qcEditPaintUtils.h"

const TTypeInfo* TypeInfo_TqcCheckBoxState();
const TTypeInfo* TypeInfo_TqcCheckBoxNullValueShowingStyle();


class TqcCustomCheckBox;

// ================================================================ view info and view data

class TqcCustomCheckBoxViewInfo : public TqcCustomEditViewInfo {
public:
  String ClassName() const override { return "TqcCustomCheckBoxViewInfo"; }
  // Background, the box, the caption and the focus rectangle.
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  void Offset(int DX, int DY) override;
  bool Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld) override;

  TRect CheckBoxRect, CaptionRect, FocusRect;
  TqcCheckBoxButtonState CheckBoxButtonState = cbbsNormal;
  TqcCheckBoxState State = cbsUnchecked;
  TqcEditBorderStyle CheckBorderStyle = ebs3D;
  int CheckBoxThemedState = 0;
  TAlignment Alignment = taLeftJustify;
  TBitmap* Glyph = nullptr;
  int GlyphCount = 0;
  bool FullFocusRect = false;
  TqcCheckBoxNullValueShowingStyle NullStyle = nssGrayedChecked;
  bool IsParentBackground = false;
  String Caption;
  bool MultiLine = false;
  TFont* Font = nullptr;  // the style's (not owned)
  TColor TextColor = clBtnText;
  TColor CheckBorderColor = clBtnShadow;

  TqcCheckPaintInfo CheckPaintInfo() const;
  // The canvas text flags of the caption.
  int CaptionTextFlags() const;
};

class TqcCustomCheckBoxViewData : public TqcCustomEditViewData {
public:
  using TqcCustomEditViewData::TqcCustomEditViewData;
  String ClassName() const override { return "TqcCustomCheckBoxViewData"; }
  void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton, TShiftState AShift,
                 TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) override;
  void GetEditConstantPartSize(TqcCanvas* ACanvas, const TqcEditSizeProperties& ASizeProperties, TSize& ASize,
                               TSize& AMinContentSize) override;
  TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                           const TqcEditSizeProperties& ASizeProperties) override;
  // The box size: the custom image, the theme's part, else the system's glyph.
  TSize GetCheckSize(TqcCanvas* ACanvas) const;

  // Set by the editor: the keyboard holds the box pressed, and the previous
  // box state (a press recalculated keeps it pressed only if it was).
  bool KeyboardPressed = false;
  TqcCheckBoxButtonState PrevButtonState = cbbsNormal;
  Variant EditValue;  // the value shown (the editor's, or a cell's)
  String Caption;     // the editor's caption
};

// ================================================================ style and properties

class TqcCheckBoxStyle : public TqcCustomEditStyle {
public:
  using TqcCustomEditStyle::TqcCustomEditStyle;
  String ClassName() const override { return "TqcCheckBoxStyle"; }
};

class TqcCustomCheckBoxProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomCheckBoxProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomCheckBoxProperties() override;
  static TqcCustomEditClass ContainerClass();

  // Copies AllowGrayed, FullFocusRect, Glyph, GlyphCount, MultiLine, NullStyle
  // and the three values in one change bracket.
  void Assign(const TPersistent* Source) override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  TqcContainerStyleClass GetStyleClass() const override;
  TqcContainerViewInfoClass GetViewInfoClass() const override;
  TqcCustomEditViewDataClass GetViewDataClass() const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  TqcEditSupportedOperations GetSupportedOperations() const override;
  // Only one of the three values is valid for editing.
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;
  void DefineProperties(TFiler* Filer) override;

  // The state a value shows: checked or unchecked when it equals that value,
  // grayed otherwise. Never raises, whatever the value holds.
  TqcCheckBoxState GetState(const Variant& AEditValue) const;
  // The value of a state.
  Variant GetEditValueByState(TqcCheckBoxState AState) const;

  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);
  // Explicitly assigned: it is written to the form and the editor's name no
  // longer becomes the caption.
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value);
  bool IsCaptionAssigned() const { return FCaptionAssigned; }
  const String& DisplayChecked() const { return FDisplayChecked; }
  void SetDisplayChecked(const String& Value);
  const String& DisplayUnchecked() const { return FDisplayUnchecked; }
  void SetDisplayUnchecked(const String& Value);
  const String& DisplayGrayed() const { return FDisplayGrayed; }
  void SetDisplayGrayed(const String& Value);
  // Stored only when they differ from the defaults (without regard to case).
  bool IsDisplayCheckedStored() const;
  bool IsDisplayUncheckedStored() const;
  bool IsDisplayGrayedStored() const;
  bool FullFocusRect() const { return FFullFocusRect; }
  void SetFullFocusRect(bool Value);
  // Made on first read.
  TBitmap* Glyph() const;
  // None frees the images.
  void SetGlyph(TBitmap* Value);
  bool HasGlyph() const { return FGlyph != nullptr; }
  int GlyphCount() const { return FGlyphCount; }
  void SetGlyphCount(int Value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  TqcCheckBoxNullValueShowingStyle NullStyle() const { return FNullStyle; }
  void SetNullStyle(TqcCheckBoxNullValueShowingStyle Value);
  // A new value is taken only when it equals none of the three; the checked
  // and unchecked values are never Null.
  const Variant& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const Variant& Value);
  const Variant& ValueGrayed() const { return FValueGrayed; }
  void SetValueGrayed(const Variant& Value);
  const Variant& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const Variant& Value);
  bool IsValueCheckedStored() const;
  bool IsValueGrayedStored() const { return !FValueGrayed.IsNull(); }
  bool IsValueUncheckedStored() const;

private:
  bool IsOneOfTheValues(const Variant& Value) const;
  void GlyphChanged(TObject* Sender);

  bool FAllowGrayed = false;
  String FCaption;
  bool FCaptionAssigned = false;
  String FDisplayChecked, FDisplayUnchecked, FDisplayGrayed;
  bool FFullFocusRect = false;
  mutable std::unique_ptr<TBitmap> FGlyph;
  int FGlyphCount = 6;
  bool FMultiLine = false;
  TqcCheckBoxNullValueShowingStyle FNullStyle = nssGrayedChecked;
  Variant FValueChecked, FValueGrayed, FValueUnchecked;
};

class TqcCheckBoxProperties : public TqcCustomCheckBoxProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomCheckBoxProperties::TqcCustomCheckBoxProperties;
};

// ================================================================ editor

class TqcCustomCheckBox : public TqcCustomEdit {
public:
  TqcCustomCheckBox(TComponent* AOwner, bool AIsInplace);
  explicit TqcCustomCheckBox(TComponent* AOwner = nullptr) : TqcCustomCheckBox(AOwner, false) {}
  String ClassName() const override { return "TqcCustomCheckBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  TqcCustomCheckBoxProperties* ActiveProperties() const {
    return static_cast<TqcCustomCheckBoxProperties*>(GetActiveProperties());
  }
  TqcCustomCheckBoxViewInfo* CheckViewInfo() const { return dynamic_cast<TqcCustomCheckBoxViewInfo*>(ViewInfo()); }

  TqcCheckBoxState State() const;
  // Code may always set the state; the value becomes the state's value.
  void SetState(TqcCheckBoxState Value);
  bool Checked() const { return State() == cbsChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbsChecked : cbsUnchecked); }
  // Unchecked to grayed (with AllowGrayed) or checked, checked to unchecked,
  // grayed to checked; change events locked; posts with ImmediatePost.
  // A user's toggle changes nothing unless the editor may be modified.
  virtual void Toggle();
  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);
  // The caption: the properties' when assigned, else the control's name.
  String GetCaption() const;

  void InitializeViewData(TqcCustomEditViewData* AViewData) override;
  bool RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent) override;
  void PropertiesChanged(TObject* Sender) override;
  void SetName(const String& Value) override;

  TNotifyEvent OnClick;

protected:
  void DoEditKeyDown(Word& Key, TShiftState Shift) override;
  void DoEditKeyUp(Word& Key, TShiftState Shift) override;
  void DoEditKeyPress(char32_t& Key) override;
  void CMDialogChar(TMessage& M) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;
  // Toggles as the user: only when the editor may be modified.
  void UserToggle();

private:
  bool FKeyboardPressed = false;
  bool FParentBackground = true;
  TqcCheckBoxState FStoredState = cbsUnchecked;
  bool FInUserToggle = false;
  bool FLeftHeld = false;  // the left button went down on the editor and is not up yet
};

class TqcCheckBox : public TqcCustomCheckBox {
public:
  using TqcCustomCheckBox::TqcCustomCheckBox;
  String ClassName() const override { return "TqcCheckBox"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcCheckBoxProperties* Properties() const { return static_cast<TqcCheckBoxProperties*>(TqcCustomEdit::Properties()); }
};

// Start-up: registers the properties class; finalisation unregisters it.
void qcInitializeCheckBox();
void qcFinalizeCheckBox();
