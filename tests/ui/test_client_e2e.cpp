// The client end to end, offscreen: the program's start-up function runs the
// real windows against the test relay server and the helper with a scripted
// OpenVPN; the road's steps type, click and choose as a user does, from inside
// the client's own loops (test_client_e2e_road.h).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "test_client_e2e_road.h"

#include "ChildProcess.h"
#include "LogReader.h"

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Modules.h"
#include "platform/gui/Tray.h"
#include "platform/gui/UxTheme.h"
#include "platform/os/Ipc.h"
#include "platform/os/Registry.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientMainForm.h"
#include "ui/ClientProgram.h"
#include "ui/QM1TrayIcon.h"

extern char** environ;

using namespace clientroad;

class ClientEndToEnd : public ClientRoadTest {};

TEST_F(ClientEndToEnd, ConnectsToASiteShowsItsHistoryDisconnectsAndExits) {
  TRoad road(SiteRoad());
  SiteRoadEnded(RunClient(road), road);
}

// What the status shows for the relay list the client starts with (each case
// a process's first client in its home: the single-instance guard holds its
// name until the process ends).
class ClientRelayStatus : public ClientRoadTest, public ::testing::WithParamInterface<TRelayCase> {};

TEST_P(ClientRelayStatus, CountsTheRelayServersThatAnswer) {
  TRoad road(RelayRoad(GetParam()));
  RelayRoadEnded(RunClient(road), road);
}

INSTANTIATE_TEST_SUITE_P(ClientEndToEnd, ClientRelayStatus, ::testing::ValuesIn(RelayCases()));

// Exit from the tray menu while the Connecting dialog is modal: the dialog's
// loop ends, the engine goes, the stand-in stops.
TEST_F(ClientEndToEnd, ExitFromTheTrayMenuWhileConnecting) {
  // a tunnel that never comes up keeps the Connecting dialog open: OpenVPN
  // stops short of "Initialization Sequence Completed"
  std::vector<std::string> output = qmtest::RealOpenVpnClientOutput();
  output.pop_back();
  {
    std::ofstream out(FRoot + "/output.txt");
    for (const std::string& line : output) out << line << "\n";
  }
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { FInput->DoubleClick(SiteRowPoint(Frm_ClientMain, "PLANT-01")); };
  steps.push_back({"the Connecting dialog, OpenVPN running",
                   [&] {
                     return ConnectedDialogUp() && Frm_ClientConnected->Caption() == "Connecting" &&
                            RunningStandIns() == 1;
                   },
                   [] {
                     qmtray::ClickTestTray(TQM1TrayIcon::MessageWindow(), Frm_ClientMain->TrayIcon()->Id(),
                                           qmtray::tcRight);
                   }});
  steps.push_back({"the tray menu", MenuOpen, [&] {
                     EXPECT_TRUE(ConnectedDialogUp());
                     Grab(Frm_ClientConnected, "30-connecting-under-tray-menu");
                     GrabWindow(TPopupMenu::OpenMenuWindows().front(), "31-tray-menu");
                     FInput->Key('X');
                   }});
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  EXPECT_EQ(Frm_ClientMain, nullptr);
  EXPECT_TRUE(FRelay->WaitForActive(0));
  EXPECT_NE(SavedPosition(), "");
  EXPECT_TRUE(StandInsStopped());
}

