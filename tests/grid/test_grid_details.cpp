// Master rows of the table view: an expanded master row shows its detail
// view under its cells (a window of the detail inside the master's, in the
// details site's frame), Up and Down move into the detail and back out, and
// the details are grabbed in every look.
#include <cstdlib>

#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

// Checks master rows by opening them, sending keys and clicks, and comparing layout, focus, search
// text and painted pixels with what is expected. MakeMaster builds a master view and its detail
// level, Expand opens a row and fills the detail it gets, and FocusedPlace turns the focus into a
// short text that the step tables can name. The helpers work on the fixture's grid and view unless
// given another, so a test that replaces grid hands &view to MakeMaster to keep the two in step.
// Settings on the level or its pattern view are made before Expand, and each change is pumped
// before the layout is read.
class QcGridMasterRowsTest : public QcGridTableViewTest {
protected:
  // Sites with a detail level of entries (one text column "Entry"); the
  // master rows' details are filled by Expand.
  void MakeMaster(int ARows, TqcGrid* AGrid = nullptr, TqcGridTableView** AView = nullptr) {
    auto configure = [](TqcGridTableView* v) {
      v->OptionsData()->SetEditing(false);
      v->OptionsView()->SetColumnAutoWidth(true);
    };
    // With AGrid the master is added to that grid and reaches the caller only through AView;
    // without it MakeView supplies the fixture's own view.
    TqcGridTableView* master = nullptr;
    if (AGrid) {
      master = AddView(AGrid, {"Code", "Name"}, SiteRows(ARows), configure);
    } else {
      master = MakeView({"Code", "Name"}, SiteRows(ARows), configure);
    }
    AddDetailLevel(master, "Entries", "Entry");
    if (AView) *AView = master;
    Pump();
  }

  // A detail level of AMaster's level whose view has one text column.
  TqcGridTableView* AddDetailLevel(TqcGridTableView* AMaster, const String& ACaption, const String& AColumn) {
    // The new level hangs under the master's own level, which is why the tests find the first
    // detail level as Level()->Items(0).
    TqcGridLevel* level = AMaster->Level()->Add();
    level->SetCaption(ACaption);
    // This view is the level's pattern: the tests set options on it before expanding, and each
    // expanded row then has a detail view of its own with those options.
    auto* pattern = qcCreateGridView<TqcGridTableView>(form);
    TqcGridColumn* column = pattern->CreateColumn();
    column->SetCaption(AColumn);
    column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    pattern->OptionsData()->SetEditing(false);
    pattern->OptionsView()->SetColumnAutoWidth(true);
    pattern->OptionsView()->SetGroupByBox(false);
    level->SetGridView(pattern);
    return pattern;
  }

  // Reads from the site's window, so X and Y are that window's coordinates and the result is what
  // has been painted so far. The site must have been repainted before the call, and the device
  // context is given back before returning.
  COLORREF Pixel(TqcGridTableView* AView, int X, int Y) {
    HDC dc = GetDC(AView->Site()->Handle());
    COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(AView->Site()->Handle(), dc);
    return c;
  }

  // Gives null when the record is not a master data row, so callers can test the result instead of
  // assuming the kind.
  TqcGridMasterDataRow* MasterRow(TqcGridTableView* AView, int ARow) {
    return dynamic_cast<TqcGridMasterDataRow*>(AView->ViewData()->GetRecordByIndex(ARow));
  }

  // Expands master row ARow and gives its detail AEntries entries.
  TqcGridTableView* Expand(int ARow, int AEntries, TqcGridTableView* AView = nullptr) {
    TqcGridTableView* master = AView ? AView : view;
    TqcGridMasterDataRow* row = MasterRow(master, ARow);
    // This function returns a value, so a fatal ASSERT cannot be used here. The check records the
    // failure and null goes back, for the caller to assert on.
    EXPECT_NE(row, nullptr);
    if (!row) return nullptr;
    row->Expand(false);
    row = MasterRow(master, ARow);  // the rows may have been made anew
    auto* detail = dynamic_cast<TqcGridTableView*>(row->ActiveDetailGridView());
    EXPECT_NE(detail, nullptr);
    if (!detail) return nullptr;
    // as an application fills a detail it is given
    detail->Columns(0)->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    TqcCustomDataController* dc = detail->DataController();
    // The count comes first so that the records exist before values are set. Each text names its
    // master row and entry: Expand(1, 3) gives "entry 1.0", "entry 1.1" and "entry 1.2", which the
    // search tests rely on.
    dc->SetRecordCount(AEntries);
    for (int i = 0; i < AEntries; ++i) dc->SetValue(i, 0, Variant("entry " + IntToStr(ARow) + "." + IntToStr(i)));
    // The master's layout changes with the size of the detail, so it is brought up to date before
    // the caller measures it.
    Pump();
    return detail;
  }

