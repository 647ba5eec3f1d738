#include <gtest/gtest.h>

#include "QM1CmdLineParams.h"

TEST(CmdLineParams, ParseMergesOptionsByName) {
  struct Case {
    std::vector<std::string> texts;
    std::string result;
  } cases[] = {
      {{"--verb 3", "--VERB 4"}, "--verb 4"},  // first place and first spelling, last value
      {{"proto udp"}, "--proto udp"},          // leading dashes may be left out
      {{"--proto udp --comp-lzo --verb 3 --client"}, "--proto udp --comp-lzo --verb 3 --client"},
      {{"--remote 127.0.0.1   5000  "}, "--remote 127.0.0.1   5000"},  // the value is trimmed, not squeezed
      {{"--route 10.0.0.0 x--mute 5"}, "--route 10.0.0.0 x --mute 5"},  // "--" inside a value starts an option
      {{"--verb 3\r\n--mute 10\r\nverb 5"}, "--verb 5 --mute 10"},
      {{"", "   ", "--", "-- --"}, ""},
      {{"--cert \"/home/ann/.local/share/Quillmere/Remote Client/client.crt\""},
       "--cert \"/home/ann/.local/share/Quillmere/Remote Client/client.crt\""},
      {{"--a 1 --b 2", "--B 3 --c"}, "--a 1 --b 3 --c"},
      {{"--verb 3", "--verb"}, "--verb"},  // a later option without value empties it
  };
  for (const auto& c : cases) {
    TQM1CmdLineParams params;
    for (const auto& t : c.texts) params.Parse(t);
    EXPECT_EQ(params.ToString(), c.result) << c.texts[0];
  }
}

TEST(CmdLineParams, OptionsKeepNamesAndValues) {
  TQM1CmdLineParams params;
  params.Parse("--proto udp --comp-lzo --Verb 3");
  params.Parse("verb 4");
  ASSERT_EQ(params.Options.size(), 3u);
  EXPECT_EQ(params.Options[2].Name, "Verb");
  EXPECT_EQ(params.Options[2].Value, "4");
  EXPECT_EQ(params.Options[1].Value, "");
  EXPECT_EQ(params.IndexOf("COMP-LZO"), 1);
  EXPECT_EQ(params.IndexOf("dev"), -1);
}
