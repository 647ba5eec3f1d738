// Rows of the table view as laid out and drawn: heights of data, group and
// new-item rows, the preview line, expand buttons and hit tests, rows taller
// than the view, cells with hostile texts, and the rows in every look.
// Set QM_GRID_PNG_DIR to keep the pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "editors/qcTextEdit.h"
#include "grid/qcStyles.h"
#include "test_grid_rows_support.h"

namespace qcgridrowstest {
namespace {

// Drives a grid on a shown form: each test builds a view, sets its options, forces a layout and
// compares the row view infos' bounds, texts and hit codes with numbers worked out from the
// options. Heights that depend on the font are measured at run time, so the expectations hold for
// whatever font the site has. Pump lets pending messages run between a change and the layout that
// follows. Row and cell view infos belong to a layout, so tests that lay out again after a change
// mostly look them up afresh. The last test builds eight grids at once and can save them as a
// picture.
class GridRows : public GridRowsTest {
protected:
  // The height of one line of the site's font.
  static int LineHeight(TRowsView* AView) {
    // The text is measured with the site's own canvas and font, so the expected heights follow the
    // machine's font instead of being fixed pixel counts.
    TqcGridSite* site = AView->Site();
    return site->GetActiveCanvas()->FontHeight(&site->Font());
  }
  // AIndex counts laid-out rows from the top of the view, without the new-item row, so after
  // scrolling index 0 is no longer record 0. The result is null when that row is of another kind,
  // such as a group row, so callers assert it first.
  static TqcGridDataRowViewInfo* DataRow(TRowsView* AView, int AIndex) {
    return dynamic_cast<TqcGridDataRowViewInfo*>(AView->Rows()->Items(AIndex));
  }
};

TEST_F(GridRows, RowHeightsFollowTheOptions) {
  struct TCase {
    const char* Name;
    int DataRowHeight;
    int Separator;
    bool HorzLines;
    int Expected;  // -1: one line plus the cell's room plus the grid line
  };
  // The negative values are markers, resolved below once the line height is known: -2 leaves out
  // the grid line and -3 adds a separator of 3 to line + 1. A fixed height of 30 stays 30 although
  // horizontal lines are on, while a separator comes on top of it: 30 + 2 = 32.
  const TCase cases[] = {
      {"from the cells", 0, 0, true, -1},
      {"without horizontal lines", 0, 0, false, -2},
      {"with a separator", 0, 3, true, -3},
      {"fixed", 30, 0, true, 30},
      {"fixed with a separator", 30, 2, true, 32},
  };
  TRowsView* view = AddRowsView(5, 2);
  ShowForm();
  // the editor's single-line height in the cell
  TqcGridSite* site = view->Site();
  int line = view->Items(0)->GetDefaultCellHeight(site->GetActiveCanvas(), &site->Font());
  // The cell must need more than the bare text line; if both were equal, the cases could not show
  // that the cell's own room is counted in the row.
  ASSERT_GT(line, LineHeight(view));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    view->DataRowHeightValue = c.DataRowHeight;
    view->RowSeparatorWidthValue = c.Separator;
    view->HorzLines = c.HorzLines;
    // The options are written straight into the view's members, so the test itself drops the
    // cached values; otherwise the layout could go on using the heights of the previous case.
    view->ViewInfoCache()->Invalidate(true);
    view->Layout();
    int expected = c.Expected;
    if (expected == -1) expected = line + 1;
    if (expected == -2) expected = line;
    if (expected == -3) expected = line + 1 + 3;
    TqcGridDataRowViewInfo* row = DataRow(view, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Bounds.Height(), expected);
    // rows follow each other without gaps
    EXPECT_EQ(DataRow(view, 1)->Bounds.Top, row->Bounds.Bottom);
    EXPECT_EQ(row->SeparatorBounds().Height(), c.Separator);
  }
}

TEST_F(GridRows, TheRowHeightAdjustmentKeepsARowAtLeastOnePixelAndAddsTheGridLine) {
  TRowsView* view = AddRowsView(1, 1);
  ShowForm();
  TqcGridRowsViewInfo* rows = view->Rows();
  struct TCase {
    int Height;
    bool HorzLines;
    int Expected;
  };
  // The height is first raised to at least 1 and then the grid line is added: 0 and -7 give 1
  // without lines, and 0 gives 2 with them. The upper limit of 100000 holds for the result
  // including the line, so 5000000 gives 100000 and not 100001.
  for (const TCase& c : {TCase{0, false, 1}, TCase{-7, false, 1}, TCase{0, true, 2}, TCase{17, true, 18},
                         TCase{17, false, 17}, TCase{5000000, true, 100000}}) {
    SCOPED_TRACE(testing::Message() << c.Height << " lines " << c.HorzLines);
    view->HorzLines = c.HorzLines;
    EXPECT_EQ(rows->AdjustRowHeight(c.Height), c.Expected);
  }
}

TEST_F(GridRows, GroupRowsTakeTheLargerOfTheirTextAndTheMinimumRowHeight) {
  TRowsView* view = AddSitesView(6, 2);
  // Grouping by the first column puts a group row at the top, which is why row 0 is cast to a
  // group row below.
  view->Items(0)->SetGroupIndex(0);
  ShowForm();
  struct TCase {
    int GroupRowHeight;
    int Separator;
    int Expected;  // -1: the minimum row height
  };
  // A group row height of 0 means none is set, and the row takes the minimum row height, asked for
  // only after the layout because it depends on the font. The separator is added to a set height:
  // 25 + 4 = 29.
  for (const TCase& c : {TCase{0, 0, -1}, TCase{25, 0, 25}, TCase{25, 4, 29}}) {
    SCOPED_TRACE(testing::Message() << c.GroupRowHeight << " + " << c.Separator);
    view->GroupRowHeightValue = c.GroupRowHeight;
    view->RowSeparatorWidthValue = c.Separator;
    view->ViewInfoCache()->Invalidate(true);
    view->Layout();
    auto* row = dynamic_cast<TqcGridGroupRowViewInfo*>(view->Rows()->Items(0));
    ASSERT_NE(row, nullptr);
    int expected = c.Expected == -1 ? view->Rows()->MinimumRowHeight() : c.Expected;
    EXPECT_EQ(row->Bounds.Height(), expected);
  }
}

TEST_F(GridRows, AGroupRowHasItsExpandButtonInItsIndentedCellAndAClickToggles) {
  TRowsView* view = AddSitesView(6, 2);
  view->Items(0)->SetGroupIndex(0);
  ShowForm();
  TqcCustomGridTableViewData* data = view->ViewData();
  // Without expanding the first group, row 1 would be the next group row and the lookup of a data
  // row there would give null.
  data->Records(0)->SetExpanded(true);
  Pump();
  view->Layout();
  auto* group = dynamic_cast<TqcGridGroupRowViewInfo*>(view->Rows()->Items(0));
  ASSERT_NE(group, nullptr);
  int size = view->RowsViewInfo()->ExpandButtonSize();
  const TRect& button = group->ExpandButtonBounds;
  TRect cell = group->Cell()->Bounds;
  // The button keeps 3 pixels free on either side, so its area is size + 6 wide: a button of 9
  // would stand 3 pixels into an area of 15. Vertically it is centred in the area, with the half
  // pixel of an odd remainder dropped by the integer division.
  EXPECT_EQ(button.Left, cell.Left + 3);
  EXPECT_EQ(button.Width(), size);
  TRect area = group->Cell()->ExpandButtonAreaBounds();
  EXPECT_EQ(area.Width(), size + 6);
  EXPECT_EQ(button.Top, (area.Top + area.Bottom - size) / 2);
  EXPECT_EQ(group->Cell()->Text, "Site : S1");
  // the data rows under it are indented by one level
  TqcGridDataRowViewInfo* row = DataRow(view, 1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->LevelIndentBounds().Width(), size + 6);
  ASSERT_NE(row->ColumnCells(0), nullptr);
  EXPECT_EQ(row->ColumnCells(0)->Bounds.Left, row->Bounds.Left + size + 6);
  // the button, the cell and a data cell answer hit tests
  TPoint inButton((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
  TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAt(inButton);
  EXPECT_EQ(hit->HitTestCode(), TqcGridExpandButtonHitTest::kHitTestCode);
  // Five pixels from the right edge is well clear of the button on the left, so the same group
  // cell must now answer as a record and not as an expand button.
  hit = view->ViewInfo()->GetHitTestAt(TPoint(cell.Right - 5, cell.Top + 2));
  EXPECT_EQ(hit->HitTestCode(), TqcGridRecordHitTest::kHitTestCode);
  hit = view->ViewInfo()->GetHitTestAt(TPoint(row->ColumnCells(0)->Bounds.Left + 2, row->Bounds.Top + 2));
  ASSERT_EQ(hit->HitTestCode(), TqcGridRecordCellHitTest::kHitTestCode);
  // The grouped column still has a cell in the data rows of this view, so the first cell reports
  // the very item the view is grouped by.
  EXPECT_EQ(static_cast<TqcGridRecordCellHitTest*>(hit)->Item, view->Items(0));
  // a click on the button closes the group
  TPoint p = view->Site()->ClientToScreen(inButton);
  InputMouseMove(p.X, p.Y);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(data->Records(0)->Expanded());
}

TEST_F(GridRows, APreviewIsMaxLineCountLinesHighAndTopPlacementMovesTheCellsDown) {
  TRowsView* view = AddRowsView(4, 3);
  source.Rows[0][2] = Variant("A long note that is shown under the row as its preview line.");
  view->Preview.Visible = true;
  view->Preview.Column = view->Items(2);
  // With automatic height off, the preview takes MaxLineCount lines whatever its text needs: with
  // a line of 14 pixels that is 3 * 14 + 1 = 43.
  view->Preview.AutoHeight = false;
  view->Preview.MaxLineCount = 3;
  ShowForm();
  view->Layout();
  TqcGridDataRowViewInfo* row = DataRow(view, 0);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->HasPreview());
  int line = LineHeight(view);
  // three lines and the grid line under them
  EXPECT_EQ(row->PreviewHeight(), 3 * line + 1);
  int height = row->Bounds.Height();
  TRect cells = row->CellsBounds();
  EXPECT_EQ(cells.Top, row->Bounds.Top);
  EXPECT_EQ(row->Preview()->Bounds.Top, cells.Bottom);
  // Moving the preview to the top only swaps the two parts: the row's total height must stay as it
  // was, and the cells start below the preview by its full height.
  view->Preview.PlaceTop = true;
  view->Layout();
  row = DataRow(view, 0);
  EXPECT_EQ(row->Bounds.Height(), height);
  EXPECT_EQ(row->Preview()->Bounds.Top, row->Bounds.Top);
  EXPECT_EQ(row->CellsBounds().Top, row->Bounds.Top + row->PreviewHeight());
  // the preview answers its own hit test
  TPoint p(row->Preview()->Bounds.Left + 30, row->Preview()->Bounds.Top + 2);
  EXPECT_EQ(view->ViewInfo()->GetHitTestAt(p)->HitTestCode(), 231);
}

TEST_F(GridRows, TheNewItemRowComesFirstWithItsTextUntilFocused) {
  TRowsView* view = AddRowsView(4, 2);
  view->NewItemRowValue = true;
  // The view's option and the data controller's are set separately, and both are in place before
  // the view data is asked to check for the new-item record.
  view->TqcCustomGridView::DataController()->SetUseNewItemRow(true);
  view->ViewData()->CheckNewItemRecord();
  ShowForm();
  grid->SetFocus();
  Pump();
  view->SetFocused(true);
  Pump();
  view->Layout();
  auto* newItem = dynamic_cast<TqcGridNewItemRowViewInfo*>(view->Rows()->NewItemRow());
  ASSERT_NE(newItem, nullptr);
  TqcGridDataRowViewInfo* first = DataRow(view, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(newItem->Bounds.Top, view->Rows()->Bounds.Top);
  // The separator of 6 lies inside the new-item row's own bounds, at the bottom: with data rows of
  // 20 the row is 26 high, and the first data row follows directly after it.
  EXPECT_EQ(newItem->Bounds.Height(), first->Bounds.Height() + 6);
  EXPECT_EQ(first->Bounds.Top, newItem->Bounds.Bottom);
  EXPECT_EQ(newItem->SeparatorBounds().Height(), 6);
  EXPECT_EQ(newItem->SeparatorBounds().Bottom, newItem->Bounds.Bottom);
  EXPECT_TRUE(newItem->ShowsInfoText());
  EXPECT_EQ(newItem->InfoText(), "Click here to add a new row");
  EXPECT_EQ(newItem->CellCount(), 0);
  // The text and the cells exclude each other: while the text shows, the row has no cells, and
  // once it takes the focus it has one for each of the two columns. The row is looked up again
  // because the change needs a new layout.
  view->TqcCustomGridView::DataController()->SetNewItemRowFocusing(true);
  Pump();
  view->Layout();
  newItem = dynamic_cast<TqcGridNewItemRowViewInfo*>(view->Rows()->NewItemRow());
  ASSERT_NE(newItem, nullptr);
  EXPECT_FALSE(newItem->ShowsInfoText());
  EXPECT_EQ(newItem->CellCount(), 2);
}

TEST_F(GridRows, ARowTallerThanTheViewCountsAsOneAndPagesMove) {
  TRowsView* view = AddRowsView(5, 2);
  // A row of 1000 pixels does not fit in the grid, so no row is fully visible.
  view->DataRowHeightValue = 1000;
  ShowForm();
  view->Layout();
  EXPECT_EQ(view->Rows()->Count(), 1);
  // The cut-off row still counts as one visible row. Were it counted as none, a page would have no
  // records to move by; here a page goes from top record 0 to 1.
  EXPECT_EQ(view->Rows()->VisibleCount(), 1);
  EXPECT_TRUE(view->Rows()->HasPartVisibleRow());
  TqcCustomGridTableController* controller = view->TableController();
  controller->ScrollPage(true);
  Pump();
  view->Layout();
  EXPECT_EQ(controller->TopRecordIndex(), 1);
  EXPECT_EQ(view->Rows()->Items(0)->GridRecord()->Index(), 1);
}

TEST_F(GridRows, ATwoLineCellGrowsItsRowButNeverBelowTheDataRowHeight) {
  TRowsView* view = AddRowsView(3, 2);
  source.Rows[0][1] = Variant("first line\nsecond line");
  // Each row is now measured by its own contents, so the two-line text raises row 0 alone and row
  // 1 stays at the minimum.
  view->OptionsView()->SetCellAutoHeight(true);
  ShowForm();
  view->Layout();
  int minimum = view->Rows()->MinimumRowHeight();
  TqcGridDataRowViewInfo* tall = DataRow(view, 0);
  TqcGridDataRowViewInfo* plain = DataRow(view, 1);
  ASSERT_NE(tall, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(tall->Bounds.Height(), minimum);
  EXPECT_GE(tall->Bounds.Height(), 2 * LineHeight(view));
  EXPECT_EQ(plain->Bounds.Height(), minimum);
}

TEST_F(GridRows, AnOpenEditorFollowsItsCellWhenTheRowsAreLaidOutAgain) {
  TRowsView* view = AddUnboundView(5, 3);
  ShowForm();
  grid->SetFocus();
  Pump();
  view->SetFocused(true);
  view->Site()->SetFocus();
  Pump();
  TqcCustomGridTableController* controller = view->TableController();
  // The record is focused before the item, since the cell that the editor opens in and that
  // GetFocusedCellViewInfo returns is where the two meet.
  controller->FocusRecord(1, false);
  controller->SetFocusedItem(view->Items(1));
  Pump();
  view->Layout();
  controller->EditingController()->ShowEdit(view->Items(1));
  Pump();
  TqcCustomEdit* edit = controller->EditingController()->Edit();
  ASSERT_NE(edit, nullptr);
  auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(view->Items(1)->GetFocusedCellViewInfo());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(edit->BoundsRect(), cell->GetEditBounds());
  // a wider first column moves the cell: the editor goes with it
  view->Items(0)->SetWidth(150);
  Pump();
  view->Layout();
  // The cell is fetched again after the layout, while edit is the pointer from before: the editor
  // that was open must have been moved, not replaced by another. The second column starts at 150
  // because the first begins at the view's left edge.
  cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(view->Items(1)->GetFocusedCellViewInfo());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Bounds.Left, 150);
  EXPECT_EQ(edit->BoundsRect(), cell->GetEditBounds());
}

// A posted value is shown by its row alone (the rest of the layout is kept):
// the cell takes the new text in its column's content style, also after the
// column's style changed and after the column moved; the other cells keep
// theirs. The view takes its rows' options on as an interface of its own.
TEST_F(GridRows, APostedValueShowsInItsColumnsStyleAfterTheStyleChangedAndTheColumnMoved) {
  TRowsView* view = AddUnboundView(6, 3);
  ShowForm();
  Pump();
  view->Layout();
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  auto* repo = new TqcStyleRepository(form);
  // Each call makes a new style, so the step that changes the style gives the column another
  // object rather than recolouring the one it has.
  auto style = [&](TColor AColor) {
    auto* s = static_cast<TqcStyle*>(repo->CreateItemEx(qcComponentClass<TqcStyle>(), form));
    s->SetColor(AColor);
    return s;
  };
  TqcCustomGridTableItem* edited = view->Items(2);
  // Finds the cell by its item and not by its position, so it still gives the edited column's cell
  // after that column has moved. The result is null if the row is not a data row or has no such
  // cell.
  auto cell = [&](int ARow, TqcCustomGridTableItem* AItem) -> TqcGridTableDataCellViewInfo* {
    TqcGridDataRowViewInfo* row = DataRow(view, ARow);
    return row ? dynamic_cast<TqcGridTableDataCellViewInfo*>(row->GetCellViewInfoByItem(AItem)) : nullptr;
  };
  // posts ARecord's value of the edited column and moves the focus away, so
  // that the row draws in its content colours
  auto post = [&](int ARecord, const String& AText) {
    dc->ChangeFocusedRecordIndex(ARecord);
    dc->Edit();
    dc->SetEditValue(dc->GetItemIndex(edited), Variant(AText));
    dc->Post();
    // Record 5 is the last of the six; it is neither edited nor compared, so the focus colours
    // cannot disturb a check.
    dc->ChangeFocusedRecordIndex(5);
    Pump();
  };
  edited->Styles()->SetContent(style(clYellow));
  view->Layout();
  struct TStep {
    const char* Name;
    std::function<void()> Change;
    TColor Color;
  };
  // The steps build on each other: the last one moves the column while it still carries the aqua
  // style of the step before.
  const TStep steps[] = {
      {"as laid out", [] {}, clYellow},
      {"style changed", [&] { edited->Styles()->SetContent(style(clAqua)); }, clAqua},
      {"column moved first", [&] { edited->SetIndex(0); }, clAqua},
  };
  int record = 1;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Change();
    Pump();
    view->Layout();
    const String text = String("posted ") + step.Name;
    // The full layout is done before the value is posted, and post only pumps messages. The checks
    // below therefore see what the posted row did by itself.
    post(record, text);
    TqcGridTableDataCellViewInfo* c = cell(record, edited);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DisplayText, text);
    EXPECT_EQ(c->Params.Color, step.Color);
    EXPECT_EQ(VarToStr(dc->GetValue(record, dc->GetItemIndex(edited))), text);
    // the cells beside it and the rows around it keep their own values and colours
    for (int row : {record - 1, record + 1}) {
      TqcGridTableDataCellViewInfo* other = cell(row, edited);
      ASSERT_NE(other, nullptr);
      // The texts name the column by its place in the data, so the edited column keeps its "c2"
      // after it has moved to the front.
      EXPECT_EQ(other->DisplayText, "r" + IntToStr(row) + "c2");
      EXPECT_EQ(other->Params.Color, step.Color);
    }
    // Once the edited column stands at index 0, the item at 0 would be that column itself, so its
    // neighbour at 1 is taken instead.
    TqcGridTableDataCellViewInfo* beside = cell(record, view->Items(edited->Index() == 0 ? 1 : 0));
    ASSERT_NE(beside, nullptr);
    EXPECT_NE(beside->Params.Color, step.Color);
    // The edited records are 1, 3 and, since 5 is over the limit of 4, 1 again. Their neighbours
    // are thus even rows, which no step writes to, so they must still hold their first texts.
    record += 2;
    if (record > 4) record = 1;
  }
  // the moved column's cells stand first in their row
  ASSERT_NE(cell(1, edited), nullptr);
  EXPECT_LT(cell(1, edited)->Bounds.Left, cell(1, view->Items(1))->Bounds.Left);
}

TEST_F(GridRows, HostileCellTextsPaintInsideTheirCells) {
  std::string huge(1 << 20, 'W');
  // The length of 10 is passed because the constructor would otherwise stop at the zero byte and
  // keep only "nul". The first text is 1 << 20, that is 1048576, characters long, and the last
  // holds bytes that are not valid UTF-8.
  const std::vector<std::string> texts = {huge, "tab\there", "line\nbreak\r\nagain", std::string("nul\0inside", 10),
                                          "bad \xff\xfe utf-8 \xc3"};
  TRowsView* view = AddRowsView(int(texts.size()), 2, 60);
  for (size_t r = 0; r < texts.size(); ++r) source.Rows[r][0] = Variant(String(texts[r]));
  source.DataChanged();
  ShowForm();
  view->Layout();
  TqcGridRowsViewInfo* rows = view->Rows();
  ASSERT_EQ(rows->Count(), int(texts.size()));
  TBitmap bitmap(400, 300);
  TqcCanvas canvas(&bitmap.Canvas());
  // The bitmap is filled with a marker colour before painting, so a pixel outside the rows that no
  // longer has it was drawn beyond their bounds.
  canvas.FillRect(TRect(0, 0, 400, 300), clFuchsia);
  rows->Paint(&canvas);
  // The area the rows may draw in ends at the right edge of their content and at the sum of their
  // heights, not at the edge of the bitmap. Outside it, one pixel in three is tested in each
  // direction.
  TRect painted(rows->Bounds.Left, rows->Bounds.Top, rows->ContentRightEdge(), rows->Bounds.Top + rows->RowsHeight());
  for (int x = 0; x < 400; x += 3)
    for (int y = 0; y < 300; y += 3)
      if (!PtInRect(painted, TPoint(x, y))) {
        ASSERT_EQ(bitmap.Canvas().Pixel(x, y), TColor(clFuchsia)) << x << "," << y;
      }
  // each text stays in its own cell: the second column's cells keep their own text
  for (int r = 0; r < rows->Count(); ++r) {
    auto* row = dynamic_cast<TqcGridDataRowViewInfo*>(rows->Items(r));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->ColumnCells(1)->DisplayText, "r" + IntToStr(r) + "c1");
  }
}

