// The OpenVPN instance handler: its argument string, what it makes of OpenVPN's
// output, the route-conflict test, and the whole pipe cycle against the client
// helper running in this process with a scripted stand-in for OpenVPN.
#include <gtest/gtest.h>

#include "OpenVpnStandIn.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "HelperCore.h"
#include "Ipc.h"
#include "MainThreadPump.h"
#include "TestCA.h"  // MakeTempDir, RemoveTree
#include "uClientDirectoryManager.h"
#include "uClientNetworkFunctions.h"
#include "uClientOpenVpnInstanceHandler.h"
#include "uClientSettings.h"

using qmtest::PumpUntil;

namespace {

struct TRecorder : IQM1OpenVpnClientSubscriber {
  std::vector<std::string> Events;
  void VpnProgress(int Step) override { Events.push_back("Progress " + std::to_string(Step)); }
  void VpnConnected() override { Events.push_back("Connected"); }
  void VpnReconnecting() override { Events.push_back("Reconnecting"); }
  void VpnLogLine(const String& Line) override { Events.push_back("LogLine " + Line); }
  void VpnRouteConflict() override { Events.push_back("RouteConflict"); }
  void VpnFatalError(const String& Text) override { Events.push_back("FatalError " + Text); }
  // The events without log lines.
  std::vector<std::string> States() const {
    std::vector<std::string> r;
    for (auto& e : Events)
      if (e.rfind("LogLine ", 0) != 0) r.push_back(e);
    return r;
  }
  int Count(const std::string& e) const { return int(std::count(Events.begin(), Events.end(), e)); }
};

const char* const BusyText = "Another user is already using VA-Dedoro Veraro";

// What Debian's OpenVPN 2.6 prints at verb 3 while a client tunnel comes up.
const std::vector<std::string> RealOutput = qmtest::RealOpenVpnClientOutput();

// The client's folders, the registry and the run folder in a temporary tree; the
// data folder's path holds a blank ("Remote Client") and, here, a "--".
class OpenVpnHandler : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = qmtest::MakeTempDir("qm-openvpn-");
    Set("QM_RUN_DIR", FRoot + "/run");
    Set("QM_TEMP_DIR", FRoot + "/tmp");
    Set("QM_PROGRAM_DIR", FRoot + "/app");
    Set("XDG_DATA_HOME", FRoot + "/da--ta");
    Set("QM_REGISTRY_USER_DIR", FRoot + "/reg-user");
    Set("QM_REGISTRY_MACHINE_DIR", FRoot + "/reg-machine");
    CreateDirTree(FRoot + "/app");
    InitClientDirectoryManager();
  }
  void TearDown() override {
    FinalizeClientSettings();
    FinalizeClientDirectoryManager();
    for (auto& n : FEnv) ::unsetenv(n.c_str());
    qmtest::RemoveTree(FRoot);
  }
  void Set(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
    FEnv.push_back(name);
  }
  // A handler whose thread ends at once (the helper mutex is taken), for feeding
  // output lines by hand on the main thread.
  std::unique_ptr<TQM1OpenVpnClientInstanceHandler> IdleHandler(TRecorder& rec) {
    bool existed;
    auto taken = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
    auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "", "", &rec);
    EXPECT_TRUE(PumpUntil([&] { return h->Finished(); }));
    CheckSynchronize(0);
    rec.Events.clear();
    return h;
  }
  // A stand-in for OpenVPN: records its arguments and the pass phrase it was
  // given (in FRoot/runs), prints Lines, and the first time ends at once (the
  // helper then closes the client's pipe); later runs stay.
  std::string WriteStandIn(const std::vector<std::string>& Lines) { return qmtest::WriteOpenVpnStandIn(FRoot, Lines); }
  std::string FRoot;
  std::vector<std::string> FEnv;
};

}  // namespace

// ---------------------------------------------------------------- argument string

