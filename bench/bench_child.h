// Starting the benchmark program again as a child for one kind of measurement
// and reading what it prints: the start-up benchmarks time whole processes.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace benchchild {

struct TRun {
  bool Started = false;
  int Status = -1;
  std::string Out;  // the child's standard output
};

// Runs Path with Args (Args[0] is the program's own name) and the environment
// Env (null-terminated), and waits for it.
inline TRun Run(const char* Path, std::vector<const char*> Args, char* const* Env) {
  TRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  Args.push_back(nullptr);
  pid_t pid;
  run.Started = posix_spawn(&pid, Path, &fa, nullptr, const_cast<char* const*>(Args.data()), Env) == 0;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (run.Started) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) run.Out.append(buf, size_t(n));
  }
  close(fds[0]);
  if (run.Started) waitpid(pid, &run.Status, 0);
  return run;
}

}  // namespace benchchild
