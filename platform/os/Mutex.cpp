#include "Mutex.h"

#include <cstdlib>
#include <unistd.h>

#include "Folders.h"

String GetUserRunDir() {
  String dir;
  if (const char* run = std::getenv("QM_RUN_DIR"); run && *run) {
    String root = ExcludeTrailingPathDelimiter(run);
    CreateDirTree(root);
    dir = root + "/user-" + std::to_string(::getuid());
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && DirectoryExists(xdg)) {
    dir = ExcludeTrailingPathDelimiter(xdg) + "/quillmere";
  } else {
    return GetTempDir();  // already private
  }
  EnsurePrivateDir(dir);
  return dir;
}
