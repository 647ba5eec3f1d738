// The class library's controls over the window manager: TControl,
// TWinControl (one window while its handle exists), TCustomControl and
// TGraphicControl, with layout (Align, Anchors, Constraints), focus and tab
// order, keys, mouse, painting through a canvas, and drag and drop.
//
// Messages reach a control through WindowProc (by default WndProc), which hands
// them to Dispatch; Dispatch calls the handler for the number (a virtual method)
// or DefaultHandler. Perform calls WindowProc directly and lets exceptions reach
// the caller; messages that come from the window system are guarded and an
// exception goes to the application's handler.
//
// Destruction: a control may be destroyed from inside one of its own handlers.
// The framework code never touches a control after a call that may have
// destroyed it (destroy flags), and its window stops routing to it at once.
// A descendant that handles WM_DESTROY itself calls DestroyHandle() in its own
// destructor, because the base destructor no longer reaches derived handlers.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "Windows.h"
#include "platform/rtl/Components.h"

class TWinControl;
class TControl;
class TCustomForm;
class TBasicAction;
class TBasicActionLink;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum : uint16_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = uint16_t;
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState KeyboardStateToShiftState();

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;

using TCursor = int16_t;
enum : TCursor {
  crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19,
  crHelp = -20, crHandPoint = -21, crSizeAll = -22, crSize = -22,
};

enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };

// ControlStyle.
enum : uint32_t {
  csAcceptsControls = 0x1, csCaptureMouse = 0x2, csDesignInteractive = 0x4, csClickEvents = 0x8,
  csFramed = 0x10, csSetCaption = 0x20, csOpaque = 0x40, csDoubleClicks = 0x80, csFixedWidth = 0x100,
  csFixedHeight = 0x200, csNoDesignVisible = 0x400, csReplicatable = 0x800, csNoStdEvents = 0x1000,
  csDisplayDragImage = 0x2000, csReflector = 0x4000, csActionClient = 0x8000, csMenuEvents = 0x10000,
  csNeedsBorderPaint = 0x20000, csParentBackground = 0x40000,
};
// ControlState.
enum : uint32_t {
  csLButtonDown = 0x1, csClicked = 0x2, csPalette = 0x4, csReadingState = 0x8, csAlignmentNeeded = 0x10,
  csFocusing = 0x20, csCreating = 0x40, csPaintCopy = 0x80, csCustomPaint = 0x100,
  csDestroyingHandle = 0x200, csDocking = 0x400,
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
class TDragObject;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;

struct TCreateParams {
  String Caption;
  DWORD Style = 0, ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  TWndClass WindowClass;
  String WinClassName;
};

class TSizeConstraints : public TPersistent {
  // the four limits stream with the control that publishes its constraints
  QM_DECLARE_CLASSINFO()
public:
  String ClassName() const override { return "TSizeConstraints"; }
  int MaxHeight() const { return FMaxHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MinHeight() const { return FMinHeight; }
  int MinWidth() const { return FMinWidth; }
  void SetMaxHeight(int v) { FMaxHeight = v; Changed(); }
  void SetMaxWidth(int v) { FMaxWidth = v; Changed(); }
  void SetMinHeight(int v) { FMinHeight = v; Changed(); }
  void SetMinWidth(int v) { FMinWidth = v; Changed(); }
  TNotifyEvent OnChange;

private:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  int FMaxHeight = 0, FMaxWidth = 0, FMinHeight = 0, FMinWidth = 0;
};

// A canvas on a control: the control's window context (a graphic control's
// part of its parent's), made on demand so it also works outside painting.
class TControlCanvas : public TCanvas {
public:
  explicit TControlCanvas(TControl* control) : FControl(control) {}
  ~TControlCanvas() override;
  String ClassName() const override { return "TControlCanvas"; }
  TControl* Control() const { return FControl; }
  void FreeHandle() override;
  // Frees every context that control canvases keep (window geometry changed).
  static void FreeDeviceContexts();

protected:
  void CreateHandle() override;

private:
  TControl* FControl;
  HWND FWnd = nullptr;
  HDC FOwnDC = nullptr;
};

// ---------------------------------------------------------------- drag and drop
struct TDragRec {
  TPoint Pos;
  TDragObject* Source = nullptr;
  void* Target = nullptr;
  bool Docking = false;
};

class TDragObject : public TObject {
public:
  String ClassName() const override { return "TDragObject"; }
  virtual TCursor GetDragCursor(bool accepted, int X, int Y);
  virtual void Finished(TObject* Target, int X, int Y, bool Accepted) {
    (void)Target, (void)X, (void)Y, (void)Accepted;
  }
  TPoint DragPos;
  TObject* DragTarget = nullptr;
  bool Cancelling = false;
  bool Dropped = false;
};

class TBaseDragControlObject : public TDragObject {
public:
  explicit TBaseDragControlObject(TControl* control) : FControl(control) {}
  String ClassName() const override { return "TBaseDragControlObject"; }
  TControl* Control() const { return FControl; }

private:
  TControl* FControl;
};

class TDragControlObject : public TBaseDragControlObject {
public:
  using TBaseDragControlObject::TBaseDragControlObject;
  String ClassName() const override { return "TDragControlObject"; }
  TCursor GetDragCursor(bool accepted, int X, int Y) override;
};

// The running drag of the class library, if any.
TDragObject* DragObject();
// The control under a screen point that can be a drop target.
TControl* FindDragTarget(TPoint pos, bool allowDisabled);
// The control whose window is wnd.
TWinControl* FindControl(HWND wnd);
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
TCustomForm* GetParentForm(TControl* control);

// ---------------------------------------------------------------- TControl

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  String ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  void SetClientSize(int w, int h);
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint p) {
    TPoint o = ClientOrigin();
    return {p.X + o.X, p.Y + o.Y};
  }
  TPoint ScreenToClient(TPoint p) {
    TPoint o = ClientOrigin();
    return {p.X - o.X, p.Y - o.Y};
  }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors v);
  TSizeConstraints& Constraints() { return FConstraints; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  // Visible here and on every parent up to a shown form.
  virtual bool Showing() const;

  TFont& Font() { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool v);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);
  String Hint;
  bool ShowHint = false;
  TComponent* PopupMenu = nullptr;
  String Text() const { return GetText(); }
  void SetText(const String& v);
  String Caption() const { return GetText(); }
  void SetCaption(const String& v) { SetText(v); }

  uint32_t ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  uint32_t ControlState = 0;
  TDragMode DragMode = dmManual;
  TCursor DragCursor = crDrag;
  // No docking is built: dkDock drags like dkDrag.
  TDragKind DragKind = dkDrag;
  // The three-dimensional look, taken from the parent while ParentCtl3D.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool v);
  // The reading order, taken from the parent while ParentBiDiMode. Only kept
  // and told (CM_BIDIMODECHANGED): nothing here mirrors a window.
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode v);
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool v);
  bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
  bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }

  // A control belongs to its parent.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

  std::function<void(TMessage&)> WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  LRESULT Perform(UINT Msg, WPARAM W = 0, LPARAM L = 0);

  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  bool MouseCapture() const;
  void SetMouseCapture(bool v);

  void BeginDrag(bool Immediate, int Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);

  // Destroy flags: the variable is set to true when the control is destroyed.
  void RegisterDestroyFlag(bool* flag) { FDestroyFlags.push_back(flag); }
  void UnregisterDestroyFlag(bool* flag);

  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

  // The action the control follows (caption, enabled, visible, hint) and runs
  // when clicked without an OnClick of its own.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  // A target-driven action (a standard edit action) offered to the control:
  // true when the control took it.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  // Internal: the drag machinery calls these.
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  void DoStartDragInternal(TDragObject*& obj) { DoStartDrag(obj); }

