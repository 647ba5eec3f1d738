#include "qcDBData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "controls/qcDataUtils.h"

TqcValueTypeClass qcGetValueTypeClassByField(const TField* AField) {
  if (!AField) return qcValueType<TqcStringValueType>();
  switch (AField->DataType()) {
    case ftString: return qcValueType<TqcStringValueType>();
    case ftSmallint: return qcValueType<TqcSmallintValueType>();
    case ftInteger:
    case ftAutoInc: return qcValueType<TqcIntegerValueType>();
    case ftWord: return qcValueType<TqcWordValueType>();
    case ftBoolean: return qcValueType<TqcBooleanValueType>();
    case ftFloat: return qcValueType<TqcFloatValueType>();
    case ftCurrency:
    case ftBCD: return qcValueType<TqcCurrencyValueType>();
    case ftDate:
    case ftTime:
    case ftDateTime: return qcValueType<TqcDateTimeValueType>();
    case ftWideString: return qcValueType<TqcWideStringValueType>();
    default: return qcValueType<TqcVariantValueType>();
  }
}

namespace qcDBDataDetail {
namespace {
String KeyPart(const Variant& v) { return v.Deref().IsNull() ? String("\x01") : VarToStr(v); }
}  // namespace
}  // namespace qcDBDataDetail

// ---------------------------------------------------------------- mode controller

void TqcDBDataModeController::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TqcDBDataModeController*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  FDetailInSQLMode = src->FDetailInSQLMode;
  FSmartRefresh = src->FSmartRefresh;
  FSyncMode = src->FSyncMode;
  FDetailIsCurrentQuerySet = src->FDetailIsCurrentQuerySet;
  FSyncInsert = src->FSyncInsert;
  OnDetailFirst = src->OnDetailFirst;
  OnDetailIsCurrentQuery = src->OnDetailIsCurrentQuery;
  SetGridModeBufferCount(src->FGridModeBufferCount);
  SetGridMode(src->FGridMode);
}

void TqcDBDataModeController::SetGridMode(bool Value) {
  if (Value == FGridMode) return;
  FGridMode = Value;
  if (!FDataController) return;
  FDataController->DoGridModeChanged();
  // The window's records keep their values like all records do: loading again is enough.
  FDataController->Provider()->UpdateGridModeBufferCount();
  FDataController->Provider()->LoadDataSet();
}

void TqcDBDataModeController::SetGridModeBufferCount(int Value) {
  Value = std::max(Value, 0);
  if (Value == FGridModeBufferCount) return;
  FGridModeBufferCount = Value;
  if (FDataController) FDataController->UpdateGridModeBufferCount();
}

void TqcDBDataModeController::SetSmartRefresh(bool Value) {
  if (Value == FSmartRefresh) return;
  FSmartRefresh = Value;
  if (FDataController && !FGridMode && FDataController->Provider()->IsActive()) FDataController->Provider()->LoadDataSet();
}

void TqcDBDataModeController::SetSyncMode(bool Value) {
  if (Value == FSyncMode) return;
  FSyncMode = Value;
  if (FDataController && FDataController->Provider()->IsActive()) FDataController->Provider()->LoadDataSet();
}

// ---------------------------------------------------------------- link

void TqcDBDataLink::ActiveChanged() { FProvider->DataSetActiveChanged(); }
void TqcDBDataLink::DataSetChanged() { FProvider->DataSetChanged(); }
void TqcDBDataLink::DataSetScrolled(int Distance) { FProvider->DataSetScrolled(Distance); }
void TqcDBDataLink::EditingChanged() { FProvider->DataSetEditingChanged(); }
void TqcDBDataLink::FocusControl(TField* Field) { FProvider->DataSetFocusControl(Field); }
void TqcDBDataLink::LayoutChanged() { FProvider->DataSetActiveChanged(); }
void TqcDBDataLink::RecordChanged(TField* Field) { FProvider->DataSetRecordChanged(Field); }

// ---------------------------------------------------------------- fields

TqcDBDataField::~TqcDBDataField() { RemoveSubFields(); }

void TqcDBDataField::RemoveSubFields() {
  for (TqcDBDataField* f : FFields) delete f;
  FFields.clear();
}

void TqcDBDataField::AddSubField(TqcDBDataField* ADataField) {
  if (ADataField->FParentField) throw EqcInvalidDataControllerOperation("ADataField.FParentField <> nil");
  ADataField->FParentField = this;
  FFields.push_back(ADataField);
}

void TqcDBDataField::SetFieldName(const String& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  FField = nullptr;
  RemoveSubFields();
  if (!qcIsMultipleFieldNames(Value)) return;
  for (const String& n : DBSplitFieldNames(Value)) {
    auto* sub = new TqcDBDataField(FieldList(), nullptr, true);
    sub->FFieldName = n;
    AddSubField(sub);
  }
}

void TqcDBDataField::BindTo(TDataSet* ADataSet) {
  FField = nullptr;
  FLookupKeys.clear();
  for (TqcDBDataField* f : FFields) f->BindTo(ADataSet);
  if (!IsMultiple() && ADataSet && !FFieldName.empty()) FField = ADataSet->FindField(FFieldName);
  if (!FField || FField->FieldKind() != fkLookup) return;
  // A key field that is missing leaves the lookup field its text: it cannot be modified then.
  for (const String& n : DBSplitFieldNames(FField->KeyFields())) {
    TField* k = ADataSet->FindField(n);
    if (!k || k == FField) {
      FLookupKeys.clear();
      return;
    }
    FLookupKeys.push_back(k);
  }
}

Variant TqcDBDataField::ReadValue() const {
  if (HoldsLookupKey()) return qcGetFieldsValue(FLookupKeys);
  if (!IsMultiple()) return FField ? FField->Value() : Variant::Null();
  Variant r = Variant::CreateArray({0, int(FFields.size()) - 1}, varVariant);
  for (size_t i = 0; i < FFields.size(); ++i) VarArrayItem(r, int(i)) = FFields[i]->ReadValue();
  return r;
}

String TqcDBDataField::ReadDisplayText() const { return FField ? FField->DisplayText() : String(); }

Variant TqcValueDefDBReader::GetValue(TqcValueDef* AValueDef) {
  auto* f = dynamic_cast<TqcDBDataField*>(AValueDef->LinkObject());
  return f && !f->IsInternal() ? f->ReadValue() : Variant::Null();
}

String TqcValueDefDBReader::GetDisplayText(TqcValueDef* AValueDef) {
  auto* f = dynamic_cast<TqcDBDataField*>(AValueDef->LinkObject());
  return f ? f->ReadDisplayText() : String();
}

bool TqcValueDefDBReader::IsInternal(TqcValueDef* AValueDef) {
  auto* f = dynamic_cast<TqcCustomDataField*>(AValueDef->LinkObject());
  return f && f->IsInternal();
}

