#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <langinfo.h>
#include <sys/time.h>
#include <typeinfo>

// ---------------------------------------------------------------- exceptions

String SysErrorMessage(int code) {
  char buf[256];
  // GNU strerror_r returns a pointer that may or may not be buf.
  const char* s = strerror_r(code, buf, sizeof buf);
  return s ? String(s) : String();
}

void RaiseLastOSError(int code) {
  if (code != 0)
    throw EOSError(Format("Win32 Error.  Code: %d.\n%s", code, SysErrorMessage(code).c_str()), code);
  throw EOSError("A Win32 API function failed", 0);
}

void RaiseLastOSError() { RaiseLastOSError(errno); }

static String Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  String r = (status == 0 && d) ? String(d) : String(name);
  std::free(d);
  return r;
}

TExceptionInfo DescribeException(std::exception_ptr e) {
  TExceptionInfo info;
  if (!e) return info;
  info.Present = true;
  try {
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    info.IsException = true;
    info.ClassName = ex.ClassName();
    info.Message = ex.Message();
  } catch (const std::exception& ex) {
    info.ClassName = Demangle(typeid(ex).name());
    info.Message = ex.what();
  } catch (...) {
    if (auto* t = abi::__cxa_current_exception_type()) info.ClassName = Demangle(t->name());
  }
  return info;
}

// ---------------------------------------------------------------- strings

static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

String Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return String(s.substr(b, e - b));
}
String TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return String(s.substr(b));
}
String TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return String(s.substr(0, e));
}

static char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
static char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

String UpperCase(std::string_view s) {
  String r(s);
  for (auto& c : r) c = AsciiUpper(c);
  return r;
}
String LowerCase(std::string_view s) {
  String r(s);
  for (auto& c : r) c = AsciiLower(c);
  return r;
}
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    int cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca - cb;
  }
  return int(a.size()) - int(b.size());
}
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
int CompareStr(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
bool StartsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(0, sub.size()), sub);
}
bool EndsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(s.size() - sub.size()), sub);
}
size_t Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : p + 1;
}
String StringReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase) {
  if (from.empty()) return String(s);
  String r;
  String hay = ignoreCase ? UpperCase(s) : String(s);
  String needle = ignoreCase ? UpperCase(from) : String(from);
  size_t i = 0;
  while (true) {
    size_t p = hay.find(needle, i);
    if (p == String::npos) break;
    r.append(s.substr(i, p - i));
    r.append(to);
    i = p + from.size();
  }
  r.append(s.substr(i));
  return r;
}
String QuotedStr(std::string_view s, char quote) {
  String r(1, quote);
  for (char c : s) {
    r += c;
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

String Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  char buf[256];
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  String r;
  if (n < 0) {
    va_end(ap2);
    return r;
  }
  if (size_t(n) < sizeof buf) {
    r.assign(buf, size_t(n));
  } else {
    r.resize(size_t(n));
    std::vsnprintf(r.data(), size_t(n) + 1, fmt, ap2);
  }
  va_end(ap2);
  return r;
}

String IntToStr(int64_t v) { return std::to_string(v); }
String UIntToStr(uint64_t v) { return std::to_string(v); }
int MulDiv(int A, int B, int C) {
  if (C == 0) return -1;
  int64_t product = int64_t(A) * int64_t(B);
  // The quotient's magnitude, rounded half up, then its sign.
  uint64_t num = product < 0 ? uint64_t(0) - uint64_t(product) : uint64_t(product);
  uint64_t den = C < 0 ? uint64_t(0) - uint64_t(int64_t(C)) : uint64_t(C);
  uint64_t q = (num + den / 2) / den;
  bool negative = (product < 0) != (C < 0);
  if (q > (negative ? uint64_t(1) << 31 : uint64_t(INT32_MAX))) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}

String IntToHex(uint64_t v, int digits) {
  static const char* hex = "0123456789ABCDEF";
  String r;
  do {
    r.insert(r.begin(), hex[v & 15]);
    v >>= 4;
  } while (v);
  while (int(r.size()) < digits) r.insert(r.begin(), '0');
  return r;
}

bool TryStrToInt64(std::string_view s, int64_t& v) {
  String t = Trim(s);
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[i] == '-' || t[i] == '+') {
    neg = t[i] == '-';
    ++i;
  }
  if (i >= t.size()) return false;
  bool hexa = false;
  if (t[i] == '$') {
    hexa = true;
    ++i;
  } else if (t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hexa = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  unsigned __int128 acc = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hexa && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hexa && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    acc = acc * (hexa ? 16 : 10) + unsigned(d);
    if (acc > (unsigned __int128)UINT64_MAX) return false;
  }
  if (hexa) {
    uint64_t u = uint64_t(acc);
    v = neg ? -int64_t(u) : int64_t(u);
    return true;
  }
  if (neg) {
    if (acc > (unsigned __int128)INT64_MAX + 1) return false;
    v = acc == (unsigned __int128)INT64_MAX + 1 ? INT64_MIN : -int64_t(acc);
  } else {
    if (acc > (unsigned __int128)INT64_MAX) return false;
    v = int64_t(acc);
  }
  return true;
}
bool TryStrToInt(std::string_view s, int& v) {
  int64_t w;
  if (!TryStrToInt64(s, w)) return false;
  if (w < INT32_MIN || w > INT32_MAX) {
    // Hexadecimal texts wrap to 32 bits as the class library's Val does.
    String t = Trim(s);
    if ((t.find('$') != String::npos || t.find("0x") != String::npos || t.find("0X") != String::npos) &&
        uint64_t(w) <= UINT32_MAX) {
      v = int(uint32_t(w));
      return true;
    }
    return false;
  }
  v = int(w);
  return true;
}
int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", String(s).c_str()));
  return v;
}
int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", String(s).c_str()));
  return v;
}
int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}
String BoolToStr(bool b, bool useBoolStrs) {
  if (useBoolStrs) return b ? "True" : "False";
  return b ? "-1" : "0";
}

