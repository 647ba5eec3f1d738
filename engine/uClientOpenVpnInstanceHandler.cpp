#include "uClientOpenVpnInstanceHandler.h"

#include <cstring>

#include "ArgQuoting.h"
#include "Ipc.h"
#include "QM1CmdLineParams.h"
#include "StringList.h"
#include "uClientNetworkFunctions.h"
#include "uClientSettings.h"
#include "uDirectoryManager.h"

namespace {

const char* const HelperBusyText = "Another user is already using VA-Dedoro Veraro";
const char* const HelperUnreachableText = "Unable to contact the VA-Dedoro Veraro Helper";
const char* const PassphraseMask = "********";

// Sets an option: a present one (name compared without regard to case) keeps its
// place and takes the value; a new one is appended. Unlike Parse, the value is
// taken as it is, so a "--" inside it does not start another option.
void SetOption(TQM1CmdLineParams& Params, const String& Name, const String& Value) {
  int i = Params.IndexOf(Name);
  if (i >= 0)
    Params.Options[size_t(i)].Value = Value;
  else
    Params.Options.push_back({Name, Value});
}

// Whether the helper, splitting Text into words, would still be inside double
// quotes at its end (a doubled quote inside quotes is one quote).
bool LeavesQuoteOpen(const String& Text) {
  bool open = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '"') continue;
    if (open && i + 1 < Text.size() && Text[i + 1] == '"') ++i;
    else open = !open;
  }
  return open;
}

// The user's and the site's options are argument text as they wrote it; a quote
// one of them leaves open would take every later option into one word, the pass
// phrase with them, and hand it to OpenVPN's command line. Each option closes
// its own quote.
void CloseOpenQuotes(TQM1CmdLineParams& Params) {
  for (TQM1CmdLineOption& o : Params.Options) {
    if (!LeavesQuoteOpen(o.Name + " " + o.Value)) continue;
    if (o.Value.empty()) o.Name += '"';
    else o.Value += '"';
  }
}

// A path always in double quotes (the helper removes them), quotes inside doubled.
String QuotedPath(const String& Path) {
  String q = QuoteArgument(Path);
  return !q.empty() && q[0] == '"' ? q : "\"" + q + "\"";
}

// The text of an error number from a pipe operation.
String PipeErrorText(int Code) {
  switch (Code) {
    case ERROR_FILE_NOT_FOUND: return "The pipe does not exist.";
    case ERROR_PIPE_BUSY: return "All pipe instances are busy.";
    case ERROR_NO_DATA: return "The pipe is being closed.";
    case ERROR_PIPE_NOT_CONNECTED: return "No process is on the other end of the pipe.";
    case ERROR_OPERATION_ABORTED: return "The I/O operation has been aborted.";
    case WAIT_TIMEOUT_CODE: return "The wait operation timed out.";
    default: return SysErrorMessage(Code);
  }
}

}  // namespace

// ---------------------------------------------------------------- argument string

String TQM1OpenVpnClientInstanceHandler::BuildCommandLine(int32_t RelayPort, const String& KeyPassphrase,
                                                          const String& ExtraParams, const String& ClientVpnParams,
                                                          const String& DataDir, String* Masked) {
  TQM1CmdLineParams params;
  params.Parse("--proto udp --comp-lzo --verb 3 --client --dev tun --remote 127.0.0.1 " + IntToStr(RelayPort) +
               " --nobind --explicit-exit-notify --persist-key --persist-tun --ca ca.crt");
  // The data folder may hold blanks or "--" ("Remote Client"): set, never parsed.
  SetOption(params, "cert", QuotedPath(DataDir + "client.crt"));
  SetOption(params, "key", QuotedPath(DataDir + "client.key"));
  params.Parse("--ns-cert-type server --suppress-timestamps --mssfix 1400");
  if (!KeyPassphrase.empty()) SetOption(params, "passphrase", QuoteArgument(KeyPassphrase));

  TStringList extra;
  extra.SetCommaText(ExtraParams);
  String lines;
  for (int i = 0; i < extra.Count(); ++i) lines += extra.Get(i) + "\r\n";
  params.Parse(lines);
  params.Parse(ClientVpnParams);
  CloseOpenQuotes(params);

  if (Masked) {
    TQM1CmdLineParams shown = params;
    int i = shown.IndexOf("passphrase");
    if (i >= 0 && !shown.Options[size_t(i)].Value.empty()) shown.Options[size_t(i)].Value = PassphraseMask;
    *Masked = shown.ToString();
  }
  return params.ToString();
}

String TQM1OpenVpnClientInstanceHandler::BuildCommandLine(String* Masked) const {
  return BuildCommandLine(RelayPort, KeyPassphrase, ClientSettings()->ExtraParams(), ClientVpnParams,
                          DirectoryManager()->DataDir, Masked);
}

// ---------------------------------------------------------------- life cycle

