// Blocking TCP socket with time-outs over POSIX sockets, and its TLS plug-in
// over OpenSSL.
//
// The socket keeps the descriptor non-blocking and does every wait itself with
// poll(), so each operation is bounded by a time-out and can be cut short from
// another thread with Interrupt(). Errors are kept as the numbers callers test
// (the WSA family: 10054 connection reset, 10060 timed out, 10091 TLS failure,
// ...); with RaiseExcept set, a failing operation raises ESynapseError.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SysUtils.h"

// Error numbers of the socket layer.
enum : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAEOPNOTSUPP = 10045,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSASYSNOTREADY = 10091,
  WSAHOST_NOT_FOUND = 11001,
};

// OpenSSL's answers that the TLS plug-in keeps as its last error.
enum : int {
  SSL_ERR_NONE = 0,
  SSL_ERR_SSL = 1,
  SSL_ERR_WANT_READ = 2,
  SSL_ERR_WANT_WRITE = 3,
  SSL_ERR_SYSCALL = 5,
  SSL_ERR_ZERO_RETURN = 6,
};

// Maps an errno value to the socket layer's error number (0 stays 0).
int SocketErrorFromErrno(int err);
// The text of a socket-layer error number.
String SocketErrorDesc(int code);

// The socket error raised when the owner asked for raising.
class ESynapseError : public Exception {
public:
  ESynapseError(int code, const String& desc);
  const char* ClassName() const override { return "ESynapseError"; }
  int ErrorCode;
  String ErrorMessage;
};

class TTCPBlockSocket;

// The TLS layer of one socket. A descendant can refine the read, write and
// shutdown steps; the socket creates its plug-in through SetSSLImplementation.
class TSSLOpenSSL {
public:
  explicit TSSLOpenSSL(TTCPBlockSocket& socket);
  virtual ~TSSLOpenSSL();
  TSSLOpenSSL(const TSSLOpenSSL&) = delete;
  TSSLOpenSSL& operator=(const TSSLOpenSSL&) = delete;

  // Settings, taken when the connection starts.
  String CertCAFile;
  String CertificateFile;
  String PrivateKeyFile;
  String KeyPassword;
  bool VerifyCert = false;

  // Client handshake over the connected socket, bounded by the socket's time-out.
  bool Connect();
  // Sends the close notification once (without waiting for the peer's) and
  // frees the TLS connection.
  bool Shutdown();
  // Full close; here the same as Shutdown. Always true.
  virtual bool BiShutdown();
  // One TLS write/read; result as the TLS call's, with LastError set on failure.
  virtual int SendBuffer(const void* buffer, int length);
  virtual int RecvBuffer(void* buffer, int length);
  // Decrypted bytes already buffered.
  int WaitingData() const;
  // Data of a record not yet complete, or decrypted bytes, held by the TLS layer.
  bool HasPending() const;
  // Whether application data (or an end or error) is ready without waiting:
  // processes records that hold none, such as session tickets.
  bool PeekReady();
  // Frees the TLS connection and context without a close notification. The
  // settings stay for the next connection.
  void DeInit();
  // The socket-layer error of the last failure: WSAETIMEDOUT when a loop ran past
  // its deadline, WSAEINTR when the socket was interrupted, else 0.
  int SocketError() const { return FSocketError; }
  bool Active() const { return FSsl != nullptr; }

  // The peer certificate's subject and issuer in OpenSSL's one-line form
  // ("/C=../O=../UID=.."), empty without a peer certificate.
  String GetPeerSubject() const;
  String GetPeerIssuer() const;
  // The negotiated protocol ("TLSv1.3"), empty when not connected.
  String GetSSLVersion() const;

  int LastError() const { return FLastError; }
  const String& LastErrorDesc() const { return FLastErrorDesc; }

protected:
  void ResetError() {
    FLastError = 0;
    FLastErrorDesc.clear();
    FSocketError = 0;
  }
  void SetError(int code, const String& desc) {
    FLastError = code;
    FLastErrorDesc = desc;
  }
  // A failed system call under OpenSSL (SSL_ERROR_SYSCALL) keeps the system's
  // error as the socket-layer error, so a reset reads as a reset.
  void NoteSysError(int err) {
    if (err != 0) FSocketError = SocketErrorFromErrno(err);
  }
  // OpenSSL's error code for the last call's result.
  int SslGetError(int result) const;
  // Raw TLS calls on the connection (never null while Active()).
  struct ssl_st* Ssl() const { return FSsl; }
  // Records that the retry loop ran past the socket's time-out or was interrupted.
  // Answers true when the loop must stop.
  bool LoopExpired(uint64_t deadlineMs);
  uint64_t LoopDeadline() const;
  // Sets the last error with OpenSSL's queued error text (or fallback).
  void SetErrorFromQueue(int code, const String& fallback);
  TTCPBlockSocket& FSocket;

private:
  bool Prepare();
  int Transfer(bool writing, void* buffer, int length);
  struct ssl_ctx_st* FCtx = nullptr;
  struct ssl_st* FSsl = nullptr;
  int FLastError = 0;
  String FLastErrorDesc;
  int FSocketError = 0;
};

