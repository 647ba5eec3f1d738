// The repository items of the editors and the maps that choose a default
// editor: the items' properties classes and streaming registration, the map's
// ordered search, duplicate and unknown keys, destroyed items, the default
// editors by value type and both orders of the program's end.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "editors/qcEditDataRegisteredRepositoryItems.h"
#include "editors/qcEditRepositoryItems.h"
#include "editors/qcEditors.h"
#include "platform/gui/ImgList.h"

namespace {

using TMap = TqcEditRegisteredRepositoryItems;

// A map that counts its changes.
class TCountingMap : public TqcEditRegisteredRepositoryItems {
public:
  // Replaces the base version without calling it, so the counter is the only effect in these
  // tests.
  void Changed() override { ++Changes; }
  int Changes = 0;
};

// Reduces the entries to key and subkey in list order, so one comparison checks both content and
// sorting.
std::vector<std::pair<TMap::TKey, int>> KeysOf(const TMap::TEntryList& AList) {
  std::vector<std::pair<TMap::TKey, int>> AKeys;
  for (const auto& AEntry : AList) AKeys.emplace_back(AEntry->Key, AEntry->SubKey);
  return AKeys;
}

}  // namespace

TEST(EditRepositoryItems, EachItemOwnsPropertiesOfItsEditor) {
  // Make creates the item; the other two are the class names expected of the item and of the
  // properties it owns.
  const struct {
    TqcEditRepositoryItemClass Make;
    const char* Item;
    const char* Properties;
  } ACases[] = {
      {qcEditRepositoryItemClass<TqcEditRepositoryTextItem>(), "TqcEditRepositoryTextItem", "TqcTextEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryButtonItem>(), "TqcEditRepositoryButtonItem",
       "TqcButtonEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryImageItem>(), "TqcEditRepositoryImageItem", "TqcImageProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryComboBoxItem>(), "TqcEditRepositoryComboBoxItem",
       "TqcComboBoxProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryMaskItem>(), "TqcEditRepositoryMaskItem", "TqcMaskEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryPopupItem>(), "TqcEditRepositoryPopupItem", "TqcPopupEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryCalcItem>(), "TqcEditRepositoryCalcItem", "TqcCalcEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryDateItem>(), "TqcEditRepositoryDateItem", "TqcDateEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryCurrencyItem>(), "TqcEditRepositoryCurrencyItem",
       "TqcCurrencyEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositorySpinItem>(), "TqcEditRepositorySpinItem", "TqcSpinEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryMemoItem>(), "TqcEditRepositoryMemoItem", "TqcMemoProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryImageComboBoxItem>(), "TqcEditRepositoryImageComboBoxItem",
       "TqcImageComboBoxProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryBlobItem>(), "TqcEditRepositoryBlobItem", "TqcBlobEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryCheckBoxItem>(), "TqcEditRepositoryCheckBoxItem",
       "TqcCheckBoxProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryTimeItem>(), "TqcEditRepositoryTimeItem", "TqcTimeEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryMRUItem>(), "TqcEditRepositoryMRUItem", "TqcMRUEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryHyperLinkItem>(), "TqcEditRepositoryHyperLinkItem",
       "TqcHyperLinkEditProperties"},
      {qcEditRepositoryItemClass<TqcEditRepositoryRadioGroupItem>(), "TqcEditRepositoryRadioGroupItem",
       "TqcRadioGroupProperties"},
  };
  TqcEditRepository ARepository;
  for (const auto& C : ACases) {
    TqcEditRepositoryItem* AItem = ARepository.CreateItem(C.Make);
    EXPECT_EQ(AItem->ClassName(), C.Item);
    ASSERT_NE(AItem->Properties(), nullptr) << C.Item;
    EXPECT_EQ(AItem->Properties()->ClassName(), C.Properties);
    // The class the item reports must be the one it really created, because callers can ask for it
    // without looking at the object.
    EXPECT_EQ(AItem->GetEditPropertiesClass()->ClassName(), C.Properties);
    EXPECT_EQ(AItem->Properties()->Owner(), AItem) << C.Item;
    // the published Properties is typed as the item's own class
    const TPropInfo* AProp = AItem->ClassInfo()->FindProp("Properties");
    ASSERT_NE(AProp, nullptr) << C.Item;
    EXPECT_EQ(GetObjectProp(AItem, "Properties"), AItem->Properties());
  }
  // The repository kept all the items made in the loop, one for each row of the table.
  EXPECT_EQ(ARepository.Count(), int(std::size(ACases)));
}