TEST_F(GridRows, EmptyViewsPaintAndAnswerHitTests) {
  struct TCase {
    const char* Name;
    int Rows;
    int Columns;
    int Width;
  };
  for (const TCase& c : {TCase{"no columns", 3, 0, 80}, TCase{"no records", 0, 2, 80}, TCase{"zero widths", 3, 2, 0}}) {
    SCOPED_TRACE(c.Name);
    // Each case starts with a fresh grid, so no view or option of the case before is left. The
    // fixture's pointer must name the new grid before the view is added.
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 400, 300);
    TRowsView* view = AddRowsView(c.Rows, c.Columns, c.Width);
    ShowForm();
    view->Layout();
    TBitmap bitmap(400, 300);
    TqcCanvas canvas(&bitmap.Canvas());
    view->Rows()->Paint(&canvas);
    TqcCustomGridHitTest* hit = view->ViewInfo()->GetHitTestAt(TPoint(5, 5));
    ASSERT_NE(hit, nullptr);
    // A point that meets no row still gets a hit test object, with code 0, so callers need no null
    // check. Rows without columns or with zero-width columns keep their height and are still laid
    // out.
    if (c.Rows == 0) {
      EXPECT_EQ(hit->HitTestCode(), 0);
    } else {
      EXPECT_GT(view->Rows()->VisibleCount(), 0);
    }
  }
}

