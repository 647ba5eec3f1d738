// The client's main window and the owner of the engine: the sites of the relay
// servers in a grid, the commands that connect to a site and show what the
// relays keep, the state of the connections in the caption, the status bar and
// the tray icon, and the cached pass phrase of the client key.
//
// The engine (TQM1Client) exists exactly while the window is connected to the
// relay servers: ConnectToRelay makes it, DisconnectFromRelay frees it. The
// engine reports through IQM1ClientSubscriber on the main thread; a reaction
// that needs a modal box posts one of the window's private messages, so that
// the engine's call returns at once.
//
// The other long-lived windows are reached through their global variables
// (Frm_OpenVpnLog, Frm_ClientConnected, ...); one that is not there is skipped.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "engine/uClient.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "ui/uBaseForm.h"

class TIcon;
class TQM1OneInstance;
class TQM1RttiCustomDataSource;
class TQM1TrayIcon;
class TqcGrid;
class TqcGridColumn;
class TqcGridLevel;
class TqcGridPopupMenu;
class TqcGridTableView;

class TFrm_ClientMain : public TFrmBase, public IQM1ClientSubscriber {
public:
  // The window's private messages, posted to its own handle.
  static constexpr UINT WM_SHOWDETAILS = WM_USER + 1;
  static constexpr UINT WM_FATALERROR = WM_USER + 2;
  static constexpr UINT WM_STARTUP = WM_USER + 3;
  static constexpr UINT WM_CONNECTIONBLOCKED = WM_USER + 4;

  // Holds the upgrade mutex, names the application, runs the single-instance
  // guard (a second instance of the program ends here with exit code 0), makes
  // the tray icon, binds the grid and restores the saved position.
  explicit TFrm_ClientMain(TComponent* AOwner);
  // Drops the engine, closes the certificate wizard and saves the position.
  ~TFrm_ClientMain() override;
  String ClassName() const override { return "TFrm_ClientMain"; }

  // ---- relay connection
  // Makes the engine (after dropping any): asks for the key's pass phrase when
  // none younger than 23 hours is cached; nothing without the key and
  // certificate files or when the prompt is cancelled.
  void ConnectToRelay();
  // Frees the engine; the grid and the tray's site menu empty.
  void DisconnectFromRelay();
  // The pass phrase of a newly installed key: the engine is made again with it.
  void NewPassphraseReceived(const String& Passphrase);
  // Places the window at the saved "Position" when it is sound.
  void RestorePosition();
  // Whole hours since the pass phrase was set or cleared; 0 when the clock
  // went back.
  int PassphraseAgeHours() const;

  // ---- site connection and commands
  // Drops any site connection and connects to the site; shows the Connecting
  // dialog modally. Nothing without an engine. The engine's refusals raise.
  void ConnectToSiteServer(const String& SiteCode);
  void DisconnectFromSiteServer();
  // The focused row has a code that is not blank and is online.
  bool IsSelectedSiteOnline();
  // The focused row's code, trimmed; empty without a focused row.
  String SelectedSiteCode();
  // After the site list changed: the site focused before (its code) keeps the
  // focus wherever it moved; without it, and with no focused row, the first
  // row takes the focus, so that Connect acts on the row the user sees marked.
  void RefocusSite(const String& SiteCode);
  void KeepDatesWhole();
  // The test-report window's Refresh: asks the relays again.
  void RefreshTestReports();
  void RefreshSiteServerList();
  // The text of the About box: the version and the certificate's holder and
  // end; empty certificate lines when "client.crt" cannot be read.
  String AboutText();
  // The Connected dialog for the connection under way or up.
  void ShowConnectionDetails();
  // Tray icon click: shows the window when it is hidden.
  void ShowMainFormIfHidden(TObject* Sender);
  // A later instance of the program asked this one to come to the front.
  void ShowFromOtherInstance(TObject* Sender);
  // Exceptions that reach the message loop: logged, then shown.
  void ApplicationEvents1Exception(TObject* Sender, std::exception_ptr E);

  // ---- IQM1ClientSubscriber
  void HistoryReceived(const String& Payload) override;
  void TestReportsReceived(const String& Payload) override;
  void SiteServersChanged() override;
  void RelayStateChanged() override;
  void StateChanged() override;
  void SiteServerConnected() override;
  void OpenVpnLogLine(const String& Line) override;
  void RouteConflict() override;
  void FatalError() override;
  void ConnectionBlocked() override;

  // ---- event handlers
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void tmr_CheckPassphraseAgeTimer(TObject* Sender);
  void ConnectPopupItemClick(TObject* Sender);
  void MainGridViewDblClick(TObject* Sender);
  // The context-menu keys (the menu key, Shift+F10) on the sites grid open
  // the row menu under the focused site's row, as a right click on it does.
  void MainGridContextKey(Word& Key, TShiftState Shift);

  // ---- what the window shows (the start-up and tests read it)
  TQM1Client* Client() const { return FClient.get(); }
  TQM1TrayIcon* TrayIcon() const { return FTrayIcon; }
  TQM1RttiCustomDataSource* DataSource() const { return FDataSource.get(); }
  // The name of the state icon shown now ("MAINICON", "QMR_IDLEICON", ...).
  const String& StateIconName() const { return FStateIconName; }
  // Whether ".vnc" files open in a viewer; looked up when first asked (a
  // connection is up), not while the window is made.
  bool VncAssociated() const;
  bool ShowDetailsPending() const { return FShowDetailsPending; }
  bool HasPassphrase() const { return !FPassphrase.empty(); }
  // The time limits the engine is made with (tests shorten them).
  TQM1ClientTiming ClientTiming;

