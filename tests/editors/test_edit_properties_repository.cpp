// The editor repository with its listeners, the default-values provider and the
// unit's start-up and finalisation.
#include <gtest/gtest.h>

#include "editors/qcEdit.h"
#include "test_edit_properties_support.h"

using namespace edit_properties_test;

namespace {

// An item whose properties are the test class. The class is given to the base constructor as an
// argument, because the override below cannot be reached while the base part is being built; the
// two must name the same class.
class TTestRepositoryItem : public TqcEditRepositoryItem {
public:
  explicit TTestRepositoryItem(TComponent* AOwner = nullptr)
      : TqcEditRepositoryItem(AOwner, qcEditPropertiesClass<TTestEditProperties>()) {}
  TqcCustomEditPropertiesClass GetEditPropertiesClass() const override {
    return qcEditPropertiesClass<TTestEditProperties>();
  }
};

// Writes what it hears into a shared log; can act on the item while being told.
struct TLogListener : IqcRepositoryItemListener {
  String Name;
  // Not owned, and shared by several listeners, so the order of the entries shows the order in
  // which they were told.
  std::vector<String>* Log;
  // Optional actions that run after the log entry is written, so the entry stands even when the
  // action removes the listener.
  std::function<void(TqcEditRepositoryItem*)> OnRemoved, OnChanged;
  TLogListener(String AName, std::vector<String>* ALog) : Name(std::move(AName)), Log(ALog) {}
  void ItemRemoved(TqcEditRepositoryItem* Sender) override {
    Log->push_back(Name + " removed " + Sender->Name());
    if (OnRemoved) OnRemoved(Sender);
  }
  void ItemPropertiesChanged(TqcEditRepositoryItem* Sender) override {
    Log->push_back(Name + " changed " + Sender->Name());
    if (OnChanged) OnChanged(Sender);
  }
};

TEST(EditRepository, ItemsAreMadeCountedAndFreed) {
  std::vector<String> ALog;
  TLogListener AWatch("w", &ALog);
  {
    // The inner scope ends the repository before the log is checked, while the listener and log
    // declared outside are still alive to hear it.
    TqcEditRepository ARepository;
    TqcEditRepositoryItem* A = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryItem>());
    TqcEditRepositoryItem* B = ARepository.CreateItem(qcEditRepositoryItemClass<TTestRepositoryItem>());
    A->SetName("A");
    B->SetName("B");
    EXPECT_EQ(ARepository.Count(), 2);
    EXPECT_EQ(ARepository.Items(1), B);
    // Two items have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(ARepository.Items(2), EListError);
    EXPECT_EQ(A->Owner(), &ARepository);
    EXPECT_EQ(A->Repository(), &ARepository);
    EXPECT_EQ(A->GetParentComponent(), &ARepository);
    EXPECT_TRUE(A->HasParent());
    EXPECT_NE(dynamic_cast<TTestEditProperties*>(B->Properties()), nullptr);
    EXPECT_EQ(B->Properties()->Owner(), B);
    A->AddListener(&AWatch);
    B->AddListener(&AWatch);
  }
  // The repository frees its items from the last to the first.
  EXPECT_EQ(ALog, (std::vector<String>{"w removed B", "w removed A"}));
}

TEST(EditRepository, ItemOwnedElsewhereIsStillFreedByTheRepository) {
  std::vector<String> ALog;
  TLogListener AWatch("w", &ALog);
  TComponent AForm;
  {
    TqcEditRepository ARepository;
    // CreateItemEx separates the two roles: the form owns the component while the repository holds
    // the item.
    TqcEditRepositoryItem* AItem = ARepository.CreateItemEx(qcEditRepositoryItemClass<TqcEditRepositoryItem>(), &AForm);
    AItem->SetName("I");
    AItem->AddListener(&AWatch);
    EXPECT_EQ(AForm.ComponentCount(), 1);
    // Children are chosen by their owner, so the item is listed for the form and not for the
    // repository that holds it.
    EXPECT_EQ(ARepository.GetChildren(&AForm), std::vector<TqcEditRepositoryItem*>{AItem});
    EXPECT_TRUE(ARepository.GetChildren(&ARepository).empty());
  }
  // The item left the form's list when the repository freed it, so the form will not free it a
  // second time.
  EXPECT_EQ(AForm.ComponentCount(), 0);
  EXPECT_EQ(ALog, std::vector<String>{"w removed I"});
}

