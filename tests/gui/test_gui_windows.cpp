// The window manager: geometry sequence, focus, activation, popups, capture,
// mouse routing, double clicks, regions, scroll bars, destruction.
#include "test_gui_support.h"

using namespace guitest;

namespace {
class WindowTest : public GuiTest {};

std::vector<TLogged> EntriesOf(std::initializer_list<UINT> msgs) {
  std::vector<TLogged> out;
  for (auto& e : Log())
    for (UINT m : msgs)
      if (e.msg == m) out.push_back(e);
  return out;
}
}  // namespace

TEST_F(WindowTest, SetWindowPosOnAHiddenChildSendsTheWholeSequenceBeforeItReturns) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 50, 40, WS_BORDER);
  ShowWindow(child, SW_HIDE);
  Pump();
  ClearLog();
  TSize seenSize;
  OnMessage(child, WM_SIZE, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    seenSize = {LOWORD(uintptr_t(lp)), HIWORD(uintptr_t(lp))};
    return DefWindowProc(w, m, wp, lp);
  });
  SetWindowPos(child, nullptr, 20, 30, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(LoggedMessages(child, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(seenSize, (TSize{98, 78}));  // the border takes one pixel on each side
  TRect r;
  GetClientRect(child, r);
  EXPECT_EQ(r, TRect(0, 0, 98, 78));
  GetWindowRect(child, r);
  EXPECT_EQ(r, TRect(20, 30, 120, 110));
  // showing and hiding run the sequence too
  ClearLog();
  ShowWindow(child, SW_SHOW);
  EXPECT_EQ(LoggedMessages(child, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
            (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTest, WindowPosChangingCanChangeTheOutcome) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 50, 40);
  OnMessage(child, WM_WINDOWPOSCHANGING, [](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
    auto* wp = reinterpret_cast<TWindowPos*>(lp);
    wp->cx = std::min(wp->cx, 60);
    return 0;
  });
  MoveWindow(child, 0, 0, 200, 20, true);
  TRect r;
  GetWindowRect(child, r);
  EXPECT_EQ(r, TRect(0, 0, 60, 20));
}

TEST_F(WindowTest, FocusMessagesNameTheOtherWindowAndAContainerCanPassTheFocusOn) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND other = MakeChild(top, 200, 10, 50, 20);
  HWND box = MakeChild(top, 10, 10, 150, 100);
  HWND inner = MakeChild(box, 5, 5, 100, 20);
  SetFocus(other);
  Pump();
  // the container hands the focus to its inner control and swallows the
  // kill-focus that goes to it
  int swallowed = 0;
  OnMessage(box, WM_SETFOCUS, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    SetFocus(inner);
    return 0;
  });
  OnMessage(box, WM_KILLFOCUS, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (IsChild(box, WParamToHWnd(wp))) {
      ++swallowed;
      return 0;
    }
    return DefWindowProc(w, m, wp, lp);
  });
  ClearLog();
  SetFocus(box);
  auto log = EntriesOf({WM_SETFOCUS, WM_KILLFOCUS});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].wnd == other && log[0].msg == WM_KILLFOCUS && WParamToHWnd(log[0].w) == box);
  EXPECT_TRUE(log[1].wnd == box && log[1].msg == WM_SETFOCUS && WParamToHWnd(log[1].w) == other);
  EXPECT_TRUE(log[2].wnd == box && log[2].msg == WM_KILLFOCUS && WParamToHWnd(log[2].w) == inner);
  EXPECT_TRUE(log[3].wnd == inner && log[3].msg == WM_SETFOCUS && WParamToHWnd(log[3].w) == box);
  EXPECT_EQ(swallowed, 1);
  EXPECT_EQ(GetFocus(), inner);
  // Tab and Shift+Tab reach the focused window as keys
  ClearLog();
  InputKeyStroke(VK_TAB);
  InputKeyStroke(VK_TAB, {VK_SHIFT});
  Pump();
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (auto& e : EntriesOf({WM_KEYDOWN}))
    if (e.wnd == inner) keys.push_back({e.msg, e.w});
  EXPECT_EQ(keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_TAB}, {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_TAB}}));
}

