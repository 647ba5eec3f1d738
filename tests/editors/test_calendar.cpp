// The month calendar: its grid of dates for several first days of the week,
// month moves at the edges of months, leap years and the years 1 and 9999,
// the keys, clicks on days, arrows and buttons, and the month list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcCalendar.h"
#include "editors/qcFormats.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"

namespace {

// Makes the inherited KeyDown callable from the tests, so a key reaches the calendar directly
// without window focus or a keyboard message.
class TCalendarProbe : public TqcCalendar {
public:
  using TqcCalendar::TqcCalendar;
  void Key(Word AKey, TShiftState AShift = 0) { KeyDown(AKey, AShift); }
};

TDateTime CalDate(int Y, int M, int D) { return EncodeDate(Y, M, D); }

// Turns dates into text so that a failed comparison prints something like 2024-2-29 instead of a
// day number. The null date is caught before DecodeDate, and any time of day is lost, so use it
// only where whole days matter.
String CalDateText(TDateTime ADate) {
  if (ADate == qcNullDate) return "null";
  int y, m, d;
  DecodeDate(ADate, y, m, d);
  return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

// Gives each test a fresh form and calendar under a fixed clock, default format settings and
// Sunday as the first day of the week. These settings are shared by the whole process, so SetUp
// keeps the old settings and TearDown puts them back.
class CalendarTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    ProcessPendingMessages();
    FSavedSettings = FormatSettings();
    FormatSettings() = TFormatSettings();
    FSavedFirstWeekDay = qcFormatController()->FirstWeekDay;
    qcFormatController()->FirstWeekDay = 0;
    // 13 March 2024 is a Wednesday, and 0.75 adds 18 hours so that a calendar which kept the time
    // of day would be noticed. The clock must be fixed before the calendar is built, because a new
    // calendar already starts on today.
    qcSetDateWordClock([] { return EncodeDate(2024, 3, 13) + 0.75; });
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 400, 400);
    Form->SetBorderStyle(bsNone);
    // The form is passed as the owner, so TearDown deletes just the form and never the calendar
    // itself.
    Cal = new TCalendarProbe(Form);
    Cal->SetParent(Form);
    // Moves the calendar but hands back its own width and height, since it works out its size from
    // its metrics.
    Cal->SetBounds(10, 10, Cal->Width(), Cal->Height());
    // Counts the dates the user chose. Tests compare this with SelectedDate to tell a mere change
    // of selection from a choice.
    Cal->OnDateTimeChanged = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    // The form goes first, while the fixed clock and settings are still in force, and the messages
    // it leaves behind are drained before the shared state is restored.
    delete Form;
    ProcessPendingMessages();
    qcSetDateWordClock({});
    qcFormatController()->FirstWeekDay = FSavedFirstWeekDay;
    FormatSettings() = FSavedSettings;
  }
  void Show() {
    Form->Show();
    ProcessPendingMessages();
  }
  // Rows and columns count from 0, and the point is in client coordinates. With March 2024 shown
  // from Sunday 25 February, row 2 and column 3 is cell 2 * 7 + 3 = 17, which is 13 March.
  TPoint CellCentre(int ARow, int ACol) {
    TRect g = Cal->DayGridRect();
    return TPoint{g.Left + ACol * Cal->ColWidth() + Cal->ColWidth() / 2, g.Top + ARow * Cal->RowHeight() + Cal->RowHeight() / 2};
  }
  static TPoint Centre(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  // Perform hands the message straight to the control, so its effect can be checked on the next
  // line. MAKELPARAM keeps the low 16 bits of each coordinate; the negative points used below work
  // only if the receiver reads them back as signed.
  void Down(TControl* C, TPoint P) { C->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y)); }
  void Move(TControl* C, TPoint P, bool ALeft = true) {
    C->Perform(WM_MOUSEMOVE, ALeft ? WPARAM(MK_LBUTTON) : WPARAM(0), MAKELPARAM(P.X, P.Y));
  }
  // The key state is 0 because the left button is no longer down when its release is reported.
  void Up(TControl* C, TPoint P) { C->Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y)); }
  void Click(TControl* C, TPoint P) {
    Down(C, P);
    Up(C, P);
  }
  // Shows the month of the date with the date selected.
  void Select(TDateTime ADate) {
    // The month is set first so that the date is already in the grid and selecting it moves
    // nothing. In the other order, choosing 2 March while April is shown would bring up February.
    Cal->SetFirstDate(ADate);
    Cal->SetSelectedDate(ADate);
  }

  TForm* Form = nullptr;
  TCalendarProbe* Cal = nullptr;
  int Changes = 0;

private:
  TFormatSettings FSavedSettings;
  uint8_t FSavedFirstWeekDay = 0;
};

}  // namespace

TEST_F(CalendarTest, StartsOnTodayFromTheDateWordsClock) {
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 13));  // the clock's time of day is dropped
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 3, 1));
  EXPECT_EQ(Cal->HeaderText(), "March 2024");
  EXPECT_EQ(Cal->GetLastDate(), CalDate(2024, 3, 31));
}

