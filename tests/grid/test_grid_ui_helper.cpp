// The grid operation helper: each operation number read, set and enabled on
// the grid's focused view through the helper of the view's class.
#include "grid/qcGridUIHelper.h"
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridCardView.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

// Gives each test a fresh operation helper beside the base's grid and view. The helper starts
// without a grid, so a test has to call SetGrid itself or go through MakeSitesView.
class QcGridUIHelperTest : public QcGridPopupMenuTest {
protected:
  void SetUp() override {
    QcGridPopupMenuTest::SetUp();
    helper = std::make_unique<TqcGridOperationHelper>();
  }
  void TearDown() override {
    // The helper is released before the base tears down the grid it may still be attached to.
    helper.reset();
    QcGridPopupMenuTest::TearDown();
  }
  // Makes six site rows, indexes 0 to 5, and attaches the helper. A failed ASSERT leaves just this
  // function, not the calling test, so the checks after the call would still run.
  void MakeSitesView() {
    MakeSites(6);
    helper->SetGrid(grid);
    ASSERT_EQ(grid->FocusedView(), view);
  }
  std::unique_ptr<TqcGridOperationHelper> helper;
};

TEST_F(QcGridUIHelperTest, EachOptionNumberReadsAndSetsItsOptionOnTheTableView) {
  MakeSitesView();
  struct TCase {
    int Number;
    // Reads the option from the view itself, so the helper's setter and getter are each checked
    // against the view and not merely against each other.
    std::function<bool()> Option;
  };
  TqcGridTableOptionsView* o = view->OptionsView();
  const TCase cases[] = {
      {qcGridOpGroupByBox, [&] { return o->GroupByBox(); }},
      {qcGridOpIndicator, [&] { return o->Indicator(); }},
      {qcGridOpInvertSelect, [&] { return view->OptionsSelection()->InvertSelect(); }},
      {qcGridOpHeader, [&] { return o->Header(); }},
      {qcGridOpFooter, [&] { return o->Footer(); }},
      {qcGridOpGridLines, [&] { return o->GridLines() == glBoth; }},
      {qcGridOpColumnAutoWidth, [&] { return o->ColumnAutoWidth(); }},
      {qcGridOpPreview, [&] { return view->Preview()->Visible(); }},
      {qcGridOpEditButtons, [&] { return o->ShowEditButtons() == gsebAlways; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    // Three values make sure of a real change in both directions: if an option starts out True,
    // the first step changes nothing, but the next two switch it off and on again.
    for (bool value : {true, false, true}) {
      helper->SetShowing(c.Number, value);
      EXPECT_EQ(c.Option(), value);
      EXPECT_EQ(helper->GetShowing(c.Number), value);
    }
    // The preview number is let through because it is enabled only once the view has a preview
    // column, and none is set in this test.
    EXPECT_TRUE(helper->IsOperationEnabled(c.Number) || c.Number == qcGridOpPreview);
  }
  // the three-valued options set their extremes and read True only for them
  helper->SetShowing(qcGridOpGridLines, false);
  EXPECT_EQ(o->GridLines(), glNone);
  // True stands for glBoth alone, so a view with lines in one direction reads False just as one
  // with no lines does.
  for (TqcGridLines lines : {glVertical, glHorizontal, glNone}) {
    o->SetGridLines(lines);
    EXPECT_FALSE(helper->GetShowing(qcGridOpGridLines)) << int(lines);
  }
  helper->SetShowing(qcGridOpEditButtons, false);
  EXPECT_EQ(o->ShowEditButtons(), gsebNever);
  o->SetShowEditButtons(gsebForFocusedRecord);
  EXPECT_FALSE(helper->GetShowing(qcGridOpEditButtons));
  // numbers of other view kinds are not served by the table view's helper
  EXPECT_FALSE(helper->GetShowing(qcGridOpBandHeaders));
  EXPECT_FALSE(helper->GetShowing(qcGridOpCardLayoutDirection));
}

// The banded view's helper serves its band headers and the table view's
// numbers; the card view's its layout direction and the table-like numbers,
// none of the table view's own.
TEST_F(QcGridUIHelperTest, BandedAndCardViewsServeTheirOwnNumbersBesideTheInheritedOnes) {
  MakeSitesView();
  auto* banded = qcCreateGridView<TqcGridBandedTableView>(form);
  banded->Bands()->Add();
  auto* card = qcCreateGridView<TqcGridCardView>(form);
  grid->RootLevel()->Add()->SetGridView(banded);
  grid->RootLevel()->Add()->SetGridView(card);
  struct TCase {
    const char* Name;
    TqcCustomGridView* View;
    int Number;
    std::function<bool()> Option;  // empty: the number is not served
  };
  const TCase cases[] = {
      {"banded band headers", banded, qcGridOpBandHeaders, [&] { return banded->OptionsView()->BandHeaders(); }},
      {"banded footer", banded, qcGridOpFooter, [&] { return banded->OptionsView()->Footer(); }},
      {"banded grid lines", banded, qcGridOpGridLines, [&] { return banded->OptionsView()->GridLines() == glBoth; }},
      {"banded card layout", banded, qcGridOpCardLayoutDirection, {}},
      {"card layout direction", card, qcGridOpCardLayoutDirection, [&] { return card->LayoutDirection() == ldVertical; }},
      {"card edit buttons", card, qcGridOpEditButtons,
       [&] { return card->OptionsView()->ShowEditButtons() == gsebAlways; }},
      {"card band headers", card, qcGridOpBandHeaders, {}},
      {"card footer", card, qcGridOpFooter, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The helper takes no view argument; it works on the grid's focused view, so each case first
    // moves the focus and asserts that it arrived.
    c.View->SetFocused(true);
    Pump();
    ASSERT_EQ(grid->FocusedView(), c.View);
    for (bool value : {false, true, false}) {
      helper->SetShowing(c.Number, value);
      if (c.Option) {
        EXPECT_EQ(c.Option(), value);
        EXPECT_EQ(helper->GetShowing(c.Number), value);
      } else {
        // Setting a number that is not served must be ignored quietly, and it reads False even
        // right after True was set.
        EXPECT_FALSE(helper->GetShowing(c.Number));
      }
    }
    // Served numbers must be enabled; for the others the result is left open.
    EXPECT_TRUE(helper->IsOperationEnabled(c.Number) || !c.Option);
  }
  // the card view's other direction reads False and is set by False
  card->SetFocused(true);
  Pump();
  card->SetLayoutDirection(ldHorizontal);
  EXPECT_FALSE(helper->GetShowing(qcGridOpCardLayoutDirection));
  helper->SetShowing(qcGridOpCardLayoutDirection, true);
  EXPECT_EQ(card->LayoutDirection(), ldVertical);
}

TEST_F(QcGridUIHelperTest, RecordOperationsFollowTheFocusedRecord) {
  MakeSitesView();
  Data()->ChangeFocusedRowIndex(0);
  struct TState {
    const char* Where;
    int Row;
    bool First, Last, Prev, Next;
  };
  // With six rows, row 0 rules out First and Prev, and row 5 rules out Last and Next; row 2 allows
  // all four.
  const TState states[] = {{"first row", 0, false, true, false, true},
                           {"middle row", 2, true, true, true, true},
                           {"last row", 5, true, false, true, false}};
  for (const TState& s : states) {
    SCOPED_TRACE(s.Where);
    Data()->ChangeFocusedRowIndex(s.Row);
    EXPECT_EQ(helper->IsOperationEnabled(qcGridOpFirst), s.First);
    EXPECT_EQ(helper->IsOperationEnabled(qcGridOpLast), s.Last);
    EXPECT_EQ(helper->IsOperationEnabled(qcGridOpPrev), s.Prev);
    EXPECT_EQ(helper->IsOperationEnabled(qcGridOpNext), s.Next);
  }
  Data()->ChangeFocusedRowIndex(2);
  // For an action number, setting True carries the action out. From row 2 the focus goes to 3 with
  // Next, 0 with First, 5 with Last and 4 with Prev.
  helper->SetShowing(qcGridOpNext, true);
  EXPECT_EQ(Focused(), 3);
  helper->SetShowing(qcGridOpFirst, true);
  EXPECT_EQ(Focused(), 0);
  helper->SetShowing(qcGridOpLast, true);
  EXPECT_EQ(Focused(), 5);
  helper->SetShowing(qcGridOpPrev, true);
  EXPECT_EQ(Focused(), 4);
  EXPECT_FALSE(helper->GetShowing(qcGridOpNext)) << "an action shows nothing";
  // inserting and deleting follow the view's data options (off in the sites view)
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpInsert));
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpDelete));
  view->OptionsData()->SetInserting(true);
  view->OptionsData()->SetDeleting(true);
  EXPECT_TRUE(helper->IsOperationEnabled(qcGridOpInsert));
  EXPECT_TRUE(helper->IsOperationEnabled(qcGridOpDelete));
  // With the confirmation off, the delete goes through without a question that nobody would answer
  // in a test run.
  view->OptionsData()->SetDeletingConfirmation(false);
  int before = Data()->GetRecordCount();
  helper->SetShowing(qcGridOpDelete, true);
  EXPECT_EQ(Data()->GetRecordCount(), before - 1);
}

