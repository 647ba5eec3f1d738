// The table controller typed at and clicked through the window system's
// input: the key table with focus, selection and anchor after each key,
// cells moved by Enter and Tab, inserting and cancelling, deleting with the
// confirmation answered through the message-box hook, the mouse's deferred
// selection, incremental search, and the top record's limits.
#include <gtest/gtest.h>

#include "test_grid_table_controller_support.h"

namespace qcgridtabletest {
namespace {

// Expected rows given in pages of the view: kPage + k is the page size plus k,
// kTwoPages + k twice the page size plus k.
constexpr int kPage = 1000;
// Offsets may be negative, so kTwoPages - 1 is the last record of the second page. Resolve turns
// these markers into real indexes once the view's page size is known.
constexpr int kTwoPages = 2000;
// Decodes a marker by the range it falls in, so an offset has to stay within -500 to 499 and
// literal row numbers below 500. With a page of 8, 999 gives 7, 1999 gives 15 and 5 stays 5. The
// larger range is tested first, because 1999 would also pass the second test and come out as 1007.
int Resolve(int AValue, int APage) {
  if (AValue >= kTwoPages - 500) return AValue - kTwoPages + 2 * APage;
  if (AValue >= kPage - 500) return AValue - kPage + APage;
  return AValue;
}

// One key press with the state before it and the state expected after it. Rows, anchors and the
// top record are all in Resolve's encoding. An empty Selected does not mean that nothing is
// selected: the loop reads it as every record from 0 through Focused, which lets the Shift+Page
// Down case avoid listing a page of unknown length.
struct TKeyCase {
  const char* Name;
  Word Key;
  std::vector<Word> Modifiers;
  int Start;
  std::vector<int> StartSelection;
  int StartAnchor;
  int Focused;
  std::vector<int> Selected;  // {-1}: every record
  int Anchor;
  int Top;
};

// One view serves all the cases, so each pass rebuilds focus, selection and anchor before its key.
// The 40 records have to cover two full pages, since the second case expects the focus on record 2
// * page - 1 and the top on record page.
TEST_F(QcGridTableControllerTest, KeysMoveFocusSelectionAndAnchor) {
  MakeView(40);
  view->OptionsSelection()->SetMultiSelect(true);
  // The page size comes from the laid-out view and not from a constant, so the expected rows
  // follow whatever row height and window size the view gets.
  int page = view->TableViewInfo()->VisibleRecordCount();
  ASSERT_GT(page, 2);
  const TKeyCase cases[] = {
      {"Page Down within the page", VK_NEXT, {}, 0, {0}, 0, kPage - 1, {kPage - 1}, kPage - 1, 0},
      {"Page Down on the last shown record scrolls",
       VK_NEXT,
       {},
       kPage - 1,
       {kPage - 1},
       kPage - 1,
       kTwoPages - 1,
       {kTwoPages - 1},
       kTwoPages - 1,
       kPage},
      {"Page Up within the page", VK_PRIOR, {}, 5, {5}, 5, 0, {0}, 0, 0},
      {"Shift+Page Down selects from the anchor", VK_NEXT, {VK_SHIFT}, 0, {0}, 0, kPage - 1, {}, 0, 0},
      {"Shift+Down adds the next record", VK_DOWN, {VK_SHIFT}, 2, {2}, 2, 3, {2, 3}, 2, 0},
      {"Ctrl+Down moves only the focus", VK_DOWN, {VK_CONTROL}, 2, {2}, 2, 3, {2}, 3, 0},
      {"Ctrl+Space toggles the focused record", VK_SPACE, {VK_CONTROL}, 3, {2}, 2, 3, {2, 3}, 2, 0},
      {"Ctrl+Space unselects a selected record", VK_SPACE, {VK_CONTROL}, 3, {2, 3}, 2, 3, {2}, 2, 0},
      {"Down alone selects the focused record only", VK_DOWN, {}, 2, {0, 1, 2}, 0, 3, {3}, 3, 0},
      {"Ctrl+A selects every record", 'A', {VK_CONTROL}, 3, {3}, 3, 3, {-1}, 3, 0},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The top goes back to 0 first because an earlier case leaves the view scrolled by a page.
    // FocusRecord gets false so that it selects nothing itself; the selection is then cleared and
    // filled from the case.
    Controller()->SetTopRecordIndex(0);
    Controller()->FocusRecord(Resolve(c.Start, page), false);
    Data()->ClearSelection();
    for (int row : c.StartSelection) Data()->ChangeRowSelection(Resolve(row, page), true);
    // The anchor is set apart from the focus because some cases need them to differ: "Down alone"
    // starts with the focus on 2 and the anchor on 0, and expects both on 3.
    Data()->SetSelectionAnchor(Resolve(c.StartAnchor, page));
    Pump();
    Key(c.Key, c.Modifiers);
    int focused = Resolve(c.Focused, page);
    EXPECT_EQ(Focused(), focused);
    std::vector<int> expected;
    // The {-1} marker has to be caught before the general branch, where Resolve would hand -1 back
    // unchanged as a row number.
    if (c.Selected == std::vector<int>{-1}) {
      for (int i = 0; i < 40; ++i) expected.push_back(i);
    } else if (c.Selected.empty()) {
      for (int i = 0; i <= focused; ++i) expected.push_back(i);
    } else {
      for (int row : c.Selected) expected.push_back(Resolve(row, page));
    }
    // Vectors compare element by element, so the expected rows are built in ascending order.
    EXPECT_EQ(Selection(), expected);
    EXPECT_EQ(Anchor(), Resolve(c.Anchor, page));
    EXPECT_EQ(Controller()->TopRecordIndex(), Resolve(c.Top, page));
  }
}

// With incremental search on, a space could be taken as search text. FocusRecord(1, true) selects
// record 1, so the toggle by Ctrl+Space leaves an empty selection, which shows that the key
// reached the selection and not the search or an editor.
TEST_F(QcGridTableControllerTest, CtrlSpaceIsNotSearchedFor) {
  MakeView(5);
  view->OptionsSelection()->SetMultiSelect(true);
  view->OptionsBehavior()->SetIncSearch(true);
  Controller()->FocusRecord(1, true);
  Key(VK_SPACE, {VK_CONTROL});
  EXPECT_FALSE(Controller()->IsIncSearching());
  EXPECT_EQ(Controller()->IncSearchingText(), "");
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(Selection(), std::vector<int>{});
}

// The steps form one walk, each starting where the one before it ended: from record 1, item 0 to
// items 1 and 2, over the end to record 2, item 0, and back again with Shift. A step added or
// removed in the middle changes what all later ones must expect.
TEST_F(QcGridTableControllerTest, EnterAndTabMoveBetweenCells) {
  MakeView(5, 3);
  view->OptionsBehavior()->SetFocusCellOnTab(true);
  view->OptionsBehavior()->SetFocusCellOnCycle(true);
  view->OptionsData()->SetEditing(false);  // Enter starts no editing in a read-only view
  view->OptionsBehavior()->SetGoToNextCellOnEnter(true);
  Controller()->FocusRecord(1, false);
  Controller()->SetFocusedItem(view->Items(0));
  struct TStep {
    Word Key;
    std::vector<Word> Modifiers;
    int Record, Item;
  } steps[] = {
      {VK_TAB, {}, 1, 1},         {VK_RETURN, {}, 1, 2},         {VK_TAB, {}, 2, 0},
      {VK_TAB, {VK_SHIFT}, 1, 2}, {VK_RETURN, {VK_SHIFT}, 1, 1}, {VK_TAB, {VK_SHIFT}, 1, 0},
  };
  for (const TStep& s : steps) {
    Key(s.Key, s.Modifiers);
    EXPECT_EQ(Focused(), s.Record);
    EXPECT_EQ(Controller()->FocusedItemIndex(), s.Item);
  }
  // without cycling the focus stays in the record
  view->OptionsBehavior()->SetFocusCellOnCycle(false);
  // The walk ended on record 1, item 0, the first cell of its record. With cycling on, this key
  // would go to the last cell of record 0.
  Key(VK_TAB, {VK_SHIFT});
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Controller()->FocusedItemIndex(), 0);
}

TEST_F(QcGridTableControllerTest, InsertAndEscape) {
  MakeView(5);
  Controller()->FocusRecord(2, false);
  Key(VK_INSERT);
  EXPECT_TRUE(Data()->Provider()->IsInserting());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Data()->Provider()->IsEditing());
  EXPECT_EQ(Data()->GetRecordCount(), 5);
  // inserting switched off: the key does nothing
  view->OptionsData()->SetInserting(false);
  Key(VK_INSERT);
  EXPECT_FALSE(Data()->Provider()->IsEditing());
  // Escape cancels the record's editing
  Data()->Edit();
  // Asserted first, since the check after Escape would pass without proving anything if editing
  // had never begun.
  ASSERT_TRUE(Data()->Provider()->IsEditing());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Data()->Provider()->IsEditing());
}

