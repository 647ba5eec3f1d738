#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "StreamBytes.h"
#include "controls/qcStorage.h"

namespace {
Variant Str(const char* s) { return Variant(String(s)); }

String Written(TqcFilterCriteria& c) {
  TMemoryStream s;
  c.WriteData(s);
  return HexOf(s);
}

// A tree with every kind of node: nested lists of all four kinds, arrays, texts,
// dates, Null items and an item without link.
void BuildRichTree(TTestCriteria& c) {
  c.Root()->SetBoolOperatorKind(fboOr);
  c.Add(nullptr, "A", foEqual, Variant(5), "5");
  auto* notAnd = c.Root()->AddItemList(fboNotAnd);
  c.Add(notAnd, "B", foLike, Str("ab%"), "ab%");
  c.Add(notAnd, "C", foBetween, Variant::ArrayOf({1, 9}), "1;9");
  auto* notOr = notAnd->AddItemList(fboNotOr);
  c.Add(notOr, "D", foInList, Variant::ArrayOf({Str("x"), Str("y"), Variant::Null()}), "x;y;");
  c.Add(notOr, "D", foThisMonth, Variant::Null());
  c.Add(nullptr, "X", foNotEqual, Variant::Null());
  c.AddItem(nullptr, nullptr, foGreater, Variant::FromDate(45000.5), "");
  c.Add(nullptr, "A", foLess, Variant(1.25), "1.25");
  c.Root()->AddItemList(fboAnd);  // an empty list
}
}  // namespace

TEST(qcFilterStream, EmptyCriteriaAreNineBytes) {
  TTestCriteria c;
  EXPECT_EQ(Written(c), "FF FF FF FF 00 00 00 00 00");
  TTestCriteria r;
  r.Root()->SetBoolOperatorKind(fboNotOr);
  r.Add(nullptr, "A", foEqual, Variant(1));
  auto s = StreamOf("FF FF FF FF 00 00 00 00 00");
  r.ReadData(*s);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.Root()->BoolOperatorKind(), fboAnd);
}

TEST(qcFilterStream, OneItemByteForByte) {
  TTestCriteria c;
  c.AddItem(nullptr, c.F("C"), foEqual, Variant(5), "");  // field C has ID 3
  const char* expected = "FF FF FF FF 00 01 00 00 00 | 00 00 00 00 00 00 03 00 00 00 02 05";
  EXPECT_EQ(Written(c), HexOf(*StreamOf(expected)));
  TTestCriteria r;
  r.ReadData(*StreamOf(expected));
  ASSERT_EQ(r.Root()->Count(), 1);
  auto* item = static_cast<TqcFilterCriteriaItem*>(r.Root()->Items(0));
  EXPECT_EQ(item->ItemLink(), r.F("C"));
  EXPECT_EQ(item->OperatorKind(), foEqual);
  EXPECT_EQ(item->Value().VType(), varSmallint);
  EXPECT_EQ(item->Value().AsInteger(), 5);
}

TEST(qcFilterStream, OlderFormWithoutRootOperator) {
  const char* older = "02 00 00 00 | 00 00 00 00 00 00 01 00 00 00 02 01 | 00 01 00 00 00 00 02 00 00 00 02 02";
  TTestCriteria r;
  r.Root()->SetBoolOperatorKind(fboOr);
  r.ReadData(*StreamOf(older));
  EXPECT_EQ(r.Root()->BoolOperatorKind(), fboAnd);
  EXPECT_EQ(r.GetFilterText(), "(A = 1) AND (B <> 2)");
}

