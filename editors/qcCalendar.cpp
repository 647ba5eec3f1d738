/*
 * Implements a month calendar, the month list that pops up over its header, and a date editor that
 * drops the calendar down. Mouse and key input moves the selected date through MoveTo, and a
 * finished choice fires OnDateTimeChanged, which the editor turns into its edit value. The
 * editor's properties translate between text, mask and date, and pick the mask from the input
 * kind. The calendar works on whole days, so the editor keeps the time of day itself and adds it
 * back. The editor owns the drop-down calendar and must detach it from the properties before
 * freeing it.
 */
#include "qcCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/qcEditConsts.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcThemeManager.h"
#include "controls/qcVariants.h"
#include "platform/gui/Graphics.h"
#include "qcFormats.h"

namespace qcCalendarImpl {

// Months counted from year 0: year * 12 + month - 1.
constexpr int MinMonth = 1 * 12;
// Both limits are inclusive: 12 is January of year 1 and 119999 is December 9999.
constexpr int MaxMonth = 9999 * 12 + 11;

// The upper bound is one day past the last date and exclusive, so a time of day on the last day
// still counts as in range.
bool InRange(double ADate) { return ADate >= qcCalendarMinDate && ADate < qcCalendarMaxDate + 1; }

// With a month as one number, stepping across a year end is plain addition. March 2024 gives 2024
// * 12 + 3 - 1 = 24290.
int MonthOf(TDateTime ADate) {
  int y, m, d;
  DecodeDate(ADate, y, m, d);
  return y * 12 + m - 1;
}

// Reverses MonthOf: 24290 / 12 is 2024 and 24290 % 12 + 1 is 3, so the result is 1 March 2024.
TDateTime MonthStart(int AMonth) { return EncodeDate(AMonth / 12, AMonth % 12 + 1, 1); }

String MonthText(int AMonth) {
  return FormatSettings().LongMonthNames[AMonth % 12] + " " + std::to_string(AMonth / 12);
}

TDateTime WholeDay(TDateTime ADate) { return TDateTime(qcTruncWithTolerance(ADate)); }

// The repeat interval of the month list's scrolling by the distance from its edge, in rows.
UINT ScrollInterval(int ARows) {
  // Zero rows means the mouse is past the edge by less than one row height; the scrolling is
  // slowest there and speeds up with distance.
  if (ARows <= 0) return 500;
  if (ARows == 1) return 250;
  if (ARows == 2) return 100;
  return 50;
}

constexpr TColor TodayFrameColor = 128;  // dark red
constexpr int DayTextFlags = qcAlignRight | qcAlignVCenter | qcSingleLine;

}  // namespace qcCalendarImpl

namespace qcCal = qcCalendarImpl;

// Takes the first variable that is set and not empty, in the order in which POSIX locale variables
// override each other. An empty variable counts as unset, and with none set the result is 0.
int qcCalendarDefaultCharset() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  String locale;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // rfind with position 0 only matches at the start, so this tests for a prefix and does not
  // search the whole string.
  if (locale.rfind("zh", 0) == 0) {
    // traditional script regions use Big5, the others GB2312
    if (locale.find("TW") != String::npos || locale.find("HK") != String::npos ||
        locale.find("MO") != String::npos || locale.find("Hant") != String::npos)
      return 136;
    return 134;
  }
  if (locale.rfind("ar", 0) == 0) return 178;
  return 0;
}

// Works on UTF-32 so that a name is cut at a whole character and never inside a multi-byte one. A
// charset of 1 is replaced by the one found from the environment. For 134, 136 and 178 the last
// character is taken: Chinese short day names share their first character and differ in the last.
String qcCalendarDayNameChar(const String& AShortDayName, int ACharset) {
  std::u32string s = Utf8ToUtf32(AShortDayName);
  if (s.empty()) return String();
  if (ACharset == 1) ACharset = qcCalendarDefaultCharset();
  bool last = ACharset == 134 || ACharset == 136 || ACharset == 178;
  return Utf32ToUtf8(std::u32string(1, last ? s.back() : s.front()));
}

// ---------------------------------------------------------------- month list

TMonthListBox::TMonthListBox(TqcCustomCalendar* ACalendar) : TqcCustomPopupWindow(ACalendar), FCalendar(ACalendar) {
  SetCaptureFocus(false);
  ModalMode = false;
  AdjustableSize = false;
  FScrollTimer = std::make_unique<TTimer>(nullptr);
  // The timer stays off until MouseMove finds the mouse above or below the list.
  FScrollTimer->SetEnabled(false);
  FScrollTimer->OnTimer = [this](TObject* Sender) { ScrollTimerTick(Sender); };
}

TMonthListBox::~TMonthListBox() = default;

// Returns the null date for a row outside the list and for a month outside years 1 to 9999. The
// other methods use that result as the test for a row that is blank and cannot be chosen.
TDateTime TMonthListBox::RowDate(int ARow) const {
  int m = FTopMonth + ARow;
  if (ARow < 0 || ARow >= RowCount || m < qcCal::MinMonth || m > qcCal::MaxMonth) return qcNullDate;
  return qcCal::MonthStart(m);
}

String TMonthListBox::RowText(int ARow) const {
  return RowDate(ARow) == qcNullDate ? String() : qcCal::MonthText(FTopMonth + ARow);
}

// At least 1, because MouseMove divides by it.
int TMonthListBox::RowHeight() const { return std::max(1, FCalendar->HeaderHeight() - 2); }

// Puts the calendar's shown month in row 3 and highlights it, so closing without moving the mouse
// keeps that month. Near the start of the range the top may lie before MinMonth: for January of
// year 1 it is 12 - 3 = 9, and rows 0 to 2 stay blank.
void TMonthListBox::InitPopup() {
  FTopMonth = qcCal::MonthOf(FCalendar->FirstDate()) - 3;
  FItemIndex = 3;
  FScrollTimer->SetEnabled(false);
  Font().Assign(&FCalendar->Font());
}

// The 2 extra pixels are the one-pixel frame on each side. Paint, InvalidateRow and MouseMove all
// count rows from pixel 1 for the same reason.
void TMonthListBox::CalculateSize() {
  SetWidth(6 * FCalendar->ColWidth() + 2);
  SetHeight(RowCount * RowHeight() + 2);
}

// Centres the list on the middle of the header caption, in screen coordinates.
void TMonthListBox::CalculatePosition(TPoint& APosition) {
  TRect r = FCalendar->HeaderCaptionRect();
  TPoint centre = FCalendar->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  APosition = TPoint{centre.X - Width() / 2, centre.Y - Height() / 2};
}

void TMonthListBox::DoShowed() {
  TqcCustomPopupWindow::DoShowed();
  // Capturing the mouse brings in moves outside the window too, which MouseMove needs for
  // scrolling and MouseUp for closing. It needs the window handle, so it comes after the base
  // call.
  if (HandleAllocated()) SetCapture(Handle());
}

void TMonthListBox::ClosePopup(bool AskCloseQuery) {
  FScrollTimer->SetEnabled(false);
  TqcCustomPopupWindow::ClosePopup(AskCloseQuery);
}

// The highlighted row decides the outcome: its month becomes the calendar's shown month, while the
// selected date is left alone. With index -1, or a blank row, RowDate gives the null date and the
// calendar keeps its month.
void TMonthListBox::DoClosed() {
  FScrollTimer->SetEnabled(false);
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
  TDateTime chosen = RowDate(FItemIndex);
  TqcCustomPopupWindow::DoClosed();
  if (chosen != qcNullDate) FCalendar->SetFirstDate(chosen);
}

void TMonthListBox::Dispatch(TMessage& M) {
  TqcCustomPopupWindow::Dispatch(M);
  // another window took the mouse: the list cannot follow it any more and
  // closes without choosing a month
  if (M.Msg == WM_CAPTURECHANGED && IsPopupVisible() && HandleAllocated() && GetCapture() != Handle()) {
    // Cleared before closing, because DoClosed would otherwise take the highlighted row as the
    // choice.
    FItemIndex = -1;
    ClosePopup();
  }
}

