// Regions, painting and device contexts of the window system.
//
// A device context draws on a top-level window's retained image (window DCs) or
// on a memory image. Coordinates: logical = device - origin; clipping is kept in
// device coordinates. Everything here runs on the main thread.
#pragma once

#include "WinTypes.h"

struct HBRUSH__; using HBRUSH = HBRUSH__*;
struct HPEN__;   using HPEN = HPEN__*;
struct HFONT__;  using HFONT = HFONT__*;
struct HBITMAP__; using HBITMAP = HBITMAP__*;

struct TPaintStruct;

// ---------------------------------------------------------------- regions
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
constexpr int ERROR = 0;
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { ALTERNATE = 1, WINDING = 2 };

HRGN CreateRectRgn(int l, int t, int r, int b);
HRGN CreateRectRgnIndirect(const TRect& r);
HRGN CreateEllipticRgn(int l, int t, int r, int b);
HRGN CreateEllipticRgnIndirect(const TRect& r);
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h);
HRGN CreatePolygonRgn(const TPoint* pts, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
int GetRgnBox(HRGN rgn, TRect& r);
bool PtInRegion(HRGN rgn, int x, int y);
bool RectInRegion(HRGN rgn, const TRect& r);
bool EqualRgn(HRGN a, HRGN b);
bool SetRectRgn(HRGN rgn, int l, int t, int r, int b);
int RegionType(HRGN rgn);
// Deletes a region, brush, pen, font or bitmap.
bool DeleteObject(void* obj);
inline bool DeleteObject(HRGN r) { return DeleteObject(static_cast<void*>(r)); }

// ---------------------------------------------------------------- invalidation and painting
bool InvalidateRect(HWND wnd, const TRect* r, bool erase);  // client coordinates; null: all
bool InvalidateRgn(HWND wnd, HRGN rgn, bool erase);
bool ValidateRect(HWND wnd, const TRect* r);
bool ValidateRgn(HWND wnd, HRGN rgn);
bool GetUpdateRect(HWND wnd, TRect* r, bool erase);
int GetUpdateRgn(HWND wnd, HRGN rgn, bool erase);
bool UpdateWindow(HWND wnd);
bool RedrawWindow(HWND wnd, const TRect* r, HRGN rgn, UINT flags);
HDC BeginPaint(HWND wnd, TPaintStruct& ps);
bool EndPaint(HWND wnd, const TPaintStruct& ps);
HDC GetDC(HWND wnd);         // client area; 0: the screen overlay
HDC GetWindowDC(HWND wnd);   // whole window, non-client area included
enum : DWORD { DCX_WINDOW = 0x1, DCX_CACHE = 0x2, DCX_CLIPCHILDREN = 0x8, DCX_CLIPSIBLINGS = 0x10,
               DCX_PARENTCLIP = 0x20, DCX_EXCLUDERGN = 0x40, DCX_INTERSECTRGN = 0x80 };
HDC GetDCEx(HWND wnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND wnd, HDC dc);
// Moves client pixels and invalidates only the uncovered part.
int ScrollWindowEx(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN updateRgn,
                   TRect* updateRect, UINT flags);
bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip);

// ---------------------------------------------------------------- device contexts
HDC CreateCompatibleDC(HDC dc);  // a memory context; select a bitmap into it
bool DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height);
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int saved);  // negative: relative to the last save
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetWindowOrgEx(HDC dc, TPoint& p);
bool OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* old);
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old);
bool GetViewportOrgEx(HDC dc, TPoint& p);
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* old);
bool DPtoLP(HDC dc, TPoint* pts, int count);
bool LPtoDP(HDC dc, TPoint* pts, int count);