TEST(OpenVpnCommandLine, BaseOptionsAndReplacementsInPlace) {
  const std::string base =
      "--proto udp --comp-lzo --verb 3 --client --dev tun --remote 127.0.0.1 40000 --nobind --explicit-exit-notify "
      "--persist-key --persist-tun --ca ca.crt --cert \"/d/client.crt\" --key \"/d/client.key\" --ns-cert-type server "
      "--suppress-timestamps --mssfix 1400";
  struct {
    const char* Passphrase;
    const char* Extra;
    const char* Site;
    std::string Expected;
  } cases[] = {
      {"", "", "", base},
      // The user's verb replaces 3 in place; the site's mssfix replaces 1400; new
      // options follow the pass phrase: the user's, then the site's.
      {"secret", "\"--verb 4\",--route-nopull", "--mssfix 1300 --ping 10",
       "--proto udp --comp-lzo --verb 4 --client --dev tun --remote 127.0.0.1 40000 --nobind --explicit-exit-notify "
       "--persist-key --persist-tun --ca ca.crt --cert \"/d/client.crt\" --key \"/d/client.key\" --ns-cert-type "
       "server --suppress-timestamps --mssfix 1300 --passphrase secret --route-nopull --ping 10"},
      // A site option wins over a user option of the same name.
      {"", "\"--verb 4\"", "--VERB 5",
       "--proto udp --comp-lzo --verb 5 --client --dev tun --remote 127.0.0.1 40000 --nobind --explicit-exit-notify "
       "--persist-key --persist-tun --ca ca.crt --cert \"/d/client.crt\" --key \"/d/client.key\" --ns-cert-type "
       "server --suppress-timestamps --mssfix 1400"},
  };
  for (auto& c : cases) {
    String masked;
    String cmd = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(40000, c.Passphrase, c.Extra, c.Site, "/d/",
                                                                    &masked);
    EXPECT_EQ(cmd, c.Expected) << c.Extra << " / " << c.Site;
    if (*c.Passphrase) {
      EXPECT_EQ(masked.find(c.Passphrase), String::npos);
      EXPECT_NE(masked.find("--passphrase ********"), String::npos);
    } else {
      EXPECT_EQ(masked, cmd);
      EXPECT_EQ(cmd.find("passphrase"), String::npos);
    }
  }
}

TEST(OpenVpnCommandLine, PassphraseAndPathsReachTheHelperIntact) {
  const String passphrases[] = {"pass --word", "with \"quotes\" and blanks", "--leading", "a,b;c"};
  const String dataDir = "/home/a b/Quillmere/Remote Client--x/";
  for (const String& p : passphrases) {
    String masked;
    String cmd = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(1194, p, "", "--ping 10", dataDir, &masked);
    TOpenVpnRequest req = ParseClientRequest(cmd);
    ASSERT_TRUE(req.Error.empty()) << req.Error;
    EXPECT_TRUE(req.HasPassphrase);
    EXPECT_EQ(req.Passphrase, p);
    auto cert = std::find(req.Args.begin(), req.Args.end(), "--cert");
    ASSERT_NE(cert, req.Args.end());
    EXPECT_EQ(*(cert + 1), dataDir + "client.crt");
    EXPECT_EQ(req.Args.back(), "10");  // the site's option, after the pass phrase
    EXPECT_EQ(masked.find(p), String::npos) << masked;
  }
}

// A quote the user's or the site's options leave open must not take the options
// after it into one word: the pass phrase would reach OpenVPN's command line.
TEST(OpenVpnCommandLine, AQuoteLeftOpenKeepsThePassphraseOutOfTheArguments) {
  const String phrase = "se cret";
  struct {
    const char* Extra;
    const char* Site;
    const char* Word;  // the word the open quote ends in
  } cases[] = {
      {"", "--key \"x --ping 10", "x"},
      {"", "--ping \"10\"\" --verb 4", "10\""},
      {"--route-nopull\"", "--ping 10", "--route-nopull"},
      {"\"--verb \"\"4\"", "--ping 10", "4"},
      {"", "--mssfix 1300 --x\"y", "--xy"},
  };
  for (auto& c : cases) {
    String masked;
    String cmd = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(1194, phrase, c.Extra, c.Site, "/d/", &masked);
    TOpenVpnRequest req = ParseClientRequest(cmd);
    ASSERT_TRUE(req.Error.empty()) << req.Error << " / " << cmd;
    EXPECT_TRUE(req.HasPassphrase) << cmd;
    EXPECT_EQ(req.Passphrase, phrase) << cmd;
    for (const String& a : req.Args) EXPECT_EQ(a.find("cret"), String::npos) << a;
    EXPECT_NE(std::find(req.Args.begin(), req.Args.end(), c.Word), req.Args.end()) << cmd;
    EXPECT_EQ(masked.find("cret"), String::npos) << masked;
  }
  // Balanced quotes are left as they were written.
  String cmd = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(1194, "", "", "--ping \"1\"\"0\"", "/d/");
  EXPECT_NE(cmd.find("--ping \"1\"\"0\""), String::npos) << cmd;
}

