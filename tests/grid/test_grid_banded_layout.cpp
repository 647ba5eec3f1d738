// The banded layout: band widths (their own, their rows', the empty band,
// fixed-band separators, ColumnAutoWidth and band sizing), the band header
// and header heights, data rows and footers by line count, the placing of
// fixed bands while the rest scrolls, hit tests across bands, and views
// with nothing in them.
#include "test_grid_banded_layout_fixture.h"

namespace qcgridbandedlayout {
namespace {

// ---------------------------------------------------------------- band widths

TEST_F(QcGridBandedLayoutTest, BandWidthsFollowTheirOwnWidthTheirRowsOrTheEmptyBand) {
  // A case with Width -1 has no fixed numbers to expect: the loop then compares the band with its
  // minimum width, and ContentWidth goes unread.
  struct TCase {
    const char* Name;
    std::vector<TBandSpec> Bands;
    std::vector<TColumnSpec> Columns;
    int SeparatorWidth;
    int Width;                        // of band 0, borders included
    int ContentWidth;                 // of band 0
    // The list may stop short of the columns or be empty; just the widths given are compared.
    // Where the band has its own width the columns share it in proportion: 200 over 100 and 60
    // gives 200 * 100 / 160 = 125 and 200 * 60 / 160 = 75.
    std::vector<int> ColumnWidths;    // of the columns, in the order given
  } cases[] = {
      {"columns side by side", {{"A"}}, {{"a", 0, 0, 100}, {"b", 0, 0, 60}}, 2, 160, 160, {100, 60}},
      {"the widest row rules, a narrower row is stretched",
       {{"A"}}, {{"a", 0, 0, 100}, {"b", 0, 0, 60}, {"c", 0, 1, 80}}, 2, 160, 160, {100, 60, 160}},
      {"the band's own width: its columns fill it", {{"A", fkNone, 200}}, {{"a", 0, 0, 100}, {"b", 0, 0, 60}}, 2, 200,
       200, {125, 75}},
      {"an empty band is 50 pixels", {{"A"}}, {}, 2, 50, 50, {}},
      {"an empty left-fixed band: 50 and its separator", {{"A", fkLeft}, {"B"}}, {}, 2, 52, 50, {}},
      {"a right-fixed band: the separator on its left", {{"A", fkRight}, {"B"}}, {{"a", 0, 0, 100}}, 2, 102, 100, {100}},
      {"a wider separator", {{"A", fkLeft}, {"B"}}, {{"a", 0, 0, 100}}, 5, 105, 100, {100}},
      {"no separator width", {{"A", fkLeft}, {"B"}}, {{"a", 0, 0, 100}}, 0, 100, 100, {100}},
      {"an own width below the columns' minimum grows to it", {{"A", fkNone, 10}},
       {{"a", 0, 0, 100}, {"b", 0, 0, 60}}, 2, -1, -1, {}},
  };
  for (const TCase& c : cases) {
    MakeBanded(c.Bands, c.Columns, 3,
               [&](TqcGridBandedTableView* v) { v->OptionsView()->SetFixedBandSeparatorWidth(c.SeparatorWidth); });
    TqcGridBand* band = view->Bands()->Items(0);
    // Width takes in the separator and ContentWidth leaves it out, so the two differ for a fixed
    // band alone: 102 against 100 with a separator of 2, and equal when the separator is 0.
    if (c.Width >= 0) {
      EXPECT_EQ(Layout()->BandWidth(band), c.Width) << c.Name;
      EXPECT_EQ(Layout()->BandContentWidth(band), c.ContentWidth) << c.Name;
    } else {
      EXPECT_EQ(Layout()->BandWidth(band), Layout()->BandMinWidth(band)) << c.Name;
      // Reads columns 0 and 1, so a case with Width -1 must give band 0 at least two columns, side
      // by side in one row; with fewer the sum would be meaningless.
      EXPECT_GE(Layout()->BandWidth(band), view->Columns(0)->MinWidth() + view->Columns(1)->MinWidth()) << c.Name;
    }
    for (size_t i = 0; i < c.ColumnWidths.size(); ++i)
      EXPECT_EQ(Layout()->ColumnWidth(view->Columns(int(i))), c.ColumnWidths[i]) << c.Name << " column " << i;
    DropView();
  }
}

// The bands would take 102, 300 and 102 by themselves, 504 in all, since each fixed band adds a
// separator of 2. B's share of the client width is therefore 300 / 504, about 0.595.
TEST_F(QcGridBandedLayoutTest, ColumnAutoWidthSharesTheClientWidthOverTheBands) {
  MakeBanded({{"A", fkLeft}, {"B"}, {"C", fkRight}}, {{"a", 0, 0, 100}, {"b", 1, 0, 300}, {"c", 2, 0, 100}}, 3,
             [](TqcGridBandedTableView* v) { v->OptionsView()->SetColumnAutoWidth(true); });
  int client = Layout()->ClientBounds.Width();
  int sum = 0;
  for (int i = 0; i < 3; ++i) sum += Layout()->BandWidth(view->Bands()->Items(i));
  // An exact comparison: whatever rounding the sharing needs, the leftover pixels must end up in
  // some band, neither lost nor pushed past the edge.
  EXPECT_EQ(sum, client);
  // in proportion to what each would take (the separators count in the fixed ones)
  EXPECT_NEAR(double(Layout()->BandWidth(view->Bands()->Items(1))) / client, 300.0 / 504, 0.02);
  // nothing to scroll
  EXPECT_EQ(Layout()->ContentWidth(), Layout()->DataWidth());
  // With the content exactly as wide as the data area the furthest position is 0, so a request for
  // 100 has to be cut back to 0.
  Controller()->SetLeftPos(100);
  EXPECT_EQ(Controller()->LeftPos(), 0);
}

// Under ColumnAutoWidth the total is fixed, so the 40 pixels the second band gains must come from
// somewhere. They come from the band on its right, not from the one on its left.
TEST_F(QcGridBandedLayoutTest, SizingTheSecondOfThreeBandsUnderColumnAutoWidthChangesTheThird) {
  MakeBanded({{"A"}, {"B"}, {"C"}}, {{"a", 0, 0, 120}, {"b", 1, 0, 120}, {"c", 2, 0, 120}}, 3,
             [](TqcGridBandedTableView* v) { v->OptionsView()->SetColumnAutoWidth(true); });
  TqcGridBand* first = view->Bands()->Items(0);
  TqcGridBand* second = view->Bands()->Items(1);
  TqcGridBand* third = view->Bands()->Items(2);
  // Taken as numbers before the sizing, because the same calls give the new widths afterwards.
  int w0 = Layout()->BandWidth(first), w1 = Layout()->BandWidth(second), w2 = Layout()->BandWidth(third);
  // as a drop of the band's sizing edge does it: marked as being sized while the width goes in
  auto* controller = static_cast<TqcGridBandedTableController*>(view->Controller());
  controller->SetSizingBand(second);
  second->SetWidthBySizing(w1 + 40);
  // The mark is off again before any width is read, so the new widths must hold without it.
  controller->SetSizingBand(nullptr);
  Pump();
  EXPECT_EQ(Layout()->BandWidth(first), w0) << "the band left of the sized one keeps its width";
  // One pixel of tolerance leaves room for rounding when the widths are shared out; the sum
  // further down has none.
  EXPECT_NEAR(Layout()->BandWidth(second), w1 + 40, 1);
  EXPECT_NEAR(Layout()->BandWidth(third), w2 - 40, 1);
  EXPECT_EQ(Layout()->BandWidth(first) + Layout()->BandWidth(second) + Layout()->BandWidth(third),
            Layout()->ClientBounds.Width());
}

// Without ColumnAutoWidth a band may grow without limit, as the view can scroll. With it, a band
// can grow just as far as the bands that give way can shrink.
TEST_F(QcGridBandedLayoutTest, BandSizingLimitsFollowTheBandsBesideIt) {
  MakeBanded({{"A"}, {"B"}, {"C"}}, {{"a", 0, 0, 120}, {"b", 1, 0, 120}, {"c", 2, 0, 120}}, 3);
  TqcGridBand* second = view->Bands()->Items(1);
  EXPECT_EQ(Layout()->BandMaxWidth(second), INT_MAX) << "no limit without ColumnAutoWidth";
  view->OptionsView()->SetColumnAutoWidth(true);
  Pump();
  int client = Layout()->ClientBounds.Width();
  // For a middle band, the band on its left keeps its present width and the one on its right can
  // shrink to its minimum; what is left of the client width is the limit.
  int expected = client - Layout()->BandWidth(view->Bands()->Items(0)) - Layout()->BandMinWidth(view->Bands()->Items(2));
  EXPECT_EQ(Layout()->BandMaxWidth(second), expected);
  TqcGridBand* last = view->Bands()->Items(2);
  // The last band has no neighbour on its right to take from, so here the bands on its left count
  // with their minimum widths instead of their present ones.
  EXPECT_EQ(Layout()->BandMaxWidth(last),
            client - Layout()->BandMinWidth(view->Bands()->Items(0)) - Layout()->BandMinWidth(second));
}

// ---------------------------------------------------------------- header heights

TEST_F(QcGridBandedLayoutTest, BandHeaderAndHeaderHeights) {
  struct TCase {
    const char* Name;
    // Zero lines stands for band headers switched off: the height must then be 0 and the bounds of
    // a band's header empty.
    std::function<void(TqcGridBandedTableView*)> Configure;
    // expected band header height in one-line band header heights (-1: 30 pixels)
    int BandHeaderLines;
    // When false, the whole header is as high as the band headers alone, with no lines added for
    // the columns.
    bool ColumnHeaders;
  } cases[] = {
      {"one line", [](TqcGridBandedTableView*) {}, 1, true},
      {"two lines", [](TqcGridBandedTableView* v) { v->OptionsView()->SetBandHeaderLineCount(2); }, 2, true},
      {"a height of 30 whatever the lines say",
       [](TqcGridBandedTableView* v) {
         v->OptionsView()->SetBandHeaderLineCount(3);
         // The explicit height wins over the line count set just before it: the header is 30
         // pixels high, not three lines.
         v->OptionsView()->SetBandHeaderHeight(30);
       },
       -1, true},
      {"band headers off", [](TqcGridBandedTableView* v) { v->OptionsView()->SetBandHeaders(false); }, 0, true},
      {"column headers off", [](TqcGridBandedTableView* v) { v->OptionsView()->SetHeader(false); }, 1, false},
  };
  // A view with default options is measured first, since the height of one line is not a constant
  // here; the cases then expect multiples of it.
  MakeBanded({{"A"}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0}, {"c", 1, 1, 100, 2}}, 3);
  int oneLine = Layout()->BandHeaderBounds(view->Bands()->Items(0)).Height();
  // If the measured line were 0, every multiple of it would be 0 too and the comparisons below
  // would prove little, so the test stops here.
  ASSERT_GT(oneLine, 8);
  DropView();
  for (const TCase& c : cases) {
    MakeBanded({{"A"}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0}, {"c", 1, 1, 100, 2}}, 3, c.Configure);
    int bandHeader = c.BandHeaderLines < 0 ? 30 : oneLine * c.BandHeaderLines;
    // The height is checked in two places, in the bands' view info and in the bounds of a single
    // band's header, which have to agree.
    EXPECT_EQ(Bands()->BandHeaderHeight(), bandHeader) << c.Name;
    if (c.BandHeaderLines != 0) {
      EXPECT_EQ(Layout()->BandHeaderBounds(view->Bands()->Items(1)).Height(), bandHeader) << c.Name;
    } else {
      EXPECT_TRUE(Layout()->BandHeaderBounds(view->Bands()->Items(1)).IsEmpty()) << c.Name;
    }
    // band B has rows of 1 and 2 lines: three lines of column headers below the band header
    int lines = c.ColumnHeaders ? 3 * Layout()->LineHeight() : 0;
    // The band with the most lines sets the height: A has 1 and B has 1 + 2 = 3. With two band
    // header lines the total is 2 * oneLine + 3 * LineHeight.
    EXPECT_EQ(Layout()->HeaderViewInfo()->Bounds.Height(), bandHeader + lines) << c.Name;
    if (c.ColumnHeaders) {
      // Despite its name, c0 holds the bounds of column c, index 2: the two-line column in the
      // second row of band B.
      TRect c0 = Layout()->ColumnHeaderBounds(view->Columns(2));
      EXPECT_EQ(c0.Height(), 2 * Layout()->LineHeight()) << c.Name << ": a two-line column";
      EXPECT_EQ(c0.Top, Layout()->BandRowBounds(view->Bands()->Items(1), 1).Top) << c.Name;
      // band A's single row leaves the rest of its rows area empty
      EXPECT_EQ(Layout()->ColumnHeaderBounds(view->Columns(0)).Height(), Layout()->LineHeight()) << c.Name;
    }
    DropView();
  }
}

