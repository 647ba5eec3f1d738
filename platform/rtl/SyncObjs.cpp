#include "SyncObjs.h"

#include <chrono>
#include <ctime>
#include <thread>

void TEvent::SetEvent() {
  // Notify while holding the lock: a waiter that wakes may destroy the event at
  // once, which must not happen while we still touch the condition variable.
  std::lock_guard<std::mutex> g(FMutex);
  FSignaled = true;
  if (FManualReset) FCond.notify_all();
  else FCond.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> g(FMutex);
  FSignaled = false;
}

bool TEvent::IsSignaled() {
  std::lock_guard<std::mutex> g(FMutex);
  return FSignaled;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> l(FMutex);
  auto ready = [this] { return FSignaled; };
  if (timeoutMs == INFINITE) {
    FCond.wait(l, ready);
  } else if (!FCond.wait_for(l, std::chrono::milliseconds(timeoutMs), ready)) {
    return wrTimeout;
  }
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

uint32_t GetTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
