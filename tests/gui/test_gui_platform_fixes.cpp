// Window-system details: a double click from the display, scroll bars taking
// room from the client area, and the native look's states.
#include "test_gui_support.h"

#include <cstdlib>
#include <string>

#include "platform/gui/UxTheme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

using namespace guitest;

namespace {

class PlatformDetailTest : public GuiTest {};

// The display's own window under a top-level window of ours.
QWindow* DisplayWindowOf(HWND top) {
  TRect r;
  GetWindowRect(top, r);
  for (QWindow* q : QGuiApplication::topLevelWindows())
    if (q->isVisible() && q->geometry() == QRect(r.Left, r.Top, r.Width(), r.Height())) return q;
  return nullptr;
}

// What the display sends for a double click: press, release, then the second
// press followed by a double-click event, then the release.
void DisplayDoubleClick(QWindow* q, QPoint local) {
  QPointF l(local), g(q->mapToGlobal(local));
  auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
    QMouseEvent e(t, l, g, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(q, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

TEST_F(PlatformDetailTest, DisplayDoubleClickGivesOnePressThenOneDoubleClick) {
  HWND top = MakeTop(40, 40, 300, 120, WS_POPUP | WS_VISIBLE);
  HWND dbl = MakeChild(top, 10, 10, 100, 50);
  HWND plain = MakeChild(top, 150, 10, 100, 50, 0, "QmTestNoDbl");
  Pump();
  QWindow* q = DisplayWindowOf(top);
  ASSERT_NE(q, nullptr);
  struct {
    HWND wnd;
    QPoint at;
    std::vector<UINT> expected;
  } cases[] = {
      {dbl, {20, 20}, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {plain, {160, 20}, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (auto& c : cases) {
    Pump();
    ClearLog();
    DisplayDoubleClick(q, c.at);
    Pump();
    EXPECT_EQ(LoggedMessages(c.wnd, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}), c.expected);
  }
}

TEST_F(PlatformDetailTest, ShowingAScrollBarTakesItsRoomFromTheClient) {
  HWND top = MakeTop(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND w = MakeChild(top, 10, 10, 150, 100, WS_BORDER);
  const int border = 2 * GetSystemMetrics(SM_CXBORDER);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  auto clientWidth = [&] {
    TRect c;
    GetClientRect(w, c);
    return c.Width();
  };
  auto setRange = [&](int maxPos) {
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = maxPos;
    si.nPage = 50;
    SetScrollInfo(w, SB_VERT, si, true);
  };
  ASSERT_EQ(clientWidth(), 150 - border);
  // hidden, then the range asks for it, then shown
  ShowScrollBar(w, SB_VERT, false);
  setRange(199);
  ShowScrollBar(w, SB_VERT, true);
  EXPECT_EQ(clientWidth(), 150 - border - bar);
  ShowScrollBar(w, SB_VERT, false);
  EXPECT_EQ(clientWidth(), 150 - border);
  ShowScrollBar(w, SB_VERT, true);
  EXPECT_EQ(clientWidth(), 150 - border - bar);
  // a range that fits hides the bar, one that does not shows it again
  setRange(20);
  EXPECT_EQ(clientWidth(), 150 - border);
  setRange(199);
  EXPECT_EQ(clientWidth(), 150 - border - bar);
}

TEST_F(PlatformDetailTest, GroupBoxStatesAreNormalAndDisabled) {
  Pump();
  HTHEME t = OpenThemeData(nullptr, "Button");
  ASSERT_NE(t, nullptr);
  COLORREF normalText = 0, disabledText = 0, disabledPush = 0;
  EXPECT_EQ(GetThemeColor(t, BP_GROUPBOX, 1, TMT_TEXTCOLOR, &normalText), S_OK);
  EXPECT_EQ(GetThemeColor(t, BP_GROUPBOX, 2, TMT_TEXTCOLOR, &disabledText), S_OK);
  EXPECT_EQ(GetThemeColor(t, BP_PUSHBUTTON, PBS_DISABLED, TMT_TEXTCOLOR, &disabledPush), S_OK);
  EXPECT_NE(disabledText, normalText) << "the caption of a disabled group box is greyed";
  EXPECT_EQ(disabledText, disabledPush);
  // the disabled frame is the normal frame: nothing drawn inside it
  TSurface normal(80, 50), disabled(80, 50);
  TRect r(0, 0, 80, 50);
  EXPECT_EQ(DrawThemeBackground(t, normal.dc, BP_GROUPBOX, 1, &r, nullptr), S_OK);
  EXPECT_EQ(DrawThemeBackground(t, disabled.dc, BP_GROUPBOX, 2, &r, nullptr), S_OK);
  CloseThemeData(t);
  if (const char* dir = getenv("QM_GUI_PNG_DIR")) {
    SaveBitmapImage(normal.bmp, std::string(dir) + "/groupbox-normal.png");
    SaveBitmapImage(disabled.bmp, std::string(dir) + "/groupbox-disabled.png");
  }
  EXPECT_EQ(disabled.InkBox(), normal.InkBox());
  EXPECT_EQ(disabled.At(40, 25), normal.At(40, 25));
}

// A disabled menu item under the keyboard once sat on a pale highlight that its
// pale grey text could not be read on: it keeps the ground of the other disabled
// items, framed, and their text colour.
TEST_F(PlatformDetailTest, ADisabledHotMenuItemKeepsItsTextReadable) {
  Pump();
  HTHEME t = OpenThemeData(nullptr, "Menu");
  ASSERT_NE(t, nullptr);
  struct { int part, disabled, disabledHot; } parts[] = {
      {MENU_POPUPITEM, MPI_DISABLED, MPI_DISABLEDHOT},
      {MENU_BARITEM, MBI_DISABLED, MBI_DISABLEDHOT},
  };
  for (auto& e : parts) {
    TSurface plain(60, 20), hot(60, 20);
    TRect r(0, 0, 60, 20);
    EXPECT_EQ(DrawThemeBackground(t, plain.dc, e.part, e.disabled, &r, nullptr), S_OK);
    EXPECT_EQ(DrawThemeBackground(t, hot.dc, e.part, e.disabledHot, &r, nullptr), S_OK);
    COLORREF plainText = 0, hotText = 0;
    EXPECT_EQ(GetThemeColor(t, e.part, e.disabled, TMT_TEXTCOLOR, &plainText), S_OK);
    EXPECT_EQ(GetThemeColor(t, e.part, e.disabledHot, TMT_TEXTCOLOR, &hotText), S_OK);
    EXPECT_EQ(hotText, plainText) << e.part;
    if (const char* dir = getenv("QM_GUI_PNG_DIR")) {
      std::string name = std::string(dir) + (e.part == MENU_POPUPITEM ? "/menu-popup-item" : "/menu-bar-item");
      SaveBitmapImage(plain.bmp, name + "-disabled.png");
      SaveBitmapImage(hot.bmp, name + "-disabled-hot.png");
    }
    for (int x = 2; x < 58; x += 5)
      for (int y = 2; y < 18; y += 3) ASSERT_EQ(hot.At(x, y), plain.At(x, y)) << e.part << " at " << x << "," << y;
    EXPECT_NE(hot.At(0, 10), plain.At(0, 10)) << "the item under the keyboard shows where it is";
  }
  CloseThemeData(t);
}

TEST_F(PlatformDetailTest, DisabledStatesOfSmallPartsDrawDisabled) {
  Pump();
  struct {
    const char* name;
    const char* cls;
    int part, normal, disabled;
  } parts[] = {
      {"checkbox", "Button", BP_CHECKBOX, CBS_CHECKEDNORMAL, CBS_CHECKEDDISABLED},
      {"radio", "Button", BP_RADIOBUTTON, RBS_CHECKEDNORMAL, RBS_CHECKEDDISABLED},
      {"arrow", "ScrollBar", SBP_ARROWBTN, ABS_DOWNNORMAL, ABS_DOWNDISABLED},
  };
  const char* dir = getenv("QM_GUI_PNG_DIR");
  for (auto& e : parts) {
    HTHEME t = OpenThemeData(nullptr, e.cls);
    ASSERT_NE(t, nullptr) << e.name;
    TSurface normal(16, 16), disabled(16, 16);
    TRect r(0, 0, 16, 16);
    EXPECT_EQ(DrawThemeBackground(t, normal.dc, e.part, e.normal, &r, nullptr), S_OK) << e.name;
    EXPECT_EQ(DrawThemeBackground(t, disabled.dc, e.part, e.disabled, &r, nullptr), S_OK) << e.name;
    CloseThemeData(t);
    if (dir) {
      SaveBitmapImage(normal.bmp, std::string(dir) + "/" + e.name + "-normal.png");
      SaveBitmapImage(disabled.bmp, std::string(dir) + "/" + e.name + "-disabled.png");
    }
    EXPECT_FALSE(disabled.SameAs(normal)) << e.name << " looks enabled when disabled";
  }
}

}  // namespace
