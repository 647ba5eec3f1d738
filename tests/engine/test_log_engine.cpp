// The log engine: daily files, thread names, sequence numbers, clean-up, failures,
// many threads at once, and the process-wide engine with the global functions
// (in a child process, since the tests' own engine is disabled).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
// g++ 12 with the sanitizers reports std::function members inside the regex
// compiler's states as maybe uninitialised (a false report within the library).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <stdexcept>
#include <thread>

#include "LogReader.h"
#include "engine/QM1Log.h"
#include "platform/os/FileAttributes.h"
#include "platform/os/Folders.h"
#include "platform/os/SysInfo.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/rtl/Threads.h"

extern char** environ;

// The description the process-wide engine puts into headers and file names.
QM_FILE_DESCRIPTION("Quillmere Log Test \xC3\xA9/Program");

using namespace qmtest;

// Categories at namespace scope, so that their names are their class names.
class TTestCategory : public TQM1LogCategory {};
class TRenamedCategory : public TQM1LogCategory {
public:
  String GetName() const override { return "Renamed"; }
};
class TFailingCategory : public TQM1LogCategory {
public:
  String GetName() const override { throw std::runtime_error("no name"); }
};

namespace {

struct TTestClock {
  std::atomic<double> Now{0};
  void Set(int y, int mo, int d, int h, int n, int s, int ms) { Now = EncodeDateTime(y, mo, d, h, n, s, ms); }
};

TQM1LogEngineOptions Options(const std::string& folder, TTestClock& clock) {
  TQM1LogEngineOptions o;
  o.LogFolder = folder;
  o.Description = "Test Log";
  o.ComputerName = "testhost";
  o.ProcessId = 4242;
  o.Clock = [&clock] { return clock.Now.load(); };
  return o;
}

// Shares its event with the waiter: the waiter may return (and let go of the
// event) while SetEvent is still on its way out.
class TSignalJob : public TQM1LogJob {
public:
  explicit TSignalJob(std::shared_ptr<TEvent> e) : FEvent(std::move(e)) {}
  void Execute(TQM1LogContext&) override { FEvent->SetEvent(); }

private:
  std::shared_ptr<TEvent> FEvent;
};

// Counts its destruction: shows whether the engine dropped or ran a job.
class TCountedJob : public TQM1LogJob {
public:
  TCountedJob(std::atomic<int>& ran, std::atomic<int>& destroyed) : FRan(ran), FDestroyed(destroyed) {}
  ~TCountedJob() override { ++FDestroyed; }
  void Execute(TQM1LogContext&) override { ++FRan; }

private:
  std::atomic<int>& FRan;
  std::atomic<int>& FDestroyed;
};

// Returns once the writer thread has run everything posted so far.
void Sync(TQM1LogEngine& e) {
  auto ev = std::make_shared<TEvent>();
  e.Post(new TSignalJob(ev));
  ASSERT_EQ(ev->WaitFor(60000), wrSignaled);
}
// Returns once the writer has also started a new pass: date check, clean-up and
// flush have run since.
void FullPass(TQM1LogEngine& e) {
  Sync(e);
  Sync(e);
}

void Record(TQM1LogEngine& e, std::string_view msg, std::initializer_list<Variant> values = {}) {
  e.Post(e.NewLog(reinterpret_cast<uintptr_t>(&Record))->SetMessageFmt(msg, values));
}

void NameThread(TQM1LogEngine& e, std::string_view name) {
  e.Post(new TQM1LogThreadNameJob(GetCurrentThreadId(), name, e.Now(), reinterpret_cast<uintptr_t>(&NameThread)));
}

std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> Messages(const TLogFile& f) {
  std::vector<std::string> m;
  for (const auto& r : f.Records) m.push_back(r.Message);
  return m;
}

}  // namespace

