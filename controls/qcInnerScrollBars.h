// Painted scroll bars a container lays over the ones the window system gives
// its inner control (a list, a memo), so that the bars follow the container's
// look and feel while the inner window keeps doing the scrolling.
#pragma once

#include <functional>

#include "controls/qcScrollBar.h"

// What a painted bar reports when the user scrolls with it.
using TqcInnerScrollEvent = std::function<void(TqcScrollBar* ABar, TScrollCode ACode, int APos)>;

// A hidden bar of that kind following AMasterLookAndFeel. AWatcher hears when
// it is freed: the bar's parent (the container) may free it first.
TqcScrollBar* qcCreateInnerScrollBar(TComponent* AWatcher, TScrollBarKind AKind, TqcLookAndFeel* AMasterLookAndFeel,
                                     TqcInnerScrollEvent AOnScroll);
// Frees the bar, if still there, and clears the pointer.
void qcFreeInnerScrollBar(TqcScrollBar*& ABar, TComponent* AWatcher);
// Lays the bar over the inner control's own bar of the same kind (in the
// container's client coordinates) with its range, page, position and state;
// hides it while the inner one is hidden or there is no container window.
void qcUpdateInnerScrollBar(TWinControl* AInner, TWinControl* AContainer, TqcScrollBar* ABar);
// With both bars shown, the corner between them is the button face, whatever
// the window system drew there.
void qcFillInnerScrollBarCorner(TWinControl* AInner, TqcScrollBar* AHorz, TqcScrollBar* AVert);
