// Look-and-feel painters drawn on offscreen bitmaps and read back pixel by
// pixel: borders of buttons, check boxes, headers and footers per look and
// state, expand signs, arrows, sorting marks, scroll-bar parts, the themed
// painter with styles off against the standard one, colour changes, bad input,
// and a gallery of every element saved to PNG for looking at.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "controls/qcLookAndFeelPainters.h"
#include "../common/ScopedEnvDir.h"
#include "controls/qcThemeManager.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "tests/support/SysColorScope.h"

namespace {

// Marks pixels that nothing has painted. It must differ from the colours the painters use, since a
// pixel painted in exactly this colour would count as untouched.
constexpr COLORREF kSentinel = 0x00123456;

// Resolves system colours at the moment of the call, so expectations follow the scheme in force,
// including one changed inside a test.
COLORREF Rgb(TColor C) { return ColorToRGB(C); }

// A bitmap with a TqcCanvas on it, filled with the sentinel colour.
struct TSurface {
  // Must stay declared before Canvas: members are initialised in this order, and Canvas is given a
  // pointer to the bitmap's own canvas.
  TBitmap Bitmap;
  TqcCanvas Canvas;
  TSurface(int W, int H) : Bitmap(W, H), Canvas(&Bitmap.Canvas()) { Clear(); }
  void Clear(COLORREF C = kSentinel) {
    HBRUSH B = CreateSolidBrush(C);
    FillRect(Bitmap.Canvas().Handle(), TRect(0, 0, Bitmap.Width(), Bitmap.Height()), B);
    DeleteObject(B);
  }
  COLORREF At(int X, int Y) { return GetPixel(Bitmap.Canvas().Handle(), X, Y); }
  // Every pixel that is not the sentinel, by row.
  std::map<int, std::vector<int>> Ink() {
    // Rows without ink get no key, so an empty map means the whole surface was left alone, and its
    // size is the number of rows touched.
    std::map<int, std::vector<int>> Rows;
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X)
        if (At(X, Y) != kSentinel) Rows[Y].push_back(X);
    return Rows;
  }
  // The box around the pixels of one colour.
  TRect BoxOf(COLORREF C) {
    // Starts inside out so that the first match sets all four sides. Right and bottom are
    // exclusive: a single pixel at (5, 7) gives (5, 7, 6, 8). Without a match the box stays inside
    // out and IsEmpty tells so.
    TRect R(Bitmap.Width(), Bitmap.Height(), 0, 0);
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X)
        if (At(X, Y) == C)
          R = TRect(std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1));
    return R;
  }
  // Walks this surface's size on both, so the two must be made equally large.
  bool SameAs(TSurface& O) {
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X)
        if (At(X, Y) != O.At(X, Y)) return false;
    return true;
  }
  // The name is appended directly to the folder text, with no separator added here.
  void Save(const String& Name) { SaveBitmapImage(Bitmap.Handle(), PictureDir("QM_GUI_PNG_DIR") + Name); }
};

// The name serves failure messages and picture file names; the painter is what the tests draw
// with.
struct TLook {
  const char* Name;
  TqcLookAndFeelPainterClass Painter;
};

const TLook kStandard{"standard", qcPainter<TqcStandardLookAndFeelPainter>()};
const TLook kFlat{"flat", qcPainter<TqcFlatLookAndFeelPainter>()};
const TLook kUltraFlat{"ultraflat", qcPainter<TqcUltraFlatLookAndFeelPainter>()};
const TLook kNative{"native", qcPainter<TqcWinXPLookAndFeelPainter>()};
// Copies the four constants above, so it must stay below them: objects of one file are initialised
// in the order they are defined.
const TLook kLooks[] = {kStandard, kFlat, kUltraFlat, kNative};

const char* StateName(TqcButtonState S) {
  // Indexed by the state's number, so a new state needs its name at the matching place.
  static const char* Names[] = {"default", "normal", "hot", "pressed", "disabled"};
  return Names[S];
}
// The gallery draws one strip per entry, so this order is also the order of the strips from top to
// bottom.
const TqcButtonState kStates[] = {qcbsDefault, qcbsNormal, qcbsHot, qcbsPressed, qcbsDisabled};

// The system colours the pixel tests name, in the classic scheme, whatever an
// earlier test left behind.
const std::vector<std::pair<int, COLORREF>> kClassicColors = {
    {COLOR_BTNFACE, RGB(212, 208, 200)},   {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, RGB(64, 64, 64)},   {COLOR_3DLIGHT, RGB(212, 208, 200)},   {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},      {COLOR_BTNTEXT, RGB(0, 0, 0)},         {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_WINDOWFRAME, RGB(0, 0, 0)}, {COLOR_GRAYTEXT, RGB(128, 128, 128)},
};

class QcPainters : public ::testing::Test {
protected:
  // Runs in step with FOldColors: entry i there is the earlier colour of index i here. TearDown
  // hands both to one call.
  std::vector<int> FColorIndexes;
  std::vector<COLORREF> FOldColors;
  void PinClassicColors() {
    std::vector<COLORREF> Classic;
    for (auto [Index, Color] : kClassicColors) {
      FColorIndexes.push_back(Index);
      // Must be read before SetSysColors below, or the classic colour would be saved as the one to
      // restore.
      FOldColors.push_back(GetSysColor(Index));
      Classic.push_back(Color);
    }
    SetSysColors(int(FColorIndexes.size()), FColorIndexes.data(), Classic.data());
  }
  void SetUp() override {
    // the window system starts the display (and its fonts) on the queue's first use
    TMsg Msg;
    PeekMessage(Msg, nullptr, 0, 0, PM_NOREMOVE);
    // Smoothed text would have blended edge pixels, and the caption tests look for pixels of
    // exactly the text colour.
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    // The theme is switched on and the manager set up afresh, because some tests end with styles
    // off.
    SetThemeActive(true);
    qcInitializeThemeManager();
    PinClassicColors();
  }
  void TearDown() override {
    // Puts back the colours found in SetUp, not the classic ones, so later tests see the scheme
    // that was there before.
    SetSysColors(int(FColorIndexes.size()), FColorIndexes.data(), FOldColors.data());
    SetThemeActive(true);
    qcInitializeThemeManager();
  }
};


// ---------------------------------------------------------------- the pixel table

// The element drawn in the rectangle (2, 2, 22, 22) of a 24 x 24 surface.
enum TElement { eButtonBorder, eButtonFill, eCheckBorder, eHeaderBorder, eHeaderBorderNoLeftTop, eFooterBorder,
                eFooterCellBorder, eBorder, eThumb, eActiveFilterButton };

// The header, footer and plain border calls take no state, so the state in their table rows has no
// effect on the drawing.
void DrawElement(TqcLookAndFeelPainterClass P, TqcCanvas& C, TElement E, TqcButtonState S) {
  // Right and bottom are exclusive: the element covers pixels 2 to 21 and leaves a margin of two
  // pixels on each side in which stray drawing shows up.
  const TRect R(2, 2, 22, 22);
  switch (E) {
    case eButtonBorder: P->DrawButtonBorder(C, R, S); break;
    // The empty caption keeps the middle free of text, so the pixel at (10, 10) shows the face
    // colour alone.
    case eButtonFill: P->DrawButton(C, R, "", S); break;
    case eCheckBorder: P->DrawCheckBorder(C, R, S); break;
    case eHeaderBorder: P->DrawHeaderBorder(C, R, 0, qcAllBorders); break;
    // Leaving out left and top shows whether a painter draws just the edges it is asked for.
    case eHeaderBorderNoLeftTop: P->DrawHeaderBorder(C, R, 0, qcBorderBit(bRight) | qcBorderBit(bBottom)); break;
    case eFooterBorder: P->DrawFooterBorder(C, R); break;
    case eFooterCellBorder: P->DrawFooterCellBorder(C, R); break;
    case eBorder: P->DrawBorder(C, R); break;
    case eThumb: P->DrawScrollBarPart(C, false, R, sbpThumbnail, S); break;
    case eActiveFilterButton: P->DrawFilterDropDownButton(C, R, S, true); break;
  }
}

