// The engine facade against test relay servers over real TLS: the merged site
// list, the relay queries, the refusals of a site connection, a site connection
// up to the helper and through the relay server's UDP side, and the loss of the
// current site's relay.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "Ipc.h"
#include "test_client_facade_support.h"

using namespace qmtest;

namespace {

std::string Site(const std::string& code, bool online, const std::string& since, const std::string& name = "Site") {
  return "{\"SiteCode\":\"" + code + "\",\"SiteName\":\"" + name + "\",\"Online\":" + (online ? "true" : "false") +
         ",\"OnlineSince\":\"" + since + "\",\"ClientVpnParams\":\"--ping 10\"}";
}

std::string List(const std::vector<std::string>& sites) {
  std::string s = "[";
  for (auto& x : sites) s += (s.size() > 1 ? "," : "") + x;
  return s + "]";
}

// Waits until every relay is logged in and its list has arrived (the merge runs
// right after each list, on the main thread).
bool WaitForLists(TQM1Client& c, const std::vector<int>& counts) {
  return PumpUntil([&] {
    if (c.ConnectedRelayCount() != int(counts.size())) return false;
    for (size_t i = 0; i < counts.size(); ++i)
      if (c.Controllers[i]->SiteList()->Count() != counts[i]) return false;
    return true;
  });
}

// "code online relay-index" per merged entry, in list order.
std::vector<std::string> Merged(TQM1Client& c, const std::vector<TTestRelayServer*>& servers) {
  std::vector<std::string> r;
  for (int i = 0; i < c.Sites->Count(); ++i) {
    TSiteServerEx* e = c.Sites->Items(i);
    int relay = -1;
    for (size_t k = 0; k < servers.size(); ++k)
      if (servers[k]->Address() == e->RelayAddress) relay = int(k);
    EXPECT_EQ(e->Controller->RelayServer(), e->RelayAddress);
    r.push_back(e->SiteCode + " " + (e->Online ? "on" : "off") + " " + std::to_string(relay));
  }
  return r;
}

}  // namespace

