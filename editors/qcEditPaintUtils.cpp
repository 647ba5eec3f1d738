/*
 * Paints edit controls and works out their measures: button frames and contents, borders, text,
 * check boxes, list images, spin buttons, popup frames and window regions. A non-zero themed state
 * sends a part to the system theme; edit buttons and check boxes are drawn by hand when no theme
 * opens. The frame painters take their rectangle by reference and shrink it by what they drew, so
 * a frame has to come before the content that fills the rest. Sizes and painting lean on the same
 * helpers, such as GetArrowSize and GetEditBorderExtent, so a change to one of these moves both.
 */
#include "editors/qcEditPaintUtils.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "controls/qcUxTheme.h"
#include "platform/gui/Graphics.h"

namespace qcEditPaintUtilsImpl {

bool IsActive(TqcEditButtonState S) { return S == ebstPressed || S == ebstHot; }

// A negative D grows the rectangle, which DrawEditCheck uses. A D larger than half a side lets the
// edges cross, and Width and Height then report 0.
TRect Inset(const TRect& R, int D) { return TRect(R.Left + D, R.Top + D, R.Right - D, R.Bottom - D); }

int Width(const TRect& R) { return std::max(0, R.Right - R.Left); }
int Height(const TRect& R) { return std::max(0, R.Bottom - R.Top); }

// The arrows of a button content: engraved (a highlight copy one pixel right
// and down under a shadow one) when disabled, moved when pressed.
void DrawStateArrow(TqcCanvas& Canvas, const TRect& R, TqcArrowDirection Direction, int Size, int Count,
                    TqcEditButtonState State, TColor Colour) {
  if (State == ebstDisabled) {
    // The highlight copy goes first so that the shadow copy covers it where the two overlap,
    // leaving only a light rim at the lower right.
    DrawArrow(Canvas, TRect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1), Direction, Size, false, Count,
              clBtnHighlight);
    DrawArrow(Canvas, R, Direction, Size, false, Count, clBtnShadow);
  } else {
    DrawArrow(Canvas, R, Direction, Size, State == ebstPressed, Count, Colour);
  }
}

// Three square dots with 2-pixel gaps, or nothing when they do not fit. For content 12 wide the
// dots are 2 pixels, the group is 3 * 2 + 4 = 10 wide, and the dots start 1, 5 and 9 pixels from
// the left edge.
void DrawEllipsis(TqcCanvas& Canvas, const TRect& R, bool Pressed, TColor Colour) {
  const int dot = GetEditButtonDotSize(Width(R));
  const TSize size{3 * dot + 4, dot};
  if (size.cx > Width(R) || size.cy > Height(R)) return;
  TPoint p = CenterRect(R, size);
  if (Pressed) {
    ++p.X;
    ++p.Y;
  }
  for (int i = 0; i < 3; ++i) {
    const int x = p.X + i * (dot + 2);
    Canvas.FillRect(TRect(x, p.Y, x + dot, p.Y + dot), Colour);
  }
}

// Returns false both when no theme opens and when the theme call fails, so that a caller can fall
// back to drawing by hand.
bool DrawThemedPart(TqcCanvas& Canvas, TqcThemedObjectType Type, int Part, int State, const TRect& R) {
  HTHEME theme = OpenTheme(Type);
  if (theme == nullptr) return false;
  return qcUxTheme::DrawThemeBackground(theme, Canvas.GetHandle(), Part, State, &R, nullptr) == S_OK;
}

// The line from A to B (one of them may be equal in x or y) as one filled
// rectangle, both ends included.
void FillLine(TqcCanvas& Canvas, TPoint A, TPoint B) {
  // The right and bottom edges of a filled rectangle are left out, so the + 1 brings the end point
  // in: (2,5) to (6,5) fills columns 2 to 6 of row 5. The colour is the canvas brush, which the
  // caller must have set.
  Canvas.FillRect(TRect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X) + 1, std::max(A.Y, B.Y) + 1));
}

// Takes the thick path of DrawPolyline, so the last point is painted too; the frame painters below
// rely on that when they pass the coordinates of the last row and column.
void Line(TqcCanvas& Canvas, std::initializer_list<TPoint> Points, TColor Colour) {
  DrawPolyline(Canvas, std::vector<TPoint>(Points), true, Colour);
}

// The one-pixel line on the side toward the text; R loses that column.
void DrawSeparator(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, TRect& R, TColor Colour) {
  if (Width(R) == 0) return;
  // With LeftAlignment the text lies to the right of the button, so the line takes the right-hand
  // column; otherwise it takes the left-hand one.
  if (Button.LeftAlignment) {
    Canvas.FillRect(TRect(R.Right - 1, R.Top, R.Right, R.Bottom), Colour);
    --R.Right;
  } else {
    Canvas.FillRect(TRect(R.Left, R.Top, R.Left + 1, R.Bottom), Colour);
    ++R.Left;
  }
}

bool HasButton(const TqcEditPaintInfo& ViewInfo, int Index) {
  return Index >= 0 && Index < int(ViewInfo.Buttons.size());
}

}  // namespace qcEditPaintUtilsImpl

using namespace qcEditPaintUtilsImpl;

// ---------------------------------------------------------------- choices and sizes

bool AreVisualStylesMustBeUsed(bool NativeStyle, TqcThemedObjectType ThemedObject) {
  return NativeStyle && OpenTheme(ThemedObject) != nullptr;
}

// The native painter overrides Kind only while visual styles are available; without them a native
// look falls back to the painter of its Kind.
TqcLookAndFeelPainterClass GetPainterClass(bool NativeStyle, TqcLookAndFeelKind Kind) {
  if (NativeStyle && AreVisualStylesAvailable()) return qcPainter<TqcWinXPLookAndFeelPainter>();
  switch (Kind) {
    case lfFlat: return qcPainter<TqcFlatLookAndFeelPainter>();
    case lfUltraFlat: return qcPainter<TqcUltraFlatLookAndFeelPainter>();
    default: return qcPainter<TqcStandardLookAndFeelPainter>();
  }
}

// The order of the tests is the order of precedence: a disabled editor gives 4 even when focused,
// and one that is both focused and hot gives 5.
int GetEditThemeState(bool Enabled, bool ReadOnly, bool Focused, bool Hot) {
  if (!Enabled) return 4;
  if (ReadOnly) return 6;
  if (Focused) return 5;
  if (Hot) return 2;
  return 1;
}

// The system bitmap is a grid of 4 columns and 3 rows, so one box is a quarter of its width and a
// third of its height. The 13 by 13 default stands when the bitmap cannot be loaded. The size is
// measured once, on the first call, and kept from then on.
TSize qcGetEditCheckSize() {
  static const TSize size = [] {
    TSize s{13, 13};
    if (HBITMAP bm = LoadSystemBitmap(OBM_CHECKBOXES)) {
      TSize b = GetBitmapSize(bm);
      s = TSize{b.cx / 4, b.cy / 3};
      DeleteObject(static_cast<void*>(bm));
    }
    return s;
  }();
  return size;
}

// The long side is about half of the smaller dimension and is forced odd so that the tip is a
// single pixel. A 17 by 20 area gives s = 8, raised to 9, and an arrow 9 wide and 5 high.
// DrawArrow turns 5 rows back into the same width, 2 * 5 - 1 = 9.
TSize GetArrowSize(TSize Size, TqcArrowDirection Direction) {
  const int m = std::min(Size.cx, Size.cy);
  if (m <= 0) return TSize{0, 0};
  int s = (m - 1) / 2;
  if (s % 2 == 0) ++s;
  TSize r{s, s / 2 + 1};
  if (Direction == adLeft || Direction == adRight) std::swap(r.cx, r.cy);
  return r;
}

