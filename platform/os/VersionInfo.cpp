#include "VersionInfo.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace versioninfo {

// A record bigger than this is not one of ours (a lying size field).
constexpr uint64_t kMaxRecord = 1 << 20;

struct TFile {
  int fd = -1;
  uint64_t size = 0;
  ~TFile() {
    if (fd >= 0) ::close(fd);
  }
  bool Read(uint64_t offset, void* buf, uint64_t len) const {
    if (offset > size || len > size - offset) return false;
    auto* p = static_cast<char*>(buf);
    while (len > 0) {
      ssize_t n = ::pread(fd, p, size_t(len), off_t(offset));
      if (n <= 0) return false;
      p += n;
      offset += uint64_t(n);
      len -= uint64_t(n);
    }
    return true;
  }
};

// Offset and size of the version section of a 64-bit ELF file; false when it has
// none or its headers do not fit the file.
bool FindSection(const String& fileName, TFile& f, uint64_t& offset, uint64_t& size) {
  f.fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  f.size = uint64_t(st.st_size);
  Elf64_Ehdr eh;
  if (!f.Read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
    return false;
  Elf64_Shdr names;
  if (!f.Read(eh.e_shoff + uint64_t(eh.e_shstrndx) * sizeof(Elf64_Shdr), &names, sizeof names)) return false;
  const size_t want = sizeof kVersionSectionName;  // with its terminating zero
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!f.Read(eh.e_shoff + uint64_t(i) * sizeof sh, &sh, sizeof sh)) return false;
    if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < want) continue;
    char name[sizeof kVersionSectionName];
    if (!f.Read(names.sh_offset + sh.sh_name, name, want)) return false;
    if (std::memcmp(name, kVersionSectionName, want) != 0) continue;
    if (sh.sh_type == SHT_NOBITS || sh.sh_size < 8 || sh.sh_size > kMaxRecord) return false;
    offset = sh.sh_offset;
    size = sh.sh_size;
    // the section may hold padding after the record: the record's own size counts
    unsigned char head[8];
    if (!f.Read(offset, head, 8) || std::memcmp(head, "QMVI", 4) != 0) return false;
    uint32_t total = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
    if (total < 8 || total > size) return false;
    size = total;
    return true;
  }
  return false;
}

uint16_t ReadU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace versioninfo

uint32_t GetFileVersionInfoSize(const String& fileName) {
  versioninfo::TFile f;
  uint64_t offset = 0, size = 0;
  if (!versioninfo::FindSection(fileName, f, offset, size)) return 0;
  return uint32_t(size);
}

bool GetFileVersionInfo(const String& fileName, uint32_t len, void* data) {
  versioninfo::TFile f;
  uint64_t offset = 0, size = 0;
  if (!data || !versioninfo::FindSection(fileName, f, offset, size) || size > len) return false;
  return f.Read(offset, data, size);
}

bool VerQueryValue(const void* block, const String& subBlock, const void** buffer, uint32_t* len) {
  if (!block) return false;
  auto* p = static_cast<const unsigned char*>(block);
  if (std::memcmp(p, "QMVI", 4) != 0) return false;
  uint32_t total = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
  if (total < 8 || total > versioninfo::kMaxRecord) return false;
  size_t pos = 8;
  auto next = [&](const unsigned char*& at, size_t& n) {
    if (total - pos < 2) return false;
    n = versioninfo::ReadU16(p + pos);
    pos += 2;
    if (total - pos < n) return false;  // an entry running past the record
    at = p + pos;
    pos += n;
    return true;
  };
  while (pos < total) {
    const unsigned char *name, *value;
    size_t nameLen, valueLen;
    if (!next(name, nameLen) || !next(value, valueLen)) return false;
    if (SameText(String(reinterpret_cast<const char*>(name), nameLen), subBlock)) {
      if (buffer) *buffer = value;
      if (len) *len = uint32_t(valueLen);
      return true;
    }
  }
  return false;
}
