// Drawing operations on memory device contexts, read back pixel by pixel:
// DrawText layout, brushes, clipping by combined regions, edges and frame
// controls, text measuring and stretched transfers.
#include "test_gui_support.h"
#include "../common/ScopedEnvDir.h"
#include "tests/support/SysColorScope.h"

#include <string>

using namespace guitest;

namespace {

// Checks drawing calls by the pixels they leave on small white surfaces. The expected result is
// either a colour at chosen points, a size worked out from the font's own metrics, or a second
// surface drawn with simpler calls and compared as a whole. Taking text sizes from the context at
// run time keeps the layout checks free of fixed glyph widths. Pens, brushes, origins and clips
// stay in a context until changed, so tests that reuse one clear the surface and put such state
// back. The last test draws on live windows, to show that each context keeps its own state when
// calls alternate.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = 0;

// Groups of consecutive ink rows: one per line of text.
int TextLines(const std::vector<int>& rows) {
  // The rows must be in ascending order. A row starts a new line unless it follows its predecessor
  // directly: 2, 3, 4, 9, 10 gives two lines. Lines whose ink touches would count as one, and a
  // blank row inside a line would split it.
  int lines = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (i == 0 || rows[i] != rows[i - 1] + 1) ++lines;
  return lines;
}

class DrawingTest : public GuiTest {};


}  // namespace

