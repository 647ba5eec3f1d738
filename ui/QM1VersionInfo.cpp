/*
 * Loads a file's version record into a buffer, takes the language and code page from it, and uses
 * them to build the path of each text looked up. The constructor fills the public fields once; the
 * buffer stays, so GetVersionValue can serve further keys later.
 */
#include "QM1VersionInfo.h"

#include "platform/os/Folders.h"
#include "platform/os/VersionInfo.h"

#ifndef QM_PROGRAM_VERSION
#define QM_PROGRAM_VERSION "0.0.0"
#endif

// The program's own record: every program that reads versions carries it.
QM_VERSION_RECORD(kQM1ProgramVersionRecord,
                  "\\VarFileInfo\\Translation", "\x09\x04\xE4\x04",
                  "\\StringFileInfo\\040904E4\\CompanyName", "Quillmere",
                  "\\StringFileInfo\\040904E4\\FileDescription", "Quillmere Remote Client",
                  "\\StringFileInfo\\040904E4\\FileVersion", QM_PROGRAM_VERSION,
                  "\\StringFileInfo\\040904E4\\ProductName", "Quillmere Remote Client",
                  "\\StringFileInfo\\040904E4\\ProductVersion", QM_PROGRAM_VERSION);

TQM1VersionInfo::TQM1VersionInfo(const String& AFileName)
    : FileName(AFileName.empty() ? GetProgramFileName() : AFileName) {
  uint32_t size = GetFileVersionInfoSize(FileName);
  if (size > 0) {
    FBuffer.resize(size);
    // A failed read empties the buffer, which the lookups below treat as no record.
    if (!GetFileVersionInfo(FileName, size, FBuffer.data())) FBuffer.clear();
  }
  const void* value = nullptr;
  uint32_t len = 0;
  if (!FBuffer.empty() && VerQueryValue(FBuffer.data(), "\\VarFileInfo\\Translation", &value, &len) && len >= 4) {
    auto* p = static_cast<const unsigned char*>(value);
    // Two little-endian 16-bit words: the bytes 09 04 E4 04 read as 0x0409 and 0x04E4, giving
    // "040904E4".
    Translation = Format("%.4X%.4X", unsigned(p[0] | p[1] << 8), unsigned(p[2] | p[3] << 8));
  }
  // These lookups need Translation, so they come after it; while it is empty they all return empty
  // texts.
  FileVersion = GetVersionValue("Fileversion");
  FileDescription = GetVersionValue("FileDescription");
  ProductName = GetVersionValue("ProductName");
  ProductVersion = GetVersionValue("ProductVersion");
  CompanyName = GetVersionValue("CompanyName");
}

String TQM1VersionInfo::GetVersionValue(const String& Key) const {
  if (FBuffer.empty() || Translation.empty()) return String();
  const void* value = nullptr;
  uint32_t len = 0;
  if (!VerQueryValue(FBuffer.data(), "\\StringFileInfo\\" + Translation + "\\" + Key, &value, &len)) return String();
  // Copied by the reported length, so the text does not depend on a terminating zero being there.
  String text(static_cast<const char*>(value), len);
  // a value written with its terminating zero reads without it
  if (size_t nul = text.find('\0'); nul != String::npos) text.resize(nul);
  return text;
}
