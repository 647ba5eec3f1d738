// Synchronisation objects and the millisecond tick counter.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A recursive lock, as the class library's critical section is.
class TCriticalSection {
public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // BasicLockable, so std::lock_guard works.
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex FMutex;
};

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };
constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// An event with manual or automatic reset.
class TEvent {
public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : FManualReset(manualReset), FSignaled(initialState) {}
  void SetEvent();
  void ResetEvent();
  TWaitResult WaitFor(uint32_t timeoutMs = INFINITE);
  bool IsSignaled();

private:
  std::mutex FMutex;
  std::condition_variable FCond;
  bool FManualReset;
  bool FSignaled;
};

// Milliseconds since an arbitrary start, wrapping at 2^32. Compare two ticks by
// unsigned difference: TicksSince(start) stays right across the wrap.
uint32_t GetTickCount();
inline uint32_t TickDiff(uint32_t later, uint32_t earlier) { return later - earlier; }
inline uint32_t TicksSince(uint32_t start) { return GetTickCount() - start; }
void Sleep(uint32_t ms);
