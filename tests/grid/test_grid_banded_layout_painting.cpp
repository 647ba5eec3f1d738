// The banded view's painting: fixed bands and their separators keep their
// pixels while the rest scrolls under them, band headers go through the
// view's custom drawing, and a banded view with fixed bands, two-line
// columns, a footer and grouping, scrolled sideways, is grabbed in every
// look and feel (enabled and disabled, focus, selection, hot and pressed
// headers) when QM_GRID_PNG_DIR is set.
#include <cstdlib>

#include "grid/qcStyles.h"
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

}  // namespace
}  // namespace qcgridbandedlayout
