#include "CrossProcess.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "Ipc.h"
#include "Mutex.h"
#include "Threads.h"

namespace crossprocess {

// A request packet longer than this is not ours.
constexpr size_t kMaxPacket = 4096;
// Stand-in handles live far above the window manager's own numbers.
constexpr uintptr_t kForeignBase = uintptr_t(1) << 62;
constexpr UINT kRunRequest = WM_USER + 0x7E01;

void Note(const String& text) {
  if (!std::getenv("QM_LOG_DISABLED")) std::fprintf(stderr, "cross-process windows: %s\n", text.c_str());
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Waits for fd to become readable for at most ms (or until wake is readable).
bool WaitReadable(int fd, int ms, int wake = -1) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  int r;
  do r = ::poll(p, wake >= 0 ? 2 : 1, ms);
  while (r < 0 && errno == EINTR);
  return r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !(wake >= 0 && p[1].revents);
}

std::vector<String> SplitLines(const String& s) {
  std::vector<String> out;
  size_t start = 0;
  for (;;) {
    size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl == String::npos ? String::npos : nl - start));
    if (nl == String::npos) return out;
    start = nl + 1;
  }
}

// Whole decimal numbers only (an optional minus sign, at most 20 digits).
bool ParseNumber(const String& s, int64_t& v) {
  if (s.empty() || s.size() > 21) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  errno = 0;
  char* end = nullptr;
  if (i) v = std::strtoll(s.c_str(), &end, 10);
  else v = int64_t(std::strtoull(s.c_str(), &end, 10));
  return errno == 0 && end && *end == '\0';
}

struct TRequest {
  String text, answer;
  bool done = false;
};

struct TState {
  std::mutex lock;
  std::condition_variable cond;
  std::set<String> classes;
  std::map<uint64_t, std::shared_ptr<TRequest>> requests;
  uint64_t nextRequest = 1;
  HWND runner = nullptr;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  String socketPath;
  std::thread server;
  // stand-in handles: number -> (socket path, the owner's handle number)
  std::map<uintptr_t, std::pair<String, uint64_t>> foreign;
  uintptr_t nextForeign = kForeignBase;
  String lastToken;

  ~TState() {
    if (server.joinable()) {
      char c = 0;
      if (::write(wake[1], &c, 1) < 0) {
      }
      server.join();
    }
    for (int fd : {listenFd, wake[0], wake[1]})
      if (fd >= 0) ::close(fd);
    if (!socketPath.empty()) ::unlink(socketPath.c_str());
  }
};

TState& S() {
  static TState s;
  return s;
}

bool MatchesPublished(HWND h, const String& cls, const String& title) {
  String c = GetClassName(h);
  if (!IsPublishedWindowClass(c)) return false;
  return SameText(c, cls) && (title.empty() || GetWindowText(h) == title);
}

// Looks among this process's top-level windows, hidden tool windows included.
HWND FindLocal(const String& cls, const String& title, bool publishedOnly) {
  HWND found = nullptr;
  for (HWND h = GetTopWindow(nullptr); h && !found; h = GetWindow(h, GW_HWNDNEXT)) {
    if (publishedOnly ? MatchesPublished(h, cls, title)
                      : SameText(GetClassName(h), cls) && (title.empty() || GetWindowText(h) == title))
      found = h;
  }
  return found;
}

