// The default editors by value type.
#include "editors/qcEditDataRegisteredRepositoryItems.h"

#include <algorithm>

#include "editors/qcEditRepositoryItems.h"

namespace qcEditDataRegisteredRepositoryItemsDetail {

// Handed out by reference so that the getter can store the new map and finalisation can put null
// back; a getter call after that builds a fresh map.
TqcEditDataRegisteredRepositoryItems*& Map() {
  static TqcEditDataRegisteredRepositoryItems* AMap = nullptr;
  return AMap;
}

// The value types that get an editor of their own, with its item class.
struct TRegistration {
  TqcValueTypeClass (*ValueType)();
  TqcEditRepositoryItemClass (*ItemClass)();
};
const TRegistration Registrations[] = {
    {&qcValueType<TqcBooleanValueType>, &qcEditRepositoryItemClass<TqcEditRepositoryCheckBoxItem>},
    {&qcValueType<TqcCurrencyValueType>, &qcEditRepositoryItemClass<TqcEditRepositoryCurrencyItem>},
    {&qcValueType<TqcDateTimeValueType>, &qcEditRepositoryItemClass<TqcEditRepositoryDateItem>},
};

// The default item has to be registered first: RegisterItemWhenAsked ignores a source that the map
// does not hold, and ADefault is the source of every waiting item here.
void Fill(TqcEditDataRegisteredRepositoryItems& AMap) {
  TqcEditRepository* ARepository = GetDefaultEditRepository();
  TqcEditRepositoryItem* ADefault = ARepository->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>());
  AMap.RegisterDefaultItem(-1, ADefault);
  for (const TRegistration& R : Registrations)
    AMap.RegisterItemWhenAsked(TqcEditDataRegisteredRepositoryItems::KeyOf(R.ValueType()), R.ItemClass(), ADefault);
}

}  // namespace qcEditDataRegisteredRepositoryItemsDetail

namespace qcDataItemsDetail = qcEditDataRegisteredRepositoryItemsDetail;

const TClassInfo& TqcEditDataRegisteredRepositoryItems::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditDataRegisteredRepositoryItems> p;
    return p.Build("TqcEditDataRegisteredRepositoryItems", &TqcEditRegisteredRepositoryItems::StaticClassInfo());
  }();
  return AInfo;
}

void TqcEditDataRegisteredRepositoryItems::RegisterItemWhenAsked(TKey AKey, TqcEditRepositoryItemClass AItemClass,
                                                                 TqcEditRepositoryItem* ASource) {
  if (!ASource || !AItemClass || !IsItemReferenced(ASource)) return;
  // one source for every waiting item: the earlier ones are made in their own first
  if (FWaitingSource && FWaitingSource != ASource) MakeWaitingItems();
  // An item already waiting under this key is made now, so that the search below can find it and
  // the first registration wins over this one.
  MakeWaitingItem(AKey);
  int AIndex = 0;
  if (Find(FTypedList, AKey, -1, AIndex)) return;  // registered already: a second one would not be taken
  // Set only after the call above, which clears the source when it takes the last waiting entry.
  FWaitingSource = ASource;
  FWaiting.push_back({AKey, std::move(AItemClass)});
}

void TqcEditDataRegisteredRepositoryItems::ForgetWaitingItems() {
  FWaiting.clear();
  FWaitingSource = nullptr;
}

void TqcEditDataRegisteredRepositoryItems::MakeWaitingItem(TKey AKey) {
  auto AIt = std::find_if(FWaiting.begin(), FWaiting.end(), [AKey](const TWaitingItem& W) { return W.Key == AKey; });
  if (AIt == FWaiting.end()) return;
  TqcEditRepositoryItemClass AClass = std::move(AIt->ItemClass);
  // The entry leaves the list before its item is created, so a call that comes back here for the
  // same key finds nothing waiting and cannot make a second item.
  FWaiting.erase(AIt);
  // Read before the next line may clear the source, since the new item has to go into the source's
  // repository.
  TqcEditRepository* ARepository = FWaitingSource ? FWaitingSource->Repository() : nullptr;
  if (FWaiting.empty()) FWaitingSource = nullptr;
  // The qualified call goes straight to the base class, past the override here that would look for
  // a waiting entry again.
  if (ARepository) TqcEditRegisteredRepositoryItems::RegisterItem(AKey, -1, ARepository->CreateItem(AClass));
}

