// The banded controller's keys: Tab order across bands and rows, Up and Down
// between the rows of a band with CellSelect, and the vertical sizing snap.
#include <climits>

#include "test_grid_banded_controller_fixture.h"

namespace qcgridbandedcontroller {
namespace {

// Band A: a1 a2 | a3 ; band B: b1 | b2 b3 (two rows each).
const std::vector<TBandedColumnSpec> TwoByTwo = {{"a1", 0, 0}, {"a2", 0, 0}, {"a3", 0, 1},
                                                 {"b1", 1, 0}, {"b2", 1, 1}, {"b3", 1, 1}};

void TabOnCells(TqcGridBandedTableView* v) {
  v->OptionsBehavior()->SetFocusCellOnTab(true);
  v->OptionsSelection()->SetCellSelect(true);
}

}  // namespace

TEST_F(QcGridBandedControllerTest, KeyboardOrderGoesAcrossBandsByLinesThenOnByRows) {
  struct TCase {
    const char* Name;
    std::vector<String> Bands;
    std::vector<TBandedColumnSpec> Columns;
    const char* Forward;
    const char* Backward;
  };
  const TCase cases[] = {
      {"two bands of two rows", {"A", "B"}, TwoByTwo, "a1 a2 b1 a3 b2 b3", "b3 b2 a3 b1 a2 a1"},
      // A's first row is two lines tall: B's second row lies beside it; going
      // back, the wrap from A's first row ends the order (row -1)
      {"a two-line row beside two rows",
       {"A", "B"},
       {{"a1", 0, 0, 2}, {"a2", 0, 1}, {"b1", 1, 0}, {"b2", 1, 1}},
       "a1 b1 a2 b2",
       "b2 a1"},
      {"a band of one row between bands of two",
       {"A", "B", "C"},
       {{"a1", 0, 0}, {"a2", 0, 1}, {"b1", 1, 0}, {"c1", 2, 0}, {"c2", 2, 1}},
       "a1 b1 c1 a2 c2",
       "c2 a2 c1 b1 a1"},
      {"a right-fixed band comes last", {"R", "A"}, {{"r1", 0, 0}, {"a1", 1, 0}, {"a2", 1, 0}}, "a1 a2 r1",
       "r1 a2 a1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    MakeBanded(c.Bands, c.Columns, 2, [&](TqcGridBandedTableView* v) {
      if (String(c.Name).find("right-fixed") != String::npos) v->Bands()->Items(0)->SetFixedKind(fkRight);
    });
    EXPECT_EQ(Captions(Controller()->NavigationOrder(nullptr, true)), c.Forward);
    EXPECT_EQ(Captions(Controller()->NavigationOrder(nullptr, false)), c.Backward);
  }
}

TEST_F(QcGridBandedControllerTest, TabFromTheEndOfTheLastBandsFirstRowGoesToTheFirstBandsSecondRow) {
  MakeBanded({"A", "B"}, TwoByTwo, 2, TabOnCells);
  Controller()->FocusRecord(0, false);
  Controller()->SetFocusedItem(Column("b1"));
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(FocusedCaption(), "a3");
  std::vector<String> visited;
  for (int i = 0; i < 3; ++i) {
    Key(VK_TAB);
    visited.push_back(FocusedCaption());
  }
  EXPECT_EQ(visited, (std::vector<String>{"b2", "b3", "b3"})) << "the last cell keeps the focus without cycling";
  Key(VK_TAB, {VK_SHIFT});
  Key(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(FocusedCaption(), "a3");
  // a column that cannot take the focus is passed over
  Column("b2")->Options()->SetFocusing(false);
  Key(VK_TAB);
  EXPECT_EQ(FocusedCaption(), "b3");
  EXPECT_EQ(FocusedRecord(), 0);
}

TEST_F(QcGridBandedControllerTest, UpAndDownMoveBetweenTheRowsOfABandBeforeTheRecords) {
  // band A: a1 a2 | a3 | a4 a5 a6 ; band B: b1
  MakeBanded({"A", "B"}, {{"a1", 0, 0}, {"a2", 0, 0}, {"a3", 0, 1}, {"a4", 0, 2}, {"a5", 0, 2}, {"a6", 0, 2}, {"b1", 1, 0}},
             3, [](TqcGridBandedTableView* v) { v->OptionsSelection()->SetCellSelect(true); });
  Controller()->FocusRecord(1, false);
  struct TStep {
    Word Key;
    const char* Focused;
    int Record;
  };
  Controller()->SetFocusedItem(Column("a5"));
  Pump();
  const TStep steps[] = {
      {VK_UP, "a3", 1},    // the shorter row's last column
      {VK_UP, "a1", 1},    // the same place as a3's
      {VK_UP, "a4", 0},    // the record above, from its band's bottom row
      {VK_DOWN, "a1", 1},  // down from the bottom row: the next record's top row
      {VK_DOWN, "a3", 1},
      {VK_DOWN, "a4", 1},
  };
  for (const TStep& step : steps) {
    Key(step.Key);
    EXPECT_EQ(FocusedCaption(), step.Focused);
    EXPECT_EQ(FocusedRecord(), step.Record);
  }
  // a band of one row: Up and Down move between records only
  Controller()->SetFocusedItem(Column("b1"));
  Key(VK_DOWN);
  EXPECT_EQ(FocusedCaption(), "b1");
  EXPECT_EQ(FocusedRecord(), 2);
}

TEST_F(QcGridBandedControllerTest, WithoutCellSelectUpAndDownMoveRecords) {
  MakeBanded({"A"}, {{"a1", 0, 0}, {"a2", 0, 1}}, 3,
             [](TqcGridBandedTableView* v) { v->OptionsSelection()->SetCellSelect(false); });
  Controller()->FocusRecord(0, false);
  Controller()->SetFocusedItem(Column("a1"));
  Key(VK_DOWN);
  EXPECT_EQ(FocusedRecord(), 1);
  Key(VK_UP);
  EXPECT_EQ(FocusedRecord(), 0);
}

TEST(QcGridBandedSizing, VerticalSizesSnapToWholeLines) {
  struct TCase {
    int Height, Line, Expected;
  };
  const TCase cases[] = {
      {52, 20, 60},                                   // 2.6 lines become 3
      {50, 20, 60},                                   // a half goes up
      {49, 20, 40},
      {5, 20, 20},                                    // at least one line
      {-30, 20, 20},
      {45, 0, 45},                                    // a line is at least one pixel
      {INT_MAX, 7, qcGridMaxLineCount * 7},           // no more lines than a column may have
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(IntToStr(c.Height) + "/" + IntToStr(c.Line));
    EXPECT_EQ(TqcGridColumnVertSizingObject::SnapToLines(c.Height, c.Line), c.Expected);
  }
}

}  // namespace qcgridbandedcontroller

