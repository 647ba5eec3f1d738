#include "uCertificateRequester.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Common/uDirectoryManager.h"
#include "PrivateFiles.h"
#include "QM1Log.h"
#include "QM1SynSocket.h"

namespace {

constexpr const char* kRelayPort = "1194";

String NextHost(String& chain) {
  size_t slash = chain.find('/');
  String host = Trim(slash == String::npos ? chain : chain.substr(0, slash));
  chain = slash == String::npos ? String() : chain.substr(slash + 1);
  return host;
}

}  // namespace

void StringsToSuperArray(const TStrings& Strings, nlohmann::json& Array) {
  for (int i = 0; i < Strings.Count(); ++i) Array.push_back(Strings[i]);
}

// ---------------------------------------------------------------- jobs

void TQM1RequestCertificateJob::Execute(TQM1CertificateRequester& Requester) {
  Requester.SendCertificateRequest(RequestBase);
}

void TQM1WithdrawCertificateRequestJob::Execute(TQM1CertificateRequester& Requester) {
  Requester.SendRemoveCertificateRequest();
}

// ---------------------------------------------------------------- requester

TQM1CertificateRequester::TQM1CertificateRequester(const String& RelayServers) {
  // Every host of every entry, in order, as one fail-over chain. The list is
  // split by the comma-text rules, so blank-separated and quoted entries work.
  TStringList entries;
  entries.SetCommaText(RelayServers);
  for (int i = 0; i < entries.Count(); ++i) {
    if (!FRelayChain.empty()) FRelayChain += "/";
    FRelayChain += entries[i];
  }
  try {
    CAFile = DirectoryManager()->AppDir + "ca.crt";
  } catch (const Exception&) {
    // No folder manager (tools and tests): the caller sets CAFile.
  }
}

TQM1CertificateRequester::~TQM1CertificateRequester() {
  StopAndWait();
  for (auto* job : FJobs) delete job;  // dropped unrun
  FJobs.clear();
}

void TQM1CertificateRequester::TerminatedSet() {
  FStopEvent.SetEvent();
  // While connecting or in the handshake a stop must not wait for the
  // time-outs; in the connected loop the queued jobs still get their chance.
  std::lock_guard<TCriticalSection> g(FSocketLock);
  if (FSocket && !FConnectedLoop) FSocket->Interrupt();
}

void TQM1CertificateRequester::RequestCertificate(const String& Base) {
  std::lock_guard<TCriticalSection> g(FJobLock);
  FJobs.push_back(new TQM1RequestCertificateJob(Base));
}

void TQM1CertificateRequester::WithdrawRequest() {
  String base;
  {
    std::lock_guard<TCriticalSection> g(FJobLock);
    FJobs.push_back(new TQM1WithdrawCertificateRequestJob());
    base = FRequestBase;
  }
  if (!base.empty()) DeleteRequestFiles(base);
}

String TQM1CertificateRequester::RequestBase() {
  std::lock_guard<TCriticalSection> g(FJobLock);
  return FRequestBase;
}

void TQM1CertificateRequester::DeleteRequestFiles(const String& Base) {
  for (const char* ext : {".key", ".crt", ".csr"}) ::unlink((Base + ext).c_str());
}

void TQM1CertificateRequester::SendLine(const String& Line) {
  if (FSocket) FSocket->SendString(Line + "\r\n");
}

void TQM1CertificateRequester::SendCertificateRequest(const String& Base) {
  {
    std::lock_guard<TCriticalSection> g(FJobLock);
    FRequestBase = Base;
  }
  TStringList lines;
  lines.LoadFromFile(Base + ".csr");
  lines.SetText(Trim(lines.Text()));
  nlohmann::json request = nlohmann::json::array();
  StringsToSuperArray(lines, request);
  FHeldRequest = nlohmann::json{{"request", request}}.dump();
  if (FSocket) SendLine("CERT_REQUEST " + FHeldRequest);
}

void TQM1CertificateRequester::SendRemoveCertificateRequest() {
  if (FHeldRequest.empty()) return;
  if (FSocket) SendLine("REMOVE_CERT_REQUEST " + FHeldRequest);
  // A request that was answered or withdrawn is not offered again: sent anew it
  // could bring a late refusal that deletes the files just received.
  FHeldRequest.clear();
}

void TQM1CertificateRequester::HandleCommand(const String& Command, const String& Params) {
  if (SameText(Command, "CERTIFICATE")) {
    nlohmann::json j = nlohmann::json::parse(Params);
    if (!j.is_object() || !j.contains("certificate")) return;
    // The certificate's PEM lines. Anything else is no certificate, and must not
    // take the place of the request it answers nor of a certificate received before.
    const nlohmann::json& lines = j["certificate"];
    if (!lines.is_array() || lines.empty()) throw Exception("The certificate received holds no lines");
    String text;
    for (const auto& line : lines) {
      if (!line.is_string()) throw Exception("The certificate received holds a line that is not text");
      text += line.get<String>() + "\r\n";
    }
    String base = RequestBase();
    if (base.empty()) return;  // no request of ours: nowhere to put it
    ReplacePrivateFile(base + ".crt", text);
    ::unlink((base + ".csr").c_str());
    if (OnCertificate) Synchronize([this] { if (OnCertificate) OnCertificate(); });
    SendRemoveCertificateRequest();
  } else if (SameText(Command, "DENIED")) {
    String base = RequestBase();
    if (!base.empty()) DeleteRequestFiles(base);
    if (OnDenied) Synchronize([this] { if (OnDenied) OnDenied(); });
    SendRemoveCertificateRequest();
  } else if (SameText(Command, "CERT_REQUIREMENTS")) {
    if (OnRequirements) Synchronize([this, Params] { if (OnRequirements) OnRequirements(Params); });
  }
}

