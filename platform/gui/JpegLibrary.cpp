#include "JpegLibrary.h"

#include "Pictures.h"
#include "platform/os/SharedLibrary.h"

TJpegLibraryLoad LoadJpegLibrary(const char* FileName) {
  TJpegLibraryLoad loaded;
  TSharedLibrary lib(FileName);
#define QM_JPEG_FIND(name) loaded.Functions.name = reinterpret_cast<decltype(&::name)>(lib.Find(#name));
  QM_JPEG_FUNCTIONS(QM_JPEG_FIND)
#undef QM_JPEG_FIND
  if (!lib.Finish()) {
    // not the codec we were built for: forget every pointer into it
    loaded.Functions = TJpegLibrary();
    loaded.Error = lib.Error();
  }
  return loaded;
}

const TJpegLibrary& JpegLibrary() {
  // a function-local static: initialised once, and other threads wait for it
  static const TJpegLibraryLoad loaded = LoadJpegLibrary(kJpegLibraryFile);
  if (!loaded.Error.empty()) throw EJPEG("JPEG error: the JPEG codec could not be loaded: " + loaded.Error);
  return loaded.Functions;
}
