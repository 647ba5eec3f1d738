// Classes listed by name with a description: a class's information is built
// only when the list hands it out or a lookup matches its name.
#include <gtest/gtest.h>

#include "controls/qcClasses.h"

namespace {

// Counts the calls of each builder.
int gBuildsA = 0, gBuildsB = 0;
const TClassInfo& InfoA() {
  ++gBuildsA;
  static const TClassInfo info("TqcByNameA", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}
const TClassInfo& InfoB() {
  ++gBuildsB;
  static const TClassInfo info("TqcByNameB", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}
const TClassInfo& Unlisted() {
  static const TClassInfo info("TqcByNameC", &TPersistent::StaticClassInfo(), nullptr, {});
  return info;
}

}  // namespace

TEST(QcRegisteredClassesByName, BuildsAClassOnlyWhenItIsHandedOutOrMatched) {
  gBuildsA = gBuildsB = 0;
  TqcRegisteredClasses list;
  list.Register("TqcByNameA", &InfoA, "A|the first");
  list.Register("TqcByNameB", &InfoB, "B|the second");
  list.Register("TqcByNameA", &InfoA, "A again");
  ASSERT_EQ(list.GetCount(), 2) << "a class listed once";
  EXPECT_EQ(list.GetDescription(1), "B|the second");
  EXPECT_EQ(list.FindByClassName("tqcbynamea"), nullptr) << "names compare with case";
  EXPECT_EQ(list.GetIndexByClass(&Unlisted()), -1);
  EXPECT_EQ(gBuildsA + gBuildsB, 0) << "describing, missing and other names build nothing";

  EXPECT_EQ(list.FindByClassName("TqcByNameB"), &InfoB());
  EXPECT_EQ(gBuildsA, 0) << "a lookup builds the class it matches alone";
  EXPECT_EQ(list.GetItem(0), &InfoA());
  EXPECT_EQ(list.GetIndexByClass(&InfoA()), 0);
  EXPECT_EQ(list.GetIndexByClass(&InfoB()), 1);

  // a class listed by its information is the same class as listed by name
  list.Register(&InfoB(), "B by its information");
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(QcRegisteredClassesByName, UnregistersByNameWithoutBuildingAndByInformation) {
  gBuildsA = gBuildsB = 0;
  TqcRegisteredClasses list;
  list.Register("TqcByNameA", &InfoA, "A");
  list.Register("TqcByNameB", &InfoB, "B");
  list.Unregister("TqcByNameA", &InfoB);  // the name of one, the builder of the other
  EXPECT_EQ(list.GetCount(), 2);
  list.Unregister("TqcByNameA", &InfoA);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(gBuildsA, 0);
  list.Unregister(&InfoB());
  EXPECT_EQ(list.GetCount(), 0) << "a class not built yet goes by its information";

  // listed by information, removed by name
  list.Register(&InfoA(), "A");
  list.Unregister("TqcByNameA", &InfoA);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(QcRegisteredClassesByName, TheFlagRegistersTheNameForComponentStreaming) {
  gBuildsA = 0;
  TqcRegisteredClasses list(true);
  list.Register("TqcByNameA", &InfoA, "A");
  EXPECT_EQ(gBuildsA, 0);
  EXPECT_EQ(GetClass("TqcByNameA"), &InfoA());
  UnRegisterClass("TqcByNameA", &InfoA);
  EXPECT_EQ(GetClass("TqcByNameA"), nullptr);
}
