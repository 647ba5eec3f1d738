// The client program as one function: the process's start-up work, the seven
// long-lived windows (the main window first, the others once it has painted),
// the message loop and the end. The program's `main` and the GUI tests run the
// client through RunClientProgram alike.
//
//   int main() { return RunClientProgram(); }
#pragma once

#include <functional>

struct TClientProgramOptions {
  // SIGTERM, SIGHUP and SIGINT end the session as a log-off does (the program).
  // A test that runs the client inside its own process leaves its signals alone.
  bool EndSessionOnSignals = true;
  // Runs once the main window exists, before the loop shows it (tests set the
  // main window's engine time limits here). The other six windows come later
  // (see OpenVpnLogWindow).
  std::function<void()> BeforeLoop;
};

class TFrm_OpenVpnLog;
class TFrm_ClientSettings;
class TFrm_ClientHistory;
class TFrm_ClientTestReports;
class TFrm_ClientMoxa;
class TFrm_ClientConnected;

// The six windows after the main window. Only the main window is shown at the
// start, so during a run these are made after its first paint, at the first
// idle moment, in this order. Whatever needs one earlier (an engine message, a
// command) asks for it here: it is made at once, with every window before it
// still owed. Each answers its window's global variable: nullptr when there is
// none (destroyed, or it could not be made, which ends the run with exit code 1
// as a window failing at the start does). Outside a run, and while the main
// window is still being made, they only answer the variable.
TFrm_OpenVpnLog* OpenVpnLogWindow();
TFrm_ClientSettings* ClientSettingsWindow();
TFrm_ClientHistory* ClientHistoryWindow();
TFrm_ClientTestReports* ClientTestReportsWindow();
TFrm_ClientMoxa* ClientMoxaWindow();
TFrm_ClientConnected* ClientConnectedWindow();

// The user interface's own start-up work, in this order: data-execution
// prevention when the system offers it (looked up by name; absent here, so
// nothing happens), visual styles on, the user's locale formats, the system's
// hand cursor for the hand-point cursor.
void QM1RuntimeInit();

// Runs the client on the calling (main) thread: the engine's start-up (log,
// sockets, folder manager, registry log hook), the exception logger,
// QM1RuntimeInit, the tray's "TaskbarCreated" message, the control library's
// grid and editor registrations, the application titled
// "Client", the main window, the message loop (the other six windows, each
// stored in the global variable its header declares, come at its first idle
// moment or when asked for) until Exit or the end of the
// session; then the windows are destroyed (the main window drops the engine and
// saves its position), the registrations are removed, the control library is
// finalised and so are the settings and folders. Answers the
// exit code: 0; 1 when a window could not be created (the reason is logged and
// shown). A second instance of the program ends the process with exit code 0
// while the main window is created.
int RunClientProgram(const TClientProgramOptions& Options = {});
