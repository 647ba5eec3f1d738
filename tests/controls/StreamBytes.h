// Helpers for byte-level stream tests: hex text of a stream's bytes and a
// memory stream filled from hex text.
#pragma once

#include <memory>

#include "platform/rtl/Classes.h"

inline String HexOf(const TMemoryStream& s) {
  static const char d[] = "0123456789ABCDEF";
  String r;
  for (uint8_t b : s.Bytes()) {
    if (!r.empty()) r += ' ';
    r += d[b >> 4];
    r += d[b & 15];
  }
  return r;
}

// "0D 02 FF" (blanks and '|' ignored) into a stream positioned at 0.
inline std::unique_ptr<TMemoryStream> StreamOf(const String& hex) {
  auto s = std::make_unique<TMemoryStream>();
  String digits;
  for (char c : hex)
    if (c != ' ' && c != '|') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    uint8_t b = uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16));
    s->WriteBuffer(&b, 1);
  }
  s->SetPosition(0);
  return s;
}
