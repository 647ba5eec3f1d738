#include "test_client_e2e_road.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "Common/uClientDirectoryManager.h"
#include "editors/qcEditors.h"
#include "engine/uClientSettings.h"
#include "grid/qcGridCommon.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Tray.h"
#include "platform/os/Registry.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientMainForm.h"
#include "ui/QM1TrayIcon.h"
#include "ui/ClientProgram.h"
#include "ui/EnterPassphrasseForm.h"

namespace clientroad {

// ---------------------------------------------------------------- input

void TSyntheticInput::Click(TPoint Screen, bool Right) {
  // The button calls carry no position, so the pointer has to be at the point before the press.
  InputMouseMove(Screen.X, Screen.Y);
  InputMouseButton(Right ? ibRight : ibLeft, true);
  InputMouseButton(Right ? ibRight : ibLeft, false);
}

void TSyntheticInput::DoubleClick(TPoint Screen) {
  InputMouseMove(Screen.X, Screen.Y);
  // Both press and release pairs are sent back to back at one point; a pause or a move between
  // them could turn this into two single clicks.
  for (int i = 0; i < 2; ++i) {
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
  }
}

void TSyntheticInput::Key(Word Vk, std::vector<Word> Modifiers) { InputKeyStroke(Vk, std::move(Modifiers)); }

// Sends each character as the key of its upper-case form and never presses Shift: "demo" goes as
// the keys D, E, M, O and arrives as "demo". This suits letters and digits only, whose key codes
// equal their upper-case character codes. The cast keeps toupper defined for characters above 127.
void TSyntheticInput::Type(const std::string& Text) {
  for (char c : Text) InputKeyStroke(Word(std::toupper(static_cast<unsigned char>(c))));
}

// ---------------------------------------------------------------- road

TRoad::TRoad(std::vector<TStep> Steps, int LimitMs) : FSteps(std::move(Steps)), FLimitMs(LimitMs) {}

TRoad::~TRoad() = default;

// The first deadline counts from here and not from the constructor, so the time between building
// the road and the program's loop costs the first step nothing.
void TRoad::Start() {
  FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FLimitMs);
  FTimer = std::make_unique<TTimer>(nullptr);
  FTimer->SetInterval(20);
  FTimer->OnTimer = [this](TObject*) { Tick(); };
}

// Takes at most one step per tick. The limit is for each step, not for the road: ten steps may
// take up to ten times FLimitMs. A condition may be asked many times before it holds, so it must
// bear repetition; some use this to collect samples.
void TRoad::Tick() {
  // an act that runs the queue must not start the next step inside itself
  if (FBusy || FNext >= FSteps.size() || !FFailure.empty()) return;
  FBusy = true;
  TStep& step = FSteps[FNext];
  if (step.Ready()) {
    // The step counts as taken before its act runs, so no later tick can run the act twice. The
    // new deadline is also set first: time spent in the act is taken from the next step's limit.
    ++FNext;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FLimitMs);
    if (step.Act) step.Act();
  } else if (std::chrono::steady_clock::now() > FDeadline) {
    FFailure = "the road stopped before \"" + step.Name + "\": it did not come";
    // The description is built before the program is told to end, while the windows it reports on
    // still exist. The stored failure makes later ticks do nothing.
    if (Describe) FFailure += "; " + Describe();
    EndProgram();
  }
  FBusy = false;
}

// Only asks the loop to end; RunClient still returns in the ordinary way, and the test then
// reports the road's failure text.
void EndProgram() {
  TPopupMenu::CloseMenus();
  Application()->Terminate();
}

namespace {
// An unset or empty QM_UI_PNG_DIR gives an empty name, which turns all pictures off. With the
// folder "/tmp/png" the name "03-sites" becomes "/tmp/png/client-e2e-03-sites.png".
String GrabFile(const std::string& Name) {
  const char* dir = std::getenv("QM_UI_PNG_DIR");
  return dir && *dir ? String(dir) + "/client-e2e-" + Name + ".png" : String();
}
}  // namespace

