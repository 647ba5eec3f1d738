// A full load keeps a lookup column's title beside its key, asking the lookup
// table once per key: every record must show the title its field shows, for
// keys that repeat, keys at and past the ends of any range a load might index
// by, negative keys, keys the lookup table lacks, and keys that are no whole
// number; an item the load reads through the fields sits beside it.
#include <gtest/gtest.h>

#include "../db/DBControllerSupport.h"
#include "../db/DBTestSupport.h"

TEST(QcDBFullLoadLookups, EveryRecordShowsItsKeysTitle) {
  TDBTestFolder folder;
  TSQLiteConnection conn;
  conn.SetDatabaseName(folder.File("lookups.db"));
  conn.ExecSQL(
      "CREATE TABLE cats (id INTEGER PRIMARY KEY, title VARCHAR(20));"
      "CREATE TABLE t (id INTEGER PRIMARY KEY, cat INTEGER, note VARCHAR(20));");
  for (long long key : {0LL, 1LL, 2LL, 4095LL, 4096LL, 65536LL, 5000000000LL, -7LL})
    conn.ExecSQL("INSERT INTO cats VALUES (?, ?)", {Variant(int64_t(key)), Variant("Cat " + std::to_string(key))});
  // Repeats in no order, keys the lookup table lacks (3, 4097, -8), a null,
  // a text and a fraction where a key belongs.
  const std::vector<Variant> keys = {
      Variant(1),         Variant(4096), Variant(0),        Variant(-7),  Variant(int64_t(5000000000LL)),
      Variant(1),         Variant(3),    Variant::Null(),   Variant(4095), Variant("2"),
      Variant(65536),     Variant(4097), Variant(2.5),      Variant(-8),   Variant(2),
      Variant(0),         Variant(4096), Variant(int64_t(5000000000LL)), Variant(-7), Variant(3)};
  for (size_t i = 0; i < keys.size(); ++i)
    conn.ExecSQL("INSERT INTO t (cat, note) VALUES (?, ?)", {keys[i], Variant("n" + std::to_string(i))});

  TLoadedTable loaded(conn, "t");
  auto& [table, source, dc] = loaded;
  TSQLiteTable cats;
  cats.SetConnection(&conn);
  cats.SetTableName("cats");
  cats.Open();
  auto* lookup = new TStringField(&table);
  lookup->SetFieldName("category");
  lookup->SetFieldKind(fkLookup);
  lookup->SetLookupDataSet(&cats);
  lookup->SetKeyFields("cat");
  lookup->SetLookupKeyFields("id");
  lookup->SetLookupResultField("title");
  lookup->SetDataSet(&table);
  const int category = dc.AddField("category");
  // Several fields in one item: read record by record through the fields.
  const int both = dc.AddField("id;note");
  dc.SetDataSource(&source);
  table.Open();
  ASSERT_EQ(dc.GetRecordCount(), int(keys.size()));

  auto expectAsTheFieldsRead = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    for (int r = 0; r < dc.GetRecordCount(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      table.SetRecNo(r + 1);
      EXPECT_EQ(dc.GetDisplayText(r, category), lookup->DisplayText());
      const Variant key = table.FieldByName("cat")->Value(), got = dc.GetValue(r, category);
      ASSERT_EQ(got.IsNull(), key.IsNull());
      if (!key.IsNull()) {
        EXPECT_EQ(VarToStr(got), VarToStr(key));
      }
      const Variant pair = dc.GetValue(r, both);
      ASSERT_TRUE(pair.IsArray());
      EXPECT_EQ(VarToStr(VarArrayItem(pair, 0)), VarToStr(table.FieldByName("id")->Value()));
      EXPECT_EQ(VarToStr(VarArrayItem(pair, 1)), VarToStr(table.FieldByName("note")->Value()));
    }
  };
  expectAsTheFieldsRead("loaded");
  EXPECT_EQ(dc.GetDisplayText(1, category), "Cat 4096");
  EXPECT_EQ(dc.GetDisplayText(4, category), "Cat 5000000000");
  EXPECT_EQ(dc.GetDisplayText(6, category), "") << "a key the lookup table lacks";

  // Titles changed and a key added in the lookup table: the next load shows them.
  conn.ExecSQL("UPDATE cats SET title = 'Renamed' WHERE id = 1; INSERT INTO cats VALUES (3, 'Cat 3');");
  cats.Refresh();
  table.Refresh();
  expectAsTheFieldsRead("after the lookup table changed");
  EXPECT_EQ(dc.GetDisplayText(0, category), "Renamed");
  EXPECT_EQ(dc.GetDisplayText(6, category), "Cat 3");
  dc.SetDataSource(nullptr);
}
