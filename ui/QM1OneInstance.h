// Keeps one client per user logon: the first instance holds a mutex named after
// the application's title and a hidden window that later instances find and ask
// to come to the front; a later instance then ends itself.
#pragma once

#include <memory>

#include "platform/gui/Forms.h"
#include "platform/rtl/TypInfo.h"

class TNamedMutex;

// The class library's error when a window class cannot be registered.
QM_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);

inline constexpr const char kOneInstanceWindowClass[] = "TQM1OneInstanceWindowClass";

class TQM1OneInstance : public TComponent {
  QM_DECLARE_CLASSINFO()

public:
  explicit TQM1OneInstance(TComponent* AOwner);
  ~TQM1OneInstance() override;
  String ClassName() const override { return "TQM1OneInstance"; }

  // Runs the guard (not while designing).
  void Loaded() override;

  bool SwitchToPrevious = true;
  bool Terminate = true;
  bool CloseMutexOnDestroy = false;
  bool UseExitProcess = true;
  bool UseGlobalMutex = false;
  // "major.minor" of the component; setting it changes nothing.
  String Version() const;
  void SetVersion(const String&) {}
  TNotifyEvent OnInstanceExists;
  // In the first instance: a later one asked it to come to the front.
  TNotifyEvent OnActivateInstance;

  // Whether the guard found this to be the first instance.
  bool IsFirstInstance() const { return FFirst; }
  HWND HandshakeWindow() const { return FWindow; }
  // The name the mutex and the handshake window carry.
  static String InstanceName(const String& Title);

private:
  std::unique_ptr<TNamedMutex> FMutex;
  bool FMutexCreated = false;
  bool FFirst = false;
  HWND FWindow = nullptr;
  Word FVersion = 0x0101;
};

// Brings a window (of this process or another) to the front, a minimised one
// restored first.
void ForceForegroundWindow(HWND Wnd);
// Ends the process at once with the code: the log is flushed and stopped, no
// other destructor runs.
[[noreturn]] void QM1ExitProcess(int Code);
