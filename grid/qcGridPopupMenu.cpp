/*
 * Decides which popup menu appears for a right click in a grid and shows it. A grid notification
 * leads to ContextPopup, which finds what lies under the cursor, tries the menus assigned by the
 * user in their order and then falls back to the built-in ones. Event handlers may free the
 * component, a menu or a registration, so life flags and item IDs are checked after each of them
 * before going on. Built-in menus are created from a program-wide list of kinds, belong to the
 * component and are registered in its default popup menu. Start-up fills the registries and
 * finalisation empties them in reverse.
 */
#include "grid/qcGridPopupMenu.h"

#include <algorithm>

#include "grid/qcGridFooterPopupMenuItems.h"
#include "grid/qcGridHeaderPopupMenuItems.h"
#include "grid/qcGridStdPopupMenu.h"
#include "grid/qcGridUIHelper.h"

namespace qcGridPopupMenuDetail {

// The order of this list is the order in which menus are created and registered for each
// component.
std::vector<TqcGridBuiltInPopupMenuClass>& BuiltInClasses() {
  static auto* list = new std::vector<TqcGridBuiltInPopupMenuClass>;
  return *list;
}

// The flag can be false while the object still exists, so both the pointer and its value are
// tested.
bool Alive(const std::weak_ptr<bool>& ALife) {
  std::shared_ptr<bool> life = ALife.lock();
  return life && *life;
}

}  // namespace qcGridPopupMenuDetail


// ---------------------------------------------------------------- built-in menu kinds

void qcRegisterGridBuiltInPopupMenu(const TqcGridBuiltInPopupMenuClass& AClass) {
  // A kind with a known name is replaced in place and keeps its position. Menus already created
  // from the old kind are not touched.
  auto& list = qcGridPopupMenuDetail::BuiltInClasses();
  for (TqcGridBuiltInPopupMenuClass& c : list)
    if (c.Name == AClass.Name) {
      c = AClass;
      return;
    }
  list.push_back(AClass);
}

void qcUnregisterGridBuiltInPopupMenu(const String& AName) {
  auto& list = qcGridPopupMenuDetail::BuiltInClasses();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.Name == AName; }), list.end());
}

const std::vector<TqcGridBuiltInPopupMenuClass>& qcGridBuiltInPopupMenus() { return qcGridPopupMenuDetail::BuiltInClasses(); }

const TClassInfo& TqcGridDefaultPopupMenu::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcGridDefaultPopupMenu>().Build("TqcGridDefaultPopupMenu", &TqcCustomGridPopupMenu::StaticClassInfo());
  return info;
}

// ---------------------------------------------------------------- notification

void TqcGridContextPopupNotification::Notify(int AKind, void* AData) {
  if (AKind == gnkContextMenu)
    FOwner->ContextPopup();
  else if (AKind == gnkKeyDown && AData)
    FOwner->CheckShortCuts(*static_cast<TMessage*>(AData));
}

// ---------------------------------------------------------------- TqcGridPopupMenu

const TClassInfo& TqcGridPopupMenu::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridPopupMenu;
    TPublisher<C> p;
    p.Bool("AlwaysFireOnPopup", &C::AlwaysFireOnPopup, &C::SetAlwaysFireOnPopup, 0);
    p.Obj("Grid", &C::Grid, &C::SetGrid, &TqcCustomGrid::StaticClassInfo());
    p.Bool("UseBuiltInPopupMenus", &C::UseBuiltInPopupMenus, &C::SetUseBuiltInPopupMenus, 1);
    return p.Build("TqcGridPopupMenu", &TqcCustomGridPopupMenu::StaticClassInfo());
  }();
  return info;
}

TqcGridPopupMenu::TqcGridPopupMenu(TComponent* AOwner)
    : TqcCustomGridPopupMenu(AOwner),
      FDefaultPopupMenu(std::make_unique<TqcGridDefaultPopupMenu>(nullptr)),
      FOperationHelper(std::make_unique<TqcGridOperationHelper>()),
      FNotification(std::make_unique<TqcGridContextPopupNotification>(this)) {
  // Uses the kinds registered at this moment, so start-up has to run before a component is
  // created.
  CreateBuiltInPopupMenus();
}

TqcGridPopupMenu::~TqcGridPopupMenu() {
  // The grid must drop its listener while FNotification still exists.
  SetGrid(nullptr);
  // Has to come before the default popup menu is freed, because each deleted menu takes its
  // registration out of it.
  DestroyBuiltInPopupMenus();
  FDefaultPopupMenu.reset();
}

