// The text editors' painting and measuring routines: border extents, content
// offsets, the mouse-over rectangle, text sizes and draw flags, the painting of
// a text editor read back pixel by pixel, images over a background, and a
// huge text that must paint in the time of what is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEditPaintUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// Surfaces start out filled with this colour, so a pixel that still has it was never painted. It
// differs from the red, yellow, lime, blue and fuchsia the image test uses.
constexpr COLORREF kTextSentinel = 0x00123456;

// A view info of a text editor: the editor's fields and the text's.
class TTextViewInfo : public TqcCustomEditViewInfo, public TqcTextEditPaintInfo {
public:
  // One object serves as both arguments: the first carries the editor's state and rectangles, the
  // second the text, its rectangle and flags. The huge-text test passes its view info twice to
  // CalculateTextEditDrawFlags for the same reason.
  void Paint(TqcCanvas& ACanvas) override { DrawTextEdit(ACanvas, *this, *this); }
};

// Bitmap is declared before Canvas because Canvas is built on the bitmap's own canvas. Members are
// destroyed in reverse, so the wrapper goes first.
struct TTextSurface {
  TBitmap Bitmap;
  TqcCanvas Canvas;
  TTextSurface(int W, int H) : Bitmap(W, H), Canvas(&Bitmap.Canvas()) {
    HBRUSH B = CreateSolidBrush(kTextSentinel);
    FillRect(Bitmap.Canvas().Handle(), TRect(0, 0, W, H), B);
    DeleteObject(B);
  }
  // Returns a plain COLORREF, so symbolic colours such as clWindow have to pass through ColorToRGB
  // before they are compared with it.
  COLORREF At(int X, int Y) { return GetPixel(Bitmap.Canvas().Handle(), X, Y); }
  // Right and Bottom are exclusive, and an empty or inverted rectangle counts 0. The match is
  // exact, which works for text because the set-up turns antialiasing off: blended glyph edges
  // would not be counted.
  int Count(const TRect& R, COLORREF C) {
    int N = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) N += At(X, Y) == C;
    return N;
  }
};

class EditPaintText : public ::testing::Test {
protected:
  // Theme and antialiasing settings are global, so they are put back before each test. Properties
  // and Style need no reset, as the test framework builds a new fixture object for each test.
  void SetUp() override {
    EditPaintSetUp();
  }
  // A style and properties; the view data is made on demand for in-place or not.
  TqcCustomEditProperties Properties;
  TqcEditStyle Style{nullptr, false};
  // The caller owns the result. It is made from the address of Style, and being a local of the
  // test body it is destroyed before the fixture's members are.
  std::unique_ptr<TqcCustomEditViewData> ViewData(bool AInplace) {
    return std::unique_ptr<TqcCustomEditViewData>(Properties.CreateViewData(&Style, AInplace));
  }
};

