// The table view's painting: grid lines in one pass from their rectangles,
// header custom drawing, header states by canvas, the parts' colours, and
// the sample views grabbed in every look and feel (enabled and disabled,
// focused, selected and hot) when QM_GRID_PNG_DIR is set.
#include <cstdlib>

#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

// Paints table views on the offscreen display and reads single pixels back from the site's window,
// or asks the layout and the painters for the colours and states they would use. The first test
// needs no view: it checks how line rectangles become point pairs. The pixel tests set options,
// repaint, and only then read bounds and pixels, because a change of options can move the parts.
// The gallery fills the form with eight grids and is mainly there to be looked at in a saved
// picture.
TEST(QcGridLinePoints, RectanglesBecomeTwoPointLines) {
  struct TCase {
    TRect Line;
    TPoint From, To;
  } cases[] = {
      {TRect(10, 20, 110, 21), TPoint(10, 20), TPoint(110, 20)},  // one pixel high: along the top
      {TRect(50, 0, 51, 80), TPoint(50, 0), TPoint(50, 80)},      // otherwise: along the left
      {TRect(3, 4, 4, 5), TPoint(3, 4), TPoint(4, 4)},            // a single pixel is horizontal
      {TRect(7, 0, 9, 40), TPoint(7, 0), TPoint(7, 40)},          // two wide: still down the left edge
  };
  for (const TCase& c : cases) {
    // The end point is one past the last pixel: the rectangle from 10 to 110 covers pixels 10 to
    // 109, yet its line ends at 110.
    std::vector<TPoint> points = qcGridLinePoints({c.Line});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], c.From) << c.Line.Left << "," << c.Line.Top;
    EXPECT_EQ(points[1], c.To) << c.Line.Left << "," << c.Line.Top;
  }
  // No rectangles is a normal input, as in a view without grid lines, and gives no points.
  EXPECT_TRUE(qcGridLinePoints({}).empty());
}

class QcGridTablePaintingTest : public QcGridTableViewTest {
protected:
  // Reads what is on the window now, in client coordinates, without painting first, so call
  // Repaint or Update before it. The result has red in the low byte and blue in the high one.
  // GetPixel answers 0xFFFFFFFF for a point outside the clipping region. The DC is released on
  // each call.
  COLORREF Pixel(int X, int Y) {
    HDC dc = GetDC(view->Site()->Handle());
    COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(view->Site()->Handle(), dc);
    return c;
  }
  // Runs queued work before forcing the paint, so a pending layout is taken up by it, and once
  // more afterwards for what the paint itself queued.
  void Repaint() {
    view->Site()->Invalidate();
    Pump();
    view->Site()->Update();
    Pump();
  }
};

TEST_F(QcGridTablePaintingTest, GridLinesAreDrawnFromTheLayoutsRectanglesInTheGridLineColour) {
  MakeView({"A", "B"}, {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}}, [](TqcGridTableView* v) {
    v->OptionsView()->SetGridLines(glBoth);
    v->OptionsView()->SetGridLineColor(clRed);
  });
  Pump();
  TRect data = Layout()->ClientBounds;
  // These limits keep the two test lines apart. At 61 by 41 pixels from the origin, the horizontal
  // one covers x 10 to 49 at y 36, and the vertical one stands at x 56 and ends above y 30.
  ASSERT_GT(data.Width(), 60);
  ASSERT_GT(data.Height(), 40);
  // one line of each kind where the rows leave their own pixels alone
  TRect across(data.Left + 10, data.Bottom - 5, data.Left + 50, data.Bottom - 4);
  TRect down(data.Right - 5, data.Top + 10, data.Right - 4, data.Top + 30);
  // The rectangles are added after the Pump and painted by Update with no Pump in between; a
  // layout run by queued messages could otherwise replace the list and drop them.
  auto paintWith = [&](TColor AColor) {
    view->OptionsView()->SetGridLineColor(AColor);
    Pump();
    Layout()->GridLineRects().push_back(across);
    Layout()->GridLineRects().push_back(down);
    view->Site()->Invalidate();
    view->Site()->Update();
  };
  paintWith(clRed);
  // COLORREF keeps red in its lowest byte.
  const COLORREF red = 0x0000FF;
  EXPECT_EQ(Pixel(across.Left, across.Top), red) << "a line starts on its rectangle's left";
  EXPECT_EQ(Pixel(across.Right - 1, across.Top), red) << "and ends on its last pixel";
  EXPECT_NE(Pixel(across.Right, across.Top), red) << "not one past it";
  EXPECT_NE(Pixel(across.Left, across.Top + 1), red) << "one pixel thick";
  EXPECT_EQ(Pixel(down.Left, down.Top), red);
  EXPECT_EQ(Pixel(down.Left, down.Bottom - 1), red);
  EXPECT_NE(Pixel(down.Left, down.Bottom), red);
  EXPECT_NE(Pixel(down.Left + 1, down.Top + 5), red);
  // the default value: the look and feel's colour
  paintWith(clDefault);
  // The painter hands out a TColor, which may name a system colour; ColorToRGB turns it into the
  // value a pixel can be compared with.
  COLORREF expected = ColorToRGB(grid->GetLookAndFeelPainter()->DefaultGridLineColor());
  EXPECT_EQ(Pixel(across.Left + 5, across.Top), expected);
  EXPECT_EQ(Pixel(down.Left, down.Top + 5), expected);
}