TEST_F(GridRows, TheNavigatorStripIsItsButtonsPlusTheOffsetWide) {
  TRowsView* view = AddRowsView(30, 2);
  ShowForm();
  // The strip's view info exists while the navigator is hidden, and the same pointer is used again
  // after the option is turned on.
  TqcNavigatorSiteViewInfo* site = view->RowsViewInfo()->NavigatorSiteViewInfo();
  EXPECT_FALSE(site->Visible());
  view->OptionsView()->SetNavigator(true);
  view->OptionsView()->SetNavigatorOffset(30);
  Pump();
  view->Layout();
  ASSERT_TRUE(site->Visible());
  TqcNavigatorViewInfo* navigator = site->NavigatorViewInfo();
  ASSERT_NE(navigator, nullptr);
  // The offset is free room to the right of the buttons: with buttons at least 150 wide the strip
  // is 180, and the buttons start at its left edge and end at least 30 before its right edge.
  EXPECT_EQ(site->Bounds.Width(), navigator->GetMinSize().cx + 30);
  EXPECT_EQ(navigator->Bounds().Left, site->Bounds.Left);
  EXPECT_LE(navigator->Bounds().Right, site->Bounds.Right - 30);
  // the rows end above it; it answers its own hit tests
  EXPECT_LE(view->Rows()->Bounds.Bottom, site->Bounds.Top);
  TPoint inside(site->Bounds.Left + 3, site->Bounds.Top + 3);
  EXPECT_EQ(view->ViewInfo()->GetHitTestAt(inside)->HitTestCode(), TqcGridNavigatorHitTest::kHitTestCode);
  // a layout leaves no button hot
  EXPECT_EQ(navigator->HotIndex(), -1);
}

