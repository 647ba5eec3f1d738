// What the facade tests share: the client's folders, registry and run folder in
// a temporary tree, a recording subscriber and relay lists made of test servers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HelperCore.h"

#include "MainThreadPump.h"
#include "OpenVpnStandIn.h"
#include "RelayServer.h"
#include "TestCA.h"
#include "uClient.h"
#include "uClientDirectoryManager.h"
#include "uClientSettings.h"

namespace qmtest {

struct TClientRecorder : IQM1ClientSubscriber {
  TQM1Client* Client = nullptr;  // for the values the events refer to
  std::vector<std::string> Events;

  void HistoryReceived(const String& p) override { Events.push_back("HistoryReceived " + p); }
  void TestReportsReceived(const String& p) override { Events.push_back("TestReportsReceived " + p); }
  void SiteServersChanged() override { Events.push_back("SiteServersChanged"); }
  void RelayStateChanged() override { Events.push_back("RelayStateChanged"); }
  void StateChanged() override {
    Events.push_back("StateChanged " + (Client ? std::to_string(Client->State) + " " +
                                                     std::to_string(Client->ProgressPosition)
                                               : std::string()));
  }
  void SiteServerConnected() override { Events.push_back("SiteServerConnected"); }
  void OpenVpnLogLine(const String&) override { ++LogLines; }
  void RouteConflict() override { Events.push_back("RouteConflict"); }
  void FatalError() override { Events.push_back("FatalError " + (Client ? Client->ErrorText : String())); }
  void ConnectionBlocked() override { Events.push_back("ConnectionBlocked"); }

  int LogLines = 0;
  int Count(const std::string& e) const { return int(std::count(Events.begin(), Events.end(), e)); }
  bool Has(const std::string& e) const { return Count(e) > 0; }
  // The events from index from on.
  std::vector<std::string> Since(size_t from) const {
    return std::vector<std::string>(Events.begin() + long(std::min(from, Events.size())), Events.end());
  }
};

// Quick retries and short waits, so that tests need not wait for the protocol's.
inline TQM1ClientTiming QuickClientTiming() {
  TQM1ClientTiming t;
  t.Controller.SocketTimeout = 2000;
  t.Controller.RetryPause = 100;
  t.OpenVpn.PipeOpenTimeout = 300;
  t.ConnectDelay = 50;
  return t;
}

// Waits for a line at the relay server while running the main thread's calls
// (a controller waiting to hand over a notification sends nothing meanwhile).
inline bool PumpForLine(TTestRelayServer& server, const std::string& line, int count = 1) {
  return PumpUntil([&] { return server.CountLines(line) >= count; });
}

inline std::string RelayList(const std::vector<TTestRelayServer*>& servers) {
  std::string s;
  for (auto* r : servers) s += (s.empty() ? "" : ",") + r->Address();
  return s;
}


class ClientFacadeTest : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = MakeTempDir("qm-client-facade-");
    Set("QM_PROGRAM_DIR", FRoot + "/app");
    Set("XDG_DATA_HOME", FRoot + "/data");
    Set("QM_TEMP_DIR", FRoot + "/tmp");
    Set("QM_RUN_DIR", FRoot + "/run");
    Set("QM_REGISTRY_USER_DIR", FRoot + "/reg-user");
    Set("QM_REGISTRY_MACHINE_DIR", FRoot + "/reg-machine");
    CreateDirTree(FRoot + "/app");
    TQM1DirectoryManager* dirs = InitClientDirectoryManager();
    TTestCA::Shared().InstallClientFiles(dirs->AppDir, dirs->DataDir);
  }
  void TearDown() override {
    FinalizeClientSettings();
    FinalizeClientDirectoryManager();
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->HadValue)
        ::setenv(it->Name.c_str(), it->Value.c_str(), 1);
      else
        ::unsetenv(it->Name.c_str());
    }
    RemoveTree(FRoot);
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = ::getenv(name.c_str());
    FSaved.push_back({name, old != nullptr, old ? old : ""});
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A facade on these relays, its recorder attached.
  std::unique_ptr<TQM1Client> NewClient(const std::vector<TTestRelayServer*>& servers, TClientRecorder& rec,
                                        const TQM1ClientTiming& timing = QuickClientTiming()) {
    auto c = std::make_unique<TQM1Client>(RelayList(servers), TTestCA::Shared().ClientPassphrase, &rec, timing);
    rec.Client = c.get();
    return c;
  }

  struct TSaved {
    std::string Name;
    bool HadValue;
    std::string Value;
  };
  std::string FRoot;
  std::vector<TSaved> FSaved;
};

}  // namespace qmtest
