#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "controls/qcFilterConsts.h"
#include "controls/qcVariants.h"

namespace {
Variant Str(const char* s) { return Variant(String(s)); }

TDateTime gToday = 0;
TDateTime FixedToday() { return gToday; }

// Fixes "today" and the locale's week start for one test.
class qcFilterDates : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = FormatSettings();
    qcFilterTodayProc = FixedToday;
  }
  void TearDown() override {
    qcFilterTodayProc = nullptr;
    FormatSettings() = FSaved;
  }
  TFormatSettings FSaved;
};
}  // namespace

TEST(qcFilter, EmptyCriteriaPassEveryRecord) {
  TTestCriteria c;
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_TRUE(c.Passes({}));
  EXPECT_EQ(c.Root()->BoolOperatorKind(), fboAnd);
  EXPECT_EQ(c.Root()->Items(0), nullptr);
  EXPECT_EQ(c.Root()->Items(-1), nullptr);
}

TEST(qcFilter, OperatorTable) {
  struct Case {
    TqcFilterOperatorKind kind;
    Variant criteria, value;
    bool passes;
  } cases[] = {
      {foEqual, Variant(5), Variant(5), true},
      {foEqual, Variant(5), Variant(5.0), true},
      {foEqual, Str("abc"), Str("abc"), true},
      {foEqual, Str("abc"), Str("ABC"), false},
      {foEqual, Variant(5), Variant::Null(), false},
      {foNotEqual, Variant(5), Variant(6), true},
      {foNotEqual, Variant(5), Variant::Null(), true},
      {foLess, Variant(5), Variant(4), true},
      {foLess, Variant(5), Variant(5), false},
      {foLessEqual, Variant(5), Variant(5), true},
      {foGreater, Variant(5), Variant(6), true},
      {foGreater, Variant(5), Variant::Null(), false},  // Null is less than any value
      {foGreaterEqual, Variant(5), Variant(5), true},
      {foLike, Str("ab%"), Str("abc"), true},
      {foLike, Str("ab%"), Str("xabc"), false},
      {foLike, Str("_b_"), Str("abc"), true},
      {foLike, Str("%"), Variant::Null(), true},  // a Null value reads as the empty text
      {foNotLike, Str("ab%"), Str("xabc"), true},
      {foBetween, Variant::ArrayOf({1, 5}), Variant(1), true},
      {foBetween, Variant::ArrayOf({1, 5}), Variant(5), true},
      {foBetween, Variant::ArrayOf({1, 5}), Variant(6), false},
      {foNotBetween, Variant::ArrayOf({1, 5}), Variant(0), true},
      {foNotBetween, Variant::ArrayOf({1, 5}), Variant(6), true},
      {foNotBetween, Variant::ArrayOf({1, 5}), Variant(3), false},
      {foInList, Variant::ArrayOf({1, 2, 3}), Variant(2), true},
      {foInList, Variant::ArrayOf({1, 2, 3}), Variant(4), false},
      {foNotInList, Variant::ArrayOf({1, 2, 3}), Variant(4), true},
      {foNull, Variant::Null(), Variant::Null(), true},
      {foNull, Variant::Null(), Str(""), false},
      {foNotNull, Variant::Null(), Variant(1), true},
      {foNotNull, Variant::Null(), Variant::Null(), false},
      {foEqual, Variant::FromCurrency(15000), Variant(1.5), true},
  };
  int i = 0;
  for (auto& cs : cases) {
    TTestCriteria c;
    c.Add(nullptr, "A", cs.kind, cs.criteria);
    EXPECT_EQ(c.Passes({{c.F("A"), cs.value}}), cs.passes) << "case " << i;
    ++i;
  }
}

