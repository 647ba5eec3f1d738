// TqcCustomPopupWindow: the editors' drop-down window, the program-wide list of
// popped-up windows and the main-thread hooks that close them.
#include <algorithm>

#include "controls/qcContainer.h"

namespace qcContainerPopupImpl {

// Kept in the order of popping up, so back() is the latest. Closing changes the list and may free
// popups, so walks that go on after a close use a copy and check each pointer with IsPoppedUp
// first.
std::vector<TqcCustomPopupWindow*> g_poppedUp;
bool g_popupOperation = false;
// True only while MouseHook runs ClickOutside; KeepsActiveCaption reads it to hold captions active
// meanwhile.
bool g_closingByClickOutside = false;
// The three are set and removed together, and g_mouseHook alone tells whether they are installed.
HHOOK g_getMessageHook = nullptr, g_mouseHook = nullptr, g_callWndHook = nullptr;
// A press that closed a popup by activating the owner's form, on the owner's
// drop-down area: the window system activates before the mouse hook sees the
// press, so the hook discards it when it arrives.
HWND g_discardPressOn = nullptr;
// The window a left press is activating (its form) right now.
HWND g_activatingPress = nullptr;

// Compares addresses without following the pointer, so it may be asked about a popup that has been
// freed.
bool IsPoppedUp(TqcCustomPopupWindow* P) { return std::find(g_poppedUp.begin(), g_poppedUp.end(), P) != g_poppedUp.end(); }

bool IsWindowOrInside(HWND AWnd, HWND AOuter) { return AOuter && (AWnd == AOuter || IsChild(AOuter, AWnd)); }

bool PopupIsDestroying(TqcCustomPopupWindow* P) { return (P->ComponentState() & csDestroying) != 0; }

TCustomForm* OwnerForm(TqcCustomPopupWindow* P) { return P->OwnerControl ? GetParentForm(P->OwnerControl) : nullptr; }

// The click-outside rule for window W: answers false when the click is to be
// discarded (it fell on the drop-down area of a popup's owner).
bool ClickOutside(HWND W, UINT AMsg, const TPoint& AScreenPos) {
  // Once false it stays false, even if later passes close more popups for the same click.
  bool result = true;
  bool restart = true;
  // Every close starts a new pass over a fresh copy, as handlers may have closed or freed other
  // popups. The loop ends with a pass that closes nothing.
  while (restart) {
    restart = false;
    for (TqcCustomPopupWindow* p : std::vector<TqcCustomPopupWindow*>(g_poppedUp)) {
      if (!IsPoppedUp(p)) continue;
      // A popup that takes the focus but is not active now, for instance because a popup above it
      // is, stays up.
      if (p->CaptureFocus() && !p->Active()) continue;
      if (p->HandleAllocated() && IsWindowOrInside(W, p->Handle())) continue;
      TControl* owner = p->OwnerControl;
      if (!owner || !qcIsWindowOfParentForm(owner, W)) continue;
      auto* ownerWin = p->OwnerWinControl();
      if (ownerWin && ownerWin->HandleAllocated() && IsWindowOrInside(W, ownerWin->Handle()) &&
          (AMsg == WM_LBUTTONDOWN || AMsg == WM_LBUTTONDBLCLK)) {
        // OwnerBounds is in the owner's client coordinates: with the client origin at screen
        // 200,100, bounds of 0,0 to 120,20 become 200,100 to 320,120.
        TPoint tl = owner->ClientToScreen(p->OwnerBounds.TopLeft());
        TPoint br = owner->ClientToScreen(p->OwnerBounds.BottomRight());
        if (TRect(tl.X, tl.Y, br.X, br.Y).Contains(AScreenPos)) {
          p->ClosedByOwnerClick = true;
          // If the owner has been hidden or is being destroyed, the click is let through, though
          // the popup still closes.
          if (owner->Visible() && !(owner->ComponentState() & csDestroying)) result = false;
        }
      }
      // While Closing is set, Deactivate returns early, so losing the activation during this close
      // does not start another one.
      p->Closing = true;
      TqcDestroyWatch watch(p);
      p->ClosePopup(false);
      if (!watch.Gone()) p->Closing = false;
      restart = true;
      break;
    }
  }
  return result;
}

void RemoveHooks();

LRESULT MouseHook(int Code, WPARAM W, LPARAM L) {
  // By now the press has reached the hook, so the window remembered from WM_MOUSEACTIVATE no
  // longer describes a press under way.
  if (Code == HC_ACTION && W != WM_MOUSEMOVE && W != WM_NCMOUSEMOVE) g_activatingPress = nullptr;
  if (Code == HC_ACTION && g_discardPressOn) {
    UINT msg = UINT(W);
    if (msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE) {
      auto* mhs = reinterpret_cast<TMouseHookStruct*>(L);
      // Only a left press on the remembered window is discarded, but any mouse message other than
      // a move uses up the mark.
      bool discard = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && IsWindowOrInside(mhs->hwnd, g_discardPressOn);
      g_discardPressOn = nullptr;
      if (g_poppedUp.empty()) {
        // With no popup left the hooks were kept just for this press. The handle is saved first
        // because RemoveHooks sets it to null.
        HHOOK next = g_mouseHook;
        RemoveHooks();
        if (discard) return 1;
        return CallNextHookEx(next, Code, W, L);
      }
      if (discard) return 1;
    }
  }
  if (Code == HC_ACTION && !g_poppedUp.empty()) {
    UINT msg = UINT(W);
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
        msg == WM_NCLBUTTONDOWN || msg == WM_NCLBUTTONDBLCLK) {
      auto* mhs = reinterpret_cast<TMouseHookStruct*>(L);
      // Presses on a caption or border count as client presses, since ClickOutside tests only for
      // the client messages.
      UINT kind = msg == WM_NCLBUTTONDOWN ? WM_LBUTTONDOWN : msg == WM_NCLBUTTONDBLCLK ? WM_LBUTTONDBLCLK : msg;
      g_closingByClickOutside = true;
      bool pass = ClickOutside(mhs->hwnd, kind, mhs->pt);
      g_closingByClickOutside = false;
      // A nonzero answer from a mouse hook keeps the message from its window.
      if (!pass) return 1;
    }
  }
  return CallNextHookEx(g_mouseHook, Code, W, L);
}

