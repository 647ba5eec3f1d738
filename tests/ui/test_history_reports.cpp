// The history and test-report windows' lists: replies filling and merging,
// replies that do not map, every opening starting empty, and Refresh.
#include "controls/qcData.h"
#include "editors/qcBlobEdit.h"
#include "editors/qcCheckBox.h"
#include "editors/qcImageComboBox.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientTestReportsForm.h"
#include "ui_dialog_test_support.h"

using namespace uidialogtest;

namespace {

// Builds one history entry as a JSON object without brackets or comma, so callers join several and
// wrap them in "[" and "]". The action is pasted in as it is, so it must hold no quote or
// backslash.
String Entry(int id, const char* action) {
  return Format("{\"HistoryID\":%d,\"Timestamp\":\"2026-12-12T10:00:00\",\"Action\":\"%s\",\"ClientCode\":\"C1\","
                "\"SiteCode\":\"S1\",\"RelayCode\":\"R1\"}",
                id, action);
}

// Reads the ids in list order, so a comparison checks the order of the entries as well as which
// ones are there.
std::vector<int> Ids(const THistoryList& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Items(i)->HistoryID);
  return ids;
}

// A data controller on the window's data source that counts the data changes
// it is told of.
struct TWatchedSource {
  // The handler captures this object's address, so a watcher must stay where it was made: a copy
  // would go on counting into the first one.
  explicit TWatchedSource(TQM1RttiCustomDataSource* source) {
    DC.OnUpdateControl = [this](TqcUpdateControlInfo* info) {
      // Other kinds of update notice reach the same handler; the cast lets only data changes
      // count.
      if (dynamic_cast<TqcDataChangedInfo*>(info)) ++Changes;
    };
    DC.SetCustomDataSource(source);
    // Set to zero after attaching, so that a notice sent by the attaching itself is not counted as
    // a change the test caused.
    Changes = 0;
  }
  // Detaches while the data source still exists. The tests declare the watcher after the window,
  // so it is destroyed before it.
  ~TWatchedSource() { DC.SetCustomDataSource(nullptr); }
  TqcDataController DC;
  int Changes = 0;
};

}  // namespace

TEST(HistoryWindow, TheFirstReplyFillsAndLaterOnesMergeById) {
  TFrm_ClientHistory w(nullptr);
  TWatchedSource watch(w.DataSource());
  w.AddHistory("[" + Entry(1, "Online") + "," + Entry(2, "Connected") + "]");
  EXPECT_EQ(Ids(*w.History()), (std::vector<int>{1, 2}));
  EXPECT_EQ(watch.DC.GetRecordCount(), 2);
  // The second reply repeats id 2, brings id 3 and holds two entries with id 0. Of its four
  // entries three are added: 2 + 3 gives the five records checked below.
  w.AddHistory("[" + Entry(2, "Connected") + "," + Entry(3, "Disconnect") + "," + Entry(0, "Offline") + "," +
               Entry(0, "Offline") + "]");
  EXPECT_EQ(Ids(*w.History()), (std::vector<int>{1, 2, 3, 0, 0})) << "an id shows once, id 0 as often as it comes";
  EXPECT_EQ(watch.DC.GetRecordCount(), 5);
  // Index 2 is the entry the second reply added, so its fields arrived and not just its id.
  EXPECT_EQ(w.History()->Items(2)->Action, "Disconnect");
  // One data change for each call of AddHistory, however many entries the reply adds.
  EXPECT_EQ(watch.Changes, 2);
}

TEST(HistoryWindow, AReplyThatDoesNotMapLeavesTheListAndStillSignals) {
  // Each payload fails in another way: text that is not JSON, an object in place of the list, a
  // list of numbers, deep nesting, and nothing at all.
  const char* payloads[] = {
      "not JSON at all",
      "{\"HistoryID\":4}",               // no list
      "[1,2,3]",                         // entries of the wrong type
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
      "",
  };
  TFrm_ClientHistory w(nullptr);
  TWatchedSource watch(w.DataSource());
  // One good entry goes in first, so that a list emptied by a bad reply would be noticed.
  w.AddHistory("[" + Entry(1, "Online") + "]");
  int changes = watch.Changes;
  for (const char* p : payloads) {
    EXPECT_NO_THROW(w.AddHistory(p)) << p;
    EXPECT_EQ(Ids(*w.History()), std::vector<int>{1}) << p;
    // The expected count goes up with each payload: a reply that maps to nothing still signals
    // exactly one change.
    EXPECT_EQ(watch.Changes, ++changes) << p;
  }
  // into an empty list too
  TFrm_ClientHistory empty(nullptr);
  for (const char* p : payloads) EXPECT_NO_THROW(empty.AddHistory(p)) << p;
  EXPECT_EQ(empty.History()->Count(), 0);
}

