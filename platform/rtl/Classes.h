// Class-library core objects: the object base, plain lists and streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SysUtils.h"

// Root of the class hierarchy for classes that need a class name at run time.
class TObject {
public:
  virtual ~TObject() = default;
  // The class's own name, as declared ("TQM1Client"); descendants override it.
  virtual String ClassName() const { return "TObject"; }
};

// A plain list of pointers. It owns nothing.
class TList {
public:
  int Count() const { return int(FItems.size()); }
  void* Get(int index) const;
  void Put(int index, void* item);
  void* operator[](int index) const { return Get(index); }
  int Add(void* item) {
    FItems.push_back(item);
    return int(FItems.size()) - 1;
  }
  void Insert(int index, void* item);
  void Delete(int index);
  int Remove(void* item);  // index it had, -1 when absent
  int IndexOf(void* item) const;
  void Clear() { FItems.clear(); }
  void Exchange(int a, int b);
  void Move(int from, int to);
  void* First() const { return Get(0); }
  void* Last() const { return Get(Count() - 1); }
  // Sorts with a compare function (<0, 0, >0); the order of equal items is unspecified.
  void Sort(int (*compare)(void*, void*));
  std::vector<void*>& Items() { return FItems; }

private:
  [[noreturn]] static void IndexError(int index);
  std::vector<void*> FItems;
};

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Byte streams. Read/Write return the bytes moved; ReadBuffer/WriteBuffer raise
// EReadError "Stream read error" / EWriteError "Stream write error" on a short move.
class TStream : public TObject {
public:
  String ClassName() const override { return "TStream"; }
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t p) { Seek(p, soBeginning); }
  virtual int64_t Size();
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source (count 0: the whole source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);
  // Convenience for the common little-endian primitives.
  void WriteString(const String& s) { WriteBuffer(s.data(), int64_t(s.size())); }
};

class TMemoryStream : public TStream {
public:
  String ClassName() const override { return "TMemoryStream"; }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return int64_t(FData.size()); }
  void Clear();
  const uint8_t* Memory() const { return FData.data(); }
  uint8_t* Memory() { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }
  String DataString() const { return String(FData.begin(), FData.end()); }
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s);
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);

private:
  std::vector<uint8_t> FData;
  int64_t FPos = 0;
};

// A stream over a string's bytes.
class TStringStream : public TMemoryStream {
public:
  explicit TStringStream(const String& s = String());
  String ClassName() const override { return "TStringStream"; }
};

// File open modes as the class library numbers them.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // Raises EFCreateError 'Cannot create file "%s". %s' or EFOpenError
  // 'Cannot open file "%s". %s'. Files are close-on-exec.
  TFileStream(const String& fileName, uint16_t mode);
  ~TFileStream() override;
  String ClassName() const override { return "TFileStream"; }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  const String& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

private:
  String FFileName;
  int FHandle = -1;
};

bool FileExists(const String& fileName);
bool DeleteFile(const String& fileName);
bool RenameFile(const String& oldName, const String& newName);
String ExtractFilePath(const String& fileName);   // with the trailing "/"
String ExtractFileName(const String& fileName);
String ExtractFileExt(const String& fileName);    // with the dot
String ChangeFileExt(const String& fileName, const String& ext);
String IncludeTrailingPathDelimiter(const String& path);
String ExcludeTrailingPathDelimiter(const String& path);