TEST(qcFilterStream, WriteReadWriteIsByteIdentical) {
  TTestCriteria c;
  BuildRichTree(c);
  String first = Written(c);
  TTestCriteria r;
  r.ChangeCount = 0;
  r.ReadData(*StreamOf(first));
  EXPECT_EQ(r.ChangeCount, 1);
  EXPECT_EQ(Written(r), first);
  EXPECT_EQ(r.GetFilterText(), c.GetFilterText());
  // The negation survives: the NOT AND list with its nested NOT OR list.
  auto* notAnd = static_cast<TqcFilterCriteriaItemList*>(r.Root()->Items(1));
  EXPECT_EQ(notAnd->BoolOperatorKind(), fboNotAnd);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItemList*>(notAnd->Items(2))->BoolOperatorKind(), fboNotOr);
  // The item without link comes back without one (ID -1 maps to nothing).
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(r.Root()->Items(3))->ItemLink(), nullptr);
}

TEST(qcFilterStream, UnknownIDGivesAnItemWithoutLink) {
  TTestCriteria r;
  r.ReadData(*StreamOf("FF FF FF FF 00 01 00 00 00 | 00 00 00 00 00 00 63 00 00 00 02 05"));
  ASSERT_EQ(r.Root()->Count(), 1);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(r.Root()->Items(0))->ItemLink(), nullptr);
}

TEST(qcFilterStream, AssignItemsAndAssign) {
  TTestCriteria a;
  BuildRichTree(a);
  a.SetOptions({fcoSoftNull, fcoCaseInsensitive});
  a.SetMaxValueListCount(7);
  a.SetPercentWildcard('*');
  a.SetDateTimeFormat("yyyy");
  TTestCriteria b;
  int foreignChanges = 0;
  a.OnChanged = [&](TObject*) { ++foreignChanges; };
  b.Assign(&a);
  EXPECT_EQ(Written(b), Written(a));
  EXPECT_EQ(b.Options(), a.Options());
  EXPECT_EQ(b.MaxValueListCount(), 7);
  EXPECT_EQ(b.PercentWildcard(), '*');
  EXPECT_EQ(b.DateTimeFormat(), "yyyy");
  EXPECT_EQ(foreignChanges, 1);  // OnChanged is copied too, and the assignment notifies once
  // A criteria can take its own items.
  String before = Written(b);
  b.AssignItems(&b);
  EXPECT_EQ(Written(b), before);
  // From an unrelated class the assignment is refused.
  TCollection other(TCollectionItem::StaticClassInfo());
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(qcFilterStream, FilterTexts) {
  {
    TTestCriteria c;
    c.Add(nullptr, "A", foEqual, Variant(1));
    c.Add(nullptr, "B", foNotEqual, Str("x"));
    EXPECT_EQ(c.GetFilterText(), "(A = 1) AND (B <> 'x')");
  }
  {
    TTestCriteria c;
    c.Root()->SetBoolOperatorKind(fboNotOr);
    c.Add(nullptr, "A", foEqual, Variant(1));
    c.Add(nullptr, "B", foEqual, Variant(2));
    EXPECT_EQ(c.GetFilterText(), "NOT ((A = 1) OR (B = 2))");
    EXPECT_EQ(c.GetFilterCaption(), "not ((CaptionA =) or (CaptionB =))");
  }
  {
    TTestCriteria c;
    c.Add(nullptr, "X", foEqual, Variant(1));
    auto* l = c.Root()->AddItemList(fboOr);
    c.Add(l, "A", foEqual, Variant(1));
    c.Add(l, "B", foEqual, Variant(2));
    EXPECT_EQ(c.GetFilterText(), "(X = 1) AND ((A = 1) OR (B = 2))");
  }
  struct Case {
    TqcFilterOperatorKind kind;
    Variant value;
    const char* text;
  } cases[] = {
      {foBetween, Variant::ArrayOf({1, 5}), "A BETWEEN 1 AND 5"},
      {foNotBetween, Variant::ArrayOf({Str("a"), Str("c")}), "A NOT BETWEEN 'a' AND 'c'"},
      {foInList, Variant::ArrayOf({1, 2, 3}), "A IN (1, 2, 3)"},
      {foNotInList, Variant::ArrayOf({Str("it's")}), "A NOT IN ('it's')"},  // quotes are not doubled
      {foNull, Variant::Null(), "A = NULL"},
      {foNotNull, Variant::Null(), "A <> NULL"},
      {foEqual, Variant(true), "A = True"},
      {foEqual, Variant(std::u16string(u"w")), "A = 'w'"},
      {foLike, Str("a_%"), "A LIKE 'a_%'"},
      {foBetween, Variant(7), "A BETWEEN 7"},          // not an array of two: the plain value
      {foBetween, Variant::ArrayOf({1, 2, 3}), "A BETWEEN (1, 2, 3)"},
      {foInList, Variant(7), "A IN 7"},
      {foEqual, Variant(), "A ="},                     // no value text, no trailing blank
  };
  for (auto& cs : cases) {
    TTestCriteria c;
    c.Add(nullptr, "A", cs.kind, cs.value);
    EXPECT_EQ(c.GetFilterText(), String("(") + cs.text + ")");
  }
  TTestCriteria empty;
  EXPECT_EQ(empty.GetFilterText(), "");
  EXPECT_EQ(empty.GetFilterCaption(), "");
}

TEST(qcFilterStream, DateTextsAndRangeExpressions) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().ShortDateFormat = "yyyy-mm-dd";
  FormatSettings().DateSeparator = '-';
  TTestCriteria c;
  c.Add(nullptr, "D", foToday, Variant::Null());
  c.Add(nullptr, "D", foEqual, Variant::FromDate(EncodeDate(2024, 2, 29)));
  String today = FormatDateTime("yyyy-mm-dd", Date());
  String tomorrow = FormatDateTime("yyyy-mm-dd", Date() + 1);
  EXPECT_EQ(c.GetFilterText(), "(('" + today + "' <= D) AND (D < '" + tomorrow + "')) AND (D = '2024-02-29')");
  EXPECT_EQ(c.GetFilterCaption(), "(CaptionD is today) and (CaptionD =)");
  c.SetDateTimeFormat("dd.mm.yyyy");
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(c.Root()->Items(1))->GetValueText(false), "'29.02.2024'");
  FormatSettings() = saved;
}

