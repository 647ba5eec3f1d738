// The editing controller inside a table-like view: the keys the in-place
// editor keeps and hands back, a refused value that ends the gesture,
// delayed editing after a click driven by the manual clock, an editor that
// waits out of sight while the view lays out and comes back to its cell, and
// the properties' own handlers called before the view's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_grid_table_controller_support.h"

namespace qcgridtabletest {
namespace {

class QcGridEditingTest : public QcGridTableControllerTest {
protected:
  // Starts editing item AItem of record ARecord through the Enter key.
  void EditCell(int ARecord, int AItem) {
    Controller()->FocusRecord(ARecord, false);
    Controller()->SetFocusedItem(view->Items(AItem));
    Key(VK_RETURN);
    ASSERT_TRUE(Controller()->IsEditing());
    ASSERT_EQ(Controller()->EditingItem(), view->Items(AItem));
  }
  TqcCustomEdit* Editor() const { return Editing()->Edit(); }
  TRect CellBounds(int ARecord, int AItem) {
    TqcCustomGridRecord* record = view->ViewData()->GetRecordByIndex(ARecord);
    auto* recordViewInfo = record ? static_cast<TTableRecordViewInfo*>(record->ViewInfo()) : nullptr;
    return recordViewInfo ? recordViewInfo->Cells.at(size_t(AItem))->GetContentBounds() : TRect();
  }
  String ValueOf(int ARecord, int AItem) { return VarToStr(Data()->GetValue(ARecord, AItem)); }
};

TEST_F(QcGridEditingTest, EditorSitsOnItsCellWithTheValue) {
  MakeView(4, 2);
  EditCell(2, 1);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Parent(), view->Site());
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(2, 1));
  EXPECT_EQ(VarToStr(Editor()->EditValue()), "r2c1");
  EXPECT_TRUE(Editor()->IsEditFocused());
  EXPECT_FALSE(view->Site()->TabStop());  // the editor holds the tab stop meanwhile
  auto* cell = static_cast<TTableCell*>(view->Items(1)->GetFocusedCellViewInfo());
  EXPECT_EQ(cell->EditingStartedCount, 1);
}

TEST_F(QcGridEditingTest, TypingOnACellStartsEditingWithTheCharacter) {
  MakeView(4, 2);
  Controller()->FocusRecord(2, false);
  Controller()->SetFocusedItem(view->Items(1));
  Type("k");
  ASSERT_TRUE(Controller()->IsEditing());
  EXPECT_EQ(Controller()->EditingItem(), view->Items(1));
  EXPECT_EQ(Editor()->Text(), "k");
  // moving down the column reuses the one editor window of its properties
  TqcCustomEdit* first = Editor();
  Key(VK_ESCAPE);
  Key(VK_DOWN);
  Type("m");
  EXPECT_EQ(Editor(), first);
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(3, 1));
  EXPECT_EQ(Editor()->Text(), "m");
}

TEST_F(QcGridEditingTest, EnterPostsAndMovesOnWhenAsked) {
  MakeView(4, 2);
  view->OptionsBehavior()->SetGoToNextCellOnEnter(true);
  EditCell(1, 0);
  Key(VK_END);
  Type("!");
  Key(VK_RETURN);
  EXPECT_EQ(VarToStr(Data()->GetEditValue(0)), "r1c0!");
  // the next cell is edited at once
  EXPECT_EQ(Controller()->FocusedItemIndex(), 1);
  EXPECT_EQ(Controller()->EditingItem(), view->Items(1));
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(1, 1));
  Data()->Post();
  EXPECT_EQ(ValueOf(1, 0), "r1c0!");
  EXPECT_EQ(ValueOf(1, 1), "r1c1");
}

TEST_F(QcGridEditingTest, EnterWithoutMovingOnEndsEditing) {
  MakeView(4, 2);
  EditCell(1, 0);
  Key(VK_END);
  Type("x");
  Key(VK_RETURN);
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(Controller()->FocusedItemIndex(), 0);
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(GetFocus(), view->Site()->Handle());
  EXPECT_TRUE(view->Site()->TabStop());
  Data()->Post();
  EXPECT_EQ(ValueOf(1, 0), "r1c0x");
}

