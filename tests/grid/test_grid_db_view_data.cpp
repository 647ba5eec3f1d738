// The DB table view over a real SQLite table, driven like a user drives it:
// the columns show the fields they name, an edit typed into a cell reaches
// the file, a sort and a column filter reorder or narrow the records (the
// filter as the dataset's own), and in grid mode the view holds a window of
// the dataset that keys and the scroll bar move through the whole table.
#include <cstdlib>
#include <functional>

#include "../db/DBTestSupport.h"
#include "controls/qcDBFilter.h"
#include "editors/qcDBLookupComboBox.h"
#include "grid/qcGridDBTableView.h"
#include "test_grid_table_keys_fixture.h"

namespace qcgriddbviewdata {
namespace {

using qcgridtablekeys::QcGridTableViewTest;

class GridDBViewData : public QcGridTableViewTest {
protected:
  void TearDown() override {
    // The view goes with the form, before the dataset it reads.
    QcGridTableViewTest::TearDown();
    Source.SetDataSet(nullptr);
    CategorySource.SetDataSet(nullptr);
    Table.Close();
    CategoryName.SetDataSet(nullptr);
  }

  void MakeOrders(int ACount) {
    Conn.SetDatabaseName(Folder.File("orders.db"));
    Conn.ExecSQL(
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40), price MONEY, note TEXT, category INTEGER);"
        "CREATE TABLE categories (id INTEGER PRIMARY KEY, title VARCHAR(20));"
        "INSERT INTO categories (title) VALUES ('Cables'), ('Routers'), ('Modems');");
    Conn.StartTransaction();
    for (int I = 1; I <= ACount; ++I)
      Conn.ExecSQL("INSERT INTO orders (name, price, note, category) VALUES (?, ?, ?, ?)",
                   {Variant(Format("Order %05d", I)), Variant(I * 0.25), Variant(String(I % 2 ? "odd" : "even")),
                    Variant(I % 3 + 1)});
    Conn.Commit();
    Table.SetConnection(&Conn);
    Table.SetTableName("orders");
    Source.SetDataSet(&Table);
  }

  // A "category_name" field of the orders: the title of the order's category.
  void AddCategoryLookup() {
    Categories.SetConnection(&Conn);
    Categories.SetTableName("categories");
    Categories.Open();
    CategoryName.SetFieldName("category_name");
    CategoryName.SetFieldKind(fkLookup);
    CategoryName.SetLookupDataSet(&Categories);
    CategoryName.SetKeyFields("category");
    CategoryName.SetLookupKeyFields("id");
    CategoryName.SetLookupResultField("title");
    CategoryName.SetDataSet(&Table);
  }

  // A shown, focused DB view with one column per field name, over the open table.
  TqcGridDBTableView* MakeDBView(std::initializer_list<const char*> AFieldNames, bool AGridMode = false) {
    TqcGridLevel* ALevel = grid->RootLevel()->Add();
    DBView = qcCreateGridView<TqcGridDBTableView>(form);
    for (const char* AFieldName : AFieldNames) {
      TqcGridDBColumn* AColumn = DBView->CreateColumn();
      AColumn->SetFieldName(AFieldName);
      AColumn->SetWidth(90);
    }
    DBView->DataController()->DataModeController()->SetGridMode(AGridMode);
    DBView->DataController()->SetDataSource(&Source);
    Table.Open();
    ALevel->SetGridView(DBView);
    view = DBView;
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
    return DBView;
  }

  String Text(int ARecord, int AColumn) {
    String AText;
    view->ViewData()->GetRecordByIndex(ARecord)->GetDisplayText(AColumn, AText);
    return AText;
  }
  String FocusedName() { return Text(Focused(), 1); }
  // The rows the view shows on the screen, the last one perhaps in part,
  // counted from the records area down by the laid-out rows' own heights.
  int ShownRows() {
    Pump();
    auto* ARows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    if (!ARows || ARows->RowCount() == 0) return 0;
    int ABottom = ARows->Bounds.Bottom, ATop = ARows->Bounds.Top, ARowHeight = ARows->Rows(0)->Bounds.Height();
    return (ABottom - ATop + ARowHeight - 1) / ARowHeight;
  }
  // The text a laid-out cell paints: its editor's text for the cell's value.
  String Shown(int ARecord, int AColumn) {
    TqcCustomGridRowViewInfo* ARow = RowLayout(ARecord);
    auto* ACell = ARow ? dynamic_cast<TqcGridTableDataCellViewInfo*>(ARow->GetCellViewInfoByItem(DBView->Columns(AColumn)))
                       : nullptr;
    return ACell ? ACell->DisplayText : String("(no cell)");
  }

  // The view's site as painted, pixel by pixel, row after row.
  std::vector<uint32_t> GrabSite() {
    Pump();
    view->Site()->Update();
    Pump();
    TRect AClient = view->Site()->ClientRect();
    TBitmap AImage(AClient.Width(), AClient.Height());
    HDC ASiteDC = GetDC(view->Site()->Handle());
    BitBlt(AImage.Canvas().Handle(), 0, 0, AClient.Width(), AClient.Height(), ASiteDC, 0, 0, SRCCOPY);
    ReleaseDC(view->Site()->Handle(), ASiteDC);
    std::vector<uint32_t> APixels;
    for (int Y = 0; Y < AClient.Height(); ++Y) {
      auto* ALine = static_cast<const uint32_t*>(AImage.ScanLine(Y));
      APixels.insert(APixels.end(), ALine, ALine + AClient.Width());
    }
    return APixels;
  }
  // Where two grabs of the site first differ ("x,y"); empty when they are alike.
  String FirstDifference(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    int AWidth = view->Site()->ClientRect().Width();
    for (size_t I = 0; I < A.size() && I < B.size(); ++I)
      if (A[I] != B[I]) return Format("%d,%d", int(I) % AWidth, int(I) / AWidth);
    return A.size() == B.size() ? String() : String("sizes differ");
  }

  // The name stored for a key, read through a connection of its own.
  String StoredName(int AId) {
    TSQLiteConnection AConn;
    AConn.SetDatabaseName(Folder.File("orders.db"));
    TSQLiteQuery AQuery;
    AQuery.SetConnection(&AConn);
    AQuery.SetSQL("SELECT name FROM orders WHERE id = :id");
    AQuery.ParamByName("id")->SetValue(Variant(AId));
    AQuery.Open();
    return AQuery.Eof() ? String("(none)") : AQuery.FieldByName("name")->AsString();
  }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Categories;
  TSQLiteTable Table;
  TStringField CategoryName;
  TDataSource Source;
  TDataSource CategorySource;
  TqcGridDBTableView* DBView = nullptr;
};

}  // namespace

