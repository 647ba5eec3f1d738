// Levels and focus: active level and focused view through hiding, showing and
// freeing, substitutes, each event once; level options; linked views; drag
// opening over level tabs; renaming the grid's children.
#include <gtest/gtest.h>

#include "grid_test_support.h"
#include "platform/rtl/Streaming.h"

namespace qcgridtest {
namespace {

// The fixture records what the grid reports: its two handlers append the newly active level to
// tabEvents and the newly focused view to focusEvents. The tests build levels with AddView, clear
// the lists where earlier events would disturb a check, change visibility, activity or ownership,
// and then compare both the grid's state and the recorded events. GridDragOpening builds on this
// with three tabs, simulated drag positions and a manual clock, so that waiting is exact and needs
// no real time.
class GridLevels : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    // The base SetUp has to run first, because grid is dereferenced here.
    grid->OnActiveTabChanged = [this](TqcCustomGrid*, TqcGridLevel* L) { tabEvents.push_back(L); };
    grid->OnFocusedViewChanged = [this](TqcCustomGrid*, TqcCustomGridView*, TqcCustomGridView* V) {
      focusEvents.push_back(V);
    };
  }
  // The pointers are compared by address and own nothing, so an entry may outlive the level or
  // view it names.
  std::vector<TqcGridLevel*> tabEvents;
  std::vector<TqcCustomGridView*> focusEvents;
};

TEST_F(GridLevels, HidingAndShowingMoveActiveLevelAndFocus) {
  TTestGridView* a = AddView("A");
  TTestGridView* b = AddView("B");
  TqcGridLevel* la = a->Level();
  TqcGridLevel* lb = b->Level();
  EXPECT_EQ(grid->ActiveLevel(), la);
  EXPECT_EQ(grid->FocusedView(), a);
  tabEvents.clear();
  focusEvents.clear();

  la->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), lb);
  EXPECT_EQ(grid->FocusedView(), b);
  // Comparing the whole vector checks the count as well as the value: a second event for the same
  // level would fail here.
  EXPECT_EQ(tabEvents, std::vector<TqcGridLevel*>{lb});
  EXPECT_EQ(focusEvents, std::vector<TqcCustomGridView*>{b});

  la->SetVisible(true);  // the grid has an active level: it stays
  EXPECT_EQ(grid->ActiveLevel(), lb);
  // With lb hidden, la is the only visible level left, so activity and focus both return to it.
  lb->SetVisible(false);
  EXPECT_EQ(grid->ActiveLevel(), la);
  EXPECT_EQ(grid->FocusedView(), a);

  tabEvents.clear();
  focusEvents.clear();
  la->SetVisible(false);  // the last visible one
  EXPECT_EQ(grid->ActiveLevel(), nullptr);
  EXPECT_EQ(grid->FocusedView(), nullptr);
  // Losing the last visible level is reported through the focus handler alone. The list expected
  // next holds one null entry, which is not the same as an empty list.
  EXPECT_TRUE(tabEvents.empty());
  EXPECT_EQ(focusEvents, std::vector<TqcCustomGridView*>{nullptr});

  // Unlike the earlier case where la was shown again, no level is active now, so showing one
  // activates it and focuses its view.
  lb->SetVisible(true);
  EXPECT_EQ(grid->ActiveLevel(), lb);
  EXPECT_EQ(grid->FocusedView(), b);
}

TEST_F(GridLevels, FocusChangesOnlyWhenItCan) {
  TTestGridView* a = AddView("A");
  TTestGridView* b = AddView("B");
  focusEvents.clear();
  grid->SetFocusedView(a);  // the current one
  EXPECT_TRUE(focusEvents.empty());
  // Hiding a level that is not active leaves the focus alone, so focusEvents is still empty after
  // this line and the refused call below.
  b->Level()->SetVisible(false);
  grid->SetFocusedView(b);  // cannot be focused
  EXPECT_EQ(grid->FocusedView(), a);
  EXPECT_TRUE(focusEvents.empty());
  // null while the active level has a view: the view itself stands in
  grid->SetFocusedView(nullptr);
  EXPECT_EQ(grid->FocusedView(), a);
  EXPECT_TRUE(focusEvents.empty());
  // a detail level ignores Active
  TqcGridLevel* detail = a->Level()->Add();
  // The level was added under a's level and not under the root, so activating it changes neither
  // the grid's active level nor its own Active().
  detail->SetActive(true);
  EXPECT_EQ(grid->ActiveLevel(), a->Level());
  EXPECT_FALSE(detail->Active());
}

TEST_F(GridLevels, FreedFocusedViewHandsTheFocusOn) {
  TTestGridView* a = AddView("A");
  TTestGridView* b = AddView("B");
  b->Level()->SetActive(true);
  EXPECT_EQ(grid->FocusedView(), b);
  focusEvents.clear();
  // The view is deleted directly, without telling its level or the grid first; the grid must drop
  // it from its count and its focus by itself.
  delete b;
  EXPECT_EQ(grid->ViewCount(), 1);
  EXPECT_NE(grid->FocusedView(), b);
  // The loss of b and the choice of what follows it arrive as one event, not as two.
  EXPECT_EQ(focusEvents.size(), 1u);
  (void)a;
}

