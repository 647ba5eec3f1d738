// The visual-styles (theme) library, bound at run time by name from its module
// "UxTheme.dll", so that the library runs as well where the module is missing:
// every function the module lacks stays unbound.
//
// The forwarders live in the namespace qcUxTheme and go through the bound entry
// points; call them qualified (qcUxTheme::DrawThemeBackground), since the window
// system's own functions of the same names are the module's implementation.
// Test availability first (AreVisualStylesAvailable of qcThemeManager); a
// forwarder whose function is unbound answers a failure (E_FAIL, 0 or false)
// instead of jumping nowhere.
#pragma once

#include <vector>

#include "platform/gui/UxTheme.h"

// One entry point per bound function (null when the module lacks it). The
// signatures are those of the module's functions.
struct TqcUxThemeFunctions {
  decltype(&::CloseThemeData) CloseThemeData = nullptr;
  decltype(&::DrawThemeBackground) DrawThemeBackground = nullptr;
  decltype(&::DrawThemeEdge) DrawThemeEdge = nullptr;
  decltype(&::DrawThemeIcon) DrawThemeIcon = nullptr;
  decltype(&::DrawThemeParentBackground) DrawThemeParentBackground = nullptr;
  decltype(&::DrawThemeText) DrawThemeText = nullptr;
  decltype(&::EnableThemeDialogTexture) EnableThemeDialogTexture = nullptr;
  decltype(&::GetCurrentThemeName) GetCurrentThemeName = nullptr;
  decltype(&::GetThemeAppProperties) GetThemeAppProperties = nullptr;
  decltype(&::GetThemeBackgroundContentRect) GetThemeBackgroundContentRect = nullptr;
  decltype(&::GetThemeBackgroundRegion) GetThemeBackgroundRegion = nullptr;
  decltype(&::GetThemeBackgroundExtent) GetThemeBackgroundExtent = nullptr;
  decltype(&::GetThemeBool) GetThemeBool = nullptr;
  decltype(&::GetThemeColor) GetThemeColor = nullptr;
  decltype(&::GetThemeDocumentationProperty) GetThemeDocumentationProperty = nullptr;
  decltype(&::GetThemeEnumValue) GetThemeEnumValue = nullptr;
  decltype(&::GetThemeFilename) GetThemeFilename = nullptr;
  decltype(&::GetThemeFont) GetThemeFont = nullptr;
  decltype(&::GetThemeInt) GetThemeInt = nullptr;
  decltype(&::GetThemeIntList) GetThemeIntList = nullptr;
  decltype(&::GetThemeMargins) GetThemeMargins = nullptr;
  decltype(&::GetThemeMetric) GetThemeMetric = nullptr;
  decltype(&::GetThemePartSize) GetThemePartSize = nullptr;
  decltype(&::GetThemePosition) GetThemePosition = nullptr;
  decltype(&::GetThemePropertyOrigin) GetThemePropertyOrigin = nullptr;
  decltype(&::GetThemeRect) GetThemeRect = nullptr;
  decltype(&::GetThemeString) GetThemeString = nullptr;
  decltype(&::GetThemeSysBool) GetThemeSysBool = nullptr;
  decltype(&::GetThemeSysColor) GetThemeSysColor = nullptr;
  decltype(&::GetThemeSysColorBrush) GetThemeSysColorBrush = nullptr;
  decltype(&::GetThemeSysFont) GetThemeSysFont = nullptr;
  decltype(&::GetThemeSysInt) GetThemeSysInt = nullptr;
  decltype(&::GetThemeSysSize) GetThemeSysSize = nullptr;
  decltype(&::GetThemeSysString) GetThemeSysString = nullptr;
  decltype(&::GetThemeTextExtent) GetThemeTextExtent = nullptr;
  decltype(&::GetThemeTextMetrics) GetThemeTextMetrics = nullptr;
  decltype(&::GetWindowTheme) GetWindowTheme = nullptr;
  decltype(&::HitTestThemeBackground) HitTestThemeBackground = nullptr;
  decltype(&::IsAppThemed) IsAppThemed = nullptr;
  decltype(&::IsThemeActive) IsThemeActive = nullptr;
  decltype(&::IsThemePartDefined) IsThemePartDefined = nullptr;
  decltype(&::IsThemeBackgroundPartiallyTransparent) IsThemeBackgroundPartiallyTransparent = nullptr;
  decltype(&::IsThemeDialogTextureEnabled) IsThemeDialogTextureEnabled = nullptr;
  decltype(&::OpenThemeData) OpenThemeData = nullptr;
  decltype(&::SetThemeAppProperties) SetThemeAppProperties = nullptr;
  decltype(&::SetWindowTheme) SetWindowTheme = nullptr;
};

// The names the binding looks up, in binding order (46 of them).
const std::vector<String>& qcUxThemeFunctionNames();

// Loads the theme library and binds its functions by name; a binding made
// before is freed first, so a test can run it again after making the module
// absent or present. Runs on its own on first use of the library.
void qcInitializeUxTheme();
// Unbinds every function and frees the library.
void qcFinalizeUxTheme();
// Whether the theme library is loaded (its module handle is set).
bool qcIsThemeLibraryLoaded();
// The bound entry points (all null while the library is not loaded).
const TqcUxThemeFunctions& qcUxThemeFunctions();
// How many of the entry points are bound.
int qcBoundUxThemeFunctionCount();

namespace qcUxTheme {
HRESULT CloseThemeData(HTHEME Theme);
HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* R, const TRect* ClipRect);
HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* DestRect, UINT Edge, UINT Flags,
                      TRect* ContentRect);
HRESULT DrawThemeParentBackground(HWND Wnd, HDC DC, const TRect* R);
HRESULT DrawThemeText(HTHEME Theme, HDC DC, int PartId, int StateId, const String& Text, int CharCount,
                      DWORD TextFlags, DWORD TextFlags2, const TRect* R);
HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* BoundingRect,
                                      TRect* ContentRect);
HRESULT GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color);
HRESULT GetThemePartSize(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* R, THEMESIZE SizeKind,
                         TSize* Size);
bool IsThemeActive();
bool IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int PartId, int StateId);
HTHEME OpenThemeData(HWND Wnd, const String& ClassList);
}  // namespace qcUxTheme
