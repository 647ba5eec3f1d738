// The client helper's work: serve the helper pipe, run OpenVPN with the client's
// arguments and send its output back, one line per message.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "SysUtils.h"

class TNamedPipe;

constexpr const char* HelperPipeName = "\\\\.\\pipe\\QuillmereRemoteClientHelper";
constexpr size_t HelperMessageLimit = 1024;

// What the client asked for, checked.
struct TOpenVpnRequest {
  std::vector<String> Args;  // OpenVPN's argv[1..], without the pass phrase
  String Passphrase;         // the key's pass phrase, when one was given
  bool HasPassphrase = false;
  String Error;              // not empty: refused, with the reason
};

// Splits the client's argument message into OpenVPN's words, takes the pass phrase
// out and refuses options that would let the caller run programs, load code, read
// other configuration or write files as the helper's user.
TOpenVpnRequest ParseClientRequest(const String& message);

// Cuts one output line into messages of at most limit bytes, preferring to cut
// after a comma or blank so that items of a long push reply stay whole.
std::vector<String> SplitOutputLine(const String& line, size_t limit = HelperMessageLimit);

struct THelperOptions {
  String ProgramDir;                 // OpenVPN runs here (the bare "ca.crt" is found here)
  String OpenVpnProgram = "openvpn"; // replaced by a scripted stand-in in tests
  std::function<void(const String&)> Log;  // one line per event; never given a secret
};

class TClientHelper {
public:
  explicit TClientHelper(THelperOptions options) : FOptions(std::move(options)) {}
  // Serves clients one at a time until Stop is called.
  void Run();
  void Stop();
  // Serves one connected client until it goes away or OpenVPN ends.
  void ServeClient(TNamedPipe& client);

private:
  void Log(const String& s) {
    if (FOptions.Log) FOptions.Log(s);
  }
  THelperOptions FOptions;
  std::atomic<bool> FStop{false};
  std::mutex FAbortLock;  // Stop may come from another thread (a signal handler's thread)
  std::function<void()> FAbortServer;
};
