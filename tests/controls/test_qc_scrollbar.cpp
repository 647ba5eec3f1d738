// The painted scroll bar: thumb geometry, hit tests, held arrows on the manual
// clock, thumb dragging with and without the tolerance rectangle, the scroll
// event, bad ranges, a bar destroyed inside its own event, and each look painted.
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "controls/qcScrollBar.h"
#include "test_qc_controls_support.h"

using namespace qcctest;

namespace {

// Shared fixture for the painted scroll bar. Tests create a bar on the form, drive it with
// simulated pointer input and the manual clock, and read back its position, parts and recorded
// scroll events. Pump() comes before the checks so that queued input has been handled.
class QcScrollBarTest : public QcFormTest {
protected:
  TqcScrollBar* Make(TScrollBarKind kind, int length, int thickness = 16) {
    // The form is passed as the owner, so a bar that a test leaves alone goes with the form; tests
    // that delete one earlier do it to start the next case with a fresh bar.
    auto* bar = new TqcScrollBar(form);
    bar->SetParent(form);
    // The kind is set before the bounds because changing it swaps width and height; the other
    // order would turn the requested size round.
    bar->SetKind(kind);
    if (kind == sbHorizontal)
      bar->SetBounds(10, 10, length, thickness);
    else
      bar->SetBounds(10, 10, thickness, length);
    return bar;
  }
  // Records every scroll code and the position it came with.
  void Record(TqcScrollBar* bar) {
    // The position is copied as the event delivers it and left unchanged, so recording does not
    // influence the scroll.
    bar->OnScroll = [this](TObject*, TScrollCode code, int& pos) { scrolls.push_back({code, pos}); };
  }
  struct TCall {
    TScrollCode code;
    int pos;
  };
  // Events in order of arrival. It lives as long as the fixture, so a test that loops over several
  // bars has to clear it between them.
  std::vector<TCall> scrolls;
  int Count(TScrollCode code) const {
    int n = 0;
    for (const TCall& c : scrolls) n += c.code == code;
    return n;
  }
};

// One row of the geometry table: the scroll parameters and the pixels the thumb should cover, end
// exclusive. The two thumb pixels are ignored when hasThumb is false.
struct TThumbCase {
  const char* name;
  TScrollBarKind kind;
  int length;
  int min, max, page, pos;
  bool hasThumb;
  int thumbStart, thumbEnd;  // along the bar
};

// Without a page the thumb is 16 pixels and travels 84 - 16 = 68, so position 50 of 0..100 starts
// at 16 + 34 = 50. With a page the thumb is a share of the track: 10 of 100 positions gives 84 *
// 10 / 100 = 8 pixels, and the last start is 99 - 10 + 1 = 90. The INT_MIN..INT_MAX rows span 2^32
// positions, more than 32-bit arithmetic can hold.
TEST_F(QcScrollBarTest, ThumbGeometryFollowsRangePageAndPosition) {
  // The pixel numbers in the table assume these two sizes, so the test stops here if the metrics
  // differ.
  ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  ASSERT_EQ(GetSystemMetrics(SM_CXHTHUMB), 16);
  // 116 pixels: arrows of 16 leave a track of 84 from 16 to 100
  const TThumbCase cases[] = {
      {"no page, at the start", sbHorizontal, 116, 0, 100, 0, 0, true, 16, 32},
      {"no page, in the middle", sbHorizontal, 116, 0, 100, 0, 50, true, 50, 66},
      {"no page, at the end", sbHorizontal, 116, 0, 100, 0, 100, true, 84, 100},
      {"page of ten", sbHorizontal, 116, 0, 99, 10, 0, true, 16, 24},
      {"page of ten at the last page", sbHorizontal, 116, 0, 99, 10, 90, true, 92, 100},
      {"page of ten past the last page", sbHorizontal, 116, 0, 99, 10, 99, true, 92, 100},
      {"minimum other than zero", sbHorizontal, 116, 50, 150, 0, 100, true, 50, 66},
      {"max equals min", sbHorizontal, 116, 5, 5, 0, 5, false, 0, 0},
      {"max equals min with a page", sbHorizontal, 116, 5, 5, 1, 5, false, 0, 0},
      {"page beyond the range", sbHorizontal, 116, 50, 100, 100, 70, true, 16, 100},
      {"shorter than two arrows", sbHorizontal, 20, 0, 100, 0, 50, false, 0, 0},
      {"track shorter than the thumb", sbHorizontal, 40, 0, 100, 0, 50, false, 0, 0},
      {"track shorter than the smallest thumb", sbHorizontal, 39, 0, 100, 10, 0, false, 0, 0},
      {"vertical, in the middle", sbVertical, 116, 0, 100, 0, 50, true, 50, 66},
      {"32-bit limits, no page", sbHorizontal, 116, INT_MIN, INT_MAX, 0, INT_MAX, true, 84, 100},
      {"32-bit limits, middle", sbHorizontal, 116, INT_MIN, INT_MAX, 0, 0, true, 50, 66},
      {"32-bit limits, page", sbHorizontal, 116, INT_MIN, INT_MAX, INT_MAX, INT_MAX, true, 58, 100},
  };
  for (const TThumbCase& c : cases) {
    SCOPED_TRACE(c.name);
    TqcScrollBar* bar = Make(c.kind, c.length);
    bar->SetScrollParams(c.min, c.max, c.pos, c.page);
    EXPECT_EQ(bar->HasThumb(), c.hasThumb);
    const TRect& t = bar->ThumbRect();
    bool horz = c.kind == sbHorizontal;
    if (c.hasThumb) {
      EXPECT_EQ(horz ? t.Left : t.Top, c.thumbStart);
      EXPECT_EQ(horz ? t.Right : t.Bottom, c.thumbEnd);
      const TRect& before = bar->PageBeforeRect();
      const TRect& after = bar->PageAfterRect();
      // The page areas must touch the thumb on both sides, leaving no gap or overlap for a hit
      // test to fall into.
      EXPECT_EQ(horz ? before.Right : before.Bottom, c.thumbStart);
      EXPECT_EQ(horz ? after.Left : after.Top, c.thumbEnd);
    } else {
      EXPECT_TRUE(bar->PageBeforeRect().IsEmpty());
      EXPECT_TRUE(bar->PageAfterRect().IsEmpty());
    }
    // A bar too short for two full arrows splits its length between them: 20 pixels give two
    // arrows of 10 and no track, while 39 still gives arrows of 16 and a track of 7.
    int arrow = std::min(16, c.length / 2);
    const TRect& first = bar->FirstArrowRect();
    const TRect& second = bar->SecondArrowRect();
    EXPECT_EQ(horz ? first.Width() : first.Height(), arrow);
    EXPECT_EQ(horz ? second.Left : second.Top, c.length - arrow);
    delete bar;
  }
}

TEST_F(QcScrollBarTest, ZeroSizedBarHasNoPartsAndNoThumb) {
  TqcScrollBar* bar = Make(sbHorizontal, 0, 0);
  // The widest range together with no pixels at all: the geometry has to cope with both extremes
  // at once, in either orientation.
  bar->SetScrollParams(INT_MIN, INT_MAX, 0, INT_MAX);
  EXPECT_FALSE(bar->HasThumb());
  EXPECT_EQ(bar->GetPartAt(TPoint(0, 0)), sbpNone);
  bar->SetKind(sbVertical);
  EXPECT_FALSE(bar->HasThumb());
}

TEST_F(QcScrollBarTest, BadRangeRaisesAndKeepsTheOldValues) {
  TqcScrollBar* bar = Make(sbHorizontal, 116);
  bar->SetScrollParams(0, 50, 20, 10);
  // Taken as a copy, so the comparison further down is with the geometry from before the failed
  // calls.
  TRect thumb = bar->ThumbRect();
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  // The first set has a maximum of 5 below the minimum of 10; the second has a page of 11 above
  // the maximum of 10. Both are refused as a whole, so no part of the set may be stored.
  for (auto params : {std::vector<int>{10, 5, 0, 0}, std::vector<int>{0, 10, 0, 11}}) {
    try {
      bar->SetScrollParams(params[0], params[1], params[2], params[3]);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), "Scrollbar property out of range");
    }
  }
  // The single setter obeys the same rule: -1 lies below the current minimum of 0.
  EXPECT_THROW(bar->SetMax(-1), EInvalidOperation);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 50);
  EXPECT_EQ(bar->Position(), 20);
  EXPECT_EQ(bar->PageSize(), 10);
  EXPECT_EQ(bar->ThumbRect(), thumb);
  EXPECT_EQ(changes, 0);
  // the position is clamped; a change of the position alone tells OnChange
  bar->SetPosition(500);
  // The limit is Max itself, not the start of the last page, which would be 50 - 10 + 1 = 41.
  EXPECT_EQ(bar->Position(), 50);
  bar->SetPageSize(5);
  // The one change comes from the position going from 20 to 50; the new page size adds none.
  EXPECT_EQ(changes, 1);
  // The same position again, so OnChange stays silent.
  bar->SetScrollParams(0, 50, 50, 5);
  EXPECT_EQ(changes, 1);
}

