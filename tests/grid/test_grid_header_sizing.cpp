// Sizing columns and rows with the mouse: the width the drop leaves (the
// MinWidth floor, the widths written back with ColumnAutoWidth), the sizing
// line while the edge moves, best fit on a double click, row heights under
// DataRowSizing and GroupRowSizing, and a double click giving a row back the
// height the view measures.
#include "test_grid_header_fixture.h"

namespace qcgridheadertest {
namespace {

// Finds the edges that can be grabbed and drags them. SizeBy leaves the button down so that a test
// can look at the sizing in progress, and the caller ends it with Release or Esc.
class GridHeaderSizing : public GridHeaderMouse {
public:
  TPoint Edge(const String& ACaption) const {
    TqcGridColumnHeaderViewInfo* cell = HeaderCell(ACaption);
    // One pixel inside the cell's right edge, where a press takes hold of the column's width and
    // not of its header.
    return TPoint(cell->Bounds.Right - 1, (cell->Bounds.Top + cell->Bounds.Bottom) / 2);
  }
  // Presses AFrom and moves by ADelta in steps (the sizing starts at the press).
  void SizeBy(const TPoint& AFrom, const TPoint& ADelta) {
    // Unlike DragTo there is no first step out of the drag-detect area, as a press on an edge
    // starts the sizing at once.
    Press(AFrom);
    MoveTo(TPoint(AFrom.X + ADelta.X / 2, AFrom.Y + ADelta.Y / 2));
    MoveTo(TPoint(AFrom.X + ADelta.X, AFrom.Y + ADelta.Y));
  }
  int VisibleWidths() const {
    int sum = 0;
    // Adds up the columns' own widths, not those of the header cells, so the two sums can be
    // compared under ColumnAutoWidth.
    for (int i = 0; i < view->VisibleColumnCount(); ++i) sum += view->VisibleColumns(i)->Width();
    return sum;
  }
  TqcCustomGridRowViewInfo* Row(int AIndex) const {
    // Data rows and group rows share this base, so one helper serves both. The row must be laid
    // out, as the callers use the result without a check.
    return dynamic_cast<TqcCustomGridRowViewInfo*>(view->ViewData()->GetRecordByIndex(AIndex)->ViewInfo());
  }
  // The bottom edge of a row in the indicator (site coordinates).
  TPoint RowEdge(int AIndex) const {
    TqcCustomGridRowViewInfo* row = Row(AIndex);
    TqcGridIndicatorViewInfo* indicator = view->ViewInfo()->IndicatorViewInfo();
    // The point lies in the indicator, so the indicator must be shown and laid out first. A row's
    // edge moves with its height, so it has to be asked for again after a sizing.
    return TPoint((indicator->Bounds.Left + indicator->Bounds.Right) / 2, row->Bounds.Bottom - 1);
  }
};

TEST_F(GridHeaderSizing, DraggingTheEdgeSizesTheColumnDownToItsMinWidth) {
  struct TCase {
    bool AutoWidth;
    // 30 widens the column, for example from 293 to 323 without automatic widths. -1000 is far
    // more than its width and has to end at MinWidth.
    int Delta;
  } cases[] = {{false, 30}, {false, -1000}, {true, 30}, {true, -1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "auto width " << c.AutoWidth << ", by " << c.Delta);
    Make(qcgridsamples::MakeSitesGrid, 20);
    view->OptionsView()->SetColumnAutoWidth(c.AutoWidth);
    Layout();
    int sizeChanges = 0;
    // Under ColumnAutoWidth the other columns give or take the difference, but the event must
    // still come once and name only the column whose edge was dragged.
    view->OnColumnSizeChanged = [&](TqcGridTableView*, TqcGridColumn* col) {
      EXPECT_EQ(Column("Name"), col);
      ++sizeChanges;
    };
    // Read from the header cell, because under ColumnAutoWidth the width shown can differ from the
    // column's own width before the drop.
    int before = HeaderCell("Name")->Width;
    int total = view->ViewInfo()->HeaderViewInfo()->ItemsWidth();
    SizeBy(Edge("Name"), TPoint(c.Delta, 0));
    EXPECT_EQ(Column("Name"), Controller()->SizingColumn());
    Release();
    // The drop changes the columns. The header cells checked below show it for certain only after
    // a new layout.
    Layout();
    EXPECT_EQ(nullptr, Controller()->SizingColumn());
    EXPECT_EQ(1, sizeChanges);
    int expected = c.Delta > 0 ? before + c.Delta : Column("Name")->MinWidth();
    EXPECT_EQ(expected, HeaderCell("Name")->Width);
    if (c.AutoWidth) {
      EXPECT_EQ(total, view->ViewInfo()->HeaderViewInfo()->ItemsWidth()) << "the columns still fill the view";
      EXPECT_EQ(total, VisibleWidths()) << "the widths shown are the columns' own";
      EXPECT_EQ(expected, Column("Name")->Width());
    } else {
      EXPECT_EQ(expected, Column("Name")->Width());
      EXPECT_EQ(65, Column("Code")->Width()) << "the others keep theirs";
    }
  }
}

TEST_F(GridHeaderSizing, ALineMarksTheNewEdgeFromTheHeaderToTheBottomOfTheData) {
  Make(qcgridsamples::MakeSitesGrid, 20);
  view->OptionsView()->SetColumnAutoWidth(false);
  Layout();
  TqcGridColumnHeaderViewInfo* name = HeaderCell("Name");
  SizeBy(Edge("Name"), TPoint(-40, 30));
  auto* sizing = dynamic_cast<TqcGridColumnHorzSizingObject*>(Controller()->DragAndDropObject());
  ASSERT_NE(nullptr, sizing);
  // The sizing follows the sideways movement alone: from 293 it goes to 253, and the 30 pixels
  // down do not count. The column itself keeps its width until the drop.
  EXPECT_EQ(name->Width - 40, sizing->CurrentSize());
  int x = name->Bounds.Left + name->Width - 40;
  // The line is two pixels wide, one on either side of the new edge, and is compared in screen
  // coordinates.
  TPoint top = Screen(TPoint(x - 1, name->Bounds.Top));
  TPoint bottom = Screen(TPoint(x + 1, view->ViewInfo()->ClientBounds.Bottom));
  EXPECT_EQ(TRect(top.X, top.Y, bottom.X, bottom.Y), sizing->SizingMarkScreenBounds());
  InputKeyStroke(VK_ESCAPE);
  Pump();
  Release();
  EXPECT_EQ(293, Column("Name")->Width()) << "Esc: nothing changes";
  EXPECT_EQ(nullptr, Controller()->SizingColumn());
}

TEST_F(GridHeaderSizing, ADoubleClickOnTheEdgeGivesTheBestFit) {
  Make(qcgridsamples::MakeSitesGrid, 20);
  view->OptionsView()->SetColumnAutoWidth(false);
  Layout();
  int sorted = 0;
  view->OnColumnHeaderClick = [&](TqcGridTableView*, TqcGridColumn*) { ++sorted; };
  int best = Column("Name")->GetBestFitWidth();
  // If the sample already had its best width, the double click would change nothing and the test
  // would prove nothing.
  ASSERT_NE(best, Column("Name")->Width());
  DoubleClick(Edge("Name"));
  EXPECT_EQ(best, Column("Name")->Width());
  EXPECT_EQ(0, sorted) << "the edge is no header press";
  EXPECT_EQ(soAscending, Column("Code")->SortOrder());
}

TEST_F(GridHeaderSizing, RowsSizeUnderTheirOptionsAndADoubleClickResetsThem) {
  struct TCase {
    const char* Name;
    TMaker Maker;
    bool GroupRow;
  } cases[] = {{"a data row", qcgridsamples::MakeSitesGrid, false}, {"a group row", qcgridsamples::MakeHistoryGrid, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Make(c.Maker, 12);
    // The row edges are grabbed in the indicator, so it has to be shown before RowEdge is asked.
    view->OptionsView()->SetIndicator(true);
    Layout();
    int before = Row(0)->Bounds.Height();
    // without the option the edge is no edge
    SizeBy(RowEdge(0), TPoint(0, 12));
    Release();
    Layout();
    EXPECT_EQ(before, Row(0)->Bounds.Height());
    if (c.GroupRow)
      view->OptionsCustomize()->SetGroupRowSizing(true);
    else
      view->OptionsCustomize()->SetDataRowSizing(true);
    Layout();
    // The next press comes at the same spot as the one before. Without the pause it could count as
    // a double click and reset the height instead of sizing the row.
    AdvanceManualClock(1000);
    SizeBy(RowEdge(0), TPoint(0, 12));
    Release();
    Layout();
    EXPECT_EQ(before + 12, Row(0)->Bounds.Height());
    // The dragged height is stored in the view's options, for data rows and group rows apart. The
    // double click below sets it back to 0, which leaves the height to the view's own measuring.
    EXPECT_GT(c.GroupRow ? view->OptionsView()->GroupRowHeight() : view->OptionsView()->DataRowHeight(), 0);
    AdvanceManualClock(1000);
    DoubleClick(RowEdge(0));
    Layout();
    EXPECT_EQ(0, c.GroupRow ? view->OptionsView()->GroupRowHeight() : view->OptionsView()->DataRowHeight());
    EXPECT_EQ(before, Row(0)->Bounds.Height());
  }
}

}  // namespace
}  // namespace qcgridheadertest
