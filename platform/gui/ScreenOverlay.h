// Pictures over everything: shaped, top-most windows that never take the focus
// or the mouse, for drag images and drop arrows. (Drag frames and other
// drawing on the screen go through the screen device context, GetDC(0).)
#pragma once

#include "Graphics.h"
#include "Windows.h"

class TDragImageWindow {
public:
  TDragImageWindow() = default;
  ~TDragImageWindow();
  TDragImageWindow(const TDragImageWindow&) = delete;
  TDragImageWindow& operator=(const TDragImageWindow&) = delete;

  // Shows a copy of the bitmap with its top-left at a screen point. The shape
  // (bitmap coordinates; the window takes it over) cuts the window to the
  // picture's outline; none: the whole bitmap.
  void Show(HBITMAP bitmap, TPoint screenPos, HRGN shape = nullptr);
  void MoveTo(TPoint screenPos);
  void Hide();
  bool Visible() const;
  HWND Handle() const { return FWnd; }

private:
  HWND FWnd = nullptr;
  HBITMAP FBitmap = nullptr;
};
