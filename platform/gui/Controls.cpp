#include "Controls.h"
#include "ControlTypeInfo.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "ActnList.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

std::unordered_map<HWND, TWinControl*>& ControlMap() {
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}

TControl* g_captureControl = nullptr;
TWinControl* g_creationControl = nullptr;
std::function<void(std::exception_ptr)> g_exceptionHandler;
std::vector<TControlCanvas*>& CanvasList() {
  static auto* l = new std::vector<TControlCanvas*>;
  return *l;
}

// Set while a call may destroy the control: tells the caller to stop touching it.
struct TDestroyGuard {
  explicit TDestroyGuard(TControl* c) : control(c) { c->RegisterDestroyFlag(&destroyed); }
  ~TDestroyGuard() {
    if (!destroyed) control->UnregisterDestroyFlag(&destroyed);
  }
  explicit operator bool() const { return destroyed; }
  TControl* control;
  bool destroyed = false;
};

// ---------------------------------------------------------------- drag state
struct TDragRun {
  TControl* control = nullptr;
  TDragObject* object = nullptr;
  bool ownObject = false;
  bool active = false;  // past the threshold
  int threshold = 5;
  TPoint start;
  TControl* target = nullptr;
  bool accepted = false;
  HWND capture = nullptr;
  bool cursorShown = false;  // the drag object's cursor replaced the pointer's
};
TDragRun g_drag;

TObject* DragSourceFor(TDragObject* obj) {
  if (g_drag.ownObject)
    if (auto* b = dynamic_cast<TBaseDragControlObject*>(obj)) return b->Control();
  return obj;
}

LRESULT SendDrag(TControl* target, TDragMessage msg, TPoint screen) {
  TDragRec rec;
  rec.Pos = screen;
  rec.Source = g_drag.object;
  rec.Target = target;
  return target->Perform(CM_DRAG, WPARAM(msg), LPARAM(&rec));
}

void DragTo(TPoint pos) {
  if (!g_drag.control) return;
  TControl* target = FindDragTarget(pos, false);
  if (target != g_drag.target) {
    if (g_drag.target) SendDrag(g_drag.target, dmDragLeave, pos);
    g_drag.target = target;
    if (!g_drag.control) return;
    if (target) g_drag.accepted = SendDrag(target, dmDragEnter, pos) != 0;
  }
  g_drag.accepted = target && g_drag.control && SendDrag(target, dmDragMove, pos) != 0;
  if (!g_drag.control || !g_drag.object) return;
  g_drag.object->DragPos = pos;
  g_drag.object->DragTarget = target;
  // the capture window the drag holds the mouse with gets no cursor requests:
  // the drag object's cursor for this place is shown here
  TCursor cursor = g_drag.object->GetDragCursor(g_drag.accepted, pos.X, pos.Y);
  if (TScreen* s = Screen()) ::SetCursor(s->Cursors(cursor));
  g_drag.cursorShown = true;
}

void DragDone(bool drop) {
  if (!g_drag.control) return;
  TDragRun d = g_drag;
  g_drag = TDragRun();
  if (d.capture) {
    if (GetCapture() == d.capture) ReleaseCapture();
    DeallocateHWnd(d.capture);
  }
  // the screen's cursor until the window under the pointer asks for its own
  if (d.cursorShown)
    if (TScreen* s = Screen()) ::SetCursor(s->Cursors(s->Cursor()));
  TPoint pos = LParamToPoint(LPARAM(GetMessagePos()));
  TControl* target = d.active ? d.target : nullptr;
  bool accepted = drop && target && d.accepted;
  TDragRun keep = d;
  g_drag.object = d.object;  // the source stays reachable while the drop runs
  g_drag.ownObject = d.ownObject;
  if (target) {
    if (accepted) SendDrag(target, dmDragDrop, pos);
    else SendDrag(target, dmDragCancel, pos);
  }
  g_drag = TDragRun();
  TObject* tgt = accepted ? static_cast<TObject*>(target) : nullptr;
  TPoint local = accepted ? target->ScreenToClient(pos) : TPoint();
  if (keep.object) keep.object->Finished(tgt, local.X, local.Y, accepted);
  keep.control->DoEndDrag(tgt, local.X, local.Y);
  if (keep.ownObject) delete keep.object;
}

void DragWndMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      TPoint p = LParamToPoint(LPARAM(GetMessagePos()));  // where this move happened
      if (!g_drag.active) {
        if (std::abs(p.X - g_drag.start.X) >= g_drag.threshold || std::abs(p.Y - g_drag.start.Y) >= g_drag.threshold)
          g_drag.active = true;
        else
          break;
      }
      DragTo(p);
      break;
    }
    case WM_LBUTTONUP:
      DragDone(true);
      break;
    case WM_RBUTTONDOWN:
    case WM_CANCELMODE:
      DragDone(false);
      break;
    case WM_CAPTURECHANGED:
      if (g_drag.capture && LParamToHWnd(m.LParam) != g_drag.capture) DragDone(false);
      break;
    default:
      m.Result = DefWindowProc(g_drag.capture, m.Msg, m.WParam, m.LParam);
  }
}

}  // namespace

// ---------------------------------------------------------------- helpers

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (keyData & KF_ALTDOWN_BIT) s |= ssAlt;
  return s;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s |= ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s |= ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s |= ssMiddle;
  return s;
}

TWinControl* FindControl(HWND wnd) {
  auto& m = ControlMap();
  auto it = m.find(wnd);
  return it == m.end() ? nullptr : it->second;
}

// The child a control id names: its handle (see the class procedure in CreateWnd).
static HWND ControlHandleFromId(UINT id) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(id));
  TWinControl* c = FindControl(h);
  return c && GetWindowLongPtr(h, GWL_ID) == LONG_PTR(id) ? h : nullptr;
}

TControl* GetCaptureControl() { return g_captureControl; }

void SetCaptureControl(TControl* control) {
  if (!control) {
    g_captureControl = nullptr;
    ReleaseCapture();
    return;
  }
  auto* wc = dynamic_cast<TWinControl*>(control);
  TWinControl* owner = wc ? wc : control->Parent();
  if (!owner) return;
  g_captureControl = control;
  SetCapture(owner->Handle());
}

TCustomForm* GetParentForm(TControl* control) {
  while (control && control->Parent()) control = control->Parent();
  return dynamic_cast<TCustomForm*>(control);
}

