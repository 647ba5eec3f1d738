// Records that arrive in the order asked for already (a site list its relay or
// the client sorted) are found to be in order without sorting them again; the
// rows must be exactly what a sort gives, for data in order and for data out of
// order by as little as one pair.
#include <gtest/gtest.h>

#include "DataControllerTestSupport.h"

namespace {

const TqcValueTypeClass kSortedInt = qcValueType<TqcIntegerValueType>();
const TqcValueTypeClass kSortedStr = qcValueType<TqcStringValueType>();

struct TSortedInputCase {
  const char* What;
  TqcValueTypeClass Type;
  std::vector<Variant> Values;
  TqcDataSortOrder Order;
  std::vector<int> Rows;
};

TEST(qcDataControllerSortedInput, RowsAreWhatASortGives) {
  const Variant null = Variant::Null();
  const TSortedInputCase cases[] = {
      {"texts in order", kSortedStr, {Variant("a"), Variant("b"), Variant("c")}, soAscending, {0, 1, 2}},
      {"texts in order but the last two", kSortedStr, {Variant("a"), Variant("c"), Variant("b")}, soAscending, {0, 2, 1}},
      {"texts in order but the first two", kSortedStr, {Variant("b"), Variant("a"), Variant("c")}, soAscending, {1, 0, 2}},
      {"equal texts keep the records' order", kSortedStr, {Variant("x"), Variant("x"), Variant("x")}, soAscending, {0, 1, 2}},
      {"descending asked of ascending texts", kSortedStr, {Variant("a"), Variant("b"), Variant("c")}, soDescending, {2, 1, 0}},
      {"long texts alike in their first bytes, in order", kSortedStr,
       {Variant("SITE-0001-a"), Variant("SITE-0001-b"), Variant("SITE-0001-c")}, soAscending, {0, 1, 2}},
      {"long texts alike in their first bytes, one pair out", kSortedStr,
       {Variant("SITE-0001-a"), Variant("SITE-0001-c"), Variant("SITE-0001-b")}, soAscending, {0, 2, 1}},
      {"null first, in order", kSortedStr, {null, Variant("a"), Variant("b")}, soAscending, {0, 1, 2}},
      {"null last, out of order", kSortedStr, {Variant("a"), null}, soAscending, {1, 0}},
      {"integers in order with a tie", kSortedInt, {Variant(1), Variant(2), Variant(2), Variant(3)}, soAscending,
       {0, 1, 2, 3}},
      {"integers, one pair out", kSortedInt, {Variant(1), Variant(3), Variant(2)}, soAscending, {0, 2, 1}},
      {"integers in descending order asked descending", kSortedInt, {Variant(9), Variant(5), Variant(-1)},
       soDescending, {0, 1, 2}},
  };
  for (const TSortedInputCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTestController dc({c.Type});
    std::vector<std::vector<Variant>> rows;
    for (const Variant& v : c.Values) rows.push_back({v});
    dc.Fill(rows);
    dc.ChangeSorting(0, c.Order);
    EXPECT_EQ(dc.RowRecords(), c.Rows);
  }
}

// A list sorted once, then loaded again out of order, is sorted again; and the
// other way round.
TEST(qcDataControllerSortedInput, ANewLoadIsSortedAfresh) {
  TTestController dc({kSortedStr});
  dc.Fill({{Variant("a")}, {Variant("b")}, {Variant("c")}});
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1, 2}));
  dc.Fill({{Variant("c")}, {Variant("a")}, {Variant("b")}});
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 2, 0}));
  dc.Fill({{Variant("a")}, {Variant("b")}, {Variant("c")}, {Variant("d")}});
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
