// Helpers shared by the standard controls' implementation files (not for other code).
#pragma once

#include <string>
#include <vector>

#include "Graphics.h"
#include "Windows.h"

namespace qmgui {
// The position that a thumb code (SB_THUMBTRACK, SB_THUMBPOSITION) of a
// WM_HSCROLL/WM_VSCROLL means for a window's own bar: the dragged position while
// that bar's thumb is tracked, else the position the message carries (a
// control's own scroll bar sends it so).
int SentThumbPosition(HWND wnd, int bar, WPARAM w);
}  // namespace qmgui

namespace qmstd {
using qmgui::SentThumbPosition;

// x positions of every character boundary of a run of text in the context's
// font: n + 1 values, the first 0, the last the run's width. Linear in the
// length of the run, so long lines stay cheap.
std::vector<int> CharPositions(HDC dc, const std::u32string& text);
// Height of a line of the context's font.
int LineHeight(HDC dc);

// A memory context with the font selected, for measuring outside painting.
class TMeasureDC {
public:
  explicit TMeasureDC(HFONT font);
  ~TMeasureDC();
  TMeasureDC(const TMeasureDC&) = delete;
  TMeasureDC& operator=(const TMeasureDC&) = delete;
  HDC dc() const { return FDC; }

private:
  HDC FDC;
  HBITMAP FBitmap = nullptr;  // a context of its own (measuring without a font)
  void* FOldFont = nullptr;
};

// WM_COMMAND notification from a child control to its parent.
void NotifyParent(HWND wnd, Word code);
// The text and background colours of a control: WM_CTLCOLOR... of its parent,
// else the system colours given. Answers the brush to fill with (owned by the
// parent, or a system brush).
HBRUSH ControlColors(HWND wnd, HDC dc, UINT ctlColorMsg, int textColorIndex, int backColorIndex);

// Code points of UTF-8 text up to its first NUL; invalid bytes become U+FFFD.
std::u32string DecodeText(const char* text);
std::u32string DecodeText(const String& text);

// Registers a window class of the standard controls once.
void RegisterControlClass(const char* name, WNDPROC proc, int cursorId, UINT style = CS_DBLCLKS);
// The character after a single '&' of a caption, upper-cased; 0 when none.
char32_t AccelChar(const String& caption);
// A new bitmap with a copy of the pixels (0 for none).
HBITMAP CopyBitmap(HBITMAP bitmap);

// The window classes, registered once.
void RegisterEditClass();
void RegisterListBoxClass();

}  // namespace qmstd