namespace qcgridbandedcontroller {

TEST_F(QcGridBandedControllerTest, ViewsWithoutBandsColumnsOrRecordsTakeKeys) {
  struct TCase {
    const char* Name;
    std::vector<String> Bands;
    std::vector<TBandedColumnSpec> Columns;
    int Records;
  };
  const TCase cases[] = {
      {"no bands", {}, {{"a", 0, 0}, {"b", 0, 0}}, 3},
      {"no columns", {"A", "B"}, {}, 3},
      {"no records", {"A"}, {{"a", 0, 0}, {"b", 0, 1}}, 0},
      {"an empty band beside a full one", {"A", "B"}, {{"b1", 1, 0}, {"b2", 1, 1}}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    MakeBanded(c.Bands, c.Columns, c.Records, TabOnCells);
    for (Word key : {VK_TAB, VK_DOWN, VK_UP, VK_HOME, VK_END, VK_RIGHT, VK_LEFT, VK_NEXT, VK_PRIOR}) Key(key);
    Key(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(view->VisibleColumnCount(), int(Controller()->NavigationOrder(nullptr, true).size()));
  }
}

}  // namespace qcgridbandedcontroller

namespace qcgridbandedcontroller {

// A left-fixed band L, an unfixed band U wider than the room between the
// fixed bands, and a right-fixed band R: a key that focuses a column of U
// hidden under L or R brings it into the room between them; the fixed bands'
// columns are always in view and scroll nothing.
TEST_F(QcGridBandedControllerTest, AKeyOntoAnUnfixedColumnUnderAFixedBandScrollsItBetweenTheFixedBands) {
  std::vector<TBandedColumnSpec> columns = {{"l", 0, 0}};
  for (int i = 1; i <= 8; ++i) columns.push_back({"u" + IntToStr(i), 1, 0});
  columns.push_back({"r", 2, 0});
  MakeBanded({"L", "U", "R"}, columns, 3, [](TqcGridBandedTableView* v) {
    TabOnCells(v);
    v->Bands()->Items(0)->SetFixedKind(fkLeft);
    v->Bands()->Items(2)->SetFixedKind(fkRight);
  });
  Controller()->FocusRecord(1, false);
  Pump();
  auto* layout = dynamic_cast<IqcGridBandedLayout*>(view->ViewInfo());
  ASSERT_NE(layout, nullptr);
  const int maxPos = Controller()->ContentWidth() - Controller()->VisibleWidth();
  ASSERT_GT(maxPos, 60) << "U must be wider than the room between the fixed bands";
  enum TWhere { kLeftEdge, kRightEdge, kUnmoved };
  struct TCase {
    const char* Name;
    const char* From;
    int LeftPos;
    Word Key;
    bool Shift;
    const char* To;
    TWhere Where;
  };
  const TCase cases[] = {
      {"Tab from the left-fixed column onto u1 scrolled under it", "l", 100, VK_TAB, false, "u1", kLeftEdge},
      {"Right from u4 onto u5 partly under the right-fixed band", "u4", 0, VK_RIGHT, false, "u5", kRightEdge},
      {"Shift+Tab from the right-fixed column onto u8 under it", "r", 0, VK_TAB, true, "u8", kRightEdge},
      {"Left from u3 onto u2 scrolled under the left-fixed band", "u3", 75, VK_LEFT, false, "u2", kLeftEdge},
      {"Tab onto the right-fixed column scrolls nothing", "u8", maxPos, VK_TAB, false, "r", kUnmoved},
      {"Shift+Tab onto the left-fixed column scrolls nothing", "u1", 30, VK_TAB, true, "l", kUnmoved},
      {"Right onto a column already in view scrolls nothing", "u2", 10, VK_RIGHT, false, "u3", kUnmoved},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Controller()->SetFocusedItem(Column(c.From));
    Controller()->SetLeftPos(c.LeftPos);
    Pump();
    ASSERT_EQ(Controller()->LeftPos(), c.LeftPos);
    Key(c.Key, c.Shift ? std::vector<Word>{VK_SHIFT} : std::vector<Word>{});
    ASSERT_EQ(FocusedCaption(), c.To);
    TRect cell = layout->ColumnHeaderBounds(Column(c.To));
    TRect area = layout->ScrollingAreaBounds();
    switch (c.Where) {
      case kLeftEdge:
        EXPECT_EQ(cell.Left, area.Left);
        break;
      case kRightEdge:
        EXPECT_EQ(cell.Right, area.Right);
        EXPECT_GE(cell.Left, area.Left);
        break;
      case kUnmoved:
        EXPECT_EQ(Controller()->LeftPos(), c.LeftPos);
        break;
    }
  }
}

}  // namespace qcgridbandedcontroller