TEST_F(QcScrollBarTest, HitTestFindsArrowsThumbAndPageAreas) {
  TqcScrollBar* bar = Make(sbVertical, 116);
  bar->SetScrollParams(0, 100, 50, 0);  // thumb from 50 to 66
  // Pairs of points on either side of each border. Parts include their first pixel and exclude
  // their last edge: 15 is still the arrow and 16 already the page area, while 116 along and 16
  // across lie outside the bar.
  const std::pair<TPoint, TqcScrollBarPart> cases[] = {
      {{8, 0}, sbpLineUp},     {{8, 15}, sbpLineUp},      {{8, 16}, sbpPageUp},  {{8, 49}, sbpPageUp},
      {{8, 50}, sbpThumbnail}, {{8, 65}, sbpThumbnail},   {{8, 66}, sbpPageDown}, {{8, 99}, sbpPageDown},
      {{8, 100}, sbpLineDown}, {{8, 115}, sbpLineDown},   {{8, 116}, sbpNone},   {{16, 50}, sbpNone},
      {{-1, 50}, sbpNone},
  };
  for (const auto& [p, part] : cases) EXPECT_EQ(bar->GetPartAt(p), part) << p.X << "," << p.Y;
  bar->SetScrollParams(0, 0, 0, 0);  // no thumb: only the arrows answer
  EXPECT_EQ(bar->GetPartAt(TPoint(8, 5)), sbpLineUp);
  EXPECT_EQ(bar->GetPartAt(TPoint(8, 50)), sbpNone);
}

