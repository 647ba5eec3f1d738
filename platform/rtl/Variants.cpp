/*
 * Implements a tagged value that can hold a number, a text, an array or a reference to another
 * variant, with its conversions, comparison and array access. The type code decides which field
 * counts: integers, Booleans and currency use FInt, floats and dates use FDouble. The As
 * conversions first walk references with Deref, then switch on the code without its by-reference
 * flag; an array code matches no case there and ends in a cast error. VarCompare sorts both
 * operands into classes, looks the pair up in a table and reads the values through the same
 * conversions.
 */
#include "Variants.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

// A variant holds one kind of value: at most one of its texts is not empty, and
// most hold none. Copies and moves leave empty texts alone instead of going
// through the string's general copy and move.
Variant::Variant(const Variant& o)
    : FType(o.FType), FInt(o.FInt), FDouble(o.FDouble), FStr(o.FStr.empty() ? String() : o.FStr),
      FWide(o.FWide.empty() ? std::u16string() : o.FWide),
      FArray(o.FArray ? std::make_unique<TVarArrayData>(*o.FArray) : nullptr), FRef(o.FRef) {}

Variant::Variant(Variant&& o) noexcept
    : FType(o.FType), FInt(o.FInt), FDouble(o.FDouble), FStr(o.FStr.empty() ? String() : std::move(o.FStr)),
      FWide(o.FWide.empty() ? std::u16string() : std::move(o.FWide)), FArray(std::move(o.FArray)), FRef(o.FRef) {
  // The source becomes empty, so the number fields it still holds no longer count.
  o.FType = varEmpty;
  o.FRef = nullptr;
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // The copy is complete before the target changes: if copying throws, the target keeps its
    // value, and an element of the target's own array can be assigned to it.
    Variant tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  // Without this test a self-move would end with the variant marked empty.
  if (this != &o) {
    FType = o.FType;
    FInt = o.FInt;
    FDouble = o.FDouble;
    // Skipped only when both texts are empty; an empty source must still clear a text left in the
    // target.
    if (!FStr.empty() || !o.FStr.empty()) FStr = std::move(o.FStr);
    if (!FWide.empty() || !o.FWide.empty()) FWide = std::move(o.FWide);
    FArray = std::move(o.FArray);
    FRef = o.FRef;
    o.FType = varEmpty;
    o.FRef = nullptr;
  }
  return *this;
}

Variant Variant::Null() {
  Variant v;
  v.FType = varNull;
  return v;
}
Variant Variant::FromDate(TDateTime d) { return FromFloat(varDate, d); }
// The amount arrives already scaled by 10000, so 12.5 is passed and stored as 125000.
Variant Variant::FromCurrency(Currency c) {
  Variant v;
  v.FType = varCurrency;
  v.FInt = c;
  return v;
}
// Narrows the number to the width of the type, so FInt holds what that type can represent: 300 as
// varByte becomes 44, 200 as varShortInt becomes -56. Types not listed keep all 64 bits.
Variant Variant::FromInt(TVarType type, int64_t x) {
  Variant v;
  v.FType = type;
  switch (type) {
    case varSmallint: v.FInt = int16_t(x); break;
    case varInteger: case varError: v.FInt = int32_t(x); break;
    case varShortInt: v.FInt = int8_t(x); break;
    case varByte: v.FInt = uint8_t(x); break;
    case varWord: v.FInt = uint16_t(x); break;
    case varLongWord: v.FInt = uint32_t(x); break;
    // True is held as -1, which AsInt64 returns as it is; AsBoolean only tests for non-zero.
    case varBoolean: v.FInt = x ? -1 : 0; break;
    default: v.FInt = x; break;
  }
  return v;
}
Variant Variant::FromFloat(TVarType type, double x) {
  Variant v;
  v.FType = type;
  // The trip through float drops the digits a single cannot hold, so 0.1 is kept as about
  // 0.100000001.
  v.FDouble = type == varSingle ? double(float(x)) : x;
  return v;
}
Variant Variant::FromOleStr(const std::u16string& w) { return Variant(w); }

