// The message queue: posting, filtering, translation, hooks, timers, hidden windows.
#include "test_gui_support.h"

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