TEST_F(EditPaintText, BorderExtentsOffsetsAndShadowByStyle) {
  struct TCase {
    const char* Name;
    bool Inplace, Native, HotTrack, TransparentBorder, Shadow;
    TqcContainerBorderStyle Border;
    TRect Extent;
    bool HasShadow;
    int VerticalOffset;
  };
  // Extents read left, top, right, bottom. Hot tracking widens a single border from 1 to 2, and a
  // transparent border takes 2 even with cbsNone. The shadow adds 3 on the right and bottom only:
  // a 3D border of 2 becomes {2, 2, 5, 5}.
  const TCase Cases[] = {
      {"hot tracking", false, false, true, false, false, cbsSingle, {2, 2, 2, 2}, false, 4},
      {"transparent border", false, false, false, true, false, cbsNone, {2, 2, 2, 2}, false, 4},
      {"plain none", false, false, false, false, false, cbsNone, {0, 0, 0, 0}, false, 4},
      {"plain single", false, false, false, false, false, cbsSingle, {1, 1, 1, 1}, false, 4},
      {"plain 3D", false, false, false, false, false, cbs3D, {2, 2, 2, 2}, false, 4},
      {"plain ultra-flat", false, false, false, false, false, cbsUltraFlat, {1, 1, 1, 1}, false, 4},
      {"shadow", false, false, false, false, true, cbs3D, {2, 2, 5, 5}, true, 4},
      {"native drops the shadow", false, true, false, false, true, cbs3D, {2, 2, 2, 2}, false, 4},
      {"in place", true, false, true, true, true, cbs3D, {0, 0, 0, 0}, false, 2},
      {"in place native", true, true, true, true, true, cbs3D, {0, 0, 0, 0}, false, 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Style is shared by the rows, so each pass sets all five properties. A property left out
    // would keep the value of the row before.
    Style.LookAndFeel()->SetNativeStyle(C.Native);
    Style.SetHotTrack(C.HotTrack);
    Style.SetTransparentBorder(C.TransparentBorder);
    Style.SetShadow(C.Shadow);
    Style.SetBorderStyle(C.Border);
    auto AData = ViewData(C.Inplace);
    EXPECT_EQ(GetEditBorderExtent(*AData), C.Extent);
    EXPECT_EQ(HasEditShadow(*AData), C.HasShadow);
    // The horizontal offset is 3 in all the rows; only the vertical one depends on being in place
    // and native.
    EXPECT_EQ(GetTextEditContentOffsets(*AData).cx, 3);
    EXPECT_EQ(GetTextEditContentOffsets(*AData).cy, C.VerticalOffset);
  }
  // In place the extent is the one the view data holds.
  auto AInplace = ViewData(true);
  // Four different values, so that swapped sides would show. The 3D border and shadow left in
  // Style by the last row must not be added to them.
  AInplace->ContentExtent = TRect(1, 2, 3, 4);
  EXPECT_EQ(GetEditBorderExtent(*AInplace), TRect(1, 2, 3, 4));
}

TEST_F(EditPaintText, MarginsOfTheTextArea) {
  // The base is {1, 1, 1, 3}. Right alignment makes the right margin 2, and being in place makes
  // the bottom 1. The third argument lowers the bottom to 1 when standalone and the left to 0 in
  // place.
  EXPECT_EQ(GetTextEditMargins(false, taLeftJustify), TRect(1, 1, 1, 3));
  EXPECT_EQ(GetTextEditMargins(false, taCenter), TRect(1, 1, 1, 3));
  EXPECT_EQ(GetTextEditMargins(false, taRightJustify), TRect(1, 1, 2, 3));
  EXPECT_EQ(GetTextEditMargins(true, taLeftJustify), TRect(1, 1, 1, 1));
  EXPECT_EQ(GetTextEditMargins(true, taRightJustify), TRect(1, 1, 2, 1));
  EXPECT_EQ(GetTextEditMargins(false, taLeftJustify, true), TRect(1, 1, 1, 1));
  EXPECT_EQ(GetTextEditMargins(true, taRightJustify, true), TRect(0, 1, 2, 1));
}

TEST_F(EditPaintText, HotRectFollowsTheBorderAndItsEdges) {
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  // The origin is not zero, so a result that forgot the cell's position would fail.
  const TRect ABounds(10, 10, 110, 31);
  struct TCase {
    const char* Name;
    bool Inplace, HotTrack;
    TqcContainerBorderStyle Border;
    TqcBorders Edges;
    TRect Hot;
  };
  // The hot rectangle is the bounds less the border extent, plus the border's own width on edges
  // that are present. For the first row the left is 10 + 2 - 1 = 11, the right 110 - 2 + 1 = 109
  // and the bottom 31 - 2 + 1 = 30. Without the right edge nothing is put back there: 110 - 2 =
  // 108.
  const TCase Cases[] = {
      // extent 2 (hot tracking), border 1 (single) put back
      {"single, all edges", false, true, cbsSingle, qcAllBorders, {11, 11, 109, 30}},
      // the extent alone where an edge is missing
      {"single, no right edge", false, true, cbsSingle, qcAllBorders & ~qcBorderBit(bRight), {11, 11, 108, 30}},
      // extent 2 and border 2 cancel out
      {"3D without hot tracking", false, false, cbs3D, qcAllBorders, {10, 10, 110, 31}},
      {"in place: the whole cell", true, true, cbs3D, qcAllBorders, {10, 10, 110, 31}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Style.SetHotTrack(C.HotTrack);
    Style.SetTransparentBorder(false);
    Style.SetBorderStyle(C.Border);
    Style.SetEdges(C.Edges);
    auto AData = ViewData(C.Inplace);
    TqcCustomEditViewInfo AViewInfo;
    // GetEditHotRect reads the view info, so Calculate has to fill it first. The point (-1, -1)
    // lies outside the bounds, which keeps the mouse off the editor.
    AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
    EXPECT_EQ(GetEditHotRect(AViewInfo, ABounds), C.Hot);
  }
}

TEST_F(EditPaintText, TextSizesNeverGoNegativeAndWrapWithinTheLimit) {
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  auto AData = ViewData(true);
  TqcEditSizeProperties ANoLimit;
  const TSize AEmpty = CalculateEditTextSize(ACanvas, *AData, "", 0, ANoLimit, false);
  // An assertion that stops the test, because this height is the unit for the row checks below.
  ASSERT_GT(AEmpty.cy, 0);  // one line high even without text
  EXPECT_EQ(AEmpty.cx, 0);
  const int ALine = AEmpty.cy;

  const TSize AOne = CalculateEditTextSize(ACanvas, *AData, "alpha beta gamma", 0, ANoLimit, false);
  EXPECT_EQ(AOne.cy, ALine);
  EXPECT_GT(AOne.cx, 0);
  // Editing styles 2 and 3 take one more pixel; the offsets come on top when asked.
  EXPECT_EQ(CalculateEditTextSize(ACanvas, *AData, "x", 2, ANoLimit, false).cy, ALine + 1);
  EXPECT_EQ(CalculateEditTextSize(ACanvas, *AData, "x", 3, ANoLimit, false).cy, ALine + 1);
  const TSize AOffsets = GetTextEditContentOffsets(*AData);
  const TSize AWith = CalculateEditTextSize(ACanvas, *AData, "alpha beta gamma", 0, ANoLimit, true);
  EXPECT_EQ(AWith.cx, AOne.cx + AOffsets.cx);
  EXPECT_EQ(AWith.cy, AOne.cy + AOffsets.cy);

  // A width limit wraps into rows no wider than the limit; a line count caps them.
  TqcEditSizeProperties ANarrow;
  // Half the width of the unwrapped text cannot hold it in one row, so at least two are needed.
  // Each word is roughly a third of the text and still fits, which lets the widest row stay within
  // the limit.
  ANarrow.MaxWidth = AOne.cx / 2;
  const TSize AWrapped = CalculateEditTextSize(ACanvas, *AData, "alpha beta gamma", 0, ANarrow, false);
  EXPECT_LE(AWrapped.cx, ANarrow.MaxWidth);
  EXPECT_GE(AWrapped.cy, 2 * ALine);
  // MaxWidth stays set, so this shows that the line count wins over the wrapping: the height falls
  // back to one row.
  ANarrow.MaxLineCount = 1;
  EXPECT_EQ(CalculateEditTextSize(ACanvas, *AData, "alpha beta gamma", 0, ANarrow, false).cy, ALine);
}

TEST_F(EditPaintText, DrawFlagsWrapAndTopAlignOnlyWhenTheTextNeedsRows) {
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  auto AData = ViewData(true);
  TqcCustomEditViewInfo AViewInfo;
  const int ADefault = qctoSingleLine | qctoCenterVert | qctoEndEllipsis;
  // Heights in the table are multiples of the measured row, so the cases do not depend on the
  // font's size.
  const int ALine = CalculateEditTextSize(ACanvas, *AData, "", 0, TqcEditSizeProperties(), false).cy;
  struct TCase {
    const char* Name;
    String Text;
    bool MultiLine;
    int Width, Height;
    int Flags;
  };
  // The same long text keeps the default flags when MultiLineText is false, even at 40 pixels.
  // With it true, single line gives way to word break and full rows only. Vertical centring is
  // dropped only when the rows exceed the height: one row's height loses it, ten rows' height
  // keeps it. The end ellipsis stays in each case.
  const TCase Cases[] = {
      {"fits one row", "short", true, 200, ALine, ADefault},
      {"single-line text view", "a long text that needs several rows", false, 40, ALine, ADefault},
      {"two rows in one row's height: wrapped and top-aligned", "a long text that needs several rows", true, 60,
       ALine, (ADefault & ~(qctoSingleLine | qctoVertAlignMask)) | qctoWordBreak | qctoFullRowsOnly},
      {"rows that fit the height keep the vertical alignment", "two words", true, 40, 10 * ALine,
       (ADefault & ~qctoSingleLine) | qctoWordBreak | qctoFullRowsOnly},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTextViewInfo AText;
    AText.Text = C.Text;
    AText.MultiLineText = C.MultiLine;
    AText.TextRect = TRect(0, 0, C.Width, C.Height);
    // Cleared first, so the flags compared below can only come from the call.
    AText.DrawTextFlags = 0;
    CalculateTextEditDrawFlags(ACanvas, *AData, AViewInfo, AText, ADefault);
    EXPECT_EQ(AText.DrawTextFlags, C.Flags);
  }
}

// A standalone text editor of 3D border, calculated for a cell of the surface.
struct TTextEditFixture {
  // The declaration order matters: the view data is made from Style and Properties, so these come
  // first and are destroyed last.
  TqcCustomEditProperties Properties;
  TqcEditStyle Style{nullptr, false};
  std::unique_ptr<TqcCustomEditViewData> Data;
  TTextViewInfo ViewInfo;
  TTextEditFixture(TqcCanvas& ACanvas, const TRect& ABounds, bool AInplace, bool AFocused) {
    Style.SetBorderStyle(cbs3D);
    Style.SetHotTrack(false);
    Style.SetTransparentBorder(false);
    Style.SetColor(clWindow);
    Data.reset(Properties.CreateViewData(&Style, AInplace));
    Data->Focused = AFocused;
    // Focused is set before this call and the text fields after it, since TextRect is derived from
    // the ClientRect that Calculate fills in.
    Data->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &ViewInfo, false);
    ViewInfo.Font = Style.Font();
    ViewInfo.TextColor = clWindowText;
    ViewInfo.Text = "Text";
    ViewInfo.TextRect = ViewInfo.ClientRect;
    // Negative amounts shrink the rectangle, here by 2 pixels on each side. That keeps the text
    // clear of the frame whose corner pixels the tests read.
    InflateRect(ViewInfo.TextRect, -2, -2);
    ViewInfo.DrawTextFlags = qctoSingleLine | qctoCenterVert;
  }
};

TEST_F(EditPaintText, TextEditorFrameSelectionTextAndFocus) {
  // Resolved to real colours once. Each block below paints on its own surface with its own
  // fixture, so no state passes from one block to the next.
  const COLORREF AWindow = ColorToRGB(clWindow), AHighlight = ColorToRGB(clHighlight);
  const COLORREF AText = ColorToRGB(clWindowText), AHighlightText = ColorToRGB(clHighlightText);
  {
    SCOPED_TRACE("standalone, not focused");
    TTextSurface S(120, 30);
    TTextEditFixture F(S.Canvas, TRect(0, 0, 120, 30), false, false);
    F.ViewInfo.Paint(S.Canvas);
    const TRect& AClient = F.ViewInfo.ClientRect;
    // the one-pixel frame in the background colour around the text area
    EXPECT_EQ(S.At(AClient.Left, AClient.Top), AWindow);
    EXPECT_EQ(S.At(AClient.Right - 1, AClient.Bottom - 1), AWindow);
    EXPECT_GT(S.Count(AClient, AText), 0);
    EXPECT_EQ(S.Count(AClient, AHighlight), 0);
  }
  {
    SCOPED_TRACE("selected cell: highlight fill, highlight text, no background");
    TTextSurface S(120, 30);
    TTextEditFixture F(S.Canvas, TRect(0, 0, 120, 30), true, false);
    F.ViewInfo.IsSelected = true;
    F.ViewInfo.Paint(S.Canvas);
    const TRect& AClient = F.ViewInfo.ClientRect;
    EXPECT_EQ(S.At(AClient.Left, AClient.Top), AHighlight);
    EXPECT_GT(S.Count(AClient, AHighlightText), 0);
    // Text in the normal colour would mean that the selection changed the fill but not the font
    // colour.
    EXPECT_EQ(S.Count(AClient, AText), 0);
  }
  {
    SCOPED_TRACE("the inner edit shows the text: none drawn");
    TTextSurface S(120, 30);
    TTextEditFixture F(S.Canvas, TRect(0, 0, 120, 30), false, true);
    F.ViewInfo.InnerEditShowsText = true;
    F.ViewInfo.Paint(S.Canvas);
    EXPECT_EQ(S.Count(F.ViewInfo.ClientRect, AText), 0);
  }
  {
    SCOPED_TRACE("transparent cell: nothing under the text");
    TTextSurface S(120, 30);
    TTextEditFixture F(S.Canvas, TRect(0, 0, 120, 30), true, false);
    F.ViewInfo.Transparent = true;
    F.ViewInfo.Paint(S.Canvas);
    // The corner still has the surface's initial colour, which shows that neither frame nor
    // background was painted, while the text itself was.
    EXPECT_EQ(S.At(F.ViewInfo.ClientRect.Left, F.ViewInfo.ClientRect.Top), kTextSentinel);
    EXPECT_GT(S.Count(F.ViewInfo.ClientRect, AText), 0);
  }
  {
    SCOPED_TRACE("focused standalone: a focus rectangle unless the editor leaves it out");
    // One view info is painted on two surfaces of equal size with only HideFocusRect changed
    // between them, so a differing pixel must belong to the focus rectangle.
    TTextSurface AFocused(120, 30), AHidden(120, 30);
    TTextEditFixture F(AFocused.Canvas, TRect(0, 0, 120, 30), false, true);
    F.ViewInfo.Paint(AFocused.Canvas);
    F.ViewInfo.HideFocusRect = true;
    F.ViewInfo.Paint(AHidden.Canvas);
    // A copy, because InflateRect changes it. The focus rectangle lies one pixel inside the client
    // area, so its top row is the one compared.
    TRect AInside = F.ViewInfo.ClientRect;
    InflateRect(AInside, -1, -1);
    // the focus rectangle's dots differ from the plain background on its edge
    int ADiffer = 0;
    for (int X = AInside.Left; X < AInside.Right; ++X) ADiffer += AFocused.At(X, AInside.Top) != AHidden.At(X, AInside.Top);
    EXPECT_GT(ADiffer, 0);
    EXPECT_EQ(AHidden.At(AInside.Left + 1, AInside.Top), AWindow);
  }
}

TEST_F(EditPaintText, AMegabyteOfTextPaintsWhatFitsAndLeavesTheFlagsBounded) {
  TTextSurface S(200, 40);
  TTextEditFixture F(S.Canvas, TRect(0, 0, 200, 40), true, false);
  String AHuge;
  // The loop below stops at the first multiple of 5 that reaches 1,048,576, which is 1,048,580
  // bytes.
  AHuge.reserve(1 << 20);
  while (AHuge.size() < (1u << 20)) AHuge += "word ";
  F.ViewInfo.Text = AHuge;
  F.ViewInfo.MultiLineText = true;
  const auto AStart = std::chrono::steady_clock::now();
  // The text needs far more than one row, so the single-line flag passed in must be gone from the
  // result.
  CalculateTextEditDrawFlags(S.Canvas, *F.Data, F.ViewInfo, F.ViewInfo, qctoSingleLine | qctoEndEllipsis);
  EXPECT_EQ(F.ViewInfo.DrawTextFlags & qctoSingleLine, 0);
  F.ViewInfo.Paint(S.Canvas);
  EXPECT_GT(S.Count(F.ViewInfo.ClientRect, ColorToRGB(clWindowText)), 0);
  // Painted again as a single row with an ellipsis, so that both the wrapped and the cut-off way
  // of drawing meet the huge text.
  F.ViewInfo.DrawTextFlags = qctoSingleLine | qctoEndEllipsis;
  F.ViewInfo.Paint(S.Canvas);
  const double AMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - AStart).count();
  // The time covers the flag calculation and both paints. It goes into the test report and is not
  // compared with a limit.
  RecordProperty("megabyte_text_ms", std::to_string(AMs));
}