TEST_F(WindowTest, ActivationMessagesComeInTheOriginalOrder) {
  HWND a = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND b = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  SetActiveWindow(a);
  Pump();
  ClearLog();
  SetActiveWindow(b);
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& e : EntriesOf({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS}))
    got.push_back({e.wnd, e.msg});
  std::vector<std::pair<HWND, UINT>> expected = {{a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE},
                                                 {b, WM_ACTIVATE},   {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(GetActiveWindow(), b);
  TWindowInfo wi;
  GetWindowInfo(b, wi);
  EXPECT_EQ(wi.dwWindowStatus, WS_ACTIVECAPTION);
  // another application takes the activation
  ClearLog();
  InputAppDeactivated();
  got.clear();
  for (auto& e : EntriesOf({WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}))
    if (e.msg != WM_ACTIVATEAPP || e.w == FALSE) got.push_back({e.wnd, e.msg});
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], (std::pair<HWND, UINT>{b, WM_NCACTIVATE}));
  EXPECT_EQ(got[1], (std::pair<HWND, UINT>{b, WM_ACTIVATE}));
  EXPECT_EQ(got.back(), (std::pair<HWND, UINT>{b, WM_KILLFOCUS}));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  GetWindowInfo(b, wi);
  EXPECT_EQ(wi.dwWindowStatus, 0u);
}

// A drop-down popup that takes the activation: it keeps its owner's caption
// active, closes on a click elsewhere and when the application is left.
TEST_F(WindowTest, ActivatingPopupKeepsTheOwnerCaptionAndClosesWhenDeactivated) {
  HWND owner = MakeTop(0, 0, 300, 200, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  HWND button = MakeChild(owner, 250, 10, 20, 20);
  SetActiveWindow(owner);
  Pump();
  HWND popup = MakeTop(20, 60, 100, 80, WS_POPUP, WS_EX_TOPMOST, owner);
  bool popupOpen = false;
  int buttonDownsWhileOpen = 0;
  OnMessage(owner, WM_NCACTIVATE, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (!wp && popupOpen) return 1;  // keep looking active while the popup is up
    return DefWindowProc(w, m, wp, lp);
  });
  OnMessage(popup, WM_ACTIVATE, [&](HWND w, UINT, WPARAM wp, LPARAM) -> LRESULT {
    if (LOWORD(wp) == WA_INACTIVE) {
      popupOpen = false;
      ShowWindow(w, SW_HIDE);
    }
    return 0;
  });
  OnMessage(popup, WM_ACTIVATEAPP, [&](HWND w, UINT, WPARAM wp, LPARAM) -> LRESULT {
    if (!wp) {
      popupOpen = false;
      ShowWindow(w, SW_HIDE);
    }
    return 0;
  });
  OnMessage(button, WM_LBUTTONDOWN, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    if (popupOpen) ++buttonDownsWhileOpen;
    return 0;
  });
  auto open = [&] {
    popupOpen = true;
    ShowWindow(popup, SW_SHOW);
    Pump();
  };
  open();
  EXPECT_EQ(GetActiveWindow(), popup);
  TWindowInfo wi;
  GetWindowInfo(owner, wi);
  EXPECT_EQ(wi.dwWindowStatus, WS_ACTIVECAPTION);
  // a click on the owner's drop-down button: the popup is closed before the
  // button sees the press, so the button does not open it again
  InputMouseMove(260, 20 + GetSystemMetrics(SM_CYCAPTION));
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(buttonDownsWhileOpen, 0);
  EXPECT_EQ(LoggedMessages(button, {WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), owner);
  // leaving the application closes it as well
  open();
  InputAppDeactivated();
  EXPECT_FALSE(IsWindowVisible(popup));
}

