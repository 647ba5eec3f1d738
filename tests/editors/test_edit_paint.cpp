// The editors' painting routines on offscreen bitmaps, read back pixel by
// pixel: arrow sizes and pixels, ellipsis dots, edit buttons per style and
// state, spin-button frames, tiny rectangles, popup window regions, and a
// sheet of every routine in the four looks saved to PNG for looking at.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "controls/qcThemeManager.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

// Fills a fresh surface. A pixel that still has this colour counts as not drawn, so the tests rely
// on no routine painting with it.
constexpr COLORREF kSentinel = 0x00123456;

// GetPixel returns plain colour values, so system colours such as clBtnFace are resolved before
// they are compared.
COLORREF Rgb(TColor C) { return ColorToRGB(C); }

// A bitmap with a canvas on it. Bitmap is declared first because Canvas is built from the address
// of the bitmap's own canvas.
struct TSurface {
  TBitmap Bitmap;
  TqcCanvas Canvas;
  TSurface(int W, int H) : Bitmap(W, H), Canvas(&Bitmap.Canvas()) { Clear(); }
  void Clear() {
    HBRUSH B = CreateSolidBrush(kSentinel);
    FillRect(Bitmap.Canvas().Handle(), TRect(0, 0, Bitmap.Width(), Bitmap.Height()), B);
    DeleteObject(B);
  }
  COLORREF At(int X, int Y) { return GetPixel(Bitmap.Canvas().Handle(), X, Y); }
  // The box around the pixels of one colour (every non-sentinel one by default).
  TRect BoxOf(COLORREF C = kSentinel, bool AnyInk = true) {
    // Starts inside out, so the first match sets all four sides. Right and bottom are exclusive: a
    // single pixel at (6, 8) gives (6, 8, 7, 9). Without a match the result stays (width, height,
    // 0, 0).
    TRect R(Bitmap.Width(), Bitmap.Height(), 0, 0);
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X)
        if (AnyInk ? At(X, Y) != kSentinel : At(X, Y) == C)
          R = TRect(std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1));
    return R;
  }
  int Count(COLORREF C) {
    int N = 0;
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
      for (int X = 0; X < Bitmap.Width(); ++X) N += At(X, Y) == C;
    return N;
  }
  // True when no pixel at all has been touched since the last Clear.
  bool Blank() { return Count(kSentinel) == Bitmap.Width() * Bitmap.Height(); }
  // The run lengths of ink in row Y.
  int RowInk(int Y) {
    // Adds up over the whole row, gaps included: two pieces of 3 pixels give 6.
    int N = 0;
    for (int X = 0; X < Bitmap.Width(); ++X) N += At(X, Y) != kSentinel;
    return N;
  }
};

class EditPaint : public ::testing::Test {
protected:
  void SetUp() override {
    TMsg Msg;
    PeekMessage(Msg, nullptr, 0, 0, PM_NOREMOVE);
    // Smoothed edges would mix colours, and the tests compare exact ones.
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    SetThemeActive(true);
    // Called after the theme switches so that the manager picks up their new state.
    qcInitializeThemeManager();
  }
  // A test may switch the theme off; this puts it back for the next one.
  void TearDown() override {
    SetThemeActive(true);
    qcInitializeThemeManager();
  }
};

TEST_F(EditPaint, SizesOfArrowsCentringStatesAndTheCheckGlyph) {
  struct TCase {
    TSize Size;
    TqcArrowDirection Direction;
    // The base is twice the depth less one: depth 4 gives 7, 3 gives 5, 2 gives 3. For up and down
    // the base is the width, for left and right it is the height. An empty or negative size gives
    // no arrow.
    TSize Arrow;
  };
  const TCase Cases[] = {
      {{16, 16}, adUp, {7, 4}}, {{16, 16}, adLeft, {4, 7}},   {{9, 20}, adUp, {5, 3}},
      {{20, 9}, adDown, {5, 3}}, {{1, 1}, adUp, {1, 1}},       {{0, 30}, adUp, {0, 0}},
      {{-7, 5}, adRight, {0, 0}}, {{5, 5}, adRight, {2, 3}},
  };
  for (const TCase& C : Cases) {
    TSize A = GetArrowSize(C.Size, C.Direction);
    EXPECT_EQ(A.cx, C.Arrow.cx) << C.Size.cx << "x" << C.Size.cy << " " << C.Direction;
    EXPECT_EQ(A.cy, C.Arrow.cy) << C.Size.cx << "x" << C.Size.cy << " " << C.Direction;
  }
  // The space left is 7 by 6, and halving it gives 3 and 3. With the flag in the next line the odd
  // 7 is rounded up to 4, while the even 6 still gives 3.
  EXPECT_EQ(CenterRect(TRect(0, 0, 10, 10), {3, 4}), TPoint(3, 3));
  EXPECT_EQ(CenterRect(TRect(0, 0, 10, 10), {3, 4}, true), TPoint(4, 3));
  EXPECT_EQ(CenterRect(TRect(2, 2, 4, 4), {5, 5}), TPoint(1, 1));  // halves toward zero

  // disabled wins over read-only, read-only over focused, focused over hot
  EXPECT_EQ(GetEditThemeState(false, true, true, true), 4);
  // The arguments are enabled, read-only, focused and hot. From here one flag is dropped per line,
  // so each result shows which state comes next in rank.
  EXPECT_EQ(GetEditThemeState(true, true, true, true), 6);
  EXPECT_EQ(GetEditThemeState(true, false, true, true), 5);
  EXPECT_EQ(GetEditThemeState(true, false, false, true), 2);
  EXPECT_EQ(GetEditThemeState(true, false, false, false), 1);

  TSize Check = qcGetEditCheckSize();
  EXPECT_EQ(Check.cx, 13);
  EXPECT_EQ(Check.cy, 13);
  // The dots grow from one pixel to two at a width of 10.
  EXPECT_EQ(GetEditButtonDotSize(9), 1);
  EXPECT_EQ(GetEditButtonDotSize(10), 2);

  // Painters are compared by identity: qcPainter has to return the same object for the same class.
  EXPECT_EQ(GetPainterClass(false, lfFlat), qcPainter<TqcFlatLookAndFeelPainter>());
  EXPECT_EQ(GetPainterClass(false, lfUltraFlat), qcPainter<TqcUltraFlatLookAndFeelPainter>());
  // With native drawing on, the look kind is passed over, here flat.
  EXPECT_EQ(GetPainterClass(true, lfFlat), qcPainter<TqcWinXPLookAndFeelPainter>());
  SetThemeActive(false);
  qcInitializeThemeManager();
  // Native drawing is still asked for, but without an active theme the look kind decides again.
  EXPECT_EQ(GetPainterClass(true, lfStandard), qcPainter<TqcStandardLookAndFeelPainter>());
  EXPECT_FALSE(AreVisualStylesMustBeUsed(true, totEdit));
}

