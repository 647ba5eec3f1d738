// The engine console program against the test relay server: its options, its
// commands and the exact lines it prints.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "CertRelayServer.h"
#include "Classes.h"
#include "Ipc.h"
#include "QM1OpenSSL.h"
#include "test_client_facade_support.h"

extern char** environ;

using namespace qmtest;

namespace {

std::string ConsoleProgram() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self(buf, size_t(n > 0 ? n : 0));
  return self.substr(0, self.rfind('/')) + "/../engine/console/qm_engine_console";
}

// The console as a child process, its standard input and output piped.
class TConsole {
public:
  explicit TConsole(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> all = {ConsoleProgram()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &fa, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    FIn = in[1];
    FOut = out[0];
  }
  ~TConsole() {
    CloseInput();
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) ::close(FOut);
  }
  bool Started() const { return FPid > 0; }
  void Send(const std::string& line) {
    std::string s = line + "\n";
    ssize_t r = ::write(FIn, s.data(), s.size());
    (void)r;
  }
  void CloseInput() {
    if (FIn >= 0) ::close(FIn);
    FIn = -1;
  }
  // The next line of output; empty after 10 s or at its end.
  std::string Next() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      size_t nl = FBuffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = FBuffer.substr(0, nl);
        FBuffer.erase(0, nl + 1);
        All.push_back(line);
        return line;
      }
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                         .count());
      pollfd p{FOut, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return "";
      char buf[4096];
      ssize_t n = ::read(FOut, buf, sizeof buf);
      if (n <= 0) return "";
      FBuffer.append(buf, size_t(n));
    }
  }
  // Reads lines until one equals line; false when it does not come.
  bool WaitFor(const std::string& line) {
    for (;;) {
      std::string l = Next();
      if (l == line) return true;
      if (l.empty() && FBuffer.empty()) return false;
    }
  }
  // The exit code, once it ended (-1 when it did not end normally within 10 s).
  int Wait() {
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::vector<std::string> All;

private:
  pid_t FPid = -1;
  int FIn = -1, FOut = -1;
  std::string FBuffer;
};

}  // namespace

TEST_F(ClientFacadeTest, ConsolePrintsTheContractLines) {
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) {
    s.SiteList =
        R"([{"SiteCode":"S2","SiteName":"Two","Online":false},{"SiteCode":"S1","SiteName":"One","Online":true}])";
    s.History = R"([{"HistoryID":7}])";
    s.TestReports = R"([{"ReportID":"r1"}])";
  });
  // Another client holds the helper: a connection is refused at once.
  bool existed = true;
  auto held = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
  ASSERT_FALSE(existed);

  TConsole console({"--relays", server.Address(), "--program-dir", FRoot + "/app", "--data-dir",
                    DirectoryManager()->DataDir, "--run-dir", FRoot + "/run", "--log-dir", FRoot + "/log"});
  ASSERT_TRUE(console.Started()) << ConsoleProgram();
  console.Send(TTestCA::Shared().ClientPassphrase);
  EXPECT_EQ(console.Next(), "RelayStateChanged 1/1");
  EXPECT_EQ(console.Next(), "SiteServersChanged");

  console.Send("sites");
  EXPECT_EQ(console.Next(), "site\tS1\t1\tS1 - One\t" + server.Address());
  EXPECT_EQ(console.Next(), "site\tS2\t0\tS2 - Two\t" + server.Address());
  EXPECT_EQ(console.Next(), "end");
  console.Send("state");
  EXPECT_EQ(console.Next(), "state 0 0/5 relays 1/1");
  console.Send("connect S2");
  EXPECT_EQ(console.Next(), "error SiteServer not online");
  console.Send("frobnicate");
  EXPECT_EQ(console.Next(), "error Unknown command: frobnicate");

  server.SendLine(R"(BLOCKED {"ReasonCode":"brAccountBlocked","Description":["Account blocked","Call us"]})");
  EXPECT_EQ(console.Next(), "ConnectionBlocked brAccountBlocked Account blocked | Call us");
  console.Send("history S1");
  EXPECT_EQ(console.Next(), R"(HistoryReceived [{"HistoryID":7}])");
  console.Send("reports");
  EXPECT_EQ(console.Next(), R"(TestReportsReceived [{"ReportID":"r1"}])");
  console.Send("refresh");
  EXPECT_EQ(console.Next(), "SiteServersChanged");

  console.Send("connect S1");
  EXPECT_EQ(console.Next(), "StateChanged 1 0/5");
  EXPECT_EQ(console.Next(), "FatalError Another user is already using VA-Dedoro Veraro");
  EXPECT_TRUE(PumpForLine(server, "CONNECT-TO-SITE S1"));
  console.Send("disconnect");
  console.Send("state");
  EXPECT_EQ(console.Next(), "state 0 0/5 relays 1/1");

  // The end of input ends it, like "quit".
  console.CloseInput();
  EXPECT_EQ(console.Wait(), 0) << ::testing::PrintToString(console.All);
  EXPECT_TRUE(server.WaitForActive(0));
}