TEST_F(OpenVpnHandler, CommandLineTakesTheSettingsAndTheDataFolder) {
  ClientSettings()->SetExtraParams("\"--verb 4\"");
  TRecorder rec;
  auto h = IdleHandler(rec);
  String cmd = h->BuildCommandLine();
  EXPECT_NE(cmd.find("--verb 4 "), String::npos);
  EXPECT_NE(cmd.find("--cert \"" + DirectoryManager()->DataDir + "client.crt\""), String::npos) << cmd;
}

// ---------------------------------------------------------------- output lines

TEST_F(OpenVpnHandler, RealOutputRunsThroughEveryStep) {
  TRecorder rec;
  auto h = IdleHandler(rec);
  for (const auto& line : RealOutput) h->HandleOutputLine(String("12.12.2026 10:00:00 ") + line);
  std::vector<std::string> expected = {"Progress 0", "Progress 1", "Progress 2", "Progress 3",
                                       "Progress 4", "Progress 5", "Connected"};
  EXPECT_EQ(rec.States(), expected);
  EXPECT_EQ(h->State, 5);
  EXPECT_EQ(h->TapAdapterGuid, "tun0");
  EXPECT_EQ(h->RouteGateway, "10.99.0.1");
  EXPECT_EQ(h->LocalAddress, "10.99.0.2");
  EXPECT_EQ(h->Netmask, "255.255.255.0");
  // Every chunk goes to the log line last, unchanged.
  EXPECT_EQ(rec.Events.back(), std::string("LogLine 12.12.2026 10:00:00 ") + RealOutput[11]);
  EXPECT_EQ(int(rec.Events.size()) - int(rec.States().size()), int(RealOutput.size()));
}

TEST_F(OpenVpnHandler, RecognisedTextsAndTheirOrder) {
  struct {
    std::vector<const char*> Lines;
    std::vector<std::string> Expected;  // events other than log lines, over all lines
  } cases[] = {
      // Push reply and completion in one chunk: step 3, then 5, one VpnConnected.
      {{"x 'PUSH_REPLY,ifconfig 10.8.0.6 10.8.0.5' Initialization Sequence Completed"},
       {"Progress 3", "Progress 5", "Connected"}},
      // "OpenVPN" after step 3 does not lower the state; an equal step is sent again.
      {{"OpenVPN 2.6", "OpenVPN again", "'PUSH_REPLY,x'", "OpenVPN late", "'PUSH_REPLY,y'"},
       {"Progress 0", "Progress 0", "Progress 3", "Progress 3"}},
      // "ERROR:" reports the text after it, without the blank.
      {{"12.12.2026 10:00:00 ERROR: Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2)"},
       {"FatalError Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2)"}},
      {{"ERROR: Cannot ioctl TUNSETIFF tun: Operation not permitted (errno=1)"},
       {"FatalError Cannot ioctl TUNSETIFF tun: Operation not permitted (errno=1)"}},
      {{"ERROR:"}, {"FatalError "}},
      // The adapter texts report the chunk from its tenth character on.
      {{"012345678All TAP-Windows adapters on this system are currently in use."},
       {"FatalError All TAP-Windows adapters on this system are currently in use."}},
      {{"012345678There are no TAP-Windows adapters on this system."},
       {"FatalError There are no TAP-Windows adapters on this system."}},
      // The original platform's ARP flush, and the ip tool's address line.
      {{"Successful ARP Flush on interface [12] {AB}"}, {"Progress 4"}},
      {{"/sbin/ip addr add dev tun0 10.99.0.2/24 broadcast 10.99.0.255"}, {"Progress 4"}},
      // Texts are compared with regard to case.
      {{"openvpn", "tls: initial packet from", "initialization sequence completed"}, {}},
  };
  for (auto& c : cases) {
    TRecorder rec;
    auto h = IdleHandler(rec);
    for (const char* l : c.Lines) h->HandleOutputLine(l);
    EXPECT_EQ(rec.States(), c.Expected) << c.Lines[0];
    EXPECT_EQ(rec.Count("LogLine " + std::string(c.Lines.back())), 1);
  }
}

