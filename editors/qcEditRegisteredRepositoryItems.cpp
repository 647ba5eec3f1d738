// The map from keys to repository items.
#include "editors/qcEditRegisteredRepositoryItems.h"

#include <algorithm>

// Keeps two sorted lists, default items under key 0 and typed items under their own keys, and
// answers a lookup with a typed item or else the first default one. Registering and unregistering
// both go through Find, which depends on the descending order, so new entries may go in only at
// the index it gives. The map listens to the items it holds: a dying item reports through
// ItemRemoved and its entries are dropped. Insertions, removals and property changes end in
// Changed, the hook for descendants.
const TClassInfo& TqcEditRegisteredRepositoryItems::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditRegisteredRepositoryItems> p;
    return p.Build("TqcEditRegisteredRepositoryItems", &TqcInterfacedPersistent::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditRegisteredRepositoryItems::TqcEditRegisteredRepositoryItems(TPersistent* AOwner)
    : TqcInterfacedPersistent(AOwner) {}

TqcEditRegisteredRepositoryItems::~TqcEditRegisteredRepositoryItems() {
  // Set before the lists are emptied, so IsDestroying() already answers true while the items are
  // being let go.
  FDestroying = true;
  // Removes entry by entry instead of just dropping the list, so that the items stop holding this
  // map as a listener.
  ClearList(FDefaultList);
  ClearList(FTypedList);
}

bool TqcEditRegisteredRepositoryItems::Find(const TEntryList& AList, TKey AKey, int ASubKey, int& AIndex) {
  // Greatest first; compared, never subtracted, so no key difference can overflow.
  int ALo = 0, AHi = int(AList.size()) - 1;
  while (ALo <= AHi) {
    const int AMid = ALo + (AHi - ALo) / 2;
    const TEntry& AEntry = *AList[size_t(AMid)];
    int AOrder = AKey < AEntry.Key ? -1 : (AKey > AEntry.Key ? 1 : 0);
    // With AnySubKey the key alone decides. The result is whichever entry of that key the halving
    // meets first, not necessarily the one with the greatest subkey.
    if (AOrder == 0 && ASubKey < AnySubKey) AOrder = ASubKey < AEntry.SubKey ? -1 : (ASubKey > AEntry.SubKey ? 1 : 0);
    if (AOrder == 0) {
      AIndex = AMid;
      return true;
    }
    // The order is descending, so a smaller key lies further to the right.
    if (AOrder < 0) ALo = AMid + 1;
    else AHi = AMid - 1;
  }
  // For entries (9,3), (9,1), (5,0), a search for (7,2) meets 9 at index 1 and goes right, meets 5
  // at index 2 and goes left, and ends with 2: the place between them.
  AIndex = ALo;
  return false;
}

int TqcEditRegisteredRepositoryItems::InsertEntry(TEntryList& AList, TKey AKey, int ASubKey,
                                                  TqcEditRepositoryItem* AItem) {
  int AIndex = 0;
  // An existing entry keeps its item; AItem is ignored then. To replace an item, unregister the
  // entry first.
  if (Find(AList, AKey, ASubKey, AIndex)) return AIndex;
  auto AEntry = std::make_unique<TEntry>();
  AEntry->Key = AKey;
  AEntry->SubKey = ASubKey;
  AEntry->Item = AItem;
  AList.insert(AList.begin() + AIndex, std::move(AEntry));
  // AddListener ignores a repeat, so an item under several keys still has this map as a listener
  // once.
  if (AItem) AItem->AddListener(this);
  Changed();
  return AIndex;
}

bool TqcEditRegisteredRepositoryItems::ListRefersTo(const TEntryList& AList, const TqcEditRepositoryItem* AItem) {
  return std::any_of(AList.begin(), AList.end(), [AItem](const auto& AEntry) { return AEntry->Item == AItem; });
}

bool TqcEditRegisteredRepositoryItems::IsItemReferenced(const TqcEditRepositoryItem* AItem) const {
  return ListRefersTo(FDefaultList, AItem) || ListRefersTo(FTypedList, AItem);
}

void TqcEditRegisteredRepositoryItems::RemoveEntry(TEntryList& AList, int AIndex) {
  if (AIndex < 0 || AIndex >= int(AList.size())) return;
  // Taken out before the reference check, so that IsItemReferenced sees just the remaining
  // entries.
  std::unique_ptr<TEntry> AEntry = std::move(AList[size_t(AIndex)]);
  AList.erase(AList.begin() + AIndex);
  // one item may stand under several keys: the map keeps listening while any
  // entry refers to it, so its destruction still clears the others
  if (AEntry->Item && !IsItemReferenced(AEntry->Item)) AEntry->Item->RemoveListener(this);
  AEntry.reset();
  Changed();
}

void TqcEditRegisteredRepositoryItems::ClearList(TEntryList& AList) {
  // Removal calls out through Changed, which may shorten the list further. The index is therefore
  // capped at the last entry, and RemoveEntry ignores the -1 of an empty list.
  for (int I = int(AList.size()) - 1; I >= 0; --I) RemoveEntry(AList, std::min(I, int(AList.size()) - 1));
}

void TqcEditRegisteredRepositoryItems::RemoveItemEntries(TEntryList& AList, TqcEditRepositoryItem* AItem) {
  // Going backwards, a removal shifts only entries already visited.
  for (int I = int(AList.size()) - 1; I >= 0; --I)
    if (I < int(AList.size()) && AList[size_t(I)]->Item == AItem) RemoveEntry(AList, I);
}

// Called from the item's destructor while it walks its listeners; that walk allows this map to
// leave during the call.
void TqcEditRegisteredRepositoryItems::ItemRemoved(TqcEditRepositoryItem* AItem) {
  RemoveItemEntries(FDefaultList, AItem);
  RemoveItemEntries(FTypedList, AItem);
}

void TqcEditRegisteredRepositoryItems::ItemPropertiesChanged(TqcEditRepositoryItem* AItem) {
  (void)AItem;
  Changed();
}

TqcEditRepositoryItem* TqcEditRegisteredRepositoryItems::GetDefaultItem() {
  // The default entries share key 0, so the first has the greatest subkey: of subkeys 5 and 2, the
  // item of 5 is used.
  return FDefaultList.empty() ? nullptr : FDefaultList.front()->Item;
}

TqcEditRepositoryItem* TqcEditRegisteredRepositoryItems::GetItem(TKey AKey) {
  int AIndex = 0;
  // A typed entry registered with a null item returns null here and does not fall back to the
  // default.
  if (AKey != 0 && Find(FTypedList, AKey, AnySubKey, AIndex)) return FTypedList[size_t(AIndex)]->Item;
  return GetDefaultItem();
}

void TqcEditRegisteredRepositoryItems::RegisterDefaultItem(int ASubKey, TqcEditRepositoryItem* AItem) {
  InsertEntry(FDefaultList, 0, ASubKey, AItem);
}

void TqcEditRegisteredRepositoryItems::RegisterItem(TKey AKey, int ASubKey, TqcEditRepositoryItem* AItem) {
  InsertEntry(FTypedList, AKey, ASubKey, AItem);
}

void TqcEditRegisteredRepositoryItems::UnregisterDefaultItem(int ASubKey) {
  int AIndex = 0;
  if (Find(FDefaultList, 0, ASubKey, AIndex)) RemoveEntry(FDefaultList, AIndex);
}

void TqcEditRegisteredRepositoryItems::UnregisterItem(TKey AKey, int ASubKey) {
  int AIndex = 0;
  if (Find(FTypedList, AKey, ASubKey, AIndex)) RemoveEntry(FTypedList, AIndex);
}
