// The default editors by dataset field: a lookup field shows a lookup combo
// box, a Boolean field a check box, money a currency editor, dates a date
// editor, times a time editor, memos, pictures and binary data their blob and
// image editors, and every other field a mask editor.
#pragma once

#include "editors/qcEditRegisteredRepositoryItems.h"
#include "platform/db/DB.h"

// Keys are field data types masked to their low 7 bits; a third list holds
// the lookup item.
class TqcEditDBRegisteredRepositoryItems : public TqcEditRegisteredRepositoryItems {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditDBRegisteredRepositoryItems(TPersistent* AOwner = nullptr);
  ~TqcEditDBRegisteredRepositoryItems() override;

  static TKey KeyOf(TFieldType AFieldType) { return TKey(int(AFieldType) & 127); }

  // Drops the item's entries from every list, the lookup list last.
  void ItemRemoved(TqcEditRepositoryItem* AItem) override;

  // No field: the default item; a lookup field: the lookup item; otherwise the
  // item of the field's data type.
  TqcEditRepositoryItem* GetItemByField(const TField* AField);
  // ftUnknown and unregistered types give the default item.
  TqcEditRepositoryItem* GetItemByFieldType(TFieldType AFieldType) { return GetItem(KeyOf(AFieldType)); }
  // The first lookup entry's item, else the default item.
  TqcEditRepositoryItem* GetLookupItem();
  void RegisterFieldTypeItem(TFieldType AFieldType, int ASubKey, TqcEditRepositoryItem* AItem) {
    RegisterItem(KeyOf(AFieldType), ASubKey, AItem);
  }
  void UnregisterFieldTypeItem(TFieldType AFieldType, int ASubKey) { UnregisterItem(KeyOf(AFieldType), ASubKey); }
  int RegisterLookupItem(int ASubKey, TqcEditRepositoryItem* AItem) { return InsertEntry(FLookupList, 0, ASubKey, AItem); }
  void UnregisterLookupItem(int ASubKey);
  const TEntryList& LookupList() const { return FLookupList; }

protected:
  bool IsItemReferenced(const TqcEditRepositoryItem* AItem) const override;

private:
  TEntryList FLookupList;
};

// The one map, made on first use and filled then with new items of the
// default editor repository.
TqcEditDBRegisteredRepositoryItems* qcGetDefaultEditDBRepositoryItems();

// Start-up fills the map; finalisation unregisters what it registered and
// frees the map.
void qcInitializeEditDBRegisteredRepositoryItems();
void qcFinalizeEditDBRegisteredRepositoryItems();
