/*
 * Holds the forms with their modal loop, the screen and mouse, the hint window, the application's
 * message loop and the timer. Run and ShowModal both turn on HandleMessage, which takes one
 * message through ProcessMessage or, when none waits, does the idle work and sleeps. Keys are
 * offered to the controls before the usual dispatch, and the idle pass follows the mouse to send
 * enter and leave and to time the hints. Forms enter the screen's list when built and leave it
 * when destroyed; ShowModal walks it to disable the other windows. Event handlers may destroy the
 * form that called them, so code that goes on after an event often asks a TAliveRef first.
 */
#include "Forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Dialogs.h"
#include "Icons.h"
#include "Pictures.h"
#include "platform/rtl/Threads.h"

namespace {
// When empty, HandleException writes to stderr instead.
std::function<void(const String&, const TExceptionInfo&)> g_logger;

// Keeps a weak view of a windowed control: false once it is destroyed.
struct TAliveRef {
  TWinControl* control;
  bool destroyed = false;
  // The control keeps the address of destroyed, so a TAliveRef must stay where it was built.
  // SetFocusedControl holds them through unique_ptr because a growing vector would move them.
  explicit TAliveRef(TWinControl* c) : control(c) {
    if (c) c->RegisterDestroyFlag(&destroyed);
  }
  // A living control would otherwise write later to a flag that is gone; a destroyed one must not
  // be touched at all.
  ~TAliveRef() {
    if (control && !destroyed) control->UnregisterDestroyFlag(&destroyed);
  }
  bool Alive() const { return control && !destroyed; }
};
}  // namespace

TApplication* Application() {
  // Made at first use and not tied to static destruction, so forms destroyed late in the program
  // can still reach it.
  static TApplication* a = new TApplication;
  return a;
}

TScreen* Screen() {
  static TScreen* s = new TScreen;
  return s;
}

TMouse* Mouse() {
  static TMouse m;
  return &m;
}

void SetExceptionLogger(std::function<void(const String&, const TExceptionInfo&)> logger) {
  g_logger = std::move(logger);
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Set directly, so a new form is hidden without a visibility message and without OnHide.
  FVisible = false;
  SetColor(clBtnFace);
  FCanvas = std::make_unique<TControlCanvas>(this);
  ControlState |= csCustomPaint;  // a form paints itself (Paint), children or not
  SetBounds(0, 0, 320, 240);
  Screen()->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  // Leaves the list first, so an OnDestroy handler that walks the screen's forms does not meet
  // this one.
  auto& f = Screen()->FForms;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
  // Comes before DestroyHandle, so the handler can still use the window if there is one.
  if (OnDestroy) OnDestroy(this);
  DestroyHandle();
}

bool TCustomForm::Showing() const { return FShowing; }

// Builds the window's styles from the fields each time a window is made. The setters of border
// style and icons therefore have to recreate the window to take effect.
void TCustomForm::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.Style = WS_CLIPCHILDREN;
  P.ExStyle = 0;
  switch (FBorderStyle) {
    case bsNone: P.Style |= WS_POPUP; break;
    case bsSingle: P.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog: P.Style |= WS_POPUP | WS_CAPTION; P.ExStyle |= WS_EX_DLGMODALFRAME; break;
    case bsToolWindow: P.Style |= WS_CAPTION; P.ExStyle |= WS_EX_TOOLWINDOW; break;
    case bsSizeToolWin: P.Style |= WS_CAPTION | WS_THICKFRAME; P.ExStyle |= WS_EX_TOOLWINDOW; break;
  }
  if (FBorderStyle != bsNone && (FBorderIcons & biSystemMenu)) {
    P.Style |= WS_SYSMENU;
    // dialogs and tool windows carry only the close box, whatever the icons say
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons & biMinimize) P.Style |= WS_MINIMIZEBOX;
      if (FBorderIcons & biMaximize) P.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (!Enabled()) P.Style |= WS_DISABLED;
  if (FFormStyle == fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
  P.WndParent = nullptr;
  // The window's parent or owner is chosen in this order: the parent control, the window given to
  // SetOwnerWindow, the main form. The main form serves only if it already has a window; none is
  // made for it here.
  if (Parent()) {
    // a child window of the parent, keeping the frame its border style gives
    P.Style = (P.Style & ~WS_POPUP) | WS_CHILD | WS_CLIPSIBLINGS;
    P.ExStyle &= ~WS_EX_TOPMOST;
    P.WndParent = Parent()->Handle();
  } else if (FOwnerWindowChosen) {
    P.WndParent = FOwnerWindow;
  } else {
    TCustomForm* main = Application()->MainForm();
    if (main && main != this && main->HandleAllocated()) P.WndParent = main->Handle();
  }
  P.WindowClass.style = CS_DBLCLKS;
}

