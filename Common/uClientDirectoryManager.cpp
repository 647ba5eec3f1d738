#include "uClientDirectoryManager.h"

#include <memory>
#include <mutex>

namespace {
std::mutex gLock;
// Freed when the process ends, like a unit's finalization.
std::unique_ptr<TQM1ClientDirectoryManager> gClientManager;
}  // namespace

TQM1ClientDirectoryManager* InitClientDirectoryManager() {
  std::lock_guard<std::mutex> g(gLock);
  auto fresh = std::make_unique<TQM1ClientDirectoryManager>();  // registers itself
  gClientManager = std::move(fresh);
  return gClientManager.get();
}

void FinalizeClientDirectoryManager() {
  std::lock_guard<std::mutex> g(gLock);
  gClientManager.reset();
}
