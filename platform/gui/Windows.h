// The window system of the client: window classes and windows, the one
// main-thread message queue, hooks, timers, focus, activation and capture,
// painting, and the synthetic input that the display (or a test) feeds in.
//
// Layout of platform/gui:
//   WinTypes.h, Messages.h  types, message numbers and records
//   Windows.h               this API (queue, window manager, input, system tables, monitors)
//   Graphics.h              regions, painting entry points and device contexts
//   Canvas.h                the class library's colours, font, pen, brush and canvas
//   Controls.h              TControl, TWinControl, TCustomControl, TGraphicControl, drag and drop
//   Forms.h                 forms, application, screen, mouse, hint window, timer
//   MessageQueue.cpp        queue, posting and sending, hooks, timers, hidden windows
//   WinManager.cpp          windows, geometry, z-order, focus, activation, capture, input routing
//   DefWindowProc.cpp       the default window procedure, the non-client area and its loops
//   Painting.cpp            update regions, BeginPaint/GetDC, regions, device contexts (Qt)
//   QtBackend.cpp           the display: Qt application, top-level Qt windows, raw input (Qt)
//   WinInternal.h           state shared by the implementation files (not for other code)
//   private/DCInternal.h    device-context internals: objects, the shared painter, text measuring (Qt)
//   Text.cpp                ExtTextOut, DrawText, tabbed text, metrics, justification (Qt)
//   Shapes.cpp              hatch and pattern brushes, StretchBlt, DrawEdge, DrawFrameControl (Qt)
//   Cursors.cpp             the program's drawn cursors, loaded by name (Qt)
//   Resources.cpp           the program's drawn bitmaps, loaded by name (Qt)
//   Pictures.h/.cpp         TGraphic, TBitmap, TIcon, TJPEGImage (libjpeg), TPicture
//   ImgList.h/.cpp          image lists: masked, background colour, disabled look
//   UxTheme.h/.cpp          visual styles from one part table (Fusion primitives and own shapes)
//   Modules.h/.cpp          modules and their functions looked up by name, with an absent switch
// Only the .cpp files and private/DCInternal.h (used by them alone) include Qt.
#pragma once

#include <functional>
#include <vector>

#include "Messages.h"

// ---------------------------------------------------------------- styles
enum : DWORD {
  WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000, WS_SIZEBOX = 0x00040000, WS_GROUP = 0x00020000,
  WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
  WS_OVERLAPPEDWINDOW = 0x00CF0000, WS_POPUPWINDOW = 0x80880000,

  WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004, WS_EX_TOPMOST = 0x00000008,
  WS_EX_ACCEPTFILES = 0x00000010, WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080,
  WS_EX_WINDOWEDGE = 0x00000100, WS_EX_CLIENTEDGE = 0x00000200, WS_EX_CONTEXTHELP = 0x00000400,
  WS_EX_RIGHT = 0x00001000, WS_EX_LEFTSCROLLBAR = 0x00004000, WS_EX_CONTROLPARENT = 0x00010000,
  WS_EX_STATICEDGE = 0x00020000, WS_EX_APPWINDOW = 0x00040000, WS_EX_LAYERED = 0x00080000,
  WS_EX_NOACTIVATE = 0x08000000,

  CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
  CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200, CS_SAVEBITS = 0x0800,
  CS_GLOBALCLASS = 0x4000, CS_DROPSHADOW = 0x00020000,
};

// SetWindowPos flags and insert-after handles.
enum : UINT {
  SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100, SWP_NOOWNERZORDER = 0x0200,
  SWP_NOSENDCHANGING = 0x0400,
};
inline const HWND HWND_TOP = reinterpret_cast<HWND>(intptr_t(0));
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t(-2));
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(intptr_t(0xFFFF));

enum : int {
  SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
  SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10,
};
enum : UINT { SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4 };
enum : UINT {
  RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004, RDW_VALIDATE = 0x0008,
  RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020, RDW_NOCHILDREN = 0x0040,
  RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100, RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400,
  RDW_NOFRAME = 0x0800,
};
enum : UINT { PM_NOREMOVE = 0x0, PM_REMOVE = 0x1, PM_NOYIELD = 0x2 };
enum : int {
  GWL_WNDPROC = -4, GWL_HINSTANCE = -6, GWL_HWNDPARENT = -8, GWL_ID = -12, GWL_STYLE = -16,
  GWL_EXSTYLE = -20, GWL_USERDATA = -21,
};
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };
enum : int {
  WH_MSGFILTER = -1, WH_KEYBOARD = 2, WH_GETMESSAGE = 3, WH_CALLWNDPROC = 4, WH_CBT = 5,
  WH_MOUSE = 7, WH_CALLWNDPROCRET = 12,
};
enum : int { HC_ACTION = 0, HC_NOREMOVE = 3 };
enum : DWORD { TME_HOVER = 0x1, TME_LEAVE = 0x2, TME_NONCLIENT = 0x10, TME_CANCEL = 0x80000000 };
enum : DWORD { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };

// System metrics (classic values; see GetSystemMetrics).
enum : int {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
  SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_MOUSEPRESENT = 19,
  SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_SWAPBUTTON = 23, SM_CXMIN = 28, SM_CYMIN = 29,
  SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXMINTRACK = 34,
  SM_CYMINTRACK = 35, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37, SM_DBCSENABLED = 42,
  SM_CMOUSEBUTTONS = 43, SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50,
  SM_CYSMCAPTION = 51, SM_CXDRAG = 68, SM_CYDRAG = 69, SM_CXMENUCHECK = 71, SM_CYMENUCHECK = 72,
  SM_MOUSEWHEELPRESENT = 75, SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77,
  SM_CXVIRTUALSCREEN = 78, SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80, SM_CXFOCUSBORDER = 83,
  SM_CYFOCUSBORDER = 84, SM_METRIC_COUNT = 100,
};

// Standard cursor identifiers.
enum : int {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZE = 32640, IDC_ICON = 32641, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643,
  IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
  IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};

// ---------------------------------------------------------------- procedures and records
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
using HOOKPROC = std::function<LRESULT(int code, WPARAM, LPARAM)>;
using TIMERPROC = std::function<void(HWND, UINT, uintptr_t, DWORD)>;
// A method-style window procedure, as hidden windows use.
using TWndMethod = std::function<void(TMessage&)>;

struct TWndClass {
  UINT style = 0;
  WNDPROC lpfnWndProc;           // none: DefWindowProc
  HCURSOR hCursor = nullptr;
  COLORREF hbrBackground = 0xFFFFFFFF;  // a colour to erase with; 0xFFFFFFFF: no erasing
  String lpszClassName;
};
using WNDCLASS = TWndClass;

struct TScrollInfo {
  UINT cbSize = sizeof(TScrollInfo);
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

struct TScrollBarInfo {
  DWORD cbSize = sizeof(TScrollBarInfo);
  TRect rcScrollBar;  // screen coordinates
  int dxyLineButton = 0, xyThumbTop = 0, xyThumbBottom = 0, reserved = 0;
  DWORD rgstate[6] = {0, 0, 0, 0, 0, 0};
};

struct TTrackMouseEvent {
  DWORD cbSize = sizeof(TTrackMouseEvent);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};

struct TMonitorInfo {
  DWORD cbSize = sizeof(TMonitorInfo);
  TRect rcMonitor, rcWork;
  DWORD dwFlags = 0;  // 1: primary
};

struct TPaintStruct {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  TRect rcPaint;
};
using PAINTSTRUCT = TPaintStruct;

// ---------------------------------------------------------------- classes and windows
ATOM RegisterClass(const TWndClass& wc);
bool UnregisterClass(const String& className);
bool GetClassInfo(const String& className, TWndClass& out);
String GetClassName(HWND wnd);

// Creates a window. Parent 0 with WS_CHILD is refused; parent 0 makes a top-level
// window backed by a display window; for WS_POPUP the parent is the owner.
HWND CreateWindowEx(DWORD exStyle, const String& className, const String& windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu = nullptr,
                    HINSTANCE inst = nullptr, void* param = nullptr);
bool DestroyWindow(HWND wnd);
bool IsWindow(HWND wnd);
bool IsWindowVisible(HWND wnd);   // it and all its parents are visible
bool IsWindowEnabled(HWND wnd);
bool EnableWindow(HWND wnd, bool enable);  // answers whether it was disabled before
bool IsChild(HWND parent, HWND wnd);
bool IsIconic(HWND wnd);
bool IsZoomed(HWND wnd);
HWND GetParent(HWND wnd);  // the parent of a child, the owner of a popup
HWND SetParent(HWND wnd, HWND newParent);  // 0 makes it top-level
HWND GetAncestor(HWND wnd, UINT flags);    // GA_PARENT 1, GA_ROOT 2, GA_ROOTOWNER 3
enum : UINT { GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3 };
HWND GetWindow(HWND wnd, UINT cmd);
HWND GetTopWindow(HWND wnd);  // first child (0: first top-level window)
HWND GetDesktopWindow();
LONG_PTR GetWindowLongPtr(HWND wnd, int index);
LONG_PTR SetWindowLongPtr(HWND wnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND wnd, int index) { return LONG(GetWindowLongPtr(wnd, index)); }
inline LONG SetWindowLong(HWND wnd, int index, LONG value) { return LONG(SetWindowLongPtr(wnd, index, value)); }
// Replaces the window procedure, answering the previous one (to call on).
WNDPROC SetWindowProc(HWND wnd, WNDPROC proc);
WNDPROC GetWindowProc(HWND wnd);
String GetWindowText(HWND wnd);
bool SetWindowText(HWND wnd, const String& text);
bool SetProp(HWND wnd, const String& name, void* value);
void* GetProp(HWND wnd, const String& name);
void* RemoveProp(HWND wnd, const String& name);
using WNDENUMPROC = std::function<bool(HWND)>;
bool EnumWindows(const WNDENUMPROC& proc);              // top-level windows, front to back
bool EnumChildWindows(HWND parent, const WNDENUMPROC& proc);  // all descendants

// ---------------------------------------------------------------- geometry
struct TWindowInfo {
  DWORD cbSize = sizeof(TWindowInfo);
  TRect rcWindow, rcClient;  // screen coordinates
  DWORD dwStyle = 0, dwExStyle = 0;
  DWORD dwWindowStatus = 0;  // WS_ACTIVECAPTION while the caption is drawn active
};
constexpr DWORD WS_ACTIVECAPTION = 0x0001;
bool GetWindowInfo(HWND wnd, TWindowInfo& info);
bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND wnd, int x, int y, int width, int height, bool repaint);
bool ShowWindow(HWND wnd, int cmd);  // answers whether it was visible before
bool BringWindowToTop(HWND wnd);
bool GetWindowRect(HWND wnd, TRect& r);   // screen coordinates
bool GetClientRect(HWND wnd, TRect& r);   // (0, 0, client width, client height)
int MapWindowPoints(HWND from, HWND to, TPoint* pts, int count);  // 0 is the screen
int MapWindowPoints(HWND from, HWND to, TRect& r);
bool ClientToScreen(HWND wnd, TPoint& p);
bool ScreenToClient(HWND wnd, TPoint& p);
HWND WindowFromPoint(TPoint screen);
HWND ChildWindowFromPoint(HWND parent, TPoint client);  // visible or not, direct children
int SetWindowRgn(HWND wnd, HRGN rgn, bool redraw);  // takes ownership of rgn
int GetWindowRgn(HWND wnd, HRGN rgn);               // copies into rgn: region type, 0 when none

