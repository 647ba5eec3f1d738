// The banded controller's mouse: hit codes of the banded header, columns
// dropped into bands and rows, bands moved among their kind and onto the
// customization form, bands sized, columns sized vertically in whole lines.
#include <cstdlib>

#include "test_grid_banded_controller_fixture.h"

namespace qcgridbandedcontroller {
namespace {

class GridBandedDrag : public QcGridBandedControllerTest {
protected:
  IqcGridBandedLayout* Layout() {
    Pump();
    return view->BandedLayout();
  }
  TqcGridBand* Band(int AIndex) { return view->Bands()->Items(AIndex); }
  TRect HeaderOf(TqcGridBand* ABand) { return Layout()->BandHeaderBounds(ABand); }
  TRect HeaderOf(const String& AColumn) { return Layout()->ColumnHeaderBounds(Column(AColumn)); }
  // The captions of a band's rows: "a b|c".
  static String Rows(TqcGridBand* ABand) {
    String text;
    for (int r = 0; r < ABand->Rows()->Count(); ++r) {
      if (r) text += "|";
      TqcGridBandRow* row = ABand->Rows()->Items(r);
      for (int c = 0; c < row->Count(); ++c) text += (c ? " " : "") + row->Items(c)->Caption();
    }
    return text;
  }
  String VisibleBands() {
    String text;
    for (int i = 0; i < view->Bands()->VisibleCount(); ++i) text += (i ? " " : "") + view->Bands()->VisibleItems(i)->Caption();
    return text;
  }
  // Drags a column header from its middle to P.
  void DragColumn(const String& AColumn, const TPoint& P) { Drag(Middle(HeaderOf(AColumn)), P); }
  // Drags a band header from its middle to P.
  void DragBand(TqcGridBand* ABand, const TPoint& P, const std::function<void()>& AMidway = {}) {
    Drag(Middle(HeaderOf(ABand)), P, AMidway);
  }
};

// Band A: a b c ; band B: d | e (B's second row leaves room below A's row).
const std::vector<TBandedColumnSpec> ThreeAndTwo = {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}, {"d", 1, 0}, {"e", 1, 1}};

}  // namespace

TEST_F(GridBandedDrag, HitCodesOfTheBandedHeader) {
  MakeBanded({"A", "B"}, {{"a", 0, 0, 2}, {"b", 0, 0}, {"d", 1, 0}, {"e", 1, 1}});
  ASSERT_NE(Layout(), nullptr);
  struct TCase {
    const char* Name;
    TPoint Point;
    int Code;
    TCursor Cursor;
  };
  TRect headerA = HeaderOf(Band(0));
  TRect a = HeaderOf("a"), b = HeaderOf("b");
  TRect rowsA = Layout()->BandRowsBounds(Band(0));
  const TCase cases[] = {
      {"band header", Middle(headerA), TqcGridBandHeaderHitTest::kHitTestCode, crDefault},
      {"band header's right edge", TPoint(headerA.Right - 2, Middle(headerA).Y),
       TqcGridBandHeaderSizingEdgeHitTest::kHitTestCode, crqcHorzSize},
      {"column header", Middle(a), TqcGridColumnHeaderHitTest::kHitTestCode, crDefault},
      {"column header's bottom edge", TPoint(Middle(a).X, a.Bottom - 2),
       TqcGridColumnHeaderVertSizingEdgeHitTest::kHitTestCode, crqcVertSize},
      {"the rows area below a short column", TPoint(Middle(b).X, b.Bottom + 6), TqcGridBandHitTest::kHitTestCode,
       crDefault},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAtXY(c.Point.X, c.Point.Y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->HitTestCode(), c.Code);
    EXPECT_EQ(hit->Cursor(), c.Cursor);
    if (auto* band = dynamic_cast<TqcGridBandHitTest*>(hit)) {
      EXPECT_EQ(band->Band, Band(0));
    }
  }
  // below b, inside the rows area: the band's row under the point
  auto* below = dynamic_cast<TqcGridBandHitTest*>(view->ViewInfo()->GetHitTestAtXY(Middle(b).X, b.Bottom + 6));
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->VisibleRowIndex, 0) << rowsA.Bottom;
  // no sizing edge where sizing is off
  view->OptionsCustomize()->SetBandSizing(false);
  view->OptionsCustomize()->SetColumnVertSizing(false);
  Pump();
  EXPECT_EQ(view->ViewInfo()->GetHitTestAtXY(headerA.Right - 2, Middle(headerA).Y)->HitTestCode(),
            TqcGridBandHeaderHitTest::kHitTestCode);
  EXPECT_NE(view->ViewInfo()->GetHitTestAtXY(Middle(a).X, a.Bottom - 2)->HitTestCode(),
            TqcGridColumnHeaderVertSizingEdgeHitTest::kHitTestCode);
}

