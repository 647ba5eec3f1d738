// The grid's menus on a real X server: a right click on a column header of
// the history grid opens the built-in header menu as drawn at the pointer,
// and an item chosen with the keyboard acts on that column; in a banded grid
// a column header opens the same menu and a band header the menu a user
// registered for band headers; and a new user's run with the mouse through
// the header and footer menus of a table view, each choice checked on the
// grid and on the screen.
#include <algorithm>

#include "controls/qcCustomData.h"
#include "display_banded_fixture.h"
#include "display_history_grid.h"
#include "grid/qcGridPopupMenu.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/Menus.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d;

// The one open menu window (null while none or more are open).
HWND OpenMenu() {
  auto open = TPopupMenu::OpenMenuWindows();
  return open.size() == 1 ? open.front() : nullptr;
}

// The shown items of a menu: each item's caption, where a separator is "-".
std::vector<TMenuItem*> ShownItems(TPopupMenu* AMenu) {
  std::vector<TMenuItem*> items;
  for (int i = 0; AMenu && i < AMenu->Items().Count(); ++i)
    if (AMenu->Items().Items(i)->Visible) items.push_back(AMenu->Items().Items(i));
  return items;
}

// The built-in or registered menu of AGridMenu that shows an item captioned
// ACaption now, or none.
TPopupMenu* MenuWith(TqcGridPopupMenu* AGridMenu, const String& ACaption) {
  std::vector<TComponent*> menus = AGridMenu->BuiltInPopupMenus();
  for (int i = 0; i < AGridMenu->PopupMenus()->Count(); ++i) menus.push_back(AGridMenu->PopupMenus()->Items(i)->PopupMenu());
  for (TComponent* component : menus)
    if (auto* menu = dynamic_cast<TPopupMenu*>(component))
      for (TMenuItem* item : ShownItems(menu))
        if (item->Caption == ACaption) return menu;
  return nullptr;
}

// The screen point a hand clicks to choose the item captioned ACaption of
// AMenu open in AWnd: rows of equal height between the menu's 3-pixel edges,
// 9 pixels for a separator. (-1, -1) when the menu has no such item.
TPoint ItemPoint(HWND AWnd, TPopupMenu* AMenu, const String& ACaption) {
  TRect r;
  GetWindowRect(AWnd, r);
  std::vector<TMenuItem*> items = ShownItems(AMenu);
  int lines = int(std::count_if(items.begin(), items.end(), [](TMenuItem* AItem) { return AItem->IsLine(); }));
  int rows = int(items.size()) - lines;
  if (rows <= 0) return TPoint(-1, -1);
  const int height = (r.Height() - 6 - 9 * lines) / rows;
  int y = r.Top + 3;
  for (TMenuItem* item : items) {
    int h = item->IsLine() ? 9 : height;
    if (!item->IsLine() && item->Caption == ACaption) return TPoint(r.Left + 24, y + h / 2);
    y += h;
  }
  return TPoint(-1, -1);
}

// A display test that right-clicks at a screen point and chooses an item of
// the menu that opens with the mouse, as a hand does.
template <class TBase>
class WithMenuChoice : public TBase {
protected:
  // A screenshot of the open menu is kept under AShotName when one is given.
  ::testing::AssertionResult Choose(TqcGridPopupMenu* AGridMenu, TComponent* AOwner, const TPoint& AAt,
                                    const String& ACaption, const std::string& AShotName = {}) {
    // a right click where the last one was, within the double-click time, would be a double click
    WaitFor([] { return false; }, int(GetDoubleClickTime()) + 50);
    TPoint item(-1, -1);
    bool ran = this->Script(AOwner, {
        {nullptr, [&] { this->X().Click(AAt.X, AAt.Y, 3); }},
        {[&] { return OpenMenu() && IsWindowVisible(OpenMenu()); },
         [&] {
           HWND menu = OpenMenu();
           item = ItemPoint(menu, MenuWith(AGridMenu, ACaption), ACaption);
           if (!AShotName.empty()) {
             TRect r;
             GetWindowRect(menu, r);
             this->Shot(AShotName, TRect(r.Left - 220, r.Top - 80, r.Right + 20, r.Bottom + 10));
           }
           if (item.X < 0) {
             TPopupMenu::CloseMenus();
             return;
           }
           this->X().MoveTo(item.X, item.Y);
           this->X().Click(item.X, item.Y);
         }},
    });
    if (!ran) return ::testing::AssertionFailure() << "no menu opened at " << AAt.X << "," << AAt.Y;
    if (item.X < 0) return ::testing::AssertionFailure() << "the menu shows no \"" << ACaption << "\"";
    if (!WaitFor([] { return TPopupMenu::OpenMenuWindows().empty(); }))
      return ::testing::AssertionFailure() << "the menu stayed open after \"" << ACaption << "\"";
    return ::testing::AssertionSuccess();
  }
};