// Turns every row that cannot be chosen into -1, the value for no highlight. The old and the new
// row are both invalidated, since one loses and the other gains the highlight; InvalidateRow
// ignores -1.
void TMonthListBox::SetItemIndex(int AValue) {
  if (AValue < 0 || AValue >= RowCount || RowDate(AValue) == qcNullDate) AValue = -1;
  if (AValue == FItemIndex) return;
  InvalidateRow(FItemIndex);
  FItemIndex = AValue;
  InvalidateRow(FItemIndex);
}

void TMonthListBox::InvalidateRow(int ARow) {
  if (ARow < 0 || !HandleAllocated()) return;
  // Must match the row rectangle in Paint, or a changed highlight would leave stale pixels. The
  // background needs no erasing because Paint fills the whole row.
  TRect r(1, 1 + ARow * RowHeight(), Width() - 1, 1 + (ARow + 1) * RowHeight());
  ::InvalidateRect(Handle(), &r, false);
}

// Moves the list by one month and returns false, changing nothing, once the row at that end has
// reached the first or last month.
bool TMonthListBox::ScrollMonths(bool AUp) {
  // the list never scrolls its inside rows past the years 1 to 9999
  if (AUp ? FTopMonth <= qcCal::MinMonth : FTopMonth + RowCount - 1 >= qcCal::MaxMonth) return false;
  FTopMonth += AUp ? -1 : 1;
  Invalidate();
  return true;
}

void TMonthListBox::ScrollTimerTick(TObject*) {
  // At the end of the range there is nothing left to scroll, so the timer turns itself off; the
  // next mouse move outside may start it again.
  if (!ScrollMonths(FScrollUp)) FScrollTimer->SetEnabled(false);
}

// Within the list's height the row under the mouse is highlighted, or none if the mouse is to the
// left or right. Above or below it, the highlight goes and the timer scrolls, faster with
// distance. With rows of 16 pixels, Y = -40 gives 40 / 16 = 2 rows and so an interval of 100 ms.
void TMonthListBox::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomPopupWindow::MouseMove(Shift, X, Y);
  int h = RowHeight();
  if (Y >= 0 && Y < Height()) {
    FScrollTimer->SetEnabled(false);
    // Subtracting 1 skips the frame; the clamp assigns the frame pixels at the top and bottom to
    // the first and last row.
    SetItemIndex(X >= 0 && X < Width() ? std::clamp((Y - 1) / h, 0, RowCount - 1) : -1);
    return;
  }
  SetItemIndex(-1);
  bool up = Y < 0;
  int rows = up ? -Y / h : (Y - Height()) / h;
  UINT interval = qcCal::ScrollInterval(rows);
  FScrollUp = up;
  // The timer is restarted only when the interval changes. Restarting it on each move would begin
  // the wait anew, and a mouse kept in motion would hold the scrolling back.
  if (!FScrollTimer->Enabled() || FScrollTimer->Interval() != interval) {
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetInterval(interval);
    FScrollTimer->SetEnabled(true);
  }
}

// Releasing any button ends the list. DoClosed then takes the highlighted row, or nothing when the
// mouse was released outside.
void TMonthListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcCustomPopupWindow::MouseUp(Button, Shift, X, Y);
  ClosePopup();
}

void TMonthListBox::Paint() {
  TqcCanvas& c = *qcCanvas();
  c.SetFont(&Font());
  int h = RowHeight();
  for (int i = 0; i < RowCount; ++i) {
    TRect r(1, 1 + i * h, Width() - 1, 1 + (i + 1) * h);
    bool hot = i == FItemIndex;
    // The highlighted row swaps the text and window colours. The brush colour below has to follow
    // the fill, as it is the background of the text.
    c.FillRect(r, hot ? clWindowText : clWindow);
    c.SetBrushColor(hot ? clWindowText : clWindow);
    c.GetFont().SetColor(hot ? clWindow : clWindowText);
    c.DrawText(RowText(i), r, qcAlignHCenter | qcAlignVCenter | qcSingleLine);
  }
  c.FrameRect(TRect(0, 0, Width(), Height()), clBlack);
}

// ---------------------------------------------------------------- calendar

TqcCustomCalendar::TqcCustomCalendar(TComponent* AOwner) : TqcControl(AOwner) {
  SetKeys(kArrows);
  TDateTime today = Today();
  FFirstDate = today - (qcGetDateElement(today, qcdeDay) - 1);
  FSelectedDate = today;
  // A provisional size; CalcMetrics at the end of the constructor works out the real one from the
  // font.
  SetBounds(Left(), Top(), 20, 20);
  FMonthList = std::make_unique<TMonthListBox>(this);
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(200);
  FTimer->OnTimer = [this](TObject* Sender) { TimerTick(Sender); };
  auto makeButton = [this](const TResStringRec& ACaption) {
    auto* b = new TqcButton(this);
    b->SetTabStop(false);
    b->SetUseSystemPaint(false);
    b->SetCaption(LoadResString(&ACaption));
    b->SetVisible(false);
    b->SetParent(this);
    b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    b->LookAndFeel()->Assign(LookAndFeel());
    return b;
  };
  FTodayButton = makeButton(sqcEditDateToday);
  FClearButton = makeButton(sqcEditDateClear);
  FFlat = true;
  // Runs last because it ends in PlaceButtons, which can only place buttons that exist.
  CalcMetrics();
}

// Stops the timer and closes the list while the calendar is still whole, since closing the list
// can call SetFirstDate on it.
TqcCustomCalendar::~TqcCustomCalendar() {
  FTimer->SetEnabled(false);
  if (FMonthList) FMonthList->ClosePopup();
}

TDateTime TqcCustomCalendar::Today() { return qcCal::WholeDay(qcDateWordClockNow()); }

// Column of a date in the grid, 0 to 6, counted from the configured first day of the week. With
// FirstWeekDay 1, a DayOfWeek of 2 gives 0, and a DayOfWeek of 1 gives -1, which wraps to 6.
int TqcCustomCalendar::DayOfWeekIndex(TDateTime ADate) {
  int i = DayOfWeek(ADate) - qcFormatController()->FirstWeekDay - 1;
  return i < 0 ? i + 7 : i;
}

void TqcCustomCalendar::SetFlat(bool AValue) {
  if (FFlat == AValue) return;
  FFlat = AValue;
  CalcMetrics();
}

// Bits other than Today and Clear are dropped. The size is worked out again because the button
// strip takes up height only when at least one button is shown.
void TqcCustomCalendar::SetButtons(TDateButtons AValue) {
  AValue &= qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear);
  if (FButtons == AValue) return;
  FButtons = AValue;
  FTodayButton->SetVisible(AValue & qcDateButtonBit(btnToday));
  FClearButton->SetVisible(AValue & qcDateButtonBit(btnClear));
  AdjustCalendarSize();
}

int TqcCustomCalendar::BorderWidth() { return BorderStyle() == qccbsNone ? 0 : GetBorderSize(); }

// Derives the measurements from the font, using a one-pixel bitmap as the canvas, so no window is
// needed. It has to run after each change of font or flat style.
void TqcCustomCalendar::CalcMetrics() {
  TBitmap bmp(1, 1);
  TqcCanvas c(&bmp.Canvas());
  c.SetFont(&Font());
  int zero = c.TextWidth("0");
  // Three digit widths hold a two-digit day and leave a gap to the next column.
  FColWidth = 3 * zero;
  FSideWidth = 2 * zero;
  FRowHeight = c.TextHeight("0") + 2;
  // The extra pixel in the flat style is the line under the header. AdjustCalendarSize and
  // GridRect add one pixel in the other style instead, so the day grid starts at the same height
  // in both.
  FHeaderHeight = FRowHeight + 2 + (FFlat ? 1 : 0);
  FDaysOfWeekHeight = FRowHeight + 1;
  FButtonWidth = std::max(c.TextWidth(LoadResString(&sqcEditDateToday)), c.TextWidth(LoadResString(&sqcEditDateClear))) +
                 3 * zero;
  int size = Font().Size();
  FButtonsOffset = size / 2;
  // Multiplies before dividing to keep precision in integers: a text height of 13 gives a button
  // of 20, and 16 gives 320 / 13 = 24.
  FButtonHeight = c.TextHeight("Wg") * 20 / 13;
  // The strip is the offset above the buttons, the button and a margin below. With font size 8 and
  // a button of 20 that is 4 + 20 + 6 = 30.
  FButtonsHeight = size * 3 / 4 + FButtonsOffset + FButtonHeight;
  AdjustCalendarSize();
}

