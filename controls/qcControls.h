// The custom-drawn control base of the control library and what it stands on:
//
// - services every control shares: the settings controller that tells controls
//   when the system's non-client metrics change, mouse-tracking timers that tell
//   a caller when the pointer has left it, the nested hourglass cursor, the
//   library's cursors, the monitor work area and drag detection;
// - the control's own drag-and-drop object, child components and the size grip
//   between the two own scroll bars;
// - TqcControl: a windowed control with a library canvas, a look and feel, own
//   scroll bars laid out inside the window, a painted border, focus-on-click
//   rules, a mouse-capture object, its own drag and drop, a middle-button scroll
//   mode, font listeners and destroy flags;
// - TqcPopupWindow: a borderless stay-on-top form that opens beside a rectangle
//   of an owner control and hides when it loses activation.
//
// Everything runs on the user-interface thread. Start-up state (cursors, the
// monitor functions) is made on first use; qcFinalizeControls frees it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qcClasses.h"
#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcScrollBar.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TqcControl;

// ---------------------------------------------------------------- services

// Sent to a control with own scroll bars when the system's non-client metrics
// changed (and posted by the control to itself after WM_NCCALCSIZE): the bars
// take the system's sizes.
constexpr UINT QCM_SCROLLBARSIZECHANGED = 33073;

// The library's cursors in the screen's cursor list.
enum : TCursor {
  crqcDragCopy = 2100, crqcFullScroll = 2101, crqcHorScroll = 2102, crqcVerScroll = 2103, crqcUpScroll = 2104,
  crqcRightScroll = 2105, crqcDownScroll = 2106, crqcLeftScroll = 2107, crqcRemove = 2108, crqcVertSize = 2109,
  crqcHorzSize = 2110, crqcMultiDrag = 2111, crqcNoDrop = 2112, crqcDrag = 2113,
};

// An object that holds a control's mouse capture learns here that it lost it.
class IqcMouseCaptureClient {
public:
  virtual ~IqcMouseCaptureClient() = default;
  virtual void MouseCaptureLost() = 0;
};

// An object that wants to know when the pointer has left it (see
// qcBeginMouseTracking). The notice may end the tracking or destroy the caller.
class IqcMouseTrackingCaller {
public:
  virtual ~IqcMouseTrackingCaller() = default;
  virtual void MouseTrackingLeave() = 0;
};

// Tells the registered controls, through a hidden window, when the system's
// non-client metrics change.
class TqcSettingsController : public TObject {
public:
  TqcSettingsController() = default;
  ~TqcSettingsController() override;
  String ClassName() const override { return "TqcSettingsController"; }
  // No duplicates; the hidden window comes with the first control and goes with the last.
  void AddListener(TqcControl* AControl);
  void RemoveListener(TqcControl* AControl);
  int ListenerCount() const { return int(FListeners.size()); }
  HWND Handle() const { return FWindow; }

private:
  void WndProc(TMessage& M);
  std::vector<TqcControl*> FListeners;
  HWND FWindow = nullptr;
};
// The one settings controller, made on first use.
TqcSettingsController* qcSettingsController();

// Watches the pointer every 10 ms and tells its caller once it has left the
// tracked bounds (screen coordinates); the control, while it has a window, is
// sent CM_MOUSELEAVE first.
class TMouseTrackingTimer : public TTimer {
public:
  TMouseTrackingTimer(TWinControl* AControl, const TRect& ABounds, IqcMouseTrackingCaller* ACaller);
  ~TMouseTrackingTimer() override;
  String ClassName() const override { return "TMouseTrackingTimer"; }
  IqcMouseTrackingCaller* Caller() const { return FCaller; }
  TWinControl* Control() const { return FControl; }
  const TRect& Bounds() const { return FBounds; }
  // What a tick does: when the pointer is outside the bounds, the control gets
  // CM_MOUSELEAVE, the caller its notice, and the tracking ends.
  void CheckPointer();

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  IqcMouseTrackingCaller* FCaller;
  TWinControl* FControl;
  TRect FBounds;
};

// Starts tracking for a caller (nothing when it is tracked already); ABounds is
// in AControl's client coordinates, or screen coordinates without a control.
void qcBeginMouseTracking(TWinControl* AControl, const TRect& ABounds, IqcMouseTrackingCaller* ACaller);
void qcEndMouseTracking(IqcMouseTrackingCaller* ACaller);
bool qcIsMouseTracking(IqcMouseTrackingCaller* ACaller);
int qcMouseTrackingCount();