TEST_F(DrawingTest, DrawTextWordBreakMakesOneRowPerLineAndCalcRectMeasuresThem) {
  TSurface s(200, 200);
  TTextMetric tm;
  GetTextMetrics(s.dc, tm);
  TSize word;
  GetTextExtentPoint32(s.dc, "Wordy", word);
  // room for one word per line
  TRect r(0, 0, word.cx + 4, 200);
  // DT_CALCRECT writes the measured size into the rectangle, so measuring works on a copy and r
  // keeps its full size for the drawing below. The 4 spare pixels are meant to be too few for a
  // second word.
  TRect calc = r;
  int hCalc = DrawText(s.dc, "Wordy Wordy Wordy", -1, calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(hCalc, 3 * tm.tmHeight);
  EXPECT_EQ(calc.Bottom, 3 * tm.tmHeight);
  // The right edge shrinks to the widest line, one word, without the spare pixels or the blank at
  // which the line broke.
  EXPECT_EQ(calc.Right, word.cx);
  EXPECT_EQ(s.InkRows().size(), 0u) << "measuring draws nothing";

  DrawText(s.dc, "Wordy Wordy Wordy", -1, r, DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(TextLines(s.InkRows()), 3);
  EXPECT_LE(s.InkBox().Right, r.Right);

  // hard breaks count as lines too, and a single-line text ignores them
  s.Clear(kWhite);
  TRect wide(0, 0, 200, 200);
  // With no flags at all, both CR LF and a lone LF end a line, and the pair counts once: three
  // lines, not four.
  DrawText(s.dc, "a\r\nb\nc", -1, wide, 0);
  EXPECT_EQ(TextLines(s.InkRows()), 3);
  TRect one = wide;
  DrawText(s.dc, "a\r\nb\nc", -1, one, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(one.Height(), tm.tmHeight);
  s.Save("drawtext-wordbreak.png");
}

TEST_F(DrawingTest, LongWordsBreakOnlyWithEditControlFormatting) {
  TSurface s(300, 200);
  TSize full;
  GetTextExtentPoint32(s.dc, "Unbreakableword", full);
  // Half the word's width, so the word cannot fit on one line and the two flag sets have to
  // differ.
  TRect r(0, 0, full.cx / 2, 200);
  TRect a = r, b = r;
  DrawText(s.dc, "Unbreakableword", -1, a, DT_WORDBREAK | DT_CALCRECT);
  DrawText(s.dc, "Unbreakableword", -1, b, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT);
  TTextMetric tm;
  GetTextMetrics(s.dc, tm);
  EXPECT_EQ(a.Height(), tm.tmHeight);
  // Without DT_EDITCONTROL the word stays whole and the measured rectangle grows beyond the width
  // that was given.
  EXPECT_EQ(a.Width(), full.cx) << "the word overflows its line";
  // With DT_EDITCONTROL the word is broken between characters, which takes at least two rows and
  // stays within the width.
  EXPECT_GE(b.Height(), 2 * tm.tmHeight);
  EXPECT_LE(b.Width(), r.Width());
}

// The expected text is worked out in the test by trying ever shorter starts, then drawn with
// TextOut and compared pixel by pixel with what DrawText made.
TEST_F(DrawingTest, EndAndPathEllipsisDrawTheShortenedTextInsideTheRectangle) {
  struct TCase {
    const char* text;
    UINT flag;
    const char* expectedStart;  // the kept start of the text
    const char* expectedEnd;    // the kept end (path ellipsis keeps the file name)
  } cases[] = {
      {"The quick brown fox jumps over", DT_END_ELLIPSIS, "The", "..."},
      {"/home/user/documents/reports/final.txt", DT_PATH_ELLIPSIS, "/home", ".../final.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TSurface s(300, 40), expect(300, 40);
    TSize tail;
    // The room is the fixed end plus five wide letters, so it grows with the font and leaves space
    // for a piece of the start.
    GetTextExtentPoint32(s.dc, "MMMMM" + String(c.expectedEnd), tail);
    TRect r(0, 0, tail.cx, 20);
    DrawText(s.dc, c.text, -1, r, c.flag | DT_SINGLELINE | DT_NOPREFIX);
    TRect box = s.InkBox();
    EXPECT_LE(box.Right, r.Right);
    // the longest start that fits with the end part is what must show
    String text = c.text, end = c.expectedEnd, shown;
    // A path is shortened only before its last slash. Here the start is taken from
    // "/home/user/documents/reports", and ".../final.txt" is put after it.
    String rest = c.flag == DT_PATH_ELLIPSIS ? text.substr(0, text.rfind('/')) : text;
    // Goes from the longest start downwards, so the first one that fits is the longest. If none
    // fits, shown stays empty and the assertion below stops the test.
    for (size_t n = rest.size(); n > 0; --n) {
      TSize sz;
      GetTextExtentPoint32(s.dc, rest.substr(0, n) + end, sz);
      if (sz.cx <= r.Width()) { shown = rest.substr(0, n) + end; break; }
    }
    // rfind with position 0 can match only at the beginning, so this is a test for the prefix.
    ASSERT_EQ(shown.rfind(c.expectedStart, 0), 0u) << shown;
    TextOut(expect.dc, 0, 0, shown);
    EXPECT_TRUE(s.SameAs(expect)) << "expected " << shown;
  }
}

TEST_F(DrawingTest, WordEllipsisCutsAfterTheLastWholeWordThatFits) {
  struct TCase {
    const char* text;
    const char* room;   // the rectangle is as wide as this text
    const char* shown;  // what must show
  } cases[] = {
      {"The quick brown fox jumps over", "The quick bro...", "The quick..."},
      {"The quick  brown fox", "The quick  b...", "The quick..."},  // spaces before the cut go too
      {"Extraordinarily long", "Extra...", "Extra..."},  // a first word too wide is cut between characters
      {"Short words", "Short words", "Short words"},     // a fitting text stays whole
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TSurface s(300, 40), expect(300, 40);
    TSize room;
    // The room is measured from a text cut in the middle of a word. "The quick bro..." would fit
    // exactly, so a cut between characters would show it; the word ellipsis has to go back to "The
    // quick...".
    GetTextExtentPoint32(s.dc, c.room, room);
    TRect r(0, 0, room.cx, 20);
    DrawText(s.dc, c.text, -1, r, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_LE(s.InkBox().Right, r.Right);
    TextOut(expect.dc, 0, 0, c.shown);
    EXPECT_TRUE(s.SameAs(expect)) << "expected " << c.shown;
  }
}

TEST_F(DrawingTest, WordBreakWithEndEllipsisEndsTheLastVisibleRow) {
  TSurface s(200, 100), expect(200, 100);
  TTextMetric tm;
  GetTextMetrics(s.dc, tm);
  TSize w;
  GetTextExtentPoint32(s.dc, "alpha beta", w);
  // Two and a half rows high, so the third row has only half its height, and just wide enough for
  // "alpha beta" on a row.
  TRect r(0, 0, w.cx + 2, 2 * tm.tmHeight + tm.tmHeight / 2);
  DrawText(s.dc, "alpha beta gamma delta epsilon zeta", -1, r, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
  EXPECT_EQ(TextLines(s.InkRows()), 2) << "the partly visible third row is not drawn";
  // the second row ends in an ellipsis
  TRect row2(0, tm.tmHeight, r.Right, 2 * tm.tmHeight);
  TSize dots;
  GetTextExtentPoint32(s.dc, "...", dots);
  bool inkNearEnd = false;
  for (int y = row2.Top; y < row2.Bottom; ++y)
    for (int x = 0; x < r.Right; ++x)
      if (s.At(x, y) != kWhite && x > r.Right - dots.cx - w.cx / 2) inkNearEnd = true;
  EXPECT_TRUE(inkNearEnd);
  s.Save("drawtext-ellipsis-rows.png");
}

TEST_F(DrawingTest, PrefixUnderlinesTheMarkedLetterAndDoublePrefixShowsOneAmpersand) {
  TSurface s(100, 30), plain(100, 30);
  TRect r(0, 0, 100, 30);
  DrawText(s.dc, "&File", -1, r, DT_SINGLELINE);
  TextOut(plain.dc, 0, 0, "File");
  TTextMetric tm;
  GetTextMetrics(s.dc, tm);
  TSize f;
  GetTextExtentPoint32(s.dc, "F", f);
  // the underline sits one row below the baseline under the F only
  int y = tm.tmAscent + 1;
  // The plain surface is white at the same point, so the black pixel comes from the underline and
  // not from the letter. Past the F both surfaces agree, so the line ends with its letter.
  EXPECT_EQ(s.At(1, y), kBlack);
  EXPECT_EQ(plain.At(1, y), kWhite);
  EXPECT_EQ(s.At(f.cx + 2, y), plain.At(f.cx + 2, y));

  TSurface amp(100, 30), ampPlain(100, 30);
  DrawText(amp.dc, "a&&b", -1, r, DT_SINGLELINE);
  TextOut(ampPlain.dc, 0, 0, "a&b");
  // Equality over the whole surface also shows that the doubled ampersand underlines nothing.
  EXPECT_TRUE(amp.SameAs(ampPlain));
  // DT_NOPREFIX draws the text as it is
  TSurface raw(100, 30), rawPlain(100, 30);
  DrawText(raw.dc, "&File", -1, r, DT_SINGLELINE | DT_NOPREFIX);
  TextOut(rawPlain.dc, 0, 0, "&File");
  EXPECT_TRUE(raw.SameAs(rawPlain));
}

TEST_F(DrawingTest, AlignmentFlagsPlaceASingleLine) {
  TSurface s(200, 60);
  TTextMetric tm;
  GetTextMetrics(s.dc, tm);
  TSize ext;
  GetTextExtentPoint32(s.dc, "Mid", ext);
  struct TCase {
    UINT fmt;
    int left, top;
  } cases[] = {
      {DT_LEFT | DT_TOP, 0, 0},
      {DT_RIGHT, 200 - ext.cx, 0},
      {DT_CENTER | DT_VCENTER, (200 - ext.cx) / 2, (60 - tm.tmHeight) / 2},
      {DT_BOTTOM | DT_RIGHT, 200 - ext.cx, 60 - tm.tmHeight},
  };
  // DT_SINGLELINE is added to each case because DT_VCENTER and DT_BOTTOM have an effect only on a
  // single line.
  for (const TCase& c : cases) {
    TSurface a(200, 60), b(200, 60);
    TRect r(0, 0, 200, 60);
    DrawText(a.dc, "Mid", -1, r, c.fmt | DT_SINGLELINE);
    TextOut(b.dc, c.left, c.top, "Mid");
    EXPECT_TRUE(a.SameAs(b)) << "format " << c.fmt;
  }
}

TEST_F(DrawingTest, DrawTextClipsToItsRectangleUnlessNoClip) {
  TSurface a(100, 30), b(100, 30);
  TRect r(0, 0, 8, 30);
  // Both calls get the same 8 pixel wide rectangle, too narrow for the text; DT_NOCLIP is the only
  // difference between them.
  DrawText(a.dc, "WWWW", -1, r, DT_SINGLELINE);
  DrawText(b.dc, "WWWW", -1, r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_LE(a.InkBox().Right, 8);
  EXPECT_GT(b.InkBox().Right, 8);
}

TEST_F(DrawingTest, TabbedTextAndJustificationMeasureAsTheyDraw) {
  TSurface s(300, 30);
  TSize b;
  GetTextExtentPoint32(s.dc, "b", b);
  int stops[] = {50};
  DWORD ext = GetTabbedTextExtent(s.dc, "a\tb", 1, stops);
  // The low word of the result is the width. The b starts at the stop, 50, however wide the a is,
  // so the width is 50 plus that of b.
  EXPECT_EQ(LOWORD(ext), 50 + b.cx);
  int two[] = {30, 90};
  // Each tab goes on to the next stop in the list, so the last b starts at 90.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(s.dc, "a\tb\tb", 2, two)), 90 + b.cx);
  LONG drawn = TabbedTextOut(s.dc, 0, 0, "a\tb", 1, stops, 0);
  EXPECT_EQ(LOWORD(uintptr_t(drawn)), 50 + b.cx);
  EXPECT_GE(s.InkBox().Left, 0);
  EXPECT_GE(s.InkBox().Right, 50) << "the b sits at the tab stop";

  TSize plain, justified;
  GetTextExtentPoint32(s.dc, "a b c", plain);
  // Spreads 7 extra pixels over 2 break characters. "a b c" has exactly two blanks, so the text
  // grows by all 7, although 7 does not divide evenly by 2.
  SetTextJustification(s.dc, 7, 2);
  GetTextExtentPoint32(s.dc, "a b c", justified);
  // The justification stays in the context and would widen the blanks of later texts, so it is
  // switched off again.
  SetTextJustification(s.dc, 0, 0);
  EXPECT_EQ(justified.cx, plain.cx + 7);

  TTextMetric tm;
  ASSERT_TRUE(GetTextMetrics(s.dc, tm));
  EXPECT_EQ(tm.tmBreakChar, uint32_t(' '));
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmExternalLeading, 0);

  // a text is as wide as its characters added up
  int w[3];
  // Both ends of the range are included, so 'a' to 'c' fills the three entries.
  ASSERT_TRUE(GetCharWidth32(s.dc, 'a', 'c', w));
  TSize abc;
  GetTextExtentPoint32(s.dc, "abc", abc);
  EXPECT_EQ(w[0] + w[1] + w[2], abc.cx);
  // and drawn so: no kerning moves a pair together
  TSize a1;
  GetTextExtentPoint32(s.dc, "A", a1);
  TSurface pair(40, 20), apart(40, 20);
  // A and V are a pair that kerning would pull together. The second surface puts V exactly one A
  // width to the right, so a kerned pair would differ.
  TextOut(pair.dc, 0, 0, "AV");
  TextOut(apart.dc, 0, 0, "A");
  TextOut(apart.dc, a1.cx, 0, "V");
  EXPECT_TRUE(pair.SameAs(apart));

  int fit = -1;
  int partial[5];
  TSize all;
  // The limit only decides how many characters count as fitting. The running widths are filled for
  // all five, so the last one equals the full width.
  GetTextExtentExPoint(s.dc, "abcde", b.cx * 2 + 1, &fit, partial, all);
  EXPECT_GE(fit, 1);
  EXPECT_LE(partial[fit - 1], b.cx * 2 + 1);
  EXPECT_EQ(partial[4], all.cx);
}

TEST_F(DrawingTest, HatchAndPatternBrushesFollowTheBrushOrigin) {
  TSurface s(16, 16);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
  // The background colour matters for a hatch brush: in opaque mode it fills the space between the
  // lines. The pattern repeats every 8 rows, which puts the lines on rows 7 and 15.
  SetBkColor(s.dc, RGB(0, 0, 255));
  FillRect(s.dc, TRect(0, 0, 16, 16), hatch);
  EXPECT_EQ(s.At(3, 7), RGB(255, 0, 0));
  EXPECT_EQ(s.At(3, 15), RGB(255, 0, 0));
  EXPECT_EQ(s.At(3, 6), RGB(0, 0, 255)) << "an opaque background fills the gaps";
  s.Clear(kWhite);
  SetBkMode(s.dc, TRANSPARENT);
  FillRect(s.dc, TRect(0, 0, 16, 16), hatch);
  EXPECT_EQ(s.At(3, 6), kWhite) << "a transparent background keeps them";
  EXPECT_EQ(s.At(3, 7), RGB(255, 0, 0));
  DeleteObject(hatch);

  // a 2 x 2 checker: (0,0) black; moving the origin by one pixel swaps it
  TSurface tile(2, 2);
  SetPixel(tile.dc, 0, 0, kBlack);
  SetPixel(tile.dc, 1, 1, kBlack);
  HBRUSH pat = CreatePatternBrush(tile.bmp);
  s.Clear(kWhite);
  // The tiles start from the brush origin and not from the corner of the filled rectangle. Pixel
  // (4,4) takes tile pixel (0,0), black, and (3,4) takes (1,0), white.
  FillRect(s.dc, TRect(3, 3, 9, 9), pat);
  EXPECT_EQ(s.At(4, 4), kBlack);
  EXPECT_EQ(s.At(3, 4), kWhite);
  // With the origin at x = 1, pixel (4,4) takes tile pixel (1,0) and (3,4) takes (0,0), so the two
  // colours swap.
  SetBrushOrgEx(s.dc, 1, 0, nullptr);
  FillRect(s.dc, TRect(3, 3, 9, 9), pat);
  EXPECT_EQ(s.At(4, 4), kWhite);
  EXPECT_EQ(s.At(3, 4), kBlack);
  // the origin is a device position: a moved window origin does not move the tiles
  SetBrushOrgEx(s.dc, 0, 0, nullptr);
  SetWindowOrgEx(s.dc, 1, 0, nullptr);
  // The window origin moves the rectangle from x 2..8 to device x 1..7, yet (4,4) keeps the colour
  // it had with the brush origin at 0.
  FillRect(s.dc, TRect(2, 3, 8, 9), pat);
  SetWindowOrgEx(s.dc, 0, 0, nullptr);
  EXPECT_EQ(s.At(4, 4), kBlack);
  // PATINVERT with the pattern: XOR, twice gives back the original
  s.Clear(RGB(0, 255, 0));
  SelectObject(s.dc, pat);
  // PatBlt uses the selected brush. A black tile pixel leaves the green as it is, a white one
  // inverts it to magenta, and the second pass inverts it back.
  PatBlt(s.dc, 0, 0, 8, 8, PATINVERT);
  EXPECT_EQ(s.At(0, 0), RGB(0, 255, 0) ^ 0);
  EXPECT_EQ(s.At(1, 0), RGB(255, 0, 255));
  PatBlt(s.dc, 0, 0, 8, 8, PATINVERT);
  EXPECT_EQ(s.At(1, 0), RGB(0, 255, 0));
  // An object must not be deleted while it is selected, so a stock brush takes its place first.
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pat);
  s.Save("brushes.png");
}

TEST_F(DrawingTest, FillRectGoesThroughACombinedClipRegion) {
  TSurface s(40, 40);
  HRGN a = CreateRectRgn(0, 0, 20, 20), b = CreateRectRgn(15, 15, 40, 40), hole = CreateRectRgn(5, 5, 10, 10);
  // CombineRgn needs an existing region to write to, so an empty one is made first.
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(clip, a, b, RGN_OR);
  // The same region is source and target here: the hole is cut out of the union made one line
  // earlier.
  CombineRgn(clip, clip, hole, RGN_DIFF);
  SelectClipRgn(s.dc, clip);
  FillRect(s.dc, TRect(0, 0, 40, 40), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // (17,17) lies in the overlap of both squares and must be filled, which tells OR from XOR.
  // (30,5) and (5,30) lie inside the bounding box but in neither square, so clipping to the box
  // alone would fail.
  struct TProbe {
    int x, y;
    COLORREF c;
  } probes[] = {{1, 1, kBlack}, {7, 7, kWhite}, {30, 30, kBlack}, {30, 5, kWhite}, {5, 30, kWhite}, {17, 17, kBlack}};
  for (auto& p : probes) EXPECT_EQ(s.At(p.x, p.y), p.c) << p.x << "," << p.y;
  for (HRGN r : {a, b, hole, clip}) DeleteObject(r);
}

TEST_F(DrawingTest, DrawEdgeUsesTheClassicColoursPerRing) {
  TSysColorScope colors;
  // Gives the light colour a known value, used as the expected colour of the light rings below.
  colors.Set(COLOR_3DLIGHT, RGB(230, 230, 230));
  const COLORREF light = RGB(230, 230, 230), hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                 dark = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_BTNFACE);
  struct TCase {
    UINT edge;
    // The outer ring's top-left and bottom-right colours, then the same two for the inner ring.
    COLORREF outerTL, outerBR, innerTL, innerBR;
  } cases[] = {
      {EDGE_RAISED, light, dark, hi, shadow},
      {EDGE_SUNKEN, shadow, hi, dark, light},
      {EDGE_ETCHED, shadow, hi, hi, shadow},
      {EDGE_BUMP, light, dark, dark, light},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.edge);
    TSurface s(10, 10);
    TRect r(0, 0, 10, 10);
    // BF_ADJUST shrinks the rectangle by the two rings, from (0,0,10,10) to (2,2,8,8). BF_MIDDLE
    // fills what is left with the face colour, which is probed at (5,5).
    DrawEdge(s.dc, r, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r, TRect(2, 2, 8, 8));
    EXPECT_EQ(s.At(0, 0), c.outerTL);
    EXPECT_EQ(s.At(0, 5), c.outerTL);
    EXPECT_EQ(s.At(9, 0), c.outerBR) << "the top-right corner belongs to the right side";
    EXPECT_EQ(s.At(0, 9), c.outerBR) << "the bottom-left corner belongs to the bottom";
    EXPECT_EQ(s.At(9, 9), c.outerBR);
    EXPECT_EQ(s.At(1, 1), c.innerTL);
    EXPECT_EQ(s.At(8, 8), c.innerBR);
    EXPECT_EQ(s.At(5, 5), face);
  }
  // chosen sides only; flat is a shadow line
  TSurface s(10, 10);
  TRect r(0, 0, 10, 10);
  // One ring and one side only, so the left edge probed at (0,5) stays white.
  DrawEdge(s.dc, r, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT);
  EXPECT_EQ(s.At(5, 9), shadow);
  EXPECT_EQ(s.At(0, 5), kWhite);
  EXPECT_EQ(r, TRect(0, 0, 10, 10)) << "without BF_ADJUST the rectangle stays";
}

TEST_F(DrawingTest, DiagonalEdgesRunFromCornerToCorner) {
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  struct TCase {
    UINT flags;
    bool rising;                // "/" rather than "\"
    COLORREF outer, inner;      // the line's colour and the one beside it, towards the bottom
  } cases[] = {
      {BF_DIAGONAL_ENDTOPRIGHT, true, light, hi},
      {BF_DIAGONAL_ENDBOTTOMLEFT, true, light, hi},
      {BF_DIAGONAL_ENDBOTTOMRIGHT, false, dark, shadow},
      {BF_DIAGONAL_ENDTOPLEFT, false, dark, shadow},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.flags);
    TSurface s(12, 12);
    TRect r(1, 1, 11, 11);
    DrawEdge(s.dc, r, EDGE_RAISED, c.flags | BF_ADJUST);
    EXPECT_EQ(r, TRect(1, 1, 11, 11)) << "a diagonal edge leaves the rectangle";
    // The rectangle is 10 pixels square from (1,1), so each step goes down one row and one column
    // sideways. A rising line runs from x = 10 to 1, a falling one from 1 to 10.
    for (int i = 0; i < 10; ++i) {
      int x = c.rising ? 10 - i : 1 + i, y = 1 + i;
      EXPECT_EQ(s.At(x, y), c.outer) << x << "," << y;
      // The second colour lies below the line, which is to the right of a rising line and to the
      // left of a falling one.
      int ix = c.rising ? x + 1 : x - 1;
      // At the end of the line the neighbour falls outside the rectangle and is not drawn: a
      // rising line at x = 10 would have it at 11.
      if (ix >= 1 && ix < 11) {
        EXPECT_EQ(s.At(ix, y), c.inner) << ix << "," << y;
      }
    }
    // nothing outside the line pair, and nothing outside the rectangle
    int x = c.rising ? 2 : 9;
    // In row 2 a rising pair covers x 9 and 10 and a falling pair 2 and 1, so the probe at 2 or 9
    // lies on the far side.
    EXPECT_EQ(s.At(x, 2), kWhite);
    EXPECT_EQ(s.At(0, 0), kWhite);
    EXPECT_EQ(s.At(11, 11), kWhite);
  }
  // a wider than high rectangle still reaches both corners
  TSurface s(20, 6);
  TRect r(0, 0, 20, 5);
  // The rectangle is 20 by 5 on a surface 6 high, so the line has to go from (0,4) to (19,0) and
  // leave row 5 alone.
  DrawEdge(s.dc, r, BDR_SUNKENOUTER, BF_DIAGONAL_ENDTOPRIGHT);
  EXPECT_EQ(s.At(0, 4), shadow);
  EXPECT_EQ(s.At(19, 0), shadow);
  EXPECT_EQ(s.At(0, 0), kWhite);
  EXPECT_EQ(s.At(19, 5), kWhite);
}

TEST_F(DrawingTest, FlatCheckedRadioReadsBackPixelByPixel) {
  TSurface s(13, 13);
  TRect r(0, 0, 12, 12);
  DrawFrameControl(s.dc, r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_FLAT | DFCS_CHECKED);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), win = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  // classes: . outside, o outer ring, f face (the inner ring takes the face colour when flat), d dot
  const char* rows[12] = {
      "....oooo....", "..ooffffoo..", ".offffffffo.", ".offffffffo.", "offfddddfffo", "offfddddfffo",
      "offfddddfffo", "offfddddfffo", ".offffffffo.", ".offffffffo.", "..ooffffoo..", "....oooo....",
  };
  // the dot is a 4 x 4 square without its corners
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      char c = rows[y][x];
      // The table marks the dot as a full square from 4 to 7; its four corner cells are turned
      // back to face here.
      if (c == 'd' && (x == 4 || x == 7) && (y == 4 || y == 7)) c = 'f';
      COLORREF want = c == '.' ? kWhite : c == 'o' ? shadow : c == 'd' ? text : win;
      EXPECT_EQ(s.At(x, y), want) << x << "," << y << " class " << c;
    }
  // The control is drawn 12 by 12 on a surface of 13, so this pixel lies just outside it and must
  // stay untouched.
  EXPECT_EQ(s.At(12, 12), kWhite);
  // the classic look has two shaded rings
  TSurface classic(12, 12);
  DrawFrameControl(classic.dc, r, DFC_BUTTON, DFCS_BUTTONRADIO);
  // In the classic look the outer ring is shadow at the upper left and highlight at the lower
  // right, with a dark ring inside it at the top.
  EXPECT_EQ(classic.At(4, 0), shadow);
  EXPECT_EQ(classic.At(7, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(classic.At(4, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(classic.At(5, 5), win) << "unchecked: no dot";
  s.Save("radio-flat-checked.png");
}

TEST_F(DrawingTest, CheckBoxStatesColourFaceAndMark) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE), win = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  struct TCase {
    UINT state;
    COLORREF bg, mark;  // mark kNone when no mark
  } cases[] = {
      {0, win, CLR_INVALID},
      {DFCS_CHECKED, win, text},
      {DFCS_CHECKED | DFCS_PUSHED, face, text},
      {DFCS_CHECKED | DFCS_INACTIVE, face, shadow},
      {DFCS_BUTTON3STATE | DFCS_CHECKED, face, shadow},
      {DFCS_CHECKED | DFCS_FLAT, win, text},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.state);
    TSurface s(13, 13);
    TRect r(0, 0, 13, 13);
    // DFCS_BUTTONCHECK is zero, so adding it to a state that holds DFCS_BUTTON3STATE still asks
    // for the three-state box.
    DrawFrameControl(s.dc, r, DFC_BUTTON, DFCS_BUTTONCHECK | c.state);
    // The classic frame is two pixels wide, so (2,2) is the first pixel of the face. The flat
    // frame is one line, which is why (1,1) is already face further down.
    EXPECT_EQ(s.At(2, 2), c.bg);
    // the check mark's lowest pixel is the middle of its bottom row
    COLORREF markPixel = s.At(3 + 2, 3 + 6);
    // CLR_INVALID in the table means no mark: the pixel must then show the background.
    EXPECT_EQ(markPixel, c.mark == CLR_INVALID ? c.bg : c.mark);
    if (c.state & DFCS_FLAT) EXPECT_EQ(s.At(1, 1), c.bg) << "flat: one frame line";
    else EXPECT_EQ(s.At(0, 0), shadow);
  }
  HBITMAP boxes = LoadSystemBitmap(OBM_CHECKBOXES);
  ASSERT_NE(boxes, nullptr);
  // 52 by 39 is four columns and three rows of boxes 13 pixels square, the size drawn above.
  EXPECT_EQ(GetBitmapSize(boxes), (TSize{52, 39}));
  SaveBitmapImage(boxes, PictureDir("QM_GUI_PNG_DIR") + "obm-checkboxes.png");
  DeleteObject(boxes);
}

TEST_F(DrawingTest, ScrollArrowsSizeGripAndCaptionClose) {
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW);
  // Adds up the comparisons, each 0 or 1, to get the number of pixels of exactly this colour.
  auto count = [](TSurface& s, COLORREF c) {
    int n = 0;
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) n += s.At(x, y) == c;
    return n;
  };
  TSurface normal(16, 16), pushed(16, 16), inactive(16, 16);
  TRect r(0, 0, 16, 16);
  DrawFrameControl(normal.dc, r, DFC_SCROLL, DFCS_SCROLLDOWN);
  DrawFrameControl(pushed.dc, r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED);
  DrawFrameControl(inactive.dc, r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
  // The size of the normal arrow serves as the measure for the pushed one, so the test does not
  // depend on a fixed pixel count.
  int arrow = count(normal, text);
  EXPECT_GT(arrow, 6);
  EXPECT_EQ(count(pushed, text), arrow) << "the same arrow, moved";
  // The box around the arrow's pixels starts inverted, with 16 on the left and top and 0 on the
  // right and bottom, so the first pixel found sets all four sides. Adding 1 makes the right and
  // bottom exclusive.
  TRect a = [&] {
    TRect box(16, 16, 0, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (normal.At(x, y) == text) box = TRect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
    return box;
  }();
  // The pushed arrow is moved by one pixel to the right and down, so its top-left corner is looked
  // for there.
  EXPECT_EQ(pushed.At(a.Left + 1, a.Top + 1), text);
  // Each row is two pixels shorter than the one above and the last is a single pixel: 4 rows start
  // with a width of 7.
  EXPECT_EQ(a.Width(), 2 * a.Height() - 1) << "a down arrow is a centred triangle";
  EXPECT_EQ(count(inactive, text), 0);
  EXPECT_EQ(inactive.At(a.Left + a.Width() / 2, a.Top), shadow);
  // The highlight is the same arrow one pixel to the right and down. The normal tip is in row
  // Bottom - 1, so the tip of the highlight shows in row Bottom.
  EXPECT_EQ(inactive.At(a.Left + a.Width() / 2 + 1, a.Bottom), hi) << "the embossed highlight under the tip";
  EXPECT_EQ(pushed.At(0, 0), shadow) << "a pushed arrow button is flat";

  TSurface grip(16, 16), mirror(16, 16);
  DrawFrameControl(grip.dc, r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  DrawFrameControl(mirror.dc, r, DFC_SCROLL, DFCS_SCROLLSIZEGRIPRIGHT);
  EXPECT_GT(count(grip, shadow), 10);
  // Column x of one grip must equal column 15 - x of the other. The assertion stops at the first
  // difference instead of reporting up to 256.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(grip.At(x, y), mirror.At(15 - x, y)) << x << "," << y;
  EXPECT_EQ(grip.At(15, 0), GetSysColor(COLOR_BTNFACE)) << "ridges lie towards the bottom-right corner";

  TSurface close(16, 14);
  TRect cr(0, 0, 16, 14);
  DrawFrameControl(close.dc, cr, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  EXPECT_GT(count(close, text), 8);
  EXPECT_EQ(close.At(8, 7), text) << "the X crosses in the middle";
  normal.Save("scroll-down.png");
  inactive.Save("scroll-down-inactive.png");
  grip.Save("size-grip.png");
}

TEST_F(DrawingTest, StretchBltScalesAndMirrors) {
  TSurface src(2, 2), dst(4, 4);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 1, RGB(0, 0, 255));
  // Each source pixel becomes a block of 2 by 2: red covers x and y from 0 to 1, blue from 2 to 3,
  // and the other two blocks stay white.
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(dst.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(dst.At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(dst.At(3, 0), kWhite);
  // Starts at source column 1 and reads leftwards, so column 0 with its red pixel ends up in the
  // right half.
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 1, 0, -2, 2, SRCCOPY);
  EXPECT_EQ(dst.At(3, 0), RGB(255, 0, 0)) << "a negative source width mirrors";
}

TEST_F(DrawingTest, ShapesRoundRectAndPolyPolyline) {
  TSurface s(30, 30);
  TPoint pts[] = {{0, 0}, {10, 0}, {0, 5}, {0, 15}};
  // Splits the four points into two lines of two points each; the gap at (0,3) shows that nothing
  // links (10,0) with (0,5).
  DWORD counts[] = {2, 2};
  EXPECT_TRUE(PolyPolyline(s.dc, pts, counts, 2));
  EXPECT_EQ(s.At(5, 0), kBlack);
  EXPECT_EQ(s.At(10, 0), kWhite) << "the end point is not drawn";
  EXPECT_EQ(s.At(0, 10), kBlack);
  EXPECT_EQ(s.At(0, 3), kWhite) << "the two polylines are not joined";
  SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  // A corner ellipse of 6 by 6 gives a radius of 3, enough to leave the corner pixel (10,10)
  // white.
  RoundRect(s.dc, 10, 10, 30, 30, 6, 6);
  EXPECT_EQ(s.At(20, 20), kBlack);
  EXPECT_EQ(s.At(10, 10), kWhite) << "the corner is rounded off";
}

TEST_F(DrawingTest, PenAndBlockTransferRasterOperations) {
  // The two colours have bits in common and bits apart, so the operations can be told apart. In
  // the red byte, 0x55 and 0x33 give 0x66 for XOR, 0x11 for AND and 0x77 for OR. An inverted value
  // also sets the top byte, so the tables mask it to the 24 colour bits.
  const COLORREF d = RGB(0x33, 0xCC, 0x0F), s = RGB(0x55, 0x0F, 0xF0);
  struct TPenCase {
    int rop;
    COLORREF expect;
  } pens[] = {
      {R2_COPYPEN, s}, {R2_XORPEN, s ^ d}, {R2_NOTXORPEN, ~(s ^ d) & 0xFFFFFF}, {R2_MASKPEN, s & d},
      {R2_MERGEPEN, s | d}, {R2_NOTCOPYPEN, ~s & 0xFFFFFF}, {R2_NOT, ~d & 0xFFFFFF}, {R2_BLACK, 0},
      {R2_WHITE, 0xFFFFFF}, {R2_NOP, d}, {R2_MASKPENNOT, s & ~d & 0xFFFFFF}, {R2_MERGENOTPEN, (~s | d) & 0xFFFFFF},
  };
  for (const TPenCase& c : pens) {
    TSurface surf(8, 3);
    surf.Clear(d);
    HPEN pen = CreatePen(PS_SOLID, 1, s);
    SelectObject(surf.dc, pen);
    SetROP2(surf.dc, c.rop);
    MoveToEx(surf.dc, 0, 1, nullptr);
    // The line runs along row 1 only, so row 0 shows that the operation leaves the neighbouring
    // pixels alone.
    LineTo(surf.dc, 8, 1);
    EXPECT_EQ(surf.At(3, 1), c.expect) << "R2 " << c.rop;
    EXPECT_EQ(surf.At(3, 0), d);
    // The pen is taken out of the context before it is deleted, as with the brushes above.
    SelectObject(surf.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  struct TBltCase {
    DWORD rop;
    COLORREF expect;
  } blts[] = {
      {SRCCOPY, s}, {SRCINVERT, s ^ d}, {SRCAND, s & d}, {SRCPAINT, s | d}, {NOTSRCCOPY, ~s & 0xFFFFFF},
      {SRCERASE, s & ~d & 0xFFFFFF}, {NOTSRCERASE, ~(s | d) & 0xFFFFFF}, {MERGEPAINT, (~s | d) & 0xFFFFFF},
      {DSTINVERT, ~d & 0xFFFFFF}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF},
  };
  for (const TBltCase& c : blts) {
    TSurface src(4, 4), dst(8, 8);
    src.Clear(s);
    dst.Clear(d);
    // The block covers x and y from 2 to 5, so (3,3) shows the operation and (0,0) must keep the
    // old colour.
    BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 0, 0, c.rop);
    EXPECT_EQ(dst.At(3, 3), c.expect) << std::hex << c.rop;
    EXPECT_EQ(dst.At(0, 0), d);
    // stretched, the same operation
    dst.Clear(d);
    // The stretched copy covers the whole surface, so (6,6), outside the first block, must now
    // show the result as well.
    StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, c.rop);
    EXPECT_EQ(dst.At(6, 6), c.expect) << "stretched " << std::hex << c.rop;
  }
}

TEST_F(DrawingTest, InterleavedContextsKeepTheirOwnClipsAndOrigins) {
  // WS_CLIPCHILDREN keeps the parent's drawing out of the child, which covers 20 to 49 in both
  // directions.
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = MakeChild(top, 20, 20, 30, 30);
  Pump();
  HDC pdc = GetDC(top), cdc = GetDC(child);
  TSurface mem(10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  // alternate between the parent, the child and a memory context on every call
  for (int i = 0; i < 3; ++i) {
    FillRect(pdc, TRect(0, 0, 100, 100), red);
    // Much larger than the child on all sides: without the child's own clip the blue would reach
    // (60,60) in the parent.
    FillRect(cdc, TRect(-20, -20, 100, 100), blue);
    FillRect(mem.dc, TRect(0, 0, 5, 5), blue);
  }
  EXPECT_EQ(GetWindowPixel(top, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetWindowPixel(top, 30, 30), RGB(0, 0, 255)) << "the parent clips its child out";
  EXPECT_EQ(GetWindowPixel(top, 60, 60), RGB(255, 0, 0)) << "the child stays inside itself";
  EXPECT_EQ(mem.At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(mem.At(7, 7), kWhite);
  // a changed origin and clip take effect on the next call
  SetWindowOrgEx(cdc, 10, 10, nullptr);
  // With the origin at (10,10) this rectangle starts at the child's corner, so it covers 20 to 24
  // in the parent and includes (22,22).
  FillRect(cdc, TRect(10, 10, 15, 15), red);
  EXPECT_EQ(GetWindowPixel(top, 22, 22), RGB(255, 0, 0));
  SetWindowOrgEx(cdc, 0, 0, nullptr);
  IntersectClipRect(pdc, 0, 0, 5, 5);
  // Asks for the whole window again, but the narrowed clip lets only the first 5 by 5 pixels
  // through, so (8,8) stays red.
  FillRect(pdc, TRect(0, 0, 100, 100), blue);
  EXPECT_EQ(GetWindowPixel(top, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetWindowPixel(top, 8, 8), RGB(255, 0, 0));
  // Each context goes back with the window it was taken from.
  ReleaseDC(child, cdc);
  ReleaseDC(top, pdc);
  DeleteObject(red);
  DeleteObject(blue);
}
