// Drawing pieces that several painters share, and the shared resources they
// draw with (made on first use, freed by qcFinalizeLookAndFeelPainters). For
// the painter files only.
#pragma once

#include "controls/qcLookAndFeelPainters.h"

namespace qcPaintersShared {

// A rectangle shrunk by D on each side.
inline TRect Shrunk(const TRect& R, int D) { return TRect(R.Left + D, R.Top + D, R.Right - D, R.Bottom - D); }

// A one-pixel edge: left and top in ALeftTop, right and bottom in ARightBottom.
void DrawEdgeFrame(TqcCanvas& ACanvas, const TRect& R, TColor ALeftTop, TColor ARightBottom,
                   TqcBorders ABorders = qcAllBorders);

// The plus or minus sign of an expand button of bounds R.
void DrawExpandSign(TqcCanvas& ACanvas, const TRect& R, bool AExpanded, TColor AColor);

// An outlined triangle of ASize centred in R, its light and dark sides.
void DrawSortingTriangle(TqcCanvas& ACanvas, const TRect& R, bool AAscending, TSize ASize, TColor ALight,
                         TColor ADark);

// A page area of a scroll bar filled with the track pattern (the pressed one
// while pressed).
void FillScrollBarTrack(TqcCanvas& ACanvas, const TRect& R, bool APressed);

// The classic scroll-bar parts: arrows by the system's frame control, the thumb
// as a raised double frame, page areas with the track pattern.
void DrawClassicScrollBarPart(TqcCanvas& ACanvas, bool AHorizontal, const TRect& R, TqcScrollBarPart APart,
                              TqcButtonState AState);

// The indicator image of a kind, centred in R (nothing for ikNone).
void DrawIndicatorImage(TqcCanvas& ACanvas, const TRect& R, TqcIndicatorKind AKind);

// The radio image of a look for a state at (X, Y).
void DrawRadioImage(TqcCanvas& ACanvas, int X, int Y, TqcLookAndFeelStyle AStyle, TqcButtonState AState,
                    bool AChecked, bool AFocused, TColor ABrushColor);
// The size of the radio glyph images.
TSize RadioImageSize();

// Text without a background in a font (none: the canvas's) and colour.
void DrawTransparentText(TqcCanvas& ACanvas, const TRect& R, const String& AText, TFont* AFont, TColor AColor,
                         int AFlags);

// The arrow of a scroll bar's first (up or left) or second arrow button.
TqcArrowDirection ScrollBarArrowDirection(bool AHorizontal, TqcScrollBarPart APart);

// The text flags of TqcCanvas for the content alignments.
int ContentTextFlags(TAlignment AAlignmentHorz, TqcAlignmentVert AAlignmentVert, bool AMultiLine,
                     bool AShowEndEllipsis);

}  // namespace qcPaintersShared
