/*
 * Runs a scriptable TLS relay on a loopback address, with its UDP side on the same port, and a UDP
 * endpoint that echoes datagrams. One thread accepts, one carries UDP, and each accepted
 * connection gets a thread that alone uses its SSL object. Test threads act on connections
 * indirectly: they change the script, queue lines or set flags under FLock, and the connection
 * threads pick these up at their next round. Peer ids and chosen sites recorded by the connection
 * threads tell the UDP thread which flows to admit and where to send them. Waiting methods sleep
 * on FChanged until the shared counters or lines satisfy them. A byte written to the stop pipe
 * ends the loops, and the destructor joins the threads before it closes the shared sockets.
 */
#include "RelayServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qmtest {

std::string NextLoopbackAddress() {
  static std::atomic<int> counter{0};
  int k = counter++;
  int pid = int(getpid());
  int a = 10 + pid % 200;
  int b = (pid / 200 + k / 250) % 256;
  int c = 1 + k % 250;
  return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

// State of one accepted connection. FConns owns it until the server is destroyed, even after the
// socket has closed, so the raw pointer held by its thread stays valid.
struct TTestRelayServer::TConnection {
  struct TOut {
    std::string Line;
    // Set by SendLineStalled: Serve then sends half of the encrypted bytes and mutes the
    // connection.
    bool Stall = false;
  };
  int Number = 0;
  int Fd = -1;
  SSL_CTX* Ctx = nullptr;
  SSL* Ssl = nullptr;
  BIO* In = nullptr;   // bytes from the wire, for OpenSSL
  BIO* Out = nullptr;  // bytes from OpenSSL, for the wire
  bool HandshakeDone = false;
  bool VersionSeen = false;
  bool LoggedIn = false;
  uint32_t PeerId = 0;     // given at login (0: none that reads as a number)
  bool Muted = false;      // say nothing more on the wire
  bool SentFirst = false;  // some handshake bytes went out
  std::string InBuf;
  TRelayScript Script;  // taken when the connection was accepted, refreshed per line
  unsigned ScriptVersion = 0;  // the server's script version Script was taken at
  // Requests from other threads (under the server's lock).
  std::vector<TOut> Outbox;
  // Serve looks at both request flags at the top of each round, so a request takes effect after
  // its current poll, not at once.
  bool DropRequested = false;
  bool ResetRequested = false;
  // Cleared by Serve under the lock once the socket is closed; the object itself remains and still
  // counts as an accept.
  std::atomic<bool> Open{true};
  std::thread Thread;
};

namespace {

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 127 may be.
  for (char& ch : s) ch = char(toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string TrimCopy(const std::string& s) {
  // Cuts control characters as well as spaces, since every byte up to ' ' counts as blank. Text of
  // blanks only ends with b == e and gives an empty string.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Sends all of data unless the stop pipe fires or the peer goes.
bool SendAll(int fd, const char* data, size_t len, int stopFd) {
  while (len > 0) {
    // MSG_DONTWAIT keeps a full socket buffer from blocking the thread where the stop pipe could
    // not reach it; the poll below does the waiting instead.
    ssize_t r = ::send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      data += r;
      len -= size_t(r);
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
      ::poll(p, 2, 50);
      // The byte in the stop pipe is never read, so the pipe stays readable and one write stops
      // every thread that polls it.
      if (p[1].revents) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

// Both sockets are opened before either thread starts, because the threads use FListen, FUdp and
// FAddress from their first round. Ignoring SIGPIPE applies to the whole process.
TTestRelayServer::TTestRelayServer(const std::string& ip, TTestCA& ca, int port) : FCA(ca), FPort(port) {
  ::signal(SIGPIPE, SIG_IGN);
  if (::pipe2(FStopPipe, O_CLOEXEC) != 0) throw std::runtime_error("relay server: pipe");
  // TCP and UDP must share one address, so if the UDP bind fails the listener is closed and the
  // next address is tried. Only a generated address that is in use is retried; a given ip, or
  // another error, throws at once.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string addr = ip.empty() ? NextLoopbackAddress() : ip;
    int err = 0;
    int fd = OpenListener(addr, err);
    if (fd >= 0) {
      int udp = OpenUdp(addr, err);
      if (udp >= 0) {
        FListen = fd;
        FUdp = udp;
        FAddress = addr;
        break;
      }
      ::close(fd);
    }
    if (!ip.empty() || err != EADDRINUSE)
      throw std::runtime_error("relay server: cannot listen on " + addr + ": " + strerror(err));
  }
  if (FListen < 0) throw std::runtime_error("relay server: no free loopback address");
  FAcceptThread = std::thread([this] { AcceptLoop(); });
  FUdpThread = std::thread([this] { UdpLoop(); });
}

int TTestRelayServer::OpenUdp(const std::string& addr, int& err) {
  // Non-blocking because UdpLoop reads until recvfrom fails, which on a blocking socket would hang
  // after the last datagram.
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(FPort));
  ::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
  err = errno;
  ::close(fd);
  return -1;
}

// Used at construction and again by AcceptLoop when refusing ends. SO_REUSEADDR is needed for that
// second bind, as connections accepted earlier may still hold the same address and port.
int TTestRelayServer::OpenListener(const std::string& addr, int& err) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(FPort));
  ::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd, 64) == 0) return fd;
  // Saved before close, which may overwrite errno.
  err = errno;
  ::close(fd);
  return -1;
}