void TQM1CertificateRequester::RunJobs() {
  std::vector<TQM1CertificateRequesterControlJob*> jobs;
  {
    std::lock_guard<TCriticalSection> g(FJobLock);
    if (FJobs.empty()) return;
    jobs.swap(FJobs);
  }
  for (auto* job : jobs) {
    String name = job->ClassName();
    try {
      job->Execute(*this);
    } catch (...) {
      LogException(name + ".Execute");
    }
    try {
      job->Finish();
    } catch (...) {
      LogException(name + ".Finish");
    }
  }
}

std::unique_ptr<TQM1TcpSocket> TQM1CertificateRequester::MakeSocket(int TimeoutMs) const {
  auto socket = std::make_unique<TQM1TcpSocket>();
  socket->SetTimeout(TimeoutMs);
  socket->RaiseExcept = true;
  socket->ConvertLineEnd = true;
  socket->SSL().CertCAFile = CAFile;
  socket->SSL().VerifyCert = true;
  return socket;
}

void TQM1CertificateRequester::ConnectTo(const String& Host) {
  LogFmt("Connecting to %relayserver%", {Variant(Host)});
  FSocket->Connect(Host, kRelayPort);
  FSocket->SSLDoConnect();
}

void TQM1CertificateRequester::Greet() {
  LogFmt("Connected to %relayserver%", {Variant(FSocket->GetRemoteSinIP())});
  SendLine("VERSION 2\r\nCERT-REQ");
  String version = Trim(FSocket->RecvString(Timing.VersionTimeoutMs));
  if (!SameText(version, "VERSION 2")) throw Exception("Wrong version received");
}

void TQM1CertificateRequester::Attempt(String& workingChain) {
  if (workingChain.empty()) workingChain = FRelayChain;
  while (true) {
    FSocket->CloseSocket();
    try {
      ConnectTo(NextHost(workingChain));
      break;
    } catch (const Exception& e) {
      LogFmt("Connect failed (%exception%)", {Variant(e.Message())});
      if (workingChain.empty() || Terminated()) throw;
    }
  }
  Greet();
  if (!FHeldRequest.empty()) SendLine("CERT_REQUEST " + FHeldRequest);

  {
    std::lock_guard<TCriticalSection> g(FSocketLock);
    FConnectedLoop = true;
  }
  uint32_t keepAlive = GetTickCount();
  while (!Terminated()) {
    RunJobs();
    if (TicksSince(keepAlive) > Timing.KeepAliveMs) {
      keepAlive = GetTickCount();
      Log("Keep alive packet sent");
      SendLine("KEEP-ALIVE");
    }
    if (FSocket->CanReadEx(100)) {
      String line = Trim(FSocket->RecvString(1000));
      size_t blank = line.find(' ');
      String command = blank == String::npos ? line : line.substr(0, blank);
      String params = blank == String::npos ? String() : line.substr(blank + 1);
      // a relay's line may be very long: the record keeps its start and its size
      LogFmt("Command received, %command% %params%", {Variant(LogExcerpt(command)), Variant(LogExcerpt(params))});
      try {
        HandleCommand(command, params);
      } catch (...) {
        LogException("TQM1CertificateRequester.HandleCommand");
      }
    }
  }
  RunJobs();
}

bool TQM1CertificateRequester::WithdrawalQueued() {
  std::lock_guard<TCriticalSection> g(FJobLock);
  for (auto* job : FJobs)
    if (dynamic_cast<TQM1WithdrawCertificateRequestJob*>(job)) return true;
  return false;
}

// A stop that came while connecting, in the handshake or in the pause between
// connections would drop a queued withdrawal, and the server would go on
// holding a request whose key the user has already deleted. So the way out
// takes one last short connection for it, host after host, until one greets
// us or the time is up.
void TQM1CertificateRequester::DeliverLastWithdrawal() {
  if (FHeldRequest.empty() || !WithdrawalQueued()) return;
  const uint32_t started = GetTickCount();
  String chain = FRelayChain;
  while (!chain.empty() && TicksSince(started) < Timing.LastWithdrawalMs) {
    auto socket = MakeSocket(int(Timing.LastWithdrawalMs));
    {
      // The stop asked for this connection: it is not interrupted.
      std::lock_guard<TCriticalSection> g(FSocketLock);
      FSocket = socket.get();
      FConnectedLoop = true;
    }
    bool delivered = false;
    try {
      ConnectTo(NextHost(chain));
      Greet();
      RunJobs();
      delivered = true;
    } catch (const Exception& e) {
      LogFmt("Connect failed (%exception%)", {Variant(e.Message())});
    }
    {
      std::lock_guard<TCriticalSection> g(FSocketLock);
      FSocket = nullptr;
    }
    socket.reset();  // graceful close
    if (delivered) return;
  }
}

void TQM1CertificateRequester::Execute() {
  SetThreadName("CertificateRequester");
  String workingChain;
  while (!Terminated()) {
    auto socket = MakeSocket(Timing.SocketTimeoutMs);
    {
      std::lock_guard<TCriticalSection> g(FSocketLock);
      FSocket = socket.get();
      FConnectedLoop = false;
      if (Terminated()) FSocket->Interrupt();
    }
    try {
      Attempt(workingChain);
    } catch (...) {
      if (!Terminated()) LogException("TQM1CertificateRequester.Execute");
    }
    {
      std::lock_guard<TCriticalSection> g(FSocketLock);
      FSocket = nullptr;
    }
    socket.reset();  // graceful close
    if (!Terminated()) FStopEvent.WaitFor(Timing.RetryPauseMs);
  }
  DeliverLastWithdrawal();
}