TEST_F(QcGridTableControllerTest, LeavingTheViewCancelsAnUntouchedNewRecord) {
  MakeView(5);
  // MakeView puts the new view into the fixture's view member, so the first one is kept in its own
  // pointer and addressed through it from here on.
  TTableView* first = view;
  Controller()->FocusRecord(2, false);
  Key(VK_INSERT);
  ASSERT_TRUE(Data()->Provider()->IsInserting());
  MakeView(3);  // a second view takes the focus
  EXPECT_FALSE(first->DataController()->Provider()->IsEditing());
  EXPECT_EQ(first->DataController()->GetRecordCount(), 5);
  // with CancelOnExit off the new record stays
  first->OptionsData()->SetCancelOnExit(false);
  first->SetFocused(true);
  first->TableController()->FocusRecord(1, false);
  // The new record is left untouched here as well, so the CancelOnExit setting is the only thing
  // that differs from the first half of the test.
  first->TableController()->InsertRecord();
  view->SetFocused(true);
  EXPECT_TRUE(first->DataController()->Provider()->IsInserting());
}

// The second argument of FocusRecord decides about the selection. With true, the record replaces
// what was selected, here row 7, and becomes the anchor; with false, only the focus moves. A
// failed call has to leave both focus and selection as they were, and 30 is the first index past
// the last record.
TEST_F(QcGridTableControllerTest, FocusRecordWithSelectionAndTheScrollBar) {
  MakeView(30);
  view->OptionsSelection()->SetMultiSelect(true);
  Data()->ChangeRowSelection(7, true);
  EXPECT_TRUE(Controller()->FocusRecord(4, true));
  EXPECT_EQ(Selection(), (std::vector<int>{4}));
  EXPECT_EQ(Anchor(), 4);
  EXPECT_TRUE(Controller()->FocusRecord(6, false));
  EXPECT_EQ(Selection(), (std::vector<int>{4}));
  EXPECT_ANY_THROW(Controller()->FocusRecord(30, true));  // no such record: a clear error
  EXPECT_EQ(Focused(), 6);
  EXPECT_EQ(Selection(), (std::vector<int>{4}));
  // the scroll bar counts records and moves the top record
  EXPECT_EQ(Controller()->GetScrollBarRecordCount(), 30);
  Controller()->SetScrollBarPos(5);
  EXPECT_EQ(Controller()->TopRecordIndex(), 5);
  EXPECT_EQ(Controller()->GetScrollBarPos(), 5);
  Controller()->SetScrollBarPos(-3);
  EXPECT_EQ(Controller()->GetScrollBarPos(), 0);
}

