// The control library's one finalisation call.
//
// Every unit of the library makes its program-wide state (the brush cache, the
// theme binding and cache, the painters' shared images, the root look and feel,
// the control services) on first use, so there is no start-up call to forget.
// The program calls qcFinalizeControlLibrary once before the window system goes:
// it frees that state unit by unit in the reverse of the order in which the units
// build on each other, and never raises. Any unit may be used again afterwards
// (tests finalise and start again); its state is then made anew.
#pragma once

void qcFinalizeControlLibrary() noexcept;