// An odd spare pixel normally ends up on the right or bottom; Shift moves it to the left or top.
// With 7 spare pixels the offset is 3, or 4 when shifted, while with 6 it is 3 either way, so
// Shift does not always move the content.
TPoint CenterRect(const TRect& Outer, TSize Size, bool Shift) {
  const int dx = (Outer.Right - Outer.Left) - Size.cx, dy = (Outer.Bottom - Outer.Top) - Size.cy;
  TPoint p{Outer.Left + dx / 2, Outer.Top + dy / 2};
  if (Shift) {
    if (dx % 2 != 0) ++p.X;
    if (dy % 2 != 0) ++p.Y;
  }
  return p;
}

// The limit is the width of three 2-pixel dots with their gaps, 3 * 2 + 4 = 10. Narrower content
// gets 1-pixel dots, which need only 7.
int GetEditButtonDotSize(int ContentWidth) { return ContentWidth < 10 ? 1 : 2; }

// ---------------------------------------------------------------- drawing

void DrawArrow(TqcCanvas& Canvas, const TRect& R, TqcArrowDirection Direction, int Size, bool Offset, int Count,
               TColor Colour) {
  if (Size <= 0 || Count <= 0) return;
  const bool vertical = Direction == adUp || Direction == adDown;
  // Size counts the rows from base to tip, each row losing one pixel at both ends, so the base is
  // 2 * Size - 1 wide: Size 4 gives rows of 7, 5, 3 and 1 pixels.
  const int wide = 2 * Size - 1;
  // Several arrows follow each other along the pointing direction without a gap and are centred as
  // one group; a group that does not fit is left out altogether.
  const TSize group = vertical ? TSize{wide, Size * Count} : TSize{Size * Count, wide};
  if (group.cx > Width(R) || group.cy > Height(R)) return;
  TPoint p = CenterRect(R, group);
  if (Offset) {
    ++p.X;
    ++p.Y;
  }
  Canvas.SetBrushColor(Colour);
  for (int a = 0; a < Count; ++a) {
    for (int i = 0; i < Size; ++i) {
      // row i from the base: the base is the full width, the tip one pixel
      const int base = Direction == adUp || Direction == adLeft ? Size - 1 - i : i;
      // For Size 3 the rows cover columns 0 to 4, 1 to 3 and then column 2 alone.
      const int from = i, to = wide - i;
      if (vertical) {
        const int y = p.Y + a * Size + base;
        Canvas.FillRect(TRect(p.X + from, y, p.X + to, y + 1));
      } else {
        const int x = p.X + a * Size + base;
        Canvas.FillRect(TRect(x, p.Y + from, x + 1, p.Y + to));
      }
    }
  }
}

// Thick lines are filled rectangles one pixel wide, so their points must run horizontally or
// vertically: a slanted pair would fill its whole bounding box. Thin lines go to the pen, whose
// polyline leaves out the final pixel. A single thick point is painted as one pixel.
void DrawPolyline(TqcCanvas& Canvas, const std::vector<TPoint>& Points, bool Thick, TColor Colour) {
  if (Points.empty()) return;
  if (!Thick) {
    Canvas.SetPenColor(Colour);
    Canvas.Polyline(Points);
    return;
  }
  Canvas.SetBrushColor(Colour);
  if (Points.size() == 1) FillLine(Canvas, Points[0], Points[0]);
  for (size_t i = 1; i < Points.size(); ++i) FillLine(Canvas, Points[i - 1], Points[i]);
}

// A disabled button keeps the face colour even when transparent; in its other states a transparent
// button blends into the editor's background.
TColor GetEditButtonColor(const TqcEditButtonPaintInfo& Button) {
  return Button.Transparent && Button.State != ebstDisabled ? Button.BackgroundColor : TColor(clBtnFace);
}

// R comes in as the whole button and leaves as the room for the content. The 3D style takes 2
// pixels from each side, so 16 by 16 becomes 12 by 12; the flat style takes the separator column
// and one ring, leaving 13 by 14. A style without a case leaves R as it was.
void DrawEditButtonFrame(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, TqcEditButtonStyle Style,
                         TRect& R) {
  const TColor colour = GetEditButtonColor(Button);
  const bool pressed = Button.State == ebstPressed;
  switch (Style) {
    case bts3D:
      if (pressed) {
        Canvas.FrameRect(R, clBtnShadow);
        R = Inset(R, 1);
        Canvas.FrameRect(R, colour);
      } else {
        Canvas.DrawComplexFrame(R, cl3DLight, cl3DDkShadow);
        R = Inset(R, 1);
        Canvas.DrawComplexFrame(R, clBtnHighlight, clBtnShadow);
      }
      R = Inset(R, 1);
      break;
    case btsFlat:
      // the separating line toward the text, then the edge
      DrawSeparator(Canvas, Button, R, colour);
      // Swapping the light and dark colours is what makes the pressed button look sunken; the ring
      // is equally wide either way.
      if (pressed) Canvas.DrawComplexFrame(R, clBtnShadow, clBtnHighlight);
      else Canvas.DrawComplexFrame(R, clBtnHighlight, clBtnShadow);
      R = Inset(R, 1);
      break;
    case btsSimple:
      // Inside a cell the outer ring is left out, which leaves the content one pixel more on each
      // side.
      if (!Button.IsInplace) {
        Canvas.FrameRect(R, colour);
        R = Inset(R, 1);
      }
      DrawSeparator(Canvas, Button, R, clBtnShadow);
      break;
    case btsHotFlat:
      DrawSeparator(Canvas, Button, R, clBtnShadow);
      break;
    case btsUltraFlat:
      // The ring is drawn in the background colour when idle, so it disappears but still takes its
      // pixel, and the content does not jump when the button becomes hot.
      Canvas.FrameRect(R, IsActive(Button.State) ? TColor(clHighlight) : Button.BackgroundColor);
      R = Inset(R, 1);
      break;
    default: break;
  }
}

void DrawEditButtonContent(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, const TRect& R, TColor AColor,
                           TColor AContentColor) {
  if (Width(R) == 0 || Height(R) == 0) return;
  Canvas.FillRect(R, AColor);
  const bool pressed = Button.State == ebstPressed;
  // A kind without a case here is left with just the ground filled above.
  switch (Button.Kind) {
    case bkDown: {
      const TSize a = GetArrowSize(TSize{Width(R), Height(R)}, adDown);
      // DrawArrow wants the number of rows, not the width. Content of 13 by 15 gives an arrow of 7
      // by 4, so 4 is passed on and the base comes out 7 wide again.
      DrawStateArrow(Canvas, R, adDown, a.cy, 1, Button.State, AContentColor);
      break;
    }
    case bkEllipsis:
      if (Button.State == ebstDisabled) {
        // As with the disabled arrow, the light copy is painted first so that the shadow dots stay
        // whole on top of it.
        DrawEllipsis(Canvas, TRect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1), false, clBtnHighlight);
        DrawEllipsis(Canvas, R, false, clBtnShadow);
      } else {
        DrawEllipsis(Canvas, R, pressed, AContentColor);
      }
      break;
    case bkGlyph: {
      TBitmap* glyph = Button.Glyph;
      if (glyph == nullptr || glyph->Empty()) break;
      const TSize size{glyph->Width(), glyph->Height()};
      // A glyph larger than the content is skipped, not cut or scaled.
      if (size.cx > Width(R) || size.cy > Height(R)) break;
      const TPoint p = CenterRect(R, size, pressed);
      Canvas.DrawGlyph(p.X, p.Y, glyph, Button.State != ebstDisabled);
      break;
    }
    default: break;
  }
}

// While hot or pressed, a simple button borrows the flat style to gain a raised or sunken edge.
// One with a themed part keeps its own style.
TqcEditButtonStyle GetEditButtonDrawStyle(const TqcEditButtonPaintInfo& Button) {
  if (Button.Style == btsSimple && IsActive(Button.State) && Button.ThemedPart == 0) return btsFlat;
  return Button.Style;
}