// Keeps only the address: the target must outlive this variant and its copies, which all point to
// the same target.
Variant Variant::RefTo(const Variant& target) {
  Variant v;
  v.FType = TVarType(varByRef | varVariant);
  v.FRef = &target;
  return v;
}

// Gives this variant itself when there is nothing to follow. The result refers to the final
// target, so it is valid only as long as that target is.
const Variant& Variant::Deref() const {
  const Variant* v = this;
  // A chain of references ends at the first variant of another code; a cycle
  // (only possible by misuse) is cut after a generous number of steps.
  for (int i = 0; i < 64 && v->FType == TVarType(varByRef | varVariant) && v->FRef; ++i) v = v->FRef;
  return *v;
}

// Bounds come as low and high pairs, one per dimension, both ends included: {0, 2, 1, 4} gives
// counts 3 and 4 and so 12 items. An empty or odd list raises.
Variant Variant::CreateArray(const std::vector<int>& bounds, TVarType elementType) {
  if (bounds.empty() || bounds.size() % 2) throw EVariantError("Invalid argument");
  Variant v;
  v.FType = TVarType(varArray | elementType);
  v.FArray = std::make_unique<TVarArrayData>();
  v.FArray->ElementType = elementType;
  size_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    int count = bounds[i + 1] - bounds[i] + 1;
    // A count of zero is allowed, as in {0, -1}, and makes the whole array empty; a high bound
    // further below the low one raises.
    if (count < 0) throw EVariantError("Invalid argument");
    v.FArray->Bounds.push_back({bounds[i], count});
    total *= size_t(count);
  }
  Variant init;
  // Elements start as a zero or empty text of their own type; only varVariant arrays start with
  // empty variants.
  if (elementType != varVariant) {
    if (elementType == varString) init = Variant(String());
    else if (elementType == varOleStr) init = Variant(std::u16string());
    else if (elementType == varSingle || elementType == varDouble || elementType == varDate)
      init = FromFloat(elementType, 0);
    else init = FromInt(elementType, 0);
  }
  v.FArray->Items.assign(total, init);
  return v;
}
Variant Variant::CreateArray(std::initializer_list<int> bounds, TVarType elementType) {
  return CreateArray(std::vector<int>(bounds), elementType);
}
// The array starts at index 0. An empty list gives the bounds 0 and -1, which CreateArray accepts
// as no items.
Variant Variant::ArrayOf(std::initializer_list<Variant> values) {
  Variant v = CreateArray({0, int(values.size()) - 1}, varVariant);
  size_t i = 0;
  for (auto& x : values) v.FArray->Items[i++] = x;
  return v;
}

// The mask removes the array and by-reference flags, which VarTypeAsText puts back as prefixes. A
// code not listed reads the same as varUnknown.
static const char* BaseTypeName(TVarType t) {
  switch (t & varTypeMask) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    case varAny: return "Any";
    default: return "Unknown";
  }
}

// The by-reference prefix is added last and so stands first: "ByRef Array Integer".
String VarTypeAsText(TVarType t) {
  String r = BaseTypeName(t);
  if (t & varArray) r = "Array " + r;
  if (t & varByRef) r = "ByRef " + r;
  return r;
}

[[noreturn]] static void CastError(TVarType from, TVarType to) {
  throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)", VarTypeAsText(from).c_str(),
                             VarTypeAsText(to).c_str()));
}

// Codes whose FInt is the plain value. Currency is left out because its FInt is scaled by 10000
// and needs its own case in each conversion.
static bool IsIntegerCode(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varBoolean: case varError:
      return true;
    default:
      return false;
  }
}

// Every conversion follows references and ignores the by-reference flag of a
// scalar held inline.
static TVarType BaseCode(const Variant& v) { return TVarType(v.VType() & ~varByRef); }