class DisplayGridMenus : public DisplayHistoryGrid {
protected:
  void SetUp() override {
    DisplayHistoryGrid::SetUp();
    if (IsSkipped()) return;
    qcInitializeGridPopupMenu();
    gridMenu = new TqcGridPopupMenu(window);
    gridMenu->SetGrid(grid);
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

// The screen point a hand right-clicks in a cell of a view's site: left of
// its middle, clear of a sort mark or a filter button.
TPoint PointIn(TqcCustomGridView* AView, const TRect& ACell) {
  return AView->Site()->ClientToScreen(TPoint(ACell.Left + std::min(12, ACell.Width() / 2), (ACell.Top + ACell.Bottom) / 2));
}

// ---------------------------------------------------------------- the banded view

class DisplayBandedMenus : public WithMenuChoice<DisplayBanded> {
protected:
  void SetUp() override {
    WithMenuChoice<DisplayBanded>::SetUp();
    if (IsSkipped()) return;
    qcInitializeGridPopupMenu();
    gridMenu = new TqcGridPopupMenu(window);
    gridMenu->SetGrid(view->Grid());
  }
  TqcGridPopupMenu* gridMenu = nullptr;
};

// A column header of a banded view opens the table view's built-in header
// menu, whose items act on that column; a band header, for which no menu is
// built in, opens the menu registered for band headers, and its item acts.
TEST_F(DisplayBandedMenus, AColumnHeaderOpensTheBuiltInMenuAndABandHeaderTheMenuRegisteredForIt) {
  TqcGridBandedColumn* relay = view->Columns(2);
  ASSERT_EQ(relay->Caption(), "Relay");
  TRect header = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(relay)->Bounds;
  ASSERT_TRUE(Choose(gridMenu, window, PointIn(view, header), "Sort Ascending", "banded-header-menu"));
  ASSERT_TRUE(WaitFor([&] { return relay->SortOrder() == soAscending; }));
  EXPECT_TRUE(ScreenShows(window->Handle())) << "the grid shows Relay sorted";

  auto* bandMenu = new TPopupMenu(window);
  auto* hide = new TMenuItem(bandMenu);
  hide->Caption = "Hide Band";
  TqcGridBand* times = view->Bands()->Items(2);
  hide->OnClick = [times](TObject*) { times->SetVisible(false); };
  bandMenu->Items().Add(hide);
  TqcPopupMenuInfo* info = gridMenu->PopupMenus()->Add();
  info->SetGridView(view);
  info->SetHitTypes(qcHitTypes({gvhtBandHeader}));
  info->SetPopupMenu(bandMenu);
  ASSERT_TRUE(Choose(gridMenu, window, PointIn(view, HeaderOf(2)), "Hide Band", "banded-band-header-menu"));
  ASSERT_TRUE(WaitFor([&] { return Order() == "Site Relay"; }));
  EXPECT_TRUE(ScreenShows(window->Handle())) << "the grid shows two bands";
}

// ---------------------------------------------------------------- a new user's run

// Sites with their relay and port, in a table view with the grid's menus.
class DisplayMenusRun : public WithMenuChoice<DisplayGridTest> {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    qcInitializeGridPopupMenu();
    grid = MakeGridWindow("Sites", Bounds(60, 60, 560, 380), Bounds(10, 10, 530, 320));
    view = qcCreateGridView<TqcGridTableView>(window);
    view->OptionsView()->SetGroupByBox(false);
    const char* captions[] = {"Site", "Relay", "Port"};
    for (int c = 0; c < 3; ++c) {
      TqcGridColumn* column = view->CreateColumn();
      column->SetCaption(captions[c]);
      column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      column->DataBinding()->SetValueTypeClass(c == 2 ? qcValueType<TqcIntegerValueType>() : qcValueType<TqcStringValueType>());
      column->SetWidth(150);
    }
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    dc->SetRecordCount(12);
    const char* relays[] = {"North", "South", "East"};
    for (int r = 0; r < 12; ++r) {
      dc->SetValue(r, 0, Variant(Format("Pump station %d", r + 1)));
      dc->SetValue(r, 1, Variant(String(relays[r % 3])));
      dc->SetValue(r, 2, Variant(1000 + 10 * r));
    }
    grid->RootLevel()->Add()->SetGridView(view);
    gridMenu = new TqcGridPopupMenu(window);
    gridMenu->SetGrid(grid);
    ASSERT_TRUE(ShowOnScreen(window));
  }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(view->Controller()); }
  TPoint Header(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    return cell ? PointIn(view, cell->Bounds) : TPoint(-1, -1);
  }
  TPoint InGroupByBox(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->GroupByBoxViewInfo()->ItemByColumn(AColumn);
    return cell ? PointIn(view, cell->Bounds) : TPoint(-1, -1);
  }
  TPoint Footer(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->FooterViewInfo()->ItemByColumn(AColumn);
    return cell ? PointIn(view, cell->Bounds) : TPoint(-1, -1);
  }
  // The footer summary item of a column, or none.
  TqcDataSummaryItem* FooterItem(TqcGridColumn* AColumn) {
    TqcDataSummaryItems* items = view->DataController()->Summary()->FooterSummaryItems();
    for (int i = 0; i < items->Count(); ++i)
      if (auto* item = dynamic_cast<TqcGridTableSummaryItem*>(items->Items(i)); item && item->Column() == AColumn) return item;
    return nullptr;
  }
  // Each step shows on the server as the grid drew it.
  ::testing::AssertionResult Shown() { return ScreenShows(window->Handle()); }

