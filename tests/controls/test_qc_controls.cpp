// The custom-drawn control base: own scroll bars, size grip and client bounds,
// the metric change through 33073, click focus, the control's own drag and
// drop, the wheel, the middle-button scroll mode, and a control destroyed in
// its own handlers. Synthetic input through the window system, manual clock.
#include "test_qc_controls_support.h"

#include <functional>

#include "platform/gui/Pictures.h"

using namespace qcctest;

namespace {

// What one Scroll call asked for. The defaulted equality lets a test compare a whole recorded
// sequence with the expected one in a single EXPECT_EQ.
struct TScrollCall {
  TScrollBarKind kind;
  TScrollCode code;
  bool operator==(const TScrollCall&) const = default;
};

// A control with content of a given size that scrolls by lines.
class TContentControl : public TqcControl {
public:
  using TqcControl::TqcControl;
  // Content size in pixels. It becomes the range 0 to size - 1, so content 400 wide gives a
  // maximum of 399.
  int contentWidth = 0, contentHeight = 0;
  // Passed on as the last argument of SetScrollBarInfo. When false, a bar whose content fits stays
  // visible but disabled instead of disappearing.
  bool allowHide = true;
  bool canHideBoth = false;
  // Counts how often the layout asked for the scroll parameters, so a test can show that a layout
  // comes to rest.
  int initCalls = 0;
  std::vector<TScrollCall> scrolls;
  // Runs as the last step of Scroll. A test may delete the control in here.
  std::function<void()> onScroll;
  // Replaces the content-based parameters below, for ranges and pages that a content size can't
  // express.
  std::function<void(TqcControl*)> initOverride;
  bool mayFocus = true, mayMouseDownWithoutFocus = false, dragAndDrop = false;
  using TqcControl::CanFocusOnClick;

protected:
  // The page is the client extent, which shrinks when the other bar appears, so one answer can
  // change the next. The call is counted before the override is tried, so both paths add to
  // initCalls.
  void InitScrollBarsParameters() override {
    ++initCalls;
    if (initOverride) {
      initOverride(this);
      return;
    }
    TRect cb = GetClientBounds();
    SetScrollBarInfo(sbHorizontal, 0, contentWidth - 1, 1, cb.Width(), 0, true, allowHide);
    SetScrollBarInfo(sbVertical, 0, contentHeight - 1, 1, cb.Height(), 0, true, allowHide);
  }
  bool CanHideBothScrollBars(TScrollBarKind) override { return canHideBoth; }
  // Only records the request and leaves the int reference unwritten. The hook comes after the
  // push, so the call is in the list when the hook looks at it, and no member may be used after
  // the hook, as it can destroy the control.
  void Scroll(TScrollBarKind AKind, TScrollCode ACode, int&) override {
    scrolls.push_back({AKind, ACode});
    if (onScroll) onScroll();
  }
  bool MayFocus() override { return mayFocus; }
  bool MayMouseDownWithoutFocus() override { return mayMouseDownWithoutFocus; }
  bool StartDragAndDrop(const TPoint&) override { return dragAndDrop; }
};

// Builds the controls the tests work on. Each belongs to the form as its owner, so one that a test
// does not delete goes with the form.
class QcControlTest : public QcFormTest {
protected:
  // Places each control at (10, 10). A test that needs two side by side has to move one, and the
  // expected rectangles below rest on the width and height given here.
  TContentControl* Make(int w = 200, int h = 150, TWinControl* parent = nullptr) {
    auto* c = new TContentControl(form);
    c->SetParent(parent ? parent : form);
    c->SetBounds(10, 10, w, h);
    return c;
  }
};

// ---------------------------------------------------------------- scroll bars

TEST_F(QcControlTest, ScrollBarsSizeGripAndClientBoundsFollowStyleContentAndHiding) {
  // One layout and its outcome. The enabled flags count only where the matching visible flag is
  // true, as a hidden bar's state is not checked.
  struct TCase {
    TScrollStyle style;
    int cw, ch;
    bool allowHide;
    bool hVisible, hEnabled, vVisible, vEnabled, grip;
  };
  // The control is 200 by 150 and a bar takes 16. Content of 190 by 140 needs no bar, though it
  // would not fit the 184 by 134 left beside two bars. For 195 by 155 the height exceeds 150, the
  // vertical bar leaves 184 of width, and 195 then needs the horizontal bar as well.
  const TCase cases[] = {
      {ssBoth, 100, 100, true, false, false, false, false, false},   // fits: nothing
      {ssBoth, 100, 100, false, true, false, true, false, true},     // fits, kept: both disabled
      {ssBoth, 400, 100, true, true, true, false, false, false},     // wide only
      {ssBoth, 100, 400, true, false, false, true, true, false},     // tall only
      {ssBoth, 190, 140, true, false, false, false, false, false},   // fits exactly without bars
      {ssBoth, 195, 155, true, true, true, true, true, true},        // tall needs a bar, then wide needs one
      {ssBoth, 400, 400, true, true, true, true, true, true},
      {ssHorizontal, 400, 400, true, true, true, false, false, false},
      {ssHorizontal, 100, 400, false, true, false, false, false, false},
      {ssVertical, 400, 400, true, false, false, true, true, false},
      {ssNone, 400, 400, false, false, false, false, false, false},
  };
  auto* c = Make(200, 150);
  ShowForm();
  // The same control serves the whole table, so each layout starts from the bars the previous case
  // left and must be able to drop them as well as add them.
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "style " << t.style << " content " << t.cw << "x" << t.ch << " hide "
                                    << t.allowHide);
    c->contentWidth = t.cw;
    c->contentHeight = t.ch;
    c->allowHide = t.allowHide;
    c->SetScrollBars(t.style);
    c->BoundsChanged();
    EXPECT_EQ(c->HScrollBar()->Visible(), t.hVisible);
    EXPECT_EQ(c->VScrollBar()->Visible(), t.vVisible);
    if (t.hVisible) {
      EXPECT_EQ(c->HScrollBar()->Enabled(), t.hEnabled);
    }
    if (t.vVisible) {
      EXPECT_EQ(c->VScrollBar()->Enabled(), t.vEnabled);
    }
    EXPECT_EQ(c->SizeGrip()->Visible(), t.grip);
    // Each visible bar takes its 16 pixels from the opposite dimension: the vertical one from the
    // width, the horizontal one from the height. With both shown the result is (0, 0, 184, 134),
    // and the grip fills the square that neither bar covers.
    TRect cb(0, 0, 200 - (t.vVisible ? 16 : 0), 150 - (t.hVisible ? 16 : 0));
    EXPECT_EQ(c->GetClientBounds(), cb);
    if (t.hVisible) {
      EXPECT_EQ(c->HScrollBar()->BoundsRect(), TRect(0, cb.Bottom, cb.Right, 150));
    }
    if (t.vVisible) {
      EXPECT_EQ(c->VScrollBar()->BoundsRect(), TRect(cb.Right, 0, 200, cb.Bottom));
    }
    if (t.grip) {
      EXPECT_EQ(c->SizeGrip()->BoundsRect(), TRect(184, 134, 200, 150));
    }
  }
  // with a border the client bounds and the bars move inside it
  c->SetBorderStyle(qccbsDefault);
  // The border is read from the control, not written as a number, so the rectangles below hold for
  // whatever width this style gives. It counts on both sides, while a bar counts once.
  int b = c->GetBorderSize();
  EXPECT_GT(b, 0);
  c->SetScrollBars(ssBoth);
  c->contentWidth = c->contentHeight = 1000;
  c->BoundsChanged();
  EXPECT_EQ(c->GetClientBounds(), TRect(b, b, 200 - b - 16, 150 - b - 16));
  EXPECT_EQ(c->VScrollBar()->BoundsRect(), TRect(200 - b - 16, b, 200 - b, 150 - b - 16));
  // the range and page reach the bar
  EXPECT_EQ(c->VScrollBar()->Max(), 999);
  // The vertical page is the client height: 150 less the border at top and bottom and less the
  // horizontal bar.
  EXPECT_EQ(c->VScrollBar()->PageSize(), 150 - 2 * b - 16);
}

