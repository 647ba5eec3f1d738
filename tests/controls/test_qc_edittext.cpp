// Multi-line text output: breaking into rows, placing, drawing with ellipsis,
// justification, tabs and selection, measuring; a randomized check of the
// rows against the text; bad input.
#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <random>
#include <set>

#include "controls/qcEditTextUtils.h"
#include "../common/ScopedEnvDir.h"
#include "controls/qcGraphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

// Breaks, places, draws and measures text on a 400 by 300 bitmap and compares the outcome with the
// device context's own text functions, so expectations follow the font in use instead of fixed
// pixel numbers. Params turns format flags into layout parameters, qcMakeTextRows cuts the text
// into rows, qcPlaceTextRows gives those rows their origins, and qcTextOut does the whole job in
// one call. Rows point into the text they were made from, so that text must live as long as they
// are read. Drawing tests take the pixels, clear the bitmap, draw the expected picture with plain
// context calls and compare the two.
const COLORREF kWhite = RGB(255, 255, 255);

class QcTextOut : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();  // the display is up: fonts need it
    // Without antialiasing a text pixel has either the text colour or the background colour, which
    // the exact pixel comparisons rely on.
    SetAntialiasing(false);
    Bitmap = std::make_unique<TBitmap>(400, 300);
    Canvas = std::make_unique<TqcCanvas>(&Bitmap->Canvas());
    Bitmap->Canvas().Font().SetColor(clBlack);
    Clear();
  }

  void Clear() {
    TCanvas& c = Bitmap->Canvas();
    c.Brush().SetColor(clWhite);
    c.Brush().SetStyle(bsSolid);
    c.FillRect(TRect(0, 0, Bitmap->Width(), Bitmap->Height()));
  }
  // Measuring an empty string makes the canvas select its current font into the context. Calls
  // that go to the context directly would otherwise measure or draw with whatever font was
  // selected last.
  HDC DC() {
    Bitmap->Canvas().TextExtent(String());  // the font selected
    return Bitmap->Canvas().Handle();
  }
  int Width(const String& S) {
    TSize size;
    GetTextExtentPoint32(DC(), S, size);
    return size.cx;
  }
  TqcTextParams Params(int Format) {
    TqcTextParams p;
    qcPrepareTextParams(DC(), Format, p);
    return p;
  }
  // Returns copies of the row texts, but the fixture's Rows still point into Text afterwards.
  // After a call with a temporary string, only the numbers in Rows may be read.
  std::vector<String> RowTexts(const String& Text, const TRect& R, int Format, int MaxRows, bool* Result = nullptr) {
    TqcTextParams p = Params(Format);
    int count = 0;
    bool result = qcMakeTextRows(DC(), Text, R, MaxRows, Rows, count, p);
    if (Result) *Result = result;
    std::vector<String> texts;
    for (int i = 0; i < count; ++i) texts.emplace_back(Rows[size_t(i)].Text, size_t(Rows[size_t(i)].TextSize));
    return texts;
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> px;
    HDC dc = DC();
    for (int y = 0; y < Bitmap->Height(); ++y)
      for (int x = 0; x < Bitmap->Width(); ++x) px.push_back(GetPixel(dc, x, y));
    return px;
  }
  // The box around every pixel other than white (empty when there is none).
  TRect InkBox() {
    HDC dc = DC();
    // Starts inside out, so the first coloured pixel sets all four sides; a Left still at INT_MAX
    // means there was none. Right and Bottom lie one past the last pixel, as in other rectangles.
    TRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < Bitmap->Height(); ++y)
      for (int x = 0; x < Bitmap->Width(); ++x)
        if (GetPixel(dc, x, y) != kWhite) {
          box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box.Left == INT_MAX ? TRect() : box;
  }
  // A text that lives as long as the test, for rows that point into it.
  const String& Kept(const char* Text) { return KeptTexts.emplace_back(Text); }
  // Writes the picture to a file for looking at; no check depends on it.
  void Save(const char* Name) { SaveBitmapImage(Bitmap->Handle(), PictureDir("QM_GUI_PNG_DIR") + "qc_edittext_" + Name + ".png"); }

  // Declared before Canvas, which wraps this bitmap's canvas, and so destroyed after it.
  std::unique_ptr<TBitmap> Bitmap;
  std::unique_ptr<TqcCanvas> Canvas;
  TqcTextRows Rows;
  // A list does not move its elements when it grows, so rows made from an earlier text stay valid
  // when another is added.
  std::list<String> KeptTexts;
};

// The example layouts: the width is that of FitText plus Extra pixels; the
// height is Lines rows (0: tall).
struct TRowCase {
  const char* Name;
  String Text;
  const char* FitText;
  int Extra;
  double Lines;
  int Format;
  // 0 sets no limit on the number of rows.
  int MaxRows;
  std::vector<String> Expected;
  // In these cases false is expected where MaxRows ends wrapped text early. Rows that stop at the
  // bottom of the rectangle still give true, and so does single-line output.
  bool Result = true;
};

}  // namespace

