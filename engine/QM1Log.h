// The structured log: the logging functions every thread calls, and the engine
// that writes the records into one binary file per day (QM1LogWriter.h).
//
//   Log("Control connection closed");
//   LogFmt("Connecting to %relayserver% port %port%", {host, 1194});
//   LogCat<TQM1OpenVpnCategory>(line);
//   PostLog(NewLog()->AddField("Site", code)->SetMessage("Site %site% selected"));
//   try { ... } catch (...) { LogException("TQM1Client.Connect"); }
//   SetThreadName("UDP relay");
//
// Templates keep their %name% placeholders; the n-th value belongs to the n-th
// placeholder and a reader substitutes them. Nothing here raises into the caller:
// a record that cannot be made or written is lost, never the caller's work.
//
// Categories are classes descending from TQM1LogCategory; a record refers to the
// class through the one object LogCategory<C>() returns. GetName gives the class's
// own name unless a category overrides it:
//
//   class TQM1OpenVpnCategory : public TQM1LogCategory {};
//
// Start: the process-wide engine starts before main runs (a static initialiser of
// this unit, which every program that logs links) and names the main thread
// "Main". QM_LOG_DISABLED=1 in the environment creates it disabled: no thread, no
// file, every call returns at once. A program that wants to choose its own log
// folder says QM_LOG_NO_AUTOSTART() once and calls StartLogging first in main.
// At process end the engine writes what was posted and ends the file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "SysUtils.h"
#include "Variants.h"

// ---------------------------------------------------------------- categories

class TQM1LogCategory {
public:
  virtual ~TQM1LogCategory() = default;
  // The name written into records: the class's own name unless overridden.
  virtual String GetName() const;
};

// Marks exception records.
class TQM1ExceptionCategory : public TQM1LogCategory {};

// The object that stands for category class C. It is never destroyed, so that
// records still queued at process end can name it.
template <class C>
const TQM1LogCategory& LogCategory() {
  static_assert(std::is_base_of_v<TQM1LogCategory, C>, "a log category descends from TQM1LogCategory");
  static const C& instance = *new C;
  return instance;
}

// ---------------------------------------------------------------- jobs

// The writer thread's state that jobs write through (file, string table, thread
// names, sequence counter); only the writer thread touches it.
class TQM1LogContext;

// Everything the writer thread runs. Once posted, a job belongs to the engine,
// which destroys it after it ran (or at once, when it is dropped).
class TQM1LogJob {
public:
  virtual ~TQM1LogJob() = default;
  // Writes the job's items to the current file; runs in the writer thread.
  virtual void Execute(TQM1LogContext& Context) = 0;

private:
  friend class TQM1LogEngine;
  TQM1LogJob* FNext = nullptr;
};

struct TQM1LogField {
  String Name;
  Variant Value;
};

enum class TQM1LogMessageKind : uint8_t { Message, Exception };

// Bytes kept inside the record up to a size, on the heap beyond it, so that a
// typical record costs its caller one allocation.
class TQM1LogBytes {
public:
  TQM1LogBytes() = default;
  ~TQM1LogBytes();
  TQM1LogBytes(const TQM1LogBytes&) = delete;
  TQM1LogBytes& operator=(const TQM1LogBytes&) = delete;
  const char* Data() const { return FData; }
  size_t Size() const { return FSize; }
  void Append(const void* Data, size_t Size);
  // Replaces the first Count bytes with Text.
  void ReplaceFront(size_t Count, std::string_view Text);
  void Clear();

private:
  void Reserve(size_t Capacity);
  char* FData = FInline;
  uint32_t FSize = 0;
  uint32_t FCapacity = sizeof FInline;
  char FInline[128];
};

// One log record: made in the logging thread, written by the writer thread.
class TQM1Log final : public TQM1LogJob {
public:
  TQM1Log(uintptr_t CodeAddress, uint32_t ThreadId, TDateTime Time);
  TQM1Log(uintptr_t CodeAddress, uint32_t ThreadId, TDateTime Time, std::string_view Message,
          const Variant* Values = nullptr, size_t Count = 0);

  // Chained record operations; each returns the record.
  TQM1Log* AddField(std::string_view Name, const Variant& Value);
  TQM1Log* SetMessage(std::string_view Text);
  TQM1Log* SetMessageFmt(std::string_view Text, std::initializer_list<Variant> Values);
  TQM1Log* SetMessageFmt(std::string_view Text, const TVariantArray& Values);
  TQM1Log* SetCategory(const TQM1LogCategory& Category);
  template <class C>
  TQM1Log* SetCategory() {
    return SetCategory(LogCategory<C>());
  }
  TQM1Log* SetExceptionMessage(std::string_view Text);
  // Empties message, values, fields and category.
  void Clear();