// A range from INT32_MIN to INT32_MAX holds 4294967296 values, more than a 32-bit integer can
// count, so comparing it with the page needs wider arithmetic. If it wrapped to 0, the page of 100
// would seem to cover it and the horizontal bar would vanish.
TEST_F(QcControlTest, RangesAtTheIntegerLimitsAndBadRangesNeverOverflow) {
  auto* c = Make();
  c->initOverride = [](TqcControl* self) {
    self->SetScrollBarInfo(sbHorizontal, INT32_MIN, INT32_MAX, 1, 100, 0, true, true);
    // Hiding is not allowed here, so the reversed range shows up as a visible, disabled bar and
    // not as a missing one.
    self->SetScrollBarInfo(sbVertical, 10, 5, 1, 100, 0, true, false);  // min above max: no scrolling
  };
  ShowForm();
  c->BoundsChanged();
  EXPECT_TRUE(c->HScrollBar()->Visible());
  EXPECT_TRUE(c->HScrollBar()->Enabled());
  EXPECT_TRUE(c->VScrollBar()->Visible());
  EXPECT_FALSE(c->VScrollBar()->Enabled());
}

// Parameters with no stable answer when both bars change together: both hidden asks for both
// shown, and both shown asks for both hidden. The layout has to stop by itself and then stay with
// what it chose.
TEST_F(QcControlTest, BarsThatSwitchEachOtherOnAndOffSettle) {
  auto* c = Make();
  // each bar wants to show exactly while the other is hidden
  c->initOverride = [](TqcControl* self) {
    // The range has 100 values. A page of 200 covers it and the bar may hide; a page of 10 does
    // not and the bar is needed. Each page is picked by the state of the other bar.
    bool h = self->IsHScrollBarVisible(), v = self->IsVScrollBarVisible();
    self->SetScrollBarInfo(sbHorizontal, 0, 99, 1, v ? 200 : 10, 0, true, true);
    self->SetScrollBarInfo(sbVertical, 0, 99, 1, h ? 200 : 10, 0, true, true);
  };
  ShowForm();
  // Reset after ShowForm, so that only the passes of the next layout are counted.
  c->initCalls = 0;
  c->BoundsChanged();
  // A ceiling that shows the layout ends, not the exact number of passes it takes.
  EXPECT_LT(c->initCalls, 40);
  // a second layout keeps what the first settled on
  bool h = c->HScrollBar()->Visible(), v = c->VScrollBar()->Visible();
  c->BoundsChanged();
  EXPECT_EQ(c->HScrollBar()->Visible(), h);
  EXPECT_EQ(c->VScrollBar()->Visible(), v);
}

TEST_F(QcControlTest, BothBarsGoWhenEachOnlyNeedsTheOthersRoomAndTheDescendantAllowsIt) {
  // Without bars the control offers 200 by 150, so content of 195 by 145 fits. With both bars it
  // offers 184 by 134 and neither dimension does, so each bar is there only because of the other.
  auto* c = Make(200, 150);
  c->contentWidth = 195;  // fits once the vertical bar is gone
  c->contentHeight = 145;
  c->initOverride = [](TqcControl* s) {
    auto* self = static_cast<TContentControl*>(s);
    TRect cb = self->GetClientBounds();
    // page from a layout with both bars: each bar alone would be needed
    self->SetScrollBarInfo(sbHorizontal, 0, self->contentWidth - 1, 1, std::min(cb.Width(), 184), 0, true, true);
    // The cap keeps the pages at 184 and 134 even when a bar is gone, so the parameters alone keep
    // asking for both bars: 195 exceeds 184 and 145 exceeds 134. Only CanHideBothScrollBars can
    // then remove the pair.
    self->SetScrollBarInfo(sbVertical, 0, self->contentHeight - 1, 1, std::min(cb.Height(), 134), 0, true, true);
  };
  ShowForm();
  c->BoundsChanged();
  EXPECT_TRUE(c->HScrollBar()->Visible());
  EXPECT_TRUE(c->VScrollBar()->Visible());
  // Nothing but the descendant's consent changes between the two layouts, so the bars going away
  // is due to it alone.
  c->canHideBoth = true;
  c->BoundsChanged();
  EXPECT_FALSE(c->HScrollBar()->Visible());
  EXPECT_FALSE(c->VScrollBar()->Visible());
  EXPECT_EQ(c->GetClientBounds(), TRect(0, 0, 200, 150));
}