TEST_F(ClientFacadeTest, ConsoleQuitHelpAndBadOptions) {
  {
    TConsole console({"--relays", ""});
    console.Send("");
    console.Send("state");
    EXPECT_EQ(console.Next(), "state 0 0/5 relays 0/0");
    console.Send("quit");
    EXPECT_EQ(console.Wait(), 0);
  }
  {
    TConsole console({"--help"});
    EXPECT_EQ(console.Next().rfind("usage: qm_engine_console", 0), 0u);
    EXPECT_EQ(console.Wait(), 0);
  }
  {
    TConsole console({"--no-such-option"});
    EXPECT_EQ(console.Wait(), 2);
  }
}

TEST_F(ClientFacadeTest, ConsoleExtraParamsReachOpenVpnForThisRunOnly) {
  const std::string standIn =
      WriteOpenVpnStandIn(FRoot, {"TUN/TAP device tun0 opened", "net_addr_v4_add: 10.99.0.2/24 dev tun0",
                                  "Initialization Sequence Completed"});
  THelperRun helper(FRoot + "/app", standIn);
  TTestRelayServer server;
  server.Configure([](TRelayScript& s) { s.SiteList = R"([{"SiteCode":"S1","SiteName":"One","Online":true}])"; });
  TConsole console({"--relays", server.Address(), "--program-dir", FRoot + "/app", "--data-dir",
                    DirectoryManager()->DataDir, "--run-dir", FRoot + "/run", "--extra-params",
                    "\"--verb 4\",--route-nopull"});
  console.Send(TTestCA::Shared().ClientPassphrase);
  ASSERT_TRUE(console.WaitFor("SiteServersChanged"));
  console.Send("connect S1");
  // Output chunks and progress as they come; the chunk of each line first.
  ASSERT_TRUE(console.WaitFor("SiteServerConnected")) << ::testing::PrintToString(console.All);
  for (std::string l = console.Next(); !l.empty() && l.find("Initialization Sequence Completed") == std::string::npos;
       l = console.Next()) {
  }
  int logLines = 0;
  for (auto& l : console.All)
    if (l.rfind("OpenVpnLogLine ", 0) == 0) ++logLines;
  EXPECT_GE(logLines, 3);
  EXPECT_NE(std::find(console.All.begin(), console.All.end(), "StateChanged 1 5/5"), console.All.end());
  console.Send("quit");
  EXPECT_EQ(console.Wait(), 0);

  auto runs = ReadLines(FRoot + "/runs");
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0], "pass=" + TTestCA::Shared().ClientPassphrase);
  EXPECT_NE(runs[1].find("|--verb|4|"), std::string::npos) << runs[1];
  EXPECT_NE(runs[1].find("|--route-nopull"), std::string::npos) << runs[1];
  // The user's stored setting is as it was.
  FinalizeClientSettings();
  EXPECT_EQ(ClientSettings()->ExtraParams(), "");
}

TEST_F(ClientFacadeTest, ConsoleCertificateWorkflow) {
  TTestCertRelayServer server;
  server.SetRequirements(R"({"MinLength":8})");
  const std::string data = FRoot + "/certdata";
  TConsole console({"--relays", server.Address(), "--program-dir", FRoot + "/app", "--data-dir", data, "--run-dir",
                    FRoot + "/run", "--log-dir", FRoot + "/log"});
  ASSERT_TRUE(console.Started());
  console.Send("new pass phrase");
  EXPECT_EQ(console.Next(), "RelayStateChanged 0/1");  // a certificate server: no control login
  console.Send("cert-withdraw");                         // nothing requested yet: nothing to delete
  EXPECT_EQ(console.Next(), R"(Requirements {"MinLength":8})");
  console.Send("cert-request /O=Acme Ltd/CN=Alice Smith");
  // The request is on record once the server has read it (after its line).
  for (int i = 0; i < 1000 && server.Requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.Requests().size(), 1u);
  server.SignPending();
  EXPECT_TRUE(console.WaitFor("Certificate")) << ::testing::PrintToString(console.All);
  EXPECT_TRUE(CheckPrivateKeyPassphrase(data + "/client.new.key", "new pass phrase"));
  TX509CertificateInfo info;
  info.LoadFromFile(data + "/client.new.crt");
  EXPECT_EQ(info.GetSubjectField("CN"), "Alice Smith");
  console.Send("cert-request /CN=Bob");
  ASSERT_TRUE(server.WaitFor([](const auto& lines) {
    int n = 0;
    for (auto& l : lines) n += l.Line.rfind("CERT_REQUEST ", 0) == 0;
    return n == 2;
  }));
  server.Deny();
  EXPECT_TRUE(console.WaitFor("Denied"));
  EXPECT_FALSE(FileExists(data + "/client.new.key"));
  console.Send("cert-request not a subject");  // the tool refuses it
  EXPECT_EQ(console.Next(), "error OpenSSL returned exit code 1");
  console.Send("quit");
  EXPECT_EQ(console.Wait(), 0);
}
