// The lookup grid over a SQLite table: row and header geometry, the row count
// for a height, column widths and options, the keys, header sorting, the mouse
// and its automatic scrolling, drop-down hot tracking, the dataset-bound
// columns' defaults and the grid-mode scroll bar.
#include <gtest/gtest.h>

#include "editors/qcEditDBRegisteredRepositoryItems.h"
#include "editors/qcLookupDBGrid.h"
#include "platform/rtl/SyncObjs.h"
#include "test_lookup_support.h"

namespace {

// Shows a lookup grid of 300 by 200 over the SQLite table, with the code in column 0 and the title
// in column 1, and gives it the focus. Tests change options or send input, let Pump process the
// messages, and then read the focus, the top row or the layout kept in ViewInfo. The helpers turn
// laid-out cells and headers into screen points for the mouse, so they depend on a layout that is
// up to date. Expected positions are derived from the measured row height and visible row count,
// which vary with the font.
class LookupGridTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    MakeForm(420, 320);
    Db = std::make_unique<TLookupDatabase>();
    Db->Cats.Open();
    Grid = new TqcLookupDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(10, 10, 300, 200);
    Grid->SetDataSource(&Db->CatsSource);
    Grid->SetListFieldNames("code;title");
    ShowForm();
    Grid->SetFocus();
    Pump();
  }
  void TearDown() override {
    // The form and its grid go before the database, whose CatsSource the grid is still bound to.
    FreeForm();
    Db.reset();
  }
  // The mouse helpers take screen coordinates, while the layout's rectangles are in the grid's
  // client coordinates.
  TPoint ScreenOf(int X, int Y) { return Grid->ClientToScreen(TPoint{X, Y}); }
  // The centre of a visible row's cell in a column.
  TPoint CellPoint(int ARow, int AColumn) {
    // Searches by record index because the laid-out rows start at the top row: after scrolling,
    // item 0 is no longer record 0. A row that is scrolled out has no cell to point at and is
    // reported as a failure.
    for (const auto& R : Grid->ViewInfo()->Rows.Items)
      if (R->RowIndex == ARow) {
        const TRect& B = R->Cells[size_t(AColumn)]->Bounds;
        return ScreenOf((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
      }
    ADD_FAILURE() << "row " << ARow << " is not visible";
    return TPoint{0, 0};
  }
  TPoint HeaderPoint(int AColumn) {
    const TRect& B = Grid->ViewInfo()->Columns.Items[size_t(AColumn)]->Bounds;
    return ScreenOf((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  }
  // What the grid's own scroll bar tells it for a scroll code.
  void ScrollBy(TScrollCode ACode, int APosition = 0) {
    TqcControlScrollBar* ABar = Grid->VScrollBar();
    ASSERT_TRUE(ABar->OnScroll);
    // Calls the handler directly, as the bar would, so no thumb has to be dragged. APosition
    // matters for scPosition; the line and page codes are sent with 0.
    ABar->OnScroll(ABar, ACode, APosition);
    Pump();
  }
  String FocusedTitle() { return Grid->GetDisplayText(Grid->FocusedRow(), 1); }

  std::unique_ptr<TLookupDatabase> Db;
  TqcLookupDBGrid* Grid = nullptr;
};

// A horizontal line takes one pixel of the row's height, so glBoth and glHorizontal add 1 to the
// text height, while a vertical line adds nothing.
TEST_F(LookupGridTest, RowHeightFollowsTheHorizontalLines) {
  const int AText = Grid->TextRowHeight();
  struct TCase {
    TqcLookupGridLines Lines;
    int Extra;
  } const ACases[] = {{glBoth, 1}, {glHorizontal, 1}, {glVertical, 0}, {glNone, 0}};
  for (const TCase& C : ACases) {
    Grid->Options()->SetGridLines(C.Lines);
    EXPECT_EQ(Grid->RowHeight(), AText + C.Extra) << int(C.Lines);
    // the rows laid out take that height too
    ASSERT_GT(Grid->ViewInfo()->Rows.Count(), 1);
    EXPECT_EQ(Grid->ViewInfo()->Rows.Items[0]->Bounds.Height(), AText + C.Extra);
  }
}

// HeightForRows and RowCountForHeight are inverses, apart from rounding. The second rounds down to
// whole rows, keeps the count between 1 and the record count, and changes the height passed in to
// fit. With a header of 20 and rows of 18, a height of 83 gives (83 - 20) / 18 = 3 rows and comes
// back as 20 + 54 = 74.
TEST_F(LookupGridTest, HeightForRowsAndRowsForAHeight) {
  const int AHeader = Grid->HeaderHeight(), ARow = Grid->RowHeight();
  ASSERT_GT(AHeader, 0);
  EXPECT_EQ(Grid->HeightForRows(5), AHeader + 5 * ARow);
  struct TCase {
    const char* Name;
    int Height, Rows;
  } const ACases[] = {
      {"below one row", AHeader + ARow / 2, 1},
      {"less than the header", 1, 1},
      {"exactly three rows", AHeader + 3 * ARow, 3},
      {"three and a half rows", AHeader + 3 * ARow + ARow / 2, 3},
      {"more rows than records", AHeader + 1000 * ARow, TLookupDatabase::Count()},
  };
  for (const TCase& C : ACases) {
    // A copy, because the call writes the adjusted height back into its argument.
    int AHeight = C.Height;
    EXPECT_EQ(Grid->RowCountForHeight(AHeight), C.Rows) << C.Name;
    EXPECT_EQ(AHeight, AHeader + C.Rows * ARow) << C.Name;
  }
  Grid->Options()->SetShowHeader(false);
  EXPECT_EQ(Grid->HeaderHeight(), 0);
  EXPECT_EQ(Grid->HeightForRows(2), 2 * Grid->RowHeight());
}

TEST_F(LookupGridTest, NoRecordsStillCountOneRow) {
  Db->Conn.ExecSQL("DELETE FROM cats");
  // The rows are deleted by SQL on the connection, past the dataset, so it is closed and reopened
  // to read the empty table.
  Db->Cats.Close();
  Db->Cats.Open();
  ASSERT_EQ(Grid->RecordCount(), 0);
  int AHeight = 500;
  // The minimum of one row wins over the record count of 0, so an empty list still has a body
  // below its header.
  EXPECT_EQ(Grid->RowCountForHeight(AHeight), 1);
  EXPECT_EQ(AHeight, Grid->HeaderHeight() + Grid->RowHeight());
  // keys on an empty list do nothing
  Key(VK_DOWN);
  Key(VK_END);
  EXPECT_EQ(Grid->FocusedRow(), -1);
}

TEST_F(LookupGridTest, ColumnWidthRules) {
  TqcLookupGrid APlain(nullptr);
  TqcLookupGridColumn* AColumn = APlain.Columns()->Add();
  EXPECT_EQ(AColumn->Width(), 64) << "never written";
  EXPECT_FALSE(AColumn->IsWidthAssigned()) << "so not stored";
  // The width of 40 is written before the minimum of 50 exists, so this also shows that raising
  // the minimum corrects a width already set.
  AColumn->SetWidth(40);
  AColumn->SetMinWidth(50);
  EXPECT_EQ(AColumn->Width(), 50) << "the minimum raises the width";
  AColumn->SetMinWidth(-5);
  EXPECT_EQ(AColumn->MinWidth(), 0);
  EXPECT_EQ(AColumn->SortOrder(), soNone);
  TqcLookupGridColumn ALoose;
  EXPECT_EQ(ALoose.SortOrder(), soNone) << "a column of no grid";
  TqcLookupGridOptions AOptions;
  EXPECT_FALSE(AOptions.AnsiSort()) << "options of no grid";
  // These two options are kept by the grid's data controller, so without a grid the setter has
  // nowhere to store the value and the getter still reads false.
  AOptions.SetCaseInsensitive(true);
  EXPECT_FALSE(AOptions.CaseInsensitive());
}

TEST_F(LookupGridTest, ColumnsShareTheClientWidth) {
  TqcLookupGridColumn* ACode = Grid->Columns()->Items(0);
  TqcLookupGridColumn* ATitle = Grid->Columns()->Items(1);
  ACode->SetWidth(50);
  ACode->SetFixed(true);
  ATitle->SetWidth(100);
  // The layout is rebuilt while messages are processed; reading the bounds before this could give
  // the old widths.
  Pump();
  const auto& AColumns = Grid->ViewInfo()->Columns.Items;
  const TRect AClient = Grid->ViewInfo()->ClientBounds;
  EXPECT_EQ(AColumns[0]->Bounds.Width(), 50) << "a fixed column keeps its width";
  EXPECT_EQ(AColumns[1]->Bounds.Left, AColumns[0]->Bounds.Right);
  // The second column's 100 is not its final width: it is stretched to the client's right edge,
  // since the first column is fixed and cannot share the remainder.
  EXPECT_EQ(AColumns[1]->Bounds.Right, AClient.Right) << "the rest goes to the other column";
}

// With RowSelect on, the focused column is -1 whatever is asked for. Switching the option on again
// also drops a column focused in between.
TEST_F(LookupGridTest, RowSelectNeverFocusesAColumn) {
  Grid->SetFocusedColumn(1);
  EXPECT_EQ(Grid->FocusedColumn(), -1);
  Grid->Options()->SetRowSelect(false);
  Grid->SetFocusedColumn(7);
  EXPECT_EQ(Grid->FocusedColumn(), 1) << "limited to the last column";
  Grid->Options()->SetRowSelect(true);
  EXPECT_EQ(Grid->FocusedColumn(), -1);
}

TEST_F(LookupGridTest, OptionsAssignCopiesAllSix) {
  TqcLookupDBGrid AOther(nullptr);
  AOther.Options()->SetAnsiSort(true);
  AOther.Options()->SetCaseInsensitive(true);
  AOther.Options()->SetColumnSorting(false);
  AOther.Options()->SetGridLines(glVertical);
  AOther.Options()->SetRowSelect(false);
  AOther.Options()->SetShowHeader(false);
  // Only the grid that receives the options is on the form. Reading them back through it shows
  // that the two sort options reached its own data controller.
  Grid->Options()->Assign(AOther.Options());
  TqcLookupGridOptions* O = Grid->Options();
  EXPECT_TRUE(O->AnsiSort());
  EXPECT_TRUE(O->CaseInsensitive());
  EXPECT_FALSE(O->ColumnSorting());
  EXPECT_EQ(O->GridLines(), glVertical);
  EXPECT_FALSE(O->RowSelect());
  EXPECT_FALSE(O->ShowHeader());
  EXPECT_TRUE(Grid->DataController()->HasOption(dcoCaseInsensitive)) << "kept by the data controller";
}

// The page keys first go to the edge of the visible rows, and move the page only when the focus is
// already there, keeping one row in common. With 9 visible rows, Page Down goes to row 8 and then
// to row 16 with row 8 on top; Page Up goes to row 8 and then to row 0.
TEST_F(LookupGridTest, KeysMoveTheFocus) {
  const int ACount = TLookupDatabase::Count();
  Grid->SetFocusedRow(0);
  const int AVisible = Grid->VisibleRowCount();
  ASSERT_GT(AVisible, 3);
  // The list must be longer than one page for scrolling to show. The second Page Down asks for
  // more: 2 * AVisible - 1 records, or the limit at the end would change the expected top row.
  ASSERT_LT(AVisible, ACount);
  struct TStep {
    Word Key;
    bool Ctrl;
    int Row;
    int Top;
  } const ASteps[] = {
      {VK_DOWN, false, 1, 0},
      {VK_UP, false, 0, 0},
      {VK_UP, false, 0, 0},                               // limited to the first record
      {VK_NEXT, false, AVisible - 1, 0},                  // the last visible row
      {VK_NEXT, false, 2 * AVisible - 2, AVisible - 1},   // focused already: a page on first
      {VK_PRIOR, false, AVisible - 1, AVisible - 1},      // the top visible row
      {VK_PRIOR, false, 0, 0},                            // focused already: a page back
      {VK_END, false, ACount - 1, ACount - AVisible},     // RowSelect: the last record
      {VK_DOWN, false, ACount - 1, ACount - AVisible},    // limited to the last record
      {VK_HOME, true, 0, 0},
  };
  for (const TStep& S : ASteps) {
    Key(S.Key, S.Ctrl ? std::vector<Word>{VK_CONTROL} : std::vector<Word>{});
    EXPECT_EQ(Grid->FocusedRow(), S.Row) << "key " << S.Key;
    EXPECT_EQ(Grid->TopRowIndex(), S.Top) << "key " << S.Key;
  }
}

// Without RowSelect, Home and End alone move along the columns and leave the row at 3; Ctrl makes
// them move among the records.
TEST_F(LookupGridTest, KeysMoveTheColumnWithoutRowSelect) {
  Grid->Options()->SetRowSelect(false);
  Grid->SetFocusedRow(3);
  Grid->SetFocusedColumn(0);
  Key(VK_RIGHT);
  EXPECT_EQ(Grid->FocusedColumn(), 1);
  Key(VK_RIGHT);
  EXPECT_EQ(Grid->FocusedColumn(), 1) << "limited to the columns";
  Key(VK_HOME);
  EXPECT_EQ(Grid->FocusedColumn(), 0) << "Home without Ctrl: the first column";
  EXPECT_EQ(Grid->FocusedRow(), 3);
  Key(VK_END);
  EXPECT_EQ(Grid->FocusedColumn(), 1);
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(Grid->FocusedRow(), TLookupDatabase::Count() - 1) << "with Ctrl: the last record";
}

TEST_F(LookupGridTest, EnterReportsACloseUp) {
  std::vector<bool> AClosed;
  Grid->OnCloseUp = [&](TObject*, bool AAccept) { AClosed.push_back(AAccept); };
  Key(VK_RETURN);
  Grid->SetFocusedRow(2);
  Key(VK_RETURN);
  // Both presses report a close-up, but just the second flag is checked, because the test does not
  // set the focused row before the first.
  ASSERT_EQ(AClosed.size(), 2u);
  EXPECT_TRUE(AClosed[1]) << "accepted with a focused record";
}

// A click on a header sorts ascending, and the next one on the same header reverses it. Orders of
// other columns are cleared unless Shift is held, so the steps build on each other.
TEST_F(LookupGridTest, HeaderClicksSort) {
  int ASortings = 0;
  Grid->OnSortingChanged = [&](TObject*) { ++ASortings; };
  TqcLookupGridColumn* ACode = Grid->Columns()->Items(0);
  TqcLookupGridColumn* ATitle = Grid->Columns()->Items(1);
  Click(HeaderPoint(1));
  EXPECT_EQ(ATitle->SortOrder(), soAscending);
  Click(HeaderPoint(1));
  EXPECT_EQ(ATitle->SortOrder(), soDescending);
  EXPECT_EQ(Grid->GetDisplayText(0, 1), "Yuzu") << "the rows follow the order";
  // with Shift held the other column keeps its order; a plain click clears it
  InputKey(VK_SHIFT, true);
  Click(HeaderPoint(0));
  InputKey(VK_SHIFT, false);
  // The release of Shift has to be processed before the plain click that follows, or that click
  // would still add to the order instead of replacing it.
  Pump();
  EXPECT_EQ(ACode->SortOrder(), soAscending);
  EXPECT_EQ(ATitle->SortOrder(), soDescending);
  Click(HeaderPoint(0));
  EXPECT_EQ(ACode->SortOrder(), soDescending);
  EXPECT_EQ(ATitle->SortOrder(), soNone);
  // Four header clicks have changed the order by now. The bound is a minimum, as clearing one
  // column and sorting another may be reported separately.
  EXPECT_GE(ASortings, 4);
  // a column that may not sort, or a grid without column sorting, ignores clicks
  ATitle->SetSorting(false);
  Click(HeaderPoint(1));
  EXPECT_EQ(ATitle->SortOrder(), soNone);
  Grid->Options()->SetColumnSorting(false);
  Click(HeaderPoint(0));
  EXPECT_EQ(ACode->SortOrder(), soDescending);
}

TEST_F(LookupGridTest, CtrlClickOnAHeaderRemovesTheOrder) {
  TqcLookupGridColumn* ATitle = Grid->Columns()->Items(1);
  TqcLookupGridColumn* ACode = Grid->Columns()->Items(0);
  ACode->SetSortOrder(soDescending);
  ATitle->SetSortOrder(soAscending);
  Pump();
  // Ctrl is held down over the whole click and released afterwards, so both the press and the
  // release on the header see it.
  InputKey(VK_CONTROL, true);
  Click(HeaderPoint(1));
  InputKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(ATitle->SortOrder(), soNone);
  EXPECT_EQ(ACode->SortOrder(), soDescending) << "Ctrl clears nothing else";
}

TEST_F(LookupGridTest, HitTest) {
  const TqcLookupGridViewInfo& AInfo = *Grid->ViewInfo();
  const TRect AHeader = AInfo.Columns.Items[1]->Bounds;
  // The point is in client coordinates, and the small offset moves it off the cell's edge into its
  // interior.
  TqcLookupGridHitInfo AHit = Grid->HitTest(TPoint{AHeader.Left + 2, AHeader.Top + 2});
  EXPECT_EQ(AHit.Kind, lghtHeader);
  EXPECT_EQ(AHit.ColumnIndex, 1);
  const TRect ACell = AInfo.Rows.Items[2]->Cells[0]->Bounds;
  AHit = Grid->HitTest(TPoint{ACell.Left + 1, ACell.Top + 1});
  EXPECT_EQ(AHit.Kind, lghtCell);
  EXPECT_EQ(AHit.RowIndex, 2);
  EXPECT_EQ(AHit.ColumnIndex, 0);
  EXPECT_EQ(Grid->HitTest(TPoint{-3, 5}).Kind, lghtNone) << "outside the client area";
  // Makes the grid 40 pixels taller than its rows need, which leaves an empty strip below the last
  // record to test against.
  Grid->SetHeight(Grid->HeightForRows(TLookupDatabase::Count()) + 40);
  Db->Cats.Close();
  Db->Cats.Open();
  Pump();
  const TRect AEmpty = Grid->ViewInfo()->EmptyBottom;
  ASSERT_FALSE(IsRectEmpty(AEmpty));
  EXPECT_EQ(Grid->HitTest(TPoint{AEmpty.Left + 2, AEmpty.Bottom - 2}).Kind, lghtNone) << "below the last row";
}

// Focus follows the press and the drag, while the close-up is reported at the release: true over a
// cell, false elsewhere. A release outside the grid is therefore still reported, as a refusal.
TEST_F(LookupGridTest, ClickFocusesAndReleaseOnACellAccepts) {
  std::vector<bool> AClosed;
  Grid->OnCloseUp = [&](TObject*, bool AAccept) { AClosed.push_back(AAccept); };
  // The focused column can be checked only with RowSelect off; with it on, the column would stay
  // -1.
  Grid->Options()->SetRowSelect(false);
  Click(CellPoint(4, 1));
  EXPECT_EQ(Grid->FocusedRow(), 4);
  EXPECT_EQ(Grid->FocusedColumn(), 1);
  ASSERT_EQ(AClosed.size(), 1u);
  EXPECT_TRUE(AClosed[0]);
  // pressed on a cell, dragged over another row, released outside the grid
  MoveTo(CellPoint(1, 0));
  InputMouseButton(ibLeft, true);
  Pump();
  MoveTo(CellPoint(3, 0));
  EXPECT_EQ(Grid->FocusedRow(), 3) << "the row under the held mouse is focused";
  MoveTo(ScreenOf(Grid->Width() + 30, 20));
  InputMouseButton(ibLeft, false);
  Pump();
  ASSERT_EQ(AClosed.size(), 2u);
  EXPECT_FALSE(AClosed[1]) << "released off the cells";
}

TEST_F(LookupGridTest, HeldMouseBelowTheRowsScrollsDown) {
  Grid->SetFocusedRow(0);
  MoveTo(CellPoint(0, 0));
  InputMouseButton(ibLeft, true);
  Pump();
  const int AVisible = Grid->VisibleRowCount();
  // below the client area: the timer focuses the row after the last visible one
  MoveTo(ScreenOf(20, Grid->Height() + 20));
  // Scrolling is driven by a timer, so the loop pumps messages and waits until the goal is
  // reached, for up to 400 rounds of 5 ms, instead of relying on one fixed delay.
  for (int i = 0; i < 400 && Grid->TopRowIndex() < 3; ++i) {
    Pump();
    Sleep(5);
  }
  EXPECT_GE(Grid->TopRowIndex(), 3);
  // With row 3 on top the last visible row is 3 + AVisible - 1 = AVisible + 2, and the focus moves
  // along with that last row.
  EXPECT_GE(Grid->FocusedRow(), AVisible + 2);
  // above the rows: back up
  int ATop = Grid->TopRowIndex();
  MoveTo(ScreenOf(20, -20));
  for (int i = 0; i < 400 && Grid->TopRowIndex() >= ATop; ++i) {
    Pump();
    Sleep(5);
  }
  EXPECT_LT(Grid->TopRowIndex(), ATop);
  // Scrolling up focuses the top row, as scrolling down does the last visible one.
  EXPECT_EQ(Grid->FocusedRow(), Grid->TopRowIndex());
  InputMouseButton(ibLeft, false);
  Pump();
  int AStopped = Grid->TopRowIndex();
  // Waits at least 100 ms after the release, so a timer that is still running would have time to
  // move the top row.
  for (int i = 0; i < 20; ++i) {
    Pump();
    Sleep(5);
  }
  EXPECT_EQ(Grid->TopRowIndex(), AStopped) << "released: the scrolling stops";
}

TEST_F(LookupGridTest, DropDownModeFocusesTheRowUnderTheMouse) {
  const int ABorder = Grid->ClientWidth();
  Grid->SetDropDownMode(true);
  Pump();
  // The client bounds may lose nothing but the scroll bar's width. With a client width of 300 and
  // a bar of 17 they must exceed 282, so a border taking a single pixel would already fail.
  EXPECT_GT(Grid->ViewInfo()->ClientBounds.Width(), ABorder - 1 - Grid->VScrollBar()->Width()) << "no border";
  MoveTo(CellPoint(5, 1));
  EXPECT_EQ(Grid->FocusedRow(), 5);
  MoveTo(CellPoint(2, 0));
  EXPECT_EQ(Grid->FocusedRow(), 2);
  Grid->SetDropDownMode(false);
  Pump();
  MoveTo(CellPoint(6, 0));
  EXPECT_EQ(Grid->FocusedRow(), 2) << "outside drop-down mode a move alone focuses nothing";
}

TEST_F(LookupGridTest, ScrollBarLinesAndPages) {
  const int AVisible = Grid->VisibleRowCount();
  ASSERT_TRUE(Grid->VScrollBar()->Visible());
  ScrollBy(scLineDown);
  EXPECT_EQ(Grid->TopRowIndex(), 1);
  ScrollBy(scPageDown);
  // A page moves AVisible - 1 rows, so the last visible row becomes the top one: with 9 visible
  // rows, from 1 to 9.
  EXPECT_EQ(Grid->TopRowIndex(), 1 + AVisible - 1);
  // A position beyond the end is limited, so the last record stands in the last visible row:
  // record count minus visible rows.
  Grid->SetTopRowIndex(1000);
  EXPECT_EQ(Grid->TopRowIndex(), TLookupDatabase::Count() - AVisible) << "no empty rows after the last record";
}

// Caption and width of a column come from its dataset field, and a name without a field falls back
// to the name itself and the width of 64.
TEST_F(LookupGridTest, DatasetColumnDefaults) {
  TField* ATitle = Db->Cats.FieldByName("title");
  ATitle->SetDisplayLabel("Category");
  ATitle->SetDisplayWidth(12);
  Grid->SetListFieldNames("title;missing");
  ASSERT_EQ(Grid->Columns()->Count(), 2);
  TqcLookupDBGridColumn* AColumn = Grid->Columns()->Items(0);
  EXPECT_EQ(AColumn->Field(), ATitle);
  EXPECT_EQ(AColumn->Caption(), "Category");
  TqcCanvas* ACanvas = Grid->GetActiveCanvas();
  // The width is measured with the grid's own font, so the canvas must have it before the sum
  // below. With a "0" of 7 pixels, 12 characters give 7 * 12 + 4 = 88.
  ACanvas->SetFont(&Grid->Font());
  EXPECT_EQ(AColumn->Width(), ACanvas->TextWidth("0") * 12 + 4);
  TqcLookupDBGridColumn* AMissing = Grid->Columns()->Items(1);
  EXPECT_EQ(AMissing->Field(), nullptr);
  EXPECT_EQ(AMissing->Caption(), "missing") << "the field name without a field";
  EXPECT_EQ(AMissing->Width(), 64);
  EXPECT_EQ(Grid->Columns()->FindByFieldName("TITLE"), AColumn) << "names match without regard to case";
  EXPECT_EQ(Grid->ListFieldNames(), "title;missing");
  // the cell editor is the field-type map's item for the field
  EXPECT_EQ(AColumn->GetProperties(),
            qcGetDefaultEditDBRepositoryItems()->GetItemByField(ATitle)->Properties());
  // and the column's defaults come from its field while the dataset is open
  Pump();
  EXPECT_EQ(AColumn->DefaultValuesProvider()->Field(), ATitle);
  EXPECT_EQ(AColumn->DefaultValuesProvider()->DefaultMaxLength(), 20);
}

// In grid mode only a window of 10 records is loaded, so row indexes do not tell the place in the
// table. The scroll bar therefore uses the dataset's record number less 1, from 0 to the record
// count less 1.
TEST_F(LookupGridTest, GridModeScrollBarShowsRecordNumbers) {
  Grid->DataController()->DataModeController()->SetGridModeBufferCount(10);
  Grid->DataController()->DataModeController()->SetGridMode(true);
  Db->Cats.First();
  Pump();
  ASSERT_TRUE(Grid->IsGridModeScrolling());
  EXPECT_EQ(Grid->VScrollBar()->Data.Max, TLookupDatabase::Count() - 1);
  // Down at the last loaded row moves the dataset first
  Grid->SetFocusedRow(Grid->RecordCount() - 1);
  int ARecNo = Db->Cats.RecNo();
  Key(VK_DOWN);
  EXPECT_EQ(Db->Cats.RecNo(), ARecNo + 1);
  // RecNo counts from 1 and the titles from 0, so the old record number is the index of the next
  // title: after record 10 comes Titles()[10], the eleventh.
  EXPECT_EQ(FocusedTitle(), TLookupDatabase::Titles()[size_t(ARecNo)]);
  EXPECT_EQ(Grid->VScrollBar()->Data.Position, ARecNo) << "record number minus 1";
  // the final thumb position moves the dataset
  ScrollBy(scPosition, 20);
  // The thumb position counts from 0, so 20 stands for record 21; the table needs at least that
  // many records.
  EXPECT_EQ(Db->Cats.RecNo(), 21);
}

}  // namespace
