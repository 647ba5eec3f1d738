// Editors measured and painted without a window: the view data, which lays an
// editor out for given bounds and mouse state, the view info it fills (geometry,
// states, buttons) and the editor style with its style controller.
//
// A view data object is made by the properties' CreateViewData; its Calculate
// fills a TqcCustomEditViewInfo, which paints itself on any canvas. The grid
// paints cells that have no editor window through the same pair.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editors/qcEdit.h"

class TqcCustomEditViewInfo;
class TqcEditButtonViewInfo;

// ================================================================ enumerations

enum TqcEditBorderStyle { ebsNone, ebsSingle, ebsThick, ebsFlat, ebs3D, ebsUltraFlat };
enum TqcEditButtonStyle { btsDefault, bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat };
enum TqcEditButtonTransparency { ebtNone, ebtInactive, ebtAlways, ebtHideInactive, ebtHideUnselected };
enum TqcEditPopupBorderStyle { epbsDefault, epbsSingle, epbsFrame3D, epbsFlat };
const TTypeInfo* TypeInfo_TqcEditBorderStyle();
const TTypeInfo* TypeInfo_TqcEditButtonStyle();
const TTypeInfo* TypeInfo_TqcEditButtonTransparency();
const TTypeInfo* TypeInfo_TqcEditPopupBorderStyle();

// The state of one button in its view info.
enum TqcEditButtonState { ebstDisabled = 0, ebstNormal = 1, ebstPressed = 2, ebstHot = 3 };

// The editor's state flags in the view data and view info.
using TqcEditState = uint8_t;
enum : TqcEditState { edsFocused = 1, edsDisabled = 2, edsHot = 4, edsNormal = 8 };

// The effective border style for a border state (0 no hot tracking, 1 not hot,
// 2 hot) and the style's BorderStyle.
TqcEditBorderStyle qcGetEditEffectiveBorderStyle(int ABorderState, TqcEditBorderStyle AStyle);
// Border width of a border style: none 0, single 1, thick 2, flat 2, 3D 2, ultra-flat 1.
int qcGetEditBorderWidth(TqcEditBorderStyle AStyle);
// Frame widths of a button (both sides together): 3D 4, default 0, the others 2.
int qcGetEditButtonFrameWidth(TqcEditButtonStyle AStyle);

// ================================================================ style

// The value numbers of the editor style beyond the container style's eight.
enum : TqcContainerStyleValue { svButtonStyle = 8, svButtonTransparency = 9, svPopupBorderStyle = 10 };

class TqcCustomEditStyle : public TqcContainerStyle {
  QM_DECLARE_CLASSINFO()
public:
  TqcCustomEditStyle(TPersistent* AOwner, bool ADirectAccessMode);
  String ClassName() const override { return ClassInfo()->ClassName; }

  // Copies the three editor values and the editor-style flag inside one update
  // besides the container style's values, and reports one change.
  void Assign(const TPersistent* Source) override;
  void RestoreDefaults() override;

  // Own value when set, else the one set in the controller chain, else default.
  TqcEditButtonStyle ButtonStyle() const;
  void SetButtonStyle(TqcEditButtonStyle Value);
  TqcEditButtonTransparency ButtonTransparency() const;
  void SetButtonTransparency(TqcEditButtonTransparency Value);
  TqcEditPopupBorderStyle PopupBorderStyle() const;
  void SetPopupBorderStyle(TqcEditPopupBorderStyle Value);
  TqcEditBorderStyle EditBorderStyle() const { return TqcEditBorderStyle(BorderStyle()); }
  void SetEditBorderStyle(TqcEditBorderStyle Value) { SetBorderStyle(TqcContainerBorderStyle(Value)); }
  bool IsEditStyle() const { return FIsEditStyle; }

  // A value is stored when set here and the controller's style does not set it.
  bool IsButtonStyleStored() const { return IsEditValueStored(svButtonStyle); }
  bool IsButtonTransparencyStored() const { return IsEditValueStored(svButtonTransparency); }
  bool IsPopupBorderStyleStored() const { return IsEditValueStored(svPopupBorderStyle); }

