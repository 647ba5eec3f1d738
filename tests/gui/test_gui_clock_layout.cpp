// The manual clock, the test monitor layout, the "USER32" functions looked up by
// name, the three-dimensional look passed from parent to child, and thumb
// positions sent to the list box and edit window classes.
#include "test_stdctrls_support.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Modules.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

// Tests here run on a clock that stands still until AdvanceManualClock moves it or a message loop
// waits for a timer. TearDown gives the real clock back before it pumps and before the base class
// cleans up, so no later test inherits a stopped clock.
class ManualClockTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetManualClock(true);
  }
  void TearDown() override {
    SetManualClock(false);
    InputAppDeactivated();  // the clicks activated the application: leave it as found
    Pump();
    GuiTest::TearDown();
  }
};

// A 60 ms timer must fire at exact multiples of its interval, however the steps are cut: 59 gives
// nothing, 1 more gives 60, and 130 more takes the clock to 190 and gives 120 and 180.
TEST_F(ManualClockTest, TimersFireOnlyWhenTheClockIsMovedAndAtTheirOwnTimes) {
  HWND w = MakeTop(10, 10, 50, 50);
  DWORD start = GetWindowSystemTicks();
  std::vector<DWORD> fired;
  OnMessage(w, WM_TIMER, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    // The message's own time is recorded, not the clock after the step, so several ticks within
    // one long step can be told apart.
    fired.push_back(GetMessageTime() - start);
    return 0;
  });
  SetTimer(w, 7, 60);
  // Pumping alone must neither fire the timer nor move the clock.
  Pump();
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(GetWindowSystemTicks(), start);
  AdvanceManualClock(59);
  EXPECT_TRUE(fired.empty());
  AdvanceManualClock(1);
  EXPECT_EQ(fired, (std::vector<DWORD>{60}));
  // a longer step stops at every tick on the way
  AdvanceManualClock(130);
  EXPECT_EQ(fired, (std::vector<DWORD>{60, 120, 180}));
  EXPECT_EQ(GetWindowSystemTicks() - start, 190u);
  // a timer whose interval changes in its handler goes on with the new interval
  fired.clear();
  // The tick already due at 180 + 60 = 240 still comes at the old interval. Its handler then sets
  // 400, which gives 640 and 1040. The clock stops at 1190, before the next one at 1440.
  OnMessage(w, WM_TIMER, [&](HWND wnd, UINT, WPARAM, LPARAM) -> LRESULT {
    fired.push_back(GetMessageTime() - start);
    SetTimer(wnd, 7, 400);
    return 0;
  });
  AdvanceManualClock(1000);
  EXPECT_EQ(fired, (std::vector<DWORD>{240, 640, 1040}));
  KillTimer(w, 7);
}

// Nothing here calls AdvanceManualClock: GetMessage itself moves the clock to the next due timer
// when it would have to wait. Five ticks of 20 ms therefore leave the clock exactly 100 ms on,
// without any real waiting.
TEST_F(ManualClockTest, AModalLoopWaitingForATimerMovesTheClockToItAtOnce) {
  HWND w = MakeTop(10, 10, 50, 50);
  DWORD start = GetWindowSystemTicks();
  SetTimer(w, 1, 20);
  int ticks = 0;
  TMsg m;
  // The count is tested before GetMessage, because one more call after the fifth tick would wait
  // again and move the clock past 100.
  while (ticks < 5 && GetMessage(m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER && m.hwnd == w) ++ticks;
    else DispatchMessage(m);
  }
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(GetWindowSystemTicks() - start, 100u);
  KillTimer(w, 1);
}