// The bars must follow new system sizes while the control is on screen. The controls learn of the
// change from the broadcast, and the checks follow it without a Pump, so the new layout has to be
// complete when the broadcast returns.
TEST_F(QcControlTest, AMetricChangeMakesTheBarsTakeTheSystemSizes) {
  auto* c = Make();
  c->contentWidth = c->contentHeight = 1000;
  auto* plain = Make(100, 100);  // no window yet: nothing is sent to it
  // Taken off the form before ShowForm, so it gets no window with the others. It stays alive
  // through both broadcasts.
  plain->SetParent(nullptr);
  ShowForm();
  c->BoundsChanged();
  // Kept for the end of the test: the metrics are shared, and other tests expect bars of the usual
  // 16 pixels.
  int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  SetSystemMetric(SM_CXVSCROLL, 24);
  SetSystemMetric(SM_CYHSCROLL, 20);
  BroadcastMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(c->VScrollBar()->Width(), 24);
  EXPECT_EQ(c->HScrollBar()->Height(), 20);
  // The width loses the vertical bar's 24 and the height the horizontal bar's 20, which leaves 176
  // by 130. The two metrics differ so that a mix-up between them would show.
  EXPECT_EQ(c->GetClientBounds(), TRect(0, 0, 200 - 24, 150 - 20));
  EXPECT_EQ(c->VScrollBar()->BoundsRect(), TRect(176, 0, 200, 130));
  SetSystemMetric(SM_CXVSCROLL, cx);
  SetSystemMetric(SM_CYHSCROLL, cy);
  BroadcastMessage(WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  EXPECT_EQ(c->VScrollBar()->Width(), cx);
  delete plain;
}

// ---------------------------------------------------------------- focus on click

TEST_F(QcControlTest, ClickFocusRules) {
  // Both controls come out of Make at the same place, so the second is moved right, where it does
  // not cover the first and take its clicks.
  auto* c = Make(100, 100);
  auto* other = Make(100, 100);
  other->SetLeft(150);
  int downs = 0;
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  ShowForm();
  SetActiveWindow(form->Handle());
  other->SetFocus();
  // a control that may focus takes the focus and hears the press
  Click(c, 20, 20);
  Pump();
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(c->TabStop());
  // one that may not focus still hears it, without the focus
  other->SetFocus();
  c->mayFocus = false;
  Click(c, 20, 20);
  Pump();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(downs, 2);
  // focus taken away on entering: no press, no capture
  c->mayFocus = true;
  // The handler hands the focus straight back, so the control no longer has it when the press
  // would be reported. The button is pressed and released in separate steps because the capture
  // has to be checked while it is still down; a finished click would have released it anyway.
  c->OnEnter = [&](TObject*) { other->SetFocus(); };
  MoveTo(c, 20, 20);
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(GetCapture(), nullptr);
  InputMouseButton(ibLeft, false);
  Pump();
  // unless the control takes presses without the focus
  c->mayMouseDownWithoutFocus = true;
  // The OnEnter handler is still in place and still moves the focus away, yet this press is
  // counted: downs goes from 2 to 3.
  Click(c, 20, 20);
  Pump();
  EXPECT_EQ(downs, 3);
  c->OnEnter = nullptr;
  // at design time the click gives no focus
  other->SetFocus();
  c->SetDesigning(true, false);
  // mayFocus is true again at this point, so the refusal comes from design mode alone.
  EXPECT_FALSE(c->CanFocusOnClick());
  c->SetDesigning(false, false);
}

// ---------------------------------------------------------------- the control's own drag and drop

struct TDndLog {
  // Steps of the drag in the order they happened. The log lives in the fixture and not in the drag
  // object, because the object writes its last entry while it is being destroyed.
  std::vector<String> events;
  TPoint lastPoint;
};

// Notes each step and then passes it to the base class, so the drag behaves as it does without the
// log. Callers can read from the log both the order of the steps and the moment the object is
// freed.
class TLoggingDndObject : public TqcDragAndDropObject {
public:
  TLoggingDndObject(TqcControl* c, TDndLog* log, bool immediate) : TqcDragAndDropObject(c), FLog(log), FImmediate(immediate) {}
  ~TLoggingDndObject() override { FLog->events.push_back("free"); }
  // Decides whether the drag begins at the press itself or waits until the pointer has moved
  // beyond the threshold.
  bool GetImmediateStart() override { return FImmediate; }

protected:
  void BeginDragAndDrop() override {
    FLog->events.push_back("begin");
    TqcDragAndDropObject::BeginDragAndDrop();
  }
  void DragAndDrop(const TPoint& P, bool& Accepted) override {
    FLog->events.push_back("drag");
    // In the control's client coordinates, the same ones MoveTo takes.
    FLog->lastPoint = P;
    TqcDragAndDropObject::DragAndDrop(P, Accepted);
  }
  void EndDragAndDrop(bool Accepted) override {
    FLog->events.push_back(Accepted ? "end accepted" : "end refused");
    TqcDragAndDropObject::EndDragAndDrop(Accepted);
  }

private:
  TDndLog* FLog;
  bool FImmediate;
};

// Sets up one control with its own drag and drop enabled and a logging drag object. The tests
// drive it with synthetic input and read the state from the control and the steps from the log.
class QcDragAndDropTest : public QcControlTest {
protected:
  void SetUp() override {
    QcControlTest::SetUp();
    c = Make(200, 150);
    c->dragAndDrop = true;
    // The factory reads immediate when a drag object is created, not here, so a test can change
    // the flag after SetUp and before the press.
    c->SetDragAndDropObjectClass([this](TqcControl* ctl) -> TqcDragAndDropObject* {
      return new TLoggingDndObject(ctl, &log, immediate);
    });
    ShowForm();
    SetActiveWindow(form->Handle());
    // A cursor other than the default, so that restoring the earlier cursor can be told from
    // resetting it to crDefault.
    Screen()->SetCursor(crHandPoint);
  }
  void TearDown() override {
    // The screen's cursor is shared between tests, so it goes back to the default here.
    Screen()->SetCursor(crDefault);
    QcControlTest::TearDown();
  }
  TContentControl* c = nullptr;
  TDndLog log;
  bool immediate = false;
};

TEST_F(QcDragAndDropTest, StartsBeyondTheThresholdAndEndsAcceptedOnRelease) {
  int t = Mouse()->DragThreshold;
  MoveTo(c, 50, 50);
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsStarting);
  // One short of the threshold on both axes, which shows that each axis is measured alone. Were
  // the threshold 5, the offset would be (4, -4), with a diagonal of about 5.7, and the drag still
  // must not start.
  MoveTo(c, 50 + t - 1, 50 - t + 1);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsStarting);
  EXPECT_TRUE(log.events.empty());
  // Exactly the threshold on one axis is enough to start. This move logs only the begin step; the
  // first drag step comes with the next move.
  MoveTo(c, 50 + t, 50);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsInProcess);
  EXPECT_EQ(GetCapture(), c->Handle());
  MoveTo(c, 80, 60);
  Pump();
  EXPECT_EQ(log.lastPoint, TPoint(80, 60));
  // The previous position is that of the move that started the drag, not that of the press at (50,
  // 50).
  EXPECT_EQ(c->DragAndDropObject()->PrevMousePos(), TPoint(50 + t, 50));
  // The no-drop cursor belongs to the moves. The release below still ends the drag as accepted.
  EXPECT_EQ(Screen()->Cursor(), crNoDrop);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(log.events, (std::vector<String>{"begin", "drag", "end accepted", "free"}));
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  EXPECT_EQ(c->DragAndDropObject(), nullptr);
  EXPECT_EQ(Screen()->Cursor(), crHandPoint);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(QcDragAndDropTest, EscapeEndsItRefusedAndRestoresTheCursor) {
  MoveTo(c, 50, 50);
  InputMouseButton(ibLeft, true);
  // The first move passes the threshold and starts the drag. The second is a move within the
  // running drag, the kind that sets the cursor checked below.
  MoveTo(c, 90, 90);
  MoveTo(c, 95, 95);
  Pump();
  ASSERT_EQ(c->DragAndDropState(), ddsInProcess);
  EXPECT_EQ(Screen()->Cursor(), crNoDrop);
  InputKeyStroke(VK_ESCAPE);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  EXPECT_EQ(Screen()->Cursor(), crHandPoint);
  EXPECT_EQ(log.events.back(), "free");
  // Read from the end of the log, so the number of drag steps before it does not matter. The end
  // step has to come before the object is freed.
  EXPECT_EQ(log.events[log.events.size() - 2], "end refused");
  // Escape ended the drag with the button still down, so the release follows here to leave the
  // synthetic mouse as it was.
  InputMouseButton(ibLeft, false);
  Pump();
}