TEST_F(GridBandedDrag, AColumnLandsBeforeOrAfterTheHeaderItIsDroppedOn) {
  struct TCase {
    const char* Column;
    const char* Target;
    bool RightHalf;
    const char* RowsA;
    const char* RowsB;
  };
  const TCase cases[] = {
      {"a", "b", true, "b a c", "d|e"},   // right half: just after
      {"c", "a", false, "c a b", "d|e"},  // left half: just before
      {"a", "b", false, "a b c", "d|e"},  // before its right neighbour: no change
      {"a", "d", true, "b c", "d a|e"},   // into another band
      {"e", "a", false, "e a b c", "d"},  // out of a row of its own: the row goes
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Column) + " onto " + c.Target + (c.RightHalf ? " right" : " left"));
    Reset();
    MakeBanded({"A", "B"}, ThreeAndTwo);
    int moved = 0;
    view->OnColumnPosChanged = [&](TqcGridTableView*, TqcGridColumn*) { ++moved; };
    TRect target = HeaderOf(c.Target);
    TPoint p(c.RightHalf ? target.Right - 4 : target.Left + 4, Middle(target).Y);
    DragColumn(c.Column, p);
    EXPECT_EQ(Rows(Band(0)), c.RowsA);
    EXPECT_EQ(Rows(Band(1)), c.RowsB);
    EXPECT_EQ(moved, Rows(Band(0)) == "a b c" ? 0 : 1);
    EXPECT_EQ(view->Site()->DragAndDropState(), ddsNone);
  }
}

TEST_F(GridBandedDrag, DroppedBelowABandsLastRowAColumnMakesANewRow) {
  MakeBanded({"A", "B"}, ThreeAndTwo);
  TRect b = HeaderOf("b");
  // A has one row, B two: A's rows area reaches below its row
  DragColumn("a", TPoint(Middle(b).X, b.Bottom + 4));
  EXPECT_EQ(Rows(Band(0)), "b c|a");
  // between B's rows: a new row between them
  TRect d = HeaderOf("d");
  DragColumn("c", TPoint(d.Right - 2, d.Bottom - 1));
  EXPECT_EQ(Rows(Band(1)), "d c|e");
}

TEST_F(GridBandedDrag, ABandHoldingItsOwnColumnsTakesNoOtherAndGivesNone) {
  MakeBanded({"A", "B"}, ThreeAndTwo);
  Band(0)->Options()->SetHoldOwnColumnsOnly(true);
  DragColumn("d", TPoint(HeaderOf("a").Right - 2, Middle(HeaderOf("a")).Y));
  EXPECT_EQ(Rows(Band(0)), "a b c");
  EXPECT_EQ(Rows(Band(1)), "d|e");
  DragColumn("a", TPoint(HeaderOf("d").Right - 2, Middle(HeaderOf("d")).Y));
  EXPECT_EQ(Rows(Band(0)), "a b c");
  EXPECT_EQ(Rows(Band(1)), "d|e");
  // inside its own band it moves as any
  DragColumn("a", TPoint(HeaderOf("c").Right - 2, Middle(HeaderOf("c")).Y));
  EXPECT_EQ(Rows(Band(0)), "b c a");
}

TEST_F(GridBandedDrag, BandsMoveAmongTheBandsOfTheirFixedKind) {
  MakeBanded({"U1", "U2", "R"}, {{"u1", 0, 0}, {"u2", 1, 0}, {"r", 2, 0}},
             3, [](TqcGridBandedTableView* v) { v->Bands()->Items(2)->SetFixedKind(fkRight); });
  int moves = 0;
  view->OnBandPosChanged = [&](TqcGridBandedTableView*, TqcGridBand*) { ++moves; };
  ASSERT_EQ(VisibleBands(), "U1 U2 R");
  // a right-fixed band never goes between unfixed ones
  TRect u1 = HeaderOf(Band(0));
  DragBand(Band(2), TPoint(u1.Right - 3, Middle(u1).Y));
  EXPECT_EQ(VisibleBands(), "U1 U2 R");
  EXPECT_EQ(moves, 0);
  // an unfixed band before the other unfixed one, also 20 pixels above the strip
  DragBand(Band(1), TPoint(u1.Left + 3, u1.Top - 15));
  EXPECT_EQ(VisibleBands(), "U2 U1 R");
  EXPECT_EQ(moves, 1);
  // nothing changes at the band's own place
  TqcGridBand* u2 = view->Bands()->VisibleItems(0);
  DragBand(u2, TPoint(HeaderOf(u2).Left + 5, Middle(HeaderOf(u2)).Y));
  EXPECT_EQ(moves, 1);
  // past the last unfixed band: after it
  TqcGridBand* first = view->Bands()->VisibleItems(0);
  TRect last = HeaderOf(view->Bands()->VisibleItems(1));
  DragBand(first, TPoint(last.Right - 3, Middle(last).Y));
  EXPECT_EQ(VisibleBands(), "U1 U2 R");
  EXPECT_EQ(moves, 2);
}