void GetEditButtonColors(const TqcEditButtonPaintInfo& Button, TqcEditButtonStyle Style, TColor& FillColour,
                         TColor& ContentColour) {
  FillColour = GetEditButtonColor(Button);
  ContentColour = clBtnText;
  if (Style == btsHotFlat) {
    // A transparent button shows the editor's colour except while pressed;
    // hot over that colour its content stays dark to be seen.
    if (Button.State == ebstPressed) FillColour = clBtnText;
    else if (Button.State == ebstHot) FillColour = Button.Transparent ? Button.BackgroundColor : TColor(clBtnShadow);
    else FillColour = GetEditButtonColor(Button);
    if (Button.State == ebstPressed || (Button.State == ebstHot && !Button.Transparent)) ContentColour = clWindow;
    else if (Button.State == ebstHot) ContentColour = clBtnShadow;
  } else if (Style == btsUltraFlat) {
    // These colours replace the background even of a transparent button, unlike in
    // DrawSpinUltraFlatButton, where transparency takes precedence.
    if (Button.State == ebstPressed) FillColour = qcGetPressedColor();
    else if (Button.State == ebstHot) FillColour = qcGetHotTrackColor();
  }
}

// False means that the caller has to draw the button by hand, and Content is then left unset. On
// success it starts as the full bounds and is then handed to the theme to be reduced to its
// content area.
bool DrawThemedEditButton(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button, TRect& Content) {
  if (Button.ThemedState == 0) return false;
  const TqcThemedObjectType type = Button.Kind == bkDown ? totComboBox : totButton;
  if (!DrawThemedPart(Canvas, type, Button.ThemedPart, Button.ThemedState, Button.Bounds)) return false;
  Content = Button.Bounds;
  if (HTHEME theme = OpenTheme(type))
    qcUxTheme::GetThemeBackgroundContentRect(theme, Canvas.GetHandle(), Button.ThemedPart, Button.ThemedState,
                                             &Button.Bounds, &Content);
  return true;
}

void DrawEditButton(TqcCanvas& Canvas, const TqcEditButtonPaintInfo& Button) {
  TRect r;
  if (DrawThemedEditButton(Canvas, Button, r)) {
    // the themed drop-down part carries its own arrow
    if (Button.Kind != bkDown) DrawEditButtonContent(Canvas, Button, r, clNone, clBtnText);
    return;
  }
  // Worked out once and used for both the frame and the colours, so that a simple button drawn as
  // flat gets matching ones.
  const TqcEditButtonStyle style = GetEditButtonDrawStyle(Button);
  // The themed attempt leaves r unset when it fails, so it starts again from the bounds; the frame
  // then shrinks it to what the content may fill.
  r = Button.Bounds;
  DrawEditButtonFrame(Canvas, Button, style, r);
  TColor fill, content;
  GetEditButtonColors(Button, style, fill, content);
  DrawEditButtonContent(Canvas, Button, r, fill, content);
}

// ---------------------------------------------------------------- editors and text editors

namespace qcEditPaintUtilsImpl {

// An editor without a style, or whose style has no look and feel, counts as unthemed.
bool EditUsesVisualStyles(const TqcCustomEditViewData& ViewData) {
  const TqcCustomEditStyle* style = ViewData.Style();
  const TqcLookAndFeel* lookAndFeel = style ? style->LookAndFeel() : nullptr;
  return lookAndFeel != nullptr && AreVisualStylesMustBeUsed(lookAndFeel->NativeStyle(), totEdit);
}

// Measures with whatever font the canvas holds, so SelectStyleFont has to succeed first.
int FontRowHeight(TqcCanvas& Canvas) {
  TqcTextParams params;
  qcPrepareCanvasTextParams(&Canvas, qctoSingleLine, params);
  return std::max(0, params.RowHeight);
}

// Sets the style's font on the canvas; false without one.
bool SelectStyleFont(TqcCanvas& Canvas, const TqcCustomEditViewData& ViewData) {
  const TqcCustomEditStyle* style = ViewData.Style();
  TFont* font = style ? style->Font() : nullptr;
  if (font == nullptr) return false;
  Canvas.SetFont(font);
  return true;
}

}  // namespace qcEditPaintUtilsImpl

// The result holds four margins, not coordinates. An unthemed stand-alone editor with hot tracking
// and a shadow gets 2, 2, 5, 5: the 2-pixel border plus 3 more pixels on the right and bottom for
// the shadow.
TRect GetEditBorderExtent(const TqcCustomEditViewData& ViewData) {
  if (ViewData.IsInplace()) return ViewData.ContentExtent;
  const TqcCustomEditStyle* style = ViewData.Style();
  const bool themed = EditUsesVisualStyles(ViewData);
  int width;
  if (style != nullptr && (style->TransparentBorder() || style->HotTrack() || themed)) width = 2;
  else width = qcGetEditBorderWidth(ViewData.GetBorderStyle(0));
  TRect extent(width, width, width, width);
  if (style != nullptr && style->Shadow() && !themed) {
    extent.Right += 3;
    extent.Bottom += 3;
  }
  return extent;
}

// Totals for both sides together, not for each side: the callers add or subtract them once.
TSize GetTextEditContentOffsets(const TqcCustomEditViewData& ViewData) {
  if (!ViewData.IsInplace()) return TSize{3, 4};
  return TSize{3, EditUsesVisualStyles(ViewData) ? 3 : 2};
}

// Right-justified text gets its extra pixel on the right. A memo takes it from the left, so its
// side margins still add up to 2, while a single-line editor's grow to 3.
TRect GetTextEditMargins(bool IsInplace, TAlignment Alignment, bool IsMemo) {
  const bool right = Alignment == taRightJustify;
  if (IsMemo) return right ? TRect(0, 1, 2, 1) : TRect(1, 1, 1, 1);
  return TRect(1, 1, right ? 2 : 1, IsInplace ? 1 : 3);
}

// The same conditions under which GetEditBorderExtent adds the shadow's pixels; if the two
// differed, a shadow would have no room or room would be kept for none.
bool HasEditShadow(const TqcCustomEditViewData& ViewData) {
  const TqcCustomEditStyle* style = ViewData.Style();
  return !ViewData.IsInplace() && style != nullptr && style->Shadow() && !EditUsesVisualStyles(ViewData);
}

// Unthemed, the bounds are cut by the border extent and then pushed out again by the border width
// on the edges the editor has. If the extent takes 2 pixels from each side and the border is 1
// wide, bounds of 0, 0, 100, 20 with all four edges give 1, 1, 99, 19. A themed stand-alone editor
// is hot over its full bounds.
TRect GetEditHotRect(const TRect& Bounds, const TRect& BorderExtent, bool IsInplace, bool Themed, int BorderWidth,
                     TqcBorders Edges) {
  TRect r = Bounds;
  if (IsInplace || !Themed) qcApplyRectBorders(r, BorderExtent);
  if (!Themed) {
    auto has = [&](TqcBorder b) { return (Edges & qcBorderBit(b)) != 0; };
    if (has(bLeft)) r.Left -= BorderWidth;
    if (has(bTop)) r.Top -= BorderWidth;
    if (has(bRight)) r.Right += BorderWidth;
    if (has(bBottom)) r.Bottom += BorderWidth;
  }
  return r;
}

TRect GetEditHotRect(const TqcCustomEditViewInfo& ViewInfo, const TRect& Bounds) {
  return GetEditHotRect(Bounds, ViewInfo.BorderExtent, ViewInfo.IsInplace, ViewInfo.ThemeState != 0,
                        qcGetEditBorderWidth(ViewInfo.EditBorderStyle), ViewInfo.Edges);
}

