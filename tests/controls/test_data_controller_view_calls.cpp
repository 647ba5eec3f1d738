// What a grid view asks of its data controller beyond rows and values: edit
// values by source, capabilities, deletion rights, moved items, refreshing,
// row ranges and row walks, posting the editors' values, and the step after
// the view has been read from a stream.
#include <gtest/gtest.h>

#include "DataControllerTestSupport.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Streaming.h"

namespace {
const TqcValueTypeClass kInt = qcValueType<TqcIntegerValueType>();
const TqcValueTypeClass kStr = qcValueType<TqcStringValueType>();
const TqcValueTypeClass kFloat = qcValueType<TqcFloatValueType>();
const TqcValueTypeClass kBool = qcValueType<TqcBooleanValueType>();
Variant N() { return Variant::Null(); }

// A provider whose rights the test sets.
class TRightsProvider : public TqcCustomDataProvider {
public:
  using TqcCustomDataProvider::TqcCustomDataProvider;
  bool CanModify() override { return Modify; }
  bool CanDelete() override { return Delete && TqcCustomDataProvider::CanDelete(); }
  bool Modify = true, Delete = true;
};

// Items in a view's order (GetItem answers the view's item at an index, as a
// grid's controller does), a provider with rights, and a count of the view's
// requests to write its editors' values.
class TViewController : public TTestController {
public:
  explicit TViewController(std::vector<TqcValueTypeClass> types) : TTestController(std::move(types)) {
    CreateParts();
    for (auto& i : Items) ViewOrder.push_back(i.get());
  }
  TObject* GetItem(int AItemIndex) override { return ViewOrder.at(size_t(AItemIndex)); }
  void UpdateData() override { ++UpdateDataCalls; }
  TRightsProvider* Rights() { return static_cast<TRightsProvider*>(Provider()); }
  void MoveItem(int from, int to) {
    TObject* item = ViewOrder[size_t(from)];
    ViewOrder.erase(ViewOrder.begin() + from);
    ViewOrder.insert(ViewOrder.begin() + to, item);
    UpdateItemIndexes();
  }
  std::vector<TObject*> ViewOrder;
  int UpdateDataCalls = 0;

protected:
  std::unique_ptr<TqcCustomDataProvider> CreateProvider() override { return std::make_unique<TRightsProvider>(this); }
};

// A component whose loading state the test sets, as a reader sets it.
class TLoadingOwner : public TComponent {
public:
  void SetLoading(bool on) { SetComponentState(on ? (ComponentState() | csLoading) : (ComponentState() & ~csLoading)); }
};

class TOwnedController : public TqcDataController {
public:
  explicit TOwnedController(TComponent* owner) : TqcDataController(owner) {}
  int GetItemID(TObject* item) override { return item ? static_cast<TTestItem*>(item)->ID : -1; }
};

std::vector<int> Records(TqcCustomDataController& dc) {
  std::vector<int> r;
  for (int i = 0; i < dc.GetRecordCount(); ++i) r.push_back(dc.GetValue(i, 0).AsInteger());
  return r;
}
}  // namespace

// ---------------------------------------------------------------- edit values

TEST(qcDataControllerEditValue, SourcesReadTheFocusedOrEditedRecord) {
  TViewController dc({kInt, kStr, kFloat});
  dc.Fill({{Variant(1), Variant("one"), Variant(1.5)}, {Variant(2), N(), Variant(2.25)}});
  EXPECT_TRUE(dc.GetEditValue(0).IsNull()) << "no focused record";
  dc.ChangeFocusedRecordIndex(1);
  struct Case {
    int Item;
    TqcDataEditValueSource Source;
    const char* Expected;  // as text; "<null>" for Null
  } cases[] = {
      {0, evsValue, "2"}, {0, evsText, "2"}, {0, evsKey, "2"},
      {1, evsValue, "<null>"}, {1, evsText, ""}, {1, evsKey, "<null>"},
      {2, evsValue, "2.25"}, {2, evsText, "2.25"},
  };
  for (const Case& c : cases) {
    Variant v = dc.GetEditValue(c.Item, c.Source);
    EXPECT_EQ(v.IsNull() ? String("<null>") : v.AsString(), c.Expected) << "item " << c.Item << " source " << int(c.Source);
  }
  EXPECT_EQ(dc.GetEditValue(1, evsText).VType(), varString) << "the text source answers a text";
  EXPECT_FALSE(dc.IsEditing()) << "reading starts no edit";

  dc.SetEditValue(0, Variant(7));
  ASSERT_TRUE(dc.IsEditing());
  EXPECT_EQ(dc.EditingRecordIndex(), 1);
  EXPECT_EQ(dc.GetEditValue(0).AsInteger(), 7) << "the edited record's value";
  dc.Cancel();
  EXPECT_EQ(dc.GetValue(1, 0).AsInteger(), 2);
  EXPECT_EQ(dc.EditingRecordIndex(), int(0x80000001u)) << "no edited record is never -1";
}

