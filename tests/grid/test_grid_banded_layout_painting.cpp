// The banded view's painting: fixed bands and their separators keep their
// pixels while the rest scrolls under them, band headers go through the
// view's custom drawing, and a banded view with fixed bands, two-line
// columns, a footer and grouping, scrolled sideways, is grabbed in every
// look and feel (enabled and disabled, focus, selection, hot and pressed
// headers) when QM_GRID_PNG_DIR is set.
#include <cstdlib>

#include "grid/qcStyles.h"
#include "platform/gui/StdCtrls.h"
#include "test_grid_banded_layout_fixture.h"

namespace qcgridbandedlayout {
namespace {

class QcGridBandedPaintingTest : public QcGridBandedLayoutTest {};

TEST_F(QcGridBandedPaintingTest, ScrolledSidewaysNoUnfixedBandPaintsOverAFixedBandOrItsSeparator) {
  MakeBanded({{"Left", fkLeft}, {"Scrolling"}, {"Right", fkRight}},
             {{"l", 0, 0, 80}, {"u1", 1, 0, 150}, {"u2", 1, 0, 150}, {"u3", 1, 1, 300, 2}, {"u4", 1, 0, 150},
              {"r", 2, 0, 60}},
             20, [](TqcGridBandedTableView* v) {
               v->OptionsView()->SetFixedBandSeparatorColor(clRed);
               v->OptionsView()->SetFixedBandSeparatorWidth(3);
               v->OptionsView()->SetFooter(true);
               v->OptionsView()->SetGridLines(glBoth);
             });
  Repaint();
  // band layouts are made anew by every layout pass: their places are kept by value
  const TRect left = BandInfo(0)->Bounds;
  const TRect right = BandInfo(2)->Bounds;
  const TRect client = Layout()->ClientBounds;
  int top = Layout()->HeaderViewInfo()->Bounds.Top;
  int bottom = Layout()->FooterViewInfo()->Bounds.Bottom;
  TRect leftArea(left.Left, top, left.Right, bottom);
  TRect rightArea(right.Left, top, right.Right, bottom);
  TRect between(left.Right, client.Top, right.Left, client.Bottom);
  ASSERT_GT(between.Width(), 20);
  std::vector<COLORREF> leftBefore = Pixels(leftArea), rightBefore = Pixels(rightArea), betweenBefore = Pixels(between);
  // the separators are solid bars in their colour, from the header to the footer
  const COLORREF red = 0x0000FF;
  for (int y = top; y < bottom; y += 3) {
    for (int x = left.Right - 3; x < left.Right; ++x) ASSERT_EQ(Pixel(x, y), red) << x << "," << y;
    for (int x = right.Left; x < right.Left + 3; ++x) ASSERT_EQ(Pixel(x, y), red) << x << "," << y;
  }
  for (int pos : {37, 130, 100000}) {
    Controller()->SetLeftPos(pos);
    Repaint();
    ASSERT_GT(Controller()->LeftPos(), 0);
    EXPECT_EQ(BandInfo(0)->Bounds, left) << pos;
    EXPECT_EQ(BandInfo(2)->Bounds, right) << pos;
    EXPECT_TRUE(Pixels(leftArea) == leftBefore) << "the left-fixed band and its separator kept every pixel at " << pos;
    EXPECT_TRUE(Pixels(rightArea) == rightBefore) << "the right-fixed band and its separator kept every pixel at " << pos;
    EXPECT_FALSE(Pixels(between) == betweenBefore) << "the unfixed band moved at " << pos;
  }
}

TEST_F(QcGridBandedPaintingTest, SeparatorsCrossDataRowsButNotTheGroupRowsThatSpanTheBands) {
  MakeBanded({{"Left", fkLeft}, {"Right"}}, {{"l", 0, 0, 80}, {"r", 1, 0, 150}, {"g", 1, 0, 100}}, 4,
             [](TqcGridBandedTableView* v) {
               v->OptionsView()->SetFixedBandSeparatorColor(clRed);
               GroupWithCounts(v, 2, 2, 1);
             });
  view->DataController()->Groups()->FullExpand();
  Repaint();
  int x = BandInfo(0)->Bounds.Right - 1;
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
  ASSERT_NE(rows, nullptr);
  int groups = 0, data = 0;
  for (int i = 0; i < rows->RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = rows->Rows(i);
    if (!row) continue;
    int y = Middle(row->ContentBounds()).Y;
    if (dynamic_cast<TqcGridGroupRowViewInfo*>(row)) {
      ++groups;
      EXPECT_NE(Pixel(x, y), COLORREF(0x0000FF)) << "group row " << i;
    } else {
      ++data;
      EXPECT_EQ(Pixel(x, y), COLORREF(0x0000FF)) << "data row " << i;
    }
  }
  EXPECT_EQ(groups, 2);
  EXPECT_EQ(data, 4);
}

TEST_F(QcGridBandedPaintingTest, ADisabledGridDrawsItsBandCaptionsGreyAndItsBandHeadersDisabled) {
  MakeBanded({{"A"}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0}}, 3);
  auto header = [&] { return Bands()->ItemByBand(view->Bands()->Items(1))->HeaderViewInfo(); };
  auto state = [&] {
    TqcGridBandHeaderPainter painter(view->Site()->qcCanvas(), header());
    return painter.ButtonState();
  };
  struct TCase {
    bool Enabled;
    bool Grey;
    TqcButtonState State;
  } cases[] = {{false, true, qcbsDisabled}, {true, false, qcbsNormal}};
  for (const TCase& c : cases) {
    grid->SetEnabled(c.Enabled);
    Repaint();
    Pump();
    EXPECT_EQ(header()->Params.TextColor == clGrayText, c.Grey) << c.Enabled;
    EXPECT_EQ(state(), c.State) << c.Enabled;
  }
  // pressed while the controller holds the band, whatever the pointer does
  static_cast<TqcGridBandedTableController*>(view->Controller())->SetPressedBand(view->Bands()->Items(1));
  EXPECT_EQ(state(), qcbsPressed);
  static_cast<TqcGridBandedTableController*>(view->Controller())->SetPressedBand(nullptr);
}

TEST_F(QcGridBandedPaintingTest, BandHeadersGoThroughTheViewsCustomDrawing) {
  std::vector<String> drawn;
  MakeBanded({{"A"}, {"B"}}, {{"a", 0, 0}, {"b", 1, 0}}, 3, [&](TqcGridBandedTableView* v) {
    v->OnCustomDrawBandHeader = [&](TqcGridBandedTableView*, TqcCanvas* C, TqcGridBandHeaderViewInfo* V, bool& ADone) {
      drawn.push_back(V->Band()->Caption());
      if (V->Band()->Caption() == "B") {
        C->FillRect(V->Bounds, clLime);
        ADone = true;
      }
    };
  });
  drawn.clear();
  Repaint();
  EXPECT_EQ(drawn, (std::vector<String>{"A", "B"}));
  TRect a = Layout()->BandHeaderBounds(view->Bands()->Items(0));
  TRect b = Layout()->BandHeaderBounds(view->Bands()->Items(1));
  EXPECT_EQ(Pixel(b.Left + 3, b.Top + 3), COLORREF(0x00FF00)) << "the handler drew B and the default was skipped";
  EXPECT_NE(Pixel(a.Left + 3, a.Top + 3), COLORREF(0x00FF00));
}

// Left and Right have one line, Middle two: below the cells of Left and Right
// each data row has a line of its band's own part, painted in the band's
// content style; the cells and the bands' parts move with the rows.
TEST_F(QcGridBandedPaintingTest, EachBandPaintsItsOwnPartOfADataRowInItsContentStyle) {
  auto* repo = new TqcStyleRepository(form);
  auto* yellow = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
  yellow->SetColor(clYellow);
  MakeBanded({{"Left", fkLeft}, {"Middle"}, {"Right", fkRight}},
             {{"l", 0, 0, 80}, {"m1", 1, 0, 200}, {"m2", 1, 1, 120}, {"m3", 1, 1, 200}, {"r", 2, 0, 60}}, 40,
             [&](TqcGridBandedTableView* v) { v->Bands()->Items(2)->Styles()->SetContent(yellow); });
  Repaint();
  auto* rows = dynamic_cast<TqcGridBandedRowsViewInfo*>(Layout()->RecordsViewInfo());
  ASSERT_NE(rows, nullptr);
  const int line = rows->LineHeight();
  auto checkRows = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    TRect area = Layout()->ScrollingAreaBounds();
    int dataRows = 0;
    for (int i = 0; i < rows->RowCount(); ++i) {
      auto* row = dynamic_cast<TqcGridDataRowViewInfo*>(rows->Rows(i));
      if (!row) continue;
      ++dataRows;
      TqcGridBandedDataRowCellsAreaViewInfo* parts = rows->CellsAreaOf(row);
      ASSERT_NE(parts, nullptr) << "row " << i;
      EXPECT_FALSE(row->CellsArea()->Visible()) << "the row's single area gives way to the bands' parts";
      ASSERT_EQ(parts->Count(), 3);
      TRect cells = row->CellsBounds();
      for (int b = 0; b < 3; ++b) {
        TRect band = BandInfo(b)->Bounds;
        TRect expected(b == 0 ? cells.Left : band.Left, cells.Top, band.Right, cells.Bottom);
        if (b == 1) {
          expected.Left = std::max(expected.Left, area.Left);
          expected.Right = std::min(expected.Right, area.Right);
        }
        EXPECT_EQ(parts->Items(b)->Bounds, expected) << "row " << i << " band " << b;
        EXPECT_EQ(parts->Items(b)->Band(), view->Bands()->Items(b));
      }
      // inside the bands' parts every point is under exactly one cell, empty
      // piece or fixed-band separator
      std::vector<TRect> covers = Layout()->SeparatorStrips();
      // (a cell of the scrolled band keeps its whole bounds and shows only between the fixed bands)
      for (int c = 0; c < row->CellCount(); ++c)
        if (auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(row->Cells(c))) {
          TRect shown = cell->Bounds;
          if (auto* column = dynamic_cast<TqcGridBandedColumn*>(cell->Item());
              column && column->Position()->Band()->FixedKind() == fkNone) {
            shown.Left = std::max(shown.Left, area.Left);
            shown.Right = std::min(shown.Right, area.Right);
          }
          if (shown.Right > shown.Left) covers.push_back(shown);
        }
      for (int b = 0; b < 3; ++b)
        for (const TRect& part : parts->Items(b)->EmptyParts) covers.push_back(part);
      for (int b = 0; b < 3; ++b) {
        const TRect& bounds = parts->Items(b)->Bounds;
        for (int y = bounds.Top; y < std::min(bounds.Bottom, rows->Bounds.Bottom); y += 3)
          for (int x = bounds.Left; x < bounds.Right; x += 3) {
            int n = 0;
            for (const TRect& r : covers) n += PtInRect(r, TPoint(x, y)) ? 1 : 0;
            ASSERT_EQ(n, 1) << "row " << i << " band " << b << " at " << x << "," << y;
          }
      }
      if (row->Bounds.Bottom > rows->Bounds.Bottom) continue;
      // the second line under l and r: the bands' own parts
      int y = cells.Top + line + line / 2;
      EXPECT_EQ(Pixel(Middle(BandInfo(2)->Bounds).X, y), COLORREF(0x00FFFF)) << "row " << i << ": Right's part";
      EXPECT_NE(Pixel(Middle(BandInfo(0)->Bounds).X, y), COLORREF(0x00FFFF)) << "row " << i << ": Left's part";
    }
    EXPECT_GT(dataRows, 3);
  };
  checkRows("first shown");
  Controller()->SetLeftPos(50);
  Repaint();
  checkRows("scrolled sideways");
  // rows moved by records keep their parts in step
  Controller()->FocusRecord(0, false);
  Key(VK_NEXT);
  Key(VK_NEXT);
  Repaint();
  checkRows("paged down");
  Key(VK_UP);
  Repaint();
  checkRows("one up");
}

