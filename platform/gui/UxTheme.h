// Visual styles: theme handles per class name and the drawing of each
// (class, part, state) from one table, with sizes, margins and colours. Styles
// can be switched off and on at run time (WM_THEMECHANGED is broadcast). The
// functions are also the module "UxTheme.dll" of Modules.h, so code that binds
// them by name finds them there, and a test can make that module absent.
#pragma once

#include "Graphics.h"
#include "Modules.h"

#include <vector>

struct HTHEME__; using HTHEME = HTHEME__*;
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u), E_INVALIDARG = HRESULT(0x80070057u),
                  E_PROP_ID_UNSUPPORTED = HRESULT(0x80070490u);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// Colour properties.
enum : int { TMT_BORDERCOLOR = 3801, TMT_FILLCOLOR = 3802, TMT_TEXTCOLOR = 3803, TMT_BUTTONFACE_COLOR = 204 };
enum : int { TMT_CONTENTMARGINS = 3602, TMT_SIZINGMARGINS = 3601, TMT_BORDERSIZE = 2403 };

// Classes, parts and states drawn by the table.
enum : int { BP_PUSHBUTTON = 1, BP_RADIOBUTTON = 2, BP_CHECKBOX = 3, BP_GROUPBOX = 4 };
enum : int { PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5 };
enum : int { RBS_UNCHECKEDNORMAL = 1, RBS_UNCHECKEDHOT, RBS_UNCHECKEDPRESSED, RBS_UNCHECKEDDISABLED,
             RBS_CHECKEDNORMAL, RBS_CHECKEDHOT, RBS_CHECKEDPRESSED, RBS_CHECKEDDISABLED };
enum : int { CBS_UNCHECKEDNORMAL = 1, CBS_UNCHECKEDHOT, CBS_UNCHECKEDPRESSED, CBS_UNCHECKEDDISABLED,
             CBS_CHECKEDNORMAL, CBS_CHECKEDHOT, CBS_CHECKEDPRESSED, CBS_CHECKEDDISABLED, CBS_MIXEDNORMAL,
             CBS_MIXEDHOT, CBS_MIXEDPRESSED, CBS_MIXEDDISABLED };
enum : int { EP_EDITTEXT = 1 };
enum : int { ETS_NORMAL = 1, ETS_HOT, ETS_SELECTED, ETS_DISABLED, ETS_FOCUSED, ETS_READONLY };
enum : int { CP_DROPDOWNBUTTON = 1 };
enum : int { CBXS_NORMAL = 1, CBXS_HOT, CBXS_PRESSED, CBXS_DISABLED };
enum : int { HP_HEADERITEM = 1 };
enum : int { HIS_NORMAL = 1, HIS_HOT, HIS_PRESSED };
enum : int { SBP_ARROWBTN = 1, SBP_THUMBBTNHORZ, SBP_THUMBBTNVERT, SBP_LOWERTRACKHORZ, SBP_UPPERTRACKHORZ,
             SBP_LOWERTRACKVERT, SBP_UPPERTRACKVERT, SBP_GRIPPERHORZ, SBP_GRIPPERVERT, SBP_SIZEBOX };
enum : int { ABS_UPNORMAL = 1, ABS_UPHOT, ABS_UPPRESSED, ABS_UPDISABLED, ABS_DOWNNORMAL, ABS_DOWNHOT,
             ABS_DOWNPRESSED, ABS_DOWNDISABLED, ABS_LEFTNORMAL, ABS_LEFTHOT, ABS_LEFTPRESSED, ABS_LEFTDISABLED,
             ABS_RIGHTNORMAL, ABS_RIGHTHOT, ABS_RIGHTPRESSED, ABS_RIGHTDISABLED };
enum : int { SCRBS_NORMAL = 1, SCRBS_HOT, SCRBS_PRESSED, SCRBS_DISABLED };
enum : int { SPNP_UP = 1, SPNP_DOWN, SPNP_UPHORZ, SPNP_DOWNHORZ };
enum : int { TABP_TABITEM = 1, TABP_PANE = 9 };
enum : int { TP_BUTTON = 1 };
enum : int { TVP_GLYPH = 2 };
enum : int { GLPS_CLOSED = 1, GLPS_OPENED = 2 };
enum : int { TKP_TRACK = 1, TKP_THUMB = 3 };
enum : int { WP_CAPTION = 1, WP_CLOSEBUTTON = 18, WP_SMALLCLOSEBUTTON = 19 };
enum : int { CBS_NORMAL = 1, CBS_HOT = 2, CBS_PUSHED = 3, CBS_DISABLED = 4 };
enum : int { LVP_LISTITEM = 1, LVP_BORDER = 5 };  // the border: a one-pixel frame, margin 1
enum : int { PP_BAR = 1, PP_BARVERT = 2, PP_CHUNK = 3, PP_CHUNKVERT = 4 };
enum : int { SP_PANE = 1, SP_GRIPPERPANE = 2, SP_GRIPPER = 3 };
enum : int { MENU_BARBACKGROUND = 7, MENU_BARITEM = 8, MENU_POPUPBACKGROUND = 9, MENU_POPUPITEM = 14 };
enum : int { MB_ACTIVE = 1, MB_INACTIVE = 2 };
enum : int { MBI_NORMAL = 1, MBI_HOT, MBI_PUSHED, MBI_DISABLED, MBI_DISABLEDHOT, MBI_DISABLEDPUSHED };
enum : int { MPI_NORMAL = 1, MPI_HOT, MPI_DISABLED, MPI_DISABLEDHOT };
enum : UINT { DTT_GRAYED = 0x1 };