  uintptr_t CodeAddress() const { return FCodeAddress; }
  void SetCodeAddress(uintptr_t A) { FCodeAddress = A; }
  uint32_t ThreadId() const { return FThreadId; }
  TDateTime Time() const { return FTime; }
  void SetTime(TDateTime T) { FTime = T; }
  const TQM1LogCategory* Category() const { return FCategory; }
  std::string_view Message() const { return {FData.Data(), FMessageLength}; }
  TQM1LogMessageKind MessageKind() const { return FKind; }
  const std::vector<TQM1LogField>& Fields() const { return FFields; }

  void Execute(TQM1LogContext& Context) override;

  // Records come from a pool: the writer thread gives their memory back to the
  // logging threads, so logging rarely reaches the general allocator.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

private:
  void SetValues(std::string_view Text, const Variant* Values, size_t Count);
  void AddValue(const Variant& Value);

  uintptr_t FCodeAddress;
  TDateTime FTime;
  uint32_t FThreadId;
  TQM1LogMessageKind FKind = TQM1LogMessageKind::Message;
  uint32_t FMessageLength = 0;
  const TQM1LogCategory* FCategory = nullptr;
  std::vector<TQM1LogField> FFields;
  // The message text, then the positional values already reduced to what the
  // file holds (kinds the file has no item for are left out here). Last, so
  // that a short record touches few cache lines.
  TQM1LogBytes FData;
};

// Written when a thread names itself; later records of the thread carry the name.
class TQM1LogThreadNameJob final : public TQM1LogJob {
public:
  TQM1LogThreadNameJob(uint32_t ThreadId, std::string_view Name, TDateTime Time, uintptr_t CodeAddress)
      : FThreadId(ThreadId), FName(Name), FTime(Time), FCodeAddress(CodeAddress) {}
  void Execute(TQM1LogContext& Context) override;

private:
  uint32_t FThreadId;
  String FName;
  TDateTime FTime;
  uintptr_t FCodeAddress;
};

struct TQM1LogThreadInfo {
  uint32_t ThreadId = 0;
  String Name;  // UTF-8
};

// ---------------------------------------------------------------- engine

struct TQM1LogEngineOptions {
  // Base folders tried in order: the first that exists and in which
  // "Quillmere/Logfiles" exists or can be made, and can be written, holds the log.
  std::vector<String> BaseFolders;
  // When not empty, the log folder itself (made when missing); BaseFolders are
  // then not used.
  String LogFolder;
  String Description;   // file header and file names
  String ComputerName;  // file header
  uint32_t ProcessId = 0;
  // Local date and time now. Default: the system clock.
  std::function<TDateTime()> Clock;
  // When a file was created, in local time. Default: the file system's birth time,
  // else its modification time.
  std::function<bool(const String& FileName, TDateTime& Created)> FileCreationTime;
  bool Disabled = false;

  // The process's options: the common, then the per-user local application-data
  // folder; this program's description, host name and process id; disabled when
  // QM_LOG_DISABLED is set (to anything but "0").
  static TQM1LogEngineOptions Default();
};

class TQM1LogEngine {
public:
  explicit TQM1LogEngine(TQM1LogEngineOptions Options);
  // Shuts down (see Shutdown).
  ~TQM1LogEngine();
  TQM1LogEngine(const TQM1LogEngine&) = delete;
  TQM1LogEngine& operator=(const TQM1LogEngine&) = delete;

  // Starts the writer thread, unless it runs, the engine is disabled or shut down.
  void Start();
  // Writes everything posted so far, ends the file and stops the writer thread.
  // Jobs posted afterwards are dropped.
  void Shutdown();
  // Hands a job to the writer thread; the engine owns it from now on.
  void Post(TQM1LogJob* Job) noexcept;

  bool Disabled() const { return FOptions.Disabled; }
  // Accepting jobs: neither disabled nor shut down.
  bool Active() const { return !FOptions.Disabled && !FClosed.load(std::memory_order_relaxed); }
  TDateTime Now() const { return FOptions.Clock(); }
  // A record stamped with this engine's clock and the calling thread.
  TQM1Log* NewLog(uintptr_t CodeAddress);
  // The log folder, once the writer thread has found one (with "/" at the end).
  String LogFolder() const;

private:
  void Run();
  void Pass();
  void FindFolder();
  void OpenFile(TDateTime Now);
  void DeleteOldFiles();
  void Wake();
  TQM1LogJob* TakeAll();
  // Runs the jobs in posting order; answers how many ran.
  int RunJobs(TQM1LogJob* Stack);