TEST_F(ClientFacadeTest, MergesTheSiteListsOfSeveralRelays) {
  const std::string t10 = "2024-05-01T10:00:00", t11 = "2024-05-01T11:00:00";
  struct {
    const char* Name;
    std::vector<std::vector<std::string>> Lists;  // one per relay
    std::vector<std::string> Expected;
  } cases[] = {
      {"online on both: the later OnlineSince wins",
       {{Site("S1", true, t10)}, {Site("S1", true, t11)}},
       {"S1 on 1"}},
      {"the same with the earlier time on the second relay",
       {{Site("S1", true, t11)}, {Site("S1", true, t10)}},
       {"S1 on 0"}},
      {"online beats offline, whichever relay lists it first",
       {{Site("S1", false, t11), Site("S2", true, t10)}, {Site("S1", true, t10), Site("S2", false, t11)}},
       {"S1 on 1", "S2 on 0"}},
      {"equal values: the later relay wins", {{Site("S1", true, t10)}, {Site("S1", true, t10)}}, {"S1 on 1"}},
      {"codes that differ in case are separate entries",
       {{Site("ab", true, t10)}, {Site("AB", true, t10)}},
       {"AB on 1", "ab on 0"}},
      {"three relays: offline, online, offline",
       {{Site("S1", false, t11)}, {Site("S1", true, t10)}, {Site("S1", false, t11)}},
       {"S1 on 1"}},
      {"three relays: the latest online time among three",
       {{Site("S1", true, t10)}, {Site("S1", true, "2024-05-01T12:00:00")}, {Site("S1", true, t11)}},
       {"S1 on 1"}},
      {"sorted by display name",
       {{Site("S2", true, t10, "B"), Site("S10", true, t10, "Z")}, {Site("S1", true, t10, "A")}},
       {"S1 on 1", "S10 on 0", "S2 on 0"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::unique_ptr<TTestRelayServer>> owned;
    std::vector<TTestRelayServer*> servers;
    std::vector<int> counts;
    for (auto& l : c.Lists) {
      owned.push_back(std::make_unique<TTestRelayServer>());
      owned.back()->Configure([&](TRelayScript& s) { s.SiteList = List(l); });
      servers.push_back(owned.back().get());
      counts.push_back(int(l.size()));
    }
    TClientRecorder rec;
    auto client = NewClient(servers, rec);
    ASSERT_TRUE(WaitForLists(*client, counts));
    EXPECT_EQ(Merged(*client, servers), c.Expected);
    EXPECT_EQ(client->RelayCount(), int(servers.size()));
    EXPECT_GE(rec.Count("SiteServersChanged"), int(servers.size()));
    EXPECT_EQ(rec.Count("RelayStateChanged"), int(servers.size()));
  }
}

TEST_F(ClientFacadeTest, RelayListIsCommaText) {
  TTestRelayServer a, b;
  TClientRecorder rec;
  TQM1Client client("\"" + a.Address() + "\" " + b.Address(), "", &rec, QuickClientTiming());
  ASSERT_EQ(client.RelayCount(), 2);
  EXPECT_EQ(client.Controllers[0]->RelayServer(), a.Address());
  EXPECT_EQ(client.Controllers[1]->RelayServer(), b.Address());
  TQM1Client none("", "", nullptr, QuickClientTiming());
  EXPECT_EQ(none.RelayCount(), 0);
  none.QueryTestReports();  // nothing to ask: no failure
  EXPECT_EQ(none.ConnectedRelayCount(), 0);
}

TEST_F(ClientFacadeTest, HistoryQueriesNameTheOtherRelays) {
  TTestCA& ca = TTestCA::Shared();
  std::vector<std::unique_ptr<TTestRelayServer>> owned;
  std::vector<TTestRelayServer*> servers;
  for (int i = 1; i <= 3; ++i) {
    TTestCertFiles cert = ca.Issue("relay-u" + std::to_string(i), "/C=DE/O=Quillmere Test/CN=r/UID=U" + std::to_string(i));
    owned.push_back(std::make_unique<TTestRelayServer>());
    owned.back()->Configure([&](TRelayScript& s) {
      s.Certificate = cert;
      s.History = "[" + std::to_string(i) + "]";
    });
    servers.push_back(owned.back().get());
  }
  TClientRecorder rec;
  auto client = NewClient(servers, rec);
  // Logged in and told so on the main thread (which is when the relay's UID is known).
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("RelayStateChanged") == 3; }));
  client->QuerySiteHistory("S 1");
  client->QueryClientHistory();
  client->QueryTestReports();
  const char* const site[] = {"QUERY-SITE-HISTORY \"S 1\",U2,U3", "QUERY-SITE-HISTORY \"S 1\",U1,U3",
                              "QUERY-SITE-HISTORY \"S 1\",U1,U2"};
  const char* const clientHistory[] = {"QUERY-CLIENT-HISTORY U2,U3", "QUERY-CLIENT-HISTORY U1,U3",
                                       "QUERY-CLIENT-HISTORY U1,U2"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(PumpForLine(*servers[i], site[i])) << i;
    EXPECT_TRUE(PumpForLine(*servers[i], clientHistory[i])) << i;
  }
  ASSERT_TRUE(PumpForLine(*servers[0], "QUERY-TEST-REPORTS"));
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("TestReportsReceived []") == 1 && rec.Events.size() >= 13; }));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rec.Count("HistoryReceived [" + std::to_string(i) + "]"), 2) << i;
  EXPECT_EQ(servers[1]->CountLines("QUERY-TEST-REPORTS") + servers[2]->CountLines("QUERY-TEST-REPORTS"), 0);

  // A relay that is not logged in is neither asked nor named.
  servers[2]->SetRefusing(true);
  servers[2]->DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return client->ConnectedRelayCount() == 2; }));
  client->QueryClientHistory();
  EXPECT_TRUE(PumpForLine(*servers[0], "QUERY-CLIENT-HISTORY U2"));
  EXPECT_TRUE(PumpForLine(*servers[1], "QUERY-CLIENT-HISTORY U1"));
}

