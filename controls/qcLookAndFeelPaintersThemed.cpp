// The themed painter: each element drawn through the visual styles of its
// theme class, and as the standard painter draws it whenever that theme is not
// available (styles off, the library absent), measures included, so that
// switching styles off at run time gives exactly the standard look.
#include "controls/qcLookAndFeelPainters.h"

#include "controls/qcLookAndFeelPaintersInternal.h"
#include "controls/qcThemeManager.h"

namespace qcPaintersXP {

// A null handle means that this theme is not available, and each method below takes it as the sign
// to call the standard painter. The handle is asked for again on every call and not kept in the
// painter, so measuring and drawing follow a switch of styles at once. Callers do not close it.
HTHEME Theme(TqcThemedObjectType AType) { return OpenTheme(AType); }

// Draws one part over R on the canvas's device context and turns the result code into a bool.
// DrawBorder is the caller that acts on a failure; the others go on without the part.
bool DrawPart(TqcCanvas& ACanvas, HTHEME ATheme, int APart, int AState, const TRect& R) {
  return SUCCEEDED(qcUxTheme::DrawThemeBackground(ATheme, ACanvas.GetHandle(), APart, AState, &R, nullptr));
}

// The content rectangle of a part inside R; false when the theme has none.
bool ContentRect(HTHEME ATheme, int APart, int AState, const TRect& R, TRect& AContent) {
  // No device context is passed, so the measures can be taken when there is no canvas at hand.
  return SUCCEEDED(qcUxTheme::GetThemeBackgroundContentRect(ATheme, nullptr, APart, AState, &R, &AContent));
}

// How far a part's content lies inside it, measured in a 100 x 100 rectangle.
bool ContentOffsets(HTHEME ATheme, int APart, int AState, TRect& AOffsets) {
  // Offsets do not depend on a real element here, so a fixed probe rectangle is used that is large
  // enough for ordinary margins. A content of (3, 3, 97, 97) gives the offsets (3, 3, 3, 3).
  const TRect Probe(0, 0, 100, 100);
  TRect Content;
  if (!ContentRect(ATheme, APart, AState, Probe, Content)) return false;
  // Left and top are measured from the start of the probe, right and bottom backwards from its
  // end. All four are therefore distances inward, and the result is a set of margins and not a
  // rectangle to draw in.
  AOffsets = TRect(Content.Left - Probe.Left, Content.Top - Probe.Top, Probe.Right - Content.Right,
                   Probe.Bottom - Content.Bottom);
  return true;
}

// A colour property of the push button in a state.
bool PushButtonColor(TqcButtonState AState, int APropId, TColor& AColor) {
  HTHEME ATheme = Theme(totButton);
  COLORREF Color;
  // The handle is tested before it is used. On failure AColor is left as it was, so callers may
  // read it after a true result only.
  if (!ATheme ||
      FAILED(qcUxTheme::GetThemeColor(ATheme, BP_PUSHBUTTON, qcButtonStateToThemeState(AState), APropId, &Color)))
    return false;
  // The theme gives a plain RGB value, which a TColor can hold directly.
  AColor = TColor(Color);
  return true;
}

// TS_TRUE asks for the part's own size without stretching, which is why no rectangle is needed.
bool PartSize(HTHEME ATheme, int APart, int AState, TSize& ASize) {
  return SUCCEEDED(qcUxTheme::GetThemePartSize(ATheme, nullptr, APart, AState, nullptr, TS_TRUE, &ASize));
}

// Normal 1, hot 2, pressed 3, disabled 4 (the default state is normal).
int FourStates(TqcButtonState AState) {
  // The numbers are the common order of states in the theme parts that this painter uses with it.
  // The other state helpers build on them by adding an offset.
  switch (AState) {
    case qcbsHot: return 2;
    case qcbsPressed: return 3;
    case qcbsDisabled: return 4;
    default: return 1;
  }
}

// Check boxes and radio buttons: unchecked 1 to 4, checked 5 to 8.
int CheckStates(TqcButtonState AState, bool AChecked) { return FourStates(AState) + (AChecked ? 4 : 0); }

// Header items get three states here: disabled and default are drawn as normal.
int HeaderState(TqcButtonState AState) {
  return AState == qcbsHot ? HIS_HOT : AState == qcbsPressed ? HIS_PRESSED : HIS_NORMAL;
}

// Arrow buttons of a scroll bar: up 1-4, down 5-8, left 9-12, right 13-16.
int ScrollArrowState(TqcArrowDirection ADirection, TqcButtonState AState) {
  // Relies on the direction values running up, down, left, right from 0. A pressed right arrow
  // gives 3 * 4 + 3 = 15. Reordering that enumeration would pick the wrong arrows without any
  // error.
  return int(ADirection) * 4 + FourStates(AState);
}

}  // namespace qcPaintersXP

