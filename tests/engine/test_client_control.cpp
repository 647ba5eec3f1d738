// The relay control connection against the test relay over real TLS.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <functional>
#include <thread>

#include "MainThreadPump.h"
#include "RelayServer.h"
#include "uClientControl.h"
#include "uClientDirectoryManager.h"

using qmtest::PumpFor;
using qmtest::PumpUntil;
using qmtest::TRelayScript;
using qmtest::TRelayTlsMode;
using qmtest::TTestCA;
using qmtest::TTestRelayServer;

namespace {

// The count is too high by a constant: readdir also yields "." and "..", and for /proc/self/fd the
// descriptor that opendir itself holds. So use it to compare two counts of the same folder, as the
// leak tests do. A folder that can't be opened counts as 0.
int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Keeps each notification as text in order of arrival, so a test can compare the whole sequence
// and an unexpected extra one fails it. The lists have no lock: the tests rely on notifications
// being delivered in the thread that pumps. Declare a recorder before its controller, so that it
// is destroyed after it.
struct TRecorder : IQM1ClientControlSubscriber {
  explicit TRecorder(std::vector<std::string>* shared = nullptr, std::string name = "")
      : Shared(shared), Name(std::move(name)) {}
  std::vector<std::string> Events;
  std::vector<std::string>* Shared;
  std::string Name;

  void Add(const std::string& e) {
    Events.push_back(e);
    if (Shared) Shared->push_back(Name + ":" + e);
  }
  void SiteListChanged(TQM1ClientController* c) override {
    Add("SiteListChanged " + std::to_string(c->SiteList()->Count()));
  }
  void HistoryReceived(const String& p) override { Add("HistoryReceived " + p); }
  void TestReportsReceived(const String& p) override { Add("TestReportsReceived " + p); }
  void BlockedReceived(const String& p) override { Add("BlockedReceived " + p); }
  void RelayConnected(TQM1ClientController*) override { Add("RelayConnected"); }
  void RelayDisconnected(TQM1ClientController*) override { Add("RelayDisconnected"); }

  int Count(const std::string& e) const {
    int n = 0;
    for (auto& x : Events)
      if (x == e) ++n;
    return n;
  }
  bool Has(const std::string& e) const { return Count(e) > 0; }
};

TQM1ClientControllerTiming QuickTiming() {
  TQM1ClientControllerTiming t;
  t.SocketTimeout = 2000;
  t.RetryPause = 100;
  return t;
}

const char* const OneSite = R"([{"SiteCode":"S1","SiteName":"One","Online":true}])";

// The client's folders in a temporary tree: ca.crt in the program folder, the
// client's key and certificate in the data folder.
class ClientControl : public ::testing::Test {
protected:
  void SetUp() override {
    FRoot = qmtest::MakeTempDir("qm-client-control-");
    SetEnv("QM_PROGRAM_DIR", FRoot + "/app");
    SetEnv("XDG_DATA_HOME", FRoot + "/data");
    SetEnv("QM_TEMP_DIR", FRoot + "/tmp");
    CreateDirTree(FRoot + "/app");
    TQM1DirectoryManager* dirs = InitClientDirectoryManager();
    TTestCA::Shared().InstallClientFiles(dirs->AppDir, dirs->DataDir);
  }
  // Undoes SetUp from the last step back: manager, environment, then the folder tree. The loop
  // over FSaved runs forwards, so a name may be saved once per test; a second entry would be
  // restored last and bring back the value from the first SetEnv.
  void TearDown() override {
    FinalizeClientDirectoryManager();
    for (auto& [name, value] : FSaved) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    qmtest::RemoveTree(FRoot);
  }
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    // Copied before setenv, which may invalidate the pointer from getenv. The flag tells a
    // variable that was unset from one that was empty, because TearDown must unset the first and
    // restore the second.
    FSaved.emplace_back(name, std::make_pair(old != nullptr, std::string(old ? old : "")));
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::string FRoot;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> FSaved;
};

}  // namespace

