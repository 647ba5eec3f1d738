/*
 * Lets the user pick, from a menu over a footer or group footer cell, which summary that cell
 * shows for its column. One base operation does the work, and its small subclasses only preset a
 * caption and a summary kind. The hit test selects a set of summary items, the column then selects
 * one item in it, and both the check mark and the action start from that item. It is looked up
 * again on each call, so nothing is cached between showing the menu and choosing an entry.
 * Registration is paired with unregistration through one shared flag.
 */
#include "grid/qcGridFooterPopupMenuItems.h"

#include "editors/qcLookupEdit.h"
#include "grid/qcGridPopupMenuConsts.h"
#include "grid/qcGridStdPopupMenu.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridFooterPopupMenuItemsDetail {

// A flag and not a counter: repeated initialize calls register once, and a single finalize undoes
// them all.
bool gInitialized = false;

// The value types a minimum and maximum are taken of; sums and averages
// leave the date out.
bool IsNumericOrDate(TVarType AType) {
  switch (AType) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varByte:
      return true;
    default:
      return false;
  }
}

// A column whose editor properties, its own or its repository item's, are
// lookup-edit properties.
bool IsLookupColumn(TqcGridColumn* AColumn) {
  TqcCustomEditProperties* properties = AColumn->Properties();
  // The repository item is asked only when the column has no properties of its own. With neither,
  // the cast of a null pointer yields null and the column is no lookup column.
  if (!properties && AColumn->RepositoryItem()) properties = AColumn->RepositoryItem()->Properties();
  return dynamic_cast<TqcCustomLookupEditProperties*>(properties) != nullptr;
}

}  // namespace qcGridFooterPopupMenuItemsDetail


const TClassInfo* TqcGridFooterPopupMenuOperation::GetMenuClass() { return &TqcGridStdFooterMenu::StaticClassInfo(); }

TqcDataSummaryItems* TqcGridFooterPopupMenuOperation::SummaryItems() const {
  TqcGridTableView* view = TableView();
  TqcCustomDataController* dc = view ? view->TqcCustomGridView::DataController() : nullptr;
  if (!dc || !dc->Summary()) return nullptr;
  // The cell's level picks the group's set of items; any other hit test falls through to the
  // view's footer set.
  if (auto* groupFooter = dynamic_cast<TqcGridGroupFooterCellHitTest*>(HitTest()))
    return dc->Summary()->GroupSummaryItems(groupFooter->Level);
  return dc->Summary()->FooterSummaryItems();
}

TqcDataSummaryItem* TqcGridFooterPopupMenuOperation::SummaryItem() const {
  TqcDataSummaryItems* items = SummaryItems();
  TqcGridColumn* column = Column();
  if (!items || !column) return nullptr;
  for (int i = 0; i < items->Count(); ++i) {
    TqcDataSummaryItem* item = items->Items(i);
    // An item linked to the column but placed elsewhere doesn't count. With several matches the
    // first one wins, so check marks and changes concern the same item.
    if (item->ItemLink() == column && item->Position() == spFooter) return item;
  }
  return nullptr;
}

bool TqcGridFooterPopupMenuOperation::GetChecked() {
  TqcDataSummaryItem* item = SummaryItem();
  // With a skSum item present, only the Sum entry is checked; with no item, only the None entry
  // is.
  return FKind == skNone ? !item : item && item->Kind() == FKind;
}

bool TqcGridFooterPopupMenuOperation::GetEnabled() {
  // Decided before the column is looked at, so these two stay enabled for lookup columns and for
  // types that can't be added up.
  if (FKind == skNone || FKind == skCount) return true;
  TqcGridColumn* column = Column();
  // a lookup column holds keys: only counting them means something
  if (column && qcGridFooterPopupMenuItemsDetail::IsLookupColumn(column)) return false;
  TqcValueTypeClass valueType = column ? column->DataBinding()->ValueTypeClass() : nullptr;
  if (!valueType) return false;
  TVarType type = valueType->GetVarType();
  if (!qcGridFooterPopupMenuItemsDetail::IsNumericOrDate(type)) return false;
  // A varDate column gets true for skMin and skMax but false for skSum and skAverage; a varDouble
  // column gets true for all four.
  return FKind == skMin || FKind == skMax || type != varDate;
}