// One pixel for the themed frame and two for the double edge of the standard look. It must ask for
// the same theme as DrawBorder, or the frame and the space kept for it would differ.
int TqcWinXPLookAndFeelPainter::BorderSize() const { return qcPaintersXP::Theme(totListView) ? 1 : 2; }

void TqcWinXPLookAndFeelPainter::DrawBorder(TqcCanvas& ACanvas, const TRect& R) const {
  HTHEME ATheme = qcPaintersXP::Theme(totListView);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawBorder(ACanvas, R);
  if (R.IsEmpty()) return;
  ACanvas.SaveClipRegion();
  // The border part may paint its whole rectangle. Excluding all but the outermost pixel ring
  // keeps the content inside R from being covered. The clip region is saved before and restored
  // after, so that later drawing on the canvas is not cut off.
  ACanvas.ExcludeClipRect(qcPaintersShared::Shrunk(R, 1));
  bool Drawn = qcPaintersXP::DrawPart(ACanvas, ATheme, LVP_BORDER, 1, R);
  ACanvas.RestoreClipRegion();
  // a theme without the frame part still gets the one pixel its border size promises
  if (!Drawn) ACanvas.FrameRect(R, clBtnShadow);
}

int TqcWinXPLookAndFeelPainter::ButtonBorderSize(TqcButtonState AState) const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  TRect Offsets;
  // The left margin of the push button serves as the border for all sides. When the theme is there
  // but cannot give the margins, the standard size is used as well.
  if (ATheme && qcPaintersXP::ContentOffsets(ATheme, BP_PUSHBUTTON, qcButtonStateToThemeState(AState), Offsets))
    return Offsets.Left;
  return TqcStandardLookAndFeelPainter::ButtonBorderSize(AState);
}

TColor TqcWinXPLookAndFeelPainter::ButtonColor(TqcButtonState AState) const {
  TColor AColor;
  // The colour comes from the push button's properties in the given state. A theme need not define
  // it, and then the standard colour is returned even while styles are on.
  if (qcPaintersXP::PushButtonColor(AState, TMT_BUTTONFACE_COLOR, AColor)) return AColor;
  return TqcStandardLookAndFeelPainter::ButtonColor(AState);
}

TRect TqcWinXPLookAndFeelPainter::ButtonFocusRect(const TRect& R) const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  TRect Content;
  // The normal state is used for measuring whatever the button's real state, so the focus
  // rectangle does not jump when the button is pressed.
  if (ATheme && qcPaintersXP::ContentRect(ATheme, BP_PUSHBUTTON, PBS_NORMAL, R, Content)) return Content;
  return TqcStandardLookAndFeelPainter::ButtonFocusRect(R);
}

int TqcWinXPLookAndFeelPainter::ButtonTextOffset() const {
  // A fixed offset with the theme, otherwise the standard one.
  return qcPaintersXP::Theme(totButton) ? 2 : TqcStandardLookAndFeelPainter::ButtonTextOffset();
}

int TqcWinXPLookAndFeelPainter::ButtonTextShift() const {
  // With the theme, a pressed button shows itself by its part alone and the caption stays in
  // place. DrawButton matches this by giving the unshifted R to the text.
  return qcPaintersXP::Theme(totButton) ? 0 : TqcStandardLookAndFeelPainter::ButtonTextShift();
}