void TqcGridPopupMenu::SetGrid(TqcCustomGrid* Value) {
  if (FGrid == Value) return;
  // a grid in its last notifications has no listener list any more
  if (FGrid && !(FGrid->ComponentState() & csDestroying)) {
    FGrid->RemoveNotification(FNotification.get());
    // The free notification is kept as long as IsReferenced still reports a link to the grid.
    if (!IsReferenced(FGrid, nullptr)) RemoveFreeNotification(FGrid);
  }
  FGrid = Value;
  FOperationHelper->SetGrid(Value);
  if (FGrid) {
    FGrid->AddNotification(FNotification.get());
    FreeNotification(FGrid);
  }
}

// Clears whatever pointer leads to the component being removed. Without the erase, a built-in menu
// freed elsewhere would be deleted a second time by DestroyBuiltInPopupMenus.
void TqcGridPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TqcCustomGridPopupMenu::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FGrid) SetGrid(nullptr);
  FBuiltInMenus.erase(std::remove(FBuiltInMenus.begin(), FBuiltInMenus.end(), AComponent), FBuiltInMenus.end());
}

void TqcGridPopupMenu::SetUseBuiltInPopupMenus(bool Value) {
  if (FUseBuiltInPopupMenus == Value) return;
  FUseBuiltInPopupMenus = Value;
  if (Value)
    CreateBuiltInPopupMenus();
  else
    DestroyBuiltInPopupMenus();
}

void TqcGridPopupMenu::CreateBuiltInPopupMenus() {
  // A filled list means the menus exist already, so a repeated call creates no duplicates.
  if (!FUseBuiltInPopupMenus || !FBuiltInMenus.empty()) return;
  for (const TqcGridBuiltInPopupMenuClass& kind : qcGridBuiltInPopupMenus()) {
    if (!kind.Create) continue;
    TComponent* menu = kind.Create(this);
    if (!menu) continue;
    FBuiltInMenus.push_back(menu);
    // the menu is owned by this component and tells it when it goes
    menu->FreeNotification(this);
    TqcGridOnPopupProc proc;
    // The procedure stays empty for a menu without this interface, and TryBuiltIn passes over
    // registrations that have no handler.
    if (auto* gridMenu = dynamic_cast<IqcGridPopupMenu*>(menu)) proc = gridMenu->GetPopupProc();
    FDefaultPopupMenu->RegisterPopupMenu(menu, kind.HitTypes, kind.ViewClass, std::move(proc));
  }
}

void TqcGridPopupMenu::DestroyBuiltInPopupMenus() {
  std::vector<TComponent*> menus;
  // Each delete calls Notification, which erases from FBuiltInMenus; the loop therefore runs over
  // a separate list that cannot change under it. Three menus are freed as 2, 1, 0, the reverse of
  // their creation.
  menus.swap(FBuiltInMenus);
  // freeing a menu takes its registration out of the default popup menu
  for (size_t i = menus.size(); i-- > 0;) delete menus[i];
}

TComponent* TqcGridPopupMenu::FindBuiltInPopupMenu(const String& AName) const {
  for (TComponent* menu : FBuiltInMenus)
    if (menu->ClassName() == AName) return menu;
  return nullptr;
}

// Without a handler the popup is allowed. After the call only the local result is read, since this
// object may be gone; callers have to check the life flag themselves.
bool TqcGridPopupMenu::DoPopup(TqcCustomGridHitTest* AHitTest, int X, int Y) {
  bool allow = true;
  // a copy: the handler may free this component
  if (TqcGridPopupMenuPopupEvent handler = OnPopup) handler(this, AHitTest, X, Y, allow);
  return allow;
}

bool TqcGridPopupMenu::DoMenuItemClick(TqcCustomGridHitTest* AHitTest, TMenuItem* AItem) {
  bool allow = true;
  if (TqcGridMenuItemClickEvent handler = OnMenuItemClick) handler(this, AHitTest, AItem, allow);
  return allow;
}

// The grid menu interface takes precedence over TPopupMenu. A grid menu counts as shown even if
// its procedure is empty; null or any other component gives false.
bool TqcGridPopupMenu::ShowMenu(TComponent* AMenu, TqcCustomGridHitTest* AHitTest, int X, int Y) {
  if (auto* gridMenu = dynamic_cast<IqcGridPopupMenu*>(AMenu)) {
    if (TqcGridOnPopupProc proc = gridMenu->GetPopupProc()) proc(AMenu, AHitTest, X, Y);
    return true;
  }
  if (auto* menu = dynamic_cast<TPopupMenu*>(AMenu)) {
    menu->PopupComponent = FGrid;
    menu->Popup(X, Y);
    return true;
  }
  return false;
}

