// The window manager: classes, windows and their tree, geometry with its
// synchronous message sequence, z-order, visibility, focus, activation, capture,
// input routing (hit tests, double clicks, cursor), key state and system metrics.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "CrossProcess.h"
#include "WinInternal.h"
#include "platform/rtl/Threads.h"

namespace qmgui {
namespace {

// Everything the window manager remembers between calls. A window is listed in wnds from
// CreateWindowEx until the last step of DestroyWindow, then waits in zombies until FreeZombies
// deletes it. In between, a TWnd pointer held further up the call stack can still be read, while
// FindWnd already answers null for its handle.
struct TManager {
  std::unordered_map<HWND, TWnd*> wnds;
  // Grows by 4 per window and is not wound back, which is what keeps handles unique: the first
  // window gets 0x10000, the second 0x10004.
  uintptr_t nextHandle = 0x10000;
  std::vector<TWnd*> topLevels;  // front first
  std::vector<TWnd*> zombies;    // destroyed, freed once no handler runs
  // Windows point into these records through cls, so a record has to outlive the windows of its
  // class; UnregisterClass refuses while one is left.
  std::map<String, std::unique_ptr<TWndClassRec>> classes;  // upper-case name
  // Kept as handles rather than pointers, so that one gone stale is noticed by FindWnd.
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  // Whether the application as a whole holds the activation. ActivateWindow sets it and
  // InputAppDeactivated clears it; while it is false GetForegroundWindow answers null.
  bool appActive = false;
  // The window waiting for WM_MOUSELEAVE. It is cleared as the message is posted, so one request
  // yields one message.
  HWND trackLeave = nullptr;
  // The number of TDepth guards alive. Destroyed windows are not freed while it is above zero.
  int callDepth = 0;
  // double clicks
  HWND dblWnd = nullptr;
  // The last press, kept as the possible first half of a double click; -1 means there is none to
  // pair with.
  int dblButton = -1;
  UINT dblHit = 0;
  DWORD dblTime = 0;
  TPoint dblPt;
  UINT dblClickTime = 500;
  // input state
  TPoint cursor{0, 0};
  BYTE keys[256] = {};       // as of the last fetched message: 0x80 down, 0x01 toggled
  // Written by the Input functions as input arrives, ahead of the queue, whereas keys follows
  // later in ApplyKeyState.
  BYTE asyncKeys[256] = {};  // now
  HCURSOR cursorShape = nullptr;
  int cursorCount = 0;
  UINT beeps = 0;
  // Filled on first use by InitMetrics; an entry that is not set there reads as 0.
  int metrics[SM_METRIC_COUNT] = {};
  bool metricsInit = false;
};

// Created on first use and not destroyed, so the state is still there while static objects are
// torn down at exit.
TManager& M() {
  static TManager* m = new TManager;
  return *m;
}

// Class names and property names pass through this before they serve as map keys, which makes both
// case-insensitive.
String Upper(const String& s) { return UpperCase(s); }

// Deletes the destroyed windows together with the regions they own. The list is moved out first,
// so the member is already empty while the deletions run.
void FreeZombies() {
  auto& m = M();
  // A function further up the stack may still hold one of these pointers.
  if (m.callDepth > 0) return;
  auto list = std::move(m.zombies);
  m.zombies.clear();
  for (TWnd* w : list) {
    if (w->region) DeleteObject(w->region);
    if (w->update) DeleteObject(w->update);
    delete w;
  }
}

// Guard for functions that go on using a TWnd after sending messages. If a handler run by Send
// destroys a window, depth is 1 for Send, 2 for DestroyWindow and 3 for the messages that sends;
// the memory goes when it is back to 0.
struct TDepth {
  TDepth() { ++M().callDepth; }
  ~TDepth() {
    if (--M().callDepth == 0 && !M().zombies.empty()) FreeZombies();
  }
};

// Sends with the depth raised, so w is not freed before SendRaw has returned, even when the
// handler destroys it. A null window gives 0.
LRESULT Send(TWnd* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  if (!w) return 0;
  TDepth d;
  return SendRaw(w, msg, wp, lp);
}
// Looks the window up at the moment of sending: a handle that has gone stale sends nothing and
// gives 0.
LRESULT Send(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return Send(FindWnd(h), msg, wp, lp); }

// Returns the live z-order list, which callers edit in place. The choice depends on WS_CHILD and
// parent, so a window must be taken out of its list before either of them changes.
std::vector<TWnd*>& SiblingsOf(TWnd* w) { return w->IsChild() ? w->parent->children : M().topLevels; }

bool IsTopMost(TWnd* w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// Puts w at the front of its band (top-most windows above the others), owned
// windows above their owners.
void MoveToFront(TWnd* w) {
  // w must be in its list, because the result of the search is erased without a check. The insert
  // position is worked out after the erase, which invalidates iterators.
  auto& sib = SiblingsOf(w);
  sib.erase(std::find(sib.begin(), sib.end(), w));
  auto pos = sib.begin();
  // Example: with top-most T1 and T2 in front of A and B, bringing B forward gives T1, T2, B, A.
  if (!w->IsChild() && !IsTopMost(w))
    while (pos != sib.end() && IsTopMost(*pos)) ++pos;
  sib.insert(pos, w);
  if (!w->IsChild()) {
    // owned windows stay above their owner
    std::vector<TWnd*> owned;
    // Collected before anything moves, since each MoveToFront below reorders the very list walked
    // here. The recursion also lifts windows owned by owned windows, and relies on ownership
    // having no loops.
    for (TWnd* t : sib)
      if (t != w && t->owner == w) owned.push_back(t);
    for (TWnd* o : owned) MoveToFront(o);
  }
}

void MoveToBack(TWnd* w) {
  auto& sib = SiblingsOf(w);
  sib.erase(std::find(sib.begin(), sib.end(), w));
  auto pos = sib.end();
  // The back of the top-most band is just before the first ordinary window: in T1, T2, A, sending
  // T1 back gives T2, T1, A. Other windows and children go to the very end.
  if (!w->IsChild() && IsTopMost(w)) {
    pos = sib.begin();
    while (pos != sib.end() && IsTopMost(*pos)) ++pos;
  }
  sib.insert(pos, w);
}

void MoveBehind(TWnd* w, TWnd* after) {
  auto& sib = SiblingsOf(w);
  // Windows in different lists have no common z-order, so the call does nothing then. Past this
  // test both are known to be in sib.
  if (&sib != &SiblingsOf(after) || w == after) return;
  sib.erase(std::find(sib.begin(), sib.end(), w));
  auto it = std::find(sib.begin(), sib.end(), after);
  sib.insert(it + 1, w);
}

TRect ScreenRectOf(TWnd* w) {
  TPoint o = ScreenOrigin(w);
  return Bounds(o.X, o.Y, w->rect.Width(), w->rect.Height());
}

// Is the window-coordinates point inside the window's shape?
bool InShape(TWnd* w, TPoint p) {
  // The right and bottom edges lie outside: a window 10 wide accepts X from 0 to 9. Without a
  // region the whole rectangle is the shape.
  if (p.X < 0 || p.Y < 0 || p.X >= w->rect.Width() || p.Y >= w->rect.Height()) return false;
  return !w->region || PtInRegion(w->region, p.X, p.Y);
}

// The deepest visible window under a screen point; disabled children are not
// entered (their enabled parent gets the mouse). Input-transparent top-level
// windows (WS_EX_TRANSPARENT) and those in skip are passed over: the window
// below them gets the point.
TWnd* WindowAt(TPoint screen, bool skipDisabledTop, const std::vector<TWnd*>& skip = {}) {
  for (TWnd* t : M().topLevels) {
    if (t->hidden || !(t->style & WS_VISIBLE)) continue;
    if ((t->exStyle & WS_EX_TRANSPARENT) || std::find(skip.begin(), skip.end(), t) != skip.end()) continue;
    // A top-level rectangle is in screen coordinates, so one subtraction gives window coordinates.
    TPoint local{screen.X - t->rect.Left, screen.Y - t->rect.Top};
    if (!InShape(t, local)) continue;
    // The disabled window itself is the answer, not what lies beneath it; RouteInput can then beep
    // and drop the press instead of passing it to a window behind.
    if (skipDisabledTop && (t->style & WS_DISABLED)) return t;
    TWnd* cur = t;
    for (;;) {
      TPoint o = ScreenOrigin(cur);
      // The point in cur's client coordinates, which children are placed in. With the window at
      // (100,100) and its client area starting at (4,23), screen point (150,150) becomes (46,27).
      TPoint pc{screen.X - o.X - cur->client.Left, screen.Y - o.Y - cur->client.Top};
      // A point on the border or caption belongs to cur itself, as children lie in the client
      // area.
      if (!cur->client.Contains({screen.X - o.X, screen.Y - o.Y})) return cur;
      TWnd* next = nullptr;
      // Front first, so the first child that contains the point hides its siblings behind it.
      for (TWnd* c : cur->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        if (!InShape(c, {pc.X - c->rect.Left, pc.Y - c->rect.Top})) continue;
        next = c;
        break;
      }
      // A disabled child still covers its siblings: the point goes to the parent, not to a sibling
      // underneath.
      if (!next || (next->style & WS_DISABLED)) return cur;
      cur = next;
    }
  }
  return nullptr;
}

// The window that takes the mouse at a screen point, asking each candidate
// with WM_NCHITTEST: a child answering HTTRANSPARENT hands the point to its
// parent, a top-level window answering it to the window below. hit gets the
// answer of the window found.
TWnd* HitWindowAt(TPoint screen, bool skipDisabledTop, int* hit) {
  // Top-level windows that answered HTTRANSPARENT. Each round of the loop climbs to a parent or
  // adds a window here, so the search comes to an end.
  std::vector<TWnd*> passed;
  TWnd* target = WindowAt(screen, skipDisabledTop);
  while (target) {
    HWND h = target->handle;
    TWnd* top = TopLevelOf(target);
    int answer = int(LRESULT(Send(target, WM_NCHITTEST, 0, PointToLParam(screen))));
    // The handler may have destroyed the window it was asking about; there is no target then.
    if (!FindWnd(h)) return nullptr;
    if (hit) *hit = answer;
    if (answer != HTTRANSPARENT) return target;
    if (target->IsChild()) {
      // The parent is asked next, not a sibling under the child.
      target = target->parent;
    } else {
      passed.push_back(top);
      target = WindowAt(screen, skipDisabledTop, passed);
    }
  }
  return nullptr;
}

// a minus b as up to four rectangles.
std::vector<TRect> SubtractRect(const TRect& a, const TRect& b) {
  // Cuts full-width strips above and below the overlap first, then side pieces as high as the
  // overlap, so the pieces do not overlap each other. For a = (0,0,100,100) and b = (20,30,60,70)
  // they are (0,0,100,30), (0,70,100,100), (0,30,20,70) and (60,30,100,70). If b covers a, nothing
  // is left.
  TRect i;
  if (!IntersectRect(i, a, b)) return {a};
  std::vector<TRect> out;
  if (i.Top > a.Top) out.push_back(TRect(a.Left, a.Top, a.Right, i.Top));
  if (i.Bottom < a.Bottom) out.push_back(TRect(a.Left, i.Bottom, a.Right, a.Bottom));
  if (i.Left > a.Left) out.push_back(TRect(a.Left, i.Top, i.Left, i.Bottom));
  if (i.Right < a.Right) out.push_back(TRect(i.Right, i.Top, a.Right, i.Bottom));
  return out;
}

// Takes the capture away when w or a window inside it holds it. Needed before w is disabled, moved
// to another parent or destroyed, as the capture window would otherwise keep receiving the mouse.
void ReleaseCaptureOf(TWnd* w) {
  auto& m = M();
  if (m.capture && (m.capture == w->handle || IsChild(w->handle, m.capture))) ReleaseCapture();
}

// The monitors: the display's screens, or the layout a test put in their place.
std::vector<TMonitorInfo>& TestMonitors() {
  // An empty list means the display's own screens are used, so setting an empty layout switches
  // back to them.
  static auto* v = new std::vector<TMonitorInfo>;
  return *v;
}
int LayoutMonitorCount() { return TestMonitors().empty() ? DisplayScreenCount() : int(TestMonitors().size()); }
// An index outside a test layout gives an empty rectangle.
TRect LayoutMonitorRect(int i) {
  auto& v = TestMonitors();
  if (v.empty()) return DisplayScreenRect(i);
  return i >= 0 && i < int(v.size()) ? v[size_t(i)].rcMonitor : TRect();
}
TRect LayoutWorkArea(int i) {
  auto& v = TestMonitors();
  if (v.empty()) return DisplayWorkArea(i);
  return i >= 0 && i < int(v.size()) ? v[size_t(i)].rcWork : TRect();
}

// Fills the metrics that depend on the monitors. SM_CYCAPTION must already be set, because the
// full-screen client height is the work area less the caption.
void ApplyScreenMetrics(int* t) {
  TRect s = LayoutMonitorRect(0);
  TRect wa = LayoutWorkArea(0);
  t[SM_CXSCREEN] = s.Width(); t[SM_CYSCREEN] = s.Height();
  t[SM_CXFULLSCREEN] = wa.Width(); t[SM_CYFULLSCREEN] = wa.Height() - t[SM_CYCAPTION];
  TRect all = s;
  // The virtual screen is the box around the monitors and may start below zero: a primary of
  // (0,0,1920,1080) with a second at (-1280,0,0,1024) gives origin (-1280,0) and size 3200 by
  // 1080.
  for (int i = 1; i < LayoutMonitorCount(); ++i) UnionRect(all, all, LayoutMonitorRect(i));
  t[SM_XVIRTUALSCREEN] = all.Left; t[SM_YVIRTUALSCREEN] = all.Top;
  t[SM_CXVIRTUALSCREEN] = all.Width(); t[SM_CYVIRTUALSCREEN] = all.Height();
  t[SM_CMONITORS] = LayoutMonitorCount();
}

// Runs once, at the first need. Whoever reads or changes the table calls it first; a value set
// before it ran would be overwritten by the defaults.
void InitMetrics() {
  auto& m = M();
  if (m.metricsInit) return;
  m.metricsInit = true;
  int* t = m.metrics;
  t[SM_CXVSCROLL] = 16; t[SM_CYHSCROLL] = 16; t[SM_CYCAPTION] = 19; t[SM_CXBORDER] = 1;
  t[SM_CYBORDER] = 1; t[SM_CXDLGFRAME] = 3; t[SM_CYDLGFRAME] = 3; t[SM_CYVTHUMB] = 16;
  t[SM_CXHTHUMB] = 16; t[SM_CXICON] = 32; t[SM_CYICON] = 32; t[SM_CXCURSOR] = 32; t[SM_CYCURSOR] = 32;
  t[SM_CYMENU] = 19; t[SM_MOUSEPRESENT] = 1; t[SM_CYVSCROLL] = 16; t[SM_CXHSCROLL] = 16;
  t[SM_CXMIN] = 112; t[SM_CYMIN] = 27; t[SM_CXSIZE] = 18; t[SM_CYSIZE] = 18; t[SM_CXFRAME] = 4;
  t[SM_CYFRAME] = 4; t[SM_CXMINTRACK] = 112; t[SM_CYMINTRACK] = 27; t[SM_CXDOUBLECLK] = 4;
  t[SM_CYDOUBLECLK] = 4; t[SM_DBCSENABLED] = 0; t[SM_CMOUSEBUTTONS] = 3; t[SM_CXEDGE] = 2;
  t[SM_CYEDGE] = 2; t[SM_CXSMICON] = 16; t[SM_CYSMICON] = 16; t[SM_CYSMCAPTION] = 15;
  t[SM_CXDRAG] = 4; t[SM_CYDRAG] = 4; t[SM_CXMENUCHECK] = 13; t[SM_CYMENUCHECK] = 13;
  t[SM_MOUSEWHEELPRESENT] = 1; t[SM_CXFOCUSBORDER] = 1; t[SM_CYFOCUSBORDER] = 1;
  // Comes last, since it uses the caption height set above.
  ApplyScreenMetrics(t);
}

// Built from the state at input time, not from that of the last fetched message, so that queued
// input carries the buttons held when it happened.
WPARAM MouseKeys() {
  auto& k = M().asyncKeys;
  WPARAM r = 0;
  if (k[VK_LBUTTON] & 0x80) r |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) r |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) r |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) r |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) r |= MK_CONTROL;
  return r;
}

