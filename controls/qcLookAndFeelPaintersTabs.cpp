/*
 * Paints single tabs and the strip behind them, branching on the painter's style instead of
 * calling virtual methods of the painter. In a tab, the face is filled first and the edges are
 * laid over it, with the side toward the content taken out of the border set before any edge is
 * drawn. The strip then supplies the line along the content, so it has to be painted before the
 * tabs that open across it. The functions keep no state between calls.
 */
#include "controls/qcLookAndFeelPaintersTabs.h"

int qcTabOverlap(TqcLookAndFeelPainterClass APainter) {
  // One pixel is the width of the ultra-flat frame.
  return APainter->LookAndFeelStyle() == lfsUltraFlat ? 1 : 2;
}

int qcTabOffset(TqcLookAndFeelPainterClass APainter) {
  (void)APainter;
  return 2;
}

namespace qcPaintersTabsImpl {

// The sides of a tab: the one toward the content stays open.
TqcBorders TabSides(TqcBorders ABorders, int APosition) {
  // Every position other than left counts as tabs above their content, with the bottom side open.
  TqcBorders open = APosition == qcTabPositionLeft ? qcBorderBit(bRight) : qcBorderBit(bBottom);
  return TqcBorders(ABorders & ~open);
}

}  // namespace qcPaintersTabsImpl

void qcDrawTab(TqcLookAndFeelPainterClass APainter, TqcCanvas& ACanvas, const TRect& R, TqcBorders ABorders,
               TqcButtonState AState, int APosition, TColor AColor) {
  using qcPaintersTabsImpl::TabSides;
  TqcBorders sides = TabSides(ABorders, APosition);
  TColor face = AColor;
  switch (APainter->LookAndFeelStyle()) {
    case lfsUltraFlat:
      // Hot is the one state that changes the drawing; the caller's colour and borders set off the
      // active tab.
      if (AState == qcbsHot) face = qcGetHotTrackColor();
      ACanvas.FillRect(R, face);
      ACanvas.FrameRect(R, APainter->DefaultFrameColor(), 1, sides);
      break;
    case lfsFlat: {
      ACanvas.FillRect(R, face);
      ACanvas.DrawComplexFrame(R, clBtnHighlight, clBtnShadow, sides, 1);
      if (AState == qcbsHot) {
        TRect inner = R;
        InflateRect(inner, -1, -1);
        ACanvas.DrawComplexFrame(inner, clBtnHighlight, clBtnShadow,
                                 TqcBorders(sides & (APosition == qcTabPositionLeft ? ~qcBorderBit(bRight) : ~qcBorderBit(bBottom))),
                                 1);
      }
      break;
    }
    default: {
      ACanvas.FillRect(R, face);
      // raised: light outer edge left and top, dark outer and shadowed inner edge right and bottom
      ACanvas.DrawComplexFrame(R, clBtnHighlight, cl3DDkShadow, sides, 1);
      // The rectangle moves in just on sides that have an edge, so the inner shadow reaches the
      // open side. A top tab (0, 0, 60, 20) with all borders gives (1, 1, 59, 20) and its shadow
      // at x = 58.
      TRect inner = R;
      if (sides & qcBorderBit(bLeft)) ++inner.Left;
      if (sides & qcBorderBit(bTop)) ++inner.Top;
      if (sides & qcBorderBit(bRight)) --inner.Right;
      if (sides & qcBorderBit(bBottom)) --inner.Bottom;
      ACanvas.DrawComplexFrame(inner, face, clBtnShadow, TqcBorders(sides & (qcBorderBit(bRight) | qcBorderBit(bBottom))), 1);
      if (AState == qcbsHot) {
        TRect hot = inner;
        InflateRect(hot, -1, -1);
        // The hot line follows the light sides, one pixel inside.
        ACanvas.FrameRect(hot, qcGetHotTrackColor(), 1, TqcBorders(sides & (qcBorderBit(bTop) | qcBorderBit(bLeft))));
      }
      break;
    }
  }
}

void qcDrawTabsArea(TqcLookAndFeelPainterClass APainter, TqcCanvas& ACanvas, const TRect& R, TqcBorders ABorders,
                    int APosition, TColor AColor) {
  ACanvas.FillRect(R, AColor);
  // the edge along the content, where the tabs open into it
  TRect edge = R;
  // The edge is the last column for tabs at the left, otherwise the last row: (0, 0, 200, 22)
  // gives (0, 21, 200, 22).
  if (APosition == qcTabPositionLeft)
    edge.Left = edge.Right - 1;
  else
    edge.Top = edge.Bottom - 1;
  TColor line = APainter->LookAndFeelStyle() == lfsUltraFlat ? APainter->DefaultFrameColor() : TColor(clBtnHighlight);
  // A native painter gets the highlight line whatever style it reports.
  if (APainter->LookAndFeelStyle() == lfsStandard || APainter->IsNative())
    ACanvas.FillRect(edge, clBtnHighlight);
  else
    ACanvas.FillRect(edge, line);
  (void)ABorders;
}