TEST_F(QcDragAndDropTest, ImmediateObjectsStartAtThePressAndDoubleClicksNeverStart) {
  // Set before the press, since the drag object is created with the value found then.
  immediate = true;
  MoveTo(c, 50, 50);
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsInProcess);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  // the second press of a double click ends anything and starts nothing
  AdvanceManualClock(GetDoubleClickTime() + 1);
  // The clock has just moved past the double-click time, so the next press counts as a single one.
  // Without that it would pair with the earlier press at the same place and start nothing.
  immediate = false;
  log.events.clear();
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsStarting);
  InputMouseButton(ibLeft, false);
  InputMouseButton(ibLeft, true);  // in time: a double click
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  // Moves 70 pixels with the button held, well past the distance that starts a drag elsewhere, to
  // show that the double click left nothing pending.
  MoveTo(c, 120, 120);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  InputMouseButton(ibLeft, false);
  Pump();
  // the right button never starts it
  AdvanceManualClock(GetDoubleClickTime() + 1);
  Click(c, 40, 40, ibRight);
  Pump();
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
}

TEST_F(QcDragAndDropTest, CancelModeEndsItRefused) {
  MoveTo(c, 50, 50);
  InputMouseButton(ibLeft, true);
  MoveTo(c, 90, 90);
  Pump();
  ASSERT_EQ(c->DragAndDropState(), ddsInProcess);
  // Sent, not posted, and checked without a Pump: the drag has to be over when the call returns.
  SendMessage(c->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(c->DragAndDropState(), ddsNone);
  EXPECT_EQ(log.events[log.events.size() - 2], "end refused");
  InputMouseButton(ibLeft, false);
  Pump();
}

// A drag whose mouse went elsewhere can see no release: it must end, refused,
// whether another window took the capture or the program lost the activation;
// a drag started again before the queue is read keeps going.
TEST_F(QcDragAndDropTest, LosingTheMouseEndsItRefused) {
  // TakenBackAtOnce releases the capture and takes it again before the queue is read, so the loss
  // itself must not end the drag. What counts is who holds the capture once the messages are
  // handled.
  enum How { OtherWindow, Deactivated, TakenBackAtOnce };
  for (How how : {OtherWindow, Deactivated, TakenBackAtOnce}) {
    SCOPED_TRACE(int(how));
    log.events.clear();
    // The rounds press at the same point. Within the double-click time the second round's press
    // would be a double click, which starts no drag.
    AdvanceManualClock(GetDoubleClickTime() + 1);
    MoveTo(c, 50, 50);
    InputMouseButton(ibLeft, true);
    MoveTo(c, 90, 90);
    Pump();
    ASSERT_EQ(c->DragAndDropState(), ddsInProcess);
    if (how == OtherWindow) SetCapture(form->Handle());
    else if (how == Deactivated) InputAppDeactivated();
    else { ReleaseCapture(); SetCapture(c->Handle()); }
    Pump();
    if (how == TakenBackAtOnce) {
      EXPECT_EQ(c->DragAndDropState(), ddsInProcess);
      // This time nobody takes the capture back, so the drag ends and the third round can share
      // the checks below with the other two.
      ReleaseCapture();
      Pump();
    }
    EXPECT_EQ(c->DragAndDropState(), ddsNone);
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[log.events.size() - 2], "end refused");
    EXPECT_EQ(log.events.back(), "free");
    EXPECT_EQ(Screen()->Cursor(), crHandPoint);
    // In the first round the form still holds the capture. Here it is released, the button let go
    // and the form activated again, since the second round leaves the program inactive.
    ReleaseCapture();
    InputMouseButton(ibLeft, false);
    Pump();
    SetActiveWindow(form->Handle());
  }
}