namespace qcDBDataDetail {
namespace {
// Reads the records of a window as TqcValueDefDBReader does, the field behind
// each definition found once per reader instead of once per value: a window
// that moves reads the same few definitions of every record that came in.
class TWindowReader final : public TqcValueDefDBReader {
public:
  Variant GetValue(TqcValueDef* AValueDef) override {
    TqcDBDataField* f = Of(AValueDef).DBField;
    return f && !f->IsInternal() ? f->ReadValue() : Variant::Null();
  }
  String GetDisplayText(TqcValueDef* AValueDef) override {
    TqcDBDataField* f = Of(AValueDef).DBField;
    return f ? f->ReadDisplayText() : String();
  }
  bool IsInternal(TqcValueDef* AValueDef) override {
    TqcCustomDataField* f = Of(AValueDef).Field;
    return f && f->IsInternal();
  }

private:
  struct TEntry {
    TqcValueDef* Def;
    TqcCustomDataField* Field;
    TqcDBDataField* DBField;
  };
  const TEntry& Of(TqcValueDef* AValueDef) {
    // Every record asks in the same order, a definition up to three times in
    // a row: the search starts at the one found last.
    for (size_t i = 0, j = FLast; i < FCount; ++i, j = j + 1 == FCount ? 0 : j + 1)
      if (FEntries[j].Def == AValueDef) return FEntries[FLast = j];
    // Kept in place: a window that moves by one record makes a reader for a
    // single record. Definitions past the room are looked up each time.
    const size_t at = FCount < kRoom ? FCount++ : kRoom;
    auto* field = dynamic_cast<TqcCustomDataField*>(AValueDef->LinkObject());
    // The controller makes its fields of exactly this class: one cast is enough.
    auto* dbField = field && typeid(*field) == typeid(TqcDBDataField) ? static_cast<TqcDBDataField*>(field)
                                                                       : dynamic_cast<TqcDBDataField*>(field);
    FEntries[at] = {AValueDef, field, dbField};
    if (at < kRoom) FLast = at;
    return FEntries[at];
  }
  static constexpr size_t kRoom = 32;
  TEntry FEntries[kRoom + 1];
  size_t FCount = 0, FLast = 0;
};
}  // namespace
}  // namespace qcDBDataDetail

// ---------------------------------------------------------------- provider

TqcDBDataProvider::TqcDBDataProvider(TqcCustomDataController* ADataController)
    : TqcCustomDataProvider(ADataController), FDataLink(std::make_unique<TqcDBDataLink>(this)) {
  // The dataset owns the record being edited: a reload keeps the editing state.
  FKeepInternalRecords = true;
}

TqcDBDataProvider::~TqcDBDataProvider() = default;

TqcDBDataController* TqcDBDataProvider::DBDataController() const {
  return static_cast<TqcDBDataController*>(DataController());
}

bool TqcDBDataProvider::IsGridMode() {
  TqcDBDataModeController* m = DBDataController()->DataModeController();
  return m && m->GridMode();
}

template <class F>
void TqcDBDataProvider::Synced(F AProc) {
  ++FSyncing;
  try {
    AProc();
  } catch (...) {
    --FSyncing;
    throw;
  }
  --FSyncing;
}

bool TqcDBDataProvider::IsBOF() {
  TDataSet* ds = DataSet();
  return !ds || !IsActive() || ds->Bof();
}

bool TqcDBDataProvider::IsEOF() {
  TDataSet* ds = DataSet();
  if (FLoadingRecords) {
    // Loading every record: the end of the list.
    bool end = !ds || !IsActive() || FLoadPosition >= ds->PositionCount();
    if (end) {
      if (ds) ds->SetReadPosition(-1);
      FLoadingRecords = false;
    }
    return end;
  }
  return !ds || !IsActive() || ds->Eof();
}

bool TqcDBDataProvider::IsEditing() { return TqcCustomDataProvider::IsEditing(); }

bool TqcDBDataProvider::IsInserting() {
  TDataSet* ds = DataSet();
  return IsEditing() && ds && ds->State() == dsInsert;
}

bool TqcDBDataProvider::IsModified() {
  TDataSet* ds = DataSet();
  return IsEditing() && ds && ds->Modified();
}

bool TqcDBDataProvider::CanModify() {
  TDataSet* ds = DataSet();
  return IsActive() && ds && ds->CanModify() && !FDataLink->ReadOnly();
}

bool TqcDBDataProvider::CanDelete() { return CanModify() && DataSet()->RecordCount() > 0; }

// Full mode: the controller loads record by record through First, Next and
// IsEOF, and the fields read each record without the dataset moving.
void TqcDBDataProvider::First() {
  TDataSet* ds = DataSet();
  if (!IsGridMode()) {
    FLoadingRecords = true;
    FLoadPosition = 0;
    if (ds && IsActive()) ds->SetReadPosition(0);
    return;
  }
  if (ds && IsActive()) ds->First();
}

void TqcDBDataProvider::Next() {
  TDataSet* ds = DataSet();
  if (FLoadingRecords) {
    ++FLoadPosition;
    if (ds) ds->SetReadPosition(FLoadPosition);
    return;
  }
  if (ds && IsActive()) ds->Next();
}

void TqcDBDataProvider::Last() {
  if (TDataSet* ds = DataSet(); ds && IsActive()) ds->Last();
}

void TqcDBDataProvider::Prior() {
  if (TDataSet* ds = DataSet(); ds && IsActive()) ds->Prior();
}

void TqcDBDataProvider::MoveBy(int ADistance) {
  if (TDataSet* ds = DataSet(); ds && IsActive()) ds->MoveBy(ADistance);
}

void TqcDBDataProvider::Scroll(int ADistance) { MoveBy(ADistance); }

