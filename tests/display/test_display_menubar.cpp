// A form's menu bar on a real X server: the bar is part of the frame on the
// screen, a click drops a menu down below its item, the mouse moves along the
// bar and chooses, and the keyboard (Alt with a letter, Alt alone, F10, arrows,
// Enter, Escape) works the bar and its menus while the focus stays put.
#include "display_fixture.h"


#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

using namespace display;

namespace {

// Key symbols the fixture does not name (X11/keysymdef.h values).
enum : unsigned long { kXLeft = 0xff51, kXRight = 0xff53, kXF10 = 0xffc7 };

class DisplayMenuBar : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    SetAntialiasing(false);
    form = MakeForm("Menu bar", Bounds(40, 40, 420, 260), bsSizeable);
    edit = MakeChild<TEdit>(form, Bounds(200, 150, 150, 24));
    mm = new TMainMenu(form);
    auto item = [this](const char* caption) {
      return TMenuItem::Create(caption, [this, caption](TObject*) { clicked.push_back(caption); });
    };
    auto* connection = TMenuItem::Create("&Connection");
    for (const char* c : {"Connect", "Disconnect", "-", "E&xit"}) connection->Add(item(c));
    auto* view = TMenuItem::Create("&View");
    for (const char* c : {"&History", "&Test Reports"}) view->Add(item(c));
    auto* tools = TMenuItem::Create("&Tools");
    tools->Add(item("&Moxa mappings"));
    tools->Items(0)->Enabled = false;
    tools->Add(item("Multi VNC Viewer"));
    for (TMenuItem* t : {connection, view, tools}) mm->Items().Add(t);
    form->SetMenu(mm);
  }
  void TearDown() override {
    delete form;
    form = nullptr;
    SetAntialiasing(true);
    DisplayTest::TearDown();
  }
  void ShowForm() {
    form->Show();
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == form->Handle(); }));
    edit->SetFocus();
    ASSERT_TRUE(ScreenShows(form->Handle()));
  }
  static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  // The one open menu window (null while none or more are open).
  static HWND OpenMenu() {
    auto open = TPopupMenu::OpenMenuWindows();
    return open.size() == 1 ? open.front() : nullptr;
  }
  // The screen point of a row of an open menu of two rows and no separators.
  static TPoint Row(HWND menu, int row, int rows) {
    TRect r;
    GetWindowRect(menu, r);
    int h = (r.Height() - 6) / rows;
    return {r.Left + 20, r.Top + 3 + h * row + h / 2};
  }
  TRect FormAndMenu(HWND menu) {
    TRect a = form->BoundsRect(), b, u;
    GetWindowRect(menu, b);
    UnionRect(u, a, b);
    return u;
  }

  TForm* form = nullptr;
  TEdit* edit = nullptr;
  TMainMenu* mm = nullptr;
  std::vector<String> clicked;
};

TEST_F(DisplayMenuBar, AClickDropsTheMenuBelowItsItemAndTheMouseChoosesAlongTheBar) {
  ShowForm();
  TRect bar = mm->BarRect();
  ASSERT_FALSE(bar.IsEmpty());
  // the bar is on the screen as drawn: the first item's caption differs from the ground
  TPixels shown = X().Grab(bar.Left, bar.Top, bar.Width(), bar.Height());
  TRect i0 = mm->ItemRect(0);
  TPoint c0 = Centre(i0), c1 = Centre(mm->ItemRect(1));
  bool ink = false;
  for (int x = i0.Left; x < i0.Right; ++x) ink = ink || shown.At(x - bar.Left, c0.Y - bar.Top) != shown.At(bar.Width() - 3, 3);
  EXPECT_TRUE(ink) << "the caption of the first item shows";
  HWND first = nullptr, second = nullptr;
  bool ran = Script(form, {
      {nullptr, [&] { X().Click(c0.X, c0.Y); }},
      {[&] { return OpenMenu() && IsWindowVisible(OpenMenu()); },
       [&] {
         first = OpenMenu();
         TRect mr;
         GetWindowRect(first, mr);
         EXPECT_EQ(mr.Left, i0.Left);
         EXPECT_EQ(mr.Top, i0.Bottom + 1);
         EXPECT_TRUE(mm->DroppedDown());
         EXPECT_TRUE(ScreenShows(first));
         EXPECT_TRUE(ScreenShows(form->Handle(), {first})) << "the bar shows its item pushed";
         Shot("menubar-connection", FormAndMenu(first));
         // over the next item its menu takes over
         X().MoveTo(c1.X, c1.Y);
       }},
      {[&] { return mm->SelectedIndex() == 1 && OpenMenu() && OpenMenu() != first && IsWindowVisible(OpenMenu()); },
       [&] {
         second = OpenMenu();
         EXPECT_TRUE(ScreenShows(second));
         Shot("menubar-view", FormAndMenu(second));
         TPoint row = Row(second, 1, 2);
         X().Click(row.X, row.Y);
       }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return clicked.size() == 1 && mm->SelectedIndex() == -1; }));
  EXPECT_EQ(clicked.front(), "&Test Reports");
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  EXPECT_TRUE(ScreenShows(form->Handle())) << "the bar is at rest again";
  // a second click on an open item closes its menu and runs nothing
  ran = Script(form, {
      {nullptr, [&] { X().Click(c0.X, c0.Y); }},
      {[&] { return OpenMenu() != nullptr; }, [&] { X().Click(c0.X, c0.Y); }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return TPopupMenu::OpenMenuWindows().empty() && mm->SelectedIndex() == -1; }));
  Settle();
  EXPECT_EQ(clicked.size(), 1u);
  EXPECT_EQ(GetFocus(), edit->Handle());
}

