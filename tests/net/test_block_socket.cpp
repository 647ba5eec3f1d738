// The blocking TCP socket and its TLS plug-in against loopback peers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <typeinfo>

#include "RelayServer.h"
#include "platform/net/BlockSocket.h"

using qmtest::TTestCA;
using qmtest::TTestRelayServer;

namespace {

// A listener on 127.0.0.1 with one accepted peer.
struct TPlainPair {
  TTCPBlockSocket Listener;
  TTCPBlockSocket Client;
  std::unique_ptr<TTCPBlockSocket> Server;

  TPlainPair() {
    Listener.Bind("127.0.0.1", "0");
    Listener.Listen();
    EXPECT_EQ(Listener.LastError(), 0);
    Client.Connect("127.0.0.1", std::to_string(Listener.GetLocalSinPort()));
    EXPECT_EQ(Client.LastError(), 0);
    int fd = Listener.Accept(5000);
    EXPECT_GE(fd, 0);
    Server = std::make_unique<TTCPBlockSocket>(fd);
  }
};

}  // namespace

TEST(BlockSocket, LinesEndInCrLfCrOrLfWhenConverting) {
  TPlainPair p;
  p.Client.ConvertLineEnd = true;
  // The CR of the third line ends one packet and its LF starts the next: the LF
  // must not make an empty line.
  p.Server->SendString("one\r\ntwo\nthree\r");
  EXPECT_EQ(p.Client.RecvString(2000), "one");
  EXPECT_EQ(p.Client.RecvString(2000), "two");
  EXPECT_EQ(p.Client.RecvString(2000), "three");
  p.Server->SendString("\nfour\rfive\r\n");
  EXPECT_EQ(p.Client.RecvString(2000), "four");
  EXPECT_EQ(p.Client.RecvString(2000), "five");
  EXPECT_EQ(p.Client.LastError(), 0);
}

TEST(BlockSocket, WithoutConversionOnlyCrLfEndsALine) {
  TPlainPair p;
  p.Server->SendString("a\nb\r\n");
  EXPECT_EQ(p.Client.RecvString(2000), "a\nb");
}

TEST(BlockSocket, BufferedDataCountsForCanReadEx) {
  TPlainPair p;
  p.Client.ConvertLineEnd = true;
  p.Server->SendString("first\r\nsecond\r\n");
  EXPECT_EQ(p.Client.RecvString(2000), "first");
  EXPECT_FALSE(p.Client.CanRead(0)) << "the system holds nothing more";
  EXPECT_TRUE(p.Client.CanReadEx(0));
  EXPECT_EQ(p.Client.WaitingDataEx(), 8);
  EXPECT_EQ(p.Client.RecvString(2000), "second");
  EXPECT_FALSE(p.Client.CanReadEx(50));
}

TEST(BlockSocket, TimeOutAndPeerCloseGiveTheirErrorNumbers) {
  TPlainPair p;
  EXPECT_EQ(p.Client.RecvString(100), "");
  EXPECT_EQ(p.Client.LastError(), WSAETIMEDOUT);
  p.Server->CloseSocket();
  EXPECT_EQ(p.Client.RecvString(2000), "");
  EXPECT_EQ(p.Client.LastError(), WSAECONNRESET) << "an orderly close reads as a reset";
}

TEST(BlockSocket, RaisesTheSocketErrorWhenAsked) {
  TPlainPair p;
  p.Client.RaiseExcept = true;
  p.Server->CloseSocket();
  try {
    p.Client.RecvString(2000);
    FAIL() << "no exception";
  } catch (const ESynapseError& e) {
    EXPECT_EQ(e.ErrorCode, WSAECONNRESET);
    EXPECT_STREQ(e.what(), "Synapse TCP/IP Socket error 10054: Connection reset by peer");
    EXPECT_STREQ(e.ClassName(), "ESynapseError");
  }
}

TEST(BlockSocket, ConnectRefusedAndUnknownHost) {
  TTCPBlockSocket s;
  std::string addr = qmtest::NextLoopbackAddress();  // nobody listens there
  s.Connect(addr, "1194");
  EXPECT_EQ(s.LastError(), WSAECONNREFUSED);
  EXPECT_FALSE(s.Valid());
  s.Connect("", "1194");  // no look-up: tests send nothing beyond the loopback
  EXPECT_EQ(s.LastError(), WSAHOST_NOT_FOUND);
  s.Connect("127.0.0.1", "not a port");
  EXPECT_EQ(s.LastError(), WSAEINVAL);
}