TEST_F(QcGridUIHelperTest, ThePreviewIsEnabledOnlyWithAPreviewColumn) {
  MakeSitesView();
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpPreview));
  // Assigning the column is enough to enable the operation; the preview itself need not be
  // switched on.
  view->Preview()->SetColumn(view->Columns(1));
  EXPECT_TRUE(helper->IsOperationEnabled(qcGridOpPreview));
  for (int n : {qcGridOpCopy, qcGridOpFieldChooser, qcGridOpGroupByBox, qcGridOpEditButtons})
    EXPECT_TRUE(helper->IsOperationEnabled(n)) << n;
}

TEST_F(QcGridUIHelperTest, WithoutAFocusedViewOrAHelperNothingIsReadOrSet) {
  helper->SetGrid(grid);
  ASSERT_EQ(grid->FocusedView(), nullptr);
  helper->SetShowing(qcGridOpGroupByBox, true);
  EXPECT_FALSE(helper->GetShowing(qcGridOpGroupByBox));
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpFirst));
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpGroupByBox));
  // a view class without a registered helper
  MakeSitesView();
  // All three registrations have to go, because the lookup falls back to the nearest registered
  // ancestor: without the table view's helper, the one for TqcCustomGridTableView would still
  // serve the view.
  qcUnregisterGridViewOperationHelper(&TqcGridTableView::StaticClassInfo());
  qcUnregisterGridViewOperationHelper(&TqcCustomGridTableView::StaticClassInfo());
  qcUnregisterGridViewOperationHelper(&TqcCustomGridView::StaticClassInfo());
  bool box = view->OptionsView()->GroupByBox();
  // Setting the opposite of the current value makes an unwanted write show up, whichever way the
  // option starts.
  helper->SetShowing(qcGridOpGroupByBox, !box);
  EXPECT_EQ(view->OptionsView()->GroupByBox(), box);
  EXPECT_FALSE(helper->GetShowing(qcGridOpGroupByBox));
  EXPECT_FALSE(helper->IsOperationEnabled(qcGridOpGroupByBox));
  // Registrations belong to view classes, not to this helper object, so they are put back before
  // the test ends. The same helper then serves the view again without a new SetGrid.
  qcInitializeGridUIHelper();
  EXPECT_EQ(helper->GetShowing(qcGridOpGroupByBox), box);
}

