// Log benchmark: what one logging call costs the calling thread, and how many
// records per second reach the file, for 1 and 4 logging threads; the same
// messages through spdlog's asynchronous logger as the reference.
//
//   qm_bench_log [--records N] [--log-dir DIR]
//
// Logs at least N message records through the process-wide log engine into DIR
// (made when missing), ends the engine in order so that every file there ends
// with its end tag, and leaves the files for inspection. spdlog's text goes to a
// temporary folder elsewhere, removed afterwards.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/QM1Log.h"
#include "platform/rtl/SyncObjs.h"

#ifdef QM_HAVE_SPDLOG
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

// The benchmark chooses its own log folder.
QM_LOG_NO_AUTOSTART();

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* const Hosts[] = {"relay-1", "relay-2", "relay-3", "relay-4"};
const char* const States[] = {"Idle", "Connecting", "Connected", "Closing"};

// The messages, as a program logs them: a few templates with numbers and short values.
void LogOne(int i) {
  switch (i & 3) {
    case 0: LogFmt("Connecting to %relayserver% port %port%", {Hosts[i & 3], 1194}); break;
    case 1: LogFmt("Site %site% is %state% after %ms% ms", {"S0042", States[(i >> 2) & 3], i % 5000}); break;
    case 2: LogFmt("UDP relay sent %bytes% bytes to peer %peer%", {i % 1500, i & 0xFFFF}); break;
    default: LogFmt("OpenVPN: %line%", {"Initialization Sequence Completed"}); break;
  }
}

#ifdef QM_HAVE_SPDLOG
void SpdlogOne(spdlog::logger& l, int i) {
  switch (i & 3) {
    case 0: l.info("Connecting to {} port {}", Hosts[i & 3], 1194); break;
    case 1: l.info("Site {} is {} after {} ms", "S0042", States[(i >> 2) & 3], i % 5000); break;
    case 2: l.info("UDP relay sent {} bytes to peer {}", i % 1500, i & 0xFFFF); break;
    default: l.info("OpenVPN: {}", "Initialization Sequence Completed"); break;
  }
}
#endif

struct TResult {
  double RecordsPerSecond = 0;
  double MedianNs = 0;
  double P99Ns = 0;
};

// Runs `threads` threads that call log(i) `perThread` times each, timing every
// call; `drain` returns once everything logged has been written.
template <class F, class D>
TResult Run(int threads, int perThread, F log, D drain) {
  std::vector<std::vector<uint32_t>> costs(static_cast<size_t>(threads));
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t) {
    ts.emplace_back([&, t] {
      auto& c = costs[size_t(t)];
      c.resize(size_t(perThread));
      ++ready;
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < perThread; ++i) {
        auto a = Clock::now();
        log(t * perThread + i);
        auto b = Clock::now();
        c[size_t(i)] = uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
      }
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  auto start = Clock::now();
  go = true;
  for (auto& t : ts) t.join();
  drain();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<uint32_t> all;
  for (auto& c : costs) all.insert(all.end(), c.begin(), c.end());
  TResult r;
  r.RecordsPerSecond = double(all.size()) / seconds;
  auto at = [&](double q) {
    size_t k = std::min(all.size() - 1, size_t(q * double(all.size())));
    std::nth_element(all.begin(), all.begin() + long(k), all.end());
    return double(all[k]);
  };
  r.MedianNs = at(0.5);
  r.P99Ns = at(0.99);
  return r;
}

// Runs on the writer thread after every record posted before it.
// The event is shared: the waiter may go on while SetEvent is still returning.
class TDrainJob : public TQM1LogJob {
public:
  explicit TDrainJob(std::shared_ptr<TEvent> e) : FEvent(std::move(e)) {}
  void Execute(TQM1LogContext&) override { FEvent->SetEvent(); }

private:
  std::shared_ptr<TEvent> FEvent;
};

void DrainLog() {
  auto done = std::make_shared<TEvent>();
  PostLog(new TDrainJob(done));
  done->WaitFor();
}

std::set<std::string> LogFiles(const std::string& dir) {
  std::set<std::string> s;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".qml") s.insert(e.path().string());
  return s;
}