  bool IsValueAssigned(TqcContainerStyleValue AValue) const override;
  // The window colour; a standalone editor with ParentColor inside a parent
  // takes the parent's colour (an in-place editor never does).
  TColor DefaultColor() const override;
  int GetStyleValueCount() const override { return 11; }
  bool GetStyleValueName(TqcContainerStyleValue AStyleValue, String& StyleValueName) const override;

private:
  // The controller's editor style when V is set there or further up, else null.
  const TqcCustomEditStyle* InheritedEditStyle(TqcContainerStyleValue V) const;
  bool IsEditValueStored(TqcContainerStyleValue V) const;
  bool IsOwn(TqcContainerStyleValue V) const { return (AssignedValues() & qcStyleValueBit(V)) != 0; }
  // Stores nothing when V is set with the same value; else sets it and changes.
  template <class T>
  void SetEditValue(TqcContainerStyleValue V, T& AField, T Value);

  TqcEditButtonStyle FButtonStyle = btsDefault;
  TqcEditButtonTransparency FButtonTransparency = ebtNone;
  TqcEditPopupBorderStyle FPopupBorderStyle = epbsDefault;
  bool FIsEditStyle = true;
};

// Publishes the editor values beside the container style's: AssignedValues
// (not stored), BorderStyle, ButtonStyle, ButtonTransparency, PopupBorderStyle.
class TqcEditStyle : public TqcCustomEditStyle {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomEditStyle::TqcCustomEditStyle;
};

// Lends an editor style: the container values and the editor values (button
// style, transparency, popup border) alike. Publishes Style (writing it
// assigns); OnStyleChanged is the controller's.
class TqcEditStyleController : public TqcStyleController {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditStyleController(TComponent* AOwner = nullptr) : TqcStyleController(AOwner) {}
  String ClassName() const override { return "TqcEditStyleController"; }
  TqcContainerStyleClass GetStyleClass() const override { return qcContainerStyleClass<TqcEditStyle>(); }
  TqcEditStyle* Style() const { return static_cast<TqcEditStyle*>(TqcStyleController::Style()); }
  // Assigns the container values and, from an editor style, the editor ones.
  void SetStyle(TqcContainerStyle* Value) { TqcStyleController::SetStyle(Value); }
};

// ================================================================ button view info

// What the painting routines read of one edit button.
class TqcEditButtonPaintInfo {
public:
  virtual ~TqcEditButtonPaintInfo() = default;
  TRect Bounds;
  TqcEditButtonState State = ebstNormal;
  TqcEditButtonStyle Style = btsDefault;
  TqcEditButtonKind Kind = bkDown;
  TBitmap* Glyph = nullptr;  // the button's glyph (not owned), or none
  bool IsInplace = false;
  bool LeftAlignment = false;  // a button left of the text: its separating line is at its right
  bool Transparent = false;
  TColor BackgroundColor = clWindow;  // the editor's, copied when the button is calculated
  // A themed state of 0: drawn without visual styles.
  int ThemedPart = 0, ThemedState = 0;
};

class TqcEditButtonViewInfo : public TObject, public TqcEditButtonPaintInfo {
public:
  TqcEditButtonViewInfo() = default;
  String ClassName() const override { return "TqcEditButtonViewInfo"; }

  virtual void Assign(const TqcEditButtonViewInfo& Source);
  // The region of Bounds when state, style, data or glyph differ from Other's,
  // else an empty region.
  std::unique_ptr<TqcRegion> GetUpdateRegion(const TqcEditButtonViewInfo& Other) const;
  // Invalidates Bounds of AControl's window when those fields differ.
  bool Repaint(TWinControl* AControl, const TqcEditButtonViewInfo& Other) const;
  bool DiffersFrom(const TqcEditButtonViewInfo& Other) const;

  int32_t Data = 0;
  bool Default = false;
  bool IsLeftmost = false, IsRightmost = false;
  bool IsTransparentBackground = false;
  int Index = -1;  // the button's collection index
  TRect VisibleBounds;
  int Width = 0;
};
using TqcEditButtonViewInfoClass = std::function<TqcEditButtonViewInfo*()>;

// ================================================================ view info

class TqcCustomEditViewInfo : public TqcContainerViewInfo {
public:
  TqcCustomEditViewInfo() = default;
  ~TqcCustomEditViewInfo() override;
  String ClassName() const override { return "TqcCustomEditViewInfo"; }