  // The master's Name of a row.
  String Name(int ARow) { return SiteRows(ARow + 1)[size_t(ARow)][1]; }

  // Null when the row has no layout or one of another kind. Tests ask again after expanding or
  // collapsing rather than keep an old pointer.
  TqcGridMasterDataRowViewInfo* MasterLayout(int ARow) {
    return dynamic_cast<TqcGridMasterDataRowViewInfo*>(RowLayout(ARow));
  }

  // The view that has the focus and its focused row, as "view:row".
  String FocusedPlace(const std::vector<std::pair<String, TqcGridTableView*>>& AViews) {
    // Views are compared by pointer and the first match names the place. The new-item row is asked
    // about before the row index, giving "d1:new" instead of a number, and a focused view that is
    // not listed gives "other", which fails the comparison with a readable text.
    TqcCustomGridView* focused = grid->FocusedView();
    for (const auto& [name, v] : AViews)
      if (v == focused)
        return name + ":" +
               (v->DataController()->IsNewItemRowFocused() ? String("new")
                                                           : IntToStr(v->DataController()->GetFocusedRowIndex()));
    return "other";
  }
};

// Measures one row before, during and after expansion, so the details' share of the height can be
// told from the cells' share.
TEST_F(QcGridMasterRowsTest, AnExpandedMasterRowShowsItsDetailUnderItsCells) {
  MakeMaster(6);
  TqcGridTableViewInfo* layout = Layout();
  auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(layout->RecordsViewInfo());
  ASSERT_NE(rows, nullptr);
  // Taken while the row is still collapsed: this is the height of the cells alone, and both the
  // expanded and the collapsed-again heights are checked against it.
  int dataRow = MasterLayout(1)->Bounds.Height();
  TqcGridTableView* detail = Expand(1, 3);
  ASSERT_NE(detail, nullptr);
  TqcGridMasterDataRowViewInfo* row = MasterLayout(1);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->DetailsSiteVisible());
  ASSERT_TRUE(row->DetailsSitePlaced());
  TqcGridDetailsSiteViewInfo* site = row->DetailsSite();
  // the site lies under the cells, right of the expand button, to the data area's right edge
  int expandArea = layout->ExpandButtonAreaWidth();
  EXPECT_EQ(site->Bounds.Top, row->Bounds.Top + dataRow);
  EXPECT_EQ(site->Bounds.Left, row->Bounds.Left + expandArea);
  EXPECT_EQ(site->Bounds.Right, rows->Bounds.Right);
  EXPECT_EQ(row->Bounds.Height(), dataRow + site->Bounds.Height());
  EXPECT_EQ(row->ExpandButtonCell()->Bounds.Bottom, site->Bounds.Top) << "the expand button stays beside the cells";
  // the detail's window sits in the master's inside the level's one-pixel frame
  ASSERT_EQ(detail->Site()->Parent(), view->Site());
  // The level's frame takes one pixel on each side, so a site from 10 to 110 leaves the window 11
  // to 109. BoundsRect is relative to the parent window, here the master's site, so both
  // rectangles use the same coordinates.
  TRect inner = site->Bounds;
  InflateRect(inner, -1, -1);
  EXPECT_EQ(detail->Site()->BoundsRect(), inner);
  // all three entries fit: the detail is as tall as its header and rows
  TqcGridTableViewInfo* detailLayout = detail->ViewInfo();
  auto* detailRows = dynamic_cast<TqcGridRowsViewInfo*>(detailLayout->RecordsViewInfo());
  ASSERT_NE(detailRows, nullptr);
  EXPECT_EQ(detailRows->Count(), 3);
  EXPECT_FALSE(detailRows->HasPartVisibleRow());
  // Header plus rows adds up to the window's height only because no row is cut, which the check on
  // part-visible rows establishes first.
  EXPECT_EQ(inner.Height(), detailLayout->HeaderViewInfo()->Bounds.Height() + detailRows->RowsHeight());
  // the next master row starts under the details
  ASSERT_NE(MasterLayout(2), nullptr);
  EXPECT_EQ(MasterLayout(2)->Bounds.Top, row->Bounds.Bottom);
  // a point in the detail's window answers for the detail
  TPoint inDetail(inner.Left + 20, inner.Bottom - 3);
  TqcCustomGridHitTest* hit = layout->GetHitTestAt(inDetail);
  auto* viewHit = dynamic_cast<TqcCustomGridViewHitTest*>(hit);
  ASSERT_NE(viewHit, nullptr);
  EXPECT_EQ(viewHit->GridView, detail);
  // collapsed: the detail's window goes and the row is a data row's height again
  MasterRow(view, 1)->Collapse(false);
  Pump();
  // The detail view is still there after the collapse; it is its window that has lost its parent.
  EXPECT_EQ(detail->Site()->Parent(), nullptr);
  ASSERT_NE(MasterLayout(1), nullptr);
  EXPECT_EQ(MasterLayout(1)->Bounds.Height(), dataRow);
  EXPECT_FALSE(MasterLayout(1)->DetailsSitePlaced());
}

