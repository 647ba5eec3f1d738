#include "TypInfo.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <mutex>

#include "Persistent.h"

// ------------------------------------------------------------- built-in types

namespace {
TTypeInfo Ord(const char* name, TTypeKind kind, TOrdType ot, int64_t lo, int64_t hi) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.OrdType = ot;
  t.MinValue = lo;
  t.MaxValue = hi;
  return t;
}
TTypeInfo Flt(const char* name, TFloatType ft) {
  TTypeInfo t;
  t.Kind = tkFloat;
  t.Name = name;
  t.FloatType = ft;
  return t;
}
TTypeInfo Simple(const char* name, TTypeKind kind) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  return t;
}
}  // namespace

#define QM_BUILTIN_TYPE(Fn, Expr)      \
  const TTypeInfo* Fn() {              \
    static const TTypeInfo t = (Expr); \
    return &t;                         \
  }

QM_BUILTIN_TYPE(TypeInfoInteger, Ord("Integer", tkInteger, otSLong, INT32_MIN, INT32_MAX))
QM_BUILTIN_TYPE(TypeInfoCardinal, Ord("Cardinal", tkInteger, otULong, 0, UINT32_MAX))
QM_BUILTIN_TYPE(TypeInfoSmallInt, Ord("SmallInt", tkInteger, otSWord, INT16_MIN, INT16_MAX))
QM_BUILTIN_TYPE(TypeInfoWord, Ord("Word", tkInteger, otUWord, 0, UINT16_MAX))
QM_BUILTIN_TYPE(TypeInfoByte, Ord("Byte", tkInteger, otUByte, 0, UINT8_MAX))
QM_BUILTIN_TYPE(TypeInfoShortInt, Ord("ShortInt", tkInteger, otSByte, INT8_MIN, INT8_MAX))
QM_BUILTIN_TYPE(TypeInfoChar, Ord("Char", tkChar, otUByte, 0, 255))
QM_BUILTIN_TYPE(TypeInfoWideChar, Ord("WideChar", tkWChar, otUWord, 0, 65535))
QM_BUILTIN_TYPE(TypeInfoInt64, Ord("Int64", tkInt64, otSLong, INT64_MIN, INT64_MAX))
QM_BUILTIN_TYPE(TypeInfoBoolean, MakeEnumTypeInfo("Boolean", {"False", "True"}))
QM_BUILTIN_TYPE(TypeInfoSingle, Flt("Single", ftSingle))
QM_BUILTIN_TYPE(TypeInfoDouble, Flt("Double", ftDouble))
QM_BUILTIN_TYPE(TypeInfoExtended, Flt("Extended", ftExtended))
QM_BUILTIN_TYPE(TypeInfoCurrency, Flt("Currency", ftCurr))
QM_BUILTIN_TYPE(TypeInfoDateTime, Flt("TDateTime", ftDouble))
QM_BUILTIN_TYPE(TypeInfoDate, Flt("TDate", ftDouble))
QM_BUILTIN_TYPE(TypeInfoTime, Flt("TTime", ftDouble))
QM_BUILTIN_TYPE(TypeInfoString, Simple("string", tkLString))
QM_BUILTIN_TYPE(TypeInfoWideString, Simple("WideString", tkWString))
QM_BUILTIN_TYPE(TypeInfoVariant, Simple("Variant", tkVariant))

TTypeInfo MakeEnumTypeInfo(const String& name, std::initializer_list<const char*> names) {
  TTypeInfo t;
  t.Kind = tkEnumeration;
  t.Name = name;
  t.OrdType = names.size() <= 256 ? otUByte : otUWord;
  for (const char* n : names) t.EnumNames.emplace_back(n);
  t.MinValue = 0;
  t.MaxValue = int64_t(t.EnumNames.size()) - 1;
  return t;
}

TTypeInfo MakeSetTypeInfo(const String& name, const TTypeInfo* compType) {
  TTypeInfo t;
  t.Kind = tkSet;
  t.Name = name;
  t.CompType = compType;
  t.OrdType = otULong;
  return t;
}

bool IsDateTimeType(const TTypeInfo* t) {
  return t && t->Kind == tkFloat && (t->Name == "TDateTime" || t->Name == "TDate" || t->Name == "TTime");
}

