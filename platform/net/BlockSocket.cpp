/*
 * Implements a blocking-style IPv4 TCP client and listener on non-blocking Linux sockets, with
 * optional TLS through OpenSSL. Each wait goes through poll with a deadline, and an eventfd lets
 * Interrupt end a wait from another thread. Public calls reset the last error, set FDeadline and
 * then run the raw or TLS transfer loops, which share that deadline. Line and packet readers take
 * bytes from FBuffer, which FillBuffer tops up, so bytes read past a line stay there for the next
 * call. System failures are translated to Winsock codes, and SetError either stores them or
 * throws, depending on RaiseExcept.
 */
#include "BlockSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "OpenSslLibrary.h"

// ---------------------------------------------------------------- errors

uint64_t MonotonicMs() {
  // The monotonic clock is used because changes to the wall clock must not stretch or cut a
  // deadline. Seconds and nanoseconds are joined as milliseconds, rounded down: 12 s and 345678901
  // ns give 12345.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Converts an absolute deadline to the int time-out poll takes. The comparison comes before the
// subtraction because the values are unsigned and a passed deadline would wrap to a huge wait.
// Longer waits are capped at the largest int.
int RemainingMs(uint64_t deadline) {
  uint64_t now = MonotonicMs();
  if (now >= deadline) return 0;
  uint64_t left = deadline - now;
  return left > 0x7fffffff ? 0x7fffffff : int(left);
}

// Several errno values share one code, for example EPIPE and ECONNABORTED, so the mapping cannot
// be reversed. An errno outside the table becomes WSASYSNOTREADY; zero stays zero, meaning no
// error.
int SocketErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED:
    case EPIPE: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSASYSNOTREADY;
  }
}

String SocketErrorDesc(int code) {
  switch (code) {
    case 0: return "OK";
    case WSAEINTR: return "Interrupted system call";
    case WSAEBADF: return "Bad file number";
    case WSAEACCES: return "Permission denied";
    case WSAEFAULT: return "Bad address";
    case WSAEINVAL: return "Invalid argument";
    case WSAEMFILE: return "Too many open files";
    case WSAEWOULDBLOCK: return "Operation would block";
    case WSAEINPROGRESS: return "Operation now in progress";
    case WSAEALREADY: return "Operation already in progress";
    case WSAENOTSOCK: return "Socket operation on nonsocket";
    case WSAEDESTADDRREQ: return "Destination address required";
    case WSAEMSGSIZE: return "Message too long";
    case WSAEPROTOTYPE: return "Protocol wrong type for socket";
    case WSAENOPROTOOPT: return "Protocol not available";
    case WSAEPROTONOSUPPORT: return "Protocol not supported";
    case WSAEOPNOTSUPP: return "Operation not supported on socket";
    case WSAEAFNOSUPPORT: return "Address family not supported by protocol family";
    case WSAEADDRINUSE: return "Address already in use";
    case WSAEADDRNOTAVAIL: return "Can't assign requested address";
    case WSAENETDOWN: return "Network is down";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAENETRESET: return "Net dropped connection or reset";
    case WSAECONNABORTED: return "Software caused connection abort";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAENOBUFS: return "No buffer space available";
    case WSAEISCONN: return "Socket is already connected";
    case WSAENOTCONN: return "Socket is not connected";
    case WSAESHUTDOWN: return "Can't send after socket shutdown";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAECONNREFUSED: return "Connection refused";
    case WSAEHOSTDOWN: return "Host is down";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSASYSNOTREADY: return "Network subsystem is unusable";
    case WSAHOST_NOT_FOUND: return "Host not found";
    default: return Format("Other Winsock error (%d)", code);
  }
}

// The full text goes to the base class, while the code and the bare description are kept apart so
// that handlers need not parse them out. Code 5 with "x" reads "Synapse TCP/IP Socket error 5: x".
ESynapseError::ESynapseError(int code, const String& desc)
    : Exception(Format("Synapse TCP/IP Socket error %d: %s", code, desc.c_str())),
      ErrorCode(code),
      ErrorMessage(desc) {}

