#pragma once
// The table view over a dataset: columns that name dataset fields, summary
// items over them, registered as the "DB Table" view kind.

#include "grid/qcGridDBDataDefinitions.h"
#include "grid/qcGridTableView.h"

class TqcGridDBTableView;

class TqcGridDBColumn : public TqcGridColumn {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridDBColumn(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridDBColumn"; }

  TqcGridItemDBDataBinding* DataBinding() const;
  TqcGridDBTableView* DBGridView() const;
  const String& FieldName() const;
  void SetFieldName(const String& Value);

  // Stored layouts: "FieldName" beside the column's names.
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;
};

class TqcGridDBTableSummaryItem : public TqcGridTableSummaryItem {
  QM_DECLARE_CLASSINFO()
public:
  String ClassName() const override { return "TqcGridDBTableSummaryItem"; }
  TqcGridDBColumn* Column() const;
  void SetColumn(TqcGridDBColumn* Value);
  String GetStoredObjectName() override { return "TqcGridDBTableSummaryItem"; }
};

class TqcGridDBTableView : public TqcGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridDBTableView(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridDBTableView"; }

  // The view's records are the dataset's: its data controller is the
  // dataset-bound one.
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcGridDBDataController* DataController() const;
  // A layout that tells the data controller when it is done, so the grid-mode
  // window can follow the rows shown.
  TqcCustomGridViewInfoClass GetViewInfoClass() override;

  TqcCustomGridTableItemClass GetItemClass() override;
  TqcGridDataBindingClass GetItemDataBindingClass() override;
  TqcGridDefaultValuesProviderClass GetDefaultValuesProviderClass() override;
  const TClassInfo* GetSummaryItemClass() override;

  TqcGridDBColumn* Columns(int AIndex) const;
  TqcGridDBColumn* CreateColumn();
  // The first column, in column order, whose field name matches without
  // regard to case; none when no column names that field.
  TqcGridDBColumn* GetColumnByFieldName(const String& AFieldName) const;

protected:
  // In grid mode, while the window's move by a few records is told.
  int GetRecordsShift() override;
};

// Registers the view kind under "DB Table" and its column class for streaming.
void qcInitializeGridDBTableView();
void qcFinalizeGridDBTableView();
