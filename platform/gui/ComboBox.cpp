// The combo box over an edit window, a drawn button and a dropped list window.
#include "ComboBox.h"

#include "Menus.h"
#include "StdCtrlsInternal.h"

// ---------------------------------------------------------------- items

void TComboBoxStrings::Check(int Index) const {
  if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
}

String TComboBoxStrings::Get(int Index) const {
  Check(Index);
  return FItems[size_t(Index)].text;
}

TObject* TComboBoxStrings::GetObject(int Index) const {
  Check(Index);
  return FItems[size_t(Index)].obj;
}

void TComboBoxStrings::PutObject(int Index, TObject* Obj) {
  Check(Index);
  FItems[size_t(Index)].obj = Obj;
}

int TComboBoxStrings::Add(const String& S) {
  int at = Count();
  if (FBox->FSorted) {
    at = 0;
    while (at < Count() && CompareText(FItems[size_t(at)].text, S) <= 0) ++at;
  }
  Insert(at, S);
  return at;
}

void TComboBoxStrings::Insert(int Index, const String& S) {
  if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
  FItems.insert(FItems.begin() + Index, TItem{S, nullptr});
  if (FBox->FItemIndex >= Index) ++FBox->FItemIndex;
  FBox->Invalidate();
}

void TComboBoxStrings::Delete(int Index) {
  Check(Index);
  FItems.erase(FItems.begin() + Index);
  if (FBox->FItemIndex == Index) FBox->FItemIndex = -1;
  else if (FBox->FItemIndex > Index) --FBox->FItemIndex;
  FBox->Invalidate();
}

void TComboBoxStrings::Clear() {
  FItems.clear();
  FBox->FItemIndex = -1;
  if (FBox->FStyle != csDropDown) FBox->ShowItemText();
  FBox->Invalidate();
}

// ---------------------------------------------------------------- TCustomComboBox

namespace {

// The edit of a drop-down combo box hands the keys that work the list to the combo box.
LRESULT ForwardComboKeys(const WNDPROC& editProc, HWND combo, HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN) {
    bool dropped = SendMessage(combo, CB_GETDROPPEDSTATE) != 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    if (w == VK_UP || w == VK_DOWN || w == VK_F4 || w == VK_PRIOR || w == VK_NEXT || alt ||
        (dropped && (w == VK_RETURN || w == VK_ESCAPE)))
      return SendMessage(combo, msg, w, l);
  }
  if (msg == WM_CHAR && (w == '\r' || w == 27) && SendMessage(combo, CB_GETDROPPEDSTATE) != 0) return 0;
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) {
    // the class library's key events of the combo box see the keys first
    if (TWinControl* c = FindControl(combo)) {
      TMessage m(msg, w, l);
      bool handled = msg == WM_KEYDOWN ? c->DoKeyDown(m) : msg == WM_KEYUP ? c->DoKeyUp(m) : c->DoKeyPress(m);
      if (handled) return 0;
      w = m.WParam;
    }
  }
  if (msg == WM_GETDLGCODE) return CallWindowProc(editProc, wnd, msg, w, l) | SendMessage(combo, msg, w, l);
  return CallWindowProc(editProc, wnd, msg, w, l);
}

}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FItems = std::make_unique<TComboBoxStrings>(this);
  ControlStyle = csSetCaption | csDoubleClicks | csFixedHeight;
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
}

TCustomComboBox::~TCustomComboBox() { DestroyHandle(); }

int TCustomComboBox::ItemHeight() const {
  if (FItemHeight > 0) return FItemHeight;
  qmstd::TMeasureDC m(const_cast<TCustomComboBox*>(this)->Font().Handle());
  return qmstd::LineHeight(m.dc());
}

TRect TCustomComboBox::ButtonRect() {
  TRect c = ClientRect();
  return TRect(c.Right - GetSystemMetrics(SM_CXVSCROLL), c.Top, c.Right, c.Bottom);
}

