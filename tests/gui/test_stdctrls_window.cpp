// What the standard controls need from the window system and the class
// library: mouse messages reaching a control's window procedure, owner-draw
// requests reflected to the child control, input-transparent windows.
#include "test_stdctrls_support.h"

#include "platform/gui/ScreenOverlay.h"
#include "platform/gui/StdCtrls.h"

using namespace guitest;
using namespace stdtest;

namespace {

// A windowed control over a window class that logs what its procedure sees.
std::vector<UINT>& ProcLog() {
  static std::vector<UINT> log;
  return log;
}

LRESULT LoggingProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) ProcLog().push_back(msg);
  return DefWindowProc(wnd, msg, w, l);
}

class TLoggedControl : public TWinControl {
public:
  using TWinControl::TWinControl;
  std::vector<String> events;

protected:
  void CreateParams(TCreateParams& P) override {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "QmLoggedWindow");
  }
  void MouseDown(TMouseButton, TShiftState, int, int) override { events.push_back(Format("down after %d", int(ProcLog().size()))); }
  void MouseUp(TMouseButton, TShiftState, int, int) override { events.push_back(Format("up after %d", int(ProcLog().size()))); }
  void MouseMove(TShiftState, int, int) override { events.push_back(Format("move after %d", int(ProcLog().size()))); }
};

class ControlWindowTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    TWndClass wc;
    if (!GetClassInfo("QmLoggedWindow", wc)) {
      wc.lpszClassName = "QmLoggedWindow";
      wc.lpfnWndProc = LoggingProc;
      wc.style = CS_DBLCLKS;
      RegisterClass(wc);
    }
    ProcLog().clear();
  }
};

TEST_F(ControlWindowTest, MouseMessagesReachTheWindowProcedureOnceBeforeTheControlsEvents) {
  auto* c = Add<TLoggedControl>(10, 10, 100, 50);
  c->HandleNeeded();
  for (UINT msg : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP})
    SendMessage(c->Handle(), msg, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(ProcLog(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                                          WM_MBUTTONUP}));
  EXPECT_EQ(c->events, (std::vector<String>{"move after 1", "down after 2", "up after 3", "down after 4",
                                            "down after 5", "up after 6"}));
}

TEST_F(ControlWindowTest, ASentClickHasPlacedTheEditsCaretWhenOnMouseDownRuns) {
  auto* ed = Add<TEdit>(10, 10, 200, 24);
  ed->SetText("abcdefgh");
  form->Show();
  Pump();
  LRESULT at = SendMessage(ed->Handle(), EM_POSFROMCHAR, 5, 0);
  int seen = -1, downs = 0;
  ed->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    seen = ed->SelStart();
    ++downs;
  };
  SendMessage(ed->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(LOWORD(at) + 1, HIWORD(at) + 2));
  SendMessage(ed->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(LOWORD(at) + 1, HIWORD(at) + 2));
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ed->SelLength(), 0);
}

TEST_F(ControlWindowTest, ACtrlClickInAMultiSelectListTogglesOnlyOnce) {
  auto* box = Add<TListBox>(10, 10, 150, 100);
  box->SetMultiSelect(true);
  for (const char* s : {"a", "b", "c"}) box->Items().Add(s);
  form->Show();
  Pump();
  TRect r = box->ItemRect(1);
  LPARAM p = MAKELPARAM(r.Left + 3, r.Top + 2);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  SendMessage(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, p);
  SendMessage(box->Handle(), WM_LBUTTONUP, MK_CONTROL, p);
  EXPECT_TRUE(box->Selected(1));
  SendMessage(box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, p);
  SendMessage(box->Handle(), WM_LBUTTONUP, MK_CONTROL, p);
  EXPECT_FALSE(box->Selected(1));
  EXPECT_EQ(clicks, 2);
}

// Owner-draw requests: a list box window asks its parent; a class-library
// parent hands them back to the list box control.
TEST_F(ControlWindowTest, OwnerDrawRequestsGoToAPlainParentAndAreReflectedByAControlParent) {
  RegisterTestClasses();
  RegisterStdControlClasses();
  HWND top = MakeTop(0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
  HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, top,
                             reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessage(list, LB_ADDSTRING, 0, 7);
  UpdateWindow(top);
  Pump();
  SendMessage(list, LB_DELETESTRING, 0, 0);
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const TLogged& l : Log())
    if (l.wnd == top && (l.msg == WM_MEASUREITEM || l.msg == WM_DRAWITEM || l.msg == WM_DELETEITEM))
      got.push_back({l.msg, l.w});
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_MEASUREITEM, 42}, {WM_DRAWITEM, 42}, {WM_DELETEITEM, 42}}));

  // a class-library list box: the form reflects; the list box draws and measures
  auto* box = Add<TListBox>(10, 10, 150, 100);
  box->SetStyle(lbOwnerDrawFixed);
  box->SetItemHeight(23);
  int drawn = 0;
  box->OnDrawItem = [&](TWinControl*, int, TRect r, TOwnerDrawState) {
    ++drawn;
    EXPECT_EQ(r.Height(), 23);
  };
  box->Items().Add("x");
  std::vector<UINT> formSaw;
  auto old = form->WindowProc;
  form->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_MEASUREITEM || M.Msg == WM_DRAWITEM) formSaw.push_back(M.Msg);
    old(M);
  };
  form->Show();
  Pump();
  form->WindowProc = old;
  EXPECT_EQ(SendMessage(box->Handle(), LB_GETITEMHEIGHT, 0, 0), 23);
  EXPECT_GE(drawn, 1);
  EXPECT_NE(std::find(formSaw.begin(), formSaw.end(), UINT(WM_MEASUREITEM)), formSaw.end());
  EXPECT_NE(std::find(formSaw.begin(), formSaw.end(), UINT(WM_DRAWITEM)), formSaw.end());
}

// A drag image over a window: the window below gets the clicks and is the
// window at the point.
TEST_F(ControlWindowTest, InputTransparentTopLevelWindowsPassTheMouseToTheWindowBelow) {
  RegisterTestClasses();
  HWND below = MakeTop(100, 100, 200, 200, WS_POPUP | WS_VISIBLE);
  // a plain window that answers HTTRANSPARENT, over the lower window
  HWND glass = MakeTop(120, 120, 40, 40, WS_POPUP, WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  OnMessage(glass, WM_NCHITTEST, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return HTTRANSPARENT; });
  ShowWindow(glass, SW_SHOWNA);
  HBITMAP bm = CreateBitmap(20, 20);
  TDragImageWindow img;
  img.Show(bm, {200, 200});
  DeleteObject(static_cast<void*>(bm));
  Pump();
  for (TPoint p : {TPoint{130, 130}, TPoint{205, 205}}) {
    EXPECT_EQ(WindowFromPoint(p), below) << p.X;
    ClearLog();
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Pump();
    EXPECT_EQ(LoggedMessages(below, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}))
        << p.X;
    EXPECT_TRUE(LoggedMessages(glass, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  }
  // elsewhere nothing changes
  EXPECT_EQ(WindowFromPoint({290, 290}), below);
  EXPECT_EQ(WindowFromPoint({50, 50}), nullptr);
}

}  // namespace