// ---------------------------------------------------------------- deleting

struct TDeleteCase {
  const char* Name;
  std::vector<int> Selected;  // rows selected before (multi-selection on)
  int Answer;
  // The wording depends on the selection and not on a count: when the only selected record is not
  // the focused one, the question still speaks of all selected records.
  String Question;
  std::vector<String> Left;  // the first item's texts after
};

// The selection, not the focus, decides what goes. The focus is on record 1 in every case, yet
// with only row 3 selected it is r3c0 that disappears and r1c0 that stays.
TEST_F(QcGridTableControllerTest, DeleteAsksAndDeletesWhatItNamed) {
  const TDeleteCase cases[] = {
      {"the focused record, confirmed", {1}, IDOK, "Delete record?", {"r0c0", "r2c0", "r3c0"}},
      {"the focused record, cancelled", {1}, IDCANCEL, "Delete record?", {"r0c0", "r1c0", "r2c0", "r3c0"}},
      {"two selected records", {0, 3}, IDOK, "Delete all selected records?", {"r1c0", "r2c0"}},
      {"one selected record that is not the focused one",
       {3},
       IDOK,
       "Delete all selected records?",
       {"r0c0", "r1c0", "r2c0"}},
  };
  for (const TDeleteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh view with four records, because a confirmed deletion changes the data
    // the next case would start from.
    MakeView(4);
    view->OptionsSelection()->SetMultiSelect(true);
    Controller()->FocusRecord(1, false);
    Data()->ClearSelection();
    for (int row : c.Selected) Data()->ChangeRowSelection(row, true);
    std::vector<TMessageBoxInfo> asked;
    // The hook stands in for the modal box: it records what would have been shown and returns the
    // case's button as the answer, so the test does not wait for a user.
    SetMessageDialogHook([&](TMessageBoxInfo& ABox) {
      asked.push_back(ABox);
      return c.Answer;
    });
    Key(VK_DELETE);
    // Exactly one question is expected, and the assertion also guards the asked[0] accesses below
    // against an empty vector.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Caption, "Confirm");
    EXPECT_EQ(asked[0].Text, c.Question);
    EXPECT_EQ(asked[0].Flags, UINT(MB_OKCANCEL | MB_ICONQUESTION));
    std::vector<String> left;
    for (int r = 0; r < Data()->GetRowCount(); ++r)
      left.push_back(VarToStr(Data()->GetRowValue(Data()->GetRowInfo(r), 0)));
    EXPECT_EQ(left, c.Left);
    // The hook refers to asked and c, which both end with this pass, so it is removed before they
    // go.
    SetMessageDialogHook(nullptr);
    DropView();
  }
}

