// The engine's socket classes: graceful close and the TLS retry loops.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <thread>

#include "QM1SynSocket.h"
#include "RelayServer.h"

using qmtest::TTestRelayServer;

namespace {

// A TLS socket logged in to the test relay.
void ConnectLoggedIn(TQM1TcpSocket& s, TTestRelayServer& server) {
  auto& ca = server.CA();
  s.ConvertLineEnd = true;
  s.SSL().CertCAFile = ca.CAFile;
  s.SSL().CertificateFile = ca.Client.Cert;
  s.SSL().PrivateKeyFile = ca.Client.Key;
  s.SSL().KeyPassword = ca.ClientPassphrase;
  s.SSL().VerifyCert = true;
  s.Connect(server.Address(), "1194");
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SSLDoConnect();
  ASSERT_EQ(s.LastError(), 0) << s.LastErrorDesc();
  s.SendString("VERSION 2\r\nCLIENT\r\n");
  ASSERT_EQ(s.RecvString(5000), "VERSION 2");
  ASSERT_EQ(s.RecvString(5000).rfind("PEER-ID ", 0), 0u);
}

// A plain listener on 127.0.0.1 and a raw accepted descriptor.
struct TRawPeer {
  TTCPBlockSocket Listener;
  int Fd = -1;
  TRawPeer() {
    Listener.Bind("127.0.0.1", "0");
    Listener.Listen();
  }
  String Port() const { return std::to_string(Listener.GetLocalSinPort()); }
  void Accept() { Fd = Listener.Accept(5000); }
  ~TRawPeer() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

TEST(QM1TlsSocket, NewSocketsUseTheEngineTlsClass) {
  TQM1TcpSocket s;
  EXPECT_NE(dynamic_cast<TQM1SSLOpenSSL*>(&s.SSL()), nullptr);
}

TEST(QM1TlsSocket, APeerThatVanishesEndsAPendingReadWithZeroReturn) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "closed without close notification");
    TTestRelayServer server;
    TQM1TcpSocket s;
    ConnectLoggedIn(s, server);
    std::thread dropper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      reset ? server.ResetConnections() : server.DropConnections();
    });
    // A read pending when the peer goes ends with the peer-gone error, well
    // before its time-out.
    EXPECT_EQ(s.RecvString(20000), "");
    dropper.join();
    EXPECT_EQ(s.LastError(), WSAECONNRESET);
    if (!reset) {
      EXPECT_EQ(s.SSL().LastError(), SSL_ERR_ZERO_RETURN);
    }
  }
}

TEST(QM1TlsSocket, CloseSendsTheCloseNotification) {
  TTestRelayServer server;
  {
    TQM1TcpSocket s;
    ConnectLoggedIn(s, server);
    s.CloseSocket();
    EXPECT_FALSE(s.Valid());
  }
  EXPECT_TRUE(server.WaitForActive(0));
  EXPECT_EQ(server.CloseNotifies(), 1);
}

TEST(QM1TlsSocket, CloseDrainsWhatThePeerStillSends) {
  TRawPeer peer;
  TQM1TcpSocket s;
  s.Connect("127.0.0.1", peer.Port());
  peer.Accept();
  ASSERT_GE(peer.Fd, 0);
  std::atomic<bool> peerDone{false};
  std::atomic<int> sendFailures{0};
  std::thread sender([&] {
    // Keeps sending for a while after the client started closing, then closes.
    char chunk[4096] = {};
    for (int i = 0; i < 20; ++i) {
      if (::send(peer.Fd, chunk, sizeof chunk, MSG_NOSIGNAL) < 0) ++sendFailures;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peerDone = true;
    ::shutdown(peer.Fd, SHUT_WR);
  });
  s.CloseSocket();
  EXPECT_TRUE(peerDone) << "close returned before the peer had finished";
  sender.join();
  EXPECT_EQ(sendFailures, 0);
  char c;
  EXPECT_EQ(::recv(peer.Fd, &c, 1, 0), 0) << "the peer sees an orderly end";
}

TEST(QM1TlsSocket, CloseAfterAnErrorAbortsAtOnce) {
  TRawPeer peer;
  TQM1TcpSocket s;
  s.Connect("127.0.0.1", peer.Port());
  peer.Accept();
  EXPECT_EQ(s.RecvString(50), "");
  ASSERT_EQ(s.LastError(), WSAETIMEDOUT);
  // Unread data at an abort makes the system reset the connection; a graceful
  // close would have half-closed and drained it.
  ASSERT_EQ(::send(peer.Fd, "late", 4, MSG_NOSIGNAL), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.CloseSocket();
  char buf[16];
  errno = 0;
  ssize_t r = ::recv(peer.Fd, buf, sizeof buf, 0);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(errno, ECONNRESET);
}
