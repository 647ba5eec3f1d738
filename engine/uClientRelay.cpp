#include "uClientRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "QM1Log.h"
#include "RouteTable.h"  // ParseIPv4

uint32_t ResolveHost(const String& Host) {
  uint32_t address;
  if (ParseIPv4(Host, address)) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  if (Host.empty() || ::getaddrinfo(Host.c_str(), nullptr, &hints, &list) != 0 || !list)
    throw Exception("Cannot resolve hostname");
  address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(list);
  return address;
}

TQM1ClientUdpRelay::TQM1ClientUdpRelay(const String& RemoteHost_, int32_t PeerId_,
                                       const TQM1ClientUdpRelayTiming& Timing)
    : RemoteHost(RemoteHost_), PeerId(PeerId_), FTiming(Timing) {
  FWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWake < 0) RaiseLastOSError();
  try {
    FLocalSocket = std::make_unique<TUdpSocket>();
    FLocalSocket->Bind(htonl(INADDR_LOOPBACK), 0);
  } catch (...) {
    ::close(FWake);
    throw;
  }
  Start();
}

TQM1ClientUdpRelay::~TQM1ClientUdpRelay() {
  StopAndWait();
  FRemoteSocket.reset();
  FLocalSocket.reset();
  ::close(FWake);
  Log("UdpRelay thread finished");
}

uint16_t TQM1ClientUdpRelay::LocalPort() const { return FLocalSocket ? FLocalSocket->LocalPort() : 0; }

void TQM1ClientUdpRelay::TerminatedSet() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(FWake, &one, sizeof one);
}

void TQM1ClientUdpRelay::Pause(uint32_t Ms) {
  if (!Terminated()) TUdpSocket::WaitReadable(FWake, Ms);
}

void TQM1ClientUdpRelay::SendRemote(const void* Data, size_t Size) {
  if (!FRemoteSocket->SendTo(Data, Size, nullptr, FTiming.SendTimeout)) throw Exception("Timeout during packet send");
}

void TQM1ClientUdpRelay::SendLocal(const void* Data, size_t Size) {
  if (!FLocalSocket->SendTo(Data, Size, &FLocalFrom, FTiming.SendTimeout))
    throw Exception("Timeout during packet send");
}

bool TQM1ClientUdpRelay::WaitForLocalDatagram() {
  while (!Terminated()) {
    int n = FLocalSocket->RecvFrom(FLocalBuffer, sizeof FLocalBuffer, &FLocalFrom);
    if (n >= 0) {
      FLocalSize = n;
      FLastLocal = GetTickCount();
      return true;
    }
    pollfd p[2] = {{FLocalSocket->Handle(), POLLIN, 0}, {FWake, POLLIN, 0}};
    if (::poll(p, 2, int(FTiming.WaitStep)) < 0 && errno != EINTR) RaiseLastOSError();
  }
  return false;
}

bool TQM1ClientUdpRelay::RunExchange() {
  const uint16_t peerPort = ntohs(FLocalFrom.sin_port);
  LogFmt("New connection started, localport %port%", {int(peerPort)});
  uint32_t lastRemote = GetTickCount();

  FRemoteSocket = std::make_unique<TUdpSocket>();
  FRemoteSocket->Connect(ResolveHost(RemoteHost), RelayUdpPort);

  const uint32_t id = uint32_t(PeerId);
  const unsigned char idBytes[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
  SendRemote(idBytes, sizeof idBytes);
  Pause(FTiming.PeerIdDelay);
  if (Terminated()) return false;
  SendRemote(FLocalBuffer, size_t(FLocalSize));

  char remoteBuffer[4096];
  while (!Terminated()) {
    const uint32_t now = GetTickCount();
    if (TickDiff(now, FLastLocal) > FTiming.ReceiveTimeout) {
      Log("Local receive timeout");
      return false;
    }
    if (TickDiff(now, lastRemote) > FTiming.ReceiveTimeout) {
      Log("Remote receive timeout");
      return false;
    }
    pollfd p[3] = {{FLocalSocket->Handle(), POLLIN, 0}, {FRemoteSocket->Handle(), POLLIN, 0}, {FWake, POLLIN, 0}};
    int r = ::poll(p, 3, int(FTiming.WaitStep));
    if (r < 0) {
      if (errno == EINTR) continue;
      RaiseLastOSError();
    }
    if (r == 0) continue;
    if (p[0].revents) {
      sockaddr_in from{};
      int n = FLocalSocket->RecvFrom(FLocalBuffer, sizeof FLocalBuffer, &from);
      if (n >= 0) {
        FLastLocal = GetTickCount();
        FLocalSize = n;
        if (ntohs(from.sin_port) != peerPort) {
          // OpenVPN restarted with a new source port: this datagram begins the next exchange.
          FLocalFrom = from;
          return true;
        }
        SendRemote(FLocalBuffer, size_t(n));
      }
    }
    if (p[1].revents) {
      int n = FRemoteSocket->RecvFrom(remoteBuffer, sizeof remoteBuffer);
      if (n >= 0) {
        lastRemote = GetTickCount();
        SendLocal(remoteBuffer, size_t(n));
      }
    }
  }
  return false;
}

void TQM1ClientUdpRelay::Execute() {
  SetThreadName("ClientUdpRelay");
  Log("UdpRelay thread started");
  try {
    bool atHand = WaitForLocalDatagram();
    while (!Terminated()) {
      // After a time-out or a failure the next exchange waits for OpenVPN's next
      // datagram: replaying the one at hand would send a stale datagram again
      // and again while the flow is idle or the server cannot be reached.
      if (!atHand && !WaitForLocalDatagram()) break;
      try {
        atHand = RunExchange();
      } catch (...) {
        LogException("TQM1ClientUdpRelay.Execute.While not terminated");
        atHand = false;
      }
      FRemoteSocket.reset();
    }
  } catch (...) {
    LogException("TQM1ClientUdpRelay.Execute");
  }
}
