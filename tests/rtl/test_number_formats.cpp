#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SysUtils.h"

namespace {
TFormatSettings German() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}
}  // namespace

TEST(FormatFloat, SectionsPlaceholdersAndLiterals) {
  struct TCase {
    const char* Format;
    double Value;
    const char* Text;
  };
  const TCase cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", 999, "999"},
      {",0.00", 1234.5, "1,234.50"},      // a leading comma asks for separators too
      {"$,0.00;-$,0.00", -2, "-$2.00"},
      {"0.00,", 1234, "1,234.00"},
      {"0.##", 2.5, "2.5"},
      {"0.##", 2, "2"},
      {"000", 7, "007"},
      {"#.#", 0.25, ".3"},
      {"0.00", 2.675, "2.68"},    // the double just below a half still rounds as written
      {"0", 0.5, "1"},            // halves away from zero
      {"0", -0.5, "-1"},
      {"0.00", -0.001, "0.00"},   // no minus on a value that shows as zero
      {"0.00;(0.00)", -1.5, "(1.50)"},
      {"0.00;", -1.5, "-1.50"},   // an empty negative section falls back to the first
      {"0;-0;'zero'", 0, "zero"},
      {"0;-0;", 0, "0"},
      {"$#,##0.00", -1234.5, "-$1,234.50"},
      {"'a;b' 0", 3, "a;b 3"},    // a quoted ';' separates nothing
      {"\"n=\"0", 3, "n=3"},
      {"0 'pcs'", 12, "12 pcs"},
      {"'none'", 5, "none"},      // a section of text alone
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.00E+00", 0.00012345, "1.23E-04"},
      {"0.00E-00", 12345, "1.23E04"},
      {"0.00E+00", 9.999, "1.00E+01"},  // the rounded mantissa carries into the exponent
      {"0.00E+00", 0, "0.00E+00"},
      {"", 0.5, "0.5"},
      {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
  };
  TFormatSettings fs;
  for (const TCase& c : cases) EXPECT_EQ(FormatFloat(c.Format, c.Value, fs), c.Text) << c.Format << " " << c.Value;
}

TEST(FormatFloat, WritesTheLocaleSeparators) {
  TFormatSettings de = German();
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, de), "1.234.567,89");
  EXPECT_EQ(FormatFloat("0.0", -0.25, de), "-0,3");
}

TEST(FormatFloat, ValuesWithoutDigitsAndHugeCountsStayPlain) {
  TFormatSettings fs;
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), fs), "NAN");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), fs), "-INF");
  EXPECT_EQ(FormatFloat("0", 1e300, fs).size(), 301u);
  String many = "0." + String(400, '0');
  EXPECT_EQ(FormatFloat(many, 1.5, fs).size(), 2u + 340u);
}

TEST(FloatToStrF, GeneralWithDigitCounts) {
  struct TCase {
    double Value;
    int Precision, Digits;
    const char* Text;
  };
  const TCase cases[] = {
      {1.0 / 3.0, 4, 0, "0.3333"},
      {1234567, 4, 0, "1.235E+6"},
      {1234567, 4, 2, "1.235E+06"},
      {1234567, 7, 0, "1234567"},
      {0.0001, 15, 0, "0.0001"},
      {0.00001, 15, 0, "1E-5"},
      {0.00001, 15, 3, "1E-005"},
      {-2.5, 15, 0, "-2.5"},
      {100, 2, 0, "1E+2"},
      {0.1, 99, 0, "0.1"},   // a precision past the type's is clamped
      {7.25, 0, 0, "7"},     // and one below 1 too
      {1e20, 15, 9, "1E+0020"},  // at most four exponent digits
  };
  TFormatSettings fs;
  for (const TCase& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, ffGeneral, c.Precision, c.Digits, fs), c.Text) << c.Value << " " << c.Precision;
  EXPECT_EQ(FloatToStrF(2.5, ffGeneral, 15, 0, German()), "2,5");
  EXPECT_EQ(FloatToStrF(std::nan(""), ffGeneral, 15, 0, fs), "NAN");
}

TEST(FloatToStrF, LongDoubleKeepsEighteenDigits) {
  TFormatSettings fs;
  long double third = 1.0L / 3.0L;
  EXPECT_EQ(FloatToStrF(third, ffGeneral, 18, 0, fs), "0.333333333333333333");
  EXPECT_EQ(FloatToStrF(1.0 / 3.0, ffGeneral, 18, 0, fs), "0.333333333333333");  // a double stops at 15
  EXPECT_EQ(FloatToStrF(123456789012345678.0L, ffGeneral, 18, 0, fs), "123456789012345678");
}

TEST(FloatToStrF, GeneralAtFifteenDigitsIsFloatToStr) {
  TFormatSettings fs;
  for (double v : {0.0, 1.5, -1e20, 0.1, 1.0 / 3.0, 123456789.125, 1e-7, 5e-324, 1.7e308})
    EXPECT_EQ(FloatToStrF(v, ffGeneral, 15, 0, fs), FloatToStr(v, fs)) << v;
}

TEST(Exceptions, InvalidCastHasItsText) {
  try {
    throw EInvalidCast(SInvalidCast);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInvalidCast");
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
}
