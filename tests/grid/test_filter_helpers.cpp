// Filter edit helpers: which helper serves an editor's properties, the
// operators it offers, the value editor it prepares, the values it reads and
// writes, and the check of a typed value.
#include <gtest/gtest.h>

#include <memory>

#include "controls/qcDataStorage.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcEditControl.h"
#include "editors/qcImage.h"
#include "editors/qcMaskEdit.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControlUtils.h"
#include "platform/rtl/TypInfo.h"

namespace qcFilterHelpersTest {

// A mask-like family of properties of the test's own: an edit mask published
// by name, a subclass of it (as the blob editor stands below the mask editor),
// each with a parent of its own so their keys differ from the text editor's.
class TTestCustomMaskProperties : public TqcCustomTextEditProperties {
  // Brings in the StaticClassInfo that is defined below, outside the class. A further test class
  // needs both the declaration and a definition.
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomTextEditProperties::TqcCustomTextEditProperties;
  // Decides which operators the mask helper offers: a mask such as 000 takes like and not like
  // away. The helper does not know this class, so it depends on the name published in
  // StaticClassInfo.
  String EditMask;
};
class TTestMaskProperties : public TTestCustomMaskProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TTestCustomMaskProperties::TTestCustomMaskProperties;
};
// A step between the mask and the blob class that no test registers, so its helper has to come
// from an ancestor.
class TTestCustomBlobProperties : public TTestMaskProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TTestMaskProperties::TTestMaskProperties;
};
class TTestBlobProperties : public TTestCustomBlobProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TTestCustomBlobProperties::TTestCustomBlobProperties;
};
// Text properties of a column that customises them.
class TTestColumnTextProperties : public TqcTextEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcTextEditProperties::TqcTextEditProperties;
};

