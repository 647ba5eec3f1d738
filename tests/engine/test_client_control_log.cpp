// What the control connection writes to the log. The test process runs with the
// log switched off, so the scenario runs in a child process (this executable,
// filtered to the child test) whose log goes to a temporary folder; the parent
// reads the file back.
#include <gtest/gtest.h>

#include "OpenVpnStandIn.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "ChildProcess.h"
#include "LogReader.h"
#include "MainThreadPump.h"
#include "QM1Log.h"
#include "RelayServer.h"
#include "uClientControl.h"
#include "uClientDirectoryManager.h"

using qmtest::PumpUntil;
using qmtest::TLogRecord;
using qmtest::TTestCA;
using qmtest::TTestRelayServer;

namespace {

// Names the environment variable that both marks the child process and hands it the root folder of
// the run.
const char* const ChildFlag = "QM_TEST_CLIENT_CONTROL_LOG_CHILD";

struct TCounter : IQM1ClientControlSubscriber {
  int Connected = 0, Disconnected = 0, Histories = 0;
  void SiteListChanged(TQM1ClientController*) override {}
  void HistoryReceived(const String&) override { ++Histories; }
  void TestReportsReceived(const String&) override {}
  void BlockedReceived(const String&) override {}
  void RelayConnected(TQM1ClientController*) override { ++Connected; }
  void RelayDisconnected(TQM1ClientController*) override { ++Disconnected; }
};

// The temporary stream closes at the end of the statement, so the file is complete on return.
void WriteFile(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
}

}  // namespace