void TCustomForm::SetOwnerWindow(HWND Wnd) {
  FOwnerWindow = Wnd;
  // The flag, not the handle, records the choice: a null Wnd asks for a window without an owner
  // rather than for the main form.
  FOwnerWindowChosen = true;
  // the owner is fixed when the window is made
  if (HandleAllocated() && !Parent()) RecreateWnd();
}

void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // the window changes kind: the top-level one goes before the form moves in
  if (!Parent()) DestroyHandle();
  TWinControl::SetParent(AParent);
  // A form taken out of its parent while visible needs a top-level window again; it is made and
  // shown here.
  if (!Parent() && FVisible) {
    ShowTopLevel();
    ShowWindow(FHandle, SW_SHOW);
  }
}

// Caption and icon belong to the window, so each new one, also after RecreateWnd, has to be given
// them again.
void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (!Text().empty()) ::SetWindowText(FHandle, Text());
  if (FIcon && !FIcon->Empty()) SendIcon();
}

// A form without an icon answers with a shared empty one, so callers get a valid reference either
// way.
const TIcon& TCustomForm::Icon() const {
  static const TIcon none;
  return FIcon ? *FIcon : none;
}

// The icon object is made even to clear it, because SendIcon reads FIcon without a test. A null or
// empty Value ends in a null handle being sent to the window.
void TCustomForm::SetIcon(const TIcon* Value) {
  if (!FIcon) FIcon = std::make_unique<TIcon>();
  if (Value && !Value->Empty())
    FIcon->Assign(Value);
  else
    FIcon->SetHandle(nullptr);
  if (HandleAllocated()) SendIcon();
}

