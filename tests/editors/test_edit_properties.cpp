// Edit properties: assigned flags, change notices, the alignment, validation,
// buttons, registration and component streaming.
#include <gtest/gtest.h>

#include "editors/qcEdit.h"
#include "platform/rtl/Streaming.h"
#include "test_edit_properties_support.h"

using namespace edit_properties_test;

namespace {

// SetHorz counts as a change even for an equal value, because it also turns the assigned flag on;
// SetVert is expected to compare first. So the counter goes to 1 for the equal Horz, stays at 1
// for the equal Vert and reaches 2 at taVCenter.
TEST(EditAlignment, HorzAlwaysNotifiesVertOnlyOnChange) {
  int ANotices = 0;
  TqcEditAlignment A(nullptr, [&](TObject*) { ++ANotices; });
  EXPECT_FALSE(A.IsHorzAssigned());
  A.SetHorz(taLeftJustify);  // the value it already has
  EXPECT_TRUE(A.IsHorzAssigned());
  EXPECT_EQ(ANotices, 1);
  A.SetVert(taTopJustify);
  EXPECT_EQ(ANotices, 1);
  A.SetVert(taVCenter);
  EXPECT_EQ(ANotices, 2);

  int ACopyNotices = 0;
  TqcEditAlignment B(nullptr, [&](TObject*) { ++ACopyNotices; });
  // The copy has its own counter, so this checks Assign alone: the Horz flag and the changed Vert
  // arrive together in one notice, not one for each value.
  B.Assign(&A);
  EXPECT_EQ(ACopyNotices, 1);
  EXPECT_TRUE(B.IsHorzAssigned());
  EXPECT_EQ(B.Vert(), taVCenter);
}

TEST(EditProperties, ConstructionDefaults) {
  TqcCustomEditProperties P;
  EXPECT_TRUE(P.AutoSelect());
  EXPECT_FALSE(P.BeepOnError);
  EXPECT_EQ(P.ClearKey, 0);
  EXPECT_EQ(P.ClickKey, 16397);
  EXPECT_TRUE(P.UseLeftAlignmentOnEditing());
  EXPECT_TRUE(P.InplacePostFlag());
  EXPECT_FALSE(P.ValidateOnEnter);
  EXPECT_FALSE(P.ReadOnly());
  EXPECT_FALSE(P.AssignedValues()->ReadOnly);
  EXPECT_EQ(P.Buttons()->Count(), 0);
  EXPECT_EQ(P.IDefaultValuesProvider(), nullptr);
  EXPECT_EQ(P.GetEditCapabilities(), 0u);
  // The text starts as "x" so that the empty result proves GetDisplayText wrote to it instead of
  // leaving it alone.
  String AText = "x";
  P.GetDisplayText(Variant(5), AText);
  EXPECT_EQ(AText, "");
  Variant ADisplay;
  // The value is expected to pass through the base class unchanged, 7 in and 7 out.
  P.PrepareDisplayValue(Variant(7), ADisplay, false);
  EXPECT_EQ(ADisplay.AsInteger(), 7);
}

// A values class with one field more than the base. It exists so that the test can tell which
// class the properties object created for its assigned values.
class TEditValuesWithMaxLength : public TqcCustomEditPropertiesValues {
  QM_DECLARE_CLASSINFO()
public:
  bool MaxLength = false;
};
const TClassInfo& TEditValuesWithMaxLength::StaticClassInfo() {
  // Built on the first call and kept for the program's life, so the address that
  // GetAssignedValuesClass returns stays valid and identifies the class.
  static const TClassInfo AInfo =
      TPublisher<TEditValuesWithMaxLength>().Build("TEditValuesWithMaxLength", &TqcCustomEditPropertiesValues::StaticClassInfo());
  return AInfo;
}
// Overrides two virtual answers that the base class needs for its starting state: the default for
// left alignment and the class of the assigned values.
class TRightAlignedEditProperties : public TTestEditProperties {
public:
  using TTestEditProperties::TTestEditProperties;
  bool DefaultUseLeftAlignmentOnEditing() const override { return false; }
  const TClassInfo* GetAssignedValuesClass() const override { return &TEditValuesWithMaxLength::StaticClassInfo(); }
};

TEST(EditProperties, DescendantsDefaultsAndValuesClassCount) {
  TRightAlignedEditProperties P;
  // In C++ a virtual call made while the base constructor runs reaches the base version. The cast
  // therefore succeeds only if the values class is asked for once the derived object exists.
  EXPECT_NE(dynamic_cast<TEditValuesWithMaxLength*>(P.AssignedValues()), nullptr);
  EXPECT_FALSE(P.UseLeftAlignmentOnEditing());
  EXPECT_FALSE(P.IsUseLeftAlignmentOnEditingStored());
  TNoticeCounter ANotices(P);
  // Writing the descendant's own default is no change, so there is no notice. ReadOnly differs:
  // there a first write of false already counts, because it sets a flag.
  P.SetUseLeftAlignmentOnEditing(false);
  EXPECT_EQ(ANotices.Count, 0);
  P.SetUseLeftAlignmentOnEditing(true);
  EXPECT_EQ(ANotices.Count, 1);
  // The stored answer is measured against the overridden default false, so true now has to be
  // written to a stream.
  EXPECT_TRUE(P.IsUseLeftAlignmentOnEditingStored());
}

// Each row: the writes done in order, then the notices expected, the value read
// and whether ReadOnly counts as set.
TEST(EditProperties, ReadOnlyAssignedFlag) {
  struct TRow {
    // Applied in order to a fresh object; an empty list checks the untouched state.
    std::vector<bool> Writes;
    int Notices;
    bool Value;
    bool Assigned;
  };
  // Take the last row: the first true gives notice 1, the second true nothing, and false gives
  // notice 2. The value is back at false, yet the flag stays set, because writing a value does not
  // take the flag away.
  const TRow ARows[] = {
      {{}, 0, false, false},
      {{false}, 1, false, true},         // False on a fresh object still marks it set
      {{false, false}, 1, false, true},  // the same value again does nothing
      {{false, true}, 2, true, true},
      {{true, true, false}, 2, false, true},
  };
  for (const TRow& R : ARows) {
    // A new object for each row, since a flag set by one row would change the notice count of the
    // next.
    TqcCustomEditProperties P;
    TNoticeCounter ANotices(P);
    for (bool W : R.Writes) P.SetReadOnly(W);
    EXPECT_EQ(ANotices.Count, R.Notices) << R.Writes.size();
    EXPECT_EQ(P.ReadOnly(), R.Value) << R.Writes.size();
    EXPECT_EQ(P.IsReadOnlyStored(), R.Assigned) << R.Writes.size();
  }
}

// Own values win over the provider once they are set, and the assigned flags decide which of the
// two is asked. TTestProvider answers true and taRightJustify unless told otherwise, the opposite
// of the plain defaults, so the source of an answer can be seen.
TEST(EditProperties, ReadOnlyAndAlignmentFallBackToTheProvider) {
  TqcCustomEditProperties P;
  TTestProvider AProvider;
  P.SetIDefaultValuesProvider(&AProvider);
  EXPECT_TRUE(P.ReadOnly());  // not set: the provider answers
  P.SetReadOnly(false);
  EXPECT_FALSE(P.ReadOnly());

  EXPECT_EQ(P.Alignment()->Horz(), taRightJustify);
  EXPECT_FALSE(P.IsAlignmentStored());
  // The write goes through the pointer that Alignment() returns and must reach the properties
  // themselves, because the next line fetches the alignment again.
  P.Alignment()->SetHorz(taCenter);
  EXPECT_EQ(P.Alignment()->Horz(), taCenter);
  EXPECT_TRUE(P.IsAlignmentStored());

  TqcCustomEditProperties ABase;
  TqcCustomEditDefaultValuesProvider ANeutral;
  ABase.SetIDefaultValuesProvider(&ANeutral);
  EXPECT_EQ(ABase.Alignment()->Horz(), taLeftJustify);
}

TEST(EditProperties, ReadingTheAlignmentNeitherNotifiesNorSetsIt) {
  TqcCustomEditProperties P;
  TTestProvider AProvider;
  P.SetIDefaultValuesProvider(&AProvider);
  TNoticeCounter ANotices(P);
  // A getter that filled in the provider's value through the ordinary SetHorz would set the flag
  // and give a notice. Repeated reads show that it does neither.
  for (int I = 0; I < 3; ++I) EXPECT_EQ(P.Alignment()->Horz(), taRightJustify);
  EXPECT_EQ(ANotices.Count, 0);
  EXPECT_FALSE(P.Alignment()->IsHorzAssigned());

  // Writing Vert through the copy keeps Horz unset, so the provider still decides.
  P.Alignment()->SetVert(taBottomJustify);
  EXPECT_EQ(ANotices.Count, 1);
  // The provider changes its answer after Vert was written. If that write had also fixed Horz at
  // taRightJustify, the next read would still give the old value.
  AProvider.Alignment = taCenter;
  EXPECT_EQ(P.Alignment()->Horz(), taCenter);
  EXPECT_EQ(P.Alignment()->Vert(), taBottomJustify);
}

TEST(EditProperties, OneNoticePerUpdate) {
  TqcCustomEditProperties P;
  TNoticeCounter ANotices(P);
  // Three changes inside one update are held back and reported once when the update closes.
  P.BeginUpdate();
  P.SetAutoSelect(false);
  P.SetReadOnly(true);
  P.SetUseLeftAlignmentOnEditing(false);
  EXPECT_EQ(ANotices.Count, 0);
  P.EndUpdate();
  EXPECT_EQ(ANotices.Count, 1);

  P.EndUpdate();  // none open
  EXPECT_EQ(P.UpdateCount(), 0);
  EXPECT_EQ(ANotices.Count, 1);
  P.BeginUpdate();
  EXPECT_EQ(P.UpdateCount(), 1);  // the extra EndUpdate left no debt behind

  // The update opened just before is still open, so this one is nested and the count is now 2.
  // Closing it brings the count to 1, which is not enough to send the notice.
  P.BeginUpdate();
  P.SetAutoSelect(true);
  P.EndUpdate();
  EXPECT_EQ(ANotices.Count, 1);  // still inside the outer update
  // Passing false closes the outer update without a notice, so the pending AutoSelect change is
  // dropped and the counter stays at 1.
  P.EndUpdate(false);
  EXPECT_EQ(ANotices.Count, 1);

  // The lock discards notices instead of delaying them: the change made under it is not reported
  // on release, and only the next change moves the counter from 1 to 2.
  P.SetChangedLocked(true);
  P.SetAutoSelect(false);
  EXPECT_EQ(ANotices.Count, 1);
  P.SetChangedLocked(false);
  P.SetAutoSelect(true);
  EXPECT_EQ(ANotices.Count, 2);
}

TEST(EditProperties, ChangedLockIsGivenBackWhenAnExceptionPasses) {
  TqcCustomEditProperties P;
  TNoticeCounter ANotices(P);
  try {
    // The lock belongs to this scope. The throw below unwinds it, so its destructor runs before
    // the checks that follow the catch.
    TqcEditPropertiesChangedLock ALock(P);
    P.SetAutoSelect(false);
    {
      // A nested lock has to restore the state it found. If it simply unlocked on leaving, the
      // rest of the outer scope would send notices.
      TqcEditPropertiesChangedLock AInner(P);
    }
    EXPECT_TRUE(P.ChangedLocked());  // the inner scope left the outer lock in place
    throw Exception("fails midway");
  } catch (const Exception&) {
  }
  EXPECT_FALSE(P.ChangedLocked());
  // The change made under the lock is not made up for later; the counter starts with the next
  // change.
  EXPECT_EQ(ANotices.Count, 0);
  P.SetAutoSelect(true);
  EXPECT_EQ(ANotices.Count, 1);
}

TEST(EditProperties, AssignCopiesEverythingWithOneNotice) {
  TTestEditProperties ASource;
  TTestProvider AProvider;
  ASource.SetAutoSelect(false);
  ASource.Buttons()->Add()->SetKind(bkEllipsis);
  ASource.BeepOnError = true;
  ASource.ClearKey = 46;
  ASource.ClickKey = 13;
  ASource.SetUseLeftAlignmentOnEditing(false);
  ASource.SetIDefaultValuesProvider(&AProvider);
  ASource.Alignment()->SetVert(taVCenter);
  // False is set on purpose while the source's provider answers true. If Assign copied the value
  // without its assigned flag, P would ask the provider and read true.
  ASource.SetReadOnly(false);
  ASource.ImmediatePost = true;
  ASource.SetInplacePostFlag(false);
  ASource.ValidateOnEnter = true;
  int AClicks = 0;
  ASource.OnButtonClick = [&](TObject*, int) { ++AClicks; };

  TTestEditProperties P;
  // The target starts with the opposite value, so a ReadOnly that was not copied would show.
  P.SetReadOnly(true);
  TNoticeCounter ANotices(P);
  P.Assign(&ASource);
  EXPECT_EQ(ANotices.Count, 1);
  EXPECT_FALSE(P.AutoSelect());
  ASSERT_EQ(P.Buttons()->Count(), 1);
  EXPECT_EQ(P.Buttons()->Items(0)->Kind(), bkEllipsis);
  EXPECT_TRUE(P.BeepOnError);
  EXPECT_EQ(P.ClearKey, 46);
  EXPECT_EQ(P.ClickKey, 13);
  EXPECT_FALSE(P.UseLeftAlignmentOnEditing());
  EXPECT_EQ(P.IDefaultValuesProvider(), &AProvider);
  EXPECT_EQ(P.Alignment()->Vert(), taVCenter);
  // Only Vert was written on the source, so Horz has to arrive unset and remain the provider's
  // decision.
  EXPECT_FALSE(P.Alignment()->IsHorzAssigned());
  EXPECT_TRUE(P.IsReadOnlyStored());
  EXPECT_FALSE(P.ReadOnly());
  EXPECT_TRUE(P.ImmediatePost);
  EXPECT_FALSE(P.InplacePostFlag());
  EXPECT_TRUE(P.ValidateOnEnter);
  ASSERT_TRUE(P.OnButtonClick);
  // Calling the copied handler raises the counter captured by the source's handler, which shows
  // that the handler itself came across. The ASSERT above keeps an empty one from being called.
  P.OnButtonClick(nullptr, 0);
  EXPECT_EQ(AClicks, 1);

  // A source without ReadOnly set clears the flag: the provider answers again.
  TTestEditProperties AUnset;
  P.Assign(&AUnset);
  EXPECT_FALSE(P.IsReadOnlyStored());
  // A null provider is copied like any other value, so the target lets go of the one it had.
  EXPECT_EQ(P.IDefaultValuesProvider(), nullptr);
}

TEST(EditProperties, AssignThatRaisesClosesItsUpdate) {
  TTestEditProperties ASource;
  TTestEditProperties P;
  TNoticeCounter ANotices(P);
  // Makes SetAlignment throw, which breaks off Assign while its update is open.
  P.FailAlignment = true;
  EXPECT_THROW(P.Assign(&ASource), Exception);
  // An update left open here would hold back the notices of later changes, because the count would
  // not come back to zero.
  EXPECT_EQ(P.UpdateCount(), 0);
  P.FailAlignment = false;
  // The baseline is read after the failure, so the test does not depend on whether the broken
  // Assign gave a notice while closing.
  int ABefore = ANotices.Count;
  // The negated value is sure to be a change, whatever the partial Assign left behind.
  P.SetAutoSelect(!P.AutoSelect());
  EXPECT_EQ(ANotices.Count, ABefore + 1);

  // A source that is not an edit properties object is refused with EConvertError.
  TStringList AForeign;
  EXPECT_THROW(P.Assign(&AForeign), EConvertError);
}

TEST(EditProperties, NoNoticeWhileTheOwnerIsBeingDestroyed) {
  TComponent AOwner;
  TqcCustomEditProperties P(&AOwner);
  TNoticeCounter ANotices(P);
  P.SetAutoSelect(false);
  EXPECT_EQ(ANotices.Count, 1);
  // Called by hand, this puts the owner into its destroying state while both objects still exist,
  // so a write can be tried in that window.
  AOwner.BeforeDestruction();
  P.SetAutoSelect(true);
  EXPECT_EQ(ANotices.Count, 1);
}

TEST(EditProperties, ValidateDisplayValue) {
  const String ADefaultText = "Invalid input value. Use escape key to abandon changes";
  TTestEditProperties P;
  Variant AValue("abc");
  String AText;
  bool AError = true;
  // Text and error flag are passed in and out. With CanValidate() false the text stays empty,
  // although the flag came in as true.
  P.ValidateDisplayValue(AValue, AText, AError, nullptr);
  EXPECT_EQ(AText, "");  // the base class does not validate

  P.Validates = true;
  P.ValidateDisplayValue(AValue, AText, AError, nullptr);
  // An empty text is filled with the default message when validation fails; a text the caller has
  // already set is kept, as the handler below sees.
  EXPECT_EQ(AText, ADefaultText);
  EXPECT_TRUE(AError);

  int ACalls = 0;
  // The handler gets the value, text and flag by reference, so it can put in another value and
  // withdraw the error.
  P.OnValidate = [&](TObject* Sender, Variant& V, String& T, bool& E) {
    ++ACalls;
    EXPECT_NE(Sender, nullptr);
    EXPECT_EQ(T, "Too long");
    V = Variant("ab");
    E = false;
  };
  AText = "Too long";
  P.ValidateDisplayValue(AValue, AText, AError, nullptr);  // no editor: the handler is not asked
  EXPECT_EQ(ACalls, 0);
  // A plain component is enough as the editor: what matters here is that the pointer is not null.
  TComponent AEdit;
  P.ValidateDisplayValue(AValue, AText, AError, &AEdit);
  EXPECT_EQ(ACalls, 1);
  EXPECT_FALSE(AError);
  EXPECT_EQ(AValue.AsString(), "ab");
}

TEST(EditProperties, DisplayValueFormattedAsksTheProvider) {
  // Questions is how often the provider is asked, and CurrencyAccepted the argument it should
  // receive; the latter is looked at only when a question is expected.
  struct TRow {
    TqcEditDisplayFormatOptions Options;
    bool Focused, WithProvider, Expected;
    int Questions;
    bool CurrencyAccepted;
  };
  // The first three rows end before the provider is asked: no format support, a focused editor, no
  // provider. The last row is still formatted, but dfoNoCurrencyValue turns the question's
  // argument from true to false.
  const TRow ARows[] = {
      {0, false, true, false, 0, false},
      {dfoSupports, true, true, false, 0, false},
      {dfoSupports, false, false, false, 0, false},
      {dfoSupports, false, true, true, 1, true},
      {dfoSupports | dfoNoCurrencyValue, false, true, true, 1, false},
  };
  for (const TRow& R : ARows) {
    TTestEditProperties P;
    // Declared after P and so destroyed before it, while P still points to it. This relies on a
    // dying provider clearing itself from the properties that use it.
    TTestProvider AProvider;
    P.Options = R.Options;
    if (R.WithProvider) P.SetIDefaultValuesProvider(&AProvider);
    EXPECT_EQ(P.IsDisplayValueFormatted(R.Focused), R.Expected) << int(R.Options) << R.Focused;
    // An ASSERT, because the next check reads the first question and must not run on an empty
    // list.
    ASSERT_EQ(int(AProvider.FormatQuestions.size()), R.Questions);
    if (R.Questions) {
      EXPECT_EQ(AProvider.FormatQuestions[0], R.CurrencyAccepted);
    }
  }
}

TEST(EditButtons, SupportedOperationsAndNotices) {
  TqcCustomEditProperties P;
  TNoticeCounter ANotices(P);
  EXPECT_EQ(P.GetSupportedOperations(), 0u);
  TqcEditButton* AFirst = P.Buttons()->Add();
  EXPECT_EQ(P.GetSupportedOperations(), 16u);
  EXPECT_EQ(ANotices.Count, 1);
  EXPECT_EQ(AFirst->Kind(), bkDown);
  EXPECT_TRUE(AFirst->Visible());
  EXPECT_FALSE(AFirst->Default());  // not read from a stream

  AFirst->SetKind(bkDown);
  AFirst->SetWidth(0);
  AFirst->SetVisible(true);
  EXPECT_EQ(ANotices.Count, 1);  // nothing changed
  AFirst->SetDefault(true);
  TqcEditButton* ASecond = P.Buttons()->Add();
  // At most one button is the default, so setting it here takes it from the first button.
  ASecond->SetDefault(true);
  EXPECT_FALSE(AFirst->Default());
  EXPECT_TRUE(ASecond->Default());
  ASecond->SetVisible(false);
  EXPECT_EQ(P.Buttons()->VisibleCount(), 1);
  AFirst->Glyph()->SetSize(4, 4);
  EXPECT_TRUE(AFirst->HasGlyph());
  // The six are: first Add, first SetDefault, second Add, second SetDefault, SetVisible and the
  // glyph's size. Taking the default from the first button therefore adds no notice of its own.
  EXPECT_EQ(ANotices.Count, 6);

  TqcEditButton* AThird = P.Buttons()->Add();
  // Read after Add, which gives a notice itself, so the difference below belongs to Assign.
  int ABefore = ANotices.Count;
  AThird->Assign(ASecond);  // six values, one notice
  EXPECT_EQ(ANotices.Count, ABefore + 1);
  EXPECT_FALSE(AThird->Visible());
  EXPECT_TRUE(AThird->Default());
  EXPECT_FALSE(ASecond->Default());  // the copied default is the only one
  AThird->Assign(AFirst);
  EXPECT_TRUE(AThird->HasGlyph());
}

TEST(EditButtons, FirstButtonReadFromAStreamIsTheDefault) {
  struct TRow {
    TComponentState State;
    bool FirstIsDefault;
  };
  // Three owner states: idle, loading, and loading in the designer. Only plain loading makes the
  // first button the default.
  for (TRow R : {TRow{0, false}, TRow{csLoading, true}, TRow{csLoading | csDesigning, false}}) {
    TFakeEdit AEdit;
    TTestEditProperties P(&AEdit);
    // Set before the buttons are added, so the state is in force when the default is decided.
    AEdit.SetState(R.State);
    TqcEditButton* AFirst = P.Buttons()->Add();
    TqcEditButton* ASecond = P.Buttons()->Add();
    EXPECT_EQ(AFirst->Default(), R.FirstIsDefault) << R.State;
    EXPECT_FALSE(ASecond->Default()) << R.State;
    // Cleared so that the properties and their owner are not destroyed in a loading state.
    AEdit.SetState(0);
  }
}

TEST(EditPropertiesClass, CreatesAndNamesWithoutAnInstance) {
  TqcCustomEditPropertiesClass AClass = qcEditPropertiesClass<TTestEditProperties>();
  // Each class has one reference object, so comparing pointers is enough to compare classes.
  EXPECT_EQ(AClass, qcEditPropertiesClass<TTestEditProperties>());
  EXPECT_EQ(AClass->ClassName(), "TTestEditProperties");
  EXPECT_TRUE(AClass->InheritsFrom(qcEditPropertiesClass<TqcCustomEditProperties>()));
  EXPECT_FALSE(qcEditPropertiesClass<TqcCustomEditProperties>()->InheritsFrom(AClass));
  EXPECT_EQ(AClass->GetContainerClass(), TqcCustomEditProperties::ContainerClass());
  EXPECT_EQ(qcFindEditPropertiesClass(&TTestEditProperties::StaticClassInfo()), AClass);

  TComponent AOwner;
  // Create returns a plain pointer that the test takes over. P is declared after its owner and
  // therefore goes first.
  std::unique_ptr<TqcCustomEditProperties> P(AClass->Create(&AOwner));
  EXPECT_NE(dynamic_cast<TTestEditProperties*>(P.get()), nullptr);
  EXPECT_EQ(P->Owner(), &AOwner);
}

TEST(EditPropertiesList, EveryObjectJoinsAndLeaves) {
  auto AContains = [](TqcCustomEditProperties* P) {
    // Fetched again on each call, so the second check sees the list as it is after the destructor.
    auto AList = qcGetEditPropertiesList();
    return std::find(AList.begin(), AList.end(), P) != AList.end();
  };
  TqcCustomEditProperties* ARaw;
  {
    TTestEditProperties P;
    // Kept past the object's life only to be compared with the list's entries; it is not
    // dereferenced.
    ARaw = &P;
    EXPECT_TRUE(AContains(ARaw));
  }
  EXPECT_FALSE(AContains(ARaw));
}

TEST(EditPropertiesRegistry, RegisterFindUnregister) {
  TqcRegisteredClasses* AList = qcGetRegisteredEditProperties();
  EXPECT_EQ(AList, qcGetRegisteredEditProperties());
  TqcCustomEditPropertiesClass AClass = qcEditPropertiesClass<TTestEditProperties>();
  // Counted first, because other classes may already be registered.
  int ACount = AList->GetCount();
  qcRegisterEditProperties(AClass, "TestEdit|Represents a test editor");
  // Registering a class again adds no entry and leaves the first description in place, as the next
  // checks show.
  qcRegisterEditProperties(AClass, "TestEdit|Again");
  ASSERT_EQ(AList->GetCount(), ACount + 1);
  int AIndex = AList->GetIndexByClass(AClass->ClassInfo());
  EXPECT_EQ(AList->GetDescription(AIndex), "TestEdit|Represents a test editor");
  EXPECT_EQ(qcFindRegisteredEditProperties("TTestEditProperties"), AClass);
  EXPECT_EQ(qcFindRegisteredEditProperties("ttesteditproperties"), nullptr);  // names match exactly
  EXPECT_EQ(GetClass("TTestEditProperties"), AClass->ClassInfo());          // streamable by name
  // Also returns the shared registry to the count it had, so later tests do not find this class.
  qcUnregisterEditProperties(AClass);
  EXPECT_EQ(AList->GetCount(), ACount);
  EXPECT_EQ(qcFindRegisteredEditProperties("TTestEditProperties"), nullptr);
}

// ---------------------------------------------------------------- streaming

String StoredProperties(const TPersistent& AObject) {
  TMemoryStream AStream;
  // The writer is a temporary that ends with this statement, so it has finished before the bytes
  // are read.
  TWriter(AStream).WriteRootObject(&AObject, "Props");
  return AStream.DataString();
}

TEST(EditPropertiesStreaming, StoredSettingsRoundTrip) {
  TTestEditProperties A;
  A.SetAutoSelect(false);
  // False is also the default, so its way through the stream shows that the assigned flag, not the
  // value, decides whether ReadOnly is written.
  A.SetReadOnly(false);
  A.Alignment()->SetHorz(taRightJustify);
  A.Alignment()->SetVert(taVCenter);
  A.ClickKey = 13;
  A.SetUseLeftAlignmentOnEditing(false);
  A.Buttons()->Add()->SetKind(bkEllipsis);
  TqcEditButton* AButton = A.Buttons()->Add();
  AButton->SetWidth(20);
  AButton->SetLeftAlignment(true);
  String ABytes = StoredProperties(A);

  TTestEditProperties B;
  TNoticeCounter ANotices(B);
  TStringStream AIn(ABytes);
  TReader(AIn).ReadRootObject(&B);
  // The exact number depends on how many properties the reader sets, so the test asks only that
  // reading gives notices at all.
  EXPECT_GT(ANotices.Count, 0);
  EXPECT_FALSE(B.AutoSelect());
  EXPECT_TRUE(B.IsReadOnlyStored());
  EXPECT_FALSE(B.ReadOnly());
  EXPECT_TRUE(B.Alignment()->IsHorzAssigned());
  EXPECT_EQ(B.Alignment()->Horz(), taRightJustify);
  EXPECT_EQ(B.Alignment()->Vert(), taVCenter);
  EXPECT_EQ(B.ClickKey, 13);
  EXPECT_FALSE(B.UseLeftAlignmentOnEditing());
  ASSERT_EQ(B.Buttons()->Count(), 2);
  EXPECT_EQ(B.Buttons()->Items(0)->Kind(), bkEllipsis);
  EXPECT_EQ(B.Buttons()->Items(1)->Width(), 20);
  EXPECT_TRUE(B.Buttons()->Items(1)->LeftAlignment());
}

TEST(EditPropertiesStreaming, UnsetValuesAreNotWritten) {
  TTestProvider AProvider;  // its right alignment must not be stored as set
  TTestEditProperties A;
  A.SetIDefaultValuesProvider(&AProvider);
  String ABytes = StoredProperties(A);
  // The stream holds property names as readable text, so a name that cannot be found was not
  // written.
  for (const char* AName : {"ReadOnly", "Alignment", "AutoSelect", "ClickKey", "UseLeftAlignmentOnEditing"})
    EXPECT_EQ(ABytes.find(AName), String::npos) << AName;

  TTestEditProperties B;
  TStringStream AIn(ABytes);
  TReader(AIn).ReadRootObject(&B);
  EXPECT_FALSE(B.IsReadOnlyStored());
  EXPECT_FALSE(B.Alignment()->IsHorzAssigned());
}

TEST(EditPropertiesStreaming, EnumerationOutOfRangeFailsTheRead) {
  TTestEditProperties A;
  A.Alignment()->SetVert(taVCenter);
  A.Buttons()->Add()->SetKind(bkGlyph);
  String ABytes = StoredProperties(A);
  // Same length names the enumerations do not know.
  for (auto [AOld, ANew] : {std::pair<String, String>{"taVCenter", "taVMiddle"}, {"bkGlyph", "bkGlyf"}}) {
    // A fresh copy for each case keeps the two kinds of damage apart.
    String ADamaged = ABytes;
    size_t APos = ADamaged.find(AOld);
    ASSERT_NE(APos, String::npos);
    ADamaged.replace(APos, AOld.size(), ANew);
    // The byte before a name holds its length. "bkGlyf" has 6 characters where "bkGlyph" had 7, so
    // the byte becomes 6; otherwise the read could fail for a wrong length instead of an unknown
    // name.
    if (ANew.size() != AOld.size()) ADamaged[APos - 1] = char(ANew.size());
    TTestEditProperties B;
    TStringStream AIn(ADamaged);
    EXPECT_THROW(TReader(AIn).ReadRootObject(&B), EReadError) << ANew;
  }

  // An ordinal written through the published property is checked as well.
  TqcEditAlignment AAlignment;
  // Ordinal 2 is taVCenter, as the accepted write below shows, so 3 lies just past the end and -1
  // just before the start.
  EXPECT_THROW(SetOrdProp(&AAlignment, "Vert", 3), EReadError);
  EXPECT_THROW(SetOrdProp(&AAlignment, "Horz", -1), EReadError);
  // A refused write must leave the object as it was, with neither the value nor the assigned flag
  // touched.
  EXPECT_EQ(AAlignment.Vert(), taTopJustify);
  EXPECT_FALSE(AAlignment.IsHorzAssigned());
  SetOrdProp(&AAlignment, "Vert", 2);
  EXPECT_EQ(AAlignment.Vert(), taVCenter);
  TqcEditButtons AButtons;
  EXPECT_THROW(SetOrdProp(AButtons.Add(), "Kind", 3), EReadError);
}

}  // namespace
