// The customization form of the history grid on a real X server: it shows
// what it drew above the grid, a header dragged through the server onto it
// hides its column and lands in its list, the entry dragged back onto the
// header shows the column there again, and its close box closes it.
#include "display_history_grid.h"

#include "grid/qcGridTableCustomizationForm.h"

using namespace display;

namespace {

class DisplayGridCustomize : public DisplayHistoryGrid {
protected:
  TqcGridTableCustomizationForm* Form() {
    return dynamic_cast<TqcGridTableCustomizationForm*>(Controller()->CustomizationForm());
  }
  String Listed() {
    TStrings& items = Form()->ColumnsListBox()->Items();
    String s;
    for (int i = 0; i < items.Count(); ++i) s += (i ? "|" : "") + items.Get(i);
    return s;
  }
  std::vector<String> HeaderCaptions() {
    std::vector<String> captions;
    for (int i = 0; i < view->VisibleColumnCount(); ++i) captions.push_back(view->VisibleColumns(i)->Caption());
    return captions;
  }
  // A point of a header cell, in screen coordinates (AX: pixels from its left; -1 the middle).
  TPoint OnHeader(TqcGridColumn* AColumn, int AX = -1) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    if (!cell) return TPoint();
    TRect r = cell->Bounds;
    return view->Site()->ClientToScreen(TPoint(AX < 0 ? (r.Left + r.Right) / 2 : r.Left + AX, (r.Top + r.Bottom) / 2));
  }
  // A drag through the server: pressed at AFrom, moved in steps, released at ATo.
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    PressAndDrag(AFrom, ATo);
    X().Button(1, false);
    Settle();
  }
};

}  // namespace

TEST_F(DisplayGridCustomize, HideByDraggingOntoTheFormAndBringBackFromIt) {
  Controller()->SetCustomization(true);
  TqcGridTableCustomizationForm* f = Form();
  ASSERT_NE(nullptr, f);
  // where a user puts it: beside the grid
  f->SetBoundsRect(TRect(680, 120, 860, 420));
  ASSERT_TRUE(ScreenShows(f->Handle()));
  ASSERT_TRUE(ScreenShows(window->Handle(), {f->Handle()}));
  Shot("grid-customization-empty", f->BoundsRect());

  TqcGridColumn* relay = view->FindColumnByName("HistoryGridTableView1ColumnRelayCode");
  ASSERT_NE(nullptr, relay);
  TqcCustomGridTableItemsListBox* list = f->ColumnsListBox();
  TRect inside = list->ClientRect();
  Drag(OnHeader(relay), list->ClientToScreen(TPoint(inside.Right / 2, inside.Bottom - 20)));
  ASSERT_TRUE(WaitFor([&] { return !relay->Visible(); }));
  EXPECT_EQ("Relay", Listed());
  EXPECT_EQ((std::vector<String>{"Timestamp", "", "Action", "Client"}), HeaderCaptions());
  ASSERT_TRUE(ScreenShows(f->Handle()));
  Shot("grid-customization-relay-hidden", f->BoundsRect());

  // back from the list onto the image column's header: before it
  TRect item = list->ItemRect(0);
  TPoint grab = list->ClientToScreen(TPoint((item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2));
  TqcGridColumn* image = view->FindColumnByName("HistoryGridTableView1ColumnActionImg");
  Drag(grab, OnHeader(image, 2));
  ASSERT_TRUE(WaitFor([&] { return relay->Visible(); }));
  EXPECT_EQ((std::vector<String>{"Timestamp", "Relay", "", "Action", "Client"}), HeaderCaptions());
  EXPECT_EQ("", Listed());
  ASSERT_TRUE(ScreenShows(window->Handle(), {f->Handle()}));
  Shot("grid-customization-relay-back", window->BoundsRect());

  // the close box of its frame closes it; the bounds stay for the next time
  TRect bounds = f->BoundsRect();
  TPoint box = qcgridsamples::CloseBoxPoint(f->Handle());
  ASSERT_NE(TPoint(-1, -1), box);
  X().Click(box.X, box.Y);
  ASSERT_TRUE(WaitFor([&] { return !Controller()->Customization(); }));
  EXPECT_EQ(bounds, Controller()->CustomizationFormBounds());
  Controller()->SetCustomization(true);
  ASSERT_NE(nullptr, Form());
  EXPECT_EQ(bounds, Form()->BoundsRect());
  ASSERT_TRUE(ScreenShows(Form()->Handle()));
}
