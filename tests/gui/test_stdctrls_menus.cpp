// Popup menus: keyboard and mouse, sub-menus, the click after the menu is gone.
#include "test_stdctrls_support.h"
#include "../common/ScopedEnvDir.h"

#include "platform/gui/Forms.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/UxTheme.h"

#include <chrono>
#include <functional>

using namespace guitest;
using namespace stdtest;

namespace {

class MenuTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    form->Show();
    Application()->ProcessMessages();
    menu = new TPopupMenu(form);
    auto item = [&](const char* caption) {
      return TMenuItem::Create(caption, [this, caption](TObject*) {
        clicked.push_back(caption);
        menusOpenAtClick = TPopupMenu::OpenMenuWindows().size() + MenuWindowCount();
      });
    };
    menu->Items().Add(item("&Open"));
    sub = TMenuItem::Create("&Sub");
    menu->Items().Items(0)->ShortCut = scCtrl | 'O';
    menu->Items().Items(0)->Checked = true;
    sub->Add(item("A"));
    sub->Add(item("&B"));
    menu->Items().Add(sub);
    menu->Items().Add(TMenuItem::Create("-"));
    menu->Items().Add(item("&Close"));
    menu->OnPopup = [this](TObject*) { ++popups; };
  }
  static size_t MenuWindowCount() {
    size_t n = 0;
    EnumWindows([&](HWND w) {
      if (GetClassName(w) == "QmPopupMenu") ++n;
      return true;
    });
    return n;
  }
  void Keys(std::vector<Word> keys) {
    for (Word k : keys) InputKeyStroke(k);
  }
  void RunMenu() {
    menu->Popup(150, 150);
    Application()->ProcessMessages();
  }
  TPopupMenu* menu = nullptr;
  TMenuItem* sub = nullptr;
  std::vector<String> clicked;
  size_t menusOpenAtClick = 99;
  int popups = 0;
};

TEST_F(MenuTest, KeysGoIntoASubMenuAndBackAndTheClickRunsAfterTheMenuIsGone) {
  Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
  RunMenu();
  EXPECT_EQ(clicked, (std::vector<String>{"&B"}));
  EXPECT_EQ(menusOpenAtClick, 0u);
  EXPECT_EQ(popups, 1);
  // Left closes the sub-menu; the separator is skipped
  Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN});
  RunMenu();
  EXPECT_EQ(clicked.back(), "&Close");
  // Escape in a sub-menu closes it only; at the top it cancels
  Keys({VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE});
  RunMenu();
  EXPECT_EQ(clicked.size(), 2u);
  // the accelerator chooses at once
  InputKeyStroke('O');
  RunMenu();
  EXPECT_EQ(clicked.back(), "&Open");
  EXPECT_EQ(MenuWindowCount(), 0u);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Items without an access key get the first free letter or digit of their