// With a positive MaxWidth the text is wrapped and its height is counted in rows; otherwise it is
// one line. Three rows of 13 pixels give 39, and the offsets of a stand-alone editor make that 43
// when no editing style adds its pixel. Without a style font the text counts as 0 by 0.
TSize CalculateEditTextSize(TqcCanvas& Canvas, const TqcCustomEditViewData& ViewData, const String& Text,
                            int EditingStyle, const TqcEditSizeProperties& SizeProperties, bool AddContentOffsets) {
  TSize size{0, 0};
  if (SelectStyleFont(Canvas, ViewData)) {
    const int rowHeight = FontRowHeight(Canvas);
    if (SizeProperties.MaxWidth > 0) {
      TqcTextParams params;
      qcPrepareCanvasTextParams(&Canvas, qctoWordBreak | qctoExpandTabs, params);
      TqcTextRows rows;
      int count = 0;
      const int maxRows = std::max(SizeProperties.MaxLineCount, 0);
      // The bottom of INT32_MAX keeps the height from limiting the rows; only the width and
      // maxRows do.
      qcMakeCanvasTextRows(&Canvas, Text, TRect(0, 0, SizeProperties.MaxWidth, INT32_MAX), maxRows, rows, count, params);
      size.cx = qcGetLongestTextRowWidth(rows, count);
      // Empty text still gets the height of one row, so the editor does not collapse.
      size.cy = rowHeight * std::max(count, 1);
    } else {
      size.cx = Text.empty() ? 0 : Canvas.TextWidth(Text);
      size.cy = rowHeight;
    }
  }
  if ((EditingStyle == 2 || EditingStyle == 3) && (ViewData.IsInplace() || !EditUsesVisualStyles(ViewData))) ++size.cy;
  if (AddContentOffsets) {
    const TSize offsets = GetTextEditContentOffsets(ViewData);
    size.cx += offsets.cx;
    size.cy += offsets.cy;
  }
  return TSize{std::max(size.cx, 0), std::max(size.cy, 0)};
}

// Starts from DefaultFlags and switches to word breaking only when multi-line text really needs
// more than one row. Without a style font the flags stay as the caller left them.
void CalculateTextEditDrawFlags(TqcCanvas& Canvas, const TqcCustomEditViewData& ViewData,
                                const TqcCustomEditViewInfo& ViewInfo, TqcTextEditPaintInfo& TextInfo,
                                int DefaultFlags) {
  (void)ViewInfo;
  if (!SelectStyleFont(Canvas, ViewData)) return;
  TextInfo.DrawTextFlags = DefaultFlags;
  if (!TextInfo.MultiLineText || TextInfo.Text.empty()) return;
  const TRect margins = GetTextEditMargins(ViewData.IsInplace(), ViewData.HorzAlignment);
  const TRect extent = GetEditBorderExtent(ViewData);
  // Summed in 64 bits and clamped before it goes back to int. For a left-aligned stand-alone
  // editor with a 2-pixel border, a text rectangle 100 wide gives 100 + 1 + 1 - 3 - 2 - 2 = 95;
  // right-justified it gives 96, and the line below makes it 97.
  int64_t width = int64_t(TextInfo.TextRect.Width()) + margins.Left + margins.Right -
                  GetTextEditContentOffsets(ViewData).cx - extent.Left - extent.Right;
  if (ViewData.HorzAlignment == taRightJustify) ++width;
  width = std::clamp<int64_t>(width, 0, INT32_MAX);
  // The rows are measured without single-line and vertical alignment, which have no part in
  // counting them.
  const int rowFlags =
      ((DefaultFlags & ~qctoSingleLine) | qctoWordBreak | qctoFullRowsOnly | qctoReturnRowCount) & ~qctoVertAlignMask;
  TqcTextParams params;
  qcPrepareCanvasTextParams(&Canvas, rowFlags, params);
  // Only whether the text takes more than one row, and more than the height
  // holds, matters: the rows stop one past what the rectangle can show, so a
  // huge text costs what is drawn.
  const int fontHeight = std::max(params.FontHeight, 1);
  // With a height of 40 and a font height of 13 this is 3 + 2 = 5: three full rows, one cut off
  // and one more that proves the overflow.
  const int maxRows = std::max(TextInfo.TextRect.Height(), 0) / fontHeight + 2;
  TqcTextRows rows;
  int count = 0;
  qcMakeCanvasTextRows(&Canvas, TextInfo.Text, TRect(0, 0, int(width), INT32_MAX), maxRows, rows, count, params);
  if (count <= 1) return;
  TextInfo.DrawTextFlags = (TextInfo.DrawTextFlags & ~qctoSingleLine) | qctoWordBreak | qctoFullRowsOnly;
  // Rows taller than the rectangle lose their vertical alignment, so the text starts at the top
  // and its first rows stay visible: 4 rows of 13 need 52 pixels and do not fit in 40.
  if (int64_t(count) * params.FontHeight > TextInfo.TextRect.Height())
    TextInfo.DrawTextFlags &= ~qctoVertAlignMask;
}

// Unlike the overload for plain paint information, this one leaves the border and content to
// ViewInfo's own methods and adds only the themed attempt and the choice of style. An index
// outside the buttons draws nothing.
void DrawEditButton(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, int Index) {
  if (Index < 0 || Index >= ViewInfo.ButtonCount()) return;
  const TqcEditButtonViewInfo& button = *ViewInfo.Buttons(Index);
  // A themed part with see-through corners shows the editor under it.
  if (button.ThemedState != 0 && button.IsTransparentBackground) Canvas.FillRect(button.Bounds, button.BackgroundColor);
  TRect r;
  if (DrawThemedEditButton(Canvas, button, r)) {
    if (button.Kind != bkDown) ViewInfo.DrawButtonContent(Canvas, Index, clNone, clBtnText, r);
    return;
  }
  ViewInfo.DrawButtonBorder(Canvas, Index, GetEditButtonDrawStyle(button), button.Bounds);
}

// The background is painted first with the buttons cut out of the clip region, then each button in
// its own turn. Each SaveClipRegion needs its RestoreClipRegion, as the theme branch nests a
// second pair inside the first.
void DrawEdit(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, bool DrawBackground,
              const TRect* ThemedInnerRect) {
  const TColor background = ViewInfo.BackgroundColor();
  Canvas.SaveClipRegion();
  // Without this the background would be painted over the buttons and they would flicker on each
  // repaint.
  for (int i = 0; i < ViewInfo.ButtonCount(); ++i) Canvas.ExcludeClipRect(ViewInfo.Buttons(i)->VisibleBounds);
  if (DrawBackground) {
    HTHEME theme = ViewInfo.ThemeState != 0 ? OpenTheme(totEdit) : nullptr;
    if (theme != nullptr) {
      TRect content = ViewInfo.Bounds;
      qcUxTheme::GetThemeBackgroundContentRect(theme, Canvas.GetHandle(), ViewInfo.ThemePart, ViewInfo.ThemeState,
                                               &ViewInfo.Bounds, &content);
      // The theme never paints over the text area, so the text does not flicker.
      Canvas.SaveClipRegion();
      // ThemedInnerRect changes only what the theme leaves out; the fill below still covers the
      // theme's content rectangle.
      Canvas.ExcludeClipRect(ThemedInnerRect ? *ThemedInnerRect : content);
      qcUxTheme::DrawThemeBackground(theme, Canvas.GetHandle(), ViewInfo.ThemePart, ViewInfo.ThemeState,
                                     &ViewInfo.Bounds, nullptr);
      Canvas.RestoreClipRegion();
      // Has to follow the inner restore, because the area just excluded from the clip is the one
      // to be filled. The buttons are still excluded.
      Canvas.FillRect(content, background);
    } else {
      // The qualified name runs the container's own Paint even where ViewInfo overrides it, so an
      // override that calls DrawEdit does not end up in itself.
      ViewInfo.TqcContainerViewInfo::Paint(Canvas);
    }
  }
  // Lifts the exclusion of the buttons, which could not be painted otherwise.
  Canvas.RestoreClipRegion();
  for (int i = 0; i < ViewInfo.ButtonCount(); ++i) {
    const TqcEditButtonViewInfo& button = *ViewInfo.Buttons(i);
    Canvas.SaveClipRegion();
    // A button reaching past the editor shows only its part inside.
    if (!PtInRect(ViewInfo.Bounds, button.Bounds.TopLeft()) ||
        !PtInRect(ViewInfo.Bounds, TPoint{button.Bounds.Right - 1, button.Bounds.Bottom - 1}))
      Canvas.IntersectClipRect(ViewInfo.Bounds);
    ViewInfo.DrawButton(Canvas, i);
    Canvas.RestoreClipRegion();
  }
}

