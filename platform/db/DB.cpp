#include "DB.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "DBFilter.h"
#include "platform/rtl/BulkArena.h"
#include "platform/rtl/DateParse.h"

const char* const SCircularDataLink = "Circular datalinks are not allowed";
const char* const SRecordChanged = "Record not found or changed by another user";
const char* const SFieldNotFound = "Field '%s' not found";
const char* const SDataSetClosed = "Cannot perform this operation on a closed dataset";
const char* const SDataSetReadOnly = "Cannot modify a read-only dataset";
const char* const SNotEditing = "Dataset not in edit or insert mode";
const char* const SFieldReadOnly = "Field '%s' cannot be modified";
const char* const SInvalidBookmark = "Invalid bookmark";
const char* const SDataSetEmpty = "Cannot perform this operation on an empty dataset";
const char* const SLookupInfoError = "Lookup information for field '%s' is incomplete";
const char* const SFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
const char* const SInvalidFieldValue = "'%s' is not a valid value for field '%s'";

const TFormatSettings& DBInvariantFormat() {
  static const TFormatSettings fs = [] {
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    return s;
  }();
  return fs;
}

void DatabaseError(const String& Message, const TComponent* Component) {
  if (Component && !Component->Name().empty()) throw EDatabaseError(Component->Name() + ": " + Message);
  throw EDatabaseError(Message);
}

std::vector<String> DBSplitFieldNames(const String& ANames) {
  std::vector<String> r;
  size_t start = 0;
  while (start <= ANames.size()) {
    size_t end = ANames.find(';', start);
    if (end == String::npos) end = ANames.size();
    String name = Trim(std::string_view(ANames).substr(start, end - start));
    if (!name.empty()) r.push_back(name);
    start = end + 1;
  }
  return r;
}

Currency DBCurrencyUnits(double AValue) { return Currency(std::llround(AValue * 10000.0)); }

// ---- record values

void TDBValue::SetOwnBytes(std::string_view ABytes) {
  if (ABytes.size() > UINT32_MAX) throw std::length_error("TDBValue: a text or blob of 4 GiB or more");
  char* p = new char[ABytes.size()];
  std::memcpy(p, ABytes.data(), ABytes.size());
  Bytes = p;
  FLength = uint32_t(ABytes.size());
  FOwnsBytes = true;
}

// A page of a block's texts: this head, then the bytes.
struct TDBValues::TextPage {
  TextPage* Next = nullptr;
};

TDBValues::Block::~Block() {
  for (TextPage* p = Texts; p;) {
    TextPage* next = p->Next;
    p->~TextPage();
    if (Bulk)
      TBulkArena::Free(p);
    else
      ::operator delete(p);
    p = next;
  }
}

