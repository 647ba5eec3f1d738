// The dataset-bound data controller over a real SQLite table: loading all
// records or a window of them, following the dataset both ways, editing through
// the dataset, keys, the dataset's own filter, the selection kept by bookmark,
// master and detail, and the questions a grid view asks.
#include <gtest/gtest.h>

#include "../db/DBTestSupport.h"
#include "controls/qcDBData.h"

namespace {

// Fills a temporary SQLite table with values that follow from the row number, binds a controller
// to it and compares controller and dataset after each change. In the fixture tests MakeOrders
// comes first: it creates the rows and links connection, table and source. Items are then added,
// by Bind or by hand, the data source is attached, and opening the table loads the records.
// Controller record indexes count from 0 and dataset record numbers from 1, so after a full,
// unfiltered load record r shows the row whose id is r + 1. The helper test uses no controller and
// opens a connection of its own.
struct TDBTestItem : public TObject {
  explicit TDBTestItem(String name) : Name(std::move(name)) {}
  String Name;
};

class TTestDBController : public TqcDBDataController {
public:
  // The new item is the last one, so its index is ItemCount() - 1. That index ties the item to its
  // field here, and it is what the tests later pass to GetValue and SetEditValue.
  int AddField(const String& AName) {
    Items.push_back(std::make_unique<TDBTestItem>(AName));
    AddItem(Items.back().get());
    ChangeFieldName(ItemCount() - 1, AName);
    return ItemCount() - 1;
  }
  TObject* ItemObject(int i) const { return Items.at(size_t(i)).get(); }
  // Counts the calls of the override below, which does not pass the call on to the base class.
  int Scrolled = 0;
  void DoDataSetScrolled() override { ++Scrolled; }
  // Owns the item objects whose raw pointers go to AddItem. Holding them by unique_ptr keeps their
  // addresses when the vector grows, so those pointers stay valid as more items are added.
  std::vector<std::unique_ptr<TDBTestItem>> Items;
};

class QcDBTest : public ::testing::Test {
protected:
  // Creates rows with the ids 1 to ACount and links connection, table and source without opening
  // the table. A test can still change the table, add a trigger or set a master before it calls
  // Open.
  void MakeOrders(int ACount) {
    Conn.SetDatabaseName(Folder.File("orders.db"));
    Conn.ExecSQL(
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40), region INTEGER, price MONEY, note TEXT);");
    // One transaction around the inserts spares SQLite a separate commit for every row, which
    // matters with 10000 of them.
    Conn.StartTransaction();
    // Row 10, for example, gets the name "Order 00010", region 10 % 7 = 3, price 2.5 and a null
    // note. Every tenth note is null, which gives the filter tests a known count.
    for (int i = 1; i <= ACount; ++i)
      Conn.ExecSQL("INSERT INTO orders (name, region, price, note) VALUES (?, ?, ?, ?)",
                   {Variant(Format("Order %05d", i)), Variant(i % 7), Variant(i * 0.25),
                    i % 10 == 0 ? Variant::Null() : Variant(String("n"))});
    Conn.Commit();
    Table.SetConnection(&Conn);
    Table.SetTableName("orders");
    Source.SetDataSet(&Table);
  }
  // Gives a controller without items the indexes 0 id, 1 name, 2 price and 3 note. An item added
  // earlier shifts them all by one. The region column gets no item here.
  void Bind() {
    dc.AddField("id");
    dc.AddField("name");
    dc.AddField("price");
    dc.AddField("note");
    dc.SetDataSource(&Source);
  }
  // Item 1 is the name only when Bind ran on a controller that had no items yet.
  String Name(int ARecord) { return VarToStr(dc.GetValue(ARecord, 1)); }

  // Members are destroyed in reverse order: controller, source, table, connection, then folder.
  // Each one therefore goes before the object it was pointed at, and the folder outlives the
  // connection to the file in it.
  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Table;
  TDataSource Source;
  TTestDBController dc;
};

}  // namespace

