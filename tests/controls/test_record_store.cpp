// The record store checked against a plain model of its records, and what a
// loaded list of records costs.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "controls/qcDataStorage.h"

namespace {

struct TCountedObject : TObject {
  explicit TCountedObject(int& ALive) : Live(ALive) { ++Live; }
  ~TCountedObject() override { --Live; }
  int& Live;
};

Variant ObjectValue(TObject* AObject) { return Variant(int64_t(reinterpret_cast<intptr_t>(AObject))); }

// What one record holds, as the store's contract describes it.
struct TModelRecord {
  bool Buffer = false;
  std::optional<int> Int;
  String IntText;  // only while the integer keeps its text
  std::optional<String> Str;
  String StrText;
  std::optional<double> Float;  // only while that definition exists
  bool Object = false;
};

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// Random sequences of record and definition changes; after each step every
// record reads as the model says, sorts as the model says, and the objects
// that the store owns are exactly those the model still holds.
TEST(qcRecordStore, MatchesAPlainModelOfItsRecords) {
  int live = 0;
  {
    TqcDataStorage st;
    TqcValueDef* i = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
    TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, true, nullptr);
    TqcValueDef* o = st.ValueDefs()->Add(qcValueType<TqcObjectValueType>(), true, false, nullptr);
    TqcValueDef* f = nullptr;
    bool intText = false;
    std::vector<TModelRecord> model;
    std::mt19937 rng(20261212);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto clearAll = [&] {
      for (TModelRecord& m : model) m = TModelRecord();
    };

    for (int step = 0; step < 4000; ++step) {
      int n = int(model.size());
      int op = pick(14);
      int r = n > 0 ? pick(n) : -1;
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " record " + std::to_string(r));
      switch (op) {
        case 0: {
          int count = pick(48) - 4;
          st.SetRecordCount(count);
          model.resize(size_t(std::max(count, 0)));
          break;
        }
        case 1:
          EXPECT_EQ(st.AppendRecord(), n);
          model.emplace_back();
          break;
        case 2: {
          int at = pick(n + 1);
          st.InsertRecord(at);
          model.insert(model.begin() + at, TModelRecord());
          break;
        }
        case 3:
          if (r < 0) break;
          st.DeleteRecord(r);
          model.erase(model.begin() + r);
          break;
        case 4:
        case 5:
          if (r < 0) break;
          if (pick(4) == 0) {
            st.SetValue(r, i, Variant::Null());
            model[size_t(r)].Int.reset();
          } else {
            int v = pick(7) - 3;
            st.SetValue(r, i, Variant(v));
            model[size_t(r)].Int = v;
          }
          model[size_t(r)].Buffer = true;
          break;
        case 6:
          if (r < 0) break;
          if (pick(3) == 0) {
            st.SetValue(r, s, Variant::Null());
            model[size_t(r)].Str.reset();
          } else {
            String v(size_t(pick(40)), char('a' + pick(26)));
            st.SetValue(r, s, Variant(v));
            model[size_t(r)].Str = v;
          }
          model[size_t(r)].Buffer = true;
          break;
        case 7:
          if (r < 0) break;
          st.SetDisplayText(r, s, "text " + std::to_string(step));
          st.SetDisplayText(r, i, "int " + std::to_string(step));
          model[size_t(r)].StrText = "text " + std::to_string(step);
          if (intText) model[size_t(r)].IntText = "int " + std::to_string(step);
          model[size_t(r)].Buffer = true;
          break;
        case 8:
          if (r < 0) break;
          // A present object is released first: the store owns it.
          if (model[size_t(r)].Object) {
            st.SetValue(r, o, Variant::Null());
            model[size_t(r)].Object = false;
          } else {
            st.SetValue(r, o, ObjectValue(new TCountedObject(live)));
            model[size_t(r)].Object = true;
          }
          model[size_t(r)].Buffer = true;
          break;
        case 9:
          if (pick(8) != 0) break;
          st.Clear(pick(2) == 0);
          model.clear();
          break;
        case 10:
          if (pick(6) != 0) break;
          // Changing what a definition keeps discards every record's values.
          intText = !intText;
          i->SetTextStored(intText);
          clearAll();
          break;
        case 11:
          if (f) {
            if (pick(3) != 0 || r < 0) break;
            st.SetValue(r, f, Variant(r * 0.5));
            model[size_t(r)].Float = r * 0.5;
            model[size_t(r)].Buffer = true;
          } else {
            // Records keep their values when a definition joins.
            f = st.ValueDefs()->Add(qcValueType<TqcFloatValueType>(), true, false, nullptr);
          }
          break;
        case 12:
          if (!f || pick(4) != 0) break;
          delete f;  // the others keep their values
          f = nullptr;
          for (TModelRecord& m : model) m.Float.reset();
          break;
        case 13: {
          // An internal record copied from an ordinary one holds the same values.
          if (r < 0) break;
          int scratch = st.AddInternalRecord();
          st.CopyRecord(r, scratch);
          const TModelRecord& m = model[size_t(r)];
          EXPECT_EQ(st.GetValue(scratch, i).IsNull(), !m.Int.has_value());
          if (m.Str) {
            EXPECT_EQ(st.GetValue(scratch, s->InternalTwin()).AsString(), *m.Str);
          }
          EXPECT_EQ(st.GetDisplayText(scratch, s), m.StrText);
          EXPECT_TRUE(st.GetValue(scratch, o).IsNull()) << "an owned object stays with its record";
          st.DeleteRecord(scratch);
          break;
        }
      }

      ASSERT_EQ(st.RecordCount(), int(model.size()));
      int objects = 0;
      for (size_t k = 0; k < model.size(); ++k) {
        const TModelRecord& m = model[k];
        int rec = int(k);
        objects += m.Object;
        const void* p = nullptr;
        EXPECT_EQ(st.GetDataState(rec, i, p), !m.Buffer ? 0 : m.Int ? 2 : 1) << "record " << k;
        EXPECT_EQ(st.GetValue(rec, i).IsNull(), !m.Int.has_value()) << "record " << k;
        if (m.Int) {
          EXPECT_EQ(st.GetValue(rec, i).AsInteger(), *m.Int);
        }
        EXPECT_EQ(st.GetDisplayText(rec, i), intText ? m.IntText : m.Int ? std::to_string(*m.Int) : String());
        EXPECT_EQ(st.GetValue(rec, s).IsNull(), !m.Str.has_value());
        if (m.Str) {
          EXPECT_EQ(st.GetValue(rec, s).AsString(), *m.Str);
        }
        EXPECT_EQ(st.GetDisplayText(rec, s), m.StrText);
        if (f) {
          EXPECT_EQ(st.GetValue(rec, f).IsNull(), !m.Float.has_value());
          if (m.Float) {
            EXPECT_EQ(st.GetValue(rec, f).AsDouble(), *m.Float);
          }
        }
        EXPECT_EQ(st.GetValue(rec, o).IsNull(), !m.Object);
      }
      EXPECT_EQ(live, objects);
      // Order by the integer: no buffer, then null, then the values.
      if (model.size() >= 2) {
        int a = pick(int(model.size())), b = pick(int(model.size()));
        auto rank = [](const TModelRecord& m) { return !m.Buffer ? 0 : m.Int ? 2 : 1; };
        const TModelRecord& ma = model[size_t(a)];
        const TModelRecord& mb = model[size_t(b)];
        int expected = rank(ma) != rank(mb) ? Sign(rank(ma) - rank(mb)) : rank(ma) == 2 ? Sign(*ma.Int - *mb.Int) : 0;
        EXPECT_EQ(Sign(st.CompareRecords(a, b, i)), expected) << a << " against " << b;
      }
      if (HasFailure()) break;
    }
  }
  EXPECT_EQ(live, 0);
}