// Both handlers replace the fixture's recorder, so focusEvents gets no entries from these focus
// changes.
TEST_F(GridLevels, HandlersThatFreeTheViewOrTheGridStayClean) {
  TTestGridView* a = AddView("A");
  TTestGridView* b = AddView("B");
  // the handler frees the view that was focused before
  grid->OnFocusedViewChanged = [&](TqcCustomGrid*, TqcCustomGridView* APrev, TqcCustomGridView*) {
    if (APrev == a) {
      // Clearing a before the delete keeps a nested call for the same view from matching again,
      // and lets the test see that this branch ran.
      a = nullptr;
      delete APrev;
    }
  };
  b->Level()->SetActive(true);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(grid->FocusedView(), b);
  // the handler frees the grid itself
  grid->OnFocusedViewChanged = [&](TqcCustomGrid* G, TqcCustomGridView*, TqcCustomGridView*) {
    // The fixture's pointer is cleared before the delete, so nothing can reach the grid through it
    // during destruction.
    grid = nullptr;
    delete G;
  };
  TTestGridView* c = AddView("C");
  // SetActive has to return normally although its grid was deleted inside the notification.
  // Nothing after this line may use the grid.
  c->Level()->SetActive(true);
  EXPECT_EQ(grid, nullptr);
}

TEST_F(GridLevels, LevelOptionsAndHeights) {
  TTestGridView* a = AddView("A");
  TqcGridLevel* root = grid->RootLevel();
  TqcGridLevel* top = a->Level();
  const TPropInfo* width = GetPropInfo(root->Options(), "DetailFrameWidth");
  struct TCase {
    TqcGridLevel* level;
    int value;
    bool stored;
  };
  // The same property has a different default by level: 0 on the root and 1 on a level below it.
  // Only a value that differs is stored, so 1 is stored for root but not for top, and 0 the other
  // way round.
  for (TCase c : {TCase{root, 0, false}, TCase{root, 1, true}, TCase{top, 1, false}, TCase{top, 0, true}}) {
    c.level->Options()->SetDetailFrameWidth(c.value);
    EXPECT_EQ(IsStoredProp(c.level->Options(), width), c.stored) << c.value;
  }
  top->Options()->SetDetailFrameWidth(-3);
  EXPECT_EQ(top->Options()->DetailFrameWidth(), 0);
  top->SetMaxDetailHeight(-5);
  EXPECT_EQ(top->MaxDetailHeight(), 0);
  struct THeight {
    int max, height, result;
  };
  // A maximum of 0 means no limit, so 300 stays 300. With 120, a height of 300 is cut to 120,
  // while 80 is below the limit and stays.
  for (THeight h : {THeight{0, 300, 300}, THeight{120, 300, 120}, THeight{120, 80, 80}}) {
    top->SetMaxDetailHeight(h.max);
    // AdjustDetailHeight changes its argument in place, so it gets a local copy.
    int height = h.height;
    top->AdjustDetailHeight(height);
    EXPECT_EQ(height, h.result);
  }
}

TEST_F(GridLevels, LinkedViewsAndMovingViews) {
  TTestGridView* master = AddView("Master");
  TqcGridLevel* detailLevel = master->Level()->Add();
  TqcCustomDataRelation* relation = master->DataController()->GetRelations()->Items(0);
  EXPECT_EQ(detailLevel->CreateLinkedView(relation, 0), nullptr);  // no pattern
  auto* pattern = qcCreateGridView<TTestGridView>(form);
  // Placing a view on a detail level makes it a pattern, and its master becomes the view of the
  // parent level.
  detailLevel->SetGridView(pattern);
  EXPECT_TRUE(pattern->IsPattern());
  EXPECT_EQ(pattern->MasterGridView(), master);
  TqcCustomGridView* clone = detailLevel->CreateLinkedView(detailLevel->DataRelation(), 0);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(pattern->CloneCount(), 1);
  EXPECT_EQ(clone->PatternGridView(), pattern);
  EXPECT_TRUE(clone->IsDetail());
  EXPECT_EQ(clone->MasterGridView(), master);
  EXPECT_EQ(dynamic_cast<TTestGridView*>(clone) != nullptr, true);
  // Deleting a clone must also take it off its pattern's list, so the count goes from 1 back to 0.
  delete clone;
  EXPECT_EQ(pattern->CloneCount(), 0);
  detailLevel->SetVisible(false);
  EXPECT_EQ(detailLevel->CreateLinkedView(detailLevel->DataRelation(), 0), nullptr);  // hidden level

  // moving a view to another level clears it from the first
  TqcGridLevel* other = grid->RootLevel()->Add();
  // The new level hangs directly under the root, so the move also ends the view's role as a
  // pattern.
  other->SetGridView(pattern);
  EXPECT_EQ(detailLevel->GridView(), nullptr);
  EXPECT_EQ(pattern->Level(), other);
  EXPECT_FALSE(pattern->IsPattern());
}

