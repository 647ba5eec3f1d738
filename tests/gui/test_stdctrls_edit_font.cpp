// The edit window measures its text again when it is given another font, and
// keeps its measurements when the new font object is made from the same
// description (owners hand over a fresh object on every change of their state).
#include "test_stdctrls_support.h"

#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

class EditFontTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterTestClasses();
    RegisterStdControlClasses();
    top = MakeTop(100, 100, 400, 200);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    edit = CreateWindowEx(0, "EDIT", "WWWW", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 40, top);
  }
  static HFONT Font(int height) {
    TLogFont lf;
    lf.lfHeight = height;
    lf.lfFaceName = "Tahoma";
    return CreateFontIndirect(lf);
  }
  int XOf(int index) { return short(LOWORD(uintptr_t(SendMessage(edit, EM_POSFROMCHAR, WPARAM(index), 0)))); }
  HWND top = nullptr, edit = nullptr;
};

}  // namespace

TEST_F(EditFontTest, ANewFontIsMeasuredAndAnEqualOneKeepsThePositions) {
  HFONT small = Font(-13);
  SendMessage(edit, WM_SETFONT, WPARAM(small), 1);
  int smallX = XOf(3);
  ASSERT_GT(smallX, 0);
  // the old object goes before the next is made, as a font property does it:
  // the new one may get the same address
  DeleteObject(static_cast<void*>(small));
  HFONT large = Font(-26);
  SendMessage(edit, WM_SETFONT, WPARAM(large), 1);
  int largeX = XOf(3);
  EXPECT_GT(largeX, smallX + smallX / 2);
  DeleteObject(static_cast<void*>(large));
  HFONT same = Font(-26);
  SendMessage(edit, WM_SETFONT, WPARAM(same), 1);
  EXPECT_EQ(XOf(3), largeX);
  // typing after the swap measures the new text with the font in use
  SendMessage(edit, EM_SETSEL, 4, 4);
  SendMessage(edit, WM_CHAR, WPARAM('W'), 0);
  EXPECT_EQ(XOf(4) - XOf(3), XOf(3) - XOf(2));
  DestroyWindow(edit);
  DeleteObject(static_cast<void*>(same));
}
