#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ScopedEnvDir.h"
#include "uClientDirectoryManager.h"
#include "uDirectoryManager.h"

namespace {

class DirectoryManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("QM_COMMON_APPDATA_DIR", Dir / "common");
    Env.Set("QM_TEMP_DIR", Dir / "tmp");
    Env.Set("QM_PROGRAM_DIR", Dir / "program");
  }
  void TearDown() override { FinalizeClientDirectoryManager(); }

  static unsigned Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
  }

  TScopedTempDir Dir;
  TScopedEnv Env;
};

}  // namespace

TEST_F(DirectoryManagerTest, ClientFoldersAreWorkedOutAndCreated) {
  TQM1ClientDirectoryManager* m = InitClientDirectoryManager();
  EXPECT_EQ(DirectoryManager(), m);
  EXPECT_EQ(m->AppDir, Dir / "program/");
  EXPECT_EQ(m->TempDir, Dir / "tmp/Quillmere/Remote Temp/");
  EXPECT_EQ(m->DataDir, Dir / "data/Quillmere/Remote Client/");
  EXPECT_TRUE(DirectoryExists(m->TempDir));
  EXPECT_TRUE(DirectoryExists(m->DataDir));
  // The data folder holds the user's private key: nobody else may look in.
  EXPECT_EQ(Mode(m->DataDir), 0700u);
  EXPECT_EQ(Mode(Dir / "data/Quillmere"), 0700u);
  EXPECT_EQ(Mode(m->TempDir), 0700u);
}

TEST_F(DirectoryManagerTest, NamesAndAllUsers) {
  {
    TQM1DirectoryManager blanks(false, "   ");
    EXPECT_EQ(blanks.DataDir, "");
    EXPECT_FALSE(DirectoryExists(Dir / "data/Quillmere"));
    EXPECT_EQ(DirectoryManager(), &blanks);
  }
  EXPECT_THROW(DirectoryManager(), EAssertionFailed);
  TQM1DirectoryManager common(true, " Server ");
  EXPECT_EQ(common.DataDir, Dir / "common/Quillmere/Remote Server/");
  EXPECT_TRUE(DirectoryExists(common.DataDir));
}

TEST_F(DirectoryManagerTest, MissingManagerFailsTheAssertion) {
  FinalizeClientDirectoryManager();
  try {
    DirectoryManager();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Directory manager not yet initialized");
  }
}

TEST_F(DirectoryManagerTest, ForceDirectoriesCreatesEveryMissingLevel) {
  const std::string deep = Dir / "one/two/three";
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(Dir / "one"));
  EXPECT_TRUE(DirectoryExists(Dir / "one/two"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // existing: true
  EXPECT_TRUE(ForceDirectories("/"));
  try {
    ForceDirectories("");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to create directory");
  }
  // A file in the way: the folder cannot be made.
  ASSERT_TRUE(ForceDirectories(Dir / "f"));
  ::rmdir((Dir / "f").c_str());
  FILE* f = std::fopen((Dir / "f").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_FALSE(ForceDirectories(Dir / "f/sub"));
}