// ---------------------------------------------------------------- UTF-8

char32_t Utf8Next(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int len = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
  else { ++pos; return 0xFFFD; }
  if (pos + len > s.size()) { ++pos; return 0xFFFD; }
  for (int i = 1; i < len; ++i) {
    unsigned char cc = byte(pos + i);
    if ((cc & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++pos; return 0xFFFD; }
  pos += len;
  return cp;
}

void AppendUtf8(String& out, char32_t cp) {
  if (cp < 0x80) out += char(cp);
  else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
  }
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0, pos = 0;
  while (pos < s.size()) { Utf8Next(s, pos); ++n; }
  return n;
}
size_t Utf8Offset(std::string_view s, size_t index) {
  size_t pos = 0;
  while (index > 0 && pos < s.size()) { Utf8Next(s, pos); --index; }
  return pos;
}
String Utf8Copy(std::string_view s, size_t index, size_t count) {
  size_t b = Utf8Offset(s, index);
  size_t e = b + Utf8Offset(s.substr(b), count);
  return String(s.substr(b, e - b));
}
std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string r;
  size_t pos = 0;
  while (pos < s.size()) r += Utf8Next(s, pos);
  return r;
}
String Utf32ToUtf8(std::u32string_view s) {
  String r;
  for (char32_t c : s) AppendUtf8(r, c);
  return r;
}
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string r;
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t c = Utf8Next(s, pos);
    if (c >= 0x10000) {
      c -= 0x10000;
      r += char16_t(0xD800 + (c >> 10));
      r += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      r += char16_t(c);
    }
  }
  return r;
}
String Utf16ToUtf8(std::u16string_view s) {
  String r;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(r, c);
  }
  return r;
}

// ---------------------------------------------------------------- locale

namespace {
// Converts an nl_langinfo date format (%m/%d/%Y) into class-library specifiers.
String FromStrftime(const char* f, char& dateSep, char& timeSep, bool isTime) {
  String r;
  for (const char* p = f; *p; ++p) {
    if (*p != '%') {
      r += *p;
      if (!isTime && (*p == '/' || *p == '.' || *p == '-') ) dateSep = *p;
      if (isTime && (*p == ':' || *p == '.')) timeSep = *p;
      continue;
    }
    ++p;
    if (*p == 'E' || *p == 'O') ++p;
    switch (*p) {
      case 'd': r += "dd"; break;
      case 'e': r += "d"; break;
      case 'm': r += "MM"; break;
      case 'y': r += "yy"; break;
      case 'Y': r += "yyyy"; break;
      case 'H': r += "HH"; break;
      case 'I': r += "hh"; break;
      case 'M': r += "mm"; break;
      case 'S': r += "ss"; break;
      case 'p': r += "AMPM"; break;
      case 'b': r += "MMM"; break;
      case 'B': r += "MMMM"; break;
      case 'a': r += "ddd"; break;
      case 'A': r += "dddd"; break;
      case 'D': r += "MM/dd/yy"; dateSep = '/'; break;
      case 'T': r += "HH:mm:ss"; timeSep = ':'; break;
      case 'R': r += "HH:mm"; timeSep = ':'; break;
      case '\0': --p; break;
      default: break;
    }
  }
  return r;
}
}  // namespace