TColor TqcWinXPLookAndFeelPainter::ButtonSymbolColor(TqcButtonState AState) const {
  TColor AColor;
  // Same source and same fallback as ButtonColor, but for the text colour, so symbols match the
  // themed captions.
  if (qcPaintersXP::PushButtonColor(AState, TMT_TEXTCOLOR, AColor)) return AColor;
  return TqcStandardLookAndFeelPainter::ButtonSymbolColor(AState);
}

void TqcWinXPLookAndFeelPainter::DrawButton(TqcCanvas& ACanvas, const TRect& R, const String& ACaption,
                                            TqcButtonState AState, bool ADrawBorder, TColor AColor,
                                            TColor ATextColor) const {
  // The themed part brings its own face and border, so ADrawBorder and AColor matter to the
  // standard drawing alone.
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawButton(ACanvas, R, ACaption, AState, ADrawBorder, AColor, ATextColor);
  if (R.IsEmpty()) return;
  // The caption is drawn with the same part and state as the face, so that a default text colour
  // is looked up for the state on view.
  int State = qcButtonStateToThemeState(AState);
  qcPaintersXP::DrawPart(ACanvas, ATheme, BP_PUSHBUTTON, State, R);
  // The caption follows the part, which would otherwise cover it. It is centred both ways on a
  // single line, in the canvas's font because no font is passed.
  if (!ACaption.empty())
    DrawThemeTextEx(ACanvas, ATheme, BP_PUSHBUTTON, State, R, ACaption, nullptr, ATextColor, taCenter, vaCenter,
                    false, false);
}

void TqcWinXPLookAndFeelPainter::DrawEmptyButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawEmptyButton(ACanvas, R, AState);
  // The same part as in DrawButton, without a text step.
  if (!R.IsEmpty()) qcPaintersXP::DrawPart(ACanvas, ATheme, BP_PUSHBUTTON, qcButtonStateToThemeState(AState), R);
}

void TqcWinXPLookAndFeelPainter::DrawScrollBarArrow(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                    TqcArrowDirection ADirection, bool AButtonBox) const {
  HTHEME ATheme = qcPaintersXP::Theme(totScrollBar);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawScrollBarArrow(ACanvas, R, AState, ADirection, AButtonBox);
  // The arrow and its box are one theme part, so AButtonBox has a use in the standard drawing
  // alone. Direction and state are packed into a single state number by ScrollArrowState.
  if (!R.IsEmpty()) qcPaintersXP::DrawPart(ACanvas, ATheme, SBP_ARROWBTN, qcPaintersXP::ScrollArrowState(ADirection, AState), R);
}

void TqcWinXPLookAndFeelPainter::DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                  TColor AColor) const {
  HTHEME ATheme = qcPaintersXP::Theme(totTreeView);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawExpandButton(ACanvas, R, AExpanded, AColor);
  if (R.IsEmpty()) return;
  // The theme glyph has an opened and a closed state and brings its own colours, so AColor is not
  // used.
  qcPaintersXP::DrawPart(ACanvas, ATheme, TVP_GLYPH, AExpanded ? GLPS_OPENED : GLPS_CLOSED, R);
  // Background painting that follows must not cover the glyph. The standard painter does the same,
  // so callers can rely on it with and without a theme.
  ACanvas.ExcludeClipRect(R);
}

void TqcWinXPLookAndFeelPainter::DrawSmallExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                       TColor AColor) const {
  // The theme has one glyph for both sizes. SmallExpandButtonSize makes the same choice by the
  // same theme, which keeps the small button's size and drawing together.
  if (!qcPaintersXP::Theme(totTreeView)) return TqcStandardLookAndFeelPainter::DrawSmallExpandButton(ACanvas, R, AExpanded, AColor);
  DrawExpandButton(ACanvas, R, AExpanded, AColor);
}

int TqcWinXPLookAndFeelPainter::ExpandButtonSize() const {
  HTHEME ATheme = qcPaintersXP::Theme(totTreeView);
  TSize ASize;
  // The width alone is returned, since the button is treated as a square. The closed glyph is
  // measured for both states, so a row does not change its layout when it is expanded.
  if (ATheme && qcPaintersXP::PartSize(ATheme, TVP_GLYPH, GLPS_CLOSED, ASize)) return ASize.cx;
  return TqcStandardLookAndFeelPainter::ExpandButtonSize();
}