void TqcGridFooterPopupMenuOperation::Perform() {
  TqcDataSummaryItems* items = SummaryItems();
  TqcGridColumn* column = Column();
  if (!items || !column) return;
  TqcDataSummary* summary = items->Summary();
  // Each BeginUpdate needs its EndUpdate, hence the second call in the catch block before the
  // exception goes on.
  if (summary) summary->BeginUpdate();
  try {
    TqcDataSummaryItem* item = SummaryItem();
    if (FKind == skNone) {
      if (item) items->Delete(item->Index());
    } else {
      // An existing item is reused: going from Sum to Max adds nothing and only sets the kind. A
      // new item needs its link and the footer position, or SummaryItem would not find it next
      // time.
      if (!item) {
        item = items->Add();
        item->SetItemLink(column);
        item->SetFormat(String());
        item->SetPosition(spFooter);
      }
      item->SetKind(FKind);
    }
  } catch (...) {
    if (summary) summary->EndUpdate();
    throw;
  }
  if (summary) summary->EndUpdate();
}

TqcGridSumMenuItem::TqcGridSumMenuItem() {
  ResCaption = &sqcGridSumMenuItem;
  FKind = skSum;
}

TqcGridMinMenuItem::TqcGridMinMenuItem() {
  ResCaption = &sqcGridMinMenuItem;
  FKind = skMin;
}

TqcGridMaxMenuItem::TqcGridMaxMenuItem() {
  ResCaption = &sqcGridMaxMenuItem;
  FKind = skMax;
}

TqcGridCountMenuItem::TqcGridCountMenuItem() {
  ResCaption = &sqcGridCountMenuItem;
  FKind = skCount;
}

TqcGridAvgMenuItem::TqcGridAvgMenuItem() {
  ResCaption = &sqcGridAvgMenuItem;
  FKind = skAverage;
}

// FKind keeps the base's skNone, which Perform takes as the request to delete.
TqcGridNoneMenuItem::TqcGridNoneMenuItem() {
  ResCaption = &sqcGridNoneMenuItem;
  BeginGroup = true;
}

void qcInitializeGridFooterPopupMenuItems() {
  if (qcGridFooterPopupMenuItemsDetail::gInitialized) return;
  qcGridFooterPopupMenuItemsDetail::gInitialized = true;
  TqcGridPopupMenuOperations* r = qcGridPopupMenuOperations();
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridSumMenuItem>(), "FtrImg1");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridMinMenuItem>(), "FtrImg2");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridMaxMenuItem>(), "FtrImg3");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridCountMenuItem>(), "FtrImg4");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridAvgMenuItem>(), "FtrImg5");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridNoneMenuItem>());
}

void qcFinalizeGridFooterPopupMenuItems() {
  if (!qcGridFooterPopupMenuItemsDetail::gInitialized) return;
  qcGridFooterPopupMenuItemsDetail::gInitialized = false;
  TqcGridPopupMenuOperations* r = qcGridPopupMenuOperations();
  // This list must match the registrations above: a class added there but not here would stay
  // registered.
  for (TqcGridPopupMenuOperationClass c :
       {qcGridPopupMenuOperationClass<TqcGridSumMenuItem>(), qcGridPopupMenuOperationClass<TqcGridMinMenuItem>(),
        qcGridPopupMenuOperationClass<TqcGridMaxMenuItem>(), qcGridPopupMenuOperationClass<TqcGridCountMenuItem>(),
        qcGridPopupMenuOperationClass<TqcGridAvgMenuItem>(), qcGridPopupMenuOperationClass<TqcGridNoneMenuItem>()})
    r->UnregisterOperation(c);
}
