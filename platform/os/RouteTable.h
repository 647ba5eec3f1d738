// The kernel's IPv4 route table and interface indexes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "SysUtils.h"

// One IPv4 route. Addresses are in network byte order, as they sit in memory.
struct TIpForwardRow {
  uint32_t Dest = 0;
  uint32_t Mask = 0;
  uint32_t NextHop = 0;
  uint32_t IfIndex = 0;
};

// The interface index of a network interface by its name ("tun0"). False when
// there is no such interface.
bool GetAdapterIndex(const String& name, uint32_t& index);
// Reads the IPv4 route table. False when it cannot be read.
bool GetIpForwardTable(std::vector<TIpForwardRow>& rows);
// Parses the text of /proc/net/route; names are turned into indexes by ifIndex
// (rows of unknown interfaces get index 0).
std::vector<TIpForwardRow> ParseProcNetRoute(const String& text,
                                             const std::function<uint32_t(const String&)>& ifIndex);
// A dotted IPv4 address to network order, as inet_addr does ("255.255.255.255" is
// valid). False for anything else.
bool ParseIPv4(const String& text, uint32_t& address);