// A child is renamed when its name starts with the grid's old name, whatever the case: with G
// changed to H, "gLevel2" becomes "HLevel2" and "G_" becomes "H_". "Other" lacks the prefix and
// stays.
TEST_F(GridLevels, RenamingTheGridRenamesItsChildren) {
  grid->SetName("G");
  TTestGridView* v1 = AddView("One");
  v1->SetName("GView1");
  TTestGridView* v2 = AddView("Two");
  v2->SetName("G_");
  v2->Level()->SetName("gLevel2");
  TTestGridView* v3 = AddView("Three");
  v3->SetName("Other");
  grid->SetName("H");
  EXPECT_EQ(v1->Name(), "HView1");
  EXPECT_EQ(v2->Name(), "H_");
  EXPECT_EQ(v2->Level()->Name(), "HLevel2");
  EXPECT_EQ(v3->Name(), "Other");
  // a clash raises before anything is renamed, the grid's name included
  auto* blocker = new TComponent(form);
  // This is the name HView1 would get if the grid went from H to K.
  blocker->SetName("KView1");
  EXPECT_THROW(grid->SetName("K"), EComponentError);
  EXPECT_EQ(grid->Name(), "H");
  EXPECT_EQ(v1->Name(), "HView1");
}

class GridDragOpening : public GridLevels {
protected:
  void SetUp() override {
    GridLevels::SetUp();
    a = AddView("Alpha");
    b = AddView("Beta");
    c = AddView("Gamma");
    grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);
    ShowForm();
  }
  // Tab indexes follow the order of AddView: 0 is a, 1 is b, 2 is c. The point is the middle of
  // the tab's bounds, so edges of 10 and 50 give 30.
  TPoint TabCentre(int AIndex) {
    auto* tabs = grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
    TRect r = tabs->Tabs(AIndex)->Bounds;
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Calls the controller directly with no source object. The accept result is dropped, so these
  // tests check only the opening of tabs.
  void DragOver(TPoint P, TDragState AState = dsDragMove) {
    bool accept = false;
    grid->Controller()->DragOver(nullptr, P.X, P.Y, AState, accept);
  }
  TTestGridView *a, *b, *c;
};

TEST_F(GridDragOpening, HoverOpensAfterTheWaitAndOnlyThen) {
  ASSERT_NE(grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo(), nullptr);
  DragOver(TabCentre(1));
  AdvanceManualClock(400);
  EXPECT_EQ(grid->ActiveLevel(), a->Level());  // too early
  DragOver(TabCentre(1));  // the same tab again: the wait goes on
  // 400 + 150 = 550 ms have now passed since the first hover. Had the repeated DragOver restarted
  // the wait, only 150 would count and b would not open.
  AdvanceManualClock(150);
  EXPECT_EQ(grid->ActiveLevel(), b->Level());
  EXPECT_EQ(grid->Controller()->DragOpenInfo(), nullptr);

  DragOver(TabCentre(0));
  AdvanceManualClock(400);
  DragOver(TabCentre(2));  // another tab: the wait starts again
  // 800 ms of hovering in total, but only 400 on this tab, which was shown above to be too short.
  AdvanceManualClock(400);
  EXPECT_EQ(grid->ActiveLevel(), b->Level());
  DragOver(TabCentre(2), dsDragLeave);  // leaving cancels
  AdvanceManualClock(1000);
  EXPECT_EQ(grid->ActiveLevel(), b->Level());
  DragOver(TPoint(200, 200));  // over no tab: nothing pending
  EXPECT_EQ(grid->Controller()->DragOpenInfo(), nullptr);
}

TEST_F(GridDragOpening, WaitTimeFloorsAndZeroOpensAtTheFirstTick) {
  grid->SetDragOpeningWaitTime(-10);
  EXPECT_EQ(grid->DragOpeningWaitTime(), 0);
  DragOver(TabCentre(2));
  // Even with no wait the opening is left to the timer, so the clock has to move before the level
  // changes.
  AdvanceManualClock(20);
  EXPECT_EQ(grid->ActiveLevel(), c->Level());
  grid->SetDragOpening(false);
  // The same hover as before, on a tab that is not active; with drag opening off, a full second
  // changes nothing.
  DragOver(TabCentre(0));
  AdvanceManualClock(1000);
  EXPECT_EQ(grid->ActiveLevel(), c->Level());
}

TEST_F(GridDragOpening, ClickOnATabActivatesItsLevel) {
  TPoint p = TabCentre(2);
  grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
  grid->Perform(WM_LBUTTONUP, 0, PointToLParam(p));
  EXPECT_EQ(grid->ActiveLevel(), c->Level());
  EXPECT_EQ(grid->FocusedView(), c);
  // Only the last entry is checked, because the list was not cleared after SetUp added its levels.
  EXPECT_EQ(tabEvents.back(), c->Level());
}

}  // namespace
}  // namespace qcgridtest
