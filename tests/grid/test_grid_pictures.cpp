// Pictures of grids with level tabs and the small test view in every look:
// top and left tabs, an active and a hot tab, styled cells, a hot cell, a
// focused and a disabled grid. Set QM_GRID_PNG_DIR to keep them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "grid_test_support.h"

namespace qcgridtest {
namespace {

class GridPictures : public QcGridTest {
protected:
  TqcGrid* MakeGrid(int X, int Y, int ALook, TqcGridDetailTabsPosition ATabs) {
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(X, Y, 250, 170);
    if (ALook < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(ALook));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    g->RootLevelOptions()->SetDetailTabsPosition(ATabs);
    const char* captions[] = {"Sites", "History", "Reports"};
    for (int i = 0; i < 3; ++i) {
      TqcGridLevel* level = g->RootLevel()->Add();
      level->SetCaption(captions[i]);
      auto* view = qcCreateGridView<TTestGridView>(form);
      for (int r = 0; r < 9; ++r) view->Records.push_back(String(captions[i]) + " row " + IntToStr(r + 1));
      level->SetGridView(view);
    }
    return g;
  }
};

TEST_F(GridPictures, TabsAndCellsInEveryLook) {
  delete grid;
  grid = nullptr;
  form->SetBounds(0, 0, 1060, 560);
  form->SetColor(clBtnFace);
  std::vector<TqcGrid*> grids;
  // rows: top tabs, left tabs, top tabs disabled
  for (int row = 0; row < 3; ++row)
    for (int look = 0; look < 4; ++look)
      grids.push_back(MakeGrid(10 + look * 262, 10 + row * 180, look, row == 1 ? dtpLeft : dtpTop));
  // styled cells in the second tab of each first-row grid, shown active
  TqcStyle style(form);
  style.SetColor(TColor(0xE0F0FF));
  style.SetTextColor(clNavy);
  for (int look = 0; look < 4; ++look) {
    TqcGridLevel* level = grids[size_t(look)]->RootLevel()->Items(1);
    level->GridView()->Styles()->SetBackground(&style);
    level->SetActive(true);
  }
  for (int look = 0; look < 4; ++look) grids[size_t(8 + look)]->SetEnabled(false);
  ShowForm();
  grids[0]->FocusedView()->Site()->SetFocus();
  Pump();
  // a hot cell in the first grid, a hot tab in every left-tab grid
  TqcCustomGridView* hotView = grids[0]->FocusedView();
  TPoint p = hotView->Site()->ClientToScreen(TPoint(30, 50));
  InputMouseMove(p.X, p.Y);
  Pump();
  EXPECT_EQ(hotView->ViewInfo()->Cells(2)->State(), gcsSelected);
  for (int look = 0; look < 4; ++look) {
    auto* tabs = grids[size_t(4 + look)]->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
    ASSERT_NE(tabs, nullptr);
    tabs->Tabs(2)->SetState(gcsSelected);
  }
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();

  // the active tab is drawn in the tab colour, the styled cells in the style's
  for (int look = 0; look < 4; ++look) {
    TqcGrid* g = grids[size_t(look)];
    auto* tabs = g->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
    TRect active = tabs->Tabs(1)->Bounds;
    HDC dc = GetDC(g->Handle());
    EXPECT_EQ(GetPixel(dc, active.Left + 4, active.Top + 4), ColorToRGB(clBtnFace)) << look;
    ReleaseDC(g->Handle(), dc);
    TqcCustomGridView* view = g->ActiveView();
    HDC vdc = GetDC(view->Site()->Handle());
    EXPECT_EQ(GetPixel(vdc, view->Site()->ClientWidth() - 5, 10), COLORREF(0xE0F0FF)) << look;
    ReleaseDC(view->Site()->Handle(), vdc);
  }
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  if (dir) form->SaveToPng(String(dir) + "/grid_tabs_looks.png");
}

}  // namespace
}  // namespace qcgridtest
