// The canvas and region wrappers on offscreen bitmaps, read back pixel by pixel
// (antialiasing off): text flags against the platform's own text output,
// embossed text, frames and edges, glyphs, bitmap tiles, clip regions under a
// window origin, and rectangles that reach the 32-bit limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>

#include "controls/qcGraphics.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Windows.h"
#include "tests/support/SysColorScope.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// A bitmap with a TqcCanvas over its canvas.
struct TQcSurface {
  // The bitmap is declared before the wrapper because members are built in declaration order and
  // qc takes a pointer to the bitmap's canvas. In the reverse order it would point into an object
  // that does not exist yet.
  TBitmap bmp;
  TqcCanvas qc;
  TQcSurface(int w, int h, TColor fill = clWhite) : bmp(w, h), qc(&bmp.Canvas()) { Clear(fill); }
  // Clear goes through the bitmap's own canvas and leaves its brush in the fill colour. A test
  // that needs a particular brush has to set it after calling this.
  void Clear(TColor fill) {
    bmp.Canvas().Brush().SetColor(fill);
    bmp.Canvas().FillRect(TRect(0, 0, bmp.Width(), bmp.Height()));
  }
  HDC dc() { return bmp.Canvas().Handle(); }
  // GetPixel takes logical coordinates, so a window origin set on the canvas shifts what x and y
  // mean here. The tile test counts on that, while the clipping test sets the origin to zero
  // before reading.
  COLORREF At(int x, int y) { return GetPixel(dc(), x, y); }
  int w() const { return bmp.Width(); }
  int h() const { return bmp.Height(); }
  // Pixels that differ from another picture ("" when none).
  String DiffersAt(TQcSurface& o) {
    // Scans row by row and reports the first mismatch. The loop runs over this surface's size, so
    // both pictures should have the same dimensions. A COLORREF keeps red in its low byte, so pure
    // red prints as 0000FF.
    for (int y = 0; y < h(); ++y)
      for (int x = 0; x < w(); ++x)
        if (At(x, y) != o.At(x, y)) return Format("(%d, %d): %06X vs %06X", x, y, At(x, y), o.At(x, y));
    return "";
  }
  // Counts the pixels of any other colour. Against the background colour it tells whether
  // something was drawn, and roughly how much.
  int CountNot(COLORREF c) {
    int n = 0;
    for (int y = 0; y < h(); ++y)
      for (int x = 0; x < w(); ++x)
        if (At(x, y) != c) ++n;
    return n;
  }
  // The platform's device context with the canvas's font, text colour and
  // brush selected, as the wrapper draws with them.
  HDC PreparedDC() {
    // Measuring an empty text and filling an empty rectangle change no pixel. They are called for
    // their side effect of getting the font and brush selected, so font colours must be set before
    // PreparedDC is called.
    bmp.Canvas().TextExtent("");
    bmp.Canvas().FillRect(TRect());
    return dc();
  }
};

// Fixture for the pixel tests. Its setup runs before each test body, so surfaces and fonts are
// first created after the display has started.
class QcGraphicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();  // starts the display: fonts need it before any window exists
    // Without antialiasing a text pixel has exactly the text colour. The embossed-text test needs
    // this, since it counts pixels equal to the highlight and shadow colours.
    SetAntialiasing(false);
  }
};


}  // namespace

// ---------------------------------------------------------------- text flags

TEST_F(QcGraphicsTest, TextFlagsBecomeTheSystemFlags) {
  // The prefix flag is inverted between the two sides: the wrapper asks to show prefixes, the
  // system asks to ignore them. So DT_NOPREFIX is expected wherever qcShowPrefix is not in effect,
  // and qcShowPrefix alone gives 0. Left and top are zero in the system's flags, so the first row
  // expects nothing more than DT_NOPREFIX.
  struct Case {
    int flags;
    UINT expected;
  } cases[] = {
      {qcAlignLeft | qcAlignTop, DT_NOPREFIX},
      {qcAlignRight, DT_RIGHT | DT_NOPREFIX},
      {qcAlignHCenter, DT_CENTER | DT_NOPREFIX},
      {qcAlignBottom, DT_BOTTOM | DT_NOPREFIX},
      {qcAlignVCenter, DT_VCENTER | DT_NOPREFIX},
      {qcSingleLine, DT_SINGLELINE | DT_NOPREFIX},
      {qcDontClip, DT_NOCLIP | DT_NOPREFIX},
      {qcExpandTabs, DT_EXPANDTABS | DT_NOPREFIX},
      {qcShowPrefix, 0},
      {qcWordBreak, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX},
      {qcShowEndEllipsis, DT_END_ELLIPSIS | DT_NOPREFIX},
      {qcDontPrint, DT_CALCRECT | DT_NOPREFIX},
      {qcShowPathEllipsis, DT_PATH_ELLIPSIS | DT_NOPREFIX},
      {609, DT_SINGLELINE | DT_VCENTER}, // the radio button's caption
      {1697, DT_WORDBREAK | DT_EDITCONTROL | DT_VCENTER | DT_NOCLIP},
  };
  // The flag value is streamed into the message so that a failure names its row.
  for (const Case& t : cases) EXPECT_EQ(qcTextFlagsToDrawTextFlags(t.flags), t.expected) << t.flags;
  EXPECT_EQ(qcRegionOperationToCombineMode(roSet), RGN_COPY);
  EXPECT_EQ(qcRegionOperationToCombineMode(roAdd), RGN_OR);
  EXPECT_EQ(qcRegionOperationToCombineMode(roSubtract), RGN_DIFF);
  EXPECT_EQ(qcRegionOperationToCombineMode(roIntersect), RGN_AND);
}

