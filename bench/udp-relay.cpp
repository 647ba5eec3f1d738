// UDP relay benchmark: datagrams of 100 and 1400 bytes sent to an echoing site
// and back, over four paths on loopback:
//   straight        client -> site
//   socat           client -> socat (a plain UDP forwarder) -> site
//   relay           client -> UDP relay -> relay server that echoes itself
//   relay+server    client -> UDP relay -> relay-server stand-in -> site
// For each: datagrams per second and MB/s (echoes received, window of 32 in
// flight), and the median and 99th-percentile round trip added to the straight
// path (one datagram in flight).
//
//   qm_bench_udp-relay [--seconds S]   (default 1 second per measurement)
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "UdpSocket.h"
#include "uClientRelay.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

uint32_t Addr(const char* s) { return ::inet_addr(s); }

// A thread that serves sockets until stopped.
class TService {
public:
  ~TService() { Stop(); }
  void Run(std::function<void(const std::atomic<bool>&)> body) {
    FThread = std::thread([this, body] { body(FStop); });
  }
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }

private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

// Answers every datagram to its sender.
void Echo(TUdpSocket& s, const std::atomic<bool>& stop) {
  char buf[4096];
  while (!stop) {
    if (!TUdpSocket::WaitReadable(s.Handle(), 100)) continue;
    sockaddr_in from{};
    int n;
    while ((n = s.RecvFrom(buf, sizeof buf, &from)) >= 0) s.SendTo(buf, size_t(n), &from, 1000);
  }
}

// The relay server's UDP side as far as the client sees it: the first datagram
// of a flow is the peer id; later ones go to the site (or back, when SiteAddr
// is null) and the site's answers go back to the flow.
void RelayServer(TUdpSocket& s, const sockaddr_in* site, const std::atomic<bool>& stop) {
  TUdpSocket toSite;
  if (site) toSite.Connect(site->sin_addr.s_addr, ntohs(site->sin_port));
  sockaddr_in flow{};
  bool paired = false;
  char buf[4096];
  while (!stop) {
    pollfd p[2] = {{s.Handle(), POLLIN, 0}, {toSite.Handle(), POLLIN, 0}};
    if (::poll(p, site ? 2 : 1, 100) <= 0) continue;
    sockaddr_in from{};
    int n;
    while ((n = s.RecvFrom(buf, sizeof buf, &from)) >= 0) {
      if (!paired || from.sin_port != flow.sin_port) {
        paired = n == 4;  // a peer id opens the flow
        flow = from;
        continue;
      }
      if (site)
        toSite.SendTo(buf, size_t(n), nullptr, 1000);
      else
        s.SendTo(buf, size_t(n), &flow, 1000);
    }
    if (site)
      while ((n = toSite.RecvFrom(buf, sizeof buf)) >= 0)
        if (paired) s.SendTo(buf, size_t(n), &flow, 1000);
  }
}