TEST_F(EditPaint, ArrowsTakeTheirRowsCentredAndMovedWhenPressed) {
  TSurface S(20, 20);
  const COLORREF Black = Rgb(clBlack);
  // a down arrow of size 4: 7, 5, 3, 1 pixels from the top
  DrawArrow(S.Canvas, TRect(0, 0, 20, 20), adDown, 4, false, 1, clBlack);
  // 7 by 4 pixels centred in 20 by 20: left (20 - 7) / 2 = 6, top (20 - 4) / 2 = 8.
  EXPECT_EQ(S.BoxOf(), TRect(6, 8, 13, 12));
  EXPECT_EQ(S.RowInk(8), 7);
  EXPECT_EQ(S.RowInk(9), 5);
  EXPECT_EQ(S.RowInk(11), 1);
  EXPECT_EQ(S.At(9, 11), Black);  // the tip in the middle

  S.Clear();
  DrawArrow(S.Canvas, TRect(0, 0, 20, 20), adUp, 4, true, 1, clBlack);
  // The pressed flag moves the same box from (6, 8) to (7, 9).
  EXPECT_EQ(S.BoxOf(), TRect(7, 9, 14, 13));
  // An up arrow has its tip in the first row and its base of 7 in the last.
  EXPECT_EQ(S.RowInk(9), 1);
  EXPECT_EQ(S.RowInk(12), 7);

  // two right arrows of size 4 take 8 x 7, side by side
  S.Clear();
  DrawArrow(S.Canvas, TRect(0, 0, 20, 20), adRight, 4, false, 2, clBlack);
  // Each arrow is 4 wide and 7 high, so the pair starts at (20 - 8) / 2 = 6 and (20 - 7) / 2 = 6.
  EXPECT_EQ(S.BoxOf(), TRect(6, 6, 14, 13));
  EXPECT_EQ(S.At(6, 6), Black);    // first arrow's base column
  EXPECT_EQ(S.At(9, 9), Black);    // its tip
  // Just above the tip, where the last column of the first arrow is already empty.
  EXPECT_NE(S.At(9, 8), Black);
  EXPECT_EQ(S.At(10, 6), Black);   // second arrow's base

  // what does not fit draws nothing
  for (TRect R : {TRect(0, 0, 6, 20), TRect(0, 0, 20, 3), TRect(5, 5, 0, 0)}) {
    // The arrow needs 7 by 4: the first rectangle is 6 wide, the second 3 high and the third is
    // inside out.
    S.Clear();
    DrawArrow(S.Canvas, R, adDown, 4, false, 1, clBlack);
    EXPECT_TRUE(S.Blank()) << R.Left << "," << R.Top << "," << R.Right << "," << R.Bottom;
  }
  S.Clear();
  DrawArrow(S.Canvas, TRect(0, 0, 20, 20), adDown, 0, false, 1, clBlack);
  // A negative size must be treated like 0, not turned into an arrow.
  DrawArrow(S.Canvas, TRect(0, 0, 20, 20), adDown, -3, false, 1, clBlack);
  EXPECT_TRUE(S.Blank());
}

TEST_F(EditPaint, PolylinesIncludeTheLastPoint) {
  TSurface S(10, 10);
  DrawPolyline(S.Canvas, {{1, 1}, {1, 5}, {6, 5}}, true, clBlack);
  EXPECT_EQ(S.BoxOf(), TRect(1, 1, 7, 6));
  // Five pixels down (y 1 to 5) and five to the right (x 2 to 6). The corner counts once, and the
  // end point (6, 5) is among them.
  EXPECT_EQ(S.Count(Rgb(clBlack)), 5 + 5);
}

// Sets what the tests vary and leaves the other fields at their defaults. The default bounds of 17
// by 17 put the last row and column at 16.
TqcEditButtonPaintInfo Button(TqcEditButtonKind Kind, TqcEditButtonStyle Style, TqcEditButtonState State,
                              TRect Bounds = TRect(0, 0, 17, 17)) {
  TqcEditButtonPaintInfo B;
  B.Bounds = Bounds;
  B.Kind = Kind;
  B.Style = Style;
  B.State = State;
  return B;
}

