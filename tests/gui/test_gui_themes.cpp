// Visual styles: the part table, switching styles off and on at run time, the
// library looked up by name and made absent, and themed drawing beside the
// classic look.
#include "test_gui_support.h"
#include "../common/ScopedEnvDir.h"

#include "platform/gui/UxTheme.h"

using namespace guitest;

namespace {

class ThemeTest : public GuiTest {
protected:
  void TearDown() override {
    SetThemeActive(true);
    SetThemeLibraryAbsent(false);
    GuiTest::TearDown();
  }
};

// A painter of the kind the control library has: themed when a theme opens,
// classic otherwise.
struct TElement {
  const char* name;
  const char* cls;
  int part, state;
  void (*classic)(HDC, TRect);
};

const TElement kElements[] = {
    {"button", "Button", BP_PUSHBUTTON, PBS_NORMAL,
     [](HDC dc, TRect r) { DrawFrameControl(dc, r, DFC_BUTTON, DFCS_BUTTONPUSH); }},
    {"edit", "Edit", EP_EDITTEXT, ETS_NORMAL,
     [](HDC dc, TRect r) {
       FillRect(dc, r, GetSysColorBrush(COLOR_WINDOW));
       DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
     }},
    {"header", "Header", HP_HEADERITEM, HIS_NORMAL,
     [](HDC dc, TRect r) { DrawEdge(dc, r, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE); }},
    {"scroll arrow", "ScrollBar", SBP_ARROWBTN, ABS_DOWNNORMAL,
     [](HDC dc, TRect r) { DrawFrameControl(dc, r, DFC_SCROLL, DFCS_SCROLLDOWN); }},
    {"spin", "Spin", SPNP_UP, 1,
     [](HDC dc, TRect r) { DrawFrameControl(dc, r, DFC_SCROLL, DFCS_SCROLLUP); }},
};

void DrawElement(HDC dc, const TElement& e, const TRect& r) {
  HTHEME t = OpenThemeData(nullptr, e.cls);
  if (t) {
    EXPECT_EQ(DrawThemeBackground(t, dc, e.part, e.state, &r, nullptr), S_OK) << e.name;
    CloseThemeData(t);
  } else {
    e.classic(dc, r);
  }
}

// Records the broadcasts of theme changes.
struct TListener {
  int themeChanged = 0;
  HWND wnd;
  TListener() {
    wnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_THEMECHANGED) ++themeChanged;
      m.Result = DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
    });
  }
  ~TListener() { DeallocateHWnd(wnd); }
};

}  // namespace

TEST_F(ThemeTest, SwitchingStylesOffFallsBackToTheClassicLookAndIsBroadcast) {
  const int cw = 60, ch = 24, n = int(std::size(kElements));
  TSurface themed(2 * cw + 12, n * (ch + 4)), classic(2 * cw + 12, n * (ch + 4));
  themed.Clear(GetSysColor(COLOR_BTNFACE));
  classic.Clear(GetSysColor(COLOR_BTNFACE));
  TListener listener;
  ASSERT_TRUE(IsThemeActive());
  for (int i = 0; i < n; ++i) DrawElement(themed.dc, kElements[i], Bounds(4, 2 + i * (ch + 4), cw, ch));
  SetThemeActive(false);
  EXPECT_EQ(listener.themeChanged, 1);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(nullptr, "Button"), nullptr);
  for (int i = 0; i < n; ++i) {
    TRect r = Bounds(4, 2 + i * (ch + 4), cw, ch);
    DrawElement(classic.dc, kElements[i], r);
    kElements[i].classic(themed.dc, Bounds(8 + cw, 2 + i * (ch + 4), cw, ch));
    // the fallback is exactly the classic drawing; the themed one differs
    TSurface reference(2 * cw + 12, n * (ch + 4));
    reference.Clear(GetSysColor(COLOR_BTNFACE));
    kElements[i].classic(reference.dc, r);
    EXPECT_TRUE(classic.SameArea(reference, r)) << kElements[i].name;
    EXPECT_FALSE(themed.SameArea(reference, r)) << kElements[i].name << " is drawn by the theme";
  }
  SetThemeActive(true);
  EXPECT_EQ(listener.themeChanged, 2);
  SetThemeActive(true);
  EXPECT_EQ(listener.themeChanged, 2) << "no change, no broadcast";
  // themed on the left, classic on the right, to be looked at
  SaveBitmapImage(themed.bmp, PictureDir("QM_GUI_PNG_DIR") + "themed-and-classic.png");
}

