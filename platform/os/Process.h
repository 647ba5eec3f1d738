// Child processes started with posix_spawn.
//
// Standard input, output and error that the caller does not redirect are
// /dev/null, and every descriptor of ours is close-on-exec, so a child never holds
// a pipe end or socket it was not given.
#pragma once

#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <vector>

#include "SysUtils.h"

struct TProcessStartInfo {
  String Program;                   // a path, or a name looked up in PATH
  std::vector<String> Arguments;    // argv[1..]
  std::vector<String> Environment;  // "NAME=VALUE" entries
  bool InheritEnvironment = true;   // false: the child gets exactly Environment
  String WorkingDirectory;          // empty: ours
  bool RedirectInput = false;
  bool RedirectOutput = false;
  bool RedirectError = false;       // a pipe of its own
  bool MergeErrorIntoOutput = false;  // standard error goes where standard output goes
  int Umask = -1;                   // the child's file-creation mask; -1: ours
};

class TProcess {
public:
  // Raises EOSError when the program cannot be started (the child is never left
  // half-made: failures of exec are reported here, not as an exit code).
  static std::unique_ptr<TProcess> Start(const TProcessStartInfo& info);
  // Kills a child that still runs and reaps it.
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  pid_t Pid() const { return FPid; }
  // Writes to the child's standard input, waiting at most timeoutMs for room
  // while the child reads. Answers whether all was written.
  bool WriteInput(const String& data, uint32_t timeoutMs);
  void CloseInput();
  // Reads what is there of standard output (up to maxLen), waiting at most
  // timeoutMs for something. Answers 1 with data, 0 on time-out, -1 at end of output.
  int ReadOutput(String& out, size_t maxLen, uint32_t timeoutMs);
  int ReadError(String& out, size_t maxLen, uint32_t timeoutMs);
  // Writes input (then closes it) while collecting output and error, until the
  // child has closed its output and ended or timeoutMs passed. Answers whether it
  // ended in time; exitCode is the exit status (128 + signal when killed).
  bool Communicate(const String& input, uint32_t timeoutMs, String* output, String* error, int& exitCode);
  // Waits for the child to end. Answers false on time-out.
  bool WaitForExit(uint32_t timeoutMs, int& exitCode);
  bool Running();
  void Signal(int sig);  // SIGTERM to ask, SIGKILL to force
  // Lets the child run on after this object is gone; it is reaped when it ends.
  void Detach();

private:
  TProcess() = default;
  int ReadFrom(int& fd, String& out, size_t maxLen, uint32_t timeoutMs);
  pid_t FPid = -1;
  bool FReaped = false;
  int FExitCode = -1;
  int FIn = -1, FOut = -1, FErr = -1;
};

// Opens a document or address with the desktop's opener: the program named by
// $QM_SHELL_OPEN, else xdg-open. The text is its one argument, exactly as given
// (never read by a shell, so quotes, "$(...)", a leading "-" or line breaks mean
// nothing). The opener runs on by itself. Answers whether it started.
bool ShellOpen(const String& ADocument);

// Looks a program up in PATH (a name with "/" is taken as it is). Empty when absent.
String FindProgram(const String& name);
// The environment of this process as "NAME=VALUE" entries.
std::vector<String> CurrentEnvironment();
