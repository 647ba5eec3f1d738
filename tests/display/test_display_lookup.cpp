// The lookup combo box on a real X server over a SQLite table: typing opens
// the list, completes the record's text and filters the open list; the arrows and Enter
// choose a record; the list opened by the button is chosen from by a click on
// a row after the row under the pointer was highlighted. Each open list is
// read back from the screen.
#include "display_fixture.h"

#include "editors/qcDBLookupComboBox.h"
#include "platform/gui/Forms.h"
#include "tests/db/DBTestSupport.h"

using namespace display;

namespace {

// X11 key symbols, sent through the server like a user's keystrokes; kAlt is the left Alt key,
// held with Down to open the list.
constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d, kAlt = 0xffe9;

class DisplayLookup : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A skip in the base SetUp returns here rather than ending the test, so without this check the
    // database and form would be built with no display to show them.
    if (::testing::Test::IsSkipped()) return;
    Conn.SetDatabaseName(Folder.File("display.db"));
    // The inserts give no id, so SQLite numbers the rows from 1 in this order: Blueberry gets 4,
    // Cherry 5. The tests rely on those ids, on the alphabetical order and on Blueberry being the
    // only title in "Bl"; add new rows with care.
    Conn.ExecSQL(
        "CREATE TABLE cats (id INTEGER PRIMARY KEY, title VARCHAR(20), code VARCHAR(6));"
        "INSERT INTO cats (title, code) VALUES ('Apple', 'A1'), ('Apricot', 'A2'), ('Banana', 'B1'),"
        " ('Blueberry', 'B2'), ('Cherry', 'C1'), ('Date', 'D1'), ('Elder', 'E1'), ('Fig', 'F1'), ('Grape', 'G1'),"
        " ('Guava', 'G2'), ('Kiwi', 'K1'), ('Lemon', 'L1');");
    Cats.SetConnection(&Conn);
    Cats.SetTableName("cats");
    Cats.Open();
    CatsSource.SetDataSet(&Cats);
    Form = MakeForm("Lookup", Bounds(80, 120, 320, 260), bsNone);
    Combo = MakeChild<TqcLookupComboBox>(Form, Bounds(20, 20, 180, 21));
    TqcLookupComboBoxProperties* P = Combo->Properties();
    P->SetListSource(&CatsSource);
    P->SetKeyFieldNames("id");
    // The title comes first, so it is column 0 of the list and the text the tests expect in the
    // editor.
    P->SetListFieldNames("title;code");
  }
  void TearDown() override {
    // The form owns the combo box, which reads from CatsSource, so it goes while the data members
    // still exist. After a skipped SetUp the pointer is null and the delete does nothing.
    delete Form;
    Form = nullptr;
    DisplayTest::TearDown();
  }
  HWND PopupHandle() { return Combo->PopupWindowIfMade() ? Combo->PopupWindowIfMade()->Handle() : nullptr; }
  // DroppedDown() is tested first because the popup window may not have been made before the first
  // drop-down.
  bool Open() { return Combo->DroppedDown() && Combo->PopupWindowIfMade()->Visible(); }
  TqcLookupDBGrid* List() { return Combo->Properties()->Grid(); }
  // Call this only while the popup exists. The 40 pixels above it leave room for the 21-pixel
  // editor when the list hangs below.
  TRect ShotRect() {
    TRect APopup;
    GetWindowRect(PopupHandle(), APopup);
    return TRect(APopup.Left - 20, APopup.Top - 40, APopup.Right + 20, APopup.Bottom + 10);
  }
  // Keys go through the server, so the combo box having the focus is not enough: the form must
  // hold the keyboard too, or the typed keys could land elsewhere.
  bool Focus() {
    Form->Show();
    if (!ScreenShows(Form->Handle())) return false;
    Combo->SetFocus();
    return WaitFor([&] { return Combo->Focused() && HoldsKeyboard(Form); });
  }

  // Members are destroyed in reverse order: the source, the table, the connection, and last the
  // folder with the database file.
  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Cats;
  TDataSource CatsSource;
  TForm* Form = nullptr;
  TqcLookupComboBox* Combo = nullptr;
};

}  // namespace

