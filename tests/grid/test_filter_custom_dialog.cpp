// The custom filter dialog: which criteria it can show, loading an item's
// conditions, writing them back, the value check and the wildcard rule.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/qcButtons.h"
#include "editors/qcComboBox.h"
#include "editors/qcEditControl.h"
#include "editors/qcEditors.h"
#include "editors/qcImage.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcTextEdit.h"
#include "grid/qcFilterControl.h"
#include "grid/qcFilterDialog.h"
#include "grid_test_support.h"

namespace qcgridtest {
namespace {

// Drives the custom filter dialog of one column through its controls and checks the criteria it
// reads and writes. Open builds a dialog on the fixture's criteria for item link 9, so a test
// fills the criteria first, opens, changes operators or values and then calls Confirm, which
// writes into the same criteria. The modal tests cannot do that, because the call blocks; they act
// on the dialog from a timer. Item links are integers cast to pointers: they can be compared but
// must not be dereferenced.
TObject* L(int AID) { return reinterpret_cast<TObject*>(intptr_t(AID)); }
Variant Str(const char* s) { return Variant(String(s)); }

class CustomFilterDialog : public QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();  // as a program starts: the operator lists are combo boxes
    qcInitializeFilterControlUtils();
  }
  // The base goes down first, while the editor and helper registrations still stand, so whatever
  // it destroys can still use them. The filter helpers then go before the editors they work with.
  void TearDown() override {
    QcGridTest::TearDown();
    qcFinalizeFilterControlUtils();
    qcFinalizeImage();
    qcFinalizeEdit();
  }
  // A dialog for item 9 (an integer column unless AText).
  std::unique_ptr<TqcFilterDialog> Open(bool AText = false) {
    // AText changes only the value type; the properties, and with them the helper, are the text
    // editor's in both cases. The value type decides the first operator (like for text, equals for
    // integers) and what the close check accepts.
    auto d = std::make_unique<TqcFilterDialog>(nullptr);
    d->Init(&criteria, L(9), &properties, FindHelper(properties.ClassInfo()), nullptr,
            AText ? qcValueType<TqcStringValueType>() : qcValueType<TqcIntegerValueType>(), "Age");
    return d;
  }
  // What OK does: the close check, then the writing.
  static void Confirm(TqcFilterDialog* d) {
    // mrOk has to be set before the close check, since the check looks at the modal result. A
    // failed ASSERT_TRUE leaves only this function: ApplyChanges is then not reached, but the
    // calling test goes on.
    d->SetModalResult(mrOk);
    bool can = true;
    d->FormCloseQuery(d, can);
    ASSERT_TRUE(can);
    d->ApplyChanges();
  }
  // Hands over a String whatever the column's value type, so it is the close check that finds out
  // whether the text is a number.
  static void Type(TqcCustomEdit* e, const char* AText) { e->SetEditValue(Str(AText)); }
  String Text() { return criteria.GetFilterText(); }
  TqcFilterControlCriteria criteria{nullptr};
  TqcTextEditProperties properties;
};

