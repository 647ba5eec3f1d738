// The default editors by value type: a grid column bound to Boolean data shows
// a check box, to Currency data a currency editor, to date-time data a date
// editor, and every other column a text editor.
#pragma once

#include <vector>

#include "controls/qcDataStorage.h"
#include "editors/qcEditRegisteredRepositoryItems.h"

// Keys are value-type classes.
class TqcEditDataRegisteredRepositoryItems : public TqcEditRegisteredRepositoryItems {
  QM_DECLARE_CLASSINFO()
public:
  using TqcEditRegisteredRepositoryItems::TqcEditRegisteredRepositoryItems;
  static TKey KeyOf(TqcValueTypeClass AValueType) { return reinterpret_cast<TKey>(AValueType); }
  // The item of a value type; no value type or an unregistered one gives the default item.
  TqcEditRepositoryItem* GetItemByValueType(TqcValueTypeClass AValueType) { return GetItem(KeyOf(AValueType)); }

  // Registers an item of the class under (key, -1) that is made only when the
  // key is first asked for, in the repository of ASource (an item the map
  // holds). The map answers as though the item were made now: it is made
  // before the key is asked for, registered again or ASource unregistered, or
  // once ASource alone is destroyed; it is never made when ASource goes with
  // its repository, as a made one would have gone with it.
  void RegisterItemWhenAsked(TKey AKey, TqcEditRepositoryItemClass AItemClass, TqcEditRepositoryItem* ASource);
  // Forgets the items not made yet (the map's end need not make them).
  void ForgetWaitingItems();
  int WaitingCount() const { return int(FWaiting.size()); }

  TqcEditRepositoryItem* GetItem(TKey AKey) override;
  void RegisterItem(TKey AKey, int ASubKey, TqcEditRepositoryItem* AItem) override;
  void UnregisterItem(TKey AKey, int ASubKey) override;
  void UnregisterDefaultItem(int ASubKey) override;
  void ItemRemoved(TqcEditRepositoryItem* AItem) override;

private:
  struct TWaitingItem {
    TKey Key;
    TqcEditRepositoryItemClass ItemClass;
  };
  void MakeWaitingItem(TKey AKey);
  void MakeWaitingItems();

  std::vector<TWaitingItem> FWaiting;
  TqcEditRepositoryItem* FWaitingSource = nullptr;  // heard through its entry while anything waits
};

// The one map, made on first use and filled then with new items of the
// default editor repository: a text item by default, a check box, currency
// and date item for the Boolean, Currency and date-time value types (each made
// when its value type is first asked for: a date item compiles its edit mask).
TqcEditDataRegisteredRepositoryItems* qcGetDefaultEditDataRepositoryItems();

// Start-up fills the map; finalisation unregisters what it registered and
// frees the map. Either order with the default repository's end leaves no entry
// that refers to a destroyed item.
void qcInitializeEditDataRegisteredRepositoryItems();
void qcFinalizeEditDataRegisteredRepositoryItems();