// Runs the whole cycle on one table: load, focus, edit, cancel, insert, delete, close. The steps
// build on each other, so the expected counts and names depend on every change made before them.
TEST_F(QcDBTest, FullModeFollowsTheDataSetBothWays) {
  MakeOrders(10000);
  Bind();
  Table.Open();
  ASSERT_EQ(dc.GetRecordCount(), 10000);
  EXPECT_EQ(Name(9999), "Order 10000");
  EXPECT_EQ(dc.GetItemValueTypeClass(2), qcValueType<TqcCurrencyValueType>());
  // Record 3 has id 4 and so costs 1.00. The currency value is compared as a count of
  // ten-thousandths, which makes it 10000.
  EXPECT_EQ(dc.GetValue(3, 2).AsCurrency(), 10000) << "4 x 0.25";
  EXPECT_EQ(dc.GetFocusedRecordIndex(), 0);

  // Record number 5000 counts from 1 and becomes index 4999. In the other direction, focusing
  // index 123 puts the dataset on record 124.
  Table.SetRecNo(5000);
  EXPECT_EQ(dc.GetFocusedRecordIndex(), 4999) << "the dataset's scroll moves the focus";
  dc.ChangeFocusedRecordIndex(123);
  EXPECT_EQ(Table.RecNo(), 124) << "the focus moves the dataset";
  dc.GotoLast();
  EXPECT_EQ(Table.RecNo(), 10000);

  // Editing through the controller goes to the dataset and the file.
  dc.ChangeFocusedRecordIndex(1);
  dc.Edit();
  EXPECT_EQ(Table.State(), dsEdit);
  EXPECT_TRUE(dc.IsEditingRecord());
  dc.SetEditValue(1, Variant("Renamed"));
  EXPECT_EQ(Name(1), "Renamed") << "the edited value shows before the post";
  dc.Post();
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_FALSE(dc.IsEditingRecord());
  // Setting region to itself changes no data. The statement serves as a query: its count of
  // affected rows is 1 only if the stored row 2 already carries the new name.
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET region = region WHERE id = 2 AND name = 'Renamed'"), 1);

  // Cancel puts the value back.
  dc.Edit();
  dc.SetEditValue(1, Variant("Dropped"));
  dc.Cancel();
  EXPECT_EQ(Name(1), "Renamed");

  // Inserting and deleting through the dataset and through the controller.
  Table.Append();
  Table.FieldByName("name")->SetAsString("New order");
  Table.Post();
  ASSERT_EQ(dc.GetRecordCount(), 10001);
  EXPECT_EQ(Name(10000), "New order");
  EXPECT_EQ(dc.GetFocusedRecordIndex(), 10000);
  // SQLite gave the appended row the key after the highest one, 10000 + 1. The controller can show
  // it only if the key was read back after the post.
  EXPECT_EQ(dc.GetValue(10000, 0).AsInteger(), 10001) << "the new key is read back";

  // Deleting index 0 removes the row with id 1, so the row renamed earlier, id 2, moves up from
  // index 1 to index 0.
  dc.ChangeFocusedRecordIndex(0);
  dc.DeleteFocused();
  EXPECT_EQ(dc.GetRecordCount(), 10000);
  EXPECT_EQ(Table.RecordCount(), 10000);
  EXPECT_EQ(Name(0), "Renamed");

  dc.Insert();
  EXPECT_EQ(Table.State(), dsInsert);
  EXPECT_TRUE(dc.Provider()->IsInserting());
  dc.SetEditValue(1, Variant("Inserted"));
  dc.Post();
  EXPECT_EQ(dc.GetRecordCount(), 10001);
  // The new row gets the highest key, yet it is expected at index 0: its place comes from where it
  // was inserted and not from its key.
  EXPECT_EQ(Name(0), "Inserted") << "inserted before the focused record";

  Table.Close();
  EXPECT_EQ(dc.GetRecordCount(), 0);
}

