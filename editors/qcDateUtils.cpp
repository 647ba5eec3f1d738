/*
 * Turns text into dates and dates into text, and does the small calendar sums that both need. A
 * text is tried as a date word first, matched without regard to case against a list cached for the
 * current language, and then by one of two general readers. The words count from a clock that a
 * caller can replace. A failed conversion returns false and leaves the null date in the result.
 * For masked input, a date format is translated into a regular expression whose alternatives are
 * taken from the same words and the locale's month names.
 */
#include "qcDateUtils.h"

#include <algorithm>
#include <cmath>

#include "DateParse.h"
#include "qcEditConsts.h"
#include "qcFormats.h"
#include "qcRegExpr.h"

namespace {

// The order is fixed, since qcTextToDateWord picks its rule by index: 0 to 2 are days next to
// today, 3 to 9 weekdays from Sunday, 10 to 16 days of the current week, 17 and 18 the month's
// ends, 19 the moment itself.
const TResStringRec* const DateWords[qcDateWordCount] = {
    &sqcEditWordToday,   &sqcEditWordYesterday, &sqcEditWordTomorrow, &sqcEditWordSunday, &sqcEditWordMonday,
    &sqcEditWordTuesday, &sqcEditWordWednesday, &sqcEditWordThursday, &sqcEditWordFriday, &sqcEditWordSaturday,
    &sqcEditWordFirst,   &sqcEditWordSecond,    &sqcEditWordThird,    &sqcEditWordFourth, &sqcEditWordFifth,
    &sqcEditWordSixth,   &sqcEditWordSeventh,   &sqcEditWordBOM,      &sqcEditWordEOM,    &sqcEditWordNow,
};

// A function-local static is built on first use, so a call made while other statics are still
// being constructed finds it ready. It starts empty, which ClockNow takes as the request for Now.
std::function<TDateTime()>& Clock() {
  static std::function<TDateTime()> clock;
  return clock;
}

TDateTime ClockNow() { return Clock() ? Clock()() : Now(); }

// Maps code point by code point, so the length does not change; qcTextToDateWord depends on that
// when it cuts the matched word off the original text.
std::u32string UpperText(const String& s) {
  std::u32string u = Utf8ToUtf32(s);
  for (char32_t& c : u) c = qcUpperChar(c);
  return u;
}

// The first and the last day the class library can encode.
constexpr double MinDate = -693593.0;  // 0001-01-01
// An exclusive limit: times during 9999-12-31 are still below it, so the range checks use >=
// MinDate and < MaxDate.
constexpr double MaxDate = 2958466.0;  // the day after 9999-12-31

// A quoted literal of the mask language: inner quotes doubled.
String QuoteLiteral(const String& s) { return "'" + StringReplaceAll(s, "'", "''") + "'"; }

// Builds the alternatives of a mask: Jan, an empty item and Feb give 'Jan'|'Feb'.
String JoinQuoted(const String* items, int count) {
  String r;
  for (int i = 0; i < count; ++i) {
    if (items[i].empty()) continue;  // an empty literal would be an empty alternative
    if (!r.empty()) r += "|";
    r += QuoteLiteral(items[i]);
  }
  return r;
}

}  // namespace

String qcDateWord(int AIndex) {
  if (AIndex < 0 || AIndex >= qcDateWordCount) return String();
  return LoadResString(DateWords[AIndex]);
}

void qcSetDateWordClock(std::function<TDateTime()> ANow) { Clock() = std::move(ANow); }

TDateTime qcDateWordClockNow() { return ClockNow(); }

void qcDecMonth(Word& AYear, Word& AMonth) {
  if (AMonth <= 1) {
    AMonth = 12;
    --AYear;
  } else {
    --AMonth;
  }
}

void qcIncMonth(Word& AYear, Word& AMonth) {
  if (AMonth >= 12) {
    AMonth = 1;
    ++AYear;
  } else {
    ++AMonth;
  }
}

// Division truncates towards zero, so the remainder lies between -11 and 11 and one correction is
// enough for a month of 1 to 12. January 2024 with -14: year 2023, month 1 - 2 = -1, corrected to
// 11 of 2022.
void qcChangeMonth(Word& AYear, Word& AMonth, int Delta) {
  int year = AYear + Delta / 12;
  int month = AMonth + Delta % 12;
  if (month < 1) {
    month += 12;
    --year;
  } else if (month > 12) {
    month -= 12;
    ++year;
  }
  AYear = Word(year);
  AMonth = Word(month);
}

Word qcGetDateElement(TDateTime ADate, int AElement) {
  int y, m, d;
  DecodeDate(ADate, y, m, d);
  return Word(AElement == qcdeYear ? y : AElement == qcdeMonth ? m : d);
}

bool qcIsLeapYear(int AYear) { return AYear % 4 == 0 && (AYear % 100 != 0 || AYear % 400 == 0); }

int qcDaysPerMonth(int AYear, int AMonth) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (AMonth < 1 || AMonth > 12) return 0;
  return AMonth == 2 && qcIsLeapYear(AYear) ? 29 : days[AMonth - 1];
}