void TCustomForm::SendIcon() {
  SendMessage(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon->Empty() ? nullptr : FIcon->Handle()));
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == FBorderIcons) return;
  FBorderIcons = v;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == FFormStyle) return;
  FFormStyle = v;
  // Unlike the border, staying on top can be changed on the living window; the flags keep its
  // place, size and activation. Without a window, CreateParams picks the style up later.
  if (FHandle)
    SetWindowPos(FHandle, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Works once in the form's life, so a form that is hidden and shown again stays where it was moved
// to.
void TCustomForm::PlaceOnFirstShow() {
  if (FShownOnce) return;
  FShownOnce = true;
  TRect area = Screen()->WorkAreaRect();
  TCustomForm* center = nullptr;
  switch (Position) {
    case poScreenCenter: case poDesktopCenter:
      // On an area of 1920 x 1040 at the origin, a 320 x 240 form goes to 800, 400.
      SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
      break;
    case poMainFormCenter: center = Application()->MainForm(); break;
    case poOwnerFormCenter: center = dynamic_cast<TCustomForm*>(Owner()); break;
    default: break;
  }
  if (center && center != this) {
    // centred on a form near a screen edge the window would hang off the
    // screen: it is kept on the work area of the monitor the form is on,
    // its top-left corner first when it is larger than that area
    TPoint middle(center->Left() + center->Width() / 2, center->Top() + center->Height() / 2);
    TRect work = Screen()->MonitorFromPoint(middle).WorkareaRect;
    if (work.IsEmpty()) work = area;
    int left = center->Left() + (center->Width() - Width()) / 2;
    int top = center->Top() + (center->Height() - Height()) / 2;
    // The far edge is limited first and the near edge last, so the near one wins. On a work area
    // from 0 to 1920, a 600 wide form centred on one at 1700 that is 200 wide wants 1500 and gets
    // 1320; a 2000 wide form gets -80, raised to 0.
    left = std::max(work.Left, std::min(left, work.Right - Width()));
    top = std::max(work.Top, std::min(top, work.Bottom - Height()));
    SetBounds(left, top, Width(), Height());
  }
}

// The top-level window and its children are made and showing; the window
// itself is shown by the caller.
void TCustomForm::ShowTopLevel() {
  // Set before the children are updated, as Showing answers from this field.
  FShowing = true;
  HandleNeeded();
  // Walks a copy, so a change to FControls on the way cannot upset the loop.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->UpdateShowing();
}

// Here a change of visibility becomes a window on the screen and the OnShow and OnHide events.
// DoShow and DoHide may destroy the form, so what follows them either checks self or does not
// touch the form.
void TCustomForm::CMVisibleChanged(TMessage& M) {
  TAliveRef self(this);
  if (Parent()) {
    // a child form shows with its parent, as any child control
    TWinControl::CMVisibleChanged(M);
    if (!self.Alive()) return;
    if (FVisible) DoShow();
    else DoHide();
    return;
  }
  if (FVisible) {
    PlaceOnFirstShow();
    ShowTopLevel();
    // OnShow runs when the windows exist but before the form's own is visible, so the handler can
    // still arrange things unseen.
    DoShow();
    if (!self.Alive()) return;
    // a form whose window never activates (WS_EX_NOACTIVATE) shows without it
    ShowWindow(FHandle, SW_SHOW);
  } else {
    if (FHandle) ShowWindow(FHandle, SW_HIDE);
    FShowing = false;
    DoHide();
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  // Without a window there is nothing to raise or activate.
  if (!FHandle) return;
  if (Parent()) {
    BringWindowToTop(FHandle);
    return;
  }
  BringWindowToTop(FHandle);
  // A window disabled under a modal form is raised but not made active.
  if (!(GetWindowLong(FHandle, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && IsWindowEnabled(FHandle)) SetActiveWindow(FHandle);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

// Runs its own message loop until a modal result is accepted, then puts the other windows back as
// they were. The form must be hidden, enabled and not already modal. It is hidden at the end and
// not freed, so its fields can still be read.
int TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  TAliveRef self(this);
  // Ends a mouse press or drag in progress, whose window is about to be disabled.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  HWND previous = GetActiveWindow();
  // every other window of the application is disabled while the form is up
  std::vector<HWND> disabled;
  // Only windows enabled now are remembered. A second modal form thus disables just the first one
  // and later enables just that, leaving the rest to the outer call.
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen()->FForms))
    if (f != this && f->HandleAllocated() && IsWindowEnabled(f->Handle())) {
      disabled.push_back(f->Handle());
      EnableWindow(f->Handle(), false);
    }
  FModal = true;
  FModalResult = mrNone;
  // This answer stands when the form is destroyed inside the loop.
  int result = mrCancel;
  try {
    Show();
    while (self.Alive()) {
      Application()->HandleMessage();
      if (!self.Alive()) break;
      // Quitting counts as Cancel, which lets nested modal loops end one after another; CloseQuery
      // is still asked.
      if (Application()->Terminated()) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        // the modal result closes the form unless CloseQuery or OnClose refuse
        TCloseAction action = caHide;
        if (CloseQuery()) {
          if (!self.Alive()) break;
          DoClose(action);
          if (!self.Alive()) break;
          // Only caNone keeps the form open; the other actions just let the loop end.
          if (action == caNone) FModalResult = mrNone;
        } else {
          if (!self.Alive()) break;
          FModalResult = mrNone;
        }
        if (FModalResult != mrNone) break;
      }
    }
  } catch (...) {
    // The windows must be usable again on this way out too, before the exception reaches the
    // caller.
    for (HWND h : disabled) EnableWindow(h, true);
    if (self.Alive()) {
      FModal = false;
      Hide();
    }
    throw;
  }
  // Before Hide, so that another window of the application can take the activation when the form
  // goes.
  for (HWND h : disabled) EnableWindow(h, true);
  if (self.Alive()) {
    // Read before Hide, whose OnHide handler may destroy the form.
    result = FModalResult;
    FModal = false;
    Hide();
  }
  // The window that was active may have been closed or hidden meanwhile.
  if (IsWindow(previous) && IsWindowVisible(previous)) SetActiveWindow(previous);
  return result;
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  // The modal loop notices the result and does the asking itself, so CloseQuery and OnClose are
  // not called twice.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  TAliveRef self(this);
  if (!CloseQuery() || !self.Alive()) return;
  TCloseAction action = caHide;
  // Read before DoClose, whose handler may destroy this form or choose another main form.
  bool isMain = Application()->MainForm() == this;
  DoClose(action);
  if (!self.Alive() || action == caNone) return;
  // Closing the main form ends the application whatever the action is, except caNone, which has
  // already returned.
  if (isMain) {
    Application()->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: if (FHandle) ShowWindow(FHandle, SW_MINIMIZE); break;
    case caFree: Release(); break;
    default: break;
  }
}

// The posted message lets handlers of this form that are still running finish first. Without a
// window there is no queue to post to, so the form is deleted at once and the caller must not
// touch it again.
void TCustomForm::Release() {
  if (FHandle) PostMessage(FHandle, CM_RELEASE, 0, 0);
  else delete this;
}

void TCustomForm::CMRelease(TMessage&) { delete this; }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::SetFocus() {
  if (!FHandle || !Visible()) return;
  ::SetFocus(FHandle);
}

// The control must lie inside the form and be able to take the focus, or this throws; null clears
// the choice.
void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c == FActiveControl) return;
  if (c && (c == this || !ContainsControl(c) || !c->CanFocus())) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = c;
  // In an inactive form the control is only remembered, and WMActivate focuses it later.
  if (FActive && c && FHandle) ::SetFocus(c->Handle());
}