// Makes the control exactly as large as its parts. With no border, a digit width of 7 and rows of
// 15, the width is 2 * 14 + 7 * 21 = 175, and the flat height is 18 + 16 + 90 + 1 = 125 without
// buttons.
void TqcCustomCalendar::AdjustCalendarSize() {
  int b = BorderWidth();
  // Recorded before SetBounds, because BoundsChanged compares it with the current border and would
  // call back into this method if it were still the old value.
  FSizedBorderWidth = b;
  int w = 2 * (b + FSideWidth) + 7 * FColWidth;
  int h = 2 * b + FHeaderHeight + (FFlat ? 0 : 1) + FDaysOfWeekHeight + 6 * FRowHeight + 1;
  if (FButtons) h += FButtonsHeight;
  SetBounds(Left(), Top(), w, h);
  PlaceButtons();
  Invalidate();
}

void TqcCustomCalendar::BoundsChanged() {
  TqcControl::BoundsChanged();
  // a border switched on or off changes the size the calendar needs
  if (FSizedBorderWidth != BorderWidth()) AdjustCalendarSize();
  else PlaceButtons();
}

void TqcCustomCalendar::PlaceButtons() {
  // Bounds can change in the constructor before the buttons have been made.
  if (!FTodayButton) return;
  TRect cr = GetClientBounds();
  int top = cr.Bottom - FButtonsHeight + FButtonsOffset;
  bool today = FButtons & qcDateButtonBit(btnToday), clear = FButtons & qcDateButtonBit(btnClear);
  int count = (today ? 1 : 0) + (clear ? 1 : 0);
  if (count == 0) return;
  // Equal gaps at both sides and between the buttons. Two buttons of 50 in a width of 175 give
  // (175 - 100) / 3 = 25, so they start at 25 and 100. The second is placed from the right edge,
  // which leaves any rounding remainder in the middle.
  int gap = (cr.Width() - count * FButtonWidth) / (count + 1);
  if (today) FTodayButton->SetBounds(cr.Left + gap, top, FButtonWidth, FButtonHeight);
  if (clear)
    FClearButton->SetBounds(count == 2 ? cr.Right - gap - FButtonWidth : cr.Left + gap, top, FButtonWidth, FButtonHeight);
}

void TqcCustomCalendar::FontChanged() {
  TqcControl::FontChanged();
  CalcMetrics();
}

void TqcCustomCalendar::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  TqcControl::LookAndFeelChanged(Sender, AChangedValues);
  // The buttons carry their own copy of the look and feel, so a change has to be passed on; the
  // checks cover calls made before they exist.
  if (FTodayButton) FTodayButton->LookAndFeel()->Assign(LookAndFeel());
  if (FClearButton) FClearButton->LookAndFeel()->Assign(LookAndFeel());
  AdjustCalendarSize();
}

bool TqcCustomCalendar::IsNativeStyle() {
  return LookAndFeel()->NativeStyle() && AreVisualStylesAvailable();
}

// ---------------------------------------------------------------- dates

TDateTime TqcCustomCalendar::GetLastDate() {
  int y, m, d;
  DecodeDate(FFirstDate, y, m, d);
  return EncodeDate(y, m, qcDaysPerMonth(y, m));
}

// The grid starts with at least one day of the previous month: when the first of the month falls
// in column 0, a whole week is put before it. The first of the month is therefore 1 to 7 cells in.
TDateTime TqcCustomCalendar::GetFirstDateInGrid() {
  int i = DayOfWeekIndex(FFirstDate);
  return FFirstDate - (i == 0 ? 7 : i);
}

// The grid has 6 rows of 7, so its last day is 41 after its first. Even with 7 leading days a
// month of 31 ends in cell 38, so the shown month fits.
TDateTime TqcCustomCalendar::GetLastDateInGrid() { return GetFirstDateInGrid() + 41; }

// Accepts any date in the month to be shown and goes back to its first day. Dates out of range are
// ignored, and the selection does not change.
void TqcCustomCalendar::SetFirstDate(TDateTime AValue) {
  if (!qcCal::InRange(AValue)) return;
  TDateTime day = qcCal::WholeDay(AValue);
  TDateTime first = day - (qcGetDateElement(day, qcdeDay) - 1);
  if (first == FFirstDate) return;
  FFirstDate = first;
  Invalidate();
}

// Selects a date and scrolls the grid only when the date lies outside it. The null date clears the
// selection and keeps the shown month; other dates out of range are ignored. Callers should pass
// whole days, because PaintDays compares the selection with its cells for equality.
void TqcCustomCalendar::SetSelectedDate(TDateTime AValue) {
  if (AValue == FSelectedDate) return;
  if (AValue != qcNullDate && !qcCal::InRange(AValue)) return;
  FSelectedDate = AValue;
  if (AValue == qcNullDate) return;
  if (AValue < GetFirstDateInGrid()) {
    // the month before the date's, so that early days reached from a later
    // month stay trailing days of the grid; in January of year 1 there is none
    int m = qcCal::MonthOf(AValue) - 1;
    FFirstDate = qcCal::MonthStart(std::max(m, qcCal::MinMonth));
  }
  // Checked against the grid as it stands after the step above. If the week starts on Monday and a
  // later month is shown, 3 February 2024 leaves January shown, whose grid ends on 4 February,
  // while 20 February lies past that and brings up February itself.
  if (AValue > GetLastDateInGrid()) FFirstDate = qcCal::MonthStart(qcCal::MonthOf(AValue));
  Invalidate();
}

// Uses the same rectangle and cell sizes as PaintDays, so a click hits the day that is drawn
// there. Points outside the day cells give the null date.
TDateTime TqcCustomCalendar::GetDateFromPoint(int X, int Y) {
  TRect g = DayGridRect();
  if (!g.Contains(TPoint{X, Y})) return qcNullDate;
  int col = (X - g.Left) / FColWidth, row = (Y - g.Top) / FRowHeight;
  if (col > 6 || row > 5) return qcNullDate;
  // At either end of the calendar's range this may be a day outside it, whose cell is drawn
  // without a number; MoveTo ignores such a day.
  return GetFirstDateInGrid() + 7 * row + col;
}

// Changes the shown month only. At the first or last month it returns false and does nothing.
bool TqcCustomCalendar::StepMonth(int ADelta) {
  int m = qcCal::MonthOf(FFirstDate) + ADelta;
  if (m < qcCal::MinMonth || m > qcCal::MaxMonth) return false;
  SetFirstDate(qcCal::MonthStart(m));
  return true;
}

// Input handlers pass the result of their date arithmetic through here, so a step past the first
// or last date is dropped and the selection stays.
void TqcCustomCalendar::MoveTo(double ADate) {
  if (qcCal::InRange(ADate)) SetSelectedDate(ADate);
}

void TqcCustomCalendar::HideCalendar() {
  FTimer->SetEnabled(false);
  FMonthList->ClosePopup();
}

void TqcCustomCalendar::DoDateTimeChanged() {
  if (OnDateTimeChanged) OnDateTimeChanged(this);
}

// ---------------------------------------------------------------- areas

