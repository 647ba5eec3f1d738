// The notification area ("tray"): icons with a tip, a callback message and
// balloons, over the display's system tray. The display's activations arrive
// as the icon's callback message (wParam: the icon's id, lParam: WM_LBUTTONDOWN,
// WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN/UP, WM_MBUTTONDOWN/UP or
// NIN_BALLOONUSERCLICK for a click on a balloon). Events the display does not
// report (the pointer over the icon, a balloon shown or hidden) never come.
//
// Without a tray a balloon goes to the desktop's notification service when one
// runs, else to standard error (unless QM_LOG_DISABLED). Under the offscreen
// platform a test tray stands in: it records everything, takes clicks and can
// be made absent. The real tray needs the display with widgets (UseWidgetsDisplay).
#pragma once

#include <vector>

#include "Pictures.h"
#include "Windows.h"

enum : DWORD { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum : UINT { NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4, NIF_INFO = 0x10 };
enum : DWORD { NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3, NIIF_USER = 4 };
enum : UINT {
  NIN_BALLOONSHOW = WM_USER + 2, NIN_BALLOONHIDE = WM_USER + 3, NIN_BALLOONTIMEOUT = WM_USER + 4,
  NIN_BALLOONUSERCLICK = WM_USER + 5,
};
// Longest tip, balloon text and balloon title, in characters.
inline constexpr size_t kTrayTipChars = 127, kTrayInfoChars = 255, kTrayInfoTitleChars = 63;

struct TNotifyIconData {
  DWORD cbSize = 488;
  HWND Wnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;  // copied: the caller keeps its handle
  String szTip;
  String szInfo;  // NIF_INFO: the balloon's text; empty removes a balloon
  UINT uTimeout = 0;  // ms
  String szInfoTitle;
  DWORD dwInfoFlags = 0;
};

// Adds, changes or removes an icon (Wnd and uID name it). Texts longer than
// their limits are cut at whole characters. False when the icon is unknown
// (modify, delete), already there (add), or there is no tray (add).
bool Shell_NotifyIcon(DWORD message, const TNotifyIconData& data);
// Whether the desktop shows a tray now.
bool IsTrayAvailable();
// Whether a window manager runs that iconifies a window asked to minimise. On
// an X display without one nobody does; elsewhere (other platforms, the
// offscreen one) it counts as running.
bool IsWindowManagerRunning();
// The same number for the same name (no case), from 0xC000 on.
UINT RegisterWindowMessage(const String& name);
// Text cut to at most maxChars characters, never inside one (an invalid byte
// counts as one character).
String CutToCharacters(const String& text, size_t maxChars);

// ---------------------------------------------------------------- the test tray
namespace qmtray {
struct TTestTrayIcon {
  HWND Wnd = nullptr;
  UINT Id = 0;
  UINT CallbackMessage = 0;
  String Tip, Info, InfoTitle;
  DWORD InfoFlags = 0;
  UINT Timeout = 0;
  TSize IconSize;
  int Changes = 0;  // modifications since it was added
};
enum TTrayClick { tcLeft, tcDouble, tcRight, tcMiddle, tcBalloon };
// Whether the test tray stands in (the offscreen platform).
bool UsingTestTray();
std::vector<TTestTrayIcon> TestTrayIcons();
// Posts what the display would for a click on an icon.
void ClickTestTray(HWND wnd, UINT id, TTrayClick click);
// Makes the test tray absent or present; appearing, it broadcasts "TaskbarCreated"
// and starts empty, as a restarted desktop shell does.
void SetTestTrayPresent(bool present);
// Balloons that found no tray: "title: text", as sent to the notification
// service or written to the log.
std::vector<String> TestTrayNotifications();
void ClearTestTray();
}  // namespace qmtray
