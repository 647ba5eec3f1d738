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

TEST(FormatFloat, MoneyAndPlacesInThreeLocales) {
  struct TCase {
    const char* Format;
    double Value;
    const char* Plain;     // "." and ","
    const char* German;    // "," and "."
    const char* Unsplit;   // "." and no thousand separator
  };
  const TCase cases[] = {
      {"#,##0.00", -1234567.891, "-1,234,567.89", "-1.234.567,89", "-1234567.89"},
      {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00", "100.000.000.000.000.000.000,00",
       "100000000000000000000.00"},
      {"#,##0.00", -0.004, "0.00", "0,00", "0.00"},
      {"#,##0.00", 0.005, "0.01", "0,01", "0.01"},
      {"#,##0.00", 999.995, "1,000.00", "1.000,00", "1000.00"},  // the carry makes a new group
      {"#,##0.00", 1e-10, "0.00", "0,00", "0.00"},
      {"0.00E+00", -12345, "-1.23E+04", "-1,23E+04", "-1.23E+04"},
      {"0.###E-0", 0.000123456, "1.235E-4", "1,235E-4", "1.235E-4"},
      {"#,##0.00;(#,##0.00);'-'", -1234.5, "(1,234.50)", "(1.234,50)", "(1234.50)"},
      {"#,##0.00;(#,##0.00);'-'", 0, "-", "-", "-"},
      {"0000.0", 3.14, "0003.1", "0003,1", "0003.1"},
      {",0", 1234567890123.0, "1,234,567,890,123", "1.234.567.890.123", "1234567890123"},
      {"#,##0.##", 1000.1, "1,000.1", "1.000,1", "1000.1"},
      {"0.0000000000000000000000000", 1.0 / 3.0, "0.3333333333333333148296163", "0,3333333333333333148296163",
       "0.3333333333333333148296163"},
  };
  TFormatSettings plain, unsplit;
  unsplit.ThousandSeparator = 0;
  const TFormatSettings german = German();
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatFloat(c.Format, c.Value, plain), c.Plain) << c.Format << " " << c.Value;
    EXPECT_EQ(FormatFloat(c.Format, c.Value, german), c.German) << c.Format << " " << c.Value;
    EXPECT_EQ(FormatFloat(c.Format, c.Value, unsplit), c.Unsplit) << c.Format << " " << c.Value;
  }
  // Every digit of a huge value, grouped.
  String huge = FormatFloat("#,##0.00", -1e300, plain);
  EXPECT_EQ(huge.size(), 1u + 301 + 100 + 3);
  EXPECT_EQ(huge.substr(0, 30), "-1,000,000,000,000,000,052,504");
}

TEST(FormatFloat, FormatsTakenInTurnKeepTheirOwnSections) {
  // Columns of one list show their values with different formats, one
  // after the other.
  TFormatSettings fs;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.5, fs), "-1,234.50");
    EXPECT_EQ(FormatFloat("0.0;(0.0);'nil'", -1234.5, fs), "(1234.5)");
    EXPECT_EQ(FormatFloat("0.0;(0.0);'nil'", 0, fs), "nil");
    EXPECT_EQ(FormatFloat("#,##0.00", 0, fs), "0.00");
    EXPECT_EQ(FormatFloat("0.00E+00", 1234.5, fs), "1.23E+03");
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.5, German()), "-1.234,50");
  }
}

TEST(FloatToStr, FifteenDigitsNegativeTinyAndHuge) {
  struct TCase {
    double Value;
    const char* Plain;
    const char* German;
  };
  const TCase cases[] = {
      {0.0, "0", "0"},
      {-0.0, "-0", "-0"},
      {1.5, "1.5", "1,5"},
      {-1234.5678, "-1234.5678", "-1234,5678"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1e15, "1E+15", "1E+15"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {1e14, "100000000000000", "100000000000000"},
      {1e-4, "0.0001", "0,0001"},
      {1e-5, "1E-5", "1E-5"},
      {1.7976931348623157e308, "1.79769313486232E+308", "1,79769313486232E+308"},
      {5e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
      {-2.5e-300, "-2.5E-300", "-2,5E-300"},
      {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
      {999999999999999.9, "1E+15", "1E+15"},  // rounding carries into the exponent
      {-1e100, "-1E+100", "-1E+100"},
  };
  TFormatSettings plain;
  const TFormatSettings german = German();
  for (const TCase& c : cases) {
    EXPECT_EQ(FloatToStr(c.Value, plain), c.Plain) << c.Plain;
    EXPECT_EQ(FloatToStr(c.Value, german), c.German) << c.Plain;
  }
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), plain), "NAN");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity(), plain), "-INF");
}
