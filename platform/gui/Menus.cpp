// Popup menus drawn in the classic look and run by their own message loop.
#include "Menus.h"

#include <cctype>
#include <map>
#include <set>

#include "ActnList.h"
#include "StdCtrls.h"
#include "StdCtrlsInternal.h"
#include "UxTheme.h"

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

TShortCut ShortCut(Word Key, TShiftState Shift) {
  if (Key & 0xFF00) return scNone;
  TShortCut s = Key;
  if (Shift & ssShift) s |= scShift;
  if (Shift & ssCtrl) s |= scCtrl;
  if (Shift & ssAlt) s |= scAlt;
  return s;
}

// ---------------------------------------------------------------- items

namespace {

// Each living item with a number of its own: a click posted for an item runs
// only when that very item still lives, not one made later at its address.
std::map<const TMenuItem*, uint64_t>& LiveItems() {
  static auto* s = new std::map<const TMenuItem*, uint64_t>;
  return *s;
}
uint64_t gNextItemSerial = 1;

// An item going while its menu is open leaves the open levels (below).
void ForgetOpenMenuItem(const TMenuItem* item);

// The text flag of an item's caption: a literal caption has no accelerator.
UINT CaptionPrefixFlag(const TMenuItem* item) { return item->LiteralCaption ? UINT(DT_NOPREFIX) : 0u; }

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { LiveItems()[this] = gNextItemSerial++; }

// An item may also have an owner that frees it: whichever goes first, the item leaves its
// parent's list, and a parent frees only the children still in it.
TMenuItem::~TMenuItem() {
  ForgetOpenMenuItem(this);
  LiveItems().erase(this);
  FreeChildren();
  if (FParent) FParent->Remove(this);
}

void TMenuItem::FreeChildren() {
  auto items = std::move(FItems);
  FItems.clear();
  for (auto& i : items) i->FParent = nullptr;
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
  std::unique_ptr<TMenuItem> gone = std::move(FItems[size_t(index)]);
  FItems.erase(FItems.begin() + index);
  gone->FParent = nullptr;
}

void TMenuItem::Clear() { FreeChildren(); }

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
  else if (FActionLink) FActionLink->Execute(this);
}

TBasicAction* TMenuItem::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value) {
  SetActionLink(FActionLink, this, Value, [this](TBasicAction* a) { ActionChange(a); });
}

void TMenuItem::InitiateAction() {
  if (FActionLink) FActionLink->Update();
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
  std::vector<String> captions;   // as shown: with the access keys given automatically
  std::vector<int> tops;          // each item's top in the whole list (from 0), then the list's end
  HWND wnd = nullptr;
  int hot = -1;
  // A level taller than the work area shows part of its list between two
  // arrow strips, from the item `first` on.
  bool scrolls = false;
  int first = 0;
  bool scrollTimer = false;
};

constexpr uintptr_t kScrollTimer = 1;
constexpr UINT kScrollInterval = 60;  // ms per item while the pointer rests on an arrow strip

struct TMenuRun {
  TPopupMenu* menu = nullptr;
  TCustomImageList* images = nullptr;
  std::vector<TLevel> levels;
  TMenuItem* chosen = nullptr;
  bool done = false;
  HFONT font = nullptr;
  int itemHeight = 18;
  int checkColumn = 18;
  bool quit = false;
  int quitCode = 0;
  // A menu dropped down from a menu bar: the bar, its item, and how the menu
  // ended for the bar (the neighbour item, an item the mouse went to, Escape).
  TMainMenu* bar = nullptr;
  int barIndex = -1;
  int barMove = 0;
  int barSwitch = -1;
  bool barEscape = false;
};

TMenuRun* g_run = nullptr;

int ItemHeight(const TMenuRun& r, const TMenuItem* it) { return it->IsLine() ? kSeparator : r.itemHeight; }

// Whether a level's items without an access key get one: the nearest setting
// up the items' tree, else the menu's own.
bool AutomaticHotkeys(const TMenuRun& r, const TMenuItem* parent) {
  for (const TMenuItem* p = parent; p; p = p->Parent())
    if (p->AutoHotkeys != maParent) return p->AutoHotkeys == maAutomatic;
  TMenuAutoFlag top = r.menu ? r.menu->AutoHotkeys : r.bar ? r.bar->AutoHotkeys : maAutomatic;
  return top != maManual;
}

char32_t UpperKey(char32_t c) { return c < 0x10000 ? char32_t(towupper(wint_t(c))) : c; }

// The captions of a level as shown. Automatic: an item without an access key
// takes the first letter or digit of its caption that no item of the level has
// yet; the items' own keys are kept, and an item left without a free letter
// stays without a key. Items and their captions are not changed.
std::vector<String> ShownCaptions(const std::vector<TMenuItem*>& items, bool automatic) {
  std::vector<String> out;
  out.reserve(items.size());
  std::set<char32_t> taken;
  for (TMenuItem* it : items) {
    out.push_back(it->Caption);
    if (!it->IsLine() && !it->LiteralCaption)
      if (char32_t c = qmstd::AccelChar(it->Caption)) taken.insert(c);
  }
  if (!automatic) return out;
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem* it = items[i];
    if (it->IsLine() || it->LiteralCaption || qmstd::AccelChar(it->Caption)) continue;
    std::u32string s = Utf8ToUtf32(it->Caption);
    for (size_t k = 0; k < s.size(); ++k) {
      if (s[k] == '&') {  // "&&" shows one "&"
        ++k;
        continue;
      }
      if (s[k] >= 0x80 || !std::isalnum(int(s[k])) || taken.count(UpperKey(s[k]))) continue;
      taken.insert(UpperKey(s[k]));
      s.insert(k, 1, U'&');
      out[i] = Utf32ToUtf8(s);
      break;
    }
  }
  return out;
}