// Used to keep a day when the month changes: day 31 in February 2023 gives 28. AMonth has to be 1
// to 12.
int qcCheckDay(int AYear, int AMonth, int ADay) {
  if (ADay < 1) return 1;
  int last = qcDaysPerMonth(AYear, AMonth);
  return ADay <= last ? ADay : last;
}

int64_t qcTruncWithTolerance(double AValue) {
  // converting NaN or a value outside the 64-bit range is undefined behaviour
  if (std::isnan(AValue)) return 0;
  // The cut-off lies a little below 2^63 (about 9.223e18), so the tolerance added further down
  // cannot push the value out of range.
  if (AValue >= 9.2e18) return INT64_MAX;
  if (AValue <= -9.2e18) return INT64_MIN;
  return int64_t(std::trunc(AValue >= 0 ? AValue + 1E-11 : AValue - 1E-11));
}

TDateTime qcTimeOf(TDateTime ADateTime) {
  int h, n, s, ms;
  // Going through whole milliseconds drops finer rounding noise of the day fraction, so that
  // qcDateTimeToTextEx can compare the result with 0 exactly.
  DecodeTime(ADateTime, h, n, s, ms);
  return EncodeTime(h, n, s, ms);
}

namespace qcDateUtilsDetail {

struct TDateWordEntry {
  int index;
  std::u32string upper;
};

// The date words in the order they are tried: longest first, equal lengths in
// descending order. Sorting and upper-casing them for every text validated
// cost more than the rest of the validation, so they are kept until a word
// changes (another language).
const std::vector<TDateWordEntry>& SortedDateWords() {
  static String key;
  static std::vector<TDateWordEntry> words;
  String now;
  for (int i = 0; i < qcDateWordCount; ++i) {
    // The key joins all words of the current language. The zero byte after each keeps "ab","c"
    // apart from "a","bc", and makes the key differ from the initial empty one on the first call.
    now += qcDateWord(i);
    now += '\0';
  }
  if (now == key) return words;
  words.clear();
  for (int i = 0; i < qcDateWordCount; ++i) {
    String w = qcDateWord(i);
    if (!w.empty()) words.push_back({i, UpperText(w)});
  }
  // Longest first, because the caller takes the first entry that is a prefix of the text: a short
  // word that begins a longer one would otherwise hide it.
  std::stable_sort(words.begin(), words.end(), [](const TDateWordEntry& a, const TDateWordEntry& b) {
    if (a.upper.size() != b.upper.size()) return a.upper.size() > b.upper.size();
    return a.upper > b.upper;
  });
  key = std::move(now);
  return words;
}

}  // namespace qcDateUtilsDetail

bool qcTextToDateWord(const String& AText, TDateTime& ADate) {
  ADate = qcNullDate;
  String text = Trim(AText);
  using qcDateUtilsDetail::TDateWordEntry;
  const std::vector<TDateWordEntry>& words = qcDateUtilsDetail::SortedDateWords();
  std::u32string upperText = UpperText(text);
  const TDateWordEntry* found = nullptr;
  for (const TDateWordEntry& w : words)
    if (upperText.compare(0, w.upper.size(), w.upper) == 0) {
      found = &w;
      break;
    }
  if (!found) return false;

  // The clock is read once, so that today and now cannot fall on different days around midnight.
  TDateTime now = ClockNow();
  TDateTime today = std::floor(now);
  int y, m, d;
  DecodeDate(today, y, m, d);
  TDateTime result;
  int index = found->index;
  if (index == 0) result = today;
  else if (index == 1) result = today - 1;
  else if (index == 2) result = today + 1;
  else if (index <= 9) {
    // DayOfWeek counts from Sunday as 1, so index 3 looks for 1. The search begins with today
    // itself: on a Wednesday the word for Wednesday is today, and the one for Monday is five days
    // ahead.
    result = today;
    while (DayOfWeek(result) != index - 2) result += 1;
  } else if (index <= 16) {
    // Today minus its weekday number is the Saturday before this week. On a Wednesday (4), index
    // 10 gives today - 4 + 1, the Sunday three days back, and index 16 the coming Saturday.
    result = today - DayOfWeek(today) + (index - 9);
  } else if (index == 17) {
    result = EncodeDate(y, m, 1);
  } else if (index == 18) {
    result = EncodeDate(y, m, qcDaysPerMonth(y, m));
  } else {
    result = now;
  }

  // An offset in days: "+n" or "-n" behind the word.
  std::u32string rest32 = Utf8ToUtf32(text).substr(found->upper.size());
  String rest = Trim(Utf32ToUtf8(rest32));
  if (rest.size() >= 2 && (rest[0] == '+' || rest[0] == '-')) {
    String digits = Trim(rest.substr(1));
    int64_t n;
    if (TryStrToInt64(digits, n)) {
      // The whole range spans 3652059 days, so a larger count cannot end on a date and is refused
      // before it is added.
      if (n < -(MaxDate - MinDate) || n > MaxDate - MinDate) return false;
      result += rest[0] == '-' ? -double(n) : double(n);
    } else if (!digits.empty() && digits.find_first_not_of("0123456789") == String::npos) {
      return false;  // a count of days beyond any date
    }
  }
  if (result < MinDate || result >= MaxDate) return false;
  ADate = result;
  return true;
}