// A handle number from a peer names one of our published top-level windows, or nothing.
HWND PublishedWindow(int64_t number) {
  HWND h = reinterpret_cast<HWND>(uintptr_t(number));
  if (!IsWindow(h) || (GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return nullptr;
  return IsPublishedWindowClass(GetClassName(h)) ? h : nullptr;
}

// Runs a request on the main thread; answers the text to send back.
String Run(const String& text) {
  std::vector<String> f = SplitLines(text);
  int64_t h = 0, m = 0, w = 0, l = 0;
  if (f.size() == 3 && f[0] == "FIND") {
    return std::to_string(uint64_t(reinterpret_cast<uintptr_t>(FindLocal(f[1], f[2], true))));
  }
  if (f.size() == 5 && f[0] == "SEND" && ParseNumber(f[1], h) && ParseNumber(f[2], m) && ParseNumber(f[3], w) &&
      ParseNumber(f[4], l) && m >= 0 && m <= 0xFFFF) {
    HWND wnd = PublishedWindow(h);
    if (!wnd) return "0";
    return std::to_string(int64_t(SendMessage(wnd, UINT(m), WPARAM(w), LPARAM(l))));
  }
  if (f.size() == 3 && f[0] == "RAISE" && ParseNumber(f[1], h)) {
    HWND wnd = PublishedWindow(h);
    if (!wnd) return "0";
    {
      std::lock_guard<std::mutex> g(S().lock);
      S().lastToken = f[2];
    }
    if (IsIconic(wnd)) ShowWindow(wnd, SW_RESTORE);
    else if (!IsWindowVisible(wnd)) ShowWindow(wnd, SW_SHOW);
    return SetForegroundWindow(wnd) ? "1" : "0";
  }
  Note("a malformed request was refused");
  return "0";
}

void RunPosted(uint64_t id) {
  std::shared_ptr<TRequest> r;
  {
    std::lock_guard<std::mutex> g(S().lock);
    auto it = S().requests.find(id);
    if (it == S().requests.end()) return;  // the peer has stopped waiting
    r = it->second;
  }
  String answer = "0";
  try {
    answer = Run(r->text);
  } catch (...) {
    Note("a request raised an exception");
  }
  std::lock_guard<std::mutex> g(S().lock);
  r->answer = answer;
  r->done = true;
  S().cond.notify_all();
}

// Hands a request to the main thread and waits (bounded) for its answer.
String RunOnMainThread(const String& text) {
  auto r = std::make_shared<TRequest>();
  r->text = text;
  std::unique_lock<std::mutex> g(S().lock);
  uint64_t id = S().nextRequest++;
  S().requests[id] = r;
  g.unlock();
  PostMessage(S().runner, kRunRequest, WPARAM(id), 0);
  g.lock();
  S().cond.wait_for(g, std::chrono::milliseconds(kForeignWindowTimeoutMs), [&] { return r->done; });
  S().requests.erase(id);
  return r->done ? r->answer : String("0");
}

void ServeConnection(int fd) {
  if (!PeerIsUs(fd)) {
    Note("a request from another user was refused");
    return;
  }
  if (!WaitReadable(fd, 1000, S().wake[0])) return;
  char buf[kMaxPacket + 1];
  ssize_t n = ::recv(fd, buf, sizeof buf, MSG_TRUNC);
  if (n <= 0) return;
  if (size_t(n) > kMaxPacket) {
    Note("an oversized request was refused");
    n = -1;
  }
  String answer = n < 0 ? String("0") : RunOnMainThread(String(buf, size_t(n)));
  ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
}

void Serve() {
  for (;;) {
    pollfd p[2] = {{S().listenFd, POLLIN, 0}, {S().wake[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    int fd = ::accept4(S().listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ServeConnection(fd);
    ::close(fd);
  }
}

void StartServer() {
  TState& s = S();
  if (s.listenFd >= 0) return;
  s.runner = AllocateHWnd([](TMessage& M) {
    if (M.Msg == kRunRequest) RunPosted(uint64_t(M.WParam));
  });
  s.socketPath = GetUserRunDir() + "/windows-" + std::to_string(::getpid());
  sockaddr_un addr;
  if (!FillUnixSocketAddress(s.socketPath, addr)) RaiseLastOSError(ENAMETOOLONG);
  ::unlink(s.socketPath.c_str());  // a dead process of ours with the same id
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) RaiseLastOSError();
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    int e = errno;
    ::close(fd);
    RaiseLastOSError(e);
  }
  if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    RaiseLastOSError();
  }
  s.listenFd = fd;
  s.server = std::thread(Serve);
}

// Sends one request to the process serving path; answers its text, or nothing.
bool Ask(const String& path, const String& request, String& answer) {
  sockaddr_un addr;
  if (!FillUnixSocketAddress(path, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    if (PeerIsUs(fd) && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()) &&
        WaitReadable(fd, int(kForeignWindowTimeoutMs))) {
      char buf[64];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        answer.assign(buf, size_t(n));
        ok = true;
      }
    }
  } else if (errno == ECONNREFUSED) {
    ::unlink(path.c_str());  // left behind by a process of ours that has gone
  }
  ::close(fd);
  return ok;
}

HWND MakeForeign(const String& path, uint64_t remote) {
  if (remote == 0) return nullptr;
  std::lock_guard<std::mutex> g(S().lock);
  for (auto& [h, target] : S().foreign)
    if (target.first == path && target.second == remote) return reinterpret_cast<HWND>(h);
  uintptr_t h = S().nextForeign;
  S().nextForeign += 4;
  S().foreign[h] = {path, remote};
  return reinterpret_cast<HWND>(h);
}

bool ForeignTarget(HWND wnd, String& path, uint64_t& remote) {
  std::lock_guard<std::mutex> g(S().lock);
  auto it = S().foreign.find(reinterpret_cast<uintptr_t>(wnd));
  if (it == S().foreign.end()) return false;
  path = it->second.first;
  remote = it->second.second;
  return true;
}

}  // namespace crossprocess


void PublishWindowClass(const String& className) {
  {
    std::lock_guard<std::mutex> g(crossprocess::S().lock);
    crossprocess::S().classes.insert(UpperCase(className));
  }
  crossprocess::StartServer();
}

void UnpublishWindowClass(const String& className) {
  std::lock_guard<std::mutex> g(crossprocess::S().lock);
  crossprocess::S().classes.erase(UpperCase(className));
}

bool IsPublishedWindowClass(const String& className) {
  std::lock_guard<std::mutex> g(crossprocess::S().lock);
  return crossprocess::S().classes.count(UpperCase(className)) != 0;
}

HWND FindWindow(const String& className, const String& title) {
  if (HWND h = crossprocess::FindLocal(className, title, false)) return h;
  // the request names class and title on lines of their own
  if (className.find('\n') != String::npos || title.find('\n') != String::npos) return nullptr;
  String dir;
  try {
    dir = GetUserRunDir();
  } catch (const std::exception&) {
    return nullptr;
  }
  const String own = "windows-" + std::to_string(::getpid());
  std::vector<String> peers;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      String name = e->d_name;
      if (name.rfind("windows-", 0) == 0 && name != own) peers.push_back(dir + "/" + name);
    }
    ::closedir(d);
  }
  for (const String& path : peers) {
    String answer;
    int64_t remote = 0;
    if (crossprocess::Ask(path, "FIND\n" + className + "\n" + title, answer) && crossprocess::ParseNumber(answer, remote) && remote != 0)
      return crossprocess::MakeForeign(path, uint64_t(remote));
  }
  return nullptr;
}

