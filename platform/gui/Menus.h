// Popup menus: TMenuItem trees shown as our own popup windows that never take
// the focus. A menu runs its own loop while it is open (keys and the mouse
// work the menu); the chosen item's OnClick runs after the menu is gone.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"
#include "ImgList.h"

using TShortCut = uint16_t;  // virtual key | scShift 0x2000 | scCtrl 0x4000 | scAlt 0x8000
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
String ShortCutToText(TShortCut s);

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  String ClassName() const override { return "TMenuItem"; }

  String Caption;
  bool Checked = false;
  bool RadioItem = false;
  bool AutoCheck = false;
  int GroupIndex = 0;
  bool Enabled = true;
  bool Visible = true;
  bool Default = false;
  int ImageIndex = -1;
  TShortCut ShortCut = scNone;
  String Hint;
  TNotifyEvent OnClick;

  // Sub-items are owned by their parent item.
  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int i) const { return FItems.at(size_t(i)).get(); }
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Delete(int index);
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  // Takes the item out without destroying it (the caller owns it then).
  void Remove(TMenuItem* item);
  bool IsLine() const { return Caption == "-"; }
  // Checks a radio item and unchecks the others of its group.
  void SetChecked(bool v);
  virtual void Click();
  // A new item with these settings, for building menus in code.
  static TMenuItem* Create(const String& caption, TNotifyEvent onClick = nullptr, TShortCut shortCut = scNone);

private:
  TMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;
  String ClassName() const override { return "TPopupMenu"; }

  TMenuItem& Items() { return *FItems; }
  TCustomImageList* Images = nullptr;
  TPopupAlignment Alignment = paLeft;
  bool AutoPopup = true;
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
  // Shows the menu with its corner at a screen point and runs it until an item
  // is chosen or it is cancelled.
  virtual void Popup(int X, int Y);
  // The height of the menu window for the visible items as they are now, its
  // frame included: what Popup will open, known before it does.
  int PopupHeight();
  // The popup windows of the open menu levels, outermost first (tests).
  static std::vector<HWND> OpenMenuWindows();
  // Closes any open popup menu (as a click elsewhere does).
  static void CloseMenus();

private:
  std::unique_ptr<TMenuItem> FItems;
};

// Shows the control's PopupMenu (a TPopupMenu with AutoPopup) for WM_CONTEXTMENU:
// at the screen point of the message, or under the control's top-left corner
// when it came from the keyboard (-1). Answers whether a menu was shown.
bool ShowControlPopupMenu(TControl* control, LPARAM screenPos);
