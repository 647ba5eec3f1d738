// The class library's drag and drop as a view's site passes it to the view's
// controller: a drag from another control entering, moving over, leaving and
// dropping on the site, a drag ended over it without a drop, and a drag that
// starts from the site with the cursor its controller asks for, driven by the
// window system's mouse input.
#include <gtest/gtest.h>

#include "controls/qcControls.h"
#include "grid_test_support.h"
#include "grid/qcGridCommon.h"

namespace qcgridtest {
namespace {

// Writes down every drag call the site passes on, in the site's coordinates.
class TDragLogController : public TqcCustomGridController {
public:
  using TqcCustomGridController::TqcCustomGridController;
  std::vector<String> Log;
  TCursor DragCursorNumber = crqcGridMultiDrag;
  TControl* Target = nullptr;  // the control a drag from the site ended on

  void StartDrag(TDragObject*& ADragObject) override {
    Log.push_back(String("start") + (ADragObject ? " with an object" : ""));
  }
  void DragOver(TObject* ASource, int X, int Y, TDragState AState, bool& AAccept) override {
    (void)ASource;
    static const char* const kStates[] = {"enter", "leave", "move"};
    Log.push_back(String(kStates[AState]) + " " + Point(X, Y) + (AAccept ? " accepted" : " refused"));
  }
  void DragDrop(TObject* ASource, int X, int Y) override {
    (void)ASource;
    Log.push_back("drop " + Point(X, Y));
  }
  void EndDrag(TObject* ATarget, int X, int Y) override {
    Target = dynamic_cast<TControl*>(ATarget);
    Log.push_back(String(ATarget ? "end " : "end nowhere ") + Point(X, Y));
  }
  TCursor GetDragCursor(bool AAccepted) override { return AAccepted ? DragCursorNumber : crqcGridNoDrop; }

private:
  static String Point(int X, int Y) { return IntToStr(X) + "," + IntToStr(Y); }
};

class TDragLogView : public TTestGridView {
public:
  using TTestGridView::TTestGridView;
  TqcCustomGridControllerClass GetControllerClass() override {
    return [](TqcCustomGridView* V) -> TqcCustomGridController* { return new TDragLogController(V); };
  }
  TDragLogController* LogController() const { return static_cast<TDragLogController*>(Controller()); }
};

class GridSiteDrag : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    grid->SetBounds(10, 10, 250, 300);
    TqcGridLevel* level = grid->RootLevel()->Add();
    view = qcCreateGridView<TDragLogView>(form);
    for (int i = 0; i < 5; ++i) view->Records.push_back("record " + IntToStr(i + 1));
    level->SetGridView(view);
    // another control beside the grid: where drags come from and go to
    other = new TqcControl(form);
    other->SetParent(form);
    other->SetBounds(280, 10, 120, 300);
    ShowForm();
    site = view->ViewInfo()->Site();
    ASSERT_NE(site, nullptr);
    ASSERT_TRUE(site->HandleAllocated());
  }
  void TearDown() override {
    InputMouseButton(ibLeft, false);
    Pump();
    QcGridTest::TearDown();
  }
  static void MoveTo(TControl* AControl, int X, int Y) {
    TPoint p = AControl->ClientToScreen(TPoint(X, Y));
    InputMouseMove(p.X, p.Y);
    Pump();
  }
  std::vector<String>& Log() { return view->LogController()->Log; }
  // A control's drag names the control or its own drag object as the source.
  static TObject* SourceControl(TObject* ASource) {
    auto* object = dynamic_cast<TBaseDragControlObject*>(ASource);
    return object ? object->Control() : ASource;
  }
  // A press on the site: the site waits in a loop of its own for the pointer to
  // leave the press area, so the move that does so is sent with the press.
  void PressOnSiteAndMoveTo(TControl* AControl, int X, int Y) {
    MoveTo(site, 30, 15);
    TPoint p = AControl->ClientToScreen(TPoint(X, Y));
    InputMouseButton(ibLeft, true);
    InputMouseMove(p.X, p.Y);
    Pump();
  }
  TDragLogView* view = nullptr;
  TqcGridSite* site = nullptr;
  TqcControl* other = nullptr;
};

