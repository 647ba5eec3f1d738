#include "qcVariants.h"

#include <cmath>
#include <cstring>

#include "qcDataConsts.h"

// ---------------------------------------------------------------- comparison

static bool IsNilInterfaceOrEmpty(const Variant& v) {
  TVarType t = v.VType();
  // Interface references cannot be held here, so any dispatch or unknown is nil.
  return t == varEmpty || t == varDispatch || t == varUnknown;
}

int qcVarCompare(const Variant& A0, const Variant& B0) {
  const Variant& A = A0.Deref();
  const Variant& B = B0.Deref();
  if (A.IsArray() || B.IsArray()) {
    if (!B.IsArray()) return 1;
    if (!A.IsArray()) return -1;
    int ha = VarArrayHighBound(A, 1), hb = VarArrayHighBound(B, 1);
    if (ha != hb) return ha - hb;
    // Element by element over what both arrays hold, so that differing low
    // bounds can never index past either end.
    const auto& ia = A.ArrayData()->Items;
    const auto& ib = B.ArrayData()->Items;
    for (size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
      int r = qcVarCompare(ia[i], ib[i]);
      if (r != 0) return r;
    }
    return 0;
  }
  if (IsNilInterfaceOrEmpty(A) || IsNilInterfaceOrEmpty(B)) return -1;
  try {
    return VarCompare(A, B);
  } catch (const EVariantError&) {
    return -1;
  }
}

bool qcVarEquals(const Variant& A, const Variant& B) { return qcVarCompare(A, B) == 0; }

bool qcVarEqualsExact(const Variant& A, const Variant& B) {
  if (!A.Deref().IsNull() && !B.Deref().IsNull() && (A.VType() == varBoolean || B.VType() == varBoolean)) {
    try {
      return VarCompare(Variant(A.AsString()), Variant(B.AsString())) == 0;
    } catch (const EVariantError&) {
      return false;  // a value without a text form equals no Boolean
    }
  }
  return qcVarEquals(A, B);
}

// ---------------------------------------------------------------- kinds

bool qcVarIsDate(const Variant& V) { return V.Deref().VType() == varDate; }

bool qcVarIsNumeric(const Variant& V) {
  switch (V.Deref().VType()) {
    case varSmallint: case varInteger: case varBoolean: case varByte:
    case varSingle: case varDouble: case varCurrency:
      return true;
    default:
      return false;
  }
}

bool qcVarIsString(const Variant& V) {
  TVarType t = V.Deref().VType();
  return t == varString || t == varOleStr;
}

bool qcVarIsSoftNull(const Variant& V) {
  const Variant& v = V.Deref();
  if (v.VType() == varNull) return true;
  if (v.VType() == varString) return v.RawString().empty();
  if (v.VType() == varOleStr) return v.RawOleStr().empty();
  return false;
}

// ---------------------------------------------------------------- arrays

void qcVarBetweenArrayCreate(const Variant& Low, const Variant& High, Variant& Result) {
  Result = Variant::ArrayOf({Low, High});
}

void qcVarListArrayCreate(const Variant& Value, Variant& Result) { Result = Variant::ArrayOf({Value}); }

void qcVarListArrayAddValue(Variant& List, const Variant& Value) {
  int low = VarArrayLowBound(List, 1), high = VarArrayHighBound(List, 1);
  Variant r = Variant::CreateArray({0, high - low + 1}, varVariant);
  for (int i = low; i <= high; ++i) VarArrayItem(r, i - low) = VarArrayItem(List, i);
  VarArrayItem(r, high - low + 1) = Value;
  List = std::move(r);
}

// ---------------------------------------------------------------- primitives

void qcRaiseStreamReadError() { throw EReadError(LoadResString(sqcStreamReadError)); }

void qcCheckStreamRemaining(TStream& Stream, int64_t Count) {
  if (Count < 0 || Count > Stream.Size() - Stream.Position()) qcRaiseStreamReadError();
}