  // Background and border, then each button over the editor's colour.
  void Paint(TqcCanvas& ACanvas) override;
  void Assign(const TqcContainerViewInfo& Source) override;
  // The whole bounds when border, state or button count differ from Other's,
  // else the union of the buttons' update regions.
  virtual std::unique_ptr<TqcRegion> GetUpdateRegion(const TqcCustomEditViewInfo& Other) const;
  void Offset(int DX, int DY) override;
  virtual TqcEditButtonViewInfoClass GetButtonViewInfoClass() const;
  // The three button drawing operations: one whole button; its frame in a
  // style over R, then its content; the content (arrow, dots, glyph) in R
  // over AFillColour. Editors with buttons of their own (spin) override the
  // last two.
  virtual void DrawButton(TqcCanvas& ACanvas, int AIndex);
  virtual void DrawButtonBorder(TqcCanvas& ACanvas, int AIndex, TqcEditButtonStyle AStyle, TRect R);
  virtual void DrawButtonContent(TqcCanvas& ACanvas, int AIndex, TColor AFillColour, TColor AContentColour,
                                 const TRect& R);
  bool HasHotButton() const;
  // Clears AText, then asks GetHintInfo.
  virtual bool NeedShowHint(TqcCanvas& ACanvas, const TPoint& P, String& AText);
  virtual bool GetHintInfo(TqcCanvas& ACanvas, const TPoint& P, String& AText) {
    (void)ACanvas, (void)P, (void)AText;
    return false;
  }
  // Invalidates in AControl what changed since AOld (everything without one);
  // answers whether anything was invalidated.
  virtual bool Repaint(TWinControl* AControl, const TqcCustomEditViewInfo* AOld);

  // Sizes ButtonsInfo: growing makes objects of GetButtonViewInfoClass,
  // shrinking frees the excess from the end.
  void SetButtonCount(int ACount);
  int ButtonCount() const { return int(ButtonsInfo.size()); }
  TqcEditButtonViewInfo* Buttons(int AIndex) const { return ButtonsInfo[size_t(AIndex)].get(); }

  int BorderState = 0;  // 0 no hot tracking, 1 hot tracking and not hot, 2 hot
  TqcEditBorderStyle EditBorderStyle = ebsNone;
  int EdgeCode = 0;
  std::vector<std::unique_ptr<TqcEditButtonViewInfo>> ButtonsInfo;
  bool HasActiveButton = false;
  int PressedButton = -1, HotButton = -1;
  TRect InnerEditRect;  // where the inner control goes
  TRect BorderExtent;   // left, top, right, bottom: Bounds less it is the content
  bool IsInplace = false;
  bool Enabled = true;
  bool Focused = false;
  TqcEditState EditState = edsNormal;
  HWND WindowHandle = nullptr;
  TqcLookAndFeelPainterClass Painter = nullptr;
  bool Transparent = false;  // a cell painting its own background

private:
  bool IsSameFrame(const TqcCustomEditViewInfo& Other) const;
};

// ================================================================ view data

// Size limits of GetEditSize: a MaxWidth of 0 or more bounds the width.
struct TqcEditSizeProperties {
  int Height = -1;
  int MaxLineCount = 0;
  int MaxWidth = -1;
  int Width = -1;
};

class TqcCustomEditViewData : public TObject {
public:
  TqcCustomEditViewData(TqcCustomEditProperties* AProperties, TqcCustomEditStyle* AStyle, bool AIsInplace);
  ~TqcCustomEditViewData() override = default;
  String ClassName() const override { return "TqcCustomEditViewData"; }