TEST_F(CalendarTest, GridFollowsTheFirstDayOfTheWeek) {
  struct TCase {
    int Y, M, FirstWeekDay;
    TDateTime GridStart;
    TDateTime LastDate;
  };
  // The grid starts on the first day of a week and shows at least one day of the previous month.
  // For April 2024 with Saturday first (6), Monday the 1st falls in column 2, so the grid starts
  // on 30 March. When the 1st falls in column 0, the start goes back a full 7 days.
  const TCase ACases[] = {
      // 1 September 2024 is a Sunday: with Sunday first the whole previous week shows
      {2024, 9, 0, CalDate(2024, 8, 25), CalDate(2024, 9, 30)},
      {2024, 9, 1, CalDate(2024, 8, 26), CalDate(2024, 9, 30)},
      // 1 April 2024 is a Monday
      {2024, 4, 0, CalDate(2024, 3, 31), CalDate(2024, 4, 30)},
      {2024, 4, 1, CalDate(2024, 3, 25), CalDate(2024, 4, 30)},
      {2024, 4, 6, CalDate(2024, 3, 30), CalDate(2024, 4, 30)},
      {2024, 2, 0, CalDate(2024, 1, 28), CalDate(2024, 2, 29)},  // leap year
      {2023, 2, 0, CalDate(2023, 1, 29), CalDate(2023, 2, 28)},
      {1900, 2, 1, CalDate(1900, 1, 29), CalDate(1900, 2, 28)},  // not a leap year
      {2000, 2, 1, CalDate(2000, 1, 31), CalDate(2000, 2, 29)},
      // the edges of the range: 1 January 1 is a Monday, 1 December 9999 a Wednesday
      {1, 1, 1, CalDate(1, 1, 1) - 7, CalDate(1, 1, 31)},
      {9999, 12, 0, CalDate(9999, 11, 28), CalDate(9999, 12, 31)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << C.Y << "-" << C.M << " first week day " << C.FirstWeekDay);
    qcFormatController()->FirstWeekDay = uint8_t(C.FirstWeekDay);
    // The 17th is passed on purpose: the calendar must bring any day back to the first of its
    // month.
    Cal->SetFirstDate(CalDate(C.Y, C.M, 17));
    EXPECT_EQ(Cal->FirstDate(), CalDate(C.Y, C.M, 1));
    EXPECT_EQ(CalDateText(Cal->GetFirstDateInGrid()), CalDateText(C.GridStart));
    // Six rows of seven days make 42 cells, so the last one is 41 days after the first. For
    // December 9999 that lies beyond the last valid date, so the grid's limits are not always
    // selectable dates.
    EXPECT_EQ(Cal->GetLastDateInGrid(), C.GridStart + 41);
    EXPECT_EQ(CalDateText(Cal->GetLastDate()), CalDateText(C.LastDate));
    // The index counts from the current first day of the week, so the date in the top left cell
    // must give 0 whichever day that is.
    EXPECT_EQ(TqcCustomCalendar::DayOfWeekIndex(C.GridStart), 0);
  }
}