TEST_F(ClientFacadeTest, RefusedSiteConnectionsLeaveEverythingAsItWas) {
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) {
    s.SiteList = List({Site("S1", true, "2024-05-01"), Site("OFF", false, "2024-05-01"), Site("NR", true, "2024-05-01")});
  });
  TClientRecorder rec;
  auto client = NewClient({&server}, rec);
  ASSERT_TRUE(WaitForLists(*client, {3}));
  client->Sites->FindBySiteCode("NR")->Controller = nullptr;
  struct {
    const char* Code;
    const char* Message;
  } cases[] = {
      {"s1", "SiteServer not fount"},  // codes are compared with regard to case
      {"", "SiteServer not fount"},
      {"OFF", "SiteServer not online"},
      {"NR", "RelayServer not found"},
  };
  const size_t events = rec.Events.size();
  for (auto& c : cases) {
    try {
      client->ConnectToSite(c.Code);
      ADD_FAILURE() << "no refusal for " << c.Code;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Code;
    }
  }
  // The relay has gone, but its list is still shown until the controller tells.
  server.SetRefusing(true);
  server.DropConnections();
  while (client->Controllers[0]->Connected()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  try {
    client->ConnectToSite("S1");
    ADD_FAILURE() << "no refusal";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Not connected to relay server");
  }
  EXPECT_EQ(client->State, 0);
  EXPECT_EQ(client->SiteCode, "");
  EXPECT_EQ(client->CurrentController, nullptr);
  EXPECT_FALSE(client->UdpRelay);
  EXPECT_FALSE(client->OpenVpnHandler);
  EXPECT_EQ(rec.Events.size(), events);
  EXPECT_EQ(server.CountLines("CONNECT-TO-SITE S1"), 0);
}

TEST_F(ClientFacadeTest, SiteConnectionRunsThroughTheRelayServersUdpSide) {
  TTestRelayServer server;
  TTestUdpSite site("127.0.0.1");
  server.SetSiteEndpoint("S1", site.Address(), site.Port());
  server.Configure([](TRelayScript& s) { s.SiteList = List({Site("S1", true, "2024-05-01", "One")}); });
  TClientRecorder rec;
  auto client = NewClient({&server}, rec, [] {
    auto t = QuickClientTiming();
    t.ConnectDelay = 500;  // the protocol's own pause
    return t;
  }());
  ASSERT_TRUE(WaitForLists(*client, {1}));
  // The helper mutex is held elsewhere: the handler reports at once and ends.
  bool existed = true;
  auto held = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
  ASSERT_FALSE(existed);

  const size_t before = rec.Events.size();
  client->ConnectToSite("S1");
  EXPECT_EQ(rec.Since(before), std::vector<std::string>{"StateChanged 1 0"});
  EXPECT_EQ(client->State, 1);
  EXPECT_EQ(client->SiteCode, "S1");
  EXPECT_EQ(client->SiteDisplayName, "S1 - One");
  EXPECT_EQ(client->ProgressMax, 5);
  EXPECT_EQ(client->CurrentController, client->Controllers[0].get());
  ASSERT_TRUE(client->UdpRelay && client->OpenVpnHandler);
  EXPECT_EQ(client->OpenVpnHandler->RelayPort, client->UdpRelay->LocalPort());
  EXPECT_EQ(client->OpenVpnHandler->ClientVpnParams, "--ping 10");
  ASSERT_TRUE(PumpForLine(server, "CONNECT-TO-SITE S1"));
  EXPECT_EQ(server.ConnectedSite(uint32_t(client->Controllers[0]->PeerId())), "S1");
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("FatalError Another user is already using VA-Dedoro Veraro"); }))
      << ::testing::PrintToString(rec.Events);
  EXPECT_EQ(client->ErrorText, "Another user is already using VA-Dedoro Veraro");

  // OpenVPN's datagrams reach the site through the UDP relay and the relay
  // server, and the site's answers come back.
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(client->UdpRelay->LocalPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string packet = "openvpn datagram of some length";
  ASSERT_EQ(::send(fd, packet.data(), packet.size(), 0), ssize_t(packet.size()));
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  char buf[256];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), packet);
  ::close(fd);
  EXPECT_EQ(server.UdpFlows(), 1);
  EXPECT_EQ(site.Received(), 1);

  // A flow that does not begin with the peer id of a logged-in client goes nowhere.
  for (uint32_t id : {0u, 4711u}) {
    int stranger = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in relayUdp{};
    relayUdp.sin_family = AF_INET;
    relayUdp.sin_port = htons(1194);
    ::inet_pton(AF_INET, server.Address().c_str(), &relayUdp.sin_addr);
    const unsigned char idBytes[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
    ::sendto(stranger, idBytes, 4, 0, reinterpret_cast<sockaddr*>(&relayUdp), sizeof relayUdp);
    ::sendto(stranger, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&relayUdp), sizeof relayUdp);
    ::close(stranger);
  }
  ASSERT_TRUE(PumpUntil([&] { return server.UdpRejected() == 4; }));
  EXPECT_EQ(server.UdpFlows(), 1);
  EXPECT_EQ(site.Received(), 1);

  // Ended by the user: the relay hears of it, the user interface does not.
  const size_t afterConnect = rec.Events.size();
  client->DisconnectFromSite();
  EXPECT_EQ(client->State, 0);
  EXPECT_EQ(client->SiteCode, "");
  EXPECT_EQ(client->SiteDisplayName, "");
  EXPECT_FALSE(client->UdpRelay || client->OpenVpnHandler);
  EXPECT_TRUE(PumpForLine(server, "DISCONNECT-FROM-SITE"));
  PumpFor(50);
  EXPECT_EQ(rec.Events.size(), afterConnect);
  EXPECT_EQ(server.ConnectedSite(uint32_t(client->Controllers[0]->PeerId())), "");
}

