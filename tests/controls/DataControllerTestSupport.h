// A data controller with plain items standing in for grid columns, a view that
// records the update infos it is told, and a table data source.
#pragma once

#include <memory>
#include <vector>

#include "controls/qcData.h"

struct TTestItem : public TObject {
  TTestItem(int id, String name) : ID(id), Name(std::move(name)) {}
  int ID;
  String Name;
};

class TTestController : public TqcDataController {
public:
  // Items "A", "B", ... with the given value types.
  explicit TTestController(std::vector<TqcValueTypeClass> types = {}) {
    OnUpdateControl = [this](TqcUpdateControlInfo* info) { Log.push_back(Describe(info)); };
    for (TqcValueTypeClass t : types) AddTestItem(t);
  }
  int AddTestItem(TqcValueTypeClass type) {
    Items.push_back(std::make_unique<TTestItem>(100 + int(Items.size()), String(1, char('A' + Items.size()))));
    AddItem(Items.back().get());
    int index = ItemCount() - 1;
    if (type) SetItemValueTypeClass(index, type);
    return index;
  }
  int GetItemID(TObject* item) override { return item ? static_cast<TTestItem*>(item)->ID : -1; }
  String GetFilterItemFieldCaption(TObject* item) override { return static_cast<TTestItem*>(item)->Name; }
  String GetFilterItemFieldName(TObject* item) override { return static_cast<TTestItem*>(item)->Name; }
  bool GetItemSortByDisplayText(int) override { return SortByDisplayText; }

  static String Describe(TqcUpdateControlInfo* info) {
    if (auto* d = dynamic_cast<TqcDataChangedInfo*>(info))
      return Format("Data(%d,%d,%d)", int(d->Kind), d->ItemIndex, d->RecordIndex);
    if (auto* r = dynamic_cast<TqcFocusedRowChangedInfo*>(info))
      return Format("FocusedRow(%d<-%d)", r->FocusedRowIndex, r->PrevFocusedRowIndex);
    if (auto* r = dynamic_cast<TqcFocusedRecordChangedInfo*>(info))
      return Format("FocusedRecord(%d<-%d)", r->FocusedRecordIndex, r->PrevFocusedRecordIndex);
    if (auto* s = dynamic_cast<TqcSelectionChangedInfo*>(info)) {
      String t = "Selection(";
      for (int i = 0; i < s->GetCount(); ++i) t += (i ? "," : "") + IntToStr(s->GetRowIndex(i));
      return t + ")";
    }
    if (auto* u = dynamic_cast<TqcUpdateRecordInfo*>(info)) return Format("UpdateRecord(%d)", u->RecordIndex);
    return info->ClassName().substr(3);  // "LayoutChangedInfo", "SearchChangedInfo", ...
  }

  // The records shown by the rows, group rows as "g<level>:<first record>".
  std::vector<String> Rows() {
    std::vector<String> r;
    for (int i = 0; i < GetRowCount(); ++i) {
      TqcRowInfo ri = GetRowInfo(i);
      r.push_back(ri.GroupIndex >= 0 ? Format("g%d:%d", ri.Level, ri.RecordIndex) : IntToStr(ri.RecordIndex));
    }
    return r;
  }
  std::vector<int> RowRecords() {
    std::vector<int> r;
    for (int i = 0; i < GetRowCount(); ++i) r.push_back(GetRowInfo(i).RecordIndex);
    return r;
  }
  void Fill(const std::vector<std::vector<Variant>>& rows) {
    BeginUpdate();
    SetRecordCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) SetValue(int(r), int(c), rows[r][c]);
    EndUpdate();
  }

  std::vector<std::unique_ptr<TTestItem>> Items;
  std::vector<String> Log;
  bool SortByDisplayText = false;
};

// Rows of values; handles are 1000 + the row's position when loaded.
class TTableSource : public TqcCustomDataSource {
public:
  std::vector<std::vector<Variant>> Rows;
  bool Native = false, Custom = false;
  int InfoForCompareCalls = 0, CompareValuesCalls = 0;
  bool AppendFails = false;
  // Pointer-sized data for native comparison: integers and texts only.
  std::vector<std::vector<int32_t>> IntCache;
  std::vector<std::vector<double>> DoubleCache;
  std::vector<std::vector<String>> TextCache;

  int GetRecordCount() override { return int(Rows.size()); }
  TqcDataRecordHandle GetRecordHandleByIndex(int i) override { return 1000 + i; }
  Variant GetValue(TqcDataRecordHandle h, TqcDataItemHandle item) override {
    size_t r = size_t(h - 1000);
    if (r >= Rows.size() || size_t(item) >= Rows[r].size()) return Variant::Null();
    return Rows[r][size_t(item)];
  }
  void SetValue(TqcDataRecordHandle h, TqcDataItemHandle item, const Variant& v) override {
    size_t r = size_t(h - 1000);
    if (Rows[r].size() <= size_t(item)) Rows[r].resize(size_t(item) + 1, Variant::Null());
    Rows[r][size_t(item)] = v;
  }
  TqcDataRecordHandle AppendRecord() override {
    if (AppendFails) return -1;
    Rows.emplace_back();
    TqcDataRecordHandle h = 1000 + TqcDataRecordHandle(Rows.size()) - 1;
    AddRecordHandle(h);
    return h;
  }
  bool IsNativeCompare() override { return Native; }
  bool IsCustomCompare() override { return Custom; }
  int CompareValues(TqcDataRecordHandle a, TqcDataRecordHandle b, TqcDataItemHandle item) override {
    ++CompareValuesCalls;
    // Reverse order of the variants, to show that this path decides.
    return -qcVarCompare(GetValue(a, item), GetValue(b, item));
  }
  bool GetInfoForCompare(TqcDataRecordHandle h, TqcDataItemHandle item, const void*& p) override {
    ++InfoForCompareCalls;
    Variant v = GetValue(h, item);
    if (v.IsNull()) return false;
    size_t r = size_t(h - 1000), c = size_t(item);
    if (IntCache.size() < Rows.size()) IntCache.resize(Rows.size()), TextCache.resize(Rows.size()), DoubleCache.resize(Rows.size());
    if (IntCache[r].size() <= c) IntCache[r].resize(c + 1), TextCache[r].resize(c + 1), DoubleCache[r].resize(c + 1);
    if (v.VType() == varString) {
      TextCache[r][c] = v.AsString();
      p = &TextCache[r][c];
    } else if (v.VType() == varDouble) {
      DoubleCache[r][c] = v.AsDouble();
      p = &DoubleCache[r][c];
    } else {
      IntCache[r][c] = v.AsInteger();
      p = &IntCache[r][c];
    }
    return true;
  }
};
