#include "SessionEnd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "Forms.h"

namespace sessionend {

int gPipe[2] = {-1, -1};
constexpr UINT kSessionEnding = WM_USER + 0x7E02;

// Only what is safe in a signal handler: one byte into the pipe.
void OnSignal(int sig) {
  int saved = errno;
  unsigned char c = (unsigned char)sig;
  if (::write(gPipe[1], &c, 1) < 0) {
  }
  errno = saved;
}

}  // namespace sessionend

void EndSession() {
  // Never refused: the answers are asked for, as windows expect, and not heeded.
  BroadcastMessage(WM_QUERYENDSESSION, 0, 0);
  BroadcastMessage(WM_ENDSESSION, TRUE, 0);
  Application()->Terminate();
}

void InstallSessionEndHandler() {
  using namespace sessionend;
  if (gPipe[0] >= 0) return;
  if (::pipe2(gPipe, O_CLOEXEC) != 0) RaiseLastOSError();
  HWND wnd = AllocateHWnd([](TMessage& M) {
    if (M.Msg == kSessionEnding) EndSession();
  });
  // The reader lives as long as the process; it only posts into the queue.
  std::thread([wnd] {
    bool ending = false;
    for (;;) {
      unsigned char c;
      ssize_t n = ::read(gPipe[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      if (!ending) PostMessage(wnd, kSessionEnding, c, 0);
      ending = true;  // a second signal while ending changes nothing
    }
  }).detach();
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}