// Built on the first call and kept in a static, so each caller gets the same address, which is
// what the helper lookups are given. The parent passed to Build is the link by which a lookup can
// reach the ancestors.
const TClassInfo& TTestCustomMaskProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TTestCustomMaskProperties> p;
    p.Str("EditMask", &TTestCustomMaskProperties::EditMask);
    return p.Build("TTestCustomMaskProperties", &TqcCustomTextEditProperties::StaticClassInfo());
  }();
  return AInfo;
}
// The same for classes without a published property of their own. Parent has to be the direct base
// class, since FindHelper sees only the class information. The name comes from #Name, so a class
// registered by name has to be spelled the same there.
#define QC_TEST_PROPERTIES_INFO(Name, Parent)                                 \
  const TClassInfo& Name::StaticClassInfo() {                                 \
    static const TClassInfo AInfo = [] {                                      \
      TPublisher<Name> p;                                                     \
      return p.Build(#Name, &Parent::StaticClassInfo());                      \
    }();                                                                      \
    return AInfo;                                                             \
  }
QC_TEST_PROPERTIES_INFO(TTestMaskProperties, TTestCustomMaskProperties)
QC_TEST_PROPERTIES_INFO(TTestCustomBlobProperties, TTestMaskProperties)
QC_TEST_PROPERTIES_INFO(TTestBlobProperties, TTestCustomBlobProperties)
QC_TEST_PROPERTIES_INFO(TTestColumnTextProperties, TqcTextEditProperties)
#undef QC_TEST_PROPERTIES_INFO

class FilterHelpers : public ::testing::Test {
protected:
  // The editors come before the filter helpers that serve them. The mask-like class is made known
  // to the editors as well, because its helper is attached by name and a name the editors do not
  // know finds nothing.
  void SetUp() override {
    qcInitializeEdit();
    qcInitializeCheckBox();
    qcInitializeRadioGroup();
    qcInitializeImage();
    qcRegisterEditProperties(qcEditPropertiesClass<TTestMaskProperties>(), "TestMask|mask-like test properties");
    qcInitializeFilterControlUtils();
    FilterEditsController()->RegisterByName("TTestMaskProperties", qcFilterEditHelper<TqcFilterMaskEditHelper>());
  }
  // Undoes SetUp in reverse, so the helpers are gone before the editors they create.
  void TearDown() override {
    qcFinalizeFilterControlUtils();
    qcUnregisterEditProperties(qcEditPropertiesClass<TTestMaskProperties>());
    qcFinalizeImage();
    qcFinalizeRadioGroup();
    qcFinalizeCheckBox();
    qcFinalizeEdit();
  }
};

using Ops = TqcFilterControlOperators;
// The order comparisons and the two blank tests: the range from equals to is not blank with like
// and not like left out. Range follows the order of the enumeration, so an operator inserted there
// changes these sets.
constexpr Ops kCompare = Ops::Range(fopEqual, fopGreaterEqual) + Ops{fopBlanks, fopNonBlanks};
// For editors whose value is one of a few fixed choices, where less or greater has no use.
constexpr Ops kEquality{fopEqual, fopNotEqual, fopBlanks, fopNonBlanks};

TEST(FilterControlOperators, TextsKindsAndTheInverseMapping) {
  struct Case {
    TqcFilterControlOperator Op;
    const char* Text;
    TqcFilterOperatorKind Kind;
    bool HasValues;
  };
  // Is blank shares foEqual with equals, and is not blank shares foNotEqual with does not equal,
  // so the kind alone cannot tell them apart. HasValues is false for them and for the date
  // periods, which need nothing typed.
  const Case cases[] = {
      {fopNone, "", foEqual, true},
      {fopEqual, "equals", foEqual, true},
      {fopLessEqual, "is less than or equal to", foLessEqual, true},
      {fopNotLike, "not like", foNotLike, true},
      {fopBlanks, "is blank", foEqual, false},
      {fopNonBlanks, "is not blank", foNotEqual, false},
      {fopBetween, "between", foBetween, true},
      {fopNotInList, "not in", foNotInList, true},
      {fopYesterday, "is yesterday", foYesterday, false},
      {fopThisWeek, "is this week", foThisWeek, false},
      {fopNextYear, "is next year", foNextYear, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Op));
    EXPECT_EQ(GetFilterControlOperatorText(c.Op), c.Text);
    EXPECT_EQ(qcFilterControlOperatorKind(c.Op), c.Kind);
    EXPECT_EQ(qcFilterControlOperatorHasValues(c.Op), c.HasValues);
  }
  // Reading back: every kind but Equal/NotEqual with Null maps one to one.
  for (int op = fopEqual; op < qcFilterControlOperatorCount; ++op) {
    if (op == fopBlanks || op == fopNonBlanks) continue;
    auto o = TqcFilterControlOperator(op);
    EXPECT_EQ(qcFilterControlOperatorOfKind(qcFilterControlOperatorKind(o), false), o) << op;
  }
  // The second argument says whether the condition's value is Null. It matters for foEqual and
  // foNotEqual; foNull and foNotNull mean blank and not blank even with false, and foLess stays
  // fopLess even with true.
  EXPECT_EQ(qcFilterControlOperatorOfKind(foEqual, true), fopBlanks);
  EXPECT_EQ(qcFilterControlOperatorOfKind(foNotEqual, true), fopNonBlanks);
  EXPECT_EQ(qcFilterControlOperatorOfKind(foNull, false), fopBlanks);
  EXPECT_EQ(qcFilterControlOperatorOfKind(foNotNull, false), fopNonBlanks);
  EXPECT_EQ(qcFilterControlOperatorOfKind(foLess, true), fopLess);
}

TEST(FilterControlOperators, TheSetHoldsTwentySevenBits) {
  Ops all = Ops::Range(fopNone, fopNextYear);
  // The operators run from fopNone at bit 0 to fopNextYear at bit 26, so the full set is 2 to the
  // power of 27, less 1.
  EXPECT_EQ(all.Bits(), (1u << 27) - 1);
  // Bits above 26 are dropped on the way in; otherwise two sets with the same operators could
  // compare as different.
  EXPECT_EQ(Ops::FromBits(0xFFFFFFFFu), all);
  Ops s{fopLike, fopNextYear};
  EXPECT_TRUE(s.Contains(fopNextYear));
  EXPECT_FALSE(s.Contains(fopLess));
  EXPECT_EQ(s.Lowest(), fopLike);
  s.Exclude(fopLike);
  EXPECT_EQ(s.Lowest(), fopNextYear);
  // An empty set answers fopNone, the same as a set that holds fopNone, so Lowest alone does not
  // tell whether a set is empty.
  EXPECT_EQ(Ops().Lowest(), fopNone);
}