namespace {
template <class T>
T ReadLE(TStream& s) {
  uint8_t b[sizeof(T)];
  if (s.Read(b, sizeof b) != int64_t(sizeof b)) qcRaiseStreamReadError();
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(b[i]) << (8 * i);
  T r;
  std::memcpy(&r, &v, sizeof r);  // little-endian host: the low bytes
  return r;
}
template <class T>
void WriteLE(TStream& s, T value) {
  uint64_t v = 0;
  std::memcpy(&v, &value, sizeof value);
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
  s.WriteBuffer(b, sizeof b);
}
}  // namespace

bool ReadStreamBoolean(TStream& Stream) { return ReadLE<uint8_t>(Stream) != 0; }
void WriteStreamBoolean(TStream& Stream, bool Value) { WriteLE<uint8_t>(Stream, Value ? 1 : 0); }
uint8_t ReadStreamByte(TStream& Stream) { return ReadLE<uint8_t>(Stream); }
void WriteStreamByte(TStream& Stream, uint8_t Value) { WriteLE(Stream, Value); }
int16_t ReadStreamSmallint(TStream& Stream) { return ReadLE<int16_t>(Stream); }
void WriteStreamSmallint(TStream& Stream, int16_t Value) { WriteLE(Stream, Value); }
uint16_t ReadStreamWord(TStream& Stream) { return ReadLE<uint16_t>(Stream); }
void WriteStreamWord(TStream& Stream, uint16_t Value) { WriteLE(Stream, Value); }
int32_t ReadStreamInteger(TStream& Stream) { return ReadLE<int32_t>(Stream); }
void WriteStreamInteger(TStream& Stream, int32_t Value) { WriteLE(Stream, Value); }
int64_t ReadStreamInt64(TStream& Stream) { return ReadLE<int64_t>(Stream); }
void WriteStreamInt64(TStream& Stream, int64_t Value) { WriteLE(Stream, Value); }
double ReadStreamFloat(TStream& Stream) { return ReadLE<double>(Stream); }
void WriteStreamFloat(TStream& Stream, double Value) { WriteLE(Stream, Value); }

static String ReadBytes(TStream& Stream, int64_t n) {
  qcCheckStreamRemaining(Stream, n);
  String s(size_t(n), '\0');
  if (n > 0 && Stream.Read(s.data(), n) != n) qcRaiseStreamReadError();
  return s;
}

String ReadStreamAnsiString(TStream& Stream) { return ReadBytes(Stream, ReadStreamInteger(Stream)); }

void WriteStreamAnsiString(TStream& Stream, const String& Value) {
  if (Value.size() > size_t(INT32_MAX)) throw EWriteError(LoadResString(sqcStreamWriteError));
  WriteStreamInteger(Stream, int32_t(Value.size()));
  if (!Value.empty()) Stream.WriteBuffer(Value.data(), int64_t(Value.size()));
}

static std::u16string ReadWideUnits(TStream& Stream, int32_t n) {
  if (n < 0) qcRaiseStreamReadError();
  String bytes = ReadBytes(Stream, int64_t(n) * 2);
  std::u16string w(size_t(n), u'\0');
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = char16_t(uint8_t(bytes[2 * i]) | (uint16_t(uint8_t(bytes[2 * i + 1])) << 8));
  return w;
}

std::u16string ReadStreamWideString(TStream& Stream) { return ReadWideUnits(Stream, ReadStreamInteger(Stream)); }

