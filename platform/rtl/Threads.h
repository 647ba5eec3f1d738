// Threads with the class library's life cycle and main-thread synchronisation.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "Classes.h"
#include "SyncObjs.h"

uint32_t GetCurrentThreadId();  // the kernel's thread id, 32 bits
bool IsMainThread();
// Called when a worker queues a synchronised call; the GUI sets it to wake its
// event loop. Engine tests pump CheckSynchronize themselves.
void SetWakeMainThread(std::function<void()> wake);
// Runs the calls that workers handed to the main thread. Waits up to timeoutMs for
// one to arrive when none is queued. Answers whether any ran. Main thread only.
bool CheckSynchronize(uint32_t timeoutMs = 0);

// A worker thread: created suspended, then Start. Execute runs in the new thread;
// it should end soon after Terminated() turns true.
//
// A descendant whose Execute uses its own members must stop the thread in its own
// destructor (StopAndWait), because by the time ~TThread runs they are gone.
class TThread : public TObject {
public:
  TThread();
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  String ClassName() const override { return "TThread"; }

  void Start();
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  bool Started() const { return FStarted; }
  bool Finished() const { return FFinished.load(); }
  // Waits until Execute has returned. On the main thread it keeps running
  // CheckSynchronize, so a worker blocked in Synchronize cannot deadlock it.
  int WaitFor();
  void StopAndWait() {
    Terminate();
    if (FStarted) WaitFor();
  }
  uint32_t ThreadID() const { return FThreadID.load(); }
  // The exception that escaped Execute, if any.
  std::exception_ptr FatalException() const { return FFatal; }
  int ReturnValue = 0;
  // Runs on the main thread (through Synchronize) after Execute returned.
  std::function<void(TThread*)> OnTerminate;

  // Hands a call to the main thread and waits until it has run. An exception it
  // raises is raised again here. From the main thread it runs at once.
  static void Synchronize(const std::function<void()>& call);

protected:
  virtual void Execute() = 0;
  // Called in Terminate, on the caller's thread (to abort blocking I/O, say).
  virtual void TerminatedSet() {}

private:
  void Run();
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<uint32_t> FThreadID{0};
  bool FStarted = false;
  std::exception_ptr FFatal;
};
