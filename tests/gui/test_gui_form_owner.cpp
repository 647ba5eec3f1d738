// Which window owns a form's top-level window, which window an activation
// from the display reaches, and the size and hot spot of cursor images.
#include <thread>

#include "platform/gui/Forms.h"
#include "platform/rtl/Threads.h"
#include "test_gui_support.h"

namespace {

using guitest::GuiTest;

class FormOwner : public GuiTest {};

TEST_F(FormOwner, TheMainFormUnlessTheCallerChoosesAnotherOrNone) {
  auto main = std::make_unique<TForm>(nullptr);
  auto other = std::make_unique<TForm>(nullptr);
  main->Show();
  other->Show();
  Application()->SetMainForm(main.get());
  struct Case {
    const char* Name;
    int Choice;  // 0: not chosen, 1: the other form, 2: none
    HWND Owner;
  };
  const Case cases[] = {
      {"default", 0, main->Handle()}, {"other", 1, other->Handle()}, {"none", 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm form(nullptr);
    if (c.Choice == 1) form.SetOwnerWindow(other->Handle());
    if (c.Choice == 2) form.SetOwnerWindow(nullptr);
    form.Show();
    EXPECT_EQ(GetWindow(form.Handle(), GW_OWNER), c.Owner);
  }
  // Chosen after the window exists: the window is made again with it.
  TForm late(nullptr);
  late.Show();
  ASSERT_EQ(GetWindow(late.Handle(), GW_OWNER), main->Handle());
  late.SetOwnerWindow(other->Handle());
  EXPECT_TRUE(late.HandleAllocated());
  EXPECT_EQ(GetWindow(late.Handle(), GW_OWNER), other->Handle());
  Application()->SetMainForm(nullptr);
}

// The display hands its focus to any window clicked, one kept disabled by a
// modal window included: the modal window takes the activation instead.
TEST_F(FormOwner, TheDisplayActivatingAWindowUnderAModalOneActivatesTheModalOne) {
  auto main = std::make_unique<TForm>(nullptr);
  main->Show();
  Application()->SetMainForm(main.get());
  TForm dlg(nullptr);
  HWND activeAfterClick = nullptr, activeAfterReturn = nullptr;
  bool appActiveAfterReturn = false;
  std::thread worker;
  dlg.OnShow = [&](TObject*) {
    worker = std::thread([&] {
      TThread::Synchronize([&] {
        ASSERT_FALSE(IsWindowEnabled(main->Handle()));
        InputAppActivated(main->Handle());  // the owner clicked while the dialog is active
        activeAfterClick = GetActiveWindow();
        InputAppDeactivated();  // another program's window, then back by a click on the owner
        InputAppActivated(main->Handle());
        activeAfterReturn = GetActiveWindow();
        appActiveAfterReturn = Application()->Active();
        dlg.SetModalResult(mrOk);
      });
    });
  };
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  worker.join();
  EXPECT_EQ(activeAfterClick, dlg.Handle());
  EXPECT_EQ(activeAfterReturn, dlg.Handle());
  EXPECT_TRUE(appActiveAfterReturn);
  // Without a modal window the owner takes the activation as before.
  InputAppActivated(main->Handle());
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  Application()->SetMainForm(nullptr);
}

TEST(CursorImageInfo, SizeAndHotSpotOfDrawnAndStandardCursors) {
  struct Case {
    const char* Name;
    HCURSOR Cursor;
    bool Known;
    TSize Size;
    TPoint HotSpot;
  };
  const int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
  const Case cases[] = {
      {"drag", LoadCursor(nullptr, "QC_DRAGCURSOR"), true, {32, 32}, {0, 0}},
      {"full scroll", LoadCursor(nullptr, "QC_FULLSCROLLCURSOR"), true, {32, 32}, {16, 16}},
      {"arrow", LoadCursor(nullptr, IDC_ARROW), true, {cx, cy}, {0, 0}},
      {"hand", LoadCursor(nullptr, IDC_HAND), true, {cx, cy}, {cx / 4, 0}},
      {"I-beam", LoadCursor(nullptr, IDC_IBEAM), true, {cx, cy}, {cx / 2, cy / 2}},
      {"sizing", LoadCursor(nullptr, IDC_SIZENS), true, {cx, cy}, {cx / 2, cy / 2}},
      {"none", nullptr, false, {0, 0}, {0, 0}},
      {"unknown", LoadCursor(nullptr, 12345), false, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSize size{7, 7};
    TPoint hot{7, 7};
    EXPECT_EQ(GetCursorImageInfo(c.Cursor, size, hot), c.Known);
    EXPECT_EQ(size, c.Size);
    EXPECT_EQ(hot, c.HotSpot);
  }
}

}  // namespace
