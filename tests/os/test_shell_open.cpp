#include <gtest/gtest.h>

#include <cstdlib>

#include "../common/ScopedEnvDir.h"
#include "Process.h"
#include "tests/support/RecordingOpener.h"

TEST(ShellOpen, TheTextIsTheOpenersOneArgumentWhateverItHolds) {
  qmtest::TRecordingOpener opener;
  const TScopedTempDir runDir;
  const String pwned = runDir / "pwned";
  const std::vector<String> texts = {
      "https://example.org/a?b=1&c=2#d",
      "it's \"quoted\"",
      "$(touch " + pwned + ")",
      "`id`; rm -rf ~",
      "-n",
      "--help",
      "line1\nline2\r\nline3",
      " two  words ",
      "",
      "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(ShellOpen(texts[i]));
    bool found = false;
    std::vector<std::string> args = opener.Arguments(int(i), &found);
    ASSERT_TRUE(found) << texts[i];
    EXPECT_EQ(opener.ArgumentCount(int(i)), 1) << texts[i];
    EXPECT_EQ(args, std::vector<std::string>{texts[i]});
  }
  EXPECT_NE(::access(pwned.c_str(), F_OK), 0);
}

TEST(ShellOpen, AnOpenerThatDoesNotStartAnswersFalse) {
  const char* old = std::getenv("QM_SHELL_OPEN");
  String saved = old ? old : "";
  ::setenv("QM_SHELL_OPEN", "/nonexistent/qm-opener", 1);
  EXPECT_FALSE(ShellOpen("https://example.org"));
  if (old)
    ::setenv("QM_SHELL_OPEN", saved.c_str(), 1);
  else
    ::unsetenv("QM_SHELL_OPEN");
}
