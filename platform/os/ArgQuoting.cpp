#include "ArgQuoting.h"

String QuoteArgument(const String& value) {
  bool plain = !value.empty() && value.find_first_of(" \t\r\n\"") == String::npos && value.find("--") == String::npos;
  if (plain) return value;
  String r = "\"";
  for (char c : value) {
    r += c;
    if (c == '"') r += c;
  }
  return r + "\"";
}

std::vector<TArgWord> SplitArguments(const String& text) {
  std::vector<TArgWord> words;
  size_t i = 0, n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && blank(text[i])) ++i;
    if (i >= n) break;
    TArgWord w;
    bool any = false;
    while (i < n && !blank(text[i])) {
      if (text[i] == '"') {
        w.Quoted = true;
        any = true;
        ++i;
        while (i < n) {
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              w.Text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          w.Text += text[i++];
        }
      } else {
        w.Text += text[i++];
        any = true;
      }
    }
    if (any) words.push_back(std::move(w));
  }
  return words;
}
