#include "qcDataStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/rtl/Streaming.h"
#include "qcDataConsts.h"

namespace {
template <class T>
T Load(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof(T));
  return v;
}
template <class T>
void Store(void* P, T v) {
  std::memcpy(P, &v, sizeof(T));
}
template <class T>
int Sign3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A pooled text column's data area holds a holder (a String*), a packed text
// (its address with this bit set; packed texts are 4-byte aligned), or zero.
constexpr uintptr_t kPackedBit = 1;
bool IsPacked(const uint8_t* Data) { return (Load<uintptr_t>(Data) & kPackedBit) != 0; }
std::string_view PackedText(const uint8_t* Data) {
  const char* rec = reinterpret_cast<const char*>(Load<uintptr_t>(Data) & ~kPackedBit);
  return {rec + sizeof(uint32_t), Load<uint32_t>(rec)};
}
// The text of a pooled column's data area; false for a value without a holder.
bool PooledText(const uint8_t* Data, std::string_view& Text) {
  if (IsPacked(Data)) {
    Text = PackedText(Data);
    return true;
  }
  const String* h = Load<const String*>(Data);
  if (!h) return false;
  Text = *h;
  return true;
}
}  // namespace

// ---------------------------------------------------------------- root

int TqcValueType::CompareValues(const void* P1, const void* P2) const { return Compare(P1, P2); }

void TqcValueType::GetDataValue(const void* P, Variant& Value) const {
  (void)P;
  Value = Variant::Null();
}

String TqcValueType::GetDisplayText(const void* P) const {
  Variant v;
  GetDataValue(P, v);
  return VarToStr(v);
}

// A display-text slot is the text itself, kept in its column: a record's text
// costs no allocation of its own (a short one none at all).
String TqcValueType::GetStoredDisplayText(const void* P) const { return *static_cast<const String*>(P); }

void TqcValueType::SetStoredDisplayText(void* P, const String& Text) const { *static_cast<String*>(P) = Text; }

void TqcValueType::FreeStoredDisplayText(void* P) { String().swap(*static_cast<String*>(P)); }

void TqcValueType::ReadDataValue(void* P, TStream& Stream) const {
  Variant v;
  ReadTaggedVariant(Stream, v);
  SetDataValue(P, v);
}

void TqcValueType::WriteDataValue(const void* P, TStream& Stream) const {
  Variant v;
  GetDataValue(P, v);
  WriteTaggedVariant(Stream, v);
}

void TqcValueType::ReadDisplayText(void* P, TStream& Stream) const {
  SetStoredDisplayText(P, ReadStreamAnsiString(Stream));
}

void TqcValueType::WriteDisplayText(const void* P, TStream& Stream) const {
  WriteStreamAnsiString(Stream, GetStoredDisplayText(P));
}

int TqcValueType::Compare(const void* P1, const void* P2) const {
  Variant a, b;
  GetValueFromData(P1, a);
  GetValueFromData(P2, b);
  return qcVarCompare(a, b);
}

