// Popup menus: keyboard and mouse, sub-menus, the click after the menu is gone.
#include "test_stdctrls_support.h"
#include "../common/ScopedEnvDir.h"

#include "platform/gui/Forms.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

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
