/*
 * Supplies the commands of the column header menu: an operation reads its state from the clicked
 * column or its view and changes that same object when performed. Column(), TableView() and
 * OperationHelper() are resolved through the menu that holds the operation and can be null, so the
 * methods test them before use. The sort and alignment variants inherit their behaviour and differ
 * only in values set by their constructors. Sorting, grouping and the best fit of all columns run
 * inside an update lock that is released on exceptions too. Registration at start-up fixes the
 * menu order, and finalisation takes the same classes out again.
 */
#include "grid/qcGridHeaderPopupMenuItems.h"

#include "editors/qcMaskEdit.h"
#include "grid/qcGridPopupMenuConsts.h"
#include "grid/qcGridStdPopupMenu.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridUIHelper.h"

namespace qcGridHeaderPopupMenuItemsDetail {

// True from the initialise call to the finalise call, so repeating either one has no effect.
bool gInitialized = false;

// Null properties support nothing; otherwise one bit shared with the supported set is enough.
bool Supports(TqcCustomEditProperties* AProperties, TqcEditSupportedOperations AOperation) {
  return AProperties && (AProperties->GetSupportedOperations() & AOperation) != 0;
}

// A view-level option through the grid's operation helper.
bool Showing(TqcGridPopupMenuOperation* AOperation, int ANumber) {
  TqcGridOperationHelper* helper = AOperation->OperationHelper();
  return helper && helper->GetShowing(ANumber);
}

// The current state is read at the moment of the click and inverted, so no copy of it is kept
// here; without a helper the click does nothing.
void Toggle(TqcGridPopupMenuOperation* AOperation, int ANumber) {
  if (TqcGridOperationHelper* helper = AOperation->OperationHelper()) helper->SetShowing(ANumber, !helper->GetShowing(ANumber));
}

}  // namespace qcGridHeaderPopupMenuItemsDetail


// Ties the operations derived from this class to the header menu; a derived class needs no
// override of its own to appear there.
const TClassInfo* TqcGridHeaderPopupMenuOperation::GetMenuClass() { return &TqcGridStdHeaderMenu::StaticClassInfo(); }

// ---------------------------------------------------------------- sorting

TqcGridSortColumnAsc::TqcGridSortColumnAsc() { ResCaption = &sqcGridSortColumnAsc; }

// The ascending constructor has already run, so these assignments replace its caption and order.
// The inherited GetChecked and Perform then serve descending sorting through FSortOrder.
TqcGridSortColumnDesc::TqcGridSortColumnDesc() {
  ResCaption = &sqcGridSortColumnDesc;
  FSortOrder = soDescending;
  Param = 1;
}

bool TqcGridSortColumnAsc::GetChecked() { return Column() && Column()->SortOrder() == FSortOrder; }

// The edit properties must support sorting and the column's own options must allow it; a null
// column disables the item.
bool TqcGridSortColumnAsc::GetEnabled() {
  TqcGridColumn* column = Column();
  return column && qcGridHeaderPopupMenuItemsDetail::Supports(column->PropertiesValue(), esoSorting) && column->Options()->Sorting();
}