// Clipping: the clip region is in device coordinates; the rect operations take
// logical ones. GetClipRgn answers 0 when no clip region was selected (also inside
// painting, where the update region clips on its own), 1 with a copy, -1 on error.
int SelectClipRgn(HDC dc, HRGN rgn);
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int GetClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, TRect& r);  // logical coordinates, visible area
int IntersectClipRect(HDC dc, int l, int t, int r, int b);
int ExcludeClipRect(HDC dc, int l, int t, int r, int b);
int OffsetClipRgn(HDC dc, int dx, int dy);
bool RectVisible(HDC dc, const TRect& r);
bool PtVisible(HDC dc, int x, int y);
HWND WindowFromDC(HDC dc);

// Colours: 0x00BBGGRR.
inline COLORREF RGB(int r, int g, int b) { return COLORREF(r & 255) | (COLORREF(g & 255) << 8) | (COLORREF(b & 255) << 16); }
inline int GetRValue(COLORREF c) { return c & 255; }
inline int GetGValue(COLORREF c) { return (c >> 8) & 255; }
inline int GetBValue(COLORREF c) { return (c >> 16) & 255; }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
             PS_INSIDEFRAME = 6 };
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
             NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
             DEFAULT_GUI_FONT = 17 };
enum : DWORD { SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
               SRCINVERT = 0x00660046, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
               DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// System colours (classic scheme) and their brushes. A change broadcasts
// WM_SYSCOLORCHANGE to every top-level and hidden window.
enum : int {
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30, COLOR_ENDCOLORS = 31,
  COLOR_3DFACE = COLOR_BTNFACE, COLOR_3DSHADOW = COLOR_BTNSHADOW, COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT,
};
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
bool SetSysColors(int count, const int* indexes, const COLORREF* colors);
// A brush handle may also be a system colour index plus one, as window classes use.
inline HBRUSH SysColorBrushHandle(int index) { return reinterpret_cast<HBRUSH>(intptr_t(index + 1)); }

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
void* GetStockObject(int index);
// Selects a pen, brush, font or bitmap; answers the previous one of that kind.
void* SelectObject(HDC dc, void* obj);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF c);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF c);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

int FillRect(HDC dc, const TRect& r, HBRUSH brush);
int FrameRect(HDC dc, const TRect& r, HBRUSH brush);
bool InvertRect(HDC dc, const TRect& r);
bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
bool PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
bool MoveToEx(HDC dc, int x, int y, TPoint* old);
bool LineTo(HDC dc, int x, int y);
bool Rectangle(HDC dc, int l, int t, int r, int b);
bool Ellipse(HDC dc, int l, int t, int r, int b);
bool Polyline(HDC dc, const TPoint* pts, int count);
bool Polygon(HDC dc, const TPoint* pts, int count);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
COLORREF GetPixel(HDC dc, int x, int y);
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
bool DrawFocusRect(HDC dc, const TRect& r);

// Fonts: height in pixels (negative: character height, as the class library passes it).
struct TLogFont {
  int lfHeight = -11;
  int lfWidth = 0;
  int lfWeight = 400;  // 700 bold
  bool lfItalic = false, lfUnderline = false, lfStrikeOut = false;
  String lfFaceName = "MS Sans Serif";
};
struct TTextMetric {
  int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  int tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
};
HFONT CreateFontIndirect(const TLogFont& lf);
bool GetObjectLogFont(HFONT font, TLogFont& lf);
bool TextOut(HDC dc, int x, int y, const String& text);
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, const String& text, const int* dx = nullptr);
bool GetTextExtentPoint32(HDC dc, const String& text, TSize& size);
bool GetTextMetrics(HDC dc, TTextMetric& tm);
// Maps a face name of the class library's world to an installed family.
String MapFontFamily(const String& face);

// Whole-window access for tests: saves a top-level window's retained image.
bool SaveWindowImage(HWND wnd, const String& pngFile);
COLORREF GetWindowPixel(HWND wnd, int x, int y);  // window coordinates of its top-level image
// Switches antialiasing for text and shapes (off for pixel tests).
void SetAntialiasing(bool on);
