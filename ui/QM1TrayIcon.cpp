#include "QM1TrayIcon.h"

#include <algorithm>
#include <map>

// The one hidden window that all tray icons of the process share: the
// notification area's messages come to it and go to their icon by id, and the
// broadcast of a restarted desktop shell makes the visible icons come back.
class TQM1TrayHandler {
public:
  TQM1TrayHandler() {
    FTaskbarCreated = RegisterWindowMessage("TaskbarCreated");
    FWnd = AllocateHWnd([this](TMessage& M) { Handle(M); });
  }
  ~TQM1TrayHandler() { DeallocateHWnd(FWnd); }
  HWND Wnd() const { return FWnd; }
  std::map<UINT, TQM1TrayIcon*> Icons;
  UINT NextId = 1;

private:
  void Handle(TMessage& M) {
    if (M.Msg == WM_TRAYNOTIFY) {
      auto it = Icons.find(UINT(M.WParam));
      if (it != Icons.end()) it->second->HandleTrayMessage(M.LParam);
    } else if (FTaskbarCreated && M.Msg == FTaskbarCreated) {
      auto icons = Icons;  // an icon's handler may free another
      for (auto& [id, icon] : icons)
        if (Icons.count(id) && icon->IconVisible()) icon->AddIcon();
    }
  }
  HWND FWnd = nullptr;
  UINT FTaskbarCreated = 0;
};

namespace qm1trayicon {
std::unique_ptr<TQM1TrayHandler> gHandler;

// The modal window that has the say now: of the forms showing modally, the one
// still enabled (a modal form opened from another disables that one).
TCustomForm* ModalFormInCharge() {
  for (int i = Screen()->FormCount() - 1; i >= 0; --i) {
    TCustomForm* f = Screen()->Forms(i);
    if (f->Modal() && f->Showing() && f->HandleAllocated() && IsWindowEnabled(f->Handle())) return f;
  }
  return nullptr;
}
}  // namespace qm1trayicon

const TClassInfo& TQM1TrayIcon::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TQM1TrayIcon;
    TPublisher<C> p;
    p.Bool("CycleIcons", &C::CycleIcons, [](C& c, int64_t v) { c.SetCycleIcons(v != 0); }, 0);
    p.Int("CycleInterval", [](const C& c) { return int64_t(c.CycleInterval()); },
          [](C& c, int64_t v) { c.SetCycleInterval(UINT(std::max<int64_t>(v, 0))); }, 0);
    p.Bool("DesignPreview", &C::DesignPreview, &C::DesignPreview, 0);
    p.Bool("Enabled", &C::Enabled, &C::Enabled, 1);
    p.Str("Hint", &C::Hint, &C::SetHint);
    p.Int("IconIndex", &C::IconIndex, [](C& c, int64_t v) { c.SetIconIndex(int(v)); });
    p.Obj("IconList", [](const C& c) -> TObject* { return c.IconList(); }, [](C& c, TObject* v) {
      c.SetIconList(dynamic_cast<TCustomImageList*>(v));
    }, &TComponent::StaticClassInfo());
    p.Bool("IconVisible", &C::IconVisible, [](C& c, int64_t v) { c.SetIconVisible(v != 0); }, 0);
    p.Bool("LeftPopup", &C::LeftPopup, &C::LeftPopup, 0);
    p.Bool("MinimizeToTray", &C::MinimizeToTray, &C::MinimizeToTray, 0);
    p.Obj("PopupMenu", [](const C& c) { return c.PopupMenu; }, [](C& c, TObject* v) {
      c.PopupMenu = dynamic_cast<TPopupMenu*>(v);
    }, &TComponent::StaticClassInfo());
    p.Bool("ShowHint", &C::ShowHint, [](C& c, int64_t v) { c.SetShowHint(v != 0); }, 1);
    p.Bool("WantEnterExitEvents", &C::WantEnterExitEvents, &C::WantEnterExitEvents, 0);
    return p.Build("TQM1TrayIcon", &TComponent::StaticClassInfo());
  }();
  return info;
}

HWND TQM1TrayIcon::MessageWindow() { return qm1trayicon::gHandler ? qm1trayicon::gHandler->Wnd() : nullptr; }