TRect TqcCustomCalendar::LeftArrowRect() {
  TRect cr = GetClientBounds();
  return TRect(cr.Left + 1, cr.Top + 1, cr.Left + FColWidth - 1, cr.Top + FHeaderHeight - 2);
}

TRect TqcCustomCalendar::RightArrowRect() {
  TRect cr = GetClientBounds();
  return TRect(cr.Right - FColWidth, cr.Top + 1, cr.Right - 1 - (FFlat ? 0 : 1), cr.Top + FHeaderHeight - 2);
}

TRect TqcCustomCalendar::HeaderRect() {
  TRect cr = GetClientBounds();
  return TRect(cr.Left, cr.Top, cr.Right, cr.Top + FHeaderHeight);
}

// The space between the arrows. A click here opens the month list, which also centres itself on
// this rectangle.
TRect TqcCustomCalendar::HeaderCaptionRect() {
  TRect h = HeaderRect();
  return TRect(LeftArrowRect().Right, h.Top, RightArrowRect().Left, h.Bottom);
}

// Its height repeats the sum in AdjustCalendarSize, and the two have to be changed together.
TRect TqcCustomCalendar::GridRect() {
  TRect cr = GetClientBounds();
  int top = cr.Top + FHeaderHeight + (FFlat ? 0 : 1);
  return TRect(cr.Left, top, cr.Right, top + FDaysOfWeekHeight + 6 * FRowHeight + 1);
}

TRect TqcCustomCalendar::DayGridRect() {
  TRect g = GridRect();
  int top = g.Top + FDaysOfWeekHeight;
  return TRect(g.Left + FSideWidth, top, g.Left + FSideWidth + 7 * FColWidth, top + 6 * FRowHeight);
}

String TqcCustomCalendar::HeaderText() const { return qcCal::MonthText(qcCal::MonthOf(FFirstDate)); }

// ---------------------------------------------------------------- painting

void TqcCustomCalendar::Paint() {
  TqcCanvas& c = *qcCanvas();
  c.SaveClipRegion();
  TqcControl::Paint();  // the border, and the clip set to the client area
  c.SetFont(&Font());
  PaintHeader(c);
  PaintDayNames(c);
  PaintDays(c);
  PaintButtonArea(c);
  c.RestoreClipRegion();
}

void TqcCustomCalendar::PaintHeader(TqcCanvas& c) {
  const TqcCustomLookAndFeelPainter* arrows = qcPainter<TqcUltraFlatLookAndFeelPainter>();
  TqcButtonState state = Enabled() ? qcbsNormal : qcbsDisabled;
  TRect l = LeftArrowRect(), r = RightArrowRect();
  arrows->DrawScrollBarArrow(c, l, state, adLeft);
  // Keeps the header fill below from covering the arrow just drawn.
  c.ExcludeClipRect(l);
  arrows->DrawScrollBarArrow(c, r, state, adRight);
  c.ExcludeClipRect(r);
  TRect header = HeaderRect();
  if (FFlat) {
    c.FillRect(TRect(header.Left, header.Top, header.Right, header.Bottom - 1), clBtnFace);
    c.FillRect(TRect(header.Left, header.Bottom - 1, header.Right, header.Bottom), clBtnText);
  } else {
    c.FillRect(header, clBtnFace);
    TRect frame(header.Left + 1, header.Top + 1, header.Right - 1, header.Bottom - 1);
    c.DrawEdge(frame, false, false);
  }
  c.GetFont().SetColor(Enabled() ? clBtnText : clGrayText);
  c.SetBrushColor(clBtnFace);  // the text's background
  c.DrawText(HeaderText(), HeaderCaptionRect(), qcAlignHCenter | qcAlignVCenter | qcSingleLine);
  c.ExcludeClipRect(TRect(header.Left, header.Top, header.Right, header.Bottom + (FFlat ? 0 : 1)));
}

void TqcCustomCalendar::PaintDayNames(TqcCanvas& c) {
  TRect g = GridRect();
  TRect row(g.Left, g.Top, g.Right, g.Top + FDaysOfWeekHeight - 2);
  int namesLeft = g.Left + FSideWidth, namesRight = namesLeft + 7 * FColWidth;
  TColor color = Color();
  c.FillRect(TRect(row.Left, row.Top, row.Left + 8, row.Bottom), color);
  c.FillRect(TRect(row.Right - 8, row.Top, row.Right, row.Bottom), color);
  c.FillRect(TRect(row.Left + 8, row.Top, row.Right - 8, row.Bottom), color);
  // the shadow line runs under the names only, the window-colour line across
  c.FillRect(TRect(row.Left, row.Bottom, namesLeft, row.Bottom + 1), color);
  c.FillRect(TRect(namesLeft, row.Bottom, namesRight, row.Bottom + 1), clBtnShadow);
  c.FillRect(TRect(namesRight, row.Bottom, row.Right, row.Bottom + 1), color);
  c.FillRect(TRect(row.Left, row.Bottom + 1, row.Right, row.Bottom + 2), clWindow);
  c.GetFont().SetColor(Enabled() ? clWindowText : clGrayText);
  c.SetBrushColor(color);
  int first = qcFormatController()->FirstWeekDay;
  for (int i = 0; i < 7; ++i) {
    // Turns a column into a day number from 1 to 7, the reverse of DayOfWeekIndex. With
    // FirstWeekDay 1, column 0 is day 2, and column 6 gives 8, which wraps to 1.
    int day = 1 + first + i;
    if (day > 7) day -= 7;
    String name = qcCalendarDayNameChar(FormatSettings().ShortDayNames[day - 1], 1);
    // The 3 pixels off the right edge match those in PaintDays, so the names line up with the
    // right-aligned numbers below them.
    TRect cell(namesLeft + i * FColWidth, row.Top, namesLeft + (i + 1) * FColWidth - 3, row.Bottom);
    c.DrawText(name, cell, qcCal::DayTextFlags);
  }
  c.ExcludeClipRect(TRect(g.Left, g.Top, g.Right, g.Top + FDaysOfWeekHeight));
}

void TqcCustomCalendar::PaintDays(TqcCanvas& c) {
  TDateTime start = GetFirstDateInGrid(), last = GetLastDate(), today = Today();
  // With nothing selected, today is highlighted in its place.
  TDateTime marked = FSelectedDate == qcNullDate ? today : FSelectedDate;
  TRect dg = DayGridRect();
  for (int r = 0; r < 6; ++r)
    for (int col = 0; col < 7; ++col) {
      TDateTime d = start + 7 * r + col;
      TRect cell(dg.Left + col * FColWidth, dg.Top + r * FRowHeight, dg.Left + (col + 1) * FColWidth,
                 dg.Top + (r + 1) * FRowHeight);
      bool hot = d == marked;
      TColor back = hot ? clHighlight : Color();
      c.FillRect(cell, back);
      if (d == today) {
        c.FrameRect(cell, qcCal::TodayFrameColor);
        // Shrinks the cell by the frame just drawn, so the number is laid out inside the frame.
        InflateRect(cell, -1, -1);
      }
      TColor ink = clWindowText;
      // Days of the neighbouring months stay grey even when highlighted.
      if (!Enabled() || d < FFirstDate || d > last) ink = clGrayText;
      else if (hot) ink = clHighlightText;
      c.GetFont().SetColor(ink);
      c.SetBrushColor(back);
      // A cell before the first or after the last supported date gets its background but no
      // number.
      if (qcCal::InRange(d)) {
        TRect text = cell;
        text.Right -= 3;
        c.DrawText(std::to_string(qcGetDateElement(d, qcdeDay)), text, qcCal::DayTextFlags);
      }
    }
  c.ExcludeClipRect(dg);
}

void TqcCustomCalendar::PaintButtonArea(TqcCanvas& c) {
  TRect cr = GetClientBounds();
  if (FButtons) {
    int top = cr.Bottom - FButtonsHeight;
    c.FillRect(TRect(cr.Left, top, cr.Right, top + 1), clBtnShadow);
    c.ExcludeClipRect(TRect(cr.Left, top, cr.Right, top + 1));
  }
  // Covers the whole client area, but only the pixels not yet excluded are affected, such as the
  // margins beside the day grid.
  c.FillRect(cr, Color());
}