TEST(CustomFilterDialogShape, WhatTheDialogCanShow) {
  // The cases fix the shape the dialog can show: a root that is not OR, whose entries are single
  // conditions or a pair on one item, with no item standing in two entries.
  struct Case {
    const char* Name;
    std::function<void(TqcFilterCriteria&)> Build;
    bool CannotShow;
  };
  const Case cases[] = {
      {"empty", [](TqcFilterCriteria&) {}, false},
      {"plain conditions of two items",
       [](TqcFilterCriteria& c) {
         c.AddItem(nullptr, L(1), foLess, Variant(1), "1");
         c.AddItem(nullptr, L(2), foNotLike, Str("a%"), "a%");
       },
       false},
      {"a pair on one item with OR",
       [](TqcFilterCriteria& c) {
         auto* l = c.Root()->AddItemList(fboOr);
         c.AddItem(l, L(1), foEqual, Variant(1), "1");
         c.AddItem(l, L(1), foEqual, Variant(2), "2");
       },
       false},
      {"root OR", [](TqcFilterCriteria& c) { c.Root()->SetBoolOperatorKind(fboOr); }, true},
      {"a pair on two items",
       [](TqcFilterCriteria& c) {
         auto* l = c.Root()->AddItemList(fboAnd);
         c.AddItem(l, L(1), foEqual, Variant(1), "1");
         c.AddItem(l, L(2), foEqual, Variant(2), "2");
       },
       true},
      {"a list of three",
       [](TqcFilterCriteria& c) {
         // The dialog has two rows of operator and value, so a third condition would have no place
         // in it.
         auto* l = c.Root()->AddItemList(fboAnd);
         for (int i = 0; i < 3; ++i) c.AddItem(l, L(1), foEqual, Variant(i), "");
       },
       true},
      {"a NOT AND pair",
       [](TqcFilterCriteria& c) {
         auto* l = c.Root()->AddItemList(fboNotAnd);
         c.AddItem(l, L(1), foEqual, Variant(1), "1");
         c.AddItem(l, L(1), foEqual, Variant(2), "2");
       },
       true},
      {"between", [](TqcFilterCriteria& c) { c.AddItem(nullptr, L(1), foBetween, Variant::ArrayOf({1, 2}), ""); }, true},
      {"in-list", [](TqcFilterCriteria& c) { c.AddItem(nullptr, L(1), foInList, Variant::ArrayOf({1}), ""); }, true},
      {"a date period", [](TqcFilterCriteria& c) { c.AddItem(nullptr, L(1), foToday, Variant::Null(), ""); }, true},
      {"the Null kind", [](TqcFilterCriteria& c) { c.AddItem(nullptr, L(1), foNull, Variant::Null(), ""); }, true},
      {"one item in two root entries",
       [](TqcFilterCriteria& c) {
         // Item 1 equals 1 and is less than 5 could be said by one pair, yet it is refused: the
         // structure counts, and both conditions of an item have to stand in one list.
         c.AddItem(nullptr, L(1), foEqual, Variant(1), "1");
         c.AddItem(nullptr, L(1), foLess, Variant(5), "5");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Criteria of the case's own, so that a root kind or an entry set by one case does not reach
    // the next.
    TqcFilterControlCriteria criteria(nullptr);
    c.Build(criteria);
    EXPECT_EQ(CustomFilterDialogCannotShow(&criteria), c.CannotShow);
  }
}

TEST_F(CustomFilterDialog, OperatorsAndTheFirstChoice) {
  auto d = Open();
  EXPECT_EQ(d->OperatorTexts(1), (std::vector<String>{"equals", "does not equal", "is less than",
                                                      "is less than or equal to", "is greater than",
                                                      "is greater than or equal to", "like", "not like", "is blank",
                                                      "is not blank"}));
  // The second list has an empty text in front of the operators, which stands for fopNone: the
  // second condition may be left out. The first list has no such entry and starts with a real
  // operator.
  EXPECT_EQ(d->OperatorTexts(2).front(), "");
  EXPECT_EQ(d->Operator(1), fopEqual);  // not a text column
  EXPECT_EQ(d->Operator(2), fopNone);
  EXPECT_EQ(Open(true)->Operator(1), fopLike);
  EXPECT_EQ(d->lblColumnCaption->Caption(), "Age ");
  EXPECT_EQ(d->lblSingle->Caption(), "Use _ to represent any single character");
  EXPECT_EQ(d->lblSeries->Caption(), "Use % to represent any series of characters");
  EXPECT_EQ(d->Caption(), "Custom Filter");
}

TEST_F(CustomFilterDialog, TwoEqualsJoinedByOrComeBackAsTheyWere) {
  // Shares the root with the pair on link 9, to show that loading passes it over and that writing
  // replaces only the dialog's own item.
  criteria.AddItem(nullptr, L(3), foLess, Variant(7), "7");  // another column
  auto* l = criteria.Root()->AddItemList(fboOr);
  criteria.AddItem(l, L(9), foEqual, Variant(1), "1");
  criteria.AddItem(l, L(9), foEqual, Variant(2), "2");
  auto d = Open();
  // The pair fills the rows in list order, 1 in the first and 2 in the second, and the list's
  // fboOr checks the OR button.
  EXPECT_EQ(d->Operator(1), fopEqual);
  EXPECT_EQ(d->Operator(2), fopEqual);
  EXPECT_TRUE(d->rbOr->Checked());
  EXPECT_EQ(qcFilterEditText(d->ValueEdit(1)), "1");
  EXPECT_EQ(qcFilterEditText(d->ValueEdit(2)), "2");
  std::string before;
  {
    TMemoryStream s;
    criteria.WriteData(s);
    before.assign(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
  }
  Confirm(d.get());
  // The other column's condition stays first; the pair comes back as an OR list.
  ASSERT_EQ(criteria.Root()->Count(), 2);
  auto* pair = dynamic_cast<TqcFilterCriteriaItemList*>(criteria.Root()->Items(1));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->BoolOperatorKind(), fboOr);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(pair->Items(0))->Value().AsString(), "1");
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(pair->Items(1))->DisplayValue(), "2");
}

