// The built-in header and footer menus on a table view: the items each
// shows for a column in several states, what each item does, and
// OnMenuItemClick stopping an item.
#include "editors/qcMaskEdit.h"
#include "grid/qcGridFooterPopupMenuItems.h"
#include "grid/qcGridHeaderPopupMenuItems.h"
#include "grid/qcGridStdPopupMenu.h"
#include "grid/qcGridUIHelper.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

// Menus are built here without the mouse: a hit test is filled in by hand, BuildItems turns it
// into items, and Choose clicks one by its caption. The last test goes through a real right click
// instead.
class QcGridStdMenusTest : public QcGridPopupMenuTest {
protected:
  // History rows grouped by Site (the group-by box shown), and a numeric
  // Count and a date When column beside them.
  void MakeMenuView() {
    // The full view brings columns 0 to 2 (the tests use 1 as Action and 2 as the grouped Site),
    // so Count becomes 3 and When 4. The tests address columns by these numbers, so the order of
    // creation matters.
    MakeFull();
    TqcGridColumn* count = view->CreateColumn();
    count->SetCaption("Count");
    count->DataBinding()->SetValueTypeClass(qcValueType<TqcIntegerValueType>());
    TqcGridColumn* when = view->CreateColumn();
    when->SetCaption("When");
    when->DataBinding()->SetValueTypeClass(qcValueType<TqcDateTimeValueType>());
    // Count gets the record number plus one and When moves on by a day per record. Four records
    // thus hold 1, 2, 3 and 4 in Count, which the footer sum relies on.
    for (int r = 0; r < Data()->GetRecordCount(); ++r) {
      Data()->SetValue(r, 3, Variant(r + 1));
      Data()->SetValue(r, 4, Variant(TDateTime(46000 + r)));
    }
    Pump();
    MakeGridMenu();
  }
  // The cast is unchecked, so the name passed to BuiltIn must be that of the class cast to.
  TqcGridStdHeaderMenu* HeaderMenu() { return static_cast<TqcGridStdHeaderMenu*>(BuiltIn("TqcGridStdHeaderMenu")); }
  TqcGridStdFooterMenu* FooterMenu() { return static_cast<TqcGridStdFooterMenu*>(BuiltIn("TqcGridStdFooterMenu")); }

  // The header menu built for a column's header cell.
  TqcGridStdHeaderMenu* HeaderMenuFor(TqcGridColumn* AColumn) {
    // Instance hands out a shared hit test, so the view and the column are set anew on each call
    // before the items are built from it. Tests call this again after a change, since checks and
    // captions are to be read from newly built items.
    auto* hit = TqcCustomGridHitTest::Instance<TqcGridColumnHeaderHitTest>(TPoint(0, 0));
    hit->GridView = view;
    hit->Column = AColumn;
    HeaderMenu()->BuildItems(hit);
    return HeaderMenu();
  }
  // The footer menu built for a column's footer cell, or its group footer
  // cell at ALevel.
  TqcGridStdFooterMenu* FooterMenuFor(TqcGridColumn* AColumn, int ALevel = -1) {
    TqcCustomGridHitTest* hit;
    // A negative level stands for the view's footer. Zero and up name a grouping level, which
    // needs the other kind of hit test because it carries the level too.
    if (ALevel < 0) {
      auto* cell = TqcCustomGridHitTest::Instance<TqcGridFooterCellHitTest>(TPoint(0, 0));
      cell->GridView = view;
      cell->Column = AColumn;
      hit = cell;
    } else {
      auto* cell = TqcCustomGridHitTest::Instance<TqcGridGroupFooterCellHitTest>(TPoint(0, 0));
      cell->GridView = view;
      cell->Column = AColumn;
      cell->Level = ALevel;
      hit = cell;
    }
    FooterMenu()->BuildItems(hit);
    return FooterMenu();
  }