TEST_F(QcGridEditingTest, AnEditorClosedWhileAWindowOfItsOwnHoldsTheFocusGivesItBackToTheView) {
  MakeView(4, 2);
  EditCell(1, 0);
  // a window of the editor's own (as its open drop-down list) holds the keyboard
  auto* own = new TEdit(form);
  own->SetParent(Editor());
  own->SetBounds(0, 0, 10, 10);
  own->SetFocus();
  Pump();
  ASSERT_EQ(GetFocus(), own->Handle());
  ASSERT_FALSE(Editor()->IsEditFocused());
  Editing()->HideEdit(true);
  Pump();
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(GetFocus(), view->Site()->Handle()) << "the next key reaches the view";
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 2);
}

TEST_F(QcGridEditingTest, LeavingTheEditorForAnotherControlKeepsItsValue) {
  MakeView(4, 2);
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(10, 290, 80, 20);
  EditCell(2, 1);
  Key(VK_END);
  Type("+");
  other->SetFocus();
  Pump();
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(VarToStr(Data()->GetEditValue(1)), "r2c1+");
  EXPECT_EQ(GetFocus(), other->Handle());
  // the delayed start of an editor goes with the focus too
  view->Site()->SetFocus();
  Pump();
  Click(CellPoint(2, 1));
  ASSERT_TRUE(Editing()->ShowTimer() && Editing()->ShowTimer()->Enabled());
  Key(VK_DOWN);  // the focus moved on before the time was up
  EXPECT_FALSE(Editing()->ShowTimer()->Enabled());
  AdvanceManualClock(GetDoubleClickTime() * 2);
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_EQ(Focused(), 3);
}

TEST_F(QcGridEditingTest, EscapeReachesTheGridOnlyWhenNothingChanged) {
  MakeView(4, 2);
  // unchanged: the editor goes and the key cancels the record's editing
  EditCell(1, 0);
  Data()->Edit();
  ASSERT_TRUE(Data()->Provider()->IsEditing());
  Key(VK_ESCAPE);
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_FALSE(Data()->Provider()->IsEditing());
  // changed: the key only takes the editor away with its text
  EditCell(2, 0);
  Data()->Edit();
  Type("zz");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Controller()->IsEditing());
  EXPECT_TRUE(Data()->Provider()->IsEditing());
  EXPECT_EQ(ValueOf(2, 0), "r2c0");
  Key(VK_ESCAPE);  // now the grid cancels
  EXPECT_FALSE(Data()->Provider()->IsEditing());
  EXPECT_EQ(ValueOf(2, 0), "r2c0");
}

TEST_F(QcGridEditingTest, CtrlDeleteInTheEditorDeletesTheRecord) {
  MakeView(4, 2);
  int asked = 0;
  SetMessageDialogHook([&](TMessageBoxInfo& ABox) {
    EXPECT_EQ(ABox.Text, "Delete record?");
    return ++asked, IDOK;
  });
  EditCell(1, 0);
  Key(VK_DELETE, {VK_CONTROL, VK_SHIFT});  // goes to the editor
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Data()->GetRecordCount(), 4);
  Key(VK_DELETE, {VK_CONTROL});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Data()->GetRecordCount(), 3);
  EXPECT_EQ(ValueOf(1, 0), "r2c0");
}

