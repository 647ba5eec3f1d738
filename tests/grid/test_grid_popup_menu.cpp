// The grid popup menu component on a real table view: which registration a
// right-click over each kind of place shows, what OnPopup can stop, what a
// freed menu or view takes with it, and short cuts typed on the grid.
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

// Each row is checked in both directions, so a wrong entry in either lookup shows up on its own.
// The grid's own two places carry the view's codes plus 1000: gvhtTab is 50 and gvhtGridTab 1050,
// gvhtNone 0 and gvhtGridNone 1000.
TEST(QcGridPopupHitTypes, EachHitTypeStandsForItsCodeAndOthersForNone) {
  struct TCase {
    TqcGridViewHitType Type;
    int Code;
  };
  const TCase cases[] = {{gvhtGridNone, 1000}, {gvhtGridTab, 1050}, {gvhtNone, 0}, {gvhtTab, 50},
                         {gvhtCell, 102}, {gvhtRecord, 101}, {gvhtPreview, 231}, {gvhtColumnHeader, 202},
                         {gvhtColumnHeaderFilterButton, 204}, {gvhtFooterCell, 206}, {gvhtGroupFooterCell, 208},
                         {gvhtGroupByBox, 201}, {gvhtIndicator, 215}, {gvhtRowIndicator, 213},
                         {gvhtRowLevelIndent, 216}, {gvhtBand, 252}, {gvhtBandHeader, 253},
                         {gvhtRowCaption, 301}, {gvhtSeparator, 302}};
  for (const TCase& c : cases) {
    EXPECT_EQ(qcGridHitTypeByCode(c.Code), int(c.Type)) << c.Code;
    EXPECT_EQ(qcGridHitCodeByType(c.Type), c.Code) << int(c.Type);
  }
  // sizing edges, filter bar buttons, the header band: no hit type
  for (int code : {203, 210, 211, 212, 214, 217, 218, 251, 254, -1, 999})
    EXPECT_EQ(qcGridHitTypeByCode(code), qcGridNoHitType) << code;
}