TEST_F(CalendarTest, SelectingADateOutsideTheGridChangesTheMonth) {
  struct TCase {
    TDateTime Shown, Selected, ExpectedFirst;
  };
  // Going back, the calendar stops at the earlier month whose grid already holds the date.
  // February 2024 shows 28 January to 9 March, so 2 March appears there. December 2023 ends its
  // grid on 6 January, so 15 January needs January itself.
  const TCase ACases[] = {
      {CalDate(2024, 3, 1), CalDate(2024, 3, 20), CalDate(2024, 3, 1)},  // inside: no move
      {CalDate(2024, 3, 1), CalDate(2024, 2, 26), CalDate(2024, 3, 1)},  // a leading day of the grid
      // early days reached from a later month stay trailing days of the month before
      {CalDate(2024, 4, 1), CalDate(2024, 3, 2), CalDate(2024, 2, 1)},
      {CalDate(2024, 3, 1), CalDate(2024, 1, 15), CalDate(2024, 1, 1)},
      {CalDate(2024, 3, 1), CalDate(2025, 6, 15), CalDate(2025, 6, 1)},
      // no month before January of year 1
      {CalDate(1, 2, 1), CalDate(1, 1, 3), CalDate(1, 1, 1)},
      {CalDate(9999, 10, 1), CalDate(9999, 12, 31), CalDate(9999, 12, 1)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(CalDateText(C.Shown) + " -> " + CalDateText(C.Selected));
    // Clears the selection of the previous case, so each case starts from the same state and
    // cannot pass on a leftover date.
    Cal->SetSelectedDate(qcNullDate);
    Cal->SetFirstDate(C.Shown);
    Cal->SetSelectedDate(C.Selected);
    EXPECT_EQ(Cal->SelectedDate(), C.Selected);
    EXPECT_EQ(CalDateText(Cal->FirstDate()), CalDateText(C.ExpectedFirst));
  }
  // the null date is stored and leaves the month alone; dates outside the years 1 to 9999 are refused
  Cal->SetSelectedDate(qcNullDate);
  EXPECT_EQ(Cal->SelectedDate(), qcNullDate);
  // The month is still the one left by the last row of the table, so adding a case at its end
  // changes this expectation and the one below.
  EXPECT_EQ(Cal->FirstDate(), CalDate(9999, 12, 1));
  Cal->SetSelectedDate(CalDate(1, 1, 1) - 1);
  Cal->SetSelectedDate(CalDate(9999, 12, 31) + 1);
  Cal->SetFirstDate(CalDate(9999, 12, 31) + 1);
  EXPECT_EQ(Cal->SelectedDate(), qcNullDate);
  EXPECT_EQ(Cal->FirstDate(), CalDate(9999, 12, 1));
}

TEST_F(CalendarTest, KeysMoveTheSelectedDate) {
  struct TCase {
    const char* Name;
    TDateTime From;
    Word Key;
    TShiftState Shift;
    TDateTime Expected;
  };
  const TDateTime W = CalDate(2024, 3, 13);  // a Wednesday; the week runs Sunday 10 to Saturday 16
  // Month steps keep the day number or fall back to the end of a shorter month, as 31 January does
  // to 29 February. Ctrl turns Home and End from the week to the month, but with Shift added Home
  // goes to the week again. A move that would leave the valid range is dropped whole, not cut
  // short: Up from 5 January of year 1 stays on the 5th.
  const TCase ACases[] = {
      {"PgUp", W, VK_PRIOR, 0, CalDate(2024, 2, 13)},
      {"PgDn", W, VK_NEXT, 0, CalDate(2024, 4, 13)},
      {"PgDn 31 Jan leap", CalDate(2024, 1, 31), VK_NEXT, 0, CalDate(2024, 2, 29)},
      {"PgDn 31 Jan", CalDate(2023, 1, 31), VK_NEXT, 0, CalDate(2023, 2, 28)},
      {"PgDn 31 Jan 1900", CalDate(1900, 1, 31), VK_NEXT, 0, CalDate(1900, 2, 28)},
      {"PgDn 31 Jan 2000", CalDate(2000, 1, 31), VK_NEXT, 0, CalDate(2000, 2, 29)},
      {"PgUp 31 Mar", CalDate(2024, 3, 31), VK_PRIOR, 0, CalDate(2024, 2, 29)},
      {"PgDn across the year", CalDate(2024, 12, 31), VK_NEXT, 0, CalDate(2025, 1, 31)},
      {"End", W, VK_END, 0, CalDate(2024, 3, 16)},
      {"Shift+End", W, VK_END, ssShift, CalDate(2024, 3, 16)},
      {"Ctrl+End", W, VK_END, ssCtrl, CalDate(2024, 3, 31)},
      {"Ctrl+End leap Feb", CalDate(2024, 2, 3), VK_END, ssCtrl, CalDate(2024, 2, 29)},
      {"Home", W, VK_HOME, 0, CalDate(2024, 3, 10)},
      {"Ctrl+Home", W, VK_HOME, ssCtrl, CalDate(2024, 3, 1)},
      {"Ctrl+Shift+Home", W, VK_HOME, ssCtrl | ssShift, CalDate(2024, 3, 10)},
      {"Left", W, VK_LEFT, 0, CalDate(2024, 3, 12)},
      {"Right", W, VK_RIGHT, 0, CalDate(2024, 3, 14)},
      {"Up", W, VK_UP, 0, CalDate(2024, 3, 6)},
      {"Down", W, VK_DOWN, 0, CalDate(2024, 3, 20)},
      {"Alt+Up", W, VK_UP, ssAlt, W},
      {"Alt+Down", W, VK_DOWN, ssAlt, W},
      {"Ctrl+Down", W, VK_DOWN, ssCtrl, CalDate(2024, 3, 20)},
      // nothing leaves the years 1 to 9999
      {"PgUp year 1", CalDate(1, 1, 15), VK_PRIOR, 0, CalDate(1, 1, 15)},
      {"Left year 1", CalDate(1, 1, 1), VK_LEFT, 0, CalDate(1, 1, 1)},
      {"Up year 1", CalDate(1, 1, 5), VK_UP, 0, CalDate(1, 1, 5)},
      {"Home year 1", CalDate(1, 1, 1), VK_HOME, 0, CalDate(1, 1, 1)},
      {"PgDn year 9999", CalDate(9999, 12, 15), VK_NEXT, 0, CalDate(9999, 12, 15)},
      {"Right year 9999", CalDate(9999, 12, 31), VK_RIGHT, 0, CalDate(9999, 12, 31)},
      {"End year 9999", CalDate(9999, 12, 31), VK_END, 0, CalDate(9999, 12, 31)},
      {"PgUp from year 9999", CalDate(9999, 12, 31), VK_PRIOR, 0, CalDate(9999, 11, 30)},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    Select(C.From);
    Cal->Key(C.Key, C.Shift);
    EXPECT_EQ(CalDateText(Cal->SelectedDate()), CalDateText(C.Expected));
    // the selected date is always in the grid
    EXPECT_GE(Cal->SelectedDate(), Cal->GetFirstDateInGrid());
    EXPECT_LE(Cal->SelectedDate(), Cal->GetLastDateInGrid());
  }
  // without a selected date the keys move from today
  Cal->SetSelectedDate(qcNullDate);
  // Today is 13 March by the fixture's clock, so one step to the right gives the 14th.
  Cal->Key(VK_RIGHT);
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 14));
  EXPECT_EQ(Changes, 0);  // keys choose nothing by themselves
}

