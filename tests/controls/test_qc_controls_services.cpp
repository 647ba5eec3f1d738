// Control services: the settings controller and message 33073, mouse-tracking
// timers, the nested hourglass, the library's cursors, the monitor work area
// through "USER32", drag detection; and the drag-and-drop object and child
// components on their own.
#include "test_qc_controls_support.h"

#include "platform/gui/Modules.h"

using namespace qcctest;

namespace {

// Exercises the library's free-standing services and its small helper objects on a live form, with
// injected input and a hand-driven clock. Tracking tests move the pointer and then advance the
// clock, since the leaving is noticed by a timer. Drag-detection tests queue their input first and
// then enter the loop that consumes it. Tracking entries, cursors, key state and the monitor
// layout are shared by the whole process, so tests put back what they change, and those that
// finalise the library initialise it again.
class ServicesTest : public QcFormTest {};

// Counts the notices; onLeave lets a test run its own code inside one, even code that deletes the
// caller.
struct TTrackingCaller : IqcMouseTrackingCaller {
  int left = 0;
  std::function<void()> onLeave;
  void MouseTrackingLeave() override {
    // Counted before the callback, because the callback may delete this object and no member may
    // be touched after it.
    ++left;
    if (onLeave) onLeave();
  }
};

TEST_F(ServicesTest, TrackingTellsTheCallerOnceWhenThePointerLeavesTheBounds) {
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 100, 50);
  int leaves = 0;
  // Wraps the panel's window procedure and passes every message on. The LParam test counts only
  // notices that name this panel.
  panel->WindowProc = [panel, base = panel->WindowProc, &leaves](TMessage& m) {
    if (m.Msg == CM_MOUSELEAVE && m.LParam == LPARAM(panel)) ++leaves;
    base(m);
  };
  ShowForm();
  MoveTo(panel, 5, 5);
  Pump();
  TTrackingCaller caller;
  qcBeginMouseTracking(panel, TRect(0, 0, 20, 20), &caller);
  qcBeginMouseTracking(panel, TRect(0, 0, 100, 100), &caller);  // tracked already: the first bounds stay
  EXPECT_EQ(qcMouseTrackingCount(), 1);
  EXPECT_TRUE(qcIsMouseTracking(&caller));
  // The last point inside: the right and bottom edges at 20 are outside.
  MoveTo(panel, 19, 19);
  AdvanceManualClock(50);
  EXPECT_EQ(caller.left, 0);
  MoveTo(panel, 30, 5);  // still over the panel, outside the tracked bounds
  AdvanceManualClock(10);
  // (30, 5) lies within the second call's 100 x 100 but outside the first 20 x 20, so this notice
  // also shows which bounds were kept.
  EXPECT_EQ(caller.left, 1);
  EXPECT_EQ(leaves, 1);  // the control heard CM_MOUSELEAVE naming itself
  EXPECT_FALSE(qcIsMouseTracking(&caller));
  AdvanceManualClock(100);
  EXPECT_EQ(caller.left, 1);
  qcEndMouseTracking(&caller);  // nothing to end: nothing happens
}

TEST_F(ServicesTest, ACallerMayTrackAgainOrGoInsideItsNotice) {
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(10, 10, 100, 50);
  ShowForm();
  MoveTo(panel, 5, 5);
  auto* again = new TTrackingCaller;
  TCustomControl* target = panel;
  again->onLeave = [&] {
    // Once the panel is deleted the target is null, and the notice must not track a dead control
    // again.
    if (target) qcBeginMouseTracking(target, TRect(0, 0, 100, 50), again);
  };
  auto* goes = new TTrackingCaller;
  goes->onLeave = [&] {
    // A local copy is needed: goes is cleared first so the test can see the notice ran, and the
    // closure dies with its caller.
    TTrackingCaller* self = goes;
    goes = nullptr;
    qcEndMouseTracking(self);
    delete self;  // the last thing this notice does: it goes with its caller
  };
  // Two callers on the same panel leave on the same tick, one adding an entry and the other ending
  // its own, so the list changes while notices are being sent.
  qcBeginMouseTracking(panel, TRect(0, 0, 10, 10), again);
  qcBeginMouseTracking(panel, TRect(0, 0, 10, 10), goes);
  // Outside the 10 x 10 bounds but inside the new 100 x 50 ones, so the renewed tracking stays and
  // left is 1, not 2.
  MoveTo(panel, 50, 20);
  AdvanceManualClock(10);
  EXPECT_EQ(goes, nullptr);
  EXPECT_EQ(again->left, 1);
  EXPECT_TRUE(qcIsMouseTracking(again));
  // the control goes while tracked: the caller still hears of the leaving
  delete panel;
  // Must be cleared before the clock moves, since the notice runs from the timer.
  target = nullptr;
  MoveTo(form, 300, 250);
  AdvanceManualClock(10);
  EXPECT_EQ(again->left, 2);
  // Ended before the delete, so that no entry can be left pointing at a freed caller.
  qcEndMouseTracking(again);
  delete again;
  EXPECT_EQ(qcMouseTrackingCount(), 0);
}