// Covers a detail that fits, one limited by the level's setting and one limited by the master's
// own height.
TEST_F(QcGridMasterRowsTest, ADetailIsCutToTheRoomItHas) {
  struct TCase {
    const char* Name;
    int Entries;
    // Zero sets no limit of its own, so in the third case only the master's records area cuts the
    // detail.
    int MaxDetailHeight;
    bool AllRowsShown;
  } cases[] = {
      {"a few entries fit", 2, 0, true},
      {"MaxDetailHeight cuts the detail", 8, 60, false},
      {"more entries than the master's records area holds", 200, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts with a fresh grid. The old view goes out of use with its grid, so
    // MakeMaster must store the new master in view before any helper uses it.
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    MakeMaster(6, grid, &view);
    ShowForm();
    // Set before the row is expanded, so that the first layout of the details already takes it
    // into account.
    view->Level()->Items(0)->SetMaxDetailHeight(c.MaxDetailHeight);
    TqcGridTableView* detail = Expand(0, c.Entries);
    ASSERT_NE(detail, nullptr);
    TqcGridMasterDataRowViewInfo* row = MasterLayout(0);
    ASSERT_NE(row, nullptr);
    int height = row->DetailsSite()->Bounds.Height();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    // The limit is compared with the site's whole height, frame included, not with the height of
    // the detail's window.
    if (c.MaxDetailHeight > 0) {
      EXPECT_EQ(height, c.MaxDetailHeight);
    }
    EXPECT_LT(height, rows->Bounds.Height()) << "the master row's cells stay in sight";
    auto* detailRows = dynamic_cast<TqcGridRowsViewInfo*>(detail->ViewInfo()->RecordsViewInfo());
    // Both parts are needed: a last row that is only partly visible can still be counted, so the
    // count alone would not show that the detail was cut.
    EXPECT_EQ(detailRows->Count() == c.Entries && !detailRows->HasPartVisibleRow(), c.AllRowsShown);
    // a detail cut short scrolls inside its own window
    if (!c.AllRowsShown) {
      auto* controller = static_cast<TqcGridTableController*>(detail->Controller());
      controller->SetTopRecordIndex(1);
      Pump();
      EXPECT_EQ(controller->TopRecordIndex(), 1);
    }
  }
}

// Walks the whole column of rows down and up again with two details open, comparing the place
// after every key.
TEST_F(QcGridMasterRowsTest, UpAndDownMoveIntoExpandedDetailsAndBackOut) {
  MakeMaster(5);
  TqcGridTableView* d1 = Expand(1, 3);
  TqcGridTableView* d3 = Expand(3, 2);
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d3, nullptr);
  // The record focus and the keyboard focus are set separately: the first gives the starting row,
  // the second makes the keys arrive at the master's window.
  Controller()->FocusRecord(0, false);
  view->Site()->SetFocus();
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}, {"d3", d3}};
  ASSERT_EQ(FocusedPlace(views), "master:0");
  // Down visits a master row before its detail, and Up enters a detail at its last record: from
  // master:4 it reaches d3:1, then d3:0, then master:3. The doubled entries at both ends check
  // that a key with nowhere to go leaves the focus alone.
  struct TStep {
    Word Key;
    const char* Place;
  } steps[] = {
      {VK_DOWN, "master:1"}, {VK_DOWN, "d1:0"},     {VK_DOWN, "d1:1"},     {VK_DOWN, "d1:2"},
      {VK_DOWN, "master:2"}, {VK_DOWN, "master:3"}, {VK_DOWN, "d3:0"},     {VK_DOWN, "d3:1"},
      {VK_DOWN, "master:4"}, {VK_DOWN, "master:4"},  // the last row: nothing below
      {VK_UP, "d3:1"},       {VK_UP, "d3:0"},       {VK_UP, "master:3"},   {VK_UP, "master:2"},
      {VK_UP, "d1:2"},       {VK_UP, "d1:1"},       {VK_UP, "d1:0"},       {VK_UP, "master:1"},
      {VK_UP, "master:0"},   {VK_UP, "master:0"},
  };
  for (const TStep& step : steps) {
    // Kept only for the failure message, since the key changes the place.
    String before = FocusedPlace(views);
    Key(step.Key);
    EXPECT_EQ(FocusedPlace(views), step.Place) << (step.Key == VK_DOWN ? "Down" : "Up") << " from " << before;
    // the master row of a focused detail is the master's focused row
    if (grid->FocusedView() == d1) {
      EXPECT_EQ(Focused(), 1);
    }
    if (grid->FocusedView() == d3) {
      EXPECT_EQ(Focused(), 3);
    }
  }
}