TEST_F(FilterHelpers, HelperOfEachPropertiesClassAndItsOperators) {
  // Two objects of one class: the helper is the same for both and only the mask differs, which
  // shows that the operator set depends on the properties object and not just on its class.
  auto mask = std::make_unique<TTestMaskProperties>();
  auto maskWithMask = std::make_unique<TTestMaskProperties>();
  maskWithMask->EditMask = "000";
  struct Case {
    const char* Name;
    const TClassInfo* Class;
    TqcFilterEditHelperClass Helper;
    TqcCustomEditProperties* Properties;  // for the operator sets
    // Plain is the answer for the flag false, the set of the custom filter dialog; Extended is the
    // answer for true. Extended may add between and the list operators, but a check box gains
    // nothing.
    Ops Plain, Extended;
  };
  auto text = qcFilterEditHelper<TqcFilterTextEditHelper>();
  auto maskHelper = qcFilterEditHelper<TqcFilterMaskEditHelper>();
  const Case cases[] = {
      {"text", &TqcTextEditProperties::StaticClassInfo(), text, nullptr, Ops::Range(fopEqual, fopNonBlanks),
       Ops::Range(fopEqual, fopNotInList)},
      {"column's own text class", &TTestColumnTextProperties::StaticClassInfo(), text, nullptr,
       Ops::Range(fopEqual, fopNonBlanks), Ops::Range(fopEqual, fopNotInList)},
      {"check box", &TqcCheckBoxProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterCheckBoxHelper>(),
       nullptr, kEquality, kEquality},
      {"radio group", &TqcRadioGroupProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterRadioGroupHelper>(),
       nullptr, kEquality, kEquality + Ops{fopInList, fopNotInList}},
      {"unmasked", &TTestMaskProperties::StaticClassInfo(), maskHelper, mask.get(),
       Ops::Range(fopEqual, fopNonBlanks), Ops::Range(fopEqual, fopNotInList)},
      {"masked", &TTestMaskProperties::StaticClassInfo(), maskHelper, maskWithMask.get(), kCompare,
       kCompare + Ops::Range(fopBetween, fopNotInList)},
      {"blob below the mask family", &TTestBlobProperties::StaticClassInfo(), maskHelper, mask.get(),
       Ops::Range(fopEqual, fopNonBlanks), Ops::Range(fopEqual, fopNotInList)},
      {"text family without a registered ancestor", &TqcCustomTextEditProperties::StaticClassInfo(), nullptr,
       nullptr, {}, {}},
      {"image", &TqcImageProperties::StaticClassInfo(), nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The blob class has no entry and gets the helper of the mask family above it. The lookup does
    // not work downwards: TqcCustomTextEditProperties stands above the registered text class and
    // finds nothing.
    EXPECT_EQ(FindHelper(c.Class), c.Helper);
    // A null helper is the expected answer for the last two cases, and there is then nothing to
    // ask for operators.
    if (!c.Helper) continue;
    EXPECT_EQ(c.Helper->GetSupportedFilterOperators(c.Properties, false), c.Plain);
    EXPECT_EQ(c.Helper->GetSupportedFilterOperators(c.Properties, true), c.Extended);
  }
}

TEST_F(FilterHelpers, OperatorSetsOfTheHelpersWhoseEditorsComeFromOtherUnits) {
  struct Case {
    const char* Name;
    TqcFilterEditHelperClass Helper;
    Ops Plain, Extended;
  };
  const Ops rangeAndList = Ops::Range(fopBetween, fopNotInList);
  // The memo is the odd one: it has no equals or order comparison, only like, not like and the
  // blank tests, and the flag adds nothing. The date helper is the one whose extended range runs
  // on to fopNextYear and so includes the periods.
  const Case cases[] = {
      {"memo", qcFilterEditHelper<TqcFilterMemoHelper>(), Ops::Range(fopLike, fopNonBlanks),
       Ops::Range(fopLike, fopNonBlanks)},
      {"MRU", qcFilterEditHelper<TqcFilterMRUEditHelper>(), Ops::Range(fopEqual, fopNonBlanks),
       Ops::Range(fopEqual, fopNotInList)},
      {"hyperlink", qcFilterEditHelper<TqcFilterHyperLinkEditHelper>(), Ops::Range(fopEqual, fopNonBlanks),
       Ops::Range(fopEqual, fopNotInList)},
      {"currency", qcFilterEditHelper<TqcFilterCurrencyEditHelper>(), kCompare, kCompare + rangeAndList},
      {"combo box", qcFilterEditHelper<TqcFilterComboBoxHelper>(), Ops::Range(fopEqual, fopNonBlanks),
       Ops::Range(fopEqual, fopNotInList)},
      {"image combo box", qcFilterEditHelper<TqcFilterImageComboBoxHelper>(), kEquality,
       kEquality + Ops{fopInList, fopNotInList}},
      {"calculator", qcFilterEditHelper<TqcFilterCalcEditHelper>(), kCompare, kCompare + rangeAndList},
      {"date", qcFilterEditHelper<TqcFilterDateEditHelper>(), kCompare,
       kCompare + Ops::Range(fopBetween, fopNextYear)},
      {"spin", qcFilterEditHelper<TqcFilterSpinEditHelper>(), kCompare, kCompare + rangeAndList},
      {"time", qcFilterEditHelper<TqcFilterTimeEditHelper>(), kCompare, kCompare + rangeAndList},
      {"base", qcFilterEditHelper<TqcCustomFilterEditHelper>(), Ops::Range(fopEqual, fopNonBlanks),
       Ops::Range(fopEqual, fopNotInList)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Null properties are enough here, because these sets depend on the helper alone. The mask
    // helper, whose set depends on the item's mask, is tested with real properties above.
    EXPECT_EQ(c.Helper->GetSupportedFilterOperators(nullptr, false), c.Plain);
    EXPECT_EQ(c.Helper->GetSupportedFilterOperators(nullptr, true), c.Extended);
    // Never a date period in the custom filter dialog's set.
    EXPECT_FALSE(c.Helper->GetSupportedFilterOperators(nullptr, false).Contains(fopToday));
  }
}

TEST_F(FilterHelpers, RegistrationOrderDoesNotMatter) {
  // The descendant first, then its ancestor, then a class in between: the most
  // specific key still wins whatever the order.
  TqcFilterEditsController c;
  // The local controller starts without the fixture's registrations, so the order of these three
  // calls is the whole history it has.
  c.Register(&TTestBlobProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterMemoHelper>());
  c.Register(&TqcTextEditProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterTextEditHelper>());
  c.Register(&TTestMaskProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterMaskEditHelper>());
  EXPECT_EQ(c.FindHelper(&TTestBlobProperties::StaticClassInfo()), qcFilterEditHelper<TqcFilterMemoHelper>());
  // The memo entry belongs to the class below this one and must not serve it; the answer comes
  // from the mask family above.
  EXPECT_EQ(c.FindHelper(&TTestCustomBlobProperties::StaticClassInfo()),
            qcFilterEditHelper<TqcFilterMaskEditHelper>());
  EXPECT_EQ(c.FindHelper(&TqcTextEditProperties::StaticClassInfo()), qcFilterEditHelper<TqcFilterTextEditHelper>());
  // The blob's entry had only hidden the one of its ancestor, so after its removal the lookup
  // falls back to the mask helper.
  c.Unregister(&TTestBlobProperties::StaticClassInfo(), qcFilterEditHelper<TqcFilterMemoHelper>());
  EXPECT_EQ(c.FindHelper(&TTestBlobProperties::StaticClassInfo()), qcFilterEditHelper<TqcFilterMaskEditHelper>());
  // A name the editors do not know (yet) finds nothing until it is registered.
  c.RegisterByName("TTestColumnTextProperties", qcFilterEditHelper<TqcFilterMemoHelper>());
  EXPECT_EQ(c.FindHelper(&TTestColumnTextProperties::StaticClassInfo()),
            qcFilterEditHelper<TqcFilterTextEditHelper>());
  // The controller is not told about this registration, yet the next lookup has to find the class.
  // The name given to RegisterByName therefore stays pending and is resolved later.
  qcRegisterEditProperties(qcEditPropertiesClass<TTestColumnTextProperties>(), "TestColumn|test");
  // Keyed by its parent, the text editor's own class: a memo helper now serves it.
  EXPECT_EQ(c.FindHelper(&TTestColumnTextProperties::StaticClassInfo()), qcFilterEditHelper<TqcFilterMemoHelper>());
  // The editors' registry is shared with the other tests, unlike the controller c, and TearDown
  // does not know this class.
  qcUnregisterEditProperties(qcEditPropertiesClass<TTestColumnTextProperties>());
}

TEST_F(FilterHelpers, TheValueEditorTakesTheItemsSettingsWithoutItsEvents) {
  TqcTextEditProperties item;
  // The length limit is the one setting here that has to reach the value editor. The settings
  // after it are given values that differ from those expected below, so copying any of them
  // unchanged fails a check.
  item.SetMaxLength(12);
  item.Alignment()->SetHorz(taRightJustify);
  item.BeepOnError = true;
  item.ValidateOnEnter = false;
  item.SetReadOnly(true);
  item.SetAutoSelect(false);
  item.SetHideSelection(false);
  item.Buttons()->Add();
  // Both handlers count here. It stays 0 only if neither creating the editor nor setting and
  // reading a filter value fires the item's events.
  int changes = 0;
  item.OnChange = [&](TObject*) { ++changes; };
  item.OnValidate = [&](TObject*, Variant&, String&, bool&) { ++changes; };

  // Without an edit list the new editor belongs to the caller, so it is held in a unique_ptr.
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(&item));
  auto* textEdit = dynamic_cast<TqcTextEdit*>(edit.get());
  ASSERT_NE(textEdit, nullptr);
  auto* p = textEdit->Properties();
  EXPECT_EQ(p->MaxLength(), 12);
  EXPECT_EQ(p->Alignment()->Horz(), taLeftJustify);
  EXPECT_EQ(p->Alignment()->Vert(), taTopJustify);
  EXPECT_FALSE(p->BeepOnError);
  EXPECT_TRUE(p->ValidateOnEnter);
  EXPECT_FALSE(p->ReadOnly());
  EXPECT_TRUE(p->AutoSelect());
  EXPECT_TRUE(p->HideSelection());
  EXPECT_EQ(p->Buttons()->Count(), 0);  // a text editor keeps no buttons
  EXPECT_FALSE(p->OnChange || p->OnValidate || p->OnEditValueChanged || p->OnButtonClick);
  // The item's own properties keep everything.
  EXPECT_TRUE(item.OnChange && item.OnValidate);
  EXPECT_EQ(item.Alignment()->Horz(), taRightJustify);

  Variant v;
  String text;
  qcFilterEditHelper<TqcFilterTextEditHelper>()->SetFilterValue(edit.get(), &item, Variant(String("abc")));
  qcFilterEditHelper<TqcFilterTextEditHelper>()->GetFilterValue(edit.get(), &item, v, text);
  EXPECT_EQ(v.AsString(), "abc");
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(changes, 0);
}

TEST_F(FilterHelpers, CheckBoxValuesTravelThroughTheTwoItems) {
  TqcCheckBoxProperties item;
  item.SetDisplayChecked("Yes");
  item.SetDisplayUnchecked("No");
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(&item));
  auto helper = qcFilterEditHelper<TqcFilterCheckBoxHelper>();
  EXPECT_TRUE(helper->DisplayTextFromEditor());
  struct Case {
    Variant In;
    bool Chosen;
    TqcCheckBoxState State;
    const char* Text;
  };
  // Null fits neither of the two items, so nothing is chosen and the result is Null with an empty
  // text. The other two have to come back to the state they started from.
  const Case cases[] = {
      {item.GetEditValueByState(cbsChecked), true, cbsChecked, "Yes"},
      {item.GetEditValueByState(cbsUnchecked), true, cbsUnchecked, "No"},
      {Variant::Null(), false, cbsGrayed, ""},  // grayed: no item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    helper->SetFilterValue(edit.get(), &item, c.In);
    // Filled beforehand to prove that GetFilterValue overwrites both results, also when no item is
    // chosen.
    Variant v = Variant(String("stale"));
    String text = "stale";
    helper->GetFilterValue(edit.get(), &item, v, text);
    EXPECT_EQ(text, c.Text);
    // Compared by state and not by raw value, so the test does not depend on how the properties
    // store checked and unchecked.
    if (c.Chosen)
      EXPECT_EQ(item.GetState(v), c.State);
    else
      EXPECT_TRUE(v.IsNull());
  }
}

