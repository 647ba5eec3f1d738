// Runs a fuzz target as an ordinary program, without libFuzzer: every file of the
// folders (and every file) named on the command line goes once through
// LLVMFuzzerTestOneInput, in name order. The test build runs each target over its
// stored corpus, past crashes included, so a fault found once stays found.
//
// A target reports a fault by aborting or trapping, or through a sanitizer; the
// input that did it is named on standard error before the process ends.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present only in sanitizer builds: called when a sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

char gReplayCurrent[4096];  // the input being run, for the fault handlers

void ReplayNameCurrent() {
  if (!gReplayCurrent[0]) return;
  const char prefix[] = "fuzz replay: the fault came from ";
  ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  ignored = write(STDERR_FILENO, gReplayCurrent, strlen(gReplayCurrent));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
}

void ReplayOnFatalSignal(int sig) {
  ReplayNameCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::vector<std::filesystem::path> ReplayInputsOf(const char* arg) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  if (fs::is_directory(arg)) {
    for (const auto& entry : fs::directory_iterator(arg))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  } else if (fs::is_regular_file(arg)) {
    files.push_back(arg);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
    return 2;
  }
  // SIGSEGV and SIGBUS stay with the sanitizers, which report them better.
  for (int sig : {SIGABRT, SIGILL, SIGTRAP, SIGFPE}) std::signal(sig, ReplayOnFatalSignal);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(ReplayNameCurrent);

  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::filesystem::path> files = ReplayInputsOf(argv[i]);
    if (files.empty()) {
      std::fprintf(stderr, "fuzz replay: no input in %s\n", argv[i]);
      return 2;
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", file.c_str());
        return 2;
      }
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A buffer of exactly the input's size, so a sanitizer sees a read past its end.
      auto data = std::make_unique<uint8_t[]>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), data.get());
      std::snprintf(gReplayCurrent, sizeof gReplayCurrent, "%s", file.c_str());
      LLVMFuzzerTestOneInput(data.get(), bytes.size());
      ++count;
    }
  }
  gReplayCurrent[0] = 0;
  std::printf("fuzz replay: %zu inputs ran\n", count);
  return 0;
}
