// The filter of a dataset-bound data controller. With AutoDataSetFilter the
// criteria become the dataset's own Filter text instead of filtering the loaded
// records: texts with inner quotes doubled, dates as ISO text (unless a
// DateTimeFormat is set), numbers with a "." decimal point, names that are not
// identifiers in square brackets.
#pragma once

#include <functional>

#include "controls/qcCustomData.h"
#include "controls/qcDB.h"

class TqcDBDataFilterCriteria;

using TqcDBDataFilterBeforeChangeEvent =
    std::function<void(TqcDBDataFilterCriteria* Sender, TDataSet* ADataSet, String& AFilterText)>;

// Null tests that SQL writes with IS: a query's filter uses them in place of "= NULL".
QC_FILTER_OPERATOR(TqcFilterSQLNullOperator, TqcFilterNullOperator)
  String GetOperatorText() override { return "IS"; }
};
QC_FILTER_OPERATOR(TqcFilterSQLNotNullOperator, TqcFilterNotNullOperator)
  String GetOperatorText() override { return "IS NOT"; }
};

// Replaces operator classes for a dataset; the one registered for every
// dataset swaps the null tests for the SQL ones when the dataset's class name
// contains "Query".
class TqcDBFilterAdapter : public TqcDBAdapterItem {
public:
  String ClassName() const override { return "TqcDBFilterAdapter"; }
  virtual void ReplaceOperatorClass(TDataSet* ADataSet, TqcFilterOperatorClass& AClass);
};

TqcDBAdapterList& qcDBFilterAdapters();

class TqcDBDataFilterCriteriaItem : public TqcDataFilterCriteriaItem {
public:
  using TqcDataFilterCriteriaItem::TqcDataFilterCriteriaItem;
  String ClassName() const override { return "TqcDBDataFilterCriteriaItem"; }
  TqcFilterOperatorClass GetOperatorClass() override;
  String GetFieldName() override;
  TDataSet* DataSet() const;
};

class TqcDBDataFilterCriteria : public TqcDataFilterCriteria {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcDBDataFilterCriteria(TqcCustomDataController* ADataController = nullptr);

  void Assign(const TPersistent* Source) override;
  void AssignEvents(const TqcFilterCriteria* Source) override;
  TqcFilterCriteriaItemClass GetItemClass() override;
  String DateTimeToText(const Variant& Value) override;
  String GetValueText(TqcFilterCriteriaItem* AItem, bool Descriptive) override;
  void RestoreDefaults() override;
  void Changed() override;
  // The loaded records are not filtered again when the dataset filters them.
  bool IsFiltering() override;

  bool AutoDataSetFilter() const { return FAutoDataSetFilter; }
  void SetAutoDataSetFilter(bool Value);
  bool IgnoreOrigin() const { return FIgnoreOrigin; }
  void SetIgnoreOrigin(bool Value) { FIgnoreOrigin = Value; }
  TDataSet* DataSet() const;
  // Gives the dataset the filter text (empty when the criteria are inactive or empty).
  void ApplyToDataSet();

  TqcDBDataFilterBeforeChangeEvent OnBeforeChange;

private:
  String ValueText(const Variant& AValue);
  bool FAutoDataSetFilter = false;
  bool FIgnoreOrigin = true;
  bool FApplying = false;
};
