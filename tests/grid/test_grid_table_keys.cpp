// The table view's keys on a sites-like and a history-like (grouped) view:
// the focused row, the top row, the selection and the expansion after each
// key; the mouse on rows; the columns' horizontal offset and the scroll bars.
#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

// One scripted key press with the state expected after it. Steps run one after another on the same
// view, so the expected rows depend on every step before them, not on the key alone.
struct TKeyStep {
  const char* Name;
  Word Key;
  std::vector<Word> Modifiers;
  int Focused;
  int Top;  // -1: not checked
};

class QcGridTableKeysTest : public QcGridTableViewTest {
protected:
  // Plays the steps without resetting the view in between. A mismatch is reported under the step's
  // name and the run goes on, so one wrong move can make later steps fail too; look at the first
  // failure.
  void Run(const std::vector<TKeyStep>& ASteps) {
    for (const TKeyStep& step : ASteps) {
      Key(step.Key, step.Modifiers);
      EXPECT_EQ(Focused(), step.Focused) << step.Name;
      if (step.Top >= 0) {
        EXPECT_EQ(Top(), step.Top) << step.Name;
      }
    }
  }
  // Rows shown whole on a page of the view as laid out now.
  int Page() {
    Pump();
    return Layout()->VisibleRecordCount();
  }
};

TEST_F(QcGridTableKeysTest, SitesMoveByRowsPagesAndEnds) {
  MakeSites(40);
  Controller()->FocusRecord(0, false);
  Pump();
  int page = Page();
  // The script needs a page of several rows that is still shorter than the whole list, otherwise
  // Page Down and the top row would have nothing to show.
  ASSERT_GT(page, 2);
  ASSERT_LT(page, 40);
  // The last page is full, so the greatest top row is the row count less a page: with a page of 10
  // it is 30, and rows 30 to 39 are shown.
  int last = 39, maxTop = 40 - page;
  // With a page of 10, the first Page Down only moves the focus to row 9; the second turns the
  // page, to focus 19 and top 10. Page Up mirrors this: first to row 10 at the top of the page,
  // then to row 0. The expected values need room for two full pages in the list.
  Run({
      {"Down", VK_DOWN, {}, 1, 0},
      {"Up", VK_UP, {}, 0, 0},
      {"Up at the first row", VK_UP, {}, 0, 0},
      {"Page Down to the page's last row", VK_NEXT, {}, page - 1, 0},
      {"Page Down a page further", VK_NEXT, {}, 2 * page - 1, page},
      {"Page Up to the top row", VK_PRIOR, {}, page, page},
      {"Page Up a page back", VK_PRIOR, {}, 0, 0},
      {"End without cells to focus: the last row", VK_END, {}, last, maxTop},
      {"Home without cells to focus: the first row", VK_HOME, {}, 0, 0},
      {"Ctrl+End", VK_END, {VK_CONTROL}, last, maxTop},
      {"Down at the last row", VK_DOWN, {}, last, maxTop},
      {"Ctrl+Home", VK_HOME, {VK_CONTROL}, 0, 0},
      {"Enter changes no row", VK_RETURN, {}, 0, 0},
      {"F2 changes no row", VK_F2, {}, 0, 0},
      {"Right scrolls nothing when the columns fill the view", VK_RIGHT, {}, 0, 0},
  });
  // The script compares rows only, so this is what shows that Right left the columns where they
  // were.
  EXPECT_EQ(Controller()->LeftPos(), 0);
}

TEST_F(QcGridTableKeysTest, SitesTypedLettersSearchTheNameColumn) {
  MakeSites(40);
  Controller()->FocusRecord(0, false);
  Pump();
  Type("c");
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Controller()->IncSearchingText(), "c");
  // Nothing ends the search for "c" before this, so these letters are typed while it is still on.
  Type("site 28");
  EXPECT_EQ(Focused(), 28);
  // Together the two checks say that row 28 lies within the page without fixing the exact top row:
  // with a page of 10, a top row from 19 to 28 passes.
  EXPECT_LE(Top(), 28);
  EXPECT_GT(Top() + Page(), 28);
  // Escape drops the search text but leaves the focus on the row that was found.
  Key(VK_ESCAPE);
  EXPECT_EQ(Controller()->IncSearchingText(), "");
  EXPECT_EQ(Focused(), 28);
}