// Nested hourglass: the first call saves the screen cursor, the last matching
// hide gives it back; a hide without a show does nothing.
void qcShowHourglassCursor();
void qcHideHourglassCursor();

// The work area of the monitor nearest to a screen point, through the monitor
// functions of "USER32" found by name; without them, the system's work area.
TRect qcGetMonitorWorkArea(const TPoint& P);
// Whether "USER32" offers GetScrollBarInfo.
bool qcIsScrollBarInfoAvailable();

enum : int { qcddNone = 0, qcddDrag = 1, qcddCancel = 2 };
// A modal mouse loop on AWnd's capture: qcddDrag once the pointer leaves a
// rectangle of twice the drag threshold around it, qcddNone when the left (or
// right or middle) button is released first, qcddCancel for Escape or a lost capture.
int qcDragDetect(HWND AWnd);
// Both distances from AStart are below the drag threshold.
bool qcIsPointInDragDetectArea(const TPoint& AStart, int X, int Y);
// The vertical bar's width (cx) and the horizontal bar's height (cy).
TSize qcGetScrollBarSize();
UINT qcGetDoubleClickTime();
TPoint qcGetCursorPos();
bool qcIsCtrlPressed();
// Maps both corners of R from one window's client coordinates to another's (0: the screen).
void qcMapWindowRect(HWND AFrom, HWND ATo, TRect& R);
inline Word qcTranslateKey(Word Key) { return Key; }

// Loads the library's cursors into the screen's list and looks up "USER32";
// made on first use, may be called again.
void qcInitializeControls();
// Frees the tracking timers left, the settings controller and "USER32"; never raises.
void qcFinalizeControls();

// ---------------------------------------------------------------- drag and drop, child components, size grip

class TqcDragAndDropObject;
// Makes the drag-and-drop object of a control (the "class" of the object).
using TqcDragAndDropObjectClass = std::function<TqcDragAndDropObject*(TqcControl* AControl)>;
template <class T>
TqcDragAndDropObjectClass qcDragAndDropObjectClass() {
  return [](TqcControl* AControl) -> TqcDragAndDropObject* { return new T(AControl); };
}

// Carries one of a control's own drag-and-drop operations.
class TqcDragAndDropObject : public TObject {
public:
  explicit TqcDragAndDropObject(TqcControl* AControl);
  String ClassName() const override { return "TqcDragAndDropObject"; }

  TqcCanvas* Canvas() const { return FCanvas; }
  TqcControl* Control() const { return FControl; }
  bool Dirty() const { return FDirty; }
  void SetDirty(bool Value);
  TPoint CurMousePos() const { return FCurMousePos; }
  TPoint PrevMousePos() const { return FPrevMousePos; }

  // Whether the operation starts at the press, without waiting for the pointer
  // to leave the drag-detect area.
  virtual bool GetImmediateStart() { return false; }

  // The cursor position in the control's client coordinates becomes the current
  // and previous position; then BeginDragAndDrop.
  void Init();
  void DoDragAndDrop(const TPoint& P, bool& Accepted);
  void DoEndDragAndDrop(bool Accepted);

protected:
  virtual void DirtyChanged() {}
  virtual TCursor GetDragAndDropCursor(bool Accepted) { return Accepted ? TCursor(crDrag) : TCursor(crNoDrop); }
  virtual void AfterDragAndDrop(bool Accepted) { (void)Accepted; }
  virtual void BeginDragAndDrop() { DirtyChanged(); }
  virtual void DragAndDrop(const TPoint& P, bool& Accepted);
  virtual void EndDragAndDrop(bool Accepted);

private:
  TqcCanvas* FCanvas;
  TqcControl* FControl;
  bool FDirty = false;
  TPoint FCurMousePos{-1, -1};
  TPoint FPrevMousePos{-1, -1};
};

// A component that belongs to a control (views of the grid derive from it).
class TqcControlChildComponent : public TqcComponent {
public:
  explicit TqcControlChildComponent(TComponent* AOwner = nullptr) : TqcComponent(AOwner) {}
  // Owned by the control's owner when AAssignOwner, else by nobody; then attached.
  TqcControlChildComponent(TqcControl* AControl, bool AAssignOwner);
  ~TqcControlChildComponent() override;
  String ClassName() const override { return "TqcControlChildComponent"; }

  TqcControl* Control() const { return FControl; }
  virtual bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
  virtual void SetControl(TqcControl* Value) { FControl = Value; }
  bool IsLoading() const { return (ComponentState() & csLoading) != 0; }

  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

private:
  TqcControl* FControl = nullptr;
};

