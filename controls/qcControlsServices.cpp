// Services every custom-drawn control shares: the settings controller, the
// mouse-tracking timers, the hourglass, the library's cursors, the monitor work
// area and drag detection; and the control's small companions: the
// drag-and-drop object, child components, the size grip, the class library's
// drag object and the control's own scroll bar.
#include "controls/qcControls.h"

#include <algorithm>

#include "platform/gui/Modules.h"

namespace qcControlsServices {

struct TState {
  bool initialized = false;
  HMODULE user32 = nullptr;
  std::unique_ptr<TqcSettingsController> settings;
  std::vector<std::unique_ptr<TMouseTrackingTimer>> timers;
  // Timers whose tracking ended during a tick: freed once no tick runs.
  std::vector<std::unique_ptr<TMouseTrackingTimer>> retired;
  int tickDepth = 0;
  // While anything is tracked, a mouse hook notices the pointer leaving a
  // tracked area at once and asks, through a posted message, for the check a
  // timer tick would make: the caller hears of it before the next input
  // instead of up to a tick later.
  HHOOK leaveHook = nullptr;
  HWND leaveWindow = nullptr;
  bool leaveCheckPosted = false;
  int hourglassCount = 0;
  TCursor hourglassSaved = crDefault;
};

TState& State() {
  static auto* s = new TState;  // lives to the end of the process; qcFinalizeControls empties it
  return *s;
}

void FreeRetiredTimers() {
  TState& s = State();
  if (s.tickDepth == 0) s.retired.clear();
}

constexpr UINT kCheckMouseLeft = WM_USER + 1;

TMouseTrackingTimer* FindTimer(IqcMouseTrackingCaller* ACaller) {
  for (auto& t : State().timers)
    if (t->Caller() == ACaller) return t.get();
  return nullptr;
}

// Every caller whose area the pointer has left hears of it now, as from a tick.
void CheckMouseLeft() {
  TState& s = State();
  s.leaveCheckPosted = false;
  std::vector<IqcMouseTrackingCaller*> callers;
  for (auto& t : s.timers) callers.push_back(t->Caller());
  for (IqcMouseTrackingCaller* c : callers)
    if (TMouseTrackingTimer* t = FindTimer(c)) t->CheckPointer();  // a notice may have ended others
}

LRESULT MouseLeftHook(int Code, WPARAM W, LPARAM L) {
  TState& s = State();
  if (Code == HC_ACTION && !s.leaveCheckPosted && s.leaveWindow) {
    const TPoint pt = reinterpret_cast<const TMouseHookStruct*>(L)->pt;
    bool left = std::any_of(s.timers.begin(), s.timers.end(), [&](const auto& t) { return !PtInRect(t->Bounds(), pt); });
    if (left && PostMessage(s.leaveWindow, kCheckMouseLeft, 0, 0)) s.leaveCheckPosted = true;
  }
  return CallNextHookEx(s.leaveHook, Code, W, L);
}

// The hook and its window exist exactly while something is tracked.
void UpdateMouseLeftHook() {
  TState& s = State();
  if (!s.timers.empty() && !s.leaveHook) {
    if (!s.leaveWindow)
      s.leaveWindow = AllocateHWnd([](TMessage& M) {
        if (M.Msg == kCheckMouseLeft) CheckMouseLeft();
        else M.Result = DefWindowProc(State().leaveWindow, M.Msg, M.WParam, M.LParam);
      });
    s.leaveHook = SetWindowsHookEx(WH_MOUSE, MouseLeftHook);
  } else if (s.timers.empty() && s.leaveHook) {
    UnhookWindowsHookEx(s.leaveHook);
    s.leaveHook = nullptr;
  }
}

void FreeMouseLeftHook() {
  TState& s = State();
  if (s.leaveHook) UnhookWindowsHookEx(s.leaveHook);
  s.leaveHook = nullptr;
  if (s.leaveWindow) DeallocateHWnd(s.leaveWindow);
  s.leaveWindow = nullptr;
  s.leaveCheckPosted = false;
}

// Takes the caller's timer out of the list (null when it has none).
std::unique_ptr<TMouseTrackingTimer> TakeTimer(IqcMouseTrackingCaller* ACaller) {
  auto& list = State().timers;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t->Caller() == ACaller; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<TMouseTrackingTimer> t = std::move(*it);
  list.erase(it);
  t->SetEnabled(false);
  UpdateMouseLeftHook();
  return t;
}

struct TCursorEntry {
  TCursor id;
  const char* name;
};
constexpr TCursorEntry kCursors[] = {
    {crqcDragCopy, "QC_DRAGCOPYCURSOR"},     {crqcFullScroll, "QC_FULLSCROLLCURSOR"},
    {crqcHorScroll, "QC_HORSCROLLCURSOR"},   {crqcVerScroll, "QC_VERSCROLLCURSOR"},
    {crqcUpScroll, "QC_UPSCROLLCURSOR"},     {crqcRightScroll, "QC_RIGHTSCROLLCURSOR"},
    {crqcDownScroll, "QC_DOWNSCROLLCURSOR"}, {crqcLeftScroll, "QC_LEFTSCROLLCURSOR"},
    {crqcRemove, "QC_REMOVECURSOR"},         {crqcVertSize, "QC_VERTSIZECURSOR"},
    {crqcHorzSize, "QC_HORZSIZECURSOR"},     {crqcMultiDrag, "QC_MULTIDRAGCURSOR"},
    {crqcNoDrop, "QC_NODROPCURSOR"},         {crqcDrag, "QC_DRAGCURSOR"},
};

}  // namespace qcControlsServices

