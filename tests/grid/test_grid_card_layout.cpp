// The card view's model and layout: option floors and caps, the placement
// of cards in columns and in rows, fully visible cards, caption widths and
// texts, separators, caption rows, bad stored values, and views without
// records or rows, and rows kept through a stored form.
#include "test_grid_card_fixture.h"

#include <functional>

#include "grid/qcGridTableView.h"
#include "platform/rtl/Streaming.h"
#include "platform/rtl/TypInfo.h"

namespace qcgridcardtest {
namespace {

// The table runs twice through each option: once by calling the setter, once by setting the
// published property by name. Values are not reset between cases, so the caption and separator
// cases run on cards already 100000 wide with borders of 100000.
TEST_F(GridCard, OptionsKeepTheirFloorsAndCaps) {
  Make(3);
  TqcGridCardViewOptionsView* o = view->OptionsView();
  struct TCase {
    const char* Name;
    // Member pointers let one loop serve four options. Name is also the property name handed to
    // SetOrdProp, so it must be spelled exactly as the published property is.
    void (TqcGridCardViewOptionsView::*Set)(int);
    int (TqcGridCardViewOptionsView::*Get)() const;
    int Value;
    int Stored;
  } cases[] = {
      {"CardWidth", &TqcGridCardViewOptionsView::SetCardWidth, &TqcGridCardViewOptionsView::CardWidth, 10, 40},
      {"CardWidth", &TqcGridCardViewOptionsView::SetCardWidth, &TqcGridCardViewOptionsView::CardWidth, -5, 40},
      {"CardWidth", &TqcGridCardViewOptionsView::SetCardWidth, &TqcGridCardViewOptionsView::CardWidth, 2147483647, 100000},
      {"CardBorderWidth", &TqcGridCardViewOptionsView::SetCardBorderWidth, &TqcGridCardViewOptionsView::CardBorderWidth, 0, 1},
      {"CardBorderWidth", &TqcGridCardViewOptionsView::SetCardBorderWidth, &TqcGridCardViewOptionsView::CardBorderWidth, 1000000, 100000},
      {"CaptionWidth", &TqcGridCardViewOptionsView::SetCaptionWidth, &TqcGridCardViewOptionsView::CaptionWidth, -3, 0},
      {"CaptionWidth", &TqcGridCardViewOptionsView::SetCaptionWidth, &TqcGridCardViewOptionsView::CaptionWidth, 500000, 100000},
      {"SeparatorWidth", &TqcGridCardViewOptionsView::SetSeparatorWidth, &TqcGridCardViewOptionsView::SeparatorWidth, -1, 0},
      {"SeparatorWidth", &TqcGridCardViewOptionsView::SetSeparatorWidth, &TqcGridCardViewOptionsView::SeparatorWidth, 2147483647, 100000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << " := " << c.Value);
    (o->*c.Set)(c.Value);
    EXPECT_EQ(c.Stored, (o->*c.Get)());
    // the same through the published property (streams and designers)
    (o->*c.Set)(123);
    // The 123 set just before lies inside the range of all four options, so the value read next
    // cannot be a leftover of the setter call above.
    SetOrdProp(o, c.Name, c.Value);
    EXPECT_EQ(c.Stored, (o->*c.Get)());
    // whatever is stored, the view lays out and paints
    Layout();
    // Repaint paints at once, so a value that breaks drawing fails under the trace of its own
    // case.
    view->Site()->Repaint();
  }
}

// The options are read from a view whose Make sets only the layout direction, so they still hold
// their defaults. The default direction itself therefore has to come from a second, untouched
// view.
TEST_F(GridCard, DefaultsAndRegistration) {
  Make(3);
  TqcGridCardViewOptionsView* o = view->OptionsView();
  EXPECT_EQ(':', o->CaptionSeparator());
  EXPECT_EQ(0, o->CaptionWidth());
  EXPECT_EQ(2, o->CardBorderWidth());
  EXPECT_EQ(200, o->CardWidth());
  EXPECT_EQ(clDefault, o->SeparatorColor());
  EXPECT_EQ(2, o->SeparatorWidth());
  // Created without an owner, so the unique_ptr is what deletes it.
  std::unique_ptr<TqcGridCardView> fresh(qcCreateGridView<TqcGridCardView>(nullptr));
  EXPECT_EQ(ldHorizontal, fresh->LayoutDirection());
  EXPECT_FALSE(view->OptionsBehavior()->PullFocusing());
  TqcRegisteredClasses* views = qcGridRegisteredViews();
  int index = views->GetIndexByClass(&TqcGridCardView::StaticClassInfo());
  ASSERT_GE(index, 0);
  EXPECT_EQ("Card View", views->GetDescription(index));
  // the layout direction is operation 111 of the view's helper
  TqcCustomGridViewOperationHelper* helper = qcGetGridViewOperationHelper(view);
  ASSERT_NE(nullptr, helper);
  // The last argument starts as true and the horizontal layout reads as false, so the check below
  // passes only if Perform really wrote the answer. The second operation passes true in both
  // places and turns the view vertical.
  TqcShowingGridOperationHelperParameters read(view, false, true);
  ASSERT_TRUE(helper->Perform(qcGridOpCardLayoutDirection, read));
  EXPECT_FALSE(read.Value);
  TqcShowingGridOperationHelperParameters set(view, true, true);
  helper->Perform(qcGridOpCardLayoutDirection, set);
  EXPECT_EQ(ldVertical, view->LayoutDirection());
}

// Horizontal layout: a card goes under the one before while its bottom stays
// within the area (the client less 7 pixels on each side).
TEST_F(GridCard, ACardColumnHoldsTheCardsWhoseBottomsFit) {
  Make(20);
  LayoutIn(600, 500);
  // The card height is taken from a real layout instead of being fixed here, and the client
  // heights in the table are built from it.
  int h = CardHeight();
  ASSERT_GT(h, 20);
  // Three cards need 7 + 3h + 2 * 7 + 7 = 3h + 28 pixels. At 3h + 27 the third card's bottom, 3h +
  // 21, is one past the area's end at 3h + 20, so two remain. With height 10 not even one fits,
  // yet a column always holds its first card.
  struct TCase {
    int ClientHeight;
    int PerColumn;
  } cases[] = {{3 * h + 28, 3}, {3 * h + 27, 2}, {h + 14, 1}, {10, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "client height " << c.ClientHeight);
    LayoutIn(600, c.ClientHeight);
    ASSERT_GE(Cards()->ColumnCount(), 1);
    EXPECT_EQ(c.PerColumn, Cards()->Column(0)->Count());
    // One scroll line is a whole column of cards, so the step has to change together with the
    // column's count.
    EXPECT_EQ(c.PerColumn, Controller()->Impl()->LineStep());
    for (int i = 0; i < c.PerColumn; ++i)
      EXPECT_EQ(TRect(7, 7 + i * (h + 7), 207, 7 + i * (h + 7) + h), Card(i)->Bounds) << i;
    // the next column: the card width, 7, the separator, 7 further right
    if (TqcGridCardViewInfo* next = Card(c.PerColumn)) {
      // With the default widths this is 223: the first column ends at 207, the separator stands
      // from 214 to 216, and another 7 pixels follow.
      EXPECT_EQ(7 + 200 + 7 + 2 + 7, next->Bounds.Left);
      EXPECT_EQ(7, next->Bounds.Top);
      EXPECT_EQ(1, next->ColumnIndex);
    }
  }
}

TEST_F(GridCard, CardsStopAtTheClientEdgeAndOnlyWholeColumnsCountAsVisible) {
  Make(40);
  int h = 0;
  LayoutIn(600, 500);
  h = CardHeight();
  // n cards take n * h + (n - 1) * 7 pixels, which must not exceed 500 - 14; adding one more gap
  // to both sides gives this division. For h = 60 it is 493 / 67 = 7: seven cards take 462 of the
  // 486 pixels, eight would take 529.
  int perColumn = (500 - 14 + 7) / (h + 7);
  // columns start at 7, 223, 439: the third ends at 639, past 600
  LayoutIn(600, 500);
  EXPECT_EQ(3, Cards()->ColumnCount());
  // The cut third column is placed in full, so the 40 records must be enough for three columns;
  // with very low cards they would run out and this count would be smaller.
  EXPECT_EQ(3 * perColumn, Cards()->PlacedCount());
  // Only the two whole columns count here, and the controller must give the same number, since
  // paging and the scroll range build on it.
  EXPECT_EQ(2 * perColumn, Cards()->VisibleCount());
  EXPECT_EQ(1, Cards()->LastFullyVisibleColumn());
  EXPECT_EQ(2 * perColumn, Controller()->GetVisibleRecordCount(0));
  // a card wider than the client area still counts in the first column
  view->OptionsView()->SetCardWidth(1000);
  LayoutIn(600, 500);
  // The single column runs from 7 to 1007 and is cut at 600. It still counts as visible, so the
  // visible count does not drop to zero for oversized cards.
  EXPECT_EQ(1, Cards()->ColumnCount());
  EXPECT_EQ(perColumn, Cards()->VisibleCount());
  EXPECT_TRUE(Card(0)->IsFullyVisible());
  // SeparatorWidth 0 leaves 14 pixels between card columns
  view->OptionsView()->SetCardWidth(100);
  view->OptionsView()->SetSeparatorWidth(0);
  LayoutIn(600, 500);
  // This comes to 121: the 7 pixels on either side of the separator stay even when the separator
  // itself has no width.
  EXPECT_EQ(7 + 100 + 14, Card(perColumn)->Bounds.Left);
}

// Vertical layout: cards go right while they end within the area; a row
// that runs past the client's bottom does not count as visible.
TEST_F(GridCard, ACardRowHoldsTheCardsThatEndWithinTheArea) {
  Make(40, ldVertical);
  LayoutIn(600, 500);
  int h = CardHeight();
  // Three cards of 200 with two gaps of 7 and the margins need 628 pixels: the third ends at 621,
  // exactly 7 before the edge. At 627 it no longer fits. At 100 even one card is too wide, but a
  // row keeps its first card.
  struct TCase {
    int ClientWidth;
    int PerRow;
  } cases[] = {{14 + 3 * 200 + 2 * 7, 3}, {14 + 3 * 200 + 2 * 7 - 1, 2}, {100, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "client width " << c.ClientWidth);
    LayoutIn(c.ClientWidth, 500);
    EXPECT_EQ(c.PerRow, Cards()->ColumnCount());
    EXPECT_EQ(c.PerRow, Controller()->Impl()->LineStep());
    // Records fill a row before the next one starts, so record PerRow is the first card of the
    // second row.
    TqcGridCardViewInfo* second = Card(c.PerRow);
    ASSERT_NE(nullptr, second);
    // The separator lies between rows here, so the second row starts at h + 23: 7 of margin, the
    // card, 7, the separator's 2, and 7 again.
    EXPECT_EQ(TRect(7, 7 + h + 7 + 2 + 7, 207, 7 + h + 7 + 2 + 7 + h), second->Bounds);
    // ColumnIndex still counts across and PositionInColumn down, although records now run across
    // first. LastFullyVisibleColumn, in contrast, gives a row in this layout, as the check on the
    // rows below shows.
    EXPECT_EQ(0, second->ColumnIndex);
    EXPECT_EQ(1, second->PositionInColumn);
  }
  // rows whose cards end within the client count; the next one, placed, does not
  LayoutIn(628, 2 * h + 30 + h / 2);
  // The rows start at 7, h + 23 and 2h + 39. The client ends at 2h + 30 + h / 2, past the second
  // row's bottom at 2h + 23 and, for cards of 20 pixels or more, past the third row's top but not
  // its bottom.
  auto* rows = dynamic_cast<TqcGridCardsVerticalViewInfo*>(Cards());
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ(3, rows->RowCount());
  EXPECT_EQ(1, rows->LastFullyVisibleColumn());
  EXPECT_EQ(6, Cards()->VisibleCount());
  EXPECT_EQ(9, Cards()->PlacedCount());
  EXPECT_EQ(6, Controller()->GetVisibleRecordCount(0));
}

TEST_F(GridCard, CaptionsAreAsWideAsTheWidestShownCaptionWithinTheCard) {
  Make(3, ldHorizontal, {"Name", "A much longer caption", "Notes"});
  TqcCanvas* canvas = view->Site()->GetActiveCanvas();
  // The expected widths are measured with the site's font; with another font left on the canvas
  // they would not match those of the layout.
  canvas->SetFont(&view->Site()->Font());
  // The separator character belongs to the measured text, and the caption is 2 pixels wider than
  // that text.
  int widest = canvas->TextWidth("A much longer caption:") + 2;
  // A CaptionWidth of 0 means measured; any other value is taken as given but capped to the card's
  // inside. So 500 in a card of 200 with borders of 2 becomes 200 - 4 = 196. The last case hides
  // the long caption, which then no longer takes part in the measuring.
  struct TCase {
    int CaptionWidth;
    int CardWidth;
    int Border;
    bool ShowLong;
    int Expected;
  } cases[] = {
      {0, 300, 2, true, widest},
      {80, 300, 2, true, 80},
      {500, 200, 2, true, 196},
      {0, 300, 5, false, std::max(canvas->TextWidth("Notes:"), canvas->TextWidth("Name:")) + 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "caption width " << c.CaptionWidth << ", card " << c.CardWidth);
    view->OptionsView()->SetCaptionWidth(c.CaptionWidth);
    view->OptionsView()->SetCardWidth(c.CardWidth);
    view->OptionsView()->SetCardBorderWidth(c.Border);
    view->Rows(1)->Options()->SetShowCaption(c.ShowLong);
    Layout();
    TqcGridCardViewInfo* card = Card(0);
    ASSERT_NE(nullptr, card);
    EXPECT_EQ(c.Expected, card->CaptionWidth());
    TqcGridCardRowViewInfo* name = card->Rows(0);
    EXPECT_EQ(c.Expected, name->CaptionViewInfo()->Bounds.Width());
    // Caption and value share the inside of the card without a gap: 300 - 4 - 80 leaves 216 for
    // the value, and the capped caption of 196 leaves it nothing.
    EXPECT_EQ(c.CardWidth - 2 * c.Border - c.Expected, name->DataViewInfo()->Bounds.Width());
    // a row without its caption gives the value the whole width
    TqcGridCardRowViewInfo* longer = card->Rows(1);
    if (!c.ShowLong) {
      EXPECT_TRUE(longer->CaptionViewInfo()->Bounds.IsEmpty());
      // The other rows keep the common caption column; only the row without a caption spreads over
      // it, here 300 - 10 = 290 pixels.
      EXPECT_EQ(c.CardWidth - 2 * c.Border, longer->DataViewInfo()->Bounds.Width());
    }
  }
}

TEST_F(GridCard, CaptionTextsAndTheAngleBracketsOfAnEmptyRowWithoutCaption) {
  Make(2, ldHorizontal, {"Name", "Notes"});
  // Only record 1 gets an empty value. Record 0 keeps "City 0" under the caption Notes, because
  // the fixture fills values by row position, not by caption.
  Data()->SetValue(1, 1, Variant(String()));
  // The angle brackets need both conditions, a hidden caption and an empty text. An empty value
  // beside a shown caption stays empty, and a filled value is shown as it is.
  struct TCase {
    // A zero character means no separator at all, so the caption stands alone.
    char Separator;
    bool ShowCaption;
    int Record;
    const char* Caption;
    const char* Value;
  } cases[] = {
      {':', true, 0, "Notes:", "City 0"},
      {0, true, 0, "Notes", "City 0"},
      {'-', true, 1, "Notes-", ""},
      {':', false, 1, "Notes:", "<Notes>"},
      {':', false, 0, "Notes:", "City 0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "separator " << int(c.Separator) << ", caption shown " << c.ShowCaption
                                    << ", record " << c.Record);
    view->OptionsView()->SetCaptionSeparator(c.Separator);
    view->Rows(1)->Options()->SetShowCaption(c.ShowCaption);
    Layout();
    TqcGridCardRowViewInfo* row = Card(c.Record)->Rows(1);
    row->CaptionViewInfo()->CalculateParams();
    // The caption's text is the same whether it is shown or not, and includes the separator; the
    // bracketed value text leaves the separator out.
    EXPECT_EQ(c.Caption, row->CaptionViewInfo()->Text);
    EXPECT_EQ(c.Value, row->DataViewInfo()->DisplayText);
  }
}

TEST_F(GridCard, WithAutoHeightsEachCardMeasuresItsOwnRows) {
  Make(6, ldHorizontal, {"Name", "A much longer caption", "Notes"});
  Data()->SetValue(1, 2, Variant(String("one two three four five six seven eight nine ten eleven twelve")));
  Layout();
  // Taken before any auto height is on, while one height still serves all cards.
  int common = CardHeight();
  ASSERT_GT(common, 0);
  // captions of several lines in a narrow caption column
  view->OptionsView()->SetCaptionWidth(50);
  view->OptionsView()->SetRowCaptionAutoHeight(true);
  Layout();
  // With auto heights there is no common height and -1 stands for that, so code that computes with
  // CommonCardHeight has to test for it first.
  EXPECT_EQ(-1, CardHeight());
  TqcGridCardViewInfo* first = Card(0);
  ASSERT_NE(nullptr, first);
  // At 50 pixels the long caption wraps while "Name" stays on fewer lines, which makes the two
  // rows differ.
  EXPECT_GT(first->Rows(1)->Bounds.Height(), first->Rows(0)->Bounds.Height());
  int rows = 0;
  for (int i = 0; i < first->RowCount(); ++i) rows += first->Rows(i)->Bounds.Height();
  // The 2 * 2 is the default border above and below the rows; rows follow one another without
  // gaps.
  EXPECT_EQ(2 * 2 + rows, first->Bounds.Height());
  // values of several lines: the card with the long value is the tallest
  view->OptionsView()->SetRowCaptionAutoHeight(false);
  view->OptionsView()->SetCellAutoHeight(true);
  Layout();
  ASSERT_NE(nullptr, Card(1));
  EXPECT_GT(Card(1)->Bounds.Height(), Card(0)->Bounds.Height());
  // With differing heights a card's top can come only from the real bottom of the card before it,
  // not from index times height.
  EXPECT_EQ(Card(0)->Bounds.Bottom + 7, Card(1)->Bounds.Top);
  EXPECT_EQ(Card(1)->Bounds.Bottom + 7, Card(2)->Bounds.Top);
  // cards of differing heights are counted by a layout of their own
  EXPECT_GE(Controller()->GetVisibleRecordCount(0), 1);
  // With cell selection on, End could move to the last row inside the card instead of to the last
  // record.
  view->OptionsSelection()->SetCellSelect(false);
  Key(VK_END);
  EXPECT_EQ(5, Focused());
}

TEST_F(GridCard, SeparatorsStandRightOfColumnsOrBelowRowsWithTheirSizingStrips) {
  Make(40);
  LayoutIn(600, 500);
  TqcGridCardViewSeparatorsViewInfo* separators = view->ViewInfo()->SeparatorsViewInfo();
  // The cut third column has its separator as well, so the count follows the placed columns and
  // not the visible ones.
  ASSERT_EQ(3, separators->Count());
  int right = Cards()->Column(0)->Right();
  EXPECT_EQ(207, right);
  // The bar starts 7 right of the column's end at 207 and runs from 7 to 500 - 7 = 493, the height
  // of the area and not that of the cards.
  EXPECT_EQ(TRect(214, 7, 216, 493), separators->Bars(0));
  // The strip takes 3 pixels more than the bar on each side, 211 to 219.
  EXPECT_EQ(TRect(211, 7, 219, 493), separators->Strips(0));
  // Columns repeat every 200 + 7 + 2 + 7 = 216 pixels, and the bars move along with them.
  EXPECT_EQ(TRect(214 + 216, 7, 216 + 216, 493), separators->Bars(1));
  view->OptionsView()->SetSeparatorWidth(0);
  LayoutIn(600, 500);
  EXPECT_EQ(TRect(214, 7, 214, 493), separators->Bars(0));
  EXPECT_EQ(TRect(211, 7, 217, 493), separators->Strips(0)) << "no bar, still a strip to size by";

  view->SetLayoutDirection(ldVertical);
  view->OptionsView()->SetSeparatorWidth(3);
  LayoutIn(600, 500);
  int h = CardHeight();
  // Fetched again after the switch, so that nothing here relies on the horizontal layout's object
  // still being in use.
  separators = view->ViewInfo()->SeparatorsViewInfo();
  auto* rows = dynamic_cast<TqcGridCardsVerticalViewInfo*>(Cards());
  ASSERT_NE(nullptr, rows);
  ASSERT_EQ(rows->RowCount(), separators->Count());
  // In rows the bar lies flat: it starts 7 below the cards, is 3 high and spans the area's width
  // from 7 to 593.
  EXPECT_EQ(TRect(7, 7 + h + 7, 593, 7 + h + 7 + 3), separators->Bars(0));
  // Here bars and strips are counted apart: the bars follow the rows, while the strips follow the
  // two card columns, because the card width is still what gets sized.
  ASSERT_EQ(2, separators->StripCount());
  // A strip fills the 7 pixels right of a card column. The second column runs from 214 to 414, so
  // its strip goes from 414 to 421.
  EXPECT_EQ(TRect(207, 7, 214, 493), separators->Strips(0));
  EXPECT_EQ(TRect(207 + 207, 7, 207 + 214, 493), separators->Strips(1));
}

TEST_F(GridCard, ACaptionRowIsOneFullWidthTitleThatNeverTakesTheFocus) {
  Make(3, ldHorizontal, {"Name", "City"});
  view->OptionsSelection()->SetCellSelect(true);
  TqcGridCardViewRow* title = view->Rows(0);
  title->SetKind(rkCaption);
  EXPECT_FALSE(title->CanFocus());
  EXPECT_TRUE(view->Rows(1)->CanFocus());
  Layout();
  TqcGridCardViewInfo* card = Card(0);
  TqcGridCardRowViewInfo* row = card->Rows(0);
  // A caption row has no caption part at all, so code that walks the rows must check this pointer
  // before using it. The title is the row's value, drawn by the data part.
  EXPECT_EQ(nullptr, row->CaptionViewInfo());
  EXPECT_EQ(card->RowsBounds().Width(), row->DataViewInfo()->Bounds.Width());
  EXPECT_EQ("Name 0", row->DataViewInfo()->DisplayText);
  row->DataViewInfo()->CalculateParams();
  // The title takes the painter's header colour instead of the content colour that data rows have.
  EXPECT_EQ(grid->GetLookAndFeelPainter()->DefaultHeaderColor(), row->DataViewInfo()->Params.Color);
  // a focused row that becomes a caption row gives up the focus
  Controller()->SetFocusedItem(view->Rows(1));
  // The row holds the focus at this moment, so changing its kind has to clear the controller's
  // focused item as well as CanFocus.
  view->Rows(1)->SetKind(rkCaption);
  EXPECT_EQ(nullptr, Controller()->FocusedItem());
}

TEST_F(GridCard, StoredLayoutsAreCheckedBeforeTheyAreUsed) {
  Make(3);
  TqcGridCardViewRow* row = view->Rows(1);
  // The numbers 7 and -1 end as rkCaption just as 1 does. Text, null and a number too large for 32
  // bits leave the row at rkData, where the 0 case put it.
  struct TCase {
    Variant Stored;
    TqcGridCardViewRowKind Kind;
  } cases[] = {{Variant(1), rkCaption}, {Variant(7), rkCaption},    {Variant(-1), rkCaption},
               {Variant(0), rkData},    {Variant(String("abc")), rkData},   {Variant(int64_t(1) << 40), rkData},
               {Variant::Null(), rkData}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(VarToStr(c.Stored));
    row->SetStoredPropertyValue("Kind", c.Stored);
    EXPECT_EQ(c.Kind, row->Kind());
    Layout();
  }
  // The name used above must also be among those the row offers for storing, or a saved layout
  // would not carry the kind.
  TStringList names;
  row->GetStoredProperties(&names);
  EXPECT_GE(names.IndexOf("Kind"), 0);
  // a kind cast from a bad number is refused as well
  row->SetKind(TqcGridCardViewRowKind(7));
  // Unlike a stored 7, which reads as a caption row, an undefined value given to the setter or to
  // the published property changes nothing: the row stays at rkData from the last case.
  EXPECT_EQ(rkData, row->Kind());
  SetOrdProp(row, "Kind", 99);
  EXPECT_EQ(rkData, row->Kind());
}

TEST_F(GridCard, ViewsWithoutRecordsOrRowsLayOutPaintAndTakeKeys) {
  struct TCase {
    int Records;
    std::vector<String> Rows;
    TqcGridCardViewLayoutDirection Direction;
    int CardWidth;  // 0: the default
  } cases[] = {{0, {"Name"}, ldHorizontal, 0}, {0, {"Name"}, ldVertical, 0}, {5, {}, ldHorizontal, 0},
               {5, {}, ldVertical, 0},
               // cards far wider than the grid, with captions wider than it too
               {5, {"Name", "City"}, ldHorizontal, 100000}, {5, {"Name", "City"}, ldVertical, 100000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Records << " records, " << c.Rows.size() << " rows, direction "
                                    << int(c.Direction) << ", card width " << c.CardWidth);
    Make(c.Records, c.Direction, c.Rows);
    if (c.CardWidth > 0) {
      view->OptionsView()->SetCaptionWidth(50000);
      view->OptionsView()->SetCardWidth(c.CardWidth);
      Layout();
      ASSERT_NE(nullptr, Card(0));
      // The card keeps its full width and is not narrowed to the client area.
      EXPECT_EQ(c.CardWidth, Card(0)->Bounds.Width());
    } else {
      // Records without rows still get cards. Five of them, each 4 high, fit the grid in either
      // direction, so the placed count equals the record count.
      EXPECT_EQ(c.Records, Cards()->PlacedCount());
    }
    if (c.Records > 0 && c.Rows.empty()) {
      // The default border of 2 above and below, with nothing between.
      EXPECT_EQ(4, Card(0)->Bounds.Height()) << "the border alone";
    }
    // No result is checked for these keys; they must only get through, also with no record or no
    // row to go to. Escape comes after F2 so that a row F2 may have focused is left again, and End
    // below moves by records.
    for (Word key : {VK_RIGHT, VK_DOWN, VK_END, VK_LEFT, VK_UP, VK_HOME, VK_NEXT, VK_PRIOR, VK_F2, VK_ESCAPE}) Key(key);
    view->Site()->Repaint();
    Pump();
    if (c.Records > 0) {
      Key(VK_END);
      EXPECT_EQ(c.Records - 1, Focused());
      Key(VK_HOME);
      EXPECT_EQ(0, Focused());
    }
  }
}

// A caption's look is worked out once a layout pass for all cards only while
// it is the same for every record: a handler that picks a style per record,
// or even and odd content styles, give each card its own; a style changed
// between passes reaches every card.
TEST_F(GridCard, CaptionLooksFollowTheirRecordWhereAStyleDependsOnIt) {
  Make(4, ldHorizontal);
  // The styles belong to the form, which TearDown deletes after the grid, so they outlive the
  // views that point to them.
  auto* red = new TqcStyle(form);
  red->SetColor(clRed);
  auto* yellow = new TqcStyle(form);
  yellow->SetColor(clYellow);
  auto* big = new TqcStyle(form);
  TFont font;
  font.Assign(&view->Site()->Font());
  font.SetSize(font.Size() * 3);
  big->SetFont(&font);
  TqcGridCardViewRow* name = view->Rows(0);
  // Builds a handler that sets the style for one record only. For other records it leaves the
  // result alone, so the usual style applies. The index and style are captured by value because
  // the handler outlives this call.
  auto pickFor = [](int ARecord, TqcStyle* AStyle) {
    return [ARecord, AStyle](TqcCustomGridTableView*, TqcCustomGridRecord* ARecordShown, TqcCustomGridTableItem*,
                             TqcStyle*& AResult) {
      // The record is tested first, as a style may be asked for without one.
      if (ARecordShown && ARecordShown->Index() == ARecord) AResult = AStyle;
    };
  };
  // A caption without a style of its own has the content colour, which is also why content
  // handlers and the odd and even content styles reach the captions below.
  const TColor plain = grid->GetLookAndFeelPainter()->DefaultContentColor();
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    // One expected colour for each of the four records. Odd and even go by record index, so an odd
    // style colours cards 1 and 3.
    TColor Colors[4];
  } cases[] = {
      {"no style", [] {}, {plain, plain, plain, plain}},
      {"the view's row caption style", [&] { view->Styles()->SetRowCaption(yellow); },
       {clYellow, clYellow, clYellow, clYellow}},
      {"the same style changed after a pass",
       [&] {
         view->Styles()->SetRowCaption(yellow);
         // This pass works out the caption in yellow. The colour then changes inside the same
         // style object, so a look kept from this pass would show as yellow instead of lime.
         Layout();
         yellow->SetColor(clLime);
       },
       {clLime, clLime, clLime, clLime}},
      {"the row's caption handler", [&] { name->Styles()->OnGetCaptionStyle = pickFor(1, red); },
       {plain, clRed, plain, plain}},
      {"the view's row caption handler", [&] { view->Styles()->OnGetRowCaptionStyle = pickFor(2, red); },
       {plain, plain, clRed, plain}},
      {"the view's content handler", [&] { view->Styles()->OnGetContentStyle = pickFor(3, red); },
       {plain, plain, plain, clRed}},
      {"odd content", [&] { view->Styles()->SetContentOdd(red); }, {plain, clRed, plain, clRed}},
      {"even content", [&] { view->Styles()->SetContentEven(yellow); }, {clYellow, plain, clYellow, plain}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one view, so whatever an earlier one set is cleared first, including
    // yellow's own colour, which the lime case changes.
    view->Styles()->SetRowCaption(nullptr);
    view->Styles()->SetContentOdd(nullptr);
    view->Styles()->SetContentEven(nullptr);
    view->Styles()->OnGetRowCaptionStyle = nullptr;
    view->Styles()->OnGetContentStyle = nullptr;
    name->Styles()->OnGetCaptionStyle = nullptr;
    yellow->SetColor(clYellow);
    c.Set();
    Layout();
    for (int r = 0; r < 4; ++r) {
      ASSERT_NE(nullptr, Card(r));
      EXPECT_EQ(c.Colors[r], Card(r)->Rows(0)->CaptionViewInfo()->Params.Color) << "card " << r;
    }
    // painted so too: a caption drawn once and copied into the other cards
    // must not carry one card's look into another
    view->Site()->Invalidate();
    Pump();
    // The pixels are read back from the window itself, so this checks what was drawn and not just
    // the calculated parameters.
    HDC dc = GetDC(view->Site()->Handle());
    for (int r = 0; r < 4; ++r) {
      const TRect& caption = Card(r)->Rows(0)->CaptionViewInfo()->Bounds;
      // The caption's top left corner shows its background, clear of the text. These checks are
      // EXPECT because an ASSERT would return from the test before ReleaseDC.
      EXPECT_EQ(ColorToRGB(c.Colors[r]), GetPixel(dc, caption.Left, caption.Top)) << "painted, card " << r;
    }
    ReleaseDC(view->Site()->Handle(), dc);
  }
  // a larger caption font picked for one record widens only that card's captions
  view->Styles()->OnGetRowCaptionStyle = nullptr;
  // The font is three times the size, so the caption column of card 1 must be measured for that
  // card alone; cards 0 and 2 keep the shared width.
  name->Styles()->OnGetCaptionStyle = pickFor(1, big);
  Layout();
  EXPECT_GT(Card(1)->CaptionWidth(), Card(0)->CaptionWidth());
  EXPECT_EQ(Card(0)->CaptionWidth(), Card(2)->CaptionWidth());
  EXPECT_EQ(Card(1)->CaptionWidth(), Card(1)->Rows(0)->CaptionViewInfo()->Bounds.Width());
  name->Styles()->OnGetCaptionStyle = nullptr;
  Layout();
  // With the handler gone, card 1 must return to the shared width and keep nothing of its own
  // measure.
  EXPECT_EQ(Card(0)->CaptionWidth(), Card(1)->CaptionWidth());
}

// Rows keep their sorting through a stored form: the orders and the sort
// indexes come back, and an unsorted row stores nothing for it.
TEST_F(GridCard, RowsComeBackFromAStoredFormWithTheirSortOrders) {
  // The string serves as a plain byte buffer for the component stream, which lets two stored forms
  // be compared directly.
  auto write = [](TComponent* ARoot) {
    TMemoryStream s;
    TWriter(s).WriteRootObject(ARoot, ARoot->Name());
    return s.DataString();
  };
  auto read = [](const String& ABytes, TComponent* ARoot) {
    TMemoryStream s;
    s.WriteBuffer(ABytes.data(), int64_t(ABytes.size()));
    // Writing leaves the position at the end, and the reader starts from the current position.
    s.SetPosition(0);
    TReader(s).ReadRootObject(ARoot);
  };
  struct TLook {
    String Name;
    TqcDataSortOrder SortOrder;
    int SortIndex;
    TqcGridCardViewRowKind Kind;
    // The defaulted comparison lets whole vectors be compared, so a lost, added or reordered row
    // fails too.
    bool operator==(const TLook&) const = default;
  };
  auto looksOf = [](TqcGridCardView* AView) {
    std::vector<TLook> looks;
    for (int i = 0; i < AView->RowCount(); ++i) {
      TqcGridCardViewRow* r = AView->Rows(i);
      looks.push_back({r->Name(), r->SortOrder(), r->SortIndex(), r->Kind()});
    }
    return looks;
  };

  // Make is not used here and the fixture's view stays null, so helpers that go through it, such
  // as Data or Cards, must not be called. The names are what the stored components are found by
  // later.
  form->SetName("Form1");
  grid->SetName("Grid1");
  // The form owns this view, so FindComponent on the form that is read back can find it by name.
  auto* cards = qcCreateGridView<TqcGridCardView>(form);
  cards->SetName("Cards");
  TqcGridLevel* level = grid->RootLevel()->Add();
  level->SetName("CardLevel");
  level->SetGridView(cards);
  const char* names[] = {"Title", "Name", "City", "Code"};
  for (const char* name : names) {
    TqcGridCardViewRow* row = cards->CreateRow();
    row->SetName(name);
    row->SetCaption(name);
  }
  cards->Rows(0)->SetKind(rkCaption);
  cards->Rows(2)->SetSortOrder(soDescending);
  cards->Rows(3)->SetSortOrder(soAscending);
  const std::vector<TLook> made = looksOf(cards);
  // The sort index follows the order in which the rows were sorted: City first, then Code.
  ASSERT_EQ(made[2].SortIndex, 0);
  ASSERT_EQ(made[3].SortIndex, 1);
  const String stored = write(form);
  // The stream holds enum values as their names, so a plain text search can tell which sort orders
  // were written.
  EXPECT_NE(stored.find("soDescending"), String::npos);
  EXPECT_NE(stored.find("soAscending"), String::npos);
  EXPECT_EQ(stored.find("soNone"), String::npos) << "the default is not stored";

  // An empty form with the same name: the grid, view and rows all come from the stream, and the
  // equal name is needed for the equal bytes below.
  TForm back(nullptr);
  back.SetName("Form1");
  read(stored, &back);
  auto* cardsBack = dynamic_cast<TqcGridCardView*>(back.FindComponent("Cards"));
  ASSERT_NE(cardsBack, nullptr);
  EXPECT_EQ(looksOf(cardsBack), made);
  // This also catches differences that TLook does not hold, such as a caption or the level's link
  // to its view.
  EXPECT_EQ(write(&back), stored) << "written again, the same bytes";

  // a sorting cleared before storing comes back cleared
  cards->Rows(2)->SetSortOrder(soNone);
  const String cleared = write(form);
  // A new form is used because a default is left out of the stream: reading over a form that was
  // already sorted would leave its old order in place.
  TForm again(nullptr);
  again.SetName("Form1");
  read(cleared, &again);
  auto* cardsAgain = dynamic_cast<TqcGridCardView*>(again.FindComponent("Cards"));
  ASSERT_NE(cardsAgain, nullptr);
  EXPECT_EQ(cardsAgain->Rows(2)->SortOrder(), soNone);
  EXPECT_EQ(cardsAgain->Rows(3)->SortOrder(), soAscending);
}

}  // namespace
}  // namespace qcgridcardtest
