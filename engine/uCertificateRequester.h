// Obtains the client certificate through the relay servers: a worker thread that
// keeps a TLS connection to them as a certificate requester, hands the server's
// pass-phrase requirements to the wizard, sends and withdraws requests, stores a
// received certificate beside the request and deletes a refused request's files.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "StringList.h"
#include "SyncObjs.h"
#include "Threads.h"

class TQM1TcpSocket;
class TQM1CertificateRequester;

// A job for the worker thread, queued by any thread.
class TQM1CertificateRequesterControlJob {
public:
  virtual ~TQM1CertificateRequesterControlJob() = default;
  virtual String ClassName() const { return "TQM1CertificateRequesterControlJob"; }
  virtual void Execute(TQM1CertificateRequester& Requester) { (void)Requester; }
  // Ends the job: destroys it.
  virtual void Finish() { delete this; }
};

class TQM1RequestCertificateJob : public TQM1CertificateRequesterControlJob {
public:
  explicit TQM1RequestCertificateJob(const String& Base) : RequestBase(Base) {}
  String ClassName() const override { return "TQM1RequestCertificateJob"; }
  void Execute(TQM1CertificateRequester& Requester) override;
  String RequestBase;
};

class TQM1WithdrawCertificateRequestJob : public TQM1CertificateRequesterControlJob {
public:
  String ClassName() const override { return "TQM1WithdrawCertificateRequestJob"; }
  void Execute(TQM1CertificateRequester& Requester) override;
};

// Timings, changeable by tests; the defaults are the protocol's.
struct TQM1CertificateRequesterTiming {
  int SocketTimeoutMs = 10000;
  uint32_t KeepAliveMs = 10000;
  uint32_t RetryPauseMs = 1000;
  int VersionTimeoutMs = 1000;
  // A withdrawal asked for while between connections is delivered on the way
  // out by one last connection: each host gets this long, and no host is tried
  // once it has passed.
  uint32_t LastWithdrawalMs = 2000;
};

class TQM1CertificateRequester : public TThread {
public:
  // RelayServers: the settings' relay list (comma text of entries, each one host
  // or hosts joined by "/"). Created suspended; set the events, then Start.
  explicit TQM1CertificateRequester(const String& RelayServers);
  ~TQM1CertificateRequester() override;
  String ClassName() const override { return "TQM1CertificateRequester"; }

  // Queues sending the request of Base + ".csr" (Base: path without extension).
  void RequestCertificate(const String& Base);
  // Queues withdrawing the request, and deletes its files at once.
  void WithdrawRequest();

  // Run on the main thread while the worker waits.
  std::function<void(const String& Payload)> OnRequirements;
  std::function<void()> OnCertificate;
  std::function<void()> OnDenied;

  // The CA file the server's certificate is checked against; default: the
  // program folder's "ca.crt".
  String CAFile;
  TQM1CertificateRequesterTiming Timing;
  const String& RelayChain() const { return FRelayChain; }

  // Worker-side operations (jobs call them).
  void SendCertificateRequest(const String& Base);
  void SendRemoveCertificateRequest();
  void HandleCommand(const String& Command, const String& Params);

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  std::unique_ptr<TQM1TcpSocket> MakeSocket(int TimeoutMs) const;
  void ConnectTo(const String& Host);
  void Greet();
  void Attempt(String& workingChain);
  bool WithdrawalQueued();
  void DeliverLastWithdrawal();
  void RunJobs();
  void SendLine(const String& Line);
  String RequestBase();
  void DeleteRequestFiles(const String& Base);

  String FRelayChain;
  TCriticalSection FJobLock;  // guards the job list and the request base
  std::vector<TQM1CertificateRequesterControlJob*> FJobs;
  String FRequestBase;
  String FHeldRequest;  // worker only
  TCriticalSection FSocketLock;
  TQM1TcpSocket* FSocket = nullptr;  // owned by the attempt; guarded for interrupting
  bool FConnectedLoop = false;       // guarded by FSocketLock
  TEvent FStopEvent{true, false};
};

// Appends every string of the list, in order, to a JSON array as a JSON string.
void StringsToSuperArray(const TStrings& Strings, nlohmann::json& Array);
