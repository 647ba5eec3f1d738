// The date editor on a real X server: its calendar drops down from Alt+Down,
// F4 and a click on the button; a day is chosen by a click and by the arrows
// and Enter; Escape closes it and the date stays what it was.
#include "display_fixture.h"

#include <optional>
#include <string>

#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kRight = 0xff53, kReturn = 0xff0d, kAlt = 0xffe9, kEscape = 0xff1b,
                        kF4 = 0xffc1, kPageDown = 0xff56;

class DisplayDateEdit : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    FFormats.emplace(true);
    FSavedFirstWeekDay = qcFormatController()->FirstWeekDay;
    qcFormatController()->FirstWeekDay = 0;
    qcSetDateWordClock([] { return EncodeDate(2024, 3, 13) + 0.5; });
    Form = MakeForm("Date", Bounds(80, 120, 320, 260), bsNone);
    Edit = MakeChild<TqcDateEdit>(Form, Bounds(20, 20, 180, 21));
    Edit->Style()->LookAndFeel()->SetKind(lfUltraFlat);
    Edit->SetEditValue(Variant::FromDate(EncodeDate(2024, 2, 10) + EncodeTime(9, 30, 0, 0)));
    // the popup's own modal loop would keep the waits here from seeing it open
    Edit->PopupWindow()->ModalMode = false;
  }
  void TearDown() override {
    delete Form;
    if (!::testing::Test::IsSkipped()) {
      qcSetDateWordClock({});
      qcFormatController()->FirstWeekDay = FSavedFirstWeekDay;
    }
    FFormats.reset();
    DisplayTest::TearDown();
  }
  HWND PopupHandle() { return Edit->PopupWindowIfMade() ? Edit->PopupWindowIfMade()->Handle() : nullptr; }
  bool Open() { return Edit->DroppedDown() && Edit->PopupWindowIfMade()->Visible(); }
  void Focus() {
    Edit->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Edit->Focused(); }));
  }
  TRect PopupShotRect() {
    TRect R;
    GetWindowRect(PopupHandle(), R);
    return TRect(R.Left - 20, R.Top - 40, R.Right + 20, R.Bottom + 10);
  }
  TPoint DayOnScreen(TDateTime ADate) {
    TqcPopupCalendar* C = Edit->Calendar();
    const TRect g = C->DayGridRect();
    const int I = int(ADate - C->GetFirstDateInGrid());
    return C->ClientToScreen(TPoint{g.Left + (I % 7) * C->ColWidth() + C->ColWidth() / 2,
                                    g.Top + (I / 7) * C->RowHeight() + C->RowHeight() / 2});
  }
  TDateTime Day(int Y, int M, int D) { return EncodeDate(Y, M, D); }
  double Time930() { return EncodeTime(9, 30, 0, 0); }

  TForm* Form = nullptr;
  TqcDateEdit* Edit = nullptr;

private:
  std::optional<TDefaultFormats> FFormats;
  uint8_t FSavedFirstWeekDay = 0;
};

}  // namespace

TEST_F(DisplayDateEdit, ButtonOpensAndADayIsClicked) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  const TRect AButtonRect = Edit->EditViewInfo()->Buttons(0)->Bounds;
  const TPoint AButton = Edit->ClientToScreen(
      TPoint{(AButtonRect.Left + AButtonRect.Right) / 2, (AButtonRect.Top + AButtonRect.Bottom) / 2});
  // the form is active and the pointer reaches the button before it presses it
  Focus();
  X().MoveTo(AButton.X, AButton.Y);
  Settle();
  X().Click(AButton.X, AButton.Y);
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(ScreenShows(PopupHandle()));
  EXPECT_EQ(Edit->Calendar()->HeaderText(), "February 2024");
  EXPECT_EQ(Edit->Calendar()->SelectedDate(), Day(2024, 2, 10));
  Shot("date-edit-open", PopupShotRect());
  const TPoint ADay = DayOnScreen(Day(2024, 2, 21));
  X().Click(ADay.X, ADay.Y);
  ASSERT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); }));
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), Day(2024, 2, 21) + Time930());
  EXPECT_TRUE(Edit->EditModified());
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayDateEdit, KeysOpenChooseAndEscapeKeepsTheDate) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  Focus();
  // Alt+Down opens; Page Down and Right move; Enter takes the day
  X().Tap(kDown, {kAlt});
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(WaitFor([&] { return Edit->Calendar()->Focused(); }));
  X().Tap(kPageDown);
  X().Tap(kRight);
  ASSERT_TRUE(WaitFor([&] { return Edit->Calendar()->SelectedDate() == Day(2024, 3, 11); }));
  EXPECT_TRUE(ScreenShows(PopupHandle()));
  Shot("date-edit-keys", PopupShotRect());
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); }));
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 11) + Time930());
  // F4 opens; moving and then Escape keeps the date
  ASSERT_TRUE(WaitFor([&] { return Edit->Focused(); }));
  X().Tap(kF4);
  ASSERT_TRUE(WaitFor([&] { return Open(); }));
  ASSERT_TRUE(WaitFor([&] { return Edit->Calendar()->Focused(); }));
  X().Tap(kPageDown);
  ASSERT_TRUE(WaitFor([&] { return Edit->Calendar()->SelectedDate() == Day(2024, 4, 11); }));
  X().Tap(kEscape);
  ASSERT_TRUE(WaitFor([&] { return !Edit->DroppedDown(); }));
  EXPECT_DOUBLE_EQ(Edit->EditValue().AsDouble(), Day(2024, 3, 11) + Time930());
  EXPECT_EQ(Edit->Text(), "3/11/2024 9:30:00 AM");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}