namespace qcGridPopupMenuDetail {

// Accepts the same two kinds as ShowMenu without showing anything, so that a menu can be ruled out
// before OnPopup fires. The two have to be kept in step.
bool CanShow(TComponent* AMenu) {
  return dynamic_cast<IqcGridPopupMenu*>(AMenu) || dynamic_cast<TPopupMenu*>(AMenu);
}

}  // namespace qcGridPopupMenuDetail

struct TqcGridPopupMenu::THit {
  TqcCustomGridView* View = nullptr;
  TqcCustomGridHitTest* HitTest = nullptr;
  int HitType = qcGridNoHitType;
  int X = 0, Y = 0;  // the screen point
};

// The view is asked first, if its site has a window, is visible and contains the point; otherwise
// the grid itself is asked. FGrid must be set, which ContextPopup makes sure of.
TqcGridPopupMenu::THit TqcGridPopupMenu::HitAtCursor(TqcCustomGridView* AView, int X, int Y) {
  THit hit;
  hit.View = AView;
  hit.X = X;
  hit.Y = Y;
  TqcGridSite* site = AView ? AView->Site() : nullptr;
  if (site && site->HandleAllocated() && site->Visible() && AView->ViewInfo()) {
    TPoint p = site->ScreenToClient(TPoint(X, Y));
    if (PtInRect(site->ClientRect(), p)) {
      hit.HitTest = AView->ViewInfo()->GetHitTestAt(p);
      // A point inside the view never falls through to the grid: with no hit test the type is
      // qcGridNoHitType, and ContextPopup gives up.
      hit.HitType = hit.HitTest ? qcGridHitTypeByCode(hit.HitTest->HitTestCode()) : qcGridNoHitType;
      return hit;
    }
  }
  // outside every view: the grid's own places, its tabs and the empty area
  TPoint p = FGrid->ScreenToClient(TPoint(X, Y));
  hit.HitTest = FGrid->ViewInfo() ? FGrid->ViewInfo()->GetHitTest(p.X, p.Y) : nullptr;
  int code = hit.HitTest ? hit.HitTest->HitTestCode() : 0;
  // Only the tab code is told apart here; any other place, or no hit test at all, counts as
  // gvhtGridNone.
  hit.HitType = code == qcGridHitCodeByType(gvhtTab) ? gvhtGridTab : gvhtGridNone;
  return hit;
}

// True means that a menu or handler was run. The focused view is preferred and the active view is
// used when none has the focus.
bool TqcGridPopupMenu::ContextPopup() {
  if (!FGrid || (ComponentState() & (csLoading | csDestroying))) return false;
  TPoint cursor;
  GetCursorPos(cursor);
  TqcCustomGridView* view = FGrid->FocusedView() ? FGrid->FocusedView() : FGrid->ActiveView();
  THit hit = HitAtCursor(view, cursor.X, cursor.Y);
  if (hit.HitType == qcGridNoHitType) return false;
  std::weak_ptr<bool> life = LifeFlag();
  for (int i = 0; i < PopupMenus()->Count(); ++i) {
    int done = TryUserInfo(i, hit);
    // 0 means the entry did not apply and the next is tried; 1 and -1 both end the search, so a
    // popup refused by OnPopup does not lead to a built-in menu.
    if (done != 0) return done > 0;
    if (!qcGridPopupMenuDetail::Alive(life)) return false;
  }
  // the built-in menus act on a view; the grid alone has none
  if (!view) return false;
  return TryBuiltIn(hit);
}

