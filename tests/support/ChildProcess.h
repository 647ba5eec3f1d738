// Runs one test of the current test executable in a child process, for
// scenarios that need the log switched on (the test process runs with it off).
#pragma once

#include <string>
#include <vector>

namespace qmtest {

// Runs this executable with --gtest_filter=Filter. The child's environment is
// ours without the variables named in Drop, plus the NAME=VALUE texts of Add.
// Its standard output and error go to OutputFile. Answers the exit code, or -1
// when it could not be started or did not exit normally.
int RunTestInChild(const std::string& Filter, const std::vector<std::string>& Drop,
                   const std::vector<std::string>& Add, const std::string& OutputFile);

// A child whose log goes to Root/common: drops QM_LOG_DISABLED and
// QM_COMMON_APPDATA_DIR, switches the log on there and sets Flag=Root.
int RunLoggingTestInChild(const std::string& Filter, const std::string& Flag, const std::string& Root);

}  // namespace qmtest
