#pragma once
// A DB data controller whose items the test adds by field name.
#include <memory>
#include <vector>

#include "controls/qcDBData.h"
#include "platform/db/SQLiteDB.h"

struct TLoadItem : public TObject {};

class TLoadController : public TqcDBDataController {
public:
  int AddField(const String& AName) {
    Items.push_back(std::make_unique<TLoadItem>());
    AddItem(Items.back().get());
    ChangeFieldName(ItemCount() - 1, AName);
    return ItemCount() - 1;
  }
  std::vector<std::unique_ptr<TLoadItem>> Items;
};

// A table of a connection shown to a controller through a data source; the
// test adds the controller's fields, then binds it (Controller.SetDataSource)
// and opens the table.
struct TLoadedTable {
  TLoadedTable(TSQLiteConnection& AConnection, const String& ATableName) {
    Table.SetConnection(&AConnection);
    Table.SetTableName(ATableName);
    Source.SetDataSet(&Table);
  }
  TSQLiteTable Table;
  TDataSource Source;
  TLoadController Controller;
};