TEST_F(GridDBViewData, ColumnsShowTheFieldsTheyName) {
  MakeOrders(50);
  MakeDBView({"id", "name", "price", "NOTE", "missing"});
  ASSERT_EQ(view->ViewData()->RecordCount(), 50);
  struct TCase {
    int Column;
    const char* Caption;
    const char* Record4;  // the fifth record's text
  };
  for (const TCase& C : {TCase{0, "id", "5"}, TCase{1, "name", "Order 00005"}, TCase{3, "note", "odd"},
                         TCase{4, "missing", ""}}) {
    SCOPED_TRACE(C.Caption);
    EXPECT_EQ(DBView->Columns(C.Column)->Caption(), C.Caption);
    EXPECT_EQ(Text(4, C.Column), C.Record4);
  }
  EXPECT_EQ(DBView->Columns(2)->DataBinding()->Field(), Table.FieldByName("price"));
  EXPECT_EQ(DBView->Columns(4)->DataBinding()->Field(), nullptr);
  // A column named after the dataset opened binds at once.
  TqcGridDBColumn* ALate = DBView->CreateColumn();
  ALate->SetFieldName("name");
  EXPECT_EQ(ALate->DataBinding()->Field(), Table.FieldByName("name"));
  EXPECT_EQ(Text(4, ALate->Index()), "Order 00005");
  EXPECT_EQ(DBView->GetColumnByFieldName("NAME"), DBView->Columns(1));
}

TEST_F(GridDBViewData, AnEditTypedIntoACellIsPostedToTheFile) {
  MakeOrders(30);
  MakeDBView({"id", "name"});
  Controller()->FocusRecord(2, false);
  Controller()->SetFocusedItem(DBView->Columns(1));
  Pump();
  EXPECT_EQ(Table.RecNo(), 3) << "the focus moves the dataset";
  Type("Renamed");
  Key(VK_RETURN);
  EXPECT_EQ(Table.State(), dsEdit) << "the value went to the dataset's record";
  Key(VK_DOWN);  // leaving the record posts it
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Text(2, 1), "Renamed");
  EXPECT_EQ(StoredName(3), "Renamed");
  EXPECT_EQ(StoredName(4), "Order 00004");
}

// An edit posted or cancelled reads that one record again instead of every
// record: the controller is told of that record alone, the focus stays on it
// and the sort moves it to its new place. Inserts and deletes, which move
// records, still load them all.
TEST_F(GridDBViewData, APostedEditReadsItsRecordAloneAndTheSortPlacesIt) {
  MakeOrders(40);
  MakeDBView({"id", "name"});
  TqcGridDBDataController* ADC = DBView->DataController();
  DBView->Columns(1)->SetSortOrder(soDescending);
  Pump();
  // Change notices: "record N" when one record changed, "data" after every change.
  std::vector<String> ATold;
  ADC->OnRecordChanged = [&](TqcCustomDataController*, int ARecord, int) { ATold.push_back(Format("record %d", ARecord)); };
  ADC->OnDataChanged = [&](TObject*) { ATold.push_back("data"); };

  struct TCase {
    const char* Typed;
    bool Posted;
    const char* Shown;  // the record's name afterwards
    int Row;            // its row afterwards
  };
  // Record 4 is "Order 00005", row 35 of the descending order.
  for (const TCase& C : {TCase{"Order 99999", true, "Order 99999", 0}, TCase{"Order 00000", false, "Order 99999", 0},
                         TCase{"Order 00000", true, "Order 00000", 39}, TCase{"Order 00020x", true, "Order 00020x", 20}}) {
    SCOPED_TRACE(C.Typed);
    ADC->ChangeFocusedRecordIndex(4);
    Controller()->SetFocusedItem(DBView->Columns(1));
    Pump();
    ATold.clear();
    Type(C.Typed);
    Key(VK_RETURN);
    ASSERT_EQ(Table.State(), dsEdit);
    ATold.clear();
    if (C.Posted)
      ADC->Post();
    else
      ADC->Cancel();
    Pump();
    EXPECT_EQ(Table.State(), dsBrowse);
    EXPECT_EQ(ATold, (std::vector<String>{"record 4", "data"})) << "record 4 alone was read again";
    EXPECT_EQ(ADC->GetFocusedRecordIndex(), 4);
    EXPECT_EQ(Focused(), C.Row);
    EXPECT_EQ(FocusedName(), C.Shown);
    EXPECT_EQ(StoredName(5), C.Shown);
    EXPECT_EQ(Table.RecNo(), 5) << "the dataset stays on the record";
    for (int ARow = 0; ARow + 1 < 40; ++ARow) ASSERT_GE(Text(ARow, 1), Text(ARow + 1, 1)) << "row " << ARow;
  }

  // An insert and a delete move records: the controller loads them again.
  Key(VK_INSERT);
  Controller()->SetFocusedItem(DBView->Columns(1));
  Type("Order 00010a");
  Key(VK_RETURN);
  ADC->Post();
  Pump();
  EXPECT_EQ(view->ViewData()->RecordCount(), 41);
  EXPECT_EQ(FocusedName(), "Order 00010a");
  EXPECT_EQ(Text(Focused() + 1, 1), "Order 00010");
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note WHERE name = 'Order 00010a'"), 1);
  ADC->DeleteFocused();
  Pump();
  EXPECT_EQ(view->ViewData()->RecordCount(), 40);
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note WHERE name = 'Order 00010a'"), 0);
  for (int ARow = 0; ARow + 1 < 40; ++ARow) ASSERT_GE(Text(ARow, 1), Text(ARow + 1, 1)) << "row " << ARow;
  EXPECT_EQ(FocusedName(), Table.FieldByName("name")->AsString()) << "the focus and the dataset agree";
}

// A written field and a posted edit show in the record's cells. Where nothing
// can move a row (no sorting, a fixed row height, no summary), only that
// record is laid out again and the other rows keep their layout; otherwise
// the view is laid out anew: a sort moves the record, a footer sum follows
// the new value.
class GridDBViewDataEdit : public GridDBViewData {
protected:
  enum TSetUp { suPlain, suGridMode, suSorted, suFooterSum };

