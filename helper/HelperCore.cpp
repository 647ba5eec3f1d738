#include "HelperCore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ArgQuoting.h"
#include "Folders.h"
#include "Ipc.h"
#include "Process.h"
#include "SyncObjs.h"

namespace {

// Options that run a program, load code, read another configuration, open a
// management interface, or read or write a file of the caller's choosing.
const char* const kRefused[] = {
    "up", "down", "down-pre", "route-up", "route-pre-down", "ipchange", "script-security", "plugin",
    "config", "management", "log", "log-append", "status", "writepid", "cd", "chroot", "daemon",
    "tls-verify", "client-connect", "client-disconnect", "learn-address", "auth-user-pass-verify",
    "askpass", "iproute", "tls-export-cert", "replay-persist", "ifconfig-pool-persist", "tmp-dir",
    "dev-node", "setenv-safe", "inetd", "service", "auth-user-pass", "tls-crypt-v2-verify",
    "genkey", "providers", "pkcs11-providers",
};

// OpenVPN reads its argv, where every word that begins with "--" names an
// option whether the client quoted it or not.
bool NamesOption(const String& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

bool IsRefused(const String& name) {
  String n = LowerCase(name);
  for (const char* r : kRefused) {
    if (n == r) return true;
  }
  return StartsText("management-", n);
}

}  // namespace

TOpenVpnRequest ParseClientRequest(const String& message) {
  TOpenVpnRequest req;
  // Each word reaches OpenVPN as a C string: a zero byte would end it there and
  // hide the rest of the word from the checks below.
  if (message.find('\0') != String::npos) {
    req.Error = "the arguments must not hold a zero byte";
    return req;
  }
  auto words = SplitArguments(message);
  for (size_t i = 0; i < words.size(); ++i) {
    const TArgWord& w = words[i];
    bool isOption = !w.Quoted && NamesOption(w.Text);
    if (!isOption) {
      if (req.Args.empty()) {
        req.Error = "the arguments must begin with an option";
        return req;
      }
      if (NamesOption(w.Text) && IsRefused(w.Text.substr(2))) {
        req.Error = "option " + w.Text + " is not allowed by the client helper";
        req.Args.clear();
        return req;
      }
      req.Args.push_back(w.Text);
      continue;
    }
    String name = w.Text.substr(2);
    if (SameText(name, "passphrase")) {
      // The pass phrase is the one word behind the option (quoted when it holds blanks).
      req.HasPassphrase = true;
      req.Passphrase = i + 1 < words.size() ? words[++i].Text : String();
      continue;
    }
    if (IsRefused(name)) {
      req.Error = "option --" + name + " is not allowed by the client helper";
      req.Args.clear();
      return req;
    }
    req.Args.push_back(w.Text);
  }
  if (req.Args.empty()) req.Error = "no OpenVPN options were given";
  return req;
}

std::vector<String> SplitOutputLine(const String& line, size_t limit) {
  std::vector<String> parts;
  size_t pos = 0;
  while (line.size() - pos > limit) {
    size_t cut = pos + limit;
    // Prefer a cut after a comma, then after a blank, in the second half of the chunk.
    size_t comma = line.rfind(',', cut - 1);
    size_t blank = line.rfind(' ', cut - 1);
    if (comma != String::npos && comma >= pos + limit / 2) cut = comma + 1;
    else if (blank != String::npos && blank >= pos + limit / 2) cut = blank + 1;
    else {
      // Never cut inside a UTF-8 sequence.
      while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    }
    parts.push_back(line.substr(pos, cut - pos));
    pos = cut;
  }
  if (pos < line.size() || parts.empty()) parts.push_back(line.substr(pos));
  return parts;
}

namespace {

// Hands the pass phrase to OpenVPN through a FIFO that only we can open: the
// phrase never touches a disk, a command line or a process listing.
class TPassphraseFifo {
public:
  explicit TPassphraseFifo(const String& phrase) : FPhrase(phrase + "\n") {
    String dir = GetTempDir();
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
      String p = dir + "/askpass-" + std::to_string(::getpid()) + "-" + std::to_string(GetTickCount() + attempt);
      if (::mkfifo(p.c_str(), 0600) == 0) FPath = p;
      else if (errno != EEXIST) RaiseLastOSError();
    }
    if (FPath.empty()) RaiseLastOSError(EEXIST);
    FThread = std::thread([this] { Feed(); });
  }
  ~TPassphraseFifo() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    ::unlink(FPath.c_str());
    std::fill(FPhrase.begin(), FPhrase.end(), '\0');
  }
  const String& Path() const { return FPath; }

private:
  void Feed() {
    uint32_t start = GetTickCount();
    while (!FStop && TicksSince(start) < 120000) {
      int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {  // ENXIO until OpenVPN opens it for reading
        Sleep(20);
        continue;
      }
      ::fcntl(fd, F_SETFL, 0);
      [[maybe_unused]] ssize_t n = ::write(fd, FPhrase.data(), FPhrase.size());
      ::close(fd);
      ::unlink(FPath.c_str());
      return;
    }
  }
  String FPhrase;
  String FPath;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

}  // namespace

