#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "StreamBytes.h"
#include "controls/qcDataStorage.h"

namespace {
// A data area big enough for any value type, zeroed, released at the end.
struct Area {
  explicit Area(TqcValueTypeClass t) : Type(t) { std::memset(Bytes, 0, sizeof Bytes); }
  ~Area() { Type->FreeBuffer(Bytes); }
  TqcValueTypeClass Type;
  alignas(8) unsigned char Bytes[16];
  void Set(const Variant& v) { Type->SetDataValue(Bytes, v); }
  Variant Get() const {
    Variant v;
    Type->GetDataValue(Bytes, v);
    return v;
  }
};

int CompareAreas(const Area& a, const Area& b) { return a.Type->CompareValues(a.Bytes, b.Bytes); }

String Written(const Area& a) {
  TMemoryStream s;
  a.Type->WriteDataValue(a.Bytes, s);
  String hex = HexOf(s);
  hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
  return hex;
}
}  // namespace

TEST(qcValueTypes, Table) {
  struct Case {
    TqcValueTypeClass type;
    TVarType varType;
    int dataSize;
    bool isString;
  } cases[] = {
      {qcValueType<TqcValueType>(), varVariant, 0, false},
      {qcValueType<TqcStringValueType>(), varString, int(sizeof(void*)), true},
      {qcValueType<TqcWideStringValueType>(), varOleStr, int(sizeof(void*)), true},
      {qcValueType<TqcSmallintValueType>(), varSmallint, 2, false},
      {qcValueType<TqcIntegerValueType>(), varInteger, 4, false},
      {qcValueType<TqcWordValueType>(), varWord, 2, false},
      {qcValueType<TqcBooleanValueType>(), varBoolean, 1, false},
      {qcValueType<TqcFloatValueType>(), varDouble, 8, false},
      {qcValueType<TqcCurrencyValueType>(), varCurrency, 8, false},
      {qcValueType<TqcDateTimeValueType>(), varDate, 8, false},
      {qcValueType<TqcVariantValueType>(), varVariant, int(sizeof(void*)), false},
      {qcValueType<TqcObjectValueType>(), varInteger, int(sizeof(void*)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->ClassName());
    EXPECT_EQ(c.type->GetVarType(), c.varType);
    EXPECT_EQ(c.type->GetDataSize(), c.dataSize);
    EXPECT_EQ(c.type->IsString(), c.isString);
  }
  EXPECT_TRUE(qcValueTypeInherits<TqcIntegerValueType>(qcValueType<TqcObjectValueType>()));
  EXPECT_TRUE(qcValueTypeInherits<TqcStringValueType>(qcValueType<TqcWideStringValueType>()));
  EXPECT_FALSE(qcValueTypeInherits<TqcStringValueType>(qcValueType<TqcVariantValueType>()));
}

TEST(qcValueTypes, ComparisonRules) {
  Area lo(qcValueType<TqcIntegerValueType>()), hi(qcValueType<TqcIntegerValueType>());
  lo.Set(Variant(int(-2147483647 - 1)));
  hi.Set(Variant(1));
  EXPECT_LT(CompareAreas(lo, hi), 0) << "no overflow of a difference";
  lo.Set(Variant(2147483647));
  hi.Set(Variant(-1));
  EXPECT_GT(CompareAreas(lo, hi), 0);

  Area s1(qcValueType<TqcStringValueType>()), s2(qcValueType<TqcStringValueType>());
  EXPECT_EQ(CompareAreas(s1, s2), 0) << "two missing holders are equal";
  s2.Set(Variant(String()));
  EXPECT_LT(CompareAreas(s1, s2), 0) << "no holder sorts before the empty text";
  s1.Set(Variant("a"));
  s2.Set(Variant("B"));
  EXPECT_GT(CompareAreas(s1, s2), 0) << "byte order: B before a";

  Area w1(qcValueType<TqcWideStringValueType>()), w2(qcValueType<TqcWideStringValueType>());
  EXPECT_EQ(CompareAreas(w1, w2), 0);
  w1.Set(Variant("a"));
  w2.Set(Variant("B"));
  EXPECT_GT(CompareAreas(w1, w2), 0);
  EXPECT_EQ(VarType(w1.Get()), varOleStr);
  EXPECT_EQ(w1.Get().AsString(), "a");

  Area v1(qcValueType<TqcVariantValueType>()), v2(qcValueType<TqcVariantValueType>());
  v2.Set(Variant::Null());
  EXPECT_LT(CompareAreas(v1, v2), 0) << "no holder before a held Null";
  v1.Set(Variant(3));
  v2.Set(Variant(2.5));
  EXPECT_GT(CompareAreas(v1, v2), 0);

  Area f1(qcValueType<TqcFloatValueType>()), f2(qcValueType<TqcFloatValueType>());
  f1.Set(Variant(-0.5));
  f2.Set(Variant(0.25));
  EXPECT_EQ(CompareAreas(f1, f2), -1);
  EXPECT_EQ(CompareAreas(f2, f1), 1);
}

TEST(qcValueTypes, ConversionsAndValidity) {
  Area w(qcValueType<TqcWordValueType>());
  w.Set(Variant(70000));
  EXPECT_EQ(w.Get().AsInteger(), 4464) << "low 16 bits";
  Area sm(qcValueType<TqcSmallintValueType>());
  sm.Set(Variant(40000));
  EXPECT_EQ(sm.Get().AsInteger(), 40000 - 65536);
  Area b(qcValueType<TqcBooleanValueType>());
  b.Set(Variant(1));
  EXPECT_EQ(VarType(b.Get()), varBoolean);
  EXPECT_TRUE(b.Get().AsBoolean());
  Area c(qcValueType<TqcCurrencyValueType>());
  c.Set(Variant(1.5));
  EXPECT_EQ(VarType(c.Get()), varCurrency);
  EXPECT_EQ(c.Get().AsCurrency(), 15000);
  Area d(qcValueType<TqcDateTimeValueType>());
  d.Set(Variant(45000.25));
  EXPECT_EQ(VarType(d.Get()), varDate);
  Area root(qcValueType<TqcValueType>());
  root.Set(Variant(5));
  EXPECT_TRUE(root.Get().IsNull()) << "the root stores nothing";

  Area i(qcValueType<TqcIntegerValueType>());
  EXPECT_THROW(i.Set(Variant("abc")), EVariantError) << "a failed conversion reaches the caller";
  EXPECT_FALSE(qcValueType<TqcIntegerValueType>()->IsValueValid(Variant("abc")));
  EXPECT_TRUE(qcValueType<TqcIntegerValueType>()->IsValueValid(Variant::Null()));
  EXPECT_TRUE(qcValueType<TqcIntegerValueType>()->IsValueValid(Variant("12")));
  EXPECT_TRUE(qcValueType<TqcVariantValueType>()->IsValueValid(Variant("abc")));
  EXPECT_FALSE(qcValueType<TqcFloatValueType>()->IsValueValid(Variant("x1")));

  Area s(qcValueType<TqcStringValueType>());
  EXPECT_EQ(s.Type->GetDisplayText(s.Bytes), "") << "Null shows empty";
  s.Set(Variant(12));
  EXPECT_EQ(s.Type->GetDisplayText(s.Bytes), "12");
}

TEST(qcValueTypes, StreamForms) {
  struct Case {
    TqcValueTypeClass type;
    Variant value;
    const char* hex;
  } cases[] = {
      {qcValueType<TqcIntegerValueType>(), Variant(-2), "FEFFFFFF"},
      {qcValueType<TqcSmallintValueType>(), Variant(258), "0201"},
      {qcValueType<TqcWordValueType>(), Variant(65535), "FFFF"},
      {qcValueType<TqcBooleanValueType>(), Variant(true), "01"},
      {qcValueType<TqcFloatValueType>(), Variant(1.0), "000000000000F03F"},
      {qcValueType<TqcCurrencyValueType>(), Variant::FromCurrency(10000), "1027000000000000"},
      {qcValueType<TqcDateTimeValueType>(), Variant::FromDate(2.0), "0000000000000040"},
      {qcValueType<TqcStringValueType>(), Variant("ab"), "020000006162"},
      {qcValueType<TqcWideStringValueType>(), Variant("ab"), "0200000061006200"},
      {qcValueType<TqcVariantValueType>(), Variant::Null(), "00"},
      {qcValueType<TqcNativeIntValueType>(), Variant(int64_t(-1)), "FFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->ClassName());
    Area a(c.type);
    a.Set(c.value);
    EXPECT_EQ(Written(a), c.hex);
    Area back(c.type);
    auto s = StreamOf(c.hex);
    back.Type->ReadDataValue(back.Bytes, *s);
    EXPECT_EQ(s->Position(), s->Size());
    EXPECT_EQ(Written(back), c.hex);
  }
  // A missing string holder writes the empty text; an object writes nothing.
  EXPECT_EQ(Written(Area(qcValueType<TqcStringValueType>())), "00000000");
  EXPECT_EQ(Written(Area(qcValueType<TqcObjectValueType>())), "");
  // The exact bytes of a double survive, a NaN's payload included.
  Area f(qcValueType<TqcFloatValueType>());
  const unsigned char nan[8] = {1, 2, 3, 4, 5, 6, 0xF8, 0x7F};
  std::memcpy(f.Bytes, nan, 8);
  Area g(qcValueType<TqcFloatValueType>());
  auto s = StreamOf(Written(f));
  g.Type->ReadDataValue(g.Bytes, *s);
  EXPECT_EQ(std::memcmp(g.Bytes, nan, 8), 0);
  // A short stream is a read error.
  auto shortStream = StreamOf("0100");
  Area i(qcValueType<TqcIntegerValueType>());
  EXPECT_THROW(i.Type->ReadDataValue(i.Bytes, *shortStream), EReadError);
  auto badText = StreamOf("FFFFFF7F41");
  Area t(qcValueType<TqcStringValueType>());
  EXPECT_THROW(t.Type->ReadDataValue(t.Bytes, *badText), EReadError);
}

namespace {
struct Counted : TObject {
  explicit Counted(int& n) : N(n) { ++N; }
  ~Counted() override { --N; }
  int& N;
};
}  // namespace

TEST(qcDataStorage, RecordsValuesAndNull) {
  TqcDataStorage st;
  TqcValueDef* i = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, true, nullptr);
  EXPECT_EQ(i->Offset(), 1);
  EXPECT_EQ(i->Size(), 5);
  EXPECT_EQ(s->Offset(), 6);
  EXPECT_EQ(s->Size(), 1 + 2 * int(sizeof(void*)));
  EXPECT_EQ(st.ValueDefs()->RecordSize(), 6 + s->Size());

  st.SetRecordCount(-5);
  EXPECT_EQ(st.RecordCount(), 0);
  st.SetRecordCount(3);
  EXPECT_TRUE(st.GetValue(1, i).IsNull()) << "never written: Null";
  st.SetValue(2, i, Variant(7));
  EXPECT_LT(st.CompareRecords(0, 2, i), 0) << "no buffer sorts first";
  EXPECT_EQ(st.CompareRecords(0, 1, i), 0);
  st.SetValue(1, s, Variant("x"));
  EXPECT_LT(st.CompareRecords(1, 2, i), 0) << "a null slot sorts before a value";
  st.SetValue(1, i, Variant(9));
  EXPECT_GT(st.CompareRecords(1, 2, i), 0);
  st.SetDisplayText(1, s, "shown");
  EXPECT_EQ(st.GetDisplayText(1, s), "shown");
  EXPECT_EQ(st.GetDisplayText(1, i), "9");
  st.SetValue(1, i, Variant::Null());
  EXPECT_TRUE(st.GetValue(1, i).IsNull());
  const void* p = nullptr;
  EXPECT_TRUE(st.GetDataPointer(1, i, p));
  EXPECT_FALSE(st.GetDataPointer(1, s, p));
  EXPECT_EQ(*static_cast<const String*>(p), "x");
  EXPECT_THROW(st.GetValue(3, i), EqcInvalidDataControllerOperation);
  st.InsertRecord(0);
  EXPECT_EQ(st.GetValue(3, i).AsInteger(), 7);
  st.DeleteRecord(0);
  EXPECT_EQ(st.GetValue(2, i).AsInteger(), 7);
}

TEST(qcDataStorage, InternalRecords) {
  TqcDataStorage st;
  TqcValueDef* i = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), false, false, nullptr);
  ASSERT_NE(i->InternalTwin(), nullptr);
  EXPECT_EQ(st.InternalValueDefs()->Count(), 1);
  int r1 = st.AddInternalRecord();
  int r2 = st.AddInternalRecord();
  EXPECT_EQ(r1, -1);
  EXPECT_EQ(r2, -2);
  st.SetValue(r2, i, Variant(4));
  EXPECT_EQ(st.GetValue(r2, i).AsInteger(), 4);
  st.DeleteRecord(-1);
  EXPECT_EQ(st.AddInternalRecord(), -1) << "the freed position is reused";
  EXPECT_EQ(st.AddInternalRecord(), -3);

  st.SetRecordCount(1);
  st.SetValue(0, i, Variant(11));
  st.CopyRecord(0, -1);
  EXPECT_EQ(st.GetValue(-1, i).AsInteger(), 11);
  int cleared = 0;
  st.OnClearInternalRecords = [&](TqcDataStorage*) { ++cleared; };
  st.Clear(true);
  EXPECT_EQ(st.GetValue(-1, i).AsInteger(), 11);
  EXPECT_EQ(cleared, 0);
  st.Clear(false);
  EXPECT_EQ(cleared, 1);
  EXPECT_THROW(st.GetValue(-1, i), EqcInvalidDataControllerOperation);
}

