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
    // the last look pressed at this very place: a press within the
    // double-click time would be a double click, not a drag
    if (look > 0) WaitFor([] { return false; }, int(GetDoubleClickTime()) + 50);
    PressAndDrag(from, to);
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

// Held at the right edge the columns scroll under the drag: the image is away
// while the pixels move and back after, and the server shows the scrolled grid
// as drawn, with no trace of the image carried along.
TEST_F(DisplayGridDrag, HeldAtTheEdgeTheColumnsScrollWithNoTraceOfTheImage) {
  view->OptionsView()->SetColumnAutoWidth(false);
  Column("RelayCode")->SetWidth(500);
  ASSERT_TRUE(ScreenShows(window->Handle()));
  auto* controller = static_cast<TqcGridTableController*>(view->Controller());
  const int maxLeftPos = controller->ContentWidth() - controller->VisibleWidth();
  ASSERT_GT(maxLeftPos, 100);
  std::vector<bool> imageShown;
  view->OnLeftPosChanged = [&](TObject*) {
    auto* moving = dynamic_cast<TqcGridColumnHeaderMovingObject*>(view->Site()->DragAndDropObject());
    imageShown.push_back(moving && moving->DragImage().Visible());
  };
  TRect source = HeaderCell(Column("ClientCode"));
  const TRect& data = view->ViewInfo()->ClientBounds;
  TPoint from = OnScreen(TPoint(source.Left + 12, source.Top + 5));
  TPoint to = OnScreen(TPoint(data.Right - 5, source.Top + 5));
  PressAndDrag(from, to);
  ASSERT_TRUE(WaitFor([&] { return controller->LeftPos() == maxLeftPos; })) << controller->LeftPos();
  auto* moving = dynamic_cast<TqcGridColumnHeaderMovingObject*>(view->Site()->DragAndDropObject());
  ASSERT_NE(moving, nullptr);
  ASSERT_FALSE(imageShown.empty());
  EXPECT_EQ(std::count(imageShown.begin(), imageShown.end(), true), 0) << "the image is away whenever the pixels move";
  ASSERT_TRUE(WaitFor([&] { return moving->DragImage().Visible(); })) << "and back once they have";
  EXPECT_TRUE(ScreenShows(window->Handle(), {moving->DragImage().Handle(), moving->Arrow(0).Handle(), moving->Arrow(1).Handle()}));
  EXPECT_TRUE(ScreenShows(moving->DragImage().Handle(), {moving->Arrow(0).Handle(), moving->Arrow(1).Handle()}));
  TRect image;
  GetWindowRect(moving->DragImage().Handle(), image);
  TRect shot = window->BoundsRect();
  UnionRect(shot, shot, image);
  Shot("grid-header-drag-scrolled", shot);
  X().Key(ks::Escape, true);
  X().Key(ks::Escape, false);
  ASSERT_TRUE(WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; }));
  X().Button(1, false);
  Settle();
  EXPECT_TRUE(ScreenShows(window->Handle()));
}

// Out of the window and on to the screen's corner, where the pointer stops:
// the image follows as far as the screen goes; released there, the column
// stays where it was (the view hides no column dropped away) and the server
// shows no window of the drag any more.
TEST_F(DisplayGridDrag, ADragTakenOffTheWindowToTheScreensCornerEndsWithNothingChanged) {
  view->OptionsCustomize()->SetColumnHiding(false);
  const std::vector<String> before = HeaderCaptions();
  TRect source = HeaderCell(Column("Action"));
  TPoint from = OnScreen(TPoint(source.Left + 12, source.Top + 5));
  TRect w = window->BoundsRect();
  PressAndDrag(from, TPoint(w.Right + 60, w.Top + 40));
  TqcGridColumnHeaderMovingObject* moving = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    moving = dynamic_cast<TqcGridColumnHeaderMovingObject*>(view->Site()->DragAndDropObject());
    return moving && moving->DragImage().Visible();
  }));
  EXPECT_TRUE(ScreenShows(moving->DragImage().Handle())) << "out of the window the image still shows";
  EXPECT_FALSE(moving->Arrow(0).Visible());
  // beyond the screen's top-left corner: the server keeps the pointer at 0,0
  for (int step = 1; step <= 4; ++step) {
    X().MoveTo(w.Right + 60 - (w.Right + 160) * step / 4, w.Top + 40 - (w.Top + 140) * step / 4);
    Settle();
  }
  TRect image;
  ASSERT_TRUE(WaitFor([&] {
    GetWindowRect(moving->DragImage().Handle(), image);
    return image.Left == -12 && image.Top == -5;
  })) << image.Left << "," << image.Top;
  const HWND shown = moving->DragImage().Handle();
  X().Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; }));
  EXPECT_EQ(HeaderCaptions(), before);
  EXPECT_FALSE(IsWindow(shown) && IsWindowVisible(shown));
  ASSERT_TRUE(WaitFor([&] {
    for (const TXServer::TArea& a : X().MappedWindows())
      if (a.x == -12 && a.y == -5) return false;
    return true;
  })) << "the server shows the image no more";
  EXPECT_TRUE(ScreenShows(window->Handle()));
}
