// The application's hints: CM_HINTSHOW, the hide pause and the short pause.
#include "test_stdctrls_support.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/SyncObjs.h"

using namespace guitest;
using namespace stdtest;

namespace {

class HintTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    a = Add<TPanel>(10, 10, 100, 50);
    b = Add<TPanel>(10, 100, 100, 50);
    a->Hint = "hint of a";
    b->Hint = "hint of b";
    a->ShowHint = b->ShowHint = true;
    form->Show();
    // idle passes that never wait, so the loops below can watch the timers
    Application()->OnIdle = [](TObject*, bool& done) { done = false; };
    Application()->ProcessMessages();
  }
  void TearDown() override {
    Application()->CancelHint();
    Application()->OnIdle = nullptr;
    Application()->HintPause = 500;
    Application()->HintShortPause = 50;
    Application()->HintHidePause = 2500;
    FormTest::TearDown();
  }
  // Runs the application until the condition holds (or a generous while passes).
  template <class F>
  bool RunUntil(F cond) {
    for (int i = 0; i < 5000 && !cond(); ++i) {
      Application()->HandleMessage();
      if (!cond()) Sleep(1);
    }
    return cond();
  }
  bool HintShows(const String& text) {
    THintWindow* w = Application()->HintWindow();
    return w && w->HandleAllocated() && IsWindowVisible(w->Handle()) && w->Text() == text;
  }
  void MoveTo(TControl* c) {
    TPoint p = c->ClientToScreen({20, 20});
    InputMouseMove(p.X, p.Y);
    for (int i = 0; i < 3; ++i) Application()->HandleMessage();
  }
  TPanel* a = nullptr;
  TPanel* b = nullptr;
};

TEST_F(HintTest, TheControlMayRewordPlaceOrRefuseItsHint) {
  THintInfo seen;
  bool refuse = false;
  auto old = a->WindowProc;
  a->WindowProc = [&](TMessage& M) {
    if (M.Msg == CM_HINTSHOW) {
      auto* info = reinterpret_cast<THintInfo*>(M.LParam);
      seen = *info;
      info->HintStr = "reworded";
      info->HintPos = {300, 310};
      M.Result = refuse ? 1 : 0;
      return;
    }
    old(M);
  };
  TPoint at = a->ClientToScreen({7, 9});
  Application()->ActivateHint(at);
  EXPECT_EQ(seen.HintControl, a);
  EXPECT_EQ(seen.HintStr, "hint of a");
  EXPECT_EQ(seen.CursorPos, TPoint(7, 9));
  EXPECT_EQ(seen.CursorRect, a->ClientRect());
  EXPECT_EQ(seen.HideTimeout, Application()->HintHidePause);
  ASSERT_TRUE(HintShows("reworded"));
  TRect r;
  GetWindowRect(Application()->HintWindow()->Handle(), r);
  EXPECT_EQ(r.TopLeft(), TPoint(300, 310));
  refuse = true;
  Application()->ActivateHint(at);
  EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
  a->WindowProc = old;
}

TEST_F(HintTest, AShownHintHidesAfterTheHidePauseAndStaysHiddenOverTheSameControl) {
  Application()->HintHidePause = 1;
  Application()->HintPause = 1;
  MoveTo(a);
  ASSERT_TRUE(RunUntil([&] { return HintShows("hint of a"); }));
  EXPECT_TRUE(RunUntil([&] { return !IsWindowVisible(Application()->HintWindow()->Handle()); }));
  // still over the control: it does not come back
  for (int i = 0; i < 20; ++i) {
    Application()->HandleMessage();
    Sleep(1);
  }
  EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
}

TEST_F(HintTest, FromAShownHintTheNextControlsHintComesAfterTheShortPauseOnly) {
  Application()->HintPause = 1000000;  // the long pause never ends here
  Application()->HintShortPause = 1;
  Application()->HintHidePause = 0;
  MoveTo(a);
  Application()->ActivateHint(a->ClientToScreen({20, 20}));
  ASSERT_TRUE(HintShows("hint of a"));
  MoveTo(b);
  EXPECT_TRUE(RunUntil([&] { return HintShows("hint of b"); }));
  // after a cancel (a click, a key) the long pause holds again
  Application()->CancelHint();
  MoveTo(a);
  for (int i = 0; i < 20; ++i) {
    Application()->HandleMessage();
    Sleep(1);
  }
  EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
}

}  // namespace

namespace {

// The control under the mouse whose hint was cancelled is still watched: freeing it
// leaves the application nothing dangling to tell the mouse has left.
TEST_F(HintTest, TheControlUnderTheMouseMayBeFreedAfterItsHintIsCancelled) {
  Application()->HintPause = 1;
  MoveTo(a);
  ASSERT_TRUE(RunUntil([&] { return HintShows("hint of a"); }));
  Application()->CancelHint();
  delete a;
  a = nullptr;
  MoveTo(b);
  Application()->ProcessMessages();
  EXPECT_TRUE(RunUntil([&] { return HintShows("hint of b"); }));
}

}  // namespace
