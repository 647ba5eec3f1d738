// Drawing over the other windows without a compositing manager: the screen
// context's XOR lines and drag images, shaped, mapped only while they show.
#include "display_fixture.h"
#include "display_probe.h"

#include "platform/gui/Pictures.h"
#include "platform/gui/ScreenOverlay.h"

using namespace display;

namespace {

class DisplayScreen : public TProbeTest {
protected:
  // Whether a window of the whole screen's size is mapped (the overlay).
  bool OverlayMapped() {
    for (auto& a : X().MappedWindows())
      if (a.w >= 1280 && a.h >= 1024) return true;
    return false;
  }
  static void InvertColumn(int x, int top, int bottom) {
    HDC dc = GetDC(nullptr);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    void* old = SelectObject(dc, white);
    PatBlt(dc, x, top, 2, bottom - top, PATINVERT);
    SelectObject(dc, old);
    DeleteObject(white);
    ReleaseDC(nullptr, dc);
  }
};

TEST_F(DisplayScreen, AnXorSizingLineShowsInvertedAndGoesWhenDrawnAgain) {
  ShowProbe();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
  EXPECT_FALSE(OverlayMapped()) << "nothing is drawn on the screen";
  TRect fr = probe->BoundsRect();
  int x = fr.Left + 120, top = fr.Top + 30, bottom = fr.Top + 300;
  InvertColumn(x, top, bottom);
  TPixels form = Retained(probe->Handle());
  TPixels expected = form;
  for (int y = top; y < bottom; ++y)
    for (int dx = 0; dx < 2; ++dx) {
      uint32_t& p = expected.At(x + dx - fr.Left, y - fr.Top);
      p = ~p & 0xFFFFFF;
    }
  bool same = WaitFor([&] { return Grab(fr).px == expected.px; });
  EXPECT_TRUE(same) << "the line shows as the inverted form, and nothing else changed";
  EXPECT_TRUE(OverlayMapped());
  Shot("xor-line", fr);
  InvertColumn(x, top, bottom);
  EXPECT_TRUE(ScreenShows(probe->Handle()));
  EXPECT_TRUE(WaitFor([&] { return !OverlayMapped(); })) << "the overlay goes when nothing is drawn on it";
  // the form's own painting is not covered by a leftover overlay
  probe->edit->SetText("after the line");
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayScreen, ADragImageShowsItsShapeOverTheForm) {
  ShowProbe();
  TBitmap pic(40, 30);
  pic.Canvas().Brush().SetColor(clRed);
  pic.Canvas().FillRect(TRect(0, 0, 40, 30));
  pic.Canvas().Brush().SetColor(clBlue);
  pic.Canvas().FillRect(TRect(10, 10, 30, 20));
  TDragImageWindow img;
  img.Show(pic.Handle(), {probe->Left() + 100, probe->Top() + 200}, CreateEllipticRgn(0, 0, 40, 30));
  ASSERT_TRUE(img.Visible());
  EXPECT_TRUE(ScreenShows(img.Handle()));
  Shot("drag-image", probe->BoundsRect());
  img.MoveTo({probe->Left() + 160, probe->Top() + 220});
  EXPECT_TRUE(ScreenShows(img.Handle()));
  // outside the image's shape the form shows through
  // the X server may still be applying the moved shape when the image is read
  // back, so the pixel is given the same time to settle as the whole window
  TPixels formCorner = Retained(probe->Handle());
  TPixels corner;
  EXPECT_TRUE(WaitFor([&] {
    corner = Grab(Bounds(probe->Left() + 160, probe->Top() + 220, 1, 1));
    return corner.At(0, 0) == formCorner.At(160, 220);
  }));
  EXPECT_EQ(corner.At(0, 0), formCorner.At(160, 220));
  img.Hide();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

}  // namespace