TEST_F(DisplayLookup, TypingFiltersCompletesAndEnterChooses) {
  ASSERT_TRUE(Focus());
  X().Type("b");
  // the first character opens the list on the record it found; the list
  // filters by what is typed while it is open
  ASSERT_TRUE(WaitFor([&] { return Open() && Combo->Text() == "Banana"; }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  // The "l" replaces the completed rest of "Banana", making the typed text "bl", which leaves one
  // record in the list.
  X().Type("l");
  ASSERT_TRUE(WaitFor([&] { return Combo->Text() == "Blueberry" && List()->RecordCount() == 1; }))
      << "the list holds the records typed";
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  Shot("lookup-typed", ShotRect());
  // Two Enters are sent: the first is awaited as the list closing, and the edit value is checked
  // only after the second.
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Combo->EditValue().IsNull() && !Combo->EditValue().IsEmpty(); }));
  // The value is the id from the key field, not the row's position, which would be 3 in the
  // unfiltered list.
  EXPECT_EQ(Combo->EditValue().AsInteger(), 4);
  EXPECT_EQ(Combo->Text(), "Blueberry");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayLookup, ArrowsMoveTheRecordInTheOpenList) {
  ASSERT_TRUE(Focus());
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  // With no record chosen yet, the first Down goes to Apple and the second to Apricot.
  X().Tap(kDown);
  X().Tap(kDown);
  ASSERT_TRUE(WaitFor([&] { return Combo->Text() == "Apricot"; }));
  // The editor's text and the list's focused row are awaited separately, so the screen is compared
  // only once both have moved.
  ASSERT_TRUE(WaitFor([&] { return List()->GetDisplayText(List()->FocusedRow(), 0) == "Apricot"; }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  Shot("lookup-keys", ShotRect());
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "Apricot");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayLookup, AClickOnARowChoosesIt) {
  ASSERT_TRUE(Focus());
  // the drop-down button at the editor's right edge
  TPoint AButton = Combo->ClientToScreen(TPoint{Combo->Width() - 6, 10});
  X().Click(AButton.X, AButton.Y);
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  TqcLookupDBGrid* AList = List();
  // Waits for the rows to be laid out, since Items[4] is read next.
  ASSERT_TRUE(WaitFor([&] { return AList->ViewInfo()->Rows.Count() > 5; }));
  // Rows count from 0, so row 4 is the fifth record, Cherry. The bounds are relative to the list
  // and need converting to screen coordinates.
  const TRect ARowBounds = AList->ViewInfo()->Rows.Items[4]->Bounds;
  TPoint ARow = AList->ClientToScreen(TPoint{ARowBounds.Left + 20, (ARowBounds.Top + ARowBounds.Bottom) / 2});
  // Two moves 2 pixels apart inside the same row give the list pointer motion over it before any
  // button is pressed.
  X().MoveTo(ARow.X, ARow.Y - 2);
  Settle();
  X().MoveTo(ARow.X, ARow.Y);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return AList->FocusedRow() == 4; })) << "the row under the pointer is highlighted";
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  Shot("lookup-hot", ShotRect());
  X().Click(ARow.X, ARow.Y);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "Cherry");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayLookup, DropDownWidthAndHeightSizeTheOpenList) {
  TqcLookupComboBoxProperties* P = Combo->Properties();
  // The width is set well past the editor's 180 pixels, so a list that merely followed the editor
  // would fail the check below.
  P->SetDropDownWidth(300);
  P->SetDropDownHeight(120);
  ASSERT_TRUE(Focus());
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(ScreenShows(PopupHandle())) << "the sized list on the screen";
  TRect APopup;
  GetWindowRect(PopupHandle(), APopup);
  EXPECT_EQ(APopup.Width(), 300);
  EXPECT_EQ(APopup.Height(), 120);
  Shot("lookup-sized", ShotRect());
  X().Tap(kDown);
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Combo->DroppedDown(); }));
  EXPECT_EQ(Combo->Text(), "Apple");
}