TEST_F(CustomFilterDialog, BlankAndASingleConditionUnderTheRoot) {
  criteria.Root()->SetBoolOperatorKind(fboAnd);
  auto* l = criteria.Root()->AddItemList(fboAnd);
  criteria.AddItem(l, L(9), foGreater, Variant(1), "1");
  criteria.AddItem(l, L(9), foLess, Variant(5), "5");
  auto d = Open();
  // With no operator in row two the pair shrinks to one condition, which is written straight under
  // the root and not in a list. The old conditions, greater than 1 and less than 5, are gone.
  d->SetOperator(1, fopBlanks);
  d->SetOperator(2, fopNone);
  Confirm(d.get());
  ASSERT_EQ(criteria.Root()->Count(), 1);
  auto* item = dynamic_cast<TqcFilterCriteriaItem*>(criteria.Root()->Items(0));
  ASSERT_NE(item, nullptr);
  // Is blank has no kind of its own here: it is stored as foEqual with Null. On reopening, the
  // Null is what tells it from a plain equals.
  EXPECT_EQ(item->OperatorKind(), foEqual);
  EXPECT_TRUE(item->Value().IsNull());
  EXPECT_EQ(item->DisplayValue(), "blank");
  EXPECT_EQ(Open()->Operator(1), fopBlanks);
}

TEST_F(CustomFilterDialog, AWrongValueKeepsTheDialogOpen) {
  auto d = Open();
  d->SetOperator(1, fopEqual);
  Type(d->ValueEdit(1), "abc");
  d->SetModalResult(mrOk);
  bool can = true;
  try {
    d->FormCloseQuery(d.get(), can);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid value");
  }
  // The check leaves by an exception, so can must have been cleared before the throw; otherwise
  // the caller would still see true.
  EXPECT_FALSE(can);
  // Under like the same text passes.
  d->SetOperator(1, fopLike);
  Type(d->ValueEdit(1), "abc");
  // Starts as false, so the test also proves that a passed check sets the flag and does not merely
  // leave it alone.
  can = false;
  d->FormCloseQuery(d.get(), can);
  EXPECT_TRUE(can);
  // Cancel checks nothing.
  d->SetModalResult(mrCancel);
  d->SetOperator(1, fopEqual);
  can = true;
  d->FormCloseQuery(d.get(), can);
  EXPECT_TRUE(can);
}

TEST_F(CustomFilterDialog, WildcardsOnlyUnderLike) {
  auto d = Open(true);
  EXPECT_TRUE(d->lblSingle->Visible());  // like is chosen first for text
  Type(d->ValueEdit(1), "a%b_");
  // Leaving like strips the wildcards already typed: a%b_ becomes ab.
  d->SetOperator(1, fopEqual);
  EXPECT_EQ(qcFilterEditText(d->ValueEdit(1)), "ab");
  EXPECT_FALSE(d->lblSingle->Visible());
  char32_t key = '%';
  // The handler takes the key by reference and swallows it by setting it to 0.
  d->ValueEdit(1)->OnKeyPress(d->ValueEdit(1), key);
  EXPECT_EQ(key, 0u);
  // The rule holds for each row by itself: row one stays under equals, while row two now lets the
  // underscore through and brings the hint labels back.
  d->SetOperator(2, fopNotLike);
  EXPECT_TRUE(d->lblSeries->Visible());
  key = '_';
  d->ValueEdit(2)->OnKeyPress(d->ValueEdit(2), key);
  EXPECT_EQ(key, char32_t('_'));
  // No character is translated: the value of like is the text as typed.
  Type(d->ValueEdit(2), "x*y?");
  Confirm(d.get());
  auto* pair = dynamic_cast<TqcFilterCriteriaItemList*>(criteria.Root()->Items(0));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(static_cast<TqcFilterCriteriaItem*>(pair->Items(1))->Value().AsString(), "x*y?");
}