// Without the theme a hot button looks like a normal one, so there is nothing to track.
bool TqcWinXPLookAndFeelPainter::IsButtonHotTrack() const { return qcPaintersXP::Theme(totButton) != nullptr; }

int TqcWinXPLookAndFeelPainter::SmallExpandButtonSize() const {
  return qcPaintersXP::Theme(totTreeView) ? ExpandButtonSize() : TqcStandardLookAndFeelPainter::SmallExpandButtonSize();
}

int TqcWinXPLookAndFeelPainter::CheckBorderSize() const {
  // Zero because the check box part contains its border, and DrawCheckBorder below paints nothing
  // while the theme is there. The three methods for check boxes have to agree on this theme.
  return qcPaintersXP::Theme(totButton) ? 0 : TqcStandardLookAndFeelPainter::CheckBorderSize();
}

void TqcWinXPLookAndFeelPainter::DrawCheck(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState, bool AChecked,
                                           TColor AColor) const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawCheck(ACanvas, R, AState, AChecked, AColor);
  // The check mark, box and border come as one picture. State numbers run from 1 for normal
  // unchecked to 8 for disabled checked; hot and checked is 2 + 4 = 6.
  if (!R.IsEmpty()) qcPaintersXP::DrawPart(ACanvas, ATheme, BP_CHECKBOX, qcPaintersXP::CheckStates(AState, AChecked), R);
}

void TqcWinXPLookAndFeelPainter::DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  // the themed check box draws its own border
  if (!qcPaintersXP::Theme(totButton)) TqcStandardLookAndFeelPainter::DrawCheckBorder(ACanvas, R, AState);
}

void TqcWinXPLookAndFeelPainter::DrawRadioButton(TqcCanvas& ACanvas, int X, int Y, TqcButtonState AButtonState,
                                                 bool AChecked, bool AFocused, TColor ABrushColor) const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  int State = qcPaintersXP::CheckStates(AButtonState, AChecked);
  TSize ASize;
  // The size is needed to turn the point (X, Y) into a rectangle. If the theme cannot give it, the
  // image is used just as if there were no theme.
  if (!ATheme || !qcPaintersXP::PartSize(ATheme, BP_RADIOBUTTON, State, ASize)) {
    // the standard look's images
    qcPaintersShared::DrawRadioImage(ACanvas, X, Y, lfsStandard, AButtonState, AChecked, AFocused, ABrushColor);
    return;
  }
  TRect R = Bounds(X, Y, ASize.cx, ASize.cy);
  // The fill comes first, as the round button leaves the corners of its rectangle to the
  // background. clNone and clDefault are not real colours to fill with, and what lies on the
  // canvas then stays.
  if (ABrushColor != clNone && ABrushColor != clDefault) ACanvas.FillRect(R, ABrushColor);
  qcPaintersXP::DrawPart(ACanvas, ATheme, BP_RADIOBUTTON, State, R);
}

void TqcWinXPLookAndFeelPainter::DrawHeader(TqcCanvas& ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                            TqcNeighbors ANeighbors, TqcBorders ABorders, TqcButtonState AState,
                                            TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert,
                                            bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                            TFont* AFont, TColor ATextColor, TColor ABkColor,
                                            const TqcPainterBackgroundProc& OnBackground) const {
  // With the theme, the item part draws the whole face and edge. Neighbours, borders, background
  // colour and the background callback are passed on to the standard drawing and have no part in
  // the themed one.
  HTHEME ATheme = qcPaintersXP::Theme(totHeader);
  if (!ATheme)
    return TqcStandardLookAndFeelPainter::DrawHeader(ACanvas, ABounds, ATextAreaBounds, ANeighbors, ABorders, AState, AAlignmentHorz,
                                   AAlignmentVert, AMultiLine, AShowEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                   OnBackground);
  if (ABounds.IsEmpty()) return;
  // One state number is used for the item and its text, so that both come from the same entry of
  // the theme.
  int State = qcPaintersXP::HeaderState(AState);
  // The item covers all of ABounds, so the text has to be drawn after it.
  qcPaintersXP::DrawPart(ACanvas, ATheme, HP_HEADERITEM, State, ABounds);
  TRect TextBounds = ATextAreaBounds;
  // A pressed header moves its text by one pixel right and down. The shift is made on a copy, and
  // the text rectangle keeps its size.
  if (AState == qcbsPressed) OffsetRect(TextBounds, 1, 1);
  DrawThemeTextEx(ACanvas, ATheme, HP_HEADERITEM, State, TextBounds, AText, AFont, ATextColor, AAlignmentHorz,
                  AAlignmentVert, AMultiLine, AShowEndEllipsis);
}

