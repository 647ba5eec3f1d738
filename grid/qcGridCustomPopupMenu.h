// Context menus of a grid, the model under TqcGridPopupMenu:
//
// - the hit types a menu is registered for, each standing for one grid
//   hit-test code (qcGridHitTypeByCode maps a code, 255 for none);
// - IqcGridPopupMenu, offered by a component that pops itself up for a hit
//   test instead of being shown as a plain popup menu;
// - TqcPopupMenuInfo: one registration (menu, view or view class, hit types,
//   OnPopup); TqcPopupMenuInfos, the collection of them;
// - TqcCustomGridPopupMenu: the component that owns the registrations, lets
//   go of those whose menu or view is freed, and offers key presses to the
//   registered menus' short cuts.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "grid/qcGridCustomView.h"
#include "platform/gui/Menus.h"

QM_DECLARE_EXCEPTION(EqcGridPopupMenu, Exception);

// ---------------------------------------------------------------- hit types

enum TqcGridViewHitType : uint8_t {
  gvhtGridNone,
  gvhtGridTab,
  gvhtNone,
  gvhtTab,
  gvhtCell,
  gvhtExpandButton,
  gvhtRecord,
  gvhtNavigator,
  gvhtPreview,
  gvhtColumnHeader,
  gvhtColumnHeaderFilterButton,
  gvhtFilter,
  gvhtFooter,
  gvhtFooterCell,
  gvhtGroupFooter,
  gvhtGroupFooterCell,
  gvhtGroupByBox,
  gvhtIndicator,
  gvhtRowIndicator,
  gvhtRowLevelIndent,
  gvhtBand,
  gvhtBandHeader,
  gvhtRowCaption,
  gvhtSeparator,
};
const TTypeInfo* TypeInfo_TqcGridViewHitType();
const TTypeInfo* TypeInfo_TqcGridViewHitTypes();

// A hit-test code that no hit type stands for.
constexpr int qcGridNoHitType = 255;

using TqcGridViewHitTypes = uint32_t;  // bit per hit type
constexpr TqcGridViewHitTypes qcHitTypeBit(int AHitType) { return TqcGridViewHitTypes(1u << AHitType); }
constexpr TqcGridViewHitTypes qcHitTypes(std::initializer_list<TqcGridViewHitType> ATypes) {
  TqcGridViewHitTypes r = 0;
  for (TqcGridViewHitType t : ATypes) r |= qcHitTypeBit(t);
  return r;
}
// The two hit types of the grid itself, which apply to any view.
constexpr TqcGridViewHitTypes qcGridLevelHitTypes = qcHitTypes({gvhtGridNone, gvhtGridTab});

// The hit type of a hit-test code, qcGridNoHitType for a code without one.
int qcGridHitTypeByCode(int ACode);
// The hit-test code a hit type stands for.
int qcGridHitCodeByType(TqcGridViewHitType AType);

// ---------------------------------------------------------------- the menu interface

// Sender is the menu component that is popped up.
using TqcGridOnPopupProc =
    std::function<void(TComponent* ASenderMenu, TqcCustomGridHitTest* AHitTest, int X, int Y)>;

// Offered by a component that pops itself up for a hit test.
class IqcGridPopupMenu {
public:
  virtual ~IqcGridPopupMenu() = default;
  virtual TqcGridOnPopupProc GetPopupProc() = 0;
};

// ---------------------------------------------------------------- registrations

class TqcCustomGridPopupMenu;
class TqcPopupMenuInfos;

