// The table view: its options with their floors and defaults, the preview
// column, registration, stored values, and the layout of its parts (column
// widths with ColumnAutoWidth, the group-by box staircase, part bounds, the
// group footers each row carries).
#include <functional>

#include "controls/qcClasses.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"
#include "platform/rtl/Classes.h"

namespace qcgridtest {
namespace {

// Fixture shared by the tests below. Each test builds its own views on the inherited grid and
// form, and each view gets its own level and test data source. Tests that read layout results call
// Layout or SetDataWidth first, and a test that adds several levels activates the one it wants to
// measure.
class GridTableView : public QcGridTest {
protected:
  // Builds a view of AColumns columns and ARows rows on a new level. The columns are created and
  // the source attached inside one BeginUpdate/EndUpdate pair, so the controller takes them in as
  // a single change, and the view joins its level only after that. With no rows or no columns the
  // loops simply do nothing.
  TqcGridTableView* AddTableView(int AColumns, int ARows = 0) {
    TqcGridLevel* level = grid->RootLevel()->Add();
    auto* view = qcCreateGridView<TqcGridTableView>(form);
    sources.push_back(std::make_unique<TTableTestDataSource>());
    TTableTestDataSource& source = *sources.back();
    for (int r = 0; r < ARows; ++r) {
      std::vector<Variant> row;
      // The text depends on the row modulo 3, so row 4, column 1 holds "v1_1". Six rows therefore
      // give each column three distinct values with two rows apiece, and the grouping tests count
      // on exactly that.
      for (int c = 0; c < AColumns; ++c) row.push_back(Variant("v" + IntToStr(r % 3) + "_" + IntToStr(c)));
      source.Rows.push_back(row);
    }
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    dc->BeginUpdate();
    for (int c = 0; c < AColumns; ++c) {
      TqcGridColumn* column = view->CreateColumn();
      // The source was pushed before this point, so its count numbers the views from 1: the first
      // view has V1Column0, the second V2Column0. Column names thus stay distinct within a test,
      // which matters where a column is looked up by name.
      column->SetName("V" + IntToStr(int(sources.size())) + "Column" + IntToStr(c));
      column->SetCaption("Caption " + IntToStr(c));
    }
    dc->SetCustomDataSource(&source);
    dc->EndUpdate();
    level->SetGridView(view);
    return view;
  }
  // Brings the view's layout up to date: the grid reacts to its size, pending messages are pumped,
  // and then the view info is calculated directly over its site bounds. Bounds and widths read
  // afterwards come from this last pass.
  void Layout(TqcGridTableView* AView) {
    grid->SizeChanged();
    Pump();
    AView->ViewInfo()->Calculate(AView->ViewInfo()->SiteBounds);
  }
  // Widens the grid until the view's data area is AWidth pixels wide.
  void SetDataWidth(TqcGridTableView* AView, int AWidth) {
    // The first layout is needed to measure the present data width. The difference is added to the
    // grid's own width, which works because whatever surrounds the data area keeps its size: at
    // 280 pixels with 300 wanted, the grid grows by 20. A negative difference narrows it. The
    // second layout and the check confirm the result.
    Layout(AView);
    int delta = AWidth - AView->ViewInfo()->DataWidth();
    grid->SetBounds(grid->Left(), grid->Top(), grid->Width() + delta, grid->Height());
    Layout(AView);
    ASSERT_EQ(AWidth, AView->ViewInfo()->DataWidth());
  }
  // Each data controller is given the plain address of its source. Holding the sources through
  // unique_ptr keeps those addresses valid when a later AddTableView makes the vector grow and
  // move its elements.
  std::vector<std::unique_ptr<TTableTestDataSource>> sources;
};

// ---------------------------------------------------------------- options

TEST_F(GridTableView, SizeOptionsKeepTheirFloorsAndDefaults) {
  TqcGridTableView* view = AddTableView(1);
  TqcGridTableOptionsView* o = view->OptionsView();
  // Default is the value read just before Given is set, and Stored is the value read right after.
  // Default is the option's initial value only if no earlier case has touched the same option.
  struct Case {
    const char* Name;
    std::function<void(int)> Set;
    std::function<int()> Get;
    int Default;
    int Given;
    int Stored;
  };
  // The cases share one view and run in order. NewItemRowSeparatorWidth starts at 6, and setting 0
  // raises it to its floor of 2, so the following case must find 2 before it sets 1. The last case
  // likewise finds the 0 left by the earlier DataRowHeight case, then checks the upper limit
  // qcGridMaxSize.
  const Case cases[] = {
      {"HeaderHeight", [o](int v) { o->SetHeaderHeight(v); }, [o] { return o->HeaderHeight(); }, 0, -5, 0},
      {"IndicatorWidth", [o](int v) { o->SetIndicatorWidth(v); }, [o] { return o->IndicatorWidth(); }, 12, -5, 0},
      {"RowSeparatorWidth", [o](int v) { o->SetRowSeparatorWidth(v); }, [o] { return o->RowSeparatorWidth(); }, 0, -5, 0},
      {"DataRowHeight", [o](int v) { o->SetDataRowHeight(v); }, [o] { return o->DataRowHeight(); }, 0, -5, 0},
      {"GroupRowHeight", [o](int v) { o->SetGroupRowHeight(v); }, [o] { return o->GroupRowHeight(); }, 0, -5, 0},
      {"NewItemRowSeparatorWidth 0", [o](int v) { o->SetNewItemRowSeparatorWidth(v); },
       [o] { return o->NewItemRowSeparatorWidth(); }, 6, 0, 2},
      {"NewItemRowSeparatorWidth 1", [o](int v) { o->SetNewItemRowSeparatorWidth(v); },
       [o] { return o->NewItemRowSeparatorWidth(); }, 2, 1, 2},
      {"DataRowHeight huge", [o](int v) { o->SetDataRowHeight(v); }, [o] { return o->DataRowHeight(); }, 0, 2000000000,
       qcGridMaxSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Default, c.Get());
    c.Set(c.Given);
    EXPECT_EQ(c.Stored, c.Get());
  }
  EXPECT_EQ(glBoth, o->GridLines());
  EXPECT_TRUE(o->GroupByBox());
  EXPECT_TRUE(o->Header());
  EXPECT_EQ(gfInvisible, o->GroupFooters());
  EXPECT_EQ(fvNonEmpty, view->Filtering()->Visible());
  EXPECT_TRUE(view->OptionsCustomize()->ColumnHidingOnGrouping());
  EXPECT_FALSE(view->OptionsCustomize()->ColumnHiding());
  EXPECT_TRUE(view->OptionsBehavior()->ExpandMasterRowOnDblClick());
}

TEST_F(GridTableView, DefaultColoursComeFromTheLookAndFeelPainter) {
  TqcGridTableView* view = AddTableView(1);
  TqcLookAndFeelPainterClass painter = grid->GetLookAndFeelPainter();
  // GridLineColor returns the option as held, here clDefault, while GetGridLineColor returns the
  // colour to draw with and replaces clDefault by the painter's. Once a real colour such as clRed
  // is set, the painter is no longer asked.
  EXPECT_EQ(clDefault, view->OptionsView()->GridLineColor());
  EXPECT_EQ(painter->DefaultGridLineColor(), view->OptionsView()->GetGridLineColor());
  view->OptionsView()->SetGridLineColor(clRed);
  EXPECT_EQ(clRed, view->OptionsView()->GetGridLineColor());
  struct Case {
    int Index;
    TColor Color;
    TColor TextColor;
  };
  // No style is assigned to the view, so GetViewParams has to fall back on the painter for both
  // colours. The info text of the new item row is the exception: it takes the content background
  // but clGrayText for its text.
  const Case cases[] = {
      {vsHeader, painter->DefaultHeaderColor(), painter->DefaultHeaderTextColor()},
      {vsFooter, painter->DefaultFooterColor(), painter->DefaultFooterTextColor()},
      {vsGroupByBox, painter->DefaultGroupByBoxColor(), painter->DefaultGroupByBoxTextColor()},
      {vsFilterBox, painter->DefaultFilterBoxColor(), painter->DefaultFilterBoxTextColor()},
      {vsGroup, painter->DefaultGroupColor(), painter->DefaultGroupTextColor()},
      {vsNewItemRowInfoText, painter->DefaultContentColor(), clGrayText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    TqcViewParams params;
    view->Styles()->GetViewParams(c.Index, params);
    EXPECT_EQ(c.Color, params.Color);
    EXPECT_EQ(c.TextColor, params.TextColor);
  }
}

TEST_F(GridTableView, AnOptionSetToItsValueQueuesNoLayout) {
  TqcGridTableView* view = AddTableView(2);
  Layout(view);
  // The layout above settles the view first, so the count taken here is a steady base. Keeping the
  // update open until the end lets the queued changes be counted before they are carried out.
  grid->BeginUpdate();
  int before = grid->QueuedChangeCount();
  view->OptionsView()->SetFooter(false);
  view->OptionsView()->SetGroupByBox(true);
  view->OptionsView()->SetHeaderHeight(0);
  EXPECT_EQ(before, grid->QueuedChangeCount()) << "no change submitted for a value already held";
  // The counterpart to the three calls above: a value that really differs must raise the count.
  // Without it, a counter that never moved would pass the test too.
  view->OptionsView()->SetFooter(true);
  EXPECT_GT(grid->QueuedChangeCount(), before);
  grid->EndUpdate();
}

TEST_F(GridTableView, NewItemRowInfoTextIsStoredOnlyWhenItDiffers) {
  TqcGridTableView* view = AddTableView(1);
  TqcGridTableOptionsView* o = view->OptionsView();
  EXPECT_EQ("Click here to add a new row", view->NewItemRowInfoText());
  EXPECT_FALSE(o->IsNewItemRowInfoTextStored());
  // Setting the default text explicitly still counts as not stored, so the decision rests on
  // comparing the text and not on whether the setter was ever called.
  o->SetNewItemRowInfoText("Click here to add a new row");
  EXPECT_FALSE(o->IsNewItemRowInfoTextStored());
  o->SetNewItemRowInfoText("Add a site");
  EXPECT_TRUE(o->IsNewItemRowInfoTextStored());
  EXPECT_EQ("Add a site", view->NewItemRowInfoText());
}

// ---------------------------------------------------------------- preview and columns

TEST_F(GridTableView, ThePreviewColumnReadsHiddenButStoresNoHiddenValue) {
  TqcGridTableView* view = AddTableView(3);
  TqcGridColumn* notes = view->Columns(2);
  EXPECT_EQ(3, view->VisibleColumnCount());
  view->Preview()->SetColumn(notes);
  view->Preview()->SetVisible(true);
  // Hidden answers true because of the column's role as preview, while IsHiddenStored shows that
  // the column's own setting was left alone. That is why clearing the preview column is enough to
  // bring it back among the visible columns, from 2 to 3.
  EXPECT_TRUE(notes->Hidden());
  EXPECT_FALSE(notes->IsHiddenStored());
  EXPECT_EQ(2, view->VisibleColumnCount()) << "the preview column is never a column of the rows";
  view->Preview()->SetColumn(nullptr);
  EXPECT_FALSE(notes->Hidden());
  EXPECT_EQ(3, view->VisibleColumnCount());

  TqcGridTableView* other = AddTableView(1);
  view->Preview()->SetColumn(other->Columns(0));
  EXPECT_EQ(nullptr, view->Preview()->Column()) << "a column of another view counts as none";
}

TEST_F(GridTableView, PreviewIndentsKeepTheirFloorsWithoutLayoutWhileHidden) {
  TqcGridTableView* view = AddTableView(1);
  Layout(view);
  grid->BeginUpdate();
  int before = grid->QueuedChangeCount();
  // Both negative values are raised to 0. The preview is not made visible in this test, so neither
  // setter may add to the queue, as the unchanged count shows.
  view->Preview()->SetLeftIndent(-1);
  view->Preview()->SetMaxLineCount(-3);
  EXPECT_EQ(0, view->Preview()->LeftIndent());
  EXPECT_EQ(0, view->Preview()->MaxLineCount());
  EXPECT_EQ(before, grid->QueuedChangeCount());
  grid->EndUpdate();
}

TEST_F(GridTableView, RemovingThePreviewColumnLeavesNone) {
  TqcGridTableView* view = AddTableView(2);
  view->Preview()->SetColumn(view->Columns(1));
  // The column is deleted directly, without telling the preview first. The preview has to drop its
  // link on its own, or it would keep a pointer to a destroyed column.
  delete view->Columns(1);
  EXPECT_EQ(nullptr, view->Preview()->Column());
}

TEST_F(GridTableView, FooterAlignmentFollowsTheEditorUntilSet) {
  TqcGridTableView* view = AddTableView(1);
  TqcGridColumn* column = view->Columns(0);
  // The column gets an editor class of its own so that GetProperties has an object whose alignment
  // the test can change. The footer must then report that alignment without having been given one.
  column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
  TqcCustomEditProperties* properties = column->GetProperties(nullptr);
  ASSERT_NE(nullptr, properties);
  properties->Alignment()->SetHorz(taRightJustify);
  EXPECT_EQ(taRightJustify, column->FooterAlignmentHorz());
  // A footer alignment equal to the editor's is not stored, even when set explicitly. Centre
  // differs from the editor's right alignment, so it is.
  column->SetFooterAlignmentHorz(taRightJustify);
  EXPECT_FALSE(column->IsFooterAlignmentHorzStored());
  column->SetFooterAlignmentHorz(taCenter);
  EXPECT_TRUE(column->IsFooterAlignmentHorzStored());
}

// ---------------------------------------------------------------- typed answers

// The layout asks views, controllers and record layouts what they are per row
// and cell through their own answers instead of casts: over every kind of
// table-like view, bound and laid out, each answer is the cast's.
TEST_F(GridTableView, ViewsControllersAndLayoutsAnswerTheirKindAsACastDoes) {
  TqcGridTableView* table = AddTableView(3, 6);
  table->OptionsView()->SetNewItemRow(true);
  auto* banded = qcCreateGridView<TqcGridBandedTableView>(form);
  banded->Bands()->Add()->SetCaption("B");
  auto* cards = qcCreateGridView<TqcGridCardView>(form);
  TTableTestDataSource source;
  for (int r = 0; r < 4; ++r) source.Rows.push_back({Variant("a" + IntToStr(r)), Variant("b" + IntToStr(r))});
  for (TqcCustomGridTableView* view : std::initializer_list<TqcCustomGridTableView*>{banded, cards}) {
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    dc->BeginUpdate();
    // One loop serves both views: the banded view gets columns and the card view gets rows. The
    // two create calls return different types, so both are cast to void to let them stand in one
    // conditional expression.
    for (int c = 0; c < 2; ++c) view == banded ? (void)banded->CreateColumn() : (void)cards->CreateRow();
    dc->SetCustomDataSource(&source);
    dc->EndUpdate();
    grid->RootLevel()->Add()->SetGridView(view);
  }
  int rowsSeen = 0;
  for (TqcCustomGridTableView* view : std::initializer_list<TqcCustomGridTableView*>{table, banded, cards}) {
    SCOPED_TRACE(view->ClassName());
    // Each view sits on its own level, so its level is made active and the grid laid out before
    // its controller and record layouts are examined.
    grid->SetActiveLevel(view->Level());
    grid->SizeChanged();
    Pump();
    TqcCustomGridView* asView = view;
    // The dynamic_cast is the yardstick. For a view that is not of the asked kind both sides must
    // be null, so these checks cover wrong positive answers as well as missing ones.
    EXPECT_EQ(asView->AsCustomTableView(), dynamic_cast<TqcCustomGridTableView*>(asView));
    EXPECT_EQ(asView->AsGridTableView(), dynamic_cast<TqcGridTableView*>(asView));
    EXPECT_EQ(asView->RowsOptions(), dynamic_cast<IqcGridTableRowsOptions*>(asView));
    TqcCustomGridController* controller = view->Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->AsTableController(), dynamic_cast<TqcCustomGridTableController*>(controller));
    EXPECT_EQ(view->TableController(), dynamic_cast<TqcCustomGridTableController*>(controller));
    auto* info = dynamic_cast<TqcCustomGridTableViewInfo*>(view->ViewInfo());
    ASSERT_NE(info, nullptr);
    info->Calculate(info->SiteBounds);
    TqcCustomGridRecordsViewInfo* records = info->RecordsViewInfo();
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->AsRowsViewInfo(), dynamic_cast<TqcGridRowsViewInfo*>(records));
    EXPECT_GT(records->Count(), 0);
    for (int i = 0; i < records->Count(); ++i) {
      TqcCustomGridRecordViewInfo* record = records->Items(i);
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->AsRowViewInfo(), dynamic_cast<TqcCustomGridRowViewInfo*>(record));
      // Two nulls also count as agreement in the check above. Counting the records that really are
      // rows lets the check after the loop prove that the comparison was not made on nulls alone.
      if (record->AsRowViewInfo()) ++rowsSeen;
    }
    if (auto* rows = records->AsRowsViewInfo(); rows && rows->NewItemRow()) {
      EXPECT_EQ(rows->NewItemRow()->AsRowViewInfo(), dynamic_cast<TqcCustomGridRowViewInfo*>(rows->NewItemRow()));
    }
  }
  EXPECT_GT(rowsSeen, 0);
  // a column's styles belong to the column, never to a view
  EXPECT_EQ(table->Columns(0)->Styles()->GridView(), nullptr);
  EXPECT_EQ(table->Styles()->GridView(), table);
}

