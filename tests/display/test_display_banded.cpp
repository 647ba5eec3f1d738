// A banded view on a real X server: a band header dragged with the server's
// mouse shows its image and the drop arrows on the screen mid-drag, and the
// band lands where it was dropped; the server shows the new order.
#include <cstdlib>

#include "display_banded_fixture.h"

using namespace display;

TEST_F(DisplayBanded, ABandHeaderDraggedShowsItsImageAndLandsWhereItIsDropped) {
  ASSERT_NE(view->BandedLayout(), nullptr);
  ASSERT_EQ(Order(), "Site Relay Times");
  // in every look: dragged midway, shown, then called off with Escape; in the last one dropped
  for (int look = 0; look < 4; ++look) {
    SCOPED_TRACE(look);
    TqcLookAndFeel* lf = view->Grid()->LookAndFeel();
    lf->SetNativeStyle(look == 3);
    if (look < 3) lf->SetKind(TqcLookAndFeelKind(look));
    ASSERT_TRUE(ScreenShows(window->Handle()));
    TRect last = HeaderOf(2);
    TRect first = HeaderOf(0);
    TPoint from = OnScreen(TPoint((last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2));
    TPoint to = OnScreen(TPoint(first.Left + 4, (first.Top + first.Bottom) / 2));
    X().MoveTo(from.X, from.Y);
    Settle();
    // the last look's press was at the same place: pressing again within the
    // double-click time would be a double click on the header, not a drag
    if (look > 0) WaitFor([] { return false; }, int(GetDoubleClickTime()) + 50);
    X().Button(1, true);
    Settle();
    for (int step = 1; step <= 6; ++step) {
      X().MoveTo(from.X + (to.X - from.X) * step / 6, from.Y + (to.Y - from.Y) * step / 6);
      Settle();
    }
    TqcGridBandHeaderMovingObject* moving = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      moving = dynamic_cast<TqcGridBandHeaderMovingObject*>(view->Site()->DragAndDropObject());
      return moving && moving->DestinationIndex() == 0 && moving->DragImage().Visible() && moving->Arrow(0).Visible();
    }));
    EXPECT_EQ(moving->Band()->Caption(), "Times");
    // mid-drag the server shows the header's image at the pointer and the arrows at the drop place
    EXPECT_TRUE(ScreenShows(moving->DragImage().Handle()));
    EXPECT_TRUE(ScreenShows(moving->Arrow(0).Handle()));
    EXPECT_TRUE(ScreenShows(moving->Arrow(1).Handle()));
    TRect image;
    GetWindowRect(moving->DragImage().Handle(), image);
    EXPECT_EQ(image.Width(), last.Width());
    EXPECT_TRUE(PtInRect(image, to)) << "the image follows the pointer";
    TRect arrow;
    GetWindowRect(moving->Arrow(0).Handle(), arrow);
    // at the view's left edge the arrows are kept inside it, up to half their width
    EXPECT_LE(std::abs((arrow.Left + arrow.Right) / 2 - OnScreen(TPoint(first.Left, 0)).X), arrow.Width() / 2 + 1)
        << "the arrows mark the first band's left edge";
    EXPECT_LE(arrow.Bottom, OnScreen(TPoint(0, first.Top)).Y + 1) << "one arrow above the header";
    TRect shot = window->BoundsRect();
    UnionRect(shot, shot, image);
    Shot("banded-band-drag-look" + std::to_string(look), shot);
    if (look < 3) {
      X().Key(ks::Escape, true);
      X().Key(ks::Escape, false);
      ASSERT_TRUE(WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; }));
      X().Button(1, false);
      Settle();
      EXPECT_EQ(Order(), "Site Relay Times") << "Escape leaves the bands as they were";
    } else {
      X().Button(1, false);
      Settle();
    }
  }
  ASSERT_TRUE(WaitFor([&] { return Order() == "Times Site Relay"; }));
  ASSERT_TRUE(ScreenShows(window->Handle()));
  Shot("banded-band-dropped", window->BoundsRect());
}