TEST_F(EditPaint, EllipsisDotsAreTwoPixelsOrOneOnANarrowButton) {
  TSurface S(30, 20);
  DrawEditButton(S.Canvas, Button(bkEllipsis, btsDefault, ebstNormal, TRect(0, 0, 20, 16)));
  const COLORREF Text = Rgb(clBtnText);
  TRect Dots = S.BoxOf(Text, false);
  // Three dots of 2 pixels with two gaps of 2 make 10.
  EXPECT_EQ(Dots.Right - Dots.Left, 3 * 2 + 4);
  EXPECT_EQ(Dots.Bottom - Dots.Top, 2);
  EXPECT_EQ(S.Count(Text), 3 * 4);

  S.Clear();
  DrawEditButton(S.Canvas, Button(bkEllipsis, btsDefault, ebstNormal, TRect(0, 0, 9, 16)));
  EXPECT_EQ(S.Count(Text), 3);
  // Three dots of 1 pixel with two gaps of 2 make 7.
  EXPECT_EQ(S.BoxOf(Text, false).Right - S.BoxOf(Text, false).Left, 7);

  // pressed: one pixel right and down; disabled: engraved
  S.Clear();
  DrawEditButton(S.Canvas, Button(bkEllipsis, btsDefault, ebstPressed, TRect(0, 0, 20, 16)));
  EXPECT_EQ(S.BoxOf(Text, false).Left, Dots.Left + 1);
  EXPECT_EQ(S.BoxOf(Text, false).Top, Dots.Top + 1);
  S.Clear();
  DrawEditButton(S.Canvas, Button(bkEllipsis, btsDefault, ebstDisabled, TRect(0, 0, 20, 16)));
  EXPECT_EQ(S.Count(Text), 0);
  // All twelve shadow pixels must remain, so the highlight may not cover any of them. The exact
  // count also rules out a frame in the shadow colour.
  EXPECT_EQ(S.Count(Rgb(clBtnShadow)), 3 * 4);
  EXPECT_GT(S.Count(Rgb(clBtnHighlight)), 0);

  // too small for dots: the face only
  S.Clear();
  DrawEditButton(S.Canvas, Button(bkEllipsis, btsDefault, ebstNormal, TRect(0, 0, 6, 16)));
  // Even the small dots need 7 pixels and the button has 6.
  EXPECT_EQ(S.Count(Text), 0);
}

