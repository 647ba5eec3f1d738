#include <gtest/gtest.h>

#include "SysUtils.h"
#include "qcDateUtils.h"

namespace {
struct DateWordsClock : ::testing::Test {
  void TearDown() override {
    qcSetDateWordClock(nullptr);
    SetNowClock(nullptr);
  }
};
}  // namespace

TEST_F(DateWordsClock, FollowsTheProgramClockUnlessSetItself) {
  const TDateTime programNow = EncodeDateTime(2030, 6, 1, 9, 0, 0, 0);
  const TDateTime ownNow = EncodeDateTime(2024, 1, 17, 12, 30, 0, 0);
  SetNowClock([=] { return programNow; });
  EXPECT_EQ(qcDateWordClockNow(), programNow);
  qcSetDateWordClock([=] { return ownNow; });
  EXPECT_EQ(qcDateWordClockNow(), ownNow);
  qcSetDateWordClock(nullptr);
  EXPECT_EQ(qcDateWordClockNow(), programNow);
}
