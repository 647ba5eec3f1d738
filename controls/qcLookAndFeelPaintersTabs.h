// Tabs of the look-and-feel painters (the grid's level tabs). Every look draws
// them: the standard and native looks in the classic raised style, the flat
// look with single-line edges, the ultra-flat look with a one-pixel frame.
#pragma once

#include "controls/qcLookAndFeelPainters.h"

// Where tabs stand beside their content: the painter's position codes.
enum : int { qcTabPositionTop = 2, qcTabPositionLeft = 3 };

// How far neighbouring tabs overlap, and how far a tab that is not active
// stands back from the content.
int qcTabOverlap(TqcLookAndFeelPainterClass APainter);
int qcTabOffset(TqcLookAndFeelPainterClass APainter);

// One tab in R: its face in AColor and the edges of ABorders (a tab next to
// the active one leaves out the shared edge). The edge toward the content is
// never drawn, so an active tab opens into its content. Pressed is the active tab.
void qcDrawTab(TqcLookAndFeelPainterClass APainter, TqcCanvas& ACanvas, const TRect& R, TqcBorders ABorders,
               TqcButtonState AState, int APosition, TColor AColor);
// The tab area behind the tabs: its background, and the edge that runs along
// the content (ABorders chooses the sides framed in the painter's frame colour).
void qcDrawTabsArea(TqcLookAndFeelPainterClass APainter, TqcCanvas& ACanvas, const TRect& R, TqcBorders ABorders,
                    int APosition, TColor AColor);