TEST_F(GridBandedDrag, BandsGoToTheCustomizationFormAndComeBackFromIt) {
  MakeBanded({"A", "B"}, ThreeAndTwo);
  int moves = 0;
  view->OnBandPosChanged = [&](TqcGridBandedTableView*, TqcGridBand*) { ++moves; };
  Controller()->SetCustomization(true);
  Pump();
  auto* form = dynamic_cast<TqcGridBandedTableCustomizationForm*>(Controller()->CustomizationForm());
  ASSERT_NE(form, nullptr);
  form->SetBoundsRect(TRect(600, 100, 780, 400));
  form->PageControl()->SetActivePage(form->ColumnsPage());
  Pump();
  TRect formBox = form->BoundsRect();
  TPoint onForm = view->Site()->ScreenToClient(TPoint(formBox.Left + 60, formBox.Top + 120));
  // a band drag shows the bands page
  DragBand(Band(0), onForm, [&] { EXPECT_EQ(form->ActivePage(), form->BandsPage()); });
  EXPECT_FALSE(Band(0)->Visible());
  EXPECT_EQ(VisibleBands(), "B");
  EXPECT_EQ(moves, 1);
  ASSERT_EQ(form->BandsListBox()->Items().Count(), 1);
  // the only band left cannot go
  DragBand(Band(1), onForm);
  EXPECT_TRUE(Band(1)->Visible());
  EXPECT_EQ(moves, 1);
  // from the list back into the header, before B
  TqcGridBandedTableBandsListBox* list = form->BandsListBox();
  TRect entry = list->ItemRect(0);
  TPoint start = list->ClientToScreen(Middle(entry));
  TRect b = HeaderOf(Band(1));
  TPoint target = view->Site()->ClientToScreen(TPoint(b.Left + 3, Middle(b).Y));
  InputMouseMove(start.X, start.Y);
  InputMouseButton(ibLeft, true);
  Pump();
  for (int i = 1; i <= 4; ++i) {
    InputMouseMove(start.X + (target.X - start.X) * i / 4, start.Y + (target.Y - start.Y) * i / 4);
    Pump();
  }
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_TRUE(Band(0)->Visible());
  EXPECT_EQ(VisibleBands(), "A B");
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(list->Items().Count(), 0);
  Controller()->SetCustomization(false);
}

TEST_F(GridBandedDrag, ABandIsSizedByItsHeadersRightEdge) {
  MakeBanded({"A", "B"}, ThreeAndTwo);
  int sized = 0;
  view->OnBandSizeChanged = [&](TqcGridBandedTableView*, TqcGridBand* ABand) { sized += ABand == Band(0); };
  int before = Layout()->BandContentWidth(Band(0));
  TRect header = HeaderOf(Band(0));
  TPoint edge(header.Right - 1, Middle(header).Y);
  Drag(edge, TPoint(edge.X + 30, edge.Y), [&] { EXPECT_EQ(view->SizingBand(), Band(0)); });
  EXPECT_EQ(Band(0)->Width(), before + 30);
  EXPECT_EQ(sized, 1);
  EXPECT_EQ(view->SizingBand(), nullptr);
  // not below the band's minimum
  Drag(TPoint(HeaderOf(Band(0)).Right - 1, edge.Y), TPoint(HeaderOf(Band(0)).Left - 200, edge.Y));
  EXPECT_EQ(Band(0)->Width(), Layout()->BandMinWidth(Band(0)));
}

TEST_F(GridBandedDrag, AColumnIsSizedVerticallyInWholeLines) {
  MakeBanded({"A", "B"}, {{"a", 0, 0, 2}, {"b", 0, 0}, {"d", 1, 0}, {"e", 1, 1}});
  int sized = 0;
  view->OnColumnSizeChanged = [&](TqcGridTableView*, TqcGridColumn* AColumn) { sized += AColumn == Column("a"); };
  int line = Layout()->LineHeight();
  ASSERT_GT(line, 2);
  TRect a = HeaderOf("a");
  ASSERT_EQ(a.Height(), 2 * line);
  TPoint edge(Middle(a).X, a.Bottom - 1);
  // to 2.6 line heights: three lines
  Drag(edge, TPoint(edge.X, edge.Y + line * 6 / 10), [&] { EXPECT_EQ(view->VertSizingColumn(), Column("a")); });
  EXPECT_EQ(Column("a")->Position()->LineCount(), 3);
  EXPECT_EQ(sized, 1);
  EXPECT_EQ(view->VertSizingColumn(), nullptr);
  EXPECT_EQ(HeaderOf("a").Height(), 3 * line);
  // far up: one line at least
  a = HeaderOf("a");
  Drag(TPoint(Middle(a).X, a.Bottom - 1), TPoint(Middle(a).X, a.Top - 100));
  EXPECT_EQ(Column("a")->Position()->LineCount(), 1);
}

}  // namespace qcgridbandedcontroller
