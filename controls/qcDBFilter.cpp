#include "qcDBFilter.h"

#include <cmath>

#include "controls/qcDBData.h"

// ---------------------------------------------------------------- operator adapters

void TqcDBFilterAdapter::ReplaceOperatorClass(TDataSet* ADataSet, TqcFilterOperatorClass& AClass) {
  if (!ADataSet || UpperCase(ADataSet->ClassName()).find("QUERY") == String::npos) return;
  if (AClass == qcFilterOperatorClass<TqcFilterNullOperator>())
    AClass = qcFilterOperatorClass<TqcFilterSQLNullOperator>();
  else if (AClass == qcFilterOperatorClass<TqcFilterNotNullOperator>())
    AClass = qcFilterOperatorClass<TqcFilterSQLNotNullOperator>();
}

TqcDBAdapterList& qcDBFilterAdapters() {
  static TqcDBAdapterList list = [] {
    TqcDBAdapterList l;
    l.RegisterAdapter(&TDataSet::StaticClassInfo(), std::make_unique<TqcDBFilterAdapter>());
    return l;
  }();
  return list;
}

// ---------------------------------------------------------------- items

TDataSet* TqcDBDataFilterCriteriaItem::DataSet() const {
  auto* dc = dynamic_cast<TqcDBDataController*>(DataController());
  return dc ? dc->GetDataSet() : nullptr;
}

TqcFilterOperatorClass TqcDBDataFilterCriteriaItem::GetOperatorClass() {
  TqcFilterOperatorClass cls = TqcDataFilterCriteriaItem::GetOperatorClass();
  TDataSet* ds = DataSet();
  if (ds)
    if (auto* a = dynamic_cast<TqcDBFilterAdapter*>(qcDBFilterAdapters().FindAdapter(ds->ClassInfo())))
      a->ReplaceOperatorClass(ds, cls);
  return cls;
}

String TqcDBDataFilterCriteriaItem::GetFieldName() { return qcFieldNameText(TqcDataFilterCriteriaItem::GetFieldName()); }

// ---------------------------------------------------------------- criteria

TqcDBDataFilterCriteria::TqcDBDataFilterCriteria(TqcCustomDataController* ADataController)
    : TqcDataFilterCriteria(ADataController) {}

TDataSet* TqcDBDataFilterCriteria::DataSet() const {
  auto* dc = dynamic_cast<TqcDBDataController*>(DataController());
  return dc ? dc->GetDataSet() : nullptr;
}

