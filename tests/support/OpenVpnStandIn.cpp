#include "OpenVpnStandIn.h"

#include "HelperCore.h"

#include <fstream>
#include <sys/stat.h>

namespace qmtest {

std::vector<std::string> RealOpenVpnClientOutput() {
  return {
      "OpenVPN 2.6.14 x86_64-pc-linux-gnu [SSL (OpenSSL)] [LZO] [LZ4] [EPOLL] [PKCS11] [MH/PKTINFO] [AEAD] [DCO]",
      "TCP/UDP: Preserving recently used remote address: [AF_INET]127.0.0.1:40000",
      "UDPv4 link remote: [AF_INET]127.0.0.1:40000",
      "TLS: Initial packet from [AF_INET]127.0.0.1:40000, sid=5ad0e3f1 8f4a9e2c",
      "VERIFY OK: depth=0, CN=site-server",
      "[site-server] Peer Connection Initiated with [AF_INET]127.0.0.1:40000",
      "PUSH: Received control message: 'PUSH_REPLY,route-gateway 10.99.0.1,topology subnet,ping 10,ping-restart "
      "120,ifconfig 10.99.0.2 255.255.255.0,peer-id 0,cipher AES-256-GCM'",
      "TUN/TAP device tun0 opened",
      "net_iface_mtu_set: mtu 1500 for tun0",
      "net_iface_up: set tun0 up",
      "net_addr_v4_add: 10.99.0.2/24 dev tun0",
      "Initialization Sequence Completed",
  };
}

std::string WriteOpenVpnStandIn(const std::string& dir, const std::vector<std::string>& output) {
  {
    std::ofstream out(dir + "/output.txt");
    for (auto& line : output) out << line << "\n";
  }
  const std::string script = dir + "/openvpn-stand-in";
  std::ofstream s(script);
  s << "#!/bin/sh\n"
       "rec='" << dir << "/runs'\n"
       "args=''\n"
       "while [ $# -gt 0 ]; do\n"
       "  if [ \"$1\" = --askpass ]; then echo \"pass=$(cat \"$2\")\" >>\"$rec\"; shift; else args=\"$args|$1\"; fi\n"
       "  shift\n"
       "done\n"
       "echo \"args=$args\" >>\"$rec\"\n"
       "while IFS= read -r line; do echo \"$line\"; sleep 0.02; done <'" << dir << "/output.txt'\n"
       "if [ ! -e \"$rec.once\" ]; then touch \"$rec.once\"; exit 0; fi\n"
       "exec sleep 30\n";
  s.close();
  ::chmod(script.c_str(), 0755);
  return script;
}

THelperRun::THelperRun(const std::string& programDir, const std::string& openvpn) {
  THelperOptions opt;
  opt.ProgramDir = programDir;
  opt.OpenVpnProgram = openvpn;
  FHelper = std::make_unique<TClientHelper>(opt);
  FThread = std::thread([this] { FHelper->Run(); });
}

THelperRun::~THelperRun() {
  FHelper->Stop();
  FThread.join();
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace qmtest
