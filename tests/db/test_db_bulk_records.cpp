// A long table's records, read into the bulk arena's regions: every value
// reads as stored (texts long and short, empty, null, blobs with zero bytes,
// a blob too large for a region, packed dates), edits and refreshes keep
// them, and the regions go back when the records go, so that a dataset read
// again and again does not grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "DBTestSupport.h"
#include "platform/rtl/BulkArena.h"

namespace {

// Regions holding blocks or handed out of (kept free ones not counted).
size_t RegionsInUse() { return TBulkArena::MappedRegions() - TBulkArena::CachedRegions(); }

constexpr int kRows = 40000;  // some megabytes of values: past the arena's heap allowance
constexpr int kLargeBlobRow = 20011;
constexpr size_t kLargeBlob = 300000;  // larger than a region takes

const char* const kCreate =
    "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT, amount REAL, stamp DATETIME, data BLOB);"
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 40000)"
    " INSERT INTO big SELECT i,"
    "  CASE WHEN i % 11 = 0 THEN NULL WHEN i % 7 = 0 THEN ''"
    "       WHEN i % 997 = 0 THEN substr(replace(hex(zeroblob(3000)), '0', 'w'), 1, 5000 + i % 1000)"
    "       ELSE 'name ' || i || substr('------------------------------', 1, i % 29) END,"
    "  i * 0.25,"
    "  CASE WHEN i % 5 = 0 THEN NULL WHEN i % 13 = 0 THEN 'not a date ' || i"
    "       ELSE printf('2024-%02d-%02d 10:%02d:%02d', i % 12 + 1, i % 28 + 1, i % 60, i % 59) END,"
    "  CASE WHEN i = 20011 THEN zeroblob(300000) WHEN i % 3 = 0 THEN NULL"
    "       WHEN i % 3 = 1 THEN X'00' || CAST(i AS TEXT) ELSE X'' END"
    " FROM k;";

std::optional<std::string> ExpectedName(int i) {
  if (i % 11 == 0) return std::nullopt;
  if (i % 7 == 0) return std::string();
  if (i % 997 == 0) return std::string(size_t(std::min(6000, 5000 + i % 1000)), 'w');
  return "name " + std::to_string(i) + std::string(size_t(i % 29), '-');
}

std::optional<std::string> ExpectedStamp(int i) {
  if (i % 5 == 0) return std::nullopt;
  if (i % 13 == 0) return "not a date " + std::to_string(i);
  char b[32];
  std::snprintf(b, sizeof b, "2024-%02d-%02d 10:%02d:%02d", i % 12 + 1, i % 28 + 1, i % 60, i % 59);
  return std::string(b);
}

std::optional<std::string> ExpectedData(int i) {
  if (i == kLargeBlobRow) return std::string(kLargeBlob, '\0');
  if (i % 3 == 0) return std::nullopt;
  // X'00' || text is a text in SQLite: the zero byte and the digits.
  if (i % 3 == 1) return std::string(1, '\0') + std::to_string(i);
  return std::string();
}

class DBBulkRecordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Conn.SetDatabaseName(Folder.File("big.db"));
    Conn.ExecSQL(kCreate);
  }

  // Every record's stored values, in the dataset's order; the name of AEdited
  // reads AEditedName.
  void CheckAll(TDataSet& ADataSet, int AEdited = 0, const std::string& AEditedName = {}) {
    int n = 0;
    for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) {
      const TDBRecord* rec = ADataSet.ActiveRecordData();
      ASSERT_NE(rec, nullptr);
      ASSERT_EQ(rec->Values.size(), 5u);
      const int i = int(rec->Values[0].Int);
      ASSERT_EQ(i, ++n);
      const auto name = i == AEdited ? std::optional(AEditedName) : ExpectedName(i);
      ASSERT_EQ(rec->Values[1].IsNull(), !name) << i;
      if (name) {
        ASSERT_EQ(rec->Values[1].Text(), *name) << i;
      }
      ASSERT_EQ(rec->Values[2].Kind, TDBValue::vkFloat) << i;
      ASSERT_EQ(rec->Values[2].Float, i * 0.25) << i;
      const auto stamp = ExpectedStamp(i);
      ASSERT_EQ(rec->Values[3].IsNull(), !stamp) << i;
      if (stamp) {
        ASSERT_EQ(DBStoredText(rec->Values[3]), *stamp) << i;
      }
      const auto data = ExpectedData(i);
      ASSERT_EQ(rec->Values[4].IsNull(), !data) << i;
      if (data) {
        ASSERT_EQ(rec->Values[4].Text(), *data) << i;
      }
    }
    EXPECT_EQ(n, kRows);
  }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
};

}  // namespace

TEST_F(DBBulkRecordsTest, TableReadAgainAndAgainKeepsItsValuesAndGivesItsRegionsBack) {
  const size_t before = RegionsInUse();
  TSQLiteTable t;
  t.SetConnection(&Conn);
  t.SetTableName("big");
  t.Open();
  t.Last();  // every chunk read
  const size_t read = RegionsInUse() - before;
  if (TBulkArena::kUsesRegions) {
    EXPECT_GE(read, 2u);
  }
  CheckAll(t);

  ASSERT_TRUE(t.Locate("id", Variant(kLargeBlobRow + 1), 0));
  t.Edit();
  t.FieldByName("name")->SetAsString("edited beside the region's records");
  t.Post();
  CheckAll(t, kLargeBlobRow + 1, "edited beside the region's records");

  // Each refresh reads the table anew; the last read's regions go with its
  // records, so the regions in use stay about those of one read.
  size_t most = 0;
  for (int round = 0; round < 6; ++round) {
    t.Refresh();
    t.Last();
    most = std::max(most, RegionsInUse() - before);
  }
  EXPECT_LE(most, read + 2);
  CheckAll(t, kLargeBlobRow + 1, "edited beside the region's records");

  t.Close();
  EXPECT_EQ(RegionsInUse(), before);
}

TEST_F(DBBulkRecordsTest, QueryReadsIntoRegionsAndGivesThemBackWhenClosed) {
  const size_t before = RegionsInUse();
  TSQLiteQuery q;
  q.SetConnection(&Conn);
  q.SetSQL("SELECT id, name, amount, stamp, data FROM big ORDER BY id");
  q.Open();
  if (TBulkArena::kUsesRegions) {
    EXPECT_GT(RegionsInUse(), before);
  }
  CheckAll(q);
  q.Close();
  EXPECT_EQ(RegionsInUse(), before);
}
