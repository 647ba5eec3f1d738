// What the main window makes of the engine's events: the caption, the status
// bar, the state icon of the window, the application and the tray, balloons,
// the tray's menu of online sites, the Connecting/Connected dialog, and the
// boxes for fatal errors and blocked connections, which are opened from posted
// messages so that the engine's call returns at once.
#include <algorithm>

#include "ClientMainForm.h"
#include "engine/uClientSettings.h"
#include "platform/gui/Icons.h"
#include "platform/gui/Tray.h"
#include "grid/qcGridTableView.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientProgram.h"
#include "ui/ClientTestReportsForm.h"
#include "ui/OpenVpnLogForm.h"
#include "ui/QM1TrayIcon.h"
#include "ui/QM1qcGridRttiData.h"

namespace clientmainformevents {

// A site's name may be of any length; the window's title shows this much of
// it (the tray's tip is cut by the tray itself).
constexpr size_t kCaptionChars = 255;

}  // namespace clientmainformevents

// ------------------------------------------------------------- subscriber

void TFrm_ClientMain::HistoryReceived(const String& Payload) {
  if (TFrm_ClientHistory* history = ClientHistoryWindow()) history->AddHistory(Payload);
}

void TFrm_ClientMain::TestReportsReceived(const String& Payload) {
  if (TFrm_ClientTestReports* reports = ClientTestReportsWindow()) reports->SetReports(Payload);
}

void TFrm_ClientMain::SiteServersChanged() {
  const String focused = FFocusedSiteCode;
  FDataSource->SetCollection(FClient ? FClient->Sites.get() : nullptr);
  RefocusSite(focused);
  KeepDatesWhole();
  // A relay may list 100,000 sites and refresh them often: the tray's site
  // menu is built when the tray menu opens, not on every change; a menu that
  // is open now shows the new list at once.
  FConnectPopupStale = true;
  if (!TPopupMenu::OpenMenuWindows().empty()) UpdateConnectPopup();
}

void TFrm_ClientMain::RefocusSite(const String& SiteCode) {
  TqcCustomDataController* dc = MainGridView->DataController();
  // the records are the engine's list in its new order: the same record may
  // now hold another site; the list's index by code finds the site at once
  if (!SiteCode.empty() && FClient && FocusedRowCode() != SiteCode)
    if (TSiteServerEx* site = FClient->Sites->FindBySiteCode(SiteCode)) dc->ChangeFocusedRecordIndex(site->Index());
  if (dc->GetFocusedRecordIndex() < 0 && dc->GetRowCount() > 0) dc->ChangeFocusedRowIndex(0);
}

// "Since" has the width its dates need in our font, which is wider than the
// one the window was designed with: the auto width would otherwise cut the
// seconds off as soon as the list is long enough for a scroll bar. The widths
// never shrink, and the pixels come from the Name column. The dates share one
// format, so the rows in view tell, also in a list of 100,000 sites.
void TFrm_ClientMain::KeepDatesWhole() {
  if (MainGridView->DataController()->GetRowCount() == 0) return;
  TqcGridTableOptionsBehavior* behavior = MainGridView->OptionsBehavior();
  const int all = behavior->BestFitMaxRecordCount();
  behavior->SetBestFitMaxRecordCount(50);
  const int need = MainGridViewColumnSince->GetBestFitWidth();
  behavior->SetBestFitMaxRecordCount(all);
  if (need <= MainGridViewColumnSince->MinWidth()) return;
  MainGridViewColumnSince->SetMinWidth(need);
  if (MainGridViewColumnSince->Width() < need) MainGridViewColumnSince->SetWidth(need);
}

void TFrm_ClientMain::RelayStateChanged() {
  actn_RefreshSiteServerList->SetEnabled(FClient && FClient->ConnectedRelayCount() > 0);
  UpdateStatus();
}

void TFrm_ClientMain::StateChanged() { UpdateStatus(); }