bool IsBooleanType(const TTypeInfo* t) {
  return t && t->Kind == tkEnumeration &&
         (t == TypeInfoBoolean() || SameText(t->Name, "Boolean") || SameText(t->Name, "ByteBool") ||
          SameText(t->Name, "WordBool") || SameText(t->Name, "LongBool"));
}

bool TPropInfo::Readable() const { return !std::holds_alternative<std::monostate>(Get); }

bool TPropInfo::Writable() const { return !std::holds_alternative<std::monostate>(Set); }

// ------------------------------------------------------------- class information

TClassInfo::TClassInfo(String name, const TClassInfo* parent, TInfoFn<TObject*()> create, std::vector<TPropInfo> ownProps)
    : ClassName(std::move(name)), Parent(parent), Create(create), FOwn(std::move(ownProps)) {
  TypeInfo.Kind = tkClass;
  TypeInfo.Name = ClassName;
  TypeInfo.ClassType = this;
  // the whole list at its final length at most: one allocation per class
  FAll.reserve((Parent ? Parent->FAll.size() : 0) + FOwn.size());
  if (Parent) FAll.assign(Parent->FAll.begin(), Parent->FAll.end());
  // A class may redeclare an inherited property (to change its default or
  // stored flag): the new declaration takes the old one's place.
  for (TPropInfo& p : FOwn) {
    auto it = std::find_if(FAll.begin(), FAll.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
    if (it != FAll.end()) {
      p.NameIndex = int(it - FAll.begin());
      *it = &p;
    } else {
      p.NameIndex = int(FAll.size());
      FAll.push_back(&p);
    }
  }
}

bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (const TPropInfo* p : FAll)
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

namespace {
std::mutex gClassLock;
// A registered class: its information, or until the first lookup the function
// that builds it.
struct TRegisteredClass {
  const TClassInfo* Info = nullptr;
  const TClassInfo& (*Build)() = nullptr;
};
std::map<String, TRegisteredClass, bool (*)(const String&, const String&)>& Classes() {
  static std::map<String, TRegisteredClass, bool (*)(const String&, const String&)> m(
      [](const String& a, const String& b) { return CompareText(a, b) < 0; });
  return m;
}
}  // namespace

void RegisterClass(const TClassInfo& cls) {
  std::lock_guard<std::mutex> g(gClassLock);
  Classes()[cls.ClassName] = TRegisteredClass{&cls, nullptr};
}

void RegisterClass(const String& name, const TClassInfo& (*info)()) {
  if (!info) return;
  std::lock_guard<std::mutex> g(gClassLock);
  Classes()[name] = TRegisteredClass{nullptr, info};
}

void UnRegisterClass(const TClassInfo& cls) {
  const TClassInfo& (*build)() = nullptr;
  {
    std::lock_guard<std::mutex> g(gClassLock);
    auto it = Classes().find(cls.ClassName);
    if (it == Classes().end()) return;
    if (it->second.Info) {
      if (it->second.Info == &cls) Classes().erase(it);
      return;
    }
    build = it->second.Build;
  }
  // Built outside the lock: building one class's information may look up
  // others. The caller holds cls, so comparing costs no new information
  // unless the entry is another class of the same name.
  const TClassInfo* built = &build();
  std::lock_guard<std::mutex> g(gClassLock);
  auto it = Classes().find(cls.ClassName);
  if (it != Classes().end() && it->second.Build == build && built == &cls) Classes().erase(it);
}

void UnRegisterClass(const String& name, const TClassInfo& (*info)()) {
  std::unique_lock<std::mutex> g(gClassLock);
  auto it = Classes().find(name);
  if (it == Classes().end() || !info) return;
  if (!it->second.Info) {
    if (it->second.Build == info) Classes().erase(it);
    return;
  }
  const TClassInfo* registered = it->second.Info;
  g.unlock();
  if (&info() != registered) return;
  g.lock();
  it = Classes().find(name);
  if (it != Classes().end() && it->second.Info == registered) Classes().erase(it);
}

const TClassInfo* GetClass(std::string_view name) {
  const TClassInfo& (*build)() = nullptr;
  {
    std::lock_guard<std::mutex> g(gClassLock);
    auto it = Classes().find(String(name));
    if (it == Classes().end()) return nullptr;
    if (it->second.Info) return it->second.Info;
    build = it->second.Build;
  }
  const TClassInfo* built = &build();
  assert(SameText(built->ClassName, name) && "a class registered by name under another name");
  std::lock_guard<std::mutex> g(gClassLock);
  auto it = Classes().find(String(name));
  // Kept unless the entry changed meanwhile (unregistered or registered anew).
  if (it != Classes().end() && !it->second.Info && it->second.Build == build) it->second.Info = built;
  return built;
}

const TClassInfo& FindClass(std::string_view name) {
  const TClassInfo* c = GetClass(name);
  if (!c) throw EClassNotFound(Format("Class %s not found", String(name).c_str()));
  return *c;
}

// ------------------------------------------------------------- object access

const TClassInfo* GetClassInfo(const TObject* obj) {
  auto* p = dynamic_cast<const TPersistent*>(obj);
  return p ? p->ClassInfo() : nullptr;
}

std::vector<const TPropInfo*> GetPropList(const TObject* obj) {
  const TClassInfo* c = GetClassInfo(obj);
  return c ? c->PropList() : std::vector<const TPropInfo*>();
}

const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name) {
  const TClassInfo* c = GetClassInfo(obj);
  return c ? c->FindProp(name) : nullptr;
}

