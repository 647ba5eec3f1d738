/*
 * Loads the UxTheme module at run time, looks its functions up by name and forwards calls through
 * the pointers found. One shared binding holds the module handle, the pointer table and a flag
 * that loading was tried; the queries and forwarders reach the table through UxThemeFns, which
 * binds on first use. A single list of entry points drives the binding, the name list and the
 * count, so the three agree in content and order.
 */
#include "qcUxTheme.h"

#include "platform/gui/Modules.h"

namespace {

const char* const kUxThemeModuleName = "UxTheme.dll";

// The fields tell three states apart: Tried false is not bound yet, Tried true with a null Module
// is a failed load, and both set is a loaded library.
struct TqcUxThemeBinding {
  HMODULE Module = nullptr;
  bool Tried = false;  // binding ran (it runs on its own on first use)
  TqcUxThemeFunctions Functions;
};

TqcUxThemeBinding& UxThemeBinding() {
  static TqcUxThemeBinding b;
  return b;
}

// Calls F for every entry point with its name, in binding order.
template <class F> void UxThemeForEachEntry(TqcUxThemeFunctions& fns, F f) {
// One name gives both the text looked up and the member that receives the pointer, so the two
// cannot differ. A member of TqcUxThemeFunctions without a line here stays null.
#define QC_UXTHEME_ENTRY(name) f(#name, fns.name)
  QC_UXTHEME_ENTRY(CloseThemeData);
  QC_UXTHEME_ENTRY(DrawThemeBackground);
  QC_UXTHEME_ENTRY(DrawThemeEdge);
  QC_UXTHEME_ENTRY(DrawThemeIcon);
  QC_UXTHEME_ENTRY(DrawThemeParentBackground);
  QC_UXTHEME_ENTRY(DrawThemeText);
  QC_UXTHEME_ENTRY(EnableThemeDialogTexture);
  QC_UXTHEME_ENTRY(GetCurrentThemeName);
  QC_UXTHEME_ENTRY(GetThemeAppProperties);
  QC_UXTHEME_ENTRY(GetThemeBackgroundContentRect);
  QC_UXTHEME_ENTRY(GetThemeBackgroundRegion);
  QC_UXTHEME_ENTRY(GetThemeBackgroundExtent);
  QC_UXTHEME_ENTRY(GetThemeBool);
  QC_UXTHEME_ENTRY(GetThemeColor);
  QC_UXTHEME_ENTRY(GetThemeDocumentationProperty);
  QC_UXTHEME_ENTRY(GetThemeEnumValue);
  QC_UXTHEME_ENTRY(GetThemeFilename);
  QC_UXTHEME_ENTRY(GetThemeFont);
  QC_UXTHEME_ENTRY(GetThemeInt);
  QC_UXTHEME_ENTRY(GetThemeIntList);
  QC_UXTHEME_ENTRY(GetThemeMargins);
  QC_UXTHEME_ENTRY(GetThemeMetric);
  QC_UXTHEME_ENTRY(GetThemePartSize);
  QC_UXTHEME_ENTRY(GetThemePosition);
  QC_UXTHEME_ENTRY(GetThemePropertyOrigin);
  QC_UXTHEME_ENTRY(GetThemeRect);
  QC_UXTHEME_ENTRY(GetThemeString);
  QC_UXTHEME_ENTRY(GetThemeSysBool);
  QC_UXTHEME_ENTRY(GetThemeSysColor);
  QC_UXTHEME_ENTRY(GetThemeSysColorBrush);
  QC_UXTHEME_ENTRY(GetThemeSysFont);
  QC_UXTHEME_ENTRY(GetThemeSysInt);
  QC_UXTHEME_ENTRY(GetThemeSysSize);
  QC_UXTHEME_ENTRY(GetThemeSysString);
  QC_UXTHEME_ENTRY(GetThemeTextExtent);
  QC_UXTHEME_ENTRY(GetThemeTextMetrics);
  QC_UXTHEME_ENTRY(GetWindowTheme);
  QC_UXTHEME_ENTRY(HitTestThemeBackground);
  QC_UXTHEME_ENTRY(IsAppThemed);
  QC_UXTHEME_ENTRY(IsThemeActive);
  QC_UXTHEME_ENTRY(IsThemePartDefined);
  QC_UXTHEME_ENTRY(IsThemeBackgroundPartiallyTransparent);
  QC_UXTHEME_ENTRY(IsThemeDialogTextureEnabled);
  QC_UXTHEME_ENTRY(OpenThemeData);
  QC_UXTHEME_ENTRY(SetThemeAppProperties);
  QC_UXTHEME_ENTRY(SetWindowTheme);
#undef QC_UXTHEME_ENTRY
}

// The bound entry points, binding on first use.
const TqcUxThemeFunctions& UxThemeFns() {
  TqcUxThemeBinding& b = UxThemeBinding();
  // Tests Tried, not Module: where the module is missing, the load is attempted once and not again
  // on every call.
  if (!b.Tried) qcInitializeUxTheme();
  return b.Functions;
}

}  // namespace

