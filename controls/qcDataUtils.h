// Data utilities shared by the data controller, the filter operators and the
// incremental search: the locale's week start, the date and time parts of a
// date-time, the default currency display format and the typed-text match; and
// the base class by which a container control is bound to a data value.
//
// qcDateOf and qcTimeOf live in the namespace qcDataUtils: the date utilities of
// the editors have their own qcTimeOf with a different answer.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

// Upper-cases a UTF-8 text with the locale's (Unicode) rules, not only ASCII.
String qcAnsiUpperCase(const String& S);

// The locale's first day of the week, Sunday = 0 ... Saturday = 6.
int qcGetFirstDayOfWeek();
// The first day of the week that holds ADate (whole day).
TDateTime qcGetStartOfWeek(TDateTime ADate);

namespace qcDataUtils {
TDateTime qcDateOf(TDateTime ADateTime);  // whole days, truncated toward zero
TDateTime qcTimeOf(TDateTime ADateTime);  // the fraction
}  // namespace qcDataUtils

// ",0.00" and the currency symbol placed by the locale's currency format
// (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"); "," and "." of the symbol are quoted.
void qcGetDefaultCurrencyDisplayFormat(String& Result);
String qcGetDefaultCurrencyDisplayFormat();

// Both texts upper-cased with the locale's rules; an empty search text matches
// only an empty text; APartial: AText begins with ASearchText, else equal.
bool qcDataMatchText(const String& AText, const String& ASearchText, bool APartial);

// The base of data bindings: what a container control is bound to for its value.
// The owner wires the three events to its own operations when it creates the
// binding: OnDataChange reloads the owner's value from the binding, OnUpdateData
// makes the owner write its current value into the binding.
class TqcCustomDataBinding : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TqcCustomDataBinding(TObject* AOwner, TObject* ADataComponent)
      : FDataComponent(ADataComponent), FOwner(AOwner) {}

  virtual void NotifyDataChanged() { if (OnDataChange) OnDataChange(); }
  virtual void NotifyChanged() { if (OnChange) OnChange(); }
  virtual void NotifyUpdateData() { if (OnUpdateData) OnUpdateData(); }
  // The bound value; none here.
  virtual Variant GetStoredValue() { return Variant::Null(); }
  // Stores a value into the bound data; the base stores nothing.
  virtual void SetStoredValue(bool AFlag, const Variant& AValue) {
    (void)AFlag;
    (void)AValue;
  }

  TObject* Owner() const { return FOwner; }
  TObject* DataComponent() const { return FDataComponent; }

  std::function<void()> OnDataChange;
  std::function<void()> OnChange;
  std::function<void()> OnUpdateData;

private:
  TObject* FDataComponent;
  TObject* FOwner;
};

// A class of data bindings, for owners that let descendants choose theirs.
using TqcCustomDataBindingClass = std::unique_ptr<TqcCustomDataBinding> (*)(TObject* AOwner, TObject* ADataComponent);
template <class T>
TqcCustomDataBindingClass qcDataBindingClass() {
  return [](TObject* o, TObject* d) -> std::unique_ptr<TqcCustomDataBinding> { return std::make_unique<T>(o, d); };
}
