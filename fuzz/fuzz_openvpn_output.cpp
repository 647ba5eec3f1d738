// OpenVPN's output as the client reads it: the helper cuts OpenVPN's standard
// output into lines and each line into messages of at most its message limit,
// and the tunnel handler reads every message as one chunk. Whatever OpenVPN
// prints (a site's pushed options come back in it), the handler's progress only
// rises, it is connected once per chunk that says so, every chunk is logged as
// it came, the pushed address and mask are single trimmed items, and the route
// test takes them without harm. The kernel's route table text goes through its
// reader as well, since the route test reads it on every chunk.
//
// Input layout: OpenVPN's output bytes as they are.
// fuzz-link: qm_engine qm_helper
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "HelperCore.h"
#include "Ipc.h"
#include "RouteTable.h"
#include "Threads.h"
#include "engine/uClientNetworkFunctions.h"
#include "engine/uClientOpenVpnInstanceHandler.h"

namespace {

struct TRecorder : IQM1OpenVpnClientSubscriber {
  std::vector<int> Steps;
  int Connected = 0;
  std::vector<String> Lines;
  std::vector<String> Errors;
  void VpnProgress(int Step) override { Steps.push_back(Step); }
  void VpnConnected() override { ++Connected; }
  void VpnReconnecting() override { std::abort(); }  // only the pipe says so, never a line
  void VpnLogLine(const String& Line) override { Lines.push_back(Line); }
  void VpnRouteConflict() override { std::abort(); }  // only the route test says so
  void VpnFatalError(const String& Text) override { Errors.push_back(Text); }
  void Clear() {
    Steps.clear();
    Connected = 0;
    Lines.clear();
    Errors.clear();
  }
};

// A private run folder for the helper mutex, so the handler's own thread finds
// it taken and ends at once; the handler is then fed by hand, as the main
// thread would feed it.
struct TIdleHandler {
  TRecorder Recorder;
  String Dir;
  std::unique_ptr<TNamedMutex> Taken;
  std::unique_ptr<TQM1OpenVpnClientInstanceHandler> Handler;
  TIdleHandler() {
    char dir[] = "/tmp/qm-fuzz-openvpn-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    Dir = dir;
    ::setenv("QM_RUN_DIR", dir, 1);
    bool existed = false;
    Taken = TNamedMutex::Create(OpenVpnHelperMutexName, existed);
    Handler = std::make_unique<TQM1OpenVpnClientInstanceHandler>(40000, "", "", &Recorder);
    while (!Handler->Finished()) CheckSynchronize(10);
    CheckSynchronize(0);
  }
  ~TIdleHandler() {
    Handler.reset();
    Taken.reset();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
};

bool IsTrimmedItem(const String& s) {
  if (s.find_first_of(",'") != String::npos) return false;
  return s.empty() || (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ');
}

void Feed(TIdleHandler& idle, const String& output) {
  TQM1OpenVpnClientInstanceHandler& h = *idle.Handler;
  TRecorder& rec = idle.Recorder;
  rec.Clear();
  h.State = 0;
  h.LocalAddress.clear();
  h.Netmask.clear();
  h.RouteGateway.clear();
  h.TapAdapterGuid.clear();

  // The helper's side: lines without their carriage return, cut into messages.
  std::vector<String> chunks;
  size_t from = 0;
  while (from < output.size()) {
    size_t nl = output.find('\n', from);
    String line = output.substr(from, nl == String::npos ? String::npos : nl - from);
    from = nl == String::npos ? output.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (String& part : SplitOutputLine(line)) {
      if (part.size() > HelperMessageLimit) std::abort();
      if (!part.empty()) chunks.push_back(std::move(part));
    }
  }

  int connected = 0;
  const std::vector<TIpForwardRow> rows = {{0x0000000A, 0x000000FF, 0x0100000A, 7},
                                          {0, 0, 0x0100A8C0, 2}};
  for (const String& chunk : chunks) {
    const String line = "14.12.2026 04:00:00 " + chunk;
    const size_t before = rec.Lines.size();
    h.HandleOutputLine(line);
    if (rec.Lines.size() != before + 1 || rec.Lines.back() != line) std::abort();
    if (line.find("Initialization Sequence Completed") != String::npos) ++connected;
    for (const String& e : rec.Errors)
      if (line.find(e) == String::npos) std::abort();  // an error names a piece of the line
    rec.Errors.clear();
    // The address is the first word (it may end in another control character,
    // which the route test's address reader refuses); the mask is the trimmed rest.
    if (h.LocalAddress.find_first_of(" ,'") != String::npos ||
        (!h.LocalAddress.empty() && static_cast<unsigned char>(h.LocalAddress.front()) <= ' ') ||
        !IsTrimmedItem(h.Netmask))
      std::abort();
    uint32_t address;
    for (const String* text : {&h.LocalAddress, &h.Netmask})
      if (ParseIPv4(*text, address) && text->find('\0') != String::npos) std::abort();  // all of it, or nothing
    (void)RouteConflictsInTable(rows, 2, h.LocalAddress, h.Netmask);
  }
  if (rec.Connected != connected) std::abort();
  int last = -1;
  for (int s : rec.Steps) {
    if (s < 0 || s > 5 || s < last) std::abort();
    last = s;
  }
  if (int(h.State) != (rec.Steps.empty() ? 0 : rec.Steps.back())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TIdleHandler idle;
  const String output(reinterpret_cast<const char*>(data), size);
  Feed(idle, output);
  (void)ParseProcNetRoute(output, [](const String& name) { return uint32_t(name.size()); });
  return 0;
}
