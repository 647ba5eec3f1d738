// The filter builder control: criteria to rows and back, applying through a
// link, filter files byte for byte and bad ones, editing by keys and the row
// menu, and its pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "controls/qcVariants.h"
#include "../common/ScopedEnvDir.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcEditControl.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterDialog.h"
#include "grid/qcGridTableView.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"
#include "tests/controls/DataControllerTestSupport.h"

namespace qcgridtest {
namespace {

// Makes a String first, so that the variant holds text.
Variant Str(const char* s) { return Variant(String(s)); }

// Items with IDs 7 (Name, text), 8 (City, text), 9 (Age, integer), 10 (Born,
// date); the link's own criteria carries the IDs as the control's does.
class TTestFilterLink : public TComponent, public IqcFilterControl {
public:
  // The order of the Add calls is the item index the control works with, while the numbers are the
  // IDs found in criteria and files. Index 2 is Age with ID 9, so a mix-up of the two shows up in
  // the tests.
  explicit TTestFilterLink(TComponent* AOwner = nullptr) : TComponent(AOwner), Criteria(nullptr) {
    Add("Name", 7, qcValueType<TqcStringValueType>());
    Add("City", 8, qcValueType<TqcStringValueType>());
    Add("Age", 9, qcValueType<TqcIntegerValueType>());
    Add("Born", 10, qcValueType<TqcDateTimeValueType>());
  }
  // Owns its properties, which makes an item movable but not copyable.
  struct TItem {
    String Caption;
    int ID;
    TqcValueTypeClass Type;
    std::unique_ptr<TqcCustomEditProperties> Properties;
  };
  // Each item gets a text editor whatever its value type, so the value type alone tells Age and
  // Born from the text items.
  void Add(const String& ACaption, int AID, TqcValueTypeClass AType) {
    Items.push_back(TItem{ACaption, AID, AType, std::make_unique<TqcTextEditProperties>()});
  }
  String GetCaption(int i) override { return Items.at(size_t(i)).Caption; }
  int GetCount() override { return int(Items.size()); }
  TqcFilterCriteria* GetCriteria() override { return &Criteria; }
  TObject* GetItemLink(int i) override { return L(Items.at(size_t(i)).ID); }
  // Differs from the caption, "FAge" against "Age", so a text that used the wrong one can be told
  // apart.
  String GetFieldName(int i) override { return "F" + Items.at(size_t(i)).Caption; }
  TqcCustomEditProperties* GetProperties(int i) override { return Items.at(size_t(i)).Properties.get(); }
  TqcValueTypeClass GetValueType(int i) override { return Items.at(size_t(i)).Type; }
  // Carries the ID in the pointer itself. The result points at no object and may only be compared
  // or turned back into a number, never dereferenced.
  static TObject* L(int AID) { return reinterpret_cast<TObject*>(intptr_t(AID)); }

