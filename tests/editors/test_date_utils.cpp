#include <gtest/gtest.h>

#include "DateParse.h"
#include "ResStrings.h"
#include "locales.h"
#include "qcDateUtils.h"
#include "qcFormats.h"
#include "qcRegExpr.h"

namespace {

// A Wednesday, at noon.
const TDateTime Wednesday = EncodeDateTime(2024, 1, 17, 12, 30, 0, 0);

class DateUtils : public ::testing::Test {
protected:
  TFormatSettings saved = FormatSettings();
  void SetUp() override { qcSetDateWordClock([] { return Wednesday; }); }
  void TearDown() override {
    qcSetDateWordClock(nullptr);
    ClearResStringTranslations();
    FormatSettings() = saved;
    qcFormatController()->UseFormatSettingsConversion = false;
    qcFormatController()->GetFormats();
  }
  void UseLocale(const char* name) {
    FormatSettings() = TestLocale(name);
    qcFormatController()->GetFormats();
  }
};

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

}  // namespace

TEST_F(DateUtils, MonthArithmetic) {
  struct Case { int y, m, delta, ey, em; } cases[] = {
      {2021, 1, -1, 2020, 12}, {2021, 1, 25, 2023, 2}, {2021, 12, 1, 2022, 1}, {2021, 3, -14, 2020, 1},
      {2021, 1, -12, 2020, 1}, {2021, 1, -13, 2019, 12}, {2021, 6, 0, 2021, 6}, {2021, 7, 18, 2023, 1},
  };
  for (auto& c : cases) {
    Word y = Word(c.y), m = Word(c.m);
    qcChangeMonth(y, m, c.delta);
    EXPECT_EQ(y * 100 + m, c.ey * 100 + c.em) << c.y << "-" << c.m << " by " << c.delta;
  }
  Word y = 2020, m = 12;
  qcIncMonth(y, m);
  EXPECT_EQ(y * 100 + m, 202101);
  qcDecMonth(y, m);
  EXPECT_EQ(y * 100 + m, 202012);
  m = 5;
  qcDecMonth(y, m);
  EXPECT_EQ(y * 100 + m, 202004);
}

TEST_F(DateUtils, CalendarHelpers) {
  EXPECT_TRUE(qcIsLeapYear(2000));
  EXPECT_FALSE(qcIsLeapYear(1900));
  EXPECT_TRUE(qcIsLeapYear(2024));
  EXPECT_FALSE(qcIsLeapYear(2023));
  EXPECT_EQ(qcDaysPerMonth(2024, 2), 29);
  EXPECT_EQ(qcDaysPerMonth(2023, 2), 28);
  EXPECT_EQ(qcDaysPerMonth(2023, 4), 30);
  EXPECT_EQ(qcCheckDay(2023, 2, 31), 28);
  EXPECT_EQ(qcCheckDay(2024, 2, 31), 29);
  EXPECT_EQ(qcCheckDay(2023, 2, 0), 1);
  EXPECT_EQ(qcCheckDay(2023, 3, 15), 15);
  TDateTime dt = EncodeDateTime(2024, 3, 9, 10, 20, 30, 400);
  EXPECT_EQ(qcGetDateElement(dt, qcdeYear), 2024);
  EXPECT_EQ(qcGetDateElement(dt, qcdeMonth), 3);
  EXPECT_EQ(qcGetDateElement(dt, qcdeDay), 9);
  EXPECT_EQ(qcGetDateElement(dt, 7), 9);
  EXPECT_NEAR(qcTimeOf(dt), EncodeTime(10, 20, 30, 400), 1e-9);
  EXPECT_EQ(qcTruncWithTolerance(2.999999999999), 3);
  EXPECT_EQ(qcTruncWithTolerance(-2.999999999999), -3);
  EXPECT_EQ(qcTruncWithTolerance(2.5), 2);
  EXPECT_EQ(qcTruncWithTolerance(-2.5), -2);
}

