#include <gtest/gtest.h>

#include <cmath>

#include "SysUtils.h"

namespace {
struct NowClockTest : ::testing::Test {
  void TearDown() override { SetNowClock(nullptr); }
};
}  // namespace

TEST_F(NowClockTest, NowDateAndTimeReadTheSetClock) {
  TDateTime at = EncodeDateTime(2024, 2, 29, 18, 30, 15, 250);
  SetNowClock([at] { return at; });
  EXPECT_EQ(Now(), at);
  EXPECT_EQ(Date(), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(Time(), EncodeTime(18, 30, 15, 250), 1e-9);
}

TEST_F(NowClockTest, AnEmptyClockRestoresTheSystemTime) {
  SetNowClock([] { return EncodeDate(1999, 12, 31); });
  SetNowClock(nullptr);
  TSystemTime st = LocalSystemTime();
  // The system clock, not the one set: the same day as the system's (or the next one at midnight).
  EXPECT_LE(std::fabs(Date() - std::trunc(SystemTimeToDateTime(st))), 1.0);
  EXPECT_GT(Date(), EncodeDate(2000, 1, 1));
}
