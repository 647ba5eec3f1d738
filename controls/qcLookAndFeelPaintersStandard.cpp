// The three looks of the library's own: standard (raised and sunken 3-D edges),
// flat (one-pixel edges) and ultra-flat (plain frames and hot tracking).
#include "controls/qcLookAndFeelPainters.h"

#include "controls/qcLookAndFeelPaintersInternal.h"

namespace qcPaintersStd {

// A raised double frame: highlight / dark shadow outside, light / shadow inside.
void DrawRaisedDoubleFrame(TqcCanvas& ACanvas, const TRect& R) {
  // The outer ring is drawn on R itself and the inner one on R shrunk by one, so the frame takes
  // two pixels on each side. A 20 x 20 button keeps a 16 x 16 inside. ButtonBorderSize of the
  // standard look counts on this width.
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, cl3DDkShadow);
  qcPaintersShared::DrawEdgeFrame(ACanvas, qcPaintersShared::Shrunk(R, 1), cl3DLight, clBtnShadow);
}

// The header border of the standard and flat looks: a raised edge, and single
// pixels that join it to the neighbouring cells.
void DrawRaisedHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors, TqcBorders ABorders) {
  // An empty cell has no edge, and the single pixels below would land outside it.
  if (R.IsEmpty()) return;
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, clBtnShadow, ABorders);
  // The joining pixels reach back to R.Right - 2 and R.Bottom - 1, so a cell less than two pixels
  // wide or high stops here with its plain edge. Otherwise a pixel could fall into the cell beside
  // it.
  if (R.Width() < 2 || R.Height() < 2) return;
  // With a neighbour on the left, both ends of the left edge are turned to the face colour. For R
  // (0, 0, 10, 5) these are the pixels (0, 0) and (0, 4). They are set after the edge because they
  // overwrite it.
  if (ANeighbors & qcNeighborLeft) {
    ACanvas.SetPixel(R.Left, R.Top, clBtnFace);
    ACanvas.SetPixel(R.Left, R.Bottom - 1, clBtnFace);
  }
  // With a neighbour above, the ends of the right edge are broken in the same way. For R (0, 0,
  // 10, 5) the pixel (8, 0) stays highlighted, while (9, 0) and (9, 4) take the face colour.
  if (ANeighbors & qcNeighborTop) {
    ACanvas.SetPixel(R.Right - 2, R.Top, clBtnHighlight);
    ACanvas.SetPixel(R.Right - 1, R.Top, clBtnFace);
    ACanvas.SetPixel(R.Right - 1, R.Bottom - 1, clBtnFace);
  }
}

// The filter drop-down button of the standard and flat looks.
void DrawRaisedFilterDropDownButton(const TqcCustomLookAndFeelPainter& APainter, TqcCanvas& ACanvas, const TRect& R,
                                    TqcButtonState AState, bool AIsFilterActive) {
  if (R.IsEmpty()) return;
  // Pressing swaps the two colours, so the same one-pixel edge looks sunken. The inside keeps its
  // place and size in both cases, and the mark does not move.
  if (AState == qcbsPressed) qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
  else qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, clBtnShadow);
  TRect Inner = qcPaintersShared::Shrunk(R, 1);
  ACanvas.FillRect(Inner, clBtnFace);
  // The mark is drawn through the painter passed in, so a look that overrides DrawDropDownMark
  // gets its own mark here. Blue shows that a filter is active. The face must be filled first, as
  // it covers the whole inside.
  APainter.DrawDropDownMark(ACanvas, Inner, AIsFilterActive ? clBlue : clBtnText);
}

}  // namespace qcPaintersStd

// ---------------------------------------------------------------- standard

void TqcStandardLookAndFeelPainter::DrawBorder(TqcCanvas& ACanvas, const TRect& R) const {
  // A sunken edge two pixels deep: the shadow colours lie left and top, the light ones right and
  // bottom, the reverse of DrawRaisedDoubleFrame.
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
  qcPaintersShared::DrawEdgeFrame(ACanvas, qcPaintersShared::Shrunk(R, 1), cl3DDkShadow, cl3DLight);
}

// These widths must match what DrawButtonBorder paints. The default state has a black frame plus
// the two-pixel raised frame, which makes 3. Pressed has two single frames and the other states
// the raised frame, which makes 2.
int TqcStandardLookAndFeelPainter::ButtonBorderSize(TqcButtonState AState) const {
  return AState == qcbsDefault ? 3 : 2;
}

