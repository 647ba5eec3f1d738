// The date editor drawn in the four looks (enabled, disabled, focused, the
// drop-down button hot), and dropped down: the calendar in its popup with the
// chosen day and today marked, and the month list open over its header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "locales.h"
#include "platform/gui/Forms.h"
#include "test_edit_paint_looks.h"

namespace {

String PngDir() { return PictureDir("QM_EDIT_PNG_DIR"); }

class DateEditPaintTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    FSaved = FormatSettings();
    FormatSettings() = TestLocale("en-US");
    qcFormatController()->GetFormats();
    FSavedFirstDay = qcFormatController()->FirstWeekDay;
    qcFormatController()->FirstWeekDay = 0;
    qcSetDateWordClock([] { return EncodeDate(2024, 3, 13) + 0.75; });
    qcInitializeEdit();
    qcInitializeCalendar();
    EditPaintSetUp();
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
    qcFinalizeCalendar();
    qcSetDateWordClock({});
    qcFormatController()->FirstWeekDay = FSavedFirstDay;
    FormatSettings() = FSaved;
    qcFormatController()->GetFormats();
  }
  TqcDateEdit* MakeEdit(const TEditPaintLook& ALook, int X, int Y) {
    auto* AEdit = new TqcDateEdit(Form);
    AEdit->SetParent(Form);
    AEdit->SetBounds(X, Y, 150, 21);
    AEdit->Style()->LookAndFeel()->SetKind(ALook.Kind);
    AEdit->Style()->LookAndFeel()->SetNativeStyle(ALook.Native);
    return AEdit;
  }
  TForm* Form = nullptr;

private:
  TFormatSettings FSaved;
  uint8_t FSavedFirstDay = 0;
};

}  // namespace

TEST_F(DateEditPaintTest, EveryLookAndState) {
  // columns: the four looks; rows: a date with its time, disabled, focused, button hot, empty
  enum { rDate, rDisabled, rFocused, rHot, rEmpty, rCount };
  Form->SetBounds(0, 0, 4 * 160 + 10, rCount * 30 + 10);
  std::vector<TqcDateEdit*> AFocused, AHot;
  int Col = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    for (int Row = 0; Row < rCount; ++Row) {
      TqcDateEdit* AEdit = MakeEdit(ALook, 5 + Col * 160, 5 + Row * 30);
      if (Row != rEmpty) AEdit->SetEditValue(Variant::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 0, 0)));
      if (Row == rDisabled) AEdit->SetEnabled(false);
      if (Row == rFocused) AFocused.push_back(AEdit);
      if (Row == rHot) AHot.push_back(AEdit);
    }
    ++Col;
  }
  Form->Show();
  ProcessPendingMessages();
  for (TqcDateEdit* AEdit : AHot)
    AEdit->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(AEdit->Width() - 8, AEdit->Height() / 2));
  AFocused[0]->SetFocus();
  ProcessPendingMessages();
  Form->Repaint();
  ProcessPendingMessages();
  for (TqcDateEdit* AEdit : AFocused) EXPECT_EQ(AEdit->Text(), "3/5/2024 10:30:00 AM");
  Form->SaveToPng(PngDir() + "date-edits.png");
}

TEST_F(DateEditPaintTest, DroppedDownWithTheMonthListOpen) {
  Form->SetBounds(100, 100, 220, 60);
  int ALookIndex = 0;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    TqcDateEdit* AEdit = MakeEdit(ALook, 10, 10);
    AEdit->SetDate(EncodeDate(2024, 3, 20));
    Form->Show();
    ProcessPendingMessages();
    AEdit->SetFocus();
    ProcessPendingMessages();
    AEdit->PopupWindow()->ModalMode = false;
    AEdit->DropDown();
    ProcessPendingMessages();
    ASSERT_TRUE(AEdit->DroppedDown());
    TqcPopupCalendar* C = AEdit->Calendar();
    C->Repaint();
    ProcessPendingMessages();
    // the chosen day highlighted, today framed in dark red
    const TRect g = C->DayGridRect();
    auto ACell = [&](TDateTime D) {
      const int I = int(D - C->GetFirstDateInGrid());
      return TRect(g.Left + (I % 7) * C->ColWidth(), g.Top + (I / 7) * C->RowHeight(),
                   g.Left + (I % 7 + 1) * C->ColWidth(), g.Top + (I / 7 + 1) * C->RowHeight());
    };
    const TRect AChosen = ACell(EncodeDate(2024, 3, 20)), AToday = ACell(EncodeDate(2024, 3, 13));
    const HWND APopup = AEdit->PopupWindowIfMade()->Handle();
    TPoint P = C->ClientToScreen(TPoint{AChosen.Left + 1, AChosen.Top + 1});
    ScreenToClient(APopup, P);
    EXPECT_EQ(GetWindowPixel(APopup, P.X, P.Y), ColorToRGB(clHighlight));
    TPoint T = C->ClientToScreen(TPoint{AToday.Left, AToday.Top});
    ScreenToClient(APopup, T);
    EXPECT_EQ(GetWindowPixel(APopup, T.X, T.Y), RGB(128, 0, 0));
    EXPECT_EQ(C->Flat(), ALook.Kind != lfStandard);
    AEdit->PopupWindowIfMade()->SaveToPng(PngDir() + "date-edit-popup-" + ALook.Name + ".png");
    if (ALookIndex++ == 2) {
      // the month list over the header, the mouse on May
      const TRect H = C->HeaderCaptionRect();
      C->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((H.Left + H.Right) / 2, (H.Top + H.Bottom) / 2));
      TMonthListBox* AList = C->MonthList();
      ASSERT_TRUE(AList->IsPopupVisible());
      const int h = AList->RowHeight();
      AList->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 1 + 5 * h + h / 2));
      AList->Repaint();
      ProcessPendingMessages();
      EXPECT_EQ(AList->RowText(5), "May 2024");
      EXPECT_EQ(GetWindowPixel(AList->Handle(), 2, 1 + 5 * h + 1), ColorToRGB(clWindowText));
      AList->SaveToPng(PngDir() + "date-edit-month-list.png");
      AList->Perform(WM_LBUTTONUP, 0, MAKELPARAM(10, 1 + 5 * h + h / 2));
      ProcessPendingMessages();
      EXPECT_EQ(C->FirstDate(), EncodeDate(2024, 5, 1));
      AEdit->PopupWindowIfMade()->SaveToPng(PngDir() + "date-edit-popup-may.png");
      EXPECT_TRUE(AEdit->DroppedDown());
    }
    InputKeyStroke(VK_ESCAPE);
    ProcessPendingMessages();
    EXPECT_FALSE(AEdit->DroppedDown());
    EXPECT_EQ(AEdit->Date(), EncodeDate(2024, 3, 20));
    delete AEdit;
    ProcessPendingMessages();
  }
}