// A cell of the scrolled band keeps its whole bounds: scrolled sideways, its
// text moves with it under the fixed band instead of staying at the edge of
// the scrolling area, and every pixel between the fixed bands is the one that
// stood as many pixels to the right before.
TEST_F(QcGridBandedPaintingTest, ScrolledCellsMoveWholeUnderTheFixedBandInsteadOfBeingCut) {
  MakeBanded({{"Site", fkLeft}, {"Details"}, {"Flags", fkRight}},
             {{"Code", 0, 0, 80}, {"Name", 1, 0, 150}, {"Address", 1, 0, 150}, {"Notes", 1, 1, 300, 2}, {"Flag", 2, 0, 60}},
             6, [](TqcGridBandedTableView* v) { v->OptionsView()->SetGridLines(glBoth); });
  Repaint();
  TqcGridDataRowViewInfo* row = DataRow(2);
  ASSERT_NE(row, nullptr);
  const TRect area = Layout()->ScrollingAreaBounds();
  const TRect cells = row->CellsBounds();
  const TRect name = row->GetCellBoundsByItem(view->Columns(1));
  ASSERT_EQ(name.Left, area.Left);
  for (int shift : {1, 37, 60}) {
    SCOPED_TRACE(shift);
    Controller()->SetLeftPos(0);
    Repaint();
    std::vector<COLORREF> before = Pixels(TRect(area.Left + shift, cells.Top, area.Right, cells.Bottom));
    Controller()->SetLeftPos(shift);
    Repaint();
    ASSERT_EQ(Controller()->LeftPos(), shift);
    row = DataRow(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetCellBoundsByItem(view->Columns(1)), TRect(name.Left - shift, name.Top, name.Right - shift, name.Bottom))
        << "the scrolled cell keeps its width";
    EXPECT_TRUE(Pixels(TRect(area.Left, cells.Top, area.Right - shift, cells.Bottom)) == before)
        << "the scrolled band's pixels moved left by the scroll, \"Name2\" with them";
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/banded_scrolled_cells.png");
}

// The view of the footer and hit tests: a left-fixed band of one one-line
// column, a scrolled band much wider than the space between the fixed bands
// (a two-line column in its second row) and a right-fixed band, grouped with
// counts of Name in the footer and the group footers.
class QcGridBandedScrolledTest : public QcGridBandedPaintingTest {
protected:
  void MakeScrolled() {
    MakeBanded({{"Site", fkLeft}, {"Details"}, {"Flags", fkRight}},
               {{"Code", 0, 0, 80},
                {"Name", 1, 0, 200},
                {"Address", 1, 0, 200},
                {"Notes", 1, 1, 400, 2},
                {"Flag", 2, 0, 60},
                {"Group", 1, 0, 60}},
               6, [](TqcGridBandedTableView* v) {
                 v->OptionsView()->SetFooter(true);
                 v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
                 GroupWithCounts(v, 5, 1, 1);
               });
    view->DataController()->Groups()->FullExpand();
    Repaint();
  }
  TqcGridColumnHeaderViewInfo* FooterCell(TqcGridFooterViewInfo* AFooter, int AColumn) {
    for (int i = 0; AFooter && i < AFooter->Count(); ++i)
      if (AFooter->Items(i)->Column() == view->Columns(AColumn)) return AFooter->Items(i);
    return nullptr;
  }
  // The first group footer laid out.
  TqcGridRowFooterViewInfo* GroupFooter() {
    Pump();
    auto* rows = dynamic_cast<TqcGridTableRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->RowCount(); ++i)
      if (TqcGridRowFootersViewInfo* footers = rows->Rows(i) ? rows->RowFooters(rows->Rows(i)) : nullptr)
        if (footers->Count() > 0) return footers->Items(0);
    return nullptr;
  }
};

