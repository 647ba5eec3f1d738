// Sorting by a click on a column header: the header drawn pressed while the
// button is down, the header-click events on the press, the sort on the
// release (plain, Shift, Ctrl), what never sorts, and a sort that raises.
#include <stdexcept>

#include "test_grid_header_fixture.h"

namespace qcgridheadertest {
namespace {

using TOrders = std::vector<TqcDataSortOrder>;

// Sends presses, moves and releases to column headers of sample grids and compares the sort orders
// before and after. The press marks the column as pressed and fires the click events; the sort
// follows on the release, if that still happens over the header. A test makes its grid with Make,
// clicks at the middle of a header cell, and reads the orders by column caption. After a click
// that sorts, the view is laid out again before the next header cell is used.
class GridHeaderClick : public GridHeaderMouse {
protected:
  // The result follows the order of the captions given, so whole sets of orders can be compared at
  // once. The history grid's image column is found by its empty caption.
  TOrders Orders(std::initializer_list<const char*> ACaptions) const {
    TOrders result;
    for (const char* caption : ACaptions) result.push_back(Column(caption)->SortOrder());
    return result;
  }
};

struct TClickCase {
  const char* Name;
  std::vector<const char*> Clicks;  // captions clicked in turn
  std::vector<Word> Modifiers;      // held on every click
  TOrders Expected;                 // Code, Name, Online, Since
};

// The sites grid starts with Code ascending and nothing else sorted. Shift on Name and then on
// Code therefore gives Name ascending as an added column and turns Code to descending, while a
// plain click on Name clears Code.
TEST_F(GridHeaderClick, SitesClickTableSortsByTheRules) {
  const TClickCase cases[] = {
      {"plain click on an ascending column", {"Code"}, {}, {soDescending, soNone, soNone, soNone}},
      {"ascending, descending, ascending in turn", {"Code", "Code"}, {}, {soAscending, soNone, soNone, soNone}},
      {"another column becomes the only sorted one", {"Name"}, {}, {soNone, soAscending, soNone, soNone}},
      {"Shift adds it to the sort", {"Name"}, {VK_SHIFT}, {soAscending, soAscending, soNone, soNone}},
      {"Shift toggles it within the sort", {"Name", "Code"}, {VK_SHIFT}, {soDescending, soAscending, soNone, soNone}},
      {"Shift on a sorted column twice", {"Name", "Name"}, {VK_SHIFT}, {soAscending, soDescending, soNone, soNone}},
      {"Ctrl removes its sort", {"Code"}, {VK_CONTROL}, {soNone, soNone, soNone, soNone}},
      {"Ctrl on an unsorted column changes nothing", {"Since"}, {VK_CONTROL}, {soAscending, soNone, soNone, soNone}},
  };
  for (const TClickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new grid for every case, so that no sort from the case before remains.
    Make(qcgridsamples::MakeSitesGrid, 20);
    for (size_t i = 0; i < c.Clicks.size(); ++i) {
      // A sort may have rebuilt the headers, so the cell is looked up after a fresh layout before
      // each click.
      Layout();
      Click(Middle(HeaderCell(c.Clicks[i])), c.Modifiers);
    }
    EXPECT_EQ(c.Expected, Orders({"Code", "Name", "Online", "Since"}));
    EXPECT_EQ(nullptr, Controller()->PressedColumn());
  }
}

TEST_F(GridHeaderClick, ANewSortLeavesNoSortMarkOnTheOldColumn) {
  Make(qcgridsamples::MakeSitesGrid, 20);
  Click(Middle(HeaderCell("Name")));
  Layout();
  EXPECT_EQ(nullptr, HeaderCell("Code")->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"));
  EXPECT_NE(nullptr, HeaderCell("Name")->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"));
  // and the rows follow: the first row starts with the first letter
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  EXPECT_EQ("A site 0", dc->GetRowDisplayText(dc->GetRowInfo(0), Column("Name")->Index()));
}

TEST_F(GridHeaderClick, GroupedColumnsKeepTheirSortAndAGroupedColumnsClickClearsNothing) {
  Make(qcgridsamples::MakeHistoryGrid, 12);
  // a click on the grouped Site in the group-by box toggles its order only
  Click(Middle(GroupByBoxCell("Site")));
  // Site went from ascending to descending, and Timestamp, which is not grouped, kept its sort. A
  // plain click on an ungrouped header would have cleared it.
  EXPECT_EQ((TOrders{soAscending, soDescending, soNone}), Orders({"Timestamp", "Site", "Action"}));
  // a plain click on Action leaves it the only sorted ungrouped column; Site keeps its sort
  Layout();
  Click(Middle(HeaderCell("Action")));
  EXPECT_EQ((TOrders{soNone, soDescending, soAscending}), Orders({"Timestamp", "Site", "Action"}));
  EXPECT_EQ(0, Column("Site")->GroupIndex());
}

TEST_F(GridHeaderClick, ColumnsThatMayNotSortAreLeftAlone) {
  struct TCase {
    const char* Name;
    const char* Caption;
    std::function<void(TqcGridTableView*)> Prepare;
  } cases[] = {
      {"the image column has sorting off", "", {}},
      {"the view has ColumnSorting off", "Action",
       [](TqcGridTableView* v) { v->OptionsCustomize()->SetColumnSorting(false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Make(qcgridsamples::MakeHistoryGrid, 12);
    // The first case leaves Prepare empty, and calling an empty std::function would throw.
    if (c.Prepare) c.Prepare(view);
    Layout();
    int clicks = 0;
    view->OnColumnHeaderClick = [&](TqcGridTableView*, TqcGridColumn*) { ++clicks; };
    Click(Middle(HeaderCell(c.Caption)));
    // These are the orders the history grid is made with: neither the clicked column nor the
    // existing sort has changed.
    EXPECT_EQ((TOrders{soAscending, soAscending, soNone, soNone}), Orders({"Timestamp", "Site", "Action", ""}));
    EXPECT_EQ(1, clicks) << "the press still fires the header click";
  }
}

TEST_F(GridHeaderClick, APressDraggedOffTheHeaderSortsNothing) {
  Make(qcgridsamples::MakeSitesGrid, 20);
  std::vector<TColumnState> before = States();
  Press(Middle(HeaderCell("Name")));
  // The mouse leaves downwards, 60 pixels below the client area and at the same X, so the release
  // is over neither the header nor the grid.
  MoveTo(TPoint(Middle(HeaderCell("Name")).X, view->Site()->ClientHeight() + 60));
  Release();
  EXPECT_EQ((TOrders{soAscending, soNone}), Orders({"Code", "Name"}));
  EXPECT_EQ(before, States()) << "off the grid without ColumnHiding nothing moves either";
  EXPECT_EQ(nullptr, Controller()->PressedColumn());
}

TEST_F(GridHeaderClick, ThePressIsDrawnPressedAndFiresTheEventsOnceBeforeTheRelease) {
  Make(qcgridsamples::MakeHistoryGrid, 12);
  std::vector<String> events;
  Column("Site")->OnHeaderClick = [&](TObject*) { events.push_back("column"); };
  view->OnColumnHeaderClick = [&](TqcGridTableView*, TqcGridColumn* c) { events.push_back("view " + c->Caption()); };
  Press(Middle(GroupByBoxCell("Site")));
  // Checked between press and release: the column's own event comes first, then the view's, and
  // the count of 2 after the release shows that it adds none.
  EXPECT_EQ((std::vector<String>{"column", "view Site"}), events);
  EXPECT_EQ(Column("Site"), Controller()->PressedColumn());
  EXPECT_TRUE(GroupByBoxCell("Site")->IsPressed());
  EXPECT_EQ(soAscending, Column("Site")->SortOrder()) << "the sort waits for the release";
  Png("pressed_group_by_box");
  Release();
  EXPECT_EQ(2u, events.size());
  EXPECT_EQ(nullptr, Controller()->PressedColumn());
  EXPECT_EQ(soDescending, Column("Site")->SortOrder());
}

TEST_F(GridHeaderClick, ThePressOnAFilterButtonOrASizingEdgeIsNoHeaderPress) {
  Make(qcgridsamples::MakeHistoryGrid, 12);
  TqcGridColumnHeaderViewInfo* action = HeaderCell("Action");
  auto* button = action->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  ASSERT_NE(nullptr, button);
  // Static, so that the lambda can reach it without a capture. The assignment below is separate
  // because the variable keeps its value between runs of the test.
  static TqcGridColumn* pressedFilter;
  pressedFilter = nullptr;
  qcGridTableControllerExtensions().FilterButtonPressed = [](TqcGridTableController*, TqcGridColumn* c) {
    pressedFilter = c;
  };
  int clicks = 0;
  view->OnColumnHeaderClick = [&](TqcGridTableView*, TqcGridColumn*) { ++clicks; };
  TRect b = button->Bounds;
  Click(TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
  qcGridTableControllerExtensions().FilterButtonPressed = nullptr;
  EXPECT_EQ(Column("Action"), pressedFilter);
  Layout();
  // One pixel inside the right edge falls in the zone for resizing the column, so this press
  // belongs to sizing and not to the header.
  Click(TPoint(HeaderCell("Action")->Bounds.Right - 1, Middle(HeaderCell("Action")).Y));
  EXPECT_EQ(0, clicks);
  EXPECT_EQ(soNone, Column("Action")->SortOrder());
}

TEST_F(GridHeaderClick, AClickSortsTheRowsOnce) {
  // the compare calls of one sort by Site and Action, made in one update
  auto compares = [this](bool AByClick) {
    Make(qcgridsamples::MakeHistoryGrid, 30);
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    int count = 0;
    dc->OnCompare = [&](TqcCustomDataController*, int, int, int, const Variant& V1, const Variant& V2, int& Compare) {
      ++count;
      Compare = VarCompare(V1, V2);
    };
    if (AByClick) {
      Click(Middle(HeaderCell("Action")));
    } else {
      // Within one update the clearing and the new order lead to a single sort at EndUpdate, which
      // gives the count to measure the click against.
      dc->BeginUpdate();
      dc->ClearSorting(true);
      Column("Action")->SetSortOrder(soAscending);
      dc->EndUpdate();
    }
    // The handler refers to the local count, so it is removed before the lambda returns.
    dc->OnCompare = nullptr;
    EXPECT_EQ(soAscending, Column("Action")->SortOrder());
    return count;
  };
  int once = compares(false);
  // Guards the comparison below, which would also hold if no compare call had been made at all.
  EXPECT_GT(once, 0);
  EXPECT_EQ(once, compares(true));
}

TEST_F(GridHeaderClick, ASortThatRaisesLeavesTheViewAsUsableAsBefore) {
  Make(qcgridsamples::MakeSitesGrid, 20);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  dc->OnCompare = [](TqcCustomDataController*, int, int, int, const Variant&, const Variant&, int&) {
    throw std::runtime_error("compare failed");
  };
  TqcGridSite* site = view->Site();
  TPoint p = Middle(HeaderCell("Name"));
  // Perform calls the control directly, so an exception from the sort can come back to
  // EXPECT_THROW. The press must pass without one, because the sort does not run until the
  // release.
  site->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
  EXPECT_EQ(Column("Name"), Controller()->PressedColumn());
  EXPECT_THROW(site->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y)), std::runtime_error);
  EXPECT_EQ(nullptr, Controller()->PressedColumn());
  // The update that the sort ran in must be ended despite the exception, or the controller would
  // stay locked for the click that follows.
  EXPECT_EQ(0, dc->LockCount());
  EXPECT_EQ(crDefault, ::Screen()->Cursor());
  dc->OnCompare = nullptr;
  Layout();
  // The second press falls on the same spot, so the clock is moved on to keep it well apart in
  // time from the first.
  AdvanceManualClock(1000);
  Click(Middle(HeaderCell("Name")));
  // the order the failed sort recorded turns once more, and the rows follow it now
  ASSERT_NE(soNone, Column("Name")->SortOrder());
  EXPECT_EQ(soNone, Column("Code")->SortOrder());
  // Either direction is accepted, but the rows must agree with it: the 20 sites run from "A site
  // 0" to "T site 19", so the first row is one end or the other.
  EXPECT_EQ(Column("Name")->SortOrder() == soAscending ? "A site 0" : "T site 19",
            dc->GetRowDisplayText(dc->GetRowInfo(0), Column("Name")->Index()));
}

TEST_F(GridHeaderClick, PressedHeaderInEveryLook) {
  const char* looks[] = {"standard", "flat", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look) {
    for (bool enabled : {true, false}) {
      Make(qcgridsamples::MakeHistoryGrid, 6);
      if (look < 3)
        grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      else
        grid->LookAndFeel()->SetNativeStyle(true);
      Layout();
      // hot Client, pressed Action, focused row
      HeaderCell("Client")->SetState(gcsSelected);
      Press(Middle(HeaderCell("Action")));
      // Disabled after the press, so that the picture shows a pressed header on a disabled grid,
      // and enabled again before the release so that the press ends normally.
      grid->SetEnabled(enabled);
      Png(String("pressed_") + looks[look] + (enabled ? "" : "_disabled"));
      grid->SetEnabled(true);
      Release();
      AdvanceManualClock(1000);
    }
  }
}

}  // namespace
}  // namespace qcgridheadertest