TEST_F(QcGridEditingTest, RefusedValueEndsTheGesture) {
  MakeView(4, 2);
  view->OptionsBehavior()->SetGoToNextCellOnEnter(true);
  view->OptionsBehavior()->SetFocusCellOnTab(true);
  view->Items(0)->Properties()->OnValidate = [](TObject*, Variant& ADisplayValue, String& AErrorText, bool& AError) {
    AError = VarToStr(ADisplayValue).find('!') != String::npos;
    AErrorText.clear();  // refused silently
  };
  EditCell(1, 0);
  Key(VK_END);
  Type("!");
  for (Word key : {Word(VK_RETURN), Word(VK_TAB)}) {
    Key(key);
    EXPECT_TRUE(Controller()->IsEditing());
    EXPECT_EQ(Controller()->FocusedItemIndex(), 0);
    EXPECT_EQ(Focused(), 1);
    EXPECT_TRUE(Editor()->IsEditFocused());
    EXPECT_EQ(Editor()->Text(), "r1c0!");
  }
  Controller()->SetFocusedItem(view->Items(1));
  EXPECT_EQ(Controller()->FocusedItemIndex(), 0);
  EXPECT_TRUE(Controller()->IsEditing());
  // once the value is acceptable the gesture goes through
  Key(VK_BACK);
  Key(VK_RETURN);
  EXPECT_EQ(Controller()->FocusedItemIndex(), 1);
}

TEST_F(QcGridEditingTest, AlwaysShownEditorFollowsTheFocus) {
  MakeView(6, 2);
  view->OptionsBehavior()->SetAlwaysShowEditor(true);
  Controller()->SetFocusedItem(view->Items(1));
  Controller()->FocusRecord(2, false);
  Pump();
  ASSERT_TRUE(Controller()->IsEditing());
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(2, 1));
  // Down leaves the editor for the controller, and the editor follows
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 3);
  ASSERT_TRUE(Controller()->IsEditing());
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(3, 1));
  // so do Left and Right, with the editor always shown
  EXPECT_TRUE(Controller()->IsKeyForController(VK_LEFT));
  view->OptionsBehavior()->SetAlwaysShowEditor(false);
  EXPECT_FALSE(Controller()->IsKeyForController(VK_LEFT));
}

TEST_F(QcGridEditingTest, EditingItemThatRefusesKeepsTheOldOne) {
  MakeView(4, 2);
  EditCell(1, 0);
  view->Items(1)->Options()->SetEditing(false);
  Controller()->SetEditingItem(view->Items(1));
  EXPECT_EQ(Controller()->EditingItem(), view->Items(0));
  int asked = 0;
  view->OnEditing = [&](TqcCustomGridTableView*, TqcCustomGridTableItem*, bool& AAllow) {
    ++asked;
    AAllow = false;
  };
  view->Items(1)->Options()->SetEditing(true);
  Controller()->SetEditingItem(view->Items(1));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Controller()->EditingItem(), view->Items(0));
  EXPECT_EQ(Controller()->FocusedItemIndex(), 0);
}

TEST_F(QcGridEditingTest, ClickOnTheFocusedCellEditsAfterTheDoubleClickTime) {
  MakeView(4, 2);
  Controller()->FocusRecord(1, false);
  Controller()->SetFocusedItem(view->Items(0));
  Click(CellPoint(1, 0));
  EXPECT_FALSE(Controller()->IsEditing());
  ASSERT_NE(Editing()->ShowTimer(), nullptr);
  EXPECT_TRUE(Editing()->ShowTimer()->Enabled());
  AdvanceManualClock(GetDoubleClickTime() - 1);
  EXPECT_FALSE(Controller()->IsEditing());
  AdvanceManualClock(1);
  Pump();
  EXPECT_TRUE(Controller()->IsEditing());
  EXPECT_EQ(Controller()->EditingItem(), view->Items(0));
  EXPECT_FALSE(Editing()->ShowTimer()->Enabled());
}