TEST_F(DateUtils, DateWords) {
  const TDateTime today = D(2024, 1, 17);
  struct Case { const char* text; TDateTime expected; } cases[] = {
      {"today", today},
      {"  Today  ", today},
      {"yesterday", today - 1},
      {"tomorrow", today + 1},
      {"TOMORROW+2", today + 3},
      {"tomorrow + 2", today + 3},
      {"tomorrow+x", today + 1},
      {"tomorrow+", today + 1},
      {"today-10", today - 10},
      {"Wednesday", today},  // today included
      {"thursday", D(2024, 1, 18)},
      {"Tuesday", D(2024, 1, 23)},
      {"Sunday", D(2024, 1, 21)},
      {"first", D(2024, 1, 14)},  // the Sunday three days before
      {"fourth", today},
      {"seventh", D(2024, 1, 20)},
      {"bom", D(2024, 1, 1)},
      {"eom", D(2024, 1, 31)},
      {"bom-1", D(2023, 12, 31)},
  };
  for (auto& c : cases) {
    TDateTime d = 0;
    EXPECT_TRUE(qcTextToDateWord(c.text, d)) << c.text;
    EXPECT_EQ(d, c.expected) << c.text;
  }
  TDateTime d = 0;
  EXPECT_TRUE(qcTextToDateWord("now", d));
  EXPECT_EQ(d, Wednesday);
  EXPECT_FALSE(qcTextToDateWord("someday", d));
  EXPECT_EQ(d, qcNullDate);
  EXPECT_FALSE(qcTextToDateWord("", d));
  // An offset that leaves the years 1 to 9999 is no date.
  EXPECT_FALSE(qcTextToDateWord("today+9999999", d));
  EXPECT_EQ(d, qcNullDate);
  EXPECT_FALSE(qcTextToDateWord("today-99999999999999", d));
  EXPECT_FALSE(qcTextToDateWord("today+999999999999999999999999", d));
  const int toLastDay = int(D(9999, 12, 31) - D(2024, 1, 17));
  ASSERT_TRUE(qcTextToDateWord("today+" + IntToStr(toLastDay), d));
  EXPECT_EQ(d, D(9999, 12, 31));
  EXPECT_FALSE(qcTextToDateWord("today+" + IntToStr(toLastDay + 1), d));
  const int toFirstDay = int(D(2024, 1, 17) - D(1, 1, 1));
  ASSERT_TRUE(qcTextToDateWord("today-" + IntToStr(toFirstDay), d));
  EXPECT_EQ(d, D(1, 1, 1));
  EXPECT_FALSE(qcTextToDateWord("today-" + IntToStr(toFirstDay + 1), d));
}

TEST_F(DateUtils, DateWordsOnOtherDays) {
  qcSetDateWordClock([] { return D(2024, 1, 14); });  // a Sunday
  TDateTime d;
  ASSERT_TRUE(qcTextToDateWord("Sunday", d));
  EXPECT_EQ(d, D(2024, 1, 14));
  ASSERT_TRUE(qcTextToDateWord("first", d));
  EXPECT_EQ(d, D(2024, 1, 14));
  qcSetDateWordClock([] { return D(2024, 2, 10); });  // February of a leap year
  ASSERT_TRUE(qcTextToDateWord("eom", d));
  EXPECT_EQ(d, D(2024, 2, 29));
  qcSetDateWordClock([] { return D(2023, 2, 10); });
  ASSERT_TRUE(qcTextToDateWord("eom", d));
  EXPECT_EQ(d, D(2023, 2, 28));
  qcSetDateWordClock([] { return D(2023, 12, 31); });
  ASSERT_TRUE(qcTextToDateWord("tomorrow", d));
  EXPECT_EQ(d, D(2024, 1, 1));
}

TEST_F(DateUtils, LongestWordWinsAndTranslationsApply) {
  // A translated "today" that is a prefix of "tomorrow".
  SetResStringTranslation("sqcEditWordToday", "to");
  TDateTime d;
  ASSERT_TRUE(qcTextToDateWord("tomorrow", d));
  EXPECT_EQ(d, D(2024, 1, 18));
  ASSERT_TRUE(qcTextToDateWord("to+1", d));
  EXPECT_EQ(d, D(2024, 1, 18));
  SetResStringTranslation("sqcEditWordToday", "heute");
  ASSERT_TRUE(qcTextToDateWord("HEUTE", d));
  EXPECT_EQ(d, D(2024, 1, 17));
  SetResStringTranslation("sqcEditWordYesterday", "gestern");
  EXPECT_EQ(qcDateWord(1), "gestern");
}