// ---------------------------------------------------------------- pictures

TEST_F(GridRows, RowsInEveryLook) {
  delete grid;
  grid = nullptr;
  form->SetBounds(0, 0, 1000, 520);
  form->SetColor(clBtnFace);
  std::vector<TRowsView*> views;
  std::vector<TqcGrid*> grids;
  // The column is the look and the row the enabled state: grid 6 has look 2 and stands at 500, 260
  // in the lower, disabled row. Looks 0 to 2 are cast to a kind, and the fourth turns on the
  // native style instead.
  for (int i = 0; i < 8; ++i) {
    int look = i % 4;
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(10 + look * 245, 10 + (i / 4) * 250, 240, 240);
    if (i >= 4) g->SetEnabled(false);
    if (look < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    // The helper that adds a view works on the fixture's grid, so the pointer is moved to each new
    // grid in turn.
    grid = g;
    TRowsView* view = AddSitesView(9, 3, 3);
    // Only odd rows get a note, so the pictures show previews both with and without text.
    for (int r = 0; r < 9; ++r) source.Rows[size_t(r)][2] = Variant(r % 2 ? "a note on this row" : "");
    source.DataChanged();
    for (int c = 0; c < 3; ++c) view->Items(c)->SetWidth(70);
    view->Items(1)->SetCaption("Code");
    view->NewItemRowValue = true;
    view->Preview.Visible = true;
    view->Preview.Column = view->Items(2);
    view->Preview.MaxLineCount = 1;
    view->Items(0)->SetGroupIndex(0);
    view->ViewData()->CheckNewItemRecord();
    view->OptionsView()->SetNavigator(true);
    grids.push_back(g);
    views.push_back(view);
  }
  grid = nullptr;
  ShowForm();
  for (TRowsView* view : views) {
    TqcCustomGridTableViewData* data = view->ViewData();
    // Record 0 is the first group; opening it makes the following records data rows, so record 2
    // below is the second of them.
    data->Records(0)->SetExpanded(true);
    Pump();
    // the second data row focused on its second cell
    view->TableController()->FocusRecord(2, true);
    view->TableController()->SetFocusedItem(view->Items(1));
    Pump();
  }
  // the first grid of each look has the focus: its focused row shows selected
  views[0]->Grid()->SetFocus();
  Pump();
  views[0]->SetFocused(true);
  views[0]->Site()->SetFocus();
  Pump();
  // The focus has moved between the grids since they were last drawn, so all of them are asked to
  // paint again.
  for (TqcGrid* g : grids) g->Invalidate();
  Pump();
  // the pointer over the third data row's first cell
  TqcGridDataRowViewInfo* hotRow = dynamic_cast<TqcGridDataRowViewInfo*>(views[0]->Rows()->Items(3));
  ASSERT_NE(hotRow, nullptr);
  TRect hotCell = hotRow->ColumnCells(1)->Bounds;
  TPoint p = views[0]->Site()->ClientToScreen(TPoint(hotCell.Left + 5, hotCell.Top + 3));
  InputMouseMove(p.X, p.Y);
  Pump();
  TRowsView* first = views[0];
  auto* group = dynamic_cast<TqcGridGroupRowViewInfo*>(first->Rows()->Items(0));
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->HasExpandButton());
  // Without the variable getenv gives null and no file is written; the checks above run either
  // way.
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  if (dir) form->SaveToPng(String(dir) + "/grid_rows_looks.png");
}

}  // namespace
}  // namespace qcgridrowstest