// Three clicks at one spot. The second comes 1 ms past the double click time, so it counts as a
// new first click, and the third, 10 ms later, pairs with the second.
TEST_F(ManualClockTest, InputCarriesTheManualTimeAndDoubleClicksFollowIt) {
  HWND w = MakeTop(100, 100, 80, 80, WS_POPUP | WS_VISIBLE);
  Pump();
  ClearLog();
  InputMouseMove(120, 120);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  AdvanceManualClock(GetDoubleClickTime() + 1);
  InputMouseButton(ibLeft, true);  // too late for a double click
  InputMouseButton(ibLeft, false);
  AdvanceManualClock(10);
  InputMouseButton(ibLeft, true);  // in time
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(LoggedMessages(w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
}

// Two monitors side by side, with the second one starting 100 pixels above the first. This gives a
// negative virtual top and a strip to the left of the second monitor, below the first, that
// belongs to no monitor. TearDown sets an empty layout so that the next test does not see these
// two.
class MonitorLayoutTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    TMonitorInfo a, b;
    a.rcMonitor = TRect(0, 0, 1024, 768);
    a.rcWork = TRect(0, 0, 1024, 728);  // a task bar at the bottom
    b.rcMonitor = TRect(1024, -100, 2304, 924);
    b.rcWork = TRect(1104, -100, 2304, 924);  // a task bar on the left
    SetTestMonitorLayout({a, b});
  }
  void TearDown() override {
    SetTestMonitorLayout({});
    GuiTest::TearDown();
  }
};

TEST_F(MonitorLayoutTest, MonitorFunctionsWorkAreaAndMetricsFollowTheLayout) {
  EXPECT_EQ(GetMonitorCount(), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
  EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -100);
  // The width spans both monitors, from 0 to 2304, while SM_CXSCREEN above covers the primary one
  // alone.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
  TRect wa;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0));
  EXPECT_EQ(wa, TRect(0, 0, 1024, 728));
  struct TCase {
    TPoint p;
    DWORD flags;
    TRect work;  // empty: no monitor
  };
  const TRect w1(0, 0, 1024, 728), w2(1104, -100, 2304, 924);
  // Right and bottom edges are exclusive: x 1023 is still on the first monitor and x 1024 on the
  // second. The point (500, 900) lies below the first and left of the second, so it has no
  // monitor. The nearest is the first, about 130 pixels up against more than 500 to the right.
  for (TCase c : {TCase{{10, 10}, MONITOR_DEFAULTTONULL, w1}, TCase{{1500, 900}, MONITOR_DEFAULTTONULL, w2},
                  TCase{{1023, 767}, MONITOR_DEFAULTTONULL, w1}, TCase{{1024, 767}, MONITOR_DEFAULTTONULL, w2},
                  TCase{{500, 900}, MONITOR_DEFAULTTONULL, TRect()}, TCase{{500, 900}, MONITOR_DEFAULTTONEAREST, w1},
                  TCase{{3000, 0}, MONITOR_DEFAULTTONEAREST, w2}, TCase{{3000, 0}, MONITOR_DEFAULTTOPRIMARY, w1}}) {
    HMONITOR m = MonitorFromPoint(c.p, c.flags);
    TMonitorInfo mi;
    if (c.work.IsEmpty()) {
      EXPECT_EQ(m, nullptr) << c.p.X << "," << c.p.Y;
      continue;
    }
    ASSERT_TRUE(GetMonitorInfo(m, mi)) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(mi.rcWork, c.work) << c.p.X << "," << c.p.Y;
  }
  // a window mostly on the second monitor belongs to it
  HWND w = MakeTop(1000, 10, 200, 50);
  TMonitorInfo mi;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), mi));
  EXPECT_EQ(mi.rcMonitor, TRect(1024, -100, 2304, 924));
  // Zero flags mean that MONITORINFOF_PRIMARY is not set.
  EXPECT_EQ(mi.dwFlags, 0u);
}

