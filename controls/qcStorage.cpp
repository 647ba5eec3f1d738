#include "qcStorage.h"

#include <cstring>

void StrToHexText(const String& S, String& Result) {
  static const char digits[] = "0123456789ABCDEF";
  Result.clear();
  Result.reserve(S.size() * 2);
  for (unsigned char c : S) {
    Result += digits[c >> 4];
    Result += digits[c & 15];
  }
}

String StrToHexText(const String& S) {
  String r;
  StrToHexText(S, r);
  return r;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw EqcHexStringConvertError("");
}

void HexTextToStr(const String& S, String& Result) {
  String r;
  r.reserve(S.size() / 2);
  for (size_t i = 0; i + 1 < S.size(); i += 2) r += char(HexDigit(S[i]) << 4 | HexDigit(S[i + 1]));
  Result = std::move(r);
}

String HexTextToStr(const String& S) {
  String r;
  HexTextToStr(S, r);
  return r;
}

bool TextToBoolean(const String& S) {
  String u = UpperCase(S);
  if (u == "TRUE") return true;
  if (u == "FALSE") return false;
  throw EPropertyConvertError("");
}

static void CheckSetSize(int Size) {
  if (Size < 1 || Size > 4) throw EPropertyConvertError("");
}

void SetToText(const void* SetBytes, int Size, const std::vector<String>& Names, String& Result) {
  CheckSetSize(Size);
  uint32_t bits = 0;
  std::memcpy(&bits, SetBytes, size_t(Size));  // little-endian: byte 0 holds elements 0-7
  String r = "[";
  bool first = true;
  for (int i = 0; i < Size * 8; ++i) {
    if (!(bits & (uint32_t(1) << i))) continue;
    if (size_t(i) >= Names.size()) throw EPropertyConvertError("");
    if (!first) r += ",";
    r += Names[size_t(i)];
    first = false;
  }
  Result = r + "]";
}

void TextToSet(const String& S, void* SetBytes, int Size, const std::vector<String>& Names) {
  CheckSetSize(Size);
  if (S.size() < 2 || S.front() != '[' || S.back() != ']') throw EPropertyConvertError("");
  uint32_t bits = 0;
  String inner = S.substr(1, S.size() - 2);
  size_t start = 0;
  while (true) {
    size_t comma = inner.find(',', start);
    String part = UpperCase(inner.substr(start, comma == String::npos ? String::npos : comma - start));
    for (size_t i = 0; i < Names.size() && i < size_t(Size) * 8; ++i)
      if (UpperCase(Names[i]) == part) {
        bits |= uint32_t(1) << i;
        break;
      }
    if (comma == String::npos) break;
    start = comma + 1;
  }
  std::memcpy(SetBytes, &bits, size_t(Size));
}
