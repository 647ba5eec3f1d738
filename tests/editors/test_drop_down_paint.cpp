// Drop-down editors painted in the four looks: combo boxes and popup edits
// enabled, disabled and focused, and an open sizeable combo list with its
// frame, panel, close button and grip. Sheets go to QM_EDIT_PNG_DIR when set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editors/qcComboBox.h"
#include "editors/qcPopupEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

// Sets up a borderless form filled with the button face colour for the editors to be painted on.
// TearDown deletes the form, handles the messages still waiting, and leaves antialiasing switched
// on for whatever runs next in the same process.
class DropDownPaintTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    qcInitializeEdit();
    EditPaintSetUp();
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
    SetAntialiasing(true);
  }
  // A look is the pair of kind and native flag, so both are set each time; setting the kind alone
  // would leave the flag at its earlier value.
  static void SetLook(TqcCustomEdit* AEdit, const TEditPaintLook& ALook) {
    AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
    AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
  }
  TForm* Form = nullptr;
};

TEST_F(DropDownPaintTest, EditorsInEachLookEnabledDisabledFocused) {
  // Room for a grid of four looks across and three states down: 4 * 170 + 10 = 690 by 3 * 60 + 10
  // = 190. Each cell holds a combo box with a popup edit 24 pixels below it.
  Form->SetBounds(40, 40, 4 * 170 + 10, 3 * 60 + 10);
  std::vector<TqcComboBox*> AFocused;
  for (int L = 0; L < 4; ++L) {
    for (int S = 0; S < 3; ++S) {
      auto* ACombo = new TqcComboBox(Form);
      ACombo->SetParent(Form);
      ACombo->SetBounds(10 + L * 170, 10 + S * 60, 150, 21);
      SetLook(ACombo, kEditPaintLooks[L]);
      ACombo->Properties()->Items()->Add("is less than");
      ACombo->SetItemIndex(0);
      if (S == 1) ACombo->SetEnabled(false);
      // Only one control can have the focus at a time, so these are collected and focused in turn
      // once the form shows. One is added per look, which keeps the index equal to that of
      // kEditPaintLooks.
      if (S == 2) AFocused.push_back(ACombo);
      auto* APopupEdit = new TqcPopupEdit(Form);
      APopupEdit->SetParent(Form);
      APopupEdit->SetBounds(10 + L * 170, 34 + S * 60, 150, 21);
      SetLook(APopupEdit, kEditPaintLooks[L]);
      APopupEdit->SetText("report");
      if (S == 1) APopupEdit->SetEnabled(false);
    }
  }
  Form->Show();
  ProcessPendingMessages();
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  for (size_t L = 0; L < AFocused.size(); ++L) {
    AFocused[L]->SetFocus();
    ProcessPendingMessages();
    EXPECT_TRUE(AFocused[L]->Focused()) << kEditPaintLooks[L].Name;
    // each editor shows its drop-down button at the right edge
    TqcCustomEditViewInfo* AInfo = AFocused[L]->EditViewInfo();
    // An assert, because the next lines read button 0.
    ASSERT_EQ(AInfo->ButtonCount(), 1);
    EXPECT_EQ(AInfo->Buttons(0)->Kind, bkDown);
    EXPECT_GT(AInfo->Buttons(0)->Bounds.Left, AFocused[L]->Width() / 2);
    // Without the variable ADir is null and no picture is written, but the checks run all the
    // same.
    if (ADir) Form->SaveToPng(String(ADir) + "/qm-drop-down-" + kEditPaintLooks[L].Name + "-focused.png");
  }
}

TEST_F(DropDownPaintTest, OpenSizeableListInEachLook) {
  Form->SetBounds(40, 40, 300, 80);
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    auto* ACombo = new TqcComboBox(Form);
    ACombo->SetParent(Form);
    ACombo->SetBounds(10, 10, 160, 21);
    SetLook(ACombo, ALook);
    for (const char* AItem : {"equals", "does not equal", "is less than", "is greater than", "is like", "is blank"})
      ACombo->Properties()->Items()->Add(AItem);
    ACombo->Properties()->SetDropDownSizeable(true);
    // Index 2 is "is less than". It is set before the list opens, and the list box has to take it
    // over.
    ACombo->SetItemIndex(2);
    Form->Show();
    ProcessPendingMessages();
    ACombo->SetFocus();
    ProcessPendingMessages();
    ACombo->SetDroppedDown(true);
    ProcessPendingMessages();
    ASSERT_TRUE(ACombo->DroppedDown());
    TqcCustomEditPopupWindow* APopup = ACombo->PopupWindowIfMade();
    // Forces the popup to paint now. The pixels read below would otherwise depend on whether its
    // paint message had already been handled.
    UpdateWindow(APopup->Handle());
    ProcessPendingMessages();
    const TqcCustomEditPopupWindowViewInfo* AInfo = APopup->PopupViewInfo();
    EXPECT_EQ(ACombo->ListBox()->ItemIndex(), 2) << "the current item shows selected";
    HDC ADC = GetDC(APopup->Handle());
    // the frame's corner, the panel beside the close button, a grip ridge
    EXPECT_EQ(GetPixel(ADC, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    TRect APanel = AInfo->PanelRect;
    // The middle of the panel lies between the close button and the grip, so it shows the bare
    // panel colour.
    EXPECT_EQ(GetPixel(ADC, (APanel.Left + APanel.Right) / 2, (APanel.Top + APanel.Bottom) / 2),
              GetSysColor(COLOR_BTNFACE));
    TRect AGrip = AInfo->SizeGripRect;
    bool ARidge = false;
    // Scans the grip's lowest pixel row and accepts a single shadow-coloured pixel, since the
    // ridges do not fill the row.
    for (int X = AGrip.Left; X < AGrip.Right; ++X)
      if (GetPixel(ADC, X, AGrip.Bottom - 1) == GetSysColor(COLOR_BTNSHADOW)) ARidge = true;
    EXPECT_TRUE(ARidge) << "the grip's ridges reach its bottom edge";
    // Between GetDC and here there are only EXPECT checks, which do not return, so the device
    // context is released even after a failure. An ASSERT added there would leak it.
    ReleaseDC(APopup->Handle(), ADC);
    // the drop-down button shows pressed while the list is open
    EXPECT_EQ(ACombo->EditViewInfo()->Buttons(0)->State, ebstPressed);
    if (ADir) APopup->SaveToPng(String(ADir) + "/qm-drop-down-list-" + ALook.Name + ".png");
    // The list is closed and its messages handled before the combo box is deleted, so the next
    // look starts on an empty form.
    ACombo->SetDroppedDown(false);
    ProcessPendingMessages();
    delete ACombo;
    ProcessPendingMessages();
  }
}

}  // namespace