TEST(qcFilter, NullValueSwitchesTheOperatorButKeepsTheKind) {
  TTestCriteria c;
  auto* eq = c.Add(nullptr, "A", foEqual, Variant::Null());
  auto* notLike = c.Add(nullptr, "B", foNotLike, Variant::Null());
  auto* like = c.Add(nullptr, "C", foLike, Str("x%"));
  EXPECT_EQ(eq->OperatorKind(), foEqual);
  EXPECT_EQ(eq->Operator()->ClassName(), "TqcFilterNullOperator");
  EXPECT_EQ(notLike->OperatorKind(), foNotLike);
  EXPECT_EQ(notLike->Operator()->ClassName(), "TqcFilterNotNullOperator");
  EXPECT_EQ(like->Operator()->ClassName(), "TqcFilterLikeOperator");
  EXPECT_EQ(eq->DisplayValue(), "blank");
  EXPECT_TRUE(c.Passes({{c.F("A"), Variant::Null()}, {c.F("B"), Variant(1)}, {c.F("C"), Str("xy")}}));
  EXPECT_FALSE(c.Passes({{c.F("A"), Str("")}, {c.F("B"), Variant(1)}, {c.F("C"), Str("xy")}}));
  c.SetOptions({fcoSoftNull});  // empty texts count as null
  EXPECT_TRUE(c.Passes({{c.F("A"), Str("")}, {c.F("B"), Variant(1)}, {c.F("C"), Str("xy")}}));
  EXPECT_FALSE(c.Passes({{c.F("A"), Str("")}, {c.F("B"), Str("")}, {c.F("C"), Str("xy")}}));
  // Giving the item a value brings the operator of its kind back.
  eq->SetValue(Variant(3));
  EXPECT_EQ(eq->Operator()->ClassName(), "TqcFilterEqualOperator");
}

TEST(qcFilter, BoolListTruthTables) {
  struct Case {
    TqcFilterBoolOperatorKind kind;
    bool ff, ft, tf, tt;
  } cases[] = {
      {fboAnd, false, false, false, true},
      {fboOr, false, true, true, true},
      {fboNotAnd, true, true, true, false},
      {fboNotOr, true, false, false, false},
  };
  for (auto& cs : cases) {
    TTestCriteria c;
    auto* list = c.Root()->AddItemList(cs.kind);
    c.Add(list, "A", foEqual, Variant(1));
    c.Add(list, "B", foEqual, Variant(1));
    auto eval = [&](bool a, bool b) { return c.Passes({{c.F("A"), Variant(a ? 1 : 0)}, {c.F("B"), Variant(b ? 1 : 0)}}); };
    EXPECT_EQ(eval(false, false), cs.ff) << int(cs.kind);
    EXPECT_EQ(eval(false, true), cs.ft) << int(cs.kind);
    EXPECT_EQ(eval(true, false), cs.tf) << int(cs.kind);
    EXPECT_EQ(eval(true, true), cs.tt) << int(cs.kind);
  }
  // A NOT list with one child is the negation of that child.
  for (auto kind : {fboNotAnd, fboNotOr}) {
    TTestCriteria c;
    c.Root()->SetBoolOperatorKind(kind);
    c.Add(nullptr, "A", foEqual, Variant(1));
    EXPECT_FALSE(c.Passes({{c.F("A"), Variant(1)}}));
    EXPECT_TRUE(c.Passes({{c.F("A"), Variant(2)}}));
  }
}

namespace {
// Counts the values read, to show that lists evaluate every child.
class TCountingItem : public TTestFilterItem {
public:
  using TTestFilterItem::TTestFilterItem;
  static inline int Reads = 0;
  Variant GetDataValue(void* AData) override {
    ++Reads;
    return TTestFilterItem::GetDataValue(AData);
  }
};
class TCountingCriteria : public TTestCriteria {
public:
  TqcFilterCriteriaItemClass GetItemClass() override { return qcFilterCriteriaItemClass<TCountingItem>(); }
};
}  // namespace

TEST(qcFilter, ListsEvaluateEveryChildWithoutShortCut) {
  TCountingCriteria c;
  c.Add(nullptr, "A", foEqual, Variant(1));
  c.Add(nullptr, "B", foEqual, Variant(1));
  c.Add(nullptr, "C", foEqual, Variant(1));
  TCountingItem::Reads = 0;
  EXPECT_FALSE(c.Passes({{c.F("A"), Variant(0)}}));
  EXPECT_EQ(TCountingItem::Reads, 3);
}