TEST(qcDataControllerEditValue, TextIsConvertedToTheItemsType) {
  TViewController dc({kInt, kStr, kFloat, kBool});
  dc.Fill({{Variant(1), Variant("x"), Variant(0.5), Variant(false)}});
  dc.ChangeFocusedRecordIndex(0);
  struct Case {
    int Item;
    const char* Text;
    TVarType StoredType;  // varNull for Null
    const char* Stored;
  } cases[] = {
      {0, "42", varInteger, "42"},
      {1, "42", varString, "42"},
      {2, "2.5", varDouble, "2.5"},
      {3, "True", varBoolean, "True"},
      {0, "", varNull, ""},
      {1, "", varNull, ""},
  };
  for (const Case& c : cases) {
    dc.SetEditValue(c.Item, Variant(c.Text), evsText);
    Variant v = dc.GetEditValue(c.Item);
    EXPECT_EQ(v.VType(), c.StoredType) << c.Text << " into item " << c.Item;
    if (!v.IsNull()) {
      EXPECT_EQ(v.AsString(), c.Stored);
    }
  }
  dc.Post();
  EXPECT_TRUE(dc.GetValue(0, 0).IsNull()) << "the empty text was posted as Null";
  EXPECT_EQ(dc.GetValue(0, 2).AsDouble(), 2.5);
}

TEST(qcDataControllerEditValue, RefusedTextOpensNoEdit) {
  TViewController dc({kInt});
  dc.Fill({{Variant(5)}});
  dc.ChangeFocusedRecordIndex(0);
  EXPECT_ANY_THROW(dc.SetEditValue(0, Variant("five"), evsText));
  EXPECT_FALSE(dc.IsEditing());
  EXPECT_EQ(dc.GetValue(0, 0).AsInteger(), 5);
}

TEST(qcDataControllerEditValue, PendingEditorValuesAreAskedForOnlyWhenFlagged) {
  TViewController dc({kInt});
  dc.Fill({{Variant(1)}});
  dc.ChangeFocusedRecordIndex(0);
  dc.Edit();
  dc.PostEditingData();
  EXPECT_EQ(dc.UpdateDataCalls, 0) << "the editors hold nothing new";
  dc.Provider()->SetEditorsPendingValues();
  dc.Post();
  EXPECT_EQ(dc.UpdateDataCalls, 1);
  EXPECT_FALSE(dc.Provider()->EditorsHavePendingValues());
  dc.PostEditingData();
  EXPECT_EQ(dc.UpdateDataCalls, 1) << "the flag was cleared by the first post";
}

// ---------------------------------------------------------------- capabilities

TEST(qcDataControllerCapabilities, EditingFollowsTheProvidersRight) {
  TViewController dc({kInt, kStr});
  EXPECT_EQ(dc.GetCapabilities(), qcDccBit(dccItemsEditing));
  EXPECT_EQ(dc.GetItemCapabilities(1), qcDccBit(dccItemsEditing));
  dc.Rights()->Modify = false;
  EXPECT_EQ(dc.GetCapabilities(), 0);
  EXPECT_EQ(dc.GetItemCapabilities(0), 0);
  EXPECT_THROW(dc.GetItemCapabilities(2), EqcInvalidDataControllerOperation);
  EXPECT_FALSE(dc.IsDisplayFormatDefined(0, true)) << "an unbound controller has no display formats";
  EXPECT_THROW(dc.IsDisplayFormatDefined(-1, false), EqcInvalidDataControllerOperation);
}