void TqcWinXPLookAndFeelPainter::DrawHeaderPressed(TqcCanvas& ACanvas, const TRect& R) const {
  // the theme's pressed header item shows it
  if (!qcPaintersXP::Theme(totHeader)) TqcStandardLookAndFeelPainter::DrawHeaderPressed(ACanvas, R);
}

void TqcWinXPLookAndFeelPainter::DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const {
  if (!qcPaintersXP::Theme(totHeader)) return TqcStandardLookAndFeelPainter::DrawSortingMark(ACanvas, R, AAscendingSorting);
  // The triangle is still drawn by hand, but in one colour, because the light and dark sides
  // belong to the raised standard header.
  qcPaintersShared::DrawSortingTriangle(ACanvas, R, AAscendingSorting, SortingMarkSize(), clBtnShadow, clBtnShadow);
}

int TqcWinXPLookAndFeelPainter::HeaderBorderSize() const {
  HTHEME ATheme = qcPaintersXP::Theme(totHeader);
  TRect Offsets;
  // The left and top margins are averaged into the single number that callers expect, with the
  // fraction dropped: margins of 3 and 2 give 2. The normal state is measured so that the size
  // stays the same while the mouse moves.
  if (ATheme && qcPaintersXP::ContentOffsets(ATheme, HP_HEADERITEM, HIS_NORMAL, Offsets)) return (Offsets.Left + Offsets.Top) / 2;
  return TqcStandardLookAndFeelPainter::HeaderBorderSize();
}

// The order of drawing depends on the header theme in the same way as DrawHeader does.
bool TqcWinXPLookAndFeelPainter::HeaderDrawCellsFirst() const { return qcPaintersXP::Theme(totHeader) == nullptr; }

bool TqcWinXPLookAndFeelPainter::IsHeaderHotTrack() const { return qcPaintersXP::Theme(totHeader) != nullptr; }

TSize TqcWinXPLookAndFeelPainter::SortingMarkSize() const {
  // DrawSortingMark takes its size from here, so the mark and the room kept for it agree.
  return qcPaintersXP::Theme(totHeader) ? TSize{7, 8} : TqcStandardLookAndFeelPainter::SortingMarkSize();
}

void TqcWinXPLookAndFeelPainter::DrawFooterCell(TqcCanvas& ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                                TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                                                const String& AText, TFont* AFont, TColor ATextColor,
                                                TColor ABkColor, const TqcPainterBackgroundProc& OnBackground) const {
  // The track part of the track bar serves as the themed footer cell. FooterCellBorderSize and
  // FooterDrawCellsFirst must ask for this same theme, or the measures would belong to a different
  // drawing.
  HTHEME ATheme = qcPaintersXP::Theme(totTrackBar);
  if (!ATheme)
    return TqcStandardLookAndFeelPainter::DrawFooterCell(ACanvas, ABounds, AAlignmentHorz, AAlignmentVert, AMultiLine, AText, AFont,
                                       ATextColor, ABkColor, OnBackground);
  if (ABounds.IsEmpty()) return;
  qcPaintersXP::DrawPart(ACanvas, ATheme, TKP_TRACK, 1, ABounds);
  // The default colour is replaced here, before the call. DrawThemeTextEx would otherwise look for
  // the text colour of a track bar, which has nothing to do with footers. The text area leaves the
  // cell's border free.
  DrawThemeTextEx(ACanvas, ATheme, TKP_TRACK, 1, FooterCellTextAreaBounds(ABounds), AText, AFont,
                  ATextColor == clDefault ? DefaultFooterTextColor() : ATextColor, AAlignmentHorz, AAlignmentVert,
                  AMultiLine, false);
}

