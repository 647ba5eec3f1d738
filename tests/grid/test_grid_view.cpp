// Views and their sites: handler order, changes submitted with and without a
// grid, layout into the site, a parked site that keeps the focus, deferred
// size changes, shared hit tests, notifications, and the level tabs' layout.
#include <gtest/gtest.h>

#include "controls/qcLookAndFeelPaintersTabs.h"
#include "grid_test_support.h"

namespace qcgridtest {
namespace {

// Lives outside the change objects because a submitted change no longer belongs to the test. It is
// a global, so a test that reads it sets it back to 0 first.
int gRanChanges = 0;
struct TCountedChange : TqcCustomGridViewChange {
  using TqcCustomGridViewChange::TqcCustomGridViewChange;
  void Execute() override { ++gRanChanges; }
};

// Compares the whole log, so an extra, missing or reordered handler fails, not just a wrong first
// one.
TEST_F(QcGridTest, HandlersAreMadeInOrder) {
  std::vector<String> log;
  gHandlerLog = &log;
  auto* view = qcCreateGridView<TTestGridView>(form);
  // The global points at a local vector, so it is cleared before the vector goes out of scope, and
  // the log holds what creation alone wrote.
  gHandlerLog = nullptr;
  EXPECT_EQ(log, (std::vector<String>{"Controller", "DataController", "Connect", "Painter", "ViewData", "ViewInfo",
                                      "ViewInfoCache"}));
  view->Initialize();  // once only
  EXPECT_NE(view->Site(), nullptr);
  EXPECT_EQ(view->Site()->ScrollBars(), ssBoth);
  EXPECT_NE(view->Styles(), nullptr);
  delete view;
}

TEST_F(QcGridTest, ChangesWithAndWithoutAGrid) {
  auto* loose = qcCreateGridView<TTestGridView>(form);
  gRanChanges = 0;
  // Changed returns whether the change was carried out. With no grid to queue it, Execute has run
  // by the time the call returns, so the counter can be read without pumping messages.
  EXPECT_TRUE(loose->Changed(new TCountedChange(loose)));  // no grid: runs at once
  EXPECT_EQ(gRanChanges, 1);
  // Setting the flag by hand imitates a change that arrives in the middle of a layout. Changed
  // then answers false and the counter stays at 1.
  loose->ViewInfo()->IsCalculating = true;  // refused, and freed
  EXPECT_FALSE(loose->Changed(new TCountedChange(loose)));
  loose->ViewInfo()->IsCalculating = false;
  EXPECT_EQ(gRanChanges, 1);

  TTestGridView* view = AddView("A");
  grid->BeginUpdate();
  // The open update keeps changes in the queue, where they can be counted. The baseline is read
  // rather than taken as zero, so whatever AddView queued does not matter.
  int queued = grid->QueuedChangeCount();
  view->ViewChanged(TRect());  // an empty rectangle submits nothing
  EXPECT_EQ(grid->QueuedChangeCount(), queued);
  view->ViewChanged(TRect(0, 0, 5, 5));
  EXPECT_EQ(grid->QueuedChangeCount(), queued + 1);
  grid->EndUpdate();
  delete loose;
}

TEST_F(QcGridTest, LayoutFillsTheGridWithTheActiveView) {
  TTestGridView* view = AddView("A", 4);
  ShowForm();
  TqcGridSite* site = view->Site();
  EXPECT_EQ(site->Parent(), grid);
  EXPECT_EQ(site->BoundsRect(), grid->GetClientBounds());
  EXPECT_EQ(view->ViewInfo()->CellCount(), 4);
  // The rows are 20 pixels high, so cell 1 runs from 20 to 40, across the whole client width of
  // the site.
  EXPECT_EQ(view->ViewInfo()->Cells(1)->Bounds, TRect(0, 20, site->ClientWidth(), 40));
  // a style change of the view lays it out again
  int before = view->TestViewInfo()->CalculateCount;
  // The style is a local object, so the view must let go of it, as SetBackground(nullptr) does
  // below, before the test returns.
  TqcStyle style(form);
  style.SetColor(clYellow);
  view->Styles()->SetBackground(&style);
  Pump();
  // Asks for more layouts, not exactly one, because the number of passes behind one style change
  // is not part of the rule.
  EXPECT_GT(view->TestViewInfo()->CalculateCount, before);
  TqcViewParams p;
  view->Styles()->GetViewParams(vsBackground, nullptr, nullptr, p);
  EXPECT_EQ(p.Color, clYellow);
  view->Styles()->SetBackground(nullptr);
  view->Styles()->GetViewParams(vsBackground, nullptr, nullptr, p);
  // With no background style of its own the view falls back to the painter's default colours and
  // the grid's font. The font is compared by address: it must be the grid's own object, not an
  // equal copy.
  EXPECT_EQ(p.Color, grid->GetLookAndFeelPainter()->DefaultContentColor());
  EXPECT_EQ(p.TextColor, grid->GetLookAndFeelPainter()->DefaultContentTextColor());
  EXPECT_EQ(p.Font, &grid->Font());
}

TEST_F(QcGridTest, HiddenFocusedSiteIsParkedAndComesBack) {
  TTestGridView* view = AddView("A");
  ShowForm();
  TqcGridSite* site = view->Site();
  site->SetFocus();
  Pump();
  ASSERT_TRUE(site->Focused());
  TRect bounds = site->BoundsRect();
  view->ViewInfo()->SetSiteVisible(false);
  // A focused site is moved aside instead of being taken off the grid. Parent and focus both stay,
  // and showing it again needs no more than its old position.
  EXPECT_EQ(site->Left(), qcGridSiteParkingLeft);
  EXPECT_EQ(site->Parent(), grid);
  EXPECT_TRUE(site->Focused());
  view->ViewInfo()->SetSiteVisible(true);
  EXPECT_EQ(site->Left(), bounds.Left);
  EXPECT_TRUE(site->Focused());
  // without the focus a hidden site leaves its parent
  grid->SetFocus();
  Pump();
  view->ViewInfo()->SetSiteVisible(false);
  EXPECT_EQ(site->Parent(), nullptr);
}

TEST_F(QcGridTest, SizeBurstWhileCalculationIsBlockedRunsOnce) {
  TTestGridView* view = AddView("A");
  ShowForm();
  TqcGridSite* site = view->Site();
  TqcCustomGridViewInfo* vi = view->ViewInfo();
  int before = site->SizeChangedCount();
  vi->ChangingSiteVisibility = true;  // the view cannot calculate
  // Widths run from 200 to 227 and heights from 150 to 159, so each call is a real size change and
  // none can be skipped as equal to the last.
  for (int i = 0; i < 10; ++i) site->SetBounds(0, 0, 200 + i * 3, 150 + i);
  vi->ChangingSiteVisibility = false;
  // Clearing the flag replays nothing by itself. The ten postponed changes wait for the message
  // loop, where they count as one.
  EXPECT_EQ(site->SizeChangedCount(), before);
  Pump();
  EXPECT_EQ(site->SizeChangedCount(), before + 1);
  // a size change the view can take runs at once
  site->SetBounds(0, 0, 180, 120);
  // There is no Pump before this check, so the count can have risen only inside SetBounds itself.
  EXPECT_EQ(site->SizeChangedCount(), before + 2);
}

TEST_F(QcGridTest, HitTestsAreSharedPerClass) {
  auto* first = TqcCustomGridHitTest::Instance<TqcGridNoneHitTest>(TPoint(1, 2));
  // Taken after the first request, which may have had to create the instance. The second request
  // must not add another.
  int count = TqcCustomGridHitTest::InstanceCount();
  auto* second = TqcCustomGridHitTest::Instance<TqcGridNoneHitTest>(TPoint(5, 6));
  // The same object comes back with its position overwritten, so a hit test kept from an earlier
  // call changes under its holder. Read what you need before asking again.
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->Pos, TPoint(5, 6));
  EXPECT_EQ(TqcCustomGridHitTest::InstanceCount(), count);
  EXPECT_EQ(second->HitTestCode(), 0);
  EXPECT_NE(static_cast<TqcCustomGridHitTest*>(TqcCustomGridHitTest::Instance<TqcGridViewNoneHitTest>(TPoint())),
            static_cast<TqcCustomGridHitTest*>(second));

