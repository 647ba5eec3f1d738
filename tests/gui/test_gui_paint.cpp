// Painting: update regions, BeginPaint clipping, device contexts outside
// painting, XOR drawing, scrolling, class redraw styles, regions.
#include "test_gui_support.h"

#include "../common/ScopedEnvDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

using namespace guitest;

namespace {
// Fixture without members of its own; the tests share their work through the helpers below. A
// typical test makes a window, installs a paint handler that logs into a TPaintLog, pumps so the
// first paint is over, then draws, invalidates, scrolls or resizes and checks single pixels.
// Leaving out that first pump would let a late WM_PAINT cover what the test draws afterwards.
class PaintTest : public GuiTest {};

// The count adds up until a test assigns a fresh TPaintLog, while rcPaint holds the latest paint
// alone. Paint handlers keep a reference to the log, so it is reset by assignment and has to
// outlive the painting.
struct TPaintLog {
  int count = 0;
  TRect rcPaint;
};

// Paints the client in a solid colour and records each WM_PAINT.
void PaintSolid(HWND w, TPaintLog& log, COLORREF color) {
  // The log is captured by reference and the colour by value. The resize test relies on a second
  // call for the same window taking over from the first.
  OnMessage(w, WM_PAINT, [&log, color](HWND wnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TPaintStruct ps;
    HDC dc = BeginPaint(wnd, ps);
    ++log.count;
    log.rcPaint = ps.rcPaint;
    HBRUSH b = CreateSolidBrush(color);
    TRect r;
    GetClientRect(wnd, r);
    // The fill names the whole client, but the context from BeginPaint is clipped to the update
    // region. Only the invalid part takes the colour, which is what lets tests tell repainted
    // strips from kept pixels.
    FillRect(dc, r, b);
    DeleteObject(b);
    EndPaint(wnd, ps);
    return 0;
  });
}

// Paints nothing: what the window's picture holds stays as it is.
void PaintNothing(HWND w) {
  // Answering 1 reports the background as erased, so the class brush is not filled in over the old
  // pixels.
  OnMessage(w, WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
  OnMessage(w, WM_PAINT, [](HWND wnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TPaintStruct ps;
    // The empty BeginPaint and EndPaint pair is still needed: it validates the update region, and
    // without it WM_PAINT would keep coming back.
    BeginPaint(wnd, ps);
    EndPaint(wnd, ps);
    return 0;
  });
}

// Draws through a window context, so no WM_PAINT takes part and a paint log does not count it. The
// brush is never selected into the context and can be deleted before the release.
void FillOutsidePainting(HWND w, const TRect& r, COLORREF color) {
  HDC dc = GetDC(w);
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, r, b);
  DeleteObject(b);
  ReleaseDC(w, dc);
}

// What the offscreen display shows of a top-level window: the pixels it was
// last handed for the window lying there.
QImage DisplayedPixels(HWND top) {
  TRect r;
  GetWindowRect(top, r);
  QScreen* s = QGuiApplication::primaryScreen();
  // The null image has width and height 0, which DisplayDiffers reports as a missing picture.
  if (!s) return QImage();
  return s->grabWindow(0, r.Left, r.Top, r.Width(), r.Height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the display and the window's own picture differ ("" when none).
std::string DisplayDiffers(HWND top) {
  TRect r;
  GetWindowRect(top, r);
  QImage shown = DisplayedPixels(top);
  // This also guards the loops below, since they index the grabbed image and the window by the
  // same coordinates.
  if (shown.width() != r.Width() || shown.height() != r.Height()) return "no picture of the window's size is shown";
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      QRgb c = shown.pixel(x, y);
      // QRgb and COLORREF store red and blue in opposite order, so the colour is rebuilt channel
      // by channel before comparing.
      if (RGB(qRed(c), qGreen(c), qBlue(c)) != GetWindowPixel(top, x, y))
        return "differs at " + std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

// A shown window painted blue, with a red square (10,10)-(30,30) drawn outside painting.
HWND BlueWindowMarkedRed(TPaintLog& log) {
  HWND top = MakeTop(420, 300, 120, 80, WS_POPUP | WS_VISIBLE);
  PaintSolid(top, log, RGB(0, 0, 255));
  // The blue paint has to be finished before the red square is drawn, or it would cover the
  // square. The log therefore stands at one paint when the window is returned.
  Pump();
  FillOutsidePainting(top, TRect(10, 10, 30, 30), RGB(255, 0, 0));
  return top;
}

// Pumps until the display shows the window's picture (updates go out when the
// display asks for them), for two seconds at most.
::testing::AssertionResult DisplayShows(HWND top) {
  std::string why;
  // 200 rounds with a 10 ms sleep make up the two seconds. The first match ends the wait, and
  // after a timeout the last difference found becomes the failure text.
  for (int i = 0; i < 200; ++i) {
    Pump();
    why = DisplayDiffers(top);
    if (why.empty()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionFailure() << why;
}
}  // namespace

TEST_F(PaintTest, DrawingOutsidePaintingReachesTheDisplayAfterTheFlush) {
  // a window context, no WM_PAINT: the release hands the area on
  TPaintLog log;
  HWND top = BlueWindowMarkedRed(log);
  EXPECT_EQ(GetWindowPixel(top, 20, 20), RGB(255, 0, 0));
  EXPECT_TRUE(DisplayShows(top));
  // pixels moved by scrolling go the same way
  ScrollWindowEx(top, 40, 0, nullptr, nullptr, nullptr, nullptr, 0);
  // The square covered x 10 to 29 and moved 40 to the right, so it now covers 50 to 69 and the red
  // of (20,20) is found at (60,20).
  EXPECT_EQ(GetWindowPixel(top, 60, 20), RGB(255, 0, 0));
  EXPECT_TRUE(DisplayShows(top));
  // The one paint is the blue one from the helper. Neither the fill nor the scroll, whose flags
  // are 0, invalidated anything.
  EXPECT_EQ(log.count, 1);
}

TEST_F(PaintTest, AResizedWindowKeepsThePixelsThatStillFitAndShowsThem) {
  TPaintLog log;
  HWND top = BlueWindowMarkedRed(log);
  ASSERT_TRUE(DisplayShows(top));
  // from here the new strips alone are painted, green: the rest is the old picture
  PaintSolid(top, log, RGB(0, 160, 0));
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 160, 0);
  struct TStep {
    int w, h;
    std::vector<std::pair<TPoint, COLORREF>> pixels;
  };
  // Each step starts from the result of the one before, so their order matters. The window begins
  // at 120 x 80: in the first step (100,60) is old blue and (150,100) is new. In the last step
  // (60,60) was blue once, but the 25 x 20 step cut it off, so it returns green.
  const TStep steps[] = {
      {200, 120, {{{15, 15}, red}, {{100, 60}, blue}, {{150, 100}, green}}},  // larger
      {25, 20, {{{15, 15}, red}, {{5, 5}, blue}}},                            // smaller: what fits stays
      {120, 80, {{{15, 15}, red}, {{60, 60}, green}}},  // larger again: the strips cut off come back painted
  };
  for (const TStep& step : steps) {
    // The two zeros are a position that SWP_NOMOVE makes void; the window keeps its place and only
    // its size changes.
    SetWindowPos(top, nullptr, 0, 0, step.w, step.h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    for (auto& [at, color] : step.pixels) EXPECT_EQ(GetWindowPixel(top, at.X, at.Y), color) << step.w << "x" << step.h;
    EXPECT_TRUE(DisplayShows(top)) << step.w << "x" << step.h;
  }
}

TEST_F(PaintTest, AHiddenWindowShownAgainShowsItsPicture) {
  TPaintLog log;
  HWND top = BlueWindowMarkedRed(log);
  // From here on no handler draws, so whatever is seen after the window is shown again must come
  // from its kept picture.
  PaintNothing(top);
  ShowWindow(top, SW_HIDE);
  Pump();
  // drawing while hidden reaches no pixel
  FillOutsidePainting(top, TRect(50, 10, 70, 30), RGB(0, 160, 0));
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  EXPECT_EQ(GetWindowPixel(top, 15, 15), RGB(255, 0, 0));
  // This point lies inside the green square (50,10)-(70,30) filled while the window was hidden;
  // finding blue proves that the fill was dropped.
  EXPECT_EQ(GetWindowPixel(top, 60, 20), RGB(0, 0, 255));
  EXPECT_TRUE(DisplayShows(top));
}

TEST_F(PaintTest, TheScreenContextStartsFromWhatTheWindowsShow) {
  TPaintLog log;
  HWND top = BlueWindowMarkedRed(log);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // inverted in place: the screen's pixels there were the window's
  PatBlt(dc, 425, 305, 30, 10, DSTINVERT);
  // The window's corner is at screen (420,300), so this is window pixel (15,12), inside the red
  // square.
  EXPECT_EQ(GetPixel(dc, 435, 312), RGB(0, 255, 255));   // the red marker, inverted
  // Window pixel (6,6), just outside the red square, which starts at 10.
  EXPECT_EQ(GetPixel(dc, 426, 306), RGB(255, 255, 0));   // the blue, inverted
  // Inverting the same rectangle again restores it. Without this the display would no longer match
  // the window's picture in the last check.
  PatBlt(dc, 425, 305, 30, 10, DSTINVERT);
  EXPECT_EQ(GetPixel(dc, 435, 312), RGB(255, 0, 0));
  ReleaseDC(nullptr, dc);
  EXPECT_TRUE(DisplayShows(top));
}

TEST_F(PaintTest, TwoInvalidationsGiveOnePaintOfTheirUnion) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  TPaintLog log;
  PaintSolid(top, log, RGB(0, 0, 255));
  Pump();
  // Forgets the first paint of the new window, so the count below covers the two invalidations
  // alone.
  log = TPaintLog();
  TRect a(10, 10, 20, 20), b(50, 60, 70, 80);
  InvalidateRect(top, &a, false);
  InvalidateRect(top, &b, false);
  Pump();
  EXPECT_EQ(log.count, 1);
  // rcPaint is the bounding box of both rectangles, so it also takes in the area between them that
  // nobody invalidated.
  EXPECT_EQ(log.rcPaint, TRect(10, 10, 70, 80));
  // and nothing more once validated
  Pump();
  EXPECT_EQ(log.count, 1);
}

TEST_F(PaintTest, InsidePaintingClipRgnIsNoneWhileRectVisibleFollowsTheUpdateRegion) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  Pump();
  // GetClipRgn answers 1, 0 or -1, so -5 can only survive if the handler never ran.
  int clipAnswer = -5;
  // Each flag starts as the opposite of what is expected, so a WM_PAINT that never arrives fails
  // the test too.
  bool inside = false, outside = true, afterExclude = true;
  OnMessage(top, WM_PAINT, [&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    TPaintStruct ps;
    HDC dc = BeginPaint(w, ps);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn reports only a clip region the program has set itself. The limit that BeginPaint
    // puts on the context does not count, hence the expected 0.
    clipAnswer = GetClipRgn(dc, r);
    inside = RectVisible(dc, TRect(12, 12, 15, 15));
    outside = RectVisible(dc, TRect(100, 100, 120, 120));
    // The excluded rectangle is the whole update region, so nothing stays visible, not even the
    // part that was visible two lines earlier.
    ExcludeClipRect(dc, 10, 10, 20, 20);
    afterExclude = RectVisible(dc, TRect(12, 12, 15, 15));
    DeleteObject(r);
    EndPaint(w, ps);
    return 0;
  });
  TRect u(10, 10, 20, 20);
  InvalidateRect(top, &u, true);
  Pump();
  EXPECT_EQ(clipAnswer, 0);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  EXPECT_FALSE(afterExclude);
}

TEST_F(PaintTest, EraseBackgroundComesFromBeginPaintWithTheClassColour) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  TRect all(0, 0, 100, 100);
  FillRect(dc, all, red);
  DeleteObject(red);
  ReleaseDC(top, dc);
  EXPECT_EQ(GetWindowPixel(top, 30, 30), RGB(255, 0, 0));
  ClearLog();
  TRect part(20, 20, 40, 40);
  InvalidateRect(top, &part, true);
  Pump();
  // WM_PAINT comes first in the log because the erase message is sent from within BeginPaint,
  // while WM_PAINT is already being handled.
  EXPECT_EQ(LoggedMessages(top, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_EQ(GetWindowPixel(top, 30, 30), RGB(255, 255, 255));  // erased inside the update region
  EXPECT_EQ(GetWindowPixel(top, 50, 50), RGB(255, 0, 0));      // untouched outside
}

TEST_F(PaintTest, AnXorLineDrawnTwiceThroughGetDCRestoresThePixels) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  TPaintLog log;
  PaintSolid(top, log, RGB(10, 200, 30));
  Pump();
  // Takes a new context each time, so the second line must cancel the first through the pixels
  // alone, with no drawing state carried over.
  auto drawXor = [&] {
    HDC dc = GetDC(top);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, 5, 5, nullptr);
    LineTo(dc, 80, 60);
    ReleaseDC(top, dc);
    // The pen is still selected until the context is released, and a selected pen must not be
    // deleted, so the release comes first.
    DeleteObject(pen);
  };
  COLORREF before = GetWindowPixel(top, 5, 5);
  drawXor();
  // XOR with white flips every bit of a channel: 10 becomes 245, 200 becomes 55 and 30 becomes
  // 225.
  EXPECT_EQ(GetWindowPixel(top, 5, 5), RGB(245, 55, 225));
  drawXor();
  EXPECT_EQ(GetWindowPixel(top, 5, 5), before);
  // Samples every seventh pixel in both directions for leftovers of the line anywhere in the
  // window.
  for (int x = 0; x < 100; x += 7)
    for (int y = 0; y < 100; y += 7) ASSERT_EQ(GetWindowPixel(top, x, y), RGB(10, 200, 30)) << x << "," << y;
}

TEST_F(PaintTest, LineToLeavesOutTheEndPoint) {
  HWND top = MakeTop(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  Pump();
  HDC dc = GetDC(top);
  // No pen is selected, so the context's default black pen draws; the line sets x 10 to 19.
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 20, 10);
  ReleaseDC(top, dc);
  EXPECT_EQ(GetWindowPixel(top, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetWindowPixel(top, 19, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetWindowPixel(top, 20, 10), RGB(255, 255, 255));
}

// Straight lines take a faster road than slanted ones: each direction must still
// set exactly the pixels from the start up to, not including, the end, under a
// moved window origin too.
TEST_F(PaintTest, StraightLinesSetTheSteppedPixelsInEveryDirection) {
  struct Case { TPoint From, To; };
  // Right, left, down, up, then a line of no length, which sets nothing, and a line of one step,
  // which sets its start alone.
  const Case cases[] = {
      {{10, 10}, {20, 10}}, {{20, 12}, {10, 12}}, {{5, 3}, {5, 30}},
      {{7, 30}, {7, 3}},    {{9, 9}, {9, 9}},     {{3, 40}, {4, 40}},
  };
  HWND top = MakeTop(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  Pump();
  for (const Case& c : cases) {
    for (int origin : {0, 2}) {
      HDC dc = GetDC(top);
      // The fill comes before the origin is moved. With origin 2 the same rectangle would land two
      // pixels up and left and leave the last two rows and columns unwiped.
      FillRect(dc, TRect(0, 0, 50, 50), (HBRUSH)GetStockObject(WHITE_BRUSH));
      SetWindowOrgEx(dc, origin, origin, nullptr);
      MoveToEx(dc, c.From.X, c.From.Y, nullptr);
      LineTo(dc, c.To.X, c.To.Y);
      ReleaseDC(top, dc);
      // The direction of each axis as -1, 0 or 1: from (20,12) to (10,12) gives dx = -1 and dy =
      // 0.
      int dx = (c.To.X > c.From.X) - (c.To.X < c.From.X), dy = (c.To.Y > c.From.Y) - (c.To.Y < c.From.Y);
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
          // With origin 2 the logical point (10,10) appears at pixel (8,8), so the origin is added
          // to get back from pixel to logical point.
          int lx = x + origin, ly = y + origin;  // the logical point shown at (x, y)
          bool on = false;
          // Walks from the start and stops before the end, which is thus never marked. The walk
          // reaches its end only for horizontal, vertical, empty or exactly diagonal lines; any
          // other slant added to the cases would step past the end and loop forever.
          for (TPoint p = c.From; p.X != c.To.X || p.Y != c.To.Y; p.X += dx, p.Y += dy)
            on = on || (p.X == lx && p.Y == ly);
          ASSERT_EQ(GetWindowPixel(top, x, y), on ? RGB(0, 0, 0) : RGB(255, 255, 255))
              << "line " << c.From.X << "," << c.From.Y << " -> " << c.To.X << "," << c.To.Y << " origin " << origin
              << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(PaintTest, ScrollWindowExRepaintsOnlyTheUncoveredStrip) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  // horizontal stripes: row y has colour y
  HDC dc = GetDC(top);
  for (int y = 0; y < 100; ++y) {
    HBRUSH b = CreateSolidBrush(RGB(y, 0, 0));
    FillRect(dc, TRect(0, y, 100, y + 1), b);
    DeleteObject(b);
  }
  ReleaseDC(top, dc);
  TPaintLog log;
  // Installed only after the stripes are drawn, so blue can appear solely where the scroll causes
  // a repaint.
  PaintSolid(top, log, RGB(0, 0, 255));
  TRect upd;
  // Moving up by 10 makes row y show the old row y + 10: row 0 gets colour 10 and row 89 gets 99.
  // Rows 90 to 99 have no source, so they form the one rectangle that is reported and invalidated.
  int type = ScrollWindowEx(top, 0, -10, nullptr, nullptr, nullptr, &upd, SW_INVALIDATE | SW_ERASE);
  EXPECT_EQ(type, SIMPLEREGION);
  EXPECT_EQ(upd, TRect(0, 90, 100, 100));
  EXPECT_EQ(GetWindowPixel(top, 50, 0), RGB(10, 0, 0));
  EXPECT_EQ(GetWindowPixel(top, 50, 89), RGB(99, 0, 0));
  Pump();
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.rcPaint, TRect(0, 90, 100, 100));
  EXPECT_EQ(GetWindowPixel(top, 50, 95), RGB(0, 0, 255));
  // Old row 60, moved and not painted over: the repaint stayed within the strip.
  EXPECT_EQ(GetWindowPixel(top, 50, 50), RGB(60, 0, 0));
}

TEST_F(PaintTest, AScrolledChildWindowShowsWhatAFreshPaintShows) {
  // A document of stripes scrolled inside a child window away from its top
  // level's corner: the moved pixels and the repainted strip together are
  // the picture a paint of the whole window at the new offset gives.
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 30, 20, 120, 100, WS_VISIBLE, "QmTestNoDbl");
  // The document position shown at the child's corner. The paint handler holds both by reference,
  // so a change takes effect at the next paint.
  int offsetX = 0, offsetY = 0;
  OnMessage(child, WM_PAINT, [&](HWND wnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TPaintStruct ps;
    HDC dc = BeginPaint(wnd, ps);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 120; x += 8) {
        // Red encodes the document row and green the column, so a pixel tells where it came from.
        // Cells are 8 pixels wide, so a horizontal scroll has to be a multiple of 8, such as -16,
        // for moved and new cells to line up.
        HBRUSH b = CreateSolidBrush(RGB((y + offsetY) * 2 % 256, (x + offsetX) % 256, 90));
        FillRect(dc, TRect(x, y, x + 8, y + 1), b);
        DeleteObject(b);
      }
    EndPaint(wnd, ps);
    return 0;
  });
  Pump();
  struct TCase {
    const char* Name;
    int DX, DY;
    TRect Area;  // empty: the whole client
  } cases[] = {
      {"up, whole client", 0, -10, TRect()},
      {"down, whole client", 0, 7, TRect()},
      {"up, a band of the client", 0, -12, TRect(0, 30, 120, 90)},
      {"down, a band of the client", 0, 5, TRect(0, 30, 120, 90)},
      {"left and up", -16, -3, TRect()},
  };
  // The cases build on the same offsets: offsetY goes from 0 to 10, then 3, and ends at 6. The
  // upward scroll comes first so that it never turns negative, where the % in the colour formula
  // would give negative values.
  for (const TCase& c : cases) {
    bool whole = c.Area.IsEmpty();
    if (whole) {
      // Content moving one way means the offset grows the other way: DY = -10 puts document row 10
      // at the top. This must happen before the pump, since the uncovered strip is painted with
      // the new offset. A band scroll leaves the offsets alone, as the document as a whole stays
      // put.
      offsetX -= c.DX;
      offsetY -= c.DY;
    }
    // The band is passed both as the area to scroll and as the clip, so pixels neither leave it
    // nor enter it.
    ScrollWindowEx(child, c.DX, c.DY, whole ? nullptr : &c.Area, whole ? nullptr : &c.Area, nullptr, nullptr,
                   SW_INVALIDATE);
    Pump();
    if (whole) {
      // the moved pixels and the strip painted after them, against the document
      for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 120; x += 8)
          ASSERT_EQ(GetWindowPixel(child, x, y), RGB((y + offsetY) * 2 % 256, (x + offsetX) % 256, 90))
              << c.Name << " at " << x << "," << y;
    } else {
      // inside the band the document moved; outside it stayed
      for (int y = 0; y < 100; y += 3) {
        // For the band 30 to 90 and DY = -12, row 30 shows what was in row 42. Row 78 would need
        // row 90, outside the band, so rows 78 to 89 are the uncovered strip and are skipped.
        int source = y - c.DY;
        bool moved = y >= c.Area.Top && y < c.Area.Bottom && source >= c.Area.Top && source < c.Area.Bottom;
        if (!moved && y >= c.Area.Top && y < c.Area.Bottom) continue;  // the uncovered strip: painted anew
        int docY = (moved ? source : y) + offsetY;
        ASSERT_EQ(GetWindowPixel(child, 40, y), RGB(docY * 2 % 256, (40 + offsetX) % 256, 90)) << c.Name << " at " << y;
      }
      // the band's own content is not a document any more: paint it whole again
      InvalidateRect(child, nullptr, false);
      Pump();
    }
  }
}

TEST_F(PaintTest, ResizingRepaintsAllOnlyWithTheRedrawClassStyles) {
  RegisterTestClasses();
  TWndClass wc;
  // Starts from the registered test class, so the new one differs only in name and style; the
  // classes have to be registered before this call.
  GetClassInfo("QmTestWnd", wc);
  wc.lpszClassName = "QmTestRedraw";
  wc.style = CS_HREDRAW | CS_VREDRAW;
  RegisterClass(wc);
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND plain = MakeChild(top, 0, 0, 50, 50, 0, "QmTestNoDbl");
  HWND redraw = MakeChild(top, 100, 0, 50, 50, 0, "QmTestRedraw");
  TPaintLog plainLog, redrawLog;
  PaintSolid(plain, plainLog, RGB(1, 2, 3));
  PaintSolid(redraw, redrawLog, RGB(1, 2, 3));
  Pump();
  plainLog = redrawLog = TPaintLog();
  // Only the width grows, from 50 to 70. The plain child owes just the strip from x 50 to 69,
  // while the redraw styles make the other child's whole client invalid.
  SetWindowPos(plain, nullptr, 0, 0, 70, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(redraw, nullptr, 0, 0, 70, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(plainLog.rcPaint, TRect(50, 0, 70, 50));
  EXPECT_EQ(redrawLog.rcPaint, TRect(0, 0, 70, 50));
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  HWND clip = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = MakeChild(clip, 10, 10, 20, 20);
  TPaintLog childLog, parentLog;
  PaintSolid(child, childLog, RGB(0, 255, 0));
  PaintSolid(clip, parentLog, RGB(0, 0, 255));
  Pump();
  EXPECT_EQ(GetWindowPixel(clip, 15, 15), RGB(0, 255, 0));
  EXPECT_EQ(GetWindowPixel(clip, 50, 50), RGB(0, 0, 255));
  // repainting the parent alone leaves the child's pixels
  RedrawWindow(clip, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  // RDW_UPDATENOW has painted the parent before the call returns, so no pump is needed.
  // RDW_NOCHILDREN keeps the child from repainting itself, so its green can only be the old
  // pixels.
  EXPECT_EQ(GetWindowPixel(clip, 15, 15), RGB(0, 255, 0));
}

TEST_F(PaintTest, RegionsCombineOffsetAndTest) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  // The regions cover 0 to 10 and 5 to 15 on both axes. The out points are picked to lie inside a
  // bounding box or the other region: (12,2) is in the box of the union but in neither square, and
  // (10,10) is in b but just past the exclusive edge of a, so RGN_COPY must ignore b.
  struct Case {
    int mode;
    int type;
    TRect box;
    TPoint in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
    TRect box;
    GetRgnBox(d, box);
    EXPECT_EQ(box, c.box) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.X, c.in.Y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.X, c.out.Y)) << c.mode;
  }
  // Region a now spans x 100 to 110. It still touches the first rectangle below, where a partial
  // overlap is enough, and no longer meets b, so their intersection is empty.
  OffsetRgn(a, 100, 0);
  EXPECT_TRUE(RectInRegion(a, TRect(105, 5, 200, 6)));
  EXPECT_FALSE(RectInRegion(a, TRect(0, 0, 10, 10)));
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), NULLREGION);
  TPoint tri[3] = {{0, 0}, {20, 0}, {0, 20}};
  // The triangle holds points whose x + y is below 20: (2,2) is in, (18,18) is far out.
  HRGN poly = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(poly, 2, 2));
  EXPECT_FALSE(PtInRegion(poly, 18, 18));
  // The corner ellipse is 20 x 20, a radius of 10, so the very corner is cut off while the middle
  // of the top edge remains.
  HRGN rr = CreateRoundRectRgn(0, 0, 40, 40, 20, 20);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 20, 0));
  for (HRGN r : {a, b, d, poly, rr}) DeleteObject(r);
}

