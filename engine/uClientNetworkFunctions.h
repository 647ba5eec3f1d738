// The route-conflict test of a site connection: does a route on some other
// interface already claim the tunnel's network?
//
// The adapter is named by what OpenVPN reports when it opens its device. Here
// that is the TUN device's interface name ("tun0", from "TUN/TAP device tun0
// opened"), and the interface index is that interface's. An adapter given in the
// "{GUID}" form of a TAP adapter names no interface here, so the answer is false.
#pragma once

#include <cstdint>
#include <vector>

#include "RouteTable.h"
#include "SysUtils.h"

// True when a route of the kernel's IPv4 table conflicts with the network
// Address/Netmask of the adapter (see RouteConflictsInTable). False when the
// adapter is unknown, the table cannot be read or an address does not parse.
bool RouteConflicts(const String& AdapterGuid, const String& Address, const String& Netmask);

// The test over a given table: some row has an interface other than
// AdapterIndex, a next hop other than 127.0.0.1, a destination inside the
// network (Address and Netmask) and a mask that holds every bit of Netmask.
bool RouteConflictsInTable(const std::vector<TIpForwardRow>& Rows, uint32_t AdapterIndex, const String& Address,
                           const String& Netmask);