TEST_F(QcGridTableControllerTest, DeleteWithoutConfirmationOrPermission) {
  MakeView(3);
  int asked = 0;
  // The hook would agree to any question, so a box shown by mistake would not stop the deletion;
  // the final check that asked is still 0 is what reveals it. That single check covers both the
  // forbidden and the unconfirmed key.
  SetMessageDialogHook([&](TMessageBoxInfo&) { return ++asked, IDOK; });
  Controller()->FocusRecord(0, false);
  view->OptionsData()->SetDeleting(false);
  Key(VK_DELETE);
  EXPECT_EQ(Data()->GetRecordCount(), 3);
  view->OptionsData()->SetDeleting(true);
  view->OptionsData()->SetDeletingConfirmation(false);
  Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(Data()->GetRecordCount(), 2);
  EXPECT_EQ(asked, 0);
}

// ---------------------------------------------------------------- the mouse

TEST_F(QcGridTableControllerTest, ClickOnASelectedRecordWaitsForTheRelease) {
  MakeView(6);
  view->OptionsSelection()->SetMultiSelect(true);
  Controller()->FocusRecord(1, false);
  for (int row : {1, 2, 3}) Data()->ChangeRowSelection(row, true);
  // The press moves focus and anchor to record 2 at once, but narrowing the selection to it waits
  // for the release.
  Press(CellPoint(2, 0));
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2, 3}));  // kept while pressed: a drag may take all three
  EXPECT_TRUE(Controller()->SelectionDeferred());
  EXPECT_EQ(Anchor(), 2);
  Release();
  EXPECT_EQ(Selection(), (std::vector<int>{2}));
  EXPECT_FALSE(Controller()->SelectionDeferred());
}

