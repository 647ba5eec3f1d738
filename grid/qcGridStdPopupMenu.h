// The standard menus the grid popup menu shows by itself: a popup menu that
// turns the registered operations of its class (and its ancestors) into
// items each time it opens, with the shared menu images; the column header
// menu and the footer menu of table views.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridMenuOperations.h"

class TStdGridPopupMenu : public TPopupMenu, public IqcGridPopupMenu {
  QM_DECLARE_CLASSINFO()
public:
  explicit TStdGridPopupMenu(TComponent* AOwner = nullptr);
  ~TStdGridPopupMenu() override;
  String ClassName() const override { return ClassInfo()->ClassName; }

  // Builds the items for the place and opens the menu there.
  TqcGridOnPopupProc GetPopupProc() override;
  // Makes the items of the operations for a place (without opening).
  void BuildItems(TqcCustomGridHitTest* AHitTest);

  // The grid popup menu that owns the menu, or none.
  TqcGridPopupMenu* GridPopupMenu() const;
  // A copy of the hit test the menu was built for, kept while it is open
  // and until its item acted (the grid's own hit tests move on).
  TqcCustomGridHitTest* HitTest() const { return FHitTest.get(); }
  TqcCustomGridView* GridView() const;
  TqcGridColumn* Column() const;
  // The operation of an item made by BuildItems, or none.
  TqcGridPopupMenuOperation* OperationOf(const TMenuItem* AItem) const;
  std::weak_ptr<bool> LifeFlag() const { return FLife; }

private:
  void ClearItems();
  TMenuItem* AddItem(TqcGridPopupMenuOperation* AOperation, int AImageIndex);
  std::unique_ptr<TqcCustomGridHitTest> FHitTest;
  std::vector<std::pair<TMenuItem*, std::unique_ptr<TqcGridPopupMenuOperation>>> FOperations;
  std::shared_ptr<bool> FLife = std::make_shared<bool>(true);
};

class TqcGridStdHeaderMenu : public TStdGridPopupMenu {
  QM_DECLARE_CLASSINFO()
public:
  using TStdGridPopupMenu::TStdGridPopupMenu;
};

class TqcGridStdFooterMenu : public TStdGridPopupMenu {
  QM_DECLARE_CLASSINFO()
public:
  using TStdGridPopupMenu::TStdGridPopupMenu;
};

// A private copy of a grid hit test with what the menus read of it.
std::unique_ptr<TqcCustomGridHitTest> qcCopyGridHitTest(const TqcCustomGridHitTest* AHitTest);

// The header menu for column headers and the footer menu for footer and
// group footer cells of table views, as built-in menus of every grid popup menu.
void qcInitializeGridStdPopupMenu();
void qcFinalizeGridStdPopupMenu();
