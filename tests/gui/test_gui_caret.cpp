// The caret's block is inverted only where its window shows: inside every
// ancestor's client area, around children the window clips, and nowhere while
// the window is hidden.
#include "test_gui_support.h"

using namespace guitest;

namespace {
class CaretTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    FBlink = GetCaretBlinkTime();
    SetCaretBlinkTime(1000000);  // no blinking while the test looks
  }
  void TearDown() override {
    DestroyCaret();
    SetCaretBlinkTime(FBlink);
    GuiTest::TearDown();
  }
  // The top level's pixels of row y from x0 to x1 (inclusive), 'X' black, '.' white.
  static std::string Row(HWND top, int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) {
      COLORREF c = GetWindowPixel(top, x, y);
      s += c == RGB(0, 0, 0) ? 'X' : c == RGB(255, 255, 255) ? '.' : '?';
    }
    return s;
  }

private:
  UINT FBlink = 0;
};
}  // namespace

TEST_F(CaretTest, BlockStopsAtTheParentsClientArea) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND parent = MakeChild(top, 10, 10, 50, 50);
  HWND child = MakeChild(parent, 40, 10, 40, 20);  // half of it outside the parent
  Pump();
  ASSERT_TRUE(CreateCaret(child, nullptr, 20, 4));
  SetCaretPos(0, 0);
  ShowCaret(child);
  // the child starts at x 50 of the top level; the parent ends before x 60
  EXPECT_EQ(Row(top, 21, 48, 62), "..XXXXXXXXXX...");
  EXPECT_EQ(Row(top, 24, 48, 62), "...............");  // below the block
  HideCaret(child);
  EXPECT_EQ(Row(top, 21, 48, 62), "...............");
}

TEST_F(CaretTest, BlockLeavesChildrenOfAClippingWindowAlone) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND parent = MakeChild(top, 0, 0, 80, 80, WS_CLIPCHILDREN);
  MakeChild(parent, 30, 30, 10, 10);
  Pump();
  ASSERT_TRUE(CreateCaret(parent, nullptr, 20, 5));
  SetCaretPos(25, 30);
  ShowCaret(parent);
  EXPECT_EQ(Row(top, 32, 23, 46), "..XXXXX..........XXXXX..");
  // moving takes it off its old place whole
  SetCaretPos(5, 60);
  EXPECT_EQ(Row(top, 32, 23, 46), "........................");
  EXPECT_EQ(Row(top, 62, 3, 26), "..XXXXXXXXXXXXXXXXXXXX..");
}

TEST_F(CaretTest, HiddenWindowGetsNoBlock) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 10, 10, 40, 40);
  Pump();
  ShowWindow(child, SW_HIDE);
  Pump();
  ASSERT_TRUE(CreateCaret(child, nullptr, 4, 4));
  SetCaretPos(0, 0);
  ShowCaret(child);
  EXPECT_EQ(Row(top, 11, 8, 16), ".........");
}