TEST_F(QcGridBandedLayoutTest, HeaderHeightCountsOnlyWhileTheViewHasOneLine) {
  // Both columns stand in row 0, so the view has a single line until the line count of b changes;
  // that is what lets the 40 count at first.
  MakeBanded({{"A"}}, {{"a", 0, 0}, {"b", 0, 0}}, 3, [](TqcGridBandedTableView* v) { v->OptionsView()->SetHeaderHeight(40); });
  EXPECT_EQ(Layout()->LineHeight(), 40);
  view->Columns(1)->Position()->SetLineCount(2);
  Pump();
  // This relies on a caption line of the test's font being lower than 40 pixels; with a much
  // larger font the comparison would fail.
  EXPECT_LT(Layout()->LineHeight(), 40) << "with two lines the line is one caption line high";
  EXPECT_EQ(Layout()->ColumnHeaderBounds(view->Columns(1)).Height(), 2 * Layout()->LineHeight());
}

// ---------------------------------------------------------------- data rows

TEST_F(QcGridBandedLayoutTest, DataRowsAreAsHighAsTheTallestBandsLines) {
  MakeBanded({{"A"}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0}, {"c", 1, 0}}, 5);
  TqcGridDataRowViewInfo* row = DataRow(1);
  ASSERT_NE(row, nullptr);
  // Kept as the unit for the checks below: after the columns are moved, heights and offsets are
  // expected as multiples of this one-line height.
  int oneLine = row->RowHeightWithoutExtra();
  EXPECT_EQ(oneLine, Layout()->BandedRowsViewInfo()->LineHeight());
  // band B: a row of one line and a row of two lines
  view->Columns(2)->Position()->SetRowIndex(1);
  // Moving c to row 1 and making it two lines tall gives band B 1 + 2 = 3 lines against A's 1, so
  // the whole data row becomes three lines high.
  view->Columns(2)->Position()->SetLineCount(2);
  row = DataRow(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->RowHeightWithoutExtra(), 3 * oneLine);
  // the cells mirror the header: line offset and line count
  TRect a = row->GetCellBoundsByItem(view->Columns(0));
  TRect b = row->GetCellBoundsByItem(view->Columns(1));
  TRect c = row->GetCellBoundsByItem(view->Columns(2));
  EXPECT_EQ(a.Top, row->Bounds.Top);
  // The cell in band A stays one line high although the row now has three; a shorter band is not
  // stretched to fill the row.
  EXPECT_EQ(a.Height(), oneLine);
  EXPECT_EQ(b.Top, row->Bounds.Top);
  EXPECT_EQ(c.Top, row->Bounds.Top + oneLine);
  EXPECT_EQ(c.Height(), 2 * oneLine);
  EXPECT_EQ(c.Left, Layout()->ColumnHeaderBounds(view->Columns(2)).Left);
  EXPECT_EQ(c.Width(), Layout()->ColumnHeaderBounds(view->Columns(2)).Width());
}