// The same walk with new-item rows, including a detail that has no records at all.
TEST_F(QcGridMasterRowsTest, DownAndUpStopAtADetailsNewItemRow) {
  MakeMaster(4);
  // Made on the pattern before expanding; the asserts on UseNewItemRow below confirm that the
  // details took it over.
  static_cast<TqcGridTableView*>(view->Level()->Items(0)->GridView())->OptionsView()->SetNewItemRow(true);
  TqcGridTableView* d1 = Expand(1, 2);
  TqcGridTableView* d2 = Expand(2, 0);  // nothing but its new-item row
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);
  ASSERT_TRUE(d1->DataController()->UseNewItemRow());
  ASSERT_TRUE(d2->DataController()->UseNewItemRow());
  Controller()->FocusRecord(0, false);
  view->Site()->SetFocus();
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}, {"d2", d2}};
  ASSERT_EQ(FocusedPlace(views), "master:0");
  // The new-item row lies above the records, so Down from master:1 stops at d1:new before d1:0,
  // and Up leaves d1:0 for d1:new before master:1. The empty d2 is not skipped: it is one stop,
  // d2:new, in both directions.
  struct TStep {
    Word Key;
    const char* Place;
  } steps[] = {
      {VK_DOWN, "master:1"}, {VK_DOWN, "d1:new"},   {VK_DOWN, "d1:0"},   {VK_DOWN, "d1:1"},
      {VK_DOWN, "master:2"}, {VK_DOWN, "d2:new"},   {VK_DOWN, "master:3"},
      {VK_UP, "d2:new"},     {VK_UP, "master:2"},   {VK_UP, "d1:1"},     {VK_UP, "d1:0"},
      {VK_UP, "d1:new"},     {VK_UP, "master:1"},   {VK_UP, "master:0"},
  };
  for (const TStep& step : steps) {
    String before = FocusedPlace(views);
    Key(step.Key);
    EXPECT_EQ(FocusedPlace(views), step.Place) << (step.Key == VK_DOWN ? "Down" : "Up") << " from " << before;
  }
}