TEST(LogEngine, RecordsCarryModuleTimeThreadAndTheirThreadsName) {
  TLogTempFolder dir("Log files \xC3\xA9t\xC3\xA9");
  TTestClock clock;
  clock.Set(2026, 3, 4, 10, 20, 30, 400);
  std::string file;
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "before any name");
    NameThread(e, "First");
    Record(e, "%n% as first", {7});
    NameThread(e, "Second");
    Record(e, "as second");
    std::thread([&] { Record(e, "from a thread that never named itself"); }).join();
    e.Post(e.NewLog(0)->SetMessage("no module")->SetCategory<TTestCategory>());
    e.Post(e.NewLog(0)->SetMessage("renamed category")->SetCategory<TRenamedCategory>());
    e.Post(e.NewLog(reinterpret_cast<uintptr_t>(&Record) + 5)->SetExceptionMessage("failed")->AddField("Location", "Here"));
    Sync(e);
    EXPECT_EQ(e.LogFolder(), dir.Path() + "/");
  }
  auto files = ListLogFiles(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Base(files[0]), "Test Log 20260304 102030400.qml");
  TLogFile f = ReadLogFile(files[0]);
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(f.Description, "Test Log");
  EXPECT_EQ(f.ComputerName, "testhost");
  EXPECT_EQ(f.ProcessId, 4242);
  ASSERT_EQ(f.Records.size(), 9u);
  const auto& r = f.Records;
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Sequence, int32_t(i + 1));
    EXPECT_EQ(r[i].Time, clock.Now.load());
  }
  EXPECT_EQ(r[0].Module, GetProgramFileName());
  EXPECT_FALSE(r[0].ThreadName.has_value());
  EXPECT_EQ(r[0].ThreadId, GetCurrentThreadId());
  // The thread-name record: module, the new name, time, sequence, thread, "SetThreadName".
  EXPECT_EQ(r[1].Message, "SetThreadName");
  EXPECT_EQ(r[1].ThreadName, "First");
  EXPECT_EQ(r[1].Tags, (std::vector<uint8_t>{13, 12, 9, 10, 11, 8}));
  EXPECT_EQ(r[2].ThreadName, "First");
  ASSERT_EQ(r[2].Params.size(), 1u);
  EXPECT_EQ(r[2].Params[0].Int, 7);
  EXPECT_EQ(r[3].ThreadName, "Second");
  EXPECT_EQ(r[4].ThreadName, "Second");
  EXPECT_EQ(r[5].Message, "from a thread that never named itself");
  EXPECT_FALSE(r[5].ThreadName.has_value());
  EXPECT_NE(r[5].ThreadId, GetCurrentThreadId());
  EXPECT_FALSE(r[6].Module.has_value());
  EXPECT_EQ(r[6].Category, "TTestCategory");
  EXPECT_EQ(r[6].Tags, (std::vector<uint8_t>{12, 9, 10, 11, 14, 8}));
  EXPECT_EQ(r[7].Category, "Renamed");
  // An exception record gets the code's offset in the module's code section.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&Record), &info), 0);
  uintptr_t offset = reinterpret_cast<uintptr_t>(&Record) + 5 - reinterpret_cast<uintptr_t>(info.dli_fbase) - 0x1000;
  EXPECT_TRUE(r[8].IsException());
  EXPECT_EQ(r[8].Module, GetProgramFileName());
  ASSERT_EQ(r[8].Fields.size(), 2u);
  EXPECT_EQ(r[8].Fields[0].Name, "MapfileAddress");
  EXPECT_EQ(r[8].Fields[0].Value.Text, Format("0001:%08X", unsigned(offset)));
  EXPECT_EQ(r[8].Fields[1].Name, "Location");
}

TEST(LogEngine, NamedFieldsGoLastAddedFirstAfterTheValues) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 1, 1, 12, 0, 0, 0);
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    TQM1Log* rec = e.NewLog(0);
    rec->AddField("first", 1)->AddField("second", "two22")->SetMessageFmt("%a% %b%", {Variant("x"), Variant(2.5)});
    rec->AddField("third", true)->SetMessage("replaced %a% %b%");
    e.Post(rec);
  }
  TLogFile f = ReadLogFile(ListLogFiles(dir.Path()).at(0));
  ASSERT_EQ(f.Records.size(), 1u);
  const auto& r = f.Records[0];
  EXPECT_EQ(r.Message, "replaced %a% %b%");
  ASSERT_EQ(r.Params.size(), 2u);
  EXPECT_EQ(r.Params[0].Text, "x");
  EXPECT_EQ(r.Params[1].Real, 2.5);
  ASSERT_EQ(r.Fields.size(), 3u);
  EXPECT_EQ(r.Fields[0].Name, "third");
  EXPECT_EQ(r.Fields[1].Name, "second");
  EXPECT_EQ(r.Fields[1].Value.Text, "two22");
  EXPECT_EQ(r.Fields[2].Name, "first");
  EXPECT_EQ(r.Tags, (std::vector<uint8_t>{9, 10, 11, 8, 32, 28, 6, 20, 3}));
}