void TCustomComboBox::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomComboBox::CreateWnd() {
  TCustomControl::CreateWnd();
  HWND h = Handle();
  if (FStyle == csDropDown || FStyle == csSimple) {
    RegisterStdControlClasses();
    TRect c = ClientRect();
    TRect b = ButtonRect();
    FEditWnd = CreateWindowEx(0, "EDIT", TCustomControl::GetText(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1,
                              std::max(0, b.Left - 1), std::max(0, c.Height() - 2), h);
    SendMessage(FEditWnd, WM_SETFONT, WPARAM(Font().Handle()), 0);
    SendMessage(FEditWnd, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
    WNDPROC old = GetWindowProc(FEditWnd);
    SetWindowProc(FEditWnd, [old, h](HWND wnd, UINT msg, WPARAM w, LPARAM l) {
      return ForwardComboKeys(old, h, wnd, msg, w, l);
    });
  }
}

void TCustomComboBox::DestroyWnd() {
  CloseUp(false);
  if (FEditWnd) {
    String t = GetWindowText(FEditWnd);
    TMessage m(WM_SETTEXT, 0, LPARAM(t.c_str()));
    TControl::DefaultHandler(m);
  }
  FEditWnd = nullptr;  // destroyed with its parent
  TCustomControl::DestroyWnd();
}

String TCustomComboBox::GetText() const {
  if (FEditWnd && IsWindow(FEditWnd)) return GetWindowText(FEditWnd);
  if (FStyle != csDropDown && FStyle != csSimple)
    return FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Get(FItemIndex) : String();
  return TCustomControl::GetText();
}

void TCustomComboBox::ShowItemText() {
  String t = FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Get(FItemIndex) : String();
  if (FEditWnd) {
    SetWindowText(FEditWnd, t);
    SendMessage(FEditWnd, EM_SETSEL, 0, -1);
  }
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  RecreateWnd();
}

void TCustomComboBox::SetItemIndex(int v) {
  if (v < -1 || v >= FItems->Count()) v = -1;
  FItemIndex = v;
  if (FListWnd) SendMessage(FListWnd, LB_SETCURSEL, WPARAM(v), 0);
  ShowItemText();
}

void TCustomComboBox::SetSorted(bool v) {
  if (FSorted == v) return;
  FSorted = v;
  if (!v) return;
  auto& items = FItems->FItems;
  String current = FItemIndex >= 0 ? items[size_t(FItemIndex)].text : String();
  TObject* currentObj = FItemIndex >= 0 ? items[size_t(FItemIndex)].obj : nullptr;
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return CompareText(a.text, b.text) < 0; });
  if (FItemIndex >= 0)
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].text == current && items[i].obj == currentObj) FItemIndex = int(i);
  Invalidate();
}

