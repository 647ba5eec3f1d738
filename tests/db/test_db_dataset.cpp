// The dataset library over real SQLite files: field types, navigation and
// bookmarks, locating, editing written through to the file, link events,
// parameters, master and detail, filters, and files that are not databases.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "DBControllerSupport.h"
#include "DBTestSupport.h"
#include "controls/qcDBData.h"

namespace {

class DBDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Conn.SetDatabaseName(Folder.File("test.db"));
    Conn.ExecSQL(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, qty SMALLINT, big BIGINT,"
        " price MONEY, rate REAL, amount DECIMAL(10,4), flag BOOLEAN, born DATE, at TIME, stamp DATETIME,"
        " note TEXT, memo MEMO, data BLOB, pic IMAGE, cat INTEGER);"
        "INSERT INTO items (name, qty, price, flag, born, cat) VALUES ('Apple', 5, 1.25, 1, '2024-01-15', 1);"
        "INSERT INTO items (name, qty, price, flag, born, cat) VALUES ('banana', 7, 0.5, 0, '2023-12-31', 2);"
        "INSERT INTO items (name, qty, price, flag, born, cat) VALUES ('Cherry', 9, 12.3456, 1, NULL, 1);"
        "INSERT INTO items (name, qty, price, flag, born, cat) VALUES ('O''Neil', 1, 3, 0, NULL, 2);"
        "CREATE TABLE cats (id INTEGER PRIMARY KEY, title TEXT);"
        "INSERT INTO cats VALUES (1, 'Fruit'), (2, 'Other');");
    Table.SetConnection(&Conn);
    Table.SetTableName("items");
  }

  std::vector<String> Names(TDataSet& ds) {
    std::vector<String> r;
    ds.First();
    while (!ds.Eof()) {
      r.push_back(ds.FieldByName("name")->AsString());
      ds.Next();
    }
    return r;
  }

  // The items' category text read from the cats table through a lookup field
  // (cats is opened here; the table's fields are made at its open).
  void AddCategoryLookup(TSQLiteTable& cats, TStringField& lookup) {
    cats.SetConnection(&Conn);
    cats.SetTableName("cats");
    cats.Open();
    lookup.SetFieldName("category");
    lookup.SetFieldKind(fkLookup);
    lookup.SetLookupDataSet(&cats);
    lookup.SetKeyFields("cat");
    lookup.SetLookupKeyFields("id");
    lookup.SetLookupResultField("title");
    lookup.SetDataSet(&Table);
  }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Table;
};

}  // namespace

TEST_F(DBDataSetTest, DeclaredTypesGiveFieldClassesTypesAndSizes) {
  Table.Open();
  struct TCase {
    const char* Name;
    TFieldType Type;
    const char* Class;
    int Size;
  };
  const TCase cases[] = {
      {"id", ftAutoInc, "TAutoIncField", 0},       {"name", ftString, "TStringField", 20},
      {"qty", ftSmallint, "TSmallintField", 0},    {"big", ftLargeint, "TLargeintField", 0},
      {"price", ftCurrency, "TCurrencyField", 0},  {"rate", ftFloat, "TFloatField", 0},
      {"amount", ftBCD, "TBCDField", 0},           {"flag", ftBoolean, "TBooleanField", 0},
      {"born", ftDate, "TDateField", 0},           {"at", ftTime, "TTimeField", 0},
      {"stamp", ftDateTime, "TDateTimeField", 0},  {"note", ftString, "TStringField", 0},
      {"memo", ftMemo, "TMemoField", 0},           {"data", ftBlob, "TBlobField", 0},
      {"pic", ftGraphic, "TGraphicField", 0},      {"cat", ftInteger, "TIntegerField", 0},
  };
  ASSERT_EQ(Table.FieldCount(), int(std::size(cases)));
  for (const TCase& c : cases) {
    TField* f = Table.FieldByName(c.Name);
    EXPECT_EQ(f->DataType(), c.Type) << c.Name;
    EXPECT_EQ(f->ClassName(), c.Class) << c.Name;
    EXPECT_EQ(f->Size(), c.Size) << c.Name;
  }
  EXPECT_TRUE(Table.FieldByName("name")->Required());
  EXPECT_FALSE(Table.FieldByName("id")->CanModify()) << "the row id is the record's identity";
  EXPECT_TRUE(Table.FieldByName("name")->CanModify());
  EXPECT_EQ(Table.FieldByName("qty")->Alignment(), faRightJustify);
  EXPECT_TRUE(Table.CanModify());

  TSQLiteQuery expr;
  expr.SetConnection(&Conn);
  expr.SetSQL("SELECT count(*) AS n, 'x' AS t FROM items");
  expr.Open();
  EXPECT_EQ(expr.FieldByName("n")->DataType(), ftLargeint) << "undeclared: the first value's storage class";
  EXPECT_EQ(expr.FieldByName("t")->DataType(), ftString);
  EXPECT_EQ(expr.FieldByName("n")->AsInteger(), 4);
  EXPECT_FALSE(expr.CanModify());
}

TEST_F(DBDataSetTest, NavigationRecNoAndBookmarksAcrossEditsAndDeletes) {
  Table.Open();
  EXPECT_TRUE(Table.Bof());
  EXPECT_EQ(Table.RecordCount(), 4);
  EXPECT_EQ(Table.RecNo(), 1);
  EXPECT_EQ(Table.MoveBy(2), 2);
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "Cherry");
  EXPECT_EQ(Table.MoveBy(10), 1);
  EXPECT_TRUE(Table.Eof());
  Table.Next();
  EXPECT_EQ(Table.RecNo(), 4);
  Table.SetRecNo(2);
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "banana");
  EXPECT_FALSE(Table.Bof());
  Table.Prior();
  Table.Prior();
  EXPECT_TRUE(Table.Bof());

  Table.SetRecNo(3);
  TBookmark cherry = Table.GetBookmark();
  TBookmarkStr cherryText = Table.Bookmark();
  Table.First();
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(6);
  Table.Post();
  Table.Delete();  // Apple goes; Cherry is now the second record
  EXPECT_TRUE(Table.BookmarkValid(cherry));
  Table.GotoBookmark(cherry);
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "Cherry");
  EXPECT_EQ(Table.RecNo(), 2);
  Table.Last();
  Table.SetBookmark(cherryText);
  EXPECT_EQ(Table.RecNo(), 2);

  Table.Delete();
  EXPECT_FALSE(Table.BookmarkValid(cherry)) << "the record is gone";
  EXPECT_THROW(Table.GotoBookmark(cherry), EDatabaseError);
  // Garbage is never valid, whatever its length.
  for (const TBookmark& junk : {TBookmark{}, TBookmark{1, 2, 3}, TBookmark(10, 0xFF), TBookmark(64, 'Q')}) {
    EXPECT_FALSE(Table.BookmarkValid(junk));
    EXPECT_THROW(Table.GotoBookmark(junk), EDatabaseError);
  }
}

TEST_F(DBDataSetTest, LocateAndLookup) {
  Table.Open();
  EXPECT_TRUE(Table.Locate("name", Variant("BAN"), LocateOption(loCaseInsensitive) | LocateOption(loPartialKey)));
  EXPECT_EQ(Table.RecNo(), 2);
  EXPECT_FALSE(Table.Locate("name", Variant("BAN"), 0)) << "exact and case-sensitive by default";
  EXPECT_EQ(Table.RecNo(), 2) << "a failed locate does not move";
  EXPECT_TRUE(Table.Locate("qty;cat", Variant::ArrayOf({Variant(9), Variant(1)}), 0));
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "Cherry");
  EXPECT_FALSE(Table.Locate("qty;cat", Variant(9), 0)) << "two fields need two values";
  EXPECT_TRUE(Table.Locate("born", Variant::Null(), 0)) << "Null finds a null value";
  EXPECT_EQ(Table.RecNo(), 3);

  Table.First();
  Variant r = Table.Lookup("name", Variant("O'Neil"), "qty;cat");
  ASSERT_TRUE(r.IsArray());
  EXPECT_EQ(VarArrayItem(r, 0).AsInteger(), 1);
  EXPECT_EQ(VarArrayItem(r, 1).AsInteger(), 2);
  EXPECT_EQ(Table.RecNo(), 1) << "Lookup does not move";
  EXPECT_TRUE(Table.Lookup("name", Variant("nobody"), "qty").IsNull());
  EXPECT_THROW(Table.Locate("nosuch", Variant(1), 0), EDatabaseError);
}

// A whole number in an integer field is found through an index of the field;
// every change of the records must reach it.
TEST_F(DBDataSetTest, ExactWholeNumberSearchesFollowPostsInsertsAndDeletes) {
  Table.Open();
  auto APlace = [&](const char* AField, const Variant& AValue) {
    Variant AName = Table.Lookup(AField, AValue, "name");
    return AName.IsNull() ? String("-") : VarToStr(AName);
  };
  EXPECT_EQ(APlace("qty", Variant(7)), "banana");
  EXPECT_EQ(APlace("cat", Variant(1)), "Apple") << "the first record of a value";
  EXPECT_EQ(APlace("big", Variant(int64_t(1))), "-");
  EXPECT_EQ(APlace("qty", Variant(7.0)), "banana") << "a non-integer key is compared as before";

  Table.Locate("name", Variant("Apple"), 0);
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(70);
  EXPECT_EQ(APlace("qty", Variant(70)), "Apple") << "the record being edited shows its new value";
  Table.Post();
  struct TStep {
    const char* What;
    std::function<void()> Do;
    int Qty;
    const char* Found;
  };
  const TStep ASteps[] = {
      {"posted", [] {}, 70, "Apple"},
      {"posted, old value", [] {}, 5, "-"},
      {"appended",
       [&] {
         Table.Append();
         Table.FieldByName("name")->SetAsString("Date");
         Table.FieldByName("qty")->SetAsInteger(5);
         Table.Post();
       },
       5, "Date"},
      {"deleted",
       [&] {
         Table.Locate("name", Variant("Date"), 0);
         Table.Delete();
       },
       5, "-"},
      {"cancelled",
       [&] {
         Table.Locate("name", Variant("Cherry"), 0);
         Table.Edit();
         Table.FieldByName("qty")->SetAsInteger(1);
         Table.Cancel();
       },
       9, "Cherry"},
      {"filtered",
       [&] {
         Table.SetFilter("qty < 9");
         Table.SetFiltered(true);
       },
       9, "-"},
  };
  for (const TStep& S : ASteps) {
    SCOPED_TRACE(S.What);
    S.Do();
    EXPECT_EQ(APlace("qty", Variant(S.Qty)), S.Found);
  }
}