TEST_F(QcTextOut, BreaksTheExamplesIntoTheirRows) {
  // Widths come from a sample text, not from numbers, so the cases hold for any font. In the first
  // case the rectangle is as wide as "one two" plus 2 pixels, yet the row also takes the blank
  // after it: a break at the end of a row need not fit. With character break, ten letters in a
  // width for four give rows of 4, 4 and 2.
  const std::vector<TRowCase> cases = {
      {"three words two wide, the break consumed", "one two six", "one two", 2, 0, qctoWordBreak, 0,
       {"one two ", "six"}},
      {"line breaks end rows", "line1\r\nline2", "line1line2", 0, 0, 0, 0, {"line1", "line2"}},
      {"line breaks with word break", "line1\r\nline2", "line1line2", 0, 0, qctoWordBreak, 0, {"line1", "line2"}},
      {"single line keeps the line breaks", "line1\r\nline2", "line1line2line", 0, 0, qctoSingleLine, 0,
       {"line1\r\nline2"}},
      {"measured single line is the whole text", "line1\r\nline2", "l", 0, 0, qctoSingleLine | qctoMeasureOnly, 0,
       {"line1\r\nline2"}},
      {"a long word stays whole", "abcdefghij kl", "abcd", 0, 0, qctoWordBreak, 0, {"abcdefghij ", "kl"}},
      {"character break splits it", "aaaaaaaaaa", "aaaa", 0, 0, qctoWordBreak | qctoCharBreak, 0,
       {"aaaa", "aaaa", "aa"}},
      {"character break needs word break", "aaaaaaaaaa", "aaaa", 0, 0, qctoCharBreak, 0, {"aaaaaaaaaa"}},
      {"justified rows end at their last word", "one two six", "one two", 2, 0, qctoJustify, 0, {"one two", "six"}},
      {"spaces and one tab after a row are consumed", "one   \tsixsix", "one", 0, 0, qctoWordBreak, 0,
       {"one ", "sixsix"}},
      {"only one tab is consumed", "one \t\tsixsix", "one", 0, 0, qctoWordBreak, 0, {"one ", "\t", "sixsix"}},
      {"empty line", "a\n\nb", "abc", 0, 0, 0, 0, {"a", "", "b"}},
      {"multi-byte characters", "h\xC3\xA9llo w\xC3\xB6rld", "h\xC3\xA9llo", 1, 0, qctoWordBreak, 0,
       {"h\xC3\xA9llo ", "w\xC3\xB6rld"}},
      {"row limit", "one two six", "one", 0, 0, qctoWordBreak, 2, {"one ", "two "}, false},
      {"row limit not reached", "one two", "one", 0, 0, qctoWordBreak, 2, {"one ", "two"}},
      {"single line never reports a limit", "one two", "one", 0, 0, qctoSingleLine, 1, {"one "}},
      {"the last allowed row runs on to its cut", "one two six", "one", 0, 0, qctoWordBreak | qctoEndEllipsis, 1,
       {"one "}, false},
      {"the last row by height runs on to its cut", "one aaaaaaaaaa", "aaaaaa", 0, 2,
       qctoWordBreak | qctoEndEllipsis, 0, {"one ", "aaaaaaa"}},
      {"rows stop at the bottom", "a\nb\nc\nd", "abc", 0, 2, 0, 0, {"a", "b"}},
      {"a partly visible row is made", "a\nb\nc\nd", "abc", 0, 2.5, 0, 0, {"a", "b", "c"}},
      {"full rows only", "a\nb\nc\nd", "abc", 0, 2.5, qctoFullRowsOnly, 0, {"a", "b"}},
      {"other alignments stop by count", "a\nb\nc\nd", "abc", 0, 1, qctoCenterVert, 0, {"a", "b", "c", "d"}},
  };
  const int rowHeight = Params(0).RowHeight;
  for (const TRowCase& c : cases) {
    // With 2.5 lines the third row is cut by the bottom edge. It is still made, unless
    // qctoFullRowsOnly asks for whole rows.
    const int height = c.Lines > 0 ? int(c.Lines * rowHeight) : 10000;
    const TRect r(10, 5, 10 + Width(c.FitText) + c.Extra, 5 + height);
    bool result = false;
    EXPECT_EQ(RowTexts(c.Text, r, c.Format, c.MaxRows, &result), c.Expected) << c.Name;
    EXPECT_EQ(result, c.Result) << c.Name;
  }
  // lengths and offsets count characters
  RowTexts("h\xC3\xA9llo w\xC3\xB6rld", TRect(0, 0, Width("h\xC3\xA9llo") + 1, 1000), qctoWordBreak, 0);
  // The accented letter takes two bytes but counts once: the first row has 5 letters and a blank,
  // so 6 characters in 7 bytes, and the second row starts at offset 6.
  EXPECT_EQ(Rows[0].TextLength, 6);
  EXPECT_EQ(Rows[1].StartOffset, 6);
  EXPECT_EQ(Rows[1].TextLength, 5);
  EXPECT_EQ(Rows[0].BreakCount, 1);
  // The extent of a row includes its trailing blank, although that blank may lie outside the
  // rectangle.
  EXPECT_EQ(Rows[0].TextExtent.cx, Width("h\xC3\xA9llo "));
}