TDragObject* DragObject() { return g_drag.object; }

TControl* FindDragTarget(TPoint pos, bool allowDisabled) {
  HWND w = WindowFromPoint(pos);
  TWinControl* wc = nullptr;
  while (w && !(wc = FindControl(w))) w = GetParent(w);
  if (!wc) return nullptr;
  TControl* c = wc->ControlAtPos(wc->ScreenToClient(pos), allowDisabled);
  return c ? c : wc;
}

void SetControlExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  g_exceptionHandler = std::move(handler);
}

void HandleControlException(std::exception_ptr e) {
  if (g_exceptionHandler) g_exceptionHandler(e);
  else {
    TExceptionInfo info = DescribeException(e);
    std::fprintf(stderr, "%s: %s\n", info.ClassName.c_str(), info.Message.c_str());
  }
}

// ---------------------------------------------------------------- drag objects

TCursor TDragObject::GetDragCursor(bool accepted, int, int) { return accepted ? crDrag : crNoDrop; }

TCursor TDragControlObject::GetDragCursor(bool accepted, int X, int Y) {
  if (accepted) return Control() ? Control()->DragCursor : TCursor(crDrag);
  return TDragObject::GetDragCursor(accepted, X, Y);
}

// ---------------------------------------------------------------- published types

const TTypeInfo* TypeInfo_TAnchors() {
  static const TTypeInfo kind = MakeEnumTypeInfo("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
  static const TTypeInfo info = MakeSetTypeInfo("TAnchors", &kind);
  return &info;
}
const TTypeInfo* TypeInfo_TDragKind() {
  static const TTypeInfo info = MakeEnumTypeInfo("TDragKind", {"dkDrag", "dkDock"});
  return &info;
}
const TTypeInfo* TypeInfo_TDragMode() {
  static const TTypeInfo info = MakeEnumTypeInfo("TDragMode", {"dmManual", "dmAutomatic"});
  return &info;
}

// ---------------------------------------------------------------- size constraints

const TClassInfo& TSizeConstraints::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TSizeConstraints;
    TPublisher<C> p;
    p.Int("MaxHeight", &C::MaxHeight, &C::SetMaxHeight, 0);
    p.Int("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0);
    p.Int("MinHeight", &C::MinHeight, &C::SetMinHeight, 0);
    p.Int("MinWidth", &C::MinWidth, &C::SetMinWidth, 0);
    return p.Build("TSizeConstraints", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// ---------------------------------------------------------------- control canvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::CreateHandle() {
  if (FHandle || !FControl) return;
  HDC dc = nullptr;
  if (auto* wc = dynamic_cast<TWinControl*>(FControl)) {
    FWnd = wc->Handle();
    dc = GetDC(FWnd);
  } else if (TWinControl* p = FControl->Parent()) {
    FWnd = p->Handle();
    dc = GetDC(FWnd);
    if (dc) {
      SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
      IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
    }
  }
  if (!dc) return;
  FOwnDC = dc;
  SetHandle(dc);
  CanvasList().push_back(this);
}

void TControlCanvas::FreeHandle() {
  if (!FOwnDC) return;
  HDC dc = FOwnDC;
  FOwnDC = nullptr;
  if (FHandle == dc) SetHandle(nullptr);
  ReleaseDC(FWnd, dc);
  FWnd = nullptr;
  auto& l = CanvasList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TControlCanvas::FreeDeviceContexts() {
  auto list = CanvasList();
  for (TControlCanvas* c : list) c->FreeHandle();
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  WindowProc = [this](TMessage& m) { WndProc(m); };
  FFont.OnChange = [this](TObject*) { FontChanged(); };
  FConstraints.OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

TControl::~TControl() {
  for (bool* f : FDestroyFlags) *f = true;
  FDestroyFlags.clear();
  if (g_captureControl == this) SetCaptureControl(nullptr);
  if (g_drag.control == this) DragDone(false);
  if (g_drag.target == this) g_drag.target = nullptr;
  if (FCanvas) FCanvas.reset();
  if (FParent) FParent->RemoveControl(this);
}

void TControl::UnregisterDestroyFlag(bool* flag) {
  FDestroyFlags.erase(std::remove(FDestroyFlags.begin(), FDestroyFlags.end(), flag), FDestroyFlags.end());
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

bool TControl::CanResize(int&, int&) { return true; }

void TControl::ConstrainSize(int& w, int& h) {
  if (FConstraints.MinWidth() > 0 && w < FConstraints.MinWidth()) w = FConstraints.MinWidth();
  if (FConstraints.MaxWidth() > 0 && w > FConstraints.MaxWidth()) w = FConstraints.MaxWidth();
  if (FConstraints.MinHeight() > 0 && h < FConstraints.MinHeight()) h = FConstraints.MinHeight();
  if (FConstraints.MaxHeight() > 0 && h > FConstraints.MaxHeight()) h = FConstraints.MaxHeight();
}

void TControl::UpdateBoundsRect(const TRect& r) {
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Width();
  FHeight = r.Height();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ConstrainSize(AWidth, AHeight);
  if (!CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  FAnchorValid = false;
  Invalidate();
  TDestroyGuard g(this);
  RequestAlign();
  if (g) return;
  if (sized) Resize();
}

TRect TControl::ClientRect() { return TRect(0, 0, FWidth, FHeight); }

void TControl::SetClientSize(int w, int h) {
  TRect c = ClientRect();
  SetBounds(FLeft, FTop, FWidth + (w - c.Width()), FHeight + (h - c.Height()));
}

TPoint TControl::ClientOrigin() {
  if (!FParent) return {FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  FAlign = v;
  if (v != alNone) FAnchors = akLeft | akTop;
  RequestAlign();
}

void TControl::SetAnchors(TAnchors v) {
  FAnchors = v;
  FAnchorValid = false;
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  VisibleChanging();
  FVisible = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  RequestAlign();
}

bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::FontChanged() {
  if (!FUpdatingFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v && FParent) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v && FParent) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCtl3D(bool v) {
  if (v == FCtl3D) return;
  FCtl3D = v;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED);
}

void TControl::SetParentCtl3D(bool v) {
  if (v == FParentCtl3D) return;
  FParentCtl3D = v;
  if (v && FParent) Perform(CM_PARENTCTL3DCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode v) {
  if (v == FBiDiMode) return;
  FBiDiMode = v;
  FParentBiDiMode = false;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool v) {
  if (v == FParentBiDiMode) return;
  FParentBiDiMode = v;
  if (v && FParent) Perform(CM_PARENTBIDIMODECHANGED);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TWinControl::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  TControl::GetChildren(AProc, ARoot);
  auto controls = FControls;  // a procedure may move a control
  for (TControl* c : controls)
    if (c->Owner() == ARoot) AProc(c);
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* p = dynamic_cast<TWinControl*>(Value)) SetParent(p);
}

void TControl::SetCursor(TCursor v) {
  if (v == FCursor) return;
  FCursor = v;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetText(const String& v) {
  if (v == FText) return;
  FText = v;
  if (auto* wc = dynamic_cast<TWinControl*>(this); wc && wc->HandleAllocated()) ::SetWindowText(wc->Handle(), v);
  TextChanged();
  Perform(CM_TEXTCHANGED);
}

LRESULT TControl::Perform(UINT Msg, WPARAM W, LPARAM L) {
  TMessage m(Msg, W, L);
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& M) {
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST) {
    // automatic drag starts on a press, instead of the press reaching the control
    if (DragMode == dmAutomatic && (M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) && !Dragging()) {
      BeginDrag(false);
      return;
    }
  }
  Dispatch(M);
}

void TControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(M); return;
    case WM_LBUTTONUP: WMLButtonUp(M); return;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(M); return;
    case WM_RBUTTONDOWN: WMRButtonDown(M); return;
    case WM_RBUTTONUP: WMRButtonUp(M); return;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(M); return;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: WMMButtonDown(M); return;
    case WM_MBUTTONUP: WMMButtonUp(M); return;
    case WM_MOUSEMOVE: WMMouseMove(M); return;
    case WM_CANCELMODE: WMCancelMode(M); return;
    case CM_MOUSEENTER: CMMouseEnter(M); return;
    case CM_MOUSELEAVE: CMMouseLeave(M); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(M); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(M); return;
    case CM_FONTCHANGED: CMFontChanged(M); return;
    case CM_COLORCHANGED: CMColorChanged(M); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(M); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(M); return;
    case CM_HITTEST: CMHitTest(M); return;
    case CM_DRAG: CMDrag(M); return;
    case CM_CURSORCHANGED: CMCursorChanged(M); return;
    case CM_CTL3DCHANGED: CMCtl3DChanged(M); return;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(M); return;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(M); return;
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(M); return;
    case CM_TEXTCHANGED: CMTextChanged(M); return;
    case WM_CONTEXTMENU: WMContextMenu(M); return;
    default: DefaultHandler(M);
  }
}

void TControl::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_GETTEXTLENGTH: M.Result = LRESULT(FText.size()); break;
    case WM_GETTEXT:
      if (M.WParam && M.LParam) {
        size_t n = std::min(size_t(M.WParam) - 1, FText.size());
        std::copy(FText.begin(), FText.begin() + long(n), reinterpret_cast<char*>(M.LParam));
        reinterpret_cast<char*>(M.LParam)[n] = 0;
        M.Result = LRESULT(n);
      }
      break;
    case WM_SETTEXT:
      FText = M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String();
      M.Result = 1;
      break;
    default: break;
  }
}

void TControl::DoMouseDown(TWMMouse& M, TMouseButton Button, TShiftState Shift) {
  if (!(ControlStyle & csNoStdEvents)) MouseDown(Button, KeysToShiftState(M.Keys()) | Shift, M.XPos(), M.YPos());
}

void TControl::DoMouseUp(TWMMouse& M, TMouseButton Button) {
  if (!(ControlStyle & csNoStdEvents)) MouseUp(Button, KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
}

void TControl::SendCancelMode(TControl* Sender) {
  TCustomForm* f = GetParentForm(this);
  if (f) f->SendCancelMode(Sender);
}

// Every mouse handler first gives the message to the default handler, so a
// windowed control's window procedure sees the press (placing a caret,
// selecting an item) before the control's own events run.
void TControl::WMLButtonDown(TWMMouse& M) {
  TDestroyGuard g(this);
  SendCancelMode(this);
  if (g) return;
  DefaultHandler(M);
  if (g) return;
  if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (ControlStyle & csClickEvents) ControlState |= csClicked;
  DoMouseDown(M, mbLeft, 0);
}

void TControl::WMLButtonDblClk(TWMMouse& M) {
  TDestroyGuard g(this);
  SendCancelMode(this);
  if (g) return;
  DefaultHandler(M);
  if (g) return;
  if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (ControlStyle & csClickEvents) DblClick();
  if (g) return;
  DoMouseDown(M, mbLeft, ssDouble);
}

void TControl::WMLButtonUp(TWMMouse& M) {
  TDestroyGuard g(this);
  DefaultHandler(M);
  if (g) return;
  if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
  if (ControlState & csClicked) {
    ControlState &= ~csClicked;
    if (ClientRect().Contains(M.Pos())) Click();
    if (g) return;
  }
  DoMouseUp(M, mbLeft);
}

void TControl::WMRButtonDown(TWMMouse& M) { DefaultThenMouseDown(M, mbRight, 0); }
void TControl::WMRButtonDblClk(TWMMouse& M) { DefaultThenMouseDown(M, mbRight, ssDouble); }
void TControl::WMRButtonUp(TWMMouse& M) {
  TDestroyGuard g(this);
  DoMouseUp(M, mbRight);
  if (g) return;
  DefaultHandler(M);  // the window procedure turns the release into WM_CONTEXTMENU
}
void TControl::WMMButtonDown(TWMMouse& M) {
  DefaultThenMouseDown(M, mbMiddle, M.Msg == WM_MBUTTONDBLCLK ? ssDouble : 0);
}
void TControl::WMMButtonUp(TWMMouse& M) {
  TDestroyGuard g(this);
  DefaultHandler(M);
  if (g) return;
  DoMouseUp(M, mbMiddle);
}

void TControl::DefaultThenMouseDown(TWMMouse& M, TMouseButton Button, TShiftState Shift) {
  TDestroyGuard g(this);
  DefaultHandler(M);
  if (g) return;
  DoMouseDown(M, Button, Shift);
}

void TControl::WMMouseMove(TWMMouse& M) {
  TDestroyGuard g(this);
  DefaultHandler(M);
  if (g) return;
  if (!(ControlStyle & csNoStdEvents)) MouseMove(KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
}

// The control's own popup menu comes first; without one the window's handling
// (a standard control's own menu, else the parent's) decides.
void TControl::WMContextMenu(TMessage& M) {
  if (ShowControlPopupMenu(this, M.LParam)) {
    M.Result = 1;
    return;
  }
  DefaultHandler(M);
}

void TControl::WMCancelMode(TMessage& M) {
  (void)M;
  if (MouseCapture()) {
    SetMouseCapture(false);
    if (ControlState & csLButtonDown) ControlState &= ~csLButtonDown;
  }
}

void TControl::CMMouseEnter(TMessage& M) {
  TDestroyGuard g(this);
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, M.LParam ? M.LParam : LPARAM(this));
  if (g) return;
  if (M.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& M) {
  TDestroyGuard g(this);
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, M.LParam ? M.LParam : LPARAM(this));
  if (g) return;
  if (M.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, (ControlStyle & csOpaque) != 0); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage&) {
  if (!FParentFont || !FParent) return;
  FUpdatingFont = true;
  FFont.Assign(&FParent->Font());
  FUpdatingFont = false;
}

void TControl::CMParentColorChanged(TMessage&) {
  if (!FParentColor || !FParent) return;
  FColor = FParent->Color();
  FParentColor = true;
  Perform(CM_COLORCHANGED);
  FParentColor = true;
}

void TControl::CMCtl3DChanged(TMessage&) { Invalidate(); }

void TControl::CMParentCtl3DChanged(TMessage&) {
  if (!FParentCtl3D || !FParent || FCtl3D == FParent->Ctl3D()) return;
  FCtl3D = FParent->Ctl3D();
  Perform(CM_CTL3DCHANGED);
}

void TControl::CMBiDiModeChanged(TMessage&) { Invalidate(); }

void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!FParentBiDiMode || !FParent || FBiDiMode == FParent->BiDiMode()) return;
  FBiDiMode = FParent->BiDiMode();
  Perform(CM_BIDIMODECHANGED);
}

void TControl::CMHitTest(TMessage& M) { M.Result = HTCLIENT; }

void TControl::CMDrag(TMessage& M) {
  auto* rec = reinterpret_cast<TDragRec*>(M.LParam);
  TPoint p = ScreenToClient(rec->Pos);
  TObject* source = DragSourceFor(rec->Source);
  switch (TDragMessage(M.WParam)) {
    // a drag that ends over the control without a drop leaves it: what the
    // control showed for the drag (a highlight, a timer) goes away as on leaving
    case dmDragEnter: case dmDragLeave: case dmDragMove: case dmDragCancel: {
      bool accept = true;
      TDragState st = M.WParam == dmDragEnter                                  ? dsDragEnter
                      : M.WParam == dmDragLeave || M.WParam == dmDragCancel ? dsDragLeave
                                                                              : dsDragMove;
      DragOver(source, p.X, p.Y, st, accept);
      M.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop: DragDrop(source, p.X, p.Y); break;
    case dmFindTarget: M.Result = LRESULT(this); break;
    default: break;
  }
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& obj) {
  if (OnStartDrag) OnStartDrag(this, obj);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

bool TControl::Dragging() const { return g_drag.control == this; }

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (g_drag.control) return;
  TDragObject* obj = nullptr;
  TDestroyGuard g(this);
  DoStartDrag(obj);
  if (g) return;
  g_drag = TDragRun();
  g_drag.control = this;
  g_drag.ownObject = obj == nullptr;
  g_drag.object = obj ? obj : new TDragControlObject(this);
  g_drag.threshold = Threshold >= 0 ? Threshold : 5;
  if (TScreen* s = Screen()) (void)s;
  if (Threshold < 0 && Mouse()) g_drag.threshold = Mouse()->DragThreshold;
  GetCursorPos(g_drag.start);
  if (g_captureControl) SetCaptureControl(nullptr);
  g_drag.capture = AllocateHWnd([](TMessage& m) { DragWndMessage(m); });
  SetCapture(g_drag.capture);
  if (Immediate) {
    g_drag.active = true;
    DragTo(g_drag.start);
  }
}

void TControl::EndDrag(bool Drop) {
  if (g_drag.control == this) DragDone(Drop);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
  else if (FActionLink) FActionLink->Execute(this);
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* Value) {
  SetActionLink(FActionLink, this, Value, [this](TBasicAction* a) { ActionChange(a); });
}

void TControl::ActionChange(TBasicAction* Sender) {
  SetCaption(Sender->Caption());
  SetEnabled(Sender->Enabled());
  SetVisible(Sender->Visible());
  Hint = Sender->Hint();
}

bool TControl::ExecuteAction(TBasicAction* Action) {
  if (!Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
  if (!Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::InvalidateControl(bool, bool isOpaque) {
  if (FParent && FParent->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(FParent->Handle(), &r, !isOpaque);
  }
}

void TControl::Invalidate() { InvalidateControl(FVisible, (ControlStyle & csOpaque) != 0); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto& l = FParent->FControls;
  l.erase(std::find(l.begin(), l.end(), this));
  l.push_back(this);
  if (auto* wc = dynamic_cast<TWinControl*>(this); wc && wc->HandleAllocated())
    SetWindowPos(wc->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& l = FParent->FControls;
  l.erase(std::find(l.begin(), l.end(), this));
  l.insert(l.begin(), this);
  if (auto* wc = dynamic_cast<TWinControl*>(this); wc && wc->HandleAllocated())
    SetWindowPos(wc->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    Invalidate();
}

bool TControl::MouseCapture() const { return g_captureControl == this; }

void TControl::SetMouseCapture(bool v) {
  if (v == MouseCapture()) return;
  SetCaptureControl(v ? this : nullptr);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { FDefWndProc = DefWindowProc; }

TWinControl::~TWinControl() {
  *FAlive = false;
  TCustomForm* form = GetParentForm(this);
  if (form && form != this) form->ControlDestroyed(this);
  // leave the parent while this is still a windowed control (tab list, handle)
  if (FParent) FParent->RemoveControl(this);
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    RemoveControl(c);
    delete c;
  }
  if (FHandle) DestroyWindowHandle();
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  if (!FHandle) CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = Text();
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (!FEnabled) P.Style |= WS_DISABLED;
  if (FTabStop) P.Style |= WS_TABSTOP;
  P.X = FLeft;
  P.Y = FTop;
  P.Width = FWidth;
  P.Height = FHeight;
  P.WndParent = FParent ? FParent->Handle() : nullptr;
  P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  P.WindowClass.hbrBackground = 0xFFFFFFFF;
  P.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& P, const String& ControlClassName) {
  TWndClass wc;
  if (!GetClassInfo(ControlClassName, wc)) throw EOSError("A Win32 API function failed", 0);
  P.WindowClass.style = wc.style;
  P.WindowClass.hCursor = wc.hCursor;
  P.WindowClass.hbrBackground = wc.hbrBackground;
  FDefWndProc = wc.lpfnWndProc ? wc.lpfnWndProc : WNDPROC(DefWindowProc);
}

void TWinControl::CreateWnd() {
  TCreateParams P;
  CreateParams(P);
  if (P.WinClassName.empty()) P.WinClassName = ClassName();
  TWndClass existing;
  if (!GetClassInfo(P.WinClassName, existing)) {
    TWndClass wc = P.WindowClass;
    wc.lpszClassName = P.WinClassName;
    // the class procedure binds a window to the control that is creating it
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      TWinControl* c = g_creationControl;
      if (!c || c->FHandle) return DefWindowProc(h, msg, w, l);
      g_creationControl = nullptr;
      c->FHandle = h;
      ControlMap()[h] = c;
      // a child without an id of its own takes its handle, so that requests
      // naming it by id (WM_MEASUREITEM) find it, already while it is created
      if ((GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && !GetWindowLongPtr(h, GWL_ID))
        SetWindowLongPtr(h, GWL_ID, LONG_PTR(reinterpret_cast<intptr_t>(h)));
      std::weak_ptr<bool> alive = c->FAlive;
      SetWindowProc(h, [c, alive](HWND wnd, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        auto a = alive.lock();
        if (!a || !*a) return DefWindowProc(wnd, m, wp, lp);
        TMessage message(m, wp, lp);
        try {
          c->WindowProc(message);
        } catch (...) {
          HandleControlException(std::current_exception());
        }
        return message.Result;
      });
      return SendMessage(h, msg, w, l);
    };
    RegisterClass(wc);
  }
  CreateWindowHandle(P);
  if (!FHandle) throw EOSError("A Win32 API function failed", 0);
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
  TWinControl* saved = g_creationControl;
  g_creationControl = this;
  HWND h = CreateWindowEx(P.ExStyle, P.WinClassName, P.Caption, P.Style, P.X, P.Y, P.Width, P.Height, P.WndParent,
                          nullptr, nullptr, P.Param);
  g_creationControl = saved;
  if (!h && FHandle) FHandle = nullptr;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  ControlState |= csCreating;
  CreateWnd();
  ControlState &= ~csCreating;
  // z-order among siblings follows the control list (back to front): behind the
  // nearest later sibling that has a window
  if (FParent) {
    auto& list = FParent->FControls;
    auto it = std::find(list.begin(), list.end(), this);
    HWND front = nullptr;
    for (auto j = it == list.end() ? it : it + 1; j != list.end() && !front; ++j)
      if (auto* wc = dynamic_cast<TWinControl*>(*j); wc && wc->FHandle) front = wc->FHandle;
    SetWindowPos(FHandle, front ? front : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->FVisible) wc->UpdateShowing();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  HWND h = FHandle;
  if (!h) return;
  ControlState |= csDestroyingHandle;
  TControlCanvas::FreeDeviceContexts();
  if (g_captureControl && (g_captureControl == this || ContainsControl(g_captureControl))) g_captureControl = nullptr;
  ::DestroyWindow(h);
  ControlMap().erase(h);
  FHandle = nullptr;
  FShowing = false;
  ControlState &= ~csDestroyingHandle;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* c : FControls)
    if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // the control that has the focus inside, to give it back afterwards
  TWinControl* focus = FindControl(GetFocus());
  if (focus && focus != this && !ContainsControl(focus)) focus = nullptr;
  bool destroyed = false;
  if (focus) focus->RegisterDestroyFlag(&destroyed);
  bool wasShowing = FShowing;
  DestroyHandle();
  if (FParent) {
    UpdateShowing();
  } else {
    // a form keeps showing: a new window, shown again with its children
    FShowing = wasShowing;
    HandleNeeded();
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->UpdateShowing();
    if (wasShowing) ShowWindow(FHandle, SW_SHOW);
  }
  if (focus && !destroyed) {
    focus->UnregisterDestroyFlag(&destroyed);
    if (focus->CanFocus()) focus->SetFocus();
  }
}

bool TWinControl::Showing() const { return FShowing; }

void TWinControl::UpdateShowing() {
  // a child shows when it is visible and its parent shows; a form decides itself
  bool show = FParent ? (FVisible && FParent->FShowing) : FShowing;
  if (show && !FHandle) CreateHandle();
  if (FHandle && FParent && FShowing != show) {
    FShowing = show;
    Perform(CM_SHOWINGCHANGED);
  }
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle) return;
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& M) {
  TControl::CMVisibleChanged(M);
  if (FParent) UpdateShowing();
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl || AControl->FParent == this) return;
  FControls.push_back(AControl);
  if (auto* wc = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(wc);
  AControl->FParent = this;
  AControl->Perform(CM_PARENTCOLORCHANGED);
  AControl->Perform(CM_PARENTFONTCHANGED);
  AControl->Perform(CM_PARENTCTL3DCHANGED);
  AControl->Perform(CM_PARENTBIDIMODECHANGED);
  if (auto* wc = dynamic_cast<TWinControl*>(AControl)) {
    if (FHandle && wc->FVisible) wc->UpdateShowing();
  } else if (FHandle) {
    AControl->Invalidate();
  }
  AlignControl(AControl);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->FParent != this) return;
  if (auto* wc = dynamic_cast<TWinControl*>(AControl)) {
    if (TCustomForm* f = GetParentForm(this)) f->ControlDestroyed(wc);
    wc->DestroyHandle();
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), wc), FTabList.end());
  } else if (FHandle) {
    AControl->Invalidate();
  }
  if (g_captureControl == AControl) SetCaptureControl(nullptr);
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  AControl->FParent = nullptr;
  if (!(ComponentState() & csDestroying) && *FAlive) Realign();
}

bool TWinControl::ContainsControl(TControl* c) const {
  while (c && c != this) c = c->Parent();
  return c == this;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(pos)) {
      TMessage m(CM_HITTEST, 0, PointToLParam({pos.X - c->Left(), pos.Y - c->Top()}));
      c->WindowProc(m);
      if (m.Result) return c;
    }
  }
  return nullptr;
}

