// The customization form of a table view on the history sample form: where
// it opens, which columns it lists and how the list follows the view, its
// close box, the view going while it is open, dragging columns out of it and
// onto it with the mouse, and what it paints in every look.
#include <cstdlib>

#include "editors/qcEditors.h"
#include "grid/qcGridTableCustomizationForm.h"
#include "grid/qcGridTableViewController.h"
#include "grid_sample_forms.h"
#include "grid_test_support.h"

namespace qcgridsamples {
namespace {

// Builds a small history grid on a real form, drives it with synthesized mouse input and reads the
// results back from the customization form, the view's headers and the painted pixels. A test
// calls Open, which switches customization on through the controller, and then works with the form
// it returns. That form ends when customization is switched off, so its pointer must be fetched
// again after each reopening. Press leaves the left button down, and DragTo or an explicit release
// has to follow it. Coordinates passed to the mouse helpers are screen coordinates.
class GridCustomization : public qcgridtest::QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
    qcInitializeGridTableCustomizationForm();
    // The form ends at x = 700 (100 + 600), so a customization form moved to x = 720 lies clear of
    // it and can be a drop target outside the grid.
    form->SetBounds(100, 100, 600, 340);
    grid->SetBounds(10, 10, 560, 300);
    sample = MakeHistoryGrid(grid, form, 12);
    view = sample.View;
    grid->SetActiveLevel(view->Level());
    ShowForm();
    // Counting starts only once the form is shown, so the first opening brings the counter to 1
    // and the following close to 2.
    view->OnCustomization = [this](TObject*) { ++customizationEvents; };
  }
  void TearDown() override {
    // Deleting a null pointer does nothing, so a test that has already deleted the form and
    // cleared the pointer can still pass through here. The sample is reset because its pointers
    // lead into what went with the form.
    delete form;
    form = nullptr;
    sample = TSampleGrid();
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(view->Controller()); }
  // Returns null when the controller has no form or one of another class, which is why callers
  // assert the result before using it.
  TqcGridTableCustomizationForm* Open() {
    Controller()->SetCustomization(true);
    Pump();
    return dynamic_cast<TqcGridTableCustomizationForm*>(Controller()->CustomizationForm());
  }
  TqcGridColumn* Column(const char* AName) {
    // "RelayCode" is looked up as "HistoryGridTableView1ColumnRelayCode". A miss is recorded as a
    // failure, but the test goes on and gets null back.
    TqcGridColumn* c = view->FindColumnByName(String("HistoryGridTableView1Column") + AName);
    EXPECT_NE(nullptr, c) << AName;
    return c;
  }
  // The list's captions in its order, "|"-separated.
  static String Listed(TqcGridTableCustomizationForm* AForm) {
    TStrings& items = AForm->ColumnsListBox()->Items();
    String s;
    // The separator goes before each entry but the first, so two entries read "Action|Relay" and
    // an empty list reads "".
    for (int i = 0; i < items.Count(); ++i) s += (i ? "|" : "") + items.Get(i);
    return s;
  }
  void Press(const TPoint& AScreen) {
    // The move is pumped before the button goes down, so the press meets a mouse that has already
    // arrived at the point.
    InputMouseMove(AScreen.X, AScreen.Y);
    Pump();
    InputMouseButton(ibLeft, true);
    Pump();
  }
  // Moves in a few steps (each one seen by whoever holds the mouse), then releases.
  void DragTo(const TPoint& AFrom, const TPoint& ATo) {
    for (int step = 1; step <= 4; ++step) {
      // Multiplying before dividing makes the last step land exactly on the target: from 100 to
      // 110 the stops are 102, 105, 107 and 110.
      InputMouseMove(AFrom.X + (ATo.X - AFrom.X) * step / 4, AFrom.Y + (ATo.Y - AFrom.Y) * step / 4);
      Pump();
    }
    InputMouseButton(ibLeft, false);
    Pump();
  }
  TPoint HeaderCenter(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    EXPECT_NE(nullptr, cell);
    // A column without a header cell in the current layout gives a default point after the
    // recorded failure, instead of a null dereference.
    if (!cell) return TPoint();
    TRect r = cell->Bounds;
    return view->Site()->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  // AIndex counts in the list's caption order, not in the view's column order: with "Action|Relay"
  // listed, 1 is Relay.
  TPoint ListItemCenter(TqcGridTableCustomizationForm* AForm, int AIndex) {
    TqcCustomGridTableItemsListBox* list = AForm->ColumnsListBox();
    TRect r = list->ItemRect(AIndex);
    return list->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  // The image column has an empty caption and appears as "". The grouped Site column is not among
  // the visible columns, so it is missing here until it is ungrouped and shown.
  std::vector<String> HeaderCaptions() {
    std::vector<String> captions;
    for (int i = 0; i < view->VisibleColumnCount(); ++i) captions.push_back(view->VisibleColumns(i)->Caption());
    return captions;
  }
  TSampleGrid sample;
  // Set to null by the test that deletes the view, which then uses it to tell that a new sample
  // must be built.
  TqcGridTableView* view = nullptr;
  int customizationEvents = 0;
};

TEST_F(GridCustomization, OpensFirstAtTheGridsBottomRightAndAgainWhereItWasLeft) {
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, customizationEvents);
  EXPECT_EQ("Customization", f->Caption());
  EXPECT_EQ(bsSizeToolWin, f->BorderStyle());
  EXPECT_TRUE(f->Visible());
  // The first opening lays a form 180 wide and 300 high with its bottom right corner on that of
  // the grid's client area.
  TPoint corner = grid->ClientToScreen(TPoint(grid->ClientWidth(), grid->ClientHeight()));
  EXPECT_EQ(TRect(corner.X - 180, corner.Y - 300, corner.X, corner.Y), f->BoundsRect());
  // the page control fills the client area less the margin, the list its page
  int margin = f->Margin();
  EXPECT_GT(margin, 0);
  TRect inside = f->ClientRect();
  // Negative amounts shrink the rectangle, here by the margin on each of the four sides.
  InflateRect(inside, -margin, -margin);
  EXPECT_EQ(inside, f->PageControl()->BoundsRect());
  EXPECT_EQ("Columns", f->ColumnsPage()->Caption());
  EXPECT_EQ(f->ColumnsPage(), f->PageControl()->ActivePage());
  EXPECT_EQ(f->ColumnsPage()->ClientRect(), f->ColumnsListBox()->BoundsRect());
  // moved and sized by the user, switched off, switched on: where it was
  TRect moved(200, 150, 420, 500);
  f->SetBoundsRect(moved);
  Pump();
  inside = f->ClientRect();
  InflateRect(inside, -margin, -margin);
  EXPECT_EQ(inside, f->PageControl()->BoundsRect()) << "the page control follows the form's size";
  Controller()->SetCustomization(false);
  // Checked without pumping: the controller must have let go of the form by the time the switch
  // returns.
  EXPECT_EQ(nullptr, Controller()->CustomizationForm());
  EXPECT_EQ(2, customizationEvents);
  f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(moved, f->BoundsRect());
}

TEST_F(GridCustomization, ListsTheColumnsNotShownByCaptionButNeverHiddenOnes) {
  // The steps run in order on one open form and each starts from the state the last one left, so
  // moving or removing one changes what the later ones expect.
  struct {
    const char* what;
    std::function<void()> change;
    const char* listed;
  } steps[] = {
      {"nothing hidden: an empty list (the grouped Site stays visible)", [] {}, ""},
      {"Relay hidden", [&] { Column("RelayCode")->SetVisible(false); }, "Relay"},
      {"Action hidden: sorted by caption", [&] { Column("Action")->SetVisible(false); }, "Action|Relay"},
      {"a hidden column renamed", [&] { Column("RelayCode")->SetCaption("Gateway"); }, "Action|Gateway"},
      {"Hidden is never listed", [&] { Column("Action")->SetHidden(true); }, "Gateway"},
      {"the preview column is never listed",
       [&] {
         // Hidden alone, this column would be listed as "Client"; being the preview column is what
         // keeps it out.
         Column("ClientCode")->SetVisible(false);
         view->Preview()->SetColumn(Column("ClientCode"));
       },
       "Gateway"},
      {"shown again: it leaves the list", [&] { Column("RelayCode")->SetVisible(true); }, ""},
      {"a hidden column freed: it leaves the list",
       [&] {
         // Clearing the preview column lets the hidden ClientCode into the list beside Timestamp,
         // so that the next step can free a column that is listed.
         Column("Timestamp")->SetVisible(false);
         view->Preview()->SetColumn(nullptr);
       },
       "Client|Timestamp"},
      {"", [&] { delete Column("ClientCode"); }, "Timestamp"},
  };
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    Pump();
    EXPECT_EQ(s.listed, Listed(f));
    // The text of an entry and the column behind it must stay paired, or a drag would pick up a
    // different column from the one the user sees.
    for (int i = 0; i < f->ColumnsListBox()->Items().Count(); ++i)
      EXPECT_EQ(f->ColumnsListBox()->Items().Get(i), f->ColumnsListBox()->ItemOf(i)->Caption());
  }
}

