#include "qcThemeManager.h"

#include <bit>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/Windows.h"

namespace {

const char* const kThemedObjectTypeClassLists[qcThemedObjectTypeCount] = {
    "Button", "Clock", "ComboBox", "Edit", "ExplorerBar", "Header", "ListView", "Menu",
    "Page", "Progress", "Rebar", "ScrollBar", "Spin", "StartPanel", "Status", "Tab",
    "TaskBand", "TaskBar", "ToolBar", "ToolTip", "TrackBar", "TrayNotify", "TreeView", "Window"};

struct TqcThemeCacheEntry {
  HTHEME Handle = nullptr;
  String ClassList;
};

class TqcThemeChangedEventReceiver;

struct TqcThemeManagerState {
  bool Started = false;
  bool ThemesActive = false;
  std::unique_ptr<TqcThemeChangedEventReceiver> Receiver;
  TqcThemeCacheEntry Cache[qcThemedObjectTypeCount];
  int OpenCount = 0;
};

// Made once and never destroyed: no static destructor touches the window system.
TqcThemeManagerState& ThemeManagerState() {
  static auto* s = new TqcThemeManagerState;
  return *s;
}

bool ThemeManagerValidType(TqcThemedObjectType Type) { return Type >= 0 && Type < qcThemedObjectTypeCount; }

void ThemeManagerNotifyAll();

// A hidden window that hears the system's theme change: every handle is
// closed, the active flag read again, and then every notificator told.
class TqcThemeChangedEventReceiver {
public:
  TqcThemeChangedEventReceiver() { FWindow = AllocateHWnd([this](TMessage& Message) { WndProc(Message); }); }
  ~TqcThemeChangedEventReceiver() {
    ThemeManagerState().ThemesActive = false;
    DeallocateHWnd(FWindow);
  }
  TqcThemeChangedEventReceiver(const TqcThemeChangedEventReceiver&) = delete;
  TqcThemeChangedEventReceiver& operator=(const TqcThemeChangedEventReceiver&) = delete;

private:
  void WndProc(TMessage& Message) {
    if (Message.Msg != WM_THEMECHANGED) {
      Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
      return;
    }
    qcCloseAllThemes();
    DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
    ThemeManagerState().ThemesActive = qcUxTheme::IsThemeActive();
    Message.Result = 0;
    ThemeManagerNotifyAll();
  }
  HWND FWindow = nullptr;
};

void ThemeManagerEnsureStarted() {
  if (!ThemeManagerState().Started) qcInitializeThemeManager();
}

// Every notificator that exists, in creation order. Each carries a serial
// number, so a notice walk can tell a notificator that was there when it began
// from a new one made at the same address meanwhile.
struct TqcThemeNotificatorList {
  struct TEntry {
    TqcThemeChangedNotificator* Notificator;
    uint64_t Serial;
  };
  std::vector<TEntry> Entries;
  uint64_t NextSerial = 1;

  static TqcThemeNotificatorList& Get() {
    static auto* l = new TqcThemeNotificatorList;
    return *l;
  }
  void Add(TqcThemeChangedNotificator* n) { Entries.push_back({n, NextSerial++}); }
  void Remove(TqcThemeChangedNotificator* n) {
    std::erase_if(Entries, [n](const TEntry& e) { return e.Notificator == n; });
  }
  bool Listed(const TEntry& e) const {
    for (const TEntry& x : Entries)
      if (x.Notificator == e.Notificator && x.Serial == e.Serial) return true;
    return false;
  }
  // Each notificator listed when the walk begins and still listed when its
  // turn comes is told once; one made inside a notice waits for the next change.
  void NotifyAll() {
    std::vector<TEntry> walk = Entries;
    for (const TEntry& e : walk) {
      if (!Listed(e) || !e.Notificator->OnThemeChanged) continue;
      // a copy: the notificator may be destroyed by its own notice
      std::function<void()> notice = e.Notificator->OnThemeChanged;
      notice();
    }
  }
};

void ThemeManagerNotifyAll() { TqcThemeNotificatorList::Get().NotifyAll(); }

}  // namespace