// Call it only for the two text codes, since any other code is read as wide text. Both kinds come
// out as UTF-8 and can be compared with each other.
static String TextOf(const Variant& v) {
  return BaseCode(v) == varString ? v.RawString() : Utf16ToUtf8(v.RawOleStr());
}

// Empty counts as 0, while Null has no case and raises. A text must be a number in the locale's
// form.
double Variant::AsDouble() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  if (IsIntegerCode(t)) return double(v.FInt);
  switch (t) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: return v.FDouble;
    case varCurrency: return double(v.FInt) / 10000.0;
    case varString: case varOleStr: {
      double d;
      if (TryStrToFloat(TextOf(v), d)) return d;
      CastError(v.FType, varDouble);
    }
    default: CastError(v.FType, varDouble);
  }
}

// A text in the locale's number form, read at extended precision.
static bool TryTextToExtended(const String& s, long double& out) {
  double check;
  if (!TryStrToFloat(s, check)) return false;  // the same syntax rules as doubles
  String c;
  char dec = FormatSettings().DecimalSeparator;
  for (char ch : Trim(s)) c += ch == dec ? '.' : ch;
  char* end = nullptr;
  // strtold reports overflow through errno but never clears it, so an old ERANGE would reject a
  // good number.
  errno = 0;
  long double r = std::strtold(c.c_str(), &end);
  // The whole text must be consumed; a number followed by other characters is refused.
  if (end != c.c_str() + c.size() || errno == ERANGE) return false;
  out = r;
  return true;
}

// Same rules as AsDouble, but where long double is wider, large integers keep their last digits:
// 9007199254740993 would become 9007199254740992 as a double.
long double Variant::AsExtended() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  if (IsIntegerCode(t)) return (long double)v.FInt;
  switch (t) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: return v.FDouble;
    case varCurrency: return (long double)v.FInt / 10000.0L;
    case varString: case varOleStr: {
      long double d;
      if (TryTextToExtended(TextOf(v), d)) return d;
      CastError(v.FType, varDouble);
    }
    default: CastError(v.FType, varDouble);
  }
}

int64_t Variant::AsInt64() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  if (IsIntegerCode(t)) return v.FInt;
  switch (t) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: {
      double r = std::nearbyint(v.FDouble);  // banker's rounding, as the class library rounds
      // Written as a negated range so that NaN fails too. The upper bound is excluded because 2^63
      // itself does not fit.
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) CastError(v.FType, varInt64);
      return int64_t(r);
    }
    case varCurrency: {
      // Whole units with banker's rounding of the four decimals.
      int64_t q = v.FInt / 10000, r = v.FInt % 10000;
      // The remainder has the sign of the amount, hence the two branches. 25000 gives 2 and 5000
      // and stays at the even 2; 35000 goes from 3 to 4, and -35000 from -3 to -4.
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      else if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return q;
    }
    case varString: case varOleStr: {
      String s = TextOf(v);
      int64_t i;
      // Tried first because a double would lose digits of large whole numbers. A text such as
      // "2.5" fails here and is rounded below to 2.
      if (TryStrToInt64(s, i)) return i;
      double d;
      if (TryStrToFloat(s, d) && std::fabs(d) < 9.2e18) return int64_t(std::nearbyint(d));
      CastError(v.FType, varInt64);
    }
    default: CastError(v.FType, varInt64);
  }
}

int Variant::AsInteger() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  int64_t x = v.AsInt64();
  // Int64 and LongWord values skip the range check and keep their low 32 bits, so a LongWord of
  // 4294967295 gives -1. Any other type raises when out of range.
  if (t != varInt64 && t != varLongWord && (x < INT32_MIN || x > INT32_MAX)) CastError(v.FType, varInteger);
  return int(int32_t(x));
}

bool Variant::AsBoolean() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  if (IsIntegerCode(t)) return v.FInt != 0;
  switch (t) {
    case varEmpty: return false;
    case varSingle: case varDouble: case varDate: return v.FDouble != 0;
    case varCurrency: return v.FInt != 0;
    case varString: case varOleStr: {
      String s = TextOf(v);
      // The words are tested before the number form; a numeric text is true when not zero, so 0.5
      // is true although AsInt64 rounds it to 0.
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      CastError(v.FType, varBoolean);
    }
    default: CastError(v.FType, varBoolean);
  }
}

