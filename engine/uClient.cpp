#include "uClient.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include "QM1Log.h"
#include "StringList.h"
#include "SyncObjs.h"
#include "uDirectoryManager.h"

// ------------------------------------------------------------- the merged list

namespace uClientDetail {

// The merged list's items are nearly always of its own class: their exact type
// answers without the search a cast through the hierarchy makes, which a list
// of 100,000 sites would make twice per site.
TSiteServerEx* AsSiteEx(TCollectionItem* Item) {
  if (Item && typeid(*Item) == typeid(TSiteServerEx)) return static_cast<TSiteServerEx*>(Item);
  return dynamic_cast<TSiteServerEx*>(Item);
}

}  // namespace uClientDetail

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

TSiteServerEx::~TSiteServerEx() {
  // The collection item's own destructor would leave the list only after this
  // part is gone, too late for the list to unfile us.
  if (Collection()) SetCollection(nullptr);
}

void TSiteServerEx::Assign(const TPersistent* Source) {
  TSiteServer::Assign(Source);
  if (FIndexed && FIndexedCode != SiteCode)
    if (auto* list = dynamic_cast<TSiteServerListEx*>(Collection())) list->ItemRenamed(this);
}

void TSiteServerListEx::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TSiteServerList::Notify(Item, Action);
  auto* site = uClientDetail::AsSiteEx(Item);
  if (!site) return;
  if (Action == cnAdded) {
    FPending.push_back(site);
    return;
  }
  if (site->FIndexed) {
    UnfileItem(site);
    return;
  }
  // Lists are usually emptied from the end, where the latest additions wait.
  auto it = std::find(FPending.rbegin(), FPending.rend(), site);
  if (it != FPending.rend()) FPending.erase(std::next(it).base());
}

void TSiteServerListEx::FileItem(TSiteServerEx* Item) const {
  TIndexEntry& entry = FIndex[Item->SiteCode];
  ++entry.Count;
  entry.Item = entry.Count == 1 ? Item : nullptr;
  Item->FIndexedCode = Item->SiteCode;
  Item->FIndexed = true;
}

void TSiteServerListEx::UnfileItem(TSiteServerEx* Item) const {
  auto it = FIndex.find(Item->FIndexedCode);
  if (it != FIndex.end()) {
    if (--it->second.Count == 0)
      FIndex.erase(it);
    else
      it->second.Item = nullptr;  // which one is left is found by the next lookup's scan
  }
  Item->FIndexed = false;
  Item->FIndexedCode.clear();
}

void TSiteServerListEx::ItemRenamed(TSiteServerEx* Item) const {
  UnfileItem(Item);
  FileItem(Item);
}

void TSiteServerListEx::FilePending() const {
  for (TSiteServerEx* site : FPending) FileItem(site);
  FPending.clear();
}

void TSiteServerListEx::RebuildIndex() const {
  FIndex.clear();
  FPending.clear();
  for (int i = 0; i < Count(); ++i)
    if (auto* site = dynamic_cast<TSiteServerEx*>(TCollection::Items(i))) {
      site->FIndexed = false;
      FileItem(site);
    }
}

TSiteServerEx* TSiteServerListEx::ScanFor(const String& Code) const {
  for (int i = 0; i < Count(); ++i) {
    auto* site = dynamic_cast<TSiteServerEx*>(TCollection::Items(i));
    if (site && site->SiteCode == Code) return site;
  }
  return nullptr;
}

TSiteServerEx* TSiteServerListEx::FindBySiteCode(const String& Code) const {
  FilePending();
  // A second round only after a rebuild, which makes the index exact.
  for (int round = 0; round < 2; ++round) {
    auto it = FIndex.find(Code);
    if (it == FIndex.end()) return nullptr;
    TIndexEntry& entry = it->second;
    if (entry.Item && entry.Item->SiteCode == Code) return entry.Item;
    if (!entry.Item) {
      // Several items share the code (or did): the first in list order answers.
      if (TSiteServerEx* site = ScanFor(Code)) {
        if (entry.Count == 1) entry.Item = site;
        return site;
      }
    }
    // The filed code is no longer the item's: it was written straight into the field.
    RebuildIndex();
  }
  return nullptr;
}

void TSiteServerListEx::DropIndex() {
  FIndex.clear();
  FPending.clear();
  for (int i = 0; i < Count(); ++i)
    if (auto* site = uClientDetail::AsSiteEx(TCollection::Items(i))) {
      site->FIndexed = false;
      site->FIndexedCode.clear();
      FPending.push_back(site);
    }
}