// Unlike SetActiveControl, moves the focus at once, whether the form is active or not.
void TCustomForm::FocusControl(TWinControl* c) {
  if (!c) return;
  if (!c->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = c;
  ::SetFocus(c->Handle());
}

// Sends CM_EXIT and CM_ENTER along the parents that differ. From edit A in panel P to edit B in
// panel Q, the order is exit A, exit P, enter Q, enter B; if both edits are in P, only A and B
// hear of it. False means that the form was destroyed by a handler.
bool TCustomForm::SetFocusedControl(TWinControl* c) {
  if (c == FFocusedControl) return true;
  TAliveRef self(this);
  std::vector<TWinControl*> oldChain, newChain;
  for (TWinControl* x = FFocusedControl; x && x != this; x = x->Parent()) oldChain.push_back(x);
  for (TWinControl* x = c; x && x != this; x = x->Parent()) newChain.push_back(x);
  // Changed before the messages go out, so the handlers see the new state.
  FFocusedControl = c;
  // Focus on the form's own window does not make it the active control; the last one is kept.
  if (c != this) FActiveControl = c;
  auto inChain = [](const std::vector<TWinControl*>& v, TWinControl* x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  // exits innermost first, enters outermost first; each may destroy controls
  std::vector<std::unique_ptr<TAliveRef>> refs;
  for (TWinControl* x : oldChain)
    if (!inChain(newChain, x)) refs.push_back(std::make_unique<TAliveRef>(x));
  for (auto& r : refs) {
    if (!self.Alive()) return false;
    if (r->Alive()) r->control->Perform(CM_EXIT);
  }
  refs.clear();
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
    if (!inChain(oldChain, *it)) refs.push_back(std::make_unique<TAliveRef>(*it));
  for (auto& r : refs) {
    if (!self.Alive()) return false;
    if (r->Alive()) r->control->Perform(CM_ENTER);
  }
  return self.Alive();
}

// Gives up c, or a control inside it, as the active one. The focus moves to the form's window only
// if c or a child window of it really holds it.
void TCustomForm::DefocusControl(TWinControl* c) {
  if (FActiveControl && (FActiveControl == c || c->ContainsControl(FActiveControl))) {
    FActiveControl = nullptr;
    if (FHandle && GetFocus() && (GetFocus() == c->Handle() || IsChild(c->Handle(), GetFocus()))) ::SetFocus(FHandle);
  }
}

// Also clears a pointer to a control inside c, since that one goes with it.
void TCustomForm::ControlDestroyed(TWinControl* c) {
  if (FActiveControl && (FActiveControl == c || c->ContainsControl(FActiveControl))) FActiveControl = nullptr;
  if (FFocusedControl && (FFocusedControl == c || c->ContainsControl(FFocusedControl))) FFocusedControl = nullptr;
}

// Nothing is sent when the active control is itself the Sender.
void TCustomForm::SendCancelMode(TControl* Sender) {
  if (FActive && FActiveControl && FActiveControl != Sender) FActiveControl->Perform(CM_CANCELMODE, 0, LPARAM(Sender));
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::WMActivate(TWMActivate& M) {
  TAliveRef self(this);
  if (M.Active() != WA_INACTIVE) {
    FActive = true;
    // Default handling would put the focus on the form's window, so it runs only when no active
    // control can take it.
    if (FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
    else DefaultHandler(M);
    if (!self.Alive()) return;
    Activate();
  } else {
    FActive = false;
    DefaultHandler(M);
    if (!self.Alive()) return;
    Deactivate();
  }
}

void TCustomForm::CMDialogKey(TMessage& M) {
  // A negative GetKeyState means the key is down. With Alt held, keys go on to the inherited
  // handling.
  if (GetKeyState(VK_MENU) >= 0) {
    switch (M.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          // Tab goes forward and Shift+Tab backward through the form; Ctrl+Tab is left to the
          // inherited handling.
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          M.Result = 1;
          return;
        }
        break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          // The arrows move among the controls of the same parent, right and down forward, without
          // asking for a tab stop.
          FActiveControl->Parent()->SelectNext(FActiveControl, M.WParam == VK_RIGHT || M.WParam == VK_DOWN, false);
          M.Result = 1;
          return;
        }
        break;
      default: break;
    }
  }
  TWinControl::CMDialogKey(M);
}

void TCustomForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_ACTIVATE: WMActivate(M); return;
    case WM_CLOSE: WMClose(M); return;
    // The form is deleted during this call, so nothing of it may be used afterwards.
    case CM_RELEASE: CMRelease(M); return;
    default: TWinControl::Dispatch(M);
  }
}