TEST(qcDataStorage, DefinitionsChangeWithRecords) {
  TqcDataStorage st;
  TqcValueDef* a = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, false, nullptr);
  st.SetRecordCount(2);
  st.SetValue(0, a, Variant("one"));
  int internal = st.AddInternalRecord();
  st.SetValue(internal, a, Variant("scratch"));
  // Adding widens the existing buffers; the new slot reads Null.
  TqcValueDef* b = st.ValueDefs()->Add(qcValueType<TqcFloatValueType>(), true, false, nullptr);
  EXPECT_EQ(st.GetValue(0, a).AsString(), "one");
  EXPECT_TRUE(st.GetValue(0, b).IsNull());
  EXPECT_EQ(st.GetValue(internal, a).AsString(), "scratch");
  st.SetValue(0, b, Variant(2.5));
  // Removing the first definition moves the rest down.
  delete a;
  EXPECT_EQ(b->Offset(), 1);
  EXPECT_EQ(st.GetValue(0, b).AsDouble(), 2.5);
  EXPECT_EQ(st.InternalValueDefs()->Count(), 1);
  // Removing the last stored definition frees the whole buffer.
  delete b;
  EXPECT_EQ(st.ValueDefs()->Count(), 0);
  TqcDataStorage bare;
  bare.SetRecordCount(2);
  EXPECT_EQ(st.RecordBufferBytes(), bare.RecordBufferBytes()) << "no record keeps a buffer";
  const void* none = nullptr;
  EXPECT_EQ(st.GetDataState(0, nullptr, none), 0);

  // Switching TextStored discards the values of the ordinary records.
  TqcValueDef* c = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  st.SetValue(1, c, Variant(5));
  c->SetTextStored(true);
  EXPECT_TRUE(st.GetValue(1, c).IsNull());
  EXPECT_TRUE(st.StructureChanged() == false) << "checked on the access above";
  st.SetValue(1, c, Variant(6));
  st.SetDisplayText(1, c, "six");
  EXPECT_EQ(st.GetDisplayText(1, c), "six");
  EXPECT_TRUE(c->InternalTwin()->TextStored());
}