namespace qcDBDataDetail {
namespace {
// A storage definition whose value is a data field's stored value as the
// field converts it: the field's own, or a lookup field's single key field's.
struct TDirectItem {
  TqcValueDef* Slot;
  const TField* Field;
  size_t Column;
  // How a stored value of the kind the field expects goes into the slot
  // without a variant, as the field would convert it: a text as it is, a
  // number in the slot's width, an ISO text as its date and time; anything
  // else, and other field classes or slot types, through the field's
  // conversion.
  enum TWrite : uint8_t { wVariant, wText, wInt32, wInt16, wWord, wBoolean, wFloat, wCurrency, wDateTime } Write;
  // A lookup field whose title is kept beside its key (Title): the titles of
  // whole number keys are asked for once per key in a load (Titles, the
  // index of the item's title cache, or -1; the lookup dataset does not
  // change meanwhile).
  const TField* Lookup;
  bool Title;
  int Titles;
};

// The titles of a cached lookup item's keys asked for so far in a load. Keys
// are mostly small whole numbers (row ids): those find their title by index,
// the others by hash.
class TTitleCache {
public:
  const String* Find(int64_t AKey) const {
    if (AKey >= 0 && AKey < int64_t(FSmall.size())) return FSmall[size_t(AKey)];
    if (AKey >= 0 && AKey < kSmall) return nullptr;
    auto it = FOther.find(AKey);
    return it == FOther.end() ? nullptr : &it->second;
  }
  const String* Add(int64_t AKey, String ATitle) {
    // Node-based: a title's address stays while more are added.
    const String* t = &FOther.emplace(AKey, std::move(ATitle)).first->second;
    if (AKey >= 0 && AKey < kSmall) {
      if (size_t(AKey) >= FSmall.size()) FSmall.resize(size_t(AKey) + 1, nullptr);
      FSmall[size_t(AKey)] = t;
    }
    return t;
  }

private:
  // Keys below this are indexed; the index grows only as far as the largest
  // key seen (8 bytes a key).
  static constexpr int64_t kSmall = 4096;
  std::vector<const String*> FSmall;
  std::unordered_map<int64_t, String> FOther;
};

template <class T>
[[gnu::always_inline]] inline bool WriteNumber(TqcDataStorage& AStorage, int ARecordIndex, const TDirectItem& AItem,
                                               int64_t AValue) {
  if (AValue < std::numeric_limits<T>::min() || AValue > std::numeric_limits<T>::max()) return false;
  const T v = T(AValue);
  std::memcpy(AStorage.LoadData(ARecordIndex, AItem.Slot), &v, sizeof v);
  return true;
}

// False when the value takes the field's conversion.
[[gnu::always_inline]] inline bool WriteDirect(TqcDataStorage& AStorage, int ARecordIndex, const TDirectItem& AItem,
                                               const TDBValue& AStored) {
  const bool whole = AStored.Kind == TDBValue::vkInteger, real = AStored.Kind == TDBValue::vkFloat;
  switch (AItem.Write) {
    case TDirectItem::wText:
      if (AStored.Kind != TDBValue::vkText) return false;
      AStorage.LoadString(ARecordIndex, AItem.Slot, AStored.Text());
      return true;
    case TDirectItem::wInt32: return whole && WriteNumber<int32_t>(AStorage, ARecordIndex, AItem, AStored.Int);
    case TDirectItem::wInt16: return whole && WriteNumber<int16_t>(AStorage, ARecordIndex, AItem, AStored.Int);
    case TDirectItem::wWord: return whole && WriteNumber<uint16_t>(AStorage, ARecordIndex, AItem, AStored.Int);
    case TDirectItem::wBoolean:
      return whole && AStored.Int >= 0 && AStored.Int <= 1 &&
             WriteNumber<uint8_t>(AStorage, ARecordIndex, AItem, AStored.Int);
    case TDirectItem::wFloat: {
      if (!whole && !real) return false;
      const double v = whole ? double(AStored.Int) : AStored.Float;
      std::memcpy(AStorage.LoadData(ARecordIndex, AItem.Slot), &v, sizeof v);
      return true;
    }
    case TDirectItem::wCurrency: {
      if (!whole && !real) return false;
      const int64_t v = DBCurrencyUnits(whole ? double(AStored.Int) : AStored.Float);
      std::memcpy(AStorage.LoadData(ARecordIndex, AItem.Slot), &v, sizeof v);
      return true;
    }
    case TDirectItem::wDateTime: {
      // An ISO text, or a date and time the dataset keeps packed.
      TDateTime v = 0;
      if (!DBStoredDateTime(AStored, v)) return false;
      std::memcpy(AStorage.LoadData(ARecordIndex, AItem.Slot), &v, sizeof v);
      return true;
    }
    default: return false;
  }
}

// A data field of the dataset whose value is its stored value converted by the field.
bool IsStoredField(const TField* AField, const TDataSet* ADataSet) {
  return AField && AField->DataSet() == ADataSet && AField->FieldKind() == fkData && AField->FieldNo() > 0;
}
}  // namespace
}  // namespace qcDBDataDetail

bool TqcDBDataProvider::LoadAllRecords(TqcDataStorage& AStorage) {
  using qcDBDataDetail::IsStoredField;
  using qcDBDataDetail::TDirectItem;
  using qcDBDataDetail::TTitleCache;
  TDataSet* ds = DataSet();
  if (IsGridMode() || !ds || !IsActive()) return false;
  // Plain data fields with no text kept beside the value, and lookup fields
  // of one plain key field; several fields in one item, calculated fields
  // and the internal items go the way of a single record.
  auto direct = [ds](TqcValueDef* ADef, const TField*& AField, const TField*& ALookup) {
    auto* f = dynamic_cast<TqcDBDataField*>(ADef->LinkObject());
    if (!f || f->IsInternal() || f->IsMultiple()) return false;
    ALookup = nullptr;
    AField = f->Field();
    if (f->HoldsLookupKey()) {
      if (f->LookupKeys().size() != 1 || !AField || !AField->Lookup()) return false;
      ALookup = AField;
      AField = f->LookupKeys()[0];
    } else if (ADef->EffectiveTextStored()) {
      return false;
    }
    return IsStoredField(AField, ds);
  };
  std::vector<TDirectItem> items;
  std::vector<TTitleCache> titles;
  uint64_t planned = 0;
  // Whether any definition is left to the loader (which reads it through the
  // fields); with none a record needs no call into it.
  bool loaderReads = false;
  auto plan = [&] {
    items.clear();
    titles.clear();
    loaderReads = false;
    planned = AStorage.Layout();
    TqcValueDefs* defs = AStorage.ValueDefs();
    for (int i = 0; i < defs->Count(); ++i) {
      TqcValueDef* def = defs->Items(i);
      const TField *field = nullptr, *lookup = nullptr;
      if (!direct(def, field, lookup)) {
        // As the loader skips internal items.
        auto* cf = dynamic_cast<TqcCustomDataField*>(def->LinkObject());
        if (!cf || !cf->IsInternal()) loaderReads = true;
        continue;
      }
      TqcValueDef* slot = AStorage.LoadSlot(def);
      if (!slot) continue;
      const std::type_info& fieldClass = typeid(*field);
      TqcValueTypeClass type = slot->ValueTypeClass();
      auto is = [&](const std::type_info& AFieldClass, TqcValueTypeClass AType) {
        return fieldClass == AFieldClass && type == AType;
      };
      TDirectItem::TWrite write = TDirectItem::wVariant;
      if (is(typeid(TStringField), qcValueType<TqcStringValueType>()))
        write = TDirectItem::wText;
      else if (is(typeid(TIntegerField), qcValueType<TqcIntegerValueType>()) ||
               is(typeid(TAutoIncField), qcValueType<TqcIntegerValueType>()))
        write = TDirectItem::wInt32;
      else if (is(typeid(TSmallintField), qcValueType<TqcSmallintValueType>()))
        write = TDirectItem::wInt16;
      else if (is(typeid(TWordField), qcValueType<TqcWordValueType>()))
        write = TDirectItem::wWord;
      else if (is(typeid(TBooleanField), qcValueType<TqcBooleanValueType>()))
        write = TDirectItem::wBoolean;
      else if (is(typeid(TFloatField), qcValueType<TqcFloatValueType>()))
        write = TDirectItem::wFloat;
      else if (is(typeid(TCurrencyField), qcValueType<TqcCurrencyValueType>()))
        write = TDirectItem::wCurrency;
      else if (is(typeid(TDateTimeField), qcValueType<TqcDateTimeValueType>()) ||
               is(typeid(TDateField), qcValueType<TqcDateTimeValueType>()) ||
               is(typeid(TTimeField), qcValueType<TqcDateTimeValueType>()))
        write = TDirectItem::wDateTime;
      bool title = lookup && def->EffectiveTextStored();
      bool cached = title && lookup->LookupDataSet() && lookup->LookupDataSet() != ds &&
                    lookup->LookupDataSet()->State() == dsBrowse;
      items.push_back({slot, field, size_t(field->FieldNo() - 1), write, lookup, title, cached ? int(titles.size()) : -1});
      if (cached) titles.emplace_back();
    }
  };
  TqcValueDefRecordReader reader(this, -1);
  TqcDataStorage::TRecordLoader loader(AStorage, reader, true, [&](TqcValueDef* ADef) {
    const TField *field = nullptr, *lookup = nullptr;
    return direct(ADef, field, lookup);
  });
  plan();
  const Variant null = Variant::Null();
  First();
  // The list's length is known once loading asks for its end: the columns
  // take room for that many records at once instead of doubling their way
  // there.
  AStorage.ReserveRecords(AStorage.RecordCount() + ds->PositionCount());
  // The end of the list and the step to the next record as IsEOF and Next
  // take them while loading, without two calls per record.
  auto ended = [&] {
    if (!FLoadingRecords) return IsEOF();
    TDataSet* d = DataSet();
    if (d && IsActive() && FLoadPosition < d->PositionCount()) return false;
    if (d) d->SetReadPosition(-1);
    FLoadingRecords = false;
    return true;
  };
  while (!ended()) {
    int r = AStorage.AppendRecord();
    // A structure changed meanwhile is laid out by the loader's read.
    if (loaderReads || AStorage.StructureChanged()) {
      reader.SetRecordIndex(r);
      loader.Read(r);
    }
    if (planned != AStorage.Layout()) plan();
    const TDBRecord* rec = ds->ActiveRecordData();
    const TDBValue* values = rec ? rec->Values.begin() : nullptr;
    const size_t valueCount = rec ? rec->Values.size() : 0;
    for (const TDirectItem& item : items) {
      const TDBValue* s = item.Column < valueCount ? &values[item.Column] : nullptr;
      if (!s || s->IsNull()) {
        AStorage.LoadValue(r, item.Slot, null);
      } else if (!qcDBDataDetail::WriteDirect(AStorage, r, item, *s)) {
        // A value that does not convert reads Null, as through the field.
        bool ok = true;
        Variant v = item.Field->FromStored(*s, ok);
        AStorage.LoadValue(r, item.Slot, ok ? v : null);
      }
      if (!item.Title) continue;
      if (item.Titles < 0 || !s || s->Kind != TDBValue::vkInteger) {
        AStorage.LoadText(r, item.Slot, item.Lookup->DisplayText());
        continue;
      }
      TTitleCache& cache = titles[size_t(item.Titles)];
      const String* title = cache.Find(s->Int);
      if (!title) title = cache.Add(s->Int, item.Lookup->DisplayText());
      AStorage.LoadText(r, item.Slot, *title);
    }
    if (!FLoadingRecords) {
      Next();
    } else if (TDataSet* d = DataSet()) {
      d->SetReadPosition(++FLoadPosition);
    } else {
      ++FLoadPosition;
    }
  }
  return true;
}