TEST_F(FilterHelpers, RadioGroupValuesTravelThroughTheCaptions) {
  TqcRadioGroupProperties item;
  // The answer for a value that belongs to no item.
  item.SetDefaultValue(Variant(0));
  item.SetDefaultCaption("none");
  const char* captions[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 3; ++i) {
    TqcRadioGroupItem* r = item.Items()->Add();
    r->SetCaption(captions[i]);
    // The values 10, 11 and 12 differ from the indexes 0, 1 and 2, so mixing up the two would
    // show.
    r->SetValue(Variant(10 + i));
  }
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(&item));
  auto helper = qcFilterEditHelper<TqcFilterRadioGroupHelper>();
  struct Case {
    Variant In;
    int Out;
    const char* Text;
  };
  // Setting 11 chooses the second item, and reading gives 11 with its caption Green. 99 belongs to
  // no item and is not kept: it comes back as the default value 0 with the caption none.
  const Case cases[] = {{Variant(11), 11, "Green"}, {Variant(12), 12, "Blue"}, {Variant(99), 0, "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    helper->SetFilterValue(edit.get(), &item, c.In);
    Variant v;
    String text;
    helper->GetFilterValue(edit.get(), &item, v, text);
    EXPECT_EQ(v.AsInteger(), c.Out);
    EXPECT_EQ(text, c.Text);
  }
}

