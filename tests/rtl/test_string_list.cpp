#include <gtest/gtest.h>

#include <vector>

#include "StringList.h"

namespace {
using Items = std::vector<std::string>;

Items ItemsOf(const TStrings& l) {
  Items r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

void Fill(TStrings& l, const Items& items) {
  l.Clear();
  for (const auto& s : items) l.Add(s);
}
}  // namespace

TEST(StringListCommaText, Writing) {
  struct Case {
    Items items;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b"}, "\"a b\""},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", ""}, "a,"},
      {{"", ""}, ","},
      {{"", "a"}, ",a"},
      {{"tab\there"}, "\"tab\there\""},
      {{"line\nbreak"}, "\"line\nbreak\""},
      {{"Z\xC3\xBCrich"}, "Z\xC3\xBCrich"},  // multi-byte characters need no quotes
      {{"--verb 3", "--mute 10"}, "\"--verb 3\",\"--mute 10\""},
  };
  for (const auto& c : cases) {
    TStringList l;
    Fill(l, c.items);
    EXPECT_EQ(l.CommaText(), c.text);
  }
}

TEST(StringListCommaText, Reading) {
  struct Case {
    std::string text;
    Items items;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a,b", {"a", "b"}},
      {"a b", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {" a , b ", {"a", "b"}},
      {" a ,, b ", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"a, ", {"a"}},  // the delimiter is not the very last character
      {",", {"", ""}},
      {"\"\"", {""}},
      {"\"a \"\"b\"\" c\",d", {"a \"b\" c", "d"}},
      {"\"unterminated", {"unterminated"}},
      {"\"ab\"cd", {"ab", "cd"}},
      {"x\"y", {"x\"y"}},
      {"relay1.example/relay2.example,relay3", {"relay1.example/relay2.example", "relay3"}},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.SetCommaText(c.text);
    EXPECT_EQ(ItemsOf(l), c.items) << "text: [" << c.text << "]";
  }
}

TEST(StringListCommaText, RoundTripsAnyItems) {
  std::vector<Items> cases = {
      {""}, {"", ""}, {"", "x", ""}, {"a b", "c,d", "e\"f", ""}, {"--proto udp", "--verb 4"}, {"\"", "\"\""},
  };
  for (const auto& items : cases) {
    TStringList a, b;
    Fill(a, items);
    b.SetCommaText(a.CommaText());
    EXPECT_EQ(ItemsOf(b), items) << a.CommaText();
  }
}

TEST(StringListCommaText, DelimitedTextUsesItsOwnDelimiterAndQuote) {
  TStringList l;
  l.Delimiter = ';';
  l.QuoteChar = '\'';
  l.SetDelimitedText("a;'b;c' d");
  EXPECT_EQ(ItemsOf(l), (Items{"a", "b;c", "d"}));
  EXPECT_EQ(l.DelimitedText(), "a;'b;c';d");
  EXPECT_EQ(l.CommaText(), "a,b;c,d");  // comma text is always comma and double quote
}

TEST(StringList, SortedListsKeepOrderAndApplyDuplicates) {
  TStringList l;
  l.SetSorted(true);
  EXPECT_EQ(l.Add("pear"), 0);
  EXPECT_EQ(l.Add("Apple"), 0);
  EXPECT_EQ(l.Add("banana"), 1);
  EXPECT_EQ(ItemsOf(l), (Items{"Apple", "banana", "pear"}));  // without regard to case

  // dupIgnore: the present string's index, nothing added.
  EXPECT_EQ(l.Add("APPLE"), 0);
  EXPECT_EQ(l.Count(), 3);
  l.SetDuplicates(dupAccept);
  l.Add("APPLE");
  EXPECT_EQ(l.Count(), 4);
  l.SetDuplicates(dupError);
  try {
    l.Add("pear");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  EXPECT_THROW(l.Put(0, "x"), EStringListError);

  int index = -1;
  EXPECT_TRUE(l.Find("BANANA", index));
  EXPECT_EQ(l[index], "banana");
  EXPECT_FALSE(l.Find("cherry", index));
  EXPECT_EQ(index, 3);  // where it would go
  EXPECT_EQ(l.IndexOf("Pear"), 3);
  EXPECT_EQ(l.IndexOf("cherry"), -1);
}

TEST(StringList, CaseSensitiveSortIsByteOrderAndResorts) {
  TStringList l;
  Fill(l, {"b", "B", "a", "A"});
  l.SetCaseSensitive(true);
  l.SetSorted(true);
  EXPECT_EQ(ItemsOf(l), (Items{"A", "B", "a", "b"}));
  EXPECT_EQ(l.IndexOf("b"), 3);
  EXPECT_EQ(l.IndexOf("c"), -1);
  l.SetCaseSensitive(false);  // the order must stay valid for searching
  int i;
  EXPECT_TRUE(l.Find("a", i));
  EXPECT_EQ(CompareText(l[0], "a"), 0);
  EXPECT_EQ(CompareText(l[3], "b"), 0);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  TObject one, two, three;
  TStringList l;
  l.AddObject("c", &three);
  l.AddObject("a", &one);
  l.AddObject("b", &two);
  l.Sort();
  EXPECT_EQ(ItemsOf(l), (Items{"a", "b", "c"}));
  EXPECT_EQ(l.Objects(0), &one);
  EXPECT_EQ(l.Objects(2), &three);
  l.Exchange(0, 2);
  EXPECT_EQ(l.Objects(0), &three);
  l.Move(0, 1);
  EXPECT_EQ(ItemsOf(l), (Items{"b", "c", "a"}));
  EXPECT_EQ(l.Objects(1), &three);
  EXPECT_EQ(l.IndexOfObject(&one), 2);

  TStringList copy;
  copy.Assign(&l);
  EXPECT_EQ(ItemsOf(copy), ItemsOf(l));
  EXPECT_EQ(copy.Objects(1), &three);
  EXPECT_TRUE(copy.Equals(&l));
}

TEST(StringList, CustomSortComparesByIndex) {
  TStringList l;
  Fill(l, {"10", "9", "100", "1", "55", "9"});
  l.CustomSort([](TStringList* list, int a, int b) {
    return StrToInt((*list)[a]) - StrToInt((*list)[b]);
  });
  EXPECT_EQ(ItemsOf(l), (Items{"1", "9", "9", "10", "55", "100"}));
}

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList l;
  l.Add("x");
  try {
    l.Get(5);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  EXPECT_THROW(l.Insert(3, "y"), EStringListError);
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  Fill(l, {"host=relay", "port=1194", "plain"});
  EXPECT_EQ(l.Values("HOST"), "relay");
  EXPECT_EQ(l.Names(1), "port");
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.ValueFromIndex(2), "");
  EXPECT_EQ(l.IndexOfName("port"), 1);
  l.SetValue("port", "443");
  EXPECT_EQ(l[1], "port=443");
  l.SetValue("new", "1");
  EXPECT_EQ(l[3], "new=1");
  l.SetValue("host", "");
  EXPECT_EQ(l.IndexOfName("host"), -1);
}

TEST(StringList, TextSplitsAtEveryLineEnd) {
  TStringList l;
  l.SetText("one\r\ntwo\nthree\rfour\r\n\r\nsix");
  EXPECT_EQ(ItemsOf(l), (Items{"one", "two", "three", "four", "", "six"}));
  EXPECT_EQ(l.Text(), "one\ntwo\nthree\nfour\n\nsix\n");
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, ChangeEventsAreBatchedByUpdates) {
  TStringList l;
  int changes = 0, changing = 0;
  l.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &l);
    ++changes;
  };
  l.OnChanging = [&](TObject*) { ++changing; };
  l.Add("a");
  EXPECT_EQ(changes, 1);
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.Delete(0);
  EXPECT_EQ(changes, 1);
  l.EndUpdate();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(changing, 2);
  l.SetCommaText("x,y,z");  // one notification for the whole text
  EXPECT_EQ(changes, 3);
}

TEST(StringList, AssignFromAnotherClassFails) {
  TStringList l;
  TCollection c(TCollectionItem::StaticClassInfo());
  try {
    l.Assign(&c);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TCollection to a TStringList");
  }
}