// The second arrow of this bar covers 184 to 200. The press steps once at once, the first repeat
// comes after 400 ms and later ones every 60 ms, so 120 ms more gives two steps, from 3 to 5.
TEST_F(QcScrollBarTest, HeldArrowStepsAtOnceThenAfter400ThenEvery60WhileOverIt) {
  TqcScrollBar* bar = Make(sbHorizontal, 200);
  ShowForm();
  MoveTo(bar, 195, 8);  // the second arrow
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(bar->Position(), 1);
  EXPECT_EQ(bar->PressedPart(), sbpLineDown);
  AdvanceManualClock(399);
  EXPECT_EQ(bar->Position(), 1);
  AdvanceManualClock(1);
  EXPECT_EQ(bar->Position(), 2);
  AdvanceManualClock(60);
  EXPECT_EQ(bar->Position(), 3);
  AdvanceManualClock(120);
  EXPECT_EQ(bar->Position(), 5);
  // off the arrow: no steps, but the arrow stays pressed
  MoveTo(bar, 100, 8);
  Pump();
  AdvanceManualClock(300);
  EXPECT_EQ(bar->Position(), 5);
  EXPECT_EQ(bar->PressedPart(), sbpLineDown);
  // The pressed part and its look are separate: the arrow keeps the press while it is drawn as
  // normal, which lets stepping resume when the pointer returns.
  EXPECT_EQ(bar->GetPartState(sbpLineDown), qcbsNormal);
  MoveTo(bar, 195, 8);
  Pump();
  EXPECT_EQ(bar->GetPartState(sbpLineDown), qcbsPressed);
  AdvanceManualClock(60);
  // Coming back adds no step of its own; the single step here is the one from the 60 ms that
  // passed.
  EXPECT_EQ(bar->Position(), 6);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(bar->PressedPart(), sbpNone);
  // Longer than the initial delay, to show that releasing the button ended the repeats.
  AdvanceManualClock(500);
  EXPECT_EQ(bar->Position(), 6);
}