// The square between a control's two own scroll bars.
class TqcSizeGrip : public TCustomControl {
public:
  explicit TqcSizeGrip(TComponent* AOwner);
  String ClassName() const override { return "TqcSizeGrip"; }

protected:
  void Paint() override;
  void WMEraseBkgnd(TWMEraseBkgnd& M) override { M.Result = 1; }
};

// The class library's drag object of a TqcControl: the copy cursor over an
// accepting TqcControl while Ctrl is down.
class TqcDragControlObject : public TDragControlObject {
public:
  using TDragControlObject::TDragControlObject;
  String ClassName() const override { return "TqcDragControlObject"; }
  TCursor GetDragCursor(bool Accepted, int X, int Y) override;
};

// What a control gives one of its own scroll bars; applied in one step.
struct TqcScrollBarData {
  int Min = 0, Max = 100, PageSize = 0, Position = 0;
  TScrollBarInc SmallChange = 1, LargeChange = 1;
  bool Enabled = true, Visible = false;
  bool AllowHide = false;  // a range that needs no scrolling hides the bar
};

// A scroll bar that a TqcControl lays out inside itself.
class TqcControlScrollBar : public TqcScrollBar {
public:
  explicit TqcControlScrollBar(TqcControl* AOwner);
  String ClassName() const override { return "TqcControlScrollBar"; }
  TqcScrollBarData Data;
  // Takes the pending data: range, position, page and steps when it is visible,
  // then the enabled state and visibility.
  void ApplyData();

protected:
  // The parent TqcControl takes the focus when its FocusOnClick allows; any
  // other parent when it can.
  virtual void FocusParent();
  void WMLButtonDown(TWMMouse& M) override;

private:
  TqcControl* FOwnerControl;
};

// ---------------------------------------------------------------- TqcControl

enum TqcControlBorderStyle : uint8_t { qccbsNone, qccbsDefault };
enum TqcDragAndDropState : uint8_t { ddsNone, ddsStarting, ddsInProcess };
enum TqcDirection : uint8_t { dirNone, dirLeft, dirRight, dirUp, dirDown };
enum TqcMouseWheelScrollingKind : uint8_t { mwskNone, mwskHorizontal, mwskVertical };
// The keys a control wants from the dialog manager.
enum : uint8_t { kAll = 1, kArrows = 2, kChars = 4, kTab = 8 };
using TqcKeys = uint8_t;

// Told (control, font) whenever a control's font changes, before it repaints.
class IqcFontListener {
public:
  virtual ~IqcFontListener() = default;
  virtual void FontChanged(TObject* Sender, TFont* AFont) = 0;
};

class TqcControl : public TCustomControl {
public:
  explicit TqcControl(TComponent* AOwner);
  ~TqcControl() override;
  String ClassName() const override { return "TqcControl"; }
  void BeforeDestruction() override;

  TqcCanvas* qcCanvas() const { return FqcCanvas.get(); }
  TqcLookAndFeel* LookAndFeel() const { return FLookAndFeel.get(); }
  TqcLookAndFeelPainterClass GetLookAndFeelPainter() const { return FLookAndFeel->Painter(); }
  TqcControlBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TqcControlBorderStyle Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  TqcKeys Keys() const { return FKeys; }
  void SetKeys(TqcKeys Value) { FKeys = Value; }
  TqcControlScrollBar* HScrollBar() const { return FHScrollBar.get(); }
  TqcControlScrollBar* VScrollBar() const { return FVScrollBar.get(); }
  TqcSizeGrip* SizeGrip() const { return FSizeGrip.get(); }
  TPoint MouseDownPos() const { return FMouseDownPos; }

  void AddFontListener(IqcFontListener* AListener);
  void RemoveFontListener(IqcFontListener* AListener);
  virtual void AddChildComponent(TqcControlChildComponent* AComponent);
  virtual void RemoveChildComponent(TqcControlChildComponent* AComponent);

  TObject* MouseCaptureObject() const { return FMouseCaptureObject; }
  void SetMouseCaptureObject(TObject* Value);

  void SetScrollBarInfo(TScrollBarKind AScrollBarKind, int AMin, int AMax, int AStep, int APage, int APos,
                        bool AAllowShow, bool AAllowHide);
  bool IsHScrollBarVisible() const;
  bool IsVScrollBarVisible() const;
  void ScrollContent(TqcDirection ADirection);

