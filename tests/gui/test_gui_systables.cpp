// The system tables: colours, metrics and parameters changed at run time and
// the broadcasts that tell windows and controls; the program's drawn cursors.
#include "test_gui_support.h"
#include "../common/ScopedEnvDir.h"

#include <memory>

#include "platform/gui/Forms.h"

using namespace guitest;

namespace {

class SysTablesTest : public GuiTest {};

// A hidden window that records the broadcasts it gets.
struct TListener {
  std::vector<std::pair<UINT, WPARAM>> got;
  HWND wnd;
  TListener() {
    wnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_SYSCOLORCHANGE || m.Msg == WM_SETTINGCHANGE || m.Msg == WM_THEMECHANGED) got.push_back({m.Msg, m.WParam});
      m.Result = DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
    });
  }
  ~TListener() { DeallocateHWnd(wnd); }
};

class TColorSpy : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  std::vector<UINT> got;
  void WndProc(TMessage& M) override {
    if (M.Msg == CM_SYSCOLORCHANGE || M.Msg == CM_WININICHANGE) got.push_back(M.Msg);
    TGraphicControl::WndProc(M);
  }
};

}  // namespace

TEST_F(SysTablesTest, ChangingASystemColourBroadcastsAndReachesControlsOnForms) {
  TListener listener;
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(10, 10, 200, 100);
  auto* panel = new TCustomControl(form.get());
  panel->SetParent(form.get());
  auto* spy = new TColorSpy(form.get());
  spy->SetParent(panel);
  form->HandleNeeded();
  panel->HandleNeeded();

  int idx = COLOR_BTNFACE;
  COLORREF old = GetSysColor(idx), changed = RGB(1, 2, 3);
  ASSERT_TRUE(SetSysColors(1, &idx, &changed));
  EXPECT_EQ(GetSysColor(idx), changed);
  EXPECT_EQ(ColorToRGB(clBtnFace), changed);
  bool filled = false;
  {
    // a brush of a system colour follows the table
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(2, 2);
    SelectObject(dc, b);
    FillRect(dc, TRect(0, 0, 2, 2), GetSysColorBrush(COLOR_BTNFACE));
    filled = GetPixel(dc, 1, 1) == changed;
    DeleteDC(dc);
    DeleteObject(b);
  }
  EXPECT_TRUE(filled);
  ASSERT_EQ(listener.got.size(), 1u);
  EXPECT_EQ(listener.got[0].first, UINT(WM_SYSCOLORCHANGE));
  EXPECT_EQ(spy->got, std::vector<UINT>{CM_SYSCOLORCHANGE}) << "the form passes it down the control tree";
  SetSysColors(1, &idx, &old);
  EXPECT_EQ(GetSysColor(idx), old);

  // a metric change is a setting change for the non-client metrics
  listener.got.clear();
  spy->got.clear();
  int before = GetSystemMetrics(SM_CXVSCROLL);
  SetSystemMetric(SM_CXVSCROLL, before + 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), before + 4);
  SetSystemMetric(SM_CXVSCROLL, before);
  ASSERT_EQ(listener.got.size(), 2u);
  EXPECT_EQ(listener.got[0], (std::pair<UINT, WPARAM>{WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS}));
  EXPECT_EQ(spy->got, (std::vector<UINT>{CM_WININICHANGE, CM_WININICHANGE}));
  // setting the same value again changes nothing and tells no one
  SetSystemMetric(SM_CXVSCROLL, before);
  EXPECT_EQ(listener.got.size(), 2u);
  Pump();
}

TEST_F(SysTablesTest, ParametersReadAndChangeWithAnOptionalBroadcast) {
  TListener listener;
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 5, nullptr, 0));
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(lines, 5u);
  EXPECT_TRUE(listener.got.empty()) << "no broadcast unless asked for";
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, SPIF_SENDCHANGE);
  ASSERT_EQ(listener.got.size(), 1u);
  EXPECT_EQ(listener.got[0], (std::pair<UINT, WPARAM>{WM_SETTINGCHANGE, SPI_SETWHEELSCROLLLINES}));

  // the newer flags travel in pv; drag-full-windows is set before it is read
  UINT cues = 7;
  SystemParametersInfo(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(1), 0);
  SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &cues, 0);
  EXPECT_EQ(cues, 1u);
  SystemParametersInfo(SPI_SETKEYBOARDCUES, 0, nullptr, 0);
  UINT full = 7;
  SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 0, nullptr, 0);
  SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
  EXPECT_EQ(full, 0u);
  SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 1, nullptr, 0);

  TRect work;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_FALSE(work.IsEmpty());
  EXPECT_FALSE(SystemParametersInfo(0x0027, 0, nullptr, 0)) << "an unknown action";
  EXPECT_FALSE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0)) << "no place for the answer";
}

TEST_F(SysTablesTest, ClassicTableValues) {
  EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYVTHUMB), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYSIZE), 18);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  // system colours are 0x80000000 plus their index
  EXPECT_EQ(uint32_t(clBtnFace), 0x80000000u + COLOR_BTNFACE);
  EXPECT_EQ(ColorToRGB(TColor(0x80000000u + COLOR_3DDKSHADOW)), RGB(64, 64, 64));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
  // every index up to the gradient captions has a colour of its own table slot
  for (int i = 0; i <= COLOR_GRADIENTINACTIVECAPTION; ++i) EXPECT_NE(GetSysColor(i), CLR_INVALID) << i;
}

TEST_F(SysTablesTest, DrawnCursorsLoadByName) {
  const char* names[] = {"QC_DRAGCOPYCURSOR", "QC_FULLSCROLLCURSOR", "QC_HORSCROLLCURSOR", "QC_VERSCROLLCURSOR",
                         "QC_UPSCROLLCURSOR", "QC_RIGHTSCROLLCURSOR", "QC_DOWNSCROLLCURSOR", "QC_LEFTSCROLLCURSOR",
                         "QC_REMOVECURSOR", "QC_VERTSIZECURSOR", "QC_HORZSIZECURSOR", "QC_MULTIDRAGCURSOR",
                         "QC_NODROPCURSOR", "QC_DRAGCURSOR"};
  std::vector<HCURSOR> seen;
  for (const char* n : names) {
    HCURSOR c = LoadCursor(nullptr, n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << n;
    seen.push_back(c);
    EXPECT_TRUE(SaveCursorImage(c, PictureDir("QM_GUI_PNG_DIR") + String("cursor-") + n + ".png"));
    EXPECT_NE(c, LoadCursor(nullptr, IDC_ARROW));
  }
  EXPECT_EQ(LoadCursor(nullptr, "NO_SUCH_CURSOR"), nullptr);
  EXPECT_FALSE(SaveCursorImage(LoadCursor(nullptr, IDC_WAIT), PictureDir("QM_GUI_PNG_DIR") + "cursor-wait.png"));
  // a drawn cursor can be set like a standard one
  HCURSOR old = SetCursor(seen[0]);
  EXPECT_EQ(GetCursor(), seen[0]);
  SetCursor(old);
}