// Footer and group footer cells of the scrolled band keep their whole bounds
// as its data cells do: scrolled sideways, every pixel of the footers between
// the fixed bands is the one that stood as many pixels to the right before
// (a cell cut at the band's edge would draw its border and text there).
TEST_F(QcGridBandedScrolledTest, ScrolledFooterCellsMoveWholeUnderTheFixedBandInsteadOfBeingCut) {
  MakeScrolled();
  const TRect area = Layout()->ScrollingAreaBounds();
  const TRect name = FooterCell(Layout()->FooterViewInfo(), 1)->Bounds;
  ASSERT_EQ(name.Left, area.Left);
  ASSERT_NE(GroupFooter(), nullptr) << "the groups show their footers";
  auto footers = [&] {
    TRect footer = Layout()->FooterViewInfo()->Bounds, group = GroupFooter()->Bounds;
    return std::vector<TRect>{TRect(area.Left, footer.Top, area.Right, footer.Bottom),
                              TRect(area.Left, group.Top, area.Right, group.Bottom)};
  };
  for (int shift : {1, 37, 120}) {
    SCOPED_TRACE(shift);
    Controller()->SetLeftPos(0);
    Repaint();
    std::vector<std::vector<COLORREF>> before;
    for (TRect r : footers()) {
      r.Left += shift;
      before.push_back(Pixels(r));
    }
    Controller()->SetLeftPos(shift);
    Repaint();
    ASSERT_EQ(Controller()->LeftPos(), shift);
    for (TqcGridFooterViewInfo* footer : {static_cast<TqcGridFooterViewInfo*>(Layout()->FooterViewInfo()),
                                          static_cast<TqcGridFooterViewInfo*>(GroupFooter())}) {
      TqcGridColumnHeaderViewInfo* cell = FooterCell(footer, 1);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->Bounds.Left, name.Left - shift) << "the scrolled footer cell keeps its place in its band";
      EXPECT_EQ(cell->Bounds.Width(), name.Width()) << "and its width";
    }
    std::vector<TRect> after = footers();
    for (size_t i = 0; i < after.size(); ++i) {
      after[i].Right -= shift;
      EXPECT_TRUE(Pixels(after[i]) == before[i]) << (i ? "group footer" : "footer") << ": the pixels moved left by the scroll";
    }
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/banded_scrolled_footers.png");
}