TEST_F(DateUtils, TextToDateInBothModes) {
  struct Case { const char* locale; bool formatSettings; const char* text; bool ok; TDateTime expected; } cases[] = {
      {"de-DE", false, "15.01.2024", true, D(2024, 1, 15)},
      {"de-DE", false, "15 01 2024", true, D(2024, 1, 15)},
      {"de-DE", false, "15.01.2024 10:30", true, EncodeDateTime(2024, 1, 15, 10, 30, 0, 0)},
      {"de-DE", false, "31.02.2024", false, qcNullDate},
      {"de-DE", false, "morgen", false, qcNullDate},
      {"de-DE", false, "tomorrow", true, D(2024, 1, 18)},
      {"de-DE", true, "15.01.2024", true, D(2024, 1, 15)},
      {"de-DE", true, "15 01 2024", false, qcNullDate},
      {"en-US", false, "1/15/2024", true, D(2024, 1, 15)},
      {"en-US", false, "2024-01-15", true, D(2024, 1, 15)},
      {"en-US", false, "Jan 15, 2024", true, D(2024, 1, 15)},
      {"en-US", true, "1/15/2024", true, D(2024, 1, 15)},
      {"en-US", true, "1/15/2024 2:05 PM", true, EncodeDateTime(2024, 1, 15, 14, 5, 0, 0)},
      {"en-US", true, "15/1/2024", false, qcNullDate},
      {"en-US", true, "today-1", true, D(2024, 1, 16)},
      {"en-US", true, "", false, qcNullDate},
      {"en-US", false, "   ", false, qcNullDate},
      {"en-US", false, "x", false, qcNullDate},
      {"en-US", false, "today+99999999", false, qcNullDate},
  };
  for (auto& c : cases) {
    UseLocale(c.locale);
    qcFormatController()->UseFormatSettingsConversion = c.formatSettings;
    TDateTime d = 1;
    EXPECT_EQ(qcTextToDateEx(c.text, d), c.ok) << c.locale << " " << c.formatSettings << " '" << c.text << "'";
    EXPECT_NEAR(d, c.expected, 1e-9) << c.locale << " " << c.formatSettings << " '" << c.text << "'";
  }
}

TEST_F(DateUtils, StrToDateTimeNeverRaises) {
  UseLocale("de-DE");
  TDateTime d = 1;
  EXPECT_TRUE(qcStrToDateTime("15.01.2024", false, d));
  EXPECT_EQ(d, D(2024, 1, 15));
  EXPECT_TRUE(qcStrToDateTime("15 Januar 2024", true, d));
  EXPECT_EQ(d, D(2024, 1, 15));
  EXPECT_FALSE(qcStrToDateTime("15 Januar 2024", false, d));
  EXPECT_EQ(d, qcNullDate);
  EXPECT_FALSE(qcStrToDateTime("kein Datum", true, d));
  EXPECT_EQ(d, qcNullDate);
}

TEST_F(DateUtils, DateToText) {
  UseLocale("en-US");
  EXPECT_EQ(qcDateTimeToTextEx(qcNullDate), "");
  EXPECT_EQ(qcDateToText(true, qcNullDate), "");
  EXPECT_EQ(qcDateTimeToTextEx(D(2024, 1, 5)), "1/5/2024");
  EXPECT_EQ(qcDateTimeToTextEx(EncodeDateTime(2024, 1, 5, 14, 5, 9, 0)), "1/5/2024 2:05:09 PM");
  EXPECT_EQ(qcDateToText(true, D(2024, 1, 5)), "01/05/2024");  // fits "!99/99/9999;1; "
  EXPECT_EQ(qcDateToText(false, D(2024, 1, 5)), "1/5/2024");
  qcFormatController()->UseFormatSettingsConversion = true;
  EXPECT_EQ(qcDateTimeToTextEx(EncodeDateTime(2024, 1, 5, 14, 5, 9, 0)), "1/5/2024 2:05:09 PM");
  UseLocale("de-DE");
  EXPECT_EQ(qcDateToText(true, D(2024, 1, 5)), "05.01.2024");
  EXPECT_EQ(qcDateTimeToTextEx(EncodeDateTime(2024, 1, 5, 14, 5, 9, 0)), "05.01.2024 14:05:09");
  // What is written reads back.
  TDateTime d;
  qcFormatController()->UseFormatSettingsConversion = false;
  ASSERT_TRUE(qcTextToDateEx(qcDateTimeToTextEx(EncodeDateTime(2024, 1, 5, 14, 5, 9, 0)), d));
  EXPECT_NEAR(d, EncodeDateTime(2024, 1, 5, 14, 5, 9, 0), 1e-9);
}