// Bit 0x80 is down and 0x01 the toggle. Starting from 0, press, repeat, release and press give
// 0x81, 0x81, 0x01 and 0x80: a repeat finds 0x80 already set and does not toggle again.
void SetKeyBit(BYTE* table, Word vk, bool down) {
  if (down) {
    if (!(table[vk] & 0x80)) table[vk] ^= 0x01;  // toggles on each press
    table[vk] |= 0x80;
  } else {
    table[vk] &= ~0x80;
  }
  // Keeps the side-neutral key in step with its left and right variants: with both shifts down,
  // releasing the left one leaves VK_SHIFT down because the right one still is.
  auto general = [&](Word l, Word r, Word g) {
    if (vk == l || vk == r || vk == g) {
      bool any = (table[l] & 0x80) || (table[r] & 0x80) || (vk == g && down);
      if (vk == g) { table[l] = (table[l] & ~0x80); table[r] = (table[r] & ~0x80); }
      table[g] = BYTE((table[g] & ~0x80) | (any ? 0x80 : 0));
    }
  };
  general(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
  general(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
  general(VK_LMENU, VK_RMENU, VK_MENU);
}

}  // namespace

// A handler can destroy any window, so callers look theirs up again after sending a message and
// stop when this answers null.
TWnd* FindWnd(HWND h) {
  if (!h) return nullptr;
  auto& m = M();
  auto it = m.wnds.find(h);
  return it == m.wnds.end() ? nullptr : it->second;
}

// Climbs parents, not owners: an owned dialog is its own top-level window. Null gives null.
TWnd* TopLevelOf(TWnd* w) {
  while (w && w->IsChild()) w = w->parent;
  return w;
}

std::vector<TWnd*>& TopLevels() { return M().topLevels; }

// A child's rectangle is relative to its parent's client area, so each level adds the parent's
// client offset as well. A child at (10,10) in a top-level window whose client area starts at
// (4,23) has origin (14,33).
TPoint OriginInTopLevel(TWnd* w) {
  if (!w->IsChild()) return {0, 0};
  TPoint p = OriginInTopLevel(w->parent);
  return {p.X + w->parent->client.Left + w->rect.Left, p.Y + w->parent->client.Top + w->rect.Top};
}

// The same sum, started from the top-level window's screen position: with that window at
// (100,100), the child at (14,33) inside it is at (114,133).
TPoint ScreenOrigin(TWnd* w) {
  if (!w->IsChild()) return w->rect.TopLeft();
  TPoint p = ScreenOrigin(w->parent);
  return {p.X + w->parent->client.Left + w->rect.Left, p.Y + w->parent->client.Top + w->rect.Top};
}

// Parents count, owners do not: a child of an invisible parent is not visible, whatever its own
// style says.
bool IsVisibleChain(TWnd* w) {
  for (; w; w = w->IsChild() ? w->parent : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// Asks the window for its client area (WM_NCCALCSIZE) for its current rectangle.
void RecalcNonClient(TWnd* w) {
  // With wParam FALSE the message carries a single rectangle, which goes in as the window
  // rectangle and comes back as the client rectangle in the same coordinates. Window
  // (50,50,350,250) answered with (54,73,346,246) gives the client rectangle (4,23,296,196).
  TNCCalcSizeParams p;
  p.rgrc[0] = w->rect;
  Send(w, WM_NCCALCSIZE, FALSE, LPARAM(&p.rgrc[0]));
  if (!FindWnd(w->handle)) return;
  TRect c = p.rgrc[0];
  OffsetRect(c, -w->rect.Left, -w->rect.Top);
  // A window smaller than its frame gets an empty client area instead of a negative size.
  if (c.Right < c.Left) c.Right = c.Left;
  if (c.Bottom < c.Top) c.Bottom = c.Top;
  w->client = c;
}

// ---------------------------------------------------------------- input routing

bool RouteInput(const TRawInput& in, TMsg& out) {
  auto& m = M();
  out = TMsg();
  out.time = in.time;
  out.pt = in.pt;
  switch (in.kind) {
    case TRawInput::AppDeactivate:
    case TRawInput::AppActivate:
      // InputAppActivated and InputAppDeactivated act directly and do not wait for the queue.
      return false;  // handled at input time
    case TRawInput::Key: {
      HWND target = m.focus;
      bool sys = false;
      // Without a focus window the active window gets the keys, as system key messages.
      if (!target) {
        target = m.active;
        sys = true;
      }
      if (!target || !FindWnd(target)) return false;
      bool alt = in.alt, ctrl = in.ctrl;
      // Alt together with Ctrl stays an ordinary key, because that is how AltGr arrives; F10 and
      // Alt itself are system keys either way.
      if ((alt && !ctrl) || in.vk == VK_F10 || in.vk == VK_MENU) sys = true;
      if (in.vk == VK_MENU && !in.down) sys = true;
      out.hwnd = target;
      out.message = in.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      out.wParam = in.vk;
      // The low word is the repeat count; each queued press becomes one message.
      LPARAM l = 1;
      if (alt) l |= KF_ALTDOWN_BIT;
      // A release reports that the key was down before. For a press that is known from delta,
      // which InputKey sets to 1 when the key was already down.
      if (!in.down) l |= KF_UP_BIT | KF_REPEAT_BIT;
      else if (in.delta) l |= KF_REPEAT_BIT;  // the key was already down
      out.lParam = l;
      return true;
    }
    case TRawInput::Char: {
      // Characters have no fallback to the active window: without a focus they are dropped.
      if (!m.focus || !FindWnd(m.focus)) return false;
      out.hwnd = m.focus;
      out.message = WM_CHAR;
      // delta holds the whole code point, so a character beyond 16 bits still makes one message.
      out.wParam = WPARAM(in.delta);
      out.lParam = 1;
      return true;
    }
    case TRawInput::Wheel: {
      // The wheel follows the keyboard focus, not the window under the pointer.
      HWND target = m.focus ? m.focus : m.active;
      if (!target || !FindWnd(target)) return false;
      out.hwnd = target;
      out.message = in.horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
      // For wheel input the button field holds the MK_ flags that InputMouseWheel stored there.
      // lParam is in screen coordinates, unlike that of client button messages.
      out.wParam = MAKEWPARAM(int(in.button), in.delta);
      out.lParam = PointToLParam(in.pt);
      return true;
    }
    case TRawInput::Move:
    case TRawInput::Button:
      break;
  }
  // Mouse: the capture window takes everything as client input; otherwise the
  // window under the point, asked for its hit code.
  static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  // button indexes these tables, so it must be 0, 1 or 2.
  UINT clientMsg = in.kind == TRawInput::Move ? UINT(WM_MOUSEMOVE) : in.down ? downMsg[in.button] : upMsg[in.button];
  TWnd* target = nullptr;
  int hit = HTCLIENT;
  // With a capture, hit stays HTCLIENT and the hit test, WM_SETCURSOR and mouse activation are all
  // skipped; a point outside the window is still reported to it, if need be with negative client
  // coordinates.
  if (m.capture && FindWnd(m.capture)) {
    target = FindWnd(m.capture);
  } else {
    target = HitWindowAt(in.pt, true, &hit);
    if (!target) {
      // The pointer is over none of our windows. The message is posted, so it waits its turn in
      // the queue.
      if (m.trackLeave) {
        PostMessage(m.trackLeave, WM_MOUSELEAVE, 0, 0);
        m.trackLeave = nullptr;
      }
      return false;
    }
    HWND th = target->handle;
    // A disabled top-level window (under a modal one) takes no input.
    TWnd* top = TopLevelOf(target);
    // A press beeps to show that a modal window is in the way; moves and releases are dropped
    // silently.
    if (top->style & WS_DISABLED) {
      if (in.kind == TRawInput::Button && in.down) MessageBeep(0);
      return false;
    }
    // Sent before the mouse message is delivered, and for moves and buttons alike. The handler may
    // destroy the window, hence the lookup after it.
    Send(target, WM_SETCURSOR, HandleToWParam(th), MAKELPARAM(hit, clientMsg));
    if (!(target = FindWnd(th))) return false;
    if (in.kind == TRawInput::Button && in.down && hit != HTERROR) {
      // Mouse activation of an inactive top-level window.
      top = TopLevelOf(target);
      // These windows still get the press; they are just not asked about activation.
      if (top->handle != m.active && !(top->exStyle & WS_EX_NOACTIVATE) && !top->hidden) {
        // The answer settles two things: whether the top-level window is activated, and whether
        // the press is delivered at all. An answer of 0 counts as MA_ACTIVATE.
        LRESULT ma = Send(target, WM_MOUSEACTIVATE, HandleToWParam(top->handle), MAKELPARAM(hit, clientMsg));
        if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) {
          if (FindWnd(top->handle)) ActivateWindow(top->handle, WA_CLICKACTIVE);
        }
        // A swallowed press does not reach the double-click record below, so it cannot become the
        // first half of a pair.
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
        if (!(target = FindWnd(th))) return false;
      }
    }
  }
  HWND th = target->handle;
  // Moving onto a child also counts as leaving the tracked window, since the comparison is by
  // exact handle.
  if (m.trackLeave && m.trackLeave != th) {
    PostMessage(m.trackLeave, WM_MOUSELEAVE, 0, 0);
    m.trackLeave = nullptr;
  }
  out.hwnd = th;
  bool client = hit == HTCLIENT;
  UINT msg = clientMsg;
  if (in.kind == TRawInput::Button && in.down) {
    // Our own double-click detection: same window and button, close in time and place.
    InitMetrics();
    // The unsigned difference stays right when the tick counter wraps: time 5 after 0xFFFFFFFB
    // gives 10. The metrics are full widths, so the default of 4 allows 2 pixels to either side.
    // The hit code must match too: a press on the caption and one in the client area do not pair.
    bool dbl = m.dblWnd == th && m.dblButton == in.button && m.dblHit == UINT(hit) &&
               DWORD(in.time - m.dblTime) <= m.dblClickTime &&
               std::abs(in.pt.X - m.dblPt.X) <= m.metrics[SM_CXDOUBLECLK] / 2 &&
               std::abs(in.pt.Y - m.dblPt.Y) <= m.metrics[SM_CYDOUBLECLK] / 2;
    // In the client area the class must ask for double clicks with CS_DBLCLKS; in the non-client
    // area they are reported regardless.
    bool classDbl = !client || (target->cls && (target->cls->wc.style & CS_DBLCLKS));
    if (dbl && classDbl) {
      msg = dblMsg[in.button];
      // Forgetting the pair makes a quick third press an ordinary one, which starts a new pair.
      m.dblWnd = nullptr;
      m.dblButton = -1;
    } else {
      // A press that does not complete a pair becomes the first half of the next.
      m.dblWnd = th;
      m.dblButton = in.button;
      m.dblHit = UINT(hit);
      m.dblTime = in.time;
      m.dblPt = in.pt;
    }
  }
  if (client) {
    TPoint o = ScreenOrigin(target);
    out.message = msg;
    out.wParam = in.mk;
    out.lParam = MAKELPARAM(in.pt.X - o.X - target->client.Left, in.pt.Y - o.Y - target->client.Top);
  } else {
    // The non-client messages are numbered in the same order as the client ones, so shifting the
    // base is enough: WM_LBUTTONDOWN becomes WM_NCLBUTTONDOWN.
    out.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    // Non-client messages carry the hit code in place of the key flags, and screen instead of
    // client coordinates.
    out.wParam = WPARAM(hit);
    out.lParam = PointToLParam(in.pt);
  }
  return true;
}

// Brings keys up to date with a fetched message, so GetKeyState describes the moment of that
// message even when later input is already waiting. Double-click messages count as presses, and
// non-client buttons change the same keys as client ones.
void ApplyKeyState(const TMsg& msg) {
  auto& m = M();
  switch (msg.message) {
    case WM_KEYDOWN: case WM_SYSKEYDOWN: SetKeyBit(m.keys, Word(msg.wParam), true); break;
    case WM_KEYUP: case WM_SYSKEYUP: SetKeyBit(m.keys, Word(msg.wParam), false); break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
      SetKeyBit(m.keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: SetKeyBit(m.keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: SetKeyBit(m.keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: SetKeyBit(m.keys, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: SetKeyBit(m.keys, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: case WM_NCMBUTTONUP: SetKeyBit(m.keys, VK_MBUTTON, false); break;
    default: break;
  }
}

}  // namespace qmgui

using namespace qmgui;

// ---------------------------------------------------------------- classes

ATOM RegisterClass(const TWndClass& wc) {
  // An empty name or one already registered, in whatever case, gives 0 and leaves the existing
  // class alone. On success the result is the number of classes after the insert.
  auto& cls = M().classes;
  String key = Upper(wc.lpszClassName);
  if (key.empty() || cls.count(key)) return 0;
  auto rec = std::make_unique<TWndClassRec>();
  rec->wc = wc;
  cls[key] = std::move(rec);
  return ATOM(cls.size());
}

bool UnregisterClass(const String& className) {
  auto& m = M();
  auto it = m.classes.find(Upper(className));
  if (it == m.classes.end()) return false;
  // A window keeps a raw pointer to its class record, so erasing the record earlier would leave
  // that pointer dangling.
  for (auto& [h, w] : m.wnds)
    if (w->cls == it->second.get()) return false;  // still in use
  m.classes.erase(it);
  return true;
}

bool GetClassInfo(const String& className, TWndClass& out) {
  auto& cls = M().classes;
  auto it = cls.find(Upper(className));
  if (it == cls.end()) return false;
  out = it->second->wc;
  return true;
}

String GetClassName(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  return w ? w->className : String();
}

// ---------------------------------------------------------------- creation and destruction

HWND CreateWindowEx(DWORD exStyle, const String& className, const String& windowName, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  // The window sees WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE in this order; then
  // a child's parent gets WM_PARENTNOTIFY and the window is shown if asked for. A handler may
  // destroy the window at each step, which is why the lookup is repeated and null returned.
  auto& m = M();
  auto cit = m.classes.find(Upper(className));
  if (cit == m.classes.end()) return nullptr;
  TWnd* pw = FindWnd(parent);
  // A child cannot exist without a parent, and a parent handle that finds nothing is refused for
  // other windows too instead of being ignored.
  if ((style & WS_CHILD) && !pw) return nullptr;
  if (parent && !pw) return nullptr;
  TDepth depth;
  auto* w = new TWnd;
  w->handle = reinterpret_cast<HWND>(m.nextHandle);
  m.nextHandle += 4;
  w->cls = cit->second.get();
  w->className = cit->second->wc.lpszClassName;
  w->proc = cit->second->wc.lpfnWndProc;
  // WS_VISIBLE is held back until the end, so that ShowWindow sees a real change from hidden to
  // shown.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->text = windowName;
  if (style & WS_CHILD) {
    w->parent = pw;
    // For a child the menu argument carries its identifier.
    w->id = LONG_PTR(reinterpret_cast<intptr_t>(menu));
    pw->children.insert(pw->children.begin(), w);
  } else {
    // Owners are top-level windows: if a child is passed as the parent, the window that contains
    // it becomes the owner.
    w->owner = pw ? TopLevelOf(pw) : nullptr;
    m.topLevels.insert(m.topLevels.begin(), w);
    // The window was put at the very front; an ordinary one has to step back behind the top-most
    // band.
    if (!IsTopMost(w)) MoveToFront(w);
  }
  w->rect = Bounds(x, y, std::max(width, 0), std::max(height, 0));
  // Until WM_NCCALCSIZE has been answered the whole window counts as client area, so a WM_NCCREATE
  // handler finds a usable size.
  w->client = Bounds(0, 0, w->rect.Width(), w->rect.Height());
  // Must precede the first message, because handlers call back with this handle.
  m.wnds[w->handle] = w;
  HWND h = w->handle;

  TCreateStruct cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.x = x; cs.y = y; cs.cx = width; cs.cy = height;
  cs.style = style;
  // Borrowed pointers: they hold for the duration of this call, so a handler has to copy what it
  // wants to keep.
  cs.lpszName = windowName.c_str();
  cs.lpszClass = className.c_str();
  cs.dwExStyle = exStyle;
  // An answer of 0 here, or of -1 to WM_CREATE below, refuses the window; it is then destroyed in
  // the regular way, with its messages.
  if (!Send(w, WM_NCCREATE, 0, LPARAM(&cs))) {
    if (FindWnd(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!FindWnd(h)) return nullptr;
  RecalcNonClient(w);
  if (!FindWnd(h)) return nullptr;
  if (Send(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
    if (FindWnd(h)) DestroyWindow(h);
    return nullptr;
  }
  if (!(w = FindWnd(h))) return nullptr;
  w->created = true;
  // WM_SIZE reports the client size and WM_MOVE the position of the client area, not the size and
  // corner of the window.
  Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.Width(), w->client.Height()));
  if (!(w = FindWnd(h))) return nullptr;
  Send(w, WM_MOVE, 0, MAKELPARAM(w->rect.Left + w->client.Left, w->rect.Top + w->client.Top));
  if (!(w = FindWnd(h))) return nullptr;
  if (w->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(w->id)), HandleToLParam(h));
  if (!(w = FindWnd(h))) return nullptr;
  // A child is shown without activating anything; a top-level window is activated as well.
  if (style & WS_VISIBLE) ShowWindow(h, w->IsChild() ? SW_SHOWNA : SW_SHOW);
  return FindWnd(h) ? h : nullptr;
}

bool DestroyWindow(HWND wnd) {
  auto& m = M();
  TWnd* w = FindWnd(wnd);
  // A handler may call DestroyWindow again for the same window; the flag makes the inner call
  // return at once.
  if (!w || w->destroying) return false;
  TDepth depth;
  w->destroying = true;
  // Owned top-level windows go first.
  if (!w->IsChild()) {
    // Handles are collected first, because each destruction edits topLevels and may take other
    // windows of the list along; a handle already gone then just answers false.
    std::vector<HWND> owned;
    for (TWnd* t : m.topLevels)
      if (t->owner == w) owned.push_back(t->handle);
    for (HWND o : owned) DestroyWindow(o);
  }
  // the focus leaves first, so hiding does not hand it to the parent
  if (m.focus && (m.focus == wnd || IsChild(wnd, m.focus))) {
    HWND f = m.focus;
    // Cleared before the message, so GetFocus no longer names this window while the handler runs.
    m.focus = nullptr;
    Send(f, WM_KILLFOCUS, 0, 0);
  }
  // Hiding goes through SetWindowPos, which has the parent's uncovered area repainted and the
  // display window hidden.
  if (FindWnd(wnd) && (w->style & WS_VISIBLE))
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ReleaseCaptureOf(w);
  // The hide above may have passed the activation on already. This is for a window that is active
  // still, for instance one that was not visible.
  if (m.active == wnd) {
    // activation passes to the owner, or the next visible top-level window
    HWND next = nullptr;
    if (w->owner && (w->owner->style & WS_VISIBLE) && !(w->owner->style & WS_DISABLED)) next = w->owner->handle;
    for (TWnd* t : m.topLevels)
      if (!next && t != w && !t->hidden && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) && !t->destroying &&
          !(t->exStyle & WS_EX_NOACTIVATE))
        next = t->handle;
    if (next) SetActiveWindow(next);
    else {
      // Nobody can take over, so the window is told itself what ActivateWindow would have told it.
      Send(w, WM_NCACTIVATE, FALSE, 0);
      Send(w, WM_ACTIVATE, WA_INACTIVE, 0);
      m.active = nullptr;
    }
  }
  if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(w->id)), HandleToLParam(wnd));
  // WM_DESTROY to the window, then to its children; WM_NCDESTROY children first.
  std::function<void(TWnd*)> destroyMsgs = [&](TWnd* x) {
    // Parents hear WM_DESTROY before their children. Children are collected by handle after the
    // parent's handler has run, since it may have destroyed some of them itself.
    HWND xh = x->handle;
    // Marks children too, so that SetFocus refuses them and DestroyWindow does not start on them a
    // second time.
    x->destroying = true;
    Send(x, WM_DESTROY);
    x = FindWnd(xh);
    if (!x) return;
    std::vector<HWND> kids;
    for (TWnd* c : x->children) kids.push_back(c->handle);
    for (HWND k : kids)
      if (TWnd* c = FindWnd(k)) destroyMsgs(c);
  };
  destroyMsgs(w);
  std::function<void(TWnd*)> finish = [&](TWnd* x) {
    // A copy, as each inner finish removes its window from x->children.
    std::vector<TWnd*> kids = x->children;
    for (TWnd* c : kids) finish(c);
    HWND xh = x->handle;
    // The handle is still valid during this message; it stops working at the erase from wnds
    // below.
    Send(x, WM_NCDESTROY);
    // From here on every place that remembers the handle lets go of it, since zombies are no
    // longer found by FindWnd.
    if (m.focus == xh) m.focus = nullptr;
    if (m.capture == xh) m.capture = nullptr;
    if (m.trackLeave == xh) m.trackLeave = nullptr;
    if (m.dblWnd == xh) m.dblWnd = nullptr;
    if (m.active == xh) m.active = nullptr;
    auto& sib = SiblingsOf(x);
    auto it = std::find(sib.begin(), sib.end(), x);
    if (it != sib.end()) sib.erase(it);
    // Other windows may still name x as their owner; the pointer would dangle once x is deleted.
    for (TWnd* t : m.topLevels)
      if (t->owner == x) t->owner = nullptr;
    x->children.clear();
    CaretWindowDestroyed(xh);
    m.wnds.erase(xh);
    QueueWindowDestroyed(xh);
    PaintWindowDestroyed(x);
    // The display window goes at once, while the TWnd itself waits until no guard is alive.
    x->backend.reset();
    m.zombies.push_back(x);
  };
  finish(w);
  return true;
}

bool IsWindow(HWND wnd) { return FindWnd(wnd) != nullptr; }

bool IsWindowVisible(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  return w && IsVisibleChain(w);
}

bool IsWindowEnabled(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  return w && !(w->style & WS_DISABLED);
}

bool EnableWindow(HWND wnd, bool enable) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // Nothing changes and no WM_ENABLE is sent when the state is already as asked. The result is
  // whether the window was disabled before, not whether the call succeeded.
  if (wasDisabled == !enable) return wasDisabled;
  TDepth depth;
  if (!enable) {
    // Focus and capture leave before the style bit is set, so their handlers still see the window
    // enabled. Enabling it again does not bring them back.
    if (M().focus && (M().focus == wnd || IsChild(wnd, M().focus))) SetFocus(nullptr);
    ReleaseCaptureOf(w);
    w->style |= WS_DISABLED;
  } else {
    w->style &= ~WS_DISABLED;
  }
  if ((w = FindWnd(wnd))) Send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// True at any depth, but a window is not its own child, and an owned window is not a child of its
// owner.
bool IsChild(HWND parent, HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w || !parent) return false;
  while (w->IsChild()) {
    w = w->parent;
    if (w->handle == parent) return true;
  }
  return false;
}

bool IsIconic(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  return w && (w->style & WS_MINIMIZE);
}

bool IsZoomed(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  return w && (w->style & WS_MAXIMIZE);
}

HWND GetParent(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  // A child answers with its parent, a top-level window with its owner; GetAncestor with GA_PARENT
  // ignores owners.
  if (w->IsChild()) return w->parent->handle;
  return w->owner ? w->owner->handle : nullptr;
}

HWND GetAncestor(HWND wnd, UINT flags) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->IsChild() ? w->parent->handle : nullptr;
    case GA_ROOT: return TopLevelOf(w)->handle;
    default: {
      // Other flags end here: climbs to the top-level window, then along its owners to the last
      // one.
      TWnd* t = TopLevelOf(w);
      while (t->owner) t = t->owner;
      return t->handle;
    }
  }
}

