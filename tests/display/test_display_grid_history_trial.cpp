// The client's history window tried on a real X server the way a new user
// would, with the server's mouse only: the replies arrive while it is open,
// then a sort by header clicks, a column grouped and ungrouped by dragging its
// header, a column made wider at its header's edge, a column moved to the
// front, and the rows filtered through a header's filter drop-down and the
// filter bar's close button. After each step the server shows the window as
// we drew it.
#include <algorithm>
#include <set>

#include "display_fixture.h"
#include "controls/qcCustomData.h"
#include "editors/qcEditors.h"
#include "editors/qcListBox.h"
#include "grid/qcGrid.h"
#include "grid/qcGridFilterPopup.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SyncObjs.h"
#include "ui/ClientHistoryForm.h"

using namespace display;

namespace {

class DisplayHistoryTrial : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    form = new TFrm_ClientHistory(nullptr);
    form->SetBounds(40, 40, 640, 420);
    view = form->HistoryGridTableView1;
    form->Show();
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(form->Handle()) && form->Active(); }));
    // the relays answer while the window is open
    const struct {
      int Id;
      const char *Time, *Action, *Client, *Site, *Relay;
    } entries[] = {
        {1, "2026-12-12T09:00:00", "Online", "C2", "S1", "R1"},    {2, "2026-12-12T09:05:00", "Connected", "C1", "S2", "R1"},
        {3, "2026-12-12T09:10:00", "Disconnect", "C3", "S1", "R2"}, {4, "2026-12-12T09:15:00", "Offline", "C1", "S3", "R2"},
        {5, "2026-12-12T09:20:00", "Connecting", "C2", "S2", "R1"}, {6, "2026-12-12T09:25:00", "Connected", "C3", "S3", "R1"},
        {7, "2026-12-12T09:30:00", "Online", "C1", "S1", "R2"},    {8, "2026-12-12T09:35:00", "Disconnect", "C2", "S3", "R2"},
    };
    String reply = "[";
    for (const auto& e : entries)
      reply += Format("%s{\"HistoryID\":%d,\"Timestamp\":\"%s\",\"Action\":\"%s\",\"ClientCode\":\"%s\",\"SiteCode\":\"%s\","
                      "\"RelayCode\":\"%s\"}",
                      e.Id == 1 ? "" : ",", e.Id, e.Time, e.Action, e.Client, e.Site, e.Relay);
    form->AddHistory(reply + "]");
    ASSERT_EQ(form->History()->Count(), 8);
    ASSERT_TRUE(ScreenShows(form->Handle()));
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(form); }));
  }
  void TearDown() override {
    FreeForm(form);
    DisplayGridTest::TearDown();
  }

  TqcCustomDataController* Data() { return view->TqcCustomGridView::DataController(); }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(view->Controller()); }
  TPoint OnScreen(const TPoint& P) { return view->Site()->ClientToScreen(P); }
  TRect Header(TqcGridColumn* AColumn) {
    TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(AColumn);
    return cell ? cell->Bounds : TRect();
  }
  // Left of the middle, clear of the sort mark and the filter button.
  TPoint HeaderPoint(TqcGridColumn* AColumn) {
    TRect r = Header(AColumn);
    return OnScreen(TPoint(r.Left + 10, (r.Top + r.Bottom) / 2));
  }
  // A press at the place of the last one within the double-click time would
  // be the second click of a double click.
  void Pause() {
    WaitFor([&] { return TicksSince(lastPress) > GetDoubleClickTime() + 100; });
    lastPress = GetTickCount();
  }
  void Click(const TPoint& AScreen) {
    Pause();
    X().Click(AScreen.X, AScreen.Y);
    Settle();
  }
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    Pause();
    PressAndDrag(AFrom, ATo);
    X().Button(1, false);
    Settle();
    WaitFor([&] { return view->Site()->DragAndDropState() == ddsNone; });
  }
  // The column's texts from the top row down, as the rows are shown.
  std::vector<String> Shown(TqcGridColumn* AColumn) {
    std::vector<String> texts;
    for (int i = 0; i < Data()->GetRowCount(); ++i) {
      TqcRowInfo row = Data()->GetRowInfo(i);
      if (row.GroupIndex < 0 && row.RecordIndex >= 0) texts.push_back(Data()->GetDisplayText(row.RecordIndex, AColumn->Index()));
    }
    return texts;
  }
  void Looked(const std::string& AName) {
    EXPECT_TRUE(ScreenShows(form->Handle())) << AName;
    Shot("history-trial-" + AName, form->BoundsRect());
  }

  TFrm_ClientHistory* form = nullptr;
  TqcGridTableView* view = nullptr;
  uint32_t lastPress = 0;
};

}  // namespace