TEST_F(QcScrollBarTest, HeldPageAreaStopsWhenTheThumbReachesThePointer) {
  TqcScrollBar* bar = Make(sbHorizontal, 200);  // track 16..184
  bar->SetScrollParams(0, 100, 0, 10);
  bar->LargeChange = 10;
  Record(bar);
  ShowForm();
  MoveTo(bar, 120, 8);
  InputMouseButton(ibLeft, true);
  Pump();
  EXPECT_EQ(bar->Position(), 10);
  // Time for some twenty repeats, more than the nine pages needed to reach the last page at 91.
  // Stopping short of it therefore comes from the pointer, not from the clock or the range.
  AdvanceManualClock(400 + 60 * 20);
  // the thumb now covers the pointer: the steps ended there
  int pos = bar->Position();
  EXPECT_GT(pos, 10);
  EXPECT_LT(pos, 91);
  // Worked through: the thumb is about 16 pixels and travels 152 over 91 positions, so at 50 it
  // ends near 115, short of the pointer, and at 60 it starts near 116 and covers 120.
  EXPECT_EQ(bar->GetPartAt(TPoint(120, 8)), sbpThumbnail);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(Count(scEndScroll), 1);
  // Each page step moves by LargeChange, so the number of events must match the distance; an extra
  // event without movement would show here.
  EXPECT_EQ(Count(scPageDown), pos / 10);
}

TEST_F(QcScrollBarTest, ThumbDraggedBeyondTheToleranceGoesBackUnlessUnlimited) {
  for (bool unlimited : {false, true}) {
    SCOPED_TRACE(unlimited ? "unlimited" : "limited");
    scrolls.clear();
    TqcScrollBar* bar = Make(sbHorizontal, 116);  // thumb 16 wide, track 84
    bar->UnlimitedTracking = unlimited;
    // The thumb travels 84 - 16 = 68 pixels over 68 positions, so a drag from 20 to 50 gives
    // position 30 and a thumb starting at 16 + 30 = 46.
    bar->SetScrollParams(0, 68, 0, 0);  // one pixel per position
    Record(bar);
    ShowForm();
    MoveTo(bar, 20, 8);
    InputMouseButton(ibLeft, true);
    Pump();
    EXPECT_EQ(bar->PressedPart(), sbpThumbnail);
    MoveTo(bar, 50, 8);
    Pump();
    EXPECT_EQ(bar->Position(), 30);
    EXPECT_EQ(bar->ThumbRect().Left, 46);
    // still inside: 136 pixels below the bar
    MoveTo(bar, 50, 16 + 135);
    Pump();
    EXPECT_EQ(bar->Position(), 30);
    // beyond it
    MoveTo(bar, 50, 16 + 137);
    Pump();
    // Leaving the tolerance puts the thumb back where the drag began, position 0, and reports it
    // as another scTrack. The drag itself goes on, and with UnlimitedTracking the distance does
    // not matter.
    EXPECT_EQ(bar->Position(), unlimited ? 30 : 0);
    EXPECT_EQ(scrolls.back().code, scTrack);
    InputMouseButton(ibLeft, false);
    Pump();
    EXPECT_EQ(bar->Position(), unlimited ? 30 : 0);
    // Guards the index below, which would wrap round with fewer than two events.
    ASSERT_GE(scrolls.size(), 2u);
    // A release reports the final position first and the end of the scroll last.
    EXPECT_EQ(scrolls[scrolls.size() - 2].code, scPosition);
    EXPECT_EQ(scrolls.back().code, scEndScroll);
    delete bar;
  }
}

TEST_F(QcScrollBarTest, ThumbStaysInsideTheTrackAndEndsAtMax) {
  TqcScrollBar* bar = Make(sbVertical, 216);
  // Far more positions than pixels, so one pixel of travel spans hundreds of them and rounding
  // could miss the end. The thumb at the end of its track must give exactly the last page, 99999 -
  // 99 = 99900.
  bar->SetScrollParams(0, 99999, 0, 100);
  ShowForm();
  TRect t = bar->ThumbRect();
  MoveTo(bar, 8, t.Top + 2);
  InputMouseButton(ibLeft, true);
  MoveTo(bar, 8, 400);  // inside the tolerance along the bar? no: beyond the end, but 34 along is allowed
  MoveTo(bar, 8, 216 + 30);
  Pump();
  // The pointer is 30 pixels past the bar, yet the thumb stops where the second arrow begins, at
  // 216 - 16 = 200.
  EXPECT_EQ(bar->ThumbRect().Bottom, 200);
  EXPECT_EQ(bar->Position(), 99999 - 99);
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(bar->Position(), 99999 - 99);
}

