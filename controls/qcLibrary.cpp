#include "controls/qcLibrary.h"

#include "controls/qcControls.h"
#include "controls/qcEditUtils.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"

namespace {

// A unit's finalisation must not stop the ones after it: each step is tried on
// its own, and whatever it raises is dropped (the process is on its way out and
// a throw here would end it).
template <typename F>
void qcLibraryFinalizeStep(F AStep) noexcept {
  try {
    AStep();
  } catch (...) {
  }
}

}  // namespace

void qcFinalizeControlLibrary() noexcept {
  // Users first: controls hold look and feels, look and feels listen to the
  // theme manager, painters draw with cached brushes and theme handles.
  qcLibraryFinalizeStep(qcFinalizeControls);
  qcLibraryFinalizeStep(qcFinalizeLookAndFeels);
  qcLibraryFinalizeStep(qcFinalizeLookAndFeelPainters);
  qcLibraryFinalizeStep(qcFinalizeThemeManager);  // also lets the theme library go
  qcLibraryFinalizeStep(qcFinalizeEditUtils);
}