// Follows one record from typing to leaving the row, checking that it lands in the detail and not
// in the master.
TEST_F(QcGridMasterRowsTest, TypingInADetailsNewItemRowAddsADetailRecord) {
  MakeMaster(3);
  auto* pattern = static_cast<TqcGridTableView*>(view->Level()->Items(0)->GridView());
  pattern->OptionsView()->SetNewItemRow(true);
  // AddDetailLevel turns editing off, so it has to be turned on again here for typing to reach the
  // cell.
  pattern->OptionsData()->SetEditing(true);
  TqcGridTableView* d1 = Expand(1, 2);
  ASSERT_NE(d1, nullptr);
  Controller()->FocusRecord(1, false);
  view->Site()->SetFocus();
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}};
  Key(VK_DOWN);
  ASSERT_EQ(FocusedPlace(views), "d1:new");
  // the row shows no record until something is typed: not the detail's first entry
  TqcCustomGridRecord* newItem = d1->ViewData()->NewItemRecord();
  ASSERT_NE(newItem, nullptr);
  // Starts as a text no entry has, so the check for an empty string also fails if GetDisplayText
  // leaves it untouched.
  String text = "?";
  newItem->GetDisplayText(0, text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(newItem->IsData());
  EXPECT_NE(d1->ViewData()->GetRecordByRecordIndex(0), newItem);
  Type("typed");
  Key(VK_RETURN);
  EXPECT_EQ(FocusedPlace(views), "d1:new") << "Enter keeps the row and its record open";
  // leaving the row adds the record, and the focus goes with it
  Key(VK_DOWN);
  // The detail had records 0 and 1, so the added one gets index 2, and the focus lands there
  // instead of on d1:0, the row just below.
  EXPECT_EQ(FocusedPlace(views), "d1:2");
  TqcCustomDataController* dc = d1->DataController();
  ASSERT_EQ(dc->GetRecordCount(), 3);
  std::vector<String> entries;
  for (int i = 0; i < dc->GetRecordCount(); ++i) entries.push_back(VarToStr(dc->GetValue(i, 0)));
  EXPECT_EQ(entries, (std::vector<String>{"entry 1.0", "entry 1.1", "typed"}));
  EXPECT_EQ(view->DataController()->GetRecordCount(), 3) << "the master keeps its records";
}

// Steps through matches with Ctrl+Down and Ctrl+Up across three open details, the middle one
// having none.
TEST_F(QcGridMasterRowsTest, ADetailsSearchGoesOnIntoTheOtherExpandedDetails) {
  MakeMaster(5);
  auto* pattern = static_cast<TqcGridTableView*>(view->Level()->Items(0)->GridView());
  pattern->OptionsBehavior()->SetIncSearch(true);
  pattern->OptionsSelection()->SetCellSelect(false);
  TqcGridTableView* d1 = Expand(1, 3);  // "entry 1.0" to "entry 1.2"
  TqcGridTableView* d2 = Expand(2, 1);
  TqcGridTableView* d3 = Expand(3, 2);
  ASSERT_TRUE(d1 && d2 && d3);
  // Replaces "entry 2.0" after Expand has filled the detail, so that d2 is open and has a record
  // but must be passed over.
  d2->DataController()->SetValue(0, 0, Variant("note"));  // no match on the way
  auto* c1 = static_cast<TqcGridTableController*>(d1->Controller());
  // Three focuses are set in turn: the record within the detail, the detail within the grid, and
  // the keyboard on the detail's window.
  c1->FocusRecord(0, false);
  d1->SetFocused(true);
  d1->Site()->SetFocus();
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}, {"d2", d2}, {"d3", d3}};
  Type("entry");
  ASSERT_EQ(FocusedPlace(views), "d1:0");
  ASSERT_EQ(c1->IncSearchingText(), "entry");
  // From d1:2 the next match is d3:0, since d2 holds only "note"; going up, d3:0 leads back to
  // d1:2. At the first and last match the key changes nothing, so the search does not wrap around.
  struct TStep {
    Word Key;
    const char* Place;
  } steps[] = {
      {VK_DOWN, "d1:1"}, {VK_DOWN, "d1:2"}, {VK_DOWN, "d3:0"}, {VK_DOWN, "d3:1"},
      {VK_DOWN, "d3:1"},  // the last match of all
      {VK_UP, "d3:0"},   {VK_UP, "d1:2"},   {VK_UP, "d1:1"},   {VK_UP, "d1:0"},
      {VK_UP, "d1:0"},  // the first match of all
  };
  for (const TStep& step : steps) {
    String before = FocusedPlace(views);
    Key(step.Key, {VK_CONTROL});
    EXPECT_EQ(FocusedPlace(views), step.Place) << (step.Key == VK_DOWN ? "Ctrl+Down" : "Ctrl+Up") << " from " << before;
    // the search runs in the detail that has the focus, and only there
    for (TqcGridTableView* d : {d1, d2, d3}) {
      auto* c = static_cast<TqcGridTableController*>(d->Controller());
      // The text moves along with the focus: once d3 is reached it holds "entry" and the text of
      // d1 is empty again.
      EXPECT_EQ(c->IncSearchingText(), d == grid->FocusedView() ? "entry" : "") << "after " << step.Place;
    }
  }
  // the text typed on goes on in the detail reached
  Key(VK_DOWN, {VK_CONTROL});
  Key(VK_DOWN, {VK_CONTROL});
  Key(VK_DOWN, {VK_CONTROL});
  // Three matches on from d1:0, by way of d1:1 and d1:2.
  ASSERT_EQ(FocusedPlace(views), "d3:0");
  // Added to the "entry" that came along, this makes "entry 3.1", which fits d3:1 but not d3:0, so
  // the focus has to move one row.
  Type(" 3.1");
  EXPECT_EQ(FocusedPlace(views), "d3:1");
  EXPECT_EQ(static_cast<TqcGridTableController*>(d3->Controller())->IncSearchingText(), "entry 3.1");
}