void TqcTextEditPaintInfo::DrawText(TqcCanvas& Canvas) const { DrawEditText(Canvas, *this); }

void DrawEditText(TqcCanvas& Canvas, const TqcTextEditPaintInfo& TextInfo) {
  if (TextInfo.Font == nullptr || TextInfo.Text.empty() || TextInfo.TextRect.IsEmpty()) return;
  Canvas.SetFont(TextInfo.Font);
  // IsSelected means that the whole editor is shown highlighted; a selected range within the text
  // is passed separately with its own two colours.
  Canvas.GetFont().SetColor(TextInfo.IsSelected ? TColor(clHighlightText) : TextInfo.TextColor);
  TRect r = TextInfo.TextRect;
  const bool selection = TextInfo.HasSelection && TextInfo.SelLength > 0;
  HDC dc = Canvas.GetHandle();
  // The text is written straight to the device context, so its colour and transparent background
  // mode are set there as well as on the canvas font.
  SetTextColor(dc, ColorToRGB(Canvas.GetFont().Color()));
  SetBkMode(dc, TRANSPARENT);
  qcTextOutEx(dc, TextInfo.Text, r, 0, 0, 0, TextInfo.SelTextColor, TextInfo.SelBackgroundColor,
              selection ? TextInfo.SelLength : 0, selection ? TextInfo.SelStart : 0, TextInfo.DrawTextFlags);
}

// Paints from back to front: the editor with its buttons, the inner ring, the highlight, the text
// and last the focus rectangle. Each later step uses the client rectangle as the ring has left it.
void DrawTextEdit(TqcCanvas& Canvas, TqcCustomEditViewInfo& ViewInfo, const TqcTextEditPaintInfo& TextInfo) {
  const bool themed = ViewInfo.ThemeState != 0;
  TRect themedInner;
  const TRect* inner = nullptr;
  if (themed && !ViewInfo.IsInplace && TextInfo.UseAlternativeThemedInnerRect) {
    if (TextInfo.EditingStyle == 2 || TextInfo.EditingStyle == 3) {
      themedInner = ViewInfo.ClientRect;
    } else {
      themedInner = Inset(ViewInfo.Bounds, 3);
      themedInner.Right = ViewInfo.ClientRect.Right - 1;
    }
    inner = &themedInner;
  }
  // A selected editor skips its background because the highlight fill below covers the client area
  // instead.
  DrawEdit(Canvas, ViewInfo, !ViewInfo.Transparent && !TextInfo.IsSelected, inner);

  TRect client = ViewInfo.ClientRect;
  if (!ViewInfo.IsInplace && !themed && !ViewInfo.Transparent && TextInfo.EditingStyle != 3 && Width(client) > 0 &&
      Height(client) > 0) {
    // An unthemed stand-alone editor keeps a one-pixel ring of background around the client area,
    // so the highlight and focus rectangle do not touch the border.
    Canvas.FrameRect(client, ViewInfo.BackgroundColor());
    client = Inset(client, 1);
  }
  if (TextInfo.IsSelected) Canvas.FillRect(client, clHighlight);
  // While the inner edit shows the text, drawing it here as well would put it on the screen twice.
  if (!TextInfo.InnerEditShowsText) TextInfo.DrawText(Canvas);
  if (ViewInfo.Focused && !ViewInfo.IsInplace && !TextInfo.InnerEditShowsText && !TextInfo.HideFocusRect &&
      Width(client) > 0 && Height(client) > 0) {
    // Drawing the text may have left its own colour on the canvas font, so both colours are set
    // anew for the focus rectangle.
    Canvas.GetFont().SetColor(TextInfo.IsSelected ? TColor(clHighlightText) : TColor(clBtnText));
    Canvas.SetBrushColor(TextInfo.IsSelected ? TColor(clHighlight) : ViewInfo.BackgroundColor());
    Canvas.DrawFocusRect(client);
  }
}

// ---------------------------------------------------------------- check boxes

int GetCheckBoxThemedState(TqcCheckBoxState AState, TqcCheckBoxButtonState AButtonState,
                           TqcCheckBoxNullValueShowingStyle ANullStyle) {
  // normal, hot, pressed, disabled in the theme's order
  static const int kOffset[] = {0, 1, 2, 3};
  // Relies on the button states being numbered in that same order, and on the theme giving each
  // check state four consecutive values: a checked box with offset 2 gives the checked, pressed
  // one. The clamp keeps other values inside the table.
  const int AOffset = kOffset[std::clamp(int(AButtonState), 0, 3)];
  switch (AState) {
    case cbsChecked: return CBS_CHECKEDNORMAL + AOffset;
    case cbsGrayed:
      if (ANullStyle == nssUnchecked) return CBS_UNCHECKEDNORMAL + AOffset;
      // Ignores the offset, so a null value shown as inactive looks the same when hot or pressed.
      if (ANullStyle == nssInactive) return CBS_UNCHECKEDDISABLED;
      return CBS_MIXEDNORMAL + AOffset;
    default: return CBS_UNCHECKEDNORMAL + AOffset;
  }
}

// A strip holds up to three state images, followed by their pressed versions. State value 2 while
// pressed gives 5; with only three images that falls back to 2, the unpressed one. With two
// images, state value 2 wraps round to 0. An empty strip gives -1.
int GetCheckBoxGlyphIndex(TqcCheckBoxState AState, bool APressed, int AGlyphCount) {
  if (AGlyphCount < 1) return -1;
  int AIndex = int(AState) + (APressed ? 3 : 0);
  if (AIndex >= AGlyphCount && AIndex >= 3) AIndex %= 3;
  if (AIndex >= AGlyphCount) AIndex %= AGlyphCount;
  return AIndex;
}

int GetCheckBorderWidth(TqcEditBorderStyle AStyle) { return qcGetEditBorderWidth(AStyle); }