// ---------------------------------------------------------------- input

void TqcCustomCalendar::ButtonClick(TObject* Sender) {
  SetSelectedDate(Sender == FTodayButton ? Today() : qcNullDate);
  DoDateTimeChanged();
  HideCalendar();
}

// Steps again only while the mouse is over the arrow that was pressed. Off the arrow the timer
// keeps running without effect, so the stepping resumes when the mouse returns.
void TqcCustomCalendar::TimerTick(TObject*) {
  TPoint p = ScreenToClient(qcGetCursorPos());
  TRect arrow = FTimerDelta < 0 ? LeftArrowRect() : RightArrowRect();
  if (arrow.Contains(p)) StepMonth(FTimerDelta);
}

// A press on a day selects it at once, but the choice is reported only on release, by MouseUp. A
// press on an arrow steps immediately and starts the repeat timer, and a press on the caption
// opens the month list.
void TqcCustomCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcControl::MouseDown(Button, Shift, X, Y);
  FClickOnDay = false;
  if (Button != mbLeft) return;
  TPoint p{X, Y};
  TDateTime d = GetDateFromPoint(X, Y);
  if (d != qcNullDate) {
    // The second press of a double click does not count as a click on a day, so its release
    // reports no choice.
    FClickOnDay = !(Shift & ssDouble);
    MoveTo(d);
  } else if (LeftArrowRect().Contains(p) || RightArrowRect().Contains(p)) {
    FTimerDelta = LeftArrowRect().Contains(p) ? -1 : 1;
    StepMonth(FTimerDelta);
    FTimer->SetEnabled(true);
  } else if (HeaderCaptionRect().Contains(p)) {
    // The calendar gives up its own capture first, since the list takes the mouse for itself in
    // DoShowed.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    FMonthList->Popup(nullptr);
  }
}

void TqcCustomCalendar::MouseMove(TShiftState Shift, int X, int Y) {
  TqcControl::MouseMove(Shift, X, Y);
  // Dragging with the left button moves the selection, except while an arrow is held and the timer
  // is running.
  if (!(Shift & ssLeft) || FTimer->Enabled()) return;
  // moving over no day keeps the selection
  TDateTime d = GetDateFromPoint(X, Y);
  if (d != qcNullDate) MoveTo(d);
}

void TqcCustomCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcControl::MouseUp(Button, Shift, X, Y);
  // A running timer means that an arrow was held: the release only ends the repeating and leaves
  // the calendar open.
  if (FTimer->Enabled()) {
    FTimer->SetEnabled(false);
    return;
  }
  bool onDay = FClickOnDay && Button == mbLeft && GetDateFromPoint(X, Y) != qcNullDate;
  FClickOnDay = false;
  // A release outside leaves the calendar open. Inside, it is hidden even when the release is not
  // on a day, but only a press and release on days reports a choice.
  if (!GetClientBounds().Contains(TPoint{X, Y})) return;
  HideCalendar();
  if (onDay) DoDateTimeChanged();
}

void TqcCustomCalendar::KeyDown(Word& Key, TShiftState Shift) {
  TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  // Movement starts from today when nothing is selected, so Left then selects yesterday.
  TDateTime base = FSelectedDate == qcNullDate ? Today() : qcCal::WholeDay(FSelectedDate);
  auto sameDayOfMonth = [&](int ADelta) {
    int y, m, d;
    DecodeDate(base, y, m, d);
    // Counting in months carries over year ends: January 2024 is 24288, one less is 24287, and
    // that splits into year 2023 and month 11 + 1 = 12. The day goes through qcCheckDay because
    // the new month may be shorter.
    int month = y * 12 + m - 1 + ADelta;
    if (month < qcCal::MinMonth || month > qcCal::MaxMonth) return;
    y = month / 12;
    m = month % 12 + 1;
    MoveTo(EncodeDate(y, m, qcCheckDay(y, m, d)));
  };
  // Column of the base date in its week. For index 2, Home goes back 2 days and End goes forward 6
  // - 2 = 4; with Ctrl they go to the ends of the month instead.
  int index = DayOfWeekIndex(base);
  switch (Key) {
    case VK_PRIOR: sameDayOfMonth(-1); break;
    case VK_NEXT: sameDayOfMonth(1); break;
    case VK_END:
      if (mods == ssCtrl) {
        int y, m, d;
        DecodeDate(base, y, m, d);
        MoveTo(EncodeDate(y, m, qcDaysPerMonth(y, m)));
      } else {
        MoveTo(base + 6 - index);
      }
      break;
    case VK_HOME:
      if (mods == ssCtrl) MoveTo(base - (qcGetDateElement(base, qcdeDay) - 1));
      else MoveTo(base - index);
      break;
    case VK_LEFT: MoveTo(base - 1); break;
    case VK_RIGHT: MoveTo(base + 1); break;
    case VK_UP:
      // Alt with Up or Down does not move the date; the popup calendar uses those keys to close.
      if (mods != ssAlt) MoveTo(base - 7);
      break;
    case VK_DOWN:
      if (mods != ssAlt) MoveTo(base + 7);
      break;
    default: break;
  }
  TqcControl::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------- popup calendar

TqcPopupCalendar::TqcPopupCalendar(TqcCustomDateEdit* AEdit) : TqcCustomCalendar(nullptr), FEdit(AEdit) {
  FIsPopup = true;
}

void TqcPopupCalendar::HideCalendar() {
  TqcCustomCalendar::HideCalendar();
  // The checked cast covers a calendar whose parent is not a popup window, or that has no parent
  // at all.
  if (auto* APopup = dynamic_cast<TqcCustomPopupWindow*>(Parent()); APopup && APopup->IsPopupVisible())
    APopup->PostClosePopup();
}

void TqcPopupCalendar::KeyDown(Word& Key, TShiftState Shift) {
  const bool AAlt = (Shift & ssAlt) != 0;
  // These keys close the calendar without reporting a choice, so the editor keeps its value. Key
  // is set to 0 to mark the key as used.
  if (Key == VK_ESCAPE || (Key == VK_F4 && !AAlt) || ((Key == VK_UP || Key == VK_DOWN) && AAlt)) {
    Key = 0;
    HideCalendar();
    return;
  }
  if (Key == VK_RETURN) {
    // Enter on the open month list belongs to the list
    if (MonthList()->IsPopupVisible()) return;
    Key = 0;
    // Unlike the closing keys above, Enter reports the selected date after hiding.
    HideCalendar();
    DoDateTimeChanged();
    return;
  }
  TqcCustomCalendar::KeyDown(Key, Shift);
}

void TqcPopupCalendar::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomCalendar::MouseMove(Shift, X, Y);
  // dragged out of the calendar: what is chosen on release is the editor's own date
  if ((Shift & ssLeft) && !RepeatTimer()->Enabled() && !GetClientBounds().Contains(TPoint{X, Y}) && FEdit) {
    TDateTime ADate = FEdit->Date();
    // If the editor holds no usable date, nothing stays selected. The time of day is cut off
    // because the calendar compares whole days.
    SetSelectedDate(qcIsDateEditDate(ADate) ? qcDateEditWholeDay(ADate) : qcNullDate);
  }
}

// ---------------------------------------------------------------- date editor: helpers