TqcThemeChangedNotificator::TqcThemeChangedNotificator() { TqcThemeNotificatorList::Get().Add(this); }

TqcThemeChangedNotificator::~TqcThemeChangedNotificator() { TqcThemeNotificatorList::Get().Remove(this); }

const char* qcThemedObjectTypeClassList(TqcThemedObjectType Type) {
  return ThemeManagerValidType(Type) ? kThemedObjectTypeClassLists[Type] : "";
}

bool AreVisualStylesAvailable(TqcThemedObjectTypes Types) {
  ThemeManagerEnsureStarted();
  if (!ThemeManagerState().ThemesActive || !qcIsThemeLibraryLoaded()) return false;
  // only the asked types are visited (most calls ask for none or one)
  for (TqcThemedObjectTypes rest = Types; rest != 0; rest &= rest - 1) {
    const int t = std::countr_zero(rest);
    if (t >= qcThemedObjectTypeCount) break;
    if (!OpenTheme(TqcThemedObjectType(t))) return false;
  }
  return true;
}

HTHEME OpenTheme(TqcThemedObjectType Type, const String& ClassList) {
  if (!AreVisualStylesAvailable() || !ThemeManagerValidType(Type)) return nullptr;
  TqcThemeManagerState& s = ThemeManagerState();
  TqcThemeCacheEntry& e = s.Cache[Type];
  if (e.Handle) {
    if (ClassList.empty() || SameText(ClassList, e.ClassList)) return e.Handle;
    CloseTheme(Type);
  }
  String list = !ClassList.empty() ? ClassList : !e.ClassList.empty() ? e.ClassList : String(kThemedObjectTypeClassLists[Type]);
  e.Handle = qcUxTheme::OpenThemeData(nullptr, list);
  ++s.OpenCount;
  if (e.Handle) e.ClassList = list;
  else e.ClassList.clear();
  return e.Handle;
}

HRESULT CloseTheme(TqcThemedObjectType Type) {
  if (!AreVisualStylesAvailable()) return S_FALSE;
  if (!ThemeManagerValidType(Type)) return S_OK;
  TqcThemeCacheEntry& e = ThemeManagerState().Cache[Type];
  e.ClassList.clear();
  if (!e.Handle) return S_OK;
  HRESULT r = qcUxTheme::CloseThemeData(e.Handle);
  e.Handle = nullptr;
  return r;
}

void qcCloseAllThemes() {
  for (TqcThemeCacheEntry& e : ThemeManagerState().Cache) {
    if (!e.Handle) continue;
    qcUxTheme::CloseThemeData(e.Handle);
    e.Handle = nullptr;
  }
}

bool qcThemesActive() {
  ThemeManagerEnsureStarted();
  return ThemeManagerState().ThemesActive;
}

String qcThemeClassList(TqcThemedObjectType Type) {
  return ThemeManagerValidType(Type) ? ThemeManagerState().Cache[Type].ClassList : String();
}

int qcThemeOpenCount() { return ThemeManagerState().OpenCount; }

void qcInitializeThemeManager() {
  qcFinalizeThemeManager();
  TqcThemeManagerState& s = ThemeManagerState();
  s.Started = true;
  qcInitializeUxTheme();
  if (!qcIsThemeLibraryLoaded()) return;
  s.ThemesActive = qcUxTheme::IsThemeActive();
  s.Receiver = std::make_unique<TqcThemeChangedEventReceiver>();
}

void qcFinalizeThemeManager() {
  TqcThemeManagerState& s = ThemeManagerState();
  s.Receiver.reset();  // clears the active flag
  s.ThemesActive = false;
  qcCloseAllThemes();
  for (TqcThemeCacheEntry& e : s.Cache) e.ClassList.clear();
  qcFinalizeUxTheme();
  s.Started = false;
}