TEST_F(CalendarTest, SizeAndAreasFollowTheMetrics) {
  const int b = Cal->BorderWidth();
  EXPECT_EQ(b, 0);
  EXPECT_GT(Cal->ColWidth(), 0);
  EXPECT_EQ(Cal->Width(), 2 * Cal->SideWidth() + 7 * Cal->ColWidth());
  const int AGrid = Cal->HeaderHeight() + Cal->DaysOfWeekHeight() + 6 * Cal->RowHeight() + 1;
  EXPECT_EQ(Cal->Height(), AGrid);  // flat by default: no extra header line
  Cal->SetFlat(false);
  EXPECT_EQ(Cal->Height(), Cal->HeaderHeight() + 1 + Cal->DaysOfWeekHeight() + 6 * Cal->RowHeight() + 1);
  // Flat again before the buttons are added, so that the extra header line does not get into the
  // comparison with AGrid.
  Cal->SetFlat(true);
  Cal->SetButtons(qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
  EXPECT_EQ(Cal->Height(), AGrid + Cal->ButtonsHeight());
  // two buttons: three equal gaps; one: centred
  TqcButton* T = Cal->TodayButton();
  TqcButton* C = Cal->ClearButton();
  EXPECT_TRUE(T->Visible());
  EXPECT_TRUE(C->Visible());
  EXPECT_EQ(T->Width(), Cal->ButtonWidth());
  EXPECT_EQ(T->Top(), Cal->Height() - Cal->ButtonsHeight() + Cal->ButtonsOffset());
  // The division drops any remainder, and the Clear button is measured from the right edge, so
  // spare pixels go to the middle gap. With a width of 200 and buttons of 60, the gap is 26 on the
  // outside and 28 in the middle.
  const int gap = (Cal->Width() - 2 * Cal->ButtonWidth()) / 3;
  EXPECT_EQ(T->Left(), gap);
  EXPECT_EQ(C->Left() + C->Width(), Cal->Width() - gap);
  Cal->SetButtons(qcDateButtonBit(btnClear));
  EXPECT_FALSE(T->Visible());
  EXPECT_EQ(C->Left(), (Cal->Width() - Cal->ButtonWidth()) / 2);
  EXPECT_FALSE(T->TabStop());
  // a bigger font gives bigger metrics and size
  const int w = Cal->Width();
  // The sizes must be worked out again as soon as the font changes, with no SetBounds from the
  // caller.
  Cal->Font().SetSize(Cal->Font().Size() * 2);
  EXPECT_GT(Cal->Width(), w);
  EXPECT_EQ(Cal->Width(), 2 * Cal->SideWidth() + 7 * Cal->ColWidth());
}

TEST_F(CalendarTest, DateAtAPoint) {
  Select(CalDate(2024, 3, 13));  // grid from Sunday 25 February
  // Cells are numbered by row * 7 + column from 25 February: cell 0 is that day, cell 17 is 13
  // March and cell 41, the last, is 6 April.
  EXPECT_EQ(Cal->GetDateFromPoint(CellCentre(0, 0).X, CellCentre(0, 0).Y), CalDate(2024, 2, 25));
  EXPECT_EQ(Cal->GetDateFromPoint(CellCentre(2, 3).X, CellCentre(2, 3).Y), CalDate(2024, 3, 13));
  EXPECT_EQ(Cal->GetDateFromPoint(CellCentre(5, 6).X, CellCentre(5, 6).Y), CalDate(2024, 4, 6));
  const TRect g = Cal->DayGridRect();
  EXPECT_EQ(Cal->GetDateFromPoint(g.Left - 1, g.Top + 1), qcNullDate);   // side margin
  EXPECT_EQ(Cal->GetDateFromPoint(g.Left + 1, g.Top - 1), qcNullDate);   // day names
  // Right and Bottom are the first pixels outside the grid, so a point exactly on them belongs to
  // no day.
  EXPECT_EQ(Cal->GetDateFromPoint(g.Right, g.Top + 1), qcNullDate);
  EXPECT_EQ(Cal->GetDateFromPoint(g.Left + 1, g.Bottom), qcNullDate);
  EXPECT_EQ(Cal->GetDateFromPoint(-5, -5), qcNullDate);
}

TEST_F(CalendarTest, ClickingADayChoosesIt) {
  Show();
  Select(CalDate(2024, 3, 13));
  // Row 3, column 2 is cell 23, and 25 February plus 23 days is 19 March.
  Click(Cal, CellCentre(3, 2));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 19));
  EXPECT_EQ(Changes, 1);
  // dragging follows the days; over the header the selection stays
  Down(Cal, CellCentre(1, 1));
  Move(Cal, CellCentre(1, 4));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 7));
  Move(Cal, Centre(Cal->HeaderCaptionRect()));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 7));
  Move(Cal, TPoint{1, Cal->DayGridRect().Top + 2});  // the side margin
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 7));
  Up(Cal, CellCentre(1, 4));
  EXPECT_EQ(Changes, 2);
  // moving without the button selects nothing
  Move(Cal, CellCentre(4, 4), false);
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 7));
  // a press on a day released over no day chooses nothing
  Down(Cal, CellCentre(2, 2));
  Up(Cal, Centre(Cal->HeaderCaptionRect()));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 12));
  EXPECT_EQ(Changes, 2);
  // the release of a double click selects but does not choose again
  Down(Cal, CellCentre(2, 5));
  Up(Cal, CellCentre(2, 5));
  EXPECT_EQ(Changes, 3);
  // Windows sends a double click as press, release, double click, release. The first pair has
  // already raised the event, so the last release must not raise it a second time.
  Cal->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(CellCentre(2, 6).X, CellCentre(2, 6).Y));
  Up(Cal, CellCentre(2, 6));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 16));
  EXPECT_EQ(Changes, 3);
  // a trailing day of the previous month is out of range in January of year 1
  Select(CalDate(1, 1, 10));
  // 1 January of year 1 is a Monday, so with Sunday first the top left cell is the day before the
  // earliest valid date.
  Click(Cal, CellCentre(0, 0));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(1, 1, 10));
}