namespace qcCalendarDateEdit {

bool IsEmptyValue(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

// The number a date or numeric variant holds; false for anything else.
bool NumberOf(const Variant& V, double& AValue) {
  // Booleans are ruled out explicitly, so that a truth value is not read as a day number.
  if (!(qcVarIsDate(V) || qcVarIsNumeric(V)) || V.VType() == varBoolean) return false;
  try {
    AValue = V.AsDouble();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

String TextOf(const Variant& V) {
  try {
    return VarToStr(V);
  } catch (const Exception&) {
    return String();
  }
}

// A time of day added to a whole day: subtracted for days before 30 December 1899.
TDateTime WithTime(TDateTime ADay, double ATime) { return ADay < 0 ? ADay - ATime : ADay + ATime; }

}  // namespace qcCalendarDateEdit

namespace qcDateEd = qcCalendarDateEdit;

// Rejects NaN and infinities and otherwise applies the same range as the calendar, so a date that
// passes can be handed to SetFirstDate and SetSelectedDate.
bool qcIsDateEditDate(double AValue) {
  return std::isfinite(AValue) && AValue >= qcCalendarMinDate && AValue < qcCalendarMaxDate + 1;
}

TDateTime qcDateEditWholeDay(TDateTime ADate) { return TDateTime(qcTruncWithTolerance(ADate)); }

// The static inside the function is built on the first call and lives until the program ends, so
// the returned pointer stays valid.
const TTypeInfo* TypeInfo_TDateOnError() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TDateOnError", {"deNoChange", "deToday", "deNull"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TqcInputKind() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcInputKind", {"ikStandard", "ikMask", "ikRegExpr"});
  return &AInfo;
}

const TTypeInfo* TypeInfo_TDateButtons() {
  static const TTypeInfo AItem = MakeEnumTypeInfo("TDateButton", {"btnToday", "btnClear"});
  static const TTypeInfo AInfo = MakeSetTypeInfo("TDateButtons", &AItem);
  return &AInfo;
}

// ---------------------------------------------------------------- date editor: properties

const TClassInfo& TqcCustomDateEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDateEditProperties> p;
    return p.Build("TqcCustomDateEditProperties", &TqcCustomPopupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcDateEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcDateEditProperties;
    TPublisher<T> p;
    // Publishes these inherited properties under their own names; the ones that follow belong to
    // the date editor.
    for (const char* AName : {"Alignment", "ButtonGlyph", "ImmediatePost", "ReadOnly"})
      TqcCustomDropDownEditProperties::PublishDropDown(p, AName);
    p.Ordinal("DateButtons", TypeInfo_TDateButtons(), &T::DateButtons,
              [](T& A, int64_t V) { A.SetDateButtons(TDateButtons(V)); },
              qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear));
    p.Enum("DateOnError", TypeInfo_TDateOnError(), &T::DateOnError,
           [](T& A, int64_t V) { A.SetDateOnError(TDateOnError(qcEditCheckEnumValue(TypeInfo_TDateOnError(), V))); },
           deNoChange);
    p.Enum("InputKind", TypeInfo_TqcInputKind(), &T::InputKind,
           [](T& A, int64_t V) { A.SetInputKind(TqcInputKind(qcEditCheckEnumValue(TypeInfo_TqcInputKind(), V))); },
           ikRegExpr);
    p.Float("MaxDate", TypeInfoDouble(), &T::MaxDate, &T::SetMaxDate);
    // Applies to the property published just before it: MaxDate is stored only when a maximum has
    // been set. MinDate below works the same way.
    p.StoredWhen([](const T& A) { return A.Values()->MaxValue; });
    p.Float("MinDate", TypeInfoDouble(), &T::MinDate, &T::SetMinDate);
    p.StoredWhen([](const T& A) { return A.Values()->MinValue; });
    p.Bool("SaveTime", &T::SaveTime, &T::SetSaveTime, 1);
    p.Bool("ShowTime", &T::ShowTime, &T::SetShowTime, 1);
    return p.Build("TqcDateEditProperties", &TqcCustomDateEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

// The lock holds change handling back while the defaults are set, and Changed skips the mask while
// locked, hence the direct call to ApplyInputKind. The object registers with the format controller
// only once it is set up.
TqcCustomDateEditProperties::TqcCustomDateEditProperties(TPersistent* AOwner) : TqcCustomPopupEditProperties(AOwner) {
  {
    TqcEditPropertiesChangedLock ALock(*this);
    SetCaseInsensitive(true);
    SetPopupSizeable(false);
    SetImmediateDropDown(false);
    ApplyInputKind();
  }
  qcFormatController()->AddListener(this);
}

// Without this the format controller would go on calling a destroyed listener.
TqcCustomDateEditProperties::~TqcCustomDateEditProperties() { qcFormatController()->RemoveListener(this); }

TqcCustomEditClass TqcCustomDateEditProperties::ContainerClass() { return qcEditClass<TqcDateEdit>(); }

// A source of another class is left to the base class. Otherwise the values are copied inside one
// update, so the mask is not derived anew for each setter.
void TqcCustomDateEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomDateEditProperties*>(Source);
  if (!ASource) {
    TqcCustomPopupEditProperties::Assign(Source);
    return;
  }
  TUpdateGuard<TqcCustomDateEditProperties> AUpdate(*this);
  TqcCustomPopupEditProperties::Assign(Source);
  SetDateButtons(ASource->DateButtons());
  SetDateOnError(ASource->DateOnError());
  SetInputKind(ASource->InputKind());
  SetSaveTime(ASource->SaveTime());
  SetShowTime(ASource->ShowTime());
}

// Derives the mask from the input kind and the current date formats. The flag and the lock are
// needed because the mask setters can themselves lead to Changed, which would call this method
// again.
void TqcCustomDateEditProperties::ApplyInputKind() {
  TqcEditFlagScope AScope(FApplyingInputKind, true);
  TqcEditPropertiesChangedLock ALock(*this);
  TqcFormatController* AFormats = qcFormatController();
  try {
    switch (FInputKind) {
      case ikMask:
        SetMaskKind(emkStandard);
        SetEditMask(AFormats->StandardDateEditMask);
        break;
      case ikRegExpr:
        SetMaskKind(emkRegExprEx);
        SetEditMask(AFormats->RegExprDateEditMask);
        break;
      // Standard input has no mask, so the text can be typed freely.
      default: SetEditMask(String()); break;
    }
  } catch (const EqcRegExprError&) {
    // a locale whose date format makes no usable expression types freely
    SetEditMask(String());
  }
}

// Every change that is not locked derives the mask again, so it cannot drift from the input kind
// or the formats, and a mask set directly does not last.
void TqcCustomDateEditProperties::Changed() {
  if (!ChangedLocked() && UpdateCount() == 0 && !FApplyingInputKind) ApplyInputKind();
  TqcCustomPopupEditProperties::Changed();
}

// Called by the format controller; going through Changed picks up the new date masks and refreshes
// the rest.
void TqcCustomDateEditProperties::FormatChanged() { Changed(); }

void TqcCustomDateEditProperties::SetDateButtons(TDateButtons Value) {
  SetValue(FDateButtons, TDateButtons(Value & (qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear))));
}
void TqcCustomDateEditProperties::SetDateOnError(TDateOnError Value) { SetValue(FDateOnError, Value); }
void TqcCustomDateEditProperties::SetInputKind(TqcInputKind Value) { SetValue(FInputKind, Value); }
void TqcCustomDateEditProperties::SetSaveTime(bool Value) { SetValue(FSaveTime, Value); }
void TqcCustomDateEditProperties::SetShowTime(bool Value) { SetValue(FShowTime, Value); }

// The text that a masked edit shows when it holds nothing, or an empty string without a mask. It
// is cached together with the mask and mask kind it was built from, and rebuilt when either
// differs.
String TqcCustomDateEditProperties::EmptyText() const {
  const String AMask = EditMask();
  if (!FEmptyTextKnown || FEmptyTextKind != MaskKind() || FEmptyTextMask != AMask) {
    FEmptyText = IsMasked() ? GetCachedMode()->GetEmptyString() : String();
    FEmptyTextMask = AMask;
    FEmptyTextKind = MaskKind();
    FEmptyTextKnown = true;
  }
  return FEmptyText;
}

String TqcCustomDateEditProperties::DateToText(TDateTime ADate) const {
  return qcDateToText(FInputKind == ikMask, ADate);
}

