// The grid registers its classes by name at start-up, their information built
// when a stream or a lookup first asks: each name must find a class that
// carries that very name, and the view helpers registered without building
// their view classes must still be found, replaced and removed as before.
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridDBTableView.h"
#include "grid/qcGridPopupMenu.h"
#include "grid/qcGridUIHelper.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

using QcGridRegisteredByNameTest = QcGridPopupMenuTest;

TEST_F(QcGridRegisteredByNameTest, EveryClassRegisteredAtStartIsFoundUnderTheNameItCarries) {
  // what forms stream by class name; the popup menu's start-up runs in the fixture
  const char* const names[] = {
      "TqcStyle",           "TqcStyleRepository",   "TqcGridLevel",
      "TqcGrid",            "TqcGridViewRepository", "TqcGridTableView",
      "TqcGridColumn",      "TqcGridTableViewStyleSheet", "TqcGridBandedTableView",
      "TqcGridBandedColumn", "TqcGridBandedTableViewStyleSheet", "TqcGridCardView",
      "TqcGridCardViewRow", "TqcGridCardViewStyleSheet", "TqcGridDBColumn",
      "TqcGridPopupMenu",   "TqcGridStdHeaderMenu", "TqcGridStdFooterMenu",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const TClassInfo* found = GetClass(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ClassName, name);
    EXPECT_EQ(&FindClass(name), found);
    // a second start-up registers the same information again, not a second one
    qcGridInitialize();
    qcInitializeGridPopupMenu();
    EXPECT_EQ(GetClass(name), found);
  }
}

TEST_F(QcGridRegisteredByNameTest, TheRegisteredViewsKeepTheirOrderNamesAndDescriptions) {
  struct TCase {
    const char* Name;
    const char* Description;
    const TClassInfo& (*Info)();
  };
  const TCase cases[] = {
      {"TqcGridTableView", "Table", &TqcGridTableView::StaticClassInfo},
      {"TqcGridBandedTableView", "Banded Table", &TqcGridBandedTableView::StaticClassInfo},
      {"TqcGridCardView", "Card View", &TqcGridCardView::StaticClassInfo},
      {"TqcGridDBTableView", "DB Table", &TqcGridDBTableView::StaticClassInfo},
  };
  TqcRegisteredClasses* views = qcGridRegisteredViews();
  int previous = -1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TClassInfo* found = views->FindByClassName(c.Name);
    ASSERT_EQ(found, &c.Info());
    int index = views->GetIndexByClass(found);
    ASSERT_GT(index, previous);
    previous = index;
    EXPECT_EQ(views->GetItem(index), found);
    EXPECT_EQ(views->GetDescription(index), c.Description);
  }
  // leaving and starting again: the lists hold each view once
  int count = views->GetCount();
  qcGridFinalize();
  for (const TCase& c : cases) EXPECT_EQ(views->FindByClassName(c.Name), nullptr) << c.Name;
  qcGridInitialize();
  EXPECT_EQ(views->GetCount(), count);
  for (const TCase& c : cases) EXPECT_EQ(views->FindByClassName(c.Name), &c.Info()) << c.Name;
}

// A view class of the test's own whose helper tells when its view class is asked for.
class TCountedTableView : public TqcGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcGridTableView::TqcGridTableView;
};
const TClassInfo& TCountedTableView::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TCountedTableView>().Build("TCountedTableView", &TqcGridTableView::StaticClassInfo());
  return info;
}

class TCountedHelper : public TqcGridTableViewOperationHelper {
public:
  String ClassName() const override { return "TCountedHelper"; }
  static const TClassInfo* GetViewClass() {
    ++Asked;
    return &TCountedTableView::StaticClassInfo();
  }
  static inline int Asked = 0;
};

TEST_F(QcGridRegisteredByNameTest, AViewHelperIsRegisteredWithoutItsViewClassAndFoundOnceAsked) {
  auto* counted = qcCreateGridView<TCountedTableView>(form);
  TCountedHelper::Asked = 0;
  // registered twice: the second replaces the first
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TCountedHelper>());
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TCountedHelper>());
  EXPECT_EQ(TCountedHelper::Asked, 0);
  TqcCustomGridViewOperationHelper* own = qcGetGridViewOperationHelper(counted);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->ClassName(), "TCountedHelper");
  EXPECT_GT(TCountedHelper::Asked, 0);
  // one shared helper per registered class
  EXPECT_EQ(qcGetGridViewOperationHelper(counted), own);
  // the table view keeps its own helper
  auto* table = qcCreateGridView<TqcGridTableView>(form);
  EXPECT_EQ(qcGetGridViewOperationHelper(table)->ClassName(), "TqcGridTableViewOperationHelper");

  // removed by its view class function: nothing of it is left, the view
  // falls back to its base's helper
  qcUnregisterGridViewOperationHelper(&TCountedHelper::GetViewClass);
  EXPECT_EQ(qcGetGridViewOperationHelper(counted)->ClassName(), "TqcGridTableViewOperationHelper");

  // removed by its view class's information, as it was looked up
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TCountedHelper>());
  EXPECT_EQ(qcGetGridViewOperationHelper(counted)->ClassName(), "TCountedHelper");
  qcUnregisterGridViewOperationHelper(&TCountedTableView::StaticClassInfo());
  EXPECT_EQ(qcGetGridViewOperationHelper(counted)->ClassName(), "TqcGridTableViewOperationHelper");
}

}  // namespace
}  // namespace qcgridpopuptest
