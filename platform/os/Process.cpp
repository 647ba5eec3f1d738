#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "SyncObjs.h"

extern char** environ;

namespace {
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}
int Remaining(uint32_t timeoutMs, uint32_t start) {
  if (timeoutMs == INFINITE) return -1;
  uint32_t spent = TicksSince(start);
  return spent >= timeoutMs ? 0 : int(timeoutMs - spent);
}
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    CloseIfOpen(fd[0]);
    CloseIfOpen(fd[1]);
  }
};
}  // namespace

String FindProgram(const String& name) {
  if (name.empty()) return String();
  if (name.find('/') != String::npos) return ::access(name.c_str(), X_OK) == 0 ? name : String();
  const char* path = std::getenv("PATH");
  String p = path ? path : "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(':', i);
    if (j == String::npos) j = p.size();
    // An empty entry is the current folder.
    String dir = j > i ? p.substr(i, j - i) : String(".");
    String full = dir + "/" + name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
    i = j + 1;
  }
  return String();
}

std::vector<String> CurrentEnvironment() {
  std::vector<String> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::unique_ptr<TProcess> TProcess::Start(const TProcessStartInfo& info) {
  String program = FindProgram(info.Program);
  if (program.empty()) RaiseLastOSError(ENOENT);

  std::vector<String> env;
  if (info.InheritEnvironment) {
    env = CurrentEnvironment();
    for (auto& add : info.Environment) {
      String key = add.substr(0, add.find('=') + 1);
      std::erase_if(env, [&](const String& e) { return e.compare(0, key.size(), key) == 0; });
      env.push_back(add);
    }
  } else {
    env = info.Environment;
  }
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : info.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Pipe in, out, err;
  if (info.RedirectInput && ::pipe2(in.fd, O_CLOEXEC) != 0) RaiseLastOSError();
  if (info.RedirectOutput && ::pipe2(out.fd, O_CLOEXEC) != 0) RaiseLastOSError();
  if (info.RedirectError && !info.MergeErrorIntoOutput && ::pipe2(err.fd, O_CLOEXEC) != 0) RaiseLastOSError();

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 onto 0..2 clears close-on-exec on the copies only.
  if (info.RedirectInput) posix_spawn_file_actions_adddup2(&fa, in.fd[0], 0);
  else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (info.RedirectOutput) posix_spawn_file_actions_adddup2(&fa, out.fd[1], 1);
  else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (info.MergeErrorIntoOutput) posix_spawn_file_actions_adddup2(&fa, 1, 2);
  else if (info.RedirectError) posix_spawn_file_actions_adddup2(&fa, err.fd[1], 2);
  else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // Also descriptors our own parent leaked to us without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  if (!info.WorkingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&fa, info.WorkingDirectory.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc;
  if (info.Umask >= 0) {
    // posix_spawn has no umask attribute: the child inherits ours for the moment
    // of the spawn. Other threads' files made meanwhile only come out more private.
    static std::mutex umaskLock;
    std::lock_guard<std::mutex> g(umaskLock);
    mode_t old = ::umask(mode_t(info.Umask));
    rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
    ::umask(old);
  } else {
    rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  }
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) RaiseLastOSError(rc);

  std::unique_ptr<TProcess> p(new TProcess);
  p->FPid = pid;
  if (info.RedirectInput) {
    p->FIn = in.fd[1];
    in.fd[1] = -1;
    // A child that stops reading must not block us forever.
    ::fcntl(p->FIn, F_SETFL, ::fcntl(p->FIn, F_GETFL) | O_NONBLOCK);
  }
  if (info.RedirectOutput) {
    p->FOut = out.fd[0];
    out.fd[0] = -1;
  }
  if (info.RedirectError && !info.MergeErrorIntoOutput) {
    p->FErr = err.fd[0];
    err.fd[0] = -1;
  }
  return p;
}

TProcess::~TProcess() {
  CloseIfOpen(FIn);
  CloseIfOpen(FOut);
  CloseIfOpen(FErr);
  if (FPid > 0 && !FReaped) {
    int code;
    if (!WaitForExit(0, code)) {
      ::kill(FPid, SIGKILL);
      WaitForExit(INFINITE, code);
    }
  }
}