void TqcDBDataFilterCriteria::Assign(const TPersistent* Source) {
  BeginUpdate();
  try {
    TqcDataFilterCriteria::Assign(Source);
    if (auto* src = dynamic_cast<const TqcDBDataFilterCriteria*>(Source)) {
      FAutoDataSetFilter = src->FAutoDataSetFilter;
      FIgnoreOrigin = src->FIgnoreOrigin;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcDBDataFilterCriteria::AssignEvents(const TqcFilterCriteria* Source) {
  TqcDataFilterCriteria::AssignEvents(Source);
  if (auto* src = dynamic_cast<const TqcDBDataFilterCriteria*>(Source)) OnBeforeChange = src->OnBeforeChange;
}

TqcFilterCriteriaItemClass TqcDBDataFilterCriteria::GetItemClass() {
  return qcFilterCriteriaItemClass<TqcDBDataFilterCriteriaItem>();
}

void TqcDBDataFilterCriteria::RestoreDefaults() {
  TqcDataFilterCriteria::RestoreDefaults();
  FAutoDataSetFilter = false;
  FIgnoreOrigin = true;
}

String TqcDBDataFilterCriteria::DateTimeToText(const Variant& Value) {
  if (!DateTimeFormat().empty()) return TqcDataFilterCriteria::DateTimeToText(Value);
  TDateTime d = Value.AsDateTime();
  // ISO text is what the dataset stores and compares.
  bool hasTime = std::fabs(d - std::trunc(d)) > 1e-9;
  return FormatDateTime(hasTime ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd", d);
}

String TqcDBDataFilterCriteria::ValueText(const Variant& AValue) {
  const Variant& v = AValue.Deref();
  switch (v.VType()) {
    case varEmpty:
    case varNull: return "NULL";
    case varString:
    case varOleStr: return QuotedStr(v.AsString());
    case varDate:
      try {
        return QuotedStr(DateTimeToText(v));
      } catch (const EVariantError&) {
        return "NULL";
      }
    case varSingle:
    case varDouble: return Format("%.15g", v.AsDouble());
    case varCurrency: {
      Currency c = v.AsCurrency();
      return Format("%s%lld.%04lld", c < 0 ? "-" : "", (long long)(std::llabs(c) / 10000), (long long)(std::llabs(c) % 10000));
    }
    case varBoolean: return v.AsBoolean() ? "True" : "False";
    default: return VarToStr(v);
  }
}

String TqcDBDataFilterCriteria::GetValueText(TqcFilterCriteriaItem* AItem, bool Descriptive) {
  if (Descriptive || !AItem->Operator()) return TqcDataFilterCriteria::GetValueText(AItem, Descriptive);
  const Variant& v = AItem->Value().Deref();
  TqcFilterOperator* op = AItem->Operator();
  if (op->IsListOperator() && v.IsArray() && VarArrayDimCount(v) == 1) {
    int lo = VarArrayLowBound(v, 1), hi = VarArrayHighBound(v, 1);
    bool between = dynamic_cast<TqcFilterBetweenOperator*>(op) != nullptr;
    if (between && hi - lo == 1) return ValueText(VarArrayItem(v, lo)) + " AND " + ValueText(VarArrayItem(v, hi));
    String r = "(";
    for (int i = lo; i <= hi; ++i) r += (i > lo ? ", " : "") + ValueText(VarArrayItem(v, i));
    return r + ")";
  }
  if (dynamic_cast<TqcFilterNullOperator*>(op)) return "NULL";
  return ValueText(v);
}

bool TqcDBDataFilterCriteria::IsFiltering() { return !FAutoDataSetFilter && TqcDataFilterCriteria::IsFiltering(); }

void TqcDBDataFilterCriteria::SetAutoDataSetFilter(bool Value) {
  if (Value == FAutoDataSetFilter) return;
  FAutoDataSetFilter = Value;
  Changed();
}

void TqcDBDataFilterCriteria::Changed() {
  TqcDataFilterCriteria::Changed();
  if (LockCount() == 0) ApplyToDataSet();
}

void TqcDBDataFilterCriteria::ApplyToDataSet() {
  TDataSet* ds = DataSet();
  if (!FAutoDataSetFilter || !ds || FApplying) return;
  FApplying = true;
  try {
    // Operators follow the dataset they are written for ("IS" for a query).
    std::vector<TqcCustomFilterCriteriaItem*> stack{Root()};
    while (!stack.empty()) {
      TqcCustomFilterCriteriaItem* i = stack.back();
      stack.pop_back();
      if (i->IsItemList()) {
        auto* l = static_cast<TqcFilterCriteriaItemList*>(i);
        for (int k = 0; k < l->Count(); ++k) stack.push_back(l->Items(k));
      } else {
        static_cast<TqcFilterCriteriaItem*>(i)->RecreateOperator();
      }
    }
    String text = Active() && !IsEmpty() ? GetFilterText() : String();
    if (OnBeforeChange) OnBeforeChange(this, ds, text);
    ds->SetFilter(text);
    ds->SetFiltered(!Trim(text).empty());
  } catch (...) {
    FApplying = false;
    throw;
  }
  FApplying = false;
}

const TClassInfo& TqcDBDataFilterCriteria::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDBDataFilterCriteria> p;
    p.Bool("AutoDataSetFilter", &TqcDBDataFilterCriteria::AutoDataSetFilter,
           &TqcDBDataFilterCriteria::SetAutoDataSetFilter, 0);
    p.Bool("IgnoreOrigin", &TqcDBDataFilterCriteria::IgnoreOrigin, &TqcDBDataFilterCriteria::SetIgnoreOrigin, 1);
    return p.Build("TqcDBDataFilterCriteria", &TqcDataFilterCriteria::StaticClassInfo());
  }();
  return info;
}
