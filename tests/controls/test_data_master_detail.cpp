// Master-detail: per-record detail state kept with the record, detail
// controllers made on demand, and a detail telling its master of changes.
#include <gtest/gtest.h>

#include "DataControllerTestSupport.h"

namespace {
const TqcValueTypeClass kInt = qcValueType<TqcIntegerValueType>();

int gLinksAlive = 0;

// The link object of a master record: owns the detail controller.
struct TDetailLink : public TObject {
  explicit TDetailLink(int record) : MadeFor(record) { ++gLinksAlive; }
  ~TDetailLink() override { --gLinksAlive; }
  int MadeFor;
  TTestController Detail{{kInt}};
};

class TMasterController : public TTestController {
public:
  explicit TMasterController(int records) : TTestController({kInt}) {
    GetRelations()->Add(&DetailItem);
    SetRecordCount(records);
    for (int r = 0; r < records; ++r) SetValue(r, 0, Variant(10 * r));
  }
  TObject* CreateDetailLinkObject(TqcCustomDataRelation*, int ARecordIndex) override {
    ++LinksMade;
    return new TDetailLink(ARecordIndex);
  }
  TqcCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject) override {
    return &static_cast<TDetailLink*>(ALinkObject)->Detail;
  }
  TTestController* DetailOf(int r) {
    return &static_cast<TDetailLink*>(GetDetailLinkObject(r, 0))->Detail;
  }
  TTestItem DetailItem{900, "Detail"};
  int LinksMade = 0;
};

// A source that says which master records have details, and counts the asking.
class TDetailSource : public TTableSource {
public:
  bool GetDetailHasChildren(int ARecordIndex, int) override {
    ++Asked;
    return ARecordIndex % 2 == 0;
  }
  int Asked = 0;
};
}  // namespace

TEST(qcDataMasterDetail, DetailStateTravelsWithItsRecord) {
  TMasterController dc(3);
  dc.Log.clear();
  EXPECT_TRUE(dc.ChangeDetailExpanding(1, true));
  EXPECT_FALSE(dc.ChangeDetailExpanding(1, true)) << "no change, no answer True";
  EXPECT_EQ(dc.Log, (std::vector<String>{"LayoutChangedInfo"}));
  EXPECT_EQ(dc.GetDetailActiveRelationIndex(1), 0) << "expanding shows the first relation";
  EXPECT_FALSE(dc.GetDetailExpanding(0));
  EXPECT_EQ(dc.GetDetailActiveRelationIndex(0), -1);
  ASSERT_NE(dc.DetailField(), nullptr);
  EXPECT_TRUE(dc.DetailField()->IsInternal());
  EXPECT_EQ(dc.ItemCount(), 1) << "the hidden field is no item";

  dc.DeleteRecord(0);
  EXPECT_TRUE(dc.GetDetailExpanding(0));
  EXPECT_FALSE(dc.GetDetailExpanding(1));
  dc.InsertRecord(0);
  EXPECT_FALSE(dc.GetDetailExpanding(0));
  EXPECT_TRUE(dc.GetDetailExpanding(1));
  EXPECT_EQ(dc.GetValue(1, 0).AsInteger(), 10);

  // Sorting moves rows, not records: the state stays with record 1.
  dc.ChangeSorting(0, soDescending);
  EXPECT_TRUE(dc.GetDetailExpanding(1));
  EXPECT_TRUE(dc.ChangeDetailActiveRelationIndex(1, -1));
  EXPECT_FALSE(dc.ChangeDetailActiveRelationIndex(2, -1)) << "nothing to change on a record without state";
  EXPECT_THROW(dc.GetDetailExpanding(7), EqcInvalidDataControllerOperation);
}