// The standard look adds nothing to the base rule. The themed painter comes back to this method
// when it has no button theme.
TRect TqcStandardLookAndFeelPainter::ButtonFocusRect(const TRect& R) const {
  return TqcCustomLookAndFeelPainter::ButtonFocusRect(R);
}

// Paints the frame alone and leaves the face to the caller. Each case fills exactly the width that
// ButtonBorderSize gives for its state, so a change here needs the same change there.
void TqcStandardLookAndFeelPainter::DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  switch (AState) {
    // Pressed has no light side: a black frame with a shadow frame inside it makes the button look
    // flat and pushed in.
    case qcbsPressed:
      ACanvas.FrameRect(R, clBlack);
      ACanvas.FrameRect(qcPaintersShared::Shrunk(R, 1), clBtnShadow);
      break;
    // The black frame takes the outermost pixel, so the raised frame moves in by one and the face
    // becomes one pixel smaller on each side than in the normal state.
    case qcbsDefault:
      ACanvas.FrameRect(R, clBlack);
      qcPaintersStd::DrawRaisedDoubleFrame(ACanvas, qcPaintersShared::Shrunk(R, 1));
      break;
    // Normal, hot and disabled share one border. This look does not show hot tracking in the
    // button's frame.
    default:
      qcPaintersStd::DrawRaisedDoubleFrame(ACanvas, R);
      break;
  }
}

void TqcStandardLookAndFeelPainter::DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                     TColor AColor) const {
  if (R.IsEmpty()) return;
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, cl3DDkShadow);
  TRect Inner = qcPaintersShared::Shrunk(R, 1);
  // The second shadow line runs along the right and bottom alone, which gives the button a thicker
  // dark side without a second light one.
  qcPaintersShared::DrawEdgeFrame(ACanvas, Inner, clBtnShadow, clBtnShadow, qcBorderBit(bRight) | qcBorderBit(bBottom));
  // The fill leaves out the last column and row of Inner, where the shadow line has just been
  // drawn. For R (0, 0, 9, 9), Inner is (1, 1, 8, 8), the fill is (1, 1, 7, 7), and the shadow
  // stays in column 7 and row 7. clDefault stands for the button face.
  ACanvas.FillRect(TRect(Inner.Left, Inner.Top, Inner.Right - 1, Inner.Bottom - 1),
                   AColor == clDefault ? clBtnFace : AColor);
  // The sign gets the full R and not Inner, so it is centred on the whole button and not shifted
  // by the uneven border.
  qcPaintersShared::DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  // Taking the button out of the clip region lets the caller paint the background around it
  // afterwards without covering it. This has to be the last step, since further drawing in R would
  // be clipped away.
  ACanvas.ExcludeClipRect(R);
}

// A sunken edge of two pixels, the same for every state, which is why the state parameter has no
// name.
void TqcStandardLookAndFeelPainter::DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState) const {
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, cl3DDkShadow, cl3DLight);
  qcPaintersShared::DrawEdgeFrame(ACanvas, qcPaintersShared::Shrunk(R, 1), clBtnShadow, clBtnHighlight);
}

void TqcStandardLookAndFeelPainter::DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                                                     TqcBorders ABorders) const {
  qcPaintersStd::DrawRaisedHeaderBorder(ACanvas, R, ANeighbors, ABorders);
}

void TqcStandardLookAndFeelPainter::DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const {
  // The two different colours give the triangle a light and a dark side. SortingMarkSize is asked
  // at the time of drawing, so an override of the size also changes the mark.
  qcPaintersShared::DrawSortingTriangle(ACanvas, R, AAscendingSorting, SortingMarkSize(), clBtnHighlight, clBtnShadow);
}

void TqcStandardLookAndFeelPainter::DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const {
  // The footer as a whole is raised, while its cells are sunken into it by DrawFooterCellBorder
  // with the same two colours swapped.
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, clBtnShadow);
}

void TqcStandardLookAndFeelPainter::DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const {
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
}

void TqcStandardLookAndFeelPainter::DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R,
                                                             TqcButtonState AState, bool AIsFilterActive) const {
  // The painter passes itself along so that the shared helper can call its DrawDropDownMark.
  qcPaintersStd::DrawRaisedFilterDropDownButton(*this, ACanvas, R, AState, AIsFilterActive);
}

void TqcStandardLookAndFeelPainter::DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R,
                                                      TqcScrollBarPart APart, TqcButtonState AState) const {
  qcPaintersShared::DrawClassicScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
}

