/*
 * Feeds a grid from a collection through run-time type information. Handles are plain pointers: a
 * record handle is the collection item, an item handle the TPropInfo of the bound property, and 0
 * means none. The controller gets both handles here and passes them back to GetValue, which reads
 * the property by its kind; GetDisplayText builds on that value. Since nothing is copied, a record
 * handle is valid only as long as its item lives.
 */
#include "QM1qcGridRttiData.h"

#include <cmath>
#include <limits>

#include "controls/qcDataStorage.h"

// Collection must not be null here, as its item class is read at once; the other constructor
// serves the case without one.
TQM1RttiCustomDataSource::TQM1RttiCustomDataSource(TCollection* Collection)
    : FItemClass(&Collection->ItemClass()), FCollection(Collection) {}

TQM1RttiCustomDataSource::TQM1RttiCustomDataSource(const TClassInfo& ItemClass) : FItemClass(&ItemClass) {}

const TPropInfo* TQM1RttiCustomDataSource::FindBoundProperty(const String& PropertyName) const {
  const TPropInfo* prop = FItemClass->FindProp(PropertyName);
  if (!prop)
    throw EPropertyError(Format("Property %s does not exist in %s", PropertyName.c_str(), FItemClass->ClassName.c_str()));
  return prop;
}

TqcValueTypeClass TQM1RttiCustomDataSource::ValueTypeClassOf(const TPropInfo* Prop) {
  const TTypeInfo* type = Prop->PropType;
  // Tested before the kind, because a boolean type is not told apart from other enumerations by
  // the switch, which would give it the variant type.
  if (IsBooleanType(type)) return qcValueType<TqcBooleanValueType>();
  switch (Prop->Kind()) {
    case tkInteger: return qcValueType<TqcIntegerValueType>();
    case tkFloat: return qcValueType<TqcFloatValueType>();
    case tkString:
    case tkLString: return qcValueType<TqcStringValueType>();
    default: return qcValueType<TqcVariantValueType>();
  }
}

void TQM1RttiCustomDataSource::SetCollection(TCollection* Collection) {
  // The class infos are compared by address, so a collection of a descendant class is refused too.
  // Null passes, and FItemClass stays, which keeps the bound columns valid.
  if (Collection && &Collection->ItemClass() != FItemClass) throw Exception("List of different type");
  FCollection = Collection;
  DataChanged();
}

int TQM1RttiCustomDataSource::GetRecordCount() { return FCollection ? FCollection->Count() : 0; }

TqcDataRecordHandle TQM1RttiCustomDataSource::GetRecordHandleByIndex(int ARecordIndex) {
  if (!FCollection || ARecordIndex < 0 || ARecordIndex >= FCollection->Count()) return 0;
  return reinterpret_cast<TqcDataRecordHandle>(FCollection->Items(ARecordIndex));
}

TqcDataItemHandle TQM1RttiCustomDataSource::GetItemHandle(int AItemIndex) {
  TqcCustomDataController* dc = GetDataController();
  // ItemPropInfo is empty until the first BindColumn or until a caller sets it; up to then each
  // column has handle 0 and reads as Null.
  if (!dc || !ItemPropInfo || AItemIndex < 0 || AItemIndex >= dc->ItemCount()) return 0;
  // The field's own item: the controller's GetItem may have to search its view
  // for it, and this runs for every value the controller reads.
  return reinterpret_cast<TqcDataItemHandle>(ItemPropInfo(dc->GetItemField(AItemIndex)->Item()));
}

Variant TQM1RttiCustomDataSource::GetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) {
  const auto* item = reinterpret_cast<const TObject*>(ARecordHandle);
  const auto* prop = reinterpret_cast<const TPropInfo*>(AItemHandle);
  if (!item || !prop) return Variant::Null();
  switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar: {
      int64_t v = GetOrdProp(item, prop);
      // a Cardinal above the Integer range keeps its value
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return Variant(v);
      // Within the 32-bit range the variant holds an int; 3000000000 lies above it and leaves as
      // int64 through the line before.
      return Variant(int(v));
    }
    case tkClass:
      // the reference, pointer-sized
      return Variant(int64_t(reinterpret_cast<intptr_t>(GetObjectProp(item, prop))));
    case tkEnumeration:
      if (IsBooleanType(prop->PropType)) return Variant(GetOrdProp(item, prop) != 0);
      return Variant(GetEnumProp(item, prop));
    case tkFloat: {
      double v = GetFloatProp(item, prop);
      return IsDateTimeType(prop->PropType) ? Variant::FromDate(v) : Variant(v);
    }
    case tkString:
    case tkLString:
    case tkWString: return Variant(GetStrProp(item, prop));
    case tkSet: return Variant(GetSetProp(item, prop, false));
    // A method property shows the name of its type, not the handler assigned to it.
    case tkMethod: return Variant(prop->PropType->Name);
    case tkVariant: return GetVariantProp(item, prop);
    // Carried as a double, which holds whole numbers exactly up to 2^53.
    case tkInt64: return Variant(double(GetInt64Prop(item, prop)));
    default: throw EPropertyConvertError(Format("Invalid property type: %s", prop->PropType->Name.c_str()));
  }
}

String TQM1RttiCustomDataSource::GetDisplayText(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) {
  Variant v = GetValue(ARecordHandle, AItemHandle);
  if (VarType(v) != varDate) return VarToStr(v);
  TDateTime d = v.AsDateTime();
  // Written as a negation so that a NaN, which fails every comparison, also shows as empty; so
  // does 0.5, a time without a day.
  if (!(d >= 1.0)) return String();  // the zero date: no date at all
  // The whole part is the day: if today is 45000, then 45000.75 shows only its time, 18:00, and
  // 44999.75 shows date and time.
  if (std::trunc(d) == Date()) return TimeToStr(d);
  return DateTimeToStr(d);
}