TEST(LogEngine, AfterMidnightANewFileTakesTheRecordsWithTheirOwnTime) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 12, 31, 23, 59, 59, 800);
  TDateTime late = 0;
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "old day");
    Sync(e);
    clock.Set(2026, 12, 31, 23, 59, 59, 900);
    late = clock.Now;
    TQM1Log* rec = e.NewLog(0)->SetMessage("made before midnight");
    clock.Set(2027, 1, 1, 0, 0, 0, 100);
    FullPass(e);  // the writer notices the new day
    e.Post(rec);
    Record(e, "new day");
  }
  auto files = ListLogFiles(dir.Path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(Base(files[0]), "Test Log 20261231 235959800.qml");
  EXPECT_EQ(Base(files[1]), "Test Log 20270101 000000100.qml");
  TLogFile a = ReadLogFile(files[0]), b = ReadLogFile(files[1]);
  EXPECT_TRUE(a.Ended);
  EXPECT_TRUE(b.Ended);
  EXPECT_EQ(Messages(a), (std::vector<std::string>{"old day"}));
  EXPECT_EQ(Messages(b), (std::vector<std::string>{"made before midnight", "new day"}));
  EXPECT_EQ(b.Records[0].Time, late);
  // The sequence runs on across files; each file defines its texts anew.
  EXPECT_EQ(a.Records[0].Sequence, 1);
  EXPECT_EQ(b.Records[0].Sequence, 2);
  EXPECT_EQ(b.Records[1].Sequence, 3);
  EXPECT_EQ(b.Description, "Test Log");
  EXPECT_EQ(b.Records[1].Module, GetProgramFileName());
}

TEST(LogEngine, CleanUpDeletesFilesOlderThanOneCalendarMonthTenMinutesAfterStart) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 3, 31, 9, 0, 0, 0);
  TDateTime now = clock.Now;
  std::map<std::string, TDateTime> created = {
      {"40 days.qml", now - 40},  {"20 days.qml", now - 20}, {"just over a month.qml", EncodeDateTime(2026, 2, 27, 23, 59, 0, 0)},
      {"a month ago today.qml", EncodeDateTime(2026, 2, 28, 0, 0, 0, 0)}, {"40 days.txt", now - 40},
  };
  for (const auto& [name, t] : created) std::ofstream(dir.Path() + "/" + name) << "x";
  auto opts = Options(dir.Path(), clock);
  opts.FileCreationTime = [&](const String& path, TDateTime& t) {
    auto it = created.find(Base(path));
    if (it == created.end()) return false;
    t = it->second;
    return true;
  };
  TQM1LogEngine e(opts);
  e.Start();
  FullPass(e);
  EXPECT_TRUE(FileExists(dir.Path() + "/40 days.qml")) << "nothing is deleted in the first ten minutes";
  clock.Now = now + 10.0 / (24 * 60) + 1.0 / 86400;
  FullPass(e);
  EXPECT_FALSE(FileExists(dir.Path() + "/40 days.qml"));
  EXPECT_FALSE(FileExists(dir.Path() + "/just over a month.qml"));
  EXPECT_TRUE(FileExists(dir.Path() + "/a month ago today.qml"));
  EXPECT_TRUE(FileExists(dir.Path() + "/20 days.qml"));
  EXPECT_TRUE(FileExists(dir.Path() + "/40 days.txt"));
  EXPECT_EQ(ListLogFiles(dir.Path()).size(), 3u);  // the engine's own file too
}

TEST(LogEngine, TheDefaultCreationTimeIsTheFilesOwn) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/f.qml";
  std::ofstream(path) << "x";
  int64_t t = 0;
  ASSERT_TRUE(GetFileCreationTime(path, t));
  EXPECT_LE(std::llabs(t - int64_t(::time(nullptr))), 86400);
  EXPECT_FALSE(GetFileCreationTime(dir.Path() + "/missing.qml", t));
}