// Starts a search in the master, moves into a detail and back, and then searches again to show
// that no old text is left.
TEST_F(QcGridMasterRowsTest, TheFocusMovingIntoADetailEndsTheMastersSearch) {
  MakeMaster(5);
  view->OptionsBehavior()->SetIncSearch(true);
  view->OptionsSelection()->SetCellSelect(false);
  // Ties the search to the second column, the one whose texts Name returns.
  view->OptionsBehavior()->SetIncSearchItem(view->Columns(1));
  TqcGridTableView* d1 = Expand(1, 2);
  ASSERT_NE(d1, nullptr);
  Controller()->FocusRecord(0, false);
  view->Site()->SetFocus();
  Pump();
  Type(Name(1).substr(0, 1));
  ASSERT_EQ(Focused(), 1);
  ASSERT_TRUE(Controller()->IsIncSearching());
  Key(VK_DOWN);  // into the detail's first record
  ASSERT_EQ(grid->FocusedView(), d1);
  EXPECT_FALSE(Controller()->IsIncSearching()) << "the master's search ended with its focus";
  EXPECT_EQ(Controller()->IncSearchingText(), "");
  Key(VK_UP);  // back on the master row, which kept its focus
  ASSERT_EQ(grid->FocusedView(), view);
  ASSERT_EQ(Focused(), 1);
  // Had the old letter stayed, the text would now be two letters long; the next line expects
  // exactly one.
  Type(Name(3).substr(0, 1));  // a search of its own, not the old text and more
  EXPECT_EQ(Controller()->IncSearchingText(), Name(3).substr(0, 1));
  EXPECT_EQ(Focused(), 3);
}