int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& l = FParent->FTabList;
  auto it = std::find(l.begin(), l.end(), this);
  return it == l.end() ? -1 : int(it - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!FParent) return;
  auto& l = FParent->FTabList;
  l.erase(std::find(l.begin(), l.end(), this));
  v = std::clamp(v, 0, int(l.size()));
  l.insert(l.begin() + v, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* Cur, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = int(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[size_t(i)] == Cur) start = i;
  if (start < 0) start = GoForward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[size_t(i)];
    if (c == Cur) break;
    if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* Cur, bool GoForward, bool CheckTabStop) {
  TWinControl* c = FindNextControl(Cur, GoForward, CheckTabStop, !CheckTabStop);
  if (c) c->SetFocus();
}

void TWinControl::SetFocus() {
  if (TCustomForm* f = GetParentForm(this)) f->FocusControl(this);
  else ::SetFocus(Handle());
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return FVisible && FEnabled;
  for (TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  TControl::SetEnabled(v);
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  if (!FEnabled && Focused()) {
    if (TCustomForm* f = GetParentForm(this)) f->DefocusControl(this);
  }
  if (FHandle) EnableWindow(FHandle, FEnabled);
  TControl::CMEnabledChanged(M);
}

void TWinControl::CMColorChanged(TMessage& M) {
  TControl::CMColorChanged(M);
  for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage& M) {
  TControl::CMCtl3DChanged(M);
  for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMBiDiModeChanged(TMessage& M) {
  TControl::CMBiDiModeChanged(M);
  for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::CMFontChanged(TMessage& M) {
  TControl::CMFontChanged(M);
  for (TControl* c : std::vector<TControl*>(FControls)) c->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  ConstrainSize(AWidth, AHeight);
  if (!CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FAnchorValid = false;
  if (FHandle) {
    TDestroyGuard g(this);
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (g) return;
    if (Align() != alNone) RequestAlign();
  } else {
    bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    TDestroyGuard g(this);
    RequestAlign();
    if (g) return;
    if (sized) {
      Realign();
      if (g) return;
      Resize();
    }
  }
}

TRect TWinControl::ClientRect() {
  if (FHandle) {
    TRect r;
    GetClientRect(FHandle, r);
    return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
  if (FHandle) {
    TPoint p{0, 0};
    ::ClientToScreen(FHandle, p);
    return p;
  }
  return TControl::ClientOrigin();
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::EnableAlign() {
  if (--FAlignLevel == 0) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0) return;
  TRect r = ClientRect();
  AdjustClientRect(r);
  AlignControls(nullptr, r);
}

void TWinControl::AlignControl(TControl*) {
  if (FAlignLevel > 0) return;
  Realign();
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  ++FAlignLevel;
  TRect clientR = ClientRect();
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign a : order) {
    for (TControl* c : std::vector<TControl*>(FControls)) {
      if (c->Align() != a || !c->Visible()) continue;
      int w = c->Width(), h = c->Height();
      switch (a) {
        case alTop: c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), h); Rect.Top += c->Height(); break;
        case alBottom: c->SetBounds(Rect.Left, Rect.Bottom - h, Rect.Width(), h); Rect.Bottom -= c->Height(); break;
        case alLeft: c->SetBounds(Rect.Left, Rect.Top, w, Rect.Height()); Rect.Left += c->Width(); break;
        case alRight: c->SetBounds(Rect.Right - w, Rect.Top, w, Rect.Height()); Rect.Right -= c->Width(); break;
        case alClient: c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); break;
        default: break;
      }
    }
  }
  // anchors: keep the distances to the right and bottom edges
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (c->Align() != alNone) continue;
    if (!c->FAnchorValid) {
      c->FAnchorOrigin = {clientR.Width() - c->Left() - c->Width(), clientR.Height() - c->Top() - c->Height()};
      c->FAnchorValid = true;
      continue;
    }
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    TAnchors an = c->Anchors();
    if (an & akRight) {
      if (an & akLeft) w = clientR.Width() - l - c->FAnchorOrigin.X;
      else l = clientR.Width() - w - c->FAnchorOrigin.X;
    }
    if (an & akBottom) {
      if (an & akTop) h = clientR.Height() - t - c->FAnchorOrigin.Y;
      else t = clientR.Height() - h - c->FAnchorOrigin.Y;
    }
    if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) {
      TPoint keep = c->FAnchorOrigin;
      c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
      c->FAnchorOrigin = keep;
      c->FAnchorValid = true;
    }
  }
  --FAlignLevel;
}