TEST_F(CustomFilterDialog, RunsModallyAndAnswersWhetherOkWasChosen) {
  TqcImageProperties image;
  // No timer is set for this call: it has to return false without running the dialog, since
  // nothing would close it.
  EXPECT_FALSE(ShowCustomFilterDialog(&criteria, L(9), &image, nullptr, nullptr, "Photo"));  // no helper
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    criteria.Clear();
    auto* t = new TTimer(form);
    t->SetInterval(10);
    // Fires inside the dialog's own loop, because the modal call below blocks. It is switched off
    // first so that the click cannot be repeated.
    t->SetOnTimer([t, ok](TObject*) {
      t->SetEnabled(false);
      auto* d = dynamic_cast<TqcFilterDialog*>(Screen()->ActiveForm());
      ASSERT_NE(d, nullptr);
      // Row one already has equals for an integer column, so a value alone completes the
      // condition. OK writes it, Cancel leaves the criteria empty.
      d->ValueEdit(1)->SetEditValue(Variant(String("5")));
      (ok ? d->btnOK : d->btnCancel)->Click();
    });
    EXPECT_EQ(ShowCustomFilterDialog(&criteria, L(9), &properties, nullptr, qcValueType<TqcIntegerValueType>(), "Age"),
              ok);
    EXPECT_EQ(criteria.IsEmpty(), !ok);
  }
}

TEST_F(CustomFilterDialog, OperatorListsAreFixedListComboBoxes) {
  qcInitializeDropDownEdit();
  {
    // The scope destroys the dialog with its combo boxes before their registration is taken away
    // below.
    auto d = Open();
    auto* p1 = dynamic_cast<TqcComboBoxProperties*>(d->cbOperator1->Properties());
    auto* p2 = dynamic_cast<TqcComboBoxProperties*>(d->cbOperator2->Properties());
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->DropDownListStyle(), lsFixedList);
    EXPECT_EQ(p1->Items()->Count(), 10);
    EXPECT_EQ(p2->Items()->Count(), 11);
    EXPECT_EQ(p2->Items()->Strings(0), "");
    d->SetOperator(1, fopLess);
    EXPECT_EQ(d->Operator(1), fopLess);
    // Counted from 0 in the first list: equals, does not equal, is less than. In the second list
    // the empty text would shift it to 3.
    EXPECT_EQ(dynamic_cast<TqcComboBox*>(d->cbOperator1)->ItemIndex(), 2);
  }
  qcFinalizeDropDownEdit();
}

TEST_F(CustomFilterDialog, PicturesInEveryLook) {
  auto* l = criteria.Root()->AddItemList(fboOr);
  criteria.AddItem(l, L(9), foLike, Str("Jo%"), "Jo%");
  criteria.AddItem(l, L(9), foEqual, Str("Ann"), "Ann");
  // When the variable is not set, no picture is saved, but the dialog is still run and cancelled
  // in the four looks.
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  const char* names[] = {"flat", "standard", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look) {
    TqcLookAndFeel lf(nullptr);
    // Native is a flag and not a kind. Indexes 0 to 2 are cast to the kind, so names has to follow
    // the order of that enumeration.
    if (look == 3)
      lf.SetNativeStyle(true);
    else
      lf.SetKind(TqcLookAndFeelKind(look));
    auto* t = new TTimer(form);
    t->SetInterval(10);
    t->SetOnTimer([t, dir, look, &names](TObject*) {
      t->SetEnabled(false);
      auto* d = dynamic_cast<TqcFilterDialog*>(Screen()->ActiveForm());
      ASSERT_NE(d, nullptr);
      if (dir) d->SaveToPng(String(dir) + "/custom_filter_" + names[look] + ".png");
      d->btnCancel->Click();
    });
    ShowCustomFilterDialog(&criteria, L(9), &properties, &lf, qcValueType<TqcStringValueType>(), "Name");
  }
}

}  // namespace
}  // namespace qcgridtest