TEST_F(MonitorLayoutTest, User32FunctionsFoundByNameAnswerForTheLayoutAndTheScrollBars) {
  HMODULE user = LoadLibrary("USER32");
  ASSERT_NE(user, nullptr);
  // GetProc returns the address as the type given here, so each signature must match the function
  // behind the name. These take pointers where the direct calls take references.
  auto fromPoint = GetProc<HMONITOR (*)(TPoint, DWORD)>(user, "MonitorFromPoint");
  auto info = GetProc<bool (*)(HMONITOR, TMonitorInfo*)>(user, "GetMonitorInfoA");
  auto sbInfo = GetProc<bool (*)(HWND, LONG, TScrollBarInfo*)>(user, "GetScrollBarInfo");
  ASSERT_TRUE(fromPoint && info && sbInfo);
  TMonitorInfo mi;
  ASSERT_TRUE(info(fromPoint({2000, 0}, MONITOR_DEFAULTTONEAREST), &mi));
  EXPECT_EQ(mi.rcWork, TRect(1104, -100, 2304, 924));
  HWND w = MakeTop(10, 10, 100, 100, WS_POPUP | WS_VSCROLL);
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 99;
  si.nPage = 10;
  SetScrollInfo(w, SB_VERT, si, false);
  TScrollBarInfo sbi;
  ASSERT_TRUE(sbInfo(w, OBJID_VSCROLL, &sbi));
  EXPECT_EQ(sbi.rcScrollBar.Width(), GetSystemMetrics(SM_CXVSCROLL));
  // A null result pointer must be refused with false.
  EXPECT_FALSE(sbInfo(w, OBJID_VSCROLL, nullptr));
  FreeLibrary(user);
  // The module is released before it is marked absent, and the mark is taken back at the end
  // because later tests may load it.
  SetModuleAbsent("USER32", true);
  EXPECT_EQ(LoadLibrary("USER32"), nullptr);
  SetModuleAbsent("USER32", false);
}

class Ctl3DTest : public FormTest {};

TEST_F(Ctl3DTest, ChildrenFollowTheirParentUntilGivenTheirOwnLook) {
  auto* panel = Add<TCustomControl>(0, 0, 100, 100);
  auto* inner = Add<TCustomControl>(0, 0, 50, 50, String(), panel);
  int changes = 0;
  // The init capture copies the old procedure before the assignment replaces it, so the wrapper
  // forwards to the original and not to itself.
  inner->WindowProc = [inner, base = inner->WindowProc, &changes](TMessage& m) {
    if (m.Msg == CM_CTL3DCHANGED) ++changes;
    base(m);
  };
  EXPECT_TRUE(inner->Ctl3D());
  EXPECT_TRUE(inner->ParentCtl3D());
  // The change passes from the form through panel to inner, which is told once.
  form->SetCtl3D(false);
  EXPECT_FALSE(panel->Ctl3D());
  EXPECT_FALSE(inner->Ctl3D());
  EXPECT_TRUE(inner->ParentCtl3D());
  EXPECT_EQ(changes, 1);
  // a look of its own ends the following; the parent's changes pass it by
  inner->SetCtl3D(true);
  EXPECT_FALSE(inner->ParentCtl3D());
  EXPECT_EQ(changes, 2);
  panel->SetCtl3D(true);
  panel->SetCtl3D(false);
  EXPECT_TRUE(inner->Ctl3D());
  EXPECT_EQ(changes, 2);
  // following again takes the parent's look at once
  inner->SetParentCtl3D(true);
  EXPECT_FALSE(inner->Ctl3D());
  EXPECT_EQ(changes, 3);
  // a control put on a parent takes its look
  auto* late = new TCustomControl(form);
  late->SetParent(panel);
  EXPECT_FALSE(late->Ctl3D());
  EXPECT_EQ(late->GetParentComponent(), panel);
  EXPECT_TRUE(late->HasParent());
  late->SetParentComponent(form);
  EXPECT_EQ(late->Parent(), form);
  EXPECT_EQ(late->DragKind, dkDrag);
}

class SentThumbTest : public FormTest {};

// No drag is under way, so the position can only come from the high word of wParam.
TEST_F(SentThumbTest, ListBoxAndMemoTakeASentThumbPositionFromTheMessage) {
  auto* box = Add<TListBox>(10, 10, 150, 104);
  for (int i = 0; i < 100; ++i) box->Items().Add("item " + IntToStr(i));
  auto* memo = Add<TMemo>(170, 10, 150, 104);
  memo->SetScrollBars(ssVertical);
  String text;
  for (int i = 0; i < 100; ++i) text += "line " + IntToStr(i) + "\r\n";
  memo->SetText(text);
  form->Show();
  Pump();
  for (int code : {SB_THUMBTRACK, SB_THUMBPOSITION}) {
    box->SetTopIndex(0);
    SendMessage(box->Handle(), WM_VSCROLL, MAKEWPARAM(code, 40), 0);
    EXPECT_EQ(box->TopIndex(), 40) << code;
    // Scrolling up by far more lines than the memo holds stops at the first line, so each code
    // starts from the top.
    SendMessage(memo->Handle(), EM_LINESCROLL, 0, -1000);
    SendMessage(memo->Handle(), WM_VSCROLL, MAKEWPARAM(code, 30), 0);
    EXPECT_EQ(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE), 30) << code;
  }
}

