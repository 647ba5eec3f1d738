// The menu bar of a form: its place in the frame, the keys (Alt, F10,
// Alt+letter, arrows, Enter, Escape), the mouse, disabled items and short cuts.
#include "test_stdctrls_support.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/UxTheme.h"

#include <cstdlib>

using namespace guitest;
using namespace stdtest;

namespace {

class MainMenuTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    form->SetBorderStyle(bsSizeable);
    form->SetText("Menu bar");
    edit = Add<TEdit>(10, 10, 150, 22);
    mm = new TMainMenu(form);
    auto item = [this](const char* caption, TShortCut shortCut = scNone) {
      return TMenuItem::Create(caption, [this, caption](TObject*) { clicked.push_back(caption); }, shortCut);
    };
    connection = TMenuItem::Create("&Connection");
    connection->Add(item("Connect"));
    relay = TMenuItem::Create("Relay Server");
    relay->Add(item("Connect to relay"));
    relay->Add(item("Disconnect from relay"));
    connection->Add(relay);
    connection->Add(TMenuItem::Create("-"));
    connection->Add(item("E&xit", scCtrl | 'Q'));
    view = TMenuItem::Create("&View");
    view->Add(item("&History"));
    view->Add(item("&Test Reports"));
    // a top item's own handler runs before its menu drops down
    view->OnClick = [this](TObject*) { viewOpened.push_back({mm->SelectedIndex(), mm->DroppedDown()}); };
    tools = TMenuItem::Create("&Tools");
    moxa = item("&Moxa mappings");
    moxa->Enabled = false;
    tools->Add(moxa);
    tools->Add(item("Multi VNC Viewer"));
    for (TMenuItem* t : {connection, view, tools}) mm->Items().Add(t);
    form->SetMenu(mm);
  }
  void ShowForm() {
    form->Show();
    Application()->ProcessMessages();
    edit->SetFocus();
  }
  // Queues the keys, then lets the application run them (menu loops included).
  void Keys(std::vector<std::pair<Word, std::vector<Word>>> keys) {
    for (auto& k : keys) InputKeyStroke(k.first, k.second);
    Application()->ProcessMessages();
  }
  void Tap(std::vector<Word> vks) {
    for (Word k : vks) InputKeyStroke(k);
    Application()->ProcessMessages();
  }
  TEdit* edit = nullptr;
  TMainMenu* mm = nullptr;
  TMenuItem *connection, *relay, *view, *tools, *moxa;
  std::vector<String> clicked;
  std::vector<std::pair<int, bool>> viewOpened;
};

TEST_F(MainMenuTest, TheBarSitsBetweenTheCaptionAndTheClientArea) {
  TRect before = form->ClientRect();
  ShowForm();
  EXPECT_EQ(form->Menu(), mm);
  TRect bar = mm->BarRect();
  ASSERT_FALSE(bar.IsEmpty());
  TPoint client = form->ClientToScreen({0, 0});
  EXPECT_EQ(bar.Bottom, client.Y) << "the client area starts under the bar";
  EXPECT_EQ(bar.Left, client.X);
  EXPECT_EQ(bar.Width(), form->ClientWidth());
  EXPECT_GT(bar.Top, form->Top() + GetSystemMetrics(SM_CYCAPTION)) << "under the caption";
  EXPECT_EQ(bar.Height(), GetSystemMetrics(SM_CYMENU) + 1);
  // items left to right, hit by their screen points
  TRect c = mm->ItemRect(0), v = mm->ItemRect(1);
  EXPECT_EQ(c.Left, bar.Left);
  EXPECT_EQ(v.Left, c.Right);
  EXPECT_EQ(mm->ItemAtPos({v.Left + 3, v.Top + 5}), 1);
  EXPECT_EQ(mm->ItemAtPos({bar.Right - 3, bar.Top + 5}), TMainMenu::kNoBarItem);
  EXPECT_EQ(mm->ItemAtPos({bar.Left + 3, bar.Bottom + 5}), TMainMenu::kOffBar);
  EXPECT_EQ(SendMessage(form->Handle(), WM_NCHITTEST, 0, PointToLParam({v.Left + 3, v.Top + 5})), HTMENU);
  // without the bar the client area has its height back
  TRect withBar = form->ClientRect();
  form->SetMenu(nullptr);
  EXPECT_EQ(form->ClientRect().Height(), withBar.Height() + bar.Height());
  EXPECT_TRUE(mm->BarRect().IsEmpty());
  (void)before;
}

