// The holders of an 8-bit text column are taken from the column's own chunks
// and given back when a value goes: a holder given back and taken again must
// never leave two records sharing a text, and the holders must follow their
// records as records are inserted, deleted, copied and loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controls/qcDataStorage.h"

namespace {
String TextOf(int ARecord, int AGeneration) {
  // Long enough to need storage of its own beside the holder.
  return "record " + std::to_string(ARecord) + " generation " + std::to_string(AGeneration) + " of a long text";
}

// Every record's value against the expected one ("" = null), and no two
// records with a value sharing a holder.
void ExpectTexts(TqcDataStorage& st, TqcValueDef* def, const std::vector<String>& expected) {
  ASSERT_EQ(st.RecordCount(), int(expected.size()));
  std::set<const void*> holders;
  for (int r = 0; r < st.RecordCount(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const Variant v = st.GetValue(r, def);
    if (expected[size_t(r)].empty()) {
      EXPECT_TRUE(v.IsNull());
      continue;
    }
    ASSERT_FALSE(v.IsNull());
    EXPECT_EQ(v.AsString(), expected[size_t(r)]);
    const void* p = nullptr;
    ASSERT_FALSE(st.GetDataPointer(r, def, p));
    EXPECT_TRUE(holders.insert(p).second) << "a holder shared with another record";
  }
}
}  // namespace

TEST(qcStorageTextHolders, GivenBackAndTakenAgainAcrossChunks) {
  // Both text types: the 8-bit one takes pooled holders, the 16-bit one its own.
  for (TqcValueTypeClass type : {qcValueType<TqcStringValueType>(), qcValueType<TqcWideStringValueType>()}) {
    SCOPED_TRACE(type->ClassName());
    TqcDataStorage st;
    TqcValueDef* s = st.ValueDefs()->Add(type, true, false, nullptr);
    const int n = 3000;  // several chunks
    std::vector<String> expected;
    for (int r = 0; r < n; ++r) {
      st.AppendRecord();
      st.SetValue(r, s, Variant(TextOf(r, 0)));
      expected.push_back(TextOf(r, 0));
    }
    // Every third value goes (holders given back), then every fifth record
    // takes a new one (holders taken again), then a record is inserted and one
    // deleted so that the slots move under their holders.
    for (int r = 0; r < n; r += 3) {
      st.SetValue(r, s, Variant::Null());
      expected[size_t(r)].clear();
    }
    for (int r = 0; r < n; r += 5) {
      st.SetValue(r, s, Variant(TextOf(r, 1)));
      expected[size_t(r)] = TextOf(r, 1);
    }
    st.InsertRecord(7);
    expected.insert(expected.begin() + 7, String());
    st.SetValue(7, s, Variant(TextOf(7, 2)));
    expected[7] = TextOf(7, 2);
    st.DeleteRecord(100);
    expected.erase(expected.begin() + 100);
    ExpectTexts(st, s, expected);

    // Shrinking gives the holders behind the end back; growing again reads null.
    st.SetRecordCount(1000);
    expected.resize(1000);
    st.SetRecordCount(1200);
    expected.resize(1200);
    for (int r = 1000; r < 1200; r += 2) {
      st.SetValue(r, s, Variant(TextOf(r, 3)));
      expected[size_t(r)] = TextOf(r, 3);
    }
    ExpectTexts(st, s, expected);

    // An edit's scratch copy holds a text of its own.
    const int scratch = st.AddInternalRecord();
    st.CopyRecord(5, scratch);
    st.SetValue(5, s, Variant("changed"));
    EXPECT_EQ(st.GetValue(scratch, s).AsString(), TextOf(5, 1));
    st.CopyRecord(scratch, 5);
    st.DeleteRecord(scratch);
    ExpectTexts(st, s, expected);

    // Cleared and loaded again: the values are the new ones.
    st.Clear(false);
    expected.clear();
    for (int r = 0; r < 40; ++r) {
      st.AppendRecord();
      if (r % 4 == 1) {
        expected.emplace_back();
        continue;
      }
      st.SetValue(r, s, Variant(TextOf(r, 4)));
      expected.push_back(TextOf(r, 4));
    }
    ExpectTexts(st, s, expected);
  }
}

TEST(qcStorageTextHolders, ValueThatDoesNotConvertLeavesTheSlot) {
  TqcDataStorage st;
  TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, false, nullptr);
  st.SetRecordCount(2);
  // A date outside the years with a text form has no text.
  const Variant noText = Variant::FromDate(1e7);
  EXPECT_ANY_THROW(st.SetValue(0, s, noText));
  EXPECT_TRUE(st.GetValue(0, s).IsNull());
  st.SetValue(1, s, Variant("kept"));
  EXPECT_ANY_THROW(st.SetValue(1, s, noText));
  EXPECT_EQ(st.GetValue(1, s).AsString(), "kept");
  // The holder the failed write took is given back, and is whole.
  st.SetValue(0, s, Variant("after"));
  ExpectTexts(st, s, {"after", "kept"});
}