// DataRowHeight and CellAutoHeight act on one-line rows. Once a column spans several lines, the
// row height is the line count times the default line height.
TEST_F(QcGridBandedLayoutTest, SeveralLinesIgnoreDataRowHeightAndCellAutoHeight) {
  struct TCase {
    const char* Name;
    int Lines;
    bool CellAutoHeight;
    int DataRowHeight;
  } cases[] = {
      {"one line keeps DataRowHeight", 1, false, 50},
      {"two lines ignore DataRowHeight", 2, false, 50},
      {"two lines ignore CellAutoHeight", 2, true, 0},
  };
  // Measures a row with neither option set, in a view that is then dropped, so that the expected
  // heights do not depend on the options under test.
  MakeBanded({{"A"}}, {{"a", 0, 0, 60}}, 3);
  int oneLine = DataRow(0)->RowHeightWithoutExtra();
  DropView();
  for (const TCase& c : cases) {
    MakeBanded({{"A"}}, {{"a", 0, 0, 60, c.Lines}}, 3, [&](TqcGridBandedTableView* v) {
      v->OptionsView()->SetDataRowHeight(c.DataRowHeight);
      v->OptionsView()->SetCellAutoHeight(c.CellAutoHeight);
      // a text that would wrap into many lines in a narrow cell
      v->DataController()->SetValue(0, 0, Variant(String("a long text that wraps in a narrow cell again and again")));
    });
    TqcGridDataRowViewInfo* row = DataRow(0);
    ASSERT_NE(row, nullptr) << c.Name;
    // With a DataRowHeight of 50, one line gives 50, but two lines give 2 * oneLine, neither 50
    // nor 100. With CellAutoHeight the wrapping text must not add to those two lines either.
    int expected = c.Lines == 1 ? c.DataRowHeight : oneLine * c.Lines;
    EXPECT_EQ(row->RowHeightWithoutExtra(), expected) << c.Name;
    DropView();
  }
}

