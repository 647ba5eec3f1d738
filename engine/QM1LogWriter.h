// Writer of the binary log file format.
//
// A log file is an 8-byte header ("qml", 0xFF, Int32 version 3) followed by
// tagged items: one tag byte, then the tag's payload, all numbers little-endian.
// There are no lengths in front of items or records, so a reader must know every
// tag. Every text is written once per file as a string definition (tag 2) right
// before the first item that refers to it, and by its id afterwards; string
// values of up to 4 bytes are written inline instead.
//
// A writer belongs to the log engine's writer thread alone and takes no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "SysUtils.h"
#include "Variants.h"

// An 8-bit string carrying UTF-8.
using TQM1LogString = std::string;

enum TQM1LogTag : uint8_t {
  ltEndOfRecord = 0,
  ltEndOfFile = 1,
  ltStringDef = 2,
  ltFieldInteger = 3,
  ltFieldDateTime = 4,
  ltFieldFloat = 5,
  ltFieldBoolean = 6,
  ltMessage = 8,
  ltTime = 9,
  ltSequence = 10,
  ltThreadId = 11,
  ltThreadName = 12,
  ltModule = 13,
  ltCategory = 14,
  ltDescription = 15,
  ltProcessId = 16,
  ltComputerName = 17,
  ltMessage2 = 18,  // a second kind of message text; reserved, never written
  ltExceptionMessage = 19,
  ltFieldString = 20,
  ltFieldShortString = 21,  // 21 + length, for 0 to 4 bytes
  ltParamInteger = 26,
  ltParamDateTime = 27,
  ltParamFloat = 28,
  ltParamBoolean = 29,
  ltParamString = 30,
  ltParamShortString = 31,  // 31 + length, for 0 to 4 bytes
};

constexpr int32_t QM1LogFormatVersion = 3;
// String values up to this many bytes are written inline, never interned.
constexpr size_t QM1LogShortStringMax = 4;
// The writer collects items in a buffer of this size before writing to the file.
constexpr size_t QM1LogBufferSize = 4096;

// Paul Hsieh's SuperFastHash of a byte run (0 for an empty run).
uint32_t SuperFastHash(const void* Data, size_t Length);

// How a variant value goes into the file. Kinds that the format has no item for
// (empty, null, 8-bit signed, 16- and 32-bit unsigned, 64-bit integers, arrays,
// references) are written as nothing at all.
enum class TQM1LogValueKind : uint8_t { None, Integer, DateTime, Float, Boolean, String };
TQM1LogValueKind QM1LogValueKind(const Variant& Value);
// A value of kind String as UTF-8 (wide strings are converted).
TQM1LogString QM1LogValueText(const Variant& Value);
// A value of kind Float as a Double (currency is its amount).
double QM1LogValueFloat(const Variant& Value);

struct TQM1StringHashEntry {
  TQM1LogString Text;
  uint32_t Hash = 0;
  int32_t Id = 0;
  TQM1StringHashEntry* Next = nullptr;
};
using TQM1StringHashArray = std::vector<TQM1StringHashEntry*>;

// The string table of one file: gives each distinct text its id, in the order in
// which the texts first occur, comparing bytes.
class TQM1StringHash {
public:
  TQM1StringHash();
  ~TQM1StringHash();
  TQM1StringHash(const TQM1StringHash&) = delete;
  TQM1StringHash& operator=(const TQM1StringHash&) = delete;

  // Finds Text, or adds it with the next id. True when it was present already.
  bool FindOrAdd(std::string_view Text, int32_t& Id);
  int32_t Count() const { return FCount; }
  int BucketCount() const { return int(FBuckets.size()); }
  int GrowLimit() const { return FGrowLimit; }
  // Forgets the texts added after the table held Count texts.
  void TruncateTo(int32_t Count);

private:
  void Grow();
  void Clear();
  TQM1StringHashArray FBuckets;
  int FGrowLimit = 0;
  int32_t FCount = 0;
};

// What heads every file.
struct TQM1LogHeader {
  String Description;   // left out when empty
  uint32_t ProcessId = 0;
  String ComputerName;  // left out when empty
};

