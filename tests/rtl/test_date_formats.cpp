// Date and time texts: every specifier of FormatDateTime, the locale's
// separators and formats, dates far from today, around midnight and noon.

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {
// A locale with its own separators and 24-hour formats.
TFormatSettings Dotted() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.DateSeparator = '.';
  fs.TimeSeparator = '.';
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.ShortTimeFormat = "hh:nn";
  return fs;
}
}  // namespace

TEST(FormatDateTime, EverySpecifierInTwoLocales) {
  struct TCase {
    const char* Format;
    const char* Afternoon;        // 2026-03-07 14:05:09.042, default locale
    const char* AfternoonDotted;  // the same in Dotted()
    const char* Night;            // 0005-06-15 00:30, default locale
    const char* NightDotted;
  };
  const TCase cases[] = {
      {"c", "3/7/2026 2:05:09 PM", "07.03.2026 14.05.09", "6/15/0005 12:30:00 AM", "15.06.0005 00.30.00"},
      {"", "3/7/2026 2:05:09 PM", "07.03.2026 14.05.09", "6/15/0005 12:30:00 AM", "15.06.0005 00.30.00"},
      {"d dd ddd dddd", "7 07 Sat Saturday", "7 07 Sat Saturday", "15 15 Wed Wednesday", "15 15 Wed Wednesday"},
      {"ddddd", "3/7/2026", "07.03.2026", "6/15/0005", "15.06.0005"},
      {"dddddd", "Saturday, March 7, 2026", "Saturday, March 7, 2026", "Wednesday, June 15, 0005",
       "Wednesday, June 15, 0005"},
      {"m mm mmm mmmm", "3 03 Mar March", "3 03 Mar March", "6 06 Jun June", "6 06 Jun June"},
      {"M MM MMM MMMM", "3 03 Mar March", "3 03 Mar March", "6 06 Jun June", "6 06 Jun June"},
      {"yy yyyy y yyy yyyyy", "26 2026 26 2026 2026", "26 2026 26 2026 2026", "05 0005 05 0005 0005",
       "05 0005 05 0005 0005"},
      {"h hh n nn s ss z zzz zz zzzz", "14 14 5 05 9 09 42 042 42 042", "14 14 5 05 9 09 42 042 42 042",
       "0 00 30 30 0 00 0 000 0 000", "0 00 30 30 0 00 0 000 0 000"},
      {"hh:mm:ss", "14:05:09", "14.05.09", "00:30:00", "00.30.00"},
      {"h:m", "14:5", "14.5", "0:30", "0.30"},
      {"m/d/yyyy h:mm", "3/7/2026 14:05", "3.7.2026 14.05", "6/15/0005 0:30", "6.15.0005 0.30"},
      {"t", "2:05 PM", "14.05", "12:30 AM", "00.30"},
      {"tt", "2:05:09 PM", "14.05.09", "12:30:00 AM", "00.30.00"},
      {"am/pm h", "pm 2", "pm 2", "am 12", "am 12"},
      {"AM/PM hh", "PM 02", "PM 02", "AM 12", "AM 12"},
      {"a/p h", "p 2", "p 2", "a 12", "a 12"},
      {"A/P h", "P 2", "P 2", "A 12", "A 12"},
      {"ampm h", "PM 2", "PM 2", "AM 12", "AM 12"},
      {"AMPM h", "PM 2", "PM 2", "AM 12", "AM 12"},
      {"h 'am/pm' x", "14 am/pm x", "14 am/pm x", "0 am/pm x", "0 am/pm x"},  // quoted: no 12-hour clock
      {"\"q\"yyyy'w'", "q2026w", "q2026w", "q0005w", "q0005w"},
      {"hh'unterminated", "14unterminated", "14unterminated", "00unterminated", "00unterminated"},
      {"yyyy-mm-dd\"", "2026-03-07", "2026-03-07", "0005-06-15", "0005-06-15"},
      {"nn", "05", "05", "30", "30"},
      {"mm:ss", "03:09", "03.09", "06:00", "06.00"},    // m after no hour is the month
      {"h:mm mm", "14:05 03", "14.05 03", "0:30 06", "0.30 06"},
      {"ddd, mmm d, yyyy 'at' t", "Sat, Mar 7, 2026 at 2:05 PM", "Sat, Mar 7, 2026 at 14.05",
       "Wed, Jun 15, 0005 at 12:30 AM", "Wed, Jun 15, 0005 at 00.30"},
      {"zzz", "042", "042", "000", "000"},
      {"xyz/:;|", "x2642/:;|", "x2642..;|", "x050/:;|", "x050..;|"},
  };
  const TDateTime afternoon = EncodeDateTime(2026, 3, 7, 14, 5, 9, 42);
  const TDateTime night = EncodeDateTime(5, 6, 15, 0, 30, 0, 0);
  const TFormatSettings plain, dotted = Dotted();
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.Format, afternoon, plain), c.Afternoon) << c.Format;
    EXPECT_EQ(FormatDateTime(c.Format, afternoon, dotted), c.AfternoonDotted) << c.Format;
    EXPECT_EQ(FormatDateTime(c.Format, night, plain), c.Night) << c.Format;
    EXPECT_EQ(FormatDateTime(c.Format, night, dotted), c.NightDotted) << c.Format;
  }
}

