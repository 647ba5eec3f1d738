#include "SharedLibrary.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const char* FileName) : FFileName(FileName) {
  FHandle = ::dlopen(FileName, RTLD_NOW | RTLD_LOCAL);
  if (FHandle) return;
  const char* why = ::dlerror();
  FError = why ? String(why) : FFileName + " not found";
}

void* TSharedLibrary::Find(const char* Name) {
  if (!FHandle) return nullptr;
  void* f = ::dlsym(FHandle, Name);
  if (!f && FError.empty()) FError = FFileName + " has no function " + Name;
  return f;
}

bool TSharedLibrary::Finish() {
  if (FError.empty()) return true;
  if (FHandle) ::dlclose(FHandle);
  FHandle = nullptr;
  return false;
}