// A view class of its own with a helper that serves one more number.
class TOwnTableView : public TqcGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableView::TqcGridTableView;
};
const TClassInfo& TOwnTableView::StaticClassInfo() {
  // Built once, on the first call. The parent info passed to Build makes TqcGridTableView the
  // ancestor, which is how the lookup finds the table view's helper while this class has none of
  // its own.
  static const TClassInfo info = TPublisher<TOwnTableView>().Build("TOwnTableView", &TqcGridTableView::StaticClassInfo());
  return info;
}

class TOwnHelper : public TqcGridTableViewOperationHelper {
public:
  // Names the view class this helper belongs to; the test uses the same class info to unregister
  // it.
  static const TClassInfo* GetViewClass() { return &TOwnTableView::StaticClassInfo(); }
  // Static, so the test can read it without reaching into the helper object.
  static inline bool Value = false;

protected:
  // Adds one number and then calls the base, which registers the table view's own; without that
  // call Footer and First would not be served. The band headers number is free for this use
  // because the table view's helper does not serve it.
  void RegisterOperations() override {
    RegisterOperation(qcGridOpBandHeaders, [](TqcShowingGridOperationHelperParameters& P) {
      // One callback handles both directions: with IsSet it stores the value it is given,
      // otherwise it hands the stored value back through the parameters.
      if (P.IsSet)
        Value = P.Value;
      else
        P.Value = Value;
    });
    TqcGridTableViewOperationHelper::RegisterOperations();
  }
};