// ---------------------------------------------------------------- messages

void TWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
      break;
    default:
      if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST && M.Msg != WM_MOUSEWHEEL && M.Msg != WM_MOUSEHWHEEL) {
        TDestroyGuard g(this);
        if (IsControlMouseMsg(M)) {
          // what the graphic child left unanswered gets the window's default
          // handling (a right-button release becomes WM_CONTEXTMENU here)
          if (!g && M.Result == 0 && FHandle) DefWindowProc(FHandle, M.Msg, M.WParam, M.LParam);
          return;
        }
      }
      break;
  }
  TControl::WndProc(M);
}

bool TWinControl::IsControlMouseMsg(TWMMouse& M) {
  TControl* c = nullptr;
  if (g_captureControl && g_captureControl->Parent() == this && !dynamic_cast<TWinControl*>(g_captureControl))
    c = g_captureControl;
  else if (!g_captureControl || g_captureControl == this)
    c = ControlAtPos(M.Pos(), false);
  if (!c || c == this) return false;
  TPoint p{M.XPos() - c->Left(), M.YPos() - c->Top()};
  M.Result = c->Perform(M.Msg, M.WParam, PointToLParam(p));
  return true;
}

void TWinControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_PAINT: WMPaint(M); return;
    case WM_ERASEBKGND: WMEraseBkgnd(M); return;
    case WM_SETFOCUS: WMSetFocus(M); return;
    case WM_KILLFOCUS: WMKillFocus(M); return;
    case WM_KEYDOWN: WMKeyDown(M); return;
    case WM_KEYUP: case WM_SYSKEYUP: WMKeyUp(M); return;
    case WM_SYSKEYDOWN: WMSysKeyDown(M); return;
    case WM_CHAR: WMChar(M); return;
    case WM_SIZE: WMSize(M); return;
    case WM_MOVE: WMMove(M); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(M); return;
    case WM_SETCURSOR: WMSetCursor(M); return;
    case WM_NCDESTROY: WMNCDestroy(M); return;
    case WM_MOUSEWHEEL: WMMouseWheel(M); return;
    case CN_KEYDOWN: case CN_SYSKEYDOWN: CNKeyDown(M); return;
    case CN_KEYUP: case UINT(CN_BASE) + WM_SYSKEYUP: CNKeyUp(M); return;
    case CN_CHAR: case CN_SYSCHAR: CNChar(M); return;
    case CM_ENTER: CMEnter(M); return;
    case CM_EXIT: CMExit(M); return;
    case CM_DIALOGKEY: CMDialogKey(M); return;
    case CM_DIALOGCHAR: CMDialogChar(M); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(M); return;
    case WM_COMMAND: case WM_NOTIFY: case WM_HSCROLL: case WM_VSCROLL:
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORMSGBOX: case WM_CTLCOLORDLG:
      if (DoControlMsg(LParamToHWnd(M.LParam), M)) return;
      break;
    // owner-draw requests go back to the child control that sent them
    case WM_DRAWITEM:
      if (M.LParam && DoControlMsg(reinterpret_cast<TDrawItemStruct*>(M.LParam)->hwndItem, M)) return;
      break;
    case WM_DELETEITEM:
      if (M.LParam && DoControlMsg(reinterpret_cast<TDeleteItemStruct*>(M.LParam)->hwndItem, M)) return;
      break;
    case WM_COMPAREITEM:
      if (M.LParam && DoControlMsg(reinterpret_cast<TCompareItemStruct*>(M.LParam)->hwndItem, M)) return;
      break;
    case WM_MEASUREITEM:
      // the request names the child by its id, which for the controls is their handle
      if (M.LParam && DoControlMsg(ControlHandleFromId(reinterpret_cast<TMeasureItemStruct*>(M.LParam)->CtlID), M))
        return;
      break;
    // the window system tells top-level windows; they pass it on to their controls
    case WM_SYSCOLORCHANGE:
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      break;
    case WM_SETTINGCHANGE:
      Perform(CM_WININICHANGE, M.WParam, M.LParam);
      break;
    case CM_SYSCOLORCHANGE: case CM_WININICHANGE:
      for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(M.Msg, M.WParam, M.LParam);
      return;
    default:
      break;
  }
  TControl::Dispatch(M);
}