namespace {
constexpr size_t kBlockHead = (sizeof(TDBValues::Block) + alignof(TDBValue) - 1) / alignof(TDBValue) * alignof(TDBValue);
static_assert(alignof(TDBValue) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

TDBValues::Block* NewValueBlock(size_t AValues, size_t ARecordValues, TBulkArena* AArena = nullptr) {
  const size_t bytes = kBlockHead + AValues * sizeof(TDBValue);
  void* p = AArena ? AArena->Allocate(bytes) : ::operator new(bytes);
  auto* b = new (p) TDBValues::Block();
  b->Values = uint32_t(ARecordValues);
  b->Bulk = AArena != nullptr;
  return b;
}

TDBValue* BlockValues(TDBValues::Block* ABlock) {
  return reinterpret_cast<TDBValue*>(reinterpret_cast<char*>(ABlock) + kBlockHead);
}

void ReleaseValueBlock(TDBValues::Block* ABlock) noexcept {
  if (ABlock && ABlock->Uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const bool bulk = ABlock->Bulk;
    ABlock->~Block();
    if (bulk)
      TBulkArena::Free(ABlock);
    else
      ::operator delete(ABlock);
  }
}

// Where the bytes of a new page of texts start. A block's pages come from
// where the block came from (its destructor frees them alike).
char* NewTextPage(TDBValues::Block* ABlock, size_t ABytes, TBulkArena* AArena) {
  const size_t bytes = sizeof(TDBValues::TextPage) + ABytes;
  void* p = ABlock->Bulk ? AArena->Allocate(bytes) : ::operator new(bytes);
  auto* page = new (p) TDBValues::TextPage();
  page->Next = ABlock->Texts;
  ABlock->Texts = page;
  return static_cast<char*>(p) + sizeof(TDBValues::TextPage);
}

// Texts of a block's records go to pages of a few kilobytes, sized from the
// texts seen so far; a text too long for a page's quarter has one of its own.
constexpr size_t kMinTextPage = 256, kMaxTextPage = 64 * 1024;
}  // namespace

TDBValues::TDBValues(size_t ACount) {
  if (ACount == 0) return;
  if (ACount > UINT32_MAX) throw std::length_error("TDBValues: too many values");
  FBlock = NewValueBlock(ACount, ACount);
  FData = BlockValues(FBlock);
  std::uninitialized_value_construct_n(FData, ACount);
}

TDBValues::TDBValues(const TDBValues& AOther) {
  const size_t n = AOther.size();
  if (n == 0) return;
  FBlock = NewValueBlock(n, n);
  FData = BlockValues(FBlock);
  try {
    std::uninitialized_copy_n(AOther.FData, n, FData);  // the copy owns its texts' bytes
  } catch (...) {
    ReleaseValueBlock(FBlock);
    FBlock = nullptr;
    FData = nullptr;
    throw;
  }
}

TDBValues& TDBValues::operator=(const TDBValues& AOther) {
  if (this != &AOther) *this = TDBValues(AOther);
  return *this;
}

void TDBValues::Release() noexcept {
  std::destroy_n(FData, size());
  ReleaseValueBlock(FBlock);
  FBlock = nullptr;
  FData = nullptr;
}

TDBValue& TDBValues::at(size_t AIndex) {
  if (AIndex >= size()) throw std::out_of_range("TDBValues::at");
  return FData[AIndex];
}

const TDBValue& TDBValues::at(size_t AIndex) const {
  if (AIndex >= size()) throw std::out_of_range("TDBValues::at");
  return FData[AIndex];
}

void TDBValues::resize(size_t ACount) {
  if (ACount == size()) return;
  TDBValues r(ACount);
  // Moving a value whose bytes its block keeps copies them: the new values
  // outlive this block.
  for (size_t i = 0, n = std::min(ACount, size()); i < n; ++i) r.FData[i] = std::move(FData[i]);
  *this = std::move(r);
}

TDBValueBlocks::~TDBValueBlocks() { ReleaseValueBlock(FBlock); }

void TDBValueBlocks::SetText(TDBValue& AValue, TDBValue::TKind AKind, std::string_view ABytes) {
  if (!FBlock) throw std::logic_error("TDBValueBlocks::SetText before Next");
  if (ABytes.size() > UINT32_MAX) throw std::length_error("TDBValue: a text or blob of 4 GiB or more");
  const char* bytes = nullptr;
  if (!ABytes.empty()) {
    const size_t n = ABytes.size();
    char* p;
    if (size_t(FTextEnd - FTextPos) >= n) {
      p = FTextPos;
      FTextPos += n;
    } else if (n > FNextTextPage / 4) {
      p = NewTextPage(FBlock, n, FArena);  // the current page stays for the next short texts
    } else {
      p = NewTextPage(FBlock, FNextTextPage, FArena);
      FTextPos = p + n;
      FTextEnd = p + FNextTextPage;
      FNextTextPage = std::min(FNextTextPage * 2, kMaxTextPage);
    }
    std::memcpy(p, ABytes.data(), n);
    bytes = p;
  }
  FTextBytes += ABytes.size();
  AValue.FreeBytes();
  AValue.Kind = AKind;
  AValue.FOwnsBytes = false;
  AValue.FLength = uint32_t(ABytes.size());
  AValue.Bytes = bytes;
}

TDBValues TDBValueBlocks::Next() {
  TDBValues r;
  if (FColumns == 0) return r;
  if (FUsed == FCapacity) {
    if (FColumns > UINT32_MAX) throw std::length_error("TDBValues: too many values");
    TDBValues::Block* block = NewValueBlock(FNextRecords * FColumns, FColumns, FArena);
    ReleaseValueBlock(FBlock);
    FBlock = block;
    FCapacity = FNextRecords;
    FUsed = 0;
    FNextRecords = std::min<size_t>(FNextRecords * 2, 512);
    // The new block's first page of texts holds about as much per record as
    // the records before held.
    FTextPos = FTextEnd = nullptr;
    const size_t perRecord = FRecords ? (FTextBytes + FRecords - 1) / FRecords : 0;
    FNextTextPage = std::clamp(perRecord * FCapacity + perRecord * FCapacity / 8, kMinTextPage, kMaxTextPage);
  }
  TDBValue* data = BlockValues(FBlock) + FUsed * FColumns;
  std::uninitialized_value_construct_n(data, FColumns);
  FBlock->Uses.fetch_add(1, std::memory_order_relaxed);
  ++FUsed;
  ++FRecords;
  r.FBlock = FBlock;
  r.FData = data;
  return r;
}

namespace dbunit {
namespace {

// Calls AFunc for each item the list held when the call began that is still
// in it when its turn comes (a handler may add or remove items). Events go
// out several times per edit and post: a short list is copied on the stack.
template <class T, class F>
void ForEachStillListed(const std::vector<T*>& AList, F AFunc) {
  constexpr size_t kOnStack = 8;
  T* onStack[kOnStack];
  std::vector<T*> onHeap;
  const size_t n = AList.size();
  T* const* items = onStack;
  if (n <= kOnStack) {
    std::copy(AList.begin(), AList.end(), onStack);
  } else {
    onHeap = AList;
    items = onHeap.data();
  }
  for (size_t i = 0; i < n; ++i)
    if (std::find(AList.begin(), AList.end(), items[i]) != AList.end()) AFunc(items[i]);
}

// Field and parameter names compare without regard to ASCII case, as
// UpperCase does, without making upper-case copies.
bool SameName(const String& a, const String& b) {
  if (a.size() != b.size()) return false;
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

String PlainNumber(double v) { return Format("%.15g", v); }

template <class T>
T ValueOr(const Variant& v, T (Variant::*AAs)() const, T ADefault) {
  return v.IsNull() ? ADefault : (v.*AAs)();
}

// MinValue and MaxValue both 0 mean no range; a value that is no number is left
// to the conversion to report.
template <class T>
void CheckValueRange(const TField* AField, const Variant& AValue, T AMin, T AMax, T (Variant::*AAs)() const,
                     String (*AText)(T)) {
  if (AMin == 0 && AMax == 0) return;
  T v;
  try {
    v = (AValue.*AAs)();
  } catch (const Exception&) {
    return;
  }
  if (v < AMin || v > AMax)
    DatabaseError(Format(SFieldRangeError, AText(v).c_str(), AField->DisplayLabel().c_str(), AText(AMin).c_str(),
                         AText(AMax).c_str()));
}

String Int64Text(int64_t v) { return IntToStr(v); }
String FloatText(double v) { return FloatToStr(v); }
String CurrencyText(Currency v) { return CurrToStr(v); }

// EncodeDate's answer by a table of the days before each month instead of a
// count month by month: a load parses a date per record.
bool IsoDateValue(int y, int m, int d, TDateTime& out) {
  static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  if (d > kLength[m - 1] + int(leap && m == 2)) return false;
  const int yy = y - 1;
  const int days = d + kBefore[m - 1] + int(leap && m > 2) + yy * 365 + yy / 4 - yy / 100 + yy / 400;
  out = double(days - DateDelta);
  return true;
}

// ISO-8601 text: "YYYY-MM-DD", "HH:MM[:SS[.fff]]" or both, separated by a
// blank or "T"; a trailing "Z" is accepted.
bool ParseIsoDateTime(std::string_view s, TDateTime& out) {
  // The form a date-time column usually holds, "YYYY-MM-DD HH:MM:SS", read
  // without the general walk (a load reads one per record); anything else
  // about it goes the general way.
  if (s.size() == 19 && s[4] == '-' && s[7] == '-' && (s[10] == ' ' || s[10] == 'T' || s[10] == 't') &&
      s[13] == ':' && s[16] == ':') {
    auto two = [&](size_t pos) {
      unsigned a = unsigned(s[pos]) - '0', b = unsigned(s[pos + 1]) - '0';
      return a <= 9 && b <= 9 ? int(a * 10 + b) : -1;
    };
    const int y1 = two(0), y2 = two(2), mo = two(5), d = two(8), h = two(11), n = two(14), sec = two(17);
    if ((y1 | y2 | mo | d | h | n | sec) >= 0) {
      TDateTime date = 0, time = 0;
      if (!IsoDateValue(y1 * 100 + y2, mo, d, date) || !TryEncodeTime(h, n, sec, 0, time)) return false;
      out = date >= 0 ? date + time : date - time;
      return true;
    }
  }
  auto digits = [&](size_t pos, size_t n, int& v) {
    if (pos + n > s.size()) return false;
    v = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = s[pos + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.remove_suffix(1);
  TDateTime date = 0, time = 0;
  size_t pos = 0;
  int y, mo, d;
  bool haveDate = false;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && digits(0, 4, y) && digits(5, 2, mo) && digits(8, 2, d)) {
    if (!IsoDateValue(y, mo, d, date)) return false;
    haveDate = true;
    pos = 10;
    if (pos == s.size()) {
      out = date;
      return true;
    }
    if (s[pos] != ' ' && s[pos] != 'T' && s[pos] != 't') return false;
    ++pos;
  }
  int h, n, sec = 0, ms = 0;
  if (!digits(pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !digits(pos + 3, 2, n)) return false;
  pos += 5;
  if (pos < s.size()) {
    if (s[pos] != ':' || !digits(pos + 1, 2, sec)) return false;
    pos += 3;
    if (pos < s.size()) {
      if (s[pos] != '.') return false;
      ++pos;
      int scale = 100;
      if (pos >= s.size()) return false;
      for (; pos < s.size(); ++pos) {
        if (s[pos] < '0' || s[pos] > '9') return false;
        ms += (s[pos] - '0') * scale;
        scale /= 10;
      }
    }
  }
  if (!TryEncodeTime(h, n, sec, ms, time)) return false;
  out = haveDate ? (date >= 0 ? date + time : date - time) : time;
  return true;
}

// A packed date-time (TDBValue::vkDateTime): the text's form and its parts,
// each in bits of its own, so that the text comes back exactly.
enum TPackedForm : unsigned { pfDate = 1, pfTime, pfTimeMs, pfDateTime, pfDateTimeMs };
struct TPackedParts {
  unsigned Form, Year, Month, Day, Hour, Minute, Second, MSec;
};
constexpr int64_t Pack(const TPackedParts& p) {
  return int64_t(p.Form) << 50 | int64_t(p.Year) << 36 | int64_t(p.Month) << 32 | int64_t(p.Day) << 27 |
         int64_t(p.Hour) << 22 | int64_t(p.Minute) << 16 | int64_t(p.Second) << 10 | int64_t(p.MSec);
}
constexpr TPackedParts Unpack(int64_t v) {
  auto bits = [v](int AShift, int ACount) { return unsigned(uint64_t(v) >> AShift) & ((1u << ACount) - 1); };
  return {bits(50, 3), bits(36, 14), bits(32, 4), bits(27, 5), bits(22, 5), bits(16, 6), bits(10, 6), bits(0, 10)};
}

// Two digits, or a number past 99 when either is no digit.
[[gnu::always_inline]] inline unsigned TwoDigits(const char* p) {
  const unsigned a = unsigned(p[0]) - '0', b = unsigned(p[1]) - '0';
  return a <= 9 && b <= 9 ? a * 10 + b : 1000;
}

// "YYYY-MM-DD" naming a day that IsoDateValue accepts.
[[gnu::always_inline]] inline bool PackDate(const char* p, TPackedParts& r) {
  static constexpr unsigned kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (p[4] != '-' || p[7] != '-') return false;
  const unsigned hi = TwoDigits(p), lo = TwoDigits(p + 2);
  r.Month = TwoDigits(p + 5);
  r.Day = TwoDigits(p + 8);
  if (hi > 99 || lo > 99 || r.Month - 1 > 11 || r.Day - 1 > 30) return false;
  r.Year = hi * 100 + lo;
  if (r.Year == 0) return false;
  if (r.Day <= 28) return true;
  const bool leap = r.Year % 4 == 0 && (r.Year % 100 != 0 || r.Year % 400 == 0);
  return r.Day <= kLength[r.Month - 1] + unsigned(leap && r.Month == 2);
}

// "HH:MM:SS", with AMSec ".mmm", that TryEncodeTime accepts.
[[gnu::always_inline]] inline bool PackTime(const char* p, bool AMSec, TPackedParts& r) {
  if (p[2] != ':' || p[5] != ':') return false;
  r.Hour = TwoDigits(p);
  r.Minute = TwoDigits(p + 3);
  r.Second = TwoDigits(p + 6);
  if (r.Hour > 23 || r.Minute > 59 || r.Second > 59) return false;
  if (!AMSec) return true;
  const unsigned hi = TwoDigits(p + 9), last = unsigned(p[11]) - '0';
  if (p[8] != '.' || hi > 99 || last > 9) return false;
  r.MSec = hi * 10 + last;
  return true;
}

// Reads the fixed forms only, every digit in its place; the checks are those
// IsoDateValue and TryEncodeTime make, so a packed value always converts.
bool PackDateTimeText(std::string_view s, int64_t& out) {
  TPackedParts p{};
  const char* c = s.data();
  switch (s.size()) {
    case 10: p.Form = pfDate; if (!PackDate(c, p)) return false; break;
    case 8: p.Form = pfTime; if (!PackTime(c, false, p)) return false; break;
    case 12: p.Form = pfTimeMs; if (!PackTime(c, true, p)) return false; break;
    case 19: p.Form = pfDateTime; if (c[10] != ' ' || !PackDate(c, p) || !PackTime(c + 11, false, p)) return false; break;
    case 23:
      p.Form = pfDateTimeMs;
      if (c[10] != ' ' || !PackDate(c, p) || !PackTime(c + 11, true, p)) return false;
      break;
    default: return false;
  }
  out = Pack(p);
  return true;
}

// The value ParseIsoDateTime gives for the packed text, by the same steps.
bool PackedDateTime(int64_t v, TDateTime& out) {
  const TPackedParts p = Unpack(v);
  TDateTime date = 0, time = 0;
  const bool hasDate = p.Form == pfDate || p.Form == pfDateTime || p.Form == pfDateTimeMs;
  const bool hasTime = p.Form != pfDate;
  if (p.Form < pfDate || p.Form > pfDateTimeMs) return false;
  if (hasDate && !IsoDateValue(int(p.Year), int(p.Month), int(p.Day), date)) return false;
  if (hasTime && !TryEncodeTime(int(p.Hour), int(p.Minute), int(p.Second), int(p.MSec), time)) return false;
  out = !hasDate ? time : !hasTime ? date : date >= 0 ? date + time : date - time;
  return true;
}

String PackedDateTimeText(int64_t v) {
  const TPackedParts p = Unpack(v);
  char buf[32];
  int n = 0;
  switch (p.Form) {
    case pfDate: n = std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", p.Year, p.Month, p.Day); break;
    case pfTime: n = std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", p.Hour, p.Minute, p.Second); break;
    case pfTimeMs:
      n = std::snprintf(buf, sizeof buf, "%02u:%02u:%02u.%03u", p.Hour, p.Minute, p.Second, p.MSec);
      break;
    case pfDateTime:
      n = std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                        p.Second);
      break;
    case pfDateTimeMs:
      n = std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", p.Year, p.Month, p.Day, p.Hour,
                        p.Minute, p.Second, p.MSec);
      break;
    default: return String();
  }
  return String(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

// The text a value holds as text (a packed date-time gives its text), in
// AScratch only when it has to be made.
std::string_view StoredText(const TDBValue& v, String& AScratch) {
  if (v.Kind != TDBValue::vkDateTime) return v.Text();
  AScratch = PackedDateTimeText(v.Int);
  return AScratch;
}

String IsoDate(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return Format("%04d-%02d-%02d", y, m, d);
}

String IsoTime(TDateTime dt) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  return ms ? Format("%02d:%02d:%02d.%03d", h, n, s, ms) : Format("%02d:%02d:%02d", h, n, s);
}

// Money and fixed-point values keep four decimals.
Currency ToCurrencyUnits(double d) { return DBCurrencyUnits(d); }

bool ParseCurrencyText(std::string_view AText, Currency& out) {
  double d;
  if (!TryStrToFloat(Trim(AText), d, DBInvariantFormat())) return false;
  out = ToCurrencyUnits(d);
  return true;
}

[[noreturn]] void InvalidValue(const TField* AField, const String& AText) {
  DatabaseError(Format(SInvalidFieldValue, AText.c_str(), AField->DisplayLabel().c_str()));
}

constexpr uint8_t kBookmarkTag[2] = {'Q', 'B'};

// The link through which a detail dataset follows its master.
class TMasterLink : public TDataLink {
public:
  explicit TMasterLink(TDataSet* ADetail, std::function<void()> AChanged)
      : FDetail(ADetail), FChanged(std::move(AChanged)) {}
  String ClassName() const override { return "TMasterDataLink"; }

protected:
  void ActiveChanged() override { FChanged(); }
  void DataSetChanged() override { FChanged(); }
  void DataSetScrolled(int) override { FChanged(); }

private:
  TDataSet* FDetail;
  std::function<void()> FChanged;
};
}  // namespace

// A variant of an integer type: its number.
bool WholeNumber(const Variant& AValue, int64_t& Out) {
  const Variant& v = AValue.Deref();
  switch (v.VType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: Out = v.AsInt64(); return true;
    default: return false;
  }
}

}  // namespace dbunit

bool DBParseIsoDateTime(const String& AText, TDateTime& AValue) { return dbunit::ParseIsoDateTime(AText, AValue); }

bool DBStoredDateTime(const TDBValue& AStored, TDateTime& AValue) {
  switch (AStored.Kind) {
    case TDBValue::vkDateTime: return dbunit::PackedDateTime(AStored.Int, AValue);
    case TDBValue::vkText: return dbunit::ParseIsoDateTime(AStored.Text(), AValue);
    default: return false;
  }
}

String DBStoredText(const TDBValue& AStored) {
  return AStored.Kind == TDBValue::vkDateTime ? dbunit::PackedDateTimeText(AStored.Int) : AStored.TextString();
}

bool DBPackDateTimeText(std::string_view AText, TDBValue& AValue) {
  int64_t packed = 0;
  if (!dbunit::PackDateTimeText(AText, packed)) return false;
  AValue = TDBValue::OfDateTime(packed);
  return true;
}

// ---------------------------------------------------------------- fields

struct TField::TLookupCache {
  // The key field of a one-field KeyFields, for one field list of the dataset.
  const TDataSet* KeysOf = nullptr;
  uint64_t FieldsVersion = 0;
  TField* Key = nullptr;
  // Results by whole-number key, for one state of the lookup dataset's records.
  const TDataSet* ResultsOf = nullptr;
  uint64_t RecordsVersion = 0;
  std::unordered_map<int64_t, Variant> Results;
};

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  if (FDataSet) FDataSet->RemoveField(this);
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLookupDataSet) {
    FLookupDataSet = nullptr;
    FLookupCache.reset();
  }
}

void TField::SetFieldKind(TFieldKind Value) {
  FFieldKind = Value;
  FLookupCache.reset();
}

void TField::SetLookupKeyFields(const String& Value) {
  FLookupKeyFields = Value;
  FLookupCache.reset();
}

void TField::SetLookupResultField(const String& Value) {
  FLookupResultField = Value;
  FLookupCache.reset();
}

void TField::SetKeyFields(const String& Value) {
  FKeyFields = Value;
  FLookupCache.reset();
}

void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if ((FDataSet && FDataSet->Active()) || (Value && Value->Active()))
    DatabaseError("Cannot perform this operation on an open dataset", this);
  if (FDataSet) FDataSet->RemoveField(this);
  if (Value) Value->AddField(this);
}