TEST_F(ServicesTest, FinalisingWithTrackingLeftFreesItQuietly) {
  TTrackingCaller caller;
  // Tracking is accepted without a control; only the caller identifies the entry.
  qcBeginMouseTracking(nullptr, TRect(0, 0, 10, 10), &caller);
  EXPECT_NO_THROW(qcFinalizeControls());
  EXPECT_EQ(qcMouseTrackingCount(), 0);
  // Later tests expect an initialised library.
  qcInitializeControls();
}

TEST_F(ServicesTest, HourglassNestsAndOnlyTheLastHideRestores) {
  // A cursor other than the default shows that the earlier one is restored rather than reset to
  // crDefault.
  Screen()->SetCursor(crHandPoint);
  qcHideHourglassCursor();  // none open: nothing happens
  EXPECT_EQ(Screen()->Cursor(), crHandPoint);
  qcShowHourglassCursor();
  qcShowHourglassCursor();
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  qcHideHourglassCursor();
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  qcHideHourglassCursor();
  EXPECT_EQ(Screen()->Cursor(), crHandPoint);
  // One hide too many must leave the cursor as it is.
  qcHideHourglassCursor();
  EXPECT_EQ(Screen()->Cursor(), crHandPoint);
  Screen()->SetCursor(crDefault);
}

TEST_F(ServicesTest, LibraryCursorsAreInTheScreensList) {
  qcInitializeControls();
  for (TCursor c = crqcDragCopy; c <= crqcDrag; ++c) {
    EXPECT_NE(Screen()->Cursors(c), nullptr) << c;
    // Comparing with the default cursor catches an index that is merely answered with the default.
    EXPECT_NE(Screen()->Cursors(c), Screen()->Cursors(crDefault)) << c;
  }
  EXPECT_NE(Screen()->Cursors(crqcUpScroll), Screen()->Cursors(crqcDownScroll));
}

TEST_F(ServicesTest, WorkAreaComesFromTheNearestMonitorOrTheSystemWithoutMonitorFunctions) {
  TMonitorInfo a, b;
  a.rcMonitor = TRect(0, 0, 1024, 768);
  a.rcWork = TRect(0, 0, 1024, 728);
  b.rcMonitor = TRect(1024, 0, 2048, 768);
  b.rcWork = TRect(1124, 0, 2048, 768);
  SetTestMonitorLayout({a, b});
  EXPECT_EQ(qcGetMonitorWorkArea(TPoint(10, 10)), a.rcWork);
  EXPECT_EQ(qcGetMonitorWorkArea(TPoint(1500, 100)), b.rcWork);
  // x 5000 is on neither monitor; the second one, ending at 2048, is closest.
  EXPECT_EQ(qcGetMonitorWorkArea(TPoint(5000, 100)), b.rcWork);  // nearest
  EXPECT_TRUE(qcIsScrollBarInfoAvailable());
  // a system without the monitor functions: the work area of the system
  qcFinalizeControls();
  SetModuleAbsent("USER32", true);
  // The same point gave the second monitor's area above; now the system-wide area is returned
  // whatever the point.
  EXPECT_EQ(qcGetMonitorWorkArea(TPoint(1500, 100)), a.rcWork);
  EXPECT_FALSE(qcIsScrollBarInfoAvailable());
  // The same order in reverse: finalise, bring the module back, then initialise for later tests.
  qcFinalizeControls();
  SetModuleAbsent("USER32", false);
  qcInitializeControls();
  SetTestMonitorLayout({});
}