  TQM1LogEngineOptions FOptions;
  std::unique_ptr<TQM1LogContext> FContext;
  std::thread FThread;
  bool FStarted = false;
  // Posted jobs, newest first; on a cache line of its own, since every logging
  // thread writes it.
  alignas(64) std::atomic<TQM1LogJob*> FHead{nullptr};
  alignas(64) std::atomic<bool> FClosed{false};
  // In a child made by fork: the writer thread and the file are the parent's,
  // so the child's engine takes no jobs and leaves both alone.
  bool FForked = false;
  friend void QM1LogForkedChild();
  std::mutex FWakeMutex;
  std::condition_variable FWakeCond;
  bool FSignaled = false;
  bool FTerminated = false;
  mutable std::mutex FFolderMutex;
  String FLogFolder;
  String FPrefix;  // log folder, description and one blank
  TDateTime FToday = 0;
  TDateTime FNextCleanup = 0;
};

// ---------------------------------------------------------------- global functions

// The process-wide engine, created on first use (started with the default options
// unless a program started it with its own).
TQM1LogEngine& LogEngine();
// Creates and starts the process-wide engine with these options and names the
// calling thread "Main"; call it from the main thread. False when the engine
// exists already.
bool StartLogging(const TQM1LogEngineOptions& Options);
// Writes what was posted, ends the file; later log calls are dropped. Runs by
// itself at process end.
void StopLogging();

// Text as a record carries a value that may be long (a relay's reply line can be
// megabytes): whole when it is at most MaxBytes long, else its first MaxBytes at
// most, cut at a whole UTF-8 character, and " ... (N bytes)" with its length.
String LogExcerpt(std::string_view Text, size_t MaxBytes = 2048);

// Makes the process-wide engine wait for StartLogging instead of starting before
// main (use once, at namespace scope, in one of the program's own source files).
#define QM_LOG_NO_AUTOSTART() \
  extern "C" bool QmLogAutoStart() { return false; }

// The workers of the logging functions below; call those, not these.
namespace qm1log {
void Log(std::string_view Msg) noexcept;
void LogFmt(std::string_view Msg, const Variant* Values, size_t Count) noexcept;
void LogCat(const TQM1LogCategory& Category, std::string_view Msg) noexcept;
TQM1Log* NewLog() noexcept;
void LogException(std::string_view Location) noexcept;
void LogExceptionObject(const std::exception* E, std::string_view Location) noexcept;
void SetThreadName(std::string_view Name) noexcept;
}  // namespace qm1log

// Each logging function is an inline shell around its worker, and the empty
// statement after the call keeps the call from being the caller's last act: the
// compiler would otherwise jump to the worker instead of calling it, and the
// worker's return address (the record's code address) would name the caller's
// caller, possibly in another module.
#define QM1LOG_SHELL [[gnu::always_inline]] inline
#define QM1LOG_KEEP_CALL() asm volatile("")

QM1LOG_SHELL void Log(std::string_view Msg) noexcept {
  qm1log::Log(Msg);
  QM1LOG_KEEP_CALL();
}
// Values in placeholder order: LogFmt("%site% on %port%", {site, 5900}).
QM1LOG_SHELL void LogFmt(std::string_view Msg, std::initializer_list<Variant> Values) noexcept {
  qm1log::LogFmt(Msg, Values.begin(), Values.size());
  QM1LOG_KEEP_CALL();
}
QM1LOG_SHELL void LogFmt(std::string_view Msg, const TVariantArray& Values) noexcept {
  qm1log::LogFmt(Msg, Values.data(), Values.size());
  QM1LOG_KEEP_CALL();
}
QM1LOG_SHELL void LogCat(const TQM1LogCategory& Category, std::string_view Msg) noexcept {
  qm1log::LogCat(Category, Msg);
  QM1LOG_KEEP_CALL();
}
template <class C>
QM1LOG_SHELL void LogCat(std::string_view Msg) noexcept {
  qm1log::LogCat(LogCategory<C>(), Msg);
  QM1LOG_KEEP_CALL();
}
// A new record (time, thread and calling code set) for the caller to fill and
// hand to PostLog. Never null.
QM1LOG_SHELL TQM1Log* NewLog() noexcept {
  TQM1Log* r = qm1log::NewLog();
  QM1LOG_KEEP_CALL();
  return r;
}
// Hands a job to the process-wide engine, which owns it from now on.
void PostLog(TQM1LogJob* Job) noexcept;
// Logs the exception being handled (call it in a catch block). The record's code
// address is that of the handler: C++ keeps no raise address.
QM1LOG_SHELL void LogException(std::string_view Location) noexcept {
  qm1log::LogException(Location);
  QM1LOG_KEEP_CALL();
}
// Logs a given exception object (null: "Unknown exception").
QM1LOG_SHELL void LogExceptionObject(const std::exception* E, std::string_view Location) noexcept {
  qm1log::LogExceptionObject(E, Location);
  QM1LOG_KEEP_CALL();
}
// Names the calling thread in the records that follow.
QM1LOG_SHELL void SetThreadName(std::string_view Name) noexcept {
  qm1log::SetThreadName(Name);
  QM1LOG_KEEP_CALL();
}