TEST(qcFilterStream, ValuesWithoutTextFormShowNothing) {
  TTestCriteria c;
  c.Add(nullptr, "D", foEqual, Variant::FromDate(1e300));  // no year 1 to 9999
  c.Add(nullptr, "D", foInList, Variant::ArrayOf({Variant::FromDate(-1e12), Variant(1)}));
  EXPECT_EQ(c.GetFilterText(), "(D =) AND (D IN (, 1))");
  c.SetDateTimeFormat("yyyy");
  EXPECT_EQ(c.GetFilterText(), "(D =) AND (D IN (, 1))");
}

TEST(qcFilterStream, CaptionTexts) {
  TTestCriteria c;
  auto* like = c.Add(nullptr, "A", foLike, Str("ab%"), "ab%");
  c.Add(nullptr, "B", foBetween, Variant::ArrayOf({1, 5}), "1;5");
  c.Add(nullptr, "C", foInList, Variant::ArrayOf({1, 2}), "1;2");
  c.Add(nullptr, "D", foNull, Variant::Null());
  c.Root()->SetBoolOperatorKind(fboOr);
  EXPECT_EQ(c.GetItemText(like, true), "CaptionA LIKE ab%");
  EXPECT_EQ(c.GetFilterCaption(),
            "(CaptionA LIKE ab%) or (CaptionB between 1 and 5) or (CaptionC in (1, 2)) or (CaptionD = blank)");
  c.SetOptions({fcoShowOperatorDescription});
  EXPECT_EQ(c.GetItemText(like, true), "CaptionA begins with ab");
  EXPECT_EQ(c.GetFilterCaption(),
            "(CaptionA begins with ab) or (CaptionB between 1 and 5) or (CaptionC in (1, 2)) or (CaptionD is blank)");
}

