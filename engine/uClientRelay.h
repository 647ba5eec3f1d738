// The UDP relay of a site connection: OpenVPN talks to 127.0.0.1 on LocalPort,
// and the relay forwards each of its datagrams to the relay server's UDP port
// 1194 and each datagram from there back to OpenVPN. Every exchange (one flow
// from one local sender port) begins with the peer id the control connection
// was given, as 4 bytes little-endian, so that the relay server can pair the
// flow with the client's control connection; OpenVPN's datagrams follow
// unchanged, both ways.
//
// One thread does all socket work; the facade creates the relay, reads
// LocalPort and destroys it. Each direction has one buffer, so at most one
// datagram per direction is in flight.
#pragma once

#include <cstdint>
#include <memory>
#include <netinet/in.h>

#include "SysUtils.h"
#include "Threads.h"
#include "UdpSocket.h"

// The relay's time limits. The defaults are the relay protocol's; tests shorten
// the receive time-out.
struct TQM1ClientUdpRelayTiming {
  uint32_t ReceiveTimeout = 180000;  // an exchange without traffic one way this long ends
  uint32_t PeerIdDelay = 100;        // between the peer id and the first datagram
  uint32_t SendTimeout = 1000;       // room in the send queue
  uint32_t WaitStep = 500;           // longest single wait
};

// The relay server's UDP port.
constexpr uint16_t RelayUdpPort = 1194;

class TQM1ClientUdpRelay : public TThread {
public:
  // Stores the values, binds the local socket to 127.0.0.1 (a port of the
  // system's choice) and starts the thread. Raises EOSError when the socket
  // cannot be made or bound.
  TQM1ClientUdpRelay(const String& RemoteHost, int32_t PeerId,
                     const TQM1ClientUdpRelayTiming& Timing = TQM1ClientUdpRelayTiming());
  // Stops the thread, waits for it, closes the sockets and logs
  // "UdpRelay thread finished".
  ~TQM1ClientUdpRelay() override;
  String ClassName() const override { return "TQM1ClientUdpRelay"; }

  // The local socket's port (host order); 0 when it cannot be told.
  uint16_t LocalPort() const;

  const String RemoteHost;
  const int32_t PeerId;

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  // Waits for a datagram from OpenVPN into the local buffer; false when asked to stop.
  bool WaitForLocalDatagram();
  // Runs one exchange starting with the datagram in the local buffer. Answers
  // whether the next exchange starts at once with a datagram now in the local
  // buffer (a new sender port) rather than with the next one to arrive.
  bool RunExchange();
  void SendRemote(const void* Data, size_t Size);
  void SendLocal(const void* Data, size_t Size);
  // Waits up to Ms, ended early by the stop request.
  void Pause(uint32_t Ms);

  std::unique_ptr<TUdpSocket> FLocalSocket;
  std::unique_ptr<TUdpSocket> FRemoteSocket;
  int FWake = -1;  // eventfd signalled by the stop request
  TQM1ClientUdpRelayTiming FTiming;
  // The datagram at hand from OpenVPN, its size and its sender.
  char FLocalBuffer[4096];
  int FLocalSize = 0;
  sockaddr_in FLocalFrom{};
  uint32_t FLastLocal = 0;
};

// An IPv4 address in network order: a dotted address as it is, otherwise the
// first address the name resolves to. Raises "Cannot resolve hostname".
uint32_t ResolveHost(const String& Host);
