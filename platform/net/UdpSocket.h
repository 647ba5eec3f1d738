// A UDP socket over POSIX: IPv4, non-blocking and close-on-exec. Callers wait
// for readability themselves with poll() on Handle(); receives never block and
// sends wait for room only up to a bound. Failing system calls raise EOSError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

#include "SysUtils.h"

class TUdpSocket {
public:
  // Creates the socket; raises EOSError when the system refuses.
  TUdpSocket();
  ~TUdpSocket();
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  int Handle() const { return FFd; }

  // Address in network order, port in host order; raise EOSError on failure.
  void Bind(uint32_t Address, uint16_t Port);
  void Connect(uint32_t Address, uint16_t Port);
  // The bound port in host order; 0 when the system cannot tell.
  uint16_t LocalPort() const;

  // Takes one waiting datagram (cut to Size bytes) and its sender. Answers its
  // size, or -1 when none is waiting. Other failures raise EOSError.
  int RecvFrom(void* Buffer, size_t Size, sockaddr_in* From = nullptr);
  // Sends one datagram, to the connected peer (To null) or to To. Waits up to
  // TimeoutMs for room in the send queue; answers false when there was none by
  // then. Other failures raise EOSError.
  bool SendTo(const void* Data, size_t Size, const sockaddr_in* To, uint32_t TimeoutMs);

  // Waits up to TimeoutMs until Fd is readable (or has an error to report).
  // Answers whether it is; an interrupted wait answers false.
  static bool WaitReadable(int Fd, uint32_t TimeoutMs);

private:
  int FFd = -1;
};

// An IPv4 socket address from an address in network order and a port in host order.
sockaddr_in MakeSockAddr(uint32_t Address, uint16_t Port);