TEST(EditRepositoryItems, WritingPropertiesAssignsToTheOwnedObject) {
  TqcEditRepositoryDateItem AItem;
  TqcDateEditProperties ASource;
  ASource.SetDateOnError(deNull);
  ASource.SetShowTime(false);
  // The pointer is noted before the write, so the check below can tell copying into the owned
  // object from replacing it.
  TqcDateEditProperties* AOwned = AItem.Properties();
  int AChanges = 0;
  // A local listener that counts through a pointer, since a local class cannot use the test's own
  // variables.
  struct TListener : IqcRepositoryItemListener {
    int* Count;
    void ItemRemoved(TqcEditRepositoryItem*) override {}
    void ItemPropertiesChanged(TqcEditRepositoryItem*) override { ++*Count; }
  } AListener;
  AListener.Count = &AChanges;
  AItem.AddListener(&AListener);
  SetObjectProp(&AItem, "Properties", &ASource);
  EXPECT_EQ(AItem.Properties(), AOwned);
  EXPECT_EQ(AOwned->DateOnError(), deNull);
  EXPECT_FALSE(AOwned->ShowTime());
  // Two settings were given to the source, but the copy is reported to listeners as one change.
  EXPECT_EQ(AChanges, 1);
  // The listener was declared after the item and is destroyed before it. Left in the list, it
  // would be called by the item's destructor when it no longer exists.
  AItem.RemoveListener(&AListener);
}

TEST(EditRepositoryItems, ImageListsThatGoAreLetGo) {
  TqcEditRepositoryImageComboBoxItem AItem;
  auto AImages = std::make_unique<TImageList>(16, 16);
  auto ALarge = std::make_unique<TImageList>(32, 32);
  AItem.Properties()->SetImages(AImages.get());
  AItem.Properties()->SetLargeImages(ALarge.get());
  // Destroying one list must clear just the reference to that list; the large images are checked
  // to be still in place.
  AImages.reset();
  EXPECT_EQ(AItem.Properties()->Images(), nullptr);
  EXPECT_EQ(AItem.Properties()->LargeImages(), ALarge.get());
  ALarge.reset();
  EXPECT_EQ(AItem.Properties()->LargeImages(), nullptr);
}

TEST(EditRepositoryItems, RegisteredForStreamingAtStartUp) {
  qcInitializeEditRepositoryItems();
  // A copy of the list, so it can still be walked after the finalisation below has withdrawn the
  // names.
  const std::vector<const TClassInfo*> AClasses = qcEditRepositoryItemClasses();
  EXPECT_EQ(AClasses.front(), &TqcEditRepositoryItem::StaticClassInfo());
  EXPECT_EQ(AClasses.size(), 19u) << "the base and the eighteen item classes";
  for (const TClassInfo* AClass : AClasses) {
    EXPECT_EQ(GetClass(AClass->ClassName), AClass) << AClass->ClassName;
    // a stream names the class: the object made from the name has its properties
    std::unique_ptr<TObject> AObject(FindClass(AClass->ClassName).Create());
    // The object was made from its name alone and comes back as a TObject, so its real type has to
    // be tested.
    auto* AItem = dynamic_cast<TqcEditRepositoryItem*>(AObject.get());
    ASSERT_NE(AItem, nullptr) << AClass->ClassName;
    EXPECT_NE(AItem->Properties(), nullptr);
  }
  // Finalising must undo the registration for each class, so that looking up its name finds
  // nothing.
  qcFinalizeEditRepositoryItems();
  for (const TClassInfo* AClass : AClasses) EXPECT_EQ(GetClass(AClass->ClassName), nullptr) << AClass->ClassName;
}