  bool IsButtonPressable() const { return true; }
  // The effective border style: none in place, else by border state and style.
  TqcEditBorderStyle GetBorderStyle(int ABorderState) const;
  void InitializeDefaults();
  virtual void InitializeFromProperties();
  // The room of the borders, and in place or when sizing itself also the
  // height of the tallest glyph button.
  void GetContentSizeCorrection(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, TSize& ASize,
                                        TSize& AMinSize);
  virtual bool IsButtonReallyPressed(int AIndex) const {
    (void)AIndex;
    return false;
  }
  void CalculateButtonContent(TqcEditButtonViewInfo* AButtonViewInfo) { (void)AButtonViewInfo; }
  virtual void Calculate(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P, TMouseButton AButton,
                         TShiftState AShift, TqcCustomEditViewInfo* AViewInfo, bool AIsMouseEvent);
  virtual void CalculateButtonBounds(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, TRect& R, int AIndex);
  virtual void CalculateButtonsViewInfo(TqcCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                        TMouseButton AButton, TShiftState AShift, TqcCustomEditViewInfo* AViewInfo,
                                        bool AIsMouseEvent);
  void CalculateButtonViewInfo(TqcCanvas* ACanvas, TqcCustomEditViewInfo* AViewInfo, const TRect& R,
                                       int AIndex);
  // The border extent on each side (left, top, right, bottom as a rectangle).
  virtual void GetClientExtent(TqcCustomEditViewInfo* AViewInfo, TRect& AExtent);
  TRect GetEditExtent();
  // The style's colour when enabled; disabled clBtnFace, or the theme's fill
  // colour of the edit part in its state when drawn themed.
  TColor GetEditBackgroundColor(const TqcCustomEditViewInfo* AViewInfo) const;
  virtual void GetEditConstantPartSize(TqcCanvas* ACanvas, const TqcEditSizeProperties& ASizeProperties, TSize& ASize,
                                       TSize& AMinContentSize);
  virtual TSize GetEditContentSize(TqcCanvas* ACanvas, const Variant& AEditValue,
                                   const TqcEditSizeProperties& ASizeProperties);
  TSize GetEditSize(TqcCanvas* ACanvas, const Variant& AEditValue, const TqcEditSizeProperties& ASizeProperties);
  // The width a visible button needs: its Width when at least its frames,
  // else its glyph plus the frames, else the horizontal scroll bar's height.
  int GetButtonNeededWidth(const TqcEditButton* AButton, TqcEditButtonStyle AStyle) const;
  // The buttons are the theme's push buttons and drop-down parts.
  bool AreButtonsThemed() const;
  // The themed part and state of a calculated button, none when not themed.
  void SetButtonThemedState(TqcEditButtonViewInfo* AInfo, bool AThemed) const;

  TqcCustomEditProperties* Properties() const { return FProperties; }
  TqcCustomEditStyle* Style() const { return FStyle; }
  bool IsInplace() const { return FIsInplace; }

  int LeftButtonFirst = -1, LeftButtonLast = -1, RightButtonFirst = -1, RightButtonLast = -1;
  TqcEditBorderStyle BorderStyle = ebsNone;
  TRect EditBounds;
  int VisibleButtonCount = 0;
  TRect ClientRect;
  TqcCustomEdit* Edit = nullptr;  // none when painting a cell
  TqcEditState EditState = edsNormal;
  bool Enabled = true;
  bool Focused = false;
  bool IsValueEditable = true;
  TAlignment HorzAlignment = taLeftJustify;
  TqcEditVertAlignment VertAlignment = taTopJustify;
  TWinControl* InnerEdit = nullptr;
  bool IsDesigning = false;
  bool IsHot = false;
  TColor SelTextColor = clDefault;
  TColor SelBackgroundColor = clDefault;
  // The in-place extent of the content (GetClientExtent in place).
  TRect ContentExtent;
  // Mouse ownership, set by the editor: the editor holds the mouse, and which
  // of its buttons (by collection index) holds it, -1 for none.
  bool MouseCaptured = false;
  int CaptureButtonIndex = -1;
  // Keep the pressed button of the previous calculation.
  bool KeepButtonStates = false;
  HWND WindowHandle = nullptr;

private:
  TqcCustomEditProperties* FProperties;
  TqcCustomEditStyle* FStyle;
  bool FIsInplace;
};

// A view data class: constructs an object of T and runs its two initialisations.
template <class T>
TqcCustomEditViewDataClass qcEditViewDataClass() {
  return [](TqcCustomEditProperties* P, TqcCustomEditStyle* S, bool I) -> TqcCustomEditViewData* {
    auto* AViewData = new T(P, S, I);
    AViewData->InitializeDefaults();
    AViewData->InitializeFromProperties();
    return AViewData;
  };
}

// The editor control, its edit data and binding, and the in-place editor list.
#include "editors/qcEditControl.h"
