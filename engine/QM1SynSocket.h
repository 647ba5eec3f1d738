// The engine's TCP and TLS socket classes: a graceful close (TLS close
// notification, half-close, draining) instead of an abort, and TLS reads and
// writes that retry on OpenSSL's want-read/want-write answers and notice a peer
// that has gone. Linking this unit makes TQM1SSLOpenSSL the TLS class of every
// socket created afterwards.
#pragma once

#include "platform/net/BlockSocket.h"

class TQM1TcpSocket : public TTCPBlockSocket {
public:
  using TTCPBlockSocket::TTCPBlockSocket;
  TQM1TcpSocket();
  ~TQM1TcpSocket() override;
  // Closes the TLS connection, then, when the last operation went well,
  // half-closes and drains what the peer still sends (each wait up to 2 s),
  // then releases the socket. Never raises.
  void CloseSocket() override;
};

class TQM1SSLOpenSSL : public TSSLOpenSSL {
public:
  using TSSLOpenSSL::TSSLOpenSSL;
  bool BiShutdown() override;
  int SendBuffer(const void* buffer, int length) override;
  int RecvBuffer(void* buffer, int length) override;

private:
  int RetryLoop(bool writing, void* buffer, int length);
};

// Makes TQM1SSLOpenSSL the TLS class of new sockets (done once at start; safe to
// call again).
void RegisterQM1SSLOpenSSL();
