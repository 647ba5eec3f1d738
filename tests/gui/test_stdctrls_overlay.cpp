// Drag image windows over the other windows.
#include "test_gui_support.h"

#include "platform/gui/ScreenOverlay.h"

using namespace guitest;

namespace {

using OverlayTest = GuiTest;

TEST_F(OverlayTest, ADragImageShowsItsShapeWithoutTakingTheMouseOrTheActivation) {
  RegisterTestClasses();
  HWND below = MakeTop(100, 100, 200, 200);
  ShowWindow(below, SW_SHOW);
  Pump();
  HWND active = GetActiveWindow();
  HBITMAP bm = CreateBitmap(20, 20);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  TRect all(0, 0, 20, 20);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, all, red);
  DeleteObject(static_cast<void*>(red));
  DeleteDC(dc);
  {
    TDragImageWindow img;
    img.Show(bm, {150, 150}, CreateEllipticRgn(0, 0, 20, 20));
    DeleteObject(static_cast<void*>(bm));  // the window keeps its own copy
    Pump();
    ASSERT_TRUE(img.Visible());
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_EQ(GetWindowPixel(img.Handle(), 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(SendMessage(img.Handle(), WM_NCHITTEST, 0, MAKELPARAM(160, 160)), HTTRANSPARENT);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(img.Handle(), r), 0);
    EXPECT_FALSE(PtInRegion(r, 0, 0));  // the corner is cut away
    EXPECT_TRUE(PtInRegion(r, 10, 10));
    DeleteObject(r);
    img.MoveTo({170, 180});
    TRect wr;
    GetWindowRect(img.Handle(), wr);
    EXPECT_EQ(wr, Bounds(170, 180, 20, 20));
    EXPECT_TRUE(GetWindowLongPtr(img.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    img.Hide();
    EXPECT_FALSE(img.Visible());
  }
}

}  // namespace