TEST_F(DBDataSetTest, PostsAreWrittenAndReadBackAfterReopening) {
  Table.Open();
  Table.Edit();
  Table.FieldByName("price")->SetValue(Variant::FromCurrency(123456789));  // 12345.6789
  Table.FieldByName("amount")->SetAsString("0.0001");
  Table.FieldByName("stamp")->SetAsDateTime(EncodeDateTime(2024, 2, 29, 13, 45, 7, 250));
  Table.FieldByName("at")->SetAsDateTime(EncodeTime(8, 5, 0, 0));
  Table.FieldByName("name")->SetAsString("An apple with a very long name");
  Table.FieldByName("data")->SetValue(Variant(String("\x00\x01\xFF", 3)));
  Table.Post();
  Table.Append();
  Table.FieldByName("name")->SetAsString("Date");
  Table.Post();
  EXPECT_EQ(Table.FieldByName("id")->AsInteger(), 5) << "the new key is read back";
  Table.Close();
  Conn.Close();

  TSQLiteConnection other;
  other.SetDatabaseName(Folder.File("test.db"));
  TSQLiteTable t;
  t.SetConnection(&other);
  t.SetTableName("items");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 5);
  EXPECT_EQ(t.FieldByName("price")->AsCurrency(), 123456789) << "money reads back exactly";
  EXPECT_EQ(t.FieldByName("amount")->AsCurrency(), 1);
  EXPECT_EQ(t.FieldByName("name")->AsString(), "An apple with a very") << "VARCHAR(20) keeps 20 characters";
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t.FieldByName("stamp")->AsDateTime()), "2024-02-29 13:45:07.250");
  EXPECT_EQ(t.FieldByName("data")->AsString(), String("\x00\x01\xFF", 3));
  t.SetRecNo(3);
  EXPECT_EQ(t.FieldByName("price")->AsCurrency(), 123456) << "12.3456";
  t.Last();
  EXPECT_EQ(t.FieldByName("name")->AsString(), "Date");

  // What SQLite itself holds: ISO text for dates, 0/1 for Booleans.
  TSQLiteQuery raw;
  raw.SetConnection(&other);
  raw.SetSQL("SELECT typeof(stamp) || ':' || stamp AS s, typeof(flag) || ':' || flag AS f FROM items WHERE id = 1");
  raw.Open();
  EXPECT_EQ(raw.FieldByName("s")->AsString(), "text:2024-02-29 13:45:07.250");
  EXPECT_EQ(raw.FieldByName("f")->AsString(), "integer:1");
}

TEST_F(DBDataSetTest, RepeatedPostsHoldNoLockAndFollowReopeningAndSchemaChanges) {
  TSQLiteConnection other;
  other.SetDatabaseName(Folder.File("test.db"));
  other.SetBusyTimeout(0);  // any lock left behind fails at once
  auto qtyInFile = [&](int AId) {
    TSQLiteQuery q;
    q.SetConnection(&other);
    q.SetSQL("SELECT qty FROM items WHERE id = " + IntToStr(AId));
    q.Open();
    return q.FieldByName("qty")->AsInteger();
  };
  auto postQty = [&](int ARecNo, int AQty) {
    Table.SetRecNo(ARecNo);
    Table.Edit();
    Table.FieldByName("qty")->SetAsInteger(AQty);
    Table.Post();
  };
  Table.Open();
  for (int i = 0; i < 3; ++i) {
    postQty(1, 10 + i);
    // Between posts the other connection reads and writes freely.
    EXPECT_EQ(qtyInFile(1), 10 + i);
    EXPECT_NO_THROW(other.ExecSQL("UPDATE items SET note = 'x' WHERE id = 4")) << i;
  }
  postQty(2, 20);
  Table.Append();
  Table.FieldByName("name")->SetAsString("Elder");
  Table.Post();
  Table.Delete();
  EXPECT_EQ(Table.RecordCount(), 4);

  // The same posts after the connection closed and opened again.
  Conn.Close();
  Table.Open();
  postQty(1, 30);
  EXPECT_EQ(qtyInFile(1), 30);

  // A column added meanwhile: the same statements still run.
  Conn.ExecSQL("ALTER TABLE items ADD COLUMN extra INTEGER");
  postQty(1, 31);
  EXPECT_EQ(qtyInFile(1), 31);
  // A column of the dataset dropped meanwhile: the post raises and the record stays in edit.
  other.ExecSQL("ALTER TABLE items DROP COLUMN memo");
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(32);
  EXPECT_THROW(Table.Post(), EDatabaseError);
  EXPECT_EQ(Table.State(), dsEdit);
  EXPECT_EQ(Table.FieldByName("qty")->AsInteger(), 32);
  Table.Cancel();
  EXPECT_FALSE(Conn.InTransaction());
  EXPECT_EQ(qtyInFile(1), 31);
}

TEST_F(DBDataSetTest, PostsOfOtherColumnsAndOtherTablesWriteWhatWasSet) {
  TSQLiteConnection other;
  other.SetDatabaseName(Folder.File("test.db"));
  auto inFile = [&](const String& ASQL) {
    TSQLiteQuery q;
    q.SetConnection(&other);
    q.SetSQL(ASQL);
    q.Open();
    return q.Fields(0)->AsString();
  };
  const String allItems = "SELECT group_concat(name || ':' || ifnull(qty, '-'), ',') FROM (SELECT * FROM items ORDER BY id)";
  struct TStep {
    int RecNo;
    const char* Qty;   // nullptr: not set
    const char* Name;  // nullptr: not set
    const char* Items;
  };
  const TStep steps[] = {
      {1, "11", nullptr, "Apple:11,banana:7,Cherry:9,O'Neil:1"},
      {1, nullptr, "Apricot", "Apricot:11,banana:7,Cherry:9,O'Neil:1"},
      {2, "12", "Blueberry", "Apricot:11,Blueberry:12,Cherry:9,O'Neil:1"},
      {2, "13", nullptr, "Apricot:11,Blueberry:13,Cherry:9,O'Neil:1"},
      {4, nullptr, "Olive", "Apricot:11,Blueberry:13,Cherry:9,Olive:1"},
      {3, "14", "Cranberry", "Apricot:11,Blueberry:13,Cranberry:14,Olive:1"},
  };
  Table.Open();
  for (const TStep& s : steps) {
    Table.SetRecNo(s.RecNo);
    Table.Edit();
    if (s.Qty) Table.FieldByName("qty")->SetAsString(s.Qty);
    if (s.Name) Table.FieldByName("name")->SetAsString(s.Name);
    Table.Post();
    EXPECT_EQ(inFile(allItems), s.Items) << s.RecNo;
    EXPECT_EQ(Table.FieldByName("name")->AsString() + ":" + Table.FieldByName("qty")->AsString(),
              inFile("SELECT name || ':' || qty FROM items WHERE id = " + IntToStr(s.RecNo)))
        << "the record holds the row read back";
  }

  // The same dataset on another table, then back: each post names its own table's columns.
  Table.Close();
  Table.SetTableName("cats");
  Table.Open();
  Table.Edit();
  Table.FieldByName("title")->SetAsString("Berries");
  Table.Post();
  EXPECT_EQ(inFile("SELECT group_concat(title, ',') FROM (SELECT * FROM cats ORDER BY id)"), "Berries,Other");
  Table.Close();
  Table.SetTableName("items");
  Table.Open();
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(15);
  Table.Post();
  EXPECT_EQ(inFile(allItems), "Apricot:15,Blueberry:13,Cranberry:14,Olive:1");
}

namespace {
// A link that, on hearing a change, sends another link away from its data
// source and brings a new one to it.
class TRearrangingLink : public TRecordingLink {
public:
  TDataLink* SendAway = nullptr;
  TDataLink* Bring = nullptr;
  TDataSource* To = nullptr;

protected:
  void DataSetChanged() override {
    TRecordingLink::DataSetChanged();
    if (SendAway) std::exchange(SendAway, nullptr)->SetDataSource(nullptr);
    if (Bring) std::exchange(Bring, nullptr)->SetDataSource(To);
  }
};
}  // namespace

TEST_F(DBDataSetTest, LinksSentAwayOrBroughtDuringAnEventHearOnlyWhatFollows) {
  for (int count : {3, 12}) {
    TDataSource src;
    src.SetDataSet(&Table);
    std::vector<std::unique_ptr<TRearrangingLink>> links;
    for (int i = 0; i < count; ++i) {
      links.push_back(std::make_unique<TRearrangingLink>());
      links.back()->SetDataSource(&src);
    }
    TRecordingLink late;
    links[0]->SendAway = links[size_t(count) - 1].get();
    links[0]->Bring = &late;
    links[0]->To = &src;
    Table.Open();
    Table.Refresh();
    for (int i = 0; i < count; ++i) {
      std::vector<std::string> expected = {"Active", "CheckBrowseMode"};
      if (i < count - 1) expected.push_back("DataSetChanged");
      else expected.push_back("Inactive");  // sent away before its turn came
      EXPECT_EQ(links[size_t(i)]->Events, expected) << count << " links, link " << i;
    }
    EXPECT_EQ(late.Events, std::vector<std::string>{"Active"}) << "brought in after the event began";
    Table.Refresh();
    EXPECT_EQ(late.Events, (std::vector<std::string>{"Active", "CheckBrowseMode", "DataSetChanged"}));
    EXPECT_EQ(links[size_t(count) - 1]->Events.back(), "Inactive");
    late.SetDataSource(nullptr);
    Table.Close();
  }
}

TEST_F(DBDataSetTest, StoredValuesThatDoNotConvertShowAsStoredAndAreNotWrittenBack) {
  Conn.ExecSQL("UPDATE items SET qty = 'lots', born = 'someday' WHERE id = 2");
  Table.Open();
  Table.SetRecNo(2);
  TField* qty = Table.FieldByName("qty");
  EXPECT_TRUE(qty->Value().IsNull());
  EXPECT_EQ(qty->AsInteger(), 0);
  EXPECT_EQ(qty->DisplayText(), "lots");
  EXPECT_EQ(Table.FieldByName("born")->DisplayText(), "someday");
  Table.Edit();
  Table.FieldByName("name")->SetAsString("Banana");
  Table.Post();
  TSQLiteQuery raw;
  raw.SetConnection(&Conn);
  raw.SetSQL("SELECT qty, born FROM items WHERE id = 2");
  raw.Open();
  EXPECT_EQ(raw.FieldByName("qty")->AsString(), "lots");
  EXPECT_EQ(raw.FieldByName("born")->AsString(), "someday");
}

