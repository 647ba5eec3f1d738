// The image combo box as an editor: the edit value is an item's Value, the
// list's rows and width follow the images and descriptions, typed text picks
// only shown descriptions, and the editor and its open list painted in the
// four looks (sheets go to QM_EDIT_PNG_DIR when set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/qcVariants.h"
#include "editors/qcImageComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"
#include "test_image_combo_box_support.h"

namespace {

// Solid squares without a transparent column, so the pixel at an image's centre has the image's
// colour.
std::unique_ptr<TImageList> MakeImages(int ASize, std::initializer_list<TColor> AColors) {
  return MakeSquareImages(ASize, AColors, false);
}

// Drives real editors on a visible form with simulated keys. The form owns the combo boxes, and
// the image lists belong to the fixture, so they outlive the form that TearDown deletes.
class ImageComboEditor : public ::testing::Test {
public:
  static void Pump() { ProcessPendingMessages(); }
  static void Key(Word AKey) {
    // Input is queued, so the messages are processed before returning; otherwise the next check
    // could run before the editor has seen the key.
    InputKeyStroke(AKey, {});
    Pump();
  }

protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    EditPaintSetUp();
    Images = MakeImages(16, {clGreen, clRed, clBlue, clOlive});
    Large = MakeImages(32, {clGreen, clRed, clBlue, clOlive});
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 420, 300);
    Form->SetBorderStyle(bsNone);
    Form->SetColor(clBtnFace);
    Form->Show();
    // Simulated keys go to the focused window, so the form has to be shown and active before a
    // combo box takes the focus.
    SetActiveWindow(Form->Handle());
    Pump();
  }
  void TearDown() override {
    // The form has no owner and is freed here, together with the combo boxes still on it.
    delete Form;
    Pump();
    SetAntialiasing(true);
  }
  TqcImageComboBox* MakeCombo(int ALeft = 10, int ATop = 10) {
    auto* ACombo = new TqcImageComboBox(Form);
    ACombo->SetParent(Form);
    ACombo->SetBounds(ALeft, ATop, 160, 21);
    TqcImageComboBoxProperties* AProperties = ACombo->Properties();
    // Set before the items are added, so each item takes the image at its own position.
    AProperties->SetImages(Images.get());
    const char* ADescriptions[] = {"Connected", "Disconnected", "Test report", "Blocked"};
    for (int i = 0; i < 4; ++i) {
      TqcImageComboBoxItem* AItem = AProperties->Items()->Add();
      AItem->SetDescription(ADescriptions[i]);
      // Values 10 to 13 differ from positions 0 to 3 on purpose: a mix-up of value and position
      // can't pass unnoticed.
      AItem->SetValue(Variant(10 + i));
    }
    return ACombo;
  }
  void Open(TqcImageComboBox* ACombo) {
    ACombo->SetFocus();
    Pump();
    // F4 is pressed only while the list is closed, since the same key could close a list that is
    // already open.
    if (!ACombo->DroppedDown()) Key(VK_F4);
    ASSERT_TRUE(ACombo->DroppedDown());
  }
  std::unique_ptr<TImageList> Images, Large;
  TForm* Form = nullptr;
};

// Follows one value through position, text and image, and back. Value 11 is at position 1; one key
// down moves to position 2, and the edit value then has to be 12.
TEST_F(ImageComboEditor, EditValueIsTheItemsValue) {
  TqcImageComboBox* ACombo = MakeCombo();
  ACombo->SetEditValue(Variant(11));
  EXPECT_EQ(ACombo->ItemIndex(), 1);
  EXPECT_EQ(ACombo->Text(), "Disconnected");
  auto* AView = dynamic_cast<TqcImageComboBoxViewInfo*>(ACombo->EditViewInfo());
  ASSERT_NE(AView, nullptr);
  EXPECT_EQ(AView->ImageIndex, 1);
  // choosing in the list gives the chosen item's Value, not its text
  ACombo->SetFocus();
  Pump();
  Key(VK_DOWN);
  EXPECT_EQ(ACombo->ItemIndex(), 2);
  EXPECT_EQ(ACombo->Text(), "Test report");
  // The edit value is compared only after the edit has been validated, which turns the chosen item
  // into a value.
  ASSERT_TRUE(ACombo->ValidateEdit(true));
  EXPECT_TRUE(qcVarIsExactMatch(ACombo->EditValue(), Variant(12))) << VarToStr(ACombo->EditValue());
  EXPECT_EQ(AView->ImageIndex, 2);
  // a value no item has: no item, the default image
  ACombo->Properties()->SetDefaultImageIndex(3);
  ACombo->SetEditValue(Variant(99));
  EXPECT_EQ(ACombo->ItemIndex(), -1);
  // The view is the one fetched at the start, so this also shows that it is updated in place when
  // the value changes.
  EXPECT_EQ(AView->ImageIndex, 3);
}

