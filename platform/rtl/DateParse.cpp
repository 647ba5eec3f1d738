#include "DateParse.h"

#include <cctype>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks(std::string_view s, size_t& p) {
  while (p < s.size() && IsSpace(s[p])) ++p;
}

// A run of digits; digits receives its length. Values beyond 99999 fail.
bool ScanNumber(std::string_view s, size_t& p, int& value, int& digits) {
  size_t b = p;
  value = 0;
  while (p < s.size() && IsDigit(s[p])) {
    if (p - b >= 5) return false;
    value = value * 10 + (s[p] - '0');
    ++p;
  }
  digits = int(p - b);
  return digits > 0;
}

bool ScanText(std::string_view s, size_t& p, std::string_view word) {
  if (word.empty() || s.size() - p < word.size()) return false;
  if (!SameText(s.substr(p, word.size()), word)) return false;
  p += word.size();
  return true;
}

// The order of day, month and year in a date format: 'D' 'M' 'Y' letters.
String DateOrder(std::string_view fmt) {
  String order;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = char(std::tolower(static_cast<unsigned char>(fmt[i])));
    if (fmt[i] == '"' || fmt[i] == '\'') {
      size_t j = fmt.find(fmt[i], i + 1);
      if (j == std::string_view::npos) break;
      i = j;
      continue;
    }
    char k = c == 'd' ? 'D' : c == 'm' ? 'M' : (c == 'y' || c == 'e') ? 'Y' : 0;
    if (k && order.find(k) == String::npos) order += k;
  }
  for (char k : {'M', 'D', 'Y'})
    if (order.find(k) == String::npos) order += k;
  return order;
}

int CurrentYear() { return LocalSystemTime().Year; }

// Two-digit years are placed in the century window around the current year.
int ExpandYear(int year, int digits, const TFormatSettings& fs) {
  if (year > 99 || digits > 2) return year;
  int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
  year += base / 100 * 100;
  if (fs.TwoDigitYearCenturyWindow > 0 && year < base) year += 100;
  return year;
}

// Is the word an AM or PM designator? pm receives which.
bool ScanAmPm(std::string_view s, size_t& p, const TFormatSettings& fs, bool& pm) {
  struct W { std::string_view w; bool pm; } words[] = {
      {fs.TimeAMString, false}, {fs.TimePMString, true}, {"AM", false}, {"PM", true}, {"A", false}, {"P", true}};
  for (auto& w : words) {
    size_t q = p;
    if (ScanText(s, q, w.w) && (q == s.size() || !std::isalpha(static_cast<unsigned char>(s[q])))) {
      p = q;
      pm = w.pm;
      return true;
    }
  }
  return false;
}

bool ApplyAmPm(int& h, bool pm) {
  if (h < 1 || h > 12) return false;
  if (pm && h < 12) h += 12;
  else if (!pm && h == 12) h = 0;
  return true;
}

// h[:n[:s[.z]]] [AM/PM] with either of two time separators.
bool ScanTime(std::string_view s, size_t& p, const TFormatSettings& fs, char sep1, char sep2, TDateTime& t) {
  int h, n = 0, sec = 0, ms = 0, digits;
  if (!ScanNumber(s, p, h, digits)) return false;
  auto isSep = [&](size_t q) { return q < s.size() && (s[q] == sep1 || s[q] == sep2); };
  bool hasMinutes = false;
  if (isSep(p)) {
    ++p;
    if (!ScanNumber(s, p, n, digits)) return false;
    hasMinutes = true;
    if (isSep(p)) {
      ++p;
      if (!ScanNumber(s, p, sec, digits)) return false;
      if (p < s.size() && (s[p] == fs.DecimalSeparator || s[p] == '.') && p + 1 < s.size() && IsDigit(s[p + 1])) {
        ++p;
        if (!ScanNumber(s, p, ms, digits) || digits > 3) return false;
        for (; digits < 3; ++digits) ms *= 10;
      }
    }
  }
  size_t q = p;
  SkipBlanks(s, q);
  bool pm;
  if (ScanAmPm(s, q, fs, pm)) {
    if (!ApplyAmPm(h, pm)) return false;
    p = q;
  } else if (!hasMinutes) {
    return false;  // a lone number is no time
  }
  return TryEncodeTime(h, n, sec, ms, t);
}

TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

bool BuildDate(const String& order, const int* values, const int* digits, int count, const TFormatSettings& fs,
               TDateTime& out) {
  int y = 0, m = 0, d = 0, yd = 4;
  if (count == 3) {
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'Y') { y = values[i]; yd = digits[i]; }
      else if (order[i] == 'M') m = values[i];
      else d = values[i];
    }
  } else if (count == 2) {
    // Day and month in the format's order, the year left out.
    String dm;
    for (char k : order)
      if (k != 'Y') dm += k;
    for (int i = 0; i < 2; ++i) (dm[i] == 'M' ? m : d) = values[i];
    y = CurrentYear();
  } else {
    return false;
  }
  y = ExpandYear(y, yd, fs);
  return TryEncodeDate(y, m, d, out);
}

// The runtime's date: numbers separated by the date separator.
bool ScanDate(std::string_view s, size_t& p, const TFormatSettings& fs, TDateTime& date) {
  int values[3], digits[3], count = 0;
  size_t q = p;
  while (count < 3) {
    if (!ScanNumber(s, q, values[count], digits[count])) return false;
    ++count;
    if (count < 3 && q < s.size() && s[q] == fs.DateSeparator && q + 1 < s.size() && IsDigit(s[q + 1])) {
      ++q;
      continue;
    }
    break;
  }
  if (count < 2) return false;
  if (!BuildDate(DateOrder(fs.ShortDateFormat), values, digits, count, fs, date)) return false;
  p = q;
  return true;
}

// Matches a month name of the settings at p; month receives 1..12.
bool ScanMonthName(std::string_view s, size_t& p, const TFormatSettings& fs, int& month) {
  size_t end = p;
  while (end < s.size() && !IsSpace(s[end]) && !IsDigit(s[end]) && s[end] != ',' && s[end] != '/' &&
         s[end] != '-' && s[end] != fs.DateSeparator)
    ++end;
  std::string_view word = s.substr(p, end - p);
  // A trailing dot belongs to an abbreviation ("Jan.") unless a name holds it.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 12; ++i)
      if (SameText(word, fs.LongMonthNames[i]) || SameText(word, fs.ShortMonthNames[i])) {
        p += word.size();
        month = i + 1;
        return true;
      }
    if (word.size() > 1 && word.back() == '.') word.remove_suffix(1);
    else break;
  }
  return false;
}

}  // namespace

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  String t = Trim(s);
  size_t p = 0;
  TDateTime date, time = 0;
  if (ScanDate(t, p, fs, date)) {
    SkipBlanks(t, p);
    if (p < t.size() && !(p > 0 && IsSpace(t[p - 1]) && ScanTime(t, p, fs, fs.TimeSeparator, fs.TimeSeparator, time)))
      return false;
    if (p != t.size()) return false;
    value = Combine(date, time);
    return true;
  }
  p = 0;
  if (ScanTime(t, p, fs, fs.TimeSeparator, fs.TimeSeparator, time) && p == t.size()) {
    value = time;
    return true;
  }
  return false;
}

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  String t = Trim(s);
  size_t p = 0;
  TDateTime d;
  if (!ScanDate(t, p, fs, d) || p != t.size()) return false;
  value = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs) {
  String t = Trim(s);
  size_t p = 0;
  TDateTime time;
  if (!ScanTime(t, p, fs, fs.TimeSeparator, fs.TimeSeparator, time) || p != t.size()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) { return TryStrToDateTime(s, value, FormatSettings()); }
bool TryStrToDate(std::string_view s, TDateTime& value) { return TryStrToDate(s, value, FormatSettings()); }
bool TryStrToTime(std::string_view s, TDateTime& value) { return TryStrToTime(s, value, FormatSettings()); }

TDateTime StrToDateTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) throw EConvertError(Format("'%s' is not a valid date and time", String(s).c_str()));
  return v;
}

TDateTime StrToDate(std::string_view s) {
  TDateTime v;
  if (!TryStrToDate(s, v)) throw EConvertError(Format("'%s' is not a valid date", String(s).c_str()));
  return v;
}

