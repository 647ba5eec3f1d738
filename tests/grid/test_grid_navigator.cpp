// The grid as a record source for navigator buttons: questions and actions go
// to the focused view, and its owners are refreshed when the focus moves. The
// buttons themselves: enabling, hints, layout, clicks, repeat and hint timers,
// and their pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/qcGraphics.h"
#include "grid/qcNavigator.h"
#include "grid_test_support.h"
#include "platform/rtl/TypInfo.h"

namespace qcgridtest {
namespace {

// The tests here cover two sides of the navigator. First, this view logs the calls it gets, which
// shows that the grid passes navigator questions and actions to its focused view and refreshes
// registered owners when the focus moves. Then TNavHost acts as control, owner and record source
// at once: tests set its flags, refresh it and send mouse calls straight to its ViewInfo, while
// the buttons read the flags and report actions back. Repeat and hint timers run on the manual
// clock, so their delays can be checked to the millisecond.
class TNavView : public TTestGridView, public IqcNavigator {
public:
  explicit TNavView(TComponent* AOwner = nullptr) : TTestGridView(AOwner) {}
  // Bof and Eof start out different, as do the fixed answers of CanDelete and CanInsert, so a
  // question passed to the wrong method shows up.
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
  // Null here, while the grid must still return its own notifier: this call is not passed on to
  // the view.
  TqcNavigatorControlNotifier* GetNotifier() override { return nullptr; }
  bool IsActionSupported(int) override { return false; }
};

// Counts refreshes. It has no buttons or look of its own, so both getters return null.
struct TOwnerLog : IqcNavigatorOwner {
  int refreshes = 0;
  TqcCustomNavigatorButtons* GetNavigatorButtons() override { return nullptr; }
  TqcLookAndFeel* GetNavigatorLookAndFeel() override { return nullptr; }
  void RefreshNavigator() override { ++refreshes; }
};

TEST_F(QcGridTest, NavigatorQuestionsGoToTheFocusedView) {
  // The grid itself implements the interface, so the pointer stays valid while the focused view
  // behind it changes.
  IqcNavigator* nav = grid;
  // no focused view: every question answers no, actions do nothing
  EXPECT_FALSE(nav->IsBof());
  EXPECT_FALSE(nav->CanDelete());
  nav->DoAction(NBDI_NEXT);
  EXPECT_TRUE(nav->IsActionSupported(NBDI_FILTER));

  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TNavView>(form);
  level->SetGridView(view);
  // This must hold before going on, since the checks below read the log of this very view.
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
  // Adding the same owner twice is deliberate: one focus change still gives one refresh, and one
  // removal leaves the notifier empty.
  grid->NavigatorNotifier()->AddNavigator(&owner);
  plain->Level()->SetActive(true);
  EXPECT_EQ(owner.refreshes, 1);
  // The view focused before answered yes to this, so the no shows that the question no longer
  // reaches it.
  EXPECT_FALSE(nav->IsBof());
  // The owner is a local variable and the grid outlives it, so it must be removed before the test
  // ends.
  grid->NavigatorNotifier()->RemoveNavigator(&owner);
  EXPECT_EQ(grid->NavigatorNotifier()->NavigatorCount(), 0);
}

}  // namespace
}  // namespace qcgridtest

namespace qcgridtest {
namespace {

// A record source with its buttons on a small control of its own.
class TNavHost : public TCustomControl, public IqcNavigatorOwner, public IqcNavigator {
public:
  // Members are built in the order they are declared. The flags already have their defaults when
  // Buttons and ViewInfo receive the host, but LookAndFeel is built after both, so their
  // constructors must not use it.
  explicit TNavHost(TComponent* AOwner) : TCustomControl(AOwner), Buttons(this), ViewInfo(this) {}
  bool Bof = false, Eof = false, Editing = false, Insertable = true, Deletable = true, Editable = true;
  bool Bookmark = false, Active = true, ShowHints = false;
  std::vector<int> actions;
  int refreshes = 0, bookmarksCleared = 0;
  TqcNavigatorControlButtons Buttons;
  TqcNavigatorViewInfo ViewInfo;
  TqcLookAndFeel LookAndFeel{nullptr};

