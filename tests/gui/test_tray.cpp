// The notification area's icons on the offscreen test tray.
#include "platform/gui/Tray.h"
#include "test_gui_support.h"

TEST(Tray, IconsAreAddedOnceChangedAndRemoved) {
  ProcessPendingMessages();
  qmtray::ClearTestTray();
  ASSERT_TRUE(qmtray::UsingTestTray());
  HWND wnd = AllocateHWnd([](TMessage&) {});
  TNotifyIconData d;
  d.Wnd = wnd;
  d.uID = 7;
  d.uFlags = NIF_MESSAGE | NIF_TIP;
  d.uCallbackMessage = 2048;
  d.szTip = "tip";
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, d)) << "not there yet";
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, d));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, d)) << "already there";
  d.uFlags = NIF_INFO;
  d.szInfo = "text";
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, d));
  auto icons = qmtray::TestTrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].Tip, "tip") << "a change without NIF_TIP keeps the tip";
  EXPECT_EQ(icons[0].Info, "text");
  EXPECT_EQ(icons[0].Changes, 1);
  EXPECT_FALSE(Shell_NotifyIcon(42, d));
  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, d));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, d));
  DeallocateHWnd(wnd);
}

TEST(Tray, TextsAreCutAtWholeCharacters) {
  struct TCase {
    String Text;
    size_t Max;
    String Want;
  };
  const TCase cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6"},
      {"a\xF0\x9F\x98\x80" "b", 2, "a\xF0\x9F\x98\x80"},
      {"\xE2\x82", 1, "\xE2"},             // a sequence cut short: byte by byte
      {"\x80\x80\x80", 2, "\x80\x80"},      // stray continuation bytes
      {String(100000, 'x'), 255, String(255, 'x')},
      {"", 10, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(CutToCharacters(c.Text, c.Max), c.Want) << c.Text.substr(0, 20);
}

TEST(Tray, AClickPostsWhatTheDisplayWould) {
  ProcessPendingMessages();
  qmtray::ClearTestTray();
  std::vector<std::pair<WPARAM, LPARAM>> got;
  HWND wnd = AllocateHWnd([&](TMessage& M) {
    if (M.Msg == 2048) got.push_back({M.WParam, M.LParam});
  });
  TNotifyIconData d;
  d.Wnd = wnd;
  d.uID = 3;
  d.uFlags = NIF_MESSAGE;
  d.uCallbackMessage = 2048;
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, d));
  for (auto c : {qmtray::tcLeft, qmtray::tcDouble, qmtray::tcRight, qmtray::tcMiddle, qmtray::tcBalloon})
    qmtray::ClickTestTray(wnd, 3, c);
  ProcessPendingMessages();
  std::vector<LPARAM> what;
  for (auto& [w, l] : got) {
    EXPECT_EQ(w, 3u);
    what.push_back(l);
  }
  EXPECT_EQ(what, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                       WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, NIN_BALLOONUSERCLICK}));
  Shell_NotifyIcon(NIM_DELETE, d);
  DeallocateHWnd(wnd);
}
