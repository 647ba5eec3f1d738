// Cell view infos and painters: geometry, text measures, the normal/hot/pressed
// state machine under real mouse input and the tracking leave notice, cells
// outside the clip, and cell hints kept on the screen.
#include <gtest/gtest.h>

#include "grid_test_support.h"

namespace qcgridtest {
namespace {

class TGeometryCell : public TqcCustomGridCellViewInfo {
public:
  TGeometryCell(TqcBorders ABorders, int AWidth) : FBorders(ABorders), FWidth(AWidth) {}
  int BorderWidth(TqcBorder) override { return FWidth; }

protected:
  TqcBorders GetBorders() override { return FBorders; }

private:
  TqcBorders FBorders;
  int FWidth;
};

TEST(GridCells, Geometry) {
  struct TCase {
    const char* name;
    TqcBorders borders;
    int width;
    TRect content, textArea, left, top;
  };
  const TCase cases[] = {
      {"all borders of 1", qcAllBorders, 1, TRect(1, 1, 9, 9), TRect(3, 3, 7, 7), TRect(0, 0, 1, 10), TRect(1, 0, 9, 1)},
      {"no borders", qcNoBorders, 1, TRect(0, 0, 10, 10), TRect(2, 2, 8, 8), TRect(), TRect()},
      {"left and bottom of 2", TqcBorders(qcBorderBit(bLeft) | qcBorderBit(bBottom)), 2, TRect(2, 0, 10, 8),
       TRect(4, 2, 8, 6), TRect(0, 0, 2, 10), TRect()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGeometryCell cell(c.borders, c.width);
    cell.Calculate(0, 0, 10, 10);
    EXPECT_EQ(cell.GetContentBounds(), c.content);
    EXPECT_EQ(cell.TextAreaBounds(), c.textArea);
    if (c.borders & qcBorderBit(bLeft)) {
      EXPECT_EQ(cell.GetBorderBounds(bLeft), c.left);
    }
    if (c.borders & qcBorderBit(bTop)) {
      EXPECT_EQ(cell.GetBorderBounds(bTop), c.top);
    }
    cell.Offset(5, 7);
    TRect moved = c.content;
    OffsetRect(moved, 5, 7);
    EXPECT_EQ(cell.GetContentBounds(), moved);
  }
}

TEST_F(QcGridTest, TextMeasuresAddTheMargins) {
  TTestGridView* view = AddView("A", 2);
  ShowForm();
  auto* cell = static_cast<TqcCustomGridViewCellViewInfo*>(view->ViewInfo()->Cells(0));
  TqcCanvas* canvas = view->Site()->GetActiveCanvas();
  canvas->SetFont(cell->Params.Font);
  EXPECT_EQ(cell->TextWidth(), canvas->TextWidth(cell->Text) + 4);
  EXPECT_EQ(cell->TextHeight(), canvas->TextHeight(cell->Text) + 4);
  int flags = cell->TextFlags(false);
  EXPECT_TRUE(flags & qcSingleLine);
  EXPECT_TRUE(flags & qcShowEndEllipsis);
  cell->MultiLine = true;
  EXPECT_TRUE(cell->TextFlags(false) & qcWordBreak);
}

class GridCellStates : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    view = AddView("A", 4);
    ShowForm();
  }
  TqcCustomGridCellViewInfo* Cell(int I) { return view->ViewInfo()->Cells(I); }
  void MoveTo(int X, int Y) {
    TPoint p = view->Site()->ClientToScreen(TPoint(X, Y));
    InputMouseMove(p.X, p.Y);
    Pump();
  }
  void Button(bool ADown) {
    InputMouseButton(ibLeft, ADown);
    Pump();
  }
  TTestGridView* view = nullptr;
};

TEST_F(GridCellStates, HotTrackingFollowsThePointer) {
  MoveTo(10, 25);
  EXPECT_EQ(Cell(1)->State(), gcsSelected);
  EXPECT_EQ(Cell(0)->State(), gcsNone);
  MoveTo(10, 45);
  EXPECT_EQ(Cell(2)->State(), gcsSelected);
  // the tracking timer notices that the pointer left cell 1
  AdvanceManualClock(30);
  EXPECT_EQ(Cell(1)->State(), gcsNone);
  EXPECT_EQ(Cell(2)->State(), gcsSelected);
  // the leave notice itself returns a hot cell to normal
  Cell(2)->MouseTrackingLeave();
  EXPECT_EQ(Cell(2)->State(), gcsNone);
  // a press on a cell that cannot be pressed keeps it hot
  MoveTo(10, 5);
  Button(true);
  EXPECT_EQ(Cell(0)->State(), gcsSelected);
  Button(false);
}

TEST_F(GridCellStates, PressableAndToggleCells) {
  view->PressableCells = true;
  MoveTo(10, 25);
  EXPECT_EQ(Cell(1)->State(), gcsSelected);
  Button(true);
  EXPECT_EQ(Cell(1)->State(), gcsPressed);
  EXPECT_EQ(view->Site()->MouseCaptureObject(), Cell(1));
  MoveTo(10, 65);  // away while holding the capture: no longer pressed
  EXPECT_NE(Cell(1)->State(), gcsPressed);
  EXPECT_EQ(view->Site()->MouseCaptureObject(), Cell(1));
  MoveTo(10, 30);  // back over it
  EXPECT_EQ(Cell(1)->State(), gcsPressed);
  Button(false);
  view->Site()->SetMouseCaptureObject(nullptr);
  // a hot cell that loses the capture returns to normal
  MoveTo(10, 45);
  ASSERT_EQ(Cell(2)->State(), gcsSelected);
  Cell(2)->SetMouseCapture(true);
  view->Site()->SetMouseCaptureObject(nullptr);
  EXPECT_EQ(Cell(2)->State(), gcsNone);

  view->PressableCells = false;
  view->ToggleCells = true;
  MoveTo(10, 5);
  EXPECT_EQ(Cell(0)->State(), gcsSelected);
  Button(true);
  Button(false);
  EXPECT_EQ(Cell(0)->State(), gcsPressed);
  MoveTo(12, 6);  // a pressed toggle stays pressed while moved over
  EXPECT_EQ(Cell(0)->State(), gcsPressed);
  Button(true);
  Button(false);
  EXPECT_EQ(Cell(0)->State(), gcsSelected);
}

struct TCountingPainter : TqcCustomGridCellPainter {
  using TqcCustomGridCellPainter::TqcCustomGridCellPainter;
  static inline int painted = 0;
  void Paint() override { ++painted; }
};

struct TCountedCell : TqcCustomGridCellViewInfo {
  TqcCustomGridCellPainterClass GetPainterClass() override {
    return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) { return new TCountingPainter(C, V); };
  }
};