// The second case shows the order of the steps: trimming takes the outer blanks and the carriage
// return, and the split then removes one of the two blanks in the middle, so the parameters keep
// the other. A tab inside the line does not separate.
TEST(ClientControlSplit, SplitsAtTheFirstBlankOfTheTrimmedLine) {
  struct {
    const char* Line;
    const char* Command;
    const char* Params;
  } cases[] = {
      {"LIST-SITES [1, 2]", "LIST-SITES", "[1, 2]"},
      {"  PEER-ID  42 \r", "PEER-ID", " 42"},
      {"KEEP-ALIVE", "KEEP-ALIVE", ""},
      {"", "", ""},
      {"   ", "", ""},
      {"A\tB C", "A\tB", "C"},
  };
  for (auto& c : cases) {
    // Filled beforehand so that the empty lines prove both outputs are overwritten.
    String command = "x", params = "y";
    TQM1ClientController::SplitCommand(c.Line, command, params);
    EXPECT_EQ(command, c.Command) << c.Line;
    EXPECT_EQ(params, c.Params) << c.Line;
  }
}

TEST_F(ClientControl, LogsInAndSendsEveryCommandLine) {
  TTestRelayServer server;
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); })) << ::testing::PrintToString(rec.Events);
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(c.PeerId(), 1001);
  EXPECT_EQ(c.RelayUID(), TTestCA::Shared().ServerUID);
  EXPECT_EQ(c.RelayIP(), server.Address());
  EXPECT_EQ(c.RelayServer(), server.Address());

  server.Configure([](TRelayScript& s) { s.AnswerQueries = false; });
  c.QuerySiteList();
  c.QuerySiteHistory("S1,uid2");
  c.QueryClientHistory("");
  c.QueryTestReports();
  c.ConnectToSite("S1");
  c.ConnectedToSite();
  c.DisconnectFromSite();
  // The commands leave in the order of the calls over one connection, so once the last has arrived
  // the list is complete.
  ASSERT_TRUE(PumpUntil([&] { return server.CountLines("DISCONNECT-FROM-SITE") == 1; }));
  std::vector<std::string> got;
  for (auto& l : server.Lines()) got.push_back(l.Line);
  std::vector<std::string> want = {"VERSION 2",           "CLIENT",          "QUERY-SITE-LIST",
                                   "QUERY-SITE-HISTORY S1,uid2", "QUERY-CLIENT-HISTORY ", "QUERY-TEST-REPORTS",
                                   "CONNECT-TO-SITE S1",  "CONNECTED-TO-SITE", "DISCONNECT-FROM-SITE"};
  EXPECT_EQ(got, want);
}

TEST_F(ClientControl, HandsPayloadsToTheSubscribersWhateverTheCaseOfTheWord) {
  TTestRelayServer server;
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  // SITE-HISTORY and HISTORY end in the same notification; an unknown word gives none and leaves
  // the connection up. The list-sites line goes last, so waiting for its event means the lines
  // before it have been dealt with.
  server.SendLine("Site-History [1]");
  server.SendLine("history [2]");
  server.SendLine("test-reports [3]");
  server.SendLine("BLOCKED {\"ReasonCode\":\"brGeneral\"}");
  server.SendLine("SOMETHING-ELSE x");
  server.SendLine(std::string("list-sites ") + OneSite);
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("SiteListChanged 1"); })) << ::testing::PrintToString(rec.Events);
  std::vector<std::string> want = {"RelayConnected",
                                   "HistoryReceived [1]",
                                   "HistoryReceived [2]",
                                   "TestReportsReceived [3]",
                                   "BlockedReceived {\"ReasonCode\":\"brGeneral\"}",
                                   "SiteListChanged 1"};
  EXPECT_EQ(rec.Events, want);
  EXPECT_EQ(c.SiteList()->Count(), 1);
}