TEST_F(OpenVpnHandler, AdapterNamesAndPushReplies) {
  TRecorder rec;
  auto h = IdleHandler(rec);
  h->HandleOutputLine("TAP-WIN32 device [Local Area Connection 2] opened: \\\\.\\Global\\{4A1F-77E0}.tap");
  EXPECT_EQ(h->TapAdapterGuid, "{4A1F-77E0}");
  h->HandleOutputLine("TUN/TAP device tun3 opened");
  EXPECT_EQ(h->TapAdapterGuid, "tun3");

  struct {
    const char* Line;
    const char* Gateway;
    const char* Address;
    const char* Mask;
  } replies[] = {
      {"PUSH: Received control message: 'PUSH_REPLY,route-gateway 10.8.0.1,ifconfig 10.8.0.6 10.8.0.5'",
       "10.8.0.1", "10.8.0.6", "10.8.0.5"},
      // Blanks and empty items; a single-word ifconfig; commands without regard to case.
      {"'PUSH_REPLY, , ROUTE-GATEWAY  10.9.0.1 ,,IfConfig 10.9.0.7 ,ping 10", "10.9.0.1", "10.9.0.7", ""},
      // Only up to the closing quote.
      {"'PUSH_REPLY,ping 5' ifconfig 1.2.3.4 255.0.0.0", "", "", ""},
  };
  for (auto& r : replies) {
    h->RouteGateway = h->LocalAddress = h->Netmask = "";
    h->HandleOutputLine(r.Line);
    EXPECT_EQ(h->RouteGateway, r.Gateway) << r.Line;
    EXPECT_EQ(h->LocalAddress, r.Address) << r.Line;
    EXPECT_EQ(h->Netmask, r.Mask) << r.Line;
  }
}

// ---------------------------------------------------------------- route conflicts

TEST(RouteConflicts, RoutesOnOtherInterfacesThatClaimTheNetwork) {
  auto ip = [](const char* s) { return ::inet_addr(s); };
  const uint32_t tun = 9, eth = 2;
  struct {
    TIpForwardRow Row;
    bool Conflict;
  } cases[] = {
      {{ip("10.99.0.0"), ip("255.255.255.0"), ip("0.0.0.0"), eth}, true},     // the same network elsewhere
      {{ip("10.99.0.128"), ip("255.255.255.128"), ip("0.0.0.0"), eth}, true},  // a part of it
      {{ip("10.99.0.0"), ip("255.255.255.0"), ip("0.0.0.0"), tun}, false},    // the tunnel's own route
      {{ip("10.99.0.0"), ip("255.255.255.0"), ip("127.0.0.1"), eth}, false},  // through the loopback
      {{ip("10.99.0.0"), ip("255.255.0.0"), ip("0.0.0.0"), eth}, false},      // a wider network
      {{ip("0.0.0.0"), ip("0.0.0.0"), ip("192.168.1.1"), eth}, false},        // the default route
      {{ip("10.98.0.0"), ip("255.255.255.0"), ip("0.0.0.0"), eth}, false},    // another network
  };
  for (auto& c : cases) {
    EXPECT_EQ(RouteConflictsInTable({c.Row}, tun, "10.99.0.2", "255.255.255.0"), c.Conflict)
        << c.Row.Dest << "/" << c.Row.Mask << " via " << c.Row.NextHop;
  }
  // Without a pushed ifconfig (or with a text that is no address) there is no conflict.
  std::vector<TIpForwardRow> all;
  for (auto& c : cases) all.push_back(c.Row);
  EXPECT_TRUE(RouteConflictsInTable(all, tun, "10.99.0.2", "255.255.255.0"));
  EXPECT_FALSE(RouteConflictsInTable(all, tun, "", ""));
  EXPECT_FALSE(RouteConflictsInTable(all, tun, "10.99.0.2", ""));
  EXPECT_FALSE(RouteConflictsInTable(all, tun, "10.99.0.x", "255.255.255.0"));
  // A zero byte ends no address early: the text is no address at all.
  EXPECT_FALSE(RouteConflictsInTable(all, tun, String("10.99.0.2\0junk", 13), "255.255.255.0"));
  EXPECT_FALSE(RouteConflictsInTable(all, tun, "10.99.0.2", String("255.255.255.0\0", 14)));
  // An adapter that names no interface here: a TAP adapter's GUID, or none.
  EXPECT_FALSE(RouteConflicts("{4A1F-77E0}", "127.0.0.1", "255.0.0.0"));
  EXPECT_FALSE(RouteConflicts("", "127.0.0.1", "255.0.0.0"));
}

