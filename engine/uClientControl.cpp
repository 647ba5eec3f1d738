#include "uClientControl.h"

#include <string_view>

#include "QM1Log.h"
#include "uDirectoryManager.h"

namespace {
const char* const RelayPort = "1194";

// A decimal 32-bit integer (optional sign, digits only); 0 for anything else.
int32_t DecimalOrZero(const String& Text) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
  if (i >= Text.size()) return 0;
  int64_t value = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < '0' || Text[i] > '9') return 0;
    value = value * 10 + (Text[i] - '0');
    if (value > int64_t(INT32_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  return value < INT32_MIN || value > INT32_MAX ? 0 : int32_t(value);
}

// How many bytes at Pos form one well-formed UTF-8 character; 0 when the byte
// there starts none. Bad reports the bytes that began a character before it
// broke off (at least 1), so that they are replaced as one.
size_t Utf8CharAt(std::string_view s, size_t Pos, size_t& Bad) {
  const auto at = [&](size_t i) { return Pos + i < s.size() ? static_cast<unsigned char>(s[Pos + i]) : 0u; };
  const unsigned b = at(0);
  if (b < 0x80) return 1;
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) length = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  }
  Bad = 1;
  if (length == 0) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned c = at(i);
    if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    Bad = i + 1;
  }
  return length;
}