TEST(EditRepository, ItemMovesBetweenRepositories) {
  TqcEditRepository AFirst, ASecond;
  TqcEditRepositoryItem* AItem = AFirst.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryItem>());
  AItem->SetRepository(&ASecond);
  EXPECT_EQ(AFirst.Count(), 0);
  EXPECT_EQ(ASecond.Count(), 1);
  AItem->SetParentComponent(&AFirst);
  EXPECT_EQ(AItem->Repository(), &AFirst);
  EXPECT_EQ(ASecond.Count(), 0);
  // A null parent takes the item out of the repository's list but does not change its owner.
  AItem->SetParentComponent(nullptr);
  EXPECT_FALSE(AItem->HasParent());
  delete AItem;  // owned by the first repository, which lets it go
  EXPECT_EQ(AFirst.ComponentCount(), 0);
}

TEST(EditRepositoryItem, ListenersHearChangesAndRemovalLastFirst) {
  std::vector<String> ALog;
  TLogListener A("a", &ALog), B("b", &ALog);
  // Made with new because the test deletes it itself, to hear the removal while the listeners
  // still exist.
  auto* AItem = new TqcEditRepositoryItem(nullptr);
  AItem->SetName("I");
  AItem->AddListener(&A);
  AItem->AddListener(&B);
  AItem->AddListener(&A);  // kept once
  EXPECT_EQ(AItem->ListenerCount(), 2);

  AItem->Properties()->SetAutoSelect(false);
  EXPECT_EQ(ALog, (std::vector<String>{"b changed I", "a changed I"}));

  ALog.clear();
  TqcEditButtons AButtons;
  AButtons.Add();
  AItem->Properties()->Buttons()->Assign(&AButtons);  // Properties write assigns
  EXPECT_EQ(AItem->Properties()->Buttons()->Count(), 1);
  // Two entries mean one notice for each of the two listeners, so assigning the whole collection
  // counts as a single change.
  EXPECT_EQ(ALog.size(), 2u);

  ALog.clear();
  AItem->RemoveListener(&B);
  AItem->Properties()->SetAutoSelect(true);
  EXPECT_EQ(ALog, std::vector<String>{"a changed I"});

  ALog.clear();
  // Added again, b is last in the list and is therefore the first to be told of the removal.
  AItem->AddListener(&B);
  delete AItem;
  EXPECT_EQ(ALog, (std::vector<String>{"b removed I", "a removed I"}));
}

TEST(EditRepositoryItem, ListenerLeavingWhileTold) {
  std::vector<String> ALog;
  TLogListener A("a", &ALog), B("b", &ALog), C("c", &ALog);
  TqcEditRepositoryItem AItem;
  AItem.SetName("I");
  for (TLogListener* L : {&A, &B, &C}) AItem.AddListener(L);
  // c takes itself and b out: a is still told, nobody twice.
  C.OnChanged = [&](TqcEditRepositoryItem* Sender) {
    // With the order c, b, a the list shrinks from three to one during the first call. A loop that
    // simply stepped down to index 1 would be past the end, so it has to adjust and go on with a
    // at index 0.
    Sender->RemoveListener(&C);
    Sender->RemoveListener(&B);
  };
  AItem.Properties()->SetReadOnly(true);
  EXPECT_EQ(ALog, (std::vector<String>{"c changed I", "a changed I"}));
}

