// Text to date-time conversions.
//
// Two readers. StrToDateTime and its relatives read exactly what the locale
// formats write: the short date format's field order with FormatSettings'
// date separator, and a time with its time separator. TryVarDateFromStr is the
// lenient reader used where a text comes from a user or a foreign source.
#pragma once

#include <string_view>

#include "SysUtils.h"

// The class library's conversions with the given format settings:
//   date  = two or three numbers in the order of ShortDateFormat separated by
//           DateSeparator (two numbers: day and month of the current year);
//           two-digit years follow TwoDigitYearCenturyWindow
//   time  = h[:n[:s[.z]]] with TimeSeparator (the decimal separator before
//           milliseconds), then optionally TimeAMString/TimePMString, "AM" or "PM"
//   date-time = date, blanks, time; a time alone is a time of day 30.12.1899
// Leading and trailing blanks are ignored; anything else fails.
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);
bool TryStrToTime(std::string_view s, TDateTime& value);
// Raise EConvertError "'%s' is not a valid date and time" / "'%s' is not a valid date".
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDate(std::string_view s);

// Lenient date-time reading with FormatSettings(). Accepted:
//  - dates of two or three fields in the order of ShortDateFormat, the fields
//    separated by DateSeparator, "/", "-", ".", "," or by blanks alone
//    ("1/15/2024", "15.01.2024", "15 01 2024", "15-01-24");
//  - a month name (long or short, of FormatSettings, without regard to ASCII
//    case) in place of the month number, in any field ("15 January 2024",
//    "Jan 15, 2024");
//  - ISO dates: a first field of four digits gives year, month, day
//    ("2024-01-15"), optionally followed by "T" and a time;
//  - two fields: day and month of the current year; two-digit years follow
//    TwoDigitYearCenturyWindow;
//  - an optional time behind the date (or alone): h:n[:s[.z]] with TimeSeparator
//    or ":", optionally followed by an AM/PM word, or h followed by an AM/PM word.
// Leading and trailing blanks are ignored; anything else, and dates or times that
// do not exist, fail.
bool TryVarDateFromStr(std::string_view s, TDateTime& value);
