// A table view over a provider whose record count changes under it: from
// none to many and back to a few while a row far down is focused. The rows,
// the vertical scroll bar and the focus must follow every change, and the
// view must keep painting and taking keys.
#include "test_grid_table_keys_fixture.h"

namespace qcgridtabledataroad {
namespace {

using qcgridtablekeys::QcGridTableViewTest;

class QcGridTableDataRoadTest : public QcGridTableViewTest {
protected:
  void SetUp() override {
    QcGridTableViewTest::SetUp();
    source.Generator = [](int ARecord, int AColumn) {
      return Variant(String(AColumn == 0 ? "C" : "N") + IntToStr(ARecord));
    };
    MakeView({"Code", "Name"}, {}, [this](TqcGridTableView* v) {
      v->OptionsData()->SetEditing(false);
      v->DataController()->SetCustomDataSource(&source);
    });
  }
  void TearDown() override {
    view->DataController()->SetCustomDataSource(nullptr);
    Pump();
    QcGridTableViewTest::TearDown();
  }

  void Resize(int ACount) {
    source.GeneratedCount = ACount;
    source.DataChanged();
    Pump();
    view->Site()->Repaint();
    Pump();
  }

  // What the user sees must agree with the data: the row count, the bar's
  // range and a focus and top row inside the rows.
  void ExpectConsistent(const char* AStep) {
    int count = source.GeneratedCount;
    EXPECT_EQ(Data()->GetRowCount(), count) << AStep;
    EXPECT_EQ(view->ViewData()->RecordCount(), count) << AStep;
    EXPECT_GE(Focused(), -1) << AStep;
    EXPECT_LT(Focused(), count) << AStep;
    EXPECT_GE(Top(), count > 0 ? 0 : -1) << AStep;
    EXPECT_LT(Top(), std::max(count, 1)) << AStep;
    int page = Layout()->VisibleRecordCount();
    EXPECT_LE(page, std::max(count, 1)) << AStep;
    TqcControlScrollBar* bar = view->Site()->VScrollBar();
    if (count > page) {
      EXPECT_TRUE(view->Site()->IsVScrollBarVisible()) << AStep;
      EXPECT_EQ(bar->Data.Max, count - 1) << AStep;
      EXPECT_EQ(bar->Data.Position, Top()) << AStep;
    } else {
      EXPECT_FALSE(view->Site()->IsVScrollBarVisible()) << AStep;
    }
    if (Focused() >= 0) {
      String text;
      view->ViewData()->GetRecordByIndex(Focused())->GetDisplayText(0, text);
      EXPECT_EQ(text, "C" + IntToStr(Focused())) << AStep;
    }
  }

  qcgridtest::TTableTestDataSource source;
};

TEST_F(QcGridTableDataRoadTest, TheViewFollowsTheSourceFromNoneToManyAndBackToAFew) {
  ExpectConsistent("no records");
  Key(VK_DOWN);
  Key(VK_END);
  ExpectConsistent("keys on an empty view");

  Resize(100000);
  ExpectConsistent("grown to 100,000");
  Controller()->FocusRecord(25000, true);
  Pump();
  EXPECT_EQ(Focused(), 25000);
  ExpectConsistent("row 25,000 focused");
  EXPECT_LE(Top(), 25000);
  EXPECT_GT(Top() + Layout()->VisibleRecordCount(), 25000) << "the focused row is shown";

  Resize(100001);
  EXPECT_EQ(Focused(), 25000) << "records added after it keep the focus where it is";
  ExpectConsistent("one more record");

  Resize(10);
  EXPECT_EQ(Focused(), -1) << "the focused record is gone: no row is focused";
  ExpectConsistent("shrunk to 10");
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), 0);
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(Focused(), 9);
  ExpectConsistent("keys after shrinking");

  Resize(0);
  ExpectConsistent("emptied");
  Resize(30);
  Key(VK_END, {VK_CONTROL});
  EXPECT_EQ(Focused(), 29);
  ExpectConsistent("refilled");
}

}  // namespace
}  // namespace qcgridtabledataroad