  std::vector<TItem> Items;
  TqcFilterControlCriteria Criteria;
};

// Writes bytes as pairs of digits with spaces between, so a failed comparison can be read. The
// loop variable is unsigned because a negative char would give a negative index into the digits.
String Hex(const std::string& AData) {
  static const char* d = "0123456789ABCDEF";
  String r;
  for (unsigned char c : AData) {
    if (!r.empty()) r += ' ';
    r += d[c >> 4];
    r += d[c & 15];
  }
  return r;
}
// The reverse of Hex, with bars allowed as separators. Digits must stand in pairs: the loop takes
// two characters at a time and would step over the end of the text after a single one.
std::string Bytes(const char* AHex) {
  std::string r;
  for (const char* p = AHex; *p;) {
    if (*p == ' ' || *p == '|') {
      ++p;
      continue;
    }
    r += char(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return r;
}
std::string StreamBytes(TMemoryStream& s) { return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())); }
// Gives a criteria's stream as bytes, so two criteria can be compared whole, with operators,
// values and display texts.
std::string Written(TqcFilterCriteria& c) {
  TMemoryStream s;
  c.WriteData(s);
  return StreamBytes(s);
}
// A file that can't be opened reads as empty, so comparing with known old bytes also proves that
// the file is still there.
std::string ReadFile(const String& AName) {
  std::ifstream f(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteFile(const String& AName, const std::string& AData) {
  std::ofstream f(AName, std::ios::binary | std::ios::trunc);
  f << AData;
}

// The rows as text: groups as OP[...], conditions as Item op values.
String Describe(TqcCustomRowViewInfo* ARow) {
  // Goes down through the groups, so nesting shows as nested brackets. The texts are picked by the
  // operator's number and must stay in the order of that enumeration.
  if (auto* g = dynamic_cast<TqcGroupViewInfo*>(ARow)) {
    static const char* ops[] = {"AND", "OR", "NOT AND", "NOT OR"};
    String s = String(ops[g->BoolOperator]) + "[";
    for (int i = 0; i < g->Count(); ++i) s += (i ? ", " : "") + Describe(g->Rows(i));
    return s + "]";
  }
  // A row that is no group is taken to be a condition without a further check. A value without
  // text still shows as "<>", while an operator without values shows no brackets.
  auto* c = static_cast<TqcConditionViewInfo*>(ARow);
  String s = c->ItemCaption + " " + c->OperatorText;
  for (int i = 0; i < c->Values.Count(); ++i) s += " <" + c->Values.Values[size_t(i)].DisplayText + ">";
  return s;
}

// Puts a filter control and a link with four items on the base fixture's form. The control starts
// without a link; a test fills the link's criteria and calls Load, or links the control itself.
class FilterControl : public QcGridTest {
protected:
  void SetUp() override {
    // The base comes first, since the link and the control need its form as owner.
    QcGridTest::SetUp();
    qcInitializeEdit();
    qcInitializeFilterControlUtils();
    link = new TTestFilterLink(form);
    control = new TqcFilterControl(form);
    control->SetParent(form);
    control->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    // The base deletes the form, and with it the control and the link it owns; only then are the
    // filter utilities and editors finalised, in the reverse order of SetUp.
    QcGridTest::TearDown();
    qcFinalizeFilterControlUtils();
    qcFinalizeEdit();
  }
  // Loads the link's criteria into the control.
  void Load() {
    // Taking the link off first makes the next line a real change of link, so the criteria are
    // read again even if the link was already set.
    control->SetLinkComponent(nullptr);
    control->SetLinkComponent(link);
  }
  String Rows() { return Describe(control->Root()); }
  // Counts rows as the control shows them, with the root as row 0; a group row gives null.
  TqcConditionViewInfo* Condition(int ARow) { return dynamic_cast<TqcConditionViewInfo*>(control->Rows(ARow)); }
  TTestFilterLink* link = nullptr;
  TqcFilterControl* control = nullptr;
};

// Each case builds criteria in the link, loads them, checks the rows as text, then saves the
// control and compares the bytes with criteria built directly. The display texts are part of the
// bytes, so they are checked as well.
TEST_F(FilterControl, CriteriaToRowsToCriteria) {
  struct Case {
    const char* Name;
    std::function<void(TqcFilterCriteria&)> Build;
    const char* Rows;
    std::function<void(TqcFilterCriteria&)> Normalised;  // empty: identity
  };
  auto L = TTestFilterLink::L;
  const Case cases[] = {
      {"empty", [](TqcFilterCriteria&) {}, "AND[]", {}},
      {"every one-value operator",
       [&](TqcFilterCriteria& c) {
         const TqcFilterOperatorKind kinds[] = {foEqual, foNotEqual, foLess, foLessEqual, foGreater, foGreaterEqual};
         for (auto k : kinds) c.AddItem(nullptr, L(9), k, Variant(5), "5");
         c.AddItem(nullptr, L(7), foLike, Str("a%"), "a%");
         c.AddItem(nullptr, L(7), foNotLike, Str("%b"), "%b");
       },
       "AND[Age equals <5>, Age does not equal <5>, Age is less than <5>, Age is less than or equal to <5>, "
       "Age is greater than <5>, Age is greater than or equal to <5>, Name like <a%>, Name not like <%b>]",
       {}},
      {"nested NOT OR with between and in-list",
       [&](TqcFilterCriteria& c) {
         // A null list in AddItem means the root, so the condition on Born ends up beside the NOT
         // OR group and not inside it.
         c.Root()->SetBoolOperatorKind(fboOr);
         auto* n = c.Root()->AddItemList(fboNotOr);
         c.AddItem(n, L(9), foBetween, Variant::ArrayOf({1, 9}), "1;9");
         auto* a = n->AddItemList(fboNotAnd);
         c.AddItem(a, L(8), foNotInList, Variant::ArrayOf({Str("x"), Str("y"), Str("z")}), "x;y;z");
         c.AddItem(nullptr, L(10), foThisWeek, Variant::Null(), "blank");
       },
       "OR[NOT OR[Age between <1> <9>, NOT AND[City not in <x> <y> <z>]], Born is this week]", {}},
      {"Equal with Null is blank", [&](TqcFilterCriteria& c) { c.AddItem(nullptr, L(7), foEqual, Variant::Null(), "blank"); },
       "AND[Name is blank]", {}},
      {"Null and NotNull kinds become Equal and NotEqual with Null",
       [&](TqcFilterCriteria& c) {
         // The display text is empty here but "blank" in the normalised criteria below: the
         // control writes its own text for a Null.
         c.AddItem(nullptr, L(7), foNull, Variant::Null(), "");
         c.AddItem(nullptr, L(8), foNotNull, Variant::Null(), "");
       },
       "AND[Name is blank, City is not blank]",
       [&](TqcFilterCriteria& c) {
         c.AddItem(nullptr, L(7), foEqual, Variant::Null(), "blank");
         c.AddItem(nullptr, L(8), foNotEqual, Variant::Null(), "blank");
       }},
      {"between comes back ascending",
       [&](TqcFilterCriteria& c) { c.AddItem(nullptr, L(9), foNotBetween, Variant::ArrayOf({9, 1}), "nine;one"); },
       "AND[Age not between <nine> <one>]",
       [&](TqcFilterCriteria& c) { c.AddItem(nullptr, L(9), foNotBetween, Variant::ArrayOf({1, 9}), "one;nine"); }},
      {"a list value that is no array is its one value; a between gets Null beside it",
       [&](TqcFilterCriteria& c) {
         // The value is a single "x", so the second part of the display text has no value to go
         // with it and is gone after saving.
         c.AddItem(nullptr, L(8), foInList, Str("x"), "x;extra");
         c.AddItem(nullptr, L(9), foBetween, Variant(3), "3");
       },
       "AND[City in <x>, Age between <3> <>]",
       [&](TqcFilterCriteria& c) {
         c.AddItem(nullptr, L(8), foInList, Variant::ArrayOf({Str("x")}), "x");
         // The rows show <3> <>, yet the saved pair is in ascending order with Null before 3, and
         // the display text changes places with it to ";3".
         c.AddItem(nullptr, L(9), foBetween, Variant::ArrayOf({Variant::Null(), 3}), ";3");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    link->Criteria.Clear();
    c.Build(link->Criteria);
    Load();
    EXPECT_EQ(Rows(), c.Rows);
    // Without a Normalised builder, Build itself runs on fresh criteria, so the case demands that
    // loading and saving change nothing.
    TqcFilterControlCriteria expected(nullptr);
    (c.Normalised ? c.Normalised : c.Build)(expected);
    TMemoryStream saved;
    control->SaveToStream(saved);
    EXPECT_EQ(Hex(StreamBytes(saved)), Hex(Written(expected)));
  }
}

// Applies three states in turn: no rows, then one condition, each time checking what the link
// received and that the event came after the link had it.
TEST_F(FilterControl, ApplyWritesTheLinksCriteriaAndRebuilds) {
  int applied = 0;
  std::vector<int> countsSeen;  // the link already has the new filter when told
  control->OnApplyFilter = [&](TObject*) {
    ++applied;
    countsSeen.push_back(link->Criteria.Root()->Count());
  };
  control->SetLinkComponent(link);
  EXPECT_EQ(Rows(), "AND[]");
  control->ApplyFilter();  // an empty criteria, root AND
  EXPECT_EQ(Hex(Written(link->Criteria)), "FF FF FF FF 00 00 00 00 00");
  EXPECT_EQ(applied, 1);
  TqcConditionViewInfo* c = control->AddCondition(control->Root());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Rows(), "AND[Name like <>]");  // the first filterable item, like for text
  // Set straight on the row without an editor, so the value and its display text both have to be
  // filled in by hand.
  c->Values.Values[0].Value = Str("Jo%");
  c->Values.Values[0].DisplayText = "Jo%";
  control->ApplyFilter();
  EXPECT_EQ(applied, 2);
  // The first apply handed over an empty root, the second a root with one condition; seen from
  // inside the event, the link was already up to date both times.
  EXPECT_EQ(countsSeen, (std::vector<int>{0, 1}));
  ASSERT_EQ(link->Criteria.Root()->Count(), 1);
  auto* item = static_cast<TqcFilterCriteriaItem*>(link->Criteria.Root()->Items(0));
  EXPECT_EQ(item->ItemLink(), TTestFilterLink::L(7));
  EXPECT_EQ(item->OperatorKind(), foLike);
  EXPECT_EQ(item->Value().AsString(), "Jo%");
  EXPECT_EQ(item->DisplayValue(), "Jo%");
  EXPECT_EQ(Rows(), "AND[Name like <Jo%>]");
}

// Adds a second row without an operator to a good one and tries each way out of the control:
// apply, save to a stream, save to a file.
TEST_F(FilterControl, IncompleteRowsRaiseAndChangeNothing) {
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(5), "5");
  Load();
  control->AddCondition(control->Root())->SetOperator(fopNone);  // no operator text: not valid
  int applied = 0;
  control->OnApplyFilter = [&](TObject*) { ++applied; };
  // Kept as bytes, so that any change in the link's criteria would show, not just a changed count.
  std::string before = Written(link->Criteria);
  String path = String(ProcessTempDir()) + "filter_incomplete.flt";
  WriteFile(path, "old bytes");
  // Each pass runs just one of the three actions, so each must raise on its own.
  for (auto step : {0, 1, 2}) {
    SCOPED_TRACE(step);
    try {
      TMemoryStream s;
      if (step == 0) control->ApplyFilter();
      if (step == 1) control->SaveToStream(s);
      if (step == 2) control->SaveToFile(path);
      // Reached only when the action did not raise. A plain catch is used because the message has
      // to be checked too.
      ADD_FAILURE() << "no exception";
    } catch (const EqcFilterControlError& e) {
      EXPECT_EQ(e.Message(), "Incomplete filter condition");
    }
  }
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(Written(link->Criteria), before);
  // The rows are checked before the file is replaced, so a save that is refused leaves the old
  // content.
  EXPECT_EQ(ReadFile(path), "old bytes");
  EXPECT_FALSE(control->IsValid());
}

// Loads fixed bytes, checks the rows, saves and expects the same bytes again. The bars in the
// texts are dropped by Bytes and only help the eye.
TEST_F(FilterControl, GoldenFiles) {
  struct Case {
    const char* Name;
    const char* Bytes;
    const char* Rows;
  };
  const Case cases[] = {
      {"one condition", "FF FF FF FF | 00 | 01 00 00 00 | 00 00 01 00 00 00 35 09 00 00 00 02 05", "AND[Age equals <5>]"},
      {"an OR of a between and an in-list",
       "FF FF FF FF | 01 | 02 00 00 00"
       " | 00 08 03 00 00 00 31 3B 39 09 00 00 00 01 02 02 02 01 02 09"
       " | 00 0A 03 00 00 00 78 3B 79 08 00 00 00 01 02 02 06 01 78 06 01 79",
       "OR[Age between <1> <9>, City in <x> <y>]"},
  };
  // Has to be linked before loading, because a control without link items refuses every file here.
  control->SetLinkComponent(link);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    String path = String(ProcessTempDir()) + "golden.flt";
    WriteFile(path, Bytes(c.Bytes));
    control->LoadFromFile(path);
    EXPECT_EQ(Rows(), c.Rows);
    String again = String(ProcessTempDir()) + "golden-again.flt";
    control->SaveToFile(again);
    EXPECT_EQ(Hex(ReadFile(again)), Hex(Bytes(c.Bytes)));
  }
  // The older form: the root's count first, the root AND; written in the current form.
  String older = String(ProcessTempDir()) + "older.flt";
  WriteFile(older, Bytes("01 00 00 00 | 00 00 01 00 00 00 35 09 00 00 00 02 05"));
  control->LoadFromFile(older);
  EXPECT_EQ(Rows(), "AND[Age equals <5>]");
  // Overwrites the older file with the current form, and the comparison below then checks its full
  // content.
  control->SaveToFile(older);
  EXPECT_EQ(Hex(ReadFile(older)), Hex(Bytes("FF FF FF FF 00 01 00 00 00 00 00 01 00 00 00 35 09 00 00 00 02 05")));
}

// Loads a good file first, then tries bad ones; each must raise and leave the good rows as they
// were. A loader that filled the control while still reading would fail here.
TEST_F(FilterControl, BadFilesAreRefusedAndChangeNothing) {
  control->SetLinkComponent(link);
  String good = String(ProcessTempDir()) + "good.flt";
  WriteFile(good, Bytes("FF FF FF FF 01 01 00 00 00 00 00 01 00 00 00 35 09 00 00 00 02 05"));
  control->LoadFromFile(good);
  const String rows = Rows();
  std::string deep = Bytes("FF FF FF FF 00 01 00 00 00");
  // 300 groups, each inside the one before, go well past the limit of 256 named in the case below.
  for (int i = 0; i < 300; ++i) deep += Bytes("01 00 01 00 00 00");
  struct Case {
    const char* Name;
    std::string Data;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"truncated", Bytes("FF FF FF FF 00 01 00 00 00 00 00 01 00")},
      {"huge count", Bytes("FF FF FF FF 00 FF FF FF 7F 00")},
      {"kind above 25", Bytes("FF FF FF FF 00 01 00 00 00 00 1A 00 00 00 00 09 00 00 00 00")},
      {"unknown ID", Bytes("FF FF FF FF 00 01 00 00 00 00 00 01 00 00 00 35 63 00 00 00 02 05")},
      {"nesting beyond 256", deep},
      {"bool operator out of range", Bytes("FF FF FF FF 07 00 00 00 00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    String path = String(ProcessTempDir()) + "bad.flt";
    WriteFile(path, c.Data);
    EXPECT_THROW(control->LoadFromFile(path), Exception);
    // Checked after each case, so a partly loaded file is blamed on the right one.
    EXPECT_EQ(Rows(), rows);
  }
  EXPECT_THROW(control->LoadFromFile(String(ProcessTempDir())), Exception);  // a directory
  EXPECT_THROW(control->LoadFromFile(String(ProcessTempDir()) + "missing/none.flt"), Exception);
  EXPECT_EQ(Rows(), rows);
  // Without link items nothing loads.
  control->SetLinkComponent(nullptr);
  // The same file loaded at the start of the test, so only the missing link can be the reason.
  EXPECT_THROW(control->LoadFromFile(good), EqcFilterControlError);
}

TEST_F(FilterControl, AFailedSaveKeepsTheOldFile) {
  control->SetLinkComponent(link);
  // Gives the control something to save; a new condition counts as complete even with its value
  // still empty.
  control->AddCondition(control->Root());
  String path = String(ProcessTempDir()) + "kept.flt";
  WriteFile(path, "old");
  // The new bytes go to a file beside the target first: a folder in its way
  // makes the save fail before the target is touched.
  String blocker = path + ".tmp~";
  // Uses the name of the file that the save wants to create beside the target.
  mkdir(blocker.c_str(), 0700);
  EXPECT_THROW(control->SaveToFile(path), Exception);
  // Removed again, or the second save below would fail in the same way.
  rmdir(blocker.c_str());
  EXPECT_EQ(ReadFile(path), "old");
  control->SaveToFile(path);
  // Only asks that the content changed; the exact bytes are the matter of GoldenFiles.
  EXPECT_NE(ReadFile(path), "old");
}

TEST_F(FilterControl, RemovingRowsAndValues) {
  auto L = TTestFilterLink::L;
  link->Criteria.AddItem(nullptr, L(9), foEqual, Variant(1), "1");
  auto* g = link->Criteria.Root()->AddItemList(fboOr);
  auto* inner = g->AddItemList(fboAnd);
  link->Criteria.AddItem(inner, L(7), foEqual, Str("a"), "a");
  link->Criteria.AddItem(nullptr, L(8), foInList, Variant::ArrayOf({Str("x"), Str("y")}), "x;y");
  Load();
  // Rows are numbered from the top with the groups included: 0 the root, 1 Age, 2 the OR group, 3
  // the inner AND, 4 Name, 5 City. Removing row 4 therefore takes rows 3 and 2 with it, and City
  // becomes row 2.
  ASSERT_EQ(Rows(), "AND[Age equals <1>, OR[AND[Name equals <a>]], City in <x> <y>]");
  // The only condition of a nested group takes its emptied groups along.
  control->RemoveRow(control->Rows(4));
  EXPECT_EQ(Rows(), "AND[Age equals <1>, City in <x> <y>]");
  // The focus goes to Age, the row just above the removed ones.
  EXPECT_EQ(control->FocusedRow(), control->Rows(1));
  // Ctrl+Delete on the second of two values removes it; on the only value, the row.
  control->SetFocus(control->Rows(2), fhtValue, 1);
  Word key = VK_DELETE;
  control->KeyDown(key, ssCtrl);
  EXPECT_EQ(Rows(), "AND[Age equals <1>, City in <x>]");
  // KeyDown takes the key by reference and clears it once handled, so it has to be set again for
  // each stroke.
  key = VK_DELETE;
  control->KeyDown(key, ssCtrl);
  EXPECT_EQ(Rows(), "AND[Age equals <1>]");
  // The root stays.
  control->RemoveRow(control->Root());
  // The root and the condition on Age are left.
  EXPECT_EQ(control->RowCount(), 2);
}

// Walks the focus through a small tree whose rows are 0 the root, 1 the OR group, 2 City with two
// values, 3 Age with one.
TEST_F(FilterControl, KeysFromEachFocusedPart) {
  auto L = TTestFilterLink::L;
  auto* g = link->Criteria.Root()->AddItemList(fboOr);
  link->Criteria.AddItem(g, L(8), foInList, Variant::ArrayOf({Str("x"), Str("y")}), "x;y");
  link->Criteria.AddItem(nullptr, L(9), foEqual, Variant(1), "1");
  Load();
  ASSERT_EQ(Rows(), "AND[OR[City in <x> <y>], Age equals <1>]");
  // First the focus before the key, then the key, then the focus expected after it. A value index
  // of -1 stands for a part that is no value.
  struct Case {
    int Row;
    TqcFilterControlHitTest Part;
    int Value;
    Word Key;
    TShiftState Shift;
    int ToRow;  // -1: the add-condition button
    TqcFilterControlHitTest ToPart;
    int ToValue;
  };
  // Up and Down change rows, Left and Right stay in a row and stop at its ends, and Tab goes on
  // into the next row. City has an add-value button after its values; Age has none, so Tab from
  // its value reaches the add-condition button.
  const Case cases[] = {
      {0, fhtBoolOperator, -1, VK_DOWN, 0, 1, fhtBoolOperator, -1},
      {1, fhtBoolOperator, -1, VK_DOWN, 0, 2, fhtItem, -1},
      {3, fhtItem, -1, VK_DOWN, 0, -1, fhtAddCondition, -1},
      {3, fhtAddCondition, -1, VK_UP, 0, 3, fhtItem, -1},
      {0, fhtBoolOperator, -1, VK_UP, 0, 0, fhtBoolOperator, -1},
      {2, fhtButton, -1, VK_RIGHT, 0, 2, fhtItem, -1},
      {2, fhtOperator, -1, VK_RIGHT, 0, 2, fhtValue, 0},
      {2, fhtValue, 1, VK_RIGHT, 0, 2, fhtAddValue, -1},
      {2, fhtAddValue, -1, VK_RIGHT, 0, 2, fhtAddValue, -1},
      {2, fhtAddValue, -1, VK_TAB, 0, 3, fhtButton, -1},
      {3, fhtButton, -1, VK_TAB, ssShift, 2, fhtAddValue, -1},
      {2, fhtButton, -1, VK_TAB, ssShift, 1, fhtBoolOperator, -1},
      {3, fhtItem, -1, VK_LEFT, 0, 3, fhtButton, -1},
      {3, fhtButton, -1, VK_LEFT, 0, 3, fhtButton, -1},
      {3, fhtValue, 0, VK_TAB, 0, -1, fhtAddCondition, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " part " << int(c.Part) << " key " << c.Key);
    // Sets the starting point for each case anew, so no case depends on the one before.
    control->SetFocus(control->Rows(c.Row), c.Part, c.Value);
    Word key = c.Key;
    control->KeyDown(key, c.Shift);
    // The cleared key shows that the control took it, also where the focus was already at the end
    // and stayed.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(control->FocusedPart(), c.ToPart);
    // The add-condition button is checked by its part alone.
    if (c.ToRow >= 0) {
      EXPECT_EQ(control->FocusedRow(), control->Rows(c.ToRow));
    }
    EXPECT_EQ(control->FocusedValue(), c.ToValue);
  }
  // Insert adds a condition to the focused row's group and focuses its item.
  control->SetFocus(control->Rows(2), fhtOperator);
  Word key = VK_INSERT;
  control->KeyDown(key, 0);
  EXPECT_EQ(Rows(), "AND[OR[City in <x> <y>, Name like <>], Age equals <1>]");
  // The new condition becomes row 3 and pushes Age down to row 4, which the last step of the test
  // relies on.
  EXPECT_EQ(control->FocusedRow(), control->Rows(3));
  EXPECT_EQ(control->FocusedPart(), fhtItem);
  // Enter on the add-value button appends a value and focuses it.
  control->SetFocus(control->Rows(2), fhtAddValue);
  key = VK_RETURN;
  control->KeyDown(key, 0);
  EXPECT_EQ(Rows(), "AND[OR[City in <x> <y> <>, Name like <>], Age equals <1>]");
  // City had values 0 and 1, so the appended one is number 2.
  EXPECT_EQ(control->FocusedValue(), 2);
  // Space on the add-condition button adds at the end of the last row's group.
  control->SetFocus(control->Rows(4), fhtAddCondition);
  char32_t ch = ' ';
  control->KeyPress(ch);
  EXPECT_EQ(Rows(), "AND[OR[City in <x> <y> <>, Name like <>], Age equals <1>, Name like <>]");
}

// Calls the control's key methods and the editor's key event directly, where the next test goes
// through the window system.
TEST_F(FilterControl, TypingALetterOnAValueOpensTheEditorWithIt) {
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(1), "1");
  Load();
  // The editor opens inside the control, so the form is shown and active first.
  ShowForm();
  control->SetFocus(control->Rows(1), fhtValue, 0);
  char32_t ch = '4';
  control->KeyPress(ch);
  ASSERT_NE(control->ValueEditor(), nullptr);
  auto* edit = dynamic_cast<TqcCustomTextEdit*>(control->ValueEditor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->Text(), "4");
  Word key = VK_RETURN;
  // Stands for Enter pressed in the editor: it takes the text, closes the editor and updates the
  // row.
  edit->OnAfterKeyDown(edit, key, 0);
  EXPECT_EQ(control->ValueEditor(), nullptr);
  EXPECT_EQ(Rows(), "AND[Age equals <4>]");
  // Letters for a number under equals: "Invalid value", the editor stays open.
  ch = 'x';
  control->KeyPress(ch);
  ASSERT_NE(control->ValueEditor(), nullptr);
  key = VK_RETURN;
  // The exception comes out of the key event itself; the editor must still be there, so the user
  // can correct the text.
  EXPECT_THROW(control->ValueEditor()->OnAfterKeyDown(control->ValueEditor(), key, 0), Exception);
  EXPECT_NE(control->ValueEditor(), nullptr);
  // Escape drops the text.
  key = VK_ESCAPE;
  control->ValueEditor()->OnAfterKeyDown(control->ValueEditor(), key, 0);
  EXPECT_EQ(control->ValueEditor(), nullptr);
  EXPECT_EQ(Rows(), "AND[Age equals <4>]");
}

// Enter and Escape typed into an open value editor through the window system
// (not handed to its key event) close it, taking or dropping the text, for
// every kind of item's editor.
TEST_F(FilterControl, EnterAndEscapeTypedIntoTheValueEditorCloseIt) {
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(7), foEqual, Str("a"), "a");
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(1), "1");
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(10), foEqual, Variant::Null(), "");
  Load();
  ShowForm();
  // The cases run in order on the same rows: "Oslo" dropped by Escape must bring back the "Lima"
  // of the first case, and "7" the "50" of the third.
  struct Case {
    int Row;
    const char* Typed;
    Word Key;
    const char* Shown;  // the row's value text afterwards
  } const cases[] = {
      {1, "Lima", VK_RETURN, "Lima"}, {1, "Oslo", VK_ESCAPE, "Lima"}, {2, "50", VK_RETURN, "50"},
      {2, "7", VK_ESCAPE, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + (c.Key == VK_RETURN ? " Enter" : " Escape"));
    // The cast selects the window's own SetFocus, which gives the control the keyboard; the
    // control's SetFocus below moves the focus among its rows and parts.
    static_cast<TWinControl*>(control)->SetFocus();
    control->SetFocus(control->Rows(c.Row), fhtValue, 0);
    Pump();
    InputText(c.Typed);  // the first character opens the editor with it
    Pump();
    ASSERT_NE(control->ValueEditor(), nullptr);
    EXPECT_EQ(qcFilterEditText(control->ValueEditor()), c.Typed);
    // Goes to whichever window has the keyboard, which by now has to be the editor and not the
    // control.
    InputKeyStroke(c.Key);
    Pump();
    EXPECT_EQ(control->ValueEditor(), nullptr);
    EXPECT_EQ(Condition(c.Row)->ValueText(0), c.Shown);
    // The keyboard must be back with the control, or the user's next key would go nowhere useful.
    EXPECT_TRUE(control->Focused());
  }
}

