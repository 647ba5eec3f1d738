#include "uClient.h"

#include "QM1Log.h"
#include "StringList.h"
#include "SyncObjs.h"
#include "uDirectoryManager.h"

// ------------------------------------------------------------- the merged list

const TClassInfo& TSiteServerEx::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TSiteServerEx> p;
    p.Str("RelayAddress", &TSiteServerEx::RelayAddress);
    return p.Build("TSiteServerEx", &TSiteServer::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TSiteServerListEx::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TSiteServerListEx>().Build("TSiteServerListEx", &TSiteServerList::StaticClassInfo());
  return info;
}

TSiteServerEx* TSiteServerListEx::FindBySiteCode(const String& Code) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->SiteCode == Code) return Items(i);
  return nullptr;
}

// ------------------------------------------------------------- the facade

TQM1Client::TQM1Client(const String& RelayServers, const String& KeyPassphrase, IQM1ClientSubscriber* Subscriber,
                       const TQM1ClientTiming& Timing)
    : Subscriber(Subscriber),
      Sites(std::make_unique<TSiteServerListEx>()),
      KeyPassphrase(KeyPassphrase),
      BlockedReason(std::make_unique<TBlockedReason>()),
      FTiming(Timing) {
  TStringList entries;
  entries.SetCommaText(RelayServers);
  for (int i = 0; i < entries.Count(); ++i)
    Controllers.push_back(
        std::make_unique<TQM1ClientController>(entries.Strings(i), KeyPassphrase, this, FTiming.Controller));
}

TQM1Client::~TQM1Client() {
  Subscriber = nullptr;
  FreeSiteConnection();
  if (CurrentController) CurrentController->DisconnectFromSite();
  ClearCurrentSite();
  // Every controller is asked first, so that they all stop together.
  for (auto& c : Controllers) c->Finish();
  // Freed one by one; the merged list must not point at a freed controller meanwhile.
  Sites->Clear();
  while (!Controllers.empty()) Controllers.pop_back();
}

void TQM1Client::FreeSiteConnection() {
  OpenVpnHandler.reset();
  UdpRelay.reset();
}

void TQM1Client::ClearCurrentSite() {
  SiteCode.clear();
  SiteDisplayName.clear();
  CurrentController = nullptr;
  State = 0;
}

void TQM1Client::ConnectToSite(const String& Code) {
  TSiteServerEx* site = Sites->FindBySiteCode(Code);
  if (!site) throw Exception("SiteServer not fount");
  if (!site->Online) throw Exception("SiteServer not online");
  TQM1ClientController* controller = site->Controller;
  if (!controller) throw Exception("RelayServer not found");
  if (!controller->Connected()) throw Exception("Not connected to relay server");
  // The entry may be replaced while we wait below; keep what we need of it.
  const String code = site->SiteCode;
  const String vpnParams = site->ClientVpnParams;

  if (CurrentController) CurrentController->DisconnectFromSite();
  FreeSiteConnection();

  State = 1;
  SiteCode = code;
  SiteDisplayName = site->DisplayName();
  CurrentController = controller;
  ProgressMax = 5;
  ProgressPosition = 0;
  if (Subscriber) Subscriber->StateChanged();
  // A subscriber may have ended the connection from its notification.
  if (CurrentController != controller) return;

  controller->ConnectToSite(code);
  Sleep(FTiming.ConnectDelay);
  try {
    UdpRelay = std::make_unique<TQM1ClientUdpRelay>(controller->RelayIP(), controller->PeerId(), FTiming.UdpRelay);
    OpenVpnHandler = std::make_unique<TQM1OpenVpnClientInstanceHandler>(UdpRelay->LocalPort(), vpnParams,
                                                                        KeyPassphrase, this, FTiming.OpenVpn);
  } catch (...) {
    // Never left "connecting" without a connection under way.
    LogException("TQM1Client.ConnectToSite");
    DisconnectFromSite();
    throw;
  }
}

void TQM1Client::DisconnectFromSite() {
  FreeSiteConnection();
  if (CurrentController) CurrentController->DisconnectFromSite();
  ClearCurrentSite();
}

void TQM1Client::RefreshSiteLists() {
  for (auto& c : Controllers)
    if (c->Connected()) c->QuerySiteList();
}

std::vector<String> TQM1Client::OtherRelayUIDs(const TQM1ClientController* Except) const {
  std::vector<String> uids;
  for (auto& c : Controllers)
    // A relay whose login the main thread has not seen yet has no UID to name.
    if (c.get() != Except && c->Connected() && !c->RelayUID().empty()) uids.push_back(c->RelayUID());
  return uids;
}