TEST_F(QcGridBandedLayoutTest, WithoutAVisibleBandTheDataRowKeepsTheOneLineHeight) {
  MakeBanded({{"A"}}, {{"a", 0, 0}}, 3);
  int oneLine = DataRow(0)->RowHeightWithoutExtra();
  view->Columns(0)->Position()->SetLineCount(3);
  Pump();
  // Shows that the three lines do count while the band is visible, so the lower height after
  // hiding it comes from the hiding.
  EXPECT_EQ(DataRow(0)->RowHeightWithoutExtra(), 3 * oneLine);
  view->Bands()->Items(0)->SetVisible(false);
  Pump();
  ASSERT_NE(DataRow(0), nullptr);
  // With no visible band the line count is 0, and a height worked out from it alone would be 0 as
  // well; the row falls back to the minimum height instead.
  EXPECT_EQ(DataRow(0)->RowHeightWithoutExtra(), Layout()->BandedRowsViewInfo()->MinimumRowHeight());
  EXPECT_EQ(Layout()->LineCount(), 0);
}

// Footers use the same band rows and line counts as the column headers, measured in their own cell
// height and with their borders added.
TEST_F(QcGridBandedLayoutTest, FooterAndGroupFooterCellsStandInTheBandRowsLines) {
  MakeBanded({{"A"}}, {{"a", 0, 0}, {"b", 0, 1, 100, 2}, {"g", 0, 0}}, 6, [](TqcGridBandedTableView* v) {
    v->OptionsView()->SetFooter(true);
    v->OptionsView()->SetGroupFooters(gfAlwaysVisible);
    GroupWithCounts(v, 2, 3, 1);
  });
  view->DataController()->Groups()->FullExpand();
  Pump();
  TqcGridFooterViewInfo* footer = Layout()->FooterViewInfo();
  int cell = footer->CellHeight();
  // The a and g row takes one line and the b row two, hence three cells between the top and bottom
  // borders.
  EXPECT_EQ(footer->Bounds.Height(), footer->BorderSize(bTop) + 3 * cell + footer->BorderSize(bBottom));
  TqcGridColumnHeaderViewInfo* a = footer->ItemByColumn(view->Columns(0));
  TqcGridColumnHeaderViewInfo* b = footer->ItemByColumn(view->Columns(1));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Bounds.Height(), cell);
  EXPECT_EQ(b->Bounds.Top, a->Bounds.Top + cell) << "the second band row starts one line down";
  EXPECT_EQ(b->Bounds.Height(), 2 * cell);
  EXPECT_EQ(b->Bounds.Left, Layout()->ColumnHeaderBounds(view->Columns(1)).Left);
  // the group footer under the last row of the first group
  auto* rows = dynamic_cast<TqcGridTableRowsViewInfo*>(Layout()->RecordsViewInfo());
  ASSERT_NE(rows, nullptr);
  TqcGridRowFootersViewInfo* footers = nullptr;
  // Stops at the first row that carries footers. Rows may give null for an index, so each result
  // is tested before it is used.
  for (int i = 0; i < rows->RowCount() && !footers; ++i)
    if (TqcCustomGridRowViewInfo* row = rows->Rows(i)) footers = rows->RowFooters(row);
  ASSERT_NE(footers, nullptr);
  ASSERT_GE(footers->Count(), 1);
  TqcGridRowFooterViewInfo* groupFooter = footers->Items(0);
  EXPECT_EQ(groupFooter->Bounds.Height(), groupFooter->BorderSize(bTop) + 3 * groupFooter->CellHeight() +
                                              groupFooter->BorderSize(bBottom));
  TqcGridColumnHeaderViewInfo* groupB = groupFooter->ItemByColumn(view->Columns(1));
  ASSERT_NE(groupB, nullptr);
  EXPECT_EQ(groupB->Bounds.Height(), 2 * groupFooter->CellHeight());
  // A lower bound, not an exact position: the group footer's border is left out of the sum, and
  // the next check keeps the cell inside the footer at the bottom.
  EXPECT_GE(groupB->Bounds.Top, groupFooter->Bounds.Top + groupFooter->CellHeight());
  EXPECT_LE(groupB->Bounds.Bottom, groupFooter->Bounds.Bottom);
}