int TqcWinXPLookAndFeelPainter::FooterCellBorderSize() const {
  HTHEME ATheme = qcPaintersXP::Theme(totTrackBar);
  TRect Offsets;
  // Measured for the part and state that DrawFooterCell draws. The left margin stands for all
  // sides.
  if (ATheme && qcPaintersXP::ContentOffsets(ATheme, TKP_TRACK, 1, Offsets)) return Offsets.Left;
  return TqcStandardLookAndFeelPainter::FooterCellBorderSize();
}

bool TqcWinXPLookAndFeelPainter::FooterDrawCellsFirst() const { return qcPaintersXP::Theme(totTrackBar) == nullptr; }

void TqcWinXPLookAndFeelPainter::DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const {
  // The footer's outer border depends on the edit theme while its cells depend on the track bar
  // theme. Each is tested by itself, so one may fall back without the other.
  HTHEME ATheme = qcPaintersXP::Theme(totEdit);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawFooterBorder(ACanvas, R);
  if (R.IsEmpty()) return;
  TRect Edge = R;
  // The flags ask for a single raised line on all four sides of the rectangle.
  qcUxTheme::DrawThemeEdge(ATheme, ACanvas.GetHandle(), EP_EDITTEXT, ETS_NORMAL, &Edge, BDR_RAISEDINNER, BF_RECT,
                           nullptr);
}

void TqcWinXPLookAndFeelPainter::DrawFilterCloseButton(TqcCanvas& ACanvas, const TRect& R,
                                                       TqcButtonState AState) const {
  HTHEME ATheme = qcPaintersXP::Theme(totWindow);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawFilterCloseButton(ACanvas, R, AState);
  // The small close button counts its states from 1 to 4 in the order of FourStates.
  if (!R.IsEmpty()) qcPaintersXP::DrawPart(ACanvas, ATheme, WP_SMALLCLOSEBUTTON, qcPaintersXP::FourStates(AState), R);
}

void TqcWinXPLookAndFeelPainter::DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                          bool AIsFilterActive) const {
  HTHEME ATheme = qcPaintersXP::Theme(totComboBox);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawFilterDropDownButton(ACanvas, R, AState, AIsFilterActive);
  if (!R.IsEmpty()) qcPaintersXP::DrawPart(ACanvas, ATheme, CP_DROPDOWNBUTTON, qcPaintersXP::FourStates(AState), R);
}

TSize TqcWinXPLookAndFeelPainter::FilterActivateButtonSize() const {
  HTHEME ATheme = qcPaintersXP::Theme(totButton);
  TSize ASize;
  // The button that switches a filter on and off has the size of a themed check box, measured in
  // its checked state.
  if (ATheme && qcPaintersXP::PartSize(ATheme, BP_CHECKBOX, CBS_CHECKEDNORMAL, ASize)) return ASize;
  return TqcStandardLookAndFeelPainter::FilterActivateButtonSize();
}

TSize TqcWinXPLookAndFeelPainter::FilterCloseButtonSize() const {
  HTHEME ATheme = qcPaintersXP::Theme(totWindow);
  TSize ASize;
  // Must measure the same part that DrawFilterCloseButton draws, so that the button is shown
  // unstretched.
  if (ATheme && qcPaintersXP::PartSize(ATheme, WP_SMALLCLOSEBUTTON, 1, ASize)) return ASize;
  return TqcStandardLookAndFeelPainter::FilterCloseButtonSize();
}

bool TqcWinXPLookAndFeelPainter::IsTabItemDrawn(bool AVertical) const {
  // The tab theme is used for horizontal tabs alone. Vertical ones report false even with styles
  // on, and so does IsTabRootDrawn, so items and root are treated alike.
  return !AVertical && qcPaintersXP::Theme(totTab) != nullptr;
}

bool TqcWinXPLookAndFeelPainter::IsTabRootDrawn(bool AVertical) const {
  return !AVertical && qcPaintersXP::Theme(totTab) != nullptr;
}

