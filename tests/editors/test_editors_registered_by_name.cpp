// The editors register their properties and repository item classes by name at
// start-up, building no class information: each name must be the one its class
// information carries, or streams and lookups by name would miss the class.
#include <gtest/gtest.h>

#include "editors/qcDBEditRepository.h"
#include "editors/qcEdit.h"
#include "editors/qcEditRepositoryItems.h"
#include "editors/qcEditors.h"

TEST(EditorsRegisteredByName, EveryRegisteredClassIsFoundUnderItsInformationsName) {
  qcInitializeEditors();
  TqcRegisteredClasses* AList = qcGetRegisteredEditProperties();
  ASSERT_GT(AList->GetCount(), 0);
  for (int i = 0; i < AList->GetCount(); ++i) {
    const TClassInfo* AInfo = AList->GetItem(i);
    ASSERT_NE(AInfo, nullptr) << i;
    EXPECT_EQ(AList->FindByClassName(AInfo->ClassName), AInfo) << AInfo->ClassName;
    EXPECT_EQ(GetClass(AInfo->ClassName), AInfo) << AInfo->ClassName << " streams by its name";
    TqcCustomEditPropertiesClass AClass = qcFindRegisteredEditProperties(AInfo->ClassName);
    ASSERT_NE(AClass, nullptr) << AInfo->ClassName;
    EXPECT_EQ(AClass->ClassInfo(), AInfo) << AInfo->ClassName;
  }
  for (const TClassInfo* AInfo : qcEditRepositoryItemClasses())
    EXPECT_EQ(GetClass(AInfo->ClassName), AInfo) << AInfo->ClassName << " streams by its name";
  const TClassInfo& ALookupItem = TqcEditRepositoryLookupComboBoxItem::StaticClassInfo();
  EXPECT_EQ(GetClass(ALookupItem.ClassName), &ALookupItem);
}

TEST(EditorsRegisteredByName, TheRepositoryItemsLeaveTheStreamingRegistryAtTheEnd) {
  qcInitializeEditors();
  qcFinalizeEditors();
  for (const TClassInfo* AInfo : qcEditRepositoryItemClasses())
    EXPECT_EQ(GetClass(AInfo->ClassName), nullptr) << AInfo->ClassName;
  EXPECT_EQ(GetClass("TqcEditRepositoryLookupComboBoxItem"), nullptr);
  qcInitializeEditors();
  for (const TClassInfo* AInfo : qcEditRepositoryItemClasses())
    EXPECT_NE(GetClass(AInfo->ClassName), nullptr) << AInfo->ClassName;
}
