// A site connection end to end with a scripted OpenVPN: the facade, the test
// relay server over real TLS, the UDP relay, the OpenVPN handler and the client
// helper (in this process), whose OpenVPN is a shell script printing what
// Debian's OpenVPN 2.6 prints while a client tunnel comes up.
#include "test_client_facade_support.h"

using namespace qmtest;

namespace {

class EndToEndScripted : public ClientFacadeTest {
protected:
  std::string WriteStandIn() { return WriteOpenVpnStandIn(FRoot, RealOpenVpnClientOutput()); }
  std::vector<std::string> Runs() { return ReadLines(FRoot + "/runs"); }
};

// The StateChanged and SiteServerConnected events, in order.
std::vector<std::string> StateEvents(const TClientRecorder& rec) {
  std::vector<std::string> r;
  for (auto& e : rec.Events)
    if (e.rfind("StateChanged", 0) == 0 || e == "SiteServerConnected") r.push_back(e);
  return r;
}

}  // namespace

TEST_F(EndToEndScripted, TunnelComesUpReconnectsAndRefusesASecondClient) {
  const std::string standIn = WriteStandIn();
  TTestRelayServer server;
  TTestUdpSite site("127.0.0.1");
  server.SetSiteEndpoint("S1", site.Address(), site.Port());
  server.Configure([](TRelayScript& s) {
    s.SiteList = R"([{"SiteCode":"S1","SiteName":"One","Online":true,"ClientVpnParams":"--mssfix 1300"}])";
  });
  auto helper = std::make_unique<THelperRun>(FRoot + "/app", standIn);

  TQM1ClientTiming timing = QuickClientTiming();
  timing.OpenVpn.PipeOpenTimeout = 10000;
  TClientRecorder rec;
  auto client = NewClient({&server}, rec, timing);
  ASSERT_TRUE(PumpUntil([&] { return client->Sites->Count() == 1; }));
  EXPECT_EQ(client->State, 0);

  // Up: State 0 -> 1 with progress 0, the steps as the lines arrive, then 2.
  client->ConnectToSite("S1");
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("SiteServerConnected"); })) << ::testing::PrintToString(rec.Events);
  std::vector<std::string> up = {"StateChanged 1 0", "StateChanged 1 0", "StateChanged 1 1", "StateChanged 1 2",
                                 "StateChanged 1 3", "StateChanged 1 4", "StateChanged 1 5", "SiteServerConnected"};
  EXPECT_EQ(StateEvents(rec), up);
  EXPECT_TRUE(PumpForLine(server, "CONNECTED-TO-SITE"));
  EXPECT_EQ(client->OpenVpnHandler->LocalAddress, "10.99.0.2");
  EXPECT_EQ(client->OpenVpnHandler->RouteGateway, "10.99.0.1");
  EXPECT_EQ(client->OpenVpnHandler->Netmask, "255.255.255.0");
  EXPECT_GE(rec.LogLines, int(RealOpenVpnClientOutput().size()) - 2);  // lines may arrive together in one chunk

  // The first OpenVPN ends: the helper closes the pipe, the handler reconnects
  // and sends the same arguments again; the tunnel comes back.
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("SiteServerConnected") == 2; }))
      << ::testing::PrintToString(rec.Events);
  std::vector<std::string> again = up;
  again.insert(again.end(), {"StateChanged 1 5", "StateChanged 1 5", "SiteServerConnected"});
  EXPECT_EQ(StateEvents(rec), again);
  EXPECT_EQ(client->State, 2);
  EXPECT_TRUE(PumpForLine(server, "CONNECTED-TO-SITE", 2));

  // The helper itself goes away and comes back: reconnecting, then up again.
  helper.reset();
  ASSERT_TRUE(PumpUntil([&] { return client->State == 1; }));
  helper = std::make_unique<THelperRun>(FRoot + "/app", standIn);
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("SiteServerConnected") == 3; }))
      << ::testing::PrintToString(rec.Events);
  EXPECT_EQ(client->State, 2);

  auto runs = Runs();
  ASSERT_EQ(runs.size(), 6u) << ::testing::PrintToString(runs);
  EXPECT_EQ(runs[0], "pass=" + TTestCA::Shared().ClientPassphrase);
  EXPECT_EQ(runs[1], runs[3]);
  EXPECT_EQ(runs[1], runs[5]);
  EXPECT_NE(runs[1].find("|--remote|127.0.0.1|" + std::to_string(client->UdpRelay->LocalPort()) + "|"),
            std::string::npos)
      << runs[1];
  EXPECT_EQ(runs[1].substr(runs[1].size() - 14), "|--mssfix|1300");

  // A second client on this machine while the first holds the helper.
  TClientRecorder rec2;
  auto second = NewClient({&server}, rec2, timing);
  ASSERT_TRUE(PumpUntil([&] { return second->Sites->Count() == 1; }));
  second->ConnectToSite("S1");
  ASSERT_TRUE(PumpUntil([&] { return rec2.Has("FatalError Another user is already using VA-Dedoro Veraro"); }))
      << ::testing::PrintToString(rec2.Events);
  EXPECT_EQ(second->ErrorText, "Another user is already using VA-Dedoro Veraro");
  EXPECT_EQ(client->State, 2);  // the first is untouched

  // Disconnecting: no notification, the relay hears of it, OpenVPN is stopped.
  const size_t before = rec.Events.size();
  client->DisconnectFromSite();
  EXPECT_EQ(client->State, 0);
  EXPECT_TRUE(PumpForLine(server, "DISCONNECT-FROM-SITE"));
  EXPECT_EQ(rec.Events.size(), before);
}