  // ---- the form's components
  TActionList* ActionList1;
  TAction* actn_ShowLogForm;
  TAction* actn_ConnectToRelay;
  TAction* actn_DisconnectFromRelay;
  TAction* actn_RefreshSiteServerList;
  TAction* actn_ConnectToSiteServer;
  TAction* actn_DisconnectFromSiteServer;
  TAction* actn_Exit;
  TAction* actn_Settings;
  TAction* actn_QuerySiteHistory;
  TAction* actn_QueryClientHistory;
  TAction* actn_QueryTestReport;
  TAction* actn_About;
  TAction* actn_MoxaMappings;
  TAction* actn_ViewConnectionDetails;
  TAction* actn_VncViewerServer;
  TAction* actn_MultiVncViewer;
  TAction* actn_RequestCertificate;
  TImageList* ImageList1;
  TToolBar* ToolBar1;
  TToolButton* ToolButton1;
  TToolButton* ToolButton2;
  TToolButton* ToolButton3;
  TToolButton* ToolButton4;
  TqcGrid* MainGrid;
  TqcGridLevel* MainGridLevel;
  TqcGridTableView* MainGridView;
  TqcGridColumn* MainGridViewColumnCode;
  TqcGridColumn* MainGridViewColumnName;
  TqcGridColumn* MainGridViewColumnOnline;
  TqcGridColumn* MainGridViewColumnSince;
  TqcGridColumn* MainGridViewColumnRelay;
  TStatusBar* StatusBar1;
  TMainMenu* MainMenu1;
  TPopupMenu* PopupMenu1;
  TMenuItem* mnu_ConnectPopup;
  TPopupMenu* PopupMenu2;
  TqcGridPopupMenu* qcGridPopupMenu1;
  TApplicationEvents* ApplicationEvents1;
  TTimer* tmr_CheckPassphraseAge;

protected:
  void Dispatch(TMessage& M) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateGrid();
  void CreateStatusBar();
  void BindGrid();
  void UnbindGrid();
  // A menu item linked to the action; with a caption of its own it follows
  // the action's state but keeps that caption.
  TMenuItem* ActionItem(TAction* Action);
  TMenuItem* ActionItem(TAction* Action, const String& Caption);
  TMenuItem* RelayServerMenu();
  void SetRelayActions(bool Connected);

  // pass phrase
  static String KeyFileName();
  void ForgetPassphrase();
  void PassphraseExpiredBalloon();

  // status display
  void UpdateStatus();
  void SetStatusText(const String& Text);
  void SetConnectionText(const String& Text);
  void SetStateIcon(const String& ResourceName);
  void SetWindowCaption(const String& Text);
  void HideConnectedForm();
  void RebuildConnectPopup();
  // The tray's site menu as the list is now, built when the tray menu opens.
  void UpdateConnectPopup();
  void ShowBalloon(const String& Title, const String& Text, int IconType, int TimeoutSeconds);

  // private messages
  void WMStartup();
  void WMShowDetails();
  void WMFatalError();
  void WMConnectionBlocked();
  void CheckCertificateExpiry();

  // commands
  void ConnectToFocusedSite();
  void ShowLogForm();
  void ShowSettings();
  void ShowMoxaMappings();
  void QuerySiteHistory();
  void QueryClientHistory();
  void QueryTestReports();
  void ExitProgram();
  void ViewServer();
  void MultiVncViewer();
  void About();
  void RequestCertificate();
  void OpenCertificateWizard(bool Show);
  bool CertificateRequestPending();
  void CloseCertificateWizard();
  void SavePosition();

  std::unique_ptr<TQM1Client> FClient;
  TQM1TrayIcon* FTrayIcon = nullptr;
  TQM1OneInstance* FOneInstance = nullptr;
  std::unique_ptr<TQM1RttiCustomDataSource> FDataSource;
  std::unique_ptr<TIcon> FStateIcon;
  String FStateIconName;
  mutable std::optional<bool> FVncAssociated;
  bool FShowDetailsPending = false;
  // The site list changed since the tray's site menu was built.
  bool FConnectPopupStale = false;
  String FFocusedSiteCode;  // the focused row's code (as it is) when it took the focus
  // The focused row's code as it is, not trimmed; empty without a focused row.
  String FocusedRowCode();
  String FPassphrase;
  TDateTime FPassphraseTime = 0;
  std::vector<std::unique_ptr<TBasicActionLink>> FMenuLinks;
};

// The main window, set by the program's start-up (null before and after it).
extern TFrm_ClientMain* Frm_ClientMain;

// Whether ".vnc" files open with a program of their own: the key ".vnc" under
// HKEY_CLASSES_ROOT, or a MIME type of the desktop's database for "*.vnc" with
// a default application.
bool VncFileTypeAssociated();
// A saved "Position" text as a rectangle: four comma-separated integers, a
// piece that is not a number counts as 0; false for an empty text or any value
// outside ±32767.
bool ParsePositionText(const String& Text, TRect& Rect);
// The rectangle moved into the allowed area around the work area: up to half
// its width beyond the left and right edges, its top not above the work area's
// and up to half its height below the bottom.
TRect FitPositionToWorkArea(const TRect& Rect, const TRect& WorkArea);
