// The end of the user's session. SIGTERM, SIGHUP and SIGINT (what a session
// manager or a terminal sends) reach the main thread's queue through a pipe;
// there every top-level and hidden window gets WM_QUERYENDSESSION, then
// WM_ENDSESSION (TRUE: the session ends whatever they answered), and the
// application terminates as if its main window had been closed.
#pragma once

#include "Windows.h"

// Installs the signal handlers (main thread, once; later calls do nothing).
void InstallSessionEndHandler();
// What the handlers start, for a session manager's request (main thread).
void EndSession();
