// Containers: custom-drawn controls that paint a border and background of
// their own around an optional inner window control (an edit box, a list box),
// and the drop-down window of the editors.
//
// - TqcContainerStyle: border colour and style, background colour, visible
//   edges, font, hot tracking, shadow, transparent border. A value the style was
//   not given comes from its TqcStyleController's style (recursively), else a
//   default. A controller that would close a cycle is refused.
// - TqcContainerViewInfo: the geometry, state and colours a container computed;
//   it paints the border and background.
// - TqcContainer: the base of the editors; forwards keys and focus to the inner
//   control, tracks the mouse for the hot border, sets a window region for the
//   shadow.
// - TqcCustomPopupWindow: the editors' drop-down window, with a program-wide list
//   of popped-up windows and main-thread hooks that close them on a click
//   elsewhere, an application switch or the owner's disappearance.
// - TqcCustomInnerListBox: a list box placed in a container whose scroll bars are
//   painted TqcScrollBar controls.
//
// Descendants that return other classes from GetStyleClass or GetViewInfoClass
// call RecreateStyleObjects at the end of their constructor (the base
// constructor cannot reach their overrides).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qcControls.h"
#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcScrollBar.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TqcContainer;
class TqcContainerStyle;
class TqcStyleController;
class TqcCustomPopupWindow;

// ---------------------------------------------------------------- style values

using TqcContainerStyleValue = int;  // 0..31
using TqcContainerStyleValues = uint32_t;
enum : TqcContainerStyleValue {
  csvBorderColor = 0, csvBorderStyle = 1, csvColor = 2, csvEdges = 3, csvFont = 4, csvHotTrack = 5, csvShadow = 6,
  csvTransparentBorder = 7,
};
constexpr TqcContainerStyleValues qcStyleValueBit(TqcContainerStyleValue V) { return TqcContainerStyleValues(1u) << V; }

enum TqcContainerBorderStyle : uint8_t { cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat };

// The container's state: bit 1 focused, 2 disabled, 4 hot, 8 normal.
using TqcContainerState = uint8_t;
enum : TqcContainerState { cnsFocused = 1, cnsDisabled = 2, cnsHot = 4, cnsNormal = 8 };

using TqcStyleChangedEvent = std::function<void(TObject* Sender, TqcContainerStyle* AStyle)>;
using TqcContainerStyleClass = std::function<TqcContainerStyle*(TPersistent* AOwner, bool ADirectAccessMode)>;
template <class T>
TqcContainerStyleClass qcContainerStyleClass() {
  return [](TPersistent* AOwner, bool ADirectAccessMode) -> TqcContainerStyle* { return new T(AOwner, ADirectAccessMode); };
}

// ---------------------------------------------------------------- style

class TqcContainerStyle : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TqcContainerStyle(TPersistent* AOwner, bool ADirectAccessMode);
  ~TqcContainerStyle() override;
  TqcContainerStyle(const TqcContainerStyle&) = delete;
  TqcContainerStyle& operator=(const TqcContainerStyle&) = delete;
  String ClassName() const override { return "TqcContainerStyle"; }

  void Assign(const TPersistent* Source) override;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  virtual void RestoreDefaults();

  TColor BorderColor() const;
  void SetBorderColor(TColor Value);
  TqcContainerBorderStyle BorderStyle() const;
  void SetBorderStyle(TqcContainerBorderStyle Value);
  TColor Color() const { return GetColor(); }
  void SetColor(TColor Value);
  TqcBorders Edges() const;
  void SetEdges(TqcBorders Value);
  TFont* Font() const;
  void SetFont(TFont* Value);
  bool HotTrack() const;
  void SetHotTrack(bool Value);
  bool Shadow() const;
  void SetShadow(bool Value);
  bool TransparentBorder() const;
  void SetTransparentBorder(bool Value);
  TqcContainerStyleValues AssignedValues() const;
  void SetAssignedValues(TqcContainerStyleValues Value);
  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TqcLookAndFeel* Value);
  // None when the controller is the default one.
  TqcStyleController* StyleController() const;
  void SetStyleController(TqcStyleController* Value);

  bool DirectAccessMode() const { return FDirectAccessMode; }
  TPersistent* Owner() const { return FOwner; }
  TqcContainer* Container() const;
  // The further 32-bit value of the style; Assign copies it.
  int32_t Tag = 0;
  bool IsDestroying() const { return FDestroying; }

  void Changed();
  void ControllerChangedNotification();
  void ControllerFreeNotification(TComponent* AComponent);
  TColor DefaultBorderColor() const { return clWindowFrame; }
  TqcContainerBorderStyle DefaultBorderStyle() const;
  virtual TColor DefaultColor() const;
  TqcBorders DefaultEdges() const { return qcAllBorders; }
  bool DefaultHotTrack() const { return true; }
  bool DefaultShadow() const { return false; }
  bool DefaultTransparentBorder() const { return true; }
  void FontChanged();
  virtual TColor GetColor() const;
  TColor InternalGetColor() const;
  virtual bool IsValueAssigned(TqcContainerStyleValue AValue) const;
  void ControllerChanged();
  TqcStyleController* DefaultStyleController() const { return nullptr; }
  virtual int GetStyleValueCount() const { return 8; }
  virtual bool GetStyleValueName(TqcContainerStyleValue AStyleValue, String& StyleValueName) const;

  TqcStyleChangedEvent OnChanged;