TQM1TrayIcon::TQM1TrayIcon(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>()) {
  if (!qm1trayicon::gHandler) qm1trayicon::gHandler = std::make_unique<TQM1TrayHandler>();
  FId = qm1trayicon::gHandler->NextId++;
  qm1trayicon::gHandler->Icons[FId] = this;
  // a single click counts once the double-click time has passed without a second
  FClickTimer = std::make_unique<TSimpleTimer>(GetDoubleClickTime(), [this](TObject*) {
    if (OnClick) OnClick(this);
  });
  FClickTimer->OneShot = true;
  FCycleTimer = std::make_unique<TSimpleTimer>(0, [this](TObject*) { NextIcon(); });
}

TQM1TrayIcon::~TQM1TrayIcon() {
  if (FIconVisible) RemoveIcon();
  FClickTimer.reset();
  FCycleTimer.reset();
  if (FIconList) FIconList->RemoveFreeNotification(this);
  qm1trayicon::gHandler->Icons.erase(FId);
  if (qm1trayicon::gHandler->Icons.empty()) qm1trayicon::gHandler.reset();
}

TNotifyIconData TQM1TrayIcon::IconData(UINT Flags) const {
  TNotifyIconData d;
  d.Wnd = MessageWindow();
  d.uID = FId;
  d.uFlags = Flags;
  d.uCallbackMessage = WM_TRAYNOTIFY;
  d.hIcon = FIcon->Handle();
  if (FShowHint) d.szTip = FHint;
  return d;
}

bool TQM1TrayIcon::AddIcon() {
  if (!CanShowIcon()) return false;
  TNotifyIconData d = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  // after a restart of the desktop shell the icon may or may not be known
  return Shell_NotifyIcon(NIM_ADD, d) || Shell_NotifyIcon(NIM_MODIFY, d);
}
bool TQM1TrayIcon::RemoveIcon() { return Shell_NotifyIcon(NIM_DELETE, IconData(0)); }
bool TQM1TrayIcon::ModifyIcon() { return Shell_NotifyIcon(NIM_MODIFY, IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP)); }

void TQM1TrayIcon::SetIcon(const TIcon* Value) {
  FIcon->Assign(Value);
  if (FIconVisible) ModifyIcon();
}

void TQM1TrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FIconList) FIconList = nullptr;
}

void TQM1TrayIcon::SetIconList(TCustomImageList* Value) {
  if (Value == FIconList) return;
  if (FIconList) FIconList->RemoveFreeNotification(this);
  FIconList = Value;
  if (FIconList) {
    FIconList->FreeNotification(this);
    SetIconIndex(FIconIndex);
  }
}

void TQM1TrayIcon::SetIconIndex(int Value) {
  FIconIndex = Value;
  if (!FIconList || Value < 0 || Value >= FIconList->Count()) return;
  TBitmap image, mask;
  FIconList->GetBitmap(Value, &image);
  FIconList->GetMask(Value, &mask);
  TIcon icon;
  icon.SetHandle(CreateIconFromBitmaps(image.Handle(), mask.Handle()));
  SetIcon(&icon);
}

void TQM1TrayIcon::SetCycleIcons(bool Value) {
  FCycleIcons = Value;
  if (Value)
    FCycleTimer->Start();
  else
    FCycleTimer->Stop();
}

void TQM1TrayIcon::SetCycleInterval(UINT Value) {
  FCycleTimer->SetInterval(Value);
  if (FCycleIcons) FCycleTimer->Start();
}

void TQM1TrayIcon::NextIcon() {
  if (FIconList && FIconList->Count() > 0) {
    const int next = FIconIndex >= 0 && FIconIndex < FIconList->Count() - 1 ? FIconIndex + 1 : 0;
    SetIconIndex(next);
  }
  if (OnCycle) OnCycle(this);
}

void TQM1TrayIcon::SetHint(const String& Value) {
  FHint = Value;
  if (FIconVisible) ModifyIcon();
}

void TQM1TrayIcon::SetShowHint(bool Value) {
  FShowHint = Value;
  if (FIconVisible) ModifyIcon();
}

void TQM1TrayIcon::SetIconVisible(bool Value) {
  if (Value == FIconVisible) return;
  FIconVisible = Value;
  if (Value) AddIcon();
  else RemoveIcon();
}

void TQM1TrayIcon::ShowBalloonHint(const String& Title, const String& Text, int IconType, int TimeoutSeconds) {
  // the balloon that shows goes first
  TNotifyIconData clear = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO);
  Shell_NotifyIcon(NIM_MODIFY, clear);
  TNotifyIconData d = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO);
  d.szInfo = CutToCharacters(Text, kTrayInfoChars);
  d.szInfoTitle = CutToCharacters(Title, kTrayInfoTitleChars);
  d.uTimeout = UINT(std::max(TimeoutSeconds, 0)) * 1000;
  d.dwInfoFlags = IconType >= 0 && IconType <= 4 ? DWORD(IconType) : NIIF_NONE;
  Shell_NotifyIcon(NIM_MODIFY, d);
}

