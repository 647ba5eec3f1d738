// A scripted stand-in for OpenVPN, for tests that run the client helper without
// a real tunnel, and the output Debian's OpenVPN 2.6 prints at verb 3 while a
// client tunnel comes up (remote 127.0.0.1:40000, pushed address 10.99.0.2/24).
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

class TClientHelper;

namespace qmtest {

std::vector<std::string> RealOpenVpnClientOutput();

// Writes dir/openvpn-stand-in: it records its arguments in dir/runs (a line
// "pass=..." with the pass phrase it was handed through --askpass, then
// "args=|arg|arg..."), prints output a line at a time, and the first time ends
// right after it; later runs stay until they are stopped. Answers its path.
std::string WriteOpenVpnStandIn(const std::string& dir, const std::vector<std::string>& output);

// The client helper in this process, running `openvpn` (a stand-in's path, or the
// real program) in programDir; its threads, and the OpenVPN it starts, live in the
// network namespace of the thread that made it.
class THelperRun {
public:
  explicit THelperRun(const std::string& programDir, const std::string& openvpn = "openvpn");
  ~THelperRun();

private:
  std::unique_ptr<TClientHelper> FHelper;
  std::thread FThread;
};

// The lines of a text file (none when it does not exist).
std::vector<std::string> ReadLines(const std::string& file);

}  // namespace qmtest
