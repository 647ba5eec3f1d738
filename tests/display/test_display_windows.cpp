// Our windows as the X server shows them: every top-level window, wherever it
// lies, shows exactly its retained image.
#include "display_fixture.h"
#include "display_probe.h"

#include <chrono>

using namespace display;

namespace {

using DisplayWindows = TProbeTest;

TEST_F(DisplayWindows, TheMainFormShowsItsRetainedImage) {
  ShowProbe();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
  Shot("form", probe->BoundsRect());
}

TEST_F(DisplayWindows, AWindowLyingWhollyInsideAnotherShowsItsOwnPixels) {
  ShowProbe();
  // a plain form inside the main form's rectangle, and one partly outside it
  for (TRect r : {Bounds(60, 60, 250, 150), Bounds(170, 140, 250, 150)}) {
    TForm inner(nullptr);
    inner.SetBorderStyle(bsDialog);
    inner.SetText("Inner");
    inner.SetBoundsRect(r);
    inner.Show();
    EXPECT_TRUE(ScreenShows(inner.Handle())) << r.Left << "," << r.Top;
    EXPECT_TRUE(ScreenShows(probe->Handle(), {inner.Handle()}));
    // a click on the form below brings it to the front, and back again
    X().Click(probe->Left() + 400, probe->Top() + 350);
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == probe->Handle(); }));
    EXPECT_TRUE(ScreenShows(probe->Handle()));
    // Without a window manager the server may drop a focus request whose time
    // stamp is older than the click's focus change: ask again until it holds.
    auto asked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    ASSERT_TRUE(WaitFor([&] {
      if (GetActiveWindow() == inner.Handle()) return true;
      if (std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(500)) {
        inner.SetFocus();
        asked = std::chrono::steady_clock::now();
      }
      return false;
    }));
    EXPECT_TRUE(ScreenShows(inner.Handle())) << r.Left << "," << r.Top;
    inner.Hide();
    EXPECT_TRUE(ScreenShows(probe->Handle())) << "the form shows again where the inner one was";
  }
}

TEST_F(DisplayWindows, DrawingOutsidePaintingResizingHidingAndMinimisingShowTheRetainedImage) {
  ShowProbe();
  HWND wnd = probe->Handle();
  ASSERT_TRUE(ScreenShows(wnd));
  // through a window context, no paint: what is drawn goes out at the release
  auto mark = [&](COLORREF c) {
    HDC dc = GetWindowDC(wnd);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, TRect(300, 200, 340, 240), b);
    DeleteObject(b);
    ReleaseDC(wnd, dc);
  };
  mark(RGB(255, 0, 0));
  EXPECT_EQ(GetWindowPixel(wnd, 310, 210), RGB(255, 0, 0));
  EXPECT_TRUE(ScreenShows(wnd));
  probe->SetBounds(probe->Left(), probe->Top(), 560, 440);
  EXPECT_TRUE(ScreenShows(wnd)) << "larger";
  mark(RGB(0, 160, 0));
  EXPECT_TRUE(ScreenShows(wnd));
  probe->SetBounds(probe->Left(), probe->Top(), 500, 400);
  EXPECT_TRUE(ScreenShows(wnd)) << "smaller";
  mark(RGB(0, 0, 255));
  probe->Hide();
  Settle();
  probe->Show();
  EXPECT_TRUE(ScreenShows(wnd)) << "shown again";
  ShowWindow(wnd, SW_MINIMIZE);
  Settle();
  ShowWindow(wnd, SW_RESTORE);
  EXPECT_TRUE(ScreenShows(wnd)) << "restored";
  Shot("drawn-resized-restored", probe->BoundsRect());
}

TEST_F(DisplayWindows, AModalDialogShownFromAClickShowsAndEndsWithEnter) {
  ShowProbe();
  TModalResult result = mrNone;
  bool shown = false;
  probe->onModalShown = [&](TForm& dlg) {
    shown = true;
    EXPECT_TRUE(ScreenShows(dlg.Handle()));
    Shot("modal-dialog", probe->BoundsRect());
    X().Tap(ks::Return);
  };
  probe->onModalResult = [&](TModalResult r) { result = r; };
  ClickOn(probe->modalButton);
  ASSERT_TRUE(WaitFor([&] { return result != mrNone; }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayWindows, TheDroppedComboListShowsAndAClickChooses) {
  ShowProbe();
  ClickOn(probe->combo, probe->combo->Width() - 6);
  ASSERT_TRUE(WaitFor([&] { return probe->combo->DroppedDown(); }));
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(ScreenShows(list));
  Shot("combo-list", probe->BoundsRect());
  // the fifth line of the list
  TRect lr;
  GetWindowRect(list, lr);
  X().Click(lr.Left + 20, lr.Top + 2 + 4 * probe->combo->ItemHeight() + probe->combo->ItemHeight() / 2);
  ASSERT_TRUE(WaitFor([&] { return !probe->combo->DroppedDown(); }));
  EXPECT_EQ(probe->combo->Text(), "Five");
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayWindows, ARightClickOpensTheContextMenuWhichShowsAndChooses) {
  ShowProbe();
  bool chosen = false;
  probe->onMenuShown = [&](HWND menu) {
    EXPECT_TRUE(ScreenShows(menu));
    Shot("context-menu", probe->BoundsRect());
    TRect mr;
    GetWindowRect(menu, mr);
    X().Click(mr.Left + 20, mr.Top + 8);
  };
  probe->onMenuItem = [&] { chosen = true; };
  ClickOn(probe->edit, 10, -1, 3);
  ASSERT_TRUE(WaitFor([&] { return chosen; }));
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  EXPECT_TRUE(ScreenShows(probe->Handle()));
}

TEST_F(DisplayWindows, AButtonsHintShows) {
  ShowProbe();
  Application()->HintPause = 1;
  MoveOver(probe->modalButton);
  ASSERT_TRUE(WaitFor([&] { return Application()->HintWindow() && IsWindowVisible(Application()->HintWindow()->Handle()); }));
  HWND hint = Application()->HintWindow()->Handle();
  EXPECT_TRUE(ScreenShows(hint));
  Shot("hint", probe->BoundsRect());
}

}  // namespace

namespace {

TEST_F(DisplayWindows, ATimerAlwaysDueKeepsNeitherPaintingNorInputFromTheScreen) {
  // a timer whose handler takes longer than its interval is due at every look
  // at the queue
  uintptr_t busy = SetTimer(nullptr, 0, 1, [](HWND, UINT, uintptr_t, DWORD) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    while (std::chrono::steady_clock::now() < until) {
    }
  });
  ShowProbe();
  EXPECT_TRUE(ScreenShows(probe->Handle()));
  ClickOn(probe->plainButton);
  EXPECT_TRUE(WaitFor([&] { return probe->otherClicks == 1; }));
  probe->edit->SetText("changed while busy");
  EXPECT_TRUE(ScreenShows(probe->Handle()));
  KillTimer(nullptr, busy);
}

}  // namespace