// A load asks for every value of every record: the DB controller makes every
// field of its list (CreateField), so the field is a DB field without a type search.
Variant TqcDBDataProvider::GetValue(int ARecordIndex, TqcCustomDataField* AField) {
  if (FLoadingRecords && ARecordIndex >= 0)
    return AField ? static_cast<TqcDBDataField*>(AField)->ReadValue() : Variant::Null();
  return TqcCustomDataProvider::GetValue(ARecordIndex, AField);
}

String TqcDBDataProvider::GetDisplayText(int ARecordIndex, TqcCustomDataField* AField) {
  if (FLoadingRecords && ARecordIndex >= 0)
    return AField ? static_cast<TqcDBDataField*>(AField)->ReadDisplayText() : String();
  return TqcCustomDataProvider::GetDisplayText(ARecordIndex, AField);
}

bool TqcDBDataProvider::GetDetailHasChildren(int ARecordIndex, int ARelationIndex) {
  TqcDBDataController* dc = DBDataController();
  TDataSet* ds = DataSet();
  if (!dc->OnDetailHasChildren || !ds || !IsActive() || ARecordIndex < 0)
    return TqcCustomDataProvider::GetDetailHasChildren(ARecordIndex, ARelationIndex);
  String names = dc->MasterKeyFieldNames();
  Variant values = Variant::Null();
  std::vector<TField*> fields;
  ds->GetFieldList(fields, names);
  ReadRecord(ARecordIndex, [&] { values = qcGetFieldsValue(fields); });
  bool has = false;
  dc->OnDetailHasChildren(dc, ARecordIndex, ARelationIndex, names, values, has);
  return has;
}

int TqcDBDataProvider::RecordPosition(int ARecordIndex) const {
  return const_cast<TqcDBDataProvider*>(this)->IsGridMode() ? FWindowFirst + ARecordIndex : ARecordIndex;
}

namespace qcDBDataDetail {
namespace {
// ReadRecord without a function object around AProc: the grid reads a
// display text this way for every cell it lays out.
template <class F>
void ReadRecordWith(TqcDBDataProvider& AProvider, int ARecordIndex, F&& AProc) {
  TDataSet* ds = AProvider.DataSet();
  if (!ds || !AProvider.IsActive()) {
    AProc();
    return;
  }
  ds->SetReadPosition(AProvider.RecordPosition(ARecordIndex));
  try {
    AProc();
  } catch (...) {
    ds->SetReadPosition(-1);
    throw;
  }
  ds->SetReadPosition(-1);
}
}  // namespace
}  // namespace qcDBDataDetail

void TqcDBDataProvider::ReadRecord(int ARecordIndex, const std::function<void()>& AProc) {
  qcDBDataDetail::ReadRecordWith(*this, ARecordIndex, AProc);
}

void TqcDBDataProvider::MoveToRecord(int ARecordIndex) {
  TDataSet* ds = DataSet();
  if (!ds || !IsActive() || ARecordIndex < 0) return;
  int pos = RecordPosition(ARecordIndex);
  if (pos == ds->CurrentPosition() || pos >= ds->PositionCount()) return;
  // The focus is already there: the scroll that follows needs no answer.
  Synced([&] { ds->MoveBy(pos - ds->CurrentPosition()); });
}

void TqcDBDataProvider::SyncFocus() {
  TDataSet* ds = DataSet();
  TqcCustomDataController* dc = DataController();
  if (!ds || !IsActive()) return;
  int r = IsGridMode() ? FDataLink->ActiveRecord() : ds->CurrentPosition();
  if (r < 0 || r >= dc->GetRecordCount()) return;
  Synced([&] { dc->ChangeFocusedRecordIndex(r); });
}

void TqcDBDataProvider::LoadDataSet() {
  TqcDBDataController* dc = DBDataController();
  if (!dc->CanLoadData()) return;
  dc->KeyIndexChanged();
  if (IsGridMode()) {
    LoadWindow();
    return;
  }
  bool keepSelection = !dc->FKeyFields.empty() && dc->GetSelectedCount() > 0;
  if (keepSelection) {
    dc->FSaveObject->SelectedKeys.Clear();
    dc->FSaveObject->SelectedKeys.Save();
  }
  try {
    dc->LoadData();
  } catch (...) {
    FLoadingRecords = false;
    if (TDataSet* ds = DataSet()) ds->SetReadPosition(-1);
    throw;
  }
  FLoadingRecords = false;
  if (TDataSet* ds = DataSet()) ds->SetReadPosition(-1);
  SyncFocus();
  DataSetEditingChanged();
  if (keepSelection) dc->FSaveObject->SelectedKeys.Restore();
}

