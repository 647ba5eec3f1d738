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
enum : int { R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5, R2_NOT = 6,
             R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12,
             R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16 };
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
  int tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
  uint32_t tmFirstChar = 0x20, tmLastChar = 0xFFFF, tmDefaultChar = '?', tmBreakChar = ' ';
  BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0;
};
HFONT CreateFontIndirect(const TLogFont& lf);
bool GetObjectLogFont(HFONT font, TLogFont& lf);
bool TextOut(HDC dc, int x, int y, const String& text);
bool ExtTextOut(HDC dc, int x, int y, UINT options, const TRect* r, const String& text, const int* dx = nullptr);
bool GetTextExtentPoint32(HDC dc, const String& text, TSize& size);
bool GetTextMetrics(HDC dc, TTextMetric& tm);
// Maps a face name of the class library's world to an installed family.
String MapFontFamily(const String& face);

// ---------------------------------------------------------------- more brushes and shapes
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
             HS_DIAGCROSS = 5 };
HBRUSH CreateHatchBrush(int style, COLORREF color);
// A brush that tiles a copy of the bitmap, aligned to the brush origin.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
bool RoundRect(HDC dc, int l, int t, int r, int b, int w, int h);
bool PolyPolyline(HDC dc, const TPoint* pts, const DWORD* counts, int polylines);
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
int SetStretchBltMode(HDC dc, int mode);
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
enum : DWORD { NOTSRCCOPY = 0x00330008, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
               SRCERASE = 0x00440328, NOTSRCERASE = 0x001100A6 };
// Size of a bitmap (0 x 0 for an invalid handle).
TSize GetBitmapSize(HBITMAP bitmap);
HBITMAP GetCurrentBitmap(HDC dc);

// ---------------------------------------------------------------- text
enum : UINT {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000,
  DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000,
};
// Formatted text in a rectangle; answers the height of the text drawn. With
// DT_CALCRECT nothing is drawn and r gets the text's extent (its right and
// bottom move; its left and top stay).
int DrawText(HDC dc, const String& text, int count, TRect& r, UINT format);
// Text with tab stops (positions in pixels from tabOrigin; none: every 8 average
// character widths; one: that interval). Answers the extent packed as
// MAKELONG(width, height).
LONG TabbedTextOut(HDC dc, int x, int y, const String& text, int tabCount, const int* tabStops, int tabOrigin);
DWORD GetTabbedTextExtent(HDC dc, const String& text, int tabCount, const int* tabStops);
// Spreads extra pixels over the break characters of the next text output.
bool SetTextJustification(HDC dc, int extra, int breakCount);
// How many code points fit in maxExtent; fit and the partial widths are optional.
bool GetTextExtentExPoint(HDC dc, const String& text, int maxExtent, int* fit, int* partialWidths, TSize& size);
// Advances of the characters first..last (code points), one per entry of widths.
bool GetCharWidth32(HDC dc, UINT first, UINT last, int* widths);
inline bool GetCharWidth(HDC dc, UINT first, UINT last, int* widths) { return GetCharWidth32(dc, first, last, widths); }
enum : UINT { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// ---------------------------------------------------------------- edges and frame controls
enum : UINT {
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  BDR_OUTER = 0x3, BDR_INNER = 0xC, BDR_RAISED = 0x5, BDR_SUNKEN = 0xA,
  EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9,
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_TOPLEFT = 0x3, BF_BOTTOMRIGHT = 0xC,
  BF_RECT = 0xF, BF_DIAGONAL = 0x10, BF_MIDDLE = 0x800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000, BF_MONO = 0x8000,
  BF_DIAGONAL_ENDTOPRIGHT = 0x16, BF_DIAGONAL_ENDTOPLEFT = 0x13, BF_DIAGONAL_ENDBOTTOMLEFT = 0x19,
  BF_DIAGONAL_ENDBOTTOMRIGHT = 0x1C,
};
// Classic three-dimensional edges in the system colours; BF_ADJUST shrinks r
// by the edge drawn. With BF_DIAGONAL the edge is a line across r from corner
// to corner, ending at the corner its side bits name (r is left as it is).
bool DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags);
enum : UINT { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : UINT {
  DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIOIMAGE = 0x1, DFCS_BUTTONRADIOMASK = 0x2, DFCS_BUTTONRADIO = 0x4,
  DFCS_BUTTON3STATE = 0x8, DFCS_BUTTONPUSH = 0x10,
  DFCS_CAPTIONCLOSE = 0x0, DFCS_CAPTIONMIN = 0x1, DFCS_CAPTIONMAX = 0x2, DFCS_CAPTIONRESTORE = 0x3,
  DFCS_CAPTIONHELP = 0x4,
  DFCS_MENUARROW = 0x0, DFCS_MENUCHECK = 0x1, DFCS_MENUBULLET = 0x2,
  DFCS_SCROLLUP = 0x0, DFCS_SCROLLDOWN = 0x1, DFCS_SCROLLLEFT = 0x2, DFCS_SCROLLRIGHT = 0x3,
  DFCS_SCROLLCOMBOBOX = 0x5, DFCS_SCROLLSIZEGRIP = 0x8, DFCS_SCROLLSIZEGRIPRIGHT = 0x10,
  DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400, DFCS_TRANSPARENT = 0x800,
  DFCS_HOT = 0x1000, DFCS_ADJUSTRECT = 0x2000, DFCS_FLAT = 0x4000, DFCS_MONO = 0x8000,
};
bool DrawFrameControl(HDC dc, TRect& r, UINT type, UINT state);
// The system bitmaps by resource number.
enum : int { OBM_CHECKBOXES = 32759 };
// A new bitmap of the system's; the caller deletes it. 0 for an unknown number.
HBITMAP LoadSystemBitmap(int id);
// A system bitmap by number, or one of the program's drawn bitmaps by resource
// name (QC_ARROWBITMAP ...); a new bitmap the caller deletes, 0 when unknown.
HBITMAP LoadBitmap(HINSTANCE inst, int id);
HBITMAP LoadBitmap(HINSTANCE inst, const String& name);
inline HBITMAP LoadBitmap(HINSTANCE inst, const char* name) { return LoadBitmap(inst, String(name)); }

// Whole-window access for tests: saves a top-level window's retained image.
bool SaveWindowImage(HWND wnd, const String& pngFile);
COLORREF GetWindowPixel(HWND wnd, int x, int y);  // window coordinates of its top-level image
bool SaveBitmapImage(HBITMAP bitmap, const String& pngFile);
bool SaveCursorImage(HCURSOR cursor, const String& pngFile);  // the program's drawn cursors
// Switches antialiasing for text and shapes (off for pixel tests).
void SetAntialiasing(bool on);