bool TqcValueType::IsValueValid(const Variant& Value) const {
  TVarType t = GetVarType();
  if (Value.Deref().IsNull() || t == varVariant) return true;
  try {
    switch (t) {
      case varString: case varOleStr: (void)Value.AsString(); break;
      case varBoolean: (void)Value.AsBoolean(); break;
      case varSingle: case varDouble: case varDate: (void)Value.AsDouble(); break;
      case varCurrency: (void)Value.AsCurrency(); break;
      case varInt64: (void)Value.AsInt64(); break;
      default: (void)Value.AsInteger(); break;
    }
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------- held types

template <class H>
H* TqcHeldValueType<H>::Holder(const void* P) {
  return Load<H*>(P);
}

template <class H>
void TqcHeldValueType<H>::SetHolder(void* P, H* h) {
  Store(P, h);
}

template <class H>
H& TqcHeldValueType<H>::Hold(void* P) {
  H* h = Holder(P);
  if (!h) {
    h = new H();
    SetHolder(P, h);
  }
  return *h;
}

template <class H>
void TqcHeldValueType<H>::FreeBuffer(void* P) const {
  delete Holder(P);
  SetHolder(P, nullptr);
}

template <class H>
void TqcHeldValueType<H>::GetValueFromData(const void* P, Variant& Value) const {
  // P is the holder itself: wrap it back into a data area.
  unsigned char area[sizeof(void*)];
  Store(area, P);
  this->GetDataValue(area, Value);
}

template class TqcHeldValueType<String>;
template class TqcHeldValueType<Variant>;

// ---------------------------------------------------------------- String

void TqcStringValueType::GetDataValue(const void* P, Variant& Value) const {
  const String* h = Holder(P);
  Value = h ? Variant(*h) : Variant::Null();
}

void TqcStringValueType::SetDataValue(void* P, const Variant& Value) const {
  const Variant& v = Value.Deref();
  if (v.VType() == varString) {
    Hold(P) = v.RawString();  // text is copied once, into the holder
    return;
  }
  String s = Value.AsString();
  Hold(P) = std::move(s);
}

void TqcStringValueType::ReadDataValue(void* P, TStream& Stream) const { Hold(P) = ReadStreamAnsiString(Stream); }

void TqcStringValueType::WriteDataValue(const void* P, TStream& Stream) const {
  const String* h = Holder(P);
  WriteStreamAnsiString(Stream, h ? *h : String());
}

int TqcStringValueType::Compare(const void* P1, const void* P2) const {
  auto a = static_cast<const String*>(P1);
  auto b = static_cast<const String*>(P2);
  if (!a || !b) return Sign3(a != nullptr, b != nullptr);
  int r = a->compare(*b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- WideString

namespace {
using WideHeld = TqcHeldValueType<std::u16string>;
std::u16string* WideHolder(const void* P) { return Load<std::u16string*>(P); }
std::u16string& WideHold(void* P) {
  std::u16string* h = WideHolder(P);
  if (!h) {
    h = new std::u16string();
    Store(P, h);
  }
  return *h;
}
}  // namespace

int TqcWideStringValueType::CompareValues(const void* P1, const void* P2) const {
  return Compare(WideHolder(P1), WideHolder(P2));
}

void TqcWideStringValueType::FreeBuffer(void* P) const {
  delete WideHolder(P);
  Store<std::u16string*>(P, nullptr);
}

void TqcWideStringValueType::GetDataValue(const void* P, Variant& Value) const {
  const std::u16string* h = WideHolder(P);
  Value = h ? Variant::FromOleStr(*h) : Variant::Null();
}

void TqcWideStringValueType::GetValueFromData(const void* P, Variant& Value) const {
  auto h = static_cast<const std::u16string*>(P);
  Value = h ? Variant::FromOleStr(*h) : Variant::Null();
}

void TqcWideStringValueType::SetDataValue(void* P, const Variant& Value) const {
  const Variant& v = Value.Deref();
  std::u16string w = (v.VType() & varTypeMask) == varOleStr ? v.RawOleStr() : Utf8ToUtf16(v.AsString());
  WideHold(P) = std::move(w);
}

void TqcWideStringValueType::ReadDataValue(void* P, TStream& Stream) const {
  WideHold(P) = ReadStreamWideString(Stream);
}

void TqcWideStringValueType::WriteDataValue(const void* P, TStream& Stream) const {
  const std::u16string* h = WideHolder(P);
  WriteStreamWideString(Stream, h ? *h : std::u16string());
}

int TqcWideStringValueType::Compare(const void* P1, const void* P2) const {
  auto a = static_cast<const std::u16string*>(P1);
  auto b = static_cast<const std::u16string*>(P2);
  if (!a || !b) return Sign3(a != nullptr, b != nullptr);
  int r = a->compare(*b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void TqcWideStringValueType::PrepareValueBuffer(const void*& P) const { P = WideHolder(P); }

// ---------------------------------------------------------------- in-place types

template <class T, bool ByDifference>
void TqcInPlaceValueType<T, ByDifference>::ReadDataValue(void* P, TStream& Stream) const {
  Store(P, StreamReadLE<T>(Stream));
}

template <class T, bool ByDifference>
void TqcInPlaceValueType<T, ByDifference>::WriteDataValue(const void* P, TStream& Stream) const {
  StreamWriteLE(Stream, Load<T>(P));
}

template <class T, bool ByDifference>
int TqcInPlaceValueType<T, ByDifference>::Compare(const void* P1, const void* P2) const {
  if constexpr (ByDifference)
    return int(Load<T>(P1)) - int(Load<T>(P2));
  else
    return Sign3(Load<T>(P1), Load<T>(P2));  // a difference could overflow
}

template class TqcInPlaceValueType<int16_t, true>;
template class TqcInPlaceValueType<uint16_t, true>;
template class TqcInPlaceValueType<uint8_t, true>;
template class TqcInPlaceValueType<int32_t>;
template class TqcInPlaceValueType<int64_t>;
template class TqcInPlaceValueType<double>;

void TqcSmallintValueType::GetDataValue(const void* P, Variant& Value) const {
  Value = Variant::FromInt(varSmallint, Load<int16_t>(P));
}
void TqcSmallintValueType::SetDataValue(void* P, const Variant& Value) const {
  Store(P, int16_t(uint16_t(uint32_t(Value.AsInteger()))));
}

void TqcIntegerValueType::GetDataValue(const void* P, Variant& Value) const { Value = Variant(int(Load<int32_t>(P))); }
void TqcIntegerValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, int32_t(Value.AsInteger())); }

intptr_t TqcNativeIntValueType::Read(const void* P) { return Load<intptr_t>(P); }
void TqcNativeIntValueType::Write(void* P, intptr_t V) { Store(P, V); }
void TqcNativeIntValueType::GetDataValue(const void* P, Variant& Value) const {
  Value = Variant(int64_t(Load<intptr_t>(P)));
}
void TqcNativeIntValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, intptr_t(Value.AsInt64())); }
void TqcNativeIntValueType::ReadDataValue(void* P, TStream& Stream) const {
  Store(P, intptr_t(ReadStreamInt64(Stream)));
}
void TqcNativeIntValueType::WriteDataValue(const void* P, TStream& Stream) const {
  WriteStreamInt64(Stream, int64_t(Load<intptr_t>(P)));
}
int TqcNativeIntValueType::Compare(const void* P1, const void* P2) const {
  return Sign3(Load<intptr_t>(P1), Load<intptr_t>(P2));
}

void TqcWordValueType::GetDataValue(const void* P, Variant& Value) const { Value = Variant(int(Load<uint16_t>(P))); }
void TqcWordValueType::SetDataValue(void* P, const Variant& Value) const {
  Store(P, uint16_t(uint32_t(Value.AsInteger())));
}

void TqcBooleanValueType::GetDataValue(const void* P, Variant& Value) const { Value = Variant(Load<uint8_t>(P) != 0); }
void TqcBooleanValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, uint8_t(Value.AsBoolean() ? 1 : 0)); }

double TqcFloatValueType::Read(const void* P) { return Load<double>(P); }
void TqcFloatValueType::GetDataValue(const void* P, Variant& Value) const { Value = Variant(Load<double>(P)); }
void TqcFloatValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, Value.AsDouble()); }