// ---------------------------------------------------------------- capture object

struct TCaptureClient : TObject, IqcMouseCaptureClient {
  // Number of times this client was told that its capture is gone, whether another object replaced
  // it or another window took the mouse.
  int lost = 0;
  void MouseCaptureLost() override { ++lost; }
};

// Setting an object takes the mouse and clearing it releases the mouse. The objects are locals,
// and the control refers to none of them by the end of the test.
TEST_F(QcControlTest, TheCaptureIsOnExactlyWhileACaptureObjectIsSet) {
  auto* c = Make();
  ShowForm();
  TCaptureClient a, b;
  TObject plain;
  c->SetMouseCaptureObject(&a);
  EXPECT_EQ(GetCapture(), c->Handle());
  c->SetMouseCaptureObject(&b);
  EXPECT_EQ(a.lost, 1);
  c->SetMouseCaptureObject(&plain);  // b hears of it; a plain object has nothing to hear
  EXPECT_EQ(b.lost, 1);
  c->SetMouseCaptureObject(nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  c->SetMouseCaptureObject(&a);
  SetCapture(form->Handle());  // another window takes it
  // The second notice for a, after the one when b replaced it. It arrives during SetCapture
  // itself, with no Pump, and the control forgets the object at once.
  EXPECT_EQ(a.lost, 2);
  EXPECT_EQ(c->MouseCaptureObject(), nullptr);
  ReleaseCapture();
}

// ---------------------------------------------------------------- destroyed in its own handler

TEST_F(QcControlTest, DestroyedInsideOnMouseDownStopsTheRemainingSteps) {
  auto* c = Make();
  // With drag and drop enabled there would be work left after OnMouseDown, which must not run on a
  // control that its handler has deleted.
  c->dragAndDrop = true;
  bool destroyed = false;
  // The flag is a local of the test, so it can be read after the control is gone.
  c->RegisterDestroyFlag(&destroyed);
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { delete c; };
  ShowForm();
  Click(c, 30, 30);
  Pump();
  EXPECT_TRUE(destroyed);
  // and inside a scroll from the wheel
  auto* d = Make();
  d->contentHeight = 1000;
  d->BoundsChanged();
  // One wheel notch can ask for several lines. The first Scroll call deletes the control, so the
  // remaining ones must be dropped.
  d->onScroll = [&] { delete d; };
  SetActiveWindow(form->Handle());
  d->SetFocus();
  MoveTo(d, 30, 30);
  InputMouseWheel(120);
  Pump();
  // Both controls have removed themselves from the form.
  EXPECT_EQ(form->ControlCount(), 0);
}

// ---------------------------------------------------------------- wheel

TEST_F(QcControlTest, AWheelNotchScrollsTheWheelLinesAndThePageSettingAPage) {
  auto* c = Make();
  c->contentHeight = 1000;
  ShowForm();
  SetActiveWindow(form->Handle());
  c->SetFocus();
  c->BoundsChanged();
  // The wheel setting is shared by the system, so it is read here and written back at the end of
  // the test.
  UINT saved = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
  struct TCase {
    UINT lines;
    int delta;
    std::vector<TScrollCall> expected;
  };
  const TScrollCall up{sbVertical, scLineUp}, down{sbVertical, scLineDown};
  // A delta of 120 is one notch, positive for up. The setting gives the number of line calls, and
  // the all-ones value gives a single page call instead. A setting of 1000 yields 100 calls, which
  // shows the limit for one notch.
  const TCase cases[] = {
      {3, 120, {up, up, up}},
      {3, -120, {down, down, down}},
      {1, -120, {down}},
      {0xFFFFFFFFu, 120, {{sbVertical, scPageUp}}},
      {0xFFFFFFFFu, -120, {{sbVertical, scPageDown}}},
      {1000, 120, std::vector<TScrollCall>(100, up)},
  };
  for (const TCase& t : cases) {
    SystemParametersInfo(SPI_SETWHEELSCROLLLINES, t.lines, nullptr, 0);
    c->scrolls.clear();
    MoveTo(c, 30, 30);
    InputMouseWheel(t.delta);
    Pump();
    EXPECT_EQ(c->scrolls, t.expected) << t.lines << " " << t.delta;
  }
  // without a vertical bar the wheel is not the control's
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  // Content of 10 fits the height, so the vertical bar hides. The control keeps the focus and the
  // pointer stays over it, so only the missing bar can explain that no call arrives.
  c->contentHeight = 10;
  c->BoundsChanged();
  c->scrolls.clear();
  InputMouseWheel(120);
  Pump();
  EXPECT_TRUE(c->scrolls.empty());
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);
}

TEST_F(QcControlTest, ScrollContentAndTheBarsScrollThroughScroll) {
  auto* c = Make();
  c->contentWidth = c->contentHeight = 1000;
  ShowForm();
  c->BoundsChanged();
  for (TqcDirection d : {dirNone, dirLeft, dirRight, dirUp, dirDown}) c->ScrollContent(d);
  // Five directions give four calls, as dirNone does nothing. Left and right use the same line
  // codes as up and down and differ only in the kind of bar.
  EXPECT_EQ(c->scrolls, (std::vector<TScrollCall>{{sbHorizontal, scLineUp},
                                                  {sbHorizontal, scLineDown},
                                                  {sbVertical, scLineUp},
                                                  {sbVertical, scLineDown}}));
}

// ---------------------------------------------------------------- middle-button scroll mode

