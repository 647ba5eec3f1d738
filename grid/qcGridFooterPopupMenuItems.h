// The items of the footer menu: the kind of the summary that the footer (or
// group footer) cell under the mouse shows for its column, or none.
#pragma once

#include "grid/qcGridMenuOperations.h"

class TqcDataSummaryItem;
class TqcDataSummaryItems;

class TqcGridFooterPopupMenuOperation : public TqcGridPopupMenuOperation {
public:
  const TClassInfo* GetMenuClass() override;
  // An item of the column at the footer position with this kind exists
  // ("None": no item exists).
  bool GetChecked() override;
  // "None" and "Count" always; the others by the column's value type.
  bool GetEnabled() override;
  // Inside one update of the summaries: "None" deletes the column's item,
  // the others make it when missing and set its kind.
  void Perform() override;
  // The summary items of the place: the footer's, or those of the group
  // footer's level.
  TqcDataSummaryItems* SummaryItems() const;
  // The column's item at the footer position, or none.
  TqcDataSummaryItem* SummaryItem() const;

protected:
  TqcSummaryKind FKind = skNone;
};

class TqcGridSumMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridSumMenuItem)
public:
  TqcGridSumMenuItem();
};

class TqcGridMinMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridMinMenuItem)
public:
  TqcGridMinMenuItem();
};

class TqcGridMaxMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridMaxMenuItem)
public:
  TqcGridMaxMenuItem();
};

class TqcGridCountMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridCountMenuItem)
public:
  TqcGridCountMenuItem();
};

class TqcGridAvgMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridAvgMenuItem)
public:
  TqcGridAvgMenuItem();
};

class TqcGridNoneMenuItem : public TqcGridFooterPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridNoneMenuItem)
public:
  TqcGridNoneMenuItem();
};

// Registers the footer operations with their images, in menu order.
void qcInitializeGridFooterPopupMenuItems();
void qcFinalizeGridFooterPopupMenuItems();
