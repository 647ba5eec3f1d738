// Small pieces every part of the grid shares: what a drag hovering over the
// grid would open, the grid's cursor numbers, the button state of a cell state,
// and the renaming of components that carry the grid's name as a prefix.
#pragma once

#include <vector>

#include "controls/qcControls.h"
#include "controls/qcLookAndFeelPainters.h"

// What a drag held over a spot of the grid would open there (a level tab, a
// collapsed record). Two infos of the same class and target are equal, so a
// drag that stays over one spot keeps waiting instead of starting again.
class TqcCustomGridDragOpenInfo : public TObject {
public:
  String ClassName() const override { return "TqcCustomGridDragOpenInfo"; }
  virtual bool IsEqual(const TqcCustomGridDragOpenInfo* AInfo) const;
  virtual void Run() {}
};

// The grid's cursors in the screen's cursor list (loaded by the control library).
extern TCursor crqcGridHorzSize;
extern TCursor crqcGridVertSize;
extern TCursor crqcGridRemove;
extern TCursor crqcGridNoDrop;
extern TCursor crqcGridDrag;
extern TCursor crqcGridMultiDrag;

// Cell states of the grid's cells: normal 0, hot 1, pressed 2.
enum TqcGridCellState : uint8_t { gcsNone, gcsSelected, gcsPressed };
// The painter's button state of a cell state (taken modulo 128).
TqcButtonState qcGridCellStateToButtonState(int AState);

// Gives each of AComponents (those owned by ARoot only) whose name is longer
// than AOldPrefix and begins with it, compared without regard to case, the new
// prefix in its place. Every new name is checked first: a clash with a name
// that stays raises EComponentError before anything is renamed.
void qcReplaceComponentsNamePrefix(TComponent* ARoot, const std::vector<TComponent*>& AComponents,
                                   const String& AOldPrefix, const String& ANewPrefix);

// The grid library's start-up (class registrations, the cursors and the shared
// hit tests) and its end, which never raises. Start-up may run again.
void qcGridInitialize();
void qcGridFinalize();
