// Keys of the card view in both layouts: moving between card columns (rows)
// at the same height, scrolling one line and then moving, the first and
// last records at the ends, the rows inside a card, the scroll bar of each
// layout, and a layout direction switch that keeps the focused record.
#include "test_grid_card_fixture.h"

namespace qcgridcardtest {
namespace {

// Cards of three rows in a 600 x 400 grid: columns of PerColumn() cards,
// two whole columns and a third cut by the client's right edge. Records are
// focused whole (no cell selection) unless a test says otherwise.
class GridCardKeys : public GridCard {
public:
  int PerColumn() const { return Cards()->Column(0)->Count(); }
  TqcGridCardView* Make(int ARecords, TqcGridCardViewLayoutDirection ADirection = ldHorizontal,
                        const std::vector<String>& ARows = {"Name", "City", "Code"}) {
    GridCard::Make(ARecords, ADirection, ARows);
    view->OptionsSelection()->SetCellSelect(false);
    Layout();
    return view;
  }
};

TEST_F(GridCardKeys, LeftAndRightGoToTheCardAtTheSameHeightInTheNeighbouringColumn) {
  Make(60);
  int n = PerColumn();
  ASSERT_GE(n, 3);
  Focus(1);
  Key(VK_RIGHT);
  EXPECT_EQ(n + 1, Focused()) << "second card of the second column";
  EXPECT_EQ(0, Top());
  Key(VK_LEFT);
  EXPECT_EQ(1, Focused());
  Focus(n - 1);
  Key(VK_RIGHT);
  EXPECT_EQ(2 * n - 1, Focused());
  // Up and Down go to the previous and next record, across columns too
  Key(VK_DOWN);
  EXPECT_EQ(2 * n, Focused());
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(2 * n - 2, Focused());
}

TEST_F(GridCardKeys, RightOnTheLastWholeColumnScrollsOneColumnThenMovesOnce) {
  Make(60);
  int n = PerColumn();
  ASSERT_EQ(1, Cards()->LastFullyVisibleColumn());
  int tops = 0;
  view->OnTopRecordIndexChanged = [&](TObject*) { ++tops; };
  Focus(n + 2);
  Key(VK_RIGHT);
  EXPECT_EQ(n, Top()) << "one column, once";
  EXPECT_EQ(1, tops);
  EXPECT_EQ(2 * n + 2, Focused()) << "the card at the same position in the next column";
  TqcGridCardViewInfo* card = Card(Focused());
  ASSERT_NE(nullptr, card);
  EXPECT_TRUE(card->IsFullyVisible());
  EXPECT_EQ(1, card->ColumnIndex);
  // and back: Left on the first column scrolls one column back
  Focus(n + 1);
  Key(VK_LEFT);
  EXPECT_EQ(0, Top());
  EXPECT_EQ(1, Focused());
  EXPECT_EQ(0, Card(1)->ColumnIndex);
}

TEST_F(GridCardKeys, WithNoFurtherColumnTheMoveEndsOnTheFirstOrLastRecord) {
  struct TCase {
    const char* Name;
    int Records;
    int From;
    Word Key;
    int Expected;
  } cases[] = {
      {"left on the first column at the top", 60, 2, VK_LEFT, 0},
      {"right on the last column", 10, 9, VK_RIGHT, 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Make(c.Records);
    Focus(c.From);
    Key(c.Key);
    EXPECT_EQ(c.Expected, Focused());
  }
  // a last column shorter than the focused card's position: its last card
  Make(60);
  int n = PerColumn();
  int records = 2 * n - n / 2;
  Make(records);
  Focus(n - 1);
  Key(VK_RIGHT);
  EXPECT_EQ(records - 1, Focused());
  // at the very end, after the last scroll
  Make(60);
  Key(VK_END);
  EXPECT_EQ(59, Focused());
  TqcGridCardViewInfo* last = Card(59);
  ASSERT_NE(nullptr, last);
  EXPECT_TRUE(last->IsFullyVisible());
  Key(VK_RIGHT);
  EXPECT_EQ(59, Focused());
  Key(VK_HOME);
  EXPECT_EQ(0, Focused());
  EXPECT_EQ(0, Top());
}

TEST_F(GridCardKeys, VerticalUpAndDownGoAWholeRowAndScrollOneRowAtTheEdge) {
  Make(40, ldVertical);
  int perRow = Cards()->ColumnCount();
  ASSERT_EQ(2, perRow);
  auto* rows = dynamic_cast<TqcGridCardsVerticalViewInfo*>(Cards());
  int lastRow = rows->LastFullyVisibleColumn();
  ASSERT_GE(lastRow, 1);
  Focus(1);
  Key(VK_DOWN);
  EXPECT_EQ(1 + perRow, Focused());
  Key(VK_LEFT);
  EXPECT_EQ(perRow, Focused()) << "Left and Right go to the previous and next record";
  Key(VK_RIGHT);
  EXPECT_EQ(perRow + 1, Focused());
  // scroll-then-move on the last whole row
  int from = lastRow * perRow;
  Focus(from);
  EXPECT_EQ(0, Top());
  Key(VK_DOWN);
  EXPECT_EQ(perRow, Top()) << "one row";
  EXPECT_EQ(from + perRow, Focused());
  EXPECT_TRUE(Card(Focused())->IsFullyVisible());
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(from + perRow - 3 * perRow, Focused());
  // past the ends: the first and the last record
  Focus(1);
  Key(VK_UP);
  EXPECT_EQ(0, Focused());
  Make(7, ldVertical);
  Focus(5);
  Key(VK_DOWN);
  EXPECT_EQ(6, Focused());
}

TEST_F(GridCardKeys, RowsOfTheFocusedCardTakeF2UpDownHomeEndAndEscape) {
  Make(10, ldHorizontal, {"Title", "Name", "City", "Code"});
  view->OptionsSelection()->SetCellSelect(true);
  view->Rows(0)->SetKind(rkCaption);
  Focus(0);
  Controller()->SetFocusedItem(nullptr);
  auto focusedRow = [&] { return Controller()->FocusedItem() ? Controller()->FocusedItem()->Index() : -1; };
  Key(VK_F2);
  EXPECT_EQ(1, focusedRow()) << "the caption row is skipped";
  Key(VK_DOWN);
  EXPECT_EQ(2, focusedRow());
  Key(VK_END);
  EXPECT_EQ(3, focusedRow());
  Key(VK_HOME);
  EXPECT_EQ(1, focusedRow());
  Key(VK_UP);
  EXPECT_EQ(0, Focused()) << "no row above: the card moves (there is none before)";
  Key(VK_END);
  Key(VK_DOWN);
  EXPECT_EQ(1, Focused()) << "Down below the last row goes to the next record";
  Key(VK_ESCAPE);
  EXPECT_EQ(-1, focusedRow());
  EXPECT_EQ(1, Focused()) << "the card keeps the focus";
  // without a focused row Home and End go to the first and last record
  Key(VK_END);
  EXPECT_EQ(9, Focused());
}

TEST_F(GridCardKeys, EachLayoutScrollsOnlyItsOwnBar) {
  struct TCase {
    TqcGridCardViewLayoutDirection Direction;
    TScrollBarKind Bar;
  } cases[] = {{ldHorizontal, sbHorizontal}, {ldVertical, sbVertical}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Direction));
    Make(60, c.Direction);
    TqcGridSite* site = view->Site();
    Pump();
    EXPECT_EQ(c.Bar == sbHorizontal, site->IsHScrollBarVisible());
    EXPECT_EQ(c.Bar == sbVertical, site->IsVScrollBarVisible());
    int step = Controller()->Impl()->LineStep();
    int pos = 0;
    Controller()->Scroll(c.Bar, scLineDown, pos);
    EXPECT_EQ(step, Top());
    EXPECT_EQ(step, pos);
    Controller()->Scroll(c.Bar == sbHorizontal ? sbVertical : sbHorizontal, scLineDown, pos);
    EXPECT_EQ(step, Top()) << "the other bar does nothing";
    Controller()->Scroll(c.Bar, scPageDown, pos);
    Layout();
    EXPECT_EQ(step + Cards()->VisibleCount(), Top());
    pos = 1000;
    Controller()->Scroll(c.Bar, scTrack, pos);
    Layout();
    EXPECT_EQ(60 - Cards()->VisibleCount(), Top()) << "the last page is full";
    Controller()->Scroll(c.Bar, scLineUp, pos);
    EXPECT_EQ(60 - Cards()->VisibleCount() - step, Top());
  }
}

TEST_F(GridCardKeys, PageDownReachesTheLastRecord) {
  for (TqcGridCardViewLayoutDirection direction : {ldHorizontal, ldVertical}) {
    SCOPED_TRACE(int(direction));
    Make(100, direction);
    for (int i = 0; i < 100 && Focused() != 99; ++i) Key(VK_NEXT);
    EXPECT_EQ(99, Focused());
    ASSERT_NE(nullptr, Card(99));
    EXPECT_TRUE(Card(99)->IsFullyVisible());
  }
}

TEST_F(GridCardKeys, SwitchingTheLayoutDirectionKeepsTheFocusedRecordInView) {
  Make(80);
  Focus(45);
  ASSERT_NE(nullptr, Card(45));
  for (TqcGridCardViewLayoutDirection direction : {ldVertical, ldHorizontal, ldVertical}) {
    SCOPED_TRACE(int(direction));
    view->SetLayoutDirection(direction);
    Layout();
    EXPECT_EQ(45, Focused());
    EXPECT_EQ(direction, view->ViewInfo()->LayoutDirection());
    TqcGridCardViewInfo* card = Card(45);
    ASSERT_NE(nullptr, card);
    EXPECT_TRUE(card->IsFullyVisible());
    bool vertical = direction == ldVertical;
    EXPECT_EQ(vertical ? sbVertical : sbHorizontal, Controller()->Impl()->ScrollBarKind());
    // the arrows follow the new direction
    Key(vertical ? VK_RIGHT : VK_DOWN);
    EXPECT_EQ(46, Focused());
    Key(vertical ? VK_LEFT : VK_UP);
  }
}

}  // namespace
}  // namespace qcgridcardtest
