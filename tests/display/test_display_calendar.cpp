// The month calendar on a real X server: a press on the caption opens the
// month list centred on it and the list follows the mouse while the button is
// held (highlighting, scrolling above it); releasing on a row shows that month.
// A click on a day chooses it, Page Down moves a month from the keyboard.
#include "display_fixture.h"

#include <optional>
#include <string>

#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "platform/gui/Forms.h"

using namespace display;

namespace {

constexpr unsigned long kCalendarPageDown = 0xff56;

class DisplayCalendar : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (::testing::Test::IsSkipped()) return;
    FFormats.emplace(false);
    FSavedFirstWeekDay = qcFormatController()->FirstWeekDay;
    qcFormatController()->FirstWeekDay = 0;
    qcSetDateWordClock([] { return EncodeDate(2024, 3, 13); });
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetText("Calendar");
    Cal = new TqcCalendar(Form);
    Cal->SetParent(Form);
    Cal->LookAndFeel()->SetKind(lfUltraFlat);
    Cal->SetBorderStyle(qccbsDefault);
    Cal->SetButtons(qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
    Cal->SetBounds(10, 10, Cal->Width(), Cal->Height());
    Cal->OnDateTimeChanged = [this](TObject*) { ++Changes; };
    Form->SetBounds(60, 200, Cal->Width() + 20, Cal->Height() + 20);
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
  TPoint Screen(TPoint P) { return Cal->ClientToScreen(P); }
  static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

  TForm* Form = nullptr;
  TqcCalendar* Cal = nullptr;
  int Changes = 0;

private:
  std::optional<TDefaultFormats> FFormats;
  uint8_t FSavedFirstWeekDay = 0;
};

}  // namespace

TEST_F(DisplayCalendar, MonthListFollowsTheHeldButton) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  TMonthListBox* AList = Cal->MonthList();
  const TPoint ACaption = Screen(Centre(Cal->HeaderCaptionRect()));
  X().MoveTo(ACaption.X, ACaption.Y);
  X().Button(1, true);
  ASSERT_TRUE(WaitFor([&] { return AList->IsPopupVisible(); }));
  ASSERT_TRUE(ScreenShows(AList->Handle()));
  EXPECT_EQ(AList->ItemIndex(), 3);
  EXPECT_EQ(AList->RowText(3), "March 2024");
  TRect AListRect;
  GetWindowRect(AList->Handle(), AListRect);
  EXPECT_NEAR((AListRect.Left + AListRect.Right) / 2, ACaption.X, 1);
  EXPECT_NEAR((AListRect.Top + AListRect.Bottom) / 2, ACaption.Y, 1);
  Shot("calendar-month-list", Bounds(AListRect.Left - 40, AListRect.Top - 40, AListRect.Width() + 80, 260));

  const int h = AList->RowHeight();
  X().MoveTo(AListRect.Left + 10, AListRect.Top + 1 + 5 * h + h / 2);
  ASSERT_TRUE(WaitFor([&] { return AList->ItemIndex() == 5; }));
  EXPECT_TRUE(ScreenShows(AList->Handle()));
  // above the list the months scroll back, one per tick
  X().MoveTo(AListRect.Left + 10, AListRect.Top - 3 * h - 2);
  ASSERT_TRUE(WaitFor([&] { return AList->RowText(0) == "September 2023"; }));
  X().MoveTo(AListRect.Left + 10, AListRect.Top + 1 + h / 2);
  ASSERT_TRUE(WaitFor([&] { return AList->ItemIndex() == 0 && !AList->ScrollTimer()->Enabled(); }));
  const String AChosen = AList->RowText(0);
  X().Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return !AList->IsPopupVisible(); }));
  EXPECT_EQ(Cal->HeaderText(), AChosen);
  EXPECT_EQ(Cal->SelectedDate(), EncodeDate(2024, 3, 13));
  EXPECT_EQ(Changes, 0);
  EXPECT_TRUE(ScreenShows(Form->Handle()));
}

TEST_F(DisplayCalendar, ClickAndPageDown) {
  Form->Show();
  ASSERT_TRUE(ScreenShows(Form->Handle()));
  // the grid of March 2024 starts on Sunday 25 February: row 3, column 5 is Friday 22 March
  const TRect g = Cal->DayGridRect();
  const TPoint ADay = Screen(TPoint{g.Left + 5 * Cal->ColWidth() + Cal->ColWidth() / 2, g.Top + 3 * Cal->RowHeight() + Cal->RowHeight() / 2});
  X().Click(ADay.X, ADay.Y);
  ASSERT_TRUE(WaitFor([&] { return Changes == 1; }));
  EXPECT_EQ(Cal->SelectedDate(), EncodeDate(2024, 3, 22));
  Cal->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return Cal->Focused(); }));
  X().Tap(kCalendarPageDown);
  ASSERT_TRUE(WaitFor([&] { return Cal->SelectedDate() == EncodeDate(2024, 4, 22); }));
  EXPECT_EQ(Cal->HeaderText(), "April 2024");
  EXPECT_TRUE(ScreenShows(Form->Handle()));
  TRect R;
  GetWindowRect(Form->Handle(), R);
  Shot("calendar-april", R);
}