TEST_F(QcGridTest, CellOutsideTheClipIsNotPainted) {
  Pump();
  TBitmap bitmap;
  bitmap.SetSize(50, 50);
  TqcCanvas canvas(&bitmap.Canvas());
  canvas.IntersectClipRect(TRect(0, 0, 10, 10));
  TCountedCell outside, inside;
  outside.Calculate(20, 20, 10, 10);
  inside.Calculate(5, 5, 10, 10);
  TCountingPainter::painted = 0;
  outside.Paint(&canvas);
  EXPECT_EQ(TCountingPainter::painted, 0);
  inside.Paint(&canvas);
  EXPECT_EQ(TCountingPainter::painted, 1);
}

class GridHints : public GridCellStates {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    view = AddView("A", 0);
    view->Records = {"short", String(300, 'w'), "tiny"};
    ShowForm();
  }
};

TEST_F(GridHints, ClippedTextShowsAHintOverItsText) {
  MoveTo(10, 5);
  EXPECT_EQ(view->Controller()->HintWindow(), nullptr);
  MoveTo(10, 25);
  THintWindow* hint = view->Controller()->HintWindow();
  ASSERT_NE(hint, nullptr);
  TRect textArea = static_cast<TqcCustomGridViewCellViewInfo*>(Cell(1))->TextAreaBounds();
  TPoint origin = view->Site()->ClientToScreen(TPoint(textArea.Left, textArea.Top));
  TRect hb = view->Controller()->HintBounds();
  EXPECT_EQ(hb.Left, origin.X + 2);
  EXPECT_EQ(hb.Top, origin.Y + 2);
  TRect work = qcGetMonitorWorkArea(origin);
  EXPECT_LE(hb.Right, work.Right);  // cut at the work area's edge
  MoveTo(12, 26);  // the same hint is left alone
  EXPECT_EQ(view->Controller()->HintWindow(), hint);
  MoveTo(10, 45);  // a cell whose text fits: no hint
  EXPECT_EQ(view->Controller()->HintWindow(), nullptr);
}

TEST_F(GridHints, HugeAndBrokenTextHintsWithoutHanging) {
  String huge(1 << 20, 'x');
  for (size_t i = 0; i < huge.size(); i += 97) huge[i] = ' ';
  view->Records[1] = huge;
  view->Records[2] = String("\xff\xfe\xc3") + String(300, 'w') + String(40, '\x80');
  view->LayoutChanged(true);
  Pump();
  MoveTo(10, 25);
  ASSERT_NE(view->Controller()->HintWindow(), nullptr);
  TRect work = qcGetMonitorWorkArea(view->Site()->ClientToScreen(TPoint(0, 0)));
  EXPECT_LE(view->Controller()->HintBounds().Right, work.Right);
  EXPECT_LE(view->Controller()->HintBounds().Bottom, work.Bottom);
  MoveTo(10, 45);  // from one hint straight to the next
  AdvanceManualClock(50);
  EXPECT_NE(view->Controller()->HintWindow(), nullptr);
}

}  // namespace
}  // namespace qcgridtest