TEST_F(EditPaintText, ImagesOverTheirBackgroundAndAssignedGlyphs) {
  TImageList AImages(8, 8);
  TBitmap AImage(8, 8);
  AImage.Canvas().Brush().SetColor(clRed);
  AImage.Canvas().FillRect(TRect(0, 0, 8, 8));
  AImage.Canvas().Brush().SetColor(clFuchsia);
  // Columns 0 to 3 become fuchsia, which AddMasked then takes as the transparent colour; columns 4
  // to 7 stay red.
  AImage.Canvas().FillRect(TRect(0, 0, 4, 8));  // the transparent half
  AImages.AddMasked(&AImage, clFuchsia);

  TTextSurface S(30, 10);
  // Drawn at (2, 1), the image covers x from 2 to 9. The pixel at x = 3 is its column 1, in the
  // transparent half, and x = 8 is its column 6, in the red half.
  qcEditDrawImage(S.Canvas, &AImages, 0, TPoint{2, 1}, clYellow, true);
  EXPECT_EQ(S.At(3, 2), ColorToRGB(clYellow));  // transparent: the background
  EXPECT_EQ(S.At(8, 2), ColorToRGB(clRed));
  EXPECT_EQ(S.At(1, 2), kTextSentinel);  // nothing outside the image

  TBitmap ABuffer(2, 2);  // too small: grows to the image
  qcEditDrawImage(S.Canvas, &AImages, 0, TPoint{12, 1}, clLime, false, &ABuffer);
  EXPECT_EQ(S.At(13, 2), ColorToRGB(clLime));
  EXPECT_NE(S.At(18, 2), ColorToRGB(clRed));  // the disabled look
  EXPECT_GE(ABuffer.Width(), 8);

  // The list holds one image, so only index 0 is valid and 1 is the first past the end. An invalid
  // index or a null list draws nothing, not even the blue background.
  for (int AIndex : {-1, 1, 100}) qcEditDrawImage(S.Canvas, &AImages, AIndex, TPoint{22, 1}, clBlue, true);
  qcEditDrawImage(S.Canvas, nullptr, 0, TPoint{22, 1}, clBlue, true);
  EXPECT_EQ(S.At(24, 3), kTextSentinel);

  HBRUSH ABrush = CreateSolidBrush(ColorToRGB(clBlue));
  qcEditFillRect(S.Bitmap.Canvas().Handle(), TRect(22, 0, 24, 2), ABrush);
  // Left is greater than right. Had the sides been swapped into order, the fill would have covered
  // x = 24 and 25, which is why the pixel at (25, 1) is read below.
  qcEditFillRect(S.Bitmap.Canvas().Handle(), TRect(26, 0, 24, 2), ABrush);  // empty: nothing
  DeleteObject(ABrush);
  EXPECT_EQ(S.At(23, 1), ColorToRGB(clBlue));
  EXPECT_EQ(S.At(25, 1), kTextSentinel);

  TBitmap AEmpty, AOne(1, 1);
  EXPECT_FALSE(IsGlyphAssigned(nullptr));
  EXPECT_FALSE(IsGlyphAssigned(&AEmpty));
  EXPECT_TRUE(IsGlyphAssigned(&AOne));
}