// ---------------------------------------------------------------- deleting

TEST(qcDataControllerDelete, OnlyWhenTheProviderCanDelete) {
  struct Case {
    bool CanDelete;
    bool MultiSelect;
    std::vector<int> SelectedRows;
    bool Selection;  // DeleteSelection, else DeleteFocused
    std::vector<int> Left;
  } cases[] = {
      {true, false, {}, false, {10, 30, 40}},
      {false, false, {}, false, {10, 20, 30, 40}},
      {true, true, {0, 3}, true, {20, 30}},
      {false, true, {0, 3}, true, {10, 20, 30, 40}},
      {true, true, {}, true, {10, 20, 30, 40}},  // nothing selected
  };
  for (const Case& c : cases) {
    TViewController dc({kInt});
    dc.Fill({{Variant(10)}, {Variant(20)}, {Variant(30)}, {Variant(40)}});
    dc.SetMultiSelect(c.MultiSelect);
    dc.ChangeFocusedRowIndex(1);
    if (c.MultiSelect) {
      dc.ClearSelection();
      for (int row : c.SelectedRows) dc.ChangeRowSelection(row, true);
    }
    dc.Rights()->Delete = c.CanDelete;
    if (c.Selection)
      dc.DeleteSelection();
    else
      dc.DeleteFocused();
    EXPECT_EQ(Records(dc), c.Left) << "can delete " << c.CanDelete << ", selection " << c.Selection;
  }
}

// ---------------------------------------------------------------- moved items

TEST(qcDataControllerItems, FieldsFollowMovedItems) {
  TViewController dc({kInt, kStr, kFloat});
  dc.Fill({{Variant(2), Variant("b"), Variant(0.5)}, {Variant(1), Variant("a"), Variant(1.5)}});
  dc.ChangeSorting(1, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0}));
  dc.Log.clear();
  dc.MoveItem(1, 2);  // A C B
  EXPECT_EQ(dc.GetItemIndex(dc.Items[1].get()), 2);
  EXPECT_EQ(dc.GetItemIndex(dc.Items[2].get()), 1);
  EXPECT_EQ(dc.GetValue(0, 2).AsString(), "b") << "values go with their item";
  EXPECT_EQ(dc.GetValue(0, 1).AsDouble(), 0.5);
  EXPECT_EQ(dc.GetItemSortOrder(2), soAscending) << "so does the sort order";
  EXPECT_EQ(dc.GetItemSortOrder(1), soNone);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0}));
  EXPECT_EQ(dc.Log, (std::vector<String>{"LayoutChangedInfo"}));
  dc.Log.clear();
  dc.MoveItem(2, 2);
  EXPECT_TRUE(dc.Log.empty()) << "an item put back where it was changes nothing";
}

TEST(qcDataControllerItems, MovedItemsOverASourceReadItAgain) {
  TViewController dc({kInt, kInt});
  TTableSource src;  // finds values by the item's index
  src.Rows = {{Variant(1), Variant(9)}, {Variant(2), Variant(8)}};
  dc.SetCustomDataSource(&src);
  dc.ChangeSorting(0, soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{0, 1}));
  dc.Log.clear();
  dc.MoveItem(0, 1);
  EXPECT_EQ(dc.Log, (std::vector<String>{"Data(4,-1,-1)"}));
  EXPECT_EQ(dc.GetItemSortOrder(1), soAscending);
  EXPECT_EQ(dc.RowRecords(), (std::vector<int>{1, 0})) << "the sorted item now reads the source's second column";
  dc.SetCustomDataSource(nullptr);
}

// ---------------------------------------------------------------- refreshing