void Print(const char* engine, int threads, const TResult& r) {
  std::printf("%-8s %7d %14.0f %16.0f %13.0f\n", engine, threads, r.RecordsPerSecond, r.MedianNs, r.P99Ns);
}

int Usage() {
  std::fprintf(stderr, "usage: qm_bench_log [--records N] [--log-dir DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long records = 1000000;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--records" && i + 1 < argc) {
      char* end = nullptr;
      records = std::strtol(argv[++i], &end, 10);
      if (!end || *end || records < 1 || records > 100000000) return Usage();
    } else if (a == "--log-dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      return Usage();
    }
  }
  if (dir.empty()) {
    char tmpl[] = "/tmp/qm-bench-log-XXXXXX";
    if (!::mkdtemp(tmpl)) return std::perror("mkdtemp"), 1;
    dir = tmpl;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) {
    std::fprintf(stderr, "qm_bench_log: cannot use log folder %s\n", dir.c_str());
    return 1;
  }
  dir = fs::absolute(dir).string();
  auto before = LogFiles(dir);

  TQM1LogEngineOptions opts = TQM1LogEngineOptions::Default();
  opts.Disabled = false;
  opts.LogFolder = dir;
  StartLogging(opts);

  const int threadCounts[] = {1, 4};
  std::vector<TResult> ours, theirs;
  for (int threads : threadCounts) {
    int perThread = int((records + threads - 1) / threads);
    ours.push_back(Run(threads, perThread, LogOne, DrainLog));
  }
  StopLogging();

  uintmax_t ourBytes = 0;
  int ourFiles = 0;
  for (const auto& f : LogFiles(dir)) {
    if (before.count(f)) continue;
    ourBytes += fs::file_size(f, ec);
    ++ourFiles;
  }

  uintmax_t theirBytes = 0;
#ifdef QM_HAVE_SPDLOG
  char tmpl[] = "/tmp/qm-bench-spdlog-XXXXXX";
  std::string spdDir = ::mkdtemp(tmpl) ? tmpl : "";
  if (!spdDir.empty()) {
    int run = 0;
    for (int threads : threadCounts) {
      int perThread = int((records + threads - 1) / threads);
      std::string file = spdDir + "/reference-" + std::to_string(run++) + ".log";
      spdlog::init_thread_pool(8192, 1);
      auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("bench", file);
      theirs.push_back(Run(
          threads, perThread, [&](int i) { SpdlogOne(*logger, i); },
          [&] {
            logger.reset();
            spdlog::shutdown();  // drains the queue and closes the file
          }));
      theirBytes += fs::file_size(file, ec);
    }
    fs::remove_all(spdDir, ec);
  }
#endif

  long total = 0;
  for (int threads : threadCounts) total += long((records + threads - 1) / threads) * threads;
  std::printf("log benchmark: %ld records per run, log folder %s\n", records, dir.c_str());
  std::printf("%-8s %7s %14s %16s %13s\n", "engine", "threads", "records/s", "call median ns", "call p99 ns");
  for (size_t k = 0; k < std::size(threadCounts); ++k) {
    Print("qm1log", threadCounts[k], ours[k]);
    if (k < theirs.size()) Print("spdlog", threadCounts[k], theirs[k]);
  }
  std::printf("qm1log files: %d, %ju bytes, %.1f bytes per record\n", ourFiles, ourBytes,
              double(ourBytes) / double(total));
  if (!theirs.empty())
    std::printf("spdlog text: %ju bytes, %.1f bytes per record\n", theirBytes, double(theirBytes) / double(total));
  else
    std::printf("spdlog reference: not built (libspdlog-dev missing)\n");
  return 0;
}