// Tries three ways in turn, and the first that applies finishes the job: the theme, an image from
// the glyph strip, or a frame and mark drawn by hand. A themed state for which no theme opens goes
// on to the other two.
void DrawEditCheck(TqcCanvas& ACanvas, const TqcCheckPaintInfo& ABox) {
  const TRect& R = ABox.Bounds;
  if (R.IsEmpty()) return;
  if (ABox.ThemedState != 0) {
    if (HTHEME ATheme = OpenTheme(totButton)) {
      qcUxTheme::DrawThemeBackground(ATheme, ACanvas.GetHandle(), BP_CHECKBOX, ABox.ThemedState, &R, nullptr);
      return;
    }
  }
  if (IsGlyphAssigned(ABox.Glyph) && ABox.GlyphCount >= 1) {
    const int AIndex = GetCheckBoxGlyphIndex(ABox.State, ABox.ButtonState == cbbsPressed, ABox.GlyphCount);
    const int AWidth = ABox.Glyph->Width() / ABox.GlyphCount, AHeight = ABox.Glyph->Height();
    // A strip with fewer pixel columns than images gives a width of 0 and draws nothing, not even
    // the frame.
    if (AWidth <= 0 || AHeight <= 0 || AIndex < 0) return;
    // One image cut out of the strip, drawn transparently in the box.
    TBitmap AImage(AWidth, AHeight);
    // In a strip 39 wide with 3 images each is 13 wide, so index 2 copies columns 26 to 38.
    AImage.Canvas().CopyRect(TRect(0, 0, AWidth, AHeight), ABox.Glyph->Canvas(),
                             TRect(AIndex * AWidth, 0, (AIndex + 1) * AWidth, AHeight));
    AImage.SetTransparentColor(ABox.Glyph->TransparentColor());
    // Left-aligned and centred vertically. An image taller than the box starts above it, and the
    // clip below cuts it to the box.
    const TPoint P{R.Left, R.Top + (R.Height() - AHeight) / 2};
    ACanvas.SaveClipRegion();
    ACanvas.IntersectClipRect(R);
    ACanvas.DrawGlyph(P.X, P.Y, &AImage, true);
    ACanvas.RestoreClipRegion();
    return;
  }
  // The frame: a 2-pixel ring, its unused part in the background colour.
  TRect AInner = R;
  const TColor AFace = ABox.BackgroundColor;
  switch (ABox.BorderStyle) {
    case ebsSingle:
      ACanvas.FrameRect(AInner, ABox.BorderColor);
      AInner = Inset(AInner, 1);
      ACanvas.FrameRect(AInner, AFace);
      break;
    case ebsThick:
      ACanvas.FrameRect(AInner, ABox.BorderColor, 2);
      break;
    case ebsFlat:
      ACanvas.DrawEdge(AInner, true, true);
      AInner = Inset(AInner, 1);
      ACanvas.FrameRect(AInner, clBtnFace);
      break;
    case ebs3D:
      ACanvas.DrawEdge(AInner, true, true);
      AInner = Inset(AInner, 1);
      ACanvas.DrawComplexFrame(AInner, cl3DDkShadow, clBtnFace);
      break;
    case ebsUltraFlat: {
      const TColor ABorder =
          ABox.ButtonState == cbbsHot || ABox.ButtonState == cbbsPressed ? TColor(clHighlight) : TColor(clBtnShadow);
      ACanvas.FrameRect(AInner, ABorder);
      AInner = Inset(AInner, 1);
      ACanvas.FrameRect(AInner, AFace);
      break;
    }
    default:
      ACanvas.FrameRect(AInner, AFace, 2);
      break;
  }
  // Taken from R again because the styles leave AInner at different depths: the thick one does not
  // move it, the single one moves it by a pixel.
  AInner = Inset(R, 2);
  if (AInner.IsEmpty()) return;
  // The mark: the system's check frame control 2 pixels larger than the inner
  // rectangle, clipped to it, so only the check and its ground show.
  UINT AFlags = DFCS_BUTTONCHECK;
  if (ABox.State == cbsChecked) AFlags |= DFCS_CHECKED;
  // A null value shown as unchecked adds no flag here and so looks like an empty box.
  if (ABox.State == cbsGrayed) {
    if (ABox.NullStyle == nssInactive) AFlags |= DFCS_INACTIVE;
    else if (ABox.NullStyle == nssGrayedChecked) AFlags |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  }
  if (ABox.ButtonState == cbbsPressed) AFlags |= DFCS_PUSHED;
  if (ABox.ButtonState == cbbsDisabled) {
    AFlags |= DFCS_INACTIVE | DFCS_PUSHED;
    // A disabled grayed box shows the check whatever its NullStyle.
    if (ABox.State != cbsUnchecked) AFlags |= DFCS_CHECKED;
  }
  if (ABox.BorderStyle != ebs3D) AFlags |= DFCS_FLAT;
  // For a 13-pixel box the inner side is 9 and the control is 13 again, so its own 2-pixel frame
  // falls outside the clip.
  TRect AMark = Inset(AInner, -2);
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(AInner);
  DrawFrameControl(ACanvas.GetHandle(), AMark, DFC_BUTTON, AFlags);
  ACanvas.RestoreClipRegion();
}

// ---------------------------------------------------------------- images

void qcEditDrawImage(TqcCanvas& Canvas, TCustomImageList* ImageList, int Index, TPoint P, TColor BackgroundColor,
                     bool Enabled, TBitmap* Buffer) {
  if (ImageList == nullptr || Index < 0 || Index >= ImageList->Count()) return;
  const int w = ImageList->Width(), h = ImageList->Height();
  if (w <= 0 || h <= 0) return;
  std::unique_ptr<TBitmap> temporary;
  // A buffer passed in is reused and only ever grows, so one can serve images of several sizes: 16
  // by 32 becomes 24 by 32 for an image of 24 by 16. Without one, a temporary bitmap lives until
  // the function returns.
  if (Buffer == nullptr) {
    temporary = std::make_unique<TBitmap>(w, h);
    Buffer = temporary.get();
  } else if (Buffer->Width() < w || Buffer->Height() < h) {
    Buffer->SetSize(std::max(Buffer->Width(), w), std::max(Buffer->Height(), h));
  }
  // Drawn into the buffer over the background, then copied in one piece, so
  // the image's transparent pixels show the background without flicker.
  TCanvas& buffer = Buffer->Canvas();
  buffer.Brush().SetColor(BackgroundColor);
  buffer.FillRect(TRect(0, 0, w, h));
  ImageList->Draw(buffer, 0, 0, Index, Enabled);
  Canvas.CopyRect(TRect(P.X, P.Y, P.X + w, P.Y + h), &buffer, TRect(0, 0, w, h));
}

// The brush remains the caller's to delete.
void qcEditFillRect(HDC DC, const TRect& R, HBRUSH Brush) {
  if (DC == nullptr || Brush == nullptr || R.IsEmpty()) return;
  FillRect(DC, R, Brush);
}

bool IsGlyphAssigned(const TBitmap* Bitmap) { return Bitmap != nullptr && !Bitmap->Empty(); }

// ---------------------------------------------------------------- spin buttons

void DrawSpinButtonContent(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index, TColor FillColour,
                           TColor ArrowColour, const TRect& R) {
  if (!HasButton(ViewInfo, Index)) return;
  if (Width(R) == 0 || Height(R) == 0) return;
  Canvas.FillRect(R, FillColour);
  // Buttons 0 and 1 are the small ones with a single arrow; 2 and 3 are the large ones with a
  // double arrow.
  const bool large = Index >= 2;
  TqcArrowDirection direction;
  // The small buttons of a vertical pair point down for 0 and up for 1. In all other cases an even
  // index points left and an odd one right, so the large buttons point sideways even beside a
  // vertical pair.
  if (ViewInfo.Position == sbpVert && !large) direction = Index == 0 ? adDown : adUp;
  else direction = Index % 2 == 0 ? adLeft : adRight;
  // the arrow size is the triangle's; its rows are the smaller side
  const int rows = std::min(ViewInfo.ArrowSize.cx, ViewInfo.ArrowSize.cy);
  DrawStateArrow(Canvas, R, direction, rows, large ? 2 : 1, ViewInfo.Buttons[size_t(Index)].State, ArrowColour);
}

void DrawSpinEditSeparator(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo) {
  if (ViewInfo.Buttons.empty() || ViewInfo.Buttons[0].ThemedPart == 0 || ViewInfo.Position == sbpHorzLeftRight)
    return;
  Line(Canvas, {ViewInfo.SeparatorFrom, ViewInfo.SeparatorTo}, ViewInfo.BackgroundColor);
}