// A relay's blocked notice without a description, for the account: one box
// saying so, and the window is left without an engine (the relays dropped).
TEST_F(ClientEndToEnd, ABlockedNoticeDropsTheRelaysAndSaysWhy) {
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { FRelay->SendLine(R"(BLOCKED {"ReasonCode":"brAccountBlocked"})"); };
  steps.push_back({"the blocked box", [&] { return !FBoxes.empty() && !Frm_ClientMain->Client(); },
                   [&] {
                     EXPECT_EQ(FBoxes, std::vector<String>{"Your account has been blocked"});
                     EXPECT_EQ(Frm_ClientMain->StatusBar1->SimpleText(), "Disconnected");
                     Grab(Frm_ClientMain, "60-blocked");
                   }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  EXPECT_TRUE(FRelay->WaitForActive(0));
  EXPECT_EQ(FBoxes.size(), 1u);
}

// OpenVPN failing for good after the server's push (no right to make its
// device): the Connecting dialog closes, one box tells OpenVPN's reason, the
// site connection is dropped and OpenVPN stopped; the relays stay.
TEST_F(ClientEndToEnd, AFatalOpenVpnErrorEndsTheSiteConnectionWithOneBox) {
  std::vector<std::string> output = qmtest::RealOpenVpnClientOutput();
  output.resize(7);  // up to the server's push
  output.push_back("ERROR: Cannot ioctl TUNSETIFF tun: Operation not permitted (errno=1)");
  output.push_back("Exiting due to fatal error");
  {
    std::ofstream out(FRoot + "/output.txt");
    for (const std::string& line : output) out << line << "\n";
  }
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { FInput->DoubleClick(SiteRowPoint(Frm_ClientMain, "PLANT-01")); };
  steps.push_back({"the fatal error's box",
                   [&] { return !FBoxes.empty() && !ConnectedDialogUp() && Frm_ClientMain->Client()->State == 0; },
                   [&] {
                     EXPECT_EQ(FBoxes, std::vector<String>{
                                           "Fatal error:\r\nCannot ioctl TUNSETIFF tun: Operation not permitted (errno=1)"});
                     EXPECT_EQ(Frm_ClientMain->Caption(), "Quillmere Remote Client");
                     EXPECT_EQ(Frm_ClientMain->StatusBar1->SimpleText(), "RelayServers 1/1");
                     Grab(Frm_ClientMain, "61-fatal-openvpn-error");
                   }});
  steps.push_back({"OpenVPN stopped", [&] { return RunningStandIns() == 0; }, {}});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  EXPECT_EQ(FBoxes.size(), 1u);
}

// Closing the window while connected, with "MinimizeToSystemTray" on: the
// window goes to the tray, the site connection is dropped (the relay told,
// OpenVPN stopped), the relays stay; a click on the tray icon brings it back.
TEST_F(ClientEndToEnd, ClosingToTheTrayWhileConnectedDropsOnlyTheSite) {
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quillmere\\Remote Client", true));
    reg.WriteBool("MinimizeToSystemTray", true);
  }
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { FInput->DoubleClick(SiteRowPoint(Frm_ClientMain, "PLANT-01")); };
  steps.push_back({"connected", [] { return ConnectedDialogUp() && Frm_ClientConnected->Caption() == "Connected"; },
                   [&] { FInput->Key(VK_RETURN); }});
  steps.push_back({"the Connected dialog closed", [] { return !Frm_ClientConnected->Visible(); },
                   [] { PostMessage(Frm_ClientMain->Handle(), WM_CLOSE, 0, 0); }});
  TQM1Client* engine = nullptr;
  steps.push_back({"in the tray, the site dropped",
                   [&] {
                     TQM1Client* c = Frm_ClientMain->Client();
                     return !Frm_ClientMain->Visible() && c && c->State == 0 &&
                            FRelay->CountLines("DISCONNECT-FROM-SITE") == 1 && RunningStandIns() == 0;
                   },
                   [&] {
                     engine = Frm_ClientMain->Client();
                     EXPECT_EQ(Frm_ClientMain->Client()->ConnectedRelayCount(), 1);
                     qmtray::ClickTestTray(TQM1TrayIcon::MessageWindow(), Frm_ClientMain->TrayIcon()->Id(),
                                           qmtray::tcLeft);
                   }});
  steps.push_back({"back from the tray", [] { return Frm_ClientMain->Showing(); },
                   [&] {
                     EXPECT_EQ(Frm_ClientMain->Client(), engine) << "the same engine, no new start";
                     Grab(Frm_ClientMain, "62-back-from-the-tray");
                   }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  EXPECT_TRUE(FRelay->WaitForActive(0));
  EXPECT_NE(SavedPosition(), "");
}

// SIGTERM, as a session manager sends it: the program ends as by Exit.
TEST_F(ClientEndToEnd, TheEndOfTheSessionEndsTheProgramWhileConnected) {
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { FInput->DoubleClick(SiteRowPoint(Frm_ClientMain, "PLANT-01")); };
  steps.push_back({"connected", [] { return ConnectedDialogUp() && Frm_ClientConnected->Caption() == "Connected"; },
                   [&] {
                     EXPECT_EQ(RunningStandIns(), 1);
                     ::kill(::getpid(), SIGTERM);
                   }});
  TRoad road(steps);
  EXPECT_EQ(RunClient(road, true), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  EXPECT_TRUE(FRelay->WaitForActive(0));
  EXPECT_NE(SavedPosition(), "");
  EXPECT_TRUE(StandInsStopped());
}

namespace {
const char* const kExceptionChild = "QM_CLIENT_E2E_EXCEPTION_CHILD";
}  // namespace

// A fault in the client's loop: the box shows it and the window's handler
// writes its record. The client runs in a child process whose log is on; this
// test reads the child's log file.
TEST_F(ClientEndToEnd, AFaultInTheLoopIsShownAndLogged) {
  const char* childRoot = std::getenv(kExceptionChild);
  if (!childRoot) {
    const std::string root = qmtest::MakeTempDir("qm-client-e2e-exception-");
    ASSERT_EQ(qmtest::RunLoggingTestInChild("ClientEndToEnd.AFaultInTheLoopIsShownAndLogged", kExceptionChild, root),
              0)
        << qmtest::ReadFileBytes(root + "/child-output.txt");
    std::vector<std::string> files = qmtest::ListLogFiles(root + "/common/Quillmere/Logfiles");
    ASSERT_FALSE(files.empty());
    int records = 0;
    for (const std::string& file : files)
      for (const qmtest::TLogRecord& r : qmtest::ReadLogFile(file).Records) {
        const qmtest::TLogField* location = r.Field("Location");
        if (!r.IsException() || !location || location->Value.Text != "Appliction exception") continue;
        ++records;
        std::string text = r.Message;
        for (const qmtest::TLogField& f : r.Fields) text += "|" + f.Value.Text;
        EXPECT_NE(text.find("A fault in the loop"), std::string::npos) << text;
      }
    EXPECT_EQ(records, 1);
    qmtest::RemoveTree(root);
    return;
  }
  // the log goes where the parent reads it, not into the home removed at the end
  FEnv.Set("QM_COMMON_APPDATA_DIR", std::string(childRoot) + "/common");
  TTimer fault(nullptr);
  fault.SetEnabled(false);
  fault.SetInterval(10);
  fault.OnTimer = [&](TObject*) {
    fault.SetEnabled(false);
    throw Exception("A fault in the loop");
  };
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] { fault.SetEnabled(true); };
  steps.push_back({"the fault's box", [&] { return !FBoxes.empty(); }, [&] {
                     ASSERT_EQ(FBoxes.size(), 1u);
                     EXPECT_NE(FBoxes[0].find("A fault in the loop"), String::npos) << FBoxes[0];
                     Grab(Frm_ClientMain, "50-after-a-fault");
                   }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
}

namespace {

// The real program, started with this process's environment (which points at
// the test's home).
pid_t StartProgram() {
  const char* path = QM_CLIENT_PROGRAM;
  char* argv[] = {const_cast<char*>(path), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The exit code once the child has ended; -1 while it runs, -2 when it did not end normally.
int EndedWith(pid_t Pid) {
  int status = 0;
  pid_t r = ::waitpid(Pid, &status, WNOHANG);
  if (r == 0) return -1;
  return r == Pid && WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace

// A second start of the real program brings the running client's window to the
// front and ends with exit code 0.
TEST_F(ClientEndToEnd, ASecondStartShowsTheFirstWindowAndEnds) {
  // a process publishes its windows to other processes from the run folder of
  // its first client: the first client here runs in a test process of its own
  if (!std::getenv("QM_CLIENT_E2E_FRESH_PROCESS")) {
    const std::string output = FRoot + "/child-output.txt";
    EXPECT_EQ(qmtest::RunTestInChild("ClientEndToEnd.ASecondStartShowsTheFirstWindowAndEnds", {},
                                     {"QM_CLIENT_E2E_FRESH_PROCESS=1"}, output),
              0)
        << ::testing::PrintToString(qmtest::ReadLines(output));
    return;
  }
  pid_t second = -1;
  int secondCode = -1;
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] {
    Frm_ClientMain->TrayIcon()->HideMainForm();
    second = StartProgram();
    ASSERT_GT(second, 0);
  };
  steps.push_back({"the window back and the second program ended",
                   [&] {
                     if (secondCode == -1) secondCode = EndedWith(second);
                     return secondCode != -1 && Frm_ClientMain->Showing();
                   },
                   [&] { Grab(Frm_ClientMain, "40-shown-by-a-second-start"); }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
  if (second > 0 && secondCode == -1) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
  EXPECT_EQ(secondCode, 0);
}

// SIGTERM to the real program while its pass-phrase prompt is up: exit code 0,
// the position saved.
TEST_F(ClientEndToEnd, SigtermEndsTheRealProgram) {
  pid_t pid = StartProgram();
  ASSERT_GT(pid, 0);
  // the main window holds the upgrade mutex from its construction on
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!TNamedMutex::Exists("Global\\QuillmereRemoteClientUpgrade") && EndedWith(pid) == -1 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(TNamedMutex::Exists("Global\\QuillmereRemoteClientUpgrade")) << "the program came up";
  ::kill(pid, SIGTERM);
  int code = -1;
  while ((code = EndedWith(pid)) == -1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (code == -1) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(code, 0);
  EXPECT_NE(SavedPosition(), "");
}

namespace {
DWORD gDepFlags = 0;
int gDepCalls = 0;
BOOL RecordDepPolicy(DWORD Flags) {
  gDepFlags = Flags;
  ++gDepCalls;
  return TRUE;
}
}  // namespace

// The start-up work: DEP switched on permanently where the system offers the
// call, silently skipped where it does not; styles on; the system's hand cursor.
TEST(ClientStartUp, TurnsDepOnWhereOfferedStylesOnAndTheHandCursor) {
  SetModuleAbsent("kernel32", true);
  SetThemeActive(false);
  QM1RuntimeInit();
  EXPECT_EQ(gDepCalls, 0);
  EXPECT_TRUE(IsThemeActive());
  EXPECT_EQ(Screen()->Cursors(crHandPoint), LoadCursor(nullptr, IDC_HAND));

  RegisterModule("kernel32", {{"SetProcessDEPPolicy", reinterpret_cast<void*>(&RecordDepPolicy)}});
  SetModuleAbsent("kernel32", false);
  QM1RuntimeInit();
  EXPECT_EQ(gDepCalls, 1);
  EXPECT_EQ(gDepFlags, 1u);
  SetModuleAbsent("kernel32", true);
}