TEST(LogEngine, ATakenNameMovesToTheNextMillisecondAndBadCharactersAreReplaced) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 5, 6, 7, 8, 9, 999);
  std::string taken = dir.Path() + "/Test Log 20260506 070809999.qml";
  std::ofstream(taken) << "another process";
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "m");
  }
  EXPECT_EQ(ReadFileBytes(taken), "another process");
  TLogFile f = ReadLogFile(dir.Path() + "/Test Log 20260506 070810000.qml");
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(f.Records.size(), 1u);

  auto opts = Options(dir.Path(), clock);
  opts.Description = "Client/Helper\x01\\";
  {
    TQM1LogEngine e(opts);
    e.Start();
  }
  TLogFile g = ReadLogFile(dir.Path() + "/Client_Helper__ 20260506 070809999.qml");
  EXPECT_TRUE(g.Ended);
  EXPECT_EQ(g.Description, "Client/Helper\x01\\");
}

// The first file cannot be created: records are dropped, nothing breaks, and the
// next day's file takes the log up again.
TEST(LogEngine, AFileThatCannotBeCreatedDropsRecordsUntilTheNextDay) {
  TLogTempFolder dir("", true);
  TTestClock clock;
  clock.Set(2026, 7, 1, 23, 0, 0, 0);
  // Every name the engine could take for the first file is a folder already.
  for (int ms = 0; ms < 1000; ++ms)
    std::filesystem::create_directory(dir.Path() + "/Test Log 20260701 23000" + std::to_string(ms / 1000) +
                                      Format("%03d", ms) + ".qml");
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "lost");
    Sync(e);
    clock.Set(2026, 7, 2, 0, 0, 1, 0);
    FullPass(e);
    Record(e, "kept");
  }
  std::vector<std::string> files;
  for (const auto& p : ListLogFiles(dir.Path()))
    if (std::filesystem::is_regular_file(p)) files.push_back(p);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Base(files[0]), "Test Log 20260702 000001000.qml");
  TLogFile f = ReadLogFile(files[0]);
  EXPECT_EQ(Messages(f), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(f.Records[0].Sequence, 1);  // only written records are counted
}

// A file that stops taking data (full disk, size limit) keeps its whole records;
// the engine writes nothing more to it and goes on with the next day's file.
TEST(LogEngine, AFileThatFillsUpIsGivenUpUntilTheNextDay) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 8, 1, 22, 0, 0, 0);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    FullPass(e);  // the first file is open
    struct rlimit lim = old;
    lim.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    for (int i = 0; i < 3000; ++i) Record(e, "record %n% with a value of some length %v%", {i, Variant("v" + std::to_string(i * 7919))});
    FullPass(e);
    setrlimit(RLIMIT_FSIZE, &old);
    Record(e, "dropped: the file was given up");
    clock.Set(2026, 8, 2, 0, 0, 0, 0);
    FullPass(e);
    Record(e, "next day");
  }
  std::signal(SIGXFSZ, oldHandler);
  auto files = ListLogFiles(dir.Path());
  ASSERT_EQ(files.size(), 2u);
  TLogFile full = ReadLogFile(files[0]);
  EXPECT_LE(ReadFileBytes(files[0]).size(), 20000u);
  EXPECT_EQ(full.Error, "");
  EXPECT_FALSE(full.Truncated);
  EXPECT_FALSE(full.Ended);
  ASSERT_GT(full.Records.size(), 10u);
  EXPECT_LT(full.Records.size(), 3000u);
  for (size_t i = 0; i < full.Records.size(); ++i) EXPECT_EQ(full.Records[i].Params.at(0).Int, int(i));
  TLogFile next = ReadLogFile(files[1]);
  EXPECT_TRUE(next.Ended);
  EXPECT_EQ(Messages(next), (std::vector<std::string>{"next day"}));
}