// Right-clicks over each kind of place of a full table view, under several
// registrations: the menu that opens (or the handler that runs), if any.
TEST_F(QcGridPopupMenuTest, RightClickOverEachPlaceShowsTheMenuRegisteredForIt) {
  MakeFull();
  struct TPlace {
    const char* Name;
    int Code;
  };
  const TPlace places[] = {{"header", 202},      {"cell", 102},         {"group row", 101},
                           {"footer cell", 206}, {"group footer", 208}, {"row indicator", 213},
                           {"indicator", 215},   {"group-by box", 201}, {"empty area", 0},
                           {"filter button", 204}};
  // registrations: rows = the client's row menu on cells and records;
  // header = a user menu for headers; both = a user menu for every view place
  // after the row menu (the row menu comes first); handler = an OnPopup of its own
  struct TCase {
    const char* Registration;
    const char* Place;
    const char* Expected;  // what opened ("" for nothing)
  };
  // the built-in header and footer menus answer where no user menu does
  const char* header = "TqcGridStdHeaderMenu";
  // HookBuiltIns logs a built-in menu under its class name, so these two strings are what shown
  // holds when a built-in menu answers.
  const char* footer = "TqcGridStdFooterMenu";
  const TCase cases[] = {
      {"rows", "cell", "rows"},           {"rows", "group row", "rows"},       {"rows", "header", header},
      {"rows", "footer cell", footer},    {"rows", "group footer", footer},    {"rows", "row indicator", ""},
      {"rows", "indicator", ""},          {"rows", "group-by box", ""},        {"rows", "empty area", ""},
      {"header", "header", "header"},     {"header", "cell", ""},              {"header", "footer cell", footer},
      {"both", "cell", "rows"},           {"both", "header", "all"},           {"both", "footer cell", "all"},
      {"both", "group footer", "all"},    {"both", "indicator", "all"},        {"both", "row indicator", "all"},
      {"both", "group-by box", "all"},    {"both", "empty area", "all"},       {"handler", "cell", "handler"},
      {"handler", "header", header},      {"other view", "cell", ""},          {"none", "header", header},
      {"none", "group footer", footer},   {"none", "cell", ""},
      // a header's filter button is a place of its own: no header menu there
      {"rows", "filter button", ""},      {"header", "filter button", ""},     {"both", "filter button", "all"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(String(c.Registration) + " / " + c.Place);
    MakeGridMenu();
    TRecordingMenu* rows = NewMenu("rows");
    TRecordingMenu* headers = NewMenu("header");
    TRecordingMenu* all = NewMenu("all");
    String reg = c.Registration;
    if (reg == "rows" || reg == "both") AddInfo(rows, qcHitTypes({gvhtCell, gvhtRecord}), view);
    if (reg == "header") AddInfo(headers, qcHitTypes({gvhtColumnHeader}), view);
    // Every bit set includes gvhtCell, which the row menu covers too. Only the order of the two
    // AddInfo calls makes a cell answer "rows" and not "all".
    if (reg == "both") AddInfo(all, ~TqcGridViewHitTypes(0), view);
    if (reg == "handler") {
      TqcPopupMenuInfo* info = AddInfo(rows, qcHitTypes({gvhtCell}), view);
      info->OnPopup = [this](TComponent* AMenu, TqcCustomGridHitTest* AHit, int, int) {
        EXPECT_EQ(AHit->HitTestCode(), 102);
        // NewMenu's text is only the recorder's tag and Name() stays empty, so this logs
        // "handler". The expected list holds that one entry, which also proves that the menu's own
        // Popup did not run after the handler.
        shown.push_back(AMenu->Name().empty() ? String("handler") : AMenu->Name());
      };
    }
    std::unique_ptr<TqcGridTableView> other;
    if (reg == "other view") {
      other.reset(new TqcGridTableView(nullptr));
      AddInfo(rows, qcHitTypes({gvhtCell, gvhtRecord}), other.get());
    }
    const TPlace* place = std::find_if(std::begin(places), std::end(places),
                                       [&](const TPlace& p) { return String(p.Name) == c.Place; });
    ASSERT_NE(place, std::end(places));
    TPoint p = FindHit(place->Code);
    // FindHit answers (-1, -1) when the layout has no such place. Without this stop the click
    // would miss the place, and a case that expects nothing could pass for the wrong reason.
    ASSERT_GE(p.X, 0) << "no place with code " << place->Code;
    shown.clear();
    RightClick(p);
    EXPECT_EQ(shown, String(c.Expected).empty() ? std::vector<String>{} : std::vector<String>{c.Expected});
    // The component goes before the menus it refers to, and the pointer is cleared because
    // TearDown deletes gridMenu again.
    delete gridMenu;
    gridMenu = nullptr;
    delete rows;
    delete headers;
    delete all;
  }
}

TEST_F(QcGridPopupMenuTest, TheMenuOpensAtTheCursorWithTheGridAsItsComponent) {
  MakeFull();
  MakeGridMenu();
  TRecordingMenu* rows = NewMenu("rows");
  AddInfo(rows, qcHitTypes({gvhtCell}), view);
  TPoint p = FindHit(102);
  RightClick(p);
  TPoint s = view->Site()->ClientToScreen(p);
  // Checked first, because LastX and LastY start at 0 and mean nothing until Popup has run.
  ASSERT_EQ(shown, std::vector<String>{"rows"});
  EXPECT_EQ(rows->LastX, s.X);
  EXPECT_EQ(rows->LastY, s.Y);
  EXPECT_EQ(rows->PopupComponent, grid);
}

TEST_F(QcGridPopupMenuTest, OnPopupSeesThePlaceAndCanRefuseThePopup) {
  MakeFull();
  MakeGridMenu();
  AddInfo(NewMenu("rows"), qcHitTypes({gvhtCell}), view);
  // Captured by reference below, so one handler refuses the first click and lets the second one
  // through.
  bool allow = false;
  std::vector<int> codes;
  gridMenu->OnPopup = [&](TComponent* ASender, TqcCustomGridHitTest* AHit, int, int, bool& AAllow) {
    EXPECT_EQ(ASender, gridMenu);
    codes.push_back(AHit->HitTestCode());
    AAllow = allow;
  };
  RightClick(FindHit(102));
  EXPECT_EQ(shown, std::vector<String>{});
  EXPECT_EQ(codes, std::vector<int>{102});
  allow = true;
  RightClick(FindHit(102));
  EXPECT_EQ(shown, std::vector<String>{"rows"});
}

TEST_F(QcGridPopupMenuTest, OneRightClickOpensOneMenuEvenWhenSeveralInfosApply) {
  MakeFull();
  MakeGridMenu();
  AddInfo(NewMenu("first"), qcHitTypes({gvhtCell}), view);
  AddInfo(NewMenu("second"), qcHitTypes({gvhtCell, gvhtRecord}), view);
  RightClick(FindHit(102));
  EXPECT_EQ(shown, std::vector<String>{"first"});
}

TEST_F(QcGridPopupMenuTest, AHandlerWithoutMenuRunsOnlyWithAlwaysFireOnPopup) {
  MakeFull();
  MakeGridMenu();
  // Set up by hand because no menu is wanted: SetPopupMenu is not called, and the handler must
  // then receive a null AMenu.
  TqcPopupMenuInfo* info = gridMenu->PopupMenus()->Add();
  info->SetGridView(view);
  info->SetHitTypes(qcHitTypes({gvhtColumnHeader}));
  int calls = 0;
  info->OnPopup = [&](TComponent* AMenu, TqcCustomGridHitTest*, int, int) {
    EXPECT_EQ(AMenu, nullptr);
    ++calls;
  };
  RightClick(FindHit(202));
  EXPECT_EQ(calls, 0);
  gridMenu->SetAlwaysFireOnPopup(true);
  RightClick(FindHit(202));
  EXPECT_EQ(calls, 1);
}

TEST_F(QcGridPopupMenuTest, ARegistrationTwiceForOneViewIsRefusedAndChangesNothing) {
  MakeFull();
  MakeGridMenu();
  TRecordingMenu* rows = NewMenu("rows");
  TRecordingMenu* other = NewMenu("other");
  // Takes index 0, so that the registration repeated below is the one at index 1, the number that
  // the message must carry.
  AddInfo(NewMenu("unrelated"), qcHitTypes({gvhtCell}), view);
  AddInfo(rows, qcHitTypes({gvhtCell}), view);
  TqcPopupMenuInfo* second = AddInfo(other, qcHitTypes({gvhtRecord}), view);
  try {
    // The pair of menu and view is what has to be unique. This would give rows and view a second
    // info, although the hit types differ (gvhtRecord here, gvhtCell at index 1).
    second->SetPopupMenu(rows);
    FAIL() << "no exception";
  } catch (const EqcGridPopupMenu& e) {
    EXPECT_EQ(e.Message(), "This PopupMenuInfo is already registered. Index: 1");
  }
  EXPECT_EQ(second->PopupMenu(), other);
  // the same through a change of view and through Assign
  TqcPopupMenuInfo* third = AddInfo(rows, qcHitTypes({gvhtRecord}), nullptr);
  // An info with rows but no view is accepted, as the pair differs. Setting the view completes the
  // duplicate, and the failed setter must leave the view null.
  EXPECT_THROW(third->SetGridView(view), EqcGridPopupMenu);
  EXPECT_EQ(third->GridView(), nullptr);
  TqcPopupMenuInfo* fourth = AddInfo(other, qcHitTypes({gvhtFooterCell}), nullptr);
  // Items(1) holds rows and view. The three checks below make sure that a refused Assign leaves
  // menu, view and hit types as they were, with no half-done copy.
  EXPECT_THROW(fourth->Assign(gridMenu->PopupMenus()->Items(1)), EqcGridPopupMenu);
  EXPECT_EQ(fourth->PopupMenu(), other);
  EXPECT_EQ(fourth->GridView(), nullptr);
  EXPECT_EQ(fourth->HitTypes(), qcHitTypes({gvhtFooterCell}));
}

TEST_F(QcGridPopupMenuTest, FreeingAMenuOrAViewFreesTheInfosThatPointToIt) {
  MakeFull();
  MakeGridMenu();
  gridMenu->SetUseBuiltInPopupMenus(false);
  TRecordingMenu* rows = NewMenu("rows");
  TRecordingMenu* header = NewMenu("header");
  AddInfo(rows, qcHitTypes({gvhtCell}), view);
  AddInfo(header, qcHitTypes({gvhtColumnHeader}), view);
  // The same menu a second time, now by view class and not by view object, so freeing it has two
  // infos of different kinds to remove.
  gridMenu->RegisterPopupMenu(rows, qcHitTypes({gvhtFooterCell}), &TqcGridTableView::StaticClassInfo());
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 3);
  delete rows;
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 1);
  EXPECT_EQ(gridMenu->PopupMenus()->Items(0)->PopupMenu(), header);
  RightClick(FindHit(102));
  EXPECT_EQ(shown, std::vector<String>{});
  // a view of its own, in a second level, freed with its registration
  auto* extra = qcCreateGridView<TqcGridTableView>(form);
  // No duplicate, since the pair has another view. Freeing that view then removes this info alone
  // and leaves the menu and its first info in place.
  AddInfo(header, qcHitTypes({gvhtCell}), extra);
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 2);
  delete extra;
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 1);
  EXPECT_EQ(gridMenu->PopupMenus()->Items(0)->GridView(), view);
  // the menu is still watched while one info refers to it
  gridMenu->PopupMenus()->Delete(0);
  delete header;
  EXPECT_EQ(gridMenu->PopupMenus()->Count(), 0);
}