// caption when the level opens; the captions themselves stay as written.
TEST_F(MenuTest, ItemsWithoutAnAccessKeyGetTheFirstFreeLetterUnlessTheMenuIsManual) {
  auto add = [&](TMenuItem* parent, const char* caption) {
    TMenuItem* it = TMenuItem::Create(caption, [this, caption](TObject*) { clicked.push_back(caption); });
    parent->Add(it);
    return it;
  };
  // the level: &Open, &Sub, -, &Close, then these
  add(&menu->Items(), "Other");                       // O is Open's: t
  add(&menu->Items(), "Copy");                        // C is Close's, o Open's: p
  add(&menu->Items(), "P&&L");                        // "&&" is no key; P is Copy's, L free
  add(&menu->Items(), "-- 9 --");                     // the first digit
  add(&menu->Items(), "Oops")->LiteralCaption = true;  // shown as written: never a key
  add(&menu->Items(), "Tpo")->Enabled = false;        // no free letter: none
  struct Case {
    Word key;
    const char* chosen;  // nullptr: nothing chosen, the menu stays up
  };
  const Case cases[] = {{'T', "Other"}, {'P', "Copy"}, {'L', "P&&L"}, {'9', "-- 9 --"}, {'S', nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(char(c.key));
    clicked.clear();
    InputKeyStroke(c.key);
    if (!c.chosen) Keys({VK_ESCAPE, VK_ESCAPE});  // 'S' opened the sub-menu
    RunMenu();
    if (c.chosen) EXPECT_EQ(clicked, (std::vector<String>{c.chosen}));
    else EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(MenuWindowCount(), 0u);
  }
  EXPECT_EQ(menu->Items().Items(4)->Caption, "Other");
  // in the sub-menu "A" takes A
  clicked.clear();
  Keys({'S', 'A'});
  RunMenu();
  EXPECT_EQ(clicked, (std::vector<String>{"A"}));

  // manual for the sub-menu only: "A" has no key there, the top level keeps its keys
  sub->AutoHotkeys = maManual;
  clicked.clear();
  Keys({'S', 'A', VK_ESCAPE, 'T'});
  RunMenu();
  EXPECT_EQ(clicked, (std::vector<String>{"Other"}));
  // manual for the menu: the items' own keys only; an automatic sub-menu still gives them
  sub->AutoHotkeys = maAutomatic;
  menu->AutoHotkeys = maManual;
  clicked.clear();
  Keys({'T', 'S', 'A'});
  RunMenu();
  EXPECT_EQ(clicked, (std::vector<String>{"A"}));
  clicked.clear();
  Keys({'T', VK_ESCAPE});
  RunMenu();
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuTest, AClickOutsideClosesTheMenuAndAClickOnAnItemChoosesIt) {
  InputMouseMove(5, 5);
  InputMouseButton(ibLeft, true);
  InputMouseButton(ibLeft, false);
  RunMenu();
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ(MenuWindowCount(), 0u);

  // an image beside "Close"
  TImageList images(16, 16);
  TBitmap red(16, 16);
  red.Canvas().Brush().SetColor(clRed);
  red.Canvas().FillRect(TRect(0, 0, 16, 16));
  images.Add(&red, nullptr);
  menu->Images = &images;
  menu->Items().Items(3)->ImageIndex = 0;
  static COLORREF imagePixel;
  imagePixel = 0;
  // once the menu is up, click its fourth row ("Close")
  SetTimer(nullptr, 0, 1, [](HWND, UINT, uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    std::vector<HWND> open = TPopupMenu::OpenMenuWindows();
    if (open.empty()) return;
    SaveWindowImage(open.front(), PictureDir("QM_GUI_PNG_DIR") + "qm_stdctrls_menu.png");  // to look at
    TRect wr;
    GetWindowRect(open.front(), wr);
    // rows: Open, Sub, separator, Close
    int rowH = (wr.Height() - 6 - 9) / 3;
    imagePixel = GetWindowPixel(open.front(), 3 + 10, 3 + 2 * rowH + 9 + rowH / 2);
    InputMouseMove(wr.Left + 20, wr.Top + 3 + 2 * rowH + 9 + rowH / 2);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
  });
  RunMenu();
  EXPECT_EQ(clicked, (std::vector<String>{"&Close"}));
  EXPECT_EQ(imagePixel, RGB(255, 0, 0));
  menu->Images = nullptr;
}

TEST_F(MenuTest, RadioItemsCheckWithinTheirGroupAndShortCutsReadAsText) {
  auto* a = TMenuItem::Create("A");
  auto* b = TMenuItem::Create("B");
  auto* c = TMenuItem::Create("C");
  for (TMenuItem* m : {a, b, c}) {
    m->RadioItem = true;
    m->AutoCheck = true;
    menu->Items().Add(m);
  }
  c->GroupIndex = 1;
  c->Checked = true;
  a->Click();
  EXPECT_TRUE(a->Checked);
  b->Click();
  EXPECT_FALSE(a->Checked);
  EXPECT_TRUE(b->Checked);
  EXPECT_TRUE(c->Checked);
  EXPECT_EQ(ShortCutToText(scCtrl | 'C'), "Ctrl+C");
  EXPECT_EQ(ShortCutToText(TShortCut(scShift | TShortCut(VK_DELETE))), "Shift+Del");
  EXPECT_EQ(ShortCutToText(VK_F5), "F5");
  // a deleted item's pending click does not run
  Keys({VK_DOWN, VK_RETURN});
  menu->Popup(150, 150);
  menu->Items().Delete(0);
  Application()->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
}

TEST_F(MenuTest, AControlsOwnPopupMenuComesBeforeTheEditsMenu) {
  auto* ed = Add<TEdit>(10, 10, 100, 21);
  ed->PopupMenu = menu;
  Application()->ProcessMessages();
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  SendMessage(ed->Handle(), WM_CONTEXTMENU, HandleToWParam(ed->Handle()), -1);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked, (std::vector<String>{"&Open"}));
  EXPECT_EQ(menu->PopupComponent, ed);
  menu->AutoPopup = false;
  // without it the edit's own menu shows: Escape closes it
  InputKeyStroke(VK_ESCAPE);
  SendMessage(ed->Handle(), WM_CONTEXTMENU, HandleToWParam(ed->Handle()), -1);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked.size(), 1u);
  EXPECT_EQ(popups, 1);
}