TEST_F(QcTextOut, PlacesRowsByAlignment) {
  TqcTextParams p = Params(0);
  const int rh = p.RowHeight, fh = p.FontHeight;
  const TRect r(10, 20, 210, 20 + 10 * rh + 7);
  struct TCase {
    int Format;
    int X0, Y0, Y1;  // first row's origin, second row's top
  };
  const int w0 = Width("ab"), w1 = Width("abcd");
  // Spreading puts the first row at the top and the last at the bottom, which leaves two equal
  // steps for three rows. An odd pixel goes to the first step: with 101 pixels to share, the
  // second row starts at 51.
  const int spreadRow = (r.Height() - fh) / 2 + std::min(1, (r.Height() - fh) % 2);
  const TCase cases[] = {
      {qctoLeft | qctoTop, 10, 20, 20 + rh},
      {qctoCenterHorz | qctoCenterVert, 10 + (200 - w0) / 2, 20 + (r.Height() - 3 * rh) / 2,
       20 + (r.Height() - 3 * rh) / 2 + rh},
      {qctoRight | qctoBottom, 210 - w0, r.Bottom - 3 * rh, r.Bottom - 3 * rh + rh},
      {qctoJustify | qctoSpreadVert, 10, 20, 20 + spreadRow},
  };
  for (const TCase& c : cases) {
    TqcTextParams cp = Params(c.Format);
    int count = 0;
    qcMakeTextRows(DC(), Kept("ab\nabcd\nx"), r, 0, Rows, count, cp);
    ASSERT_EQ(count, 3);
    qcPlaceTextRows(DC(), r, cp, count, Rows);
    EXPECT_EQ(Rows[0].TextOriginX, c.X0) << c.Format;
    EXPECT_EQ(Rows[0].TextOriginY, c.Y0) << c.Format;
    EXPECT_EQ(Rows[1].TextOriginY, c.Y1) << c.Format;
    // Each row is aligned by its own width, so the longer second row starts further left than the
    // first.
    if ((c.Format & qctoHorzAlignMask) == qctoRight) {
      EXPECT_EQ(Rows[1].TextOriginX, 210 - w1);
    }
  }
  // rows wider than the rectangle: inside flags keep them at its left and top edge
  const TRect small(50, 50, 60, 55);
  // The rectangle is only 10 by 5 pixels. Without the inside flags, right and bottom alignment
  // keep the far edges in place and push the origin out to the left and above; with them the
  // origin stops at 50, 50.
  for (int inside : {0, qctoLeftInside | qctoTopInside}) {
    TqcTextParams cp = Params(qctoRight | qctoBottom | inside);
    int count = 0;
    qcMakeTextRows(DC(), Kept("abcdefgh\nx"), small, 0, Rows, count, cp);
    qcPlaceTextRows(DC(), small, cp, count, Rows);
    if (inside) {
      EXPECT_EQ(Rows[0].TextOriginX, 50);
      EXPECT_EQ(Rows[0].TextOriginY, 50);
    } else {
      EXPECT_EQ(Rows[0].TextOriginX, 60 - Width("abcdefgh"));
      EXPECT_EQ(Rows[0].TextOriginY, 55 - 2 * rh);
    }
  }
  // Asks for more rows than the last layout made; the answer is still the longest row's width.
  EXPECT_EQ(qcGetLongestTextRowWidth(Rows, 5), Width("abcdefgh"));
  // the break that ends a wrapped row shows nothing: it does not move the row
  const TRect wrap(10, 0, 10 + Width("aaa bbb") + 1, 100);
  for (int align : {int(qctoRight), int(qctoCenterHorz)}) {
    TqcTextParams cp = Params(qctoWordBreak | align);
    int count = 0;
    qcMakeTextRows(DC(), Kept("aaa bbb ccc"), wrap, 0, Rows, count, cp);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(String(Rows[0].Text, size_t(Rows[0].TextSize)), "aaa bbb ");
    qcPlaceTextRows(DC(), wrap, cp, count, Rows);
    // The row's text ends in a blank, but the origin is worked out from "aaa bbb" alone. Counting
    // the blank would shift right-aligned text visibly away from the edge.
    EXPECT_EQ(Rows[0].TextOriginX,
              align == qctoRight ? wrap.Right - Width("aaa bbb") : 10 + (wrap.Width() - Width("aaa bbb")) / 2);
  }
  EXPECT_EQ(qcGetLongestTextRowWidth(Rows, 0), 0);
  EXPECT_EQ(qcGetLongestTextRowWidth(TqcTextRows(), 3), 0);
}