TEST_F(QcGraphicsTest, DrawTextGivesThePixelsOfThePlatformsTextOutputWithTheConvertedFlags) {
  // Each case: what the wrapper is asked, and how the platform draws the same:
  // through DrawText with system flags, or ExtTextOut at an origin computed from
  // the text's size (single-line text without prefix or ellipsis).
  struct Case {
    const char* name;
    String text;
    TRect r;
    int flags;
    // Selects the reference: true draws with dtFlags and leaves origin null, false calls origin
    // and ignores dtFlags.
    bool viaDrawText;
    UINT dtFlags;  // without DT_NOCLIP, which a roomy rectangle adds
    std::function<TPoint(const TRect&, TSize)> origin;
  };
  // Shared by the plain left-top row and by the row whose text is wider than its rectangle. In the
  // latter, right alignment is given up and the start of the text stays visible.
  const auto topLeft = [](const TRect& r, TSize) { return r.TopLeft(); };
  const Case cases[] = {
      {"left top", "Cell text", TRect(10, 5, 150, 40), qcSingleLine | qcAlignLeft | qcAlignTop, false, 0, topLeft},
      {"right, centred vertically", "Cell text", TRect(10, 5, 150, 40), qcSingleLine | qcAlignRight | qcAlignVCenter,
       false, 0, [](const TRect& r, TSize s) { return TPoint(r.Right - s.cx, (r.Top + r.Bottom - s.cy) / 2); }},
      {"centred, bottom", "Cell text", TRect(10, 5, 150, 40), qcSingleLine | qcAlignHCenter | qcAlignBottom, false, 0,
       [](const TRect& r, TSize s) { return TPoint((r.Left + r.Right - s.cx) / 2, r.Bottom - s.cy); }},
      {"too low to centre: clipped in place", "Cell text", TRect(10, 5, 150, 12),
       qcSingleLine | qcAlignRight | qcAlignVCenter, false, 0,
       [](const TRect& r, TSize s) { return TPoint(r.Right - s.cx, r.Top); }},
      {"too narrow to right-align", "A long cell text", TRect(10, 5, 40, 40), qcSingleLine | qcAlignRight, false, 0,
       topLeft},
      {"prefix", "&File", TRect(10, 5, 150, 40), qcSingleLine | qcShowPrefix | qcAlignVCenter, true,
       DT_SINGLELINE | DT_VCENTER, nullptr},
      {"end ellipsis", "A long cell text", TRect(10, 5, 60, 40), qcSingleLine | qcShowEndEllipsis, true,
       DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, nullptr},
      {"path ellipsis", "/usr/share/quill/long/file.txt", TRect(10, 5, 90, 40), qcSingleLine | qcShowPathEllipsis,
       true, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX, nullptr},
      {"word break", "alpha beta gamma delta", TRect(10, 5, 70, 75), qcWordBreak | qcAlignHCenter, true,
       DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER | DT_NOPREFIX, nullptr},
      {"tabs and lines", "a\tb\nsecond", TRect(10, 5, 150, 75), qcExpandTabs | qcAlignRight, true,
       DT_EXPANDTABS | DT_RIGHT | DT_NOPREFIX, nullptr},
  };
  for (const Case& t : cases) {
    // Both surfaces start out white and equal in size, so any difference found later comes from
    // the text drawing.
    TQcSurface got(160, 80), want(160, 80);
    got.qc.GetFont().SetColor(clBlack);
    want.bmp.Canvas().Font().SetColor(clBlack);
    got.qc.DrawText(t.text, t.r, t.flags);

    HDC dc = want.PreparedDC();
    TSize size;
    GetTextExtentPoint32(dc, t.text, size);
    // Roomy means strictly larger than the text in both directions, and then no clipping is
    // requested. The size is that of the whole string measured as one line, also in the rows that
    // break or contain several lines.
    const bool roomy = t.r.Width() > size.cx && t.r.Height() > size.cy;
    if (t.viaDrawText) {
      TRect r = t.r;
      DrawText(dc, t.text, -1, r, t.dtFlags | (roomy ? UINT(DT_NOCLIP) : 0u));
    } else {
      TPoint o = t.origin(t.r, size);
      // In a tight rectangle the reference clips to it. For example, the row with TRect(10, 5,
      // 150, 12) is 7 pixels high, so taller text starts at y = 5 and is cut off at y = 12.
      ExtTextOut(dc, o.X, o.Y, roomy ? 0u : UINT(ETO_CLIPPED), &t.r, t.text);
    }
    // Guards the comparison below: two blank pictures would also be equal, so the reference must
    // contain some text.
    EXPECT_GT(want.CountNot(kWhite), 0) << t.name;
    EXPECT_EQ(got.DiffersAt(want), "") << t.name;
  }
}

TEST_F(QcGraphicsTest, MultiLineTextAlignedBottomOrCentredMovesItsTop) {
  // The platform's DrawText honours DT_BOTTOM and DT_VCENTER for single-line text, not for broken
  // lines. The expected picture is therefore made by measuring the broken text first and then
  // drawing it from a moved top.
  const String text = "alpha beta gamma delta";
  const TRect r(10, 5, 70, 75);
  for (int vertical : {qcAlignBottom, qcAlignVCenter}) {
    TQcSurface got(160, 80), want(160, 80);
    got.qc.DrawText(text, r, qcWordBreak | vertical);

    HDC dc = want.PreparedDC();
    const UINT dt = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
    // DT_CALCRECT overwrites the rectangle it is given, so the measurement works on a copy and r
    // keeps the original bounds.
    TRect measured = r;
    DrawText(dc, text, -1, measured, dt | DT_CALCRECT);
    TRect placed = r;
    // If the broken text measured 40 pixels high in the span from 5 to 75, bottom alignment would
    // start it at 75 - 40 = 35 and centring at (5 + 75 - 40) / 2 = 20.
    placed.Top = vertical == qcAlignBottom ? r.Bottom - measured.Height()
                                           : (r.Top + r.Bottom - measured.Height()) / 2;
    DrawText(dc, text, -1, placed, dt | (vertical == qcAlignBottom ? UINT(DT_BOTTOM) : UINT(DT_VCENTER)));
    EXPECT_EQ(got.DiffersAt(want), "") << vertical;
  }

  // CalculateTextRect places the measured text the same way.
  TQcSurface p(10, 10);
  // CalculateTextRect replaces the rectangle passed in with the measured one, hence the copies of
  // r.
  TRect m = r;
  p.qc.CalculateTextRect(text, m, qcWordBreak | qcAlignBottom | qcAlignRight);
  EXPECT_EQ(m.Bottom, r.Bottom);
  EXPECT_EQ(m.Right, r.Right);
  EXPECT_LT(m.Top, r.Bottom);
  TRect c = r;
  p.qc.CalculateTextRect("x", c, qcSingleLine | qcAlignHCenter | qcAlignVCenter);
  TSize x = p.qc.TextExtent("x");
  // The expected box has the size of the text, with half the free space on each side. For a text 6
  // pixels wide in the 60 pixel width, the left edge is 10 + (60 - 6) / 2 = 37.
  EXPECT_EQ(c, Bounds(r.Left + (r.Width() - x.cx) / 2, r.Top + (r.Height() - x.cy) / 2, x.cx, x.cy));
}