// ---------------------------------------------------------------- fixed bands and scrolling

TEST_F(QcGridBandedLayoutTest, FixedBandsStayAtTheEdgesWhileTheRestScrolls) {
  // Collection indexes stay as given here: 0 is the right-fixed band, 1 the unfixed one and 2 the
  // left-fixed one. The indexes passed to BandInfo follow this order, not the order on screen.
  MakeBanded({{"R", fkRight}, {"U"}, {"L", fkLeft}},
             {{"r", 0, 0, 70}, {"u1", 1, 0, 200}, {"u2", 1, 0, 200}, {"u3", 1, 0, 200}, {"l", 2, 0, 80}}, 8);
  // shown left-fixed, unfixed, right-fixed whatever the collection order
  const TRect client = Layout()->ClientBounds;
  TqcGridBandViewInfo* left = BandInfo(2);
  TqcGridBandViewInfo* unfixed = BandInfo(1);
  TqcGridBandViewInfo* right = BandInfo(0);
  EXPECT_EQ(left->Bounds.Left, client.Left);
  // 80 for the column and 2 for the separator; the right-fixed band below is 70 + 2 = 72 in the
  // same way.
  EXPECT_EQ(left->Bounds.Width(), 82);
  EXPECT_EQ(right->Bounds.Right, client.Right);
  EXPECT_EQ(right->Bounds.Width(), 72);
  EXPECT_EQ(Layout()->DataWidth(), client.Width() - 82 - 72);
  // Just the unfixed band counts as content, 3 * 200 = 600; the fixed bands instead reduce the
  // data width.
  EXPECT_EQ(Layout()->ContentWidth(), 600);
  EXPECT_EQ(unfixed->Bounds.Left, left->Bounds.Right);
  // Copies of the rectangles, so that the bounds after scrolling can be compared with the ones
  // before it.
  TRect fixedLeft = left->Bounds, fixedRight = right->Bounds;
  // For 150 to be accepted, the data width must be at least 150 less than 600, which means a
  // client width of at most 450 + 82 + 72 = 604.
  Controller()->SetLeftPos(150);
  Pump();
  EXPECT_EQ(Controller()->LeftPos(), 150);
  EXPECT_EQ(BandInfo(2)->Bounds, fixedLeft);
  EXPECT_EQ(BandInfo(0)->Bounds, fixedRight);
  EXPECT_EQ(BandInfo(1)->Bounds.Left, fixedLeft.Right - 150);
  EXPECT_EQ(BandInfo(1)->ClipBounds.Left, fixedLeft.Right) << "the unfixed band shows only between the fixed ones";
  EXPECT_EQ(BandInfo(1)->ClipBounds.Right, fixedRight.Left);
  // the data cells of the unfixed band keep their whole bounds under the
  // fixed band (the painter clips them), so their texts scroll with them
  TqcGridDataRowViewInfo* row = DataRow(0);
  ASSERT_NE(row, nullptr);
  TRect u1 = row->GetCellBoundsByItem(view->Columns(1));
  EXPECT_EQ(u1.Left, fixedLeft.Right - 150);
  // u1 is 200 wide and scrolled by 150, so 50 pixels of it still show to the right of the
  // left-fixed band.
  EXPECT_EQ(u1.Right, fixedLeft.Right + 50);
  TRect r = row->GetCellBoundsByItem(view->Columns(0));
  EXPECT_EQ(r.Left, fixedRight.Left + 2) << "right of the separator";
  // as far as it goes: the last unfixed column's right edge meets the right-fixed band
  Controller()->SetLeftPos(100000);
  Pump();
  // The request is cut back to the content width less the data width, the position at which the
  // last 600 - DataWidth pixels have come into view.
  EXPECT_EQ(Controller()->LeftPos(), 600 - Layout()->DataWidth());
  EXPECT_EQ(Layout()->ColumnHeaderBounds(view->Columns(3)).Right, BandInfo(0)->Bounds.Left);
}