bool qcTextToDateEx(const String& AText, TDateTime& ADate) {
  ADate = qcNullDate;
  String text = Trim(AText);
  if (text.empty()) return false;
  bool useFormatSettings = qcFormatController()->UseFormatSettingsConversion;
  if (!useFormatSettings && FormatSettings().DateSeparator == '.') {
    // "15.01.2024" reads as "15 01 2024"; later dots stay (a time's fraction).
    int replaced = 0;
    for (char& c : text)
      if (c == '.' && replaced < 2) {
        c = ' ';
        ++replaced;
      }
  }
  if (qcTextToDateWord(text, ADate)) return true;
  // A text that begins with a word but whose offset failed is no date either.
  TDateTime value;
  bool ok = useFormatSettings ? TryStrToDateTime(text, value) : TryVarDateFromStr(text, value);
  if (!ok) {
    ADate = qcNullDate;
    return false;
  }
  ADate = value;
  return true;
}

String qcDateTimeToTextEx(TDateTime ADate) {
  if (ADate == qcNullDate) return String();
  // Written as a negated range test so that NaN, for which both comparisons are false, also takes
  // this way out and does not reach the date formatting.
  if (!(ADate >= MinDate && ADate < MaxDate)) return FloatToStr(ADate);
  if (qcFormatController()->UseFormatSettingsConversion) return DateTimeToStr(ADate);
  const TFormatSettings& fs = FormatSettings();
  String s = FormatDateTime(fs.ShortDateFormat, ADate);
  if (qcTimeOf(ADate) != 0) s += " " + FormatDateTime(fs.LongTimeFormat, ADate);
  return s;
}

String qcDateToText(bool AUseMaskFormat, TDateTime ADate) {
  if (ADate == qcNullDate) return String();
  if (AUseMaskFormat) {
    if (!(ADate >= MinDate && ADate < MaxDate)) return FloatToStr(ADate);
    return FormatDateTime(qcFormatController()->MaskedDateEditFormat, ADate);
  }
  return qcDateTimeToTextEx(ADate);
}

bool qcStrToDateTime(const String& AText, bool AUseVariant, TDateTime& ADate) {
  ADate = qcNullDate;
  // A separate variable keeps whatever a failing reader writes out of ADate, which holds the null
  // date until success.
  TDateTime value;
  bool ok = AUseVariant ? TryVarDateFromStr(AText, value) : TryStrToDateTime(AText, value);
  if (ok) ADate = value;
  return ok;
}

String qcGetDateRegExprMask(const String& ADateFormat, bool AWithWords) {
  const TFormatSettings& fs = FormatSettings();
  String f = LowerCase(ADateFormat);
  if (f.find('g') != String::npos) return String();
  bool hasYYYY = f.find("yyyy") != String::npos;
  bool hasMMMM = f.find("mmmm") != String::npos;
  bool systemHasEE = LowerCase(fs.ShortDateFormat).find("ee") != String::npos;
  String sep = QuoteLiteral(String(1, fs.DateSeparator));
  auto isElement = [](char c) { return c == 'd' || c == 'e' || c == 'm' || c == 'y'; };

  String result;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    // Later rounds start on an element letter, so this stops a format that begins with something
    // else; the result is then empty, meaning no mask.
    if (!isElement(c)) break;
    if (!result.empty()) result += sep;
    switch (c) {
      case 'd': result += "([012]?[1-9]|[123]0|31)"; break;
      case 'm':
        result += "((0?[1-9]|1[012])|(" + JoinQuoted(hasMMMM ? fs.LongMonthNames : fs.ShortMonthNames, 12) + "))";
        break;
      case 'y': result += hasYYYY ? "\\d\\d\\d\\d" : "\\d\\d"; break;
      case 'e':
        if (hasYYYY) result += "\\d\\d\\d\\d";
        else if (!systemHasEE) result += "([1-9]?\\d)";
        else result += "\\d\\d";
        break;
    }
    // Skips the rest of the element and the separators up to a different element letter. In
    // "dd.mm.yyyy" the first round passes "dd." and stops at 'm', so a run of letters adds one
    // part.
    size_t j = i + 1;
    while (j < f.size() && !(isElement(f[j]) && f[j] != c)) ++j;
    i = j;
  }
  if (result.empty()) return result;
  if (AWithWords) {
    String words[qcDateWordCount];
    for (int k = 0; k < qcDateWordCount; ++k) words[k] = qcDateWord(k);
    // The offset is optional: a word alone is a complete date.
    result = "(" + result + ")|((" + JoinQuoted(words, qcDateWordCount) + ")((\\+|-)\\d(\\d(\\d(\\d?)?)?)?)?)";
  }
  return result;
}