TEST_F(GridCustomization, WithoutColumnMovingTheFormShowsNoColumnsTab) {
  // The option is changed before the form opens, so the form is created without the tab instead of
  // losing it later.
  view->OptionsCustomize()->SetColumnMoving(false);
  Column("RelayCode")->SetVisible(false);
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, f->PageControl()->Tabs().Count());
  EXPECT_EQ(nullptr, f->PageControl()->ActivePage());
  EXPECT_FALSE(f->ColumnsPage()->Visible());
  // switched on while open: the tab shows with the next change of the columns
  view->OptionsCustomize()->SetColumnMoving(true);
  Column("Action")->SetVisible(false);
  Pump();
  EXPECT_EQ(1, f->PageControl()->Tabs().Count());
  EXPECT_EQ(f->ColumnsPage(), f->PageControl()->ActivePage());
  // Relay was hidden while there was no tab, yet it is listed together with Action once the tab
  // shows.
  EXPECT_EQ("Action|Relay", Listed(f));
}

TEST_F(GridCustomization, ItsCloseBoxSwitchesTheCustomizationOffAndKeepsTheBounds) {
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  bool gone = false;
  // The flag tells of the form's destruction without touching the freed pointer. The bounds are
  // copied beforehand for the same reason.
  f->RegisterDestroyFlag(&gone);
  TRect bounds = f->BoundsRect();
  TPoint box = CloseBoxPoint(f->Handle());
  ASSERT_NE(TPoint(-1, -1), box);
  Press(box);
  // The release completes the click on the close box; Press alone only holds the button down
  // there.
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_TRUE(gone);
  EXPECT_FALSE(Controller()->Customization());
  EXPECT_EQ(2, customizationEvents);
  // The form is gone by now, so its last bounds are read from the controller, which uses them for
  // the next opening.
  EXPECT_EQ(bounds, Controller()->CustomizationFormBounds());
}