TEST_F(QcGridPopupMenuTest, RegisteringExtendsAndUnregisteringTakesHitTypesAway) {
  MakeGridMenu();
  TRecordingMenu* menu = NewMenu("menu");
  const TClassInfo* table = &TqcGridTableView::StaticClassInfo();
  const TClassInfo* custom = &TqcCustomGridTableView::StaticClassInfo();
  TqcPopupMenuInfo* info = gridMenu->RegisterPopupMenu(menu, qcHitTypes({gvhtCell}), table);
  // Same menu and same class: the existing info comes back with gvhtRecord added to its gvhtCell,
  // and no second one is made.
  EXPECT_EQ(gridMenu->RegisterPopupMenu(menu, qcHitTypes({gvhtRecord}), table), info);
  EXPECT_EQ(info->HitTypes(), qcHitTypes({gvhtCell, gvhtRecord}));
  TqcPopupMenuInfo* base = gridMenu->RegisterPopupMenu(menu, qcHitTypes({gvhtFooter}), custom);
  EXPECT_NE(base, info);
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 2);
  // found for a view by its own class first, else by the nearest ancestor
  auto* tableView = qcCreateGridView<TqcGridTableView>(form);
  EXPECT_EQ(gridMenu->FindPopupMenuInfo(menu, tableView, true), info);
  // Both infos are registered by class and none for this view object, and with false as the last
  // argument neither of them is found.
  EXPECT_EQ(gridMenu->FindPopupMenuInfo(menu, tableView, false), nullptr);
  gridMenu->UnregisterPopupMenu(menu, table, qcHitTypes({gvhtCell}));  // partly
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 2);
  EXPECT_EQ(info->HitTypes(), qcHitTypes({gvhtRecord}));
  // Taking away the last hit type removes the info itself, so info must not be used from here on.
  gridMenu->UnregisterPopupMenu(menu, table, qcHitTypes({gvhtRecord}));  // exactly
  ASSERT_EQ(gridMenu->PopupMenus()->Count(), 1);
  EXPECT_EQ(gridMenu->FindPopupMenuInfo(menu, tableView, true), base);
  // gvhtFooter belongs to the ancestor's info. Unlike the search above, unregistering does not
  // climb to an ancestor, so base stays.
  gridMenu->UnregisterPopupMenu(menu, table, qcHitTypes({gvhtFooter}));  // not registered for that class
  EXPECT_EQ(gridMenu->PopupMenus()->Count(), 1);
  delete tableView;
  delete menu;
}