void TCustomComboBox::SetMaxLength(int v) {
  FMaxLength = std::max(0, v);
  if (FEditWnd) SendMessage(FEditWnd, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

int TCustomComboBox::SelStart() {
  if (!FEditWnd) return 0;
  uint32_t a = 0, b = 0;
  SendMessage(FEditWnd, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return int(a);
}

int TCustomComboBox::SelLength() {
  if (!FEditWnd) return 0;
  uint32_t a = 0, b = 0;
  SendMessage(FEditWnd, EM_GETSEL, WPARAM(&a), LPARAM(&b));
  return int(b - a);
}

void TCustomComboBox::SelectAll() {
  if (FEditWnd) SendMessage(FEditWnd, EM_SETSEL, 0, -1);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::SetDroppedDown(bool v) {
  if (v == DroppedDown()) return;
  if (!v) {
    CloseUp(false);
    return;
  }
  HandleNeeded();
  if (OnDropDown) OnDropDown(this);
  int count = std::clamp(FItems->Count(), 1, std::max(1, DropDownCount));
  int h = count * ItemHeight() + 2;
  TRect wr;
  GetWindowRect(Handle(), wr);
  int w = std::max(wr.Width(), FDroppedWidth);
  int y = wr.Bottom;
  TMonitorInfo mi;
  if (GetMonitorInfo(MonitorFromRect(wr, MONITOR_DEFAULTTONEAREST), mi) && y + h > mi.rcWork.Bottom &&
      wr.Top - h >= mi.rcWork.Top)
    y = wr.Top - h;
  TCustomForm* form = GetParentForm(this);
  HWND owner = form && form->HandleAllocated() ? form->Handle() : nullptr;
  RegisterStdControlClasses();
  FListWnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "LISTBOX", "",
                            WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, wr.Left, y, w, h, owner);
  SendMessage(FListWnd, WM_SETFONT, WPARAM(Font().Handle()), 0);
  SendMessage(FListWnd, LB_SETITEMHEIGHT, 0, ItemHeight());
  for (int i = 0; i < FItems->Count(); ++i) SendMessage(FListWnd, LB_ADDSTRING, 0, LPARAM(FItems->Get(i).c_str()));
  SendMessage(FListWnd, LB_SETCURSEL, WPARAM(FItemIndex), 0);
  ShowWindow(FListWnd, SW_SHOWNOACTIVATE);
  SetCapture(Handle());
  Invalidate();
}

void TCustomComboBox::CloseUp(bool accept) {
  if (!FListWnd) return;
  int sel = int(SendMessage(FListWnd, LB_GETCURSEL));
  HWND l = FListWnd;
  FListWnd = nullptr;
  FButtonDown = false;
  DestroyWindow(l);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  Invalidate();
  bool destroyed = false;
  RegisterDestroyFlag(&destroyed);
  if (accept && sel >= 0 && sel != FItemIndex) SelectFromList(sel, false);
  if (destroyed) return;
  UnregisterDestroyFlag(&destroyed);
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::SelectFromList(int index, bool close) {
  bool destroyed = false;
  RegisterDestroyFlag(&destroyed);
  if (close) CloseUp(false);
  if (destroyed) return;
  if (index >= 0 && index < FItems->Count() && index != FItemIndex) {
    SetItemIndex(index);
    Select();
    if (destroyed) return;
    Click();
    if (destroyed) return;
  }
  UnregisterDestroyFlag(&destroyed);
}

// A mouse message while the list is down (the combo box holds the capture).
void TCustomComboBox::ListMouse(UINT msg, TPoint screen) {
  TRect lr;
  GetWindowRect(FListWnd, lr);
  if (lr.Contains(screen)) {
    TPoint p = screen;
    ::ScreenToClient(FListWnd, p);
    LRESULT hit = SendMessage(FListWnd, LB_ITEMFROMPOINT, 0, PointToLParam(p));
    int index = LOWORD(uintptr_t(hit));
    bool outside = HIWORD(uintptr_t(hit)) != 0;
    if (!outside) SendMessage(FListWnd, LB_SETCURSEL, WPARAM(index), 0);
    if (msg == WM_LBUTTONUP && !outside) SelectFromList(index, true);
    return;
  }
  TRect cr;
  GetWindowRect(Handle(), cr);
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
    // a press on the combo box or anywhere else closes the list
    CloseUp(false);
  }
  (void)cr;
}

void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool dropped = DroppedDown();
  if (Key == VK_F4 || ((Key == VK_DOWN || Key == VK_UP) && (Shift & ssAlt))) {
    SetDroppedDown(!dropped);
    Key = 0;
    return;
  }
  if (dropped && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    CloseUp(Key == VK_RETURN);
    Key = 0;
    return;
  }
  int delta = 0, n = FItems->Count();
  switch (Key) {
    case VK_UP: delta = -1; break;
    case VK_DOWN: delta = 1; break;
    case VK_PRIOR: delta = -std::max(1, DropDownCount - 1); break;
    case VK_NEXT: delta = std::max(1, DropDownCount - 1); break;
    case VK_HOME: if (FStyle == csDropDownList) delta = -n; break;
    case VK_END: if (FStyle == csDropDownList) delta = n; break;
    default: break;
  }
  if (delta == 0 || n == 0) return;
  int to = std::clamp(FItemIndex < 0 ? (delta > 0 ? 0 : n - 1) : FItemIndex + delta, 0, n - 1);
  Key = 0;
  SelectFromList(to, false);
}

LRESULT TCustomComboBox::ComboMessage(TMessage& M, bool& handled) {
  handled = true;
  int i = int(intptr_t(M.WParam));
  auto text = [&]() { return M.LParam ? String(reinterpret_cast<const char*>(M.LParam)) : String(); };
  auto find = [&](bool exact) -> LRESULT {
    int n = FItems->Count();
    String s = text();
    int start = (i < -1 || i >= n) ? 0 : i + 1;
    for (int k = 0; k < n; ++k) {
      int j = (start + k) % n;
      String t = FItems->Get(j);
      if (exact ? SameText(t, s) : SameText(Utf8Copy(t, 0, Utf8Length(s)), s)) return j;
    }
    return CB_ERR;
  };
  switch (M.Msg) {
    case CB_ADDSTRING: return FItems->Add(text());
    case CB_INSERTSTRING:
      if (i < -1 || i > FItems->Count()) return CB_ERR;
      FItems->Insert(i < 0 ? FItems->Count() : i, text());
      return i < 0 ? FItems->Count() - 1 : i;
    case CB_DELETESTRING:
      if (i < 0 || i >= FItems->Count()) return CB_ERR;
      FItems->Delete(i);
      return FItems->Count();
    case CB_RESETCONTENT: FItems->Clear(); return CB_OKAY;
    case CB_GETCOUNT: return FItems->Count();
    case CB_GETCURSEL: return FItemIndex;
    case CB_SETCURSEL:
      SetItemIndex(i);
      return FItemIndex == i && i >= 0 ? i : CB_ERR;
    case CB_GETLBTEXT: {
      if (i < 0 || i >= FItems->Count() || !M.LParam) return CB_ERR;
      String t = FItems->Get(i);
      std::copy(t.begin(), t.end(), reinterpret_cast<char*>(M.LParam));
      reinterpret_cast<char*>(M.LParam)[t.size()] = 0;
      return LRESULT(t.size());
    }
    case CB_GETLBTEXTLEN:
      if (i < 0 || i >= FItems->Count()) return CB_ERR;
      return LRESULT(FItems->Get(i).size());
    case CB_FINDSTRING: return find(false);
    case CB_FINDSTRINGEXACT: return find(true);
    case CB_SELECTSTRING: {
      LRESULT k = find(false);
      if (k >= 0) SetItemIndex(int(k));
      return k;
    }
    case CB_GETITEMDATA:
      if (i < 0 || i >= FItems->Count()) return CB_ERR;
      return LRESULT(FItems->GetObject(i));
    case CB_SETITEMDATA:
      if (i < 0 || i >= FItems->Count()) return CB_ERR;
      FItems->PutObject(i, reinterpret_cast<TObject*>(M.LParam));
      return CB_OKAY;
    case CB_SHOWDROPDOWN: SetDroppedDown(M.WParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return DroppedDown() ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return ItemHeight();
    case CB_SETITEMHEIGHT:
      if (M.LParam <= 0) return CB_ERR;
      FItemHeight = int(M.LParam);
      return CB_OKAY;
    case CB_GETEDITSEL: {
      if (!FEditWnd) return CB_ERR;
      return SendMessage(FEditWnd, EM_GETSEL, M.WParam, M.LParam);
    }
    case CB_SETEDITSEL: {
      if (!FEditWnd) return CB_ERR;
      int a = int16_t(LOWORD(uintptr_t(M.LParam))), b = int16_t(HIWORD(uintptr_t(M.LParam)));
      SendMessage(FEditWnd, EM_SETSEL, WPARAM(intptr_t(a)), LPARAM(b));
      return TRUE;
    }
    case CB_LIMITTEXT: SetMaxLength(i); return TRUE;
    case CB_GETDROPPEDWIDTH: return std::max(Width(), FDroppedWidth);
    case CB_SETDROPPEDWIDTH: FDroppedWidth = i; return std::max(Width(), FDroppedWidth);
    case CB_GETDROPPEDCONTROLRECT: {
      if (!M.LParam) return CB_ERR;
      TRect wr;
      GetWindowRect(Handle(), wr);
      int count = std::clamp(FItems->Count(), 1, std::max(1, DropDownCount));
      *reinterpret_cast<TRect*>(M.LParam) =
          TRect(wr.Left, wr.Top, wr.Left + std::max(wr.Width(), FDroppedWidth), wr.Bottom + count * ItemHeight() + 2);
      return TRUE;
    }
    case CB_GETTOPINDEX: return FListWnd ? SendMessage(FListWnd, LB_GETTOPINDEX) : 0;
    case CB_SETTOPINDEX: return FListWnd ? SendMessage(FListWnd, LB_SETTOPINDEX, M.WParam, 0) : CB_OKAY;
    default:
      handled = false;
      return 0;
  }
}

void TCustomComboBox::Dispatch(TMessage& M) {
  bool handled = false;
  LRESULT r = ComboMessage(M, handled);
  if (handled) {
    M.Result = r;
    return;
  }
  switch (M.Msg) {
    case WM_GETDLGCODE:
      M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (DroppedDown() ? int(DLGC_WANTALLKEYS) : 0);
      return;
    case WM_COMMAND:
      if (FEditWnd && LParamToHWnd(M.LParam) == FEditWnd && M.WParamHi() == EN_CHANGE) {
        // typed text selects nothing until it names an item again
        String t = GetWindowText(FEditWnd);
        FItemIndex = -1;
        for (int i = 0; i < FItems->Count(); ++i)
          if (FItems->Get(i) == t) FItemIndex = i;
        if (FListWnd) SendMessage(FListWnd, LB_SETCURSEL, WPARAM(FItemIndex), 0);
        Change();
        return;
      }
      break;
    case CM_TEXTCHANGED:
      if (FEditWnd) {
        String t = TCustomControl::GetText();
        if (GetWindowText(FEditWnd) != t) SetWindowText(FEditWnd, t);
      } else {
        int k = FItems->IndexOf(TCustomControl::GetText());
        if (k >= 0) SetItemIndex(k);
      }
      return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(M);
      if (FEditWnd && IsWindow(FEditWnd)) {
        ::SetFocus(FEditWnd);
        SendMessage(FEditWnd, EM_SETSEL, 0, -1);
      }
      Invalidate();
      return;
    case WM_KILLFOCUS:
      if (M.FocusedWnd() != FEditWnd) CloseUp(false);
      Invalidate();
      break;
    case WM_CAPTURECHANGED:
      if (FListWnd && LParamToHWnd(M.LParam) != Handle()) CloseUp(false);
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(M);
      if (FEditWnd) SendMessage(FEditWnd, WM_SETFONT, WPARAM(Font().Handle()), 1);
      return;
    case WM_SIZE:
      TCustomControl::Dispatch(M);
      if (FEditWnd) {
        TRect c = ClientRect(), b = ButtonRect();
        MoveWindow(FEditWnd, 1, 1, std::max(0, b.Left - 1), std::max(0, c.Height() - 2), true);
      }
      return;
    case WM_CHAR:
      if (FStyle == csDropDownList && M.WParam >= 0x20) {
        TWinControl::Dispatch(M);  // OnKeyPress first
        if (M.WParam < 0x20) return;
        String pre;
        AppendUtf8(pre, char32_t(M.WParam));
        TMessage f(CB_FINDSTRING, WPARAM(FItemIndex), LPARAM(pre.c_str()));
        bool h = false;
        LRESULT k = ComboMessage(f, h);
        if (k >= 0) SelectFromList(int(k), false);
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      TPoint screen = ClientToScreen(M.Pos());
      if (FListWnd) {
        bool destroyed = false;
        RegisterDestroyFlag(&destroyed);
        ListMouse(M.Msg == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : M.Msg, screen);
        if (destroyed) return;
        UnregisterDestroyFlag(&destroyed);
        if (M.Msg == WM_LBUTTONUP) FButtonDown = false;
        TCustomControl::Dispatch(M);
        return;
      }
      if ((M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK) && Enabled()) {
        if (CanFocus() && !Focused() && GetFocus() != FEditWnd) SetFocus();
        bool onButton = ButtonRect().Contains(M.Pos());
        if (onButton || FStyle == csDropDownList) {
          FButtonDown = onButton;
          TCustomControl::Dispatch(M);
          SetDroppedDown(true);
          return;
        }
      }
      break;
    }
    default: break;
  }
  TCustomControl::Dispatch(M);
}

void TCustomComboBox::Paint() {
  HDC dc = Canvas().Handle();
  TRect c = ClientRect();
  HBRUSH back = CreateSolidBrush(ColorToRGB(Enabled() ? Color() : clBtnFace));
  FillRect(dc, c, back);
  DeleteObject(static_cast<void*>(back));
  TRect b = ButtonRect();
  DrawFrameControl(dc, b, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (FButtonDown && DroppedDown() ? UINT(DFCS_PUSHED) : 0) | (Enabled() ? 0 : UINT(DFCS_INACTIVE)));
  if (FEditWnd) return;
  TRect t(c.Left + 1, c.Top + 1, b.Left - 1, c.Bottom - 1);
  bool focused = HandleAllocated() && Focused() && !DroppedDown();
  if (focused) FillRect(dc, t, GetSysColorBrush(COLOR_HIGHLIGHT));
  String text = FItemIndex >= 0 && FItemIndex < FItems->Count() ? FItems->Get(FItemIndex) : String();
  TRect tr = t;
  tr.Left += 2;
  if (focused) {
    SelectObject(dc, Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawText(dc, text, -1, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    DrawFocusRect(dc, t);
  } else {
    DrawControlText(dc, Font(), text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Enabled());
  }
}