TEST_F(GridTableView, TheViewIsRegisteredAsTable) {
  // Registration and removal are both driven from here. After the finalize call a lookup by class
  // must give -1, the answer for a class the list does not hold.
  qcInitializeGridTableView();
  TqcRegisteredClasses* views = qcGridRegisteredViews();
  int index = views->GetIndexByClass(&TqcGridTableView::StaticClassInfo());
  ASSERT_GE(index, 0);
  EXPECT_EQ("Table", views->GetDescription(index));
  qcFinalizeGridTableView();
  EXPECT_EQ(-1, views->GetIndexByClass(&TqcGridTableView::StaticClassInfo()));
}

TEST_F(GridTableView, StoredValuesRoundTripAndBadOnesAreIgnored) {
  TqcGridTableView* view = AddTableView(2);
  TqcGridColumn* column = view->Columns(0);
  std::unique_ptr<TStringList> names(new TStringList());
  column->GetStoredProperties(names.get());
  EXPECT_GE(names->IndexOf("GroupIndex"), 0);
  EXPECT_GE(names->IndexOf("Width"), 0);
  column->SetStoredPropertyValue("Width", Variant(123));
  Variant width;
  column->GetStoredPropertyValue("Width", width);
  EXPECT_EQ(123, width.AsInteger());
  struct Case {
    const char* Name;
    Variant Value;
  };
  // Each value is bad in its own way: text that is no number, Null, and an index below -1. After
  // each one both properties are read, so a bad width may not disturb the grouping either. Width
  // must keep the 123 set above, and GroupIndex the -1 of an ungrouped column.
  const Case bad[] = {{"Width", Variant("wide")}, {"Width", Variant::Null()}, {"GroupIndex", Variant("x")},
                      {"GroupIndex", Variant(-7)}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.Name);
    column->SetStoredPropertyValue(c.Name, c.Value);
    EXPECT_EQ(123, column->Width());
    EXPECT_EQ(-1, column->GroupIndex());
  }
  view->SetStoredPropertyValue("GroupByBox", Variant(false));
  EXPECT_FALSE(view->OptionsView()->GroupByBox());
  // The box is on by default and was just switched off. Reading false after "maybe" therefore
  // shows that a value which is no Boolean neither switches the option on nor resets it to its
  // default.
  view->SetStoredPropertyValue("GroupByBox", Variant("maybe"));
  EXPECT_FALSE(view->OptionsView()->GroupByBox());
}

