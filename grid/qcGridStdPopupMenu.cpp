/*
 * Turns registered menu operations into popup items for the column headers and footers of table
 * views. The function from GetPopupProc copies the hit test, builds one item for each operation
 * that fits the menu's class and opens the menu. A click on an item then runs the operation that
 * the menu still holds. Items and operations are kept in pairs until the next build or the
 * destructor clears them. The start-up functions register the two menu classes once and take the
 * built-in menus back in reverse order.
 */
#include "grid/qcGridStdPopupMenu.h"

#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

// ---------------------------------------------------------------- hit test copies

std::unique_ptr<TqcCustomGridHitTest> qcCopyGridHitTest(const TqcCustomGridHitTest* AHitTest) {
  if (!AHitTest) return nullptr;
  // The static_casts below are guarded by tests on the source alone, so they rely on HitTestClass
  // creating an object of the source's own type.
  std::unique_ptr<TqcCustomGridHitTest> copy(AHitTest->HitTestClass()->Create());
  copy->Pos = AHitTest->Pos;
  // the cell that answered may be laid out anew before the copy is read
  copy->ViewInfo = nullptr;
  if (auto* src = dynamic_cast<const TqcCustomGridViewHitTest*>(AHitTest))
    static_cast<TqcCustomGridViewHitTest*>(copy.get())->GridView = src->GridView;
  // These tests are separate ifs and not an else chain: a hit that passes several of them gets the
  // fields of each level copied.
  if (auto* src = dynamic_cast<const TqcGridRecordHitTest*>(AHitTest)) {
    auto* dst = static_cast<TqcGridRecordHitTest*>(copy.get());
    dst->RecordIndex = src->RecordIndex;
    dst->IsNewItemRecord = src->IsNewItemRecord;
    dst->ViewData = src->ViewData;
  }
  if (auto* src = dynamic_cast<const TqcGridRecordCellHitTest*>(AHitTest))
    static_cast<TqcGridRecordCellHitTest*>(copy.get())->Item = src->Item;
  if (auto* src = dynamic_cast<const TqcGridColumnHeaderHitTest*>(AHitTest)) {
    auto* dst = static_cast<TqcGridColumnHeaderHitTest*>(copy.get());
    dst->Column = src->Column;
    dst->ColumnContainerKind = src->ColumnContainerKind;
  }
  if (auto* src = dynamic_cast<const TqcGridFooterCellHitTest*>(AHitTest))
    static_cast<TqcGridFooterCellHitTest*>(copy.get())->Column = src->Column;
  if (auto* src = dynamic_cast<const TqcGridGroupFooterHitTest*>(AHitTest))
    static_cast<TqcGridGroupFooterHitTest*>(copy.get())->Level = src->Level;
  if (auto* src = dynamic_cast<const TqcGridGroupFooterCellHitTest*>(AHitTest))
    static_cast<TqcGridGroupFooterCellHitTest*>(copy.get())->Column = src->Column;
  return copy;
}

// ---------------------------------------------------------------- TStdGridPopupMenu

const TClassInfo& TStdGridPopupMenu::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TStdGridPopupMenu>().Build("TStdGridPopupMenu", &TComponent::StaticClassInfo());
  return info;
}

const TClassInfo& TqcGridStdHeaderMenu::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcGridStdHeaderMenu>().Build("TqcGridStdHeaderMenu", &TStdGridPopupMenu::StaticClassInfo());
  return info;
}

const TClassInfo& TqcGridStdFooterMenu::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcGridStdFooterMenu>().Build("TqcGridStdFooterMenu", &TStdGridPopupMenu::StaticClassInfo());
  return info;
}

TStdGridPopupMenu::TStdGridPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) { Images = qcGridPopupMenuImages(); }

TStdGridPopupMenu::~TStdGridPopupMenu() {
  *FLife = false;
  ClearItems();
}

TqcGridPopupMenu* TStdGridPopupMenu::GridPopupMenu() const { return dynamic_cast<TqcGridPopupMenu*>(Owner()); }

TqcCustomGridView* TStdGridPopupMenu::GridView() const {
  auto* hit = dynamic_cast<TqcCustomGridViewHitTest*>(FHitTest.get());
  return hit ? hit->GridView : nullptr;
}

TqcGridColumn* TStdGridPopupMenu::Column() const {
  if (auto* hit = dynamic_cast<TqcGridColumnHeaderHitTest*>(FHitTest.get())) return hit->Column;
  if (auto* hit = dynamic_cast<TqcGridFooterCellHitTest*>(FHitTest.get())) return hit->Column;
  if (auto* hit = dynamic_cast<TqcGridGroupFooterCellHitTest*>(FHitTest.get())) return hit->Column;
  return nullptr;
}

TqcGridPopupMenuOperation* TStdGridPopupMenu::OperationOf(const TMenuItem* AItem) const {
  for (const auto& entry : FOperations)
    if (entry.first == AItem) return entry.second.get();
  return nullptr;
}