HWND SetParent(HWND wnd, HWND newParent) {
  auto& m = M();
  TWnd* w = FindWnd(wnd);
  TWnd* np = FindWnd(newParent);
  // Refuses a window as its own parent or inside its own descendant, which would turn the tree
  // into a loop.
  if (!w || (newParent && !np) || w == np || (np && IsChild(wnd, newParent))) return nullptr;
  TDepth depth;
  // Null for a window that was top-level, so a null result does not by itself mean failure.
  HWND old = w->IsChild() ? w->parent->handle : nullptr;
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (visible) {
    TWnd* top = TopLevelOf(w);
    if (w->IsChild()) {
      // The old place is invalidated while the window is still linked to its old parent; its
      // position could not be worked out afterwards.
      TPoint o = OriginInTopLevel(w);
      InvalidateScreenArea(top, Bounds(o.X, o.Y, w->rect.Width(), w->rect.Height()));
    }
  }
  ReleaseCaptureOf(w);
  auto& sib = SiblingsOf(w);
  // The window must leave its old list before style and parent change, because SiblingsOf chooses
  // the list by them.
  sib.erase(std::find(sib.begin(), sib.end(), w));
  if (np) {
    if (!w->IsChild()) {
      // Children are drawn within their top-level window and have no display window of their own.
      w->backend.reset();
      if (m.active == wnd) m.active = nullptr;
    }
    // IsChild tests both the style bit and the parent, so the two change together. The rectangle
    // keeps its numbers, which are now read relative to the new parent.
    w->style = (w->style & ~WS_POPUP) | WS_CHILD;
    w->parent = np;
    w->owner = nullptr;
    np->children.insert(np->children.begin(), w);
  } else {
    w->style = (w->style & ~WS_CHILD) | WS_POPUP;
    w->parent = nullptr;
    m.topLevels.insert(m.topLevels.begin(), w);
    if (!IsTopMost(w)) MoveToFront(w);
    if (visible) {
      // An invisible window gets its backend later, when SetWindowPos first shows it.
      w->backend = CreateBackend(w);
      if (w->backend) {
        w->backend->SetGeometry(w->rect);
        w->backend->SetVisible(true, false);
      }
    }
  }
  if (visible) InvalidateWindowArea(w, nullptr, true, true);
  return old;
}