TEST_F(GridCustomization, TheViewGoingFreesTheFormFirstEvenWithItsCloseUnderWay) {
  for (bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closed, its release still queued" : "open");
    // The first round uses the view from SetUp and deletes it, so the second round needs a new
    // sample on the same grid.
    if (!view) {
      sample = MakeHistoryGrid(grid, form, 12);
      view = sample.View;
      grid->SetActiveLevel(view->Level());
      Pump();
    }
    Column("RelayCode")->SetVisible(false);
    TqcGridTableCustomizationForm* f = Open();
    ASSERT_NE(nullptr, f);
    bool gone = false;
    f->RegisterDestroyFlag(&gone);
    int events = 0;
    // This replaces the handler from SetUp after the form has opened, so only notices sent while
    // the form or the view is going are counted.
    view->OnCustomization = [&](TObject*) { ++events; };
    // Close leaves the form alive with its release queued, so the flag is still false just below.
    // Deleting the view then has to free the form at once.
    if (closing) f->Close();
    EXPECT_FALSE(gone);
    delete view;
    view = nullptr;
    EXPECT_TRUE(gone);
    // Pumping now would deliver a release still queued for the freed form, so this also proves
    // that none is left behind.
    Pump();
    EXPECT_EQ(0, events) << "the going view hears nothing of it";
  }
  // the whole window with an open form goes as well
  sample = MakeHistoryGrid(grid, form, 12);
  view = sample.View;
  grid->SetActiveLevel(view->Level());
  Pump();
  // The form is left open on purpose, so that deleting the window has to take the grid, the view
  // and the customization form down together.
  ASSERT_NE(nullptr, Open());
  delete form;
  form = nullptr;
  Pump();
}