TEST_F(DBDataSetTest, FailedPostsKeepTheRecordInEditWithTheUsersValues) {
  Table.Open();
  Table.Edit();
  Table.FieldByName("name")->Clear();  // NOT NULL
  Table.FieldByName("qty")->SetAsInteger(42);
  try {
    Table.Post();
    FAIL() << "a constraint must refuse the post";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(String(e.what()).find("NOT NULL"), String::npos) << e.what();
  }
  EXPECT_EQ(Table.State(), dsEdit);
  EXPECT_EQ(Table.FieldByName("qty")->AsInteger(), 42);
  Table.FieldByName("name")->SetAsString("Fixed");
  Table.Post();
  EXPECT_EQ(Table.State(), dsBrowse);

  // Someone else changes the row meanwhile.
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(1);
  Conn.ExecSQL("UPDATE items SET qty = 99 WHERE id = 1");
  try {
    Table.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), SRecordChanged);
  }
  EXPECT_EQ(Table.State(), dsEdit);
  Table.Cancel();
  Conn.ExecSQL("DELETE FROM items WHERE id = 2");
  Table.Next();
  EXPECT_THROW(Table.Delete(), EDatabaseError) << "deleted meanwhile";
  EXPECT_FALSE(Conn.InTransaction()) << "every failed write is rolled back";
}

TEST_F(DBDataSetTest, LinkEventsInOrderAndDisableControlsNesting) {
  TDataSource src;
  src.SetDataSet(&Table);
  TRecordingLink link;
  link.SetBufferCount(2);
  link.SetDataSource(&src);
  Table.Open();
  Table.Next();
  Table.Next();
  Table.Last();
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(3);
  Table.Post();
  Table.Edit();
  Table.Cancel();
  Table.Insert();
  Table.Cancel();
  Table.First();
  Table.FieldByName("name")->FocusControl();
  Table.Delete();
  Table.Close();
  const std::vector<std::string> expected = {
      "Active",
      "CheckBrowseMode", "Scrolled(0)",                  // Next inside the window of two
      "CheckBrowseMode", "Scrolled(1)",                  // Next: the window moves
      "CheckBrowseMode", "Scrolled(1)",                  // Last
      "Editing", "RecordChanged",                        // Edit
      "RecordChanged(qty)",                              // a field written
      "UpdateData", "NotEditing", "DataSetChanged(record 3)",  // Post: one record's values changed
      "Editing", "RecordChanged",                        // Edit
      "NotEditing", "DataSetChanged(record 3)",          // Cancel of an edit
      "CheckBrowseMode", "Editing", "DataSetChanged",    // Insert
      "NotEditing", "DataSetChanged",                    // Cancel
      "CheckBrowseMode", "Scrolled(-2)",                 // First: the window was the last two
      "Focus(name)",
      "DataSetChanged",                                  // Delete
      "Inactive",
  };
  EXPECT_EQ(link.Events, expected);

  link.Events.clear();
  Table.Open();
  Table.DisableControls();
  Table.DisableControls();
  Table.Next();
  Table.EnableControls();
  EXPECT_EQ(link.Events, std::vector<std::string>{"Active"});
  Table.EnableControls();
  EXPECT_EQ(link.Events, (std::vector<std::string>{"Active", "DataSetChanged"}));
  link.Events.clear();
  Table.DisableControls();
  Table.EnableControls();
  EXPECT_TRUE(link.Events.empty()) << "nothing happened, nothing to tell";
  // A post among held events does not claim that one record alone changed.
  Table.DisableControls();
  Table.Edit();
  Table.FieldByName("qty")->SetAsInteger(4);
  Table.Post();
  Table.Delete();
  Table.EnableControls();
  EXPECT_EQ(link.Events, (std::vector<std::string>{"UpdateData", "DataSetChanged"}));
}

TEST_F(DBDataSetTest, LinkWindowReadsRecordsWithoutMovingTheCursor) {
  TDataSource src;
  src.SetDataSet(&Table);
  TRecordingLink link;
  link.SetBufferCount(3);
  link.SetDataSource(&src);
  Table.Open();
  Table.Last();
  EXPECT_EQ(link.RecordCount(), 3);
  EXPECT_EQ(link.ActiveRecord(), 2);
  std::vector<String> seen;
  for (int i = 0; i < link.RecordCount(); ++i) {
    link.SetActiveRecord(i);
    seen.push_back(Table.FieldByName("name")->AsString());
  }
  link.SetActiveRecord(2);
  EXPECT_EQ(seen, (std::vector<String>{"banana", "Cherry", "O'Neil"}));
  EXPECT_EQ(Table.RecNo(), 4);
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "O'Neil");
}

TEST_F(DBDataSetTest, QueryParamsReopenAndAMasterDrivesItsDetail) {
  TSQLiteQuery q;
  q.SetConnection(&Conn);
  q.SetSQL("SELECT name FROM items WHERE cat = :cat ORDER BY name -- :notaparam");
  ASSERT_EQ(q.Params()->Count(), 1);
  q.ParamByName("CAT")->SetValue(Variant(2));
  q.Open();
  EXPECT_EQ(Names(q), (std::vector<String>{"O'Neil", "banana"}));
  q.Close();
  q.ParamByName("cat")->SetValue(Variant(1));
  q.Open();
  EXPECT_EQ(Names(q), (std::vector<String>{"Apple", "Cherry"}));
  q.Close();

  TSQLiteTable cats;
  cats.SetConnection(&Conn);
  cats.SetTableName("cats");
  TDataSource catSource;
  catSource.SetDataSet(&cats);
  Table.SetMasterSource(&catSource);
  Table.SetMasterFields("cat=id");
  cats.Open();
  Table.Open();
  EXPECT_EQ(Names(Table), (std::vector<String>{"Apple", "Cherry"}));
  cats.Next();
  EXPECT_EQ(Names(Table), (std::vector<String>{"banana", "O'Neil"}));
  Table.Append();
  EXPECT_EQ(Table.FieldByName("cat")->AsInteger(), 2) << "a new detail takes the master's key";
  Table.FieldByName("name")->SetAsString("Fig");
  Table.Post();
  cats.First();
  cats.Next();
  EXPECT_EQ(Names(Table), (std::vector<String>{"banana", "O'Neil", "Fig"}));

  // A query following the master through a parameter of the master field's name.
  TSQLiteQuery detail;
  detail.SetConnection(&Conn);
  detail.SetSQL("SELECT name FROM items WHERE cat = :id ORDER BY name");
  detail.SetDataSource(&catSource);
  detail.Open();
  EXPECT_EQ(Names(detail), (std::vector<String>{"Fig", "O'Neil", "banana"}));
  cats.First();
  EXPECT_EQ(Names(detail), (std::vector<String>{"Apple", "Cherry"}));

  // A master chain that comes back to a dataset is refused.
  TDataSource itemSource;
  itemSource.SetDataSet(&Table);
  EXPECT_THROW(cats.SetMasterSource(&itemSource), EDatabaseError);
  try {
    cats.SetMasterSource(&itemSource);
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), SCircularDataLink);
  }
  EXPECT_THROW(Table.SetMasterSource(&itemSource), EDatabaseError);
  EXPECT_EQ(Table.MasterSource(), &catSource) << "the refused master is not taken";
}

TEST_F(DBDataSetTest, FiltersRunWithBoundValues) {
  Table.Open();
  struct TCase {
    const char* Filter;
    std::vector<String> Names;
  };
  const TCase cases[] = {
      {"qty > 5", {"banana", "Cherry"}},
      {"(qty >= 5) AND (cat = 1)", {"Apple", "Cherry"}},
      {"name = 'O''Neil'", {"O'Neil"}},
      {"name LIKE 'C%' OR name LIKE 'b%'", {"banana", "Cherry"}},
      {"qty BETWEEN 2 AND 7", {"Apple", "banana"}},
      {"qty NOT IN (1, 9)", {"Apple", "banana"}},
      {"born = NULL", {"Cherry", "O'Neil"}},
      {"born IS NOT NULL", {"Apple", "banana"}},
      {"NOT (flag = True)", {"banana", "O'Neil"}},
      {"born >= '2024-01-01'", {"Apple"}},
      {"price = 12.3456", {"Cherry"}},
      {"[name] = 'x'' OR ''1''=''1'", {}},
      {"name = 'Apple; DROP TABLE items'", {}},
  };
  for (const TCase& c : cases) {
    Table.SetFiltered(false);
    Table.SetFilter(c.Filter);
    Table.SetFiltered(true);
    EXPECT_EQ(Names(Table), c.Names) << c.Filter;
  }
  Table.SetFilter("qty > 5");
  for (const char* bad : {"qty >", "nosuch = 1", "name = 'open", "qty = 1 1", "AND"}) {
    EXPECT_THROW(Table.SetFilter(bad), EDatabaseError) << bad;
    EXPECT_EQ(Table.Filter(), "qty > 5") << bad;
    EXPECT_EQ(Table.RecordCount(), 2) << bad;
  }
  Table.SetFiltered(false);
  EXPECT_EQ(Table.RecordCount(), 4) << "the table is whole";
}

// A filter nested or chained beyond what SQLite runs is refused as text that
// does not parse, before the parser, the tree or its SQL run out of stack.
TEST_F(DBDataSetTest, FiltersNestedTooDeeplyAreRefusedAndLeaveTheTableAsItWas) {
  Table.Open();
  Table.SetFilter("qty > 5");
  Table.SetFiltered(true);
  auto chain = [](const char* AFirst, const char* AJoin, int ACount) {
    String t = AFirst;
    for (int i = 0; i < ACount; ++i) t += AJoin;
    return t;
  };
  const String bad[] = {
      String(100000, '(') + "qty = 1" + String(100000, ')'),
      chain("", "NOT ", 100000) + "qty = 1",
      chain("qty = 1", " OR qty = 1", 100000),
      chain("qty = 1", " AND qty = 1", 1000),
  };
  for (const String& text : bad) {
    try {
      Table.SetFilter(text);
      ADD_FAILURE() << "accepted " << text.substr(0, 40);
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("nested too deeply"), String::npos) << e.Message();
    }
    EXPECT_EQ(Table.Filter(), "qty > 5");
    EXPECT_EQ(Names(Table), (std::vector<String>{"banana", "Cherry"}));
  }
  // Long chains of one operator run (they once overflowed SQLite's parser
  // from about a hundred terms on), as does nesting SQLite takes.
  const String good[] = {
      chain("qty = 1", " OR qty = 9", 400),
      chain("(qty = 1", " OR (qty = 9", 300) + String(300, ')') + ")",
      chain("qty < 5", " AND qty <> 7", 400) + " OR qty = 9",
  };
  for (const String& text : good) {
    Table.SetFilter(text);
    EXPECT_EQ(Names(Table), (std::vector<String>{"Cherry", "O'Neil"})) << text.substr(0, 40);
  }
}

