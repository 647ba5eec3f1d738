// What the UDP relay and the OpenVPN instance handler write to the log. The test
// process runs with the log off, so the scenario runs in a child process whose
// log goes to a temporary folder; the parent reads the file back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "ChildProcess.h"
#include "HelperCore.h"
#include "LogReader.h"
#include "MainThreadPump.h"
#include "QM1Log.h"
#include "RelayServer.h"  // NextLoopbackAddress
#include "TestCA.h"
#include "UdpSocket.h"
#include "uClientDirectoryManager.h"
#include "uClientOpenVpnInstanceHandler.h"
#include "uClientRelay.h"

using qmtest::PumpUntil;
using qmtest::TLogRecord;

namespace {

const char* const ChildFlag = "QM_TEST_OPENVPN_LOG_CHILD";
const char* const Passphrase = "Sekrit pass--phrase";

struct TConnectedCounter : IQM1OpenVpnClientSubscriber {
  int Connected = 0;
  void VpnProgress(int) override {}
  void VpnConnected() override { ++Connected; }
  void VpnReconnecting() override {}
  void VpnLogLine(const String&) override {}
  void VpnRouteConflict() override {}
  void VpnFatalError(const String&) override {}
};

void WriteFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

}  // namespace

// The scenario; runs only as the child of OpenVpnLog.RelayAndHandlerRecords.
TEST(OpenVpnLogChild, Scenario) {
  const char* rootVar = getenv(ChildFlag);
  if (!rootVar) GTEST_SKIP() << "runs only as a child process of OpenVpnLog";
  const std::string root = rootVar;
  setenv("QM_RUN_DIR", (root + "/run").c_str(), 1);
  setenv("QM_TEMP_DIR", (root + "/tmp").c_str(), 1);
  setenv("QM_PROGRAM_DIR", (root + "/app").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("QM_REGISTRY_USER_DIR", (root + "/reg").c_str(), 1);
  setenv("QM_REGISTRY_MACHINE_DIR", (root + "/reg").c_str(), 1);
  CreateDirTree(root + "/app");
  InitClientDirectoryManager();

  {
    // The server never answers: an exchange that goes quiet both ways, then one
    // in which OpenVPN keeps sending.
    const std::string server = qmtest::NextLoopbackAddress();
    TUdpSocket site;
    site.Bind(::inet_addr(server.c_str()), RelayUdpPort);
    TQM1ClientUdpRelayTiming timing;
    timing.ReceiveTimeout = 300;
    timing.WaitStep = 50;
    TQM1ClientUdpRelay relay(server, 5, timing);
    TUdpSocket openvpn;
    openvpn.Bind(htonl(INADDR_LOOPBACK), 0);
    sockaddr_in to = MakeSockAddr(htonl(INADDR_LOOPBACK), relay.LocalPort());
    ASSERT_TRUE(openvpn.SendTo("x", 1, &to, 1000));
    char buf[16];
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(TUdpSocket::WaitReadable(site.Handle(), 5000) && site.RecvFrom(buf, 16) >= 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    for (int i = 0; i < 16; ++i) {
      ASSERT_TRUE(openvpn.SendTo("y", 1, &to, 1000));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    WriteFile(root + "/localport", std::to_string(openvpn.LocalPort()) + "\n");
  }
  {
    // A tunnel through the helper with a pass phrase.
    const std::string script = root + "/fake-openvpn";
    WriteFile(root + "/output.txt",
              "OpenVPN 2.6.14 x86_64-pc-linux-gnu\n"
              "PUSH: Received control message: 'PUSH_REPLY,route-gateway 10.99.0.1,ifconfig 10.99.0.2 255.255.255.0'\n"
              "Initialization Sequence Completed\n");
    WriteFile(script, "#!/bin/sh\ncat '" + root + "/output.txt'\nexec sleep 30\n");
    ::chmod(script.c_str(), 0755);
    THelperOptions opt;
    opt.ProgramDir = root + "/app";
    opt.OpenVpnProgram = script;
    TClientHelper helper(opt);
    std::thread serve([&] { helper.Run(); });
    {
      TConnectedCounter counter;
      TQM1OpenVpnClientInstanceHandler h(40000, "", Passphrase, &counter);
      EXPECT_TRUE(PumpUntil([&] { return counter.Connected == 1; }));
    }
    helper.Stop();
    serve.join();
  }
  FinalizeClientDirectoryManager();
  StopLogging();
}

namespace {

std::vector<const TLogRecord*> OfThread(const qmtest::TLogFile& log, const std::string& threadName) {
  std::vector<const TLogRecord*> out;
  for (auto& r : log.Records)
    if (r.ThreadName && *r.ThreadName == threadName) out.push_back(&r);
  return out;
}

const TLogRecord* Find(const std::vector<const TLogRecord*>& recs, const std::string& msg) {
  for (auto* r : recs)
    if (r->Message == msg) return r;
  return nullptr;
}

}  // namespace

TEST(OpenVpnLog, RelayAndHandlerRecords) {
  const std::string root = qmtest::MakeTempDir("qm-openvpn-log-");
  ASSERT_EQ(qmtest::RunLoggingTestInChild("OpenVpnLogChild.Scenario", ChildFlag, root), 0)
      << "the scenario failed in the child process:\n"
      << qmtest::ReadFileBytes(root + "/child-output.txt");
  auto files = qmtest::ListLogFiles(root + "/common/Quillmere/Logfiles");
  ASSERT_EQ(files.size(), 1u);
  qmtest::TLogFile log = qmtest::ReadLogFile(files[0]);
  ASSERT_TRUE(log.HeaderOk);

  // The relay: started, one exchange from OpenVPN's port, its time-out.
  auto relay = OfThread(log, "ClientUdpRelay");
  std::vector<std::string> messages;
  for (auto* r : relay) messages.push_back(r->Message);
  std::vector<std::string> expected = {"SetThreadName",
                                       "UdpRelay thread started",
                                       "New connection started, localport %port%",
                                       "Local receive timeout",
                                       "New connection started, localport %port%",
                                       "Remote receive timeout"};
  ASSERT_GE(messages.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 6), expected);
  const TLogRecord* r = Find(relay, "New connection started, localport %port%");
  ASSERT_EQ(r->Params.size(), 1u);
  EXPECT_EQ(std::to_string(r->Params[0].Int) + "\n", qmtest::ReadFileBytes(root + "/localport"));
  bool finished = false;
  for (auto& x : log.Records) finished = finished || x.Message == "UdpRelay thread finished";
  EXPECT_TRUE(finished);

  // The handler: its argument string with the pass phrase masked, each output
  // chunk under the OpenVPN category, and the pushed options.
  auto handler = OfThread(log, "OpenVpnInstance");
  r = Find(handler, "OpenVPN cmdline %cmdline%");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Params.size(), 1u);
  EXPECT_NE(r->Params[0].Text.find("--passphrase ********"), std::string::npos) << r->Params[0].Text;
  int chunks = 0;
  for (auto* x : handler)
    if (x->Category && *x->Category == "TQM1OpenVpnCategory") ++chunks;
  EXPECT_EQ(chunks, 3);
  int configs = 0;
  for (auto& x : log.Records) {
    if (x.Message != "Config cmd %cmd% %params%") continue;
    ASSERT_EQ(x.Params.size(), 2u);
    EXPECT_TRUE((x.Params[0].Text == "route-gateway" && x.Params[1].Text == "10.99.0.1") ||
                (x.Params[0].Text == "ifconfig" && x.Params[1].Text == "10.99.0.2 255.255.255.0"));
    ++configs;
  }
  EXPECT_EQ(configs, 2);
  // The key's pass phrase never reaches the log.
  EXPECT_EQ(qmtest::ReadFileBytes(files[0]).find(Passphrase), std::string::npos);
  qmtest::RemoveTree(root);
}