TEST(qcDataStorage, OwnedObjectsAreFreedOnEveryPath) {
  int alive = 0;
  {
    TqcDataStorage st;
    TqcValueDef* o = st.ValueDefs()->Add(qcValueType<TqcObjectValueType>(), true, false, nullptr);
    TqcValueDef* keep = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
    st.SetRecordCount(4);
    for (int r = 0; r < 4; ++r) st.SetValue(r, o, Variant(int64_t(reinterpret_cast<intptr_t>(new Counted(alive)))));
    EXPECT_EQ(alive, 4);
    st.SetValue(0, o, Variant::Null());
    EXPECT_EQ(alive, 3);
    st.DeleteRecord(1);
    EXPECT_EQ(alive, 2);
    st.SetRecordCount(2);
    EXPECT_EQ(alive, 1);
    st.SetValue(0, keep, Variant(1));
    delete o;  // narrows: frees the object of the remaining record
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(st.GetValue(0, keep).AsInteger(), 1);
    TqcValueDef* o2 = st.ValueDefs()->Add(qcValueType<TqcObjectValueType>(), true, false, nullptr);
    st.SetValue(1, o2, Variant(int64_t(reinterpret_cast<intptr_t>(new Counted(alive)))));
    st.Clear(false);
    EXPECT_EQ(alive, 0);
    st.SetRecordCount(1);
    st.SetValue(0, o2, Variant(int64_t(reinterpret_cast<intptr_t>(new Counted(alive)))));
  }
  EXPECT_EQ(alive, 0) << "the store's destruction frees the last one";
}