// A popup that never takes the focus: clicks reach it, the focus stays put.
TEST_F(WindowTest, NonActivatingPopupLeavesFocusAndActivationAlone) {
  HWND owner = MakeTop(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
  HWND edit = MakeChild(owner, 10, 10, 100, 20);
  SetFocus(edit);
  HWND popup = MakeTop(20, 60, 100, 80, WS_POPUP, WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, owner);
  ShowWindow(popup, SW_SHOWNA);
  Pump();
  ClearLog();
  InputMouseMove(50, 100);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(LoggedMessages(popup, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(LoggedMessages(nullptr, {WM_ACTIVATE, WM_KILLFOCUS}).empty());
}

TEST_F(WindowTest, DoubleClicksOnlyForClassesThatAskForThem) {
  HWND top = MakeTop(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
  HWND dbl = MakeChild(top, 10, 10, 100, 50);
  HWND plain = MakeChild(top, 150, 10, 100, 50, 0, "QmTestNoDbl");
  auto clickTwice = [](int x, int y) {
    InputMouseMove(x, y);
    for (int i = 0; i < 2; ++i) {
      InputMouseButton(ibLeft, true);
      InputMouseButton(ibLeft, false);
    }
    Pump();
  };
  ClearLog();
  clickTwice(20, 20);
  clickTwice(160, 20);
  std::initializer_list<UINT> mouse = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
  EXPECT_EQ(LoggedMessages(dbl, mouse), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  EXPECT_EQ(LoggedMessages(plain, mouse), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // a third click starts over
  ClearLog();
  clickTwice(20, 20);
  EXPECT_EQ(LoggedMessages(dbl, mouse).front(), UINT(WM_LBUTTONDOWN));
}

TEST_F(WindowTest, CaptureRoutesTheMouseEverywhereAndLosingItEndsATrackingLoop) {
  HWND a = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(a, 10, 10, 50, 50);
  HWND b = MakeTop(300, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  InputMouseMove(20, 20);
  Pump();
  SetCapture(child);
  ClearLog();
  InputMouseMove(200, 50);   // outside every window
  InputMouseMove(350, 50);   // over another top-level window
  Pump();
  TPoint p;
  GetCursorPos(p);
  EXPECT_EQ(p, TPoint(350, 50));
  auto moves = EntriesOf({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].wnd, child);
  EXPECT_EQ(LParamToPoint(moves[0].l), TPoint(190, 40));
  EXPECT_EQ(moves[1].wnd, child);
  EXPECT_EQ(LParamToPoint(moves[1].l), TPoint(340, 40));
  EXPECT_TRUE(LoggedMessages(b, {WM_MOUSEMOVE}).empty());
  // a tracking loop ends when the capture goes elsewhere
  PostMessage(b, WM_USER + 1, 0, 0);
  OnMessage(b, WM_USER + 1, [&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    SetCapture(w);
    return 0;
  });
  int loops = 0;
  while (GetCapture() == child && loops < 1000) {
    ++loops;
    TMsg m;
    if (GetMessage(m, nullptr, 0, 0)) DispatchMessage(m);
  }
  EXPECT_EQ(GetCapture(), b);
  auto changed = EntriesOf({WM_CAPTURECHANGED});
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].wnd, child);
  EXPECT_EQ(LParamToHWnd(changed[0].l), b);
  ReleaseCapture();
}

TEST_F(WindowTest, CancelModeAndAppDeactivationReleaseTheCapture) {
  HWND a = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(a);
  SetCapture(a);
  InputAppDeactivated();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(LoggedMessages(a, {WM_CANCELMODE, WM_CAPTURECHANGED}), (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED}));
}

TEST_F(WindowTest, AClickInACornerCutOffByTheRegionReachesTheParent) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND round = MakeChild(top, 100, 100, 100, 100);
  SetWindowRgn(round, CreateEllipticRgn(0, 0, 100, 100), true);
  ClearLog();
  InputMouseMove(102, 102);  // corner: outside the ellipse
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  InputMouseMove(150, 150);  // centre
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  auto downs = EntriesOf({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].wnd, top);
  EXPECT_EQ(downs[1].wnd, round);
  EXPECT_EQ(WindowFromPoint({102, 102}), top);
  EXPECT_EQ(WindowFromPoint({150, 150}), round);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(round, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 50, 50));
  EXPECT_FALSE(PtInRegion(copy, 1, 1));
  DeleteObject(copy);
}

TEST_F(WindowTest, SetCursorAsksTheParentFirstWithTheHitCode) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 100, 100);
  ClearLog();
  InputMouseMove(50, 50);
  Pump();
  auto sc = EntriesOf({WM_SETCURSOR});
  ASSERT_EQ(sc.size(), 2u);
  EXPECT_EQ(sc[0].wnd, child);
  EXPECT_EQ(sc[1].wnd, top);
  EXPECT_EQ(WParamToHWnd(sc[1].w), child);
  EXPECT_EQ(int16_t(LOWORD(uintptr_t(sc[1].l))), HTCLIENT);
  EXPECT_EQ(HIWORD(uintptr_t(sc[1].l)), WM_MOUSEMOVE);
}