protected:
  virtual String GetText() const { return FText; }
  virtual void TextChanged() {}
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  void ConstrainSize(int& w, int& h);
  void RequestAlign();
  void UpdateBoundsRect(const TRect& r);
  void VisibleChanging() {}
  // The linked action changed: the control shows its state.
  virtual void ActionChange(TBasicAction* Sender);
  void SendCancelMode(TControl* Sender);
  void InvalidateControl(bool isVisible, bool isOpaque);
  void FontChanged();

  // Handlers by message number.
  virtual void WMLButtonDown(TWMMouse& M);
  virtual void WMLButtonUp(TWMMouse& M);
  virtual void WMLButtonDblClk(TWMMouse& M);
  void WMRButtonDown(TWMMouse& M);
  virtual void WMRButtonUp(TWMMouse& M);
  void WMRButtonDblClk(TWMMouse& M);
  void WMMButtonDown(TWMMouse& M);
  void WMMButtonUp(TWMMouse& M);
  virtual void WMMouseMove(TWMMouse& M);
  virtual void WMContextMenu(TMessage& M);
  virtual void WMCancelMode(TMessage& M);
  virtual void CMMouseEnter(TMessage& M);
  virtual void CMMouseLeave(TMessage& M);
  virtual void CMEnabledChanged(TMessage& M);
  virtual void CMVisibleChanged(TMessage& M);
  virtual void CMFontChanged(TMessage& M);
  virtual void CMColorChanged(TMessage& M);
  void CMParentFontChanged(TMessage& M);
  void CMParentColorChanged(TMessage& M);
  void CMHitTest(TMessage& M);
  void CMDrag(TMessage& M);
  virtual void CMCursorChanged(TMessage& M) { (void)M; }
  virtual void CMCtl3DChanged(TMessage& M);
  void CMParentCtl3DChanged(TMessage& M);
  virtual void CMBiDiModeChanged(TMessage& M);
  void CMParentBiDiModeChanged(TMessage& M);
  virtual void CMTextChanged(TMessage& M) { (void)M; }

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  std::unique_ptr<TControlCanvas> FCanvas;  // TCustomControl and TGraphicControl