TEST(qcDataStorage, StoredValuesOnly) {
  TqcDataStorage st;
  TqcValueDef* unstored = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), false, false, nullptr);
  TqcValueDef* stored = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  st.SetRecordCount(1);
  st.SetValue(0, unstored, Variant(1));
  st.SetValue(0, stored, Variant(2));
  EXPECT_EQ(st.GetValue(0, unstored).AsInteger(), 1);
  st.SetStoredValuesOnly(true);
  EXPECT_EQ(unstored->Size(), 0);
  EXPECT_EQ(stored->Offset(), 1);
  EXPECT_TRUE(st.GetValue(0, stored).IsNull()) << "the buffers were freed";
  st.SetValue(0, unstored, Variant(1));
  EXPECT_TRUE(st.GetValue(0, unstored).IsNull()) << "an unstored item keeps nothing";
  EXPECT_EQ(st.ValueDefs()->StoredCount(), 1);
}

namespace {
struct MapReader : TqcValueDefReader {
  std::vector<std::pair<TqcValueDef*, Variant>> Values;
  Variant GetValue(TqcValueDef* d) override {
    if (auto* twin = dynamic_cast<TqcInternalValueDef*>(d)) d = twin->OrdinaryDef();  // an internal record's
    for (auto& p : Values)
      if (p.first == d) return p.second;
    return Variant::Null();
  }
  String GetDisplayText(TqcValueDef*) override { return "txt"; }
  bool IsInternal(TqcValueDef* d) override { return d == Internal; }
  TqcValueDef* Internal = nullptr;
};
}  // namespace

