// In grid mode the controller holds a window of the dataset's records; a
// window that moves reads only the records that came in. With more items
// than a reader keeps the fields of at hand, every record of the window must
// still hold what its fields read, after loads and moves of one record, of a
// few and of more than the window holds.
#include <gtest/gtest.h>

#include "../db/DBControllerSupport.h"
#include "../db/DBTestSupport.h"

TEST(QcDBGridModeWindow, WindowRecordsHoldWhatTheFieldsReadWithManyItems) {
  TDBTestFolder folder;
  TSQLiteConnection conn;
  conn.SetDatabaseName(folder.File("window.db"));
  constexpr int kColumns = 40, kRecords = 30, kWindow = 6;
  String create = "CREATE TABLE t (id INTEGER PRIMARY KEY";
  for (int c = 0; c < kColumns; ++c) create += ", c" + std::to_string(c) + (c % 2 ? " VARCHAR(20)" : " INTEGER");
  conn.ExecSQL(create + ");");
  for (int r = 0; r < kRecords; ++r) {
    String sql = "INSERT INTO t VALUES (NULL";
    for (int c = 0; c < kColumns; ++c)
      sql += c % 2 ? ", 'r" + std::to_string(r) + "c" + std::to_string(c) + "'" : ", " + std::to_string(r * 100 + c);
    conn.ExecSQL(sql + ");");
  }
  TLoadedTable loaded(conn, "t");
  auto& [table, source, dc] = loaded;
  std::vector<String> names = {"id"};
  for (int c = 0; c < kColumns; ++c) names.push_back("c" + std::to_string(c));
  for (const String& n : names) dc.AddField(n);
  dc.AddField("id;c1");  // several fields in one item
  dc.DataModeController()->SetGridModeBufferCount(kWindow);
  dc.DataModeController()->SetGridMode(true);
  dc.SetDataSource(&source);
  table.Open();

  // What the fields read at a 0-based record: the values the table was filled with.
  auto expected = [&](int ARecord, int AItem) -> String {
    if (AItem == 0) return std::to_string(ARecord + 1);
    const int c = AItem - 1;
    return c % 2 ? "r" + std::to_string(ARecord) + "c" + std::to_string(c) : std::to_string(ARecord * 100 + c);
  };
  auto expectWindowAsRead = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const int first = dc.GetGridModeRecordsBefore();
    ASSERT_EQ(dc.GetRecordCount(), kWindow);
    ASSERT_LE(first, table.RecNo() - 1);
    ASSERT_GT(first + kWindow, table.RecNo() - 1);
    for (int r = 0; r < dc.GetRecordCount(); ++r) {
      for (int i = 0; i < int(names.size()); ++i) {
        SCOPED_TRACE("record " + std::to_string(first + r) + ", " + names[size_t(i)]);
        EXPECT_EQ(VarToStr(dc.GetValue(r, i)), expected(first + r, i));
      }
      const Variant pair = dc.GetValue(r, int(names.size()));
      ASSERT_TRUE(pair.IsArray());
      EXPECT_EQ(VarToStr(VarArrayItem(pair, 0)), expected(first + r, 0));
      EXPECT_EQ(VarToStr(VarArrayItem(pair, 1)), expected(first + r, 2));
    }
  };
  expectWindowAsRead("opened");
  // Past the window's bottom by one, by a few, then back up and far down.
  for (int recNo : {kWindow + 1, kWindow + 4, 3, 1, kRecords - 2, kRecords}) {
    table.SetRecNo(recNo);
    expectWindowAsRead(("at record " + std::to_string(recNo)).c_str());
    if (::testing::Test::HasFailure()) break;
  }
  dc.SetDataSource(nullptr);
}