TEST(qcStorageTextHolders, LoadedTextsAreTheirRecordsOwn) {
  TqcDataStorage st;
  TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, false, nullptr);
  TqcValueDef* slot = st.LoadSlot(s);
  ASSERT_NE(slot, nullptr);
  std::vector<String> expected;
  for (int r = 0; r < 600; ++r) {
    st.AppendRecord();
    // Short texts (kept in the holder itself), empty ones and long ones.
    String text = r % 3 == 0 ? String() : r % 3 == 1 ? "ab" : TextOf(r, 0);
    st.LoadString(r, slot, text);
    expected.push_back(text);
  }
  for (int r = 0; r < 600; ++r) {
    const Variant v = st.GetValue(r, s);
    ASSERT_FALSE(v.IsNull()) << r << ": an empty text loaded is a value";
    EXPECT_EQ(v.AsString(), expected[size_t(r)]) << r;
  }
  // Loading into a record that holds a text replaces it; a null then a load
  // takes a holder again.
  st.LoadString(2, slot, "replaced");
  st.SetValue(5, s, Variant::Null());
  st.LoadString(5, slot, TextOf(5, 1));
  EXPECT_EQ(st.GetValue(2, s).AsString(), "replaced");
  EXPECT_EQ(st.GetValue(5, s).AsString(), TextOf(5, 1));
  EXPECT_EQ(st.GetValue(8, s).AsString(), expected[8]);
  EXPECT_LT(st.CompareRecords(1, 2, s), 0) << "\"ab\" before \"replaced\"";
}

TEST(qcStorageTextHolders, ReservedRoomChangesNoRecord) {
  // Fewer, as many and more records than reserved; a column written only at
  // some records leaves the others null.
  struct Case {
    int reserved, records;
  } cases[] = {{0, 5}, {100, 40}, {100, 100}, {100, 257}, {-3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reserved) + " reserved, " + std::to_string(c.records) + " records");
    TqcDataStorage st;
    TqcValueDef* i = st.ValueDefs()->Add(qcValueType<TqcIntegerValueType>(), true, false, nullptr);
    TqcValueDef* s = st.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, true, nullptr);
    st.ReserveRecords(c.reserved);
    EXPECT_EQ(st.RecordCount(), 0);
    std::vector<String> expected;
    for (int r = 0; r < c.records; ++r) {
      EXPECT_EQ(st.AppendRecord(), r);
      st.SetValue(r, i, Variant(r * 7));
      if (r % 2) {
        expected.emplace_back();
        continue;
      }
      st.SetValue(r, s, Variant(TextOf(r, 0)));
      st.SetDisplayText(r, s, "shown " + std::to_string(r));
      expected.push_back(TextOf(r, 0));
    }
    ExpectTexts(st, s, expected);
    for (int r = 0; r < c.records; ++r) {
      EXPECT_EQ(st.GetValue(r, i).AsInteger(), r * 7) << r;
      EXPECT_EQ(st.GetDisplayText(r, s), r % 2 ? String() : "shown " + std::to_string(r)) << r;
    }
    EXPECT_THROW(st.GetValue(c.records, i), EqcInvalidDataControllerOperation);
  }
}
