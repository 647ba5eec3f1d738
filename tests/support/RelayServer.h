// A relay server for tests, written on plain OpenSSL and POSIX sockets so that it
// shares nothing with the client's own socket code.
//
// It listens with TLS on port 1194 of a loopback address of its own (127.x.y.z),
// speaks the control protocol and can be scripted: what it answers, lines it
// pushes at any time, a wrong version, a zero or bad peer id, dropping or
// resetting connections, stalling the TLS handshake or a TLS record, a
// certificate from another CA, or no TLS at all. Every line it receives is
// recorded with its arrival time.
//
// Each connection's TLS runs over memory buffers, so the server decides exactly
// which bytes reach the wire. Other protocols on the same port (certificate
// requests) hook in through OnCommand.
//
// Beside the TCP listener, UDP port 1194 of the same address is the relay's UDP
// side: a flow (one client address and port) whose first datagram is the 4-byte
// little-endian peer id of a logged-in connection that sent "CONNECT-TO-SITE"
// is joined to the endpoint set for that site code; every later datagram goes
// to the site unchanged, and what the site answers goes back to the flow. A flow
// ends when its connection sends "DISCONNECT-FROM-SITE" or closes. TTestUdpSite
// is a site endpoint that answers each datagram with the same bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestCA.h"

namespace qmtest {

// A loopback address no other test of this process uses (127.a.b.c, with a and
// b taken from the process id so that parallel test processes differ).
std::string NextLoopbackAddress();

enum class TRelayTlsMode {
  Normal,          // TLS as usual
  NoTls,           // accepts TCP, reads, never answers
  StallHandshake,  // sends part of its first handshake flight, then nothing
};

// What the server does; change it through TTestRelayServer::Configure.
struct TRelayScript {
  TRelayTlsMode TlsMode = TRelayTlsMode::Normal;
  bool UseRogueCertificate = false;  // a certificate the client's CA did not sign
  TTestCertFiles Certificate;        // when set: presented instead of the CA's server certificate
  bool RequireClientCertificate = true;
  // Without RequireClientCertificate: the certificate is still asked for, and a
  // connection that comes without one reaches OnCommand all the same (one port
  // for control clients and certificate requesters).
  bool OptionalClientCertificate = false;
  std::string VersionReply = "VERSION 2";        // empty: no answer at all
  std::vector<std::string> BeforePeerId;         // lines sent between version and peer id
  bool SendPeerId = true;
  std::string PeerIdParams;                      // empty: a non-zero id per connection
  bool AnswerQueries = true;
  std::string SiteList = "[]";
  std::string HistoryCommand = "SITE-HISTORY";   // or "HISTORY"
  std::string History = "[]";
  std::string TestReports = "[]";
  bool DropAfterLogin = false;                   // close right after sending the peer id
};

// The sample data of the demonstration run and the client's end-to-end tests:
// three sites (PLANT-01 "Pump station north" and PLANT-02 online, LAB-7
// offline), a history with every action the history window has a picture for,
// and two test reports of several lines each.
void UseSampleData(TRelayScript& Script);

struct TReceivedLine {
  std::chrono::steady_clock::time_point Time;
  int Connection = 0;  // 1-based number of the accepted connection
  std::string Line;
};

class TTestRelayServer {
public:
  // Listens on ip:port (a fresh loopback address when ip is empty).
  explicit TTestRelayServer(const std::string& ip = "", TTestCA& ca = TTestCA::Shared(), int port = 1194);
  virtual ~TTestRelayServer();
  TTestRelayServer(const TTestRelayServer&) = delete;
  TTestRelayServer& operator=(const TTestRelayServer&) = delete;

  const std::string& Address() const { return FAddress; }
  int Port() const { return FPort; }
  TTestCA& CA() { return FCA; }

  void Configure(const std::function<void(TRelayScript&)>& change);
  TRelayScript Script();

  // Sends a line (CR LF added) on every connection that has logged in.
  void SendLine(const std::string& line);
  // Sends a line of which only the first half of its TLS record reaches the
  // wire; the connection says nothing afterwards.
  void SendLineStalled(const std::string& line);
  // While refusing, nothing listens: connections are refused (TCP reset).
  // Connections already open stay. Returns once the change is in effect.
  void SetRefusing(bool refusing);
  // Closes every connection without a TLS close notification.
  void DropConnections();
  // Resets every connection (RST).
  void ResetConnections();

