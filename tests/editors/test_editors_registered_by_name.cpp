// The editors register their properties and repository item classes by name at
// start-up, building no class information: each name must be the one its class
// information carries, or streams and lookups by name would miss the class.
#include <gtest/gtest.h>

#include "editors/qcDBEditRepository.h"
#include "editors/qcEdit.h"
#include "editors/qcEditRepositoryItems.h"
#include "editors/qcEditors.h"

namespace {

// Two properties classes that count how often their information is asked for.
int gAskedFirst = 0, gAskedSecond = 0;
class TByNameFirstProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TByNameFirstProperties(TPersistent* AOwner = nullptr) : TqcCustomEditProperties(AOwner) {}
};
const TClassInfo& TByNameFirstProperties::StaticClassInfo() {
  ++gAskedFirst;
  static const TClassInfo AInfo =
      TPublisher<TByNameFirstProperties>().Build("TByNameFirstProperties", &TqcCustomEditProperties::StaticClassInfo());
  return AInfo;
}
class TByNameSecondProperties : public TqcCustomEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  explicit TByNameSecondProperties(TPersistent* AOwner = nullptr) : TqcCustomEditProperties(AOwner) {}
};
const TClassInfo& TByNameSecondProperties::StaticClassInfo() {
  ++gAskedSecond;
  static const TClassInfo AInfo =
      TPublisher<TByNameSecondProperties>().Build("TByNameSecondProperties", &TqcCustomEditProperties::StaticClassInfo());
  return AInfo;
}

}  // namespace

TEST(EditorsRegisteredByName, ALookupByNameAsksNoOtherClassForItsInformation) {
  qcInitializeEdit();
  qcRegisterEditProperties<TByNameFirstProperties>("TByNameFirstProperties", "First|a test editor");
  qcRegisterEditProperties<TByNameSecondProperties>("TByNameSecondProperties", "Second|a test editor");
  gAskedFirst = gAskedSecond = 0;
  EXPECT_EQ(qcFindRegisteredEditProperties("TByNameMissingProperties"), nullptr);
  EXPECT_EQ(qcFindRegisteredEditProperties("tbynamesecondproperties"), nullptr) << "names match exactly";
  EXPECT_EQ(gAskedFirst + gAskedSecond, 0) << "a name not registered asks no class";

  TqcCustomEditPropertiesClass ASecond = qcFindRegisteredEditProperties("TByNameSecondProperties");
  EXPECT_EQ(ASecond, qcEditPropertiesClass<TByNameSecondProperties>());
  EXPECT_EQ(gAskedFirst, 0) << "the class registered before the match is not built";
  EXPECT_EQ(qcFindRegisteredEditProperties("TByNameFirstProperties"), qcEditPropertiesClass<TByNameFirstProperties>());

  qcUnregisterEditProperties(qcEditPropertiesClass<TByNameFirstProperties>());
  qcUnregisterEditProperties(ASecond);
  EXPECT_EQ(qcFindRegisteredEditProperties("TByNameSecondProperties"), nullptr);
  UnRegisterClass(TByNameFirstProperties::StaticClassInfo());
  UnRegisterClass(TByNameSecondProperties::StaticClassInfo());
}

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