TEST_F(DisplayHistoryTrial, SortGroupSizeMoveAndFilterWithTheMouse) {
  TqcGridColumn* client = form->HistoryGridTableView1ColumnClientCode;
  TqcGridColumn* site = form->HistoryGridTableView1ColumnSiteCode;
  TqcGridColumn* action = form->HistoryGridTableView1ColumnAction;
  TqcGridColumn* relay = form->HistoryGridTableView1ColumnRelayCode;
  TqcGridColumn* timestamp = form->HistoryGridTableView1ColumnTimestamp;
  Looked("opened");

  // sort: a click sorts by Client alone, a second click turns the order round
  Click(HeaderPoint(client));
  ASSERT_TRUE(WaitFor([&] { return client->SortOrder() == soAscending; }));
  EXPECT_EQ(soNone, timestamp->SortOrder()) << "the click leaves Client the only sorted column";
  std::vector<String> up = Shown(client);
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  Looked("sorted-up");
  Click(HeaderPoint(client));
  ASSERT_TRUE(WaitFor([&] { return client->SortOrder() == soDescending; }));
  std::vector<String> down = Shown(client);
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  Looked("sorted-down");

  // group: Site's header dragged onto the group-by box, then back
  TqcGridGroupByBoxViewInfo* box = view->ViewInfo()->GroupByBoxViewInfo();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->Visible()) << "a new user sees where to drag a header to group";
  TPoint boxPoint = OnScreen(TPoint(box->Bounds.Left + 40, (box->Bounds.Top + box->Bounds.Bottom) / 2));
  Drag(HeaderPoint(site), boxPoint);
  ASSERT_TRUE(WaitFor([&] { return site->GroupIndex() == 0; }));
  EXPECT_EQ(3, Data()->DataGroups()->Count()) << "S1, S2, S3";
  Looked("grouped");
  TqcGridColumnHeaderViewInfo* boxItem = view->ViewInfo()->GroupByBoxViewInfo()->ItemByColumn(site);
  ASSERT_NE(boxItem, nullptr);
  TPoint boxItemPoint = OnScreen(TPoint(boxItem->Bounds.Left + 10, (boxItem->Bounds.Top + boxItem->Bounds.Bottom) / 2));
  TRect last = Header(relay);
  Drag(boxItemPoint, OnScreen(TPoint(last.Right - 3, (last.Top + last.Bottom) / 2)));
  ASSERT_TRUE(WaitFor([&] { return site->GroupIndex() == -1 && site->Visible(); }));
  Looked("ungrouped");

  // size: Action's right edge dragged 40 pixels on; the columns still fill the view
  const int actionWidth = Header(action).Width();
  int total = 0;
  for (int i = 0; i < view->VisibleColumnCount(); ++i) total += Header(view->VisibleColumns(i)).Width();
  TRect a = Header(action);
  TPoint edge = OnScreen(TPoint(a.Right - 1, (a.Top + a.Bottom) / 2));
  Drag(edge, TPoint(edge.X + 40, edge.Y));
  ASSERT_TRUE(WaitFor([&] { return Header(action).Width() > actionWidth + 20; })) << actionWidth << " before";
  int after = 0;
  for (int i = 0; i < view->VisibleColumnCount(); ++i) after += Header(view->VisibleColumns(i)).Width();
  EXPECT_EQ(total, after) << "the columns still fill the view";
  Looked("sized");

  // move: Relay's header dragged before Timestamp's
  TRect first = Header(view->VisibleColumns(0));
  Drag(HeaderPoint(relay), OnScreen(TPoint(first.Left + 4, (first.Top + first.Bottom) / 2)));
  ASSERT_TRUE(WaitFor([&] { return relay->VisibleIndex() == 0; }));
  EXPECT_EQ(timestamp->VisibleIndex(), 1);
  Looked("moved");

  // filter: Client's filter button, the entry C2; then the filter bar's close button
  TqcGridColumnHeaderViewInfo* cell = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(client);
  ASSERT_NE(cell, nullptr);
  TqcGridColumnHeaderAreaViewInfo* button = cell->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  ASSERT_NE(button, nullptr) << "the header shows its filter button";
  Click(OnScreen(TPoint((button->Bounds.Left + button->Bounds.Right) / 2, (button->Bounds.Top + button->Bounds.Bottom) / 2)));
  TqcGridFilterPopup* popup = qcGridFilterPopup(Controller());
  ASSERT_TRUE(WaitFor([&] { return popup->DroppedDown() && IsWindowVisible(popup->Handle()); }));
  ASSERT_TRUE(ScreenShows(popup->Handle()));
  TRect p;
  GetWindowRect(popup->Handle(), p);
  Shot("history-trial-drop-down", TRect(p.Left - 120, p.Top - 40, p.Right + 40, p.Bottom + 10));
  int c2 = popup->Texts()->IndexOf("C2");
  ASSERT_GE(c2, 0);
  TqcListBox* list = popup->ListBox();
  TRect row = list->InnerListBox()->ItemRect(c2);
  TPoint entry = list->InnerListBox()->ClientToScreen(TPoint(20, (row.Top + row.Bottom) / 2));
  X().MoveTo(entry.X, entry.Y - 2);
  Settle();
  X().MoveTo(entry.X, entry.Y);
  ASSERT_TRUE(WaitFor([&] { return list->ItemIndex() == c2; }));
  Click(entry);
  ASSERT_TRUE(WaitFor([&] { return !popup->DroppedDown(); }));
  ASSERT_TRUE(WaitFor([&] { return Shown(client) == std::vector<String>(3, "C2"); }));
  ASSERT_TRUE(WaitFor([&] { return view->ViewInfo()->FilterViewInfo()->Visible(); })) << "the filter bar shows";
  Looked("filtered");
  TqcGridFilterCloseButtonViewInfo* close = view->ViewInfo()->FilterViewInfo()->Buttons()->CloseButton();
  ASSERT_NE(close, nullptr);
  Click(OnScreen(TPoint((close->Bounds.Left + close->Bounds.Right) / 2, (close->Bounds.Top + close->Bounds.Bottom) / 2)));
  ASSERT_TRUE(WaitFor([&] { return Shown(client).size() == 8; })) << "the close button takes the filter away";
  Looked("unfiltered");
}