TEST_F(FilterHelpers, TheValueEditorComesFromTheEditListWhenOneIsGiven) {
  TqcTextEditProperties item;
  TqcInplaceEditList list;
  // The list keeps the editor it creates and hands the same one out again for the same properties,
  // so the pointer is not deleted here.
  TqcCustomEdit* a = GetFilterEdit(&item, &list);
  TqcCustomEdit* b = GetFilterEdit(&item, &list);
  EXPECT_EQ(a, b);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_TRUE(a->IsInplace());
}

TEST_F(FilterHelpers, ValidateFilterValueCases) {
  TqcValueTypeClass integer = qcValueType<TqcIntegerValueType>();
  TqcValueTypeClass text = qcValueType<TqcStringValueType>();
  struct Case {
    const char* Name;
    Variant Value;
    TqcFilterControlOperator Op;
    TqcValueTypeClass Type;
    bool Raises;
    // Whether the variable is Null after the call. That can differ from the input, since the check
    // may change the value it is given.
    bool NullAfter;
  };
  // A pattern such as a% need not be a number, so like and not like let text through for an
  // integer column. Digits alone are not enough under equals: 99999999999 is more than the
  // 2147483647 that a 32-bit integer holds. Empty text counts as no value for a number but stays a
  // value for text.
  const Case cases[] = {
      {"letters for a number under equals", Variant(String("abc")), fopEqual, integer, true, false},
      {"letters for a number under like", Variant(String("abc")), fopLike, integer, false, false},
      {"letters for a number under not like", Variant(String("a%")), fopNotLike, integer, false, false},
      {"digits for a number", Variant(String("42")), fopGreater, integer, false, false},
      {"empty text for a number becomes Null", Variant(String()), fopEqual, integer, false, true},
      {"empty text stays text for a text type", Variant(String()), fopEqual, text, false, false},
      {"Null passes", Variant::Null(), fopLess, integer, false, true},
      {"no value type: nothing is checked", Variant(String("abc")), fopEqual, nullptr, false, false},
      {"a number outside the integer range", Variant(String("99999999999")), fopEqual, integer, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A copy, because the check takes the value by reference and may turn it into Null.
    Variant v = c.Value;
    if (c.Raises) {
      // Caught by hand because the message has to be checked as well as the throw.
      try {
        ValidateFilterValue(nullptr, v, c.Op, c.Type);
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid value");
      }
    } else {
      EXPECT_NO_THROW(ValidateFilterValue(nullptr, v, c.Op, c.Type));
    }
    // Checked for refused values too: abc has to survive the exception and not be turned into
    // Null.
    EXPECT_EQ(v.IsNull(), c.NullAfter);
  }
}

}  // namespace qcFilterHelpersTest