TEST_F(QcGridPopupMenuTest, MenusAndInfosFreedInOnPopupEndTheDispatch) {
  MakeFull();
  struct TCase {
    const char* Name;
    int What;  // 0 the menu, 1 the info, 2 the component
  };
  for (const TCase& c : {TCase{"menu", 0}, TCase{"info", 1}, TCase{"component", 2}}) {
    SCOPED_TRACE(c.Name);
    MakeGridMenu();
    TRecordingMenu* rows = NewMenu("rows");
    AddInfo(rows, qcHitTypes({gvhtCell}), view);
    // A second match for the same cell: if the dispatch went on to the next info after the first
    // one vanished, "second" would turn up in shown.
    AddInfo(NewMenu("second"), qcHitTypes({gvhtCell}), view);
    // The handler leaves its bool argument alone, so a refusal is not what keeps shown empty; each
    // case frees one object that the dispatch is working with.
    gridMenu->OnPopup = [&](TComponent*, TqcCustomGridHitTest*, int, int, bool&) {
      if (c.What == 0) delete rows;
      if (c.What == 1) gridMenu->PopupMenus()->Delete(0);
      if (c.What == 2) {
        delete gridMenu;
        gridMenu = nullptr;
      }
    };
    shown.clear();
    RightClick(FindHit(102));
    EXPECT_EQ(shown, std::vector<String>{});
    delete gridMenu;
    gridMenu = nullptr;
    // The menu case freed rows in the handler; in the other two cases the test still has to do it.
    if (c.What != 0) delete rows;
  }
}

