// A full load keeps a text column's values packed beside the records; sorting
// by them, editing one through the dataset and loading again must show the
// same texts and order as the fields read.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "../db/DBControllerSupport.h"
#include "../db/DBTestSupport.h"

TEST(QcDBFullLoadTexts, SortedAndEditedAsTheFieldsReadThem) {
  TDBTestFolder folder;
  TSQLiteConnection conn;
  conn.SetDatabaseName(folder.File("texts.db"));
  conn.ExecSQL("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40));");
  // Empty, short and long texts, bytes above 127, a null, and one long
  // enough to need a page of its own.
  const std::vector<Variant> names = {Variant("pear"),        Variant(""),  Variant::Null(),
                                      Variant("\xC3\xA9" "clair"), Variant("apple pie with cream"),
                                      Variant("Zebra"),       Variant(String(80000, 'm')),
                                      Variant("apple")};
  for (const Variant& n : names) conn.ExecSQL("INSERT INTO t (name) VALUES (?)", {n});
  TLoadedTable loaded(conn, "t");
  auto& [table, source, dc] = loaded;
  dc.AddField("name");
  dc.SetDataSource(&source);
  table.Open();
  const int n = int(names.size());
  ASSERT_EQ(dc.GetRecordCount(), n);

  auto expectAsRead = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    std::vector<String> read;
    for (int r = 0; r < n; ++r) {
      table.SetRecNo(r + 1);
      const Variant v = table.FieldByName("name")->Value();
      const Variant got = dc.GetValue(r, 0);
      ASSERT_EQ(got.IsNull(), v.IsNull()) << r;
      if (!v.IsNull()) {
        EXPECT_EQ(got.AsString(), v.AsString()) << r;
        EXPECT_EQ(dc.GetDisplayText(r, 0), table.FieldByName("name")->DisplayText()) << r;
      }
      read.push_back(v.IsNull() ? String() : v.AsString());
    }
    // Ascending: the null first, then the texts in byte order.
    dc.ChangeSorting(0, soAscending);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const bool na = dc.GetValue(a, 0).IsNull(), nb = dc.GetValue(b, 0).IsNull();
      if (na != nb) return na;
      return read[size_t(a)] < read[size_t(b)];
    });
    std::vector<int> rows;
    for (int i = 0; i < dc.GetRowCount(); ++i) rows.push_back(dc.GetRowInfo(i).RecordIndex);
    EXPECT_EQ(rows, order);
    dc.ChangeSorting(0, soNone);
  };
  expectAsRead("loaded");

  // An edit through the dataset, posted: the next load shows it.
  table.SetRecNo(1);
  table.Edit();
  table.FieldByName("name")->SetAsString("aardvark");
  table.Post();
  expectAsRead("after an edit");
  table.Refresh();
  expectAsRead("after a refresh");
  dc.SetDataSource(nullptr);
}