  // Nothing before the window exists.
  void InvalidateRect(const TRect& R, bool AEraseBackground);
  void PostMouseMove();
  void PostMouseMove(const TPoint& AMousePos);
  // The control's canvas once the window exists, else a screen canvas.
  TqcCanvas* GetActiveCanvas();
  bool IsLoading() const { return (ComponentState() & csLoading) != 0; }
  bool IsDestroying() const { return (ComponentState() & csDestroying) != 0; }
  bool IsDesigning() const { return (ComponentState() & csDesigning) != 0; }
  virtual bool IsFocused() { return Focused(); }
  // Its own scroll bars and size grip.
  bool IsInternalControl(TControl* AControl) const;

  // Drag and drop of the library.
  TqcDragAndDropState DragAndDropState() const { return FDragAndDropState; }
  TqcDragAndDropObjectClass DragAndDropObjectClass() const { return FDragAndDropObjectClass; }
  void SetDragAndDropObjectClass(TqcDragAndDropObjectClass Value) { FDragAndDropObjectClass = std::move(Value); }
  TqcDragAndDropObject* GetDragAndDropObject();
  TqcDragAndDropObject* DragAndDropObject() const { return FDragAndDropObject.get(); }
  void BeginDragAndDrop();
  void DragAndDrop(const TPoint& P, bool& Accepted);
  void EndDragAndDrop(bool Accepted);
  void FinishDragAndDrop(bool Accepted);
  bool IsMouseInPressedArea(int X, int Y) const { return qcIsPointInDragDetectArea(FMouseDownPos, X, Y); }

  // The middle-button scroll mode.
  bool IsScrollingContent() const { return FScrollMode.active; }
  TqcDirection ScrollingDirection() const { return FScrollMode.direction; }

  TRect GetBounds();
  virtual TRect GetClientBounds();
  int GetBorderSize();
  virtual TCursor GetCurrentCursor(int X, int Y) { (void)X, (void)Y; return FRememberedCursor; }
  bool CanFocusEx();
  bool FocusOnClick() { return CanFocusOnClick(); }
  // Lays the control out again (own scroll bars included).
  virtual void BoundsChanged();
  void UpdateScrollBars();

  TNotifyEvent OnFocusChanged;

protected:
  // Hooks, in the order a descendant usually meets them.
  void AfterMouseDown(TMouseButton AButton, int X, int Y);
  bool AllowDragAtDesignTime(TShiftState Shift) { (void)Shift; return true; }
  void BeforeMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  void CancelDragAndDropAndCapture();
  virtual bool CanFocusOnClick();
  TqcMouseWheelScrollingKind GetMouseWheelScrollingKind();
  bool NeedsEraseBackground() { return false; }
  void InitScrollBars();
  virtual void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
    (void)Sender, (void)AChangedValues;
  }
  TRect GetHScrollBarBounds();
  TRect GetSizeGripBounds();
  TRect GetVScrollBarBounds();
  virtual void InitScrollBarsParameters() {}
  virtual bool CanHideBothScrollBars(TScrollBarKind AKind) { (void)AKind; return false; }
  virtual bool UsesOwnScrollBars() const { return true; }
  virtual void Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
    (void)AScrollBarKind, (void)AScrollCode, (void)AScrollPos;
  }
  void SetScrollBarsBounds();
  virtual TqcDragAndDropObjectClass GetDragAndDropObjectClass();
  bool CanDragAt(int X, int Y);

  virtual bool MayFocus() { return true; }
  virtual bool MayMouseDownWithoutFocus() { return false; }
  bool CanDrag(int X, int Y) { (void)X, (void)Y; return FDragAndDropState == ddsNone; }
  // Whether the control's own drag and drop may start at the point; never in the base.
  virtual bool StartDragAndDrop(const TPoint& P) { (void)P; return false; }
  virtual void FocusChanged();
  virtual void FontChanged();
  virtual void ColorChanged() {}
  virtual void MouseEnter(TControl* AControl);
  virtual void MouseLeave(TControl* AControl);
  bool GetDesignHitTest(int X, int Y, TShiftState Shift);
  void CancelMouseOperations() { SetMouseCaptureObject(nullptr); }
  void VisibleChanged() {}

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void WMEraseBkgnd(TWMEraseBkgnd& M) override;
  void WMSetCursor(TWMSetCursor& M) override;
  void WMCancelMode(TMessage& M) override;
  void CMMouseEnter(TMessage& M) override;
  void CMMouseLeave(TMessage& M) override;
  void CMFontChanged(TMessage& M) override;
  void CMColorChanged(TMessage& M) override;
  void CMCursorChanged(TMessage& M) override;
  void CMVisibleChanged(TMessage& M) override;
  void SetDragAndDropState(TqcDragAndDropState Value);
  // Enters the middle-button scroll mode and runs it until it ends.
  void StartScrollingContent();
  // Takes the system's scroll-bar sizes (message 33073).
  void SystemScrollBarSizeChanged();

