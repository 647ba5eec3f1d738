// The theme manager: one open theme handle per themed object type, whether
// themes are active, and the theme-change notice. A hidden window hears the
// system's WM_THEMECHANGED: it closes every handle (each reopens on its next
// use with the class list it had), reads the active flag again and tells every
// notificator.
//
// Visual styles are available when the theme library loads and themes are
// active. The state is made on first use; qcFinalizeThemeManager frees it (the
// receiver, the handles, then the library) and qcInitializeThemeManager makes
// it again, binding the library anew.
#pragma once

#include <cstdint>
#include <functional>

#include "qcUxTheme.h"

enum TqcThemedObjectType {
  totButton, totClock, totComboBox, totEdit, totExplorerBar, totHeader, totListView, totMenu, totPage,
  totProgress, totRebar, totScrollBar, totSpin, totStartPanel, totStatus, totTab, totTaskBand, totTaskBar,
  totToolBar, totToolTip, totTrackBar, totTrayNotify, totTreeView, totWindow
};
constexpr int qcThemedObjectTypeCount = 24;

// A set of themed object types: bit n stands for the type of value n.
using TqcThemedObjectTypes = uint32_t;
constexpr TqcThemedObjectTypes qcThemedTypes(TqcThemedObjectType Type) { return TqcThemedObjectTypes(1) << Type; }
template <class... T>
constexpr TqcThemedObjectTypes qcThemedTypes(TqcThemedObjectType Type, T... Others) {
  return qcThemedTypes(Type) | qcThemedTypes(Others...);
}

// A type's default class list: its name ("Button", "ComboBox", ...).
const char* qcThemedObjectTypeClassList(TqcThemedObjectType Type);

// Themes active and the library loaded, and for every type in Types a theme
// handle (opened when needed). An empty set tests only the first two.
bool AreVisualStylesAvailable(TqcThemedObjectTypes Types = 0);
inline bool AreVisualStylesAvailable(TqcThemedObjectType Type) { return AreVisualStylesAvailable(qcThemedTypes(Type)); }

// The type's theme handle, 0 when styles are not available or no class of the
// list opens. Without a class list the cached handle is answered, else the one
// opened with the stored class list or the type's default. A class list that
// differs (case aside) from the cached handle's closes it and opens anew.
HTHEME OpenTheme(TqcThemedObjectType Type, const String& ClassList = String());
// Closes the type's handle and forgets its class list: S_FALSE when styles are
// not available, S_OK when nothing was open, else the close's answer.
HRESULT CloseTheme(TqcThemedObjectType Type);
// Closes every open handle; the class lists stay for the next open.
void qcCloseAllThemes();
// Whether themes were active when last asked (start-up and theme changes).
bool qcThemesActive();

// The stored class list of a type (empty when none), and how many times a
// theme has been opened since start-up, for checking the cache.
String qcThemeClassList(TqcThemedObjectType Type);
int qcThemeOpenCount();

// Tells its owner when the theme changed. Created and destroyed on the main
// thread; a notificator may be destroyed, or others created, inside a notice.
class TqcThemeChangedNotificator {
public:
  TqcThemeChangedNotificator();
  virtual ~TqcThemeChangedNotificator();
  TqcThemeChangedNotificator(const TqcThemeChangedNotificator&) = delete;
  TqcThemeChangedNotificator& operator=(const TqcThemeChangedNotificator&) = delete;
  std::function<void()> OnThemeChanged;
};

// Binds the theme library anew and, when it loads, reads the active flag and
// makes the theme-change receiver (frees what was made before first).
void qcInitializeThemeManager();
// Destroys the receiver, closes every handle and frees the library.
// Notificators stay listed and hear changes again after the next start-up.
void qcFinalizeThemeManager();
