// Internal state of the window system shared by its implementation files. Not
// for use outside platform/gui. No Qt here: the display side hides behind
// TTopLevelBackend, and regions behind HRGN.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Windows.h"
#include "Graphics.h"

struct HICON__;  // an icon handle (Pictures.h)

namespace qmgui {

struct TWndClassRec {
  TWndClass wc;
};

// What the display keeps for one top-level window (implemented in QtBackend.cpp).
class TTopLevelBackend {
public:
  virtual ~TTopLevelBackend() = default;
  virtual void SetGeometry(const TRect& screen) = 0;
  virtual void SetVisible(bool visible, bool activate) = 0;
  virtual void Flush(const TRect& dirty) = 0;  // the retained image changed there
  virtual void SetTitle(const String& title) = 0;
  virtual void Raise() = 0;
  virtual void SetMinimized(bool minimized) = 0;
  virtual void Activate() = 0;  // asks the display to give the window the keyboard
  // The picture the display shows for the window (its pixels copied; 0: the
  // application's).
  virtual void SetIcon(::HICON__* icon) { (void)icon; }
  // The retained image of the window (window coordinates), as an opaque surface.
  virtual void* Surface() = 0;
};

struct TScrollBarState {
  TScrollInfo info;
  bool shown = true;   // ShowScrollBar
  UINT disabled = 0;   // ESB_ flags
  bool tracking = false;  // its thumb is being dragged: info.nTrackPos follows the drag
};

struct TWnd {
  HWND handle = nullptr;
  TWndClassRec* cls = nullptr;
  String className;
  DWORD style = 0, exStyle = 0;
  TWnd* parent = nullptr;   // child windows only
  TWnd* owner = nullptr;    // top-level windows only
  std::vector<TWnd*> children;  // z-order: front first
  TRect rect;     // window rectangle, in the parent's client coordinates (screen for top-level)
  TRect client;   // client rectangle, in window coordinates
  WNDPROC proc;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  String text;
  ::HICON__* icons[2] = {nullptr, nullptr};  // WM_SETICON's small and big icon (not owned)
  std::map<String, void*> props;
  HRGN region = nullptr;     // window region (window coordinates), owned
  HRGN update = nullptr;     // update region (client coordinates), owned
  bool eraseNeeded = false;
  bool ncPaintNeeded = false;
  bool internalPaint = false;
  bool destroying = false;
  bool created = false;
  bool hidden = false;       // a hidden window (AllocateHWnd): never shown, gets broadcasts
  bool captionActive = false;
  TRect normalRect;          // the rectangle to restore from maximised  // the non-client area is drawn active (WM_NCACTIVATE)
  TScrollBarState hbar, vbar;
  std::unique_ptr<TTopLevelBackend> backend;  // top-level windows only
  bool IsChild() const { return (style & WS_CHILD) && parent; }
};

// Every window by handle. Handles are never reused, so a stale one finds nothing.
TWnd* FindWnd(HWND h);
TWnd* TopLevelOf(TWnd* w);
std::vector<TWnd*>& TopLevels();  // z-order, front first
// Window origin of w in its top-level window's coordinates.
TPoint OriginInTopLevel(TWnd* w);
TPoint ScreenOrigin(TWnd* w);  // screen position of the window's top-left corner
bool IsVisibleChain(TWnd* w);
void RecalcNonClient(TWnd* w);

// Called by the window manager when a window goes (timers, queue, focus...).
void QueueWindowDestroyed(HWND h);
void PaintWindowDestroyed(TWnd* w);

// Painting side (Painting.cpp).
void InvalidateWindowArea(TWnd* w, HRGN clientRgn, bool erase, bool children);  // null: all
bool HasUpdate(TWnd* w);
// The first window to paint, in painting order (within: only it and its descendants).
TWnd* FindWindowNeedingPaint(TWnd* within = nullptr);
// A window got something to paint outside InvalidateWindowArea (its frame).
void NotePaintPending(TWnd* w);
void InvalidateScreenArea(TWnd* top, const TRect& topRect);  // windows under an area of a top-level
void OnTopLevelResized(TWnd* w);
void PaintNonClient(TWnd* w);  // draws the non-client area (border, scroll bars)
void RedrawAllWindows();       // after a change of system colours, metrics or styles
// The caret is taken off a window while its pixels change, then put back.
void CaretSuspend(HWND wnd);
void CaretResume(HWND wnd);
void CaretWindowDestroyed(HWND wnd);
// Inverts a rectangle of a window's client area where the window shows, as
// InvertRect on its GetDC context does (the caret's block).
void InvertClientPixels(HWND wnd, const TRect& r);

std::vector<TRect> RegionRects(HRGN rgn);
void NoteQueueChanged();  // wakes WaitMessage: something became ready (paint, timer)

// Display side (QtBackend.cpp).
std::unique_ptr<TTopLevelBackend> CreateBackend(TWnd* w);
void EnsureDisplay();
void PumpDisplay(int waitMs);  // -1 waits until something happens
void WakeDisplay();
TRect PrimaryScreenRect();
TRect PrimaryWorkArea();
// The display's screens (index 0 is the primary one).
int DisplayScreenCount();
TRect DisplayScreenRect(int index);
TRect DisplayWorkArea(int index);
void DisplayBeep();
void DisplayCursor(HCURSOR cursor);  // the shape shown over our windows
void DisplayMovePointer(TPoint screen);  // moves the real pointer (not offscreen)
// The screen overlay: an input-transparent, top-most window over the whole
// screen that the screen device context draws on (screen coordinates). Its
// surface starts as a picture of our windows, so that raster operations (XOR)
// work on what the screen shows; the window is shaped to the pixels that differ
// from that picture and is mapped only while there are any.
void* ScreenOverlaySurface();
void ScreenOverlayMake();                   // before reading: the picture exists (black until drawn)
void ScreenOverlayPrepare();                // before drawing: the picture, when nothing is drawn
void ScreenOverlayFlush(const TRect& dirty);  // after drawing there (the overlay's coordinates)

// Input routing (WinManager.cpp), used by the queue when it fetches input.
struct TRawInput {
  enum Kind { Move, Button, Wheel, Key, Char, AppDeactivate, AppActivate } kind = Move;
  TPoint pt;       // screen point at the time of the input
  int button = 0;  // TInputButton
  bool down = false;
  int delta = 0;
  bool horizontal = false;
  Word vk = 0;
  String text;
  HWND wnd = nullptr;
  DWORD time = 0;
  WPARAM mk = 0;             // MK_ flags at the time of the input
  bool alt = false, ctrl = false;
};
// Turns input into a message (may send WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEACTIVATE
// on the way). Answers false when the input became no message.
bool RouteInput(const TRawInput& in, TMsg& out);
void EnqueueInput(const TRawInput& in);
void ApplyKeyState(const TMsg& m);
// Activates a top-level window with WA_ACTIVE or WA_CLICKACTIVE.
void ActivateWindow(HWND wnd, int how);
// The non-client layout of a window: border widths and the scroll bar rectangles
// (window coordinates; empty when absent).
struct TNonClientLayout {
  TRect client, hscroll, vscroll, grip, caption;
  TRect closeBox, maxBox, minBox;  // caption buttons (empty when absent)
  int border = 0;
};
TNonClientLayout NonClientLayout(TWnd* w, const TRect& windowRect);  // GetKeyState follows the fetched message

LRESULT SendRaw(TWnd* w, UINT msg, WPARAM wp, LPARAM lp);  // no hooks
void NotifyDispatchException(std::exception_ptr e);
bool CallMouseHook(UINT msg, const TMouseHookStruct& mhs, bool remove);

}  // namespace qmgui