int TqcGridPopupMenu::TryUserInfo(int AIndex, const THit& AHit) {
  TqcPopupMenuInfo* info = PopupMenus()->Items(AIndex);
  if (!info->AppliesTo(AHit.HitType, AHit.View)) return 0;
  TComponent* menu = info->PopupMenu();
  bool hasHandler = bool(info->OnPopup);
  // With a handler the entry needs a menu or FAlwaysFireOnPopup; without one it needs a menu that
  // can be shown. A handler with no menu and the flag off gives 0, and the search goes on.
  if (hasHandler ? !(menu || FAlwaysFireOnPopup) : !qcGridPopupMenuDetail::CanShow(menu)) return 0;
  // OnPopup may free the info, its menu or this component: nothing is held across it
  const int id = info->ID();
  std::weak_ptr<bool> life = LifeFlag();
  if (!DoPopup(AHit.HitTest, AHit.X, AHit.Y)) return -1;
  if (!qcGridPopupMenuDetail::Alive(life)) return -1;
  // Looked up by ID because the old pointer may be invalid after OnPopup; a missing entry stops
  // the search.
  info = dynamic_cast<TqcPopupMenuInfo*>(PopupMenus()->FindItemID(id));
  if (!info) return -1;
  if (hasHandler && info->OnPopup) {
    // A copy, so the handler can change or free its own entry while it runs. The menu passed to it
    // may be null when FAlwaysFireOnPopup let the entry through.
    TqcGridOnPopupProc handler = info->OnPopup;
    handler(info->PopupMenu(), AHit.HitTest, AHit.X, AHit.Y);
    return 1;
  }
  return ShowMenu(info->PopupMenu(), AHit.HitTest, AHit.X, AHit.Y) ? 1 : -1;
}

// Picks one registration out of those for this hit type, in one pass. AHit.View must not be null.
bool TqcGridPopupMenu::TryBuiltIn(const THit& AHit) {
  TqcPopupMenuInfos* infos = FDefaultPopupMenu->PopupMenus();
  const TClassInfo* viewClass = AHit.View->ClassInfo();
  const bool gridLevel = (qcGridLevelHitTypes & qcHitTypeBit(AHit.HitType)) != 0;
  TqcPopupMenuInfo* exact = nullptr;
  TqcPopupMenuInfo* first = nullptr;
  TqcPopupMenuInfo* inherited = nullptr;
  for (int i = 0; i < infos->Count(); ++i) {
    TqcPopupMenuInfo* info = infos->Items(i);
    if (!(info->HitTypes() & qcHitTypeBit(AHit.HitType)) || !info->OnPopup || !info->PopupMenu()) continue;
    const TClassInfo* cls = info->ViewClass();
    if (!first) first = info;
    if (cls == viewClass && !exact) exact = info;
    // Keeps the nearest ancestor whatever the order: for a view class C derived from B, itself
    // derived from A, B replaces A if it comes later, and A does not replace B.
    if (cls && viewClass->InheritsFrom(cls) && (!inherited || cls->InheritsFrom(inherited->ViewClass())))
      inherited = info;
  }
  // An exact class match always wins. Places that belong to the grid do not depend on the view
  // class, so the first registration serves them; elsewhere the nearest ancestor is taken.
  TqcPopupMenuInfo* chosen = exact ? exact : gridLevel ? first : inherited;
  if (!chosen) return false;
  // the handler and its menu are copied: OnPopup may change the registrations
  TqcGridOnPopupProc handler = chosen->OnPopup;
  TComponent* menu = chosen->PopupMenu();
  const int id = chosen->ID();
  std::weak_ptr<bool> life = LifeFlag();
  if (!DoPopup(AHit.HitTest, AHit.X, AHit.Y) || !qcGridPopupMenuDetail::Alive(life)) return false;
  // OnPopup may have switched the built-in menus off, which deletes them; the copied menu pointer
  // is used only if its registration is still there and still holds it.
  if (!infos->FindItemID(id) || static_cast<TqcPopupMenuInfo*>(infos->FindItemID(id))->PopupMenu() != menu)
    return false;
  handler(menu, AHit.HitTest, AHit.X, AHit.Y);
  return true;
}

// ---------------------------------------------------------------- start-up

void qcInitializeGridPopupMenu() {
  // Makes the component creatable by name, through its class information.
  RegisterClass("TqcGridPopupMenu", &TqcGridPopupMenu::StaticClassInfo);
  qcInitializeGridUIHelper();
  qcInitializeGridHeaderPopupMenuItems();
  qcInitializeGridFooterPopupMenuItems();
  qcInitializeGridStdPopupMenu();
}

void qcFinalizeGridPopupMenu() {
  qcFinalizeGridStdPopupMenu();
  qcFinalizeGridFooterPopupMenuItems();
  qcFinalizeGridHeaderPopupMenuItems();
  // Comes after both item finalisers, since they ask for the registry and would create a new one
  // if it were already freed.
  qcFreeGridPopupMenuOperations();
  qcFinalizeGridUIHelper();
}