namespace {

// A peer that goes away must end a write with an error, not end the process.
void IgnoreSigPipe() {
  // RawSend passes MSG_NOSIGNAL itself, but the writes OpenSSL makes on the descriptor do not, so
  // the signal is ignored for the whole process. The once flag keeps later sockets from setting
  // the handler again.
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Negative time-outs count as zero, so the deadline is already reached and the operation gets one
// attempt without waiting.
uint64_t DeadlineIn(int timeoutMs) {
  return MonotonicMs() + uint64_t(timeoutMs < 0 ? 0 : timeoutMs);
}

// Empties the calling thread's OpenSSL error queue and joins the entries with "; ". A second call
// therefore returns an empty string, so the text must be kept by whoever asks first.
String OpenSslErrorText() {
  String text;
  unsigned long e;
  while ((e = OpenSsl().ERR_get_error()) != 0) {
    char buf[256];
    OpenSsl().ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

// Guards the factory object. Factory() hands out a plain reference, so callers hold this lock for
// as long as they use it.
std::mutex gFactoryLock;
TSSLFactory& Factory() {
  static TSSLFactory f;
  return f;
}

// OpenSSL wants the number of bytes written and no terminating zero. At most size bytes are
// copied, and a null userdata yields an empty pass phrase.
int PasswordCallback(char* buf, int size, int /*rwflag*/, void* userdata) {
  const String* pass = static_cast<const String*>(userdata);
  if (!pass || size <= 0) return 0;
  int n = int(std::min<size_t>(pass->size(), size_t(size)));
  memcpy(buf, pass->data(), size_t(n));
  return n;
}

String NameOneLine(X509_NAME* name) {
  if (!name) return String();
  // With a null buffer OpenSSL allocates the text itself, so it has to go back to OpenSSL's own
  // allocator. OPENSSL_free is a macro, which is why CRYPTO_free is called with a file and line.
  char* s = OpenSsl().X509_NAME_oneline(name, nullptr, 0);
  if (!s) return String();
  String r(s);
  OpenSsl().CRYPTO_free(s, OPENSSL_FILE, OPENSSL_LINE);
  return r;
}

}  // namespace

TSSLFactory GetSSLImplementation() {
  std::lock_guard<std::mutex> g(gFactoryLock);
  return Factory();
}

void SetSSLImplementation(TSSLFactory factory) {
  std::lock_guard<std::mutex> g(gFactoryLock);
  Factory() = std::move(factory);
}

// ---------------------------------------------------------------- TLS plug-in

TSSLOpenSSL::TSSLOpenSSL(TTCPBlockSocket& socket) : FSocket(socket) {}

TSSLOpenSSL::~TSSLOpenSSL() { DeInit(); }

// Frees the connection and its context and nulls both, so repeated calls do nothing. The socket
// descriptor stays open, because SSL_set_fd does not hand over its ownership.
void TSSLOpenSSL::DeInit() {
  if (FSsl) {
    OpenSsl().SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FCtx) {
    OpenSsl().SSL_CTX_free(FCtx);
    FCtx = nullptr;
  }
}

// OpenSSL's queued messages take precedence; the fallback is used only when the queue is empty.
// Either way the queue is drained afterwards.
void TSSLOpenSSL::SetErrorFromQueue(int code, const String& fallback) {
  String text = OpenSslErrorText();
  SetError(code, text.empty() ? fallback : text);
}

// Builds a fresh context and connection from the current certificate settings, so a change to them
// takes effect at the next Connect. On failure the error is set and whatever was created stays
// until the next DeInit. All context settings come before SSL_new, since a connection copies them
// when it is created.
bool TSSLOpenSSL::Prepare() {
  DeInit();
  // The first connection loads OpenSSL; without it the connection fails the
  // way any other TLS error does.
  try {
    OpenSsl();
  } catch (const Exception& e) {
    SetError(SSL_ERR_SSL, e.Message());
    return false;
  }
  // Leftover entries from earlier calls on this thread would otherwise be reported as the cause of
  // a failure below.
  OpenSsl().ERR_clear_error();
  FCtx = OpenSsl().SSL_CTX_new(OpenSsl().TLS_client_method());
  if (!FCtx) {
    SetErrorFromQueue(SSL_ERR_SSL, "Error creating SSL context");
    return false;
  }
  // SSL_CTX_set_min_proto_version is a macro over this control call. Handshakes below TLS 1.2 are
  // refused.
  OpenSsl().SSL_CTX_ctrl(FCtx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  // A peer that closes without a close notification ends reads with a zero
  // result (SSL_ERROR_ZERO_RETURN), the way the callers expect a vanished peer.
  OpenSsl().SSL_CTX_set_options(FCtx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Never fall back to a prompt on the terminal for the key's pass phrase.
  OpenSsl().SSL_CTX_set_default_passwd_cb(FCtx, PasswordCallback);
  // The context keeps the address of KeyPassword, not its text, so this must precede loading the
  // key and the member must outlive FCtx.
  OpenSsl().SSL_CTX_set_default_passwd_cb_userdata(FCtx, &KeyPassword);
  if (!CertCAFile.empty() && OpenSsl().SSL_CTX_load_verify_locations(FCtx, CertCAFile.c_str(), nullptr) != 1) {
    SetErrorFromQueue(SSL_ERR_SSL, "Error loading CA file");
    return false;
  }
  if (!CertificateFile.empty() && OpenSsl().SSL_CTX_use_certificate_chain_file(FCtx, CertificateFile.c_str()) != 1) {
    SetErrorFromQueue(SSL_ERR_SSL, "Error loading certificate");
    return false;
  }
  if (!PrivateKeyFile.empty()) {
    if (OpenSsl().SSL_CTX_use_PrivateKey_file(FCtx, PrivateKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      SetErrorFromQueue(SSL_ERR_SSL, "Error loading private key");
      return false;
    }
    // The comparison needs both halves, so it runs only when a certificate file was given along
    // with the key.
    if (!CertificateFile.empty() && OpenSsl().SSL_CTX_check_private_key(FCtx) != 1) {
      SetErrorFromQueue(SSL_ERR_SSL, "Private key does not match the certificate");
      return false;
    }
  }
  OpenSsl().SSL_CTX_set_verify(FCtx, VerifyCert ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
  FSsl = OpenSsl().SSL_new(FCtx);
  if (!FSsl || OpenSsl().SSL_set_fd(FSsl, FSocket.Socket()) != 1) {
    SetErrorFromQueue(SSL_ERR_SSL, "Error creating SSL connection");
    return false;
  }
  return true;
}

int TSSLOpenSSL::SslGetError(int result) const { return FSsl ? OpenSsl().SSL_get_error(FSsl, result) : SSL_ERR_SSL; }

// Checked each time OpenSSL asks to wait. Interruption is tested first, so it wins when the
// deadline has passed as well. True means the error is already set and the loop must return.
bool TSSLOpenSSL::LoopExpired(uint64_t deadlineMs) {
  if (FSocket.Interrupted()) {
    SetError(SSL_ERR_SYSCALL, SocketErrorDesc(WSAEINTR));
    FSocketError = WSAEINTR;
    return true;
  }
  if (MonotonicMs() >= deadlineMs) {
    // FLastError still holds the WANT_READ or WANT_WRITE the loop stored just before, so the
    // direction of the stalled wait survives in the error code.
    SetError(FLastError ? FLastError : SSL_ERR_WANT_READ, SocketErrorDesc(WSAETIMEDOUT));
    FSocketError = WSAETIMEDOUT;
    return true;
  }
  return false;
}

uint64_t TSSLOpenSSL::LoopDeadline() const { return FSocket.OperationDeadline(); }

// Runs the client handshake on a socket that is already connected. The descriptor is non-blocking,
// so SSL_connect is called again after each wait until it finishes, fails, is interrupted or
// reaches the deadline.
bool TSSLOpenSSL::Connect() {
  ResetError();
  if (!FSocket.Valid()) {
    SetError(SSL_ERR_SYSCALL, SocketErrorDesc(WSAENOTCONN));
    FSocketError = WSAENOTCONN;
    return false;
  }
  if (!Prepare()) return false;
  uint64_t deadline = LoopDeadline();
  for (;;) {
    // SSL_get_error also looks at the thread's error queue, so a stale entry would make a plain
    // "want read" look like a failure.
    OpenSsl().ERR_clear_error();
    int r = OpenSsl().SSL_connect(FSsl);
    if (r == 1) return true;
    int err = OpenSsl().SSL_get_error(FSsl, r);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      FLastError = err;
      if (LoopExpired(deadline)) return false;
      // A time-out here is not handled at once: SSL_connect gets one more try, and LoopExpired
      // then ends the loop if it still has to wait.
      int w = FSocket.WaitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, RemainingMs(deadline));
      if (w < 0 && LoopExpired(deadline)) return false;
      continue;
    }
    String text = OpenSslErrorText();
    // A rejected certificate often shows only as a general handshake failure in the queue, so the
    // verification reason is added in brackets, or stands alone when the queue was empty.
    long verify = OpenSsl().SSL_get_verify_result(FSsl);
    if (verify != X509_V_OK) {
      String v = OpenSsl().X509_verify_cert_error_string(verify);
      text = text.empty() ? v : text + " (" + v + ")";
    }
    if (text.empty()) {
      if (err == SSL_ERROR_SYSCALL || err == SSL_ERROR_ZERO_RETURN)
        text = "Connection closed during the TLS handshake";
      else
        text = Format("TLS handshake failed (%d)", err);
    }
    SetError(err, text);
    return false;
  }
}

// Sends the close notification once and does not wait for the peer's reply, then frees the TLS
// state. The TCP connection remains open.
bool TSSLOpenSSL::Shutdown() {
  if (FSsl) {
    OpenSsl().ERR_clear_error();
    OpenSsl().SSL_shutdown(FSsl);
  }
  DeInit();
  return true;
}

bool TSSLOpenSSL::BiShutdown() { return Shutdown(); }

// The plain loop: wait for what OpenSSL asks for until the operation's deadline.
int TSSLOpenSSL::Transfer(bool writing, void* buffer, int length) {
  // Returns the positive byte count, 0 when the peer ended TLS, or a result of 0 or less with the
  // error set. After a wait the call is repeated with the same buffer and length, as OpenSSL
  // requires for an unfinished write.
  ResetError();
  if (!FSsl) {
    SetError(SSL_ERR_SSL, "TLS is not active");
    return -1;
  }
  uint64_t deadline = LoopDeadline();
  for (;;) {
    OpenSsl().ERR_clear_error();
    int r = writing ? OpenSsl().SSL_write(FSsl, buffer, length) : OpenSsl().SSL_read(FSsl, buffer, length);
    if (r > 0) return r;
    int err = OpenSsl().SSL_get_error(FSsl, r);
    // A read may need to write and a write may need to read, because TLS sends its own protocol
    // messages, so the poll direction follows OpenSSL's request and not the writing flag.
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      FLastError = err;
      if (LoopExpired(deadline)) return r;
      // The result can be ignored: after an interruption or time-out the next pass tries once
      // more, and LoopExpired reports it if OpenSSL still wants to wait.
      FSocket.WaitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, RemainingMs(deadline));
      continue;
    }
    if (err == SSL_ERROR_ZERO_RETURN) {
      SetError(err, "Connection closed by peer");
      return 0;
    }
    // errno is saved before the error queue is read and the text built, since those calls may
    // overwrite it. It has a meaning only for SSL_ERROR_SYSCALL.
    int sysErr = errno;
    SetErrorFromQueue(err, Format("TLS %s failed (%d)", writing ? "write" : "read", err));
    if (err == SSL_ERROR_SYSCALL) NoteSysError(sysErr);
    return r;
  }
}

int TSSLOpenSSL::SendBuffer(const void* buffer, int length) {
  return Transfer(true, const_cast<void*>(buffer), length);
}

int TSSLOpenSSL::RecvBuffer(void* buffer, int length) { return Transfer(false, buffer, length); }

// Counts only decrypted bytes ready to be read. HasPending also sees raw record bytes OpenSSL has
// taken from the socket but not yet processed.
int TSSLOpenSSL::WaitingData() const { return FSsl ? OpenSsl().SSL_pending(FSsl) : 0; }

bool TSSLOpenSSL::HasPending() const { return FSsl && OpenSsl().SSL_has_pending(FSsl); }

// Tells whether a read would yield application data or an end, as opposed to a socket that is
// readable only because of TLS protocol records. SSL_peek processes such records but leaves
// application data in place, and it cannot block on the non-blocking descriptor.
bool TSSLOpenSSL::PeekReady() {
  if (!FSsl) return true;
  if (OpenSsl().SSL_pending(FSsl) > 0) return true;
  char c;
  OpenSsl().ERR_clear_error();
  int r = OpenSsl().SSL_peek(FSsl, &c, 1);
  if (r > 0) return true;
  int err = OpenSsl().SSL_get_error(FSsl, r);
  if (err == SSL_ERROR_WANT_READ) {
    // Only records without application data came, or a record is incomplete: a
    // read now waits for its rest within its time-out.
    return OpenSsl().SSL_has_pending(FSsl) != 0;
  }
  OpenSsl().ERR_clear_error();
  return true;  // end or failure: the read reports it
}

String TSSLOpenSSL::GetPeerSubject() const {
  if (!FSsl) return String();
  // The get1 call adds a reference to the certificate, which X509_free below releases. The name
  // belongs to the certificate, so its text is copied out first.
  X509* cert = OpenSsl().SSL_get1_peer_certificate(FSsl);
  if (!cert) return String();
  String r = NameOneLine(OpenSsl().X509_get_subject_name(cert));
  OpenSsl().X509_free(cert);
  return r;
}

String TSSLOpenSSL::GetPeerIssuer() const {
  if (!FSsl) return String();
  X509* cert = OpenSsl().SSL_get1_peer_certificate(FSsl);
  if (!cert) return String();
  String r = NameOneLine(OpenSsl().X509_get_issuer_name(cert));
  OpenSsl().X509_free(cert);
  return r;
}

String TSSLOpenSSL::GetSSLVersion() const { return FSsl ? String(OpenSsl().SSL_get_version(FSsl)) : String(); }

// ---------------------------------------------------------------- socket

TTCPBlockSocket::TTCPBlockSocket() {
  IgnoreSigPipe();
  // Non-blocking, so that Interrupt can never stall on the write. If creation fails FWakeFd is
  // negative, and waits then poll the socket alone.
  FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Takes over an open descriptor, such as one returned by Accept; AbortSocket or the destructor
// closes it. It is switched to non-blocking because the transfer loops depend on EAGAIN to reach
// their deadline checks.
TTCPBlockSocket::TTCPBlockSocket(int handle) : TTCPBlockSocket() {
  FSocket = handle;
  if (FSocket >= 0) {
    int fl = 1;
    ::ioctl(FSocket, FIONBIO, &fl);
  }
}

TTCPBlockSocket::~TTCPBlockSocket() {
  // The TLS state goes before the descriptor it uses, and the wake descriptor goes last.
  AbortSocket();
  FSSL.reset();
  if (FWakeFd >= 0) ::close(FWakeFd);
}

// Creates the TLS plug-in on first use and keeps it for the life of the socket, so a factory set
// later affects only sockets that have not called this yet.
TSSLOpenSSL& TTCPBlockSocket::SSL() {
  if (!FSSL) {
    TSSLFactory f;
    {
      // The factory is copied under the lock and called outside it. The mutex is not recursive, so
      // a factory that calls SetSSLImplementation would otherwise deadlock.
      std::lock_guard<std::mutex> g(gFactoryLock);
      f = Factory();
    }
    FSSL = f ? f(*this) : std::make_unique<TSSLOpenSSL>(*this);
  }
  return *FSSL;
}

// An empty description is replaced by the standard text for the code. With RaiseExcept set and a
// nonzero code this throws, so callers must finish their clean-up before calling it.
void TTCPBlockSocket::SetError(int code, const String& desc) {
  FLastError = code;
  FLastErrorDesc = code == 0 ? String() : (desc.empty() ? SocketErrorDesc(code) : desc);
  CheckError();
}

void TTCPBlockSocket::CheckError() {
  if (RaiseExcept && FLastError != 0) throw ESynapseError(FLastError, FLastErrorDesc);
}

void TTCPBlockSocket::Interrupt() {
  // The flag is set before the eventfd is written, so a thread woken by the write already sees it.
  // WaitFor does not read the eventfd, so it stays readable for later waits too.
  FInterrupted = true;
  if (FWakeFd >= 0) {
    uint64_t one = 1;
    ssize_t r = ::write(FWakeFd, &one, sizeof one);
    (void)r;
  }
}

// Returns 1 when the socket is ready or has an error to report, 0 on time-out, a missing socket or
// a failed poll, and -1 when interrupted. It sets no error itself; each caller turns the result
// into its own code.
int TTCPBlockSocket::WaitFor(short events, int timeoutMs) {
  if (FInterrupted) return -1;
  if (FSocket < 0) return 0;
  // Fixed once before the loop, so a signal that interrupts poll does not start the time-out
  // afresh.
  uint64_t deadline = DeadlineIn(timeoutMs);
  for (;;) {
    pollfd p[2] = {{FSocket, events, 0}, {FWakeFd, POLLIN, 0}};
    int n = ::poll(p, FWakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (FInterrupted || (FWakeFd >= 0 && (p[1].revents & POLLIN))) return -1;
    if (n == 0) return 0;
    // Error and hang-up count as ready, because the following send, recv or getsockopt then
    // reports the actual cause.
    if (p[0].revents & (events | POLLERR | POLLHUP)) return 1;
    if (p[0].revents & POLLNVAL) return 0;
    if (RemainingMs(deadline) == 0) return 0;
  }
}

void TTCPBlockSocket::CreateSocket() {
  AbortSocket();
  FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (FSocket < 0) SetError(SocketErrorFromErrno(errno));
}

// Resolves host:port to an IPv4 address. A dotted address needs no resolver; a
// name is looked up on a helper thread so that the wait stays bounded by the
// connection time-out and ends at once on Interrupt (a look-up still running
// then finishes on its own and is dropped).
int TTCPBlockSocket::ResolveIPv4(const String& host, const String& port, sockaddr_in& addr) {
  addr = sockaddr_in{};
  addr.sin_family = AF_INET;
  int portNo = 0;
  // Text that is not a number and ports outside 0 to 65535, such as 70000, are refused before the
  // narrowing to 16 bits could turn them into another port.
  if (!TryStrToInt(port, portNo) || portNo < 0 || portNo > 65535) return WSAEINVAL;
  addr.sin_port = htons(uint16_t(portNo));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) return 0;
  if (host.empty()) return WSAHOST_NOT_FOUND;

  struct TLookup {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    bool Found = false;
    in_addr Result{};
  };
  // Shared ownership lets the detached thread write its result even after this method has returned
  // on a time-out. The host is copied into the lambda for the same reason.
  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int gai = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
    // The lock is taken only after getaddrinfo returns; holding it during the look-up would block
    // the waiting thread past its time-out.
    std::lock_guard<std::mutex> g(lookup->Lock);
    if (gai == 0 && res) {
      lookup->Found = true;
      lookup->Result = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    }
    if (res) ::freeaddrinfo(res);
    lookup->Finished = true;
    lookup->Done.notify_all();
  }).detach();
  uint64_t deadline = DeadlineIn(ConnectionTimeout);
  std::unique_lock<std::mutex> l(lookup->Lock);
  while (!lookup->Finished) {
    if (FInterrupted) return WSAEINTR;
    if (RemainingMs(deadline) == 0) return WSAETIMEDOUT;
    // Interrupt signals the eventfd and not this condition variable, so the wait is cut into
    // slices of at most 50 ms, after which the flag is checked again.
    lookup->Done.wait_for(l, std::chrono::milliseconds(std::min(50, RemainingMs(deadline))));
  }
  if (!lookup->Found) return WSAHOST_NOT_FOUND;
  addr.sin_addr = lookup->Result;
  return 0;
}

// Replaces any current connection; a failed look-up drops it too. ConnectionTimeout applies to the
// look-up and to the TCP connect separately, so 10 seconds can add up to about 20.
void TTCPBlockSocket::Connect(const String& host, const String& port) {
  ResetLastError();
  sockaddr_in addr{};
  int code = ResolveIPv4(host, port, addr);
  if (code != 0) {
    AbortSocket();
    SetError(code);
    return;
  }

  CreateSocket();
  if (FSocket < 0) return;
  int one = 1;
  ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int err = 0;
  if (::connect(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    err = errno;
    if (err == EINPROGRESS) {
      int w = WaitFor(POLLOUT, ConnectionTimeout);
      if (w < 0) {
        err = EINTR;
      } else if (w == 0) {
        err = ETIMEDOUT;
      } else {
        socklen_t len = sizeof err;
        // A writable socket only means the attempt has ended. SO_ERROR holds the outcome and
        // overwrites EINPROGRESS in err: 0 on success, or for example ECONNREFUSED.
        if (::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
  }
  if (err != 0) {
    // The descriptor is closed before SetError, which may throw.
    AbortSocket();
    SetError(SocketErrorFromErrno(err));
  }
}

void TTCPBlockSocket::Bind(const String& ip, const String& port) {
  ResetLastError();
  CreateSocket();
  if (FSocket < 0) return;
  int one = 1;
  ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // A port that is not a number becomes 0, which lets the kernel choose a free one;
  // GetLocalSinPort then tells which.
  addr.sin_port = htons(uint16_t(StrToIntDef(port, 0)));
  if (ip.empty() || ip == "0.0.0.0") {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, ip.c_str(), &addr.sin_addr) != 1) {
    SetError(WSAEADDRNOTAVAIL);
    return;
  }
  if (::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) SetError(SocketErrorFromErrno(errno));
}

void TTCPBlockSocket::Listen(int backlog) {
  ResetLastError();
  if (::listen(FSocket, backlog) != 0) SetError(SocketErrorFromErrno(errno));
}

// Returns a raw descriptor that the caller owns, or -1 with the error set. A negative time-out
// becomes the largest int, roughly 24.8 days.
int TTCPBlockSocket::Accept(int timeoutMs) {
  ResetLastError();
  int w = WaitFor(POLLIN, timeoutMs < 0 ? 0x7fffffff : timeoutMs);
  if (w <= 0) {
    SetError(w < 0 ? WSAEINTR : WSAETIMEDOUT);
    return -1;
  }
  // Linux does not pass the listener's non-blocking and close-on-exec flags on to accepted
  // sockets, so they are requested here.
  int fd = ::accept4(FSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) SetError(SocketErrorFromErrno(errno));
  return fd;
}

void TTCPBlockSocket::SSLDoConnect() {
  ResetLastError();
  if (!Valid()) {
    SetError(WSAENOTCONN);
    return;
  }
  // The whole handshake shares this one deadline, taken from RecvTimeout and not from
  // ConnectionTimeout.
  FDeadline = DeadlineIn(RecvTimeout);
  if (!SSL().Connect()) {
    // TLS failures without a socket error behind them, such as a rejected certificate, are
    // reported as WSASYSNOTREADY with the plug-in's text.
    int code = FSSL->SocketError() ? FSSL->SocketError() : WSASYSNOTREADY;
    SetError(code, FSSL->LastErrorDesc());
  }
}

void TTCPBlockSocket::SSLDoShutdown() {
  if (FSSL && FSSL->Active()) {
    FDeadline = DeadlineIn(RecvTimeout);
    FSSL->BiShutdown();
  }
}

// Sends the TCP end of stream while the receiving side stays usable. No TLS close notification is
// sent here.
void TTCPBlockSocket::ShutdownSend() {
  if (FSocket >= 0) ::shutdown(FSocket, SHUT_WR);
}

void TTCPBlockSocket::CloseSocket() { AbortSocket(); }

// TLS state is released while the descriptor is still open. Unread bytes and the pending LF mark
// are dropped as well, so that nothing from this connection reaches the next one. Repeated calls
// are harmless.
void TTCPBlockSocket::AbortSocket() {
  if (FSSL) FSSL->DeInit();
  if (FSocket >= 0) {
    ::close(FSocket);
    FSocket = -1;
  }
  FBuffer.clear();
  FSkipLF = false;
}

// Returns only when all bytes are handed to the kernel or an error is set. On -1 part of the data
// may already be on its way, so the call cannot simply be repeated.
int TTCPBlockSocket::RawSend(const void* buffer, int length) {
  const char* p = static_cast<const char*>(buffer);
  int sent = 0;
  while (sent < length) {
    ssize_t r = ::send(FSocket, p + sent, size_t(length - sent), MSG_NOSIGNAL);
    if (r > 0) {
      sent += int(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The remaining time is measured against the deadline SendBuffer set, so the limit covers
      // the whole buffer and not each partial send.
      int w = WaitFor(POLLOUT, RemainingMs(FDeadline));
      if (w < 0) {
        SetError(WSAEINTR);
        return -1;
      }
      if (w == 0) {
        SetError(WSAETIMEDOUT);
        return -1;
      }
      continue;
    }
    SetError(SocketErrorFromErrno(r < 0 ? errno : ECONNRESET));
    return -1;
  }
  return sent;
}

int TTCPBlockSocket::SendBuffer(const void* buffer, int length) {
  ResetLastError();
  if (!Valid()) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  if (FInterrupted) {
    SetError(WSAEINTR);
    return -1;
  }
  if (length <= 0) return 0;
  FDeadline = DeadlineIn(SendTimeout);
  if (!SSLActive()) return RawSend(buffer, length);
  const char* p = static_cast<const char*>(buffer);
  int sent = 0;
  while (sent < length) {
    int r = FSSL->SendBuffer(p + sent, length - sent);
    if (r > 0) {
      sent += r;
      continue;
    }
    int code = FSSL->SocketError();
    // Without a socket error, an ended TLS session is reported as a reset connection. Other
    // failures become WSASYSNOTREADY, the only code that carries the TLS text along.
    if (!code) code = FSSL->LastError() == SSL_ERR_ZERO_RETURN || r == 0 ? WSAECONNRESET : WSASYSNOTREADY;
    SetError(code, code == WSASYSNOTREADY ? FSSL->LastErrorDesc() : String());
    return -1;
  }
  return sent;
}

void TTCPBlockSocket::SendString(const String& data) { SendBuffer(data.data(), int(data.size())); }

// Makes one read. A positive result is the byte count, 0 means a plain socket has nothing right
// now, and -1 means the error is set; a closed peer is an error here, not a 0. With TLS the
// plug-in does the waiting itself.
int TTCPBlockSocket::RawRecv(void* buffer, int length) {
  if (SSLActive()) {
    int r = FSSL->RecvBuffer(buffer, length);
    if (r > 0) return r;
    int code = FSSL->SocketError();
    if (!code) code = (r == 0 || FSSL->LastError() == SSL_ERR_ZERO_RETURN) ? WSAECONNRESET : WSASYSNOTREADY;
    SetError(code, code == WSASYSNOTREADY ? FSSL->LastErrorDesc() : String());
    return -1;
  }
  for (;;) {
    ssize_t r = ::recv(FSocket, buffer, size_t(length), 0);
    if (r > 0) return int(r);
    if (r == 0) {
      // Readable and nothing there: the peer closed (orderly or not).
      SetError(WSAECONNRESET);
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    SetError(SocketErrorFromErrno(errno));
    return -1;
  }
}

// Waits (within timeoutMs and the receive time-out) for data and appends one read
// to the buffer. False with the error set when nothing came.
bool TTCPBlockSocket::FillBuffer(int timeoutMs) {
  if (!Valid()) {
    SetError(WSAENOTSOCK);
    return false;
  }
  if (FInterrupted) {
    SetError(WSAEINTR);
    return false;
  }
  // A negative time-out means RecvTimeout, and a longer one is cut to it. With RecvTimeout at
  // 15000 and 60000 asked for, 15 silent seconds already end the wait.
  int limit = timeoutMs < 0 ? RecvTimeout : std::min(timeoutMs, RecvTimeout);
  FDeadline = DeadlineIn(limit);
  for (;;) {
    // Bytes OpenSSL has already taken from the kernel no longer make the descriptor readable, so
    // polling first could time out with data at hand.
    if (!(SSLActive() && FSSL->HasPending())) {
      int w = WaitFor(POLLIN, RemainingMs(FDeadline));
      if (w < 0) {
        SetError(WSAEINTR);
        return false;
      }
      if (w == 0) {
        SetError(WSAETIMEDOUT);
        return false;
      }
    }
    char tmp[16384];
    int n = RawRecv(tmp, sizeof tmp);
    if (n < 0) return false;
    if (n > 0) {
      FBuffer.append(tmp, size_t(n));
      return true;
    }
    if (RemainingMs(FDeadline) == 0) {
      SetError(WSAETIMEDOUT);
      return false;
    }
  }
}

// Serves buffered bytes first and does not top them up from the socket. With an empty buffer it
// makes one read, which on a plain socket does not wait. Both nothing available and a failed read
// give 0; only the latter sets the last error.
int TTCPBlockSocket::RecvBuffer(void* buffer, int length) {
  ResetLastError();
  if (length <= 0) return 0;
  if (!FBuffer.empty()) {
    int n = std::min<int>(length, int(FBuffer.size()));
    memcpy(buffer, FBuffer.data(), size_t(n));
    FBuffer.erase(0, size_t(n));
    return n;
  }
  if (!Valid()) {
    SetError(WSAENOTSOCK);
    return -1;
  }
  FDeadline = DeadlineIn(RecvTimeout);
  int n = RawRecv(buffer, length);
  return n < 0 ? 0 : n;
}

// Collects until length bytes are buffered or a fill fails, then hands over what is there. A short
// count therefore comes with the error set, and bytes beyond length stay in FBuffer.
int TTCPBlockSocket::RecvBufferEx(void* buffer, int length, int timeoutMs) {
  ResetLastError();
  uint64_t deadline = DeadlineIn(timeoutMs);
  while (int(FBuffer.size()) < length) {
    if (!FillBuffer(RemainingMs(deadline))) break;
  }
  int n = std::min<int>(length, int(FBuffer.size()));
  if (n > 0) memcpy(buffer, FBuffer.data(), size_t(n));
  FBuffer.erase(0, size_t(n));
  return n;
}

String TTCPBlockSocket::RecvBufferStr(int length, int timeoutMs) {
  String s(size_t(std::max(length, 0)), '\0');
  int n = RecvBufferEx(s.data(), length, timeoutMs);
  s.resize(size_t(std::max(n, 0)));
  return s;
}

String TTCPBlockSocket::RecvPacket(int timeoutMs) {
  ResetLastError();
  // Buffered data is returned at once without touching the socket. A negative time-out reaches
  // FillBuffer unchanged and there selects RecvTimeout.
  if (FBuffer.empty() && !FillBuffer(timeoutMs)) return String();
  String r;
  r.swap(FBuffer);
  return r;
}

// Returns the text before the terminator and removes both from the buffer. On time-out or failure
// the partial text stays buffered, so a later call can complete it.
String TTCPBlockSocket::RecvTerminated(int timeoutMs, const String& terminator) {
  ResetLastError();
  if (terminator.empty()) return String();
  uint64_t deadline = DeadlineIn(timeoutMs);
  size_t from = 0;
  for (;;) {
    size_t at = FBuffer.find(terminator, from);
    if (at != String::npos) {
      String line = FBuffer.substr(0, at);
      FBuffer.erase(0, at + terminator.size());
      return line;
    }
    // The next search steps back far enough to find a terminator split between two reads. With
    // "abc\r" buffered and "\r\n" wanted, from is 4 - 2 + 1 = 3, so the CR is looked at again.
    from = FBuffer.size() >= terminator.size() ? FBuffer.size() - terminator.size() + 1 : 0;
    // Tested after the search, so a complete line already in the buffer is returned even if it
    // exceeds the limit.
    if (FBuffer.size() > MaxLineLength) {
      SetError(WSAENOBUFS);
      return String();
    }
    if (!FillBuffer(RemainingMs(deadline))) return String();
  }
}

String TTCPBlockSocket::RecvString(int timeoutMs) {
  // Without ConvertLineEnd only CR LF ends a line; with it CR, LF and CR LF all do.
  if (!ConvertLineEnd) return RecvTerminated(timeoutMs, "\r\n");
  ResetLastError();
  uint64_t deadline = DeadlineIn(timeoutMs);
  size_t from = 0;
  for (;;) {
    // Finishes a CR LF that was split between reads. After "ab\r" the call returned "ab" at once;
    // when "\ncd\n" follows, the leading LF is dropped here and "cd" comes next instead of an
    // empty line.
    if (FSkipLF && !FBuffer.empty()) {
      if (FBuffer[0] == '\n') FBuffer.erase(0, 1);
      FSkipLF = false;
    }
    // one pass over what came in: a site list arrives as one line of megabytes,
    // and a search for either of two characters looks for each at every byte
    auto end = std::find_if(FBuffer.begin() + std::min(from, FBuffer.size()), FBuffer.end(), [](char c) { return c == '\r' || c == '\n'; });
    if (end != FBuffer.end()) {
      size_t at = size_t(end - FBuffer.begin());
      String line = FBuffer.substr(0, at);
      size_t skip = 1;
      if (FBuffer[at] == '\r') {
        if (at + 1 < FBuffer.size()) {
          if (FBuffer[at + 1] == '\n') skip = 2;
        } else {
          FSkipLF = true;  // the LF of a CR LF may still be on its way
        }
      }
      FBuffer.erase(0, at + skip);
      return line;
    }
    // Unlike in RecvTerminated no step back is needed, since each line end is recognised by a
    // single character.
    from = FBuffer.size();
    if (FBuffer.size() > MaxLineLength) {
      SetError(WSAENOBUFS);
      return String();
    }
    if (!FillBuffer(RemainingMs(deadline))) return String();
  }
}

bool TTCPBlockSocket::CanRead(int timeoutMs) {
  int w = WaitFor(POLLIN, timeoutMs);
  // The fields are set directly and not through SetError, so an interruption here does not throw
  // even with RaiseExcept. A plain time-out leaves the last error as it was.
  if (w < 0) FLastError = WSAEINTR, FLastErrorDesc = SocketErrorDesc(WSAEINTR);
  return w > 0;
}

// Tells whether application data can be read, looking in FBuffer, then in OpenSSL, then at the
// socket. Under TLS a readable socket may carry only protocol records; PeekReady consumes those
// and the loop goes on waiting for the time left.
bool TTCPBlockSocket::CanReadEx(int timeoutMs) {
  if (!FBuffer.empty()) {
    // A lone LF that the next RecvString would drop as the rest of a CR LF is not counted as data.
    if (!(FSkipLF && FBuffer.size() == 1 && FBuffer[0] == '\n')) return true;
  }
  if (SSLActive() && FSSL->WaitingData() > 0) return true;
  uint64_t deadline = DeadlineIn(timeoutMs);
  for (;;) {
    if (SSLActive() && FSSL->HasPending() && FSSL->PeekReady()) return true;
    if (!CanRead(RemainingMs(deadline))) return false;
    if (!SSLActive() || FSSL->PeekReady()) return true;
    if (RemainingMs(deadline) == 0) return false;
  }
}

bool TTCPBlockSocket::CanWrite(int timeoutMs) { return WaitFor(POLLOUT, timeoutMs) > 0; }

int TTCPBlockSocket::SocketWaitingData() {
  if (FSocket < 0) return 0;
  int n = 0;
  if (::ioctl(FSocket, FIONREAD, &n) != 0) return 0;
  return n;
}

// Adds the kernel's byte count to the decrypted bytes in OpenSSL. Under TLS the kernel's share is
// still encrypted, so the sum is no exact payload size, and bytes in FBuffer are not included.
int TTCPBlockSocket::WaitingData() {
  int n = SocketWaitingData();
  if (SSLActive()) n += FSSL->WaitingData();
  return n;
}

bool TTCPBlockSocket::GroupCanRead(const std::vector<TTCPBlockSocket*>& list, int timeoutMs,
                                   std::vector<TTCPBlockSocket*>& readable) {
  readable.clear();
  for (TTCPBlockSocket* s : list) {
    // Data held in FBuffer or in OpenSSL is invisible to poll, so such sockets are looked for
    // first. If there are any, only they are returned, without waiting.
    if (s && (!s->FBuffer.empty() || (s->SSLActive() && s->FSSL->WaitingData() > 0))) readable.push_back(s);
  }
  if (!readable.empty()) return true;
  std::vector<pollfd> fds;
  std::vector<TTCPBlockSocket*> owners;
  for (TTCPBlockSocket* s : list) {
    if (!s || s->FSocket < 0) continue;
    fds.push_back({s->FSocket, POLLIN, 0});
    // owners runs parallel to fds, because null entries and closed sockets are skipped and
    // positions no longer match those in list.
    owners.push_back(s);
  }
  uint64_t deadline = DeadlineIn(timeoutMs);
  for (;;) {
    int n = ::poll(fds.data(), nfds_t(fds.size()), RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) readable.push_back(owners[i]);
    return !readable.empty();
  }
}

namespace {
// The socket's own (peer false) or its peer's IPv4 address.
bool SocketAddress(int fd, bool peer, sockaddr_in& a) {
  a = sockaddr_in{};
  socklen_t len = sizeof a;
  // A closed socket, like a failed query, gives false, which the getters below turn into an empty
  // string or port 0.
  if (fd < 0) return false;
  auto* sa = reinterpret_cast<sockaddr*>(&a);
  return (peer ? ::getpeername(fd, sa, &len) : ::getsockname(fd, sa, &len)) == 0;
}

String AddressText(const sockaddr_in& a) {
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  return buf;
}
}  // namespace

String TTCPBlockSocket::GetRemoteSinIP() const {
  sockaddr_in a;
  return SocketAddress(FSocket, true, a) ? AddressText(a) : String();
}

int TTCPBlockSocket::GetRemoteSinPort() const {
  sockaddr_in a;
  return SocketAddress(FSocket, true, a) ? ntohs(a.sin_port) : 0;
}

String TTCPBlockSocket::GetLocalSinIP() const {
  sockaddr_in a;
  return SocketAddress(FSocket, false, a) ? AddressText(a) : String();
}

int TTCPBlockSocket::GetLocalSinPort() const {
  sockaddr_in a;
  return SocketAddress(FSocket, false, a) ? ntohs(a.sin_port) : 0;
}