// ---------------------------------------------------------------- flat

void TqcFlatLookAndFeelPainter::DrawBorder(TqcCanvas& ACanvas, const TRect& R) const {
  // One sunken line instead of the two of the standard look.
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
}

// One pixel for the edge, and one more in the default state for the black frame that
// DrawButtonBorder puts around it.
int TqcFlatLookAndFeelPainter::ButtonBorderSize(TqcButtonState AState) const {
  return AState == qcbsDefault ? 2 : 1;
}

TRect TqcFlatLookAndFeelPainter::ButtonFocusRect(const TRect& R) const {
  return TqcCustomLookAndFeelPainter::ButtonFocusRect(R);
}

void TqcFlatLookAndFeelPainter::DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  // Frame is the rectangle that still has to receive the edge. The default state uses up the outer
  // pixel for its black frame and moves Frame in by one, so R (0, 0, 20, 20) gets its raised edge
  // on (1, 1, 19, 19).
  TRect Frame = R;
  if (AState == qcbsDefault) {
    ACanvas.FrameRect(Frame, clBlack);
    Frame = qcPaintersShared::Shrunk(Frame, 1);
  }
  if (AState == qcbsPressed) qcPaintersShared::DrawEdgeFrame(ACanvas, Frame, clBtnShadow, clBtnHighlight);
  else qcPaintersShared::DrawEdgeFrame(ACanvas, Frame, clBtnHighlight, clBtnShadow);
}

void TqcFlatLookAndFeelPainter::DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                 TColor AColor) const {
  if (R.IsEmpty()) return;
  // A button without a caption supplies the edge and the face in AColor. The sign must come after
  // it, because the face would cover the sign.
  DrawButton(ACanvas, R, String(), qcbsNormal, true, AColor);
  qcPaintersShared::DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  // As in the standard look, the finished button is protected from background painting that
  // follows.
  ACanvas.ExcludeClipRect(R);
}

void TqcFlatLookAndFeelPainter::DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
  // The second pixel of the border is painted in the check box's own colour for the state. The
  // border is thus two pixels wide but shows a single line, and the inner ring blends with the
  // inside.
  ACanvas.FrameRect(qcPaintersShared::Shrunk(R, 1), CheckButtonColor(AState));
}

void TqcFlatLookAndFeelPainter::DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors ANeighbors,
                                                 TqcBorders ABorders) const {
  qcPaintersStd::DrawRaisedHeaderBorder(ACanvas, R, ANeighbors, ABorders);
}

void TqcFlatLookAndFeelPainter::DrawSortingMark(TqcCanvas& ACanvas, const TRect& R, bool AAscendingSorting) const {
  qcPaintersShared::DrawSortingTriangle(ACanvas, R, AAscendingSorting, SortingMarkSize(), clBtnHighlight, clBtnShadow);
}

void TqcFlatLookAndFeelPainter::DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const {
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnHighlight, clBtnShadow);
}

void TqcFlatLookAndFeelPainter::DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const {
  qcPaintersShared::DrawEdgeFrame(ACanvas, R, clBtnShadow, clBtnHighlight);
}

void TqcFlatLookAndFeelPainter::DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                         bool AIsFilterActive) const {
  qcPaintersStd::DrawRaisedFilterDropDownButton(*this, ACanvas, R, AState, AIsFilterActive);
}

void TqcFlatLookAndFeelPainter::DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R,
                                                  TqcScrollBarPart APart, TqcButtonState AState) const {
  qcPaintersShared::DrawClassicScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
}

// ---------------------------------------------------------------- ultra-flat

void TqcUltraFlatLookAndFeelPainter::DrawBorder(TqcCanvas& ACanvas, const TRect& R) const {
  if (!R.IsEmpty()) ACanvas.FrameRect(R, clBtnShadow);
}

// The default state has two nested frames in DrawButtonBorder and the other states one.
int TqcUltraFlatLookAndFeelPainter::ButtonBorderSize(TqcButtonState AState) const {
  return AState == qcbsDefault ? 2 : 1;
}

// Hot and pressed buttons are told apart by their face here, since DrawButtonBorder gives both the
// same frame colour. The group buttons and the filter button take their face from this method too.
TColor TqcUltraFlatLookAndFeelPainter::ButtonColor(TqcButtonState AState) const {
  switch (AState) {
    case qcbsHot: return qcGetHotTrackColor();
    case qcbsPressed: return qcGetPressedColor();
    default: return clBtnFace;
  }
}