TEST_F(DateUtils, RegExprDateMask) {
  UseLocale("en-US");
  EXPECT_EQ(qcGetDateRegExprMask("dd/mm/yyyy", false),
            "([012]?[1-9]|[123]0|31)'/'((0?[1-9]|1[012])|('Jan'|'Feb'|'Mar'|'Apr'|'May'|'Jun'|'Jul'|'Aug'|'Sep'|"
            "'Oct'|'Nov'|'Dec'))'/'\\d\\d\\d\\d");
  EXPECT_EQ(qcGetDateRegExprMask("M/d/yy", false),
            "((0?[1-9]|1[012])|('Jan'|'Feb'|'Mar'|'Apr'|'May'|'Jun'|'Jul'|'Aug'|'Sep'|'Oct'|'Nov'|'Dec'))'/'"
            "([012]?[1-9]|[123]0|31)'/'\\d\\d");
  EXPECT_EQ(qcGetDateRegExprMask("gg yyyy/M/d", true), "");
  EXPECT_EQ(qcGetDateRegExprMask("e/M/d", false).substr(0, 10), "([1-9]?\\d)");
  String withWords = qcGetDateRegExprMask("MM/dd/yyyy", true);
  EXPECT_NE(withWords.find(")|(('today'|'yesterday'|'tomorrow'|'Sunday'"), String::npos);

  struct Case { const char* text; bool accepted; } cases[] = {
      {"01/15/2024", true}, {"1/5/2024", true}, {"Jan/31/2024", true}, {"13/01/2024", false},
      {"01/32/2024", false}, {"01/30/2024", true}, {"today", true}, {"tomorrow+365", true},
      {"eom-1", true}, {"now+12345", false}, {"someday", false},
  };
  for (auto& c : cases) {
    TqcRegExpr re;
    TStringStream s(withWords);
    re.Compile(&s);
    bool ok = true;
    size_t pos = 0;
    while (pos < strlen(c.text) && ok) {
      char32_t ch = Utf8Next(c.text, pos);
      ok = re.Next(ch);
    }
    EXPECT_EQ(ok && re.IsFinal(), c.accepted) << c.text;
  }
}

TEST_F(DateUtils, MaskQuotesNamesThatHoldMaskCharacters) {
  TFormatSettings fs = TestLocale("en-US");
  const char* names[12] = {"a.b", "c d", "(e)", "it's", "[x]", "y|z", "p*", "q+", "r?", "s{1}", "t\\u", "v/w"};
  for (int i = 0; i < 12; ++i) fs.LongMonthNames[i] = names[i];
  fs.DateSeparator = '\'';
  fs.ShortDateFormat = "d'MMMM'yyyy";
  FormatSettings() = fs;
  String mask = qcGetDateRegExprMask("dd/mmmm/yyyy", false);
  TqcRegExpr re;
  TStringStream s(mask);
  ASSERT_NO_THROW(re.Compile(&s)) << mask;
  for (const char* name : names) {
    String text = String("15'") + name + "'2024";
    re.Reset();
    String accepted;
    re.NextString(text, accepted);
    EXPECT_EQ(accepted, text) << name;
    EXPECT_TRUE(re.IsFinal()) << name;
  }
  re.Reset();
  String accepted;
  re.NextString("15'a b'", accepted);
  EXPECT_EQ(accepted, "15'a");  // "a.b" only, the dot is no wildcard
}