LRESULT GetMessageHook(int Code, WPARAM W, LPARAM L) {
  if (Code == HC_ACTION && W == PM_REMOVE && !g_poppedUp.empty()) {
    auto* m = reinterpret_cast<TMsg*>(L);
    TqcCustomPopupWindow* last = g_poppedUp.back();
    // Only the latest popup decides: the key survives if that popup is modal with the focus or
    // accepts it in IsSysKey. Otherwise the message becomes WM_NULL, which does nothing.
    if (m->message == WM_SYSKEYDOWN && !(last->CaptureFocus() && last->ModalMode) && !last->IsSysKey(Word(m->wParam)))
      m->message = WM_NULL;
  }
  return CallNextHookEx(g_getMessageHook, Code, W, L);
}

// The window answers the message now being sent to it with 1 without handling
// it, once: the hook runs just before the window procedure is called, so the
// stand-in takes exactly this message and puts the procedure back.
void AnswerOnceWithoutHandling(HWND AWnd) {
  WNDPROC original = GetWindowProc(AWnd);
  SetWindowProc(AWnd, [AWnd, original](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    WNDPROC back = original;  // the stand-in goes with the next line
    SetWindowProc(AWnd, back);
    return 1;
  });
}

// A window losing its active caption while popups are up: the owner's form of a
// popped-up popup (its caption stays active while the popup has the
// activation), or any window while a click outside closes popups. When the
// application itself loses the activation the caption does turn inactive.
bool KeepsActiveCaption(HWND AWnd) {
  // No foreground window means the activation is passing between applications, so the caption may
  // go inactive.
  if (!GetForegroundWindow()) return false;
  if (g_closingByClickOutside) return true;
  for (TqcCustomPopupWindow* p : g_poppedUp)
    if (TCustomForm* f = OwnerForm(p); f && f->HandleAllocated() && f->Handle() == AWnd) return true;
  return false;
}