// A click on a graphic child asks that child for its menu first.
void TWinControl::WMContextMenu(TMessage& M) {
  if (M.LParam != -1 && FHandle) {
    TPoint p = LParamToPoint(M.LParam);
    ::ScreenToClient(FHandle, p);
    TControl* c = ControlAtPos(p, false);
    if (c && c != this) {
      M.Result = c->Perform(WM_CONTEXTMENU, 0, M.LParam);
      if (M.Result) return;
    }
  }
  TControl::WMContextMenu(M);
}

bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& M) {
  if (!ControlHandle || ControlHandle == FHandle) return false;
  TWinControl* c = FindControl(ControlHandle);
  if (!c) return false;
  M.Result = c->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
  return true;
}

void TWinControl::DefaultHandler(TMessage& M) {
  if (!FHandle) {
    TControl::DefaultHandler(M);
    return;
  }
  if (M.Msg == WM_CONTEXTMENU && FParent) {
    M.Result = FParent->Perform(WM_CONTEXTMENU, M.WParam, M.LParam);
    if (M.Result) return;
  }
  if (M.Msg == WM_SETTEXT) TControl::DefaultHandler(M);
  M.Result = CallWindowProc(FDefWndProc, FHandle, M.Msg, M.WParam, M.LParam);
}

void TWinControl::PaintWindow(HDC DC) {
  TMessage m(WM_PAINT, WPARAM(DC), 0);
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool started = First == nullptr;
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!started) {
      started = c == First;
      if (!started) continue;
    }
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    TRect b = c->BoundsRect();
    if (!RectVisible(DC, b)) continue;
    int saved = SaveDC(DC);
    TPoint vp;
    GetViewportOrgEx(DC, vp);
    SetViewportOrgEx(DC, vp.X + c->Left(), vp.Y + c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, WPARAM(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler(TWMPaint& M) {
  HDC dc = M.DC();
  TPaintStruct ps;
  if (!dc) dc = BeginPaint(FHandle, ps);
  std::weak_ptr<bool> alive = FAlive;
  HWND h = FHandle;
  try {
    PaintWindow(dc);
    if (auto a = alive.lock(); a && *a) PaintControls(dc, nullptr);
  } catch (...) {
    if (!M.DC()) EndPaint(h, ps);
    throw;
  }
  if (!M.DC()) EndPaint(h, ps);
}

void TWinControl::WMPaint(TWMPaint& M) {
  bool hasGraphic = false;
  for (TControl* c : FControls)
    if (!dynamic_cast<TWinControl*>(c)) hasGraphic = true;
  if (hasGraphic || (ControlState & csCustomPaint) || dynamic_cast<TCustomControl*>(this) || M.DC()) PaintHandler(M);
  else DefaultHandler(M);
}

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& M) {
  if (ControlStyle & csOpaque) {
    M.Result = 1;
    return;
  }
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
  TRect r;
  GetClientRect(FHandle, r);
  FillRect(M.DC(), r, b);
  DeleteObject(b);
  M.Result = 1;
}

void TWinControl::WMSetFocus(TWMSetFocus& M) {
  TDestroyGuard g(this);
  DefaultHandler(M);
  if (g) return;
  if (TCustomForm* f = GetParentForm(this)) f->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TWMKillFocus& M) { DefaultHandler(M); }

bool TWinControl::DoKeyDown(TWMKey& M) { return DoKeyEvent(M, false); }
bool TWinControl::DoKeyUp(TWMKey& M) { return DoKeyEvent(M, true); }

// A key down or up: the form first when it previews keys, then KeyDown/KeyUp;
// a key set to 0 is handled.
bool TWinControl::DoKeyEvent(TWMKey& M, bool up) {
  TDestroyGuard g(this);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview && form->DoKeyEvent(M, up)) return true;
  if (g) return true;
  Word key = M.CharCode();
  TShiftState shift = KeyDataToShiftState(M.KeyData());
  if (!(ControlStyle & csNoStdEvents)) {
    if (up) KeyUp(key, shift);
    else KeyDown(key, shift);
    if (g) return true;
    M.SetCharCode(key);
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TWMKey& M) {
  TDestroyGuard g(this);
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview && form->DoKeyPress(M)) return true;
  if (g) return true;
  char32_t key = char32_t(M.WParam);
  if (!(ControlStyle & csNoStdEvents)) {
    KeyPress(key);
    if (g) return true;
    M.WParam = WPARAM(key);
    if (key == 0) return true;
  }
  return false;
}