struct TMargins {
  int cxLeftWidth = 0, cxRightWidth = 0, cyTopHeight = 0, cyBottomHeight = 0;
};

// The class list names one or more classes separated by ";"; the first known
// one is opened. 0 when styles are off or no class is known.
HTHEME OpenThemeData(HWND wnd, const String& classList);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const TRect* r, const TRect* clip);
HRESULT DrawThemeText(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD textFlags,
                      DWORD textFlags2, const TRect* r);
struct TDTTOpts {
  DWORD dwSize = sizeof(TDTTOpts);
  DWORD dwFlags = 0;
  COLORREF crText = 0;
};
enum : DWORD { DTT_TEXTCOLOR = 0x1 };
HRESULT DrawThemeTextEx(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD textFlags,
                        TRect* r, const TDTTOpts* options);
HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int part, int state, const TRect* dest, UINT edge, UINT flags,
                      TRect* contentRect);
// Draws the parent's background (WM_ERASEBKGND, then WM_PRINTCLIENT) under the
// window's area r (client coordinates of wnd; null: all).
HRESULT DrawThemeParentBackground(HWND wnd, HDC dc, const TRect* r);
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const TRect* bounding, TRect* content);
HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC dc, int part, int state, const TRect* content, TRect* extent);
HRESULT GetThemeColor(HTHEME theme, int part, int state, int propId, COLORREF* color);
HRESULT GetThemePartSize(HTHEME theme, HDC dc, int part, int state, const TRect* r, THEMESIZE size, TSize* psz);
HRESULT GetThemeMargins(HTHEME theme, HDC dc, int part, int state, int propId, const TRect* r, TMargins* margins);
HRESULT GetThemeInt(HTHEME theme, int part, int state, int propId, int* value);
HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int part, int state, const String& text, int count, DWORD flags,
                           const TRect* bounding, TRect* extent);
bool IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
bool IsThemePartDefined(HTHEME theme, int part, int state);
bool IsThemeActive();
bool IsAppThemed();
COLORREF GetThemeSysColor(HTHEME theme, int colorId);
HRESULT GetCurrentThemeName(String* name, String* color, String* size);
HRESULT SetWindowTheme(HWND wnd, const String* subAppName, const String* subIdList);
HTHEME GetWindowTheme(HWND wnd);
HRESULT EnableThemeDialogTexture(HWND wnd, DWORD flags);
bool IsThemeDialogTextureEnabled(HWND wnd);
DWORD GetThemeAppProperties();
void SetThemeAppProperties(DWORD flags);
// The rest of the library's functions: properties the table has no value for
// answer E_PROP_ID_UNSUPPORTED, as the original does for a theme without them.
HRESULT DrawThemeIcon(HTHEME theme, HDC dc, int part, int state, const TRect* r, void* imageList, int image);
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int part, int state, const TRect* r, HRGN* region);
HRESULT GetThemeBool(HTHEME theme, int part, int state, int propId, BOOL* value);
HRESULT GetThemeDocumentationProperty(const String& themeName, const String& propertyName, String* value);
HRESULT GetThemeEnumValue(HTHEME theme, int part, int state, int propId, int* value);
HRESULT GetThemeFilename(HTHEME theme, int part, int state, int propId, String* value);
HRESULT GetThemeFont(HTHEME theme, HDC dc, int part, int state, int propId, TLogFont* font);
HRESULT GetThemeIntList(HTHEME theme, int part, int state, int propId, std::vector<int>* values);
HRESULT GetThemeMetric(HTHEME theme, HDC dc, int part, int state, int propId, int* value);
HRESULT GetThemePosition(HTHEME theme, int part, int state, int propId, TPoint* point);
HRESULT GetThemePropertyOrigin(HTHEME theme, int part, int state, int propId, int* origin);
HRESULT GetThemeRect(HTHEME theme, int part, int state, int propId, TRect* r);
HRESULT GetThemeString(HTHEME theme, int part, int state, int propId, String* value);
bool GetThemeSysBool(HTHEME theme, int boolId);
HBRUSH GetThemeSysColorBrush(HTHEME theme, int colorId);
HRESULT GetThemeSysFont(HTHEME theme, int fontId, TLogFont* font);
HRESULT GetThemeSysInt(HTHEME theme, int intId, int* value);
int GetThemeSysSize(HTHEME theme, int sizeId);
HRESULT GetThemeSysString(HTHEME theme, int stringId, String* value);
HRESULT GetThemeTextMetrics(HTHEME theme, HDC dc, int part, int state, TTextMetric* tm);
enum : DWORD { HTTB_BACKGROUND = 0, HTTB_CAPTION = 4 };
HRESULT HitTestThemeBackground(HTHEME theme, HDC dc, int part, int state, DWORD options, const TRect* r, HRGN region,
                               TPoint test, Word* hitCode);

// Switches visual styles off or on; a change broadcasts WM_THEMECHANGED and
// redraws every window. They start on.
void SetThemeActive(bool active);
// The test switch: the theme library is absent (LoadLibrary("UxTheme.dll") fails).
void SetThemeLibraryAbsent(bool absent);
