// The filter value list of an item: its entries against the list that
// inserting the same records one by one gives.
#include <gtest/gtest.h>

#include <cmath>

#include "DataControllerTestSupport.h"
#include "controls/qcDataUtils.h"

namespace qcFilterValueListTest {

Variant N() { return Variant::Null(); }
Variant Cur(double d) { return Variant::FromCurrency(Currency(std::llround(d * 10000))); }
Variant Dbl(double d) { return Variant::FromFloat(varDouble, d); }
Variant Date(double d) { return Variant::FromFloat(varDate, d); }

class TValueListController : public TTestController {
public:
  bool GetFilterDataValueSortByDisplayText(int) override { return ByDisplayText; }
  bool ByDisplayText = false;
};

// One column of values; the data source keeps each variant as it is.
struct TOneColumn {
  explicit TOneColumn(const std::vector<Variant>& AValues) {
    dc.AddTestItem(nullptr);
    for (const Variant& v : AValues) src.Rows.push_back({v});
    dc.SetCustomDataSource(&src);
  }
  TValueListController dc;
  TTableSource src;
};

// kind:text:value-type per entry, so that an entry kept from another record
// (another text or type for an equal value) shows.
std::vector<String> Describe(const TqcFilterValueList& AList) {
  std::vector<String> r;
  for (int i = 0; i < AList.Count(); ++i) {
    const TqcFilterValueItem& e = AList.Items(i);
    r.push_back(Format("%d:%s:%d", int(e.Kind), e.DisplayText.c_str(), int(e.Value.VType())));
  }
  return r;
}

// What inserting every record's value one by one gives.
std::vector<String> InsertedOneByOne(TOneColumn& AColumn) {
  TValueListController& dc = AColumn.dc;
  auto list = dc.Filter()->CreateDataValueList();
  list->SortByDisplayText = dc.GetFilterDataValueSortByDisplayText(0);
  list->Add(fviAll, N(), "(All)", false);
  list->Add(fviCustom, N(), "(Custom...)", false);
  bool blank = false;
  TqcCustomDataField* f = dc.GetItemField(0);
  for (int r = 0; r < dc.GetRecordCount(); ++r) {
    Variant v = dc.GetFieldValue(r, f);
    if (v.IsNull()) {
      blank = true;
      continue;
    }
    list->Add(fviValue, v, dc.GetFieldDisplayText(r, f), false);
  }
  if (blank) {
    list->Add(fviBlanks, N(), "(Blanks)", false);
    list->Add(fviNonBlanks, N(), "(NonBlanks)", false);
  }
  return Describe(*list);
}

std::vector<String> Loaded(TOneColumn& AColumn) {
  auto list = AColumn.dc.Filter()->CreateDataValueList();
  list->Load(0);
  return Describe(*list);
}

struct TCase {
  const char* Name;
  std::vector<Variant> Values;
  bool CaseInsensitive = false;
  bool ByDisplayText = false;
  int MaxCount = 0;
};

TEST(FilterValueList, LoadGivesTheEntriesOfInsertingOneByOne) {
  std::vector<Variant> many;
  for (int i = 0; i < 500; ++i) many.push_back(Variant((i * 7919) % 211));  // 211 distinct, shuffled
  const TCase cases[] = {
      {"integers with nulls and duplicates", {Variant(3), N(), Variant(1), Variant(3), Variant(2), N(), Variant(1)}},
      {"no records", {}},
      {"only nulls", {N(), N()}},
      {"texts", {Variant("pear"), Variant("Apple"), Variant("apple"), Variant("pear"), Variant("")}},
      {"texts without regard to case", {Variant("pear"), Variant("Apple"), Variant("apple"), Variant("PEAR")}, true},
      {"numbers of mixed types", {Variant(2), Dbl(1.5), Cur(2), Date(1), Dbl(2.0), Variant(1), Cur(1.5)}},
      {"Booleans", {Variant(true), Variant(false), Variant(true)}},
      {"texts and numbers mixed", {Variant("10"), Variant(9), Variant("abc"), Variant(10), Variant("9"), Variant("x")}},
      {"numbers and Booleans mixed", {Variant(0), Variant(true), Variant(false), Variant(-1), Variant(1)}},
      {"NaN among numbers", {Dbl(1), Dbl(std::nan("")), Dbl(0), Dbl(1)}},
      {"by display text", {Variant(10), Variant(9), Variant(100), Variant(9)}, false, true},
      {"by display text without regard to case",
       {Variant("b"), Variant("A"), Variant("B"), Variant("a")}, true, true},
      {"a maximum smaller than the distinct values", {Variant(5), Variant(1), Variant(5), Variant(4), Variant(2)}, false,
       false, 5},
      {"a maximum that leaves no room", {Variant(5), Variant(1)}, false, false, 2},
      {"many values, a maximum", many, false, false, 40},
      {"many values", many},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOneColumn column(c.Values);
    column.dc.ByDisplayText = c.ByDisplayText;
    if (c.CaseInsensitive) column.dc.Filter()->SetOptions({fcoCaseInsensitive});
    column.dc.Filter()->SetMaxValueListCount(c.MaxCount);
    EXPECT_EQ(Loaded(column), InsertedOneByOne(column));
  }
}

TEST(FilterValueList, ValuesAreSortedOnceWithTheFirstRecordOfEachKept) {
  struct {
    const char* Name;
    std::vector<Variant> Values;
    bool CaseInsensitive;
    int MaxCount;
    std::vector<String> Texts;
  } cases[] = {
      {"sorted, nulls give the blank entries", {Variant(3), N(), Variant(1), Variant(3)}, false, 0,
       {"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "1", "3"}},
      {"the first spelling stays", {Variant("b"), Variant("a"), Variant("B"), Variant("A")}, true, 0,
       {"(All)", "(Custom...)", "a", "b"}},
      {"a maximum keeps the values met first", {Variant(5), Variant(1), Variant(4), Variant(2), Variant(3)}, false, 5,
       {"(All)", "(Custom...)", "1", "4", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOneColumn column(c.Values);
    if (c.CaseInsensitive) column.dc.Filter()->SetOptions({fcoCaseInsensitive});
    column.dc.Filter()->SetMaxValueListCount(c.MaxCount);
    auto list = column.dc.Filter()->CreateDataValueList();
    list->Load(0);
    std::vector<String> texts;
    for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Items(i).DisplayText);
    EXPECT_EQ(texts, c.Texts);
  }
}

TEST(FilterValueList, RecordsTheFilterHidesStillGiveTheirValues) {
  TOneColumn column({Variant("b"), Variant("a"), N(), Variant("c")});
  column.dc.Filter()->AddItem(nullptr, column.dc.GetItemField(0), foEqual, Variant("a"), "a");
  column.dc.Filter()->SetActive(true);
  ASSERT_EQ(column.dc.GetRowCount(), 1);
  auto list = column.dc.Filter()->CreateDataValueList();
  list->Load(0);
  std::vector<String> texts;
  for (int i = 0; i < list->Count(); ++i) texts.push_back(list->Items(i).DisplayText);
  EXPECT_EQ(texts, (std::vector<String>{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)", "a", "b", "c"}));
}

}  // namespace qcFilterValueListTest
