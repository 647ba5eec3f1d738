/*
 * Keeps the registrations that tie a menu to a view or view class and to a set of hit types, and
 * answers which of them fit. Each registration checks itself against its neighbours before a
 * setter stores a new menu, view or class, and then asks the owning component to watch the new
 * reference and let go of the old one. When a watched component is freed, the component's
 * Notification deletes the registrations that name it. Hit types travel as bits, and one table
 * translates them to and from hit-test codes.
 */
#include "grid/qcGridCustomPopupMenu.h"

#include <algorithm>
#include <iterator>

namespace qcGridCustomPopupMenuDetail {

// The hit-test code of each hit type, in the order of the enumeration.
constexpr int kHitCodes[] = {1000, 1050, 0,   50,  102, 103, 101, 104, 231, 202, 204, 209,
                             205,  206,  207, 208, 201, 215, 213, 216, 252, 253, 301, 302};
// A type added to the enumeration without a code stops the build here. The order of the codes is
// not checked, so a new code must go in at its type's place.
static_assert(std::size(kHitCodes) == gvhtSeparator + 1);

}  // namespace qcGridCustomPopupMenuDetail


const TTypeInfo* TypeInfo_TqcGridViewHitType() {
  // The names must stand in the order of the enumeration, as a name's place gives its value.
  static const TTypeInfo info = MakeEnumTypeInfo(
      "TqcGridViewHitType",
      {"gvhtGridNone", "gvhtGridTab", "gvhtNone", "gvhtTab", "gvhtCell", "gvhtExpandButton", "gvhtRecord",
       "gvhtNavigator", "gvhtPreview", "gvhtColumnHeader", "gvhtColumnHeaderFilterButton", "gvhtFilter", "gvhtFooter",
       "gvhtFooterCell", "gvhtGroupFooter", "gvhtGroupFooterCell", "gvhtGroupByBox", "gvhtIndicator",
       "gvhtRowIndicator", "gvhtRowLevelIndent", "gvhtBand", "gvhtBandHeader", "gvhtRowCaption", "gvhtSeparator"});
  return &info;
}

const TTypeInfo* TypeInfo_TqcGridViewHitTypes() {
  static const TTypeInfo info = MakeSetTypeInfo("TqcGridViewHitTypes", TypeInfo_TqcGridViewHitType());
  return &info;
}

// The place in the table is the hit type: code 102 stands at index 4, which is gvhtCell.
int qcGridHitTypeByCode(int ACode) {
  for (int i = 0; i < int(std::size(qcGridCustomPopupMenuDetail::kHitCodes)); ++i)
    if (qcGridCustomPopupMenuDetail::kHitCodes[i] == ACode) return i;
  return qcGridNoHitType;
}

// The cast to an unsigned size lets one comparison turn away values beyond the table, which give
// -1.
int qcGridHitCodeByType(TqcGridViewHitType AType) {
  return size_t(AType) < std::size(qcGridCustomPopupMenuDetail::kHitCodes) ? qcGridCustomPopupMenuDetail::kHitCodes[AType] : -1;
}

// ---------------------------------------------------------------- TqcPopupMenuInfo

