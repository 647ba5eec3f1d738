// One OpenVPN tunnel to a site. The client does not run OpenVPN itself: the
// client helper does, on request through its pipe. The handler is a worker
// thread that claims the machine-wide helper mutex, sends the OpenVPN argument
// string to the helper as one message, reads OpenVPN's output back, turns the
// lines it recognises into progress steps 0..5, pushed addresses, errors and
// route-conflict reports, and hands them to its subscriber on the main thread.
//
// OpenVPN's peer is the local UDP relay, so the tunnel's remote end is always
// 127.0.0.1 and the relay's local port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "QM1Log.h"
#include "SysUtils.h"
#include "Threads.h"

class TNamedPipe;
class TQM1CmdLineParams;

// The category under which each chunk of OpenVPN output is logged.
class TQM1OpenVpnCategory : public TQM1LogCategory {};

// What the handler reports. All methods run on the main thread.
class IQM1OpenVpnClientSubscriber {
public:
  virtual ~IQM1OpenVpnClientSubscriber() = default;
  virtual void VpnProgress(int Step) = 0;
  virtual void VpnConnected() = 0;
  virtual void VpnReconnecting() = 0;
  virtual void VpnLogLine(const String& Line) = 0;
  virtual void VpnRouteConflict() = 0;
  virtual void VpnFatalError(const String& Text) = 0;
};

// The handler's time limits. The defaults are the helper protocol's; tests
// shorten the time allowed to reach the helper.
struct TQM1OpenVpnTiming {
  uint32_t PipeOpenTimeout = 10000;  // trying to open the helper's pipe
  uint32_t PipeWaitStep = 100;       // one wait for the pipe between tries
  uint32_t ReadStep = 1000;          // one wait for output; the route test runs after each
};

constexpr const char* OpenVpnHelperMutexName = "Global\\QuillmereRemoteClientHelperAccess";
constexpr const char* OpenVpnHelperPipeName = "\\\\.\\pipe\\QuillmereRemoteClientHelper";

class TQM1OpenVpnClientInstanceHandler : public TThread {
public:
  // Stores the values and starts the thread.
  TQM1OpenVpnClientInstanceHandler(int32_t RelayPort, const String& ClientVpnParams, const String& KeyPassphrase,
                                   IQM1OpenVpnClientSubscriber* Subscriber,
                                   const TQM1OpenVpnTiming& Timing = TQM1OpenVpnTiming());
  // No further notifications; stops the thread and waits for it (the pipe is
  // aborted, so this takes no longer than the helper's answer to a close).
  ~TQM1OpenVpnClientInstanceHandler() override;
  String ClassName() const override { return "TQM1OpenVpnClientInstanceHandler"; }

  // The OpenVPN arguments for this connection, from the settings' extra options
  // and the data folder. Masked (when given) receives the same text with the
  // pass phrase replaced by asterisks, for the log.
  String BuildCommandLine(String* Masked = nullptr) const;
  // The same from explicit inputs: the base options, the pass phrase (when not
  // empty), the user's extra options (comma text, one option per item) and the
  // site's options, a later option of a name replacing an earlier one in place.
  static String BuildCommandLine(int32_t RelayPort, const String& KeyPassphrase, const String& ExtraParams,
                                 const String& ClientVpnParams, const String& DataDir, String* Masked = nullptr);

  // Main thread: acts on one chunk of output (date-time prefix included).
  void HandleOutputLine(const String& Line);
  // Raises the progress to Step (an equal step is reported again; a lower one is ignored).
  void SetState(int Step);
  // Reports a fatal error: through the main thread from the handler's thread,
  // directly from any other.
  void ReportError(const String& Text);

  // Written on the main thread; read by the user interface through the facade.
  String Line;
  const int32_t RelayPort;
  const String ClientVpnParams;
  const String KeyPassphrase;
  String LocalAddress;
  String RouteGateway;
  String Netmask;
  String TapAdapterGuid;
  uint8_t State = 0;
  // Written by the handler's route test, read on the main thread.
  std::atomic<bool> RouteConflictFound{false};

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  void Run();
  // Opens the helper's pipe, trying for up to PipeOpenTimeout. Null when it
  // could not be reached or the thread was asked to stop.
  std::unique_ptr<TNamedPipe> OpenPipe();
  void ServePipe(TNamedPipe& Pipe, const String& CommandLine);
  void ParsePushReply();
  void CheckRouteConflict();
  // Calls f with the subscriber on the main thread, unless the subscriber is gone.
  void Notify(void (IQM1OpenVpnClientSubscriber::*Method)());

  IQM1OpenVpnClientSubscriber* FSubscriber;
  TQM1OpenVpnTiming FTiming;
  std::mutex FPipeLock;  // guards FPipe against the stop request's abort
  TNamedPipe* FPipe = nullptr;
  TEvent FStopEvent{true, false};
};