// The scenario; runs only as the child of ClientControlLog.WritesWhatThePartOfTheProtocolNeeds.
TEST(ClientControlLogChild, Scenario) {
  // The relays get their addresses at run time, and the controllers' thread names in the log
  // contain them. The scenario therefore leaves the addresses in the files first, second and third
  // for the parent to look up.
  const char* rootVar = getenv(ChildFlag);
  if (!rootVar) GTEST_SKIP() << "runs only as a child process of ClientControlLog";
  std::string root = rootVar;
  // The variables must be in place before InitClientDirectoryManager. They need not be put back as
  // in the ClientControl fixture, because the child process runs just this test.
  setenv("QM_PROGRAM_DIR", (root + "/app").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("QM_TEMP_DIR", (root + "/tmp").c_str(), 1);
  CreateDirTree(root + "/app");
  TQM1DirectoryManager* dirs = InitClientDirectoryManager();
  TTestCA::Shared().InstallClientFiles(dirs->AppDir, dirs->DataDir);
  std::atomic<uint32_t> tick{5000};
  TQM1ClientControllerTiming timing;
  timing.RetryPause = 100;
  timing.TickCount = [&] { return tick.load(); };

  {
    // Fail-over to a live relay, commands both ways, a bad payload, a drop.
    TTestRelayServer server;
    std::string refusing = qmtest::NextLoopbackAddress();
    std::string entry = refusing + "/" + server.Address();
    TCounter counter;
    TQM1ClientController c(entry, TTestCA::Shared().ClientPassphrase, &counter, timing);
    ASSERT_TRUE(PumpUntil([&] { return counter.Connected == 1; }));
    // Switched off after the login so that the replies in the log are the ones sent by hand below.
    server.Configure([](qmtest::TRelayScript& s) { s.AnswerQueries = false; });
    c.QuerySiteList();
    ASSERT_TRUE(PumpUntil([&] { return server.CountLines("QUERY-SITE-LIST") == 1; }));
    server.SendLine("LIST-SITES [{\"SiteCode\":");
    // a reply of a megabyte: its record keeps only the start and the size
    server.SendLine("TEST-REPORTS [\"" + std::string(1 << 20, 'r') + "\"]");
    // Goes last: when its notification is in, the cut-off list and the long reply have been
    // handled as well.
    server.SendLine("HISTORY [1]");
    ASSERT_TRUE(PumpUntil([&] { return counter.Histories == 1; }));
    tick += 10001;
    ASSERT_TRUE(PumpUntil([&] { return server.CountLines("KEEP-ALIVE") == 1; }));
    server.DropConnections();
    // The reconnect starts with the refusing host again, which gives the second "Connect failed"
    // record that the parent counts.
    ASSERT_TRUE(PumpUntil([&] { return counter.Disconnected == 1 && counter.Connected == 2; }));
    WriteFile(root + "/first", entry + "\n" + refusing + "\n" + server.Address() + "\n");
  }
  {
    // A relay that refuses: three failed attempts.
    std::string refusing = qmtest::NextLoopbackAddress();
    TCounter counter;
    TQM1ClientController c(refusing, TTestCA::Shared().ClientPassphrase, &counter, timing);
    // More than one failure is needed to show that just the first of a series is logged as an
    // exception.
    ASSERT_TRUE(PumpUntil([&] { return counter.Disconnected >= 3; }));
    WriteFile(root + "/second", refusing + "\n");
  }
  std::string third;
  // The explicit std::function gives both lambdas one type, which the braced list needs. The
  // order, peer id and then version, is the order of the texts the parent expects.
  for (auto script : {std::function<void(qmtest::TRelayScript&)>([](qmtest::TRelayScript& s) { s.PeerIdParams = "abc"; }),
                      std::function<void(qmtest::TRelayScript&)>([](qmtest::TRelayScript& s) { s.VersionReply = "VERSION 3"; })}) {
    // Handshake answers that end the attempt.
    TTestRelayServer server;
    server.Configure(script);
    TCounter counter;
    TQM1ClientController c(server.Address(), TTestCA::Shared().ClientPassphrase, &counter, timing);
    ASSERT_TRUE(PumpUntil([&] { return counter.Disconnected >= 1; }));
    third += server.Address() + "\n";
  }
  WriteFile(root + "/third", third);
  // Comes after the blocks above, whose controllers are gone by now, so the records of their
  // stopping are in the file.
  StopLogging();
}

namespace {

using qmtest::ReadLines;

// The records of one thread (by the name it gave itself).
std::vector<const TLogRecord*> OfThread(const qmtest::TLogFile& log, const std::string& threadName) {
  // The pointers lead into log.Records, so the log must outlive the result and stay unchanged. The
  // record that merely sets the thread's name is left out.
  std::vector<const TLogRecord*> out;
  for (auto& r : log.Records)
    if (r.ThreadName && *r.ThreadName == threadName && r.Message != "SetThreadName") out.push_back(&r);
  return out;
}

// Compares the message template with its %placeholders% still in place; the values are in Params.
int CountMessage(const std::vector<const TLogRecord*>& recs, const std::string& msg) {
  int n = 0;
  for (auto* r : recs)
    if (r->Message == msg) ++n;
  return n;
}

const TLogRecord* Find(const std::vector<const TLogRecord*>& recs, const std::string& msg) {
  for (auto* r : recs)
    if (r->Message == msg) return r;
  return nullptr;
}

// Yields an empty text for a record without the field, so that a comparison fails instead of
// reading through a null pointer.
std::string Location(const TLogRecord& r) {
  const qmtest::TLogField* f = r.Field("Location");
  return f ? f->Value.Text : std::string();
}

}  // namespace

TEST(ClientControlLog, WritesWhatTheProtocolSteps) {
  std::string root = qmtest::MakeTempDir("qm-client-control-log-");
  ASSERT_EQ(qmtest::RunLoggingTestInChild("ClientControlLogChild.Scenario", ChildFlag, root), 0)
      << "the scenario failed in the child process:\n"
                               << qmtest::ReadFileBytes(root + "/child-output.txt");
  auto files = qmtest::ListLogFiles(root + "/common/Quillmere/Logfiles");
  ASSERT_EQ(files.size(), 1u);
  qmtest::TLogFile log = qmtest::ReadLogFile(files[0]);
  ASSERT_TRUE(log.HeaderOk);

  auto first = ReadLines(root + "/first");
  ASSERT_EQ(first.size(), 3u);
  const std::string& entry = first[0];
  const std::string& relayIP = first[2];
  // The thread is named after the whole host list, not the host that answered, so the records of
  // failed hosts and of both logins come under one name.
  auto recs = OfThread(log, "ClientControl_" + entry);
  ASSERT_FALSE(recs.empty());

  const TLogRecord* r = Find(recs, "Connecting to %relayserver%");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Params.size(), 1u);
  EXPECT_EQ(r->Params[0].Text, entry);
  // Each failed host of each attempt: the refusing first host, twice (two logins).
  EXPECT_EQ(CountMessage(recs, "Connect failed (%relayserver%)"), 2);
  r = Find(recs, "Connect failed (%relayserver%)");
  ASSERT_EQ(r->Params.size(), 1u);
  EXPECT_EQ(r->Params[0].Text, "Synapse TCP/IP Socket error 10061: Connection refused");
  r = Find(recs, "Connected to %relayserver%");
  ASSERT_NE(r, nullptr);
  // "Connecting" carries the whole list as it was configured, while "Connected" names just the
  // host that worked, the live relay in the third line of the file.
  EXPECT_EQ(r->Params[0].Text, relayIP);
  EXPECT_EQ(CountMessage(recs, "Connected to Relay Server"), 2);
  r = Find(recs, "Command sent, %command%");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Params[0].Text, "QUERY-SITE-LIST");
  int received = 0;
  for (auto* x : recs) {
    if (x->Message != "Command received, %command% %params%") continue;
    ASSERT_EQ(x->Params.size(), 2u);
    if (x->Params[0].Text == "HISTORY") {
      EXPECT_EQ(x->Params[1].Text, "[1]");
      ++received;
    }
  }
  EXPECT_EQ(received, 1);
  r = nullptr;
  for (auto* x : recs)
    if (x->Message == "Command received, %command% %params%" && x->Params[0].Text == "TEST-REPORTS") r = x;
  ASSERT_NE(r, nullptr);
  // The payload is two characters, 1048576 times r and two more: 1048580 bytes. The record keeps
  // the first 2048, which are the opening two and 2046 of the r, and adds the full size.
  EXPECT_EQ(r->Params[1].Text, "[\"" + std::string(2046, 'r') + " ... (1048580 bytes)");
  // The tick moves once, by 10001, so one keep-alive falls due; after the reconnect it stands
  // still.
  EXPECT_EQ(CountMessage(recs, "Keep alive packet sent"), 1);
  EXPECT_EQ(CountMessage(recs, "Relay Server connection dropped"), 2) << "the drop, and the stop while logged in";
  // The payload that did not map, logged where it was dispatched.
  int handleFailures = 0, attemptFailures = 0;
  for (auto* x : recs) {
    if (!x->IsException()) continue;
    if (Location(*x) == "TQM1ClientController.HandleCommand") ++handleFailures;
    if (Location(*x) == "TQM1ClientController.Execute") ++attemptFailures;
  }
  EXPECT_EQ(handleFailures, 1);
  EXPECT_EQ(attemptFailures, 1) << "the drop of a logged-in connection";

  // Only the first of a series of failed attempts is an exception record.
  auto second = ReadLines(root + "/second");
  ASSERT_EQ(second.size(), 1u);
  auto failing = OfThread(log, "ClientControl_" + second[0]);
  // At least three: the child stops waiting at the third failure, and further attempts may fit in
  // before the controller is destroyed.
  EXPECT_GE(CountMessage(failing, "Connect failed (%relayserver%)"), 3);
  int exceptions = 0;
  for (auto* x : failing) {
    if (!x->IsException()) continue;
    ++exceptions;
    EXPECT_EQ(Location(*x), "TQM1ClientController.Execute");
    const qmtest::TLogField* cls = x->Field("ExceptionClass");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Value.Text, "ESynapseError");
  }
  EXPECT_EQ(exceptions, 1);
  // The handshake failures carry their texts.
  auto third = ReadLines(root + "/third");
  ASSERT_EQ(third.size(), 2u);
  const char* texts[] = {"No peerid received, abc", "Wrong version received"};
  for (int i = 0; i < 2; ++i) {
    auto recs3 = OfThread(log, "ClientControl_" + third[size_t(i)]);
    const TLogRecord* failure = nullptr;
    for (auto* x : recs3)
      if (x->IsException()) failure = x;
    ASSERT_NE(failure, nullptr) << texts[i];
    EXPECT_EQ(failure->Message, texts[i]);
    EXPECT_EQ(Location(*failure), "TQM1ClientController.Execute");
  }
  // The key's pass phrase never reaches the log.
  EXPECT_EQ(qmtest::ReadFileBytes(files[0]).find(TTestCA::Shared().ClientPassphrase), std::string::npos);
  // An ASSERT that fails returns before this, so the folder with the log and the child's output is
  // left for inspection.
  qmtest::RemoveTree(root);
}
