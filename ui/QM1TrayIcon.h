// An icon in the notification area with a tip, a popup menu and balloons,
// which can hide the application's main window to it and bring it back.
#pragma once

#include <memory>

#include "platform/gui/Forms.h"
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
  virtual bool CanShowIcon() { return true; }
  virtual bool AddIcon();
  virtual bool RemoveIcon();
  virtual bool ModifyIcon();

private:
  friend class TQM1TrayHandler;
  TNotifyIconData IconData(UINT Flags) const;
  void HandleTrayMessage(LPARAM What);
  void PopupAtCursor();
  std::unique_ptr<TIcon> FIcon;
  String FHint;
  bool FShowHint = true;
  bool FIconVisible = false;
  bool FMouseInside = false;
  bool FClickPending = false;  // a double click's release is no click
  UINT FId = 0;
  std::unique_ptr<TSimpleTimer> FClickTimer;
};