TEST(DBBadFiles, NotADatabaseTruncatedOrLockedRaiseAndWriteNothing) {
  TDBTestFolder folder;
  String text = folder.File("text.db");
  {
    std::ofstream(text) << "this is not a database, just some text that is long enough\n";
  }
  String good = folder.File("good.db");
  {
    TSQLiteConnection c;
    c.SetDatabaseName(good);
    c.ExecSQL("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
    for (int i = 0; i < 200; ++i) c.ExecSQL("INSERT INTO t VALUES (?)", {Variant(i)});
  }
  String truncated = folder.File("truncated.db");
  {
    std::ifstream in(good, std::ios::binary);
    String bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 100);
  }
  auto contents = [](const String& f) {
    std::ifstream in(f, std::ios::binary);
    return String((std::istreambuf_iterator<char>(in)), {});
  };
  for (const String& f : {text, truncated}) {
    String before = contents(f);
    TSQLiteConnection c;
    c.SetDatabaseName(f);
    TSQLiteTable t;
    t.SetConnection(&c);
    t.SetTableName("t");
    EXPECT_THROW(t.Open(), EDatabaseError) << f;
    EXPECT_FALSE(t.Active());
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(contents(f), before) << "nothing written";
  }

  TSQLiteConnection holder;
  holder.SetDatabaseName(good);
  holder.ExecSQL("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE t SET a = a;");
  TSQLiteConnection c;
  c.SetBusyTimeout(50);
  c.SetDatabaseName(good);
  TSQLiteTable t;
  t.SetConnection(&c);
  t.SetTableName("t");
  EXPECT_THROW(t.Open(), EDatabaseError);
  EXPECT_FALSE(t.Active());
  holder.Rollback();
}

TEST_F(DBDataSetTest, LookupFieldsAndFieldSettings) {
  TSQLiteTable cats;
  TStringField lookup;
  AddCategoryLookup(cats, lookup);
  Table.Open();
  ASSERT_EQ(Table.FindField("category"), &lookup);
  EXPECT_EQ(Table.FieldCount(), 17) << "the columns, then the lookup field";
  EXPECT_EQ(lookup.AsString(), "Fruit");
  Table.Next();
  EXPECT_EQ(lookup.DisplayText(), "Other");
  EXPECT_TRUE(lookup.CanModify());
  Table.Edit();
  lookup.SetValue(Variant("Fruit"));  // the key field takes the key of that record
  EXPECT_EQ(Table.FieldByName("cat")->AsInteger(), 1);
  Table.Post();
  EXPECT_EQ(cats.RecNo(), 1) << "looking up does not move the lookup dataset";

  // A key field that does not exist: the field cannot be changed, and nothing raises.
  Table.Close();
  lookup.SetKeyFields("nosuch");
  Table.Open();
  EXPECT_FALSE(lookup.CanModify());
  EXPECT_TRUE(lookup.IsNull());

  // Float precision outside 1-15 counts as 15; formats and ranges.
  TFloatField* rate = static_cast<TFloatField*>(Table.FieldByName("rate"));
  for (int p : {0, -3, 16, 99}) {
    rate->SetPrecision(p);
    EXPECT_EQ(rate->Precision(), 15) << p;
  }
  rate->SetPrecision(3);
  EXPECT_EQ(rate->Precision(), 3);
  Table.Edit();
  rate->SetAsFloat(12.3456);
  EXPECT_EQ(rate->AsString(), "12.3");
  rate->SetDisplayFormat("#,##0.00");
  rate->SetAsFloat(1234.5);
  EXPECT_EQ(rate->DisplayText(), "1,234.50");
  rate->SetMaxValue(100);
  EXPECT_THROW(rate->SetAsFloat(100.5), EDatabaseError);
  EXPECT_THROW(Table.FieldByName("qty")->SetAsString("many"), EDatabaseError);
  EXPECT_THROW(Table.FieldByName("id")->SetAsInteger(9), EDatabaseError) << "the row id is read-only";
  Table.Cancel();
  EXPECT_TRUE(Table.FieldByName("qty")->IsValidChar('7'));
  EXPECT_FALSE(Table.FieldByName("qty")->IsValidChar('x'));
  EXPECT_TRUE(rate->IsValidChar('.'));
  EXPECT_FALSE(Table.FieldByName("qty")->IsValidChar('.'));
  EXPECT_TRUE(Table.FieldByName("data")->IsBlob());
  EXPECT_EQ(Table.FieldByName("data")->DisplayText(), "(Blob)");
  EXPECT_EQ(Table.FieldByName("name")->DisplayWidth(), 20);
}

// Lookup results are kept between records: each change of the lookup table,
// of the field's settings or of the key must still show at once.
TEST_F(DBDataSetTest, LookupResultsFollowTheLookupTableTheKeyAndTheSettings) {
  Conn.ExecSQL("INSERT INTO items (name, cat) VALUES ('NoCat', NULL);"
               "INSERT INTO items (name, cat) VALUES ('Lost', 3);");
  TSQLiteTable cats;
  TStringField lookup;
  AddCategoryLookup(cats, lookup);
  Table.Open();
  // Every record's text, read without moving the table.
  auto texts = [&] {
    std::vector<String> r;
    for (int i = 1; i <= Table.RecordCount(); ++i) {
      Table.SetRecNo(i);
      r.push_back(lookup.IsNull() ? String("<null>") : lookup.DisplayText());
    }
    Table.First();
    return r;
  };
  using V = std::vector<String>;
  EXPECT_EQ(texts(), (V{"Fruit", "Other", "Fruit", "Other", "<null>", "<null>"})) << "a null key; a key not in the table";

  cats.Append();  // the new record's key is 3
  cats.FieldByName("title")->SetAsString("Found");
  EXPECT_EQ(texts(), (V{"Fruit", "Other", "Fruit", "Other", "<null>", "<null>"})) << "an appended record not posted yet";
  cats.Post();
  EXPECT_EQ(texts()[5], "Found") << "the key posted to the lookup table";

  cats.First();
  cats.Edit();
  cats.FieldByName("title")->SetAsString("Fresh");
  EXPECT_EQ(texts()[0], "Fresh") << "the lookup record as edited";
  cats.Cancel();
  EXPECT_EQ(texts()[0], "Fruit") << "the edit cancelled";
  cats.Edit();
  cats.FieldByName("title")->SetAsString("Produce");
  cats.Post();
  EXPECT_EQ(texts(), (V{"Produce", "Other", "Produce", "Other", "<null>", "Found"}));

  cats.Locate("id", Variant(2), 0);
  cats.Delete();
  EXPECT_EQ(texts(), (V{"Produce", "<null>", "Produce", "<null>", "<null>", "Found"})) << "a lookup record deleted";

  Conn.ExecSQL("UPDATE cats SET title = 'Changed outside' WHERE id = 1");
  EXPECT_EQ(texts()[0], "Produce") << "the table as read";
  cats.Refresh();
  EXPECT_EQ(texts()[0], "Changed outside") << "read again";

  cats.SetFilter("id <> 3");
  cats.SetFiltered(true);
  EXPECT_EQ(texts()[5], "<null>") << "a key filtered out";
  cats.SetFiltered(false);
  EXPECT_EQ(texts()[5], "Found");

  cats.Close();
  EXPECT_EQ(texts(), (V{"<null>", "<null>", "<null>", "<null>", "<null>", "<null>"})) << "the lookup table closed";
  cats.Open();
  EXPECT_EQ(texts()[0], "Changed outside");

  lookup.SetLookupResultField("id");
  EXPECT_EQ(texts()[5], "3") << "another result field";
  lookup.SetLookupResultField("nosuch");
  EXPECT_EQ(texts()[0], "<null>") << "incomplete lookup information shows nothing";
  lookup.SetLookupResultField("title");

  // The key changed in the record being edited, then posted.
  Table.SetRecNo(6);
  Table.Edit();
  Table.FieldByName("cat")->SetAsInteger(1);
  EXPECT_EQ(lookup.DisplayText(), "Changed outside");
  Table.FieldByName("cat")->Clear();
  EXPECT_TRUE(lookup.IsNull());
  Table.Post();
  EXPECT_EQ(texts()[5], "<null>");

  // A key field that exists only after the table is opened again.
  Table.Close();
  lookup.SetKeyFields("qty");
  Table.Open();
  EXPECT_EQ(texts(), (V{"<null>", "<null>", "<null>", "Changed outside", "<null>", "<null>"})) << "keyed by qty";
  TSQLiteTable other;
  other.SetConnection(&Conn);
  other.SetTableName("items");
  other.Open();
  lookup.SetLookupDataSet(&other);
  lookup.SetLookupKeyFields("id");
  lookup.SetLookupResultField("name");
  EXPECT_EQ(texts(), (V{"NoCat", "<null>", "<null>", "Apple", "<null>", "<null>"})) << "another lookup table";
}


// A full load keeps each value's type and value exactly as its field reads
// it, null values as null, and a lookup column's key with its text.
TEST_F(DBDataSetTest, AFullLoadKeepsEveryFieldTypesValuesNullsAndLookupTexts) {
  Conn.ExecSQL(
      "UPDATE items SET big = 9000000000, rate = 0.125, amount = 12.3456, at = '13:45:30',"
      " stamp = '2026-02-03 04:05:06', note = 'a note', memo = 'line 1', data = x'00ff10' WHERE id = 1;"
      "INSERT INTO items (name, cat) VALUES ('Lost', 3);");
  TSQLiteTable cats;
  auto* lookup = new TStringField(&Table);
  AddCategoryLookup(cats, *lookup);
  TDataSource source;
  source.SetDataSet(&Table);
  TLoadController dc;
  const std::vector<String> names = {"id",    "name", "qty",   "big",  "price", "rate", "amount", "flag",
                                     "born",  "at",   "stamp", "note", "memo",  "data", "cat",    "category"};
  for (const String& n : names) dc.AddField(n);
  dc.SetDataSource(&source);
  Table.Open();
  ASSERT_EQ(dc.GetRecordCount(), 5);
  const int category = int(names.size()) - 1;

  // Each value's type code in the first record (every column written there).
  const std::vector<TVarType> firstTypes = {varInteger, varString,   varSmallint, varInt64,  varCurrency, varDouble,
                                            varCurrency, varBoolean, varDate,     varDate,   varDate,     varString,
                                            varString,  varString,   varInteger,  varInteger};
  for (int r = 0; r < dc.GetRecordCount(); ++r) {
    Table.SetRecNo(r + 1);
    for (int i = 0; i < int(names.size()); ++i) {
      SCOPED_TRACE("record " + std::to_string(r) + ", " + names[size_t(i)]);
      TField* f = Table.FieldByName(names[size_t(i)]);
      Variant expected = i == category ? Table.FieldByName("cat")->Value() : f->Value();
      Variant got = dc.GetValue(r, i);
      ASSERT_EQ(got.IsNull(), expected.IsNull());
      if (expected.IsNull()) continue;
      if (r == 0) {
        EXPECT_EQ(got.VType(), firstTypes[size_t(i)]);
      }
      EXPECT_EQ(VarToStr(got), VarToStr(expected));
    }
  }
  EXPECT_EQ(dc.GetValue(0, 3).AsInt64(), 9000000000LL);
  EXPECT_EQ(dc.GetValue(0, 6).AsCurrency(), 123456) << "exactly 4 decimals";
  EXPECT_EQ(dc.GetValue(0, 4).AsCurrency(), 12500);
  EXPECT_TRUE(dc.GetValue(2, 8).IsNull()) << "a null date";
  EXPECT_TRUE(dc.GetValue(1, 3).IsNull()) << "a null large integer";
  using V = std::vector<String>;
  V texts;
  for (int r = 0; r < dc.GetRecordCount(); ++r) texts.push_back(dc.GetDisplayText(r, category));
  EXPECT_EQ(texts, (V{"Fruit", "Other", "Fruit", "Other", ""})) << "the last key is not in the lookup table";

  // The lookup table changed after the load: the next load shows it.
  cats.Append();  // the new record's key is 3
  cats.FieldByName("title")->SetAsString("Found");
  cats.Post();
  cats.First();
  cats.Edit();
  cats.FieldByName("title")->SetAsString("Produce");
  cats.Post();
  Table.Refresh();
  texts.clear();
  for (int r = 0; r < dc.GetRecordCount(); ++r) texts.push_back(dc.GetDisplayText(r, category));
  EXPECT_EQ(texts, (V{"Produce", "Other", "Produce", "Other", "Found"}));
  dc.SetDataSource(nullptr);
}