bool IsPublishedProp(const TObject* obj, std::string_view name) {
  return GetPropInfo(obj, name) != nullptr;
}

namespace {
const TPropInfo* Need(const TObject* obj, std::string_view name) {
  const TPropInfo* p = GetPropInfo(obj, name);
  if (!p) throw EPropertyError(Format("Property %s does not exist", String(name).c_str()));
  return p;
}
[[noreturn]] void BadType(const TPropInfo* prop) {
  throw EPropertyConvertError(Format("Invalid property type: %s", prop->PropType->Name.c_str()));
}
[[noreturn]] void ReadOnly(const TPropInfo*) { throw EPropReadOnly("Property is read-only"); }
[[noreturn]] void WriteOnly(const TPropInfo*) { throw EPropWriteOnly("Property is write-only"); }
// The property's getter or setter of signature F (the one its kind has).
template <class F>
const F& Getter(const TPropInfo* prop, bool kindOk) {
  if (!kindOk) BadType(prop);
  const F* f = std::get_if<F>(&prop->Get);
  if (!f || !*f) WriteOnly(prop);
  return *f;
}
template <class F>
const F& Setter(const TPropInfo* prop, bool kindOk) {
  if (!kindOk) BadType(prop);
  const F* f = std::get_if<F>(&prop->Set);
  if (!f || !*f) ReadOnly(prop);
  return *f;
}
bool IsOrdinal(TTypeKind k) {
  return k == tkInteger || k == tkChar || k == tkWChar || k == tkEnumeration || k == tkSet || k == tkInt64;
}
bool IsStringKind(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString; }
}  // namespace

TTypeKind PropType(const TObject* obj, std::string_view name) { return Need(obj, name)->Kind(); }

bool IsStoredProp(const TObject* obj, const TPropInfo* prop) {
  if (prop->StoredFn) return prop->StoredFn(*obj);
  return prop->StoredConst;
}

bool IsDefaultPropValue(const TObject* obj, const TPropInfo* prop) {
  if (!prop->Readable()) return true;
  TTypeKind k = prop->Kind();
  if (IsOrdinal(k)) {
    if (k == tkInt64) return GetOrdProp(obj, prop) == 0 && prop->Default == NoDefault;
    return prop->Default != NoDefault && GetOrdProp(obj, prop) == prop->Default;
  }
  if (k == tkFloat) return GetFloatProp(obj, prop) == 0;
  if (IsStringKind(k)) return GetStrProp(obj, prop).empty();
  if (k == tkClass) return GetObjectProp(obj, prop) == nullptr;
  if (k == tkVariant) return GetVariantProp(obj, prop).IsEmpty();
  return false;
}

int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop) {
  return Getter<TPropInfo::TGetOrd>(prop, IsOrdinal(prop->Kind()))(*obj);
}

void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value) {
  Setter<TPropInfo::TSetOrd>(prop, IsOrdinal(prop->Kind()))(*obj, value);
}

String GetEnumProp(const TObject* obj, const TPropInfo* prop) {
  if (prop->Kind() != tkEnumeration) BadType(prop);
  return GetEnumName(prop->PropType, GetOrdProp(obj, prop));
}