TEST_F(PaintTest, DeviceContextOriginsSaveRestoreAndText) {
  HWND top = MakeTop(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  HDC dc = GetDC(top);
  int saved = SaveDC(dc);
  SetWindowOrgEx(dc, -50, -10, nullptr);  // logical (0,0) is device (50,10)
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
  FillRect(dc, TRect(0, 0, 2, 2), b);
  EXPECT_EQ(GetWindowPixel(top, 50, 10), RGB(0, 0, 0));
  // Clip coordinates are logical too: this is device (50,10)-(60,20).
  IntersectClipRect(dc, 0, 0, 10, 10);
  EXPECT_TRUE(PtVisible(dc, 5, 5));
  EXPECT_FALSE(PtVisible(dc, 15, 5));
  RestoreDC(dc, saved);
  // Restoring undoes both the origin and the clip. The point (100,50) lies outside the former
  // clip, so it is visible only if the clip is gone.
  EXPECT_TRUE(PtVisible(dc, 100, 50));
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, r), 0);
  DeleteObject(r);
  TSize ext;
  GetTextExtentPoint32(dc, "Hello", ext);
  // Loose lower bounds, because the exact size depends on the font in use.
  EXPECT_GT(ext.cx, 15);
  EXPECT_GT(ext.cy, 8);
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  TextOut(dc, 100, 50, "Hello");
  // The corner of the text box is background, which is painted only because the mode is OPAQUE.
  EXPECT_EQ(GetWindowPixel(top, 100, 50), RGB(255, 255, 0));
  DeleteObject(b);
  ReleaseDC(top, dc);
}