  void WriteAndPost(TSetUp ASetUp) {
    MakeOrders(30);
    MakeDBView({"id", "name", "price"}, ASetUp == suGridMode);
    TqcGridDBDataController* ADC = DBView->DataController();
    if (ASetUp == suSorted) DBView->Columns(1)->SetSortOrder(soAscending);
    if (ASetUp == suFooterSum) {
      DBView->OptionsView()->SetFooter(true);
      TqcDataSummaryItem* ASum = ADC->Summary()->FooterSummaryItems()->Add();
      ASum->SetItemLink(DBView->Columns(2));
      ASum->SetKind(skSum);
    }
    Pump();
    const int ARows = ADC->GetRowCount();  // grid mode: the window
    ASSERT_GE(ARows, 10);
    // Record 2 ("Order 00003", price 0.75) is row 2 in every set-up.
    ADC->ChangeFocusedRecordIndex(2);
    Pump();
    ASSERT_EQ(Focused(), 2);
    TqcCustomGridRowViewInfo* AOther = RowLayout(5);
    ASSERT_NE(AOther, nullptr);
    const bool ARowsKept = ASetUp == suPlain || ASetUp == suGridMode;

    ADC->Edit();
    ADC->SetEditValue(1, Variant(String("Zed")), evsValue);
    ADC->SetEditValue(2, Variant(100.75), evsValue);
    Pump();
    EXPECT_EQ(Table.State(), dsEdit);
    if (ASetUp != suSorted) {
      EXPECT_EQ(Shown(2, 1), "Zed") << "the written field shows before the post";
      EXPECT_NE(Shown(2, 2).find("100"), String::npos) << Shown(2, 2);
    }
    ADC->Post();
    Pump();
    EXPECT_EQ(Table.State(), dsBrowse);
    EXPECT_EQ(StoredName(3), "Zed");
    EXPECT_EQ(ADC->GetRowCount(), ARows);
    int ARow = ASetUp == suSorted ? 29 : 2;  // "Zed" sorts last
    EXPECT_EQ(Shown(ARow, 1), "Zed");
    EXPECT_EQ(Text(ARow, 1), "Zed");
    // the neighbour shows its own record
    const int ANeighbour = ARow == 2 ? 3 : 28;
    EXPECT_EQ(Shown(ANeighbour, 1), ARow == 2 ? "Order 00004" : "Order 00030");
    if (ASetUp == suFooterSum) {
      // 0.25 + 0.50 + ... + 7.50 = 116.25, with 0.75 become 100.75
      EXPECT_EQ(VarToStr(ADC->Summary()->FooterSummaryValue(0)), "216.25");
    }
    if (ARowsKept) {
      EXPECT_EQ(RowLayout(5), AOther) << "the other rows kept their layout";
    }
  }
};

TEST_F(GridDBViewDataEdit, Plain) { WriteAndPost(suPlain); }
TEST_F(GridDBViewDataEdit, GridMode) { WriteAndPost(suGridMode); }
TEST_F(GridDBViewDataEdit, SortedTheRecordMoves) { WriteAndPost(suSorted); }
TEST_F(GridDBViewDataEdit, FooterSumFollows) { WriteAndPost(suFooterSum); }

TEST_F(GridDBViewData, SortingByAColumnReordersTheRecordsAndTheDatasetFollowsTheFocus) {
  MakeOrders(40);
  MakeDBView({"id", "name", "note"});
  DBView->Columns(1)->SetSortOrder(soDescending);
  Pump();
  EXPECT_EQ(Text(0, 1), "Order 00040");
  EXPECT_EQ(Text(39, 1), "Order 00001");
  Controller()->FocusRecord(0, false);
  Pump();
  EXPECT_EQ(Table.FieldByName("name")->AsString(), "Order 00040");
  // Two keys: note, then name descending.
  DBView->Columns(2)->SetSortOrder(soAscending);
  DBView->Columns(2)->SetSortIndex(0);
  Pump();
  EXPECT_EQ(Text(0, 2), "even");
  EXPECT_EQ(Text(0, 1), "Order 00040");
  EXPECT_EQ(Text(20, 1), "Order 00039");
}

TEST_F(GridDBViewData, AColumnFilterBecomesTheDatasetsFilter) {
  MakeOrders(120);
  MakeDBView({"id", "name", "note"});
  TqcDBDataFilterCriteria* AFilter = DBView->DataController()->Filter();
  AFilter->SetAutoDataSetFilter(true);
  String ASeen;
  AFilter->OnBeforeChange = [&](TqcDBDataFilterCriteria*, TDataSet*, String& AText) { ASeen = AText; };
  struct TCase {
    TqcFilterOperatorKind Operator;
    Variant Value;
    int Records;
  };
  for (const TCase& C : {TCase{foLike, Variant(String("Order 0001%")), 10}, TCase{foEqual, Variant(String("O'Neil")), 0},
                         TCase{foLike, Variant(String("%'; DROP TABLE orders; --")), 0}}) {
    SCOPED_TRACE(VarToStr(C.Value));
    AFilter->Clear();
    DBView->Columns(1)->DataBinding()->AddToFilter(nullptr, C.Operator, C.Value, VarToStr(C.Value));
    AFilter->SetActive(true);
    Pump();
    EXPECT_TRUE(Table.Filtered());
    EXPECT_EQ(Table.Filter(), ASeen);
    EXPECT_NE(ASeen.find("name"), String::npos);
    EXPECT_EQ(Table.RecordCount(), C.Records);
    EXPECT_EQ(view->ViewData()->RecordCount(), C.Records);
  }
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note"), 120) << "a value that looks like SQL stays a value";
  AFilter->Clear();
  AFilter->SetActive(false);
  Pump();
  EXPECT_EQ(view->ViewData()->RecordCount(), 120);
}