TEST(DateParse, LenientReader) {
  TFormatSettings saved = FormatSettings();
  struct Case { const char* locale; const char* text; bool ok; TDateTime expected; } cases[] = {
      {"en-US", "1/15/2024", true, D(2024, 1, 15)},
      {"en-US", " 1-15-2024 ", true, D(2024, 1, 15)},
      {"en-US", "1 15 2024", true, D(2024, 1, 15)},
      {"en-US", "2024-01-15", true, D(2024, 1, 15)},
      {"en-US", "2024-01-15T08:09:10", true, EncodeDateTime(2024, 1, 15, 8, 9, 10, 0)},
      {"en-US", "2024-01-15 08:09:10.250", true, EncodeDateTime(2024, 1, 15, 8, 9, 10, 250)},
      {"en-US", "January 15, 2024", true, D(2024, 1, 15)},
      {"en-US", "15 jan 2024", true, D(2024, 1, 15)},
      {"en-US", "1/15/24", true, D(2024, 1, 15)},
      {"en-US", "1/15/2024 9 PM", true, EncodeDateTime(2024, 1, 15, 21, 0, 0, 0)},
      {"en-US", "1/15/2024 12:00 AM", true, D(2024, 1, 15)},
      {"en-US", "14:30", true, EncodeTime(14, 30, 0, 0)},
      {"en-US", "2/30/2024", false, 0},
      {"en-US", "1/15/2024 25:00", false, 0},
      {"en-US", "1/15/2024x", false, 0},
      {"en-US", "1/15/2024/7", false, 0},
      {"en-US", "15", false, 0},
      {"en-US", "", false, 0},
      {"en-US", "13:00 PM", false, 0},
      {"de-DE", "15.01.2024", true, D(2024, 1, 15)},
      {"de-DE", "15 01 2024", true, D(2024, 1, 15)},
      {"de-DE", "15. März 2024", true, D(2024, 3, 15)},
      {"ja-JP", "2024/01/15", true, D(2024, 1, 15)},
      {"nl-NL", "5-1-2024", true, D(2024, 1, 5)},
  };
  for (auto& c : cases) {
    FormatSettings() = TestLocale(c.locale);
    TDateTime d = -1;
    EXPECT_EQ(TryVarDateFromStr(c.text, d), c.ok) << c.locale << " '" << c.text << "'";
    if (c.ok) {
      EXPECT_NEAR(d, c.expected, 1e-9) << c.locale << " '" << c.text << "'";
    }
  }
  FormatSettings() = saved;
}

TEST(DateParse, FormatSettingsReader) {
  TFormatSettings fs = TestLocale("de-DE");
  TDateTime d;
  EXPECT_TRUE(TryStrToDateTime("15.01.2024 10:30:05", d, fs));
  EXPECT_NEAR(d, EncodeDateTime(2024, 1, 15, 10, 30, 5, 0), 1e-9);
  EXPECT_TRUE(TryStrToDateTime("10:30", d, fs));
  EXPECT_NEAR(d, EncodeTime(10, 30, 0, 0), 1e-9);
  EXPECT_FALSE(TryStrToDateTime("15/01/2024", d, fs));
  EXPECT_FALSE(TryStrToDateTime("15.01.2024 10", d, fs));
  EXPECT_TRUE(TryStrToDate("1.2.2024", d, fs));
  EXPECT_EQ(d, D(2024, 2, 1));
  EXPECT_FALSE(TryStrToDate("1.2.2024 10:00", d, fs));
  EXPECT_TRUE(TryStrToTime("23:59:59", d, fs));
  // Two-digit years within the century window, two fields in the current year.
  int year = LocalSystemTime().Year;
  EXPECT_TRUE(TryStrToDate("1.2." + IntToStr((year + 1) % 100), d, fs));
  EXPECT_EQ(d, D(year + 1, 2, 1));
  EXPECT_TRUE(TryStrToDate("1.2", d, fs));
  EXPECT_EQ(d, D(year, 2, 1));
  TFormatSettings saved = FormatSettings();
  FormatSettings() = fs;
  EXPECT_THROW(StrToDate("x"), EConvertError);
  EXPECT_EQ(StrToDateTime("01.02.2024"), D(2024, 2, 1));
  FormatSettings() = saved;
}