void WriteStreamWideString(TStream& Stream, const std::u16string& Value) {
  if (Value.size() > size_t(INT32_MAX / 2)) throw EWriteError(LoadResString(sqcStreamWriteError));
  WriteStreamInteger(Stream, int32_t(Value.size()));
  String bytes(Value.size() * 2, '\0');
  for (size_t i = 0; i < Value.size(); ++i) {
    bytes[2 * i] = char(Value[i] & 0xFF);
    bytes[2 * i + 1] = char(Value[i] >> 8);
  }
  if (!bytes.empty()) Stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// ---------------------------------------------------------------- 80-bit extended

void qcDoubleToExtended(double Value, uint8_t Bytes[10]) {
  uint16_t signExp = std::signbit(Value) ? 0x8000 : 0;
  uint64_t mant = 0;
  if (std::isnan(Value)) {
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    signExp |= 0x7FFF;
    mant = 0xC000000000000000ull | ((bits & 0x0007FFFFFFFFFFFFull) << 11);
  } else if (std::isinf(Value)) {
    signExp |= 0x7FFF;
    mant = 0x8000000000000000ull;
  } else if (Value != 0) {
    int e;
    double f = std::frexp(std::fabs(Value), &e);      // f in [0.5, 1): exact for subnormals too
    mant = uint64_t(std::ldexp(f, 64));               // explicit integer bit on top
    signExp |= uint16_t(e - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i) Bytes[i] = uint8_t(mant >> (8 * i));
  Bytes[8] = uint8_t(signExp);
  Bytes[9] = uint8_t(signExp >> 8);
}

double qcExtendedToDouble(const uint8_t Bytes[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= uint64_t(Bytes[i]) << (8 * i);
  uint16_t signExp = uint16_t(Bytes[8] | (Bytes[9] << 8));
  bool negative = signExp & 0x8000;
  int e = signExp & 0x7FFF;
  double r;
  if (e == 0x7FFF)
    r = (mant << 1) == 0 ? INFINITY : NAN;
  else if (mant == 0)
    r = 0;
  else
    r = std::ldexp(double(mant), (e == 0 ? 1 : e) - 16383 - 63);  // rounds to 53 bits
  return negative ? -r : r;
}

// ---------------------------------------------------------------- tagged variants

namespace {
enum : uint8_t {
  tagNull = 0, tagList = 1, tagInt8 = 2, tagInt16 = 3, tagInt32 = 4, tagExtended = 5, tagString = 6,
  tagFalse = 8, tagTrue = 9, tagLString = 12, tagNil = 13, tagSingle = 15, tagCurrency = 16,
  tagDate = 17, tagWString = 18,
};

void WriteTaggedInteger(TStream& s, int64_t v) {
  if (v >= -128 && v <= 127) {
    WriteStreamByte(s, tagInt8);
    WriteStreamByte(s, uint8_t(int8_t(v)));
  } else if (v >= -32768 && v <= 32767) {
    WriteStreamByte(s, tagInt16);
    WriteStreamSmallint(s, int16_t(v));
  } else {
    WriteStreamByte(s, tagInt32);
    WriteStreamInteger(s, int32_t(v));
  }
}

void WriteText(TStream& s, const String& text) {
  if (text.size() > 255) {
    WriteStreamByte(s, tagLString);
    WriteStreamAnsiString(s, text);
  } else {
    WriteStreamByte(s, tagString);
    WriteStreamByte(s, uint8_t(text.size()));
    if (!text.empty()) s.WriteBuffer(text.data(), int64_t(text.size()));
  }
}

void ReadTagged(TStream& s, Variant& v, int depth) {
  uint8_t tag = ReadStreamByte(s);
  switch (tag) {
    case tagNull: v = Variant::Null(); break;
    case tagList: {
      if (depth >= qcMaxVariantArrayDepth) qcRaiseStreamReadError();
      uint8_t countTag = ReadStreamByte(s);
      int32_t count = countTag == tagInt8    ? int8_t(ReadStreamByte(s))
                      : countTag == tagInt16 ? ReadStreamSmallint(s)
                                             : ReadStreamInteger(s);
      qcCheckStreamRemaining(s, count);  // every element takes at least its tag byte
      Variant a = Variant::CreateArray({0, -1}, varVariant);
      // Elements are appended as they are read, so memory follows the bytes that
      // really came, not the count the stream claims.
      for (int32_t i = 0; i < count; ++i) {
        Variant e;
        ReadTagged(s, e, depth + 1);
        a.ArrayData()->Items.push_back(std::move(e));
        a.ArrayData()->Bounds[0].ElementCount = i + 1;
      }
      v = std::move(a);
      break;
    }
    case tagInt8: v = Variant::FromInt(varSmallint, int8_t(ReadStreamByte(s))); break;
    case tagInt16: v = Variant::FromInt(varSmallint, ReadStreamSmallint(s)); break;
    case tagInt32: v = Variant::FromInt(varInteger, ReadStreamInteger(s)); break;
    case tagExtended: {
      uint8_t b[10];
      qcCheckStreamRemaining(s, 10);
      s.ReadBuffer(b, 10);
      v = Variant::FromFloat(varDouble, qcExtendedToDouble(b));
      break;
    }
    case tagString: v = Variant(ReadBytes(s, ReadStreamByte(s))); break;
    case tagFalse: v = Variant(false); break;
    case tagTrue: v = Variant(true); break;
    case tagLString: v = Variant(ReadStreamAnsiString(s)); break;
    case tagNil: v = Variant(); break;
    case tagSingle: {
      uint32_t bits = ReadLE<uint32_t>(s);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      v = Variant::FromFloat(varSingle, f);
      break;
    }
    case tagCurrency: v = Variant::FromCurrency(ReadStreamInt64(s)); break;
    case tagDate: v = Variant::FromDate(ReadStreamFloat(s)); break;
    case tagWString: v = Variant::FromOleStr(ReadStreamWideString(s)); break;
    default: qcRaiseStreamReadError();
  }
}
}  // namespace

void WriteTaggedVariant(TStream& Stream, const Variant& V0) {
  // A reference to a variant is written as the variant it refers to.
  const Variant& V = V0.Deref();
  if (V.IsArray()) {
    if (VarArrayDimCount(V) != 1) throw EWriteError(LoadResString(sqcStreamWriteError));
    int low = VarArrayLowBound(V, 1), high = VarArrayHighBound(V, 1);
    WriteStreamByte(Stream, tagList);
    WriteTaggedInteger(Stream, int64_t(high) - low + 1);
    for (int i = low; i <= high; ++i) WriteTaggedVariant(Stream, VarArrayItem(V, i));
    return;
  }
  switch (TVarType(V.VType() & ~varByRef)) {
    case varEmpty: WriteStreamByte(Stream, tagNil); break;
    case varNull: WriteStreamByte(Stream, tagNull); break;
    case varSmallint: case varInteger: case varByte: WriteTaggedInteger(Stream, V.RawInt()); break;
    case varSingle: {
      float f = float(V.RawDouble());
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      WriteStreamByte(Stream, tagSingle);
      WriteLE(Stream, bits);
      break;
    }
    case varDouble: {
      uint8_t b[10];
      qcDoubleToExtended(V.RawDouble(), b);
      WriteStreamByte(Stream, tagExtended);
      Stream.WriteBuffer(b, 10);
      break;
    }
    case varCurrency: WriteStreamByte(Stream, tagCurrency); WriteStreamInt64(Stream, V.RawInt()); break;
    case varDate: WriteStreamByte(Stream, tagDate); WriteStreamFloat(Stream, V.RawDouble()); break;
    case varOleStr: WriteStreamByte(Stream, tagWString); WriteStreamWideString(Stream, V.RawOleStr()); break;
    case varBoolean: WriteStreamByte(Stream, V.RawInt() ? tagTrue : tagFalse); break;
    case varString: WriteText(Stream, V.RawString()); break;
    default: WriteText(Stream, V.AsString()); break;
  }
}

void ReadTaggedVariant(TStream& Stream, Variant& V) { ReadTagged(Stream, V, 0); }
