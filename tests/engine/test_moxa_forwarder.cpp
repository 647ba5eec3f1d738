#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "uMoxaForwarder.h"

namespace {

int ListenOn(const String& ip, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int FreeLocalPort() {
  int fd = ListenOn("127.0.0.1", 0);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

int ConnectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

String ReadExactly(int fd, size_t n) {
  String r;
  char buf[4096];
  while (r.size() < n) {
    ssize_t k = ::recv(fd, buf, std::min(sizeof buf, n - r.size()), 0);
    if (k <= 0) break;
    r.append(buf, size_t(k));
  }
  return r;
}

// A serial device server stand-in: on each of its ports it greets a connection
// with the port number and a newline, then echoes what it receives.
class FakeDevice {
public:
  FakeDevice(const String& ip, std::vector<int> ports) {
    for (int p : ports) {
      int fd = ListenOn(ip, p);
      if (fd < 0) {
        Ok = false;
        return;
      }
      FListeners.push_back({fd, p});
    }
    FThread = std::thread([this] { Run(); });
  }
  ~FakeDevice() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    for (auto& l : FListeners) ::close(l.first);
    for (int c : FConns) ::close(c);
  }
  bool Ok = true;
  std::atomic<int> Closed{0};
  std::atomic<size_t> Received{0};

private:
  void Run() {
    while (!FStop) {
      std::vector<pollfd> fds;
      for (auto& l : FListeners) fds.push_back({l.first, POLLIN, 0});
      for (int c : FConns) fds.push_back({c, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      std::vector<int> keep;
      for (size_t i = 0; i < FListeners.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        int c = ::accept4(FListeners[i].first, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        String hello = std::to_string(FListeners[i].second) + "\n";
        ::send(c, hello.data(), hello.size(), MSG_NOSIGNAL);
        keep.push_back(c);
      }
      for (size_t i = FListeners.size(); i < fds.size(); ++i) {
        int c = fds[i].fd;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          char buf[4096];
          ssize_t k = ::recv(c, buf, sizeof buf, 0);
          if (k <= 0) {
            ::close(c);
            ++Closed;
            continue;
          }
          Received += size_t(k);
          ::send(c, buf, size_t(k), MSG_NOSIGNAL);
        }
        keep.push_back(c);
      }
      FConns = keep;
    }
  }
  std::vector<std::pair<int, int>> FListeners;
  std::vector<int> FConns;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace

TEST(MoxaForwarder, ForwardsBothChannelsToTheDevicePorts) {
  struct Case { int index; int command, data; const char* ip; } cases[] = {{1, 966, 950, "127.0.66.1"},
                                                                        {4, 969, 953, "127.0.66.2"}};
  for (auto c : cases) {
    FakeDevice device(c.ip, {c.command, c.data});
    if (!device.Ok) GTEST_SKIP() << "cannot bind the device's ports below 1024 here";
    int cmdPort = FreeLocalPort(), dataPort = FreeLocalPort();
    TMoxaForwarder fwd("COM7", cmdPort, dataPort, c.ip, c.index);
    int a = ConnectTo(cmdPort), b = ConnectTo(dataPort);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(ReadExactly(a, 4), std::to_string(c.command) + "\n");
    EXPECT_EQ(ReadExactly(b, 4), std::to_string(c.data) + "\n");
    String payload;
    for (int i = 0; i < 20000; ++i) payload += char(i * 7);  // binary, larger than one read
    ASSERT_EQ(::send(b, payload.data(), payload.size(), MSG_NOSIGNAL), ssize_t(payload.size()));
    EXPECT_TRUE(ReadExactly(b, payload.size()) == payload);  // binary: no dump of 20 kB on failure
    ::close(a);
    ::close(b);
  }
}

TEST(MoxaForwarder, ClosingEitherSideClosesTheOther) {
  FakeDevice device("127.0.66.3", {966, 950});
  if (!device.Ok) GTEST_SKIP() << "cannot bind the device's ports below 1024 here";
  int cmdPort = FreeLocalPort(), dataPort = FreeLocalPort();
  TMoxaForwarder fwd("COM1", cmdPort, dataPort, "127.0.66.3", 1);
  int a = ConnectTo(cmdPort);
  EXPECT_EQ(ReadExactly(a, 4), "966\n");
  ::close(a);  // the client side closes: the device sees its connection end
  for (int i = 0; i < 300 && device.Closed == 0; ++i) Sleep(10);
  EXPECT_EQ(device.Closed.load(), 1);

  // Bytes sent right before the close still reach the device.
  int last = ConnectTo(cmdPort);
  EXPECT_EQ(ReadExactly(last, 4), "966\n");
  String words(30000, 'w');
  ::send(last, words.data(), words.size(), MSG_NOSIGNAL);
  ::close(last);
  for (int i = 0; i < 300 && (device.Closed < 2 || device.Received < words.size()); ++i) Sleep(10);
  EXPECT_EQ(device.Received.load(), words.size());
  EXPECT_EQ(device.Closed.load(), 2);

  // Many connections at once all work.
  std::vector<int> conns;
  for (int i = 0; i < 50; ++i) conns.push_back(ConnectTo(dataPort));
  for (int fd : conns) {
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadExactly(fd, 4), "950\n");
    ::send(fd, "ping", 4, MSG_NOSIGNAL);
    EXPECT_EQ(ReadExactly(fd, 4), "ping");
  }
  for (int fd : conns) ::close(fd);
}

TEST(MoxaForwarder, UnreachableDeviceClosesTheConnectionAndTheListenerGoesOn) {
  int cmdPort = FreeLocalPort(), dataPort = FreeLocalPort();
  TMoxaForwarder fwd("COM2", cmdPort, dataPort, "127.0.66.4", 1);  // nothing listens there
  for (int i = 0; i < 3; ++i) {
    int a = ConnectTo(cmdPort);
    ASSERT_GE(a, 0);
    char c;
    EXPECT_EQ(::recv(a, &c, 1, 0), 0);  // closed at once, not left hanging
    ::close(a);
  }
  // A port already taken makes the constructor raise the socket error.
  EXPECT_THROW(TMoxaForwarder("COM3", cmdPort, FreeLocalPort(), "127.0.66.4", 1), ESynapseError);
}

TEST(MoxaForwarder, DestroyingWithOpenPairsEndsQuickly) {
  FakeDevice device("127.0.66.5", {966, 950});
  if (!device.Ok) GTEST_SKIP() << "cannot bind the device's ports below 1024 here";
  int cmdPort = FreeLocalPort();
  auto fwd = std::make_unique<TMoxaForwarder>("COM4", cmdPort, FreeLocalPort(), "127.0.66.5", 1);
  int a = ConnectTo(cmdPort);
  EXPECT_EQ(ReadExactly(a, 4), "966\n");
  fwd.reset();  // sockets closed from the last to the first
  char c;
  EXPECT_EQ(::recv(a, &c, 1, 0), 0);
  ::close(a);
}
