// The OpenVPN argument message on untrusted option texts: the user's extra
// options and a site's options (sent by a relay) are written into the message
// around the pass phrase, and the client helper splits it again. Whatever those
// texts hold, the pass phrase reaches the helper as the pass phrase and nowhere
// else: the arguments OpenVPN gets, and the helper's verdict, are those of the
// same message without a pass phrase, and the logged form masks its word.
//
// Input layout: the pass phrase, a NUL byte, the extra options (comma text), a
// NUL byte, the site's options.
// fuzz-link: qm_engine qm_helper
#include <cstdint>
#include <cstdlib>

#include "HelperCore.h"
#include "engine/uClientOpenVpnInstanceHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text(reinterpret_cast<const char*>(data), size);
  const size_t a = text.find('\0');
  const size_t b = a == String::npos ? String::npos : text.find('\0', a + 1);
  const String phrase = text.substr(0, a);
  const String extra = a == String::npos ? String() : text.substr(a + 1, b == String::npos ? String::npos : b - a - 1);
  const String site = b == String::npos ? String() : text.substr(b + 1);

  const String bare = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(1194, "", extra, site, "/d d/");
  String masked;
  const String cmd = TQM1OpenVpnClientInstanceHandler::BuildCommandLine(1194, phrase, extra, site, "/d d/", &masked);
  const TOpenVpnRequest without = ParseClientRequest(bare);
  const TOpenVpnRequest with = ParseClientRequest(cmd);

  if (with.Error.empty() != without.Error.empty()) std::abort();
  if (!with.Error.empty()) return 0;
  if (with.Args != without.Args) std::abort();
  if (phrase.empty()) return 0;
  // The user's or the site's own pass phrase option replaces the user's phrase.
  const bool replaced = without.HasPassphrase;
  if (!replaced && (!with.HasPassphrase || with.Passphrase != phrase)) std::abort();
  // The logged form is the same message with the phrase's word masked.
  const TOpenVpnRequest shown = ParseClientRequest(masked);
  if (shown.Args != without.Args || (!replaced && shown.Passphrase != "********")) std::abort();
  return 0;
}