struct TPixel {
  int X, Y;
  TColor Color;  // clNone: left alone
};

// The pixels are samples, not a full image: a case passes when each listed point has its colour.
struct TPixelCase {
  TLook Look;
  TElement Element;
  TqcButtonState State;
  std::vector<TPixel> Pixels;
};

// Evaluated when the table is built, after SetUp has pinned the system colours.
TColor Hot() { return qcGetHotTrackColor(); }
TColor Pressed() { return qcGetPressedColor(); }

std::vector<TPixelCase> PixelCases() {
  // In the pinned scheme light and face share one colour, and so do highlight and window. A pixel
  // check cannot tell the names of such a pair apart.
  const TColor Hl = clBtnHighlight, Sh = clBtnShadow, Dk = cl3DDkShadow, Lt = cl3DLight, Face = clBtnFace;
  // Points lie on the diagonal: (2, 2) and (21, 21) are the outer ring, (3, 3) and (20, 20) the
  // next one in. The clNone entry after them proves where the border ends. The standard default
  // button, for example, has three rings and leaves (5, 5) alone, which agrees with its border
  // size of 3.
  return {
      // button borders: raised double frame, black frame when pressed or default
      {kStandard, eButtonBorder, qcbsNormal, {{2, 2, Hl}, {21, 21, Dk}, {3, 3, Lt}, {20, 20, Sh}, {4, 4, clNone}}},
      {kStandard, eButtonBorder, qcbsPressed, {{2, 2, clBlack}, {21, 21, clBlack}, {3, 3, Sh}, {20, 20, Sh}, {4, 4, clNone}}},
      {kStandard, eButtonBorder, qcbsDefault, {{2, 2, clBlack}, {3, 3, Hl}, {20, 20, Dk}, {4, 4, Lt}, {19, 19, Sh}, {5, 5, clNone}}},
      {kFlat, eButtonBorder, qcbsNormal, {{2, 2, Hl}, {21, 21, Sh}, {3, 3, clNone}}},
      {kFlat, eButtonBorder, qcbsPressed, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, clNone}}},
      {kFlat, eButtonBorder, qcbsDefault, {{2, 2, clBlack}, {3, 3, Hl}, {20, 20, Sh}, {4, 4, clNone}}},
      {kUltraFlat, eButtonBorder, qcbsNormal, {{2, 2, clBtnText}, {21, 21, clBtnText}, {3, 3, clNone}}},
      {kUltraFlat, eButtonBorder, qcbsHot, {{2, 2, clHighlight}, {21, 21, clHighlight}, {3, 3, clNone}}},
      {kUltraFlat, eButtonBorder, qcbsPressed, {{2, 2, clHighlight}, {3, 3, clNone}}},
      {kUltraFlat, eButtonBorder, qcbsDefault, {{2, 2, clWindowFrame}, {3, 3, clWindowFrame}, {4, 4, clNone}}},
      {kUltraFlat, eButtonBorder, qcbsDisabled, {{2, 2, Sh}, {21, 21, Sh}, {3, 3, clNone}}},
      // the button's face in the painter's state colours
      {kStandard, eButtonFill, qcbsPressed, {{10, 10, Face}}},
      {kUltraFlat, eButtonFill, qcbsHot, {{2, 2, clHighlight}, {10, 10, Hot()}}},
      {kUltraFlat, eButtonFill, qcbsPressed, {{10, 10, Pressed()}}},
      {kUltraFlat, eButtonFill, qcbsNormal, {{10, 10, Face}}},
      // check borders
      {kStandard, eCheckBorder, qcbsNormal, {{2, 2, Dk}, {21, 21, Lt}, {3, 3, Sh}, {20, 20, Hl}, {4, 4, clNone}}},
      {kFlat, eCheckBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, clWindow}, {4, 4, clNone}}},
      {kFlat, eCheckBorder, qcbsPressed, {{3, 3, Face}, {20, 20, Face}}},
      {kUltraFlat, eCheckBorder, qcbsNormal, {{2, 2, clBtnText}, {21, 21, clBtnText}, {3, 3, clWindow}, {4, 4, clNone}}},
      {kUltraFlat, eCheckBorder, qcbsDisabled, {{3, 3, Face}}},
      // header borders
      {kStandard, eHeaderBorder, qcbsNormal, {{2, 2, Hl}, {10, 2, Hl}, {2, 10, Hl}, {21, 10, Sh}, {10, 21, Sh}, {3, 3, clNone}}},
      {kFlat, eHeaderBorder, qcbsNormal, {{2, 2, Hl}, {21, 21, Sh}, {3, 3, clNone}}},
      {kUltraFlat, eHeaderBorder, qcbsNormal, {{2, 10, clBtnText}, {10, 2, clBtnText}, {21, 10, clBtnText}, {10, 21, clBtnText}, {3, 3, clNone}}},
      {kUltraFlat, eHeaderBorderNoLeftTop, qcbsNormal, {{2, 10, clNone}, {10, 2, clNone}, {21, 10, clBtnText}, {10, 21, clBtnText}}},
      // footer and footer cell borders
      {kStandard, eFooterBorder, qcbsNormal, {{2, 2, Hl}, {21, 21, Sh}, {3, 3, clNone}}},
      {kUltraFlat, eFooterBorder, qcbsNormal, {{2, 10, clNone}, {10, 2, clNone}, {21, 10, Sh}, {10, 21, Sh}}},
      {kStandard, eFooterCellBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, clNone}}},
      {kFlat, eFooterCellBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Hl}}},
      {kUltraFlat, eFooterCellBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Sh}, {3, 3, clNone}}},
      // control borders
      {kStandard, eBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, Dk}, {20, 20, Lt}, {4, 4, clNone}}},
      {kFlat, eBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, clNone}}},
      {kUltraFlat, eBorder, qcbsNormal, {{2, 2, Sh}, {21, 21, Sh}, {3, 3, clNone}}},
      // scroll-bar thumbs
      {kStandard, eThumb, qcbsNormal, {{2, 2, Lt}, {21, 21, Dk}, {3, 3, Hl}, {20, 20, Sh}, {10, 10, Face}}},
      {kUltraFlat, eThumb, qcbsHot, {{2, 2, clHighlight}, {10, 10, Hot()}}},
      {kUltraFlat, eThumb, qcbsNormal, {{2, 2, clBtnText}, {10, 10, Face}}},
      // filter buttons: an edge, the face, and the drop-down mark 7 x 4 in blue while filtering
      {kStandard, eActiveFilterButton, qcbsNormal, {{2, 2, Hl}, {21, 21, Sh}, {3, 3, Face}, {8, 10, clBlue}, {14, 10, clBlue}, {11, 13, clBlue}, {10, 13, Face}}},
      {kFlat, eActiveFilterButton, qcbsPressed, {{2, 2, Sh}, {21, 21, Hl}, {3, 3, Face}, {11, 10, clBlue}}},
      {kUltraFlat, eActiveFilterButton, qcbsHot, {{2, 2, clHighlight}, {3, 3, Hot()}, {11, 10, clBlue}}},
      {kUltraFlat, eActiveFilterButton, qcbsNormal, {{2, 2, Sh}, {3, 3, Face}, {11, 13, clBlue}}},
  };
}