TEST_F(QcGridBandedLayoutTest, HitTestsFindFixedBandsFirstThenTheirHeadersColumnsAndEdges) {
  MakeBanded({{"L", fkLeft}, {"U"}, {"V"}}, {{"l", 0, 0, 80}, {"u", 1, 0, 200}, {"v1", 2, 0, 150}, {"v2", 2, 1, 150, 2}}, 8);
  // Moves U 40 pixels to the left, so that it overlaps the 82 pixel wide band L from offset 42 to
  // 82; the first two hits are aimed at that overlap.
  Controller()->SetLeftPos(40);
  Pump();
  TqcGridBandViewInfo* left = BandInfo(0);
  TqcGridBandViewInfo* unfixed = BandInfo(1);
  ASSERT_LT(unfixed->Bounds.Left, left->Bounds.Right) << "the scrolled band passes under the fixed one";
  // where the scrolled band passes under it, the fixed band answers: its separator, its column
  TqcCustomGridHitTest* hit = Layout()->GetHitTestAtXY(left->Bounds.Right - 1, left->Bounds.Top + 3);
  ASSERT_NE(hit, nullptr);
  auto* bandHit = dynamic_cast<TqcGridBandHitTest*>(hit);
  // The point is at offset 81 from L's left edge, past the 80 pixel column and so in the
  // separator. U covers that offset too, yet L must answer.
  ASSERT_NE(bandHit, nullptr) << hit->ClassName();
  EXPECT_EQ(bandHit->Band, view->Bands()->Items(0));
  // Offset 70 from L's left edge: inside column l, and also inside u, which starts at 42 after
  // scrolling.
  hit = Layout()->GetHitTestAtXY(Layout()->ColumnHeaderBounds(view->Columns(0)).Right - 10,
                                 Middle(Layout()->ColumnHeaderBounds(view->Columns(0))).Y);
  auto* columnHit = dynamic_cast<TqcGridColumnHeaderHitTest*>(hit);
  ASSERT_NE(columnHit, nullptr);
  EXPECT_EQ(columnHit->Column, view->Columns(0));
  // The points are worked out from the bounds as they stand after the scroll, so the table has to
  // be built after the Pump above.
  struct TCase {
    const char* Name;
    TPoint Point;
    // The class alone does not tell the parts apart: 252, 253 and 254 share the band hit test, and
    // 202 and 251 share the column header one. So both the code and the class are checked.
    int Code;
    TqcGridColumn* Column;
    TqcGridBand* Band;
    // Compared for code 252 alone; the -1 in the other cases is not read.
    int Row;
  } cases[] = {
      {"band header", Middle(unfixed->HeaderViewInfo()->Bounds), 253, nullptr, view->Bands()->Items(1), -1},
      {"band header's sizing edge", TPoint(unfixed->HeaderViewInfo()->Bounds.Right - 2, unfixed->HeaderViewInfo()->Bounds.Top + 3),
       254, nullptr, view->Bands()->Items(1), -1},
      {"column header", Middle(Layout()->ColumnHeaderBounds(view->Columns(1))), 202, view->Columns(1), nullptr, -1},
      {"column header's bottom edge", TPoint(Middle(Layout()->ColumnHeaderBounds(view->Columns(3))).X,
                                             Layout()->ColumnHeaderBounds(view->Columns(3)).Bottom - 2),
       251, view->Columns(3), nullptr, -1},
      {"the rows area below a shorter band's last row",
       TPoint(Middle(Layout()->ColumnHeaderBounds(view->Columns(1))).X, Layout()->BandRowsBounds(view->Bands()->Items(1)).Bottom - 2),
       252, nullptr, view->Bands()->Items(1), 1},
  };
  for (const TCase& c : cases) {
    TqcCustomGridHitTest* h = Layout()->GetHitTestAtXY(c.Point.X, c.Point.Y);
    ASSERT_NE(h, nullptr) << c.Name;
    EXPECT_EQ(h->HitTestCode(), c.Code) << c.Name << ": " << h->ClassName();
    if (c.Column) {
      auto* columnHit = dynamic_cast<TqcGridColumnHeaderHitTest*>(h);
      ASSERT_NE(columnHit, nullptr) << c.Name;
      EXPECT_EQ(columnHit->Column, c.Column) << c.Name;
    }
    if (c.Band) {
      auto* b = dynamic_cast<TqcGridBandHitTest*>(h);
      ASSERT_NE(b, nullptr) << c.Name;
      EXPECT_EQ(b->Band, c.Band) << c.Name;
      if (c.Code == 252) {
        // U has one row while V has 1 + 2 = 3 lines, so the point lies in the empty space below
        // U's row 0, and the row index reported is 1, one past its last row.
        EXPECT_EQ(b->VisibleRowIndex, c.Row) << c.Name;
      }
    }
  }
  // no vertical sizing edge when the view does not allow it
  view->OptionsCustomize()->SetColumnVertSizing(false);
  Pump();
  TRect v2 = Layout()->ColumnHeaderBounds(view->Columns(3));
  TqcCustomGridHitTest* h = Layout()->GetHitTestAtXY(Middle(v2).X, v2.Bottom - 2);
  ASSERT_NE(h, nullptr);
  // The same spot on v2 gave 251 in the table; with vertical sizing off it is ordinary column
  // header.
  EXPECT_EQ(h->HitTestCode(), 202);
}