TEST_F(QcScrollBarTest, OnScrollMayChangeThePositionWhichIsClamped) {
  TqcScrollBar* bar = Make(sbHorizontal, 200);
  bar->SetScrollParams(10, 100, 50, 0);
  ShowForm();
  const std::pair<int, int> cases[] = {{1000, 100}, {-5, 10}, {70, 70}};
  for (const auto& [asked, got] : cases) {
    // The init capture copies the value because a structured binding cannot be captured by name
    // before C++20. Only scLineDown is altered, so the end of the scroll leaves the result alone.
    bar->OnScroll = [asked = asked](TObject*, TScrollCode code, int& pos) {
      if (code == scLineDown) pos = asked;
    };
    Click(bar, 195, 8);
    Pump();
    EXPECT_EQ(bar->Position(), got);
  }
  // a scroll notification sent to the bar runs the same steps
  bar->OnScroll = nullptr;
  // The low word carries the scroll code and the high word the position, which matters for
  // scPosition below. scTop goes to Min, here 10.
  bar->Perform(CN_HSCROLL, MAKEWPARAM(scTop, 0), 0);
  EXPECT_EQ(bar->Position(), 10);
  bar->Perform(CN_HSCROLL, MAKEWPARAM(scPosition, 60), 0);
  EXPECT_EQ(bar->Position(), 60);
}

TEST_F(QcScrollBarTest, BarDestroyedInsideItsOwnEventsIsNotTouchedAgain) {
  // The three codes cover different moments: a step on pressing the arrow, tracking with the thumb
  // held, and the end of the scroll on release.
  for (TScrollCode killer : {scLineDown, scTrack, scEndScroll}) {
    TqcScrollBar* bar = Make(sbHorizontal, 200);
    ShowForm();
    bool destroyed = false;
    bar->OnScroll = [&, killer](TObject*, TScrollCode code, int&) {
      if (code == killer && !destroyed) {
        // Set before the delete, since the bar takes its stored handler and the captures with it;
        // nothing captured may be read afterwards.
        destroyed = true;
        delete bar;
      }
    };
    int x = killer == scTrack ? 20 : 195;
    MoveTo(bar, x, 8);
    InputMouseButton(ibLeft, true);
    Pump();
    // Lets the initial delay run out, so a repeat timer that outlived the bar would fire here.
    AdvanceManualClock(500);
    InputMouseButton(ibLeft, false);
    Pump();
    EXPECT_TRUE(destroyed);
    if (!destroyed) delete bar;
  }
  // and by OnChange
  TqcScrollBar* bar = Make(sbHorizontal, 200);
  ShowForm();
  // The click moves the position from 0 to 1, so the bar goes away in the middle of its own step.
  bar->OnChange = [&](TObject*) { delete bar; };
  Click(bar, 195, 8);
  Pump();
  AdvanceManualClock(500);
}

