// The main window over real relay connections (the test relay server, in this
// process, on its own loopback address): the sites it lists, the relay count,
// the queries of the commands and the windows their replies fill, the double
// click on a site, and the window grabbed in every look.
#include <map>

#include "RelayServer.h"
#include "grid/qcGrid.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableView.h"
#include "main_form_test_support.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientTestReportsForm.h"

using namespace mainformtest;
using namespace uidialogtest;
using qmtest::TRelayScript;
using qmtest::TTestRelayServer;

namespace {

std::string Site(const std::string& code, const std::string& name, bool online) {
  return "{\"SiteCode\":\"" + code + "\",\"SiteName\":\"" + name + "\",\"Online\":" + (online ? "true" : "false") +
         ",\"OnlineSince\":\"2024-05-01T08:30:00\"}";
}

const std::string kSites = "[" + Site("PLANT-01", "Pump station north", true) + "," + Site("LAB-7", "Test lab", false) +
                           "," + Site("DEPOT-3", "Depot", true) + "]";

class MainWindowRelays : public MainFormTest {
protected:
  std::vector<String> Codes() {
    std::vector<String> out;
    auto* dc = Form->MainGridView->DataController();
    for (int r = 0; r < dc->GetRowCount(); ++r)
      out.push_back(dc->GetRowDisplayText(dc->GetRowInfo(r), Form->MainGridViewColumnCode->Index()));
    return out;
  }
  int Rows() { return Form->MainGridView->DataController()->GetRowCount(); }
  // Makes the window on these relays and waits for their sites.
  void Start(const std::string& relays, int rows, const String& status) {
    ClientSettings()->SetRelayServers(relays);
    MakeForm();
    ConnectAnswering();
    ASSERT_NE(Form->Client(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Rows() == rows && Form->StatusBar1->SimpleText() == status; }))
        << Rows() << " rows, " << Form->StatusBar1->SimpleText();
  }
  // The site's point of a row (screen coordinates), found by hit tests.
  TPoint RowPoint(const String& Code) {
    TqcGridSite* site = Form->MainGridView->Site();
    for (int y = 0; y < site->Height(); y += 2) {
      auto* hit = dynamic_cast<TqcGridRecordHitTest*>(Form->MainGridView->ViewInfo()->GetHitTestAt(TPoint(30, y)));
      if (!hit || !hit->GridRecord()) continue;
      String text;
      hit->GridRecord()->GetDisplayText(Form->MainGridViewColumnCode->Index(), text);
      if (text == Code) return site->ClientToScreen(TPoint(30, y));
    }
    ADD_FAILURE() << "no row of " << Code;
    return TPoint();
  }
  static void DoubleClick(TPoint p) {
    InputMouseMove(p.X, p.Y);
    for (int i = 0; i < 2; ++i) {
      InputMouseButton(ibLeft, true);
      InputMouseButton(ibLeft, false);
    }
    Handle();
  }
};

}  // namespace

TEST_F(MainWindowRelays, OneRelayListsItsSitesSortedByCode) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) { s.SiteList = kSites; });
  Start(relay.Address(), 3, "RelayServers 1/1");
  EXPECT_EQ(Codes(), (std::vector<String>{"DEPOT-3", "LAB-7", "PLANT-01"}));
  EXPECT_EQ(Form->StateIconName(), "QMR_IDLEICON");
  EXPECT_TRUE(Form->actn_RefreshSiteServerList->Enabled());
  EXPECT_EQ(TrayIconSeen().Tip, "RelayServers 1/1");
  std::vector<String> menu;
  Form->PopupMenu1->OnPopup(Form->PopupMenu1);  // as the tray menu opens
  for (int i = 0; i < Form->mnu_ConnectPopup->Count(); ++i) menu.push_back(Form->mnu_ConnectPopup->Items(i)->Caption);
  EXPECT_EQ(menu, (std::vector<String>{"DEPOT-3 - Depot", "PLANT-01 - Pump station north"}));

  // Refresh asks every relay again
  int before = relay.CountLines("QUERY-SITE-LIST");
  Form->actn_RefreshSiteServerList->Execute();
  EXPECT_TRUE(WaitFor([&] { return relay.CountLines("QUERY-SITE-LIST") > before; }));
}