void SetEnumProp(TObject* obj, const TPropInfo* prop, const String& value) {
  if (prop->Kind() != tkEnumeration) BadType(prop);
  int64_t v = GetEnumValue(prop->PropType, value);
  if (v < 0) throw EPropertyConvertError(Format("Invalid property element: %s", value.c_str()));
  SetOrdProp(obj, prop, v);
}

String GetSetProp(const TObject* obj, const TPropInfo* prop, bool brackets) {
  if (prop->Kind() != tkSet) BadType(prop);
  return SetToString(prop->PropType, uint64_t(GetOrdProp(obj, prop)), brackets);
}

void SetSetProp(TObject* obj, const TPropInfo* prop, const String& value) {
  if (prop->Kind() != tkSet) BadType(prop);
  SetOrdProp(obj, prop, int64_t(StringToSet(prop->PropType, value)));
}

double GetFloatProp(const TObject* obj, const TPropInfo* prop) {
  return Getter<TPropInfo::TGetFloat>(prop, prop->Kind() == tkFloat)(*obj);
}

void SetFloatProp(TObject* obj, const TPropInfo* prop, double value) {
  Setter<TPropInfo::TSetFloat>(prop, prop->Kind() == tkFloat)(*obj, value);
}

String GetStrProp(const TObject* obj, const TPropInfo* prop) {
  return Getter<TPropInfo::TGetStr>(prop, IsStringKind(prop->Kind()))(*obj);
}

void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value) {
  Setter<TPropInfo::TSetStr>(prop, IsStringKind(prop->Kind()))(*obj, value);
}

int64_t GetInt64Prop(const TObject* obj, const TPropInfo* prop) { return GetOrdProp(obj, prop); }
void SetInt64Prop(TObject* obj, const TPropInfo* prop, int64_t value) { SetOrdProp(obj, prop, value); }

TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop) {
  return Getter<TPropInfo::TGetObj>(prop, prop->Kind() == tkClass)(*obj);
}

void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value) {
  Setter<TPropInfo::TSetObj>(prop, prop->Kind() == tkClass)(*obj, value);
}

Variant GetVariantProp(const TObject* obj, const TPropInfo* prop) {
  return Getter<TPropInfo::TGetVar>(prop, prop->Kind() == tkVariant)(*obj);
}

void SetVariantProp(TObject* obj, const TPropInfo* prop, const Variant& value) {
  Setter<TPropInfo::TSetVar>(prop, prop->Kind() == tkVariant)(*obj, value);
}

int64_t GetOrdProp(const TObject* obj, std::string_view name) { return GetOrdProp(obj, Need(obj, name)); }
void SetOrdProp(TObject* obj, std::string_view name, int64_t v) { SetOrdProp(obj, Need(obj, name), v); }
String GetEnumProp(const TObject* obj, std::string_view name) { return GetEnumProp(obj, Need(obj, name)); }
void SetEnumProp(TObject* obj, std::string_view name, const String& v) { SetEnumProp(obj, Need(obj, name), v); }
String GetSetProp(const TObject* obj, std::string_view name, bool brackets) {
  return GetSetProp(obj, Need(obj, name), brackets);
}
void SetSetProp(TObject* obj, std::string_view name, const String& v) { SetSetProp(obj, Need(obj, name), v); }
double GetFloatProp(const TObject* obj, std::string_view name) { return GetFloatProp(obj, Need(obj, name)); }
void SetFloatProp(TObject* obj, std::string_view name, double v) { SetFloatProp(obj, Need(obj, name), v); }
String GetStrProp(const TObject* obj, std::string_view name) { return GetStrProp(obj, Need(obj, name)); }
void SetStrProp(TObject* obj, std::string_view name, const String& v) { SetStrProp(obj, Need(obj, name), v); }
TObject* GetObjectProp(const TObject* obj, std::string_view name) { return GetObjectProp(obj, Need(obj, name)); }
void SetObjectProp(TObject* obj, std::string_view name, TObject* v) { SetObjectProp(obj, Need(obj, name), v); }

