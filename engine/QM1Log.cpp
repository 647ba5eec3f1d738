#include "QM1Log.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dirent.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <unordered_map>

#include "QM1LogWriter.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/Folders.h"
#include "platform/os/SysInfo.h"
#include "platform/rtl/Threads.h"

#define QM_CALLER() reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)))

namespace {

// The local date and time, to the millisecond. The offset from UTC is asked of
// the system once a minute per thread: asking it for every record would make
// every logging thread queue on the C library's time-zone lock.
TDateTime LocalNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  thread_local int64_t cachedMinute = INT64_MIN;
  thread_local int64_t offsetSeconds = 0;
  int64_t minute = ts.tv_sec >= 0 ? ts.tv_sec / 60 : (ts.tv_sec - 59) / 60;
  if (minute != cachedMinute) {
    struct tm tmv;
    time_t t = ts.tv_sec;
    ::localtime_r(&t, &tmv);
    offsetSeconds = tmv.tm_gmtoff;
    cachedMinute = minute;
  }
  int64_t ms = (int64_t(ts.tv_sec) + offsetSeconds) * 1000 + ts.tv_nsec / 1000000;
  int64_t day = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  int64_t msOfDay = ms - day * 86400000;
  // As EncodeDateTime builds it: whole days since 1899-12-30 plus the day's fraction.
  return double(day + 25569) + double(msOfDay) / MSecsPerDay;
}

uint32_t CurrentThreadId() {
  thread_local uint32_t id = GetCurrentThreadId();
  return id;
}

bool FileCreationLocalTime(const String& FileName, TDateTime& Created) {
  int64_t unixSeconds;
  if (!GetFileCreationTime(FileName, unixSeconds)) return false;
  Created = UnixToLocalDateTime(unixSeconds);
  return true;
}

String Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  String r = (status == 0 && d) ? String(d) : String(name);
  std::free(d);
  return r;
}

