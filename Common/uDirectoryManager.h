// The folders a program of the product uses: its own folder, a temporary folder
// of the product and a per-user (or all-users) data folder named after the
// application. Worked out once at start; the folders it writes to are created.
//
//   AppDir   the executable's folder, with a trailing "/"
//   TempDir  the user's private temporary folder + "/Quillmere/Remote Temp/"
//   DataDir  the application-data folder + "/Quillmere/Remote <Name>/", empty
//            when no name was given or the system reports no such folder
//
// All roots come from platform/os/Folders.h and can be moved by its environment
// variables (tests do so).
#pragma once

#include "Classes.h"
#include "SysUtils.h"
#include "platform/os/Folders.h"  // DirectoryExists

class TQM1DirectoryManager : public TObject {
public:
  // Fills the three folders, creates the temporary and data folders and becomes
  // the process-wide instance. Failure to create a folder is not reported here:
  // later file operations in it fail on their own. A per-user data folder holds
  // the user's keys and is created readable by its owner only.
  TQM1DirectoryManager(bool AllUsers, const String& Name);
  ~TQM1DirectoryManager() override;
  String ClassName() const override { return "TQM1DirectoryManager"; }

  String TempDir;
  String AppDir;
  String DataDir;
};

// The process-wide instance. Before one exists it fails the assertion
// "Directory manager not yet initialized" (EAssertionFailed).
TQM1DirectoryManager* DirectoryManager();

// Creates Dir and its missing parents. An empty Dir raises Exception
// "Unable to create directory". Paths shorter than 3 characters and
// existing folders give true. mode is the new folders' mode (before the umask).
bool ForceDirectories(const String& Dir, unsigned mode = 0777);