  // Each item as a line: "-" for a separator, else the caption with
  // [x] checked, (off) disabled, (hidden), <img> with an image, and the
  // sub-items indented.
  static std::vector<String> Describe(TMenuItem& AItems, const String& AIndent = "") {
    // Marks are added in a fixed order, image, check, disabled, hidden, so expected lines must
    // follow it, as in "Sort Ascending <img> [x]". Sub-items come right after their parent, two
    // spaces deeper for each level.
    std::vector<String> lines;
    for (int i = 0; i < AItems.Count(); ++i) {
      TMenuItem* it = AItems.Items(i);
      if (it->IsLine()) {
        lines.push_back(AIndent + "-");
        continue;
      }
      String line = AIndent + it->Caption;
      if (it->ImageIndex >= 0) line += " <img>";
      if (it->Checked) line += " [x]";
      if (!it->Enabled) line += " (off)";
      if (!it->Visible) line += " (hidden)";
      lines.push_back(line);
      for (const String& sub : Describe(*it, AIndent + "  ")) lines.push_back(sub);
    }
    return lines;
  }
  // Searches depth first and returns the first item whose whole caption matches, or null. "Best
  // Fit" therefore does not find "Best Fit (all columns)", while "Align Right" is found beneath
  // "Alignment".
  static TMenuItem* Find(TMenuItem& AItems, const String& ACaption) {
    for (int i = 0; i < AItems.Count(); ++i) {
      TMenuItem* it = AItems.Items(i);
      if (it->Caption == ACaption) return it;
      if (TMenuItem* sub = Find(*it, ACaption)) return sub;
    }
    return nullptr;
  }
  // Clicks an item of a built menu, as choosing it does.
  void Choose(TPopupMenu* AMenu, const String& ACaption) {
    TMenuItem* item = Find(AMenu->Items(), ACaption);
    // A failed assertion leaves just this helper, not the calling test, which runs on without the
    // click.
    ASSERT_NE(item, nullptr) << ACaption;
    // Neither the item nor the menu may be touched after the click, because a handler can free
    // both, as one of the tests below does.
    item->Click();
    Pump();
  }
  // Counts the footer-position items linked to the column and returns the last of them, or null.
  // The count lets a test notice a duplicate that the returned item alone would hide.
  TqcDataSummaryItem* FooterItem(TqcDataSummaryItems* AItems, TqcGridColumn* AColumn, int* ACount = nullptr) {
    TqcDataSummaryItem* found = nullptr;
    int n = 0;
    for (int i = 0; i < AItems->Count(); ++i)
      if (AItems->Items(i)->ItemLink() == AColumn && AItems->Items(i)->Position() == spFooter) {
        found = AItems->Items(i);
        ++n;
      }
    if (ACount) *ACount = n;
    return found;
  }
};

TEST_F(QcGridStdMenusTest, TheHeaderMenuShowsItsItemsForTheColumnsState) {
  MakeMenuView();
  TqcGridColumn* action = view->Columns(1);
  TqcGridColumn* site = view->Columns(2);  // grouped
  struct TCase {
    const char* Name;
    std::function<void()> Prepare;
    TqcGridColumn* Column;
    std::vector<String> Expected;
  };
  // Puts a whole expected menu together from the parts that vary, the sort items and the grouping
  // caption, with a separator between them and the common tail after them.
  auto menu = [&](std::vector<String> ATop, const char* AGroupCaption, std::vector<String> AAfterFooter) {
    std::vector<String> lines = std::move(ATop);
    lines.push_back("-");
    lines.push_back(AGroupCaption);
    for (const String& s : AAfterFooter) lines.push_back(s);
    return lines;
  };
  // The tail is the same in all the cases because none of them touches the footers, the group-by
  // box or the alignment.
  const std::vector<String> rest = {"Group By Box <img> [x]", "-", "Footer <img> [x]", "Group Footers <img> [x]", "-",
                                    "Remove This Column", "Field Chooser <img>", "-", "Alignment",
                                    "  Align Left <img> [x]", "  Align Right <img>", "  Align Center <img>",
                                    "Best Fit <img>", "-", "Best Fit (all columns)"};
  std::vector<TCase> cases = {
      {"plain column", [] {}, action,
       menu({"Sort Ascending <img>", "Sort Descending <img>"}, "Group By This Field <img>", rest)},
      {"sorted ascending", [&] { action->SetSortOrder(soAscending); }, action,
       menu({"Sort Ascending <img> [x]", "Sort Descending <img>"}, "Group By This Field <img>", rest)},
      {"grouped column", [] {}, site,
       menu({"Sort Ascending <img> [x]", "Sort Descending <img>"}, "Remove from grouping <img>", rest)},
      {"no sorting by the column", [&] { action->Options()->SetSorting(false); }, action,
       menu({"Sort Ascending <img> (off)", "Sort Descending <img> (off)"}, "Group By This Field <img>", rest)},
      {"no grouping in the view", [&] { view->OptionsCustomize()->SetColumnGrouping(false); }, action,
       menu({"Sort Ascending <img>", "Sort Descending <img>"}, "Group By This Field <img> (off)", rest)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The preparation runs here and not when the table is built, so it starts from the state the
    // previous case put back.
    c.Prepare();
    Pump();
    EXPECT_EQ(Describe(HeaderMenuFor(c.Column)->Items()), c.Expected);
    // Undoes whatever any case may have prepared. Site is left alone: its ascending order comes
    // with its grouping and is expected in the grouped case.
    action->SetSortOrder(soNone);
    action->Options()->SetSorting(true);
    view->OptionsCustomize()->SetColumnGrouping(true);
  }
  // the footer and the field chooser are read back as they change
  view->OptionsView()->SetFooter(true);
  // The two footer options now differ, so a menu that mixed them up would fail. Lines are compared
  // whole, so "Group Footers <img>" does not match one that ends in a check mark.
  view->OptionsView()->SetGroupFooters(gfInvisible);
  std::vector<String> lines = Describe(HeaderMenuFor(action)->Items());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Footer <img> [x]"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Group Footers <img>"), lines.end());
}

