// Made-up site lists for trying long lists: the relay server program's
// "--sites N" and the client start-up benchmark.
#pragma once

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qmtest {

// N sites as the relay's JSON reply: codes S0000001 up, every third one offline,
// in a shuffled order (the same each time), as a relay need not sort its reply.
inline std::string GeneratedSiteList(unsigned long n) {
  std::vector<unsigned long> order(n);
  for (unsigned long i = 0; i < n; ++i) order[i] = i + 1;
  std::mt19937 random(20240501);
  std::shuffle(order.begin(), order.end(), random);
  std::string json = "[";
  char item[160];
  for (unsigned long i : order) {
    std::snprintf(item, sizeof item,
                  R"(%s{"SiteCode":"S%07lu","SiteName":"Site %lu","Online":%s,"OnlineSince":"2024-05-01T08:00:00Z"})",
                  json.size() > 1 ? "," : "", i, i, i % 3 ? "true" : "false");
    json += item;
  }
  return json + "]";
}

}  // namespace qmtest