// A drag from the other control over the site, ended as the case says.
TEST_F(GridSiteDrag, DragOverTheSiteReachesTheControllerWithItsStatesTheDropAndTheLeaving) {
  enum TEnd { eDrop, eRightButton, eLeaveGrid };
  struct TCase {
    const char* name;
    bool siteAccepts;
    TEnd end;
    std::vector<String> log;
  };
  const TCase cases[] = {
      {"dropped where accepted", true, eDrop, {"enter 30,15 accepted", "move 30,15 accepted", "move 40,50 accepted",
                                               "drop 40,50"}},
      // released where refused: the drag ends over the site without a drop
      {"released where refused", false, eDrop, {"enter 30,15 refused", "move 30,15 refused", "move 40,50 refused",
                                                "leave 40,50 refused"}},
      {"cancelled by the right button", true, eRightButton,
       {"enter 30,15 accepted", "move 30,15 accepted", "move 40,50 accepted", "leave 40,50 accepted"}},
      {"moved off the grid", true, eLeaveGrid,
       {"enter 30,15 accepted", "move 30,15 accepted", "move 40,50 accepted", "leave 290,50 accepted"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.siteAccepts)
      site->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& AAccept) { AAccept = true; };
    else
      site->OnDragOver = nullptr;
    int drops = 0;
    site->OnDragDrop = [&](TObject*, TObject* ASource, int, int) {
      EXPECT_EQ(SourceControl(ASource), other) << "the source is the control the drag came from";
      ++drops;
    };
    Log().clear();
    MoveTo(other, 20, 20);
    InputMouseButton(ibLeft, true);
    Pump();
    other->BeginDrag(true);
    MoveTo(site, 30, 15);
    MoveTo(site, 40, 50);
    switch (c.end) {
      case eDrop: InputMouseButton(ibLeft, false); break;
      case eRightButton: InputMouseButton(ibRight, true), InputMouseButton(ibRight, false); break;
      case eLeaveGrid:
        MoveTo(site, 290, 50);
        InputMouseButton(ibLeft, false);
        break;
    }
    Pump();
    InputMouseButton(ibLeft, false);
    Pump();
    EXPECT_FALSE(other->Dragging());
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(drops, c.end == eDrop && c.siteAccepts ? 1 : 0) << "the view's own drop event comes first, once";
    AdvanceManualClock(GetDoubleClickTime() + 1);
  }
}

// A drag from the site: its controller hears the start and the end, and the
// window system shows the cursor the drag object asks for where it is.
TEST_F(GridSiteDrag, DragFromTheSiteShowsTheControllersCursorAndEndsThere) {
  ASSERT_NE(Screen()->Cursors(crqcGridMultiDrag), Screen()->Cursors(crqcGridDrag));
  ASSERT_NE(Screen()->Cursors(crqcGridMultiDrag), Screen()->Cursors(crNoDrop));
  int otherDrops = 0;
  other->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& AAccept) { AAccept = true; };
  other->OnDragDrop = [&](TObject*, TObject* ASource, int, int) {
    EXPECT_EQ(SourceControl(ASource), site);
    ++otherDrops;
  };
  site->OnEndDrag = [&](TObject*, TObject* ATarget, int X, int Y) {
    EXPECT_EQ(ATarget, other);
    Log().push_back("end event " + IntToStr(X) + "," + IntToStr(Y));
  };
  site->DragMode = dmAutomatic;
  PressOnSiteAndMoveTo(other, 20, 10);
  EXPECT_TRUE(site->Dragging());
  Log().clear();
  MoveTo(other, 20, 40);
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crqcGridMultiDrag)) << "over a control that accepts";
  // over the form itself, which takes no drop: the class library's refusal
  TPoint formPoint = form->ClientToScreen(TPoint(265, 200));
  InputMouseMove(formPoint.X, formPoint.Y);
  Pump();
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crNoDrop));
  view->LogController()->DragCursorNumber = crqcGridDrag;
  MoveTo(other, 20, 60);
  // the cursor was chosen when the drag began
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crqcGridMultiDrag));
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_FALSE(site->Dragging());
  EXPECT_EQ(otherDrops, 1);
  EXPECT_EQ(view->LogController()->Target, other);
  // the site's own end event first, then its controller, at the drop point of the target
  EXPECT_EQ(Log(), (std::vector<String>{"end event 20,60", "end 20,60"}));
  EXPECT_EQ(GetCursor(), Screen()->Cursors(crDefault)) << "the pointer's own cursor again after the drop";
}

// The controller hears the start of a drag from the site; cancelled, the drag
// ends nowhere.
TEST_F(GridSiteDrag, DragFromTheSiteCancelledEndsNowhere) {
  site->DragMode = dmAutomatic;
  PressOnSiteAndMoveTo(other, 20, 10);
  EXPECT_EQ(Log(), std::vector<String>{"start with an object"});
  MoveTo(other, 20, 40);
  InputMouseButton(ibRight, true);
  Pump();
  EXPECT_FALSE(site->Dragging());
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back(), "end nowhere 0,0");
  EXPECT_EQ(view->LogController()->Target, nullptr);
  InputMouseButton(ibRight, false);
}

}  // namespace
}  // namespace qcgridtest