  TqcGrid* grid = nullptr;
  TqcGridTableView* view = nullptr;
  TqcGridPopupMenu* gridMenu = nullptr;
};

TEST_F(DisplayMenusRun, ANewUserSortsGroupsAndSumsThroughTheHeaderAndFooterMenusWithTheMouse) {
  TqcGridColumn* site = view->Columns(0);
  TqcGridColumn* relay = view->Columns(1);
  TqcGridColumn* port = view->Columns(2);
  // sorting: ascending, descending, and the checked item again clears it
  const struct {
    const char* Caption;
    TqcDataSortOrder Order;
  } sorts[] = {{"Sort Ascending", soAscending}, {"Sort Descending", soDescending}, {"Sort Descending", soNone}};
  for (const auto& sort : sorts) {
    SCOPED_TRACE(sort.Caption);
    ASSERT_TRUE(Choose(gridMenu, window, Header(relay), sort.Caption, sort.Order == soAscending ? "menus-run-header" : ""));
    ASSERT_TRUE(WaitFor([&] { return relay->SortOrder() == sort.Order; }));
    EXPECT_TRUE(Shown());
  }
  // the group-by box, then Relay grouped and back out of grouping from its place in the box
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Group By Box"));
  ASSERT_TRUE(WaitFor([&] { return view->OptionsView()->GroupByBox(); }));
  EXPECT_TRUE(Shown());
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Group By This Field"));
  ASSERT_TRUE(WaitFor([&] { return relay->GroupIndex() == 0 && !relay->Visible(); }));
  EXPECT_TRUE(Shown());
  Settle();
  ASSERT_TRUE(Choose(gridMenu, window, InGroupByBox(relay), "Remove from grouping", "menus-run-grouped"));
  ASSERT_TRUE(WaitFor([&] { return relay->GroupIndex() == -1 && relay->Visible(); }));
  EXPECT_TRUE(Shown());
  // best fit of a narrowed column
  site->SetWidth(40);
  Settle();
  ASSERT_TRUE(Choose(gridMenu, window, Header(site), "Best Fit"));
  ASSERT_TRUE(WaitFor([&] { return site->Width() == site->GetBestFitWidth() && site->Width() > 40; }));
  EXPECT_TRUE(Shown());
  // the field chooser opens and closes from the menu
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Field Chooser"));
  ASSERT_TRUE(WaitFor([&] { return Controller()->Customization(); }));
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Field Chooser"));
  ASSERT_TRUE(WaitFor([&] { return !Controller()->Customization(); }));
  // the footer, and each summary kind chosen on Port's footer cell
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Footer"));
  ASSERT_TRUE(WaitFor([&] { return view->OptionsView()->Footer(); }));
  EXPECT_TRUE(Shown());
  const struct {
    const char* Caption;
    TqcSummaryKind Kind;
    const char* Value;  // of 1000, 1010, ... 1110
  } kinds[] = {{"Sum", skSum, "12660"}, {"Min", skMin, "1000"},     {"Max", skMax, "1110"},
               {"Count", skCount, "12"}, {"Average", skAverage, "1055"}, {"None", skNone, ""}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Caption);
    ASSERT_TRUE(Choose(gridMenu, window, Footer(port), kind.Caption, kind.Kind == skSum ? "menus-run-footer" : ""));
    if (kind.Kind == skNone) {
      ASSERT_TRUE(WaitFor([&] { return FooterItem(port) == nullptr; }));
    } else {
      ASSERT_TRUE(WaitFor([&] { return FooterItem(port) && FooterItem(port)->Kind() == kind.Kind; }));
      EXPECT_EQ(VarToStr(view->DataController()->Summary()->FooterSummaryValue(0)), kind.Value);
    }
    EXPECT_TRUE(Shown());
  }
  // a column removed from the header menu
  ASSERT_TRUE(Choose(gridMenu, window, Header(relay), "Remove This Column"));
  ASSERT_TRUE(WaitFor([&] { return !relay->Visible(); }));
  EXPECT_TRUE(Shown());
  Shot("menus-run-end", window->BoundsRect());
}

}  // namespace