TEST_F(CalendarTest, ArrowsStepTheMonthAndRepeatWhileHeld) {
  Show();
  Select(CalDate(2024, 3, 13));
  const TPoint R = Centre(Cal->RightArrowRect()), L = Centre(Cal->LeftArrowRect());
  // The month moves on the press, before any timer tick, and the same press starts the repeat.
  Down(Cal, R);
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 4, 1));
  ASSERT_TRUE(Cal->RepeatTimer()->Enabled());
  EXPECT_EQ(Cal->RepeatTimer()->Interval(), 200u);
  // each tick with the mouse still on the arrow steps one month
  SetCursorPos(Cal->ClientToScreen(R).X, Cal->ClientToScreen(R).Y);
  Cal->RepeatTimer()->OnTimer(Cal->RepeatTimer());
  Cal->RepeatTimer()->OnTimer(Cal->RepeatTimer());
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 6, 1));
  // off the arrow the ticks do nothing
  SetCursorPos(Cal->ClientToScreen(CellCentre(2, 2)).X, Cal->ClientToScreen(CellCentre(2, 2)).Y);
  Cal->RepeatTimer()->OnTimer(Cal->RepeatTimer());
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 6, 1));
  // moving while the repeat runs selects nothing; the release only stops it
  Move(Cal, CellCentre(2, 2));
  Up(Cal, R);
  EXPECT_FALSE(Cal->RepeatTimer()->Enabled());
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 13));
  EXPECT_EQ(Changes, 0);
  Click(Cal, L);
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 5, 1));
  // the arrows stop at the years 1 and 9999
  Cal->SetFirstDate(CalDate(1, 1, 1));
  Click(Cal, L);
  EXPECT_EQ(Cal->FirstDate(), CalDate(1, 1, 1));
  Cal->SetFirstDate(CalDate(9999, 12, 1));
  Click(Cal, R);
  EXPECT_EQ(Cal->FirstDate(), CalDate(9999, 12, 1));
}

TEST_F(CalendarTest, TodayAndClearButtons) {
  Cal->SetButtons(qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
  Show();
  Select(CalDate(2020, 5, 5));
  // The buttons are controls of their own, so the point is relative to the button and not to the
  // calendar.
  Click(Cal->ClearButton(), TPoint{5, 5});
  // Clear stores the null date and counts as a choice, but leaves the shown month alone.
  EXPECT_EQ(Cal->SelectedDate(), qcNullDate);
  EXPECT_EQ(Cal->FirstDate(), CalDate(2020, 5, 1));
  EXPECT_EQ(Changes, 1);
  Click(Cal->TodayButton(), TPoint{5, 5});
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 13));
  // Today lies outside the grid of May 2020, so selecting it also brings its month into view.
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 3, 1));
  EXPECT_EQ(Changes, 2);
}

