#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace qmtest {

int RunTestInChild(const std::string& Filter, const std::vector<std::string>& Drop,
                   const std::vector<std::string>& Add, const std::string& OutputFile) {
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + Filter;
  char* argv[] = {self.data(), filter.data(), nullptr};
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool dropped = false;
    for (auto& d : Drop) dropped = dropped || v.rfind(d + "=", 0) == 0;
    if (!dropped) envText.push_back(v);
  }
  envText.insert(envText.end(), Add.begin(), Add.end());
  std::vector<char*> envp;
  for (auto& v : envText) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunLoggingTestInChild(const std::string& Filter, const std::string& Flag, const std::string& Root) {
  ::mkdir((Root + "/common").c_str(), 0700);
  return RunTestInChild(Filter, {"QM_LOG_DISABLED", "QM_COMMON_APPDATA_DIR", Flag},
                        {"QM_LOG_DISABLED=0", "QM_COMMON_APPDATA_DIR=" + Root + "/common", Flag + "=" + Root},
                        Root + "/child-output.txt");
}

}  // namespace qmtest