private:
  bool IsOwnValue(TqcContainerStyleValue V) const { return (FAssignedValues & qcStyleValueBit(V)) != 0; }
  // The controller's style when V is assigned in it or further up.
  const TqcContainerStyle* InheritedStyle(TqcContainerStyleValue V) const;
  bool IsAssignedInChain(TqcContainerStyleValue V) const;
  bool IsValueStored(TqcContainerStyleValue V) const;
  void SyncFont();
  bool WouldCloseCycle(TqcStyleController* Value) const;
  void SetValueBit(TqcContainerStyleValue V);

  TColor FBorderColor = clWindowFrame;
  TqcContainerBorderStyle FBorderStyle = cbs3D;
  TqcBorders FEdges = qcAllBorders;
  bool FHotTrack = true, FShadow = false, FTransparentBorder = true;
  bool FDirectAccessMode;
  bool FDestroying = false;
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  bool FChangedWhileLocked = false;
  TPersistent* FOwner;
  int FUpdateCount = 0;
  TqcContainerStyleValues FAssignedValues = 0;
  bool FFontSyncing = false;
  TqcStyleController* FStyleController = nullptr;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FOwnFont;
  TFont* FFont = nullptr;
};

// ---------------------------------------------------------------- style controller

class TqcStyleController : public TComponent {
public:
  explicit TqcStyleController(TComponent* AOwner = nullptr);
  ~TqcStyleController() override;
  String ClassName() const override { return "TqcStyleController"; }

  // Made on first use by GetStyleClass, so that a descendant's own style class
  // takes effect (a virtual call in the constructor would reach only this one).
  TqcContainerStyle* Style() const;
  void SetStyle(TqcContainerStyle* Value) { Style()->Assign(Value); }
  int ListenerCount() const { return int(FListeners.size()); }
  bool IsDestroying() const { return FDestroying; }

  virtual void AddListener(TqcContainerStyle* AStyle);
  virtual void NotifyListener(TqcContainerStyle* AStyle);
  virtual TqcContainerStyleClass GetStyleClass() const { return qcContainerStyleClass<TqcContainerStyle>(); }
  virtual void RemoveListener(TqcContainerStyle* AStyle);
  void Loaded() override;

  TqcStyleChangedEvent OnStyleChanged;

private:
  void StyleChanged();
  bool FDestroying = false;
  std::vector<TqcContainerStyle*> FListeners;
  mutable std::unique_ptr<TqcContainerStyle> FStyle;
};

// Tells its event when a component it watches is removed.
class TqcFreeNotificator : public TComponent {
public:
  explicit TqcFreeNotificator(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  String ClassName() const override { return "TqcFreeNotificator"; }
  void AddSender(TComponent* ASender);
  void RemoveSender(TComponent* ASender);
  std::function<void(TComponent* Sender)> OnFreeNotification;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// ---------------------------------------------------------------- view info

class TqcContainerViewInfo;
using TqcContainerViewInfoClass = std::function<TqcContainerViewInfo*()>;
template <class T>
TqcContainerViewInfoClass qcContainerViewInfoClass() {
  return []() -> TqcContainerViewInfo* { return new T(); };
}

class TqcContainerViewInfo : public TObject {
public:
  TqcContainerViewInfo() = default;
  String ClassName() const override { return "TqcContainerViewInfo"; }

  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor Value) {
    FBackgroundColor = Value;
    FSecondColor = 0;
  }
  TColor BorderColor = clWindowFrame;
  TRect BorderRect;
  TqcContainerBorderStyle BorderStyle = cbsNone;
  int BorderWidth = 0;
  TRect Bounds;
  TRect ClientRect;
  TqcContainerState ContainerState = cnsNormal;
  TqcBorders Edges = qcAllBorders;
  bool NativeStyle = false;
  int ThemePart = 0, ThemeState = 0;
  TqcThemedObjectType ThemedObjectType = totEdit;
  bool Shadow = false;

  virtual void Paint(TqcCanvas& ACanvas);
  virtual void Assign(const TqcContainerViewInfo& Source) { ClientRect = Source.ClientRect; }
  virtual std::unique_ptr<TqcRegion> CreateRegion() { return std::make_unique<TqcRegion>(); }
  virtual void Offset(int DX, int DY);
  void Draw(TqcCanvas& ACanvas) { Paint(ACanvas); }

private:
  TColor FBackgroundColor = clWindow;
  TColor FSecondColor = 0;
};

// ---------------------------------------------------------------- container

class TqcContainer;

// Tells the container when the pointer has left it.
class TqcContainerMouseTrackingHelper : public TObject, public IqcMouseTrackingCaller {
public:
  explicit TqcContainerMouseTrackingHelper(TqcContainer* AContainer) : FContainer(AContainer) {}
  String ClassName() const override { return "TqcContainerMouseTrackingHelper"; }
  void MouseTrackingLeave() override;

private:
  TqcContainer* FContainer;
};

class TqcContainer : public TqcControl {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcContainer(TComponent* AOwner = nullptr);
  ~TqcContainer() override;
  String ClassName() const override { return "TqcContainer"; }
  void BeforeDestruction() override;