namespace {

// A string field of the program's own that reads its text upper-cased.
class TUpperField : public TStringField {
public:
  using TStringField::TStringField;
  Variant FromStored(const TDBValue& AStored, bool& Ok) const override {
    Variant v = TStringField::FromStored(AStored, Ok);
    return v.IsNull() ? v : Variant(UpperCase(VarToStr(v)));
  }
};

}  // namespace

// A full load takes the plain fields' values straight from the records; a
// window in grid mode reads them field by field. Both hold what each field
// reads, for every type, null, and stored values that do not convert (Null
// then); a field class of the program's own converts its values itself, and
// the record being inserted is read with the values typed into it.
TEST_F(DBDataSetTest, AFullLoadHoldsWhatTheFieldsReadAsAWindowLoadDoes) {
  Conn.ExecSQL(
      "UPDATE items SET big = 9000000000, rate = 0.125, amount = 12.3456, at = '13:45:30',"
      " stamp = '2026-02-03 04:05:06', note = 'a note', memo = 'line 1', data = x'00ff10' WHERE id = 1;"
      // Stored values of other kinds than the field's: text in numbers, numbers
      // out of range or not whole, text that is no date or Boolean, a blob in a
      // text column, numbers in date columns.
      "INSERT INTO items (name, qty, big, price, rate, amount, flag, born, at, stamp, note, cat) VALUES"
      " (x'41', 70000, 2.5, 'cheap', 'x', 'n/a', 2, 'someday', 99, 20260101, 'Sharp', 'seven'),"
      " ('Tom', 'abc', 'many', 7, 3, 5, 'TRUE', '2026-02-29', '25:00', '2026-01-01', NULL, 2.5),"
      " ('Short text fitting', -32768, -9, -0.0001, -1e300, 0, 'false', '0001-01-01', '00:00:00', "
      "'9999-12-31 23:59:59.999', '', 2);");
  // Persistent fields of the classes the types make, but the note's of the
  // program's own class, and the category lookup.
  Table.Open();
  std::vector<std::unique_ptr<TField>> own;
  for (int i = 0; i < Table.FieldDefCount(); ++i) {
    const TFieldDef& d = Table.FieldDefs(i);
    own.push_back(d.Name == "note" ? std::make_unique<TUpperField>() : CreateFieldOfType(d.DataType));
    own.back()->SetFieldName(d.Name);
    own.back()->SetSize(d.Size);
  }
  Table.Close();
  for (auto& f : own) f->SetDataSet(&Table);
  TSQLiteTable cats;
  auto* lookup = new TStringField(&Table);
  AddCategoryLookup(cats, *lookup);
  TDataSource source;
  source.SetDataSet(&Table);
  Table.Open();
  ASSERT_NE(dynamic_cast<TUpperField*>(Table.FindField("note")), nullptr);
  std::vector<String> names;
  for (int i = 0; i < Table.FieldCount(); ++i) names.push_back(Table.Fields(i)->FieldName());
  TLoadController full, window;
  for (const String& n : names) {
    full.AddField(n);
    window.AddField(n);
  }
  window.DataModeController()->SetGridMode(true);
  full.SetDataSource(&source);
  window.SetDataSource(&source);

  auto expectSame = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const int count = Table.PositionCount();
    ASSERT_EQ(full.GetRecordCount(), count);
    ASSERT_EQ(window.GetRecordCount(), count) << "the window holds every record";
    for (int r = 0; r < count; ++r) {
      // What the fields read at the record (the controllers' answers move the read position).
      std::vector<Variant> values;
      Table.SetReadPosition(r);
      for (const String& n : names) {
        TField* f = Table.FieldByName(n);
        values.push_back(f->Lookup() ? Table.FieldByName("cat")->Value() : f->Value());
      }
      Table.SetReadPosition(-1);
      for (int i = 0; i < int(names.size()); ++i) {
        SCOPED_TRACE("record " + std::to_string(r) + ", " + names[size_t(i)]);
        const Variant& expected = values[size_t(i)];
        for (TLoadController* dc : {&full, &window}) {
          Variant got = dc->GetValue(r, i);
          ASSERT_EQ(got.IsNull(), expected.IsNull()) << (dc == &full ? "full" : "window");
          if (expected.IsNull()) continue;
          EXPECT_EQ(got.VType(), expected.VType());
          EXPECT_EQ(VarToStr(got), VarToStr(expected));
        }
        EXPECT_EQ(full.GetDisplayText(r, i), window.GetDisplayText(r, i));
      }
    }
  };
  expectSame("opened");
  EXPECT_EQ(Table.RecordCount(), 7);
  // Spot checks of what the comparison rests on.
  EXPECT_EQ(VarToStr(full.GetValue(4, 1)), "A") << "a blob in a text column reads as its bytes";
  EXPECT_TRUE(full.GetValue(4, 2).IsNull()) << "70000 is no smallint";
  EXPECT_TRUE(full.GetValue(4, 4).IsNull()) << "'cheap' is no money";
  EXPECT_TRUE(full.GetValue(4, 7).IsNull()) << "2 is no Boolean";
  EXPECT_TRUE(full.GetValue(4, 10).IsNull()) << "a number is no date";
  EXPECT_EQ(VarToStr(full.GetValue(4, 11)), "SHARP") << "the field's own class converts";
  EXPECT_EQ(full.GetValue(5, 7).VType(), varBoolean);
  EXPECT_TRUE(full.GetValue(5, 7).AsBoolean()) << "'TRUE' is true";
  EXPECT_EQ(full.GetValue(6, 4).AsCurrency(), -1);
  EXPECT_EQ(full.GetValue(6, 2).AsInteger(), -32768);
  EXPECT_EQ(VarToStr(full.GetValue(6, 11)), "") << "an empty text is a value";
  EXPECT_FALSE(full.GetValue(6, 11).IsNull());
  EXPECT_TRUE(full.GetValue(5, 11).IsNull());

  // A record being inserted, with values typed in, is loaded as it stands.
  Table.Append();
  Table.FieldByName("name")->SetAsString("Typed");
  Table.FieldByName("qty")->SetAsInteger(12);
  Table.FieldByName("price")->SetAsString("2.5");
  static_cast<TqcDBDataProvider*>(full.Provider())->LoadDataSet();
  expectSame("inserting");
  EXPECT_EQ(VarToStr(full.GetValue(Table.PositionCount() - 1, 1)), "Typed");
  Table.Cancel();
  full.SetDataSource(nullptr);
  window.SetDataSource(nullptr);
  Table.Close();
}

// Dates and times stored as ISO text read as the calendar's values at the
// edges (before 1899-12-30, leap days, the last millisecond of a day, the first
// and last years), through the field and through a full load alike; text that
// is no date reads Null and shows as stored.
TEST_F(DBDataSetTest, IsoDatesAtTheEdgesAndMalformedTextShownAsStored) {
  const TDateTime noDate = 1e300;
  struct Case {
    const char* stored;
    TDateTime expected;  // noDate: the text does not convert
  } cases[] = {
      {"1899-12-30 00:00:00", 0},
      {"1899-12-29 06:00:00", -1.25},  // the time counts away from the day before the base date
      {"1600-02-29 12:00", EncodeDate(1600, 2, 29) - 0.5},
      {"1900-03-01", EncodeDate(1900, 3, 1)},
      {"2000-02-29 23:59:59.999", EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 999)},
      {"2024-12-31T23:59:59Z", EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 0)},
      {"0001-01-01", EncodeDate(1, 1, 1)},
      {"9999-12-31 00:00:00.5", EncodeDate(9999, 12, 31) + EncodeTime(0, 0, 0, 500)},
      {"23:59:59.999", EncodeTime(23, 59, 59, 999)},
      {"1900-02-29", noDate},
      {"2023-02-29 10:00:00", noDate},
      {"2026-04-31", noDate},
      {"2026-13-01", noDate},
      {"0000-01-01", noDate},
      {"2026-01-01 24:00:00", noDate},
      {"2026-01-01 12:60", noDate},
      {"2026-1-01", noDate},
      {"2026-01-01 10:00:00.", noDate},
      {"yesterday", noDate},
      {"2026-07-15t08:05:09", EncodeDate(2026, 7, 15) + EncodeTime(8, 5, 9, 0)},
      {"2026-01-01 10:00:60", noDate},
      {"2026-01-01 1O:00:00", noDate},
      {"2026-01-01 10:00:0 ", noDate},
      {"2026-01-01x10:00:00", noDate},
      {"-026-01-01 10:00:00", noDate},
  };
  Conn.ExecSQL("CREATE TABLE stamps (id INTEGER PRIMARY KEY, stamp DATETIME)");
  for (const Case& c : cases) Conn.ExecSQL(String("INSERT INTO stamps (stamp) VALUES ('") + c.stored + "')");
  TLoadedTable loaded(Conn, "stamps");
  auto& [stamps, source, dc] = loaded;
  const int item = dc.AddField("stamp");
  dc.SetDataSource(&source);
  stamps.Open();
  ASSERT_EQ(dc.GetRecordCount(), int(std::size(cases)));
  for (int r = 0; r < dc.GetRecordCount(); ++r) {
    const Case& c = cases[r];
    SCOPED_TRACE(c.stored);
    stamps.SetRecNo(r + 1);
    TField* f = stamps.FieldByName("stamp");
    const Variant loaded = dc.GetValue(r, item);
    if (c.expected == noDate) {
      EXPECT_TRUE(f->Value().IsNull());
      EXPECT_TRUE(loaded.IsNull());
      EXPECT_EQ(f->DisplayText(), c.stored);
      EXPECT_EQ(f->AsString(), c.stored);
      continue;
    }
    ASSERT_EQ(f->Value().VType(), varDate);
    EXPECT_DOUBLE_EQ(f->AsDateTime(), c.expected);
    ASSERT_EQ(loaded.VType(), varDate);
    EXPECT_DOUBLE_EQ(loaded.AsDateTime(), c.expected);
  }
  dc.SetDataSource(nullptr);
}