// Scroll bars of the non-client area (WS_HSCROLL / WS_VSCROLL).
int SetScrollInfo(HWND wnd, int bar, const TScrollInfo& si, bool redraw);
bool GetScrollInfo(HWND wnd, int bar, TScrollInfo& si);
bool GetScrollBarInfo(HWND wnd, LONG idObject, TScrollBarInfo& sbi);
int SetScrollPos(HWND wnd, int bar, int pos, bool redraw);
int GetScrollPos(HWND wnd, int bar);
bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw);
bool ShowScrollBar(HWND wnd, int bar, bool show);
bool EnableScrollBar(HWND wnd, UINT bar, UINT arrows);

// ---------------------------------------------------------------- messages
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0);
bool SendNotifyMessage(HWND wnd, UINT msg, WPARAM w, LPARAM l);
bool PostMessage(HWND wnd, UINT msg, WPARAM w = 0, LPARAM l = 0);  // any thread
bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int exitCode);
bool GetMessage(TMsg& msg, HWND wnd, UINT filterMin, UINT filterMax);  // false on WM_QUIT
bool PeekMessage(TMsg& msg, HWND wnd, UINT filterMin, UINT filterMax, UINT removeMsg);
bool WaitMessage();
bool TranslateMessage(const TMsg& msg);
LRESULT DispatchMessage(const TMsg& msg);
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
LRESULT CallWindowProc(const WNDPROC& proc, HWND wnd, UINT msg, WPARAM w, LPARAM l);
DWORD GetMessageTime();
DWORD GetMessagePos();  // screen point packed as signed 16-bit halves
bool InSendMessage();
// Sends to every top-level and hidden window (HWND_BROADCAST does the same).
void BroadcastMessage(UINT msg, WPARAM w, LPARAM l);
// The exception that escaped a dispatched message is handed here; none set: it is
// written to standard error and dropped. The application installs its handler.
void SetDispatchExceptionHandler(std::function<void(std::exception_ptr)> handler);

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE mod = nullptr, DWORD threadId = 0);
bool UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM w, LPARAM l);

uintptr_t SetTimer(HWND wnd, uintptr_t id, UINT elapseMs, TIMERPROC proc = nullptr);
bool KillTimer(HWND wnd, uintptr_t id);

// A hidden window that delivers its messages to a method; it receives broadcasts.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);