private:
  struct TScrollModeState {
    bool active = false;
    TqcDirection direction = dirNone;
    int speed = 0;
    int ticks = 0;
  };
  void DoScrollBarScroll(TScrollBarKind AKind, TScrollCode ACode, int& APos);
  void RunScrollMode();
  TCursor ScrollModeCursor(const TPoint& AScreenPos, const TRect& AImageRect);

  std::unique_ptr<TqcCanvas> FqcCanvas;
  TCursor FRememberedCursor = crDefault;
  bool FSettingCursor = false;
  TqcDragAndDropObjectClass FDragAndDropObjectClass;
  std::unique_ptr<TqcDragAndDropObject> FDragAndDropObject;
  TCursor FDragAndDropPrevCursor = crDefault;
  TqcDragAndDropState FDragAndDropState = ddsNone;
  bool FFinishingDragAndDrop = false;
  std::vector<IqcFontListener*> FFontListeners;
  std::unique_ptr<TqcControlScrollBar> FHScrollBar;
  std::unique_ptr<TqcLookAndFeel> FLookAndFeel;
  TObject* FMouseCaptureObject = nullptr;
  TPoint FMouseDownPos{-1, -1};
  TScrollStyle FScrollBars = ssBoth;
  std::unique_ptr<TqcSizeGrip> FSizeGrip;
  std::unique_ptr<TqcControlScrollBar> FVScrollBar;
  std::unique_ptr<TqcDragControlObject> FDragControlObject;
  TqcControlBorderStyle FBorderStyle = qccbsNone;
  TqcKeys FKeys = 0;
  std::unique_ptr<TqcScreenCanvas> FScreenCanvas;
  // UpdateScrollBars
  int FUpdateScrollBarsDepth = 0;
  bool FScrollBarsStable = false;
  bool FStartHVisible = false, FStartVVisible = false;
  bool FUpdatingScrollBars = false;
  TScrollModeState FScrollMode;
};

// ---------------------------------------------------------------- popup window

enum TqcPopupAlignHorz : uint8_t { pahLeft, pahCenter, pahRight };
enum TqcPopupAlignVert : uint8_t { pavTop, pavCenter, pavBottom };
enum TqcPopupDirection : uint8_t { pdHorizontal, pdVertical };
enum TqcPopupBorderStyle : uint8_t { pbsNone, pbsSingle, pbsRaised, pbsDoubleRaised };

// A borderless stay-on-top form that opens beside a rectangle of an owner
// control, sizes itself to its children, draws its frame inside its client
// area, keeps the previously active window's caption active while shown, and
// hides when it loses activation.
class TqcPopupWindow : public TForm {
public:
  explicit TqcPopupWindow(TComponent* AOwner = nullptr);
  ~TqcPopupWindow() override;
  String ClassName() const override { return "TqcPopupWindow"; }

  bool AdjustableSize = true;  // sizes itself to its children
  TqcPopupAlignHorz AlignHorz = pahLeft;
  TqcPopupAlignVert AlignVert = pavBottom;
  int FrameWidth = 0;  // added to the border on every edge
  TqcPopupDirection Direction = pdVertical;
  TColor FrameColor = clWindowText;
  TRect OwnerBounds;   // in the owner control's client coordinates
  TControl* OwnerControl = nullptr;
  TqcPopupBorderStyle PopupBorderStyle() const { return FPopupBorderStyle; }
  void SetPopupBorderStyle(TqcPopupBorderStyle Value);
  HWND PrevActiveWindow() const { return FPrevActiveWindow; }
  TqcCanvas* qcCanvas() const { return FqcCanvas.get(); }

  int GetNCWidth() { return GetFrameWidth(bLeft) + GetFrameWidth(bRight); }
  virtual void CalculatePosition(TPoint& APosition);
  virtual void CalculateSize();
  int GetFrameWidth(TqcBorder AEdge);
  int GetBorderWidth();
  virtual void InitPopup();
  void DrawFrame();
  virtual void HidePopup() { Hide(); }
  void ShowPopup();

protected:
  void Paint() override;
  void WMActivate(TWMActivate& M) override;
  void Dispatch(TMessage& M) override;
  void CMVisibleChanged(TMessage& M) override;
  virtual void VisibleChanged() {}

private:
  void ActivateApp(bool AActive);
  std::unique_ptr<TqcCanvas> FqcCanvas;
  TqcPopupBorderStyle FPopupBorderStyle = pbsNone;
  HWND FPrevActiveWindow = nullptr;
};