// The keyboard's ways to a context menu: the menu key and Shift+F10 open the
// focused control's menu at the control; F10 alone and Ctrl+Shift+F10 do not.
TEST_F(MenuTest, TheMenuKeyAndShiftF10OpenTheFocusedControlsMenu) {
  auto* ed = Add<TEdit>(10, 10, 100, 21);
  ed->PopupMenu = menu;
  ed->SetFocus();
  Application()->ProcessMessages();
  InputKeyStroke(VK_APPS);
  InputKeyStroke(VK_ESCAPE);  // queued after the key: closes the menu it opens
  Application()->ProcessMessages();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu->PopupComponent, ed);
  InputKeyStroke(VK_F10, {VK_SHIFT});
  InputKeyStroke('C');
  Application()->ProcessMessages();
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(clicked, (std::vector<String>{"&Close"}));
  InputKeyStroke(VK_F10, {VK_CONTROL, VK_SHIFT});
  InputKeyStroke(VK_F10);
  InputKeyStroke(VK_ESCAPE);
  Application()->ProcessMessages();
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(GetFocus(), ed->Handle());
}

// The menu a right click or the menu key opens: the control's own, else the
// nearest parent's; a graphic control's own menu as well.
TEST_F(MenuTest, AContextMenuIsTheControlsOwnOrItsParentsAndGraphicControlsHaveTheirsToo) {
  auto* panel = Add<TPanel>(10, 10, 200, 150);
  auto* inner = Add<TPanel>(10, 10, 80, 60, String(), panel);
  auto* label = Add<TLabel>(120, 20, 60, 20, "label", panel);
  label->SetAutoSize(false);
  auto* labelMenu = new TPopupMenu(form);
  labelMenu->Items().Add(TMenuItem::Create("x"));
  int labelPopups = 0;
  labelMenu->OnPopup = [&](TObject*) { ++labelPopups; };
  label->PopupMenu = labelMenu;
  panel->PopupMenu = menu;
  Application()->ProcessMessages();
  // the menu key on the inner panel: the outer panel's menu, once
  InputKeyStroke(VK_ESCAPE);
  SendMessage(inner->Handle(), WM_CONTEXTMENU, HandleToWParam(inner->Handle()), -1);
  Application()->ProcessMessages();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu->PopupComponent, panel);
  // a right click on the label: the label's menu, not the panel's
  TPoint at = label->ClientToScreen({5, 5});
  InputMouseMove(at.X, at.Y);
  InputMouseButton(ibRight, true);
  InputMouseButton(ibRight, false);
  InputKeyStroke(VK_ESCAPE);  // queued after the click: closes the menu it opens
  Application()->ProcessMessages();
  EXPECT_EQ(labelPopups, 1);
  EXPECT_EQ(labelMenu->PopupComponent, label);
  EXPECT_EQ(popups, 1);
  // a right click beside it: the panel's
  at = panel->ClientToScreen({150, 120});
  InputMouseMove(at.X, at.Y);
  InputMouseButton(ibRight, true);
  InputMouseButton(ibRight, false);
  InputKeyStroke(VK_ESCAPE);  // queued after the click: closes the menu it opens
  Application()->ProcessMessages();
  EXPECT_EQ(popups, 2);
  EXPECT_EQ(labelPopups, 1);
}