  TqcContainerStyle* Style() const { return FStyle.get(); }
  void SetStyle(TqcContainerStyle* Value) { FStyle->Assign(Value); }
  TqcContainerViewInfo* ViewInfo() const { return FViewInfo.get(); }
  TWinControl* InnerControl() const { return FInnerControl; }
  void SetInnerControl(TWinControl* Value);
  bool InnerMouseEvent = false;
  bool IsDestroying() const { return TqcControl::IsDestroying() || FDestroying; }
  bool IsInnerControlBoundsAdjusting() const { return FAdjustingInnerBounds; }
  void LockAlignControls(bool ALock);
  TqcContainerState ContainerState() const { return FViewInfo->ContainerState; }

  void SetFocus() override;
  bool Focused() override;
  TRect GetClientBounds() override;
  bool CanFocusOnClick() override;

  void UpdateInnerControlStyle();
  void CalculateViewInfo(const TPoint& P, bool AllowHotTest);
  void ResetInnerControlClipRect() { FInnerClipRectSet = false; }
  virtual void ContainerStyleChanged(TObject* Sender);
  virtual void DataChange() {}
  void SecondaryDataChange() {}
  void EndMouseTracking();
  void GetBorderExtent(TRect& R);
  bool CalculateInnerControlClipRect(const TRect& R, TWinControl* AControl, TRect& AClipRect);
  virtual TqcContainerStyleClass GetStyleClass() const { return qcContainerStyleClass<TqcContainerStyle>(); }
  virtual TqcContainerViewInfoClass GetViewInfoClass() const { return qcContainerViewInfoClass<TqcContainerViewInfo>(); }
  void GetBorderBounds(TRect& R);
  bool IsInnerControlClipRectChanged(TWinControl* AControl, const TRect* AClipRect);
  bool IsStyleDirectAccessMode() const { return false; }
  virtual bool RefreshContainer(const TPoint& P, int Button, TShiftState Shift, bool IsMouseEvent);
  void SetInnerControlClipRect(TWinControl* AControl, const TRect* AClipRect);
  void SynchronizeScrollBars();
  void AdjustInnerControlBounds();
  bool WantTabKey() const { return false; }
  virtual void UpdateData() {}
  TqcThemedObjectType GetThemedObjectType() const { return totEdit; }
  int GetThemePart() const { return EP_EDITTEXT; }
  int GetThemeState() const;
  void SetDragKind(TDragKind Value);
  void ThemeChanged();
  TqcContainerStyleValues GetStyleValuesNotStored() const { return 0; }
  void SetDragMode(TDragMode Value);
  // RefreshContainer at the current pointer position, as the messages do.
  void Refresh(bool IsMouseEvent = false);

protected:
  // Makes the style and view info again from GetStyleClass and GetViewInfoClass.
  void RecreateStyleObjects();
  void Loaded() override;
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateWnd() override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  bool UsesOwnScrollBars() const override { return false; }
  void ColorChanged() override;
  void CMCursorChanged(TMessage& M) override;
  void FontChanged() override;
  void FocusChanged() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseEnter(TControl* AControl) override;
  void MouseLeave(TControl* AControl) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Resize() override;
  virtual void EnabledChanged();

private:
  friend class TqcContainerMouseTrackingHelper;
  friend class TqcCustomInnerListBox;
  // What a refresh draws from; equal signatures draw the same.
  struct TViewSignature {
    TRect Bounds, BorderRect;
    TqcContainerState State;
    TqcContainerBorderStyle BorderStyle;
    int BorderWidth;
    TColor BorderColor, BackgroundColor;
    TqcBorders Edges;
    bool Shadow, NativeStyle;
    bool operator==(const TViewSignature&) const = default;
  };
  TViewSignature MakeViewSignature() const;
  void CreateStyleObjects();
  void UpdateRegion();
  void MouseButtonChanged(TMouseButton Button, TShiftState Shift, int X, int Y);
  void WMKillFocus(TWMKillFocus& M) override;
  void WMSetFocus(TWMSetFocus& M) override;
  void WMSetCursor(TWMSetCursor& M) override;
  void WMWindowPosChanging(TMessage& M);