TEST_F(QcGridTablePaintingTest, WithoutGridLinesTheRowsAreContentColoured) {
  // ConfigureSites turns the grid lines off.
  MakeSites(5);
  Repaint();
  EXPECT_TRUE(Layout()->GridLineRects().empty());
  TqcCustomGridRowViewInfo* row = RowLayout(2);
  ASSERT_NE(row, nullptr);
  // between two rows, right of the first column's text: no line
  TqcGridColumnHeaderViewInfo* first = Layout()->HeaderViewInfo()->Items(0);
  // The last pixel of the first column and of the row: a line along either edge would show here.
  EXPECT_EQ(Pixel(first->Bounds.Right - 1, row->Bounds.Bottom - 1),
            ColorToRGB(grid->GetLookAndFeelPainter()->DefaultContentColor()));
}

// Below its last row the indicator shows its own colour in every look, not
// whatever brush the paint before it left behind, and again after the look
// changes.
TEST_F(QcGridTablePaintingTest, TheIndicatorBelowItsLastRowHasItsOwnColourInEveryLook) {
  MakeSites(3);
  view->OptionsView()->SetIndicator(true);
  for (int look = 0; look < 4; ++look) {
    SCOPED_TRACE(look);
    // Looks 0 to 2 are the three kinds with native style off; look 3 is native style over kind 0,
    // since 3 % 3 is 0.
    grid->LookAndFeel()->SetNativeStyle(look == 3);
    grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look % 3));
    Repaint();
    TqcGridIndicatorViewInfo* indicator = Layout()->IndicatorViewInfo();
    // With three records, index 2 is the last row.
    TqcCustomGridRowViewInfo* last = RowLayout(2);
    ASSERT_NE(last, nullptr);
    ASSERT_LT(last->Bounds.Bottom + 4, indicator->Bounds.Bottom) << "room below the rows";
    TqcViewParams own;
    view->Styles()->GetViewParams(vsIndicator, own);
    // Two pixels above the indicator's bottom is clear of the rows, as the check above leaves more
    // than 4 pixels below them.
    EXPECT_EQ(Pixel(indicator->Bounds.Left + indicator->Bounds.Width() / 2, indicator->Bounds.Bottom - 2),
              ColorToRGB(own.Color));
  }
}

