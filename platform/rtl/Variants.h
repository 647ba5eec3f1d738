// Variant: a value tagged with the class library's type codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SysUtils.h"

using TVarType = uint16_t;

enum : TVarType {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varString = 0x0100,
  varAny = 0x0101,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
  varByRef = 0x4000,
};

class Variant;

// A one- or more-dimensional variant array. Elements are held as Variants whose
// type is the element type (varVariant arrays hold any type).
struct TVarArrayBound {
  int LowBound = 0;
  int ElementCount = 0;
};
struct TVarArrayData {
  TVarType ElementType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  std::vector<Variant> Items;  // row-major over Bounds
};

class Variant {
public:
  Variant() = default;
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant() = default;

  // Typed constructors choose the natural code; FromType builds any scalar code.
  Variant(bool v) : FType(varBoolean), FInt(v ? -1 : 0) {}
  Variant(int v) : FType(varInteger), FInt(v) {}
  Variant(int64_t v) : FType(varInt64), FInt(v) {}
  Variant(long long v) : FType(varInt64), FInt(int64_t(v)) {}
  Variant(unsigned v) : FType(varLongWord), FInt(v) {}
  Variant(double v) : FType(varDouble), FDouble(v) {}
  Variant(float v) : FType(varSingle), FDouble(v) {}
  Variant(const char* s) : FType(varString), FStr(s ? s : "") {}
  Variant(const String& s) : FType(varString), FStr(s) {}
  Variant(String&& s) : FType(varString), FStr(std::move(s)) {}
  Variant(const std::u16string& w) : FType(varOleStr), FWide(w) {}

  static Variant Null();
  static Variant Empty() { return Variant(); }
  static Variant FromDate(TDateTime d);
  static Variant FromCurrency(Currency c);  // scaled by 10000
  static Variant FromInt(TVarType type, int64_t v);   // smallint, integer, shortint, byte, word, longword, int64, boolean, error
  static Variant FromFloat(TVarType type, double v);  // single, double, date
  static Variant FromOleStr(const std::u16string& w);
  // A variant array with the given bounds (pairs of low, high) and element type.
  static Variant CreateArray(std::initializer_list<int> bounds, TVarType elementType);
  static Variant CreateArray(const std::vector<int>& bounds, TVarType elementType);
  // A one-dimensional varVariant array [0..n-1] of the given values.
  static Variant ArrayOf(std::initializer_list<Variant> values);

  // A by-reference variant of code varByRef|varVariant (0x400C) that points to
  // target; target must outlive it. Type tests and conversions follow it.
  static Variant RefTo(const Variant& target);

  TVarType VType() const { return FType; }
  // Marks a scalar as by-reference; its value stays held inline.
  void SetByRef(bool b) { FType = b ? TVarType(FType | varByRef) : TVarType(FType & ~varByRef); }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsArray() const { return (FType & varArray) != 0; }
  // The variant a 0x400C reference points to (followed to the end of a chain);
  // this variant itself for every other code.
  const Variant& Deref() const;

  // Raw payload access (no conversion).
  int64_t RawInt() const { return FInt; }
  double RawDouble() const { return FDouble; }
  const String& RawString() const { return FStr; }
  const std::u16string& RawOleStr() const { return FWide; }
  TVarArrayData* ArrayData() { return FArray.get(); }
  const TVarArrayData* ArrayData() const { return FArray.get(); }

  // Conversions as the class library does them; raise EVariantError
  // ("Could not convert variant of type (%s) into type (%s)") when impossible.
  int64_t AsInt64() const;
  int AsInteger() const;
  double AsDouble() const;
  // The 80-bit extended real (long double); a text is read at that precision.
  long double AsExtended() const;
  bool AsBoolean() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  String AsString() const;

  bool operator==(const Variant&) const = delete;  // use the data layer's comparisons

private:
  TVarType FType = varEmpty;
  int64_t FInt = 0;
  double FDouble = 0;
  String FStr;
  std::u16string FWide;
  std::unique_ptr<TVarArrayData> FArray;
  const Variant* FRef = nullptr;  // target of a varByRef|varVariant reference
};

using TVariantArray = std::vector<Variant>;

// The class library's name of a type code ("Integer", "String", "Array Variant", ...).
String VarTypeAsText(TVarType t);
inline TVarType VarType(const Variant& v) { return v.VType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
// The platform's plain comparison of two variants: -1, 0 or 1. The operands are
// put in classes (null, integer, real, currency, text, Boolean, date) and each
// pair of classes decides how both are converted before comparing; Null equals
// Null and is less than any other valid value. Empty, arrays, interfaces, errors
// and the codes 16 and 18 to 255 cannot be compared: EVariantError.
int VarCompare(const Variant& a, const Variant& b);
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
// Null and Empty give an empty text; everything else converts as AsString.
String VarToStr(const Variant& v);
int VarArrayLowBound(const Variant& v, int dim);   // dim counts from 1
int VarArrayHighBound(const Variant& v, int dim);
int VarArrayDimCount(const Variant& v);
Variant& VarArrayItem(Variant& v, int index);              // one-dimensional access
const Variant& VarArrayItem(const Variant& v, int index);
