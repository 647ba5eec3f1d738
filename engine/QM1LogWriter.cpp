#include "QM1LogWriter.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/os/FileAttributes.h"

static_assert(std::endian::native == std::endian::little, "the log format is little-endian");

// ---------------------------------------------------------------- hashing

uint32_t SuperFastHash(const void* Data, size_t Length) {
  const auto* p = static_cast<const unsigned char*>(Data);
  if (Length == 0 || !p) return 0;
  auto get16 = [](const unsigned char* d) { return uint32_t(d[0]) | (uint32_t(d[1]) << 8); };
  uint32_t hash = uint32_t(Length);
  size_t rem = Length & 3;
  for (size_t n = Length >> 2; n > 0; --n) {
    hash += get16(p);
    uint32_t tmp = (get16(p + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    p += 4;
    hash += hash >> 11;
  }
  // The trailing bytes; single bytes are read as signed, as the published code does.
  switch (rem) {
    case 3:
      hash += get16(p);
      hash ^= hash << 16;
      hash ^= uint32_t(int32_t(static_cast<signed char>(p[2]))) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += get16(p);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += uint32_t(int32_t(static_cast<signed char>(p[0])));
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

// ---------------------------------------------------------------- string table

namespace {
constexpr int InitialBuckets = 997;

int GrowLimitFor(int buckets) { return int(std::lround(buckets * 4.0 / 5.0)); }

bool IsPrime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}
}  // namespace

TQM1StringHash::TQM1StringHash() : FBuckets(InitialBuckets, nullptr), FGrowLimit(GrowLimitFor(InitialBuckets)) {}

TQM1StringHash::~TQM1StringHash() { Clear(); }

void TQM1StringHash::Clear() {
  for (auto& head : FBuckets) {
    while (head) {
      TQM1StringHashEntry* next = head->Next;
      delete head;
      head = next;
    }
  }
  FCount = 0;
}

bool TQM1StringHash::FindOrAdd(std::string_view Text, int32_t& Id) {
  uint32_t hash = SuperFastHash(Text.data(), Text.size());
  TQM1StringHashEntry*& head = FBuckets[hash % FBuckets.size()];
  for (TQM1StringHashEntry* e = head; e; e = e->Next) {
    if (e->Hash == hash && e->Text.size() == Text.size() && std::memcmp(e->Text.data(), Text.data(), Text.size()) == 0) {
      Id = e->Id;
      return true;
    }
  }
  auto* e = new TQM1StringHashEntry{TQM1LogString(Text), hash, FCount, head};
  head = e;
  Id = FCount++;
  if (FCount > FGrowLimit) Grow();
  return false;
}

void TQM1StringHash::Grow() {
  int count = int(FBuckets.size()) * 2 + 1;
  while (!IsPrime(count)) ++count;
  TQM1StringHashArray buckets(size_t(count), nullptr);
  for (size_t b = FBuckets.size(); b-- > 0;) {
    for (TQM1StringHashEntry* e = FBuckets[b]; e;) {
      TQM1StringHashEntry* next = e->Next;
      TQM1StringHashEntry*& head = buckets[e->Hash % buckets.size()];
      e->Next = head;
      head = e;
      e = next;
    }
  }
  FBuckets.swap(buckets);
  FGrowLimit = GrowLimitFor(count);
}

void TQM1StringHash::TruncateTo(int32_t Count) {
  if (Count >= FCount) return;
  for (auto& head : FBuckets) {
    TQM1StringHashEntry** link = &head;
    while (*link) {
      TQM1StringHashEntry* e = *link;
      if (e->Id >= Count) {
        *link = e->Next;
        delete e;
      } else {
        link = &e->Next;
      }
    }
  }
  FCount = Count;
}

// ---------------------------------------------------------------- values

TQM1LogValueKind QM1LogValueKind(const Variant& Value) {
  switch (Value.VType()) {
    case varSmallint:
    case varInteger:
    case varByte:
      return TQM1LogValueKind::Integer;
    case varSingle:
    case varDouble:
    case varCurrency:
      return TQM1LogValueKind::Float;
    case varDate:
      return TQM1LogValueKind::DateTime;
    case varBoolean:
      return TQM1LogValueKind::Boolean;
    case varOleStr:
    case varString:
      return TQM1LogValueKind::String;
    default:
      return TQM1LogValueKind::None;
  }
}

TQM1LogString QM1LogValueText(const Variant& Value) {
  return Value.VType() == varOleStr ? Utf16ToUtf8(Value.RawOleStr()) : Value.RawString();
}

double QM1LogValueFloat(const Variant& Value) {
  return Value.VType() == varCurrency ? double(Value.RawInt()) / 10000.0 : Value.RawDouble();
}

// ---------------------------------------------------------------- writer

TQM1LogWriterStream::TQM1LogWriterStream(const String& FileName, const TQM1LogHeader& Header)
    : FFileName(FileName) {
  FHandle = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (FHandle < 0) RaiseLastOSError();
  Reserve(2 * QM1LogBufferSize);
  Put("qml\xFF", 4);
  PutInt32(QM1LogFormatVersion);
  WriteHeader(Header);
}

TQM1LogWriterStream::~TQM1LogWriterStream() {
  if (FInRecord) CancelRecord();
  if (!FFailed) {
    PutByte(ltEndOfFile);
    WriteOut(FSize);
  }
  ::close(FHandle);
  SetFileCompression(FFileName);
}

void TQM1LogWriterStream::Reserve(size_t More) {
  size_t cap = FCapacity ? FCapacity : QM1LogBufferSize;
  while (cap < FSize + More) cap *= 2;
  std::unique_ptr<char[]> buf(new char[cap]);
  if (FSize) std::memcpy(buf.get(), FBuffer.get(), FSize);
  FBuffer.swap(buf);
  FCapacity = cap;
}

void TQM1LogWriterStream::WriteOut(size_t Count) {
  if (FFailed) {
    FSize = 0;
    return;
  }
  size_t done = 0;
  while (done < Count) {
    ssize_t n = ::write(FHandle, FBuffer.get() + done, Count - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Full disk, file size limit, I/O error: a record cut in two would make
      // the rest of the file unreadable, so cut the file back to its last whole
      // record and give the file up.
      if (::ftruncate(FHandle, FFileSize) != 0) { /* nothing more can be done */ }
      FFailed = true;
      FSize = 0;
      return;
    }
  }
  FFileSize += int64_t(Count);
  std::memmove(FBuffer.get(), FBuffer.get() + Count, FSize - Count);
  FSize -= Count;
}

void TQM1LogWriterStream::Flush() { WriteOut(FInRecord ? FRecordStart : FSize); }

void TQM1LogWriterStream::BeginRecord() {
  FInRecord = true;
  FRecordStart = FSize;
  FRecordStrings = FStrings.Count();
}

void TQM1LogWriterStream::EndRecord() {
  PutByte(ltEndOfRecord);
  FInRecord = false;
  if (FSize >= QM1LogBufferSize) WriteOut(FSize);
}

void TQM1LogWriterStream::CancelRecord() {
  if (!FInRecord) return;
  FSize = FRecordStart;
  FStrings.TruncateTo(FRecordStrings);
  FInRecord = false;
}

int32_t TQM1LogWriterStream::Intern(std::string_view Text) {
  int32_t id;
  if (!FStrings.FindOrAdd(Text, id)) {
    PutByte(ltStringDef);
    PutInt32(id);
    PutInt32(int32_t(Text.size()));
    Put(Text.data(), Text.size());
  }
  return id;
}

void TQM1LogWriterStream::WriteTaggedString(TQM1LogTag Tag, std::string_view Text) { PutTaggedInt32(Tag, Intern(Text)); }

void TQM1LogWriterStream::WriteHeader(const TQM1LogHeader& Header) {
  if (!Header.Description.empty()) WriteTaggedString(ltDescription, Header.Description);
  PutTaggedInt32(ltProcessId, int32_t(Header.ProcessId));
  if (!Header.ComputerName.empty()) WriteTaggedString(ltComputerName, Header.ComputerName);
}

void TQM1LogWriterStream::WriteModule(std::string_view Path) { WriteTaggedString(ltModule, Path); }
void TQM1LogWriterStream::WriteThreadName(std::string_view Name) { WriteTaggedString(ltThreadName, Name); }
void TQM1LogWriterStream::WriteCategory(std::string_view Name) { WriteTaggedString(ltCategory, Name); }
void TQM1LogWriterStream::WriteMessage(std::string_view Text, TQM1LogTag Kind) { WriteTaggedString(Kind, Text); }

void TQM1LogWriterStream::WriteTime(TDateTime Time) { PutTaggedDouble(ltTime, Time); }

void TQM1LogWriterStream::WriteSequence(int32_t Sequence) { PutTaggedInt32(ltSequence, Sequence); }

void TQM1LogWriterStream::WriteThreadId(uint32_t ThreadId) { PutTaggedInt32(ltThreadId, int32_t(ThreadId)); }

void TQM1LogWriterStream::WriteParam(const Variant& Value) {
  switch (QM1LogValueKind(Value)) {
    case TQM1LogValueKind::Integer: WriteParamInteger(int32_t(Value.RawInt())); break;
    case TQM1LogValueKind::Float: WriteParamFloat(QM1LogValueFloat(Value)); break;
    case TQM1LogValueKind::DateTime: WriteParamDateTime(Value.RawDouble()); break;
    case TQM1LogValueKind::Boolean: WriteParamBoolean(Value.RawInt() != 0); break;
    case TQM1LogValueKind::String:
      if (Value.VType() == varString) WriteParamString(Value.RawString());
      else WriteParamString(QM1LogValueText(Value));
      break;
    case TQM1LogValueKind::None: break;
  }
}

void TQM1LogWriterStream::WriteParamInteger(int32_t Value) { PutTaggedInt32(ltParamInteger, Value); }

void TQM1LogWriterStream::WriteParamDateTime(TDateTime Value) { PutTaggedDouble(ltParamDateTime, Value); }

void TQM1LogWriterStream::WriteParamFloat(double Value) { PutTaggedDouble(ltParamFloat, Value); }

void TQM1LogWriterStream::WriteParamBoolean(bool Value) {
  PutByte(ltParamBoolean);
  PutByte(Value ? 1 : 0);
}

void TQM1LogWriterStream::WriteParamString(std::string_view Value) {
  if (Value.size() <= QM1LogShortStringMax) {
    PutByte(uint8_t(ltParamShortString + Value.size()));
    Put(Value.data(), Value.size());
  } else {
    WriteTaggedString(ltParamString, Value);
  }
}

void TQM1LogWriterStream::WriteNamedValue(std::string_view Name, const Variant& Value) {
  switch (QM1LogValueKind(Value)) {
    case TQM1LogValueKind::Integer: WriteNamedInteger(Name, int32_t(Value.RawInt())); break;
    case TQM1LogValueKind::Float: WriteNamedFloat(Name, QM1LogValueFloat(Value)); break;
    case TQM1LogValueKind::DateTime: WriteNamedDateTime(Name, Value.RawDouble()); break;
    case TQM1LogValueKind::Boolean: WriteNamedBoolean(Name, Value.RawInt() != 0); break;
    case TQM1LogValueKind::String:
      if (Value.VType() == varString) WriteNamedString(Name, Value.RawString());
      else WriteNamedString(Name, QM1LogValueText(Value));
      break;
    case TQM1LogValueKind::None: break;
  }
}

void TQM1LogWriterStream::WriteNamedInteger(std::string_view Name, int32_t Value) {
  PutTaggedInt32(ltFieldInteger, Intern(Name));
  PutInt32(Value);
}

void TQM1LogWriterStream::WriteNamedDateTime(std::string_view Name, TDateTime Value) {
  PutTaggedInt32(ltFieldDateTime, Intern(Name));
  PutDouble(Value);
}

void TQM1LogWriterStream::WriteNamedFloat(std::string_view Name, double Value) {
  PutTaggedInt32(ltFieldFloat, Intern(Name));
  PutDouble(Value);
}

void TQM1LogWriterStream::WriteNamedBoolean(std::string_view Name, bool Value) {
  PutTaggedInt32(ltFieldBoolean, Intern(Name));
  PutByte(Value ? 1 : 0);
}

void TQM1LogWriterStream::WriteNamedString(std::string_view Name, std::string_view Value) {
  if (Value.size() <= QM1LogShortStringMax) {
    int32_t name = Intern(Name);
    PutByte(uint8_t(ltFieldShortString + Value.size()));
    PutInt32(name);
    Put(Value.data(), Value.size());
  } else {
    // The value's definition comes before the name's.
    int32_t value = Intern(Value);
    int32_t name = Intern(Name);
    PutByte(ltFieldString);
    PutInt32(name);
    PutInt32(value);
  }
}