TEST(qcDataControllerRefresh, ReloadsASourceAndKeepsOwnRecords) {
  TViewController own({kInt});
  own.Fill({{Variant(3)}, {Variant(1)}});
  own.ChangeSorting(0, soAscending);
  own.Log.clear();
  own.Refresh();
  EXPECT_EQ(Records(own), (std::vector<int>{3, 1})) << "the controller's own records stay";
  EXPECT_EQ(own.RowRecords(), (std::vector<int>{1, 0}));
  EXPECT_EQ(own.Log, (std::vector<String>{"Data(4,-1,-1)"}));

  TViewController dc({kInt});
  TTableSource src;
  src.Rows = {{Variant(1)}};
  dc.SetCustomDataSource(&src);
  src.Rows.push_back({Variant(2)});  // changed without telling the controller
  EXPECT_EQ(dc.GetRecordCount(), 1);
  dc.Refresh();
  EXPECT_EQ(dc.GetRecordCount(), 2);
  dc.SetCustomDataSource(nullptr);
}

// ---------------------------------------------------------------- row ranges and walks

TEST(qcDataControllerRows, RangeSelectionAndWalks) {
  TViewController dc({kInt});
  dc.Fill({{Variant(50)}, {Variant(40)}, {Variant(30)}, {Variant(20)}, {Variant(10)}});
  dc.ChangeSorting(0, soAscending);  // rows show records 4 3 2 1 0
  dc.SetMultiSelect(true);
  dc.ChangeRowSelection(0, true);
  dc.SelectRows(3, 2);
  std::vector<std::pair<int, int>> seen;
  dc.ForEachRow(true, [&](int row, const TqcRowInfo& ri) { seen.push_back({row, ri.RecordIndex}); });
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 4}, {2, 2}, {3, 1}})) << "added to, in row order";
  EXPECT_EQ(dc.GetSelectedRecordIndex(1), 2);

  seen.clear();
  dc.ForEachRow(false, [&](int row, const TqcRowInfo& ri) {
    seen.push_back({row, ri.RecordIndex});
    dc.ClearSelection();  // a callback may change the selection
  });
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.back(), (std::pair<int, int>{4, 0}));

  seen.clear();
  dc.ForEachRow(true, [&](int row, const TqcRowInfo&) { seen.push_back({row, 0}); });
  EXPECT_TRUE(seen.empty());
  EXPECT_THROW(dc.SelectRows(0, 5), EqcInvalidDataControllerOperation);

  dc.SetMultiSelect(false);
  dc.ChangeFocusedRowIndex(1);
  dc.SetFocusedSelected(false);
  dc.SelectRows(3, 4);
  EXPECT_EQ(dc.GetSelectedCount(), 0) << "without multi-select only the focused row can be selected";
  dc.SelectRows(0, 2);
  EXPECT_TRUE(dc.IsRowSelected(1));
}

// ---------------------------------------------------------------- after streaming

TEST(qcDataControllerLoaded, ConditionsReadWhileLoadingWaitForTheItems) {
  // Stored conditions name items by identifier.
  TTestController source({kInt});
  source.Filter()->AddItem(nullptr, source.Items[0].get(), foGreater, Variant(1), "1");
  source.Filter()->SetActive(true);
  TMemoryStream stored;
  TWriter(stored).WriteRootObject(source.Filter());

  TLoadingOwner owner;
  TOwnedController dc(&owner);
  owner.SetLoading(true);
  stored.SetPosition(0);
  TReader(stored).ReadRootObject(dc.Filter());  // before the items exist

  TTestItem item(100, "A");
  dc.AddItem(&item);
  dc.SetItemValueTypeClass(0, kInt);
  dc.SetRecordCount(3);
  for (int r = 0; r < 3; ++r) dc.SetValue(r, 0, Variant(r));
  owner.SetLoading(false);
  dc.Loaded();
  ASSERT_NE(dc.Filter()->FindItemByItemLink(&item), nullptr) << "the condition found its item";
  EXPECT_EQ(dc.GetRowCount(), 1);
  EXPECT_EQ(dc.GetRowInfo(0).RecordIndex, 2);
}
