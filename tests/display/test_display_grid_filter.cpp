// The column filter drop-down of the history grid on a real X server: a click
// on a header's filter button shows the list as drawn, the pointer over an
// entry selects it and a click applies it; the arrows and Enter choose, Esc
// closes without a change.
#include "display_history_grid.h"

#include "controls/qcCustomData.h"
#include "editors/qcListBox.h"
#include "grid/qcGridFilterPopup.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SyncObjs.h"

using namespace display;

namespace {

constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d, kEscape = 0xff1b;
constexpr int kClient = 3;  // the history's Client column: C10 .. C13

class DisplayGridFilter : public DisplayHistoryGrid {
protected:
  TqcGridFilterPopup* Popup() { return qcGridFilterPopup(Controller()); }
  bool Open() { return Popup()->DroppedDown() && IsWindowVisible(Popup()->Handle()); }
  // The filter button of the Client header, in screen coordinates.
  TPoint FilterButton() {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(view->Columns(kClient));
    TqcGridColumnHeaderAreaViewInfo* button = cell ? cell->FindArea("TqcGridColumnHeaderFilterButtonViewInfo") : nullptr;
    if (!button) return TPoint();
    const TRect& r = button->Bounds;
    return view->Site()->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  void OpenByClick() {
    TPoint p = FilterButton();
    ASSERT_NE(p, TPoint());
    // a second press on the button within the double-click time is a double
    // click, which opens nothing
    WaitFor([&] { return TicksSince(lastClick) > GetDoubleClickTime() + 100; });
    X().Click(p.X, p.Y);
    lastClick = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return Open(); }));
    ASSERT_TRUE(ScreenShows(Popup()->Handle()));
  }
  int Entry(const String& AText) { return Popup()->Texts()->IndexOf(AText); }
  String Condition() {
    TqcDataFilterCriteria* filter = view->TqcCustomGridView::DataController()->Filter();
    auto* c = static_cast<TqcFilterCriteriaItem*>(filter->FindItemByItemLink(view->Columns(kClient)));
    return c ? VarToStr(c->Value()) : String();
  }
  TRect Around() {
    TRect r;
    GetWindowRect(Popup()->Handle(), r);
    return TRect(r.Left - 120, r.Top - 40, r.Right + 40, r.Bottom + 10);
  }

  uint32_t lastClick = 0;
};

}  // namespace

TEST_F(DisplayGridFilter, ChosenByMouse) {
  OpenByClick();
  Shot("grid-filter-open", Around());
  int c11 = Entry("C11");
  ASSERT_GE(c11, 0);
  TqcListBox* list = Popup()->ListBox();
  TRect row = list->InnerListBox()->ItemRect(c11);
  TPoint p = list->InnerListBox()->ClientToScreen(TPoint(20, (row.Top + row.Bottom) / 2));
  // moves in one batch are merged: each waits for the last
  X().MoveTo(p.X, p.Y - 2);
  Settle();
  X().MoveTo(p.X, p.Y);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return list->ItemIndex() == c11; })) << "the entry under the pointer is selected";
  EXPECT_TRUE(ScreenShows(Popup()->Handle()));
  Shot("grid-filter-hover", Around());
  X().Click(p.X, p.Y);
  ASSERT_TRUE(WaitFor([&] { return !Popup()->DroppedDown(); }));
  EXPECT_EQ(Condition(), "C11");
  ASSERT_TRUE(WaitFor([&] { return view->ViewInfo()->FilterViewInfo()->Visible(); })) << "the filter bar shows";
  EXPECT_TRUE(ScreenShows(window->Handle()));
  TRect w;
  GetWindowRect(window->Handle(), w);
  Shot("grid-filter-applied", w);
}

TEST_F(DisplayGridFilter, ChosenByKeysAndClosedByEsc) {
  OpenByClick();
  ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(Popup()); }));
  // (All), (Custom...), C10, C11, ...: three steps down reach C10
  for (int i = 0; i < 3; ++i) X().Tap(kDown);
  ASSERT_TRUE(WaitFor([&] { return Popup()->ListBox()->ItemIndex() == Entry("C10"); }));
  EXPECT_TRUE(ScreenShows(Popup()->Handle()));
  X().Tap(kReturn);
  ASSERT_TRUE(WaitFor([&] { return !Popup()->DroppedDown(); }));
  EXPECT_EQ(Condition(), "C10");
  // open again: C10 is selected; Esc leaves the filter as it is
  OpenByClick();
  EXPECT_EQ(Popup()->ListBox()->ItemIndex(), Entry("C10"));
  ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(Popup()); }));
  X().Tap(kDown);
  ASSERT_TRUE(WaitFor([&] { return Popup()->ListBox()->ItemIndex() == Entry("C11"); }));
  X().Tap(kEscape);
  ASSERT_TRUE(WaitFor([&] { return !Popup()->DroppedDown(); }));
  EXPECT_EQ(Condition(), "C10");
  EXPECT_TRUE(ScreenShows(window->Handle()));
}