// Each case clicks record 4. Ctrl waits for the release to toggle it, while Shift selects at the
// press. With the anchor on 1, Shift gives 1 to 4 and drops the 5 selected before; with the anchor
// on 2, Shift+Ctrl gives 2 to 4 and keeps the 5.
TEST_F(QcGridTableControllerTest, MouseSelectionRules) {
  struct TCase {
    const char* Name;
    std::vector<Word> Modifiers;
    std::vector<int> Before;
    int Anchor;
    std::vector<int> Pressed, Released;  // selection while pressed and after the release
    int AnchorAfter;
  } cases[] = {
      {"Ctrl toggles at the release", {VK_CONTROL}, {1}, 1, {1}, {1, 4}, 4},
      {"Ctrl on a selected record unselects it", {VK_CONTROL}, {1, 4}, 1, {1, 4}, {1}, 4},
      {"Shift selects from the anchor", {VK_SHIFT}, {5}, 1, {1, 2, 3, 4}, {1, 2, 3, 4}, 1},
      {"Shift+Ctrl adds the range", {VK_SHIFT, VK_CONTROL}, {5}, 2, {2, 3, 4, 5}, {2, 3, 4, 5}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeView(6);
    view->OptionsSelection()->SetMultiSelect(true);
    // The focus is put on record 0, away from every anchor in the table, so a range wrongly
    // counted from the focus would show up as starting at 0.
    Controller()->FocusRecord(0, false);
    Data()->ClearSelection();
    for (int row : c.Before) Data()->ChangeRowSelection(row, true);
    Data()->SetSelectionAnchor(c.Anchor);
    Press(CellPoint(4, 0), c.Modifiers);
    EXPECT_EQ(Focused(), 4);
    EXPECT_EQ(Selection(), c.Pressed);
    Release(c.Modifiers);
    EXPECT_EQ(Selection(), c.Released);
    EXPECT_EQ(Anchor(), c.AnchorAfter);
    DropView();
  }
}

TEST_F(QcGridTableControllerTest, ReleaseOverAnotherRecordDropsTheDeferredSelection) {
  MakeView(6);
  view->OptionsSelection()->SetMultiSelect(true);
  for (int row : {1, 2}) Data()->ChangeRowSelection(row, true);
  Press(CellPoint(2, 0));
  // CellPoint is in the site's client coordinates while the injected mouse input takes screen
  // coordinates, hence the conversion.
  TPoint s = view->Site()->ClientToScreen(CellPoint(4, 0));
  InputMouseMove(s.X, s.Y);
  Release();
  // Had the pending selection been carried out, only record 2 would be left; releasing over record
  // 4 drops it and both rows stay selected.
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2}));
  EXPECT_FALSE(Controller()->SelectionDeferred());
}