TEST(EditRepositoryItem, SetPropertiesAssigns) {
  TqcEditRepositoryItem AItem;
  TqcCustomEditProperties ASource;
  ASource.SetReadOnly(true);
  TqcCustomEditProperties* AOwn = AItem.Properties();
  // The write goes through the published property, which copies the settings into the item's own
  // object; the source is not taken over, as the unchanged pointer shows.
  SetObjectProp(&AItem, "Properties", &ASource);
  EXPECT_EQ(AItem.Properties(), AOwn);
  EXPECT_TRUE(AItem.Properties()->ReadOnly());
}

TEST(EditRepository, DefaultRepositoryIsOneObject) {
  TqcEditRepository* A = GetDefaultEditRepository();
  EXPECT_EQ(A, GetDefaultEditRepository());
  EXPECT_EQ(A->Owner(), nullptr);
}

TEST(EditDefaultValuesProvider, BaseAnswersAreNeutral) {
  TqcCustomEditDefaultValuesProvider P;
  // The answers are read through the interface, the way a caller that knows no concrete provider
  // would get them.
  IqcEditDefaultValuesProvider& I = P;
  EXPECT_EQ(I.DefaultAlignment(), taLeftJustify);
  EXPECT_EQ(I.DefaultBlobKind(), ebkMemo);
  EXPECT_EQ(int(I.DefaultBlobKind()), 3);
  EXPECT_TRUE(I.CanModify());
  EXPECT_EQ(I.DefaultDisplayFormat(), "");
  EXPECT_EQ(I.DefaultEditMask(), "");
  EXPECT_FALSE(I.IsFloatValue());
  EXPECT_EQ(I.DefaultMaxLength(), 0);
  EXPECT_EQ(I.DefaultMaxValue(), 0.0);
  EXPECT_EQ(I.DefaultMinValue(), 0.0);
  EXPECT_FALSE(I.DefaultReadOnly());
  EXPECT_FALSE(I.DefaultRequired());
  EXPECT_EQ(I.GetInstance(), nullptr);
  EXPECT_FALSE(I.IsBlob());
  EXPECT_FALSE(I.IsDisplayFormatDefined(true));
  EXPECT_FALSE(I.IsDisplayFormatDefined(false));
  EXPECT_TRUE(I.IsValidChar(U'a'));
  EXPECT_TRUE(I.IsValidChar(U'\u00e9'));
  EXPECT_TRUE(I.IsDataAvailable());
}

TEST(EditDefaultValuesProvider, DestroyedProviderIsClearedEverywhere) {
  TTestEditProperties A, B, C, D;
  auto* AProvider = new TTestProvider;
  TTestProvider AWrapper;  // answers the other provider as its instance
  // C is given the wrapper, not the provider itself. The search for users of a dying provider must
  // therefore compare GetInstance() too, or C would keep its link.
  AWrapper.Instance = AProvider;
  TTestProvider AOther;
  A.SetIDefaultValuesProvider(AProvider);
  B.SetIDefaultValuesProvider(AProvider);
  C.SetIDefaultValuesProvider(&AWrapper);
  D.SetIDefaultValuesProvider(&AOther);
  // Attached after the providers are set, so it would count only notices caused by the deletion,
  // and none is expected.
  TNoticeCounter ANotices(A);
  delete AProvider;
  EXPECT_EQ(A.IDefaultValuesProvider(), nullptr);
  EXPECT_EQ(B.IDefaultValuesProvider(), nullptr);
  EXPECT_EQ(C.IDefaultValuesProvider(), nullptr);
  EXPECT_EQ(D.IDefaultValuesProvider(), &AOther);
  EXPECT_EQ(ANotices.Count, 0);
  EXPECT_FALSE(A.ReadOnly());  // the provider is no longer asked
  EXPECT_EQ(A.Alignment()->Horz(), taLeftJustify);
}