// "localhost" comes from the hosts file, without a name server.
TEST(BlockSocket, ConnectsByName) {
  TTCPBlockSocket listener;
  listener.Bind("127.0.0.1", "0");
  listener.Listen();
  TTCPBlockSocket s;
  s.Connect("localhost", std::to_string(listener.GetLocalSinPort()));
  EXPECT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_EQ(s.GetRemoteSinIP(), "127.0.0.1");
}

TEST(BlockSocket, ExactBuffersAndPeerAddress) {
  TPlainPair p;
  p.Server->SendString("abc");
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.Server->SendString("defg");
  });
  EXPECT_EQ(p.Client.RecvBufferStr(6, 3000), "abcdef");
  later.join();
  EXPECT_EQ(p.Client.RecvPacket(1000), "g");
  EXPECT_EQ(p.Client.GetRemoteSinIP(), "127.0.0.1");
  EXPECT_EQ(p.Server->GetRemoteSinPort(), p.Client.GetLocalSinPort());
}

TEST(BlockSocket, HalfCloseLetsThePeerSeeTheEnd) {
  TPlainPair p;
  p.Client.SendString("bye\r\n");
  p.Client.ShutdownSend();
  EXPECT_EQ(p.Server->RecvString(2000), "bye");
  EXPECT_EQ(p.Server->RecvString(2000), "");
  EXPECT_EQ(p.Server->LastError(), WSAECONNRESET);
  p.Server->SendString("still here\r\n");  // the other direction stays open
  EXPECT_EQ(p.Client.RecvString(2000), "still here");
}

TEST(BlockSocket, GroupCanReadNamesTheReadySockets) {
  TPlainPair a, b;
  std::vector<TTCPBlockSocket*> ready;
  EXPECT_FALSE(TTCPBlockSocket::GroupCanRead({&a.Client, &b.Client}, 50, ready));
  b.Server->SendString("x");
  ASSERT_TRUE(TTCPBlockSocket::GroupCanRead({&a.Client, &b.Client}, 2000, ready));
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0], &b.Client);
}

TEST(BlockSocket, InterruptEndsAWaitFromAnotherThread) {
  TPlainPair p;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.Client.Interrupt();
  });
  // A long time-out that only the interrupt can cut short.
  EXPECT_EQ(p.Client.RecvString(60000), "");
  stopper.join();
  EXPECT_EQ(p.Client.LastError(), WSAEINTR);
  EXPECT_FALSE(p.Client.CanRead(1000));
}

TEST(BlockSocket, OversizedLineFailsInsteadOfGrowingWithoutEnd) {
  TPlainPair p;
  p.Client.MaxLineLength = 1000;
  p.Server->SendString(std::string(5000, 'x'));
  EXPECT_EQ(p.Client.RecvString(2000), "");
  EXPECT_EQ(p.Client.LastError(), WSAENOBUFS);
}

// ---------------------------------------------------------------- TLS

namespace {

void ConfigureClientTls(TTCPBlockSocket& s, const TTestCA& ca, const std::string& pass) {
  s.SSL().CertCAFile = ca.CAFile;
  s.SSL().CertificateFile = ca.Client.Cert;
  s.SSL().PrivateKeyFile = ca.Client.Key;
  s.SSL().KeyPassword = pass;
  s.SSL().VerifyCert = true;
}

}  // namespace

TEST(BlockSocketTls, TalksToTheRelayAndReadsThePeerSubject) {
  TTestRelayServer server;
  TTestCA& ca = server.CA();
  TTCPBlockSocket s;
  s.ConvertLineEnd = true;
  ConfigureClientTls(s, ca, ca.ClientPassphrase);
  s.Connect(server.Address(), "1194");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SSLDoConnect();
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  EXPECT_EQ(s.SSL().GetPeerSubject(), ca.ServerSubject);
  EXPECT_NE(s.SSL().GetSSLVersion(), "TLSv1.1");
  s.SendString("VERSION 2\r\nCLIENT\r\n");
  EXPECT_EQ(s.RecvString(5000), "VERSION 2");
  EXPECT_EQ(s.RecvString(5000), "PEER-ID 1001");
  s.SendString("QUERY-SITE-LIST\r\n");
  EXPECT_TRUE(s.CanReadEx(5000));
  EXPECT_EQ(s.RecvString(5000), "LIST-SITES []");
  EXPECT_EQ(server.CountLines("QUERY-SITE-LIST"), 1);
}