namespace {
String CommaTextOf(const std::vector<String>& Items) {
  TStringList list;
  for (const String& s : Items) list.Add(s);
  return list.CommaText();
}
}  // namespace

void TQM1Client::QuerySiteHistory(const String& Code) {
  for (auto& c : Controllers) {
    if (!c->Connected()) continue;
    std::vector<String> items{Code};
    for (String& uid : OtherRelayUIDs(c.get())) items.push_back(std::move(uid));
    c->QuerySiteHistory(CommaTextOf(items));
  }
}

void TQM1Client::QueryClientHistory() {
  for (auto& c : Controllers)
    if (c->Connected()) c->QueryClientHistory(CommaTextOf(OtherRelayUIDs(c.get())));
}

void TQM1Client::QueryTestReports() {
  if (!Controllers.empty()) Controllers.front()->QueryTestReports();
}

int TQM1Client::ConnectedRelayCount() const {
  int n = 0;
  for (auto& c : Controllers)
    if (c->Connected()) ++n;
  return n;
}

bool TQM1Client::CertificateFilesExist() {
  const String& dir = DirectoryManager()->DataDir;
  return FileExists(dir + "client.key") && FileExists(dir + "client.crt");
}

// ------------------------------------------------------------- control connections

void TQM1Client::SiteListChanged(TQM1ClientController*) {
  {
    TUpdateGuard guard(*Sites);
    Sites->Clear();
    for (auto& c : Controllers) {
      if (!c->Connected()) continue;
      TSiteServerList* list = c->SiteList();
      for (int i = 0; i < list->Count(); ++i) {
        TSiteServer* site = list->Items(i);
        TSiteServerEx* entry = Sites->FindBySiteCode(site->SiteCode);
        if (entry) {
          // Online beats offline; between equals the later OnlineSince wins,
          // and with equal times the later relay.
          if (entry->Online && !site->Online) continue;
          if (entry->Online == site->Online && site->OnlineSince < entry->OnlineSince) continue;
        } else {
          entry = Sites->Add();
        }
        entry->Assign(site);
        entry->Controller = c.get();
        entry->RelayAddress = c->RelayServer();
      }
    }
    Sites->Sort();
  }
  if (Subscriber) Subscriber->SiteServersChanged();
}

void TQM1Client::HistoryReceived(const String& Payload) {
  if (Subscriber) Subscriber->HistoryReceived(Payload);
}

void TQM1Client::TestReportsReceived(const String& Payload) {
  if (Subscriber) Subscriber->TestReportsReceived(Payload);
}

void TQM1Client::BlockedReceived(const String& Payload) {
  // A notice whose contents cannot be read still tells that the relay blocks
  // us; the reason then stays as it was. The failure must not reach the
  // control connection, which would drop the relay over it.
  try {
    JsonTextToObject(BlockedReason.get(), Payload);
  } catch (...) {
    LogException("TQM1Client.BlockedReceived");
  }
  if (Subscriber) Subscriber->ConnectionBlocked();
}

void TQM1Client::RelayConnected(TQM1ClientController* Controller) {
  Controller->QuerySiteList();
  if (Subscriber) Subscriber->RelayStateChanged();
}

void TQM1Client::RelayDisconnected(TQM1ClientController* Controller) {
  if (Controller && Controller == CurrentController) {
    FreeSiteConnection();
    ClearCurrentSite();
  }
  if (Subscriber) Subscriber->RelayStateChanged();
}

// ------------------------------------------------------------- OpenVPN

void TQM1Client::VpnProgress(int Step) {
  ProgressPosition = Step & 127;
  if (Subscriber) Subscriber->StateChanged();
}

void TQM1Client::VpnConnected() {
  State = 2;
  if (CurrentController) CurrentController->ConnectedToSite();
  if (Subscriber) Subscriber->SiteServerConnected();
}

void TQM1Client::VpnReconnecting() {
  State = 1;
  if (Subscriber) Subscriber->StateChanged();
}

void TQM1Client::VpnLogLine(const String& Line) {
  if (Subscriber) Subscriber->OpenVpnLogLine(Line);
}

void TQM1Client::VpnRouteConflict() {
  if (Subscriber) Subscriber->RouteConflict();
}

void TQM1Client::VpnFatalError(const String& Text) {
  ErrorText = Text;
  if (Subscriber) Subscriber->FatalError();
}