// A small sample window (caption, client edge, scroll bar, children) written
// to a PNG file for a look.
TEST_F(PaintTest, SampleWindowIsGrabbedToPng) {
  HWND form = MakeTop(0, 0, 240, 160, WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_THICKFRAME);
  SetWindowText(form, "Sample");
  HWND list = MakeChild(form, 10, 10, 120, 100, WS_VSCROLL | WS_BORDER);
  HWND panel = MakeChild(form, 140, 10, 80, 40);
  // The last check expects the active caption colour, so the form has to be active before it is
  // painted.
  SetActiveWindow(form);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMax = 50;
  si.nPage = 10;
  si.nPos = 10;
  SetScrollInfo(list, SB_VERT, si, true);
  TPaintLog l1, l2;
  PaintSolid(panel, l2, RGB(200, 220, 255));
  OnMessage(list, WM_PAINT, [](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    TPaintStruct ps;
    HDC dc = BeginPaint(w, ps);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 6; ++i) TextOut(dc, 4, 2 + i * 15, "Line " + IntToStr(i));
    EndPaint(w, ps);
    return 0;
  });
  Pump();
  const String file = PictureDir("QM_GUI_PNG_DIR") + "qm_gui_sample.png";
  ASSERT_TRUE(SaveWindowImage(form, file));
  EXPECT_EQ(GetWindowPixel(panel, 5, 5), RGB(200, 220, 255));
  // Pixels are counted from the window's outer corner, not from its client area, so (0,0) hits the
  // border.
  EXPECT_EQ(GetWindowPixel(list, 0, 0), RGB(0, 0, 0));  // border
  // Eight pixels in from the right edge of the 120 wide list, which lies on the vertical scroll
  // bar.
  EXPECT_EQ(GetWindowPixel(list, 120 - 8, 50), GetSysColor(COLOR_BTNFACE));  // thumb or arrow face
  EXPECT_EQ(GetWindowPixel(form, 10, 5), GetSysColor(COLOR_ACTIVECAPTION));
}

