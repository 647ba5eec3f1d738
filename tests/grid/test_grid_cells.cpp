// Cell view infos and painters: geometry, text measures, the normal/hot/pressed
// state machine under real mouse input and the tracking leave notice, cells
// outside the clip, cell hints kept on the screen, and the press on a table
// view's data cell that opens its in-place editor.
#include <gtest/gtest.h>

#include <memory>

#include "editors/qcButtonEdit.h"
#include "editors/qcCheckBox.h"
#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "grid_table_test_view.h"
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

// ---------------------------------------------------------------- the press on a data cell

// A table view with a text column, a check box column (its editor takes a
// mouse activation) and a button edit column, over six generated rows.
class GridCellPress : public QcGridTest {
protected:
  enum TColumn { cText, cCheck, cButton };
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
    view = qcCreateGridView<TqcGridTableView>(form);
    AddColumn("Text", qcEditPropertiesClass<TqcTextEditProperties>(), qcValueType<TqcStringValueType>());
    AddColumn("Check", qcEditPropertiesClass<TqcCheckBoxProperties>(), qcValueType<TqcBooleanValueType>());
    AddColumn("Button", qcEditPropertiesClass<TqcButtonEditProperties>(), qcValueType<TqcStringValueType>());
    source = std::make_unique<TTableTestDataSource>();
    source->GeneratedCount = 6;
    source->Generator = [](int r, int c) -> Variant {
      return c == cCheck ? Variant(r % 2 == 0) : Variant("r" + IntToStr(r) + "c" + IntToStr(c));
    };
    view->TqcCustomGridView::DataController()->SetCustomDataSource(source.get());
    grid->RootLevel()->Add()->SetGridView(view);
    grid->SetActiveLevel(view->Level());
    ShowForm();
    view->Site()->SetFocus();
    Pump();
  }
  void TearDown() override {
    if (Controller()) Controller()->EditingController()->HideEdit(false);
    delete form;
    form = nullptr;
    source.reset();
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }
  void AddColumn(const String& ACaption, TqcCustomEditPropertiesClass AProperties, TqcValueTypeClass AValueType) {
    TqcGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->SetPropertiesClass(AProperties);
    column->DataBinding()->SetValueTypeClass(AValueType);
    column->SetWidth(120);
  }
  TqcGridTableController* Controller() { return view ? static_cast<TqcGridTableController*>(view->Controller()) : nullptr; }
  TqcGridEditingController* Editing() { return Controller()->EditingController(); }
  TqcGridTableDataCellViewInfo* Cell(int ARecord, int AColumn) {
    view->ViewInfo()->Calculate(view->ViewInfo()->SiteBounds);
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(view->ViewInfo()->RecordsViewInfo());
    if (!rows || ARecord >= rows->RowCount()) return nullptr;
    return dynamic_cast<TqcGridTableDataCellViewInfo*>(rows->Rows(ARecord)->GetCellViewInfoByItem(view->Columns(AColumn)));
  }
  // The middle of the cell's first edit button, or a point on its text.
  bool PressPoint(int ARecord, int AColumn, bool AOnButton, TPoint& P) {
    TqcGridTableDataCellViewInfo* cell = Cell(ARecord, AColumn);
    if (!cell || !cell->EditViewInfo()) return false;
    if (!AOnButton) {
      TRect r = cell->GetContentBounds();
      P = TPoint(r.Left + 6, (r.Top + r.Bottom) / 2);
      return true;
    }
    if (cell->EditViewInfo()->ButtonCount() == 0) return false;
    TRect r = cell->EditViewInfo()->Buttons(0)->Bounds;
    if (r.IsEmpty()) return false;
    P = TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return true;
  }
  // A real press through the input queue, with a modifier key held when given.
  void Press(TPoint P, TInputButton AButton, Word AModifier) {
    TPoint s = view->Site()->ClientToScreen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
    if (AModifier) InputKey(AModifier, true);
    InputMouseButton(AButton, true);
    Pump();
  }
  void Release(TInputButton AButton, Word AModifier) {
    InputMouseButton(AButton, false);
    if (AModifier) InputKey(AModifier, false);
    Pump();
  }
  TqcGridTableView* view = nullptr;
  std::unique_ptr<TTableTestDataSource> source;
};