bool TProcess::WriteInput(const String& data, uint32_t timeoutMs) {
  if (FIn < 0) return false;
  uint32_t start = GetTickCount();
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(FIn, data.data() + done, data.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    int left = Remaining(timeoutMs, start);
    if (left == 0) return false;
    pollfd p{FIn, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return true;
}

void TProcess::CloseInput() { CloseIfOpen(FIn); }

int TProcess::ReadFrom(int& fd, String& out, size_t maxLen, uint32_t timeoutMs) {
  out.clear();
  if (fd < 0) return -1;
  pollfd p{fd, POLLIN, 0};
  int r = ::poll(&p, 1, timeoutMs == INFINITE ? -1 : int(timeoutMs));
  if (r <= 0) return 0;
  out.resize(maxLen ? maxLen : 4096);
  ssize_t n;
  do n = ::read(fd, out.data(), out.size());
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    out.clear();
    CloseIfOpen(fd);
    return -1;
  }
  out.resize(size_t(n));
  return 1;
}

int TProcess::ReadOutput(String& out, size_t maxLen, uint32_t timeoutMs) { return ReadFrom(FOut, out, maxLen, timeoutMs); }
int TProcess::ReadError(String& out, size_t maxLen, uint32_t timeoutMs) { return ReadFrom(FErr, out, maxLen, timeoutMs); }

bool TProcess::Communicate(const String& input, uint32_t timeoutMs, String* output, String* error, int& exitCode) {
  uint32_t start = GetTickCount();
  size_t written = 0;
  if (FIn >= 0 && input.empty()) CloseInput();
  while (FIn >= 0 || FOut >= 0 || FErr >= 0) {
    pollfd p[3];
    int n = 0, iIn = -1, iOut = -1, iErr = -1;
    if (FIn >= 0) { iIn = n; p[n++] = {FIn, POLLOUT, 0}; }
    if (FOut >= 0) { iOut = n; p[n++] = {FOut, POLLIN, 0}; }
    if (FErr >= 0) { iErr = n; p[n++] = {FErr, POLLIN, 0}; }
    int left = Remaining(timeoutMs, start);
    if (left == 0) return false;
    if (::poll(p, nfds_t(n), left) < 0 && errno != EINTR) return false;
    if (iIn >= 0 && (p[iIn].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(FIn, input.data() + written, input.size() - written);
      if (w > 0) written += size_t(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) CloseInput();
    }
    char buf[4096];
    auto drain = [&](int idx, int& fd, String* sink) {
      if (idx < 0 || !(p[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) {
        if (sink) sink->append(buf, size_t(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseIfOpen(fd);
      }
    };
    drain(iOut, FOut, output);
    drain(iErr, FErr, error);
  }
  return WaitForExit(uint32_t(std::max(0, Remaining(timeoutMs, start))), exitCode);
}

bool TProcess::WaitForExit(uint32_t timeoutMs, int& exitCode) {
  uint32_t start = GetTickCount();
  while (!FReaped) {
    int status = 0;
    pid_t r = ::waitpid(FPid, &status, WNOHANG);
    if (r == FPid) {
      FReaped = true;
      FExitCode = DecodeStatus(status);
      break;
    }
    if (r < 0 && errno != EINTR) {
      FReaped = true;  // not our child any more
      break;
    }
    int left = Remaining(timeoutMs, start);
    if (left == 0) return false;
    Sleep(uint32_t(left < 0 ? 5 : std::min(left, 5)));
  }
  exitCode = FExitCode;
  return true;
}

bool TProcess::Running() {
  int code;
  return !WaitForExit(0, code);
}

void TProcess::Detach() {
  CloseIfOpen(FIn);
  CloseIfOpen(FOut);
  CloseIfOpen(FErr);
  if (FPid > 0 && !FReaped) {
    pid_t pid = FPid;
    FReaped = true;
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

void TProcess::Signal(int sig) {
  if (FPid > 0 && !FReaped) ::kill(FPid, sig);
}

bool ShellOpen(const String& ADocument) {
  const char* opener = std::getenv("QM_SHELL_OPEN");
  TProcessStartInfo info;
  info.Program = opener && *opener ? opener : "xdg-open";
  info.Arguments = {ADocument};
  try {
    TProcess::Start(info)->Detach();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
