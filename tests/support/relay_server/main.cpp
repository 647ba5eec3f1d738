// qm_test_relay_server: the tests' relay server as a program of its own, for
// trying the client by hand and for the demonstration run. Test use only: its
// certificates are made at start, and it listens on a loopback address only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CertRelayServer.h"
#include "ClientHome.h"
#include "GeneratedSites.h"
#include "RelayServer.h"
#include "TestCA.h"

using namespace qmtest;

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: qm_test_relay_server --pki DIR [options]\n"
               "  --pki DIR                 folder where the test PKI is made (CA, relay and client certificates)\n"
               "  --client-dir DIR          install the client's files: DIR/program/ca.crt, DIR/data/client.crt,\n"
               "                            DIR/data/client.key and the key's pass phrase in DIR/passphrase\n"
               "  --client-home DIR         make DIR a home for the client program: the CA in its program folder,\n"
               "                            the client's certificate and key in its data folder, registry stores\n"
               "                            with this server as the machine-wide default relay list; prints one\n"
               "                            line \"env NAME=VALUE\" per variable that points the client there\n"
               "  --client-password TEXT    protect the client's key the client's way for the password TEXT\n"
               "                            (--client-home needs it; --client-dir without it: the test pass phrase)\n"
               "  --address IP              loopback address to listen on (127.0.0.0/8; default: a free one)\n"
               "  --sites JSON              the site list (default: three sample sites; history and test\n"
               "                            reports are sample data too)\n"
               "  --sites N                 N made-up sites (codes S0000001 up), in a shuffled order\n"
               "  --site-endpoint CODE=IP:PORT  where the UDP flows of a site go (repeatable)\n"
               "  --sign-requests           answer certificate requests (connections without a client\n"
               "                            certificate) at once with a certificate of the test CA\n"
               "Listens on TCP and UDP port 1194 until SIGINT or SIGTERM.\n");
}

// The client's files in DIR/program and DIR/data, and the key's pass phrase in
// DIR/passphrase: the test pass phrase, or the one the client makes of password.
void InstallClientDir(TTestCA& ca, const std::string& dir, bool hasPassword, const std::string& password) {
  std::string passphrase = ca.ClientPassphrase;
  if (hasPassword) {
    passphrase = ClientKeyPassphrase(password);
    ca.Client = ca.Issue("client-password", "/C=DE/O=Quillmere Test/CN=client.test", passphrase);
  }
  ca.InstallClientFiles(dir + "/program", dir + "/data");
  std::string file = dir + "/passphrase";
  ::unlink(file.c_str());
  std::ofstream(file) << passphrase << "\n";
  ::chmod(file.c_str(), 0600);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pki, clientDir, clientHome, clientPassword, address, sites;
  bool hasPassword = false, signRequests = false;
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
    } else if (a == "--client-home") {
      clientHome = value();
    } else if (a == "--client-password") {
      clientPassword = value();
      hasPassword = true;
    } else if (a == "--address") {
      address = value();
    } else if (a == "--sites") {
      sites = value();
      if (!sites.empty() && sites.find_first_not_of("0123456789") == std::string::npos) {
        // the client reads reply lines of up to 16 MB
        if (sites.size() > 6 || std::stoul(sites) > 150000) {
          std::fprintf(stderr, "qm_test_relay_server: --sites N takes at most 150000 sites\n");
          return 2;
        }
        sites = GeneratedSiteList(std::stoul(sites));
      }
    } else if (a == "--sign-requests") {
      signRequests = true;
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
  if (!clientHome.empty() && !hasPassword) {
    std::fprintf(stderr, "qm_test_relay_server: --client-home needs --client-password\n");
    return 2;
  }
  try {
    TTestCA ca(pki);
    if (!clientDir.empty()) InstallClientDir(ca, clientDir, hasPassword, clientPassword);
    std::unique_ptr<TTestRelayServer> served;
    if (signRequests) {
      auto certServer = std::make_unique<TTestCertRelayServer>(address, ca);
      certServer->ServeControlClients();
      certServer->SetAutoSign(true);
      served = std::move(certServer);
    } else {
      served = std::make_unique<TTestRelayServer>(address, ca);
    }
    TTestRelayServer& server = *served;
    server.Configure([&](TRelayScript& s) {
      UseSampleData(s);
      if (!sites.empty()) s.SiteList = sites;
    });
    if (!clientHome.empty()) {
      TClientHome home(clientHome);
      home.InstallClient(ca, clientPassword);
      home.SetDefaultRelays(server.Address());
      for (const auto& [name, value] : home.Environment()) std::printf("env %s=%s\n", name.c_str(), value.c_str());
    }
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
