// The system facts the log writes: the module that holds a code address, the
// computer name, and the file attributes the log files get.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "LogReader.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/Folders.h"
#include "platform/os/SysInfo.h"

using namespace qmtest;

namespace {
void InThisProgram() {}
}  // namespace

TEST(LogSysInfo, TheModuleOfACodeAddressIsItsFileWithItsBase) {
  TModuleInfo m;
  auto here = reinterpret_cast<uintptr_t>(&InThisProgram);
  ASSERT_TRUE(GetModuleOfAddress(here, m));
  EXPECT_EQ(m.FileName, GetProgramFileName());
  EXPECT_GT(m.BaseAddress, 0u);
  EXPECT_LT(m.BaseAddress, here);

  // A function of a shared library: that library, by its full path. (Not a C
  // library function: under AddressSanitizer those resolve to its interceptors.)
  auto lib = reinterpret_cast<uintptr_t>(&::SSL_new);
  TModuleInfo l;
  ASSERT_TRUE(GetModuleOfAddress(lib, l));
  EXPECT_EQ(l.FileName.front(), '/');
  EXPECT_NE(l.FileName.find("libssl"), std::string::npos) << l.FileName;
  EXPECT_LT(l.BaseAddress, lib);
  EXPECT_NE(l.BaseAddress, m.BaseAddress);

  TModuleInfo none;
  EXPECT_FALSE(GetModuleOfAddress(0, none));
  EXPECT_FALSE(GetModuleOfAddress(16, none));
}

TEST(LogSysInfo, ComputerNameAndProcessId) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(GetComputerName(), host);
  EXPECT_EQ(GetCurrentProcessId(), uint32_t(getpid()));
}

TEST(LogSysInfo, CompressionRequestsNeverHarmAFile) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/closed log.qml";
  std::ofstream(path) << "contents";
  SetFileCompression(path);  // refused by most file systems: ignored
  EXPECT_EQ(ReadFileBytes(path), "contents");
  SetFileCompression(dir.Path() + "/missing.qml");
  SetFileCompression(dir.Path());
}
