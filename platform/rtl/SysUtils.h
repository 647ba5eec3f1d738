// Class-library core: strings, exceptions, date-time and locale formats.
//
// String is std::string holding UTF-8. Where characters are counted (editing,
// masks, maximum lengths) the Utf8* helpers count code points.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using String = std::string;
using TDateTime = double;  // days since 1899-12-30, time of day as the fraction
using Currency = int64_t;  // fixed point, scaled by 10000
using Word = uint16_t;
using Cardinal = uint32_t;
using DWORD = uint32_t;

// ---------------------------------------------------------------- exceptions

// Base of every exception of the class library: carries a message.
class Exception : public std::exception {
public:
  explicit Exception(String msg) : FMessage(std::move(msg)) {}
  virtual ~Exception() = default;
  const String& Message() const { return FMessage; }
  void SetMessage(String m) { FMessage = std::move(m); }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // The class name as the class library reports it ("Exception", "EOSError", ...).
  virtual const char* ClassName() const { return "Exception"; }

private:
  String FMessage;
};

#define QM_DECLARE_EXCEPTION(Name, Base)                                      \
  class Name : public Base {                                                  \
  public:                                                                     \
    using Base::Base;                                                         \
    const char* ClassName() const override { return #Name; }                  \
  }

QM_DECLARE_EXCEPTION(EConvertError, Exception);
QM_DECLARE_EXCEPTION(EAbort, Exception);
QM_DECLARE_EXCEPTION(EListError, Exception);
QM_DECLARE_EXCEPTION(EStringListError, Exception);
QM_DECLARE_EXCEPTION(EStreamError, Exception);
QM_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QM_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QM_DECLARE_EXCEPTION(EReadError, EStreamError);
QM_DECLARE_EXCEPTION(EWriteError, EStreamError);
QM_DECLARE_EXCEPTION(EThread, Exception);
QM_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QM_DECLARE_EXCEPTION(EInvalidOperation, Exception);
QM_DECLARE_EXCEPTION(EInvalidPointer, Exception);
QM_DECLARE_EXCEPTION(EVariantError, Exception);
QM_DECLARE_EXCEPTION(EIntOverflow, Exception);
QM_DECLARE_EXCEPTION(EZeroDivide, Exception);
QM_DECLARE_EXCEPTION(ERangeError, Exception);
QM_DECLARE_EXCEPTION(EAssertionFailed, Exception);  // a failed assertion: a programming error
// An object taken as a class it is not; its text is SInvalidCast.
QM_DECLARE_EXCEPTION(EInvalidCast, Exception);
inline constexpr const char* SInvalidCast = "Invalid class typecast";
// An integer division by zero; its text is SDivByZero.
QM_DECLARE_EXCEPTION(EDivByZero, Exception);
inline constexpr const char* SDivByZero = "Division by zero";

// (A * B) / C from a 64-bit product, rounded half away from zero. Answers -1
// for C = 0 and for a result beyond 32 bits, as the system's routine does.
int MulDiv(int A, int B, int C);

// A failed system call. ErrorCode is the system's error number.
class EOSError : public Exception {
public:
  EOSError(String msg, int code) : Exception(std::move(msg)), ErrorCode(code) {}
  const char* ClassName() const override { return "EOSError"; }
  int ErrorCode;
};

// The system's text for an error number (strerror, thread-safe).
String SysErrorMessage(int code);
// Raises EOSError for the given error number: "Win32 Error.  Code: %d.\n%s", or
// "A Win32 API function failed" when the code is 0.
[[noreturn]] void RaiseLastOSError(int code);
// Raises EOSError for the current errno.
[[noreturn]] void RaiseLastOSError();

// Turns any exception pointer into the class name and message the log and the
// exception box show. Non-Exception objects give their type's name where known.
struct TExceptionInfo {
  bool IsException = false;  // an object of the class library's base class
  bool Present = false;      // any exception object at all
  String ClassName;
  String Message;
};
TExceptionInfo DescribeException(std::exception_ptr e);

// ---------------------------------------------------------------- strings

String Trim(std::string_view s);
String TrimLeft(std::string_view s);
String TrimRight(std::string_view s);
// ASCII-only case mapping, as the class library's UpperCase/LowerCase.
String UpperCase(std::string_view s);
String LowerCase(std::string_view s);
// Case-insensitive ASCII comparison: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool StartsText(std::string_view sub, std::string_view s);
bool EndsText(std::string_view sub, std::string_view s);
// 1-based position of sub in s, 0 when absent (the class library's Pos).
size_t Pos(std::string_view sub, std::string_view s);
String StringReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase = false);
String QuotedStr(std::string_view s, char quote = '\'');

// printf-style formatting into a String.
String Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

String IntToStr(int64_t v);
String UIntToStr(uint64_t v);
String IntToHex(uint64_t v, int digits);  // upper-case, at least digits wide
int StrToInt(std::string_view s);         // raises EConvertError "'%s' is not a valid integer value"
int64_t StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& v);
bool TryStrToInt64(std::string_view s, int64_t& v);
String BoolToStr(bool b, bool useBoolStrs = false);