TEST_F(QcGridTablePaintingTest, HeaderCustomDrawingRunsColumnFirstAndSkipsTheDefault) {
  std::vector<String> calls;
  MakeView({"A", "B"}, {{"a", "b"}}, [&](TqcGridTableView* v) {
    v->Columns(0)->OnCustomDrawHeader = [&](TqcGridTableView*, TqcCanvas* C, TqcGridColumnHeaderViewInfo* V,
                                            bool& ADone) {
      calls.push_back("column");
      C->FillRect(V->Bounds, clLime);
      // Setting the flag ends the drawing of this header: neither the view's handler nor the
      // default drawing follows.
      ADone = true;
    };
    v->OnCustomDrawColumnHeader = [&](TqcGridTableView*, TqcCanvas* C, TqcGridColumnHeaderViewInfo* V, bool& ADone) {
      calls.push_back("view " + V->Column()->Caption());
      C->FillRect(V->Bounds, clBlue);
      // Only B is claimed as drawn. The log would hold "view A" if the view's handler were also
      // asked about the first column.
      ADone = V->Column()->Caption() == "B";
    };
  });
  // Showing the view has already painted the headers and filled the log, so it is emptied to hold
  // the next paint alone.
  calls.clear();
  Repaint();
  // The exact list also requires that one repaint draws each header once.
  EXPECT_EQ(calls, (std::vector<String>{"column", "view B"})) << "a column that draws keeps the view's handler out";
  TRect a = Layout()->HeaderViewInfo()->Items(0)->Bounds, b = Layout()->HeaderViewInfo()->Items(1)->Bounds;
  EXPECT_EQ(Pixel(a.Left + 3, a.Top + 3), COLORREF(0x00FF00));
  // Blue is the high byte of a COLORREF, so clBlue reads back as 0xFF0000.
  EXPECT_EQ(Pixel(b.Left + 3, b.Top + 3), COLORREF(0xFF0000)) << "the default drawing was skipped";
}

TEST_F(QcGridTablePaintingTest, HeaderStateIsNormalAwayFromTheGridsCanvas) {
  MakeView({"A", "B"}, {{"a", "b"}});
  TqcGridColumnHeaderViewInfo* cell = Layout()->HeaderViewInfo()->Items(0);
  // Set on the controller, with no mouse involved; the painter derives the pressed look from it.
  Controller()->SetPressedColumn(view->Columns(0));
  TqcGridColumnHeaderPainter onSite(view->Site()->qcCanvas(), cell);
  EXPECT_TRUE(onSite.IsMainCanvasInUse());
  EXPECT_EQ(onSite.ButtonState(), qcbsPressed);
  // A bitmap the size of the cell stands for any canvas other than the site's own.
  TBitmap image;
  image.SetWidth(cell->Bounds.Width());
  image.SetHeight(cell->Bounds.Height());
  TqcCanvas other(&image.Canvas());
  TqcGridColumnHeaderPainter elsewhere(&other, cell);
  EXPECT_FALSE(elsewhere.IsMainCanvasInUse());
  EXPECT_EQ(elsewhere.ButtonState(), qcbsNormal) << "a drag image shows the header normal";
  // The pressed column is cleared first so that the hot state is tested alone. The same painter
  // then answers hot and normal, so ButtonState is worked out at each call and not kept from
  // construction.
  Controller()->SetPressedColumn(nullptr);
  cell->SetState(gcsSelected);
  EXPECT_EQ(onSite.ButtonState(), qcbsHot);
  cell->SetState(gcsNone);
  EXPECT_EQ(onSite.ButtonState(), qcbsNormal);
}

TEST_F(QcGridTablePaintingTest, AViewWithoutColumnsOrRecordsPaints) {
  struct TCase {
    const char* Name;
    std::vector<String> Captions;
    std::vector<std::vector<String>> Rows;
    int Width;
  } cases[] = {
      {"no columns", {}, {}, 100},
      {"no records", {"A", "B"}, {}, 100},
      {"columns of width 0", {"A", "B"}, {{"a", "b"}}, 0},
  };
  for (const TCase& c : cases) {
    MakeView(c.Captions, c.Rows, [&](TqcGridTableView* v) {
      v->OptionsView()->SetIndicator(true);
      v->OptionsView()->SetFooter(true);
      v->OptionsView()->SetGroupByBox(true);
      // Does nothing in the case without columns; in the last case it takes both columns down to
      // width 0.
      for (int i = 0; i < v->ColumnCount(); ++i) v->Columns(i)->SetWidth(c.Width);
    });
    Repaint();
    // the view's client is covered: nothing is left unpainted below the rows
    TRect client = view->Site()->ClientRect();
    EXPECT_EQ(Pixel(client.Right - 2, client.Bottom - 2) == 0xFFFFFFFF, false) << c.Name;
    // The answers are thrown away: the sweep only has to get through a layout with no cells or
    // with empty ones.
    for (int x = 0; x < client.Right; x += 37)
      for (int y = 0; y < client.Bottom; y += 29) (void)Layout()->GetHitTestAtXY(x, y);
    // The level is fetched while the view still exists, and the view goes before its level.
    // Clearing the pointer keeps the fixture's helpers off the deleted view until the next
    // MakeView sets it.
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = nullptr;
    Pump();
  }
}