// The same typing is tried with descriptions shown and hidden. "T" begins only "Test report", at
// position 2.
TEST_F(ImageComboEditor, TypedTextPicksOnlyShownDescriptions) {
  TqcImageComboBox* ACombo = MakeCombo();
  ACombo->SetEditValue(Variant(10));
  ACombo->SetFocus();
  Pump();
  Key('T');
  EXPECT_EQ(ACombo->ItemIndex(), 2) << "typing picks the item by its description";
  ASSERT_TRUE(ACombo->ValidateEdit(true));
  EXPECT_TRUE(qcVarIsExactMatch(ACombo->EditValue(), Variant(12)));
  ACombo->Properties()->SetShowDescriptions(false);
  ACombo->SetEditValue(Variant(10));
  // "B" would pick "Blocked" at position 3 if descriptions were shown. Position 0 and value 10
  // have to stay as they were.
  Key('B');
  EXPECT_EQ(ACombo->ItemIndex(), 0) << "hidden descriptions are never typed";
  ASSERT_TRUE(ACombo->ValidateEdit(true));
  EXPECT_TRUE(qcVarIsExactMatch(ACombo->EditValue(), Variant(10)));
  EXPECT_FALSE(ACombo->IsValidChar(U'\t'));
}

// Expected sizes are worked out from the list's own font, so they hold for whatever font is in
// use. A row is the higher of the text line and the image, each with 2 pixels added: an image of
// 16 needs at least 18, one of 32 at least 34.
TEST_F(ImageComboEditor, ListRowHeightsAndWidth) {
  struct TCase {
    const char* Name;
    bool Images, LargeImages;
    int Rows;
    int ImageHeight;  // 0: the text decides
    bool ScrollBar;
  } const ACases[] = {
      {"no images: the text line", false, false, 8, 0, false},
      {"small images", true, false, 8, 16, false},
      {"large images win over small ones", true, true, 8, 32, false},
      {"fewer rows than items", true, false, 2, 16, true},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcImageComboBox* ACombo = MakeCombo();
    if (!C.Images) ACombo->Properties()->SetImages(nullptr);
    if (C.LargeImages) ACombo->Properties()->SetLargeImages(Large.get());
    ACombo->Properties()->SetDropDownRows(C.Rows);
    Open(ACombo);
    auto* AList = dynamic_cast<TqcImageComboBoxListBox*>(ACombo->ListBox());
    ASSERT_NE(AList, nullptr);
    TqcCanvas* ACanvas = AList->qcCanvas();
    // The canvas must measure with the list's font, or the line height and the widest text would
    // come out differently from the list's own.
    ACanvas->SetFont(&AList->Font());
    const int ALine = ACanvas->TextHeight("Wg") + 2;
    const int ARow = std::max(ALine, C.ImageHeight ? C.ImageHeight + 2 : 0);
    EXPECT_EQ(AList->GetItemHeight(), ARow);
    // With four items, 8 allowed rows give a list four rows high, while 2 allowed rows give two
    // and a scroll bar.
    EXPECT_EQ(AList->Height(), std::min(4, C.Rows) * ARow);
    // the widest description plus the image and its room, plus the scroll bar
    int AWidest = 0;
    for (const char* S : {"Connected", "Disconnected", "Test report", "Blocked"})
      AWidest = std::max(AWidest, ACanvas->TextWidth(S));
    const int AImageWidth = C.LargeImages ? 32 : C.Images ? 16 : 0;
    // Room beside the text is 4 without images, 16 + 8 = 24 with small ones and 32 + 8 = 40 with
    // large ones.
    int AWidth = (C.Images ? AImageWidth + 8 : 4) + AWidest;
    if (C.ScrollBar) AWidth += GetSystemMetrics(SM_CXVSCROLL);
    TSize APreferred = ACombo->GetPopupWindowClientPreferredSize();
    EXPECT_EQ(APreferred.cx, AWidth);
    EXPECT_GE(ACombo->PopupWindowIfMade()->Width(), ACombo->Width());
    Key(VK_ESCAPE);
    // Each case places its combo box at the same spot, so the old one is closed and removed before
    // the next is made.
    delete ACombo;
    Pump();
  }
}