// Ends because each round erases the front entry, even when there is no repository to make its
// item in.
void TqcEditDataRegisteredRepositoryItems::MakeWaitingItems() {
  while (!FWaiting.empty()) MakeWaitingItem(FWaiting.front().Key);
}

TqcEditRepositoryItem* TqcEditDataRegisteredRepositoryItems::GetItem(TKey AKey) {
  // Key 0 is what KeyOf gives for a null value type; it goes straight to the base class and makes
  // nothing.
  if (AKey != 0 && !FWaiting.empty()) MakeWaitingItem(AKey);
  return TqcEditRegisteredRepositoryItems::GetItem(AKey);
}

void TqcEditDataRegisteredRepositoryItems::RegisterItem(TKey AKey, int ASubKey, TqcEditRepositoryItem* AItem) {
  MakeWaitingItem(AKey);
  TqcEditRegisteredRepositoryItems::RegisterItem(AKey, ASubKey, AItem);
}

void TqcEditDataRegisteredRepositoryItems::UnregisterItem(TKey AKey, int ASubKey) {
  MakeWaitingItem(AKey);
  TqcEditRegisteredRepositoryItems::UnregisterItem(AKey, ASubKey);
}

void TqcEditDataRegisteredRepositoryItems::UnregisterDefaultItem(int ASubKey) {
  int AIndex = 0;
  if (FWaitingSource && Find(FDefaultList, 0, ASubKey, AIndex) && FDefaultList[size_t(AIndex)]->Item == FWaitingSource)
    MakeWaitingItems();  // the map stops hearing of the source with its entry
  TqcEditRegisteredRepositoryItems::UnregisterDefaultItem(ASubKey);
}

void TqcEditDataRegisteredRepositoryItems::ItemRemoved(TqcEditRepositoryItem* AItem) {
  if (AItem && AItem == FWaitingSource) {
    TqcEditRepository* ARepository = AItem->Repository();
    if (ARepository && !(ARepository->ComponentState() & csDestroying))
      MakeWaitingItems();
    else
      ForgetWaitingItems();
  }
  TqcEditRegisteredRepositoryItems::ItemRemoved(AItem);
}

TqcEditDataRegisteredRepositoryItems* qcGetDefaultEditDataRepositoryItems() {
  auto*& AMap = qcDataItemsDetail::Map();
  if (AMap == nullptr) {
    // Stored before Fill runs, so asking for the map while it is being filled returns this one.
    AMap = new TqcEditDataRegisteredRepositoryItems();
    qcDataItemsDetail::Fill(*AMap);
  }
  return AMap;
}

void qcInitializeEditDataRegisteredRepositoryItems() { qcGetDefaultEditDataRepositoryItems(); }

void qcFinalizeEditDataRegisteredRepositoryItems() {
  auto*& AMap = qcDataItemsDetail::Map();
  if (AMap == nullptr) return;
  try {
    // Must come before the default item is unregistered: that item is the waiting source, and
    // dropping it would first make every waiting item only to unregister it again.
    AMap->ForgetWaitingItems();
    AMap->UnregisterDefaultItem(-1);
    for (const auto& R : qcDataItemsDetail::Registrations)
      AMap->UnregisterItem(TqcEditDataRegisteredRepositoryItems::KeyOf(R.ValueType()), -1);
  } catch (...) {
  }
  TqcEditDataRegisteredRepositoryItems* AOld = AMap;
  // Cleared before the delete, so nothing can reach the map through the shared pointer while its
  // destructor runs.
  AMap = nullptr;
  delete AOld;
}