TEST_F(QcGraphicsTest, PrefixIsUnderlinedOnlyWithTheShowPrefixFlag) {
  TQcSurface shown(80, 30), plain(80, 30);
  // The two calls differ in qcShowPrefix alone, so a difference between the pictures comes from
  // the handling of the ampersand.
  shown.qc.DrawText("&File", TRect(2, 2, 78, 28), qcSingleLine | qcShowPrefix);
  plain.qc.DrawText("&File", TRect(2, 2, 78, 28), qcSingleLine);
  // Hiding the ampersand removes more pixels than the underline adds, so the count goes down.
  EXPECT_LT(shown.CountNot(kWhite), plain.CountNot(kWhite)) << "the & is hidden and marks the F";
  EXPECT_NE(shown.DiffersAt(plain), "");
}

TEST_F(QcGraphicsTest, DisabledTextIsEmbossedAndTheCanvasStateComesBack) {
  // The disabled look does not use the font's own colour, which is set to red further down. The
  // text is drawn once in each of these two system colours.
  const COLORREF highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
  struct Case {
    const char* name;
    String text;
    TRect r;
    int flags;
    bool viaDrawText;
    std::function<TPoint(const TRect&, TSize)> origin;  // ExtTextOut cases
  };
  const Case cases[] = {
      {"left", "Cell text", TRect(10, 5, 150, 40), qcSingleLine, false,
       [](const TRect& r, TSize) { return r.TopLeft(); }},
      // aligned to the right or bottom, the text moves one more pixel in so the highlight fits
      {"right", "Cell text", TRect(10, 5, 150, 40), qcSingleLine | qcAlignRight | qcAlignBottom, false,
       [](const TRect& r, TSize s) { return TPoint(r.Right - s.cx - 1, r.Bottom - s.cy - 1); }},
      {"prefix", "&Cell", TRect(10, 5, 150, 40), qcSingleLine | qcShowPrefix, true, nullptr},
  };
  for (const Case& t : cases) {
    // The navy ground differs from both emboss colours, so their pixels can be counted afterwards
    // without counting the background.
    TQcSurface got(160, 50, clNavy), want(160, 50, clNavy);
    got.qc.GetBrush().SetColor(clYellow);
    got.qc.GetFont().SetColor(clRed);
    // The last argument, false, asks for the disabled look. The brush and font colours set just
    // before must still be there afterwards, though the drawing uses other colours.
    got.qc.DrawText(t.text, t.r, t.flags, false);
    EXPECT_EQ(got.qc.GetBrush().Style(), bsSolid) << t.name;
    EXPECT_EQ(got.qc.GetBrush().Color(), clYellow);
    EXPECT_EQ(got.qc.GetFont().Color(), clRed);

    HDC dc = want.PreparedDC();
    // The second pass overlaps the first. With an opaque background mode it would paint over the
    // highlight instead of leaving it visible along the edges.
    SetBkMode(dc, TRANSPARENT);
    TSize size;
    GetTextExtentPoint32(dc, t.text, size);
    // The highlight goes first, one pixel right and down, and the shadow follows at the unshifted
    // place, covering the highlight where they overlap. Swapping the passes would give a different
    // picture.
    for (int pass = 0; pass < 2; ++pass) {
      const int shift = pass == 0 ? 1 : 0;
      SetTextColor(dc, pass == 0 ? highlight : shadow);
      if (t.viaDrawText) {
        TRect r = t.r;
        OffsetRect(r, shift, shift);
        DrawText(dc, t.text, -1, r, DT_SINGLELINE | DT_NOCLIP);
      } else {
        // With a right edge of 150 and a text 50 pixels wide, the right-aligned shadow starts at
        // 150 - 50 - 1 = 99. The highlight starts at 100 and so ends exactly at the rectangle's
        // edge.
        TPoint o = t.origin(t.r, size);
        TRect clip = t.r;
        OffsetRect(clip, shift, shift);
        ExtTextOut(dc, o.X + shift, o.Y + shift, 0, &clip, t.text);
      }
    }
    EXPECT_EQ(got.DiffersAt(want), "") << t.name;
    int highlights = 0, shadows = 0;
    for (int y = 0; y < got.h(); ++y)
      for (int x = 0; x < got.w(); ++x) {
        // Each comparison adds 0 or 1. The counts show that both layers are really visible, which
        // equality with the reference would not show by itself.
        highlights += got.At(x, y) == highlight;
        shadows += got.At(x, y) == shadow;
      }
    EXPECT_GT(highlights, 0) << t.name;
    EXPECT_GT(shadows, 0) << t.name;
  }
}

TEST_F(QcGraphicsTest, NothingOrMeasureOnlyDrawsNothing) {
  TQcSurface p(60, 30);
  p.qc.DrawText("", TRect(0, 0, 60, 30), qcSingleLine);
  // With qcDontPrint the call goes through measuring and must leave the surface white, just like
  // the empty text above.
  p.qc.DrawText("Measured", TRect(0, 0, 60, 30), qcSingleLine | qcDontPrint);
  EXPECT_EQ(p.CountNot(kWhite), 0);
  EXPECT_EQ(p.qc.FontHeight(&p.qc.GetFont()), p.qc.TextHeight("Qq"));
  EXPECT_EQ(p.qc.TextWidth("Qq"), p.qc.TextExtent("Qq").cx);
}