TEST_F(QcGridTableKeysTest, SitesMultiSelectExtendsWithShiftAndSelectsAllWithCtrlA) {
  MakeView({"Code", "Name"}, {{"S1", "a"}, {"S2", "b"}, {"S3", "c"}, {"S4", "d"}, {"S5", "e"}},
           [](TqcGridTableView* v) {
             v->OptionsSelection()->SetCellSelect(false);
             v->OptionsSelection()->SetMultiSelect(true);
           });
  // Passes true where the other tests pass false: row 0 has to be selected as well as focused,
  // because it is the fixed end of the Shift ranges below.
  Controller()->FocusRecord(0, true);
  Pump();
  EXPECT_EQ(Selection(), (std::vector<int>{0}));
  Key(VK_DOWN, {VK_SHIFT});
  Key(VK_DOWN, {VK_SHIFT});
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2}));
  // The range runs from row 0 to the focused row, so moving the focus back from 2 to 1 shrinks it
  // and row 2 is deselected.
  Key(VK_UP, {VK_SHIFT});
  EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
  // Without Shift the focus moves from 1 to 2 and the old range is replaced by the new row alone.
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Selection(), (std::vector<int>{2}));
  Key('A', {VK_CONTROL});
  EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Focused(), 2);
}

TEST_F(QcGridTableKeysTest, HistoryGroupRowsCollapseAndExpandWithArrowsAndNumericKeys) {
  MakeHistory(3, 4);
  view->DataController()->Groups()->FullCollapse();
  Pump();
  Controller()->FocusRecord(0, false);
  Pump();
  // Collapsed, only the 3 group rows count. Expanding the first adds its 4 entries, which gives
  // the 7 rows expected below.
  ASSERT_EQ(view->ViewData()->RecordCount(), 3);
  struct TCase {
    const char* Name;
    Word Key;
    bool ExpandedAfter;
    int RowsAfter;
  } cases[] = {
      {"Right expands", VK_RIGHT, true, 7},
      {"Right on an expanded group row does nothing", VK_RIGHT, true, 7},
      {"Left collapses", VK_LEFT, false, 3},
      {"numeric plus expands", VK_ADD, true, 7},
      {"numeric minus collapses", VK_SUBTRACT, false, 3},
      {"numeric multiply expands", VK_MULTIPLY, true, 7},
  };
  // Each key acts on the state the previous one left, so the order of the cases matters. The
  // second Right proves that the key expands rather than toggles, and the LeftPos check that an
  // arrow used for expansion does not also scroll the columns.
  for (const TCase& c : cases) {
    Key(c.Key);
    EXPECT_EQ(Expanded(0), c.ExpandedAfter) << c.Name;
    EXPECT_EQ(view->ViewData()->RecordCount(), c.RowsAfter) << c.Name;
    EXPECT_EQ(Focused(), 0) << c.Name;
    EXPECT_EQ(Controller()->LeftPos(), 0) << c.Name;
  }
}

