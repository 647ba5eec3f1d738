// Popup menus drawn in the classic look and run by their own message loop.
#include "Menus.h"

#include <set>

#include "StdCtrls.h"
#include "StdCtrlsInternal.h"

// ---------------------------------------------------------------- short cuts

String ShortCutToText(TShortCut s) {
  if (s == scNone) return String();
  String out;
  if (s & scCtrl) out += "Ctrl+";
  if (s & scShift) out += "Shift+";
  if (s & scAlt) out += "Alt+";
  Word vk = Word(s & 0xFF);
  static const std::pair<Word, const char*> names[] = {
      {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
      {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
      {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}};
  for (auto& n : names)
    if (n.first == vk) return out + n.second;
  if (vk >= VK_F1 && vk <= VK_F12) return out + "F" + IntToStr(vk - VK_F1 + 1);
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return out + String(1, char(vk));
  return out;
}

// ---------------------------------------------------------------- items

namespace {

std::set<const TMenuItem*>& LiveItems() {
  static auto* s = new std::set<const TMenuItem*>;
  return *s;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { LiveItems().insert(this); }

TMenuItem::~TMenuItem() {
  LiveItems().erase(this);
  FItems.clear();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->FParent) item->FParent->Remove(item);
  index = std::clamp(index, 0, Count());
  item->FParent = this;
  FItems.insert(FItems.begin() + index, std::unique_ptr<TMenuItem>(item));
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
  FItems.erase(FItems.begin() + index);
}

void TMenuItem::Clear() { FItems.clear(); }

int TMenuItem::IndexOf(const TMenuItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].get() == item) return i;
  return -1;
}

void TMenuItem::Remove(TMenuItem* item) {
  int i = IndexOf(item);
  if (i < 0) return;
  FItems[size_t(i)].release();
  FItems.erase(FItems.begin() + i);
  item->FParent = nullptr;
}

void TMenuItem::SetChecked(bool v) {
  Checked = v;
  if (v && RadioItem && FParent)
    for (int i = 0; i < FParent->Count(); ++i) {
      TMenuItem* o = FParent->Items(i);
      if (o != this && o->RadioItem && o->GroupIndex == GroupIndex) o->Checked = false;
    }
}

void TMenuItem::Click() {
  if (AutoCheck) SetChecked(RadioItem ? true : !Checked);
  if (OnClick) OnClick(this);
}

TMenuItem* TMenuItem::Create(const String& caption, TNotifyEvent onClick, TShortCut shortCut) {
  auto* m = new TMenuItem(nullptr);
  m->Caption = caption;
  m->OnClick = std::move(onClick);
  m->ShortCut = shortCut;
  return m;
}

// ---------------------------------------------------------------- the menu windows and loop

namespace {

constexpr int kBorder = 3;      // raised edge and one pixel of menu colour
constexpr int kSeparator = 9;   // height of a separator line
constexpr int kArrowColumn = 16;

struct TLevel {
  TMenuItem* parent = nullptr;
  std::vector<TMenuItem*> items;  // the visible ones
  HWND wnd = nullptr;
  int hot = -1;
};

struct TMenuRun {
  TPopupMenu* menu = nullptr;
  std::vector<TLevel> levels;
  TMenuItem* chosen = nullptr;
  bool done = false;
  HFONT font = nullptr;
  int itemHeight = 18;
  int checkColumn = 18;
};

TMenuRun* g_run = nullptr;

int ItemHeight(const TMenuRun& r, const TMenuItem* it) { return it->IsLine() ? kSeparator : r.itemHeight; }

int ItemTop(const TMenuRun& r, const TLevel& l, int index) {
  int y = kBorder;
  for (int i = 0; i < index; ++i) y += ItemHeight(r, l.items[size_t(i)]);
  return y;
}

int ItemAt(const TMenuRun& r, const TLevel& l, TPoint client) {
  TRect c;
  GetClientRect(l.wnd, c);
  if (client.X < kBorder || client.X >= c.Right - kBorder) return -1;
  int y = kBorder;
  for (int i = 0; i < int(l.items.size()); ++i) {
    int h = ItemHeight(r, l.items[size_t(i)]);
    if (client.Y >= y && client.Y < y + h) return l.items[size_t(i)]->IsLine() ? -1 : i;
    y += h;
  }
  return -1;
}

TSize LevelSize(const TMenuRun& r, const TLevel& l) {
  qmstd::TMeasureDC m(r.font);
  int textW = 0, keyW = 0, h = 0;
  for (TMenuItem* it : l.items) {
    h += ItemHeight(r, it);
    if (it->IsLine()) continue;
    TRect t(0, 0, 0, 0);
    DrawText(m.dc(), it->Caption, -1, t, DT_SINGLELINE | DT_CALCRECT);
    textW = std::max(textW, t.Width());
    TSize ks;
    if (it->ShortCut) {
      GetTextExtentPoint32(m.dc(), ShortCutToText(it->ShortCut), ks);
      keyW = std::max(keyW, ks.cx);
    }
  }
  int w = kBorder + r.checkColumn + textW + (keyW ? keyW + 16 : 0) + kArrowColumn + kBorder;
  return {std::max(w, 60), h + 2 * kBorder};
}

void PaintLevel(TMenuRun& r, TLevel& l, HDC dc) {
  TRect c;
  GetClientRect(l.wnd, c);
  FillRect(dc, c, GetSysColorBrush(COLOR_MENU));
  TRect edge = c;
  DrawEdge(dc, edge, EDGE_RAISED, BF_RECT);
  SelectObject(dc, r.font);
  SetBkMode(dc, TRANSPARENT);
  TCustomImageList* images = r.menu ? r.menu->Images : nullptr;
  for (int i = 0; i < int(l.items.size()); ++i) {
    TMenuItem* it = l.items[size_t(i)];
    int top = ItemTop(r, l, i);
    TRect ir(kBorder, top, c.Right - kBorder, top + ItemHeight(r, it));
    if (it->IsLine()) {
      TRect line(ir.Left + 1, ir.Top + kSeparator / 2 - 1, ir.Right - 1, ir.Top + kSeparator / 2 + 1);
      DrawEdge(dc, line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = i == l.hot;
    if (hot) FillRect(dc, ir, GetSysColorBrush(COLOR_HIGHLIGHT));
    COLORREF text = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    // check mark, bullet or image in the first column
    TRect check(ir.Left, ir.Top, ir.Left + r.checkColumn, ir.Bottom);
    bool image = images && it->ImageIndex >= 0 && it->ImageIndex < images->Count();
    if (image) {
      int saved = SaveDC(dc);
      TCanvas canvas;
      canvas.SetHandle(dc);
      images->Draw(canvas, check.Left + (check.Width() - images->Width()) / 2,
                   check.Top + (check.Height() - images->Height()) / 2, it->ImageIndex, it->Enabled);
      canvas.SetHandle(nullptr);
      RestoreDC(dc, saved);
      if (it->Checked) {
        TRect f = check;
        InflateRect(f, -1, -1);
        DrawEdge(dc, f, BDR_SUNKENOUTER, BF_RECT);
      }
    } else if (it->Checked) {
      TRect m = Bounds(check.Left + (check.Width() - 13) / 2, check.Top + (check.Height() - 13) / 2, 13, 13);
      // the mark in the text colour on a transparent ground
      HDC mem = CreateCompatibleDC(dc);
      HBITMAP bm = CreateBitmap(13, 13);
      SelectObject(mem, bm);
      TRect all(0, 0, 13, 13);
      DrawFrameControl(mem, all, DFC_MENU, it->RadioItem ? DFCS_MENUBULLET : DFCS_MENUCHECK);
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
          if (GetPixel(mem, x, y) == RGB(0, 0, 0)) SetPixel(dc, m.Left + x, m.Top + y, text);
      DeleteDC(mem);
      DeleteObject(static_cast<void*>(bm));
    }
    TRect t(check.Right, ir.Top, ir.Right - kArrowColumn, ir.Bottom);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    auto draw = [&](COLORREF col, int dx) {
      SetTextColor(dc, col);
      TRect tt = t;
      OffsetRect(tt, dx, dx);
      DrawText(dc, it->Caption, -1, tt, fmt);
      if (it->ShortCut) {
        TRect kt = tt;
        DrawText(dc, ShortCutToText(it->ShortCut), -1, kt, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      }
    };
    if (it->Enabled) {
      draw(text, 0);
    } else {
      if (!hot) draw(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
      draw(GetSysColor(COLOR_GRAYTEXT), 0);
    }
    if (it->Count() > 0) {
      // the sub-menu arrow, drawn as a small triangle in the text colour
      int cx = ir.Right - kArrowColumn / 2, cy = (ir.Top + ir.Bottom) / 2;
      HBRUSH b = CreateSolidBrush(it->Enabled ? text : GetSysColor(COLOR_GRAYTEXT));
      for (int k = 0; k < 4; ++k) FillRect(dc, TRect(cx - 2 + k, cy - 3 + k, cx - 1 + k, cy + 4 - k), b);
      DeleteObject(static_cast<void*>(b));
    }
  }
}

LRESULT MenuWndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT: {
      TPaintStruct ps;
      HDC dc = BeginPaint(wnd, ps);
      if (g_run)
        for (TLevel& lv : g_run->levels)
          if (lv.wnd == wnd) PaintLevel(*g_run, lv, dc);
      EndPaint(wnd, ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(wnd, msg, w, l);
  }
}

void RegisterMenuClass() { qmstd::RegisterControlClass("QmPopupMenu", MenuWndProc, IDC_ARROW, CS_DROPSHADOW); }

std::vector<TMenuItem*> VisibleItems(TMenuItem* parent) {
  std::vector<TMenuItem*> out;
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Items(i)->Visible) out.push_back(parent->Items(i));
  // no separator first, last or twice in a row
  std::vector<TMenuItem*> clean;
  for (TMenuItem* it : out) {
    if (it->IsLine() && (clean.empty() || clean.back()->IsLine())) continue;
    clean.push_back(it);
  }
  while (!clean.empty() && clean.back()->IsLine()) clean.pop_back();
  return clean;
}

// Opens a level at a screen point, kept on the work area (a sub-menu that does
// not fit on the right opens to the left of its parent).
void OpenLevel(TMenuRun& r, TMenuItem* parent, TPoint at, int leftAlternative) {
  TLevel l;
  l.parent = parent;
  l.items = VisibleItems(parent);
  if (l.items.empty()) return;
  TSize sz = LevelSize(r, l);
  TMonitorInfo mi;
  if (GetMonitorInfo(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), mi)) {
    if (at.X + sz.cx > mi.rcWork.Right) at.X = leftAlternative >= 0 ? leftAlternative - sz.cx : mi.rcWork.Right - sz.cx;
    if (at.Y + sz.cy > mi.rcWork.Bottom) at.Y = std::max(mi.rcWork.Top, mi.rcWork.Bottom - sz.cy);
    at.X = std::max(at.X, mi.rcWork.Left);
  }
  HWND owner = r.levels.empty() ? GetActiveWindow() : r.levels.front().wnd;
  l.wnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "QmPopupMenu", "", WS_POPUP, at.X, at.Y,
                         sz.cx, sz.cy, owner);
  r.levels.push_back(l);
  ShowWindow(l.wnd, SW_SHOWNOACTIVATE);
}

void CloseLevelsAfter(TMenuRun& r, size_t keep) {
  while (r.levels.size() > keep) {
    DestroyWindow(r.levels.back().wnd);
    r.levels.pop_back();
  }
}

void SetHot(TMenuRun& r, size_t level, int index) {
  TLevel& l = r.levels[level];
  if (l.hot == index) return;
  l.hot = index;
  InvalidateRect(l.wnd, nullptr, false);
}

// Opens the sub-menu of the hot item of a level (closing deeper ones).
void OpenSubMenu(TMenuRun& r, size_t level, bool selectFirst) {
  CloseLevelsAfter(r, level + 1);
  TLevel& l = r.levels[level];
  if (l.hot < 0) return;
  TMenuItem* it = l.items[size_t(l.hot)];
  if (!it->Enabled || it->Count() == 0) return;
  TRect wr;
  GetWindowRect(l.wnd, wr);
  TPoint at{wr.Right - kBorder, wr.Top + ItemTop(r, l, l.hot) - kBorder};
  HWND parentWnd = l.wnd;
  OpenLevel(r, it, at, wr.Left + kBorder);
  if (r.levels.size() > level + 1 && r.levels.back().wnd != parentWnd && selectFirst) {
    TLevel& sub = r.levels.back();
    for (int i = 0; i < int(sub.items.size()); ++i)
      if (!sub.items[size_t(i)]->IsLine()) {
        sub.hot = i;
        break;
      }
  }
}

void Choose(TMenuRun& r, size_t level) {
  TLevel& l = r.levels[level];
  if (l.hot < 0) return;
  TMenuItem* it = l.items[size_t(l.hot)];
  if (!it->Enabled) return;
  if (it->Count() > 0) {
    OpenSubMenu(r, level, true);
    return;
  }
  r.chosen = it;
  r.done = true;
}

void MoveHot(TMenuRun& r, int delta) {
  TLevel& l = r.levels.back();
  int n = int(l.items.size());
  int i = l.hot;
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (delta > 0 ? 0 : n - 1) : (i + delta + n) % n;
    if (!l.items[size_t(i)]->IsLine()) break;
  }
  SetHot(r, r.levels.size() - 1, i);
}

void HandleKey(TMenuRun& r, const TMsg& m) {
  size_t depth = r.levels.size() - 1;
  if (m.message == WM_KEYDOWN) {
    switch (m.wParam) {
      case VK_DOWN: MoveHot(r, 1); break;
      case VK_UP: MoveHot(r, -1); break;
      case VK_HOME: r.levels.back().hot = -1; MoveHot(r, 1); break;
      case VK_END: r.levels.back().hot = -1; MoveHot(r, -1); break;
      case VK_RIGHT: {
        TLevel& l = r.levels.back();
        if (l.hot >= 0 && l.items[size_t(l.hot)]->Count() > 0) OpenSubMenu(r, depth, true);
        break;
      }
      case VK_LEFT:
        if (depth > 0) CloseLevelsAfter(r, depth);
        break;
      case VK_ESCAPE:
        if (depth > 0) CloseLevelsAfter(r, depth);
        else r.done = true;
        break;
      case VK_RETURN:
      case VK_SPACE:
        Choose(r, depth);
        break;
      default: break;
    }
    return;
  }
  if (m.message == WM_CHAR) {
    char32_t c = char32_t(m.wParam);
    if (c < 0x10000) c = char32_t(towupper(wint_t(c)));
    TLevel& l = r.levels.back();
    for (int i = 0; i < int(l.items.size()); ++i)
      if (l.items[size_t(i)]->Enabled && qmstd::AccelChar(l.items[size_t(i)]->Caption) == c) {
        SetHot(r, depth, i);
        Choose(r, depth);
        return;
      }
    return;
  }
  if (m.message == WM_SYSKEYDOWN) r.done = true;
}

void HandleMouse(TMenuRun& r, const TMsg& m) {
  TPoint screen = m.pt;
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL && m.hwnd) {
    screen = LParamToPoint(m.lParam);
    ClientToScreen(m.hwnd, screen);
  }
  // the deepest level under the point
  for (size_t k = r.levels.size(); k-- > 0;) {
    TLevel& l = r.levels[k];
    TRect wr;
    GetWindowRect(l.wnd, wr);
    if (!wr.Contains(screen)) continue;
    TPoint p = screen;
    ScreenToClient(l.wnd, p);
    int i = ItemAt(r, l, p);
    if (m.message == WM_MOUSEMOVE) {
      if (i >= 0 && i != l.hot) {
        SetHot(r, k, i);
        if (l.items[size_t(i)]->Count() > 0) OpenSubMenu(r, k, false);
        else CloseLevelsAfter(r, k + 1);
      }
    } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
      if (i >= 0) {
        SetHot(r, k, i);
        CloseLevelsAfter(r, k + 1);
        Choose(r, k);
      }
    }
    return;
  }
  // outside every level: a press closes the menu
  if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
      m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN)
    r.done = true;
}

}  // namespace