TEST_F(ClientFacadeTest, AnotherSiteEndsTheCurrentConnectionFirst) {
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) {
    s.SiteList = List({Site("S1", true, "2024-05-01"), Site("S2", true, "2024-05-01")});
  });
  TClientRecorder rec;
  auto client = NewClient({&server}, rec);
  ASSERT_TRUE(WaitForLists(*client, {2}));
  client->ConnectToSite("S1");
  client->ConnectToSite("S2");
  EXPECT_EQ(client->SiteCode, "S2");
  EXPECT_EQ(client->State, 1);
  ASSERT_TRUE(PumpForLine(server, "CONNECT-TO-SITE S2"));
  std::vector<std::string> sent;
  for (auto& l : server.Lines())
    if (l.Line.find("SITE") != std::string::npos && l.Line.find("QUERY") == std::string::npos)
      sent.push_back(l.Line);
  EXPECT_EQ(sent, (std::vector<std::string>{"CONNECT-TO-SITE S1", "DISCONNECT-FROM-SITE", "CONNECT-TO-SITE S2"}));
}

TEST_F(ClientFacadeTest, LosingTheCurrentRelayEndsTheSiteConnection) {
  TTestRelayServer a, b;
  a.Configure([](TRelayScript& s) { s.SiteList = List({Site("S1", true, "2024-05-01")}); });
  b.Configure([](TRelayScript& s) { s.SiteList = List({Site("S2", true, "2024-05-01")}); });
  TClientRecorder rec;
  auto client = NewClient({&a, &b}, rec);
  ASSERT_TRUE(WaitForLists(*client, {1, 1}));
  client->ConnectToSite("S1");
  ASSERT_TRUE(client->OpenVpnHandler);

  // The other relay dropping changes nothing of the site connection.
  b.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("RelayStateChanged") >= 3; }));
  EXPECT_EQ(client->State, 1);
  EXPECT_EQ(client->SiteCode, "S1");
  ASSERT_TRUE(WaitForLists(*client, {1, 1}));  // b is back

  a.SetRefusing(true);
  a.DropConnections();
  const size_t before = rec.Events.size();
  ASSERT_TRUE(PumpUntil([&] { return client->State == 0; }));
  EXPECT_EQ(client->SiteCode, "");
  EXPECT_EQ(client->CurrentController, nullptr);
  EXPECT_FALSE(client->UdpRelay || client->OpenVpnHandler);
  // Only the relay's own events count here: the VPN handler, which finds no
  // helper in this test, reports that whenever its pipe wait runs out, which
  // on a slow machine can fall among them.
  auto relayEvents = [&] {
    std::vector<std::string> r;
    for (auto& e : rec.Since(before))
      if (e == "SiteServersChanged" || e == "RelayStateChanged") r.push_back(e);
    return r;
  };
  ASSERT_TRUE(PumpUntil([&] { return relayEvents().size() >= 2; }));
  // The list without the relay's sites first, then the relay state.
  EXPECT_EQ(relayEvents()[0], "SiteServersChanged");
  EXPECT_EQ(relayEvents()[1], "RelayStateChanged");
  EXPECT_EQ(client->Sites->FindBySiteCode("S1"), nullptr);
}

