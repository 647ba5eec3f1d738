// The default editors by value type.
#include "editors/qcEditDataRegisteredRepositoryItems.h"

#include "editors/qcEditRepositoryItems.h"

namespace qcEditDataRegisteredRepositoryItemsDetail {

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

void Fill(TqcEditDataRegisteredRepositoryItems& AMap) {
  TqcEditRepository* ARepository = GetDefaultEditRepository();
  AMap.RegisterDefaultItem(-1, ARepository->CreateItem(qcEditRepositoryItemClass<TqcEditRepositoryTextItem>()));
  for (const TRegistration& R : Registrations)
    AMap.RegisterItem(TqcEditDataRegisteredRepositoryItems::KeyOf(R.ValueType()), -1,
                      ARepository->CreateItem(R.ItemClass()));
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

TqcEditDataRegisteredRepositoryItems* qcGetDefaultEditDataRepositoryItems() {
  auto*& AMap = qcDataItemsDetail::Map();
  if (AMap == nullptr) {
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
    AMap->UnregisterDefaultItem(-1);
    for (const auto& R : qcDataItemsDetail::Registrations)
      AMap->UnregisterItem(TqcEditDataRegisteredRepositoryItems::KeyOf(R.ValueType()), -1);
  } catch (...) {
  }
  TqcEditDataRegisteredRepositoryItems* AOld = AMap;
  AMap = nullptr;
  delete AOld;
}
