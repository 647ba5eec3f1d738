// A site connection end to end with the real OpenVPN on both ends. The site is an
// OpenVPN server reached only through the UDP relay and the test relay server.
//
// Everything runs in a network namespace the test makes (this thread enters it,
// so the threads and programs started from here live there too), and the
// server's TUN device is moved into a second one: a ping to an address of the
// same namespace would be answered locally and prove nothing. Both namespaces
// have no link but their loopback and the TUN devices, so nothing leaves them.
// The namespaces and devices are removed at the end. Needs root, /dev/net/tun
// and network namespaces; skipped with a message where they cannot be had.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_client_facade_support.h"

using namespace qmtest;

namespace {

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string ReadFile(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

uint16_t Checksum(const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < len; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
  if (len & 1) sum += uint32_t(p[len - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return htons(uint16_t(~sum));
}

// Sends ICMP echo requests to address from this thread's namespace; answers how
// many were answered (each waits up to a second).
int Ping(const std::string& address, int count) {
  int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  const uint16_t id = uint16_t(::getpid());
  int answered = 0;
  for (int seq = 1; seq <= count; ++seq) {
    unsigned char packet[64] = {};
    auto* h = reinterpret_cast<icmphdr*>(packet);
    h->type = ICMP_ECHO;
    h->un.echo.id = htons(id);
    h->un.echo.sequence = htons(uint16_t(seq));
    std::memcpy(packet + sizeof(icmphdr), "quillmere tunnel test", 21);
    h->checksum = Checksum(packet, sizeof packet);
    ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
      int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                         .count());
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) break;
      unsigned char reply[256];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < int(sizeof(iphdr) + sizeof(icmphdr))) continue;
      const auto* ip = reinterpret_cast<const iphdr*>(reply);
      const auto* r = reinterpret_cast<const icmphdr*>(reply + ip->ihl * 4);
      if (from.sin_addr.s_addr == to.sin_addr.s_addr && r->type == ICMP_ECHOREPLY && ntohs(r->un.echo.id) == id &&
          ntohs(r->un.echo.sequence) == seq) {
        ++answered;
        break;
      }
    }
  }
  ::close(fd);
  return answered;
}

// Two network namespaces; this thread works in the first until the end.
class TNamespaces {
public:
  TNamespaces() {
    const std::string tag = std::to_string(::getpid());
    Client = "qm-e2e-" + tag + "-a";
    Site = "qm-e2e-" + tag + "-b";
    FOriginal = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (FOriginal < 0) {
      Error = "cannot open this thread's network namespace";
      return;
    }
    if (Shell("ip netns add " + Client + " 2>/dev/null") != 0 || Shell("ip netns add " + Site + " 2>/dev/null") != 0) {
      Error = "network namespaces cannot be made here (ip netns add failed)";
      return;
    }
    Shell("ip -n " + Client + " link set lo up");
    Shell("ip -n " + Site + " link set lo up");
    int fd = ::open(("/run/netns/" + Client).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
      Error = "cannot enter the network namespace " + Client;
      if (fd >= 0) ::close(fd);
      return;
    }
    ::close(fd);
    FEntered = true;
  }
  ~TNamespaces() {
    if (FEntered) ::setns(FOriginal, CLONE_NEWNET);
    if (FOriginal >= 0) ::close(FOriginal);
    Shell("ip netns del " + Site + " 2>/dev/null");
    Shell("ip netns del " + Client + " 2>/dev/null");
  }
  std::string Client, Site, Error;

private:
  int FOriginal = -1;
  bool FEntered = false;
};