// The user's locale as last read. It is kept until the next read: while one
// locale object holds the categories' data, the system keeps it loaded, so a
// later read, or the display's own setlocale, finds it without opening and
// parsing every category's file again.
static locale_t ReplaceUserLocale() {
  static locale_t kept = (locale_t)0;
  locale_t loc = newlocale(LC_ALL_MASK, "", (locale_t)0);
  if (kept) freelocale(kept);
  kept = loc;
  return loc;
}

static TFormatSettings ReadSystemFormatSettings() {
  TFormatSettings fs;
  locale_t loc = ReplaceUserLocale();
  if (loc) {
    const char* dp = nl_langinfo_l(RADIXCHAR, loc);
    if (dp && dp[0] && !dp[1]) fs.DecimalSeparator = dp[0];
    const char* ts = nl_langinfo_l(THOUSEP, loc);
    if (ts && ts[0] && !ts[1]) fs.ThousandSeparator = ts[0];
    else if (ts && !ts[0]) fs.ThousandSeparator = fs.DecimalSeparator == ',' ? '.' : ',';
    const char* df = nl_langinfo_l(D_FMT, loc);
    const char* tf = nl_langinfo_l(T_FMT, loc);
    if (df && *df) fs.ShortDateFormat = FromStrftime(df, fs.DateSeparator, fs.TimeSeparator, false);
    if (tf && *tf) {
      fs.LongTimeFormat = FromStrftime(tf, fs.DateSeparator, fs.TimeSeparator, true);
      String st = fs.LongTimeFormat;
      size_t p = st.find(String(1, fs.TimeSeparator) + "ss");
      if (p != String::npos) st.erase(p, 3);
      fs.ShortTimeFormat = st;
    }
    const char* am = nl_langinfo_l(AM_STR, loc);
    const char* pm = nl_langinfo_l(PM_STR, loc);
    fs.TimeAMString = am ? am : "";
    fs.TimePMString = pm ? pm : "";
    static const nl_item mon[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static const nl_item amon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4, ABMON_5, ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    static const nl_item day[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
    static const nl_item aday[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    for (int i = 0; i < 12; ++i) {
      fs.LongMonthNames[i] = nl_langinfo_l(mon[i], loc);
      fs.ShortMonthNames[i] = nl_langinfo_l(amon[i], loc);
    }
    for (int i = 0; i < 7; ++i) {
      fs.LongDayNames[i] = nl_langinfo_l(day[i], loc);
      fs.ShortDayNames[i] = nl_langinfo_l(aday[i], loc);
    }
#ifdef _NL_TIME_FIRST_WEEKDAY
    // glibc: first weekday 1 = Sunday (relative to the week-1stday, a Sunday in practice).
    int first = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc)[0];
    fs.FirstDayOfWeek = (first + 5) % 7;  // 1 (Sunday) -> 6, 2 (Monday) -> 0
#endif
    const char* cur = nl_langinfo_l(CRNCYSTR, loc);
    if (cur && cur[0] && cur[1]) fs.CurrencyString = cur + 1;
  }
  return fs;
}

// The process locale is not switched with setlocale: printf-style formatting of
// numbers must keep '.' whatever the user's locale is.
namespace {
bool gFormatSettingsRead = false;  // FormatSettings() exists, read from the system's locale
}

TFormatSettings& FormatSettings() {
  static TFormatSettings fs = (gFormatSettingsRead = true, ReadSystemFormatSettings());
  return fs;
}
// The first use reads the locale already: reading it again at once would load
// every locale category twice at start-up. Later calls (a settings change) read afresh.
void GetFormatSettings() {
  const bool existed = gFormatSettingsRead;
  TFormatSettings& fs = FormatSettings();
  if (existed) fs = ReadSystemFormatSettings();
}

// ---------------------------------------------------------------- date-time

bool IsLeapYear(int y) { return (y % 4 == 0) && ((y % 100 != 0) || (y % 400 == 0)); }
int DaysInAMonth(int y, int m) {
  static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return (m == 2 && IsLeapYear(y)) ? 29 : d[m - 1];
}
bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m)) return false;
  int days = d;
  for (int i = 1; i < m; ++i) days += DaysInAMonth(y, i);
  int yy = y - 1;
  days += yy * 365 + yy / 4 - yy / 100 + yy / 400;
  out = double(days - DateDelta);
  return true;
}
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  out = double(((h * 60 + n) * 60 + s) * 1000 + ms) / MSecsPerDay;
  return true;
}
TDateTime EncodeDate(int y, int m, int d) {
  TDateTime r;
  if (!TryEncodeDate(y, m, d, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}
TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime r;
  if (!TryEncodeTime(h, n, s, ms, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}
TDateTime EncodeDateTime(int y, int mo, int d, int h, int n, int s, int ms) {
  TDateTime dd = EncodeDate(y, mo, d);
  TDateTime t = EncodeTime(h, n, s, ms);
  return dd >= 0 ? dd + t : dd - t;
}

// Milliseconds of the day and day number (days since 0001-01-01 + 1), as the
// class library splits a TDateTime; negative values carry the time as a positive fraction.
static void SplitDateTime(TDateTime dt, int64_t& dayNum, int64_t& msOfDay) {
  int64_t total = std::llround(dt * MSecsPerDay);
  int64_t days = total / 86400000;
  int64_t ms = total % 86400000;
  if (ms < 0) ms = -ms;  // time part of a negative date counts forward from midnight
  dayNum = days + DateDelta;
  msOfDay = ms;
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
  int64_t dayNum, ms;
  SplitDateTime(dt, dayNum, ms);
  if (dayNum <= 0) { y = m = d = 0; return; }
  int64_t t = dayNum - 1;
  int64_t yy = 1;
  yy += (t / 146097) * 400; t %= 146097;
  int64_t c = t / 36524; if (c == 4) c = 3; yy += c * 100; t -= c * 36524;
  yy += (t / 1461) * 4; t %= 1461;
  int64_t i = t / 365; if (i == 4) i = 3; yy += i; t -= i * 365;
  y = int(yy);
  m = 1;
  while (true) {
    int dim = DaysInAMonth(y, m);
    if (t < dim) break;
    t -= dim;
    ++m;
  }
  d = int(t) + 1;
}
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
  int64_t dayNum, msd;
  SplitDateTime(dt, dayNum, msd);
  h = int(msd / 3600000);
  n = int(msd / 60000 % 60);
  s = int(msd / 1000 % 60);
  ms = int(msd % 1000);
}
void DecodeDateTime(TDateTime dt, int& y, int& mo, int& d, int& h, int& n, int& s, int& ms) {
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, n, s, ms);
}
int DayOfWeek(TDateTime dt) {
  int64_t dayNum, ms;
  SplitDateTime(dt, dayNum, ms);
  return int(dayNum % 7) + 1;
}
TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }
TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }
TDateTime IncMonth(TDateTime dt, int months) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  int total = y * 12 + (m - 1) + months;
  y = total / 12;
  m = total % 12 + 1;
  if (d > DaysInAMonth(y, m)) d = DaysInAMonth(y, m);
  TDateTime r = EncodeDate(y, m, d);
  double frac = dt - std::trunc(dt);
  return r >= 0 ? r + std::fabs(frac) : r - std::fabs(frac);
}

