#include "uBaseForm.h"

namespace ubaseform {

// Forms of this class alive; the wheel hook is installed while there are any.
int gForms = 0;
HHOOK gWheelHook = nullptr;

bool InBaseForm(HWND wnd) {
  TWinControl* c = FindControl(wnd);
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TFrmBase*>(c) != nullptr;
}

// The wheel goes to the control under the pointer, not to the focused one: the
// message is readdressed before it is dispatched.
LRESULT WheelHook(int code, WPARAM w, LPARAM l) {
  auto* msg = reinterpret_cast<TMsg*>(l);
  if (code == HC_ACTION && msg && (msg->message == WM_MOUSEWHEEL || msg->message == WM_MOUSEHWHEEL) &&
      InBaseForm(msg->hwnd)) {
    if (TWinControl* target = TFrmBase::FindControlAtPoint(LParamToPoint(msg->lParam))) {
      if (InBaseForm(target->Handle())) msg->hwnd = target->Handle();
    }
  }
  return CallNextHookEx(gWheelHook, code, w, l);
}

}  // namespace ubaseform

TFrmBase::TFrmBase(TComponent* AOwner) : TForm(AOwner) {
  if (ubaseform::gForms++ == 0) ubaseform::gWheelHook = SetWindowsHookEx(WH_GETMESSAGE, ubaseform::WheelHook);
}

TFrmBase::~TFrmBase() {
  if (--ubaseform::gForms == 0 && ubaseform::gWheelHook) {
    UnhookWindowsHookEx(ubaseform::gWheelHook);
    ubaseform::gWheelHook = nullptr;
  }
}

int TFrmBase::ShowModal() {
  TCustomForm* active = Screen()->ActiveForm();
  if (Parent() || !active || active == this) return TForm::ShowModal();
  HWND wnd = Handle();
  LONG_PTR previous = GetWindowLongPtr(wnd, GWL_HWNDPARENT);
  SetWindowLongPtr(wnd, GWL_HWNDPARENT, LONG_PTR(reinterpret_cast<intptr_t>(active->Handle())));
  struct TRestore {
    HWND wnd;
    LONG_PTR previous;
    ~TRestore() {
      if (IsWindow(wnd)) SetWindowLongPtr(wnd, GWL_HWNDPARENT, previous);
    }
  } restore{wnd, previous};
  return TForm::ShowModal();
}

TWinControl* TFrmBase::FindControlAtPoint(TPoint ScreenPoint) {
  for (HWND h = WindowFromPoint(ScreenPoint); h; h = GetParent(h)) {
    if (TWinControl* c = FindControl(h)) return c;
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;  // past the top-level window: its owner is no parent
  }
  return nullptr;
}

int MessageDlgCancelDefault(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  std::unique_ptr<TMessageDialog> dlg(CreateMessageDialog(Msg, DlgType, Buttons));
  dlg->HelpContext = HelpCtx;
  dlg->Position = Application()->MainForm() ? poMainFormCenter : poScreenCenter;
  if (Buttons.Contains(mbCancel)) dlg->SetDefaultButton(mbCancel);
  else if (Buttons.Contains(mbNo)) dlg->SetDefaultButton(mbNo);
  return dlg->ShowModal();
}
