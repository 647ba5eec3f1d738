// The clipboard: text (UTF-8 in, code points out) and pictures, shared with
// other applications through the display.
#pragma once

#include "Canvas.h"

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13 };

// Puts text on the clipboard; invalid UTF-8 bytes become U+FFFD.
bool ClipboardSetText(const String& text);
// The clipboard's text; false when it holds none.
bool ClipboardGetText(String& text);
// A copy of the bitmap goes to the clipboard.
bool ClipboardSetBitmap(HBITMAP bitmap);
// A new bitmap with the clipboard's picture (the caller deletes it); 0 when none.
HBITMAP ClipboardGetBitmap();
bool ClipboardHasFormat(UINT format);
void ClipboardClear();

// The class library's view of the clipboard.
class TClipboard : public TPersistent {
public:
  String ClassName() const override { return "TClipboard"; }
  String AsText() const;
  void SetAsText(const String& v) { ClipboardSetText(v); }
  bool HasFormat(UINT format) const { return ClipboardHasFormat(format); }
  void Clear() { ClipboardClear(); }
  void Open() { ++FOpenCount; }
  void Close() {
    if (FOpenCount > 0) --FOpenCount;
  }

private:
  int FOpenCount = 0;
};
TClipboard* Clipboard();
