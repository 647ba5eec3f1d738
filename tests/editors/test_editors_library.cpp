// The library's editors registered and unregistered in one step, as a program does at
// start-up and at its end.
#include "editors/qcEdit.h"
#include "editors/qcEditors.h"

namespace {

const char* const EditorPropertiesClasses[] = {
    "TqcTextEditProperties",  "TqcMaskEditProperties",      "TqcButtonEditProperties",
    "TqcComboBoxProperties",  "TqcPopupEditProperties",     "TqcCheckBoxProperties",
    "TqcMemoProperties",      "TqcImageProperties",         "TqcBlobEditProperties",
    "TqcImageComboBoxProperties", "TqcRadioGroupProperties", "TqcHyperLinkEditProperties",
    "TqcCurrencyEditProperties",
};

TEST(EditorsLibrary, EveryEditorIsRegisteredAtStartUpAndGoneAtTheEnd) {
  qcInitializeEditors();
  for (const char* AName : EditorPropertiesClasses)
    EXPECT_NE(qcFindRegisteredEditProperties(AName), nullptr) << AName;
  qcInitializeEditors();  // a second start-up registers nothing twice
  int ACount = qcGetRegisteredEditProperties()->GetCount();
  qcFinalizeEditors();
  qcFinalizeEditors();  // and a second end is harmless
  qcInitializeEdit();  // the base unit brings back only the text editor
  for (const char* AName : EditorPropertiesClasses)
    if (String(AName) != "TqcTextEditProperties") {
      EXPECT_EQ(qcFindRegisteredEditProperties(AName), nullptr) << AName;
    }
  qcInitializeEditors();
  EXPECT_EQ(qcGetRegisteredEditProperties()->GetCount(), ACount);
}

}  // namespace