TEST_F(QcTextOut, TheLastAllowedRowIsCutWithAnEllipsisAfterTheLastFittingCharacter) {
  const String text = "abcdefghijklmnopqrstuvwxyz";
  const TqcTextParams p = Params(qctoEndEllipsis);
  // With 1 the limit is the row count in a tall rectangle; with 0 it is a rectangle just one row
  // high. Both must give the same picture.
  for (int maxRows : {1, 0}) {
    Clear();
    // one allowed row by count, or by the rectangle's height
    TRect r(10, 10, 10 + Width("abcdefghij"), 10 + (maxRows ? 100 : p.RowHeight));
    int height = qcTextOut(Canvas.get(), text, r, qctoWordBreak | qctoEndEllipsis, 0, 0, maxRows);
    EXPECT_EQ(height, p.FontHeight);
    Save(maxRows ? "ellipsis_count" : "ellipsis_height");
    std::vector<COLORREF> drawn = Pixels();
    Clear();
    // Finds the longest beginning that leaves room for the ellipsis beside it. It starts at 1, so
    // at least one character is always kept.
    int fit = 1;
    while (Width(text.substr(0, size_t(fit + 1))) <= r.Width() - p.EllipsisWidth) ++fit;
    HDC dc = DC();
    SetBkMode(dc, TRANSPARENT);
    // The expected picture is made of two plain outputs, the beginning of the text and then the
    // dots at the point where it ends.
    ExtTextOut(dc, 10, 10, ETO_CLIPPED, &r, text.substr(0, size_t(fit)));
    ExtTextOut(dc, 10 + Width(text.substr(0, size_t(fit))), 10, ETO_CLIPPED, &r, "...");
    EXPECT_EQ(drawn, Pixels()) << maxRows;
  }
}

TEST_F(QcTextOut, JustifiedRowsFillTheWidthButNotARowWithAnEllipsis) {
  const String text = "aa bb cc dd aa bb cc dd aa bb cc dd";
  // The 6 extra pixels are what justification has to share out among the blanks of each row. The
  // text repeats one group three times, so it gives three equal rows.
  TRect r(10, 10, 10 + Width("aa bb cc dd") + 6, 200);
  const int rh = Params(0).RowHeight;
  qcTextOut(Canvas.get(), text, r, qctoJustify);
  Save("justified");
  HDC dc = DC();
  // Returns the rightmost coloured column within one row's height, or -1 if the row is blank.
  auto rightInk = [&](int top) {
    int right = -1;
    for (int y = top; y < top + rh; ++y)
      for (int x = 0; x < Bitmap->Width(); ++x)
        if (GetPixel(dc, x, y) != kWhite) right = std::max(right, x);
    return right;
  };
  // every row has breaks, so each ends within a glyph's side bearing of the right edge
  for (int row = 0; row < 3; ++row) {
    EXPECT_GE(rightInk(10 + row * rh), r.Right - 3) << row;
    // The right edge itself is outside the rectangle, so the last column that may be coloured is
    // Right - 1.
    EXPECT_LT(rightInk(10 + row * rh), r.Right) << row;
  }
  // one full row that cannot hold the text: it shows "..." instead of being widened
  Clear();
  TRect one(10, 10, r.Right, 10 + rh);
  qcTextOut(Canvas.get(), text, one, qctoJustify | qctoEndEllipsis | qctoFullRowsOnly, 0, 0, 1);
  Save("justified_ellipsis");
  std::vector<COLORREF> drawn = Pixels();
  Clear();
  const TqcTextParams p = Params(qctoEndEllipsis);
  String row = "aa bb cc dd";
  // The loop also stops at the end of the row text. Beyond it substr would return the same string
  // each time and the width would no longer grow.
  int fit = 1;
  while (fit < int(row.size()) && Width(row.substr(0, size_t(fit + 1))) <= one.Width() - p.EllipsisWidth) ++fit;
  dc = DC();
  SetBkMode(dc, TRANSPARENT);
  // Drawn with the font's normal blanks, so a row that had been widened would not match this
  // picture.
  ExtTextOut(dc, 10, 10, 0, nullptr, row.substr(0, size_t(fit)));
  ExtTextOut(dc, 10 + Width(row.substr(0, size_t(fit))), 10, ETO_CLIPPED, &one, "...");
  EXPECT_EQ(drawn, Pixels());
}