// ---------------------------------------------------------------- views with nothing in them

TEST_F(QcGridBandedLayoutTest, EmptyAndOversizedViewsLayOutPaintAndTakeKeys) {
  struct TCase {
    const char* Name;
    std::vector<TBandSpec> Bands;
    std::vector<TColumnSpec> Columns;
    int Records;
    // Has a default, so the other cases can leave it out; a case that sets it needs at least two
    // bands.
    bool HideSecondBand = false;
  } cases[] = {
      {"no bands", {}, {{"a", 0, 0}, {"b", 0, 0}}, 5},
      {"bands without columns", {{"A", fkLeft}, {"B"}, {"C", fkRight}}, {}, 5},
      {"no records", {{"A", fkLeft}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0, 100, 2}}, 0},
      {"one column wider than the grid", {{"A"}}, {{"a", 0, 0, 5000}}, 30},
      {"fixed bands wider than the grid", {{"A", fkLeft}, {"B"}, {"C", fkRight}},
       {{"a", 0, 0, 300}, {"b", 1, 0, 100}, {"c", 2, 0, 300}}, 30},
      {"a hidden band and huge line counts", {{"A"}, {"B"}}, {{"a", 0, 0, 100, 1000}, {"b", 1, 0, 100, 1000}}, 3, true},
  };
  for (const TCase& c : cases) {
    MakeBanded(c.Bands, c.Columns, c.Records, [&](TqcGridBandedTableView* v) {
      v->OptionsView()->SetFooter(true);
      v->OptionsView()->SetIndicator(true);
      if (c.HideSecondBand) v->Bands()->Items(1)->SetVisible(false);
    });
    Repaint();
    TRect client = view->Site()->ClientRect();
    // Probes a coarse raster of points over the whole client area. The results are dropped, null
    // included: what matters is that the lookup returns for points on nothing.
    for (int x = client.Left; x < client.Right; x += 13)
      for (int y = client.Top; y < client.Bottom; y += 11) (void)Layout()->GetHitTestAtXY(x, y);
    // No focus is checked after these keys, since some of the views have no records or no visible
    // columns to focus.
    for (Word key : {VK_RIGHT, VK_END, VK_LEFT, VK_HOME, VK_DOWN, VK_NEXT, VK_TAB, VK_UP})
      Key(key);
    Controller()->SetLeftPos(100000);
    Repaint();
    EXPECT_GE(Controller()->LeftPos(), 0) << c.Name;
    // When the content is narrower than the data area the difference is negative; the max makes
    // the upper limit 0, so the position must then be exactly 0.
    EXPECT_LE(Controller()->LeftPos(), std::max(0, Layout()->ContentWidth() - Layout()->DataWidth())) << c.Name;
    // Matters for the case of 1000 lines: however many lines a column asks for, the header must
    // stay within the size limit.
    EXPECT_LE(Layout()->HeaderViewInfo()->Bounds.Height(), qcGridMaxSize) << c.Name;
    DropView();
  }
}

}  // namespace
}  // namespace qcgridbandedlayout