const char* ElementName(TElement E) {
  // Indexed by TElement, so the names must keep the order of that enumeration.
  static const char* Names[] = {"button border", "button", "check border", "header border", "header border (right, bottom)",
                                "footer border", "footer cell border", "border", "thumb",
                                "active filter button"};
  return Names[E];
}

}  // namespace

TEST_F(QcPainters, EachLookDrawsTheFixedPixelsOfItsElements) {
  for (const TPixelCase& Case : PixelCases()) {
    // A new surface for each case, so that a pixel painted by an earlier element cannot pass for
    // this one's.
    TSurface S(24, 24);
    DrawElement(Case.Look.Painter, S.Canvas, Case.Element, Case.State);
    for (const TPixel& P : Case.Pixels)
      EXPECT_EQ(S.At(P.X, P.Y), P.Color == clNone ? kSentinel : Rgb(P.Color))
          << Case.Look.Name << " " << ElementName(Case.Element) << " " << StateName(Case.State) << " at (" << P.X
          << ", " << P.Y << ")";
    // nothing outside the rectangle
    for (int I = 0; I < 24; ++I) {
      EXPECT_EQ(S.At(I, 0), kSentinel) << Case.Look.Name << " " << ElementName(Case.Element);
      EXPECT_EQ(S.At(0, I), kSentinel) << Case.Look.Name << " " << ElementName(Case.Element);
      EXPECT_EQ(S.At(I, 23), kSentinel) << Case.Look.Name << " " << ElementName(Case.Element);
    }
  }
}

// These numbers are what the drawing code and callers lay out with, so a change here also moves
// the pixels the other tests name.
TEST_F(QcPainters, BorderSizesAndMeasuresOfTheThreeOwnLooks) {
  struct {
    TLook Look;
    int Border, Default, Normal, Expand;
    TSize SortingMark;
  } Cases[] = {
      {kStandard, 2, 3, 2, 12, TSize{8, 7}},
      {kFlat, 1, 2, 1, 11, TSize{8, 7}},
      {kUltraFlat, 1, 2, 1, 11, TSize{7, 8}},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(C.Look.Painter->BorderSize(), C.Border) << C.Look.Name;
    // A default button has one ring more than a normal one, for its extra outer frame.
    EXPECT_EQ(C.Look.Painter->ButtonBorderSize(qcbsDefault), C.Default) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->ButtonBorderSize(qcbsNormal), C.Normal) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->ExpandButtonSize(), C.Expand) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->SortingMarkSize(), C.SortingMark) << C.Look.Name;
    // The area reserved for the mark is 16 wide in all three looks and exactly as high as the mark
    // itself.
    EXPECT_EQ(C.Look.Painter->SortingMarkAreaSize(), (TSize{16, C.SortingMark.cy})) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->DefaultGridLineColor(), clBtnShadow) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->DefaultFilterBoxTextColor(), clBtnHighlight) << C.Look.Name;
  }
  // the ultra-flat look leaves out the edges it shares with a neighbour
  auto* U = kUltraFlat.Painter;
  // Neighbours on the left and top draw the shared edges, so only right and bottom remain.
  EXPECT_EQ(U->HeaderBorders(qcNeighborLeft | qcNeighborTop), qcBorderBit(bRight) | qcBorderBit(bBottom));
  // The standard look keeps all four edges, whatever the neighbours are.
  EXPECT_EQ(kStandard.Painter->HeaderBorders(qcNeighborLeft), qcAllBorders);
  // The left edge is left out, so the content starts at 0 there, while the other three sides lose
  // one pixel each.
  EXPECT_EQ(U->HeaderContentBounds(TRect(0, 0, 50, 20), U->HeaderBorders(qcNeighborLeft)), TRect(0, 1, 49, 19));
  // A text height of 13 grows by 3 above and 3 below, to 19.
  EXPECT_EQ(U->HeaderHeight(13), 13 + 2 * 3);
  EXPECT_EQ(U->FooterCellTextAreaBounds(TRect(0, 0, 40, 20)), TRect(3, 3, 37, 17));
  EXPECT_EQ(U->ButtonFocusRect(TRect(0, 0, 40, 20)), TRect(3, 3, 37, 17));
  EXPECT_EQ(kStandard.Painter->ButtonFocusRect(TRect(0, 0, 6, 6)), TRect(0, 0, 6, 6)) << "too small to shrink";
  // For this look, pressing shows in the symbol's colour and not in its state: the symbol is drawn
  // as normal but in the highlight text colour.
  EXPECT_EQ(U->ButtonSymbolState(qcbsPressed), qcbsNormal);
  EXPECT_EQ(U->ButtonSymbolColor(qcbsPressed), clHighlightText);
  EXPECT_EQ(kStandard.Painter->ButtonSymbolColor(qcbsDisabled), clBtnShadow);
}

TEST_F(QcPainters, ExpandButtonsShowPlusWhenCollapsedAndMinusWhenExpanded) {
  for (const TLook& L : {kStandard, kFlat, kUltraFlat}) {
    for (bool Expanded : {false, true}) {
      TSurface S(24, 24);
      // The size is 12 for the standard look and 11 for the others, yet the sign falls on the same
      // pixels: columns 4 to 10 and row 7.
      int Size = L.Painter->ExpandButtonSize();
      L.Painter->DrawExpandButton(S.Canvas, Bounds(2, 2, Size, Size), Expanded);
      // a bar of 7 pixels across the middle, the vertical one only when collapsed
      const COLORREF Sign = Rgb(clBtnText), Face = Rgb(clBtnFace);
      for (int X = 4; X <= 10; ++X) EXPECT_EQ(S.At(X, 7), Sign) << L.Name << " x " << X;
      // Columns 3 and 11 are the first ones past the ends of the bar, so its length is exactly 7.
      EXPECT_EQ(S.At(3, 7), Face) << L.Name;
      EXPECT_EQ(S.At(11, 7), Face) << L.Name;
      // Row 7 is left out because the horizontal bar colours it in both cases.
      for (int Y : {4, 5, 9, 10}) EXPECT_EQ(S.At(7, Y), Expanded ? Face : Sign) << L.Name << " y " << Y;
      // Rows 3 and 11 bound the vertical bar in the same way, so it too is at most 7 long.
      EXPECT_EQ(S.At(7, 3), Face) << L.Name;
      EXPECT_EQ(S.At(7, 11), Face) << L.Name;
    }
  }
  // the small button: a shadow frame, the sign, the inside left alone with the default colour
  TSurface S(16, 16);
  kUltraFlat.Painter->DrawSmallExpandButton(S.Canvas, TRect(2, 2, 11, 11), false, clDefault);
  EXPECT_EQ(S.At(2, 2), Rgb(clBtnShadow));
  // The rectangle covers 2 to 10, so (6, 6) is its middle and lies on the sign in either state.
  EXPECT_EQ(S.At(6, 6), Rgb(clBtnText));
  EXPECT_EQ(S.At(3, 3), kSentinel);
}

