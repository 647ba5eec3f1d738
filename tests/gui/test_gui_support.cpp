#include "test_gui_support.h"
#include "../common/ScopedEnvDir.h"

namespace guitest {
namespace {
std::map<std::pair<HWND, UINT>, THandler>& Handlers() {
  static std::map<std::pair<HWND, UINT>, THandler> h;
  return h;
}
std::vector<HWND>& Made() {
  static std::vector<HWND> m;
  return m;
}

LRESULT TestProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  Log().push_back({wnd, msg, w, l});
  auto& hs = Handlers();
  auto it = hs.find({wnd, msg});
  if (it != hs.end()) {
    THandler h = it->second;
    return h(wnd, msg, w, l);
  }
  return DefWindowProc(wnd, msg, w, l);
}
}  // namespace

std::vector<TLogged>& Log() {
  static std::vector<TLogged> l;
  return l;
}

void ClearLog() { Log().clear(); }

std::vector<UINT> LoggedMessages(HWND wnd, std::initializer_list<UINT> interesting) {
  std::vector<UINT> out;
  for (auto& e : Log()) {
    if (wnd && e.wnd != wnd) continue;
    for (UINT m : interesting)
      if (e.msg == m) out.push_back(m);
  }
  return out;
}

void OnMessage(HWND wnd, UINT msg, THandler h) { Handlers()[{wnd, msg}] = std::move(h); }
void ClearHandlers() { Handlers().clear(); }

void RegisterTestClasses() {
  TWndClass wc;
  if (GetClassInfo("QmTestWnd", wc)) return;
  wc.lpszClassName = "QmTestWnd";
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TestProc;
  wc.hbrBackground = RGB(255, 255, 255);
  RegisterClass(wc);
  wc.lpszClassName = "QmTestNoDbl";
  wc.style = 0;
  RegisterClass(wc);
}

HWND MakeTop(int x, int y, int w, int h, DWORD style, DWORD exStyle, HWND owner) {
  RegisterTestClasses();
  HWND r = CreateWindowEx(exStyle, "QmTestWnd", "top", style, x, y, w, h, owner);
  Made().push_back(r);
  return r;
}

HWND MakeChild(HWND parent, int x, int y, int w, int h, DWORD style, const char* cls) {
  RegisterTestClasses();
  HWND r = CreateWindowEx(0, cls, "child", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent);
  Made().push_back(r);
  return r;
}

void Pump() { ProcessPendingMessages(); }

void Reset() {
  ClearHandlers();
  for (HWND h : Made())
    if (IsWindow(h)) DestroyWindow(h);
  Made().clear();
  if (GetCapture()) ReleaseCapture();
  Pump();
  // drop whatever is left in the queue
  TMsg m;
  while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
  }
  ClearLog();
}

TSurface::TSurface(int width, int height) : w(width), h(height) {
  dc = CreateCompatibleDC(nullptr);
  bmp = CreateBitmap(width, height);
  SelectObject(dc, bmp);
  Clear(RGB(255, 255, 255));
}

TSurface::~TSurface() {
  DeleteDC(dc);
  DeleteObject(bmp);
}

void TSurface::Clear(COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, TRect(0, 0, w, h), b);
  DeleteObject(b);
}

std::vector<int> TSurface::InkRows() {
  std::vector<int> rows;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (At(x, y) != RGB(255, 255, 255)) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TRect TSurface::InkBox() {
  TRect r(w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (At(x, y) != RGB(255, 255, 255))
        r = TRect(std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1));
  return r;
}

bool TSurface::SameArea(TSurface& o, const TRect& r) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (At(x, y) != o.At(x, y)) return false;
  return true;
}

void TSurface::Save(const char* name) { SaveBitmapImage(bmp, PictureDir("QM_GUI_PNG_DIR") + name); }

void GuiTest::SetUp() {
  SetAntialiasing(false);
  Reset();
}

void GuiTest::TearDown() { Reset(); }

}  // namespace guitest
