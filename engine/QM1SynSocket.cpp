#include "QM1SynSocket.h"

#include <cerrno>
#include <poll.h>
#include <vector>

#include "OpenSslLibrary.h"

namespace {
constexpr int DrainWaitMs = 2000;
constexpr int RetryWaitMs = 10;
// How long the second close step waits for the peer's close notification.
constexpr int ShutdownAnswerMs = 2000;

struct TRegistration {
  TRegistration() { RegisterQM1SSLOpenSSL(); }
} gRegistration;
}  // namespace

void RegisterQM1SSLOpenSSL() {
  SetSSLImplementation([](TTCPBlockSocket& s) { return std::make_unique<TQM1SSLOpenSSL>(s); });
}

// ---------------------------------------------------------------- socket

TQM1TcpSocket::TQM1TcpSocket() = default;

TQM1TcpSocket::~TQM1TcpSocket() { CloseSocket(); }

void TQM1TcpSocket::CloseSocket() {
  bool raise = RaiseExcept;
  RaiseExcept = false;  // closing reports nothing
  try {
    if (SSLActive()) SSLDoShutdown();
    if (Valid() && LastError() == 0) {
      ShutdownSend();
      std::vector<char> buffer;
      while (CanRead(DrainWaitMs)) {
        int waiting = WaitingData();
        if (waiting < 1) break;
        if (buffer.size() < size_t(waiting)) buffer.resize(size_t(waiting));
        if (RecvBuffer(buffer.data(), waiting) <= 0) break;
      }
    }
  } catch (...) {
  }
  AbortSocket();
  RaiseExcept = raise;
}

// ---------------------------------------------------------------- TLS

bool TQM1SSLOpenSSL::BiShutdown() {
  if (struct ssl_st* ssl = Ssl()) {
    OpenSsl().ERR_clear_error();
    int r = OpenSsl().SSL_shutdown(ssl);
    if (r == 0) {
      // Sent ours; wait (briefly) for the peer's close notification.
      uint64_t deadline = MonotonicMs() + uint64_t(std::min(ShutdownAnswerMs, FSocket.RecvTimeout));
      for (;;) {
        OpenSsl().ERR_clear_error();
        r = OpenSsl().SSL_shutdown(ssl);
        if (r != -1) break;
        int err = OpenSsl().SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) break;
        if (FSocket.WaitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, RemainingMs(deadline)) != 1) break;
      }
      if (r != 1) {
        FSocket.ShutdownSend();
        OpenSsl().ERR_clear_error();
        OpenSsl().SSL_shutdown(ssl);
      }
    }
    OpenSsl().ERR_clear_error();
  }
  DeInit();
  return true;
}

int TQM1SSLOpenSSL::SendBuffer(const void* buffer, int length) {
  return RetryLoop(true, const_cast<void*>(buffer), length);
}

int TQM1SSLOpenSSL::RecvBuffer(void* buffer, int length) { return RetryLoop(false, buffer, length); }

// The same loop around the TLS write and read. It stops at the socket's
// deadline for the operation, or at once when the socket is interrupted.
int TQM1SSLOpenSSL::RetryLoop(bool writing, void* buffer, int length) {
  ResetError();
  struct ssl_st* ssl = Ssl();
  if (!ssl) {
    SetError(SSL_ERR_SSL, "TLS is not active");
    return -1;
  }
  uint64_t deadline = LoopDeadline();
  auto peerGone = [&] { return FSocket.WaitFor(POLLIN, 0) == 1 && FSocket.SocketWaitingData() == 0; };
  for (;;) {
    OpenSsl().ERR_clear_error();
    int r = writing ? OpenSsl().SSL_write(ssl, buffer, length) : OpenSsl().SSL_read(ssl, buffer, length);
    int err = OpenSsl().SSL_get_error(ssl, r);
    switch (err) {
      case SSL_ERROR_NONE:
        return r;
      case SSL_ERROR_WANT_READ:
        if (FSocket.WaitFor(POLLIN, RetryWaitMs) == 1 && FSocket.SocketWaitingData() == 0) {
          SetError(SSL_ERR_ZERO_RETURN, "Connection closed by peer");
          return r;
        }
        break;
      case SSL_ERROR_WANT_WRITE:
        FSocket.WaitFor(POLLOUT, RetryWaitMs);
        if (peerGone()) {
          SetError(SSL_ERR_ZERO_RETURN, "Connection closed by peer");
          return r;
        }
        break;
      case SSL_ERROR_ZERO_RETURN:
        SetError(SSL_ERR_ZERO_RETURN, "Connection closed by peer");
        return 0;
      default: {
        int sysErr = errno;
        SetErrorFromQueue(err, Format("TLS %s failed (%d)", writing ? "write" : "read", err));
        if (err == SSL_ERROR_SYSCALL) NoteSysError(sysErr);
        return r;
      }
    }
    if (LoopExpired(deadline)) return r;
  }
}
