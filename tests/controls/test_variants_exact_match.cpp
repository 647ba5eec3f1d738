/*
 * Checks qcVarIsExactMatch against a table of value pairs: a pair matches only when type and value
 * both agree, and a reference is compared by the value it refers to.
 */
#include <gtest/gtest.h>

#include "qcVariants.h"

TEST(qcVariants, ExactMatchWantsTheSameTypeAndAnExactlyEqualValue) {
  Variant target(String("x"));
  Variant ref = Variant::RefTo(target);
  Variant flaggedTrue(true);
  // The variant still holds true itself; the flag alone sets its row apart from Variant(true), so
  // the two must not match.
  flaggedTrue.SetByRef(true);
  struct TCase {
    Variant A, B;
    bool Match;
  };
  const TCase cases[] = {
      {Variant(3), Variant(3), true},
      {Variant(3), Variant(3.0), false},                   // equal, but not the same type
      {Variant(int64_t(3)), Variant(3), false},
      {Variant(true), Variant(true), true},
      {Variant(true), Variant(-1), false},
      {Variant(String("True")), Variant(true), false},
      {Variant(String("a")), Variant(String("a")), true},
      {Variant(String("a")), Variant(String("A")), false},
      {Variant::Null(), Variant::Null(), true},
      {Variant::Null(), Variant(), false},                 // Null is not Empty
      {ref, Variant(String("x")), true},                   // a reference is followed
      {Variant(String("x")), ref, true},
      {ref, Variant(String("y")), false},
      {flaggedTrue, Variant(true), false},                 // a by-reference flag is a type of its own
      {Variant::FromDate(2.5), Variant(2.5), false},
      {Variant::FromDate(2.5), Variant::FromDate(2.5), true},
  };
  // EXPECT_EQ carries on after a mismatch, and the streamed index names the row, counted from
  // zero: 13 is the flaggedTrue pair.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(qcVarIsExactMatch(cases[i].A, cases[i].B), cases[i].Match) << i;
}