TQM1OpenVpnClientInstanceHandler::TQM1OpenVpnClientInstanceHandler(int32_t RelayPort_, const String& ClientVpnParams_,
                                                                   const String& KeyPassphrase_,
                                                                   IQM1OpenVpnClientSubscriber* Subscriber,
                                                                   const TQM1OpenVpnTiming& Timing)
    : RelayPort(RelayPort_),
      ClientVpnParams(ClientVpnParams_),
      KeyPassphrase(KeyPassphrase_),
      FSubscriber(Subscriber),
      FTiming(Timing) {
  Start();
}

TQM1OpenVpnClientInstanceHandler::~TQM1OpenVpnClientInstanceHandler() {
  FSubscriber = nullptr;
  StopAndWait();
}

void TQM1OpenVpnClientInstanceHandler::TerminatedSet() {
  FStopEvent.SetEvent();
  std::lock_guard<std::mutex> lock(FPipeLock);
  if (FPipe) FPipe->Abort();
}

// ---------------------------------------------------------------- thread body

void TQM1OpenVpnClientInstanceHandler::Execute() {
  SetThreadName("OpenVpnInstance");
  try {
    Run();
  } catch (...) {
    LogException("TQM1OpenVpnClientInstanceHandler.Execute");
  }
}

void TQM1OpenVpnClientInstanceHandler::Run() {
  std::unique_ptr<TNamedMutex> mutex;
  bool existed = false;
  try {
    mutex = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
  } catch (...) {
    LogException("TQM1OpenVpnClientInstanceHandler.Execute");
  }
  if (!mutex || existed) {
    mutex.reset();
    ReportError(HelperBusyText);
    return;
  }

  String masked;
  const String commandLine = BuildCommandLine(&masked);
  LogFmt("OpenVPN cmdline %cmdline%", {masked});

  while (!Terminated()) {
    std::unique_ptr<TNamedPipe> pipe = OpenPipe();
    if (!pipe) {
      if (!Terminated()) ReportError(HelperUnreachableText);
      break;
    }
    ServePipe(*pipe, commandLine);
    std::lock_guard<std::mutex> lock(FPipeLock);
    FPipe = nullptr;
  }
}

std::unique_ptr<TNamedPipe> TQM1OpenVpnClientInstanceHandler::OpenPipe() {
  const uint32_t start = GetTickCount();
  while (!Terminated()) {
    int error = 0;
    std::unique_ptr<TNamedPipe> pipe = TNamedPipe::Open(OpenVpnHelperPipeName, error);
    if (pipe) {
      std::lock_guard<std::mutex> lock(FPipeLock);
      FPipe = pipe.get();
      if (Terminated()) pipe->Abort();
      return pipe;
    }
    if (TicksSince(start) > FTiming.PipeOpenTimeout) break;
    // The pipe's file may be there while nobody accepts yet (or any more):
    // then pause instead of trying again at once.
    if (TNamedPipe::WaitNamedPipe(OpenVpnHelperPipeName, FTiming.PipeWaitStep)) FStopEvent.WaitFor(20);
  }
  return nullptr;
}

void TQM1OpenVpnClientInstanceHandler::ServePipe(TNamedPipe& Pipe, const String& CommandLine) {
  // The helper's pipe keeps message boundaries by itself: there is no read mode to set.
  int error = Pipe.WriteMessage(CommandLine);
  if (error != 0) LogFmt("Write pipe failed, %errorcode% %errormessage%", {error, PipeErrorText(error)});

  while (!Terminated()) {
    String data;
    error = Pipe.ReadMessage(data, 1024, FTiming.ReadStep);
    if (error == ERROR_PIPE_NOT_CONNECTED) {
      Notify(&IQM1OpenVpnClientSubscriber::VpnReconnecting);
      return;
    }
    if (error == ERROR_OPERATION_ABORTED) return;
    if (error == WAIT_TIMEOUT_CODE) {
      CheckRouteConflict();
      continue;
    }
    if (error != 0) {
      LogFmt("Read pipe failed, %errorcode% %errormessage%", {error, PipeErrorText(error)});
      FStopEvent.WaitFor(FTiming.ReadStep);
      continue;
    }
    Line = DateTimeToStr(Now()) + " " + data;
    LogCat<TQM1OpenVpnCategory>(Line);
    try {
      Synchronize([this] { HandleOutputLine(Line); });
    } catch (...) {
      LogException("TQM1OpenVpnClientInstanceHandler.HandleOutputLine");
    }
    CheckRouteConflict();
  }
}

// g++ 12 with the sanitizers takes the call through the copied member pointer for a
// read of an uninitialised temporary (a false report: Method is a parameter, always
// set); the pragma keeps that one report out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void TQM1OpenVpnClientInstanceHandler::Notify(void (IQM1OpenVpnClientSubscriber::*Method)()) {
  try {
    Synchronize([this, Method] {
      if (FSubscriber) (FSubscriber->*Method)();
    });
  } catch (...) {
    LogException("TQM1OpenVpnClientInstanceHandler.Notify");
  }
}
#pragma GCC diagnostic pop