TEST_F(ThemeTest, PartTableAnswersSizesMarginsColoursAndTransparency) {
  HTHEME button = OpenThemeData(nullptr, "NoSuchClass;Button");
  ASSERT_NE(button, nullptr) << "the first known class of the list";
  TSize s;
  EXPECT_EQ(GetThemePartSize(button, nullptr, BP_RADIOBUTTON, RBS_CHECKEDNORMAL, nullptr, TS_TRUE, &s), S_OK);
  EXPECT_EQ(s, (TSize{13, 13}));
  EXPECT_TRUE(IsThemeBackgroundPartiallyTransparent(button, BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL));
  COLORREF face = 0;
  EXPECT_EQ(GetThemeColor(button, BP_PUSHBUTTON, PBS_NORMAL, 204, &face), S_OK);
  EXPECT_NE(GetThemeColor(button, BP_PUSHBUTTON, PBS_NORMAL, 9999, &face), S_OK);
  EXPECT_FALSE(IsThemePartDefined(button, BP_RADIOBUTTON, 9)) << "radio states end at 8";
  TRect r(0, 0, 10, 10);
  EXPECT_EQ(DrawThemeBackground(button, nullptr, BP_PUSHBUTTON, 1, &r, nullptr), E_INVALIDARG);
  CloseThemeData(button);

  HTHEME edit = OpenThemeData(nullptr, "edit");
  ASSERT_NE(edit, nullptr) << "class names ignore case";
  TRect bounds(10, 10, 110, 30), content;
  EXPECT_EQ(GetThemeBackgroundContentRect(edit, nullptr, EP_EDITTEXT, ETS_NORMAL, &bounds, &content), S_OK);
  EXPECT_EQ(content, TRect(11, 11, 109, 29));
  COLORREF border = 0, fill = 0, disabledFill = 0, text = 0;
  EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_BORDERCOLOR, &border), S_OK);
  EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, &fill), S_OK);
  EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_DISABLED, TMT_FILLCOLOR, &disabledFill), S_OK);
  EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_TEXTCOLOR, &text), S_OK);
  EXPECT_NE(fill, disabledFill);
  EXPECT_NE(border, fill);
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(edit, EP_EDITTEXT, ETS_NORMAL));
  CloseThemeData(edit);

  HTHEME sb = OpenThemeData(nullptr, "ScrollBar");
  TSize minSize, trueSize;
  EXPECT_EQ(GetThemePartSize(sb, nullptr, SBP_GRIPPERVERT, SCRBS_NORMAL, nullptr, TS_MIN, &minSize), S_OK);
  EXPECT_EQ(GetThemePartSize(sb, nullptr, SBP_GRIPPERVERT, SCRBS_NORMAL, nullptr, TS_TRUE, &trueSize), S_OK);
  EXPECT_GT(minSize.cy, 0);
  EXPECT_GT(trueSize.cy, 0);
  EXPECT_NE(GetThemePartSize(sb, nullptr, SBP_LOWERTRACKHORZ, 1, nullptr, TS_TRUE, &trueSize), S_OK)
      << "a track has no size of its own";
  // every arrow state draws
  TSurface s16(16, 16);
  TRect a(0, 0, 16, 16);
  for (int st = ABS_UPNORMAL; st <= ABS_RIGHTDISABLED; ++st) EXPECT_EQ(DrawThemeBackground(sb, s16.dc, SBP_ARROWBTN, st, &a, nullptr), S_OK) << st;
  CloseThemeData(sb);
  EXPECT_EQ(OpenThemeData(nullptr, "NoSuchClass"), nullptr);

  // properties without a value, and hit testing
  HTHEME hdr = OpenThemeData(nullptr, "Header");
  BOOL flag = 0;
  EXPECT_EQ(GetThemeBool(hdr, HP_HEADERITEM, HIS_NORMAL, 1, &flag), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(GetThemeBool(hdr, 77, 1, 1, &flag), E_FAIL) << "no such part";
  Word hit = 99;
  TRect box(0, 0, 20, 10);
  EXPECT_EQ(HitTestThemeBackground(hdr, nullptr, HP_HEADERITEM, HIS_NORMAL, 0, &box, nullptr, TPoint(5, 5), &hit), S_OK);
  EXPECT_EQ(hit, Word(HTCLIENT));
  HitTestThemeBackground(hdr, nullptr, HP_HEADERITEM, HIS_NORMAL, 0, &box, nullptr, TPoint(25, 5), &hit);
  EXPECT_EQ(hit, Word(HTNOWHERE));
  EXPECT_EQ(GetThemeSysSize(hdr, SM_CXVSCROLL), GetSystemMetrics(SM_CXVSCROLL));
  CloseThemeData(hdr);
}