// The trigger makes the database refuse one particular name, so the post fails after the
// controller has passed its value on. The edit must survive that: the refused value is still
// there, and a second value can be posted without calling Edit again.
TEST_F(QcDBTest, FailedPostLeavesTheControllerEditing) {
  MakeOrders(3);
  Conn.ExecSQL("CREATE TRIGGER no_x BEFORE UPDATE ON orders WHEN NEW.name = 'x' BEGIN SELECT RAISE(ABORT, 'no x'); END;");
  Bind();
  Table.Open();
  dc.Edit();
  dc.SetEditValue(1, Variant("x"));
  EXPECT_THROW(dc.Post(), EDatabaseError);
  EXPECT_TRUE(dc.IsEditingRecord());
  EXPECT_EQ(VarToStr(dc.GetEditValue(1)), "x");
  dc.SetEditValue(1, Variant("y"));
  dc.Post();
  EXPECT_EQ(Name(0), "y");
}

// Grid mode loads a window of records instead of the whole table. A record index is then a
// position in the window, so the tests compare names with the dataset's current record rather than
// counting on fixed indexes.
TEST_F(QcDBTest, GridModeKeepsAWindowAroundTheCurrentRecord) {
  MakeOrders(10000);
  Bind();
  // A negative count is stored as 0, and with 0 the window opened below has its default size of
  // 100 records.
  dc.DataModeController()->SetGridModeBufferCount(-5);
  EXPECT_EQ(dc.DataModeController()->GridModeBufferCount(), 0);
  dc.DataModeController()->SetGridMode(true);
  Table.Open();
  EXPECT_EQ(dc.GetRecordCount(), 100) << "the default window";
  EXPECT_EQ(Name(0), "Order 00001");

  Table.SetRecNo(5000);
  ASSERT_EQ(dc.GetRecordCount(), 100);
  int f = dc.GetFocusedRecordIndex();
  EXPECT_EQ(Name(f), "Order 05000");
  EXPECT_GT(dc.Scrolled, 0);
  // Holds wherever the window lies: the records before it, in it and after it add up to the whole
  // table.
  EXPECT_EQ(dc.GetGridModeRecordsBefore() + dc.GetRecordCount() + dc.GetGridModeRecordsAfter(), 10000);

  // Moving the focus inside the window moves the dataset; beyond it the window moves.
  dc.ChangeFocusedRecordIndex(0);
  // Where the window starts around record 5000 is left open. The test reads the number of its
  // first record and works relative to that.
  int first = Table.RecNo();
  EXPECT_EQ(Name(0), Table.FieldByName("name")->AsString());
  // Index 0 has no predecessor in the window, so this step has to move the window and the dataset
  // together. The focus may then have any index, hence the comparison by name.
  dc.GotoPrev();
  EXPECT_EQ(Table.RecNo(), first - 1);
  EXPECT_EQ(Name(dc.GetFocusedRecordIndex()), Table.FieldByName("name")->AsString());
  dc.GotoLast();
  EXPECT_TRUE(dc.IsEOF());
  EXPECT_EQ(Name(dc.GetRecordCount() - 1), "Order 10000");

  // Editing in the window.
  dc.Edit();
  dc.SetEditValue(1, Variant("Last one"));
  dc.Post();
  EXPECT_EQ(Name(dc.GetFocusedRecordIndex()), "Last one");
  // The dataset stands on the renamed last row, so that row is deleted and the window then ends
  // with row 9999.
  Table.Delete();
  EXPECT_EQ(Name(dc.GetRecordCount() - 1), "Order 09999");

  // Both settings take effect on an open dataset: the window shrinks to 10 at once, and leaving
  // grid mode loads the 9999 rows that remain after the delete.
  dc.DataModeController()->SetGridModeBufferCount(10);
  EXPECT_EQ(dc.GetRecordCount(), 10);
  dc.DataModeController()->SetGridMode(false);
  EXPECT_EQ(dc.GetRecordCount(), 9999);
}

