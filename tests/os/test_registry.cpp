#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/ScopedEnvDir.h"
#include "Registry.h"
#include "StringList.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
    Env.Set("QM_REGISTRY_CLASSES_DIR", Dir / "classes");
    SetRegistryReportHook([this](const String& m) { Reports.push_back(m); });
  }
  void TearDown() override { SetRegistryReportHook(nullptr); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  }

  TScopedTempDir Dir;
  TScopedEnv Env;
  std::vector<String> Reports;
};

std::vector<std::string> Sorted(TStringList& l) {
  l.Sort();
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

}  // namespace

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripThroughTheStore) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Quillmere\\Remote Client", true));
    EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Quillmere\\Remote Client");
    reg.WriteString("RelayServer", "relay1/relay2,relay3");
    reg.WriteInteger("Count", -5);
    reg.WriteBool("Flag", true);
    const char bin[] = {'\x00', '\x01', '\xFF', '\x00'};
    reg.WriteBinaryData("Blob", bin, sizeof bin);
    reg.WriteData("Multi", REG_MULTI_SZ, String("a\0b c\0\0", 7));
    reg.WriteData("Odd", REG_MULTI_SZ, String("x\0tail", 6));  // text after the last zero is kept as written
    reg.WriteString("Unicode", "Z\xC3\xBCrich");
  }
  TRegistry reg;  // a fresh object reads what the first one stored
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quillmere\\Remote Client", false));
  EXPECT_EQ(reg.ReadString("relayserver"), "relay1/relay2,relay3");  // names without regard to case
  EXPECT_EQ(reg.ReadInteger("Count"), -5);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  char buf[8] = {};
  EXPECT_EQ(reg.ReadBinaryData("Blob", buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), std::string("\0\1\xFF\0", 4));
  uint32_t type = 0;
  String data;
  ASSERT_TRUE(reg.ReadData("Multi", type, data));
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(data, String("a\0b c\0\0", 7));
  ASSERT_TRUE(reg.ReadData("Odd", type, data));
  EXPECT_EQ(data, String("x\0tail", 6));
  EXPECT_EQ(reg.ReadString("Unicode"), "Z\xC3\xBCrich");

  TRegDataInfo info;
  ASSERT_TRUE(reg.GetDataInfo("RelayServer", info));
  EXPECT_EQ(info.RegData, rdString);
  EXPECT_EQ(info.DataSize, 21);  // with its closing zero
  EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
  EXPECT_EQ(reg.GetDataSize("Count"), 4);
  EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
  EXPECT_EQ(reg.GetDataType("Multi"), rdUnknown);
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  EXPECT_FALSE(reg.ValueExists("Missing"));

  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Blob", "Count", "Flag", "Multi", "Odd", "RelayServer", "Unicode"}));
}

