/*
 * Turns ";"-separated field names into fields and values, and points a detail dataset at the
 * records of one master record. One field travels as a plain value and several as a variant array
 * in field order, so the reading and writing helpers must agree on that shape. SelectDetail takes
 * its keys in the same shape and hands them to the dataset as parameters or as a filter text.
 * Adapters are found by walking up the dataset's class chain, with the shared list at the end as
 * the starting point.
 */
#include "qcDB.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/TypInfo.h"

int qcGetFieldNamesCount(const String& Names) { return int(DBSplitFieldNames(Names).size()); }

void qcGetFieldNames(const String& Names, TStrings* List) {
  List->Clear();
  for (const String& n : DBSplitFieldNames(Names)) List->Add(n);
}

bool qcIsMultipleFieldNames(const String& Names) { return qcGetFieldNamesCount(Names) > 1; }

String qcFieldNameText(const String& Name) {
  // An identifier starts with a letter or underscore and goes on with letters, digits or
  // underscores: "Order_1" stays bare, while "1st" and "Unit Price" get brackets.
  bool ident = !Name.empty() && (std::isalpha(static_cast<unsigned char>(Name[0])) || Name[0] == '_');
  for (char c : Name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') ident = false;
  return ident ? Name : "[" + Name + "]";
}

Variant qcGetFieldsValue(const std::vector<TField*>& Fields) {
  if (Fields.empty()) return Variant::Null();
  if (Fields.size() == 1) return Fields[0]->Value();
  Variant r = Variant::CreateArray({0, int(Fields.size()) - 1}, varVariant);
  for (size_t i = 0; i < Fields.size(); ++i) VarArrayItem(r, int(i)) = Fields[i]->Value();
  return r;
}

void qcSetFieldsValue(const std::vector<TField*>& Fields, const Variant& Value) {
  // A single field takes the value whole, even an array. With several fields, an array must hold
  // an element for each, counted from its own low bound, and a value that is no array sets them
  // all to Null.
  if (Fields.size() == 1) {
    Fields[0]->SetValue(Value);
    return;
  }
  const Variant& v = Value.Deref();
  for (size_t i = 0; i < Fields.size(); ++i)
    Fields[i]->SetValue(v.IsArray() ? VarArrayItem(v, VarArrayLowBound(v, 1) + int(i)) : Variant::Null());
}

bool qcDBCheckAllFields(TDataSet* ADataSet, const String& Names, const std::function<bool(TField*)>& ATest) {
  std::vector<String> names = DBSplitFieldNames(Names);
  if (!ADataSet || names.empty()) return false;
  for (const String& n : names) {
    TField* f = ADataSet->FindField(n);
    if (!f || !ATest(f)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- adapters

void TqcDBAdapterList::RegisterAdapter(const TClassInfo* ADataSetClass, std::unique_ptr<TqcDBAdapterItem> AAdapter) {
  FItems.push_back({ADataSetClass, std::move(AAdapter)});
}

void TqcDBAdapterList::UnregisterAdapter(const TClassInfo* ADataSetClass) {
  // Drops each registration of exactly this class and destroys its adapters, so pointers obtained
  // from FindAdapter for them must no longer be used.
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const TItem& i) { return i.DataSetClass == ADataSetClass; }),
               FItems.end());
}

TqcDBAdapterItem* TqcDBAdapterList::FindAdapter(const TClassInfo* ADataSetClass) const {
  // The nearest registered ancestor wins; among equals the latest registration.
  const TqcDBAdapterItem* best = nullptr;
  int bestDepth = -1;
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    int depth = 0;
    const TClassInfo* c = ADataSetClass;
    while (c && c != it->DataSetClass) {
      c = c->Parent;
      ++depth;
    }
    if (!c) continue;
    // The walk runs from the newest entry and only a strictly smaller depth replaces the best,
    // which keeps the newest of equals. With depths 2, 1, 1 the second entry visited wins.
    if (bestDepth < 0 || depth < bestDepth) {
      best = it->Adapter.get();
      bestDepth = depth;
    }
  }
  return const_cast<TqcDBAdapterItem*>(best);
}

void TqcDBProviderDetailFilterAdapter::SelectDetail(TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                                                    const Variant& AMasterDetailKeyValues, bool& AReopened) {
  AReopened = false;
  std::vector<String> names = DBSplitFieldNames(AMasterDetailKeyFieldNames);
  const Variant& keys = AMasterDetailKeyValues.Deref();
  auto keyAt = [&](size_t i) -> Variant {
    if (names.size() == 1 && !keys.IsArray()) return keys;
    return keys.IsArray() ? VarArrayItem(keys, VarArrayLowBound(keys, 1) + int(i)) : Variant::Null();
  };
  const TPropInfo* paramsProp = GetPropInfo(ADataSet, "Params");
  auto* params = paramsProp ? dynamic_cast<TParams*>(GetObjectProp(ADataSet, "Params")) : nullptr;
  if (params) {
    bool same = true;
    for (size_t i = 0; i < names.size(); ++i) {
      TParam* p = params->FindParam(names[i]);
      if (!p) continue;
      Variant k = keyAt(i);
      // Values are compared as text, so 5 equals "5"; the separate Null test keeps Null apart from
      // an empty text.
      if (p->Value().IsNull() != k.IsNull() || VarToStr(p->Value()) != VarToStr(k)) same = false;
    }
    // Equal parameters are not enough for a closed dataset: it still has to be opened below.
    if (same && ADataSet->Active()) {
      ADataSet->First();
      return;
    }
    ADataSet->Close();
    for (size_t i = 0; i < names.size(); ++i)
      if (TParam* p = params->FindParam(names[i])) p->SetValue(keyAt(i));
    ADataSet->Open();
    AReopened = true;
    return;
  }
  // Any other dataset: its filter selects the detail records, values quoted as the filter language reads them.
  String text;
  for (size_t i = 0; i < names.size(); ++i) {
    Variant k = keyAt(i);
    String value;
    if (k.IsNull())
      value = "NULL";
    else if (k.VType() == varString || k.VType() == varOleStr)
      value = QuotedStr(VarToStr(k));
    else
      value = VarToStr(k);
    // Keys 5 and x for "A;B" give (A = 5) AND (B = 'x').
    text += (i ? " AND " : "") + String("(") + qcFieldNameText(names[i]) + " = " + value + ")";
  }
  ADataSet->SetFilter(text);
  // Without key names the text is empty and filtering is switched off.
  ADataSet->SetFiltered(!text.empty());
  if (ADataSet->Active()) ADataSet->First();
}

TqcDBAdapterList& qcDBProviderDetailFilterAdapters() {
  static TqcDBAdapterList list = [] {
    TqcDBAdapterList l;
    // Registered for the base class, this adapter is the fallback; one registered for a descendant
    // is nearer and takes precedence.
    l.RegisterAdapter(&TDataSet::StaticClassInfo(), std::make_unique<TqcDBProviderDetailFilterAdapter>());
    return l;
  }();
  return list;
}