TEST_F(EditPaint, ButtonFramesFollowTheirStyleAndState) {
  const COLORREF Face = Rgb(clBtnFace), Shadow = Rgb(clBtnShadow), Light = Rgb(cl3DLight),
                 Dark = Rgb(cl3DDkShadow), High = Rgb(clBtnHighlight), Text = Rgb(clBtnText),
                 Select = Rgb(clHighlight);
  struct TCase {
    const char* What;
    TqcEditButtonStyle Style;
    TqcEditButtonState State;
    // The points are chosen by place: (0, 0) and (16, 16) lie on the outer frame, (1, 1) and (15,
    // 15) on the inner one, (0, 8) in the middle of the left edge and (3, 3) on the fill, clear of
    // the arrow.
    std::vector<std::pair<TPoint, COLORREF>> Pixels;
  };
  const TCase Cases[] = {
      {"3D raised", bts3D, ebstNormal, {{{0, 0}, Light}, {{16, 16}, Dark}, {{1, 1}, High}, {{15, 15}, Shadow}}},
      {"3D pressed", bts3D, ebstPressed, {{{0, 0}, Shadow}, {{16, 16}, Shadow}, {{1, 1}, Face}}},
      {"flat", btsFlat, ebstNormal, {{{0, 8}, Face}, {{1, 1}, High}, {{16, 16}, Shadow}}},
      {"flat pressed", btsFlat, ebstPressed, {{{1, 1}, Shadow}, {{16, 16}, High}}},
      {"hot-flat hot", btsHotFlat, ebstHot, {{{0, 8}, Shadow}, {{3, 3}, Shadow}}},
      {"hot-flat pressed", btsHotFlat, ebstPressed, {{{0, 8}, Shadow}, {{3, 3}, Text}}},
      {"ultra-flat hot", btsUltraFlat, ebstHot, {{{0, 0}, Select}, {{16, 16}, Select}, {{3, 3}, Rgb(qcGetHotTrackColor())}}},
      {"ultra-flat normal", btsUltraFlat, ebstNormal, {{{0, 0}, Rgb(clWindow)}, {{3, 3}, Face}}},
  };
  for (const TCase& C : Cases) {
    TSurface S(17, 17);
    TqcEditButtonPaintInfo B = Button(bkDown, C.Style, C.State);
    // The normal ultra-flat button draws its frame in this colour, which is what the last case
    // looks for.
    B.BackgroundColor = clWindow;
    DrawEditButton(S.Canvas, B);
    for (auto [P, Want] : C.Pixels) EXPECT_EQ(S.At(P.X, P.Y), Want) << C.What << " at " << P.X << "," << P.Y;
  }

  // a button left of the text has its separating line at its right
  TSurface L(17, 17);
  TqcEditButtonPaintInfo LB = Button(bkDown, btsHotFlat, ebstNormal);
  LB.LeftAlignment = true;
  DrawEditButton(L.Canvas, LB);
  // The line moves to the last column, and the left edge shows the plain face instead.
  EXPECT_EQ(L.At(16, 8), Shadow);
  EXPECT_EQ(L.At(0, 8), Face);

  // a pressed or hot simple button draws as a flat one; a normal one does not
  for (TqcEditButtonState State : {ebstPressed, ebstHot, ebstNormal}) {
    TSurface Simple(17, 17), Flat(17, 17);
    DrawEditButton(Simple.Canvas, Button(bkDown, btsSimple, State));
    DrawEditButton(Flat.Canvas, Button(bkDown, btsFlat, State));
    // Compares the two pictures pixel by pixel; for pressed and hot not one may differ.
    int Differ = 0;
    for (int Y = 0; Y < 17; ++Y)
      for (int X = 0; X < 17; ++X) Differ += Simple.At(X, Y) != Flat.At(X, Y);
    EXPECT_EQ(Differ > 0, State == ebstNormal) << State;
  }

  // the arrow of a down button: engraved when disabled, white on hot-flat
  TSurface S(17, 17);
  DrawEditButton(S.Canvas, Button(bkDown, bts3D, ebstDisabled));
  EXPECT_EQ(S.Count(Text), 0);
  // The engraved arrow is looked for by its shadow, as the text colour must be absent.
  EXPECT_GT(S.Count(Shadow), 0);
  S.Clear();
  DrawEditButton(S.Canvas, Button(bkDown, btsHotFlat, ebstPressed));
  EXPECT_GT(S.Count(Rgb(clWindow)), 0);

  // a transparent hot-flat button shows the editor's colour but while pressed,
  // its arrow dark enough to be seen on it
  struct TTransparentCase {
    TqcEditButtonState State;
    // Fill is read at (3, 3), away from the arrow. Arrow just has to occur somewhere on the
    // button.
    COLORREF Fill, Arrow;
  };
  const TTransparentCase TransparentCases[] = {{ebstNormal, Rgb(clYellow), Text},
                                               {ebstHot, Rgb(clYellow), Shadow},
                                               {ebstPressed, Text, Rgb(clWindow)}};
  for (const TTransparentCase& C : TransparentCases) {
    TSurface H(17, 17);
    TqcEditButtonPaintInfo HB = Button(bkDown, btsHotFlat, C.State);
    HB.Transparent = true;
    HB.BackgroundColor = clYellow;
    DrawEditButton(H.Canvas, HB);
    EXPECT_EQ(H.At(3, 3), C.Fill) << C.State;
    EXPECT_GT(H.Count(C.Arrow), 0) << C.State;
  }

  // a transparent button takes the editor's colour unless disabled
  TqcEditButtonPaintInfo T = Button(bkDown, btsDefault, ebstNormal);
  T.Transparent = true;
  T.BackgroundColor = clYellow;
  // Asks for the colour without drawing. The result is compared as a TColor, before system colours
  // are resolved.
  EXPECT_EQ(GetEditButtonColor(T), TColor(clYellow));
  T.State = ebstDisabled;
  EXPECT_EQ(GetEditButtonColor(T), TColor(clBtnFace));

  // a button too small for its frame or content draws within its bounds only
  for (TqcEditButtonStyle Style : {bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat}) {
    TSurface Tiny(10, 10);
    // A button of 2 by 2 pixels, smaller than a double frame.
    DrawEditButton(Tiny.Canvas, Button(bkDown, Style, ebstNormal, TRect(4, 4, 6, 6)));
    TRect Box = Tiny.BoxOf();
    // Holds for an empty drawing too: BoxOf then returns left 10 and right 0.
    EXPECT_GE(Box.Left, 4) << Style;
    EXPECT_LE(Box.Right, 6) << Style;
    Tiny.Clear();
    // The bounds are inside out here, and nothing at all may be drawn.
    DrawEditButton(Tiny.Canvas, Button(bkEllipsis, Style, ebstHot, TRect(6, 6, 4, 4)));
    EXPECT_TRUE(Tiny.Blank()) << Style;
  }
}

// A spin editor of Count buttons laid out in Position, each Size wide.
TqcEditPaintInfo Spin(TqcSpinEditButtonsPosition Position, int Count, TqcEditButtonState State = ebstNormal) {
  TqcEditPaintInfo V;
  V.Bounds = TRect(0, 0, 100, 20);
  // The left side, 2, matters to the ultra-flat frames: a button that starts there is drawn
  // differently.
  V.InnerRect = TRect(2, 2, 98, 18);
  V.BackgroundColor = clWindow;
  V.Position = Position;
  V.ArrowSize = GetArrowSize({14, 14}, adUp);
  for (int I = 0; I < Count; ++I) {
    TqcEditButtonPaintInfo B;
    // Buttons stand side by side from x = 20, each 16 wide: the first covers 20 to 36, the second
    // 36 to 52. This holds for each Position, which changes the frame kinds but not these bounds.
    B.Bounds = TRect(20 + 16 * I, 2, 36 + 16 * I, 18);
    B.State = State;
    B.BackgroundColor = clWindow;
    V.Buttons.push_back(B);
  }
  return V;
}