// One open log file. Items are assembled in memory and reach the file only as
// whole records; after a failed or short write the writer cuts the file back to
// its last whole record and writes nothing more to it.
class TQM1LogWriterStream {
public:
  // Creates the file, failing when it exists already (EOSError with the system's
  // error number), and writes the header.
  TQM1LogWriterStream(const String& FileName, const TQM1LogHeader& Header);
  // Ends the file (tag 1), writes what is left, closes it and asks for compression.
  ~TQM1LogWriterStream();
  TQM1LogWriterStream(const TQM1LogWriterStream&) = delete;
  TQM1LogWriterStream& operator=(const TQM1LogWriterStream&) = delete;

  const String& FileName() const { return FFileName; }
  // Writes the whole records collected so far to the file.
  void Flush();
  // A write to the file failed: everything from then on is dropped.
  bool Failed() const { return FFailed; }
  TQM1StringHash& Strings() { return FStrings; }

  // A record is written between BeginRecord and EndRecord (which writes tag 0).
  // CancelRecord takes back everything since BeginRecord, texts included, when
  // the record cannot be completed.
  void BeginRecord();
  void EndRecord();
  void CancelRecord();

  void WriteHeader(const TQM1LogHeader& Header);
  void WriteModule(std::string_view Path);
  void WriteThreadName(std::string_view Name);
  void WriteTime(TDateTime Time);
  void WriteSequence(int32_t Sequence);
  void WriteThreadId(uint32_t ThreadId);
  void WriteCategory(std::string_view Name);
  // Kind is ltMessage, ltMessage2 or ltExceptionMessage.
  void WriteMessage(std::string_view Text, TQM1LogTag Kind = ltMessage);

  void WriteParam(const Variant& Value);
  void WriteParamInteger(int32_t Value);
  void WriteParamDateTime(TDateTime Value);
  void WriteParamFloat(double Value);
  void WriteParamBoolean(bool Value);
  void WriteParamString(std::string_view Value);

  void WriteNamedValue(std::string_view Name, const Variant& Value);
  void WriteNamedInteger(std::string_view Name, int32_t Value);
  void WriteNamedDateTime(std::string_view Name, TDateTime Value);
  void WriteNamedFloat(std::string_view Name, double Value);
  void WriteNamedBoolean(std::string_view Name, bool Value);
  void WriteNamedString(std::string_view Name, std::string_view Value);

private:
  // The id of Text, writing its definition when it is new to this file.
  int32_t Intern(std::string_view Text);
  void WriteTaggedString(TQM1LogTag Tag, std::string_view Text);
  void Reserve(size_t More);
  void Put(const void* Data, size_t Size) {
    if (Size == 0) return;
    if (FSize + Size > FCapacity) Reserve(Size);
    __builtin_memcpy(FBuffer.get() + FSize, Data, Size);
    FSize += Size;
  }
  void PutByte(uint8_t B) {
    if (FSize + 1 > FCapacity) Reserve(1);
    FBuffer[FSize++] = char(B);
  }
  void PutInt32(int32_t V) { Put(&V, 4); }  // the machine is little-endian
  void PutDouble(double V) { Put(&V, 8); }
  void PutTaggedInt32(uint8_t Tag, int32_t V) {
    PutByte(Tag);
    PutInt32(V);
  }
  void PutTaggedDouble(uint8_t Tag, double V) {
    PutByte(Tag);
    PutDouble(V);
  }
  // Writes the first Count bytes of the buffer to the file and keeps the rest.
  void WriteOut(size_t Count);

  int FHandle = -1;
  String FFileName;
  TQM1StringHash FStrings;
  std::unique_ptr<char[]> FBuffer;
  size_t FSize = 0;
  size_t FCapacity = 0;
  int64_t FFileSize = 0;  // bytes that reached the file, all of them whole records
  bool FFailed = false;
  bool FInRecord = false;
  size_t FRecordStart = 0;
  int32_t FRecordStrings = 0;
};