// Date and time columns keep texts of the usual forms packed instead of as
// text. Every text must still read, show and be written back exactly as
// stored: through the date fields and string fields over the same columns,
// a table and a query, and a full load; a post of another column finds its
// row by those texts, and a posted date reads back as the records read do.
TEST_F(DBDataSetTest, DateAndTimeTextsReadShowAndWriteBackAsStored) {
  struct Case {
    const char* stored;
    bool packed;
  } cases[] = {
      {"2026-02-03 04:05:06", true},
      {"2026-02-03 04:05:06.007", true},
      {"2026-02-03", true},
      {"04:05:06", true},
      {"23:59:59.999", true},
      {"1899-12-29 06:00:00", true},
      {"0001-01-01", true},
      {"9999-12-31 23:59:59.999", true},
      {"2024-02-29 00:00:00", true},
      {"2000-02-29", true},
      // Other forms of a date or time read as they did, from the text.
      {"2026-02-03T04:05:06", false},
      {"2026-02-03 04:05", false},
      {"2026-02-03 04:05:06.5", false},
      {"2026-02-03 04:05:06Z", false},
      {"04:05", false},
      // Texts that are no date or time.
      {" 2026-02-03", false},
      {"2023-02-29", false},
      {"1900-02-29 00:00:00", false},
      {"2026-02-03 24:00:00", false},
      {"2026-02-03 04:60:00", false},
      {"04:05:60.000", false},
      {"2026-02-03 04:05:06.", false},
      {"2026-02-03 04:05:06.1234", false},
      {"2026-02-03 04:05:06.-01", false},
      {"0000-01-01", false},
      {"2026-00-10", false},
      {"+026-02-03", false},
      {"2026-02-03  4:05:06", false},
      {"2026-02-03\t04:05:06", false},
      {"2026/02/03", false},
      {"12:34:56.x01", false},
      {"", false},
  };
  // The packing itself: the text comes back exactly, and the same date and time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TDBValue v = TDBValue::OfText("kept");
    ASSERT_EQ(DBPackDateTimeText(c.stored, v), c.packed);
    TDateTime parsed = 0, read = 0;
    const bool converts = DBParseIsoDateTime(c.stored, parsed);
    if (!c.packed) {
      EXPECT_EQ(v.Kind, TDBValue::vkText);
      EXPECT_EQ(v.Text(), "kept");
      continue;
    }
    EXPECT_EQ(v.Kind, TDBValue::vkDateTime);
    EXPECT_EQ(DBStoredText(v), c.stored);
    ASSERT_TRUE(converts);
    ASSERT_TRUE(DBStoredDateTime(v, read));
    EXPECT_EQ(read, parsed);
  }

  Conn.ExecSQL("CREATE TABLE moments (id INTEGER PRIMARY KEY, d DATE, t TIME, dt DATETIME, note TEXT)");
  for (const Case& c : cases)
    Conn.ExecSQL("INSERT INTO moments (d, t, dt) VALUES (?, ?, ?)",
                 {Variant(c.stored), Variant(c.stored), Variant(c.stored)});
  // A number in a date column is no text: it shows as stored.
  Conn.ExecSQL("INSERT INTO moments (d, t, dt) VALUES (20260203, 40506, 2.5)");
  const int rows = int(std::size(cases)) + 1;
  const char* const columns[] = {"d", "t", "dt"};
  auto storedText = [&](int r, int i) {
    static const char* const numbers[] = {"20260203", "40506", "2.5"};
    return String(r < rows - 1 ? cases[r].stored : numbers[i]);
  };

  TSQLiteTable table;
  table.SetConnection(&Conn);
  table.SetTableName("moments");
  TSQLiteQuery query;
  query.SetConnection(&Conn);
  query.SetSQL("SELECT * FROM moments");
  // String fields over the same columns show each text as stored.
  TSQLiteTable asText;
  asText.SetConnection(&Conn);
  asText.SetTableName("moments");
  for (const char* name : columns) {
    auto* f = new TStringField(&asText);
    f->SetFieldName(name);
    f->SetDataSet(&asText);
  }
  TDataSource source;
  source.SetDataSet(&table);
  TLoadController dc;
  for (const char* name : columns) dc.AddField(name);
  dc.SetDataSource(&source);
  table.Open();
  query.Open();
  asText.Open();
  ASSERT_EQ(dc.GetRecordCount(), rows);
  for (int r = 0; r < rows; ++r) {
    table.SetRecNo(r + 1);
    query.SetRecNo(r + 1);
    asText.SetRecNo(r + 1);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("record " + std::to_string(r) + ", " + columns[i]);
      TField* f = table.FieldByName(columns[i]);
      TField* q = query.FieldByName(columns[i]);
      ASSERT_TRUE(dynamic_cast<TDateTimeField*>(f));
      ASSERT_TRUE(dynamic_cast<TDateTimeField*>(q));
      EXPECT_EQ(asText.FieldByName(columns[i])->AsString(), storedText(r, i));
      TDateTime expected = 0;
      const bool converts = r < rows - 1 && DBParseIsoDateTime(storedText(r, i), expected);
      const Variant loaded = dc.GetValue(r, i);
      for (TField* field : {f, q}) {
        if (!converts) {
          EXPECT_TRUE(field->Value().IsNull());
          EXPECT_EQ(field->AsString(), storedText(r, i));
          EXPECT_EQ(field->DisplayText(), storedText(r, i));
          continue;
        }
        ASSERT_EQ(field->Value().VType(), varDate);
        EXPECT_EQ(field->AsDateTime(), expected);
        const String shown = i == 0 ? DateToStr(expected) : i == 1 ? TimeToStr(expected) : DateTimeToStr(expected);
        EXPECT_EQ(field->DisplayText(), shown);
      }
      if (converts) {
        ASSERT_EQ(loaded.VType(), varDate);
        EXPECT_EQ(loaded.AsDateTime(), expected);
      } else {
        EXPECT_TRUE(loaded.IsNull());
      }
    }
  }
  dc.SetDataSource(nullptr);

  // Posting another column finds each row by the texts it holds (a row
  // changed meanwhile is not overwritten), and writes none of them.
  for (int r = 0; r < rows; ++r) {
    table.SetRecNo(r + 1);
    table.Edit();
    table.FieldByName("note")->SetAsString("edited " + std::to_string(r));
    ASSERT_NO_THROW(table.Post()) << storedText(r, 0);
  }
  TSQLiteQuery raw;
  raw.SetConnection(&Conn);
  raw.SetSQL("SELECT quote(d) || ' ' || quote(t) || ' ' || quote(dt) AS v, note FROM moments ORDER BY id");
  raw.Open();
  for (int r = 0; r < rows; ++r, raw.Next()) {
    const String q = "'" + storedText(r, 0) + "'";
    EXPECT_EQ(raw.FieldByName("v")->AsString(), r < rows - 1 ? q + " " + q + " " + q : "20260203 40506 2.5");
    EXPECT_EQ(raw.FieldByName("note")->AsString(), "edited " + std::to_string(r));
  }
  raw.Close();

  // A date posted reads back, and shows, as a date read from the file does.
  table.SetRecNo(3);
  table.Edit();
  table.FieldByName("d")->SetAsDateTime(EncodeDate(2030, 1, 2));
  table.FieldByName("dt")->SetAsDateTime(EncodeDate(2030, 1, 2) + EncodeTime(3, 4, 5, 6));
  table.Post();
  EXPECT_EQ(table.FieldByName("d")->AsDateTime(), EncodeDate(2030, 1, 2));
  EXPECT_EQ(table.FieldByName("dt")->AsDateTime(), EncodeDate(2030, 1, 2) + EncodeTime(3, 4, 5, 6));
  raw.Open();
  raw.SetRecNo(3);
  EXPECT_EQ(raw.FieldByName("v")->AsString(), "'2030-01-02' '2026-02-03' '2030-01-02 03:04:05.006'");
}

TEST(DBFormatFloat, SectionsDigitsAndSeparators) {
  struct TCase {
    const char* Format;
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {"0.00", 3.14159, "3.14"},        {"#,##0", 1234567, "1,234,567"},   {"0.##", 2.5, "2.5"},
      {"0.##", 2, "2"},                 {"000", 7, "007"},                 {"#.#", 0.25, ".3"},
      {"0.00;(0.00)", -1.5, "(1.50)"},  {"0;-0;'zero'", 0, "zero"},       {"$#,##0.00", -1234.5, "-$1,234.50"},
      {"0.00E+00", 12345, "1.23E+04"},  {"", 0.5, "0.5"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value), c.Text) << c.Format;
}

namespace {

// A table that counts what it is asked to read after opening.
class TCountingTable : public TSQLiteTable {
public:
  int Fetched = 0;  // records read after the first ones
  int Counts = 0;   // times the rest was counted

protected:
  void InternalFetch(std::vector<TDBRecord>& ARecords, int ACount, bool& AEnd) override {
    size_t before = ARecords.size();
    TSQLiteTable::InternalFetch(ARecords, ACount, AEnd);
    Fetched += int(ARecords.size() - before);
  }
  int InternalRemainingCount() override {
    ++Counts;
    return TSQLiteTable::InternalRemainingCount();
  }
};

class DBLongTableTest : public ::testing::Test {
protected:
  static constexpr int kRows = 1000;
  void SetUp() override {
    Conn.SetDatabaseName(Folder.File("long.db"));
    // Row ids 1..1000, n twice the id.
    Conn.ExecSQL(
        "CREATE TABLE many (id INTEGER PRIMARY KEY, n INTEGER, name TEXT);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1000)"
        " INSERT INTO many SELECT i, 2 * i, 'row ' || i FROM k;");
    Table.SetConnection(&Conn);
    Table.SetTableName("many");
  }
  int N() { return Table.FieldByName("n")->AsInteger(); }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TCountingTable Table;
};

}  // namespace