TSystemTime LocalSystemTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tmv;
  localtime_r(&ts.tv_sec, &tmv);
  TSystemTime st;
  st.Year = tmv.tm_year + 1900;
  st.Month = tmv.tm_mon + 1;
  st.Day = tmv.tm_mday;
  st.Hour = tmv.tm_hour;
  st.Minute = tmv.tm_min;
  st.Second = tmv.tm_sec > 59 ? 59 : tmv.tm_sec;
  st.Millisecond = int(ts.tv_nsec / 1000000);
  st.DayOfWeek = tmv.tm_wday;
  return st;
}
TDateTime SystemTimeToDateTime(const TSystemTime& st) {
  return EncodeDateTime(st.Year, st.Month, st.Day, st.Hour, st.Minute, st.Second, st.Millisecond);
}
TSystemTime DateTimeToSystemTime(TDateTime dt) {
  TSystemTime st;
  DecodeDateTime(dt, st.Year, st.Month, st.Day, st.Hour, st.Minute, st.Second, st.Millisecond);
  st.DayOfWeek = DayOfWeek(dt) - 1;
  return st;
}
namespace SysUtilsClock {
std::function<TDateTime()>& Clock() {
  static std::function<TDateTime()> clock;
  return clock;
}
}  // namespace SysUtilsClock
void SetNowClock(std::function<TDateTime()> AClock) { SysUtilsClock::Clock() = std::move(AClock); }
TDateTime Now() {
  const auto& clock = SysUtilsClock::Clock();
  return clock ? clock() : SystemTimeToDateTime(LocalSystemTime());
}
TDateTime Date() { return std::trunc(Now()); }
// One reading of the clock, so the time never comes from two different moments.
TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}
TDateTime UnixToLocalDateTime(int64_t unixSeconds, int nanoseconds) {
  time_t t = time_t(unixSeconds);
  struct tm tmv;
  localtime_r(&t, &tmv);
  return EncodeDateTime(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min,
                        tmv.tm_sec > 59 ? 59 : tmv.tm_sec, nanoseconds / 1000000);
}