TEST_F(QcGraphicsTest, BadRectanglesDrawNothingWrongAndNeverOverflow) {
  TQcSurface p(60, 30);
  const String text = "Some words to break over lines";
  // Empty, inverted and huge rectangles.
  const TRect rects[] = {TRect(5, 5, 5, 5), TRect(40, 20, 10, 5), TRect(0, 0, 60, INT_MAX), TRect(-10, 0, INT_MAX, 30),
                         TRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), TRect(0, INT_MAX - 5, 60, INT_MAX)};
  // The sets mix alignments that compute a position from the far edge with word breaking, which
  // measures first. Those are the sums that can leave the int range: INT_MAX - INT_MIN, for
  // instance, does not fit in an int.
  const int flagSets[] = {qcSingleLine | qcAlignRight | qcAlignBottom, qcWordBreak | qcAlignBottom,
                          qcWordBreak | qcAlignVCenter | qcAlignHCenter, qcSingleLine | qcShowEndEllipsis};
  for (const TRect& r : rects)
    for (int flags : flagSets) {
      // The pixels are not checked in this loop. The calls have to return for each rectangle in
      // both the enabled and the disabled look.
      p.qc.DrawText(text, r, flags);
      p.qc.DrawText(text, r, flags, false);
      TRect m = r;
      p.qc.CalculateTextRect(text, m, flags);
      // Holds for the inverted rectangle too: whatever order the edges had on entry, the measured
      // result has its top at or above its bottom.
      EXPECT_LE(m.Top, m.Bottom);
    }
  // The bottom edge stays at INT_MAX and the top becomes INT_MAX minus the text height. Both
  // values are representable, though the rectangle is as tall as an int allows.
  TRect tall(0, 0, 100, INT_MAX);
  p.qc.CalculateTextRect("one line", tall, qcSingleLine | qcAlignBottom);
  EXPECT_EQ(tall.Bottom, INT_MAX);
  EXPECT_EQ(tall.Height(), p.qc.TextHeight("one line"));

  // The loop above may have left text on the surface, so it is wiped before single pixels are
  // checked.
  p.Clear(clWhite);
  // The right and bottom strips lie far outside the bitmap. What can be seen is the top strip in
  // rows 0 and 1 and the left strip in columns 0 and 1, so (2, 2) is the first pixel inside the
  // frame.
  p.qc.FrameRect(TRect(0, 0, INT_MAX, INT_MAX), clRed, 2);
  EXPECT_EQ(p.At(30, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.At(1, 20), RGB(255, 0, 0));
  EXPECT_EQ(p.At(2, 2), kWhite);
  p.qc.FrameRect(TRect(10, 10, 5, 5), clRed, 3);
  p.qc.FrameRect(TRect(10, 10, 20, 20), clRed, 0);
  // A negative width must not be taken by its size: a frame 4 pixels thick would cover (12, 12),
  // which has to stay white.
  p.qc.FrameRect(TRect(10, 10, 20, 20), clRed, -4);
  EXPECT_EQ(p.At(12, 12), kWhite);
}

// ---------------------------------------------------------------- frames, edges, fills

TEST_F(QcGraphicsTest, FramesFillTheChosenStripsAndTheirCorners) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // Right and bottom edges are exclusive. A frame 2 pixels thick on this rectangle fills columns
  // and rows 2 to 3 and 16 to 17, and leaves (4, 4), (15, 15) and (18, 18) alone.
  const TRect r(2, 2, 18, 18);
  {
    TQcSurface p(20, 20);
    p.qc.FrameRect(r, clRed, 2);
    for (TPoint pt : {TPoint(2, 2), TPoint(3, 3), TPoint(17, 17), TPoint(16, 16), TPoint(17, 2), TPoint(2, 17)})
      EXPECT_EQ(p.At(pt.X, pt.Y), red) << pt.X << "," << pt.Y;
    for (TPoint pt : {TPoint(4, 4), TPoint(15, 15), TPoint(1, 1), TPoint(18, 18)})
      EXPECT_EQ(p.At(pt.X, pt.Y), kWhite) << pt.X << "," << pt.Y;
  }
  {
    TQcSurface p(20, 20);
    p.qc.SetBrushColor(clBlue);
    // The sides are a set of bits, one per border, so the top and right strips stay white here.
    p.qc.FrameRect(r, clDefault, 1, qcBorderBit(bLeft) | qcBorderBit(bBottom));
    EXPECT_EQ(p.At(2, 10), blue) << "clDefault keeps the brush colour";
    EXPECT_EQ(p.At(10, 17), blue);
    EXPECT_EQ(p.At(17, 10), kWhite);
    EXPECT_EQ(p.At(10, 2), kWhite);
    // The brush is still blue from above. If clNone fell back to it as clDefault does, the right
    // strip would now be painted.
    p.qc.FrameRect(r, clNone, 1);
    EXPECT_EQ(p.At(17, 10), kWhite) << "clNone draws nothing";
  }
  {
    TQcSurface p(20, 20);
    // The first colour is for the left and top strips, the second for the right and bottom ones.
    // The second wins in the two corners where the colours meet.
    p.qc.DrawComplexFrame(r, clRed, clBlue);
    EXPECT_EQ(p.At(2, 2), red);
    EXPECT_EQ(p.At(10, 2), red);
    EXPECT_EQ(p.At(2, 10), red);
    EXPECT_EQ(p.At(17, 2), blue) << "right strip takes the top-right corner";
    EXPECT_EQ(p.At(2, 17), blue) << "bottom strip takes the bottom-left corner";
    EXPECT_EQ(p.At(17, 17), blue);
    EXPECT_EQ(p.At(3, 3), kWhite);
  }
  // Each row gives the colour pair for one combination of the two switches. Between sunken and
  // raised, the outer edge does not simply swap its colours: shadow and highlight become light and
  // dark shadow.
  struct EdgeCase {
    bool sunken, outer;
    TColor leftTop, rightBottom;
  } edges[] = {{true, true, clBtnShadow, clBtnHighlight},
               {true, false, cl3DDkShadow, cl3DLight},
               {false, true, cl3DLight, cl3DDkShadow},
               {false, false, clBtnHighlight, clBtnShadow}};
  TSysColorScope colors;  // distinct system colours, so each edge colour is told apart
  colors.Set(COLOR_BTNSHADOW, RGB(100, 0, 0));
  colors.Set(COLOR_BTNHIGHLIGHT, RGB(0, 100, 0));
  colors.Set(COLOR_3DDKSHADOW, RGB(0, 0, 100));
  colors.Set(COLOR_3DLIGHT, RGB(100, 100, 0));
  for (const EdgeCase& e : edges) {
    TQcSurface p(20, 20);
    // The system colours are changed before anything is drawn, and ColorToRGB resolves the
    // expected ones inside the loop, so both sides see the same values.
    p.qc.DrawEdge(r, e.sunken, e.outer);
    EXPECT_EQ(p.At(2, 2), ColorToRGB(e.leftTop)) << e.sunken << e.outer;
    EXPECT_EQ(p.At(10, 2), ColorToRGB(e.leftTop));
    EXPECT_EQ(p.At(17, 2), ColorToRGB(e.rightBottom));
    EXPECT_EQ(p.At(2, 17), ColorToRGB(e.rightBottom));
    EXPECT_EQ(p.At(17, 17), ColorToRGB(e.rightBottom));
    EXPECT_EQ(p.At(3, 3), kWhite);
  }
}