TEST_F(ClientControl, AnswersToQueriesArriveAsPayloads) {
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) {
    s.SiteList = OneSite;
    s.HistoryCommand = "HISTORY";
    s.History = "[{\"HistoryID\":1}]";
    s.TestReports = "[{\"ReportID\":\"r1\"}]";
  });
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  // Asked without waiting for the login: the controller holds the queries back, and the answers
  // then arrive in the order of asking.
  c.QuerySiteList();
  c.QueryClientHistory("");
  c.QueryTestReports();
  ASSERT_TRUE(PumpUntil([&] { return rec.Events.size() >= 4; })) << ::testing::PrintToString(rec.Events);
  std::vector<std::string> want = {"RelayConnected", "SiteListChanged 1", "HistoryReceived [{\"HistoryID\":1}]",
                                   "TestReportsReceived [{\"ReportID\":\"r1\"}]"};
  EXPECT_EQ(rec.Events, want);
}

TEST_F(ClientControl, JobsQueuedBeforeLoginGoOutAfterIt) {
  TTestRelayServer server;
  server.SetRefusing(true);
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  c.QuerySiteList();
  c.DisconnectFromSite();  // not logged in: not queued
  // At least one attempt has now failed with the query waiting, so the query must outlive an
  // attempt to reach the relay.
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayDisconnected"); }));
  server.SetRefusing(false);
  ASSERT_TRUE(PumpUntil([&] { return server.CountLines("QUERY-SITE-LIST") == 1; }));
  auto lines = server.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].Line, "CLIENT");
  EXPECT_EQ(lines[2].Line, "QUERY-SITE-LIST");
  // A command that must not come gives nothing to wait for, so the test leaves it time to turn up.
  PumpFor(300);
  EXPECT_EQ(server.CountLines("DISCONNECT-FROM-SITE"), 0);
}

TEST_F(ClientControl, FailsOverToTheNextHostAndStartsAgainWithTheFirst) {
  {
    // First host refuses, second works; blanks around the hosts do not matter.
    TTestRelayServer server;
    TRecorder rec;
    TQM1ClientController c(qmtest::NextLoopbackAddress() + " / " + server.Address(),
                           TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
    EXPECT_EQ(c.RelayIP(), server.Address());
    // A host that fails while another is left is not reported; subscribers hear of a disconnect
    // when the whole attempt has failed.
    EXPECT_FALSE(rec.Has("RelayDisconnected"));
  }
  {
    // Both fail: the attempt fails, and the next one begins with the first host.
    TTestRelayServer first;
    // This relay accepts the TCP connection and fails at TLS, so AcceptCount shows how often the
    // controller has turned to the first host.
    first.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::NoTls; });
    TRecorder rec;
    auto timing = QuickTiming();
    timing.SocketTimeout = 200;
    TQM1ClientController c(first.Address() + "/" + qmtest::NextLoopbackAddress(),
                           TTestCA::Shared().ClientPassphrase, &rec, timing);
    // The first accept belongs to attempt one, which then tries the refusing second host and
    // reports RelayDisconnected. The second accept is the next attempt, begun with the first host
    // again.
    ASSERT_TRUE(PumpUntil([&] { return first.AcceptCount() >= 2; }));
    EXPECT_GE(rec.Count("RelayDisconnected"), 1);
    EXPECT_FALSE(rec.Has("RelayConnected"));
  }
}

TEST_F(ClientControl, HandshakeAnswersDecideTheLogin) {
  // PeerId is checked for the cases that log in; in the others the 0 is a filler. 4294967297 is
  // 2^32 + 1, which cut to 32 bits would pass as peer id 1, and 0x10 would pass as 16 in a
  // conversion that takes hexadecimal.
  struct TCase {
    const char* Name;
    std::function<void(TRelayScript&)> Script;
    bool LogsIn;
    int PeerId;
  } cases[] = {
      {"version in other case", [](TRelayScript& s) { s.VersionReply = "version 2"; }, true, 1001},
      {"lines before the peer id", [](TRelayScript& s) { s.BeforePeerId = {"NOISE", "KEEP-ALIVE"}; }, true, 1001},
      {"wrong version", [](TRelayScript& s) { s.VersionReply = "VERSION 3"; }, false, 0},
      {"no version", [](TRelayScript& s) { s.VersionReply = ""; }, false, 0},
      {"peer id 0", [](TRelayScript& s) { s.PeerIdParams = "0"; }, false, 0},
      {"peer id not a number", [](TRelayScript& s) { s.PeerIdParams = "abc"; }, false, 0},
      {"peer id not decimal", [](TRelayScript& s) { s.PeerIdParams = "0x10"; }, false, 0},
      {"peer id beyond 32 bits", [](TRelayScript& s) { s.PeerIdParams = "4294967297"; }, false, 0},
      {"peer id with blanks", [](TRelayScript& s) { s.PeerIdParams = "  77 "; }, true, 77},
      {"no peer id", [](TRelayScript& s) { s.SendPeerId = false; }, false, 0},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TTestRelayServer server;
    server.Configure(tc.Script);
    TRecorder rec;
    TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
    if (tc.LogsIn) {
      ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
      EXPECT_EQ(c.PeerId(), tc.PeerId);
    } else {
      // The attempt ends and another one follows.
      ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayDisconnected") && server.AcceptCount() >= 2; }));
      EXPECT_FALSE(rec.Has("RelayConnected"));
      EXPECT_FALSE(c.Connected());
    }
  }
}