class TqcPopupMenuInfo : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  TqcPopupMenuInfo() = default;
  ~TqcPopupMenuInfo() override;
  void Assign(const TPersistent* Source) override;

  TqcCustomGridPopupMenu* GridPopupMenu() const;
  // The view it is for, or none.
  TqcCustomGridView* GridView() const { return FGridView; }
  void SetGridView(TqcCustomGridView* Value);
  TqcGridViewHitTypes HitTypes() const { return FHitTypes; }
  void SetHitTypes(TqcGridViewHitTypes Value) { FHitTypes = Value; }
  // A popup menu, or a component offering IqcGridPopupMenu.
  TComponent* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent* Value);
  // The view class it is for (the built-in menus), or none.
  const TClassInfo* ViewClass() const { return FViewClass; }
  void SetViewClass(const TClassInfo* Value);
  TqcGridOnPopupProc OnPopup;

  // Whether a hit of this type on AView is this info's.
  bool AppliesTo(int AHitType, TqcCustomGridView* AView) const;

  // While updating, changes are stored without the duplicate check.
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate() { --FLockCount; }
  bool IsLocked() const { return FLockCount > 0; }

protected:
  String GetDisplayName() const override;

private:
  // Raises when another info has this menu with this view and view class.
  void CheckDuplicates(TComponent* AMenu, TqcCustomGridView* AView, const TClassInfo* AViewClass) const;
  // Moves the free notification from the component given up to the new one.
  void ChangeReference(TComponent* AOld, TComponent* ANew);
  TqcCustomGridView* FGridView = nullptr;
  TqcGridViewHitTypes FHitTypes = 0;
  TComponent* FPopupMenu = nullptr;
  const TClassInfo* FViewClass = nullptr;
  int FLockCount = 0;
};

class TqcPopupMenuInfos : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcPopupMenuInfos(TqcCustomGridPopupMenu* AOwner);
  TqcCustomGridPopupMenu* GridPopupMenu() const { return FGridPopupMenu; }
  TqcPopupMenuInfo* Add() { return static_cast<TqcPopupMenuInfo*>(TOwnedCollection::Add()); }
  TqcPopupMenuInfo* Items(int AIndex) const { return static_cast<TqcPopupMenuInfo*>(TOwnedCollection::Items(AIndex)); }

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

private:
  TqcCustomGridPopupMenu* FGridPopupMenu;
};

// ---------------------------------------------------------------- the component

class TqcCustomGridPopupMenu : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridPopupMenu(TComponent* AOwner = nullptr);
  ~TqcCustomGridPopupMenu() override;

  TqcPopupMenuInfos* PopupMenus() const { return FPopupMenus.get(); }
  void SetPopupMenus(const TqcPopupMenuInfos* Value) { FPopupMenus->Assign(Value); }

  // The info of AMenu for AView; with AInherited, failing that, the info of
  // AMenu whose view class is the most derived one AView's class inherits from.
  TqcPopupMenuInfo* FindPopupMenuInfo(TComponent* AMenu, TqcCustomGridView* AView, bool AInherited) const;
  // The info of AMenu registered for exactly that view class (and no view).
  TqcPopupMenuInfo* FindPopupMenuInfoByClass(TComponent* AMenu, const TClassInfo* AViewClass) const;
  // Extends the hit types of the info of AMenu for AViewClass, or adds one.
  TqcPopupMenuInfo* RegisterPopupMenu(TComponent* AMenu, TqcGridViewHitTypes AHitTypes, const TClassInfo* AViewClass,
                                      TqcGridOnPopupProc APopupProc = nullptr);
  // Takes hit types from the info of AMenu for AViewClass; an info left
  // without hit types is freed.
  void UnregisterPopupMenu(TComponent* AMenu, const TClassInfo* AViewClass, TqcGridViewHitTypes AHitTypes);

  // Offers a key message to the registered popup menus in order; the first
  // that takes it sets the message's result. True when one did.
  bool CheckShortCuts(TMessage& AMessage);

  // A flag that turns false when the component is destroyed, for code that
  // calls out and must not touch the component afterwards.
  std::weak_ptr<bool> LifeFlag() const { return FLife; }
  // Whether the component still references AComponent through an info other than AExcept.
  bool IsReferenced(TComponent* AComponent, const TqcPopupMenuInfo* AExcept) const;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  std::unique_ptr<TqcPopupMenuInfos> FPopupMenus;
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};