TEST_F(QcGridTablePaintingTest, ADisabledGridDrawsItsTextsGreyAndItsButtonsDisabled) {
  MakeView({"A", "B"}, {{"a0", "b0"}, {"a1", "b1"}}, [](TqcGridTableView* v) {
    v->OptionsView()->SetFooter(true);
    v->Filtering()->SetVisible(fvAlways);
    v->Preview()->SetColumn(v->Columns(1));
    v->Preview()->SetVisible(true);
  });
  Repaint();
  // These helpers look the parts up at each call, because every repaint after a change of the
  // enabled state may replace the view infos.
  auto dataCell = [&] { return dynamic_cast<TqcGridDataRowViewInfo*>(RowLayout(1))->ColumnCells(0); };
  auto headerState = [&] {
    TqcGridColumnHeaderPainter painter(view->Site()->qcCanvas(), Layout()->HeaderViewInfo()->Items(0));
    return painter.ButtonState();
  };
  auto customizeState = [&] {
    TqcGridFilterCustomizeButtonPainter painter(view->Site()->qcCanvas(), Layout()->FilterViewInfo()->Buttons()->CustomizeButton());
    return painter.ButtonState();
  };
  // Disabled comes first and enabled second, so the second pass also shows that the grey and the
  // disabled buttons go away again.
  struct TCase {
    bool Enabled;
    TColor Text;
    TqcButtonState Buttons;
  } cases[] = {
      {false, clGrayText, qcbsDisabled},
      {true, grid->GetLookAndFeelPainter()->DefaultContentTextColor(), qcbsNormal},
  };
  for (const TCase& c : cases) {
    // the grid changes, not the view's own window: the next paint lays the view out again
    grid->SetEnabled(c.Enabled);
    Repaint();
    Pump();
    ASSERT_NE(dataCell(), nullptr);
    EXPECT_EQ(dataCell()->Params.TextColor, c.Text) << c.Enabled;
    EXPECT_EQ(dataCell()->EditViewInfo()->Enabled, c.Enabled) << "the cell's editor draws as enabled or not";
    // the preview keeps its own colour only while the view is enabled
    auto* preview = dynamic_cast<TqcGridDataRowViewInfo*>(RowLayout(1))->Preview();
    ASSERT_NE(preview, nullptr);
    // Compares two conditions: grey exactly when the grid is disabled. The enabled colour itself
    // is left open, as it depends on the styles.
    EXPECT_EQ(preview->Params.TextColor == clGrayText, !c.Enabled);
    EXPECT_EQ(Layout()->HeaderViewInfo()->Items(0)->Params.TextColor == clGrayText, !c.Enabled);
    EXPECT_EQ(headerState(), c.Buttons);
    EXPECT_EQ(customizeState(), c.Buttons);
  }
}

// ---------------------------------------------------------------- the gallery

enum TSample { sSites, sHistory, sParts };