TEST(qcFilter, CaseInsensitiveComparisonAndLike) {
  TTestCriteria c;
  c.Add(nullptr, "A", foEqual, Str("abc"));
  c.Add(nullptr, "B", foLike, Str("ab%"));
  TTestRecord rec{{c.F("A"), Str("ABC")}, {c.F("B"), Str("ABC")}};
  EXPECT_FALSE(c.Passes(rec));
  c.SetOptions({fcoCaseInsensitive});
  EXPECT_TRUE(c.Passes(rec));
  TTestCriteria u;
  u.SetOptions({fcoCaseInsensitive});
  u.Add(nullptr, "A", foEqual, Str("\xC3\xA9t\xC3\xA9"));  // "été" against "ÉTÉ"
  EXPECT_TRUE(u.Passes({{u.F("A"), Str("\xC3\x89T\xC3\x89")}}));
}

TEST(qcFilter, ComparisonErrorsRaiseUnlessSoftCompare) {
  struct Case {
    TqcFilterOperatorKind kind;
    Variant criteria, value;
  } cases[] = {
      {foEqual, Variant(5), Str("abc")},           // text that is no number
      {foLess, Variant(5), Variant()},             // Empty
      {foBetween, Variant(5), Variant(5)},         // BETWEEN without an array of two
      {foBetween, Variant::ArrayOf({1, 2, 3}), Variant(2)},
      {foNotBetween, Variant::ArrayOf({1}), Variant(2)},
      {foInList, Variant(5), Variant(5)},          // IN without an array
      {foThisYear, Variant::Null(), Str("abc")},
  };
  int i = 0;
  for (auto& cs : cases) {
    TTestCriteria c;
    c.Add(nullptr, "A", cs.kind, cs.criteria);
    TTestRecord rec{{c.F("A"), cs.value}};
    EXPECT_THROW(c.Passes(rec), EVariantError) << "case " << i;
    c.SetOptions({fcoSoftCompare});
    EXPECT_FALSE(c.Passes(rec)) << "case " << i;
    // Under OR the failing item is only one false among others.
    c.Root()->SetBoolOperatorKind(fboOr);
    c.Add(nullptr, "B", foEqual, Variant(1));
    rec[c.F("B")] = Variant(1);
    EXPECT_TRUE(c.Passes(rec)) << "case " << i;
    ++i;
  }
}

TEST(qcFilter, ChangeNotification) {
  TTestCriteria c;
  c.ChangeCount = 0;
  c.Add(nullptr, "A", foEqual, Variant(1));
  EXPECT_EQ(c.ChangeCount, 1);
  c.BeginUpdate();
  c.Add(nullptr, "B", foEqual, Variant(1));
  c.SetOptions({fcoSoftNull});
  c.Root()->AddItemList(fboOr);
  EXPECT_EQ(c.ChangeCount, 1);
  c.EndUpdate();
  EXPECT_EQ(c.ChangeCount, 2);
  c.BeginUpdate();
  c.EndUpdate();  // notifies even when nothing changed
  EXPECT_EQ(c.ChangeCount, 3);
  c.EndUpdate();  // an unbalanced EndUpdate does nothing
  EXPECT_EQ(c.ChangeCount, 3);
  EXPECT_EQ(c.LockCount(), 0);
  c.SetOptions({fcoSoftNull});  // same value: no change
  EXPECT_EQ(c.ChangeCount, 3);
  delete c.Root()->Items(0);  // destroying an item takes it out of its list
  EXPECT_EQ(c.Root()->Count(), 2);
  EXPECT_EQ(c.ChangeCount, 4);
  c.Clear();
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.ChangeCount, 5);
  c.RestoreDefaults();
  EXPECT_EQ(c.Options(), TqcFilterCriteriaOptions());
}