// Only sets the wish; the accept thread closes or reopens the listener and reports through
// FListening. The change is in effect when FListening is the opposite of refusing, so equality
// means keep waiting, for about 5 seconds (500 times 10 ms) before throwing.
void TTestRelayServer::SetRefusing(bool refusing) {
  FRefusing = refusing;
  for (int i = 0; i < 500 && FListening == refusing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (FListening == refusing) throw std::runtime_error("relay server: could not change listening on " + FAddress);
}

TTestRelayServer::~TTestRelayServer() {
  char x = 1;
  ssize_t r = ::write(FStopPipe[1], &x, 1);
  (void)r;
  // The accept thread goes first: after this join no connection can be added, and every connection
  // in FConns has its Thread member set.
  if (FAcceptThread.joinable()) FAcceptThread.join();
  if (FUdpThread.joinable()) FUdpThread.join();
  std::vector<std::unique_ptr<TConnection>> conns;
  {
    // The list is moved out under the lock but joined without it. Serve takes FLock on its way
    // out, so joining while holding it would deadlock.
    std::lock_guard<std::mutex> g(FLock);
    conns.swap(FConns);
  }
  for (auto& c : conns)
    if (c->Thread.joinable()) c->Thread.join();
  if (FListen >= 0) ::close(FListen);
  if (FUdp >= 0) ::close(FUdp);
  ::close(FStopPipe[0]);
  ::close(FStopPipe[1]);
}

// The callback runs with FLock held and must not call methods that take it, such as Script() or
// Lines(). Open connections copy the new script at their next received line, but their TLS mode
// and certificates were settled when Serve began, so such changes affect later connections.
void TTestRelayServer::Configure(const std::function<void(TRelayScript&)>& change) {
  std::lock_guard<std::mutex> g(FLock);
  change(FScript);
  ++FScriptVersion;
}

TRelayScript TTestRelayServer::Script() {
  std::lock_guard<std::mutex> g(FLock);
  return FScript;
}

void TTestRelayServer::Notify() { FChanged.notify_all(); }

// The predicate is evaluated with FLock held, so it can read the shared fields directly but must
// not call a method that locks. On timeout the result is the predicate's last value.
template <class Pred>
bool TTestRelayServer::WaitUntil(Pred pred, int timeoutMs) {
  std::unique_lock<std::mutex> l(FLock);
  return FChanged.wait_for(l, std::chrono::milliseconds(timeoutMs), pred);
}

void TTestRelayServer::AcceptLoop() {
  int number = 0;
  for (;;) {
    // The listener is opened and closed only on this thread, so it cannot vanish during the poll
    // below. If reopening fails, FListen stays -1 and the next round tries again.
    if (FRefusing && FListen >= 0) {
      ::close(FListen);
      FListen = -1;
    } else if (!FRefusing && FListen < 0) {
      int err = 0;
      FListen = OpenListener(FAddress, err);
    }
    FListening = FListen >= 0;
    // poll ignores a negative descriptor, so while refusing this only waits for the stop pipe. The
    // 20 ms limit is what lets a change of FRefusing be noticed without a connection arriving.
    pollfd p[2] = {{FListen, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    if (::poll(p, 2, 20) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (FListen < 0 || !(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_unique<TConnection>();
    c->Fd = fd;
    c->Number = ++number;
    TConnection* raw = c.get();
    {
      // Script and version are copied under one lock, so a Configure in between cannot leave an
      // old script marked with a new version.
      std::lock_guard<std::mutex> g(FLock);
      c->Script = FScript;
      c->ScriptVersion = FScriptVersion;
      FConns.push_back(std::move(c));
    }
    raw->Thread = std::thread([this, raw] { Serve(raw); });
    Notify();
  }
}

// Moves what OpenSSL has produced to the socket. Muted connections lose their output here and
// still report true, so callers need no check of their own.
bool TTestRelayServer::Flush(TConnection& c) {
  // Sent straight from OpenSSL's buffer, which is emptied in every case.
  char* out = nullptr;
  const long size = BIO_get_mem_data(c.Out, &out);
  // The pointer in out belongs to the BIO, so the reset must wait until SendAll is done with it. A
  // destructor does that on every return path.
  struct TEmptied {
    BIO* B;
    ~TEmptied() { (void)BIO_reset(B); }
  } emptied{c.Out};
  if (size <= 0 || c.Muted) return true;
  if (!c.HandshakeDone && c.Script.TlsMode == TRelayTlsMode::StallHandshake) {
    // Part of the first flight only: the client waits for the rest.
    c.Muted = true;
    // Of a 3000-byte flight the client gets 1500 bytes. Muted is already set, so later calls
    // discard whatever follows.
    return SendAll(c.Fd, out, size_t(size) / 2, FStopPipe[0]);
  }
  c.SentFirst = true;
  return SendAll(c.Fd, out, size_t(size), FStopPipe[0]);
}

void TTestRelayServer::Reply(TConnection& c, const std::string& line) { Reply(c, line, {}); }

void TTestRelayServer::Reply(TConnection& c, std::string_view head, std::string_view rest) {
  if (!c.Ssl || !c.HandshakeDone) return;
  // In parts, so that a long reply is not copied to be sent, and sent as it is
  // encrypted, so that OpenSSL's buffer stays small (it wipes every buffer it
  // outgrows).
  constexpr size_t kPiece = 256 * 1024;
  // A rest of 600 KiB is encrypted as 256, 256 and 88 KiB: the two full pieces are flushed in the
  // loop, the last goes out with CR LF in the final Flush. An empty part never enters the inner
  // loop, so SSL_write is not called with length 0.
  for (std::string_view part : {head, rest, std::string_view("\r\n")})
    for (size_t at = 0; at < part.size(); at += kPiece) {
      const std::string_view piece = part.substr(at, kPiece);
      SSL_write(c.Ssl, piece.data(), int(piece.size()));
      if (piece.size() == kPiece) Flush(c);
    }
  Flush(c);
}

// Thread body of one connection. Each round takes requests from other threads, reads the socket,
// feeds OpenSSL, handles complete lines and flushes the output; leaving the loop by any path leads
// to the same cleanup.
void TTestRelayServer::Serve(TConnection* cp) {
  TConnection& c = *cp;
  // A private copy, so the TLS settings stay fixed for this connection while c.Script may be
  // replaced by HandleLine.
  const TRelayScript script = c.Script;
  bool tls = script.TlsMode != TRelayTlsMode::NoTls;
  if (tls) {
    c.Ctx = SSL_CTX_new(TLS_server_method());
    // The rogue certificate wins over one set in the script, which wins over the CA's server
    // certificate.
    const TTestCertFiles& cert = script.UseRogueCertificate     ? FCA.RogueServer
                                 : !script.Certificate.Cert.empty() ? script.Certificate
                                                                    : FCA.Server;
    SSL_CTX_use_certificate_chain_file(c.Ctx, cert.Cert.c_str());
    SSL_CTX_use_PrivateKey_file(c.Ctx, cert.Key.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_load_verify_locations(c.Ctx, FCA.CAFile.c_str(), nullptr);
    // With SSL_VERIFY_PEER alone the client is asked but may send no certificate; a certificate
    // that fails verification still ends the handshake. The extra flag makes a missing one fail
    // too.
    if (script.RequireClientCertificate || script.OptionalClientCertificate) {
      SSL_CTX_set_client_CA_list(c.Ctx, SSL_load_client_CA_file(FCA.CAFile.c_str()));
      SSL_CTX_set_verify(c.Ctx,
                         SSL_VERIFY_PEER | (script.RequireClientCertificate ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0),
                         nullptr);
    }
    c.Ssl = SSL_new(c.Ctx);
    // An empty memory BIO reports retry rather than end of data, so OpenSSL answers
    // SSL_ERROR_WANT_READ when it needs more bytes from the socket.
    c.In = BIO_new(BIO_s_mem());
    c.Out = BIO_new(BIO_s_mem());
    SSL_set_bio(c.Ssl, c.In, c.Out);
    SSL_set_accept_state(c.Ssl);
  }
  char buf[16384];
  bool reset = false;
  for (;;) {
    // Requests are swapped out under the lock and written without it, so a slow peer cannot hold
    // up the other connections or the test thread. Lines taken in a round that also sees a drop or
    // reset are discarded.
    std::vector<TConnection::TOut> outbox;
    bool drop = false;
    {
      std::lock_guard<std::mutex> g(FLock);
      outbox.swap(c.Outbox);
      drop = c.DropRequested;
      reset = c.ResetRequested;
    }
    if (drop || reset) break;
    for (auto& o : outbox) {
      if (!c.Ssl || !c.HandshakeDone || c.Muted) continue;
      std::string data = o.Line + "\r\n";
      SSL_write(c.Ssl, data.data(), int(data.size()));
      if (o.Stall) {
        // Flush would send everything, so the encrypted bytes are drained by hand and only the
        // first half is sent: 60 bytes give 30 on the wire. The connection keeps reading and
        // recording lines after this.
        std::string wire;
        int n;
        while ((n = BIO_read(c.Out, buf, sizeof buf)) > 0) wire.append(buf, size_t(n));
        SendAll(c.Fd, wire.data(), wire.size() / 2, FStopPipe[0]);
        c.Muted = true;
      } else {
        Flush(c);
      }
    }

    // Nothing wakes this poll when a line is queued or a flag is set, so the 20 ms timeout bounds
    // how long such a request waits here.
    pollfd p[2] = {{c.Fd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
    int pr = ::poll(p, 2, 20);
    if (pr < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(c.Fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      // Without TLS the bytes are read and dropped; they never reach HandleLine or the recorded
      // lines.
      if (!tls) continue;
      BIO_write(c.In, buf, int(n));
    }
    if (!tls) continue;
    if (!c.HandshakeDone) {
      // SSL_get_error also looks at this thread's error queue; a leftover entry could make a
      // handshake that merely needs more bytes look failed.
      ERR_clear_error();
      int r = SSL_do_handshake(c.Ssl);
      // Flushed before the result is examined, so the last handshake bytes, or the alert of a
      // failed handshake, still reach the client.
      Flush(c);
      if (r == 1) {
        c.HandshakeDone = true;
      } else {
        int err = SSL_get_error(c.Ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
          std::lock_guard<std::mutex> g(FLock);
          ++FHandshakeFailures;
          break;
        }
        continue;
      }
    }
    bool closed = false;
    // One recv may bring several TLS records. They must be drained now, because bytes already
    // moved into the memory BIO no longer make the socket readable for poll.
    for (;;) {
      int r = SSL_read(c.Ssl, buf, sizeof buf);
      if (r > 0) {
        c.InBuf.append(buf, size_t(r));
        continue;
      }
      int err = SSL_get_error(c.Ssl, r);
      // A close is only noted here, so lines that came before it are still handled below.
      if (err != SSL_ERROR_WANT_READ) closed = true;
      break;
    }
    size_t at;
    // "A\r\nB\r\nC" yields the lines A and B; C stays in InBuf until its line feed arrives. A bare
    // line feed ends a line too.
    while ((at = c.InBuf.find('\n')) != std::string::npos) {
      std::string line = c.InBuf.substr(0, at);
      c.InBuf.erase(0, at + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      HandleLine(c, line);
    }
    Flush(c);
    if (closed) {
      if (SSL_get_shutdown(c.Ssl) & SSL_RECEIVED_SHUTDOWN) {
        {
          std::lock_guard<std::mutex> g(FLock);
          ++FCloseNotifies;
        }
        SSL_shutdown(c.Ssl);  // answer the close notification
        // Lifts the mute of a stalled line, as Flush would otherwise discard the answer.
        c.Muted = false;
        Flush(c);
      }
      break;
    }
    bool dropNow = false;
    {
      std::lock_guard<std::mutex> g(FLock);
      // Checked after the Flush above, so the peer id has been written before the connection
      // closes.
      dropNow = c.LoggedIn && c.Script.DropAfterLogin;
    }
    if (dropNow) break;
  }
  if (reset) {
    // Lingering on with a time of 0 makes close send a reset instead of an orderly end.
    linger lg{1, 0};
    ::setsockopt(c.Fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  }
  ::close(c.Fd);
  if (c.Ssl) SSL_free(c.Ssl);  // frees the memory buffers too
  if (c.Ctx) SSL_CTX_free(c.Ctx);
  c.Ssl = nullptr;
  c.Ctx = nullptr;
  {
    // The socket is already closed here, so a test that sees the connection inactive can rely on
    // that. Removing the peer id from both containers makes UdpLoop end its flows.
    std::lock_guard<std::mutex> g(FLock);
    c.Open = false;
    if (c.PeerId) {
      FPairs.erase(c.PeerId);
      FLoggedIn.erase(c.PeerId);
    }
  }
  Notify();
}

void TTestRelayServer::HandleLine(TConnection& c, const std::string& line) {
  {
    std::lock_guard<std::mutex> g(FLock);
    // The line is recorded untrimmed and before it is answered, so a test that has seen a reply
    // finds the request in Lines().
    FLines.push_back({std::chrono::steady_clock::now(), c.Number, line});
    // taken again only when it changed: a script may hold a 10 MB site list
    if (c.ScriptVersion != FScriptVersion) {
      c.Script = FScript;
      c.ScriptVersion = FScriptVersion;
    }
  }
  Notify();
  // " connect-to-site PLANT-01" becomes the command CONNECT-TO-SITE with params "PLANT-01": the
  // command's case is folded, that of the params kept. A line without a space has empty params.
  std::string trimmed = TrimCopy(line);
  size_t sp = trimmed.find(' ');
  std::string command = Upper(sp == std::string::npos ? trimmed : trimmed.substr(0, sp));
  std::string params = sp == std::string::npos ? std::string() : trimmed.substr(sp + 1);
  // Until VERSION arrives every other command is recorded but ignored. An empty VersionReply sends
  // nothing, yet the handshake step still counts as done.
  if (!c.VersionSeen) {
    if (command == "VERSION") {
      c.VersionSeen = true;
      if (!c.Script.VersionReply.empty()) Reply(c, c.Script.VersionReply);
    }
    return;
  }
  OnCommand(c, command, params);
  // Done after OnCommand and outside it, so the site pairing is kept up even when a descendant
  // handles commands itself. Connections without a usable peer id have no key for the map.
  if (!c.LoggedIn || !c.PeerId) return;
  if (command == "CONNECT-TO-SITE" || command == "DISCONNECT-FROM-SITE") {
    {
      std::lock_guard<std::mutex> g(FLock);
      if (command == "CONNECT-TO-SITE")
        FPairs[c.PeerId] = params;
      else
        FPairs.erase(c.PeerId);
    }
    Notify();
  }
}

void TTestRelayServer::LogIn(TConnection& c, bool sendPeerId) {
  const TRelayScript& s = c.Script;
  for (const auto& l : s.BeforePeerId) Reply(c, l);
  if (sendPeerId) {
    // Connection 3 gets "1003" by default. A scripted value is sent exactly as written, even if it
    // is no number.
    std::string id = s.PeerIdParams.empty() ? std::to_string(1000 + c.Number) : s.PeerIdParams;
    Reply(c, "PEER-ID " + id);
    char* end = nullptr;
    // The whole text must be a number that fits 32 bits: "1003" is kept, while "12x" (stops at x)
    // and "4294967296" (one too large) become 0, which keeps the connection out of FLoggedIn.
    unsigned long v = std::strtoul(id.c_str(), &end, 10);
    c.PeerId = (end && *end == 0 && v <= 0xFFFFFFFFul) ? uint32_t(v) : 0;
  }
  // Taken only after the replies, since sending may wait for the peer. LoggedIn is set last, so
  // lines from SendLine follow the peer id.
  std::lock_guard<std::mutex> g(FLock);
  if (c.PeerId) FLoggedIn.insert(c.PeerId);
  c.LoggedIn = true;
  ++FLogins;
  FChanged.notify_all();
}

// The verify result is also X509_V_OK when no certificate was sent, so its presence must be tested
// separately. The get0 call takes no reference, so there is nothing to free.
bool TTestRelayServer::HasClientCertificate(const TConnection& c) {
  return c.Ssl && c.HandshakeDone && SSL_get0_peer_certificate(c.Ssl) && SSL_get_verify_result(c.Ssl) == X509_V_OK;
}

// Runs on the connection's own thread without FLock, so it may call Reply and LogIn. Only the
// first CLIENT logs in; a repeated one, or a query before login, gets no answer.
void TTestRelayServer::OnCommand(TConnection& c, const std::string& command, const std::string& /*params*/) {
  const TRelayScript& s = c.Script;
  if (command == "CLIENT" && !c.LoggedIn) {
    LogIn(c, s.SendPeerId);
    return;
  }
  if (!c.LoggedIn || !s.AnswerQueries) return;
  if (command == "QUERY-SITE-LIST")
    Reply(c, "LIST-SITES ", s.SiteList);
  else if (command == "QUERY-SITE-HISTORY" || command == "QUERY-CLIENT-HISTORY")
    Reply(c, s.HistoryCommand + " ", s.History);
  else if (command == "QUERY-TEST-REPORTS")
    Reply(c, "TEST-REPORTS ", s.TestReports);
  // KEEP-ALIVE, CONNECT-TO-SITE, CONNECTED-TO-SITE, DISCONNECT-FROM-SITE: no answer.
}

void UseSampleData(TRelayScript& Script) {
  Script.SiteList =
      R"([{"SiteCode":"PLANT-01","SiteName":"Pump station north","Online":true,"OnlineSince":"2024-05-01T08:00:00Z","ClientVpnParams":"--ping 10"},)"
      R"({"SiteCode":"PLANT-02","SiteName":"Water works","Online":true,"OnlineSince":"2024-05-02T09:30:00Z","ClientVpnParams":"--ping 10"},)"
      R"({"SiteCode":"LAB-7","SiteName":"Test bench","Online":false,"OnlineSince":"2024-04-20T12:00:00Z"}])";
  Script.History =
      R"([{"HistoryID":1,"Timestamp":"2024-05-01T08:00:00Z","Action":"Online","ClientCode":"","SiteCode":"PLANT-01","RelayCode":"relay-1"},)"
      R"({"HistoryID":2,"Timestamp":"2024-05-02T07:55:00Z","Action":"Offline","ClientCode":"","SiteCode":"PLANT-02","RelayCode":"relay-1"},)"
      R"({"HistoryID":3,"Timestamp":"2024-05-02T09:30:00Z","Action":"Online","ClientCode":"","SiteCode":"PLANT-02","RelayCode":"relay-1"},)"
      R"({"HistoryID":4,"Timestamp":"2024-05-02T10:00:00Z","Action":"Connecting","ClientCode":"demo","SiteCode":"PLANT-01","RelayCode":"relay-1"},)"
      R"({"HistoryID":5,"Timestamp":"2024-05-02T10:00:04Z","Action":"Connected","ClientCode":"demo","SiteCode":"PLANT-01","RelayCode":"relay-1"},)"
      R"({"HistoryID":6,"Timestamp":"2024-05-02T11:20:00Z","Action":"Disconnect","ClientCode":"demo","SiteCode":"PLANT-01","RelayCode":"relay-1"}])";
  // In these raw strings \r\n stays as backslash escapes for the JSON reader. Real line breaks
  // would split the reply into several protocol lines.
  Script.TestReports =
      R"([{"ReportID":"r1","Timestamp":"2024-05-02T10:05:00Z","Username":"demo","Organization":"Quillmere Test","TestResult":true,)"
      R"("TestReport":"Relay reached in 18 ms\r\nUDP port 1194 open\r\nTunnel up in 4 s\r\nAll fine","PublicAddress":"192.0.2.10"},)"
      R"({"ReportID":"r2","Timestamp":"2024-05-03T16:40:00Z","Username":"demo","Organization":"Quillmere Test","TestResult":false,)"
      R"("TestReport":"Relay reached in 25 ms\r\nUDP port 1194 blocked\r\nNo tunnel","PublicAddress":"192.0.2.11"}])";
}

// Only queues the line; the connection's thread encrypts and sends it, because an SSL object must
// not be used by two threads at once.
void TTestRelayServer::SendLine(const std::string& line) {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& c : FConns)
    if (c->Open && c->LoggedIn) c->Outbox.push_back({line, false});
}

void TTestRelayServer::SendLineStalled(const std::string& line) {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& c : FConns)
    if (c->Open && c->LoggedIn) c->Outbox.push_back({line, true});
}

// Returns before the connections are closed; WaitForActive(0) tells when they are. Connections
// accepted later are not affected.
void TTestRelayServer::DropConnections() {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& c : FConns) c->DropRequested = true;
}

void TTestRelayServer::ResetConnections() {
  std::lock_guard<std::mutex> g(FLock);
  for (auto& c : FConns) c->ResetRequested = true;
}

std::vector<TReceivedLine> TTestRelayServer::Lines() {
  std::lock_guard<std::mutex> g(FLock);
  return FLines;
}

int TTestRelayServer::CountLines(const std::string& text) {
  std::lock_guard<std::mutex> g(FLock);
  int n = 0;
  for (auto& l : FLines)
    if (l.Line == text) ++n;
  return n;
}

// pred sees the live list under FLock, so it must not call Lines() or CountLines(), which would
// deadlock.
bool TTestRelayServer::WaitFor(const std::function<bool(const std::vector<TReceivedLine>&)>& pred, int timeoutMs) {
  return WaitUntil([&] { return pred(FLines); }, timeoutMs);
}

// Counts from the server's start, so lines received before the call satisfy it as well.
bool TTestRelayServer::WaitForLine(const std::string& text, int count, int timeoutMs) {
  return WaitFor(
      [&](const std::vector<TReceivedLine>& lines) {
        int n = 0;
        for (auto& l : lines)
          if (l.Line == text) ++n;
        return n >= count;
      },
      timeoutMs);
}

// Closed connections stay in FConns, so its size is the total accepted so far.
int TTestRelayServer::AcceptCount() {
  std::lock_guard<std::mutex> g(FLock);
  return int(FConns.size());
}

int TTestRelayServer::LoginCount() {
  std::lock_guard<std::mutex> g(FLock);
  return FLogins;
}

int TTestRelayServer::ActiveConnections() {
  std::lock_guard<std::mutex> g(FLock);
  int n = 0;
  for (auto& c : FConns)
    if (c->Open) ++n;
  return n;
}

int TTestRelayServer::HandshakeFailures() {
  std::lock_guard<std::mutex> g(FLock);
  return FHandshakeFailures;
}

int TTestRelayServer::CloseNotifies() {
  std::lock_guard<std::mutex> g(FLock);
  return FCloseNotifies;
}

bool TTestRelayServer::WaitForAccepts(int n, int timeoutMs) {
  return WaitUntil([&] { return int(FConns.size()) >= n; }, timeoutMs);
}

bool TTestRelayServer::WaitForLogins(int n, int timeoutMs) {
  return WaitUntil([&] { return FLogins >= n; }, timeoutMs);
}

bool TTestRelayServer::WaitForActive(int n, int timeoutMs) {
  return WaitUntil(
      [&] {
        int open = 0;
        for (auto& c : FConns)
          if (c->Open) ++open;
        return open == n;
      },
      timeoutMs);
}

// ---------------------------------------------------------------- UDP side

namespace {

// One client flow. It is pending while its connection has logged in but not yet
// sent "CONNECT-TO-SITE" (the client's command may go out a little after its
// first datagram); what arrives meanwhile waits and goes to the site once the
// flow is joined. A joined flow has its own socket towards the site, so the site
// sees one sender per flow.
struct TUdpFlow {
  sockaddr_in Client{};
  uint32_t PeerId = 0;
  // -1 marks the flow as pending.
  int SiteFd = -1;
  std::vector<std::string> Waiting;
};

// Both sides are in network byte order, so they compare without conversion.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Bounds what a pending flow stores; datagrams beyond it are dropped without being counted.
constexpr size_t MaxWaiting = 64;

}  // namespace

// May come after the client's CONNECT-TO-SITE: UdpLoop keeps the flow pending and looks the site
// up again each round.
void TTestRelayServer::SetSiteEndpoint(const std::string& siteCode, const std::string& ip, int port) {
  std::lock_guard<std::mutex> g(FLock);
  FSites[siteCode] = {ip, port};
}

std::string TTestRelayServer::ConnectedSite(uint32_t peerId) {
  std::lock_guard<std::mutex> g(FLock);
  auto it = FPairs.find(peerId);
  return it == FPairs.end() ? std::string() : it->second;
}

int TTestRelayServer::UdpFlows() {
  std::lock_guard<std::mutex> g(FLock);
  return FUdpFlows;
}

int TTestRelayServer::UdpRejected() {
  std::lock_guard<std::mutex> g(FLock);
  return FUdpRejected;
}

uint64_t TTestRelayServer::UdpForwarded() {
  std::lock_guard<std::mutex> g(FLock);
  return FUdpForwarded;
}

bool TTestRelayServer::WaitForUdpFlows(int n, int timeoutMs) {
  return WaitUntil([&] { return FUdpFlows >= n; }, timeoutMs);
}

// The flow list belongs to this thread and needs no lock; the maps and counters it shares with
// others do. A round updates flows, sends waiting datagrams, then polls and carries traffic both
// ways.
void TTestRelayServer::UdpLoop() {
  std::vector<TUdpFlow> flows;
  std::vector<char> buf(65536);
  // Takes FLock itself, so it must not be called with the lock held; that is why waiting datagrams
  // are sent after the locked block.
  auto sendToSite = [&](TUdpFlow& f, const char* data, size_t n) {
    if (::send(f.SiteFd, data, n, MSG_DONTWAIT) == ssize_t(n)) {
      std::lock_guard<std::mutex> g(FLock);
      ++FUdpForwarded;
    }
  };
  for (;;) {
    // Under the lock: flows whose connection left end; pending flows whose
    // connection chose a site are joined to it.
    std::vector<pollfd> p;
    {
      std::lock_guard<std::mutex> g(FLock);
      // Runs backwards so that erasing an entry shifts only flows already looked at.
      for (size_t i = flows.size(); i-- > 0;) {
        TUdpFlow& f = flows[i];
        const bool loggedIn = FLoggedIn.count(f.PeerId) > 0;
        auto pair = FPairs.find(f.PeerId);
        // A joined flow ends when its site pairing is gone, a pending one when its login is gone.
        if (f.SiteFd >= 0 ? pair == FPairs.end() : !loggedIn) {
          if (f.SiteFd >= 0) ::close(f.SiteFd);
          flows.erase(flows.begin() + long(i));
          continue;
        }
        if (f.SiteFd >= 0 || pair == FPairs.end()) continue;
        auto site = FSites.find(pair->second);
        if (site == FSites.end()) continue;
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(site->second.second));
        ::inet_pton(AF_INET, site->second.first.c_str(), &to.sin_addr);
        // Connecting a UDP socket fixes its peer: send needs no address, and only datagrams from
        // the site's endpoint are received.
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
          ::close(fd);
          fd = -1;
        }
        if (fd < 0) continue;
        f.SiteFd = fd;
        ++FUdpFlows;
        FChanged.notify_all();
      }
    }
    for (auto& f : flows) {
      if (f.SiteFd < 0) continue;
      for (auto& d : f.Waiting) sendToSite(f, d.data(), d.size());
      f.Waiting.clear();
    }
    // Slot 0 is the stop pipe, 1 the relay's socket, and 2 + i belongs to flows[i]. New flows are
    // added only after the site slots have been read, so the indexes still match there.
    p.push_back({FStopPipe[0], POLLIN, 0});
    p.push_back({FUdp, POLLIN, 0});
    for (auto& f : flows) p.push_back({f.SiteFd, short(f.SiteFd >= 0 ? POLLIN : 0), 0});
    // Pending flows are looked at again soon.
    if (::poll(p.data(), p.size(), 20) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents) break;
    // What the sites answer goes back to their flows.
    for (size_t i = 0; i < flows.size(); ++i) {
      if (flows[i].SiteFd < 0 || !p[2 + i].revents) continue;
      for (;;) {
        ssize_t n = ::recv(flows[i].SiteFd, buf.data(), buf.size(), 0);
        if (n < 0) break;
        if (::sendto(FUdp, buf.data(), size_t(n), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&flows[i].Client),
                     sizeof flows[i].Client) == n) {
          std::lock_guard<std::mutex> g(FLock);
          ++FUdpForwarded;
        }
      }
    }
    if (!(p[1].revents & POLLIN)) continue;
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(FUdp, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      size_t k = 0;
      while (k < flows.size() && !SameAddress(flows[k].Client, from)) ++k;
      // Later datagrams are matched by sender address alone and passed on unchanged. The first
      // one, holding the peer id, is not forwarded.
      if (k < flows.size()) {
        TUdpFlow& f = flows[k];
        if (f.SiteFd >= 0)
          sendToSite(f, buf.data(), size_t(n));
        else if (f.Waiting.size() < MaxWaiting)
          f.Waiting.emplace_back(buf.data(), size_t(n));
        continue;
      }
      // A new flow: its first datagram must be the peer id of a logged-in connection.
      uint32_t id = 0;
      // The bytes E9 03 00 00 give 233 + 3 * 256 = 1001. Any other length leaves id at 0 and is
      // rejected.
      if (n == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(buf.data());
        id = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
      }
      std::lock_guard<std::mutex> g(FLock);
      if (id && FLoggedIn.count(id)) {
        // Added as pending even if the site is already chosen; the next round joins it.
        flows.push_back({from, id, -1, {}});
      } else {
        ++FUdpRejected;
        FChanged.notify_all();
      }
    }
  }
  for (auto& f : flows)
    if (f.SiteFd >= 0) ::close(f.SiteFd);
}

// Binds first and starts the echo thread last, as the thread uses FFd and the stop pipe.
TTestUdpSite::TTestUdpSite(const std::string& ip, int port) : FAddress(ip) {
  if (::pipe2(FStopPipe, O_CLOEXEC) != 0) throw std::runtime_error("udp site: pipe");
  FFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(uint16_t(port));
  ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
  // getsockname reads the bound address back, which gives the real port when 0 was asked for.
  socklen_t len = sizeof sa;
  if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::getsockname(FFd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
    throw std::runtime_error("udp site: cannot bind " + ip + ": " + strerror(errno));
  FPort = ntohs(sa.sin_port);
  FThread = std::thread([this] {
    char buf[65536];
    for (;;) {
      pollfd p[2] = {{FFd, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
      // There is no timeout, so an idle thread ends only through the stop pipe.
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
      if (p[1].revents) return;
      for (;;) {
        sockaddr_in from{};
        socklen_t l = sizeof from;
        ssize_t n = ::recvfrom(FFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &l);
        if (n < 0) break;
        // Counted before the echo is sent, so whoever has the answer already finds it in
        // Received().
        ++FReceived;
        ::sendto(FFd, buf, size_t(n), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), l);
      }
    }
  });
}

TTestUdpSite::~TTestUdpSite() {
  char x = 1;
  ssize_t r = ::write(FStopPipe[1], &x, 1);
  (void)r;
  // Joined before the descriptors are closed, since the thread still polls them.
  if (FThread.joinable()) FThread.join();
  ::close(FFd);
  ::close(FStopPipe[0]);
  ::close(FStopPipe[1]);
}

}  // namespace qmtest