void TqcWinXPLookAndFeelPainter::DrawIndicatorItem(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind,
                                                   TColor AColor, const TqcPainterBackgroundProc& OnBackground) const {
  // Indicator cells have no themed form here. They always come from the flat painter, whether a
  // theme is available or not.
  qcPainter<TqcFlatLookAndFeelPainter>()->DrawIndicatorItem(ACanvas, R, AKind, AColor, OnBackground);
}

void TqcWinXPLookAndFeelPainter::DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R,
                                                   TqcScrollBarPart APart, TqcButtonState AState) const {
  HTHEME ATheme = qcPaintersXP::Theme(totScrollBar);
  if (!ATheme) return TqcStandardLookAndFeelPainter::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
  if (R.IsEmpty()) return;
  // Used by the thumb, gripper and track parts. The arrows take AState itself, because
  // DrawScrollBarArrow works out its own number.
  int State = qcPaintersXP::FourStates(AState);
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown:
      DrawScrollBarArrow(ACanvas, R, AState, qcPaintersShared::ScrollBarArrowDirection(AHorizontal, APart));
      break;
    case sbpThumbnail: {
      qcPaintersXP::DrawPart(ACanvas, ATheme, AHorizontal ? SBP_THUMBBTNHORZ : SBP_THUMBBTNVERT, State, R);
      // the gripper at its own size in the middle, when the thumb has room for it
      int Gripper = AHorizontal ? SBP_GRIPPERHORZ : SBP_GRIPPERVERT;
      TSize ASize;
      // Both comparisons are strict, so at least one pixel of the thumb remains around the gripper
      // in total. For a 17 x 40 thumb and an 8 x 8 gripper the offsets are (17 - 8) / 2 = 4 and
      // (40 - 8) / 2 = 16. A thumb that is too small is drawn without a gripper.
      if (qcPaintersXP::PartSize(ATheme, Gripper, State, ASize) && ASize.cx < R.Width() && ASize.cy < R.Height())
        qcPaintersXP::DrawPart(ACanvas, ATheme, Gripper, State,
                 Bounds(R.Left + (R.Width() - ASize.cx) / 2, R.Top + (R.Height() - ASize.cy) / 2, ASize.cx, ASize.cy));
      break;
    }
    case sbpPageUp:
      qcPaintersXP::DrawPart(ACanvas, ATheme, AHorizontal ? SBP_LOWERTRACKHORZ : SBP_LOWERTRACKVERT, State, R);
      break;
    case sbpPageDown:
      qcPaintersXP::DrawPart(ACanvas, ATheme, AHorizontal ? SBP_UPPERTRACKHORZ : SBP_UPPERTRACKVERT, State, R);
      break;
    // Any other part has no picture, and nothing is drawn for it.
    default:
      break;
  }
}

void TqcWinXPLookAndFeelPainter::DrawThemeTextEx(TqcCanvas& ACanvas, HTHEME ATheme, int APartId, int AStateId,
                                                 const TRect& R, const String& AText, TFont* AFont, TColor ATextColor,
                                                 TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert,
                                                 bool AMultiLine, bool AShowEndEllipsis) const {
  // Tested here so that the callers need not do so before each text.
  if (AText.empty() || R.IsEmpty()) return;
  TColor AColor = ATextColor;
  // The colour is chosen in three steps: a colour given by the caller wins, then the theme's text
  // colour for the part and state, then the system's button text colour. The theme may be null
  // here, which leads straight to the last step.
  if (AColor == clDefault) {
    COLORREF ThemeColor;
    AColor = ATheme && SUCCEEDED(qcUxTheme::GetThemeColor(ATheme, APartId, AStateId, TMT_TEXTCOLOR, &ThemeColor))
                 ? TColor(ThemeColor)
                 : clBtnText;
  }
  // the canvas's flags give no prefix and edit-control word breaking
  qcPaintersShared::DrawTransparentText(ACanvas, R, AText, AFont, AColor,
                                        qcPaintersShared::ContentTextFlags(AAlignmentHorz, AAlignmentVert, AMultiLine,
                                                                           AShowEndEllipsis));
}
