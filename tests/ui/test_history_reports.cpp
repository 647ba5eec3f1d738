// The history and test-report windows' lists: replies filling and merging,
// replies that do not map, every opening starting empty, and Refresh.
#include "controls/qcData.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientTestReportsForm.h"
#include "ui_dialog_test_support.h"

using namespace uidialogtest;

namespace {

String Entry(int id, const char* action) {
  return Format("{\"HistoryID\":%d,\"Timestamp\":\"2026-12-12T10:00:00\",\"Action\":\"%s\",\"ClientCode\":\"C1\","
                "\"SiteCode\":\"S1\",\"RelayCode\":\"R1\"}",
                id, action);
}

std::vector<int> Ids(const THistoryList& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Items(i)->HistoryID);
  return ids;
}

// A data controller on the window's data source that counts the data changes
// it is told of.
struct TWatchedSource {
  explicit TWatchedSource(TQM1RttiCustomDataSource* source) {
    DC.OnUpdateControl = [this](TqcUpdateControlInfo* info) {
      if (dynamic_cast<TqcDataChangedInfo*>(info)) ++Changes;
    };
    DC.SetCustomDataSource(source);
    Changes = 0;
  }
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
  w.AddHistory("[" + Entry(2, "Connected") + "," + Entry(3, "Disconnect") + "," + Entry(0, "Offline") + "," +
               Entry(0, "Offline") + "]");
  EXPECT_EQ(Ids(*w.History()), (std::vector<int>{1, 2, 3, 0, 0})) << "an id shows once, id 0 as often as it comes";
  EXPECT_EQ(watch.DC.GetRecordCount(), 5);
  EXPECT_EQ(w.History()->Items(2)->Action, "Disconnect");
  EXPECT_EQ(watch.Changes, 2);
}

TEST(HistoryWindow, AReplyThatDoesNotMapLeavesTheListAndStillSignals) {
  const char* payloads[] = {
      "not JSON at all",
      "{\"HistoryID\":4}",               // no list
      "[1,2,3]",                         // entries of the wrong type
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
      "",
  };
  TFrm_ClientHistory w(nullptr);
  TWatchedSource watch(w.DataSource());
  w.AddHistory("[" + Entry(1, "Online") + "]");
  int changes = watch.Changes;
  for (const char* p : payloads) {
    EXPECT_NO_THROW(w.AddHistory(p)) << p;
    EXPECT_EQ(Ids(*w.History()), std::vector<int>{1}) << p;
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
  for (int i = 0; i < n; ++i) payload += (i ? "," : "") + Entry(i + 1, "Online");
  payload += "]";
  TFrm_ClientHistory w(nullptr);
  w.AddHistory(payload);
  EXPECT_EQ(w.History()->Count(), n);
}

TEST(HistoryWindow, EveryOpeningStartsEmpty) {
  Application()->ResetTerminated();
  TFrm_ClientHistory w(nullptr);
  TWatchedSource watch(w.DataSource());
  w.AddHistory("[" + Entry(1, "Online") + "]");
  ModalSteps steps;
  for (int opening = 0; opening < 2; ++opening) {
    steps.Run({[&](TCustomForm* f) {
      EXPECT_EQ(w.History()->Count(), 0);
      EXPECT_EQ(watch.DC.GetRecordCount(), 0);
      // a reply while open fills it
      w.AddHistory("[" + Entry(7, "Connecting") + "]");
      EXPECT_EQ(watch.DC.GetRecordCount(), 1);
      Grab(f, "history_without_grid");
      InputKeyStroke(VK_ESCAPE);
    }});
    EXPECT_EQ(w.ShowModal(), mrCancel);
    EXPECT_EQ(w.Text(), "History");
  }
}

TEST(TestReportsWindow, AReplyReplacesTheListAndOneThatDoesNotMapKeepsIt) {
  TFrm_ClientTestReports w(nullptr);
  TWatchedSource watch(w.DataSource());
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
  w.SetReports("[" + report("r3", true) + "]");
  ASSERT_EQ(w.Reports()->Count(), 1);
  EXPECT_EQ(w.Reports()->Items(0)->ReportID, "r3");
  EXPECT_EQ(watch.DC.GetRecordCount(), 1);
  for (const char* bad : {"[{\"TestResult\":\"maybe\"}]", "{}", "[null]", "]"}) {
    EXPECT_NO_THROW(w.SetReports(bad)) << bad;
    ASSERT_EQ(w.Reports()->Count(), 1) << bad;
  }
  EXPECT_EQ(watch.Changes, 6);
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
    w.OnRefresh = [&](TObject*) { ++refreshes; };
    InputKeyStroke(VK_F5);
    Handle();
    Grab(f, "test_reports_without_grid");
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_EQ(refreshes, 1);
}
