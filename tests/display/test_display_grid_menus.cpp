// The grid's built-in header menu on a real X server: a right click on a
// column header of the history grid opens the menu as drawn at the pointer,
// and an item chosen with the keyboard acts on that column.
#include "display_history_grid.h"


#include "grid/qcGridPopupMenu.h"
#include "grid/qcGridTableView.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d;

class DisplayGridMenus : public DisplayHistoryGrid {
protected:
  void SetUp() override {
    DisplayHistoryGrid::SetUp();
    if (IsSkipped()) return;
    qcInitializeGridPopupMenu();
    gridMenu = new TqcGridPopupMenu(window);
    gridMenu->SetGrid(grid);
  }
  static HWND OpenMenu() {
    auto open = TPopupMenu::OpenMenuWindows();
    return open.size() == 1 ? open.front() : nullptr;
  }
  // The middle of a column's header cell, in screen coordinates.
  TPoint HeaderOf(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    if (!cell) return TPoint();
    const TRect& r = cell->Bounds;
    return view->Site()->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }

  TqcGridPopupMenu* gridMenu = nullptr;
};

TEST_F(DisplayGridMenus, ARightClickOnAHeaderOpensItsMenuAndTheChosenItemSortsTheColumn) {
  TqcGridColumn* column = nullptr;
  for (int i = 0; i < view->VisibleColumnCount() && !column; ++i)
    if (view->VisibleColumns(i)->SortOrder() == soNone && view->VisibleColumns(i)->CanSort())
      column = view->VisibleColumns(i);
  ASSERT_NE(column, nullptr);
  TPoint at = HeaderOf(column);
  ASSERT_NE(at, TPoint());
  HWND menu = nullptr;
  bool ran = Script(window, {
      {nullptr, [&] { X().Click(at.X, at.Y, 3); }},
      {[&] { return OpenMenu() && IsWindowVisible(OpenMenu()); },
       [&] {
         menu = OpenMenu();
         TRect r;
         GetWindowRect(menu, r);
         EXPECT_EQ(TPoint(r.Left, r.Top), at) << "the menu opens at the pointer";
         EXPECT_TRUE(ScreenShows(menu));
         TRect around(r.Left - 200, r.Top - 60, r.Right + 20, r.Bottom + 10);
         Shot("grid-header-menu", around);
         // the first item: Sort Ascending
         X().Tap(kDown);
         X().Tap(kReturn);
       }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return column->SortOrder() == soAscending; }));
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  EXPECT_TRUE(ScreenShows(window->Handle())) << "the grid shows the column sorted";
}

}  // namespace