TEST(qcFilter, RemoveItemByItemLink) {
  TTestCriteria c;
  c.Add(nullptr, "X", foEqual, Variant(1));
  auto* orList = c.Root()->AddItemList(fboOr);
  c.Add(orList, "A", foEqual, Variant(1));
  c.Add(orList, "B", foEqual, Variant(2));
  c.ChangeCount = 0;
  c.RemoveItemByItemLink(c.F("A"));
  EXPECT_EQ(c.ChangeCount, 1);
  ASSERT_EQ(c.Root()->Count(), 2);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(c.Root()->Items(0))->ItemLink(), c.F("X"));
  auto* moved = static_cast<TqcFilterCriteriaItem*>(c.Root()->Items(1));
  EXPECT_EQ(moved->ItemLink(), c.F("B"));
  EXPECT_EQ(moved->Parent(), c.Root());
  EXPECT_EQ(c.GetFilterText(), "(X = 1) AND (B = 2)");

  // Nothing bound to the link: no notification, and the lock is released.
  c.RemoveItemByItemLink(c.F("D"));
  EXPECT_EQ(c.ChangeCount, 1);
  EXPECT_EQ(c.LockCount(), 0);
}

TEST(qcFilter, RemovingKeepsNegationsAndLeavesNoEmptyList) {
  {
    // A NOT OR list left with one child stays, so the negation is kept.
    TTestCriteria c;
    c.Add(nullptr, "X", foEqual, Variant(1));
    auto* notOr = c.Root()->AddItemList(fboNotOr);
    c.Add(notOr, "A", foEqual, Variant(1));
    c.Add(notOr, "B", foEqual, Variant(2));
    c.RemoveItemByItemLink(c.F("A"));
    EXPECT_EQ(c.GetFilterText(), "(X = 1) AND (NOT ((B = 2)))");
    EXPECT_FALSE(c.Passes({{c.F("X"), Variant(1)}, {c.F("B"), Variant(2)}}));
  }
  {
    // Lists emptied by the removal go, up to the root, so nothing passes by accident.
    TTestCriteria c;
    c.Root()->SetBoolOperatorKind(fboOr);
    c.Add(nullptr, "X", foEqual, Variant(1));
    auto* outer = c.Root()->AddItemList(fboAnd);
    auto* inner = outer->AddItemList(fboOr);
    c.Add(inner, "A", foEqual, Variant(1));
    c.Add(inner, "A", foEqual, Variant(2));
    c.RemoveItemByItemLink(c.F("A"));
    EXPECT_EQ(c.Root()->Count(), 1);
    EXPECT_EQ(c.GetFilterText(), "(X = 1)");
    EXPECT_FALSE(c.Passes({{c.F("X"), Variant(2)}}));
  }
  {
    // Every item of the link goes, wherever it is.
    TTestCriteria c;
    c.Add(nullptr, "A", foEqual, Variant(1));
    auto* l = c.Root()->AddItemList(fboAnd);
    c.Add(l, "A", foGreater, Variant(0));
    c.Add(l, "B", foEqual, Variant(1));
    c.Add(l, "C", foEqual, Variant(1));
    c.RemoveItemByItemLink(c.F("A"));
    EXPECT_EQ(c.FindItemByItemLink(c.F("A")), nullptr);
    EXPECT_EQ(c.GetFilterText(), "((B = 1) AND (C = 1))");
  }
}

TEST(qcFilter, FindItemByItemLinkIsDepthFirst) {
  TTestCriteria c;
  auto* l = c.Root()->AddItemList(fboOr);
  auto* first = c.Add(l, "A", foEqual, Variant(1));
  c.Add(nullptr, "A", foEqual, Variant(2));
  EXPECT_EQ(c.FindItemByItemLink(c.F("A")), first);
  EXPECT_EQ(c.FindItemByItemLink(c.F("X")), nullptr);
}