TEST_F(GridCellPress, ThePressOpensTheEditorByTheCellsRules) {
  struct TCase {
    const char* name;
    int column;
    bool onButton;
    bool focusedBefore;  // the pressed cell is the focused cell before the press
    Word modifier;
    TInputButton button;
    bool immediate;
    bool focusing;
    TqcGridItemShowEditButtons buttons;
    bool editor;  // an editor shows once the press is handled (before the release)
  };
  const TCase cases[] = {
      {"mouse-activated editor, immediate", cCheck, false, false, 0, ibLeft, true, true, isebDefault, true},
      {"mouse-activated editor, not immediate, not focused", cCheck, false, false, 0, ibLeft, false, true, isebDefault,
       false},
      {"mouse-activated editor, not immediate, focused", cCheck, false, true, 0, ibLeft, false, true, isebDefault, true},
      {"with Shift", cCheck, false, false, VK_SHIFT, ibLeft, true, true, isebDefault, false},
      {"with Ctrl", cCheck, false, false, VK_CONTROL, ibLeft, true, true, isebDefault, false},
      {"right button", cCheck, false, true, 0, ibRight, true, true, isebDefault, false},
      {"text editor, no mouse activation", cText, false, false, 0, ibLeft, true, true, isebDefault, false},
      {"text editor, focused, no buttons", cText, false, true, 0, ibLeft, true, true, isebNever, false},
      // the buttons show in the focused row: the cell's editor opens at once
      {"text editor, focused row showing buttons", cText, false, true, 0, ibLeft, false, true, isebDefault, true},
      {"button always shown, on the button", cButton, true, false, 0, ibLeft, true, true, isebAlways, true},
      {"button always shown, on the text", cButton, false, false, 0, ibLeft, false, true, isebAlways, true},
      {"button always shown, on the button with Ctrl", cButton, true, false, VK_CONTROL, ibLeft, true, true,
       isebAlways, false},
      {"no buttons, button edit on the text", cButton, false, false, 0, ibLeft, true, true, isebNever, false},
      {"focusing off, button always shown, on the button", cButton, true, false, 0, ibLeft, true, false, isebAlways,
       true},
      {"focusing off, button always shown, not immediate", cButton, true, false, 0, ibLeft, false, false, isebAlways,
       true},
      {"focusing off, button always shown, on the text", cButton, false, false, 0, ibLeft, true, false, isebAlways,
       false},
      {"focusing off, button always shown, with Shift", cButton, true, false, VK_SHIFT, ibLeft, true, false,
       isebAlways, false},
      {"focusing off, button only in the focused row", cButton, true, true, 0, ibLeft, true, false, isebDefault, false},
      {"focusing off, mouse-activated editor", cCheck, false, false, 0, ibLeft, true, false, isebDefault, false},
  };
  const int pressed = 2;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(c.focusing);
    view->Columns(c.column)->Options()->SetShowEditButtons(c.buttons);
    // without its own setting the button shows in the focused row only
    view->OptionsView()->SetShowEditButtons(gsebForFocusedRecord);
    view->OptionsBehavior()->SetImmediateEditor(c.immediate);
    Controller()->FocusRecord(c.focusedBefore ? pressed : 0, false);
    Controller()->SetFocusedItem(c.focusedBefore && c.focusing ? view->Columns(c.column) : view->Columns(cText));
    TqcCustomGridTableItem* focusedItem = Controller()->FocusedItem();
    Pump();
    TPoint p;
    ASSERT_TRUE(PressPoint(pressed, c.column, c.onButton, p));
    Press(p, c.button, c.modifier);
    EXPECT_EQ(Controller()->IsEditing(), c.editor);
    if (c.editor) {
      EXPECT_EQ(Editing()->EditingItem(), view->Columns(c.column));
      ASSERT_NE(Editing()->Edit(), nullptr);
      EXPECT_EQ(Editing()->Edit()->BoundsRect(), Cell(pressed, c.column)->GetEditBounds()) << "on the pressed cell";
    }
    Release(c.button, c.modifier);
    EXPECT_EQ(view->DataController()->GetFocusedRecordIndex(), pressed) << "the press focuses its record";
    if (c.focusing && c.button == ibLeft) {
      EXPECT_EQ(Controller()->FocusedItem(), view->Columns(c.column));
    } else if (!c.focusing) {
      EXPECT_EQ(Controller()->FocusedItem(), focusedItem) << "an item without focusing never takes it";
    }
    // the next case starts afresh: no editor, no delayed editing, no double click
    Editing()->HideEdit(false);
    Editing()->StopShowTimer();
    AdvanceManualClock(2 * GetDoubleClickTime());
    Pump();
  }
}