// A child made by fork (and not replaced by another program) shares the parent's
// log file but not its writer thread: its engine must neither wait for that
// thread nor end the parent's file at its exit.
TEST(LogEngine, AChildMadeByForkLeavesTheParentsFileAlone) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 9, 1, 12, 0, 0, 0);
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "parent before");
    Sync(e);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(30);  // a hang ends the child with a signal, which fails the test
      Record(e, "child");
      e.Shutdown();
      ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Record(e, "parent after");
  }
  TLogFile f = ReadLogFile(ListLogFiles(dir.Path()).at(0));
  EXPECT_EQ(f.Error, "");
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(Messages(f), (std::vector<std::string>{"parent before", "parent after"}));
}

TEST(LogEngine, FolderChoiceAndNoUsableFolder) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 1, 2, 3, 4, 5, 6);
  std::ofstream(dir.Path() + "/plain file") << "x";
  auto opts = Options("", clock);
  // A missing base and a base that is a file are passed over.
  opts.BaseFolders = {dir.Path() + "/missing", dir.Path() + "/plain file", dir.Path()};
  {
    TQM1LogEngine e(opts);
    e.Start();
    Record(e, "m");
    Sync(e);
    EXPECT_EQ(e.LogFolder(), dir.Path() + "/Quillmere/Logfiles/");
  }
  EXPECT_EQ(ListLogFiles(dir.Path() + "/Quillmere/Logfiles").size(), 1u);

  opts.BaseFolders = {dir.Path() + "/missing", dir.Path() + "/plain file"};
  std::atomic<int> ran{0}, destroyed{0};
  {
    TQM1LogEngine e(opts);
    e.Start();
    Record(e, "dropped");
    e.Post(new TCountedJob(ran, destroyed));
    Sync(e);
    EXPECT_EQ(e.LogFolder(), "");
  }
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/missing"));
}

TEST(LogEngine, ADisabledEngineDropsEveryJobAtOnceAndMakesNoFile) {
  TLogTempFolder dir;
  TTestClock clock;
  auto opts = Options(dir.Path() + "/logs", clock);
  opts.Disabled = true;
  std::atomic<int> ran{0}, destroyed{0};
  TQM1LogEngine e(opts);
  e.Start();
  EXPECT_FALSE(e.Active());
  e.Post(new TCountedJob(ran, destroyed));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/logs"));
}

TEST(LogEngine, ShutdownWritesEverythingPostedAndDropsLaterJobs) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 1, 1, 0, 0, 0, 0);
  std::atomic<int> ran{0}, destroyed{0};
  TQM1LogEngine e(Options(dir.Path(), clock));
  e.Start();
  for (int i = 0; i < 20000; ++i) Record(e, "record %n%", {i});
  e.Shutdown();
  e.Post(new TCountedJob(ran, destroyed));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(destroyed, 1);
  TLogFile f = ReadLogFile(ListLogFiles(dir.Path()).at(0));
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(f.Records.size(), 20000u);
  // A file closed in order ends with the end of its last record, then the end tag.
  std::string bytes = ReadFileBytes(ListLogFiles(dir.Path()).at(0));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\0\1", 2));
}

// A record that fails half-way (here its category cannot give a name) is taken
// back whole; the file stays readable and the records after it are written.
TEST(LogEngine, ARecordThatFailsHalfWayLeavesNoTrace) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 1, 1, 0, 0, 0, 0);
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    Record(e, "before");
    e.Post(e.NewLog(0)->SetMessageFmt("failing with a new text %v%", {Variant("a new long value")})->SetCategory<TFailingCategory>());
    Record(e, "after %v%", {Variant("another long value")});
  }
  TLogFile f = ReadLogFile(ListLogFiles(dir.Path()).at(0));
  EXPECT_EQ(f.Error, "");
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(Messages(f), (std::vector<std::string>{"before", "after %v%"}));
  EXPECT_EQ(f.Records[1].Sequence, 2);
  EXPECT_EQ(f.Records[1].Params.at(0).Text, "another long value");
}