void TWinControl::WMKeyDown(TWMKey& M) {
  if (!DoKeyDown(M)) DefaultHandler(M);
}

void TWinControl::WMSysKeyDown(TWMKey& M) {
  if (!DoKeyDown(M)) DefaultHandler(M);
}

void TWinControl::WMKeyUp(TWMKey& M) {
  if (!DoKeyUp(M)) DefaultHandler(M);
}

void TWinControl::WMChar(TWMKey& M) {
  if (!DoKeyPress(M)) DefaultHandler(M);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::CNKeyDown(TWMKey& M) {
  M.Result = 1;
  TDestroyGuard g(this);
  if (!(ComponentState() & csDesigning)) {
    // short cuts of menus and actions, and the keys that work the menu bar
    if (IsMenuKey(this, M) || g) return;
    if (Perform(CM_CHILDKEY, M.CharCode(), LPARAM(this)) != 0 || g) return;
    LRESULT mask = 0;
    switch (M.CharCode()) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
      default: break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, M.CharCode(), M.KeyData()) == 0 && !g &&
        (Perform(WM_GETDLGCODE) & mask) == 0 && !g) {
      TCustomForm* f = GetParentForm(this);
      if (f && f->Perform(CM_DIALOGKEY, M.CharCode(), M.KeyData()) != 0) return;
    }
    if (g) return;
  }
  M.Result = 0;
}