  TWinControl* FInnerControl = nullptr;
  TRect FInnerClipRect;
  bool FInnerClipRectSet = false;
  bool FDestroying = false;
  bool FAdjustingInnerBounds = false;
  int FAlignLockCount = 0;
  std::unique_ptr<TqcContainerMouseTrackingHelper> FMouseTrackingHelper;
  std::unique_ptr<TqcThemeChangedNotificator> FThemeNotificator;
  bool FStyleSetting = false;
  bool FCreating = false;
  std::unique_ptr<TqcContainerStyle> FStyle;
  std::unique_ptr<TqcContainerViewInfo> FViewInfo;
  TViewSignature FLastSignature{};
  bool FLastSignatureValid = false;
};

// ---------------------------------------------------------------- unit functions

void qcApplyRectBorders(TRect& R, const TRect& B);
TRect qcGetControlLocalRect(TControl* AControl);
void qcFillRectBorder(TqcCanvas& ACanvas, const TRect& AOuter, const TRect& AInner, TColor AColor);
void qcInvalidateRectBorder(HWND AWnd, const TRect& AOuter, const TRect& AInner, bool AErase);
void qcInvalidateWinControlRect(TWinControl* AControl, const TRect& R, bool AErase);
bool qcIsControlHandle(TWinControl* AControl, HWND AWnd);
bool qcIsWindowOfParentForm(TControl* AControl, HWND AWnd);
bool qcStringsEqual(const String& S1, const String& S2, bool ACaseSensitive);
TPoint qcGetMouseCursorPos();
TShiftState qcGetShiftState();
int qcTranslateMouseButton(TMouseButton Button);
bool qcIsWindowVisible(TWinControl* AControl);
// The window region from R, or the full window for none.
void qcSetWindowRegion(TWinControl* AControl, const TRect* R);
// The local rectangle reduced by ABorderExtent, widened by ABorderWidth on the
// edges in AEdges, joined with a copy moved 3 pixels right and down when
// AShadow; none (the full window) with native style. Set only when it differs.
void qcUpdateWindowRegion(TWinControl* AControl, const TRect& ABorderExtent, int ABorderWidth, TqcBorders AEdges,
                          bool AShadow, bool ANativeStyle);
bool qcIsNativeStyle(bool ANativeStyle, TqcThemedObjectType AObjectType);
void qcAddFreeNotification(TComponent* AComponent, TComponent* AReceiver);
void qcRemoveFreeNotification(TComponent* AComponent, TComponent* AReceiver);
TqcCanvas* qcGetScreenCanvas();
// The 3-pixel shadow in clBtnShadow below and right of R; both bands are then
// excluded from the canvas's clip region.
void qcDrawContainerShadow(TqcCanvas& ACanvas, const TRect& R);
// The effective border style for a border state (0 no hot tracking, 1 not hot,
// 2 hot or focused) and the style's BorderStyle.
TqcContainerBorderStyle qcEffectiveBorderStyle(int ABorderState, TqcContainerBorderStyle AStyle);
int qcContainerBorderWidth(TqcContainerBorderStyle AStyle);

// ---------------------------------------------------------------- custom popup window

// Posted to a popup to close itself without asking, then give the focus back to
// its owner control; and to pop it up for the control in WParam.
constexpr UINT QCM_CLOSEPOPUP = WM_APP + 0x65;  // 32869
constexpr UINT QCM_POPUP = WM_APP + 0x66;       // 32870

class TqcCustomPopupWindow : public TqcPopupWindow {
public:
  explicit TqcCustomPopupWindow(TWinControl* AOwnerControl);
  ~TqcCustomPopupWindow() override;
  String ClassName() const override { return "TqcCustomPopupWindow"; }