TEST_F(QcPainters, ArrowInNineByNinePointsDownFiveWideThreeHigh) {
  TSurface S(13, 13);
  kStandard.Painter->DrawArrow(S.Canvas, TRect(2, 2, 11, 11), adDown, clBlack);
  // Keyed by row, with the painted columns as values. The rectangle's middle is column 6, so the
  // rows narrow around it: five, three, then one pixel.
  std::map<int, std::vector<int>> Expected = {{5, {4, 5, 6, 7, 8}}, {6, {5, 6, 7}}, {7, {6}}};
  EXPECT_EQ(S.Ink(), Expected);
  // the other directions are the same triangle turned
  TSurface U(13, 13);
  kStandard.Painter->DrawArrow(U.Canvas, TRect(2, 2, 11, 11), adUp, clBlack);
  std::map<int, std::vector<int>> Up = {{5, {6}}, {6, {5, 6, 7}}, {7, {4, 5, 6, 7, 8}}};
  EXPECT_EQ(U.Ink(), Up);
  TSurface R(13, 13);
  kStandard.Painter->DrawArrow(R.Canvas, TRect(2, 2, 11, 11), adRight, clBlack);
  // Turned sideways, the base is column 5 with five pixels and the tip is (7, 6).
  std::map<int, std::vector<int>> Right = {{4, {5}}, {5, {5, 6}}, {6, {5, 6, 7}}, {7, {5, 6}}, {8, {5}}};
  EXPECT_EQ(R.Ink(), Right);
  // made square first: a wide rectangle gives the arrow of its height
  TSurface W(30, 13);
  kStandard.Painter->DrawArrow(W.Canvas, TRect(2, 2, 29, 11), adDown, clBlack, true);
  // The square has the height's 9 pixels, so the arrow again has 3 rows with 5 pixels in the
  // first; the full width of 27 would give a larger one.
  EXPECT_EQ(W.Ink().size(), 3u);
  EXPECT_EQ(W.Ink().begin()->second.size(), 5u);
}

TEST_F(QcPainters, SortingMarksPointUpWhenAscendingWithLightAndDarkSides) {
  const COLORREF Hl = Rgb(clBtnHighlight), Sh = Rgb(clBtnShadow);
  {
    // standard 8 x 7 centred in (2, 2, 18, 18): columns 6..13, rows 6..12
    TSurface S(20, 20);
    kStandard.Painter->DrawSortingMark(S.Canvas, TRect(2, 2, 18, 18), true);
    // The mark is 8 wide, so its apex is two pixels, 9 and 10, one for each side.
    EXPECT_EQ(S.At(9, 6), Sh) << "dark left side up to the apex";
    EXPECT_EQ(S.At(10, 6), Hl) << "light right side";
    for (int X = 6; X <= 13; ++X) EXPECT_EQ(S.At(X, 12), Hl) << "light base, x " << X;
    // Rows 5 and 13 lie just outside the mark, which shows that it is exactly 7 high.
    EXPECT_EQ(S.At(9, 5), kSentinel);
    EXPECT_EQ(S.At(9, 13), kSentinel);
  }
  {
    TSurface S(20, 20);
    kStandard.Painter->DrawSortingMark(S.Canvas, TRect(2, 2, 18, 18), false);
    // Turned over, the base moves up to row 6 and takes the dark colour, and the two-pixel apex
    // moves down to row 12.
    for (int X = 6; X <= 13; ++X) EXPECT_EQ(S.At(X, 6), Sh) << "dark base on top, x " << X;
    EXPECT_EQ(S.At(9, 12), Sh);
    EXPECT_EQ(S.At(10, 12), Hl);
  }
  {
    // ultra-flat 7 x 8, one apex pixel, all in the shadow colour
    TSurface S(20, 20);
    // The mark is centred as (16 - 7) / 2 = 4 and (16 - 8) / 2 = 4 pixels in, so it covers columns
    // 6 to 12 and rows 6 to 13. The odd width leaves one apex pixel, at column 9.
    kUltraFlat.Painter->DrawSortingMark(S.Canvas, TRect(2, 2, 18, 18), true);
    EXPECT_EQ(S.At(9, 6), Sh);
    EXPECT_EQ(S.At(8, 6), kSentinel);
    EXPECT_EQ(S.At(10, 6), kSentinel);
    for (int X = 6; X <= 12; ++X) EXPECT_EQ(S.At(X, 13), Sh) << "base, x " << X;
    std::set<COLORREF> Colors;
    // Gathers the colours of all painted pixels, so a single light pixel left from the
    // two-coloured mark would show.
    for (auto& [Y, Xs] : S.Ink())
      for (int X : Xs) Colors.insert(S.At(X, Y));
    EXPECT_EQ(Colors, std::set<COLORREF>{Sh});
  }
}

TEST_F(QcPainters, ScrollBarPagesTileTheTrackPatternsAndArrowsShowTheirDirection) {
  // Returns the set of colours in the track and checks the pattern on the way. The rectangle fills
  // the surface, so an unpainted pixel would add the sentinel to the set.
  auto PagePixels = [](TqcLookAndFeelPainterClass P, TqcButtonState State) {
    TSurface S(20, 20);
    P->DrawScrollBarPart(S.Canvas, true, TRect(0, 0, 20, 20), sbpPageUp, State);
    std::set<COLORREF> Colors;
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 20; ++X) {
        Colors.insert(S.At(X, Y));
        if (X > 0) {
          // Together with a set of just two colours, this means that the colours alternate
          // strictly along each row.
          EXPECT_NE(S.At(X, Y), S.At(X - 1, Y)) << "a checkerboard";
        }
      }
    return Colors;
  };
  for (const TLook& L : {kStandard, kFlat, kUltraFlat}) {
    EXPECT_EQ(PagePixels(L.Painter, qcbsNormal), (std::set<COLORREF>{Rgb(clBtnFace), Rgb(clBtnHighlight)})) << L.Name;
    // A pressed track uses a darker pair, so the pattern must depend on the state as well as on
    // the system colours.
    EXPECT_EQ(PagePixels(L.Painter, qcbsPressed), (std::set<COLORREF>{Rgb(clBlack), Rgb(cl3DDkShadow)})) << L.Name;
  }
  // arrows: the symbol's pixels lie towards the direction they point
  for (const TLook& L : {kStandard, kFlat, kUltraFlat}) {
    TSurface Up(17, 17), Down(17, 17);
    L.Painter->DrawScrollBarPart(Up.Canvas, false, TRect(0, 0, 17, 17), sbpLineUp, qcbsNormal);
    L.Painter->DrawScrollBarPart(Down.Canvas, false, TRect(0, 0, 17, 17), sbpLineDown, qcbsNormal);
    // rows of the symbol inside the frame: narrow at the tip, wide at the base
    auto RowWidths = [](TSurface& S) {
      // Looks only at 2 to 14 of the 17 pixels, which keeps the button's frame out; in the
      // ultra-flat look a normal frame has the same colour as the symbol.
      std::vector<int> Widths;
      for (int Y = 2; Y < 15; ++Y) {
        int W = 0;
        // Each comparison adds 0 or 1, so W is the number of symbol pixels in the row. Rows
        // without any are skipped, which makes the first and last entries the symbol's own ends.
        for (int X = 2; X < 15; ++X) W += S.At(X, Y) == Rgb(clBtnText);
        if (W) Widths.push_back(W);
      }
      return Widths;
    };
    std::vector<int> UpRows = RowWidths(Up), DownRows = RowWidths(Down);
    // Must stop the test here: front and back below are not defined on an empty vector.
    ASSERT_GE(UpRows.size(), 2u) << L.Name;
    ASSERT_GE(DownRows.size(), 2u) << L.Name;
    EXPECT_LT(UpRows.front(), UpRows.back()) << L.Name;
    EXPECT_GT(DownRows.front(), DownRows.back()) << L.Name;
    // drawn empty parts draw nothing
    TSurface E(17, 17);
    // Left equals right, so the part has a height but no width.
    L.Painter->DrawScrollBarPart(E.Canvas, false, TRect(5, 5, 5, 12), sbpLineUp, qcbsNormal);
    EXPECT_TRUE(E.Ink().empty()) << L.Name;
  }
}

