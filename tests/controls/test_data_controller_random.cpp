// Randomized runs of the data controller over a few thousand records with nulls
// and duplicates: after every operation the rows are checked against a direct
// computation from the values.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "DataControllerTestSupport.h"

namespace {
const int kItems = 3;  // A integer, B text, C float

struct Model {
  TTestController& dc;
  std::mt19937& rng;
  bool caseInsensitive = false;
  bool filterActive = false;
  int filterLow = 0;

  Variant RandomValue(int item) {
    if (rng() % 20 == 0) return Variant::Null();
    static const char* texts[] = {"a", "A", "b", "B", "ab", "Ab", "", "zz", "m"};
    switch (item) {
      case 0: return Variant(int(rng() % 25) - 5);
      case 1: return Variant(texts[rng() % 9]);
      default: return Variant(double(rng() % 40) / 4.0);
    }
  }

  // The field comparison, computed directly from the values.
  int Compare(int r1, int r2, int item) {
    Variant a = dc.GetValue(r1, item), b = dc.GetValue(r2, item);
    if (item == 1 && caseInsensitive) {
      String x = UpperCase(VarToStr(a)), y = UpperCase(VarToStr(b));
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (a.IsNull() || b.IsNull()) return int(!a.IsNull()) - int(!b.IsNull());
    if (item == 1) {
      String x = a.AsString(), y = b.AsString();
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
  }

  std::vector<std::pair<int, TqcDataSortOrder>> TotalSorting() {
    std::vector<std::pair<int, TqcDataSortOrder>> r;
    for (int l = 0; l < dc.GetGroupingItemCount(); ++l) {
      int item = dc.GetGroupingItemIndex(l);
      r.push_back({item, dc.GetItemSortOrder(item)});
    }
    std::vector<std::pair<int, int>> sorted;  // (sorting index, item)
    for (int i = 0; i < kItems; ++i)
      if (dc.GetItemSortingIndex(i) >= 0 && dc.GetItemGroupIndex(i) < 0) sorted.push_back({dc.GetItemSortingIndex(i), i});
    std::sort(sorted.begin(), sorted.end());
    for (auto& s : sorted) r.push_back({s.second, dc.GetItemSortOrder(s.second)});
    return r;
  }

  String incremental;  // the incremental filter's text on item B

  bool Passes(int r) {
    if (dc.IsEditingRecord() && dc.Provider()->EditingRecordIndex() == r) return true;  // the edited record stays
    if (!incremental.empty() && UpperCase(dc.GetDisplayText(r, 1)).rfind(UpperCase(incremental), 0) != 0) return false;
    if (!filterActive) return true;
    Variant v = dc.GetValue(r, 0);
    return !v.IsNull() && v.AsInteger() >= filterLow;
  }

  void Check(const String& step) {
    SCOPED_TRACE(step);
    const std::vector<int>& list = dc.Info()->RecordList();
    // Every record that passes is in the list exactly once.
    std::vector<int> expected;
    for (int r = 0; r < dc.GetRecordCount(); ++r)
      if (Passes(r)) expected.push_back(r);
    std::vector<int> got = list;
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, expected);
    // Sorted by the keys, then by record index.
    auto total = TotalSorting();
    for (size_t p = 1; p < list.size(); ++p) {
      int a = list[p - 1], b = list[p], c = 0;
      for (auto& e : total) {
        c = Compare(a, b, e.first);
        if (e.second == soDescending) c = -c;
        if (c) break;
      }
      ASSERT_TRUE(c < 0 || (c == 0 && a < b)) << "records " << a << " and " << b << " at " << p;
    }
    // Groups: contiguous ranges whose records share the grouped values; siblings differ.
    TqcDataGroups* groups = dc.DataGroups();
    int levels = dc.GetGroupingItemCount();
    int covered = 0;
    for (int g = 0; g < groups->Count(); ++g) {
      const TqcDataGroupInfo& gi = groups->Items(g);
      ASSERT_LE(gi.FirstRecordListIndex, gi.LastRecordListIndex);
      ASSERT_LT(gi.LastRecordListIndex, int(list.size()));
      if (gi.Level == levels - 1) {
        ASSERT_EQ(gi.FirstRecordListIndex, covered) << "innermost groups tile the list";
        covered = gi.LastRecordListIndex + 1;
      }
      for (int p = gi.FirstRecordListIndex + 1; p <= gi.LastRecordListIndex; ++p)
        for (int l = 0; l <= gi.Level; ++l)
          ASSERT_EQ(Compare(list[size_t(p)], list[size_t(gi.FirstRecordListIndex)], dc.GetGroupingItemIndex(l)), 0);
      if (gi.FirstRecordListIndex > 0 && (gi.Parent < 0 || groups->Items(gi.Parent).FirstRecordListIndex < gi.FirstRecordListIndex)) {
        int prev = list[size_t(gi.FirstRecordListIndex - 1)], first = list[size_t(gi.FirstRecordListIndex)];
        ASSERT_NE(Compare(prev, first, dc.GetGroupingItemIndex(gi.Level)), 0) << "a new group starts where its value changes";
      }
    }
    if (levels > 0) {
      ASSERT_EQ(covered, int(list.size()));
    }
    // Rows: data rows show their records in list order, group rows follow their groups.
    int lastPos = -1, lastDataPos = -1;
    for (int row = 0; row < dc.GetRowCount(); ++row) {
      TqcRowInfo ri = dc.GetRowInfo(row);
      int pos = dc.Info()->RecordListIndexOf(ri.RecordIndex);
      ASSERT_GE(pos, 0);
      if (ri.GroupIndex >= 0) {
        ASSERT_EQ(groups->Items(ri.GroupIndex).RowIndex, row);
        ASSERT_GE(pos, lastPos);
      } else {
        ASSERT_GE(pos, lastPos);
        ASSERT_GT(pos, lastDataPos);
        lastDataPos = pos;
        ASSERT_EQ(dc.GetRowIndexByRecordIndex(ri.RecordIndex, false), row);
      }
      lastPos = pos;
    }
    if (dc.GetFocusedRowIndex() >= 0) {
      ASSERT_LT(dc.GetFocusedRowIndex(), dc.GetRowCount());
    }
    for (int i = 0; i < dc.GetSelectedCount(); ++i) ASSERT_LT(dc.GetSelectedRowIndex(i), dc.GetRowCount());
    // Footer summaries equal a direct computation.
    int64_t sum = 0;
    int count = 0;
    for (int r : list) {
      ++count;
      Variant v = dc.GetValue(r, 0);
      if (!v.IsNull()) sum += v.AsInteger();
    }
    Variant s = dc.Summary()->FooterSummaryValue(0), n = dc.Summary()->FooterSummaryValue(1);
    if (list.empty())
      ASSERT_TRUE(s.IsNull());
    else
      ASSERT_EQ(s.AsInt64(), sum);
    ASSERT_EQ(n.AsInteger(), count);
  }
};

void RunRandom(unsigned seed, bool providerMode) {
  std::mt19937 rng(seed);
  TTestController dc({qcValueType<TqcIntegerValueType>(), qcValueType<TqcStringValueType>(),
                      qcValueType<TqcFloatValueType>()});
  Model m{dc, rng, false, false, 0, {}};
  TTableSource src;
  const int records = 3000;
  if (providerMode) {
    for (int r = 0; r < records; ++r) src.Rows.push_back({m.RandomValue(0), m.RandomValue(1), m.RandomValue(2)});
    src.Native = seed % 2 == 0;
    dc.SetCustomDataSource(&src);
  } else {
    std::vector<std::vector<Variant>> rows;
    for (int r = 0; r < records; ++r) rows.push_back({m.RandomValue(0), m.RandomValue(1), m.RandomValue(2)});
    dc.Fill(rows);
  }
  dc.SetMultiSelect(true);
  for (TqcSummaryKind k : {skSum, skCount}) {
    TqcDataSummaryItem* s = dc.Summary()->FooterSummaryItems()->Add();
    s->SetItemLink(dc.Items[0].get());
    s->SetKind(k);
  }
  dc.Filter()->AddItem(nullptr, dc.Items[0].get(), foGreaterEqual, Variant(0), "0");
  m.Check("start");
  for (int step = 0; step < 120; ++step) {
    int op = int(rng() % 14);
    int item = int(rng() % kItems);
    String what;
    switch (op) {
      case 0:
        dc.ChangeSorting(item, TqcDataSortOrder(rng() % 3));
        what = "sorting";
        break;
      case 1:
        dc.ChangeGrouping(item, int(rng() % 3) - 1);
        what = "grouping";
        break;
      case 2:
        if (dc.GetRowCount() > 0) dc.ChangeExpanding(int(rng() % unsigned(dc.GetRowCount())), rng() % 2, rng() % 2);
        what = "expanding";
        break;
      case 3:
        m.filterActive = !m.filterActive;
        dc.Filter()->SetActive(m.filterActive);
        what = "filter active";
        break;
      case 4:
        m.filterLow = int(rng() % 15) - 5;
        dc.Filter()->Root()->Items(0) ? static_cast<TqcFilterCriteriaItem*>(dc.Filter()->Root()->Items(0))->SetValue(Variant(m.filterLow))
                                      : void();
        what = "filter value";
        break;
      case 5: {
        dc.BeginUpdate();
        for (int k = 0; k < 20; ++k) {
          int r = int(rng() % unsigned(dc.GetRecordCount()));
          dc.SetValue(r, item, m.RandomValue(item));
        }
        dc.EndUpdate();
        what = "values";
        break;
      }
      case 6:
        if (!providerMode) {
          int r = int(rng() % unsigned(dc.GetRecordCount()));
          dc.DeleteRecord(r);
          what = "delete";
        } else {
          src.Rows.push_back({m.RandomValue(0), m.RandomValue(1), m.RandomValue(2)});
          src.DataChanged();
          what = "source grew";
        }
        break;
      case 7:
        if (!providerMode) {
          int r = dc.InsertRecord(int(rng() % unsigned(dc.GetRecordCount())));
          dc.BeginUpdate();
          for (int i = 0; i < kItems; ++i) dc.SetValue(r, i, m.RandomValue(i));
          dc.EndUpdate();
          what = "insert";
        }
        break;
      case 8:
        m.caseInsensitive = !m.caseInsensitive;
        dc.SetOptions(m.caseInsensitive ? dc.GetOptions() | qcDcoBit(dcoCaseInsensitive)
                                        : dc.GetOptions() & ~qcDcoBit(dcoCaseInsensitive));
        what = "case option";
        break;
      case 9:
        if (dc.GetRowCount() > 0) dc.ChangeFocusedRowIndex(int(rng() % unsigned(dc.GetRowCount())));
        what = "focus";
        break;
      case 10:
        if (dc.GetRowCount() > 0) dc.ChangeRowSelection(int(rng() % unsigned(dc.GetRowCount())), true);
        what = "select";
        break;
      case 11: {
        static const char* prefixes[] = {"", "a", "B", "ab"};
        m.incremental = prefixes[rng() % 4];
        dc.SetIncrementalFilter(1, m.incremental);
        what = "incremental filter";
        break;
      }
      case 12:
        // Edit the focused record; the value may fail the filter while it is edited.
        if (dc.GetFocusedRecordIndex() >= 0 && dc.GetRowInfo(dc.GetFocusedRowIndex()).GroupIndex < 0) {
          dc.Edit();
          dc.SetEditValue(0, m.RandomValue(0));
          what = "edit";
        }
        break;
      case 13:
        if (rng() % 2)
          dc.Post();
        else
          dc.Cancel();
        what = "post or cancel";
        break;
    }
    m.Check(Format("step %d: %s", step, what.c_str()));
    if (::testing::Test::HasFatalFailure()) return;
  }
}
}  // namespace

TEST(qcDataControllerRandom, StoreModeInvariants) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    RunRandom(seed, false);
    if (HasFatalFailure()) return;
  }
}

