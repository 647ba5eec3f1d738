// The grid popup menu over a card view: a right-click on a row caption, a
// separator, a value or a card's border opens the menu registered for that
// kind of place, and no built-in menu, since the card view has none.
#include "test_grid_card_fixture.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridcardtest {
namespace {

using qcgridpopuptest::TRecordingMenu;

class GridCardPopup : public GridCard {
protected:
  void SetUp() override {
    GridCard::SetUp();
    qcInitializeGridPopupMenu();
  }
  void TearDown() override {
    // the component listens to the grid: it goes before the grid
    delete gridMenu;
    gridMenu = nullptr;
    GridCard::TearDown();
  }
  void RightClick(const TPoint& P) {
    TPoint s = Screen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
    InputMouseButton(ibRight, true);
    InputMouseButton(ibRight, false);
    Pump();
  }

  TqcGridPopupMenu* gridMenu = nullptr;
  std::vector<String> shown;
};

}  // namespace

TEST_F(GridCardPopup, RightClickOverEachPlaceOfACardOpensTheMenuRegisteredForIt) {
  struct TCase {
    const char* Place;
    int Code;
    const char* Expected;  // "" for nothing
  };
  // captions and separators have menus of their own; values and records share one
  const TCase cases[] = {
      {"row caption", 301, "captions"}, {"separator", 302, "separators"}, {"value", 102, "cards"},
      {"card border", 101, "cards"},    {"empty area", 0, ""},
  };
  for (TqcGridCardViewLayoutDirection direction : {ldHorizontal, ldVertical}) {
    Make(30, direction);
    gridMenu = new TqcGridPopupMenu(nullptr);
    gridMenu->SetGrid(grid);
    for (TComponent* builtIn : gridMenu->BuiltInPopupMenus())
      if (auto* menu = dynamic_cast<TPopupMenu*>(builtIn))
        menu->OnPopup = [this, menu](TObject*) { shown.push_back(menu->ClassName()); };
    std::vector<std::unique_ptr<TRecordingMenu>> menus;
    auto add = [&](const char* AName, TqcGridViewHitTypes ATypes) {
      menus.emplace_back(new TRecordingMenu(form, &shown, AName));
      TqcPopupMenuInfo* info = gridMenu->PopupMenus()->Add();
      info->SetGridView(view);
      info->SetHitTypes(ATypes);
      info->SetPopupMenu(menus.back().get());
    };
    add("captions", qcHitTypes({gvhtRowCaption}));
    add("separators", qcHitTypes({gvhtSeparator}));
    add("cards", qcHitTypes({gvhtCell, gvhtRecord}));
    TqcGridCardViewInfo* card = Card(0);
    ASSERT_NE(nullptr, card);
    TRect caption = card->Rows(0)->CaptionViewInfo()->Bounds;
    TRect value = card->Rows(0)->DataViewInfo()->Bounds;
    TRect strip = view->ViewInfo()->SeparatorsViewInfo()->Strips(0);
    // the empty area: the room above and left of the first card
    const TPoint points[] = {Middle(caption), Middle(strip), Middle(value), TPoint(card->Bounds.Left, Middle(value).Y),
                             TPoint(3, 3)};
    for (size_t i = 0; i < std::size(cases); ++i) {
      const TCase& c = cases[i];
      SCOPED_TRACE(testing::Message() << c.Place << ", direction " << int(direction));
      ASSERT_EQ(c.Code, HitCode(points[i]));
      shown.clear();
      RightClick(points[i]);
      EXPECT_EQ(shown, String(c.Expected).empty() ? std::vector<String>{} : std::vector<String>{c.Expected});
    }
    delete gridMenu;
    gridMenu = nullptr;
  }
}

}  // namespace qcgridcardtest
