// Equal logical fonts are measured alike from every handle made of them, and
// fonts that differ in a field are measured as themselves, whatever order
// their handles are made and measured in.
#include "test_gui_support.h"

#include <tuple>

using namespace guitest;

namespace {
// Builds a base font and four variants with one field changed, measures them in ascending and then
// descending order, and requires both passes to agree. Measure makes and frees a handle on each
// call, so the agreement does not come from keeping one handle. Checks on the first pass then show
// that the changed fields really move the numbers.
class FontFacesTest : public GuiTest {};

// A field added here must go into both std::tie lists, at the same place, or the two passes are
// not compared on it.
struct TFontMeasures {
  int textWidth = 0, narrow = 0, wide = 0;
  int height = 0, ascent = 0, internalLeading = 0, aveCharWidth = 0, maxCharWidth = 0;
  BYTE pitch = 0;
  int widthOfI = 0, widthOfW = 0;
  bool operator==(const TFontMeasures& o) const {
    return std::tie(textWidth, narrow, wide, height, ascent, internalLeading, aveCharWidth, maxCharWidth, pitch,
                    widthOfI, widthOfW) == std::tie(o.textWidth, o.narrow, o.wide, o.height, o.ascent,
                                                    o.internalLeading, o.aveCharWidth, o.maxCharWidth, o.pitch,
                                                    o.widthOfI, o.widthOfW);
  }
};

// Measures through a handle of its own, freed afterwards.
TFontMeasures Measure(HDC dc, const TLogFont& lf) {
  HFONT font = CreateFontIndirect(lf);
  void* old = SelectObject(dc, font);
  TFontMeasures m;
  TSize size;
  GetTextExtentPoint32(dc, "Quick fox, \xC3\xA9t\xC3\xA9", size);
  m.textWidth = size.cx;
  GetTextExtentPoint32(dc, "iiii", size);
  m.narrow = size.cx;
  GetTextExtentPoint32(dc, "WWWW", size);
  m.wide = size.cx;
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  m.height = tm.tmHeight;
  m.ascent = tm.tmAscent;
  m.internalLeading = tm.tmInternalLeading;
  m.aveCharWidth = tm.tmAveCharWidth;
  m.maxCharWidth = tm.tmMaxCharWidth;
  m.pitch = tm.tmPitchAndFamily;
  GetCharWidth32(dc, 'i', 'i', &m.widthOfI);
  GetCharWidth32(dc, 'W', 'W', &m.widthOfW);
  // The font has to leave the device context before it is deleted: under GDI rules a selected font
  // must not be.
  SelectObject(dc, old);
  DeleteObject(font);
  return m;
}

TLogFont Font(int height, int weight, bool italic, const char* face) {
  TLogFont lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfFaceName = face;
  return lf;
}
}  // namespace

TEST_F(FontFacesTest, EachLogicalFontIsMeasuredAsItselfFromEveryHandle) {
  const TLogFont kFonts[] = {
      Font(-13, 400, false, "Tahoma"),       // 0: the base
      Font(-13, 700, false, "Tahoma"),       // 1: bold
      Font(-20, 400, false, "Tahoma"),       // 2: taller
      Font(-13, 400, true, "Tahoma"),        // 3: italic
      Font(-13, 400, false, "Courier New"),  // 4: fixed pitch
  };
  const size_t n = std::size(kFonts);
  TSurface s(8, 8);
  std::vector<TFontMeasures> first(n), again(n);
  for (size_t i = 0; i < n; ++i) first[i] = Measure(s.dc, kFonts[i]);
  // The index is unsigned, so the test comes before the decrement: the body sees 4, 3, 2, 1, 0 and
  // the loop then ends.
  for (size_t i = n; i-- > 0;) again[i] = Measure(s.dc, kFonts[i]);
  for (size_t i = 0; i < n; ++i) EXPECT_TRUE(first[i] == again[i]) << "font " << i;

  const TFontMeasures &base = first[0], &bold = first[1], &taller = first[2], &mono = first[4];
  EXPECT_GT(bold.wide, base.wide);
  EXPECT_GT(taller.height, base.height);
  EXPECT_GT(taller.textWidth, base.textWidth);
  EXPECT_LT(base.narrow, base.wide);
  EXPECT_EQ(mono.narrow, mono.wide);
  // The low pitch bit means the reverse of its Win32 name, TMPF_FIXED_PITCH: set is variable
  // width. The whole byte is compared, so no family bits may be set either.
  EXPECT_EQ(mono.pitch, 0);
  EXPECT_EQ(base.pitch, 1);
  for (size_t i = 0; i < n; ++i) {
    // Widths must add up without kerning or rounding: if one i is 3 wide, iiii is 12.
    EXPECT_EQ(first[i].narrow, 4 * first[i].widthOfI) << "font " << i;
    EXPECT_EQ(first[i].wide, 4 * first[i].widthOfW) << "font " << i;
  }
}
