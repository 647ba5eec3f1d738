// The button editor: one ellipsis button by default whose click reaches
// OnButtonClick, the mask editor's typing under it, its registration and
// published properties, and a sheet in every look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "editors/qcButtonEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"
#include "test_mask_edit_support.h"

namespace {

// Fixture for the button editor. It takes its form from the mask editor's fixture and adds a
// factory and a real mouse click, so the tests go through the input queue instead of calling
// handlers.
class ButtonEditTest : public MaskEditFormTest {
protected:
  void SetUp() override {
    MaskEditFormTest::SetUp();
    qcInitializeButtonEdit();
  }
  // The form passed in is both owner and parent, so deleting it frees the editor and tests don't
  // delete the editor themselves.
  TqcButtonEdit* MakeEdit(TForm* AParent, int ATop = 10) {
    auto* AEdit = new TqcButtonEdit(AParent);
    AEdit->SetParent(AParent);
    AEdit->SetBounds(10, ATop, 150, 24);
    return AEdit;
  }
  // R is in client coordinates of the control. Its centre is turned into a screen point because
  // the input helpers work on the screen; the queue is then pumped so that the click has been
  // handled on return.
  static void ClickAt(TControl* AControl, const TRect& R) {
    TPoint P = AControl->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    InputMouseMove(P.X, P.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    ProcessPendingMessages();
  }
};

TEST_F(ButtonEditTest, NewEditorShowsOneEllipsisButtonWhoseClickIsReported) {
  TqcButtonEditProperties P;
  ASSERT_EQ(P.Buttons()->Count(), 1);
  EXPECT_EQ(P.Buttons()->Items(0)->Kind(), bkEllipsis);

  TqcButtonEdit* AEdit = MakeEdit(Form);
  std::vector<int> AClicks;
  AEdit->OwnProperties()->OnButtonClick = [&](TObject*, int AIndex) { AClicks.push_back(AIndex); };
  ProcessPendingMessages();
  // An assertion rather than an expectation, because the next line reads button 0.
  ASSERT_EQ(AEdit->EditViewInfo()->ButtonCount(), 1);
  ClickAt(AEdit, AEdit->EditViewInfo()->Buttons(0)->VisibleBounds);
  EXPECT_EQ(AClicks, std::vector<int>{0});
  // Ctrl+Enter clicks it from the keyboard once it is the default button.
  AEdit->OwnProperties()->Buttons()->Items(0)->SetDefault(true);
  AEdit->SetFocus();
  ProcessPendingMessages();
  InputKeyStroke(VK_RETURN, {VK_CONTROL});
  ProcessPendingMessages();
  // The list still holds the mouse click, so one more keyboard click gives two entries, both with
  // index 0.
  EXPECT_EQ(AClicks, (std::vector<int>{0, 0}));
}

TEST_F(ButtonEditTest, TypesThroughItsMask) {
  TqcButtonEdit* AEdit = MakeEdit(Form);
  AEdit->OwnProperties()->SetEditMask("00:00");
  AEdit->OwnProperties()->SetAutoSelect(false);
  AEdit->SetFocus();
  ProcessPendingMessages();
  InputText("1234");
  ProcessPendingMessages();
  // Four digits are typed and five characters result: the mask puts in the colon itself.
  EXPECT_EQ(AEdit->InnerText(), "12:34");
}

TEST_F(ButtonEditTest, RegisteredAndPublished) {
  const TClassInfo& AInfo = TqcButtonEditProperties::StaticClassInfo();
  for (const char* AName : {"Buttons", "ClickKey", "HideCursor", "MaskKind", "EditMask", "CaseInsensitive"})
    EXPECT_NE(AInfo.FindProp(AName), nullptr) << AName;
  EXPECT_EQ(AInfo.FindProp("ClickKey")->Default, 16397);
  TqcRegisteredClasses* AList = qcGetRegisteredEditProperties();
  int AIndex = AList->GetIndexByClass(&AInfo);
  // A negative index means the class is not registered, and the description lookup below needs a
  // valid one.
  ASSERT_GE(AIndex, 0);
  EXPECT_EQ(AList->GetDescription(AIndex), "ButtonEdit|Represents an edit control with embedded buttons");
  TqcButtonEditProperties P;
  EXPECT_EQ(P.GetContainerClass(), qcEditClass<TqcButtonEdit>());
  EXPECT_NE(TqcButtonEdit::StaticClassInfo().FindProp("Properties"), nullptr);
}

TEST_F(ButtonEditTest, SheetInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  EditPaintSetUp();
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    auto* ASheet = new TForm(nullptr);
    ASheet->SetBounds(50, 50, 200, 120);
    ASheet->SetBorderStyle(bsNone);
    ASheet->Show();
    std::vector<TqcButtonEdit*> AEdits;
    for (int i = 0; i < 3; ++i) {
      // The tops are 10, 44 and 78. With a height of 24 that leaves 10 pixels between editors, and
      // the last ends at 102, inside the sheet's 120.
      TqcButtonEdit* AEdit = MakeEdit(ASheet, 10 + i * 34);
      AEdit->EditStyle()->LookAndFeel()->SetKind(ALook.Kind);
      AEdit->EditStyle()->LookAndFeel()->SetNativeStyle(ALook.Native);
      AEdit->SetEditValue(Variant(String(i == 1 ? "disabled" : "C:/report.txt")));
      AEdits.push_back(AEdit);
    }
    AEdits[1]->SetEnabled(false);
    // The sheet is made the active window before the third editor takes the focus, so that the
    // picture shows a normal, a disabled and a focused editor.
    SetActiveWindow(ASheet->Handle());
    AEdits[2]->SetFocus();
    ProcessPendingMessages();
    for (TqcButtonEdit* AEdit : AEdits) AEdit->Repaint();
    ProcessPendingMessages();
    String AFile = String(ADir) + "/button-edit-" + ALook.Name + ".png";
    EXPECT_TRUE(ASheet->SaveToPng(AFile)) << AFile;
    // Frees the three editors with their sheet; the pointers in AEdits must not be used after
    // this.
    delete ASheet;
    ProcessPendingMessages();
  }
}

}  // namespace
