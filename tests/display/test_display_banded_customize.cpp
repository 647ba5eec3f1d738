// The banded view's customization form on a real X server: it opens on its
// "Bands" page, a band header dragged through the server onto the form hides
// the band and lists it there, and the entry dragged back onto the header
// shows the band again where it was dropped; in every look and feel.
#include "display_banded_fixture.h"

#include "grid/qcGridTableViewController.h"

using namespace display;

namespace {

class DisplayBandedCustomize : public DisplayBanded {
protected:
  TqcGridBandedTableController* Controller() { return static_cast<TqcGridBandedTableController*>(view->Controller()); }
  TqcGridBandedTableCustomizationForm* Form() {
    return dynamic_cast<TqcGridBandedTableCustomizationForm*>(Controller()->CustomizationForm());
  }
  String Listed() {
    TStrings& items = Form()->BandsListBox()->Items();
    String s;
    for (int i = 0; i < items.Count(); ++i) s += (i ? "|" : "") + items.Get(i);
    return s;
  }
  TPoint MiddleOf(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  // Pressed at AFrom, moved in six steps, released at ATo: as a hand drags.
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    X().MoveTo(AFrom.X, AFrom.Y);
    Settle();
    X().Button(1, true);
    Settle();
    for (int step = 1; step <= 6; ++step) {
      X().MoveTo(AFrom.X + (ATo.X - AFrom.X) * step / 6, AFrom.Y + (ATo.Y - AFrom.Y) * step / 6);
      Settle();
    }
    X().Button(1, false);
    Settle();
  }
};

}  // namespace

TEST_F(DisplayBandedCustomize, TheBandsPageTakesAHiddenBandAndGivesItBack) {
  for (int look = 0; look < 4; ++look) {
    SCOPED_TRACE(look);
    TqcLookAndFeel* lf = view->Grid()->LookAndFeel();
    lf->SetNativeStyle(look == 3);
    if (look < 3) lf->SetKind(TqcLookAndFeelKind(look));
    Controller()->SetCustomization(true);
    TqcGridBandedTableCustomizationForm* f = Form();
    ASSERT_NE(nullptr, f);
    f->SetBoundsRect(TRect(720, 80, 900, 360));
    ASSERT_TRUE(ScreenShows(f->Handle()));
    ASSERT_NE(nullptr, f->BandsPage());
    EXPECT_EQ(f->PageControl()->ActivePage(), f->BandsPage()) << "the bands page comes first and is shown";
    EXPECT_EQ(f->BandsPage()->Caption(), "Bands");
    EXPECT_EQ("", Listed());
    Shot("banded-customize-look" + std::to_string(look), f->BoundsRect());

    // the middle band's header onto the form: hidden, and listed there
    TqcGridBandedTableBandsListBox* list = f->BandsListBox();
    TRect inside = list->ClientRect();
    Drag(OnScreen(MiddleOf(HeaderOf(1))), list->ClientToScreen(TPoint(inside.Right / 2, inside.Bottom - 20)));
    ASSERT_TRUE(WaitFor([&] { return Order() == "Site Times"; }));
    EXPECT_EQ("Relay", Listed());
    ASSERT_TRUE(ScreenShows(f->Handle()));
    ASSERT_TRUE(ScreenShows(window->Handle(), {f->Handle()}));
    Shot("banded-customize-hidden-look" + std::to_string(look), f->BoundsRect());

    // the entry back onto the first band's left half: the band stands first
    TRect item = list->ItemRect(0);
    TRect first = HeaderOf(0);
    Drag(list->ClientToScreen(MiddleOf(item)), OnScreen(TPoint(first.Left + 4, (first.Top + first.Bottom) / 2)));
    ASSERT_TRUE(WaitFor([&] { return Order() == "Relay Site Times"; }));
    EXPECT_EQ("", Listed());
    ASSERT_TRUE(ScreenShows(window->Handle(), {f->Handle()}));
    Shot("banded-customize-back-look" + std::to_string(look), window->BoundsRect());

    // put back as it was for the next look
    view->Bands()->Items(1)->SetIndex(0);
    ASSERT_EQ(Order(), "Site Relay Times");
    Controller()->SetCustomization(false);
    ASSERT_TRUE(WaitFor([&] { return !Controller()->Customization(); }));
    ASSERT_TRUE(ScreenShows(window->Handle()));
  }
}
