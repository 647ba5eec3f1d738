// Forwards the two local ports of one serial port of a serial device server
// (Real COM mode) through the site connection to the device.
#pragma once

#include <cstdint>
#include <vector>

#include "BlockSocket.h"
#include "Threads.h"

class TMoxaForwarder;

// A socket of a forwarder: enters the forwarder's list at creation, leaves it at
// destruction; socket errors raise.
class TMoxaSocket : public TTCPBlockSocket {
public:
  explicit TMoxaSocket(TMoxaForwarder& Forwarder, int Handle = -1);
  ~TMoxaSocket() override;
  // Called when the socket is readable.
  virtual void HandleRead() {}
  uint64_t Serial() const { return FSerial; }

protected:
  TMoxaForwarder& FForwarder;

private:
  uint64_t FSerial;
};

// Listens on 127.0.0.1 and forwards each connection to the device's port.
class TMoxaListenSocket : public TMoxaSocket {
public:
  TMoxaListenSocket(TMoxaForwarder& Forwarder, int LocalPort, const String& RemoteAddress, int RemotePort);
  void HandleRead() override;
  String RemoteAddress;
  int RemotePort;
};

// One half of a forwarded connection; destroying it destroys its peer.
class TMoxaForwardPairPart : public TMoxaSocket {
public:
  using TMoxaSocket::TMoxaSocket;
  ~TMoxaForwardPairPart() override;
  void HandleRead() override;
  TMoxaForwardPairPart* Peer = nullptr;
};

class TMoxaForwarder : public TThread {
public:
  // Binds both listeners (raising the socket error on failure), then starts.
  TMoxaForwarder(const String& PortName, int CommandPort, int DataPort, const String& RemoteAddress, int PortIndex);
  ~TMoxaForwarder() override;
  String ClassName() const override { return "TMoxaForwarder"; }

  String PortName;
  String RemoteAddress;
  int PortIndex;
  // Every socket of the forwarder, which owns them all: the two listeners and
  // the pair parts.
  std::vector<TMoxaSocket*> Sockets;

protected:
  void Execute() override;

private:
  friend class TMoxaSocket;
  uint64_t FNextSerial = 1;
};
