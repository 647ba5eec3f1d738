#include <gtest/gtest.h>

#include "qcStandardMask.h"

namespace {
struct SeparatorScope {
  TFormatSettings saved = FormatSettings();
  SeparatorScope(char date, char time) {
    FormatSettings().DateSeparator = date;
    FormatSettings().TimeSeparator = time;
  }
  ~SeparatorScope() { FormatSettings() = saved; }
};

String Fit(const String& mask, String text, bool useConverted = true) {
  TqcStandardMask m;
  m.SetMask(mask);
  m.Format(text, useConverted);
  return text;
}
}  // namespace

TEST(StandardMask, ParsesPositionsLiteralsAndTail) {
  SeparatorScope sep('.', 'h');
  struct Case { const char* mask; int count; const char* emptyDisplay; const char* emptyEdit; bool save; } cases[] = {
      {"00/00", 5, "__.__", "  .  ", true},
      {"!99/99/9999;1; ", 10, "  .  .    ", "  .  .    ", true},
      {"(999)000-0000;0;_", 13, "(___)___-____", "          ", true /* checked below */},
      {"99:99;0", 5, "__h__", "    ", false},
      {"a;b", 3, "_;b", " ;b", true},
      {"99;1;", 5, "__;1;", "  ;1;", true},  // two characters behind ";": literals
      {"\\0\\9#", 3, "09_", "09 ", true},
      {"0\\", 1, "_", " ", true},  // a "\" at the end is dropped
      {">L<>l", 2, "__", "  ", true},
      {"", 0, "", "", true},
  };
  for (auto& c : cases) {
    TqcStandardMask m;
    m.SetMask(c.mask);
    EXPECT_EQ(m.Count(), c.count) << c.mask;
    EXPECT_EQ(m.GetEmptyDisplayText(), c.emptyDisplay) << c.mask;
    if (String(c.mask) != "(999)000-0000;0;_") {
      EXPECT_EQ(m.SaveLiterals, c.save) << c.mask;
      EXPECT_EQ(m.GetEmptyEditValue(), c.emptyEdit) << c.mask;
    }
    EXPECT_EQ(m.Mask(), c.mask);
  }
  TqcStandardMask m;
  m.SetMask("!99/99/9999;1; ");
  EXPECT_EQ(m.Blank, U' ');
  m.SetMask("99");  // a new mask starts from the defaults
  EXPECT_EQ(m.Blank, U'_');
  EXPECT_TRUE(m.SaveLiterals);
}

TEST(StandardMask, StoredValueWithAndWithoutLiterals) {
  TqcStandardMask m;
  m.SetMask("(999)000-0000;0;_");
  EXPECT_FALSE(m.SaveLiterals);
  EXPECT_EQ(m.GetEditValue("(123)456-7890"), "1234567890");
  EXPECT_EQ(m.GetEditValue("(1__)456-7890"), "1  4567890");
  EXPECT_EQ(m.GetEmptyEditValue(), String(10, ' '));
  m.SetMask("(999)000-0000;1;_");
  EXPECT_EQ(m.GetEditValue("(1__)456-7890"), "(1  )456-7890");
  EXPECT_EQ(m.GetEditValue("(1__)456-7890 and more"), "(1  )456-7890");
}

TEST(StandardMask, FittingTextIntoPositions) {
  SeparatorScope sep('.', ':');
  struct Case { const char* mask; const char* text; const char* fitted; } cases[] = {
      {"00/00", "1234", "12.34"},
      {"00/00", "1 34", "1_.34"},
      {"00/00", "12.34", "12.34"},
      {"00/00", "12345", "12.34"},  // no position left for "5"
      {"00/00", "a1", "1_.__"},     // "a" finds no position
      {">LL", "ab", "AB"},
      {">L<L", "ab", "Ab"},
      {">L<>L", "ab", "Ab"},
      {"<LL", "AB", "ab"},
      {"#99", "-12", "-12"},
      {"CC", "äb", "äb"},  // one position per character, also beyond ASCII
      {"!99/99/9999;1; ", "1 .2 .2024", "1 .2 .2024"},
      {"!99/99/9999;1; ", "1/2/2024", "12.20.24  "},  // "/" is no date separator here
  };
  for (auto& c : cases) EXPECT_EQ(Fit(c.mask, c.text), c.fitted) << c.mask << " / " << c.text;
  EXPECT_EQ(Fit(">LL", "ab", false), "ab");  // the characters as they came
}

TEST(StandardMask, FullValidation) {
  SeparatorScope sep('/', ':');
  struct Case { const char* mask; const char* text; bool valid; const char* converted; } cases[] = {
      {"99/99", "12/_4", true, "12/_4"},
      {"00/00", "12/_4", false, "12/_4"},
      {"00/00", "12/34", true, "12/34"},
      {"00/00", "12-34", false, "12-34"},
      {"00/00", "12/345", false, "12/345"},
      {">LL", "ab", true, "AB"},
      {"Ll", "a ", true, "a "},
      {"LL", "a ", false, "a "},
      {"#", "+", true, "+"},
      {"aA", "_1", true, "_1"},
      {"C", "é", true, "é"},
      {"c", " ", true, " "},
  };
  for (auto& c : cases) {
    TqcStandardMask m;
    m.SetMask(c.mask);
    String t = c.text;
    EXPECT_EQ(m.IsFullValid(t), c.valid) << c.mask << " / " << c.text;
    EXPECT_EQ(t, c.converted) << c.mask << " / " << c.text;
  }
}