// ---------------------------------------------------------------- the map

TEST(EditRegisteredRepositoryItems, OrderedGreatestFirstAndFoundByHalving) {
  // Declared before the map, so the map is destroyed first and has stopped listening by the time
  // the items are freed.
  TqcEditRepository ARepository;
  TCountingMap AMap;
  std::vector<TqcEditRepositoryItem*> AItems;
  for (int I = 0; I < 8; ++I)
    AItems.push_back(ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>()));
  // keys at both ends of the pointer-sized range: a difference would overflow
  const TMap::TKey kHigh = INTPTR_MAX, kLow = INTPTR_MIN + 1;
  // Item is an index into AItems; giving each registration its own item lets the test see which
  // entry a search found.
  const struct {
    TMap::TKey Key;
    int SubKey;
    int Item;
  } ARegistrations[] = {{5, -1, 0}, {kLow, -1, 1}, {kHigh, -1, 2}, {5, 7, 3}, {-3, -1, 4}, {5, -9, 5}, {1000, 0, 6}};
  for (const auto& R : ARegistrations) AMap.RegisterItem(R.Key, R.SubKey, AItems[size_t(R.Item)]);
  // Seven registrations with different key pairs make seven changes.
  EXPECT_EQ(AMap.Changes, int(std::size(ARegistrations)));
  // Keys run downwards, and entries with the same key are ordered by subkey, also downwards. Key
  // 5, registered with -1, 7 and -9 in that order, therefore ends as 7, -1, -9.
  const std::vector<std::pair<TMap::TKey, int>> AExpected = {{kHigh, -1}, {1000, 0}, {5, 7}, {5, -1},
                                                             {5, -9},     {-3, -1}, {kLow, -1}};
  EXPECT_EQ(KeysOf(AMap.TypedList()), AExpected);
  for (const auto& R : ARegistrations) {
    int AIndex = -1;
    // Searching with both key and subkey must find the exact entry, including each of the three
    // that share key 5.
    ASSERT_TRUE(TMap::Find(AMap.TypedList(), R.Key, R.SubKey, AIndex));
    EXPECT_EQ(AMap.TypedList()[size_t(AIndex)]->Item, AItems[size_t(R.Item)]);
  }
  // any subkey: one of the key's entries
  int AIndex = -1;
  // Three entries match key 5, and the halving search may stop at whichever it meets first, so
  // only the key is checked.
  ASSERT_TRUE(TMap::Find(AMap.TypedList(), 5, TMap::AnySubKey, AIndex));
  EXPECT_EQ(AMap.TypedList()[size_t(AIndex)]->Key, 5);
  // a miss tells where the key belongs
  EXPECT_FALSE(TMap::Find(AMap.TypedList(), 6, -1, AIndex));
  // Key 6 belongs after 1000 at index 1 and before the first 5, so the place to insert is 2.
  EXPECT_EQ(AIndex, 2);
  EXPECT_FALSE(TMap::Find(AMap.TypedList(), INTPTR_MIN, -1, AIndex));
  // INTPTR_MIN is one below kLow, the smallest key in the list, so it belongs behind all seven
  // entries.
  EXPECT_EQ(AIndex, 7);
  EXPECT_FALSE(TMap::Find(AMap.DefaultList(), 0, -1, AIndex));
  // An empty list is searched without reading an entry and gives 0 as the place to insert.
  EXPECT_EQ(AIndex, 0);
}

