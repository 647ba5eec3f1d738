// A popup menu asked whether a key message is one of its short cuts: the
// enabled, visible item with it (sub-menus included) is clicked at once.
#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"

namespace {

TEST(PopupMenuShortCut, TheEnabledVisibleItemWithTheKeyIsClicked) {
  Application();
  TPopupMenu menu(nullptr);
  std::vector<String> clicked;
  auto add = [&](TMenuItem* parent, const char* caption, TShortCut shortCut) {
    TMenuItem* item = TMenuItem::Create(caption, [&clicked, caption](TObject*) { clicked.push_back(caption); }, shortCut);
    parent->Add(item);
    return item;
  };
  add(&menu.Items(), "F5", VK_F5);
  TMenuItem* sub = add(&menu.Items(), "Sub", scNone);
  add(sub, "Alt+X in the sub-menu", scAlt | 'X');
  add(&menu.Items(), "F6 disabled", VK_F6)->Enabled = false;
  add(&menu.Items(), "F7 hidden", VK_F7)->Visible = false;
  TMenuItem* hiddenSub = add(&menu.Items(), "Hidden sub", scNone);
  hiddenSub->Visible = false;
  add(hiddenSub, "F8 in a hidden sub-menu", VK_F8);

  struct TCase {
    UINT Msg;
    Word Key;
    LPARAM KeyData;
    bool Taken;
    const char* Clicked;
  };
  const TCase cases[] = {
      {WM_KEYDOWN, VK_F5, 0, true, "F5"},
      {WM_SYSKEYDOWN, 'X', KF_ALTDOWN_BIT, true, "Alt+X in the sub-menu"},
      {WM_KEYDOWN, 'X', 0, false, nullptr},  // without Alt it is another key
      {WM_KEYDOWN, VK_F6, 0, false, nullptr},
      {WM_KEYDOWN, VK_F7, 0, false, nullptr},
      {WM_KEYDOWN, VK_F8, 0, false, nullptr},
      {WM_KEYUP, VK_F5, 0, false, nullptr},  // only a key going down
      {WM_KEYDOWN, VK_F9, 0, false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(ShortCutToText(c.Key) + " msg " + IntToStr(int(c.Msg)));
    clicked.clear();
    TMessage m{};
    m.Msg = c.Msg;
    m.WParam = c.Key;
    m.LParam = c.KeyData;
    EXPECT_EQ(menu.IsShortCut(m), c.Taken);
    EXPECT_EQ(clicked, c.Clicked ? std::vector<String>{c.Clicked} : std::vector<String>{});
  }
}

}  // namespace