const TClassInfo& TqcPopupMenuInfo::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcPopupMenuInfo;
    TPublisher<C> p;
    p.Obj("GridView", &C::GridView, &C::SetGridView, &TqcCustomGridView::StaticClassInfo());
    p.Ordinal("HitTypes", TypeInfo_TqcGridViewHitTypes(), &C::HitTypes, &C::SetHitTypes, 0);
    p.Int("Index", &C::Index, &C::SetIndex);
    p.NotStored();
    p.Obj("PopupMenu", &C::PopupMenu, &C::SetPopupMenu, &TComponent::StaticClassInfo());
    return p.Build("TqcPopupMenuInfo", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

TqcPopupMenuInfo::~TqcPopupMenuInfo() = default;

TqcCustomGridPopupMenu* TqcPopupMenuInfo::GridPopupMenu() const {
  auto* infos = dynamic_cast<TqcPopupMenuInfos*>(Collection());
  return infos ? infos->GridPopupMenu() : nullptr;
}

String TqcPopupMenuInfo::GetDisplayName() const {
  if (FPopupMenu && !FPopupMenu->Name().empty()) return FPopupMenu->Name();
  return TCollectionItem::GetDisplayName();
}

// The hit types play no part in the comparison: a second info for the same menu, view and class is
// a duplicate even with other hit types. Infos without a menu are not compared, so several blank
// ones can stand side by side.
void TqcPopupMenuInfo::CheckDuplicates(TComponent* AMenu, TqcCustomGridView* AView,
                                       const TClassInfo* AViewClass) const {
  if (IsLocked() || !AMenu) return;
  auto* infos = dynamic_cast<TqcPopupMenuInfos*>(Collection());
  if (!infos) return;
  for (int i = 0; i < infos->Count(); ++i) {
    TqcPopupMenuInfo* other = infos->Items(i);
    if (other != this && other->FPopupMenu == AMenu && other->FGridView == AView && other->FViewClass == AViewClass)
      throw EqcGridPopupMenu(Format("This PopupMenuInfo is already registered. Index: %d", other->Index()));
  }
}

// Called after the field has changed. The old component stays watched while another info still
// refers to it, otherwise its freeing would leave that info with a dangling pointer.
void TqcPopupMenuInfo::ChangeReference(TComponent* AOld, TComponent* ANew) {
  TqcCustomGridPopupMenu* owner = GridPopupMenu();
  if (!owner) return;
  if (AOld && AOld != ANew && !owner->IsReferenced(AOld, this)) owner->RemoveFreeNotification(AOld);
  if (ANew) owner->FreeNotification(ANew);
}

void TqcPopupMenuInfo::SetPopupMenu(TComponent* Value) {
  if (FPopupMenu == Value) return;
  // Checked before the field is written, so a raise leaves the info as it was.
  CheckDuplicates(Value, FGridView, FViewClass);
  TComponent* old = FPopupMenu;
  FPopupMenu = Value;
  ChangeReference(old, Value);
}

void TqcPopupMenuInfo::SetGridView(TqcCustomGridView* Value) {
  if (FGridView == Value) return;
  CheckDuplicates(FPopupMenu, Value, FViewClass);
  TqcCustomGridView* old = FGridView;
  FGridView = Value;
  ChangeReference(old, Value);
}

void TqcPopupMenuInfo::SetViewClass(const TClassInfo* Value) {
  if (FViewClass == Value) return;
  CheckDuplicates(FPopupMenu, FGridView, Value);
  FViewClass = Value;
}

void TqcPopupMenuInfo::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TqcPopupMenuInfo*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // the combination is checked once, before anything is stored
  CheckDuplicates(src->FPopupMenu, src->FGridView, src->FViewClass);
  // The fields are set one by one, and a half-copied mix, such as the new view with the old menu,
  // could match another info. The lock keeps the setters from raising over such a passing state.
  BeginUpdate();
  try {
    SetGridView(src->FGridView);
    SetHitTypes(src->FHitTypes);
    SetPopupMenu(src->FPopupMenu);
    SetViewClass(src->FViewClass);
    OnPopup = src->OnPopup;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The range check comes first, since the type is used as a shift count. A hit on a grid tab fits
// whatever the view is, while a cell hit needs exactly FGridView; an info without a view then
// matches only a null AView.
bool TqcPopupMenuInfo::AppliesTo(int AHitType, TqcCustomGridView* AView) const {
  if (AHitType < 0 || AHitType > gvhtSeparator || !(FHitTypes & qcHitTypeBit(AHitType))) return false;
  return (qcGridLevelHitTypes & qcHitTypeBit(AHitType)) || FGridView == AView;
}

// ---------------------------------------------------------------- TqcPopupMenuInfos

const TClassInfo& TqcPopupMenuInfos::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcPopupMenuInfos>().Build("TqcPopupMenuInfos", &TOwnedCollection::StaticClassInfo());
  return info;
}

TqcPopupMenuInfos::TqcPopupMenuInfos(TqcCustomGridPopupMenu* AOwner)
    : TOwnedCollection(AOwner, TqcPopupMenuInfo::StaticClassInfo()), FGridPopupMenu(AOwner) {}

void TqcPopupMenuInfos::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  if (Action == cnAdded || !FGridPopupMenu) return;
  // an info that goes lets go of what only it referred to
  auto* info = static_cast<TqcPopupMenuInfo*>(Item);
  // The info itself is left out of the search, because it may still be in the collection while it
  // is being removed.
  for (TComponent* c : {static_cast<TComponent*>(info->PopupMenu()), static_cast<TComponent*>(info->GridView())})
    if (c && !FGridPopupMenu->IsReferenced(c, info)) FGridPopupMenu->RemoveFreeNotification(c);
}

// ---------------------------------------------------------------- TqcCustomGridPopupMenu

const TClassInfo& TqcCustomGridPopupMenu::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridPopupMenu;
    TPublisher<C> p;
    p.Obj("PopupMenus", &C::PopupMenus, &C::SetPopupMenus, &TqcPopupMenuInfos::StaticClassInfo());
    return p.Build("TqcCustomGridPopupMenu", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridPopupMenu::TqcCustomGridPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), FPopupMenus(std::make_unique<TqcPopupMenuInfos>(this)) {}

TqcCustomGridPopupMenu::~TqcCustomGridPopupMenu() {
  *FLife = false;
  FPopupMenus.reset();
}

bool TqcCustomGridPopupMenu::IsReferenced(TComponent* AComponent, const TqcPopupMenuInfo* AExcept) const {
  for (int i = 0; i < FPopupMenus->Count(); ++i) {
    TqcPopupMenuInfo* info = FPopupMenus->Items(i);
    if (info != AExcept && (info->PopupMenu() == AComponent || info->GridView() == AComponent)) return true;
  }
  return false;
}