// ---------------------------------------------------------------- with the helper

namespace {

using qmtest::ReadLines;
using qmtest::THelperRun;

}  // namespace

TEST_F(OpenVpnHandler, ConnectsThroughTheHelperAndReconnectsWhenItGoesAway) {
  const std::string script = WriteStandIn(RealOutput);
  THelperRun helper(FRoot + "/app", script);

  TRecorder rec;
  auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "--mssfix 1300", "pass --phrase", &rec);
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("Connected") == 2; })) << ::testing::PrintToString(rec.Events);
  std::vector<std::string> once = {"Progress 0", "Progress 1", "Progress 2", "Progress 3",
                                   "Progress 4", "Progress 5", "Connected"};
  std::vector<std::string> expected = once;
  expected.push_back("Reconnecting");
  // The state never falls back: after the reconnection only step 5 is reported again.
  expected.insert(expected.end(), {"Progress 5", "Connected"});
  EXPECT_EQ(rec.States(), expected);
  EXPECT_EQ(h->LocalAddress, "10.99.0.2");
  EXPECT_EQ(h->TapAdapterGuid, "tun0");

  // The arguments went out twice, the same, with the pass phrase intact.
  auto runs = ReadLines(FRoot + "/runs");
  ASSERT_EQ(runs.size(), 4u) << ::testing::PrintToString(runs);
  EXPECT_EQ(runs[0], "pass=pass --phrase");
  EXPECT_EQ(runs[1], runs[3]);
  EXPECT_NE(runs[1].find("|--remote|127.0.0.1|40000|"), std::string::npos) << runs[1];
  EXPECT_NE(runs[1].find("|--cert|" + DirectoryManager()->DataDir + "client.crt|"), std::string::npos) << runs[1];
  EXPECT_EQ(runs[1].substr(runs[1].size() - 14), "|--mssfix|1300");

  // Destroyed: no further notifications, and the helper stops OpenVPN.
  const size_t before = rec.Events.size();
  h.reset();
  CheckSynchronize(0);
  EXPECT_EQ(rec.Events.size(), before);
}

// A blank line (or one holding only a carriage return) in OpenVPN's output is
// nothing to pass on; it must not read as the helper going away, which would
// start the tunnel again.
TEST_F(OpenVpnHandler, BlankOutputLinesAreNoReconnection) {
  std::vector<std::string> output = RealOutput;
  output.insert(output.begin() + 1, "");
  output.insert(output.begin() + 3, "\r");
  output.insert(output.end() - 1, "");
  const std::string script = WriteStandIn(output);
  THelperRun helper(FRoot + "/app", script);

  TRecorder rec;
  auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "", "", &rec);
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("Connected") == 1 || rec.Count("Reconnecting") > 0; }))
      << ::testing::PrintToString(rec.Events);
  EXPECT_EQ(rec.States(), (std::vector<std::string>{"Progress 0", "Progress 1", "Progress 2", "Progress 3",
                                                    "Progress 4", "Progress 5", "Connected"}));
  EXPECT_EQ(rec.Count("LogLine "), 0);
}