TEST_F(DisplayMenuBar, TheKeyboardOpensMovesChoosesAndStepsBackWhileTheFocusStays) {
  ShowForm();
  HWND connection = nullptr;
  bool ran = Script(form, {
      // Alt+C: the Connection menu, its first item selected
      {nullptr, [&] { X().Tap('c', {ks::Alt_L}); }},
      {[&] { return mm->SelectedIndex() == 0 && OpenMenu() && IsWindowVisible(OpenMenu()); },
       [&] {
         connection = OpenMenu();
         EXPECT_TRUE(ScreenShows(connection));
         Shot("menubar-alt-c", FormAndMenu(connection));
         // Right: the View menu
         X().Tap(kXRight);
       }},
      // Down, Enter: its second item runs
      {[&] { return mm->SelectedIndex() == 1 && OpenMenu() && OpenMenu() != connection; },
       [&] {
         X().Tap(ks::Down);
         X().Tap(ks::Return);
       }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return clicked.size() == 1 && mm->SelectedIndex() == -1; }));
  EXPECT_EQ(clicked.front(), "&Test Reports");
  ran = Script(form, {
      // Alt alone selects the bar without a menu; Left wraps to the last item
      {nullptr, [&] { X().Tap(ks::Alt_L); }},
      {[&] { return mm->SelectedIndex() == 0 && !mm->DroppedDown(); },
       [&] {
         EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
         EXPECT_TRUE(ScreenShows(form->Handle())) << "the selected item shows highlighted";
         Shot("menubar-alt", form->BoundsRect());
         X().Tap(kXLeft);
       }},
      // Enter opens Tools; Enter on its disabled first item runs nothing
      {[&] { return mm->SelectedIndex() == 2; }, [&] { X().Tap(ks::Return); }},
      {[&] { return OpenMenu() != nullptr; },
       [&] {
         X().Tap(ks::Return);
         // Escape closes the menu back to the bar
         X().Tap(ks::Escape);
       }},
      // Escape again leaves the bar
      {[&] { return TPopupMenu::OpenMenuWindows().empty() && mm->SelectedIndex() == 2; },
       [&] { X().Tap(ks::Escape); }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return mm->SelectedIndex() == -1; }));
  EXPECT_EQ(clicked.size(), 1u);
  // F10 selects the bar too; typing afterwards reaches the edit again
  ran = Script(form, {
      {nullptr, [&] { X().Tap(kXF10); }},
      {[&] { return mm->SelectedIndex() == 0; }, [&] { X().Tap(ks::Escape); }},
  });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(WaitFor([&] { return mm->SelectedIndex() == -1; }));
  X().Type("ok");
  ASSERT_TRUE(WaitFor([&] { return edit->Text() == "ok"; }));
  EXPECT_EQ(GetFocus(), edit->Handle());
  EXPECT_TRUE(ScreenShows(form->Handle()));
}

}  // namespace
