// A dataset's filter text on untrusted bytes (what a user types into a filter):
// the text either filters an open SQLite table or ends in EDatabaseError, after
// which the table still holds the filter and the records it had.
//
// Input layout: the filter text as it is.
// fuzz-link: qm_db
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/db/DBFilter.h"
#include "platform/db/SQLiteDB.h"

namespace {

struct TFixture {
  TSQLiteConnection Conn;
  TSQLiteTable Table;
  int All = 0;
  TFixture() {
    Conn.SetDatabaseName(":memory:");
    Conn.ExecSQL(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), qty SMALLINT, price MONEY, rate REAL,"
        " flag BOOLEAN, born DATE, stamp DATETIME, data BLOB);"
        "INSERT INTO items (name, qty, price, rate, flag, born, stamp) VALUES"
        " ('Apple', 5, 1.25, 0.5, 1, '2024-01-15', '2024-01-15 10:00:00'),"
        " ('O''Neil', NULL, 3, -1e300, 0, NULL, NULL), ('', 0, 0, 0, NULL, '1899-12-30', NULL);");
    Table.SetConnection(&Conn);
    Table.SetTableName("items");
    Table.Open();
    All = Table.RecordCount();
    Table.SetFiltered(true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFixture f;
  const String text(reinterpret_cast<const char*>(data), size);

  try {
    if (auto e = TDBFilterExpr::Parse(text)) {
      std::vector<String> names;
      e->CollectFieldNames(names);
    }
  } catch (const EDatabaseError&) {
  }

  const String before = f.Table.Filter();
  const int count = f.Table.RecordCount();
  try {
    f.Table.SetFilter(text);
  } catch (const EDatabaseError&) {
    if (f.Table.Filter() != before || f.Table.RecordCount() != count) std::abort();
    return 0;
  }
  if (f.Table.Filter() != text || f.Table.RecordCount() > f.All) std::abort();
  return 0;
}
