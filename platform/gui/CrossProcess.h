// Windows reachable from other processes of the same user. A window class
// registered as published makes its top-level windows findable by class and
// title from the user's other processes; those get a stand-in handle for it
// that SendMessage and SetForegroundWindow carry over to the owner.
//
// Each publishing process serves a socket "windows-<pid>" in the user's run
// folder (GetUserRunDir); a peer of another user is refused (SO_PEERCRED). A
// request is one packet of text lines:
//   FIND\n<class>\n<title>           answers the handle number, 0 when none
//   SEND\n<handle>\n<msg>\n<w>\n<l>  answers the window procedure's result
//   RAISE\n<handle>\n<token>         brings the window to the front, answers 1 or 0
// The owner runs them on its main thread (posted into its queue, so modal loops
// deliver them too). A caller waits at most 5 s and reads 0 on time-out.
#pragma once

#include "Windows.h"

// Makes the windows of a class reachable from other processes (main thread).
void PublishWindowClass(const String& className);
void UnpublishWindowClass(const String& className);
bool IsPublishedWindowClass(const String& className);

// The top-level window of that class and title (an empty title matches any):
// first among this process's windows, then among the published windows of the
// user's other processes. 0 when there is none.
HWND FindWindow(const String& className, const String& title);

// Whether a handle stands for a window of another process.
bool IsForeignWindow(HWND wnd);
// A handle number that a foreign window's owner answered (a window of that same
// process) as a stand-in handle here; 0 for 0.
HWND ForeignWindowOf(HWND foreign, LRESULT remoteHandle);
// What SendMessage and SetForegroundWindow do for a foreign window.
LRESULT SendToForeignWindow(HWND wnd, UINT msg, WPARAM w, LPARAM l);
bool RaiseForeignWindow(HWND wnd);

// The activation token the last raise request brought along (empty: none).
String LastActivationToken();
// The socket this process serves (empty until a class is published).
String PublishedWindowsSocket();
// The longest a caller waits for an owner's answer.
inline constexpr UINT kForeignWindowTimeoutMs = 5000;