void TField::SetFieldName(const String& Value) {
  if (FDataSet && FDataSet->Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  FFieldName = Value;
}

void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == FLookupDataSet) return;
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = Value;
  FLookupCache.reset();
  if (Value) Value->FreeNotification(this);
}

int TField::Index() const {
  if (!FDataSet) return -1;
  auto it = std::find(FDataSet->FFields.begin(), FDataSet->FFields.end(), this);
  return it == FDataSet->FFields.end() ? -1 : int(it - FDataSet->FFields.begin());
}

const TDBValue* TField::Stored() const {
  if (!FDataSet || FColumn < 0) return nullptr;
  const TDBRecord* r = FDataSet->ActiveRecordData();
  if (!r || size_t(FColumn) >= r->Values.size()) return nullptr;
  return &r->Values[size_t(FColumn)];
}

Variant TField::LookupValue() const {
  if (!FDataSet || !FLookupDataSet || !FLookupDataSet->Active()) return Variant::Null();
  try {
    // One key field (the usual case) is found once per field list; its
    // whole-number keys find their results in the cache while the lookup
    // dataset's records are unchanged. An edited lookup record is searched
    // as it stands, like any other key.
    if (!FLookupCache) FLookupCache = std::make_unique<TLookupCache>();
    TLookupCache& c = *FLookupCache;
    if (c.KeysOf != FDataSet || c.FieldsVersion != FDataSet->FFieldsVersion) {
      c.KeysOf = nullptr;
      c.Key = nullptr;
      std::vector<TField*> keys;
      FDataSet->GetFieldList(keys, FKeyFields);
      if (keys.size() == 1) c.Key = keys[0];
      c.KeysOf = FDataSet;
      c.FieldsVersion = FDataSet->FFieldsVersion;
    }
    if (!c.Key) return FLookupDataSet->Lookup(FLookupKeyFields, FDataSet->FieldValues(FKeyFields), FLookupResultField);
    Variant key = c.Key->Value();
    int64_t whole = 0;
    const TDataSet* ds = FLookupDataSet;
    if (!dbunit::WholeNumber(key, whole) || ds->State() != dsBrowse)
      return FLookupDataSet->Lookup(FLookupKeyFields, key, FLookupResultField);
    if (c.ResultsOf == ds && c.RecordsVersion == ds->FRecordsVersion) {
      auto it = c.Results.find(whole);
      if (it != c.Results.end()) return it->second;
    }
    Variant r = FLookupDataSet->Lookup(FLookupKeyFields, key, FLookupResultField);
    // The search may have read the rest of the records: what was kept is of
    // an older list then.
    if (c.ResultsOf != ds || c.RecordsVersion != ds->FRecordsVersion) {
      c.Results.clear();
      c.ResultsOf = ds;
      c.RecordsVersion = ds->FRecordsVersion;
    }
    c.Results.emplace(whole, r);
    return r;
  } catch (const EDatabaseError&) {
    return Variant::Null();  // incomplete lookup information shows nothing
  }
}

Variant TField::Value() const {
  if (FFieldKind == fkLookup) return LookupValue();
  const TDBValue* s = Stored();
  if (!s || s->IsNull()) return Variant::Null();
  return TypedValue(*s);
}

// One named result and one return: the value is made in the caller's place,
// not moved there (a load reads every value of every record through here).
Variant TField::TypedValue(const TDBValue& AStored) const {
  bool ok = true;
  Variant v = FromStored(AStored, ok);
  if (!ok) v = Variant::Null();
  return v;
}

bool TField::IsNull() const { return Value().IsNull(); }

String TField::GetText(bool ADisplay) const {
  if (FFieldKind == fkLookup) return VarToStr(LookupValue());
  const TDBValue* s = Stored();
  if (!s || s->IsNull()) return FormatValue(Variant::Null(), ADisplay);
  bool ok = true;
  Variant v = FromStored(*s, ok);
  if (ok) return FormatValue(v, ADisplay);
  // Shown as stored.
  switch (s->Kind) {
    case TDBValue::vkInteger: return IntToStr(s->Int);
    case TDBValue::vkFloat: return dbunit::PlainNumber(s->Float);
    default: return DBStoredText(*s);
  }
}

String TField::AsString() const { return GetText(false); }

// Null reads as the type's zero.
int TField::AsInteger() const { return dbunit::ValueOr(Value(), &Variant::AsInteger, 0); }
int64_t TField::AsLargeInt() const { return dbunit::ValueOr(Value(), &Variant::AsInt64, int64_t(0)); }
double TField::AsFloat() const { return dbunit::ValueOr(Value(), &Variant::AsDouble, 0.0); }
Currency TField::AsCurrency() const { return dbunit::ValueOr(Value(), &Variant::AsCurrency, Currency(0)); }
bool TField::AsBoolean() const { return dbunit::ValueOr(Value(), &Variant::AsBoolean, false); }
TDateTime TField::AsDateTime() const { return dbunit::ValueOr(Value(), &Variant::AsDateTime, TDateTime(0)); }

Variant TField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger: return Variant(AStored.Int);
    case TDBValue::vkFloat: return Variant(AStored.Float);
    case TDBValue::vkDateTime: return Variant(DBStoredText(AStored));
    default: return Variant(AStored.TextString());
  }
}

TDBValue TField::ToStored(const Variant& AValue) const { return TDBValue::OfText(VarToStr(AValue)); }

String TField::FormatValue(const Variant& AValue, bool ADisplay) const {
  (void)ADisplay;
  return VarToStr(AValue);
}

Variant TField::ParseText(const String& AText) const { return Variant(AText); }

