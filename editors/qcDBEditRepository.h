// The repository item of the lookup combo box, registered for component
// streaming at start-up.
#pragma once

#include "editors/qcDBLookupComboBox.h"
#include "editors/qcEditRepositoryItems.h"

class TqcEditRepositoryLookupComboBoxItem : public TqcEditRepositoryItemOf<TqcLookupComboBoxProperties> {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcEditRepositoryLookupComboBoxItem(TComponent* AOwner = nullptr) : TqcEditRepositoryItemOf(AOwner) {}
};

void qcInitializeDBEditRepository();
void qcFinalizeDBEditRepository();