private:
  friend class TWinControl;
  void DoMouseDown(TWMMouse& M, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TWMMouse& M, TMouseButton Button);
  void DefaultThenMouseDown(TWMMouse& M, TMouseButton Button, TShiftState Shift);
  TAlign FAlign = alNone;
  TAnchors FAnchors = akLeft | akTop;
  TPoint FAnchorOrigin;    // distance to the parent's right and bottom when anchored
  bool FAnchorValid = false;
  TSizeConstraints FConstraints;
  TFont FFont;
  bool FParentFont = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TCursor FCursor = crDefault;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FParentBiDiMode = true;
  String FText;
  std::vector<bool*> FDestroyFlags;
  bool FUpdatingFont = false;
  std::unique_ptr<TBasicActionLink> FActionLink;
};

// ---------------------------------------------------------------- TWinControl

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  String ClassName() const override { return "TWinControl"; }

  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  void RecreateWnd();
  void DestroyHandle();

  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int i) const { return FControls.at(size_t(i)); }
  // Streaming: after what the component base gives, the child controls ARoot owns.
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* c) const;
  TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false);

  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  virtual void SetFocus();
  virtual bool CanFocus();
  virtual bool Focused();
  bool Showing() const override;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  void Realign();
  void SetEnabled(bool v) override;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  // Paints the graphic controls lying on this window.
  void PaintControls(HDC DC, TControl* First);

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Called by forms around focus changes.
  void DoEnterInternal() { DoEnter(); }
  void DoExitInternal() { DoExit(); }
  bool DoKeyDown(TWMKey& M);
  bool DoKeyPress(TWMKey& M);
  bool DoKeyUp(TWMKey& M);
  bool DoKeyEvent(TWMKey& M, bool up);

protected:
  virtual void CreateParams(TCreateParams& Params);
  // Makes the window a subclass of a registered window class: its class style,
  // cursor and background are copied, and messages the control leaves to
  // DefaultHandler go to that class's procedure.
  void CreateSubClass(TCreateParams& Params, const String& ControlClassName);
  virtual void CreateWnd();
  void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  void DestroyWindowHandle();
  void CreateHandle();
  void UpdateShowing();
  void UpdateBounds();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  void PaintHandler(TWMPaint& M);
  virtual void PaintWindow(HDC DC);
  bool IsControlMouseMsg(TWMMouse& M);

  void WMPaint(TWMPaint& M);
  virtual void WMEraseBkgnd(TWMEraseBkgnd& M);
  virtual void WMSetFocus(TWMSetFocus& M);
  virtual void WMKillFocus(TWMKillFocus& M);
  virtual void WMKeyDown(TWMKey& M);
  virtual void WMKeyUp(TWMKey& M);
  void WMSysKeyDown(TWMKey& M);
  void WMChar(TWMKey& M);
  void WMSize(TWMSize& M);
  void WMMove(TWMMove& M);
  void WMWindowPosChanged(TWMWindowPosChanged& M);
  virtual void WMSetCursor(TWMSetCursor& M);
  void WMNCDestroy(TMessage& M);
  void WMMouseWheel(TWMMouseWheel& M);
  void WMContextMenu(TMessage& M) override;
  void CNKeyDown(TWMKey& M);
  void CNKeyUp(TWMKey& M);
  void CNChar(TWMKey& M);
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  virtual void CMDialogKey(TMessage& M);
  virtual void CMDialogChar(TMessage& M);
  virtual void CMShowingChanged(TMessage& M);
  void CMVisibleChanged(TMessage& M) override;
  void CMEnabledChanged(TMessage& M) override;
  void CMColorChanged(TMessage& M) override;
  void CMFontChanged(TMessage& M) override;
  void CMCtl3DChanged(TMessage& M) override;
  void CMBiDiModeChanged(TMessage& M) override;
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  // Sends a notification that came from a child window back to its control.
  bool DoControlMsg(HWND ControlHandle, TMessage& M);

  HWND FHandle = nullptr;
  WNDPROC FDefWndProc;
  bool FShowing = false;

private:
  friend class TControl;
  friend class TCustomForm;
  void AlignControl(TControl* AControl);
  std::vector<TControl*> FControls;    // graphic and windowed children, z-order back to front
  std::vector<TWinControl*> FTabList;  // windowed children in tab order
  bool FTabStop = false;
  int FAlignLevel = 0;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// A windowed control that paints itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  String ClassName() const override { return "TCustomControl"; }
  TCanvas& Canvas() { return *FCanvas; }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
};

// A control without a window: drawn by its parent, mouse routed by its parent.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  String ClassName() const override { return "TGraphicControl"; }
  TCanvas& Canvas() { return *FCanvas; }
  void PaintInternal() { Paint(); }

protected:
  virtual void Paint() {}
  void WMPaint(TWMPaint& M);
  void Dispatch(TMessage& M) override;
};

// Hooks the application installs: where exceptions from window messages go.
void SetControlExceptionHandler(std::function<void(std::exception_ptr)> handler);
void HandleControlException(std::exception_ptr e);