  TTestGridView* view = AddView("A", 3);
  ShowForm();
  // With rows of 20 pixels, y = 45 falls between 40 and 60, which is record 2, the last of three.
  // At y = 200 there is no row left and the code is 0.
  TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAtXY(5, 45);
  ASSERT_EQ(hit->HitTestCode(), TTestRecordHitTest::kHitTestCode);
  EXPECT_EQ(static_cast<TTestRecordHitTest*>(hit)->RecordIndex, 2);
  EXPECT_EQ(static_cast<TTestRecordHitTest*>(hit)->GridView, view);
  hit = view->ViewInfo()->GetHitTestAtXY(5, 200);
  EXPECT_EQ(hit->HitTestCode(), 0);
  // through the grid: the point goes into the site's coordinates
  TRect site = view->Site()->BoundsRect();
  // In the site's own coordinates this is y = 25, inside record 1.
  hit = grid->ViewInfo()->GetHitTest(site.Left + 5, site.Top + 25);
  EXPECT_EQ(hit->HitTestCode(), TTestRecordHitTest::kHitTestCode);
}

TEST_F(QcGridTest, BackgroundBitmapMadeOnDemand) {
  TTestGridView* view = AddView("A");
  TBitmap* bitmap = view->BackgroundBitmaps()->GetValue(7);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(bitmap->Empty());
  EXPECT_EQ(view->BackgroundBitmaps()->GetValue(7), bitmap);
  // GetValue creates the bitmap and hands it out even while empty, whereas GetBitmap answers null
  // until it has a size. After SetSize both return the same object.
  EXPECT_EQ(view->BackgroundBitmaps()->GetBitmap(7), nullptr);
  bitmap->SetSize(8, 8);
  EXPECT_EQ(view->BackgroundBitmaps()->GetBitmap(7), bitmap);
}

// Records each kind it hears and, when block is set, claims key presses by setting the message's
// Result. AData is cast only after the kind is checked, because it is read as a TMessage just for
// gnkKeyDown.
struct TKeyListener : TqcCustomGridNotification {
  std::vector<int> kinds;
  bool block = false;
  void Notify(int AKind, void* AData) override {
    kinds.push_back(AKind);
    if (AKind == gnkKeyDown && block) static_cast<TMessage*>(AData)->Result = 1;
  }
};

TEST_F(QcGridTest, NotificationsReachListenersOnce) {
  TTestGridView* a = AddView("A");
  TTestGridView* b = AddView("B");
  ShowForm();
  TKeyListener listener;
  grid->AddNotification(&listener);
  grid->AddNotification(&listener);  // no duplicates
  b->Level()->SetActive(true);
  // A single entry also proves that the second registration was ignored: two would have recorded
  // the kind twice.
  EXPECT_EQ(listener.kinds, std::vector<int>{gnkFocusedViewChanged});
  int keys = 0;
  b->Site()->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
  listener.kinds.clear();
  // Perform hands the message straight to the control, so the test depends neither on the focus
  // nor on real keyboard input.
  b->Site()->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(keys, 1);
  listener.block = true;
  b->Site()->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(keys, 1);  // a listener took it
  // The listener hears both presses, the blocked one included. Blocking stops the site's
  // OnKeyDown, not the notification.
  EXPECT_EQ(listener.kinds, (std::vector<int>{gnkKeyDown, gnkKeyDown}));
  listener.kinds.clear();
  b->Site()->Perform(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(listener.kinds, std::vector<int>{gnkContextMenu});
  // The listener is a local object, so the grid must drop its pointer before the test ends.
  grid->RemoveNotification(&listener);
  (void)a;
}

TEST_F(QcGridTest, LevelTabsLayout) {
  TTestGridView* a = AddView("Alpha");
  ShowForm();
  TqcCustomGridDetailsSiteViewInfo* site = grid->ViewInfo()->DetailsSiteViewInfo();
  EXPECT_EQ(site->TabsViewInfo(), nullptr);  // no tabs without a tab position
  TRect ab = a->Site()->BoundsRect();
  // 50 is the code that a point on a tab gives further down. Without tabs, the view's top corner
  // must not give it.
  EXPECT_NE(grid->ViewInfo()->GetHitTest(ab.Left + 2, ab.Top + 2)->HitTestCode(), 50);

  grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);
  Pump();
  // View infos are fetched again after each new layout instead of being kept across it.
  site = grid->ViewInfo()->DetailsSiteViewInfo();
  auto* tabs = site->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->TabCount(), 1);
  auto* tab = tabs->Tabs(0);
  EXPECT_TRUE(tab->IsActive());
  EXPECT_EQ(tab->PaintState(), qcbsPressed);
  TqcCanvas* canvas = grid->GetActiveCanvas();
  // The measurements below match the layout only if the canvas has the grid's font.
  canvas->SetFont(&grid->Font());
  int textHeight = canvas->TextHeight("Qq");
  EXPECT_EQ(tab->CalculateHeight(), textHeight + 10);
  // With a text height of 16, say, the tab is 26 high and the row 31.
  EXPECT_EQ(tabs->Bounds.Height(), tab->CalculateHeight() + 5);
  EXPECT_EQ(tab->CalculateWidth(), canvas->TextWidth("Alpha") + 10);
  // the view sits below the tab row, 4 pixels into it
  EXPECT_EQ(a->Site()->Top(), tabs->Bounds.Bottom - 4);
  TRect tb = tab->Bounds;
  EXPECT_EQ(grid->ViewInfo()->GetHitTest(tb.Left + 3, tb.Top + 3)->HitTestCode(), 50);