// Closes the latest first, down to the index: with three popups up, CloseFrom(1) closes the third
// and then the second. It passes false because a refused close query would keep the loop running
// forever.
void CloseFrom(size_t AIndex) {
  while (g_poppedUp.size() > AIndex) g_poppedUp.back()->ClosePopup(false);
}

LRESULT CallWndHook(int Code, WPARAM W, LPARAM L) {
  // This hook sees a sent message before the window procedure but cannot stop it, which is why
  // WM_NCACTIVATE needs AnswerOnceWithoutHandling.
  if (Code == HC_ACTION && !g_poppedUp.empty()) {
    auto* cwp = reinterpret_cast<TCWPStruct*>(L);
    switch (cwp->message) {
      case WM_MOUSEACTIVATE: {
        // the window clicked is told first, then its parents: keep the innermost
        UINT press = HIWORD(uintptr_t(cwp->lParam));
        // Another button forgets the press. For a left press on an edit the edit is told before
        // its form; the edit is a child of the form, so it is kept.
        if (press != WM_LBUTTONDOWN && press != WM_LBUTTONDBLCLK)
          g_activatingPress = nullptr;
        else if (!g_activatingPress || !IsChild(cwp->hwnd, g_activatingPress))
          g_activatingPress = cwp->hwnd;
        break;
      }
      case WM_ACTIVATEAPP:
        // Zero means that the application is losing the activation.
        if (cwp->wParam == 0) {
          bool again = true;
          while (again) {
            again = false;
            for (TqcCustomPopupWindow* p : std::vector<TqcCustomPopupWindow*>(g_poppedUp)) {
              if (!IsPoppedUp(p)) continue;
              // The caption goes inactive before the popup closes. Sending the message runs other
              // code that may close popups, so the list is checked again before p is used.
              if (TCustomForm* f = OwnerForm(p); f && f->HandleAllocated()) SendMessage(f->Handle(), WM_NCACTIVATE, 0, 0);
              if (!IsPoppedUp(p)) { again = true; break; }
              if (p->CaptureFocus() && p->Active()) continue;
              p->ClosePopup(false);
              again = true;
              break;
            }
          }
        }
        break;
      case WM_SHOWWINDOW:
        if (cwp->wParam == 0) {
          for (size_t i = 0; i < g_poppedUp.size(); ++i) {
            TqcCustomPopupWindow* p = g_poppedUp[i];
            TWinControl* owner = p->OwnerWinControl();
            // When the owner's window is being hidden, the first popup that depends on it closes
            // along with those popped up after it.
            if (owner && !PopupIsDestroying(p) && !(owner->ComponentState() & csDestroying) &&
                qcIsControlHandle(owner, cwp->hwnd)) {
              CloseFrom(i);
              break;
            }
          }
        }
        break;
      case WM_WINDOWPOSCHANGED: {
        bool again = true;
        while (again) {
          again = false;
          for (TqcCustomPopupWindow* p : g_poppedUp) {
            TWinControl* owner = p->OwnerWinControl();
            // The change has already been made when this message comes, so IsWindowVisible gives
            // the new state, hidden parents included.
            if (owner && qcIsControlHandle(owner, cwp->hwnd) && !IsWindowVisible(cwp->hwnd)) {
              p->ClosePopup(false);
              // ClosePopup has changed the list being walked, so the walk must be left and begun
              // again.
              again = true;
              break;
            }
          }
        }
        break;
      }
      case WM_NCACTIVATE:
        if (cwp->wParam == 0 && KeepsActiveCaption(cwp->hwnd)) AnswerOnceWithoutHandling(cwp->hwnd);
        break;
      case WM_DESTROY:
        // a popup whose window goes from under it (its owner's window went)
        // is closed as a form is
        for (TqcCustomPopupWindow* p : std::vector<TqcCustomPopupWindow*>(g_poppedUp)) {
          if (!IsPoppedUp(p) || PopupIsDestroying(p) || !p->HandleAllocated() || p->Handle() != cwp->hwnd) continue;
          p->Close();
          break;
        }
        break;
      case WM_CLOSE:
        for (TqcCustomPopupWindow* p : std::vector<TqcCustomPopupWindow*>(g_poppedUp)) {
          // Closing a form takes down the popups that leave the focus with it; those that capture
          // the focus are not closed here.
          if (!IsPoppedUp(p) || PopupIsDestroying(p) || p->CaptureFocus()) continue;
          if (TCustomForm* f = OwnerForm(p); f && qcIsControlHandle(f, cwp->hwnd)) p->ClosePopup(false);
        }
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(g_callWndHook, Code, W, L);
}

void InstallHooks() {
  // Calling again while the hooks are in place does nothing, so a second popup does not install a
  // second set.
  if (g_mouseHook) return;
  g_getMessageHook = SetWindowsHookEx(WH_GETMESSAGE, GetMessageHook);
  g_mouseHook = SetWindowsHookEx(WH_MOUSE, MouseHook);
  g_callWndHook = SetWindowsHookEx(WH_CALLWNDPROC, CallWndHook);
}

void RemoveHooks() {
  if (!g_mouseHook) return;
  UnhookWindowsHookEx(g_getMessageHook);
  UnhookWindowsHookEx(g_mouseHook);
  UnhookWindowsHookEx(g_callWndHook);
  g_getMessageHook = g_mouseHook = g_callWndHook = nullptr;
}

// Whether a control of a popup can take the focus once the popup shows: it
// and its parents below the popup are visible and enabled.
bool CanFocusInPopup(TWinControl* AControl, TqcCustomPopupWindow* APopup) {
  if (!AControl) return false;
  // The walk stops below the popup, which is itself not visible yet; asking CanFocus alone would
  // refuse its controls for that reason. Controls outside the popup must still pass CanFocus.
  for (TControl* c = AControl; c && c != APopup; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return AControl == APopup || APopup->ContainsControl(AControl) || AControl->CanFocus();
}

void AddPoppedUp(TqcCustomPopupWindow* P) {
  if (IsPoppedUp(P)) return;
  g_poppedUp.push_back(P);
  InstallHooks();
}

void RemovePoppedUp(TqcCustomPopupWindow* P) {
  g_poppedUp.erase(std::remove(g_poppedUp.begin(), g_poppedUp.end(), P), g_poppedUp.end());
  // A press still to be discarded keeps the hooks in place after the last popup; MouseHook then
  // removes them when the press arrives.
  if (g_poppedUp.empty() && !g_discardPressOn) RemoveHooks();
}

// Whether the left button is down on the owner's drop-down area of P.
bool IsPressOnOwnerArea(TqcCustomPopupWindow* P) {
  TWinControl* owner = P->OwnerWinControl();
  // Without an activating press inside the owner's window, the popup is closing for some other
  // reason.
  if (!owner || !owner->HandleAllocated() || !g_activatingPress || !IsWindowOrInside(g_activatingPress, owner->Handle()))
    return false;
  TPoint pos;
  GetCursorPos(pos);
  TPoint tl = owner->ClientToScreen(P->OwnerBounds.TopLeft());
  TPoint br = owner->ClientToScreen(P->OwnerBounds.BottomRight());
  // WindowFromPoint rules out a press on another window that happens to cover the area.
  return TRect(tl.X, tl.Y, br.X, br.Y).Contains(pos) && IsWindowOrInside(WindowFromPoint(pos), owner->Handle());
}

}  // namespace qcContainerPopupImpl

using qcContainerPopupImpl::g_poppedUp;
using qcContainerPopupImpl::g_popupOperation;
using qcContainerPopupImpl::g_discardPressOn;
using qcContainerPopupImpl::IsPoppedUp;
using qcContainerPopupImpl::IsWindowOrInside;
using qcContainerPopupImpl::IsPressOnOwnerArea;
using qcContainerPopupImpl::InstallHooks;
using qcContainerPopupImpl::AddPoppedUp;
using qcContainerPopupImpl::CanFocusInPopup;
using qcContainerPopupImpl::RemovePoppedUp;

// This is the live list, not a copy: closing or popping up a window while walking it invalidates
// the walk.
const std::vector<TqcCustomPopupWindow*>& qcPoppedUpWindows() { return g_poppedUp; }

bool qcIsWindowOfParentForm(TControl* AControl, HWND AWnd) {
  TCustomForm* form = AControl ? GetParentForm(AControl) : nullptr;
  if (!form || !form->HandleAllocated() || !AWnd) return false;
  // Besides the form's own windows, the windows of popups whose owner sits on that form count as
  // part of it.
  if (IsWindowOrInside(AWnd, form->Handle())) return true;
  for (TqcCustomPopupWindow* p : g_poppedUp)
    if (p->OwnerControl && GetParentForm(p->OwnerControl) == form && p->HandleAllocated() &&
        IsWindowOrInside(AWnd, p->Handle()))
      return true;
  return false;
}

// ---------------------------------------------------------------- TqcCustomPopupWindow

TqcCustomPopupWindow::TqcCustomPopupWindow(TWinControl* AOwnerControl) : TqcPopupWindow(nullptr) {
  SetFormStyle(fsNormal);
  SetVisible(false);
  FStyle.reset(GetStyleClass()(this, false));
  FStyle->OnChanged = [this](TObject*, TqcContainerStyle*) { StyleChanged(); };
  FViewInfo.reset(GetViewInfoClass()());
  OwnerControl = AOwnerControl;
  // The popup is created without a component owner, so freeing the owner control does not free it;
  // the notification only clears OwnerControl.
  if (AOwnerControl) AOwnerControl->FreeNotification(this);
}

void TqcCustomPopupWindow::Notification(TComponent* AComponent, TOperation Operation) {
  TqcPopupWindow::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == OwnerControl) OwnerControl = nullptr;
}

TqcCustomPopupWindow::~TqcCustomPopupWindow() {
  // Taken off the list first, so that the hooks no longer find the popup while its window is being
  // destroyed.
  RemovePoppedUp(this);
  // The callback captures this and must not reach StyleChanged once the popup is being torn down.
  FStyle->OnChanged = nullptr;
  DestroyHandle();
}

bool TqcCustomPopupWindow::IsPopupVisible() const {
  // Visible here means being on the list: already true while Popup is still preparing the window,
  // and false again before ClosePopup hides it.
  return IsPoppedUp(const_cast<TqcCustomPopupWindow*>(this));
}

void TqcCustomPopupWindow::SetCaptureFocus(bool Value) { ChangeWindowKind(FCaptureFocus, Value); }

void TqcCustomPopupWindow::SetIsTopMost(bool Value) { ChangeWindowKind(FIsTopMost, Value); }

// Both make another kind of window: a popped-up popup closes, its window is
// made again, and it pops up again with the same focused control.
void TqcCustomPopupWindow::ChangeWindowKind(bool& AField, bool Value) {
  if (Value == AField) return;
  AField = Value;
  bool up = IsPopupVisible();
  // Saved now because Popup sets FFocusedControl anew.
  TWinControl* focused = FFocusedControl;
  if (up) ClosePopup(false);
  if (HandleAllocated()) RecreateWnd();
  if (up) Popup(focused);
}

void TqcCustomPopupWindow::DoClosed() {
  if (OnClosed) OnClosed(this);
}
void TqcCustomPopupWindow::DoClosing() {
  if (OnClosing) OnClosing(this);
}
void TqcCustomPopupWindow::DoShowed() {
  if (OnShowed) OnShowed(this);
}

void TqcCustomPopupWindow::CreateParams(TCreateParams& Params) {
  TqcPopupWindow::CreateParams(Params);
  TCustomForm* ownerForm = OwnerControl ? GetParentForm(OwnerControl) : nullptr;
  if (FCaptureFocus) {
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
    // A popup with the focus belongs to the owner's form; the other kind, below, belongs to the
    // window of the owner control.
    Params.WndParent = ownerForm && ownerForm->HandleAllocated() ? ownerForm->Handle() : nullptr;
    Params.ExStyle &= ~WS_EX_TOPMOST;
    // Over a form that does not stay on top, FIsTopMost has no effect; it counts with no form or
    // with an fsStayOnTop one.
    if (FIsTopMost && !(ownerForm && ownerForm->FormStyle() != fsStayOnTop)) Params.ExStyle |= WS_EX_TOPMOST;
  } else {
    // a popup that leaves the focus where it is: a tool window over the owner
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
    // WS_EX_NOACTIVATE keeps a click in the popup from activating it, so the owner's form stays
    // active.
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    TWinControl* owner = OwnerWinControl();
    Params.WndParent = owner && owner->HandleAllocated() ? owner->Handle() : nullptr;
  }
  Params.Style |= WS_CLIPCHILDREN;
}

void TqcCustomPopupWindow::CreateWnd() {
  // The popup is listed while its window is made, so IsPopupVisible is true for code that runs
  // then. An entry that was there before is left alone, and the hooks are not touched.
  bool added = !IsPopupVisible();
  if (added) g_poppedUp.push_back(this);
  TqcPopupWindow::CreateWnd();
  if (added) g_poppedUp.erase(std::remove(g_poppedUp.begin(), g_poppedUp.end(), this), g_poppedUp.end());
}

void TqcCustomPopupWindow::AdjustClientRect(TRect& Rect) {
  // An empty rectangle means that the view info has no client area to offer, and the inherited one
  // stands.
  if (!FViewInfo->ClientRect.IsEmpty()) Rect = FViewInfo->ClientRect;
}

void TqcCustomPopupWindow::Paint() {
  TqcPopupWindow::Paint();
  if (!FViewInfo->Bounds.IsEmpty()) FViewInfo->Paint(*qcCanvas());
}

bool TqcCustomPopupWindow::Focused() {
  if (!IsPopupVisible() || !FCaptureFocus || !HandleAllocated()) return false;
  HWND f = GetFocus();
  // Focus on any control inside the popup counts too.
  return IsWindowOrInside(f, Handle());
}

void TqcCustomPopupWindow::Popup(TWinControl* AFocusedControl) {
  if (IsPopupVisible()) return;
  TqcDestroyWatch watch(this);
  InitPopup();
  CalculateSize();
  TPoint pos;
  CalculatePosition(pos);
  // The width and height are read after CalculateSize has run, so the steps above must keep their
  // order.
  SetBounds(pos.X, pos.Y, Width(), Height());
  g_popupOperation = true;
  // Listed before the window shows: from here IsPopupVisible is true, also inside OnShowing, and
  // the hooks are running.
  AddPoppedUp(this);
  if (FCaptureFocus) {
    FFocusedControl = nullptr;
    // The requested control is used only if it is a tab stop that could take the focus; failing
    // that, the first such control in tab order is taken.
    if (CanFocusInPopup(AFocusedControl, this) && AFocusedControl->TabStop()) FFocusedControl = AFocusedControl;
    if (!FFocusedControl) {
      std::vector<TWinControl*> list;
      GetTabOrderList(list);
      for (TWinControl* c : list)
        if (c->TabStop() && CanFocusInPopup(c, this)) {
          FFocusedControl = c;
          break;
        }
    }
  } else {
    FFocusedControl = AFocusedControl;
  }
  if (OnShowing) OnShowing(this);
  if (watch.Gone()) return;
  if (FCaptureFocus) {
    Show();
    if (watch.Gone()) return;
    // Asked again now that the window is visible, as OnShowing may have disabled the control.
    // Otherwise the popup's own window takes the focus, so that keys reach it.
    if (FFocusedControl && FFocusedControl->CanFocus()) FFocusedControl->SetFocus();
    else if (HandleAllocated()) ::SetFocus(Handle());
  } else {
    HandleNeeded();
    // SW_SHOWNA shows the window without activating it. Show() is not called on this path, so
    // FVisible is set by hand.
    ShowWindow(Handle(), SW_SHOWNA);
    FVisible = true;
    TCustomForm* ownerForm = OwnerControl ? GetParentForm(OwnerControl) : nullptr;
    bool topMost = !ownerForm || ownerForm->FormStyle() == fsStayOnTop;
    SetWindowPos(Handle(), topMost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (AFocusedControl && AFocusedControl->CanFocus()) AFocusedControl->SetFocus();
  }
  if (watch.Gone()) return;
  g_popupOperation = false;
  // Cleared so that a result left from an earlier run does not end the modal loop at once.
  SetModalResult(mrNone);
  DoShowed();
  if (watch.Gone()) return;
  // In modal mode Popup returns only after the loop ends; otherwise it returns with the popup
  // still up.
  if (FCaptureFocus && ModalMode) RunModalLoop();
}

void TqcCustomPopupWindow::RunModalLoop() {
  TqcDestroyWatch watch(this);
  TControl* owner = OwnerControl;
  TqcDestroyWatch ownerWatch(owner);
  // The watch comes first, since the later conditions read members. The owner is compared too,
  // because a changed OwnerControl also ends the loop.
  while (!watch.Gone() && !ownerWatch.Gone() && OwnerControl == owner && IsPopupVisible() && Visible() && !Application()->Terminated()) {
    TMsg m;
    // Alt, Alt+Enter and Alt+Space are taken from the queue unhandled. Peeking without removal
    // first leaves other system keys queued.
    if (PeekMessage(m, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE) &&
        (m.wParam == VK_RETURN || m.wParam == VK_MENU || m.wParam == VK_SPACE))
      PeekMessage(m, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE);
    if (ModalResult() != mrNone) {
      // CloseQuery may refuse; ClosePopup then resets the result to mrNone and the loop carries
      // on.
      ClosePopup(true);
      if (watch.Gone()) return;
      continue;
    }
    if (PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      // Posted again so that the outer message loop also sees the request to quit.
      PostQuitMessage(int(m.wParam));
      break;
    }
    // Waits only when there was nothing to process, so an idle popup uses no processor time.
    if (!Application()->ProcessMessage(m)) WaitMessage();
  }
  // An owner that was freed or exchanged closes the popup without a close query.
  if (!watch.Gone() && (ownerWatch.Gone() || OwnerControl != owner)) ClosePopup(false);
}

void TqcCustomPopupWindow::ClosePopup(bool AskCloseQuery) {
  if (!IsPopupVisible()) return;
  if (AskCloseQuery && !CloseQuery()) {
    SetModalResult(mrNone);
    return;
  }
  TqcDestroyWatch watch(this);
  // Off the list before any handler runs: a nested ClosePopup returns at its first line, and walks
  // over a copied list skip this popup.
  RemovePoppedUp(this);
  DoClosing();
  if (watch.Gone()) return;
  g_popupOperation = true;
  // Hiding leads to VisibleChanged, which can hand the focus back to the owner.
  Hide();
  g_popupOperation = false;
  if (watch.Gone()) return;
  DoClosed();
  if (watch.Gone()) return;
  // A control in the popup may still hold the mouse, which would keep mouse input from other
  // windows.
  if (HandleAllocated() && GetCapture() && IsWindowOrInside(GetCapture(), Handle())) ReleaseCapture();
}

void TqcCustomPopupWindow::HidePopup() {
  for (TqcCustomPopupWindow* p : g_poppedUp)
    if (p != this && p->HandleAllocated() && IsWindowOrInside(FNewActiveWindow, p->Handle())) return;
  CloseByDeactivation();
}

// Closed because another window became active: a press on the owner's drop-down
// area that did it is not passed on (it would open the popup again).
void TqcCustomPopupWindow::CloseByDeactivation() {
  if (IsPopupVisible() && IsPressOnOwnerArea(this)) {
    ClosedByOwnerClick = true;
    TControl* owner = OwnerControl;
    if (owner->Visible() && !(owner->ComponentState() & csDestroying)) {
      // Must be set before ClosePopup: RemovePoppedUp keeps the hooks only while a press is
      // marked. IsPressOnOwnerArea has already checked that the owner's window exists.
      g_discardPressOn = OwnerWinControl()->Handle();
      InstallHooks();
    }
  }
  ClosePopup(false);
}

void TqcCustomPopupWindow::WMActivate(TWMActivate& M) {
  // Recorded before the inherited handler, so that Deactivate and HidePopup find the new window if
  // they are called from there.
  FNewActiveWindow = M.Active() == WA_INACTIVE ? M.ActiveWindow() : nullptr;
  TqcPopupWindow::WMActivate(M);
}

void TqcCustomPopupWindow::PostClosePopup() {
  if (!HandleAllocated()) return;
  // Marks the close as under way until the posted message arrives; meanwhile Deactivate leaves the
  // popup alone. Posting lets the current handler finish first.
  Closing = true;
  PostMessage(Handle(), QCM_CLOSEPOPUP, 0, 0);
}

void TqcCustomPopupWindow::Deactivate() {
  TqcDestroyWatch watch(this);
  TqcPopupWindow::Deactivate();
  if (watch.Gone() || Closing) return;
  HWND active = FNewActiveWindow;
  // no window of ours takes over: the application is losing the activation,
  // and its deactivation closes the popups once the owner's caption is
  // inactive (closing here would hand the activation back to the owner's form)
  if (!active) return;
  // Goes from the latest popup back and stops at the one taking over: with A, B and C up and B
  // becoming active, C closes while B and A stay.
  for (size_t i = g_poppedUp.size(); i-- > 0;) {
    // One close can take several popups off the list, so the index may now lie past its end.
    if (i >= g_poppedUp.size()) continue;
    TqcCustomPopupWindow* p = g_poppedUp[i];
    if (p->HandleAllocated() && IsWindowOrInside(active, p->Handle())) return;
    if (p->Enabled()) p->CloseByDeactivation();
    if (watch.Gone()) return;
  }
  if (!g_poppedUp.empty()) CloseByDeactivation();
}

void TqcCustomPopupWindow::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && IsPopupVisible() && HandleAllocated() && GetCapture() &&
      IsWindowOrInside(GetCapture(), Handle())) {
    // While the popup holds the mouse, Escape only ends that and is used up; the next Escape goes
    // to the inherited handling.
    ReleaseCapture();
    Key = 0;
    return;
  }
  TqcPopupWindow::KeyDown(Key, Shift);
}