TEST_F(QcDBTest, KeysFindAndLocateRecords) {
  MakeOrders(500);
  Bind();
  // The region column has no item in the controller, so key values are read from the dataset's
  // fields and not just from what the items show.
  dc.SetKeyFieldNames("region;name");
  Table.Open();
  // Record 9 is order 10, so its key is the array of 10 % 7 = 3 and "Order 00010", in the order of
  // the key field names.
  Variant k = dc.GetRecordKeyValues(9);
  ASSERT_TRUE(k.IsArray());
  EXPECT_EQ(VarArrayHighBound(k, 1) - VarArrayLowBound(k, 1) + 1, 2);
  EXPECT_EQ(VarArrayItem(k, 0).AsInteger(), 10 % 7);
  EXPECT_EQ(VarToStr(VarArrayItem(k, 1)), "Order 00010");
  EXPECT_EQ(dc.FindRecordIndexByKey(k), 9);
  EXPECT_EQ(dc.FindRecordIndexByKey(Variant(3)), -1) << "two key fields need an array";
  // An array with one element for two key fields is answered with -1 as well, not with a match on
  // the first field alone.
  EXPECT_EQ(dc.FindRecordIndexByKey(Variant::ArrayOf({Variant(1)})), -1);
  EXPECT_EQ(dc.FindRecordIndexByKey(Variant::ArrayOf({Variant(3), Variant("nobody")})), -1);

  // The key index follows changes of the records.
  Table.SetRecNo(10);
  // The change is made through the table, behind the controller's back. The old key must stop
  // matching and the new one must find the same record 9.
  Table.Edit();
  Table.FieldByName("name")->SetAsString("Renamed");
  Table.Post();
  EXPECT_EQ(dc.FindRecordIndexByKey(k), -1);
  EXPECT_EQ(dc.FindRecordIndexByKey(Variant::ArrayOf({Variant(3), Variant("Renamed")})), 9);

  // With a single key field the key is the plain value, without an array.
  dc.SetKeyFieldNames("id");
  EXPECT_TRUE(dc.LocateByKey(Variant(250)));
  EXPECT_EQ(Table.RecNo(), 250);

  // In grid mode a key outside the window is asked of the dataset.
  dc.DataModeController()->SetGridModeBufferCount(20);
  dc.DataModeController()->SetGridMode(true);
  Table.First();
  // FindRecordIndexByKey looks among the loaded records only, and key 400 is outside the 20 around
  // the first. LocateByKey goes on to the dataset, which moves there and takes the window along.
  EXPECT_EQ(dc.FindRecordIndexByKey(Variant(400)), -1);
  EXPECT_TRUE(dc.LocateByKey(Variant(400)));
  EXPECT_EQ(Table.RecNo(), 400);
  EXPECT_EQ(dc.GetValue(dc.GetFocusedRecordIndex(), 0).AsInteger(), 400);
  EXPECT_FALSE(dc.LocateByKey(Variant(100000)));
}