TEST_F(MainWindowRelays, ARefusingRelayLeavesTheWarningIcon) {
  TTestRelayServer relay, refusing;
  relay.Configure([](TRelayScript& s) { s.SiteList = kSites; });
  refusing.SetRefusing(true);
  Start(relay.Address() + "," + refusing.Address(), 3, "RelayServers 1/2");
  EXPECT_EQ(Form->StateIconName(), "QMR_WARNINGICON");
  EXPECT_TRUE(Form->actn_RefreshSiteServerList->Enabled());
}

TEST_F(MainWindowRelays, AnEmptyRelayListCountsNothing) {
  Start("", 0, "RelayServers 0/0");
  EXPECT_EQ(Form->StateIconName(), "QMR_WARNINGICON");
  EXPECT_FALSE(Form->actn_RefreshSiteServerList->Enabled());
}

// A relay's list is bad input as it arrives: escapes, "&", long names, and
// bytes that are no UTF-8, which JSON cannot hold. One bad name must not cost
// the other sites: each broken character shows as U+FFFD, the rest as sent.
TEST_F(MainWindowRelays, AListWithAnyTextIsShownWholeAndBrokenCharactersAsReplacements) {
  const std::string longName(10000, 'N');
  const std::string list = "[" + Site("AMP&", "R&D && more", true) + "," +
                           Site("CTRL", "tab\\there\\r\\nbell\\u0007 \\u00e9\\ud83d\\ude00", true) + "," +
                           Site("LONG", longName, true) + "," + Site("UTF8", "Caf\xC3 \xFF\xFE end", true) + "," +
                           Site("UTF8-CUT", "a\xE2\x82x \xED\xA0\x80 \xF4\x90\x80\x80", false) + "," +
                           Site("\xC3\x84-OK", "\xC3\xA4 \xF0\x9F\x98\x80", true) + "]";
  TTestRelayServer relay;
  relay.Configure([&](TRelayScript& s) { s.SiteList = list; });
  Start(relay.Address(), 6, "RelayServers 1/1");
  const String r = "\xEF\xBF\xBD";
  std::map<String, String> names;
  auto* dc = Form->MainGridView->DataController();
  for (int i = 0; i < dc->GetRowCount(); ++i)
    names[dc->GetRowDisplayText(dc->GetRowInfo(i), Form->MainGridViewColumnCode->Index())] =
        dc->GetRowDisplayText(dc->GetRowInfo(i), Form->MainGridViewColumnName->Index());
  EXPECT_EQ(names, (std::map<String, String>{
                       {"AMP&", "R&D && more"},
                       {"CTRL", "tab\there\r\nbell\a \xC3\xA9\xF0\x9F\x98\x80"},
                       {"LONG", longName},
                       {"UTF8", "Caf" + r + " " + r + r + " end"},
                       {"UTF8-CUT", "a" + r + "x " + r + r + r + " " + r + r + r + r},
                       {"\xC3\x84-OK", "\xC3\xA4 \xF0\x9F\x98\x80"},
                   }));
  Form->Show();
  Handle();
  Grab(Form.get(), "main_window_relay_odd_list");
  Form->Hide();
}

// A site code is sent back to the relay in a command line: a code holding a
// line break cannot be, and connecting to it or asking for its history says
// so, sending nothing (its remainder would reach the relay as a command).
TEST_F(MainWindowRelays, ASiteCodeWithALineBreakIsNeverSent) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) {
    s.SiteList = "[" + Site("EVIL\\r\\nQUERY-TEST-REPORTS", "Evil", true) + "," + Site("GOOD", "Good", true) + "]";
  });
  Start(relay.Address(), 2, "RelayServers 1/1");
  const String evil = "EVIL\r\nQUERY-TEST-REPORTS";
  ASSERT_NE(Form->Client()->Sites->FindBySiteCode(evil), nullptr);
  for (const std::function<void()>& ask : std::vector<std::function<void()>>{
           [&] { Form->ConnectToSiteServer(evil); }, [&] { Form->Client()->QuerySiteHistory(evil); }}) {
    try {
      ask();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid site code: it holds a line break");
    }
    EXPECT_EQ(Form->Client()->State, 0);
  }
  // what is sent after them arrives alone
  Form->Client()->QuerySiteHistory("GOOD");
  ASSERT_TRUE(relay.WaitForLine("QUERY-SITE-HISTORY GOOD"));
  std::vector<std::string> sent;
  relay.WaitFor([&](const std::vector<qmtest::TReceivedLine>& lines) {
    for (const auto& l : lines) sent.push_back(l.Line);
    return true;
  });
  for (const std::string& line : sent) {
    EXPECT_EQ(line.find("EVIL"), std::string::npos) << line;
    EXPECT_NE(line, "QUERY-TEST-REPORTS");
    EXPECT_NE(line.rfind("CONNECT-TO-SITE", 0), 0u) << line;
  }
}