TEST(HistoryWindow, ALongReplyIsTakenWhole) {
  String payload = "[";
  const int n = 100000;
  // The comma goes before each entry but the first. Ids run from 1 to 100000, all different and
  // none of them 0, so merging by id drops nothing and the count must equal n.
  for (int i = 0; i < n; ++i) payload += (i ? "," : "") + Entry(i + 1, "Online");
  payload += "]";
  TFrm_ClientHistory w(nullptr);
  w.AddHistory(payload);
  EXPECT_EQ(w.History()->Count(), n);
}

// Goes through the columns by index and does not ask whether they are visible, so a hidden
// column's caption is in the result too.
std::vector<String> Captions(TqcGridTableView* v) {
  std::vector<String> out;
  for (int i = 0; i < v->ColumnCount(); ++i) out.push_back(v->Columns(i)->Caption());
  return out;
}

TEST(HistoryWindow, TheGridShowsEachEntryWithItsActionPicture) {
  TFrm_ClientHistory w(nullptr);
  TqcGridTableView* v = w.HistoryGridTableView1;
  EXPECT_EQ(Captions(v), (std::vector<String>{"Timestamp", "", "Action", "Client", "Site", "Relay"}));
  EXPECT_EQ(w.HistoryGridTableView1ColumnTimestamp->SortOrder(), soAscending);
  EXPECT_FALSE(w.HistoryGridTableView1ColumnActionImg->Options()->Focusing());
  // Two replies, so the focus checked below has to move on when the second one is merged in.
  w.AddHistory("[" + Entry(1, "Online") + "," + Entry(2, "Offline") + "," + Entry(3, "Connected") + "]");
  w.AddHistory("[" + Entry(4, "Disconnect") + "," + Entry(5, "Connecting") + "," + Entry(6, "Rebooting") + "]");
  ASSERT_EQ(v->DataController()->GetRecordCount(), 6);
  // Rows count from 0, so the last of six is row 5.
  EXPECT_EQ(v->DataController()->GetFocusedRowIndex(), 5) << "the last entry has the focus";
  // The cast is not checked at run time: if the column gets another kind of editor properties,
  // this line has to change with it.
  auto* combo = static_cast<TqcImageComboBoxProperties*>(w.HistoryGridTableView1ColumnActionImg->Properties());
  EXPECT_EQ(combo->Images(), w.imglst_Actions);
  // The cases below use the pictures 0 to 3, so the list needs at least four.
  EXPECT_GE(w.imglst_Actions->Count(), 4);
  // Value is the action as a reply carries it, Description the text shown for it. The two differ
  // for "Disconnect", shown as "Disconnected", and "Connecting" shares picture 2 with "Connected".
  // An Image of -1 marks an action that must have no item.
  const struct {
    const char* Value;
    const char* Description;
    int Image;
  } cases[] = {{"Online", "Online", 0},           {"Offline", "Offline", 1},       {"Connected", "Connected", 2},
               {"Disconnect", "Disconnected", 3}, {"Connecting", "Connecting", 2}, {"Rebooting", "", -1}};
  for (const auto& c : cases) {
    int i = combo->FindItemByValue(Variant(String(c.Value)));
    if (c.Image < 0) {
      EXPECT_EQ(i, -1) << c.Value << ": an action not listed shows no picture";
      continue;
    }
    // Ends the test on a missing item, because the next lines use the index to fetch it.
    ASSERT_GE(i, 0) << c.Value;
    EXPECT_EQ(combo->Item(i)->Description(), c.Description);
    EXPECT_EQ(combo->Item(i)->ImageIndex(), c.Image);
  }
  w.Show();
  Handle();
  Grab(&w, "history_grid");
}

TEST(HistoryWindow, EveryOpeningStartsEmpty) {
  Application()->ResetTerminated();
  TFrm_ClientHistory w(nullptr);
  TWatchedSource watch(w.DataSource());
  // This entry comes in before the first opening, so the first pass already has something that
  // must be gone.
  w.AddHistory("[" + Entry(1, "Online") + "]");
  ModalSteps steps;
  for (int opening = 0; opening < 2; ++opening) {
    // The step is handed over here but runs inside ShowModal below, when the window is open. The
    // second pass finds the list empty although the first one left entry 7 in it.
    steps.Run({[&](TCustomForm* f) {
      EXPECT_EQ(w.History()->Count(), 0);
      EXPECT_EQ(watch.DC.GetRecordCount(), 0);
      // a reply while open fills it
      w.AddHistory("[" + Entry(7, "Connecting") + "]");
      EXPECT_EQ(watch.DC.GetRecordCount(), 1);
      Grab(f, "history_without_grid");
      // Escape ends the modal loop; without it ShowModal would not return. It is also what gives
      // the mrCancel expected below.
      InputKeyStroke(VK_ESCAPE);
    }});
    EXPECT_EQ(w.ShowModal(), mrCancel);
    EXPECT_EQ(w.Text(), "History");
  }
}