// A menu longer than the work area: one level as high as the work area whose
// list scrolls between an arrow strip at the top and one at the bottom.
class LongMenuTest : public MenuTest {
protected:
  static constexpr int kItems = 300, kFar = 250;
  void SetUp() override {
    MenuTest::SetUp();
    list = new TPopupMenu(form);
    for (int i = 0; i < kItems; ++i)
      list->Items().Add(TMenuItem::Create("Item " + IntToStr(i), [this, i](TObject*) { chosen.push_back(i); }));
    // far down the list: an item with an accelerator and a sub-menu
    TMenuItem* far = list->Items().Items(kFar);
    far->Caption = "&Zebra";
    far->OnClick = nullptr;
    far->Add(TMenuItem::Create("Inner", [this](TObject*) { chosen.push_back(-1); }));
  }
  // Runs the long menu with steps from a timer inside its loop, one a tick; a
  // step answering false runs again on the next tick (a wait).
  void Run(std::vector<std::function<bool()>> steps) {
    size_t step = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto* t = new TTimer(form);
    t->SetInterval(1);
    t->OnTimer = [&](TObject*) {
      if (step >= steps.size() || TPopupMenu::OpenMenuWindows().empty()) return;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "step " << step << " never came true";
        step = steps.size();
        TPopupMenu::CloseMenus();
        return;
      }
      if (steps[step]()) ++step;
    };
    list->Popup(150, 150);
    Application()->ProcessMessages();
    delete t;
    EXPECT_EQ(step, steps.size()) << "the menu closed before its steps ran";
    EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  }
  static TRect Window(size_t level = 0) {
    TRect r;
    GetWindowRect(TPopupMenu::OpenMenuWindows().at(level), r);
    return r;
  }
  static TRect Item(int i, size_t level = 0) { return TPopupMenu::OpenMenuItemRect(level, i); }
  static int RowHeight() { return Item(0).Height(); }
  // The part of the level between its arrow strips.
  static int ViewTop() { return Window().Top + 3 + RowHeight(); }
  static int ViewBottom() { return Window().Bottom - 3 - RowHeight(); }
  static bool InView(int i) { return Item(i).Top >= ViewTop() && Item(i).Bottom <= ViewBottom(); }
  // The item showing first: the one at the top of the view.
  static int FirstShown() {
    for (int i = 0; i < kItems; ++i)
      if (Item(i).Top >= ViewTop()) return i;
    return -1;
  }
  static void Grab(const String& name) {
    SaveWindowImage(TPopupMenu::OpenMenuWindows().front(), PictureDir("QM_GUI_PNG_DIR") + name + ".png");
  }
  static TRect WorkArea() {
    TMonitorInfo mi;
    EXPECT_TRUE(GetMonitorInfo(MonitorFromPoint({150, 150}, MONITOR_DEFAULTTONEAREST), mi));
    return mi.rcWork;
  }
  static void ClickAt(TPoint p) {
    InputMouseMove(p.X, p.Y);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
  }
  TPopupMenu* list = nullptr;
  std::vector<int> chosen;
};