void TFrm_ClientMain::SiteServerConnected() {
  UpdateStatus();
  if (FClient) {
    if (!FClient->OpenVpnHandler || !FClient->OpenVpnHandler->RouteConflictFound)
      ShowBalloon("Connected", "Connected to\r\n" + FClient->SiteDisplayName, NIIF_INFO, 10);
    else
      RouteConflict();
  }
  if (ClientSettings()->ShowConnectionDetails() && FShowDetailsPending)
    PostMessage(Handle(), WM_SHOWDETAILS, 0, 0);
  else if (Frm_ClientConnected)
    Frm_ClientConnected->Close();
}

void TFrm_ClientMain::OpenVpnLogLine(const String& Line) {
  if (TFrm_OpenVpnLog* log = OpenVpnLogWindow()) log->AddLine(Line);
}

void TFrm_ClientMain::RouteConflict() { ShowBalloon("Route conflict", "Route conflict found!", NIIF_WARNING, 20); }

void TFrm_ClientMain::FatalError() { PostMessage(Handle(), WM_FATALERROR, 0, 0); }

void TFrm_ClientMain::ConnectionBlocked() { PostMessage(Handle(), WM_CONNECTIONBLOCKED, 0, 0); }

// ------------------------------------------------------------- status display

void TFrm_ClientMain::UpdateStatus() {
  // "Disconnect" follows the engine: a site connection the engine ended by
  // itself (its relay dropped) leaves nothing to disconnect
  actn_DisconnectFromSiteServer->SetEnabled(FClient && FClient->State != 0);
  if (!FClient) {
    SetWindowCaption(Application()->Title);
    SetStatusText("Disconnected");
    SetStateIcon("QMR_WARNINGICON");
    HideConnectedForm();
    FShowDetailsPending = false;
    return;
  }
  const int relays = FClient->RelayCount(), connected = FClient->ConnectedRelayCount();
  SetStatusText(Format("RelayServers %d/%d", connected, relays));
  const String& site = FClient->SiteDisplayName;
  switch (FClient->State) {
    case 0:
      FShowDetailsPending = false;
      SetWindowCaption(Application()->Title);
      SetStateIcon(relays == 0 || relays > connected ? "QMR_WARNINGICON" : "QMR_IDLEICON");
      HideConnectedForm();
      break;
    case 1:
      SetWindowCaption(Application()->Title + ":  " + site);
      SetStateIcon("QMR_WARNINGICON");
      SetConnectionText("Connecting to " + site);
      if (Frm_ClientConnected && Frm_ClientConnected->Visible())
        Frm_ClientConnected->ShowConnecting(site, FClient->ProgressPosition, FClient->ProgressMax);
      break;
    case 2:
      SetWindowCaption(Application()->Title + ":  " + site);
      SetStateIcon("MAINICON");
      SetConnectionText("Connected to " + site);
      break;
    default: break;
  }
}

void TFrm_ClientMain::SetStatusText(const String& Text) {
  StatusBar1->SetSimpleText(Text);
  StatusBar1->Panels()[0]->SetText(Text);
  FTrayIcon->SetHint(Text);
}

void TFrm_ClientMain::SetConnectionText(const String& Text) {
  StatusBar1->Panels()[1]->SetText(Text);
  StatusBar1->SetSimplePanel(false);
}

void TFrm_ClientMain::SetStateIcon(const String& ResourceName) {
  if (ResourceName == FStateIconName) return;
  HICON icon = LoadIcon(nullptr, ResourceName);
  if (!icon) return;
  FStateIconName = ResourceName;
  FStateIcon->SetHandle(icon);
  Application()->Icon = ResourceName;
  SetDisplayIcon(icon);
  SetIcon(FStateIcon.get());
  if (FTrayIcon) FTrayIcon->SetIcon(FStateIcon.get());
}