class QcGridTableGalleryTest : public QcGridTableViewTest {
protected:
  // Eight grids: the four looks, enabled above and disabled below.
  void Gallery(TSample ASample, const String& AName) {
    // Each grid of 320 by 240 sits in a slot of 330 by 250, which leaves gaps of 10 pixels.
    form->SetBounds(0, 0, 4 * 330 + 10, 2 * 250 + 10);
    // The fixture's own grid would otherwise lie among the eight.
    grid->SetVisible(false);
    std::vector<TqcGrid*> grids;
    std::vector<TqcGridTableView*> views;
    for (int i = 0; i < 8; ++i) {
      // The column is the look and the row the enabled state: index 6 is look 2 in the lower row,
      // at 665, 255, and disabled.
      int look = i % 4;
      auto* g = new TqcGrid(form);
      g->SetParent(form);
      g->SetBounds(5 + look * 330, 5 + (i / 4) * 250, 320, 240);
      if (look < 3)
        g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      else
        g->LookAndFeel()->SetNativeStyle(true);
      if (i >= 4) g->SetEnabled(false);
      TqcGridTableView* v = nullptr;
      switch (ASample) {
        case sSites:
          v = AddView(g, {"Code", "Name", "Online"}, SiteRows(20), [](TqcGridTableView* t) {
            ConfigureSites(t);
            t->Columns(0)->SetSortOrder(soAscending);
          });
          break;
        case sHistory:
          v = AddView(g, {"Timestamp", "Action", "Site"}, HistoryRows(3, 3), [](TqcGridTableView* t) {
            ConfigureHistory(t);
            t->OptionsView()->SetGroupByBox(true);
          });
          break;
        case sParts:
          v = AddView(g, {"Code", "Name", "Online"}, SiteRows(12), [](TqcGridTableView* t) {
            t->OptionsView()->SetIndicator(true);
            t->OptionsView()->SetFooter(true);
            t->OptionsView()->SetNewItemRow(true);
            t->OptionsSelection()->SetMultiSelect(true);
            t->Filtering()->SetVisible(fvAlways);
            t->Columns(1)->SetSortOrder(soDescending);
            // SiteRows gives names such as "asite 0", so the filter shows its text in the bar and
            // keeps all 12 rows.
            t->Columns(1)->DataBinding()->AddToFilter(nullptr, foLike, Variant(String("%site%")), "%site%");
            t->DataController()->Filter()->SetActive(true);
            TqcDataSummaryItem* sum = t->DataController()->Summary()->FooterSummaryItems()->Add();
            sum->SetItemLink(t->Columns(0));
            sum->SetKind(skCount);
          });
          break;
      }
      grids.push_back(g);
      views.push_back(v);
    }
    ShowForm();
    for (size_t i = 0; i < views.size(); ++i) {
      TqcGridTableView* v = views[i];
      auto* c = static_cast<TqcGridTableController*>(v->Controller());
      if (ASample == sHistory) {
        // Leaves one open group above two closed ones. Record 0 is then the first group and record
        // 1 its first entry, which is the row focused below.
        v->DataController()->Groups()->FullCollapse();
        v->ViewData()->GetRecordByIndex(0)->Expand(false);
      }
      c->FocusRecord(1, false);
      if (ASample == sParts) {
        // Rows 2 and 3 join the selection beside the focused row 1; this sample is the one with
        // multi-select on.
        v->DataController()->ChangeRowSelection(2, true);
        v->DataController()->ChangeRowSelection(3, true);
      }
    }
    // Only one window can hold the focus, so the first grid shows the focused look and the other
    // seven the unfocused one.
    views[0]->Site()->SetFocus();
    Pump();
    // the second header cell hot in every grid
    for (TqcGridTableView* v : views) {
      TqcGridHeaderViewInfo* header = v->ViewInfo()->HeaderViewInfo();
      // There is one mouse for eight grids, so the state is set directly. It comes after the last
      // layout work, since a new layout would make new cells without it.
      if (header && header->Count() > 1) header->Items(1)->SetState(gcsSelected);
      if (TqcGridFilterViewInfo* filter = v->ViewInfo()->FilterViewInfo(); filter && filter->Buttons())
        if (filter->Buttons()->CloseButton()) filter->Buttons()->CloseButton()->SetState(gcsSelected);
    }
    // Invalidating only repaints; the states just set stay on the view infos.
    for (TqcGrid* g : grids) g->Invalidate();
    Pump();
    for (TqcGridTableView* v : views) EXPECT_NE(v->ViewInfo()->HeaderViewInfo(), nullptr);
    // Without the variable nothing is written and the test only checks that the views lay out and
    // paint. With it, the name "sites" gives table_sites.png in that directory.
    if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/table_" + AName + ".png");
  }
};

TEST_F(QcGridTableGalleryTest, SitesInEveryLook) { Gallery(sSites, "sites"); }
TEST_F(QcGridTableGalleryTest, HistoryInEveryLook) { Gallery(sHistory, "history"); }
TEST_F(QcGridTableGalleryTest, EveryPartInEveryLook) { Gallery(sParts, "parts"); }

}  // namespace
}  // namespace qcgridtablekeys