// The level fits the work area; End, Up, Home and an accelerator bring the hot
// item into view, and Enter chooses the item that was scrolled to.
TEST_F(LongMenuTest, TheLevelIsAsHighAsTheWorkAreaAndTheKeysScrollTheHotItemIntoView) {
  const TRect work = WorkArea();
  int upFromEnd = 0;
  Run({[&] {
         TRect wr = Window();
         EXPECT_EQ(wr.Top, work.Top);
         EXPECT_EQ(wr.Bottom, work.Bottom) << "as high as the work area, not " << wr.Height();
         EXPECT_EQ(Item(0).Top, ViewTop()) << "the first item under the upper strip";
         EXPECT_GT(Item(kItems - 1).Bottom, wr.Bottom);
         InputKeyStroke(VK_END);
         return true;
       },
       [&] {
         EXPECT_TRUE(InView(kItems - 1)) << Item(kItems - 1).Top;
         EXPECT_LE(Item(0).Bottom, Window().Top) << "the list moved up";
         EXPECT_GT(Item(kItems - 1).Bottom, ViewBottom() - RowHeight()) << "no more scrolled than needed";
         // Up past the items in view: the list follows the hot item
         upFromEnd = (ViewBottom() - ViewTop()) / RowHeight() + 5;
         for (int k = 0; k < upFromEnd; ++k) InputKeyStroke(VK_UP);
         return true;
       },
       [&] {
         int hot = kItems - 1 - upFromEnd;
         EXPECT_TRUE(InView(hot));
         EXPECT_EQ(Item(hot).Top, ViewTop()) << "scrolled by the least that shows it";
         InputKeyStroke(VK_RETURN);
         return true;
       }});
  EXPECT_EQ(chosen, (std::vector<int>{kItems - 1 - upFromEnd}));

  // the accelerator far down: its sub-menu opens beside it, in view
  chosen.clear();
  Run({[&] {
         InputKeyStroke('Z');
         return true;
       },
       [&] {
         if (TPopupMenu::OpenMenuWindows().size() != 2) return false;
         EXPECT_TRUE(InView(kFar));
         EXPECT_EQ(Window(1).Top, Item(kFar).Top - 3) << "beside its item";
         InputKeyStroke(VK_HOME);  // in the sub-menu: stays on its one item
         InputKeyStroke(VK_LEFT);
         InputKeyStroke(VK_HOME);
         return true;
       },
       [&] {
         EXPECT_EQ(TPopupMenu::OpenMenuWindows().size(), 1u);
         EXPECT_EQ(Item(0).Top, ViewTop()) << "Home goes back to the top";
         InputKeyStroke(VK_RETURN);
         return true;
       }});
  EXPECT_EQ(chosen, (std::vector<int>{0}));
}

// The wheel scrolls the level under the pointer by its lines; resting on an
// arrow strip scrolls item by item; a click chooses the item shown there.
TEST_F(LongMenuTest, TheWheelAndTheArrowStripsScrollAndAClickChoosesTheScrolledItem) {
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int restFirst = -1, clickedItem = -1;
  Run({[&] {
         TRect wr = Window();
         InputMouseMove(wr.Left + 20, (wr.Top + wr.Bottom) / 2);
         InputMouseWheel(-2 * WHEEL_DELTA);
         return true;
       },
       [&] {
         EXPECT_EQ(FirstShown(), 2 * int(lines));
         EXPECT_EQ(Item(2 * int(lines)).Top, ViewTop());
         InputMouseWheel(10 * WHEEL_DELTA);  // further up than the top: stays at the top
         return true;
       },
       [&] {
         EXPECT_EQ(FirstShown(), 0);
         // a click on the lower strip chooses nothing and leaves the menu open
         ClickAt({Window().Left + 20, Window().Bottom - 3 - RowHeight() / 2});
         return true;
       },
       [&] { return FirstShown() >= 3; },  // the pointer rests on the strip: the timer scrolls
       [&] {
         EXPECT_TRUE(chosen.empty());
         InputMouseMove(Window().Left + 20, (Window().Top + Window().Bottom) / 2);
         return true;
       },
       [&] {
         restFirst = FirstShown();
         // the item under the middle of the view, scrolled there
         TPoint p{Window().Left + 20, (ViewTop() + ViewBottom()) / 2};
         for (int i = 0; i < kItems; ++i)
           if (Item(i).Contains(p)) clickedItem = i;
         EXPECT_GT(clickedItem, (ViewBottom() - ViewTop()) / 2 / RowHeight() + 1) << "a scrolled item";
         ClickAt(p);
         return true;
       }});
  EXPECT_GE(restFirst, 3);
  EXPECT_EQ(chosen, (std::vector<int>{clickedItem}));
}