TEST(TestReportsWindow, AReplyReplacesTheListAndOneThatDoesNotMapKeepsIt) {
  TFrm_ClientTestReports w(nullptr);
  TWatchedSource watch(w.DataSource());
  // The doubled backslash puts the JSON escape \n into the payload, which the mapping turns into a
  // real line break. The result is written as a bare true or false, without quotes, because it is
  // a JSON boolean.
  auto report = [](const char* id, bool ok) {
    return Format("{\"ReportID\":\"%s\",\"Timestamp\":\"2026-12-12T09:30:00\",\"Username\":\"ann\","
                  "\"Organization\":\"Harbour\",\"TestResult\":%s,\"TestReport\":\"line 1\\nline 2\","
                  "\"PublicAddress\":\"198.51.100.7\"}",
                  id, ok ? "true" : "false");
  };
  w.SetReports("[" + report("r1", true) + "," + report("r2", false) + "]");
  ASSERT_EQ(w.Reports()->Count(), 2);
  EXPECT_TRUE(w.Reports()->Items(0)->TestResult);
  EXPECT_EQ(w.Reports()->Items(1)->ReportText, "line 1\nline 2");
  // Unlike the history, which merges, this list is replaced: after r1 and r2 only r3 is left.
  w.SetReports("[" + report("r3", true) + "]");
  ASSERT_EQ(w.Reports()->Count(), 1);
  EXPECT_EQ(w.Reports()->Items(0)->ReportID, "r3");
  EXPECT_EQ(watch.DC.GetRecordCount(), 1);
  // A text where a boolean belongs, an object in place of the list, a null entry and broken JSON:
  // after each one the list must still hold its one report.
  for (const char* bad : {"[{\"TestResult\":\"maybe\"}]", "{}", "[null]", "]"}) {
    EXPECT_NO_THROW(w.SetReports(bad)) << bad;
    ASSERT_EQ(w.Reports()->Count(), 1) << bad;
  }
  // Two replies that map and four that do not make six, so a rejected reply signals a change as
  // well.
  EXPECT_EQ(watch.Changes, 6);
}

TEST(TestReportsWindow, TheGridShowsTheReportsWithTheirResultAndText) {
  TFrm_ClientTestReports w(nullptr);
  TqcGridTableView* v = w.TestReportsGridTableView1;
  EXPECT_EQ(Captions(v),
            (std::vector<String>{"", "Timestamp", "Username", "Organization", "Public address", "Succeeded", "Report"}));
  EXPECT_FALSE(w.TestReportsGridTableView1ColumnReportID->Visible());
  EXPECT_EQ(w.TestReportsGridTableView1ColumnTimestamp->SortOrder(), soDescending);
  // Hidden columns are included here; no column of this grid may take the focus.
  for (int i = 0; i < v->ColumnCount(); ++i) EXPECT_FALSE(v->Columns(i)->Options()->Focusing()) << i;
  auto* check = dynamic_cast<TqcCheckBoxProperties*>(w.TestReportsGridTableView1ColumnTestResult->Properties());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->DisplayUnchecked(), "False");
  auto* blob = dynamic_cast<TqcBlobEditProperties*>(w.TestReportsGridTableView1ColumnTestReport->Properties());
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->BlobEditKind(), bekMemo);
  EXPECT_TRUE(blob->ReadOnly());
  EXPECT_EQ(blob->PopupWidth(), 350);
  EXPECT_EQ(blob->PopupHeight(), 300);
  // The second report's text has two lines and its result is false, so both results and a longer
  // text are in the grid when it is drawn.
  w.SetReports("[{\"ReportID\":\"r1\",\"Timestamp\":\"2026-12-12T09:30:00\",\"Username\":\"ann\","
               "\"Organization\":\"Harbour\",\"TestResult\":true,\"TestReport\":\"all ports open\","
               "\"PublicAddress\":\"198.51.100.7\"},{\"ReportID\":\"r2\",\"Timestamp\":\"2026-12-12T10:30:00\","
               "\"Username\":\"bob\",\"Organization\":\"Quay\",\"TestResult\":false,"
               "\"TestReport\":\"port 1194 closed\\nrelay unreachable\",\"PublicAddress\":\"203.0.113.9\"}]");
  EXPECT_EQ(v->DataController()->GetRecordCount(), 2);
  w.Show();
  Handle();
  Grab(&w, "test_reports_grid");
  // at its designed size every column shows its caption, sorting mark and
  // filter button and its texts whole: no timestamp cut to "12/12/26 10:30:0"
  for (int i = 0; i < v->ColumnCount(); ++i) {
    TqcGridColumn* c = v->Columns(i);
    // A hidden column is passed over, since the checks below are about header cells on the screen.
    if (!c->Visible()) continue;
    TqcGridColumnHeaderViewInfo* header = v->ViewInfo()->HeaderViewInfo()->ItemByColumn(c);
    ASSERT_NE(header, nullptr) << c->Caption();
    // The best fit width is what the column needs to show its content whole; a narrower header
    // would mean cut text.
    EXPECT_GE(header->Width, c->GetBestFitWidth()) << c->Caption();
  }
}