void TWinControl::CNKeyUp(TWMKey& M) { M.Result = !(ComponentState() & csDesigning) && IsMenuKey(this, M) ? 1 : 0; }

void TWinControl::CNChar(TWMKey& M) {
  M.Result = 1;
  TDestroyGuard g(this);
  // A character typed with Alt is the form's mnemonic from any focus; a plain
  // one only when the focused control takes no characters.
  bool withAlt = M.Msg == CN_SYSCHAR;
  if ((withAlt || (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) && !g) {
    TCustomForm* f = GetParentForm(this);
    if (f && f->Perform(CM_DIALOGCHAR, M.CharCode(), M.KeyData()) != 0) return;
  }
  // Alt and a letter no control takes opens the menu bar's menu
  if (withAlt && !g && IsMenuKey(this, M)) return;
  if (g) return;
  M.Result = 0;
}

void TWinControl::CMDialogKey(TMessage& M) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      M.Result = wc->Perform(CM_DIALOGKEY, M.WParam, M.LParam);
      if (M.Result) return;
    }
  }
}

void TWinControl::CMDialogChar(TMessage& M) {
  for (TControl* c : std::vector<TControl*>(FControls)) {
    M.Result = c->Perform(CM_DIALOGCHAR, M.WParam, M.LParam);
    if (M.Result) return;
  }
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Takes the bounds from the window (it may have been moved or sized by others).
void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  TRect r;
  GetWindowRect(FHandle, r);
  if (FParent) {
    TPoint p = r.TopLeft();
    ::ScreenToClient(FParent->Handle(), p);
    r = Bounds(p.X, p.Y, r.Width(), r.Height());
  }
  UpdateBoundsRect(r);
}

