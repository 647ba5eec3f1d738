// The grid as a record source for navigator buttons: questions and actions go
// to the focused view, and its owners are refreshed when the focus moves.
#include <gtest/gtest.h>

#include "grid_test_support.h"

namespace qcgridtest {
namespace {

class TNavView : public TTestGridView, public IqcNavigator {
public:
  explicit TNavView(TComponent* AOwner = nullptr) : TTestGridView(AOwner) {}
  bool Bof = true, Eof = false, Editing = true;
  std::vector<int> actions;
  int bookmarksCleared = 0;
  bool CanDelete() override { return true; }
  bool CanEdit() override { return true; }
  bool CanInsert() override { return false; }
  bool IsBof() override { return Bof; }
  bool IsBookmarkAvailable() override { return true; }
  bool IsEditing() override { return Editing; }
  bool IsEof() override { return Eof; }
  void ClearBookmark() override { ++bookmarksCleared; }
  void DoAction(int AButtonIndex) override { actions.push_back(AButtonIndex); }
  TqcNavigatorControlNotifier* GetNotifier() override { return nullptr; }
  bool IsActionSupported(int) override { return false; }
};

struct TOwnerLog : IqcNavigatorOwner {
  int refreshes = 0;
  TqcCustomNavigatorButtons* GetNavigatorButtons() override { return nullptr; }
  TqcLookAndFeel* GetNavigatorLookAndFeel() override { return nullptr; }
  void RefreshNavigator() override { ++refreshes; }
};

TEST_F(QcGridTest, NavigatorQuestionsGoToTheFocusedView) {
  IqcNavigator* nav = grid;
  // no focused view: every question answers no, actions do nothing
  EXPECT_FALSE(nav->IsBof());
  EXPECT_FALSE(nav->CanDelete());
  nav->DoAction(NBDI_NEXT);
  EXPECT_TRUE(nav->IsActionSupported(NBDI_FILTER));

  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TNavView>(form);
  level->SetGridView(view);
  ASSERT_EQ(grid->FocusedView(), view);
  EXPECT_TRUE(nav->IsBof());
  EXPECT_FALSE(nav->IsEof());
  EXPECT_TRUE(nav->CanDelete());
  EXPECT_FALSE(nav->CanInsert());
  EXPECT_TRUE(nav->IsEditing());
  EXPECT_TRUE(nav->IsBookmarkAvailable());
  nav->DoAction(NBDI_NEXT);
  nav->ClearBookmark();
  EXPECT_EQ(view->actions, std::vector<int>{NBDI_NEXT});
  EXPECT_EQ(view->bookmarksCleared, 1);
  EXPECT_TRUE(nav->IsActionSupported(NBDI_FILTER));  // always, whatever the view says
  EXPECT_EQ(nav->GetNotifier(), grid->NavigatorNotifier());

  // a view without the interface answers no
  TTestGridView* plain = AddView("Plain");
  TOwnerLog owner;
  grid->NavigatorNotifier()->AddNavigator(&owner);
  grid->NavigatorNotifier()->AddNavigator(&owner);
  plain->Level()->SetActive(true);
  EXPECT_EQ(owner.refreshes, 1);
  EXPECT_FALSE(nav->IsBof());
  grid->NavigatorNotifier()->RemoveNavigator(&owner);
  EXPECT_EQ(grid->NavigatorNotifier()->NavigatorCount(), 0);
}

}  // namespace
}  // namespace qcgridtest