TEST_F(FilterControl, ListsDropDownOverTheirPart) {
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(1), "1");
  Load();
  ShowForm();
  // The cases build on each other: each starts from the rows the one before left behind, so their
  // order matters.
  struct Case {
    int Row;
    TqcFilterControlHitTest Part;
    int Choose;  // -1: closed without a choice
    const char* Rows;
  };
  // Choosing 3 in the first list gives NOT OR, and 2 in the operator list "is less than". Choosing
  // City for the item also replaces the operator by like and empties the value, since the old ones
  // belonged to a number.
  const Case cases[] = {
      {0, fhtBoolOperator, 3, "NOT OR[Age equals <1>]"},
      {1, fhtOperator, -1, "NOT OR[Age equals <1>]"},
      {1, fhtOperator, 2, "NOT OR[Age is less than <1>]"},
      {1, fhtItem, 1, "NOT OR[City like <>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Part));
    control->SetFocus(control->Rows(c.Row), c.Part);
    Word key = VK_RETURN;
    control->KeyDown(key, 0);
    Pump();  // the list opens from a posted message
    TqcComboBox* combo = control->ComboBox();
    ASSERT_TRUE(combo->Visible());
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_EQ(control->PopupMode(), c.Part);
    // Without a choice the list is closed unaccepted, and the rows must be the same as before.
    if (c.Choose >= 0) combo->SetItemIndex(c.Choose);
    combo->CloseUp(c.Choose >= 0);
    EXPECT_FALSE(combo->Visible());
    EXPECT_EQ(control->PopupMode(), fhtNone);
    EXPECT_EQ(Rows(), c.Rows);
  }
  // After an operator with values is chosen, the first value has the focus.
  EXPECT_EQ(control->FocusedPart(), fhtItem);
  // Row 1 is now the condition on City, so this opens the list of operators for a text item.
  control->SetFocus(control->Rows(1), fhtOperator);
  Word key = VK_RETURN;
  control->KeyDown(key, 0);
  Pump();
  control->ComboBox()->SetItemIndex(0);  // "equals"
  control->ComboBox()->CloseUp(true);
  EXPECT_EQ(control->FocusedPart(), fhtValue);
}