TEST_F(MainMenuTest, AltAndALetterOpensThatMenuArrowsMoveOnAndEnterRuns) {
  ShowForm();
  // Alt+C opens "&Connection" on its first item; Right moves to "&View"
  Keys({{'C', {VK_MENU}}, {VK_RIGHT, {}}, {VK_RETURN, {}}});
  EXPECT_EQ(clicked, std::vector<String>{"&History"});
  EXPECT_EQ(viewOpened, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_EQ(mm->SelectedIndex(), -1) << "the menu mode is over";
  // Right on an item with a sub-menu opens it; Right again moves on along the bar
  clicked.clear();
  Keys({{'C', {VK_MENU}}, {VK_DOWN, {}}, {VK_RIGHT, {}}, {VK_DOWN, {}}, {VK_RETURN, {}}});
  EXPECT_EQ(clicked, std::vector<String>{"Disconnect from relay"});
  clicked.clear();
  Keys({{'C', {VK_MENU}}, {VK_DOWN, {}}, {VK_RIGHT, {}}, {VK_RIGHT, {}}, {VK_DOWN, {}}, {VK_RETURN, {}}});
  EXPECT_EQ(clicked, std::vector<String>{"&Test Reports"});
  // Left from the first menu wraps to the last; the accelerator in a menu runs
  clicked.clear();
  Keys({{'C', {VK_MENU}}, {VK_LEFT, {}}, {VK_DOWN, {}}, {VK_RETURN, {}}});
  EXPECT_EQ(clicked, std::vector<String>{"Multi VNC Viewer"});
  clicked.clear();
  Keys({{'V', {VK_MENU}}, {'T', {}}});
  EXPECT_EQ(clicked, std::vector<String>{"&Test Reports"});
  EXPECT_EQ(FindControl(GetFocus()), edit) << "the menus never took the focus";
}

TEST_F(MainMenuTest, AltOrF10SelectsTheBarAndEscapeStepsBackOut) {
  ShowForm();
  // Alt alone: the first item is selected, nothing drops; Right, Down opens View
  Tap({VK_MENU, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(viewOpened, (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_EQ(clicked, std::vector<String>{"&Test Reports"});
  // F10 the same; Escape in an open menu goes back to the bar, Escape again leaves
  clicked.clear();
  viewOpened.clear();
  Tap({VK_F10, VK_RIGHT, VK_RETURN, VK_ESCAPE, VK_ESCAPE});
  EXPECT_EQ(viewOpened.size(), 1u);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(mm->SelectedIndex(), -1);
  // after leaving, keys reach the focused control again
  Tap({'A', 'B'});
  EXPECT_EQ(edit->Text(), "ab");
  // Escape back to the bar, then Right and Enter open the next menu
  Tap({VK_MENU, VK_RETURN, VK_ESCAPE, VK_RIGHT, VK_RETURN, VK_RETURN});
  EXPECT_EQ(clicked, std::vector<String>{"&History"});
  // Alt while the bar is selected leaves the mode as well
  clicked.clear();
  Tap({VK_F10, VK_MENU, 'C'});
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(edit->Text(), "abc");
  // a letter on the selected bar opens the menu of that accelerator
  Tap({VK_F10, 'V', VK_RETURN});
  EXPECT_EQ(clicked, std::vector<String>{"&History"});
}

TEST_F(MainMenuTest, ADisabledItemOpensAndRunsNothing) {
  ShowForm();
  // the disabled first item of Tools: Enter does nothing, the menu stays
  Keys({{'T', {VK_MENU}}, {VK_RETURN, {}}, {VK_ESCAPE, {}}, {VK_ESCAPE, {}}});
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(mm->SelectedIndex(), -1);
  // its accelerator does nothing either
  Keys({{'T', {VK_MENU}}, {'M', {}}, {VK_ESCAPE, {}}, {VK_ESCAPE, {}}});
  EXPECT_TRUE(clicked.empty());
  // a disabled top item: selected by Alt+letter, but no menu and no run
  view->Enabled = false;
  mm->Changed();
  Keys({{'V', {VK_MENU}}, {VK_DOWN, {}}, {VK_RETURN, {}}, {VK_ESCAPE, {}}});
  EXPECT_TRUE(viewOpened.empty());
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(mm->SelectedIndex(), -1);
  // an item linked to a disabled action is disabled when its menu opens
  auto* list = new TActionList(form);
  int runs = 0;
  TAction* a = list->Add("Connect", [&](TObject*) { ++runs; });
  a->OnUpdate = [&](TObject*) { a->SetEnabled(false); };
  connection->Items(0)->OnClick = nullptr;  // its own handler would come before the action
  connection->Items(0)->SetAction(a);
  Keys({{'C', {VK_MENU}}, {VK_RETURN, {}}, {VK_ESCAPE, {}}, {VK_ESCAPE, {}}});
  EXPECT_EQ(runs, 0);
  a->OnUpdate = nullptr;
  a->SetEnabled(true);
  Keys({{'C', {VK_MENU}}, {VK_RETURN, {}}});
  EXPECT_EQ(runs, 1);
}

TEST_F(MainMenuTest, TheMouseDropsMenusDownAndMovesAlongTheBar) {
  ShowForm();
  auto press = [](TPoint p) {
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
  };
  auto centre = [](const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
  TRect c = mm->ItemRect(0), v = mm->ItemRect(1);
  // click Connection, move over View (its menu takes over), click its first item
  press(centre(c));
  InputMouseMove(centre(v).X, centre(v).Y);
  press({v.Left + 20, v.Bottom + 1 + 3 + 8});
  Application()->ProcessMessages();
  EXPECT_EQ(viewOpened.size(), 1u);
  EXPECT_EQ(clicked, std::vector<String>{"&History"});
  // a second click on the open item closes it; nothing runs
  clicked.clear();
  press(centre(c));
  press(centre(c));
  Application()->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(mm->SelectedIndex(), -1);
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  // a click in the client area beside the menu closes it and runs nothing
  press(centre(c));
  press(form->ClientToScreen({form->ClientWidth() - 10, form->ClientHeight() - 10}));
  Application()->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MainMenuTest, ShortCutsOfTheBarsItemsAndActionsRunFromTheForm) {
  ShowForm();
  Keys({{'Q', {VK_CONTROL}}});
  EXPECT_EQ(clicked, std::vector<String>{"E&xit"});
  auto* list = new TActionList(form);
  int refreshes = 0;
  TAction* refresh = list->Add("Refresh", [&](TObject*) { ++refreshes; }, VK_F5);
  auto* item = new TMenuItem(nullptr);
  item->SetAction(refresh);
  view->Add(item);
  // once: the bar's item runs the action, the list does not run it again
  Keys({{VK_F5, {}}});
  EXPECT_EQ(refreshes, 1);
  // a caption change of a linked top item shows on the bar at once
  auto* top = new TMenuItem(nullptr);
  top->SetAction(refresh);
  mm->Items().Add(top);
  refresh->SetCaption("Reload");
  EXPECT_EQ(top->Caption, "Reload");
  EXPECT_EQ(mm->ItemRect(3).Left, mm->ItemRect(2).Right);
  // a top item without sub-menu runs from the bar
  Keys({{VK_F10, {}}, {VK_LEFT, {}}, {VK_RETURN, {}}});
  EXPECT_EQ(refreshes, 2);
}

TEST_F(MainMenuTest, OddCaptionsShowAndNeitherOpenNorBreak) {
  for (const char* odd : {"&", "\xff\xfe", "a&&b"}) mm->Items().Add(TMenuItem::Create(odd));
  ShowForm();
  mm->Changed();
  EXPECT_EQ(mm->AccelIndex('B'), -1) << "a doubled ampersand is no accelerator";
  EXPECT_GT(mm->ItemRect(5).Width(), 0);
  Keys({{'B', {VK_MENU}}, {'&', {VK_MENU}}});
  EXPECT_EQ(mm->SelectedIndex(), -1);
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MainMenuTest, TheBarLeavesAFormThatGoesAndAFormOutlivesItsBar) {
  ShowForm();
  auto* other = new TMainMenu(nullptr);
  other->Items().Add(TMenuItem::Create("&File"));
  form->SetMenu(other);
  EXPECT_EQ(form->Menu(), other);
  EXPECT_EQ(mm->Form(), nullptr);
  delete other;  // the form keeps working without a bar
  EXPECT_EQ(form->Menu(), nullptr);
  Tap({VK_MENU, 'X'});
  EXPECT_EQ(edit->Text(), "x");
  form->SetMenu(mm);
  Application()->ProcessMessages();
  delete form;  // the bar is the form's: it goes first, then the form
  form = nullptr;
  // a bar that outlives its form forgets it
  TForm f2(nullptr);
  TMainMenu bar(nullptr);
  {
    auto* f3 = new TForm(nullptr);
    f3->SetMenu(&bar);
    f3->Show();
    delete f3;
  }
  EXPECT_EQ(bar.Form(), nullptr);
  EXPECT_TRUE(bar.BarRect().IsEmpty());
}

}  // namespace

namespace {

// The bar in both looks: at rest, selected from the keyboard, and with a menu
// down; saved with the open menu for looking at when QM_GUI_PNG_DIR is set.
TEST_F(MainMenuTest, TheBarPaintsItsSelectionAndOpenMenuInBothLooks) {
  auto* help = TMenuItem::Create("&Help");
  help->Add(TMenuItem::Create("&About"));
  help->Enabled = false;
  mm->Items().Add(help);
  form->SetBounds(100, 100, 360, 200);
  ShowForm();
  const char* dir = std::getenv("QM_GUI_PNG_DIR");
  TRect item = mm->ItemRect(1);
  TRect wr;
  GetWindowRect(form->Handle(), wr);
  // a point of the View item off its text, where a sunken edge goes too
  TPoint probe{item.Left - wr.Left, item.Top + 3 - wr.Top};
  for (bool themed : {false, true}) {
    SetThemeActive(themed);
    Application()->ProcessMessages();
    String look = themed ? "themed" : "classic";
    COLORREF rest = GetWindowPixel(form->Handle(), probe.X, probe.Y);
    if (dir) {
      EXPECT_TRUE(SaveWindowImage(form->Handle(), String(dir) + "/qm_menubar_" + look + ".png"));
    }
    // steps run from a timer inside the menu loops: look, then press on
    std::vector<COLORREF> seen;
    int step = 0;
    auto* t = new TTimer(form);
    t->SetInterval(1);
    t->OnTimer = [&](TObject*) {
      seen.push_back(GetWindowPixel(form->Handle(), probe.X, probe.Y));
      if (step == 0) {
        if (dir) SaveWindowImage(form->Handle(), String(dir) + "/qm_menubar_" + look + "_selected.png");
        InputKeyStroke(VK_DOWN);
      } else if (step == 1) {
        auto menus = TPopupMenu::OpenMenuWindows();
        EXPECT_EQ(menus.size(), 1u);
        if (dir && !menus.empty()) {
          SaveWindowImage(form->Handle(), String(dir) + "/qm_menubar_" + look + "_down.png");
          SaveWindowImage(menus[0], String(dir) + "/qm_menubar_" + look + "_menu.png");
        }
        InputKeyStroke(VK_ESCAPE);
        InputKeyStroke(VK_ESCAPE);
        t->SetEnabled(false);
      }
      ++step;
    };
    Tap({VK_MENU, VK_RIGHT});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], rest) << "the selected item is drawn highlighted";
    EXPECT_NE(seen[1], rest) << "the item of the open menu is drawn pushed";
    Application()->ProcessMessages();
    EXPECT_EQ(GetWindowPixel(form->Handle(), probe.X, probe.Y), rest) << "back at rest";
    delete t;
  }
  SetThemeActive(true);
}

}  // namespace