// ---------------------------------------------------------------- focus, activation, capture
HWND SetFocus(HWND wnd);
HWND GetFocus();
HWND SetActiveWindow(HWND wnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND wnd);
HWND SetCapture(HWND wnd);
HWND GetCapture();
bool ReleaseCapture();
bool TrackMouseEvent(TTrackMouseEvent& tme);

// ---------------------------------------------------------------- caret
// One caret for the thread: a blinking inverted block in its window's client
// area. It is created hidden; ShowCaret and HideCaret nest. Painting and
// scrolling of its window hide it meanwhile, so the inversion stays exact.
bool CreateCaret(HWND wnd, HGDIOBJ bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND wnd);
bool HideCaret(HWND wnd);
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint& p);
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT ms);

// ---------------------------------------------------------------- input state
bool GetCursorPos(TPoint& p);
bool SetCursorPos(int x, int y);
short GetKeyState(int vk);       // as of the last message fetched; bit 15 down, bit 0 toggled
short GetAsyncKeyState(int vk);  // now
UINT GetDoubleClickTime();
bool SetDoubleClickTime(UINT ms);
HCURSOR LoadCursor(HINSTANCE inst, int id);
// The program's own drawn cursors by resource name (QC_DRAGCOPYCURSOR ...); 0 when unknown.
HCURSOR LoadCursor(HINSTANCE inst, const String& name);
inline HCURSOR LoadCursor(HINSTANCE inst, const char* name) { return LoadCursor(inst, String(name)); }
bool DestroyCursor(HCURSOR cursor);
// A cursor's image size and its hot spot within the image, for placing things
// beside the pointer's picture; false (and both zero) for 0 or an unknown handle.
bool GetCursorImageInfo(HCURSOR cursor, TSize& size, TPoint& hotspot);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(bool show);
bool MessageBeep(UINT type);
UINT GetMessageBeepCount();  // how many beeps were asked for (tests read it)

// ---------------------------------------------------------------- system tables and monitors
int GetSystemMetrics(int index);
void SetSystemMetric(int index, int value);  // changes the table (tests, settings)
bool SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni);
HMONITOR MonitorFromPoint(TPoint p, DWORD flags);
HMONITOR MonitorFromWindow(HWND wnd, DWORD flags);
HMONITOR MonitorFromRect(const TRect& r, DWORD flags);
bool GetMonitorInfo(HMONITOR mon, TMonitorInfo& info);
int GetMonitorCount();
using MONITORENUMPROC = std::function<bool(HMONITOR)>;
bool EnumDisplayMonitors(const MONITORENUMPROC& proc);
// Tests: monitors with their bounds and work areas (the first is the primary
// one) in place of the display's screens, for the monitor functions, the work
// area and the screen metrics; an empty list gives the display's back.
void SetTestMonitorLayout(const std::vector<TMonitorInfo>& monitors);

// ---------------------------------------------------------------- synthetic input
// The display feeds its input through these; tests call them the same way. Input
// waits in the queue and is routed (capture, hit test, focus) when it is fetched.
enum TInputButton { ibLeft = 0, ibRight = 1, ibMiddle = 2 };
void InputMouseMove(int screenX, int screenY);
void InputMouseButton(TInputButton button, bool down);
void InputMouseWheel(int delta, bool horizontal = false);
// A key; text is the character it types (empty: derived from the key and the
// shift state for the keys that type one).
void InputKey(Word vk, bool down, const String& text = String());
// Press and release with the given modifiers held (VK_SHIFT, VK_CONTROL, VK_MENU).
void InputKeyStroke(Word vk, std::vector<Word> modifiers = {});
// Text typed without a key (input methods): WM_CHAR per code point to the focus.
void InputText(const String& text);
// Another application took or gave back the activation.
void InputAppDeactivated();
void InputAppActivated(HWND wnd);

// Asks for a display with Qt's widgets (the tray needs them); call before the
// first window is made. Without it the display starts without widgets.
namespace qmgui { void UseWidgetsDisplay(); }
inline void UseWidgetsDisplay() { qmgui::UseWidgetsDisplay(); }

// Dispatches everything that is waiting (display events, input, posted
// messages, paints, due timers) until nothing is left. For tests and start-up.
void ProcessPendingMessages();

// The window system's clock in milliseconds (wrapping at 2^32; compare by
// unsigned difference): input and message times and timers. It follows the
// system's tick count unless a test makes it manual: then it stands still and
// moves only by AdvanceManualClock, or, inside a message loop that would
// otherwise wait with nothing to come, to the next timer's time at once.
DWORD GetWindowSystemTicks();
void SetManualClock(bool manual);
bool IsManualClock();
// Moves a manual clock on by ms, dispatching what is waiting at each timer's
// time on the way (so a 60 ms timer fires at 60, 120, ...), and at the end.
void AdvanceManualClock(UINT ms);
