// The client end to end, as a user meets it: the program's own start-up
// function runs the real windows in the test process against the test relay
// server (the sample sites) and the client helper with a scripted OpenVPN, in a
// home of its own. A road of steps drives it from inside its own message loops:
// each step waits (with a time limit) for what a user would wait for, then
// acts through input. The input goes through an interface, so that the same
// road runs offscreen (synthetic input) and on an X server (input through it).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../common/ScopedEnvDir.h"
#include "ClientHome.h"
#include "OpenVpnStandIn.h"
#include "RelayServer.h"
#include "TestCA.h"
#include "platform/gui/Forms.h"

class TFrm_ClientMain;
class TqcGridColumn;

namespace clientroad {

// How the road's input reaches the client: synthetic input offscreen, the X
// server on a display.
class TRoadInput {
public:
  virtual ~TRoadInput() = default;
  virtual void Click(TPoint Screen, bool Right = false) = 0;
  virtual void DoubleClick(TPoint Screen) = 0;
  // A key with modifiers held (VK_MENU, VK_SHIFT, VK_CONTROL).
  virtual void Key(Word Vk, std::vector<Word> Modifiers = {}) = 0;
  // Letters and digits typed as their keys.
  virtual void Type(const std::string& Text) = 0;
  // The road looked at the form (a display keeps what it shows of it).
  virtual void Looked(TCustomForm* Form, const std::string& Name) {
    (void)Form;
    (void)Name;
  }
  // Whether what is typed now reaches the form (a display gives its keyboard
  // to a window of its own accord).
  virtual bool Reaches(TCustomForm* Form) {
    (void)Form;
    return true;
  }
};

// Input fed to the window system as the display would feed it.
class TSyntheticInput : public TRoadInput {
public:
  void Click(TPoint Screen, bool Right = false) override;
  void DoubleClick(TPoint Screen) override;
  void Key(Word Vk, std::vector<Word> Modifiers = {}) override;
  void Type(const std::string& Text) override;
};

struct TStep {
  std::string Name;
  std::function<bool()> Ready;  // what the step waits for
  std::function<void()> Act;    // what it then does (input, checks, grabs)
};

// Runs the steps one after the other from a timer, which every loop of the
// client runs (the main loop, modal dialogs, menus). A step that does not come
// within its time limit fails the road and ends the program.
class TRoad {
public:
  explicit TRoad(std::vector<TStep> Steps, int LimitMs = 30000);
  ~TRoad();
  void Start();
  bool Finished() const { return FNext == FSteps.size() && FFailure.empty(); }
  const std::string& Failure() const { return FFailure; }
  // What the failure message adds: the state the client was in.
  std::function<std::string()> Describe;

private:
  void Tick();
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  int FLimitMs;
  std::chrono::steady_clock::time_point FDeadline;
  std::string FFailure;
  bool FBusy = false;
  std::unique_ptr<TTimer> FTimer;
};

// Ends the running program as Exit does, closing any open menu first.
void EndProgram();

// Saves the form's window as <QM_UI_PNG_DIR>/client-e2e-<name>.png when that
// variable names a folder.
void Grab(TCustomForm* Form, const std::string& Name);
// The same for a window that is no form (an open menu).
void GrabWindow(HWND Window, const std::string& Name);

// Screen points of the main window's parts; (-1, -1) for a row not laid out
// (a step that clicks one waits until it is).
TPoint SiteRowPoint(TFrm_ClientMain* Form, const String& SiteCode);
TPoint ControlCenter(TControl* Control);
// The site codes as the grid shows them, top to bottom, and one row's text of a column.
std::vector<String> GridCodes(TFrm_ClientMain* Form);
String GridText(TFrm_ClientMain* Form, const String& SiteCode, TqcGridColumn* Column);

// The client's world: a home with the client's key for "demo", the test relay
// server with the sample data as the machine-wide default relay list, the
// helper with a scripted OpenVPN that stays up and records its process ids,
// the test tray, boxes answered and recorded.
// What the status shows for the relay list the client starts with: relays
// answering, relays refusing, the status text and the grab's name.
struct TRelayCase {
  int Answering, Refusing;
  const char* Status;
  const char* Grab;
};
// One of two relays refusing ("RelayServers 1/2"), and no relay ("0/0").
const std::vector<TRelayCase>& RelayCases();

class ClientRoadTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the client by its start-up function with this road; answers the exit code.
  int RunClient(TRoad& Road, bool EndSessionOnSignals = false);
  // The relay list the client finds as its machine-wide default.
  void UseRelays(const std::vector<qmtest::TTestRelayServer*>& Relays);

  // OpenVPN stand-ins started so far that still run.
  int RunningStandIns() const;
  // Waits (at most 15 s) until no stand-in runs: the helper stops OpenVPN
  // once the client's pipe has closed, on a thread of its own.
  bool StandInsStopped() const;
  // The "Position" the main window saved; empty when none.
  String SavedPosition() const;

  // The road of a user's visit: the password, the sites, a double click on
  // PLANT-01, the Connecting and Connected dialogs, Enter for OK, the row menu's History,
  // Close, the tool bar's Disconnect, Exit from the main menu; checks and
  // grabs on the way. SiteRoadEnded checks what is left once the program ended.
  std::vector<TStep> SiteRoad();
  void SiteRoadEnded(int ExitCode, const TRoad& Road);
  // Grabs the form (Grab) and tells the input it was looked at.
  void Look(TCustomForm* Form, const std::string& Name);
  // Exit through the main menu: Alt+C, then "E&xit".
  std::vector<TStep> ExitByMenu();
  // The road of a relay case: the relays (refusing ones made here) as the
  // machine's list, the password, the status with the warning icon, a look
  // at the window, Exit. RelayRoadEnded checks the end.
  std::vector<TStep> RelayRoad(const TRelayCase& Case);
  void RelayRoadEnded(int ExitCode, const TRoad& Road);

  // Steps of the road shared by the scenarios.
  std::vector<TStep> EnterPassword();  // the prompt: "demo" typed, then Enter
  // The engine's Count sites shown, each row laid out, with this status text
  // and state icon.
  TStep WaitForSites(const String& Status, const String& Icon, int Count = 3);

  TScopedEnv FEnv;
  std::string FRoot;
  std::unique_ptr<qmtest::TClientHome> FHome;
  std::unique_ptr<qmtest::TTestRelayServer> FRelay;
  std::unique_ptr<qmtest::THelperRun> FHelper;
  std::unique_ptr<TRoadInput> FInput;
  std::vector<String> FBoxes;  // boxes shown, their texts
  std::vector<int> FProgress;  // the Connecting bar's positions, as they came
  std::vector<std::unique_ptr<qmtest::TTestRelayServer>> FRefusing;
};

// The Connecting or Connected dialog up as the modal form.
bool ConnectedDialogUp();
// A popup or drop-down menu is open.
bool MenuOpen();

}  // namespace clientroad
