// The queue's choice of the next window to paint: front windows first, a
// window before its children, only windows that can be seen, and nothing for
// windows validated or destroyed after they were invalidated.
#include "test_gui_support.h"

#include <algorithm>

using namespace guitest;

namespace {
class PaintOrderTest : public GuiTest {
protected:
  // The windows that got WM_PAINT (or WM_NCPAINT), in order.
  static std::vector<HWND> Painted(UINT msg = WM_PAINT) {
    std::vector<HWND> out;
    for (auto& e : Log())
      if (e.msg == msg) out.push_back(e.wnd);
    return out;
  }
};
}  // namespace

TEST_F(PaintOrderTest, FrontWindowsFirstEachBeforeItsChildrenChildrenFrontFirst) {
  HWND back = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND front = MakeTop(50, 50, 200, 200, WS_POPUP | WS_VISIBLE);
  // a child made later lies in front; a is then raised above b
  HWND a = MakeChild(front, 0, 0, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND b = MakeChild(front, 50, 50, 100, 100, WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND aa = MakeChild(a, 10, 10, 20, 20, WS_VISIBLE);
  HWND bb = MakeChild(b, 10, 10, 20, 20, WS_VISIBLE);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  ClearLog();
  // invalidated in an order unlike the painting order
  for (HWND w : {bb, back, aa, b, a, front}) {
    TRect r(0, 0, 5, 5);
    InvalidateRect(w, &r, false);
  }
  Pump();
  EXPECT_EQ(Painted(), (std::vector<HWND>{front, a, aa, b, bb, back}));
}

TEST_F(PaintOrderTest, HiddenWindowsKeepTheirUpdateUntilShown) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND holder = MakeChild(top, 0, 0, 100, 100, WS_VISIBLE);
  HWND inner = MakeChild(holder, 10, 10, 50, 50, WS_VISIBLE);
  Pump();
  ClearLog();
  InvalidateRect(inner, nullptr, false);
  ShowWindow(holder, SW_HIDE);
  Pump();
  auto hidden = Painted();
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), inner), 0);
  ClearLog();
  ShowWindow(holder, SW_SHOWNA);
  Pump();
  auto painted = Painted();
  EXPECT_EQ(std::count(painted.begin(), painted.end(), inner), 1);
  // and once painted nothing is left to do
  ClearLog();
  Pump();
  EXPECT_TRUE(Painted().empty());
}

TEST_F(PaintOrderTest, ValidatedAndDestroyedWindowsAreNotPainted) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND kept = MakeChild(top, 0, 0, 50, 50, WS_VISIBLE);
  HWND gone = MakeChild(top, 60, 0, 50, 50, WS_VISIBLE);
  HWND other = MakeChild(top, 120, 0, 50, 50, WS_VISIBLE);
  Pump();
  ClearLog();
  InvalidateRect(kept, nullptr, false);
  InvalidateRect(gone, nullptr, false);
  InvalidateRect(other, nullptr, false);
  ValidateRect(kept, nullptr);
  DestroyWindow(gone);
  Pump();
  // the parent repaints where the destroyed child was
  EXPECT_EQ(Painted(), (std::vector<HWND>{top, other}));
}

TEST_F(PaintOrderTest, AFrameAloneIsPainted) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND framed = MakeChild(top, 10, 10, 80, 80, WS_VISIBLE | WS_BORDER);
  Pump();
  ClearLog();
  RedrawWindow(framed, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE);
  ValidateRect(framed, nullptr);  // the client is done; the frame is still to draw
  Pump();
  EXPECT_EQ(Painted(WM_NCPAINT), std::vector<HWND>{framed});
}

TEST_F(PaintOrderTest, PeekingForOneWindowFindsOnlyItsOwnPaints) {
  HWND top = MakeTop(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND first = MakeChild(top, 0, 0, 50, 50, WS_VISIBLE);
  HWND second = MakeChild(top, 60, 0, 50, 50, WS_VISIBLE);
  HWND inside = MakeChild(second, 5, 5, 20, 20, WS_VISIBLE);
  Pump();
  InvalidateRect(first, nullptr, false);
  InvalidateRect(inside, nullptr, false);
  TMsg m;
  ASSERT_TRUE(PeekMessage(m, second, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, inside);
  ASSERT_TRUE(PeekMessage(m, first, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, first);
  ValidateRect(inside, nullptr);
  EXPECT_FALSE(PeekMessage(m, second, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}