TEST_F(QcGridTableKeysTest, HistoryLeftAndRightWalkTheCellsOfADataRow) {
  MakeHistory(2, 3);
  view->DataController()->Groups()->FullExpand();
  Pump();
  Controller()->FocusRecord(1, false);  // the first entry of the first site
  Controller()->SetFocusedItem(view->VisibleColumns(0));
  Pump();
  int lastVisible = view->VisibleColumnCount() - 1;
  // At least two visible columns are needed for Right to have a cell to move to.
  ASSERT_GE(lastVisible, 1);
  // FocusedColumn is compared with a column's Index, which can differ from its place among the
  // visible columns, so visible places are translated before comparing.
  int lastColumn = view->VisibleColumns(lastVisible)->Index();
  Key(VK_RIGHT);
  EXPECT_EQ(FocusedColumn(), view->VisibleColumns(1)->Index());
  EXPECT_EQ(Focused(), 1);
  Key(VK_END);
  EXPECT_EQ(FocusedColumn(), lastColumn);
  EXPECT_EQ(Focused(), 1);
  Key(VK_RIGHT);  // past the last cell without cycling: the row stays
  EXPECT_EQ(FocusedColumn(), lastColumn);
  EXPECT_EQ(Focused(), 1);
  Key(VK_HOME);
  EXPECT_EQ(FocusedColumn(), view->VisibleColumns(0)->Index());
  Key(VK_LEFT);
  EXPECT_EQ(FocusedColumn(), view->VisibleColumns(0)->Index());
  EXPECT_EQ(Focused(), 1);
  // With Ctrl the key leaves the row and goes to the last row of the view, where plain End above
  // only went to the row's last cell.
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(Focused(), view->ViewData()->RecordCount() - 1);
  Key(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(Focused(), 0);
  EXPECT_TRUE(Expanded(0));
}

TEST_F(QcGridTableKeysTest, HistoryMovesOverGroupRowsByRowsAndPages) {
  MakeHistory(4, 6);
  view->DataController()->Groups()->FullExpand();
  Pump();
  Controller()->FocusRecord(0, false);
  Pump();
  int rows = view->ViewData()->RecordCount();
  // Every group gives its own row and 6 entries, so 4 groups make 28 rows, numbered 0 to 27.
  ASSERT_EQ(rows, 4 * 7);
  int page = Page();
  ASSERT_GT(page, 3);
  ASSERT_LT(page, rows);
  int last = rows - 1, maxTop = rows - page;
  // Group rows count as ordinary rows when moving and paging. The keys that must change nothing
  // are pressed on the last row, so a stray move up or a jump to another row would show.
  Run({
      {"Down from a group row to its first entry", VK_DOWN, {}, 1, 0},
      {"Down to the next entry", VK_DOWN, {}, 2, 0},
      {"Up", VK_UP, {}, 1, 0},
      {"Page Down to the page's last row", VK_NEXT, {}, page - 1, 0},
      {"Page Down a page further", VK_NEXT, {}, 2 * page - 1, page},
      {"Page Up to the top row", VK_PRIOR, {}, page, page},
      {"Page Up a page back", VK_PRIOR, {}, 0, 0},
      {"Ctrl+End", VK_END, {VK_CONTROL}, last, maxTop},
      {"Down at the last row", VK_DOWN, {}, last, maxTop},
      {"Enter with editing off changes no row", VK_RETURN, {}, last, maxTop},
      {"F2 with editing off changes no row", VK_F2, {}, last, maxTop},
      {"a letter without incremental search changes no row", 'C', {}, last, maxTop},
      {"Ctrl+Home", VK_HOME, {VK_CONTROL}, 0, 0},
  });
  EXPECT_FALSE(Controller()->IsEditing());
  // Group rows stand at 0, 7, 14 and 21, which holds only while all groups are expanded; a
  // collapsed one would shift those after it.
  for (int group = 0; group < rows; group += 7) EXPECT_TRUE(Expanded(group)) << "moving never collapses " << group;
}

TEST_F(QcGridTableKeysTest, CellCyclingGoesOnToTheNextRowsFirstCell) {
  MakeView({"A", "B"}, {{"a0", "b0"}, {"a1", "b1"}}, [](TqcGridTableView* v) {
    v->OptionsBehavior()->SetFocusCellOnCycle(true);
    v->OptionsData()->SetEditing(false);
  });
  Controller()->FocusRecord(0, false);
  // Starts on the last cell of row 0, so that a single Right has to wrap to the first cell of row
  // 1 and a single Left has to wrap back.
  Controller()->SetFocusedItem(view->Columns(1));
  Pump();
  Key(VK_RIGHT);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(FocusedColumn(), 0);
  Key(VK_LEFT);
  EXPECT_EQ(Focused(), 0);
  EXPECT_EQ(FocusedColumn(), 1);
}

// ---------------------------------------------------------------- LeftPos and scroll bars

// Four columns of 200 pixels in a 400-pixel grid: there is room to scroll.
class QcGridTableScrollTest : public QcGridTableViewTest {
protected:
  // Without cell selection the arrow keys scroll the columns instead of moving between cells,
  // which the arrow test below relies on. Row 0 gets the focus so that the tests can tell whether
  // scrolling moves it.
  void MakeWide(bool ACellSelect = false) {
    MakeView({"A", "B", "C", "D"}, {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}}, [=](TqcGridTableView* v) {
      v->OptionsSelection()->SetCellSelect(ACellSelect);
      v->OptionsData()->SetEditing(false);
      for (int i = 0; i < v->ColumnCount(); ++i) v->Columns(i)->SetWidth(200);
    });
    Controller()->FocusRecord(0, false);
    Pump();
  }
  // The greatest offset, with the last column's end at the view's right edge. When the view is
  // wider than its content the difference is negative, so 800 pixels of content in 1000 give 0,
  // not -200.
  int MaxLeftPos() { return std::max(0, Controller()->ContentWidth() - Controller()->VisibleWidth()); }
};