TEST_F(QcGridStdMenusTest, TheFooterMenuOffersTheKindsTheColumnsValuesAllow) {
  MakeMenuView();
  view->OptionsView()->SetFooter(true);
  struct TCase {
    int Column;
    std::vector<String> Expected;
  };
  // Text can just be counted, and dates have a smallest and a largest value but no sum or average.
  // "None" is checked as long as the column has no summary item.
  const TCase cases[] = {
      {1, {"Sum <img> (off)", "Min <img> (off)", "Max <img> (off)", "Count <img>", "Average <img> (off)", "-",
           "None [x]"}},  // text
      {3, {"Sum <img>", "Min <img>", "Max <img>", "Count <img>", "Average <img>", "-", "None [x]"}},  // integer
      {4, {"Sum <img> (off)", "Min <img>", "Max <img>", "Count <img>", "Average <img> (off)", "-",
           "None [x]"}},  // date
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(view->Columns(c.Column)->Caption());
    EXPECT_EQ(Describe(FooterMenuFor(view->Columns(c.Column))->Items()), c.Expected);
  }
}

TEST_F(QcGridStdMenusTest, SortingFromTheMenuSortsByOneColumnAndKeepsTheGroupedOnes) {
  MakeMenuView();
  TqcGridColumn* stamp = view->Columns(0);
  TqcGridColumn* action = view->Columns(1);
  TqcGridColumn* site = view->Columns(2);
  // Site gets the order that grouping does not give by itself, so a reset to ascending would show.
  // Stamp is sorted to see that choosing another column clears it.
  site->SetSortOrder(soDescending);
  stamp->SetSortOrder(soAscending);
  Choose(HeaderMenuFor(action), "Sort Descending");
  EXPECT_EQ(action->SortOrder(), soDescending);
  EXPECT_EQ(stamp->SortOrder(), soNone);
  EXPECT_EQ(site->SortOrder(), soDescending) << "the grouped column keeps its order";
  EXPECT_EQ(site->GroupIndex(), 0);
  // Choosing the other direction switches to it; choosing the direction already in force, as the
  // next step does, clears the sorting.
  Choose(HeaderMenuFor(action), "Sort Ascending");
  EXPECT_EQ(action->SortOrder(), soAscending);
  Choose(HeaderMenuFor(action), "Sort Ascending");
  EXPECT_EQ(action->SortOrder(), soNone) << "a second time takes the sorting off";
}

TEST_F(QcGridStdMenusTest, GroupingFromTheMenuHidesTheColumnAndUngroupingShowsItAgain) {
  MakeMenuView();
  // The box is hidden first to show that grouping from the menu brings it back.
  view->OptionsView()->SetGroupByBox(false);
  TqcGridColumn* action = view->Columns(1);
  Choose(HeaderMenuFor(action), "Group By This Field");
  // Site already holds level 0, so Action is added after it at level 1.
  EXPECT_EQ(action->GroupIndex(), 1) << "the last grouping level";
  EXPECT_FALSE(action->Visible());
  EXPECT_TRUE(view->OptionsView()->GroupByBox());
  // The menu is built again because the same item changes its caption once the column is grouped.
  TqcGridStdHeaderMenu* menu = HeaderMenuFor(action);
  ASSERT_NE(Find(menu->Items(), "Remove from grouping"), nullptr);
  Choose(menu, "Remove from grouping");
  EXPECT_EQ(action->GroupIndex(), -1);
  EXPECT_TRUE(action->Visible());
  // Ungrouping Action must leave the outer level of Site as it was.
  EXPECT_EQ(view->Columns(2)->GroupIndex(), 0);
}