// A program started in the background; stopped when this goes.
struct TBackground {
  pid_t Pid = -1;
  ~TBackground() {
    if (Pid <= 0) return;
    ::kill(Pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(Pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(Pid, SIGKILL);
  }
};

class EndToEndTunnel : public ClientFacadeTest {
protected:
  // A certificate for the site's OpenVPN server, signed by the client's CA,
  // with the server purpose OpenVPN's client asks for.
  bool MakeSiteCertificate(const std::string& dir) {
    const std::string caDir = TTestCA::Shared().Dir();
    std::ofstream(dir + "/ext.cnf") << "basicConstraints=CA:FALSE\n"
                                       "keyUsage=critical,digitalSignature,keyAgreement,keyEncipherment\n"
                                       "extendedKeyUsage=serverAuth\n";
    return Shell("cd '" + dir +
                 "' && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout site.key "
                 "-subj /CN=site-server -out site.csr 2>/dev/null && openssl x509 -req -in site.csr -CA '" +
                 TTestCA::Shared().CAFile + "' -CAkey '" + caDir + "/ca.key' -set_serial 4242 -days 2 "
                 "-extfile ext.cnf -out site.crt 2>/dev/null") == 0;
  }
  // Starts the site's OpenVPN server on 127.0.0.1:port (in our namespace).
  void StartSiteServer(const std::string& dir, int port, const std::string& device, TBackground& server) {
    Shell("cd '" + dir + "' || exit 1; openvpn --server 10.99.0.0 255.255.255.0 --topology subnet --proto udp --local "
          "127.0.0.1 --port " + std::to_string(port) + " --dev " + device + " --dev-type tun --ca '" +
          TTestCA::Shared().CAFile + "' --cert site.crt --key site.key --dh none --comp-lzo --disable-dco "
          "--verb 3 >server.log 2>&1 & echo $! >server.pid");
    server.Pid = std::atoi(ReadFile(dir + "/server.pid").c_str());
  }
};

}  // namespace

TEST_F(EndToEndTunnel, RealTunnelThroughTheRelayCarriesPings) {
  if (::geteuid() != 0) GTEST_SKIP() << "the real-tunnel test needs root for namespaces and TUN devices";
  if (::access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun: TUN devices cannot be made here";
  TNamespaces ns;
  if (!ns.Error.empty()) GTEST_SKIP() << ns.Error;
  ASSERT_EQ(Shell("command -v openvpn >/dev/null"), 0) << "openvpn is not installed (scripts/setup installs it)";

  const std::string siteDir = FRoot + "/site";
  CreateDirTree(siteDir);
  ASSERT_TRUE(MakeSiteCertificate(siteDir));
  const int sitePort = 11940;
  const std::string device = "qmsite0";
  TBackground server;  // stopped before the namespaces go
  StartSiteServer(siteDir, sitePort, device, server);
  ASSERT_GT(server.Pid, 0);
  ASSERT_TRUE(PumpUntil(
      [&] { return ReadFile(siteDir + "/server.log").find("Initialization Sequence Completed") != std::string::npos; },
      15000))
      << ReadFile(siteDir + "/server.log");
  // The server's device goes to the second namespace, with the server's address.
  ASSERT_EQ(Shell("ip link set " + device + " netns " + ns.Site), 0);
  ASSERT_EQ(Shell("ip -n " + ns.Site + " addr add 10.99.0.1/24 dev " + device + " && ip -n " + ns.Site +
                  " link set " + device + " up"),
            0);
  ASSERT_EQ(Ping("10.99.0.1", 1), 0) << "the site's address must not be reachable before the tunnel";

  TTestRelayServer relay;
  relay.SetSiteEndpoint("S1", "127.0.0.1", sitePort);
  relay.Configure([](TRelayScript& s) { s.SiteList = R"([{"SiteCode":"S1","SiteName":"One","Online":true}])"; });
  THelperRun helper(FRoot + "/app");
  TQM1ClientTiming timing = QuickClientTiming();
  timing.OpenVpn = TQM1OpenVpnTiming();
  TClientRecorder rec;
  auto client = NewClient({&relay}, rec, timing);
  ASSERT_TRUE(PumpUntil([&] { return client->Sites->Count() == 1; }));

  client->ConnectToSite("S1");
  ASSERT_TRUE(PumpUntil([&] { return rec.Has("SiteServerConnected") || client->ErrorText.size(); }, 30000))
      << ::testing::PrintToString(rec.Events) << "\n" << ReadFile(siteDir + "/server.log");
  ASSERT_EQ(client->ErrorText, "");
  EXPECT_EQ(client->State, 2);
  // Every step from 0 to 5, in order.
  std::vector<int> steps;
  for (auto& e : rec.Events)
    if (e.rfind("StateChanged 1 ", 0) == 0) {
      int step = std::atoi(e.c_str() + 15);
      if (steps.empty() || steps.back() != step) steps.push_back(step);
    }
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5})) << ::testing::PrintToString(rec.Events);
  EXPECT_EQ(client->OpenVpnHandler->LocalAddress, "10.99.0.2");
  EXPECT_TRUE(PumpForLine(relay, "CONNECTED-TO-SITE"));

  // Pings cross the tunnel to the other namespace and back.
  EXPECT_EQ(Ping("10.99.0.1", 3), 3);
  EXPECT_GE(relay.UdpForwarded(), 6u);

  // Disconnecting tears the tunnel down: its device goes, pings fail.
  const std::string tunnel = client->OpenVpnHandler->TapAdapterGuid;
  EXPECT_FALSE(tunnel.empty());
  client->DisconnectFromSite();
  EXPECT_TRUE(PumpUntil([&] { return Shell("ip link show " + tunnel + " >/dev/null 2>&1") != 0; }));
  EXPECT_EQ(Ping("10.99.0.1", 1), 0);
}
