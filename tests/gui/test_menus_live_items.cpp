// Popup menus whose items change while they are open, and captions shown as
// they are: an item freed while its menu runs leaves the menu safely, and a
// chosen item that was freed (even one whose place a new item took) runs nothing.
#include "test_stdctrls_support.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

using namespace guitest;
using namespace stdtest;

namespace {

class LiveMenuTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    form->Show();
    Application()->ProcessMessages();
    menu = std::make_unique<TPopupMenu>(nullptr);
  }
  void TearDown() override {
    menu.reset();
    FormTest::TearDown();
  }
  TMenuItem* Item(const String& caption) {
    return TMenuItem::Create(caption, [this, caption](TObject*) { clicked.push_back(caption); });
  }
  // Runs the menu; Step runs once from a timer while it is open.
  void RunWith(std::function<void()> Step) {
    static std::function<void()> step;
    step = std::move(Step);
    SetTimer(nullptr, 0, 1, [](HWND, UINT, uintptr_t id, DWORD) {
      KillTimer(nullptr, id);
      if (step) step();
    });
    menu->Popup(150, 150);
    Application()->ProcessMessages();
    step = nullptr;
  }
  std::unique_ptr<TPopupMenu> menu;
  std::vector<String> clicked;
};

}  // namespace

TEST_F(LiveMenuTest, ALiteralCaptionHasNoAccelerator) {
  TMenuItem* literal = Item("R&D");
  literal->LiteralCaption = true;
  menu->Items().Add(literal);
  menu->Items().Add(Item("&Done"));
  InputKeyStroke('D');
  menu->Popup(150, 150);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked, std::vector<String>{"&Done"});
  // the literal item is chosen by moving to it
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  menu->Popup(150, 150);
  Application()->ProcessMessages();
  EXPECT_EQ(clicked.back(), "R&D");
}

TEST_F(LiveMenuTest, ALiteralCaptionIsMeasuredWithItsAmpersands) {
  // "&&&&" draws as two ampersands with prefixes on, as four without
  int widths[2];
  for (bool literal : {false, true}) {
    TPopupMenu m(nullptr);
    TMenuItem* it = TMenuItem::Create("&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&");
    it->LiteralCaption = literal;
    m.Items().Add(it);
    static int width;
    width = 0;
    SetTimer(nullptr, 0, 1, [](HWND, UINT, uintptr_t id, DWORD) {
      KillTimer(nullptr, id);
      std::vector<HWND> open = TPopupMenu::OpenMenuWindows();
      if (!open.empty()) {
        TRect r;
        GetWindowRect(open.front(), r);
        width = r.Width();
      }
      TPopupMenu::CloseMenus();
    });
    m.Popup(150, 150);
    Application()->ProcessMessages();
    widths[literal] = width;
  }
  EXPECT_GT(widths[1], widths[0] + 20);
}

TEST_F(LiveMenuTest, ItemsRebuiltWhileTheMenuIsOpenLeaveItSafely) {
  TMenuItem* sub = TMenuItem::Create("Sites");
  menu->Items().Add(sub);
  menu->Items().Add(Item("Exit"));
  for (const char* s : {"S1", "S2", "S3"}) sub->Add(Item(s));
  // into the sub-menu, onto S2; the list is rebuilt; Enter, then Escape twice
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RIGHT);
  InputKeyStroke(VK_DOWN);
  RunWith([&] {
    Application()->ProcessMessages();
    sub->Clear();
    for (const char* s : {"T1", "T2"}) sub->Add(Item(s));
    InputKeyStroke(VK_RETURN);  // no item is hot any more: nothing is chosen
    InputKeyStroke(VK_ESCAPE);
    InputKeyStroke(VK_ESCAPE);
  });
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());

  // a sub-menu whose item goes closes with it; the menu goes on
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RIGHT);
  RunWith([&] {
    Application()->ProcessMessages();
    EXPECT_EQ(TPopupMenu::OpenMenuWindows().size(), 2u);
    menu->Items().Delete(0);  // "Sites" and its items
    Application()->ProcessMessages();
    EXPECT_EQ(TPopupMenu::OpenMenuWindows().size(), 1u);
    InputKeyStroke(VK_DOWN);
    InputKeyStroke(VK_RETURN);
  });
  EXPECT_EQ(clicked, std::vector<String>{"Exit"});
}

TEST_F(LiveMenuTest, EveryItemGoneEndsTheMenu) {
  menu->Items().Add(Item("A"));
  menu->Items().Add(Item("B"));
  RunWith([&] { menu->Items().Clear(); });
  EXPECT_TRUE(TPopupMenu::OpenMenuWindows().empty());
  EXPECT_TRUE(clicked.empty());
}

TEST_F(LiveMenuTest, AChosenItemFreedBeforeItsClickRunsNothing) {
  menu->Items().Add(Item("Old"));
  InputKeyStroke(VK_DOWN);
  InputKeyStroke(VK_RETURN);
  menu->Popup(150, 150);  // the click is posted, not yet run
  // the item goes and a new one is made, quite possibly at its address
  menu->Items().Clear();
  menu->Items().Add(Item("New"));
  Application()->ProcessMessages();
  EXPECT_TRUE(clicked.empty());
}