TEST_F(QcTextOut, MeasuringGivesTheLongerRowAndTheRowsHeight) {
  const TqcTextParams p = Params(0);
  TRect r(20, 30, 400, 300);
  // When measuring, r is both input and result: its left and top stay, while right and bottom move
  // in to the text.
  const int height = qcTextOut(Canvas.get(), "short\na longer row", r, qctoMeasureOnly);
  // A row adds RowHeight for the step to the next one, but the last row adds only FontHeight.
  EXPECT_EQ(r, TRect(20, 30, 20 + Width("a longer row"), 30 + p.RowHeight + p.FontHeight));
  EXPECT_EQ(height, p.RowHeight + p.FontHeight);
  EXPECT_EQ(InkBox(), TRect());  // nothing drawn
  // the row count instead of the height
  r = TRect(20, 30, 400, 300);
  EXPECT_EQ(qcTextOut(Canvas.get(), "short\na longer row", r, qctoMeasureOnly | qctoReturnRowCount), 2);
  // indents: measured inside, given back outside
  r = TRect(20, 30, 400, 300);
  qcTextOut(Canvas.get(), "short", r, qctoMeasureOnly, 3, 4);
  // The width is the left indent 3, the text and the right indent 4.
  EXPECT_EQ(r, TRect(20, 30, 20 + 3 + Width("short") + 4, 30 + p.FontHeight));
}

TEST_F(QcTextOut, TabsExpandAsTheContextExpandsThem) {
  const String text = "a\tbc\tdef";
  TRect r(10, 10, 390, 100);
  qcTextOut(Canvas.get(), text, r, qctoExpandTabs);
  std::vector<COLORREF> drawn = Pixels();
  Clear();
  HDC dc = DC();
  SetBkMode(dc, TRANSPARENT);
  // The last argument places the origin of the tab stops at the start of the text. Measured from
  // column 0 instead, the stops would fall elsewhere.
  TabbedTextOut(dc, 10, 10, text, 0, nullptr, 10);
  EXPECT_EQ(drawn, Pixels());
  RowTexts(text, r, qctoExpandTabs, 0);
  // The function packs width and height into one value, with the width in the low word.
  EXPECT_EQ(Rows[0].TextExtent.cx, LOWORD(GetTabbedTextExtent(DC(), text, 0, nullptr)));
  // The two tabs count as breaks, just as blanks do.
  EXPECT_EQ(Rows[0].BreakCount, 2);
}

TEST_F(QcTextOut, TheSelectionIsDrawnInItsColoursOnItsBand) {
  const String text = "abc defgh";
  TRect r(10, 10, 390, 100);
  const TqcTextParams p = Params(0);
  const COLORREF selText = RGB(255, 255, 0), selBk = RGB(0, 0, 128);
  qcTextOutEx(DC(), text, r, 0, 0, 0, TColor(selText), TColor(selBk), 4, 2, 0);
  Save("selection");
  HDC dc = DC();
  const int x0 = 10 + Width("ab"), x1 = 10 + Width("abc de");
  int selTextPixels = 0, blackPixels = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool inBand = x >= x0 && x < x1 && y >= 10 && y < 10 + p.RowHeight;
      const COLORREF c = GetPixel(dc, x, y);
      if (inBand) {
        EXPECT_TRUE(c == selBk || c == selText) << x << "," << y;
        selTextPixels += c == selText;
      } else {
        EXPECT_TRUE(c == kWhite || c == RGB(0, 0, 0)) << x << "," << y;
        blackPixels += c == RGB(0, 0, 0);
      }
    }
  // A band with no letters in it would pass the colour checks above, so the counts make sure that
  // selected and plain text were really drawn.
  EXPECT_GT(selTextPixels, 10);
  EXPECT_GT(blackPixels, 10);
  // a selection that starts outside the text selects nothing
  Clear();
  // Position 20 lies past the 9 characters of the text. The picture must equal the one with a
  // selection of length 0.
  qcTextOutEx(DC(), text, r, 0, 0, 0, TColor(selText), TColor(selBk), 4, 20, 0);
  std::vector<COLORREF> unselected = Pixels();
  Clear();
  qcTextOutEx(DC(), text, r, 0, 0, 0, TColor(selText), TColor(selBk), 0, 0, 0);
  EXPECT_EQ(unselected, Pixels());
}