TEST(LogEngine, ManyThreadsLoseNoRecordAndKeepEachThreadsOrder) {
  TLogTempFolder dir;
  TTestClock clock;
  clock.Set(2026, 1, 1, 0, 0, 0, 0);
  constexpr int threads = 8, perThread = 5000;
  std::map<uint32_t, int> tidToIndex;
  std::mutex m;
  {
    TQM1LogEngine e(Options(dir.Path(), clock));
    e.Start();
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&, t] {
        {
          std::lock_guard<std::mutex> l(m);
          tidToIndex[GetCurrentThreadId()] = t;
        }
        for (int i = 0; i < perThread; ++i) Record(e, "thread %t% record %i%", {t, i});
      });
    for (auto& t : ts) t.join();
  }
  TLogFile f = ReadLogFile(ListLogFiles(dir.Path()).at(0));
  ASSERT_TRUE(f.Ended);
  ASSERT_EQ(f.Records.size(), size_t(threads * perThread));
  std::vector<int> next(threads, 0);
  for (size_t i = 0; i < f.Records.size(); ++i) {
    const auto& r = f.Records[i];
    ASSERT_EQ(r.Sequence, int32_t(i + 1));
    int t = r.Params.at(0).Int;
    ASSERT_EQ(tidToIndex.at(*r.ThreadId), t);
    ASSERT_EQ(r.Params.at(1).Int, next[size_t(t)]++);
  }
}

// ---------------------------------------------------------------- the process-wide engine

namespace {
constexpr const char* ChildFlag = "QM_LOG_CHILD_TEST";
}

// Runs only inside the child process that the next test starts.
TEST(LogProcess, ChildLogsThroughTheGlobalFunctions) {
  if (!std::getenv(ChildFlag)) GTEST_SKIP() << "runs as the child of LogProcess.StartsBeforeMainAndEndsAtExit";
  Log("plain");
  LogFmt("values %a% %b%", {Variant(1), Variant("five5")});
  LogCat<TTestCategory>("categorised");
  PostLog(NewLog()->AddField("f1", 1)->AddField("f2", "xy")->SetMessage("fields"));
  LogException("");
  try {
    throw EConvertError("bad number");
  } catch (...) {
    LogException("Child.Convert");
  }
  try {
    throw std::runtime_error("std failure");
  } catch (...) {
    LogException("Child.Std");
  }
  try {
    throw 42;
  } catch (...) {
    LogException("Child.Int");
  }
  EConvertError given("given");
  LogExceptionObject(&given, "Child.Object");
  LogExceptionObject(nullptr, "");
  std::thread([] {
    SetThreadName("Worker");
    Log("from worker");
  }).join();
  SetThreadName("Renamed main");
  Log("after rename");
}