class QcScrollModeTest : public QcControlTest {
protected:
  // Content of 5000 both ways shows both bars, so the mode can scroll on either axis. Half the
  // image's height is taken from the resource, and the tests use it on both axes to place the
  // pointer inside or outside the image.
  void SetUp() override {
    QcControlTest::SetUp();
    c = Make(300, 250);
    c->contentWidth = c->contentHeight = 5000;
    ShowForm();
    SetActiveWindow(form->Handle());
    c->BoundsChanged();
    TBitmap b;
    b.LoadFromResourceName(nullptr, "QC_FULLSCROLLBITMAP");
    half = b.Height() / 2;
    // The cursor is recorded at each scroll call, because the mode restores it when it ends and
    // nothing would be left to check afterwards.
    c->onScroll = [this] { cursors.push_back(Screen()->Cursor()); };
  }
  void TearDown() override {
    // Run removes its own hook. One still set here would refer to locals of Run that no longer
    // exist.
    if (hook) UnhookWindowsHookEx(hook);
    QcControlTest::TearDown();
  }
  // Runs the mode: press the middle button at (x, y), then whatever `then` queues;
  // after `ticks` timer ticks Escape is typed.
  void Run(int x, int y, std::function<void()> then, int ticks, std::function<void(int)> atTick = {}) {
    // The mode runs while Pump is working, so the test can't act between ticks from outside. The
    // message hook is its way in: it counts the ticks, calls atTick and finally types Escape.
    int seen = 0;
    // The handle is copied because atTick may delete the control, after which c can't be asked for
    // it.
    HWND wnd = c->Handle();
    hook = SetWindowsHookEx(WH_GETMESSAGE, [&](int, WPARAM remove, LPARAM l) -> LRESULT {
      auto* m = reinterpret_cast<TMsg*>(l);
      // Only messages taken off the queue count. One that is merely peeked at is seen again when
      // it is removed, and would be counted twice.
      if (remove && m->message == WM_TIMER && m->hwnd == wnd) {
        ++seen;
        if (atTick) atTick(seen);
        if (seen == ticks) InputKey(VK_ESCAPE, true);
      }
      return 0;
    });
    MoveTo(c, x, y);
    InputMouseButton(ibMiddle, true);
    // Queued before the Pump, so these events are already waiting when the mode starts.
    if (then) then();
    Pump();
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    // Only the key press was typed in the hook. Its release comes once the mode is over.
    InputKey(VK_ESCAPE, false);
    Pump();
  }
  TContentControl* c = nullptr;
  int half = 0;
  HHOOK hook = nullptr;
  std::vector<TCursor> cursors;
};

// Checks which way the mode scrolls, which cursor it shows and how often it scrolls for a given
// pointer offset. The larger offset picks the axis, and the distance beyond the image sets the
// speed.
TEST_F(QcScrollModeTest, DirectionCursorAndRateFollowThePointer) {
  struct TCase {
    int dx, dy;
    TScrollCall call;
    TCursor cursor;
    int speed;
  };
  // With the pointer at far + half from the start, 55 pixels lie beyond the image, so the speed is
  // 55 / 5 + 1 = 12.
  const int far = 55;  // (55 - half) div 5 + 1 for the offset beyond the image
  // At half + 3 only 3 pixels count and the speed is 3 / 5 + 1 = 1. At half + 100 the same sum
  // gives 21, but the speed stops at 12. The small second offsets of 5 and 1 must not change the
  // axis.
  const TCase cases[] = {
      {0, far + half, {sbVertical, scLineDown}, crqcDownScroll, (far) / 5 + 1},
      {0, -(far + half), {sbVertical, scLineUp}, crqcUpScroll, (far) / 5 + 1},
      {far + half, 5, {sbHorizontal, scLineDown}, crqcRightScroll, (far) / 5 + 1},
      {-(half + 3), 1, {sbHorizontal, scLineUp}, crqcLeftScroll, 3 / 5 + 1},
      {0, half + 100, {sbVertical, scLineDown}, crqcDownScroll, 12},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.dx << "," << t.dy);
    c->scrolls.clear();
    cursors.clear();
    const int ticks = 24;
    Run(120, 120, [&] { MoveTo(c, 120 + t.dx, 120 + t.dy); }, ticks);
    // Ticks between two scroll calls. Speed 12 gives 13 - 12 = 1, so 24 ticks make 24 calls; speed
    // 1 gives 12, so they make 2.
    int every = 13 - std::min(t.speed, 12);
    // An assertion, since the checks below read the first element and need the lists to be filled.
    ASSERT_EQ(int(c->scrolls.size()), ticks / every);
    EXPECT_EQ(c->scrolls.front(), t.call);
    EXPECT_EQ(cursors.front(), t.cursor);
    EXPECT_FALSE(c->IsScrollingContent());
    EXPECT_EQ(GetCapture(), nullptr);
    AdvanceManualClock(GetDoubleClickTime() + 1);
  }
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(QcScrollModeTest, InsideTheImageNothingScrollsAndTheCursorShowsTheBars) {
  // Sampled at the fifth tick, while the mode is running, because the cursor is restored when it
  // ends.
  TCursor during = crDefault;
  Run(120, 120, nullptr, 30, [&](int tick) {
    if (tick == 5) during = Screen()->Cursor();
  });
  EXPECT_TRUE(c->scrolls.empty());
  EXPECT_EQ(during, crqcFullScroll);
  c->contentWidth = 10;  // only the vertical bar
  c->BoundsChanged();
  Run(120, 120, nullptr, 10, [&](int tick) {
    if (tick == 5) during = Screen()->Cursor();
  });
  EXPECT_EQ(during, crqcVerScroll);
  c->contentWidth = 5000;
  c->contentHeight = 10;
  c->BoundsChanged();
  // Asserted first, because the cursor expected below depends on exactly this pair of bars.
  ASSERT_TRUE(c->HScrollBar()->Visible());
  ASSERT_FALSE(c->VScrollBar()->Visible());
  Run(120, 120, nullptr, 10, [&](int tick) {
    if (tick == 5) during = Screen()->Cursor();
  });
  EXPECT_EQ(during, crqcHorScroll);
}