TEST(qcDataStorage, ReadRecordFromReader) {
  TqcDataStorage st;
  TqcValueDef* a = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, true, nullptr);
  TqcValueDef* b = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  st.SetRecordCount(1);
  st.SetValue(0, b, Variant(99));
  MapReader r;
  r.Values = {{a, Variant(1)}, {b, Variant(2)}};
  r.Internal = b;
  st.ReadRecord(0, r, true);
  EXPECT_EQ(st.GetValue(0, a).AsInteger(), 1);
  EXPECT_EQ(st.GetDisplayText(0, a), "txt");
  EXPECT_EQ(st.GetValue(0, b).AsInteger(), 99) << "internal definitions skipped";
  st.ReadRecord(0, r, false);
  EXPECT_EQ(st.GetValue(0, b).AsInteger(), 2);
}

// A load's loader stores what ReadRecord stores, record after record: values,
// nulls over old values, texts, internal definitions skipped; a definition added
// or removed half way is followed from the next record on, and an internal
// record reads as ReadRecord reads it.
TEST(qcDataStorage, RecordLoaderReadsAsReadRecordAndFollowsDefinitionChanges) {
  TqcDataStorage st;
  TqcValueDef* a = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, true, nullptr);
  TqcValueDef* b = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, false, nullptr);
  st.SetRecordCount(4);
  st.SetValue(0, a, Variant(5));
  st.SetValue(0, b, Variant(99));
  MapReader r;
  r.Internal = b;
  TqcDataStorage::TRecordLoader loader(st, r, true);
  r.Values = {{a, Variant::Null()}, {b, Variant(2)}, {s, Variant(String(40, 'x'))}};
  loader.Read(0);
  r.Values = {{a, Variant(7)}, {b, Variant(3)}, {s, Variant("short")}};
  loader.Read(1);
  EXPECT_TRUE(st.GetValue(0, a).IsNull()) << "a null read clears the old value";
  EXPECT_EQ(st.GetDisplayText(0, a), "txt");
  EXPECT_EQ(st.GetValue(0, b).AsInteger(), 99) << "internal definitions skipped";
  EXPECT_TRUE(st.GetValue(1, b).IsNull());
  EXPECT_EQ(st.GetValue(0, s).AsString(), String(40, 'x'));
  EXPECT_EQ(st.GetValue(1, s).AsString(), "short");

  TqcValueDef* c = st.ValueDefs()->Add(qcValueType<TqcFloatValueType>(), true, false, nullptr);
  r.Values.emplace_back(c, Variant(1.5));
  loader.Read(2);
  EXPECT_TRUE(st.GetValue(1, c).IsNull());
  EXPECT_EQ(st.GetValue(2, c).AsDouble(), 1.5) << "the added definition is read";
  delete s;  // its value is no longer read
  r.Values = {{a, Variant(8)}, {c, Variant(2.5)}};
  loader.Read(3);
  EXPECT_EQ(st.GetValue(3, a).AsInteger(), 8);
  EXPECT_EQ(st.GetValue(3, c).AsDouble(), 2.5);
  a->SetTextStored(false);  // re-laid out: the records lose their values
  loader.Read(3);
  EXPECT_EQ(st.GetValue(3, a).AsInteger(), 8);
  EXPECT_TRUE(st.GetValue(2, a).IsNull());

  int internal = st.AddInternalRecord();
  loader.Read(internal);
  EXPECT_EQ(st.GetValue(internal, a).AsInteger(), 8);
  EXPECT_EQ(st.GetValue(internal, c).AsDouble(), 2.5);
  EXPECT_THROW(loader.Read(4), EqcInvalidDataControllerOperation);
}

TEST(qcLookupList, FindAndInsert) {
  TqcLookupList list;
  int index = -1;
  EXPECT_FALSE(list.Find(Variant(1), index));
  EXPECT_EQ(index, 0);
  for (int k : {1, 3, 5}) {
    ASSERT_FALSE(list.Find(Variant(k), index));
    list.Insert(index, Variant(k), IntToStr(k));
  }
  EXPECT_FALSE(list.Find(Variant(4), index));
  EXPECT_EQ(index, 2);
  EXPECT_TRUE(list.Find(Variant(5), index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.Items(index).DisplayText, "5");
  EXPECT_FALSE(list.Find(Variant(9), index));
  EXPECT_EQ(index, 3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}