void TqcCurrencyValueType::GetDataValue(const void* P, Variant& Value) const {
  Value = Variant::FromCurrency(Load<int64_t>(P));
}
void TqcCurrencyValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, int64_t(Value.AsCurrency())); }

void TqcDateTimeValueType::GetDataValue(const void* P, Variant& Value) const {
  Value = Variant::FromDate(Load<double>(P));
}
void TqcDateTimeValueType::SetDataValue(void* P, const Variant& Value) const { Store(P, double(Value.AsDateTime())); }

// ---------------------------------------------------------------- Variant, Object

void TqcVariantValueType::GetDataValue(const void* P, Variant& Value) const {
  const Variant* h = Holder(P);
  Value = h ? *h : Variant::Null();
}
void TqcVariantValueType::SetDataValue(void* P, const Variant& Value) const { Hold(P) = Value.Deref(); }
int TqcVariantValueType::Compare(const void* P1, const void* P2) const {
  auto a = static_cast<const Variant*>(P1);
  auto b = static_cast<const Variant*>(P2);
  if (!a || !b) return Sign3(a != nullptr, b != nullptr);
  return qcVarCompare(*a, *b);
}

void TqcObjectValueType::FreeBuffer(void* P) const {
  delete reinterpret_cast<TObject*>(Read(P));
  Write(P, 0);
}

// ---------------------------------------------------------------- value definitions

TqcValueDef::TqcValueDef(TqcValueDefs* AValueDefs, TqcValueTypeClass AValueTypeClass)
    : FValueDefs(AValueDefs), FValueTypeClass(AValueTypeClass ? AValueTypeClass : qcValueType<TqcValueType>()) {}

TqcValueDef::~TqcValueDef() {
  if (FValueDefs) FValueDefs->FStorage->RemoveDef(this);
}

bool TqcValueDef::IsStored() const { return FStored || !FValueDefs->FStorage->StoredValuesOnly(); }

void TqcValueDef::CalcSize() {
  FDataSize = FValueTypeClass->GetDataSize();
  FHasText = EffectiveTextStored();
  FSize = IsStored() ? 1 + FDataSize + (FHasText ? int(sizeof(void*)) : 0) : 0;
}

void TqcValueDef::Assign(const TqcValueDef* Source) {
  if (!Source) return;
  FStored = Source->FStored;
  FTextStored = Source->EffectiveTextStored();
}

void TqcValueDef::SetStored(bool Value) {
  if (FStored == Value) return;
  FStored = Value;
  FValueDefs->Changed(this, false);
}

void TqcValueDef::SetTextStored(bool Value) {
  if (FTextStored == Value) return;
  FTextStored = Value;
  FValueDefs->Changed(this, true);
}

TObject* TqcInternalValueDef::GetLinkObject() const {
  const TqcValueDef* def = OrdinaryDef();
  return def ? def->GetLinkObject() : nullptr;
}

TqcValueDefs::~TqcValueDefs() {
  while (!FItems.empty()) delete FItems.back();
}

void TqcValueDefs::Changed(TqcValueDef* AValueDef, bool AResyncNeeded) {
  FStorage->ValueDefsChanged(AValueDef, AResyncNeeded);
}

void TqcValueDefs::Prepare(int AStartOffset) {
  FStartOffset = AStartOffset;
  int offset = AStartOffset;
  for (TqcValueDef* def : FItems) {
    def->FOffset = offset;
    def->CalcSize();
    offset += def->FSize;
  }
  FRecordSize = offset;
  FStorage->SyncColumns(this);
}

TqcValueDef* TqcValueDefs::Add(TqcValueTypeClass AValueTypeClass, bool AStored, bool ATextStored,
                               TObject* ALinkObject) {
  FStorage->CheckStructure();
  TqcValueDef* def = FInternal ? new TqcInternalValueDef(this, AValueTypeClass) : new TqcValueDef(this, AValueTypeClass);
  def->FLinkObject = ALinkObject;
  def->FStored = FInternal ? true : AStored;
  def->FTextStored = ATextStored;
  def->FOffset = FRecordSize;
  def->CalcSize();
  try {
    FStorage->AddDef(def);
  } catch (...) {
    def->FValueDefs = nullptr;
    delete def;
    throw;
  }
  FItems.push_back(def);
  Prepare(FStartOffset);
  return def;
}