HWND GetWindow(HWND wnd, UINT cmd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (cmd == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
  // Lists run front first, so GW_HWNDNEXT goes towards the back. The list contains w itself and is
  // therefore not empty.
  auto& sib = SiblingsOf(w);
  auto it = std::find(sib.begin(), sib.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front()->handle;
    case GW_HWNDLAST: return sib.back()->handle;
    case GW_HWNDNEXT: return (it + 1) == sib.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : (*(it - 1))->handle;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND wnd) {
  // Null stands for the desktop here: the frontmost top-level window is the answer, a hidden one
  // included.
  if (!wnd) return M().topLevels.empty() ? nullptr : M().topLevels.front()->handle;
  return GetWindow(wnd, GW_CHILD);
}

// There is no desktop window; null stands for the screen, as in MapWindowPoints.
HWND GetDesktopWindow() { return nullptr; }

LONG_PTR GetWindowLongPtr(HWND wnd, int index) {
  TWnd* w = FindWnd(wnd);
  if (!w) return 0;
  switch (index) {
    // Passing through int32_t keeps the sign of a 32-bit result: a style with the top bit set
    // comes back negative.
    case GWL_STYLE: return LONG_PTR(int32_t(w->style));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(w->exStyle));
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    case GWL_HWNDPARENT: return LONG_PTR(reinterpret_cast<intptr_t>(GetParent(wnd)));
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND wnd, int index, LONG_PTR value) {
  TWnd* w = FindWnd(wnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(wnd, index);
  switch (index) {
    case GWL_STYLE: {
      // These three bits mirror real state, namely visibility and the place in the tree, which
      // change through ShowWindow, SetWindowPos and SetParent. Storing a style without WS_VISIBLE
      // does not hide a window.
      DWORD keep = w->style & (WS_VISIBLE | WS_CHILD | WS_POPUP);
      w->style = (DWORD(value) & ~(WS_VISIBLE | WS_CHILD | WS_POPUP)) | keep;
      break;
    }
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWL_USERDATA: w->userData = value; break;
    case GWL_ID: w->id = value; break;
    case GWL_HWNDPARENT:
      // Sets the owner of a top-level window, or clears it when the handle finds nothing. A child
      // keeps its parent; SetParent is the way to change that.
      if (!w->IsChild()) {
        TWnd* o = FindWnd(reinterpret_cast<HWND>(value));
        w->owner = o ? TopLevelOf(o) : nullptr;
      }
      break;
    default: break;
  }
  return old;
}

WNDPROC SetWindowProc(HWND wnd, WNDPROC proc) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  WNDPROC old = w->proc;
  w->proc = std::move(proc);
  // A window without a procedure of its own answers with DefWindowProc, so whoever replaces the
  // procedure can pass messages on to the result without testing it.
  return old ? old : WNDPROC(DefWindowProc);
}

WNDPROC GetWindowProc(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  return w->proc ? w->proc : WNDPROC(DefWindowProc);
}

String GetWindowText(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return String();
  // The text is asked for by message, so a window that keeps its text elsewhere can answer for
  // itself.
  LRESULT len = SendMessage(wnd, WM_GETTEXTLENGTH, 0, 0);
  // One more than the length leaves room for the terminating zero.
  String buf(size_t(std::max<LRESULT>(len, 0)) + 1, '\0');
  LRESULT n = SendMessage(wnd, WM_GETTEXT, buf.size(), LPARAM(buf.data()));
  // The handler decides what it returns; the clamp keeps a negative or too large count from giving
  // a wrong size.
  buf.resize(size_t(std::clamp<LRESULT>(n, 0, LRESULT(buf.size()))));
  return buf;
}

bool SetWindowText(HWND wnd, const String& text) {
  if (!FindWnd(wnd)) return false;
  return SendMessage(wnd, WM_SETTEXT, 0, LPARAM(text.c_str())) != 0;
}

bool SetProp(HWND wnd, const String& name, void* value) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  // Replaces a value already stored under the name. The map holds bare pointers, so what they
  // point to remains the caller's to free.
  w->props[Upper(name)] = value;
  return true;
}

void* GetProp(HWND wnd, const String& name) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  auto it = w->props.find(Upper(name));
  // Null for a missing name and for a stored null alike.
  return it == w->props.end() ? nullptr : it->second;
}