// FormatDateTime, following the class library's specifier rules. A list or
// grid formats a date per cell shown, so the digits are written directly
// (the same text as printf's "%d" and "%0Nd") rather than through printf.
namespace {
// Text built on the stack while it is short (a date's text nearly always
// is), in one heap string once it grows past that.
class TShortText {
public:
  TShortText& operator+=(char c) {
    append(&c, &c + 1);
    return *this;
  }
  TShortText& operator+=(std::string_view t) {
    append(t.data(), t.data() + t.size());
    return *this;
  }
  void append(std::string_view t) { append(t.data(), t.data() + t.size()); }
  void append(const char* b, const char* e) {
    const size_t n = size_t(e - b);
    if (!FSpilled && FLength + n <= sizeof FBuf) {
      std::memcpy(FBuf + FLength, b, n);
      FLength += n;
      return;
    }
    Spill();
    FLong.append(b, n);
  }
  void append(size_t n, char c) {
    if (!FSpilled && FLength + n <= sizeof FBuf) {
      std::memset(FBuf + FLength, c, n);
      FLength += n;
      return;
    }
    Spill();
    FLong.append(n, c);
  }
  String Take() { return FSpilled ? std::move(FLong) : String(FBuf, FLength); }

private:
  void Spill() {
    if (FSpilled) return;
    FLong.assign(FBuf, FLength);
    FSpilled = true;
  }
  char FBuf[96];
  size_t FLength = 0;
  bool FSpilled = false;
  String FLong;
};

// printf's "%0*d": the sign, then zeros up to AWidth characters in all.
template <class TOut>
void AppendNumber(TOut& out, int64_t v, int width) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  do {
    *--p = char('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) *--p = '-';
  const int length = int(end - p);
  if (length < width) {
    // Zeros go between the sign and the digits.
    if (v < 0) {
      out.append(p, p + 1);
      ++p;
    }
    out.append(size_t(width - length), '0');
  }
  out.append(p, end);
}

// Whether s starts with the lower-case ASCII word w, in any case.
bool StartsWord(std::string_view s, std::string_view w) {
  if (s.size() < w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (AsciiLower(s[i]) != w[i]) return false;
  return true;
}

// A name of a table of month or day names; nothing for a date outside the
// calendar (before the year 1), whose parts come out as 0.
void AppendName(TShortText& out, const String* names, int count, int index) {
  if (index >= 0 && index < count) out += names[index];
}

struct DateFormatter {
  const TFormatSettings& fs;
  TDateTime dt;
  int y, mo, d, h, n, s, ms;
  TShortText out;
  int depth = 0;

  void Run(std::string_view f) {
    if (++depth > 2) return;
    bool useAmPm = HasAmPm(f);
    size_t i = 0;
    char last = 0;  // last date/time letter, to tell minutes from months
    while (i < f.size()) {
      char c = f[i];
      char lc = AsciiLower(c);
      auto count = [&](char l) {
        size_t j = i;
        while (j < f.size() && AsciiLower(f[j]) == l) ++j;
        return j - i;
      };
      if (c == '"' || c == '\'') {
        size_t j = f.find(c, i + 1);
        if (j == std::string_view::npos) j = f.size();
        out.append(f.substr(i + 1, j - i - 1));
        i = j + 1;
        continue;
      }
      switch (lc) {
        case 'y': {
          size_t k = count('y');
          if (k <= 2) AppendNumber(out, y % 100, 2);
          else AppendNumber(out, y, 4);
          i += k; last = 'y'; continue;
        }
        case 'm': {
          size_t k = count('m');
          if (last == 'h' && k <= 2) AppendNumber(out, n, k == 1 ? 0 : 2);
          else if (k <= 2) AppendNumber(out, mo, k == 1 ? 0 : 2);
          else if (k == 3) AppendName(out, fs.ShortMonthNames, 12, mo - 1);
          else AppendName(out, fs.LongMonthNames, 12, mo - 1);
          i += k; last = 'm'; continue;
        }
        case 'd': {
          size_t k = count('d');
          if (k <= 2) AppendNumber(out, d, k == 1 ? 0 : 2);
          else if (k == 3) AppendName(out, fs.ShortDayNames, 7, DayOfWeek(dt) - 1);
          else if (k == 4) AppendName(out, fs.LongDayNames, 7, DayOfWeek(dt) - 1);
          else if (k == 5) Run(fs.ShortDateFormat);
          else Run(fs.LongDateFormat);
          i += k; last = 'd'; continue;
        }
        case 'h': {
          size_t k = count('h');
          int hh = h;
          if (useAmPm) { hh = h % 12; if (hh == 0) hh = 12; }
          AppendNumber(out, hh, k == 1 ? 0 : 2);
          i += k; last = 'h'; continue;
        }
        case 'n': {
          size_t k = count('n');
          AppendNumber(out, n, k == 1 ? 0 : 2);
          i += k; last = 'n'; continue;
        }
        case 's': {
          size_t k = count('s');
          AppendNumber(out, s, k == 1 ? 0 : 2);
          i += k; last = 's'; continue;
        }
        case 'z': {
          size_t k = count('z');
          AppendNumber(out, ms, k >= 3 ? 3 : 0);
          i += k; continue;
        }
        case 't': {
          size_t k = count('t');
          Run(k == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
          i += k; continue;
        }
        case 'c': {
          Run(fs.ShortDateFormat);
          if (h || n || s || ms) { out += ' '; Run(fs.LongTimeFormat); }
          ++i; continue;
        }
        case 'a': {
          std::string_view rest = f.substr(i);
          if (StartsWord(rest, "am/pm")) {
            out.append(h < 12 ? rest.substr(0, 2) : rest.substr(3, 2));
            i += 5; continue;
          }
          if (StartsWord(rest, "a/p")) {
            out += h < 12 ? rest[0] : rest[2]; i += 3; continue;
          }
          if (StartsWord(rest, "ampm")) {
            out += h < 12 ? fs.TimeAMString : fs.TimePMString; i += 4; continue;
          }
          out += c; ++i; continue;
        }
        case '/': out += fs.DateSeparator; ++i; continue;
        case ':': out += fs.TimeSeparator; ++i; continue;
        default: out += c; ++i; continue;
      }
    }
    --depth;
  }
  static bool HasAmPm(std::string_view f) {
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '"' || f[i] == '\'') {
        size_t j = f.find(f[i], i + 1);
        if (j == std::string_view::npos) return false;
        i = j;
        continue;
      }
      if (AsciiLower(f[i]) != 'a') continue;
      std::string_view rest = f.substr(i);
      if (StartsWord(rest, "am/pm") || StartsWord(rest, "a/p") || StartsWord(rest, "ampm")) return true;
    }
    return false;
  }
};
}  // namespace

String FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs) {
  DateFormatter f{fs, dt, 0, 0, 0, 0, 0, 0, 0, {}};
  DecodeDateTime(dt, f.y, f.mo, f.d, f.h, f.n, f.s, f.ms);
  if (fmt.empty()) fmt = "c";
  f.Run(fmt);
  return f.out.Take();
}
String FormatDateTime(std::string_view fmt, TDateTime dt) { return FormatDateTime(fmt, dt, FormatSettings()); }
String DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
String TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }
String DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

