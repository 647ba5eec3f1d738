// Filter criteria over a tiny in-memory table, for the filter tests: fields are
// item links with an ID, a name and a caption; a record maps fields to values.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "controls/qcFilter.h"

struct TTestField : public TObject {
  TTestField(int id, String name, String caption) : ID(id), Name(std::move(name)), Caption(std::move(caption)) {}
  int ID;
  String Name, Caption;
};

using TTestRecord = std::map<const TObject*, Variant>;

class TTestFilterItem : public TqcFilterCriteriaItem {
public:
  using TqcFilterCriteriaItem::TqcFilterCriteriaItem;
  Variant GetDataValue(void* AData) override {
    auto& rec = *static_cast<TTestRecord*>(AData);
    auto it = rec.find(ItemLink());
    return it == rec.end() ? Variant::Null() : it->second;
  }
  String GetFieldCaption() override { return ItemLink() ? static_cast<TTestField*>(ItemLink())->Caption : "?"; }
  String GetFieldName() override { return ItemLink() ? static_cast<TTestField*>(ItemLink())->Name : "?"; }
};

class TTestCriteria : public TqcFilterCriteria {
public:
  TTestCriteria() {
    for (const char* n : {"A", "B", "C", "D", "X"}) Fields.push_back(std::make_unique<TTestField>(int(Fields.size()) + 1, n, String("Caption") + n));
    OnChanged = [this](TObject*) { ++ChangeCount; };
  }
  TTestField* F(const String& name) {
    for (auto& f : Fields)
      if (f->Name == name) return f.get();
    return nullptr;
  }
  int GetIDByItemLink(TObject* link) override { return link ? static_cast<TTestField*>(link)->ID : -1; }
  TObject* GetItemLinkByID(int id) override {
    for (auto& f : Fields)
      if (f->ID == id) return f.get();
    return nullptr;
  }
  TqcFilterCriteriaItemClass GetItemClass() override { return qcFilterCriteriaItemClass<TTestFilterItem>(); }

  TqcFilterCriteriaItem* Add(TqcFilterCriteriaItemList* parent, const String& field, TqcFilterOperatorKind kind,
                             const Variant& value, const String& display = String()) {
    return AddItem(parent, F(field), kind, value, display);
  }
  bool Passes(TTestRecord rec) { return DoFilterData(&rec); }

  std::vector<std::unique_ptr<TTestField>> Fields;
  int ChangeCount = 0;
};