TEST_F(QcGridEditingTest, ClicksThatMakeADoubleClickStartNoEditing) {
  MakeView(4, 2);
  Controller()->FocusRecord(1, false);
  Controller()->SetFocusedItem(view->Items(0));
  Click(CellPoint(1, 0));
  AdvanceManualClock(GetDoubleClickTime() / 4);
  Click(CellPoint(1, 0));
  AdvanceManualClock(GetDoubleClickTime() * 2);
  Pump();
  EXPECT_FALSE(Controller()->IsEditing());
  // a click on a cell that was not focused focuses it and edits nothing
  Click(CellPoint(2, 1));
  AdvanceManualClock(GetDoubleClickTime() * 2);
  Pump();
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(Controller()->FocusedItemIndex(), 1);
  EXPECT_FALSE(Controller()->IsEditing());
}

TEST_F(QcGridEditingTest, EditorWaitsOutOfSightDuringALayoutAndComesBack) {
  MakeView(30, 2);
  EditCell(3, 1);
  TTableViewInfo* viewInfo = view->TableViewInfo();
  viewInfo->EditorLeftDuringCalculation.clear();
  // while the view lays out, the editor waits out of sight
  int oldLeft = Editor()->Left();
  view->Items(0)->SetWidth(150);  // the edited cell moves right
  Pump();
  ASSERT_FALSE(viewInfo->EditorLeftDuringCalculation.empty());
  for (int left : viewInfo->EditorLeftDuringCalculation) EXPECT_EQ(left, qcGridSiteParkingLeft);
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(3, 1));
  EXPECT_EQ(Editor()->Left(), CellBounds(3, 1).Left);
  EXPECT_NE(Editor()->Left(), oldLeft);
  EXPECT_TRUE(Editor()->IsEditFocused());
  // scrolling moves the record and the editor with it
  Controller()->SetTopRecordIndex(2);
  Pump();
  EXPECT_EQ(Editor()->BoundsRect(), CellBounds(3, 1));
  EXPECT_NE(Editor()->Left(), qcGridSiteParkingLeft);
}

TEST_F(QcGridEditingTest, PropertiesHandlersComeFirstAndComeBack) {
  MakeView(4, 2);
  std::vector<String> log;
  view->Items(0)->Properties()->OnChange = [&](TObject*) { log.push_back("own change"); };
  view->OnInitEdit = [&](TqcCustomGridTableView*, TqcCustomGridTableItem* AItem, TqcCustomEdit*) {
    log.push_back("init:" + IntToStr(AItem->Index()));
  };
  view->OnEditChanged = [&](TqcCustomGridTableView*, TqcCustomGridTableItem*) { log.push_back("view change"); };
  EditCell(1, 0);
  EXPECT_EQ(log, (std::vector<String>{"init:0"}));
  log.clear();
  Type("q");
  EXPECT_EQ(log, (std::vector<String>{"own change", "view change"}));
  TqcCustomEdit* edit = Editor();
  Key(VK_RETURN);
  ASSERT_FALSE(Controller()->IsEditing());
  // the editor's properties have their own handler back, and only that
  log.clear();
  ASSERT_TRUE(bool(edit->Properties()->OnChange));
  edit->Properties()->OnChange(edit);
  EXPECT_EQ(log, (std::vector<String>{"own change"}));
}

// Set QM_GRID_PNG_DIR to keep the pictures: selected records, the focused
// record, and the editor over its cell, in each look.
TEST_F(QcGridEditingTest, PictureOfAnEditorOverItsCell) {
  MakeView(8, 3);
  view->OptionsSelection()->SetMultiSelect(true);
  for (int row : {1, 2}) Data()->ChangeRowSelection(row, true);
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  for (int look = 0; look < 4; ++look) {
    if (look < 3) grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    grid->LookAndFeel()->SetNativeStyle(look == 3);
    EditCell(4, 1);
    Type(" typed");
    Pump();
    TRect cell = CellBounds(4, 1);
    EXPECT_EQ(Editor()->BoundsRect(), cell);
    EXPECT_TRUE(PtInRect(view->Site()->ClientRect(), TPoint(cell.Right - 1, cell.Bottom - 1)));
    if (dir) form->SaveToPng(String(dir) + "/grid_table_editing_" + IntToStr(look) + ".png");
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
}

}  // namespace
}  // namespace qcgridtabletest