void* RemoveProp(HWND wnd, const String& name) {
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  auto it = w->props.find(Upper(name));
  if (it == w->props.end()) return nullptr;
  void* v = it->second;
  w->props.erase(it);
  return v;
}

bool EnumWindows(const WNDENUMPROC& proc) {
  // Works on a snapshot of handles, because the callback may create, destroy or reorder windows:
  // those destroyed meanwhile are skipped, new ones are not visited. The first false from the
  // callback ends the walk and is the result.
  std::vector<HWND> list;
  for (TWnd* t : M().topLevels)
    if (!t->hidden) list.push_back(t->handle);
  for (HWND h : list)
    if (FindWnd(h) && !proc(h)) return false;
  return true;
}

bool EnumChildWindows(HWND parent, const WNDENUMPROC& proc) {
  TWnd* p = FindWnd(parent);
  if (!p) return false;
  std::vector<HWND> list;
  // Depth first: each child is followed by its own descendants, siblings front first. The snapshot
  // protects the walk as in EnumWindows.
  std::function<void(TWnd*)> collect = [&](TWnd* x) {
    for (TWnd* c : x->children) {
      list.push_back(c->handle);
      collect(c);
    }
  };
  collect(p);
  for (HWND h : list)
    if (FindWnd(h) && !proc(h)) return false;
  return true;
}

// ---------------------------------------------------------------- geometry

bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // Runs in a fixed order: ask the window, lay it out, change z-order and visibility, repair the
  // parent, update the display, invalidate, activate, report. Window pointers are looked up again
  // after handlers that may have destroyed the window.
  auto& m = M();
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  TDepth depth;
  bool visibleBefore = (w->style & WS_VISIBLE) != 0;
  // Showing a shown window or hiding a hidden one is no change; dropping the flag spares the
  // repaint and activation that go with it.
  if ((flags & SWP_SHOWWINDOW) && visibleBefore) flags &= ~SWP_SHOWWINDOW;
  if ((flags & SWP_HIDEWINDOW) && !visibleBefore) flags &= ~SWP_HIDEWINDOW;
  TWindowPos wp;
  wp.hwnd = wnd;
  wp.hwndInsertAfter = insertAfter;
  // Parts that stay as they are get their current values, so a WM_WINDOWPOSCHANGING handler sees
  // real numbers.
  wp.x = (flags & SWP_NOMOVE) ? w->rect.Left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.Top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->rect.Width() : cx;
  wp.cy = (flags & SWP_NOSIZE) ? w->rect.Height() : cy;
  wp.flags = flags;
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(w, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!(w = FindWnd(wnd))) return false;
  }
  // The handler may have changed the position, the size or the flags; those values count from here
  // on.
  flags = wp.flags;
  TRect oldRect = w->rect;
  TRect oldClient = w->client;
  TRect newRect = (flags & SWP_NOMOVE) ? Bounds(oldRect.Left, oldRect.Top, 0, 0) : Bounds(wp.x, wp.y, 0, 0);
  if (flags & SWP_NOSIZE) {
    newRect.Right = newRect.Left + oldRect.Width();
    newRect.Bottom = newRect.Top + oldRect.Height();
  } else {
    newRect.Right = newRect.Left + std::max(wp.cx, 0);
    newRect.Bottom = newRect.Top + std::max(wp.cy, 0);
  }
  bool moved = newRect.TopLeft() != oldRect.TopLeft();
  bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
  bool visible = (w->style & WS_VISIBLE) != 0;
  TWnd* top = TopLevelOf(w);
  // Taken before the rectangle changes, as the old place in the top-level window is needed later
  // for the repaint.
  TPoint oldOrigin = OriginInTopLevel(w);
  bool wasShown = visible && w->IsChild() && IsVisibleChain(w->parent);
  if (sized || moved || (flags & SWP_FRAMECHANGED)) {
    TNCCalcSizeParams p;
    // Goes in as new window, old window and old client rectangle in the parent's coordinates,
    // hence the shift of the last one. The first comes back as the new client rectangle.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    OffsetRect(p.rgrc[2], oldRect.Left, oldRect.Top);
    p.lppos = &wp;
    // Stored before the message, so a handler that asks for the window rectangle gets the new one.
    w->rect = newRect;
    Send(w, WM_NCCALCSIZE, TRUE, LPARAM(&p));
    if (!(w = FindWnd(wnd))) return false;
    TRect c = p.rgrc[0];
    OffsetRect(c, -newRect.Left, -newRect.Top);
    if (c.Right < c.Left) c.Right = c.Left;
    if (c.Bottom < c.Top) c.Bottom = c.Top;
    w->client = c;
  }
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) {
      // The bit must change before MoveToFront, which picks the band by it.
      if (!w->IsChild()) w->exStyle |= WS_EX_TOPMOST;
      MoveToFront(w);
    } else if (insertAfter == HWND_NOTOPMOST) {
      if (!w->IsChild()) w->exStyle &= ~WS_EX_TOPMOST;
      MoveToFront(w);
    } else if (insertAfter == HWND_TOP) {
      MoveToFront(w);
    } else if (insertAfter == HWND_BOTTOM) {
      MoveToBack(w);
    } else if (TWnd* after = FindWnd(insertAfter)) {
      MoveBehind(w, after);
    }
  }
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    // Inside a parent that is being destroyed the focus is not handed upwards.
    if (m.focus && (m.focus == wnd || IsChild(wnd, m.focus))) {
      // the focus leaves a window that is hidden
      if (w->IsChild() && !w->destroying && !w->parent->destroying) SetFocus(w->parent->handle);
    }
  }
  if (!(w = FindWnd(wnd))) return false;
  visible = (w->style & WS_VISIBLE) != 0;
  // The parent's area that the window leaves is repainted by what lies under it.
  if (wasShown && !(flags & SWP_NOREDRAW) && (moved || sized || !visible) && w->IsChild()) {
    // Only the part of the old place that the new one does not cover is invalidated: a child 100
    // wide moved 10 to the right uncovers a strip 10 wide. When it is hidden, the new rectangle is
    // empty and the whole old place counts.
    TRect oldTop = Bounds(oldOrigin.X, oldOrigin.Y, oldRect.Width(), oldRect.Height());
    TPoint no = OriginInTopLevel(w);
    TRect newTop = visible ? Bounds(no.X, no.Y, w->rect.Width(), w->rect.Height()) : TRect();
    for (const TRect& part : SubtractRect(oldTop, newTop)) InvalidateScreenArea(top, part);
  }
  if (!w->IsChild() && !w->hidden) {
    // The display window is made when the window is first shown.
    if (visible && !w->backend) w->backend = CreateBackend(w);
    if (w->backend) {
      // Geometry before visibility, so the window appears at its new place.
      if (moved || sized || (flags & SWP_SHOWWINDOW)) w->backend->SetGeometry(w->rect);
      if (sized) OnTopLevelResized(w);
      if (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        w->backend->SetVisible(visible, !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE));
      if (!(flags & SWP_NOZORDER) && !(flags & SWP_SHOWWINDOW)) w->backend->Raise();  // showing raises already
    }
  }
  if (visible && !(flags & SWP_NOREDRAW)) {
    // a top-level window keeps its pixels when it moves: its image moves with it
    if ((flags & SWP_SHOWWINDOW) || (moved && w->IsChild()) || (flags & SWP_FRAMECHANGED)) {
      // Everything is repainted, children and frame included.
      InvalidateWindowArea(w, nullptr, true, true);
      w->ncPaintNeeded = true;
      NotePaintPending(w);
    } else if (sized) {
      // The class can ask for a full repaint when the width or the height changes, which suits
      // contents that are centred or stretched.
      UINT cs = w->cls ? w->cls->wc.style : 0;
      bool all = ((cs & CS_HREDRAW) && newRect.Width() != oldRect.Width()) ||
                 ((cs & CS_VREDRAW) && newRect.Height() != oldRect.Height()) || (flags & SWP_NOCOPYBITS);
      w->ncPaintNeeded = true;
      NotePaintPending(w);
      // If the client area starts elsewhere in the window, the pixels kept no longer line up with
      // it.
      if (all || oldClient.TopLeft() != w->client.TopLeft()) {
        InvalidateWindowArea(w, nullptr, true, true);
      } else {
        // only what the larger client area uncovers
        HRGN grown = CreateRectRgn(0, 0, w->client.Width(), w->client.Height());
        // Growing from 100 by 50 to 120 by 50 leaves a strip 20 wide; shrinking leaves nothing and
        // invalidates nothing. Both regions belong to this function and are deleted here.
        HRGN old = CreateRectRgn(0, 0, oldClient.Width(), oldClient.Height());
        CombineRgn(grown, grown, old, RGN_DIFF);
        DeleteObject(old);
        if (RegionType(grown) != NULLREGION) InvalidateWindowArea(w, grown, true, true);
        DeleteObject(grown);
      }
    }
  }
  // Activation belongs to showing: a call that just moves, sizes or reorders the window does not
  // activate it.
  if (!(flags & SWP_NOACTIVATE) && (flags & SWP_SHOWWINDOW) && !w->IsChild() && !w->hidden &&
      !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & WS_DISABLED))
    SetActiveWindow(wnd);
  if (!(w = FindWnd(wnd))) return false;
  if (!(flags & SWP_HIDEWINDOW) || true) {
    // Reports the final rectangle, which may differ from the one asked for. WM_SIZE and WM_MOVE
    // are not sent from here.
    wp.x = w->rect.Left;
    wp.y = w->rect.Top;
    wp.cx = w->rect.Width();
    wp.cy = w->rect.Height();
    Send(w, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
  }
  if ((flags & SWP_HIDEWINDOW) && FindWnd(wnd) && m.active == wnd && !m.appActive) {
    // the application is losing (or has lost) the activation: hiding its window
    // must not take it back
    m.active = nullptr;
  } else if ((flags & SWP_HIDEWINDOW) && FindWnd(wnd) && m.active == wnd) {
    // a hidden active window passes the activation on
    TWnd* hw = FindWnd(wnd);
    HWND next = nullptr;
    // The owner comes first, then the frontmost window able to take the activation.
    if (hw->owner && (hw->owner->style & WS_VISIBLE)) next = hw->owner->handle;
    for (TWnd* t : m.topLevels)
      if (!next && t != hw && !t->hidden && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
          !(t->exStyle & WS_EX_NOACTIVATE))
        next = t->handle;
    if (next) SetActiveWindow(next);
  }
  return true;
}

bool MoveWindow(HWND wnd, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(wnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

bool ShowWindow(HWND wnd, int cmd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  TDepth depth;
  // The result is whether the window was visible before, not whether the call succeeded.
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  // WM_SHOWWINDOW announces a change, so it is not sent when the visibility stays the same.
  if (show != was) {
    Send(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = FindWnd(wnd))) return was;
  }
  UINT flags = SWP_NOSIZE | SWP_NOMOVE;
  if (!show) {
    flags |= SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE;
  } else {
    flags |= SWP_SHOWWINDOW;
    if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || w->IsChild())
      flags |= SWP_NOACTIVATE;
    if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE) flags |= SWP_NOZORDER;
    if (w->IsChild()) flags |= SWP_NOZORDER;
  }
  if (!w->IsChild()) {
    // maximised: the work area; restored: the rectangle from before; minimised: the display's
    if ((cmd == SW_MAXIMIZE || cmd == SW_SHOWMAXIMIZED) && !(w->style & WS_MAXIMIZE)) {
      // Saved on the way into the maximised state and not when already maximised; otherwise the
      // work area would overwrite the rectangle to restore.
      w->normalRect = w->rect;
      w->style |= WS_MAXIMIZE;
      TRect wa = LayoutWorkArea(0);
      // Sized before it is shown, so that it appears at its final size.
      SetWindowPos(wnd, nullptr, wa.Left, wa.Top, wa.Width(), wa.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      if (!(w = FindWnd(wnd))) return was;
    } else if ((cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) && (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) {
      bool wasMax = (w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE);
      w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
      if (w->backend) w->backend->SetMinimized(false);
      if (wasMax && !w->normalRect.IsEmpty()) {
        TRect n = w->normalRect;
        SetWindowPos(wnd, nullptr, n.Left, n.Top, n.Width(), n.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        if (!(w = FindWnd(wnd))) return was;
      }
    } else if ((cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) &&
               !(w->style & WS_MINIMIZE)) {
      w->style |= WS_MINIMIZE;
      if (w->backend) w->backend->SetMinimized(true);
      // A minimised window keeps WS_VISIBLE, and this branch returns before the show step below.
      Send(w, WM_SIZE, SIZE_MINIMIZED, 0);
      if (!(w = FindWnd(wnd))) return was;
      // Minimising the active window is treated like losing the activation to another application.
      if (M().active == wnd) InputAppDeactivated();
      return was;
    }
  }
  // Nothing would change, and without activation there is no reason to touch the z-order.
  if (show == was && (flags & SWP_NOACTIVATE)) return was;
  SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, flags);
  return was;
}

bool BringWindowToTop(HWND wnd) {
  // Without SWP_SHOWWINDOW this raises the window but neither shows nor activates it.
  return SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool GetWindowRect(HWND wnd, TRect& r) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  r = ScreenRectOf(w);
  return true;
}

bool GetClientRect(HWND wnd, TRect& r) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  r = TRect(0, 0, w->client.Width(), w->client.Height());
  return true;
}

int MapWindowPoints(HWND from, HWND to, TPoint* pts, int count) {
  // Client origins of the two windows in screen coordinates; null stands for the screen and stays
  // (0,0).
  TPoint a{0, 0}, b{0, 0};
  if (from) {
    TWnd* w = FindWnd(from);
    if (!w) return 0;
    TPoint o = ScreenOrigin(w);
    a = {o.X + w->client.Left, o.Y + w->client.Top};
  }
  if (to) {
    TWnd* w = FindWnd(to);
    if (!w) return 0;
    TPoint o = ScreenOrigin(w);
    b = {o.X + w->client.Left, o.Y + w->client.Top};
  }
  // From client origin (104,123) to (100,100) the points move by (4,23). The result packs that
  // offset into two signed 16-bit halves, so 0 means either no offset or an unknown window.
  int dx = a.X - b.X, dy = a.Y - b.Y;
  for (int i = 0; i < count; ++i) {
    pts[i].X += dx;
    pts[i].Y += dy;
  }
  return MAKELONG(Word(int16_t(dx)), Word(int16_t(dy)));
}

int MapWindowPoints(HWND from, HWND to, TRect& r) {
  TPoint p[2] = {r.TopLeft(), r.BottomRight()};
  int res = MapWindowPoints(from, to, p, 2);
  r = TRect(p[0].X, p[0].Y, p[1].X, p[1].Y);
  return res;
}

bool ClientToScreen(HWND wnd, TPoint& p) {
  // Checked here because a result of 0 from MapWindowPoints does not tell failure from a zero
  // offset.
  if (!FindWnd(wnd)) return false;
  MapWindowPoints(wnd, nullptr, &p, 1);
  return true;
}

bool ScreenToClient(HWND wnd, TPoint& p) {
  if (!FindWnd(wnd)) return false;
  MapWindowPoints(nullptr, wnd, &p, 1);
  return true;
}

HWND WindowFromPoint(TPoint screen) {
  // Sends WM_NCHITTEST, so window handlers may run. Unlike mouse routing it looks inside disabled
  // top-level windows too.
  TWnd* w = HitWindowAt(screen, false, nullptr);
  return w ? w->handle : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, TPoint client) {
  TWnd* p = FindWnd(parent);
  if (!p) return nullptr;
  // Looks at direct children, invisible and disabled ones included. If none contains the point,
  // the answer is the parent itself inside its client area and null outside.
  for (TWnd* c : p->children)
    if (InShape(c, {client.X - c->rect.Left, client.Y - c->rect.Top})) return c->handle;
  TRect cr(0, 0, p->client.Width(), p->client.Height());
  return cr.Contains(client) ? parent : nullptr;
}