TEST_F(GridDBViewData, GridModeMovesAWindowThroughTheWholeTable) {
  MakeOrders(10000);
  MakeDBView({"id", "name"}, true);
  TqcGridDBDataController* ADC = DBView->DataController();
  const int AWindow = view->ViewData()->RecordCount();
  EXPECT_EQ(AWindow, ShownRows()) << "the window holds the rows the view shows";
  EXPECT_EQ(FocusedName(), "Order 00001");
  TqcControlScrollBar* ABar = view->Site()->VScrollBar();
  EXPECT_TRUE(view->Site()->IsVScrollBarVisible());
  EXPECT_EQ(ABar->Data.Max, 9999) << "the bar spans the dataset, not the window";

  // Down past the window's last record takes the dataset and the window along.
  for (int I = 0; I < 150; ++I) Key(VK_DOWN);
  EXPECT_EQ(Table.RecNo(), 151);
  EXPECT_EQ(FocusedName(), "Order 00151");
  EXPECT_EQ(view->ViewData()->RecordCount(), AWindow);

  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(Table.RecNo(), 10000);
  EXPECT_EQ(FocusedName(), "Order 10000");
  EXPECT_EQ(ADC->GetGridModeRecordsAfter(), 0);
  EXPECT_EQ(ABar->Data.Position + Layout()->VisibleRecordCount(), 10000);

  Key(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(Table.RecNo(), 1);
  EXPECT_EQ(ABar->Data.Position, 0);

  // The bar's thumb moved to the middle shows the middle of the table.
  Controller()->SetScrollBarPos(5000);
  Pump();
  int ATop = Controller()->TopRecordIndex();
  EXPECT_EQ(Text(ATop, 1), "Order 05001");
  EXPECT_EQ(ABar->Data.Position, 5000);

  // An edit far down is posted where it belongs.
  Key(VK_END, {VK_CONTROL});
  Controller()->SetFocusedItem(DBView->Columns(1));
  Type("Last one");
  Key(VK_RETURN);
  Key(VK_UP);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(StoredName(10000), "Last one");
  EXPECT_EQ(FocusedName(), "Order 09999");
}

// In grid mode the window moves with the dataset's record: by a record or a
// few it keeps the records it still holds and reads only those that come in,
// a jump loads it anew. Whatever the move, the window holds the dataset's
// records in order where the counts before and after it say, the laid-out
// rows show them, the focus is on the dataset's record, a selected record
// stays selected while it is in the window, and posts, deletes and appends
// made meanwhile show where they belong.
TEST_F(GridDBViewData, GridModeWindowFollowsEveryMoveAndKeepsItsRecordsInOrder) {
  MakeOrders(300);
  MakeDBView({"id", "name"}, true);
  TqcGridDBDataController* ADC = DBView->DataController();
  view->OptionsSelection()->SetMultiSelect(true);
  const int AWindow = view->ViewData()->RecordCount();
  ASSERT_GT(AWindow, 5);
  ASSERT_LT(AWindow, 100);
  // the names in the file, in the dataset's order
  auto ANames = [&] {
    std::vector<String> AList;
    TSQLiteConnection AConn;
    AConn.SetDatabaseName(Folder.File("orders.db"));
    TSQLiteQuery AQuery;
    AQuery.SetConnection(&AConn);
    AQuery.SetSQL("SELECT name FROM orders ORDER BY id");
    AQuery.Open();
    for (; !AQuery.Eof(); AQuery.Next()) AList.push_back(AQuery.FieldByName("name")->AsString());
    return AList;
  };
  auto AExpectWindow = [&](const std::vector<String>& AAll) {
    Pump();
    const int AFirst = ADC->GetGridModeRecordsBefore(), ACount = view->ViewData()->RecordCount();
    EXPECT_EQ(ACount, std::min(AWindow, int(AAll.size())));
    EXPECT_EQ(AFirst + ACount + ADC->GetGridModeRecordsAfter(), int(AAll.size()));
    EXPECT_EQ(AFirst + Focused() + 1, Table.RecNo()) << "the focus is on the dataset's record";
    EXPECT_EQ(FocusedName(), Table.FieldByName("name")->AsString());
    for (int I = 0; I < ACount && AFirst + I < int(AAll.size()); ++I) {
      EXPECT_EQ(Text(I, 1), AAll[size_t(AFirst + I)]) << "window record " << I;
      if (RowLayout(I)) {
        EXPECT_EQ(Shown(I, 1), AAll[size_t(AFirst + I)]) << "laid-out row " << I;
      }
    }
  };
  std::vector<String> AAll = ANames();
  struct TStep {
    const char* What;
    std::function<void()> Do;
  };
  const TStep ASteps[] = {
      {"down past the window, a record at a time", [&] { for (int I = 0; I < AWindow + 3; ++I) Key(VK_DOWN); }},
      {"up past the window's top", [&] { for (int I = 0; I < AWindow + 1; ++I) Key(VK_UP); }},
      {"a few records down at once", [&] { Table.SetRecNo(Table.RecNo() + AWindow - Focused() + 2); }},
      {"a few records up at once", [&] { Table.MoveBy(-(Focused() + 3)); }},
      {"a jump past everything the window holds", [&] { Table.MoveBy(AWindow * 3); }},
      {"the last record", [&] { Table.Last(); }},
      {"up from the end", [&] { Key(VK_UP); Key(VK_UP); }},
      {"the first record", [&] { Table.First(); }},
      {"down from the start by one and back", [&] { Table.SetRecNo(AWindow + 1); Table.Prior(); Table.Next(); }},
      {"a post that moves the record on", [&] {
         for (int I = 0; I < 5; ++I) {
           Table.Next();
           ADC->Edit();
           ADC->SetEditValue(1, Variant("Edited " + std::to_string(I)), evsValue);
           ADC->Post();
         }
         AAll = ANames();
       }},
      {"a record deleted while the window is moved", [&] {
         Table.SetRecNo(AWindow + 20);
         Table.Delete();
         AAll = ANames();
       }},
      {"paging after the delete", [&] { Key(VK_NEXT); Key(VK_NEXT); Key(VK_PRIOR); }},
      {"a record appended, then back up", [&] {
         Table.Append();
         Table.FieldByName("name")->SetAsString("Appended");
         Table.Post();
         AAll = ANames();
         for (int I = 0; I < 3; ++I) Key(VK_UP);
       }},
  };
  AExpectWindow(AAll);
  for (const TStep& C : ASteps) {
    SCOPED_TRACE(C.What);
    C.Do();
    AExpectWindow(AAll);
    if (HasFailure()) return;
  }
  EXPECT_EQ(StoredName(AWindow + 6), "Edited 4");

  // A selected record stays selected while the window moves under it.
  Table.First();
  Table.SetRecNo(150);
  Pump();
  ASSERT_EQ(Focused(), AWindow - 1) << "the record comes in at the bottom";
  const String ASelected = FocusedName();
  ADC->ClearSelection();
  ADC->ChangeRowSelection(Focused(), true);
  for (int I = 0; I < AWindow - 2; ++I) {
    Table.Next();
    ASSERT_EQ(ADC->GetSelectedCount(), 1) << I;
    EXPECT_EQ(Text(ADC->GetSelectedRowIndex(0), 1), ASelected) << I;
  }
}

// A window moved by a record or a few moves the rows with it: a row that
// shows a record it showed before keeps that record's layout, moved up or
// down, and what is painted then is what a fresh layout paints, the focus,
// the indicator and the selected record included.
TEST_F(GridDBViewData, GridModeWindowMovedByAFewRecordsPaintsAsAFreshLayout) {
  MakeOrders(300);
  MakeDBView({"id", "name"}, true);
  TqcGridDBDataController* ADC = DBView->DataController();
  view->OptionsView()->SetIndicator(true);
  view->OptionsSelection()->SetMultiSelect(true);
  Pump();
  const int AWindow = view->ViewData()->RecordCount();
  ASSERT_GT(AWindow, 6);
  // The focus at the window's last record; a selected record two rows above.
  Table.SetRecNo(AWindow);
  ADC->ChangeRowSelection(AWindow - 3, true);
  ASSERT_EQ(Focused(), AWindow - 1);
  GrabSite();
  struct TCase {
    const char* What;
    std::function<void()> Do;
    int Moved;  // records the window moved by
  };
  const TCase ACases[] = {
      {"a record down", [&] { Table.Next(); }, 1},
      {"three records down", [&] { Table.MoveBy(3); }, 3},
      {"a key down", [&] { Key(VK_DOWN); }, 1},
      {"to the window's top, then a record up", [&] { Table.MoveBy(-(Focused() + 1)); }, -1},
      {"two records up", [&] { Table.MoveBy(-2); }, -2},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.What);
    const int AFirst = ADC->GetGridModeRecordsBefore();
    // the layout of a row that shows a record both before and after the move
    const int AKeptRow = C.Moved > 0 ? AWindow / 2 : 1;
    TqcCustomGridRowViewInfo* AKept = RowLayout(AKeptRow);
    ASSERT_NE(AKept, nullptr);
    C.Do();
    ASSERT_EQ(ADC->GetGridModeRecordsBefore(), AFirst + C.Moved);
    EXPECT_EQ(RowLayout(AKeptRow - C.Moved), AKept) << "the row moved with its record";
    std::vector<uint32_t> AMoved = GrabSite();
    view->LayoutChanged();
    view->Site()->Invalidate();
    EXPECT_EQ(FirstDifference(AMoved, GrabSite()), "") << "the moved pixels are a fresh paint";
    EXPECT_EQ(FocusedName(), Table.FieldByName("name")->AsString());
  }
  if (const char* ADir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(ADir) + "/db_grid_mode_moved.png");
}

