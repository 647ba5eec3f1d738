#include "OpenSslLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "SysUtils.h"

namespace {

struct TLoaded {
  TOpenSsl Functions;
  String Error;  // empty when every function was found
};

TLoaded Load() {
  TLoaded loaded;
  // libssl needs libcrypto, so the loader brings both; the handle stays open
  // for the process's lifetime.
  void* lib = ::dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = ::dlerror();
    loaded.Error = why ? why : "libssl.so.3 not found";
    return loaded;
  }
  auto find = [&](const char* name) -> void* {
    void* f = ::dlsym(lib, name);
    if (!f && loaded.Error.empty()) loaded.Error = String("no function ") + name;
    return f;
  };
#define QM_OPENSSL_FIND(name) \
  loaded.Functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
  QM_OPENSSL_FUNCTIONS(QM_OPENSSL_FIND)
#undef QM_OPENSSL_FIND
  return loaded;
}

}  // namespace

const TOpenSsl& OpenSsl() {
  // a function-local static: initialised once, and other threads wait for it
  static const TLoaded loaded = Load();
  if (!loaded.Error.empty()) throw Exception("OpenSSL 3 could not be loaded: " + loaded.Error);
  return loaded.Functions;
}