TEST_F(GridTableView, SummaryItemsStoreTheirColumnByName) {
  TqcGridTableView* view = AddTableView(2);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  auto* item = dynamic_cast<TqcGridTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
  ASSERT_NE(nullptr, item);
  item->SetColumn(view->Columns(1));
  Variant stored;
  item->GetStoredPropertyValue("Column", stored);
  EXPECT_EQ(view->Columns(1)->Name(), VarToStr(stored));
  // The link is cleared first, so the column found after the next call can only have come from
  // looking up the stored name.
  item->SetColumn(nullptr);
  item->SetStoredPropertyValue("Column", stored);
  EXPECT_EQ(view->Columns(1), item->Column());
  // The stored value still holds the old name. Restoring it finds no column, and the item must
  // give up the link it has at this moment instead of keeping it.
  view->Columns(1)->SetName("Renamed");
  item->SetStoredPropertyValue("Column", stored);
  EXPECT_EQ(nullptr, item->Column()) << "a name no column has links none";
}

// ---------------------------------------------------------------- layout

TEST_F(GridTableView, ColumnAutoWidthDistributesTheDataArea) {
  struct Case {
    const char* Name;
    int FirstMinWidth;
    bool Indicator;
    std::vector<int> Expected;
  };
  // The widths 100, 100 and 200 add up to 400 and must fit 300, so each shrinks to three quarters:
  // 75, 75, 150. With a minimum of 90 the first column cannot go down to 75; it keeps 90, and the
  // other 210 pixels are split 1 to 2 into 70 and 140. The indicator changes nothing, because 300
  // is the width of the data area without it.
  const Case cases[] = {
      {"proportional", 20, false, {75, 75, 150}},
      {"first held at its minimum", 90, false, {90, 70, 140}},
      {"with the indicator on", 20, true, {75, 75, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TqcGridTableView* view = AddTableView(3);
    view->OptionsView()->SetGroupByBox(false);
    view->OptionsView()->SetIndicator(c.Indicator);
    view->Columns(0)->SetWidth(100);
    view->Columns(1)->SetWidth(100);
    view->Columns(2)->SetWidth(200);
    view->Columns(0)->SetMinWidth(c.FirstMinWidth);
    view->OptionsView()->SetColumnAutoWidth(true);
    // Every case adds another view on another level, so the new level must be active before
    // SetDataWidth measures and resizes.
    grid->SetActiveLevel(view->Level());
    SetDataWidth(view, 300);
    TqcGridHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo();
    ASSERT_EQ(3, header->Count());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.Expected[size_t(i)], header->Items(i)->Width) << i;
    EXPECT_EQ(view->ViewInfo()->ClientBounds.Left, header->Items(0)->Bounds.Left);
    EXPECT_EQ(view->ViewInfo()->ClientBounds.Right, header->Items(2)->Bounds.Right) << "the columns fill the view";
  }
}

TEST_F(GridTableView, UnsettledAutoWidthItemsTakeTheirMinimum) {
  TqcGridTableView* view = AddTableView(2);
  view->OptionsView()->SetGroupByBox(false);
  // With both widths at 0 there is no proportion to share the 300 pixels by. The test fixes only
  // the lower bound, that no column ends up narrower than its minimum.
  view->Columns(0)->SetWidth(0);
  view->Columns(1)->SetWidth(0);
  view->OptionsView()->SetColumnAutoWidth(true);
  SetDataWidth(view, 300);
  TqcGridHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo();
  for (int i = 0; i < header->Count(); ++i) EXPECT_GE(header->Items(i)->Width, header->Items(i)->MinWidth());
}

TEST_F(GridTableView, GroupByBoxHeightFollowsTheHeaderCellHeight) {
  struct Case {
    int HeaderHeight;
    int Grouped;
    int Expected;
  };
  // The height is one header cell, plus half a cell for each further grouped column, plus 8 pixels
  // above and below. For 18 and 2 that is 18 + 9 + 16 = 43; for 20 and 3 it is 20 + 20 + 16 = 56.
  // The odd height 19 shows that the half is rounded down: 19 + 9 + 16 = 44.
  const Case cases[] = {{18, 2, 43}, {19, 2, 44}, {18, 1, 34}, {20, 3, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.HeaderHeight * 10 + c.Grouped);
    TqcGridTableView* view = AddTableView(4, 6);
    view->OptionsView()->SetHeaderHeight(c.HeaderHeight);
    for (int g = 0; g < c.Grouped; ++g) view->Columns(g)->SetGroupIndex(g);
    grid->SetActiveLevel(view->Level());
    Layout(view);
    TqcGridGroupByBoxViewInfo* box = view->ViewInfo()->GroupByBoxViewInfo();
    EXPECT_EQ(c.Expected, box->Bounds.Height());
    ASSERT_EQ(c.Grouped, box->Count());
    // the staircase: 6 in, 8 down, each next item half an item lower and 4 to the right
    EXPECT_EQ(box->Bounds.Left + 6, box->Items(0)->Bounds.Left);
    EXPECT_EQ(box->Bounds.Top + 8, box->Items(0)->Bounds.Top);
    for (int i = 1; i < box->Count(); ++i) {
      EXPECT_EQ(box->Items(i - 1)->Bounds.Right + 4, box->Items(i)->Bounds.Left);
      EXPECT_EQ(box->Items(i - 1)->Bounds.Top + c.HeaderHeight / 2, box->Items(i)->Bounds.Top);
    }
    // Each pair of neighbouring items is joined by two lines, so a single item has none and three
    // items have four.
    EXPECT_EQ(size_t(2 * (c.Grouped - 1)), box->ConnectorLines().size());
  }
}

TEST_F(GridTableView, GroupedColumnsLeaveTheHeaderAndIndentTheFirstCell) {
  TqcGridTableView* view = AddTableView(3, 6);
  view->Columns(0)->SetGroupIndex(0);
  grid->SetActiveLevel(view->Level());
  Layout(view);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  EXPECT_EQ(2, vi->HeaderViewInfo()->Count()) << "a grouped column hides while ColumnHidingOnGrouping is on";
  int indent = grid->GetLookAndFeelPainter()->ExpandButtonSize() + 6;
  EXPECT_EQ(indent, vi->LevelIndentWidth());
  EXPECT_EQ(indent, vi->LevelIndent());
  // The first column still in the header is Columns(1). Its header cell is wider than the column
  // by the indent of the one group level, so that it also covers the space in front of the
  // indented cells.
  EXPECT_EQ(view->Columns(1)->Width() + indent, vi->HeaderViewInfo()->Items(0)->Width);
  EXPECT_EQ(vi->HeaderViewInfo()->ItemsWidth(), vi->ContentWidth()) << "the indent counts once";
  view->OptionsCustomize()->SetColumnHidingOnGrouping(false);
  view->DataLayoutChanged();
  Layout(view);
  EXPECT_EQ(3, vi->HeaderViewInfo()->Count());
}

TEST_F(GridTableView, PartsStackAroundTheDataArea) {
  TqcGridTableView* view = AddTableView(2, 3);
  view->OptionsView()->SetFooter(true);
  view->OptionsView()->SetIndicator(true);
  view->Filtering()->SetVisible(fvAlways);
  grid->SetActiveLevel(view->Level());
  Layout(view);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  // Mind the names: client holds the bounds of the whole view, while data holds ClientBounds, the
  // area left for the rows. From top to bottom the parts are group-by box, header, rows, footer
  // and filter bar, each starting where the one before it ends.
  const TRect client = vi->Bounds;
  const TRect data = vi->ClientBounds;
  TRect box = vi->GroupByBoxViewInfo()->Bounds, header = vi->HeaderViewInfo()->Bounds;
  TRect filter = vi->FilterViewInfo()->Bounds, footer = vi->FooterViewInfo()->Bounds;
  EXPECT_EQ(client.Top, box.Top);
  EXPECT_EQ(box.Bottom, header.Top);
  EXPECT_EQ(header.Bottom, data.Top);
  EXPECT_EQ(data.Bottom, footer.Top) << "the footer lies directly under the rows";
  EXPECT_EQ(footer.Bottom, filter.Top);
  EXPECT_EQ(client.Bottom, filter.Bottom) << "the filter bar is at the very bottom";
  EXPECT_EQ(client.Left, box.Left);
  EXPECT_EQ(client.Right, box.Right);
  EXPECT_EQ(client.Right, filter.Right);
  EXPECT_EQ(client.Left, header.Left) << "the header reaches over the indicator column";
  // 12 is the default indicator width. The header begins at the view's left edge, over the
  // indicator, but ends with its last column and not at the view's right edge.
  EXPECT_EQ(client.Left + 12, data.Left);
  EXPECT_EQ(data.Left + vi->HeaderViewInfo()->ItemsWidth(), header.Right);
  TqcGridIndicatorViewInfo* indicator = vi->IndicatorViewInfo();
  EXPECT_EQ(header.Top, indicator->Bounds.Top);
  EXPECT_EQ(footer.Bottom, indicator->Bounds.Bottom);
  EXPECT_EQ(12, indicator->Bounds.Width());
  // the filter bar: close and activate only while a filter exists; customize at the right
  TqcGridFilterButtonsViewInfo* buttons = vi->FilterViewInfo()->Buttons();
  EXPECT_TRUE(buttons->CloseButton()->Bounds.IsEmpty());
  EXPECT_EQ(filter.Right - 4, buttons->CustomizeButton()->Bounds.Right);
  EXPECT_EQ("<Filter is Empty>", vi->FilterViewInfo()->Text);
}

TEST_F(GridTableView, HiddenPartsTakeNoRoomAndAnEmptyViewAnswersHitTests) {
  TqcGridTableView* view = AddTableView(0);
  view->OptionsView()->SetGroupByBox(false);
  view->OptionsView()->SetHeader(false);
  grid->SetActiveLevel(view->Level());
  Layout(view);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  EXPECT_EQ(vi->Bounds.Top, vi->ClientBounds.Top);
  EXPECT_EQ(vi->Bounds.Bottom, vi->ClientBounds.Bottom);
  EXPECT_TRUE(vi->HeaderViewInfo()->Bounds.IsEmpty());
  // The view has neither columns nor rows, so there is no cell to hit. The hit test must still
  // return an object and not null.
  EXPECT_NE(nullptr, vi->GetHitTestAt(TPoint(5, 5)));
}

TEST_F(GridTableView, HeaderCellAreasKeepTheirOrderAndTheSizingEdgeSticksOut) {
  TqcGridTableView* view = AddTableView(2, 3);
  view->Columns(0)->SetWidth(30);
  view->Columns(0)->SetSortOrder(soAscending);
  grid->SetActiveLevel(view->Level());
  Layout(view);
  TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->Items(0);
  ASSERT_GE(cell->AreaCount(), 2);
  // The sizing edge has to be the first area. It is 8 pixels wide and begins 4 pixels before the
  // cell's right border, so half of it lies over the neighbouring header cell.
  EXPECT_EQ("TqcGridColumnHeaderHorzSizingEdgeViewInfo", cell->Areas(0)->ClassName());
  TRect edge = cell->Areas(0)->Bounds;
  EXPECT_EQ(8, edge.Width());
  EXPECT_EQ(cell->Bounds.Right - 4, edge.Left);
  TqcGridColumnHeaderAreaViewInfo* filter = cell->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  TqcGridColumnHeaderAreaViewInfo* mark = cell->FindArea("TqcGridColumnHeaderSortingMarkViewInfo");
  ASSERT_NE(nullptr, mark);
  if (filter) {
    EXPECT_LE(mark->Bounds.Right, filter->Bounds.Left) << "the sort mark sits left of the filter button";
  }
  // This point lies outside the first cell, where the second column's header begins. Finding the
  // edge here means that the part sticking out wins over the neighbour's own cell.
  TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAt(TPoint(cell->Bounds.Right + 2, cell->Bounds.Top + 3));
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(203, hit->HitTestCode()) << "the edge is found 2 pixels right of the cell";
  hit = view->ViewInfo()->GetHitTestAt(TPoint(cell->Bounds.Left + 3, cell->Bounds.Top + 3));
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(202, hit->HitTestCode());
  EXPECT_EQ(view->Columns(0), static_cast<TqcGridColumnHeaderHitTest*>(hit)->Column);
}

TEST_F(GridTableView, GroupFootersFollowTheMode) {
  // six rows grouped by a column of three values: G d d G d d G d d
  TqcGridTableView* view = AddTableView(2, 6);
  view->Columns(0)->SetGroupIndex(0);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  // Expanding a group inserts its rows below it, so the loop runs from the last row up and the
  // indexes still to come stay valid. The count goes from 3 to 5, 7 and 9.
  for (int row = dc->GetRowCount() - 1; row >= 0; --row) dc->ChangeExpanding(row, true, false);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  TqcCustomGridTableViewData* data = view->ViewData();
  ASSERT_EQ(9, data->RecordCount());
  struct Case {
    TqcGridGroupFootersMode Mode;
    int Row;
    std::vector<int> Levels;
  };
  // A group's footer belongs to the last visible row of the group. Rows 2 and 8 end their groups
  // and carry level 0; row 1 has another data row after it. Row 0 is an expanded group row, so it
  // carries none even with gfAlwaysVisible.
  const Case cases[] = {
      {gfInvisible, 2, {}},
      {gfVisibleWhenExpanded, 1, {}},
      {gfVisibleWhenExpanded, 2, {0}},
      {gfVisibleWhenExpanded, 0, {}},
      {gfVisibleWhenExpanded, 8, {0}},
      {gfAlwaysVisible, 2, {0}},
      {gfAlwaysVisible, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Mode) * 100 + c.Row);
    view->OptionsView()->SetGroupFooters(c.Mode);
    EXPECT_EQ(c.Levels, vi->RowFooterLevels(data->Records(c.Row)));
  }
  // a collapsed group row carries its own group's footer only with gfAlwaysVisible
  dc->ChangeExpanding(0, false, false);
  ASSERT_EQ(7, data->RecordCount());
  view->OptionsView()->SetGroupFooters(gfAlwaysVisible);
  EXPECT_EQ(std::vector<int>{0}, vi->RowFooterLevels(data->Records(0)));
  view->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  EXPECT_EQ(std::vector<int>{}, vi->RowFooterLevels(data->Records(0)));
}