// A list of loaded records costs what its values need: a flags byte per
// record, and per stored definition a null flag and the value's width for
// the records that hold one.
TEST(qcRecordStore, LoadedRecordsCostTheirValues) {
  const int n = 100000;
  TqcDataStorage st;
  TqcValueDef* handle = st.ValueDefs()->Add(qcValueType<TqcNativeIntValueType>(), true, false, nullptr);
  TqcValueDef* unused = st.ValueDefs()->Add(qcValueType<TqcFloatValueType>(), true, false, nullptr);
  st.SetRecordCount(n);
  EXPECT_LE(st.RecordBufferBytes(), size_t(n)) << "records nobody wrote";
  for (int r = 0; r < n; ++r) st.SetValue(r, handle, Variant(int64_t(r) * 3));
  EXPECT_LE(st.RecordBufferBytes(), size_t(n) * (1 + 1 + sizeof(intptr_t)));
  EXPECT_TRUE(st.GetValue(n - 1, unused).IsNull());
  // Records appended one by one and written as they come.
  TqcDataStorage grown;
  TqcValueDef* g = grown.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
  for (int r = 0; r < n; ++r) grown.SetValue(grown.AppendRecord(), g, Variant(r));
  EXPECT_LE(grown.RecordBufferBytes(), 2 * size_t(n) * (1 + 1 + 4));
  for (int r : {0, n / 2, n - 1}) {
    EXPECT_EQ(st.GetValue(r, handle).AsInt64(), int64_t(r) * 3);
    EXPECT_EQ(grown.GetValue(r, g).AsInteger(), r);
  }
}

// Records inserted and deleted before the written ones move the values with
// their records, also where a column ends before the list does.
TEST(qcRecordStore, InsertAndDeleteAroundAShortColumn) {
  TqcDataStorage st;
  TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, true, nullptr);
  st.SetRecordCount(2);
  st.SetValue(0, s, Variant("first"));
  st.SetDisplayText(0, s, "shown");
  st.SetRecordCount(6);  // records 2..5 have never been written
  st.InsertRecord(0);
  st.InsertRecord(5);
  st.InsertRecord(8);
  EXPECT_EQ(st.RecordCount(), 9);
  EXPECT_EQ(st.GetValue(1, s).AsString(), "first");
  EXPECT_EQ(st.GetDisplayText(1, s), "shown");
  const void* p = nullptr;
  for (int r : {0, 2, 5, 8}) EXPECT_EQ(st.GetDataState(r, s, p), 0) << r;
  st.SetValue(8, s, Variant("last"));
  st.DeleteRecord(0);
  st.DeleteRecord(6);
  EXPECT_EQ(st.GetValue(0, s).AsString(), "first");
  EXPECT_EQ(st.GetValue(6, s).AsString(), "last");
  st.SetRecordCount(1);
  EXPECT_EQ(st.GetValue(0, s).AsString(), "first");
  st.SetRecordCount(7);
  EXPECT_TRUE(st.GetValue(6, s).IsNull()) << "a record cut off and grown again is empty";
}