// Clicks through both tabs for two tab positions, checking each time which detail is active and
// whose window is shown.
TEST_F(QcGridMasterRowsTest, ATabClickOnAMasterRowsDetailsChoosesItsDetail) {
  for (TqcGridDetailTabsPosition position : {dtpTop, dtpLeft}) {
    SCOPED_TRACE(position == dtpTop ? "tabs on top" : "tabs on the left");
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    MakeMaster(5, grid, &view);
    // The second level gives the details site its two tabs: index 0 for the entries, index 1 for
    // the notes.
    AddDetailLevel(view, "Notes", "Note");
    view->Level()->Options()->SetDetailTabsPosition(position);
    ShowForm();
    grid->SetFocus();
    Pump();
    TqcGridTableView* entries = Expand(1, 3);
    ASSERT_NE(entries, nullptr);
    // Looks the tab up at every call, because choosing a detail can lay the row out anew. A
    // missing tab gives (-1, -1) along with a recorded failure or a later failed check, not a null
    // access.
    auto tabCentre = [&](int ATab) {
      TqcGridMasterDataRowViewInfo* row = MasterLayout(1);
      TqcCustomGridDetailsSiteTabsViewInfo* tabs = row ? row->DetailsSite()->TabsViewInfo() : nullptr;
      EXPECT_NE(tabs, nullptr);
      if (!tabs || tabs->TabCount() != 2) return TPoint(-1, -1);
      TRect r = tabs->Tabs(ATab)->Bounds;
      return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    auto activeDetail = [&] { return MasterRow(view, 1)->ActiveDetailGridView(); };
    ASSERT_EQ(activeDetail(), entries);
    Click(tabCentre(1));
    TqcCustomGridView* notes = activeDetail();
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(notes, entries);
    EXPECT_EQ(notes->Level()->Caption(), "Notes");
    ASSERT_NE(MasterLayout(1), nullptr);
    EXPECT_TRUE(MasterLayout(1)->DetailsSite()->TabsViewInfo()->Tabs(1)->IsActive());
    EXPECT_EQ(notes->Site()->Parent(), view->Site()) << "the chosen detail's window is shown in the row";
    // Only the active detail has its window in the master's; the other view lives on without a
    // parent and is shown again when its tab is chosen.
    EXPECT_EQ(entries->Site()->Parent(), nullptr) << "the other one's window is gone";
    EXPECT_EQ(MasterRow(view, 0)->Expanded(), false) << "no other row opened";
    // a click on the active tab keeps it; the first tab brings the entries back
    Click(tabCentre(1));
    EXPECT_EQ(activeDetail(), notes);
    Click(tabCentre(0));
    EXPECT_EQ(activeDetail(), entries);
    EXPECT_EQ(entries->Site()->Parent(), view->Site());
  }
}

// Clicks from one detail to another and back to the master, checking the record, the view and the
// keyboard focus together.
TEST_F(QcGridMasterRowsTest, AClickInADetailsWindowFocusesItsRecordAndView) {
  MakeMaster(5);
  TqcGridTableView* d1 = Expand(1, 3);
  TqcGridTableView* d3 = Expand(3, 2);
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d3, nullptr);
  Controller()->FocusRecord(0, false);
  Pump();
  std::vector<std::pair<String, TqcGridTableView*>> views = {{"master", view}, {"d1", d1}, {"d3", d3}};
  ASSERT_EQ(FocusedPlace(views), "master:0");
  // a point on a detail row, in the master's window coordinates
  auto onDetailRow = [&](TqcGridTableView* ADetail, int ARow) {
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(ADetail->ViewInfo()->RecordsViewInfo());
    EXPECT_NE(rows, nullptr);
    TqcCustomGridRecordViewInfo* row = rows ? ADetail->ViewData()->GetRecordByIndex(ARow)->ViewInfo() : nullptr;
    EXPECT_NE(row, nullptr);
    if (!row) return TPoint(-1, -1);
    TRect site = ADetail->Site()->BoundsRect();
    return TPoint(site.Left + row->Bounds.Left + 30, site.Top + (row->Bounds.Top + row->Bounds.Bottom) / 2);
  };
  struct TStep {
    const char* Name;
    // A function rather than a fixed point, so the position is worked out just before its click,
    // after earlier clicks have had their effect on the layout.
    std::function<TPoint()> Point;
    const char* Place;
    int MasterRow;
  } steps[] = {
      {"the third entry of row 1", [&] { return onDetailRow(d1, 2); }, "d1:2", 1},
      {"the first entry of row 3", [&] { return onDetailRow(d3, 0); }, "d3:0", 3},
      {"the first entry of row 1", [&] { return onDetailRow(d1, 0); }, "d1:0", 1},
      {"the master's row 0", [&] {
         TRect r = RowLayout(0)->Bounds;
         return TPoint(r.Left + 40, (r.Top + r.Bottom) / 2);
       }, "master:0", 0},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    Click(step.Point());
    EXPECT_EQ(FocusedPlace(views), step.Place);
    EXPECT_EQ(Focused(), step.MasterRow) << "the master row of the record clicked is the master's focused row";
    TqcCustomGridView* focused = grid->FocusedView();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->Site()->Focused()) << "the keyboard goes to the view clicked";
  }
  // the keys go on from the record clicked
  Click(onDetailRow(d1, 1));
  Key(VK_DOWN);
  EXPECT_EQ(FocusedPlace(views), "d1:2");
}