String FloatToStr(double v, const TFormatSettings& fs) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // printf's "%.15G", written without printf (lists show one per cell).
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  if (ec != std::errc()) return String();
  std::string_view t(buf, size_t(end - buf));
  size_t e = t.find('e');
  String r;
  r.reserve(t.size());
  for (char c : t.substr(0, e)) r += c == '.' ? fs.DecimalSeparator : c;
  if (e != std::string_view::npos) {
    // The C library writes exponents as e+05; the class library writes E+5.
    std::string_view digits = t.substr(e + 2);
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    r += 'E';
    r += t[e + 1] == '-' ? '-' : '+';
    r.append(digits);
  }
  return r;
}
String FloatToStr(double v) { return FloatToStr(v, FormatSettings()); }

bool TryStrToFloat(std::string_view s, double& v, const TFormatSettings& fs) {
  String t = Trim(s);
  if (t.empty()) return false;
  String c;
  for (char ch : t) {
    if (ch == fs.DecimalSeparator) c += '.';
    else if (ch == '.' && fs.DecimalSeparator != '.') return false;
    else c += ch;
  }
  for (char ch : c)
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '+' || ch == '-' || ch == 'e' || ch == 'E')) return false;
  char* end = nullptr;
  errno = 0;
  double r = std::strtod(c.c_str(), &end);
  if (end != c.c_str() + c.size() || errno == ERANGE) return false;
  v = r;
  return true;
}
bool TryStrToFloat(std::string_view s, double& v) { return TryStrToFloat(s, v, FormatSettings()); }
double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(Format("'%s' is not a valid floating point value", String(s).c_str()));
  return v;
}
String CurrToStr(Currency c) { return FloatToStr(double(c) / 10000.0); }