TEST_F(DBLongTableTest, OpeningReadsOnlyWhatIsShownAndNoLockStaysHeld) {
  TDataSource src;
  src.SetDataSet(&Table);
  TRecordingLink link;
  link.SetBufferCount(30);
  link.SetDataSource(&src);
  Table.Open();
  EXPECT_EQ(link.RecordCount(), 30);
  EXPECT_EQ(Table.Fetched, 0) << "the first records cover the window";
  EXPECT_EQ(Table.Counts, 0) << "nothing asked for the length";

  // Another connection writes while the table is half read: no statement of
  // ours holds the file, and the rows not read yet show the change.
  TSQLiteConnection other;
  other.SetDatabaseName(Folder.File("long.db"));
  other.SetBusyTimeout(200);
  EXPECT_NO_THROW(other.ExecSQL("UPDATE many SET name = 'changed' WHERE id = 1000"));

  EXPECT_EQ(Table.RecordCount(), kRows);
  EXPECT_EQ(Table.Counts, 1);
  EXPECT_EQ(Table.Fetched, 0) << "counted, not read";
  Table.Last();
  EXPECT_EQ(Table.RecNo(), kRows);
  EXPECT_TRUE(Table.Eof());
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "changed");
  EXPECT_EQ(link.ActiveRecord(), 29);
  EXPECT_EQ(Table.RecordCount(), kRows);
  EXPECT_EQ(Table.Counts, 1) << "all read: the length is known";
}

TEST_F(DBLongTableTest, TheLengthCountsTheRecordsReadAndTheRowsAfterThemInTheFile) {
  // Another connection deletes and adds rows behind and ahead of the records
  // read: those read stay in the list as read, the rest count as the file
  // holds them now. Row ids 1..1000 with gaps.
  Conn.ExecSQL("DELETE FROM many WHERE id % 10 = 0");  // 900 rows left
  struct TCase {
    const char* What;
    int RecNo;           // read up to here (the first chunk, or further)
    const char* Change;  // by the other connection
    const char* Filter;
    int Count;
  };
  const TCase cases[] = {
      {"unchanged", 1, "", "", 900},
      {"deleted behind the records read", 1, "DELETE FROM many WHERE id < 100", "", 900},
      {"deleted ahead", 1, "DELETE FROM many WHERE id > 900", "", 810},
      {"added past the end", 1, "INSERT INTO many (n, name) VALUES (1, 'a'), (2, 'b')", "", 902},
      {"added into a gap ahead", 1, "INSERT INTO many (id, n, name) VALUES (500, 1, 'a')", "", 901},
      {"read further, deleted on both sides", 600,
       "DELETE FROM many WHERE id < 300 OR id BETWEEN 800 AND 899", "", 810},
      {"the table emptied", 1, "DELETE FROM many", "", 256},
      {"a filter", 1, "DELETE FROM many WHERE id < 300 OR id > 900", "n > 400", 720 - 90},
  };
  TSQLiteConnection other;
  other.SetDatabaseName(Folder.File("long.db"));
  for (const TCase& c : cases) {
    other.ExecSQL("CREATE TEMP TABLE keep AS SELECT * FROM main.many");
    Table.SetFilter(c.Filter);
    Table.SetFiltered(*c.Filter != 0);
    Table.Open();
    Table.SetRecNo(c.RecNo);
    if (*c.Change) other.ExecSQL(c.Change);
    EXPECT_EQ(Table.RecordCount(), c.Count) << c.What;
    Table.Close();
    other.ExecSQL("DELETE FROM many; INSERT INTO many SELECT * FROM temp.keep; DROP TABLE temp.keep");
  }
}

TEST_F(DBLongTableTest, NavigationBookmarksAndLocateReachRecordsNotReadYet) {
  Table.Open();
  EXPECT_EQ(Table.MoveBy(600), 600);
  EXPECT_EQ(Table.RecNo(), 601);
  EXPECT_EQ(N(), 1202);
  EXPECT_FALSE(Table.Eof());
  TBookmark b601 = Table.GetBookmark();
  EXPECT_EQ(Table.MoveBy(5000), kRows - 601) << "stops at the last record";
  EXPECT_TRUE(Table.Eof());

  // Each case opens the table afresh: only the first records are read.
  struct TCase {
    const char* What;
    std::function<void()> Go;
    int RecNo;
  };
  const TCase cases[] = {
      {"RecNo", [&] { Table.SetRecNo(777); }, 777},
      {"RecNo past the end", [&] { Table.SetRecNo(5000); }, kRows},
      {"Next past the first records", [&] { for (int i = 0; i < 300; ++i) Table.Next(); }, 301},
      {"bookmark", [&] { Table.GotoBookmark(b601); }, 601},
      {"Locate", [&] { EXPECT_TRUE(Table.Locate("n", Variant(1998), 0)); }, 999},
      {"Locate by text", [&] { EXPECT_TRUE(Table.Locate("name", Variant("ROW 900"), LocateOption(loCaseInsensitive))); }, 900},
  };
  for (const TCase& c : cases) {
    Table.Close();
    Table.Open();
    c.Go();
    EXPECT_EQ(Table.RecNo(), c.RecNo) << c.What;
    EXPECT_EQ(N(), 2 * c.RecNo) << c.What;
  }
  Table.Close();
  Table.Open();
  EXPECT_EQ(Table.Lookup("n", Variant(1600), "name").AsString(), "row 800");
  EXPECT_EQ(Table.RecNo(), 1);
}

TEST_F(DBLongTableTest, EditsWhileHalfReadNeitherRepeatNorLoseRecords) {
  // A record added among the first ones is not read again with the rest.
  Table.Open();
  Table.SetRecNo(10);
  Table.Insert();
  Table.FieldByName("n")->SetAsInteger(-1);
  Table.Post();
  EXPECT_EQ(Table.RecNo(), 10);
  // Deleting the last record read brings the next one from the file.
  Table.SetRecNo(257);
  int next = N() + 2;
  Table.Delete();
  EXPECT_EQ(N(), next);
  EXPECT_EQ(Table.RecordCount(), kRows);
  int added = 0, seen = 0;
  Table.First();
  while (!Table.Eof()) {
    added += N() == -1;
    ++seen;
    Table.Next();
  }
  EXPECT_EQ(added, 1);
  EXPECT_EQ(seen, kRows);

  // Appending reads the rest first: the new record is the last one.
  Table.Close();
  Table.Open();
  Table.Append();
  Table.FieldByName("n")->SetAsInteger(-2);
  Table.Post();
  EXPECT_EQ(Table.RecNo(), kRows + 1);
  Table.Last();
  EXPECT_EQ(N(), -2);
  EXPECT_EQ(Table.RecordCount(), kRows + 1);

  // A refresh far down finds the record again.
  Table.SetRecNo(900);
  int n900 = N();
  Table.Refresh();
  EXPECT_EQ(Table.RecNo(), 900);
  EXPECT_EQ(N(), n900);
}

TEST_F(DBLongTableTest, FiltersAndTheMasterApplyToEveryChunk) {
  Table.SetFilter("n > 1000 AND name LIKE 'row %'");
  Table.SetFiltered(true);
  Table.Open();
  EXPECT_EQ(Table.RecordCount(), 500);
  EXPECT_EQ(N(), 1002);
  Table.Last();
  EXPECT_EQ(N(), 2000);
  EXPECT_EQ(Table.RecNo(), 500);

  // A detail of a master reads only the master's rows, a chunk at a time.
  Conn.ExecSQL("CREATE TABLE groups (g INTEGER PRIMARY KEY); INSERT INTO groups VALUES (0), (1);"
               "ALTER TABLE many ADD COLUMN g INTEGER; UPDATE many SET g = id % 2;");
  Table.Close();
  Table.SetFiltered(false);
  TSQLiteTable groups;
  groups.SetConnection(&Conn);
  groups.SetTableName("groups");
  TDataSource src;
  src.SetDataSet(&groups);
  Table.SetMasterSource(&src);
  Table.SetMasterFields("g");
  groups.Open();
  Table.Open();
  EXPECT_EQ(Table.RecordCount(), 500);
  Table.Last();
  EXPECT_EQ(N(), 2000);
  groups.Next();
  EXPECT_EQ(Table.RecordCount(), 500);
  EXPECT_EQ(N(), 2);
  Table.Last();
  EXPECT_EQ(N(), 1998);
}

// Records read together share one block of values; each must still own its
// values: a copy is edited alone, and the values outlive their neighbours and
// the reader that handed them out, whatever order they go in.
TEST(DBRecordValues, RecordsSharingABlockKeepTheirOwnValues) {
  auto text = [](int r, int c) { return "record " + std::to_string(r) + " column " + std::to_string(c) + " (heap)"; };
  std::vector<TDBRecord> records;
  {
    TDBValueBlocks blocks(3);
    for (int r = 0; r < 40; ++r) {  // across several blocks
      TDBRecord& rec = records.emplace_back();
      rec.Id = r;
      rec.Values = blocks.Next();
      ASSERT_EQ(rec.Values.size(), 3u);
      for (const TDBValue& v : rec.Values) EXPECT_TRUE(v.IsNull());
      rec.Values[0] = TDBValue::Of(r);
      rec.Values[1] = TDBValue::OfText(text(r, 1));
      if (r % 2) rec.Values[2] = TDBValue::OfBlob(text(r, 2));
    }
  }  // the reader goes first

  TDBRecord copy = records[9];
  copy.Values[1] = TDBValue::OfText("edited");
  copy.Values.resize(5);
  EXPECT_EQ(records[9].Values[1].Text(), text(9, 1));
  EXPECT_EQ(records[9].Values.size(), 3u);
  EXPECT_EQ(copy.Values[1].Text(), "edited");
  EXPECT_EQ(copy.Values[2].Text(), text(9, 2));
  EXPECT_TRUE(copy.Values[4].IsNull());
  EXPECT_THROW(copy.Values.at(5), std::out_of_range);

  // A posted record replaces its old values in the list; neighbours stay.
  copy.Id = 10;
  copy.Values[0] = TDBValue::Of(10);
  records[10] = std::move(copy);
  // Every third record goes, then the rest shift down the list.
  for (int r = 39; r >= 0; r -= 3) records.erase(records.begin() + r);
  for (const TDBRecord& rec : records) {
    int r = int(rec.Id);
    size_t expected = r == 10 ? 5u : 3u;
    ASSERT_EQ(rec.Values.size(), expected) << r;
    EXPECT_EQ(rec.Values[0].Int, r);
    EXPECT_EQ(rec.Values[1].Text(), r == 10 ? "edited" : text(r, 1));
    EXPECT_EQ(rec.Values[2].IsNull(), r % 2 == 0 && r != 10) << r;
  }
  records[2].Values.resize(1);
  EXPECT_EQ(records[2].Values.size(), 1u);
  EXPECT_EQ(records[2].Values[0].Int, records[2].Id);
  records.clear();
}