// Tells the enabled caption from the disabled one by counting pure black pixels, in all four
// looks.
TEST_F(QcGridMasterRowsTest, ADisabledGridDrawsTheDetailTabsCaptionGrey) {
  // Looks 0 to 2 are cast to the look-and-feel kinds, and 3 stands for the native style.
  for (int look = 0; look < 4; ++look)
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(testing::Message() << "look " << look << (enabled ? ", enabled" : ", disabled"));
      delete grid;
      grid = new TqcGrid(form);
      grid->SetParent(form);
      grid->SetBounds(10, 10, 400, 300);
      if (look < 3)
        grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      else
        grid->LookAndFeel()->SetNativeStyle(true);
      MakeMaster(4, grid, &view);
      view->Level()->Options()->SetDetailTabsPosition(dtpTop);
      grid->SetEnabled(enabled);
      ShowForm();
      ASSERT_NE(Expand(1, 2), nullptr);
      // The pixels are read from the window itself, so the repaint is asked for and then forced
      // with Update before anything is counted.
      view->Site()->Invalidate();
      Pump();
      view->Site()->Update();
      TqcGridMasterDataRowViewInfo* row = MasterLayout(1);
      ASSERT_NE(row, nullptr);
      TqcCustomGridDetailsSiteTabsViewInfo* tabs = row->DetailsSite()->TabsViewInfo();
      ASSERT_NE(tabs, nullptr);
      ASSERT_EQ(tabs->TabCount(), 1);
      TRect text = tabs->Tabs(0)->TextBoundsForPaint();
      // A COLORREF of 0 is pure black. One such pixel is enough for the enabled caption, while the
      // disabled one must have none within its text rectangle.
      int black = 0;
      for (int y = text.Top; y < text.Bottom; ++y)
        for (int x = text.Left; x < text.Right; ++x)
          if (Pixel(view, x, y) == 0) ++black;
      if (enabled) {
        EXPECT_GT(black, 0) << "the caption is drawn in the button text colour";
      } else {
        EXPECT_EQ(black, 0) << "no black stroke of the caption";
      }
      // Pictures are written only when the environment variable is set; the assertions do not
      // depend on them.
      if (const char* dir = std::getenv("QM_GRID_PNG_DIR"))
        form->SaveToPng(String(dir) + "/table_detail_tab_look" + IntToStr(look) + (enabled ? "" : "_disabled") + ".png");
    }
}

TEST_F(QcGridMasterRowsTest, ExpandedMasterRowsInEveryLook) {
  // Room for four columns of 330 by two rows of 290 pixels, with 10 to spare: 1330 by 590.
  form->SetBounds(0, 0, 4 * 330 + 10, 2 * 290 + 10);
  grid->SetVisible(false);
  std::vector<TqcGridTableView*> masters;
  std::vector<TqcGrid*> grids;
  for (int i = 0; i < 8; ++i) {
    // The column gives the look and the row tells enabled from disabled: grid 6 has look 2, stands
    // in the second row and is disabled.
    int look = i % 4;
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(5 + look * 330, 5 + (i / 4) * 290, 320, 280);
    if (look < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    if (i >= 4) g->SetEnabled(false);
    TqcGridTableView* master = nullptr;
    MakeMaster(6, g, &master);
    // Odd grids get tabs on top. As i and i + 4 are both odd or both even, a look has tabs in both
    // its enabled and disabled grid or in neither.
    master->Level()->Options()->SetDetailTabsPosition(i % 2 ? dtpTop : dtpNone);
    masters.push_back(master);
    grids.push_back(g);
  }
  ShowForm();
  for (TqcGridTableView* m : masters) {
    // The master is passed in because view still belongs to the hidden fixture grid.
    Expand(1, 3, m);
    Expand(3, 2, m);
  }
  // the focus in the first detail of the first grid
  TqcGridTableView* detail = dynamic_cast<TqcGridTableView*>(MasterRow(masters[0], 1)->ActiveDetailGridView());
  ASSERT_NE(detail, nullptr);
  static_cast<TqcGridTableController*>(detail->Controller())->FocusRecord(1, false);
  detail->SetFocused(true);
  detail->Site()->SetFocus();
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();
  for (TqcGridTableView* m : masters) {
    // MasterLayout takes no view and so cannot reach these grids; the layout is fetched from each
    // master's own record.
    auto* row = dynamic_cast<TqcGridMasterDataRowViewInfo*>(
        m->ViewData()->GetRecordByIndex(1)->ViewInfo());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->DetailsSitePlaced());
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/table_master_rows.png");
}

}  // namespace
}  // namespace qcgridtablekeys