TEST_F(QcPainters, PressedButtonUsesThePressedColourAndShiftsItsCaption) {
  struct {
    TLook Look;
    int Shift;
  } Cases[] = {{kStandard, 1}, {kFlat, 1}, {kUltraFlat, 0}};
  for (const auto& C : Cases) {
    // Finds the box around the caption's pixels. Comparing the boxes of two states gives the shift
    // without depending on the font's shapes.
    auto CaptionBox = [&](TqcButtonState State) {
      TSurface S(60, 30);
      C.Look.Painter->DrawButton(S.Canvas, TRect(0, 0, 60, 30), "Ab", State);
      // The point (30, 3) lies in the button's face above the caption, inside each look's border.
      EXPECT_EQ(S.At(30, 3), Rgb(C.Look.Painter->ButtonColor(State))) << C.Look.Name << " " << StateName(State);
      // Four pixels in on each side, so that a frame in the text's colour does not widen the box.
      TRect Inside = TRect(4, 4, 56, 26);
      // The text colour depends on the state: the ultra-flat look changes to the highlight text
      // colour when pressed.
      COLORREF Text = Rgb(C.Look.Painter->ButtonSymbolColor(State));
      TRect Box(60, 30, 0, 0);
      for (int Y = Inside.Top; Y < Inside.Bottom; ++Y)
        for (int X = Inside.Left; X < Inside.Right; ++X)
          if (S.At(X, Y) == Text)
            Box = TRect(std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                        std::max(Box.Bottom, Y + 1));
      return Box;
    };
    TRect Normal = CaptionBox(qcbsNormal), Pressed = CaptionBox(qcbsPressed);
    // Without caption pixels both boxes would keep their starting values, and their difference of
    // 0 would look like a correct result for the ultra-flat look.
    ASSERT_FALSE(Normal.IsEmpty()) << C.Look.Name;
    EXPECT_EQ(Pressed.Left - Normal.Left, C.Shift) << C.Look.Name;
    EXPECT_EQ(Pressed.Top - Normal.Top, C.Shift) << C.Look.Name;
    EXPECT_EQ(C.Look.Painter->ButtonTextShift(), C.Shift) << C.Look.Name;
  }
  // an explicit colour wins over the state's
  TSurface S(40, 20);
  // The colour given replaces the face only. The border still follows the state, as the corner
  // pixel below shows.
  kUltraFlat.Painter->DrawButton(S.Canvas, TRect(0, 0, 40, 20), "", qcbsHot, true, clRed);
  EXPECT_EQ(S.At(20, 10), Rgb(clRed));
  EXPECT_EQ(S.At(0, 0), Rgb(clHighlight));
}

TEST_F(QcPainters, CheckButtonsDrawTheMarkOnlyWhenChecked) {
  for (const TLook& L : {kStandard, kFlat, kUltraFlat}) {
    TSurface Off(17, 17), On(17, 17);
    L.Painter->DrawCheckButton(Off.Canvas, TRect(2, 2, 15, 15), qcbsNormal, false);
    L.Painter->DrawCheckButton(On.Canvas, TRect(2, 2, 15, 15), qcbsNormal, true);
    // The ultra-flat look draws its box frame in the text colour, so finding that colour says
    // nothing about a mark there; for the other two looks it must be absent.
    EXPECT_EQ(Off.BoxOf(Rgb(clBtnText)).IsEmpty() || L.Painter == kUltraFlat.Painter, true) << L.Name;
    // the mark: three strokes, 7 wide and 7 high, inside the 9 x 9 face
    TRect Mark(17, 17, 0, 0);
    // The box is 13 wide with a frame of 2, which leaves 4 to 12 as the face. Searching there
    // keeps the frame out for all three looks.
    for (int Y = 4; Y < 13; ++Y)
      for (int X = 4; X < 13; ++X)
        if (On.At(X, Y) == Rgb(clBtnText))
          Mark = TRect(std::min(Mark.Left, X), std::min(Mark.Top, Y), std::max(Mark.Right, X + 1),
                       std::max(Mark.Bottom, Y + 1));
    // Columns and rows 5 to 11, since right and bottom are exclusive: 7 by 7, with one pixel of
    // face left on each side.
    EXPECT_EQ(Mark, TRect(5, 5, 12, 12)) << L.Name;
    EXPECT_EQ(On.At(4, 4), Rgb(clWindow)) << L.Name;
  }
  // disabled: a grey mark on the button face
  TSurface D(17, 17);
  kStandard.Painter->DrawCheckButton(D.Canvas, TRect(2, 2, 15, 15), qcbsDisabled, true);
  EXPECT_EQ(D.At(4, 4), Rgb(clBtnFace));
  EXPECT_FALSE(D.BoxOf(Rgb(clGrayText)).IsEmpty());
}

TEST_F(QcPainters, HeadersDrawBorderBackgroundAndTextAndInvertWhenPressed) {
  TFont Font;
  for (const TLook& L : {kStandard, kUltraFlat}) {
    TSurface S(80, 24), P(80, 24);
    TRect R(0, 0, 80, 24);
    // Both states are drawn with the same arguments, so a difference between the two surfaces
    // comes from the state alone.
    auto Draw = [&](TSurface& Into, TqcButtonState State) {
      L.Painter->DrawHeader(Into.Canvas, R, TRect(3, 2, 77, 22), 0, qcAllBorders, State, taLeftJustify, vaCenter,
                            false, false, "Name", &Font, clDefault, clDefault);
    };
    Draw(S, qcbsNormal);
    Draw(P, qcbsPressed);
    EXPECT_EQ(S.At(40, 3), Rgb(clBtnFace)) << L.Name;
    EXPECT_FALSE(S.BoxOf(Rgb(clBtnText)).IsEmpty()) << L.Name;
    // Pressing flips each colour bit: the face (212, 208, 200) becomes (43, 47, 55).
    EXPECT_EQ(P.At(40, 3), Rgb(clBtnFace) ^ 0xFFFFFF) << L.Name << ": pressed inverts";
  }
  // a background callback that draws keeps the painter's fill away
  TSurface B(40, 20);
  bool Called = false;
  kStandard.Painter->DrawHeader(B.Canvas, TRect(0, 0, 40, 20), TRect(2, 2, 38, 18), 0, qcAllBorders, qcbsNormal,
                                taLeftJustify, vaTop, false, false, "", nullptr, clDefault, clDefault,
                                [&](TqcCanvas& C, const TRect& R) {
                                  // Returning true tells the painter that the background is done.
                                  // Otherwise its own fill would cover the red.
                                  Called = true;
                                  C.FillRect(R, clRed);
                                  return true;
                                });
  EXPECT_TRUE(Called);
  EXPECT_EQ(B.At(20, 10), Rgb(clRed));
  // The callback replaces the background only; the border is still drawn by the painter.
  EXPECT_EQ(B.At(0, 0), Rgb(clBtnHighlight));
  // the width of a header for a caption: text + 4 + the borders
  TSurface M(10, 10);
  // Measured with the canvas's own font, because the calls below pass no font and so must arrive
  // at the same text width.
  int Text = M.Canvas.TextWidth("Caption");
  // All borders include one pixel on the left and one on the right, hence the 2. A top border
  // alone adds nothing to the width.
  EXPECT_EQ(kStandard.Painter->HeaderWidth(M.Canvas, qcAllBorders, "Caption", nullptr), Text + 4 + 2);
  EXPECT_EQ(kStandard.Painter->HeaderWidth(M.Canvas, qcBorderBit(bTop), "Caption", nullptr), Text + 4);
}

