// Classes registered for streaming by name: their information is built at the
// first lookup of the name, once, and never for a class that is only
// registered and removed again.
#include <gtest/gtest.h>

#include "Persistent.h"
#include "TypInfo.h"

namespace {

int gBuilds = 0;  // calls of the builder below
const TClassInfo& CountedInfo() {
  ++gBuilds;
  static const TClassInfo info("TByNameWidget", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}
const TClassInfo& OtherInfo() {
  static const TClassInfo info("TByNameWidget", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}

}  // namespace

TEST(ClassRegistryByName, BuildsAtTheFirstLookupOnlyAndFindsWithoutRegardToCase) {
  gBuilds = 0;
  RegisterClass("TByNameWidget", &CountedInfo);
  EXPECT_EQ(gBuilds, 0) << "registering builds nothing";
  EXPECT_EQ(GetClass("TSomethingElse"), nullptr);
  EXPECT_EQ(gBuilds, 0) << "looking up another name builds nothing";

  const TClassInfo* c = GetClass("tbynamewidget");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c, &CountedInfo());
  gBuilds = 0;
  EXPECT_EQ(&FindClass("TByNameWidget"), c);
  EXPECT_EQ(GetClass("TByNameWidget"), c);
  EXPECT_EQ(gBuilds, 0) << "the built information is kept";

  UnRegisterClass(*c);
  EXPECT_EQ(GetClass("TByNameWidget"), nullptr);
}

TEST(ClassRegistryByName, RemovingByNameBuildsNothingAndLeavesOtherClassesOfTheName) {
  // removed before any lookup: never built
  gBuilds = 0;
  RegisterClass("TByNameWidget", &CountedInfo);
  UnRegisterClass("TByNameWidget", &CountedInfo);
  EXPECT_EQ(gBuilds, 0);
  EXPECT_EQ(GetClass("TByNameWidget"), nullptr);

  // an entry of the name made by another builder, or another class, stays
  RegisterClass("TByNameWidget", &OtherInfo);
  UnRegisterClass("TByNameWidget", &CountedInfo);
  ASSERT_EQ(GetClass("TByNameWidget"), &OtherInfo());
  RegisterClass(OtherInfo());
  UnRegisterClass("TByNameWidget", &CountedInfo);
  EXPECT_EQ(GetClass("TByNameWidget"), &OtherInfo());
  UnRegisterClass(CountedInfo());
  EXPECT_EQ(GetClass("TByNameWidget"), &OtherInfo()) << "removing a class removes only that class";

  // the built entry goes by its builder too, and a class by its information
  UnRegisterClass("TByNameWidget", &OtherInfo);
  EXPECT_EQ(GetClass("TByNameWidget"), nullptr);
  RegisterClass("TByNameWidget", &OtherInfo);
  UnRegisterClass(OtherInfo());
  EXPECT_EQ(GetClass("TByNameWidget"), nullptr) << "a class not built yet goes by its information";
}

TEST(ClassRegistryByName, ALaterRegistrationOfTheNameReplacesTheEarlier) {
  RegisterClass(OtherInfo());
  RegisterClass("TByNameWidget", &CountedInfo);
  EXPECT_EQ(GetClass("TByNameWidget"), &CountedInfo());
  RegisterClass(OtherInfo());
  EXPECT_EQ(GetClass("TByNameWidget"), &OtherInfo());
  UnRegisterClass(OtherInfo());
  EXPECT_EQ(GetClass("TByNameWidget"), nullptr);
}