// A description as part of a file name: no folder separators or control
// characters, and short enough to leave room for the date and the extension.
String FileNamePart(const String& description) {
  String s;
  for (char c : description) {
    unsigned char u = static_cast<unsigned char>(c);
    s += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  constexpr size_t maxBytes = 200;
  if (s.size() > maxBytes) {
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    s.resize(cut);
  }
  return s;
}

// "yyyymmdd hhnnsszzz"
String FileNameTime(TDateTime t) {
  int y, mo, d, h, n, s, ms;
  DecodeDateTime(t, y, mo, d, h, n, s, ms);
  return Format("%04d%02d%02d %02d%02d%02d%03d", y, mo, d, h, n, s, ms);
}

bool Writable(const String& dir) { return DirectoryExists(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool MakeDir(const String& dir) { return DirectoryExists(dir) || ::mkdir(dir.c_str(), 0755) == 0 || DirectoryExists(dir); }

// Positional values inside a record, already reduced to what the file holds:
// the file's tag for the kind, then the payload; strings as length and bytes.
enum : uint8_t {
  pvInteger = ltParamInteger,
  pvDateTime = ltParamDateTime,
  pvFloat = ltParamFloat,
  pvBoolean = ltParamBoolean,
  pvString = ltParamString,
};

}  // namespace

// ---------------------------------------------------------------- categories

String TQM1LogCategory::GetName() const { return Demangle(typeid(*this).name()); }

// ---------------------------------------------------------------- record bytes

TQM1LogBytes::~TQM1LogBytes() {
  if (FData != FInline) delete[] FData;
}

void TQM1LogBytes::Reserve(size_t Capacity) {
  if (Capacity <= FCapacity) return;
  size_t cap = size_t(FCapacity) * 2;
  if (cap < Capacity) cap = Capacity;
  char* p = new char[cap];
  std::memcpy(p, FData, FSize);
  if (FData != FInline) delete[] FData;
  FData = p;
  FCapacity = uint32_t(cap);
}

void TQM1LogBytes::Append(const void* Data, size_t Size) {
  if (Size == 0) return;
  Reserve(FSize + Size);
  std::memcpy(FData + FSize, Data, Size);
  FSize += uint32_t(Size);
}

void TQM1LogBytes::ReplaceFront(size_t Count, std::string_view Text) {
  size_t rest = FSize - Count;
  Reserve(Text.size() + rest);
  std::memmove(FData + Text.size(), FData + Count, rest);
  if (!Text.empty()) std::memcpy(FData, Text.data(), Text.size());
  FSize = uint32_t(Text.size() + rest);
}

void TQM1LogBytes::Clear() { FSize = 0; }

// ---------------------------------------------------------------- record memory

namespace {

struct TFreeBlock {
  TFreeBlock* Next;
};

// Blocks given back, newest first. Any thread pushes one at a time; a logging
// thread takes the whole stack at once into its own cache, so no block is ever
// taken while another thread looks at it.
alignas(64) constinit std::atomic<TFreeBlock*> gFreeBlocks{nullptr};
// Blocks kept in the pool (shared stack and thread caches together), bounded so
// that a burst does not hold its memory for ever. Logging threads count what
// they take in batches, to keep off this line.
alignas(64) constinit std::atomic<int> gPooledBlocks{0};
constexpr int MaxPooledBlocks = 16384;

struct TBlockCache {
  TFreeBlock* Head = nullptr;
  int Taken = 0;  // blocks taken and not yet counted off gPooledBlocks
  void Settle() {
    if (Taken) gPooledBlocks.fetch_sub(Taken, std::memory_order_relaxed);
    Taken = 0;
  }
  ~TBlockCache() {
    // A thread that ends hands its blocks back.
    while (Head) {
      TFreeBlock* b = Head;
      Head = b->Next;
      ++Taken;
      ::operator delete(b);
    }
    Settle();
  }
};
thread_local TBlockCache tBlockCache;

}  // namespace

void* TQM1Log::operator new(size_t Size) {
  if (Size == sizeof(TQM1Log)) {
    TBlockCache& cache = tBlockCache;
    if (!cache.Head) {
      cache.Settle();
      cache.Head = gFreeBlocks.exchange(nullptr, std::memory_order_acquire);
    }
    if (TFreeBlock* b = cache.Head) {
      cache.Head = b->Next;
      if (++cache.Taken >= 256) cache.Settle();
      return b;
    }
  }
  return ::operator new(Size);
}

void TQM1Log::operator delete(void* P, size_t Size) noexcept {
  if (!P) return;
  if (Size != sizeof(TQM1Log) || gPooledBlocks.load(std::memory_order_relaxed) >= MaxPooledBlocks) {
    ::operator delete(P);
    return;
  }
  gPooledBlocks.fetch_add(1, std::memory_order_relaxed);
  auto* b = static_cast<TFreeBlock*>(P);
  b->Next = gFreeBlocks.load(std::memory_order_relaxed);
  while (!gFreeBlocks.compare_exchange_weak(b->Next, b, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

// ---------------------------------------------------------------- records

TQM1Log::TQM1Log(uintptr_t CodeAddress, uint32_t ThreadId, TDateTime Time)
    : FCodeAddress(CodeAddress), FTime(Time), FThreadId(ThreadId) {}

TQM1Log::TQM1Log(uintptr_t CodeAddress, uint32_t ThreadId, TDateTime Time, std::string_view Message,
                 const Variant* Values, size_t Count)
    : FCodeAddress(CodeAddress), FTime(Time), FThreadId(ThreadId) {
  SetValues(Message, Values, Count);
}

void TQM1Log::SetValues(std::string_view Text, const Variant* Values, size_t Count) {
  FData.Clear();
  FData.Append(Text.data(), Text.size());
  FMessageLength = uint32_t(Text.size());
  for (size_t i = 0; i < Count; ++i) AddValue(Values[i]);
}

void TQM1Log::AddValue(const Variant& Value) {
  uint8_t buf[16];
  switch (QM1LogValueKind(Value)) {
    case TQM1LogValueKind::Integer: {
      int32_t v = int32_t(Value.RawInt());
      buf[0] = pvInteger;
      std::memcpy(buf + 1, &v, 4);
      FData.Append(buf, 5);
      break;
    }
    case TQM1LogValueKind::DateTime:
    case TQM1LogValueKind::Float: {
      double v = QM1LogValueFloat(Value);
      buf[0] = QM1LogValueKind(Value) == TQM1LogValueKind::DateTime ? pvDateTime : pvFloat;
      std::memcpy(buf + 1, &v, 8);
      FData.Append(buf, 9);
      break;
    }
    case TQM1LogValueKind::Boolean:
      buf[0] = pvBoolean;
      buf[1] = Value.RawInt() != 0;
      FData.Append(buf, 2);
      break;
    case TQM1LogValueKind::String: {
      auto put = [&](std::string_view s) {
        uint32_t n = uint32_t(s.size());
        buf[0] = pvString;
        std::memcpy(buf + 1, &n, 4);
        FData.Append(buf, 5);
        FData.Append(s.data(), s.size());
      };
      if (Value.VType() == varString) put(Value.RawString());
      else put(QM1LogValueText(Value));
      break;
    }
    case TQM1LogValueKind::None:
      break;
  }
}

TQM1Log* TQM1Log::AddField(std::string_view Name, const Variant& Value) {
  try {
    if (FFields.size() == FFields.capacity()) FFields.reserve(FFields.size() + 10);
    FFields.push_back(TQM1LogField{String(Name), Value});
  } catch (...) {
    // A field that cannot be kept is left out; the caller never sees a failure.
  }
  return this;
}

TQM1Log* TQM1Log::SetMessage(std::string_view Text) {
  try {
    FData.ReplaceFront(FMessageLength, Text);
    FMessageLength = uint32_t(Text.size());
  } catch (...) {
  }
  FKind = TQM1LogMessageKind::Message;
  return this;
}

TQM1Log* TQM1Log::SetMessageFmt(std::string_view Text, std::initializer_list<Variant> Values) {
  try {
    SetValues(Text, Values.begin(), Values.size());
  } catch (...) {
  }
  FKind = TQM1LogMessageKind::Message;
  return this;
}

TQM1Log* TQM1Log::SetMessageFmt(std::string_view Text, const TVariantArray& Values) {
  try {
    SetValues(Text, Values.data(), Values.size());
  } catch (...) {
  }
  FKind = TQM1LogMessageKind::Message;
  return this;
}

TQM1Log* TQM1Log::SetCategory(const TQM1LogCategory& Category) {
  FCategory = &Category;
  return this;
}

TQM1Log* TQM1Log::SetExceptionMessage(std::string_view Text) {
  SetMessage(Text);
  FKind = TQM1LogMessageKind::Exception;
  return this;
}

void TQM1Log::Clear() {
  FData.Clear();
  FMessageLength = 0;
  FFields.clear();
  FCategory = nullptr;
  FKind = TQM1LogMessageKind::Message;
}

// ---------------------------------------------------------------- writer-thread state

class TQM1LogContext {
public:
  std::unique_ptr<TQM1LogWriterStream> Writer;
  int32_t Sequence = 0;  // of the last record written; runs on across files

  // The writer when a record can be written now.
  TQM1LogWriterStream* ActiveWriter() const { return Writer && !Writer->Failed() ? Writer.get() : nullptr; }

  const TModuleInfo* FindModule(uintptr_t Address) {
    auto it = FModuleOf.find(Address);
    if (it == FModuleOf.end()) {
      if (FModuleOf.size() > 65536) FModuleOf.clear();  // code addresses are call sites: few
      int index = -1;
      TModuleInfo m;
      if (Address && GetModuleOfAddress(Address, m)) {
        for (size_t i = 0; i < FModules.size() && index < 0; ++i)
          if (FModules[i].BaseAddress == m.BaseAddress && FModules[i].FileName == m.FileName) index = int(i);
        if (index < 0) {
          FModules.push_back(std::move(m));
          index = int(FModules.size()) - 1;
        }
      }
      it = FModuleOf.emplace(Address, index).first;
    }
    return it->second < 0 ? nullptr : &FModules[size_t(it->second)];
  }

  const String* ThreadName(uint32_t ThreadId) const {
    for (size_t i = FThreads.size(); i-- > 0;)
      if (FThreads[i].ThreadId == ThreadId) return &FThreads[i].Name;
    return nullptr;
  }

  void SetThreadName(uint32_t ThreadId, const String& Name) {
    for (size_t i = FThreads.size(); i-- > 0;) {
      if (FThreads[i].ThreadId == ThreadId) {
        FThreads[i].Name = Name;
        return;
      }
    }
    FThreads.push_back({ThreadId, Name});
  }

  // Writes one record through Items, whole or not at all.
  template <class F>
  void WriteRecord(F&& Items) {
    TQM1LogWriterStream* w = ActiveWriter();
    if (!w) return;
    w->BeginRecord();
    try {
      Items(*w, Sequence + 1);
      w->EndRecord();
      ++Sequence;
    } catch (...) {
      w->CancelRecord();
      throw;
    }
  }

  // The items every record begins with.
  void WriteHead(TQM1LogWriterStream& w, const TModuleInfo* module, const String* threadName, TDateTime time,
                 int32_t sequence, uint32_t threadId) {
    if (module) w.WriteModule(module->FileName);
    if (threadName) w.WriteThreadName(*threadName);
    w.WriteTime(time);
    w.WriteSequence(sequence);
    w.WriteThreadId(threadId);
  }

private:
  std::unordered_map<uintptr_t, int> FModuleOf;  // code address -> index in FModules, -1: none
  std::vector<TModuleInfo> FModules;
  std::vector<TQM1LogThreadInfo> FThreads;
};

void TQM1Log::Execute(TQM1LogContext& Context) {
  if (!Context.ActiveWriter()) return;
  const TModuleInfo* module = Context.FindModule(FCodeAddress);
  Context.WriteRecord([&](TQM1LogWriterStream& w, int32_t sequence) {
    Context.WriteHead(w, module, Context.ThreadName(FThreadId), FTime, sequence, FThreadId);
    if (FCategory) w.WriteCategory(FCategory->GetName());
    w.WriteMessage(Message(), FKind == TQM1LogMessageKind::Exception ? ltExceptionMessage : ltMessage);
    const char* p = FData.Data() + FMessageLength;
    const char* end = FData.Data() + FData.Size();
    while (p < end) {
      uint8_t kind = uint8_t(*p++);
      switch (kind) {
        case pvInteger: {
          int32_t v;
          std::memcpy(&v, p, 4);
          p += 4;
          w.WriteParamInteger(v);
          break;
        }
        case pvDateTime:
        case pvFloat: {
          double v;
          std::memcpy(&v, p, 8);
          p += 8;
          if (kind == pvDateTime) w.WriteParamDateTime(v);
          else w.WriteParamFloat(v);
          break;
        }
        case pvBoolean:
          w.WriteParamBoolean(*p++ != 0);
          break;
        default: {  // pvString
          uint32_t n;
          std::memcpy(&n, p, 4);
          p += 4;
          w.WriteParamString(std::string_view(p, n));
          p += n;
          break;
        }
      }
    }
    // Named fields go last added first; the offset in the module, which an
    // exception record gets here, counts as added last.
    if (FKind == TQM1LogMessageKind::Exception && module) {
      uint32_t offset = uint32_t(FCodeAddress - module->BaseAddress - 0x1000);
      w.WriteNamedString("MapfileAddress", "0001:" + IntToHex(offset, 8));
    }
    for (size_t i = FFields.size(); i-- > 0;) w.WriteNamedValue(FFields[i].Name, FFields[i].Value);
  });
}

void TQM1LogThreadNameJob::Execute(TQM1LogContext& Context) {
  Context.SetThreadName(FThreadId, FName);
  if (!Context.ActiveWriter()) return;
  const TModuleInfo* module = Context.FindModule(FCodeAddress);
  Context.WriteRecord([&](TQM1LogWriterStream& w, int32_t sequence) {
    Context.WriteHead(w, module, &FName, FTime, sequence, FThreadId);
    w.WriteMessage("SetThreadName");
  });
}

// ---------------------------------------------------------------- engine

TQM1LogEngineOptions TQM1LogEngineOptions::Default() {
  TQM1LogEngineOptions o;
  for (const String& base : {GetCommonAppDataDir(), GetUserLocalAppDataDir()})
    if (!base.empty()) o.BaseFolders.push_back(base);
  o.Description = GetApplicationDescription();
  o.ComputerName = GetComputerName();
  o.ProcessId = GetCurrentProcessId();
  const char* off = std::getenv("QM_LOG_DISABLED");
  o.Disabled = off && *off && std::strcmp(off, "0") != 0;
  return o;
}

// Live engines, so that a child made by fork can tell them apart from its own.
namespace {
constinit std::mutex gEnginesMutex;
std::vector<TQM1LogEngine*>& Engines() {
  static auto* engines = new std::vector<TQM1LogEngine*>;  // never destroyed: engines outlive it at exit
  return *engines;
}
void LockEngines() { gEnginesMutex.lock(); }
void UnlockEngines() { gEnginesMutex.unlock(); }
}  // namespace

void QM1LogForkedChild() {
  for (TQM1LogEngine* e : Engines()) {
    e->FForked = true;
    e->FClosed = true;
  }
  gEnginesMutex.unlock();
}

TQM1LogEngine::TQM1LogEngine(TQM1LogEngineOptions Options)
    : FOptions(std::move(Options)), FContext(std::make_unique<TQM1LogContext>()) {
  if (!FOptions.Clock) FOptions.Clock = LocalNow;
  if (!FOptions.FileCreationTime) FOptions.FileCreationTime = FileCreationLocalTime;
  static bool atForkSet = [] { return ::pthread_atfork(LockEngines, UnlockEngines, QM1LogForkedChild) == 0; }();
  (void)atForkSet;
  std::lock_guard<std::mutex> lock(gEnginesMutex);
  Engines().push_back(this);
}

TQM1LogEngine::~TQM1LogEngine() {
  Shutdown();
  std::lock_guard<std::mutex> lock(gEnginesMutex);
  auto& list = Engines();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (FForked) {
    // The parent's thread cannot be joined here, nor its file ended.
    if (FThread.joinable()) FThread.detach();
    (void)FContext.release();
  }
}

void TQM1LogEngine::Start() {
  if (FStarted || Disabled() || FClosed.load()) return;
  try {
    FThread = std::thread([this] { Run(); });
    FStarted = true;
  } catch (...) {
    // Without a writer thread nothing could take the jobs: stop accepting them.
    FClosed = true;
  }
}

void TQM1LogEngine::Shutdown() {
  FClosed = true;
  if (FForked) return;
  if (FStarted) {
    {
      std::lock_guard<std::mutex> lock(FWakeMutex);
      FTerminated = true;
      FSignaled = true;
    }
    FWakeCond.notify_one();
    FThread.join();
    FStarted = false;
  }
  // Jobs that came after the writer's last batch, or to an engine never started.
  for (TQM1LogJob* j = TakeAll(); j;) {
    TQM1LogJob* next = j->FNext;
    delete j;
    j = next;
  }
  FContext->Writer.reset();
}

void TQM1LogEngine::Post(TQM1LogJob* Job) noexcept {
  if (!Job) return;
  if (!Active()) {
    delete Job;
    return;
  }
  TQM1LogJob* old = FHead.load(std::memory_order_relaxed);
  do {
    Job->FNext = old;
  } while (!FHead.compare_exchange_weak(old, Job, std::memory_order_release, std::memory_order_relaxed));
  // Only the job that finds the queue empty wakes the writer: until the writer
  // takes the queue, it has been woken already.
  if (!old) Wake();
}

void TQM1LogEngine::Wake() {
  {
    std::lock_guard<std::mutex> lock(FWakeMutex);
    FSignaled = true;
  }
  FWakeCond.notify_one();
}

TQM1Log* TQM1LogEngine::NewLog(uintptr_t CodeAddress) { return new TQM1Log(CodeAddress, CurrentThreadId(), Now()); }

String TQM1LogEngine::LogFolder() const {
  std::lock_guard<std::mutex> lock(FFolderMutex);
  return FLogFolder;
}

TQM1LogJob* TQM1LogEngine::TakeAll() { return FHead.exchange(nullptr, std::memory_order_acquire); }

int TQM1LogEngine::RunJobs(TQM1LogJob* Stack) {
  int count = 0;
  // The queue holds the newest job first: turn it round to run in posting order.
  TQM1LogJob* ordered = nullptr;
  while (Stack) {
    TQM1LogJob* next = Stack->FNext;
    Stack->FNext = ordered;
    ordered = Stack;
    Stack = next;
  }
  while (ordered) {
    TQM1LogJob* next = ordered->FNext;
    try {
      ordered->Execute(*FContext);
    } catch (...) {
      // The job's record was taken back whole; the jobs after it are still written.
    }
    delete ordered;
    ordered = next;
    ++count;
  }
  return count;
}

void TQM1LogEngine::Run() {
  try {
    FindFolder();
  } catch (...) {
  }
  TDateTime now = FOptions.Clock();
  FToday = std::floor(now);
  FNextCleanup = now + 10.0 / (24 * 60);
  try {
    OpenFile(now);
  } catch (...) {
    // As after a date change: records are dropped until the next day's file opens.
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(FWakeMutex);
      if (FTerminated) break;
    }
    try {
      Pass();
    } catch (...) {
    }
  }
  // Everything posted before the shutdown is written before the file ends.
  try {
    RunJobs(TakeAll());
  } catch (...) {
  }
  FContext->Writer.reset();
}

void TQM1LogEngine::Pass() {
  TDateTime now = FOptions.Clock();
  if (std::floor(now) != FToday) {
    FToday = std::floor(now);
    OpenFile(now);
  }
  if (now > FNextCleanup) {
    FNextCleanup = FToday + 1;
    DeleteOldFiles();
  }
  if (FContext->Writer) FContext->Writer->Flush();
  {
    std::unique_lock<std::mutex> lock(FWakeMutex);
    FWakeCond.wait_for(lock, std::chrono::milliseconds(10000), [this] { return FSignaled || FTerminated; });
    if (!FSignaled) return;
    FSignaled = false;
  }
  if (RunJobs(TakeAll()) >= 64) {
    // A busy log: let the next batch gather for a moment. Logging threads then
    // find the queue filled and the writer not waiting, so they need not wake it,
    // which would cost each of them a system call.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TQM1LogEngine::FindFolder() {
  String folder;
  if (!FOptions.LogFolder.empty()) {
    String f = ExcludeTrailingPathDelimiter(FOptions.LogFolder);
    if (CreateDirTree(f) && Writable(f)) folder = f;
  } else {
    for (const String& base : FOptions.BaseFolders) {
      if (!DirectoryExists(base)) continue;
      String q = ExcludeTrailingPathDelimiter(base) + "/Quillmere";
      String l = q + "/Logfiles";
      if (MakeDir(q) && MakeDir(l) && Writable(l)) {
        folder = l;
        break;
      }
    }
  }
  std::lock_guard<std::mutex> lock(FFolderMutex);
  if (folder.empty()) return;
  FLogFolder = folder + "/";
  FPrefix = FLogFolder + FileNamePart(FOptions.Description) + " ";
}

void TQM1LogEngine::OpenFile(TDateTime Now) {
  FContext->Writer.reset();
  if (Disabled() || FPrefix.empty()) return;
  TQM1LogHeader header{FOptions.Description, FOptions.ProcessId, FOptions.ComputerName};
  // Another process with the same description may have taken this millisecond's
  // name: take the next free one.
  for (int ms = 0;; ++ms) {
    String name = FPrefix + FileNameTime(Now + ms / MSecsPerDay) + ".qml";
    try {
      FContext->Writer = std::make_unique<TQM1LogWriterStream>(name, header);
      return;
    } catch (const EOSError& e) {
      if (e.ErrorCode != EEXIST || ms >= 999) throw;
    }
  }
}

void TQM1LogEngine::DeleteOldFiles() {
  String folder = LogFolder();
  if (folder.empty()) return;
  TDateTime limit = IncMonth(FToday, -1);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<String> old;
  while (dirent* e = ::readdir(d)) {
    String n = e->d_name;
    if (n.size() <= 4 || n.compare(n.size() - 4, 4, ".qml") != 0) continue;
    String path = folder + n;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    TDateTime created;
    if (FOptions.FileCreationTime(path, created) && created < limit) old.push_back(path);
  }
  ::closedir(d);
  for (const String& path : old) ::unlink(path.c_str());
}

// ---------------------------------------------------------------- global functions

namespace {

constinit std::atomic<TQM1LogEngine*> gEngine{nullptr};
constinit std::mutex gEngineMutex;

// The engine when it takes records now, else null.
TQM1LogEngine* ActiveEngine() {
  TQM1LogEngine& e = LogEngine();
  return e.Active() ? &e : nullptr;
}

// Stands in for a record that could not be made, so that a chain of record
// operations always has an object; posting it only empties it.
TQM1Log& SinkRecord() {
  thread_local TQM1Log sink(0, 0, 0);
  return sink;
}

struct TExceptionText {
  bool Known = false;  // a message can be told: a class-library or standard exception
  bool HasClass = false;
  String Message;
  String ClassName;
};

TExceptionText DescribeObject(const std::exception* E) {
  TExceptionText t;
  if (!E) return t;
  t.Known = t.HasClass = true;
  if (auto* ex = dynamic_cast<const Exception*>(E)) {
    t.Message = ex->Message();
    t.ClassName = ex->ClassName();
  } else {
    t.Message = E->what();
    t.ClassName = Demangle(typeid(*E).name());
  }
  return t;
}

TExceptionText DescribeCurrent() {
  std::exception_ptr p = std::current_exception();
  if (!p) return {};
  try {
    std::rethrow_exception(p);
  } catch (const std::exception& e) {
    return DescribeObject(&e);
  } catch (...) {
    TExceptionText t;
    TExceptionInfo info = DescribeException(p);
    t.HasClass = !info.ClassName.empty();
    t.ClassName = info.ClassName;
    return t;
  }
}

void PostException(uintptr_t code, const TExceptionText& t, std::string_view location) {
  TQM1LogEngine* e = ActiveEngine();
  if (!e) return;
  TQM1Log* rec = e->NewLog(code);
  rec->SetCategory<TQM1ExceptionCategory>();
  if (!location.empty()) rec->AddField("Location", String(location));
  rec->SetExceptionMessage(t.Known ? std::string_view(t.Message) : std::string_view("Unknown exception"));
  if (t.HasClass) rec->AddField("ExceptionClass", t.ClassName);
  e->Post(rec);
}

}  // namespace

TQM1LogEngine& LogEngine() {
  if (TQM1LogEngine* e = gEngine.load(std::memory_order_acquire)) return *e;
  std::lock_guard<std::mutex> lock(gEngineMutex);
  if (!gEngine.load()) {
    auto* e = new TQM1LogEngine(TQM1LogEngineOptions::Default());
    e->Start();
    gEngine.store(e, std::memory_order_release);
  }
  return *gEngine.load();
}

__attribute__((noinline)) bool StartLogging(const TQM1LogEngineOptions& Options) {
  uintptr_t code = QM_CALLER();
  std::lock_guard<std::mutex> lock(gEngineMutex);
  if (gEngine.load()) return false;
  // Never destroyed: a thread that logs while the process ends finds an engine
  // that drops its records instead of a dangling one.
  auto* e = new TQM1LogEngine(Options);
  e->Post(new TQM1LogThreadNameJob(CurrentThreadId(), "Main", e->Now(), code));
  e->Start();
  gEngine.store(e, std::memory_order_release);
  return true;
}

void StopLogging() {
  if (TQM1LogEngine* e = gEngine.load(std::memory_order_acquire)) e->Shutdown();
}

String LogExcerpt(std::string_view Text, size_t MaxBytes) {
  if (Text.size() <= MaxBytes) return String(Text);
  size_t cut = MaxBytes;
  // back to the start of the character the cut falls in; text that is no
  // UTF-8 is cut where it is after the longest character's worth
  for (size_t back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80; ++back) --cut;
  if ((static_cast<unsigned char>(Text[cut]) & 0xC0) == 0x80) cut = MaxBytes;
  return String(Text.substr(0, cut)) + Format(" ... (%zu bytes)", Text.size());
}

void PostLog(TQM1LogJob* Job) noexcept {
  if (!Job) return;
  if (Job == &SinkRecord()) {
    SinkRecord().Clear();
    return;
  }
  try {
    LogEngine().Post(Job);
  } catch (...) {
    delete Job;
  }
}

namespace qm1log {

__attribute__((noinline)) void Log(std::string_view Msg) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    if (TQM1LogEngine* e = ActiveEngine()) e->Post(new TQM1Log(code, CurrentThreadId(), e->Now(), Msg));
  } catch (...) {
  }
}

__attribute__((noinline)) void LogFmt(std::string_view Msg, const Variant* Values, size_t Count) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    if (TQM1LogEngine* e = ActiveEngine()) e->Post(new TQM1Log(code, CurrentThreadId(), e->Now(), Msg, Values, Count));
  } catch (...) {
  }
}

__attribute__((noinline)) void LogCat(const TQM1LogCategory& Category, std::string_view Msg) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    if (TQM1LogEngine* e = ActiveEngine())
      e->Post((new TQM1Log(code, CurrentThreadId(), e->Now(), Msg))->SetCategory(Category));
  } catch (...) {
  }
}

