// Throughput of the serial-port forwarder: bytes pushed from a local client
// through the forwarder to a device stand-in on loopback, for one pair and for 16
// pairs at once, beside socat as a plain TCP forwarder in the same run.
//
//   scripts/bench moxa [--megabytes N]
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Process.h"
#include "SyncObjs.h"
#include "uMoxaForwarder.h"

namespace {

const char* kDeviceIp = "127.0.77.1";

int Listen(const char* ip, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, ip, &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0) {
    perror("device listen (ports below 1024 need root)");
    exit(1);
  }
  return fd;
}

int FreePort() {
  int fd = Listen("127.0.0.1", 0);
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

int Connect(int port) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    Sleep(10);  // socat may still be starting
  }
  perror("connect");
  exit(1);
}

// The device: accepts connections on its data port and counts what arrives.
struct Device {
  int Listener;
  std::atomic<uint64_t> Received{0};
  std::atomic<bool> Stop{false};
  std::vector<std::thread> Threads;
  std::thread Acceptor;
  explicit Device(int port) : Listener(Listen(kDeviceIp, port)) {
    Acceptor = std::thread([this] {
      while (!Stop) {
        int c = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        Threads.emplace_back([this, c] {
          std::vector<char> buf(65536);
          ssize_t n;
          while ((n = recv(c, buf.data(), buf.size(), 0)) > 0) Received += uint64_t(n);
          close(c);
        });
      }
    });
  }
  ~Device() {
    Stop = true;
    shutdown(Listener, SHUT_RDWR);
    close(Listener);
    Acceptor.join();
    for (auto& t : Threads) t.join();
  }
};

// Pushes bytes through `pairs` connections to localPort; MB/s until the device
// has received everything.
double Push(Device& device, int localPort, int pairs, uint64_t bytesPerPair) {
  uint64_t start = device.Received;
  std::vector<int> fds;
  for (int i = 0; i < pairs; ++i) fds.push_back(Connect(localPort));
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> senders;
  for (int fd : fds)
    senders.emplace_back([fd, bytesPerPair] {
      std::vector<char> buf(65536, 'x');
      uint64_t left = bytesPerPair;
      while (left > 0) {
        ssize_t n = send(fd, buf.data(), std::min<uint64_t>(left, buf.size()), MSG_NOSIGNAL);
        if (n <= 0) break;
        left -= uint64_t(n);
      }
    });
  for (auto& t : senders) t.join();
  uint64_t want = start + bytesPerPair * uint64_t(pairs);
  while (device.Received < want) Sleep(1);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (int fd : fds) close(fd);
  return double(bytesPerPair) * pairs / secs / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 256;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--megabytes") && i + 1 < argc) megabytes = std::strtoull(argv[++i], nullptr, 10);
    else {
      fprintf(stderr, "usage: qm_bench_moxa [--megabytes N]\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  Device device(950);  // the data channel of serial port 1
  uint64_t total = megabytes << 20;

  int fwdData = FreePort();
  std::unique_ptr<TMoxaForwarder> fwd(new TMoxaForwarder("bench", FreePort(), fwdData, kDeviceIp, 1));
  double f1 = Push(device, fwdData, 1, total);
  double f16 = Push(device, fwdData, 16, total / 16);
  fwd.reset();

  double s1 = 0, s16 = 0;
  if (FindProgram("socat").empty()) {
    fprintf(stderr, "socat is not installed: no reference figures (scripts/setup --bench)\n");
  } else {
    int socatPort = FreePort();
    TProcessStartInfo info;
    info.Program = "socat";
    info.Arguments = {"TCP-LISTEN:" + std::to_string(socatPort) + ",bind=127.0.0.1,fork,reuseaddr",
                      std::string("TCP:") + kDeviceIp + ":950"};
    auto socat = TProcess::Start(info);
    s1 = Push(device, socatPort, 1, total);
    s16 = Push(device, socatPort, 16, total / 16);
    socat->Signal(SIGTERM);
  }
  printf("moxa forwarder benchmark: %llu MB per run, 2048-byte reads\n", (unsigned long long)megabytes);
  printf("%-10s %8s %10s\n", "forwarder", "pairs", "MB/s");
  printf("%-10s %8d %10.1f\n", "moxa", 1, f1);
  printf("%-10s %8d %10.1f\n", "moxa", 16, f16);
  if (s1 > 0) {
    printf("%-10s %8d %10.1f\n", "socat", 1, s1);
    printf("%-10s %8d %10.1f\n", "socat", 16, s16);
  }
  return 0;
}