// Edits made the way a program makes them in grid mode: the dataset moved to
// a record, the record edited and posted, record after record, so the window
// moves by one record at most steps (down past its bottom, up past its top,
// and at both ends of the table, where it cannot move on). After every post
// each laid-out row shows its own record, the edited ones with their new
// name, price and category, and the picture is what a fresh layout paints.
TEST_F(GridDBViewData, GridModePostsRecordByRecordShowTheirRowsAsAFreshLayout) {
  const int ATotal = 60;
  MakeOrders(ATotal);
  AddCategoryLookup();
  MakeDBView({"id", "name", "price", "category_name"}, true);
  TqcGridDBDataController* ADC = DBView->DataController();
  view->OptionsView()->SetIndicator(true);
  Pump();
  const int AWindow = view->ViewData()->RecordCount();
  ASSERT_GT(AWindow, 6);
  ASSERT_LT(AWindow + 10, ATotal);

  // The names, prices and category titles in the file, in the dataset's order.
  auto AStored = [&] {
    std::vector<std::vector<String>> AList;
    TSQLiteConnection AConn;
    AConn.SetDatabaseName(Folder.File("orders.db"));
    TSQLiteQuery AQuery;
    AQuery.SetConnection(&AConn);
    AQuery.SetSQL(
        "SELECT o.name, o.price, c.title FROM orders o LEFT JOIN categories c ON c.id = o.category ORDER BY o.id");
    AQuery.Open();
    for (; !AQuery.Eof(); AQuery.Next())
      AList.push_back({AQuery.Fields(0)->AsString(), AQuery.Fields(1)->AsString(),
                       AQuery.Fields(2)->AsString()});
    return AList;
  };

  int AEdits = 0;
  auto AEditAt = [&](int ARecNo) {
    Table.SetRecNo(ARecNo);
    ++AEdits;
    ADC->Edit();
    ADC->SetEditValue(1, Variant(Format("Edited %d", AEdits)), evsValue);
    ADC->SetEditValue(2, Variant(AEdits + 0.5), evsValue);
    ADC->SetEditValue(3, Variant(AEdits % 3 + 1), evsValue);
    ADC->Post();
  };
  auto ACheck = [&] {
    Pump();
    const std::vector<std::vector<String>> AAll = AStored();
    const int AFirst = ADC->GetGridModeRecordsBefore();
    ASSERT_EQ(AFirst + Focused() + 1, Table.RecNo()) << "the focus is on the dataset's record";
    EXPECT_EQ(FocusedName(), Format("Edited %d", AEdits));
    for (int I = 0; I < view->ViewData()->RecordCount(); ++I) {
      const std::vector<String>& ARecord = AAll.at(size_t(AFirst + I));
      EXPECT_EQ(Text(I, 1), ARecord[0]) << "window record " << I;
      EXPECT_EQ(Text(I, 3), ARecord[2]) << "window record " << I;
      if (!RowLayout(I)) continue;
      EXPECT_EQ(Shown(I, 1), ARecord[0]) << "laid-out row " << I;
      EXPECT_NE(Shown(I, 2).find(ARecord[1].substr(0, ARecord[1].find('.'))), String::npos)
          << "laid-out row " << I << ": " << Shown(I, 2) << " for " << ARecord[1];
      EXPECT_EQ(Shown(I, 3), ARecord[2]) << "laid-out row " << I;
    }
    std::vector<uint32_t> AShown = GrabSite();
    auto ALines = [&] {
      auto* AInfo = dynamic_cast<TqcGridTableViewInfo*>(view->ViewInfo());
      return AInfo ? AInfo->GridLineRects() : std::vector<TRect>();
    };
    // the lines themselves, not only their pixels: one joined line each, where a fresh layout has it
    const std::vector<TRect> AShownLines = ALines();
    view->LayoutChanged();
    view->Site()->Invalidate();
    EXPECT_EQ(FirstDifference(AShown, GrabSite()), "") << "the picture is a fresh layout's";
    EXPECT_TRUE(AShownLines == ALines()) << "the grid lines are a fresh layout's";
  };

  struct TCase {
    const char* What;
    int From, To;  // record numbers, edited one after another
  };
  const TCase ACases[] = {
      {"down from the first record past the window's bottom", 1, AWindow + 3},
      {"up past the window's top to the first record", AWindow + 2, 1},
      {"the first record again, where the window cannot move up", 1, 1},
      {"down to the last record", ATotal - AWindow - 2, ATotal},
      {"the last record again, where the window cannot move down", ATotal, ATotal},
      {"up from the last record", ATotal - 1, ATotal - AWindow - 2},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.What);
    const int AStep = C.To >= C.From ? 1 : -1;
    for (int ARecNo = C.From;; ARecNo += AStep) {
      SCOPED_TRACE(Format("record %d", ARecNo));
      AEditAt(ARecNo);
      ACheck();
      if (HasFailure() || ARecNo == C.To) break;
    }
    if (HasFailure()) return;
  }

  // In every look, the native one included: posts that move the window down
  // past its bottom and up past its top show what a fresh layout shows, the
  // focused row's look, the lines and the indicator below its last row
  // included.
  const char* ADir = std::getenv("QM_GRID_PNG_DIR");
  for (int ALook = 0; ALook < 4; ++ALook) {
    SCOPED_TRACE(Format("look %d", ALook));
    grid->LookAndFeel()->SetNativeStyle(ALook == 3);
    grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(ALook % 3));
    Table.SetRecNo(AWindow);
    Pump();
    for (int ARecNo : {AWindow + 1, AWindow + 2, AWindow + 3, 3, 2}) {
      SCOPED_TRACE(Format("record %d", ARecNo));
      AEditAt(ARecNo);
      ACheck();
      if (HasFailure()) return;
    }
    if (ADir) form->SaveToPng(String(ADir) + Format("/db_grid_mode_posts_look%d.png", ALook));
  }
}

