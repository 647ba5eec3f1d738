// Texts a load writes into an 8-bit text column are kept packed in the
// column's own pages until a caller asks for a holder: every way of reading,
// comparing, writing and moving a record must treat such a text exactly as a
// text in a holder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controls/qcDataStorage.h"

namespace {
using namespace std::string_literals;

// Empty, short (kept inside a String), just past that, bytes above 127
// (ordered as unsigned), an embedded zero byte, and texts longer than the
// column's first pages and than its largest page.
const std::vector<String> kTexts = {
    "",
    "a",
    "fifteen chars!!",
    "sixteen chars!!!",
    "\xC3\xA9t\xC3\xA9",
    "z",
    "nul\0inside"s,
    "nul"s,
    String(3000, 'q'),
    String(70000, 'r') + "end",
};

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

struct Store {
  TqcDataStorage St;
  TqcValueDef* Def = St.ValueDefs()->Add(qcValueType<TqcStringValueType>(), true, false, nullptr);
  TqcValueDef* Slot = St.LoadSlot(Def);

  // Records 0..n-1 loaded with kTexts, then as many set through SetValue.
  void LoadAndSet() {
    const int n = int(kTexts.size());
    St.ReserveRecords(2 * n);
    for (int r = 0; r < n; ++r) St.LoadString(St.AppendRecord(), Slot, kTexts[size_t(r)]);
    for (int r = 0; r < n; ++r) St.SetValue(St.AppendRecord(), Def, Variant(kTexts[size_t(r)]));
  }
  String Text(int r) { return St.GetValue(r, Def).AsString(); }
};

// Every record's value against the expected one ("<null>" = null) by every
// reading, and no two records sharing a holder.
void ExpectTexts(Store& s, const std::vector<String>& expected) {
  ASSERT_EQ(s.St.RecordCount(), int(expected.size()));
  std::set<const void*> holders;
  for (int r = 0; r < s.St.RecordCount(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const String& e = expected[size_t(r)];
    std::string_view view;
    if (e == "<null>") {
      EXPECT_TRUE(s.St.GetValue(r, s.Def).IsNull());
      EXPECT_LT(s.St.GetTextState(r, s.Def, view), 2);
      continue;
    }
    ASSERT_EQ(s.St.GetTextState(r, s.Def, view), 2);
    EXPECT_EQ(String(view), e);
    const Variant v = s.St.GetValue(r, s.Def);
    EXPECT_EQ(v.VType(), varString);
    EXPECT_EQ(v.AsString(), e);
    EXPECT_EQ(s.St.GetDisplayText(r, s.Def), e);
    const void* p = nullptr;
    ASSERT_FALSE(s.St.GetDataPointer(r, s.Def, p));
    EXPECT_EQ(*static_cast<const String*>(p), e);
    EXPECT_TRUE(holders.insert(p).second) << "a holder shared with another record";
  }
}
}  // namespace

TEST(qcStorageLoadedTexts, EveryReadingAgreesAndHoldersAreMadeOnce) {
  Store s;
  s.LoadAndSet();
  const int n = int(kTexts.size());
  for (int r = 0; r < 2 * n; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const String& e = kTexts[size_t(r % n)];
    std::string_view view;
    ASSERT_EQ(s.St.GetTextState(r, s.Def, view), 2);
    EXPECT_EQ(String(view), e);
    EXPECT_EQ(s.Text(r), e);
    EXPECT_EQ(s.St.GetDisplayText(r, s.Def), e);
    const void *p = nullptr, *again = nullptr, *state = nullptr;
    ASSERT_FALSE(s.St.GetDataPointer(r, s.Def, p));
    EXPECT_EQ(*static_cast<const String*>(p), e);
    // The holder made for a packed text is the slot's from then on.
    ASSERT_FALSE(s.St.GetDataPointer(r, s.Def, again));
    EXPECT_EQ(again, p);
    EXPECT_EQ(s.St.GetDataState(r, s.Def, state), 2);
    EXPECT_EQ(state, p);
    EXPECT_EQ(s.Text(r), e);
  }
  // A fresh store's packed texts read through GetDataState first.
  Store t;
  t.LoadAndSet();
  for (int r = 0; r < n; ++r) {
    const void* p = nullptr;
    ASSERT_EQ(t.St.GetDataState(r, t.Def, p), 2);
    EXPECT_EQ(*static_cast<const String*>(p), kTexts[size_t(r)]) << r;
  }
}

TEST(qcStorageLoadedTexts, ComparedAsHeldTexts) {
  // Packed against packed, packed against held, held against held, and each
  // against a null slot; the order is the texts' own, bytes unsigned.
  Store s;
  s.LoadAndSet();
  const int n = int(kTexts.size());
  const int null = s.St.AppendRecord();
  s.St.SetValue(null, s.Def, Variant::Null());
  for (int a = 0; a < 2 * n; ++a) {
    for (int b = 0; b < 2 * n; ++b) {
      const int expected = Sign(kTexts[size_t(a % n)].compare(kTexts[size_t(b % n)]));
      EXPECT_EQ(s.St.CompareRecords(a, b, s.Def), expected) << a << " against " << b;
    }
    EXPECT_EQ(s.St.CompareRecords(a, null, s.Def), 1) << a;
    EXPECT_EQ(s.St.CompareRecords(null, a, s.Def), -1) << a;
  }
  EXPECT_LT(s.St.CompareRecords(5, 4, s.Def), 0) << "\"z\" before a byte above 127";
  // Comparing made no holders: the texts still read as loaded.
  for (int r = 0; r < n; ++r) EXPECT_EQ(s.Text(r), kTexts[size_t(r)]) << r;
}

TEST(qcStorageLoadedTexts, WritesAndMovesOverLoadedTexts) {
  Store s;
  const int n = 40;
  std::vector<String> expected;
  for (int r = 0; r < n; ++r) {
    expected.push_back("loaded text of record " + std::to_string(r));
    s.St.LoadString(s.St.AppendRecord(), s.Slot, expected.back());
  }
  // Replaced, emptied, loaded again, and a write that does not convert.
  s.St.SetValue(1, s.Def, Variant("set"));
  expected[1] = "set";
  s.St.SetValue(2, s.Def, Variant::Null());
  expected[2] = "<null>";
  s.St.LoadString(3, s.Slot, "loaded again");
  expected[3] = "loaded again";
  s.St.SetValue(2, s.Def, Variant("after a null"));
  expected[2] = "after a null";
  EXPECT_ANY_THROW(s.St.SetValue(4, s.Def, Variant::FromDate(1e7)));  // a date with no text form
  // Records inserted and deleted move the slots naming packed texts.
  s.St.InsertRecord(5);
  expected.insert(expected.begin() + 5, "<null>");
  s.St.DeleteRecord(10);
  expected.erase(expected.begin() + 10);
  // An edit's scratch copy of a loaded record, changed and copied back.
  const int scratch = s.St.AddInternalRecord();
  s.St.CopyRecord(6, scratch);
  s.St.SetValue(6, s.Def, Variant("changed"));
  EXPECT_EQ(s.St.GetValue(scratch, s.Def).AsString(), expected[6]);
  s.St.CopyRecord(scratch, 6);
  s.St.DeleteRecord(scratch);
  ExpectTexts(s, expected);

  // Shrunk and grown again: the records behind the end read null.
  s.St.SetRecordCount(20);
  expected.resize(20);
  s.St.SetRecordCount(25);
  expected.resize(25, "<null>");
  ExpectTexts(s, expected);

  // Cleared and loaded again: the new load's texts.
  s.St.Clear(false);
  expected.clear();
  for (int r = 0; r < 3000; ++r) {
    expected.push_back(std::to_string(r) + String(size_t(r % 50), 'w'));
    s.St.LoadString(s.St.AppendRecord(), s.Slot, expected.back());
  }
  ExpectTexts(s, expected);
}

TEST(qcStorageLoadedTexts, ALayoutChangeDropsLoadedTexts) {
  // A column re-laid out loses its values with its pages; a loaded text never
  // outlives them.
  Store s;
  for (int r = 0; r < 100; ++r) s.St.LoadString(s.St.AppendRecord(), s.Slot, String(size_t(r), 'x'));
  s.Def->SetTextStored(true);
  s.St.CheckStructure();
  for (int r = 0; r < 100; ++r) EXPECT_TRUE(s.St.GetValue(r, s.Def).IsNull()) << r;
  TqcValueDef* slot = s.St.LoadSlot(s.Def);
  s.St.LoadString(7, slot, "again");
  EXPECT_EQ(s.Text(7), "again");
}