TEST_F(WindowTest, MouseLeaveIsPostedWhenTheMouseLeavesATrackedWindow) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 100, 100);
  InputMouseMove(50, 50);
  Pump();
  TTrackMouseEvent tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = child;
  TrackMouseEvent(tme);
  ClearLog();
  InputMouseMove(60, 60);
  Pump();
  EXPECT_TRUE(LoggedMessages(child, {WM_MOUSELEAVE}).empty());
  InputMouseMove(200, 200);
  Pump();
  EXPECT_EQ(LoggedMessages(child, {WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(WindowTest, TreeQueriesCoordinatesAndZOrder) {
  HWND top = MakeTop(100, 50, 300, 300, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND child = MakeChild(top, 10, 20, 100, 100);
  HWND grand = MakeChild(child, 5, 5, 30, 30);
  EXPECT_TRUE(IsChild(top, grand));
  EXPECT_FALSE(IsChild(grand, top));
  TPoint p{0, 0};
  ClientToScreen(grand, p);
  EXPECT_EQ(p, TPoint(100 + 1 + 10 + 5, 50 + 1 + 20 + 5));
  TRect r(0, 0, 10, 10);
  MapWindowPoints(grand, top, r);
  EXPECT_EQ(r, TRect(15, 25, 25, 35));
  ScreenToClient(child, p);
  EXPECT_EQ(p, TPoint(5, 5));
  // a later sibling is in front; HWND_BOTTOM puts it back
  HWND over = MakeChild(top, 0, 0, 50, 50);
  EXPECT_EQ(ChildWindowFromPoint(top, {15, 25}), over);
  SetWindowPos(over, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(ChildWindowFromPoint(top, {15, 25}), child);
  // top-most windows stay above the others
  HWND tm = MakeTop(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
  HWND normal = MakeTop(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  BringWindowToTop(normal);
  EXPECT_EQ(WindowFromPoint({10, 10}), tm);
  // a child detached from its parent becomes a top-level window
  SetParent(child, nullptr);
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_FALSE(IsChild(top, grand));
  EXPECT_TRUE(IsChild(child, grand));
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), child);
}

TEST_F(WindowTest, ScrollBarsLiveInTheNonClientArea) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND w = MakeChild(top, 10, 10, 200, 150, WS_VSCROLL | WS_HSCROLL);
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 95;
  SetScrollInfo(w, SB_VERT, si, true);
  si.nMax = 9;  // no scrolling needed: the horizontal bar goes
  si.nPos = 0;
  SetScrollInfo(w, SB_HORZ, si, true);
  TScrollInfo got;
  got.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, got));
  EXPECT_EQ(got.nPos, 90);  // clamped to max - page + 1
  EXPECT_EQ(got.nPage, 10u);
  EXPECT_EQ(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL, 0);
  TRect r;
  GetClientRect(w, r);
  EXPECT_EQ(r, TRect(0, 0, 200 - GetSystemMetrics(SM_CXVSCROLL), 150));
  TScrollBarInfo sbi;
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_VSCROLL, sbi));
  EXPECT_EQ(sbi.rcScrollBar, TRect(10 + 200 - 16, 10, 10 + 200, 10 + 150));
  EXPECT_GT(sbi.xyThumbTop, sbi.dxyLineButton);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(10 + 195, 50)), HTVSCROLL);
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_HSCROLL, sbi));
  EXPECT_EQ(sbi.rgstate[0], DWORD(STATE_SYSTEM_INVISIBLE));
}