TEST_F(QcDBTest, AutoDataSetFilterGivesTheDataSetItsFilterText) {
  MakeOrders(30);
  Bind();
  Table.Open();
  TqcDBDataFilterCriteria* filter = dc.Filter();
  std::vector<String> seen;
  // The event handler captures this pointer by reference, so its check can be turned to the query
  // later without replacing the handler.
  TDataSet* filtered = &Table;
  filter->OnBeforeChange = [&](TqcDBDataFilterCriteria*, TDataSet* ds, String& text) {
    EXPECT_EQ(ds, filtered);
    seen.push_back(text);
  };
  filter->SetAutoDataSetFilter(true);
  // The update block gathers both items and the activation, so the text checked below is the one
  // for the finished filter.
  filter->BeginUpdate();
  filter->AddItem(nullptr, dc.ItemObject(1), foLike, Variant("Order 0001%"), "Order 0001%");
  filter->AddItem(nullptr, dc.ItemObject(3), foEqual, Variant::Null(), "");
  filter->SetActive(true);
  filter->EndUpdate();
  ASSERT_FALSE(seen.empty());
  // For a table a null test is written as "= NULL". The LIKE part matches orders 10 to 19, and of
  // these only order 10 has a null note, which leaves one record.
  EXPECT_EQ(seen.back(), "(name LIKE 'Order 0001%') AND (note = NULL)");
  EXPECT_EQ(Table.Filter(), seen.back());
  EXPECT_TRUE(Table.Filtered());
  EXPECT_EQ(dc.GetRecordCount(), 1) << "Order 00010 alone has no note";
  EXPECT_EQ(dc.GetRowCount(), 1);

  // Quotes inside a value are doubled, so the value matches as text.
  filter->Clear();
  // There is no update block here, so adding an item to the active filter changes the dataset's
  // text at once.
  filter->AddItem(nullptr, dc.ItemObject(1), foEqual, Variant("x' OR '1'='1"), "");
  EXPECT_EQ(seen.back(), "(name = 'x'' OR ''1''=''1')");
  // With single quotes left as they are, the condition would read name = 'x' OR '1'='1' and let
  // all 30 rows through. No row at all shows that the value was compared as one piece of text.
  EXPECT_EQ(dc.GetRecordCount(), 0);

  filter->SetActive(false);
  EXPECT_EQ(seen.back(), "");
  EXPECT_FALSE(Table.Filtered());
  EXPECT_EQ(dc.GetRecordCount(), 30);

  // A query writes its null tests with IS and IS NOT.
  TSQLiteQuery q;
  q.SetConnection(&Conn);
  q.SetSQL("SELECT id, name, price, note FROM orders");
  TDataSource qs;
  qs.SetDataSet(&q);
  q.Open();
  filtered = &q;
  // The items keep their field names and find the same fields in the query. The query and its
  // source are locals, so they are destroyed while the controller is still bound to them.
  dc.SetDataSource(&qs);
  filter->Clear();
  filter->AddItem(nullptr, dc.ItemObject(3), foEqual, Variant::Null(), "");
  filter->AddItem(nullptr, dc.ItemObject(1), foNotEqual, Variant::Null(), "");
  filter->SetActive(true);
  EXPECT_EQ(seen.back(), "(note IS NULL) AND (name IS NOT NULL)");
  // The null notes of orders 10, 20 and 30.
  EXPECT_EQ(dc.GetRecordCount(), 3);

  // The grid view's questions.
  IqcGridDataControllerInfo* info = &dc;
  EXPECT_EQ(info->GetDataSourceValue(), &qs);
  Variant v;
  // Stored settings are read and written by name. A known name answers true and passes the value
  // through v; an unknown one answers false for reading and for writing.
  EXPECT_TRUE(info->GetStoredValue("FilterAutoDataSetFilter", v));
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_TRUE(info->SetStoredValue("FilterAutoDataSetFilter", Variant(false)));
  EXPECT_FALSE(filter->AutoDataSetFilter());
  EXPECT_FALSE(info->GetStoredValue("SomethingElse", v));
  EXPECT_FALSE(info->SetStoredValue("SomethingElse", Variant(true)));
  filter->RestoreDefaults();
  EXPECT_FALSE(filter->AutoDataSetFilter());
  EXPECT_TRUE(filter->IgnoreOrigin());
}

// Rows 2 and 4 hold orders 3 and 5. The row selection covers loaded records only, while the
// bookmarks outlast the window and mark the rows again once it returns.
TEST_F(QcDBTest, SelectionByBookmarkSurvivesAGridModeReload) {
  MakeOrders(200);
  Bind();
  dc.SetMultiSelect(true);
  dc.DataModeController()->SetGridModeBufferCount(10);
  dc.DataModeController()->SetGridMode(true);
  Table.Open();
  dc.ChangeRowSelection(2, true);
  dc.ChangeRowSelection(4, true);
  ASSERT_EQ(dc.DBSelection()->BookmarkCount(), 2);
  Table.SetRecNo(150);  // a window far away
  // Neither chosen record is in the window around record 150, so the count of selected rows drops
  // to 0.
  EXPECT_EQ(dc.GetSelectedCount(), 0);
  EXPECT_EQ(dc.DBSelection()->BookmarkCount(), 2) << "the chosen records are remembered";
  Table.First();
  ASSERT_EQ(dc.GetSelectedCount(), 2);
  // A selected row is resolved in steps: position in the selection, row index, record index, and
  // then the name.
  EXPECT_EQ(Name(dc.GetRowInfo(dc.GetSelectedRowIndex(0)).RecordIndex), "Order 00003");
  EXPECT_EQ(Name(dc.GetRowInfo(dc.GetSelectedRowIndex(1)).RecordIndex), "Order 00005");
  dc.ClearSelection();
  EXPECT_EQ(dc.DBSelection()->BookmarkCount(), 0);
}