void TCustomForm::PaintWindow(HDC DC) {
  FCanvas->Lock();
  // A handle the canvas already held is given up before it borrows the one for this painting.
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  TAliveRef self(this);
  try {
    Paint();
  } catch (...) {
    // If Paint destroyed the form, the canvas went with it and must not be touched.
    if (self.Alive()) {
      FCanvas->SetHandle(nullptr);
      FCanvas->Unlock();
    }
    throw;
  }
  if (!self.Alive()) return;
  // DC belongs to the caller, so the canvas must not keep it after painting.
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

bool TCustomForm::SaveToPng(const String& file) { return FHandle && SaveWindowImage(FHandle, file); }

// ---------------------------------------------------------------- TScreen, TMouse

TScreen::TScreen() {
  // The crDefault entry has to stay, because Cursors falls back on it for a number it does not
  // know.
  static const std::pair<TCursor, int> std_[] = {
      {crDefault, IDC_ARROW}, {crArrow, IDC_ARROW}, {crCross, IDC_CROSS}, {crIBeam, IDC_IBEAM},
      {crSizeNESW, IDC_SIZENESW}, {crSizeNS, IDC_SIZENS}, {crSizeNWSE, IDC_SIZENWSE}, {crSizeWE, IDC_SIZEWE},
      {crUpArrow, IDC_UPARROW}, {crHourGlass, IDC_WAIT}, {crNo, IDC_NO}, {crAppStart, IDC_APPSTARTING},
      {crHelp, IDC_HELP}, {crHandPoint, IDC_HAND}, {crSizeAll, IDC_SIZEALL}, {crDrag, IDC_ARROW},
      {crNoDrop, IDC_NO}, {crHSplit, IDC_SIZEWE}, {crVSplit, IDC_SIZENS}, {crMultiDrag, IDC_ARROW},
      {crSQLWait, IDC_WAIT}};
  for (auto& [c, id] : std_) FCursors[c] = LoadCursor(nullptr, id);
}

TCanvas* TScreen::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TDesktopCanvas>();
  return FCanvas.get();
}

void TScreen::FreeCanvasHandle() {
  if (FCanvas) FCanvas->FreeHandle();
}

void TScreen::SetCursor(TCursor v) {
  // The value is kept as given, so Cursor still reads crDefault while the arrow is shown.
  FCursor = v;
  ::SetCursor(Cursors(v == crDefault ? TCursor(crArrow) : v));
}

HCURSOR TScreen::Cursors(TCursor c) const {
  auto it = FCursors.find(c);
  if (it != FCursors.end()) return it->second;
  return FCursors.at(crDefault);
}

// Null when the active window is none of the forms, for instance when another program is in front.
TCustomForm* TScreen::ActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm* f : FForms)
    if (f->HandleAllocated() && f->Handle() == a) return f;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const {
  TCustomForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}

TRect TScreen::WorkAreaRect() const {
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

TMonitor TScreen::Monitors(int i) const {
  TMonitor m;
  m.MonitorNum = i;
  // Handles are the index plus one, so the first monitor does not get a null handle.
  // MonitorFromPoint goes back the same way: handle 2 is monitor 1.
  m.Handle = reinterpret_cast<HMONITOR>(intptr_t(i + 1));
  TMonitorInfo mi;
  GetMonitorInfo(m.Handle, mi);
  m.BoundsRect = mi.rcMonitor;
  m.WorkareaRect = mi.rcWork;
  m.Primary = mi.dwFlags & 1;
  return m;
}

TMonitor TScreen::MonitorFromPoint(TPoint p) const {
  // The nearest monitor is taken, so a point off the screen still gives one.
  HMONITOR h = ::MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
  return Monitors(int(reinterpret_cast<intptr_t>(h)) - 1);
}

TPoint TMouse::CursorPos() const {
  TPoint p;
  GetCursorPos(p);
  return p;
}

void TMouse::SetCursorPos(TPoint p) { ::SetCursorPos(p.X, p.Y); }

int TMouse::WheelScrollLines() const {
  // Three lines stand if the system supplies no number.
  UINT n = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &n, 0);
  return int(n);
}

// ---------------------------------------------------------------- hint window

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clInfoBk);
  FVisible = false;
}

void THintWindow::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style = WS_POPUP | WS_BORDER;
  // The hint appears above other windows without taking the activation from the one being worked
  // in.
  P.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  P.WndParent = nullptr;
  P.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const String& Hint) {
  // Measures on the screen's DC, so the size is known before the hint has a window.
  HDC dc = GetDC(nullptr);
  TCanvas c;
  c.SetHandle(dc);
  c.Font().Assign(&Font());
  TSize s = c.TextExtent(Hint);
  // Detached before the release, so the canvas does not go on using a DC that was given back.
  c.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  int w = std::min(s.cx, MaxWidth);
  // Room for the margins: a text of 100 x 16 gives 108 x 20. Only the width is capped at MaxWidth;
  // the height stays that of the text.
  return TRect(0, 0, w + 6 + 2, s.cy + 2 + 2);
}

