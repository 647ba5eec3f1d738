// What the editors' painting tests share: the four looks the sheets are drawn
// in, and the set-up before painting (messages pumped so text can be drawn,
// no antialiasing, the theme library present and active).
#pragma once

#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"

struct TEditPaintLook {
  const char* Name;
  TqcLookAndFeelKind Kind;
  bool Native;
};
inline const TEditPaintLook kEditPaintLooks[] = {
    {"standard", lfStandard, false}, {"flat", lfFlat, false}, {"ultraflat", lfUltraFlat, false}, {"native", lfStandard, true}};

inline void EditPaintSetUp() {
  ProcessPendingMessages();
  SetAntialiasing(false);
  SetThemeLibraryAbsent(false);
  qcInitializeUxTheme();
  qcInitializeThemeManager();
  SetThemeActive(true);
}