TEST(FormatDateTime, DatesBefore1900AroundMidnightAndAtTheCalendarsEnds) {
  struct TCase {
    TDateTime Value;
    const char* Shown;  // "c"
    const char* Iso;    // "yyyy-mm-dd hh:nn:ss.zzz"
    const char* Clock;  // "yy/m/d h am/pm"
    const char* Names;  // "dddd ddd mmm t"
  };
  const TCase cases[] = {
      {EncodeDateTime(2026, 3, 7, 14, 5, 9, 42), "3/7/2026 2:05:09 PM", "2026-03-07 14:05:09.042", "26/3/7 2 pm",
       "Saturday Sat Mar 2:05 PM"},
      {0.0, "12/30/1899", "1899-12-30 00:00:00.000", "99/12/30 12 am", "Saturday Sat Dec 12:00 AM"},
      {EncodeDateTime(1850, 1, 2, 23, 59, 59, 999), "1/2/1850 11:59:59 PM", "1850-01-02 23:59:59.999",
       "50/1/2 11 pm", "Wednesday Wed Jan 11:59 PM"},
      // Before the epoch the time still counts forward from midnight.
      {EncodeDateTime(1899, 12, 29, 12, 0, 0, 0), "12/29/1899 12:00:00 PM", "1899-12-29 12:00:00.000",
       "99/12/29 12 pm", "Friday Fri Dec 12:00 PM"},
      {EncodeDateTime(2000, 2, 29, 0, 0, 0, 1), "2/29/2000 12:00:00 AM", "2000-02-29 00:00:00.001", "00/2/29 12 am",
       "Tuesday Tue Feb 12:00 AM"},
      {EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), "12/31/2024 11:59:59 PM", "2024-12-31 23:59:59.999",
       "24/12/31 11 pm", "Tuesday Tue Dec 11:59 PM"},
      {EncodeDateTime(2025, 1, 1, 12, 0, 0, 0), "1/1/2025 12:00:00 PM", "2025-01-01 12:00:00.000", "25/1/1 12 pm",
       "Wednesday Wed Jan 12:00 PM"},
      {EncodeDateTime(5, 6, 15, 0, 30, 0, 0), "6/15/0005 12:30:00 AM", "0005-06-15 00:30:00.000", "05/6/15 12 am",
       "Wednesday Wed Jun 12:30 AM"},
      {EncodeDateTime(9999, 12, 31, 11, 59, 59, 0), "12/31/9999 11:59:59 AM", "9999-12-31 11:59:59.000",
       "99/12/31 11 am", "Friday Fri Dec 11:59 AM"},
  };
  const TFormatSettings fs;
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatDateTime("c", c.Value, fs), c.Shown) << c.Iso;
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.Value, fs), c.Iso);
    EXPECT_EQ(FormatDateTime("yy/m/d h am/pm", c.Value, fs), c.Clock) << c.Iso;
    EXPECT_EQ(FormatDateTime("dddd ddd mmm t", c.Value, fs), c.Names) << c.Iso;
  }
}

TEST(FormatDateTime, ADateBeforeTheYearOneHasNoNamesToShow) {
  // Its parts decode as 0: the numbers show as zeros, and no month or day
  // name is looked up outside the tables (these days' weekday numbers fall
  // outside them too).
  const TFormatSettings fs;
  for (TDateTime dt : {-693595.0, -700000.0, -700000.75, -3.0e6}) {
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd mmm mmmm ddd dddd|", dt, fs), "0000-00-00    |") << dt;
    EXPECT_EQ(FormatDateTime("dddddd", dt, fs), ",  0, 0000") << dt;
  }
}

TEST(FormatDateTime, LongTextsKeepEveryPart) {
  // Far longer than any usual date text: nothing is cut or repeated.
  const TDateTime dt = EncodeDateTime(2026, 3, 7, 14, 5, 9, 42);
  const TFormatSettings fs;
  String format, expected;
  for (int i = 0; i < 40; ++i) {
    format += "yyyy-mm-dd 'x' hh:nn:ss.zzz|";
    expected += "2026-03-07 x 14:05:09.042|";
    EXPECT_EQ(FormatDateTime(format, dt, fs), expected) << i;
  }
  EXPECT_EQ(FormatDateTime("dddddd '" + String(200, '-') + "' c", dt, fs),
            "Saturday, March 7, 2026 " + String(200, '-') + " 3/7/2026 2:05:09 PM");
}