TEST_F(EditPaint, SpinFrameKindsFollowPositionAndButtonCount) {
  struct TCase {
    TqcSpinEditButtonsPosition Position;
    int Count;
    // With two buttons the last two entries stay 0 and are not read, since the loop ends at Count.
    int HotFlat[4];
    int UltraFlat[4];
  };
  const TCase Cases[] = {
      {sbpHorzLeftRight, 2, {1, 3}, {0, 0}},
      {sbpHorzRight, 2, {3, 2}, {1, 1}},
      {sbpVert, 2, {7, 6}, {6, 1}},
      {sbpHorzLeftRight, 4, {1, 3, 0, 2}, {1, 0, 2, 1}},
      {sbpHorzRight, 4, {2, 2, 3, 2}, {1, 1, 2, 1}},
      {sbpVert, 4, {5, 4, 3, 2}, {4, 1, 2, 3}},
  };
  for (const TCase& C : Cases) {
    TqcEditPaintInfo V = Spin(C.Position, C.Count);
    for (int I = 0; I < C.Count; ++I) {
      EXPECT_EQ(GetSpinHotFlatFrameKind(V, I), C.HotFlat[I]) << C.Position << "/" << C.Count << " button " << I;
      EXPECT_EQ(GetSpinUltraFlatFrameKind(V, I), C.UltraFlat[I]) << C.Position << "/" << C.Count << " button " << I;
    }
  }
}

TEST_F(EditPaint, HotFlatSpinFramesLeaveTheirContentRectangle) {
  struct TCase {
    int Kind;
    // What is left of R. A side with a line moves in by one and an open side stays: kind 0 has no
    // right line, so right remains 20 while the other three sides shrink.
    TRect Content;
    // Lines are points that must have the frame colour, Open are points on sides without a line
    // that must stay untouched. The right side is at x = 19 because 20 is exclusive.
    std::vector<TPoint> Lines, Open;
  };
  // R = (10, 10, 20, 20)
  const TCase Cases[] = {
      {0, TRect(11, 11, 20, 19), {{10, 15}, {15, 10}, {15, 19}}, {{19, 15}}},
      {1, TRect(11, 11, 19, 19), {{10, 15}, {19, 15}, {15, 10}, {15, 19}}, {}},
      {2, TRect(10, 11, 19, 19), {{19, 15}, {15, 10}, {15, 19}}, {{10, 15}}},
      {5, TRect(10, 10, 19, 19), {{19, 15}, {15, 19}}, {{10, 15}, {15, 10}}},
      {7, TRect(11, 10, 19, 19), {{10, 15}, {19, 15}, {15, 19}}, {{15, 10}}},
  };
  for (const TCase& C : Cases) {
    TSurface S(30, 30);
    TRect R(10, 10, 20, 20);
    // R goes in as the button's rectangle and comes back as its content.
    DrawSpinHotFlatButtonFrame(S.Canvas, C.Kind, R);
    EXPECT_EQ(R, C.Content) << C.Kind;
    for (TPoint P : C.Lines) EXPECT_EQ(S.At(P.X, P.Y), Rgb(clBtnShadow)) << C.Kind << " at " << P.X << "," << P.Y;
    for (TPoint P : C.Open) EXPECT_EQ(S.At(P.X, P.Y), kSentinel) << C.Kind << " at " << P.X << "," << P.Y;
  }
}

TEST_F(EditPaint, UltraFlatSpinButtonsShowTheFrameOfTheirKindOnlyWhenActiveAndStandalone) {
  const COLORREF High = Rgb(clHighlight);
  // the pressed decrease button of two side by side: right edge highlighted,
  // the other edges in the fill colour
  TqcEditPaintInfo V = Spin(sbpHorzLeftRight, 2);
  V.Buttons[0].State = ebstPressed;
  TSurface S(100, 20);
  DrawSpinUltraFlatButton(S.Canvas, V, 0);
  const COLORREF Fill = Rgb(qcGetPressedColor());
  // The first button covers (20, 2) to (36, 18), so its edges are at x = 20 and 35 and at y = 2
  // and 17.
  EXPECT_EQ(S.At(35, 10), High);  // right edge
  EXPECT_EQ(S.At(20, 10), Fill);  // left edge
  EXPECT_EQ(S.At(27, 2), Fill);   // top
  EXPECT_EQ(S.At(27, 17), Fill);  // bottom

  // hot in place: a plain highlighted frame
  V.Buttons[0].State = ebstHot;
  // In place, the kind no longer matters: all four edges are highlighted, where the standalone
  // button had just the right one.
  V.Buttons[0].IsInplace = true;
  S.Clear();
  DrawSpinUltraFlatButton(S.Canvas, V, 0);
  for (TPoint P : {TPoint(20, 10), TPoint(35, 10), TPoint(27, 2), TPoint(27, 17)}) EXPECT_EQ(S.At(P.X, P.Y), High);

  // normal: a frame in the editor's colour, none when the editor is transparent
  V.Buttons[0].State = ebstNormal;
  S.Clear();
  DrawSpinUltraFlatButton(S.Canvas, V, 0);
  EXPECT_EQ(S.At(20, 10), Rgb(clWindow));
  // Set on the editor, not on the button: it is the editor's flag that suppresses the frame.
  V.Transparent = true;
  S.Clear();
  DrawSpinUltraFlatButton(S.Canvas, V, 0);
  EXPECT_EQ(S.At(20, 10), kSentinel);

  // kind 1 on the inner left edge draws as kind 0
  TqcEditPaintInfo W = Spin(sbpHorzRight, 2, ebstHot);
  // By position and count this button has kind 1. Moved to x = 2 it touches the left side of
  // InnerRect, so its left edge shows the fill and its right edge the highlight, as for kind 0.
  W.Buttons[0].Bounds = TRect(2, 2, 18, 18);
  S.Clear();
  DrawSpinUltraFlatButton(S.Canvas, W, 0);
  EXPECT_EQ(S.At(2, 10), Rgb(qcGetHotTrackColor()));
  EXPECT_EQ(S.At(17, 10), High);
}

