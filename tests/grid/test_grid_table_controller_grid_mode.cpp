// The table controller over a dataset in grid mode: the view holds a window
// of the dataset, and where the controller would stop at the window's ends it
// moves the dataset instead (the top record's limits, the first and last
// records, the ends, the scroll bar and the pages).
#include "../db/DBTestSupport.h"
#include "grid/qcGridDBTableView.h"
#include "test_grid_table_keys_fixture.h"

namespace qcgridtablegridmode {
namespace {

using qcgridtablekeys::QcGridTableViewTest;

class GridModeController : public QcGridTableViewTest {
protected:
  void TearDown() override {
    // the view goes with the form, before the dataset it reads
    QcGridTableViewTest::TearDown();
    Source.SetDataSet(nullptr);
    Table.Close();
  }

  void MakeOrders(int ACount) {
    Conn.SetDatabaseName(Folder.File("orders.db"));
    Conn.ExecSQL("CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40));");
    Conn.StartTransaction();
    for (int i = 1; i <= ACount; ++i)
      Conn.ExecSQL("INSERT INTO orders (name) VALUES (?)", {Variant(Format("Order %05d", i))});
    Conn.Commit();
    Table.SetConnection(&Conn);
    Table.SetTableName("orders");
    Source.SetDataSet(&Table);
  }

  // A DB view of the orders in grid mode with a window of ABuffer records
  // (0: the default), the dataset opened and moved to ARecNo first.
  void MakeGridModeView(int ABuffer = 0, int ARecNo = 1, bool AShow = true) {
    DBView = qcCreateGridView<TqcGridDBTableView>(grid);
    for (const char* field : {"id", "name"}) {
      TqcGridDBColumn* column = DBView->CreateColumn();
      column->SetFieldName(field);
      column->SetWidth(90);
    }
    TqcDBDataModeController* modes = DBView->DataController()->DataModeController();
    modes->SetGridModeBufferCount(ABuffer);
    modes->SetGridMode(true);
    DBView->DataController()->SetDataSource(&Source);
    Table.Open();
    if (ARecNo > 1) Table.SetRecNo(ARecNo);
    grid->RootLevel()->Add()->SetGridView(DBView);
    view = DBView;
    if (!AShow) return;
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
  }

  String Name(int ARecord) {
    String text;
    view->ViewData()->GetRecordByIndex(ARecord)->GetDisplayText(1, text);
    return text;
  }
  String FocusedName() { return Name(Focused()); }
  String TopName() { return Name(Top()); }
  int Window() { return view->ViewData()->RecordCount(); }
  int Page() { return Layout()->VisibleRecordCount(); }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Table;
  TDataSource Source;
  TqcGridDBTableView* DBView = nullptr;
};

}  // namespace

TEST_F(GridModeController, AViewShownOnADatasetsLaterRecordShowsItWithoutMovingIt) {
  MakeOrders(1000);
  // the dataset's record is the last of its window: only a layout knows how
  // many records before it the view shows
  MakeGridModeView(0, 500, false);
  ASSERT_EQ(Window(), 100);
  ASSERT_EQ(FocusedName(), "Order 00500");
  Controller()->MakeFocusedRecordVisible();
  EXPECT_TRUE(Controller()->ScrollPending()) << "no bounds yet: the request waits";
  EXPECT_EQ(Table.RecNo(), 500);
  ShowForm();
  Pump();
  AdvanceManualClock(5);
  Pump();
  EXPECT_FALSE(Controller()->ScrollPending());
  EXPECT_EQ(Table.RecNo(), 500) << "the user's record stays the dataset's";
  EXPECT_EQ(FocusedName(), "Order 00500");
  int page = Page();
  ASSERT_GT(page, 3);
  EXPECT_EQ(Top(), Focused() - page + 1) << "shown at the bottom, the records before it above";
  EXPECT_EQ(TopName(), Format("Order %05d", 500 - page + 1));
  // a later layout keeps the dataset's record
  grid->SetBounds(10, 10, 400, 200);
  Pump();
  AdvanceManualClock(5);
  Pump();
  EXPECT_EQ(Table.RecNo(), 500);
  EXPECT_EQ(FocusedName(), "Order 00500");
}

TEST_F(GridModeController, ThePendingScrollGoesWithTheView) {
  MakeOrders(300);
  MakeGridModeView(0, 250, false);
  Controller()->MakeFocusedRecordVisible();
  ASSERT_TRUE(Controller()->ScrollPending());
  // the view and its controller go with the timer set: nothing fires later
  delete grid;
  grid = nullptr;
  view = nullptr;
  AdvanceManualClock(5);
  Pump();
  EXPECT_EQ(Table.RecNo(), 250);
}

TEST_F(GridModeController, KeysAtTheWindowsEndsMoveTheDataset) {
  struct TCase {
    const char* Name;
    int StartRecNo;
    Word Key;
    std::vector<Word> Modifiers;
    int RecNo;  // the dataset's record after the key, the focused one
    bool Start, Finish;
  } cases[] = {
      {"Up on the window's first record", 500, VK_UP, {}, 499, false, false},
      {"Page Up on the top record: a page back", 500, VK_PRIOR, {}, 490, false, false},
      {"Page Down on the last shown record", 509, VK_NEXT, {}, 519, false, false},
      {"Down on the last record", 1000, VK_DOWN, {}, 1000, false, true},
      {"Up on the first record", 1, VK_UP, {}, 1, true, false},
      {"Page Up on the first record", 1, VK_PRIOR, {}, 1, true, false},
      {"Page Down on the last record", 1000, VK_NEXT, {}, 1000, false, true},
  };
  MakeOrders(1000);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    // a window of ten records, and the record given on the top of the view
    MakeGridModeView(10, 1);
    ASSERT_EQ(Window(), 10);
    ASSERT_GE(Page(), 10) << "the view shows the whole window";
    Table.SetRecNo(c.StartRecNo);
    Pump();
    if (c.Key == VK_PRIOR || c.Key == VK_UP) {
      // the top record focused: its window starts there
      Table.SetRecNo(c.StartRecNo + 9);
      Table.SetRecNo(c.StartRecNo);
      Pump();
      ASSERT_EQ(Focused(), Top());
    }
    ASSERT_EQ(FocusedName(), Format("Order %05d", c.StartRecNo));
    Key(c.Key, c.Modifiers);
    EXPECT_EQ(Table.RecNo(), c.RecNo);
    EXPECT_EQ(FocusedName(), Format("Order %05d", c.RecNo));
    EXPECT_EQ(Controller()->IsStart(), c.Start);
    EXPECT_EQ(Controller()->IsFinish(), c.Finish);
  }
}