void TQM1OpenVpnClientInstanceHandler::CheckRouteConflict() {
  const bool conflict = RouteConflicts(TapAdapterGuid, LocalAddress, Netmask);
  if (!RouteConflictFound) {
    if (conflict) {
      RouteConflictFound = true;
      Notify(&IQM1OpenVpnClientSubscriber::VpnRouteConflict);
    }
  } else {
    RouteConflictFound = conflict;
  }
}

void TQM1OpenVpnClientInstanceHandler::ReportError(const String& Text) {
  if (Started() && GetCurrentThreadId() == ThreadID()) {
    Line = Text;
    try {
      Synchronize([this] {
        if (FSubscriber) FSubscriber->VpnFatalError(Line);
      });
    } catch (...) {
      LogException("TQM1OpenVpnClientInstanceHandler.ReportError");
    }
  } else if (FSubscriber) {
    FSubscriber->VpnFatalError(Text);
  }
}

// ---------------------------------------------------------------- output

void TQM1OpenVpnClientInstanceHandler::SetState(int Step) {
  if (Step < State) return;
  State = uint8_t(Step);
  if (FSubscriber) FSubscriber->VpnProgress(Step);
}

void TQM1OpenVpnClientInstanceHandler::HandleOutputLine(const String& Text) {
  // The tests below read Line; a caller may hand in another text.
  if (&Text != &Line) Line = Text;
  auto has = [this](const char* s) { return Line.find(s) != String::npos; };

  // The adapter OpenVPN opened: a TAP adapter's "{GUID}", or a TUN device's name.
  static const char kTapOpened[] = "opened: \\\\.\\Global\\{";
  size_t p = Line.find(kTapOpened);
  if (p != String::npos) {
    const size_t guid = p + std::strlen(kTapOpened) - 1;
    const size_t end = Line.find("}.tap", guid);
    if (end != String::npos) TapAdapterGuid = Line.substr(guid, end - guid + 1);
  }
  static const char kTunDevice[] = "TUN/TAP device ";
  p = Line.find(kTunDevice);
  if (p != String::npos) {
    const size_t name = p + std::strlen(kTunDevice);
    const size_t end = Line.find(' ', name);
    if (end != String::npos && end > name && Line.compare(end, 7, " opened") == 0)
      TapAdapterGuid = Line.substr(name, end - name);
  }

  if (has("OpenVPN")) SetState(0);
  if (has("TLS: Initial packet from")) SetState(1);
  if (has("Peer Connection Initiated")) SetState(2);
  if (has("'PUSH_REPLY,")) {
    SetState(3);
    ParsePushReply();
  }
  // The address set on the device: an ARP flush on TAP adapters, the kernel's
  // address call (or the ip tool) on TUN devices.
  if (has("Successful ARP Flush") || has("net_addr_v4_add: ") || has("ip addr add dev ")) SetState(4);
  p = Line.find("ERROR:");
  if (p != String::npos) ReportError(p + 7 < Line.size() ? Line.substr(p + 7) : String());
  if ((has("All TAP-Win") && has("adapters on this system are currently in use")) ||
      (has("There are no TAP-Win") && has("adapters on this system")))
    ReportError(Line.size() > 9 ? Line.substr(9) : String());
  if (has("Initialization Sequence Completed")) {
    SetState(5);
    if (FSubscriber) FSubscriber->VpnConnected();
  }
  if (FSubscriber) FSubscriber->VpnLogLine(Line);
}

void TQM1OpenVpnClientInstanceHandler::ParsePushReply() {
  static const char kPushReply[] = "'PUSH_REPLY,";
  const size_t start = Line.find(kPushReply) + std::strlen(kPushReply);
  const size_t end = Line.find('\'', start);
  const String reply = Trim(Line.substr(start, end == String::npos ? String::npos : end - start));
  size_t from = 0;
  while (from <= reply.size()) {
    size_t comma = reply.find(',', from);
    if (comma == String::npos) comma = reply.size();
    const String item = Trim(reply.substr(from, comma - from));
    from = comma + 1;
    if (item.empty()) continue;
    const size_t blank = item.find(' ');
    const String cmd = blank == String::npos ? item : item.substr(0, blank);
    const String params = blank == String::npos ? String() : Trim(item.substr(blank + 1));
    LogFmt("Config cmd %cmd% %params%", {cmd, params});
    if (SameText(cmd, "route-gateway")) {
      RouteGateway = params;
    } else if (SameText(cmd, "ifconfig")) {
      const size_t b = params.find(' ');
      LocalAddress = b == String::npos ? params : params.substr(0, b);
      Netmask = b == String::npos ? String() : Trim(params.substr(b + 1));
    }
  }
}