namespace qcFilterHelpersTest {

// The same with the mask and combo box editors registered: their classes are
// found by name, and the helpers' editors are really theirs.
class FilterHelpersWithEditors : public FilterHelpers {
protected:
  // The base registers the filter helpers before the mask and combo box editors exist, so the
  // helpers have to find these classes after the fact.
  void SetUp() override {
    FilterHelpers::SetUp();
    qcInitializeMaskEdit();
    qcInitializeDropDownEdit();
  }
  // The editors added last go first; the base then removes the helpers and the editors it
  // registered itself.
  void TearDown() override {
    qcFinalizeDropDownEdit();
    qcFinalizeMaskEdit();
    FilterHelpers::TearDown();
  }
};

TEST_F(FilterHelpersWithEditors, MaskedColumnsOfferNoLikeAndTypeIntoAMaskEditor) {
  TqcMaskEditProperties item;
  EXPECT_EQ(FindHelper(item.ClassInfo()), qcFilterEditHelper<TqcFilterMaskEditHelper>());
  auto helper = qcFilterEditHelper<TqcFilterMaskEditHelper>();
  // Asked before the mask is set: without one, a mask editor's column still offers like. The same
  // item loses it a few lines below, so the set is worked out on each call and not fixed per
  // class.
  EXPECT_TRUE(helper->GetSupportedFilterOperators(&item, false).Contains(fopLike));
  item.SetMaskKind(emkRegExpr);
  item.SetEditMask("[0-9]+");
  EXPECT_EQ(helper->GetSupportedFilterOperators(&item, false), kCompare);
  EXPECT_EQ(helper->GetSupportedFilterOperators(&item, true), kCompare + Ops::Range(fopBetween, fopNotInList));
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(&item));
  // Goes through the active properties because GetFilterEdit returns the base editor type. A null
  // result here would mean that the helper fell back to some other editor.
  auto* mask = dynamic_cast<TqcMaskEditProperties*>(edit->GetActiveProperties());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->MaskKind(), emkRegExprEx);  // partial values must pass
  // Differs from the text editor's helper, which turns AutoSelect on for the value editor.
  EXPECT_FALSE(mask->AutoSelect());
}

