/*
 * Orders, matches and classifies variants, builds the arrays for BETWEEN and IN conditions, and
 * reads and writes little-endian values. The equality tests build on one another:
 * qcVarIsExactMatch compares type codes, then asks qcVarEqualsExact, which falls back to
 * qcVarEquals, which is qcVarCompare giving 0. Stream readers and writers come in pairs that must
 * stay mirror images, and the string readers check the stored length before they allocate.
 */
#include "qcVariants.h"


#include "platform/rtl/Streaming.h"
#include "qcDataConsts.h"

// ---------------------------------------------------------------- comparison

static bool IsNilInterfaceOrEmpty(const Variant& v) {
  TVarType t = v.VType();
  // Interface references cannot be held here, so any dispatch or unknown is nil.
  return t == varEmpty || t == varDispatch || t == varUnknown;
}

// A result of -1 means either less or not comparable, so swapping the arguments does not always
// flip the sign.
int qcVarCompare(const Variant& A0, const Variant& B0) {
  const Variant& A = A0.Deref();
  const Variant& B = B0.Deref();
  if (A.IsArray() || B.IsArray()) {
    // An array ranks above anything that is not one. This comes before the Empty test, so an array
    // against Empty gives 1.
    if (!B.IsArray()) return 1;
    if (!A.IsArray()) return -1;
    int ha = VarArrayHighBound(A, 1), hb = VarArrayHighBound(B, 1);
    // Upper bounds decide before any element is looked at: [0..1] against [0..3] gives 1 - 3 = -2,
    // whatever the arrays hold.
    if (ha != hb) return ha - hb;
    // Element by element over what both arrays hold, so that differing low
    // bounds can never index past either end.
    const auto& ia = A.ArrayData()->Items;
    const auto& ib = B.ArrayData()->Items;
    for (size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
      // Nested arrays recurse. An Empty element gives -1 even against Empty, so an array holding
      // one does not equal its own copy.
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

bool qcVarIsExactMatch(const Variant& A, const Variant& B) {
  // The type codes settle it first. Empty does not match even Empty, because the comparison behind
  // it answers -1, so a setter relying on this stores Empty again.
  return A.Deref().VType() == B.Deref().VType() && qcVarEqualsExact(A, B);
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

// Empty is not soft null: it meets none of the tests and falls through to false, as does a text of
// one blank.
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

// Copies the list into a new array based at 0: items at 1..2 move to 0 and 1, and Value goes to 2.
// Value is read before List is replaced, so it may be an item of List.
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
  // Compares with the difference, since Position + Count could overflow for a huge Count. With
  // Size 10 and Position 6, a Count of 4 passes and 5 raises.
  if (Count < 0 || Count > Stream.Size() - Stream.Position()) qcRaiseStreamReadError();
}

bool ReadStreamBoolean(TStream& Stream) { return StreamReadLE<uint8_t>(Stream) != 0; }
void WriteStreamBoolean(TStream& Stream, bool Value) { StreamWriteLE<uint8_t>(Stream, Value ? 1 : 0); }
uint8_t ReadStreamByte(TStream& Stream) { return StreamReadLE<uint8_t>(Stream); }
// The width written follows from the type of Value, so changing a parameter type in these writers
// changes the stored format.
void WriteStreamByte(TStream& Stream, uint8_t Value) { StreamWriteLE(Stream, Value); }
int16_t ReadStreamSmallint(TStream& Stream) { return StreamReadLE<int16_t>(Stream); }
void WriteStreamSmallint(TStream& Stream, int16_t Value) { StreamWriteLE(Stream, Value); }
uint16_t ReadStreamWord(TStream& Stream) { return StreamReadLE<uint16_t>(Stream); }
void WriteStreamWord(TStream& Stream, uint16_t Value) { StreamWriteLE(Stream, Value); }
int32_t ReadStreamInteger(TStream& Stream) { return StreamReadLE<int32_t>(Stream); }
void WriteStreamInteger(TStream& Stream, int32_t Value) { StreamWriteLE(Stream, Value); }
int64_t ReadStreamInt64(TStream& Stream) { return StreamReadLE<int64_t>(Stream); }
void WriteStreamInt64(TStream& Stream, int64_t Value) { StreamWriteLE(Stream, Value); }
double ReadStreamFloat(TStream& Stream) { return StreamReadLE<double>(Stream); }
void WriteStreamFloat(TStream& Stream, double Value) { StreamWriteLE(Stream, Value); }

String ReadStreamAnsiString(TStream& Stream) {
  int32_t n = ReadStreamInteger(Stream);
  qcCheckStreamRemaining(Stream, n);
  String s(size_t(n), '\0');
  if (n > 0) Stream.ReadBuffer(s.data(), n);
  return s;
}

void WriteStreamAnsiString(TStream& Stream, const String& Value) {
  // Tested before the length goes out, so a text too long for the 4-byte length raises with
  // nothing written.
  if (Value.size() > size_t(INT32_MAX)) throw EWriteError(LoadResString(sqcStreamWriteError));
  WriteStreamInteger(Stream, int32_t(Value.size()));
  if (!Value.empty()) Stream.WriteBuffer(Value.data(), int64_t(Value.size()));
}

std::u16string ReadStreamWideString(TStream& Stream) {
  int32_t n = ReadStreamInteger(Stream);
  if (n < 0) qcRaiseStreamReadError();
  // Widened to 64 bits before doubling, so a large length cannot overflow; 3 units need 6 bytes.
  qcCheckStreamRemaining(Stream, int64_t(n) * 2);
  std::u16string w(size_t(n), u'\0');
  for (auto& c : w) c = char16_t(StreamReadLE<uint16_t>(Stream));
  return w;
}

void WriteStreamWideString(TStream& Stream, const std::u16string& Value) {
  // Half the range, so that the byte count fits 32 bits too: 1073741823 units make 2147483646
  // bytes.
  if (Value.size() > size_t(INT32_MAX / 2)) throw EWriteError(LoadResString(sqcStreamWriteError));
  WriteStreamInteger(Stream, int32_t(Value.size()));
  for (char16_t c : Value) StreamWriteLE<uint16_t>(Stream, c);
}

// ---------------------------------------------------------------- tagged variants

// The tagged form is the component stream's variant value (Streaming.h).
void WriteTaggedVariant(TStream& Stream, const Variant& V) { TWriter(Stream).WriteVariant(V); }

// V is assigned after the read has succeeded, so a raised error leaves it as it was.
void ReadTaggedVariant(TStream& Stream, Variant& V) { V = TReader(Stream).ReadVariant(); }