TEST_F(ClientControl, BlockedNoticeBeforeThePeerIdReachesTheSubscribers) {
  TTestRelayServer server;
  // The notice arrives while the login still waits for the peer id, hence its event comes before
  // RelayConnected. If the login skipped it the way it skips NOISE, the subscribers would not
  // learn of it.
  server.Configure([](TRelayScript& s) { s.BeforePeerId = {"BLOCKED {\"ReasonCode\":\"brCertRevoked\"}"}; });
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  std::vector<std::string> want = {"BlockedReceived {\"ReasonCode\":\"brCertRevoked\"}", "RelayConnected"};
  EXPECT_EQ(rec.Events, want);
}

// The tick starts 4096 below the 32-bit wrap. login + 3000 is still below it, login + 6000 has
// become 1904 and login + 10000 is 5904. The elapsed time therefore has to come from unsigned
// subtraction; comparing the tick with login + interval directly would go wrong at the wrap.
TEST_F(ClientControl, KeepAliveGoesOutOnceMoreThanTheIntervalPassed) {
  TTestRelayServer server;
  TRecorder rec;
  // Atomic because the controller may call TickCount from another thread than the test's. Declared
  // before the controller, as the lambda refers to it for as long as the controller lives.
  std::atomic<uint32_t> tick{0xFFFFF000u};  // the counter wraps during the test
  auto timing = QuickTiming();
  timing.TickCount = [&] { return tick.load(); };
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, timing);
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  const uint32_t login = tick;
  // Lines keep arriving; exactly 10000 ms is not yet more than the interval.
  for (uint32_t step : {3000u, 6000u, 10000u}) {
    tick = login + step;
    // The event for this line proves that the controller has been at work since the tick moved, so
    // the count of 0 below is not just a matter of looking too early.
    server.SendLine("HISTORY [" + std::to_string(step) + "]");
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("HistoryReceived [" + std::to_string(step) + "]"); }));
  }
  EXPECT_EQ(server.CountLines("KEEP-ALIVE"), 0);
  tick = login + 10001;
  ASSERT_TRUE(PumpUntil([&] { return server.CountLines("KEEP-ALIVE") == 1; })) << [&] {
    std::string all;
    for (auto& l : server.Lines()) all += l.Line + "|";
    return all + " events " + ::testing::PrintToString(rec.Events);
  }();
  // The next interval counts from that keep-alive.
  const uint32_t sent = tick;
  // With sent at 5905, the tick 15905 must bring nothing and 15906 the second keep-alive. An
  // interval still counted from the login would have run out already.
  tick = sent + 10000;
  server.SendLine("HISTORY [again]");
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("HistoryReceived [again]"); }));
  EXPECT_EQ(server.CountLines("KEEP-ALIVE"), 1);
  tick = sent + 10001;
  ASSERT_TRUE(PumpUntil([&] { return server.CountLines("KEEP-ALIVE") == 2; }));
  EXPECT_TRUE(c.Connected());
}

