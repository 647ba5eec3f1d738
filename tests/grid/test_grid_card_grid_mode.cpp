// A card view over a SQLite table in grid mode: the data controller holds a
// window of the dataset as large as the cards the view shows, and when the
// cards change in size the window follows, once, from the message loop.
#include <functional>

#include "../db/DBTestSupport.h"
#include "grid/qcGridDBDataDefinitions.h"
#include "test_grid_card_fixture.h"

namespace qcgridcardtest {
namespace {

// The grid's answer for the window's size: the records its view shows when
// their cards share one height.
class TCardDBDataController : public TqcGridDBDataController {
public:
  using TqcGridDBDataController::TqcGridDBDataController;
  int GetDefaultGridModeBufferCount() override {
    auto* view = dynamic_cast<TqcGridCardView*>(GetGridView());
    TqcGridCardViewViewInfo* layout = view ? view->ViewInfo() : nullptr;
    int shown = layout && layout->CardsViewInfo() ? layout->CardsViewInfo()->Capacity() : -1;
    return shown > 0 ? shown : TqcGridDBDataController::GetDefaultGridModeBufferCount();
  }
};

class TDBCardView : public TqcGridCardView {
public:
  using TqcGridCardView::TqcGridCardView;
  TqcCustomDataControllerClass GetDataControllerClass() override {
    return [](TComponent* AOwner) -> TqcCustomDataController* { return new TCardDBDataController(AOwner); };
  }
  TqcGridDataBindingClass GetItemDataBindingClass() override {
    return [](TqcCustomGridTableItem* AItem) -> TqcGridItemDataBinding* { return new TqcGridItemDBDataBinding(AItem); };
  }
};

class GridCardGridMode : public GridCard {
protected:
  void TearDown() override {
    // the view goes before the dataset it reads
    delete grid;
    grid = nullptr;
    Source.SetDataSet(nullptr);
    Table.Close();
    GridCard::TearDown();
  }

  void MakeOrders(int ACount) {
    Conn.SetDatabaseName(Folder.File("orders.db"));
    Conn.ExecSQL("CREATE TABLE orders (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(40));");
    Conn.StartTransaction();
    for (int i = 1; i <= ACount; ++i)
      Conn.ExecSQL("INSERT INTO orders (name, city) VALUES (?, ?)",
                   {Variant(Format("Order %05d", i)), Variant(String(i % 2 ? "Lyon" : "Graz"))});
    Conn.Commit();
    Table.SetConnection(&Conn);
    Table.SetTableName("orders");
    Source.SetDataSet(&Table);
  }

  void AddDBRow(const char* AFieldName) {
    TqcGridCardViewRow* row = view->CreateRow();
    row->SetCaption(AFieldName);
    static_cast<TqcGridItemDBDataBinding*>(row->DataBinding())->SetFieldName(AFieldName);
  }

  // A shown, focused card view of the orders, in grid mode or not.
  void MakeDBView(TqcGridCardViewLayoutDirection ADirection, bool AGridMode) {
    delete grid;
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 600, 400);
    view = qcCreateGridView<TDBCardView>(grid);
    view->SetLayoutDirection(ADirection);
    for (const char* field : {"id", "name", "city"}) AddDBRow(field);
    auto* dc = static_cast<TqcGridDBDataController*>(Data());
    dc->DataModeController()->SetGridMode(AGridMode);
    dc->SetDataSource(&Source);
    Table.Open();
    grid->RootLevel()->Add()->SetGridView(view);
    ShowForm();
    grid->SetFocus();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
  }

  int Window() { return view->ViewData()->RecordCount(); }
  int Shown() { return Cards()->Capacity(); }

  TDBTestFolder Folder;
  TSQLiteConnection Conn;
  TSQLiteTable Table;
  TDataSource Source;
};

}  // namespace

TEST_F(GridCardGridMode, TheWindowFollowsTheCardsShownOnceTheMessagesRun) {
  struct TCase {
    const char* Name;
    std::function<void(GridCardGridMode&)> Change;
  };
  const TCase cases[] = {
      {"narrower cards", [](GridCardGridMode& t) { t.view->OptionsView()->SetCardWidth(100); }},
      {"wider cards", [](GridCardGridMode& t) { t.view->OptionsView()->SetCardWidth(280); }},
      {"taller cards: a thicker border", [](GridCardGridMode& t) { t.view->OptionsView()->SetCardBorderWidth(12); }},
      {"lower cards: a row hidden", [](GridCardGridMode& t) { t.view->Rows(2)->SetVisible(false); }},
  };
  MakeOrders(3000);
  for (TqcGridCardViewLayoutDirection direction : {ldHorizontal, ldVertical})
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << ", direction " << int(direction));
      MakeDBView(direction, true);
      // a first change after the first layout sizes the window to the cards
      view->OptionsView()->SetCardWidth(150);
      Pump();
      Layout();
      int before = Shown();
      ASSERT_EQ(Window(), before);
      c.Change(*this);
      EXPECT_TRUE(Controller()->IsGridModeBufferCountUpdatePending());
      EXPECT_EQ(Window(), before) << "nothing is reloaded within the change";
      Layout();  // the messages run
      EXPECT_FALSE(Controller()->IsGridModeBufferCountUpdatePending());
      int after = Shown();
      EXPECT_NE(after, before);
      EXPECT_EQ(Window(), after);
      EXPECT_EQ(Table.RecNo(), 1) << "the dataset stays on its record";
    }
}

TEST_F(GridCardGridMode, OutsideGridModeOrWithTheViewGoneNothingRuns) {
  MakeOrders(300);
  MakeDBView(ldVertical, false);
  view->OptionsView()->SetCardWidth(100);
  Layout();
  EXPECT_FALSE(Controller()->IsGridModeBufferCountUpdatePending());
  EXPECT_EQ(Window(), 300) << "the whole table";

  // the view goes with an update posted: the message finds nothing
  MakeDBView(ldVertical, true);
  view->OptionsView()->SetCardWidth(120);
  ASSERT_TRUE(Controller()->IsGridModeBufferCountUpdatePending());
  delete grid;
  grid = nullptr;
  view = nullptr;
  Pump();
}

}  // namespace qcgridcardtest
