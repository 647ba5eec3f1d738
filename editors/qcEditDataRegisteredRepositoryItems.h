// The default editors by value type: a grid column bound to Boolean data shows
// a check box, to Currency data a currency editor, to date-time data a date
// editor, and every other column a text editor.
#pragma once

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
};

// The one map, made on first use and filled then with new items of the
// default editor repository: a text item by default, a check box, currency
// and date item for the Boolean, Currency and date-time value types.
TqcEditDataRegisteredRepositoryItems* qcGetDefaultEditDataRepositoryItems();

// Start-up fills the map; finalisation unregisters what it registered and
// frees the map. Either order with the default repository's end leaves no entry
// that refers to a destroyed item.
void qcInitializeEditDataRegisteredRepositoryItems();
void qcFinalizeEditDataRegisteredRepositoryItems();
