// What the lookup tests share: a SQLite file in a private folder with a
// category table (ids 1.., a code and a title, some titles sharing a
// beginning) and an orders table whose lookup field shows a category's title.
#pragma once

#include <memory>
#include <string>

#include "edit_form_fixture.h"
#include "platform/db/SQLiteDB.h"
#include "tests/db/DBTestSupport.h"

struct TLookupDatabase {
  // Titles in id order: the grid shows them in this order unless sorted.
  static const std::vector<std::string>& Titles() {
    static const std::vector<std::string> ATitles = {
        "ABC",    "Apple",  "Apricot", "Banana", "Blueberry", "Cherry", "Date",   "Elder", "Fig",    "Grape",
        "Guava",  "Kiwi",   "Lemon",   "Lime",   "Mango",     "Melon",  "Nectar", "Olive", "Orange", "Papaya",
        "Peach",  "Pear",   "Plum",    "Quince", "Raisin",    "Sloe",   "Tamarind", "Ugli", "Vanilla", "Yuzu"};
    return ATitles;
  }
  static int Count() { return int(Titles().size()); }

  explicit TLookupDatabase(const char* AFile = "lookup.db") {
    Conn.SetDatabaseName(Folder.File(AFile));
    String ASQL =
        "CREATE TABLE cats (id INTEGER PRIMARY KEY, code VARCHAR(6), title VARCHAR(20), grp INTEGER);"
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, item VARCHAR(20), cat INTEGER);";
    for (int i = 0; i < Count(); ++i)
      ASQL += "INSERT INTO cats (code, title, grp) VALUES ('C" + std::to_string(100 + i) + "', '" + Titles()[size_t(i)] +
              "', " + std::to_string(i % 3) + ");";
    ASQL += "INSERT INTO orders (item, cat) VALUES ('first', 2), ('second', 4);";
    Conn.ExecSQL(ASQL);
    Cats.SetConnection(&Conn);
    Cats.SetTableName("cats");
    CatsSource.SetDataSet(&Cats);
    Orders.SetConnection(&Conn);
    Orders.SetTableName("orders");
    OrdersSource.SetDataSet(&Orders);
  }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Cats;
  TDataSource CatsSource;
  TSQLiteTable Orders;
  TDataSource OrdersSource;
};
