#include "uMoxaForwarder.h"

#include <algorithm>

#include "QM1Log.h"

// ---------------------------------------------------------------- sockets

TMoxaSocket::TMoxaSocket(TMoxaForwarder& Forwarder, int Handle)
    : TTCPBlockSocket(Handle), FForwarder(Forwarder), FSerial(Forwarder.FNextSerial++) {
  RaiseExcept = true;
  if (std::find(FForwarder.Sockets.begin(), FForwarder.Sockets.end(), this) == FForwarder.Sockets.end())
    FForwarder.Sockets.push_back(this);
}

TMoxaSocket::~TMoxaSocket() { std::erase(FForwarder.Sockets, this); }

TMoxaListenSocket::TMoxaListenSocket(TMoxaForwarder& Forwarder, int LocalPort, const String& RemoteAddress_,
                                     int RemotePort_)
    : TMoxaSocket(Forwarder), RemoteAddress(RemoteAddress_), RemotePort(RemotePort_) {
  Bind("127.0.0.1", IntToStr(LocalPort));
  Listen();
}

void TMoxaListenSocket::HandleRead() {
  TMoxaForwardPairPart* local = nullptr;
  TMoxaForwardPairPart* remote = nullptr;
  try {
    int handle = Accept(0);
    if (handle < 0) return;  // the client gave up before we took it
    local = new TMoxaForwardPairPart(FForwarder, handle);
    remote = new TMoxaForwardPairPart(FForwarder);
    remote->Connect(RemoteAddress, IntToStr(RemotePort));
    local->Peer = remote;
    remote->Peer = local;
    PostLog(NewLog()->SetMessage("%threadname% forward connection for port %port% added")->AddField("port", GetLocalSinPort()));
  } catch (...) {
    LogException("TMoxaListenSocket.HandleRead");
    delete remote;  // not yet linked: each goes on its own
    delete local;
  }
}

TMoxaForwardPairPart::~TMoxaForwardPairPart() {
  if (TMoxaForwardPairPart* peer = Peer) {
    Peer = nullptr;
    peer->Peer = nullptr;
    delete peer;
  }
}

void TMoxaForwardPairPart::HandleRead() {
  try {
    // Each read moves at most 2048 bytes. While more is already waiting, a few
    // more reads follow in the same pass and go out in one send: the bytes and
    // their order are the same, with far fewer readability tests and sends.
    constexpr int kRead = 2048, kReads = 16;
    char buf[kRead * kReads];
    int used = 0;
    try {
      for (int i = 0; i < kReads; ++i) {
        int n = RecvBuffer(buf + used, kRead);
        used += n > 0 ? n : 0;
        if (n < kRead || SocketWaitingData() == 0) break;
      }
    } catch (...) {
      // What arrived before the close still reaches the other side.
      if (Peer && used > 0) Peer->SendBuffer(buf, used);
      throw;
    }
    if (Peer && used > 0) Peer->SendBuffer(buf, used);
  } catch (const ESynapseError& e) {
    LogException("TMoxaForwardPairPart.HandleRead");
    if (e.ErrorCode == WSAECONNABORTED || e.ErrorCode == WSAECONNRESET || e.ErrorCode == WSASYSNOTREADY) delete this;
  } catch (...) {
    LogException("TMoxaForwardPairPart.HandleRead");
  }
}

// ---------------------------------------------------------------- forwarder

TMoxaForwarder::TMoxaForwarder(const String& PortName_, int CommandPort, int DataPort, const String& RemoteAddress_,
                               int PortIndex_)
    : PortName(PortName_), RemoteAddress(RemoteAddress_), PortIndex(PortIndex_) {
  try {
    new TMoxaListenSocket(*this, CommandPort, RemoteAddress, 965 + PortIndex);
    new TMoxaListenSocket(*this, DataPort, RemoteAddress, 949 + PortIndex);
  } catch (...) {
    while (!Sockets.empty()) delete Sockets.back();
    throw;
  }
  Start();
}

TMoxaForwarder::~TMoxaForwarder() {
  StopAndWait();
  // From the last to the first; a pair part takes its peer with it.
  while (!Sockets.empty()) delete Sockets.back();
}

void TMoxaForwarder::Execute() {
  SetThreadName("Moxa " + PortName);
  Log("%threadname% forwarder started");
  std::vector<TTCPBlockSocket*> all, readable;
  while (!Terminated()) {
    all.assign(Sockets.begin(), Sockets.end());
    readable.clear();
    if (!TTCPBlockSocket::GroupCanRead(all, 1000, readable)) continue;
    // Handling one half may destroy the pair (and a new socket may reuse its
    // address), so each socket is checked by its serial before it is handled.
    std::vector<std::pair<TMoxaSocket*, uint64_t>> ready;
    for (TTCPBlockSocket* s : readable) {
      auto* m = static_cast<TMoxaSocket*>(s);
      ready.emplace_back(m, m->Serial());
    }
    for (auto it = ready.rbegin(); it != ready.rend(); ++it) {
      auto alive = std::find_if(Sockets.begin(), Sockets.end(), [&](TMoxaSocket* s) {
        return s == it->first && s->Serial() == it->second;
      });
      if (alive != Sockets.end()) (*alive)->HandleRead();
      if (Terminated()) break;
    }
  }
}