namespace qcgridbandedlayout {

// DataRowSizing counts only while the view has one line: rows of several
// lines are as high as their lines, so the indicator offers no sizing edge.
TEST_F(QcGridBandedLayoutTest, RowsOfSeveralLinesShowNoDataRowSizingEdge) {
  struct TCase {
    const char* Name;
    int Lines;
    bool Sizing;
    // True just when there is a single line and sizing is on; either condition failing takes the
    // edge away.
    bool Edge;
  } const cases[] = {
      {"one line, sizing on", 1, true, true},
      {"a two-line column, sizing on", 2, true, false},
      {"one line, sizing off", 1, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Stands at the start of the pass, so the first call comes before this test has built a view.
    DropView();
    // Column b keeps one line in each case: a single two-line column is enough to give the view
    // several lines.
    MakeBanded({{"A"}}, {{"a", 0, 0, 100, c.Lines}, {"b", 0, 0, 100}}, 3, [&](TqcGridBandedTableView* v) {
      v->OptionsView()->SetIndicator(true);
      v->OptionsCustomize()->SetDataRowSizing(c.Sizing);
    });
    EXPECT_EQ(view->CanSizeDataRows(), c.Edge);
    TqcGridDataRowViewInfo* row = DataRow(0);
    ASSERT_NE(row, nullptr);
    // One pixel above the row's bottom, in the middle of the indicator, which is where the sizing
    // edge lies when there is one.
    TPoint edge(Middle(Layout()->IndicatorViewInfo()->Bounds).X, row->Bounds.Bottom - 1);
    TqcCustomGridHitTest* hit = Layout()->GetHitTestAtXY(edge.X, edge.Y);
    // A null hit counts as no edge, so it fits the cases that expect none and fails the one that
    // expects it.
    EXPECT_EQ(hit && hit->HitTestCode() == TqcGridRowSizingEdgeHitTest::kHitTestCode, c.Edge);
  }
}

}  // namespace qcgridbandedlayout