TEST_F(QcGridTableScrollTest, LeftPosStaysWithinTheContent) {
  MakeWide();
  int maxPos = MaxLeftPos();
  ASSERT_GT(maxPos, 0);
  int changes = 0;
  // Set after the view is built and pumped, so that only the changes made by the cases are
  // counted.
  view->OnLeftPosChanged = [&](TObject*) { ++changes; };
  // With a greatest offset of 400 the cases give 0, 35, 400, 0, 400 and 400. Starting from 0 that
  // is four changes, as the first and last cases leave the offset as it was. The INT_MIN and
  // INT_MAX cases check that clamping copes with the ends of the integer range.
  struct TCase {
    int Value;
    int Expected;
  } cases[] = {{-50, 0}, {35, 35}, {maxPos + 500, maxPos}, {INT_MIN, 0}, {INT_MAX, maxPos}, {maxPos, maxPos}};
  int last = Controller()->LeftPos();
  int expectedChanges = 0;
  for (const TCase& c : cases) {
    Controller()->SetLeftPos(c.Value);
    Pump();
    EXPECT_EQ(Controller()->LeftPos(), c.Expected) << c.Value;
    // Compares the clamped values, not the requested ones: a request beyond the end while already
    // at the end counts as no change.
    if (c.Expected != last) ++expectedChanges;
    last = c.Expected;
    EXPECT_EQ(changes, expectedChanges) << "an unchanged offset fires nothing: " << c.Value;
    // the layout shifts the header cells by the offset
    TqcGridColumnHeaderViewInfo* first = Layout()->HeaderViewInfo()->Items(0);
    // At an offset of 35 the first header cell starts 35 pixels to the left of the header area.
    EXPECT_EQ(first->Bounds.Left, Layout()->HeaderViewInfo()->Bounds.Left - c.Expected) << c.Value;
  }
}

TEST_F(QcGridTableScrollTest, RowSelectionArrowsScrollTenPixels) {
  MakeWide(false);
  Key(VK_RIGHT);
  EXPECT_EQ(Controller()->LeftPos(), qcGridHorzScrollStep);
  Key(VK_RIGHT);
  EXPECT_EQ(Controller()->LeftPos(), 2 * qcGridHorzScrollStep);
  Key(VK_LEFT);
  EXPECT_EQ(Controller()->LeftPos(), qcGridHorzScrollStep);
  EXPECT_EQ(Focused(), 0);
}

TEST_F(QcGridTableScrollTest, AWiderGridClampsTheOffsetAndTheBarsFollow) {
  MakeWide();
  Controller()->SetLeftPos(1000000);
  Pump();
  // Kept as a number, because MaxLeftPos gives a smaller result once the grid has grown.
  int maxPos = MaxLeftPos();
  EXPECT_EQ(Controller()->LeftPos(), maxPos);
  TqcControlScrollBar* h = view->Site()->HScrollBar();
  EXPECT_TRUE(view->Site()->IsHScrollBarVisible());
  // The bar's Max is the last pixel, inclusive, and its greatest position is Max - PageSize + 1.
  // For 800 pixels of content and 400 visible that is 799 - 400 + 1 = 400, the same as maxPos.
  EXPECT_EQ(h->Data.Max, Controller()->ContentWidth() - 1);
  EXPECT_EQ(h->Data.PageSize, Controller()->VisibleWidth());
  EXPECT_EQ(h->Data.Position, maxPos);
  // the grid grows: less is left to scroll, the offset follows
  grid->SetBounds(10, 10, 700, 300);
  form->SetBounds(100, 100, 720, 320);
  Pump();
  EXPECT_EQ(Controller()->LeftPos(), MaxLeftPos());
  // The check above would also pass had the view kept its width; this one shows that the range
  // really shrank.
  EXPECT_LT(Controller()->LeftPos(), maxPos);
  EXPECT_EQ(h->Data.PageSize, Controller()->VisibleWidth());
  // wide enough for every column: nothing to scroll, no horizontal bar
  grid->SetBounds(10, 10, 1000, 300);
  form->SetBounds(100, 100, 1020, 320);
  Pump();
  // The four columns take 800 pixels, so in 1000 the greatest offset is 0 and the old offset must
  // be given up.
  EXPECT_EQ(Controller()->LeftPos(), 0);
  EXPECT_FALSE(view->Site()->IsHScrollBarVisible());
}

