#include "Threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
const std::thread::id gMainThreadId = std::this_thread::get_id();

struct SyncRequest {
  std::function<void()> Call;
  std::exception_ptr Error;
  bool Done = false;
};

struct SyncQueue {
  std::mutex Mutex;
  std::condition_variable MainWake;   // main thread: a request arrived or a worker ended
  std::condition_variable WorkerWake; // workers: their request ran
  std::deque<SyncRequest*> Pending;
  std::function<void()> Wake;
};

SyncQueue& Queue() {
  static SyncQueue* q = new SyncQueue;  // outlives static destruction of other units
  return *q;
}

void NotifyMain() {
  auto& q = Queue();
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> g(q.Mutex);
    wake = q.Wake;
  }
  q.MainWake.notify_all();
  if (wake) wake();
}
}  // namespace

uint32_t GetCurrentThreadId() { return uint32_t(::syscall(SYS_gettid)); }
bool IsMainThread() { return std::this_thread::get_id() == gMainThreadId; }

void SetWakeMainThread(std::function<void()> wake) {
  auto& q = Queue();
  std::lock_guard<std::mutex> g(q.Mutex);
  q.Wake = std::move(wake);
}

bool CheckSynchronize(uint32_t timeoutMs) {
  auto& q = Queue();
  std::deque<SyncRequest*> batch;
  {
    std::unique_lock<std::mutex> l(q.Mutex);
    if (q.Pending.empty() && timeoutMs > 0)
      q.MainWake.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return !q.Pending.empty(); });
    batch.swap(q.Pending);
  }
  for (SyncRequest* r : batch) {
    try {
      r->Call();
    } catch (...) {
      r->Error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> g(q.Mutex);
      r->Done = true;
    }
  }
  if (!batch.empty()) q.WorkerWake.notify_all();
  return !batch.empty();
}

void TThread::Synchronize(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  auto& q = Queue();
  SyncRequest req;
  req.Call = call;
  {
    std::lock_guard<std::mutex> g(q.Mutex);
    q.Pending.push_back(&req);
  }
  NotifyMain();
  {
    std::unique_lock<std::mutex> l(q.Mutex);
    q.WorkerWake.wait(l, [&] { return req.Done; });
  }
  if (req.Error) std::rethrow_exception(req.Error);
}

TThread::TThread() = default;

TThread::~TThread() {
  StopAndWait();
  if (FThread.joinable()) FThread.join();
}

void TThread::Start() {
  if (FStarted) throw EThread("Cannot call Start on a running or suspended thread");
  FStarted = true;
  FThread = std::thread([this] { Run(); });
}

void TThread::Terminate() {
  FTerminated = true;
  TerminatedSet();
}

void TThread::Run() {
  FThreadID = GetCurrentThreadId();
  try {
    Execute();
  } catch (...) {
    FFatal = std::current_exception();
  }
  if (OnTerminate) {
    try {
      Synchronize([this] { OnTerminate(this); });
    } catch (...) {
    }
  }
  FFinished = true;
  NotifyMain();
}

int TThread::WaitFor() {
  if (!FStarted) return ReturnValue;
  if (std::this_thread::get_id() == FThread.get_id()) throw EThread("Thread cannot wait for itself");
  if (IsMainThread()) {
    while (!FFinished.load()) CheckSynchronize(10);
  }
  if (FThread.joinable()) FThread.join();
  return ReturnValue;
}