// ---------------------------------------------------------------- number formats

namespace SysUtilsNumberFormat {
// "%G"-style text to the class library's: exponent sign always written, at
// least minDigits exponent digits, the locale's decimal separator.
String GeneralText(const char* printed, int minDigits, const TFormatSettings& fs) {
  String r = printed;
  size_t e = r.find_first_of("eE");
  if (e != String::npos) {
    String mant = r.substr(0, e), ex = r.substr(e + 1);
    char sign = ex.empty() ? '+' : ex[0];
    String digits = (sign == '+' || sign == '-') ? ex.substr(1) : ex;
    while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    while (int(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
    r = mant + "E" + (sign == '-' ? "-" : "+") + digits;
  }
  for (auto& c : r)
    if (c == '.') c = fs.DecimalSeparator;
  return r;
}

String General(long double v, int precision, int maxPrecision, int digits, const TFormatSettings& fs) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  precision = std::clamp(precision, 1, maxPrecision);
  digits = std::clamp(digits, 0, 4);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*LG", precision, v);
  return GeneralText(buf, digits, fs);
}

// What one section asks for.
struct TSection {
  int IntZeros = 0;     // '0' placeholders before the point (and every one after the first '0')
  int FracZeros = 0;    // '0' placeholders after the point
  int FracHashes = 0;   // '#' placeholders after the point
  int ExpDigits = 0;
  bool Thousands = false, Exponent = false, ExpPlus = false, Digits = false;
  String Prefix, Suffix;
};

TSection Parse(std::string_view sec) {
  TSection r;
  bool inFrac = false;
  char quote = 0;
  for (size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        (r.Digits ? r.Suffix : r.Prefix) += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (r.Exponent) {
      if (c == '0' || c == '#')
        ++r.ExpDigits;
      else
        r.Suffix += c;
    } else if (c == '0' || c == '#') {
      r.Digits = true;
      r.Suffix.clear();  // a literal between placeholders is dropped
      if (inFrac)
        (c == '0' ? r.FracZeros : r.FracHashes)++;
      else if (c == '0' || r.IntZeros > 0)
        ++r.IntZeros;
    } else if (c == '.') {
      inFrac = true;
      r.Digits = true;
      r.Suffix.clear();
    } else if (c == ',') {
      // A comma anywhere in the number asks for thousand separators (",0.00").
      r.Thousands = true;
    } else if ((c == 'E' || c == 'e') && r.Digits && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      r.Exponent = true;
      r.ExpPlus = sec[i + 1] == '+';
      ++i;
    } else {
      (r.Digits ? r.Suffix : r.Prefix) += c;
    }
  }
  return r;
}

// A whole format: up to three sections, split at ';' outside quotes (quotes
// are kept for Parse); one past the third is ignored.
struct TNumberFormat {
  TSection Sections[3];
  bool Given[3] = {true, false, false};  // the section is there and not empty
};

TNumberFormat ParseFormat(std::string_view format) {
  TNumberFormat r;
  size_t start = 0, index = 0;
  char quote = 0;
  auto take = [&](size_t end) {
    if (index < 3) {
      r.Sections[index] = Parse(format.substr(start, end - start));
      if (index > 0) r.Given[index] = end > start;
    }
    ++index;
    start = end + 1;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      take(i);
    }
  }
  take(format.size());
  return r;
}

// A list shows the same format on every row: the last one parsed is kept.
const TNumberFormat& CachedFormat(const String& format) {
  thread_local String cachedText;
  thread_local TNumberFormat cached;
  thread_local bool valid = false;
  if (!valid || cachedText != format) {
    cached = ParseFormat(format);
    cachedText = format;
    valid = true;
  }
  return cached;
}

// Room for any double written with up to 340 places: 309 digits before the
// point, the point, the places.
constexpr size_t kFixedRoom = 720;

// v >= 0, finite: its digits with `decimals` places, halves away from zero
// (the C library's "%.*f" text, written without printf).
std::string_view FixedDigits(char (&buf)[kFixedRoom], double v, int decimals) {
  double scale = std::pow(10.0, decimals);
  // Past 2^53 every double is a whole number at this scale: nothing to round.
  if (decimals <= 22 && v * scale < 9007199254740992.0) v = std::round(v * scale) / scale;
  auto [end, ec] = std::to_chars(buf, buf + kFixedRoom, v, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return std::string_view(buf, size_t(end - buf));
}
}  // namespace SysUtilsNumberFormat

String FloatToStrF(long double Value, TFloatFormat, int Precision, int Digits, const TFormatSettings& fs) {
  return SysUtilsNumberFormat::General(Value, Precision, 18, Digits, fs);
}
String FloatToStrF(double Value, TFloatFormat, int Precision, int Digits, const TFormatSettings& fs) {
  return SysUtilsNumberFormat::General(Value, Precision, 15, Digits, fs);
}
String FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}