TEST_F(QcPainters, IndicatorItemsCentreTheKindsImage) {
  TSurface None(12, 20), Arrow(12, 20);
  kStandard.Painter->DrawIndicatorItem(None.Canvas, TRect(0, 0, 12, 20), ikNone, clBtnFace);
  kStandard.Painter->DrawIndicatorItem(Arrow.Canvas, TRect(0, 0, 12, 20), ikArrow, clBtnFace);
  EXPECT_EQ(None.At(0, 0), Rgb(clBtnHighlight));
  // The middle shows plain face, so with ikNone there is a frame and a fill but no image.
  EXPECT_EQ(None.At(6, 10), Rgb(clBtnFace));
  EXPECT_FALSE(None.SameAs(Arrow)) << "the arrow image is drawn";
  // every kind draws something of its own
  std::vector<std::unique_ptr<TSurface>> Kinds;
  for (int K = ikArrow; K <= ikMultiArrow; ++K) {
    // Held by pointer because a surface's canvas refers to the bitmap inside the same object, so
    // the surface must not move when the vector grows.
    Kinds.push_back(std::make_unique<TSurface>(12, 20));
    kUltraFlat.Painter->DrawIndicatorItem(Kinds.back()->Canvas, TRect(0, 0, 12, 20), TqcIndicatorKind(K), clBtnFace);
  }
  // Compares each kind with the one before it, so neighbouring kinds cannot share an image.
  for (size_t I = 1; I < Kinds.size(); ++I) EXPECT_FALSE(Kinds[I]->SameAs(*Kinds[I - 1])) << I;
}

TEST_F(QcPainters, RadioButtonsColourTheScannedGlyphPerLookAndState) {
  const COLORREF Window = Rgb(clWindow), Face = Rgb(clBtnFace), Text = Rgb(clBtnText);
  // standard: outer ring shadow / highlight, inner ring dark shadow / light
  TSurface S(17, 17);
  // The glyph's corner is at (2, 2). The points below are written as 2 plus the position inside
  // the glyph, so 2 + 4, 2 is glyph column 4, row 0.
  kStandard.Painter->DrawRadioButton(S.Canvas, 2, 2, qcbsNormal, true, false, clNone);
  EXPECT_EQ(S.At(2 + 4, 2), Rgb(clBtnShadow)) << "outer ring, upper left";
  EXPECT_EQ(S.At(2 + 7, 2 + 11), Rgb(clBtnHighlight)) << "outer ring, lower right";
  EXPECT_EQ(S.At(2 + 4, 2 + 1), Rgb(cl3DDkShadow)) << "inner ring, upper left";
  EXPECT_EQ(S.At(2 + 7, 2 + 10), Rgb(cl3DLight)) << "inner ring, lower right";
  EXPECT_EQ(S.At(2 + 5, 2 + 5), Text) << "dot";
  EXPECT_EQ(S.At(2 + 3, 2 + 3), Window) << "face";
  // With clNone as the brush colour, the corners around the round glyph keep what was there
  // before.
  EXPECT_EQ(S.At(2, 2), kSentinel) << "outside the round glyph";
  // pressed faces are the button face, unchecked has no dot
  TSurface P(17, 17);
  kFlat.Painter->DrawRadioButton(P.Canvas, 2, 2, qcbsPressed, false, false, clNone);
  // The glyph's middle, where a checked button has its dot; here it shows the pressed face.
  EXPECT_EQ(P.At(2 + 5, 2 + 5), Face);
  EXPECT_EQ(P.At(2 + 4, 2 + 1), Rgb(cl3DLight)) << "flat inner ring";
  // ultra-flat: one ring, highlighted when hot or focused; faces by state
  TSurface U(17, 17), F(17, 17), H(17, 17);
  kUltraFlat.Painter->DrawRadioButton(U.Canvas, 2, 2, qcbsNormal, false, false, clNone);
  kUltraFlat.Painter->DrawRadioButton(F.Canvas, 2, 2, qcbsNormal, false, true, clNone);
  kUltraFlat.Painter->DrawRadioButton(H.Canvas, 2, 2, qcbsHot, false, false, clNone);
  EXPECT_EQ(U.At(2 + 4, 2), Rgb(clBtnShadow));
  // Upper left and lower right have the same colour, unlike the two-coloured ring of the standard
  // look.
  EXPECT_EQ(U.At(2 + 7, 2 + 11), Rgb(clBtnShadow));
  EXPECT_EQ(U.At(2 + 4, 2 + 1), Window) << "inside the one ring";
  // This button is in the normal state, so the highlighted ring comes from the focus flag alone.
  EXPECT_EQ(F.At(2 + 4, 2), Rgb(clHighlight));
  EXPECT_EQ(H.At(2 + 4, 2), Rgb(clHighlight));
  EXPECT_EQ(H.At(2 + 5, 2 + 5), Rgb(qcGetHotTrackColor()));
  // a brush colour fills around the glyph
  TSurface B(17, 17);
  kStandard.Painter->DrawRadioButton(B.Canvas, 2, 2, qcbsNormal, false, false, clRed);
  EXPECT_EQ(B.At(2, 2), Rgb(clRed));
  // The brush fills the glyph's own square and goes no further.
  EXPECT_EQ(B.At(1, 1), kSentinel);
}

TEST_F(QcPainters, AfterAColourChangeRadioImagesAndTrackPatternsTakeTheNewColours) {
  // Draws unchecked, so the middle pixel shows the face, which follows the window colour.
  auto RadioFace = [] {
    TSurface S(17, 17);
    kStandard.Painter->DrawRadioButton(S.Canvas, 2, 2, qcbsNormal, false, false, clNone);
    return S.At(2 + 5, 2 + 5);
  };
  auto TrackColors = [] {
    TSurface S(8, 8);
    kStandard.Painter->DrawScrollBarPart(S.Canvas, false, TRect(0, 0, 8, 8), sbpPageDown, qcbsNormal);
    // Two pixels side by side are enough to see both colours of the alternating pattern.
    return std::set<COLORREF>{S.At(0, 0), S.At(1, 0)};
  };
  EXPECT_EQ(RadioFace(), Rgb(clWindow));
  EXPECT_EQ(TrackColors(), (std::set<COLORREF>{Rgb(clBtnFace), Rgb(clBtnHighlight)}));
  {
    // The scope lasts for this block and puts the colours back at its end, which the check after
    // the block relies on.
    TSysColorScope Colors;
    Colors.Set(COLOR_WINDOW, RGB(10, 200, 30));
    Colors.Set(COLOR_BTNFACE, RGB(200, 20, 40));
    // The same button was drawn just before in the old colours, so an image kept from then would
    // fail here.
    EXPECT_EQ(RadioFace(), RGB(10, 200, 30));
    EXPECT_EQ(TrackColors(), (std::set<COLORREF>{RGB(200, 20, 40), Rgb(clBtnHighlight)}));
  }
  EXPECT_EQ(RadioFace(), Rgb(clWindow)) << "and back";
  // finalising frees the images; the next use makes them again
  qcFinalizeLookAndFeelPainters();
  EXPECT_EQ(RadioFace(), Rgb(clWindow));
  qcFinalizeLookAndFeelPainters();
  // A second call finds nothing to free and must do no harm, and the pattern is made again on the
  // next line.
  qcFinalizeLookAndFeelPainters();
  EXPECT_EQ(TrackColors(), (std::set<COLORREF>{Rgb(clBtnFace), Rgb(clBtnHighlight)}));
}