TEST_F(QcGridTableScrollTest, ScrollBarMessagesMoveTheOffsetAndTheTopRow) {
  std::vector<std::vector<String>> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({"a" + IntToStr(i), "b", "c", "d"});
  MakeView({"A", "B", "C", "D"}, rows, [](TqcGridTableView* v) {
    for (int i = 0; i < v->ColumnCount(); ++i) v->Columns(i)->SetWidth(200);
  });
  Pump();
  int visible = Controller()->VisibleWidth();
  int page = Layout()->VisibleRecordCount();
  ASSERT_GT(page, 1);
  TqcControlScrollBar* v = view->Site()->VScrollBar();
  // The vertical bar counts in records where the horizontal one counts in pixels: 60 rows end at
  // 59, and a page is the number of whole rows shown.
  EXPECT_EQ(v->Data.Max, 59);
  EXPECT_EQ(v->Data.PageSize, page);
  // The cases build on each other. With 380 visible pixels the offset goes 10, 390, 380, 0, 123
  // and then stays at 123 while the rows scroll; with a page of 10 the top row goes 1, 11, 10, 0,
  // 17, 17. Pos matters for the thumb codes only, the others move by a line or a page and pass 0.
  struct TCase {
    const char* Name;
    TScrollBarKind Kind;
    TScrollCode Code;
    int Pos;
    int LeftPos;
    int Top;
  } cases[] = {
      {"line right", sbHorizontal, scLineDown, 0, 10, 0},
      {"page right", sbHorizontal, scPageDown, 0, 10 + visible, 0},
      {"line left", sbHorizontal, scLineUp, 0, visible, 0},
      {"page left", sbHorizontal, scPageUp, 0, 0, 0},
      {"thumb tracking", sbHorizontal, scTrack, 123, 123, 0},
      {"line down", sbVertical, scLineDown, 0, 123, 1},
      {"page down", sbVertical, scPageDown, 0, 123, 1 + page},
      {"line up", sbVertical, scLineUp, 0, 123, page},
      {"page up", sbVertical, scPageUp, 0, 123, 0},
      {"vertical thumb tracking", sbVertical, scTrack, 17, 123, 17},
      {"the final thumb position changes nothing outside grid mode", sbVertical, scPosition, 30, 123, 17},
  };
  for (const TCase& c : cases) {
    int pos = c.Pos;
    Controller()->Scroll(c.Kind, c.Code, pos);
    Pump();
    EXPECT_EQ(Controller()->LeftPos(), c.LeftPos) << c.Name;
    EXPECT_EQ(Top(), c.Top) << c.Name;
  }
}

TEST_F(QcGridTableScrollTest, AHiddenViewOfManyRecordsSetsItsBarsWithoutLayingOutAgain) {
  // the form is never shown; rows of varying height would make a count of
  // the rows that fit lay the view out, which must not happen while its bars
  // are being set from inside a layout
  qcgridtest::TTableTestDataSource source;
  // Makes the texts on request instead of storing them: record 5 in column 1 reads "r6".
  source.Generator = [](int ARecord, int AColumn) { return Variant(String("r") + IntToStr(ARecord + AColumn)); };
  source.GeneratedCount = 100000;
  view = AddView(grid, {"A", "B"}, {}, [](TqcGridTableView* v) { v->OptionsView()->SetCellAutoHeight(true); });
  view->DataController()->SetCustomDataSource(&source);
  Pump();
  EXPECT_EQ(view->ViewData()->RecordCount(), 100000);
  // Asks for the bars directly as well, in addition to whatever the pumped layout did.
  view->Site()->UpdateScrollBars();
  Controller()->SetTopRecordIndex(50000);
  Pump();
  EXPECT_EQ(Top(), 50000);
  // The source is a local variable while the view lives on until the fixture is torn down, so it
  // must be detached before the test returns.
  view->DataController()->SetCustomDataSource(nullptr);
  Pump();
}

