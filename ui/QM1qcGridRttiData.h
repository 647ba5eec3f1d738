// A grid data source over a collection of the engine's data objects: one record
// per collection item, one column per published property of the item class.
// Columns are bound to properties by name; the property's type decides the
// column's value type and how values are read and shown. It never writes.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "controls/qcCustomData.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/TypInfo.h"

class TQM1RttiCustomDataSource : public TqcCustomDataSource {
public:
  // Over a collection (not owned): its item class is the one shown.
  explicit TQM1RttiCustomDataSource(TCollection* Collection);
  // For an item class, without a collection yet.
  explicit TQM1RttiCustomDataSource(const TClassInfo& ItemClass);
  String ClassName() const override { return "TQM1RttiCustomDataSource"; }

  // Binds a column: keeps the property's information in the binding's Data and
  // gives the binding the value type of the property's type. A binding has a
  // `void* Data`, `SetValueTypeClass` and `Item()`, the data controller's item,
  // whose `DataBinding()` is the binding again (a grid column's binding). An
  // unknown name raises EPropertyError naming it; nothing is bound then.
  template <class TBinding>
  void BindColumn(TBinding* DataBinding, const String& PropertyName);

  // Shows another collection of the same item class, or none. A collection of
  // another item class raises "List of different type" and changes nothing.
  // The data controller reads every record again.
  void SetCollection(TCollection* Collection);
  TCollection* Collection() const { return FCollection; }
  const TClassInfo& ItemClass() const { return *FItemClass; }

  // The published property of the item class of that name (case ignored);
  // raises EPropertyError naming it when there is none.
  const TPropInfo* FindBoundProperty(const String& PropertyName) const;
  // The data controller's value type for a property's type.
  static TqcValueTypeClass ValueTypeClassOf(const TPropInfo* Prop);
  // How the property bound to a data controller item is found again; BindColumn
  // sets it (reading the item's binding), a caller may set its own.
  std::function<const TPropInfo*(TObject* Item)> ItemPropInfo;

  String GetDisplayText(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) override;
  TqcDataItemHandle GetItemHandle(int AItemIndex) override;
  int GetRecordCount() override;
  TqcDataRecordHandle GetRecordHandleByIndex(int ARecordIndex) override;
  Variant GetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) override;

private:
  const TClassInfo* FItemClass;
  TCollection* FCollection = nullptr;
};

template <class TBinding>
void TQM1RttiCustomDataSource::BindColumn(TBinding* DataBinding, const String& PropertyName) {
  const TPropInfo* prop = FindBoundProperty(PropertyName);
  DataBinding->Data = const_cast<TPropInfo*>(prop);
  DataBinding->SetValueTypeClass(ValueTypeClassOf(prop));
  if (!ItemPropInfo) {
    using TItem = std::remove_pointer_t<decltype(std::declval<TBinding&>().Item())>;
    // asked at every value read: the items' class is checked once, not per call
    ItemPropInfo = [asItem = TRememberedCast<TItem>()](TObject* Item) mutable -> const TPropInfo* {
      auto* item = asItem(Item);
      auto* binding = item ? item->DataBinding() : nullptr;
      return binding ? static_cast<const TPropInfo*>(binding->Data) : nullptr;
    };
  }
}
