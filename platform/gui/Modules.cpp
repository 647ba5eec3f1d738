/*
 * Keeps one table, from a normalised module name to a heap record with its functions, an absence
 * flag and a load count. GetModuleHandle registers the built-in entries before it searches,
 * LoadLibrary adds a count to what that finds, and GetProcAddress reads only the record it is
 * handed. Records are not freed here, so a handle outlives both FreeLibrary and a switch to
 * absent.
 */
#include "Modules.h"

#include <vector>

#include "Windows.h"

namespace qmgui {
void RegisterThemeModule();  // UxTheme.cpp
}

struct HMODULE__ {
  String name;
  TModuleFunctions functions;
  bool absent = false;
  int loads = 0;
};

namespace {

// "user32.dll" becomes "USER32.DLL" and then "USER32". A bare ".dll" has just four characters and
// stays whole, so it cannot turn into an empty key.
String Key(const String& name) {
  String k = UpperCase(name);
  if (k.size() > 4 && k.compare(k.size() - 4, 4, ".DLL") == 0) k.resize(k.size() - 4);
  return k;
}

std::map<String, HMODULE>& Modules() {
  static auto* m = new std::map<String, HMODULE>;
  return *m;
}

bool MonitorInfoForward(HMONITOR m, TMonitorInfo* info) { return info && GetMonitorInfo(m, *info); }
HMONITOR MonitorFromPointForward(TPoint p, DWORD flags) { return MonitorFromPoint(p, flags); }
HMONITOR MonitorFromRectForward(const TRect* r, DWORD flags) { return r ? MonitorFromRect(*r, flags) : nullptr; }
HMONITOR MonitorFromWindowForward(HWND w, DWORD flags) { return MonitorFromWindow(w, flags); }
bool ScrollBarInfoForward(HWND w, LONG idObject, TScrollBarInfo* info) {
  return info && GetScrollBarInfo(w, idObject, *info);
}

// The window system's own monitor functions, looked up by name by the control library.
void RegisterUser32() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a lookup made during registration returns at once instead of
  // recursing.
  done = true;
  TModuleFunctions f = {
      {"MonitorFromPoint", reinterpret_cast<void*>(&MonitorFromPointForward)},
      {"MonitorFromRect", reinterpret_cast<void*>(&MonitorFromRectForward)},
      {"MonitorFromWindow", reinterpret_cast<void*>(&MonitorFromWindowForward)},
      {"GetMonitorInfoA", reinterpret_cast<void*>(&MonitorInfoForward)},
      {"GetMonitorInfoW", reinterpret_cast<void*>(&MonitorInfoForward)},
      {"GetMonitorInfo", reinterpret_cast<void*>(&MonitorInfoForward)},
      {"GetScrollBarInfo", reinterpret_cast<void*>(&ScrollBarInfoForward)},
  };
  RegisterModule("USER32.DLL", f);
  qmgui::RegisterThemeModule();
}

}  // namespace

void RegisterModule(const String& name, const TModuleFunctions& functions) {
  // A new key yields a null slot, filled below. An existing record is reused, so handles already
  // given out see the new functions while absent and loads keep their values.
  HMODULE& m = Modules()[Key(name)];
  if (!m) {
    m = new HMODULE__;
    m->name = name;
  }
  m->functions = functions;
}

HMODULE GetModuleHandle(const String& name) {
  RegisterUser32();
  auto it = Modules().find(Key(name));
  if (it == Modules().end() || it->second->absent) return nullptr;
  return it->second;
}

HMODULE LoadLibrary(const String& name) {
  HMODULE m = GetModuleHandle(name);
  if (m) ++m->loads;
  return m;
}

bool FreeLibrary(HMODULE module) {
  if (!module || module->loads <= 0) return false;
  --module->loads;
  return true;
}

void* GetProcAddress(HMODULE module, const String& name) {
  if (!module) return nullptr;
  auto it = module->functions.find(name);
  return it == module->functions.end() ? nullptr : it->second;
}

void SetModuleAbsent(const String& name, bool absent) {
  RegisterUser32();
  HMODULE& m = Modules()[Key(name)];
  // An unregistered name gets an empty record, and a later RegisterModule leaves its absent flag
  // alone.
  if (!m) {
    m = new HMODULE__;
    m->name = name;
  }
  m->absent = absent;
}