void TField::SetValue(const Variant& AValue) {
  if (!FDataSet) DatabaseError(Format("Field '%s' has no dataset", FFieldName.c_str()));
  if (FFieldKind == fkLookup) {
    if (!CanModify()) DatabaseError(Format(SFieldReadOnly, DisplayLabel().c_str()));
    // The key of the lookup record whose result is the value goes into KeyFields.
    Variant key = AValue.IsNull() || !FLookupDataSet
                      ? Variant::Null()
                      : FLookupDataSet->Lookup(FLookupResultField, AValue, FLookupKeyFields);
    if (key.IsNull() && DBSplitFieldNames(FKeyFields).size() > 1) {
      std::vector<TField*> keys;
      FDataSet->GetFieldList(keys, FKeyFields);
      for (TField* k : keys) k->Clear();
      return;
    }
    FDataSet->SetFieldValues(FKeyFields, key);
    return;
  }
  if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert) DatabaseError(SNotEditing, FDataSet);
  if (FReadOnly || FColumnReadOnly || FColumn < 0) DatabaseError(Format(SFieldReadOnly, DisplayLabel().c_str()));
  TDBValue s;
  const Variant& v = AValue.Deref();
  if (!v.IsNull() && !v.IsEmpty()) {
    CheckRange(v);
    try {
      s = ToStored(v);
    } catch (const EVariantError&) {
      dbunit::InvalidValue(this, VarToStr(v));
    } catch (const EConvertError&) {
      dbunit::InvalidValue(this, VarToStr(v));
    }
  }
  *FDataSet->EditValue(this) = std::move(s);
  FDataSet->FieldChanged(this);
}

void TField::SetAsString(const String& AValue) {
  if (AValue.empty() && FDataType != ftString && FDataType != ftWideString && FDataType != ftMemo) {
    Clear();
    return;
  }
  SetValue(ParseText(AValue));
}

bool TField::CanModify() const {
  if (FReadOnly || !FDataSet) return false;
  if (FFieldKind == fkLookup) {
    // A lookup field is changed through its key fields; a missing one makes it
    // unchangeable without raising.
    std::vector<String> names = DBSplitFieldNames(FKeyFields);
    if (names.empty()) return false;
    for (const String& n : names) {
      TField* k = FDataSet->FindField(n);
      if (!k || k == this || !k->CanModify()) return false;
    }
    return true;
  }
  return FColumn >= 0 && !FColumnReadOnly && FDataSet->CanModify();
}

bool TField::IsValidChar(char32_t C) const {
  (void)C;
  return true;
}

void TField::FocusControl() {
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deFocusControl, this);
}

// ---- strings

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftString); }

Variant TStringField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger: return Variant(IntToStr(AStored.Int));
    case TDBValue::vkFloat: return Variant(dbunit::PlainNumber(AStored.Float));
    case TDBValue::vkDateTime: return Variant(DBStoredText(AStored));
    default: return Variant(AStored.TextString());
  }
}

TDBValue TStringField::ToStored(const Variant& AValue) const {
  String s = VarToStr(AValue);
  if (Size() > 0 && Utf8Length(s) > size_t(Size())) s = Utf8Copy(s, 0, size_t(Size()));
  return TDBValue::OfText(std::move(s));
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

// ---- numbers

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) { SetAlignment(faRightJustify); }

bool TNumericField::IsValidChar(char32_t C) const {
  char dec = FormatSettings().DecimalSeparator;
  if (C >= '0' && C <= '9') return true;
  if (C == '+' || C == '-') return true;
  bool isFloat = DataType() == ftFloat || DataType() == ftCurrency || DataType() == ftBCD;
  return isFloat && (C == char32_t(dec) || C == 'E' || C == 'e');
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

Variant TIntegerField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = false;
  int64_t v = 0;
  switch (AStored.Kind) {
    case TDBValue::vkNull: Ok = true; return Variant::Null();
    case TDBValue::vkInteger: v = AStored.Int; break;
    case TDBValue::vkFloat:
      if (std::nearbyint(AStored.Float) != AStored.Float || std::fabs(AStored.Float) > 9.2e18) return Variant::Null();
      v = int64_t(AStored.Float);
      break;
    default: {
      String scratch;
      if (!TryStrToInt64(Trim(dbunit::StoredText(AStored, scratch)), v)) return Variant::Null();
    }
  }
  if (v < TypeMin() || v > TypeMax()) return Variant::Null();
  Ok = true;
  return MakeValue(v);
}

TDBValue TIntegerField::ToStored(const Variant& AValue) const {
  int64_t v = AValue.AsInt64();
  if (v < TypeMin() || v > TypeMax()) dbunit::InvalidValue(this, IntToStr(v));
  return TDBValue::Of(v);
}

String TIntegerField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (AValue.IsNull()) return String();
  if (ADisplay && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), double(AValue.AsInt64()));
  return IntToStr(AValue.AsInt64());
}

Variant TIntegerField::ParseText(const String& AText) const {
  int64_t v;
  if (!TryStrToInt64(Trim(AText), v)) dbunit::InvalidValue(this, AText);
  return Variant(v);
}

void TIntegerField::CheckRange(const Variant& AValue) const {
  dbunit::CheckValueRange(this, AValue, FMinValue, FMaxValue, &Variant::AsInt64, &dbunit::Int64Text);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftSmallint); }
TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftWord); }
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }
TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftLargeint); }

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

Variant TFloatField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger: return Variant(double(AStored.Int));
    case TDBValue::vkFloat: return Variant(AStored.Float);
    default: {
      double d;
      String scratch;
      if (TryStrToFloat(Trim(dbunit::StoredText(AStored, scratch)), d, DBInvariantFormat())) return Variant(d);
      Ok = false;
      return Variant::Null();
    }
  }
}

TDBValue TFloatField::ToStored(const Variant& AValue) const {
  if (DataType() == ftCurrency) return TDBValue::OfFloat(double(AValue.AsCurrency()) / 10000.0);
  return TDBValue::OfFloat(AValue.AsDouble());
}

String TFloatField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (AValue.IsNull()) return String();
  double d = AValue.AsDouble();
  if (ADisplay && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), d);
  static const String kMoney = "#,##0.00";
  if (ADisplay && FCurrency) return FormatFloat(kMoney, d);
  if (Precision() >= 15) return FloatToStr(d);
  // printf's "%.*g" (a list shows one per cell: written without printf).
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, Precision());
  String s = ec == std::errc() ? String(buf, end) : Format("%.*g", Precision(), d);
  if (FormatSettings().DecimalSeparator != '.') std::replace(s.begin(), s.end(), '.', FormatSettings().DecimalSeparator);
  return s;
}

Variant TFloatField::ParseText(const String& AText) const {
  double d;
  if (!TryStrToFloat(Trim(AText), d)) dbunit::InvalidValue(this, AText);
  return Variant(d);
}

void TFloatField::CheckRange(const Variant& AValue) const {
  dbunit::CheckValueRange(this, AValue, FMinValue, FMaxValue, &Variant::AsDouble, &dbunit::FloatText);
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  SetCurrency(true);
}

Variant TCurrencyField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Variant v = TFloatField::FromStored(AStored, Ok);
  if (!Ok || v.IsNull()) return v;
  return Variant::FromCurrency(dbunit::ToCurrencyUnits(v.AsDouble()));
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftBCD); }

Variant TBCDField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger: return Variant::FromCurrency(AStored.Int * 10000);
    case TDBValue::vkFloat: return Variant::FromCurrency(dbunit::ToCurrencyUnits(AStored.Float));
    default: {
      ::Currency c;
      String scratch;
      if (dbunit::ParseCurrencyText(dbunit::StoredText(AStored, scratch), c)) return Variant::FromCurrency(c);
      Ok = false;
      return Variant::Null();
    }
  }
}

TDBValue TBCDField::ToStored(const Variant& AValue) const {
  ::Currency c = AValue.AsCurrency();
  if (c % 10000 == 0) return TDBValue::Of(c / 10000);
  return TDBValue::OfFloat(double(c) / 10000.0);
}

String TBCDField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (AValue.IsNull()) return String();
  if (ADisplay && !DisplayFormat().empty()) return FormatFloat(DisplayFormat(), AValue.AsDouble());
  if (ADisplay && FCurrency) return FormatFloat("#,##0.00", AValue.AsDouble());
  return CurrToStr(AValue.AsCurrency());
}

Variant TBCDField::ParseText(const String& AText) const {
  double d;
  if (!TryStrToFloat(Trim(AText), d)) dbunit::InvalidValue(this, AText);
  return Variant::FromCurrency(dbunit::ToCurrencyUnits(d));
}

void TBCDField::CheckRange(const Variant& AValue) const {
  dbunit::CheckValueRange(this, AValue, FMinValue, FMaxValue, &Variant::AsCurrency, &dbunit::CurrencyText);
}

// ---- Boolean

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBoolean); }

Variant TBooleanField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger:
      if (AStored.Int == 0 || AStored.Int == 1) return Variant(AStored.Int == 1);
      break;
    case TDBValue::vkFloat:
      if (AStored.Float == 0 || AStored.Float == 1) return Variant(AStored.Float == 1);
      break;
    default: {
      String scratch;
      String u = UpperCase(Trim(dbunit::StoredText(AStored, scratch)));
      if (u == "0" || u == "FALSE") return Variant(false);
      if (u == "1" || u == "TRUE") return Variant(true);
    }
  }
  Ok = false;
  return Variant::Null();
}

TDBValue TBooleanField::ToStored(const Variant& AValue) const { return TDBValue::Of(AValue.AsBoolean() ? 1 : 0); }

String TBooleanField::FormatValue(const Variant& AValue, bool ADisplay) const {
  (void)ADisplay;
  if (AValue.IsNull()) return String();
  return AValue.AsBoolean() ? "True" : "False";
}

Variant TBooleanField::ParseText(const String& AText) const {
  String u = UpperCase(Trim(AText));
  if (u == "TRUE" || u == "T" || u == "YES" || u == "Y" || u == "1") return Variant(true);
  if (u == "FALSE" || u == "F" || u == "NO" || u == "N" || u == "0") return Variant(false);
  dbunit::InvalidValue(this, AText);
}

// ---- dates and times

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }

Variant TDateTimeField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  if (AStored.IsNull()) return Variant::Null();
  TDateTime dt;
  if (DBStoredDateTime(AStored, dt)) return Variant::FromDate(dt);
  Ok = false;
  return Variant::Null();
}