TEST_F(QcGraphicsTest, FillsInvertAndFocusRectangle) {
  TQcSurface p(20, 20);
  p.qc.FillRect(TRect(1, 1, 4, 4), clRed);
  EXPECT_EQ(p.At(2, 2), RGB(255, 0, 0));
  p.qc.FillRect(TRect(5, 5, 8, 8), clNone);
  EXPECT_EQ(p.At(6, 6), kWhite);
  // The red comes from the first fill, which left its colour in the brush. The clNone call in
  // between neither painted nor changed it.
  p.qc.FillRect(TRect(5, 5, 8, 8), clDefault);
  EXPECT_EQ(p.At(6, 6), RGB(255, 0, 0));

  // White turns black inside the rectangle, whose right and bottom edges are exclusive, so (13,
  // 13) keeps its colour.
  p.qc.InvertRect(TRect(10, 10, 13, 13));
  EXPECT_EQ(p.At(11, 11), RGB(0, 0, 0));
  EXPECT_EQ(p.At(13, 13), kWhite);
  // Inverting must not leave another copy mode on the canvas, as it would change later bitmap
  // copies.
  EXPECT_EQ(p.qc.Canvas()->CopyMode(), cmSrcCopy);

  // Two separate rectangles whose common bounds include (8, 8). That pixel staying white shows
  // that the region itself is filled, not its bounding box.
  TqcRegion region(TRect(0, 10, 5, 15));
  region.Combine(TqcRegion(TRect(15, 0, 20, 5)), roAdd);
  p.Clear(clWhite);
  p.qc.FillRegion(region, clBlue);
  EXPECT_EQ(p.At(2, 12), RGB(0, 0, 255));
  EXPECT_EQ(p.At(17, 2), RGB(0, 0, 255));
  EXPECT_EQ(p.At(8, 8), kWhite);
  p.qc.GetBrush().SetStyle(bsClear);
  p.Clear(clWhite);
  // Set again because Clear assigns a brush colour and fills with it. FillRegion is then called
  // without a colour and has to work with the brush as it stands.
  p.qc.GetBrush().SetStyle(bsClear);
  p.qc.FillRegion(region);
  EXPECT_EQ(p.At(2, 12), kWhite) << "a clear brush fills nothing";

  p.Clear(clWhite);
  p.qc.DrawFocusRect(TRect(2, 2, 18, 18));
  EXPECT_NE(p.CountNot(kWhite), 0);
  p.qc.DrawFocusRect(TRect(2, 2, 18, 18));
  EXPECT_EQ(p.CountNot(kWhite), 0) << "drawn twice, the focus rectangle is gone";
}

// ---------------------------------------------------------------- bitmap tiles

TEST_F(QcGraphicsTest, BitmapTilesAreAnchoredAtTheCanvasOrigin) {
  // A width different from the height and a separate colour for each pixel make a shift or a swap
  // of the axes show up as a wrong colour.
  TBitmap tile(3, 2);
  auto tileColor = [](int x, int y) { return RGB(10 * x + 1, 20 * y + 1, 77); };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) tile.Canvas().SetPixel(x, y, TColor(tileColor(x, y)));
  // The remainder in C++ takes the sign of the left operand, so negative coordinates need the
  // second step: for x = -4 and m = 3, -4 % 3 is -1, and (-1 + 3) % 3 gives column 2.
  auto mod = [](int a, int m) { return ((a % m) + m) % m; };

  struct Case {
    TPoint origin;
    TRect r;
  } cases[] = {{TPoint(0, 0), TRect(4, 3, 17, 11)},
               {TPoint(-5, -4), TRect(-4, -3, 6, 5)},
               {TPoint(7, 2), TRect(8, 3, 20, 12)},
               {TPoint(0, 0), TRect(0, 0, INT_MAX, INT_MAX)}};
  for (const Case& t : cases) {
    TQcSurface p(20, 14);
    p.qc.SetWindowOrg(t.origin);
    // The pattern is fixed to logical (0, 0), not to the rectangle's corner. In the first case x =
    // 4 therefore begins with tile column 1 and y = 3 with tile row 1.
    p.qc.FillRectWithBitmap(t.r, &tile);
    // Read back in logical coordinates, the origin still set.
    for (int dy = 0; dy < p.h(); ++dy)
      for (int dx = 0; dx < p.w(); ++dx) {
        // Turns a bitmap pixel into the logical point that At expects. With origin (7, 2), the
        // top-left pixel is logical (7, 2).
        const int x = dx + t.origin.X, y = dy + t.origin.Y;
        const COLORREF want = t.r.Contains(TPoint(x, y)) ? tileColor(mod(x, 3), mod(y, 2)) : kWhite;
        ASSERT_EQ(p.At(x, y), want) << "logical " << x << "," << y << " origin " << t.origin.X << "," << t.origin.Y;
      }
  }
  TQcSurface p(5, 5);
  TBitmap empty;
  // An empty tile and a null pointer are both accepted, and the surface stays white.
  p.qc.FillRectWithBitmap(TRect(0, 0, 5, 5), &empty);
  p.qc.FillRectWithBitmap(TRect(0, 0, 5, 5), nullptr);
  EXPECT_EQ(p.CountNot(kWhite), 0);
}

// ---------------------------------------------------------------- clipping