TEST_F(OpenVpnHandler, ARefusedArgumentIsAFatalError) {
  THelperRun helper(FRoot + "/app", "/bin/false");
  TRecorder rec;
  auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "--up /tmp/x.sh", "", &rec);
  ASSERT_TRUE(PumpUntil([&] { return !rec.States().empty(); }));
  EXPECT_EQ(rec.States()[0], "FatalError option --up is not allowed by the client helper");
}

TEST_F(OpenVpnHandler, ASecondTunnelWhileTheMutexIsHeld) {
  bool existed = true;
  auto held = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
  ASSERT_FALSE(existed);
  TRecorder rec;
  TQM1OpenVpnClientInstanceHandler h(40000, "", "", &rec);
  ASSERT_TRUE(PumpUntil([&] { return h.Finished(); }));
  CheckSynchronize(0);
  EXPECT_EQ(rec.Events, std::vector<std::string>{std::string("FatalError ") + BusyText});
  // The handler took no share of the mutex: once the holder lets go it is free.
  held.reset();
  EXPECT_FALSE(TNamedMutex::Exists(OpenVpnHelperMutexName));
}

TEST_F(OpenVpnHandler, NoHelperToReach) {
  TQM1OpenVpnTiming timing;
  timing.PipeOpenTimeout = 300;
  TRecorder rec;
  TQM1OpenVpnClientInstanceHandler h(40000, "", "", &rec, timing);
  ASSERT_TRUE(PumpUntil([&] { return h.Finished(); }));
  CheckSynchronize(0);
  EXPECT_EQ(rec.Events, std::vector<std::string>{"FatalError Unable to contact the VA-Dedoro Veraro Helper"});
  // The mutex is given back when the thread ends.
  EXPECT_FALSE(TNamedMutex::Exists(OpenVpnHelperMutexName));
}

TEST_F(OpenVpnHandler, DestroyedWhileWaitingForTheHelper) {
  TRecorder rec;
  auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "", "", &rec);
  h.reset();
  CheckSynchronize(0);
  EXPECT_TRUE(rec.Events.empty());
}

TEST_F(OpenVpnHandler, ARouteConflictIsReportedOnceWhileItLasts) {
  // A network that a route of this machine already claims on another interface,
  // and the loopback interface standing in for the tunnel's device.
  uint32_t lo;
  std::vector<TIpForwardRow> rows;
  ASSERT_TRUE(GetAdapterIndex("lo", lo));
  ASSERT_TRUE(GetIpForwardTable(rows));
  const TIpForwardRow* claimed = nullptr;
  for (auto& r : rows)
    if (r.Mask != 0 && r.IfIndex != lo) claimed = &r;
  if (!claimed) GTEST_SKIP() << "no route on another interface to conflict with";
  in_addr address{claimed->Dest | htonl(5)}, mask{claimed->Mask};
  std::string ifconfig = inet_ntoa(address);  // one static buffer: one call at a time
  ifconfig += std::string(" ") + inet_ntoa(mask);
  const std::string script = WriteStandIn({"OpenVPN 2.6.14", "TUN/TAP device lo opened",
                                           "PUSH: Received control message: 'PUSH_REPLY,ifconfig " + ifconfig + "'",
                                           "Initialization Sequence Completed"});
  THelperRun helper(FRoot + "/app", script);
  TQM1OpenVpnTiming timing;
  timing.ReadStep = 20;  // the route test runs after each step
  TRecorder rec;
  auto h = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "", "", &rec, timing);
  // Through a reconnection and many route tests, the lasting conflict is reported once.
  ASSERT_TRUE(PumpUntil([&] { return rec.Count("Connected") == 2; })) << ::testing::PrintToString(rec.Events);
  qmtest::PumpFor(300);
  EXPECT_EQ(rec.Count("RouteConflict"), 1) << ::testing::PrintToString(rec.States());
  EXPECT_TRUE(h->RouteConflictFound);
  EXPECT_EQ(h->TapAdapterGuid, "lo");
}
