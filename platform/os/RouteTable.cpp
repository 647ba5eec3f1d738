#include "RouteTable.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <net/if.h>
#include <sstream>

bool GetAdapterIndex(const String& name, uint32_t& index) {
  if (name.empty() || name.size() >= IF_NAMESIZE) return false;
  unsigned i = ::if_nametoindex(name.c_str());
  if (i == 0) return false;
  index = i;
  return true;
}

std::vector<TIpForwardRow> ParseProcNetRoute(const String& text,
                                             const std::function<uint32_t(const String&)>& ifIndex) {
  std::vector<TIpForwardRow> rows;
  std::istringstream in(text);
  String line;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {  // "Iface Destination Gateway Flags RefCnt Use Metric Mask ..."
      header = false;
      continue;
    }
    std::istringstream f(line);
    String iface, dest, gw, flags, refcnt, use, metric, mask;
    if (!(f >> iface >> dest >> gw >> flags >> refcnt >> use >> metric >> mask)) continue;
    // The kernel prints the addresses as the 32-bit value in memory, which is
    // already network order.
    TIpForwardRow r;
    r.Dest = uint32_t(std::strtoul(dest.c_str(), nullptr, 16));
    r.NextHop = uint32_t(std::strtoul(gw.c_str(), nullptr, 16));
    r.Mask = uint32_t(std::strtoul(mask.c_str(), nullptr, 16));
    r.IfIndex = ifIndex ? ifIndex(iface) : 0;
    rows.push_back(r);
  }
  return rows;
}

bool GetIpForwardTable(std::vector<TIpForwardRow>& rows) {
  std::ifstream f("/proc/net/route");
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  rows = ParseProcNetRoute(ss.str(), [](const String& name) {
    uint32_t i = 0;
    return GetAdapterIndex(name, i) ? i : 0u;
  });
  return true;
}

bool ParseIPv4(const String& text, uint32_t& address) {
  // The library reads up to a zero byte; text behind one would pass unseen.
  if (text.find('\0') != String::npos) return false;
  in_addr a;
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}
