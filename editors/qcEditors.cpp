#include "editors/qcEditors.h"

#include "editors/qcBlobEdit.h"
#include "editors/qcButtonEdit.h"
#include "editors/qcCalc.h"
#include "editors/qcCalendar.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcCurrencyEdit.h"
#include "editors/qcDBEditRepository.h"
#include "editors/qcDBLookupComboBox.h"
#include "editors/qcEdit.h"
#include "editors/qcEditDBRegisteredRepositoryItems.h"
#include "editors/qcEditDataRegisteredRepositoryItems.h"
#include "editors/qcEditRepositoryItems.h"
#include "editors/qcHyperLinkEdit.h"
#include "editors/qcImage.h"
#include "editors/qcImageComboBox.h"
#include "editors/qcMaskEdit.h"
#include "editors/qcMemo.h"
#include "editors/qcMRUEdit.h"
#include "editors/qcRadioGroup.h"
#include "editors/qcSpinEdit.h"
#include "editors/qcTimeEdit.h"

namespace qcEditorsDetail {

struct TEditorUnit {
  void (*Initialize)();
  void (*Finalize)();
};

// In the order the units build on each other; finalised the other way round.
constexpr TEditorUnit Units[] = {
    {qcInitializeMaskEdit, qcFinalizeMaskEdit},
    {qcInitializeButtonEdit, qcFinalizeButtonEdit},
    {qcInitializeDropDownEdit, qcFinalizeDropDownEdit},
    {qcInitializeCheckBox, qcFinalizeCheckBox},
    {qcInitializeMemo, qcFinalizeMemo},
    {qcInitializeImage, qcFinalizeImage},
    {qcInitializeBlobEdit, qcFinalizeBlobEdit},
    {qcInitializeImageComboBox, qcFinalizeImageComboBox},
    {qcInitializeRadioGroup, qcFinalizeRadioGroup},
    {qcInitializeHyperLinkEdit, qcFinalizeHyperLinkEdit},
    {qcInitializeCurrencyEdit, qcFinalizeCurrencyEdit},
    {qcInitializeCalendar, qcFinalizeCalendar},
    {qcInitializeCalcEdit, qcFinalizeCalcEdit},
    {qcInitializeMRUEdit, qcFinalizeMRUEdit},
    {qcInitializeSpinEdit, qcFinalizeSpinEdit},
    {qcInitializeTimeEdit, qcFinalizeTimeEdit},
    {qcInitializeEditRepositoryItems, qcFinalizeEditRepositoryItems},
    {qcInitializeEditDataRegisteredRepositoryItems, qcFinalizeEditDataRegisteredRepositoryItems},
    {qcInitializeDBLookupComboBox, qcFinalizeDBLookupComboBox},
    {qcInitializeDBEditRepository, qcFinalizeDBEditRepository},
    {qcInitializeEditDBRegisteredRepositoryItems, qcFinalizeEditDBRegisteredRepositoryItems},
};

}  // namespace qcEditorsDetail

void qcInitializeEditors() {
  qcInitializeEdit();
  for (const auto& AUnit : qcEditorsDetail::Units) AUnit.Initialize();
}

void qcFinalizeEditors() {
  for (auto AUnit = std::rbegin(qcEditorsDetail::Units); AUnit != std::rend(qcEditorsDetail::Units); ++AUnit)
    AUnit->Finalize();
  qcFinalizeEdit();
}