TEST(LogProcess, StartsBeforeMainAndEndsAtExit) {
  if (std::getenv(ChildFlag)) GTEST_SKIP();
  TLogTempFolder dir;
  std::filesystem::create_directories(dir.Path() + "/common");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("QM_LOG_DISABLED=", 0) == 0 || v.rfind("QM_COMMON_APPDATA_DIR=", 0) == 0 ||
        v.rfind("XDG_STATE_HOME=", 0) == 0 || v.rfind("GTEST_", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back(std::string(ChildFlag) + "=1");
  env.push_back("QM_COMMON_APPDATA_DIR=" + dir.Path() + "/common");
  env.push_back("XDG_STATE_HOME=" + dir.Path() + "/state");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = GetProgramFileName();
  std::string filter = "--gtest_filter=LogProcess.ChildLogsThroughTheGlobalFunctions";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  auto files = ListLogFiles(dir.Path() + "/common/Quillmere/Logfiles");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/state/Quillmere"));
  EXPECT_EQ(GetApplicationDescription(), "Quillmere Log Test \xC3\xA9/Program");
  std::string name = Base(files[0]);
  EXPECT_TRUE(std::regex_match(name, std::regex("Quillmere Log Test \xC3\xA9_Program \\d{8} \\d{9}\\.qml"))) << name;
  TLogFile f = ReadLogFile(files[0]);
  EXPECT_EQ(f.Error, "");
  EXPECT_TRUE(f.Ended) << "the engine ends its file at process end";
  EXPECT_EQ(f.Description, GetApplicationDescription());
  EXPECT_EQ(f.ProcessId, int32_t(pid));
  EXPECT_EQ(f.ComputerName, GetComputerName());
  ASSERT_EQ(f.Records.size(), 15u);
  const auto& r = f.Records;
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Sequence, int32_t(i + 1));
    EXPECT_EQ(r[i].Module, exe) << i;
  }
  uint32_t mainThread = *r[0].ThreadId;
  EXPECT_EQ(r[0].Message, "SetThreadName");
  EXPECT_EQ(r[0].ThreadName, "Main");
  EXPECT_EQ(r[0].ThreadId, uint32_t(pid)) << "named on the main thread";

  EXPECT_EQ(r[1].Message, "plain");
  EXPECT_EQ(r[1].ThreadName, "Main");
  EXPECT_EQ(r[2].Message, "values %a% %b%");
  ASSERT_EQ(r[2].Params.size(), 2u);
  EXPECT_EQ(r[2].Params[1].Text, "five5");
  EXPECT_EQ(r[3].Category, "TTestCategory");
  EXPECT_EQ(r[4].Message, "fields");
  ASSERT_EQ(r[4].Fields.size(), 2u);
  EXPECT_EQ(r[4].Fields[0].Name, "f2");

  struct Expect {
    const char* message;
    const char* cls;       // null: no ExceptionClass field
    const char* location;  // null: no Location field
  } ex[] = {
      {"Unknown exception", nullptr, nullptr},          {"bad number", "EConvertError", "Child.Convert"},
      {"std failure", "std::runtime_error", "Child.Std"}, {"Unknown exception", "int", "Child.Int"},
      {"given", "EConvertError", "Child.Object"},        {"Unknown exception", nullptr, nullptr},
  };
  for (size_t i = 0; i < std::size(ex); ++i) {
    const auto& rec = r[5 + i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(rec.IsException());
    EXPECT_EQ(rec.Message, ex[i].message);
    EXPECT_EQ(rec.Category, "TQM1ExceptionCategory");
    const TLogField* cls = rec.Field("ExceptionClass");
    const TLogField* loc = rec.Field("Location");
    EXPECT_EQ(cls ? cls->Value.Text : "-", ex[i].cls ? ex[i].cls : "-");
    EXPECT_EQ(loc ? loc->Value.Text : "-", ex[i].location ? ex[i].location : "-");
    ASSERT_FALSE(rec.Fields.empty());
    EXPECT_EQ(rec.Fields[0].Name, "MapfileAddress");
    EXPECT_TRUE(std::regex_match(rec.Fields[0].Value.Text, std::regex("0001:[0-9A-F]{8}"))) << rec.Fields[0].Value.Text;
  }
  EXPECT_EQ(r[11].ThreadName, "Worker");
  EXPECT_EQ(r[11].Message, "SetThreadName");
  EXPECT_EQ(r[12].Message, "from worker");
  EXPECT_EQ(r[12].ThreadName, "Worker");
  EXPECT_NE(r[12].ThreadId, mainThread);
  EXPECT_EQ(r[13].ThreadName, "Renamed main");
  EXPECT_EQ(r[13].ThreadId, mainThread);
  EXPECT_EQ(r[14].Message, "after rename");
  EXPECT_EQ(r[14].ThreadName, "Renamed main");
}

// Long values keep their start, cut at a whole character, and their size.
TEST(LogExcerpt, KeepsShortTextAndCutsLongTextAtWholeCharacters) {
  const std::string umlauts = "\xC3\xA4\xC3\xA4\xC3\xA4";  // three two-byte characters
  const struct {
    const char* What;
    std::string Text;
    size_t Max;
    std::string Expected;
  } cases[] = {
      {"empty", "", 4, ""},
      {"exactly the limit", "abcd", 4, "abcd"},
      {"one byte over", "abcde", 4, "abcd ... (5 bytes)"},
      {"a cut inside a character", umlauts, 3, "\xC3\xA4 ... (6 bytes)"},
      {"a cut after a character", umlauts, 4, "\xC3\xA4\xC3\xA4 ... (6 bytes)"},
      {"no UTF-8: cut where it falls", std::string(10, '\x80'), 5, std::string(5, '\x80') + " ... (10 bytes)"},
      {"a limit of nothing", "abc", 0, " ... (3 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogExcerpt(c.Text, c.Max), c.Expected) << c.What;
  const std::string megabyte(1 << 20, 'x');
  EXPECT_EQ(LogExcerpt(megabyte), std::string(2048, 'x') + " ... (1048576 bytes)");
}
