#include "JpegLibrary.h"

#include <dlfcn.h>

#include "Pictures.h"

TJpegLibraryLoad LoadJpegLibrary(const char* FileName) {
  TJpegLibraryLoad loaded;
  // RTLD_LOCAL: the codec's symbols stay out of the global search scope, so
  // loading it late changes nothing for the libraries already there.
  void* lib = ::dlopen(FileName, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    loaded.Error = why ? why : String(FileName) + " not found";
    return loaded;
  }
  auto find = [&](const char* name) -> void* {
    void* f = ::dlsym(lib, name);
    if (!f && loaded.Error.empty()) loaded.Error = String(FileName) + " has no function " + name;
    return f;
  };
#define QM_JPEG_FIND(name) loaded.Functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
  QM_JPEG_FUNCTIONS(QM_JPEG_FIND)
#undef QM_JPEG_FIND
  if (!loaded.Error.empty()) {
    // not the codec we were built for: forget every pointer into it
    loaded.Functions = TJpegLibrary();
    ::dlclose(lib);
  }
  // a loaded codec stays open for the process's lifetime
  return loaded;
}

const TJpegLibrary& JpegLibrary() {
  // a function-local static: initialised once, and other threads wait for it
  static const TJpegLibraryLoad loaded = LoadJpegLibrary(kJpegLibraryFile);
  if (!loaded.Error.empty()) throw EJPEG("JPEG error: the JPEG codec could not be loaded: " + loaded.Error);
  return loaded.Functions;
}
