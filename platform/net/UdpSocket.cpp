#include "UdpSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SyncObjs.h"

sockaddr_in MakeSockAddr(uint32_t Address, uint16_t Port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = Address;
  a.sin_port = htons(Port);
  return a;
}

TUdpSocket::TUdpSocket() {
  FFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (FFd < 0) RaiseLastOSError();
}

TUdpSocket::~TUdpSocket() {
  if (FFd >= 0) ::close(FFd);
}

void TUdpSocket::Bind(uint32_t Address, uint16_t Port) {
  sockaddr_in a = MakeSockAddr(Address, Port);
  if (::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) RaiseLastOSError();
}

void TUdpSocket::Connect(uint32_t Address, uint16_t Port) {
  sockaddr_in a = MakeSockAddr(Address, Port);
  if (::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) RaiseLastOSError();
}

uint16_t TUdpSocket::LocalPort() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
  return ntohs(a.sin_port);
}

int TUdpSocket::RecvFrom(void* Buffer, size_t Size, sockaddr_in* From) {
  for (;;) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t n = ::recvfrom(FFd, Buffer, Size, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n >= 0) {
      if (From) *From = a;
      return int(n);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
    RaiseLastOSError();
  }
}

bool TUdpSocket::SendTo(const void* Data, size_t Size, const sockaddr_in* To, uint32_t TimeoutMs) {
  const sockaddr* to = reinterpret_cast<const sockaddr*>(To);
  const socklen_t toLen = To ? sizeof *To : 0;
  const uint32_t start = GetTickCount();
  for (;;) {
    if (::sendto(FFd, Data, Size, MSG_NOSIGNAL, to, toLen) >= 0) return true;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) RaiseLastOSError();
    // The send queue is full: wait for room, within the bound.
    const uint32_t spent = TicksSince(start);
    if (spent >= TimeoutMs) return false;
    pollfd p{FFd, POLLOUT, 0};
    if (::poll(&p, 1, int(TimeoutMs - spent)) == 0) return false;
  }
}

bool TUdpSocket::WaitReadable(int Fd, uint32_t TimeoutMs) {
  pollfd p{Fd, POLLIN, 0};
  return ::poll(&p, 1, int(TimeoutMs)) > 0;
}