void TQM1TrayIcon::ShowMainForm() {
  TCustomForm* main = Application()->MainForm();
  if (!dynamic_cast<TWinControl*>(Owner()) || !main) return;
  if (main->HandleAllocated() && IsIconic(main->Handle())) ShowWindow(main->Handle(), SW_RESTORE);
  main->Show();
  // Under a modal window of ours the main window is disabled: the modal one
  // comes to the front with it and keeps the keyboard (else the keys would go
  // to a window that takes none, and the dialog would sit inactive).
  HWND front = main->Handle();
  if (!IsWindowEnabled(front))
    if (TCustomForm* modal = qm1trayicon::ModalFormInCharge()) front = modal->Handle();
  SetForegroundWindow(front);
}

void TQM1TrayIcon::HideMainForm() {
  TCustomForm* main = Application()->MainForm();
  if (!dynamic_cast<TWinControl*>(Owner()) || !main) return;
  // with no tray to come back from, the window stays reachable as a minimised one
  if (!IsTrayAvailable()) {
    ShowWindow(main->Handle(), SW_MINIMIZE);
    // without a window manager nobody iconifies it: it goes from the screen as
    // an iconified window does, minimised still, and a second start brings it back
    if (!IsWindowManagerRunning()) main->Hide();
    return;
  }
  main->Hide();
}

void TQM1TrayIcon::PopupAtCursor() {
  if (!PopupMenu) return;
  TPoint p;
  GetCursorPos(p);
  SetForegroundWindow(MessageWindow());
  Application()->ProcessMessages();
  PopupMenu->PopupComponent = this;
  PopupMenu->Popup(p.X, p.Y);
  if (auto* owner = dynamic_cast<TWinControl*>(Owner()); owner && owner->HandleAllocated())
    PostMessage(owner->Handle(), WM_NULL, 0, 0);
}

void TQM1TrayIcon::HandleTrayMessage(LPARAM What) {
  if (!Enabled) return;
  TPoint p;
  GetCursorPos(p);
  const TShiftState shift = 0;
  switch (UINT(What)) {
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, shift, p.X, p.Y);
      if (WantEnterExitEvents && !FMouseInside) {
        FMouseInside = true;
        if (OnMouseEnter) OnMouseEnter(this);
      }
      break;
    case WM_LBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbLeft, shift, p.X, p.Y);
      break;
    case WM_LBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, mbLeft, shift, p.X, p.Y);
      if (OnClick && !FClickPending) {
        FClickTimer->SetInterval(GetDoubleClickTime());
        FClickTimer->Start();
      }
      FClickPending = false;
      if (LeftPopup) PopupAtCursor();
      break;
    case WM_LBUTTONDBLCLK: {
      FClickTimer->Stop();
      FClickPending = true;  // the button's release that follows is no click
      if (OnDblClick) OnDblClick(this);
      if (PopupMenu && PopupMenu->AutoPopup && !LeftPopup) {
        TMenuItem& items = PopupMenu->Items();
        for (int i = 0; i < items.Count(); ++i)
          if (items.Items(i)->Default) {
            items.Items(i)->Click();
            break;
          }
      }
      break;
    }
    case WM_RBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbRight, shift, p.X, p.Y);
      break;
    case WM_RBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, mbRight, shift, p.X, p.Y);
      if (!LeftPopup) PopupAtCursor();
      break;
    case WM_MBUTTONDOWN:
      if (OnMouseDown) OnMouseDown(this, mbMiddle, shift, p.X, p.Y);
      break;
    case WM_MBUTTONUP:
      if (OnMouseUp) OnMouseUp(this, mbMiddle, shift, p.X, p.Y);
      break;
    case NIN_BALLOONSHOW:
      if (OnBalloonHintShow) OnBalloonHintShow(this);
      break;
    case NIN_BALLOONHIDE:
      if (OnBalloonHintHide) OnBalloonHintHide(this);
      break;
    case NIN_BALLOONTIMEOUT:
      if (OnBalloonHintTimeout) OnBalloonHintTimeout(this);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonHintClick) OnBalloonHintClick(this);
      break;
    default: break;
  }
}
