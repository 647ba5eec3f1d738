// The items of the column header menu, in menu order: sorting by the column
// alone, grouping by it, the group-by box, footer and group footers, hiding
// the column, the field chooser, the alignment sub-menu and best fits.
#pragma once

#include "grid/qcGridMenuOperations.h"

class TqcGridHeaderPopupMenuOperation : public TqcGridPopupMenuOperation {
public:
  const TClassInfo* GetMenuClass() override;
};

class TqcGridSortColumnAsc : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridSortColumnAsc)
public:
  TqcGridSortColumnAsc();
  bool GetChecked() override;
  bool GetEnabled() override;
  // The column alone sorted this way, or unsorted when it already was.
  void Perform() override;

protected:
  TqcDataSortOrder FSortOrder = soAscending;
};

class TqcGridSortColumnDesc : public TqcGridSortColumnAsc {
  QC_GRID_MENU_OPERATION(TqcGridSortColumnDesc)
public:
  TqcGridSortColumnDesc();
};

class TqcGridGroupByThisField : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridGroupByThisField)
public:
  TqcGridGroupByThisField();
  String GetCaption() override;
  bool GetEnabled() override;
  void Perform() override;
};

class TqcGridGroupByBox : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridGroupByBox)
public:
  TqcGridGroupByBox();
  bool GetChecked() override;
  void Perform() override;
};

class TqcGridShowFooter : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridShowFooter)
public:
  TqcGridShowFooter();
  bool GetChecked() override;
  void Perform() override;
};

class TqcGridShowGroupFooter : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridShowGroupFooter)
public:
  TqcGridShowGroupFooter();
  bool GetChecked() override;
  void Perform() override;
};

class TqcGridRemoveColumn : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridRemoveColumn)
public:
  TqcGridRemoveColumn();
  void Perform() override;
};

class TqcGridFieldChooser : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridFieldChooser)
public:
  TqcGridFieldChooser();
  bool GetChecked() override;
  void Perform() override;
};

class TqcGridAlignmentSubMenu : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridAlignmentSubMenu)
public:
  TqcGridAlignmentSubMenu();
};

// The alignments share one operation; Param 0 left, 1 right, 2 centre.
class TqcGridAlignLeft : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridAlignLeft)
public:
  TqcGridAlignLeft();
  TqcGridPopupMenuOperationClass GetParentOperationClass() override;
  bool GetChecked() override;
  bool GetEnabled() override;
  // A column without editor properties gets mask-edit properties first.
  void Perform() override;

protected:
  TAlignment Alignment() const;
};

class TqcGridAlignRight : public TqcGridAlignLeft {
  QC_GRID_MENU_OPERATION(TqcGridAlignRight)
public:
  TqcGridAlignRight();
};

class TqcGridAlignCenter : public TqcGridAlignLeft {
  QC_GRID_MENU_OPERATION(TqcGridAlignCenter)
public:
  TqcGridAlignCenter();
};

class TqcGridBestFit : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridBestFit)
public:
  TqcGridBestFit();
  void Perform() override;
};

class TqcGridBestFitAllColumns : public TqcGridHeaderPopupMenuOperation {
  QC_GRID_MENU_OPERATION(TqcGridBestFitAllColumns)
public:
  TqcGridBestFitAllColumns();
  void Perform() override;
};

// Registers the header operations with their images, in menu order.
void qcInitializeGridHeaderPopupMenuItems();
void qcFinalizeGridHeaderPopupMenuItems();
