// Calendar arithmetic, date words ("today", "tomorrow+2", "eom", ...) and the
// conversions between text and dates that the calendar and date editors use.
// Dates are day counts since 30 December 1899; qcNullDate stands for no date.
#pragma once

#include <cstdint>
#include <functional>

#include "SysUtils.h"

constexpr TDateTime qcNullDate = -700000.0;

// Date element selectors of qcGetDateElement.
enum { qcdeYear = 0, qcdeMonth = 1, qcdeDay = 2 };

void qcDecMonth(Word& AYear, Word& AMonth);
void qcIncMonth(Word& AYear, Word& AMonth);
void qcChangeMonth(Word& AYear, Word& AMonth, int Delta);
// The year, month or day (any other selector) of the date.
Word qcGetDateElement(TDateTime ADate, int AElement);
bool qcIsLeapYear(int AYear);
int qcDaysPerMonth(int AYear, int AMonth);
// 1 for a day below 1, the day within the month, else the month's last day.
int qcCheckDay(int AYear, int AMonth, int ADay);
// The whole part of a day count, a hair below a whole number counting as it.
// Meant for real dates: NaN gives 0 and values past the 64-bit range stop at its limits.
int64_t qcTruncWithTolerance(double AValue);
TDateTime qcTimeOf(TDateTime ADateTime);

// A date word at the start of Text, optionally followed by "+n" or "-n" days.
// False (and the null date) when Text holds no word, or when the offset leaves
// the years 1 to 9999.
bool qcTextToDateWord(const String& AText, TDateTime& ADate);
// Any text to a date: a date word, else the conversion selected by the format
// controller's UseFormatSettingsConversion. False with the null date when the
// text is empty or does not convert; never raises.
bool qcTextToDateEx(const String& AText, TDateTime& ADate);
// The locale's text of a date (with its time when the time is not zero); "" for the null date.
String qcDateTimeToTextEx(TDateTime ADate);
// With AUseMaskFormat the text fits the standard date mask (MaskedDateEditFormat).
String qcDateToText(bool AUseMaskFormat, TDateTime ADate);
// AUseVariant: the lenient reader, else the locale formats' reader. False with
// the null date when the text does not convert; never raises.
bool qcStrToDateTime(const String& AText, bool AUseVariant, TDateTime& ADate);
// The regular-expression input mask for a date format, optionally with the date words.
String qcGetDateRegExprMask(const String& ADateFormat, bool AWithWords = true);

// The date words, in their fixed order (today, yesterday, ..., now).
constexpr int qcDateWordCount = 20;
String qcDateWord(int AIndex);

// The clock the date words read; tests set one (an empty function restores Now).
void qcSetDateWordClock(std::function<TDateTime()> ANow);
// The time the date words read: the clock set by qcSetDateWordClock, else Now.
TDateTime qcDateWordClockNow();