TRect TqcUltraFlatLookAndFeelPainter::ButtonFocusRect(const TRect& R) const {
  // The focus rectangle lies three pixels inside the button. A button of six pixels or less in one
  // direction would leave nothing, and then the whole of R is used: a width of 6 shrinks to 0, a
  // width of 7 to 1.
  TRect Result = qcPaintersShared::Shrunk(R, 3);
  return Result.IsEmpty() ? R : Result;
}

TColor TqcUltraFlatLookAndFeelPainter::ButtonSymbolColor(TqcButtonState AState) const {
  // The pressed face is the strong colour of ButtonColor, so the symbol changes to the highlight
  // text colour. The other states keep the base colour.
  return AState == qcbsPressed ? clHighlightText : TqcCustomLookAndFeelPainter::ButtonSymbolColor(AState);
}

void TqcUltraFlatLookAndFeelPainter::DrawButtonInGroup(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState,
                                                       int AButtonCount, int AButtonIndex,
                                                       TColor ABackgroundColor) const {
  // One pixel at the top and bottom is left for the frame of the group, and the first and last
  // button also leave one at their outer side. With three buttons, the middle one in R (20, 0, 40,
  // 20) becomes (20, 1, 40, 19). A group of one button gives way on all four sides.
  TRect Button(R.Left, R.Top + 1, R.Right, R.Bottom - 1);
  if (AButtonIndex == 0) ++Button.Left;
  if (AButtonIndex == AButtonCount - 1) --Button.Right;
  if (Button.IsEmpty()) return;
  // A button at rest is set off by a ring in the background colour and its face lies inside that
  // ring. The middle button of the example gets the face (21, 2, 39, 18).
  if (AState == qcbsNormal || AState == qcbsDisabled) {
    ACanvas.FrameRect(Button, ABackgroundColor);
    Button = qcPaintersShared::Shrunk(Button, 1);
  } else {
    // In the remaining states, the default one included, the ring is replaced by highlight lines
    // toward the neighbours. The first button has no line on its left and the last none on its
    // right, as the group's frame is there. The example gets lines at x = 20 and x = 39 and the
    // face (21, 1, 39, 19), the full height between them.
    if (AButtonIndex > 0) {
      ACanvas.FillRect(TRect(Button.Left, Button.Top, Button.Left + 1, Button.Bottom), clHighlight);
      ++Button.Left;
    }
    if (AButtonIndex < AButtonCount - 1) {
      ACanvas.FillRect(TRect(Button.Right - 1, Button.Top, Button.Right, Button.Bottom), clHighlight);
      --Button.Right;
    }
  }
  // The steps above may have used up a very narrow button, so the rest is tested again before the
  // fill.
  if (!Button.IsEmpty()) ACanvas.FillRect(Button, ButtonColor(AState));
}

void TqcUltraFlatLookAndFeelPainter::DrawButtonBorder(TqcCanvas& ACanvas, const TRect& R,
                                                      TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  switch (AState) {
    // Two nested one-pixel frames make the thicker border that marks the default button.
    case qcbsDefault:
      ACanvas.FrameRect(R, clWindowFrame);
      ACanvas.FrameRect(qcPaintersShared::Shrunk(R, 1), clWindowFrame);
      break;
    case qcbsNormal:
      ACanvas.FrameRect(R, clBtnText);
      break;
    case qcbsDisabled:
      // a disabled button must not look hot
      ACanvas.FrameRect(R, clBtnShadow);
      break;
    // Hot and pressed arrive here.
    default:
      ACanvas.FrameRect(R, clHighlight);
      break;
  }
}

void TqcUltraFlatLookAndFeelPainter::DrawExpandButton(TqcCanvas& ACanvas, const TRect& R, bool AExpanded,
                                                      TColor AColor) const {
  if (R.IsEmpty()) return;
  ACanvas.FrameRect(R, clBtnShadow);
  // The fill stays inside the frame just drawn, and the sign then goes on top of it. clDefault
  // again means the button face.
  ACanvas.FillRect(qcPaintersShared::Shrunk(R, 1), AColor == clDefault ? clBtnFace : AColor);
  qcPaintersShared::DrawExpandSign(ACanvas, R, AExpanded, clBtnText);
  ACanvas.ExcludeClipRect(R);
}