TEST_F(FilterHelpersWithEditors, CheckBoxValuesTypeIntoAFixedListComboBox) {
  TqcCheckBoxProperties item;
  item.SetDisplayChecked("Yes");
  item.SetDisplayUnchecked("No");
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(&item));
  auto* combo = dynamic_cast<TqcComboBoxProperties*>(edit->GetActiveProperties());
  // With the combo box registered, a check box column gets a list of two lines, checked first and
  // unchecked second. Grayed has no line; it is the state in which nothing is chosen.
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->DropDownListStyle(), lsFixedList);
  ASSERT_EQ(combo->Items()->Count(), 2);
  EXPECT_EQ(combo->Items()->Strings(0), "Yes");
  EXPECT_EQ(combo->Items()->Strings(1), "No");
  auto helper = qcFilterEditHelper<TqcFilterCheckBoxHelper>();
  // Goes in as the stored value for unchecked, selects the line No, and comes back as a value that
  // the item reads as unchecked again.
  helper->SetFilterValue(edit.get(), &item, item.GetEditValueByState(cbsUnchecked));
  Variant v;
  String text;
  helper->GetFilterValue(edit.get(), &item, v, text);
  EXPECT_EQ(text, "No");
  EXPECT_EQ(item.GetState(v), cbsUnchecked);
}

}  // namespace qcFilterHelpersTest