TEST_F(QcScrollModeTest, EachWayToEndTheMode) {
  // releasing the middle button inside the image keeps the mode; outside it ends it
  int endedAt = -1;
  // Escape would not be typed before tick 1000, so a last tick below that means something else
  // ended the mode. The value stays -1 when the mode ends before its first tick.
  Run(120, 120,
      [&] {
        InputMouseButton(ibMiddle, false);
        MoveTo(c, 120, 120 + half + 40);
        MoveTo(c, 120, 120);
        InputMouseButton(ibMiddle, true);
        InputMouseButton(ibMiddle, false);
      },
      1000, [&](int tick) { endedAt = tick; });
  EXPECT_LT(endedAt, 1000);
  EXPECT_FALSE(c->IsScrollingContent());
  AdvanceManualClock(GetDoubleClickTime() + 1);
  // any other press ends it
  for (TInputButton b : {ibLeft, ibRight}) {
    endedAt = -1;
    Run(120, 120, [&] {
      InputMouseButton(b, true);
      InputMouseButton(b, false);
    }, 1000, [&](int tick) { endedAt = tick; });
    EXPECT_LT(endedAt, 1000) << b;
    AdvanceManualClock(GetDoubleClickTime() + 1);
  }
  // a quit request ends it and is posted again
  endedAt = -1;
  Run(120, 120, nullptr, 1000, [&](int tick) {
    endedAt = tick;
    if (tick == 2) PostQuitMessage(5);
  });
  // The quit is posted during tick 2 and no third tick follows, so the mode ends at once.
  EXPECT_EQ(endedAt, 2);
  TMsg m;
  // Removing the message also matters for the runs below, whose loops would otherwise find the
  // quit and end because of it.
  EXPECT_TRUE(PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  AdvanceManualClock(GetDoubleClickTime() + 1);
  // losing the capture ends it
  endedAt = -1;
  Run(120, 120, nullptr, 1000, [&](int tick) {
    endedAt = tick;
    if (tick == 3) SetCapture(form->Handle());
  });
  EXPECT_EQ(endedAt, 3);
  ReleaseCapture();
  AdvanceManualClock(GetDoubleClickTime() + 1);
  // the control destroyed during the mode ends it without touching the control
  bool destroyed = false;
  c->RegisterDestroyFlag(&destroyed);
  // Comes last because the control is gone afterwards. Run touches c only before its Pump, so
  // deleting it and clearing the pointer at tick 4 leaves the rest of Run working.
  Run(120, 120, [&] { MoveTo(c, 120, 200); }, 1000, [&](int tick) {
    if (tick == 4) {
      delete c;
      c = nullptr;
    }
  });
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace

namespace {

// A control that fills its client bounds and marks them, to show where the
// border and the bars leave room.
class TPaintedControl : public TContentControl {
public:
  using TContentControl::TContentControl;

protected:
  // The fill reaches the edge of the client bounds and the frame sits 2 pixels inside, so a pixel
  // at the corner shows the fill and one at offset (2, 2) shows the frame. The fill also tells
  // whether the control has the focus.
  void Paint() override {
    TqcControl::Paint();
    TRect cb = GetClientBounds();
    qcCanvas()->FillRect(cb, Focused() ? clInfoBk : clWindow);
    qcCanvas()->FrameRect(TRect(cb.Left + 2, cb.Top + 2, cb.Right - 2, cb.Bottom - 2), clHighlight);
  }
};

TEST_F(QcControlTest, BorderAndClientAreaPaintInsideTheBarsInEveryLook) {
  form->SetBounds(100, 100, 560, 250);
  form->SetColor(clBtnFace);
  // Three kinds for the first three controls of the upper row; the fourth uses the native style.
  // The lower row follows in the list at indexes 4 to 6.
  const TqcLookAndFeelKind kinds[] = {lfFlat, lfStandard, lfUltraFlat};
  std::vector<TPaintedControl*> controls;
  for (int i = 0; i < 4; ++i) {
    auto* c = new TPaintedControl(form);
    c->SetParent(form);
    c->SetBounds(10 + i * 135, 10, 125, 100);
    c->SetBorderStyle(qccbsDefault);
    c->contentWidth = c->contentHeight = 500;
    if (i < 3) c->LookAndFeel()->SetKind(kinds[i]);
    else c->LookAndFeel()->SetNativeStyle(true);
    controls.push_back(c);
  }
  // below: one with only a vertical bar, one disabled with bars kept, one without bars
  for (int i = 0; i < 3; ++i) {
    auto* c = new TPaintedControl(form);
    c->SetParent(form);
    c->SetBounds(10 + i * 135, 120, 125, 100);
    c->SetBorderStyle(qccbsDefault);
    c->LookAndFeel()->SetKind(lfStandard);
    c->contentWidth = i == 0 ? 10 : 500;
    c->contentHeight = 500;
    if (i == 1) {
      c->allowHide = false;
      c->contentWidth = c->contentHeight = 10;
      c->SetEnabled(false);
    }
    if (i == 2) c->SetScrollBars(ssNone);
    controls.push_back(c);
  }
  ShowForm();
  // The content sizes are plain fields, so setting them lays out nothing. This call makes the bars
  // follow them.
  for (auto* c : controls) c->BoundsChanged();
  SetActiveWindow(form->Handle());
  // The first control paints the focused colour, so the pixel checks for clWindow below use the
  // second one.
  controls[0]->SetFocus();
  for (auto* c : controls) c->Invalidate();
  Pump();
  // the size grip fills the corner between the bars
  ASSERT_TRUE(controls[0]->SizeGrip()->Visible());
  HDC gdc = GetDC(controls[0]->SizeGrip()->Handle());
  EXPECT_EQ(GetPixel(gdc, 3, 3), ColorToRGB(clBtnFace));
  ReleaseDC(controls[0]->SizeGrip()->Handle(), gdc);
  // Index 5 is the disabled control that keeps its bars. Its grip may show only together with the
  // horizontal bar.
  EXPECT_FALSE(controls[5]->SizeGrip()->Visible() && !controls[5]->HScrollBar()->Visible());
  // the client area starts inside the border and ends at the bars
  HDC dc = GetDC(controls[1]->Handle());
  int b = controls[1]->GetBorderSize();
  TRect cb = controls[1]->GetClientBounds();
  EXPECT_EQ(GetPixel(dc, b, b), ColorToRGB(clWindow));
  EXPECT_EQ(GetPixel(dc, cb.Left + 2, cb.Top + 2), ColorToRGB(clHighlight));
  EXPECT_NE(GetPixel(dc, 0, 0), ColorToRGB(clWindow));  // the border
  ReleaseDC(controls[1]->Handle(), dc);
  // The picture is written only when the environment variable names a directory; otherwise the
  // test just checks pixels.
  if (const char* dir = std::getenv("QM_GUI_PNG_DIR")) form->SaveToPng(String(dir) + "/qc_controls_looks.png");
}

}  // namespace

namespace {

struct TFontLog : IqcFontListener {
  // The font size at each notice, so the list shows both how many notices came and which change
  // each one was for.
  std::vector<int> sizes;
  void FontChanged(TObject*, TFont* AFont) override { sizes.push_back(AFont->Size()); }
};

class TCursorControl : public TContentControl {
public:
  using TContentControl::TContentControl;
  // Shows the hand in the left 50 pixels and leaves the rest to the base class, which gives back
  // the cursor set from outside.
  TCursor GetCurrentCursor(int X, int Y) override { return X < 50 ? TCursor(crHandPoint) : TqcControl::GetCurrentCursor(X, Y); }
};

TEST_F(QcControlTest, KeysFontListenersCursorAndWindowlessCalls) {
  auto* c = new TCursorControl(form);
  c->SetParent(form);
  c->SetBounds(10, 10, 200, 150);
  // before the window exists these do nothing
  c->InvalidateRect(TRect(0, 0, 10, 10), true);
  c->PostMouseMove(TPoint(5, 5));
  EXPECT_FALSE(c->HandleAllocated());
  EXPECT_EQ(c->GetBounds(), TRect(0, 0, 200, 150));
  EXPECT_NE(c->GetActiveCanvas(), c->qcCanvas());  // a screen canvas meanwhile
  ShowForm();
  EXPECT_EQ(c->GetActiveCanvas(), c->qcCanvas());
  // the keys the control wants
  for (auto [keys, code] : {std::pair<TqcKeys, LRESULT>{0, 0}, {kArrows | kTab, DLGC_WANTARROWS | DLGC_WANTTAB},
                            {kAll | kChars, DLGC_WANTALLKEYS | DLGC_WANTCHARS}}) {
    // The reply is compared as a whole, so a flag that was not asked for fails the test just as a
    // missing one does.
    c->SetKeys(keys);
    EXPECT_EQ(SendMessage(c->Handle(), WM_GETDLGCODE, 0, 0), code);
  }
  // A reply of 1 says the background is dealt with, so the window system does not erase it before
  // the control paints.
  EXPECT_EQ(SendMessage(c->Handle(), WM_ERASEBKGND, 0, 0), 1);
  // font listeners hear every change, once each, and may leave
  TFontLog a, b;
  c->AddFontListener(&a);
  // Adding the same listener again has no effect. If it were stored twice, a would log 12, 12, 14,
  // 14 instead of 12, 14.
  c->AddFontListener(&a);
  c->AddFontListener(&b);
  c->Font().SetSize(12);
  c->RemoveFontListener(&b);
  c->Font().SetSize(14);
  EXPECT_EQ(a.sizes, (std::vector<int>{12, 14}));
  EXPECT_EQ(b.sizes, (std::vector<int>{12}));
  // the cursor shown follows GetCurrentCursor; the one set from outside is remembered
  c->SetCursor(crCross);
  MoveTo(c, 20, 20);
  Pump();
  // The hand is only shown, not stored over crCross. Otherwise the cursor could not come back when
  // the pointer moves on to x = 120.
  EXPECT_EQ(c->Cursor(), crHandPoint);
  MoveTo(c, 120, 20);
  Pump();
  EXPECT_EQ(c->Cursor(), crCross);
  // entering and leaving, also through the own scroll bars
  int enters = 0, leaves = 0;
  c->OnMouseEnter = [&](TObject*) { ++enters; };
  c->OnMouseLeave = [&](TObject*) { ++leaves; };
  c->Perform(CM_MOUSEENTER, 0, 0);
  // The message names the control's own scroll bar as the one being left, and still counts as
  // leaving the control. Perform delivers it directly, so no pointer movement adds to the counts.
  c->Perform(CM_MOUSELEAVE, 0, LPARAM(c->VScrollBar()));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
  EXPECT_TRUE(c->IsInternalControl(c->VScrollBar()));
}

}  // namespace

namespace {

TEST_F(QcControlTest, AutomaticDragStartsTheClassLibrarysDragOnlyOnceThePointerLeavesTheArea) {
  auto* c = Make();
  // The drag checked here is the class library's own; the control's separate drag and drop stays
  // off, as dragAndDrop is false.
  c->DragMode = dmAutomatic;
  int downs = 0;
  c->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  ShowForm();
  SetActiveWindow(form->Handle());
  // released in place: a plain click, no drag
  Click(c, 50, 50);
  Pump();
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(c->Dragging());
  // Moves past the double-click time, so the next press at the same point starts a new single
  // click.
  AdvanceManualClock(GetDoubleClickTime() + 1);
  // moved away while held: the class library's drag runs with the library's drag object
  MoveTo(c, 50, 50);
  InputMouseButton(ibLeft, true);
  // Beyond the threshold by 5 pixels, so this move starts the drag and the next one takes place
  // within it.
  MoveTo(c, 50 + Mouse()->DragThreshold + 5, 50);
  MoveTo(c, 90, 60);
  Pump();
  // The press was still reported to OnMouseDown, although it went on to become a drag.
  EXPECT_EQ(downs, 2);
  EXPECT_TRUE(c->Dragging());
  EXPECT_NE(dynamic_cast<TqcDragControlObject*>(DragObject()), nullptr);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(c->Dragging());
}

}  // namespace
