// The engine facade: the one object through which the user interface drives the
// engine. It owns one control connection per relay entry, merges their site
// lists into one list, connects the machine to one site at a time (the relay
// command, the UDP relay and the OpenVPN instance handler), keeps the state and
// progress of that connection and reports everything to its subscriber.
//
// Every operation and every notification runs on the main thread: the
// controllers and the OpenVPN handler reach the facade through Synchronize.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "QM1DataObjects.h"
#include "SysUtils.h"
#include "uClientControl.h"
#include "uClientOpenVpnInstanceHandler.h"
#include "uClientRelay.h"

// ------------------------------------------------------------- the merged list

class TSiteServerListEx;
struct TSiteListSource;

class TSiteServerEx : public TSiteServer {
  QM_DECLARE_CLASSINFO()
public:
  TSiteServerEx() = default;
  // Leaves its list first, so that the list's index never holds a dead entry.
  ~TSiteServerEx() override;
  // As TSiteServer's; a changed SiteCode is re-filed in the list's index.
  void Assign(const TPersistent* Source) override;

  // The controller whose list supplied the entry (not owned).
  TQM1ClientController* Controller = nullptr;
  // That controller's relay entry text.
  String RelayAddress;

private:
  friend class TSiteServerListEx;
  // The code under which the list's index holds this item (valid while FIndexed).
  String FIndexedCode;
  bool FIndexed = false;
};

// The merged list keeps an index by site code, so that finding a site does not
// scan the list (a merge looks up every site of every relay).
//
// The index follows the list: items added (Add, Insert, SetCollection, the
// JSON mapper) are filed by the code they have at the next lookup, so that the
// usual "add, then fill in" needs nothing more; items deleted, extracted or
// destroyed leave it; Assign re-files a changed code. A code written straight
// into an item's SiteCode after the item was filed is noticed when a lookup of
// the old code finds it (the index is then rebuilt); write codes through Assign.
// Codes that occur more than once are answered by a scan, which keeps the
// "first in list order" answer whatever reordered the list.
class TSiteServerListEx : public TSiteServerList {
  QM_DECLARE_CLASSINFO()
public:
  TSiteServerListEx() : TSiteServerList(TSiteServerEx::StaticClassInfo()) {}
  TSiteServerEx* Items(int Index) const { return static_cast<TSiteServerEx*>(TSiteServerList::Items(Index)); }
  TSiteServerEx* Add() { return static_cast<TSiteServerEx*>(TSiteServerList::Add()); }
  // The first entry whose code equals Code exactly (case counts); null when none.
  TSiteServerEx* FindBySiteCode(const String& Code) const;

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  friend class TSiteServerEx;
  friend void MergeSiteLists(TSiteServerListEx& Target, const std::vector<TSiteListSource>& Sources);
  struct TIndexEntry {
    TSiteServerEx* Item = nullptr;  // the item when Count is 1; null when unknown
    int Count = 0;                  // filed items with this code
  };
  void FileItem(TSiteServerEx* Item) const;
  void UnfileItem(TSiteServerEx* Item) const;
  void FilePending() const;
  void RebuildIndex() const;
  TSiteServerEx* ScanFor(const String& Code) const;
  void ItemRenamed(TSiteServerEx* Item) const;
  // Forgets the whole index: every item waits to be filed again.
  void DropIndex();

  mutable std::unordered_map<String, TIndexEntry> FIndex;
  // Added since the last lookup, not filed yet (their codes may still change).
  mutable std::vector<TSiteServerEx*> FPending;
};

// One relay's site list, as the merge reads it.
struct TSiteListSource {
  TQM1ClientController* Controller = nullptr;  // not owned
  String RelayAddress;                         // the controller's relay entry text
  const TSiteServerList* Sites = nullptr;      // not owned
};

// Rebuilds Target from the sources, taken in order: one entry per site code
// (case counts); of several entries with one code an online one beats an
// offline one, between equals the later OnlineSince wins, and with equal times
// the later source. Target ends ascending by display name, byte by byte, equal
// names in the order their codes first appeared. Time and memory grow with the
// number of sites times the logarithm of it.
void MergeSiteLists(TSiteServerListEx& Target, const std::vector<TSiteListSource>& Sources);

// ------------------------------------------------------------- the subscriber

