// Window-less timers on the window system's manual clock.
#include "ui/SimpleTimer.h"

namespace {

class SimpleTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();
    // Switched on only after leftover messages are handled, so that work still queued from an
    // earlier test cannot tick inside this one.
    SetManualClock(true);
  }
  void TearDown() override { SetManualClock(false); }
};

}  // namespace

TEST_F(SimpleTimerTest, TicksEveryIntervalAndOneShotStopsFirst) {
  int ticks = 0, oneShotTicks = 0;
  bool activeInHandler = true;
  TSimpleTimer every(100, [&](TObject*) { ++ticks; });
  TSimpleTimer once(50, nullptr);
  once.OneShot = true;
  once.SetOnTimer([&](TObject* Sender) {
    ++oneShotTicks;
    activeInHandler = static_cast<TSimpleTimer*>(Sender)->Active();
  });
  EXPECT_EQ(TSimpleTimer().Interval(), 1000u);
  every.Start();
  once.Start();
  // 350 ms holds three whole intervals of 100 ms (at 100, 200 and 300). A repeating 50 ms timer
  // would have ticked seven times, so the single tick shows the one-shot at work.
  AdvanceManualClock(350);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(oneShotTicks, 1);
  EXPECT_FALSE(activeInHandler) << "a one-shot timer stops before its handler runs";
  EXPECT_FALSE(once.Active());
  EXPECT_TRUE(every.Active());
}

TEST_F(SimpleTimerTest, IntervalZeroRestartAndClearedHandler) {
  int ticks = 0;
  TSimpleTimer t(0, [&](TObject*) { ++ticks; });
  t.Start();
  EXPECT_FALSE(t.Active()) << "interval 0 does not start";

  t.SetInterval(100);
  t.Start();
  AdvanceManualClock(80);
  // The restart at 80 ms moves the tick to 180 ms: the next step reaches 160, still without a
  // tick, and the one after reaches 190.
  t.Start();  // counts anew
  AdvanceManualClock(80);
  EXPECT_EQ(ticks, 0);
  AdvanceManualClock(30);
  EXPECT_EQ(ticks, 1);

  t.SetInterval(40);  // an active timer restarts with the new interval
  AdvanceManualClock(40);
  EXPECT_EQ(ticks, 2);
  t.SetInterval(0);
  EXPECT_FALSE(t.Active());
  AdvanceManualClock(200);
  EXPECT_EQ(ticks, 2);

  t.SetInterval(10);
  t.Start();
  t.SetOnTimer(nullptr);
  EXPECT_FALSE(t.Active()) << "clearing the handler stops it";
}

TEST_F(SimpleTimerTest, TheHandlerWindowGoesWithTheLastTimer) {
  HWND handler = nullptr;
  {
    TSimpleTimer a, b;
    handler = TSimpleTimer::HandlerWindow();
    ASSERT_NE(handler, nullptr);
    {
      // A third timer comes and goes while a and b live, so its end must leave the shared window
      // standing.
      TSimpleTimer c;
      EXPECT_EQ(TSimpleTimer::HandlerWindow(), handler) << "one window for all";
    }
    EXPECT_TRUE(IsWindow(handler));
  }
  EXPECT_EQ(TSimpleTimer::HandlerWindow(), nullptr);
  EXPECT_FALSE(IsWindow(handler));
}

TEST_F(SimpleTimerTest, ATimerFreedInItsOwnHandlerStopsCleanly) {
  auto* t = new TSimpleTimer(20, nullptr);
  int ticks = 0;
  t->SetOnTimer([&](TObject*) {
    ++ticks;
    // Nothing in the handler may follow this delete. The 100 ms leave room for five ticks of 20
    // ms, so a count of one shows that no call comes after the free.
    delete t;
  });
  t->Start();
  AdvanceManualClock(100);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(TSimpleTimer::HandlerWindow(), nullptr);
}