TEST_F(QcDBTest, ADetailControllerFollowsItsMaster) {
  MakeOrders(20);
  Conn.ExecSQL("CREATE TABLE regions (id INTEGER PRIMARY KEY, title TEXT);"
               "INSERT INTO regions VALUES (0,'R0'),(1,'R1'),(2,'R2'),(3,'R3'),(4,'R4'),(5,'R5'),(6,'R6');");
  TSQLiteTable regions;
  regions.SetConnection(&Conn);
  regions.SetTableName("regions");
  TDataSource regionSource;
  regionSource.SetDataSet(&regions);
  Table.SetMasterSource(&regionSource);
  // The detail's field stands on the left and the master's on the right.
  Table.SetMasterFields("region=id");
  Bind();
  regions.Open();
  Table.Open();
  EXPECT_EQ(dc.GetRecordCount(), 2) << "orders 7 and 14 are in region 0";
  // No call is made on the detail: moving the master to region 1 alone reloads it.
  regions.Next();
  EXPECT_EQ(dc.GetRecordCount(), 3) << "orders 1, 8 and 15";
  EXPECT_EQ(Name(2), "Order 00015");
  regions.Close();
  EXPECT_EQ(dc.GetRecordCount(), 20) << "without its master the detail shows everything";

  // A master asked whether a record has details, without opening them.
  TTestDBController master;
  master.AddField("title");
  // The key field has no item in this controller, which shows just the title. The event still gets
  // its name and value.
  master.SetMasterKeyFieldNames("id");
  TDBTestItem level("details");
  master.GetRelations()->Add(&level);
  std::vector<String> asked;
  master.OnDetailHasChildren = [&](TqcDBDataController*, int r, int rel, const String& names, const Variant& values,
                                   bool& has) {
    asked.push_back(Format("%d/%d %s=%s", r, rel, names.c_str(), VarToStr(values).c_str()));
    // Answers by whether the id is odd, so the two results below can come only from this handler.
    has = values.AsInteger() % 2 == 1;
  };
  master.SetDataSource(&regionSource);
  regions.Open();
  // Region ids start at 0, so here the record index equals the id.
  EXPECT_TRUE(master.HasDetailChildren(1, 0));
  EXPECT_FALSE(master.HasDetailChildren(2, 0));
  EXPECT_EQ(asked, (std::vector<String>{"1/0 id=1", "2/0 id=2"}));
}

