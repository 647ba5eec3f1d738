#include "uClientNetworkFunctions.h"

#include <arpa/inet.h>

bool RouteConflictsInTable(const std::vector<TIpForwardRow>& Rows, uint32_t AdapterIndex, const String& Address,
                           const String& Netmask) {
  uint32_t mask, address;
  if (!ParseIPv4(Netmask, mask) || !ParseIPv4(Address, address)) return false;
  const uint32_t net = address & mask;
  const uint32_t loopback = htonl(INADDR_LOOPBACK);
  for (const TIpForwardRow& row : Rows)
    if (row.IfIndex != AdapterIndex && row.NextHop != loopback && (row.Dest & mask) == net &&
        (row.Mask & mask) == mask)
      return true;
  return false;
}

bool RouteConflicts(const String& AdapterGuid, const String& Address, const String& Netmask) {
  uint32_t index;
  if (AdapterGuid.empty() || !GetAdapterIndex(AdapterGuid, index)) return false;
  std::vector<TIpForwardRow> rows;
  if (!GetIpForwardTable(rows)) return false;
  return RouteConflictsInTable(rows, index, Address, Netmask);
}