TEST_F(GridCellPress, ThePressReachesTheEditorsButton) {
  int clicks = 0;
  auto* properties = static_cast<TqcButtonEditProperties*>(view->Columns(cButton)->Properties());
  properties->OnButtonClick = [&](TObject*, int AIndex) {
    EXPECT_EQ(AIndex, 0);
    ++clicks;
  };
  for (bool focusing : {true, false}) {
    SCOPED_TRACE(focusing ? "focusing" : "focusing off");
    clicks = 0;
    for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(focusing);
    view->Columns(cButton)->Options()->SetShowEditButtons(isebAlways);
    Controller()->FocusRecord(0, false);
    TPoint p;
    ASSERT_TRUE(PressPoint(3, cButton, true, p));
    Press(p, ibLeft, 0);
    Release(ibLeft, 0);
    EXPECT_EQ(clicks, 1) << "one click, the first, on the button of a cell that was not focused";
    Editing()->HideEdit(false);
    AdvanceManualClock(2 * GetDoubleClickTime());
    Pump();
  }
}

// An editor opened by its button in a selected row shows the row's colours,
// text colour included: the popup it opens takes the editor's font and colour,
// so the default text colour on the selection colour would be unreadable.
TEST_F(GridCellPress, AnEditorInASelectedRowTakesTheRowsTextColour) {
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(false);
  view->Columns(cButton)->Options()->SetShowEditButtons(isebAlways);
  TPoint p;
  ASSERT_TRUE(PressPoint(1, cButton, true, p));
  Press(p, ibLeft, 0);
  Release(ibLeft, 0);
  ASSERT_TRUE(Controller()->IsEditing());
  TqcCustomEditStyle* style = Editing()->Edit()->EditStyle();
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Color(), clHighlight);
  EXPECT_EQ(style->Font()->Color(), clHighlightText);
  EXPECT_NE(view->Site()->Font().Color(), clHighlightText) << "the view's own font keeps its colour";
  Editing()->HideEdit(false);
}

// A view whose items take no focus, one of them showing its button in every
// row (the test reports' window): the button is the one way into an editor.
TEST_F(GridCellPress, ItemsWithoutFocusingStayOutOfTheKeyboardsWay) {
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(false);
  view->Columns(cButton)->Options()->SetShowEditButtons(isebAlways);
  ASSERT_EQ(Controller()->FocusedItem(), nullptr);
  TPoint p;
  ASSERT_TRUE(PressPoint(1, cButton, true, p));
  Press(p, ibLeft, 0);
  Release(ibLeft, 0);
  ASSERT_TRUE(Controller()->IsEditing());
  EXPECT_EQ(Controller()->FocusedItem(), nullptr);
  EXPECT_TRUE(Editing()->Edit()->IsEditFocused());
  InputKeyStroke(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(GetFocus(), view->Site()->Handle()) << "the keyboard goes back to the view";
  // keys that start editing or move between cells find no item to take
  for (Word key : {Word(VK_RETURN), Word(VK_F2), Word(VK_RIGHT), Word(VK_LEFT), Word(VK_TAB)}) {
    InputKeyStroke(key);
    Pump();
    EXPECT_FALSE(Controller()->IsEditing()) << key;
    EXPECT_EQ(Controller()->FocusedItem(), nullptr) << key;
  }
  // nor does setting the editing item from code
  view->Columns(cButton)->SetEditing(true);
  EXPECT_FALSE(Controller()->IsEditing());
  // a plain press on another cell focuses only its record
  ASSERT_TRUE(PressPoint(4, cText, false, p));
  Press(p, ibLeft, 0);
  Release(ibLeft, 0);
  EXPECT_EQ(view->DataController()->GetFocusedRecordIndex(), 4);
  EXPECT_EQ(Controller()->FocusedItem(), nullptr);
  EXPECT_FALSE(Controller()->IsEditing());
}

}  // namespace
}  // namespace qcgridtest