bool IsForeignWindow(HWND wnd) {
  if (reinterpret_cast<uintptr_t>(wnd) < crossprocess::kForeignBase) return false;
  std::lock_guard<std::mutex> g(crossprocess::S().lock);
  return crossprocess::S().foreign.count(reinterpret_cast<uintptr_t>(wnd)) != 0;
}

HWND ForeignWindowOf(HWND foreign, LRESULT remoteHandle) {
  String path;
  uint64_t remote = 0;
  if (!crossprocess::ForeignTarget(foreign, path, remote)) return nullptr;
  return crossprocess::MakeForeign(path, uint64_t(remoteHandle));
}

LRESULT SendToForeignWindow(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  String path, answer;
  uint64_t remote = 0;
  int64_t result = 0;
  if (!crossprocess::ForeignTarget(wnd, path, remote)) return 0;
  String request = "SEND\n" + std::to_string(remote) + "\n" + std::to_string(msg) + "\n" +
                   std::to_string(int64_t(w)) + "\n" + std::to_string(int64_t(l));
  if (!crossprocess::Ask(path, request, answer) || !crossprocess::ParseNumber(answer, result)) return 0;
  return LRESULT(result);
}

bool RaiseForeignWindow(HWND wnd) {
  String path, answer;
  uint64_t remote = 0;
  if (!crossprocess::ForeignTarget(wnd, path, remote)) return false;
  String token;
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char* v = std::getenv(name); v && *v && token.empty()) token = v;
  for (char& c : token)
    if (c == '\n') c = ' ';
  return crossprocess::Ask(path, "RAISE\n" + std::to_string(remote) + "\n" + token, answer) && answer == "1";
}

String LastActivationToken() {
  std::lock_guard<std::mutex> g(crossprocess::S().lock);
  return crossprocess::S().lastToken;
}

String PublishedWindowsSocket() {
  std::lock_guard<std::mutex> g(crossprocess::S().lock);
  return crossprocess::S().listenFd >= 0 ? crossprocess::S().socketPath : String();
}
