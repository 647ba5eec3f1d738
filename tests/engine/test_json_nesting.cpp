// The JSON mapper refuses documents nested more than 256 levels deep, counting
// only the brackets that are structure, never those inside strings.
#include <gtest/gtest.h>

#include "QM1DataObjects.h"

namespace JsonNestingTest {

std::string Nested(int Levels, const std::string& Inside) {
  return std::string(size_t(Levels), '[') + Inside + std::string(size_t(Levels), ']');
}

TEST(JsonNesting, OnlyStructureCountsTowardsTheLimit) {
  const std::string manyBrackets(300, '[');
  const struct {
    const char* Name;
    std::string Text;
    bool Refused;
  } cases[] = {
      {"256 levels", "[" + Nested(255, "1") + "]", false},
      {"257 levels", "[" + Nested(256, "1") + "]", true},
      {"objects count too", "[" + std::string(128, ' ') + Nested(127, R"({"a":{"b":1}})") + "]", false},
      {"objects past the limit", Nested(200, R"({"a":)" + Nested(100, "1") + "}"), true},
      {"brackets inside a string", R"([{"SiteCode":"S1","SiteName":")" + manyBrackets + R"("}])", false},
      {"after an escaped quote", R"([{"SiteCode":"S1","SiteName":"a\"[[[[\\"}])", false},
  };
  for (const auto& c : cases) {
    TStringList target;
    if (c.Refused) {
      EXPECT_THROW(JsonTextToObject(&target, c.Text), EConvertError) << c.Name;
    } else {
      // A mapping failure for the wrong shape is fine; the depth rule must not fire.
      try {
        TSiteServerList sites;
        JsonTextToObject(&sites, c.Text);
      } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()).find("nested too deeply"), std::string::npos) << c.Name;
      }
    }
  }
}

TEST(JsonNesting, ALongSiteListIsReadWhole) {
  std::string text = "[";
  for (int i = 0; i < 20000; ++i)
    text += (i ? "," : "") + std::string(R"({"SiteCode":"S)") + std::to_string(i) + R"(","Online":true})";
  TSiteServerList sites;
  JsonTextToObject(&sites, text + "]");
  ASSERT_EQ(sites.Count(), 20000);
  EXPECT_EQ(sites.Items(19999)->SiteCode, "S19999");
}

}  // namespace JsonNestingTest