// Text editors in each look, state and selection, for looking at.
TEST_F(EditPaintText, SheetOfTextEditorsInEveryLook) {
  // The sheets are made for viewing, so the test is skipped unless the variable names an output
  // directory.
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  struct TColumn {
    const char* Name;
    bool Enabled, Focused, Selected, Inplace;
  };
  const TColumn AColumns[] = {{"normal", true, false, false, false},  {"focused", true, true, false, false},
                              {"disabled", false, false, false, false}, {"cell", true, false, false, true},
                              {"selected cell", true, false, true, true}};
  const int W = 110, H = 24, Gap = 6;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    // A gap precedes each cell and follows the last: five columns give 6 + 5 * 116 = 586 pixels,
    // three rows give 6 + 3 * 30 = 96.
    TTextSurface S(Gap + int(std::size(AColumns)) * (W + Gap), Gap + 3 * (H + Gap));
    S.Canvas.FillRect(TRect(0, 0, S.Bitmap.Width(), S.Bitmap.Height()), clBtnFace);
    const TAlignment AAligns[] = {taLeftJustify, taCenter, taRightJustify};
    for (int Row = 0; Row < 3; ++Row) {
      for (int Col = 0; Col < int(std::size(AColumns)); ++Col) {
        const TColumn& C = AColumns[Col];
        TqcCustomEditProperties AProperties;
        AProperties.Buttons()->Add()->SetKind(bkEllipsis);
        AProperties.Alignment()->SetHorz(AAligns[Row]);
        TqcEditStyle AStyle(nullptr, false);
        AStyle.LookAndFeel()->SetKind(ALook.Kind);
        AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
        // The native look has the kind lfStandard, so it falls through to the 3D border like the
        // standard one.
        AStyle.SetBorderStyle(ALook.Kind == lfUltraFlat ? cbsUltraFlat : ALook.Kind == lfFlat ? cbsFlat : cbs3D);
        std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, C.Inplace));
        AData->Enabled = C.Enabled;
        AData->Focused = C.Focused;
        TTextViewInfo AViewInfo;
        // The cell in column 1, row 2 starts at x = 6 + 116 = 122 and y = 6 + 2 * 30 = 66.
        const TRect ABounds = Bounds(Gap + Col * (W + Gap), Gap + Row * (H + Gap), W, H);
        AData->Calculate(&S.Canvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AViewInfo, false);
        AViewInfo.Font = AStyle.Font();
        // The paint info takes its text colour from the caller, so the grey of a disabled editor
        // is chosen here.
        AViewInfo.TextColor = C.Enabled ? TColor(clWindowText) : TColor(clBtnShadow);
        AViewInfo.Text = "Quillmere";
        AViewInfo.IsSelected = C.Selected;
        AViewInfo.TextRect = AViewInfo.ClientRect;
        // The margins depend on the alignment, so this has to use the same row's alignment as the
        // flags below. A standalone right-aligned text gives up 2 pixels on the right and 3 at the
        // bottom.
        qcApplyRectBorders(AViewInfo.TextRect, GetTextEditMargins(C.Inplace, AAligns[Row]));
        AViewInfo.DrawTextFlags = qctoSingleLine | qctoCenterVert | qctoEndEllipsis |
                                  (AAligns[Row] == taCenter ? qctoCenterHorz : AAligns[Row] == taRightJustify ? qctoRight : 0);
        AViewInfo.Paint(S.Canvas);
      }
    }
    String AFile = String(ADir) + "/text-edits-" + ALook.Name + ".png";
    // A failed save is reported with its file name, and the loop goes on to the remaining looks.
    EXPECT_TRUE(SaveBitmapImage(S.Bitmap.Handle(), AFile)) << AFile;
  }
}

}  // namespace