TEST(TestReportsWindow, F5RefreshesOnlyWhereSomethingAnswers) {
  Application()->ResetTerminated();
  TFrm_ClientTestReports w(nullptr);
  EXPECT_EQ(w.Text(), "Test Reports");
  EXPECT_EQ(w.bttn_Refresh->Text(), "Refresh");
  int refreshes = 0;
  ModalSteps steps;
  steps.Run({[&](TCustomForm* f) {
    InputKeyStroke(VK_F5);  // no handler yet: nothing happens
    Handle();
    // The handler is set while the window is already open, so F5 has to look for it at each key
    // press and not once at opening.
    w.OnRefresh = [&](TObject*) { ++refreshes; };
    InputKeyStroke(VK_F5);
    Handle();
    Grab(f, "test_reports_without_grid");
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  // F5 was pressed twice, but the first press came before there was a handler.
  EXPECT_EQ(refreshes, 1);
}

// Both windows open with their grid holding the keyboard: an arrow key moves
// the focused row at once, without a click on the grid first. A control the
// user moved to keeps the keyboard when the window opens again.
TEST(HistoryAndReportsWindows, TheGridTakesTheKeyboardWhenTheWindowOpens) {
  Application()->ResetTerminated();
  TFrm_ClientHistory history(nullptr);
  TFrm_ClientTestReports reports(nullptr);
  const String entries = "[" + Entry(1, "Online") + "," + Entry(2, "Offline") + "," + Entry(3, "Connecting") + "]";
  // Only the id is given; a report without the other fields still maps and makes a row.
  const String three = "[{\"ReportID\":\"a\"},{\"ReportID\":\"b\"},{\"ReportID\":\"c\"}]";
  // The table holds pointers to the two windows and lambdas that refer to local variables, so it
  // must not outlive them.
  const struct {
    TFrmBase* Window;
    TqcGridTableView* View;
    std::function<void()> Fill;
    Word Key;  // towards a row that is there (the history focuses its last entry as it fills)
  } cases[] = {
      {&history, history.HistoryGridTableView1, [&] { history.AddHistory(entries); }, VK_UP},
      {&reports, reports.TestReportsGridTableView1, [&] { reports.SetReports(three); }, VK_DOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Window->Text());
    TWinControl* site = c.View->Site();
    auto* dc = c.View->DataController();
    ModalSteps steps;
    steps.Run({[&](TCustomForm* f) {
      EXPECT_EQ(f->ActiveControl(), site);
      EXPECT_TRUE(site->Focused()) << "the grid has no keyboard";
      // Filled only after opening, because the history window empties its list when it opens.
      c.Fill();
      Handle();
      EXPECT_EQ(dc->GetRowCount(), 3);
      const int before = dc->GetFocusedRowIndex();
      InputKeyStroke(c.Key);
      Handle();
      EXPECT_NE(dc->GetFocusedRowIndex(), before) << "the arrow key went nowhere";
      // A lost focus, index -1, would also differ from the earlier row; this rules it out.
      EXPECT_GE(dc->GetFocusedRowIndex(), 0);
      InputKeyStroke(VK_TAB);  // on to the buttons
      Handle();
      EXPECT_NE(f->ActiveControl(), site);
      InputKeyStroke(VK_ESCAPE);
    }});
    EXPECT_EQ(c.Window->ShowModal(), mrCancel);
    // Read after the window has closed: the control Tab moved to is still its active control and
    // is what the second opening must keep.
    TWinControl* moved = c.Window->ActiveControl();
    steps.Run({[&](TCustomForm* f) {
      EXPECT_EQ(f->ActiveControl(), moved) << "the control the user moved to";
      InputKeyStroke(VK_ESCAPE);
    }});
    EXPECT_EQ(c.Window->ShowModal(), mrCancel);
  }
}