int TqcValueDefs::IndexOf(const TqcValueDef* ADef) const {
  auto it = std::find(FItems.begin(), FItems.end(), ADef);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TqcValueDefs::StoredCount() const {
  int n = 0;
  for (TqcValueDef* def : FItems)
    if (def->IsStored()) ++n;
  return n;
}

// ---------------------------------------------------------------- store

TqcDataStorage::TqcDataStorage() {
  FValueDefs = std::make_unique<TqcValueDefs>(this, false);
  FInternalValueDefs = std::make_unique<TqcValueDefs>(this, true);
}

TqcDataStorage::~TqcDataStorage() {
  FDestroying = true;
  // Values first, while every definition still describes its column.
  for (TqcValueDef* def : FValueDefs->FItems) FreeColumn(def);
  for (TqcValueDef* def : FInternalValueDefs->FItems) FreeColumn(def);
  FRecordFlags.clear();
  FInternalRecordFlags.clear();
  FValueDefs.reset();
  FInternalValueDefs.reset();
}

void TqcDataStorage::PrepareValueDefs(TqcValueDefs* AValueDefs) { AValueDefs->Prepare(1); }

TqcValueDefs* TqcDataStorage::GetValueDefsByRecordIndex(int RecordIndex) const {
  return RecordIndex < 0 ? FInternalValueDefs.get() : FValueDefs.get();
}

void TqcDataStorage::ValueDefsChanged(TqcValueDef* AValueDef, bool AResyncNeeded) {
  if (FDestroying) return;
  // The twin follows every change, also one made while the store is marked.
  if (AResyncNeeded && AValueDef && AValueDef->FTwin) AValueDef->FTwin->Assign(AValueDef);
  ++FLayout;
  if (FStructureChanged) return;
  ClearRecordBuffers();
  FStructureChanged = true;
}

void TqcDataStorage::CheckStructure() {
  if (!FStructureChanged) return;
  ++FLayout;
  PrepareValueDefs(FValueDefs.get());
  ClearInternalRecords();
  PrepareValueDefs(FInternalValueDefs.get());
  FStructureChanged = false;
}

void TqcDataStorage::SetStoredValuesOnly(bool Value) {
  if (FStoredValuesOnly == Value) return;
  CheckStructure();
  ++FLayout;
  ClearRecordBuffers();
  FStoredValuesOnly = Value;
  PrepareValueDefs(FValueDefs.get());
}

void TqcDataStorage::ClearRecordBuffers() { FreeAllRecords(FValueDefs.get()); }

void TqcDataStorage::FreeSlot(TqcValueDef* Def, size_t Pos) {
  TqcValueColumn& c = Def->FColumn;
  if (!c.FActive || Pos >= c.FPresent.size()) return;
  uint8_t* data = c.Data(Pos);
  // A zero data area is "nothing held" to every value type.
  if (std::any_of(data, data + c.FDataSize, [](uint8_t b) { return b != 0; })) FreeData(Def, data);
  c.FPresent[Pos] = 0;
  if (c.FHasText) TqcValueType::FreeStoredDisplayText(&c.FTexts[Pos]);
}

void TqcDataStorage::FreeColumn(TqcValueDef* Def) {
  TqcValueColumn& c = Def->FColumn;
  // A pooled column's holders all go with its chunks.
  if (!c.FPooled)
    for (size_t pos = 0; pos < c.FPresent.size(); ++pos) FreeSlot(Def, pos);
  c.FPresent = {};
  c.FData = {};
  c.FTexts = {};
  decltype(c.FChunks)().swap(c.FChunks);
  c.FChunkSize = c.FChunkUsed = 0;
  c.FFreeHolders = {};
  decltype(c.FTextPages)().swap(c.FTextPages);
  c.FTextPageSize = c.FTextPageUsed = 0;
}

void TqcDataStorage::FreeData(TqcValueDef* Def, uint8_t* Data) {
  TqcValueColumn& c = Def->FColumn;
  if (c.FPooled) {
    if (!IsPacked(Data)) ReleaseHolder(c, TqcStringValueType::Holder(Data));
  } else
    Def->FValueTypeClass->FreeBuffer(Data);
  std::memset(Data, 0, c.FDataSize);
}

void TqcDataStorage::ReserveColumn(TqcValueColumn& C, size_t Count) {
  C.FPresent.reserve(Count);
  C.FData.reserve(Count * C.FDataSize);
  if (C.FHasText) C.FTexts.reserve(Count);
}

String* TqcDataStorage::TakeHolder(TqcValueColumn& C) {
  if (!C.FFreeHolders.empty()) {
    String* h = C.FFreeHolders.back();
    C.FFreeHolders.pop_back();
    return h;
  }
  if (C.FChunkUsed == C.FChunkSize) {
    // Small lists stay small; long ones take few chunks.
    constexpr size_t kFirst = 16, kMost = 1024;
    C.FChunkSize = std::min(C.FChunks.empty() ? kFirst : C.FChunkSize * 2, kMost);
    C.FChunks.push_back(std::make_unique<String[]>(C.FChunkSize));
    C.FChunkUsed = 0;
  }
  return &C.FChunks.back()[C.FChunkUsed++];
}

void TqcDataStorage::PackText(TqcValueColumn& C, uint8_t* Data, std::string_view Text) {
  constexpr size_t kAlign = alignof(uint32_t);
  const size_t need = (sizeof(uint32_t) + Text.size() + kAlign - 1) & ~(kAlign - 1);
  if (C.FTextPages.empty() || C.FTextPageSize - C.FTextPageUsed < need) {
    // Small lists stay small; long ones take few pages. A text longer than a
    // page gets one of its own.
    constexpr size_t kFirst = 1024, kMost = 64 * 1024;
    const size_t size = std::max(C.FTextPages.empty() ? kFirst : std::min(C.FTextPageSize * 2, kMost), need);
    C.FTextPages.push_back(std::unique_ptr<char[]>(new char[size]));  // not zeroed: only written bytes are touched
    C.FTextPageSize = size;
    C.FTextPageUsed = 0;
  }
  char* rec = C.FTextPages.back().get() + C.FTextPageUsed;
  C.FTextPageUsed += need;
  Store(rec, uint32_t(Text.size()));
  if (!Text.empty()) std::memcpy(rec + sizeof(uint32_t), Text.data(), Text.size());
  Store(Data, reinterpret_cast<uintptr_t>(rec) | kPackedBit);
}

void TqcDataStorage::Unpack(TqcValueColumn& C, uint8_t* Data) {
  String* h = TakeHolder(C);
  try {
    h->assign(PackedText(Data));
  } catch (...) {
    ReleaseHolder(C, h);
    throw;
  }
  TqcStringValueType::SetHolder(Data, h);
}

void TqcDataStorage::ReleaseHolder(TqcValueColumn& C, String* H) {
  if (!H) return;
  String().swap(*H);  // the text's own storage goes now
  C.FFreeHolders.push_back(H);
}

void TqcDataStorage::FreeRecord(TqcValueDefs* Defs, size_t Pos) {
  for (TqcValueDef* def : Defs->FItems) FreeSlot(def, Pos);
  FlagsOf(Defs)[Pos] = 0;
}

void TqcDataStorage::FreeAllRecords(TqcValueDefs* Defs) {
  for (TqcValueDef* def : Defs->FItems) FreeColumn(def);
  std::vector<uint8_t>& flags = FlagsOf(Defs);
  std::fill(flags.begin(), flags.end(), uint8_t(0));
}

TqcValueColumn& TqcDataStorage::Reach(TqcValueDef* Def, size_t Pos) {
  TqcValueColumn& c = Def->FColumn;
  if (Pos < c.FPresent.size()) return c;
  // Doubling, but never past the record count when records behind Pos exist
  // (a loaded list filled in order), so such a column ends up exactly as long
  // as the list; the slots in between read as null.
  size_t count = Def->FValueDefs->FStorage->FlagsOf(Def->FValueDefs).size();
  size_t n = std::max(Pos + 1, c.FPresent.size() * 2);
  if (count > Pos + 1) n = std::min(n, count);
  // Room reserved for a load is filled without moving the column.
  if (Pos < c.FPresent.capacity()) n = std::min(n, c.FPresent.capacity());
  ReserveColumn(c, n);
  c.FPresent.resize(n);
  c.FData.resize(n * c.FDataSize);
  if (c.FHasText) c.FTexts.resize(n);
  return c;
}

void TqcDataStorage::SyncColumns(TqcValueDefs* Defs) {
  for (TqcValueDef* def : Defs->FItems) {
    TqcValueColumn& c = def->FColumn;
    bool active = def->FSize > 0;
    size_t dataSize = active ? size_t(def->FDataSize) : 0;
    bool hasText = active && def->FHasText;
    if (c.FActive == active && c.FDataSize == dataSize && c.FHasText == hasText) continue;
    FreeColumn(def);
    c.FActive = active;
    c.FDataSize = dataSize;
    c.FHasText = hasText;
    // Only the exact 8-bit text type: its holder is a String made by new
    // otherwise, and descendants may hold something else.
    c.FPooled = active && def->FValueTypeClass == qcValueType<TqcStringValueType>();
  }
}

void TqcDataStorage::AddDef(TqcValueDef* Def) {
  ++FLayout;
  TqcValueDefs* defs = Def->FValueDefs;
  if (!defs->IsInternal()) {
    TqcValueDef* twin = FInternalValueDefs->Add(Def->FValueTypeClass, true, Def->FTextStored, Def);
    Def->FTwin = twin;
  }
  // The new definition's column starts empty: every record reads it as null.
}

void TqcDataStorage::RemoveDef(TqcValueDef* Def) {
  ++FLayout;
  TqcValueDefs* defs = Def->FValueDefs;
  if (!FDestroying) {
    // Columns match the current layout from here on.
    CheckStructure();
    if (Def->FTwin) {
      TqcValueDef* twin = Def->FTwin;
      Def->FTwin = nullptr;
      delete twin;
    }
    if (Def->FSize > 0) {
      bool storedLeft = std::any_of(defs->FItems.begin(), defs->FItems.end(),
                                    [Def](const TqcValueDef* d) { return d != Def && d->FSize > 0; });
      FreeColumn(Def);
      if (!storedLeft) {
        // The last stored slot goes, and with it every record's buffer;
        // internal records in use keep theirs with the in-use flag.
        for (uint8_t& f : FlagsOf(defs)) f = defs->IsInternal() && (f & 1) ? uint8_t(kAllocated | 1) : uint8_t(0);
      }
    }
  } else {
    FreeColumn(Def);
  }
  auto& items = defs->FItems;
  items.erase(std::remove(items.begin(), items.end(), Def), items.end());
  if (!FDestroying) {
    defs->Prepare(defs->StartOffset());
  }
}

const std::vector<uint8_t>& TqcDataStorage::FlagsOf(int RecordIndex, size_t& Pos) const {
  const std::vector<uint8_t>& flags = RecordIndex >= 0 ? FRecordFlags : FInternalRecordFlags;
  Pos = RecordIndex >= 0 ? size_t(RecordIndex) : size_t(~RecordIndex);
  if (Pos >= flags.size()) throw EqcInvalidDataControllerOperation(LoadResString(sqcRecordIndexError));
  return flags;
}

std::vector<uint8_t>& TqcDataStorage::FlagsOf(int RecordIndex, size_t& Pos) {
  return const_cast<std::vector<uint8_t>&>(std::as_const(*this).FlagsOf(RecordIndex, Pos));
}

TqcValueDef* TqcDataStorage::DefFor(int RecordIndex, TqcValueDef* AValueDef) const {
  if (!AValueDef) return nullptr;
  TqcValueDef* def = AValueDef;
  if (RecordIndex < 0) {
    if (!def->FValueDefs->IsInternal()) def = def->FTwin;
  } else if (def->FValueDefs->IsInternal()) {
    def = static_cast<TqcInternalValueDef*>(def)->OrdinaryDef();
  }
  if (!def || def->FSize == 0 || !def->FColumn.FActive) return nullptr;
  return def;
}

void TqcDataStorage::SetRecordCount(int Value) {
  CheckStructure();
  size_t n = size_t(std::max(Value, 0));
  if (n < FRecordFlags.size()) {
    for (TqcValueDef* def : FValueDefs->FItems) {
      TqcValueColumn& c = def->FColumn;
      for (size_t pos = n; pos < c.FPresent.size(); ++pos) FreeSlot(def, pos);
      if (c.FPresent.size() > n) {
        c.FPresent.resize(n);
        c.FData.resize(n * c.FDataSize);
        if (c.FHasText) c.FTexts.resize(n);
      }
    }
  }
  FRecordFlags.resize(n, 0);
}

void TqcDataStorage::ReserveRecords(int Count) {
  CheckStructure();
  if (Count <= 0) return;
  const size_t n = size_t(Count);
  FRecordFlags.reserve(n);
  for (TqcValueDef* def : FValueDefs->FItems) {
    if (def->FColumn.FActive) ReserveColumn(def->FColumn, n);
  }
}

void TqcDataStorage::InsertRecord(int Index) {
  if (Index < 0 || Index > int(FRecordFlags.size())) throw EqcInvalidDataControllerOperation(LoadResString(sqcRecordIndexError));
  size_t pos = size_t(Index);
  for (TqcValueDef* def : FValueDefs->FItems) {
    TqcValueColumn& c = def->FColumn;
    if (pos >= c.FPresent.size()) continue;
    c.FPresent.insert(c.FPresent.begin() + std::ptrdiff_t(pos), uint8_t(0));
    c.FData.insert(c.FData.begin() + std::ptrdiff_t(pos * c.FDataSize), c.FDataSize, uint8_t(0));
    if (c.FHasText) c.FTexts.insert(c.FTexts.begin() + std::ptrdiff_t(pos), String());
  }
  FRecordFlags.insert(FRecordFlags.begin() + Index, uint8_t(0));
}

void TqcDataStorage::DeleteRecord(int RecordIndex) {
  CheckStructure();
  size_t pos;
  (void)FlagsOf(RecordIndex, pos);
  TqcValueDefs* defs = GetValueDefsByRecordIndex(RecordIndex);
  FreeRecord(defs, pos);
  if (RecordIndex < 0) return;
  for (TqcValueDef* def : defs->FItems) {
    TqcValueColumn& c = def->FColumn;
    if (pos >= c.FPresent.size()) continue;
    c.FPresent.erase(c.FPresent.begin() + std::ptrdiff_t(pos));
    auto data = c.FData.begin() + std::ptrdiff_t(pos * c.FDataSize);
    c.FData.erase(data, data + std::ptrdiff_t(c.FDataSize));
    if (c.FHasText) c.FTexts.erase(c.FTexts.begin() + std::ptrdiff_t(pos));
  }
  FRecordFlags.erase(FRecordFlags.begin() + RecordIndex);
}

int TqcDataStorage::AddInternalRecord() {
  CheckStructure();
  size_t pos = 0;
  while (pos < FInternalRecordFlags.size() && (FInternalRecordFlags[pos] & 1)) ++pos;
  if (pos == FInternalRecordFlags.size()) FInternalRecordFlags.push_back(0);
  FreeRecord(FInternalValueDefs.get(), pos);
  FInternalRecordFlags[pos] = kAllocated | 1;
  return ~int(pos);
}

void TqcDataStorage::ClearInternalRecords() {
  FreeAllRecords(FInternalValueDefs.get());
  FInternalRecordFlags.clear();
}

void TqcDataStorage::Clear(bool KeepInternal) {
  CheckStructure();
  FreeAllRecords(FValueDefs.get());
  FRecordFlags.clear();
  if (!KeepInternal) {
    ClearInternalRecords();
    if (OnClearInternalRecords) OnClearInternalRecords(this);
  }
}

Variant TqcDataStorage::GetValue(int RecordIndex, TqcValueDef* AValueDef) {
  CheckStructure();
  size_t pos;
  (void)FlagsOf(RecordIndex, pos);
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  Variant v = Variant::Null();
  // A record without a buffer has only null slots.
  if (def && def->FColumn.Present(pos)) {
    const uint8_t* data = def->FColumn.Data(pos);
    if (def->FColumn.FPooled && IsPacked(data))
      v = Variant(String(PackedText(data)));
    else
      def->FValueTypeClass->GetDataValue(data, v);
  }
  return v;
}

void TqcDataStorage::SetValue(int RecordIndex, TqcValueDef* AValueDef, const Variant& Value) {
  CheckStructure();
  size_t pos;
  std::vector<uint8_t>& flags = FlagsOf(RecordIndex, pos);
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (def) StoreValue(def, pos, flags[pos], Value);
}

void TqcDataStorage::StoreValue(TqcValueDef* Def, size_t Pos, uint8_t& Flags, const Variant& Value) {
  if (Value.Deref().IsNull()) {
    Flags |= kAllocated;
    TqcValueColumn& c = Def->FColumn;
    if (Pos < c.FPresent.size()) {
      FreeData(Def, c.Data(Pos));
      c.FPresent[Pos] = 0;
    }
    return;
  }
  // The column grows by doubling: most values land inside it already.
  TqcValueColumn& c = Pos < Def->FColumn.FPresent.size() ? Def->FColumn : Reach(Def, Pos);
  Flags |= kAllocated;
  uint8_t* data = c.Data(Pos);
  if (c.FPooled && (IsPacked(data) || !TqcStringValueType::Holder(data))) {
    // The value type fills the holder it finds; one that does not convert
    // leaves the slot as it was (a packed text too).
    const uintptr_t was = Load<uintptr_t>(data);
    String* h = TakeHolder(c);
    TqcStringValueType::SetHolder(data, h);
    try {
      Def->FValueTypeClass->SetDataValue(data, Value);
    } catch (...) {
      Store(data, was);
      ReleaseHolder(c, h);
      throw;
    }
  } else {
    Def->FValueTypeClass->SetDataValue(data, Value);
  }
  c.FPresent[Pos] = 1;
}

void TqcDataStorage::StoreText(TqcValueDef* Def, size_t Pos, uint8_t& Flags, const String& Text) {
  TqcValueColumn& c = Pos < Def->FColumn.FPresent.size() ? Def->FColumn : Reach(Def, Pos);
  Flags |= kAllocated;
  Def->FValueTypeClass->SetStoredDisplayText(&c.FTexts[Pos], Text);
}

void TqcDataStorage::SetNativeIntValues(int From, int Count, TqcValueDef* AValueDef,
                                        const std::function<intptr_t(int)>& Value) {
  if (Count <= 0) return;
  CheckStructure();
  size_t first, last;
  (void)FlagsOf(From, first);
  std::vector<uint8_t>& flags = FlagsOf(From + Count - 1, last);
  TqcValueDef* def = DefFor(From, AValueDef);
  // An owned object would be freed by SetValue's path; a negative range spans
  // internal records that have definitions of their own.
  bool direct = def && From >= 0 && def->FColumn.FDataSize == sizeof(intptr_t) &&
                qcValueTypeInherits<TqcNativeIntValueType>(def->FValueTypeClass) &&
                !qcValueTypeInherits<TqcObjectValueType>(def->FValueTypeClass);
  if (!direct) {
    for (int r = From; r < From + Count; ++r) SetValue(r, AValueDef, Variant(int64_t(Value(r))));
    return;
  }
  TqcValueColumn& c = Reach(def, last);
  for (size_t pos = first; pos <= last; ++pos) {
    TqcNativeIntValueType::Write(c.Data(pos), Value(int(pos)));
    c.FPresent[pos] = 1;
    flags[pos] |= kAllocated;
  }
}

String TqcDataStorage::GetDisplayText(int RecordIndex, TqcValueDef* AValueDef) {
  CheckStructure();
  size_t pos;
  (void)FlagsOf(RecordIndex, pos);
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (!def) return String();
  const TqcValueColumn& c = def->FColumn;
  if (pos >= c.FPresent.size()) return String();
  if (c.FHasText) return def->FValueTypeClass->GetStoredDisplayText(&c.FTexts[pos]);
  if (!c.FPresent[pos]) return String();
  if (c.FPooled && IsPacked(c.Data(pos))) return String(PackedText(c.Data(pos)));
  return def->FValueTypeClass->GetDisplayText(c.Data(pos));
}

void TqcDataStorage::SetDisplayText(int RecordIndex, TqcValueDef* AValueDef, const String& Text) {
  CheckStructure();
  size_t pos;
  std::vector<uint8_t>& flags = FlagsOf(RecordIndex, pos);
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (def && def->FColumn.FHasText) StoreText(def, pos, flags[pos], Text);
}

bool TqcDataStorage::GetDataPointer(int RecordIndex, TqcValueDef* AValueDef, const void*& P) {
  CheckStructure();
  size_t pos;
  (void)FlagsOf(RecordIndex, pos);
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (!def || !def->FColumn.Present(pos)) return true;
  uint8_t* data = def->FColumn.Data(pos);
  if (def->FColumn.FPooled && IsPacked(data)) Unpack(def->FColumn, data);
  P = data;
  def->FValueTypeClass->PrepareValueBuffer(P);
  return false;
}

int TqcDataStorage::GetDataState(int RecordIndex, TqcValueDef* AValueDef, const void*& P) {
  CheckStructure();
  size_t pos;
  if (!(FlagsOf(RecordIndex, pos)[pos] & kAllocated)) return 0;
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (!def || !def->FColumn.Present(pos)) return 1;
  uint8_t* data = def->FColumn.Data(pos);
  if (def->FColumn.FPooled && IsPacked(data)) Unpack(def->FColumn, data);
  P = data;
  def->FValueTypeClass->PrepareValueBuffer(P);
  return 2;
}

int TqcDataStorage::GetTextState(int RecordIndex, TqcValueDef* AValueDef, std::string_view& Text) {
  CheckStructure();
  size_t pos;
  if (!(FlagsOf(RecordIndex, pos)[pos] & kAllocated)) return 0;
  TqcValueDef* def = DefFor(RecordIndex, AValueDef);
  if (!def || !def->FColumn.Present(pos)) return 1;
  const uint8_t* data = def->FColumn.Data(pos);
  Text = {};
  if (def->FColumn.FPooled) {
    (void)PooledText(data, Text);
  } else if (const String* h = TqcStringValueType::Holder(data)) {
    Text = *h;
  }
  return 2;
}

int TqcDataStorage::CompareRecords(int RecordIndex1, int RecordIndex2, TqcValueDef* AValueDef) {
  CheckStructure();
  size_t p1, p2;
  bool b1 = (FlagsOf(RecordIndex1, p1)[p1] & kAllocated) != 0;
  bool b2 = (FlagsOf(RecordIndex2, p2)[p2] & kAllocated) != 0;
  if (!b1 || !b2) return int(b1) - int(b2);
  TqcValueDef* d1 = DefFor(RecordIndex1, AValueDef);
  TqcValueDef* d2 = DefFor(RecordIndex2, AValueDef);
  bool n1 = !d1 || !d1->FColumn.Present(p1), n2 = !d2 || !d2->FColumn.Present(p2);
  if (n1 || n2) return int(!n1) - int(!n2);
  const uint8_t *a = d1->FColumn.Data(p1), *b = d2->FColumn.Data(p2);
  if (d1->FColumn.FPooled && d2->FColumn.FPooled) {
    // As the text type compares its holders, packed texts read in place.
    std::string_view ta, tb;
    const bool ha = PooledText(a, ta), hb = PooledText(b, tb);
    if (!ha || !hb) return Sign3(ha, hb);
    const int r = ta.compare(tb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return d1->FValueTypeClass->CompareValues(a, b);
}

void TqcDataStorage::ReadRecord(int RecordIndex, TqcValueDefReader& Reader, bool SkipInternal) {
  CheckStructure();
  TqcValueDefs* defs = GetValueDefsByRecordIndex(RecordIndex);
  for (int i = 0; i < defs->Count(); ++i) {
    TqcValueDef* def = defs->Items(i);
    if (SkipInternal && Reader.IsInternal(def)) continue;
    SetValue(RecordIndex, def, Reader.GetValue(def));
    if (def->EffectiveTextStored()) SetDisplayText(RecordIndex, def, Reader.GetDisplayText(def));
  }
}

TqcDataStorage::TRecordLoader::TRecordLoader(TqcDataStorage& AStorage, TqcValueDefReader& AReader,
                                             bool ASkipInternal, std::function<bool(TqcValueDef*)> AExclude)
    : FStorage(AStorage), FReader(AReader), FSkipInternal(ASkipInternal), FExclude(std::move(AExclude)) {
  FStorage.CheckStructure();
  Plan();
}

void TqcDataStorage::TRecordLoader::Plan() {
  FPlannedLayout = FStorage.FLayout;
  FItems.clear();
  TqcValueDefs* defs = FStorage.FValueDefs.get();
  for (int i = 0; i < defs->Count(); ++i) {
    TqcValueDef* def = defs->Items(i);
    if ((FSkipInternal && FReader.IsInternal(def)) || (FExclude && FExclude(def))) continue;
    FItems.push_back({def, FStorage.DefFor(0, def), def->EffectiveTextStored()});
  }
}

void TqcDataStorage::TRecordLoader::Read(int RecordIndex) {
  if (RecordIndex < 0) {
    FStorage.ReadRecord(RecordIndex, FReader, FSkipInternal);
    return;
  }
  FStorage.CheckStructure();
  if (FPlannedLayout != FStorage.FLayout) Plan();
  size_t pos;
  std::vector<uint8_t>& flags = FStorage.FlagsOf(RecordIndex, pos);
  for (const TItem& item : FItems) {
    {
      const Variant value = FReader.GetValue(item.Def);
      if (item.Slot) StoreValue(item.Slot, pos, flags[pos], value);
    }
    if (item.Text) {
      const String text = FReader.GetDisplayText(item.Def);
      if (item.Slot && item.Slot->FColumn.FHasText) StoreText(item.Slot, pos, flags[pos], text);
    }
  }
}

void TqcDataStorage::LoadString(int RecordIndex, TqcValueDef* ASlot, std::string_view Text) {
  uint8_t* data = LoadData(RecordIndex, ASlot);
  TqcValueColumn& c = ASlot->FColumn;
  const bool packable = Text.size() <= UINT32_MAX;
  if (c.FPooled && packable && (IsPacked(data) || !TqcStringValueType::Holder(data))) {
    PackText(c, data, Text);
    return;
  }
  if (c.FPooled && IsPacked(data)) Unpack(c, data);
  if (String* h = TqcStringValueType::Holder(data))
    *h = Text;
  else if (c.FPooled)
    TqcStringValueType::SetHolder(data, &(*TakeHolder(c) = Text));
  else
    TqcStringValueType::SetHolder(data, new String(Text));
}

void TqcDataStorage::IterateValueDefs(int RecordIndex, const std::function<void(TqcValueDef*)>& Proc) {
  TqcValueDefs* defs = GetValueDefsByRecordIndex(RecordIndex);
  for (int i = 0; i < defs->Count(); ++i) Proc(defs->Items(i));
}

void TqcDataStorage::CopyRecord(int FromRecordIndex, int ToRecordIndex) {
  CheckStructure();
  for (int i = 0; i < FValueDefs->Count(); ++i) {
    TqcValueDef* def = FValueDefs->Items(i);
    TqcValueDef* from = DefFor(FromRecordIndex, def);
    TqcValueDef* to = DefFor(ToRecordIndex, def);
    // An owned object stays with its record: two records never share one.
    if (!from || !to || qcValueTypeInherits<TqcObjectValueType>(def->ValueTypeClass())) continue;
    SetValue(ToRecordIndex, def, GetValue(FromRecordIndex, def));
    if (from->FHasText && to->FHasText) SetDisplayText(ToRecordIndex, def, GetDisplayText(FromRecordIndex, def));
  }
}

size_t TqcDataStorage::RecordBufferBytes() const {
  size_t n = FRecordFlags.capacity();
  for (const TqcValueDef* def : FValueDefs->FItems) {
    const TqcValueColumn& c = def->FColumn;
    n += c.FPresent.capacity() + c.FData.capacity() + c.FTexts.capacity() * sizeof(String);
  }
  return n;
}

// ---------------------------------------------------------------- lookup list

bool TqcLookupList::Find(const Variant& AKeyValue, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = qcVarCompare(FItems[size_t(mid)]->KeyValue, AKeyValue);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

void TqcLookupList::Insert(int Index, const Variant& AKeyValue, const String& ADisplayText) {
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, std::make_unique<TqcLookupListItem>(TqcLookupListItem{AKeyValue, ADisplayText}));
}
