// A card view on a real X server: a separator dragged with the server's
// mouse widens every card left of it by its share of the movement, the
// server shows the wider cards, and Escape in the middle of a second drag
// gives the cards their width back.
#include "display_fixture.h"
#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGrid.h"
#include "grid/qcGridCardView.h"
#include "grid/qcGridCardViewInfo.h"

using namespace display;

namespace {

class DisplayCard : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    qcInitializeGridCardView();
    TqcGrid* grid = MakeGridWindow("Cards", Bounds(60, 60, 640, 380), Bounds(10, 10, 610, 320));
    view = qcCreateGridView<TqcGridCardView>(window);
    view->OptionsView()->SetCardWidth(150);
    for (const char* caption : {"Name", "City", "Code"}) {
      TqcGridCardViewRow* row = view->CreateRow();
      row->SetCaption(caption);
      row->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      row->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
    }
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    dc->SetRecordCount(30);
    for (int r = 0; r < 30; ++r) {
      dc->SetValue(r, 0, Variant("Site " + IntToStr(r)));
      dc->SetValue(r, 1, Variant("City " + IntToStr(r % 4)));
      dc->SetValue(r, 2, Variant("C" + IntToStr(r)));
    }
    grid->RootLevel()->Add()->SetGridView(view);
    ASSERT_TRUE(ShowOnScreen(window));
  }
  // The middle of a separator's sizing strip, in screen coordinates.
  TPoint Separator(int AIndex) {
    const TRect& strip = view->ViewInfo()->SeparatorsViewInfo()->Strips(AIndex);
    return view->Site()->ClientToScreen(TPoint((strip.Left + strip.Right) / 2, (strip.Top + strip.Bottom) / 2));
  }
  TqcGridCardViewInfo* FirstCard() { return view->ViewInfo()->CardsViewInfo()->FindCard(0); }

  TqcGridCardView* view = nullptr;
};

}  // namespace

TEST_F(DisplayCard, DraggingASeparatorWidensTheCardsOnTheScreen) {
  ASSERT_GE(view->ViewInfo()->SeparatorsViewInfo()->StripCount(), 2);
  // the second separator: two card columns share 40 pixels
  TPoint from = Separator(1);
  PressAndDrag(from, TPoint(from.X + 40, from.Y), 5);
  ASSERT_TRUE(WaitFor([&] { return view->OptionsView()->CardWidth() == 170; }));
  X().Button(1, false);
  Settle();
  ASSERT_TRUE(WaitFor([&] { return FirstCard() && FirstCard()->Bounds.Width() == 170; }));
  ASSERT_TRUE(ScreenShows(window->Handle()));
  // read back: the first card's border at its new right edge, the background past it
  TqcGridCardViewInfo* card = FirstCard();
  TPoint edge = view->Site()->ClientToScreen(TPoint(card->Bounds.Right - 1, card->Bounds.Top + 20));
  TPixels shot = Grab(TRect(edge.X, edge.Y, edge.X + 2, edge.Y + 1));
  // the screen's pixels are 0xRRGGBB, a colour reference 0xBBGGRR
  COLORREF c = ColorToRGB(view->Grid()->GetLookAndFeelPainter()->DefaultHeaderColor());
  uint32_t border = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  EXPECT_EQ(border, shot.At(0, 0));
  EXPECT_NE(border, shot.At(1, 0));
  Shot("card-sized", window->BoundsRect());

  // Escape in the middle of a drag: the width the drag began with
  from = Separator(0);
  PressAndDrag(from, TPoint(from.X - 60, from.Y), 5);
  ASSERT_TRUE(WaitFor([&] { return view->OptionsView()->CardWidth() == 110; }));
  X().Key(ks::Escape, true);
  X().Key(ks::Escape, false);
  ASSERT_TRUE(WaitFor([&] { return view->OptionsView()->CardWidth() == 170; }));
  X().Button(1, false);
  Settle();
  EXPECT_EQ(170, view->OptionsView()->CardWidth());
  ASSERT_TRUE(ScreenShows(window->Handle()));
  Shot("card-sizing-cancelled", window->BoundsRect());
}
