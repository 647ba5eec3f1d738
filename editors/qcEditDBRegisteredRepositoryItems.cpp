// The default editors by dataset field.
#include "editors/qcEditDBRegisteredRepositoryItems.h"

#include "editors/qcDBEditRepository.h"

namespace qcEditDBRegisteredRepositoryItemsDetail {

// Returns the pointer by reference, so the getter can store the map here and the finaliser can set
// it back to null.
TqcEditDBRegisteredRepositoryItems*& Map() {
  static TqcEditDBRegisteredRepositoryItems* AMap = nullptr;
  return AMap;
}

// The item class of each field type that has an editor of its own; the
// others get the default mask item.
TqcEditRepositoryItemClass ItemClassOf(TFieldType AType) {
  // An empty class converts to false, which is how Fill and the finaliser skip a type. Both loops
  // ask this function, so a case added here is registered and unregistered without touching
  // either.
  switch (AType) {
    case ftBoolean: return qcEditRepositoryItemClass<TqcEditRepositoryCheckBoxItem>();
    case ftCurrency:
    case ftBCD: return qcEditRepositoryItemClass<TqcEditRepositoryCurrencyItem>();
    case ftDate:
    case ftDateTime: return qcEditRepositoryItemClass<TqcEditRepositoryDateItem>();
    case ftTime: return qcEditRepositoryItemClass<TqcEditRepositoryTimeItem>();
    case ftMemo: return qcEditRepositoryItemClass<TqcEditRepositoryMemoItem>();
    case ftGraphic: return qcEditRepositoryItemClass<TqcEditRepositoryImageItem>();
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return qcEditRepositoryItemClass<TqcEditRepositoryBlobItem>();
    default: return {};
  }
}

// Everything is registered under sub-key -1, and the finaliser unregisters with that same sub-key,
// so the two must change together.
void Fill(TqcEditDBRegisteredRepositoryItems& AMap) {
  TqcEditRepository* ARepository = GetDefaultEditRepository();
  AMap.RegisterDefaultItem(-1, ARepository->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryMaskItem>()));
  // The cast is unchecked: it relies on CreateItem returning an item of the class it was given.
  auto* ALookup = static_cast<TqcEditRepositoryLookupComboBoxItem*>(
      ARepository->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryLookupComboBoxItem>()));
  ALookup->Properties()->ListOptions()->SetGridLines(glNone);
  ALookup->Properties()->SetDropDownListStyle(lsEditFixedList);
  ALookup->Properties()->ListOptions()->SetShowHeader(false);
  AMap.RegisterLookupItem(-1, ALookup);
  // Walks the enumeration by number with both ends included, so a field type valued above ftGuid
  // gets no item here even if ItemClassOf knows it. Types that share a class get a CreateItem call
  // each, as ftCurrency and ftBCD do.
  for (int AType = ftUnknown; AType <= ftGuid; ++AType)
    if (TqcEditRepositoryItemClass AClass = ItemClassOf(TFieldType(AType)))
      AMap.RegisterFieldTypeItem(TFieldType(AType), -1, ARepository->CreateItem(AClass));
}

}  // namespace qcEditDBRegisteredRepositoryItemsDetail

namespace qcDBItemsDetail = qcEditDBRegisteredRepositoryItemsDetail;

const TClassInfo& TqcEditDBRegisteredRepositoryItems::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcEditDBRegisteredRepositoryItems> p;
    return p.Build("TqcEditDBRegisteredRepositoryItems", &TqcEditRegisteredRepositoryItems::StaticClassInfo());
  }();
  return AInfo;
}

TqcEditDBRegisteredRepositoryItems::TqcEditDBRegisteredRepositoryItems(TPersistent* AOwner)
    : TqcEditRegisteredRepositoryItems(AOwner) {}

TqcEditDBRegisteredRepositoryItems::~TqcEditDBRegisteredRepositoryItems() {
  // the inherited lists first, then the lookup list, each entry with its listener
  FDestroying = true;
  ClearList(FDefaultList);
  ClearList(FTypedList);
  ClearList(FLookupList);
}

bool TqcEditDBRegisteredRepositoryItems::IsItemReferenced(const TqcEditRepositoryItem* AItem) const {
  return TqcEditRegisteredRepositoryItems::IsItemReferenced(AItem) || ListRefersTo(FLookupList, AItem);
}

// An item may stand in the inherited lists and in the lookup list, so both are purged. An entry
// left in FLookupList would still be handed out by GetLookupItem.
void TqcEditDBRegisteredRepositoryItems::ItemRemoved(TqcEditRepositoryItem* AItem) {
  TqcEditRegisteredRepositoryItems::ItemRemoved(AItem);
  RemoveItemEntries(FLookupList, AItem);
}

// The lookup test comes before the data type because a lookup field has a data type too: a lookup
// field of type ftDate gets the lookup item, not the date item.
TqcEditRepositoryItem* TqcEditDBRegisteredRepositoryItems::GetItemByField(const TField* AField) {
  if (!AField) return GetDefaultItem();
  if (AField->FieldKind() == fkLookup) return GetLookupItem();
  return GetItemByFieldType(AField->DataType());
}

// Takes the first entry whatever its sub-key, and falls back to the default item when no lookup
// item is registered.
TqcEditRepositoryItem* TqcEditDBRegisteredRepositoryItems::GetLookupItem() {
  return FLookupList.empty() ? GetDefaultItem() : FLookupList.front()->Item;
}

// Lookup entries have no field type, so the search uses 0 as the main key. An unknown sub-key
// changes nothing.
void TqcEditDBRegisteredRepositoryItems::UnregisterLookupItem(int ASubKey) {
  int AIndex = 0;
  if (Find(FLookupList, 0, ASubKey, AIndex)) RemoveEntry(FLookupList, AIndex);
}

// The pointer is stored before Fill runs, so a nested call during filling gets the same map
// instead of starting a second one.
TqcEditDBRegisteredRepositoryItems* qcGetDefaultEditDBRepositoryItems() {
  auto*& AMap = qcDBItemsDetail::Map();
  if (AMap == nullptr) {
    AMap = new TqcEditDBRegisteredRepositoryItems();
    qcDBItemsDetail::Fill(*AMap);
  }
  return AMap;
}

// The field-type defaults (a lookup combo's properties hold a whole lookup grid) are made when a DB
// view or editor first asks for them: a program without datasets never pays for them at start-up.
void qcInitializeEditDBRegisteredRepositoryItems() {}

// Does nothing when the map was never asked for. An exception ends the unregistering early, but
// the map is still deleted.
void qcFinalizeEditDBRegisteredRepositoryItems() {
  auto*& AMap = qcDBItemsDetail::Map();
  if (AMap == nullptr) return;
  try {
    AMap->UnregisterDefaultItem(-1);
    AMap->UnregisterLookupItem(-1);
    for (int AType = ftUnknown; AType <= ftGuid; ++AType)
      if (qcDBItemsDetail::ItemClassOf(TFieldType(AType))) AMap->UnregisterFieldTypeItem(TFieldType(AType), -1);
  } catch (...) {
  }
  // The shared pointer is cleared before the delete, so Map() already reads null while the
  // destructor runs.
  TqcEditDBRegisteredRepositoryItems* AOld = AMap;
  AMap = nullptr;
  delete AOld;
}