Currency Variant::AsCurrency() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  if (t == varCurrency) return v.FInt;
  if (IsIntegerCode(t)) {
    // Keeps the multiplication by 10000 from overflowing.
    if (v.FInt > INT64_MAX / 10000 || v.FInt < INT64_MIN / 10000) CastError(v.FType, varCurrency);
    return v.FInt * 10000;
  }
  // Rounds to four decimals: 1.23456 becomes 12345.6 and then 12346. Empty gives 0 and Null raises
  // inside AsExtended.
  long double scaled = std::nearbyint(v.AsExtended() * 10000.0L);
  if (!(scaled >= -9.2233720368547758e18L && scaled < 9.2233720368547758e18L)) CastError(v.FType, varCurrency);
  return Currency(scaled);
}

// A text is read as a number of days, not as a formatted date.
TDateTime Variant::AsDateTime() const {
  const Variant& v = Deref();
  if (BaseCode(v) == varDate) return v.FDouble;
  return v.AsDouble();
}

String Variant::AsString() const {
  const Variant& v = Deref();
  TVarType t = BaseCode(v);
  switch (t) {
    case varEmpty: return String();
    // Null raises here; VarToStr is the call that turns it into an empty text.
    case varNull: CastError(v.FType, varString);
    case varString: return v.FStr;
    case varOleStr: return Utf16ToUtf8(v.FWide);
    case varBoolean: return v.FInt ? "True" : "False";
    case varSingle: case varDouble: return FloatToStr(v.FDouble);
    case varCurrency: return CurrToStr(v.FInt);
    case varDate: {
      // Only dates of the years 1 to 9999 have a text form.
      if (!(v.FDouble > -693594.0 && v.FDouble < 2958466.0)) CastError(v.FType, varString);
      // Date only when there is no time, time only when there is no date.
      double frac = v.FDouble - std::trunc(v.FDouble);
      // 2.0 gives a date, 0.25 a time and 2.25 both. Zero has neither part and takes the date
      // form, because this test comes first.
      if (frac == 0) return DateToStr(v.FDouble);
      if (std::trunc(v.FDouble) == 0) return TimeToStr(v.FDouble);
      return DateTimeToStr(v.FDouble);
    }
    default:
      // An error code converts to numbers but has no text form, so it raises.
      if (IsIntegerCode(t) && t != varError) return IntToStr(v.FInt);
      CastError(v.FType, varString);
  }
}

// ---------------------------------------------------------------- plain comparison

