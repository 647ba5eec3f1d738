// The caret: an inverted block drawn on its window's pixels, blinking by a
// timer of the queue. Drawing it twice restores the pixels, so it is taken
// off around painting and scrolling of its window and put back afterwards.
#include "WinInternal.h"

namespace qmgui {
namespace {

struct TCaret {
  HWND wnd = nullptr;
  int width = 0, height = 0;
  TPoint pos;
  int hideCount = 1;   // created hidden
  bool drawn = false;  // the block is on the pixels now
  int suspended = 0;
  uintptr_t timer = 0;
  UINT blink = 500;
};

TCaret& C() {
  static TCaret c;
  return c;
}

void Toggle() {
  TCaret& c = C();
  if (!IsWindow(c.wnd)) return;
  InvertClientPixels(c.wnd, Bounds(c.pos.X, c.pos.Y, c.width, c.height));
  c.drawn = !c.drawn;
}

bool Showing() {
  TCaret& c = C();
  return c.wnd && c.hideCount == 0 && c.suspended == 0;
}

void TakeOff() {
  if (C().drawn) Toggle();
}

void StartBlink() {
  TCaret& c = C();
  if (c.timer) KillTimer(nullptr, c.timer);
  c.timer = SetTimer(nullptr, 0, c.blink, [](HWND, UINT, uintptr_t, DWORD) {
    if (Showing()) Toggle();
  });
}

}  // namespace

void CaretSuspend(HWND wnd) {
  TCaret& c = C();
  if (!c.wnd || c.wnd != wnd) return;
  if (c.suspended++ == 0) TakeOff();
}

void CaretResume(HWND wnd) {
  TCaret& c = C();
  if (!c.wnd || c.wnd != wnd || c.suspended == 0) return;
  if (--c.suspended == 0 && c.hideCount == 0) {
    Toggle();
    StartBlink();
  }
}

void CaretWindowDestroyed(HWND wnd) {
  if (C().wnd == wnd) DestroyCaret();
}

}  // namespace qmgui

using namespace qmgui;

bool CreateCaret(HWND wnd, HGDIOBJ, int width, int height) {
  if (!IsWindow(wnd)) return false;
  DestroyCaret();
  TCaret& c = C();
  c.wnd = wnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.pos = {0, 0};
  c.hideCount = 1;
  c.drawn = false;
  c.suspended = 0;
  return true;
}

bool DestroyCaret() {
  TCaret& c = C();
  if (!c.wnd) return false;
  TakeOff();
  if (c.timer) KillTimer(nullptr, c.timer);
  UINT blink = c.blink;
  c = TCaret();
  c.blink = blink;
  return true;
}

bool ShowCaret(HWND wnd) {
  TCaret& c = C();
  if (!c.wnd || (wnd && wnd != c.wnd) || c.hideCount == 0) return false;
  if (--c.hideCount == 0 && c.suspended == 0) {
    Toggle();
    StartBlink();
  }
  return true;
}

bool HideCaret(HWND wnd) {
  TCaret& c = C();
  if (!c.wnd || (wnd && wnd != c.wnd)) return false;
  if (c.hideCount++ == 0) {
    TakeOff();
    if (c.timer) KillTimer(nullptr, c.timer);
    c.timer = 0;
  }
  return true;
}

bool SetCaretPos(int x, int y) {
  TCaret& c = C();
  if (!c.wnd) return false;
  if (c.pos == TPoint(x, y)) return true;
  bool wasDrawn = c.drawn;
  TakeOff();
  c.pos = {x, y};
  if (Showing() && wasDrawn) Toggle();
  if (Showing()) StartBlink();  // the blink starts over where the caret went
  return true;
}

bool GetCaretPos(TPoint& p) {
  if (!C().wnd) return false;
  p = C().pos;
  return true;
}

UINT GetCaretBlinkTime() { return C().blink; }

bool SetCaretBlinkTime(UINT ms) {
  C().blink = ms ? ms : 500;
  if (Showing()) StartBlink();
  return true;
}