// The items go first because their OnClick functions hold raw pointers to the operations freed
// after them.
void TStdGridPopupMenu::ClearItems() {
  Items().Clear();
  FOperations.clear();
}

TMenuItem* TStdGridPopupMenu::AddItem(TqcGridPopupMenuOperation* AOperation, int AImageIndex) {
  TMenuItem* parent = &Items();
  // The parent is looked for among operations already added in this build. One registered after
  // its child is not found, and the child then lands at the top level.
  if (TqcGridPopupMenuOperationClass parentClass = AOperation->GetParentOperationClass())
    for (const auto& entry : FOperations)
      if (entry.second->OperationClass() == parentClass) {
        parent = entry.first;
        break;
      }
  // No separator is put into an empty parent, so a group that comes first does not open the menu
  // with a line.
  if (AOperation->BeginGroup && parent->Count() > 0) parent->Add(TMenuItem::Create("-"));
  TMenuItem* item = TMenuItem::Create(AOperation->GetCaption());
  item->ImageIndex = AImageIndex;
  item->Checked = AOperation->IsCheckedShown();
  item->Enabled = AOperation->IsEnabledShown();
  item->Visible = AOperation->IsVisibleShown();
  // An operation with a submenu gets no click handler. The others capture raw pointers that stay
  // good while FOperations holds the pair.
  if (!AOperation->SubMenu) item->OnClick = [AOperation, item](TObject*) { AOperation->Click(item); };
  parent->Add(item);
  return item;
}

void TStdGridPopupMenu::BuildItems(TqcCustomGridHitTest* AHitTest) {
  ClearItems();
  // The new place is stored before the operations are asked for captions and states, so one that
  // looks at the menu's Column or GridView sees this hit and not the last one.
  FHitTest = qcCopyGridHitTest(AHitTest);
  TqcGridPopupMenuOperations* operations = qcGridPopupMenuOperations();
  for (int i = 0; i < operations->Count(); ++i) {
    const TqcGridPopupMenuOperations::TEntry& entry = operations->Items(i);
    std::unique_ptr<TqcGridPopupMenuOperation> operation(entry.OperationClass->Create());
    const TClassInfo* menuClass = operation->GetMenuClass();
    // The class test lets an operation made for TStdGridPopupMenu appear in both the header and
    // the footer menu.
    if (!menuClass || !ClassInfo()->InheritsFrom(menuClass)) continue;
    operation->SetMenu(this);
    TMenuItem* item = AddItem(operation.get(), entry.ImageIndex);
    // Moving the unique_ptr hands over ownership without moving the operation, so the pointer
    // captured in AddItem stays right.
    FOperations.emplace_back(item, std::move(operation));
  }
}

TqcGridOnPopupProc TStdGridPopupMenu::GetPopupProc() {
  // The function captures this, so it must not be called after the menu is destroyed.
  return [this](TComponent*, TqcCustomGridHitTest* AHitTest, int X, int Y) {
    BuildItems(AHitTest);
    if (TqcGridPopupMenu* owner = GridPopupMenu()) PopupComponent = owner->Grid();
    Popup(X, Y);
  };
}

// ---------------------------------------------------------------- start-up

namespace qcGridStdPopupMenuDetail {
bool gInitialized = false;
}

void qcInitializeGridStdPopupMenu() {
  if (qcGridStdPopupMenuDetail::gInitialized) return;
  qcGridStdPopupMenuDetail::gInitialized = true;
  RegisterClass("TqcGridStdHeaderMenu", &TqcGridStdHeaderMenu::StaticClassInfo);
  RegisterClass("TqcGridStdFooterMenu", &TqcGridStdFooterMenu::StaticClassInfo);
  // The menu is created with the asking grid popup menu as its owner, which is where GridPopupMenu
  // finds it later.
  qcRegisterGridBuiltInPopupMenu({"TqcGridStdHeaderMenu",
                                  [](TqcGridPopupMenu* AOwner) -> TComponent* { return new TqcGridStdHeaderMenu(AOwner); },
                                  qcHitTypes({gvhtColumnHeader}), &TqcGridTableView::StaticClassInfo()});
  qcRegisterGridBuiltInPopupMenu({"TqcGridStdFooterMenu",
                                  [](TqcGridPopupMenu* AOwner) -> TComponent* { return new TqcGridStdFooterMenu(AOwner); },
                                  qcHitTypes({gvhtFooterCell, gvhtGroupFooterCell}),
                                  &TqcGridTableView::StaticClassInfo()});
}

void qcFinalizeGridStdPopupMenu() {
  if (!qcGridStdPopupMenuDetail::gInitialized) return;
  // With the flag cleared, a later call of the start-up function registers the menus again.
  qcGridStdPopupMenuDetail::gInitialized = false;
  try {
    qcUnregisterGridBuiltInPopupMenu("TqcGridStdFooterMenu");
    qcUnregisterGridBuiltInPopupMenu("TqcGridStdHeaderMenu");
  } catch (...) {
  }
}