String FormatFloat(const String& AFormat, double AValue, const TFormatSettings& fs) {
  using namespace SysUtilsNumberFormat;
  if (AFormat.empty() || !std::isfinite(AValue)) return FloatToStr(AValue, fs);
  const TNumberFormat& format = CachedFormat(AFormat);
  const TSection* sec = &format.Sections[0];
  bool minus = AValue < 0;
  if (AValue < 0 && format.Given[1]) {
    sec = &format.Sections[1];
    minus = false;
  } else if (AValue == 0 && format.Given[2]) {
    sec = &format.Sections[2];
  }
  const TSection& s = *sec;
  if (!s.Digits) return (minus ? "-" : "") + s.Prefix + s.Suffix;  // a section of text alone
  double v = std::fabs(AValue);
  int decimals = std::min(s.FracZeros + s.FracHashes, 340);
  int exp10 = 0;
  char buf[kFixedRoom];
  if (s.Exponent && v != 0) {
    exp10 = int(std::floor(std::log10(v)));
    v /= std::pow(10.0, exp10);
    // Rounding may carry the mantissa to 10 (9.999 with two places).
    if (std::stod(String(FixedDigits(buf, v, decimals))) >= 10.0) {
      v /= 10.0;
      ++exp10;
    }
  }
  std::string_view digits = FixedDigits(buf, v, decimals);
  size_t dot = digits.find('.');
  std::string_view ip = digits.substr(0, dot);
  std::string_view fp = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
  while (int(fp.size()) > s.FracZeros && !fp.empty() && fp.back() == '0') fp.remove_suffix(1);
  if (ip == "0" && s.IntZeros == 0) ip = {};
  // The number: zeros to fill the integer places, its digits with their
  // separators, the places kept.
  String number;
  number.reserve(ip.size() + ip.size() / 3 + fp.size() + size_t(std::max(s.IntZeros, 0)) + 2);
  size_t intLength = std::max(ip.size(), size_t(std::max(s.IntZeros, 0)));
  size_t zeros = intLength - ip.size();
  bool separate = s.Thousands && fs.ThousandSeparator;
  for (size_t k = 0; k < intLength; ++k) {
    if (separate && k > 0 && (intLength - k) % 3 == 0) number += fs.ThousandSeparator;
    number += k < zeros ? '0' : ip[k - zeros];
  }
  if (!fp.empty()) {
    number += fs.DecimalSeparator;
    number.append(fp);
  }
  if (number.empty()) number = "0";
  bool allZero = number.find_first_of("123456789") == String::npos;
  if (s.Exponent) {
    number += 'E';
    if (exp10 < 0)
      number += '-';
    else if (s.ExpPlus)
      number += '+';
    AppendNumber(number, std::abs(exp10), std::max(s.ExpDigits, 1));
  }
  String r;
  r.reserve(1 + s.Prefix.size() + number.size() + s.Suffix.size());
  if (minus && !allZero) r += '-';
  r += s.Prefix;
  r += number;
  r += s.Suffix;
  return r;
}
String FormatFloat(const String& AFormat, double AValue) { return FormatFloat(AFormat, AValue, FormatSettings()); }
