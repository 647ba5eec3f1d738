// Stores edited by hand or damaged, read and written through the registry's own
// calls: what can be read is read, and a write loses nothing that was there.
#include <gtest/gtest.h>

#include <fstream>

#include "../common/ScopedEnvDir.h"
#include "Registry.h"
#include "StringList.h"

namespace {

class RegistryDamage : public ::testing::Test {
protected:
  void SetUp() override {
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
    SetRegistryReportHook([this](const String& m) { Reports.push_back(m); });
  }
  void TearDown() override { SetRegistryReportHook(nullptr); }
  void PutUserStore(const std::string& text) {
    std::filesystem::create_directories(Dir / "user");
    std::ofstream(RegistryStoreFileName(HKEY_CURRENT_USER), std::ios::binary) << text;
  }
  std::string Read(const String& key, const String& name) {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key)) return "<no key>";
    if (!reg.ValueExists(name)) return "<no value>";
    return reg.ReadString(name);
  }
  TScopedTempDir Dir;
  TScopedEnv Env;
  std::vector<String> Reports;
};

}  // namespace

// A member named like "keys" or "values" in another case that is not an object
// ("Keys": 5 beside "keys": {...}) hid the real one: the keys could not be read,
// the first write put an empty "keys" over them, and later writes failed.
TEST_F(RegistryDamage, AMemberNamedInAnotherCaseDoesNotHideTheKeys) {
  PutUserStore(R"({"Keys": 5, "keys": {"Software": {"Values": [], "values": {"Kept": {"type": 1, "string": "old"}},
                   "keys": {"app": "not a key", "APP": {"values": {"A": {"type": 1, "string": "a"}}}}}}})");
  EXPECT_EQ(Read("\\Software", "Kept"), "old");
  EXPECT_EQ(Read("\\Software\\app", "A"), "a");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\New", true));
  EXPECT_NO_THROW(reg.WriteString("First", "1"));
  ASSERT_TRUE(reg.OpenKey("\\Software\\app", true));
  EXPECT_NO_THROW(reg.WriteString("Second", "2"));
  reg.CloseKey();

  EXPECT_EQ(Read("\\Software", "Kept"), "old");
  EXPECT_EQ(Read("\\Software\\New", "First"), "1");
  EXPECT_EQ(Read("\\Software\\app", "A"), "a");
  EXPECT_EQ(Read("\\Software\\app", "Second"), "2");
  EXPECT_TRUE(Reports.empty()) << Reports.front();
}

// A store nested far deeper than any key tree (garbage, or a tool run wild) is
// read as it stands; writing it back would run the writer out of stack, so a
// write is refused with the usual error, the file is left as it was, and the
// refusal is reported once.
TEST_F(RegistryDamage, ADocumentNestedVeryDeepIsReadButNotRewritten) {
  const size_t depth = 200000;
  const std::string text = R"({"keys": {"Software": {"values": {"Kept": {"type": 1, "string": "old"}}}}, "junk": )" +
                           std::string(depth, '[') + std::string(depth, ']') + "}";
  PutUserStore(text);
  EXPECT_EQ(Read("\\Software", "Kept"), "old");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software", true));
  EXPECT_THROW(reg.WriteString("Position", "1,2,3,4"), ERegistryException);
  EXPECT_THROW(reg.WriteString("Position", "1,2,3,4"), ERegistryException);
  reg.CloseKey();
  EXPECT_EQ(Read("\\Software", "Kept"), "old");
  std::ifstream in(RegistryStoreFileName(HKEY_CURRENT_USER), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("nests deeper than 1100 levels"), std::string::npos) << Reports[0];

  // A key tree as deep as keys go is written as usual.
  PutUserStore("{}");
  String deep;
  for (int i = 0; i < 512; ++i) deep += "\\k";
  ASSERT_TRUE(reg.OpenKey(deep, true));
  EXPECT_NO_THROW(reg.WriteString("V", "v"));
  EXPECT_EQ(Read(deep, "V"), "v");
}

// 32-bit values written by hand: signed or unsigned as long as they fit; a
// number beyond 32 bits, or a type number beyond them, is no value (the reader
// takes its default) instead of being cut down to its low bits.
TEST_F(RegistryDamage, HandWrittenNumbersOutOfRangeReadAsAbsent) {
  struct {
    const char* Json;
    bool Present;
    int Value;
  } cases[] = {
      {R"({"type": 4, "dword": 0})", true, 0},
      {R"({"type": 4, "dword": 4294967295})", true, -1},
      {R"({"type": 4, "dword": -2147483648})", true, INT32_MIN},
      {R"({"type": 4, "dword": 2147483648})", true, INT32_MIN},
      {R"({"type": 4, "dword": 4294967296})", false, 0},
      {R"({"type": 4, "dword": 18446744073709551615})", false, 0},
      {R"({"type": 4, "dword": -2147483649})", false, 0},
      {R"({"type": 4, "dword": 1.5})", false, 0},
      {R"({"type": 4294967300, "dword": 1})", false, 0},
  };
  for (auto& c : cases) {
    PutUserStore(std::string(R"({"keys": {"K": {"values": {"v": )") + c.Json + "}}}}");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\K"));
    EXPECT_EQ(reg.ValueExists("v"), c.Present) << c.Json;
    if (c.Present)
      EXPECT_EQ(reg.ReadInteger("v"), c.Value) << c.Json;
    else
      EXPECT_THROW(reg.ReadInteger("v"), ERegistryException) << c.Json;
  }
}

// A store damaged again after one was moved aside does not replace the first:
// each goes to a name of its own, and each is reported with that name.
TEST_F(RegistryDamage, ASecondDamagedStoreDoesNotReplaceTheFirstMovedAside) {
  const std::string store = RegistryStoreFileName(HKEY_CURRENT_USER);
  TRegistry reg;
  for (const char* text : {"{\"keys\": {\"first", "second]", "third"}) {
    PutUserStore(text);
    EXPECT_FALSE(reg.KeyExists("\\Software"));
  }
  auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
  };
  EXPECT_EQ(read(store + ".bad"), "{\"keys\": {\"first");
  EXPECT_EQ(read(store + ".bad.2"), "second]");
  EXPECT_EQ(read(store + ".bad.3"), "third");
  ASSERT_EQ(Reports.size(), 3u);
  EXPECT_NE(Reports[1].find("user.reg.json.bad.2\""), std::string::npos) << Reports[1];
}