TEST_F(GridTableView, AGroupFooterShowsTheGroupSummaryAndTheFooterTheTotal) {
  TqcGridTableView* view = AddTableView(2, 6);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  TqcDataSummary* summary = dc->Summary();
  auto* total = static_cast<TqcGridTableSummaryItem*>(summary->FooterSummaryItems()->Add());
  total->SetColumn(view->Columns(1));
  total->SetKind(skCount);
  auto* group = static_cast<TqcGridTableSummaryItem*>(summary->DefaultGroupSummaryItems()->Add());
  group->SetColumn(view->Columns(1));
  group->SetKind(skCount);
  group->SetPosition(spFooter);
  view->Columns(0)->SetGroupIndex(0);
  // The groups exist only once the column has its group index, so expanding comes after grouping.
  // Six rows fall into three groups of two, which gives the counts checked below: 6 for the total
  // and 2 for a group.
  view->ViewData()->Expand(false);
  view->OptionsView()->SetFooter(true);
  view->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
  grid->SetActiveLevel(view->Level());
  Layout(view);
  TqcGridTableViewInfo* vi = view->ViewInfo();
  TqcGridFooterViewInfo* footer = vi->FooterViewInfo();
  ASSERT_EQ(1, footer->Count()) << "the grouped column is hidden";
  // The cell's text is read only after CalculateParams has run; the group footer cell further down
  // is handled the same way.
  footer->Items(0)->CalculateParams();
  EXPECT_EQ("6", footer->Items(0)->Text);
  auto* rows = dynamic_cast<TqcGridTableRowsViewInfo*>(vi->RecordsViewInfo());
  ASSERT_NE(nullptr, rows);
  ASSERT_GT(rows->RowFootersCount(), 0);
  TqcGridRowFootersViewInfo* footers = nullptr;
  // Not every row carries footers, so the search goes on until RowFooters returns something and
  // stops at the first row that has them.
  for (int i = 0; i < rows->RowCount() && !footers; ++i) footers = rows->RowFooters(rows->Rows(i));
  ASSERT_NE(nullptr, footers);
  ASSERT_EQ(1, footers->Count());
  TqcGridRowFooterViewInfo* rowFooter = footers->Items(0);
  ASSERT_EQ(1, rowFooter->Count());
  rowFooter->Items(0)->CalculateParams();
  EXPECT_EQ("2", rowFooter->Items(0)->Text);
  TqcCustomGridHitTest* hit = vi->GetHitTestAt(TPoint(rowFooter->Items(0)->Bounds.Left + 2, rowFooter->Items(0)->Bounds.Top + 2));
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(208, hit->HitTestCode());
}

}  // namespace
}  // namespace qcgridtest
