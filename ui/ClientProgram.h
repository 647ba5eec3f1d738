// The client program as one function: the process's start-up work, the seven
// long-lived windows, the message loop and the end. The program's `main` and the
// GUI tests run the client through RunClientProgram alike.
//
//   int main() { return RunClientProgram(); }
#pragma once

#include <functional>

struct TClientProgramOptions {
  // SIGTERM, SIGHUP and SIGINT end the session as a log-off does (the program).
  // A test that runs the client inside its own process leaves its signals alone.
  bool EndSessionOnSignals = true;
  // Runs once the seven windows exist, before the loop shows the main window
  // (tests set the main window's engine time limits here).
  std::function<void()> BeforeLoop;
};

// The user interface's own start-up work, in this order: data-execution
// prevention when the system offers it (looked up by name; absent here, so
// nothing happens), visual styles on, the user's locale formats, the system's
// hand cursor for the hand-point cursor.
void QM1RuntimeInit();

// Runs the client on the calling (main) thread: the engine's start-up (log,
// sockets, folder manager, registry log hook), the exception logger,
// QM1RuntimeInit, the tray's "TaskbarCreated" message, the control library's
// grid and editor registrations, the application titled
// "Client", the seven windows (each stored in the global variable its header
// declares), the message loop until Exit or the end of the
// session; then the windows are destroyed (the main window drops the engine and
// saves its position), the registrations are removed, the control library is
// finalised and so are the settings and folders. Answers the
// exit code: 0; 1 when a window could not be created (the reason is logged and
// shown). A second instance of the program ends the process with exit code 0
// while the main window is created.
int RunClientProgram(const TClientProgramOptions& Options = {});
