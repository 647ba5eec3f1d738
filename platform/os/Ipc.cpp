#include "Ipc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Classes.h"
#include "Folders.h"
#include "Mutex.h"
#include "SyncObjs.h"

namespace {

bool MakeSharedDir(const String& dir) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The mode is set after creation: changing the umask would race other threads.
  if (::mkdir(dir.c_str(), 0700) == 0) ::chmod(dir.c_str(), 01777);
  else if (errno != EEXIST) return false;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Milliseconds left of a time-out that started at 'start' (INFINITE stays so).
int PollTimeout(uint32_t timeoutMs, uint32_t start) {
  if (timeoutMs == INFINITE) return -1;
  uint32_t spent = TicksSince(start);
  return spent >= timeoutMs ? 0 : int(timeoutMs - spent);
}

void MakeWakePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) RaiseLastOSError();
}
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}
}  // namespace

bool FillUnixSocketAddress(const String& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

String GetRunDir() {
  const char* env = std::getenv("QM_RUN_DIR");
  if (env && *env) {
    String d = ExcludeTrailingPathDelimiter(env);
    CreateDirTree(d);
    return d;
  }
  if (MakeSharedDir("/run/quillmere")) {
    if (::access("/run/quillmere", W_OK | X_OK) == 0) return "/run/quillmere";
  }
  MakeSharedDir("/tmp/quillmere-run");
  return "/tmp/quillmere-run";
}

String NamedObjectPath(const String& name) {
  String kind, base = name;
  bool machineWide = true;
  if (StartsText("\\\\.\\pipe\\", name)) {
    kind = "pipe-";
    base = name.substr(9);
  } else {
    kind = "mutex-";
    if (StartsText("Global\\", name)) base = name.substr(7);
    else {
      // a mutex without "Global\" is the user's own: other users may not see or hold it
      machineWide = false;
      if (StartsText("Local\\", name)) base = name.substr(6);
    }
  }
  for (auto& c : base)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return (machineWide ? GetRunDir() : GetUserRunDir()) + "/" + kind + base + (kind == "mutex-" ? ".lock" : "");
}

int PipeErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ECONNREFUSED: return ERROR_FILE_NOT_FOUND;  // a socket file nobody serves
    case EAGAIN: return ERROR_PIPE_BUSY;
    case EACCES: case EPERM: return ERROR_ACCESS_DENIED;
    case EPIPE: case ECONNRESET: case ENOTCONN: return ERROR_PIPE_NOT_CONNECTED;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return e;
  }
}

// ---------------------------------------------------------------- named mutex

std::unique_ptr<TNamedMutex> TNamedMutex::Create(const String& name, bool& alreadyExisted) {
  String path = NamedObjectPath(name);
  // Every user of the machine must be able to open the lock files.
  auto openShared = [](const String& p) {
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) ::fchmod(fd, 0666);  // fails harmlessly on another user's file
    return fd;
  };
  int fd = openShared(path);
  int guard = fd >= 0 ? openShared(path + ".guard") : -1;
  if (fd < 0 || guard < 0) {
    int e = errno;
    CloseFd(fd);
    RaiseLastOSError(e);
  }
  // The guard serialises creators: between the exclusive test and the shared lock
  // nobody else may look.
  while (::flock(guard, LOCK_EX) != 0 && errno == EINTR) {
  }
  alreadyExisted = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  ::close(guard);  // releases the guard lock
  return std::unique_ptr<TNamedMutex>(new TNamedMutex(fd));
}