TEST_F(EditPaint, HotFlatSpinButtonsFillAndEngraveByState) {
  TqcEditPaintInfo V = Spin(sbpVert, 2, ebstDisabled);
  // Transparent with a colour of its own, to show that the disabled state wins over both.
  V.Buttons[0].Transparent = true;
  V.Buttons[0].BackgroundColor = clYellow;
  TSurface S(100, 20);
  DrawSpinHotFlatButton(S.Canvas, V, 0);
  EXPECT_EQ(S.Count(Rgb(clYellow)), 0);  // disabled: the face, transparent or not
  EXPECT_GT(S.Count(Rgb(clBtnFace)), 0);
  EXPECT_GT(S.Count(Rgb(clBtnHighlight)), 0);  // engraved arrow
  EXPECT_EQ(S.Count(Rgb(clBtnText)), 0);

  V.Buttons[0].State = ebstPressed;
  V.Buttons[0].Transparent = false;
  S.Clear();
  DrawSpinHotFlatButton(S.Canvas, V, 0);
  // The limit is meant to be more than an outline or arrow alone would give: the button has 16 by
  // 16 pixels.
  EXPECT_GT(S.Count(Rgb(clBtnText)), 40);       // the pressed fill
  EXPECT_GT(S.Count(Rgb(clBtnHighlight)), 0);   // the arrow on it

  // the large buttons show two arrows side by side
  TqcEditPaintInfo F = Spin(sbpVert, 4);
  S.Clear();
  DrawSpinButtonContent(S.Canvas, F, 3, clBtnFace, clBlack, F.Buttons[3].Bounds);
  TRect Ink = S.BoxOf(Rgb(clBlack), false);
  // The arrows lie on their side, so each is as wide as the up arrow is high, and two of them fit
  // without a gap.
  EXPECT_EQ(Ink.Right - Ink.Left, 2 * F.ArrowSize.cy);
  // a button index out of range draws nothing
  S.Clear();
  // Four buttons have the indexes 0 to 3, so 4 is just past the end; the next line tries -1.
  DrawSpinButtonContent(S.Canvas, F, 4, clBtnFace, clBlack, TRect(0, 0, 20, 20));
  DrawSpinButtonBorder(S.Canvas, F, -1, bts3D, TRect(0, 0, 20, 20));
  EXPECT_TRUE(S.Blank());
}

TEST_F(EditPaint, SpinSeparatorOnlyWithThemedButtonsAwayFromTheSides) {
  TqcEditPaintInfo V = Spin(sbpHorzRight, 2);
  V.SeparatorFrom = TPoint(36, 2);
  V.SeparatorTo = TPoint(36, 17);
  V.BackgroundColor = clYellow;
  TSurface S(100, 20);
  DrawSpinEditSeparator(S.Canvas, V);
  EXPECT_TRUE(S.Blank());  // no themed part
  // One themed button is enough for the line to appear.
  V.Buttons[0].ThemedPart = 4;
  DrawSpinEditSeparator(S.Canvas, V);
  // Both end points are drawn: y from 2 to 17 gives an exclusive bottom of 18.
  EXPECT_EQ(S.BoxOf(), TRect(36, 2, 37, 18));
  V.Position = sbpHorzLeftRight;
  S.Clear();
  DrawSpinEditSeparator(S.Canvas, V);
  EXPECT_TRUE(S.Blank());
}

TEST_F(EditPaint, PopupFramesTakeTheWidthsOfTheirStyle) {
  struct TCase {
    TqcEditPopupBorderStyle Style;
    bool Native;
    // Border is the width without the client edge; ClientEdge is added to it when the edge is
    // asked for.
    int Border, ClientEdge;
  };
  const TCase Cases[] = {
      {epbsDefault, false, 0, 0}, {epbsSingle, false, 1, 2}, {epbsFrame3D, false, 4, 2}, {epbsFlat, false, 2, 1},
      {epbsFlat, true, 1, 2},     {epbsDefault, true, 0, 2},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(GetPopupBorderWidth(C.Style, C.Native), C.Border) << C.Style << " " << C.Native;
    EXPECT_EQ(GetPopupClientEdgeWidth(C.Style, C.Native), C.ClientEdge) << C.Style << " " << C.Native;
    for (bool Edge : {false, true}) {
      TSurface S(30, 30);
      TRect R(0, 0, 30, 30);
      DrawPopupBorder(S.Canvas, R, C.Style, Edge, C.Native);
      // For the 3D frame with its edge this is 4 + 2 = 6, which leaves (6, 6, 24, 24) of the 30 by
      // 30 rectangle.
      const int W = C.Border + (Edge ? C.ClientEdge : 0);
      EXPECT_EQ(R, TRect(W, W, 30 - W, 30 - W)) << C.Style << " " << C.Native << " " << Edge;
      if (W > 0) {
        EXPECT_EQ(S.At(W, W), kSentinel);  // the inside stays
      }
    }
  }
  // the 3D frame: two raised edges, the inactive border, the face
  TSurface S(30, 30);
  TRect R(0, 0, 30, 30);
  DrawPopupBorder(S.Canvas, R, epbsFrame3D, false, false);
  // The four rings are read from the outside in at x = 0, 1, 2 and 3. The raised ones are also
  // read at 29 and 28, where their dark sides are.
  EXPECT_EQ(S.At(0, 10), Rgb(cl3DLight));
  EXPECT_EQ(S.At(29, 10), Rgb(cl3DDkShadow));
  EXPECT_EQ(S.At(1, 10), Rgb(clBtnHighlight));
  EXPECT_EQ(S.At(28, 10), Rgb(clBtnShadow));
  EXPECT_EQ(S.At(2, 10), Rgb(clInactiveBorder));
  EXPECT_EQ(S.At(10, 27), Rgb(clInactiveBorder));
  EXPECT_EQ(S.At(3, 10), Rgb(clBtnFace));
  // a rectangle smaller than the frame stops at nothing left
  TSurface T(4, 4);
  // Six pixels from each side of a 2 by 2 rectangle would cross over, so the sides have to stop
  // where they meet.
  TRect Small(1, 1, 3, 3);
  DrawPopupBorder(T.Canvas, Small, epbsFrame3D, true, false);
  EXPECT_GE(Small.Right, Small.Left);
  EXPECT_GE(Small.Bottom, Small.Top);
}

