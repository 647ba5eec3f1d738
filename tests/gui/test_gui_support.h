// Helpers for the window-system tests: a message log, a test window class whose
// procedure can be scripted per message, and pumping.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/gui/Windows.h"
#include "platform/gui/Graphics.h"

namespace guitest {

struct TLogged {
  HWND wnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// Every message that reaches a window of the test class, in order.
std::vector<TLogged>& Log();
void ClearLog();
std::vector<UINT> LoggedMessages(HWND wnd, std::initializer_list<UINT> interesting);
// Handlers by window and message; none: DefWindowProc.
using THandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
void OnMessage(HWND wnd, UINT msg, THandler h);
void ClearHandlers();

// Registers "QmTestWnd" (double clicks) and "QmTestNoDbl" (none); white background.
void RegisterTestClasses();
HWND MakeTop(int x, int y, int w, int h, DWORD style = WS_POPUP, DWORD exStyle = 0, HWND owner = nullptr);
HWND MakeChild(HWND parent, int x, int y, int w, int h, DWORD style = 0, const char* cls = "QmTestWnd");
// Runs everything that is waiting.
void Pump();
// Destroys every window the tests made and resets the log and handlers.
void Reset();

// A memory context with a bitmap of the given size selected, filled white;
// pixels read back in logical coordinates.
struct TSurface {
  HDC dc;
  HBITMAP bmp;
  int w, h;
  TSurface(int width, int height);
  ~TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;
  void Clear(COLORREF c);
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  std::vector<int> InkRows();  // rows that hold a pixel other than white
  TRect InkBox();              // the box around every pixel other than white
  bool SameAs(TSurface& o) { return SameArea(o, TRect(0, 0, w, h)); }
  bool SameArea(TSurface& o, const TRect& r);
  void Save(const char* name);  // a PNG in the test's temporary folder
};

class GuiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace guitest
