// The card view under the mouse: what each place hits (row captions 301,
// separators 302 with the sizing cursor, values, card borders, the empty
// area), clicks that focus cards and rows, and the card width sized by
// dragging a separator, cancelled with Escape.
#include "test_grid_card_fixture.h"

namespace qcgridcardtest {
namespace {

TEST_F(GridCard, EachPlaceOfACardHitsItsOwnCode) {
  for (TqcGridCardViewLayoutDirection direction : {ldHorizontal, ldVertical}) {
    SCOPED_TRACE(int(direction));
    Make(30, direction);
    TqcGridCardViewInfo* card = Card(0);
    TqcGridCardRowViewInfo* row = card->Rows(1);
    TqcGridCardViewSeparatorsViewInfo* separators = view->ViewInfo()->SeparatorsViewInfo();
    // The table below reads strip 1, so the test stops here if the layout made fewer than two
    // strips.
    ASSERT_GE(separators->StripCount(), 2);
    // The strip edge case takes the strip's own Left, so the left border counts as part of the
    // strip. The two cases with code 0 lie below the card and at negative coordinates.
    struct TCase {
      const char* Place;
      TPoint Point;
      int Code;
    } cases[] = {
        {"row caption", Middle(row->CaptionViewInfo()->Bounds), TqcGridCardRowCaptionHitTest::kHitTestCode},
        {"value", Middle(row->DataViewInfo()->Bounds), TqcGridRecordCellHitTest::kHitTestCode},
        {"card border", TPoint(card->Bounds.Left, card->Bounds.Top), TqcGridRecordHitTest::kHitTestCode},
        {"separator", Middle(separators->Strips(1)), TqcGridCardViewSeparatorHitTest::kHitTestCode},
        {"strip edge", TPoint(separators->Strips(0).Left, Middle(separators->Strips(0)).Y),
         TqcGridCardViewSeparatorHitTest::kHitTestCode},
        {"between cards", TPoint(card->Bounds.Left + 10, card->Bounds.Bottom + 3), 0},
        {"outside the client", TPoint(-5, -5), 0},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Place);
      TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAt(c.Point);
      // A miss is still an object: places that belong to nothing answer with code 0, not with a
      // null pointer.
      ASSERT_NE(nullptr, hit);
      EXPECT_EQ(c.Code, hit->HitTestCode());
    }
    // The code alone would not show that the hit carries its details, so the concrete type is
    // checked too, along with the strip's index and the view.
    auto* separator = dynamic_cast<TqcGridCardViewSeparatorHitTest*>(
        view->ViewInfo()->GetHitTestAt(Middle(separators->Strips(1))));
    ASSERT_NE(nullptr, separator);
    EXPECT_EQ(1, separator->Index);
    EXPECT_EQ(view, separator->GridView);
    EXPECT_EQ(crSizeWE, separator->Cursor());
    // The cursor is asked for a second time through the controller, by coordinates, which must
    // agree with the hit test's own answer.
    EXPECT_EQ(crSizeWE, Controller()->GetCursor(Middle(separators->Strips(1)).X, Middle(separators->Strips(1)).Y));
    auto* caption = dynamic_cast<TqcGridCardRowCaptionHitTest*>(
        view->ViewInfo()->GetHitTestAt(Middle(row->CaptionViewInfo()->Bounds)));
    ASSERT_NE(nullptr, caption);
    EXPECT_EQ(view->Rows(1), caption->Item);
    EXPECT_EQ(0, caption->RecordIndex);
  }
}

TEST_F(GridCard, ClickingACardFocusesItAndWithCellSelectItsRow) {
  Make(30);
  // With cell selection on, a click must move the focused row as well as the focused card, whether
  // it lands on a caption or on a value.
  view->OptionsSelection()->SetCellSelect(true);
  Layout();
  TqcGridCardViewInfo* card = Card(4);
  Click(Middle(card->Rows(2)->CaptionViewInfo()->Bounds));
  Layout();
  EXPECT_EQ(4, Focused());
  ASSERT_NE(nullptr, Controller()->FocusedItem());
  EXPECT_EQ(2, Controller()->FocusedItem()->Index());
  Click(Middle(Card(1)->Rows(0)->DataViewInfo()->Bounds));
  Layout();
  EXPECT_EQ(1, Focused());
  EXPECT_EQ(0, Controller()->FocusedItem()->Index());
}

TEST_F(GridCard, DraggingASeparatorSharesTheMovementAmongTheColumnsLeftOfIt) {
  // Expected is Start plus Delta divided by the number of columns up to the separator, Separator +
  // 1. Separator 2 moved by 30 gives 150 + 30 / 3 = 160. The division drops the fraction towards
  // zero: -31 / 2 is -15, so 200 becomes 185. A drag of -300 would go below zero and stops at 40.
  struct TCase {
    TqcGridCardViewLayoutDirection Direction;
    int Start;
    int Separator;
    int Delta;
    int Expected;
  } cases[] = {
      {ldHorizontal, 150, 2, 30, 160}, {ldHorizontal, 200, 0, 30, 230}, {ldHorizontal, 200, 1, -31, 185},
      {ldHorizontal, 200, 0, -300, 40}, {ldVertical, 200, 1, 30, 215},   {ldVertical, 200, 0, -300, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << int(c.Direction) << ", separator " << c.Separator << " by "
                                    << c.Delta);
    Make(60, c.Direction);
    view->OptionsView()->SetCardWidth(c.Start);
    Layout();
    TqcGridCardViewSeparatorsViewInfo* separators = view->ViewInfo()->SeparatorsViewInfo();
    ASSERT_GT(separators->StripCount(), c.Separator);
    // Both moves are offsets from this one point. The width has to follow the distance from the
    // press: adding 15 and then 30 to 200 would give 245 where 230 is expected.
    TPoint from = Middle(separators->Strips(c.Separator));
    Press(from);
    MoveTo(TPoint(from.X + c.Delta / 2, from.Y));
    MoveTo(TPoint(from.X + c.Delta, from.Y));
    EXPECT_EQ(c.Expected, view->OptionsView()->CardWidth()) << "live while dragging";
    Release();
    Layout();
    EXPECT_EQ(c.Expected, view->OptionsView()->CardWidth());
    // The option alone does not prove that the layout follows it, so a laid-out card is measured
    // as well.
    EXPECT_EQ(c.Expected, Card(Top())->Bounds.Width());
  }
}

TEST_F(GridCard, EscapeGivesTheCardsTheirWidthBack) {
  Make(60);
  TqcGridCardViewSeparatorsViewInfo* separators = view->ViewInfo()->SeparatorsViewInfo();
  TPoint from = Middle(separators->Strips(0));
  Press(from);
  MoveTo(TPoint(from.X + 40, from.Y));
  // Separator 0 has a single column to its left, so the whole movement goes into the width: 200 +
  // 40.
  EXPECT_EQ(240, view->OptionsView()->CardWidth());
  // Escape arrives while the button is still down. The release that follows must not bring the 240
  // back.
  InputKeyStroke(VK_ESCAPE);
  Pump();
  Release();
  Layout();
  EXPECT_EQ(200, view->OptionsView()->CardWidth());
  EXPECT_EQ(200, Card(0)->Bounds.Width());
  // a drag that ends normally keeps its width
  Press(from);
  // The old point still meets strip 0 because the width is 200 again, and the new drag counts from
  // there: 200 - 20 = 180.
  MoveTo(TPoint(from.X - 20, from.Y));
  Release();
  EXPECT_EQ(180, view->OptionsView()->CardWidth());
}

}  // namespace
}  // namespace qcgridcardtest