// A grouped record's level indent stands left of the bands: the first cell
// starts right of it, and scrolled sideways, the scrolled cells pass under it
// as under a fixed band.
TEST_F(QcGridBandedScrolledTest, ScrolledCellsPassUnderADataRowsLevelIndent) {
  MakeScrolled();
  TqcGridDataRowViewInfo* row = DataRow(1);
  ASSERT_NE(row, nullptr);
  const TRect indent = row->LevelIndentBounds();
  ASSERT_FALSE(indent.IsEmpty());
  std::vector<COLORREF> before = Pixels(indent);
  EXPECT_EQ(row->GetCellBoundsByItem(view->Columns(0)).Left, indent.Right) << "the fixed cell starts right of the indent";
  for (int shift : {100, 120}) {
    Controller()->SetLeftPos(shift);
    Repaint();
    ASSERT_EQ(Controller()->LeftPos(), shift);
    ASSERT_LT(DataRow(1)->GetCellBoundsByItem(view->Columns(1)).Left, indent.Right) << "Name reaches under the indent";
    EXPECT_EQ(DataRow(1)->LevelIndentBounds(), indent);
    EXPECT_EQ(DataRow(1)->GetCellBoundsByItem(view->Columns(0)).Left, indent.Right);
    EXPECT_TRUE(Pixels(indent) == before) << "the indent kept its pixels at " << shift;
  }
}