TEST_F(ClientControl, ADropEmptiesTheSiteListBeforeReportingTheDisconnect) {
  enum TFailure { Drop, Reset, StallRecord };
  // Each way of losing the connection has to give the same four events. StallRecord sends a line
  // that gets stuck on its way: unlike the silence between lines in ASilentServerAfterLoginIsKept,
  // that must end the connection.
  for (TFailure f : {Drop, Reset, StallRecord}) {
    SCOPED_TRACE(f);
    TTestRelayServer server;
    server.Configure([](TRelayScript& s) { s.SiteList = OneSite; });
    TRecorder rec;
    TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
    c.QuerySiteList();
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("SiteListChanged 1"); }));
    switch (f) {
      case Drop: server.DropConnections(); break;
      case Reset: server.ResetConnections(); break;
      case StallRecord: server.SendLineStalled("LIST-SITES [" + std::string(3000, ' ') + "]"); break;
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayDisconnected"); })) << ::testing::PrintToString(rec.Events);
    std::vector<std::string> want = {"RelayConnected", "SiteListChanged 1", "SiteListChanged 0", "RelayDisconnected"};
    // Compared before the wait for the reconnect, which appends a second RelayConnected. The order
    // matters to subscribers: on RelayDisconnected they find a list that is already empty.
    EXPECT_EQ(rec.Events, want);
    EXPECT_FALSE(c.Connected());
    // And it comes back.
    ASSERT_TRUE(PumpUntil([&] { return rec.Count("RelayConnected") == 2; }));
  }
}

TEST_F(ClientControl, FailuresBeforeLoginEndTheAttemptAndItTriesAgain) {
  struct TCase {
    const char* Name;
    std::function<void(TRelayScript&)> Script;
    std::string Passphrase;
  } cases[] = {
      {"server certificate from another CA", [](TRelayScript& s) { s.UseRogueCertificate = true; },
       TTestCA::Shared().ClientPassphrase},
      {"wrong key pass phrase", [](TRelayScript&) {}, "wrong"},
      {"no TLS", [](TRelayScript& s) { s.TlsMode = TRelayTlsMode::NoTls; }, TTestCA::Shared().ClientPassphrase},
      {"handshake stalls", [](TRelayScript& s) { s.TlsMode = TRelayTlsMode::StallHandshake; },
       TTestCA::Shared().ClientPassphrase},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    TTestRelayServer server;
    server.Configure(tc.Script);
    TRecorder rec;
    auto timing = QuickTiming();
    // A stalled handshake ends by time-out, and two failed attempts are awaited: about 300 + 100 +
    // 300 ms in place of 2000 + 100 + 2000.
    timing.SocketTimeout = 300;
    // Taken with the relay already running, so that its listening socket is in both counts.
    int fds = CountEntries("/proc/self/fd");
    {
      TQM1ClientController c(server.Address(), tc.Passphrase, &rec, timing);
      ASSERT_TRUE(PumpUntil([&] { return rec.Count("RelayDisconnected") >= 2; }));
      EXPECT_FALSE(rec.Has("RelayConnected"));
      EXPECT_EQ(server.LoginCount(), 0);
    }
    // The relay runs in this process, so its accepted sockets show up in /proc/self/fd too and
    // have to be closed before the count.
    ASSERT_TRUE(server.WaitForActive(0));
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds) << "a socket was left open";
  }
}

TEST_F(ClientControl, ASilentServerAfterLoginIsKept) {
  TTestRelayServer server;
  TRecorder rec;
  std::atomic<uint32_t> tick{1000};
  auto timing = QuickTiming();
  timing.TickCount = [&] { return tick.load(); };
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, timing);
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  // From 1000 to 21000, well past the 10000 interval. The tick then stands still, so no further
  // keep-alive falls due during the pause below.
  tick += 20000;  // keep-alives go out and are not answered
  ASSERT_TRUE(PumpUntil([&] { return server.CountLines("KEEP-ALIVE") >= 1; }));
  PumpFor(1500);
  EXPECT_TRUE(c.Connected());
  EXPECT_FALSE(rec.Has("RelayDisconnected"));
}