bool TqcCustomDateEditProperties::IsEditValueValid(Variant& EditValue, bool AEditFocused) const {
  (void)AEditFocused;
  const Variant& V = EditValue.Deref();
  double AValue = 0;
  return qcDateEd::IsEmptyValue(V) || (qcDateEd::NumberOf(V, AValue) && qcIsDateEditDate(AValue));
}

// Empty values show the mask's empty text, texts are shown unchanged, and only numbers in range
// are written as dates. The mask's own date form is used only while the editor has the focus, and
// then the base class finishes the formatting.
void TqcCustomDateEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                      bool AEditFocused) const {
  const Variant& V = AEditValue.Deref();
  double AValue = 0;
  if (qcDateEd::IsEmptyValue(V)) {
    DisplayValue = Variant(EmptyText());
  } else if (qcVarIsString(V) || !qcDateEd::NumberOf(V, AValue)) {
    DisplayValue = Variant(qcDateEd::TextOf(V));
  } else if (!qcIsDateEditDate(AValue)) {
    // no date: its number as it is, never cut to a day
    DisplayValue = Variant(FloatToStr(AValue));
  } else {
    // Without ShowTime only the displayed text loses the time; the value itself is not changed
    // here.
    const TDateTime ADate = FShowTime ? AValue : qcDateEditWholeDay(AValue);
    const bool AMasked = AEditFocused && FInputKind == ikMask;
    const String AText = qcDateToText(AMasked, ADate);
    if (AMasked) TqcCustomPopupEditProperties::PrepareDisplayValue(Variant(AText), DisplayValue, AEditFocused);
    else DisplayValue = Variant(AText);
  }
}

void TqcCustomDateEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  Variant ADisplay;
  PrepareDisplayValue(AEditValue, ADisplay, false);
  DisplayText = qcDateEd::TextOf(ADisplay);
}

// A text that is no date becomes today's date with deToday and Null with the other settings.
Variant TqcCustomDateEditProperties::DisplayValueToEditValue(const String& AText) const {
  if (AText == EmptyText() || Trim(AText).empty()) return Variant::Null();
  TDateTime ADate = qcNullDate;
  if (!qcTextToDateEx(AText, ADate)) ADate = FDateOnError == deToday ? TqcCustomCalendar::Today() : qcNullDate;
  return ADate == qcNullDate ? Variant::Null() : Variant::FromDate(ADate);
}

// Parses the text, then lets either OnValidate or the DateOnError setting deal with a failure, and
// finally applies the limits and the remembered time of day. On success DisplayValue holds a date
// or Null; on an error it holds the text.
void TqcCustomDateEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                       TObject* AEdit) {
  auto* AEditor = dynamic_cast<TqcCustomDateEdit*>(AEdit);
  const String AEmpty = EmptyText();
  // The date of a text: the null date for the empty text, false when it is none.
  auto AParse = [&](const String& AText, TDateTime& ADate) {
    ADate = qcNullDate;
    if (AText == AEmpty || Trim(AText).empty()) return true;
    return qcTextToDateEx(AText, ADate);
  };
  String AText = qcDateEd::IsEmptyValue(DisplayValue) ? String() : qcDateEd::TextOf(DisplayValue);
  TDateTime ADate = qcNullDate;
  Error = !AParse(AText, ADate);
  if (Error) ErrorText = LoadResString(&sqcEditInvalidDate);
  if (OnValidate && AEdit) {
    // the handler sees the date as the editor writes it
    if (!Error && ADate != qcNullDate) AText = DateToText(ADate);
    DisplayValue = Variant(AText);
    OnValidate(AEdit, DisplayValue, ErrorText, Error);
    // A handler that clears the error is believed only if the text it left can be parsed as a date
    // or is empty. DateOnError plays no part when a handler has run.
    if (!Error) {
      AText = qcDateEd::IsEmptyValue(DisplayValue) ? String() : qcDateEd::TextOf(DisplayValue);
      Error = !AParse(AText, ADate);
    }
  } else if (Error && FDateOnError != deNoChange) {
    ADate = FDateOnError == deToday ? TqcCustomCalendar::Today() : qcNullDate;
    Error = false;
  }
  if (Error) {
    DisplayValue = Variant(AText);
    return;
  }
  if (ADate == qcNullDate) {
    // no date: Null, and no time of day kept for the next one
    DisplayValue = Variant::Null();
    if (AEditor && !AEditor->IsEditorDestroying()) AEditor->SetSavedTime(0);
    return;
  }
  if (!FSaveTime) ADate = qcDateEditWholeDay(ADate);
  // Equal limits mean that no range is set.
  if (MinValue() != MaxValue()) {
    Variant ABound{double(ADate)};
    ValidateBounds(ABound, ErrorText, Error, AEdit);
    if (Error) {
      DisplayValue = Variant(AText);
      return;
    }
  }
  if (AEditor && !AEditor->IsEditorDestroying()) {
    // A text without a time gets back the time remembered from the previous value, so typing a new
    // day keeps the hour: 45292 with a saved 0.5 becomes 45292.5. Before 30 December 1899 the
    // fraction counts away from zero, so -2 with 0.25 becomes -2.25.
    if (qcTimeOf(ADate) == 0 && AEditor->SavedTime() != 0) ADate = qcDateEd::WithTime(ADate, AEditor->SavedTime());
    AEditor->SetSavedTime(FSaveTime ? qcTimeOf(ADate) : 0);
  }
  DisplayValue = Variant::FromDate(ADate);
}

// ---------------------------------------------------------------- date editor

const TClassInfo& TqcCustomDateEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDateEdit> p;
    return p.Build("TqcCustomDateEdit", &TqcCustomPopupEdit::StaticClassInfo());
  }();
  return AInfo;
}

const TClassInfo& TqcDateEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcDateEdit;
    TPublisher<T> p;
    qcPublishMaskEditControl<T, TqcDateEditProperties>(p);
    p.Float("Date", TypeInfoDouble(), &T::Date, &T::SetDate);
    // Date is another view of EditValue, which is published below, so it is not stored a second
    // time.
    p.StoredWhen([](const T&) { return false; });
    p.Var("EditValue", [](const T& E) { return E.EditValue(); }, [](T& E, const Variant& V) { E.SetEditValue(V); });
    return p.Build("TqcDateEdit", &TqcCustomDateEdit::StaticClassInfo());
  }();
  return AInfo;
}

void TqcDateEdit::SetProperties(TqcDateEditProperties* Value) {
  // Ignored while a repository item is attached.
  if (!RepositoryItem() && Value) OwnProperties()->Assign(Value);
}

TqcCustomDateEdit::TqcCustomDateEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomPopupEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcDateEditProperties>()) {}

TqcCustomDateEdit::TqcCustomDateEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomPopupEdit(AOwner, AIsInplace, APropertiesClass) {}

// Popup data still held is restored before the calendar it refers to is freed. ReleaseCalendar
// returns at once if BeforeDestruction has already freed it.
TqcCustomDateEdit::~TqcCustomDateEdit() {
  if (IsPopupControlHeld()) RestorePopupControlData();
  ReleaseCalendar();
}

void TqcCustomDateEdit::BeforeDestruction() {
  TqcCustomPopupEdit::BeforeDestruction();
  ReleaseCalendar();
}

// Silences the calendar, takes it out of the properties and only then frees it, so the properties
// are not left pointing at a dead control.
void TqcCustomDateEdit::ReleaseCalendar() {
  if (!FCalendar) return;
  FCalendar->OnDateTimeChanged = nullptr;
  TqcCustomDateEditProperties* AProperties = ActiveProperties();
  // Cleared only if it is still this editor's calendar; another control set there is left in
  // place.
  if (AProperties && AProperties->PopupControl() == FCalendar.get()) {
    TqcEditPropertiesChangedLock ALock(*AProperties);
    AProperties->SetPopupControl(nullptr);
  }
  FCalendar.reset();
}