TDBValue TDateTimeField::ToStored(const Variant& AValue) const {
  TDateTime dt = AValue.AsDateTime();
  switch (DataType()) {
    case ftDate: return TDBValue::OfText(dbunit::IsoDate(dt));
    case ftTime: return TDBValue::OfText(dbunit::IsoTime(dt));
    default: return TDBValue::OfText(dbunit::IsoDate(dt) + " " + dbunit::IsoTime(dt));
  }
}

String TDateTimeField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (AValue.IsNull()) return String();
  TDateTime dt = AValue.AsDateTime();
  if (ADisplay && !FDisplayFormat.empty()) return FormatDateTime(FDisplayFormat, dt);
  switch (DataType()) {
    case ftDate: return DateToStr(dt);
    case ftTime: return TimeToStr(dt);
    default: return DateTimeToStr(dt);
  }
}

Variant TDateTimeField::ParseText(const String& AText) const {
  TDateTime dt;
  if (dbunit::ParseIsoDateTime(Trim(AText), dt) || TryStrToDateTime(AText, dt) || TryVarDateFromStr(AText, dt))
    return Variant::FromDate(dt);
  dbunit::InvalidValue(this, AText);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// ---- blobs

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

Variant TBlobField::FromStored(const TDBValue& AStored, bool& Ok) const {
  Ok = true;
  switch (AStored.Kind) {
    case TDBValue::vkNull: return Variant::Null();
    case TDBValue::vkInteger: return Variant(IntToStr(AStored.Int));
    case TDBValue::vkFloat: return Variant(dbunit::PlainNumber(AStored.Float));
    case TDBValue::vkDateTime: return Variant(DBStoredText(AStored));
    default: return Variant(AStored.TextString());
  }
}

TDBValue TBlobField::ToStored(const Variant& AValue) const { return TDBValue::OfBlob(VarToStr(AValue)); }

String TBlobField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (!ADisplay) return VarToStr(AValue);
  bool empty = AValue.IsNull() || VarToStr(AValue).empty();
  return DataType() == ftGraphic ? (empty ? "(Graphic)" : "(GRAPHIC)") : (empty ? "(Blob)" : "(BLOB)");
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

TDBValue TMemoField::ToStored(const Variant& AValue) const { return TDBValue::OfText(VarToStr(AValue)); }

String TMemoField::FormatValue(const Variant& AValue, bool ADisplay) const {
  if (!ADisplay) return VarToStr(AValue);
  return AValue.IsNull() || VarToStr(AValue).empty() ? "(Memo)" : "(MEMO)";
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftGraphic); }

TAggregateField::TAggregateField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftUnknown);
  SetFieldKind(fkAggregate);
}

std::unique_ptr<TField> CreateFieldOfType(TFieldType AType, TComponent* AOwner) {
  switch (AType) {
    case ftString:
    case ftFixedChar:
    case ftGuid: return std::make_unique<TStringField>(AOwner);
    case ftWideString: return std::make_unique<TWideStringField>(AOwner);
    case ftSmallint: return std::make_unique<TSmallintField>(AOwner);
    case ftInteger: return std::make_unique<TIntegerField>(AOwner);
    case ftWord: return std::make_unique<TWordField>(AOwner);
    case ftAutoInc: return std::make_unique<TAutoIncField>(AOwner);
    case ftLargeint: return std::make_unique<TLargeintField>(AOwner);
    case ftBoolean: return std::make_unique<TBooleanField>(AOwner);
    case ftFloat: return std::make_unique<TFloatField>(AOwner);
    case ftCurrency: return std::make_unique<TCurrencyField>(AOwner);
    case ftBCD: return std::make_unique<TBCDField>(AOwner);
    case ftDate: return std::make_unique<TDateField>(AOwner);
    case ftTime: return std::make_unique<TTimeField>(AOwner);
    case ftDateTime: return std::make_unique<TDateTimeField>(AOwner);
    case ftMemo:
    case ftFmtMemo: return std::make_unique<TMemoField>(AOwner);
    case ftGraphic: return std::make_unique<TGraphicField>(AOwner);
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return std::make_unique<TBlobField>(AOwner);
    default: DatabaseError(Format("Field type %d is not supported", int(AType)));
  }
}

// ---------------------------------------------------------------- data links

TDataLink::~TDataLink() {
  if (FDataSource) {
    auto& l = FDataSource->FLinks;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    FDataSource = nullptr;
  }
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) {
    auto& l = FDataSource->FLinks;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  FDataSource = Value;
  if (Value) Value->FLinks.push_back(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  FBufferCount = std::max(Value, 1);
  if (FActive) UpdateWindow();
}

int TDataLink::ActiveRecord() const {
  TDataSet* ds = DataSet();
  if (!FActive || !ds) return 0;
  int pos = ds->FReadPosition >= 0 ? ds->FReadPosition : ds->FCurrent;
  return std::max(pos - FFirstRecord, 0);
}

void TDataLink::SetActiveRecord(int Value) {
  TDataSet* ds = DataSet();
  if (!FActive || !ds) return;
  int pos = FFirstRecord + Value;
  ds->SetReadPosition(pos == ds->FCurrent ? -1 : pos);
}

int TDataLink::RecordCount() const {
  TDataSet* ds = DataSet();
  if (!FActive || !ds) return 0;
  return std::clamp(int(ds->FRecords.size()) - FFirstRecord, 0, FBufferCount);  // UpdateWindow read the window
}

int TDataLink::MoveBy(int Distance) {
  TDataSet* ds = DataSet();
  return FActive && ds ? ds->MoveBy(Distance) : 0;
}

bool TDataLink::Edit() {
  if (!FReadOnly && FDataSource && FActive) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

int TDataLink::UpdateWindow() {
  TDataSet* ds = DataSet();
  if (!ds) return 0;
  int cur = std::max(ds->FCurrent, 0);
  int old = FFirstRecord;
  int first = old;
  if (cur < first) first = cur;
  if (cur >= first + FBufferCount) first = cur - FBufferCount + 1;
  // Only a window that reaches past the last record needs the list's length:
  // reading the window's records tells, without counting the rest.
  ds->FetchTo(first + FBufferCount - 1);
  int rows = int(ds->FRecords.size());
  first = std::min(first, std::max(rows - FBufferCount, 0));
  FFirstRecord = std::max(first, 0);
  return FFirstRecord - old;
}

void TDataLink::UpdateState() {
  TDataSet* ds = DataSet();
  bool active = FDataSource && FDataSource->Enabled() && ds && ds->Active();
  if (active != FActive) {
    FActive = active;
    if (active) {
      FFirstRecord = 0;
      UpdateWindow();
    }
    ActiveChanged();
  }
  bool editing = FActive && !FReadOnly && (ds->State() == dsEdit || ds->State() == dsInsert);
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent Event, TField* Field) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(Field);
      break;
    case deDataSetChange:
      UpdateWindow();
      DataSetChanged();
      break;
    case deDataSetScroll: DataSetScrolled(UpdateWindow()); break;
    case deLayoutChange:
      UpdateWindow();
      LayoutChanged();
      break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(Field); break;
    default: break;
  }
}

// ---------------------------------------------------------------- data sources

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  std::vector<TDataLink*> links = FLinks;
  FLinks.clear();
  for (TDataLink* l : links) {
    l->FDataSource = nullptr;
    l->UpdateState();
  }
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) {
    auto& s = FDataSet->FDataSources;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  if (Value) {
    Value->FDataSources.push_back(this);
    Value->FreeNotification(this);
  }
  DataEvent(deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  std::vector<TDataLink*> links = FLinks;
  for (TDataLink* l : links)
    if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->UpdateState();
}

TDataSetState TDataSource::State() const { return FDataSet ? FDataSet->State() : dsInactive; }

void TDataSource::Edit() {
  if (FAutoEdit && FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* ADataSet) const {
  for (const TDataSource* s = this; s && s->FDataSet;) {
    if (s->FDataSet == ADataSet) return true;
    s = s->FDataSet->GetMasterSource();
    if (s == this) break;
  }
  return false;
}

void TDataSource::DataEvent(TDataEvent Event, TField* Field) {
  if (Event == deUpdateState) {
    if (OnStateChange) OnStateChange(this);
  } else if (!FEnabled) {
    return;
  }
  dbunit::ForEachStillListed(FLinks, [&](TDataLink* l) { l->DataEvent(Event, Field); });
  if (OnDataChange && (Event == deDataSetChange || Event == deDataSetScroll || Event == deRecordChange))
    OnDataChange(this, Field);
}

// ---------------------------------------------------------------- parameters

void TParam::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TParam*>(Source)) {
    FName = p->FName;
    FValue = p->FValue;
    return;
  }
  TCollectionItem::Assign(Source);
}

TParams::TParams(TPersistent* AOwner) : TOwnedCollection(AOwner, TParam::StaticClassInfo()) {}

TParam* TParams::AddParam(const String& AName) {
  auto* p = static_cast<TParam*>(Add());
  p->SetName(AName);
  return p;
}

TParam* TParams::FindParam(const String& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (dbunit::SameName(Items(i)->Name(), AName)) return Items(i);
  return nullptr;
}

TParam* TParams::ParamByName(const String& AName) const {
  TParam* p = FindParam(AName);
  if (!p) DatabaseError(Format("Parameter '%s' not found", AName.c_str()));
  return p;
}

Variant TParams::ParamValues(const String& ANames) const {
  std::vector<String> names = DBSplitFieldNames(ANames);
  if (names.size() == 1) return ParamByName(names[0])->Value();
  Variant r = Variant::CreateArray({0, int(names.size()) - 1}, varVariant);
  for (size_t i = 0; i < names.size(); ++i) VarArrayItem(r, int(i)) = ParamByName(names[i])->Value();
  return r;
}

void TParams::SetParamValues(const String& ANames, const Variant& AValues) {
  std::vector<String> names = DBSplitFieldNames(ANames);
  if (names.size() == 1) {
    ParamByName(names[0])->SetValue(AValues);
    return;
  }
  for (size_t i = 0; i < names.size(); ++i) ParamByName(names[i])->SetValue(VarArrayItem(AValues, int(i)));
}

// ---------------------------------------------------------------- dataset


TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  // A descendant closes in its own destructor; here nothing of it is left.
  FState = dsInactive;
  FMasterLink.reset();
  std::vector<TDataSource*> sources = FDataSources;
  FDataSources.clear();
  for (TDataSource* s : sources) {
    s->FDataSet = nullptr;
    RemoveFreeNotification(s);
    s->DataEvent(deUpdateState, nullptr);
  }
  DestroyFields();
  for (TField* f : FFields) f->FDataSet = nullptr;
  FFields.clear();
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

void TDataSet::RecordsChanged() const {
  FIdIndexValid = false;
  FKeyIndexField = nullptr;
  ++FRecordsVersion;
}

void TDataSet::AddField(TField* AField) {
  ++FFieldsVersion;
  FFields.push_back(AField);
  AField->FDataSet = this;
  AField->FLookupCache.reset();
}

void TDataSet::RemoveField(TField* AField) {
  ++FFieldsVersion;
  FFields.erase(std::remove(FFields.begin(), FFields.end(), AField), FFields.end());
  AField->FDataSet = nullptr;
  AField->FLookupCache.reset();
}

void TDataSet::CreateFields() {
  ++FFieldsVersion;
  bool persistentData = false;
  for (TField* f : FFields)
    if (f->FieldKind() == fkData) persistentData = true;
  std::vector<TField*> persistent = FFields;
  for (TField* f : persistent) {
    f->FColumn = -1;
    if (f->FieldKind() != fkData) continue;
    for (size_t c = 0; c < FFieldDefs.size(); ++c)
      if (dbunit::SameName(FFieldDefs[c].Name, f->FieldName())) {
        f->FColumn = int(c);
        f->FColumnReadOnly = FFieldDefs[c].ReadOnly;
      }
    if (f->FColumn < 0) DatabaseError(Format(SFieldNotFound, f->FieldName().c_str()), this);
  }
  if (persistentData) return;
  // Default fields come first, in column order; persistent lookup fields follow.
  std::vector<TField*> made;
  for (size_t c = 0; c < FFieldDefs.size(); ++c) {
    const TFieldDef& d = FFieldDefs[c];
    std::unique_ptr<TField> f = CreateFieldOfType(d.DataType);
    f->FFieldName = d.Name;
    f->FSize = d.Size;
    f->FRequired = d.Required;
    f->FColumnReadOnly = d.ReadOnly;
    f->FColumn = int(c);
    f->FDefault = true;
    f->FDataSet = this;
    made.push_back(f.get());
    FOwnedFields.push_back(std::move(f));
  }
  made.insert(made.end(), FFields.begin(), FFields.end());
  FFields = std::move(made);
}

void TDataSet::DestroyFields() {
  ++FFieldsVersion;
  std::vector<std::unique_ptr<TField>> owned = std::move(FOwnedFields);
  FOwnedFields.clear();
  FFields.erase(std::remove_if(FFields.begin(), FFields.end(), [](TField* f) { return f->FDefault; }), FFields.end());
  for (auto& f : owned) f->FDataSet = nullptr;
  owned.clear();
  for (TField* f : FFields) f->FColumn = -1;
}

TField* TDataSet::FindField(const String& AName) const {
  for (TField* f : FFields)
    if (dbunit::SameName(f->FieldName(), AName)) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(const String& AName) const {
  TField* f = FindField(AName);
  if (!f) DatabaseError(Format(SFieldNotFound, AName.c_str()), this);
  return f;
}

void TDataSet::GetFieldList(std::vector<TField*>& AList, const String& ANames) const {
  // One name (lookups ask one per record read): nothing to split.
  if (ANames.find(';') == String::npos && !ANames.empty() && static_cast<unsigned char>(ANames.front()) > ' ' &&
      static_cast<unsigned char>(ANames.back()) > ' ') {
    AList.push_back(FieldByName(ANames));
    return;
  }
  for (const String& n : DBSplitFieldNames(ANames)) AList.push_back(FieldByName(n));
}

Variant TDataSet::FieldValues(const String& ANames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, ANames);
  if (fields.size() == 1) return fields[0]->Value();
  Variant r = Variant::CreateArray({0, int(fields.size()) - 1}, varVariant);
  for (size_t i = 0; i < fields.size(); ++i) VarArrayItem(r, int(i)) = fields[i]->Value();
  return r;
}

void TDataSet::SetFieldValues(const String& ANames, const Variant& AValues) {
  std::vector<TField*> fields;
  GetFieldList(fields, ANames);
  if (fields.size() == 1) {
    fields[0]->SetValue(AValues);
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i]->SetValue(AValues.Deref().IsArray() ? VarArrayItem(AValues.Deref(), int(i)) : Variant::Null());
}

// ---- state and events

void TDataSet::SetState(TDataSetState Value) {
  if (Value == FState) return;
  FState = Value;
  DataEvent(deUpdateState);
}

void TDataSet::DataEvent(TDataEvent Event, TField* Field) {
  if (FDisableCount > 0) {
    if (Event != deUpdateState && Event != deFocusControl && Event != deCheckBrowseMode && Event != deUpdateRecord)
      FEventsHeld = true;
    // The links still write their pending values before a post.
    if (Event != deUpdateRecord) return;
  }
  dbunit::ForEachStillListed(FDataSources, [&](TDataSource* s) { s->DataEvent(Event, Field); });
}

void TDataSet::DisableControls() {
  if (FDisableCount++ == 0) {
    FDisableState = FState;
    FEventsHeld = false;
  }
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount > 0) return;
  if (FDisableState != FState) DataEvent(deUpdateState);
  if ((FEventsHeld || FDisableState != FState) && Active()) DataEvent(deDataSetChange);
  FEventsHeld = false;
}

// ---- open and close

void TDataSet::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    std::vector<TFieldDef> defs;
    std::vector<TDBRecord> records;
    std::unique_ptr<TDBFilterExpr> expr;
    if (FFiltered && !Trim(FFilter).empty()) expr = TDBFilterExpr::Parse(FFilter);
    FMasterValues = CurrentMasterValues();
    InternalLoad(defs, records, expr.get());
    FFieldDefs = std::move(defs);
    try {
      CreateFields();
    } catch (...) {
      DestroyFields();
      FFieldDefs.clear();
      throw;
    }
    FFilterExpr = std::move(expr);
    try {
      LoadedRecords(std::move(records));
    } catch (...) {
      FRecords.clear();
      FFetchedAll = true;
      InternalClose();
      DestroyFields();
      FFieldDefs.clear();
      throw;
    }
    FCurrent = FRecords.empty() ? -1 : 0;
    FBOF = true;
    FEOF = FRecords.empty();
    FModified = false;
    SetState(dsBrowse);
    if (AfterOpen) AfterOpen(this);
  } else {
    if (FState == dsEdit || FState == dsInsert) Cancel();
    InternalClose();
    DestroyFields();
    FRecords.clear();
    FFetchedAll = true;
    FRemaining = -1;
    FIdIndex.clear();
    RecordsChanged();
    FCurrent = -1;
    FReadPosition = -1;
    FBOF = FEOF = true;
    SetState(dsInactive);
    if (AfterClose) AfterClose(this);
  }
}

void TDataSet::Reload(const String& AFilter, bool AFiltered) {
  std::unique_ptr<TDBFilterExpr> expr;
  if (AFiltered && !Trim(AFilter).empty()) expr = TDBFilterExpr::Parse(AFilter);
  std::vector<TFieldDef> defs;
  std::vector<TDBRecord> records;
  std::vector<String> master = CurrentMasterValues();
  InternalLoad(defs, records, expr.get());
  // Only now, after the source answered, does anything change.
  FMasterValues = std::move(master);
  FFilterExpr = std::move(expr);
  LoadedRecords(std::move(records));
}

void TDataSet::LoadedRecords(std::vector<TDBRecord>&& ARecords) {
  FRecords = std::move(ARecords);
  FFetchedAll = InternalLoadedAll();
  FRemaining = -1;
  RecordsChanged();
  if (FRecords.empty()) FetchTo(0);
}

namespace {
// Records asked of a source at a time: at least a screenful or two, and
// twice as many as read before up to a limit, so that reading a long list to
// its end takes few requests.
constexpr int kMinFetch = 256, kMaxFetch = 1 << 16;
constexpr int kMaxReserve = 1 << 22;  // records the list takes room for ahead of reading them
}  // namespace

void TDataSet::FetchMore(int ACount) const {
  if (FFetchedAll) return;
  size_t before = FRecords.size();
  // When the source told how many records it has left, the list takes room
  // for them (up to a few million) once this request outgrows it, instead of
  // doubling its way there: each doubling copies the list to fresh memory.
  if (FRemaining > 0 && before + size_t(std::min(ACount, FRemaining)) > FRecords.capacity())
    FRecords.reserve(before + size_t(std::min(FRemaining, kMaxReserve)));
  bool end = false;
  auto took = [&] {
    int got = int(FRecords.size() - before);
    if (FIdIndexValid)
      for (size_t i = before; i < FRecords.size(); ++i) FIdIndex.emplace(FRecords[i].Id, int(i));
    if (got > 0) {
      FKeyIndexField = nullptr;
      ++FRecordsVersion;
    }
    if (FRemaining >= 0) FRemaining = std::max(FRemaining - got, 0);
    if (end || got == 0) {
      FFetchedAll = true;
      FRemaining = 0;
    }
  };
  try {
    const_cast<TDataSet*>(this)->InternalFetch(FRecords, ACount, end);
  } catch (...) {
    // The records read before the failure stay; the next request asks again.
    end = false;
    if (FRecords.size() > before) took();
    throw;
  }
  took();
}

bool TDataSet::FetchTo(int APosition) const {
  while (APosition >= int(FRecords.size()) && !FFetchedAll) {
    int need = APosition + 1 - int(FRecords.size());
    FetchMore(std::max(need, std::clamp(int(FRecords.size()), kMinFetch, kMaxFetch)));
  }
  return APosition >= 0 && APosition < int(FRecords.size());
}

void TDataSet::FetchAll() const {
  while (!FFetchedAll) FetchMore(std::clamp(int(FRecords.size()), kMinFetch, kMaxFetch));
}