TEST_F(QcGridStdMenusTest, ViewOptionItemsToggleWhatTheyShow) {
  MakeMenuView();
  TqcGridColumn* action = view->Columns(1);
  struct TCase {
    const char* Caption;
    std::function<bool()> Read;
  };
  const TCase cases[] = {
      {"Group By Box", [&] { return view->OptionsView()->GroupByBox(); }},
      {"Footer", [&] { return view->OptionsView()->Footer(); }},
      {"Group Footers", [&] { return view->OptionsView()->GroupFooters() != gfInvisible; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    // The starting value is read and not assumed, so the check holds whether the option begins on
    // or off. The second click puts it back before the next case.
    bool before = c.Read();
    Choose(HeaderMenuFor(action), c.Caption);
    EXPECT_EQ(c.Read(), !before);
    EXPECT_EQ(Find(HeaderMenuFor(action)->Items(), c.Caption)->Checked, !before);
    Choose(HeaderMenuFor(action), c.Caption);
    EXPECT_EQ(c.Read(), before);
  }
  // This item has no way back in the menu, as it hides the column the loop opens its menus on, so
  // it comes last.
  Choose(HeaderMenuFor(action), "Remove This Column");
  EXPECT_FALSE(action->Visible());
}

TEST_F(QcGridStdMenusTest, TheFieldChooserItemOpensAndClosesTheCustomizationForm) {
  MakeMenuView();
  auto& extensions = qcGridTableControllerExtensions();
  // The hook is shared by the whole program, so it is saved here and put back at the end. The
  // EXPECT checks between do not leave the test when they fail, so the restoring line is still
  // reached.
  auto saved = extensions.CreateCustomizationForm;
  // A plain form stands in where no customization form is registered; a registered one is used as
  // it is.
  if (!extensions.CreateCustomizationForm)
    extensions.CreateCustomizationForm = [](TqcGridTableController*) -> TCustomForm* { return new TForm(nullptr); };
  auto* controller = static_cast<TqcGridTableController*>(view->Controller());
  Choose(HeaderMenuFor(view->Columns(1)), "Field Chooser");
  EXPECT_TRUE(controller->Customization());
  EXPECT_TRUE(Find(HeaderMenuFor(view->Columns(1))->Items(), "Field Chooser")->Checked);
  Choose(HeaderMenuFor(view->Columns(1)), "Field Chooser");
  EXPECT_FALSE(controller->Customization());
  extensions.CreateCustomizationForm = saved;
}

TEST_F(QcGridStdMenusTest, AlignmentItemsGiveAColumnWithoutPropertiesMaskEditProperties) {
  MakeMenuView();
  TqcGridColumn* count = view->Columns(3);
  // The test is about a column that starts without properties; with some already there, the
  // creation of new ones would not be seen.
  ASSERT_EQ(count->Properties(), nullptr);
  struct TCase {
    const char* Caption;
    TAlignment Expected;
  };
  // The first pass makes the properties and the later two find them in place and change the
  // alignment.
  for (const TCase& c : {TCase{"Align Left", taLeftJustify}, TCase{"Align Center", taCenter},
                         TCase{"Align Right", taRightJustify}}) {
    SCOPED_TRACE(c.Caption);
    Choose(HeaderMenuFor(count), c.Caption);
    ASSERT_NE(dynamic_cast<TqcMaskEditProperties*>(count->Properties()), nullptr);
    EXPECT_EQ(count->Properties()->Alignment()->Horz(), c.Expected);
    EXPECT_TRUE(Find(HeaderMenuFor(count)->Items(), c.Caption)->Checked);
  }
  // a text column keeps its own properties
  TqcGridColumn* action = view->Columns(1);
  // The pointer is kept so that a replacement would be noticed even if it were of the same class.
  TqcCustomEditProperties* own = action->Properties();
  ASSERT_NE(own, nullptr);
  Choose(HeaderMenuFor(action), "Align Right");
  EXPECT_EQ(action->Properties(), own);
  EXPECT_EQ(own->Alignment()->Horz(), taRightJustify);
}

TEST_F(QcGridStdMenusTest, BestFitSizesTheColumnOrEveryColumn) {
  MakeMenuView();
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->SetWidth(7);
  // The width is read back and not taken as 7, so the checks still hold if the column keeps to a
  // minimum of its own.
  int narrow = view->Columns(0)->Width();
  Choose(HeaderMenuFor(view->Columns(1)), "Best Fit");
  EXPECT_EQ(view->Columns(1)->Width(), view->Columns(1)->GetBestFitWidth());
  EXPECT_GT(view->Columns(1)->Width(), narrow);
  // Column 0 still has the narrow width, which shows that the single-column item left its
  // neighbour alone.
  EXPECT_EQ(view->Columns(0)->Width(), narrow);
  Choose(HeaderMenuFor(view->Columns(1)), "Best Fit (all columns)");
  for (int i = 0; i < view->ColumnCount(); ++i) {
    // Hidden columns, such as one hidden by grouping, are left out of the check.
    if (view->Columns(i)->Visible()) {
      EXPECT_EQ(view->Columns(i)->Width(), view->Columns(i)->GetBestFitWidth()) << i;
    }
  }
}

TEST_F(QcGridStdMenusTest, FooterKindsMakeOneSummaryItemAndNoneRemovesIt) {
  MakeMenuView();
  view->OptionsView()->SetFooter(true);
  view->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  TqcGridColumn* count = view->Columns(3);
  TqcDataSummary* summary = Data()->Summary();
  struct TCase {
    const char* Name;
    int Level;  // -1 the footer
    TqcDataSummaryItems* Items;
  };
  // The same steps run on two separate lists: the footer's own and that of grouping level 0, which
  // is Site's.
  const TCase cases[] = {{"footer", -1, summary->FooterSummaryItems()}, {"group footer", 0, summary->GroupSummaryItems(0)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int n = 0;
    Choose(FooterMenuFor(count, c.Level), "Sum");
    // Choosing the same kind twice must neither add a second item nor take the first away, unlike
    // the sort items, where the second choice clears.
    Choose(FooterMenuFor(count, c.Level), "Sum");
    TqcDataSummaryItem* item = FooterItem(c.Items, count, &n);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(item->Kind(), skSum);
    EXPECT_EQ(item->Format(), "");
    EXPECT_TRUE(Find(FooterMenuFor(count, c.Level)->Items(), "Sum")->Checked);
    EXPECT_FALSE(Find(FooterMenuFor(count, c.Level)->Items(), "None")->Checked);
    // Another kind changes what the column shows without adding to it: the count stays at 1 while
    // the kind goes from sum to maximum.
    Choose(FooterMenuFor(count, c.Level), "Max");
    EXPECT_EQ(FooterItem(c.Items, count, &n)->Kind(), skMax);
    EXPECT_EQ(n, 1);
    Choose(FooterMenuFor(count, c.Level), "None");
    EXPECT_EQ(FooterItem(c.Items, count), nullptr);
  }
  // the footer shows the sum of the column (1 + 2 + 3 + 4)
  Choose(FooterMenuFor(count), "Sum");
  // Index 0 is the item just made, as the footer case above ended by removing the column's earlier
  // one.
  EXPECT_EQ(VarToStr(summary->FooterSummaryValue(0)), "10");
}

TEST_F(QcGridStdMenusTest, OnMenuItemClickSeesTheItemAndCanStopIt) {
  MakeMenuView();
  TqcGridColumn* action = view->Columns(1);
  std::vector<String> seen;
  // The handler holds this by reference, so setting it to true later changes the answer without a
  // new handler.
  bool allow = false;
  gridMenu->OnMenuItemClick = [&](TComponent* ASender, TqcCustomGridHitTest* AHit, TMenuItem* AItem, bool& AAllow) {
    EXPECT_EQ(ASender, gridMenu);
    auto* header = dynamic_cast<TqcGridColumnHeaderHitTest*>(AHit);
    EXPECT_TRUE(header && header->Column == action);
    seen.push_back(AItem->Caption);
    // The flag arrives as true, so a handler that leaves it alone lets the item act.
    EXPECT_TRUE(AAllow);
    AAllow = allow;
  };
  Choose(HeaderMenuFor(action), "Sort Ascending");
  EXPECT_EQ(action->SortOrder(), soNone);
  // A second item of another kind is tried to show that the refusal is not special to sorting.
  Choose(HeaderMenuFor(action), "Remove This Column");
  EXPECT_TRUE(action->Visible());
  allow = true;
  Choose(HeaderMenuFor(action), "Sort Ascending");
  EXPECT_EQ(action->SortOrder(), soAscending);
  // The handler hears all three clicks, the two it stopped included.
  EXPECT_EQ(seen, (std::vector<String>{"Sort Ascending", "Remove This Column", "Sort Ascending"}));
}

TEST_F(QcGridStdMenusTest, AnItemActsOnTheColumnItOpenedForAfterTheGridsHitTestMovedOn) {
  MakeMenuView();
  TqcGridStdHeaderMenu* menu = HeaderMenuFor(view->Columns(1));
  // the grid hands out one hit test per kind and moves it with the pointer
  auto* shared = TqcCustomGridHitTest::Instance<TqcGridColumnHeaderHitTest>(TPoint(0, 0));
  // The menu was built for column 1 before the shared hit test is turned to column 0. Hiding
  // column 1 proves that the item uses the column it was built for and not the hit test's present
  // one.
  shared->Column = view->Columns(0);
  Choose(menu, "Remove This Column");
  EXPECT_FALSE(view->Columns(1)->Visible());
  EXPECT_TRUE(view->Columns(0)->Visible());
}

TEST_F(QcGridStdMenusTest, AGridPopupMenuFreedInOnMenuItemClickStopsTheItem) {
  MakeMenuView();
  TqcGridColumn* action = view->Columns(1);
  // The handler never changes the allow flag, so it is the freeing alone that must keep the
  // sorting from happening.
  gridMenu->OnMenuItemClick = [&](TComponent*, TqcCustomGridHitTest*, TMenuItem*, bool&) {
    // the menu, its items and their operations go with it
    delete gridMenu;
    // Cleared so that the check below can tell the handler ran, and so that no one follows a
    // pointer to the freed menu.
    gridMenu = nullptr;
  };
  Choose(HeaderMenuFor(action), "Sort Ascending");
  EXPECT_EQ(gridMenu, nullptr);
  // The column belongs to the view, which outlives the menu, so its order can still be read.
  EXPECT_EQ(action->SortOrder(), soNone);
}

TEST_F(QcGridStdMenusTest, ARightClickOnAHeaderOpensTheHeaderMenuAndTheChosenItemActs) {
  MakeMenuView();
  // the header cell of Action (the group-by box holds Site's)
  TqcGridColumn* column = view->Columns(1);
  // The negative point means that no header cell was found. The assertion after the search then
  // ends the test before a click goes to a wrong place.
  TPoint p(-1, -1);
  TqcGridHeaderViewInfo* header = Layout()->HeaderViewInfo();
  for (int i = 0; i < header->Count(); ++i)
    if (header->Items(i)->Column() == column) p = Middle(header->Items(i)->Bounds);
  ASSERT_GE(p.X, 0);
  // The column must start unsorted, because the same menu item would otherwise clear the ascending
  // order and not set it.
  ASSERT_EQ(column->SortOrder(), soNone);
  // the first item is "Sort Ascending"
  RightClick(p, {VK_DOWN, VK_RETURN});
  EXPECT_EQ(shown, std::vector<String>{"TqcGridStdHeaderMenu"});
  EXPECT_EQ(column->SortOrder(), soAscending);
  // with the built-in menus off nothing opens
  gridMenu->SetUseBuiltInPopupMenus(false);
  // Switching the option off takes the built-in menus away altogether: they can no longer be found
  // by name and the default menu's list is empty.
  EXPECT_EQ(gridMenu->FindBuiltInPopupMenu("TqcGridStdHeaderMenu"), nullptr);
  EXPECT_EQ(gridMenu->DefaultPopupMenu()->PopupMenus()->Count(), 0);
  // Emptied so that the next check sees just what the following click opens.
  shown.clear();
  RightClick(FindHit(202));
  EXPECT_EQ(shown, std::vector<String>{});
  gridMenu->SetUseBuiltInPopupMenus(true);
  // The earlier menus went away with the option, so the ones made now have to be hooked again
  // before their opening is recorded.
  HookBuiltIns();
  RightClick(FindHit(202));
  EXPECT_EQ(shown, std::vector<String>{"TqcGridStdHeaderMenu"});
}

}  // namespace
}  // namespace qcgridpopuptest