// A value's kind and bytes survive copies and moves, whether its bytes are its
// own or its block's: an empty text stays a text (not null), a blob keeps its
// zero bytes, and a number or packed date keeps its word.
TEST(DBRecordValues, ValuesKeepKindAndBytesThroughCopiesAndMoves) {
  const std::string zeros("\0a\0\0b\0", 6);
  const std::string longText(300, 'x');
  struct Case {
    const char* Name;
    TDBValue Value;
    TDBValue::TKind Kind;
    std::string Bytes;
  };
  const Case cases[] = {
      {"null", TDBValue::Null(), TDBValue::vkNull, ""},
      {"empty text", TDBValue::OfText(""), TDBValue::vkText, ""},
      {"empty blob", TDBValue::OfBlob(""), TDBValue::vkBlob, ""},
      {"short text", TDBValue::OfText("a"), TDBValue::vkText, "a"},
      {"long text", TDBValue::OfText(longText), TDBValue::vkText, longText},
      {"blob with zero bytes", TDBValue::OfBlob(zeros), TDBValue::vkBlob, zeros},
      {"integer", TDBValue::Of(-7), TDBValue::vkInteger, ""},
      {"float", TDBValue::OfFloat(2.5), TDBValue::vkFloat, ""},
      {"packed date", TDBValue::OfDateTime(12345), TDBValue::vkDateTime, ""},
  };
  auto check = [](const TDBValue& v, const Case& c, const char* how) {
    SCOPED_TRACE(std::string(c.Name) + ", " + how);
    EXPECT_EQ(v.Kind, c.Kind);
    EXPECT_EQ(v.IsNull(), c.Kind == TDBValue::vkNull);
    EXPECT_EQ(std::string(v.Text()), c.Bytes);
    if (c.Kind == TDBValue::vkInteger || c.Kind == TDBValue::vkDateTime) {
      EXPECT_EQ(v.Int, c.Value.Int);
    }
    if (c.Kind == TDBValue::vkFloat) {
      EXPECT_EQ(v.Float, c.Value.Float);
    }
  };
  for (const Case& c : cases) {
    check(c.Value, c, "made");
    TDBValue copy(c.Value);
    check(copy, c, "copied");
    TDBValue moved(std::move(copy));
    check(moved, c, "moved");
    TDBValue assigned = TDBValue::OfText("replaced text longer than a string's own room");
    assigned = c.Value;
    check(assigned, c, "copy-assigned over a text");
    TDBValue moveAssigned = TDBValue::OfBlob(zeros);
    moveAssigned = std::move(assigned);
    check(moveAssigned, c, "move-assigned over a blob");
    TDBValue& self = moveAssigned;
    moveAssigned = self;
    check(moveAssigned, c, "assigned to itself");
    check(c.Value, c, "the original after all that");
  }
}

// Texts a block keeps: each record reads its own bytes, and a record copied
// for an edit, a value moved out of a record, or a record resized keeps its
// bytes after every record of the block and the reader are gone.
TEST(DBRecordValues, TextsKeptByTheirBlockOutliveNothingThatNamesThem) {
  const std::string zeros("\0x\0y\0", 5);
  auto text = [&](int r) -> std::string {
    if (r % 97 == 0) return std::string(3000 + size_t(r), char('a' + r % 26));  // a page of its own
    if (r % 5 == 0) return "";
    return "customer name number " + std::to_string(r) + std::string(size_t(r % 30), '.');
  };
  auto kind = [](int r) { return r % 7 == 3 ? TDBValue::vkBlob : TDBValue::vkText; };
  auto bytes = [&](int r) { return kind(r) == TDBValue::vkBlob ? zeros + std::to_string(r) : text(r); };

  std::vector<TDBRecord> records;
  TDBRecord edited, resized;
  TDBValue movedOut;
  {
    TDBValueBlocks blocks(3);
    for (int r = 0; r < 1300; ++r) {  // several blocks, several pages of text each
      TDBRecord& rec = records.emplace_back();
      rec.Id = r;
      rec.Values = blocks.Next();
      rec.Values[0] = TDBValue::Of(r);
      if (r == 40) rec.Values[1] = TDBValue::OfText("an own text the block's text replaces");
      blocks.SetText(rec.Values[1], kind(r), bytes(r));
      if (r % 2) blocks.SetText(rec.Values[2], TDBValue::vkText, "second " + std::to_string(r));
    }
  }
  for (const TDBRecord& rec : records) {
    const int r = int(rec.Id);
    ASSERT_EQ(rec.Values[1].Kind, kind(r)) << r;
    ASSERT_EQ(std::string(rec.Values[1].Text()), bytes(r)) << r;
    ASSERT_EQ(rec.Values[2].IsNull(), r % 2 == 0) << r;
    if (r % 2) {
      ASSERT_EQ(rec.Values[2].Text(), "second " + std::to_string(r)) << r;
    }
  }

  edited = records[1001];
  edited.Values[2] = TDBValue::OfText("edited");
  resized = records[3];
  resized.Values.resize(2);
  movedOut = std::move(records[10].Values[1]);
  records[6].Values[2] = TDBValue::OfText("posted over the block's text");
  EXPECT_EQ(records[1001].Values[2].Text(), "second 1001");
  records.clear();  // the blocks and their texts go

  EXPECT_EQ(std::string(edited.Values[1].Text()), bytes(1001));
  EXPECT_EQ(edited.Values[2].Text(), "edited");
  ASSERT_EQ(resized.Values.size(), 2u);
  EXPECT_EQ(resized.Values[1].Kind, TDBValue::vkBlob);
  EXPECT_EQ(std::string(resized.Values[1].Text()), bytes(3));
  EXPECT_EQ(movedOut.Kind, TDBValue::vkBlob);
  EXPECT_EQ(std::string(movedOut.Text()), bytes(10));
}

// Through the dataset: texts of every length, empty texts beside nulls and
// blobs with zero bytes read as stored across the chunks a table is read in,
// and still after an edit is cancelled, another is posted and the table is
// refreshed, filtered and read again.
TEST_F(DBDataSetTest, TextsEmptyTextsNullsAndBlobsReadAsStoredAcrossChunksEditsAndRefreshes) {
  constexpr int kRows = 1500;
  Conn.ExecSQL(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT, b BLOB);"
      "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1500)"
      " INSERT INTO t SELECT i,"
      "  CASE WHEN i % 3 = 0 THEN NULL WHEN i % 3 = 1 AND i % 2 = 0 THEN ''"
      "       WHEN i % 101 = 0 THEN substr(replace(hex(zeroblob(2500)), '0', 'y'), 1, 4000 + i)"
      "       ELSE 'name ' || i || substr('..............................', 1, i % 31) END,"
      "  CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN X'' WHEN 2 THEN X'0041004200' ELSE zeroblob(i % 7 + 1) END"
      " FROM k;");
  auto expectedText = [](int i) -> std::optional<std::string> {
    if (i % 3 == 0) return std::nullopt;
    if (i % 3 == 1 && i % 2 == 0) return std::string();
    if (i % 101 == 0) return std::string(size_t(std::min(5000, 4000 + i)), 'y');
    return "name " + std::to_string(i) + std::string(size_t(i % 31), '.');
  };
  auto expectedBlob = [](int i) -> std::optional<std::string> {
    switch (i % 4) {
      case 0: return std::nullopt;
      case 1: return std::string();
      case 2: return std::string("\0A\0B\0", 5);
      default: return std::string(size_t(i % 7 + 1), '\0');
    }
  };
  TSQLiteTable t;
  t.SetConnection(&Conn);
  t.SetTableName("t");
  t.Open();
  auto checkAll = [&](const char* when, int edited, const std::string& editedText) {
    SCOPED_TRACE(when);
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) {
      const int i = t.FieldByName("id")->AsInteger();
      ++n;
      const TDBRecord* rec = t.ActiveRecordData();
      ASSERT_NE(rec, nullptr);
      const TDBValue& s = rec->Values[1];
      const TDBValue& b = rec->Values[2];
      const std::optional<std::string> text = i == edited ? std::optional(editedText) : expectedText(i);
      ASSERT_EQ(s.IsNull(), !text.has_value()) << i;
      ASSERT_EQ(t.FieldByName("s")->IsNull(), !text.has_value()) << i;
      if (text) {
        ASSERT_EQ(s.Kind, TDBValue::vkText) << i;
        ASSERT_EQ(std::string(s.Text()), *text) << i;
        ASSERT_EQ(t.FieldByName("s")->AsString(), *text) << i;
      }
      const std::optional<std::string> blob = expectedBlob(i);
      ASSERT_EQ(b.IsNull(), !blob.has_value()) << i;
      if (blob) {
        ASSERT_EQ(b.Kind, TDBValue::vkBlob) << i;
        ASSERT_EQ(std::string(b.Text()), *blob) << i;
        ASSERT_EQ(VarToStr(t.FieldByName("b")->Value()), *blob) << i;
      }
    }
    EXPECT_EQ(n, kRows);
  };
  checkAll("read", 0, "");

  ASSERT_TRUE(t.Locate("id", Variant(202), 0));
  const TBookmark mark = t.GetBookmark();
  t.Edit();
  t.FieldByName("s")->SetAsString("a text that is not kept");
  t.Cancel();
  checkAll("after a cancelled edit", 0, "");

  t.GotoBookmark(mark);
  t.Edit();
  t.FieldByName("s")->SetAsString(std::string(40, 'z'));
  t.Post();
  t.GotoBookmark(mark);
  EXPECT_EQ(t.FieldByName("id")->AsInteger(), 202);
  checkAll("after a post", 202, std::string(40, 'z'));

  t.Refresh();
  checkAll("after a refresh", 202, std::string(40, 'z'));

  t.SetFilter("s = ''");
  t.SetFiltered(true);
  int empties = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++empties;
    EXPECT_EQ(t.FieldByName("s")->AsString(), "");
    EXPECT_FALSE(t.FieldByName("s")->IsNull());
  }
  EXPECT_EQ(empties, kRows / 6 - 1);  // row 202 held an empty text before its post
  t.SetFiltered(false);

  // An edit given up by closing leaves nothing behind when the table opens again.
  t.Last();
  t.Edit();
  t.FieldByName("s")->SetAsString("not kept either");
  t.Close();
  t.Open();
  checkAll("reopened", 202, std::string(40, 'z'));
}