// The items' places in the list and their captions as shown; again whenever
// the items change.
void LayOut(const TMenuRun& r, TLevel& l) {
  l.tops.assign(1, 0);
  for (TMenuItem* it : l.items) l.tops.push_back(l.tops.back() + ItemHeight(r, it));
  l.captions = ShownCaptions(l.items, AutomaticHotkeys(r, l.parent));
}

int StripHeight(const TMenuRun& r, const TLevel& l) { return l.scrolls ? r.itemHeight : 0; }

// The part of the window (client coordinates) the items show in.
int ViewTop(const TMenuRun& r, const TLevel& l) { return kBorder + StripHeight(r, l); }
int ViewBottom(const TMenuRun& r, const TLevel& l) {
  TRect c;
  GetClientRect(l.wnd, c);
  return c.Bottom - kBorder - StripHeight(r, l);
}

// The last item that can be at the top: from it on, the rest of the list fits.
int MaxFirst(const TMenuRun& r, const TLevel& l) {
  if (!l.scrolls || l.items.empty()) return 0;
  int viewH = ViewBottom(r, l) - ViewTop(r, l);
  auto end = l.tops.begin() + ptrdiff_t(l.items.size());
  return int(std::lower_bound(l.tops.begin(), end, l.tops.back() - viewH) - l.tops.begin());
}

// An item's top in the window, the scroll offset included.
int ItemTop(const TMenuRun& r, const TLevel& l, int index) {
  return ViewTop(r, l) + l.tops[size_t(index)] - l.tops[size_t(l.first)];
}

int ItemAt(const TMenuRun& r, const TLevel& l, TPoint client) {
  TRect c;
  GetClientRect(l.wnd, c);
  if (client.X < kBorder || client.X >= c.Right - kBorder) return -1;
  if (client.Y < ViewTop(r, l) || client.Y >= ViewBottom(r, l)) return -1;
  int y = client.Y - ViewTop(r, l) + l.tops[size_t(l.first)];
  int i = int(std::upper_bound(l.tops.begin(), l.tops.end(), y) - l.tops.begin()) - 1;
  if (i < 0 || i >= int(l.items.size())) return -1;
  return l.items[size_t(i)]->IsLine() ? -1 : i;
}

// The arrow strip under a point of a scrolling level: -1 the upper, 1 the lower, 0 none.
int StripAt(const TMenuRun& r, const TLevel& l, TPoint client) {
  if (!l.scrolls) return 0;
  TRect c;
  GetClientRect(l.wnd, c);
  if (client.X < kBorder || client.X >= c.Right - kBorder) return 0;
  if (client.Y >= kBorder && client.Y < ViewTop(r, l)) return -1;
  if (client.Y >= ViewBottom(r, l) && client.Y < c.Bottom - kBorder) return 1;
  return 0;
}