TEST(qcDataMasterDetail, LinkObjectsAreMadeOnceAndFreedWithTheirRecords) {
  {
    TMasterController dc(3);
    EXPECT_EQ(dc.GetDetailLinkObject(1, 1), nullptr) << "no such relation";
    EXPECT_FALSE(dc.HasDetailDataController(1, -1));
    TObject* link = dc.GetDetailLinkObject(1, 0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(dc.GetDetailLinkObject(1, 0), link);
    EXPECT_EQ(dc.LinksMade, 1);
    EXPECT_TRUE(dc.HasDetailDataController(1, 0));
    EXPECT_TRUE(dc.HasDetailDataController(1, -1));
    EXPECT_FALSE(dc.HasDetailDataController(0, -1));
    EXPECT_FALSE(dc.HasDetailDataController(9, -1));

    TTestController* detail = dc.DetailOf(1);
    EXPECT_EQ(detail->MasterRelation(), dc.GetRelations()->Items(0));
    EXPECT_EQ(detail->MasterRecordIndex(), 1);
    EXPECT_FALSE(detail->IsPattern());

    // An existing detail controller answers whether there are children.
    EXPECT_FALSE(dc.HasDetailChildren(1, 0));
    detail->SetRecordCount(2);
    EXPECT_TRUE(dc.HasDetailChildren(1, 0));

    dc.DetailOf(2);
    EXPECT_EQ(gLinksAlive, 2);
    dc.DeleteRecord(1);
    EXPECT_EQ(gLinksAlive, 1);
    EXPECT_EQ(static_cast<TDetailLink*>(dc.GetDetailLinkObject(1, 0))->MadeFor, 2) << "record 2 moved to 1";

    // Other relations: the links made for the old ones go.
    dc.GetRelations()->Clear();
    EXPECT_EQ(gLinksAlive, 0);
    EXPECT_EQ(dc.GetDetailLinkObject(0, 0), nullptr) << "no relation, no link";
    dc.GetRelations()->Add(&dc.DetailItem);
    dc.DetailOf(0);
    EXPECT_EQ(gLinksAlive, 1);
    TTestItem second(901, "Second");
    dc.GetRelations()->Add(&second);
    EXPECT_EQ(gLinksAlive, 1) << "a relation added at the end leaves the others' links";
    EXPECT_NE(dc.GetDetailLinkObject(0, 1), nullptr);
    EXPECT_EQ(gLinksAlive, 2);
  }
  EXPECT_EQ(gLinksAlive, 0) << "destroying the master frees its links";
}

TEST(qcDataMasterDetail, ProviderIsAskedOnceForChildren) {
  TMasterController dc(0);
  TDetailSource source;
  source.Rows = {{Variant(1)}, {Variant(2)}};
  dc.SetCustomDataSource(&source);
  EXPECT_TRUE(dc.HasDetailChildren(0, 0));
  EXPECT_TRUE(dc.HasDetailChildren(0, 0));
  EXPECT_FALSE(dc.HasDetailChildren(1, 0));
  EXPECT_EQ(source.Asked, 2);
  EXPECT_FALSE(dc.HasDetailChildren(0, -1));

  // A reload forgets every record's detail state.
  dc.ChangeDetailExpanding(0, true);
  dc.DetailOf(0);
  EXPECT_EQ(gLinksAlive, 1);
  source.Rows.push_back({Variant(3)});
  source.DataChanged();
  EXPECT_EQ(dc.GetRecordCount(), 3);
  EXPECT_EQ(gLinksAlive, 0);
  EXPECT_FALSE(dc.GetDetailExpanding(0));
  EXPECT_TRUE(dc.HasDetailChildren(0, 0));
  EXPECT_EQ(source.Asked, 3);
  dc.SetCustomDataSource(nullptr);
}

TEST(qcDataMasterDetail, ADetailTellsItsMaster) {
  TMasterController dc(3);
  TTestController* detail = dc.DetailOf(2);
  dc.Log.clear();
  detail->SetRecordCount(1);
  EXPECT_EQ(dc.Log, (std::vector<String>{"LayoutChangedInfo"}));
  EXPECT_TRUE(dc.HasDetailChildren(2, 0));

  // The master finds the record again after records before it went.
  dc.DeleteRecord(0);
  dc.Log.clear();
  detail->SetValue(0, 0, Variant(5));
  EXPECT_EQ(dc.Log, (std::vector<String>{"LayoutChangedInfo"}));
  EXPECT_EQ(detail->MasterRecordIndex(), 1);

  // A change that alters no rows and no data stays with the detail.
  dc.Log.clear();
  detail->SaveBookmark();
  detail->ChangeFocusedRowIndex(0);
  EXPECT_TRUE(dc.Log.empty());

  // A pattern controller stands for the whole level: it tells no master.
  TTestController pattern({kInt});
  pattern.SetMasterMode(dc.GetRelations()->Items(0), true);
  pattern.SetRecordCount(3);
  EXPECT_TRUE(dc.Log.empty());
}