// Items freed while the list is scrolled to its end: the list keeps to the
// items that are left, its new end in view, and nothing reads a freed item.
TEST_F(LongMenuTest, ItemsFreedWhileScrolledToTheEndLeaveTheRestInView) {
  Run({[&] {
         InputKeyStroke(VK_END);
         return true;
       },
       [&] {
         EXPECT_TRUE(InView(kItems - 1));
         while (list->Items().Count() > 200) list->Items().Delete(list->Items().Count() - 1);
         EXPECT_TRUE(TPopupMenu::OpenMenuItemRect(0, 200).IsEmpty());
         EXPECT_TRUE(InView(199));
         EXPECT_GT(Item(199).Bottom, ViewBottom() - RowHeight()) << "the new end at the bottom";
         return true;
       },
       [&] {
         Grab("qm_menu_long_shortened");
         InputKeyStroke(VK_RETURN);  // the hot item is gone: nothing is chosen
         InputKeyStroke(VK_UP);
         InputKeyStroke(VK_RETURN);
         return true;
       }});
  EXPECT_EQ(chosen, (std::vector<int>{199}));
}

// Pictures to look at: the top, the middle and the end of the list in each look.
TEST_F(LongMenuTest, PicturesOfTheTopTheMiddleAndTheEnd) {
  for (bool themed : {false, true}) {
    SetThemeActive(themed);
    const String look = themed ? "themed" : "classic";
    Run({[&] {
           Grab("qm_menu_long_top_" + look);
           for (int k = 0; k < 120; ++k) InputKeyStroke(VK_DOWN);
           return true;
         },
         [&] {
           EXPECT_TRUE(InView(119));
           Grab("qm_menu_long_middle_" + look);
           InputKeyStroke(VK_END);
           return true;
         },
         [&] {
           Grab("qm_menu_long_end_" + look);
           InputKeyStroke(VK_ESCAPE);
           return true;
         }});
  }
  SetThemeActive(true);
}

}  // namespace

// Items owned by a component and placed in a menu are freed once, whichever of the
// owner and the menu goes first, and a freed item leaves the menu it was in.
TEST(MenuItemOwnership, AnOwnedItemIsFreedOnceWhicheverGoesFirst) {
  {
    TComponent owner(nullptr);
    TPopupMenu menu(nullptr);
    auto* parent = new TMenuItem(&owner);
    auto* child = new TMenuItem(&owner);
    parent->Add(child);
    menu.Items().Add(parent);
    delete child;
    EXPECT_EQ(parent->Count(), 0) << "a freed item leaves its parent";
  }  // the menu frees the parent, then the owner has nothing left to free
  {
    TPopupMenu menu(nullptr);
    TComponent owner(nullptr);
    auto* parent = new TMenuItem(&owner);
    parent->Add(new TMenuItem(&owner));
    parent->Add(new TMenuItem(nullptr));
    menu.Items().Add(parent);
    EXPECT_EQ(owner.ComponentCount(), 2);
  }  // the owner frees both of its items first; the menu is left empty
  {
    TComponent owner(nullptr);
    TMenuItem root(nullptr);
    root.Add(new TMenuItem(&owner));
    root.Add(new TMenuItem(&owner));
    root.Delete(0);
    EXPECT_EQ(owner.ComponentCount(), 1) << "a deleted item leaves its owner";
    root.Clear();
    EXPECT_EQ(owner.ComponentCount(), 0);
  }
}