// Scrolled cells pass under the fixed bands whole: where a fixed band shows,
// its own cell answers a click, and its empty part answers as the record (or
// the footer) itself, never as the scrolled cell beneath it.
TEST_F(QcGridBandedScrolledTest, AFixedBandsEmptyPartKeepsTheScrolledCellsBeneathItOutOfTheHitTest) {
  MakeScrolled();
  Controller()->SetLeftPos(120);
  Repaint();
  ASSERT_EQ(Controller()->LeftPos(), 120);
  TqcGridDataRowViewInfo* row = DataRow(1);
  ASSERT_NE(row, nullptr);
  const int line = dynamic_cast<TqcGridBandedRowsViewInfo*>(Layout()->RecordsViewInfo())->LineHeight();
  const TRect cells = row->CellsBounds(), area = Layout()->ScrollingAreaBounds();
  const int site = (BandInfo(0)->Bounds.Left + area.Left) / 2, flags = area.Right + 10, middle = (area.Left + area.Right) / 2;
  ASSERT_LT(row->GetCellBoundsByItem(view->Columns(3)).Left, site) << "Notes passes under Site";
  ASSERT_GT(row->GetCellBoundsByItem(view->Columns(3)).Right, flags) << "and under Flags";
  TqcGridColumnHeaderViewInfo* code = FooterCell(Layout()->FooterViewInfo(), 0);
  TqcGridColumnHeaderViewInfo* groupCode = FooterCell(GroupFooter(), 0);
  ASSERT_TRUE(code && groupCode);
  const int footerLine = code->Bounds.Height();
  struct TCase {
    const char* Where;
    TPoint Point;
    int Code;
    int Column;  // the cell's column, -1 for none
  } const cases[] = {
      {"Site's cell", TPoint(site, cells.Top + line / 2), TqcGridRecordCellHitTest::kHitTestCode, 0},
      {"Site's empty part", TPoint(site, cells.Top + line + line / 2), TqcGridRecordHitTest::kHitTestCode, -1},
      {"Flags' cell", TPoint(flags, cells.Top + line / 2), TqcGridRecordCellHitTest::kHitTestCode, 4},
      {"Flags' empty part", TPoint(flags, cells.Top + 2 * line + line / 2), TqcGridRecordHitTest::kHitTestCode, -1},
      {"Notes between the fixed bands", TPoint(middle, cells.Top + line + line / 2), TqcGridRecordCellHitTest::kHitTestCode, 3},
      {"Site's footer cell", Middle(code->Bounds), TqcGridFooterCellHitTest::kHitTestCode, 0},
      {"Site's empty part of the footer", TPoint(site, code->Bounds.Bottom + footerLine / 2), TqcGridFooterHitTest::kHitTestCode, -1},
      {"Name's footer cell between the fixed bands", TPoint(area.Left + 40, code->Bounds.Top + footerLine / 2),
       TqcGridFooterCellHitTest::kHitTestCode, 1},
      {"Site's group footer cell", Middle(groupCode->Bounds), TqcGridGroupFooterCellHitTest::kHitTestCode, 0},
      {"Site's empty part of the group footer", TPoint(site, groupCode->Bounds.Bottom + footerLine / 2),
       TqcGridGroupFooterHitTest::kHitTestCode, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAtXY(c.Point.X, c.Point.Y);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->HitTestCode(), c.Code);
    TqcCustomGridTableItem* item = nullptr;
    if (auto* cell = dynamic_cast<TqcGridRecordCellHitTest*>(hit)) item = cell->Item;
    if (auto* cell = dynamic_cast<TqcGridFooterCellHitTest*>(hit)) item = cell->Column;
    if (auto* cell = dynamic_cast<TqcGridGroupFooterCellHitTest*>(hit)) item = cell->Column;
    EXPECT_EQ(item, c.Column < 0 ? nullptr : view->Columns(c.Column));
    if (auto* record = dynamic_cast<TqcGridRecordHitTest*>(hit); record && c.Code <= TqcGridRecordCellHitTest::kHitTestCode) {
      EXPECT_EQ(record->RecordIndex, row->GridRecord()->Index());
    }
  }
}