namespace uClientDetail {

// Whether a's display name (code, " - ", name) sorts before b's, byte by byte,
// without building either text.
bool DisplayNameLess(const TSiteServer& a, const TSiteServer& b) {
  // Codes mostly differ within their common length and then decide alone: a
  // list of 100,000 sites is sorted with one comparison of bytes each time.
  const size_t common = std::min(a.SiteCode.size(), b.SiteCode.size());
  if (const int c = std::memcmp(a.SiteCode.data(), b.SiteCode.data(), common)) return c < 0;
  const std::string_view pa[3] = {a.SiteCode, " - ", a.SiteName};
  const std::string_view pb[3] = {b.SiteCode, " - ", b.SiteName};
  size_t ai = 0, ao = 0, bi = 0, bo = 0;
  for (;;) {
    while (ai < 3 && ao == pa[ai].size()) ++ai, ao = 0;
    while (bi < 3 && bo == pb[bi].size()) ++bi, bo = 0;
    if (ai == 3 || bi == 3) return ai == 3 && bi != 3;
    const size_t n = std::min(pa[ai].size() - ao, pb[bi].size() - bo);
    if (int c = std::memcmp(pa[ai].data() + ao, pb[bi].data() + bo, n)) return c < 0;
    ao += n;
    bo += n;
  }
}

// The first 8 bytes of the display name, the first one highest, zeros past its
// end: two keys that differ order their names as DisplayNameLess does; equal
// keys leave it to DisplayNameLess.
uint64_t DisplayNameKey(const TSiteServer& Site) {
  const std::string_view parts[3] = {Site.SiteCode, " - ", Site.SiteName};
  uint64_t key = 0;
  int bytes = 0;
  for (std::string_view part : parts)
    for (size_t i = 0; i < part.size() && bytes < 8; ++i, ++bytes) key = key << 8 | static_cast<unsigned char>(part[i]);
  return bytes < 8 ? key << (8 * (8 - bytes)) : key;
}

}  // namespace uClientDetail

void MergeSiteLists(TSiteServerListEx& Target, const std::vector<TSiteListSource>& Sources) {
  // The winner of each code is chosen among the sources' own items, found by
  // an index of views of their codes; only the winners are copied, once, into
  // Target, already in display order.
  struct TWinner {
    const TSiteServer* Site;
    const TSiteListSource* Source;
    uint64_t Key;  // DisplayNameKey of Site
  };
  size_t total = 0;
  for (const TSiteListSource& source : Sources) total += size_t(source.Sites->Count());
  std::vector<TWinner> winners;
  winners.reserve(total);
  std::unordered_map<std::string_view, size_t> byCode;
  byCode.reserve(total);
  for (const TSiteListSource& source : Sources) {
    for (int i = 0; i < source.Sites->Count(); ++i) {
      const TSiteServer* site = source.Sites->Items(i);
      auto [it, added] = byCode.try_emplace(std::string_view(site->SiteCode), winners.size());
      if (added) {
        winners.push_back({site, &source, uClientDetail::DisplayNameKey(*site)});
        continue;
      }
      TWinner& w = winners[it->second];
      // Online beats offline; between equals the later OnlineSince wins,
      // and with equal times the later relay.
      if (w.Site->Online && !site->Online) continue;
      if (w.Site->Online == site->Online && site->OnlineSince < w.Site->OnlineSince) continue;
      w = {site, &source, uClientDetail::DisplayNameKey(*site)};
    }
  }
  // Ascending by display name; equal names keep the order their codes first
  // came in. A relay mostly sends its list in that order already, which one
  // pass finds.
  const auto less = [](const TWinner& a, const TWinner& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    return uClientDetail::DisplayNameLess(*a.Site, *b.Site);
  };
  if (!std::is_sorted(winners.begin(), winners.end(), less)) std::stable_sort(winners.begin(), winners.end(), less);

  TUpdateGuard guard(Target);
  // the items go all at once: unfiling them one by one would only be undone
  Target.DropIndex();
  Target.Clear();
  for (const TWinner& w : winners) {
    TSiteServerEx* entry = Target.Add();
    // a new entry is filed later, by the code it then has
    entry->AssignSite(*w.Site);
    entry->Controller = w.Source->Controller;
    entry->RelayAddress = w.Source->RelayAddress;
  }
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

namespace {
// A command to a relay is one line: a site code holding a line break would end
// it early and have the rest taken for a command of its own.
void CheckSiteCodeSendable(const String& Code) {
  if (Code.find_first_of("\r\n") != String::npos) throw Exception("Invalid site code: it holds a line break");
}
}  // namespace

void TQM1Client::ConnectToSite(const String& Code) {
  TSiteServerEx* site = Sites->FindBySiteCode(Code);
  if (!site) throw Exception("SiteServer not fount");
  CheckSiteCodeSendable(site->SiteCode);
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
  CheckSiteCodeSendable(Code);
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
  std::vector<TSiteListSource> sources;
  for (auto& c : Controllers)
    if (c->Connected()) sources.push_back({c.get(), c->RelayServer(), c->SiteList()});
  MergeSiteLists(*Sites, sources);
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