using qcControlsServices::State;

// ---------------------------------------------------------------- start-up

void qcInitializeControls() {
  auto& s = State();
  if (s.initialized) return;
  s.initialized = true;
  for (const auto& c : qcControlsServices::kCursors) Screen()->SetCursors(c.id, LoadCursor(nullptr, c.name));
  s.user32 = LoadLibrary("USER32");
}

void qcFinalizeControls() {
  auto& s = State();
  // timers left behind are freed quietly: raising here would end the process
  for (auto& t : s.timers) t->SetEnabled(false);
  s.timers.clear();
  s.retired.clear();
  s.tickDepth = 0;
  qcControlsServices::FreeMouseLeftHook();
  if (s.user32) FreeLibrary(s.user32);
  s.user32 = nullptr;
  s.settings.reset();
  s.initialized = false;
}

// ---------------------------------------------------------------- settings controller

TqcSettingsController::~TqcSettingsController() {
  if (FWindow) DeallocateHWnd(FWindow);
}

void TqcSettingsController::AddListener(TqcControl* AControl) {
  if (!AControl || std::find(FListeners.begin(), FListeners.end(), AControl) != FListeners.end()) return;
  FListeners.push_back(AControl);
  if (!FWindow) FWindow = AllocateHWnd([this](TMessage& M) { WndProc(M); });
}

void TqcSettingsController::RemoveListener(TqcControl* AControl) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AControl), FListeners.end());
  if (FListeners.empty() && FWindow) {
    DeallocateHWnd(FWindow);
    FWindow = nullptr;
  }
}

void TqcSettingsController::WndProc(TMessage& M) {
  if (M.Msg == WM_SETTINGCHANGE && M.WParam == SPI_SETNONCLIENTMETRICS) {
    std::vector<TqcControl*> listeners = FListeners;
    for (TqcControl* c : listeners) {
      // a control may go while another answers
      if (std::find(FListeners.begin(), FListeners.end(), c) == FListeners.end()) continue;
      if (c->HandleAllocated()) SendNotifyMessage(c->Handle(), QCM_SCROLLBARSIZECHANGED, 0, 0);
    }
    M.Result = 0;
    return;
  }
  M.Result = DefWindowProc(FWindow, M.Msg, M.WParam, M.LParam);
}

TqcSettingsController* qcSettingsController() {
  auto& s = State();
  if (!s.settings) s.settings = std::make_unique<TqcSettingsController>();
  return s.settings.get();
}

// ---------------------------------------------------------------- mouse tracking

TMouseTrackingTimer::TMouseTrackingTimer(TWinControl* AControl, const TRect& ABounds, IqcMouseTrackingCaller* ACaller)
    : TTimer(nullptr), FCaller(ACaller), FControl(AControl), FBounds(ABounds) {
  if (FControl) FControl->FreeNotification(this);
  SetInterval(10);
  SetOnTimer([this](TObject*) { CheckPointer(); });
}

TMouseTrackingTimer::~TMouseTrackingTimer() {
  if (FControl) FControl->RemoveFreeNotification(this);
}