// A control may destroy itself (and its parent) from one of its own handlers.
TEST_F(WindowTest, DestroyingAWindowInsideItsOwnHandlerIsSafe) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 100, 100);
  OnMessage(child, WM_LBUTTONDOWN, [&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    DestroyWindow(GetParent(w));
    EXPECT_FALSE(IsWindow(w));
    // the handler goes on after its window is gone
    SetWindowText(w, "gone");
    PostMessage(w, WM_USER, 0, 0);
    return 0;
  });
  InputMouseMove(50, 50);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(LoggedMessages(child, {WM_LBUTTONUP, WM_USER}).empty());
  // destruction messages: parent first, children after; NCDESTROY children first
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& e : EntriesOf({WM_DESTROY, WM_NCDESTROY})) order.push_back({e.wnd, e.msg});
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST_F(WindowTest, DisabledWindowsGetNoInputAndLoseFocus) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 100, 100);
  SetFocus(child);
  EnableWindow(child, false);
  EXPECT_NE(GetFocus(), child);
  ClearLog();
  InputMouseMove(50, 50);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_TRUE(LoggedMessages(child, {WM_LBUTTONDOWN}).empty());
  EXPECT_EQ(LoggedMessages(top, {WM_LBUTTONDOWN}).size(), 1u);
}

TEST_F(WindowTest, MonitorsAndWorkAreaComeFromTheDisplay) {
  ASSERT_GE(GetMonitorCount(), 1);
  TMonitorInfo mi;
  HMONITOR primary = MonitorFromPoint({-100000, -100000}, MONITOR_DEFAULTTOPRIMARY);
  ASSERT_TRUE(GetMonitorInfo(primary, mi));
  EXPECT_EQ(mi.dwFlags, 1u);
  EXPECT_EQ(mi.rcMonitor.Width(), GetSystemMetrics(SM_CXSCREEN));
  TRect wa;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
  EXPECT_EQ(wa, mi.rcWork);
  EXPECT_EQ(MonitorFromPoint({-100000, -100000}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint({-100000, -100000}, MONITOR_DEFAULTTONEAREST), primary);
  HWND top = MakeTop(10, 10, 100, 100, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(MonitorFromWindow(top, MONITOR_DEFAULTTONULL), primary);
  int seen = 0;
  EnumDisplayMonitors([&](HMONITOR) { return ++seen > 0; });
  EXPECT_EQ(seen, GetSystemMetrics(SM_CMONITORS));
}

TEST_F(WindowTest, PressingTheNonClientScrollBarSendsScrollCodes) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND w = MakeChild(top, 0, 0, 200, 150, WS_VSCROLL);
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 99;
  si.nPage = 10;
  SetScrollInfo(w, SB_VERT, si, true);
  std::vector<std::pair<int, int>> codes;
  OnMessage(w, WM_VSCROLL, [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    codes.push_back({int16_t(LOWORD(wp)), int16_t(HIWORD(wp))});
    return 0;
  });
  TScrollBarInfo sbi;
  GetScrollBarInfo(w, OBJID_VSCROLL, sbi);
  int x = sbi.rcScrollBar.Left + 5;
  auto click = [&](int y, int dragTo = -1) {
    InputMouseMove(x, y);
    InputMouseButton(ibLeft, true);
    if (dragTo >= 0) InputMouseMove(x, dragTo);
    InputMouseButton(ibLeft, false);
    Pump();
  };
  click(sbi.rcScrollBar.Bottom - 3);  // lower arrow
  click(sbi.rcScrollBar.Bottom - 30);  // page area below the thumb
  int thumbMid = sbi.rcScrollBar.Top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
  click(thumbMid, thumbMid + 40);  // drag the thumb
  // a slow machine may see the held button repeat: one step per kind is enough
  codes.erase(std::unique(codes.begin(), codes.end(),
                          [](auto& a, auto& b) { return a == b && (a.first == SB_LINEDOWN || a.first == SB_PAGEDOWN); }),
              codes.end());
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes[0].first, SB_LINEDOWN);
  EXPECT_EQ(codes[1].first, SB_ENDSCROLL);
  EXPECT_EQ(codes[2].first, SB_PAGEDOWN);
  EXPECT_EQ(codes[3].first, SB_ENDSCROLL);
  EXPECT_EQ(codes[4].first, SB_THUMBTRACK);
  EXPECT_GT(codes[4].second, 0);
  EXPECT_EQ(codes[codes.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, codes[4].second}));
  EXPECT_EQ(codes.back().first, SB_ENDSCROLL);
  EXPECT_EQ(GetCapture(), nullptr);
}