// ---------------------------------------------------------------- the mouse on rows

TEST_F(QcGridTableViewTest, ClickFocusesARowAndTheExpandButtonToggles) {
  MakeHistory(3, 2);
  view->DataController()->Groups()->FullCollapse();
  Pump();
  TqcCustomGridRowViewInfo* row = RowLayout(2);
  ASSERT_NE(row, nullptr);
  Click(Middle(row->Bounds));
  EXPECT_EQ(Focused(), 2);
  EXPECT_FALSE(Expanded(2)) << "a single click beside the button does not expand";
  // the expand button of the first group row
  row = RowLayout(0);
  ASSERT_NE(row, nullptr);
  // A negative X means not found yet. Both loops stop at the first point whose hit test is the
  // expand button, so the test does not depend on the button's size or place.
  TPoint button(-1, -1);
  for (int x = row->Bounds.Left; x < row->Bounds.Right && button.X < 0; ++x)
    for (int y = row->Bounds.Top; y < row->Bounds.Bottom && button.X < 0; ++y)
      if (dynamic_cast<TqcGridExpandButtonHitTest*>(Layout()->GetHitTestAtXY(x, y))) button = TPoint(x, y);
  ASSERT_GE(button.X, 0) << "no expand button found on the group row";
  Click(button);
  EXPECT_TRUE(Expanded(0));
  // The 3 group rows and the 2 entries of the first group.
  EXPECT_EQ(view->ViewData()->RecordCount(), 5);
  // Moves the clock past the double-click time, so that the next click at the same point counts as
  // a second single click and not as half of a double click.
  AdvanceManualClock(GetDoubleClickTime() * 2);
  Click(button);
  EXPECT_FALSE(Expanded(0));
  EXPECT_EQ(view->ViewData()->RecordCount(), 3);
}

TEST_F(QcGridTableViewTest, DoubleClickTogglesAGroupRowAndReachesOnDblClickOnADataRow) {
  MakeHistory(2, 2);
  view->DataController()->Groups()->FullCollapse();
  Pump();
  int dblClicks = 0;
  view->Site()->OnDblClick = [&](TObject*) { ++dblClicks; };
  TqcCustomGridRowViewInfo* group = RowLayout(0);
  ASSERT_NE(group, nullptr);
  TPoint p(group->Bounds.Right - 20, Middle(group->Bounds).Y);
  DoubleClick(p);
  EXPECT_TRUE(Expanded(0));
  DoubleClick(p);
  EXPECT_FALSE(Expanded(0));
  Key(VK_RIGHT);  // expand again to reach a data row
  ASSERT_TRUE(Expanded(0));
  // Double clicks on the group row may have raised the event as well, so only the increase from
  // here on is checked.
  int before = dblClicks;
  // Fetched after the expansion, since row 1 was the second group row until then and is now the
  // first entry of the first group.
  TqcCustomGridRowViewInfo* data = RowLayout(1);
  ASSERT_NE(data, nullptr);
  DoubleClick(Middle(data->Bounds));
  EXPECT_EQ(dblClicks, before + 1);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(view->ViewData()->RecordCount(), 4) << "a data row expands nothing";
}

TEST_F(QcGridTableViewTest, AWheelNotchScrollsThreeRecords) {
  MakeSites(60);
  Controller()->FocusRecord(0, false);
  Pump();
  ASSERT_TRUE(view->Site()->IsVScrollBarVisible());
  // Puts the mouse over the view before the wheel is turned.
  MoveTo(TPoint(50, 60));
  // One wheel notch is 120, and a negative value scrolls down: two notches give top rows 3 and 6,
  // and one notch back gives 3 again.
  InputMouseWheel(-120);
  Pump();
  EXPECT_EQ(Top(), 3);
  InputMouseWheel(-120);
  Pump();
  EXPECT_EQ(Top(), 6);
  InputMouseWheel(120);
  Pump();
  EXPECT_EQ(Top(), 3);
  EXPECT_EQ(Focused(), 0) << "the wheel scrolls without moving the focus";
}

}  // namespace
}  // namespace qcgridtablekeys