TEST_F(QcGraphicsTest, ClipOperationsWorkUnderAWindowOrigin) {
  TQcSurface p(60, 60);
  // Device coordinates are logical ones minus the origin.
  const TPoint origin(10, 5);
  // Far larger than the 60 x 60 surface under either origin, so the clip region alone decides
  // which pixels change.
  const auto fillAll = [&](TColor c) { p.qc.FillRect(TRect(-100, -100, 200, 200), c); };
  const auto device = [&](int x, int y) {
    // The origin is removed for the read, so x and y are bitmap pixels, and is then put back for
    // the drawing that follows. After the first call the canvas has the origin (10, 5), whatever
    // it was before.
    p.qc.SetWindowOrg(TPoint(0, 0));
    COLORREF c = p.At(x, y);
    p.qc.SetWindowOrg(origin);
    return c;
  };

  // With no clipping set, the caller still gets a usable region instead of null. It is large
  // enough to be combined with others, as the end of this test does.
  EXPECT_EQ(p.qc.GetClipRegion()->BoundsRect(), TRect(0, 0, 0x6666666, 0x6666666)) << "no clip region: everything";
  p.qc.SetWindowOrg(origin);
  EXPECT_EQ(p.qc.WindowOrg(), origin);
  // Saved while there is no clip region, so the later restore has to bring back that state and not
  // a very large region.
  p.qc.SaveClipRegion();

  TqcRegion logical(TRect(20, 20, 40, 40));
  p.qc.SetClipRegion(logical, roIntersect);
  EXPECT_EQ(logical.BoundsRect(), TRect(20, 20, 40, 40)) << "the caller's region is not shifted";
  // The clip region is held in device coordinates: logical (20, 20)-(40, 40) minus the origin (10,
  // 5) gives (10, 15)-(30, 35).
  EXPECT_EQ(p.qc.GetClipRegion()->BoundsRect(), TRect(10, 15, 30, 35));
  fillAll(clRed);
  EXPECT_EQ(device(10, 15), RGB(255, 0, 0));
  EXPECT_EQ(device(29, 34), RGB(255, 0, 0));
  EXPECT_EQ(device(9, 15), kWhite);
  EXPECT_EQ(device(30, 34), kWhite);
  // RectVisible takes logical coordinates. This rectangle overlaps the clip area in (38, 38)-(40,
  // 40), while the next one begins at the exclusive corner and shares no pixel with it.
  EXPECT_TRUE(p.qc.RectVisible(TRect(38, 38, 45, 45)));
  EXPECT_FALSE(p.qc.RectVisible(TRect(40, 40, 45, 45)));

  // In device coordinates the added square is (30, 35)-(40, 45), and the subtracted one is (15,
  // 20)-(20, 25). The blue fill reaches the first, while the second keeps the earlier red.
  p.qc.SetClipRegion(TqcRegion::CreateFromRect(TRect(40, 40, 50, 50)), roAdd);
  p.qc.SetClipRegion(TqcRegion::CreateFromRect(TRect(25, 25, 30, 30)), roSubtract);
  fillAll(clBlue);
  EXPECT_EQ(device(31, 36), RGB(0, 0, 255)) << "added";
  EXPECT_EQ(device(16, 21), RGB(255, 0, 0)) << "subtracted: not painted again";
  EXPECT_EQ(device(12, 17), RGB(0, 0, 255));

  p.qc.ExcludeClipRect(TRect(20, 20, 22, 22));  // logical, device (10, 15)-(12, 17)
  // The fill covers device (10, 15)-(14, 19). The excluded corner keeps its blue, and the first
  // pixel past it turns lime.
  p.qc.FillRect(TRect(20, 20, 24, 24), clLime);
  EXPECT_EQ(device(10, 15), RGB(0, 0, 255));
  EXPECT_EQ(device(12, 17), RGB(0, 255, 0));

  // Set takes device coordinates, as GetClipRegion gives them.
  std::unique_ptr<TqcRegion> saved = p.qc.GetClipRegion();
  // The rectangle lies inside the square added earlier, so its intersection with the clip region
  // is the whole rectangle, shifted by the origin to (35, 40)-(37, 42).
  p.qc.IntersectClipRect(TRect(45, 45, 47, 47));
  EXPECT_EQ(p.qc.GetClipRegion()->BoundsRect(), TRect(35, 40, 37, 42));
  // Unlike the other operations used here, roSet does not subtract the origin. If it did, a region
  // from GetClipRegion would move by (-10, -5) on its way back and the comparison below would
  // fail.
  p.qc.SetClipRegion(*saved, roSet);
  EXPECT_TRUE(p.qc.GetClipRegion()->IsEqual(*saved));

  p.qc.RestoreClipRegion();
  // GetClipRgn needs an existing region to write into and returns 0 when the context has no clip
  // region. The test owns this handle and deletes it.
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(p.dc(), none), 0) << "restoring brings back no clip region at all";
  DeleteObject(none);
  p.qc.RestoreClipRegion();  // nothing saved: nothing happens

  // Intersecting with the region of a context without clipping keeps the region.
  TQcSurface q(30, 30);
  std::unique_ptr<TqcRegion> all = q.qc.GetClipRegion();
  all->Combine(TqcRegion(TRect(3, 4, 5, 6)), roIntersect);
  EXPECT_EQ(all->BoundsRect(), TRect(3, 4, 5, 6));
}