Variant GetPropValue(const TObject* obj, const TPropInfo* prop, bool preferStrings) {
  const TTypeInfo* t = prop->PropType;
  switch (t->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      if (t->OrdType == otULong) return Variant(unsigned(GetOrdProp(obj, prop)));
      return Variant(int(GetOrdProp(obj, prop)));
    case tkInt64:
      return Variant(GetOrdProp(obj, prop));
    case tkEnumeration:
      if (IsBooleanType(t)) return Variant(GetOrdProp(obj, prop) != 0);
      if (preferStrings) return Variant(GetEnumProp(obj, prop));
      return Variant(int(GetOrdProp(obj, prop)));
    case tkSet:
      if (preferStrings) return Variant(GetSetProp(obj, prop));
      return Variant(int64_t(GetOrdProp(obj, prop)));
    case tkFloat: {
      double v = GetFloatProp(obj, prop);
      if (IsDateTimeType(t)) return Variant::FromDate(v);
      if (t->FloatType == ftCurr) return Variant::FromCurrency(Currency(std::llround(v * 10000.0)));
      if (t->FloatType == ftSingle) return Variant(float(v));
      return Variant(v);
    }
    case tkString:
    case tkLString:
    case tkWString:
      return Variant(GetStrProp(obj, prop));
    case tkVariant:
      return GetVariantProp(obj, prop);
    default:
      BadType(prop);
  }
}

Variant GetPropValue(const TObject* obj, std::string_view name, bool preferStrings) {
  return GetPropValue(obj, Need(obj, name), preferStrings);
}

void SetPropValue(TObject* obj, const TPropInfo* prop, const Variant& value) {
  const TTypeInfo* t = prop->PropType;
  const TVarType vt = TVarType(value.VType() & varTypeMask);
  const bool isText = vt == varString || vt == varOleStr;
  switch (t->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkInt64:
      SetOrdProp(obj, prop, value.AsInt64());
      return;
    case tkEnumeration:
      if (IsBooleanType(t)) {
        SetOrdProp(obj, prop, value.AsBoolean() ? 1 : 0);
      } else if (isText) {
        SetEnumProp(obj, prop, value.AsString());
      } else {
        SetOrdProp(obj, prop, value.AsInt64());
      }
      return;
    case tkSet:
      if (isText)
        SetSetProp(obj, prop, value.AsString());
      else
        SetOrdProp(obj, prop, value.AsInt64());
      return;
    case tkFloat:
      SetFloatProp(obj, prop, IsDateTimeType(t) ? value.AsDateTime() : value.AsDouble());
      return;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(obj, prop, VarToStr(value));
      return;
    case tkVariant:
      SetVariantProp(obj, prop, value);
      return;
    default:
      BadType(prop);
  }
}

void SetPropValue(TObject* obj, std::string_view name, const Variant& value) {
  SetPropValue(obj, Need(obj, name), value);
}

// ------------------------------------------------------ enumerations and sets

String GetEnumName(const TTypeInfo* type, int64_t value) {
  if (!type || type->Kind != tkEnumeration) return String();
  if (value < type->MinValue || value > type->MaxValue) return String();
  size_t i = size_t(value - type->MinValue);
  return i < type->EnumNames.size() ? type->EnumNames[i] : String();
}

int64_t GetEnumValue(const TTypeInfo* type, std::string_view name) {
  if (!type || type->Kind != tkEnumeration) return -1;
  for (size_t i = 0; i < type->EnumNames.size(); ++i)
    if (SameText(type->EnumNames[i], name)) return type->MinValue + int64_t(i);
  return -1;
}

String SetToString(const TTypeInfo* setType, uint64_t value, bool brackets) {
  String out;
  const TTypeInfo* e = setType ? setType->CompType : nullptr;
  if (e) {
    for (int64_t v = e->MinValue; v <= e->MaxValue && v < 64; ++v) {
      if (v >= 0 && (value & (uint64_t(1) << v))) {
        if (!out.empty()) out += ',';
        out += GetEnumName(e, v);
      }
    }
  }
  return brackets ? "[" + out + "]" : out;
}

uint64_t StringToSet(const TTypeInfo* setType, std::string_view text) {
  const TTypeInfo* e = setType ? setType->CompType : nullptr;
  String s = Trim(text);
  if (!s.empty() && s.front() == '[') s.erase(0, 1);
  if (!s.empty() && s.back() == ']') s.pop_back();
  uint64_t result = 0;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    String name = Trim(std::string_view(s).substr(start, comma == String::npos ? String::npos : comma - start));
    if (!name.empty()) {
      int64_t v = GetEnumValue(e, name);
      if (v < 0 || v >= 64) throw EPropertyConvertError(Format("Invalid property element: %s", name.c_str()));
      result |= uint64_t(1) << v;
    }
    if (comma == String::npos) break;
    start = comma + 1;
  }
  return result;
}
