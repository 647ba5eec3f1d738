#include "ClientProgram.h"

#include <csignal>
#include <exception>
#include <iterator>
#include <utility>

#include "Common/uClientDirectoryManager.h"
#include "controls/qcLibrary.h"
#include "editors/qcEditors.h"
#include "engine/QM1Log.h"
#include "engine/uClientSettings.h"
#include "grid/qcGridCommon.h"
#include "grid/qcGridPopupMenu.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Modules.h"
#include "platform/gui/SessionEnd.h"
#include "platform/gui/Tray.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientHistoryForm.h"
#include "ui/ClientMainForm.h"
#include "ui/ClientMoxaForm.h"
#include "ui/ClientSettingsForm.h"
#include "ui/ClientTestReportsForm.h"
#include "ui/OpenVpnLogForm.h"

namespace ClientProgramDetail {

// The class library's visual-styles manager: made with the application as its
// owner and loaded at once, it turns the styles on for the rest of the process.
// Nothing refers to it again; the application frees it with its components.
class TVisualStylesManager : public TComponent {
public:
  explicit TVisualStylesManager(TComponent* AOwner) : TComponent(AOwner) {}
  String ClassName() const override { return "TVisualStylesManager"; }
  void Loaded() override {
    TComponent::Loaded();
    if (!IsThemeActive()) SetThemeActive(true);
  }
};

using TSetProcessDEPPolicy = BOOL (*)(DWORD Flags);
constexpr DWORD PROCESS_DEP_ENABLE = 1;

// Exceptions that reach a message loop while the main window exists are the
// main window's to log (its application-exception handler); before it exists
// and after it is gone they are written here.
void LogLoopException(const String& Location, const TExceptionInfo& Info) {
  if (Frm_ClientMain) return;
  LogFmt("%location%: %class%: %message%",
         {Variant(Location), Variant(Info.ClassName), Variant(Info.Message)});
}

// The engine's start-up work that a program does before its first window.
void StartEngineUnits() {
  StartLogging(TQM1LogEngineOptions::Default());  // already running unless a program asked to wait
  std::signal(SIGPIPE, SIG_IGN);  // a vanished peer is an error code, never the process's end
  InitClientDirectoryManager();
  InstallRegistryLogHook();
}

template <class F>
F* MakeWindow(F*& Variable) {
  Variable = Application()->CreateForm<F>();
  return Variable;
}

// The windows after the main window, in the order they are made. Only the main
// window is shown at the start, so the others are made once it has painted, at
// the first idle moment; whatever asks for one earlier has it made at once,
// with every window before it, so the order never changes.
using TMakeWindow = void (*)();
constexpr TMakeWindow kLaterWindows[] = {
    [] { MakeWindow(Frm_OpenVpnLog); },     [] { MakeWindow(Frm_ClientSettings); },
    [] { MakeWindow(Frm_ClientHistory); },  [] { MakeWindow(Frm_ClientTestReports); },
    [] { MakeWindow(Frm_ClientMoxa); },     [] { MakeWindow(Frm_ClientConnected); },
};
constexpr int kLaterCount = int(std::size(kLaterWindows));
enum : int { lwOpenVpnLog, lwSettings, lwHistory, lwTestReports, lwMoxa, lwConnected };

// How many of the later windows are made or being made; outside a run none is
// owed, and each window is what its variable holds.
int gLaterMade = kLaterCount;
// The first failure to make one: the run ends with it as when the main window fails.
std::exception_ptr gLaterFailure;
// Where the first idle moment sends its request, so that the windows are made
// once the idle handlers (the main window's updates, a test's or a benchmark's
// steps) are through rather than in the middle of them.
HWND gLaterWnd = nullptr;
bool gLaterAsked = false;
constexpr UINT WM_MAKELATERWINDOWS = WM_USER + 1;

void MakeLaterWindows(int Through) {
  // Asked for while the main window is still being made (its first update of
  // its commands): none of them is due yet, and the first form made would
  // become the application's main form.
  if (!Application()->MainForm()) return;
  while (gLaterMade <= Through && gLaterMade < kLaterCount) {
    const int next = gLaterMade++;  // counted first: a window that asks for an earlier one while made finds it there
    try {
      kLaterWindows[next]();
    } catch (...) {
      gLaterFailure = std::current_exception();
      gLaterMade = kLaterCount;
      Application()->Terminate();
    }
  }
}

void StartLaterWindows() {
  gLaterMade = 0;
  gLaterAsked = false;
  gLaterFailure = nullptr;
  gLaterWnd = AllocateHWnd([](TMessage& M) {
    if (M.Msg == WM_MAKELATERWINDOWS) MakeLaterWindows(kLaterCount - 1);
    else M.Result = DefWindowProc(gLaterWnd, M.Msg, M.WParam, M.LParam);
  });
  TIdleEvent previous = Application()->OnIdle;
  Application()->OnIdle = [previous](TObject* Sender, bool& Done) {
    if (previous) previous(Sender, Done);
    if (gLaterAsked || !gLaterWnd || gLaterMade >= kLaterCount) return;
    gLaterAsked = true;
    PostMessage(gLaterWnd, WM_MAKELATERWINDOWS);
  };
}

// After the loop: a window still owed is not made any more.
void EndLaterWindows() {
  gLaterMade = kLaterCount;
  if (gLaterWnd) DeallocateHWnd(gLaterWnd);
  gLaterWnd = nullptr;
}

// Destroys what the application came to own during the run, last first, as the
// application does with its components at the end of the process.
void DestroyRunComponents(int First) {
  TApplication* app = Application();
  while (app->ComponentCount() > First) {
    TComponent* c = app->Components(app->ComponentCount() - 1);
    app->RemoveComponent(c);
    delete c;
  }
  app->SetMainForm(nullptr);
}

}  // namespace ClientProgramDetail