TSize LevelSize(const TMenuRun& r, const TLevel& l) {
  qmstd::TMeasureDC m(r.font);
  int textW = 0, keyW = 0, h = 0;
  for (size_t i = 0; i < l.items.size(); ++i) {
    TMenuItem* it = l.items[i];
    h += ItemHeight(r, it);
    if (it->IsLine()) continue;
    TRect t(0, 0, 0, 0);
    DrawText(m.dc(), l.captions[i], -1, t, DT_SINGLELINE | DT_CALCRECT | CaptionPrefixFlag(it));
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
  // with visual styles on, the theme's menu parts: its ground and hot items
  HTHEME theme = OpenThemeData(l.wnd, "MENU");
  if (theme) {
    DrawThemeBackground(theme, dc, MENU_POPUPBACKGROUND, 1, &c, nullptr);
  } else {
    FillRect(dc, c, GetSysColorBrush(COLOR_MENU));
    TRect edge = c;
    DrawEdge(dc, edge, EDGE_RAISED, BF_RECT);
  }
  SelectObject(dc, r.font);
  SetBkMode(dc, TRANSPARENT);
  TCustomImageList* images = r.images;
  const int viewTop = ViewTop(r, l), viewBottom = ViewBottom(r, l);
  int clipSaved = 0;
  if (l.scrolls) {
    clipSaved = SaveDC(dc);
    IntersectClipRect(dc, kBorder, viewTop, c.Right - kBorder, viewBottom);
  }
  for (int i = l.first; i < int(l.items.size()); ++i) {
    TMenuItem* it = l.items[size_t(i)];
    int top = ItemTop(r, l, i);
    if (top >= viewBottom) break;
    TRect ir(kBorder, top, c.Right - kBorder, top + ItemHeight(r, it));
    if (it->IsLine()) {
      TRect line(ir.Left + 1, ir.Top + kSeparator / 2 - 1, ir.Right - 1, ir.Top + kSeparator / 2 + 1);
      DrawEdge(dc, line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    bool hot = i == l.hot;
    COLORREF text = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (theme) {
      int state = it->Enabled ? (hot ? MPI_HOT : MPI_NORMAL) : (hot ? MPI_DISABLEDHOT : MPI_DISABLED);
      DrawThemeBackground(theme, dc, MENU_POPUPITEM, state, &ir, nullptr);
      GetThemeColor(theme, MENU_POPUPITEM, state, TMT_TEXTCOLOR, &text);
    } else if (hot) {
      FillRect(dc, ir, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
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
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | CaptionPrefixFlag(it);
    auto draw = [&](COLORREF col, int dx) {
      SetTextColor(dc, col);
      TRect tt = t;
      OffsetRect(tt, dx, dx);
      DrawText(dc, l.captions[size_t(i)], -1, tt, fmt);
      if (it->ShortCut) {
        TRect kt = tt;
        DrawText(dc, ShortCutToText(it->ShortCut), -1, kt, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      }
    };
    if (it->Enabled || theme) {
      draw(text, 0);  // the theme's colour tells disabled items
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
  if (l.scrolls) {
    RestoreDC(dc, clipSaved);
    // an arrow in each strip that has more of the list that way
    COLORREF ink = GetSysColor(COLOR_MENUTEXT);
    if (theme) GetThemeColor(theme, MENU_POPUPITEM, MPI_NORMAL, TMT_TEXTCOLOR, &ink);
    HBRUSH b = CreateSolidBrush(ink);
    int cx = c.Right / 2;
    if (l.first > 0) {
      int cy = (kBorder + viewTop) / 2;
      for (int k = 0; k < 4; ++k) FillRect(dc, TRect(cx - k, cy - 2 + k, cx + k + 1, cy - 1 + k), b);
    }
    if (l.first < MaxFirst(r, l)) {
      int cy = (viewBottom + c.Bottom - kBorder) / 2;
      for (int k = 0; k < 4; ++k) FillRect(dc, TRect(cx - 3 + k, cy - 2 + k, cx + 4 - k, cy - 1 + k), b);
    }
    DeleteObject(static_cast<void*>(b));
  }
  if (theme) CloseThemeData(theme);
}

// Scrolls a level to have the item `first` at the top (kept within the list);
// the levels it opened close. Answers whether it moved.
bool ScrollLevel(TMenuRun& r, size_t level, int first);

void ScrollTick(TMenuRun& r, HWND wnd);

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
    case WM_TIMER:
      if (w == kScrollTimer && g_run) ScrollTick(*g_run, wnd);
      return 0;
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
  // linked actions bring the items up to date before they show
  for (int i = 0; i < parent->Count(); ++i) parent->Items(i)->InitiateAction();
  TLevel l;
  l.parent = parent;
  l.items = VisibleItems(parent);
  if (l.items.empty()) return;
  LayOut(r, l);
  TSize sz = LevelSize(r, l);
  TMonitorInfo mi;
  if (GetMonitorInfo(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), mi)) {
    // a very long caption ends in an ellipsis rather than running off the screen
    sz.cx = std::min(sz.cx, std::max(60, mi.rcWork.Width()));
    // a list taller than the work area scrolls in a level as high as the work
    // area (with room for the arrow strips and at least one item)
    if (sz.cy > mi.rcWork.Height()) {
      l.scrolls = true;
      sz.cy = std::max(mi.rcWork.Height(), 2 * kBorder + 3 * r.itemHeight);
    }
    if (at.X + sz.cx > mi.rcWork.Right) at.X = leftAlternative >= 0 ? leftAlternative - sz.cx : mi.rcWork.Right - sz.cx;
    if (at.Y + sz.cy > mi.rcWork.Bottom) at.Y = std::max(mi.rcWork.Top, mi.rcWork.Bottom - sz.cy);
    if (l.scrolls) at.Y = mi.rcWork.Top;  // also when asked to open above the work area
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

// An item freed while its menu runs: it leaves the level that shows it (the
// hot item and the chosen one are adjusted), a level it opened closes, and a
// level left empty closes too; the root level empty ends the menu. Nothing
// reads the item again.
void ForgetOpenMenuItem(const TMenuItem* item) {
  if (!g_run) return;
  TMenuRun& r = *g_run;
  if (r.chosen == item) r.chosen = nullptr;
  for (size_t k = 0; k < r.levels.size(); ++k) {
    TLevel& l = r.levels[k];
    if (l.parent == item) {
      CloseLevelsAfter(r, k);
      if (k == 0) r.done = true;
      return;
    }
    auto found = std::find(l.items.begin(), l.items.end(), item);
    if (found == l.items.end()) continue;
    int index = int(found - l.items.begin());
    l.items.erase(found);
    LayOut(r, l);
    if (l.hot == index) l.hot = -1;
    else if (l.hot > index) --l.hot;
    if (l.first > index) --l.first;
    if (l.wnd) l.first = std::clamp(l.first, 0, MaxFirst(r, l));
    if (l.wnd) InvalidateRect(l.wnd, nullptr, false);
    bool onlyLines = std::all_of(l.items.begin(), l.items.end(), [](TMenuItem* i) { return i->IsLine(); });
    if (onlyLines) {
      CloseLevelsAfter(r, k);
      if (k == 0) r.done = true;
      return;
    }
  }
}

void SetHot(TMenuRun& r, size_t level, int index) {
  TLevel& l = r.levels[level];
  if (l.hot == index) return;
  l.hot = index;
  InvalidateRect(l.wnd, nullptr, false);
}

bool ScrollLevel(TMenuRun& r, size_t level, int first) {
  TLevel& l = r.levels[level];
  first = std::clamp(first, 0, MaxFirst(r, l));
  if (first == l.first) return false;
  l.first = first;
  CloseLevelsAfter(r, level + 1);
  InvalidateRect(r.levels[level].wnd, nullptr, false);
  return true;
}

// Scrolls the least that shows the whole item (the keyboard's hot item).
void ScrollIntoView(TMenuRun& r, size_t level, int index) {
  TLevel& l = r.levels[level];
  if (!l.scrolls || index < 0 || index >= int(l.items.size())) return;
  int viewH = ViewBottom(r, l) - ViewTop(r, l);
  int first = std::min(l.first, index);
  while (first < index && l.tops[size_t(index) + 1] - l.tops[size_t(first)] > viewH) ++first;
  ScrollLevel(r, level, first);
}

// The scroll timer of a level: an item further each tick while the pointer
// rests on an arrow strip; the timer ends when the pointer leaves the strips.
void ScrollTick(TMenuRun& r, HWND wnd) {
  for (size_t k = 0; k < r.levels.size(); ++k) {
    TLevel& l = r.levels[k];
    if (l.wnd != wnd) continue;
    TPoint p;
    GetCursorPos(p);
    ScreenToClient(wnd, p);
    int strip = StripAt(r, l, p);
    if (strip == 0) {
      KillTimer(wnd, kScrollTimer);
      l.scrollTimer = false;
      return;
    }
    ScrollLevel(r, k, l.first + strip);
    return;
  }
  KillTimer(wnd, kScrollTimer);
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
  ScrollIntoView(r, r.levels.size() - 1, i);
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
        ScrollIntoView(r, depth, l.hot);
        if (l.hot >= 0 && l.items[size_t(l.hot)]->Count() > 0 && l.items[size_t(l.hot)]->Enabled) {
          OpenSubMenu(r, depth, true);
        } else if (r.bar) {
          r.barMove = 1;
          r.done = true;
        }
        break;
      }
      case VK_LEFT:
        if (depth > 0) {
          CloseLevelsAfter(r, depth);
        } else if (r.bar) {
          r.barMove = -1;
          r.done = true;
        }
        break;
      case VK_ESCAPE:
        if (depth > 0) CloseLevelsAfter(r, depth);
        else r.done = r.barEscape = true;
        break;
      case VK_RETURN:
      case VK_SPACE:
        ScrollIntoView(r, depth, r.levels.back().hot);
        Choose(r, depth);
        break;
      default: break;
    }
    return;
  }
  if (m.message == WM_CHAR) {
    char32_t c = UpperKey(char32_t(m.wParam));
    TLevel& l = r.levels.back();
    for (int i = 0; i < int(l.items.size()); ++i)
      if (l.items[size_t(i)]->Enabled && !l.items[size_t(i)]->LiteralCaption &&
          qmstd::AccelChar(l.captions[size_t(i)]) == c) {
        SetHot(r, depth, i);
        ScrollIntoView(r, depth, i);
        Choose(r, depth);
        return;
      }
    return;
  }
  // Alt or F10 leaves the menu; a held Alt's repeats do not
  if (m.message == WM_SYSKEYDOWN && !(r.bar && m.wParam == VK_MENU && (m.lParam & (LPARAM(1) << 30)))) r.done = true;
}

void HandleMouse(TMenuRun& r, const TMsg& m) {
  TPoint screen = m.pt;
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL && m.hwnd) {
    screen = LParamToPoint(m.lParam);
    ClientToScreen(m.hwnd, screen);
  }
  if (m.message == WM_MOUSEWHEEL) screen = LParamToPoint(m.lParam);
  // the deepest level under the point
  for (size_t k = r.levels.size(); k-- > 0;) {
    TLevel& l = r.levels[k];
    TRect wr;
    GetWindowRect(l.wnd, wr);
    if (!wr.Contains(screen)) continue;
    TPoint p = screen;
    ScreenToClient(l.wnd, p);
    int i = ItemAt(r, l, p);
    if (m.message == WM_MOUSEWHEEL) {
      // a scrolling level moves by the wheel's lines, an item a line
      int notches = GET_WHEEL_DELTA_WPARAM(m.wParam) / WHEEL_DELTA;
      if (l.scrolls && notches) {
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        ScrollLevel(r, k, l.first - notches * int(std::max(1u, lines)));
      }
      return;
    }
    if (m.message == WM_MOUSEMOVE && StripAt(r, l, p) != 0 && !l.scrollTimer) {
      l.scrollTimer = true;
      SetTimer(l.wnd, kScrollTimer, kScrollInterval);
    }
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
  // a press, the second of a double click included (it may have been made
  // before the menu opened)
  bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
               m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
               m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK || m.message == WM_NCLBUTTONDBLCLK ||
               m.message == WM_NCRBUTTONDBLCLK;
  // on the menu bar that dropped the menu: another item takes over, a press on
  // the same item or beside the items closes
  if (r.bar) {
    int i = r.bar->ItemAtPos(screen);
    if (i != TMainMenu::kOffBar) {
      if (i >= 0 && i != r.barIndex && (press || m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)) {
        r.barSwitch = i;
        r.done = true;
      } else if (press) {
        r.done = true;
      }
      return;
    }
  }
  // outside every level: a press closes the menu
  if (press) r.done = true;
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

namespace {

void BeginRun(TMenuRun& run, TCustomImageList* images) {
  RegisterMenuClass();
  run.images = images;
  TLogFont lf;
  run.font = CreateFontIndirect(lf);
  run.itemHeight = MenuRowHeight(run.font, images);
  if (images) run.checkColumn = std::max(run.checkColumn, images->Width() + 4);
  g_run = &run;
}

void EndRun(TMenuRun& run) {
  g_run = nullptr;
  DeleteObject(static_cast<void*>(run.font));
}

// The chosen item runs once the menu is gone, from the queue.
void PostMenuClick(TMenuItem* chosen) {
  static HWND poster = AllocateHWnd([](TMessage& M) {
    if (M.Msg != WM_COMMAND) return;
    auto* it = reinterpret_cast<TMenuItem*>(M.LParam);
    auto live = LiveItems().find(it);
    if (live != LiveItems().end() && live->second == uint64_t(M.WParam)) it->Click();
  });
  auto live = LiveItems().find(chosen);
  if (live == LiveItems().end()) return;
  PostMessage(poster, WM_COMMAND, WPARAM(live->second), LPARAM(chosen));
}

// Runs the open first level until an item is chosen or the menu ends; closes
// every level.
void RunMenuLoop(TMenuRun& run) {
  HWND root = run.levels.front().wnd;
  SetCapture(root);
  SendMessage(root, WM_ENTERMENULOOP, 0, 0);
  while (!run.done) {
    TMsg m;
    if (!GetMessage(m, nullptr, 0, 0)) {
      run.quit = true;
      run.quitCode = int(m.wParam);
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
}

}  // namespace

void TPopupMenu::Popup(int X, int Y) {
  if (g_run) return;  // one menu at a time
  if (OnPopup) OnPopup(this);
  TMenuRun run;
  run.menu = this;
  BeginRun(run, Images);
  TLevel probe;
  probe.parent = FItems.get();
  probe.items = VisibleItems(FItems.get());
  LayOut(run, probe);
  if (!probe.items.empty()) {
    int w = LevelSize(run, probe).cx;
    if (Alignment == paRight) X -= w;
    else if (Alignment == paCenter) X -= w / 2;
  }
  OpenLevel(run, FItems.get(), {X, Y}, -1);
  if (!run.levels.empty()) RunMenuLoop(run);
  EndRun(run);
  if (run.quit) PostQuitMessage(run.quitCode);
  if (run.chosen) PostMenuClick(run.chosen);
}

bool TPopupMenu::IsShortCut(TMessage& Message) {
  if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
  Word key = Word(Message.WParam);
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return false;
  return RunMenuShortCut(*FItems, ::ShortCut(key, KeyDataToShiftState(Message.LParam)));
}

std::vector<HWND> TPopupMenu::OpenMenuWindows() {
  std::vector<HWND> out;
  if (g_run)
    for (TLevel& l : g_run->levels) out.push_back(l.wnd);
  return out;
}

TRect TPopupMenu::OpenMenuItemRect(size_t level, int index) {
  if (!g_run || level >= g_run->levels.size()) return TRect();
  const TLevel& l = g_run->levels[level];
  if (index < 0 || index >= int(l.items.size())) return TRect();
  TRect wr;
  GetWindowRect(l.wnd, wr);
  int top = wr.Top + ItemTop(*g_run, l, index);
  return TRect(wr.Left + kBorder, top, wr.Right - kBorder, top + ItemHeight(*g_run, l.items[size_t(index)]));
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

// ---------------------------------------------------------------- linked actions

static std::vector<TMainMenu*> MenuBarsFor(const TMenuItem* root);

void TMenuItem::ActionChange(TBasicAction* Sender) {
  Caption = Sender->Caption();
  Enabled = Sender->Enabled();
  Visible = Sender->Visible();
  Hint = Sender->Hint();
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    Checked = a->Checked();
    ImageIndex = a->ImageIndex();
    ShortCut = a->ShortCut();
  }
  // a menu bar shows the change of its top items at once
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  for (TMainMenu* bar : MenuBarsFor(root)) bar->Changed();
}

bool RunMenuShortCut(TMenuItem& items, TShortCut shortCut) {
  if (shortCut == scNone) return false;
  for (int i = 0; i < items.Count(); ++i) {
    TMenuItem* it = items.Items(i);
    if (!it->Visible) continue;
    if (it->ShortCut == shortCut && !it->IsLine()) {
      it->InitiateAction();
      if (!it->Enabled || !it->Visible) return false;
      it->Click();
      return true;
    }
    if (it->Count() > 0 && RunMenuShortCut(*it, shortCut)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- the menu bar

namespace {

std::map<const TCustomForm*, TMainMenu*>& MenuBarOfForm() {
  static auto* m = new std::map<const TCustomForm*, TMainMenu*>;
  return *m;
}

std::set<const TMainMenu*>& LiveMenuBars() {
  static auto* s = new std::set<const TMainMenu*>;
  return *s;
}

constexpr int kBarItemPadding = 7;  // on each side of a top item's text

HFONT MenuBarFont() {
  static HFONT font = CreateFontIndirect(TLogFont());
  return font;
}

void MenuBarFrameChanged(TCustomForm* form) {
  if (form && form->HandleAllocated())
    SetWindowPos(form->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace

static std::vector<TMainMenu*> MenuBarsFor(const TMenuItem* root) {
  std::vector<TMainMenu*> out;
  for (const TMainMenu* m : LiveMenuBars())
    if (&const_cast<TMainMenu*>(m)->Items() == root) out.push_back(const_cast<TMainMenu*>(m));
  return out;
}

// The form's window procedure while it shows a bar; once the bar has left the
// form it only passes messages on.
struct TMenuBarProc {
  TMainMenu* menu;
  std::shared_ptr<bool> live;
  std::function<void(TMessage&)> previous;
  void operator()(TMessage& M) {
    if (*live) menu->BarProc(M);
    else previous(M);
  }
};

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  LiveMenuBars().insert(this);
}

TMainMenu::~TMainMenu() {
  LiveMenuBars().erase(this);
  if (g_run && g_run->bar == this) g_run->done = true;
  Detach();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FForm) {
    // the form is going: its window procedure is no longer there to restore
    MenuBarOfForm().erase(FForm);
    *FHookLive = false;
    FForm = nullptr;
    FPrevProc = nullptr;
  }
}

void TMainMenu::Attach(TCustomForm* form) {
  if (form == FForm) return;
  Detach();
  if (!form) return;
  FForm = form;
  MenuBarOfForm()[form] = this;
  form->FreeNotification(this);
  FHookLive = std::make_shared<bool>(true);
  FPrevProc = form->WindowProc;
  form->WindowProc = TMenuBarProc{this, FHookLive, FPrevProc};
  MenuBarFrameChanged(form);
}

void TMainMenu::Detach() {
  if (!FForm) return;
  TCustomForm* form = FForm;
  MenuBarOfForm().erase(form);
  *FHookLive = false;
  // the procedure is put back when nothing was put over it since; otherwise
  // ours stays and passes everything on
  if (auto* p = form->WindowProc.target<TMenuBarProc>(); p && p->live == FHookLive) form->WindowProc = FPrevProc;
  form->RemoveFreeNotification(this);
  FForm = nullptr;
  FPrevProc = nullptr;
  FBar = TRect();
  MenuBarFrameChanged(form);
}

TMainMenu* TCustomForm::Menu() const {
  auto it = MenuBarOfForm().find(this);
  return it == MenuBarOfForm().end() ? nullptr : it->second;
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  TMainMenu* current = Menu();
  if (current == Value) return;
  if (current) current->Detach();
  if (Value) Value->Attach(this);
}

void TMainMenu::BarProc(TMessage& M) {
  switch (M.Msg) {
    case WM_NCCALCSIZE: {
      TRect* r = M.WParam ? &reinterpret_cast<TNCCalcSizeParams*>(M.LParam)->rgrc[0] : reinterpret_cast<TRect*>(M.LParam);
      TRect window = *r;
      FPrevProc(M);
      // the bar takes the top of what would be the client area
      int h = std::min(GetSystemMetrics(SM_CYMENU) + 1, r->Height());
      FBar = TRect(r->Left - window.Left, r->Top - window.Top, r->Right - window.Left, r->Top - window.Top + h);
      r->Top += h;
      return;
    }
    case WM_NCHITTEST:
      FPrevProc(M);
      if (M.Result != HTCLIENT && ItemAtPos(LParamToPoint(M.LParam)) != kOffBar) M.Result = HTMENU;
      return;
    case WM_NCLBUTTONDBLCLK:
      // the second press of a double click closed the menu the first opened
      if (M.WParam == HTMENU) {
        M.Result = 0;
        return;
      }
      break;
    case WM_NCLBUTTONDOWN:
      if (M.WParam == HTMENU) {
        M.Result = 0;
        int i = ItemAtPos(LParamToPoint(M.LParam));
        if (i >= 0) Track(i, true, false);
        return;
      }
      break;
    case WM_NCPAINT:
    case WM_NCACTIVATE:
    case WM_SETTEXT: {
      // the frame is painted without the bar: the bar goes over it again
      TMainMenu* self = this;
      FPrevProc(M);
      if (LiveMenuBars().count(self) && FForm) PaintBar();
      return;
    }
    default: break;
  }
  FPrevProc(M);
}

std::vector<TMenuItem*> TMainMenu::TopItems() const {
  std::vector<TMenuItem*> out;
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->Visible && !FItems->Items(i)->IsLine()) out.push_back(FItems->Items(i));
  return out;
}

std::vector<TRect> TMainMenu::ItemRects() const {
  std::vector<TRect> out;
  qmstd::TMeasureDC m(MenuBarFont());
  int x = FBar.Left;
  for (TMenuItem* it : TopItems()) {
    TRect t(0, 0, 0, 0);
    DrawText(m.dc(), it->Caption, -1, t, DT_SINGLELINE | DT_CALCRECT | CaptionPrefixFlag(it));
    int w = t.Width() + 2 * kBarItemPadding;
    out.emplace_back(x, FBar.Top, x + w, FBar.Bottom - 1);
    x += w;
  }
  return out;
}

TRect TMainMenu::BarRect() const {
  if (!FForm || !FForm->HandleAllocated() || FBar.IsEmpty()) return TRect();
  TRect wr;
  GetWindowRect(FForm->Handle(), wr);
  TRect r = FBar;
  OffsetRect(r, wr.Left, wr.Top);
  return r;
}

TRect TMainMenu::ItemRect(int index) const {
  TRect bar = BarRect();
  auto rects = ItemRects();
  if (bar.IsEmpty() || index < 0 || index >= int(rects.size())) return TRect();
  TRect r = rects[size_t(index)];
  OffsetRect(r, bar.Left - FBar.Left, bar.Top - FBar.Top);
  return r;
}

int TMainMenu::ItemAtPos(TPoint screen) const {
  TRect bar = BarRect();
  if (!bar.Contains(screen)) return kOffBar;
  auto rects = ItemRects();
  TPoint p{screen.X - bar.Left + FBar.Left, screen.Y - bar.Top + FBar.Top};
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Left < FBar.Right && p.X >= rects[i].Left && p.X < rects[i].Right) return int(i);
  return kNoBarItem;
}

int TMainMenu::AccelIndex(char32_t c) const {
  if (c < 0x10000) c = char32_t(towupper(wint_t(c)));
  auto items = TopItems();
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i]->LiteralCaption && qmstd::AccelChar(items[i]->Caption) == c) return int(i);
  return -1;
}

int TMainMenu::Neighbour(int index, int delta) const {
  int n = int(TopItems().size());
  if (n == 0) return -1;
  return ((index + delta) % n + n) % n;
}

void TMainMenu::Changed() { PaintBar(); }

void TMainMenu::PaintBar() {
  if (!FForm || !FForm->HandleAllocated() || FBar.IsEmpty()) return;
  HWND wnd = FForm->Handle();
  if (!IsWindowVisible(wnd)) return;
  HDC dc = GetWindowDC(wnd);
  if (!dc) return;
  HTHEME theme = OpenThemeData(wnd, "MENU");
  TRect bar = FBar;
  bool active = GetActiveWindow() == wnd;
  if (theme) DrawThemeBackground(theme, dc, MENU_BARBACKGROUND, active ? MB_ACTIVE : MB_INACTIVE, &bar, nullptr);
  else FillRect(dc, bar, GetSysColorBrush(COLOR_MENU));
  SelectObject(dc, MenuBarFont());
  SetBkMode(dc, TRANSPARENT);
  auto items = TopItems();
  auto rects = ItemRects();
  IntersectClipRect(dc, bar.Left, bar.Top, bar.Right, bar.Bottom);
  for (size_t i = 0; i < items.size(); ++i) {
    TMenuItem* it = items[i];
    TRect r = rects[i];
    if (r.Left >= bar.Right) break;
    bool selected = int(i) == FHot, down = selected && FDropped;
    TRect text = r;
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    if (theme) {
      int state = !it->Enabled ? (down ? MBI_DISABLEDPUSHED : selected ? MBI_DISABLEDHOT : MBI_DISABLED)
                               : (down ? MBI_PUSHED : selected ? MBI_HOT : MBI_NORMAL);
      DrawThemeBackground(theme, dc, MENU_BARITEM, state, &r, &bar);
      DrawThemeText(theme, dc, MENU_BARITEM, state, it->Caption, -1, fmt, 0, &text);
      continue;
    }
    COLORREF ink = GetSysColor(COLOR_MENUTEXT);
    if (down) {
      DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT);
      OffsetRect(text, 1, 1);
    } else if (selected) {
      FillRect(dc, r, GetSysColorBrush(COLOR_HIGHLIGHT));
      ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (!it->Enabled) {
      if (!selected || down) {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        TRect shadow = text;
        OffsetRect(shadow, 1, 1);
        DrawText(dc, it->Caption, -1, shadow, fmt);
      }
      ink = GetSysColor(COLOR_GRAYTEXT);
    }
    SetTextColor(dc, ink);
    DrawText(dc, it->Caption, -1, text, fmt);
  }
  if (theme) CloseThemeData(theme);
  ReleaseDC(wnd, dc);
}

void TMainMenu::Track(int index, bool dropDown, bool byKeyboard) {
  if (g_run || FTracking || !FForm || !FForm->HandleAllocated()) return;
  if (index < 0 || index >= int(TopItems().size())) return;
  const TMainMenu* self = this;
  auto alive = [self] { return LiveMenuBars().count(self) != 0; };
  HWND wnd = FForm->Handle();
  FTracking = true;
  FHot = index;
  FDropped = false;
  bool keyboard = byKeyboard, wantDrop = dropDown;
  TMenuItem* chosen = nullptr;
  bool quit = false;
  int quitCode = 0;
  bool hasPending = false;
  TMsg pending;
  PaintBar();
  while (FForm && FHot >= 0 && IsWindow(wnd)) {
    auto items = TopItems();
    if (FHot >= int(items.size())) break;
    TMenuItem* top = items[size_t(FHot)];
    if (wantDrop) {
      wantDrop = false;
      if (!top->Enabled) {
        // a disabled item opens and runs nothing; a click on it ends the mode
        if (!keyboard) break;
        continue;
      }
      if (top->Count() == 0) {
        chosen = top;
        break;
      }
      // the top item's own handler runs first: it may fill its menu
      if (top->OnClick) {
        top->OnClick(top);
        if (!alive()) return;
        if (!FForm) break;
      }
      FDropped = true;
      PaintBar();
      TMenuRun run;
      run.bar = this;
      run.barIndex = FHot;
      BeginRun(run, Images);
      TRect ir = ItemRect(FHot);
      OpenLevel(run, top, {ir.Left, ir.Bottom + 1}, -1);
      bool opened = !run.levels.empty();  // a menu of hidden items opens nothing
      if (opened) {
        if (keyboard) {
          TLevel& first = run.levels.front();
          for (int i = 0; i < int(first.items.size()); ++i)
            if (!first.items[size_t(i)]->IsLine()) {
              first.hot = i;
              break;
            }
        }
        RunMenuLoop(run);
      }
      EndRun(run);
      if (!alive()) {
        if (run.chosen) PostMenuClick(run.chosen);
        return;
      }
      FDropped = false;
      if (run.quit) {
        quit = true;
        quitCode = run.quitCode;
        break;
      }
      if (run.chosen) {
        chosen = run.chosen;
        break;
      }
      if (run.barSwitch >= 0) {
        FHot = run.barSwitch;
        wantDrop = true;
        keyboard = false;
      } else if (run.barMove) {
        FHot = Neighbour(FHot, run.barMove);
        wantDrop = keyboard = true;
      } else if (run.barEscape || !opened) {
        keyboard = true;  // back on the bar, the item still selected
      } else {
        break;  // a click elsewhere, Alt, or a press on the open item
      }
      PaintBar();
      continue;
    }
    // the bar is selected without an open menu: the keys work the bar
    TMsg m;
    if (!GetMessage(m, nullptr, 0, 0)) {
      quit = true;
      quitCode = int(m.wParam);
      break;
    }
    if (m.message == WM_KEYDOWN) {
      switch (m.wParam) {
        case VK_LEFT: case VK_RIGHT: FHot = Neighbour(FHot, m.wParam == VK_RIGHT ? 1 : -1); PaintBar(); break;
        case VK_DOWN: case VK_UP: case VK_RETURN: case VK_SPACE: wantDrop = keyboard = true; break;
        case VK_ESCAPE: FHot = -1; break;
        default: TranslateMessage(m); break;  // a letter picks an item by its accelerator
      }
      continue;
    }
    if (m.message == WM_SYSKEYDOWN) {
      bool repeat = (m.lParam & (LPARAM(1) << 30)) != 0;
      if (m.wParam == VK_MENU || m.wParam == VK_F10) {
        if (!repeat) FHot = -1;
      } else {
        TranslateMessage(m);
      }
      continue;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      int i = AccelIndex(char32_t(m.wParam));
      if (i >= 0) {
        FHot = i;
        wantDrop = keyboard = true;
      }
      continue;
    }
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;
    bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
                 m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN ||
                 m.message == WM_NCLBUTTONDBLCLK;
    if (press) {
      int i = ItemAtPos(m.pt);
      if (i >= 0) {
        FHot = i;
        wantDrop = true;
        keyboard = false;
        continue;
      }
      // a press elsewhere leaves the mode and then does what it does
      pending = m;
      hasPending = true;
      break;
    }
    DispatchMessage(m);
    if (!alive()) return;
    if (GetActiveWindow() != wnd) FHot = -1;  // another window took over
  }
  FTracking = false;
  FHot = -1;
  FDropped = false;
  PaintBar();
  if (hasPending) DispatchMessage(pending);
  if (quit) PostQuitMessage(quitCode);
  if (chosen) PostMenuClick(chosen);
}

// ---------------------------------------------------------------- keys for the menus

bool IsMenuKey(TWinControl* control, TMessage& M) {
  // Alt pressed and released with no other key between selects the bar, as
  // does F10; these remember what came before the release
  static bool altAlone = false, f10Down = false;
  TCustomForm* form = GetParentForm(control);
  TMainMenu* bar = form ? form->Menu() : nullptr;
  if (bar && !(form->HandleAllocated() && IsWindowVisible(form->Handle()))) bar = nullptr;
  Word key = Word(M.WParam);
  switch (M.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
      if (key == VK_MENU) {
        if (!(M.LParam & (LPARAM(1) << 30))) altAlone = true;
        return false;
      }
      altAlone = false;
      TShiftState shift = KeyDataToShiftState(M.LParam);
      if (key == VK_F10 && bar && !(shift & (ssShift | ssCtrl))) {
        f10Down = true;
        return true;
      }
      f10Down = false;
      if (key == VK_SHIFT || key == VK_CONTROL) return false;
      return DispatchFormShortCut(control, ShortCut(key, shift));
    }
    case CN_KEYUP:
    case UINT(CN_BASE) + WM_SYSKEYUP: {
      bool enter = bar && ((key == VK_MENU && altAlone) || (key == VK_F10 && f10Down));
      altAlone = f10Down = false;
      if (!enter) return false;
      bar->Track(0, false, true);
      return true;
    }
    case CN_SYSCHAR: {
      altAlone = false;
      if (!bar) return false;
      int i = bar->AccelIndex(char32_t(M.WParam));
      if (i < 0) return false;
      bar->Track(i, true, true);
      return true;
    }
    default:
      return false;
  }
}