TEST_F(QcGridUIHelperTest, TheHelperOfTheMostDerivedRegisteredClassServesTheView) {
  auto* table = qcCreateGridView<TqcGridTableView>(form);
  auto* own = qcCreateGridView<TOwnTableView>(form);
  auto* custom = qcCreateGridView<qcgridtest::TTableTestView>(form);
  // Before the new registration, the own view falls back to its parent's helper, and the custom
  // test view to the helper one level higher up.
  EXPECT_EQ(qcGetGridViewOperationHelper(table)->ClassName(), "TqcGridTableViewOperationHelper");
  EXPECT_EQ(qcGetGridViewOperationHelper(own)->ClassName(), "TqcGridTableViewOperationHelper");
  EXPECT_EQ(qcGetGridViewOperationHelper(custom)->ClassName(), "TqcGridCustomTableViewOperationHelper");
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TOwnHelper>());
  TqcCustomGridViewOperationHelper* ownHelper = qcGetGridViewOperationHelper(own);
  // Registering a helper for the derived class must leave the parent class with the one it had.
  EXPECT_EQ(qcGetGridViewOperationHelper(table)->ClassName(), "TqcGridTableViewOperationHelper");
  ASSERT_NE(ownHelper, nullptr);
  // its own number and the table view's
  EXPECT_TRUE(ownHelper->Serves(qcGridOpBandHeaders));
  EXPECT_TRUE(ownHelper->Serves(qcGridOpFooter));
  EXPECT_TRUE(ownHelper->Serves(qcGridOpFirst));
  // Both flags are True: the operation is to set, and the value to set is True.
  TqcShowingGridOperationHelperParameters set(own, true, true);
  EXPECT_TRUE(ownHelper->Perform(qcGridOpBandHeaders, set));
  EXPECT_TRUE(TOwnHelper::Value);
  // Removing the registration brings the fallback to the parent's helper back, so later lookups
  // are not affected by this test.
  qcUnregisterGridViewOperationHelper(TOwnHelper::GetViewClass());
  EXPECT_EQ(qcGetGridViewOperationHelper(own)->ClassName(), "TqcGridTableViewOperationHelper");
}

TEST_F(QcGridUIHelperTest, GridNotificationsReachTheHelper) {
  MakeSitesView();
  std::vector<int> kinds;
  helper->OnNotify = [&](TObject* ASender, int AKind) {
    EXPECT_EQ(ASender, helper.get());
    kinds.push_back(AKind);
  };
  Data()->ChangeFocusedRowIndex(3);
  Pump();
  ASSERT_FALSE(kinds.empty());
  // Just the last notification is compared, so others may come before the focus change.
  EXPECT_EQ(kinds.back(), int(gnkFocusedRecordChanged));
  kinds.clear();
  // Once detached, the helper must stay silent. The list was cleared beforehand, and the move from
  // row 3 to row 1 is a real focus change that would otherwise be reported.
  helper->SetGrid(nullptr);
  Data()->ChangeFocusedRowIndex(1);
  Pump();
  EXPECT_TRUE(kinds.empty());
}

}  // namespace
}  // namespace qcgridpopuptest