TEST_F(qcFilterDates, RangesAcrossMonthAndYearEnds) {
  struct Case {
    TDateTime today;
    TqcFilterOperatorKind kind;
    TDateTime start, finish;
  } cases[] = {
      {EncodeDate(2024, 1, 15), foThisMonth, EncodeDate(2024, 1, 1), EncodeDate(2024, 2, 1)},
      {EncodeDate(2024, 1, 15), foLastMonth, EncodeDate(2023, 12, 1), EncodeDate(2024, 1, 1)},
      {EncodeDate(2024, 12, 20), foNextMonth, EncodeDate(2025, 1, 1), EncodeDate(2025, 2, 1)},
      {EncodeDate(2024, 11, 20), foNextMonth, EncodeDate(2024, 12, 1), EncodeDate(2025, 1, 1)},
      {EncodeDate(2024, 12, 31), foThisMonth, EncodeDate(2024, 12, 1), EncodeDate(2025, 1, 1)},
      {EncodeDate(2024, 12, 31), foTomorrow, EncodeDate(2025, 1, 1), EncodeDate(2025, 1, 2)},
      {EncodeDate(2024, 1, 1), foYesterday, EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 1)},
      {EncodeDate(2024, 3, 1), foToday, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2)},
      {EncodeDate(2024, 6, 9), foLastYear, EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1)},
      {EncodeDate(2024, 6, 9), foThisYear, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)},
      {EncodeDate(2024, 6, 9), foNextYear, EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1)},
  };
  for (auto& cs : cases) {
    gToday = cs.today + 0.6;  // the time of day plays no part
    TTestCriteria c;
    auto* item = c.Add(nullptr, "D", cs.kind, Variant::Null());
    auto* op = dynamic_cast<TqcFilterDateOperator*>(item->Operator());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Start, cs.start) << int(cs.kind) << " on " << DateToStr(cs.today);
    EXPECT_EQ(op->Finish, cs.finish) << int(cs.kind) << " on " << DateToStr(cs.today);
    EXPECT_TRUE(c.Passes({{c.F("D"), Variant::FromDate(cs.start)}}));
    EXPECT_TRUE(c.Passes({{c.F("D"), Variant::FromDate(cs.finish - 0.001)}}));
    EXPECT_FALSE(c.Passes({{c.F("D"), Variant::FromDate(cs.finish)}}));
    EXPECT_FALSE(c.Passes({{c.F("D"), Variant::FromDate(cs.start - 0.001)}}));
    EXPECT_FALSE(c.Passes({{c.F("D"), Variant::Null()}}));
  }
}

TEST_F(qcFilterDates, WeeksFollowTheLocalesFirstDay) {
  gToday = EncodeDate(2024, 1, 21);  // a Sunday
  struct Case {
    int firstDay;  // 0 = Monday ... 6 = Sunday
    TqcFilterOperatorKind kind;
    TDateTime start;
  } cases[] = {
      {0, foThisWeek, EncodeDate(2024, 1, 15)}, {6, foThisWeek, EncodeDate(2024, 1, 21)},
      {0, foLastWeek, EncodeDate(2024, 1, 8)},  {6, foLastWeek, EncodeDate(2024, 1, 14)},
      {0, foNextWeek, EncodeDate(2024, 1, 22)}, {6, foNextWeek, EncodeDate(2024, 1, 28)},
  };
  for (auto& cs : cases) {
    FormatSettings().FirstDayOfWeek = cs.firstDay;
    TTestCriteria c;
    auto* op = dynamic_cast<TqcFilterDateOperator*>(c.Add(nullptr, "D", cs.kind, Variant::Null())->Operator());
    EXPECT_EQ(op->Start, cs.start) << cs.firstDay << " " << int(cs.kind);
    EXPECT_EQ(op->Finish, cs.start + 7) << cs.firstDay << " " << int(cs.kind);
  }
  // The week of 31 December 2024 (a Tuesday) runs into the next year.
  gToday = EncodeDate(2024, 12, 31);
  FormatSettings().FirstDayOfWeek = 0;
  TTestCriteria c;
  auto* op = dynamic_cast<TqcFilterDateOperator*>(c.Add(nullptr, "D", foThisWeek, Variant::Null())->Operator());
  EXPECT_EQ(op->Start, EncodeDate(2024, 12, 30));
  EXPECT_EQ(op->Finish, EncodeDate(2025, 1, 6));
  // Ranges follow "today" whenever the criteria change.
  gToday = EncodeDate(2025, 1, 8);
  c.SetMaxValueListCount(1);
  EXPECT_EQ(op->Start, EncodeDate(2025, 1, 6));
}

