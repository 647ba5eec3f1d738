// Moving, grouping, ungrouping and hiding columns by dragging their headers on
// the history window: where each drop leaves every column, the event count,
// the drag image and the two arrows, drags that end with nothing changed, and
// the columns scrolling while a drag is held near an edge.
#include "test_grid_header_fixture.h"

namespace qcgridheadertest {
namespace {

// The history window's columns as made: Site grouped (and so out of the header).
std::vector<TColumnState> HistoryStates() {
  // The rows stand in the order the columns were made, the same order States() reads them in, so
  // the two vectors compare directly. Site keeps Visible true while grouped: being out of the
  // header shows in GroupIndex 0, not in Visible.
  return {{"Timestamp", 0, true, -1}, {"", 1, true, -1},  {"Action", 2, true, -1},
          {"Client", 3, true, -1},    {"Site", 4, true, 0}, {"Relay", 5, true, -1}};
}

// Supplies the drop points and the expected-state editing for the drag tests. The points are in
// site coordinates and are read from the view's present layout, so a test must ask for them after
// the grid is laid out and again after a layout changes.
class GridHeaderDrag : public GridHeaderMouse {
public:
  TqcGridTableView* MakeHistory() {
    // Make deletes the grid before it together with its view, so the handler has to be set again
    // on the new view. The count is cleared at the same time and covers one case alone.
    Make(qcgridsamples::MakeHistoryGrid, 12);
    events = 0;
    view->OnColumnPosChanged = [this](TqcGridTableView*, TqcGridColumn*) { ++events; };
    return view;
  }
  // Opens a customization form (a plain form here) at the grid's bottom-right.
  void OpenCustomizationForm() {
    // The hook is global to the controllers, not part of this grid, and must be set before
    // SetCustomization(true) asks for the form. It stays set for the later cases of a test until
    // TearDown clears it.
    qcGridTableControllerExtensions().CreateCustomizationForm = [](TqcGridTableController*) -> TCustomForm* {
      auto* f = new TForm(nullptr);
      f->SetBorderStyle(bsNone);
      return f;
    };
    Controller()->SetCustomization(true);
    Pump();
  }
  TPoint FormPoint() const {
    // Needs the form open. The point lies 40 pixels inside the form's top left corner and is
    // turned into site coordinates, because MoveTo and DragTo convert what they are given back to
    // the screen.
    TRect r = Controller()->CustomizationForm()->BoundsRect();
    return view->Site()->ScreenToClient(TPoint(r.Left + 40, r.Top + 40));
  }
  // Where the header takes a drop before its AIndex-th cell (past the end: after the last).
  TPoint HeaderZone(int AIndex) const {
    // AIndex counts header cells, not column indexes. With Site grouped the history header holds
    // five cells, so cell 4 is Relay although that column's Index is 5.
    TqcGridHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo();
    int y = (header->Bounds.Top + header->Bounds.Bottom) / 2;
    // Any index past the end gives a point 2 pixels inside the last cell's right edge, so
    // HeaderZone(99) means after the last column. Other indexes give a point 3 pixels inside the
    // cell's left edge.
    if (AIndex >= header->Count()) return TPoint(header->Items(header->Count() - 1)->Bounds.Right - 2, y);
    return TPoint(header->Items(AIndex)->Bounds.Left + 3, y);
  }
  TPoint GroupByBoxEnd() const {
    // Needs at least one grouped column, since the point is measured from the last item. The
    // history grid starts with Site there, so a column dropped here becomes the second level,
    // GroupIndex 1.
    TqcGridGroupByBoxViewInfo* box = view->ViewInfo()->GroupByBoxViewInfo();
    return TPoint(box->Items(box->Count() - 1)->Bounds.Right + 40, (box->Bounds.Top + box->Bounds.Bottom) / 2);
  }
  // Lies 30 pixels below the site's client area.
  TPoint OffTheGrid() const { return TPoint(200, view->Site()->ClientHeight() + 30); }
  TqcGridColumnHeaderMovingObject* Moving() const {
    // Gives null both when nothing is being dragged and when the drag is of another kind, such as
    // a sizing, so tests check it before using it.
    return dynamic_cast<TqcGridColumnHeaderMovingObject*>(Controller()->DragAndDropObject());
  }
  // Replaces the whole row of the column with that caption. The empty name is a real caption here,
  // that of the image column, and a name that is not in the list changes nothing.
  static void Set(std::vector<TColumnState>& AStates, const String& AName, int AIndex, bool AVisible, int AGroupIndex) {
    for (TColumnState& s : AStates)
      if (s.Name == AName) s = {AName, AIndex, AVisible, AGroupIndex};
  }
  int events = 0;
};

// Each case gets a new grid. Expect edits a copy of the starting state, so a column it does not
// mention is checked to have stayed exactly where it was.
TEST_F(GridHeaderDrag, DropsLeaveTheColumnsWhereTheRulesSay) {
  struct TCase {
    const char* Name;
    std::function<void(GridHeaderDrag*)> Act;
    std::function<void(std::vector<TColumnState>&)> Expect;
    // How often OnColumnPosChanged must fire: once for a drop that changes something, even when
    // several columns shift, and not at all for one that does not.
    int Events;
  } cases[] = {
      {"header to the group-by box: grouped, hidden under ColumnHidingOnGrouping",
       [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Action")), t->GroupByBoxEnd()); },
       [](std::vector<TColumnState>& s) { Set(s, "Action", 2, false, 1); }, 1},
      {"group-by box to header position 2: ungrouped, shown there",
       [](GridHeaderDrag* t) { t->Drag(t->Middle(t->GroupByBoxCell("Site")), t->HeaderZone(2)); },
       [](std::vector<TColumnState>& s) {
         // Site goes from index 4 to 2, so Action and Client move up by one, from 2 and 3 to 3 and
         // 4. Relay at 5 lies behind both places and keeps its index.
         Set(s, "Site", 2, true, -1);
         Set(s, "Action", 3, true, -1);
         Set(s, "Client", 4, true, -1);
       },
       1},
      {"a header within the header: Client first",
       [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Client")), t->HeaderZone(0)); },
       [](std::vector<TColumnState>& s) {
         // Client goes from index 3 to 0 and the three columns that stood before it each move up
         // by one.
         Set(s, "Client", 0, true, -1);
         Set(s, "Timestamp", 1, true, -1);
         Set(s, "", 2, true, -1);
         Set(s, "Action", 3, true, -1);
       },
       1},
      {"a header past the last one", [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Action")), t->HeaderZone(99)); },
       [](std::vector<TColumnState>& s) {
         // Action goes from index 2 to 5 and those after it move down by one. That includes the
         // grouped Site, from 4 to 3, although it has no cell in the header.
         Set(s, "Client", 2, true, -1);
         Set(s, "Site", 3, true, 0);
         Set(s, "Relay", 4, true, -1);
         Set(s, "Action", 5, true, -1);
       },
       1},
      {"on its own place", [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Action")), t->HeaderZone(2)); },
       [](std::vector<TColumnState>&) {}, 0},
      {"one place on, still its own place",
       [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Action")), t->HeaderZone(3)); },
       [](std::vector<TColumnState>&) {}, 0},
      {"off the grid with ColumnHiding off", [](GridHeaderDrag* t) { t->Drag(t->Middle(t->HeaderCell("Action")), t->OffTheGrid()); },
       [](std::vector<TColumnState>&) {}, 0},
      {"off the grid with ColumnHiding on",
       [](GridHeaderDrag* t) {
         // Set on this case's own grid, so the next case starts again from the sample's options.
         // The column keeps index 2 when hidden, so showing it again can bring it back to its
         // place.
         t->view->OptionsCustomize()->SetColumnHiding(true);
         t->Drag(t->Middle(t->HeaderCell("Action")), t->OffTheGrid());
       },
       [](std::vector<TColumnState>& s) { Set(s, "Action", 2, false, -1); }, 1},
      {"off the grid with the form open",
       [](GridHeaderDrag* t) {
         // The case leaves ColumnHiding as the sample has it. The open form alone is enough to let
         // a drop off the grid hide the column, where the same drop without it changes nothing.
         t->OpenCustomizationForm();
         t->Drag(t->Middle(t->HeaderCell("Action")), t->OffTheGrid());
       },
       [](std::vector<TColumnState>& s) { Set(s, "Action", 2, false, -1); }, 1},
      {"onto the open form",
       [](GridHeaderDrag* t) {
         t->OpenCustomizationForm();
         t->Drag(t->Middle(t->HeaderCell("Client")), t->FormPoint());
       },
       [](std::vector<TColumnState>& s) { Set(s, "Client", 3, false, -1); }, 1},
      {"group-by box item to the form: ungrouped, stays hidden",
       [](GridHeaderDrag* t) {
         // Dropping on the form clears both the grouping and Visible. The next case drops the same
         // item off the grid with no form open, and there the column comes back visible at its
         // index 4.
         t->OpenCustomizationForm();
         t->Drag(t->Middle(t->GroupByBoxCell("Site")), t->FormPoint());
       },
       [](std::vector<TColumnState>& s) { Set(s, "Site", 4, false, -1); }, 1},
      {"group-by box item off the grid: ungrouped and back in the header",
       [](GridHeaderDrag* t) { t->Drag(t->Middle(t->GroupByBoxCell("Site")), t->OffTheGrid()); },
       [](std::vector<TColumnState>& s) { Set(s, "Site", 4, true, -1); }, 1},
      {"Esc mid-drag",
       [](GridHeaderDrag* t) {
         // DragTo leaves the button down, which Drag would not, so Esc arrives in the middle of
         // the drag. The release that follows must then drop nothing, although the pointer is
         // still over the group-by box.
         t->DragTo(t->Middle(t->HeaderCell("Action")), t->GroupByBoxEnd());
         InputKeyStroke(VK_ESCAPE);
         t->Pump();
         t->Release();
       },
       [](std::vector<TColumnState>&) {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeHistory();
    std::vector<TColumnState> expected = HistoryStates();
    c.Expect(expected);
    c.Act(this);
    EXPECT_EQ(expected, States());
    EXPECT_EQ(c.Events, events);
    // Whether the drop counted, was refused or was called off, the controller must let go of both
    // the drag object and the pressed column, or the next press would start from stale state.
    EXPECT_EQ(nullptr, Controller()->DragAndDropObject());
    EXPECT_EQ(nullptr, Controller()->PressedColumn());
    EXPECT_EQ(soAscending, Column("Timestamp")->SortOrder()) << "a press that became a drag never sorts";
  }
}

TEST_F(GridHeaderDrag, AColumnDraggedOutOfTheFormLandsBeforeTheVisibleColumnAtTheZone) {
  MakeHistory();
  // A hidden column keeps its index, so Client still counts when the others are renumbered below.
  // The single event expected at the end also means that these two calls raise none.
  Column("Relay")->SetVisible(false);
  Column("Client")->SetVisible(false);
  Layout();
  OpenCustomizationForm();
  // the form's list hands its item over: the press is on the form, the drag runs on the site
  TPoint onForm = Screen(FormPoint());
  InputMouseMove(onForm.X, onForm.Y);
  InputMouseButton(ibLeft, true);
  Pump();
  // The plain form has no list to start a drag, so the test calls the controller itself. The
  // button has to be down already, because the release further on is what ends the drag.
  ASSERT_TRUE(Controller()->BeginColumnDrag(Column("Relay"), cckCustomizationForm, TPoint(5, 5), TSize{80, 18}));
  // over the form nothing would change: no arrows
  MoveTo(TPoint(FormPoint().X + 3, FormPoint().Y));
  EXPECT_EQ(cmdCustomizationForm, Moving()->Destination());
  EXPECT_FALSE(Moving()->CanDrop());
  // The header now shows Timestamp, the image column and Action, as Relay and Client are hidden
  // and Site is grouped. Cell 1 is therefore the image column.
  MoveTo(HeaderZone(1));
  EXPECT_TRUE(Moving()->Arrow(0).Visible());
  Release();
  std::vector<TColumnState> expected = HistoryStates();
  // before the image column; the hidden Client keeps its place among the others
  Set(expected, "Relay", 1, true, -1);
  // Relay comes from index 5 to 1, so the four columns at 1 to 4 move to 2 to 5, hidden and
  // grouped ones included.
  Set(expected, "", 2, true, -1);
  Set(expected, "Action", 3, true, -1);
  Set(expected, "Client", 4, false, -1);
  Set(expected, "Site", 5, true, 0);
  EXPECT_EQ(expected, States());
  EXPECT_EQ(1, events);
}

TEST_F(GridHeaderDrag, TheImageFollowsThePointerAndTwoGreenArrowsMarkTheDropPlace) {
  MakeHistory();
  TqcGridColumnHeaderViewInfo* action = HeaderCell("Action");
  TPoint grab = Middle(action);
  // How far the grab point lies from the cell's corner. The image has to keep this distance from
  // the pointer: grabbed 12 pixels from the left edge, its left side stays 12 pixels left of the
  // pointer.
  TPoint offset(grab.X - action->Bounds.Left, grab.Y - action->Bounds.Top);
  TSize size{action->Bounds.Width(), action->Bounds.Height()};
  DragTo(grab, HeaderZone(0));
  TqcGridColumnHeaderMovingObject* moving = Moving();
  ASSERT_NE(nullptr, moving);
  EXPECT_EQ(cmdHeader, moving->Destination());
  EXPECT_EQ(0, moving->DestinationIndex());
  ASSERT_TRUE(moving->DragImage().Visible());
  TRect image;
  GetWindowRect(moving->DragImage().Handle(), image);
  // GetWindowRect answers in screen coordinates, so the pointer's last place is converted before
  // the two are compared.
  TPoint pointer = Screen(HeaderZone(0));
  EXPECT_EQ(TRect(pointer.X - offset.X, pointer.Y - offset.Y, pointer.X - offset.X + size.cx, pointer.Y - offset.Y + size.cy),
            image);
  // one arrow above and one below the header at the first cell's left edge,
  // kept inside the site horizontally
  TqcGridHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo();
  TRect above = moving->ArrowBounds(0), below = moving->ArrowBounds(1);
  // An arrow is 11 wide and 9 high and normally reaches 5 pixels left and 6 right of the drop
  // line. At a line of 0 that would be -5 to 6, so it is shifted to 0 to 11.
  EXPECT_EQ(TRect(0, header->Bounds.Top - 9, 11, header->Bounds.Top), above);
  EXPECT_EQ(TRect(0, header->Bounds.Bottom, 11, header->Bounds.Bottom + 9), below);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(moving->Arrow(i).Visible());
    // The point 5, 4 is the centre of the 11 by 9 window. The outline is read on the row farthest
    // from the header: row 0 for the upper arrow, row 8 for the lower one.
    EXPECT_EQ(RGB(0, 255, 0), GetWindowPixel(moving->Arrow(i).Handle(), 5, 4)) << "filled green";
    EXPECT_EQ(RGB(0, 0, 0), GetWindowPixel(moving->Arrow(i).Handle(), 3, i == 0 ? 0 : 8)) << "outlined black";
  }
  // the group-by box: the line 2 pixels right of the last item
  MoveTo(GroupByBoxEnd());
  EXPECT_EQ(cmdGroupByBox, moving->Destination());
  const TRect& site = GroupByBoxCell("Site")->Bounds;
  // With the item's right edge at 100 the line is at 102 and the arrow covers 97 to 108. Nothing
  // is shifted here, as the site's edge is not near.
  EXPECT_EQ(TRect(site.Right + 2 - 5, site.Top - 9, site.Right + 2 + 6, site.Top), moving->ArrowBounds(0));
  // its own place: no arrows
  MoveTo(HeaderZone(3));
  EXPECT_FALSE(moving->Arrow(0).Visible());
  EXPECT_FALSE(moving->Arrow(1).Visible());
  // The drag object goes with the release, so moving may not be used after this line and the check
  // asks the controller instead.
  Release();
  EXPECT_EQ(nullptr, Controller()->DragAndDropObject()) << "the drag and its windows are gone";
}

TEST_F(GridHeaderDrag, TheArrowPolygonHasSevenPointsInItsBox) {
  // Goes through all four shapes. Lying arrows have the box turned, 9 wide and 11 high instead of
  // 11 by 9, and the upper limits are exclusive because the points are pixels inside that box.
  for (bool vertical : {false, true})
    for (bool first : {false, true}) {
      std::vector<TPoint> points = TqcCustomGridMovingObject::ArrowPoints(vertical, first);
      ASSERT_EQ(7u, points.size());
      for (const TPoint& p : points) {
        EXPECT_GE(p.X, 0);
        EXPECT_GE(p.Y, 0);
        EXPECT_LT(p.X, vertical ? 9 : 11);
        EXPECT_LT(p.Y, vertical ? 11 : 9);
      }
    }
}

TEST_F(GridHeaderDrag, ADragOutlivesALayoutAndEndsWhenItsColumnOrViewGoes) {
  MakeHistory();
  // the data may change and the view lay itself out again at any time
  DragTo(Middle(HeaderCell("Action")), HeaderZone(0));
  // Expanding group 0 changes the rows while the button is down, and the layout after it measures
  // the view anew. The drop must still group Action as the second level. The qualified name picks
  // the base class's DataController.
  view->TqcCustomGridView::DataController()->ChangeExpanding(0, true, false);
  Layout();
  MoveTo(GroupByBoxEnd());
  Release();
  EXPECT_EQ(1, Column("Action")->GroupIndex());

  MakeHistory();
  DragTo(Middle(HeaderCell("Client")), GroupByBoxEnd());
  ASSERT_NE(nullptr, Moving());
  TqcGridColumn* client = Column("Client");
  // Taken out of the list before the delete, because States() reads through these pointers.
  made.erase(std::find(made.begin(), made.end(), client));
  delete client;
  EXPECT_EQ(nullptr, Controller()->DragAndDropObject());
  // The button is still down from the cancelled drag. Letting it go must neither group a column
  // nor raise an event.
  Release();
  EXPECT_EQ(-1, Column("Action")->GroupIndex());
  EXPECT_EQ(0, events);

  MakeHistory();
  DragTo(Middle(HeaderCell("Client")), GroupByBoxEnd());
  // From here view points to a deleted object, so only Release may follow: MoveTo and Press would
  // go through the view's site. The null below keeps TearDown from deleting the grid a second
  // time.
  delete grid;
  grid = nullptr;
  Release();
  samples.clear();
  grid = new TqcGrid(form);
}

// Drags whose pointer leaves the window or the screen: while away the drag
// goes on (the site keeps the mouse, the image follows, no arrows mark a drop
// place); it ends where it is released, or is called off with nothing changed
// when another window or program takes the mouse.
class GridHeaderDragAway : public GridHeaderDrag {
public:
  // Selects how Check ends a drag whose pointer is already away. The first two let the button go
  // normally, the other two take the mouse from the site before the button comes up.
  enum TEnd { Released, BackOnTheHeader, OtherWindowTakesTheMouse, ProgramLosesTheFocus };
  struct TCase {
    const char* Name;
    bool Hiding;  // ColumnHiding
    TPoint Away;  // where the pointer goes, in screen coordinates
    TEnd End;
    bool Changed;  // Action hidden (released away) or first (back on the header)
  };
  // In screen coordinates. The form starts at 100 and is 600 wide, so 780 is 80 pixels past its
  // right edge, while 200 is still level with it.
  const TPoint rightOfWindow{100 + 600 + 80, 200}, offScreen{-60, -40};
  TPoint PastScreen() const { return TPoint(GetSystemMetrics(SM_CXSCREEN) + 50, GetSystemMetrics(SM_CYSCREEN) + 50); }

  void Check(const TCase& c) {
    SCOPED_TRACE(c.Name);
    MakeHistory();
    view->OptionsCustomize()->SetColumnHiding(c.Hiding);
    TqcGridColumnHeaderViewInfo* action = HeaderCell("Action");
    TPoint grab = Middle(action);
    TPoint offset(grab.X - action->Bounds.Left, grab.Y - action->Bounds.Top);
    // Away is a screen point and DragTo expects site coordinates, which it converts back, so the
    // pointer ends exactly at Away.
    DragTo(grab, view->Site()->ScreenToClient(c.Away));
    TqcGridColumnHeaderMovingObject* moving = Moving();
    ASSERT_NE(nullptr, moving);
    EXPECT_EQ(view->Site()->Handle(), GetCapture()) << "the site keeps the mouse";
    EXPECT_EQ(cmdNone, moving->Destination());
    // With the pointer over no destination, a drop can do nothing but hide the column, so it is
    // allowed exactly when ColumnHiding is on.
    EXPECT_EQ(c.Hiding, moving->CanDrop());
    ASSERT_TRUE(moving->DragImage().Visible());
    TRect image;
    GetWindowRect(moving->DragImage().Handle(), image);
    EXPECT_EQ(TPoint(c.Away.X - offset.X, c.Away.Y - offset.Y), TPoint(image.Left, image.Top)) << "the image follows";
    EXPECT_FALSE(moving->Arrow(0).Visible());
    EXPECT_FALSE(moving->Arrow(1).Visible());
    // The handles are copied while the drag still exists. Once it is over, moving can no longer be
    // asked, but Windows can still tell whether these windows are left.
    const HWND shown[] = {moving->DragImage().Handle(), moving->Arrow(0).Handle(), moving->Arrow(1).Handle()};
    switch (c.End) {
      case Released: Release(); break;
      case BackOnTheHeader:
        MoveTo(HeaderZone(0));
        Release();
        break;
      case OtherWindowTakesTheMouse: {
        // Placed clear of the grid's form, which ends at 700 across and 460 down. SetCapture takes
        // the mouse from the site, which calls the drag off, and the capture is given back before
        // this form is destroyed at the end of the block.
        TForm other(nullptr);
        other.SetBounds(720, 500, 80, 60);
        other.Show();
        Pump();
        SetCapture(other.Handle());
        Pump();
        ReleaseCapture();
        Release();
        break;
      }
      case ProgramLosesTheFocus:
        // The button comes up while the program is inactive. Activating it again afterwards gives
        // the next case an active program to start from.
        InputAppDeactivated();
        Pump();
        Release();
        InputAppActivated(form->Handle());
        Pump();
        break;
    }
    std::vector<TColumnState> expected = HistoryStates();
    if (c.Changed && c.End == BackOnTheHeader) {
      Set(expected, "Action", 0, true, -1);
      Set(expected, "Timestamp", 1, true, -1);
      Set(expected, "", 2, true, -1);
    } else if (c.Changed) {
      // Released away, Action is hidden and keeps index 2, so no other column moves.
      Set(expected, "Action", 2, false, -1);
    }
    EXPECT_EQ(expected, States());
    EXPECT_EQ(c.Changed ? 1 : 0, events);
    EXPECT_EQ(nullptr, Controller()->DragAndDropObject()) << "the drag is over";
    EXPECT_EQ(ddsNone, view->Site()->DragAndDropState());
    EXPECT_NE(view->Site()->Handle(), GetCapture()) << "the mouse is free";
    for (HWND w : shown) EXPECT_FALSE(IsWindow(w) && IsWindowVisible(w)) << "no window of the drag left on the screen";
    EXPECT_EQ(soAscending, Column("Timestamp")->SortOrder()) << "nothing sorted";
    // Without this the next case's press could count as the second of a double click.
    AdvanceManualClock(1000);
  }
};

TEST_F(GridHeaderDragAway, DragsThatLeaveTheWindowOrTheScreenEndWhereReleased) {
  const TCase cases[] = {
      {"out of the window, released there", false, rightOfWindow, Released, false},
      {"out of the window, released there, ColumnHiding on", true, rightOfWindow, Released, true},
      {"out of the window and back onto the header", false, rightOfWindow, BackOnTheHeader, true},
      {"above and left of the screen, released there", false, offScreen, Released, false},
      {"past the screen's far corner, released there, ColumnHiding on", true, PastScreen(), Released, true},
      {"past the screen's far corner and back onto the header", true, PastScreen(), BackOnTheHeader, true},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(GridHeaderDragAway, ACaptureTakenMidDragCallsTheDragOff) {
  // Both cases have ColumnHiding on, so a normal release at this point would hide Action.
  // Unchanged columns therefore prove that the drag was called off, not merely that the drop was
  // refused.
  const TCase cases[] = {
      {"out of the window, another window takes the mouse", true, rightOfWindow, OtherWindowTakesTheMouse, false},
      {"out of the window, the program loses the focus", true, rightOfWindow, ProgramLosesTheFocus, false},
  };
  for (const TCase& c : cases) Check(c);
}

class GridDragScrolling : public GridHeaderDrag {
public:
  // The sites window with columns wider than the view.
  void MakeWide() {
    Make(qcgridsamples::MakeSitesGrid, 20);
    // With automatic widths the columns would be fitted into the view and there would be nothing
    // to scroll.
    view->OptionsView()->SetColumnAutoWidth(false);
    Column("Name")->SetWidth(900);
    Layout();
    // The farthest the columns can scroll: content 1000 wide in a view of 540 gives 460. The check
    // below makes sure there is room for several ticks of ten pixels.
    maxLeftPos = Controller()->ContentWidth() - Controller()->VisibleWidth();
    ASSERT_GT(maxLeftPos, 100);
  }
  int maxLeftPos = 0;
};

TEST_F(GridDragScrolling, HeldAtTheRightEdgeTheColumnsMoveTenPixelsATickUpToTheEnd) {
  MakeWide();
  std::vector<bool> imageShown;
  // Runs inside the position change, so it records whether the image was visible at that very
  // moment. It was hidden then and is shown again once the tick is done.
  view->OnLeftPosChanged = [&](TObject*) { imageShown.push_back(Moving() && Moving()->DragImage().Visible()); };
  const TRect& data = view->ViewInfo()->ClientBounds;
  DragTo(Middle(HeaderCell("Code")), TPoint(data.Right - 5, Middle(HeaderCell("Code")).Y));
  EXPECT_EQ(gsdRight, Controller()->DragAndDropScrollDirection());
  // Reaching the edge only starts the timer. The first ten pixels come with the first tick, not
  // with the mouse move.
  EXPECT_EQ(0, Controller()->LeftPos());
  AdvanceManualClock(qcGridDragScrollInterval);
  EXPECT_EQ(10, Controller()->LeftPos());
  AdvanceManualClock(qcGridDragScrollInterval);
  EXPECT_EQ(20, Controller()->LeftPos());
  ASSERT_EQ(2u, imageShown.size());
  EXPECT_FALSE(imageShown[0]) << "the image is away while the pixels move";
  EXPECT_TRUE(Moving()->DragImage().Visible()) << "and back after";
  // More ticks than needed, to run into the end. With a limit of 437, 48 ticks follow the 20
  // pixels already done and would reach 500, but the position stops at 437.
  AdvanceManualClock(qcGridDragScrollInterval * (maxLeftPos / 10 + 5));
  EXPECT_EQ(maxLeftPos, Controller()->LeftPos());
  Release();
  EXPECT_EQ(nullptr, Controller()->DragAndDropScrollTimer()) << "the timer lives only while a drag scrolls";
}

TEST_F(GridDragScrolling, HeldTenPixelsInsideTheLeftEdgeAtTheStartNothingMoves) {
  MakeWide();
  const TRect& data = view->ViewInfo()->ClientBounds;
  DragTo(Middle(HeaderCell("Name")), TPoint(data.Left + 10, Middle(HeaderCell("Code")).Y));
  EXPECT_EQ(gsdLeft, Controller()->DragAndDropScrollDirection());
  // The direction is set although the columns are already at the start. Five ticks would be 50
  // pixels, yet the position may not go below 0.
  AdvanceManualClock(qcGridDragScrollInterval * 5);
  EXPECT_EQ(0, Controller()->LeftPos());
  // back in the middle the scrolling stops
  MoveTo(TPoint((data.Left + data.Right) / 2, Middle(HeaderCell("Code")).Y));
  EXPECT_EQ(gsdNone, Controller()->DragAndDropScrollDirection());
  Release();
}

}  // namespace
}  // namespace qcgridheadertest
