// The client's log during its start: its records are taken from the first
// moment, but the log's writer thread waits until the main window has painted
// (the first idle moment); then the records of the start come first, in their
// order. A process that ends before that still writes them. The test process
// runs with the log off, so each scenario runs in a child process (this
// executable, filtered to the child's test) whose log goes to a temporary
// folder, and the parent reads the files back.
#include <cstdlib>
#include <string>
#include <vector>

#include "test_client_e2e_road.h"

#include "ChildProcess.h"
#include "LogReader.h"

#include "engine/QM1Log.h"
#include "engine/QM1LogLater.h"
#include "ui/ClientMainForm.h"
#include "ui/QM1OneInstance.h"

using namespace clientroad;

namespace {

const char* const kStartChild = "QM_CLIENT_LOG_START_CHILD";
const char* const kEndChild = "QM_CLIENT_LOG_END_CHILD";

std::string LogFolderOf(const std::string& Root) { return Root + "/common/Quillmere/Logfiles"; }

// Every record of every file in the folder, in file order.
std::vector<qmtest::TLogRecord> RecordsIn(const std::string& Folder) {
  std::vector<qmtest::TLogRecord> all;
  for (const std::string& file : qmtest::ListLogFiles(Folder))
    for (qmtest::TLogRecord& r : qmtest::ReadLogFile(file).Records) all.push_back(std::move(r));
  return all;
}

int IndexOf(const std::vector<qmtest::TLogRecord>& Records, const std::string& Message) {
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i].Message == Message) return int(i);
  return -1;
}

}  // namespace

class ClientLogStart : public ClientRoadTest {};

// The road as far as the sites, with a record posted before the client starts:
// no file is written before the window is up, one is once it is, and the
// start's records lead it, the main thread's in the order they were posted.
TEST_F(ClientLogStart, TheStartsRecordsAreWrittenOnceTheWindowIsUpInTheirOrder) {
  const char* childRoot = std::getenv(kStartChild);
  if (!childRoot) {
    const std::string root = qmtest::MakeTempDir("qm-client-log-start-");
    ASSERT_EQ(qmtest::RunLoggingTestInChild("ClientLogStart.TheStartsRecordsAreWrittenOnceTheWindowIsUpInTheirOrder",
                                            kStartChild, root),
              0)
        << qmtest::ReadFileBytes(root + "/child-output.txt");
    const std::vector<qmtest::TLogRecord> records = RecordsIn(LogFolderOf(root));
    const int before = IndexOf(records, "Before the client's start");
    const int after = IndexOf(records, "After the client's first paint");
    ASSERT_GE(before, 0);
    ASSERT_GT(after, before);
    // between them the client's own records of its start (its folders, settings, engine)
    EXPECT_GT(after - before, 1);
    const auto mainThread = records[size_t(before)].ThreadId;
    double last = 0;
    for (const qmtest::TLogRecord& r : records) {
      if (r.ThreadId != mainThread || !r.Time) continue;
      EXPECT_GE(*r.Time, last) << r.Message;
      last = *r.Time;
    }
    qmtest::RemoveTree(root);
    return;
  }
  FEnv.Set("QM_COMMON_APPDATA_DIR", std::string(childRoot) + "/common");
  const std::string folder = LogFolderOf(childRoot);
  Log("Before the client's start");
  EXPECT_TRUE(qmtest::ListLogFiles(folder).empty()) << "the writer started before the window";
  std::vector<TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.push_back({"the log file", [&] { return !qmtest::ListLogFiles(folder).empty(); },
                   [] { Log("After the client's first paint"); }});
  for (TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  TRoad road(steps);
  EXPECT_EQ(RunClient(road), 0);
  EXPECT_TRUE(road.Finished()) << road.Failure();
}

// A process that ends before any window was up (a second instance leaving at
// once, a program that fails early) writes what it posted, in order.
class ClientLogEnd : public ::testing::TestWithParam<bool> {};

TEST_P(ClientLogEnd, RecordsPostedBeforeTheWriterStartedAreWrittenAtTheEnd) {
  const bool exitProcess = GetParam();
  const char* childRoot = std::getenv(kEndChild);
  if (!childRoot) {
    const std::string root = qmtest::MakeTempDir("qm-client-log-end-");
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    ASSERT_EQ(qmtest::RunLoggingTestInChild(filter, kEndChild, root), 0)
        << qmtest::ReadFileBytes(root + "/child-output.txt");
    const std::vector<qmtest::TLogRecord> records = RecordsIn(LogFolderOf(root));
    const int first = IndexOf(records, "First record");
    const int second = IndexOf(records, "Second record");
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
    qmtest::RemoveTree(root);
    return;
  }
  Log("First record");
  Log("Second record");
  // the process's end: by QM1ExitProcess, or main returning
  if (exitProcess) QM1ExitProcess(0);
}

INSTANTIATE_TEST_SUITE_P(ClientLogStart, ClientLogEnd, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "ByExitProcess" : "ByReturningFromMain");
                         });
