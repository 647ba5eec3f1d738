// The version record of a program: named texts (company, description, product,
// versions) and a translation, kept in a section of the program's file so that
// other programs can read them without running it.
//
// The record: "QMVI", the record's total size (32 bits, little-endian), then
// entries, each a 16-bit little-endian length and that many bytes, alternating
// name and value. Names are paths such as "\StringFileInfo\040904E4\CompanyName"
// and "\VarFileInfo\Translation" (whose value is language and code page as two
// 16-bit little-endian numbers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "SysUtils.h"

// The name of the file section that holds the record.
inline constexpr const char kVersionSectionName[] = "qm_version";

// The size of the file's version record; 0 when the file has none or cannot be
// read (every offset and size of the file is checked against the file).
uint32_t GetFileVersionInfoSize(const String& fileName);
// Copies the record into data (at most len bytes); false when there is none or
// it does not fit.
bool GetFileVersionInfo(const String& fileName, uint32_t len, void* data);
// Finds a value in a record read by GetFileVersionInfo: buffer points into the
// record, len is its size in bytes. Names compare without regard to case. False
// when the record is malformed or holds no such name.
bool VerQueryValue(const void* block, const String& subBlock, const void** buffer, uint32_t* len);

// Builds a record at compile time from alternating names and values:
//   QM_VERSION_RECORD(MyRecord, "\\VarFileInfo\\Translation", "\x09\x04\xE4\x04",
//                     "\\StringFileInfo\\040904E4\\CompanyName", "Quillmere");
namespace qmversion {
template <size_t... N>
consteval std::array<unsigned char, (8 + ... + (N + 1))> MakeRecord(const char (&... s)[N]) {
  std::array<unsigned char, (8 + ... + (N + 1))> r{};
  const uint32_t total = uint32_t(r.size());
  r[0] = 'Q'; r[1] = 'M'; r[2] = 'V'; r[3] = 'I';
  for (int i = 0; i < 4; ++i) r[size_t(4 + i)] = (unsigned char)((total >> (8 * i)) & 0xFF);
  size_t pos = 8;
  auto put = [&](const char* p, size_t n) {
    size_t len = n - 1;  // without the terminating zero
    r[pos++] = (unsigned char)(len & 0xFF);
    r[pos++] = (unsigned char)((len >> 8) & 0xFF);
    for (size_t i = 0; i < len; ++i) r[pos++] = (unsigned char)p[i];
  };
  (put(s, N), ...);
  return r;
}
}  // namespace qmversion

// Defines a record in the program's version section (kept by the linker even when
// nothing refers to it).
#define QM_VERSION_RECORD(Name, ...)                                                   \
  [[gnu::section("qm_version"), gnu::used]] constexpr auto Name = qmversion::MakeRecord(__VA_ARGS__)
