// The lookup grid and an open lookup combo box painted in the four looks:
// enabled, disabled, focused (the focused row in the selection colours, grid
// lines in the button face colour) and hot (a header under the mouse, the row
// under the mouse in the open list). Sheets go to QM_EDIT_PNG_DIR when set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/qcDBLookupComboBox.h"
#include "test_edit_paint_looks.h"
#include "test_lookup_support.h"

namespace {

// Puts lookup controls over a small SQLite table, gives them focus and mouse movement, and
// compares single pixels with the colours expected. Both tests step through kEditPaintLooks: the
// first shows all its grids at once, the second makes, opens and deletes one combo box per look.
// The controls read their records through Db->CatsSource, so the database is made before them and
// released after them. Points to probe come from a grid's ViewInfo, which is read once the form is
// shown.
class LookupPaintTest : public TEditFormTest<> {
protected:
  void SetUp() override {
    // Four columns of looks by three rows of states: the last grid starts at 10 + 3 * 200 = 610,
    // is 190 wide and ends at 800, which leaves a margin of 10 in the 810 pixels.
    MakeForm(4 * 200 + 10, 3 * 140 + 10);
    EditPaintSetUp();
    Form->SetColor(clBtnFace);
    Db = std::make_unique<TLookupDatabase>();
    Db->Cats.Open();
  }
  void TearDown() override {
    // The form goes first because its controls still point to Db->CatsSource.
    FreeForm();
    Db.reset();
    SetAntialiasing(true);
  }
  TqcLookupDBGrid* MakeGrid(int X, int Y, const TEditPaintLook& ALook) {
    auto* AGrid = new TqcLookupDBGrid(Form);
    AGrid->SetParent(Form);
    AGrid->SetBounds(X, Y, 190, 130);
    AGrid->LookAndFeel()->SetKind(ALook.Kind);
    AGrid->LookAndFeel()->SetNativeStyle(ALook.Native);
    AGrid->SetDataSource(&Db->CatsSource);
    AGrid->SetListFieldNames("code;title");
    // Column 0 is the code, the first of the list fields, so the fields are named before its width
    // is set.
    AGrid->Columns()->Items(0)->SetWidth(50);
    return AGrid;
  }
  // Takes client coordinates and returns a plain RGB value, which is why the tests pass system
  // colours such as clWindow through ColorToRGB before comparing.
  static TColor PixelAt(TWinControl* AControl, int X, int Y) {
    HDC ADC = GetDC(AControl->Handle());
    TColor AColor = GetPixel(ADC, X, Y);
    ReleaseDC(AControl->Handle(), ADC);
    return AColor;
  }
  // A point of a row's cell that holds no text (just inside its left edge).
  static TPoint CellBackground(TqcLookupDBGrid* AGrid, int ARow, int AColumn) {
    const TRect& B = AGrid->ViewInfo()->Rows.Items[size_t(ARow)]->Cells[size_t(AColumn)]->ContentBounds;
    return TPoint{B.Left + 1, B.Top + 1};
  }
  std::unique_ptr<TLookupDatabase> Db;
};

TEST_F(LookupPaintTest, GridInEachLookEnabledDisabledFocusedHot) {
  std::vector<TqcLookupDBGrid*> AFocused, AHot;
  for (int L = 0; L < 4; ++L) {
    for (int S = 0; S < 3; ++S) {
      TqcLookupDBGrid* AGrid = MakeGrid(10 + L * 200, 10 + S * 140, kEditPaintLooks[L]);
      AGrid->SetFocusedRow(2);
      if (S == 0) AHot.push_back(AGrid);
      if (S == 1) AGrid->SetEnabled(false);
      if (S == 2) AFocused.push_back(AGrid);
    }
    // The titles are already in alphabetical order, so an ascending sort by them leaves row 2 the
    // same record.
    AFocused.back()->Columns()->Items(1)->SetSortOrder(soAscending);
  }
  ShowForm();
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  for (int L = 0; L < 4; ++L) {
    SCOPED_TRACE(kEditPaintLooks[L].Name);
    TqcLookupDBGrid* AGrid = AFocused[size_t(L)];
    AGrid->SetFocus();
    Pump();
    ASSERT_TRUE(AGrid->Focused());
    TqcLookAndFeelPainterClass APainter = AGrid->GetLookAndFeelPainter();
    TPoint AFocusedCell = CellBackground(AGrid, 2, 1);
    EXPECT_EQ(PixelAt(AGrid, AFocusedCell.X, AFocusedCell.Y), ColorToRGB(APainter->DefaultSelectionColor()));
    TPoint APlainCell = CellBackground(AGrid, 1, 1);
    EXPECT_EQ(PixelAt(AGrid, APlainCell.X, APlainCell.Y), ColorToRGB(clWindow));
    // the vertical grid line at the first cell's right edge
    const TRect& ACell = AGrid->ViewInfo()->Rows.Items[1]->Cells[0]->Bounds;
    // Right is exclusive, so Right - 1 is the last pixel column of the cell; two pixels down keeps
    // the point off the row's top edge.
    EXPECT_EQ(PixelAt(AGrid, ACell.Right - 1, ACell.Top + 2), ColorToRGB(clBtnFace));
    // the hot grid: the mouse over its second header
    TqcLookupDBGrid* AHotGrid = AHot[size_t(L)];
    const TRect& AHeader = AHotGrid->ViewInfo()->Columns.Items[1]->Bounds;
    MoveTo(AHotGrid->ClientToScreen(TPoint{(AHeader.Left + AHeader.Right) / 2, AHeader.Top + 3}));
    if (ADir) Form->SaveToPng(String(ADir) + "/qm-lookup-grid-" + kEditPaintLooks[L].Name + ".png");
    // Takes the mouse off the header, so that it isn't still hot in the next look's sheet.
    MoveTo(TPoint{0, 0});
  }
}

TEST_F(LookupPaintTest, OpenLookupComboInEachLook) {
  Form->SetBounds(40, 40, 300, 60);
  ShowForm();
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    auto* ACombo = new TqcLookupComboBox(Form);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 160, 21);
    ACombo->Style()->LookAndFeel()->SetKind(ALook.Kind);
    ACombo->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
    TqcLookupComboBoxProperties* P = ACombo->Properties();
    P->SetListSource(&Db->CatsSource);
    P->SetKeyFieldNames("id");
    P->SetListFieldNames("title;code");
    P->ListColumns()->Items(0)->SetWidth(110);
    P->ListColumns()->Items(1)->SetWidth(60);
    // Key 4 is the fourth record inserted, Banana, which is row 3 counted from zero; the open list
    // is expected to focus that row.
    ACombo->SetEditValue(Variant(4));
    ACombo->SetFocus();
    Pump();
    ACombo->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(ACombo->DroppedDown());
    TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
    TqcLookupDBGrid* AGrid = P->Grid();
    EXPECT_EQ(AGrid->GetLookAndFeelPainter(), ACombo->PopupControlsLookAndFeel()->Painter())
        << "the list follows the look of the popup's controls";
    UpdateWindow(APopup->Handle());
    Pump();
    ASSERT_EQ(AGrid->FocusedRow(), 3) << "the current record shows focused";
    // the row under the mouse becomes the focused one (hot tracking)
    const TqcLookupGridRowViewInfo& ARow = *AGrid->ViewInfo()->Rows.Items[5];
    MoveTo(AGrid->ClientToScreen(TPoint{ARow.Bounds.Left + 20, (ARow.Bounds.Top + ARow.Bounds.Bottom) / 2}));
    UpdateWindow(APopup->Handle());
    Pump();
    EXPECT_EQ(AGrid->FocusedRow(), 5);
    ASSERT_TRUE(AGrid->VScrollBar()->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(AGrid->VScrollBar()->Handle())) << "more records than rows: the scroll bar shows";
    // The combo lists the title first, so column 1 is the code here.
    TPoint AHotCell = CellBackground(AGrid, 5, 1);
    EXPECT_EQ(PixelAt(AGrid, AHotCell.X, AHotCell.Y),
              ColorToRGB(AGrid->GetLookAndFeelPainter()->DefaultSelectionColor()));
    if (ADir) APopup->SaveToPng(String(ADir) + "/qm-lookup-combo-" + ALook.Name + ".png");
    ACombo->SetDroppedDown(false);
    Pump();
    if (ADir) Form->SaveToPng(String(ADir) + "/qm-lookup-combo-closed-" + ALook.Name + ".png");
    // The popup and grid pointers were taken from this combo, so the next look fetches its own.
    delete ACombo;
    Pump();
  }
}

}  // namespace