// A relay's replies are JSON, which holds UTF-8 only: one byte that is no part
// of a character would have the whole reply refused, every site lost for one
// bad name. Each broken character reads as U+FFFD instead, as the screen shows
// such bytes anyway. Text is left alone (and false returned) when it is sound.
bool ReplaceInvalidUtf8(std::string_view Text, String& Out) {
  size_t pos = 0, bad = 0;
  while (pos < Text.size()) {
    if (static_cast<unsigned char>(Text[pos]) < 0x80) {  // most of a reply
      ++pos;
      continue;
    }
    const size_t n = Utf8CharAt(Text, pos, bad);
    if (n == 0) break;
    pos += n;
  }
  if (pos == Text.size()) return false;
  Out.assign(Text.substr(0, pos));
  while (pos < Text.size()) {
    const size_t n = Utf8CharAt(Text, pos, bad);
    if (n == 0) {
      Out += "\xEF\xBF\xBD";
      pos += bad;
    } else {
      Out.append(Text.substr(pos, n));
      pos += n;
    }
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- jobs

void TQM1ClientControlJob::Execute(TQM1ClientController* /*Controller*/) {}

void TQM1ClientControlJob::Finish() { delete this; }

void TQM1ClientControlCommandJob::Execute(TQM1ClientController* Controller) {
  TQM1TcpSocket* socket = Controller->Socket();
  if (!socket) throw Exception("Not connected");
  LogFmt("Command sent, %command%", {Variant(Command)});
  socket->SendString(Command + "\r\n");
}

// ---------------------------------------------------------------- controller

TQM1ClientController::TQM1ClientController(const String& RelayServer, const String& KeyPassphrase,
                                           IQM1ClientControlSubscriber* Subscriber,
                                           const TQM1ClientControllerTiming& Timing)
    : FSiteList(std::make_unique<TSiteServerList>()),
      FKeyPassphrase(KeyPassphrase),
      FRelayServer(RelayServer),
      FTiming(Timing) {
  if (Subscriber) FSubscribers.push_back(Subscriber);
  Start();
}

TQM1ClientController::~TQM1ClientController() {
  FSubscribers.clear();
  StopAndWait();
  std::vector<TQM1ClientControlJob*> jobs;
  {
    std::lock_guard<TCriticalSection> g(FJobLock);
    jobs.swap(FJobs);
  }
  for (TQM1ClientControlJob* job : jobs) {
    try {
      job->Finish();
    } catch (...) {
      LogException(job->ClassName() + ".Finish");
    }
  }
  FSocket.reset();
}

void TQM1ClientController::Finish() {
  FSubscribers.clear();
  Terminate();
}

void TQM1ClientController::TerminatedSet() {
  FStopEvent.SetEvent();
  std::lock_guard<std::mutex> g(FSocketLock);
  if (FSocket) FSocket->Interrupt();
}

void TQM1ClientController::AddSubscriber(IQM1ClientControlSubscriber* Subscriber) {
  if (!Subscriber) return;
  for (auto* s : FSubscribers)
    if (s == Subscriber) return;
  FSubscribers.push_back(Subscriber);
}

void TQM1ClientController::QuerySiteList() { QueueCommand("QUERY-SITE-LIST"); }
void TQM1ClientController::QuerySiteHistory(const String& Params) { QueueCommand("QUERY-SITE-HISTORY " + Params); }
void TQM1ClientController::QueryClientHistory(const String& Params) { QueueCommand("QUERY-CLIENT-HISTORY " + Params); }
void TQM1ClientController::QueryTestReports() { QueueCommand("QUERY-TEST-REPORTS"); }
void TQM1ClientController::ConnectToSite(const String& SiteCode) { QueueCommand("CONNECT-TO-SITE " + SiteCode); }
void TQM1ClientController::ConnectedToSite() { QueueCommand("CONNECTED-TO-SITE"); }

void TQM1ClientController::DisconnectFromSite() {
  if (FConnected) QueueCommand("DISCONNECT-FROM-SITE");
}

void TQM1ClientController::QueueCommand(const String& Text) {
  auto* job = new TQM1ClientControlCommandJob(Text);
  std::lock_guard<TCriticalSection> g(FJobLock);
  FJobs.push_back(job);
}

uint32_t TQM1ClientController::Tick() const { return FTiming.TickCount ? FTiming.TickCount() : GetTickCount(); }

void TQM1ClientController::SplitCommand(const String& Line, String& Command, String& Params) {
  // Worked out on views of the line: a list reply's line is 10 MB, and its
  // parameters are copied out of it once.
  std::string_view s(Line);
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  const size_t blank = s.find(' ');
  Command.assign(s.substr(0, blank));
  if (blank == std::string_view::npos)
    Params.clear();
  else
    Params.assign(s.substr(blank + 1));
}

void TQM1ClientController::Notify(const std::function<void(IQM1ClientControlSubscriber*)>& f) {
  // A copy: a subscriber may stop the controller from inside its notification.
  std::vector<IQM1ClientControlSubscriber*> subs = FSubscribers;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) f(*it);
}

void TQM1ClientController::HandleCommand(const String& Command, const String& Text) {
  String repaired;
  const String& Params = ReplaceInvalidUtf8(Text, repaired) ? repaired : Text;
  if (SameText(Command, "LIST-SITES")) {
    // Read here, so that the main thread only takes the finished list (a
    // relay's list may hold 100,000 sites); the list it replaces is freed here
    // too. Text that does not read leaves the list as it was.
    auto list = std::make_unique<TSiteServerList>();
    JsonTextToObject(list.get(), Params);
    Synchronize([this, &list] {
      FSiteList.swap(list);
      Notify([this](IQM1ClientControlSubscriber* s) { s->SiteListChanged(this); });
    });
  } else if (SameText(Command, "SITE-HISTORY") || SameText(Command, "HISTORY")) {
    Synchronize([this, &Params] { Notify([&](IQM1ClientControlSubscriber* s) { s->HistoryReceived(Params); }); });
  } else if (SameText(Command, "TEST-REPORTS")) {
    Synchronize([this, &Params] { Notify([&](IQM1ClientControlSubscriber* s) { s->TestReportsReceived(Params); }); });
  } else if (SameText(Command, "BLOCKED")) {
    Synchronize([this, &Params] { Notify([&](IQM1ClientControlSubscriber* s) { s->BlockedReceived(Params); }); });
  }
}

void TQM1ClientController::DoConnected() {
  // The subject in one-line form: "/C=../O=../UID=..": the value of "UID".
  String subject = FSocket ? FSocket->SSL().GetPeerSubject() : String();
  FRelayUID.clear();
  size_t pos = 0;
  while (pos <= subject.size()) {
    size_t end = subject.find('/', pos);
    if (end == String::npos) end = subject.size();
    String item = subject.substr(pos, end - pos);
    size_t eq = item.find('=');
    if (eq != String::npos && SameText(item.substr(0, eq), "UID")) {
      FRelayUID = item.substr(eq + 1);
      break;
    }
    pos = end + 1;
  }
  FRelayIP = FSocket ? FSocket->GetRemoteSinIP() : String();
  Notify([this](IQM1ClientControlSubscriber* s) { s->RelayConnected(this); });
}

void TQM1ClientController::DoDisconnected() {
  if (FSiteList->Count() > 0) {
    FSiteList->Clear();
    Notify([this](IQM1ClientControlSubscriber* s) { s->SiteListChanged(this); });
  }
  Notify([this](IQM1ClientControlSubscriber* s) { s->RelayDisconnected(this); });
}

void TQM1ClientController::ProcessJobs() {
  std::vector<TQM1ClientControlJob*> taken;
  {
    std::lock_guard<TCriticalSection> g(FJobLock);
    if (FJobs.empty()) return;
    taken.swap(FJobs);
  }
  for (TQM1ClientControlJob* job : taken) RunJob(job);
}

void TQM1ClientController::RunJob(TQM1ClientControlJob* Job) {
  String name = Job->ClassName();
  try {
    Job->Execute(this);
  } catch (...) {
    LogException(name + ".Execute");
  }
  try {
    Job->Finish();
  } catch (...) {
    LogException(name + ".Finish");
  }
}

void TQM1ClientController::NewSocket() {
  auto socket = std::make_unique<TQM1TcpSocket>();
  std::lock_guard<std::mutex> g(FSocketLock);
  FSocket = std::move(socket);
  // A stop asked for before the socket existed still cuts its waits short.
  if (Terminated()) FSocket->Interrupt();
}

void TQM1ClientController::FreeSocket() {
  if (!FSocket) return;
  FSocket->CloseSocket();  // graceful; an abort from Terminate still reaches it
  std::unique_ptr<TQM1TcpSocket> old;
  {
    std::lock_guard<std::mutex> g(FSocketLock);
    old.swap(FSocket);
  }
}

void TQM1ClientController::WaitOrTerminated(uint32_t Ms) {
  // Steps of 500 ms, the remainder first; a stop request ends the wait at once.
  uint32_t first = Ms % 500;
  if (first > 0 && !Terminated()) FStopEvent.WaitFor(first);
  for (uint32_t n = Ms / 500; n > 0 && !Terminated(); --n) FStopEvent.WaitFor(500);
}

void TQM1ClientController::Login(bool& LogNextFailure) {
  TQM1TcpSocket& socket = *FSocket;
  LogFmt("Connected to %relayserver%", {Variant(socket.GetRemoteSinIP())});
  socket.SendString("VERSION 2\r\nCLIENT\r\n");
  String line = Trim(socket.RecvString(FTiming.LineTimeout));
  if (!SameText(line, "VERSION 2")) throw Exception("Wrong version received");
  String command, params;
  for (;;) {
    SplitCommand(socket.RecvString(FTiming.LineTimeout), command, params);
    if (SameText(command, "PEER-ID")) break;
    if (SameText(command, "BLOCKED")) HandleCommand(command, params);
  }
  FPeerId = DecimalOrZero(Trim(params));
  if (FPeerId == 0) throw Exception("No peerid received, " + params);
  LogNextFailure = true;
  FConnected = true;
  FLoginTick = Tick();
  Log("Connected to Relay Server");
  Synchronize([this] { DoConnected(); });
}

void TQM1ClientController::ConnectedLoop() {
  TQM1TcpSocket& socket = *FSocket;
  uint32_t lastKeepAlive = FLoginTick;
  String command, params;
  while (!Terminated()) {
    ProcessJobs();
    uint32_t now = Tick();
    if (TickDiff(now, lastKeepAlive) > FTiming.KeepAliveInterval) {
      Log("Keep alive packet sent");
      socket.SendString("KEEP-ALIVE\r\n");
      lastKeepAlive = now;
    }
    if (socket.CanReadEx(FTiming.ReadPollTimeout)) {
      SplitCommand(socket.RecvString(FTiming.LineTimeout), command, params);
      // a reply line may be megabytes (a relay's list of 100,000 sites): the
      // record keeps its start and its size
      LogFmt("Command received, %command% %params%", {Variant(LogExcerpt(command)), Variant(LogExcerpt(params))});
      try {
        HandleCommand(command, params);
      } catch (...) {
        LogException("TQM1ClientController.HandleCommand");
      }
    }
  }
}

void TQM1ClientController::Attempt(bool& LogNextFailure) {
  NewSocket();
  TQM1TcpSocket& socket = *FSocket;
  socket.SetTimeout(FTiming.SocketTimeout);
  socket.ConnectionTimeout = FTiming.ConnectTimeout;
  socket.RaiseExcept = true;
  socket.ConvertLineEnd = true;
  TQM1DirectoryManager* dirs = DirectoryManager();
  TSSLOpenSSL& ssl = socket.SSL();
  ssl.CertCAFile = dirs->AppDir + "ca.crt";
  ssl.CertificateFile = dirs->DataDir + "client.crt";
  ssl.PrivateKeyFile = dirs->DataDir + "client.key";
  ssl.KeyPassword = FKeyPassphrase;
  ssl.VerifyCert = true;  // against the CA; the host name is not compared

  LogFmt("Connecting to %relayserver%", {Variant(FRelayServer)});
  String hosts = FRelayServer;
  for (;;) {
    size_t slash = hosts.find('/');
    String host = Trim(hosts.substr(0, slash));
    hosts = slash == String::npos ? String() : hosts.substr(slash + 1);
    try {
      socket.CloseSocket();
      socket.Connect(host, RelayPort);
      socket.SSLDoConnect();
      break;
    } catch (const Exception& e) {
      if (!Terminated()) LogFmt("Connect failed (%relayserver%)", {Variant(e.Message())});
      if (hosts.empty() || Terminated()) throw;
    }
  }
  Login(LogNextFailure);
  ConnectedLoop();
}

void TQM1ClientController::Execute() {
  SetThreadName("ClientControl_" + FRelayServer);
  bool logNextFailure = true;
  while (!Terminated()) {
    try {
      Attempt(logNextFailure);
    } catch (...) {
      // A failure caused by our own stop request is no failure to report.
      if (logNextFailure && !Terminated()) LogException("TQM1ClientController.Execute");
    }
    FreeSocket();
    if (!FConnected)
      logNextFailure = false;
    else
      Log("Relay Server connection dropped");
    FConnected = false;
    if (!Terminated()) {
      try {
        Synchronize([this] { DoDisconnected(); });
      } catch (...) {
        LogException("TQM1ClientController.DoDisconnected");
      }
    }
    WaitOrTerminated(FTiming.RetryPause);
  }
}
