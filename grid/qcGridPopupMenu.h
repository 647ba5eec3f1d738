// TqcGridPopupMenu: context menus on a grid. When the right mouse button is
// released over the grid, it finds what lies under the pointer (a hit type
// of the focused view, see qcGridCustomPopupMenu.h) and shows the menu
// registered for that kind of place and view; when none is, a built-in menu
// (the column header menu, the footer menu) registered for the view's class.
// Key presses on the grid reach the short cuts of the registered menus.
//
//   auto* gpm = new TqcGridPopupMenu(form);
//   gpm->SetGrid(grid);
//   TqcPopupMenuInfo* info = gpm->PopupMenus()->Add();
//   info->SetGridView(view);
//   info->SetHitTypes(qcHitTypes({gvhtCell, gvhtRecord}));
//   info->SetPopupMenu(rowMenu);
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/qcGrid.h"
#include "grid/qcGridCustomPopupMenu.h"

class TqcGridPopupMenu;
class TqcGridOperationHelper;

// ---------------------------------------------------------------- built-in menus

// A built-in menu kind: every TqcGridPopupMenu that uses built-in menus makes
// one menu of each kind (owned by it; the menu offers IqcGridPopupMenu) and
// registers it for the hit types on views of the view class. Name is the
// class name the menu answers.
struct TqcGridBuiltInPopupMenuClass {
  String Name;
  std::function<TComponent*(TqcGridPopupMenu* AOwner)> Create;
  TqcGridViewHitTypes HitTypes = 0;
  const TClassInfo* ViewClass = nullptr;
};
// A kind registered again under its name replaces the earlier one.
void qcRegisterGridBuiltInPopupMenu(const TqcGridBuiltInPopupMenuClass& AClass);
void qcUnregisterGridBuiltInPopupMenu(const String& AName);
const std::vector<TqcGridBuiltInPopupMenuClass>& qcGridBuiltInPopupMenus();

// Holds the built-in menus with their view classes.
class TqcGridDefaultPopupMenu : public TqcCustomGridPopupMenu {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridPopupMenu::TqcCustomGridPopupMenu;
};

// Tells its grid popup menu that the grid wants a context menu (kind 3) or
// has a key down (kind 5).
class TqcGridContextPopupNotification : public TqcCustomGridNotification {
public:
  explicit TqcGridContextPopupNotification(TqcGridPopupMenu* AOwner) : FOwner(AOwner) {}
  String ClassName() const override { return "TqcGridContextPopupNotification"; }
  TqcGridNotificationKinds SupportedKinds() override { return qcGnkBit(gnkContextMenu) | qcGnkBit(gnkKeyDown); }
  void Notify(int AKind, void* AData) override;

private:
  TqcGridPopupMenu* FOwner;
};

// ---------------------------------------------------------------- the component

using TqcGridPopupMenuPopupEvent = std::function<void(TComponent* ASender, TqcCustomGridHitTest* AHitTest, int X,
                                                      int Y, bool& AAllowPopup)>;
// Called before a built-in menu's item acts; clearing AAllowAction stops it.
using TqcGridMenuItemClickEvent = std::function<void(TComponent* ASender, TqcCustomGridHitTest* AHitTest,
                                                     TMenuItem* AMenuItem, bool& AAllowAction)>;

class TqcGridPopupMenu : public TqcCustomGridPopupMenu {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridPopupMenu(TComponent* AOwner = nullptr);
  ~TqcGridPopupMenu() override;

  TqcCustomGrid* Grid() const { return FGrid; }
  void SetGrid(TqcCustomGrid* Value);
  bool UseBuiltInPopupMenus() const { return FUseBuiltInPopupMenus; }
  void SetUseBuiltInPopupMenus(bool Value);
  bool AlwaysFireOnPopup() const { return FAlwaysFireOnPopup; }
  void SetAlwaysFireOnPopup(bool Value) { FAlwaysFireOnPopup = Value; }
  TqcGridMenuItemClickEvent OnMenuItemClick;
  TqcGridPopupMenuPopupEvent OnPopup;

  TqcGridDefaultPopupMenu* DefaultPopupMenu() const { return FDefaultPopupMenu.get(); }
  // Reads and sets the focused view's options for the built-in menus.
  TqcGridOperationHelper* OperationHelper() const { return FOperationHelper.get(); }
  // The built-in menus made for this component, in registration order.
  const std::vector<TComponent*>& BuiltInPopupMenus() const { return FBuiltInMenus; }
  // The built-in menu whose class name is AName, or none.
  TComponent* FindBuiltInPopupMenu(const String& AName) const;

  // The context menu for the place under the cursor. True when a menu was
  // shown or a handler took the popup.
  bool ContextPopup();
  // Asks OnPopup; true when it allows the popup.
  bool DoPopup(TqcCustomGridHitTest* AHitTest, int X, int Y);
  // Asks OnMenuItemClick; true when the item may act.
  bool DoMenuItemClick(TqcCustomGridHitTest* AHitTest, TMenuItem* AItem);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  struct THit;
  THit HitAtCursor(TqcCustomGridView* AView, int X, int Y);
  // 1: the info's menu was shown or its handler ran; 0: not applicable; -1: stop.
  int TryUserInfo(int AIndex, const THit& AHit);
  bool TryBuiltIn(const THit& AHit);
  bool ShowMenu(TComponent* AMenu, TqcCustomGridHitTest* AHitTest, int X, int Y);
  void CreateBuiltInPopupMenus();
  void DestroyBuiltInPopupMenus();

  TqcCustomGrid* FGrid = nullptr;
  bool FUseBuiltInPopupMenus = true;
  bool FAlwaysFireOnPopup = false;
  std::unique_ptr<TqcGridDefaultPopupMenu> FDefaultPopupMenu;
  std::unique_ptr<TqcGridOperationHelper> FOperationHelper;
  std::unique_ptr<TqcGridContextPopupNotification> FNotification;
  std::vector<TComponent*> FBuiltInMenus;
};

// Registers the popup menu components for streaming and every built-in menu
// with its operations; the finalisation takes them out again.
void qcInitializeGridPopupMenu();
void qcFinalizeGridPopupMenu();