TEST_F(QcGridTableControllerTest, PullFocusingSelectsWhileDragging) {
  MakeView(30);
  view->OptionsSelection()->SetMultiSelect(true);
  view->OptionsBehavior()->SetPullFocusing(true);
  // The press makes record 1 the fixed end of the range, so moving to record 3 selects 1 to 3.
  Press(CellPoint(1, 0));
  TPoint s = view->Site()->ClientToScreen(CellPoint(3, 0));
  InputMouseMove(s.X, s.Y);
  Pump();
  EXPECT_TRUE(Controller()->DragSelecting());
  EXPECT_EQ(Focused(), 3);
  EXPECT_EQ(Selection(), (std::vector<int>{1, 2, 3}));
  // below the records the timer keeps moving the focus on, one record a tick
  int last = view->TableViewInfo()->VisibleRecordCount() - 1;
  TPoint below = view->Site()->ClientToScreen(TPoint(10, view->TableViewInfo()->Bounds.Bottom + 5));
  InputMouseMove(below.X, below.Y);
  Pump();
  ASSERT_NE(Controller()->SelectScrollTimer(), nullptr);
  // Each advance of 10 ms stands for one tick and one record. With 8 records shown, last is 7 and
  // the focus goes from 3 to 10, beyond the first page, which is why the top record must have
  // moved as well.
  for (int tick = 0; tick < last; ++tick) AdvanceManualClock(10);
  Pump();
  int reached = 3 + last;  // past the last shown record: the view scrolled
  EXPECT_EQ(Focused(), reached);
  EXPECT_EQ(Selection().front(), 1);
  EXPECT_EQ(Selection().back(), reached);
  EXPECT_GT(Controller()->TopRecordIndex(), 0);
  Release();
  EXPECT_FALSE(Controller()->DragSelecting());
  EXPECT_FALSE(Controller()->SelectScrollTimer()->Enabled());
  // Time for several more ticks passes after the release; the focus must stay where it was.
  AdvanceManualClock(100);
  EXPECT_EQ(Focused(), reached);
}

// A handler of the view's top-record event frees the view in the middle of
// a key: the rest of the key's work is dropped (clean under the address
// sanitizer).
TEST_F(QcGridTableControllerTest, ViewFreedByItsTopRecordEventDuringAKey) {
  for (Word key : {Word(VK_NEXT), Word(VK_PRIOR)}) {
    SCOPED_TRACE(key);
    MakeView(60);
    // Both keys start at the edge they move towards, Page Down from the last shown record and Page
    // Up from the top one, so that each has to scroll and thereby raise the event.
    int last = view->TableViewInfo()->VisibleRecordCount() - 1;
    Controller()->SetTopRecordIndex(key == VK_PRIOR ? 20 : 0);
    Controller()->FocusRecord(key == VK_PRIOR ? 20 : last, false);
    // The level is fetched now because it cannot be asked of the view once the handler has deleted
    // it.
    TqcGridLevel* level = view->Level();
    // The handler is attached after the setup, whose own scrolling would otherwise free the view
    // too early. It clears view before the delete, since the handler belongs to the object being
    // deleted and its captures may go with it.
    view->OnTopRecordIndexChanged = [&](TObject* Sender) {
      view = nullptr;
      delete Sender;
    };
    Key(key);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(level->GridView(), nullptr);
    Key(VK_DOWN);  // the grid without its view takes keys too
    // The level outlives its view, so it is removed here before the next pass makes a new one.
    delete level;
  }
}

// ---------------------------------------------------------------- incremental search

