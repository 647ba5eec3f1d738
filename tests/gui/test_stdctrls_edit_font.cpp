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

// Measurements of a text are shared between windows: each window must still get
// the figures of its own font, whichever font measured the text first, and the
// same whether the text was measured before or not.
TEST_F(EditFontTest, WindowsShowingOneTextInDifferentFontsKeepTheirOwnPositions) {
  HWND other = CreateWindowEx(0, "EDIT", "WWWW", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 60, 300, 40, top);
  HFONT small = Font(-13), bold = nullptr;
  {
    TLogFont lf;
    lf.lfHeight = -13;
    lf.lfWeight = 700;
    lf.lfFaceName = "Tahoma";
    bold = CreateFontIndirect(lf);
  }
  HFONT large = Font(-26);
  SendMessage(edit, WM_SETFONT, WPARAM(small), 1);
  SendMessage(other, WM_SETFONT, WPARAM(large), 1);
  int smallX = XOf(3);
  int largeX = short(LOWORD(uintptr_t(SendMessage(other, EM_POSFROMCHAR, 3, 0))));
  ASSERT_GT(smallX, 0);
  EXPECT_GT(largeX, smallX + smallX / 2);
  // the edit goes through fonts the other window measured, and back to its first
  struct TStep {
    HFONT font;
    int expected;
  };
  const TStep steps[] = {{large, largeX}, {small, smallX}, {large, largeX}};
  for (const TStep& s : steps) {
    SendMessage(edit, WM_SETFONT, WPARAM(s.font), 1);
    EXPECT_EQ(XOf(3), s.expected);
  }
  // a bold face of the same height is measured on its own: wider than the plain one
  SendMessage(edit, WM_SETFONT, WPARAM(bold), 1);
  EXPECT_GT(XOf(3), smallX);
  DestroyWindow(other);
  DestroyWindow(edit);
  DeleteObject(static_cast<void*>(small));
  DeleteObject(static_cast<void*>(bold));
  DeleteObject(static_cast<void*>(large));
}