TEST(EditRegisteredRepositoryItems, LookupsDuplicatesAndUnknownKeys) {
  TqcEditRepository ARepository;
  TCountingMap AMap;
  auto* AText = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>());
  auto* ACheck = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryCheckBoxItem>());
  auto* AOther = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryMemoItem>());
  // an empty map has no item at all
  EXPECT_EQ(AMap.GetDefaultItem(), nullptr);
  EXPECT_EQ(AMap.GetItem(42), nullptr);
  // Default items are kept in a list of their own and answer for the keys that the typed list does
  // not know.
  AMap.RegisterDefaultItem(-1, AText);
  AMap.RegisterItem(42, -1, ACheck);
  EXPECT_EQ(AMap.GetItem(42), ACheck);
  EXPECT_EQ(AMap.GetItem(0), AText) << "key 0 is the default";
  EXPECT_EQ(AMap.GetItem(43), AText) << "an unknown key gives the default";
  // the same key and subkey again: the entry there stays, its index is returned
  const int AChanges = AMap.Changes;
  // InsertEntry is called directly to see the index it returns. Key 42 is the only typed entry, so
  // the index of the one already there is 0.
  EXPECT_EQ(AMap.InsertEntry(const_cast<TMap::TEntryList&>(AMap.TypedList()), 42, -1, AOther), 0);
  EXPECT_EQ(AMap.TypedList().size(), 1u);
  EXPECT_EQ(AMap.GetItem(42), ACheck);
  EXPECT_EQ(AMap.Changes, AChanges);
  // The rejected item must not be listened to: no entry refers to it, so nothing would later end
  // the subscription.
  EXPECT_EQ(AOther->ListenerCount(), 0);
  // unregistering what is not there changes nothing
  AMap.UnregisterItem(42, 3);
  AMap.UnregisterItem(7, -1);
  AMap.UnregisterDefaultItem(5);
  EXPECT_EQ(AMap.Changes, AChanges);
  EXPECT_EQ(AMap.GetItem(42), ACheck);
  // a properties change of an item is a change of the map
  ACheck->Properties()->Changed();
  // The map listens to its items, so editing the settings of a registered one is passed on through
  // Changed().
  EXPECT_EQ(AMap.Changes, AChanges + 1);
  AMap.UnregisterItem(42, -1);
  // With its typed entry gone, key 42 is unknown again and gets the default item.
  EXPECT_EQ(AMap.GetItem(42), AText);
  EXPECT_EQ(ACheck->ListenerCount(), 0) << "no entry refers to it any more";
  AMap.UnregisterDefaultItem(-1);
  // With both lists empty there is nothing to fall back on, so the answer is null, as at the
  // start.
  EXPECT_EQ(AMap.GetItem(42), nullptr);
}

TEST(EditRegisteredRepositoryItems, DestroyedItemsLeaveNoEntry) {
  TqcEditRepository ARepository;
  TMap AMap;
  auto* AText = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>());
  auto* AShared = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryDateItem>());
  AMap.RegisterDefaultItem(-1, AText);
  AMap.RegisterItem(1, -1, AShared);
  // One item may serve several keys; here it is registered for 1, 2 and 3.
  AMap.RegisterItem(2, -1, AShared);
  AMap.RegisterItem(3, -1, AShared);
  // one of its keys goes: the map still hears of the item's end for the others
  AMap.UnregisterItem(2, -1);
  // The map is in the item's listener list once, however many entries use it. It may leave only
  // with the last entry; leaving at key 2 would keep entries 1 and 3 pointing at a destroyed item.
  EXPECT_EQ(AShared->ListenerCount(), 1);
  // The item tells the map of its end, and the map must drop both remaining entries, 1 and 3, not
  // just the first it finds.
  delete AShared;
  EXPECT_TRUE(AMap.TypedList().empty());
  EXPECT_EQ(AMap.GetItem(1), AText);
  // The default list needs the same care, or the lookup below would return a destroyed item.
  delete AText;
  EXPECT_TRUE(AMap.DefaultList().empty());
  EXPECT_EQ(AMap.GetItem(1), nullptr);
}

TEST(EditRegisteredRepositoryItems, AMapThatGoesFirstStopsListening) {
  TqcEditRepository ARepository;
  auto* AItem = ARepository.CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>());
  {
    TMap AMap;
    AMap.RegisterDefaultItem(-1, AItem);
    AMap.RegisterItem(9, -1, AItem);
    // The item stands in both the default and the typed list, yet the map listens to it once.
    EXPECT_EQ(AItem->ListenerCount(), 1);
  }
  // The map's destructor took itself off the item. Otherwise the repository, which frees the item
  // later, would cause a call to a map that is gone.
  EXPECT_EQ(AItem->ListenerCount(), 0);
}