TEST_F(PaintTest, ScreenContextDrawsOnTheOverlayAndInversionTwiceClearsIt) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  TRect r(100, 100, 140, 130);
  COLORREF before = GetPixel(dc, 100, 100);
  DrawFocusRect(dc, r);
  EXPECT_NE(GetPixel(dc, 100, 100), before);
  EXPECT_EQ(GetPixel(dc, 101, 100), before);  // dotted
  ReleaseDC(nullptr, dc);
  // The focus rectangle is drawn by XOR, so the same rectangle drawn again removes it. Using a
  // second context shows that what was drawn on the screen outlasts the release of the first.
  dc = GetDC(nullptr);
  DrawFocusRect(dc, r);
  EXPECT_EQ(GetPixel(dc, 100, 100), before);
  ReleaseDC(nullptr, dc);
}

TEST_F(PaintTest, WindowRegionsClipPaintingAndTopLevelHitTests) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND round = MakeChild(top, 20, 20, 40, 40);
  // The region is in the window's own coordinates. Once set it belongs to the window, so it is not
  // deleted here.
  SetWindowRgn(round, CreateEllipticRgn(0, 0, 40, 40), false);
  TPaintLog a, b;
  PaintSolid(top, a, RGB(0, 0, 255));
  PaintSolid(round, b, RGB(255, 0, 0));
  Pump();
  // Parent point (40,40) is (20,20) in the child, the centre of the ellipse; (21,21) is (1,1),
  // outside the curve.
  EXPECT_EQ(GetWindowPixel(top, 40, 40), RGB(255, 0, 0));  // inside the ellipse
  EXPECT_EQ(GetWindowPixel(top, 21, 21), RGB(0, 0, 255));  // its cut-off corner shows the parent
  // a shaped top-level window lets clicks outside its shape through
  HWND below = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND shaped = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  SetWindowRgn(shaped, CreateEllipticRgn(0, 0, 100, 100), true);
  // Screen (250,50) is the centre of the shaped window, and (201,1) is its corner at (1,1), where
  // the window underneath has to answer.
  EXPECT_EQ(WindowFromPoint({250, 50}), shaped);
  EXPECT_EQ(WindowFromPoint({201, 1}), below);
}