void THintWindow::ActivateHint(TRect Rect, const String& Hint) {
  SetText(Hint);
  HandleNeeded();
  SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The window is shown by SetWindowPos and not through Visible, so the state is set by hand.
  FShowing = true;
  Invalidate();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(r);
  Canvas().Font().SetColor(clInfoText);
  Canvas().Brush().SetStyle(bsClear);
  Canvas().TextOut(2, 1, Text());
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() {
  // A replaceable factory: ActivateHint calls it when it first needs a hint window.
  HintWindowClass = [](TComponent* owner) { return new THintWindow(owner); };
  FHandle = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  // Both handlers capture this, and the object made by Application() stays allocated for them.
  SetDispatchExceptionHandler([this](std::exception_ptr e) { HandleException(this, e); });
  SetControlExceptionHandler([this](std::exception_ptr e) { HandleException(this, e); });
}

TApplication::~TApplication() {
  if (FHandle) DeallocateHWnd(FHandle);
}

void TApplication::WndProc(TMessage& M) {
  // The newest hook is asked first, and the first to answer true ends the handling.
  for (auto it = FHooks.rbegin(); it != FHooks.rend(); ++it)
    if ((*it)(M)) return;
  switch (M.Msg) {
    case WM_ACTIVATEAPP:
      FActive = M.WParam != 0;
      if (FActive) {
        if (OnActivate) OnActivate(this);
      } else {
        CancelHint();
        if (OnDeactivate) OnDeactivate(this);
      }
      M.Result = 0;
      break;
    case WM_CLOSE:
      // Goes through the form's Close, so CloseQuery and OnClose can still refuse.
      if (FMainForm) FMainForm->Close();
      break;
    default:
      M.Result = DefWindowProc(FHandle, M.Msg, M.WParam, M.LParam);
  }
}

void TApplication::HookMainWindow(TWindowHook Hook) { FHooks.push_back(std::move(Hook)); }

// Removes the newest hook whoever asks, so hooks have to be taken off in the reverse order of
// adding.
void TApplication::UnhookMainWindow() {
  if (!FHooks.empty()) FHooks.pop_back();
}

// One free notification serves every field naming a component (the control under the
// mouse is usually the hint's control too): it is given up only when none names it.
void TApplication::StopWatching(TComponent* c) {
  // Callers change their field before calling this; otherwise the old component would still be
  // found here and stay watched.
  if (c && c != FMouseControl && c != FHintControl && c != FHintWindow && c != FMainForm)
    c->RemoveFreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Each field is compared, as one component may be named by several of them.
  if (AComponent == FMouseControl) FMouseControl = nullptr;
  if (AComponent == FHintControl) FHintControl = nullptr;
  if (AComponent == FHintWindow) FHintWindow = nullptr;
  if (AComponent == FMainForm) FMainForm = nullptr;
}

bool TApplication::IsKeyMsg(TMsg& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  // Escape during a drag cancels it, and the key goes no further.
  if (DragObject() && Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE) {
    if (auto* b = dynamic_cast<TBaseDragControlObject*>(DragObject())) b->Control()->EndDrag(false);
    return true;
  }
  // The window holding the mouse capture gets the key first if it belongs to a control; otherwise
  // the message's own window does.
  HWND wnd = GetCapture();
  if (!wnd || !FindControl(wnd)) wnd = Msg.hwnd;
  // Climbs from a window that is no control to the nearest parent that is one.
  TWinControl* c = nullptr;
  while (wnd && !(c = FindControl(wnd))) wnd = GetParent(wnd);
  if (!c) return false;
  // A nonzero answer means the control used the key. ProcessMessage then skips TranslateMessage,
  // so no character message follows.
  return c->Perform(CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// False only when the queue is empty, which is what sends HandleMessage into Idle. Messages that
// are only noted, such as WM_QUIT, still count as taken.
bool TApplication::ProcessMessage(TMsg& Msg) {
  if (!PeekMessage(Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  if (Msg.message == WM_NULL && !Msg.hwnd) return true;
  if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN || Msg.message == WM_LBUTTONDOWN ||
      Msg.message == WM_RBUTTONDOWN || Msg.message == WM_MBUTTONDOWN || Msg.message == WM_NCLBUTTONDOWN)
    CancelHint();
  try {
    if (!IsKeyMsg(Msg)) {
      TranslateMessage(Msg);
      DispatchMessage(Msg);
    }
  } catch (...) {
    // Reported here, so a failing handler does not end the message loop.
    HandleException(this, std::current_exception());
  }
  return true;
}

void TApplication::DoMouseIdle() {
  TPoint p;
  GetCursorPos(p);
  // A control that captured the mouse counts as the one under it, wherever the pointer is.
  TControl* target = GetCaptureControl();
  if (!target) target = FindDragTarget(p, true);
  if (target == FMouseControl) {
    // leaving the part of the control the shown hint is about asks again, soon
    if (FHintControl && FHintControl == target && !FHintCursorRect.Contains(p)) {
      bool wasActive = FHintActive;
      CancelHint();
      // CancelHint clears the flag; it is put back so that moving on to another control still gets
      // the short pause.
      FHintActive = wasActive;
      StartHintTimer(HintShortPause);
    }
    return;
  }
  TControl* old = FMouseControl;
  // The field is cleared before the leave message, whose handler may destroy controls or come back
  // here.
  FMouseControl = nullptr;
  StopWatching(old);
  if (old) old->Perform(CM_MOUSELEAVE);
  // The leave handler may have destroyed target, so it is looked up again and only the pointers
  // are compared before it is used.
  if (target && FindDragTarget(p, true) == target) {
    FMouseControl = target;
    // If the control is destroyed, Notification clears the field.
    target->FreeNotification(this);
    target->Perform(CM_MOUSEENTER);
  }
  // hints follow the control under the mouse
  if (FMouseControl != FHintControl) {
    // straight from one hint to the next: the short pause
    bool wasActive = FHintActive;
    CancelHint();
    // A control without a hint of its own starts no timer, and neither does one with ShowHint off.
    if (FMouseControl && ShowHint && FMouseControl->ShowHint && !FMouseControl->Hint.empty()) {
      FHintActive = wasActive;
      StartHintTimer(wasActive ? HintShortPause : HintPause);
    }
  }
}

// Only one hint timer runs, so a new one replaces the old. A pause of zero or less is raised to 1
// ms.
void TApplication::StartHintTimer(int ms) {
  if (FHintTimer) KillTimer(nullptr, FHintTimer);
  FHintTimer = SetTimer(nullptr, 0, UINT(std::max(ms, 1)), [this](HWND, UINT, uintptr_t id, DWORD) {
    // System timers repeat, so it is stopped at its first tick. The field is zeroed before
    // ActivateHint, which may start another one.
    KillTimer(nullptr, id);
    FHintTimer = 0;
    TPoint pos;
    GetCursorPos(pos);
    ActivateHint(pos);
  });
}

void TApplication::StopHintTimers() {
  for (uintptr_t* t : {&FHintTimer, &FHideTimer})
    if (*t) {
      KillTimer(nullptr, *t);
      *t = 0;
    }
}

void TApplication::ActivateHint(TPoint CursorPos) {
  // The hint of the nearest parent serves when the control under the mouse has none.
  TControl* c = FindDragTarget(CursorPos, true);
  while (c && c->Hint.empty()) c = c->Parent();
  if (!c || !ShowHint) return;
  StopHintTimers();
  TControl* was = FHintControl;
  // Changed before StopWatching, so if the control is the same as before it is still found in the
  // field and stays watched.
  FHintControl = c;
  StopWatching(was);
  c->FreeNotification(this);
  THintInfo info;
  info.HintControl = c;
  // Placed 20 below the pointer: at 300, 200 the hint goes to 300, 220.
  info.HintPos = {CursorPos.X, CursorPos.Y + 20};
  info.HintMaxWidth = Screen()->Width();
  info.HintColor = HintColor;
  info.CursorRect = c->ClientRect();
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.HideTimeout = HintHidePause;
  info.HintStr = c->Hint;
  // the control may place, word or refuse its hint
  bool refused = c->Perform(CM_HINTSHOW, 0, LPARAM(&info)) != 0;
  if (FHintControl != c) return;  // destroyed meanwhile
  TPoint origin = c->ClientToScreen({0, 0});
  // Kept in screen coordinates, as DoMouseIdle compares it with the pointer. It is set even for a
  // refused hint, so leaving that part of the control asks again.
  FHintCursorRect = info.CursorRect;
  OffsetRect(FHintCursorRect, origin.X, origin.Y);
  if (refused || info.HintStr.empty()) {
    if (FHintWindow && FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
    return;
  }
  if (!FHintWindow) {
    FHintWindow = HintWindowClass(this);
    FHintWindow->FreeNotification(this);
  }
  FHintWindow->SetColor(info.HintColor);
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
  OffsetRect(r, info.HintPos.X, info.HintPos.Y);
  FHintWindow->ActivateHint(r, info.HintStr);
  FHintActive = true;
  // With a timeout of zero the hint stays until something cancels it.
  if (info.HideTimeout > 0)
    FHideTimer = SetTimer(nullptr, 0, UINT(info.HideTimeout), [this](HWND, UINT, uintptr_t id, DWORD) {
      // hidden, but the control keeps it: no new hint until the mouse moves on
      KillTimer(nullptr, id);
      FHideTimer = 0;
      if (FHintWindow && FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
    });
  // Lets a control have its hint asked for again at intervals, for instance when the text changes.
  if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout);
}

// The window is only hidden, ready for the next hint; the timers are stopped so that none brings
// the old one back.
void TApplication::CancelHint() {
  StopHintTimers();
  FHintActive = false;
  TControl* was = FHintControl;
  FHintControl = nullptr;
  StopWatching(was);
  if (FHintWindow && FHintWindow->HandleAllocated()) ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TApplication::Idle(const TMsg&) {
  try {
    DoMouseIdle();
    // Device contexts are given back before the program goes to sleep.
    TControlCanvas::FreeDeviceContexts();
    Screen()->FreeCanvasHandle();
    // Stays true unless OnIdle clears it. A handler with work left sets it to false, and then the
    // sleep is skipped and idling goes on as soon as the queue is empty.
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    // Runs over a copy, so an update may change IdleUpdates itself.
    if (done)
      for (auto& u : std::vector<std::function<void()>>(IdleUpdates)) u();
    // Calls that other threads queued for this one are run here.
    CheckSynchronize();
    // After the quit message no other need arrive, so sleeping now could keep Run from ending.
    if (done && !FTerminated) WaitMessage();
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

void TApplication::HandleMessage() {
  TMsg msg;
  if (!ProcessMessage(msg)) Idle(msg);
}

// Empties the queue without idling, for long work that wants to keep the windows alive; handlers
// can therefore run in the middle of the caller.
void TApplication::ProcessMessages() {
  TMsg msg;
  while (ProcessMessage(msg)) {
  }
}

void TApplication::Run() {
  if (FMainForm && ShowMainForm) FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

// Only posts the quit message: FTerminated becomes true when ProcessMessage takes it, so the
// current handler finishes normally.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender, std::exception_ptr E) {
  if (!E) return;
  TExceptionInfo info = DescribeException(E);
  // EAbort ends an operation silently: no log, no event and no box.
  if (info.ClassName == "EAbort") return;
  String location = Sender ? Sender->ClassName() + ".HandleException" : String("HandleException");
  if (g_logger) g_logger(location, info);
  else if (!std::getenv("QM_LOG_DISABLED"))
    std::fprintf(stderr, "%s: %s: %s\n", location.c_str(), info.ClassName.c_str(), info.Message.c_str());
  // A handler takes the place of the message box; the logging has already happened.
  if (OnException) OnException(Sender, E);
  else ShowException(E);
}

void TApplication::ShowException(std::exception_ptr E) {
  TExceptionInfo info = DescribeException(E);
  String msg = info.Message;
  // "Disk full" is shown as "Disk full."; a message that ends with a full stop stays as it is.
  if (!msg.empty() && msg.back() != '.') msg += ".";
  MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const String& Text, const String& Caption, UINT Flags) {
  return ShowMessageBox(Text, Caption.empty() ? Title : Caption, Flags);
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  FWnd = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      try {
        // A tick already in the queue can arrive after the timer was stopped, so the flag is asked
        // again.
        if (FEnabled && OnTimer) OnTimer(this);
      } catch (...) {
        Application()->HandleException(this, std::current_exception());
      }
    } else {
      m.Result = DefWindowProc(FWnd, m.Msg, m.WParam, m.LParam);
    }
  });
  UpdateTimer();
}

TTimer::~TTimer() {
  // The timer is stopped before its window goes, since the window's handler uses this object.
  FEnabled = false;
  KillTimer(FWnd, 1);
  DeallocateHWnd(FWnd);
}

// Stops and starts anew, so a changed interval counts from now. An interval of zero leaves the
// timer stopped.
void TTimer::UpdateTimer() {
  KillTimer(FWnd, 1);
  if (FEnabled && FInterval > 0) SetTimer(FWnd, 1, FInterval);
}

void TTimer::SetEnabled(bool v) {
  // Setting the same value does not restart the period that is running.
  if (v == FEnabled) return;
  FEnabled = v;
  UpdateTimer();
}

void TTimer::SetInterval(UINT v) {
  if (v == FInterval) return;
  FInterval = v;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent e) {
  OnTimer = std::move(e);
  // Setting a handler also starts the running period again.
  UpdateTimer();
}

void SettingsChanged(const char* Section) {
  // The settings are read again before the broadcast, so windows that answer it already see the
  // new formats. With a null Section only the broadcast is sent.
  if (Section && SameText(Section, "intl") && Application()->UpdateFormatSettings) GetFormatSettings();
  BroadcastMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(Section));
}
