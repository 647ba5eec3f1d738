// Starts VNC viewers for machines at the connected site.
//
// The viewer is found in this order:
//  1. $QM_VNC_VIEWER: a viewer that takes "-optionsfile=F -host=H -port=5900
//     -password=P" (the options-file syntax);
//  2. $QM_VNC_NATIVE_VIEWER, else xtightvncviewer or vncviewer from PATH: started as
//     "VIEWER -passwd FILE HOST::5900" with a password file made for it (mode 0600);
//  3. otherwise the options file is opened with $QM_SHELL_OPEN (default xdg-open).
// Programs are started with an argument vector, never through a shell.
#pragma once

#include "SysUtils.h"

class TStrings;

// Most addresses one range may expand to; a larger range is refused.
constexpr int MaxVncRangeSize = 1024;

// Clears List and fills it with the addresses of the text: single addresses or
// host names and ranges "a.b.c.d-e.f.g.h", separated by commas, line breaks or
// blanks. Raises an Exception for a range with a bound that is not an IPv4
// address or that holds more than MaxVncRangeSize addresses.
void ExpandAddressList(const String& AddressText, TStrings& List);
// Writes the options file for Host and starts a viewer for it.
void StartVncViewer(const String& Host);
// Expands the text and starts one viewer per address, in order. Nothing starts
// when the text is refused.
void StartVncViewers(const String& AddressText);

// The options file's text and path for a host (exposed for tests).
String VncOptionsText(const String& Host);
String VncOptionsFileName(const String& Host);
