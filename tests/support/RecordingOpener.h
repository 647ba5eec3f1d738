// A stand-in for the desktop's opener: a small script put in $QM_SHELL_OPEN that
// records the arguments it was started with, so a test sees exactly what the
// opener would have been given. Header-only: the tests that use it link no
// support library.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qmtest {

class TRecordingOpener {
public:
  TRecordingOpener() {
    char dir[] = "/tmp/qm-opener-XXXXXX";
    FDir = ::mkdtemp(dir) ? dir : "/tmp";
    FScript = FDir + "/opener.sh";
    FRecord = FDir + "/record";
    // One line per argument, its bytes in hex, so nothing in it can be misread.
    std::ofstream(FScript) << "#!/bin/sh\n"
                              "n=0; while [ -e \"" << FRecord << "." << "$n\" ]; do n=$((n+1)); done\n"
                              "t=\"" << FRecord << ".tmp$$\"\n"
                              "echo \"$#\" > \"$t\"\n"
                              "for a; do printf '%s' \"$a\" | od -An -tx1 -v | tr -d ' \\n' >> \"$t\"; echo >> \"$t\"; done\n"
                              "mv \"$t\" \"" << FRecord << ".$n\"\n";
    ::chmod(FScript.c_str(), 0700);
    const char* old = std::getenv("QM_SHELL_OPEN");
    FHadOld = old != nullptr;
    if (old) FOld = old;
    ::setenv("QM_SHELL_OPEN", FScript.c_str(), 1);
  }
  ~TRecordingOpener() {
    if (FHadOld)
      ::setenv("QM_SHELL_OPEN", FOld.c_str(), 1);
    else
      ::unsetenv("QM_SHELL_OPEN");
    std::string cmd = "rm -rf '" + FDir + "'";
    if (FDir.rfind("/tmp/qm-opener-", 0) == 0) (void)std::system(cmd.c_str());
  }
  TRecordingOpener(const TRecordingOpener&) = delete;
  TRecordingOpener& operator=(const TRecordingOpener&) = delete;

  // The number of starts recorded so far (each opener writes its record whole).
  int Count() const {
    int n = 0;
    while (Exists(Record(n))) ++n;
    return n;
  }
  // Waits (up to ten seconds, the opener runs on its own) for the start number
  // `index` and answers its arguments; empty with a false `found` when none came.
  std::vector<std::string> Arguments(int index, bool* found = nullptr) const {
    for (int i = 0; i < 1000 && !Exists(Record(index)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (found) *found = Exists(Record(index));
    std::vector<std::string> args;
    std::ifstream in(Record(index));
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
      std::string arg;
      for (size_t i = 0; i + 1 < line.size(); i += 2) arg += char(std::stoi(line.substr(i, 2), nullptr, 16));
      args.push_back(arg);
    }
    return args;
  }
  int ArgumentCount(int index) const {
    Arguments(index);
    std::ifstream in(Record(index));
    int count = -1;
    in >> count;
    return count;
  }

private:
  std::string Record(int n) const { return FRecord + "." + std::to_string(n); }
  static bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  std::string FDir, FScript, FRecord, FOld;
  bool FHadOld = false;
};

}  // namespace qmtest