// An empty root offers only the two add entries. Once it has rows, "Clear All" joins them, while a
// condition offers "Remove Row" instead. A "-" is a separator line.
TEST_F(FilterControl, RowMenuItems) {
  control->SetLinkComponent(link);
  EXPECT_EQ(control->RowMenuCaptions(control->Root()), (std::vector<String>{"Add &Condition", "Add &Group"}));
  // A new group comes with a first condition in it, so the rows are 0 the root, 1 the group, 2 the
  // condition.
  control->AddGroup(control->Root());
  EXPECT_EQ(Rows(), "AND[AND[Name like <>]]");
  EXPECT_EQ(control->RowMenuCaptions(control->Root()),
            (std::vector<String>{"Add &Condition", "Add &Group", "-", "Clear &All"}));
  EXPECT_EQ(control->RowMenuCaptions(control->Rows(2)),
            (std::vector<String>{"Add &Condition", "Add &Group", "-", "&Remove Row"}));
}

TEST_F(FilterControl, WithoutLinkItemsNothingIsAdded) {
  TTestFilterLink empty;
  empty.Items.clear();
  control->SetLinkComponent(&empty);
  // With no item to filter on there is nothing to build a condition from, so the result is null
  // and callers must check it.
  EXPECT_EQ(control->AddCondition(control->Root()), nullptr);
  Word key = VK_INSERT;
  control->KeyDown(key, 0);
  // Only the root is left, so Insert added nothing either.
  EXPECT_EQ(control->RowCount(), 1);
  // The link is a local of this test, so it is taken off before it goes out of scope.
  control->SetLinkComponent(nullptr);
}

