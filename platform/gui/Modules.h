// Modules looked up by name at run time. The program's "libraries" are tables
// of our own functions: a module is loaded by name (case does not matter, the
// ".dll" ending is optional) and its functions are found by name. A test can
// make a module absent, as on a system that lacks it.
//
// "USER32" offers, with these signatures: MonitorFromPoint(TPoint, DWORD),
// MonitorFromRect(const TRect*, DWORD), MonitorFromWindow(HWND, DWORD) answering
// HMONITOR; GetMonitorInfoA/W(HMONITOR, TMonitorInfo*) and
// GetScrollBarInfo(HWND, LONG, TScrollBarInfo*) answering bool.
#pragma once

#include <map>

#include "WinTypes.h"

struct HMODULE__; using HMODULE = HMODULE__*;

using TModuleFunctions = std::map<String, void*>;

// Adds (or replaces) a module; its functions are plain function pointers cast to void*.
void RegisterModule(const String& name, const TModuleFunctions& functions);
HMODULE LoadLibrary(const String& name);  // 0: no such module, or absent
HMODULE GetModuleHandle(const String& name);  // as LoadLibrary, without counting a load
bool FreeLibrary(HMODULE module);
void* GetProcAddress(HMODULE module, const String& name);  // 0 when the module lacks it
// A function of a module as a typed pointer (0 when missing).
template <class F> F GetProc(HMODULE module, const String& name) { return reinterpret_cast<F>(GetProcAddress(module, name)); }
// The test switch: an absent module cannot be loaded (handles already given out stay usable).
void SetModuleAbsent(const String& name, bool absent);