TEST(qcDataControllerRandom, ProviderModeInvariants) {
  for (unsigned seed : {4u, 5u}) {
    SCOPED_TRACE(seed);
    RunRandom(seed, true);
    if (HasFatalFailure()) return;
  }
}

// The incremental search, over rows sorted by the searched text under both case
// options and a filter, finds the rows a plain scan in search order finds.
TEST(qcDataControllerRandom, SearchAgreesWithAScan) {
  std::mt19937 rng(11);
  const char* letters = "aAbB-c";
  auto randomText = [&](int maxLength) {
    String t;
    int n = int(rng() % unsigned(maxLength + 1));
    for (int i = 0; i < n; ++i) t += letters[rng() % 6];
    return t;
  };
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    TTestController dc({qcValueType<TqcStringValueType>(), qcValueType<TqcIntegerValueType>()});
    if (round % 2) dc.SetOptions(dc.GetOptions() | qcDcoBit(dcoCaseInsensitive));
    int n = 50 + int(rng() % 200);
    dc.BeginUpdate();
    dc.SetRecordCount(n);
    for (int r = 0; r < n; ++r) {
      if (rng() % 8) dc.SetValue(r, 0, Variant(randomText(4)));
      dc.SetValue(r, 1, Variant(int(rng() % 3)));
    }
    dc.EndUpdate();
    dc.ChangeSorting(0, soAscending);
    if (round % 3 == 0) {
      dc.Filter()->AddItem(nullptr, dc.Items[1].get(), foNotEqual, Variant(0), "0");
      dc.Filter()->SetActive(true);
    }
    int rows = dc.GetRowCount();
    if (rows == 0) continue;
    auto matches = [&](int row, const String& text) {
      return UpperCase(dc.GetDisplayText(dc.GetRowInfo(row).RecordIndex, 0)).rfind(UpperCase(text), 0) == 0;
    };
    for (int probe = 0; probe < 20; ++probe) {
      String text = randomText(3);
      if (text.empty()) text = "a";
      int start = int(rng() % unsigned(rows));
      dc.ChangeFocusedRowIndex(start);
      int expected = -1;
      for (int i = 0; i < rows && expected < 0; ++i)
        if (matches((start + i) % rows, text)) expected = (start + i) % rows;
      ASSERT_EQ(dc.Search()->Locate(0, text), expected >= 0) << text;
      ASSERT_EQ(dc.GetFocusedRowIndex(), expected >= 0 ? expected : start) << text;
      if (expected < 0) continue;
      bool forward = rng() % 2;
      int next = -1;
      for (int row = forward ? expected + 1 : expected - 1; row >= 0 && row < rows && next < 0; row += forward ? 1 : -1)
        if (matches(row, text)) next = row;
      ASSERT_EQ(dc.Search()->LocateNext(forward), next >= 0) << text << (forward ? " forward" : " backward");
      ASSERT_EQ(dc.GetFocusedRowIndex(), next >= 0 ? next : expected) << text;
    }
  }
}