bool TNamedMutex::Exists(const String& name) {
  String path = NamedObjectPath(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

TNamedMutex::~TNamedMutex() { ::close(FFd); }

// ---------------------------------------------------------------- named pipe

TNamedPipe::TNamedPipe(int fd) : FFd(fd) {
  MakeWakePipe(FWake);
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(FFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
    FPeerUid = cred.uid;
    FPeerPid = cred.pid;
  }
}

TNamedPipe::~TNamedPipe() {
  CloseFd(FFd);
  CloseFd(FWake[0]);
  CloseFd(FWake[1]);
}

std::unique_ptr<TNamedPipe> TNamedPipe::Open(const String& name, int& errorCode) {
  errorCode = 0;
  sockaddr_un addr;
  if (!FillUnixSocketAddress(NamedObjectPath(name), addr)) {
    errorCode = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    errorCode = PipeErrorFromErrno(errno);
    return nullptr;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    errorCode = PipeErrorFromErrno(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<TNamedPipe>(new TNamedPipe(fd));
}

bool TNamedPipe::WaitNamedPipe(const String& name, uint32_t timeoutMs) {
  // No notification exists for "a server appeared": poll the socket file.
  uint32_t start = GetTickCount();
  String path = NamedObjectPath(name);
  while (true) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    int left = PollTimeout(timeoutMs, start);
    if (left == 0) return false;
    Sleep(uint32_t(std::min(left < 0 ? 20 : left, 20)));
  }
}

int TNamedPipe::WriteMessage(const String& msg) {
  if (FAborted) return ERROR_OPERATION_ABORTED;
  // A record of no bytes reads as 0, which is also how the peer's close reads.
  if (msg.empty()) return 0;
  uint32_t start = GetTickCount();
  while (true) {
    if (FAborted) return ERROR_OPERATION_ABORTED;
    ssize_t n = ::send(FFd, msg.data(), msg.size(), MSG_NOSIGNAL);
    if (n >= 0) return 0;
    int e = errno;
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EWOULDBLOCK) return e == EPIPE || e == ECONNRESET ? ERROR_NO_DATA : PipeErrorFromErrno(e);
    pollfd p[2] = {{FFd, POLLOUT, 0}, {FWake[0], POLLIN, 0}};
    ::poll(p, 2, PollTimeout(INFINITE, start));
  }
}

int TNamedPipe::ReadMessage(String& out, size_t maxLen, uint32_t timeoutMs) {
  out.clear();
  if (maxLen == 0) maxLen = 1;
  if (!FPending.empty()) {
    out = FPending.substr(0, maxLen);
    FPending.erase(0, out.size());
    return 0;
  }
  uint32_t start = GetTickCount();
  while (true) {
    if (FAborted) return ERROR_OPERATION_ABORTED;
    // Learn the whole message's length first, so a long one is not cut off.
    char probe;
    ssize_t len = ::recv(FFd, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (len > 0) {
      String msg(size_t(len), '\0');
      ssize_t n = ::recv(FFd, msg.data(), msg.size(), MSG_DONTWAIT);
      if (n < 0) return PipeErrorFromErrno(errno);
      msg.resize(size_t(n));
      out = msg.substr(0, maxLen);
      if (msg.size() > maxLen) FPending = msg.substr(maxLen);
      return 0;
    }
    // Our messages are never empty: a read of 0 bytes is the peer's close.
    if (len == 0) return ERROR_PIPE_NOT_CONNECTED;
    int e = errno;
    if (e == EINTR) continue;
    if (e != EAGAIN && e != EWOULDBLOCK) return PipeErrorFromErrno(e);
    int left = PollTimeout(timeoutMs, start);
    if (left == 0) return WAIT_TIMEOUT_CODE;
    pollfd p[2] = {{FFd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    ::poll(p, 2, left);
  }
}

void TNamedPipe::Abort() {
  FAborted = true;
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(FWake[1], &c, 1);
}

// ---------------------------------------------------------------- server

TNamedPipeServer::TNamedPipeServer(const String& name) : FPath(NamedObjectPath(name)) {
  sockaddr_un addr;
  if (!FillUnixSocketAddress(FPath, addr)) RaiseLastOSError(ENAMETOOLONG);
  // A socket file left by a server that died is replaced; a live one is not.
  {
    int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
      bool live = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      ::close(probe);
      if (live) RaiseLastOSError(ERROR_ALREADY_EXISTS);
    }
    struct stat st;
    if (::lstat(FPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(FPath.c_str());
  }
  FFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (FFd < 0) RaiseLastOSError();
  int r = ::bind(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (r == 0) ::chmod(FPath.c_str(), 0666);  // every user may connect
  if (r != 0 || ::listen(FFd, 4) != 0) {
    int e = errno;
    CloseFd(FFd);
    RaiseLastOSError(e);
  }
  MakeWakePipe(FWake);
}

TNamedPipeServer::~TNamedPipeServer() {
  if (FFd >= 0) ::unlink(FPath.c_str());
  CloseFd(FFd);
  CloseFd(FWake[0]);
  CloseFd(FWake[1]);
}

std::unique_ptr<TNamedPipe> TNamedPipeServer::Accept(uint32_t timeoutMs) {
  uint32_t start = GetTickCount();
  while (true) {
    int fd = ::accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) return std::unique_ptr<TNamedPipe>(new TNamedPipe(fd));
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) RaiseLastOSError();
    int left = PollTimeout(timeoutMs, start);
    if (left == 0) return nullptr;
    pollfd p[2] = {{FFd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    ::poll(p, 2, left);
    if (p[1].revents & POLLIN) return nullptr;
  }
}

void TNamedPipeServer::Abort() {
  char c = 1;
  [[maybe_unused]] ssize_t n = ::write(FWake[1], &c, 1);
}
