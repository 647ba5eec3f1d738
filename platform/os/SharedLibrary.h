// A library of functions opened while the program runs, for the few libraries
// the program needs only once a user reaches what uses them.
#pragma once

#include "SysUtils.h"

// Opens FileName with its symbols kept out of the global search scope, so that
// opening it late changes nothing for the libraries already there, and finds
// the functions asked for. A library whose functions were all found stays open
// for the process's lifetime; otherwise it is closed and Error says why: the
// loader's reason, or the first function missing ("<file> has no function <name>").
class TSharedLibrary {
public:
  explicit TSharedLibrary(const char* FileName);
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  // The function's address; null (and Error set) when the library has none.
  void* Find(const char* Name);
  // Call once every function was looked for: closes the library when one was
  // missing, so that no pointer into it may be kept. True when all were found.
  bool Finish();
  const String& Error() const { return FError; }

private:
  String FFileName;
  void* FHandle = nullptr;
  String FError;
};
