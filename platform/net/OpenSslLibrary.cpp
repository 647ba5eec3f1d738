#include "OpenSslLibrary.h"

#include "SysUtils.h"
#include "platform/os/SharedLibrary.h"

namespace {

struct TLoaded {
  TOpenSsl Functions;
  String Error;  // empty when every function was found
};

TLoaded Load() {
  TLoaded loaded;
  // libssl needs libcrypto, so the loader brings both
  TSharedLibrary lib("libssl.so.3");
#define QM_OPENSSL_FIND(name) loaded.Functions.name = reinterpret_cast<decltype(&::name)>(lib.Find(#name));
  QM_OPENSSL_FUNCTIONS(QM_OPENSSL_FIND)
#undef QM_OPENSSL_FIND
  if (!lib.Finish()) {
    loaded.Functions = TOpenSsl();
    loaded.Error = lib.Error();
  }
  return loaded;
}

}  // namespace

const TOpenSsl& OpenSsl() {
  // a function-local static: initialised once, and other threads wait for it
  static const TLoaded loaded = Load();
  if (!loaded.Error.empty()) throw Exception("OpenSSL 3 could not be loaded: " + loaded.Error);
  return loaded.Functions;
}
