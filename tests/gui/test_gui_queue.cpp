// The message queue: posting, filtering, translation, hooks, timers, hidden windows.
#include "test_gui_support.h"

#include <atomic>
#include <thread>

#include "platform/rtl/Threads.h"

using namespace guitest;

namespace {
class QueueTest : public GuiTest {};
}

TEST_F(QueueTest, PostedMessagesArriveInOrderAndFilterByWindowAndRange) {
  HWND a = MakeTop(10, 10, 100, 100);
  HWND b = MakeTop(200, 10, 100, 100);
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  PostMessage(a, WM_USER + 3, 3, 0);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  ASSERT_TRUE(PeekMessage(m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessage(m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  ASSERT_TRUE(PeekMessage(m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  EXPECT_FALSE(PeekMessage(m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
}

TEST_F(QueueTest, MessagesForDestroyedWindowsAreDroppedAndSendingToThemDoesNothing) {
  HWND a = MakeTop(10, 10, 100, 100);
  PostMessage(a, WM_USER + 1, 0, 0);
  SetTimer(a, 7, 1);
  DestroyWindow(a);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
  TMsg m;
  Sleep(5);
  while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) EXPECT_NE(m.hwnd, a) << m.message;
}

TEST_F(QueueTest, TranslateMakesCharactersFromKeys) {
  HWND a = MakeTop(10, 10, 100, 100, WS_POPUP | WS_VISIBLE);
  SetFocus(a);
  ASSERT_EQ(GetFocus(), a);
  Pump();
  ClearLog();
  InputKeyStroke('V', {VK_CONTROL});
  InputKeyStroke('X', {VK_CONTROL});
  InputKeyStroke(VK_BACK);
  InputKeyStroke('A');
  InputKeyStroke('A', {VK_SHIFT});
  InputKeyStroke('1', {VK_SHIFT});
  InputKeyStroke(VK_RETURN);
  InputKeyStroke(VK_RETURN, {VK_CONTROL});
  InputKeyStroke('F', {VK_MENU});
  Pump();
  std::vector<std::pair<UINT, WPARAM>> chars;
  for (auto& e : Log())
    if (e.wnd == a && (e.msg == WM_CHAR || e.msg == WM_SYSCHAR)) chars.push_back({e.msg, e.w});
  std::vector<std::pair<UINT, WPARAM>> expected = {{WM_CHAR, 22},  {WM_CHAR, 24},  {WM_CHAR, 8},
                                                    {WM_CHAR, 'a'}, {WM_CHAR, 'A'}, {WM_CHAR, '!'},
                                                    {WM_CHAR, 13},  {WM_CHAR, 10},  {WM_SYSCHAR, 'f'}};
  EXPECT_EQ(chars, expected);
}

// A control that handles Ctrl+Enter in WM_KEYDOWN and takes the character that
// TranslateMessage made out of the queue, so it never sees it.
TEST_F(QueueTest, KeyDownHandlerRemovesThePendingCharacter) {
  HWND a = MakeTop(10, 10, 100, 100, WS_POPUP | WS_VISIBLE);
  SetFocus(a);
  Pump();
  int handled = 0;
  OnMessage(a, WM_KEYDOWN, [&](HWND w, UINT, WPARAM k, LPARAM) -> LRESULT {
    if (k == VK_RETURN && GetKeyState(VK_CONTROL) < 0) {
      ++handled;
      TMsg m;
      while (PeekMessage(m, w, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          PostQuitMessage(int(m.wParam));
          break;
        }
      }
    }
    return 0;
  });
  ClearLog();
  InputKeyStroke(VK_RETURN, {VK_CONTROL});
  InputKeyStroke('B');
  Pump();
  EXPECT_EQ(handled, 1);
  std::vector<WPARAM> chars;
  for (auto& e : Log())
    if (e.msg == WM_CHAR) chars.push_back(e.w);
  EXPECT_EQ(chars, std::vector<WPARAM>{'b'});
}

// The drag-detect loop of the control library, written against the queue.
static int DragDetect(HWND wnd) {
  TPoint p;
  GetCursorPos(p);
  int t = GetSystemMetrics(SM_CXDRAG);
  TRect dragRect(p.X - t, p.Y - t, p.X + t, p.Y + t);
  SetCapture(wnd);
  int result = 2;
  bool done = false;
  while (!done && GetCapture() == wnd) {
    TMsg m;
    if (!PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    switch (m.message) {
      case WM_QUIT:
        PostQuitMessage(int(m.wParam));
        done = true;
        break;
      case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
        result = 0;
        done = true;
        break;
      case WM_KEYDOWN: case WM_KEYUP:
        if (m.wParam == VK_ESCAPE) {
          result = 2;
          done = true;
        }
        break;
      case WM_MOUSEMOVE: {
        TPoint s = LParamToPoint(m.lParam);
        ClientToScreen(m.hwnd, s);
        if (!dragRect.Contains(s)) {
          result = 1;
          done = true;
        }
        break;
      }
      default:
        TranslateMessage(m);
        DispatchMessage(m);
    }
  }
  if (GetCapture() == wnd) ReleaseCapture();
  return result;
}

TEST_F(QueueTest, DragDetectLoopGivesDragCancelAndReleaseAndFreesTheCapture) {
  HWND a = MakeTop(100, 100, 200, 200, WS_POPUP | WS_VISIBLE);
  SetFocus(a);
  Pump();
  struct Case {
    const char* name;
    std::function<void()> input;
    int expected;
  } cases[] = {
      {"moved past the threshold", [] { InputMouseMove(152, 150); InputMouseMove(160, 150); }, 1},
      {"escape", [] { InputMouseMove(151, 150); InputKeyStroke(VK_ESCAPE); }, 2},
      {"released", [] { InputMouseButton(ibLeft, false); }, 0},
  };
  for (auto& c : cases) {
    InputMouseMove(150, 150);
    Pump();
    c.input();
    EXPECT_EQ(DragDetect(a), c.expected) << c.name;
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    Pump();
  }
  // a quit met in the loop is posted again and ends it
  InputMouseMove(150, 150);
  Pump();
  PostQuitMessage(3);
  EXPECT_EQ(DragDetect(a), 2);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(QueueTest, GetMessageHookCanVoidAMessage) {
  HWND a = MakeTop(10, 10, 100, 100);
  HHOOK h = SetWindowsHookEx(WH_GETMESSAGE, [&](int code, WPARAM remove, LPARAM l) -> LRESULT {
    auto* m = reinterpret_cast<TMsg*>(l);
    if (code == HC_ACTION && remove == PM_REMOVE && m->message == WM_USER + 5) m->message = WM_NULL;
    return 0;
  });
  PostMessage(a, WM_USER + 5, 0, 0);
  PostMessage(a, WM_USER + 6, 0, 0);
  Pump();
  UnhookWindowsHookEx(h);
  EXPECT_EQ(LoggedMessages(a, {WM_USER + 5, WM_USER + 6}), std::vector<UINT>{WM_USER + 6});
}

TEST_F(QueueTest, CallWndProcHookSeesSentMessagesAndChains) {
  HWND a = MakeTop(10, 10, 100, 100);
  std::vector<std::pair<int, UINT>> seen;
  HHOOK older = SetWindowsHookEx(WH_CALLWNDPROC, [&](int, WPARAM, LPARAM l) -> LRESULT {
    seen.push_back({1, reinterpret_cast<TCWPStruct*>(l)->message});
    return 0;
  });
  HHOOK newer = nullptr;
  newer = SetWindowsHookEx(WH_CALLWNDPROC, [&](int c, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back({2, reinterpret_cast<TCWPStruct*>(l)->message});
    return CallNextHookEx(newer, c, w, l);
  });
  SendMessage(a, WM_USER + 9, 0, 0);
  UnhookWindowsHookEx(newer);
  UnhookWindowsHookEx(older);
  std::vector<std::pair<int, UINT>> expected = {{2, WM_USER + 9}, {1, WM_USER + 9}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(LoggedMessages(a, {WM_USER + 9}).size(), 1u);
}

TEST_F(QueueTest, MouseHookCanDiscardClicksIncludingNonClientOnes) {
  HWND a = MakeTop(100, 100, 200, 200, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL);
  SetActiveWindow(a);
  Pump();
  std::vector<UINT> hooked;
  HHOOK h = SetWindowsHookEx(WH_MOUSE, [&](int, WPARAM msg, LPARAM) -> LRESULT {
    hooked.push_back(UINT(msg));
    return msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN ? 1 : 0;
  });
  ClearLog();
  InputMouseMove(150, 150);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  InputMouseMove(100 + 200 - 5, 150);  // on the vertical scroll bar
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  UnhookWindowsHookEx(h);
  EXPECT_EQ(LoggedMessages(a, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP}),
            (std::vector<UINT>{WM_LBUTTONUP, WM_NCLBUTTONUP}));
  EXPECT_NE(std::find(hooked.begin(), hooked.end(), UINT(WM_NCLBUTTONDOWN)), hooked.end());
}

TEST_F(QueueTest, TimersFireWhenTheQueueIsEmptyAndStopWhenKilled) {
  HWND a = MakeTop(10, 10, 100, 100);
  int fired = 0, procFired = 0;
  OnMessage(a, WM_TIMER, [&](HWND, UINT, WPARAM id, LPARAM) -> LRESULT {
    if (id == 5) ++fired;
    return 0;
  });
  SetTimer(a, 5, 1);
  uintptr_t procTimer = SetTimer(nullptr, 0, 1, [&](HWND, UINT, uintptr_t, DWORD) { ++procFired; });
  while (fired < 2 || procFired < 2) {
    TMsg m;
    GetMessage(m, nullptr, 0, 0);
    DispatchMessage(m);
  }
  KillTimer(a, 5);
  KillTimer(nullptr, procTimer);
  Sleep(3);
  Pump();
  int after = fired;
  Sleep(3);
  Pump();
  EXPECT_EQ(fired, after);
}

TEST_F(QueueTest, HiddenWindowsReceiveBroadcasts) {
  std::vector<UINT> got;
  HWND hidden = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_SETTINGCHANGE) got.push_back(UINT(m.WParam));
    m.Result = 0;
  });
  HWND top = MakeTop(10, 10, 50, 50);
  ClearLog();
  SendMessage(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(got, std::vector<UINT>{SPI_SETNONCLIENTMETRICS});
  EXPECT_EQ(LoggedMessages(top, {WM_SETTINGCHANGE}).size(), 1u);
  DeallocateHWnd(hidden);
  EXPECT_FALSE(IsWindow(hidden));
}

TEST_F(QueueTest, ExceptionInADispatchedHandlerGoesToTheHandlerAndTheLoopGoesOn) {
  HWND a = MakeTop(10, 10, 100, 100);
  std::vector<String> caught;
  SetDispatchExceptionHandler([&](std::exception_ptr e) { caught.push_back(DescribeException(e).Message); });
  OnMessage(a, WM_USER + 1, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { throw Exception("boom"); });
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(a, WM_USER + 2, 0, 0);
  Pump();
  SetDispatchExceptionHandler(nullptr);
  EXPECT_EQ(caught, std::vector<String>{"boom"});
  EXPECT_EQ(LoggedMessages(a, {WM_USER + 2}).size(), 1u);
}

TEST_F(QueueTest, SendMessageFromAWorkerRunsOnTheMainThreadInsideALocalLoop) {
  HWND a = MakeTop(10, 10, 100, 100);
  uint32_t handlerThread = 0;
  OnMessage(a, WM_USER + 3, [&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    handlerThread = GetCurrentThreadId();
    return LRESULT(w * 2);
  });
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(a, WM_USER + 3, 21, 0);
    PostMessage(a, WM_USER + 4, 0, 0);
    done = true;
  });
  // a modal-style loop: GetMessage until the worker's post arrives
  bool sawPost = false;
  while (!sawPost) {
    TMsg m;
    GetMessage(m, nullptr, 0, 0);
    if (m.message == WM_USER + 4) sawPost = true;
    DispatchMessage(m);
  }
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(handlerThread, GetCurrentThreadId());
}