int SetWindowRgn(HWND wnd, HRGN rgn, bool redraw) {
  TWnd* w = FindWnd(wnd);
  if (!w) return 0;
  TWnd* top = TopLevelOf(w);
  bool visible = IsVisibleChain(w);
  if (visible && w->IsChild()) {
    TPoint o = OriginInTopLevel(w);
    // The old shape's area is invalidated first, since the new shape may uncover parts of the
    // parent.
    InvalidateScreenArea(top, Bounds(o.X, o.Y, w->rect.Width(), w->rect.Height()));
  }
  if (w->region) DeleteObject(w->region);
  // The window takes ownership of the region and deletes it later, so the caller must not. Null
  // removes the shape.
  w->region = rgn;
  if (!w->IsChild() && w->backend) w->backend->SetGeometry(w->rect);
  if (visible && redraw) {
    InvalidateWindowArea(w, nullptr, true, true);
    w->ncPaintNeeded = true;
    NotePaintPending(w);
  }
  return 1;
}

int GetWindowRgn(HWND wnd, HRGN rgn) {
  TWnd* w = FindWnd(wnd);
  if (!w || !w->region || !rgn) return ERROR;
  // Copies into the caller's region; the window keeps its own.
  return CombineRgn(rgn, w->region, nullptr, RGN_COPY);
}

// ---------------------------------------------------------------- focus and activation

HWND GetFocus() { return M().focus; }
HWND GetActiveWindow() { return M().active; }
HWND GetForegroundWindow() { return M().appActive ? M().active : nullptr; }
HWND GetCapture() { return M().capture; }

HWND SetFocus(HWND wnd) {
  auto& m = M();
  HWND old = m.focus;
  TDepth depth;
  if (!wnd) {
    if (old) {
      // Cleared before the message, so a handler calling GetFocus finds none.
      m.focus = nullptr;
      Send(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  TWnd* w = FindWnd(wnd);
  if (!w || w->destroying) return nullptr;
  if (wnd == old) return old;
  // Focus lives in the active top-level window: activate it first.
  TWnd* top = TopLevelOf(w);
  // Activation runs handlers that may move the focus themselves. The old focus is therefore read
  // again, and there is nothing left to do if wnd already has it.
  if (top->handle != m.active && !top->hidden) {
    SetActiveWindow(top->handle);
    if (!FindWnd(wnd)) return nullptr;
    old = m.focus;
    if (old == wnd) return old;
  }
  if (old && FindWnd(old)) {
    // During this message GetFocus still names the old window; the new one becomes the focus after
    // it.
    Send(old, WM_KILLFOCUS, HandleToWParam(wnd), 0);
    if (!FindWnd(wnd)) return nullptr;
  }
  m.focus = wnd;
  Send(wnd, WM_SETFOCUS, HandleToWParam(FindWnd(old) ? old : nullptr), 0);
  return old;
}

namespace qmgui {
void ActivateWindow(HWND wnd, int how) {
  auto& m = M();
  HWND old = m.active;
  // Being the active window is not enough to return early: the application must hold the
  // activation too, otherwise the messages and the display call below are still due.
  if (old == wnd && m.appActive) return;
  TDepth depth;
  if (old && FindWnd(old) && old != wnd) {
    // The outgoing window hears of the change before the incoming one, while it is still the
    // active window.
    Send(old, WM_NCACTIVATE, FALSE, HandleToLParam(wnd));
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), HandleToLParam(wnd));
  }
  if (!m.appActive) {
    m.appActive = true;
    // Sent over a snapshot of handles, as a handler may destroy or reorder windows. Hidden windows
    // are told as well.
    std::vector<HWND> tops;
    for (TWnd* t : m.topLevels) tops.push_back(t->handle);
    for (HWND t : tops) Send(t, WM_ACTIVATEAPP, TRUE, 0);
  }
  TWnd* w = FindWnd(wnd);
  if (!w) return;
  m.active = wnd;
  if (!(w->exStyle & WS_EX_TOPMOST) || true) {
    MoveToFront(w);
    if (w->backend) {
      w->backend->Raise();
      w->backend->Activate();
    }
  }
  Send(w, WM_NCACTIVATE, TRUE, HandleToLParam(old));
  if (!FindWnd(wnd)) return;
  Send(wnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(wnd)), HandleToLParam(FindWnd(old) ? old : nullptr));
}
}  // namespace qmgui

HWND SetActiveWindow(HWND wnd) {
  HWND old = M().active;
  TWnd* w = FindWnd(wnd);
  // A child stands for its top-level window. A hidden window cannot be active, so the call changes
  // nothing for it. The result is the previously active window, which may be null although the
  // call succeeded.
  if (!w) return nullptr;
  w = TopLevelOf(w);
  if (w->hidden) return old;
  ActivateWindow(w->handle, WA_ACTIVE);
  return old;
}

bool SetForegroundWindow(HWND wnd) {
  if (IsForeignWindow(wnd)) return RaiseForeignWindow(wnd);  // its owner raises it
  // The second test covers a success that had no previously active window to return.
  return SetActiveWindow(wnd) != nullptr || GetActiveWindow() == wnd;
}

HWND SetCapture(HWND wnd) {
  auto& m = M();
  HWND old = m.capture;
  if (!FindWnd(wnd)) return old;
  // Set before the old window is told, so GetCapture in its handler names the new one.
  m.capture = wnd;
  if (old && old != wnd && FindWnd(old)) Send(old, WM_CAPTURECHANGED, 0, HandleToLParam(wnd));
  return old;
}

