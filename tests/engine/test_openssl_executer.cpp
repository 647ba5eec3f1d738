#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "Classes.h"
#include "QM1OpenSSL.h"
#include "uOpenSslExecuter.h"

namespace {
String ReadAll(const String& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class ExecuterFixture : public testing::Test {
protected:
  void SetUp() override {
    char t[] = "/tmp/qm-ossl XXXXXX";  // a blank in every path
    Root = mkdtemp(t);
    App = Root + "/app dir/";
    Temp = Root + "/temp dir/";
    Data = Root + "/data dir/";
    for (auto& d : {App, Temp, Data}) ::mkdir(d.c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + Root + "'").c_str()); }
  // A stand-in tool that records its words, its environment and its input.
  void FakeTool(const String& tail) {
    std::ofstream s(App + "openssl");
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"arg:$a\"; done > \"" << Root << "/args\"\n"
      << "env | sort > \"" << Root << "/env\"\n"
      << "cat > \"" << Root << "/stdin\"\n" << tail;
    s.close();
    ::chmod((App + "openssl").c_str(), 0755);
  }
  String Root, App, Temp, Data;
};
}  // namespace

TEST_F(ExecuterFixture, PassphraseGoesToStandardInputOnly) {
  FakeTool("exit 0\n");
  TFileStream(App + "openssl.conf", fmCreate).WriteString("# conf\n");
  ::setenv("QM_SECRET_OF_CALLER", "x", 1);
  TQM1OpenSSLExecuter ex(App, Temp, Data);
  ex.CreateRequest("/O=Acme Ltd/CN=Alice Smith", "client.new", "pass phrase -nodes");
  ::unsetenv("QM_SECRET_OF_CALLER");
  String args = ReadAll(Root + "/args");
  EXPECT_EQ(args, "arg:req\narg:-days\narg:3650\narg:-passout\narg:stdin\narg:-new\narg:-keyout\narg:" + Data +
                      "client.new.key\narg:-out\narg:" + Data + "client.new.csr\narg:-subj\narg:/O=Acme Ltd/CN=Alice Smith\n"
                      "arg:-config\narg:" + App + "openssl.conf\n");
  EXPECT_EQ(ReadAll(Root + "/stdin"), "pass phrase -nodes");
  // Exactly the four variables (the shell adds PWD and the like of its own).
  String env = ReadAll(Root + "/env");
  EXPECT_NE(env.find("KEY_SIZE=2048\n"), String::npos);
  EXPECT_NE(env.find("OPENSSL_TEMP=" + Temp + "\n"), String::npos);
  EXPECT_NE(env.find("OPENSSL_DATA=" + Data + "\n"), String::npos);
  EXPECT_NE(env.find("SystemRoot="), String::npos);
  EXPECT_EQ(env.find("QM_SECRET_OF_CALLER"), String::npos);
  EXPECT_EQ(env.find("HOME="), String::npos);
  EXPECT_EQ(OpenSslCommandLineText(App + "openssl", {"req", "-nodes", "-out", Data + "c.csr", "-subj", "/CN=A"}),
            "\"" + App + "openssl\" req -nodes -out \"" + Data + "c.csr\" -subj \"/CN=A\"");
}

TEST_F(ExecuterFixture, WithoutPassphraseTheKeyIsUnencryptedAndFailuresRaise) {
  FakeTool("exit 3\n");
  TQM1OpenSSLExecuter ex(App, Temp, Data);
  EXPECT_EQ(ex.ConfigPath, Temp + "openssl.conf");  // the built-in configuration
  try {
    ex.CreateRequest("/CN=A", "client.new", "");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "OpenSSL returned exit code 3");
  }
  EXPECT_NE(ReadAll(Root + "/args").find("arg:-nodes\n"), String::npos);
  EXPECT_THROW(ex.CreateRequest("/CN=A", "client.new", String(1024, 'p')), Exception);
}

TEST_F(ExecuterFixture, ToolThatRunsTooLongTimesOut) {
  FakeTool("exec sleep 30\n");
  TQM1OpenSSLExecuter ex(App, Temp, Data);
  ex.TimeoutMs = 300;
  try {
    ex.CreateRequest("/CN=A", "client.new", "x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "OpenSSL timeout expired (10 minutes)");
  }
}

TEST_F(ExecuterFixture, RealToolMakesAnOwnerOnlyKeyAndRequest) {
  TQM1OpenSSLExecuter ex(App, Temp, Data);  // the system's openssl, the built-in configuration
  ex.CreateRequest("/emailAddress=a@b.c/O=Acme Ltd/CN=Alice Smith", "client.new", "correct horse");
  for (const char* ext : {".key", ".csr"}) {
    struct stat st;
    ASSERT_EQ(::stat((Data + "client.new" + ext).c_str(), &st), 0) << ext;
    EXPECT_EQ(st.st_mode & 0077, 0u) << ext;
  }
  EXPECT_TRUE(CheckPrivateKeyPassphrase(Data + "client.new.key", "correct horse"));
  EXPECT_FALSE(CheckPrivateKeyPassphrase(Data + "client.new.key", "wrong"));
  EXPECT_NE(ReadAll(Data + "client.new.csr").find("BEGIN CERTIFICATE REQUEST"), String::npos);
}