TEST(qcFilter, DisplayValuesForCaptions) {
  size_t pos = 0;
  String text = " a ; b;c ";
  EXPECT_EQ(qcFilterExtractListItem(text, pos), "a");
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(qcFilterExtractListItem(text, pos), "b");
  EXPECT_EQ(qcFilterExtractListItem(text, pos), "c");
  EXPECT_EQ(pos, text.size() + 1);
  EXPECT_EQ(qcFilterExtractListItem(text, pos), "");

  TTestCriteria c;
  auto* between = c.Add(nullptr, "A", foBetween, Variant::ArrayOf({1, 5}), " 1 ; 5 ");
  auto* in = c.Add(nullptr, "A", foInList, Variant::ArrayOf({1, 2, 3}), "1;2 ; 3");
  auto* like = c.Add(nullptr, "A", foLike, Str("%ab%"), "%ab%");
  auto* null = c.Add(nullptr, "A", foNull, Variant::Null());
  auto* today = c.Add(nullptr, "A", foToday, Variant::Null(), "today");
  EXPECT_EQ(between->GetDisplayText(), "1 and 5");
  EXPECT_EQ(in->GetDisplayText(), "(1, 2, 3)");
  EXPECT_EQ(like->GetDisplayText(), "%ab%");
  EXPECT_EQ(null->GetDisplayText(), "blank");
  EXPECT_EQ(today->GetDisplayText(), "");
  c.SetOptions({fcoShowOperatorDescription});
  EXPECT_EQ(like->GetDisplayText(), "ab");
  EXPECT_EQ(null->GetDisplayText(), "");
  EXPECT_EQ(like->Operator()->GetDescription(), "contains");
}

TEST(qcFilter, OperatorTextsAndTheLoaderHook) {
  TTestCriteria c;
  struct Case {
    TqcFilterOperatorKind kind;
    Variant value;
    const char* symbol;
    const char* description;
  } cases[] = {
      {foEqual, Variant(1), "=", "equals"},
      {foNotEqual, Variant(1), "<>", "does not equal"},
      {foLessEqual, Variant(1), "<=", "is less than or equal to"},
      {foLike, Str("ab%"), "LIKE", "begins with"},
      {foLike, Str("%ab"), "LIKE", "ends with"},
      {foLike, Str("a%b"), "LIKE", "like"},
      {foNotLike, Str("ab%"), "NOT LIKE", "does not begin with"},
      {foNotLike, Str("%ab"), "NOT LIKE", "does not end with"},
      {foNotLike, Str("%ab%"), "NOT LIKE", "does not contain"},
      {foNotLike, Str("ab"), "NOT LIKE", "not like"},
      {foNotBetween, Variant::ArrayOf({1, 2}), "NOT BETWEEN", "not between"},
      {foNotInList, Variant::ArrayOf({1}), "NOT IN", "not in"},
      {foLastMonth, Variant::Null(), "is last month", "is last month"},
      {foNull, Variant::Null(), "=", "is blank"},
      {foNotNull, Variant::Null(), "<>", "is not blank"},
  };
  for (auto& cs : cases) {
    auto* item = c.Add(nullptr, "A", cs.kind, cs.value);
    EXPECT_EQ(item->Operator()->GetOperatorText(), cs.symbol);
    EXPECT_EQ(item->Operator()->GetDescription(), cs.description);
  }
  qcFilterGetResourceStringProc = [](const TResStringRec* rs) -> String { return String("<") + rs->Text + ">"; };
  auto* item = c.Add(nullptr, "A", foGreater, Variant(1));
  EXPECT_EQ(item->Operator()->GetDescription(), "<is greater than>");
  qcFilterGetResourceStringProc = nullptr;
  EXPECT_EQ(item->Operator()->GetDescription(), "is greater than");
}