// The replies' texts may hold bytes that are no UTF-8: they fill the windows
// all the same, each broken character as U+FFFD.
TEST_F(MainWindowRelays, HistoryAndTestReportsFillTheirWindowsFromTheReplies) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) {
    s.SiteList = kSites;
    s.History = "[{\"HistoryID\":1,\"Timestamp\":\"2024-05-01T08:00:00\",\"Action\":\"Online\",\"SiteCode\":\"PLANT-01\","
                "\"RelayCode\":\"relay-\xFF\"}]";
    s.TestReports = "[{\"ReportID\":7,\"Timestamp\":\"2024-05-01T08:00:00\",\"TestResult\":true,\"TestReport\":\"ok \xC3\"}]";
  });
  Start(relay.Address(), 3, "RelayServers 1/1");
  TFrm_ClientHistory history(nullptr);
  TFrm_ClientTestReports reports(nullptr);
  Frm_ClientHistory = &history;
  Frm_ClientTestReports = &reports;
  int historyRows = -1, reportRows = -1;
  ModalSteps steps;
  steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, &history);
    WaitFor([&] { return history.History()->Count() > 0; });
    historyRows = history.History()->Count();
    if (historyRows == 1) {
      EXPECT_EQ(history.History()->Items(0)->RelayCode, "relay-\xEF\xBF\xBD");
    }
    f->SetModalResult(mrCancel);
  }});
  Form->actn_QueryClientHistory->Execute();
  EXPECT_EQ(historyRows, 1);

  ModalSteps reportSteps;
  reportSteps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, &reports);
    WaitFor([&] { return reports.Reports()->Count() > 0; });
    if (reports.Reports()->Count() == 1) {
      EXPECT_EQ(reports.Reports()->Items(0)->ReportText, "ok \xEF\xBF\xBD");
    }
    // the window's Refresh asks the relays through the main window
    int queries = relay.CountLines("QUERY-TEST-REPORTS");
    reports.OnRefresh = nullptr;
    reports.actn_RefreshExecute(nullptr);
    WaitFor([&] { return relay.CountLines("QUERY-TEST-REPORTS") > queries; });
    reportRows = relay.CountLines("QUERY-TEST-REPORTS") > queries ? reports.Reports()->Count() : -1;
    f->SetModalResult(mrCancel);
  }});
  Form->actn_QueryTestReport->Execute();
  EXPECT_EQ(reportRows, 1);
  Frm_ClientHistory = nullptr;
  Frm_ClientTestReports = nullptr;
}

TEST_F(MainWindowRelays, ADoubleClickConnectsOnlyFromAnOnlineSitesRow) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) { s.SiteList = kSites; });
  Start(relay.Address(), 3, "RelayServers 1/1");
  Form->Show();
  Handle();
  TqcGridSite* site = Form->MainGridView->Site();
  ASSERT_NE(site, nullptr);
  // the header (its clicks sort), the empty space below the rows, an offline
  // site's row
  const std::function<TPoint()> places[] = {[&] { return site->ClientToScreen(TPoint(30, 5)); },
                                            [&] { return site->ClientToScreen(TPoint(30, site->Height() - 5)); },
                                            [&] { return RowPoint("LAB-7"); }};
  for (const auto& place : places) {
    DoubleClick(place());
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(relay.CountLines("CONNECT-TO-SITE PLANT-01") + relay.CountLines("CONNECT-TO-SITE LAB-7"), 0);
    EXPECT_EQ(Form->Client()->State, 0);
  }
  // an online site's row: the site is asked for; no helper runs here, so the
  // tunnel fails, the window says so and drops the site connection
  DoubleClick(RowPoint("PLANT-01"));
  EXPECT_TRUE(WaitFor([&] { return relay.CountLines("CONNECT-TO-SITE PLANT-01") == 1; }));
  ASSERT_TRUE(WaitFor([&] { return !Boxes.empty(); }));
  EXPECT_EQ(Boxes[0].Text.rfind("Fatal error:\r\n", 0), 0u);
  EXPECT_TRUE(WaitFor([&] { return relay.CountLines("DISCONNECT-FROM-SITE") >= 1; }));
  EXPECT_FALSE(Form->actn_DisconnectFromSiteServer->Enabled());
  EXPECT_EQ(Form->Client()->State, 0);
  Form->Hide();
}