// ---------------------------------------------------------------- regions

class EditPaintRegions : public EditPaint {
protected:
  void SetUp() override {
    EditPaint::SetUp();
    Application();
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    // The position counts: the popup test places its window relative to screen (100, 300).
    Form->SetBounds(100, 300, 300, 100);
    Form->Show();
  }
  void TearDown() override {
    // The form goes before the theme is reset by the base class.
    delete Form;
    EditPaint::TearDown();
  }
  TForm* Form = nullptr;
};

TEST_F(EditPaintRegions, APopupAboveItsOwnerKeepsTheOwnerOutOfItsShadow) {
  TqcPopupWindow Popup(nullptr);
  Popup.OwnerControl = Form;
  Popup.OwnerBounds = TRect(20, 0, 120, 20);  // the owner's client, at screen (120, 300)
  // Covers the screen from (110, 200) to (310, 300), so its bottom touches the top of the owner's
  // bounds.
  Popup.SetBounds(110, 200, 200, 100);
  // A window region belongs to a handle, so one must exist first.
  Popup.HandleNeeded();
  TqcPopupPaintInfo Info;
  Info.Shadow = true;
  // Tells whether a point is in the window's region. GetWindowRgn copies into a region made for
  // this call, which is freed again. Without a region the answer is false, so the checks for true
  // are what prove that there is one.
  auto In = [&](int X, int Y) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    bool Has = GetWindowRgn(Popup.Handle(), R) != RGN_ERROR;
    bool Inside = Has && PtInRegion(R, X, Y);
    DeleteObject(R);
    return Inside;
  };
  // opened below: nothing excluded
  Info.GripCorner = 3;
  UpdatePopupWindowRegion(&Popup, Info);
  EXPECT_TRUE(In(0, 0));
  EXPECT_TRUE(In(196, 96));   // shadow
  EXPECT_FALSE(In(198, 1));   // beside the shadow's offset
  EXPECT_TRUE(In(50, 98));
  // opened above: the owner's span of the bottom band goes (popup x 10 .. 107)
  Info.GripCorner = 1;
  UpdatePopupWindowRegion(&Popup, Info);
  // The owner starts at screen x = 120, popup x = 10. The band is the shadow's 3 rows, y = 97 to
  // 99, which is why row 96 stays in.
  EXPECT_FALSE(In(50, 98));
  EXPECT_FALSE(In(10, 97));
  EXPECT_TRUE(In(107, 98));
  EXPECT_TRUE(In(50, 96));
  // native style: no region
  Info.NativeStyle = true;
  UpdatePopupWindowRegion(&Popup, Info);
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  // RGN_ERROR stands for a window without a region: the earlier one has been taken off.
  EXPECT_EQ(GetWindowRgn(Popup.Handle(), R), RGN_ERROR);
  DeleteObject(R);
}

TEST_F(EditPaintRegions, AnEditorsRegionIsItsBorderWithTheShadowUnlessThemed) {
  TqcEditPaintInfo V;
  V.Bounds = TRect(0, 0, 300, 100);
  V.BorderExtentRect = TRect(2, 3, 297, 98);
  V.BorderStyle = ebsSingle;
  // Without the top edge the region keeps the top of BorderExtentRect, 3, while the other sides
  // grow by one.
  V.Edges = qcAllBorders & ~qcBorderBit(bTop);
  V.Shadow = true;
  UpdateEditWindowRegion(V, Form);
  // Only a receiver for GetWindowRgn; it is used for both queries and freed at the end.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Form->Handle(), R), RGN_ERROR);
  // (1, 3, 298, 99) widened at the left, right and bottom, and moved 3 for the shadow
  EXPECT_TRUE(PtInRegion(R, 1, 3));
  EXPECT_FALSE(PtInRegion(R, 0, 3));
  EXPECT_FALSE(PtInRegion(R, 1, 2));
  EXPECT_TRUE(PtInRegion(R, 297, 98));
  EXPECT_TRUE(PtInRegion(R, 299, 50));   // shadow
  // The shadow is the border moved by 3, (4, 6, 301, 102). Row 5 is above it, and x = 299 is right
  // of the border itself.
  EXPECT_FALSE(PtInRegion(R, 299, 5));
  V.NativeStyle = true;
  UpdateEditWindowRegion(V, Form);
  EXPECT_EQ(GetWindowRgn(Form->Handle(), R), RGN_ERROR);
  DeleteObject(R);
}

// ---------------------------------------------------------------- looked at