namespace {
// The order matters twice: the values index the rows and columns of kCompareTable, and they rank
// operands when a pair is compared by class.
enum TCompareClass { ccInvalid, ccNull, ccInteger, ccReal, ccCurrency, ccText, ccBoolean, ccDate };

// Codes not listed, among them varEmpty and varInt64, are invalid and make VarCompare raise.
TCompareClass CompareClassOf(const Variant& v) {
  if (v.IsArray()) return ccInvalid;
  switch (BaseCode(v)) {
    case varNull: return ccNull;
    case varSmallint: case varInteger: case varByte: return ccInteger;
    case varSingle: case varDouble: return ccReal;
    case varCurrency: return ccCurrency;
    case varOleStr: case varString: return ccText;
    case varBoolean: return ccBoolean;
    case varDate: return ccDate;
    default: return ccInvalid;
  }
}

// How a pair of classes compares: E error, N by class, I integer, R real (and D
// date, the same), C currency, S text, B Boolean. Rows are the left operand.
const char kCompareTable[8][9] = {
    "EEEEEEEE",  // invalid
    "ENNNNNNN",  // null
    "ENIRCRID",  // integer
    "ENRRCRRD",  // real
    "ENCCCCCD",  // currency
    "ENRRCSBD",  // text
    "ENIRCBBD",  // Boolean
    "ENDDDDDD",  // date
};

template <class T>
int Sign3(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

// Returns -1, 0 or 1. The classes pick the method: the texts "10" and "9" compare as bytes and
// give -1, but the text "10" against the integer 9 compares as numbers and gives 1. A text that is
// no number raises in the second case.
int VarCompare(const Variant& a0, const Variant& b0) {
  const Variant& a = a0.Deref();
  const Variant& b = b0.Deref();
  TCompareClass ca = CompareClassOf(a), cb = CompareClassOf(b);
  switch (kCompareTable[ca][cb]) {
    // Reached only when an operand is Null: it ranks below every other valid class and equals
    // another Null.
    case 'N': return Sign3(int(ca), int(cb));
    // Also used for a Boolean against an integer, where a true stored as -1 is less than 0.
    case 'I': return Sign3(int32_t(a.AsInteger()), int32_t(b.AsInteger()));
    case 'R': case 'D': {
      long double x = a.AsExtended(), y = b.AsExtended();
      return Sign3(x, y);
    }
    // Both sides become scaled integers, so the other operand is first rounded to four decimals: a
    // real 1.00001 equals a currency of 1.
    case 'C': return Sign3(a.AsCurrency(), b.AsCurrency());
    case 'S': {
      int r = TextOf(a).compare(TextOf(b));  // unsigned bytes, shorter prefix first
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case 'B': return Sign3(int(a.AsBoolean()), int(b.AsBoolean()));
    default:
      throw EVariantError("Invalid variant operation");
  }
}

// Differs from AsString only for Null, which gives an empty text instead of raising; arrays and
// error codes still raise.
String VarToStr(const Variant& v0) {
  const Variant& v = v0.Deref();
  if (BaseCode(v) == varNull || BaseCode(v) == varEmpty) return String();
  return v.AsString();
}

static const TVarArrayData& ArrayOrRaise(const Variant& v) {
  if (!v.ArrayData()) throw EVariantError("Variant is not an array");
  return *v.ArrayData();
}
// Gives 0 for a variant without an array, where the bound and item functions raise.
int VarArrayDimCount(const Variant& v) { return v.ArrayData() ? int(v.ArrayData()->Bounds.size()) : 0; }
// Dimensions count from 1.
int VarArrayLowBound(const Variant& v, int dim) {
  auto& a = ArrayOrRaise(v);
  if (dim < 1 || dim > int(a.Bounds.size())) throw EVariantError("Variant array bounds error");
  return a.Bounds[size_t(dim - 1)].LowBound;
}
int VarArrayHighBound(const Variant& v, int dim) {
  auto& a = ArrayOrRaise(v);
  if (dim < 1 || dim > int(a.Bounds.size())) throw EVariantError("Variant array bounds error");
  // Derived from the count: low bound 1 with 4 elements gives 4, and an empty dimension gives one
  // less than its low bound.
  return a.Bounds[size_t(dim - 1)].LowBound + a.Bounds[size_t(dim - 1)].ElementCount - 1;
}
// Takes one-dimensional arrays only. The index is in the array's own bounds, so with low bound 1
// index 3 is the item at position 2. The reference points into the array and is valid only while
// its items stay in place.
const Variant& VarArrayItem(const Variant& v, int index) {
  auto& a = ArrayOrRaise(v);
  if (a.Bounds.size() != 1) throw EVariantError("Variant array bounds error");
  int i = index - a.Bounds[0].LowBound;
  if (i < 0 || i >= a.Bounds[0].ElementCount) throw EVariantError("Variant array bounds error");
  return a.Items[size_t(i)];
}
Variant& VarArrayItem(Variant& v, int index) {
  // The cast to const selects the checked overload above; without it this function would call
  // itself forever. Removing const again is allowed because the caller passed a variant it may
  // change.
  return const_cast<Variant&>(VarArrayItem(static_cast<const Variant&>(v), index));
}
