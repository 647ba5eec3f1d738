#include "Variants.h"

#include <cmath>

Variant::Variant(const Variant& o)
    : FType(o.FType), FInt(o.FInt), FDouble(o.FDouble), FStr(o.FStr), FWide(o.FWide),
      FArray(o.FArray ? std::make_unique<TVarArrayData>(*o.FArray) : nullptr) {}

Variant::Variant(Variant&& o) noexcept
    : FType(o.FType), FInt(o.FInt), FDouble(o.FDouble), FStr(std::move(o.FStr)), FWide(std::move(o.FWide)),
      FArray(std::move(o.FArray)) {
  o.FType = varEmpty;
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    Variant tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    FType = o.FType;
    FInt = o.FInt;
    FDouble = o.FDouble;
    FStr = std::move(o.FStr);
    FWide = std::move(o.FWide);
    FArray = std::move(o.FArray);
    o.FType = varEmpty;
  }
  return *this;
}

Variant Variant::Null() {
  Variant v;
  v.FType = varNull;
  return v;
}
Variant Variant::FromDate(TDateTime d) { return FromFloat(varDate, d); }
Variant Variant::FromCurrency(Currency c) {
  Variant v;
  v.FType = varCurrency;
  v.FInt = c;
  return v;
}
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
    case varBoolean: v.FInt = x ? -1 : 0; break;
    default: v.FInt = x; break;
  }
  return v;
}
Variant Variant::FromFloat(TVarType type, double x) {
  Variant v;
  v.FType = type;
  v.FDouble = type == varSingle ? double(float(x)) : x;
  return v;
}
Variant Variant::FromOleStr(const std::u16string& w) { return Variant(w); }

Variant Variant::CreateArray(const std::vector<int>& bounds, TVarType elementType) {
  if (bounds.empty() || bounds.size() % 2) throw EVariantError("Invalid argument");
  Variant v;
  v.FType = TVarType(varArray | elementType);
  v.FArray = std::make_unique<TVarArrayData>();
  v.FArray->ElementType = elementType;
  size_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    int count = bounds[i + 1] - bounds[i] + 1;
    if (count < 0) throw EVariantError("Invalid argument");
    v.FArray->Bounds.push_back({bounds[i], count});
    total *= size_t(count);
  }
  Variant init;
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
Variant Variant::ArrayOf(std::initializer_list<Variant> values) {
  Variant v = CreateArray({0, int(values.size()) - 1}, varVariant);
  size_t i = 0;
  for (auto& x : values) v.FArray->Items[i++] = x;
  return v;
}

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

static bool IsIntegerCode(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varBoolean: case varError:
      return true;
    default:
      return false;
  }
}

double Variant::AsDouble() const {
  if (IsIntegerCode(FType)) return double(FInt);
  switch (FType) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: return FDouble;
    case varCurrency: return double(FInt) / 10000.0;
    case varString: case varOleStr: {
      double d;
      if (TryStrToFloat(FType == varString ? FStr : Utf16ToUtf8(FWide), d)) return d;
      CastError(FType, varDouble);
    }
    default: CastError(FType, varDouble);
  }
}

int64_t Variant::AsInt64() const {
  if (IsIntegerCode(FType)) return FInt;
  switch (FType) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: {
      double r = std::nearbyint(FDouble);  // banker's rounding, as the class library rounds
      if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) CastError(FType, varInt64);
      return int64_t(r);
    }
    case varCurrency: return int64_t(std::nearbyint(double(FInt) / 10000.0));
    case varString: case varOleStr: {
      String s = FType == varString ? FStr : Utf16ToUtf8(FWide);
      int64_t i;
      if (TryStrToInt64(s, i)) return i;
      double d;
      if (TryStrToFloat(s, d) && std::fabs(d) < 9.2e18) return int64_t(std::nearbyint(d));
      CastError(FType, varInt64);
    }
    default: CastError(FType, varInt64);
  }
}

int Variant::AsInteger() const {
  int64_t v = AsInt64();
  if (FType != varInt64 && FType != varLongWord && (v < INT32_MIN || v > INT32_MAX)) CastError(FType, varInteger);
  return int(int32_t(v));
}

bool Variant::AsBoolean() const {
  if (IsIntegerCode(FType)) return FInt != 0;
  switch (FType) {
    case varEmpty: return false;
    case varSingle: case varDouble: case varDate: return FDouble != 0;
    case varCurrency: return FInt != 0;
    case varString: case varOleStr: {
      String s = FType == varString ? FStr : Utf16ToUtf8(FWide);
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      CastError(FType, varBoolean);
    }
    default: CastError(FType, varBoolean);
  }
}

Currency Variant::AsCurrency() const {
  if (FType == varCurrency) return FInt;
  double d = AsDouble();
  double scaled = std::nearbyint(d * 10000.0);
  if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) CastError(FType, varCurrency);
  return Currency(scaled);
}

TDateTime Variant::AsDateTime() const {
  if (FType == varDate) return FDouble;
  return AsDouble();
}

String Variant::AsString() const {
  switch (FType) {
    case varEmpty: return String();
    case varNull: CastError(FType, varString);
    case varString: return FStr;
    case varOleStr: return Utf16ToUtf8(FWide);
    case varBoolean: return FInt ? "True" : "False";
    case varSingle: case varDouble: return FloatToStr(FDouble);
    case varCurrency: return CurrToStr(FInt);
    case varDate: {
      // Date only when there is no time, time only when there is no date.
      double frac = FDouble - std::trunc(FDouble);
      if (frac == 0) return DateToStr(FDouble);
      if (std::trunc(FDouble) == 0) return TimeToStr(FDouble);
      return DateTimeToStr(FDouble);
    }
    default:
      if (IsIntegerCode(FType)) return IntToStr(FInt);
      CastError(FType, varString);
  }
}

String VarToStr(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return String();
  return v.AsString();
}

static const TVarArrayData& ArrayOrRaise(const Variant& v) {
  if (!v.ArrayData()) throw EVariantError("Variant is not an array");
  return *v.ArrayData();
}
int VarArrayDimCount(const Variant& v) { return v.ArrayData() ? int(v.ArrayData()->Bounds.size()) : 0; }
int VarArrayLowBound(const Variant& v, int dim) {
  auto& a = ArrayOrRaise(v);
  if (dim < 1 || dim > int(a.Bounds.size())) throw EVariantError("Variant array bounds error");
  return a.Bounds[size_t(dim - 1)].LowBound;
}
int VarArrayHighBound(const Variant& v, int dim) {
  auto& a = ArrayOrRaise(v);
  if (dim < 1 || dim > int(a.Bounds.size())) throw EVariantError("Variant array bounds error");
  return a.Bounds[size_t(dim - 1)].LowBound + a.Bounds[size_t(dim - 1)].ElementCount - 1;
}
const Variant& VarArrayItem(const Variant& v, int index) {
  auto& a = ArrayOrRaise(v);
  if (a.Bounds.size() != 1) throw EVariantError("Variant array bounds error");
  int i = index - a.Bounds[0].LowBound;
  if (i < 0 || i >= a.Bounds[0].ElementCount) throw EVariantError("Variant array bounds error");
  return a.Items[size_t(i)];
}
Variant& VarArrayItem(Variant& v, int index) {
  return const_cast<Variant&>(VarArrayItem(static_cast<const Variant&>(v), index));
}