  // Received lines, in arrival order.
  std::vector<TReceivedLine> Lines();
  // Lines whose text equals text (exactly).
  int CountLines(const std::string& text);
  // Waits until pred holds for the received lines; false after timeoutMs.
  bool WaitFor(const std::function<bool(const std::vector<TReceivedLine>&)>& pred, int timeoutMs = 10000);
  bool WaitForLine(const std::string& text, int count = 1, int timeoutMs = 10000);

  int AcceptCount();
  int LoginCount();            // connections that got their peer id
  int ActiveConnections();     // connections still open
  int HandshakeFailures();     // TLS handshakes that failed
  int CloseNotifies();         // connections the client closed with a TLS close notification
  bool WaitForAccepts(int n, int timeoutMs = 10000);
  bool WaitForLogins(int n, int timeoutMs = 10000);
  bool WaitForActive(int n, int timeoutMs = 10000);  // exactly n open

  // The UDP side. Flows for site code go to ip:port (a later call replaces it).
  void SetSiteEndpoint(const std::string& siteCode, const std::string& ip, int port);
  // The site a peer id was joined to by "CONNECT-TO-SITE"; empty when none.
  std::string ConnectedSite(uint32_t peerId);
  int UdpFlows();              // flows joined to a site so far (a flow that comes before
                               // its "CONNECT-TO-SITE" waits for it, with its datagrams)
  int UdpRejected();           // datagrams dropped: no valid peer id, no site, no endpoint
  uint64_t UdpForwarded();     // datagrams passed on, both ways
  bool WaitForUdpFlows(int n, int timeoutMs = 10000);

protected:
  struct TConnection;
  // A command line after the version handshake. The default answers the
  // control protocol; a descendant may handle other words first.
  virtual void OnCommand(TConnection& c, const std::string& command, const std::string& params);
  void Reply(TConnection& c, const std::string& line);
  // Counts the connection as logged in (lines from SendLine reach it), after
  // the script's lines before the peer id and, when asked, the peer id itself.
  void LogIn(TConnection& c, bool sendPeerId);
  // Whether the connection presented a client certificate the CA signed.
  static bool HasClientCertificate(const TConnection& c);
  // The line Head + Rest, sent without joining them.
  void Reply(TConnection& c, std::string_view Head, std::string_view Rest);

private:
  void AcceptLoop();
  void UdpLoop();
  int OpenListener(const std::string& addr, int& err);
  int OpenUdp(const std::string& addr, int& err);
  void Serve(TConnection* c);
  void HandleLine(TConnection& c, const std::string& line);
  bool Flush(TConnection& c);
  void Notify();
  template <class Pred>
  bool WaitUntil(Pred pred, int timeoutMs);

  TTestCA& FCA;
  std::string FAddress;
  int FPort;
  int FListen = -1;  // the accept thread's, once it runs
  std::atomic<bool> FRefusing{false};
  std::atomic<bool> FListening{true};
  int FStopPipe[2] = {-1, -1};
  std::mutex FLock;
  std::condition_variable FChanged;
  TRelayScript FScript;
  unsigned FScriptVersion = 0;  // counts the changes of FScript
  std::vector<TReceivedLine> FLines;
  std::vector<std::unique_ptr<TConnection>> FConns;
  int FLogins = 0;
  int FHandshakeFailures = 0;
  int FCloseNotifies = 0;
  std::thread FAcceptThread;
  // UDP side
  int FUdp = -1;
  std::set<uint32_t> FLoggedIn;                   // peer ids of open, logged-in connections
  std::map<uint32_t, std::string> FPairs;         // peer id -> site code
  std::map<std::string, std::pair<std::string, int>> FSites;  // site code -> endpoint
  int FUdpFlows = 0;
  int FUdpRejected = 0;
  uint64_t FUdpForwarded = 0;
  std::thread FUdpThread;
};

// A site endpoint for the relay's UDP side: answers every datagram with the same
// bytes, from ip:port (port 0: one of the system's choice).
class TTestUdpSite {
public:
  explicit TTestUdpSite(const std::string& ip, int port = 0);
  ~TTestUdpSite();
  TTestUdpSite(const TTestUdpSite&) = delete;
  TTestUdpSite& operator=(const TTestUdpSite&) = delete;
  const std::string& Address() const { return FAddress; }
  int Port() const { return FPort; }
  int Received() const { return FReceived.load(); }

private:
  std::string FAddress;
  int FPort = 0;
  int FFd = -1;
  int FStopPipe[2] = {-1, -1};
  std::atomic<int> FReceived{0};
  std::thread FThread;
};

}  // namespace qmtest
