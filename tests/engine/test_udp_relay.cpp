// The UDP relay between a stand-in for OpenVPN and a stand-in for the relay
// server's UDP port, each test on a loopback address of its own (the server's
// port 1194 is fixed).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>

#include "RelayServer.h"  // NextLoopbackAddress
#include "UdpSocket.h"
#include "uClientRelay.h"

namespace {

struct TDatagram {
  std::string Data;
  uint16_t FromPort = 0;
};

// A UDP socket that waits for datagrams with a bound.
class TPeer {
public:
  TPeer(uint32_t Address, uint16_t Port) { FSocket.Bind(Address, Port); }
  // Waits up to TimeoutMs for a datagram; false when none came.
  bool Receive(TDatagram& d, int TimeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
      char buf[4096];
      sockaddr_in from{};
      int n = FSocket.RecvFrom(buf, sizeof buf, &from);
      if (n >= 0) {
        d.Data.assign(buf, size_t(n));
        d.FromPort = ntohs(from.sin_port);
        FLastFrom = from;
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      TUdpSocket::WaitReadable(FSocket.Handle(), uint32_t(left));
    }
  }
  void SendTo(const std::string& data, const sockaddr_in& to) { ASSERT_TRUE(FSocket.SendTo(data.data(), data.size(), &to, 1000)); }
  // Answers the sender of the last datagram received.
  void Reply(const std::string& data) { SendTo(data, FLastFrom); }
  uint16_t Port() const { return FSocket.LocalPort(); }

private:
  TUdpSocket FSocket;
  sockaddr_in FLastFrom{};
};

std::string PeerIdBytes(int32_t id) {
  const uint32_t u = uint32_t(id);
  return std::string{char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

uint32_t Addr(const std::string& text) { return ::inet_addr(text.c_str()); }

class UdpRelay : public ::testing::Test {
protected:
  void SetUp() override {
    FServerAddress = qmtest::NextLoopbackAddress();
    FServer = std::make_unique<TPeer>(Addr(FServerAddress), RelayUdpPort);
  }
  // OpenVPN's side: a socket on 127.0.0.1 sending to the relay's local port.
  std::unique_ptr<TPeer> NewOpenVpn() { return std::make_unique<TPeer>(htonl(INADDR_LOOPBACK), 0); }
  sockaddr_in RelayAddress(const TQM1ClientUdpRelay& relay) {
    return MakeSockAddr(htonl(INADDR_LOOPBACK), relay.LocalPort());
  }
  // Expects the start of an exchange at the server: the peer id, then Data, both
  // from one new source port; answers that port.
  uint16_t ExpectExchangeStart(int32_t PeerId, const std::string& Data) {
    TDatagram id, first;
    EXPECT_TRUE(FServer->Receive(id));
    EXPECT_EQ(id.Data, PeerIdBytes(PeerId));
    EXPECT_TRUE(FServer->Receive(first));
    EXPECT_EQ(first.Data, Data);
    EXPECT_EQ(first.FromPort, id.FromPort);
    return id.FromPort;
  }

  std::string FServerAddress;
  std::unique_ptr<TPeer> FServer;
};

}  // namespace

TEST_F(UdpRelay, SendsThePeerIdFirstAndRelaysBothWays) {
  // A negative id shows the byte order of the 32-bit signed value.
  const int32_t peerId = -2023406815;  // 0x87654321
  TQM1ClientUdpRelay relay(FServerAddress, peerId);
  ASSERT_NE(relay.LocalPort(), 0);
  auto openvpn = NewOpenVpn();
  openvpn->SendTo("first", RelayAddress(relay));
  EXPECT_EQ(PeerIdBytes(peerId), std::string("\x21\x43\x65\x87", 4));
  const uint16_t flow = ExpectExchangeStart(peerId, "first");

  FServer->Reply("from the site");
  TDatagram d;
  ASSERT_TRUE(openvpn->Receive(d));
  EXPECT_EQ(d.Data, "from the site");
  EXPECT_EQ(d.FromPort, relay.LocalPort());

  // Later datagrams go unchanged, without another peer id, over the same flow;
  // an empty datagram and a full-size one included.
  const std::string big(1500, 'x');
  for (const std::string& s : {std::string("second"), std::string(), big}) {
    openvpn->SendTo(s, RelayAddress(relay));
    ASSERT_TRUE(FServer->Receive(d));
    EXPECT_EQ(d.Data, s);
    EXPECT_EQ(d.FromPort, flow);
    FServer->Reply("re:" + s);
    ASSERT_TRUE(openvpn->Receive(d));
    EXPECT_EQ(d.Data, "re:" + s);
  }
}

TEST_F(UdpRelay, ANewSenderPortStartsANewExchange) {
  TQM1ClientUdpRelay relay(FServerAddress, 7);
  auto first = NewOpenVpn();
  first->SendTo("a1", RelayAddress(relay));
  const uint16_t flowA = ExpectExchangeStart(7, "a1");

  // OpenVPN restarted: the same relay port, a new source port.
  auto second = NewOpenVpn();
  second->SendTo("b1", RelayAddress(relay));
  const uint16_t flowB = ExpectExchangeStart(7, "b1");
  EXPECT_NE(flowA, flowB);

  // Answers now reach the new sender only.
  FServer->Reply("to b");
  TDatagram d;
  ASSERT_TRUE(second->Receive(d));
  EXPECT_EQ(d.Data, "to b");
  EXPECT_FALSE(first->Receive(d, 200));
}

TEST_F(UdpRelay, AnExchangeWithoutTrafficEndsAndTheNextDatagramStartsAnother) {
  TQM1ClientUdpRelayTiming timing;
  timing.ReceiveTimeout = 300;
  timing.WaitStep = 50;
  TQM1ClientUdpRelay relay(FServerAddress, 99, timing);
  auto openvpn = NewOpenVpn();
  openvpn->SendTo("hello", RelayAddress(relay));
  const uint16_t flow1 = ExpectExchangeStart(99, "hello");

  // The server never answers: the exchange ends, and nothing at hand is
  // replayed while OpenVPN stays quiet.
  TDatagram d;
  EXPECT_FALSE(FServer->Receive(d, 1200));

  // The next datagram from the same sender opens a new flow with the peer id.
  openvpn->SendTo("again", RelayAddress(relay));
  const uint16_t flow2 = ExpectExchangeStart(99, "again");
  EXPECT_NE(flow1, flow2);
  FServer->Reply("ok");
  ASSERT_TRUE(openvpn->Receive(d));
  EXPECT_EQ(d.Data, "ok");
}

TEST_F(UdpRelay, AnUnreachableServerCostsOnlyTheExchange) {
  // Nobody listens at this address: the sends are refused.
  const std::string nobody = qmtest::NextLoopbackAddress();
  auto relay = std::make_unique<TQM1ClientUdpRelay>(nobody, 1);
  auto openvpn = NewOpenVpn();
  for (int i = 0; i < 3; ++i) openvpn->SendTo("x", RelayAddress(*relay));
  TDatagram d;
  EXPECT_FALSE(openvpn->Receive(d, 300));
  // The relay still works for a server that appears there, and stops when told.
  TPeer late(Addr(nobody), RelayUdpPort);
  openvpn->SendTo("y", RelayAddress(*relay));
  bool sawY = false;
  while (!sawY && late.Receive(d, 3000)) sawY = d.Data == "y";
  EXPECT_TRUE(sawY);
  relay.reset();
}

TEST_F(UdpRelay, StopsWhileWaitingForTheFirstDatagram) {
  auto relay = std::make_unique<TQM1ClientUdpRelay>(FServerAddress, 1);
  const uint16_t port = relay->LocalPort();
  relay.reset();
  // The local port is closed with the relay.
  TUdpSocket again;
  EXPECT_NO_THROW(again.Bind(htonl(INADDR_LOOPBACK), port));
}

TEST(UdpRelayResolveHost, DottedAddressesNamesAndFailures) {
  EXPECT_EQ(ResolveHost("127.0.105.7"), ::inet_addr("127.0.105.7"));
  EXPECT_EQ(ResolveHost("localhost"), htonl(INADDR_LOOPBACK));
  try {
    ResolveHost("");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot resolve hostname");
  }
}