// The probe points tell the shapes apart where the bounds cannot. After roAdd, (12, 2) lies inside
// the bounding box but in neither square. After roSubtract, the bounds are unchanged though the
// corner around (7, 7) is gone.
TEST_F(QcGraphicsTest, RegionsCombineOffsetAndTellEmptiness) {
  struct Case {
    TqcRegionOperation op;
    TRect bounds;
    TPoint inside, outside;
  } cases[] = {{roSet, TRect(5, 5, 15, 15), TPoint(12, 12), TPoint(2, 2)},
               {roAdd, TRect(0, 0, 15, 15), TPoint(12, 12), TPoint(12, 2)},
               {roSubtract, TRect(0, 0, 10, 10), TPoint(2, 2), TPoint(7, 7)},
               {roIntersect, TRect(5, 5, 10, 10), TPoint(7, 7), TPoint(2, 2)}};
  for (const Case& t : cases) {
    TqcRegion r(TRect(0, 0, 10, 10));
    r.Combine(TqcRegion::CreateFromRect(TRect(5, 5, 15, 15)), t.op);
    EXPECT_EQ(r.BoundsRect(), t.bounds) << t.op;
    EXPECT_TRUE(r.PtInRegion(t.inside)) << t.op;
    EXPECT_FALSE(r.PtInRegion(t.outside)) << t.op;
  }
  EXPECT_TRUE(TqcRegion::CreateEmpty()->IsEmpty());
  // A rectangle without width encloses no pixel, so its region counts as empty even though it has
  // a height.
  EXPECT_TRUE(TqcRegion(TRect(5, 5, 5, 10)).IsEmpty());
  TqcRegion r(TRect(0, 0, 4, 4));
  EXPECT_FALSE(r.IsEmpty());
  r.Offset(3, -2);
  EXPECT_EQ(r.BoundsRect(), TRect(3, -2, 7, 2));
  // A partial overlap is enough. The moved region covers x from 3 to 6 and y from -2 to 1, so the
  // two share the single pixel (6, 1).
  EXPECT_TRUE(r.RectInRegion(TRect(6, 1, 9, 9)));
  // Combining with a null pointer leaves the region as it was, which the unchanged bounds confirm.
  r.Combine(std::unique_ptr<TqcRegion>(), roAdd);
  EXPECT_EQ(r.BoundsRect(), TRect(3, -2, 7, 2));
  TqcRegion taken(CreateRectRgn(1, 1, 2, 2));
  EXPECT_EQ(taken.BoundsRect(), TRect(1, 1, 2, 2));
  // The cast picks the constructor that takes a region handle. A null handle gives an empty region
  // that can still be queried.
  EXPECT_TRUE(TqcRegion(HRGN(nullptr)).IsEmpty());
}

// ---------------------------------------------------------------- glyphs

namespace {

// A 6 x 6 glyph: fuchsia ground (its bottom-left pixel, so transparent), a black
// 2 x 2 block at (2, 2) and a red pixel at (4, 1).
std::unique_ptr<TBitmap> MakeGlyph() {
  // The fuchsia fill has to come first, as it covers the whole bitmap. The caller owns the
  // returned glyph.
  auto g = std::make_unique<TBitmap>(6, 6);
  g->Canvas().Brush().SetColor(clFuchsia);
  g->Canvas().FillRect(TRect(0, 0, 6, 6));
  g->Canvas().Brush().SetColor(clBlack);
  g->Canvas().FillRect(TRect(2, 2, 4, 4));
  g->Canvas().SetPixel(4, 1, clRed);
  return g;
}

}  // namespace

TEST_F(QcGraphicsTest, EnabledGlyphLeavesOutItsTransparentColour) {
  std::unique_ptr<TBitmap> glyph = MakeGlyph();
  const COLORREF green = RGB(0, 128, 0), yellow = RGB(255, 255, 0);
  TQcSurface p(20, 10, clGreen);
  p.qc.SetBrushColor(clBlue);
  // Drawn at (1, 2), the glyph's black block starts at (1 + 2, 2 + 2) = (3, 4) and its red pixel
  // lands at (5, 3).
  p.qc.DrawGlyph(1, 2, glyph.get());
  EXPECT_EQ(p.At(1, 2), green) << "transparent: over what is there";
  EXPECT_EQ(p.At(3, 4), RGB(0, 0, 0));
  EXPECT_EQ(p.At(5, 3), RGB(255, 0, 0));
  // Drawing the glyph must leave the caller's brush unchanged. It is checked again after the call
  // with a background colour, which needs a yellow fill.
  EXPECT_EQ(p.qc.GetBrush().Style(), bsSolid);
  EXPECT_EQ(p.qc.GetBrush().Color(), clBlue);

  p.qc.DrawGlyph(10, 2, glyph.get(), true, clYellow);
  EXPECT_EQ(p.At(10, 2), yellow) << "transparent: the background colour";
  EXPECT_EQ(p.At(12, 4), RGB(0, 0, 0));
  EXPECT_EQ(p.At(9, 2), green);
  EXPECT_EQ(p.qc.GetBrush().Color(), clBlue);

  // A fixed transparent colour leaves out that colour instead.
  glyph->SetTransparentColor(clRed);
  TQcSurface q(10, 10, clGreen);
  q.qc.DrawGlyph(0, 0, glyph.get());
  // The roles are now reversed: the red pixel lets the green ground through, and the fuchsia that
  // was left out before is drawn like any other colour.
  EXPECT_EQ(q.At(4, 1), green);
  EXPECT_EQ(q.At(0, 0), RGB(255, 0, 255));
  q.qc.DrawGlyph(0, 0, nullptr);
}

TEST_F(QcGraphicsTest, DisabledGlyphTakesTheImageListsDisabledLook) {
  std::unique_ptr<TBitmap> glyph = MakeGlyph();
  for (TColor background : {clNone, clYellow}) {
    TQcSurface got(12, 10, clGreen), want(12, 10, clGreen);
    got.qc.DrawGlyph(3, 2, glyph.get(), false, background);

    // The expected picture comes from an image list holding the same glyph, drawn with its enabled
    // argument false.
    TImageList images(6, 6);
    images.AddMasked(glyph.get(), clDefault);
    if (background == clNone) {
      images.Draw(want.bmp.Canvas(), 3, 2, 0, false);
    } else {
      // With a background colour, the reference is composed on a separate bitmap and copied over
      // as a whole. The glyph's transparent pixels thus show yellow instead of the green surface.
      TBitmap back(6, 6);
      back.Canvas().Brush().SetColor(background);
      back.Canvas().FillRect(TRect(0, 0, 6, 6));
      images.Draw(back.Canvas(), 0, 0, 0, false);
      want.bmp.Canvas().Draw(3, 2, &back);
      EXPECT_EQ(got.At(3, 2), RGB(255, 255, 0)) << "the ground shows the background colour";
    }
    EXPECT_EQ(got.DiffersAt(want), "") << background;
    TQcSurface enabled(12, 10, clGreen);
    enabled.qc.DrawGlyph(3, 2, glyph.get(), true, background);
    // Checks that the disabled argument has an effect at all, both with and without a background
    // colour.
    EXPECT_NE(got.DiffersAt(enabled), "") << "disabled looks different";
  }
}

// ---------------------------------------------------------------- screen canvas and colours

