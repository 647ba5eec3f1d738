#include "ClientProgram.h"

#include <csignal>

#include "Common/uClientDirectoryManager.h"
#include "controls/qcLibrary.h"
#include "editors/qcEditors.h"
#include "engine/QM1Log.h"
#include "engine/uClientSettings.h"
#include "grid/qcGridCommon.h"
#include "grid/qcGridPopupMenu.h"
#include "platform/gui/Modules.h"
#include "platform/gui/SessionEnd.h"
#include "platform/gui/Tray.h"
#include "platform/gui/UxTheme.h"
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
    MakeWindow(Frm_ClientMain);
    MakeWindow(Frm_OpenVpnLog);
    MakeWindow(Frm_ClientSettings);
    MakeWindow(Frm_ClientHistory);
    MakeWindow(Frm_ClientTestReports);
    MakeWindow(Frm_ClientMoxa);
    MakeWindow(Frm_ClientConnected);
    if (Options.BeforeLoop) Options.BeforeLoop();
    app->Run();
  } catch (const std::exception& e) {
    // a window that cannot be made leaves no program to run: said, not hidden
    LogExceptionObject(&e, "RunClientProgram");
    app->ShowException(std::current_exception());
    exitCode = 1;
  }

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
