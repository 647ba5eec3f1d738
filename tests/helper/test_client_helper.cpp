#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "ArgQuoting.h"
#include "HelperCore.h"
#include "Ipc.h"
#include "SyncObjs.h"

TEST(ArgQuoting, QuotedValuesSurviveTheRoundTrip) {
  const String values[] = {"plain", "/home/a b/Quillmere/Remote Client/client.crt", "pass--word",
                           "with \"quotes\"", "", "  lead"};
  for (const auto& v : values) {
    auto words = SplitArguments("--key " + QuoteArgument(v) + " --next");
    ASSERT_EQ(words.size(), 3u) << v;
    EXPECT_EQ(words[1].Text, v);
    EXPECT_EQ(words[2].Text, "--next");
  }
  EXPECT_EQ(QuoteArgument("udp"), "udp");
}

TEST(ClientHelper, ParsesTheClientsArguments) {
  auto req = ParseClientRequest("--proto udp --remote 127.0.0.1 40000 --cert \"/d a/client.crt\" --passphrase "
                                "\"se --cret\" --verb 3");
  EXPECT_TRUE(req.Error.empty());
  std::vector<String> expected = {"--proto", "udp", "--remote", "127.0.0.1", "40000",
                                  "--cert",  "/d a/client.crt", "--verb", "3"};
  EXPECT_EQ(req.Args, expected);
  EXPECT_TRUE(req.HasPassphrase);
  EXPECT_EQ(req.Passphrase, "se --cret");
}

TEST(ClientHelper, RefusesOptionsThatRunOrWriteThings) {
  for (const char* bad : {"--up /tmp/x.sh", "--UP x", "--script-security 2", "--plugin x.so", "--config a.ovpn",
                          "--management 127.0.0.1 7505", "--management-hold", "--log /etc/passwd", "--writepid /x",
                          "--daemon", "--askpass /etc/shadow", "--status /x 1", "--cd /", "--chroot /x"}) {
    auto req = ParseClientRequest(String("--proto udp ") + bad);
    EXPECT_FALSE(req.Error.empty()) << bad;
    EXPECT_TRUE(req.Args.empty()) << bad;
  }
  EXPECT_FALSE(ParseClientRequest("").Error.empty());
  EXPECT_FALSE(ParseClientRequest("udp --proto").Error.empty());
}

// OpenVPN sees the words without the pipe's quoting and ends each at a zero
// byte: neither may carry a refused option past the check.
TEST(ClientHelper, RefusedOptionsStayRefusedQuotedOrCutShort) {
  using namespace std::string_literals;
  for (const String& bad : {String("--proto udp \"--script-security\" 2 \"--up\" /tmp/x.sh"),
                            String("--proto udp \"--UP\" x"), String("--proto udp --\"up\" x"),
                            String("--proto udp --genkey secret /etc/x"), String("--proto udp --providers /tmp/m.so"),
                            String("--proto udp --pkcs11-providers /tmp/p.so"),
                            "--proto udp --up\0 /tmp/x.sh"s, "--proto udp\0 --up /tmp/x.sh"s}) {
    auto req = ParseClientRequest(bad);
    EXPECT_FALSE(req.Error.empty()) << bad;
    EXPECT_TRUE(req.Args.empty()) << bad;
  }
  // A quoted value that merely holds "--" is still a value.
  auto req = ParseClientRequest("--cert \"/a--b/client.crt\" --verb \"--x\"");
  EXPECT_TRUE(req.Error.empty());
  EXPECT_EQ(req.Args, (std::vector<String>{"--cert", "/a--b/client.crt", "--verb", "--x"}));
}

TEST(ClientHelper, LongLinesAreCutBetweenItems) {
  String reply = "PUSH: Received control message: 'PUSH_REPLY";
  for (int i = 0; i < 60; ++i) reply += ",route 10.20." + std::to_string(i) + ".0 255.255.255.0";
  reply += ",ifconfig 10.8.0.6 10.8.0.5'";
  ASSERT_GT(reply.size(), 1024u);
  auto parts = SplitOutputLine(reply);
  String joined;
  for (auto& p : parts) {
    EXPECT_LE(p.size(), 1024u);
    EXPECT_EQ(p.back() == ',' || &p == &parts.back(), true);
    joined += p;
  }
  EXPECT_EQ(joined, reply);
  EXPECT_NE(parts[0].find("'PUSH_REPLY,"), String::npos);
}

namespace {
class HelperFixture : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qm-helper-XXXXXX";
    FDir = ::mkdtemp(tmpl);
    ::setenv("QM_RUN_DIR", (FDir + "/run").c_str(), 1);
    ::setenv("QM_TEMP_DIR", (FDir + "/tmp").c_str(), 1);
    // A scripted stand-in for OpenVPN: prints its words and what the askpass file held.
    FScript = FDir + "/fake-openvpn";
    std::ofstream s(FScript);
    s << "#!/bin/sh\n"
         "echo 'OpenVPN 2.6.14 x86_64-pc-linux-gnu'\n"
         "while [ $# -gt 0 ]; do\n"
         "  if [ \"$1\" = --askpass ]; then echo \"pass=$(cat \"$2\")\"; shift; else echo \"arg=$1\"; fi\n"
         "  shift\n"
         "done\n"
         "echo \"cwd=$(pwd)\"\n"
         "exec sleep 30\n";
    s.close();
    ::chmod(FScript.c_str(), 0755);
  }
  void TearDown() override {
    ::unsetenv("QM_RUN_DIR");
    ::unsetenv("QM_TEMP_DIR");
    std::system(("rm -rf '" + FDir + "'").c_str());
  }
  String FDir, FScript;
};
}  // namespace

TEST_F(HelperFixture, RunsOpenVpnAndReturnsItsOutputLineByLine) {
  THelperOptions opt;
  opt.ProgramDir = FDir;
  opt.OpenVpnProgram = FScript;
  TClientHelper helper(opt);
  std::thread server([&] { helper.Run(); });
  ASSERT_TRUE(TNamedPipe::WaitNamedPipe(HelperPipeName, 5000));
  int err;
  auto pipe = TNamedPipe::Open(HelperPipeName, err);
  ASSERT_TRUE(pipe) << err;
  ASSERT_EQ(pipe->WriteMessage("--verb 3 --cert \"/a b/client.crt\" --passphrase \"x --y\""), 0);
  std::vector<String> lines;
  String msg;
  while (lines.size() < 7 && pipe->ReadMessage(msg, 1024, 5000) == 0) lines.push_back(msg);
  std::vector<String> expected = {"OpenVPN 2.6.14 x86_64-pc-linux-gnu", "arg=--verb", "arg=3", "arg=--cert",
                                  "arg=/a b/client.crt", "pass=x --y", "cwd=" + FDir};
  EXPECT_EQ(lines, expected);
  pipe.reset();  // the client goes away: OpenVPN is stopped, the next client is served
  auto second = TNamedPipe::Open(HelperPipeName, err);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->WriteMessage("--up /tmp/evil.sh"), 0);
  ASSERT_EQ(second->ReadMessage(msg, 1024, 10000), 0);
  EXPECT_EQ(msg, "ERROR: option --up is not allowed by the client helper");
  second.reset();
  helper.Stop();
  server.join();
}