void TqcGridSortColumnAsc::Perform() {
  TqcGridColumn* column = Column();
  // The qualified call picks the DataController of the base view class, which is all that the
  // general sorting calls below need.
  TqcCustomDataController* dc = TableView() ? TableView()->TqcCustomGridView::DataController() : nullptr;
  if (!column || !dc) return;
  // Must be worked out before ClearSorting, which can reset the column's own order. With the
  // column ascending, a click on the ascending item gives soNone and the sorting goes; a click on
  // the descending item gives soDescending. Read after the clearing, the order would no longer
  // match and the item could not switch sorting off.
  TqcDataSortOrder order = column->SortOrder() == FSortOrder ? soNone : FSortOrder;
  dc->BeginUpdate();
  try {
    // one column at a time: the others lose their sorting, grouped ones keep theirs
    if (dc->GetSortingItemCount() > 0) dc->ClearSorting(true);
    column->SetSortOrder(order);
  } catch (...) {
    // The update lock is counted against BeginUpdate above, so it is released here before the
    // exception goes on.
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
}

// ---------------------------------------------------------------- grouping

TqcGridGroupByThisField::TqcGridGroupByThisField() {
  ResCaption = &sqcGridGroupByThisField;
  BeginGroup = true;
}

// A group index of 0 or more means the column is grouped, and a click would then ungroup it, so
// the caption changes to match what Perform will do.
String TqcGridGroupByThisField::GetCaption() {
  if (Column() && Column()->GroupIndex() >= 0) return LoadResString(sqcGridRemoveThisGroupItem);
  return TqcGridHeaderPopupMenuOperation::GetCaption();
}

// Grouping has to be allowed by the view as well as by the column, and it also asks for esoSorting
// from the edit properties, the same test as the sort items use.
bool TqcGridGroupByThisField::GetEnabled() {
  TqcGridColumn* column = Column();
  TqcGridTableView* view = TableView();
  return column && view && view->OptionsCustomize()->ColumnGrouping() && qcGridHeaderPopupMenuItemsDetail::Supports(column->PropertiesValue(), esoSorting) &&
         column->Options()->Grouping();
}

// Works as a switch on the group index: an ungrouped column is grouped and hidden, a grouped one
// is released and shown again. Both the index and the visibility change under one update lock.
void TqcGridGroupByThisField::Perform() {
  TqcGridColumn* column = Column();
  TqcGridTableView* view = TableView();
  if (!column || !view) return;
  // The group-by box is shown in either direction, before the update lock is taken; without a
  // helper the grouping still goes ahead.
  if (TqcGridOperationHelper* helper = OperationHelper()) helper->SetShowing(qcGridOpGroupByBox, true);
  view->BeginUpdate();
  try {
    if (column->GroupIndex() < 0) {
      // The count is the next free index, so the column becomes the innermost group: with two
      // columns grouped at 0 and 1 it gets 2.
      column->SetGroupIndex(view->GroupedColumnCount());
      column->SetVisible(false);
    } else {
      // An index of -1 marks the column as not grouped, which is what the tests for a negative
      // index here and in GetCaption rely on.
      column->SetGroupIndex(-1);
      column->SetVisible(true);
    }
  } catch (...) {
    view->EndUpdate();
    throw;
  }
  view->EndUpdate();
}

TqcGridGroupByBox::TqcGridGroupByBox() { ResCaption = &sqcGridGroupByBox; }
bool TqcGridGroupByBox::GetChecked() { return qcGridHeaderPopupMenuItemsDetail::Showing(this, qcGridOpGroupByBox); }
void TqcGridGroupByBox::Perform() { qcGridHeaderPopupMenuItemsDetail::Toggle(this, qcGridOpGroupByBox); }

// ---------------------------------------------------------------- footers

TqcGridShowFooter::TqcGridShowFooter() {
  ResCaption = &sqcGridShowFooter;
  BeginGroup = true;
}
bool TqcGridShowFooter::GetChecked() { return qcGridHeaderPopupMenuItemsDetail::Showing(this, qcGridOpFooter); }
void TqcGridShowFooter::Perform() { qcGridHeaderPopupMenuItemsDetail::Toggle(this, qcGridOpFooter); }

TqcGridShowGroupFooter::TqcGridShowGroupFooter() { ResCaption = &sqcGridShowGroupFooter; }

// Group footers are a view option with several modes, read directly instead of through the
// operation helper. Any mode but gfInvisible counts as checked.
bool TqcGridShowGroupFooter::GetChecked() {
  return TableView() && TableView()->OptionsView()->GroupFooters() != gfInvisible;
}

// Switching on selects gfVisibleWhenExpanded whatever mode was in use before, since the earlier
// mode is not remembered.
void TqcGridShowGroupFooter::Perform() {
  if (TqcGridTableView* view = TableView())
    view->OptionsView()->SetGroupFooters(GetChecked() ? gfInvisible : gfVisibleWhenExpanded);
}

// ---------------------------------------------------------------- the column

TqcGridRemoveColumn::TqcGridRemoveColumn() {
  ResCaption = &sqcGridRemoveColumn;
  BeginGroup = true;
}

// The column is only made invisible, not deleted, so it can be shown again later.
void TqcGridRemoveColumn::Perform() {
  if (TqcGridColumn* column = Column()) column->SetVisible(false);
}

TqcGridFieldChooser::TqcGridFieldChooser() { ResCaption = &sqcGridFieldChooser; }
bool TqcGridFieldChooser::GetChecked() { return qcGridHeaderPopupMenuItemsDetail::Showing(this, qcGridOpFieldChooser); }
void TqcGridFieldChooser::Perform() { qcGridHeaderPopupMenuItemsDetail::Toggle(this, qcGridOpFieldChooser); }

// ---------------------------------------------------------------- alignment

TqcGridAlignmentSubMenu::TqcGridAlignmentSubMenu() {
  ResCaption = &sqcGridAlignmentSubMenu;
  BeginGroup = true;
  // Marks the item as a holder of others; the alignment items name this class as their parent in
  // GetParentOperationClass.
  SubMenu = true;
}

TqcGridAlignLeft::TqcGridAlignLeft() { ResCaption = &sqcGridAlignLeft; }

// Only the caption and Param differ from the left item; Param selects the result of Alignment(),
// which the inherited methods use.
TqcGridAlignRight::TqcGridAlignRight() {
  ResCaption = &sqcGridAlignRight;
  Param = 1;
}

TqcGridAlignCenter::TqcGridAlignCenter() {
  ResCaption = &sqcGridAlignCenter;
  Param = 2;
}

// The right and centre items inherit this, so all three land in the same sub-menu.
TqcGridPopupMenuOperationClass TqcGridAlignLeft::GetParentOperationClass() {
  return qcGridPopupMenuOperationClass<TqcGridAlignmentSubMenu>();
}

// Param 1 gives right and 2 gives centre; the default 0, like any other value, gives left.
TAlignment TqcGridAlignLeft::Alignment() const {
  return Param == 1 ? taRightJustify : Param == 2 ? taCenter : taLeftJustify;
}

// Only properties set on the column itself are looked at, so a column without them shows none of
// the three alignments as checked.
bool TqcGridAlignLeft::GetChecked() {
  TqcCustomEditProperties* properties = Column() ? Column()->Properties() : nullptr;
  return properties && properties->Alignment()->Horz() == Alignment();
}

bool TqcGridAlignLeft::GetEnabled() {
  // a column without properties of its own gets text properties that align
  TqcGridColumn* column = Column();
  return column && (!column->Properties() || dynamic_cast<TqcCustomTextEditProperties*>(column->Properties()));
}

void TqcGridAlignLeft::Perform() {
  TqcGridColumn* column = Column();
  if (!column) return;
  // The alignment is stored in the properties, so a column without them needs some first. They are
  // fetched again on the next line because the earlier result was null.
  if (!column->Properties()) column->SetPropertiesClass(qcEditPropertiesClass<TqcMaskEditProperties>());
  if (TqcCustomEditProperties* properties = column->Properties()) properties->Alignment()->SetHorz(Alignment());
}

// ---------------------------------------------------------------- best fit

TqcGridBestFit::TqcGridBestFit() { ResCaption = &sqcGridBestFit; }

void TqcGridBestFit::Perform() {
  if (TqcGridColumn* column = Column()) column->ApplyBestFit();
}

TqcGridBestFitAllColumns::TqcGridBestFitAllColumns() {
  ResCaption = &sqcGridBestFitAllColumns;
  BeginGroup = true;
}

// One update lock spans the whole loop, so the view is not released for updating between one
// column and the next.
void TqcGridBestFitAllColumns::Perform() {
  TqcGridTableView* view = TableView();
  if (!view) return;
  view->BeginUpdate();
  try {
    for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->ApplyBestFit();
  } catch (...) {
    view->EndUpdate();
    throw;
  }
  view->EndUpdate();
}

// ---------------------------------------------------------------- start-up

void qcInitializeGridHeaderPopupMenuItems() {
  // Registering a class again would move it to the end of the registry, so a second pass could
  // change the order relative to operations registered in between.
  if (qcGridHeaderPopupMenuItemsDetail::gInitialized) return;
  qcGridHeaderPopupMenuItemsDetail::gInitialized = true;
  TqcGridPopupMenuOperations* r = qcGridPopupMenuOperations();
  // The order of these calls is the menu order. Entries without an image name keep the image index
  // -1.
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridSortColumnAsc>(), "HdrImg1");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridSortColumnDesc>(), "HdrImg2");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridGroupByThisField>(), "HdrImg3");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridGroupByBox>(), "HdrImg7");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridShowFooter>(), "HdrImg10");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridShowGroupFooter>(), "HdrImg11");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridRemoveColumn>());
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridFieldChooser>(), "HdrImg8");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridAlignmentSubMenu>());
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridAlignLeft>(), "HdrImg4");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridAlignRight>(), "HdrImg5");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridAlignCenter>(), "HdrImg6");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridBestFit>(), "HdrImg9");
  r->RegisterOperation(qcGridPopupMenuOperationClass<TqcGridBestFitAllColumns>());
}