// The first three styles share the edit button's frame and then draw the arrows into the R it
// leaves. The hot-flat and ultra-flat painters start again from the button's own bounds and ignore
// R. A themed button ends with its theme part and gets no separate content.
void DrawSpinButtonBorder(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index, TqcEditButtonStyle Style,
                          TRect R) {
  if (!HasButton(ViewInfo, Index)) return;
  const TqcEditButtonPaintInfo& button = ViewInfo.Buttons[size_t(Index)];
  if (button.ThemedState != 0) {
    DrawThemedPart(Canvas, totSpin, button.ThemedPart, button.ThemedState, button.Bounds);
    return;
  }
  switch (Style) {
    case bts3D:
    case btsFlat:
    case btsSimple:
      DrawEditButtonFrame(Canvas, button, Style, R);
      DrawSpinButtonContent(Canvas, ViewInfo, Index, GetEditButtonColor(button), clBtnText, R);
      break;
    case btsHotFlat: DrawSpinHotFlatButton(Canvas, ViewInfo, Index); break;
    case btsUltraFlat: DrawSpinUltraFlatButton(Canvas, ViewInfo, Index); break;
    default: break;
  }
}

// The result picks the case in DrawSpinHotFlatButtonFrame. With four buttons, position value 2 and
// button 1 it is kSmall[1][2][1] = 4; button 3 at position value 0 gives kLarge[0][1] = 2. The
// clamps keep an odd position or index inside the tables.
int GetSpinHotFlatFrameKind(const TqcEditPaintInfo& ViewInfo, int Index) {
  // [more than two buttons][position][button] for the small buttons,
  // [position][button - 2] for the large ones
  static const uint8_t kSmall[2][3][2] = {{{1, 3}, {3, 2}, {7, 6}}, {{1, 3}, {2, 2}, {5, 4}}};
  static const uint8_t kLarge[3][2] = {{0, 2}, {3, 2}, {3, 2}};
  const int pos = std::clamp(int(ViewInfo.Position), 0, 2);
  if (Index < 2) return kSmall[ViewInfo.Buttons.size() > 2 ? 1 : 0][pos][std::max(Index, 0)];
  return kLarge[pos][std::min(Index, 3) - 2];
}

// The result picks the sides that DrawSpinUltraFlatButtonFrame highlights. Button 0 is the one
// whose frame depends on the presence of large buttons: in the left-right layout it gets 1 with
// them and 0 without.
int GetSpinUltraFlatFrameKind(const TqcEditPaintInfo& ViewInfo, int Index) {
  const bool four = ViewInfo.Buttons.size() > 2;
  switch (ViewInfo.Position) {
    case sbpHorzLeftRight:
      if (Index == 0) return four ? 1 : 0;
      return Index == 1 ? 0 : Index == 2 ? 2 : 1;
    case sbpHorzRight: return Index == 2 ? 2 : 1;
    default:
      if (Index == 0) return four ? 4 : 6;
      return Index == 1 ? 1 : Index == 2 ? 2 : 3;
  }
}

// Some kinds leave a side open where a neighbour's line serves both: 0 is open on the right, 2 and
// 4 on the left, 5 on the left and top, 7 on the top. R shrinks only on the sides that got a line,
// so the fill reaches the open edge.
void DrawSpinHotFlatButtonFrame(TqcCanvas& Canvas, int Kind, TRect& R) {
  const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  if (r < l || b < t) return;
  switch (Kind) {
    case 0:
      Line(Canvas, {{r, b}, {l, b}, {l, t}, {r, t}}, clBtnShadow);
      R = TRect(R.Left + 1, R.Top + 1, R.Right, R.Bottom - 1);
      break;
    case 2:
    case 4:
      Line(Canvas, {{l, t}, {r, t}, {r, b}, {l, b}}, clBtnShadow);
      R = TRect(R.Left, R.Top + 1, R.Right - 1, R.Bottom - 1);
      break;
    case 5:
      Line(Canvas, {{l, b}, {r, b}, {r, t}}, clBtnShadow);
      R = TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
      break;
    case 7:
      Line(Canvas, {{l, t}, {l, b}, {r, b}, {r, t}}, clBtnShadow);
      R = TRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom - 1);
      break;
    default:  // 1, 3 and 6: a full frame
      Canvas.FrameRect(R, clBtnShadow);
      R = Inset(R, 1);
      break;
  }
}

// An idle or in-place button gets an even ring. An active stand-alone one gets the highlight
// colour on the sides its Kind names and the fill colour on the rest, so those sides merge with
// the button's face.
void DrawSpinUltraFlatButtonFrame(TqcCanvas& Canvas, int Kind, TRect& R, TColor FillColour,
                                  const TqcEditButtonPaintInfo& Button, const TRect& InnerRect, bool Transparent) {
  const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  if (r < l || b < t) return;
  const TColor H = clHighlight, F = FillColour;
  if (!IsActive(Button.State) || Button.IsInplace) {
    if (IsActive(Button.State)) Canvas.FrameRect(R, H);
    else if (!Transparent) Canvas.FrameRect(R, Button.BackgroundColor);
  } else {
    const bool onInnerLeft = l == InnerRect.Left;
    // At the left edge of the inner rectangle the left side gives up its highlight, which turns
    // kind 1 into kind 0; kinds 5 and 6 make the same exception in their own cases.
    if (Kind == 1 && onInnerLeft) Kind = 0;
    switch (Kind) {
      case 0:
      case 1:
      case 2:
        Line(Canvas, {{l, t}, {l, b}}, Kind == 0 ? F : H);
        Line(Canvas, {{r, t}, {r, b}}, Kind == 2 ? F : H);
        // FillLine sorts its ends, so on a button 2 pixels wide this line would run backwards and
        // paint over both highlighted corners. The test leaves it out when no pixel lies between
        // them.
        if (r - 1 >= l + 1) {
          Line(Canvas, {{l + 1, t}, {r - 1, t}}, F);
          Line(Canvas, {{l + 1, b}, {r - 1, b}}, F);
        }
        break;
      case 3:
        Line(Canvas, {{l, t}, {l, b}, {r, b}, {r, t}}, H);
        if (r - 1 >= l + 1) Line(Canvas, {{l + 1, t}, {r - 1, t}}, F);
        break;
      case 4:
        Line(Canvas, {{l, b}, {l, t}, {r, t}, {r, b}}, H);
        if (r - 1 >= l + 1) Line(Canvas, {{l + 1, b}, {r - 1, b}}, F);
        break;
      case 5:
        if (onInnerLeft) {
          if (b - 1 >= t) Line(Canvas, {{l, t}, {l, b - 1}}, F);
          Line(Canvas, {{l, b}, {r, b}}, H);
        } else {
          Line(Canvas, {{l, t}, {l, b}, {r, b}}, H);
        }
        // Starts one column in and stops one row above the bottom, so the left line and the
        // highlighted bottom row keep their corners.
        if (b - 1 >= t) Line(Canvas, {{std::min(l + 1, r), t}, {r, t}, {r, b - 1}}, F);
        break;
      case 6:
        if (onInnerLeft) {
          if (b >= t + 1) Line(Canvas, {{l, b}, {l, t + 1}}, F);
          Line(Canvas, {{l, t}, {r, t}}, H);
        } else {
          Line(Canvas, {{l, b}, {l, t}, {r, t}}, H);
        }
        if (b >= t + 1) Line(Canvas, {{std::min(l + 1, r), b}, {r, b}, {r, t + 1}}, F);
        break;
      default: break;
    }
  }
  // One pixel goes from each side whatever was painted, even for an idle button in a transparent
  // editor, so the arrow keeps its place when the state changes.
  R = Inset(R, 1);
}