TEST_F(ClientFacadeTest, BlockedNoticesFillTheReasonAndABadOneKeepsTheRelay) {
  TTestRelayServer server;
  TClientRecorder rec;
  auto client = NewClient({&server}, rec);
  ASSERT_TRUE(WaitForLists(*client, {0}));
  server.SendLine(R"(BLOCKED {"ReasonCode":"brCertRevoked","Description":["one","two"]})");
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("ConnectionBlocked") == 1; }));
  EXPECT_EQ(client->BlockedReason->ReasonCode, brCertRevoked);
  EXPECT_EQ(client->BlockedReason->Description()->Count(), 2);

  server.SendLine("BLOCKED {not json");
  server.SendLine(R"(BLOCKED {"ReasonCode":"brNoSuchReason"})");
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("ConnectionBlocked") == 3; }));
  EXPECT_EQ(client->BlockedReason->ReasonCode, brCertRevoked);  // kept
  PumpFor(100);
  EXPECT_EQ(server.LoginCount(), 1);
  EXPECT_EQ(client->ConnectedRelayCount(), 1);
}

TEST_F(ClientFacadeTest, DestructionNotifiesNobody) {
  TTestRelayServer a, b;
  a.Configure([](TRelayScript& s) { s.SiteList = List({Site("S1", true, "2024-05-01")}); });
  TClientRecorder rec;
  auto client = NewClient({&a, &b}, rec);
  ASSERT_TRUE(WaitForLists(*client, {1, 0}));
  client->ConnectToSite("S1");
  // Something waits for the main thread while the facade goes.
  a.SendLine("SITE-HISTORY [1]");
  b.SendLine("LIST-SITES []");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t before = rec.Events.size();
  client.reset();
  CheckSynchronize(0);
  EXPECT_EQ(rec.Events.size(), before);
  EXPECT_TRUE(a.WaitForActive(0));
  EXPECT_TRUE(b.WaitForActive(0));
}

TEST_F(ClientFacadeTest, CertificateFilesExistNeedsBoth) {
  const String dir = DirectoryManager()->DataDir;
  EXPECT_TRUE(TQM1Client::CertificateFilesExist());
  ASSERT_EQ(::rename((dir + "client.crt").c_str(), (dir + "other.crt").c_str()), 0);
  EXPECT_FALSE(TQM1Client::CertificateFilesExist());
  ASSERT_EQ(::rename((dir + "other.crt").c_str(), (dir + "client.crt").c_str()), 0);
  ASSERT_EQ(::unlink((dir + "client.key").c_str()), 0);
  EXPECT_FALSE(TQM1Client::CertificateFilesExist());
}

TEST_F(ClientFacadeTest, AFailedStartIsUndoneLikeADisconnection) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own while it checks, so none can be taken away";
#endif
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) { s.SiteList = List({Site("S1", true, "2024-05-01")}); });
  TClientRecorder rec;
  auto client = NewClient({&server}, rec);
  ASSERT_TRUE(WaitForLists(*client, {1}));

  // No descriptor to be had: the UDP relay cannot be made.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  bool raised = false;
  try {
    client->ConnectToSite("S1");
  } catch (const Exception&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(raised);
  EXPECT_EQ(client->State, 0);
  EXPECT_EQ(client->SiteCode, "");
  EXPECT_EQ(client->SiteDisplayName, "");
  EXPECT_EQ(client->CurrentController, nullptr);
  EXPECT_FALSE(client->UdpRelay || client->OpenVpnHandler);
  ASSERT_TRUE(PumpForLine(server, "DISCONNECT-FROM-SITE"));
  std::vector<std::string> sent;
  for (auto& l : server.Lines())
    if (l.Line.find("SITE") != std::string::npos && l.Line.find("QUERY") == std::string::npos) sent.push_back(l.Line);
  EXPECT_EQ(sent, (std::vector<std::string>{"CONNECT-TO-SITE S1", "DISCONNECT-FROM-SITE"}));

  // And the next attempt works.
  client->ConnectToSite("S1");
  EXPECT_EQ(client->State, 1);
  EXPECT_TRUE(client->UdpRelay && client->OpenVpnHandler);
}
