#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../common/ScopedEnvDir.h"
#include "Registry.h"
#include "StringList.h"
#include "uClientSettings.h"

namespace {

class ClientSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
  }
  void TearDown() override { FinalizeClientSettings(); }

  void SetMachineRelays(const String& relays) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
    reg.WriteString("RelayServer", relays);
  }
  // Opens the user's key (false when it does not exist).
  static bool OpenUserKey(TRegistry& reg) { return reg.OpenKey(String("\\") + ClientSettingsKey, false); }
  static void WriteUserRaw(const String& name, uint32_t type, const String& data) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
    reg.WriteData(name, type, data);
  }

  TScopedTempDir Dir;
  TScopedEnv Env;
};

}  // namespace

TEST_F(ClientSettingsTest, DefaultsWithoutAnyKeys) {
  TQM1ClientSettings s;
  EXPECT_EQ(s.RelayServers(), "");
  EXPECT_EQ(s.DefaultRelayServers(), "");
  EXPECT_TRUE(s.ShowConnectionDetails());
  EXPECT_FALSE(s.MinimizeToSystemTray());
  EXPECT_EQ(s.ExtraParams(), "");
  EXPECT_FALSE(s.Modified());
}

TEST_F(ClientSettingsTest, MachineDefaultAndUserValues) {
  SetMachineRelays("relay-a,relay-b");
  {
    TQM1ClientSettings s;
    EXPECT_EQ(s.DefaultRelayServers(), "relay-a,relay-b");
    EXPECT_EQ(s.RelayServers(), "relay-a,relay-b");
  }
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
    reg.WriteString("RelayServer", "mine");
    reg.WriteBool("ShowConnectionDetails", false);
    reg.WriteBool("MinimizeToSystemTray", true);
  }
  TQM1ClientSettings s;
  EXPECT_EQ(s.RelayServers(), "mine");
  EXPECT_FALSE(s.ShowConnectionDetails());
  EXPECT_TRUE(s.MinimizeToSystemTray());
}

TEST_F(ClientSettingsTest, SettersMarkModifiedOnlyOnChange) {
  SetMachineRelays("relay-a");
  TQM1ClientSettings s;
  s.SetRelayServers("relay-a");
  s.SetShowConnectionDetails(true);
  s.SetMinimizeToSystemTray(false);
  s.SetExtraParams("");
  EXPECT_FALSE(s.Modified());
  s.SetRelayServers("RELAY-A");  // texts compare with regard to case
  EXPECT_TRUE(s.Modified());
  s.Save();
  EXPECT_FALSE(s.Modified());

  s.SetRelayServers("   ");  // blanks: the machine default
  EXPECT_EQ(s.RelayServers(), "relay-a");
  EXPECT_TRUE(s.Modified());
}

TEST_F(ClientSettingsTest, ValuesEqualToTheirDefaultsLeaveNoUserKey) {
  SetMachineRelays("relay-a");
  {
    TQM1ClientSettings s;
    s.SetRelayServers("other");
    s.SetShowConnectionDetails(false);
    s.SetMinimizeToSystemTray(true);
    s.SetExtraParams("\"--verb 4\",\"--mute 10\"");
    s.Save();
  }
  {
    TRegistry reg;
    ASSERT_TRUE(OpenUserKey(reg));
    EXPECT_EQ(reg.ReadString("RelayServer"), "other");
    EXPECT_EQ(reg.GetDataType("ShowConnectionDetails"), rdInteger);
    EXPECT_EQ(reg.ReadInteger("ShowConnectionDetails"), 0);
    EXPECT_EQ(reg.ReadInteger("MinimizeToSystemTray"), 1);
    uint32_t type;
    String data;
    ASSERT_TRUE(reg.ReadData("ExtraParams", type, data));
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(data, String("--verb 4\0--mute 10\0\0", 20));
  }
  TQM1ClientSettings s;
  EXPECT_EQ(s.ExtraParams(), "\"--verb 4\",\"--mute 10\"");
  EXPECT_EQ(s.RelayServers(), "other");

  // The relay list back to the machine default: no user value is kept.
  s.SetRelayServers("relay-a");
  s.Save();
  {
    TRegistry reg;
    ASSERT_TRUE(OpenUserKey(reg));
    EXPECT_FALSE(reg.ValueExists("RelayServer"));
    EXPECT_TRUE(reg.ValueExists("ExtraParams"));
  }
  // Everything back to its default: the user's key goes entirely.
  s.SetShowConnectionDetails(true);
  s.SetMinimizeToSystemTray(false);
  s.SetExtraParams("");
  s.Save();
  TRegistry reg;
  EXPECT_FALSE(OpenUserKey(reg));
  TQM1ClientSettings reloaded;
  EXPECT_EQ(reloaded.RelayServers(), "relay-a");
  EXPECT_TRUE(reloaded.ShowConnectionDetails());
}