// Random texts of words, spaces, tabs, line breaks, multi-byte characters,
// invalid bytes and NULs, laid out with random flags and widths.
TEST_F(QcTextOut, RandomLayoutsKeepTheTextAndTheirWidths) {
  // The seed is fixed and the values are taken with %, so every run tests the same texts. A
  // failing iteration can be repeated by its number.
  std::mt19937 rng(20261212);
  const std::vector<String> pieces = {"a",  "word", "lengthy", "W",  " ",         "  ", "\t",   "\r\n",  "\n",
                                      "\r", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xFF",
                                      "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", String(1, '\0'), "x.y,z"};
  const int formats[] = {qctoWordBreak,
                         qctoWordBreak | qctoCharBreak,
                         qctoJustify,
                         qctoWordBreak | qctoExpandTabs,
                         qctoSingleLine,
                         qctoWordBreak | qctoEndEllipsis,
                         qctoCenterHorz | qctoWordBreak | qctoExpandTabs | qctoCharBreak,
                         0};
  // Returns the byte position at which each character ends. A cut-off sequence falls apart into
  // single bytes: E2 82 alone gives the ends 1 and 2, so it counts as two characters.
  auto codePoints = [](const char* p, size_t n) {
    // boundaries as a strict decoder sees them: valid sequences, else single bytes
    std::vector<size_t> ends;
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < n) {
      size_t len = 1;
      unsigned char c = b[i];
      // The number of bytes the first byte announces. Bytes that cannot start a valid sequence,
      // such as C0 or FF, get 1 and stand alone.
      size_t want = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
      if (want > 1 && i + want <= n) {
        bool ok = true;
        for (size_t k = 1; k < want; ++k) ok = ok && (b[i + k] & 0xC0) == 0x80;
        // The four second-byte checks reject forms that look complete but are not valid UTF-8:
        // overlong ones after E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
        // ED A0 80 is therefore three characters.
        if (ok && c == 0xE0) ok = b[i + 1] >= 0xA0;
        if (ok && c == 0xED) ok = b[i + 1] < 0xA0;
        if (ok && c == 0xF0) ok = b[i + 1] >= 0x90;
        if (ok && c == 0xF4) ok = b[i + 1] < 0x90;
        if (ok) len = want;
      }
      i += len;
      ends.push_back(i);
    }
    return ends;
  };
  // Puts the replacement character in place of each invalid byte, so the context can measure the
  // text as the rows show it. A single byte below 80, including NUL, stays as it is.
  auto sanitized = [&](const String& s) {
    String out;
    size_t start = 0;
    for (size_t end : codePoints(s.data(), s.size())) {
      if (end - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80) out += "\xEF\xBF\xBD";
      else out.append(s, start, end - start);
      start = end;
    }
    return out;
  };
  // a row's width without its trailing breaks, as the context measures it
  auto shownWidth = [&](const TqcTextRow& row, const TqcTextParams& p) {
    String body(row.Text, size_t(row.TextSize));
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
    const String shown = sanitized(body);
    TSize size;
    GetTextExtentPoint32(DC(), shown, size);
    // Tabs count with their expanded width only when the layout expands them too; otherwise the
    // plain extent applies.
    return p.ExpandTabs ? int(LOWORD(GetTabbedTextExtent(DC(), shown, 0, nullptr))) : size.cx;
  };
  for (int iteration = 0; iteration < 400; ++iteration) {
    String text;
    const int n = 1 + int(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    const int format = formats[rng() % std::size(formats)];
    const int width = 1 + int(rng() % 160);
    // The rectangle is tall enough for every row, so the height never ends a layout. Widths go
    // down to 1 pixel, narrower than a letter.
    const TRect r(5, 5, 5 + width, 100000);
    const TqcTextParams p = Params(format);
    int count = 0;
    qcMakeTextRows(DC(), text, r, 0, Rows, count, p);
    ASSERT_GT(count, 0);
    SCOPED_TRACE(testing::Message() << "iteration " << iteration << " format " << format << " width " << width);

    // the rows and what lies between them give back the text
    const std::vector<size_t> ends = codePoints(text.data(), text.size());
    // Holds every position where a row may begin or end. The ends do not include the start of the
    // text, so 0 is added.
    std::set<size_t> boundaries(ends.begin(), ends.end());
    boundaries.insert(0);
    String joined;
    // The walk keeps two counters: at is the byte after the previous row, and offset is the same
    // place counted in characters.
    size_t at = 0;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
      const TqcTextRow& row = Rows[size_t(i)];
      // Subtracting the pointers works because rows refer to the caller's text itself and do not
      // hold copies.
      const size_t begin = size_t(row.Text - text.data()), end = begin + size_t(row.TextSize);
      ASSERT_GE(begin, at);
      // What the layout left out between two rows. Joining gaps and rows must give back the text
      // byte for byte, so nothing may be lost or shown twice.
      const String gap = text.substr(at, begin - at);
      if (i > 0 && !p.SingleLine) {
        // separators only: dropped or skipped breaks, one tab, one CR, one LF
        EXPECT_EQ(gap.find_first_not_of(" \t\r\n"), String::npos) << gap;
        EXPECT_LE(std::count(gap.begin(), gap.end(), '\r'), 1);
        EXPECT_LE(std::count(gap.begin(), gap.end(), '\n'), 1);
      }
      // Characters left out count as well, so a row's StartOffset is a position in the whole text
      // and not in the shown part.
      offset += int(codePoints(gap.data(), gap.size()).size());
      joined += gap;
      joined.append(row.Text, size_t(row.TextSize));
      at = end;
      // never a split character; lengths and offsets in characters
      EXPECT_TRUE(boundaries.count(begin) && boundaries.count(end));
      EXPECT_EQ(row.TextLength, int(codePoints(row.Text, size_t(row.TextSize)).size()));
      EXPECT_EQ(row.StartOffset, offset);
      offset += row.TextLength;
      // the width is the context's own measure of the row
      const String drawn = sanitized(String(row.Text, size_t(row.TextSize)));
      TSize size;
      GetTextExtentPoint32(DC(), drawn, size);
      // The width in the row includes trailing breaks, so it is compared with the measure of the
      // whole row; the fit is checked further down without them.
      const int contextWidth = p.ExpandTabs ? LOWORD(GetTabbedTextExtent(DC(), drawn, 0, nullptr)) : size.cx;
      EXPECT_EQ(row.TextExtent.cx, contextWidth);
      // a word-break row is no wider than the rectangle, its trailing breaks
      // aside, unless it is one word (or one character with character break)
      if ((p.WordBreak || p.HorzAlign == 3) && !p.SingleLine && !p.EndEllipsis) {
        String body(row.Text, size_t(row.TextSize));
        while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
        const int bodyWidth = shownWidth(row, p);
        const bool oneWord = body.find_first_of(" \t") == String::npos;
        const bool oneChar = codePoints(body.data(), body.size()).size() <= 1;
        // A row may stick out only if it cannot be broken further: one word under word break, or
        // one character under character break. With a width of 1 pixel every letter is such a
        // case.
        if (!(oneWord && (!p.CharBreak || oneChar))) {
          EXPECT_LE(bodyWidth, width) << "[" << body << "]";
        }
      }
    }
    // Text after the last row has to be added to complete the original; outside single-line mode
    // it may hold nothing but breaks.
    joined += text.substr(at);
    EXPECT_EQ(joined, text);
    if (!p.SingleLine) {
      EXPECT_EQ(text.substr(at).find_first_not_of(" \t\r\n"), String::npos);
    }

    // measuring answers what drawing takes: the measured width is the longest
    // row's; drawn in the measured rectangle the rows are as high, and none
    // shows wider (trailing breaks show nothing)
    if (p.SingleLine || p.EndEllipsis) continue;
    TRect measured(5, 5, 5 + width, 100000);
    const int mheight = qcTextOutEx(DC(), text, measured, 0, 0, 0, clNone, clNone, 0, 0, format | qctoMeasureOnly);
    EXPECT_EQ(measured.Right - measured.Left, qcGetLongestTextRowWidth(Rows, count));
    int drawnCount = 0;
    // Lays the text out again in the measured rectangle. The number of rows has a variable of its
    // own, as the test does not require it to equal the first one.
    qcMakeTextRows(DC(), text, measured, 0, Rows, drawnCount, p);
    qcPlaceTextRows(DC(), measured, p, drawnCount, Rows);
    // The measured bottom must be where the last placed row ends, so a caller that sizes a box by
    // measuring gets the height that drawing needs.
    EXPECT_EQ(measured.Bottom, Rows[size_t(drawnCount - 1)].TextOriginY + p.FontHeight);
    for (int i = 0; i < drawnCount; ++i) EXPECT_LE(shownWidth(Rows[size_t(i)], p), measured.Right - measured.Left);
    TRect drawR = measured;
    EXPECT_EQ(qcTextOutEx(DC(), text, drawR, 0, 0, 0, clNone, clNone, 0, 0, format), mheight);
  }
}