TEST_F(QcGridTableControllerTest, IncrementalSearch) {
  MakeView(3);
  TqcCustomDataController* dc = Data();
  // Two texts begin with "b" and only one with "bl", so the first letter leaves a next match to
  // step to and the second letter singles out record 2.
  const char* texts[] = {"apple", "banana", "blueberry"};
  for (int r = 0; r < 3; ++r) dc->SetValue(r, 0, Variant(String(texts[r])));
  view->OptionsBehavior()->SetIncSearch(true);
  view->OptionsSelection()->SetCellSelect(false);  // searches the first visible item
  Controller()->FocusRecord(0, false);
  Type("b");
  EXPECT_EQ(Controller()->IncSearchingText(), "b");
  EXPECT_EQ(Focused(), 1);
  EXPECT_FALSE(Controller()->IsEditing());
  Key(VK_DOWN, {VK_CONTROL});  // the next match
  EXPECT_EQ(Focused(), 2);
  Key(VK_UP, {VK_CONTROL});
  EXPECT_EQ(Focused(), 1);
  // Record 1, "banana", no longer fits the longer text, so the focus moves on to "blueberry".
  Type("l");
  EXPECT_EQ(Controller()->IncSearchingText(), "bl");
  EXPECT_EQ(Focused(), 2);
  Key(VK_BACK);
  EXPECT_EQ(Controller()->IncSearchingText(), "b");
  Key(VK_BACK);  // one character left: the search ends
  EXPECT_FALSE(Controller()->IsIncSearching());
  EXPECT_EQ(Controller()->IncSearchingText(), "");
  Key(VK_BACK);  // outside a search Backspace starts nothing
  EXPECT_FALSE(Controller()->IsIncSearching());
  EXPECT_FALSE(Controller()->IsEditing());
  // Only record 0 begins with "a", and it lies above the focused record, so a new search has to
  // reach records before the focus too.
  Type("a");
  EXPECT_EQ(Focused(), 0);
  Key(VK_ESCAPE);
  EXPECT_FALSE(Controller()->IsIncSearching());
  // Setting the text from code searches just as typing does, and setting an empty text ends the
  // search.
  Controller()->SetIncSearchingText("blu");
  EXPECT_EQ(Focused(), 2);
  Controller()->SetIncSearchingText("");
  EXPECT_FALSE(Controller()->IsIncSearching());
}

// ---------------------------------------------------------------- the top record

TEST_F(QcGridTableControllerTest, TopRecordIndexStaysWithinTheRecords) {
  MakeView(30);
  int page = view->TableViewInfo()->VisibleRecordCount();
  // The highest top record still fills the page: with 8 of 30 records shown it is 22, and records
  // 22 to 29 are visible.
  int maxTop = 30 - page;
  ASSERT_GT(maxTop, 0);
  int changes = 0;
  view->OnTopRecordIndexChanged = [&](TObject*) { ++changes; };
  // The sets run in order from a top of 0. -5 is held at 0 and changes nothing, 3 and maxTop each
  // change it, the next two are held at maxTop, and the last goes back to 0, which makes three
  // changes.
  struct {
    int Set, Expected;
  } cases[] = {{-5, 0}, {3, 3}, {maxTop, maxTop}, {maxTop + 1, maxTop}, {1000, maxTop}, {0, 0}};
  for (auto c : cases) {
    Controller()->SetTopRecordIndex(c.Set);
    EXPECT_EQ(Controller()->TopRecordIndex(), c.Expected) << "set to " << c.Set;
  }
  EXPECT_EQ(changes, 3);  // only the sets that changed it are told
  Pump();
  EXPECT_EQ(view->TableViewInfo()->RecordsViewInfo()->Items(0)->GridRecord()->Index(), 0);
  // the last record focused is shown at the bottom
  Controller()->FocusLastRecord(false);
  Pump();
  EXPECT_EQ(Controller()->TopRecordIndex(), maxTop);
  EXPECT_TRUE(Controller()->IsFinish());
}

// Without records there is no valid index, so the top is -1 whatever is set, and the view is at
// its start and its end at once. Page Down and Delete must cope with having no focused record.
TEST_F(QcGridTableControllerTest, TopRecordOfAViewWithoutRecords) {
  MakeView(0);
  Controller()->SetTopRecordIndex(5);
  EXPECT_EQ(Controller()->TopRecordIndex(), -1);
  EXPECT_TRUE(Controller()->IsStart());
  EXPECT_TRUE(Controller()->IsFinish());
  Key(VK_NEXT);
  Key(VK_DELETE);
  EXPECT_EQ(Focused(), -1);
}

