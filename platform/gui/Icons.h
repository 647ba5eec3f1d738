// Icons loaded by number (the system's) or by resource name (the program's),
// all drawn by us: the system's application, error, question, warning and
// information icons, and the program's state icons "MAINICON" (connected),
// "QMR_IDLEICON" (relays up, no site), "QMR_WARNINGICON" (something missing or
// under way) and "QMR_ERRORICON", each at 16, 32 and 48 pixels.
#pragma once

#include "Pictures.h"

enum : int {
  IDI_APPLICATION = 32512, IDI_HAND = 32513, IDI_ERROR = 32513, IDI_QUESTION = 32514,
  IDI_EXCLAMATION = 32515, IDI_WARNING = 32515, IDI_ASTERISK = 32516, IDI_INFORMATION = 32516,
};

// WM_SETICON and WM_GETICON: which of a window's two icons (the message's
// wParam; lParam the icon, kept by the caller). The display shows the big one,
// else the small one, else the application's.
enum : WPARAM { ICON_SMALL = 0, ICON_BIG = 1 };

// 32 x 32; 0 for a number or name that is not known (names have no case).
HICON LoadIcon(HINSTANCE inst, int id);
HICON LoadIcon(HINSTANCE inst, const String& name);
inline HICON LoadIcon(HINSTANCE inst, const char* name) { return LoadIcon(inst, String(name)); }
// At a size of its own (1 to 256): 16, 32 and 48 are drawn for it, sizes between
// them are scaled down from the next one, larger ones are drawn at their size.
HICON LoadIconSized(HINSTANCE inst, const String& name, int size);
HICON LoadIconSized(HINSTANCE inst, int id, int size);
// The icon the display shows for the application's windows and in task lists
// (0: the display's own). The icon is copied; the caller keeps its handle.
void SetDisplayIcon(HICON icon);
// The size of an icon in pixels (0 for none).
TSize GetIconSize(HICON icon);
// Writes an icon's pixels, alpha kept, as a PNG file (the desktop's icon theme).
bool SaveIconImage(HICON icon, const String& pngFile);