TEST(qcFilter, ValueList) {
  TTestCriteria c;
  auto list = c.CreateValueList();
  list->Add(fviValue, Variant(5), "5", false);
  list->Add(fviValue, Variant(1), "1", false);
  list->Add(fviAll, Variant::Null(), "(All)", false);
  list->Add(fviValue, Variant(3), "3", false);
  list->Add(fviValue, Variant(3), "three", false);  // a duplicate value is dropped
  list->Add(fviCustom, Variant::Null(), "(Custom...)", false);
  list->Add(fviValue, Variant(0), "0", true);       // at the end, unsorted
  ASSERT_EQ(list->Count(), 6);
  EXPECT_EQ(list->Items(0).Kind, fviAll);
  EXPECT_EQ(list->Items(1).Kind, fviCustom);
  EXPECT_EQ(list->Items(2).Value.AsInteger(), 1);
  EXPECT_EQ(list->Items(3).Value.AsInteger(), 3);
  EXPECT_EQ(list->Items(4).Value.AsInteger(), 5);
  EXPECT_EQ(list->Items(5).Value.AsInteger(), 0);

  int index = -1;
  EXPECT_TRUE(list->Find(Variant(3), "", index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(list->Find(Variant(4), "", index));
  EXPECT_EQ(index, 4);

  // Criteria items map to entries.
  list->Add(fviBlanks, Variant::Null(), "(Blanks)", false);
  auto* eq3 = c.Add(nullptr, "A", foEqual, Variant(3));
  auto* eq9 = c.Add(nullptr, "A", foEqual, Variant(9));
  auto* blank = c.Add(nullptr, "A", foEqual, Variant::Null());
  auto* nonBlank = c.Add(nullptr, "A", foNotEqual, Variant::Null());
  auto* greater = c.Add(nullptr, "A", foGreater, Variant(3));
  auto* nested = c.Add(c.Root()->AddItemList(fboOr), "A", foEqual, Variant(3));
  EXPECT_EQ(list->GetIndexByCriteriaItem(nullptr), -1);
  EXPECT_EQ(list->GetIndexByCriteriaItem(eq3), 4);
  EXPECT_EQ(list->GetIndexByCriteriaItem(eq9), 0);  // (All)
  EXPECT_EQ(list->GetIndexByCriteriaItem(blank), 2);
  EXPECT_EQ(list->GetIndexByCriteriaItem(nonBlank), -1);  // no (NonBlanks) entry
  EXPECT_EQ(list->GetIndexByCriteriaItem(greater), 1);
  EXPECT_EQ(list->GetIndexByCriteriaItem(nested), 1);
}

TEST(qcFilter, ValueListLimitsSortsByTextAndFindsTheLeftmost) {
  TTestCriteria c;
  c.SetMaxValueListCount(3);
  auto list = c.CreateValueList();
  list->Add(fviAll, Variant::Null(), "(All)", false);
  list->Add(fviCustom, Variant::Null(), "(Custom...)", false);
  list->Add(fviValue, Variant(1), "1", false);
  list->Add(fviValue, Variant(2), "2", false);  // the list is full
  EXPECT_EQ(list->Count(), 3);
  list->Add(fviValue, Variant(2), "2", true);   // but values at the end still come
  EXPECT_EQ(list->Count(), 4);

  TTestCriteria t;
  t.SetOptions({fcoCaseInsensitive});
  auto byText = t.CreateValueList();
  byText->SortByDisplayText = true;
  for (const char* s : {"pear", "Apple", "apple", "fig"}) byText->Add(fviValue, Str(s), s, false);
  ASSERT_EQ(byText->Count(), 3);  // "apple" equals "Apple" without case
  EXPECT_EQ(byText->Items(0).DisplayText, "Apple");
  EXPECT_EQ(byText->Items(1).DisplayText, "fig");

  // Values that the comparison answers -1 for both ways cannot lead a search astray.
  auto odd = c.CreateValueList();
  for (int i = 0; i < 5; ++i) odd->Add(fviValue, Variant(), "", true);
  int index = -1;
  EXPECT_FALSE(odd->Find(Variant(), "", index));
  EXPECT_GE(index, 0);
  EXPECT_LE(index, odd->Count());
}