void TqcDBDataProvider::LoadWindow() {
  TqcDBDataController* dc = DBDataController();
  TDataSet* ds = DataSet();
  FLoadingWindow = true;
  dc->BeginUpdate();
  try {
    dc->LoadData();  // in grid mode this only empties the records
    // Rows of records that left; the selection keeps their bookmarks. With one
    // record selectable the focused record is the selected one, wherever the
    // window goes.
    if (dc->MultiSelect()) dc->ClearSelection();
    if (ds && IsActive()) {
      int n = FDataLink->RecordCount(), active = FDataLink->ActiveRecord();
      FWindowFirst = std::max(ds->CurrentPosition(), 0) - active;
      TqcDataStorage* st = dc->DataStorage();
      qcDBDataDetail::TWindowReader reader;
      TqcDataStorage::TRecordLoader loader(*st, reader, true);
      for (int i = 0; i < n; ++i) {
        FDataLink->SetActiveRecord(i);
        loader.Read(st->AppendRecord());
      }
      FDataLink->SetActiveRecord(active);
    } else {
      FWindowFirst = 0;
    }
    dc->DataChanged(4, -1, -1);
  } catch (...) {
    if (ds) ds->SetReadPosition(-1);
    FLoadingWindow = false;
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
  FLoadingWindow = false;
  SyncFocus();
  DataSetEditingChanged();
  if (TqcDBDataSelection* sel = dc->DBSelection()) sel->RestoreFromBookmarks();
}

// The window moved by ADistance records and holds as many as before: the
// records it keeps stay in the controller, only those that came in are read,
// and a move within the window reads none. False when the window must be
// loaded anew (its size changed, it jumped past all it held, a record is
// being edited).
bool TqcDBDataProvider::ShiftWindow(int ADistance) {
  TqcDBDataController* dc = DBDataController();
  TDataSet* ds = DataSet();
  if (!ds || !IsActive() || TqcCustomDataProvider::IsEditing()) return false;
  TqcDataStorage* st = dc->DataStorage();
  int n = FDataLink->RecordCount(), active = FDataLink->ActiveRecord();
  int first = std::max(ds->CurrentPosition(), 0) - active;
  if (n <= 0 || n != st->RecordCount() || dc->GetRowCount() != n || first - FWindowFirst != ADistance ||
      std::abs(ADistance) >= n)
    return false;
  if (ADistance == 0) return true;
  FLoadingWindow = true;
  dc->BeginUpdate();
  try {
    // Rows of records that left; the selection keeps their bookmarks. With one
    // record selectable the focused record is the selected one, wherever the
    // window goes.
    if (dc->MultiSelect()) dc->ClearSelection();
    dc->KeyIndexChanged();
    int d = std::abs(ADistance);
    qcDBDataDetail::TWindowReader reader;
    if (ADistance > 0) {
      for (int i = 0; i < d; ++i) st->DeleteRecord(0);
      for (int i = n - d; i < n; ++i) {
        FDataLink->SetActiveRecord(i);
        st->ReadRecord(st->AppendRecord(), reader, true);
      }
    } else {
      for (int i = 0; i < d; ++i) st->DeleteRecord(n - 1 - i);
      for (int i = d - 1; i >= 0; --i) {
        FDataLink->SetActiveRecord(i);
        st->InsertRecord(0);
        st->ReadRecord(0, reader, true);
      }
    }
    FDataLink->SetActiveRecord(active);
    FWindowFirst = first;
    dc->DataChanged(4, -1, -1);
  } catch (...) {
    ds->SetReadPosition(-1);
    FLoadingWindow = false;
    dc->EndUpdate();
    throw;
  }
  // the view told of the change may move its rows' layouts instead of laying them out anew
  FWindowShift = ADistance;
  try {
    dc->EndUpdate();
  } catch (...) {
    FWindowShift = 0;
    FLoadingWindow = false;
    throw;
  }
  FWindowShift = 0;
  FLoadingWindow = false;
  if (TqcDBDataSelection* sel = dc->DBSelection()) sel->RestoreFromBookmarks();
  return true;
}

void TqcDBDataProvider::UpdateGridModeBufferCount() {
  FDataLink->SetBufferCount(IsGridMode() ? DBDataController()->GetGridModeBufferCount() : 1);
}

bool TqcDBDataProvider::RefreshCurrentRecord() {
  TqcCustomDataController* dc = DataController();
  TDataSet* ds = DataSet();
  if (!ds || !IsActive()) return false;
  int pos = ds->CurrentPosition();
  int r = IsGridMode() ? pos - FWindowFirst : pos;
  if (r < 0 || r >= dc->GetRecordCount()) return false;
  DBDataController()->KeyIndexChanged();
  TqcDataStorage* st = dc->DataStorage();
  for (int i = 0; i < dc->ItemCount(); ++i) {
    auto* f = static_cast<TqcDBDataField*>(dc->TqcCustomDataController::GetItemField(i));
    if (!f->ValueDef() || f->ReferenceField()) continue;
    st->SetValue(r, f->ValueDef(), f->ReadValue());
    if (f->ValueDef()->EffectiveTextStored())
      st->SetDisplayText(r, f->ValueDef(), f->ReadDisplayText());
  }
  dc->DataChanged(1, -1, r);
  return true;
}

void TqcDBDataProvider::DataSetActiveChanged() {
  TqcDBDataController* dc = DBDataController();
  dc->BeginUpdate();
  try {
    UpdateGridModeBufferCount();
    dc->BindFields();
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
  LoadDataSet();
}

void TqcDBDataProvider::DataSetChanged() {
  if (!DBDataController()->DataModeController()->SyncMode() && !IsGridMode()) return;
  // An edit posted or cancelled changed one record's values and moved none:
  // that record is read again, and the controller sorts and filters it into
  // place, instead of every record being loaded again.
  TDataSet* ds = DataSet();
  if (ds && IsActive() && ds->ChangedRecordPosition() >= 0 && ds->ChangedRecordPosition() == ds->CurrentPosition() &&
      (IsGridMode() || DataController()->GetRecordCount() == ds->PositionCount()) && RefreshCurrentRecord()) {
    DataSetEditingChanged();
    return;
  }
  LoadDataSet();
}

void TqcDBDataProvider::DataSetScrolled(int ADistance) {
  if (FSyncing) return;
  if (IsGridMode()) {
    if (ShiftWindow(ADistance)) {
      SyncFocus();
      DataSetEditingChanged();
    } else {
      LoadWindow();
    }
    if (DBDataController()->IsSequenced()) DBDataController()->DoDataSetScrolled();
  } else {
    SyncFocus();
  }
}

void TqcDBDataProvider::DataSetEditingChanged() {
  TDataSet* ds = DataSet();
  TqcCustomDataController* dc = DataController();
  bool editing = ds && IsActive() && (ds->State() == dsEdit || ds->State() == dsInsert);
  if (!editing) {
    if (TqcCustomDataProvider::IsEditing()) {
      ResetEditing();
      dc->Change(dcicView);
    }
    return;
  }
  int pos = ds->CurrentPosition();
  int r = IsGridMode() ? pos - FWindowFirst : pos;
  if (r < 0 || r >= dc->GetRecordCount()) return;  // the record arrives with the reload that follows
  if (FEditingRecordIndex == r && FInserting == (ds->State() == dsInsert)) return;
  FEditingRecordIndex = r;
  FInserting = ds->State() == dsInsert;
  dc->Change(dcicView);
}

void TqcDBDataProvider::DataSetRecordChanged(TField* AField) {
  // Edit announces the record it copied: its values are those the
  // controller holds, so reading them again (and laying the grid out again)
  // would change nothing.
  TDataSet* ds = DataSet();
  if (!AField && ds && ds->State() == dsEdit && !ds->Modified()) return;
  RefreshCurrentRecord();
}

void TqcDBDataProvider::DataSetFocusControl(TField* AField) {
  TqcCustomDataController* dc = DataController();
  for (int i = 0; i < dc->ItemCount(); ++i)
    if (DBDataController()->GetItemField(i) == AField) {
      bool done = false;
      dc->FocusControl(i, done);
      return;
    }
}

// ---- editing through the dataset

void TqcDBDataProvider::Edit() {
  if (IsEditing()) return;
  TDataSet* ds = DataSet();
  int r = DataController()->GetFocusedRecordIndex();
  if (!ds || !IsActive() || r < 0) return;
  MoveToRecord(r);
  ds->Edit();
  DataSetEditingChanged();
}

void TqcDBDataProvider::Insert() {
  TDataSet* ds = DataSet();
  if (!ds || !IsActive()) return;
  int r = DataController()->GetFocusedRecordIndex();
  if (r >= 0) MoveToRecord(r);
  ds->Insert();
}

void TqcDBDataProvider::Append() {
  if (TDataSet* ds = DataSet(); ds && IsActive()) ds->Append();
}

void TqcDBDataProvider::Post() {
  TDataSet* ds = DataSet();
  if (!ds || !IsActive()) return;
  PostEditorsValues();
  // The record read back and the end of its editing reach the view as one
  // change: the row is laid out once per post, not once per notice.
  TUpdateGuard<TqcCustomDataController> update(*DataController());
  ds->Post();
}

void TqcDBDataProvider::Cancel() {
  if (TDataSet* ds = DataSet(); ds && IsActive()) ds->Cancel();
}

void TqcDBDataProvider::DeleteFocused() {
  TDataSet* ds = DataSet();
  int r = DataController()->GetFocusedRecordIndex();
  if (!ds || !CanDelete() || r < 0) return;
  MoveToRecord(r);
  ds->Delete();
}

void TqcDBDataProvider::DeleteRecords(std::vector<int> ARecordIndexes) {
  TDataSet* ds = DataSet();
  if (!ds || !CanDelete()) return;
  std::vector<int> positions;
  for (int r : ARecordIndexes) positions.push_back(RecordPosition(r));
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  ds->DisableControls();
  try {
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
      ds->MoveBy(*it - ds->CurrentPosition());
      ds->Delete();
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

Variant TqcDBDataProvider::GetEditValue(TqcCustomDataField* AField) {
  auto* f = dynamic_cast<TqcDBDataField*>(AField);
  if (!IsEditing() || !f) return TqcCustomDataProvider::GetEditValue(AField);
  return f->ReadValue();
}

void TqcDBDataProvider::SetEditValue(TqcCustomDataField* AField, const Variant& AValue, bool AIsText) {
  auto* f = dynamic_cast<TqcDBDataField*>(AField);
  if (!f) return;
  if (!IsEditing()) Edit();
  if (!IsEditing()) throw EqcInvalidDataControllerOperation("RecordIndex out of range");
  if (f->IsMultiple()) {
    std::vector<TField*> fields;
    for (int i = 0; i < f->SubFieldCount(); ++i)
      if (TField* sf = f->SubFields(i)->Field()) fields.push_back(sf);
    qcSetFieldsValue(fields, AValue);
  } else if (f->HoldsLookupKey() && !AIsText) {
    // A lookup editor gives the key; a text goes through the lookup field.
    if (!f->Field()->CanModify()) DatabaseError(Format(SFieldReadOnly, f->Field()->DisplayLabel().c_str()));
    qcSetFieldsValue(f->LookupKeys(), AValue);
  } else if (TField* field = f->Field()) {
    if (AIsText)
      field->SetAsString(VarToStr(AValue));
    else
      field->SetValue(AValue);
  }
  FModified = true;
}

// ---------------------------------------------------------------- selection

TBookmarkStr TqcDBDataSelection::BookmarkOf(int ARecordIndex) const {
  TBookmarkStr b;
  TqcDBDataProvider* p = FDataController->Provider();
  if (ARecordIndex < 0 || !p || !p->DataSet() || !p->IsActive()) return b;
  p->ReadRecord(ARecordIndex, [&] { b = p->DataSet()->Bookmark(); });
  return b;
}

void TqcDBDataSelection::Add(int APosition, int ARowIndex, int ALevel, int ARecordIndex) {
  TqcDataSelection::Add(APosition, ARowIndex, ALevel, ARecordIndex);
  if (!FRestoring && FDataController->IsGridMode() && ALevel >= 0) {
    TBookmarkStr b = BookmarkOf(ARecordIndex);
    if (!b.empty()) FBookmarks.insert(b);
  }
}

void TqcDBDataSelection::Delete(int APosition) {
  if (!FRestoring && FDataController->IsGridMode() && APosition >= 0 && APosition < Count())
    FBookmarks.erase(BookmarkOf(Items(APosition).RecordIndex));
  TqcDataSelection::Delete(APosition);
}

void TqcDBDataSelection::ClearAll() {
  // A window load empties the rows, not the records the user chose.
  TqcDBDataProvider* p = FDataController->Provider();
  if (!FRestoring && !(p && p->LoadingWindow())) FBookmarks.clear();
  TqcDataSelection::ClearAll();
}

void TqcDBDataSelection::RestoreFromBookmarks() {
  if (FBookmarks.empty() || !FDataController->IsGridMode()) return;
  FRestoring = true;
  try {
    for (int r = 0; r < FDataController->GetRecordCount(); ++r)
      if (FBookmarks.count(BookmarkOf(r))) {
        int row = FDataController->GetRowIndexByRecordIndex(r, false);
        if (row >= 0 && !FDataController->IsRowSelected(row)) FDataController->ChangeRowSelection(row, true);
      }
  } catch (...) {
    FRestoring = false;
    throw;
  }
  FRestoring = false;
}

// ---------------------------------------------------------------- keys

void qcDBData::TqcSelectedKeys::Save() {
  TqcDBDataController* dc = FDataController;
  for (int i = 0; i < dc->GetSelectedCount(); ++i) {
    TqcRowInfo ri = dc->GetRowInfo(dc->GetSelectedRowIndex(i));
    if (ri.GroupIndex < 0 && ri.RecordIndex >= 0) FKeys.insert(dc->KeyText(dc->GetRecordKeyValues(ri.RecordIndex)));
  }
}

void qcDBData::TqcSelectedKeys::Restore() {
  TqcDBDataController* dc = FDataController;
  if (FKeys.empty()) return;
  for (int r = 0; r < dc->GetRecordCount(); ++r)
    if (Contains(dc->KeyText(dc->GetRecordKeyValues(r)))) {
      int row = dc->GetRowIndexByRecordIndex(r, false);
      if (row >= 0) dc->ChangeRowSelection(row, true);
    }
  FKeys.clear();
}

void qcDBData::TqcDetailKeys::Save() {
  TqcDBDataController* dc = FDataController;
  for (int r = 0; r < dc->GetRecordCount(); ++r)
    if (dc->GetDetailExpanding(r)) FKeys.insert(dc->KeyText(dc->GetRecordKeyValues(r)));
}

void qcDBData::TqcDetailKeys::Restore() {
  TqcDBDataController* dc = FDataController;
  if (FKeys.empty()) return;
  for (int r = 0; r < dc->GetRecordCount(); ++r)
    if (Contains(dc->KeyText(dc->GetRecordKeyValues(r)))) dc->ChangeDetailExpanding(r, true);
  FKeys.clear();
}

// ---------------------------------------------------------------- summary item

TqcDBDataController* TqcDBDataSummaryItem::DBDataController() const {
  return dynamic_cast<TqcDBDataController*>(GetDataController());
}

void TqcDBDataSummaryItem::SetFieldName(const String& Value) {
  FFieldName = Value;
  TqcDBDataController* dc = DBDataController();
  if (!dc) return;
  for (int i = 0; i < dc->ItemCount(); ++i)
    if (UpperCase(dc->GetItemFieldName(i)) == UpperCase(Value) && !Value.empty()) {
      SetField(dc->TqcCustomDataController::GetItemField(i));
      return;
    }
}

// ---------------------------------------------------------------- controller

TqcDBDataController::TqcDBDataController(TComponent* AOwner)
    : TqcCustomDataController(AOwner),
      FDataModeController(std::make_unique<TqcDBDataModeController>(this)),
      FSaveObject(std::make_unique<qcDBData::TqcSaveObject>(this)) {
  SetOptions(0x1C);
  CreateParts();
}

TqcDBDataController::~TqcDBDataController() {
  // The link goes first: no event reaches a controller being taken apart.
  if (TqcDBDataProvider* p = Provider()) p->DataLink()->SetDataSource(nullptr);
}

std::unique_ptr<TqcCustomDataProvider> TqcDBDataController::CreateProvider() {
  return std::make_unique<TqcDBDataProvider>(this);
}

std::unique_ptr<TqcDataSelection> TqcDBDataController::CreateSelection() {
  return std::make_unique<TqcDBDataSelection>(Info(), this);
}

std::unique_ptr<TqcDataFilterCriteria> TqcDBDataController::CreateFilter() {
  return std::make_unique<TqcDBDataFilterCriteria>(this);
}

std::unique_ptr<TqcCustomDataField> TqcDBDataController::CreateField(TqcCustomDataFieldList* AFieldList, TObject* AItem,
                                                                     bool AIsInternal) {
  return std::make_unique<TqcDBDataField>(AFieldList, AItem, AIsInternal);
}

std::unique_ptr<TqcCustomDataRelation> TqcDBDataController::CreateRelation(TqcCustomDataRelationList* ARelationList,
                                                                           TObject* AItem) {
  return std::make_unique<TqcDBDataRelation>(ARelationList, AItem);
}

const TClassInfo& TqcDBDataController::GetSummaryItemClass() const { return TqcDBDataSummaryItem::StaticClassInfo(); }

TqcDBDataSelection* TqcDBDataController::DBSelection() const {
  return dynamic_cast<TqcDBDataSelection*>(Info()->Selection());
}

TqcDBDataField* TqcDBDataController::DBField(int AItemIndex) const {
  return static_cast<TqcDBDataField*>(TqcCustomDataController::GetItemField(AItemIndex));
}

void TqcDBDataController::SetDataSource(TDataSource* Value) {
  TqcDBDataLink* link = Provider()->DataLink();
  if (Value == link->DataSource()) return;
  bool wasActive = link->Active();
  link->SetDataSource(Value);
  // From one active dataset to another the link stays active: bind again.
  if (wasActive && link->Active()) Provider()->DataSetActiveChanged();
  DoDataSourceChanged();
}

void TqcDBDataController::SetKeyFieldNames(const String& Value) {
  if (Value == FKeyFieldNames) return;
  FKeyFieldNames = Value;
  BindFields();
}

void TqcDBDataController::BindFields() {
  TDataSet* ds = Provider()->IsActive() ? GetDataSet() : nullptr;
  BeginUpdate();
  bool binding = true;
  ++FBindingFields;
  try {
    for (int i = 0; i < ItemCount(); ++i) {
      TqcDBDataField* f = DBField(i);
      f->BindTo(ds);
      f->SetReferenceField(nullptr);
    }
    // An item that shows a field another item already shows reads that item's values.
    for (int i = 0; i < ItemCount(); ++i) {
      TqcDBDataField* f = DBField(i);
      if (f->IsMultiple() || f->FieldName().empty()) continue;
      for (int j = 0; j < i; ++j) {
        TqcDBDataField* g = DBField(j);
        if (!g->IsMultiple() && !g->ReferenceField() && UpperCase(g->FieldName()) == UpperCase(f->FieldName())) {
          f->SetReferenceField(g);
          break;
        }
      }
    }
    for (int i = 0; i < ItemCount(); ++i) {
      TqcDBDataField* f = DBField(i);
      if (f->ReferenceField()) continue;
      TqcValueTypeClass t = f->IsMultiple() || f->LookupKeys().size() > 1 ? qcValueType<TqcVariantValueType>()
                            : f->HoldsLookupKey()                    ? qcGetValueTypeClassByField(f->LookupKeys()[0])
                                                                     : qcGetValueTypeClassByField(f->Field());
      if (f->ValueTypeClass() != t || !f->ValueDef()) SetItemValueTypeClass(i, t);
      // A lookup item keeps the key as its value: its title is kept beside it
      // for what goes by the text (a sort by display text, the filter's list).
      if (f->HoldsLookupKey()) f->SetTextStored(true);
    }
    FKeyFields.clear();
    if (ds)
      for (const String& n : DBSplitFieldNames(FKeyFieldNames))
        if (TField* k = ds->FindField(n)) FKeyFields.push_back(k);
    KeyIndexChanged();
    --FBindingFields;
    binding = false;
    DoFieldsChanged();
  } catch (...) {
    if (binding) --FBindingFields;
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TField* TqcDBDataController::GetItemField(int AItemIndex) const { return DBField(AItemIndex)->Field(); }

String TqcDBDataController::GetItemFieldName(int AItemIndex) const { return DBField(AItemIndex)->FieldName(); }

void TqcDBDataController::ChangeFieldName(int AItemIndex, const String& AFieldName) {
  TqcDBDataField* f = DBField(AItemIndex);
  if (f->FieldName() == AFieldName) return;
  f->SetFieldName(AFieldName);
  if (Provider()->IsActive()) {
    BindFields();
    Provider()->LoadDataSet();
  }
}

String TqcDBDataController::GetFilterItemFieldName(TObject* AItem) {
  TqcCustomDataField* f = Fields()->FieldByItem(AItem);
  auto* db = dynamic_cast<TqcDBDataField*>(f);
  if (!db) return String();
  // A lookup item filters by the key it holds: its key field's name.
  if (db->LookupKeys().size() == 1) return db->LookupKeys()[0]->FieldName();
  return db->FieldName();
}

String TqcDBDataController::GetFilterItemFieldCaption(TObject* AItem) {
  auto* db = dynamic_cast<TqcDBDataField*>(Fields()->FieldByItem(AItem));
  if (!db) return String();
  return db->Field() ? db->Field()->DisplayLabel() : db->FieldName();
}

void TqcDBDataController::UpdateControl(TqcUpdateControlInfo* AInfo) {
  // A focus that the user moved takes the dataset along.
  if (auto* fi = dynamic_cast<TqcFocusedRecordChangedInfo*>(AInfo)) {
    TqcDBDataProvider* p = Provider();
    if (p && !p->Syncing() && p->IsActive() && fi->FocusedRecordIndex >= 0 && fi->FocusedRecordIndex < GetRecordCount())
      p->MoveToRecord(fi->FocusedRecordIndex);
  }
  TqcCustomDataController::UpdateControl(AInfo);
}

String TqcDBDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  TqcDBDataField* f = DBField(AItemIndex);
  TqcDBDataProvider* p = Provider();
  if (ARecordIndex < 0 || f->IsMultiple() || !f->Field() || !p->IsActive())
    return TqcCustomDataController::GetDisplayText(ARecordIndex, AItemIndex);
  CheckRecordRange(ARecordIndex);
  String r;
  qcDBDataDetail::ReadRecordWith(*p, ARecordIndex, [&] { r = f->Field()->DisplayText(); });
  return r;
}

bool TqcDBDataController::IsDisplayFormatDefined(int AItemIndex, bool AIgnoreSimpleCurrency) {
  TField* f = GetItemField(AItemIndex);
  if (auto* fl = dynamic_cast<TFloatField*>(f); fl && fl->Currency() && !AIgnoreSimpleCurrency) return true;
  if (auto* b = dynamic_cast<TBCDField*>(f); b && b->Currency() && !AIgnoreSimpleCurrency) return true;
  if (auto* a = dynamic_cast<TAggregateField*>(f))
    return (a->Currency() && !AIgnoreSimpleCurrency) || !a->DisplayFormat().empty();
  if (auto* n = dynamic_cast<TNumericField*>(f)) return !n->DisplayFormat().empty();
  if (auto* d = dynamic_cast<TDateTimeField*>(f)) return !d->DisplayFormat().empty();
  return false;
}

bool TqcDBDataController::CanEditItem(int AItemIndex) {
  TField* f = GetItemField(AItemIndex);
  return f && f->CanModify() && Provider()->CanModify();
}

bool TqcDBDataController::DoSearchInGridMode(const String& ASubText, bool AForward, bool ANext) {
  TqcDBDataProvider* p = Provider();
  TDataSet* ds = GetDataSet();
  int item = Search()->ItemIndex();
  TField* f = ds && p->IsActive() && item >= 0 ? DBField(item)->Field() : nullptr;
  if (!f) return false;
  int from = 0, step = AForward || !ANext ? 1 : -1;
  if (ANext) {
    int focused = GetFocusedRecordIndex();
    from = (focused >= 0 ? p->RecordPosition(focused) : ds->CurrentPosition()) + step;
  }
  // The records are read where they stand: the dataset moves once, to the match.
  int found = -1;
  try {
    for (int pos = from; pos >= 0 && pos < ds->PositionCount(); pos += step) {
      ds->SetReadPosition(pos);
      if (qcDataMatchText(f->DisplayText(), ASubText, true)) {
        found = pos;
        break;
      }
    }
  } catch (...) {
    ds->SetReadPosition(-1);
    throw;
  }
  ds->SetReadPosition(-1);
  if (found < 0) return false;
  ds->MoveBy(found - ds->CurrentPosition());
  return true;
}

String TqcDBDataController::KeyText(const Variant& AKeyValue) const {
  const Variant& v = AKeyValue.Deref();
  if (!v.IsArray()) return qcDBDataDetail::KeyPart(v);
  String r;
  for (int i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i) {
    if (i > VarArrayLowBound(v, 1)) r += '\x1F';
    r += qcDBDataDetail::KeyPart(VarArrayItem(v, i));
  }
  return r;
}

Variant TqcDBDataController::GetRecordKeyValues(int ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  Variant r = Variant::Null();
  Provider()->ReadRecord(ARecordIndex, [&] { r = qcGetFieldsValue(FKeyFields); });
  return r;
}

int TqcDBDataController::FindRecordIndexByKey(const Variant& AKeyValue) {
  if (FKeyFields.empty()) return -1;
  const Variant& k = AKeyValue.Deref();
  if (FKeyFields.size() == 1 ? k.IsArray()
                             : (!k.IsArray() || VarArrayDimCount(k) != 1 ||
                                VarArrayHighBound(k, 1) - VarArrayLowBound(k, 1) + 1 != int(FKeyFields.size())))
    return -1;
  if (!FKeyIndexValid) {
    // Rebuilt after a change of the records; the first record of a key wins.
    FKeyIndex.clear();
    FKeyIndex.reserve(size_t(GetRecordCount()));
    for (int r = 0; r < GetRecordCount(); ++r) FKeyIndex.emplace(KeyText(GetRecordKeyValues(r)), r);
    FKeyIndexValid = true;
  }
  auto it = FKeyIndex.find(KeyText(k));
  return it == FKeyIndex.end() ? -1 : it->second;
}

bool TqcDBDataController::LocateByKey(const Variant& AKeyValue) {
  int r = FindRecordIndexByKey(AKeyValue);
  if (r >= 0) {
    ChangeFocusedRecordIndex(r);
    return true;
  }
  TDataSet* ds = GetDataSet();
  if (!IsGridMode() || !ds || !Provider()->IsActive() || FKeyFieldNames.empty()) return false;
  // The window does not hold it: the dataset looks, and the window follows it.
  return ds->Locate(FKeyFieldNames, AKeyValue, 0);
}

bool TqcDBDataController::IsSequenced() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->IsSequenced();
}

int TqcDBDataController::GetDataSetRecordCount() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active() ? ds->RecordCount() : 0;
}

int TqcDBDataController::GetDataSetRecNo() const {
  TDataSet* ds = GetDataSet();
  return ds && ds->Active() ? ds->RecNo() : -1;
}

void TqcDBDataController::SetDataSetRecNo(int Value) {
  TDataSet* ds = GetDataSet();
  if (ds && ds->Active()) ds->SetRecNo(Value);
}

int TqcDBDataController::GetGridModeBufferCount() {
  int n = FDataModeController->GridModeBufferCount();
  return n > 0 ? n : GetDefaultGridModeBufferCount();
}

void TqcDBDataController::UpdateGridModeBufferCount() {
  if (!IsGridMode()) return;
  Provider()->UpdateGridModeBufferCount();
  if (Provider()->IsActive()) Provider()->LoadDataSet();
}

int TqcDBDataController::GetGridModeRecordsBefore() const {
  return IsGridMode() && Provider()->IsActive() ? Provider()->FWindowFirst : 0;
}

int TqcDBDataController::GetGridModeRecordsAfter() const {
  TDataSet* ds = GetDataSet();
  if (!IsGridMode() || !Provider()->IsActive() || !ds) return 0;
  return std::max(ds->PositionCount() - Provider()->FWindowFirst - GetRecordCount(), 0);
}

bool TqcDBDataController::GetStoredValue(const String& AName, Variant& AValue) {
  if (AName != "FilterAutoDataSetFilter") return false;
  AValue = Variant(Filter()->AutoDataSetFilter());
  return true;
}

bool TqcDBDataController::SetStoredValue(const String& AName, const Variant& AValue) {
  if (AName != "FilterAutoDataSetFilter") return false;
  Filter()->SetAutoDataSetFilter(AValue.AsBoolean());
  return true;
}

// ---------------------------------------------------------------- class information

const TClassInfo& TqcDBDataModeController::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcDBDataModeController;
    TPublisher<C> p;
    p.Bool("DetailInSQLMode", &C::DetailInSQLMode, &C::SetDetailInSQLMode, 0);
    p.Bool("GridMode", &C::GridMode, &C::SetGridMode, 0);
    p.Int("GridModeBufferCount", &C::GridModeBufferCount, &C::SetGridModeBufferCount, 0);
    p.Bool("SmartRefresh", &C::SmartRefresh, &C::SetSmartRefresh, 0);
    p.Bool("SyncMode", &C::SyncMode, &C::SetSyncMode, 1);
    return p.Build("TqcDBDataModeController", &TPersistent::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcDBDataSummaryItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDBDataSummaryItem> p;
    p.Str("FieldName", &TqcDBDataSummaryItem::FieldName, &TqcDBDataSummaryItem::SetFieldName);
    return p.Build("TqcDBDataSummaryItem", &TqcDataSummaryItem::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcDBDataController::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcDBDataController>().Build("TqcDBDataController", &TqcCustomDataController::StaticClassInfo());
  return info;
}