TEST_F(ThemeTest, TheLibraryIsFoundByNameAndCanBeMadeAbsent) {
  HMODULE lib = LoadLibrary("uxtheme.dll");
  ASSERT_NE(lib, nullptr);
  auto open = GetProc<decltype(&OpenThemeData)>(lib, "OpenThemeData");
  auto close = GetProc<decltype(&CloseThemeData)>(lib, "CloseThemeData");
  auto active = GetProc<decltype(&IsThemeActive)>(lib, "IsThemeActive");
  ASSERT_TRUE(open && close && active);
  EXPECT_TRUE(active());
  HTHEME t = open(nullptr, "Button");
  EXPECT_NE(t, nullptr);
  close(t);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchFunction"), nullptr);
  // every function a binder of the library asks for is there
  const char* names[] = {
      "CloseThemeData", "DrawThemeBackground", "DrawThemeEdge", "DrawThemeIcon", "DrawThemeParentBackground",
      "DrawThemeText", "EnableThemeDialogTexture", "GetCurrentThemeName", "GetThemeAppProperties",
      "GetThemeBackgroundContentRect", "GetThemeBackgroundRegion", "GetThemeBackgroundExtent", "GetThemeBool",
      "GetThemeColor", "GetThemeDocumentationProperty", "GetThemeEnumValue", "GetThemeFilename", "GetThemeFont",
      "GetThemeInt", "GetThemeIntList", "GetThemeMargins", "GetThemeMetric", "GetThemePartSize", "GetThemePosition",
      "GetThemePropertyOrigin", "GetThemeRect", "GetThemeString", "GetThemeSysBool", "GetThemeSysColor",
      "GetThemeSysColorBrush", "GetThemeSysFont", "GetThemeSysInt", "GetThemeSysSize", "GetThemeSysString",
      "GetThemeTextExtent", "GetThemeTextMetrics", "GetWindowTheme", "HitTestThemeBackground", "IsAppThemed",
      "IsThemeActive", "IsThemePartDefined", "IsThemeBackgroundPartiallyTransparent", "IsThemeDialogTextureEnabled",
      "OpenThemeData", "SetThemeAppProperties", "SetWindowTheme"};
  for (const char* n : names) EXPECT_NE(GetProcAddress(lib, n), nullptr) << n;
  EXPECT_TRUE(FreeLibrary(lib));

  SetThemeLibraryAbsent(true);
  EXPECT_EQ(LoadLibrary("UxTheme.dll"), nullptr);
  SetThemeLibraryAbsent(false);
  EXPECT_NE(LoadLibrary("UxTheme"), nullptr);

  // the window system's monitor functions, as the control library looks them up
  HMODULE user = LoadLibrary("USER32");
  ASSERT_NE(user, nullptr);
  using TFromPoint = HMONITOR (*)(TPoint, DWORD);
  auto fromPoint = GetProc<TFromPoint>(user, "MonitorFromPoint");
  ASSERT_NE(fromPoint, nullptr);
  EXPECT_EQ(fromPoint(TPoint(1, 1), MONITOR_DEFAULTTONEAREST), MonitorFromPoint(TPoint(1, 1), MONITOR_DEFAULTTONEAREST));
}

TEST_F(ThemeTest, ParentBackgroundIsDrawnUnderAChildInTheParentsCoordinates) {
  HWND top = MakeTop(0, 0, 100, 60, WS_POPUP | WS_VISIBLE);
  HWND child = MakeChild(top, 40, 10, 40, 30);
  // the parent's background: red left of x = 50, blue from there
  OnMessage(top, WM_ERASEBKGND, [](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    HDC dc = reinterpret_cast<HDC>(w);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, TRect(0, 0, 50, 60), red);
    FillRect(dc, TRect(50, 0, 100, 60), blue);
    DeleteObject(red);
    DeleteObject(blue);
    return 1;
  });
  Pump();
  HDC dc = GetDC(child);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, TRect(0, 0, 40, 30), green);
  DeleteObject(green);
  TRect part(0, 0, 20, 30);
  EXPECT_EQ(DrawThemeParentBackground(child, dc, &part), S_OK);
  ReleaseDC(child, dc);
  EXPECT_EQ(GetWindowPixel(top, 45, 20), RGB(255, 0, 0));
  EXPECT_EQ(GetWindowPixel(top, 55, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetWindowPixel(top, 70, 20), RGB(0, 255, 0)) << "outside the asked rectangle";
  EXPECT_EQ(DrawThemeParentBackground(top, nullptr, nullptr), E_FAIL);
}
