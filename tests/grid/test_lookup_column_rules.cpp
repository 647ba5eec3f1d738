// What the grid does for a column edited by a lookup combo box: its footer
// menu offers only counting, and its filter value is chosen from the lookup
// list by equality, through an editor prepared from the column's properties
// over a SQLite table.
#include <gtest/gtest.h>

#include "editors/qcDBEditRepository.h"
#include "editors/qcDBLookupComboBox.h"
#include "editors/qcEditors.h"
#include "grid/qcFilterControlUtils.h"
#include "grid/qcGridFooterPopupMenuItems.h"
#include "grid/qcGridStdPopupMenu.h"
#include "test_grid_popup_menu_support.h"
#include "tests/db/DBTestSupport.h"

namespace qcgridpopuptest {
namespace {

// Gives each test a small lookup table in its own database and a repository item whose lookup
// properties read from it. The chain is connection, table, data source, then the item's
// properties, with id as the key and title as the text shown.
class LookupColumnRulesTest : public QcGridPopupMenuTest {
protected:
  void SetUp() override {
    QcGridPopupMenuTest::SetUp();
    qcInitializeEditors();
    qcInitializeFilterControlUtils();
    Conn.SetDatabaseName(Folder.File("rules.db"));
    // No ids are given, so SQLite numbers the rows 1, 2 and 3 in this order. Key 2 is therefore
    // "Vegetable", which the filter test relies on.
    Conn.ExecSQL(
        "CREATE TABLE cats (id INTEGER PRIMARY KEY, title VARCHAR(20));"
        "INSERT INTO cats (title) VALUES ('Fruit'), ('Vegetable'), ('Grain');");
    Cats.SetConnection(&Conn);
    Cats.SetTableName("cats");
    Cats.Open();
    CatsSource.SetDataSet(&Cats);
    Item = std::make_unique<TqcEditRepositoryLookupComboBoxItem>(nullptr);
    Item->Properties()->SetListSource(&CatsSource);
    Item->Properties()->SetKeyFieldNames("id");
    Item->Properties()->SetListFieldNames("title");
  }
  void TearDown() override {
    // The base class cleans up first, while the item that a column may still refer to exists.
    QcGridPopupMenuTest::TearDown();
    Item.reset();
  }
  // The enabled captions of the footer menu built for a column's footer cell.
  std::vector<String> EnabledFooterItems(TqcGridColumn* AColumn) {
    // The hit test is a shared instance, so the view and column are filled in on every call, as if
    // the mouse had hit that footer cell.
    auto* cell = TqcCustomGridHitTest::Instance<TqcGridFooterCellHitTest>(TPoint(0, 0));
    cell->GridView = view;
    cell->Column = AColumn;
    auto* menu = static_cast<TqcGridStdFooterMenu*>(BuiltIn("TqcGridStdFooterMenu"));
    menu->BuildItems(cell);
    std::vector<String> result;
    for (int i = 0; i < menu->Items().Count(); ++i) {
      TMenuItem* it = menu->Items().Items(i);
      // Separators and disabled items are left out, and the rest keep the menu's order, which the
      // expected lists must follow.
      if (!it->IsLine() && it->Enabled) result.push_back(it->Caption);
    }
    return result;
  }

  // Members are destroyed in reverse order: item, source, table, connection and last the folder,
  // so the database file outlives everything that uses it.
  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Cats;
  TDataSource CatsSource;
  std::unique_ptr<TqcEditRepositoryLookupComboBoxItem> Item;
};

TEST_F(LookupColumnRulesTest, ALookupColumnsFooterOffersOnlyNoneAndCount) {
  MakeFull();
  view->OptionsView()->SetFooter(true);
  TqcGridColumn* column = view->CreateColumn();
  column->SetCaption("Category");
  // An integer column allows every summary, so the shorter list later can come only from the
  // lookup properties and not from the value type.
  column->DataBinding()->SetValueTypeClass(qcValueType<TqcIntegerValueType>());
  Pump();
  MakeGridMenu();
  const std::vector<String> all = {"Sum", "Min", "Max", "Count", "Average", "None"};
  const std::vector<String> counting = {"Count", "None"};
  EXPECT_EQ(EnabledFooterItems(column), all) << "integer keys in a plain column";
  column->SetRepositoryItem(Item.get());
  EXPECT_EQ(EnabledFooterItems(column), counting) << "the repository item's lookup properties";
  // Taken off again so that the next result comes from the column's own properties class.
  column->SetRepositoryItem(nullptr);
  column->SetPropertiesClass(qcEditPropertiesClass<TqcLookupComboBoxProperties>());
  EXPECT_EQ(EnabledFooterItems(column), counting) << "lookup properties of its own";
}

TEST_F(LookupColumnRulesTest, TheFilterEditsALookupColumnByEquality) {
  TqcLookupComboBoxProperties* properties = Item->Properties();
  TqcFilterEditHelperClass helper = FindHelper(properties->ClassInfo());
  ASSERT_EQ(helper, qcFilterEditHelper<TqcFilterLookupComboBoxHelper>());
  // No ordering or pattern operators: a value picked from a list either matches or does not, or is
  // blank.
  const TqcFilterControlOperators equality{fopEqual, fopNotEqual, fopBlanks, fopNonBlanks};
  EXPECT_EQ(helper->GetSupportedFilterOperators(properties, false), equality) << "custom filter dialog";
  EXPECT_EQ(helper->GetSupportedFilterOperators(properties, true), equality) << "filter builder";

  // These three are set to the opposite of what the filter editor must end up with, so the checks
  // below cannot pass on plainly copied values.
  properties->SetDropDownSizeable(false);
  properties->SetIncrementalFiltering(false);
  properties->SetDropDownAutoSize(true);
  // The pointer owns the editor, and combo is only a typed view of it.
  std::unique_ptr<TqcCustomEdit> edit(GetFilterEdit(properties));
  auto* combo = dynamic_cast<TqcLookupComboBox*>(edit.get());
  ASSERT_NE(combo, nullptr);
  TqcLookupComboBoxProperties* filterProperties = combo->Properties();
  EXPECT_NE(filterProperties, properties) << "the filter editor has properties of its own";
  EXPECT_EQ(filterProperties->DropDownListStyle(), lsFixedList);
  EXPECT_TRUE(filterProperties->DropDownSizeable());
  EXPECT_TRUE(filterProperties->IncrementalFiltering());
  EXPECT_FALSE(filterProperties->DropDownAutoSize());
  EXPECT_EQ(filterProperties->ListSource(), &CatsSource) << "the list is the column's";
  EXPECT_EQ(filterProperties->KeyFieldNames(), "id");

  // the value is the key, its text the record's
  helper->SetFilterValue(combo, properties, Variant(2));
  // Passed to GetFilterValue to be filled in: the key goes into value and the matching title into
  // text.
  Variant value;
  String text;
  helper->GetFilterValue(combo, properties, value, text);
  EXPECT_EQ(value.AsInteger(), 2);
  EXPECT_EQ(text, "Vegetable");
}

}  // namespace
}  // namespace qcgridpopuptest
