#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <thread>
#include <unistd.h>

#include "Ipc.h"
#include "Process.h"
#include "RouteTable.h"
#include "SyncObjs.h"

namespace {
class RunDirFixture : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qm-run-XXXXXX";
    FDir = ::mkdtemp(tmpl);
    ::setenv("QM_RUN_DIR", FDir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QM_RUN_DIR");
    std::system(("rm -rf '" + FDir + "'").c_str());
  }
  String FDir;
};

int OpenDescriptorCount() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}
}  // namespace

TEST_F(RunDirFixture, NamedMutexExistsWhileAnyHandleHoldsIt) {
  bool existed = true;
  auto first = TNamedMutex::Create("Global\\QmTestMutex", existed);
  EXPECT_FALSE(existed);
  auto second = TNamedMutex::Create("Global\\QmTestMutex", existed);
  EXPECT_TRUE(existed);  // held by another handle of the same process
  first.reset();
  EXPECT_TRUE(TNamedMutex::Exists("Global\\QmTestMutex"));  // the second handle keeps it
  second.reset();
  EXPECT_FALSE(TNamedMutex::Exists("Global\\QmTestMutex"));
  auto third = TNamedMutex::Create("Global\\QmTestMutex", existed);
  EXPECT_FALSE(existed);
}

TEST_F(RunDirFixture, NamedMutexIsSeenByAnotherProcess) {
  bool existed;
  auto m = TNamedMutex::Create("Global\\QmCrossProcess", existed);
  String path = NamedObjectPath("Global\\QmCrossProcess");
  // flock(1) from util-linux tries an exclusive lock without waiting: it must fail.
  TProcessStartInfo info;
  info.Program = "flock";
  info.Arguments = {"-n", "-x", path, "true"};
  auto p = TProcess::Start(info);
  int code = 0;
  ASSERT_TRUE(p->WaitForExit(10000, code));
  EXPECT_NE(code, 0);
}

TEST_F(RunDirFixture, PipeKeepsMessageBoundariesAndReportsAGonePeer) {
  TNamedPipeServer server("\\\\.\\pipe\\QmTestPipe");
  int err = -1;
  auto client = TNamedPipe::Open("\\\\.\\pipe\\QmTestPipe", err);
  ASSERT_TRUE(client) << err;
  auto peer = server.Accept(2000);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->PeerUid(), ::getuid());

  String big(3000, 'x');
  ASSERT_EQ(client->WriteMessage("--verb 3"), 0);
  ASSERT_EQ(client->WriteMessage(big), 0);
  String got;
  ASSERT_EQ(peer->ReadMessage(got, 1 << 20, 2000), 0);
  EXPECT_EQ(got, "--verb 3");
  ASSERT_EQ(peer->ReadMessage(got, 1 << 20, 2000), 0);
  EXPECT_EQ(got, big);  // a long message arrives whole

  // A message longer than the read size is split over reads, nothing lost.
  ASSERT_EQ(peer->WriteMessage(String(1500, 'y')), 0);
  ASSERT_EQ(client->ReadMessage(got, 1024, 2000), 0);
  EXPECT_EQ(got.size(), 1024u);
  ASSERT_EQ(client->ReadMessage(got, 1024, 2000), 0);
  EXPECT_EQ(got.size(), 476u);

  EXPECT_EQ(client->ReadMessage(got, 1024, 50), WAIT_TIMEOUT_CODE);
  peer.reset();
  EXPECT_EQ(client->ReadMessage(got, 1024, 2000), ERROR_PIPE_NOT_CONNECTED);
}

TEST_F(RunDirFixture, PipeOpenFailsWithoutServerAndAbortEndsARead) {
  int err = 0;
  EXPECT_FALSE(TNamedPipe::Open("\\\\.\\pipe\\Nobody", err));
  EXPECT_EQ(err, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(TNamedPipe::WaitNamedPipe("\\\\.\\pipe\\Nobody", 30));

  TNamedPipeServer server("\\\\.\\pipe\\QmAbort");
  EXPECT_THROW(TNamedPipeServer("\\\\.\\pipe\\QmAbort"), EOSError);  // already served
  auto client = TNamedPipe::Open("\\\\.\\pipe\\QmAbort", err);
  ASSERT_TRUE(client);
  auto peer = server.Accept(2000);
  std::thread aborter([&] {
    Sleep(50);
    client->Abort();
  });
  String got;
  EXPECT_EQ(client->ReadMessage(got, 1024, INFINITE), ERROR_OPERATION_ABORTED);
  aborter.join();
}

TEST(Process, RedirectsEnvironmentAndInput) {
  TProcessStartInfo info;
  info.Program = "sh";
  info.Arguments = {"-c", "read line; echo \"$QM_A:$line\"; echo err >&2; exit 3"};
  info.Environment = {"QM_A=alpha", "PATH=/usr/bin:/bin"};
  info.InheritEnvironment = false;
  info.RedirectInput = info.RedirectOutput = info.RedirectError = true;
  auto p = TProcess::Start(info);
  String out, err;
  int code = -1;
  ASSERT_TRUE(p->Communicate("secret phrase\n", 10000, &out, &err, code));
  EXPECT_EQ(out, "alpha:secret phrase\n");
  EXPECT_EQ(err, "err\n");
  EXPECT_EQ(code, 3);
}

TEST(Process, ChildHoldsNoDescriptorOfOurs) {
  int before = OpenDescriptorCount();
  TProcessStartInfo info;
  info.Program = "ls";
  info.Arguments = {"-1", "/proc/self/fd"};
  info.RedirectOutput = true;
  auto p = TProcess::Start(info);
  String out;
  int code;
  ASSERT_TRUE(p->Communicate("", 10000, &out, nullptr, code));
  // 0, 1, 2 and the descriptor ls itself opens to read the folder.
  EXPECT_EQ(out, "0\n1\n2\n3\n");
  EXPECT_EQ(OpenDescriptorCount(), before);
  TProcessStartInfo missing;
  missing.Program = "/nonexistent/program";
  EXPECT_THROW(TProcess::Start(missing), EOSError);
}

TEST(Process, LargeInputDoesNotBlockWhileTheChildWrites) {
  TProcessStartInfo info;
  info.Program = "cat";
  info.RedirectInput = info.RedirectOutput = true;
  auto p = TProcess::Start(info);
  String input(4 << 20, 'z'), out;
  int code;
  ASSERT_TRUE(p->Communicate(input, 20000, &out, nullptr, code));
  EXPECT_EQ(out.size(), input.size());
}

TEST(RouteTable, ParsesTheKernelTable) {
  String text =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "tun0\t0008080A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  auto rows = ParseProcNetRoute(text, [](const String& n) { return n == "tun0" ? 7u : 2u; });
  ASSERT_EQ(rows.size(), 2u);
  uint32_t net, mask, gw;
  ASSERT_TRUE(ParseIPv4("10.8.8.0", net));
  ASSERT_TRUE(ParseIPv4("255.255.255.0", mask));
  ASSERT_TRUE(ParseIPv4("192.168.2.1", gw));
  EXPECT_EQ(rows[1].Dest, net);
  EXPECT_EQ(rows[1].Mask, mask);
  EXPECT_EQ(rows[1].IfIndex, 7u);
  EXPECT_EQ(rows[0].NextHop, gw);
  uint32_t idx;
  EXPECT_TRUE(GetAdapterIndex("lo", idx));
  EXPECT_FALSE(GetAdapterIndex("no-such-if0", idx));
  std::vector<TIpForwardRow> live;
  EXPECT_TRUE(GetIpForwardTable(live));
}