TEST_F(QcDBTest, FieldsTextsValueTypesAndSeveralFieldsInOneItem) {
  MakeOrders(5);
  // Added before Bind, this item takes index 0, so in this test id is 1, name 2, price 3 and note
  // 4.
  int both = dc.AddField("name;region");
  Bind();
  Table.Open();
  static_cast<TNumericField*>(Table.FieldByName("price"))->SetDisplayFormat("0.000");
  // Record 1 is order 2, whose price is 2 * 0.25 = 0.5.
  EXPECT_EQ(dc.GetDisplayText(1, 3), "0.500") << "the field's DisplayFormat";
  EXPECT_TRUE(dc.IsDisplayFormatDefined(3, true));
  EXPECT_FALSE(dc.IsDisplayFormatDefined(2, false)) << "a text field";
  static_cast<TNumericField*>(Table.FieldByName("price"))->SetDisplayFormat("");
  // A money field counts as formatted even without a DisplayFormat. The second argument set to
  // true leaves that case out, so only a format set by hand counts, as in the check further up.
  EXPECT_TRUE(dc.IsDisplayFormatDefined(3, false)) << "money";
  EXPECT_FALSE(dc.IsDisplayFormatDefined(3, true)) << "plain money ignored";
  EXPECT_TRUE(dc.CanEditItem(2));
  EXPECT_FALSE(dc.CanEditItem(1)) << "the row id";
  EXPECT_FALSE(dc.CanEditItem(both)) << "several fields in one item";
  EXPECT_EQ(dc.GetItemValueTypeClass(both), qcValueType<TqcVariantValueType>());
  // The value is an array with one element per field, in the order of the names: for order 3 the
  // name and then region 3 % 7 = 3.
  Variant v = dc.GetValue(2, both);
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(VarToStr(VarArrayItem(v, 0)), "Order 00003");
  EXPECT_EQ(VarArrayItem(v, 1).AsInteger(), 3);
  EXPECT_EQ(dc.GetItemField(2), Table.FieldByName("name")) << "the second item showing name";
  EXPECT_EQ(dc.GetItemFieldName(both), "name;region");
  EXPECT_EQ(dc.GetItemField(both), nullptr);
  EXPECT_THROW(dc.GetItemField(99), EqcInvalidDataControllerOperation);
  EXPECT_EQ(dc.DBField(2)->ReferenceField(), nullptr) << "the first item showing name reads it itself";

  TqcDBDataField* multi = dc.DBField(both);
  EXPECT_EQ(multi->SubFieldCount(), 2);
  // Adding a sub field that the item already has is refused with an exception.
  EXPECT_THROW(multi->AddSubField(multi->SubFields(0)), EqcInvalidDataControllerOperation);

  struct TCase {
    TFieldType Type;
    TqcValueTypeClass Expected;
  };
  const TCase cases[] = {
      {ftString, qcValueType<TqcStringValueType>()},     {ftSmallint, qcValueType<TqcSmallintValueType>()},
      {ftInteger, qcValueType<TqcIntegerValueType>()},   {ftAutoInc, qcValueType<TqcIntegerValueType>()},
      {ftWord, qcValueType<TqcWordValueType>()},         {ftBoolean, qcValueType<TqcBooleanValueType>()},
      {ftFloat, qcValueType<TqcFloatValueType>()},       {ftCurrency, qcValueType<TqcCurrencyValueType>()},
      {ftBCD, qcValueType<TqcCurrencyValueType>()},      {ftDate, qcValueType<TqcDateTimeValueType>()},
      {ftDateTime, qcValueType<TqcDateTimeValueType>()}, {ftWideString, qcValueType<TqcWideStringValueType>()},
      {ftLargeint, qcValueType<TqcVariantValueType>()},  {ftBlob, qcValueType<TqcVariantValueType>()},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(qcGetValueTypeClassByField(CreateFieldOfType(c.Type).get()), c.Expected) << int(c.Type);
  // With no field to go by, the value type falls back to string.
  EXPECT_EQ(qcGetValueTypeClassByField(nullptr), qcValueType<TqcStringValueType>());
}

TEST(QcDBHelpers, FieldNameListsAndTheDetailAdapter) {
  // Blanks around a name are dropped and the empty name between the two semicolons is not counted,
  // which leaves a, b and c.
  EXPECT_EQ(qcGetFieldNamesCount("a; b ;;c"), 3);
  EXPECT_FALSE(qcIsMultipleFieldNames("a"));
  EXPECT_TRUE(qcIsMultipleFieldNames("a;b"));
  TStringList list;
  list.Add("old");
  // The list is replaced, not extended: "old" is gone and two names remain.
  qcGetFieldNames("x;y", &list);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), "y");
  EXPECT_EQ(qcFieldNameText("Order Date"), "[Order Date]");
  EXPECT_EQ(qcFieldNameText("price_1"), "price_1");

  TDBTestFolder folder;
  TSQLiteConnection conn;
  conn.SetDatabaseName(":memory:");
  conn.ExecSQL("CREATE TABLE t (k INTEGER, v TEXT); INSERT INTO t VALUES (1,'a'),(1,'b'),(2,'c');");
  TSQLiteQuery q;
  q.SetConnection(&conn);
  q.SetSQL("SELECT v FROM t WHERE k = :k");
  // The list returns the general adapter type, so the cast checks that the adapter found for the
  // query class is the one that can select details.
  auto* adapter = dynamic_cast<TqcDBProviderDetailFilterAdapter*>(
      qcDBProviderDetailFilterAdapters().FindAdapter(&TSQLiteQuery::StaticClassInfo()));
  ASSERT_NE(adapter, nullptr);
  bool reopened = false;
  adapter->SelectDetail(&q, "k", Variant(1), reopened);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(q.RecordCount(), 2);
  // Leaves the first record, so that the check of RecNo shows the second call really went back to
  // it.
  q.Next();
  adapter->SelectDetail(&q, "k", Variant(1), reopened);
  EXPECT_FALSE(reopened) << "the same parameters: only back to the first record";
  EXPECT_EQ(q.RecNo(), 1);
  adapter->SelectDetail(&q, "k", Variant(2), reopened);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(q.FieldByName("v")->AsString(), "c");

  // A table has no parameters: its filter selects the detail.
  TSQLiteTable t;
  t.SetConnection(&conn);
  t.SetTableName("t");
  t.Open();
  // The flag is still true from the call before, so the adapter has to write false itself. Two
  // rows have k = 1, and the second key field narrows them to one.
  adapter->SelectDetail(&t, "k;v", Variant::ArrayOf({Variant(1), Variant("b")}), reopened);
  EXPECT_FALSE(reopened);
  EXPECT_EQ(t.RecordCount(), 1);

  // The nearest registered class wins.
  TqcDBAdapterList l;
  l.RegisterAdapter(&TDataSet::StaticClassInfo(), std::make_unique<TqcDBAdapterItem>());
  auto special = std::make_unique<TqcDBAdapterItem>();
  // Kept before ownership moves into the list, so that later lookups can be compared with this
  // very object.
  TqcDBAdapterItem* s = special.get();
  l.RegisterAdapter(&TSQLiteQuery::StaticClassInfo(), std::move(special));
  EXPECT_EQ(l.FindAdapter(&TSQLiteQuery::StaticClassInfo()), s);
  // The table class has no entry of its own and gets the one for its ancestor TDataSet. TComponent
  // lies above every registered class and gets nothing.
  EXPECT_NE(l.FindAdapter(&TSQLiteTable::StaticClassInfo()), s);
  EXPECT_EQ(l.FindAdapter(&TComponent::StaticClassInfo()), nullptr);
}

