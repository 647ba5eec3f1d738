// Popup menus: TMenuItem trees shown as our own popup windows that never take
// the focus. A menu runs its own loop while it is open (keys and the mouse
// work the menu); the chosen item's OnClick runs after the menu is gone.
// TMainMenu is a form's menu bar, drawn in the form's non-client area, that
// drops its items' sub-menus down as such menus.
#pragma once

#include <memory>
#include <vector>

#include "Controls.h"
#include "ImgList.h"

using TShortCut = uint16_t;  // virtual key | scShift 0x2000 | scCtrl 0x4000 | scAlt 0x8000
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
String ShortCutToText(TShortCut s);
TShortCut ShortCut(Word Key, TShiftState Shift);

class TBasicAction;
class TBasicActionLink;

// Whether the items of a menu level that have no access key ("&" in their
// caption) are given one when the level opens: the first letter or digit of
// the caption that no other item of the level uses. maParent takes the setting
// of the item above, and at the top the menu's own.
enum TMenuAutoFlag { maAutomatic, maManual, maParent };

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
  // The caption is shown as it is: an "&" in it marks no accelerator.
  bool LiteralCaption = false;
  // For the items of this item's sub-menu.
  TMenuAutoFlag AutoHotkeys = maParent;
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
  // OnClick when set, else the linked action.
  virtual void Click();
  // The action the item follows (caption, enabled, checked, visible, image,
  // short cut, hint) and runs when chosen.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  // Brings the linked action's state up to date (done before the item shows).
  void InitiateAction();
  // A new item with these settings, for building menus in code.
  static TMenuItem* Create(const String& caption, TNotifyEvent onClick = nullptr, TShortCut shortCut = scNone);

private:
  void ActionChange(TBasicAction* Sender);
  void FreeChildren();
  TMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
  std::unique_ptr<TBasicActionLink> FActionLink;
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
  // For the items of its levels (maParent counts as maAutomatic here).
  TMenuAutoFlag AutoHotkeys = maAutomatic;
  TComponent* PopupComponent = nullptr;
  TNotifyEvent OnPopup;
  // Shows the menu with its corner at a screen point and runs it until an item
  // is chosen or it is cancelled.
  virtual void Popup(int X, int Y);
  // The height of the menu window for the visible items as they are now, its
  // frame included: what Popup will open, known before it does.
  int PopupHeight();
  // A key message (WM_KEYDOWN, WM_SYSKEYDOWN): the enabled, visible item with
  // that short cut, in sub-menus too, is clicked at once. Answers whether the
  // key was taken.
  virtual bool IsShortCut(TMessage& Message);
  // The popup windows of the open menu levels, outermost first (tests).
  static std::vector<HWND> OpenMenuWindows();
  // The screen rectangle of an item of an open menu level (its index among the
  // level's shown items) where the level's scrolling puts it now, in view or
  // not; empty when there is no such item (tests).
  static TRect OpenMenuItemRect(size_t level, int index);
  // Closes any open popup menu (as a click elsewhere does).
  static void CloseMenus();

private:
  std::unique_ptr<TMenuItem> FItems;
};

// A form's menu bar (TCustomForm::SetMenu): one row of the top items between
// the caption and the client area. A click on an item drops its sub-menu down;
// Alt or F10 selects the first item, Alt and an item's accelerator opens it,
// Left and Right move along the bar (also from an open menu), Down or Enter
// opens, Enter on a top item without sub-menu runs it, Escape steps back out.
// A top item's OnClick runs just before its sub-menu drops down.
class TMainMenu : public TComponent {
public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  String ClassName() const override { return "TMainMenu"; }

  TMenuItem& Items() { return *FItems; }
  TCustomImageList* Images = nullptr;
  // For the items of the menus the bar drops down; the bar's own items keep
  // their captions as written.
  TMenuAutoFlag AutoHotkeys = maAutomatic;
  // The form showing the bar; null when none does.
  TCustomForm* Form() const { return FForm; }
  // Paints the bar again after items changed.
  void Changed();
  // The bar's rectangle on the screen; empty while no form shows it.
  TRect BarRect() const;
  // The top item under a screen point: its index among the visible top items,
  // kNoBarItem on the bar beside every item, kOffBar elsewhere.
  static constexpr int kNoBarItem = -2, kOffBar = -1;
  int ItemAtPos(TPoint screen) const;
  // The visible top item's rectangle on the screen.
  TRect ItemRect(int index) const;
  // While the bar is in its menu mode: the selected top item (else -1) and
  // whether its menu is down.
  int SelectedIndex() const { return FHot; }
  // The visible top item whose caption has this accelerator; -1 when none.
  int AccelIndex(char32_t c) const;
  bool DroppedDown() const { return FDropped; }
  // Enters the menu mode on a top item, its menu dropped down or not, and runs
  // it until an item is chosen or the mode is left.
  void Track(int index, bool dropDown, bool byKeyboard);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TCustomForm;
  friend struct TMenuBarProc;
  void Attach(TCustomForm* form);
  void Detach();
  void BarProc(TMessage& M);
  void PaintBar();
  std::vector<TMenuItem*> TopItems() const;
  std::vector<TRect> ItemRects() const;  // window coordinates
  int Neighbour(int index, int delta) const;
  std::unique_ptr<TMenuItem> FItems;
  TCustomForm* FForm = nullptr;
  std::function<void(TMessage&)> FPrevProc;
  std::shared_ptr<bool> FHookLive;
  TRect FBar;  // window coordinates
  int FHot = -1;
  bool FDropped = false;
  bool FTracking = false;
};

// Short cuts of menus: runs the enabled, visible item with the short cut (its
// action brought up to date first). True when one ran.
bool RunMenuShortCut(TMenuItem& items, TShortCut shortCut);
// The keys a control's key path gives the menus first (CN_KEYDOWN,
// CN_SYSKEYDOWN, CN_SYSKEYUP, CN_SYSCHAR): short cuts of the control's and its
// form's menus and actions, and Alt, F10 and Alt with a letter for the form's
// menu bar. True when the key was used.
bool IsMenuKey(TWinControl* control, TMessage& M);

// Shows the control's PopupMenu (a TPopupMenu with AutoPopup) for WM_CONTEXTMENU:
// at the screen point of the message, or under the control's top-left corner
// when it came from the keyboard (-1). Answers whether a menu was shown.
bool ShowControlPopupMenu(TControl* control, LPARAM screenPos);