TFrm_OpenVpnLog* OpenVpnLogWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwOpenVpnLog);
  return Frm_OpenVpnLog;
}

TFrm_ClientSettings* ClientSettingsWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwSettings);
  return Frm_ClientSettings;
}

TFrm_ClientHistory* ClientHistoryWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwHistory);
  return Frm_ClientHistory;
}

TFrm_ClientTestReports* ClientTestReportsWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwTestReports);
  return Frm_ClientTestReports;
}

TFrm_ClientMoxa* ClientMoxaWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwMoxa);
  return Frm_ClientMoxa;
}

TFrm_ClientConnected* ClientConnectedWindow() {
  ClientProgramDetail::MakeLaterWindows(ClientProgramDetail::lwConnected);
  return Frm_ClientConnected;
}

void QM1RuntimeInit() {
  using namespace ClientProgramDetail;
  if (HMODULE kernel = GetModuleHandle("kernel32.dll"))
    if (auto setPolicy = GetProc<TSetProcessDEPPolicy>(kernel, "SetProcessDEPPolicy")) setPolicy(PROCESS_DEP_ENABLE);

  (new TVisualStylesManager(Application()))->Loaded();

  GetFormatSettings();

  HCURSOR previous = Screen()->Cursors(crHandPoint);
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  Screen()->SetCursors(crHandPoint, hand);
  if (previous && previous != hand) DestroyCursor(previous);
}

int RunClientProgram(const TClientProgramOptions& Options) {
  using namespace ClientProgramDetail;
  UseWidgetsDisplay();  // the tray is the display's own; asked for before the first window
  StartEngineUnits();
  SetExceptionLogger(LogLoopException);
  if (Options.EndSessionOnSignals) InstallSessionEndHandler();

  TApplication* app = Application();
  const int firstComponent = app->ComponentCount();
  QM1RuntimeInit();
  RegisterWindowMessage("TaskbarCreated");  // the tray icons come back when the desktop's tray restarts

  // the windows' grids name their editors by class: registered before the first window
  qcGridInitialize();
  qcInitializeEditors();
  // the grids' header and footer menus and the operations behind them
  qcInitializeGridPopupMenu();

  app->Initialize();
  app->Title = "Client";
  int exitCode = 0;
  try {
    StartLaterWindows();
    MakeWindow(Frm_ClientMain);
    if (Options.BeforeLoop) Options.BeforeLoop();
    app->Run();
    EndLaterWindows();
    if (gLaterFailure) std::rethrow_exception(std::exchange(gLaterFailure, nullptr));
  } catch (const std::exception& e) {
    // a window that cannot be made leaves no program to run: said, not hidden
    LogExceptionObject(&e, "RunClientProgram");
    app->ShowException(std::current_exception());
    exitCode = 1;
  }
  EndLaterWindows();

  DestroyRunComponents(firstComponent);
  qcFinalizeGridPopupMenu();
  qcFinalizeEditors();
  qcGridFinalize();
  qcFinalizeControlLibrary();
  app->ResetTerminated();  // a later run in the same process (tests) loops again
  SetExceptionLogger(nullptr);
  FinalizeClientSettings();
  FinalizeClientDirectoryManager();
  return exitCode;
}
