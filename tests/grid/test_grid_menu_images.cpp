// The images of the grid's built-in menus are loaded on first use of the
// operations' registry, not when the operations are registered at start or
// when a grid popup menu (with its built-in menus) is made.
#include <set>

#include "grid/qcGridHeaderPopupMenuItems.h"
#include "grid/qcGridMenuOperations.h"
#include "grid/qcGridStdPopupMenu.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

class QcGridMenuImages : public QcGridPopupMenuTest {
protected:
  void SetUp() override {
    QcGridPopupMenuTest::SetUp();
    // a registry and an image list of this test's own, as at start
    qcFinalizeGridPopupMenu();
    qcInitializeGridPopupMenu();
  }
  void TearDown() override {
    QcGridPopupMenuTest::TearDown();
    // the registry as the other tests know it (this one moves an operation)
    qcFinalizeGridPopupMenu();
    qcInitializeGridPopupMenu();
  }
};

TEST_F(QcGridMenuImages, LoadedOnFirstUseWithOneImageEach) {
  TCustomImageList* images = qcGridPopupMenuImages();
  EXPECT_EQ(images->Count(), 0) << "registering loads no image";
  MakeFull(1, 1);
  MakeGridMenu();
  ASSERT_FALSE(gridMenu->BuiltInPopupMenus().empty());
  EXPECT_EQ(images->Count(), 0) << "making the built-in menus loads no image";

  TqcGridPopupMenuOperations* operations = qcGridPopupMenuOperations();
  std::set<int> indexes;
  for (int i = 0; i < operations->Count(); ++i) {
    const TqcGridPopupMenuOperations::TEntry& e = operations->Items(i);
    EXPECT_EQ(operations->ImageIndexOf(e.OperationClass), e.ImageIndex) << e.OperationClass->Name;
    if (e.ImageIndex < 0) continue;
    EXPECT_LT(e.ImageIndex, images->Count()) << e.OperationClass->Name;
    EXPECT_TRUE(indexes.insert(e.ImageIndex).second) << "an image of its own: " << e.OperationClass->Name;
  }
  EXPECT_EQ(indexes.size(), 16u) << "HdrImg1..11 and FtrImg1..5";
  EXPECT_EQ(images->Count(), 16) << "each bitmap loaded once";

  // asked again: nothing more is loaded
  for (int i = 0; i < operations->Count(); ++i) (void)operations->Items(i);
  EXPECT_EQ(images->Count(), 16);

  // an operation registered after the images were loaded gets its image on the next use
  TqcGridPopupMenuOperationClass sortAsc = qcGridPopupMenuOperationClass<TqcGridSortColumnAsc>();
  operations->RegisterOperation(sortAsc, "HdrImg1");
  const int index = operations->ImageIndexOf(sortAsc);
  EXPECT_EQ(index, 16);
  EXPECT_EQ(images->Count(), 17);
  EXPECT_EQ(operations->Items(operations->Count() - 1).OperationClass, sortAsc) << "moved to the end";
}

}  // namespace
}  // namespace qcgridpopuptest
