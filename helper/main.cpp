// qm_client_helper: runs OpenVPN for the client on request through the helper pipe.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "Folders.h"
#include "HelperCore.h"

namespace {

void Usage(FILE* f) {
  std::fprintf(f,
               "usage: qm_client_helper --run-dir DIR [--program-dir DIR] [--openvpn PROGRAM]\n"
               "  --run-dir DIR      folder of the named pipes and mutexes (shared with the client)\n"
               "  --program-dir DIR  folder OpenVPN runs in; holds ca.crt (default: this program's folder)\n"
               "  --openvpn PROGRAM  the OpenVPN program to run (default: openvpn from PATH)\n");
}
}  // namespace

int main(int argc, char** argv) {
  THelperOptions options;
  options.ProgramDir = GetProgramDir();
  for (int i = 1; i < argc; ++i) {
    String a = argv[i];
    auto value = [&]() -> String {
      if (i + 1 >= argc) {
        Usage(stderr);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--run-dir") {
      ::setenv("QM_RUN_DIR", value().c_str(), 1);
    } else if (a == "--program-dir") {
      options.ProgramDir = value();
    } else if (a == "--openvpn") {
      options.OpenVpnProgram = value();
    } else {
      std::fprintf(stderr, "qm_client_helper: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  options.Log = [](const String& line) {
    std::fprintf(stderr, "qm_client_helper: %s\n", line.c_str());
    std::fflush(stderr);
  };
  // SIGTERM and SIGINT are taken by a thread of their own with sigwait, so that
  // stopping runs as ordinary code rather than inside a signal handler.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  TClientHelper helper(options);
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    helper.Stop();
  });
  int rc = 0;
  try {
    helper.Run();
  } catch (const Exception& e) {
    std::fprintf(stderr, "qm_client_helper: %s\n", e.Message().c_str());
    rc = 1;
  }
  // Wake the stopper if Run ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return rc;
}