bool ReleaseCapture() {
  auto& m = M();
  HWND old = m.capture;
  if (!old) return true;
  // Cleared first: a handler of WM_CAPTURECHANGED that calls ReleaseCapture again finds nothing to
  // release.
  m.capture = nullptr;
  if (FindWnd(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

bool TrackMouseEvent(TTrackMouseEvent& tme) {
  auto& m = M();
  if (tme.dwFlags & TME_CANCEL) {
    if (m.trackLeave == tme.hwndTrack) m.trackLeave = nullptr;
    return true;
  }
  if (!(tme.dwFlags & TME_LEAVE) || !FindWnd(tme.hwndTrack)) return false;
  // The pointer is already elsewhere, so no later move would end the tracking; the message is
  // posted at once instead.
  if (HitWindowAt(m.cursor, true, nullptr) != FindWnd(tme.hwndTrack)) {
    PostMessage(tme.hwndTrack, WM_MOUSELEAVE, 0, 0);
    return true;
  }
  // There is one slot, so a request from another window replaces the earlier one.
  m.trackLeave = tme.hwndTrack;
  return true;
}

// ---------------------------------------------------------------- input

namespace {
// Stamps the input with the key state and time of its arrival, as it may be routed much later.
// Buttons and keys update asyncKeys before coming here, so a left press carries MK_LBUTTON and its
// release does not.
void Enqueue(TRawInput& in) {
  auto& m = M();
  in.mk = MouseKeys();
  in.alt = (m.asyncKeys[VK_MENU] & 0x80) != 0;
  in.ctrl = (m.asyncKeys[VK_CONTROL] & 0x80) != 0;
  in.time = GetWindowSystemTicks();
  EnqueueInput(in);
}
}  // namespace

void InputMouseMove(int x, int y) {
  auto& m = M();
  m.cursor = {x, y};
  TRawInput in;
  in.kind = TRawInput::Move;
  in.pt = m.cursor;
  Enqueue(in);
}

void InputMouseButton(TInputButton button, bool down) {
  auto& m = M();
  static const Word vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  // button must be 0, 1 or 2, as it indexes vk here and the message tables in RouteInput.
  SetKeyBit(m.asyncKeys, vk[button], down);
  TRawInput in;
  in.kind = TRawInput::Button;
  in.pt = m.cursor;
  in.button = button;
  in.down = down;
  Enqueue(in);
}

void InputMouseWheel(int delta, bool horizontal) {
  TRawInput in;
  in.kind = TRawInput::Wheel;
  in.pt = M().cursor;
  in.delta = delta;
  // A wheel has no button, so the field takes the MK_ flags; RouteInput puts them in the low word
  // of wParam.
  in.button = int(MouseKeys());
  in.horizontal = horizontal;
  Enqueue(in);
}

void InputKey(Word vk, bool down, const String& text) {
  auto& m = M();
  // Read before SetKeyBit changes it: this is what tells an automatic repeat from a first press.
  bool wasDown = (m.asyncKeys[vk & 0xFF] & 0x80) != 0;
  SetKeyBit(m.asyncKeys, Word(vk & 0xFF), down);
  TRawInput in;
  in.kind = TRawInput::Key;
  in.pt = m.cursor;
  in.vk = vk;
  in.down = down;
  in.delta = wasDown && down ? 1 : 0;
  in.text = text;
  Enqueue(in);
}

void InputKeyStroke(Word vk, std::vector<Word> modifiers) {
  // Modifiers go down in the given order and come up in reverse: Ctrl and Shift with A gives Ctrl,
  // Shift, A down, then A, Shift, Ctrl up.
  for (Word mod : modifiers) InputKey(mod, true);
  InputKey(vk, true);
  InputKey(vk, false);
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) InputKey(*it, false);
}

void InputText(const String& text) {
  // One Char input per code point, without key presses around it; delta carries the code.
  for (char32_t c : Utf8ToUtf32(text)) {
    TRawInput in;
    in.kind = TRawInput::Char;
    in.delta = int(c);
    in.pt = M().cursor;
    Enqueue(in);
  }
}

// Acts at once instead of through the queue. The active window cancels its modes and is
// deactivated first, then the capture goes, then every top-level window hears WM_ACTIVATEAPP, and
// the focus is dropped last.
void InputAppDeactivated() {
  auto& m = M();
  if (!m.appActive) return;
  TDepth depth;
  HWND act = m.active;
  if (act && FindWnd(act)) {
    Send(act, WM_CANCELMODE, 0, 0);
    Send(act, WM_NCACTIVATE, FALSE, 0);
    Send(act, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  if (m.capture) ReleaseCapture();
  m.appActive = false;
  std::vector<HWND> tops;
  for (TWnd* t : m.topLevels) tops.push_back(t->handle);
  for (HWND t : tops) Send(t, WM_ACTIVATEAPP, FALSE, 0);
  // Looked at again here, because the handlers above may have moved the focus or destroyed its
  // window.
  if (m.focus && FindWnd(m.focus)) {
    HWND f = m.focus;
    Send(f, WM_KILLFOCUS, 0, 0);
  }
  m.focus = nullptr;
  m.active = nullptr;
}

namespace {
// The frontmost shown, enabled window owned (directly or through others) by
// top: the modal window that keeps top disabled.
TWnd* EnabledOwnedPopup(TWnd* top) {
  for (TWnd* t : TopLevels()) {
    if (t == top || t->hidden || (t->style & WS_DISABLED)) continue;
    // Follows the whole chain of owners, so a dialog opened from another dialog is found for the
    // main window too.
    for (TWnd* o = t->owner; o; o = o->owner)
      if (o == top) return t;
  }
  return nullptr;
}
}  // namespace

void InputAppActivated(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return;
  TWnd* top = TopLevelOf(w);
  // The display gives the focus to whatever window is clicked, one under a
  // modal window included; that window takes no input, so the modal window
  // takes the activation and the display's focus back.
  if (top->style & WS_DISABLED) {
    TWnd* popup = EnabledOwnedPopup(top);
    if (!popup) return;
    // ActivateWindow would return early for a window that is active already, so the display is
    // asked directly to give it back the front and the keyboard.
    if (M().active == popup->handle && M().appActive) {
      if (popup->backend) {
        popup->backend->Raise();
        popup->backend->Activate();
      }
      return;
    }
    top = popup;
  }
  ActivateWindow(top->handle, WA_ACTIVE);
}

bool GetCursorPos(TPoint& p) {
  p = M().cursor;
  return true;
}

bool SetCursorPos(int x, int y) {
  // The display moves the real pointer, and the input below makes the window under it see a mouse
  // move as well.
  DisplayMovePointer({x, y});
  InputMouseMove(x, y);
  return true;
}

short GetKeyState(int vk) {
  BYTE b = M().keys[vk & 0xFF];
  // Down sets the top bit, which makes the result negative; the toggle stays in the lowest bit. A
  // stored 0x81 gives 0x8001.
  return short((b & 0x80 ? 0x8000 : 0) | (b & 0x01));
}

short GetAsyncKeyState(int vk) {
  BYTE b = M().asyncKeys[vk & 0xFF];
  // The state at this moment, which may be ahead of the message being handled. The toggle bit is
  // not reported.
  return short(b & 0x80 ? 0x8000 : 0);
}

UINT GetDoubleClickTime() { return M().dblClickTime; }
bool SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 milliseconds.
  M().dblClickTime = ms ? ms : 500;
  return true;
}

// The identifier itself serves as the handle; nothing is loaded, so there is nothing to free.
HCURSOR LoadCursor(HINSTANCE, int id) { return reinterpret_cast<HCURSOR>(intptr_t(id)); }
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = M().cursorShape;
  M().cursorShape = cursor;
  // The display is told on a change of shape, which matters because the cursor is set again with
  // nearly every mouse move.
  if (old != cursor) DisplayCursor(cursor);
  return old;
}
HCURSOR GetCursor() { return M().cursorShape; }
int ShowCursor(bool show) { return show ? ++M().cursorCount : --M().cursorCount; }

bool MessageBeep(UINT) {
  ++M().beeps;
  DisplayBeep();
  return true;
}
UINT GetMessageBeepCount() { return M().beeps; }

// ---------------------------------------------------------------- system tables and monitors

int GetSystemMetrics(int index) {
  InitMetrics();
  if (index < 0 || index >= SM_METRIC_COUNT) return 0;
  return M().metrics[index];
}

void SetSystemMetric(int index, int value) {
  InitMetrics();
  // Setting the same value again returns quietly and spares the broadcast and the repaint of every
  // window.
  if (index < 0 || index >= SM_METRIC_COUNT || M().metrics[index] == value) return;
  M().metrics[index] = value;
  // frames and scroll bars depend on the metrics: every window is told and redrawn
  BroadcastMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  RedrawAllWindows();
}

namespace {
// The changeable system parameters (SET action = GET action + 1 for all of
// these), with their classic values.
std::map<UINT, UINT>& Parameters() {
  static std::map<UINT, UINT> p = {
      {SPI_GETKEYBOARDSPEED, 31}, {SPI_GETKEYBOARDDELAY, 1}, {SPI_GETFONTSMOOTHING, 1},
      {SPI_GETMOUSEHOVERWIDTH, 4}, {SPI_GETMOUSEHOVERHEIGHT, 4}, {SPI_GETMOUSEHOVERTIME, 400},
      {SPI_GETWHEELSCROLLLINES, 3}, {SPI_GETWHEELSCROLLCHARS, 3}, {SPI_GETMENUANIMATION, 0},
      {SPI_GETCOMBOBOXANIMATION, 0}, {SPI_GETLISTBOXSMOOTHSCROLLING, 0}, {SPI_GETGRADIENTCAPTIONS, 1},
      {SPI_GETKEYBOARDCUES, 0}, {SPI_GETHOTTRACKING, 1}, {SPI_GETSELECTIONFADE, 0},
      {SPI_GETTOOLTIPANIMATION, 0}, {SPI_GETFLATMENU, 0}, {SPI_GETDROPSHADOW, 0},
      {SPI_GETFOCUSBORDERWIDTH, 1}, {SPI_GETFOCUSBORDERHEIGHT, 1}, {SPI_GETDRAGFULLWINDOWS, 1},
  };
  return p;
}
}  // namespace

bool SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni) {
  auto& p = Parameters();
  // Answered from the monitor layout and not kept in the table; pv must point to a TRect.
  if (action == SPI_GETWORKAREA) {
    if (!pv) return false;
    *static_cast<TRect*>(pv) = LayoutWorkArea(0);
    return true;
  }
  auto get = p.find(action);
  if (get != p.end()) {
    // Other values are written as a UINT, the on/off settings included, so pv must have room for
    // one.
    if (!pv) return false;
    *static_cast<UINT*>(pv) = get->second;
    return true;
  }
  // SET actions are odd and follow their GET action, except the one pair whose
  // SET action comes first
  if (!(action & 1)) return false;
  UINT getAction = action == SPI_SETDRAGFULLWINDOWS ? UINT(SPI_GETDRAGFULLWINDOWS) : action - 1;
  // The action just above SPI_GETDRAGFULLWINDOWS would reach it by the minus-one rule, yet is not
  // its SET action.
  if (getAction == SPI_GETDRAGFULLWINDOWS && action != SPI_SETDRAGFULLWINDOWS) return false;
  auto set = p.find(getAction);
  if (set == p.end()) return false;
  // the newer settings take their value in pv (a boolean, or a number for the
  // focus border), the older ones in param
  if (action >= 0x1000 && action < 0x2000) set->second = UINT(pv != nullptr);
  else if (action >= 0x2000) set->second = UINT(reinterpret_cast<uintptr_t>(pv));
  else set->second = param;
  // Windows hear of the change when the caller asks for it; the value is stored either way.
  if (winIni & SPIF_SENDCHANGE) BroadcastMessage(WM_SETTINGCHANGE, action, 0);
  return true;
}

namespace {
// Monitors are numbered from 1 (the primary one) in the display's order.
HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(intptr_t(index + 1)); }
// A null handle gives -1, which GetMonitorInfo refuses.
int MonitorIndex(HMONITOR m) { return int(reinterpret_cast<intptr_t>(m)) - 1; }

// Squared distance, 0 inside the rectangle. Right and bottom lie outside, hence the + 1: with
// Right at 100, X = 100 is 1 away and X = 103 is 4 away. 64 bits keep the squares from
// overflowing.
int64_t DistanceTo(const TRect& r, TPoint p) {
  int64_t dx = p.X < r.Left ? int64_t(r.Left) - p.X : p.X >= r.Right ? int64_t(p.X) - r.Right + 1 : 0;
  int64_t dy = p.Y < r.Top ? int64_t(r.Top) - p.Y : p.Y >= r.Bottom ? int64_t(p.Y) - r.Bottom + 1 : 0;
  return dx * dx + dy * dy;
}

HMONITOR Fallback(TPoint p, DWORD flags) {
  // Flags other than these two mean the nearest monitor; at equal distance the lower number wins.
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  int best = 0;
  int64_t bestD = INT64_MAX;
  for (int i = 0; i < LayoutMonitorCount(); ++i) {
    int64_t d = DistanceTo(LayoutMonitorRect(i), p);
    if (d < bestD) { bestD = d; best = i; }
  }
  return MonitorHandle(best);
}
}  // namespace

HMONITOR MonitorFromPoint(TPoint p, DWORD flags) {
  for (int i = 0; i < LayoutMonitorCount(); ++i)
    if (LayoutMonitorRect(i).Contains(p)) return MonitorHandle(i);
  return Fallback(p, flags);
}

HMONITOR MonitorFromRect(const TRect& r, DWORD flags) {
  // The monitor with the largest overlap wins, the lower number on a tie. A rectangle that touches
  // none is judged by its centre.
  int best = -1, bestArea = 0;
  for (int i = 0; i < LayoutMonitorCount(); ++i) {
    TRect x;
    if (IntersectRect(x, LayoutMonitorRect(i), r) && x.Width() * x.Height() > bestArea) {
      bestArea = x.Width() * x.Height();
      best = i;
    }
  }
  if (best >= 0) return MonitorHandle(best);
  return Fallback({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, flags);
}

HMONITOR MonitorFromWindow(HWND wnd, DWORD flags) {
  TRect r;
  // For an unknown window the primary monitor stands in, unless the caller asked for null.
  if (!GetWindowRect(wnd, r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  return MonitorFromRect(r, flags);
}

bool GetMonitorInfo(HMONITOR mon, TMonitorInfo& info) {
  int i = MonitorIndex(mon);
  if (i < 0 || i >= LayoutMonitorCount()) return false;
  info.rcMonitor = LayoutMonitorRect(i);
  info.rcWork = LayoutWorkArea(i);
  // The flag value 1 marks the primary monitor, the one at index 0.
  info.dwFlags = i == 0 ? 1 : 0;
  return true;
}

void SetTestMonitorLayout(const std::vector<TMonitorInfo>& monitors) {
  TestMonitors() = monitors;
  auto& m = M();
  // If the metrics have not been filled yet, InitMetrics will read the new layout itself.
  if (m.metricsInit) ApplyScreenMetrics(m.metrics);
}

int GetMonitorCount() { return LayoutMonitorCount(); }

bool EnumDisplayMonitors(const MONITORENUMPROC& proc) {
  for (int i = 0; i < LayoutMonitorCount(); ++i)
    if (!proc(MonitorHandle(i))) return false;
  return true;
}
