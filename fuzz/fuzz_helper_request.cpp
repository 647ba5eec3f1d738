// The client helper's side of its pipe on untrusted bytes: any local process may
// write the argument message, and the helper runs OpenVPN with what it accepts.
// OpenVPN sees each accepted word as a C string in its argv, where every word
// that begins with "--" names an option, quoted on the pipe or not; no such word
// may name an option the helper refuses. Around it: a value quoted by the client
// splits back to itself, and an output line cut into messages joins back whole.
//
// Input layout: the argument message as it is.
// fuzz-link: qm_helper
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ArgQuoting.h"
#include "HelperCore.h"

namespace {

// The option OpenVPN would take from one argv word, or empty when the word is a value.
String OptionSeen(const String& word) {
  const String seen(word.c_str());  // execve ends each word at its first NUL
  return seen.size() > 2 && seen.compare(0, 2, "--") == 0 ? seen : String();
}

void CheckRequest(const String& message) {
  const TOpenVpnRequest req = ParseClientRequest(message);
  if (!req.Error.empty()) {
    if (!req.Args.empty()) std::abort();  // a refusal runs nothing
    return;
  }
  if (req.Args.empty()) std::abort();
  for (const String& a : req.Args) {
    const String option = OptionSeen(a);
    if (option.empty()) continue;
    // The option on its own, as the client would write it: the helper's own
    // judgement of that name. The pass phrase option is taken out there, so
    // its name alone leaves nothing to run.
    if (option.find_first_of(" \t\r\n\"") != String::npos) continue;  // no option of OpenVPN
    const TOpenVpnRequest alone = ParseClientRequest(option);
    if (alone.HasPassphrase) continue;
    if (!alone.Error.empty()) std::abort();
  }
}

void CheckQuoting(const String& value) {
  const std::vector<TArgWord> words = SplitArguments(QuoteArgument(value));
  if (words.size() != 1 || words[0].Text != value) std::abort();
}

void CheckOutputSplit(const String& line, size_t limit) {
  const std::vector<String> parts = SplitOutputLine(line, limit);
  if (parts.empty()) std::abort();
  String joined;
  for (const String& p : parts) {
    if (p.size() > limit) std::abort();
    if (p.empty() && !line.empty()) std::abort();
    joined += p;
  }
  if (joined != line) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text(reinterpret_cast<const char*>(data), size);
  CheckRequest(text);
  CheckQuoting(text);
  CheckOutputSplit(text, 4 + size % 61);
  CheckOutputSplit(text, HelperMessageLimit);
  return 0;
}