bool TryVarDateFromStr(std::string_view s, TDateTime& value) {
  const TFormatSettings& fs = FormatSettings();
  String t = Trim(s);
  size_t p = 0;
  auto isDateSep = [&](char c) { return c == fs.DateSeparator || c == '/' || c == '-' || c == '.' || c == ','; };
  auto isTimeSep = [&](char c) { return c == fs.TimeSeparator || c == ':'; };

  // Date fields: numbers or one month name.
  int values[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0, monthField = -1;
  bool iso = false;
  size_t afterDate = 0;
  while (count < 3 && p < t.size()) {
    size_t q = p;
    int v, d;
    if (IsDigit(t[q])) {
      if (!ScanNumber(t, q, v, d)) return false;
      if (q < t.size() && isTimeSep(t[q]) && t[q] != fs.DateSeparator) break;  // a time
      if (q < t.size() && std::isalpha(static_cast<unsigned char>(t[q]))) {
        size_t r = q;
        bool pm;
        if (ScanAmPm(t, r, fs, pm)) break;  // "9PM"
      }
    } else {
      if (monthField >= 0 || !ScanMonthName(t, q, fs, v)) break;
      d = 0;
      monthField = count;
    }
    values[count] = v;
    digits[count] = d;
    ++count;
    p = q;
    afterDate = p;
    if (count == 1 && d == 4 && monthField < 0 && p < t.size() && t[p] == '-') iso = true;
    // A separator: one of the date separators with optional blanks around it, or blanks.
    size_t r = p;
    SkipBlanks(t, r);
    if (r < t.size() && isDateSep(t[r])) {
      ++r;
      SkipBlanks(t, r);
    } else if (r == p) {
      break;  // fields must be separated
    }
    if (count < 3) {
      // Only continue when another field follows.
      if (r < t.size() && (IsDigit(t[r]) || std::isalpha(static_cast<unsigned char>(t[r])))) {
        size_t probe = r;
        int mv;
        if (IsDigit(t[r]) || ScanMonthName(t, probe, fs, mv)) {
          p = r;
          continue;
        }
      }
    }
    break;
  }
  p = afterDate;

  TDateTime date = 0;
  bool hasDate = count >= 2;
  if (count == 1) return false;
  if (hasDate) {
    int y = 0, m = 0, d = 0, yd = 4;
    if (monthField >= 0) {
      m = values[monthField];
      int rest[2], restDigits[2], n = 0;
      for (int i = 0; i < count; ++i)
        if (i != monthField) { rest[n] = values[i]; restDigits[n] = digits[i]; ++n; }
      if (n == 1) {
        d = rest[0];
        y = CurrentYear();
      } else {
        // Day and year in the format's order, or the year first when it has four digits.
        String order = DateOrder(fs.ShortDateFormat);
        bool yearFirst = restDigits[0] > 2 || (restDigits[1] <= 2 && order.find('Y') < order.find('D'));
        if (restDigits[1] > 2) yearFirst = false;
        y = yearFirst ? rest[0] : rest[1];
        yd = yearFirst ? restDigits[0] : restDigits[1];
        d = yearFirst ? rest[1] : rest[0];
      }
      y = ExpandYear(y, yd, fs);
      if (!TryEncodeDate(y, m, d, date)) return false;
    } else if (count == 3 && (iso || digits[0] > 2)) {
      if (!TryEncodeDate(ExpandYear(values[0], digits[0], fs), values[1], values[2], date)) return false;
    } else {
      if (!BuildDate(DateOrder(fs.ShortDateFormat), values, digits, count, fs, date)) return false;
    }
  }

  // The time, behind blanks or an ISO "T", or alone.
  TDateTime time = 0;
  if (p < t.size()) {
    size_t q = p;
    if (hasDate) {
      if (iso && (t[q] == 'T' || t[q] == 't')) ++q;
      else if (!IsSpace(t[q])) return false;
      SkipBlanks(t, q);
    }
    if (!ScanTime(t, q, fs, fs.TimeSeparator, ':', time)) return false;
    SkipBlanks(t, q);
    if (q != t.size()) return false;
  } else if (!hasDate) {
    return false;
  }
  value = Combine(date, time);
  return true;
}