// In grid mode a typed search reads the whole dataset, not only the window:
// the first record from the top whose text begins with it (a lookup field's
// title for its column), Ctrl+Down and Ctrl+Up the next match from the
// focused record on; the dataset moves there and the window follows.
TEST_F(GridDBViewData, GridModeIncrementalSearchFindsRecordsOutsideTheWindow) {
  MakeOrders(3000);
  AddCategoryLookup();
  MakeDBView({"id", "name", "category_name"}, true);
  view->OptionsBehavior()->SetIncSearch(true);
  view->OptionsSelection()->SetCellSelect(false);
  const int AWindow = view->ViewData()->RecordCount();
  ASSERT_LT(AWindow, 100);
  struct TStep {
    int Column;          // the searched column
    const char* Typed;   // typed text, or "^D" / "^U" for Ctrl+Down / Ctrl+Up, "<" for Backspace
    int RecNo;           // the dataset's record afterwards
    const char* Search;  // the search text afterwards
  };
  // Categories go 2, 3, 1, 2, 3, ... from record 1: "Modems" (3) first on record 2.
  const TStep ASteps[] = {
      {1, "order 025", 2500, "order 025"},   // far past the window
      {1, "^D", 2501, "order 025"},
      {1, "^U", 2500, "order 025"},
      {1, "^U", 2500, "order 025"},          // no match before it: the focus stays
      {1, "9", 2590, "order 0259"},
      {1, "x", 2590, "order 0259"},          // nothing begins so: the search keeps its text
      {1, "<", 2500, "order 025"},           // from the top again
      {2, "MOD", 2, "MOD"},                  // a title, from the top, not from the focused record
      {2, "^D", 5, "MOD"},
      {2, "^U", 2, "MOD"},
  };
  int AColumn = -1;
  for (const TStep& C : ASteps) {
    SCOPED_TRACE(C.Typed);
    if (C.Column != AColumn) {
      Key(VK_ESCAPE);
      AColumn = C.Column;
      view->OptionsBehavior()->SetIncSearchItem(DBView->Columns(AColumn));
    }
    String ATyped = C.Typed;
    if (ATyped == "^D" || ATyped == "^U")
      Key(ATyped == "^D" ? VK_DOWN : VK_UP, {VK_CONTROL});
    else if (ATyped == "<")
      Key(VK_BACK);
    else
      Type(ATyped);
    EXPECT_EQ(Controller()->IncSearchingText(), C.Search);
    EXPECT_EQ(Table.RecNo(), C.RecNo);
    EXPECT_EQ(Text(Focused(), 1), Format("Order %05d", C.RecNo)) << "the focus is on the dataset's record";
    EXPECT_NE(RowLayout(Focused()), nullptr) << "and shown";
    EXPECT_EQ(view->ViewData()->RecordCount(), AWindow) << "the window keeps its size";
    EXPECT_FALSE(Controller()->IsEditing());
  }
}

// The window follows the rows the view shows: a taller grid shows more and
// the window grows once the layout is done; a window size set by the user
// holds whatever the view shows, and a negative one reads 0.
TEST_F(GridDBViewData, TheGridModeWindowHoldsTheRowsTheViewShows) {
  MakeOrders(500);
  MakeDBView({"id", "name"}, true);
  TqcDBDataModeController* AModes = DBView->DataController()->DataModeController();
  struct TCase {
    int GridHeight;
    int BufferCount;  // set by the user; 0 leaves it to the view
  };
  for (const TCase& C : {TCase{300, 0}, TCase{520, 0}, TCase{140, 0}, TCase{300, 7}, TCase{300, -5}, TCase{60, 0}}) {
    SCOPED_TRACE(testing::Message() << C.GridHeight << " " << C.BufferCount);
    grid->SetHeight(C.GridHeight);
    AModes->SetGridModeBufferCount(C.BufferCount);
    Pump();
    Pump();
    EXPECT_EQ(AModes->GridModeBufferCount(), std::max(C.BufferCount, 0));
    int AShown = ShownRows();
    ASSERT_GT(AShown, 0);
    EXPECT_EQ(view->ViewData()->RecordCount(), C.BufferCount > 0 ? C.BufferCount : AShown);
    EXPECT_LT(view->ViewData()->RecordCount(), 100);
    EXPECT_FALSE(DBView->DataController()->IsGridModeBufferCountUpdatePending());
  }
  // Keys still walk the whole table through a window of the rows shown.
  grid->SetHeight(300);
  AModes->SetGridModeBufferCount(0);
  Pump();
  for (int I = 0; I < 40; ++I) Key(VK_DOWN);
  EXPECT_EQ(Table.RecNo(), 41);
  EXPECT_EQ(FocusedName(), "Order 00041");
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(FocusedName(), "Order 00500");
  EXPECT_EQ(view->ViewData()->RecordCount(), ShownRows());
}

TEST_F(GridDBViewData, ALookupColumnShowsTheTitleAndATypedTitleSetsTheKey) {
  MakeOrders(12);
  AddCategoryLookup();
  MakeDBView({"id", "name", "category_name", "category"});
  struct TCase {
    int Record;
    const char* Title;
  };
  for (const TCase& C : {TCase{0, "Routers"}, TCase{1, "Modems"}, TCase{2, "Cables"}}) {
    SCOPED_TRACE(C.Record);
    EXPECT_EQ(Text(C.Record, 2), C.Title);
  }
  Controller()->FocusRecord(0, false);
  Controller()->SetFocusedItem(DBView->Columns(2));
  // The lookup combo completes the title; Enter chooses it and ends the edit.
  Type("Cables");
  auto* ACombo = dynamic_cast<TqcCustomLookupEdit*>(Controller()->EditingController()->Edit());
  ASSERT_NE(ACombo, nullptr);
  EXPECT_TRUE(ACombo->DroppedDown()) << "typing dropped the list down";
  Key(VK_RETURN);
  EXPECT_FALSE(Controller()->EditingController()->IsEditing());
  EXPECT_EQ(GetFocus(), view->Site()->Handle()) << "the view takes the keyboard back from the closed list";
  EXPECT_EQ(Table.State(), dsEdit) << "the key of the title is in the dataset's record";
  // The next key is the view's: Down moves to the next record and posts.
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Table.State(), dsBrowse);
  EXPECT_EQ(Text(0, 2), "Cables");
  EXPECT_EQ(Text(0, 3), "1") << "the key field took the key of the title";
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note WHERE id = 1 AND category = 1"), 1);
}