// Table and source live on the heap here so that they can be destroyed one at a time, the dataset
// first, while the controller is still bound to them.
TEST_F(QcDBTest, DestroyedDataSetsAndSourcesLeaveAnEmptyController) {
  MakeOrders(5);
  auto table = std::make_unique<TSQLiteTable>();
  table->SetConnection(&Conn);
  table->SetTableName("orders");
  auto source = std::make_unique<TDataSource>();
  source->SetDataSet(table.get());
  dc.AddField("name");
  dc.SetDataSource(source.get());
  table->Open();
  ASSERT_EQ(dc.GetRecordCount(), 5);
  table.reset();
  EXPECT_EQ(dc.GetRecordCount(), 0);
  EXPECT_EQ(dc.GetItemField(0), nullptr) << "no field of the gone dataset is kept";
  EXPECT_EQ(dc.GetDataSetRecNo(), -1);
  source.reset();
  EXPECT_EQ(dc.DataSource(), nullptr);
  // Here the table is open before the source is attached, the reverse of the other tests, and the
  // records load all the same. The item kept its field name through the loss of the first dataset.
  Table.Open();
  dc.SetDataSource(&Source);
  EXPECT_EQ(dc.GetRecordCount(), 5);
  EXPECT_EQ(VarToStr(dc.GetValue(4, 0)), "Order 00005");
}