const std::vector<String>& qcUxThemeFunctionNames() {
  static const std::vector<String> names = [] {
    std::vector<String> v;
    // An unbound table, used just to walk the entries: asking for the names does not load the
    // library.
    TqcUxThemeFunctions fns;
    UxThemeForEachEntry(fns, [&](const char* name, auto&) { v.emplace_back(name); });
    return v;
  }();
  return names;
}

void qcInitializeUxTheme() {
  // Has to come first: it frees the module held before and nulls the table, so a failed load
  // leaves no pointer from the earlier binding. It also clears Tried, which is therefore set after
  // it.
  qcFinalizeUxTheme();
  TqcUxThemeBinding& b = UxThemeBinding();
  b.Tried = true;
  b.Module = LoadLibrary(kUxThemeModuleName);
  if (!b.Module) return;
  UxThemeForEachEntry(b.Functions, [&](const char* name, auto& entry) {
    entry = GetProc<std::remove_reference_t<decltype(entry)>>(b.Module, name);
  });
}

void qcFinalizeUxTheme() {
  TqcUxThemeBinding& b = UxThemeBinding();
  // The pointers lead into the module, so they are cleared before it is freed. Open theme handles
  // must be closed earlier still, as qcFinalizeThemeManager does, while CloseThemeData is bound.
  b.Functions = TqcUxThemeFunctions();
  if (b.Module) FreeLibrary(b.Module);
  b.Module = nullptr;
  // With the flag down, the next call through UxThemeFns loads the library again, even if it
  // merely asks whether it is loaded.
  b.Tried = false;
}

bool qcIsThemeLibraryLoaded() {
  UxThemeFns();
  return UxThemeBinding().Module != nullptr;
}

const TqcUxThemeFunctions& qcUxThemeFunctions() { return UxThemeFns(); }

int qcBoundUxThemeFunctionCount() {
  int n = 0;
  // A copy, because the walk takes a table it could change. Without the module the count is 0.
  TqcUxThemeFunctions fns = UxThemeFns();
  UxThemeForEachEntry(fns, [&](const char*, auto& entry) { n += entry != nullptr; });
  return n;
}

namespace qcUxTheme {

HRESULT CloseThemeData(HTHEME Theme) {
  // The pointer is fetched on each call and not kept, so a new binding takes effect at once; the
  // other forwarders do the same.
  auto f = UxThemeFns().CloseThemeData;
  return f ? f(Theme) : E_FAIL;
}

HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* R, const TRect* ClipRect) {
  auto f = UxThemeFns().DrawThemeBackground;
  return f ? f(Theme, DC, PartId, StateId, R, ClipRect) : E_FAIL;
}

HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* DestRect, UINT Edge, UINT Flags,
                      TRect* ContentRect) {
  auto f = UxThemeFns().DrawThemeEdge;
  return f ? f(Theme, DC, PartId, StateId, DestRect, Edge, Flags, ContentRect) : E_FAIL;
}

HRESULT DrawThemeParentBackground(HWND Wnd, HDC DC, const TRect* R) {
  auto f = UxThemeFns().DrawThemeParentBackground;
  return f ? f(Wnd, DC, R) : E_FAIL;
}

HRESULT DrawThemeText(HTHEME Theme, HDC DC, int PartId, int StateId, const String& Text, int CharCount,
                      DWORD TextFlags, DWORD TextFlags2, const TRect* R) {
  auto f = UxThemeFns().DrawThemeText;
  return f ? f(Theme, DC, PartId, StateId, Text, CharCount, TextFlags, TextFlags2, R) : E_FAIL;
}

HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* BoundingRect,
                                      TRect* ContentRect) {
  auto f = UxThemeFns().GetThemeBackgroundContentRect;
  return f ? f(Theme, DC, PartId, StateId, BoundingRect, ContentRect) : E_FAIL;
}

HRESULT GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color) {
  auto f = UxThemeFns().GetThemeColor;
  return f ? f(Theme, PartId, StateId, PropId, Color) : E_FAIL;
}

HRESULT GetThemePartSize(HTHEME Theme, HDC DC, int PartId, int StateId, const TRect* R, THEMESIZE SizeKind,
                         TSize* Size) {
  auto f = UxThemeFns().GetThemePartSize;
  return f ? f(Theme, DC, PartId, StateId, R, SizeKind, Size) : E_FAIL;
}

bool IsThemeActive() {
  // An unbound function reads as themes not active, so the theme manager then reports no visual
  // styles.
  auto f = UxThemeFns().IsThemeActive;
  return f && f();
}

bool IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int PartId, int StateId) {
  auto f = UxThemeFns().IsThemeBackgroundPartiallyTransparent;
  return f && f(Theme, PartId, StateId);
}

HTHEME OpenThemeData(HWND Wnd, const String& ClassList) {
  auto f = UxThemeFns().OpenThemeData;
  return f ? f(Wnd, ClassList) : nullptr;
}

}  // namespace qcUxTheme