void qcFinalizeGridHeaderPopupMenuItems() {
  if (!qcGridHeaderPopupMenuItemsDetail::gInitialized) return;
  qcGridHeaderPopupMenuItemsDetail::gInitialized = false;
  // Asking for the registry creates one if it has been freed, so this has to run before
  // qcFreeGridPopupMenuOperations.
  TqcGridPopupMenuOperations* r = qcGridPopupMenuOperations();
  // This list has to match the registrations above; a class left out would stay in the registry
  // after finalisation.
  for (TqcGridPopupMenuOperationClass c :
       {qcGridPopupMenuOperationClass<TqcGridSortColumnAsc>(), qcGridPopupMenuOperationClass<TqcGridSortColumnDesc>(),
        qcGridPopupMenuOperationClass<TqcGridGroupByThisField>(), qcGridPopupMenuOperationClass<TqcGridGroupByBox>(),
        qcGridPopupMenuOperationClass<TqcGridShowFooter>(), qcGridPopupMenuOperationClass<TqcGridShowGroupFooter>(),
        qcGridPopupMenuOperationClass<TqcGridRemoveColumn>(), qcGridPopupMenuOperationClass<TqcGridFieldChooser>(),
        qcGridPopupMenuOperationClass<TqcGridAlignmentSubMenu>(), qcGridPopupMenuOperationClass<TqcGridAlignLeft>(),
        qcGridPopupMenuOperationClass<TqcGridAlignRight>(), qcGridPopupMenuOperationClass<TqcGridAlignCenter>(),
        qcGridPopupMenuOperationClass<TqcGridBestFit>(), qcGridPopupMenuOperationClass<TqcGridBestFitAllColumns>()})
    r->UnregisterOperation(c);
}