TEST(qcFilterStream, HexTextOfTheStream) {
  TTestCriteria c;
  c.AddItem(nullptr, c.F("C"), foEqual, Variant(5), "");
  TMemoryStream s;
  c.WriteData(s);
  String hex = "Hex:" + StrToHexText(s.DataString());
  EXPECT_EQ(hex, "Hex:FFFFFFFF0001000000000000000000030000000205");
  TStringStream back(HexTextToStr(hex.substr(4)));
  TTestCriteria r;
  r.ReadData(back);
  EXPECT_EQ(r.GetFilterText(), "(C = 5)");
}

namespace {
struct TDamage {
  String name;
  String hex;
  int itemsKept;  // root items left after the failure
};
}  // namespace

TEST(qcFilterStream, DamagedStreamsEndInReadErrorAndKeepWhatWasRead) {
  const String item = "00 00 00 00 00 00 01 00 00 00 02 01 ";  // A = 1
  String deep = "FF FF FF FF 00 01 00 00 00 ";
  for (int i = 0; i < 300; ++i) deep += "01 00 01 00 00 00 ";
  std::vector<TDamage> cases = {
      {"empty", "", 0},
      {"truncated header", "FF FF FF FF 00 01 00", 0},
      {"negative count", "FF FF FF FF 00 FE FF FF FF", 0},
      {"negative old count", "FE FF FF FF", 0},
      {"huge count", "FF FF FF FF 00 FF FF FF 7F " + item, 0},
      {"huge old count", "00 00 00 10 " + item, 0},
      {"bad root kind", "FF FF FF FF 04 01 00 00 00 " + item, 0},
      {"bad operator kind", "FF FF FF FF 00 02 00 00 00 " + item + "00 1A 00 00 00 00 01 00 00 00 02 01", 1},
      {"bad list kind", "FF FF FF FF 00 02 00 00 00 " + item + "01 04 00 00 00 00 00 00", 1},
      {"bad variant tag", "FF FF FF FF 00 02 00 00 00 " + item + "00 00 00 00 00 00 01 00 00 00 07 00 00 00 00 00", 1},
      {"huge display value", "FF FF FF FF 00 02 00 00 00 " + item + "00 00 FF FF FF 7F 01 00 00 00 02 01", 1},
      {"negative display value", "FF FF FF FF 00 02 00 00 00 " + item + "00 00 FF FF FF FF 01 00 00 00 02 01", 1},
      {"huge child count", "FF FF FF FF 00 02 00 00 00 " + item + "01 00 FF FF FF 7F " + item, 2},
      {"negative child count", "FF FF FF FF 00 02 00 00 00 " + item + "01 00 FF FF FF FF " + item, 2},
      {"too deep", deep, 1},
  };
  for (auto& d : cases) {
    TTestCriteria r;
    r.ChangeCount = 0;
    try {
      r.ReadData(*StreamOf(d.hex));
      ADD_FAILURE() << d.name << ": no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << d.name;
    }
    EXPECT_EQ(r.Root()->Count(), d.itemsKept) << d.name;
    EXPECT_EQ(r.LockCount(), 0) << d.name;
    EXPECT_EQ(r.ChangeCount, 1) << d.name;
    r.Passes({});  // the tree is whole enough to evaluate
  }

  // Every truncation of a valid stream fails cleanly.
  TTestCriteria c;
  BuildRichTree(c);
  TMemoryStream full;
  c.WriteData(full);
  const auto& bytes = full.Bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    TMemoryStream part;
    if (n) part.WriteBuffer(bytes.data(), int64_t(n));
    part.SetPosition(0);
    TTestCriteria r;
    EXPECT_THROW(r.ReadData(part), EReadError) << n;
    EXPECT_EQ(r.LockCount(), 0);
  }
}