TEST_F(QcGridTableControllerTest, RecordsOfDifferentHeightsAreMadeVisible) {
  MakeView(12);
  // heights below a pixel count as one, so the search for the top ends
  view->Heights = {40, 0, -3, 100, 60, 20, 20, 120, 20, 20, 200, 20};
  view->LayoutChanged();
  Pump();
  int height = view->TableViewInfo()->Bounds.Height();
  // The targets alternate between far down and far up, so the top has to be searched for in both
  // directions.
  for (int target : {10, 3, 11, 0}) {
    Controller()->FocusRecord(target, false);
    Controller()->MakeFocusedRecordVisible();
    Pump();
    int top = Controller()->TopRecordIndex();
    int bottom = 0;
    // Adds the heights from the top record through the target, which gives the target's bottom
    // edge. With the top on 8 and the target 10 that is 20 + 20 + 200 = 240.
    for (int i = top; i <= target; ++i) bottom += std::max(1, view->HeightOf(i));
    EXPECT_LE(top, target);
    // A record taller than the view can never fit, so its own height is allowed instead. In a view
    // 150 high, record 10 may take 200, which only holds when it is itself the top record.
    EXPECT_LE(bottom, std::max(height, std::max(1, view->HeightOf(target)))) << "record " << target;
  }
}

// A drag hovering over the records as the view's site passes it on: the record
// under the pointer drawn highlighted, the focus following as DragFocusing
// says, and leaving or dropping clearing the highlight.
TEST_F(QcGridTableControllerTest, DragHoveringHighlightsAndFocusesAsDragFocusingSays) {
  // The focus is checked twice because the setting that focuses on drop differs from the others
  // only at the end: still 0 after the move, then 5 once dropped.
  struct TCase {
    const char* Name;
    TqcGridDragFocusing Focusing;
    bool Drop;
    int FocusedAfterMove;
    int FocusedAtTheEnd;
  };
  const TCase cases[] = {
      {"no focusing, left", dfNone, false, 0, 0},
      {"no focusing, dropped", dfNone, true, 0, 0},
      {"focus on drag-over, left", dfDragOver, false, 5, 5},
      {"focus on drag-over, dropped", dfDragOver, true, 5, 5},
      {"focus on drop, left", dfDragDrop, false, 0, 0},
      {"focus on drop, dropped", dfDragDrop, true, 0, 5},
  };
  MakeView(10);
  // Scrolling is off so that hovering cannot move other records under the two points, which are
  // computed once and used in all cases.
  view->OptionsBehavior()->SetDragScrolling(false);
  const TPoint third = CellPoint(3, 0), fifth = CellPoint(5, 0);
  // the controller as the site sees it
  TqcCustomGridController* controller = Controller();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one view, and some leave the focus on record 5, so it goes back to 0 before
    // each.
    Controller()->FocusRecord(0, false);
    ASSERT_EQ(Data()->GetFocusedRecordIndex(), 0);
    view->OptionsBehavior()->SetDragFocusing(c.Focusing);
    bool accept = true;
    controller->DragOver(nullptr, third.X, third.Y, dsDragEnter, accept);
    // The highlighted record may be null, so it is asserted before its index is read.
    ASSERT_NE(Controller()->DragHighlightedRecord(), nullptr);
    EXPECT_EQ(Controller()->DragHighlightedRecord()->Index(), 3);
    controller->DragOver(nullptr, fifth.X, fifth.Y, dsDragMove, accept);
    ASSERT_NE(Controller()->DragHighlightedRecord(), nullptr);
    EXPECT_EQ(Controller()->DragHighlightedRecord()->Index(), 5);
    EXPECT_EQ(Data()->GetFocusedRecordIndex(), c.FocusedAfterMove);
    if (c.Drop)
      controller->DragDrop(nullptr, fifth.X, fifth.Y);
    else
      controller->DragOver(nullptr, fifth.X, fifth.Y, dsDragLeave, accept);
    EXPECT_EQ(Controller()->DragHighlightedRecord(), nullptr);
    EXPECT_EQ(Data()->GetFocusedRecordIndex(), c.FocusedAtTheEnd);
  }
  EXPECT_EQ(controller->GetDragCursor(true), crqcGridDrag) << "one record selected";
  EXPECT_EQ(controller->GetDragCursor(false), crqcGridNoDrop);
}

}  // namespace
}  // namespace qcgridtabletest