// As a new user would: with the form open, drag Relay's header off the grid
// onto the form (it hides and is listed), then drag it from the form back
// between Timestamp's and the image's headers.
TEST_F(GridCustomization, AHeaderDraggedOntoTheFormHidesAndComesBackFromIt) {
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  f->SetBoundsRect(TRect(720, 120, 900, 420));  // beside the grid, as a user puts it
  Pump();
  TqcGridColumn* relay = Column("RelayCode");
  ASSERT_EQ((std::vector<String>{"Timestamp", "", "Action", "Client", "Relay"}), HeaderCaptions());
  TPoint start = HeaderCenter(relay);
  TRect onForm = f->ColumnsListBox()->ClientRect();
  // Ten pixels above the list's lower edge, at half its width. The list is still empty, so the
  // drop lands on its free area.
  TPoint target = f->ColumnsListBox()->ClientToScreen(TPoint(onForm.Right / 2, onForm.Bottom - 10));
  int moves = 0;
  // One notice is expected for each finished drag, for the one that hides the column as well as
  // for the one that shows it again.
  view->OnColumnPosChanged = [&](TqcGridTableView*, TqcGridColumn*) { ++moves; };
  Press(start);
  DragTo(start, target);
  EXPECT_FALSE(relay->Visible());
  EXPECT_EQ((std::vector<String>{"Timestamp", "", "Action", "Client"}), HeaderCaptions());
  EXPECT_EQ("Relay", Listed(f));
  EXPECT_EQ(1, moves);

  // back from the form onto the image column's header: before it
  Press(ListItemCenter(f, 0));
  // The list remembers the pressed entry from the press on and forgets it, back to -1, when the
  // drag has ended.
  EXPECT_EQ(0, f->ColumnsListBox()->DragAndDropItemIndex());
  TqcGridColumn* image = Column("ActionImg");
  TPoint imageHeader = HeaderCenter(image);
  TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(image);
  ASSERT_NE(nullptr, cell);
  // Two pixels inside the left edge of the image header selects the place before it. Only X is
  // taken from this conversion; the height is that of the header's middle.
  TPoint drop(view->Site()->ClientToScreen(TPoint(cell->Bounds.Left + 2, 0)).X, imageHeader.Y);
  DragTo(ListItemCenter(f, 0), drop);
  EXPECT_EQ(-1, f->ColumnsListBox()->DragAndDropItemIndex());
  EXPECT_TRUE(relay->Visible());
  EXPECT_EQ((std::vector<String>{"Timestamp", "Relay", "", "Action", "Client"}), HeaderCaptions());
  EXPECT_EQ("", Listed(f));
  EXPECT_EQ(2, moves);
  EXPECT_TRUE(Controller()->Customization()) << "the form stays open";
}

// The grouped Site dragged from the group-by box onto the form: ungrouped,
// it stays hidden and the form lists it.
TEST_F(GridCustomization, AGroupDraggedOntoTheFormUngroupsAndStaysHidden) {
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  f->SetBoundsRect(TRect(720, 120, 900, 420));
  Pump();
  TqcGridColumn* site = Column("SiteCode");
  ASSERT_EQ(0, site->GroupIndex());
  TqcGridGroupByBoxViewInfo* box = view->ViewInfo()->GroupByBoxViewInfo();
  // Site is the only grouping column, so item 0 of the box is its cell.
  ASSERT_EQ(1, box->Count());
  TRect r = box->Items(0)->Bounds;
  TPoint start = view->Site()->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  Press(start);
  DragTo(start, f->ColumnsListBox()->ClientToScreen(TPoint(40, 100)));
  EXPECT_EQ(-1, site->GroupIndex());
  EXPECT_FALSE(site->Visible());
  // The headers are the same as before the drag because a grouped column had none. Ungrouping
  // without hiding would have added Site here.
  EXPECT_EQ((std::vector<String>{"Timestamp", "", "Action", "Client", "Relay"}), HeaderCaptions());
  EXPECT_EQ("Site", Listed(f));
}

TEST_F(GridCustomization, AnEntryPressedAndReleasedInPlaceStartsNoDrag) {
  Column("RelayCode")->SetVisible(false);
  Column("Action")->SetVisible(false);
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  f->SetBoundsRect(TRect(720, 120, 900, 420));
  Pump();
  TPoint p = ListItemCenter(f, 1);
  Press(p);
  EXPECT_EQ(1, f->ColumnsListBox()->DragAndDropItemIndex());
  InputMouseMove(p.X + 1, p.Y);  // inside the drag threshold, on the same entry
  Pump();
  EXPECT_EQ(1, f->ColumnsListBox()->DragAndDropItemIndex());
  // The list only remembers the entry; the drag itself is a state of the view's site, which stays
  // at none until the mouse leaves the threshold.
  EXPECT_EQ(ddsNone, view->Site()->DragAndDropState());
  InputMouseButton(ibLeft, false);
  Pump();
  EXPECT_EQ(-1, f->ColumnsListBox()->DragAndDropItemIndex());
  EXPECT_EQ(ddsNone, view->Site()->DragAndDropState());
  EXPECT_EQ("Action|Relay", Listed(f));
  EXPECT_EQ(1, f->ColumnsListBox()->ItemIndex()) << "a press selects the entry as in any list";
}

