// Drag image windows: their hit test answers "transparent", so the mouse goes
// to whatever lies below, and they are shown without activation.
#include "ScreenOverlay.h"

#include "StdCtrlsInternal.h"

namespace {

const char* const kClass = "QmDragImage";
const char* const kBitmapProp = "QmDragImageBitmap";

LRESULT DragImageProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      TPaintStruct ps;
      HDC dc = BeginPaint(wnd, ps);
      if (auto bm = static_cast<HBITMAP>(GetProp(wnd, kBitmapProp))) {
        TSize sz = GetBitmapSize(bm);
        HDC src = CreateCompatibleDC(dc);
        SelectObject(src, bm);
        BitBlt(dc, 0, 0, sz.cx, sz.cy, src, 0, 0, SRCCOPY);
        DeleteDC(src);
      }
      EndPaint(wnd, ps);
      return 0;
    }
    default: return DefWindowProc(wnd, msg, w, l);
  }
}

}  // namespace

TDragImageWindow::~TDragImageWindow() {
  if (FWnd && IsWindow(FWnd)) DestroyWindow(FWnd);
  if (FBitmap) DeleteObject(static_cast<void*>(FBitmap));
}

void TDragImageWindow::Show(HBITMAP bitmap, TPoint screenPos, HRGN shape) {
  qmstd::RegisterControlClass(kClass, DragImageProc, IDC_ARROW, 0);
  if (FWnd && IsWindow(FWnd)) DestroyWindow(FWnd);
  if (FBitmap) DeleteObject(static_cast<void*>(FBitmap));
  FWnd = nullptr;
  FBitmap = nullptr;
  if (!bitmap) {
    if (shape) DeleteObject(shape);
    return;
  }
  TSize sz = GetBitmapSize(bitmap);
  FBitmap = qmstd::CopyBitmap(bitmap);
  FWnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, kClass, "", WS_POPUP,
                        screenPos.X, screenPos.Y, sz.cx, sz.cy, nullptr);
  SetProp(FWnd, kBitmapProp, FBitmap);
  if (shape) SetWindowRgn(FWnd, shape, false);
  SetWindowPos(FWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(FWnd);
}

void TDragImageWindow::MoveTo(TPoint screenPos) {
  if (!FWnd) return;
  SetWindowPos(FWnd, HWND_TOPMOST, screenPos.X, screenPos.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(FWnd);
}

void TDragImageWindow::Hide() {
  if (FWnd) ShowWindow(FWnd, SW_HIDE);
}

bool TDragImageWindow::Visible() const { return FWnd && IsWindowVisible(FWnd); }