TEST_F(GridModeController, TheTopRecordsLimitsMoveTheDatasetPastTheWindow) {
  MakeOrders(1000);
  MakeGridModeView(10, 1);
  Table.SetRecNo(509);
  Table.SetRecNo(500);  // the window is 500 to 509, its first record current
  Pump();
  ASSERT_EQ(TopName(), "Order 00500");
  // before the window's start: the dataset goes back by the difference
  Controller()->SetTopRecordIndex(-5);
  Pump();
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(TopName(), "Order 00495");
  EXPECT_EQ(Controller()->GetScrollBarPos(), 494);
  EXPECT_EQ(Controller()->GetScrollBarRecordCount(), 1000);
  // at the dataset's start nothing is left to go back to
  Table.First();
  Pump();
  Controller()->SetTopRecordIndex(-5);
  EXPECT_EQ(Top(), 0);
  EXPECT_EQ(TopName(), "Order 00001");
  EXPECT_EQ(Table.RecNo(), 1);
  EXPECT_EQ(Controller()->GetScrollBarPos(), 0);
  // past the window's end: the dataset goes forward, the top stays in the window
  Controller()->SetTopRecordIndex(1000);
  Pump();
  EXPECT_GE(Top(), 0);
  EXPECT_LT(Top(), Window());
  EXPECT_GT(Table.RecNo(), 10) << "the dataset moved on";
  EXPECT_EQ(Controller()->GetScrollBarPos(), Data()->GetRecordsBeforeWindow() + Top());
}

TEST_F(GridModeController, ALayoutKeepsTheDatasetsRecord) {
  MakeOrders(1000);
  MakeGridModeView(0, 1);
  Table.SetRecNo(100);  // the last record of the first window
  Pump();
  AdvanceManualClock(5);
  Pump();
  ASSERT_EQ(FocusedName(), "Order 00100");
  for (int height : {120, 500, 60, 300}) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    grid->SetBounds(10, 10, 400, height);
    Pump();
    AdvanceManualClock(5);
    Pump();
    EXPECT_EQ(Table.RecNo(), 100);
    EXPECT_EQ(FocusedName(), "Order 00100");
    EXPECT_GE(Top(), 0);
    EXPECT_LE(Top(), Focused());
  }
}

}  // namespace qcgridtablegridmode
