// Comma text, on untrusted bytes: the relay list and the user's extra OpenVPN
// options are kept as comma text in the settings, edited a line per item in the
// settings window, and read back at every start. Whatever the stored text holds,
// the items read from it and written again read back the same; and items the
// user typed (anything but a NUL byte, which ends the text) come back from their
// comma text unchanged, so saving the settings never alters a relay or an option.
//
// Input layout: the stored text as it is; the same bytes split at line breaks
// are the typed items.
// fuzz-link: qm_rtl
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "StringList.h"

namespace {

std::vector<String> Items(const TStringList& list) {
  std::vector<String> r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

std::vector<String> ReadBack(const String& text) {
  TStringList list;
  list.SetCommaText(text);
  return Items(list);
}

String Written(const std::vector<String>& items) {
  TStringList list;
  for (const String& s : items) list.Add(s);
  return list.CommaText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text(reinterpret_cast<const char*>(data), size);

  const std::vector<String> stored = ReadBack(text);
  if (ReadBack(Written(stored)) != stored) std::abort();

  std::vector<String> typed;
  size_t from = 0;
  const String noNul = text.substr(0, text.find('\0'));
  while (from <= noNul.size()) {
    size_t nl = noNul.find('\n', from);
    if (nl == String::npos) nl = noNul.size();
    typed.push_back(noNul.substr(from, nl - from));
    from = nl + 1;
  }
  if (ReadBack(Written(typed)) != typed) std::abort();
  return 0;
}