TEST_F(SentThumbTest, DraggingTheListBoxsOwnThumbMovesTheList) {
  auto* box = Add<TListBox>(10, 10, 150, 104);
  for (int i = 0; i < 100; ++i) box->Items().Add("item " + IntToStr(i));
  form->Show();
  Pump();
  TScrollBarInfo sbi;
  ASSERT_TRUE(GetScrollBarInfo(box->Handle(), OBJID_VSCROLL, sbi));
  // The bar's rectangle is in screen coordinates and the thumb's ends are relative to the bar's
  // top, so y is the middle of the thumb.
  int x = (sbi.rcScrollBar.Left + sbi.rcScrollBar.Right) / 2;
  int y = sbi.rcScrollBar.Top + (sbi.xyThumbTop + sbi.xyThumbBottom) / 2;
  InputMouseMove(x, y);
  InputMouseButton(ibLeft, true);
  InputMouseMove(x, y + 30);
  InputMouseButton(ibLeft, false);
  Pump();
  // The track is shorter than 104 pixels for 100 items, so 30 pixels stand for well over 10 items.
  // The exact number depends on the metrics.
  EXPECT_GT(box->TopIndex(), 10);
  TScrollInfo si;
  si.fMask = SIF_POS;
  GetScrollInfo(box->Handle(), SB_VERT, si);
  EXPECT_EQ(si.nPos, box->TopIndex());
}

}  // namespace

namespace {

class PaintingForm : public TForm {
public:
  using TForm::TForm;
  int paints = 0;

protected:
  void Paint() override {
    ++paints;
    Canvas().Brush().SetColor(clRed);
    Canvas().FillRect(TRect(0, 0, 10, 10));
  }
};

class FormWindowTest : public GuiTest {};

TEST_F(FormWindowTest, AFormWithoutChildrenPaintsItself) {
  Application();
  auto* f = new PaintingForm(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(50, 50, 100, 80);
  f->Show();
  Pump();
  // The number of paints is left open; the form only has to paint at least once.
  EXPECT_GE(f->paints, 1);
  HDC dc = GetDC(f->Handle());
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  ReleaseDC(f->Handle(), dc);
  delete f;
}

// Hiding an active window normally activates another one. That must not happen while the
// application itself is losing the activation, or it would become active again.
TEST_F(FormWindowTest, HidingTheActiveWindowOfAnInactiveApplicationKeepsItInactive) {
  Application();
  auto* a = new TForm(nullptr);
  a->SetBounds(50, 50, 100, 80);
  auto* b = new TForm(nullptr);
  b->SetBounds(200, 50, 100, 80);
  a->Show();
  b->Show();
  Pump();
  ASSERT_EQ(GetActiveWindow(), b->Handle());
  // b hides itself while the application is told that it lost the activation
  auto base = b->WindowProc;
  b->WindowProc = [b, base](TMessage& m) {
    // The original procedure runs first, so b has handled the deactivation before it hides.
    base(m);
    if (m.Msg == WM_ACTIVATEAPP && m.WParam == 0) b->Hide();
  };
  InputAppDeactivated();
  Pump();
  EXPECT_FALSE(b->Visible());
  EXPECT_FALSE(Application()->Active());
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // hiding the active window of an active application still passes it on
  InputAppActivated(a->Handle());
  // The hook comes off before b goes, and with b gone a is the only other form that can take over
  // the activation from c.
  b->WindowProc = base;
  delete b;
  Pump();
  auto* c = new TForm(nullptr);
  c->SetBounds(300, 50, 100, 80);
  c->Show();
  Pump();
  ASSERT_EQ(GetActiveWindow(), c->Handle());
  c->Hide();
  EXPECT_EQ(GetActiveWindow(), a->Handle());
  delete c;
  delete a;
}

}  // namespace