// What the facade reports to the user interface. All methods run on the main
// thread; none is called while the facade is being destroyed.
class IQM1ClientSubscriber {
public:
  virtual ~IQM1ClientSubscriber() = default;
  virtual void HistoryReceived(const String& Payload) = 0;
  virtual void TestReportsReceived(const String& Payload) = 0;
  // Sites was rebuilt.
  virtual void SiteServersChanged() = 0;
  // A relay logged in, or a connection attempt or connection ended.
  virtual void RelayStateChanged() = 0;
  // State or ProgressPosition changed.
  virtual void StateChanged() = 0;
  // The tunnel is up.
  virtual void SiteServerConnected() = 0;
  // One OpenVPN output chunk with its time stamp.
  virtual void OpenVpnLogLine(const String& Line) = 0;
  virtual void RouteConflict() = 0;
  // A fatal OpenVPN error; the text is in ErrorText.
  virtual void FatalError() = 0;
  // A "BLOCKED" notice; its contents are in BlockedReason.
  virtual void ConnectionBlocked() = 0;
};

// Time limits of the parts the facade creates. The defaults are the protocol's;
// tests shorten them.
struct TQM1ClientTiming {
  TQM1ClientControllerTiming Controller;
  TQM1ClientUdpRelayTiming UdpRelay;
  TQM1OpenVpnTiming OpenVpn;
  uint32_t ConnectDelay = 500;  // between "CONNECT-TO-SITE" and the UDP relay
};

// ------------------------------------------------------------- the facade

class TQM1Client : public TObject, public IQM1OpenVpnClientSubscriber, public IQM1ClientControlSubscriber {
public:
  // RelayServers is comma text; one controller per item, in item order, each
  // starting to connect at once with KeyPassphrase and the facade as its
  // subscriber. Subscriber may be null.
  TQM1Client(const String& RelayServers, const String& KeyPassphrase, IQM1ClientSubscriber* Subscriber,
             const TQM1ClientTiming& Timing = TQM1ClientTiming());
  // Ends the site connection and stops every controller (all at once), without
  // any notification.
  ~TQM1Client() override;
  String ClassName() const override { return "TQM1Client"; }

  // Connects to the site of that code (exact case). Raises Exception with
  // "SiteServer not fount", "SiteServer not online", "RelayServer not found" or
  // "Not connected to relay server", leaving everything as it was. Should the
  // UDP relay or the handler fail to start, the connection is undone as
  // DisconnectFromSite does and the failure raised again.
  void ConnectToSite(const String& SiteCode);
  // Ends the site connection; no notification.
  void DisconnectFromSite();
  // Asks every logged-in relay for its site list.
  void RefreshSiteLists();
  void QuerySiteHistory(const String& SiteCode);
  void QueryClientHistory();
  // Asks the first relay only (after its next login when not logged in now).
  void QueryTestReports();
  int ConnectedRelayCount() const;
  int RelayCount() const { return int(Controllers.size()); }
  // Both client.key and client.crt exist in the data folder.
  static bool CertificateFilesExist();

  // IQM1ClientControlSubscriber
  void SiteListChanged(TQM1ClientController* Controller) override;
  void HistoryReceived(const String& Payload) override;
  void TestReportsReceived(const String& Payload) override;
  void BlockedReceived(const String& Payload) override;
  void RelayConnected(TQM1ClientController* Controller) override;
  void RelayDisconnected(TQM1ClientController* Controller) override;

  // IQM1OpenVpnClientSubscriber
  void VpnProgress(int Step) override;
  void VpnConnected() override;
  void VpnReconnecting() override;
  void VpnLogLine(const String& Line) override;
  void VpnRouteConflict() override;
  void VpnFatalError(const String& Text) override;

  // Read by the user interface (main thread).
  IQM1ClientSubscriber* Subscriber;
  std::vector<std::unique_ptr<TQM1ClientController>> Controllers;
  std::unique_ptr<TQM1ClientUdpRelay> UdpRelay;
  std::unique_ptr<TQM1OpenVpnClientInstanceHandler> OpenVpnHandler;
  std::unique_ptr<TSiteServerListEx> Sites;
  TQM1ClientController* CurrentController = nullptr;
  String SiteCode;
  String SiteDisplayName;
  uint8_t State = 0;
  int32_t ProgressMax = 5;
  int32_t ProgressPosition = 0;
  String ErrorText;
  String KeyPassphrase;
  std::unique_ptr<TBlockedReason> BlockedReason;

private:
  // Frees the handler, then the relay (each waits for its thread).
  void FreeSiteConnection();
  // The site fields back to none; State 0.
  void ClearCurrentSite();
  // The RelayUID of every logged-in controller but Except, in controller order.
  std::vector<String> OtherRelayUIDs(const TQM1ClientController* Except) const;

  TQM1ClientTiming FTiming;
};