TEST_F(QcGraphicsTest, ScreenCanvasOwnsACanvasOnTheScreen) {
  TqcScreenCanvas screen;
  ASSERT_NE(screen.Canvas(), nullptr);
  // The cast checks the type of the canvas: it must be one for the screen, not merely any canvas
  // that is not null.
  EXPECT_NE(dynamic_cast<TScreenCanvas*>(screen.Canvas()), nullptr);
  EXPECT_NE(screen.GetHandle(), nullptr);
  EXPECT_GT(screen.TextWidth("Screen"), 0);
}

TEST_F(QcGraphicsTest, UltraFlatColoursMixFaceHighlightAndWindow) {
  TSysColorScope colors;
  colors.Set(COLOR_BTNFACE, RGB(200, 100, 50));
  colors.Set(COLOR_HIGHLIGHT, RGB(0, 0, 128));
  colors.Set(COLOR_WINDOW, RGB(255, 255, 255));
  // 14/44/40 and -2/30/72 percent, each term rounded on its own
  EXPECT_EQ(qcGetPressedColor(), TColor(RGB(28 + 0 + 102, 14 + 0 + 102, 7 + 56 + 102)));
  // For blue, -2% of 50 is -1, 30% of 128 is 38.4 and becomes 38, and 72% of 255 is 183.6 and
  // becomes 184. Rounding the sum once at the end could give a different value.
  EXPECT_EQ(qcGetHotTrackColor(), TColor(RGB(-4 + 0 + 184, -2 + 0 + 184, -1 + 38 + 184)));

  colors.Set(COLOR_BTNFACE, RGB(10, 10, 10));
  colors.Set(COLOR_HIGHLIGHT, RGB(255, 255, 255));
  // The window term alone gives 184 and 30% of 255 adds about 76, so the sum passes 255 and would
  // spill out of its byte without a limit.
  EXPECT_EQ(qcGetHotTrackColor(), TColor(RGB(255, 255, 255))) << "clamped to 255";

  // A pure white or black face bypasses the mix. For black, the pressed formula would give 0 + 112
  // + 102 = 214 per channel, yet the highlight colour, still white from above, is expected.
  for (COLORREF face : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
    colors.Set(COLOR_BTNFACE, face);
    EXPECT_EQ(qcGetPressedColor(), TColor(RGB(255, 255, 255))) << "the highlight colour";
    EXPECT_EQ(qcGetHotTrackColor(), TColor(RGB(255, 255, 255)));
  }
}

// A picture of the canvas's elements to look at: set QM_GUI_PNG_DIR.
TEST_F(QcGraphicsTest, PictureOfTheCanvasElements) {
  // The picture is for judging by eye, so without the variable the test is skipped and writes no
  // files.
  const char* dir = std::getenv("QM_GUI_PNG_DIR");
  if (!dir) GTEST_SKIP() << "set QM_GUI_PNG_DIR to write the picture";
  TQcSurface p(320, 140, clBtnFace);
  TqcCanvas& c = p.qc;
  c.FrameRect(TRect(5, 5, 60, 30), clRed, 2);
  c.DrawComplexFrame(TRect(70, 5, 125, 30), clBtnHighlight, clBtnShadow);
  c.DrawEdge(TRect(135, 5, 190, 30), true, true);
  // The inner edge is inset by one pixel on each side, so that the two calls together form a
  // border two pixels wide.
  c.DrawEdge(TRect(136, 6, 189, 29), true, false);
  c.DrawEdge(TRect(200, 5, 255, 30), false, true);
  c.DrawEdge(TRect(201, 6, 254, 29), false, false);
  // A clear brush lets the button-face ground show behind the text drawn below.
  c.GetBrush().SetStyle(bsClear);
  c.DrawText("Enabled", TRect(5, 40, 100, 60), qcSingleLine | qcAlignVCenter);
  c.DrawText("Disabled", TRect(105, 40, 200, 60), qcSingleLine | qcAlignVCenter, false);
  c.DrawText("&Prefix", TRect(205, 40, 300, 60), qcSingleLine | qcShowPrefix | qcAlignRight);
  c.DrawText("Word break text in a narrow box", TRect(5, 65, 90, 135), qcWordBreak | qcAlignVCenter | qcAlignHCenter);
  c.DrawText("Disabled word break text", TRect(95, 65, 180, 135), qcWordBreak | qcAlignBottom, false);
  // A 14 x 14 glyph: a ring and a dot on a fuchsia (transparent) ground.
  TBitmap glyph(14, 14);
  glyph.Canvas().Brush().SetColor(clFuchsia);
  glyph.Canvas().FillRect(TRect(0, 0, 14, 14));
  glyph.Canvas().Brush().SetColor(clNavy);
  glyph.Canvas().FillRect(TRect(2, 2, 12, 12));
  glyph.Canvas().Brush().SetColor(clYellow);
  glyph.Canvas().FillRect(TRect(4, 4, 10, 10));
  glyph.Canvas().Brush().SetColor(clRed);
  glyph.Canvas().FillRect(TRect(6, 6, 8, 8));
  // The four calls cover enabled and disabled, each with and without a background colour.
  c.DrawGlyph(186, 66, &glyph);
  c.DrawGlyph(186, 90, &glyph, true, clWhite);
  c.DrawGlyph(206, 66, &glyph, false);
  c.DrawGlyph(206, 90, &glyph, false, clWhite);
  TBitmap tile(4, 4);
  tile.Canvas().Brush().SetColor(clBtnFace);
  tile.Canvas().FillRect(TRect(0, 0, 4, 4));
  tile.Canvas().SetPixel(0, 0, clBlack);
  tile.Canvas().SetPixel(2, 2, clNavy);
  c.FillRectWithBitmap(TRect(230, 70, 310, 130), &tile);
  c.DrawFocusRect(TRect(183, 63, 223, 107));
  ASSERT_TRUE(SaveBitmapImage(p.bmp.Handle(), String(dir) + "/qm_qc_canvas.png"));
  TBitmap zoomed(p.w() * 3, p.h() * 3);  // pixels large enough to judge by eye
  // Threefold scaling turns each source pixel into a 3 x 3 block.
  zoomed.Canvas().StretchDraw(TRect(0, 0, zoomed.Width(), zoomed.Height()), &p.bmp);
  ASSERT_TRUE(SaveBitmapImage(zoomed.Handle(), String(dir) + "/qm_qc_canvas_x3.png"));
}