TEST(EditDefaultValuesProvider, EditorOwnerHearsProviderChanges) {
  TFakeEdit AEdit;
  // TFakeEdit's class info carries the name "TqcCustomEdit", by which the properties take their
  // owner for an editor and subscribe to the provider.
  TTestEditProperties P(&AEdit);
  TNoticeCounter ANotices(P);
  TTestProvider AProvider;
  P.SetIDefaultValuesProvider(&AProvider);
  EXPECT_EQ(ANotices.Count, 1);
  // The target records who set the handler, so the properties can later tell their own
  // subscription from someone else's.
  EXPECT_EQ(AProvider.GetOnChangedTarget(), &P);
  AProvider.Changed();
  EXPECT_EQ(ANotices.Count, 2);

  // Let go: the provider no longer calls these properties.
  TTestProvider ANext;
  P.SetIDefaultValuesProvider(&ANext);
  EXPECT_FALSE(AProvider.GetOnChanged());
  // Read after the switch, because setting a provider gives a notice itself.
  int ABefore = ANotices.Count;
  AProvider.Changed();
  EXPECT_EQ(ANotices.Count, ABefore);

  // A handler someone else set on the provider stays.
  int AForeign = 0;
  // The handler is replaced under another target. When the properties let the provider go, they
  // see that it is not theirs and leave it, so the foreign counter still reaches 1.
  ANext.SetOnChanged([&](TObject*) { ++AForeign; }, &AForeign);
  P.SetIDefaultValuesProvider(nullptr);
  ANext.Changed();
  EXPECT_EQ(AForeign, 1);
}

TEST(EditDefaultValuesProvider, ProvidersOfOtherOwnersAreNotSubscribed) {
  // A plain component is not an editor by its class name, so the provider is used but its change
  // handler stays empty.
  TComponent AColumn;
  TTestEditProperties P(&AColumn);
  TTestProvider AProvider;
  P.SetIDefaultValuesProvider(&AProvider);
  EXPECT_FALSE(AProvider.GetOnChanged());
}

TEST(EditDefaultValuesProvider, PropertiesFreedBeforeTheirProviderLetItGo) {
  TTestProvider AProvider;
  {
    TFakeEdit AEdit;
    // Declared after the editor and so destroyed first; its destructor has to withdraw the
    // handler, as the provider outlives both.
    TTestEditProperties P(&AEdit);
    P.SetIDefaultValuesProvider(&AProvider);
  }
  EXPECT_FALSE(AProvider.GetOnChanged());
  AProvider.Changed();  // calls nothing that is gone
}

TEST(EditUnit, FinalizeFreesRepositoryFirstAndStartsAgain) {
  std::vector<String> ALog;
  TLogListener AWatch("w", &ALog);
  TqcEditRepositoryItem* AItem = GetDefaultEditRepository()->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryItem>());
  AItem->SetName("D");
  AItem->AddListener(&AWatch);
  qcRegisterEditProperties(qcEditPropertiesClass<TTestEditProperties>(), "TestEdit|Represents a test editor");
  // Still alive when the list of properties is gone, so its destructor at reset() must cope with
  // not finding a list to leave.
  auto ASurvivor = std::make_unique<TTestEditProperties>();  // outlives the unit's list

  EXPECT_NO_THROW(qcFinalizeEdit());
  EXPECT_EQ(ALog, std::vector<String>{"w removed D"});
  EXPECT_TRUE(qcGetEditPropertiesList().empty());
  EXPECT_NO_THROW(ASurvivor.reset());
  EXPECT_NO_THROW(qcFinalizeEdit());  // twice is harmless

  // Later tests in the same program need the unit running again, and the checks below show that it
  // starts without the old registration or items.
  qcInitializeEdit();
  EXPECT_EQ(qcFindRegisteredEditProperties("TTestEditProperties"), nullptr);
  EXPECT_EQ(GetDefaultEditRepository()->Count(), 0);
  TTestEditProperties P;
  // P is the sole entry: the survivor is already freed, and the new list began empty.
  EXPECT_EQ(qcGetEditPropertiesList(), std::vector<TqcCustomEditProperties*>{&P});
}

}  // namespace