// Every drawing operation of a painter once, in one state, for comparing looks.
void DrawEverything(TqcLookAndFeelPainterClass P, TqcCanvas& C, TqcButtonState S, int Y) {
  TFont Font;
  // Each element gets its own columns at the strip's top Y. The last one ends at 798, so a surface
  // 820 wide holds them all.
  auto At = [&](int X, int W, int H) { return Bounds(X, Y, W, H); };
  P->DrawBorder(C, At(0, 30, 20));
  P->DrawButton(C, At(34, 60, 22), "OK", S);
  P->DrawButton(C, At(98, 24, 22), "", S, false);
  P->DrawEmptyButton(C, At(126, 18, 18), S);
  P->DrawButtonArrow(C, At(148, 16, 16), S, adLeft);
  P->DrawScrollBarArrow(C, At(168, 16, 16), S, adRight);
  P->DrawCheckButton(C, At(188, 13, 13), S, true);
  P->DrawCheckButton(C, At(204, 13, 13), S, false);
  P->DrawRadioButton(C, 220, Y, S, true, false, clDefault);
  P->DrawRadioButton(C, 236, Y, S, false, true, clDefault);
  // States also choose the variants: pressed draws the expanded sign, hot the expanded small
  // button. One pass over the states thus covers both signs.
  P->DrawExpandButton(C, At(252, P->ExpandButtonSize(), P->ExpandButtonSize()), S == qcbsPressed);
  P->DrawSmallExpandButton(C, At(268, 9, 9), S == qcbsHot, clWindow);
  P->DrawHeader(C, At(282, 70, 20), At(285, 64, 20), 0, P->HeaderBorders(0), S, taLeftJustify, vaCenter, false,
                true, "Header", &Font, clDefault, clDefault);
  // The second header follows directly at 352 and is told of its left neighbour, so that looks
  // with shared edges leave one out.
  P->DrawHeader(C, At(352, 60, 20), At(355, 36, 20), qcNeighborLeft, P->HeaderBorders(qcNeighborLeft), S, taCenter,
                vaCenter, false, true, "Next", &Font, clDefault, clDefault);
  // Placed at the right end of the second header, past its text area, which ends at 391. It must
  // be drawn after that header, or the header's background would cover it.
  P->DrawSortingMark(C, At(392, 16, 20), S != qcbsPressed);
  P->DrawFooterBorder(C, At(414, 40, 24));
  // Lies inside the footer drawn before it, so the footer's border must come first.
  P->DrawFooterCell(C, At(416, 36, 22), taRightJustify, vaCenter, false, "12", &Font, clDefault, clDefault);
  // The width comes from the painter, because the looks differ in the size of this button.
  P->DrawFilterDropDownButton(C, At(458, P->FilterDropDownButtonSize().cx, 18), S, S == qcbsHot);
  P->DrawFilterCloseButton(C, At(476, P->FilterCloseButtonSize().cx, P->FilterCloseButtonSize().cy), S);
  P->DrawFilterActivateButton(C, At(496, 13, 13), S, true);
  P->DrawIndicatorItem(C, At(512, 12, 20), ikArrow, clDefault);
  P->DrawIndicatorItemEx(C, At(526, 12, 20), ikEdit, clDefault, qcAllBorders);
  // The part numbered 1 goes to x 542 and number 2 to 560: each is 17 wide with one pixel between.
  for (int Part = sbpLineUp; Part <= sbpPageDown; ++Part)
    P->DrawScrollBarPart(C, false, At(542 + (Part - 1) * 18, 17, 20), TqcScrollBarPart(Part), S);
  P->DrawScrollBarPart(C, true, At(634, 40, 17), sbpThumbnail, S);
  P->DrawDropDownMark(C, At(678, 12, 12), clBtnText);
  P->DrawContent(C, At(694, 40, 20), At(696, 36, 20), clWindow, clWindowText, &Font, "Cell", taLeftJustify, vaCenter,
                 false, true);
  // Drawn on the cell above and after it; the cell's fill would otherwise cover the focus
  // rectangle.
  P->DrawFocusRect(C, At(694, 40, 20), false);
  // A group of three at 738, 758 and 778 without gaps, so the edges between neighbouring buttons
  // are part of the comparison.
  P->DrawButtonInGroup(C, At(738, 20, 20), S, 3, 0, clWindow);
  P->DrawButtonInGroup(C, At(758, 20, 20), S, 3, 1, clWindow);
  P->DrawButtonInGroup(C, At(778, 20, 20), S, 3, 2, clWindow);
}

TEST_F(QcPainters, ThemedPainterWithStylesOffDrawsExactlyTheStandardPixels) {
  auto* XP = kNative.Painter;
  EXPECT_TRUE(XP->IsNative());
  EXPECT_EQ(XP->LookAndFeelStyle(), lfsNative);
  EXPECT_EQ(XP->BorderSize(), 1);
  EXPECT_EQ(XP->CheckBorderSize(), 0);
  EXPECT_TRUE(XP->IsTabItemDrawn(false));
  EXPECT_FALSE(XP->IsTabItemDrawn(true));

  // Nothing is initialised again after this: the same painter must notice the switch on its next
  // call.
  SetThemeActive(false);
  EXPECT_FALSE(AreVisualStylesAvailable());
  // The border was 1 a moment ago and is now the standard look's 2, so the painter must not keep
  // its measures.
  EXPECT_EQ(XP->BorderSize(), 2);
  EXPECT_EQ(XP->CheckBorderSize(), 2);
  EXPECT_FALSE(XP->IsTabRootDrawn(false));
  auto* Std = kStandard.Painter;
  EXPECT_EQ(XP->ButtonBorderSize(qcbsDefault), Std->ButtonBorderSize(qcbsDefault));
  EXPECT_EQ(XP->ExpandButtonSize(), Std->ExpandButtonSize());
  EXPECT_EQ(XP->SortingMarkSize(), Std->SortingMarkSize());
  EXPECT_EQ(XP->HeaderBorderSize(), Std->HeaderBorderSize());
  EXPECT_EQ(XP->FilterCloseButtonSize(), Std->FilterCloseButtonSize());
  EXPECT_EQ(XP->ButtonTextShift(), Std->ButtonTextShift());
  for (TqcButtonState S : kStates) {
    // Both surfaces start out filled with the sentinel, so a pixel painted by just one of the
    // painters also counts as a difference.
    TSurface A(820, 24), B(820, 24);
    DrawEverything(XP, A.Canvas, S, 1);
    DrawEverything(Std, B.Canvas, S, 1);
    EXPECT_TRUE(A.SameAs(B)) << StateName(S);
  }

  // and with styles on again, the theme draws, its check box included
  SetThemeActive(true);
  TSurface Check(17, 17);
  XP->DrawCheckButton(Check.Canvas, TRect(2, 2, 15, 15), qcbsNormal, true);
  EXPECT_NE(Check.At(8, 8), kSentinel);
  TSurface A(820, 24), B(820, 24);
  DrawEverything(XP, A.Canvas, qcbsNormal, 1);
  DrawEverything(Std, B.Canvas, qcbsNormal, 1);
  // Shows that the comparison can fail: with styles on, the same calls must give different pixels.
  EXPECT_FALSE(A.SameAs(B));
}