// Inside a record the grid lines stand only between its cells: right of a
// cell that another follows in its band row, above a cell of a lower band
// row; the line between records runs under the cells and the bands' empty
// parts that reach the record's bottom. Left: l (one line); Middle: m1 (two
// lines) and m2 (one) in its first row, m3 and m4 in its second: three lines.
TEST_F(QcGridBandedPaintingTest, GridLinesStandOnlyBetweenARecordsCellsAndBetweenRecords) {
  const TqcBorders R = qcBorderBit(bRight), T = qcBorderBit(bTop), B = qcBorderBit(bBottom);
  const struct {
    TqcBorders Vertical, Horizontal;  // each column's borders by the lines shown
  } borders[] = {{0, 0}, {R, 0}, {0, 0}, {R, TqcBorders(T | B)}, {0, TqcBorders(T | B)}};
  const struct {
    TqcGridLines Lines;
    bool Vertical, Horizontal;
  } cases[] = {{glBoth, true, true}, {glVertical, true, false}, {glHorizontal, false, true}, {glNone, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Lines));
    DropView();
    MakeBanded({{"Left", fkLeft}, {"Middle"}},
               {{"l", 0, 0, 80}, {"m1", 1, 0, 120, 2}, {"m2", 1, 0, 100}, {"m3", 1, 1, 120}, {"m4", 1, 1, 100}}, 6,
               [&](TqcGridBandedTableView* v) {
                 v->OptionsView()->SetGridLines(c.Lines);
                 v->OptionsView()->SetGridLineColor(clRed);
               });
    Controller()->FocusRecord(0, false);
    Repaint();
    TqcGridDataRowViewInfo* row = DataRow(2);
    ASSERT_NE(row, nullptr);
    std::vector<TRect> bounds;
    for (int k = 0; k < 5; ++k) {
      TqcGridTableDataCellViewInfo* cell = nullptr;
      for (int i = 0; i < row->CellCount(); ++i)
        if (auto* data = dynamic_cast<TqcGridTableDataCellViewInfo*>(row->Cells(i)); data && data->Item() == view->Columns(k))
          cell = data;
      ASSERT_NE(cell, nullptr);
      TqcBorders expected = TqcBorders((c.Vertical ? borders[k].Vertical : 0) | (c.Horizontal ? borders[k].Horizontal : 0));
      EXPECT_EQ(cell->Borders, expected) << "column " << k;
      bounds.push_back(cell->Bounds);
    }
    const TRect cells = row->CellsBounds();
    const COLORREF red = 0x0000FF;
    auto isRed = [&](int X, int Y) { return Pixel(X, Y) == red; };
    const TRect &l = bounds[0], &m1 = bounds[1], &m2 = bounds[2], &m3 = bounds[3];
    EXPECT_EQ(isRed(m1.Right - 1, Middle(m1).Y), c.Vertical) << "between m1 and m2";
    EXPECT_FALSE(isRed(m2.Right - 1, Middle(m2).Y)) << "none at the band's edge";
    EXPECT_FALSE(isRed(l.Right - 1, Middle(l).Y)) << "none beside the fixed band's only cell";
    EXPECT_EQ(isRed(Middle(m3).X, m3.Top), c.Horizontal) << "above m3";
    EXPECT_EQ(isRed(Middle(m2).X, m3.Top), c.Horizontal) << "above m4, below m2's empty part";
    EXPECT_FALSE(isRed(Middle(m1).X, m3.Top - 1)) << "one line between m1 and m3, not two";
    EXPECT_FALSE(isRed(Middle(m2).X, m2.Bottom - 1)) << "none between m2 and the empty part below it";
    EXPECT_FALSE(isRed(Middle(l).X, l.Bottom - 1)) << "none between l and the empty part below it";
    EXPECT_EQ(isRed(Middle(m3).X, cells.Bottom - 1), c.Horizontal) << "between records under m3";
    EXPECT_EQ(isRed(Middle(l).X, cells.Bottom - 1), c.Horizontal) << "between records under Left's empty part";
    if (const char* dir = std::getenv("QM_GRID_PNG_DIR"))
      form->SaveToPng(String(dir) + "/banded_grid_lines_" + IntToStr(int(c.Lines)) + ".png");
  }
}