void TqcCustomPopupWindow::VisibleChanged() {
  TqcPopupWindow::VisibleChanged();
  if (Visible()) return;
  TWinControl* owner = OwnerWinControl();
  if (!owner) return;
  TCustomForm* form = GetParentForm(owner);
  // The focus returns only while the owner's form is active, so hiding the popup does not pull it
  // away from another form.
  if (form && form->Active() && owner->CanFocus()) owner->SetFocus();
}

void TqcCustomPopupWindow::WMEraseBkgnd(TWMEraseBkgnd& M) {
  if (HasBackground()) {
    TqcPopupWindow::WMEraseBkgnd(M);
    return;
  }
  // Reports the background as erased although nothing was drawn, leaving it all to painting.
  M.Result = 1;
}

void TqcCustomPopupWindow::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case QCM_CLOSEPOPUP:
      // Closing may have been cleared since the message was posted, by a close in ClickOutside for
      // instance; the request is then ignored.
      if (Closing) {
        TqcDestroyWatch watch(this);
        TWinControl* owner = OwnerWinControl();
        TqcDestroyWatch ownerWatch(owner);
        ClosePopup(false);
        // This only sends the message, so that the owner reacts as on gaining the focus; it does
        // not move the focus itself.
        if (!ownerWatch.Gone() && owner && owner->HandleAllocated()) SendMessage(owner->Handle(), WM_SETFOCUS, 0, 0);
        if (!watch.Gone()) Closing = false;
      }
      return;
    case QCM_POPUP:
      // The control travels as a bare pointer, so it must still exist when the message is handled.
      Popup(reinterpret_cast<TWinControl*>(M.WParam));
      return;
    default:
      TqcPopupWindow::Dispatch(M);
  }
}
