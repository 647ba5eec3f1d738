// The control connection to one relay-server entry: a worker thread that
// connects over TLS to port 1194 (trying the entry's hosts in order), logs in
// with the client certificate, keeps the connection alive, sends the commands
// other threads queue and hands what the relay sends to its subscribers on the
// main thread. After a failure or a drop it waits two seconds and tries again,
// until it is told to stop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "QM1DataObjects.h"
#include "QM1SynSocket.h"
#include "SyncObjs.h"
#include "Threads.h"

class TQM1ClientController;

// What a control connection reports. All methods run on the main thread.
class IQM1ClientControlSubscriber {
public:
  virtual ~IQM1ClientControlSubscriber() = default;
  // SiteList was refilled from "LIST-SITES", or emptied when the connection ended.
  virtual void SiteListChanged(TQM1ClientController* Controller) = 0;
  virtual void HistoryReceived(const String& Payload) = 0;
  virtual void TestReportsReceived(const String& Payload) = 0;
  virtual void BlockedReceived(const String& Payload) = 0;
  // Login complete (after the peer id).
  virtual void RelayConnected(TQM1ClientController* Controller) = 0;
  // An attempt failed or a connection ended, unless the controller is stopping.
  virtual void RelayDisconnected(TQM1ClientController* Controller) = 0;
};

// A unit of work the controller thread runs while logged in.
class TQM1ClientControlJob : public TObject {
public:
  String ClassName() const override { return "TQM1ClientControlJob"; }
  virtual void Execute(TQM1ClientController* Controller);
  // Frees the job.
  virtual void Finish();
};

// Sends one protocol line.
class TQM1ClientControlCommandJob : public TQM1ClientControlJob {
public:
  explicit TQM1ClientControlCommandJob(const String& Command) : Command(Command) {}
  String ClassName() const override { return "TQM1ClientControlCommandJob"; }
  // Fails with "Not connected" without a socket; else logs and sends the line.
  void Execute(TQM1ClientController* Controller) override;
  String Command;  // one protocol line without its terminator
};

// The controller's time-outs and clock. The defaults are the protocol's; tests
// shorten them or drive the clock.
struct TQM1ClientControllerTiming {
  int SocketTimeout = 30000;         // send and receive time-out, also bounds TLS loops
  int ConnectTimeout = 10000;        // TCP connect, per host
  int LineTimeout = 1000;            // each line of the handshake and each command
  int ReadPollTimeout = 500;         // how long the logged-in loop waits for data
  uint32_t KeepAliveInterval = 10000;  // a keep-alive goes out once more than this passed
  uint32_t RetryPause = 2000;        // between attempts
  std::function<uint32_t()> TickCount;  // default: GetTickCount
};

class TQM1ClientController : public TThread {
public:
  // Creates the thread, stores the entry and the pass phrase, adds Subscriber
  // when not null and starts the thread.
  TQM1ClientController(const String& RelayServer, const String& KeyPassphrase,
                       IQM1ClientControlSubscriber* Subscriber,
                       const TQM1ClientControllerTiming& Timing = TQM1ClientControllerTiming());
  // Stops the thread and waits for it (within about a second: the socket is
  // aborted); queued jobs are dropped unrun.
  ~TQM1ClientController() override;
  String ClassName() const override { return "TQM1ClientController"; }

  // No further notifications; asks the thread to stop and returns at once.
  void Finish();
  // Appends unless already present.
  void AddSubscriber(IQM1ClientControlSubscriber* Subscriber);

  // Commands, callable from any thread; each queues one line that goes out
  // after the next login when none is logged in now.
  void QuerySiteList();
  void QuerySiteHistory(const String& Params);
  void QueryClientHistory(const String& Params);
  void QueryTestReports();
  void ConnectToSite(const String& SiteCode);
  void ConnectedToSite();
  // Queued only while logged in.
  void DisconnectFromSite();
  void QueueCommand(const String& Text);

  // Read on the main thread.
  bool Connected() const { return FConnected.load(); }
  TSiteServerList* SiteList() const { return FSiteList.get(); }
  const String& RelayServer() const { return FRelayServer; }
  const String& RelayUID() const { return FRelayUID; }
  const String& RelayIP() const { return FRelayIP; }
  int32_t PeerId() const { return FPeerId.load(); }
  // The live socket (controller thread, and the main thread while the
  // controller waits in a notification); null between connections.
  TQM1TcpSocket* Socket() const { return FSocket.get(); }

  // A received line: trimmed; the command is the text before the first blank,
  // the parameters the untrimmed rest after it.
  static void SplitCommand(const String& Line, String& Command, String& Params);
  // Dispatches one received command (controller thread): payloads go to the
  // subscribers on the main thread; unknown commands are ignored.
  void HandleCommand(const String& Command, const String& Params);

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  void Attempt(bool& LogNextFailure);
  void Login(bool& LogNextFailure);
  void ConnectedLoop();
  void NewSocket();
  void FreeSocket();
  void ProcessJobs();
  void RunJob(TQM1ClientControlJob* Job);
  void DoConnected();
  void DoDisconnected();
  void WaitOrTerminated(uint32_t Ms);
  uint32_t Tick() const;
  // Calls f for every subscriber, the last added first (main thread).
  void Notify(const std::function<void(IQM1ClientControlSubscriber*)>& f);

  std::unique_ptr<TSiteServerList> FSiteList;
  String FKeyPassphrase;
  String FRelayServer;
  std::unique_ptr<TQM1TcpSocket> FSocket;
  std::mutex FSocketLock;  // guards FSocket against the stop request's abort
  std::atomic<int32_t> FPeerId{0};
  std::vector<IQM1ClientControlSubscriber*> FSubscribers;
  std::vector<TQM1ClientControlJob*> FJobs;
  TCriticalSection FJobLock;
  std::atomic<bool> FConnected{false};
  String FRelayUID;
  String FRelayIP;
  TQM1ClientControllerTiming FTiming;
  uint32_t FLoginTick = 0;
  TEvent FStopEvent{true, false};
};