TEST_F(ClientControl, ABadSiteListIsLoggedAndTheConnectionStays) {
  TTestRelayServer server;
  TRecorder rec;
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  // Cut off inside an object, so it can't be parsed. It must give neither a list event nor a
  // disconnect; the valid list after it proves that the reader carries on.
  server.SendLine("LIST-SITES [{\"SiteCode\": ");
  server.SendLine(std::string("LIST-SITES ") + OneSite);
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("SiteListChanged 1"); }));
  std::vector<std::string> want = {"RelayConnected", "SiteListChanged 1"};
  EXPECT_EQ(rec.Events, want);
  EXPECT_TRUE(c.Connected());
}

TEST_F(ClientControl, NotifiesTheLastSubscriberFirstAndEachOnce) {
  TTestRelayServer server;
  std::vector<std::string> order;
  TRecorder first(&order, "first"), second(&order, "second");
  TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &first, QuickTiming());
  // The constructor has already taken first. Adding it again must neither duplicate it nor move it
  // to the end, where it would be notified before second; the null must be ignored.
  c.AddSubscriber(&second);
  c.AddSubscriber(&first);
  c.AddSubscriber(nullptr);
  // The recorder first is notified last, so when it has the event, second has it too.
  ASSERT_TRUE(PumpUntil([&] { return first.Has("RelayConnected"); }));
  std::vector<std::string> want = {"second:RelayConnected", "first:RelayConnected"};
  EXPECT_EQ(order, want);
}

TEST_F(ClientControl, FinishStopsNotifyingAndManyControllersStopTogether) {
  TTestRelayServer stalling;
  stalling.Configure([](TRelayScript& s) { s.TlsMode = TRelayTlsMode::StallHandshake; });
  TTestRelayServer live;
  TRecorder rec;
  std::vector<std::unique_ptr<TQM1ClientController>> controllers;
  // Default time-outs: only the abort on stop makes these end quickly.
  for (int i = 0; i < 3; ++i)
    controllers.push_back(std::make_unique<TQM1ClientController>(stalling.Address(), "x", &rec));
  controllers.push_back(std::make_unique<TQM1ClientController>(live.Address(), TTestCA::Shared().ClientPassphrase, &rec));
  ASSERT_TRUE(PumpUntil([&] { return stalling.AcceptCount() == 3 && rec.Has("RelayConnected"); }));
  size_t seen = rec.Events.size();
  // Tells each controller to finish before the first is destroyed, so that they can wind down side
  // by side and not one after the other.
  for (auto& c : controllers) c->Finish();
  controllers.clear();
  EXPECT_EQ(rec.Events.size(), seen) << "no notification after Finish";
  EXPECT_TRUE(live.WaitForActive(0));
}

TEST_F(ClientControl, CreatedAndDestroyed200TimesLeavesNothingBehind) {
  TTestRelayServer server;
  {
    // Warm-up: one-time allocations (OpenSSL, the log) are not leaks.
    TRecorder rec;
    TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
    ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
  }
  // The warm-up connection must be gone at the relay before the baseline is taken, or its socket
  // and thread would raise the baseline and could hide a leak.
  ASSERT_TRUE(server.WaitForActive(0));
  int fds = CountEntries("/proc/self/fd");
  int threads = CountEntries("/proc/self/task");
  // The remainder of i by 3 spreads the runs: 67 controllers are destroyed at once, 67 after the
  // relay accepted a connection and 66 after the login.
  for (int i = 0; i < 200; ++i) {
    TRecorder rec;
    // Read before the controller exists; afterwards its connection might already be counted, and
    // the wait for a higher number would run into its time-out.
    int accepted = server.AcceptCount();
    TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &rec, QuickTiming());
    c.QuerySiteList();  // dropped unrun when the controller goes first
    // Stop at different stages: before, during and after the login.
    if (i % 3 == 1) {
      ASSERT_TRUE(PumpUntil([&] { return server.AcceptCount() > accepted; }));
    }
    if (i % 3 == 2) {
      ASSERT_TRUE(PumpUntil([&] { return rec.Has("RelayConnected"); }));
    }
  }
  ASSERT_TRUE(server.WaitForActive(0));
  EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
  // The relay's own connection threads may take a moment to end.
  EXPECT_TRUE(PumpUntil([&] { return CountEntries("/proc/self/task") <= threads; }, 5000))
      << CountEntries("/proc/self/task") << " threads, " << threads << " before";
}