TEST_F(EditPaint, SheetOfTheRoutinesInEveryLook) {
  const TqcEditButtonStyle Styles[] = {bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat};
  const TqcEditButtonState States[] = {ebstNormal, ebstHot, ebstPressed, ebstDisabled};
  const TqcEditButtonKind Kinds[] = {bkDown, bkEllipsis};
  // Five styles in columns of 90 pixels. The height leaves room for the last popup frame, which
  // ends at 210 + 64 + 28 = 302.
  TSurface S(5 * 90 + 10, 310);
  // Replaces the sentinel colour, as this picture is for looking at and not for counting pixels.
  S.Canvas.FillRect(TRect(0, 0, S.Bitmap.Width(), S.Bitmap.Height()), clWindow);
  for (int St = 0; St < 5; ++St)
    for (int I = 0; I < 4; ++I)
      for (int K = 0; K < 2; ++K) {
        TqcEditButtonPaintInfo B = Button(Kinds[K], Styles[St], States[I]);
        // Styles go across, states go down and the two kinds stand next to each other: style 1,
        // state 2, kind 1 starts at (115, 53).
        B.Bounds = TRect(5 + St * 90 + K * 20, 5 + I * 24, 5 + St * 90 + K * 20 + 17, 5 + I * 24 + 20);
        DrawEditButton(S.Canvas, B);
      }
  // spin buttons: each style, vertical and side by side, a hot and a pressed one
  for (int St = 0; St < 5; ++St)
    for (int P = 0; P < 3; ++P) {
      TqcEditPaintInfo V = Spin(TqcSpinEditButtonsPosition(P), 4);
      const int X0 = 5 + St * 90, Y0 = 110 + P * 22;
      V.InnerRect = TRect(X0, Y0, X0 + 84, Y0 + 18);
      // Replaces the bounds from Spin, which are the same for each call, so that the groups don't
      // fall on top of each other.
      for (int I = 0; I < 4; ++I) V.Buttons[size_t(I)].Bounds = TRect(X0 + I * 20, Y0, X0 + I * 20 + 18, Y0 + 18);
      // The first button stays normal, so each group of four shows all four states.
      V.Buttons[1].State = ebstHot;
      V.Buttons[2].State = ebstPressed;
      V.Buttons[3].State = ebstDisabled;
      for (int I = 0; I < 4; ++I) DrawSpinButtonBorder(S.Canvas, V, I, Styles[St], V.Buttons[size_t(I)].Bounds);
    }
  // the native look: themed buttons and spin parts in each state
  for (int I = 0; I < 4; ++I) {
    const int X0 = 5 + I * 90, Y0 = 180;
    for (int K = 0; K < 2; ++K) {
      TqcEditButtonPaintInfo B = Button(Kinds[K], btsDefault, States[I]);
      B.Bounds = TRect(X0 + K * 20, Y0, X0 + K * 20 + 17, Y0 + 20);
      B.ThemedPart = 1;
      B.ThemedState = I == 0 ? 1 : I == 1 ? 2 : I == 2 ? 3 : 4;
      DrawEditButton(S.Canvas, B);
    }
    TqcEditPaintInfo V = Spin(sbpVert, 2);
    // The first button takes the lower half and the second the upper half of one 20 pixel column,
    // and their themed parts are 2 and 1 to match.
    V.Buttons[0].Bounds = TRect(X0 + 45, Y0 + 10, X0 + 62, Y0 + 20);
    V.Buttons[1].Bounds = TRect(X0 + 45, Y0, X0 + 62, Y0 + 10);
    for (int N = 0; N < 2; ++N) {
      V.Buttons[size_t(N)].ThemedPart = N == 0 ? 2 : 1;
      V.Buttons[size_t(N)].ThemedState = I + 1;
      DrawSpinButtonBorder(S.Canvas, V, N, btsDefault, V.Buttons[size_t(N)].Bounds);
    }
  }
  // popup frames: each border style, without and with the client edge, then native
  const TqcEditPopupBorderStyle PopupStyles[] = {epbsDefault, epbsSingle, epbsFrame3D, epbsFlat};
  for (int P = 0; P < 4; ++P)
    for (int E = 0; E < 3; ++E) {
      // Columns are 110 apart and rows 32, which leaves gaps between frames of 100 by 28.
      TRect R = Bounds(5 + P * 110, 210 + E * 32, 100, 28);
      S.Canvas.FillRect(R, clBtnFace);
      // A copy, because DrawPopupBorder shrinks the rectangle it is given. Filling what is left
      // makes the frame's width visible.
      TRect Inner = R;
      // Row 0 is without the client edge, row 1 with it, and row 2 has it in native style.
      DrawPopupBorder(S.Canvas, Inner, PopupStyles[P], E > 0, E == 2);
      S.Canvas.FillRect(Inner, clWindow);
    }
  const String ADir = PictureDir("QM_EDIT_PNG_DIR");
  // The file name is added straight to ADir, so the directory has to end in a separator.
  EXPECT_TRUE(SaveBitmapImage(S.Bitmap.Handle(), ADir + "editpaint_sheet.png"));
  const int W = S.Bitmap.Width(), H = S.Bitmap.Height(), Z = 3;
  TBitmap Zoom(W * Z, H * Z);
  for (int Y = 0; Y < H * Z; ++Y) {
    // Whole-number division repeats each source row and column three times: rows 0, 1 and 2 all
    // read row 0. Pixels are copied as 32-bit values and keep sharp edges.
    auto* Src = static_cast<const uint32_t*>(S.Bitmap.ScanLine(Y / Z));
    auto* Dst = static_cast<uint32_t*>(Zoom.ScanLine(Y));
    for (int X = 0; X < W * Z; ++X) Dst[X] = Src[X / Z];
  }
  EXPECT_TRUE(SaveBitmapImage(Zoom.Handle(), ADir + "editpaint_sheet_x3.png"));
}

}  // namespace
