// qm_test_relay_server: the tests' relay server as a program of its own, for
// trying the client by hand and for the demonstration run. Test use only: its
// certificates are made at start, and it listens on a loopback address only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "RelayServer.h"
#include "TestCA.h"

using namespace qmtest;

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

const char* const SampleSites =
    R"([{"SiteCode":"PLANT-01","SiteName":"Pump station north","Online":true,"OnlineSince":"2024-05-01T08:00:00Z","ClientVpnParams":"--ping 10"},)"
    R"({"SiteCode":"PLANT-02","SiteName":"Water works","Online":true,"OnlineSince":"2024-05-02T09:30:00Z","ClientVpnParams":"--ping 10"},)"
    R"({"SiteCode":"LAB-7","SiteName":"Test bench","Online":false,"OnlineSince":"2024-04-20T12:00:00Z"}])";
const char* const SampleHistory =
    R"([{"HistoryID":1,"Timestamp":"2024-05-02T10:00:00Z","Action":"Connect","ClientCode":"C1","SiteCode":"PLANT-01"}])";
const char* const SampleReports =
    R"([{"ReportID":"r1","Timestamp":"2024-05-02T10:05:00Z","Username":"demo","TestResult":true,"TestReport":"all fine"}])";

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: qm_test_relay_server --pki DIR [options]\n"
               "  --pki DIR                 folder where the test PKI is made (CA, relay and client certificates)\n"
               "  --client-dir DIR          install the client's files: DIR/program/ca.crt, DIR/data/client.crt,\n"
               "                            DIR/data/client.key and the key's pass phrase in DIR/passphrase\n"
               "  --address IP              loopback address to listen on (127.0.0.0/8; default: a free one)\n"
               "  --sites JSON              the site list (default: three sample sites)\n"
               "  --site-endpoint CODE=IP:PORT  where the UDP flows of a site go (repeatable)\n"
               "Listens on TCP and UDP port 1194 until SIGINT or SIGTERM.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string pki, clientDir, address, sites = SampleSites;
  std::vector<std::string> endpoints;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage(stderr);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--pki") {
      pki = value();
    } else if (a == "--client-dir") {
      clientDir = value();
    } else if (a == "--address") {
      address = value();
    } else if (a == "--sites") {
      sites = value();
    } else if (a == "--site-endpoint") {
      endpoints.push_back(value());
    } else {
      std::fprintf(stderr, "qm_test_relay_server: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (pki.empty()) {
    Usage(stderr);
    return 2;
  }
  if (!address.empty() && address.rfind("127.", 0) != 0) {
    std::fprintf(stderr, "qm_test_relay_server: %s is no loopback address\n", address.c_str());
    return 2;
  }
  try {
    TTestCA ca(pki);
    if (!clientDir.empty()) {
      ca.InstallClientFiles(clientDir + "/program", clientDir + "/data");
      std::string file = clientDir + "/passphrase";
      ::unlink(file.c_str());
      std::ofstream(file) << ca.ClientPassphrase << "\n";
      ::chmod(file.c_str(), 0600);
    }
    TTestRelayServer server(address, ca);
    server.Configure([&](TRelayScript& s) {
      s.SiteList = sites;
      s.History = SampleHistory;
      s.TestReports = SampleReports;
    });
    for (const std::string& e : endpoints) {
      size_t eq = e.find('='), colon = e.rfind(':');
      if (eq == std::string::npos || colon == std::string::npos || colon < eq) {
        std::fprintf(stderr, "qm_test_relay_server: bad --site-endpoint %s\n", e.c_str());
        return 2;
      }
      server.SetSiteEndpoint(e.substr(0, eq), e.substr(eq + 1, colon - eq - 1), std::atoi(e.c_str() + colon + 1));
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::printf("listening %s port %d\n", server.Address().c_str(), server.Port());
    std::fflush(stdout);
    while (!gStop) ::usleep(100000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qm_test_relay_server: %s\n", e.what());
    return 1;
  }
  return 0;
}