// UTF-8 code point helpers.
size_t Utf8Length(std::string_view s);                 // number of code points
size_t Utf8Offset(std::string_view s, size_t index);   // byte offset of code point index (clamped)
String Utf8Copy(std::string_view s, size_t index, size_t count);  // by code points, 0-based
std::u16string Utf8ToUtf16(std::string_view s);
String Utf16ToUtf8(std::u16string_view s);
std::u32string Utf8ToUtf32(std::string_view s);
String Utf32ToUtf8(std::u32string_view s);
void AppendUtf8(String& out, char32_t cp);
// Decodes one code point at s[pos], advancing pos; invalid bytes decode as U+FFFD, one byte each.
char32_t Utf8Next(std::string_view s, size_t& pos);

// ---------------------------------------------------------------- locale

// The locale formats the class library keeps process-wide. Read from the system
// locale at start; tests replace it.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  String ShortDateFormat = "M/d/yyyy";
  String LongDateFormat = "dddd, MMMM d, yyyy";
  String ShortTimeFormat = "h:mm AMPM";
  String LongTimeFormat = "h:mm:ss AMPM";
  String TimeAMString = "AM";
  String TimePMString = "PM";
  String CurrencyString = "$";
  uint8_t CurrencyFormat = 0;
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  String ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  String LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
  String ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  String LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  int FirstDayOfWeek = 0;       // 0 = Monday ... 6 = Sunday (the locale's LOCALE_IFIRSTDAYOFWEEK)
  uint16_t TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings (main thread reads and changes them).
TFormatSettings& FormatSettings();
// Re-reads the system locale into FormatSettings().
void GetFormatSettings();

// ---------------------------------------------------------------- date-time

constexpr double MSecsPerDay = 86400000.0;
constexpr int DateDelta = 693594;  // days between 0001-01-01 and 1899-12-30

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool TryEncodeDate(int y, int m, int d, TDateTime& out);
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out);
TDateTime EncodeDate(int y, int m, int d);                // raises EConvertError
TDateTime EncodeTime(int h, int n, int s, int ms);        // raises EConvertError
TDateTime EncodeDateTime(int y, int mo, int d, int h, int n, int s, int ms);
void DecodeDate(TDateTime dt, int& y, int& m, int& d);
void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms);
void DecodeDateTime(TDateTime dt, int& y, int& mo, int& d, int& h, int& n, int& s, int& ms);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday
TDateTime IncMonth(TDateTime dt, int months);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// A broken-down local time, to the millisecond.
struct TSystemTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 0;  // 0 = Sunday
};
TSystemTime LocalSystemTime();  // now, local time
TDateTime SystemTimeToDateTime(const TSystemTime& st);
TSystemTime DateTimeToSystemTime(TDateTime dt);
// Now, Date and Time read one clock: the system's local time, or the function
// set by SetNowClock (tests fix the time with it; an empty function restores
// the system's).
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetNowClock(std::function<TDateTime()> AClock);
// Unix seconds (UTC) to local TDateTime and back.
TDateTime UnixToLocalDateTime(int64_t unixSeconds, int nanoseconds = 0);

// The class library's FormatDateTime specifiers: d dd ddd dddd ddddd dddddd, m mm
// mmm mmmm, yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm, a/p, ampm, c, / :,
// quoted text.
String FormatDateTime(std::string_view fmt, TDateTime dt);
String FormatDateTime(std::string_view fmt, TDateTime dt, const TFormatSettings& fs);
String DateToStr(TDateTime dt);
String TimeToStr(TDateTime dt);
String DateTimeToStr(TDateTime dt);

// Floating-point text in the locale (FloatToStr: 15 significant digits, general).
String FloatToStr(double v);
String FloatToStr(double v, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, double& v);
bool TryStrToFloat(std::string_view s, double& v, const TFormatSettings& fs);
double StrToFloat(std::string_view s);  // raises EConvertError "'%s' is not a valid floating point value"
String CurrToStr(Currency c);

// The class library's number formats. Only the general format is kept here:
// the shortest of fixed or scientific notation with at most Precision
// significant digits (1..18 for long double, 1..15 for double; outside,
// clamped), trailing zeros dropped; scientific notation when the exponent is
// below -5 or not below Precision, with at least Digits exponent digits (0..4).
enum TFloatFormat { ffGeneral };
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
String FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);
String FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& fs);
String FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& fs);

// The class library's number format: up to three sections separated by ';'
// (positive; negative; zero; an empty one falls back to the first), quoted
// literals ('...' or "..."), digit placeholders 0 (always shown) and # (shown
// when significant), the decimal point '.', the thousand separator ',' and
// scientific notation E+00 / E-00. The locale's separators are written; halves
// round away from zero. A negative value with its own section is written as its
// absolute value there. An empty format gives FloatToStr.
String FormatFloat(const String& AFormat, double AValue);
String FormatFloat(const String& AFormat, double AValue, const TFormatSettings& fs);