// ---------------------------------------------------------------- default editors by value type

namespace {

// Starts the editors before each test and shuts them down after it, so no test sees the map or
// items left by another.
class EditDataRepositoryItemsTest : public ::testing::Test {
protected:
  void SetUp() override { qcInitializeEditors(); }
  void TearDown() override { qcFinalizeEditors(); }
};

}  // namespace

TEST_F(EditDataRepositoryItemsTest, EditorsByValueType) {
  TqcEditDataRegisteredRepositoryItems* AMap = qcGetDefaultEditDataRepositoryItems();
  ASSERT_NE(AMap, nullptr);
  // Asking twice gives the same map, so callers share one set of registrations.
  EXPECT_EQ(qcGetDefaultEditDataRepositoryItems(), AMap);
  const struct {
    TqcValueTypeClass ValueType;
    const char* Item;
  } ACases[] = {
      {qcValueType<TqcBooleanValueType>(), "TqcEditRepositoryCheckBoxItem"},
      {qcValueType<TqcCurrencyValueType>(), "TqcEditRepositoryCurrencyItem"},
      {qcValueType<TqcDateTimeValueType>(), "TqcEditRepositoryDateItem"},
      {qcValueType<TqcStringValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcWideStringValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcSmallintValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcIntegerValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcWordValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcFloatValueType>(), "TqcEditRepositoryTextItem"},
      {qcValueType<TqcVariantValueType>(), "TqcEditRepositoryTextItem"},
      {nullptr, "TqcEditRepositoryTextItem"},
  };
  for (const auto& C : ACases) {
    TqcEditRepositoryItem* AItem = AMap->GetItemByValueType(C.ValueType);
    ASSERT_NE(AItem, nullptr);
    // The value type may be null in the last row, so the message must not ask it for its name.
    EXPECT_EQ(AItem->ClassName(), C.Item) << (C.ValueType ? C.ValueType->ClassName() : "none");
    EXPECT_EQ(AItem->Repository(), GetDefaultEditRepository());
  }
  EXPECT_EQ(AMap->GetDefaultItem()->ClassName(), "TqcEditRepositoryTextItem");
  // Boolean, currency and date-time have entries of their own. The other value types in the table,
  // and a null type, are not registered and reach the text item as the default.
  EXPECT_EQ(AMap->TypedList().size(), 3u);
}

TEST_F(EditDataRepositoryItemsTest, EitherOrderAtTheEndLeavesNothingDangling) {
  // the repository first: the map hears of every item and keeps no entry
  TqcEditDataRegisteredRepositoryItems* AMap = qcGetDefaultEditDataRepositoryItems();
  // Frees the items while the map still refers to them, so the map depends on their removal
  // notices to empty both lists.
  qcFreeDefaultEditRepository();
  EXPECT_TRUE(AMap->DefaultList().empty());
  EXPECT_TRUE(AMap->TypedList().empty());
  EXPECT_EQ(AMap->GetItemByValueType(qcValueType<TqcBooleanValueType>()), nullptr);
  // Without this the emptied map would stay in use; ending it lets the next request build one with
  // new items.
  qcFinalizeEditDataRegisteredRepositoryItems();
  // made again on the next use, with new items
  AMap = qcGetDefaultEditDataRepositoryItems();
  TqcEditRepositoryItem* ADate = AMap->GetItemByValueType(qcValueType<TqcDateTimeValueType>());
  ASSERT_NE(ADate, nullptr);
  EXPECT_EQ(ADate->ClassName(), "TqcEditRepositoryDateItem");
  // the map first (the program's end): its items stay in the repository, unheard
  const int AItems = GetDefaultEditRepository()->Count();
  // Now the map goes while its items live on. ADate stays valid, because the repository holds it,
  // and can be asked for its listeners.
  qcFinalizeEditDataRegisteredRepositoryItems();
  EXPECT_EQ(GetDefaultEditRepository()->Count(), AItems);
  // Zero listeners means that freeing the repository later, when the fixture shuts down, will not
  // call the destroyed map.
  EXPECT_EQ(ADate->ListenerCount(), 0);
}
