// A map from keys to repository items: the default editor for data that
// carries no editor of its own. Entries are kept ordered by key, then by
// subkey, both from the greatest to the smallest, and found by halving. The
// map listens to the items it holds, so an item that is destroyed leaves no
// entry behind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editors/qcEdit.h"

class TqcEditRegisteredRepositoryItems : public TqcInterfacedPersistent, public IqcRepositoryItemListener {
  QM_DECLARE_CLASSINFO()
public:
  // Pointer-sized: the address of a value-type class, or a small type number.
  using TKey = intptr_t;
  struct TEntry {
    TKey Key = 0;
    int SubKey = -1;
    TqcEditRepositoryItem* Item = nullptr;  // not owned
  };
  using TEntryList = std::vector<std::unique_ptr<TEntry>>;
  // A search with this subkey matches any entry of its key.
  static constexpr int AnySubKey = 2147483647;

  explicit TqcEditRegisteredRepositoryItems(TPersistent* AOwner = nullptr);
  ~TqcEditRegisteredRepositoryItems() override;

  // IqcRepositoryItemListener: drops every entry of a destroyed item; tells a change.
  void ItemRemoved(TqcEditRepositoryItem* AItem) override;
  void ItemPropertiesChanged(TqcEditRepositoryItem* AItem) override;

  // The index of the entry (key, subkey) in the list: the one there, or a new
  // one for the item (the map then listens to it).
  virtual int InsertEntry(TEntryList& AList, TKey AKey, int ASubKey, TqcEditRepositoryItem* AItem);
  // Called after every insertion, removal and properties change.
  virtual void Changed() {}
  // The first default entry's item, or none.
  virtual TqcEditRepositoryItem* GetDefaultItem();
  // The item of any entry of a key other than 0, else the default item.
  virtual TqcEditRepositoryItem* GetItem(TKey AKey);
  virtual void RegisterDefaultItem(int ASubKey, TqcEditRepositoryItem* AItem);
  virtual void RegisterItem(TKey AKey, int ASubKey, TqcEditRepositoryItem* AItem);
  virtual void UnregisterDefaultItem(int ASubKey);
  virtual void UnregisterItem(TKey AKey, int ASubKey);

  const TEntryList& DefaultList() const { return FDefaultList; }
  const TEntryList& TypedList() const { return FTypedList; }
  bool IsDestroying() const { return FDestroying; }

  // The search shared by every find, insertion and removal: true with the
  // index of an entry of (key, subkey); false with the insertion index.
  static bool Find(const TEntryList& AList, TKey AKey, int ASubKey, int& AIndex);

protected:
  // Removes an entry: the map stops listening to its item unless another
  // entry still refers to it.
  void RemoveEntry(TEntryList& AList, int AIndex);
  // Removes every entry of a list, from the last to the first.
  void ClearList(TEntryList& AList);
  // Removes every entry of a list that refers to the item, from the last to the first.
  void RemoveItemEntries(TEntryList& AList, TqcEditRepositoryItem* AItem);
  // Whether any entry of the map refers to the item (a map with more lists adds them).
  virtual bool IsItemReferenced(const TqcEditRepositoryItem* AItem) const;
  static bool ListRefersTo(const TEntryList& AList, const TqcEditRepositoryItem* AItem);

  bool FDestroying = false;
  TEntryList FDefaultList;
  TEntryList FTypedList;
};