// A cell's colour comes from its column's content style, which falls back
// to its band's content style, which falls back to the view's content styles.
TEST_F(QcGridBandedPaintingTest, CellsTakeTheirColumnsThenTheirBandsThenTheViewsContentStyle) {
  enum TSetter { sColumn, sColumnEvent, sBand, sViewContent, sViewOdd };
  struct TCase {
    const char* Name;
    std::vector<TSetter> Styles;
    COLORREF Expected;  // 0x00BBGGRR; 0 = the look's own content colour
  } const cases[] = {
      {"nothing set", {}, 0},
      {"the band's content", {sBand}, 0x00FFFF},
      {"the column's over the band's", {sBand, sColumn}, 0xFFFF00},
      {"the column's handler over its own style", {sBand, sColumn, sColumnEvent}, 0xFF00FF},
      {"the view's content", {sViewContent}, 0x0000FF},
      {"the view's odd records", {sViewContent, sViewOdd}, 0x00FF00},
      {"the band's over the view's", {sViewContent, sViewOdd, sBand}, 0x00FFFF},
  };
  auto* repo = new TqcStyleRepository(form);
  auto make = [&](TColor AColor) {
    auto* style = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
    style->SetColor(AColor);
    return style;
  };
  TqcStyle* yellow = make(clYellow);
  TqcStyle* aqua = make(clAqua);
  TqcStyle* fuchsia = make(clFuchsia);
  TqcStyle* red = make(clRed);
  TqcStyle* lime = make(clLime);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DropView();
    MakeBanded({{"Left", fkLeft}, {"Middle"}}, {{"l", 0, 0, 80}, {"m", 1, 0, 200}}, 4, [&](TqcGridBandedTableView* v) {
      TqcGridBandedColumn* m = v->Columns(1);
      for (TSetter setter : c.Styles) {
        if (setter == sColumn) m->Styles()->SetContent(aqua);
        if (setter == sColumnEvent)
          m->Styles()->OnGetContentStyle = [fuchsia](TqcCustomGridTableView*, TqcCustomGridRecord*, TqcCustomGridTableItem*,
                                                     TqcStyle*& AStyle) { AStyle = fuchsia; };
        if (setter == sBand) v->Bands()->Items(1)->Styles()->SetContent(yellow);
        if (setter == sViewContent) v->Styles()->SetContent(red);
        if (setter == sViewOdd) v->Styles()->SetContentOdd(lime);
      }
    });
    Controller()->FocusRecord(0, false);
    Repaint();
    TqcGridDataRowViewInfo* row = DataRow(1);
    ASSERT_NE(row, nullptr);
    TqcGridTableDataCellViewInfo* cell = nullptr;
    for (int i = 0; i < row->CellCount(); ++i)
      if (auto* data = dynamic_cast<TqcGridTableDataCellViewInfo*>(row->Cells(i)); data && data->Item() == view->Columns(1))
        cell = data;
    ASSERT_NE(cell, nullptr);
    TRect content = cell->GetContentBounds();
    COLORREF expected = c.Expected ? c.Expected : ColorToRGB(cell->LookAndFeelPainter()->DefaultContentColor());
    EXPECT_EQ(Pixel(content.Right - 3, content.Bottom - 3), expected);
  }
}

// ---------------------------------------------------------------- the gallery

class QcGridBandedGalleryTest : public QcGridBandedLayoutTest {
protected:
  static std::vector<TBandSpec> SampleBands() { return {{"Site", fkLeft}, {"Details"}, {"State"}, {"Flags", fkRight}}; }
  static std::vector<TColumnSpec> SampleColumns() {
    return {{"Code", 0, 0, 60},       {"Name", 1, 0, 110},  {"Address", 1, 0, 110}, {"Notes", 1, 1, 220, 2},
            {"Online", 2, 0, 70},     {"Count", 2, 0, 60},  {"Group", 2, 1, 130},    {"Flag", 3, 0, 50}};
  }
  static void Configure(TqcGridBandedTableView* v) {
    v->OptionsView()->SetIndicator(true);
    v->OptionsView()->SetFooter(true);
    v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
    v->OptionsSelection()->SetMultiSelect(true);
    GroupWithCounts(v, 6, 4, 1);
  }
};

