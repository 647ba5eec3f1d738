// The dataset-bound table view: its columns name dataset fields and are found
// by them, its stored layout keeps the field names, the summary items' columns
// and the data controller's dataset filter switch, and it is a registered view kind.
#include "controls/qcDBFilter.h"
#include "grid/qcGridDBTableView.h"
#include "grid_test_support.h"
#include "platform/rtl/StringList.h"

namespace qcgridtest {
namespace {

// Checks the dataset-bound view with no dataset attached, so everything rests on names and stored
// values instead of records. AddView puts a new level and view on the grid with one column for
// each field name, and the tests look columns up or pass values through the stored-property calls.
// Several tests run their cases in sequence on one object, where a rejected value shows by leaving
// the earlier one in place. The last test registers the view kind and takes it out again itself.
class GridDBTableView : public QcGridTest {
protected:
  TqcGridDBTableView* AddView(std::initializer_list<const char*> AFieldNames) {
    TqcGridLevel* ALevel = grid->RootLevel()->Add();
    auto* AView = qcCreateGridView<TqcGridDBTableView>(form);
    for (const char* AFieldName : AFieldNames) {
      TqcGridDBColumn* AColumn = AView->CreateColumn();
      // The counter runs on over all views of a test: after a first view with two columns,
      // DBColumn0 and DBColumn1, the next view starts at DBColumn2.
      AColumn->SetName("DBColumn" + IntToStr(FColumns++));
      AColumn->SetFieldName(AFieldName);
    }
    ALevel->SetGridView(AView);
    return AView;
  }

private:
  int FColumns = 0;  // component names are unique on the form
};

}  // namespace

TEST_F(GridDBTableView, ColumnsAreBoundAndFoundByFieldName) {
  // The first and last names differ only in case, so a lookup has two candidates and must return
  // the earlier column.
  TqcGridDBTableView* AView = AddView({"Name", "price", "NAME"});
  ASSERT_EQ(AView->ColumnCount(), 3);
  for (int I = 0; I < AView->ColumnCount(); ++I) {
    ASSERT_NE(AView->Columns(I), nullptr);
    ASSERT_NE(AView->Columns(I)->DataBinding(), nullptr);
  }
  struct TCase {
    const char* FieldName;
    int Column;  // -1: none
  };
  // Lookup ignores case, and both an unknown and an empty name give null.
  for (const TCase& C : {TCase{"Name", 0}, TCase{"name", 0}, TCase{"PRICE", 1}, TCase{"missing", -1}, TCase{"", -1}}) {
    SCOPED_TRACE(C.FieldName);
    EXPECT_EQ(AView->GetColumnByFieldName(C.FieldName), C.Column < 0 ? nullptr : AView->Columns(C.Column));
  }
  // Renaming a column's field moves the match; the caption follows the field name.
  AView->Columns(0)->SetFieldName("title");
  // Column 0 no longer matches, so the same lookup now falls through to column 2, which is spelled
  // "NAME".
  EXPECT_EQ(AView->GetColumnByFieldName("name"), AView->Columns(2));
  EXPECT_EQ(AView->Columns(0)->DataBinding()->GetDefaultCaption(), "title");
  // Without a dataset no field is bound: the editor defaults give their fallbacks.
  EXPECT_EQ(AView->Columns(0)->DataBinding()->Field(), nullptr);
}

TEST_F(GridDBTableView, AssignCopiesTheFieldName) {
  TqcGridDBTableView* AView = AddView({"qty", "price"});
  // Only the binding is assigned, yet the column's own field name must follow it from "price" to
  // "qty".
  AView->Columns(1)->DataBinding()->Assign(AView->Columns(0)->DataBinding());
  EXPECT_EQ(AView->Columns(1)->FieldName(), "qty");
}

TEST_F(GridDBTableView, ColumnStoresItsFieldNameBesideTheColumnsValues) {
  TqcGridDBTableView* AView = AddView({"qty"});
  TqcGridDBColumn* AColumn = AView->Columns(0);
  TStringList ANames;
  EXPECT_TRUE(AColumn->GetStoredProperties(&ANames));
  // IndexOf gives -1 for a missing name, so 0 or more means that the name is stored.
  EXPECT_GE(ANames.IndexOf("Width"), 0);
  EXPECT_GE(ANames.IndexOf("FieldName"), 0);

  struct TCase {
    const char* Name;
    Variant Value;
    const char* Expected;  // read back, as text
  };
  // The cases share one column, so their order counts. The number 5 and Null are no field names
  // and leave "price" from the first case, while an empty string is accepted and clears the name.
  const TCase ACases[] = {
      {"FieldName", Variant("price"), "price"},
      {"FieldName", Variant(5), "price"},
      {"FieldName", Variant::Null(), "price"},
      {"FieldName", Variant(""), ""},
      {"FieldName", Variant("O'Neil; DROP"), "O'Neil; DROP"},
      {"Width", Variant(120), "120"},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(String(C.Name) + " := " + VarToStr(C.Value));
    AColumn->SetStoredPropertyValue(C.Name, C.Value);
    // A new variant for each case, so a value left from the case before cannot satisfy the check.
    Variant AStored;
    AColumn->GetStoredPropertyValue(C.Name, AStored);
    EXPECT_EQ(VarToStr(AStored), C.Expected);
  }

  // A second view restored from the first's values binds the same field.
  TqcGridDBTableView* ACopy = AddView({""});
  Variant AStored;
  AColumn->SetStoredPropertyValue("FieldName", Variant("amount"));
  AColumn->GetStoredPropertyValue("FieldName", AStored);
  ACopy->Columns(0)->SetStoredPropertyValue("FieldName", AStored);
  EXPECT_EQ(ACopy->GetColumnByFieldName("AMOUNT"), ACopy->Columns(0));
}

TEST_F(GridDBTableView, SummaryItemsStoreTheirColumnByName) {
  TqcGridDBTableView* AView = AddView({"qty", "price"});
  // The qualified call takes the base class's accessor, so the test goes through the general data
  // controller type.
  TqcCustomDataController* ADC = AView->TqcCustomGridView::DataController();
  // Add returns a general summary item; the cast proves that this view's controller creates items
  // of its own class.
  auto* AItem = dynamic_cast<TqcGridDBTableSummaryItem*>(ADC->Summary()->FooterSummaryItems()->Add());
  ASSERT_NE(AItem, nullptr);
  AItem->SetColumn(AView->Columns(1));
  Variant AStored;
  AItem->GetStoredPropertyValue("Column", AStored);
  // The column is stored under its component name, not its field name: "DBColumn1" is the second
  // column, bound to "price".
  EXPECT_EQ(VarToStr(AStored), "DBColumn1");
  // Cleared first, so the column found below must have come from the stored name.
  AItem->SetColumn(nullptr);
  AItem->SetStoredPropertyValue("Column", AStored);
  EXPECT_EQ(AItem->Column(), AView->Columns(1));
  // A name that matches no column clears the link instead of keeping the previous column.
  AItem->SetStoredPropertyValue("Column", Variant("NoSuchColumn"));
  EXPECT_EQ(AItem->Column(), nullptr);
}

TEST_F(GridDBTableView, DataControllerStoresTheDatasetFilterSwitch) {
  // The controller stands alone here, without a view or a dataset; the switch must be storable
  // even so.
  TqcGridDBDataController AController;
  TStringList ANames;
  EXPECT_TRUE(AController.GetStoredProperties(&ANames));
  EXPECT_EQ(ANames.CommaText(), "FilterAutoDataSetFilter");
  struct TCase {
    Variant Value;
    bool Expected;
  };
  // The order matters: "maybe" is not a truth value and leaves the switch on from the case before.
  // "FALSE" and "TRUE" show that case is ignored.
  for (const TCase& C : {TCase{Variant(true), true}, TCase{Variant("maybe"), true}, TCase{Variant("FALSE"), false},
                         TCase{Variant::Null(), false}, TCase{Variant("TRUE"), true}}) {
    SCOPED_TRACE(VarToStr(C.Value));
    AController.SetStoredPropertyValue("FilterAutoDataSetFilter", C.Value);
    Variant AStored;
    AController.GetStoredPropertyValue("FilterAutoDataSetFilter", AStored);
    EXPECT_EQ(AController.Filter()->AutoDataSetFilter(), C.Expected);
    EXPECT_EQ(VarToStr(AStored), C.Expected ? "True" : "False");
  }
  // The variant starts at 1 to show that asking for an unknown property leaves the caller's value
  // untouched.
  Variant AUnknown(1);
  AController.GetStoredPropertyValue("Filter", AUnknown);
  EXPECT_EQ(VarToStr(AUnknown), "1");
}

TEST_F(GridDBTableView, IsRegisteredAsDBTable) {
  qcInitializeGridDBTableView();
  TqcRegisteredClasses* AViews = qcGridRegisteredViews();
  const TClassInfo* AFound = AViews->FindByClassName("TqcGridDBTableView");
  ASSERT_NE(AFound, nullptr);
  bool ADescribed = false;
  // Descriptions are read by index, so the loop looks for the position of the class found above.
  // The flag stays false if the text differs.
  for (int I = 0; I < AViews->GetCount(); ++I)
    if (AViews->GetItem(I) == AFound) ADescribed = AViews->GetDescription(I) == "DB Table";
  EXPECT_TRUE(ADescribed);
  EXPECT_NE(GetClass("TqcGridDBColumn"), nullptr);
  // Finalizing inside the test undoes the registration made at its start and lets the removal be
  // checked.
  qcFinalizeGridDBTableView();
  EXPECT_EQ(AViews->FindByClassName("TqcGridDBTableView"), nullptr);
}

}  // namespace qcgridtest