void TFrm_ClientMain::SetWindowCaption(const String& Text) {
  String caption = CutToCharacters(Text, clientmainformevents::kCaptionChars);
  // a title is one line: a line break or tab from a site's name shows as a blank
  for (char& c : caption)
    if ((unsigned char)c < 0x20 || c == 0x7F) c = ' ';
  SetCaption(caption);
}

void TFrm_ClientMain::HideConnectedForm() {
  // a window not made yet is neither shown nor modal: it is not made for this
  if (Frm_ClientConnected && (Frm_ClientConnected->Visible() || Frm_ClientConnected->Modal())) {
    Frm_ClientConnected->Close();
    Frm_ClientConnected->Hide();
  }
  StatusBar1->SetSimplePanel(true);
}

void TFrm_ClientMain::ShowBalloon(const String& Title, const String& Text, int IconType, int TimeoutSeconds) {
  FTrayIcon->ShowBalloonHint(Title, Text, IconType, TimeoutSeconds);
}

// ------------------------------------------------------------- tray site menu

void TFrm_ClientMain::UpdateConnectPopup() {
  if (!FConnectPopupStale) return;
  FConnectPopupStale = false;
  RebuildConnectPopup();
}

void TFrm_ClientMain::RebuildConnectPopup() {
  mnu_ConnectPopup->Clear();
  if (!FClient) return;
  TSiteServerListEx* sites = FClient->Sites.get();
  for (int i = 0; i < sites->Count(); ++i) {
    TSiteServerEx* site = sites->Items(i);
    if (!site->Online) continue;
    auto* item = new TMenuItem(nullptr);
    // the name is shown as it is: an "&" in it is no accelerator
    item->LiteralCaption = true;
    item->Caption = site->DisplayName();
    item->Tag = i;
    item->OnClick = [this](TObject* s) { ConnectPopupItemClick(s); };
    mnu_ConnectPopup->Add(item);
  }
}

void TFrm_ClientMain::ConnectPopupItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!FClient || !item || item->Tag < 0 || item->Tag >= FClient->Sites->Count()) return;
  TSiteServerEx* site = FClient->Sites->Items(int(item->Tag));
  // the list may have changed since the menu was built
  if (site->DisplayName() == item->Caption) ConnectToSiteServer(site->SiteCode);
}

// ------------------------------------------------------------- posted boxes

void TFrm_ClientMain::WMShowDetails() { ShowConnectionDetails(); }

void TFrm_ClientMain::ShowConnectionDetails() {
  if (!FClient || !FClient->OpenVpnHandler) return;
  TFrm_ClientConnected* connected = ClientConnectedWindow();
  if (!connected) return;
  TQM1OpenVpnClientInstanceHandler* vpn = FClient->OpenVpnHandler.get();
  connected->ShowConnected(FClient->SiteDisplayName, vpn->LocalAddress, vpn->RouteGateway, vpn->Netmask,
                           vpn->RouteConflictFound ? "Conflicting routes found." : "");
}

void TFrm_ClientMain::WMFatalError() {
  DisconnectFromSiteServer();
  if (Frm_ClientConnected) Frm_ClientConnected->Close();
  MessageDlg("Fatal error:\r\n" + (FClient ? FClient->ErrorText : String()), mtError, {mbOK}, 0);
}

String BlockedText(const TBlockedReason& Reason) {
  String text;
  for (int i = 0; i < Reason.Description()->Count(); ++i) text += Reason.Description()->Strings(i) + "\r\n";
  if (!text.empty()) return text;
  switch (Reason.ReasonCode) {
    case brCertRevoked: return "Your certificate has been revoked";
    case brAccountBlocked: return "Your account has been blocked";
    default: return "Your connection has been blocked";
  }
}

void TFrm_ClientMain::WMConnectionBlocked() {
  if (!FClient) return;
  String text = FClient->BlockedReason ? BlockedText(*FClient->BlockedReason) : "Your connection has been blocked";
  DisconnectFromRelay();
  MessageDlg(text, mtError, {mbOK}, 0);
}