__attribute__((noinline)) TQM1Log* NewLog() noexcept {
  uintptr_t code = QM_CALLER();
  try {
    return LogEngine().NewLog(code);
  } catch (...) {
    return &SinkRecord();
  }
}

__attribute__((noinline)) void LogException(std::string_view Location) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    PostException(code, DescribeCurrent(), Location);
  } catch (...) {
  }
}

__attribute__((noinline)) void LogExceptionObject(const std::exception* E, std::string_view Location) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    PostException(code, DescribeObject(E), Location);
  } catch (...) {
  }
}

__attribute__((noinline)) void SetThreadName(std::string_view Name) noexcept {
  uintptr_t code = QM_CALLER();
  try {
    if (TQM1LogEngine* e = ActiveEngine()) e->Post(new TQM1LogThreadNameJob(CurrentThreadId(), Name, e->Now(), code));
  } catch (...) {
  }
}

}  // namespace qm1log

// ---------------------------------------------------------------- start and end of the process

// Defined by a program through QM_LOG_NO_AUTOSTART; absent otherwise.
extern "C" bool QmLogAutoStart() __attribute__((weak));

namespace {
// Constructed before the objects of ordinary priority, so the log runs before
// any other unit's start-up work and is ended after their end-of-process work.
struct TQM1LogUnit {
  TQM1LogUnit() {
    if (!QmLogAutoStart || QmLogAutoStart()) StartLogging(TQM1LogEngineOptions::Default());
  }
  ~TQM1LogUnit() { StopLogging(); }
};
TQM1LogUnit gLogUnit __attribute__((init_priority(200)));
}  // namespace
