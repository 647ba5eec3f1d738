// A column header of the history grid dragged with the X server's mouse: mid
// drag the server shows the header's image where the pointer holds it (at the
// offset it was grabbed at) and the two green arrows at the drop place, in
// every look; Escape calls the drag off, a release drops the column there.
#include <algorithm>
#include <cstdlib>

#include "display_history_grid.h"

using namespace display;

namespace {

class DisplayGridDrag : public DisplayHistoryGrid {
protected:
  TqcGridColumn* Column(const char* AName) {
    return view->FindColumnByName(String("HistoryGridTableView1Column") + AName);
  }
  TRect HeaderCell(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    return cell ? cell->Bounds : TRect();
  }
  TPoint OnScreen(const TPoint& P) { return view->Site()->ClientToScreen(P); }
  std::vector<String> HeaderCaptions() {
    std::vector<String> captions;
    for (int i = 0; i < view->VisibleColumnCount(); ++i) captions.push_back(view->VisibleColumns(i)->Caption());
    return captions;
  }
  // Whether the server shows the arrows' green inside a screen box.
  static bool ShowsGreen(const TRect& AScreenBox) {
    TPixels pixels = Grab(AScreenBox);
    for (uint32_t p : pixels.px)
      if ((p & 0xFFFFFF) == 0x00FF00) return true;
    return false;
  }
};

}  // namespace

TEST_F(DisplayGridDrag, AHeaderDraggedShowsItsImageAtTheGrabOffsetAndTheArrowsAtTheDropPlace) {
  TqcGridColumn* client = Column("ClientCode");
  TqcGridColumn* action = Column("Action");
  ASSERT_NE(client, nullptr);
  ASSERT_NE(action, nullptr);
  const std::vector<String> before = HeaderCaptions();
  // dropped on Action's left part, Client comes before Action
  std::vector<String> after = before;
  after.erase(std::find(after.begin(), after.end(), "Client"));
  after.insert(std::find(after.begin(), after.end(), "Action"), "Client");
  ASSERT_NE(after, before);
  for (int look = 0; look < 4; ++look) {
    SCOPED_TRACE(look);
    TqcLookAndFeel* lf = grid->LookAndFeel();
    lf->SetNativeStyle(look == 3);
    if (look < 3) lf->SetKind(TqcLookAndFeelKind(look));
    ASSERT_TRUE(ScreenShows(window->Handle()));
    TRect source = HeaderCell(client);
    TRect target = HeaderCell(action);
    ASSERT_FALSE(IsRectEmpty(source));
    // held off the middle, so that the offset shows
    TPoint grab(source.Left + 12, source.Top + 5);
    TPoint from = OnScreen(grab);
    TPoint to = OnScreen(TPoint(target.Left + 6, (target.Top + target.Bottom) / 2));
    X().MoveTo(from.X, from.Y);
    Settle();
    // the last look pressed at this very place: a press within the
    // double-click time would be a double click, not a drag
    if (look > 0) WaitFor([] { return false; }, int(GetDoubleClickTime()) + 50);
    X().Button(1, true);
    Settle();
    for (int step = 1; step <= 6; ++step) {
      X().MoveTo(from.X + (to.X - from.X) * step / 6, from.Y + (to.Y - from.Y) * step / 6);
      Settle();
    }
    TqcGridColumnHeaderMovingObject* moving = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      moving = dynamic_cast<TqcGridColumnHeaderMovingObject*>(view->Site()->DragAndDropObject());
      return moving && moving->Destination() == cmdHeader && moving->DragImage().Visible() &&
             moving->Arrow(0).Visible() && moving->Arrow(1).Visible();
    }));
    EXPECT_EQ(moving->Column(), client);
    EXPECT_EQ(moving->DragImageOffset, TPoint(12, 5)) << "where the header was grabbed";

    // the image: the header's size, its grabbed point under the pointer
    EXPECT_TRUE(ScreenShows(moving->DragImage().Handle(), {moving->Arrow(0).Handle(), moving->Arrow(1).Handle()}));
    TRect image;
    GetWindowRect(moving->DragImage().Handle(), image);
    EXPECT_EQ(image.Width(), source.Width());
    EXPECT_EQ(image.Height(), source.Height());
    EXPECT_EQ(TPoint(image.Left, image.Top), TPoint(to.X - 12, to.Y - 5));

    // the arrows: above and below the header, centred on Action's left edge, green on the screen
    // whole, over the image where they meet it
    EXPECT_TRUE(ScreenShows(moving->Arrow(0).Handle()));
    EXPECT_TRUE(ScreenShows(moving->Arrow(1).Handle()));
    TRect up, down;
    GetWindowRect(moving->Arrow(0).Handle(), up);
    GetWindowRect(moving->Arrow(1).Handle(), down);
    int edge = OnScreen(TPoint(target.Left, 0)).X;
    EXPECT_LE(std::abs((up.Left + up.Right) / 2 - edge), 1);
    EXPECT_LE(std::abs((down.Left + down.Right) / 2 - edge), 1);
    EXPECT_EQ(up.Bottom, OnScreen(TPoint(0, target.Top)).Y) << "one arrow just above the header";
    EXPECT_EQ(down.Top, OnScreen(TPoint(0, target.Bottom)).Y) << "one just below it";
    EXPECT_TRUE(WaitFor([&] { return ShowsGreen(up) && ShowsGreen(down); }));

    TRect shot = window->BoundsRect();
    UnionRect(shot, shot, image);
    Shot("grid-header-drag-look" + std::to_string(look), shot);
    if (look < 3) {
      X().Key(ks::Escape, true);
      X().Key(ks::Escape, false);
      ASSERT_TRUE(WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; }));
      X().Button(1, false);
      Settle();
      EXPECT_EQ(HeaderCaptions(), before) << "Escape leaves the columns as they were";
    } else {
      X().Button(1, false);
      Settle();
    }
  }
  ASSERT_TRUE(WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; }));
  EXPECT_EQ(HeaderCaptions(), after);
  ASSERT_TRUE(ScreenShows(window->Handle()));
  Shot("grid-header-dropped", window->BoundsRect());
}