TEST_F(QcGridBandedGalleryTest, FixedBandsTwoLineColumnsFooterAndGroupingScrolledInEveryLook) {
  // eight grids: the four looks, enabled above and disabled below
  const int w = 420, h = 330;
  form->SetBounds(0, 0, 4 * (w + 10) + 10, 2 * (h + 10) + 10);
  grid->SetVisible(false);
  std::vector<TqcGridBandedTableView*> views;
  std::vector<TqcGrid*> grids;
  // the "State" band's parts of the data rows in a colour of their own
  auto* repo = new TqcStyleRepository(form);
  auto* pale = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
  pale->SetColor(TColor(0xD6F4FF));
  for (int i = 0; i < 8; ++i) {
    int look = i % 4;
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(5 + look * (w + 10), 5 + (i / 4) * (h + 10), w, h);
    if (look < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    if (i >= 4) g->SetEnabled(false);
    views.push_back(AddBanded(g, SampleBands(), SampleColumns(), 9, Configure));
    views.back()->Bands()->Items(2)->Styles()->SetContent(pale);
    grids.push_back(g);
  }
  ShowForm();
  for (TqcGridBandedTableView* v : views) {
    v->DataController()->Groups()->FullExpand();
    auto* c = static_cast<TqcGridBandedTableController*>(v->Controller());
    c->FocusRecord(2, false);
    c->SetFocusedItem(v->Columns(1));
    v->DataController()->ChangeRowSelection(2, true);
    v->DataController()->ChangeRowSelection(3, true);
    v->DataController()->ChangeRowSelection(4, true);
    c->SetLeftPos(60);
  }
  views[0]->Site()->SetFocus();
  Pump();
  for (TqcGridBandedTableView* v : views) {
    auto* layout = dynamic_cast<TqcGridBandedTableViewInfo*>(v->ViewInfo());
    ASSERT_NE(layout, nullptr);
    // hot: the "Details" band header and the Online column header; pressed: the "State" band header
    if (TqcGridBandViewInfo* band = layout->BandsViewInfo()->ItemByBand(v->Bands()->Items(1)))
      band->HeaderViewInfo()->SetState(gcsSelected);
    if (TqcGridColumnHeaderViewInfo* cell = layout->HeaderViewInfo()->ItemByColumn(v->Columns(4)))
      cell->SetState(gcsSelected);
    static_cast<TqcGridBandedTableController*>(v->Controller())->SetPressedBand(v->Bands()->Items(2));
  }
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();
  for (TqcGridBandedTableView* v : views) EXPECT_EQ(static_cast<TqcGridTableController*>(v->Controller())->LeftPos(), 60);
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/banded_view.png");
  for (TqcGridBandedTableView* v : views) static_cast<TqcGridBandedTableController*>(v->Controller())->SetPressedBand(nullptr);
}

// The focused record, selected, keeps the lines between its cells and the
// line under it in the grid line colour, whatever draws its selection: in
// every look, enabled or disabled, with the grid focused or not, with the
// focused cell inverted or not and the selection hidden or not. The default
// line colour is used, so a line lost under a selection colour shows.
TEST_F(QcGridBandedPaintingTest, AFocusedSelectedRecordKeepsTheLinesBetweenItsCells) {
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 0, 5, 5);
  const char* lookNames[] = {"flat", "standard", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look)
    for (bool enabled : {true, false})
      for (bool focused : {true, false})
        for (bool invert : {true, false})
          for (bool hide : {false, true}) {
            const String name = String(lookNames[look]) + (enabled ? "" : "_disabled") + (focused ? "_focused" : "") +
                                (invert ? "_invert" : "") + (hide ? "_hide" : "");
            SCOPED_TRACE(name);
            DropView();
            if (look < 3)
              grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
            else
              grid->LookAndFeel()->SetNativeStyle(true);
            grid->SetEnabled(true);
            MakeBanded({{"Left", fkLeft}, {"Middle"}},
                       {{"l", 0, 0, 80}, {"m1", 1, 0, 120, 2}, {"m2", 1, 0, 100}, {"m3", 1, 1, 120}, {"m4", 1, 1, 100}}, 6,
                       [&](TqcGridBandedTableView* v) {
                         v->OptionsView()->SetGridLines(glBoth);
                         v->OptionsSelection()->SetMultiSelect(true);
                         v->OptionsSelection()->SetInvertSelect(invert);
                         v->OptionsSelection()->SetHideSelection(hide);
                       });
            Controller()->FocusRecord(1, false);
            view->DataController()->ChangeRowSelection(1, true);
            Controller()->SetFocusedItem(view->Columns(1));
            if (!focused) other->SetFocus();
            if (!enabled) grid->SetEnabled(false);
            Repaint();
            ASSERT_EQ(view->IsControlFocused(), focused && enabled);
            // the line colour as a record that is neither focused nor selected shows it
            TqcGridDataRowViewInfo* plain = DataRow(3);
            TqcGridDataRowViewInfo* row = DataRow(1);
            ASSERT_NE(plain, nullptr);
            ASSERT_NE(row, nullptr);
            ASSERT_TRUE(row->GridRecord()->DrawFocused() || !focused);
            auto cellBounds = [&](TqcGridDataRowViewInfo* ARow, int AColumn) {
              for (int i = 0; i < ARow->CellCount(); ++i)
                if (auto* data = dynamic_cast<TqcGridTableDataCellViewInfo*>(ARow->Cells(i));
                    data && data->Item() == view->Columns(AColumn))
                  return data->Bounds;
              return TRect();
            };
            const TRect pm1 = cellBounds(plain, 1);
            const COLORREF line = Pixel(pm1.Right - 1, Middle(pm1).Y);
            const TRect m1 = cellBounds(row, 1), m2 = cellBounds(row, 2), m3 = cellBounds(row, 3);
            const TRect cells = row->CellsBounds();
            EXPECT_EQ(Pixel(m1.Right - 1, Middle(m1).Y), line) << "between m1 and m2";
            EXPECT_EQ(Pixel(m3.Right - 1, Middle(m3).Y), line) << "between m3 and m4";
            EXPECT_EQ(Pixel(Middle(m3).X, m3.Top), line) << "above m3";
            EXPECT_EQ(Pixel(Middle(m2).X, m3.Top), line) << "above m4";
            EXPECT_EQ(Pixel(Middle(m3).X, cells.Bottom - 1), line) << "under the record";
            // and the selection's colour is not the line's
            EXPECT_NE(Pixel(m2.Left + 3, m2.Bottom - 3), line) << "inside m2";
            EXPECT_NE(Pixel(m3.Left + 3, m3.Bottom - 3), line) << "inside m3";
            if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/banded_focused_lines_" + name + ".png");
          }
  grid->SetEnabled(true);
}

}  // namespace
}  // namespace qcgridbandedlayout
