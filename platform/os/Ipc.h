// Machine-wide named objects: named mutexes ("Global\Name") and named pipes
// ("\\.\pipe\Name").
//
// Both live in one machine-wide run folder: $QM_RUN_DIR when set, else
// /run/quillmere when it exists or can be made (the helper, running as root, makes
// it), else /tmp/quillmere-run. The folder is world-writable with the sticky bit,
// like /tmp, because the mutexes are shared between all users of the machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <sys/types.h>

#include "SysUtils.h"

// Error numbers as the client expects them from pipe operations.
enum : int {
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_PIPE_BUSY = 231,
  ERROR_NO_DATA = 232,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_SEM_TIMEOUT = 121,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_PENDING = 997,
  WAIT_TIMEOUT_CODE = 258,
};

// The machine-wide run folder (created on first use).
String GetRunDir();
// The file that stands for a named object: "Global\Name" -> <run>/mutex-Name.lock,
// "\\.\pipe\Name" -> <run>/pipe-Name. Characters a file name cannot hold are replaced.
// A mutex name without "Global\" is the user's: its file is in GetUserRunDir().
String NamedObjectPath(const String& name);

// A named mutex held without ownership, as a handle that keeps it existing.
// "Exists" means some open handle (of this process or another) holds it.
// Implemented with flock on a lock file: every handle holds a shared lock; the
// creator tells "new" from "exists" by trying an exclusive lock first, under a
// guard lock so that two creators cannot both see "new".
class TNamedMutex {
public:
  // Creates or opens the mutex. AlreadyExisted tells whether another handle held
  // it. Raises EOSError when the lock file cannot be made.
  static std::unique_ptr<TNamedMutex> Create(const String& name, bool& alreadyExisted);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;
  // Whether some handle holds the named mutex right now (without creating one).
  static bool Exists(const String& name);

private:
  explicit TNamedMutex(int fd) : FFd(fd) {}
  int FFd;
};

// One end of a connected named pipe. Messages keep their boundaries.
class TNamedPipe {
public:
  ~TNamedPipe();
  TNamedPipe(const TNamedPipe&) = delete;
  TNamedPipe& operator=(const TNamedPipe&) = delete;

  // Client side: connects to the pipe. Answers nullptr with the error in
  // errorCode: ERROR_FILE_NOT_FOUND when nobody serves it, ERROR_PIPE_BUSY when the
  // server's backlog is full, others as mapped from errno.
  static std::unique_ptr<TNamedPipe> Open(const String& name, int& errorCode);
  // Waits up to timeoutMs for the pipe to be served. Answers whether it is.
  static bool WaitNamedPipe(const String& name, uint32_t timeoutMs);

  // Writes one message. Answers 0 or an error: ERROR_NO_DATA/ERROR_PIPE_NOT_CONNECTED
  // when the peer has gone, ERROR_OPERATION_ABORTED after Abort. An empty message
  // is not sent (answering 0): its reader could not tell it from the writer's close.
  int WriteMessage(const String& msg);
  // Reads one whole message (up to maxLen bytes; a longer one is split over reads).
  // Answers 0 with data, ERROR_PIPE_NOT_CONNECTED when the peer has gone (also for an
  // orderly close), WAIT_TIMEOUT_CODE when nothing arrived within timeoutMs,
  // ERROR_OPERATION_ABORTED after Abort, or another mapped error.
  int ReadMessage(String& out, size_t maxLen, uint32_t timeoutMs);
  // Makes a blocked or later read or write return ERROR_OPERATION_ABORTED. Any thread.
  void Abort();

  // The peer's credentials (SO_PEERCRED).
  uid_t PeerUid() const { return FPeerUid; }
  pid_t PeerPid() const { return FPeerPid; }

private:
  friend class TNamedPipeServer;
  explicit TNamedPipe(int fd);
  int FFd;
  int FWake[2] = {-1, -1};  // self-pipe that Abort writes to
  std::atomic<bool> FAborted{false};
  String FPending;          // rest of a message longer than one read
  uid_t FPeerUid = uid_t(-1);
  pid_t FPeerPid = 0;
};

// Server side: serves a named pipe; clients connect one after another.
class TNamedPipeServer {
public:
  // Creates the pipe, replacing a stale one that nobody serves; raises EOSError
  // (ERROR_ALREADY_EXISTS) when another server is serving it. The pipe is open to
  // every user (mode 0666): callers check PeerUid themselves when they care.
  explicit TNamedPipeServer(const String& name);
  ~TNamedPipeServer();
  // Waits up to timeoutMs for a client; nullptr on time-out or after Abort.
  std::unique_ptr<TNamedPipe> Accept(uint32_t timeoutMs);
  void Abort();
  const String& Path() const { return FPath; }

private:
  String FPath;
  int FFd = -1;
  int FWake[2] = {-1, -1};
};

// Fills a Unix socket address with a path; false when the path is too long for one.
struct sockaddr_un;
bool FillUnixSocketAddress(const String& path, sockaddr_un& addr);

// Maps an errno value to the error numbers above where one fits, else returns it.
int PipeErrorFromErrno(int e);