TEST_F(PaintTest, RedrawWindowFlags) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND child = MakeChild(top, 10, 10, 30, 30);
  Pump();
  struct Case {
    const char* name;
    UINT flags;
    bool topUpdate, childUpdate;
  } cases[] = {
      {"invalidate: children too without clip children", RDW_INVALIDATE, true, true},
      {"no children", RDW_INVALIDATE | RDW_NOCHILDREN, true, false},
      {"all children", RDW_INVALIDATE | RDW_ALLCHILDREN, true, true},
  };
  for (auto& c : cases) {
    // Paints away the update regions of the previous case; otherwise the child would still be
    // invalid from the first case when the one without children is checked.
    Pump();
    RedrawWindow(top, nullptr, nullptr, c.flags);
    // With no rectangle to fill, only the answer counts: whether anything is waiting to be
    // painted.
    EXPECT_EQ(GetUpdateRect(top, nullptr, false), c.topUpdate) << c.name;
    EXPECT_EQ(GetUpdateRect(child, nullptr, false), c.childUpdate) << c.name;
  }
  // validate takes it back, update-now paints at once
  RedrawWindow(top, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
  EXPECT_FALSE(GetUpdateRect(top, nullptr, false));
  EXPECT_FALSE(GetUpdateRect(child, nullptr, false));
  ClearLog();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The frame and erase messages follow WM_PAINT because they are sent while it is being handled,
  // from BeginPaint.
  EXPECT_EQ(LoggedMessages(top, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
            (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
  EXPECT_EQ(LoggedMessages(child, {WM_PAINT}).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(top, nullptr, false));
  // erase-now erases without painting
  ClearLog();
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_ERASENOW);
  EXPECT_EQ(LoggedMessages(top, {WM_ERASEBKGND, WM_PAINT}), std::vector<UINT>{WM_ERASEBKGND});
  // Erasing does not validate: the area stays in the update region and its WM_PAINT is still due.
  EXPECT_TRUE(GetUpdateRect(top, nullptr, false));
}

TEST_F(PaintTest, CaretInvertsItsBlockAndSurvivesPaintingAndMoves) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  TPaintLog log;
  PaintSolid(top, log, RGB(255, 255, 255));
  Pump();
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  // Kept so that the last line can put it back, since the blink time is a shared setting and not
  // one of this window.
  UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(1000000);  // no blinking while the test looks
  ASSERT_TRUE(CreateCaret(top, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_EQ(GetWindowPixel(top, 5, 5), white);  // created hidden
  ShowCaret(top);
  EXPECT_EQ(GetWindowPixel(top, 5, 5), black);
  // A caret 2 wide and 10 high at (5,5) covers x 5 to 6 and y 5 to 14, so this is its last pixel
  // and (7,5) the first one beside it.
  EXPECT_EQ(GetWindowPixel(top, 6, 14), black);
  EXPECT_EQ(GetWindowPixel(top, 7, 5), white);
  // painting over it takes it off first and puts it back after
  InvalidateRect(top, nullptr, true);
  Pump();
  // One paint from the start and one from this invalidation; showing the caret caused none.
  EXPECT_EQ(log.count, 2);
  EXPECT_EQ(GetWindowPixel(top, 5, 5), black);
  // nested hiding, moving
  HideCaret(top);
  HideCaret(top);
  ShowCaret(top);
  // Hides add up: after two of them a single ShowCaret leaves the caret hidden, and the second one
  // below brings it back.
  EXPECT_EQ(GetWindowPixel(top, 5, 5), white);
  ShowCaret(top);
  SetCaretPos(30, 5);
  // Moving restores the pixels at the old place before the block is inverted at the new one.
  EXPECT_EQ(GetWindowPixel(top, 5, 5), white);
  EXPECT_EQ(GetWindowPixel(top, 30, 5), black);
  TPoint p;
  ASSERT_TRUE(GetCaretPos(p));
  EXPECT_EQ(p, TPoint(30, 5));
  // the caret goes with its window
  DestroyWindow(top);
  EXPECT_FALSE(GetCaretPos(p));
  EXPECT_FALSE(ShowCaret(nullptr));
  SetCaretBlinkTime(blink);
}