TEST_F(GridDBViewData, ALookupComboOnTheKeyColumnShowsTitlesAndPostsTheChosenKey) {
  MakeOrders(12);
  Categories.SetConnection(&Conn);
  Categories.SetTableName("categories");
  Categories.Open();
  CategorySource.SetDataSet(&Categories);
  MakeDBView({"id", "name", "category"});
  TqcGridDBColumn* AColumn = DBView->Columns(2);
  AColumn->SetPropertiesClass(qcEditPropertiesClass<TqcLookupComboBoxProperties>());
  auto* ALookup = static_cast<TqcLookupComboBoxProperties*>(AColumn->Properties());
  ALookup->SetListSource(&CategorySource);
  ALookup->SetKeyFieldNames("id");
  ALookup->SetListFieldNames("title");
  Pump();
  // The cells show the editor's text for the key the record holds.
  auto AShown = [&](int ARecord) {
    String AText;
    ALookup->GetDisplayText(DBView->DataController()->GetValue(ARecord, 2), AText);
    return AText;
  };
  EXPECT_EQ(AShown(0), "Routers");
  EXPECT_EQ(AShown(1), "Modems");

  Controller()->FocusRecord(0, false);
  Controller()->SetFocusedItem(AColumn);
  Key(VK_F2);
  auto* ACombo = dynamic_cast<TqcCustomLookupEdit*>(Controller()->EditingController()->Edit());
  ASSERT_NE(ACombo, nullptr);
  Key(VK_F4);
  ASSERT_TRUE(ACombo->DroppedDown());
  Key(VK_DOWN);  // from Routers to Modems
  Key(VK_RETURN);
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_FALSE(Controller()->EditingController()->IsEditing());
  EXPECT_EQ(GetFocus(), DBView->Site()->Handle()) << "the keyboard is back with the view";
  EXPECT_EQ(Table.State(), dsEdit) << "the chosen key is in the dataset's record";
  DBView->DataController()->Post();
  EXPECT_EQ(AShown(0), "Modems");
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note WHERE id = 1 AND category = 3"), 1) << "the key was posted";
}

// A lookup field's column holds the key and shows the looked-up title; its
// in-place lookup combo box lists the lookup table and posts the chosen key.
TEST_F(GridDBViewData, ALookupFieldColumnEditsTheKeyWithTheLookupCombo) {
  MakeOrders(12);
  AddCategoryLookup();
  MakeDBView({"id", "name", "category_name"});
  TqcGridDBDataController* ADC = DBView->DataController();
  struct TCase {
    int Record;
    int Key;
    const char* Title;
  };
  for (const TCase& C : {TCase{0, 2, "Routers"}, TCase{1, 3, "Modems"}, TCase{2, 1, "Cables"}}) {
    SCOPED_TRACE(C.Record);
    EXPECT_EQ(ADC->GetValue(C.Record, 2).AsInteger(), C.Key) << "the controller keeps the key";
    EXPECT_EQ(ADC->GetDisplayText(C.Record, 2), C.Title);
    EXPECT_EQ(Text(C.Record, 2), C.Title) << "the record's text is the title";
    EXPECT_EQ(Shown(C.Record, 2), C.Title) << "the cell paints the title";
  }
  Controller()->FocusRecord(0, false);
  Controller()->SetFocusedItem(DBView->Columns(2));
  Key(VK_F2);
  auto* ACombo = dynamic_cast<TqcCustomLookupEdit*>(Controller()->EditingController()->Edit());
  ASSERT_NE(ACombo, nullptr);
  EXPECT_EQ(ACombo->Text(), "Routers");
  Key(VK_F4);
  ASSERT_TRUE(ACombo->DroppedDown());
  auto* AProperties = static_cast<TqcLookupComboBoxProperties*>(ACombo->ActiveProperties());
  EXPECT_EQ(AProperties->Grid()->RecordCount(), 3) << "the list is the lookup table";
  Key(VK_DOWN);  // Routers to Modems
  Key(VK_RETURN);
  EXPECT_FALSE(ACombo->DroppedDown());
  EXPECT_EQ(Table.State(), dsEdit);
  ADC->Post();
  Pump();
  EXPECT_EQ(ADC->GetValue(0, 2).AsInteger(), 3);
  EXPECT_EQ(Text(0, 2), "Modems");
  EXPECT_EQ(Conn.ExecSQL("UPDATE orders SET note = note WHERE id = 1 AND category = 3"), 1) << "the key was posted";

  // A lookup field whose key field is missing holds its (empty) text and cannot be edited.
  Table.Close();
  CategoryName.SetKeyFields("nothing");
  Table.Open();
  Pump();
  EXPECT_EQ(DBView->Columns(2)->PropertiesValue()->ClassName(), "TqcTextEditProperties");
  EXPECT_FALSE(ADC->CanEditItem(2));
  EXPECT_TRUE(ADC->GetValue(0, 2).IsNull());
}

// A lookup field's column sorts by the keys it holds, or by the titles it
// shows when the controller is told to sort by display text.
TEST_F(GridDBViewData, ALookupFieldColumnSortsByKeyOrByItsTitles) {
  MakeOrders(9);
  AddCategoryLookup();
  MakeDBView({"id", "name", "category_name", "category"});
  TqcGridDBDataController* ADC = DBView->DataController();
  struct TCase {
    bool ByText;
    std::vector<String> Titles;  // of rows 0, 3 and 6 (three records per category)
  };
  // Keys: Cables 1, Routers 2, Modems 3.
  for (const TCase& C : {TCase{false, {"Cables", "Routers", "Modems"}}, TCase{true, {"Cables", "Modems", "Routers"}}}) {
    SCOPED_TRACE(C.ByText);
    TqcDataControllerOptions AOptions = ADC->GetOptions() & ~qcDcoBit(dcoSortByDisplayText);
    ADC->SetOptions(C.ByText ? AOptions | qcDcoBit(dcoSortByDisplayText) : AOptions);
    DBView->Columns(2)->SetSortOrder(soNone);
    DBView->Columns(2)->SetSortOrder(soAscending);
    Pump();
    EXPECT_EQ((std::vector<String>{Text(0, 2), Text(3, 2), Text(6, 2)}), C.Titles);
    EXPECT_EQ(Shown(0, 2), C.Titles[0]);
    for (int ARow = 0; ARow + 1 < 9; ++ARow) {
      bool AInOrder = C.ByText ? Text(ARow, 2) <= Text(ARow + 1, 2) : Text(ARow, 3) <= Text(ARow + 1, 3);
      EXPECT_TRUE(AInOrder) << "row " << ARow;
    }
  }
}