TEST_F(QcPainters, ThemedMeasuresComeFromTheThemeAndFallBackWithoutTheLibrary) {
  auto* XP = kNative.Painter;
  // the window system's parts: push button and header item content 3 pixels in,
  // tree-view glyph 9 x 9, small close button 13 x 13
  EXPECT_EQ(XP->ButtonBorderSize(qcbsNormal), 3);
  EXPECT_EQ(XP->HeaderBorderSize(), 3);
  EXPECT_EQ(XP->ExpandButtonSize(), 9);
  EXPECT_EQ(XP->SmallExpandButtonSize(), 9);
  EXPECT_EQ(XP->FilterCloseButtonSize(), (TSize{13, 13}));
  EXPECT_EQ(XP->FilterActivateButtonSize(), (TSize{13, 13}));
  EXPECT_EQ(XP->SortingMarkSize(), (TSize{7, 8}));
  EXPECT_FALSE(XP->HeaderDrawCellsFirst());
  EXPECT_TRUE(XP->IsHeaderHotTrack());
  // The themed border of 3 moves the focus rectangle in by 3 on each side.
  EXPECT_EQ(XP->ButtonFocusRect(TRect(0, 0, 40, 20)), TRect(3, 3, 37, 17));
  // the theme shows a pressed header itself
  TSurface S(20, 20);
  XP->DrawHeaderPressed(S.Canvas, TRect(0, 0, 20, 20));
  EXPECT_TRUE(S.Ink().empty());

  // The library is marked absent before the manager is initialised, so that the initialisation no
  // longer finds a theme.
  SetThemeLibraryAbsent(true);
  qcInitializeThemeManager();
  EXPECT_EQ(XP->BorderSize(), 2);
  EXPECT_EQ(XP->ButtonBorderSize(qcbsNormal), 2);
  // These are the standard look's numbers, such as 12 for the expand button, where the theme gave
  // 9.
  EXPECT_EQ(XP->HeaderBorderSize(), 1);
  EXPECT_EQ(XP->ExpandButtonSize(), 12);
  EXPECT_TRUE(XP->HeaderDrawCellsFirst());
  EXPECT_FALSE(XP->IsTabItemDrawn(false));
  // The surface still holds the sentinel everywhere, because the themed call above painted
  // nothing.
  XP->DrawHeaderPressed(S.Canvas, TRect(0, 0, 20, 20));
  // Flipping the bits of 0x123456 gives 0xEDCBA9, so the header is inverted in place and not
  // filled with a colour.
  EXPECT_EQ(S.At(5, 5), kSentinel ^ 0xFFFFFF) << "inverted, as the standard look does";
  SetThemeLibraryAbsent(false);
  qcInitializeThemeManager();
  // The painter goes back to the theme's border once the library is there again.
  EXPECT_EQ(XP->BorderSize(), 1);
}

TEST_F(QcPainters, BadInputDrawsNothingAndNeverFails) {
  TFont Font;
  // One rectangle with its sides swapped, one with no width, and one that also reaches past the
  // surface's upper left corner.
  const TRect Bad[] = {TRect(10, 10, 5, 5), TRect(10, 10, 10, 30), TRect(0, 0, -20, -20)};
  for (const TLook& L : kLooks) {
    auto* P = L.Painter;
    for (const TRect& R : Bad) {
      // A new surface for each rectangle, so the message below names the one that caused stray
      // pixels.
      TSurface S(30, 30);
      P->DrawBorder(S.Canvas, R);
      P->DrawButton(S.Canvas, R, "Caption", qcbsPressed);
      P->DrawButtonBorder(S.Canvas, R, qcbsDefault);
      P->DrawEmptyButton(S.Canvas, R, qcbsHot);
      P->DrawArrow(S.Canvas, R, adDown, clBlack);
      P->DrawScrollBarArrow(S.Canvas, R, qcbsNormal, adUp);
      P->DrawCheckButton(S.Canvas, R, qcbsNormal, true);
      P->DrawExpandButton(S.Canvas, R, false);
      P->DrawSmallExpandButton(S.Canvas, R, false, clWindow);
      P->DrawHeader(S.Canvas, R, R, 0, qcAllBorders, qcbsPressed, taLeftJustify, vaTop, true, true, "x", &Font,
                    clDefault, clDefault);
      P->DrawSortingMark(S.Canvas, R, true);
      P->DrawFooterBorder(S.Canvas, R);
      P->DrawFooterCell(S.Canvas, R, taLeftJustify, vaTop, false, "x", &Font, clDefault, clDefault);
      P->DrawFilterDropDownButton(S.Canvas, R, qcbsNormal, true);
      P->DrawFilterCloseButton(S.Canvas, R, qcbsNormal);
      P->DrawIndicatorItem(S.Canvas, R, ikMultiArrow, clDefault);
      // Starts at sbpNone, so the part that stands for nothing goes through the same check.
      for (int Part = sbpNone; Part <= sbpPageDown; ++Part)
        P->DrawScrollBarPart(S.Canvas, true, R, TqcScrollBarPart(Part), qcbsPressed);
      P->DrawFocusRect(S.Canvas, R, false);
      EXPECT_TRUE(S.Ink().empty()) << L.Name << " (" << R.Left << ", " << R.Top << ", " << R.Right << ", "
                                   << R.Bottom << ")";
    }
    // clNone fills nothing; clDefault takes the painter's colours
    TSurface S(40, 20);
    // The text is empty as well, so the background is the only thing that could leave a mark.
    P->DrawContent(S.Canvas, TRect(0, 0, 40, 20), TRect(0, 0, 40, 20), clNone, clNone, &Font, "", taLeftJustify,
                   vaTop, false, false);
    EXPECT_TRUE(S.Ink().empty()) << L.Name;
    P->DrawContent(S.Canvas, TRect(0, 0, 40, 20), TRect(0, 0, 40, 20), clDefault, clDefault, &Font, "", taLeftJustify,
                   vaTop, false, false);
    // With clDefault the fill is the painter's own content colour, which differs between looks
    // only if the painter says so.
    EXPECT_EQ(S.At(5, 5), Rgb(P->DefaultContentColor())) << L.Name;
    // From here to the end of the loop no pixels are compared; the calls only have to return
    // without raising.
    P->DrawButton(S.Canvas, TRect(0, 0, 40, 20), "x", qcbsNormal, false, clNone, clNone);
    P->DrawCheck(S.Canvas, TRect(0, 0, 13, 13), qcbsNormal, true, clDefault);
    // an unknown state or kind draws nothing more than its neighbours would
    P->DrawIndicatorItem(S.Canvas, TRect(0, 0, 12, 20), TqcIndicatorKind(17), clDefault);
    // The position is partly off the surface, so the glyph must be clipped at the edge.
    P->DrawRadioButton(S.Canvas, -5, -5, qcbsDisabled, true, true, clNone);
  }
  // a hidden focus rectangle is not drawn
  TSurface F(20, 20);
  // The last argument marks the focus as hidden, so a valid rectangle must stay unpainted.
  kStandard.Painter->DrawFocusRect(F.Canvas, TRect(2, 2, 18, 18), true);
  EXPECT_TRUE(F.Ink().empty());
}

// Nothing is compared here: the test passes when each picture can be drawn and saved.
TEST_F(QcPainters, GalleryOfEveryElementInEveryStateAndLook) {
  // one strip per state, one picture per look; saved for looking at
  for (const TLook& L : kLooks) {
    // Five strips of 26 rows start at 1, 27, 53, 79 and 105. The tallest element has 24 rows, so
    // strips do not touch.
    TSurface S(820, 5 * 26 + 2);
    // The button face replaces the sentinel as the ground, so places that painters leave alone
    // look as they would on a form.
    S.Clear(Rgb(clBtnFace));
    for (int I = 0; I < 5; ++I) DrawEverything(L.Painter, S.Canvas, kStates[I], 1 + I * 26);
    S.Save(String("painters-") + L.Name + ".png");
  }
  // Of the four looks only the native one is drawn again, since it is the one that falls back to
  // other drawing. TearDown switches the styles on again.
  SetThemeActive(false);
  TSurface S(820, 5 * 26 + 2);
  S.Clear(Rgb(clBtnFace));
  for (int I = 0; I < 5; ++I) DrawEverything(kNative.Painter, S.Canvas, kStates[I], 1 + I * 26);
  S.Save("painters-native-styles-off.png");
}
