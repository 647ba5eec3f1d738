// The folder manager of the client: per-user data in "Remote Client".
//
// The program creates the process-wide instance at start with
// InitClientDirectoryManager(), before any window or engine object exists, and
// it is freed at process end (or by FinalizeClientDirectoryManager()). Tests
// move the roots with the environment variables of platform/os/Folders.h and
// then call InitClientDirectoryManager() themselves.
#pragma once

#include "uDirectoryManager.h"

class TQM1ClientDirectoryManager : public TQM1DirectoryManager {
public:
  TQM1ClientDirectoryManager() : TQM1DirectoryManager(false, "Client") {}
  String ClassName() const override { return "TQM1ClientDirectoryManager"; }
};

// Creates (or re-creates, taking the current roots) the client's folder manager
// and makes it the process-wide instance.
TQM1ClientDirectoryManager* InitClientDirectoryManager();
// Frees the instance made by InitClientDirectoryManager.
void FinalizeClientDirectoryManager();