class DragDetectTest : public QcFormTest {
protected:
  void SetUp() override {
    QcFormTest::SetUp();
    ShowForm();
    SetActiveWindow(form->Handle());
    SetFocus(form->Handle());
    MoveTo(form, 100, 100);
    Pump();
  }
  // Runs the loop on what waits in the input.
  int Detect() { return qcDragDetect(form->Handle()); }
  void Press() {
    MoveTo(form, 100, 100);
    InputMouseButton(ibLeft, true);
    // The button press is handled here, leaving only later input for the detection loop.
    Pump();
  }
};

TEST_F(DragDetectTest, EachWayToEndTheLoopGivesItsAnswer) {
  int threshold = Mouse()->DragThreshold;
  Press();
  InputMouseButton(ibLeft, false);  // released without moving
  EXPECT_EQ(Detect(), qcddNone);
  Press();
  // With a threshold of 5, for example, (104, 96) is still inside and (105, 100) starts the drag.
  MoveTo(form, 100 + threshold - 1, 100 - threshold + 1);  // inside the rectangle
  MoveTo(form, 100 + threshold, 100);
  EXPECT_EQ(Detect(), qcddDrag);
  // The drag answer comes while the button is still down, so it is released and pumped before the
  // next press.
  InputMouseButton(ibLeft, false);
  Pump();
  Press();
  InputKey('A', true);  // other keys go on
  InputKey(VK_ESCAPE, true);
  EXPECT_EQ(Detect(), qcddCancel);
  InputKey('A', false);
  InputKey(VK_ESCAPE, false);
  InputMouseButton(ibLeft, false);
  Pump();
  Press();
  InputMouseButton(ibRight, true);
  InputMouseButton(ibRight, false);
  EXPECT_EQ(Detect(), qcddNone);
  // The loop must give the capture back when it ends.
  EXPECT_EQ(GetCapture(), nullptr);
  InputMouseButton(ibLeft, false);
  Pump();
  // a quit request ends it and stays for the outer loop
  PostQuitMessage(3);
  EXPECT_EQ(Detect(), qcddCancel);
  TMsg m;
  // Removing the quit message also keeps it from ending a later message loop; wParam carries the
  // exit code.
  ASSERT_TRUE(PeekMessage(m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DragDetectTest, LosingTheCaptureCancels) {
  HWND other = form->Handle();
  auto* panel = new TCustomControl(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 50, 50);
  ShowForm();
  HWND p = panel->Handle();
  // Posted beforehand, because the detection loop holds this thread until it ends.
  PostMessage(other, WM_USER + 1, 0, 0);
  // The hook runs as the loop fetches the posted message, which is how the capture can be taken
  // away in the middle of the detection.
  HHOOK hook = SetWindowsHookEx(WH_GETMESSAGE, [&](int, WPARAM, LPARAM l) -> LRESULT {
    auto* m = reinterpret_cast<TMsg*>(l);
    if (m->message == WM_USER + 1) SetCapture(other);
    return 0;
  });
  EXPECT_EQ(qcDragDetect(p), qcddCancel);
  UnhookWindowsHookEx(hook);
  // The form still holds the capture the hook gave it.
  ReleaseCapture();
}

// Plain arithmetic, so no form is needed. With a threshold of 5, offsets of 4 are inside and an
// offset of 5 on either axis is outside.
TEST(QcDragDetectArea, StrictlyInsideTheThresholdOnBothAxes) {
  int t = Mouse()->DragThreshold;
  TPoint s(100, 100);
  EXPECT_TRUE(qcIsPointInDragDetectArea(s, 100, 100));
  EXPECT_TRUE(qcIsPointInDragDetectArea(s, 100 + t - 1, 100 - t + 1));
  EXPECT_FALSE(qcIsPointInDragDetectArea(s, 100 + t, 100));
  EXPECT_FALSE(qcIsPointInDragDetectArea(s, 100, 100 - t));
}

// ---------------------------------------------------------------- child components, drag object

struct TChild : TqcControlChildComponent {
  using TqcControlChildComponent::TqcControlChildComponent;
};

// Records the children that attach through AddChildComponent, so a test can see who came and went.
struct TAttachingControl : TqcControl {
  using TqcControl::TqcControl;
  std::vector<TqcControlChildComponent*> attached;
  void AddChildComponent(TqcControlChildComponent* c) override {
    TqcControl::AddChildComponent(c);
    attached.push_back(c);
  }
  void RemoveChildComponent(TqcControlChildComponent* c) override {
    // Erasing the tail left by std::remove drops every match and does nothing when the child was
    // not recorded.
    attached.erase(std::remove(attached.begin(), attached.end(), c), attached.end());
    TqcControl::RemoveChildComponent(c);
  }
};

TEST_F(ServicesTest, ChildComponentsAttachToTheirControlAndLeaveItBeforeTheyGo) {
  auto* control = new TAttachingControl(form);
  // With true the child is owned by the control's own owner, the form, not by the control; with
  // false it has no owner.
  auto* owned = new TChild(control, true);
  EXPECT_EQ(owned->Owner(), form);
  EXPECT_EQ(owned->Control(), control);
  EXPECT_EQ(owned->GetParentComponent(), control);
  auto* loose = new TChild(control, false);
  EXPECT_EQ(loose->Owner(), nullptr);
  auto* streamed = new TChild(nullptr);
  streamed->SetParentComponent(control);  // as reading a stream attaches it
  EXPECT_EQ(streamed->Control(), control);
  // Three children name this control, but only the one set through SetParentComponent is recorded;
  // the constructor does not go through AddChildComponent.
  EXPECT_EQ(control->attached.size(), 1u);
  delete streamed;
  EXPECT_TRUE(control->attached.empty());
  delete loose;
  // Deleted by hand ahead of the form, which would otherwise free it as its owner.
  delete owned;
}

TEST_F(ServicesTest, DragAndDropObjectKeepsItsPositionsAndSetsTheCursor) {
  auto* control = new TqcControl(form);
  control->SetParent(form);
  control->SetBounds(10, 10, 100, 100);
  ShowForm();
  MoveTo(control, 30, 40);
  Pump();
  TqcDragAndDropObject obj(control);
  // (-1, -1) stands for no position yet, until Init reads the pointer in the control's coordinates
  // into both fields.
  EXPECT_EQ(obj.PrevMousePos(), TPoint(-1, -1));
  EXPECT_EQ(obj.CurMousePos(), TPoint(-1, -1));
  EXPECT_EQ(obj.Control(), control);
  EXPECT_EQ(obj.Canvas(), control->qcCanvas());
  obj.Init();
  EXPECT_EQ(obj.CurMousePos(), TPoint(30, 40));
  EXPECT_EQ(obj.PrevMousePos(), TPoint(30, 40));
  // Set so that the clearing done by the next drag step can be seen.
  obj.SetDirty(true);
  bool accepted = false;
  obj.DoDragAndDrop(TPoint(35, 45), accepted);
  // Each step moves the current position into the previous one before storing the new point.
  EXPECT_EQ(obj.PrevMousePos(), TPoint(30, 40));
  EXPECT_EQ(obj.CurMousePos(), TPoint(35, 45));
  EXPECT_FALSE(obj.Dirty());
  EXPECT_EQ(Screen()->Cursor(), crNoDrop);
  accepted = true;
  obj.DoDragAndDrop(TPoint(36, 46), accepted);
  EXPECT_EQ(Screen()->Cursor(), crDrag);
  obj.DoEndDragAndDrop(true);
  EXPECT_TRUE(obj.Dirty());
  Screen()->SetCursor(crDefault);
}

TEST_F(ServicesTest, DragControlObjectShowsTheCopyCursorWithCtrlOverALibraryControl) {
  auto* control = new TqcControl(form);
  control->SetParent(form);
  control->SetBounds(10, 10, 100, 100);
  ShowForm();
  TqcDragControlObject obj(control);
  TPoint over = At(control, 50, 50);
  // Taken without Ctrl as the baseline: an accepted drop over the control alone does not give the
  // copy cursor.
  TCursor plain = obj.GetDragCursor(true, over.X, over.Y);
  EXPECT_NE(plain, crqcDragCopy);
  InputKey(VK_CONTROL, true);
  // The key press has to be processed before the key state shows it.
  Pump();
  EXPECT_EQ(obj.GetDragCursor(true, over.X, over.Y), crqcDragCopy);
  EXPECT_NE(obj.GetDragCursor(false, over.X, over.Y), crqcDragCopy);
  TPoint outside = At(form, 300, 250);
  // Ctrl and acceptance both hold here, but the point is over the bare form.
  EXPECT_NE(obj.GetDragCursor(true, outside.X, outside.Y), crqcDragCopy);
  // Released so that Ctrl does not stay down for later tests.
  InputKey(VK_CONTROL, false);
  Pump();
}

}  // namespace