TEST_F(ClientSettingsTest, ExtraParamsAreReadFromEveryForm) {
  struct Case {
    uint32_t type;
    String data;
    std::string commaText;
  } cases[] = {
      {REG_MULTI_SZ, String("a\0b c\0\0", 7), "a,\"b c\""},
      {REG_MULTI_SZ, String("a\0bc", 4), "a"},             // text after the last zero is dropped
      {REG_MULTI_SZ, String("a\0b\0\0junk", 9), "a,b,"},   // an empty string before the junk stays
      {REG_MULTI_SZ, String("\0", 1), ""},
      {REG_MULTI_SZ, String(), ""},
      {REG_SZ, String("--verb 4\0", 9), "--verb 4"},  // a plain string is taken as it is
      {REG_DWORD, String("\1\0\0\0", 4), ""},          // unreadable: the default
  };
  for (const auto& c : cases) {
    WriteUserRaw("ExtraParams", c.type, c.data);
    TQM1ClientSettings s;
    EXPECT_EQ(s.ExtraParams(), c.commaText) << c.commaText;
  }
}

TEST_F(ClientSettingsTest, ValuesOfTheWrongTypeGiveDefaults) {
  WriteUserRaw("ShowConnectionDetails", REG_SZ, String("no\0", 3));
  WriteUserRaw("MinimizeToSystemTray", REG_BINARY, String("\1", 1));
  WriteUserRaw("RelayServer", REG_DWORD, String("\1\0\0\0", 4));
  SetMachineRelays("relay-a");
  TQM1ClientSettings s;
  EXPECT_TRUE(s.ShowConnectionDetails());
  EXPECT_FALSE(s.MinimizeToSystemTray());
  EXPECT_EQ(s.RelayServers(), "relay-a");
}

TEST_F(ClientSettingsTest, DamagedUserStoreGivesDefaultsAndIsKeptAside) {
  std::filesystem::create_directories(Dir / "user");
  std::ofstream(Dir / "user/user.reg.json") << "\x01garbage";
  TQM1ClientSettings s;
  EXPECT_TRUE(s.ShowConnectionDetails());
  EXPECT_TRUE(std::filesystem::exists(Dir / "user/user.reg.json.bad"));
  s.SetMinimizeToSystemTray(true);
  s.Save();
  TQM1ClientSettings reloaded;
  EXPECT_TRUE(reloaded.MinimizeToSystemTray());
}

TEST_F(ClientSettingsTest, FailedWriteOfExtraParamsRaisesAndStaysModified) {
  SetMachineRelays("relay-a");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
  }
  TQM1ClientSettings s;
  s.SetExtraParams("\"--verb 4\"");
  // The store's temporary file cannot be made: a folder stands in its place.
  const std::string blocker = Format("%s.%d.tmp", RegistryStoreFileName(HKEY_CURRENT_USER).c_str(), int(::getpid()));
  std::filesystem::create_directory(blocker);
  try {
    s.Save();
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'ExtraParams'");
  }
  EXPECT_TRUE(s.Modified());
  std::filesystem::remove(blocker);
  s.Save();
  EXPECT_FALSE(s.Modified());
  EXPECT_EQ(TQM1ClientSettings().ExtraParams(), "\"--verb 4\"");
}

TEST_F(ClientSettingsTest, ProcessWideSettingsAreSavedWhenFinalized) {
  TQM1ClientSettings* s = ClientSettings();
  EXPECT_EQ(ClientSettings(), s);
  s->SetMinimizeToSystemTray(true);
  FinalizeClientSettings();
  EXPECT_TRUE(TQM1ClientSettings().MinimizeToSystemTray());
  EXPECT_TRUE(ClientSettings()->MinimizeToSystemTray());  // made afresh on next use
}