using TSSLFactory = std::function<std::unique_ptr<TSSLOpenSSL>(TTCPBlockSocket&)>;
// Replaces the TLS class that every socket created afterwards uses (empty: the
// plain TSSLOpenSSL).
void SetSSLImplementation(TSSLFactory factory);
TSSLFactory GetSSLImplementation();

class TTCPBlockSocket {
public:
  TTCPBlockSocket();
  // Takes over an accepted descriptor.
  explicit TTCPBlockSocket(int handle);
  virtual ~TTCPBlockSocket();
  TTCPBlockSocket(const TTCPBlockSocket&) = delete;
  TTCPBlockSocket& operator=(const TTCPBlockSocket&) = delete;

  // Settings.
  bool RaiseExcept = false;     // raise ESynapseError when an operation fails
  bool ConvertLineEnd = false;  // RecvString accepts CR, LF or CR LF
  int ConnectionTimeout = 10000;  // ms for Connect
  int SendTimeout = 30000;        // ms a send may wait for room
  int RecvTimeout = 30000;        // ms TLS record loops may wait for the rest of a record
  void SetTimeout(int ms) { SendTimeout = RecvTimeout = ms; }
  // Longest line RecvString/RecvTerminated keep before failing with WSAENOBUFS.
  size_t MaxLineLength = 16 * 1024 * 1024;

  // Connection.
  void Connect(const String& host, const String& port);
  void Bind(const String& ip, const String& port);
  void Listen(int backlog = 16);
  // Waits up to timeoutMs for a connection; -1 when none (error set).
  int Accept(int timeoutMs = -1);
  void SSLDoConnect();
  void SSLDoShutdown();
  // Half-close: no more sending.
  void ShutdownSend();
  // Graceful close as the descendant defines it; here an immediate close.
  virtual void CloseSocket();
  // Immediate close, releasing the descriptor.
  void AbortSocket();
  // From any thread: every wait of this socket (now and later) ends with WSAEINTR.
  void Interrupt();
  bool Interrupted() const { return FInterrupted.load(); }

  // Sending.
  int SendBuffer(const void* buffer, int length);
  void SendString(const String& data);

  // Receiving. Time-outs are in ms; a read that times out sets WSAETIMEDOUT.
  int RecvBuffer(void* buffer, int length);  // one read of what is there (no wait)
  int RecvBufferEx(void* buffer, int length, int timeoutMs);  // exactly length bytes
  String RecvBufferStr(int length, int timeoutMs);
  String RecvPacket(int timeoutMs);
  // A line ended by CR LF (or, with ConvertLineEnd, CR, LF or CR LF); without the end.
  String RecvString(int timeoutMs);
  String RecvTerminated(int timeoutMs, const String& terminator);

  // Waiting.
  bool CanRead(int timeoutMs);    // the descriptor is readable
  bool CanReadEx(int timeoutMs);  // buffered data (line or TLS buffer) counts
  bool CanWrite(int timeoutMs);
  // Bytes the system holds for reading.
  int SocketWaitingData();
  // Bytes waiting: buffered, TLS-buffered and in the system.
  int WaitingData();
  int WaitingDataEx() { return int(FBuffer.size()) + WaitingData(); }
  // Which sockets of a group become readable within timeoutMs (buffered data
  // counts). Answers whether any did.
  static bool GroupCanRead(const std::vector<TTCPBlockSocket*>& list, int timeoutMs,
                           std::vector<TTCPBlockSocket*>& readable);

  // State.
  int Socket() const { return FSocket; }
  bool Valid() const { return FSocket >= 0; }
  int LastError() const { return FLastError; }
  const String& LastErrorDesc() const { return FLastErrorDesc; }
  void ResetLastError() {
    FLastError = 0;
    FLastErrorDesc.clear();
  }
  String GetRemoteSinIP() const;
  int GetRemoteSinPort() const;
  String GetLocalSinIP() const;
  int GetLocalSinPort() const;
  TSSLOpenSSL& SSL();
  bool SSLActive() const { return FSSL && FSSL->Active(); }

  // Waits for the events with the interrupt also watched; -1 interrupted,
  // 0 not ready, 1 ready. Used by the TLS plug-in.
  int WaitFor(short events, int timeoutMs);
  // Deadline (MonotonicMs) of the operation under way; the TLS loops stop there.
  uint64_t OperationDeadline() const { return FDeadline; }

protected:
  // Sets the last error (and raises when asked). code 0 clears it.
  void SetError(int code, const String& desc = String());
  void CheckError();

private:
  int ResolveIPv4(const String& host, const String& port, struct sockaddr_in& addr);
  void CreateSocket();
  int RawSend(const void* buffer, int length);
  int RawRecv(void* buffer, int length);
  bool FillBuffer(int timeoutMs);

  int FSocket = -1;
  int FWakeFd = -1;  // eventfd signalled by Interrupt
  std::atomic<bool> FInterrupted{false};
  int FLastError = 0;
  String FLastErrorDesc;
  String FBuffer;  // received, not yet handed out
  bool FSkipLF = false;  // a line ended in CR at the end of the data: drop a leading LF
  uint64_t FDeadline = 0;
  std::unique_ptr<TSSLOpenSSL> FSSL;
};

// Milliseconds of a monotonic clock, for the loops' deadlines.
uint64_t MonotonicMs();
// Milliseconds left until a MonotonicMs deadline (0 when past).
int RemainingMs(uint64_t deadlineMs);
