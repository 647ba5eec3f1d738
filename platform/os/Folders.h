// The system's folders. Every root can be moved by an environment variable, so
// tests run in temporary folders:
//   QM_PROGRAM_DIR        program folder            (default: the executable's folder)
//   XDG_DATA_HOME         per-user application data (default: ~/.local/share)
//   XDG_STATE_HOME        per-user local data       (default: ~/.local/state)
//   QM_COMMON_APPDATA_DIR common application data   (default: /var/lib)
//   QM_TEMP_DIR           private temporary folder  (default: see GetTempDir)
// Folder names returned here never end in "/" unless they are "/".
#pragma once

#include "SysUtils.h"

// The folder of the running executable.
String GetProgramDir();
// The full path of the running executable.
String GetProgramFileName();
// Per-user application data; empty when no home is known.
String GetUserAppDataDir();
// Per-user local (non-roaming) data: logs and caches.
String GetUserLocalAppDataDir();
// Common application data, shared by all users of the machine.
String GetCommonAppDataDir();
// A private temporary folder of the current user: mode 0700, owned by the user,
// never a symbolic link. Made under $XDG_RUNTIME_DIR, else $TMPDIR or /tmp, as
// "quillmere-<uid>". Raises EOSError when no safe folder can be had.
String GetTempDir();
// Verifies (and creates when missing) a private folder: exists as a real
// directory, owned by us, mode 0700. Raises EOSError on failure.
void EnsurePrivateDir(const String& dir);

// The path exists and is a folder.
bool DirectoryExists(const String& dir);
// Creates a folder and its missing parents with the given mode (subject to umask).
bool CreateDirTree(const String& dir, unsigned mode = 0777);