void TMouseTrackingTimer::Notification(TComponent* AComponent, TOperation Operation) {
  TTimer::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

void TMouseTrackingTimer::CheckPointer() {
  auto& s = State();
  qcControlsServices::FreeRetiredTimers();
  if (PtInRect(FBounds, qcGetCursorPos())) return;
  // the timer leaves the list before anyone hears of it, and is freed only
  // after this tick: the notices may end the tracking or destroy the caller
  std::unique_ptr<TMouseTrackingTimer> self = qcControlsServices::TakeTimer(FCaller);
  if (!self) return;
  TMouseTrackingTimer* me = self.get();
  s.retired.push_back(std::move(self));
  ++s.tickDepth;
  struct TDepth {
    ~TDepth() { --State().tickDepth; }
  } depth;
  if (me->FControl && me->FControl->HandleAllocated()) {
    SendMessage(me->FControl->Handle(), CM_MOUSELEAVE, 0, LPARAM(me->FControl));
    // a control freed by its own mouse-leave handling took the caller it owns
    // (the container's helper) with it: nobody is left to tell
    if (!me->FControl) return;
  }
  me->FCaller->MouseTrackingLeave();
}

void qcBeginMouseTracking(TWinControl* AControl, const TRect& ABounds, IqcMouseTrackingCaller* ACaller) {
  if (!ACaller || qcIsMouseTracking(ACaller)) return;
  qcControlsServices::FreeRetiredTimers();
  TRect r = ABounds;
  if (AControl) {
    TPoint tl = AControl->ClientToScreen(r.TopLeft()), br = AControl->ClientToScreen(r.BottomRight());
    r = TRect(tl.X, tl.Y, br.X, br.Y);
  }
  State().timers.push_back(std::make_unique<TMouseTrackingTimer>(AControl, r, ACaller));
  qcControlsServices::UpdateMouseLeftHook();
}

void qcEndMouseTracking(IqcMouseTrackingCaller* ACaller) {
  std::unique_ptr<TMouseTrackingTimer> t = qcControlsServices::TakeTimer(ACaller);
  if (t) State().retired.push_back(std::move(t));
  qcControlsServices::FreeRetiredTimers();
}

bool qcIsMouseTracking(IqcMouseTrackingCaller* ACaller) {
  const auto& list = State().timers;
  return std::any_of(list.begin(), list.end(), [&](const auto& t) { return t->Caller() == ACaller; });
}

int qcMouseTrackingCount() { return int(State().timers.size()); }

// ---------------------------------------------------------------- cursors and utilities

void qcShowHourglassCursor() {
  auto& s = State();
  if (s.hourglassCount == 0) {
    s.hourglassSaved = Screen()->Cursor();
    Screen()->SetCursor(crHourGlass);
  }
  ++s.hourglassCount;
}

void qcHideHourglassCursor() {
  auto& s = State();
  if (s.hourglassCount <= 0) return;
  if (--s.hourglassCount == 0) Screen()->SetCursor(s.hourglassSaved);
}

TRect qcGetMonitorWorkArea(const TPoint& P) {
  qcInitializeControls();
  HMODULE user = State().user32;
  auto fromPoint = GetProc<HMONITOR (*)(TPoint, DWORD)>(user, "MonitorFromPoint");
  auto info = GetProc<bool (*)(HMONITOR, TMonitorInfo*)>(user, "GetMonitorInfoA");
  if (fromPoint && info) {
    TMonitorInfo mi;
    if (info(fromPoint(P, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  }
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

bool qcIsScrollBarInfoAvailable() {
  qcInitializeControls();
  return GetProcAddress(State().user32, "GetScrollBarInfo") != nullptr;
}

int qcDragDetect(HWND AWnd) {
  int threshold = Mouse()->DragThreshold;
  // centred where the message being handled (the press) happened: the cursor
  // may already be further on with moves that wait in the queue
  TPoint start = LParamToPoint(LPARAM(GetMessagePos()));
  TRect area(start.X - threshold, start.Y - threshold, start.X + threshold, start.Y + threshold);
  SetCapture(AWnd);
  int result = qcddCancel;
  bool done = false;
  // a window that loses the capture (or goes) ends the loop as cancelled
  while (!done && IsWindow(AWnd) && GetCapture() == AWnd) {
    TMsg m;
    if (!GetMessage(m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    switch (m.message) {
      case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        result = qcddNone;
        done = true;
        break;
      case WM_KEYDOWN: case WM_KEYUP:
        if (m.wParam == VK_ESCAPE) {
          result = qcddCancel;
          done = true;
        }
        break;
      case WM_MOUSEMOVE:
        if (!PtInRect(area, m.pt)) {
          result = qcddDrag;
          done = true;
        }
        break;
      default:
        TranslateMessage(m);
        DispatchMessage(m);
    }
  }
  if (IsWindow(AWnd) && GetCapture() == AWnd) ReleaseCapture();
  return result;
}

bool qcIsPointInDragDetectArea(const TPoint& AStart, int X, int Y) {
  int threshold = Mouse()->DragThreshold;
  return std::abs(X - AStart.X) < threshold && std::abs(Y - AStart.Y) < threshold;
}

TSize qcGetScrollBarSize() { return TSize{GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL)}; }

UINT qcGetDoubleClickTime() { return GetDoubleClickTime(); }

TPoint qcGetCursorPos() {
  TPoint p;
  GetCursorPos(p);
  return p;
}

bool qcIsCtrlPressed() { return GetAsyncKeyState(VK_CONTROL) < 0; }

void qcMapWindowRect(HWND AFrom, HWND ATo, TRect& R) { MapWindowPoints(AFrom, ATo, R); }

// ---------------------------------------------------------------- drag-and-drop object

TqcDragAndDropObject::TqcDragAndDropObject(TqcControl* AControl) : FCanvas(AControl->qcCanvas()), FControl(AControl) {}

void TqcDragAndDropObject::SetDirty(bool Value) {
  if (Value == FDirty) return;
  FDirty = Value;
  DirtyChanged();
}

void TqcDragAndDropObject::Init() {
  FCurMousePos = FControl->ScreenToClient(qcGetCursorPos());
  FPrevMousePos = FCurMousePos;
  BeginDragAndDrop();
}

void TqcDragAndDropObject::DoDragAndDrop(const TPoint& P, bool& Accepted) {
  FPrevMousePos = FCurMousePos;
  FCurMousePos = P;
  DragAndDrop(P, Accepted);
}

void TqcDragAndDropObject::DoEndDragAndDrop(bool Accepted) {
  EndDragAndDrop(Accepted);
  AfterDragAndDrop(Accepted);
}

void TqcDragAndDropObject::DragAndDrop(const TPoint& P, bool& Accepted) {
  (void)P;
  SetDirty(false);
  Screen()->SetCursor(GetDragAndDropCursor(Accepted));
}

void TqcDragAndDropObject::EndDragAndDrop(bool Accepted) {
  (void)Accepted;
  SetDirty(true);
}

// ---------------------------------------------------------------- child component

TqcControlChildComponent::TqcControlChildComponent(TqcControl* AControl, bool AAssignOwner)
    : TqcComponent(AAssignOwner && AControl ? AControl->Owner() : nullptr) {
  SetControl(AControl);
}

TqcControlChildComponent::~TqcControlChildComponent() {
  if (FControl) FControl->RemoveChildComponent(this);
}

TComponent* TqcControlChildComponent::GetParentComponent() const { return FControl; }

void TqcControlChildComponent::SetParentComponent(TComponent* Value) {
  if (auto* c = dynamic_cast<TqcControl*>(Value)) c->AddChildComponent(this);
}

// ---------------------------------------------------------------- size grip

TqcSizeGrip::TqcSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  ControlStyle |= csNoDesignVisible;
}

void TqcSizeGrip::Paint() {
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(ClientRect());
}

// ---------------------------------------------------------------- class library drag object

TCursor TqcDragControlObject::GetDragCursor(bool Accepted, int X, int Y) {
  if (Accepted && qcIsCtrlPressed() && dynamic_cast<TqcControl*>(FindDragTarget({X, Y}, false)))
    return crqcDragCopy;
  return TDragControlObject::GetDragCursor(Accepted, X, Y);
}

// ---------------------------------------------------------------- the control's own scroll bar

TqcControlScrollBar::TqcControlScrollBar(TqcControl* AOwner) : TqcScrollBar(nullptr), FOwnerControl(AOwner) {
  SetColor(clBtnFace);
  ControlStyle = (ControlStyle & ~csFramed) | csNoDesignVisible;
  SetTabStop(false);
  SetVisible(false);
  if (AOwner) LookAndFeel()->SetMasterLookAndFeel(AOwner->LookAndFeel());
}

void TqcControlScrollBar::ApplyData() {
  if (Data.Visible && Data.Max >= Data.Min && Data.Max >= Data.PageSize) {
    SetScrollParams(Data.Min, Data.Max, Data.Position, Data.PageSize, true);
    SmallChange = Data.SmallChange;
    LargeChange = Data.LargeChange;
  }
  SetEnabled(Data.Enabled);
  SetVisible(Data.Visible);
}

void TqcControlScrollBar::FocusParent() {
  TWinControl* p = Parent();
  if (!p) return;
  if (auto* c = dynamic_cast<TqcControl*>(p)) {
    if (c->FocusOnClick()) c->SetFocus();
  } else if (p->CanFocus()) {
    p->SetFocus();
  }
}

void TqcControlScrollBar::WMLButtonDown(TWMMouse& M) {
  bool destroyed = false;
  RegisterDestroyFlag(&destroyed);
  FocusParent();
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  TqcScrollBar::WMLButtonDown(M);
}