void TClientHelper::ServeClient(TNamedPipe& client) {
  Log(Format("Client connected: uid %u, pid %d", unsigned(client.PeerUid()), int(client.PeerPid())));
  String message;
  int rc = client.ReadMessage(message, 1 << 20, 10000);
  if (rc != 0) {
    Log(Format("No arguments received (error %d)", rc));
    return;
  }
  TOpenVpnRequest req = ParseClientRequest(message);
  std::fill(message.begin(), message.end(), '\0');
  if (!req.Error.empty()) {
    Log("Refused: " + req.Error);
    client.WriteMessage("ERROR: " + req.Error);
    // Keep the connection until the client gives up, so it does not loop on us.
    String ignored;
    while (!FStop && client.ReadMessage(ignored, HelperMessageLimit, 500) != ERROR_PIPE_NOT_CONNECTED) {
    }
    return;
  }

  std::unique_ptr<TPassphraseFifo> fifo;
  TProcessStartInfo info;
  info.Program = FOptions.OpenVpnProgram;
  info.Arguments = req.Args;
  if (req.HasPassphrase) {
    fifo = std::make_unique<TPassphraseFifo>(req.Passphrase);
    info.Arguments.push_back("--askpass");
    info.Arguments.push_back(fifo->Path());
  }
  std::fill(req.Passphrase.begin(), req.Passphrase.end(), '\0');
  info.WorkingDirectory = FOptions.ProgramDir;
  info.RedirectOutput = true;
  info.MergeErrorIntoOutput = true;
  std::unique_ptr<TProcess> vpn;
  try {
    vpn = TProcess::Start(info);
  } catch (const Exception& e) {
    Log("Cannot start OpenVPN: " + e.Message());
    client.WriteMessage("ERROR: cannot start OpenVPN: " + e.Message());
    return;
  }
  Log(Format("OpenVPN started, pid %d", int(vpn->Pid())));

  String pending;
  auto sendLine = [&](String line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (auto& part : SplitOutputLine(line)) client.WriteMessage(part);
  };
  bool clientGone = false;
  while (!FStop) {
    String chunk;
    int r = vpn->ReadOutput(chunk, 4096, 200);
    if (r > 0) {
      pending += chunk;
      size_t nl;
      while ((nl = pending.find('\n')) != String::npos) {
        sendLine(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
    } else if (r < 0) {
      break;  // OpenVPN closed its output: it has ended
    }
    String ignored;
    if (client.ReadMessage(ignored, HelperMessageLimit, 0) == ERROR_PIPE_NOT_CONNECTED) {
      clientGone = true;
      break;
    }
  }
  if (!pending.empty() && !clientGone) sendLine(pending);
  int code = 0;
  if (!vpn->WaitForExit(0, code)) {
    vpn->Signal(SIGTERM);
    if (!vpn->WaitForExit(5000, code)) {
      vpn->Signal(SIGKILL);
      vpn->WaitForExit(INFINITE, code);
    }
  }
  Log(Format("OpenVPN ended with code %d%s", code, clientGone ? " (client went away)" : ""));
}

void TClientHelper::Run() {
  TNamedPipeServer server(HelperPipeName);
  {
    std::lock_guard<std::mutex> g(FAbortLock);
    FAbortServer = [&server] { server.Abort(); };
  }
  Log("Serving " + server.Path());
  while (!FStop) {
    auto client = server.Accept(500);
    if (!client) continue;
    ServeClient(*client);
  }
  std::lock_guard<std::mutex> g(FAbortLock);
  FAbortServer = nullptr;
}

void TClientHelper::Stop() {
  FStop = true;
  std::lock_guard<std::mutex> g(FAbortLock);
  if (FAbortServer) FAbortServer();
}