void TqcUltraFlatLookAndFeelPainter::DrawCheckBorder(TqcCanvas& ACanvas, const TRect& R, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  ACanvas.FrameRect(R, clBtnText);
  // The inner ring takes the colour of the box, so just the outer line is visible.
  ACanvas.FrameRect(qcPaintersShared::Shrunk(R, 1), CheckButtonColor(AState));
}

void TqcUltraFlatLookAndFeelPainter::DrawHeaderBorder(TqcCanvas& ACanvas, const TRect& R, TqcNeighbors,
                                                      TqcBorders ABorders) const {
  if (R.IsEmpty()) return;
  // The right and bottom lines are drawn whatever ABorders says, and the caller decides about left
  // and top alone. With no borders asked for, the cell still gets right and bottom, so that
  // adjoining cells stay separated by one line.
  TqcBorders Sides = TqcBorders(ABorders & (qcBorderBit(bLeft) | qcBorderBit(bTop))) | qcBorderBit(bRight) |
                     qcBorderBit(bBottom);
  ACanvas.FrameRect(R, clBtnText, 1, Sides);
}

void TqcUltraFlatLookAndFeelPainter::DrawSortingMark(TqcCanvas& ACanvas, const TRect& R,
                                                     bool AAscendingSorting) const {
  // Both sides have the same colour, which makes the triangle a plain outline without a 3-D
  // effect.
  qcPaintersShared::DrawSortingTriangle(ACanvas, R, AAscendingSorting, SortingMarkSize(), clBtnShadow, clBtnShadow);
}

TqcBorders TqcUltraFlatLookAndFeelPainter::HeaderBorders(TqcNeighbors ANeighbors) const {
  TqcBorders Result = qcAllBorders;
  // A neighbour on the left already ends in its own right line, so this cell drops its left one.
  // The same holds for the top. Drawing both would make a double line between cells.
  if (ANeighbors & qcNeighborLeft) Result &= TqcBorders(~qcBorderBit(bLeft));
  if (ANeighbors & qcNeighborTop) Result &= TqcBorders(~qcBorderBit(bTop));
  return Result;
}

TqcBorders TqcUltraFlatLookAndFeelPainter::FooterBorders() const {
  // Must name the same sides that DrawFooterBorder paints below.
  return qcBorderBit(bRight) | qcBorderBit(bBottom);
}

void TqcUltraFlatLookAndFeelPainter::DrawFooterBorder(TqcCanvas& ACanvas, const TRect& R) const {
  if (!R.IsEmpty()) ACanvas.FrameRect(R, clBtnShadow, 1, qcBorderBit(bRight) | qcBorderBit(bBottom));
}

void TqcUltraFlatLookAndFeelPainter::DrawFooterCellBorder(TqcCanvas& ACanvas, const TRect& R) const {
  if (!R.IsEmpty()) ACanvas.FrameRect(R, clBtnShadow);
}

void TqcUltraFlatLookAndFeelPainter::DrawFilterDropDownButton(TqcCanvas& ACanvas, const TRect& R,
                                                              TqcButtonState AState, bool AIsFilterActive) const {
  if (R.IsEmpty()) return;
  // The frame lights up for hot and pressed alike, and the face from ButtonColor tells the two
  // apart.
  ACanvas.FrameRect(R, AState == qcbsHot || AState == qcbsPressed ? clHighlight : clBtnShadow);
  TRect Inner = qcPaintersShared::Shrunk(R, 1);
  ACanvas.FillRect(Inner, ButtonColor(AState));
  DrawDropDownMark(ACanvas, Inner, AIsFilterActive ? clBlue : clBtnText);
}

void TqcUltraFlatLookAndFeelPainter::DrawScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R,
                                                       TqcScrollBarPart APart, TqcButtonState AState) const {
  if (R.IsEmpty()) return;
  switch (APart) {
    case sbpLineUp:
    case sbpLineDown:
      // The arrow direction follows from the part and the orientation together, as the same part
      // means up in a vertical bar and left in a horizontal one.
      DrawScrollBarArrow(ACanvas, R, AState, qcPaintersShared::ScrollBarArrowDirection(AHorizontal, APart));
      break;
    case sbpThumbnail:
      // The thumb is an ordinary button without a caption, so it gets this look's hot and pressed
      // colours by itself.
      DrawButton(ACanvas, R, String(), AState);
      break;
    case sbpPageUp:
    case sbpPageDown:
      // Pressed alone changes the track. A hot page area looks like a normal one.
      qcPaintersShared::FillScrollBarTrack(ACanvas, R, AState == qcbsPressed);
      break;
    default:
      break;
  }
}
