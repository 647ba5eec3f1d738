#include <gtest/gtest.h>

#include <string>

#include "controls/qcDataConsts.h"
#include "controls/qcDataUtils.h"
#include "controls/qcEditConsts.h"
#include "controls/qcLike.h"
#include "controls/qcStorage.h"

// ---------------------------------------------------------------- LIKE

TEST(qcLike, MatchTable) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a%", true},   {"abc", "%c", true},    {"abc", "%b%", true}, {"abc", "a_c", true},
      {"abc", "___", true},  {"abc", "abc", true},   {"abc", "%", true},   {"abc", "ab", false},
      {"abc", "____", false}, {"abc", "abc_", false}, {"", "", true},       {"", "%", true},
      {"", "_", false},      {"", "%a", false},      {"a", "a%%", false},  {"ab", "a%%", true},
      {"ABC", "a%", false},  {"a", "a%", true},      {"abcabd", "%abd", true}, {"abcab", "%ab%c", false},
      // one whole UTF-8 character per '_'
      {"\xC3\xA9t\xC3\xA9", "_t_", true}, {"\xC3\xA9t\xC3\xA9", "__t__", false}, {"\xE2\x82\xAC", "_", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(MatchLikePattern(c.text, c.pattern, '%', '_'), c.match) << c.text << " LIKE " << c.pattern;
  // Other wildcard characters.
  EXPECT_TRUE(MatchLikePattern("abc", "a*", '*', '?'));
  EXPECT_TRUE(MatchLikePattern("a%c", "a?c", '*', '?'));
  EXPECT_FALSE(MatchLikePattern("abc", "a%", '*', '?'));
}

TEST(qcLike, EscapeMakesWildcardsLiteral) {
  EXPECT_TRUE(qcMatchLikePatternEx("a%", "a\\%", '%', '_', '\\'));
  EXPECT_FALSE(qcMatchLikePatternEx("ab", "a\\%", '%', '_', '\\'));
  EXPECT_TRUE(qcMatchLikePatternEx("a_b", "a\\_b", '%', '_', '\\'));
  EXPECT_FALSE(qcMatchLikePatternEx("axb", "a\\_b", '%', '_', '\\'));
}

TEST(qcLike, HostilePatternsStayCheap) {
  // A backtracking matcher takes exponential time here; the memoised one does not.
  String text(3000, 'a');
  String pattern;
  for (int i = 0; i < 40; ++i) pattern += "%a";
  pattern += "%b";
  EXPECT_FALSE(MatchLikePattern(text, pattern, '%', '_'));
  EXPECT_TRUE(MatchLikePattern(text + "b", pattern, '%', '_'));
}

TEST(qcLike, Classification) {
  struct Case {
    const char* pattern;
    int shape;
    const char* result;
  } cases[] = {
      {"abc%", 1, "abc"}, {"%abc", 2, "abc"}, {"%%abc%%", 3, "abc"}, {"a%c", 0, "a%c"},
      {"%", 0, "%"},      {"%%", 0, "%"},     {"a%%%b", 0, "a%b"},  {"", 0, ""},
      {"%a", 2, "a"},     {"%%%", 0, "%"},    {"%a%", 3, "a"},
  };
  for (auto& c : cases) {
    String p = c.pattern;
    EXPECT_EQ(ClassifyLikePattern(p, '%'), c.shape) << c.pattern;
    EXPECT_EQ(p, c.result) << c.pattern;
  }
}

// ---------------------------------------------------------------- stored-property texts

TEST(qcStorage, HexText) {
  EXPECT_EQ(StrToHexText(String("\x00\xFF\x0A", 3)), "00FF0A");
  EXPECT_EQ(StrToHexText("A"), "41");
  EXPECT_EQ(StrToHexText(""), "");
  EXPECT_EQ(HexTextToStr("00ff0a"), String("\x00\xFF\x0A", 3));
  EXPECT_EQ(HexTextToStr("00FF0A"), String("\x00\xFF\x0A", 3));
  EXPECT_EQ(HexTextToStr("00F"), String("\x00", 1));
  EXPECT_THROW(HexTextToStr("0G"), EqcHexStringConvertError);
  EXPECT_THROW(HexTextToStr("  "), EqcHexStringConvertError);
  String all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(HexTextToStr(StrToHexText(all)), all);
}

TEST(qcStorage, BooleanText) {
  for (const char* t : {"true", "True", "TRUE"}) EXPECT_TRUE(TextToBoolean(t)) << t;
  EXPECT_FALSE(TextToBoolean("fAlSe"));
  for (const char* t : {"yes", "", " true", "1"}) EXPECT_THROW(TextToBoolean(t), EPropertyConvertError) << t;
}

TEST(qcStorage, SetText) {
  const std::vector<String> names = {"a", "b", "c"};
  uint8_t set = 0b101;
  String text;
  SetToText(&set, 1, names, text);
  EXPECT_EQ(text, "[a,c]");
  set = 0;
  SetToText(&set, 1, names, text);
  EXPECT_EQ(text, "[]");
  set = 0b1000;  // element 3 has no name
  EXPECT_THROW(SetToText(&set, 1, names, text), EPropertyConvertError);

  struct Case {
    const char* text;
    uint8_t set;
  } cases[] = {{"[A,c]", 0b101}, {"[a, c]", 0b001}, {"[a,x]", 0b001}, {"[]", 0}, {"[c,c,B]", 0b110}};
  for (auto& c : cases) {
    uint8_t out = 0xFF;
    TextToSet(c.text, &out, 1, names);
    EXPECT_EQ(out, c.set) << c.text;
  }
  uint8_t out;
  for (const char* bad : {"a,c", "", "[a", "a]", "["}) EXPECT_THROW(TextToSet(bad, &out, 1, names), EPropertyConvertError) << bad;

  // A 4-byte set, element 31 included.
  std::vector<String> many;
  for (int i = 0; i < 32; ++i) many.push_back("e" + std::to_string(i));
  uint32_t big = 0x80000001u;
  SetToText(&big, 4, many, text);
  EXPECT_EQ(text, "[e0,e31]");
  uint32_t back = 0;
  TextToSet(text, &back, 4, many);
  EXPECT_EQ(back, big);
}