  // a level without a caption still has a tab of text height + 10; two tabs add the overlap
  TTestGridView* b = AddView("");
  Pump();
  tabs = grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
  ASSERT_EQ(tabs->TabCount(), 2);
  EXPECT_EQ(tabs->Tabs(1)->CalculateHeight(), textHeight + 10);
  // The 15 is the tab's 10 plus the row's 5. With a text height of 16 and an overlap of 2 the row
  // is 33 high.
  EXPECT_EQ(tabs->Bounds.Height(), textHeight + 15 + qcTabOverlap(grid->GetLookAndFeelPainter()));
  EXPECT_FALSE(tabs->Tabs(1)->IsActive());

  grid->RootLevelOptions()->SetDetailTabsPosition(dtpLeft);
  Pump();
  tabs = grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  EXPECT_TRUE(tabs->IsVertical());
  // With the tabs on the left the same 4 pixels apply sideways.
  EXPECT_EQ(a->Site()->Left(), tabs->Bounds.Right - 4);
  (void)b;
}

}  // namespace
}  // namespace qcgridtest

namespace qcgridtest {
namespace {

TEST_F(QcGridTest, LookAndFeelChangeLaysTheGridOutAgain) {
  AddView("Alpha");
  // The second view matters: a row with a single tab has no overlap in its height, so the two
  // looks would not differ by it.
  AddView("Beta");
  grid->RootLevelOptions()->SetDetailTabsPosition(dtpTop);
  // Set before the form is shown, so the first height is measured in a known look.
  grid->LookAndFeel()->SetKind(lfStandard);
  ShowForm();
  auto* tabs = grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  int standardHeight = tabs->Bounds.Height();
  grid->LookAndFeel()->SetKind(lfUltraFlat);
  Pump();
  tabs = grid->ViewInfo()->DetailsSiteViewInfo()->TabsViewInfo();
  ASSERT_NE(tabs, nullptr);
  // the ultra-flat tabs overlap by one pixel instead of two
  EXPECT_EQ(tabs->Bounds.Height(), standardHeight - 1);
  EXPECT_EQ(grid->ActiveView()->Site()->Top(), tabs->Bounds.Bottom - 4);
}

}  // namespace
}  // namespace qcgridtest