void DrawSpinHotFlatButton(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index) {
  if (!HasButton(ViewInfo, Index)) return;
  const TqcEditButtonPaintInfo& button = ViewInfo.Buttons[size_t(Index)];
  TRect r = button.Bounds;
  DrawSpinHotFlatButtonFrame(Canvas, GetSpinHotFlatFrameKind(ViewInfo, Index), r);
  // Indexed by the number of the button state, so the entries have to follow the order of that
  // enumeration and cover all of it.
  static const TColor kFill[] = {clBtnFace, clBtnFace, clBtnText, clBtnShadow};
  TColor fill = kFill[button.State];
  // Transparency wins over the pressed colour here, whereas GetEditButtonColors still fills a
  // pressed hot-flat button with the text colour.
  if (button.Transparent && button.State != ebstDisabled) fill = button.BackgroundColor;
  TColor arrow = clBtnText;
  if (IsActive(button.State))
    arrow = button.Transparent && button.State == ebstHot ? TColor(clBtnShadow) : TColor(clBtnHighlight);
  DrawSpinButtonContent(Canvas, ViewInfo, Index, fill, arrow, r);
}

void DrawSpinUltraFlatButton(TqcCanvas& Canvas, const TqcEditPaintInfo& ViewInfo, int Index) {
  if (!HasButton(ViewInfo, Index)) return;
  const TqcEditButtonPaintInfo& button = ViewInfo.Buttons[size_t(Index)];
  // The fill is settled before the frame is drawn, because the frame paints its unhighlighted
  // sides in the same colour.
  TColor fill = clBtnFace;
  if (button.State != ebstDisabled) {
    if (button.Transparent) fill = button.BackgroundColor;
    else if (button.State == ebstPressed) fill = qcGetPressedColor();
    else if (button.State == ebstHot) fill = qcGetHotTrackColor();
  }
  TRect r = button.Bounds;
  DrawSpinUltraFlatButtonFrame(Canvas, GetSpinUltraFlatFrameKind(ViewInfo, Index), r, fill, button,
                               ViewInfo.InnerRect, ViewInfo.Transparent);
  DrawSpinButtonContent(Canvas, ViewInfo, Index, fill, clBtnText, r);
}

// ---------------------------------------------------------------- popup window frame

int GetPopupBorderWidth(TqcEditPopupBorderStyle Style, bool NativeStyle) {
  // Each width equals the number of one-pixel rings that DrawPopupBorder draws for the style; the
  // two have to change together, or the content would overlap the frame or leave a gap.
  switch (Style) {
    case epbsSingle: return 1;
    case epbsFrame3D: return 4;
    case epbsFlat: return NativeStyle ? 1 : 2;
    default: return 0;
  }
}

int GetPopupClientEdgeWidth(TqcEditPopupBorderStyle Style, bool NativeStyle) {
  // Matches the rings of the client edge in DrawPopupBorder in the same way; a native look has two
  // whatever the style.
  if (NativeStyle) return 2;
  switch (Style) {
    case epbsSingle: case epbsFrame3D: return 2;
    case epbsFlat: return 1;
    default: return 0;
  }
}

// Works inward, each ring taking one pixel from every side of R and stopping once nothing is left.
// A 3D frame with a client edge takes 4 + 2 = 6 pixels a side, so 100 by 60 leaves 88 by 48 for
// the content.
void DrawPopupBorder(TqcCanvas& Canvas, TRect& R, TqcEditPopupBorderStyle Style, bool ClientEdge, bool NativeStyle) {
  auto ring = [&](TColor LeftTop, TColor RightBottom) {
    if (Width(R) == 0 || Height(R) == 0) return;
    Canvas.DrawComplexFrame(R, LeftTop, RightBottom);
    R = Inset(R, 1);
  };
  switch (Style) {
    case epbsSingle: ring(clBtnShadow, clBtnShadow); break;
    case epbsFrame3D:
      // two raised edges, then the inactive border and the face
      ring(cl3DLight, cl3DDkShadow);
      ring(clBtnHighlight, clBtnShadow);
      ring(clInactiveBorder, clInactiveBorder);
      ring(clBtnFace, clBtnFace);
      break;
    case epbsFlat:
      ring(clBtnShadow, clBtnShadow);
      if (!NativeStyle) ring(clBtnFace, clBtnFace);
      break;
    default: break;
  }
  if (!ClientEdge) return;
  if (NativeStyle || Style == epbsSingle || Style == epbsFrame3D) {
    ring(clBtnShadow, clBtnHighlight);
    ring(cl3DDkShadow, cl3DLight);
  } else if (Style == epbsFlat) {
    ring(clBtnShadow, clBtnShadow);
  }
}

// ---------------------------------------------------------------- window regions

void UpdateEditWindowRegion(const TqcEditPaintInfo& ViewInfo, TWinControl* Window) {
  if (Window == nullptr) return;
  const TRect& b = ViewInfo.Bounds;
  const TRect& in = ViewInfo.BorderExtentRect;
  // Turns the inner rectangle into four margins: bounds 0, 0, 100, 20 with an inner rectangle of
  // 2, 2, 95, 15 give 2, 2, 5, 5.
  const TRect extent(in.Left - b.Left, in.Top - b.Top, b.Right - in.Right, b.Bottom - in.Bottom);
  qcUpdateWindowRegion(Window, extent, qcGetEditBorderWidth(ViewInfo.BorderStyle), ViewInfo.Edges, ViewInfo.Shadow,
                       ViewInfo.NativeStyle);
}

// Gives the popup a plain rectangular region, one with a shadow band, or none for a native look.
// It acts only on a window whose handle already exists and does not cause one to be created.
void UpdatePopupWindowRegion(TqcPopupWindow* PopupWindow, const TqcPopupPaintInfo& ViewInfo) {
  if (PopupWindow == nullptr || !PopupWindow->HandleAllocated()) return;
  HWND wnd = PopupWindow->Handle();
  // GetWindowRgn copies into a region that must already exist, so an empty one is made for it. The
  // copy stays ours, and each way out from here deletes it.
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  const bool hasRegion = GetWindowRgn(wnd, current) != RGN_ERROR;
  if (ViewInfo.NativeStyle) {
    if (hasRegion) SetWindowRgn(wnd, nullptr, true);
    DeleteObject(current);
    return;
  }
  const int w = std::max(0, PopupWindow->Width()), h = std::max(0, PopupWindow->Height());
  HRGN rgn;
  if (ViewInfo.Shadow) {
    // The shadow is the same rectangle moved by 3. For a 100 by 60 window the body is 0, 0, 97, 57
    // and the shadow 3, 3, 100, 60; their union leaves out a 3-pixel square at the top right and
    // another at the bottom left.
    const TRect body(0, 0, std::max(0, w - 3), std::max(0, h - 3));
    rgn = CreateRectRgnIndirect(body);
    HRGN shadow = CreateRectRgn(body.Left + 3, body.Top + 3, body.Right + 3, body.Bottom + 3);
    CombineRgn(rgn, rgn, shadow, RGN_OR);
    DeleteObject(shadow);
    TControl* owner = PopupWindow->OwnerControl;
    if ((ViewInfo.GripCorner == 0 || ViewInfo.GripCorner == 1) && owner != nullptr) {
      // opened above the owner: the bottom shadow band leaves the owner free
      TPoint a = PopupWindow->ScreenToClient(owner->ClientToScreen(PopupWindow->OwnerBounds.TopLeft()));
      TPoint z = PopupWindow->ScreenToClient(owner->ClientToScreen(TPoint{PopupWindow->OwnerBounds.Right, PopupWindow->OwnerBounds.Bottom}));
      HRGN gap = CreateRectRgn(a.X, std::max(0, h - 3), z.X - 3, h);
      CombineRgn(rgn, rgn, gap, RGN_DIFF);
      DeleteObject(gap);
    }
  } else {
    rgn = CreateRectRgn(0, 0, w, h);
  }
  // An unchanged region is not set again, which spares a redraw. Once SetWindowRgn takes the new
  // region the system owns it, so only the unused one is deleted here.
  if (hasRegion && EqualRgn(rgn, current)) DeleteObject(rgn);
  else SetWindowRgn(wnd, rgn, true);
  DeleteObject(current);
}
