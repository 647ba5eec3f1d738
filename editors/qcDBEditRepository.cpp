// The lookup combo box's repository item.
#include "editors/qcDBEditRepository.h"

const TClassInfo& TqcEditRepositoryLookupComboBoxItem::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using I = TqcEditRepositoryLookupComboBoxItem;
    TPublisher<I> p;
    p.Obj("Properties", [](const I& A) { return A.Properties(); },
          [](I& A, TObject* V) { A.SetProperties(dynamic_cast<TqcCustomEditProperties*>(V)); },
          &TqcLookupComboBoxProperties::StaticClassInfo());
    return p.Build("TqcEditRepositoryLookupComboBoxItem", &TqcEditRepositoryItem::StaticClassInfo());
  }();
  return AInfo;
}

// Registered by name: its information is built when a stream first names it.
void qcInitializeDBEditRepository() {
  RegisterClass("TqcEditRepositoryLookupComboBoxItem", &TqcEditRepositoryLookupComboBoxItem::StaticClassInfo);
}

void qcFinalizeDBEditRepository() {
  try {
    UnRegisterClass("TqcEditRepositoryLookupComboBoxItem", &TqcEditRepositoryLookupComboBoxItem::StaticClassInfo);
  } catch (...) {
  }
}