TEST(CalendarDayNames, OneCodePointByCharacterSet) {
  struct TCase {
    const char* Name;
    int Charset;
    const char* Expected;
  };
  // Sets 134, 136 and 178 take the last character of the name, and set 0 takes the first. A
  // character is a whole UTF-8 code point, so results may be several bytes long, and an empty name
  // gives an empty result. The literal with the two-byte letter is split because the following b
  // is a hex digit and would be read as part of the escape.
  const TCase ACases[] = {
      {"Sun", 0, "S"},      {"Mo", 0, "M"},    {"\xC3\x9C" "b", 0, "\xC3\x9C"},  // a two-byte first character
      {"周日", 134, "日"}, {"週一", 136, "一"}, {"الأحد", 178, "د"},
      {"周日", 0, "周"},   {"", 134, ""},
  };
  for (const TCase& C : ACases) EXPECT_EQ(qcCalendarDayNameChar(C.Name, C.Charset), C.Expected) << C.Name;

  // the default character set follows the locale
  struct TLocaleCase {
    const char* Locale;
    int Charset;
  };
  const TLocaleCase ALocales[] = {{"zh_CN.UTF-8", 134}, {"zh_TW.UTF-8", 136}, {"zh_HK", 136},
                                  {"ar_EG.UTF-8", 178}, {"de_DE.UTF-8", 0},   {"C", 0}};
  const char* ASaved = std::getenv("LC_ALL");
  // The text is copied because the pointer from getenv may no longer be valid after setenv. An
  // empty optional records that the variable was not set, which differs from being set to nothing.
  std::optional<std::string> ARestore = ASaved ? std::optional<std::string>(ASaved) : std::nullopt;
  for (const TLocaleCase& L : ALocales) {
    setenv("LC_ALL", L.Locale, 1);
    EXPECT_EQ(qcCalendarDefaultCharset(), L.Charset) << L.Locale;
  }
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  // Set 1 asks for the default of the locale: zh_CN gives 134, hence the last character, where set
  // 0 above gave the first.
  EXPECT_EQ(qcCalendarDayNameChar("周日", 1), "日");
  // This is reached because the checks above are EXPECT, which carry on after a failure. An ASSERT
  // there would return early and leave the changed locale to later tests.
  if (ARestore) setenv("LC_ALL", ARestore->c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST_F(CalendarTest, MonthListOpensOnTheCaptionAndPicksAMonth) {
  Show();
  Select(CalDate(2024, 3, 13));
  TMonthListBox* AList = Cal->MonthList();
  // Only the press is sent. The list opens under the held button and takes the mouse capture, so
  // the moves and the release that follow go to the list and not to the calendar.
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  ASSERT_TRUE(AList->IsPopupVisible());
  EXPECT_EQ(GetCapture(), AList->Handle());
  // The shown month sits on row 3, so row N stands for the month N - 3 steps away: row 0 is three
  // months before March 2024.
  EXPECT_EQ(AList->ItemIndex(), 3);
  EXPECT_EQ(AList->RowText(0), "December 2023");
  EXPECT_EQ(AList->RowText(3), "March 2024");
  EXPECT_EQ(AList->RowText(6), "June 2024");
  EXPECT_EQ(AList->RowHeight(), Cal->HeaderHeight() - 2);
  EXPECT_EQ(AList->Width(), 6 * Cal->ColWidth() + 2);
  // centred on the caption
  const TPoint ACaption = Cal->ClientToScreen(Centre(Cal->HeaderCaptionRect()));
  // Halving odd sizes drops a pixel, so the centres may differ by one.
  EXPECT_NEAR(AList->Left() + AList->Width() / 2, ACaption.X, 1);
  EXPECT_NEAR(AList->Top() + AList->Height() / 2, ACaption.Y, 1);

  const int h = AList->RowHeight();
  // The rows start one pixel down, inside the border; half a row more puts the point in the middle
  // of row 5.
  Move(AList, TPoint{10, 1 + 5 * h + h / 2});
  EXPECT_EQ(AList->ItemIndex(), 5);
  // above or below the list the months scroll, faster further away
  struct TCase {
    int Y;
    bool Running;
    UINT Interval;
  };
  // The interval shrinks with each row height of distance from the nearer edge: 500, 250, 100,
  // then 50, which is the lower limit however far the mouse goes. The last case is back on a row
  // and stops the timer, so its interval is not checked.
  const TCase ACases[] = {
      {-1, true, 500u},           {-h - 1, true, 250u},          {-2 * h - 1, true, 100u},
      {-3 * h - 1, true, 50u},    {-10 * h, true, 50u},          {AList->Height() + 1, true, 500u},
      {AList->Height() + h, true, 250u}, {AList->Height() + 3 * h, true, 50u}, {1 + h / 2, false, 0u},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Y);
    Move(AList, TPoint{10, C.Y});
    EXPECT_EQ(AList->ScrollTimer()->Enabled(), C.Running);
    if (C.Running) {
      EXPECT_EQ(AList->ScrollTimer()->Interval(), C.Interval);
      // While scrolling, no row is highlighted, so a release there has no month to pick.
      EXPECT_EQ(AList->ItemIndex(), -1);
    }
  }
  // beside the list within its height the scrolling stops and nothing is highlighted
  Move(AList, TPoint{-30, 20});
  Move(AList, TPoint{-30, 1 + h / 2});
  EXPECT_FALSE(AList->ScrollTimer()->Enabled());
  EXPECT_EQ(AList->ItemIndex(), -1);
  // each tick scrolls one month
  Move(AList, TPoint{10, -1});
  AList->ScrollTimer()->OnTimer(AList->ScrollTimer());
  AList->ScrollTimer()->OnTimer(AList->ScrollTimer());
  EXPECT_EQ(AList->RowText(0), "October 2023");
  Move(AList, TPoint{10, AList->Height() + 2});
  AList->ScrollTimer()->OnTimer(AList->ScrollTimer());
  EXPECT_EQ(AList->RowText(0), "November 2023");
  // released on a row: that month is shown, the selection kept
  Move(AList, TPoint{10, 1 + h / 2});
  // The top row now holds November 2023, and the release both picks it and closes the list.
  Up(AList, TPoint{10, 1 + h / 2});
  EXPECT_FALSE(AList->IsPopupVisible());
  EXPECT_NE(GetCapture(), AList->Handle());
  EXPECT_EQ(Cal->FirstDate(), CalDate(2023, 11, 1));
  EXPECT_EQ(Cal->SelectedDate(), CalDate(2024, 3, 13));
  EXPECT_EQ(Changes, 0);
  // released outside: the calendar keeps its month
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  ASSERT_TRUE(AList->IsPopupVisible());
  Move(AList, TPoint{-30, 1 + h / 2});
  Up(AList, TPoint{-30, 1 + h / 2});
  EXPECT_FALSE(AList->IsPopupVisible());
  EXPECT_EQ(Cal->FirstDate(), CalDate(2023, 11, 1));
  // losing the mouse to another window closes the list without a choice
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  ASSERT_TRUE(AList->IsPopupVisible());
  // A row is highlighted first, to show that a lost capture ignores it. SetCapture makes Windows
  // notify the window that held the mouse, and the list closes on that.
  Move(AList, TPoint{10, 1 + 6 * h + h / 2});
  SetCapture(Form->Handle());
  EXPECT_FALSE(AList->IsPopupVisible());
  EXPECT_FALSE(AList->ScrollTimer()->Enabled());
  EXPECT_EQ(Cal->FirstDate(), CalDate(2023, 11, 1));
  // The form still holds the mouse here, so it is let go before the next test.
  ReleaseCapture();
}

TEST_F(CalendarTest, MonthListShowsOnlyMonthsOfTheYears1To9999) {
  Show();
  TMonthListBox* AList = Cal->MonthList();
  // Taken from the header, as the list uses the same height for its rows.
  const int h = Cal->HeaderHeight() - 2;
  // January of year 1: the three rows before it are blank and cannot be highlighted
  Cal->SetFirstDate(CalDate(1, 1, 1));
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  ASSERT_TRUE(AList->IsPopupVisible());
  EXPECT_EQ(AList->RowText(0), "");
  EXPECT_EQ(AList->RowText(2), "");
  EXPECT_EQ(AList->RowText(3), "January 1");
  EXPECT_EQ(AList->RowDate(2), qcNullDate);
  Move(AList, TPoint{10, 1 + h / 2});
  EXPECT_EQ(AList->ItemIndex(), -1);
  // True scrolls towards earlier months and false towards later ones; the result says whether the
  // list could move.
  EXPECT_FALSE(AList->ScrollMonths(true));
  Move(AList, TPoint{10, -h * 4});
  // The tick finds no earlier month and switches the timer off itself, with no further mouse move.
  AList->ScrollTimer()->OnTimer(AList->ScrollTimer());
  EXPECT_EQ(AList->RowText(3), "January 1");
  EXPECT_FALSE(AList->ScrollTimer()->Enabled());  // nothing left to scroll to
  // A release on a blank row closes the list without changing the month.
  Up(AList, TPoint{10, 1 + h / 2});
  EXPECT_EQ(Cal->FirstDate(), CalDate(1, 1, 1));
  // December 9999: the rows after it are blank, no scrolling down
  Cal->SetFirstDate(CalDate(9999, 12, 1));
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  ASSERT_TRUE(AList->IsPopupVisible());
  EXPECT_EQ(AList->RowText(3), "December 9999");
  EXPECT_EQ(AList->RowText(4), "");
  EXPECT_FALSE(AList->ScrollMonths(false));
  // One step back puts November on row 3 and moves December down to row 4, a row that was blank
  // before and can now be picked.
  EXPECT_TRUE(AList->ScrollMonths(true));
  EXPECT_EQ(AList->RowText(4), "December 9999");
  Move(AList, TPoint{10, 1 + 4 * h + h / 2});
  Up(AList, TPoint{10, 1 + 4 * h + h / 2});
  EXPECT_EQ(Cal->FirstDate(), CalDate(9999, 12, 1));
}

TEST(CalendarDates, WholeDaysOfValuesThatAreNoDates) {
  // A value a hair below a whole number, as sums of date and time can produce, counts as that
  // number. Otherwise the fraction is cut towards zero, so -2.5 gives -2.
  EXPECT_EQ(qcTruncWithTolerance(45000.99999999999), 45001);
  EXPECT_EQ(qcTruncWithTolerance(-2.5), -2);
  // Casting NaN or a value too large for the type to an integer is undefined in C++, so these must
  // be dealt with before the cast: NaN becomes 0, and the others stop at the limits.
  EXPECT_EQ(qcTruncWithTolerance(std::nan("")), 0);
  EXPECT_EQ(qcTruncWithTolerance(1e300), INT64_MAX);
  EXPECT_EQ(qcTruncWithTolerance(-1e300), INT64_MIN);
  EXPECT_EQ(qcTruncWithTolerance(HUGE_VAL), INT64_MAX);
}

namespace {

// Native is kept apart from Kind because the native style is a switch on top of a kind: the last
// look is lfStandard with the switch on.
struct TCalendarLook {
  const char* Name;
  TqcLookAndFeelKind Kind;
  bool Native;
};
const TCalendarLook kCalendarLooks[] = {
    {"standard", lfStandard, false}, {"flat", lfFlat, false}, {"ultraflat", lfUltraFlat, false}, {"native", lfStandard, true}};

// The states shown side by side: enabled with a date, enabled without one
// (today highlighted), focused with the buttons and a border, disabled.
enum TCalendarColumn { ccSelected, ccNoDate, ccFocused, ccDisabled, ccColumnCount };

// Adds fixed drawing conditions to the calendar fixture, since the tests below compare exact pixel
// colours.
class CalendarPaintTest : public CalendarTest {
protected:
  void SetUp() override {
    // The base fixture comes first because it creates the form and calendar that the tests here
    // use.
    CalendarTest::SetUp();
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    qcInitializeUxTheme();
    qcInitializeThemeManager();
    SetThemeActive(true);
  }
  // Callers join a file name directly to this text, so a directory has to end with its separator.
  static String PngDir() { return PictureDir("QM_EDIT_PNG_DIR"); }
};

}  // namespace

TEST_F(CalendarPaintTest, EveryLookAndState) {
  // The fixture's own calendar stands at 10, 10 and would cover the first one laid out here.
  Cal->SetVisible(false);
  const int kGap = 8;
  std::vector<std::vector<TCalendarProbe*>> ARows;
  int AWidth = 0, AHeight = 0, ATop = kGap;
  for (const TCalendarLook& ALook : kCalendarLooks) {
    std::vector<TCalendarProbe*> ARow;
    int ALeft = kGap, ARowHeight = 0;
    // ccColumnCount is the last enumerator and so equals the number of columns; a new state has to
    // go before it.
    for (int C = 0; C < ccColumnCount; ++C) {
      auto* ACal = new TCalendarProbe(Form);
      ACal->SetParent(Form);
      ACal->LookAndFeel()->SetKind(ALook.Kind);
      ACal->LookAndFeel()->SetNativeStyle(ALook.Native);
      ACal->SetFirstDate(CalDate(2024, 3, 1));
      // 20 March is used so that the selected cell and today's cell, the 13th, are different and
      // can be checked separately.
      ACal->SetSelectedDate(C == ccNoDate ? qcNullDate : CalDate(2024, 3, 20));
      if (C == ccFocused) {
        ACal->SetBorderStyle(qccbsDefault);
        ACal->SetButtons(qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
        ACal->SetFlat(false);
      }
      if (C == ccDisabled) ACal->SetEnabled(false);
      // The size is read after the border, buttons and flat setting are in place, because these
      // change it.
      ACal->SetBounds(ALeft, ATop, ACal->Width(), ACal->Height());
      ALeft += ACal->Width() + kGap;
      ARowHeight = std::max(ARowHeight, ACal->Height());
      ARow.push_back(ACal);
    }
    // ALeft already includes the gap after the last calendar, which becomes the right margin of
    // the form.
    AWidth = std::max(AWidth, ALeft);
    ATop += ARowHeight + kGap;
    ARows.push_back(ARow);
  }
  AHeight = ATop;
  Form->SetBounds(0, 0, AWidth, AHeight);
  Form->SetColor(clBtnFace);
  Show();
  // A window must be visible to take the focus, so this follows Show. Only one window can hold it,
  // so the same column in the other looks shows just the border and buttons.
  ARows[0][ccFocused]->SetFocus();
  // The pixels are read back from the windows, so painting has to be finished before the checks.
  Form->Repaint();
  ProcessPendingMessages();

  for (size_t L = 0; L < ARows.size(); ++L) {
    for (int C = 0; C < ccColumnCount; ++C) {
      TCalendarProbe* ACal = ARows[L][size_t(C)];
      SCOPED_TRACE(testing::Message() << kCalendarLooks[L].Name << " column " << C);
      EXPECT_EQ(ACal->IsNativeStyle(), kCalendarLooks[L].Native);
      const TRect g = ACal->DayGridRect();
      // Finds a cell from the days since the grid's start: 13 March is 17 days in, so row 17 / 7 =
      // 2 and column 17 % 7 = 3. 20 March is directly below it, and the 21st is to the right of
      // that.
      auto ACell = [&](TDateTime D) {
        int I = int(D - ACal->GetFirstDateInGrid());
        return TRect(g.Left + (I % 7) * ACal->ColWidth(), g.Top + (I / 7) * ACal->RowHeight(),
                     g.Left + (I % 7 + 1) * ACal->ColWidth(), g.Top + (I / 7 + 1) * ACal->RowHeight());
      };
      const TRect AToday = ACell(CalDate(2024, 3, 13)), ASelected = ACell(CalDate(2024, 3, 20)),
                  APlain = ACell(CalDate(2024, 3, 21));
      const HWND W = ACal->Handle();
      // today's cell: a dark red frame
      EXPECT_EQ(GetWindowPixel(W, AToday.Left, AToday.Top), RGB(128, 0, 0));
      // Right and Bottom lie just outside the cell, so its last pixel is one less each way.
      EXPECT_EQ(GetWindowPixel(W, AToday.Right - 1, AToday.Bottom - 1), RGB(128, 0, 0));
      // the highlighted cell: the selected date, else today
      const TRect AHot = C == ccNoDate ? AToday : ASelected;
      // One pixel in from the corner is inside today's frame and still clear of the day number.
      EXPECT_EQ(GetWindowPixel(W, AHot.Left + 1, AHot.Top + 1), ColorToRGB(clHighlight));
      EXPECT_EQ(GetWindowPixel(W, APlain.Left + 1, APlain.Top + 1), ColorToRGB(ACal->Color()));
      if (C == ccNoDate) {
        // With no date selected, the 20th must look like any other day, so the highlight has moved
        // to today and not been doubled.
        EXPECT_EQ(GetWindowPixel(W, ASelected.Left + 1, ASelected.Top + 1), ColorToRGB(ACal->Color()));
      }
      // the header: button face, a dark line under it when flat
      const TRect H = ACal->HeaderRect();
      EXPECT_EQ(GetWindowPixel(W, ACal->HeaderCaptionRect().Left + 2, H.Top + 3), ColorToRGB(clBtnFace));
      // The column with buttons has Flat turned off, so it skips this check.
      if (ACal->Flat()) {
        EXPECT_EQ(GetWindowPixel(W, H.Left + 20, H.Bottom - 1), ColorToRGB(clBtnText));
      }
    }
  }
  // The picture is for looking at and is not compared with anything; the pixel checks above decide
  // the result.
  Form->SaveToPng(PngDir() + "qm-calendar-looks.png");
}

TEST_F(CalendarPaintTest, MonthListOpen) {
  Cal->LookAndFeel()->SetKind(lfUltraFlat);
  Select(CalDate(2024, 3, 13));
  // The calendar starts at 10, 10, so 20 more each way leaves an equal margin all round.
  Form->SetBounds(100, 100, Cal->Width() + 20, Cal->Height() + 20);
  Show();
  Down(Cal, Centre(Cal->HeaderCaptionRect()));
  TMonthListBox* AList = Cal->MonthList();
  ASSERT_TRUE(AList->IsPopupVisible());
  const int h = AList->RowHeight();
  // Moves the highlight from row 3, the shown month, to row 5, which is May 2024. The repaint then
  // makes the new highlight readable.
  Move(AList, TPoint{10, 1 + 5 * h + h / 2});
  AList->Repaint();
  ProcessPendingMessages();
  const HWND W = AList->Handle();
  EXPECT_EQ(GetWindowPixel(W, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetWindowPixel(W, AList->Width() - 1, AList->Height() - 1), RGB(0, 0, 0));
  // The highlighted row is filled with the text colour. Row 3 must be back to the plain
  // background, which shows that the first highlight was erased.
  EXPECT_EQ(GetWindowPixel(W, 2, 1 + 5 * h + 1), ColorToRGB(clWindowText));
  EXPECT_EQ(GetWindowPixel(W, 2, 1 + 3 * h + 1), ColorToRGB(clWindow));
  AList->SaveToPng(PngDir() + "qm-calendar-month-list.png");
  // Saved before the release, while the list is still open over the form.
  Form->SaveToPng(PngDir() + "qm-calendar-under-month-list.png");
  Up(AList, TPoint{10, 1 + 5 * h + h / 2});
  EXPECT_EQ(Cal->FirstDate(), CalDate(2024, 5, 1));
}