TEST(BlockSocketTls, HandshakeFailuresAreTlsErrors) {
  TTestCA& ca = TTestCA::Shared();
  struct TCase {
    const char* Name;
    bool Rogue;
    std::string Pass;
  } cases[] = {
      {"server certificate from another CA", true, ca.ClientPassphrase},
      {"wrong key pass phrase", false, "wrong"},
      {"no key pass phrase", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestRelayServer server;
    server.Configure([&](qmtest::TRelayScript& s) { s.UseRogueCertificate = c.Rogue; });
    TTCPBlockSocket s;
    ConfigureClientTls(s, ca, c.Pass);
    s.Connect(server.Address(), "1194");
    ASSERT_EQ(s.LastError(), 0);
    s.SSLDoConnect();
    EXPECT_EQ(s.LastError(), WSASYSNOTREADY);
    EXPECT_FALSE(s.LastErrorDesc().empty());
    EXPECT_EQ(s.LastErrorDesc().find(ca.ClientPassphrase), std::string::npos);
  }
}

TEST(BlockSocketTls, SilentOrStallingServersEndTheHandshakeAtTheTimeOut) {
  for (auto mode : {qmtest::TRelayTlsMode::NoTls, qmtest::TRelayTlsMode::StallHandshake}) {
    TTestRelayServer server;
    server.Configure([&](qmtest::TRelayScript& s) { s.TlsMode = mode; });
    TTCPBlockSocket s;
    s.SetTimeout(300);
    ConfigureClientTls(s, server.CA(), server.CA().ClientPassphrase);
    s.Connect(server.Address(), "1194");
    ASSERT_EQ(s.LastError(), 0);
    s.SSLDoConnect();
    EXPECT_EQ(s.LastError(), WSAETIMEDOUT);
  }
}

TEST(BlockSocketTls, ARecordCutInTheMiddleTimesOutTheRead) {
  TTestRelayServer server;
  TTCPBlockSocket s;
  s.ConvertLineEnd = true;
  ConfigureClientTls(s, server.CA(), server.CA().ClientPassphrase);
  s.Connect(server.Address(), "1194");
  s.SSLDoConnect();
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString("VERSION 2\r\nCLIENT\r\n");
  EXPECT_EQ(s.RecvString(5000), "VERSION 2");
  EXPECT_EQ(s.RecvString(5000), "PEER-ID 1001");
  server.SendLineStalled("LIST-SITES [" + std::string(2000, ' ') + "]");
  EXPECT_TRUE(s.CanReadEx(5000)) << "part of a record is waiting";
  EXPECT_EQ(s.RecvString(300), "");
  EXPECT_EQ(s.LastError(), WSAETIMEDOUT);
}

TEST(BlockSocketTls, InterruptEndsAStalledHandshake) {
  TTestRelayServer server;
  server.Configure([](qmtest::TRelayScript& s) { s.TlsMode = qmtest::TRelayTlsMode::StallHandshake; });
  TTCPBlockSocket s;  // default time-outs: 30 s
  ConfigureClientTls(s, server.CA(), server.CA().ClientPassphrase);
  s.Connect(server.Address(), "1194");
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s.Interrupt();
  });
  s.SSLDoConnect();
  stopper.join();
  EXPECT_EQ(s.LastError(), WSAEINTR);
}

TEST(BlockSocketTls, ThePlainPlugInWaitsForRecordsAndSeesTheEnd) {
  // Whatever TLS class the program installed, this test runs the plain one.
  TSSLFactory installed = GetSSLImplementation();
  SetSSLImplementation(nullptr);
  struct TRestore {
    TSSLFactory F;
    ~TRestore() { SetSSLImplementation(F); }
  } restore{installed};

  TTestRelayServer server;
  TTCPBlockSocket s;
  s.ConvertLineEnd = true;
  ConfigureClientTls(s, server.CA(), server.CA().ClientPassphrase);
  EXPECT_EQ(typeid(s.SSL()), typeid(TSSLOpenSSL));
  s.Connect(server.Address(), "1194");
  s.SSLDoConnect();
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString("VERSION 2\r\nCLIENT\r\n");
  EXPECT_EQ(s.RecvString(5000), "VERSION 2");
  EXPECT_EQ(s.RecvString(5000), "PEER-ID 1001");
  std::string big = "LIST-SITES [" + std::string(100000, ' ') + "]";
  server.SendLine(big);
  EXPECT_EQ(s.RecvString(5000), big);
  server.DropConnections();
  EXPECT_EQ(s.RecvString(5000), "");
  EXPECT_EQ(s.LastError(), WSAECONNRESET);
}