// A relay that drops while a site connection is under way ends that
// connection in the engine; "Disconnect" must then go grey with it, in the
// menus, the tool bar and the tray, instead of offering to end what is gone.
TEST_F(MainWindowRelays, ARelayThatDropsTakesTheSitesDisconnectWithIt) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) { s.SiteList = kSites; });
  ClientSettings()->SetRelayServers(relay.Address());
  MakeForm();
  // the tunnel keeps looking for the helper: the site stays "connecting"
  Form->ClientTiming.OpenVpn.PipeOpenTimeout = 60000;
  ConnectAnswering();
  ASSERT_TRUE(WaitFor([&] { return Rows() == 3 && Form->StatusBar1->SimpleText() == "RelayServers 1/1"; }));
  Form->ConnectToSiteServer("PLANT-01");
  ASSERT_TRUE(WaitFor([&] { return relay.CountLines("CONNECT-TO-SITE PLANT-01") == 1; }));
  ASSERT_EQ(Form->Client()->State, 1);
  EXPECT_TRUE(Form->actn_DisconnectFromSiteServer->Enabled());

  relay.SetRefusing(true);  // no reconnection brings the relay back meanwhile
  relay.DropConnections();
  ASSERT_TRUE(WaitFor([&] { return Form->StatusBar1->SimpleText() == "RelayServers 0/1"; }))
      << Form->StatusBar1->SimpleText();
  EXPECT_EQ(Form->Client()->State, 0);
  EXPECT_FALSE(Form->actn_DisconnectFromSiteServer->Enabled());
  Form->ActionList1->UpdateActions();  // what the idle time makes of it
  EXPECT_FALSE(Form->actn_DisconnectFromSiteServer->Enabled());
  EXPECT_FALSE(Form->actn_RefreshSiteServerList->Enabled());
}

TEST_F(MainWindowRelays, TheWindowInEveryLook) {
  TTestRelayServer relay;
  relay.Configure([](TRelayScript& s) { s.SiteList = kSites; });
  MakeForm();
  {
    // the start-up asks for the password: cancelled, the window has no engine
    ModalSteps steps;
    steps.Run({[](TCustomForm*) { InputKeyStroke(VK_ESCAPE); }});
    Form->Show();
    WaitFor([&] { return steps.AllRan(); }, 5000);
    Handle();
  }
  EXPECT_EQ(Form->Client(), nullptr);
  Form->ActionList1->UpdateActions();
  Handle();
  Grab(Form.get(), "main_window_disconnected");
  CloseForm();
  Start(relay.Address(), 3, "RelayServers 1/1");
  Form->Show();
  Form->MainGridView->DataController()->ChangeFocusedRowIndex(2);
  Form->MainGrid->SetFocus();
  Form->ActionList1->UpdateActions();
  Handle();
  struct TLook {
    const char* Name;
    TqcLookAndFeelKind Kind;
    bool Native;
  };
  for (const TLook& l : {TLook{"standard", lfStandard, false}, TLook{"flat", lfFlat, false},
                         TLook{"ultraflat", lfUltraFlat, false}, TLook{"native", lfUltraFlat, true}}) {
    Form->MainGrid->LookAndFeel()->SetKind(l.Kind);
    Form->MainGrid->LookAndFeel()->SetNativeStyle(l.Native);
    Handle();
    Grab(Form.get(), String("main_window_idle_") + l.Name);
  }
  // the pointer over a tool button
  TPoint hot = Form->ToolButton1->ClientToScreen(TPoint(20, 20));
  InputMouseMove(hot.X, hot.Y);
  Handle();
  Grab(Form.get(), "main_window_hot_button");
  // connected, as the window shows it
  Form->Client()->SiteDisplayName = "PLANT-01 - Pump station north";
  Form->Client()->State = 2;
  Form->StateChanged();
  Form->ActionList1->UpdateActions();
  Handle();
  EXPECT_EQ(Form->Caption(), "Quillmere Remote Client:  PLANT-01 - Pump station north");
  Grab(Form.get(), "main_window_connected");
  Form->Client()->State = 0;
  // disabled as a whole (a modal box above it)
  Form->SetEnabled(false);
  Handle();
  Grab(Form.get(), "main_window_disabled");
  Form->SetEnabled(true);
  Form->Hide();
}