// One long description makes its own row higher while the other three stay at one height, so the
// list's height must be a sum of measured rows and not a count times one height.
TEST_F(ImageComboEditor, MultiLineRowsWrapInTheEditorsWidth) {
  TqcImageComboBox* ACombo = MakeCombo();
  TqcImageComboBoxProperties* AProperties = ACombo->Properties();
  AProperties->Item(1)->SetDescription("A description long enough to wrap over several lines of the list");
  AProperties->SetMultiLineText(true);
  Open(ACombo);
  auto* AList = dynamic_cast<TqcImageComboBoxListBox*>(ACombo->ListBox());
  ASSERT_NE(AList, nullptr);
  EXPECT_TRUE(AList->IsMultiLineRows());
  EXPECT_GT(AList->TextWidth, 0);
  const int AShort = AList->MeasureRow(0);
  const int ALong = AList->MeasureRow(1);
  EXPECT_GT(ALong, AShort) << "the long description takes more lines";
  // The window's stored row height has to agree with the measured one, because the list box places
  // its rows by it.
  EXPECT_EQ(int(SendMessage(AList->Handle(), LB_GETITEMHEIGHT, 1, 0)), ALong);
  EXPECT_EQ(AList->Height(), 3 * AShort + ALong);
  EXPECT_LE(ACombo->PopupWindowIfMade()->Width(), ACombo->Width()) << "the editor's width";
  if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) {
    UpdateWindow(ACombo->PopupWindowIfMade()->Handle());
    Pump();
    ACombo->PopupWindowIfMade()->SaveToPng(String(ADir) + "/image-combo-list-multiline.png");
  }
  Key(VK_ESCAPE);
}

TEST_F(ImageComboEditor, EditorsAndOpenListInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  std::vector<TqcImageComboBox*> ACombos;
  // Row L holds one look, with an enabled editor at the left and a disabled one at the right. Only
  // the enabled ones are kept for opening, so a position in ACombos is also the look's position.
  for (int L = 0; L < 4; ++L) {
    for (int S = 0; S < 2; ++S) {
      TqcImageComboBox* ACombo = MakeCombo(10 + S * 200, 10 + L * 30);
      ACombo->Style()->LookAndFeel()->SetKind(kEditPaintLooks[L].Kind);
      ACombo->Style()->LookAndFeel()->SetNativeStyle(kEditPaintLooks[L].Native);
      ACombo->SetEditValue(Variant(10 + L));
      if (S == 1) ACombo->SetEnabled(false);
      else ACombos.push_back(ACombo);
    }
  }
  Pump();
  if (ADir) Form->SaveToPng(String(ADir) + "/image-combo-editors.png");
  for (size_t L = 0; L < ACombos.size(); ++L) {
    SCOPED_TRACE(kEditPaintLooks[L].Name);
    TqcImageComboBox* ACombo = ACombos[L];
    // The looks also cover different layouts: the second has large images, the third has images at
    // the right, and the others have small ones at the left.
    ACombo->Properties()->SetLargeImages(L == 1 ? Large.get() : nullptr);
    ACombo->Properties()->SetImageAlign(L == 2 ? iaRight : iaLeft);
    Open(ACombo);
    TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
    // Pixels are read from the window below, so the list must have finished painting first.
    UpdateWindow(APopup->Handle());
    Pump();
    auto* AList = dynamic_cast<TqcImageComboBoxListBox*>(ACombo->ListBox());
    ASSERT_NE(AList, nullptr);
    EXPECT_EQ(AList->ItemIndex(), int(L)) << "the current item shows selected";
    // the second row's image is drawn one pixel into its cell, centred
    TRect ARow;
    SendMessage(AList->Handle(), LB_GETITEMRECT, 1, LPARAM(&ARow));
    TRect ACell, AText;
    AList->GetRowLayout(1, ARow, ACell, AText);
    const int AImage = AList->RowImages()->Width();
    HDC ADC = GetDC(AList->Handle());
    // With 16-pixel images the sample lies 1 + 8 pixels from the cell's left edge, and with large
    // ones 1 + 16, which is the image's centre either way.
    const int X = ACell.Left + 1 + AImage / 2, Y = ACell.Top + ACell.Height() / 2;
    // In the second look this row is also the selected one, so its image has to keep its colour
    // under the selection. The check isn't fatal, so the device context is still released when it
    // fails.
    EXPECT_EQ(GetPixel(ADC, X, Y), ColorToRGB(clRed));
    ReleaseDC(AList->Handle(), ADC);
    if (L == 2) {
      EXPECT_GE(ACell.Left, AText.Right) << "the image at the right";
    }
    if (ADir) APopup->SaveToPng(String(ADir) + "/image-combo-list-" + kEditPaintLooks[L].Name + ".png");
    Key(VK_ESCAPE);
  }
}

}  // namespace
