// An icon in the notification area with a tip, a popup menu and balloons,
// which can hide the application's main window to it and bring it back.
#pragma once

#include <memory>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Tray.h"
#include "platform/rtl/TypInfo.h"
#include "ui/SimpleTimer.h"

// The callback message of every tray icon.
inline constexpr UINT WM_TRAYNOTIFY = WM_USER + 1024;

class TQM1TrayIcon : public TComponent {
  QM_DECLARE_CLASSINFO()

public:
  explicit TQM1TrayIcon(TComponent* AOwner);
  ~TQM1TrayIcon() override;
  String ClassName() const override { return "TQM1TrayIcon"; }

  TIcon& Icon() { return *FIcon; }
  // Copies the icon; a visible icon is updated at once.
  void SetIcon(const TIcon* Value);
  const String& Hint() const { return FHint; }
  void SetHint(const String& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool IconVisible() const { return FIconVisible; }
  void SetIconVisible(bool Value);
  bool Enabled = true;
  bool LeftPopup = false;
  bool WantEnterExitEvents = false;
  bool MinimizeToTray = false;
  bool DesignPreview = false;
  TPopupMenu* PopupMenu = nullptr;

  // Icons to show by index (not owned; forgotten when freed).
  TCustomImageList* IconList() const { return FIconList; }
  void SetIconList(TCustomImageList* Value);
  // The icon list's image shown as Icon; an index outside the list shows nothing new.
  int IconIndex() const { return FIconIndex; }
  void SetIconIndex(int Value);
  // While on, every CycleInterval milliseconds the next icon of IconList shows
  // (after the last the first), then OnCycle runs. Interval 0 cycles nothing.
  bool CycleIcons() const { return FCycleIcons; }
  void SetCycleIcons(bool Value);
  UINT CycleInterval() const { return FCycleTimer->Interval(); }
  void SetCycleInterval(UINT Value);

  // Balloon with icon type 0 none, 1 information, 2 warning, 3 error, 4 the
  // icon's own; the time-out in seconds. A balloon showing is replaced.
  void ShowBalloonHint(const String& Title, const String& Text, int IconType, int TimeoutSeconds);
  void ShowMainForm();
  // Hides the main form to the tray; without a tray it is minimised instead.
  void HideMainForm();

  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseExit, OnCycle, OnBalloonHintShow, OnBalloonHintHide,
      OnBalloonHintTimeout, OnBalloonHintClick, OnMinimizeToTray, OnStartup;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The icon's id in the notification area and the window its messages go to.
  UINT Id() const { return FId; }
  static HWND MessageWindow();

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanShowIcon() { return true; }
  virtual bool AddIcon();
  virtual bool RemoveIcon();
  virtual bool ModifyIcon();

private:
  friend class TQM1TrayHandler;
  TNotifyIconData IconData(UINT Flags) const;
  void HandleTrayMessage(LPARAM What);
  void PopupAtCursor();
  // The cycle timer's step: the next icon of the list, then OnCycle.
  void NextIcon();
  std::unique_ptr<TIcon> FIcon;
  TCustomImageList* FIconList = nullptr;
  int FIconIndex = 0;
  bool FCycleIcons = false;
  std::unique_ptr<TSimpleTimer> FCycleTimer;
  String FHint;
  bool FShowHint = true;
  bool FIconVisible = false;
  bool FMouseInside = false;
  bool FClickPending = false;  // a double click's release is no click
  UINT FId = 0;
  std::unique_ptr<TSimpleTimer> FClickTimer;
};