  TqcCustomNavigatorButtons* GetNavigatorButtons() override { return &Buttons; }
  TqcLookAndFeel* GetNavigatorLookAndFeel() override { return &LookAndFeel; }
  // The host lays out its buttons only here. Changes made through the buttons arrive by
  // themselves, but a test that sets a flag or the bounds directly has to call this before it
  // relies on the layout or on button states.
  void RefreshNavigator() override {
    ++refreshes;
    ViewInfo.Calculate(ClientRect());
    Invalidate();
  }
  bool GetNavigatorActive() override { return Active; }
  bool GetNavigatorShowHint() override { return ShowHints; }
  TWinControl* GetNavigatorControl() override { return this; }

  bool CanDelete() override { return Deletable; }
  bool CanEdit() override { return Editable; }
  bool CanInsert() override { return Insertable; }
  bool IsBof() override { return Bof; }
  bool IsBookmarkAvailable() override { return Bookmark; }
  bool IsEditing() override { return Editing; }
  bool IsEof() override { return Eof; }
  void ClearBookmark() override { ++bookmarksCleared; }
  void DoAction(int AButtonIndex) override { actions.push_back(AButtonIndex); }
  TqcNavigatorControlNotifier* GetNotifier() override { return nullptr; }
  bool IsActionSupported(int) override {
    ADD_FAILURE() << "the buttons do not ask";
    return false;
  }

protected:
  void Paint() override {
    TqcCanvas c(&Canvas());
    // The background is filled first, so that gaps between or beside the buttons show the face
    // colour.
    c.FillRect(ClientRect(), clBtnFace);
    ViewInfo.Paint(c, ClientRect());
  }
};

// The enabled buttons as a string of 15 flags ('1' enabled).
String EnabledFlags(TqcNavigatorControlButtons& AButtons) {
  String s;
  for (int i = 0; i < qcNavigatorButtonCount; ++i) s += AButtons.IsButtonShownEnabled(i) ? '1' : '0';
  return s;
}

class NavigatorButtons : public QcGridTest {
protected:
  // Lays the buttons out at once, so tests can find and press them without showing the form. The
  // form owns the host, so no test frees it.
  TNavHost* MakeHost(int X, int Y, int W = 300, int H = 24) {
    auto* h = new TNavHost(form);
    h->SetParent(form);
    h->SetBounds(X, Y, W, H);
    h->RefreshNavigator();
    return h;
  }
  // The centre of the layout entry of a button index.
  static TPoint Centre(TNavHost* h, int AButton) {
    for (int i = 0; i < h->ViewInfo.ButtonCount(); ++i)
      if (h->ViewInfo.Buttons(i).Button->Index() == AButton) {
        const TRect& r = h->ViewInfo.Buttons(i).Bounds;
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
      }
    ADD_FAILURE() << "no layout entry for button " << AButton;
    return TPoint{-1, -1};
  }
};

TEST_F(NavigatorButtons, EnablingTable) {
  TNavHost* h = MakeHost(0, 0);
  struct Case {
    const char* Name;
    bool Bof, Eof, Editing, Insertable, Deletable, Editable, Bookmark, Active;
    const char* Flags;  // First .. Filter
  };
  // The rows differ by rule: being at the first or last record switches off the three buttons
  // leading that way, editing turns Edit off and Post and Cancel on, and a read-only source loses
  // Insert, Delete and Edit. The last row has a bookmark and full rights, yet an inactive owner
  // disables everything.
  const Case cases[] = {
      //                                                                    FPPNNLIDEPCRSGF
      {"at the first record", true, false, false, true, true, true, false, true, "000111111001101"},
      {"at the last record", false, true, false, true, true, true, false, true, "111000111001101"},
      {"editing", false, false, true, true, true, true, true, true, "111111110111111"},
      {"read-only source", false, false, false, false, false, false, false, true, "111111000001101"},
      {"inactive owner", false, false, false, true, true, true, true, false, "000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // No refresh follows, because IsButtonShownEnabled works from the source's current answers and
    // not from the layout.
    h->Bof = c.Bof, h->Eof = c.Eof, h->Editing = c.Editing, h->Insertable = c.Insertable;
    h->Deletable = c.Deletable, h->Editable = c.Editable, h->Bookmark = c.Bookmark, h->Active = c.Active;
    EXPECT_EQ(EnabledFlags(h->Buttons), c.Flags);
  }
  // A button's own flag switches it off whatever the rule says.
  h->Active = true, h->Bof = false;
  h->Buttons.Buttons(NBDI_FIRST)->SetEnabled(false);
  EXPECT_FALSE(h->Buttons.IsButtonShownEnabled(NBDI_FIRST));
  // Without a navigator every button is disabled.
  TqcNavigatorControlButtons lone(nullptr);
  EXPECT_EQ(EnabledFlags(lone), "000000000000000");
}

TEST_F(NavigatorButtons, HintsAndButtonSettings) {
  TNavHost* h = MakeHost(0, 0);
  TqcNavigatorButton* next = h->Buttons.Buttons(NBDI_NEXT);
  EXPECT_EQ(next->Hint(), "Next record");
  EXPECT_EQ(h->Buttons.Buttons(NBDI_GOTOBOOKMARK)->Hint(), "Goto Bookmark");
  next->SetHint("Onward");
  EXPECT_EQ(next->Hint(), "Onward");
  next->SetHint("");
  EXPECT_EQ(next->Hint(), "Next record");
  EXPECT_FALSE(next->IsHintStored());
  // Changes refresh the owner; ImageIndex only while the button is visible.
  int before = h->refreshes;
  next->SetEnabled(false);
  next->SetVisible(false);
  EXPECT_EQ(h->refreshes, before + 2);
  next->SetImageIndex(3);
  EXPECT_EQ(h->refreshes, before + 2);
  TqcNavigatorControlButtons copy(nullptr);
  // Assign carries the settings over, hidden state and image index included, even to a set that
  // has no navigator.
  copy.Assign(&h->Buttons);
  EXPECT_FALSE(copy.Buttons(NBDI_NEXT)->Visible());
  EXPECT_EQ(copy.Buttons(NBDI_NEXT)->ImageIndex(), 3);
  // Published as the Part names them.
  EXPECT_NE(GetPropInfo(&h->Buttons, "GotoBookmark"), nullptr);
  EXPECT_NE(GetPropInfo(&h->Buttons, "ConfirmDelete"), nullptr);
}

TEST_F(NavigatorButtons, LayoutSharesTheSurplusAndSkipsHiddenButtons) {
  TNavHost* h = MakeHost(0, 0, 600, 10);
  ASSERT_EQ(h->ViewInfo.ButtonCount(), 15);
  TSize need = h->ViewInfo.GetMinSize();
  int w = need.cx / 15;
  // The surplus is shared in whole pixels and the remainder is dropped. If the minimum were 330,
  // each button would be 22 wide and get (600 - 330) / 15 = 18 more, so button 14 would start at
  // 14 * 40 = 560.
  int surplus = (600 - need.cx) / 15;
  EXPECT_EQ(h->ViewInfo.Buttons(0).Bounds, TRect(0, 0, w + surplus, need.cy));  // taller than the area
  EXPECT_EQ(h->ViewInfo.Buttons(14).Bounds.Left, 14 * (w + surplus));
  // Hiding a button refreshes the host, so the new count can be read without an explicit call.
  for (int i : {NBDI_PRIORPAGE, NBDI_NEXTPAGE, NBDI_SAVEBOOKMARK}) h->Buttons.Buttons(i)->SetVisible(false);
  ASSERT_EQ(h->ViewInfo.ButtonCount(), 12);
  surplus = (600 - 12 * w) / 12;
  // Position 1 belonged to PriorPage, which is hidden now, so Prior moves up into it.
  EXPECT_EQ(h->ViewInfo.Buttons(1).Button->Index(), NBDI_PRIOR);
  EXPECT_EQ(h->ViewInfo.Buttons(1).Bounds.Left, w + surplus);
  EXPECT_EQ(h->ViewInfo.Buttons(11).Bounds.Right, 12 * (w + surplus));
  // A narrow area: no surplus, no shrinking.
  h->SetBounds(0, 0, 50, 30);
  h->RefreshNavigator();
  // The buttons keep their minimum width and run past the right edge if the area is too small.
  // Height differs: it grows with the area, here to 30, and only falls back to the minimum when
  // the area is lower, as in the first layout.
  EXPECT_EQ(h->ViewInfo.Buttons(11).Bounds.Right, 12 * w);
  EXPECT_EQ(h->ViewInfo.Buttons(0).Bounds.Height(), 30);
  // No visible button: nothing is laid out.
  for (int i = 0; i < qcNavigatorButtonCount; ++i) h->Buttons.Buttons(i)->SetVisible(false);
  EXPECT_EQ(h->ViewInfo.ButtonCount(), 0);
  EXPECT_EQ(h->ViewInfo.GetMinSize(), (TSize{0, 0}));
}

TEST_F(NavigatorButtons, ClicksRunTheActionOrTheOwnHandler) {
  TNavHost* h = MakeHost(0, 0);
  TPoint p = Centre(h, NBDI_INSERT);
  h->ViewInfo.MouseDown(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(h->ViewInfo.ButtonState(h->ViewInfo.PressedIndex()), nbsPressed);
  h->ViewInfo.MouseUp(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(h->actions, std::vector<int>{NBDI_INSERT});
  // Released elsewhere: no click.
  h->ViewInfo.MouseDown(mbLeft, 0, p.X, p.Y);
  // The pointer leaves before the release, so the press ends without a click and the action log
  // keeps its single entry.
  h->ViewInfo.MouseMove(0, -1, -1);
  h->ViewInfo.MouseUp(mbLeft, 0, -1, -1);
  EXPECT_EQ(h->actions.size(), 1u);
  // The own handler may take the click.
  std::vector<int> handled;
  h->Buttons.OnButtonClick = [&](TObject*, int i, bool& done) {
    handled.push_back(i);
    // Setting done stops the click at the handler. Delete is therefore handled but never reaches
    // DoAction, while Edit goes on to it.
    done = i == NBDI_DELETE;
  };
  h->Buttons.ClickButton(NBDI_DELETE);
  h->Buttons.ClickButton(NBDI_EDIT);
  EXPECT_EQ(handled, (std::vector<int>{NBDI_DELETE, NBDI_EDIT}));
  EXPECT_EQ(h->actions, (std::vector<int>{NBDI_INSERT, NBDI_EDIT}));
  // A disabled button takes no press.
  h->Bof = true;
  // Bof was set directly, so the host has to be refreshed before the First button counts as
  // disabled in the layout.
  h->RefreshNavigator();
  p = Centre(h, NBDI_FIRST);
  h->ViewInfo.MouseDown(mbLeft, 0, p.X, p.Y);
  EXPECT_EQ(h->ViewInfo.PressedIndex(), -1);
  // Releasing the bookmark clears it only when one is there.
  h->Buttons.ReleaseBookmark();
  h->Bookmark = true;
  h->Buttons.ReleaseBookmark();
  EXPECT_EQ(h->bookmarksCleared, 1);
}

TEST_F(NavigatorButtons, PriorAndNextRepeatWhileHeld) {
  TNavHost* h = MakeHost(0, 0);
  ShowForm();
  struct Case {
    int Button;
    size_t Repeats;  // after 400 + 100 + 100 ms
  };
  // The first repeat comes at 400 ms and the following ones every 100 ms, which makes 1 + 2 = 3
  // after 600 ms. Insert is held for just as long and never repeats.
  for (Case c : {Case{NBDI_NEXT, 3}, Case{NBDI_PRIOR, 3}, Case{NBDI_INSERT, 0}}) {
    SCOPED_TRACE(c.Button);
    h->actions.clear();
    TPoint p = Centre(h, c.Button);
    h->ViewInfo.MouseMove(0, p.X, p.Y);
    h->ViewInfo.MouseDown(mbLeft, 0, p.X, p.Y);
    AdvanceManualClock(399);
    EXPECT_TRUE(h->actions.empty());
    AdvanceManualClock(1);
    EXPECT_EQ(h->actions.size(), c.Repeats ? 1u : 0u);
    // This holds for Insert as well: the timer runs for any of these buttons, and the decision to
    // repeat is made at each tick.
    EXPECT_EQ(h->ViewInfo.RepeatTimer()->Interval(), 100u);
    AdvanceManualClock(200);
    EXPECT_EQ(h->actions.size(), c.Repeats);
    // Off the button the timer runs on but repeats nothing.
    h->ViewInfo.MouseMove(0, -1, -1);
    AdvanceManualClock(300);
    EXPECT_EQ(h->actions.size(), c.Repeats);
    // Released off the button, so no click is added; the release is what finally stops the timer.
    h->ViewInfo.MouseUp(mbLeft, 0, -1, -1);
    EXPECT_FALSE(h->ViewInfo.RepeatTimer()->Enabled());
  }
}

TEST_F(NavigatorButtons, HintShowsAfterAPauseAndAPressStopsIt) {
  TNavHost* h = MakeHost(0, 0);
  // Has to be set before the pointer moves, since it is the move that starts the hint timer.
  h->ShowHints = true;
  ShowForm();
  TPoint p = Centre(h, NBDI_LAST);
  h->ViewInfo.MouseMove(0, p.X, p.Y);
  EXPECT_TRUE(h->ViewInfo.HintTimer()->Enabled());
  h->ViewInfo.MouseDown(mbLeft, 0, p.X, p.Y);
  EXPECT_FALSE(h->ViewInfo.HintTimer()->Enabled());
  h->ViewInfo.MouseUp(mbLeft, 0, p.X, p.Y);
  // The press stopped the timer and the release does not bring the hint back, so a further move,
  // here by one pixel, starts the pause again.
  h->ViewInfo.MouseMove(0, p.X + 1, p.Y);
  AdvanceManualClock(500);
  ASSERT_NE(h->ViewInfo.HintWindow(), nullptr);
  EXPECT_TRUE(h->ViewInfo.HintWindow()->HandleAllocated());
  EXPECT_EQ(h->ViewInfo.HintWindow()->Caption(), "Last record");
  h->ViewInfo.MouseLeave();
  // Leaving closes the hint by dropping its window handle, while the hint object itself stays and
  // can still be asked.
  EXPECT_FALSE(h->ViewInfo.HintWindow()->HandleAllocated());
}

TEST_F(NavigatorButtons, PicturesInEveryLookAndState) {
  // Per look: Next hot, Insert pressed, the owner disabled; the first three are
  // disabled throughout (at the first record), Post and Cancel too (not editing).
  form->SetBounds(100, 100, 330, 4 * 3 * 30 + 10);
  ShowForm();
  int y = 4;
  for (int look = 0; look < 4; ++look)
    for (int state = 0; state < 3; ++state) {
      TNavHost* h = MakeHost(4, y, 320, 24);
      y += 30;
      // Looks 0 to 2 are taken as kinds by their number; the fourth is the native style, which has
      // a setter of its own.
      if (look == 3)
        h->LookAndFeel.SetNativeStyle(true);
      else
        h->LookAndFeel.SetKind(TqcLookAndFeelKind(look));
      h->Bof = true;
      h->Active = state != 2;
      h->RefreshNavigator();
      TPoint hot = Centre(h, NBDI_NEXT), pressed = Centre(h, NBDI_INSERT);
      if (state == 0) h->ViewInfo.MouseMove(0, hot.X, hot.Y);
      if (state == 1) h->ViewInfo.MouseDown(mbLeft, 0, pressed.X, pressed.Y);
      // The Next button is checked in each state: hot under the pointer, normal while Insert is
      // the one pressed, and disabled with an inactive owner.
      EXPECT_EQ(h->ViewInfo.ButtonState(h->ViewInfo.ButtonAt(hot.X, hot.Y)),
                state == 0 ? nbsHot : state == 1 ? nbsNormal : nbsDisabled);
    }
  Pump();
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  // The picture is written only when the variable is set and is compared with nothing; the checks
  // in the loop are what can fail this test.
  if (dir) form->SaveToPng(String(dir) + "/navigator_looks.png");
}

}  // namespace
}  // namespace qcgridtest