// Three hidden columns, in the four looks, enabled and disabled, with a
// focused entry; saved when QM_GRID_PNG_DIR is set.
TEST_F(GridCustomization, ThreeHiddenColumnsDrawnAsHeaderCellsInEveryLook) {
  for (const char* name : {"Action", "ClientCode", "RelayCode"}) Column(name)->SetVisible(false);
  view->OptionsView()->SetHeaderEndEllipsis(true);
  // The long caption must be cut off in the narrow list. It still begins with "Client", so it
  // sorts between Action and Relay.
  Column("ClientCode")->SetCaption("Client with a caption far too long for the list");
  TqcGridTableCustomizationForm* f = Open();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ("Action|Client with a caption far too long for the list|Relay", Listed(f));
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  TqcCustomGridTableItemsListBox* list = f->ColumnsListBox();
  for (int look = 0; look < 4; ++look)
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(testing::Message() << "look " << look << (enabled ? "" : " disabled"));
      // Looks 0 to 2 are the painter kinds with the native style off, and look 3 is the native
      // style.
      if (look < 3) {
        grid->LookAndFeel()->SetNativeStyle(false);
        grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      } else {
        grid->LookAndFeel()->SetNativeStyle(true);
      }
      // The list's border and item height depend on the look, so the lists are refreshed before
      // either is checked.
      f->RefreshLists();
      list->SetEnabled(enabled);
      // A disabled control cannot take the focus, so the entry is focused and selected only in the
      // enabled round.
      if (enabled) {
        list->SetFocus();
        list->SetItemIndex(1);
      }
      f->Repaint();
      Pump();
      // Pending painting is forced out here, since the checks below read pixels from the window.
      UpdateWindow(f->Handle());
      // a thick border of the look is the list's border, else a thin edge
      TqcLookAndFeelPainterClass painter = grid->GetLookAndFeelPainter();
      EXPECT_EQ(painter->BorderSize() > 1 ? bsSingle : bsNone, list->BorderStyle());
      EXPECT_EQ(list->ItemHeight(), list->ItemRect(0).Height());
      // each entry is a header cell: its face, its caption's ink, its border
      for (int i = 0; i < 3; ++i) {
        TRect r = list->ItemRect(i);
        TPoint origin = list->ClientOrigin();
        TRect frame;
        GetWindowRect(f->Handle(), frame);
        // Item rectangles count from the list's client origin but pixels from the form's outer
        // frame. With the list at screen (730, 150) and the frame at (720, 120), the offsets are
        // 10 and 30.
        int dx = origin.X - frame.Left, dy = origin.Y - frame.Top;
        COLORREF face = GetWindowPixel(f->Handle(), dx + r.Right - 12, dy + (r.Top + r.Bottom) / 2);
        COLORREF edge = GetWindowPixel(f->Handle(), dx + r.Right - 1, dy + (r.Top + r.Bottom) / 2);
        EXPECT_NE(face, edge) << "entry " << i << " ends in a header border";
        bool ink = false;
        // The search covers 37 pixel columns at the start of the entry and stops at the first one
        // in the button text colour. The disabled rounds must show that colour too.
        for (int x = r.Left + 3; x < r.Left + 40 && !ink; ++x)
          for (int y = r.Top + 2; y < r.Bottom - 2 && !ink; ++y)
            ink = GetWindowPixel(f->Handle(), dx + x, dy + y) == ColorToRGB(clBtnText);
        EXPECT_TRUE(ink) << "entry " << i << " shows its caption";
      }
      // the "Columns" tab keeps its caption whatever border the list took
      {
        // The tab's rectangle counts from the page control's client origin, so the offset is
        // worked out anew instead of reusing the list's.
        TPageControl* pc = f->PageControl();
        TRect tab = pc->TabRect(0);
        TRect frame;
        GetWindowRect(f->Handle(), frame);
        TPoint origin = pc->ClientOrigin();
        bool ink = false;
        for (int x = tab.Left; x < tab.Right && !ink; ++x)
          for (int y = tab.Top; y < tab.Bottom && !ink; ++y)
            ink = GetWindowPixel(f->Handle(), origin.X - frame.Left + x, origin.Y - frame.Top + y) ==
                  ColorToRGB(clBtnText);
        EXPECT_TRUE(ink) << "the tab shows its caption";
      }
      if (dir) {
        // Look 0 gives customization_form_look0.png when enabled and
        // customization_form_look0_disabled.png when disabled, so no round overwrites another.
        String file = String(dir) + "/customization_form_look" + IntToStr(look) + (enabled ? "" : "_disabled") + ".png";
        EXPECT_TRUE(f->SaveToPng(file));
      }
    }
}

}  // namespace
}  // namespace qcgridsamples