// ---------------------------------------------------------------- data utilities

class qcDataUtilsTest : public ::testing::Test {
protected:
  void SetUp() override { FSaved = FormatSettings(); }
  void TearDown() override { FormatSettings() = FSaved; }
  TFormatSettings FSaved;
};

TEST_F(qcDataUtilsTest, CurrencyDisplayFormat) {
  struct Case {
    const char* symbol;
    int decimals, format;
    const char* result;
  } cases[] = {
      {"$", 2, 0, "$,0.00"}, {"kr.", 2, 3, ",0.00 kr'.'"}, {"$", 0, 1, ",0.$"},
      {"EUR", 2, 2, "EUR ,0.00"}, {"", 2, 0, ",0.00"}, {"a,b", 1, 1, ",0.0a','b"},
  };
  for (auto& c : cases) {
    FormatSettings().CurrencyString = c.symbol;
    FormatSettings().CurrencyDecimals = uint8_t(c.decimals);
    FormatSettings().CurrencyFormat = uint8_t(c.format);
    EXPECT_EQ(qcGetDefaultCurrencyDisplayFormat(), c.result) << c.symbol << " " << c.format;
  }
}

TEST_F(qcDataUtilsTest, MatchText) {
  EXPECT_TRUE(qcDataMatchText("Anna", "an", true));
  EXPECT_FALSE(qcDataMatchText("Anna", "an", false));
  EXPECT_TRUE(qcDataMatchText("", "", false));
  EXPECT_FALSE(qcDataMatchText("x", "", true));
  EXPECT_FALSE(qcDataMatchText("an", "Anna", true));
  EXPECT_TRUE(qcDataMatchText("\xC3\xA9t\xC3\xA9", "\xC3\x89T", true));  // locale rules, not only ASCII
}

TEST_F(qcDataUtilsTest, WeekStartAndDateParts) {
  // Wednesday 17 January 2024, Monday 15 January, Sunday 14 January.
  TDateTime wed = EncodeDate(2024, 1, 17) + 0.25;
  FormatSettings().FirstDayOfWeek = 0;  // Monday
  EXPECT_EQ(qcGetFirstDayOfWeek(), 1);
  EXPECT_EQ(qcGetStartOfWeek(wed), EncodeDate(2024, 1, 15));
  EXPECT_EQ(qcGetStartOfWeek(EncodeDate(2024, 1, 15)), EncodeDate(2024, 1, 15));
  EXPECT_EQ(qcGetStartOfWeek(EncodeDate(2024, 1, 21)), EncodeDate(2024, 1, 15));  // a Sunday
  FormatSettings().FirstDayOfWeek = 6;  // Sunday
  EXPECT_EQ(qcGetFirstDayOfWeek(), 0);
  EXPECT_EQ(qcGetStartOfWeek(wed), EncodeDate(2024, 1, 14));
  FormatSettings().FirstDayOfWeek = 5;  // Saturday
  EXPECT_EQ(qcGetStartOfWeek(wed), EncodeDate(2024, 1, 13));
  EXPECT_EQ(qcDataUtils::qcDateOf(45000.75), 45000);
  EXPECT_EQ(qcDataUtils::qcTimeOf(45000.75), 0.75);
  EXPECT_EQ(qcDataUtils::qcDateOf(-1.5), -1);  // toward zero
}

TEST(qcDataBinding, BaseBehaviourFiresTheOwnersEvents) {
  TObject owner, data;
  TqcCustomDataBinding binding(&owner, &data);
  EXPECT_EQ(binding.Owner(), &owner);
  EXPECT_EQ(binding.DataComponent(), &data);
  EXPECT_TRUE(binding.GetStoredValue().IsNull());
  binding.NotifyDataChanged();  // nothing wired: nothing happens
  String calls;
  binding.OnDataChange = [&] { calls += "d"; };
  binding.OnChange = [&] { calls += "c"; };
  binding.OnUpdateData = [&] { calls += "u"; };
  binding.NotifyDataChanged();
  binding.NotifyChanged();
  binding.NotifyUpdateData();
  binding.SetStoredValue(true, Variant(String("x")));
  EXPECT_EQ(calls, "dcu");
  auto made = qcDataBindingClass<TqcCustomDataBinding>()(&owner, nullptr);
  EXPECT_EQ(made->Owner(), &owner);
  EXPECT_EQ(made->ClassName(), "TqcCustomDataBinding");
}

// ---------------------------------------------------------------- message texts

TEST(qcMessageTexts, ReadWhenUsedAndReplaceable) {
  EXPECT_EQ(LoadResString(sqcStreamReadError), "Stream read error");
  EXPECT_EQ(LoadResString(sqcDataControllerNotInGridMode), "DataController not in GridMode");
  EXPECT_EQ(LoadResString(sqcRegExprIncorrectSpace), "The space character is not allowed after '\\'");
  EXPECT_EQ(LoadResString(sqcEditImageComboBoxDescription),
            "ImageComboBox|Represents an editor displaying the list of images and text strings within the dropdown "
            "window");
  SetResStringTranslation("sqcEditTrue", "Wahr");
  EXPECT_EQ(LoadResString(sqcEditTrue), "Wahr");
  ClearResStringTranslations();
  EXPECT_EQ(LoadResString(sqcEditTrue), "True");
}