// Walks from the end, so a deletion does not shift the entries still to be visited. The index is
// tested again because a deletion may take more than one entry. An info goes as a whole, even if
// only its menu or only its view is freed.
void TqcCustomGridPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || !FPopupMenus) return;
  for (int i = FPopupMenus->Count() - 1; i >= 0; --i) {
    if (i >= FPopupMenus->Count()) continue;
    TqcPopupMenuInfo* info = FPopupMenus->Items(i);
    if (info->PopupMenu() == AComponent || info->GridView() == AComponent) FPopupMenus->Delete(i);
  }
}

TqcPopupMenuInfo* TqcCustomGridPopupMenu::FindPopupMenuInfoByClass(TComponent* AMenu,
                                                                   const TClassInfo* AViewClass) const {
  for (int i = 0; i < FPopupMenus->Count(); ++i) {
    TqcPopupMenuInfo* info = FPopupMenus->Items(i);
    if (info->PopupMenu() == AMenu && !info->GridView() && info->ViewClass() == AViewClass) return info;
  }
  return nullptr;
}

// An info that names the view itself wins over one by class. In the second pass a base class and a
// derived class may both fit, and the more derived one replaces the other whatever their order. A
// null AView ends after the first pass.
TqcPopupMenuInfo* TqcCustomGridPopupMenu::FindPopupMenuInfo(TComponent* AMenu, TqcCustomGridView* AView,
                                                            bool AInherited) const {
  for (int i = 0; i < FPopupMenus->Count(); ++i) {
    TqcPopupMenuInfo* info = FPopupMenus->Items(i);
    if (info->PopupMenu() == AMenu && info->GridView() == AView) return info;
  }
  if (!AInherited || !AView) return nullptr;
  const TClassInfo* viewClass = AView->ClassInfo();
  TqcPopupMenuInfo* best = nullptr;
  for (int i = 0; i < FPopupMenus->Count(); ++i) {
    TqcPopupMenuInfo* info = FPopupMenus->Items(i);
    const TClassInfo* cls = info->ViewClass();
    if (info->PopupMenu() != AMenu || !cls || !viewClass->InheritsFrom(cls)) continue;
    if (!best || cls->InheritsFrom(best->ViewClass())) best = info;
  }
  return best;
}

TqcPopupMenuInfo* TqcCustomGridPopupMenu::RegisterPopupMenu(TComponent* AMenu, TqcGridViewHitTypes AHitTypes,
                                                            const TClassInfo* AViewClass,
                                                            TqcGridOnPopupProc APopupProc) {
  // Registering again widens the existing info: cell bits joined with record bits give both. A
  // null procedure keeps the one already set.
  if (TqcPopupMenuInfo* info = FindPopupMenuInfoByClass(AMenu, AViewClass)) {
    info->SetHitTypes(info->HitTypes() | AHitTypes);
    if (APopupProc) info->OnPopup = std::move(APopupProc);
    return info;
  }
  TqcPopupMenuInfo* info = FPopupMenus->Add();
  try {
    // The class is set while the menu is still null, which passes the duplicate check unexamined.
    // Setting the menu then checks the finished combination. A raise deletes the new info again.
    info->SetViewClass(AViewClass);
    info->SetPopupMenu(AMenu);
  } catch (...) {
    FPopupMenus->Delete(info->Index());
    throw;
  }
  info->SetHitTypes(AHitTypes);
  info->OnPopup = std::move(APopupProc);
  return info;
}

void TqcCustomGridPopupMenu::UnregisterPopupMenu(TComponent* AMenu, const TClassInfo* AViewClass,
                                                 TqcGridViewHitTypes AHitTypes) {
  TqcPopupMenuInfo* info = FindPopupMenuInfoByClass(AMenu, AViewClass);
  if (!info) return;
  // Taking the cell bit from cell and record leaves record and keeps the info; taking both leaves
  // 0 and deletes it.
  TqcGridViewHitTypes rest = info->HitTypes() & ~AHitTypes;
  if (rest == 0)
    FPopupMenus->Delete(info->Index());
  else
    info->SetHitTypes(rest);
}

bool TqcCustomGridPopupMenu::CheckShortCuts(TMessage& AMessage) {
  // The weak pointer outlives this component, so it can be asked after a menu's handler has run. A
  // true answer returns without touching a member again, and after a false one the flag is read
  // before the loop goes back to the list.
  std::weak_ptr<bool> life = FLife;
  // a menu's item may free infos or this component: each menu is found again
  for (int i = 0; i < FPopupMenus->Count(); ++i) {
    // A registered component that is not a popup menu has no short cuts to offer and is skipped.
    auto* menu = dynamic_cast<TPopupMenu*>(FPopupMenus->Items(i)->PopupMenu());
    if (!menu) continue;
    if (menu->IsShortCut(AMessage)) {
      AMessage.Result = 1;
      return true;
    }
    if (life.expired() || !*life.lock()) return false;
  }
  return false;
}