// Nobody tells the control here: deleting the link has to be enough for it to forget the link and
// its rows.
TEST_F(FilterControl, AFreedLinkClearsTheRows) {
  link->Criteria.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(1), "1");
  Load();
  EXPECT_EQ(control->RowCount(), 2);
  delete link;
  // The fixture's own pointer would dangle otherwise.
  link = nullptr;
  EXPECT_EQ(control->LinkComponent(), nullptr);
  EXPECT_EQ(control->RowCount(), 1);
}

TEST_F(FilterControl, LayoutOfRows) {
  auto L = TTestFilterLink::L;
  // Gives three rows, each one level deeper than the one above, so in the loop below the row
  // number is also the level. With a row height of 24, row 2 has its top at 48 and its button at
  // 52.
  auto* g = link->Criteria.Root()->AddItemList(fboOr);
  link->Criteria.AddItem(g, L(9), foEqual, Variant(1), "1");
  Load();
  TqcFilterControlViewInfo* v = control->ViewInfo();
  int h = v->RowHeight;
  ASSERT_GT(h, 0);
  for (int i = 0; i < control->RowCount(); ++i) {
    TqcCustomRowViewInfo* r = control->Rows(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(r->RowRect.Top, i * h);
    EXPECT_EQ(r->ButtonRect.Left, 4 + i * h);  // indented by level
    EXPECT_EQ(r->ButtonRect.Top - r->RowRect.Top, 4);
  }
  // The division is done first and drops the remainder: a ZeroWidth of 40 gives 3 * 3 = 9, not 10.
  EXPECT_EQ(control->Rows(1)->ButtonRect.Width(), 3 * (v->ZeroWidth / 12));
  // The root's button is wider than those of the other rows.
  EXPECT_GT(control->Root()->ButtonRect.Width(), control->Rows(1)->ButtonRect.Width());
  // The add-condition button follows the last row and lines up with that row's button, so it is
  // indented as deep as the last condition.
  EXPECT_EQ(v->AddConditionRect.Top, control->Rows(2)->RowRect.Bottom + 4);
  EXPECT_EQ(v->AddConditionRect.Left, control->Rows(2)->ButtonRect.Left);
}

// Puts eight controls on one form, four looks across and two states down, and paints them. It
// checks no pixels; the picture is for a person to look at.
TEST_F(FilterControl, PicturesInEveryLook) {
  auto L = TTestFilterLink::L;
  link->Criteria.Root()->SetBoolOperatorKind(fboOr);
  auto* g = link->Criteria.Root()->AddItemList(fboNotAnd);
  link->Criteria.AddItem(g, L(9), foBetween, Variant::ArrayOf({1, 9}), "1;9");
  auto* inner = g->AddItemList(fboOr);
  link->Criteria.AddItem(inner, L(8), foInList, Variant::ArrayOf({Str("x"), Str("y")}), "x;y");
  link->Criteria.AddItem(inner, L(7), foLike, Str("Jo%"), "Jo%");
  link->Criteria.AddItem(nullptr, L(10), foThisMonth, Variant::Null(), "blank");
  link->Criteria.AddItem(nullptr, L(7), foEqual, Str(""), "");
  // Room for four columns of 330 and two rows of 230, with a margin of 10: 1330 by 470.
  form->SetBounds(100, 100, 4 * 330 + 10, 2 * 230 + 10);
  // The fixture's control would lie over the others in the picture.
  delete control;
  control = nullptr;
  ShowForm();
  TTestFilterLink none;
  none.Items.clear();
  // Looks 0 to 2 are the kinds of that number and 3 is the native style. State 0 shows the
  // criteria built above, state 1 a link without items.
  for (int look = 0; look < 4; ++look)
    for (int state = 0; state < 2; ++state) {
      auto* c = new TqcFilterControl(form);
      c->SetParent(form);
      c->SetBounds(4 + look * 330, 4 + state * 230, 320, 220);
      if (look == 3)
        c->LookAndFeel()->SetNativeStyle(true);
      else
        c->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      c->SetLinkComponent(state == 0 ? static_cast<TComponent*>(link) : &none);
      if (state == 0) {
        c->SetFocus(c->Rows(2), fhtOperator);
        // Each filled control takes the keyboard in turn, so in the picture the last one, in the
        // native style, has it.
        c->TqcControl::SetFocus();
        // Moves the pointer onto the button of row 3, the inner OR group, to show it hot.
        c->MouseMove(0, c->Rows(3)->ButtonRect.Left + 2, c->Rows(3)->ButtonRect.Top + 2);
      }
    }
  Pump();
  // Without this variable no file is written and the test only proves that building and painting
  // run through.
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  if (dir) form->SaveToPng(String(dir) + "/filter_control_looks.png");
  // The controls live until the form is deleted in TearDown, but the empty link is a local of this
  // test, so each control lets go of its link here.
  for (int i = form->ComponentCount() - 1; i >= 0; --i) {
    if (auto* c = dynamic_cast<TqcFilterControl*>(form->Components(i))) c->SetLinkComponent(nullptr);
  }
}

// A data controller's items as the link: its filter is the criteria applied.
class TControllerLink : public TComponent, public IqcFilterControl {
public:
  // Makes a controller with two items, an integer and a text, which show up as A and B in the
  // filter text.
  explicit TControllerLink(TComponent* AOwner) : TComponent(AOwner), DC({Int(), Text()}) {}
  static TqcValueTypeClass Int() { return qcValueType<TqcIntegerValueType>(); }
  static TqcValueTypeClass Text() { return qcValueType<TqcStringValueType>(); }
  String GetCaption(int i) override { return DC.Items.at(size_t(i))->Name; }
  int GetCount() override { return int(DC.Items.size()); }
  // Hands out the controller's own filter, so applying writes straight into it with no copy in
  // between.
  TqcFilterCriteria* GetCriteria() override { return DC.Filter(); }
  TObject* GetItemLink(int i) override { return reinterpret_cast<TObject*>(intptr_t(DC.Items.at(size_t(i))->ID)); }
  String GetFieldName(int i) override { return GetCaption(i); }
  // One properties object serves both items, so only the value type tells them apart.
  TqcCustomEditProperties* GetProperties(int) override { return &Properties; }
  TqcValueTypeClass GetValueType(int i) override { return i == 0 ? Int() : Text(); }
  TTestController DC;
  TqcTextEditProperties Properties;
};

// Builds two conditions by hand, applies them and checks which records the data controller lets
// through. Of the five, numbers above 1 and names starting with A leave Abe and Al, records 2 and
// 4.
TEST_F(FilterControl, ApplyFiltersTheRecordsOfADataController) {
  TControllerLink cl(nullptr);
  cl.DC.Fill({{Variant(1), Str("Ann")}, {Variant(2), Str("Bob")}, {Variant(3), Str("Abe")},
              {Variant(4), Str("Cy")}, {Variant(5), Str("Al")}});
  control->SetLinkComponent(&cl);
  TqcConditionViewInfo* a = control->AddCondition(control->Root());
  EXPECT_EQ(a->Operator, fopEqual);  // no like for a number
  EXPECT_FALSE(a->SupportedOperators.Contains(fopLike));
  a->SetOperator(fopGreater);
  // Replaces the whole value entry at once; its rectangle is left empty, as nothing has been laid
  // out for it.
  a->Values.Values[0] = TqcValueInfo{Variant(1), "1", TRect()};
  TqcConditionViewInfo* b = control->AddCondition(control->Root());
  // Moving the condition from the number to the text item swaps the operator as well, from equals
  // to like.
  b->SetItem(1);
  EXPECT_EQ(b->Operator, fopLike);
  b->Values.Values[0] = TqcValueInfo{Str("A%"), "A%", TRect()};
  control->ApplyFilter();
  // The records are filtered once the filter is active, so this comes before they are read.
  cl.DC.Filter()->SetActive(true);
  EXPECT_EQ(cl.DC.RowRecords(), (std::vector<int>{2, 4}));
  EXPECT_EQ(cl.DC.Filter()->GetFilterText(), "(A > 1) AND (B LIKE 'A%')");
  EXPECT_EQ(Rows(), "AND[A is greater than <1>, B like <A%>]");
  // The link is a local, so it is taken off before it is destroyed.
  control->SetLinkComponent(nullptr);
}

// A size test: loading, scrolling, moving the focus and painting must work with very many rows. It
// measures no time itself.
TEST_F(FilterControl, AHundredThousandConditionsOpenAndScroll) {
  // One list, written the way the criteria stream writes it.
  TqcFilterControlCriteria big(nullptr);
  // Holds back change handling while the items go in, so it doesn't run for each of them.
  big.BeginUpdate();
  for (int i = 0; i < 100000; ++i) big.AddItem(nullptr, TTestFilterLink::L(9), foEqual, Variant(i), IntToStr(i));
  big.EndUpdate();
  String path = String(ProcessTempDir()) + "big.flt";
  WriteFile(path, Written(big));
  control->SetLinkComponent(link);
  ShowForm();
  control->LoadFromFile(path);
  // The conditions and the root row.
  ASSERT_EQ(control->RowCount(), 100001);
  Word key = VK_END;
  int pos = 99990;
  // The position is passed by reference, so it needs a variable of its own.
  control->Scroll(sbVertical, scPosition, pos);
  EXPECT_EQ(control->TopVisibleRow(), 99990);
  control->SetFocus(control->Rows(100000), fhtItem);
  key = VK_DOWN;
  control->KeyDown(key, 0);
  // Down from the very last row leads to the add-condition button, as in a short list.
  EXPECT_EQ(control->FocusedPart(), fhtAddCondition);
  control->Repaint();
  Pump();
  // Row 0 is the root, so row n holds the value n - 1.
  EXPECT_EQ(Condition(100000)->ValueText(0), "99999");
}

// A grid view as the builder's link: what the builder applies reads, in the
// view's filter, as what the custom filter dialog writes for the same typed
// condition (the same texts, both forms, the same records passing), and the
// caption form names each column by its caption.
TEST_F(FilterControl, AConditionAppliedToAGridViewReadsAsTheCustomDialogWritesIt) {
  auto* view = qcCreateGridView<TqcGridTableView>(form);
  TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
  TTableTestDataSource source;
  source.Rows = {{Str("Lima"), Variant(60)}, {Str("Oslo"), Variant(70)}, {Str("Lima"), Variant(9)},
                 {Str("Kyiv"), Variant(100)}, {Str("Lima"), Variant::Null()}};
  dc->BeginUpdate();
  // The columns are made in the order of the values in each source row, City first and Seats
  // second, because the source is read by item index.
  for (auto [ACaption, AType] : {std::pair{"City", qcValueType<TqcStringValueType>()},
                                 std::pair{"Seats", qcValueType<TqcIntegerValueType>()}}) {
    TqcGridColumn* column = view->CreateColumn();
    column->SetCaption(ACaption);
    column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
    column->DataBinding()->SetValueTypeClass(AType);
  }
  dc->SetCustomDataSource(&source);
  grid->RootLevel()->Add()->SetGridView(view);
  dc->EndUpdate();
  ShowForm();
  struct TFiltered {
    String Text, Caption;
    std::vector<int> Records;
  };
  // Reads the filter's two texts and the records that pass, in the order of the view's rows, so
  // both ways of filtering are compared in the same terms.
  auto filtered = [&] {
    TFiltered r{dc->Filter()->GetFilterText(), dc->Filter()->GetFilterCaption(), {}};
    for (int i = 0; i < dc->GetRowCount(); ++i) r.Records.push_back(dc->GetRowInfo(i).RecordIndex);
    return r;
  };
  // The caption and records are fixed expectations for the builder; the dialog's result is then
  // compared with what the builder gave.
  struct Case {
    int Column;
    TqcFilterControlOperator Operator;
    const char* Typed;  // "" types nothing
    const char* Caption;
    std::vector<int> Records;
  } const cases[] = {
      {0, fopEqual, "Lima", "(City = Lima)", {0, 2, 4}},
      {1, fopGreater, "50", "(Seats > 50)", {0, 1, 3}},  // 100 as a number, not as text
      {1, fopLessEqual, "9", "(Seats <= 9)", {2, 4}},  // a blank sorts before every number
      {0, fopLike, "L%", "(City LIKE L%)", {0, 2, 4}},
      {1, fopBlanks, "", "(Seats = blank)", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(view->Items(c.Column)->Caption()) + " " + GetFilterControlOperatorText(c.Operator) + " " +
                 c.Typed);
    // by the builder, the value typed into its editor
    dc->Filter()->Clear();
    control->SetLinkComponent(nullptr);
    // The view itself serves as the link, so its columns are the items and its filter receives the
    // criteria.
    control->SetLinkComponent(view);
    TqcConditionViewInfo* condition = control->AddCondition(control->Root());
    ASSERT_NE(condition, nullptr);
    condition->SetItem(c.Column);
    condition->SetOperator(c.Operator);
    // The blank operator has no value, so there is no editor to open and nothing to type.
    if (*c.Typed) {
      static_cast<TWinControl*>(control)->SetFocus();
      control->SetFocus(condition, fhtValue, 0);
      Pump();
      InputText(c.Typed);
      InputKeyStroke(VK_RETURN);
      Pump();
      // An editor still open would mean that Enter did not take the value, and the checks below
      // would be pointless.
      ASSERT_EQ(control->ValueEditor(), nullptr);
    }
    control->ApplyFilter();
    dc->Filter()->SetActive(true);
    const TFiltered built = filtered();
    EXPECT_EQ(built.Caption, c.Caption);
    EXPECT_EQ(built.Records, c.Records);
    // by the custom filter dialog, the same value typed
    dc->Filter()->Clear();
    // Clearing the filter above makes sure that what is read next was written by the dialog and is
    // not left over from the builder.
    TqcCustomGridTableItem* item = view->Items(c.Column);
    TqcCustomEditProperties* properties = item->GetProperties(nullptr);
    TqcFilterDialog dialog(nullptr);
    // Set up from the column's own field, properties and value type, as the dialog needs them to
    // read the typed text as the right kind of value.
    dialog.Init(dc->Filter(), dc->GetItemField(c.Column), properties, FindHelper(properties->ClassInfo()), nullptr,
                item->DataBinding()->ValueTypeClass(), item->Caption());
    dialog.SetOperator(1, c.Operator);
    dialog.ValueEdit(1)->SetEditValue(Str(c.Typed));
    // The dialog is never shown. Setting the result and calling the close query by hand takes the
    // place of pressing OK; the query must agree before the changes are applied.
    dialog.SetModalResult(mrOk);
    bool can = false;
    dialog.FormCloseQuery(&dialog, can);
    ASSERT_TRUE(can);
    dialog.ApplyChanges();
    const TFiltered written = filtered();
    // This text has no fixed expectation in the cases; what counts is that both ways give the same
    // one.
    EXPECT_EQ(built.Text, written.Text);
    EXPECT_EQ(built.Caption, written.Caption);
    EXPECT_EQ(built.Records, written.Records);
  }
  // Lets go of the view before the test ends, so the control no longer depends on it when the form
  // is taken down.
  control->SetLinkComponent(nullptr);
}

}  // namespace
}  // namespace qcgridtest
