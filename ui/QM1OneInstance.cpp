/*
 * Lets the first process under an application title claim a named mutex, and has later ones signal
 * it and, by default, end. Loaded decides the role: the first creates a hidden window, a later one
 * finds that window and sends it WM_USER. HandshakeProc answers with a window handle, which the
 * later process hands to ForceForegroundWindow. The application's title must be set before Loaded
 * runs, since both names come from it.
 */
#include "QM1OneInstance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/QM1Log.h"
#include "platform/gui/CrossProcess.h"
#include "platform/os/Ipc.h"

namespace qm1oneinstance {

TQM1OneInstance* gCurrent = nullptr;
constexpr int kAttempts = 10;
constexpr int kAttemptPauseMs = 100;

// The event runs first, so a window it brings up can already be the active one when the handle is
// chosen. With neither an active window nor an active form the answer is 0, and the asking
// instance raises nothing.
LRESULT HandshakeProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_USER) return DefWindowProc(wnd, msg, w, l);
  if (gCurrent && gCurrent->OnActivateInstance) gCurrent->OnActivateInstance(gCurrent);
  if (HWND active = GetActiveWindow()) return LRESULT(reinterpret_cast<intptr_t>(active));
  if (TCustomForm* f = Screen()->ActiveForm()) return LRESULT(reinterpret_cast<intptr_t>(f->Handle()));
  return 0;
}

}  // namespace qm1oneinstance

using qm1oneinstance::gCurrent;

TQM1OneInstance::TQM1OneInstance(TComponent* AOwner) : TComponent(AOwner) { gCurrent = this; }

TQM1OneInstance::~TQM1OneInstance() {
  // A component created later may have taken gCurrent over and must keep it.
  if (gCurrent == this) gCurrent = nullptr;
  // The window goes before its class: a class cannot be unregistered while a window of it exists.
  if (FWindow) {
    DestroyWindow(FWindow);
    UnregisterClass(kOneInstanceWindowClass);
    UnpublishWindowClass(kOneInstanceWindowClass);
  }
  // Without CloseMutexOnDestroy the mutex stays held until the process ends:
  // it moves to a list that is never freed (and so stays reachable, not a leak).
  if (FMutexCreated && !CloseMutexOnDestroy && FMutex) {
    static auto* heldUntilExit = new std::vector<std::unique_ptr<TNamedMutex>>();
    heldUntilExit->push_back(std::move(FMutex));
  }
}

const TClassInfo& TQM1OneInstance::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TQM1OneInstance;
    TPublisher<C> p;
    p.Bool("CloseMutexOnDestroy", &C::CloseMutexOnDestroy, &C::CloseMutexOnDestroy, 0);
    p.Bool("SwitchToPrevious", &C::SwitchToPrevious);
    p.Bool("Terminate", &C::Terminate);
    p.Bool("UseExitProcess", &C::UseExitProcess, &C::UseExitProcess, 1);
    p.Bool("UseGlobalMutex", &C::UseGlobalMutex, &C::UseGlobalMutex, 0);
    p.Str("Version", &C::Version, &C::SetVersion);
    return p.Build("TQM1OneInstance", &TComponent::StaticClassInfo());
  }();
  return info;
}

// High byte major, low byte minor: 0x0101 gives "1.1".
String TQM1OneInstance::Version() const { return Format("%d.%d", int(FVersion >> 8), int(FVersion & 0xFF)); }

// A backslash ends the namespace prefix in a mutex name, so the title may hold none: "A\B" becomes
// "A_B", and the global mutex "Global\A_B".
String TQM1OneInstance::InstanceName(const String& Title) {
  String name = Title;
  for (char& c : name)
    if (c == '\\') c = '_';
  return name;
}

void TQM1OneInstance::Loaded() {
  TComponent::Loaded();
  if (ComponentState() & csDesigning) return;
  const String name = InstanceName(Application()->Title);
  const String mutexName = UseGlobalMutex ? "Global\\" + name : name;
  bool existed = false;
  // A first instance that has just ended may still hold it for a moment.
  for (int attempt = 0; attempt < qm1oneinstance::kAttempts; ++attempt) {
    // Our own handle goes first; if kept, it would make the next Create find the name taken. Ten
    // tries with 100 ms pauses wait about a second.
    FMutex.reset();
    FMutexCreated = false;
    FMutex = TNamedMutex::Create(mutexName, existed);
    FMutexCreated = FMutex != nullptr;
    if (!existed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(qm1oneinstance::kAttemptPauseMs));
  }
  if (!existed && FMutexCreated) {
    FFirst = true;
    TWndClass wc;
    wc.lpszClassName = kOneInstanceWindowClass;
    wc.lpfnWndProc = qm1oneinstance::HandshakeProc;
    TWndClass known;
    if (!GetClassInfo(kOneInstanceWindowClass, known) && !RegisterClass(wc))
      throw EOutOfResources("Out of system resources");
    PublishWindowClass(kOneInstanceWindowClass);
    // Titled with the plain name, without the Global prefix, because FindWindow below searches for
    // exactly that.
    FWindow = CreateWindowEx(WS_EX_TOOLWINDOW, kOneInstanceWindowClass, name, WS_POPUP, 0, 0, 0, 0, nullptr);
    return;
  }
  // a later instance: the mutex handle is not kept
  FMutex.reset();
  FMutexCreated = false;
  if (OnInstanceExists) OnInstanceExists(this);
  if (SwitchToPrevious) {
    if (HWND other = FindWindow(kOneInstanceWindowClass, name)) {
      LRESULT answer = SendMessage(other, WM_USER, 0, 0);
      if (answer) {
        HWND front = IsForeignWindow(other) ? ForeignWindowOf(other, answer)
                                            : reinterpret_cast<HWND>(intptr_t(answer));
        ForceForegroundWindow(front);
      }
    }
  }
  if (Terminate) {
    // This call does not return, so the lines after it run only with UseExitProcess off.
    if (UseExitProcess) QM1ExitProcess(0);
    Application()->Terminate();
    Application()->ShowMainForm = false;
  }
}

void ForceForegroundWindow(HWND Wnd) {
  if (!Wnd || GetForegroundWindow() == Wnd) return;
  // another process's window is restored and raised by its owner
  if (!IsForeignWindow(Wnd) && IsIconic(Wnd)) SendMessage(Wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(Wnd);
}

void QM1ExitProcess(int Code) {
  StopLogging();
  // _Exit flushes no stdio buffers, so open output streams are written out here.
  std::fflush(nullptr);
  std::_Exit(Code);
}
