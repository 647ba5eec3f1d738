// A full load takes date and time values straight from the dataset's records,
// whether the dataset keeps a value as its text or packed: every value must
// read as the field itself reads it, texts that are no date included.
#include <gtest/gtest.h>

#include "../db/DBControllerSupport.h"
#include "../db/DBTestSupport.h"

TEST(QcDBFullLoadDates, ValuesReadAsTheFieldsReadThem) {
  TDBTestFolder folder;
  TSQLiteConnection conn;
  conn.SetDatabaseName(folder.File("dates.db"));
  conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, stamp DATETIME, born DATE, at TIME);");
  const char* rows[][3] = {
      {"2026-03-04 05:06:07", "2026-03-04", "05:06:07"},
      {"2026-12-31 23:59:59", "1899-12-30", "00:00:00"},
      {"2026-03-04T05:06:07", "2026-3-4", "5:06"},
      {"someday", "not a date", "noon"},
      {"2026-03-04 05:06", "2026-02-30", "25:00:00"},
  };
  for (auto& r : rows) conn.ExecSQL("INSERT INTO t (stamp, born, at) VALUES (?, ?, ?)", {Variant(r[0]), Variant(r[1]), Variant(r[2])});
  conn.ExecSQL("INSERT INTO t (stamp, born, at) VALUES (NULL, NULL, NULL)");
  TLoadedTable loaded(conn, "t");
  auto& [table, source, dc] = loaded;
  const char* names[] = {"stamp", "born", "at"};
  for (const char* n : names) dc.AddField(n);
  dc.SetDataSource(&source);
  table.Open();
  ASSERT_EQ(dc.GetRecordCount(), 6);
  for (int r = 0; r < 6; ++r) {
    table.SetRecNo(r + 1);
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(std::string(names[c]) + " of record " + std::to_string(r));
      const Variant expected = table.FieldByName(names[c])->Value();
      const Variant loaded = dc.GetValue(r, c);
      ASSERT_EQ(loaded.IsNull(), expected.IsNull());
      if (expected.IsNull()) continue;
      EXPECT_EQ(loaded.VType(), expected.VType());
      EXPECT_EQ(loaded.AsDouble(), expected.AsDouble());
    }
  }
}