TEST_F(QcGridPopupMenuTest, AShortCutTypedOnTheGridRunsTheUserMenusItemInsteadOfTheKey) {
  MakeFull();
  MakeGridMenu();
  TRecordingMenu* rows = NewMenu("rows");
  std::vector<String> clicked;
  auto* sub = TMenuItem::Create("Sub");
  // Down sits one level deep, so the search for a short cut has to enter submenus, and it is a key
  // that the grid itself uses to move the focus.
  sub->Add(TMenuItem::Create("Down", [&](TObject*) { clicked.push_back("Down"); }, VK_DOWN));
  rows->Items().Add(sub);
  rows->Items().Add(TMenuItem::Create("Off", [&](TObject*) { clicked.push_back("Off"); }, scCtrl | 'K'));
  rows->Items().Items(1)->Enabled = false;
  AddInfo(rows, qcHitTypes({gvhtCell}), view);
  Data()->ChangeFocusedRowIndex(1);
  Pump();
  int before = Focused();
  Key(VK_DOWN);
  EXPECT_EQ(clicked, std::vector<String>{"Down"});
  EXPECT_EQ(Focused(), before) << "the grid did not take the key it gave away";
  Key('K', {VK_CONTROL});  // a disabled item leaves the key to the grid
  EXPECT_EQ(clicked, std::vector<String>{"Down"});
  // With the grid detached, the same key moves the focus again. This shows that the unchanged
  // focus above came from the menu and not from a grid that ignores Down.
  gridMenu->SetGrid(nullptr);
  Key(VK_DOWN);
  EXPECT_EQ(clicked, std::vector<String>{"Down"});
  EXPECT_NE(Focused(), before);
}

TEST_F(QcGridPopupMenuTest, WithoutAViewOnlyTheGridsOwnPlacesApply) {
  ShowForm();
  MakeGridMenu();
  TRecordingMenu* gridNone = NewMenu("grid none");
  TRecordingMenu* viewNone = NewMenu("view none");
  // Registered first, so it would win by order if a click on an empty grid counted as gvhtNone.
  // Only gvhtGridNone may match here.
  AddInfo(viewNone, qcHitTypes({gvhtNone}), nullptr);
  AddInfo(gridNone, qcHitTypes({gvhtGridNone}), nullptr);
  // FindHit and RightClick go through view, which this test does not set up, so the point is taken
  // from the grid itself.
  RightClickScreen(grid->ClientToScreen(TPoint(50, 50)));
  EXPECT_EQ(shown, std::vector<String>{"grid none"});
}

}  // namespace
}  // namespace qcgridpopuptest