struct TResult {
  double Rate = 0, MBps = 0;
  std::vector<double> RttUs;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Sends to target from c and counts the echoes. A path keeps its client socket
// for all sizes: socat serves the first sender only.
TResult Measure(TUdpSocket& c, const sockaddr_in& target, size_t size, double seconds) {
  std::vector<char> out(size, 'q'), in(4096);
  TResult r;
  // Warm up: the relay opens its flow (peer id, then a 100 ms pause).
  for (int i = 0; i < 50; ++i) {
    c.SendTo(out.data(), size, &target, 1000);
    if (TUdpSocket::WaitReadable(c.Handle(), 500)) c.RecvFrom(in.data(), in.size());
  }
  while (c.RecvFrom(in.data(), in.size()) >= 0) {
  }

  // Throughput with a window.
  const int window = 32;
  int inFlight = 0;
  uint64_t received = 0;
  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    while (inFlight < window) {
      c.SendTo(out.data(), size, &target, 1000);
      ++inFlight;
    }
    if (!TUdpSocket::WaitReadable(c.Handle(), 10)) {
      inFlight = 0;  // lost on the way: refill the window
      continue;
    }
    while (c.RecvFrom(in.data(), in.size()) >= 0) {
      ++received;
      if (inFlight > 0) --inFlight;
    }
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  r.Rate = double(received) / elapsed;
  r.MBps = r.Rate * double(size) / 1e6;
  while (TUdpSocket::WaitReadable(c.Handle(), 100))
    while (c.RecvFrom(in.data(), in.size()) >= 0) {
    }

  // Round trips, one at a time.
  end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    auto t0 = Clock::now();
    c.SendTo(out.data(), size, &target, 1000);
    if (!TUdpSocket::WaitReadable(c.Handle(), 200)) continue;
    if (c.RecvFrom(in.data(), in.size()) < 0) continue;
    r.RttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return r;
}

pid_t StartSocat(const std::string& listen, const std::string& to) {
  std::string a0 = "socat", a1 = "-b8192", a2 = listen, a3 = to;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv, environ) != 0) return -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status;
  if (waitpid(pid, &status, WNOHANG) == pid) return -1;
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: qm_bench_udp-relay [--seconds S]\n");
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);

  // The site, echoing.
  TUdpSocket site;
  site.Bind(Addr("127.0.107.1"), 0);
  const sockaddr_in siteAddr = MakeSockAddr(Addr("127.0.107.1"), site.LocalPort());
  TService siteService;
  siteService.Run([&](const std::atomic<bool>& stop) { Echo(site, stop); });

  // A relay server that echoes by itself, and one that forwards to the site.
  TUdpSocket echoServer, forwardServer;
  echoServer.Bind(Addr("127.0.107.2"), RelayUdpPort);
  forwardServer.Bind(Addr("127.0.107.3"), RelayUdpPort);
  TService echoService, forwardService;
  echoService.Run([&](const std::atomic<bool>& stop) { RelayServer(echoServer, nullptr, stop); });
  forwardService.Run([&](const std::atomic<bool>& stop) { RelayServer(forwardServer, &siteAddr, stop); });
  TQM1ClientUdpRelay relayEcho("127.0.107.2", 1);
  TQM1ClientUdpRelay relayForward("127.0.107.3", 2);

  const uint16_t socatPort = 40107;
  pid_t socat = StartSocat("UDP4-LISTEN:" + std::to_string(socatPort) + ",bind=127.0.107.4,reuseaddr",
                           "UDP4:127.0.107.1:" + std::to_string(site.LocalPort()));
  if (socat < 0) std::fprintf(stderr, "socat is not available: its rows are left out (scripts/setup --bench)\n");

  struct TPath {
    const char* Name;
    sockaddr_in Target;
    bool Present;
    std::unique_ptr<TUdpSocket> Client = std::make_unique<TUdpSocket>();
  } paths[] = {
      {"straight", siteAddr, true},
      {"socat", MakeSockAddr(Addr("127.0.107.4"), socatPort), socat >= 0},
      {"relay", MakeSockAddr(htonl(INADDR_LOOPBACK), relayEcho.LocalPort()), true},
      {"relay+server", MakeSockAddr(htonl(INADDR_LOOPBACK), relayForward.LocalPort()), true},
  };

  for (auto& p : paths) p.Client->Bind(htonl(INADDR_LOOPBACK), 0);
  std::printf("%-6s %-13s %12s %9s %14s %14s %12s\n", "bytes", "path", "datagrams/s", "MB/s", "added med us",
              "added p99 us", "rtt med us");
  for (size_t size : {size_t(100), size_t(1400)}) {
    double baseMedian = 0, baseP99 = 0;
    for (auto& p : paths) {
      if (!p.Present) continue;
      TResult r = Measure(*p.Client, p.Target, size, seconds);
      double med = Percentile(r.RttUs, 0.5), p99 = Percentile(r.RttUs, 0.99);
      if (&p == &paths[0]) {
        baseMedian = med;
        baseP99 = p99;
      }
      std::printf("%-6zu %-13s %12.0f %9.2f %14.1f %14.1f %12.1f\n", size, p.Name, r.Rate, r.MBps, med - baseMedian,
                  p99 - baseP99, med);
      std::fflush(stdout);
    }
  }

  if (socat > 0) {
    ::kill(socat, SIGTERM);
    int status;
    ::waitpid(socat, &status, 0);
  }
  echoService.Stop();
  forwardService.Stop();
  siteService.Stop();
  return 0;
}