int TDataSet::Count() const {
  if (!FFetchedAll && FRemaining < 0) {
    int n = const_cast<TDataSet*>(this)->InternalRemainingCount();
    if (n < 0)
      FetchAll();
    else
      FRemaining = n;
  }
  return int(FRecords.size()) + (FFetchedAll ? 0 : FRemaining);
}

bool TDataSet::IsEmpty() const {
  if (!Active()) return true;
  return FState != dsInsert && !FetchTo(0);
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  int64_t id = FCurrent >= 0 ? FRecords[size_t(FCurrent)].Id : 0;
  int pos = FCurrent;
  Reload(FFilter, FFiltered);
  // The record is usually where it was: reading up to there finds it without
  // reading the rest.
  if (pos >= 0) FetchTo(pos);
  int found = FCurrent >= 0 ? FindRecordById(id) : -1;
  if (found < 0 && pos >= 0) FetchTo(pos);
  FCurrent = found >= 0 ? found : std::min(std::max(pos, 0), int(FRecords.size()) - 1);
  FBOF = FCurrent <= 0;
  FEOF = FRecords.empty();
  DataEvent(deDataSetChange);
}

void TDataSet::SetFilter(const String& Value) {
  if (Value == FFilter) return;
  if (Active() && FFiltered) {
    CheckBrowseMode();
    Reload(Value, true);
    FFilter = Value;
    FCurrent = FRecords.empty() ? -1 : 0;
    FBOF = true;
    FEOF = FRecords.empty();
    DataEvent(deDataSetChange);
    return;
  }
  if (!Trim(Value).empty()) TDBFilterExpr::Parse(Value);  // a text that does not parse is refused now
  FFilter = Value;
}

void TDataSet::SetFiltered(bool Value) {
  if (Value == FFiltered) return;
  if (Active()) {
    CheckBrowseMode();
    Reload(FFilter, Value);
    FFiltered = Value;
    FCurrent = FRecords.empty() ? -1 : 0;
    FBOF = true;
    FEOF = FRecords.empty();
    DataEvent(deDataSetChange);
    return;
  }
  FFiltered = Value;
}

// ---- master

void TDataSet::SetMasterLink(TDataSource* ASource) {
  if (ASource == MasterLinkSource()) return;
  CheckMasterSource(ASource);
  if (!FMasterLink) FMasterLink = std::make_unique<dbunit::TMasterLink>(this, [this] { MasterChanged(); });
  FMasterLink->SetDataSource(ASource);
}

TDataSource* TDataSet::MasterLinkSource() const { return FMasterLink ? FMasterLink->DataSource() : nullptr; }

void TDataSet::CheckMasterSource(TDataSource* ASource) const {
  std::vector<const TDataSource*> seen;
  for (TDataSource* s = ASource; s;) {
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) DatabaseError(SCircularDataLink, this);
    seen.push_back(s);
    TDataSet* ds = s->DataSet();
    if (!ds) break;
    if (ds == this) DatabaseError(SCircularDataLink, this);
    s = ds->GetMasterSource();
  }
}

std::vector<String> TDataSet::CurrentMasterValues() const {
  std::vector<String> r;
  TDataSource* src = MasterLinkSource();
  TDataSet* master = src ? src->DataSet() : nullptr;
  if (!master || !master->Active()) return r;
  for (const String& n : DBSplitFieldNames(MasterFieldNames())) {
    TField* f = master->FindField(n);
    r.push_back(f ? (f->IsNull() ? String("\x01null") : f->AsString()) : String());
  }
  return r;
}

void TDataSet::MasterChanged() {
  if (!Active() || FState == dsInsert) return;
  if (CurrentMasterValues() == FMasterValues) return;
  CheckBrowseMode();
  Reload(FFilter, FFiltered);
  FCurrent = FRecords.empty() ? -1 : 0;
  FBOF = true;
  FEOF = FRecords.empty();
  DataEvent(deDataSetChange);
}

// ---- records

int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  return Count() - (FState == dsInsert ? 1 : 0);
}

int TDataSet::RecNo() const {
  if (!Active() || FState == dsInsert || FCurrent < 0) return -1;
  return FCurrent + 1;
}

const TDBRecord* TDataSet::ActiveRecordData() const {
  if (!Active()) return nullptr;
  bool editing = FState == dsEdit || FState == dsInsert;
  if (FReadPosition >= 0 && FReadPosition < int(FRecords.size()))
    return FReadPosition == FCurrent && editing ? &FEditRecord : &FRecords[size_t(FReadPosition)];
  if (editing) return &FEditRecord;
  return FCurrent >= 0 ? &FRecords[size_t(FCurrent)] : nullptr;
}

void TDataSet::SetReadPosition(int APosition) {
  FReadPosition = APosition >= 0 && FetchTo(APosition) ? APosition : -1;
}

TDBValue* TDataSet::EditValue(const TField* AField) { return &FEditRecord.Values.at(size_t(AField->FColumn)); }

void TDataSet::FieldChanged(TField* AField) {
  if (AField->FColumn >= 0 && size_t(AField->FColumn) < FChanged.size()) FChanged[size_t(AField->FColumn)] = true;
  FModified = true;
  DataEvent(deFieldChange, AField);
}

// ---- navigation

void TDataSet::MoveTo(int APosition, bool AScroll) {
  (void)AScroll;
  if (APosition == FCurrent) return;
  FCurrent = APosition;
  FReadPosition = -1;
  DataEvent(deDataSetScroll);
  if (AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  FBOF = true;
  FEOF = FRecords.empty();
  if (!FRecords.empty()) MoveTo(0, true);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  FetchAll();
  FEOF = true;
  FBOF = FRecords.empty();
  if (!FRecords.empty()) MoveTo(int(FRecords.size()) - 1, true);
}

int TDataSet::MoveBy(int Distance) {
  CheckActive();
  CheckBrowseMode();
  if (Distance > 0 && FCurrent >= 0) FetchTo(int(std::min<int64_t>(int64_t(FCurrent) + Distance, INT32_MAX)));
  int n = int(FRecords.size());
  if (n == 0) {
    FBOF = FEOF = true;
    return 0;
  }
  if (Distance == 0) return 0;
  int64_t target = int64_t(FCurrent) + Distance;
  if (Distance > 0) {
    FBOF = false;
    FEOF = target > n - 1;
  } else {
    FEOF = false;
    FBOF = target < 0;
  }
  int pos = int(std::clamp<int64_t>(target, 0, n - 1));
  int moved = pos - FCurrent;
  MoveTo(pos, true);
  return moved;
}

void TDataSet::SetRecNo(int Value) {
  CheckActive();
  CheckBrowseMode();
  FetchTo(std::max(Value, 1) - 1);
  if (FRecords.empty()) return;
  int pos = std::clamp(Value, 1, int(FRecords.size())) - 1;
  FBOF = FEOF = false;
  MoveTo(pos, true);
}

// ---- bookmarks


TBookmark TDataSet::GetBookmark() const {
  int pos = FReadPosition >= 0 ? FReadPosition : FCurrent;
  if (!Active() || pos < 0 || (FState == dsInsert && pos == FCurrent)) return {};
  TBookmark b(dbunit::kBookmarkTag, dbunit::kBookmarkTag + 2);
  int64_t id = FRecords[size_t(pos)].Id;
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(uint64_t(id) >> (8 * i)));
  return b;
}

int TDataSet::FindRecordById(int64_t AId) const {
  if (!FIdIndexValid) {
    FIdIndex.clear();
    FIdIndex.reserve(FRecords.size());
    for (size_t i = 0; i < FRecords.size(); ++i) FIdIndex.emplace(FRecords[i].Id, int(i));
    FIdIndexValid = true;
  }
  auto it = FIdIndex.find(AId);
  if (it == FIdIndex.end() && !FFetchedAll) {
    // Not among the records read: the rest are read (and indexed) to tell.
    FetchAll();
    it = FIdIndex.find(AId);
  }
  return it == FIdIndex.end() ? -1 : it->second;
}

bool TDataSet::BookmarkValid(const TBookmark& ABookmark) const {
  if (!Active() || ABookmark.size() != 10 || ABookmark[0] != dbunit::kBookmarkTag[0] || ABookmark[1] != dbunit::kBookmarkTag[1])
    return false;
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id |= uint64_t(ABookmark[size_t(2 + i)]) << (8 * i);
  int pos = FindRecordById(int64_t(id));
  return pos >= 0 && !(FState == dsInsert && pos == FCurrent);
}

void TDataSet::GotoBookmark(const TBookmark& ABookmark) {
  CheckActive();
  if (!BookmarkValid(ABookmark)) DatabaseError(SInvalidBookmark, this);
  CheckBrowseMode();
  uint64_t id = 0;
  for (int i = 0; i < 8; ++i) id |= uint64_t(ABookmark[size_t(2 + i)]) << (8 * i);
  int pos = FindRecordById(int64_t(id));
  if (pos < 0) DatabaseError(SInvalidBookmark, this);  // gone while posting
  FBOF = FEOF = false;
  MoveTo(pos, true);
}

int TDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
  if (A.empty() && B.empty()) return 0;
  if (A.empty()) return -1;
  if (B.empty()) return 1;
  int pa = BookmarkValid(A) ? FindRecordById(0) : -1;
  (void)pa;
  auto pos = [&](const TBookmark& b) {
    if (!BookmarkValid(b)) return -1;
    uint64_t id = 0;
    for (int i = 0; i < 8; ++i) id |= uint64_t(b[size_t(2 + i)]) << (8 * i);
    return FindRecordById(int64_t(id));
  };
  int a = pos(A), b = pos(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TBookmarkStr TDataSet::Bookmark() const {
  TBookmark b = GetBookmark();
  return TBookmarkStr(b.begin(), b.end());
}

void TDataSet::SetBookmark(const TBookmarkStr& Value) { GotoBookmark(TBookmark(Value.begin(), Value.end())); }

// ---- locate and lookup

int TDataSet::FindRecord(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) const {
  CheckActive();
  std::vector<TField*> fields;
  GetFieldList(fields, AKeyFields);
  if (fields.empty()) return -1;
  const Variant& keys = AKeyValues.Deref();
  std::vector<Variant> values;
  if (fields.size() == 1 && !keys.IsArray()) {
    values.push_back(keys);
  } else {
    if (!keys.IsArray() || VarArrayDimCount(keys) != 1) return -1;
    int lo = VarArrayLowBound(keys, 1);
    if (VarArrayHighBound(keys, 1) - lo + 1 != int(fields.size())) return -1;
    for (size_t i = 0; i < fields.size(); ++i) values.push_back(VarArrayItem(keys, lo + int(i)));
  }
  // While a record is edited its values are not the index's: the search reads them.
  int64_t whole = 0;
  if (fields.size() == 1 && AOptions == 0 && FState == dsBrowse && dynamic_cast<const TIntegerField*>(fields[0]) &&
      dbunit::WholeNumber(values[0], whole))
    return FindRecordByWholeNumber(fields[0], whole);
  bool ci = (AOptions & LocateOption(loCaseInsensitive)) != 0;
  bool partial = (AOptions & LocateOption(loPartialKey)) != 0;
  std::vector<String> texts(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    if (!values[i].Deref().IsNull()) texts[i] = ci ? UpperCase(VarToStr(values[i])) : VarToStr(values[i]);
  FetchAll();
  int saved = FReadPosition;
  int found = -1;
  int count = int(FRecords.size());
  for (int r = 0; r < count && found < 0; ++r) {
    if (FState == dsInsert && r == FCurrent) continue;
    FReadPosition = r;
    bool match = true;
    for (size_t i = 0; i < fields.size() && match; ++i) {
      Variant v = fields[i]->Value();
      const Variant& k = values[i].Deref();
      if (k.IsNull() || k.IsEmpty()) {
        match = v.IsNull();
      } else if (v.IsNull()) {
        match = false;
      } else if (k.VType() == varString || k.VType() == varOleStr || ci || partial) {
        String t = fields[i]->AsString();
        if (ci) t = UpperCase(t);
        match = partial ? t.compare(0, texts[i].size(), texts[i]) == 0 : t == texts[i];
      } else {
        try {
          match = VarCompare(v, k) == 0;
        } catch (const EVariantError&) {
          match = VarToStr(v) == VarToStr(k);
        }
      }
    }
    if (match) found = r;
  }
  FReadPosition = saved;
  return found;
}

int TDataSet::FindRecordByWholeNumber(const TField* AField, int64_t AValue) const {
  FetchAll();
  if (FKeyIndexField != AField) {
    FKeyIndex.clear();
    FKeyIndex.reserve(FRecords.size());
    int saved = FReadPosition;
    for (int r = 0; r < int(FRecords.size()); ++r) {
      FReadPosition = r;
      // A stored value that is no number reads Null and matches nothing.
      Variant v = AField->Value();
      if (!v.IsNull()) FKeyIndex.emplace(v.AsInt64(), r);
    }
    FReadPosition = saved;
    FKeyIndexField = AField;
  }
  auto it = FKeyIndex.find(AValue);
  return it == FKeyIndex.end() ? -1 : it->second;
}

bool TDataSet::Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  CheckBrowseMode();
  int pos = FindRecord(AKeyFields, AKeyValues, AOptions);
  if (pos < 0) return false;
  FBOF = FEOF = false;
  MoveTo(pos, true);
  return true;
}

Variant TDataSet::Lookup(const String& AKeyFields, const Variant& AKeyValues, const String& AResultFields) {
  int pos = FindRecord(AKeyFields, AKeyValues, 0);
  if (pos < 0) return Variant::Null();
  int saved = FReadPosition;
  FReadPosition = pos;
  Variant r;
  try {
    r = FieldValues(AResultFields);
  } catch (...) {
    FReadPosition = saved;
    throw;
  }
  FReadPosition = saved;
  return r;
}

// ---- editing

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (FRecords.empty()) {
    Insert();
    return;
  }
  CheckCanModify();
  FEditRecord = FRecords[size_t(FCurrent)];
  FOriginal = FEditRecord;
  FChanged.assign(FFieldDefs.size(), false);
  FModified = false;
  FReadPosition = -1;
  SetState(dsEdit);
  DataEvent(deRecordChange);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  FCurrentBeforeInsert = FCurrent;
  int pos = std::max(FCurrent, 0);
  TDBRecord r;
  r.Values.resize(FFieldDefs.size());
  FRecords.insert(FRecords.begin() + pos, r);
  RecordsChanged();
  FCurrent = pos;
  FReadPosition = -1;
  FEditRecord = r;
  FChanged.assign(FFieldDefs.size(), false);
  SetState(dsInsert);
  DataEvent(deDataSetChange);
  DoNewRecord();
  if (OnNewRecord) OnNewRecord(this);
  FModified = false;
}

void TDataSet::Append() {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  FetchAll();
  FCurrentBeforeInsert = FCurrent;
  TDBRecord r;
  r.Values.resize(FFieldDefs.size());
  FRecords.push_back(r);
  RecordsChanged();
  FCurrent = int(FRecords.size()) - 1;
  FReadPosition = -1;
  FEditRecord = r;
  FChanged.assign(FFieldDefs.size(), false);
  FBOF = false;
  FEOF = true;
  SetState(dsInsert);
  DataEvent(deDataSetChange);
  DoNewRecord();
  if (OnNewRecord) OnNewRecord(this);
  FModified = false;
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (FState != dsEdit && FState != dsInsert) return;
  UpdateRecord();
  if (FModified)
    Post();
  else
    Cancel();
}

void TDataSet::Post() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  UpdateRecord();
  bool inserting = FState == dsInsert;
  TDBRecord rec = FEditRecord;
  // Raises with the record still in edit and the user's values kept.
  InternalPost(rec, inserting ? nullptr : &FOriginal, FChanged);
  // The fields read the list's record from here on (FEditRecord is read only
  // while editing, and the next Edit or Insert fills it anew).
  FRecords[size_t(FCurrent)] = std::move(rec);
  RecordsChanged();
  FModified = false;
  FBOF = FEOF = false;
  SetState(dsBrowse);
  if (inserting)
    DataEvent(deDataSetChange);
  else
    RecordValuesChanged();
  if (AfterPost) AfterPost(this);
}

void TDataSet::RecordValuesChanged() {
  FChangedRecordPosition = FCurrent;
  try {
    DataEvent(deDataSetChange);
  } catch (...) {
    FChangedRecordPosition = -1;
    throw;
  }
  FChangedRecordPosition = -1;
}

void TDataSet::DropInserted() {
  FRecords.erase(FRecords.begin() + FCurrent);
  RecordsChanged();
  int n = int(FRecords.size());
  FCurrent = n == 0 ? -1 : std::clamp(FCurrentBeforeInsert, 0, n - 1);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  bool inserting = FState == dsInsert;
  if (inserting) DropInserted();
  FModified = false;
  FReadPosition = -1;
  FBOF = FCurrent <= 0;
  FEOF = FRecords.empty();
  SetState(dsBrowse);
  if (inserting)
    DataEvent(deDataSetChange);
  else
    RecordValuesChanged();
  if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (FRecords.empty()) DatabaseError(SDataSetEmpty, this);
  CheckCanModify();
  InternalDelete(FRecords[size_t(FCurrent)]);
  if (FState == dsEdit) {
    FModified = false;
    SetState(dsBrowse);
  }
  FRecords.erase(FRecords.begin() + FCurrent);
  RecordsChanged();
  FetchTo(FCurrent);  // the record that takes the deleted one's place
  int n = int(FRecords.size());
  FCurrent = n == 0 ? -1 : std::min(FCurrent, n - 1);
  FReadPosition = -1;
  FBOF = n == 0;
  FEOF = n == 0;
  DataEvent(deDataSetChange);
  if (AfterDelete) AfterDelete(this);
}

// ---------------------------------------------------------------- class information

#define QM_DB_CLASSINFO(Cls, Parent)                                                          \
  const TClassInfo& Cls::StaticClassInfo() {                                                  \
    static const TClassInfo info = TPublisher<Cls>().Build(#Cls, &Parent::StaticClassInfo()); \
    return info;                                                                              \
  }

const TClassInfo& TField::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TField> p;
    p.Str("FieldName", &TField::FieldName, &TField::SetFieldName);
    p.Str("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel);
    p.Int("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth);
    p.Bool("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly, 0);
    p.Bool("Required", &TField::Required, &TField::SetRequired, 0);
    p.Bool("Visible", &TField::Visible, &TField::SetVisible, 1);
    return p.Build("TField", &TComponent::StaticClassInfo());
  }();
  return info;
}

QM_DB_CLASSINFO(TStringField, TField)
QM_DB_CLASSINFO(TWideStringField, TStringField)
QM_DB_CLASSINFO(TNumericField, TField)
QM_DB_CLASSINFO(TIntegerField, TNumericField)
QM_DB_CLASSINFO(TSmallintField, TIntegerField)
QM_DB_CLASSINFO(TWordField, TIntegerField)
QM_DB_CLASSINFO(TAutoIncField, TIntegerField)
QM_DB_CLASSINFO(TLargeintField, TIntegerField)
QM_DB_CLASSINFO(TFloatField, TNumericField)
QM_DB_CLASSINFO(TCurrencyField, TFloatField)
QM_DB_CLASSINFO(TBCDField, TNumericField)
QM_DB_CLASSINFO(TBooleanField, TField)
QM_DB_CLASSINFO(TDateTimeField, TField)
QM_DB_CLASSINFO(TDateField, TDateTimeField)
QM_DB_CLASSINFO(TTimeField, TDateTimeField)
QM_DB_CLASSINFO(TBlobField, TField)
QM_DB_CLASSINFO(TMemoField, TBlobField)
QM_DB_CLASSINFO(TGraphicField, TBlobField)
QM_DB_CLASSINFO(TAggregateField, TField)
QM_DB_CLASSINFO(TDataSource, TComponent)
QM_DB_CLASSINFO(TParams, TOwnedCollection)
QM_DB_CLASSINFO(TDataSet, TComponent)

const TClassInfo& TParam::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TParam> p;
    p.Str("Name", &TParam::Name, &TParam::SetName);
    p.Var("Value", &TParam::Value, &TParam::SetValue);
    return p.Build("TParam", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

#undef QM_DB_CLASSINFO