namespace {
// The height of an item row: the menu font's line with its padding, at least
// the system's menu height, and room for the images.
int MenuRowHeight(HFONT font, TCustomImageList* images) {
  qmstd::TMeasureDC m(font);
  int h = std::max(qmstd::LineHeight(m.dc()) + 5, GetSystemMetrics(SM_CYMENU) - 1);
  if (images) h = std::max(h, images->Height() + 4);
  return h;
}
}  // namespace

int TPopupMenu::PopupHeight() {
  TLogFont lf;
  HFONT font = CreateFontIndirect(lf);
  TMenuRun probe;
  probe.itemHeight = MenuRowHeight(font, Images);
  DeleteObject(static_cast<void*>(font));
  int h = 0;
  for (TMenuItem* it : VisibleItems(FItems.get())) h += ItemHeight(probe, it);
  return h + 2 * kBorder;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  if (g_run && g_run->menu == this) g_run->done = true;
}

void TPopupMenu::Popup(int X, int Y) {
  if (g_run) return;  // one menu at a time
  if (OnPopup) OnPopup(this);
  RegisterMenuClass();
  TMenuRun run;
  run.menu = this;
  TLogFont lf;
  run.font = CreateFontIndirect(lf);
  run.itemHeight = MenuRowHeight(run.font, Images);
  if (Images) run.checkColumn = std::max(run.checkColumn, Images->Width() + 4);
  g_run = &run;
  TLevel probe;
  probe.items = VisibleItems(FItems.get());
  if (!probe.items.empty()) {
    int w = LevelSize(run, probe).cx;
    if (Alignment == paRight) X -= w;
    else if (Alignment == paCenter) X -= w / 2;
  }
  OpenLevel(run, FItems.get(), {X, Y}, -1);
  if (run.levels.empty()) {
    g_run = nullptr;
    DeleteObject(static_cast<void*>(run.font));
    return;
  }
  HWND root = run.levels.front().wnd;
  SetCapture(root);
  SendMessage(root, WM_ENTERMENULOOP, 0, 0);
  bool quit = false;
  int quitCode = 0;
  while (!run.done) {
    TMsg m;
    if (!GetMessage(m, nullptr, 0, 0)) {
      quit = true;
      quitCode = int(m.wParam);
      break;
    }
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) TranslateMessage(m);
      HandleKey(run, m);
      continue;
    }
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
      HandleMouse(run, m);
      continue;
    }
    DispatchMessage(m);
    if (!run.done && (GetCapture() != root || !IsWindow(root))) run.done = true;  // someone took the mouse
  }
  run.done = true;
  if (GetCapture() == root) ReleaseCapture();
  CloseLevelsAfter(run, 0);
  g_run = nullptr;
  DeleteObject(static_cast<void*>(run.font));
  if (quit) PostQuitMessage(quitCode);
  // the chosen item runs once the menu is gone, from the queue
  if (TMenuItem* chosen = run.chosen) {
    static HWND poster = AllocateHWnd([](TMessage& M) {
      if (M.Msg != WM_COMMAND) return;
      auto* it = reinterpret_cast<TMenuItem*>(M.LParam);
      if (LiveItems().count(it)) it->Click();
    });
    PostMessage(poster, WM_COMMAND, 0, LPARAM(chosen));
  }
}

std::vector<HWND> TPopupMenu::OpenMenuWindows() {
  std::vector<HWND> out;
  if (g_run)
    for (TLevel& l : g_run->levels) out.push_back(l.wnd);
  return out;
}

void TPopupMenu::CloseMenus() {
  if (g_run) g_run->done = true;
}

bool ShowControlPopupMenu(TControl* control, LPARAM screenPos) {
  auto* menu = dynamic_cast<TPopupMenu*>(control ? control->PopupMenu : nullptr);
  if (!menu || !menu->AutoPopup) return false;
  TPoint at = screenPos == -1 ? control->ClientToScreen({0, 0}) : LParamToPoint(screenPos);
  menu->PopupComponent = control;
  menu->Popup(at.X, at.Y);
  return true;
}