// Returns a number as it is, even outside the supported range, so callers that need a real date
// check it with qcIsDateEditDate. Empty values and texts that cannot be read give the null date.
TDateTime TqcCustomDateEdit::Date() const {
  const Variant& V = EditValue().Deref();
  if (qcDateEd::IsEmptyValue(V)) return qcNullDate;
  double AValue = 0;
  if (qcDateEd::NumberOf(V, AValue)) return AValue;
  if (!qcVarIsString(V)) return qcNullDate;
  // a text still being typed reads as the date it stands for
  const String AText = qcDateEd::TextOf(V);
  TDateTime ADate = qcNullDate;
  if (AText == ActiveProperties()->EmptyText() || !qcTextToDateEx(AText, ADate)) return qcNullDate;
  return ADate;
}

void TqcCustomDateEdit::SetDate(TDateTime AValue) {
  if (AValue == Date()) return;
  SetEditValue(AValue == qcNullDate ? Variant::Null() : Variant::FromDate(AValue));
}

// Watches each date on its way in. With SaveTime the time of day is remembered for
// ValidateDisplayValue and the value passes unchanged; without it the day alone is stored as an
// integer, so 45292.75 becomes 45292.
void TqcCustomDateEdit::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  double ADate = 0;
  if (qcDateEd::NumberOf(Value.Deref(), ADate) && qcIsDateEditDate(ADate)) {
    if (ActiveProperties()->SaveTime()) {
      FSavedTime = qcTimeOf(ADate);
    } else {
      FSavedTime = 0;
      TqcCustomPopupEdit::InternalSetEditValue(Variant(int(qcDateEditWholeDay(ADate))), AValidateEditValue);
      return;
    }
  }
  TqcCustomPopupEdit::InternalSetEditValue(Value, AValidateEditValue);
}

void TqcCustomDateEdit::PropertiesChanged(TObject* Sender) {
  if (!IsEditorDestroying() && !(ComponentState() & csLoading)) {
    SetModifiedAfterEnter(false);
    double ADate = 0;
    if (!ActiveProperties()->SaveTime() && qcDateEd::NumberOf(EditValue().Deref(), ADate) && qcIsDateEditDate(ADate)) {
      FSavedTime = 0;
      // Brings a value set earlier into line after SaveTime is turned off. The field is written
      // directly, before the base class handles the change.
      SetEditValueField(Variant(int(qcDateEditWholeDay(ADate))));
    }
  }
  TqcCustomPopupEdit::PropertiesChanged(Sender);
}

void TqcCustomDateEdit::ValidateValueBounds() {
  // SetDate below can lead back here, and the flag ends that second call at once.
  if (FCorrectingRange) return;
  TqcEditFlagScope AScope(FCorrectingRange, true);
  TqcCustomDateEditProperties* AProperties = ActiveProperties();
  const TDateTime ADate = Date();
  if (AProperties->MinDate() == AProperties->MaxDate() || !qcIsDateEditDate(ADate)) return;
  if (ADate < AProperties->MinDate()) SetDate(AProperties->MinDate());
  else if (ADate > AProperties->MaxDate()) SetDate(AProperties->MaxDate());
}

bool TqcCustomDateEdit::CanDropDown() { return true; }

// Prepares the calendar for each opening: it is created once, then restyled and given the current
// date. The handler is detached during the setup and attached again near the end.
void TqcCustomDateEdit::DoInitPopup() {
  TqcCustomDateEditProperties* AProperties = ActiveProperties();
  if (!FCalendar) {
    FCalendar = std::make_unique<TqcPopupCalendar>(this);
    FCalendar->SetVisible(false);
  }
  TqcPopupCalendar* ACalendar = FCalendar.get();
  ACalendar->OnDateTimeChanged = nullptr;
  if (TqcCustomEditStyle* AStyle = EditStyle()) {
    ACalendar->SetColor(AStyle->Color());
    const TqcLookAndFeelKind AKind = AStyle->LookAndFeel()->Kind();
    ACalendar->SetFlat(AKind == lfFlat || AKind == lfUltraFlat);
  }
  ACalendar->LookAndFeel()->Assign(PopupControlsLookAndFeel());
  ACalendar->SetButtons(AProperties->DateButtons());
  const TDateTime ADate = Date();
  TDateTime AStart = TqcCustomCalendar::Today();
  // Remembers the date with its time, because the calendar returns only a day. It stays null when
  // the editor has no usable date.
  FDateOnPopup = qcNullDate;
  if (ADate != qcNullDate && qcIsDateEditDate(ADate)) {
    FDateOnPopup = ADate;
    AStart = qcDateEditWholeDay(ADate);
  }
  // The month is set first because SetSelectedDate scrolls only when the date lies outside the
  // grid; alone it could leave the month of the last opening on show, with the date among its grey
  // days.
  ACalendar->SetFirstDate(AStart);
  ACalendar->SetSelectedDate(AStart);
  ACalendar->TodayButton()->SetCaption(LoadResString(&sqcEditDateToday));
  ACalendar->ClearButton()->SetCaption(LoadResString(&sqcEditDateClear));
  if (TqcCustomEditStyle* AStyle = EditStyle(); AStyle && AStyle->Font()) ACalendar->Font().Assign(AStyle->Font());
  ACalendar->SetBounds(0, 0, ACalendar->Width(), ACalendar->Height());
  ACalendar->OnDateTimeChanged = [this](TObject* Sender) { CalendarDateChanged(Sender); };
  {
    TqcEditPropertiesChangedLock ALock(*AProperties);
    AProperties->SetPopupControl(ACalendar);
  }
  // Called last, when the calendar is already the popup control of the properties.
  TqcCustomPopupEdit::DoInitPopup();
}

// Carries the calendar's choice into the editor as if the user had typed it: it asks for
// permission to edit, stores the value, marks it modified and announces the change. With
// ImmediatePost it also validates and posts.
void TqcCustomDateEdit::CalendarDateChanged(TObject*) {
  TqcCustomDateEditProperties* AProperties = ActiveProperties();
  TDateTime ADate = FCalendar->SelectedDate();
  if (ADate != qcNullDate && AProperties->SaveTime() && FDateOnPopup != qcNullDate)
    ADate = qcDateEd::WithTime(ADate, qcTimeOf(FDateOnPopup));
  const Variant AValue = ADate == qcNullDate ? Variant::Null() : Variant::FromDate(ADate);
  Variant ADisplay;
  PrepareDisplayValue(AValue, ADisplay, IsEditFocused());
  // Nothing to do only if both value and text agree; choosing the same day still replaces a
  // half-typed text.
  if (ADate == Date() && qcDateEd::TextOf(ADisplay) == Text()) return;
  if (AProperties->ReadOnly() || !CanModify()) return;
  // Event handlers may destroy the editor, so this is checked after the calls that can run them
  // and before members are used again.
  TqcDestroyWatch AWatch(this);
  if (!DoEditing() || AWatch.Gone()) return;
  InternalSetEditValue(AValue, false);
  if (AWatch.Gone()) return;
  // InternalSetEditValue updates the saved time only for dates, so clearing the value has to reset
  // it here, or the next typed date would get the old time.
  if (ADate == qcNullDate) FSavedTime = 0;
  SetModifiedAfterEnter(true);
  SetEditModified(true);
  DoChange();
  if (AWatch.Gone()) return;
  if (AProperties->ImmediatePost && CanPostEditValue() && ValidateEdit(true)) {
    if (AWatch.Gone()) return;
    PostEditValue();
  }
}

// ---------------------------------------------------------------- start-up

void qcInitializeCalendar() {
  qcRegisterEditProperties<TqcDateEditProperties>("TqcDateEditProperties",
                           LoadResString(&sqcEditDateEditDescription));
}

void qcFinalizeCalendar() {
  // Swallows every exception, so a failure here cannot interrupt the caller's shutdown.
  try {
    qcUnregisterEditProperties(qcEditPropertiesClass<TqcDateEditProperties>());
  } catch (...) {
  }
}