TEST_F(QcTextOut, BadInputEndsInBoundedTimeWithoutSplittingACharacter) {
  String words;
  while (words.size() < (1 << 20)) words += "word \xC3\xA9t\xC3\xA9 ";
  // A single word of a megabyte gives word break no place to break, while the other text has a
  // break after every word. Both are drawn and measured with every format.
  const String oneWord(1 << 20, 'x');
  const int formats[] = {0, qctoWordBreak, qctoSingleLine, qctoWordBreak | qctoEndEllipsis,
                         qctoWordBreak | qctoCharBreak, qctoExpandTabs | qctoNoClip, qctoCenterVert | qctoWordBreak,
                         qctoJustify};
  for (const String* text : {static_cast<const String*>(&words), static_cast<const String*>(&oneWord)})
    for (int format : formats) {
      Clear();
      TRect r(10, 10, 310, 110);
      EXPECT_GT(qcTextOut(Canvas.get(), *text, r, format), 0) << format;
      EXPECT_FALSE(InkBox().IsEmpty()) << format;
      TRect m(10, 10, 310, 110);
      EXPECT_GT(qcTextOut(Canvas.get(), *text, m, format | qctoMeasureOnly), 0) << format;
    }
  // NULs and invalid bytes are characters of their own
  const String odd = String("a\0b", 3) + "\xFF\xFE c\xE2\x82";
  RowTexts(odd, TRect(0, 0, 1000, 100), 0, 0);
  EXPECT_EQ(Rows[0].TextLength, 9);  // a, NUL, b, FF, FE, space, c, E2, 82
  EXPECT_EQ(Rows[0].TextSize, int(odd.size()));
  TRect r(10, 10, 300, 100);
  // The whole text fits into the width, so it stays one row although word break could split it at
  // the blank.
  EXPECT_EQ(qcTextOut(Canvas.get(), odd, r, qctoWordBreak), Params(0).FontHeight);
  Save("odd");

  // empty and upside-down rectangles draw nothing and leave R alone
  Clear();
  // One rectangle without width, one without height and one with its edges swapped.
  for (TRect bad : {TRect(10, 10, 10, 50), TRect(10, 10, 50, 10), TRect(50, 50, 10, 10)}) {
    // The function may write to the rectangle it is given, so it gets a copy that can be compared
    // with the original.
    TRect rr = bad;
    EXPECT_EQ(qcTextOut(Canvas.get(), "some text", rr, qctoWordBreak), 0);
    EXPECT_EQ(rr, bad);
  }
  TRect narrow(10, 10, 10, 50);
  EXPECT_EQ(qcTextOut(Canvas.get(), "some text", narrow, qctoMeasureOnly), 0);
  EXPECT_EQ(InkBox(), TRect());
  // An empty text gives height 0 even in a usable rectangle.
  EXPECT_EQ(qcTextOut(Canvas.get(), "", r, 0), 0);

  // rectangles reaching the end of the integers
  const TqcTextParams p = Params(0);
  for (int format : {int(qctoWordBreak), qctoWordBreak | qctoCenterVert, qctoWordBreak | qctoBottom,
                     qctoWordBreak | qctoSpreadVert | qctoFullRowsOnly | qctoReturnRowCount}) {
    // The bottom edge is the largest int, so adding even one row height to it would overflow.
    TRect huge(0, 0, 300, INT_MAX);
    bool result = false;
    RowTexts("one two three", huge, format, 0, &result);
    EXPECT_TRUE(result);
    int count = 0;
    TqcTextParams fp = Params(format);
    qcMakeTextRows(DC(), Kept("one two three"), huge, 0, Rows, count, fp);
    qcPlaceTextRows(DC(), huge, fp, count, Rows);
    EXPECT_GE(Rows[0].TextOriginY, 0) << format;
    // The first row must also leave room for its own height below the largest int, or the next sum
    // would wrap.
    EXPECT_LE(Rows[0].TextOriginY, INT_MAX - p.RowHeight) << format;
    TRect drawn = huge;
    EXPECT_GT(qcTextOut(Canvas.get(), "one two three", drawn, format), 0) << format;
  }
  // In the second rectangle both width and height are larger than an int can hold, so right minus
  // left cannot be computed in one.
  for (TRect wide : {TRect(0, 0, INT_MAX, INT_MAX), TRect(-100, INT_MIN, INT_MAX, INT_MAX)}) {
    // Saved first, because measuring writes its result into wide.
    const int left = wide.Left;
    EXPECT_EQ(qcTextOut(Canvas.get(), "one two\nthree", wide, qctoMeasureOnly | qctoWordBreak, 5, 5),
              p.RowHeight + p.FontHeight);
    EXPECT_EQ(wide.Right, left + 5 + Width("one two") + 5);
  }
}

TEST_F(QcTextOut, CanvasFormsMakeTheCanvasFontReadyAndStartFromNoRows) {
  TqcTextParams small, large;
  qcPrepareCanvasTextParams(Canvas.get(), qctoEndEllipsis, small);
  Bitmap->Canvas().Font().SetHeight(-24);
  // The font changed after the first call, so the larger values show that the new font was
  // selected before anything was measured.
  qcPrepareCanvasTextParams(Canvas.get(), qctoEndEllipsis, large);
  EXPECT_GT(large.FontHeight, small.FontHeight);
  EXPECT_GT(large.EllipsisWidth, small.EllipsisWidth);
  EXPECT_EQ(large.RowHeight, large.FontHeight);
  EXPECT_TRUE(large.EndEllipsis);
  // Starts with 10 entries on purpose; the call must bring the vector down to the two rows it
  // makes instead of leaving old ones behind them.
  TqcTextRows rows(10);
  int count = 0;
  EXPECT_TRUE(qcMakeCanvasTextRows(Canvas.get(), "one\ntwo", TRect(0, 0, 300, 300), 0, rows, count, large));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].TextExtent.cy, large.FontHeight);
}