  bool CaptureFocus() const { return FCaptureFocus; }
  void SetCaptureFocus(bool Value);
  bool IsTopMost() const { return FIsTopMost; }
  void SetIsTopMost(bool Value);
  bool ModalMode = true;
  bool ClosedByOwnerClick = false;
  bool Closing = false;
  TWinControl* FocusedControl() const { return FFocusedControl; }
  TWinControl* OwnerWinControl() const { return dynamic_cast<TWinControl*>(OwnerControl); }
  TqcContainerStyle* Style() const { return FStyle.get(); }
  TqcContainerViewInfo* ViewInfo() const { return FViewInfo.get(); }
  // In the program-wide list of popped-up windows.
  bool IsPopupVisible() const;

  virtual void DoClosed();
  void DoClosing();
  virtual void DoShowed();
  bool HasBackground() const { return false; }
  void StyleChanged() {}
  bool IsSysKey(Word Key) const { return (Key >= 33 && Key <= 40) || Key == 115; }
  virtual void ClosePopup(bool AskCloseQuery = false);
  TqcContainerStyleClass GetStyleClass() const { return qcContainerStyleClass<TqcContainerStyle>(); }
  TqcContainerViewInfoClass GetViewInfoClass() const { return qcContainerViewInfoClass<TqcContainerViewInfo>(); }
  // Shows the popup beside its owner; with CaptureFocus and ModalMode it returns
  // once the popup has closed (or it, its owner or the application went).
  virtual void Popup(TWinControl* AFocusedControl);
  void PostClosePopup();
  void InitPopup() override {}
  // Hiding it by deactivation closes it, unless the activation went to another
  // popped-up popup (one opened from this one).
  void HidePopup() override;
  bool Focused() override;
  bool CanFocus() override { return Visible(); }

  TNotifyEvent OnClosed, OnClosing, OnShowed, OnShowing;

protected:
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Deactivate() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void VisibleChanged() override;
  void Dispatch(TMessage& M) override;
  void WMEraseBkgnd(TWMEraseBkgnd& M) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  void WMActivate(TWMActivate& M) override;

private:
  void RunModalLoop();
  void CloseByDeactivation();
  void ChangeWindowKind(bool& AField, bool Value);
  HWND FNewActiveWindow = nullptr;
  bool FCaptureFocus = true;
  bool FDeactivation = false;
  TWinControl* FFocusedControl = nullptr;
  bool FIsTopMost = false;
  std::unique_ptr<TqcContainerStyle> FStyle;
  std::unique_ptr<TqcContainerViewInfo> FViewInfo;
};

// The popped-up custom popups, in the order they appeared.
const std::vector<TqcCustomPopupWindow*>& qcPoppedUpWindows();

// ---------------------------------------------------------------- inner list box

// What a container's inner control tells about itself.
class IqcContainerInnerControl {
public:
  virtual ~IqcContainerInnerControl() = default;
  virtual TqcContainer* GetContainer() = 0;
  virtual TWinControl* GetControl() = 0;
};

// A list box placed in a container: its own scroll bars are covered by painted
// TqcScrollBar controls on the container that follow the list's scroll state,
// and its mouse and keyboard events reach the container first.
class TqcCustomInnerListBox : public TListBox, public IqcContainerInnerControl {
public:
  explicit TqcCustomInnerListBox(TComponent* AOwner);
  ~TqcCustomInnerListBox() override;
  String ClassName() const override { return "TqcCustomInnerListBox"; }

  TqcContainer* Container() const { return FContainer; }
  void SetContainer(TqcContainer* Value);
  TqcScrollBar* HScrollBar() const { return FHScrollBar; }
  TqcScrollBar* VScrollBar() const { return FVScrollBar; }
  TqcCanvas* qcCanvas() const { return FqcCanvas.get(); }
  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
  int ScrollWidth();
  void SetScrollWidth(int Value);
  // Lays the painted bars over the list's own ones and gives them its state.
  void UpdateScrollBars();
  void LockScrollBars(bool ALock);

  TqcContainer* GetContainer() override { return FContainer; }
  TWinControl* GetControl() override { return this; }
  void WndProc(TMessage& Message) override;

protected:
  void Click() override;
  void DblClick() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void BarScrolled(TqcScrollBar* ABar, TScrollCode ACode, int APos);
  void UpdateBar(TqcScrollBar* ABar, LONG AObject, int ABarKind);
  void FillBarCorner();
  std::unique_ptr<TqcCanvas> FqcCanvas;
  // Children of the container, which may free them first (free notification).
  TqcScrollBar* FHScrollBar = nullptr;
  TqcScrollBar* FVScrollBar = nullptr;
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  bool FUpdating = false;
  int FLockCount = 0;
  TqcContainer* FContainer = nullptr;
};
