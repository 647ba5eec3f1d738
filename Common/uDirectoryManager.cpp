#include "uDirectoryManager.h"

#include <atomic>
#include <sys/stat.h>

namespace {
std::atomic<TQM1DirectoryManager*> gInstance{nullptr};
}

TQM1DirectoryManager::TQM1DirectoryManager(bool AllUsers, const String& Name) {
  AppDir = IncludeTrailingPathDelimiter(GetProgramDir());

  try {
    TempDir = IncludeTrailingPathDelimiter(GetTempDir()) + "Quillmere/Remote Temp/";
    ForceDirectories(TempDir, 0700);
  } catch (const Exception&) {
    // No safe private temporary folder: leave TempDir empty rather than point
    // at a place other users could read; writers of temporary files fail then.
    TempDir.clear();
  }

  String name = Trim(Name);
  DataDir.clear();
  if (!name.empty()) {
    String base = AllUsers ? GetCommonAppDataDir() : GetUserAppDataDir();
    if (!base.empty()) {
      DataDir = IncludeTrailingPathDelimiter(base) + "Quillmere/Remote " + name + "/";
      try {
        // The user's data folder holds the private key: owner only.
        ForceDirectories(DataDir, AllUsers ? 0777 : 0700);
      } catch (const Exception&) {
      }
    }
  }

  gInstance.store(this);
}

TQM1DirectoryManager::~TQM1DirectoryManager() {
  TQM1DirectoryManager* self = this;
  gInstance.compare_exchange_strong(self, nullptr);
}

TQM1DirectoryManager* DirectoryManager() {
  TQM1DirectoryManager* m = gInstance.load();
  if (!m) throw EAssertionFailed("Directory manager not yet initialized");
  return m;
}

bool ForceDirectories(const String& Dir, unsigned mode) {
  if (Dir.empty()) throw Exception("Unable to create directory");
  String dir = Dir;
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.size() < 3 || DirectoryExists(dir)) return true;
  size_t p = dir.rfind('/');
  String parent = p == String::npos ? String() : dir.substr(0, p + 1);
  if (parent == dir) return true;
  if (!parent.empty() && !ForceDirectories(parent, mode)) return false;
  if (::mkdir(dir.c_str(), mode) == 0) return true;
  return DirectoryExists(dir);  // made meanwhile by someone else
}