void Grab(TCustomForm* Form, const std::string& Name) {
  const String file = GrabFile(Name);
  if (file.empty() || !Form) return;
  // Paints pending changes first, so that the picture shows the state the step has just checked.
  Form->Repaint();
  Form->SaveToPng(file);
}

void GrabWindow(HWND Window, const std::string& Name) {
  const String file = GrabFile(Name);
  if (!file.empty() && Window) SaveWindowImage(Window, file);
}

// ---------------------------------------------------------------- the main window's parts

namespace {

// Finds the row by the text shown in the Code column, and gives nullptr if no row has it. The
// callers look the record up anew each time instead of keeping it across changes of the grid's
// data.
TqcCustomGridRecord* SiteRecord(TFrm_ClientMain* Form, const String& SiteCode) {
  TqcCustomGridTableViewData* data = Form->MainGridView->ViewData();
  const int code = Form->MainGridViewColumnCode->Index();
  for (int i = 0; i < data->RecordCount(); ++i) {
    String text;
    data->Records(i)->GetDisplayText(code, text);
    if (text == SiteCode) return data->Records(i);
  }
  return nullptr;
}

}  // namespace

// Needs two lookups: the record from the data, then its laid-out row from the view. A record
// without a laid-out row gives (-1, -1), just as an unknown code does, so callers test for X < 0
// before they rely on the point.
TPoint SiteRowPoint(TFrm_ClientMain* Form, const String& SiteCode) {
  TqcCustomGridRecord* record = SiteRecord(Form, SiteCode);
  if (!record) return TPoint(-1, -1);
  TqcCustomGridRecordsViewInfo* rows = Form->MainGridView->ViewInfo()->RecordsViewInfo();
  for (int i = 0; i < rows->Count(); ++i) {
    TqcCustomGridRecordViewInfo* row = rows->Items(i);
    if (row->GridRecord() != record) continue;
    // the Code cell: no check box there to take the click
    TRect r = row->Bounds;
    // Without a view of the Code cell the middle of the whole row is used.
    if (TqcCustomGridCellViewInfo* cell = row->GetCellViewInfoByItem(Form->MainGridViewColumnCode)) r = cell->Bounds;
    // The bounds are relative to the grid's own window, so that window and not the form converts
    // them. A cell from 10 to 110 across is clicked at 60.
    return Form->MainGridView->Site()->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  return TPoint(-1, -1);
}

TPoint ControlCenter(TControl* Control) {
  return Control->ClientToScreen(TPoint(Control->Width() / 2, Control->Height() / 2));
}

// Keeps the order of the view's records, which is what lets WaitForSites check the sorting.
std::vector<String> GridCodes(TFrm_ClientMain* Form) {
  std::vector<String> codes;
  TqcCustomGridTableViewData* data = Form->MainGridView->ViewData();
  for (int i = 0; i < data->RecordCount(); ++i) {
    String text;
    data->Records(i)->GetDisplayText(Form->MainGridViewColumnCode->Index(), text);
    codes.push_back(text);
  }
  return codes;
}

// An unknown site gives an empty text, the same as an empty cell. Check boxes come as words: the
// Online column of an offline site reads "False".
String GridText(TFrm_ClientMain* Form, const String& SiteCode, TqcGridColumn* Column) {
  String text;
  if (TqcCustomGridRecord* record = SiteRecord(Form, SiteCode)) record->GetDisplayText(Column->Index(), text);
  return text;
}

// ---------------------------------------------------------------- fixture

void ClientRoadTest::SetUp() {
  FRoot = qmtest::MakeTempDir("qm-client-e2e-");
  FHome = std::make_unique<qmtest::TClientHome>(FRoot + "/home");
  // The environment has to point at the new home before the settings and folders are read again,
  // otherwise they would come from the previous one.
  for (const auto& [name, value] : FHome->Environment()) FEnv.Set(name, value);
  FEnv.Set("XDG_CONFIG_HOME", FRoot + "/config");
  FEnv.Set("XDG_DATA_DIRS", FRoot + "/share");  // no desktop's ".vnc" type leaks in
  // settings and folders an earlier test of this process read belong to its home
  FinalizeClientSettings();
  FinalizeClientDirectoryManager();
  // The password here must be the one EnterPassword types.
  FHome->InstallClient(qmtest::TTestCA::Shared(), "demo");
  FRelay = std::make_unique<qmtest::TTestRelayServer>();
  FRelay->Configure([](qmtest::TRelayScript& s) { qmtest::UseSampleData(s); });
  UseRelays({FRelay.get()});

  // the stand-in stays up (its first run would end at once) and says who it is
  const std::string standIn = qmtest::WriteOpenVpnStandIn(FRoot, qmtest::RealOpenVpnClientOutput());
  std::ofstream(FRoot + "/runs.once").put('\n');
  const std::string wrapper = FRoot + "/openvpn";
  std::ofstream(wrapper) << "#!/bin/sh\necho $$ >>'" << FRoot << "/pids'\nexec '" << standIn << "' \"$@\"\n";
  ::chmod(wrapper.c_str(), 0755);
  // Started only now, because the wrapper it is given must exist and be executable.
  FHelper = std::make_unique<qmtest::THelperRun>(FHome->ProgramDir(), wrapper);

  FInput = std::make_unique<TSyntheticInput>();
  qmtray::ClearTestTray();
  qmtray::SetTestTrayPresent(true);
  // Records each message box and answers OK at once. A real box would wait for a click that no
  // step makes.
  SetMessageDialogHook([this](TMessageBoxInfo& box) {
    FBoxes.push_back(box.Text);
    return int(mrOk);
  });
  // An earlier client in this process ended by Terminate; a flag left set would end the next loop
  // too.
  Application()->ResetTerminated();
}

// The hook goes first because it holds this fixture. The helper and the relays stop before the
// folder with their files is removed.
void ClientRoadTest::TearDown() {
  SetMessageDialogHook(nullptr);
  FHelper.reset();
  FRefusing.clear();
  FRelay.reset();
  qmtray::ClearTestTray();
  Application()->ResetTerminated();
  qmtest::RemoveTree(FRoot);
}

int ClientRoadTest::RunClient(TRoad& Road, bool EndSessionOnSignals) {
  // the program registers the grid and its editors itself and removes them at its end
  qcFinalizeEditors();
  qcGridFinalize();
  TClientProgramOptions options;
  options.EndSessionOnSignals = EndSessionOnSignals;
  // At this point the main window exists but the password has not been typed, so the timings are
  // in place before the road moves the client on. The timer started here also ticks in the loops
  // of modal dialogs.
  options.BeforeLoop = [&Road] {
    TQM1ClientTiming& t = Frm_ClientMain->ClientTiming;
    t.Controller.SocketTimeout = 2000;
    t.Controller.RetryPause = 100;
    t.OpenVpn.PipeOpenTimeout = 300;
    t.ConnectDelay = 50;
    Road.Start();
  };
  // Called only when a step has timed out, which can be before the main window or its engine
  // exists; hence the checks for null.
  Road.Describe = [this] {
    std::string d = "shown:";
    for (int i = 0; i < Screen()->FormCount(); ++i)
      if (Screen()->Forms(i)->Showing()) d += " \"" + Screen()->Forms(i)->Caption() + "\"";
    if (TFrm_ClientMain* f = Frm_ClientMain) {
      d += "; status \"" + f->StatusBar1->SimpleText() + "\"";
      if (TQM1Client* c = f->Client())
        d += "; state " + std::to_string(c->State) + " progress " + std::to_string(c->ProgressPosition);
      TPoint p = SiteRowPoint(f, "PLANT-01");
      HWND under = WindowFromPoint(p);
      // "site under it 1" means that a click at the row would hit the grid. A 0 means that another
      // window lies there or, with "row at -1,-1", that the row was not laid out.
      d += "; enabled " + std::to_string(IsWindowEnabled(f->Handle())) + " active " +
           std::to_string(GetActiveWindow() == f->Handle()) + " capture " + std::to_string(GetCapture() != nullptr) +
           " row at " + std::to_string(p.X) + "," + std::to_string(p.Y) + " site under it " +
           std::to_string(under == f->MainGridView->Site()->Handle());
      d += "; rows";
      for (const String& code : GridCodes(f)) d += " " + code;
      if (TqcCustomGridRecord* r = f->MainGridView->FocusedRecord()) {
        String code;
        r->GetDisplayText(f->MainGridViewColumnCode->Index(), code);
        d += "; focused " + code;
      }
    }
    d += "; stand-ins " + std::to_string(RunningStandIns()) + "; boxes " + ::testing::PrintToString(FBoxes);
    for (const auto& line : FRelay->Lines()) d += "; relay got " + line.Line;
    return d;
  };
  const int code = RunClientProgram(options);
  // The program has removed both registrations at its end; they are restored for later tests in
  // this process, the grid before its editors, the reverse of the removal above.
  qcGridInitialize();
  qcInitializeEditors();
  return code;
}

// Joins the addresses with commas and replaces the list set before. No relays give an empty list,
// which the client shows as "RelayServers 0/0".
void ClientRoadTest::UseRelays(const std::vector<qmtest::TTestRelayServer*>& Relays) {
  std::string list;
  for (auto* r : Relays) list += (list.empty() ? "" : ",") + r->Address();
  FHome->SetDefaultRelays(list);
}

// Counts the recorded processes that still live. The stat file starts like "123 (name) S", so the
// third word is the state, provided the name has no blank. A process that has gone has no such
// file, the read fails and it is not counted.
int ClientRoadTest::RunningStandIns() const {
  int running = 0;
  for (const std::string& line : qmtest::ReadLines(FRoot + "/pids")) {
    std::ifstream stat("/proc/" + line + "/stat");
    std::string pid, name, state;
    // a child not yet reaped is gone as far as a user can tell
    if (stat >> pid >> name >> state && state != "Z") ++running;
  }
  return running;
}

// Sleeps without handling messages, so it belongs after RunClient has returned. Steps inside the
// loop poll RunningStandIns instead.
bool ClientRoadTest::StandInsStopped() const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (RunningStandIns() > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Empty if the key cannot be opened, so a non-empty result shows that a position was written to
// this test's registry.
String ClientRoadTest::SavedPosition() const {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly("SOFTWARE\\Quillmere\\Remote Client")) return String();
  return reg.ReadString("Position");
}

// Keystrokes go to whatever has the focus, so typing waits until the edit field has it. The second
// step waits for the whole text before Return is pressed, so that no partial password is
// confirmed.
std::vector<TStep> ClientRoadTest::EnterPassword() {
  return {{"the pass-phrase prompt",
           [this] {
             TFrm_EnterPassphrase* p = TFrm_EnterPassphrase::OpenPrompt();
             return p && p->Showing() && GetFocus() == p->edt_Passphrase->Handle() && FInput->Reaches(p);
           },
           [this] {
             Grab(TFrm_EnterPassphrase::OpenPrompt(), "01-password-asked");
             FInput->Type("demo");
           }},
          {"the password typed",
           [] {
             TFrm_EnterPassphrase* p = TFrm_EnterPassphrase::OpenPrompt();
             return p && p->edt_Passphrase->Text() == "demo";
           },
           [this] {
             Grab(TFrm_EnterPassphrase::OpenPrompt(), "02-password-typed");
             FInput->Key(VK_RETURN);
           }}};
}

// The act is left empty for the caller to fill in through steps.back().Act. The arguments are
// captured by value because the step runs long after this call has returned.
TStep ClientRoadTest::WaitForSites(const String& Status, const String& Icon, int Count) {
  return {"the sites and \"" + Status + "\"", [Status, Icon, Count] {
            TFrm_ClientMain* f = Frm_ClientMain;
            if (!f || !f->Client() || !f->Showing() || f->StatusBar1->SimpleText() != Status ||
                f->StateIconName() != Icon)
              return false;
            // every site has its row laid out, where a click finds it
            TSiteServerListEx* sites = f->Client()->Sites.get();
            // The engine's list and the grid are filled separately, so both counts must match.
            // With a Count of 0 the loop below has nothing to check and an empty list counts as
            // sorted.
            if (sites->Count() != Count || f->MainGridView->ViewData()->RecordCount() != Count) return false;
            for (int i = 0; i < sites->Count(); ++i)
              if (SiteRowPoint(f, sites->Items(i)->SiteCode).X < 0) return false;
            // and the rows are in the grid's order, by code
            const std::vector<String> codes = GridCodes(f);
            return std::is_sorted(codes.begin(), codes.end());
          },
          {}};
}

namespace {

const char* const kSiteCaption = "Quillmere Remote Client:  PLANT-01 - Pump station north";

// The balloon of the main window's tray icon now (the test tray keeps it).
qmtray::TTestTrayIcon TrayIconSeen() {
  // If no icon matches, the result is an empty one, so a check on its texts fails plainly instead
  // of reading a missing entry.
  for (const auto& icon : qmtray::TestTrayIcons())
    if (Frm_ClientMain && Frm_ClientMain->TrayIcon() && icon.Id == Frm_ClientMain->TrayIcon()->Id()) return icon;
  return {};
}

}  // namespace

// Goes from sites to connecting, connected, history, disconnected and exit. Each condition waits
// for the effect of the act before it, so steps cannot be reordered or dropped singly.
std::vector<TStep> ClientRoadTest::SiteRoad() {
  FProgress.clear();
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [this] {
    TFrm_ClientMain* f = Frm_ClientMain;
    EXPECT_EQ(GridCodes(f), (std::vector<String>{"LAB-7", "PLANT-01", "PLANT-02"}));
    EXPECT_EQ(GridText(f, "LAB-7", f->MainGridViewColumnOnline), "False");
    EXPECT_EQ(GridText(f, "PLANT-01", f->MainGridViewColumnName), "Pump station north");
    EXPECT_EQ(f->Caption(), "Quillmere Remote Client");
    Look(f, "03-sites");
    FInput->DoubleClick(SiteRowPoint(f, "PLANT-01"));
  };
  steps.push_back({"the Connecting dialog",
                   [this] {
                     if (!ConnectedDialogUp() || Frm_ClientConnected->Caption() != "Connecting") return false;
                     // Stored once only, as the condition holds in the same call. It gives the
                     // next step a first value to compare with.
                     FProgress.push_back(Frm_ClientConnected->ProgressBar->Position());
                     return true;
                   },
                   [this] {
                     EXPECT_EQ(Frm_ClientMain->Caption(), kSiteCaption);
                     EXPECT_EQ(Frm_ClientMain->StateIconName(), "QMR_WARNINGICON");
                     EXPECT_EQ(Frm_ClientConnected->ProgressBar->Max(), 5);
                     Look(Frm_ClientConnected, "04-connecting");
                     Look(Frm_ClientMain, "05-connecting-main");
                   }});
  steps.push_back({"the Connected dialog",
                   [this] {
                     if (!ConnectedDialogUp()) return false;
                     const int position = Frm_ClientConnected->ProgressBar->Position();
                     // Stores a position only when it differs from the last one. Quick changes
                     // between two ticks may be missed, so the check is on order and end alone: 1,
                     // 3, 5 passes, while 3, 2, 5 fails.
                     if (FProgress.empty() || FProgress.back() != position) FProgress.push_back(position);
                     // The engine's State is 2 when connected and 0 once the site is dropped. The
                     // dialog must also be reachable for input, since Return is sent to it next.
                     return Frm_ClientConnected->Caption() == "Connected" && Frm_ClientMain->Client()->State == 2 &&
                            FInput->Reaches(Frm_ClientConnected);
                   },
                   [this] {
                     TFrm_ClientConnected* d = Frm_ClientConnected;
                     EXPECT_TRUE(std::is_sorted(FProgress.begin(), FProgress.end())) << ::testing::PrintToString(FProgress);
                     EXPECT_EQ(FProgress.back(), 5) << ::testing::PrintToString(FProgress);
                     EXPECT_EQ(d->lbl_SiteDisplayName->Caption(), "PLANT-01 - Pump station north");
                     EXPECT_EQ(d->lbl_LocalAddress->Caption(), "10.99.0.2");
                     EXPECT_EQ(d->lbl_ServerAddress->Caption(), "10.99.0.1");
                     EXPECT_EQ(d->lbl_SubnetMask->Caption(), "255.255.255.0");
                     EXPECT_FALSE(d->img_Warning->Visible());
                     if (qmtray::UsingTestTray()) {
                       EXPECT_EQ(TrayIconSeen().InfoTitle, "Connected");
                       EXPECT_EQ(TrayIconSeen().Info, "Connected to\r\nPLANT-01 - Pump station north");
                     }
                     EXPECT_EQ(Frm_ClientMain->Caption(), kSiteCaption);
                     EXPECT_EQ(Frm_ClientMain->StateIconName(), "MAINICON");
                     Look(d, "06-connected");
                     FInput->Key(VK_RETURN);
                   }});
  // Also waits for a valid row point, as the right click that follows needs one.
  steps.push_back({"the Connected dialog closed",
                   [] { return !Frm_ClientConnected->Visible() && SiteRowPoint(Frm_ClientMain, "PLANT-01").X >= 0; },
                   [this] {
                     Look(Frm_ClientMain, "07-connected-main");
                     FInput->Click(SiteRowPoint(Frm_ClientMain, "PLANT-01"), true);
                   }});
  // The End key picks the last item, so an item added below "History" would change what this step
  // opens.
  steps.push_back({"the row menu", MenuOpen,
                   [this] {
                     GrabWindow(TPopupMenu::OpenMenuWindows().front(), "08-row-menu");
                     FInput->Key(VK_END);  // "History", the last item
                     FInput->Key(VK_RETURN);
                   }});
  steps.push_back({"the history window filled",
                   [] {
                     TFrm_ClientHistory* h = Frm_ClientHistory;
                     // Waits for all six entries, not just for the window, because the history is
                     // asked from the relay.
                     return h && h->Modal() && h->Showing() && h->History()->Count() == 6;
                   },
                   [this] {
                     EXPECT_EQ(FRelay->CountLines("QUERY-SITE-HISTORY PLANT-01"), 1);
                     Look(Frm_ClientHistory, "09-history");
                     FInput->Click(ControlCenter(Frm_ClientHistory->bttn_Close));
                   }});
  steps.push_back({"the history window closed", [] { return !Frm_ClientHistory->Visible(); },
                   [this] { FInput->Click(ControlCenter(Frm_ClientMain->ToolButton2)); }});
  steps.push_back({"disconnected",
                   [this] {
                     // The engine, the icon, the relay and the process may change at different
                     // moments, so they are polled together rather than checked once.
                     TQM1Client* c = Frm_ClientMain->Client();
                     return c && c->State == 0 && Frm_ClientMain->StateIconName() == "QMR_IDLEICON" &&
                            FRelay->CountLines("DISCONNECT-FROM-SITE") == 1 && RunningStandIns() == 0;
                   },
                   [this] {
                     EXPECT_EQ(Frm_ClientMain->Caption(), "Quillmere Remote Client");
                     Look(Frm_ClientMain, "10-disconnected");
                   }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  return steps;
}

// The input object is told about the form even when pictures are turned off.
void ClientRoadTest::Look(TCustomForm* Form, const std::string& Name) {
  Grab(Form, Name);
  FInput->Looked(Form, Name);
}

void ClientRoadTest::SiteRoadEnded(int ExitCode, const TRoad& Road) {
  EXPECT_EQ(ExitCode, 0);
  EXPECT_TRUE(Road.Finished()) << Road.Failure();
  EXPECT_EQ(Frm_ClientMain, nullptr);
  EXPECT_TRUE(FRelay->WaitForActive(0)) << "the engine is gone with its relay connections";
  EXPECT_NE(SavedPosition(), "");
  EXPECT_TRUE(StandInsStopped());
  EXPECT_EQ(FBoxes, std::vector<String>{});
}

// Waits until no menu is open, because an open one would take the keys. Alt+C then opens the menu
// and X chooses Exit.
std::vector<TStep> ClientRoadTest::ExitByMenu() {
  return {{"the main window, ready for Exit",
           [this] { return Frm_ClientMain && Frm_ClientMain->Showing() && !MenuOpen() && FInput->Reaches(Frm_ClientMain); },
           [this] { FInput->Key('C', {VK_MENU}); }},
          {"the Connection menu", MenuOpen,
           [this] {
             GrabWindow(TPopupMenu::OpenMenuWindows().front(), "90-connection-menu");
             FInput->Key('X');
           }}};
}

// Each case gives answering relays, refusing relays, the status text and the picture's name. One
// of each makes "1/2"; none at all makes "0/0". The list is built on first use and so does not
// depend on the order of static initialisation.
const std::vector<TRelayCase>& RelayCases() {
  static const std::vector<TRelayCase> cases = {{1, 1, "RelayServers 1/2", "20-one-relay-of-two"},
                                                {0, 0, "RelayServers 0/0", "21-no-relays"}};
  return cases;
}

std::vector<TStep> ClientRoadTest::RelayRoad(const TRelayCase& Case) {
  std::vector<qmtest::TTestRelayServer*> relays;
  // Answering is used as yes or no, since the fixture has a single answering relay; a case with 2
  // would fail the RelayCount check below.
  if (Case.Answering) relays.push_back(FRelay.get());
  for (int i = 0; i < Case.Refusing; ++i) {
    // The fixture owns the refusing servers until TearDown, so their addresses stay valid for the
    // whole run.
    FRefusing.push_back(std::make_unique<qmtest::TTestRelayServer>());
    FRefusing.back()->SetRefusing(true);
    relays.push_back(FRefusing.back().get());
  }
  UseRelays(relays);
  std::vector<TStep> steps = EnterPassword();
  // Both cases expect the warning icon. The three sample sites come from the answering relay;
  // without it the grid stays empty.
  steps.push_back(WaitForSites(Case.Status, "QMR_WARNINGICON", Case.Answering ? 3 : 0));
  steps.back().Act = [this, Case] {
    EXPECT_EQ(Frm_ClientMain->Client()->RelayCount(), Case.Answering + Case.Refusing);
    Look(Frm_ClientMain, Case.Grab);
  };
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  return steps;
}

void ClientRoadTest::RelayRoadEnded(int ExitCode, const TRoad& Road) {
  EXPECT_EQ(ExitCode, 0);
  EXPECT_TRUE(Road.Finished()) << Road.Failure();
  EXPECT_EQ(FBoxes, std::vector<String>{});
}

// The pointer is tested first because the dialog may not have been created yet. A closed dialog
// can still exist, so existence alone does not count as up.
bool ConnectedDialogUp() {
  return Frm_ClientConnected && Frm_ClientConnected->Modal() && Frm_ClientConnected->Showing();
}

bool MenuOpen() { return !TPopupMenu::OpenMenuWindows().empty(); }

}  // namespace clientroad