TEST_F(QcScrollBarTest, PublishedPropertiesHaveTheirDefaults) {
  TqcScrollBar* bar = Make(sbHorizontal, 100);
  const TClassInfo* info = bar->ClassInfo();
  std::set<String> names;
  for (const TPropInfo* p : info->PropList()) names.insert(p->Name);
  for (const char* name : {"Kind", "LargeChange", "LookAndFeel", "Max", "Min", "PageSize", "Position", "SmallChange",
                           "UnlimitedTracking", "Enabled", "Visible", "Align", "Anchors", "Ctl3D", "DragKind"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_EQ(GetOrdProp(bar, "Max"), 100);
  // Setting the property by name has the same effect as the setter: the 100 by 16 bar becomes 16
  // by 100.
  SetOrdProp(bar, "Kind", sbVertical);
  EXPECT_EQ(bar->Kind(), sbVertical);
  EXPECT_EQ(bar->Width(), 16);
  EXPECT_EQ(bar->Height(), 100);
}

// Each look draws the parts: arrows differ from the track, the thumb from its
// page areas, and a hot-tracking look shows the hot arrow.
TEST_F(QcScrollBarTest, EachLookPaintsArrowsTrackAndThumb) {
  struct TLook {
    const char* name;
    TqcLookAndFeelKind kind;
    bool native;
  };
  const TLook looks[] = {{"standard", lfStandard, false}, {"flat", lfFlat, false}, {"ultraflat", lfUltraFlat, false},
                         {"native", lfStandard, true}};
  form->SetColor(clWhite);
  // Holds the horizontal bars only, two for each look with the enabled one first, so bar i belongs
  // to looks[i / 2] and an odd i is disabled.
  std::vector<TqcScrollBar*> bars;
  int y = 10;
  for (const TLook& look : looks) {
    for (bool enabled : {true, false}) {
      TqcScrollBar* bar = Make(sbHorizontal, 200);
      bar->SetTop(y);
      bar->LookAndFeel()->SetKind(look.kind);
      bar->LookAndFeel()->SetNativeStyle(look.native);
      bar->SetScrollParams(0, 100, 30, 20);
      bar->SetEnabled(enabled);
      bars.push_back(bar);
      y += 20;
    }
    // The vertical bars appear in the saved picture but are not sampled below. Their left edges
    // run from 250 in steps of 20, clear of the horizontal bars, which end at 210.
    TqcScrollBar* v = Make(sbVertical, 120);
    v->SetLeft(230 + 20 * int(bars.size() / 2));
    v->LookAndFeel()->SetKind(look.kind);
    v->LookAndFeel()->SetNativeStyle(look.native);
    v->SetScrollParams(0, 100, 60, 0);
  }
  ShowForm();
  form->Repaint();
  Pump();
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_scrollbar_looks.png"));
  HWND wnd = form->Handle();
  for (size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(looks[i / 2].name + String(i % 2 ? " disabled" : " enabled"));
    TqcScrollBar* bar = bars[i];
    TPoint o(bar->Left(), bar->Top());
    TRect t = bar->ThumbRect();
    std::set<COLORREF> arrow, track;
    for (int x = 0; x < 16; ++x)
      for (int yy = 0; yy < 16; ++yy) arrow.insert(GetWindowPixel(wnd, o.X + x, o.Y + yy));
    EXPECT_GT(arrow.size(), 1u) << "the arrow shows a glyph";
    // the thumb's face is one colour; the page area is patterned or of another colour
    std::set<COLORREF> thumbFace, page;
    for (int x = 0; x < 4; ++x)
      for (int yy = 0; yy < 4; ++yy) {
        // With range 0..100, page 20 and position 30 the thumb covers roughly 66 to 99. This patch
        // lies just left of its middle, and the one at 170 falls in the page area between the
        // thumb and the second arrow at 184.
        thumbFace.insert(GetWindowPixel(wnd, o.X + (t.Left + t.Right) / 2 - 6 + x, o.Y + 4 + yy));
        page.insert(GetWindowPixel(wnd, o.X + 170 + x, o.Y + 6 + yy));
      }
    // Disabled bars are held only to the arrow check above.
    if (bar->Enabled()) {
      EXPECT_NE(thumbFace, page) << "thumb and page area differ";
    }
  }
  // the ultra-flat arrow is hot under the pointer
  TqcScrollBar* ultra = bars[4];
  COLORREF before = GetWindowPixel(wnd, ultra->Left() + 1, ultra->Top() + 1);
  MoveTo(ultra, 5, 5);
  Pump();
  EXPECT_EQ(ultra->HotPart(), sbpLineUp);
  EXPECT_EQ(ultra->GetPartState(sbpLineUp), qcbsHot);
  COLORREF hot = GetWindowPixel(wnd, ultra->Left() + 1, ultra->Top() + 1);
  EXPECT_NE(before, hot);
  ASSERT_TRUE(form->SaveToPng(PictureDir("QM_GUI_PNG_DIR") + "qc_scrollbar_hot.png"));
  MoveTo(ultra, 50, 100);
  // The leave message is sent directly, so the hot state is cleared without depending on the
  // simulated pointer to produce it.
  ultra->Perform(CM_MOUSELEAVE, 0, 0);
  Pump();
  EXPECT_EQ(ultra->HotPart(), sbpNone);
}

}  // namespace