TEST_F(RegistryTest, ReadAndWriteFailuresNameTheValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Key", true));
  reg.WriteString("Text", "x");
  reg.WriteInteger("Number", 1);
  EXPECT_EQ(reg.ReadString("Absent"), "");
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { reg.ReadInteger("Absent"); }, "Failed to get data for 'Absent'"},
      {[&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
      {[&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const ERegistryException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  TRegistry ro;
  ASSERT_TRUE(ro.OpenKeyReadOnly("\\Key"));
  EXPECT_EQ(ro.Access(), KEY_READ);
  try {
    ro.WriteString("ExtraParams", "y");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'ExtraParams'");
  }
  TRegistry closed;
  EXPECT_THROW(closed.WriteInteger("X", 1), ERegistryException);
}

TEST_F(RegistryTest, KeysNestDeleteAndResolveRelativePaths) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\A\\B", false));
  EXPECT_EQ(reg.CurrentKey(), 0u);
  ASSERT_TRUE(reg.OpenKey("\\A", true));
  ASSERT_TRUE(reg.CreateKey("B\\C"));  // relative to the open key
  ASSERT_TRUE(reg.CreateKey("D"));
  EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("\\a\\b"));
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList keys;
  reg.GetKeyNames(&keys);
  EXPECT_EQ(Sorted(keys), (std::vector<std::string>{"B", "D"}));

  ASSERT_TRUE(reg.OpenKey("B", false));
  EXPECT_EQ(reg.CurrentPath(), "A\\B");
  reg.WriteString("V", "1");
  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");

  EXPECT_TRUE(reg.DeleteKey("\\A\\B"));  // with its subkeys and values
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
  EXPECT_TRUE(reg.KeyExists("\\A\\D"));

  ASSERT_TRUE(reg.OpenKey("\\A\\D", false));
  reg.WriteString("X", "1");
  EXPECT_TRUE(reg.DeleteValue("x"));
  EXPECT_FALSE(reg.DeleteValue("x"));
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, HivesAreSeparateStores) {
  TRegistry user, machine, classes;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(user.OpenKey("\\K", true));
  ASSERT_TRUE(machine.OpenKey("\\K", true));
  ASSERT_TRUE(classes.OpenKey("\\.vnc", true));
  user.WriteString("V", "user");
  machine.WriteString("V", "machine");
  EXPECT_EQ(user.ReadString("V"), "user");
  EXPECT_EQ(machine.ReadString("V"), "machine");
  EXPECT_TRUE(std::filesystem::exists(Dir / "user/user.reg.json"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "machine/machine.reg.json"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "classes/classes.reg.json"));
  // The user's store is private.
  struct stat st;
  ASSERT_EQ(::stat((Dir / "user/user.reg.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TRegistry other;
  other.SetRootKey(HKEY_USERS);
  EXPECT_FALSE(other.OpenKey("\\K", true));
}

TEST_F(RegistryTest, HandWrittenMachineStoreIsRead) {
  WriteFile(Dir / "machine/machine.reg.json", R"({"keys": {"SOFTWARE": {"keys": {"Quillmere": {"keys": {
      "Remote Client": {"values": {
         "RelayServer": {"type": 1, "string": "relay.example"},
         "Level": {"type": 4, "dword": 3},
         "List": {"type": 7, "strings": ["a", "b"]}}}}}}}}})");
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quillmere\\Remote Client", false));
  EXPECT_EQ(reg.ReadString("RelayServer"), "relay.example");
  EXPECT_EQ(reg.ReadInteger("Level"), 3);
  uint32_t type;
  String data;
  ASSERT_TRUE(reg.ReadData("List", type, data));
  EXPECT_EQ(data, String("a\0b\0\0", 5));
}

TEST_F(RegistryTest, DamagedStoreGivesDefaultsIsMovedAsideAndReportedOnce) {
  const std::string store = Dir / "user/user.reg.json";
  WriteFile(store, "{\"keys\": {\"Torn");
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("user.reg.json.bad"), String::npos) << Reports[0];
  EXPECT_EQ(ReadFile(store + ".bad"), "{\"keys\": {\"Torn");  // kept for inspection, never overwritten
  EXPECT_FALSE(std::filesystem::exists(store));

  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", true));
  reg.WriteString("V", "fresh");
  EXPECT_EQ(reg.ReadString("V"), "fresh");
  EXPECT_EQ(Reports.size(), 1u);
}

TEST_F(RegistryTest, StoreThatCannotBeChangedRefusesWriteAccess) {
  {
    TRegistry admin;
    admin.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(admin.OpenKey("\\SOFTWARE", true));
    admin.WriteString("RelayServer", "r");
  }
  const std::string dir = Dir / "machine";
  // The checks run in a child that cannot change the machine store: as another
  // user when we are root (root may write anywhere), else after taking away the
  // write permission.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::chmod(Dir.Path().c_str(), 0755) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    } else if (::chmod((dir + "/machine.reg.json").c_str(), 0444) != 0 || ::chmod(dir.c_str(), 0555) != 0) {
      ::_exit(10);
    }
    int failed = 0;
    TRegistry reg;  // KEY_ALL_ACCESS
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey("\\SOFTWARE", false)) failed |= 1;
    if (reg.OpenKey("\\NEW", true)) failed |= 2;
    if (!reg.OpenKeyReadOnly("\\SOFTWARE")) failed |= 4;
    if (reg.ReadString("RelayServer") != "r") failed |= 8;
    ::chmod(dir.c_str(), 0755);
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Shared", true));
  }
  const int processes = 4, values = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      try {
        TRegistry reg;
        if (!reg.OpenKey("\\Shared", false)) ::_exit(2);
        for (int v = 0; v < values; ++v) reg.WriteInteger(Format("P%dV%d", p, v), v);
      } catch (...) {
        failures = 1;
      }
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Shared", false));
  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(names.Count(), processes * values);
  EXPECT_TRUE(Reports.empty());
}