void TWinControl::WMSize(TWMSize& M) {
  TDestroyGuard g(this);
  UpdateBounds();
  DefaultHandler(M);
  if (g) return;
  Realign();
  if (g) return;
  Resize();
}

void TWinControl::WMMove(TWMMove& M) {
  UpdateBounds();
  DefaultHandler(M);
}

void TWinControl::WMWindowPosChanged(TWMWindowPosChanged& M) {
  TControlCanvas::FreeDeviceContexts();
  UpdateBounds();
  DefaultHandler(M);
}

void TWinControl::WMSetCursor(TWMSetCursor& M) {
  if (M.CursorWnd() == FHandle && M.HitTest() == HTCLIENT) {
    TCursor cur = crDefault;
    if (Screen() && Screen()->Cursor() != crDefault) {
      cur = Screen()->Cursor();
    } else {
      TPoint p;
      GetCursorPos(p);
      p = ScreenToClient(p);
      TControl* c = ControlAtPos(p, false);
      cur = c ? c->Cursor() : Cursor();
    }
    if (cur != crDefault) {
      ::SetCursor(Screen() ? Screen()->Cursors(cur) : LoadCursor(nullptr, IDC_ARROW));
      M.Result = 1;
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::WMNCDestroy(TMessage& M) {
  DefaultHandler(M);
  if (FHandle) {
    ControlMap().erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
  }
}

void TWinControl::WMMouseWheel(TWMMouseWheel& M) {
  TDestroyGuard g(this);
  if (DoMouseWheel(KeysToShiftState(LOWORD(M.WParam)), M.WheelDelta(), M.Pos())) {
    M.Result = 1;
    return;
  }
  if (g) return;
  DefaultHandler(M);
}

bool TWinControl::DoMouseWheel(TShiftState, int, TPoint) { return false; }

// ---------------------------------------------------------------- TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
}

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->Lock();
  HDC old = FCanvas->HandleAllocated() ? FCanvas->Handle() : nullptr;
  if (old) FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  TDestroyGuard g(this);
  try {
    Paint();
  } catch (...) {
    if (!g) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (g) return;
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_PAINT) {
    WMPaint(M);
    return;
  }
  TControl::Dispatch(M);
}

void TGraphicControl::WMPaint(TWMPaint& M) {
  if (!M.DC()) return;
  FCanvas->Lock();
  FCanvas->FreeHandle();
  FCanvas->SetHandle(M.DC());
  TDestroyGuard g(this);
  try {
    Paint();
  } catch (...) {
    if (!g) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (g) return;
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}