TEST_F(GridDBViewData, EachColumnTakesTheEditorItsFieldCallsFor) {
  MakeOrders(5);
  AddCategoryLookup();
  MakeDBView({"id", "name", "price", "category_name", "missing"});
  struct TCase {
    const char* FieldName;
    const char* Properties;
  };
  // The controller keeps a lookup field's key: the lookup combo box edits it.
  for (const TCase& C : {TCase{"id", "TqcMaskEditProperties"}, TCase{"name", "TqcMaskEditProperties"},
                         TCase{"price", "TqcCurrencyEditProperties"},
                         TCase{"category_name", "TqcLookupComboBoxProperties"},
                         TCase{"missing", "TqcTextEditProperties"}}) {
    SCOPED_TRACE(C.FieldName);
    TqcCustomEditProperties* AProperties = DBView->GetColumnByFieldName(C.FieldName)->PropertiesValue();
    ASSERT_NE(AProperties, nullptr);
    EXPECT_EQ(AProperties->ClassName(), C.Properties);
  }
  // Closed, the fields are gone: the value types choose again.
  Table.Close();
  EXPECT_EQ(DBView->GetColumnByFieldName("price")->DataBinding()->Field(), nullptr);
}

// The DB view over the orders with the lookup column, in the four looks,
// enabled above and disabled below; a record focused and a header hot.
TEST_F(GridDBViewData, PaintsInEveryLook) {
  MakeOrders(40);
  AddCategoryLookup();
  Table.Open();
  form->SetBounds(0, 0, 4 * 330 + 10, 2 * 250 + 10);
  grid->SetVisible(false);
  std::vector<TqcGridDBTableView*> AViews;
  for (int I = 0; I < 8; ++I) {
    auto* AGrid = new TqcGrid(form);
    AGrid->SetParent(form);
    AGrid->SetBounds(5 + I % 4 * 330, 5 + I / 4 * 250, 320, 240);
    if (I % 4 < 3)
      AGrid->LookAndFeel()->SetKind(TqcLookAndFeelKind(I % 4));
    else
      AGrid->LookAndFeel()->SetNativeStyle(true);
    if (I >= 4) AGrid->SetEnabled(false);
    TqcGridLevel* ALevel = AGrid->RootLevel()->Add();
    auto* AView = qcCreateGridView<TqcGridDBTableView>(form);
    AView->OptionsView()->SetIndicator(true);
    AView->OptionsView()->SetGroupByBox(false);
    for (const char* AFieldName : {"id", "name", "category_name", "price"}) {
      TqcGridDBColumn* AColumn = AView->CreateColumn();
      AColumn->SetFieldName(AFieldName);
      AColumn->SetWidth(AFieldName == String("id") ? 40 : 90);
    }
    ALevel->SetGridView(AView);
    AView->DataController()->SetDataSource(&Source);
    AViews.push_back(AView);
  }
  ShowForm();
  for (TqcGridDBTableView* AView : AViews) {
    static_cast<TqcGridTableController*>(AView->Controller())->FocusRecord(1, false);
    if (TqcGridHeaderViewInfo* AHeader = AView->ViewInfo()->HeaderViewInfo(); AHeader && AHeader->Count() > 2)
      AHeader->Items(2)->SetState(gcsSelected);
  }
  AViews[0]->Site()->SetFocus();
  Pump();
  for (TqcGridDBTableView* AView : AViews) {
    EXPECT_EQ(AView->ViewData()->RecordCount(), 40);
    String AText;
    AView->ViewData()->GetRecordByIndex(1)->GetDisplayText(2, AText);
    EXPECT_EQ(AText, "Modems");
  }
  if (const char* ADir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(ADir) + "/db_table_view.png");
}

// With one record selectable at a time the focused record is the selected
// one, drawn highlighted, in grid mode as in full mode: moving or reloading
// the window under it keeps it selected.
class GridDBViewDataSingleSelection : public GridDBViewData {
protected:
  void MoveAround(bool AGridMode) {
    MakeOrders(400);
    MakeDBView({"id", "name"}, AGridMode);
    TqcGridDBDataController* ADC = DBView->DataController();
    const int AWindow = view->ViewData()->RecordCount();
    auto AExpectSelected = [&](const char* AWhat) {
      Pump();
      EXPECT_EQ(ADC->GetSelectedCount(), 1) << AWhat;
      EXPECT_TRUE(ADC->IsRowSelected(Focused())) << AWhat;
      EXPECT_EQ(FocusedName(), Table.FieldByName("name")->AsString()) << AWhat;
    };
    AExpectSelected("opened");
    for (int I = 0; I < AWindow + 3; ++I) Key(VK_DOWN);
    AExpectSelected("down past the window");
    Key(VK_NEXT);
    AExpectSelected("a page down");
    Key(VK_END, {VK_CONTROL});
    AExpectSelected("the last record");
    Key(VK_UP);
    AExpectSelected("up from the end");
    Table.SetRecNo(200);
    AExpectSelected("the dataset moved far");
    Key(VK_HOME, {VK_CONTROL});
    AExpectSelected("the first record");
  }
};

TEST_F(GridDBViewDataSingleSelection, FullMode) { MoveAround(false); }
TEST_F(GridDBViewDataSingleSelection, GridMode) { MoveAround(true); }

// The selected record is drawn in the selection colours while the grid has the
// focus and in the inactive ones while another control has it, also when it
// was laid out before the focus came (the grid shown, then focused).
TEST_F(GridDBViewDataSingleSelection, TheSelectedRowsColoursFollowTheGridsFocus) {
  MakeOrders(50);
  auto* AOther = new TEdit(form);
  AOther->SetParent(form);
  AOther->SetBounds(10, 290, 80, 20);
  MakeDBView({"id", "name"}, false);
  TqcLookAndFeelPainterClass APainter = grid->GetLookAndFeelPainter();
  auto AColour = [&] {
    Pump();
    auto* ACell = dynamic_cast<TqcGridTableDataCellViewInfo*>(
        RowLayout(Focused())->GetCellViewInfoByItem(DBView->Columns(1)));
    return ACell ? ACell->Params.Color : clNone;
  };
  ASSERT_TRUE(grid->IsFocused());
  EXPECT_EQ(AColour(), APainter->DefaultSelectionColor()) << "focused after it was laid out";
  AOther->SetFocus();
  EXPECT_EQ(AColour(), APainter->DefaultInactiveColor()) << "another control has the focus";
  view->Site()->SetFocus();
  EXPECT_EQ(AColour(), APainter->DefaultSelectionColor()) << "back in the grid";
}

}  // namespace qcgriddbviewdata
