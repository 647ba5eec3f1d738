#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- TList

void TList::IndexError(int index) { throw EListError(Format("List index out of bounds (%d)", index)); }

void* TList::Get(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return FItems[size_t(index)];
}
void TList::Put(int index, void* item) {
  if (index < 0 || index >= Count()) IndexError(index);
  FItems[size_t(index)] = item;
}
void TList::Insert(int index, void* item) {
  if (index < 0 || index > Count()) IndexError(index);
  FItems.insert(FItems.begin() + index, item);
}
void TList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  FItems.erase(FItems.begin() + index);
}
int TList::IndexOf(void* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}
int TList::Remove(void* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}
void TList::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) IndexError(a);
  if (b < 0 || b >= Count()) IndexError(b);
  std::swap(FItems[size_t(a)], FItems[size_t(b)]);
}
void TList::Move(int from, int to) {
  if (from == to) return;
  void* item = Get(from);
  if (to < 0 || to >= Count()) IndexError(to);
  FItems.erase(FItems.begin() + from);
  FItems.insert(FItems.begin() + to, item);
}
void TList::Sort(int (*compare)(void*, void*)) {
  std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------- TStream

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

int64_t TStream::Size() {
  int64_t pos = Seek(0, soCurrent);
  int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}
void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t total = count;
  char buf[65536];
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, sizeof buf);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    count -= n;
  }
  return total;
}

// ---------------------------------------------------------------- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPos >= int64_t(FData.size())) return 0;
  int64_t n = std::min<int64_t>(count, int64_t(FData.size()) - FPos);
  std::memcpy(buffer, FData.data() + FPos, size_t(n));
  FPos += n;
  return n;
}
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (FPos + count > int64_t(FData.size())) FData.resize(size_t(FPos + count));
  std::memcpy(FData.data() + FPos, buffer, size_t(count));
  FPos += count;
  return count;
}
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPos : int64_t(FData.size());
  int64_t p = base + offset;
  if (p < 0) p = 0;
  FPos = p;
  return FPos;
}
void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  FData.resize(size_t(newSize));
  if (FPos > newSize) FPos = newSize;
}
void TMemoryStream::Clear() {
  FData.clear();
  FPos = 0;
}
void TMemoryStream::LoadFromStream(TStream& s) {
  s.SetPosition(0);
  int64_t n = s.Size();
  SetSize(n);
  if (n) s.ReadBuffer(FData.data(), n);
  FPos = 0;
}
void TMemoryStream::SaveToStream(TStream& s) {
  if (!FData.empty()) s.WriteBuffer(FData.data(), int64_t(FData.size()));
}
void TMemoryStream::LoadFromFile(const String& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}
void TMemoryStream::SaveToFile(const String& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
}

TStringStream::TStringStream(const String& s) {
  if (!s.empty()) Write(s.data(), int64_t(s.size()));
  SetPosition(0);
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const String& fileName, uint16_t mode) : FFileName(fileName) {
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) {
      int e = errno;
      throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(), SysErrorMessage(e).c_str()));
    }
    return;
  }
  int acc = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  FHandle = ::open(fileName.c_str(), acc | O_CLOEXEC);
  if (FHandle < 0) {
    int e = errno;
    throw EFOpenError(Format("Cannot open file \"%s\". %s", fileName.c_str(), SysErrorMessage(e).c_str()));
  }
}
TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}
int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t total = 0;
  while (count > 0) {
    ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + total, size_t(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
    count -= n;
  }
  return total;
}
int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t total = 0;
  while (count > 0) {
    ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + total, size_t(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
    count -= n;
  }
  return total;
}
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, off_t(offset), whence);
  return r < 0 ? -1 : int64_t(r);
}
void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(FHandle, off_t(newSize)) != 0) RaiseLastOSError();
  if (Position() > newSize) Seek(newSize, soBeginning);
}

// ---------------------------------------------------------------- file names

bool FileExists(const String& fileName) {
  struct stat st;
  return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
bool DeleteFile(const String& fileName) { return ::unlink(fileName.c_str()) == 0; }
bool RenameFile(const String& oldName, const String& newName) {
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}
String ExtractFilePath(const String& fileName) {
  size_t p = fileName.rfind('/');
  return p == String::npos ? String() : fileName.substr(0, p + 1);
}
String ExtractFileName(const String& fileName) {
  size_t p = fileName.rfind('/');
  return p == String::npos ? fileName : fileName.substr(p + 1);
}
String ExtractFileExt(const String& fileName) {
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return String();
  return fileName.substr(dot);
}
String ChangeFileExt(const String& fileName, const String& ext) {
  size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return fileName + ext;
  return fileName.substr(0, dot) + ext;
}
String IncludeTrailingPathDelimiter(const String& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + "/";
}
String ExcludeTrailingPathDelimiter(const String& path) {
  String r = path;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}
