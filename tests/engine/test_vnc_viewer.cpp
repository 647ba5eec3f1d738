#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>

#include "Classes.h"
#include "StringList.h"
#include "SyncObjs.h"
#include "uVncViewer.h"

namespace {
std::vector<String> Expand(const String& text) {
  TStringList list;
  list.Add("stale");
  ExpandAddressList(text, list);
  std::vector<String> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

String ReadAll(const String& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class VncFixture : public testing::Test {
protected:
  void SetUp() override {
    char t[] = "/tmp/qm-vnc-XXXXXX";
    Dir = mkdtemp(t);
    ::setenv("QM_TEMP_DIR", (Dir + "/tmp").c_str(), 1);
    // A stand-in viewer that records its words, one per line, and what a
    // password file it was given holds. Viewers run at the same time, so each
    // writes its whole record in one append.
    Viewer = Dir + "/viewer";
    std::ofstream s(Viewer);
    s << "#!/bin/sh\nout=\"" << Dir << "/calls\"\nnl='\n'\nrec=\n"
      << "for a in \"$@\"; do rec=\"$rec$a$nl\"; done\n"
      << "if [ \"$1\" = -passwd ]; then rec=\"$rec$(od -An -tx1 \"$2\" | tr -d ' \\n')$nl\"; fi\n"
      << "printf '%send\\n' \"$rec\" >> \"$out\"\n";
    s.close();
    ::chmod(Viewer.c_str(), 0755);
  }
  void TearDown() override {
    for (const char* v : {"QM_TEMP_DIR", "QM_VNC_VIEWER", "QM_VNC_NATIVE_VIEWER", "QM_SHELL_OPEN"}) ::unsetenv(v);
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
  // The recorded calls once `count` viewers have ended.
  String Calls(int count) {
    for (int i = 0; i < 500; ++i) {
      String c = ReadAll(Dir + "/calls");
      size_t ends = 0;
      for (size_t p = c.find("end\n"); p != String::npos; p = c.find("end\n", p + 1)) ++ends;
      if (int(ends) >= count) return c;
      Sleep(10);
    }
    return ReadAll(Dir + "/calls");
  }
  // The records of the calls once `count` viewers have ended, in name order:
  // viewers started together end in any order.
  std::vector<String> SortedCalls(int count) {
    String all = Calls(count);
    std::vector<String> records;
    for (size_t from = 0, end; (end = all.find("end\n", from)) != String::npos; from = end + 4)
      records.push_back(all.substr(from, end + 4 - from));
    std::sort(records.begin(), records.end());
    return records;
  }
  String Dir, Viewer;
};
}  // namespace

TEST(VncAddressList, ExpandsRangesAndSingles) {
  struct Case { const char* text; std::vector<String> want; } cases[] = {
      {"10.0.0.1-10.0.0.3, 10.0.0.7", {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.7"}},
      {"10.0.0.1-\r\n10.0.0.2", {"10.0.0.1", "10.0.0.2"}},
      {"10.0.0.1\r\n-10.0.0.2", {"10.0.0.1", "10.0.0.2"}},
      {"10.0.0.9-10.0.0.1", {}},
      {"", {}},
      {"1 0.0.0.5 ,, host.example", {"10.0.0.5", "host.example"}},
      {"10.0.0.255-10.0.1.1", {"10.0.0.255", "10.0.1.0", "10.0.1.1"}},
      {"10.0.0.1-", {}},
  };
  for (auto& c : cases) EXPECT_EQ(Expand(c.text), c.want) << c.text;
}

TEST(VncAddressList, RefusesBadAndHugeRanges) {
  EXPECT_THROW(Expand("10.0.0.1-host"), Exception);
  EXPECT_THROW(Expand("10.0.0.0-10.0.4.0"), Exception);  // 1025 addresses
  EXPECT_EQ(Expand("10.0.0.0-10.0.3.255").size(), 1024u);
}

TEST_F(VncFixture, OptionsFileAndTheViewersOwnArguments) {
  ::setenv("QM_VNC_VIEWER", Viewer.c_str(), 1);
  StartVncViewers("10.1.2.3");
  String file = Dir + "/tmp/QMR_10_1_2_3.VNC";
  EXPECT_EQ(VncOptionsFileName("10.1.2.3"), file);
  EXPECT_EQ(ReadAll(file),
            "[connection]\r\nhost=10.1.2.3\r\nport=5900\r\n[options]\r\n8bit=1\r\nshared=1\r\ndisableclipboard=1\r\n");
  EXPECT_EQ(Calls(1), "-optionsfile=" + file + "\n-host=10.1.2.3\n-port=5900\n-password=6038\nend\n");
}

TEST_F(VncFixture, NativeViewerGetsAPasswordFileNotACommandLinePassword) {
  ::setenv("QM_VNC_NATIVE_VIEWER", Viewer.c_str(), 1);
  StartVncViewers("10.0.0.1-10.0.0.2");
  String pw = Dir + "/tmp/QMR_10_0_0_2.passwd";
  // "6038" as the classic VNC password file holds it (checked with the openssl tool).
  EXPECT_EQ(SortedCalls(2),
            (std::vector<String>{"-passwd\n" + Dir + "/tmp/QMR_10_0_0_1.passwd\n10.0.0.1::5900\n8b10354816852ef2\nend\n",
                                 "-passwd\n" + pw + "\n10.0.0.2::5900\n8b10354816852ef2\nend\n"}));
  struct stat st;
  ASSERT_EQ(::stat(pw.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VncFixture, WithoutViewerTheOptionsFileIsOpenedAndBadHostsStartNothing) {
  ::setenv("QM_VNC_NATIVE_VIEWER", "/nonexistent/viewer", 1);
  ::setenv("QM_SHELL_OPEN", Viewer.c_str(), 1);
  StartVncViewer("host");
  EXPECT_EQ(Calls(1), Dir + "/tmp/QMR_host.VNC\nend\n");
  EXPECT_THROW(StartVncViewers("10.0.0.1, -evil"), Exception);
  EXPECT_THROW(StartVncViewers("../../etc/x"), Exception);
  Sleep(100);
  EXPECT_EQ(Calls(1), Dir + "/tmp/QMR_host.VNC\nend\n");  // no viewer started for 10.0.0.1
}
