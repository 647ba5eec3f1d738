// Published properties: a small run-time type facility.
//
// A class declares its published properties in declaration order: name, type
// (kind, enumeration value names, set element type, class), read and write
// access, stored flag and default. Code can then list the properties of any
// object, read and write them by name (typed or as a Variant) and turn
// enumeration values and sets into text and back. The JSON mapper, the grid's
// data source over published properties, stored settings and component
// streaming all work through this file.
//
// Declaring (in the class):          QM_DECLARE_CLASSINFO()
// and (in its .cpp):
//   const TClassInfo& TFoo::StaticClassInfo() {
//     static const TClassInfo info = [] {
//       TPublisher<TFoo> p;
//       p.Str("Caption", &TFoo::FCaption);                       // a field, read and write
//       p.Int("Width", &TFoo::GetWidth, &TFoo::SetWidth, 10);    // accessors and a default
//       p.Enum("Kind", TypeInfo_TFooKind(), &TFoo::FKind);
//       p.Obj("Lines", &TFoo::GetLines, &TFoo::SetLines, &TStringList::StaticClassInfo());
//       return p.Build("TFoo", &TPersistent::StaticClassInfo());
//     }();
//     return info;
//   }
// Only classes that descend from TPersistent carry published properties.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <variant>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "Variants.h"

QM_DECLARE_EXCEPTION(EPropertyError, Exception);
QM_DECLARE_EXCEPTION(EPropertyConvertError, Exception);
QM_DECLARE_EXCEPTION(EPropReadOnly, Exception);
QM_DECLARE_EXCEPTION(EPropWriteOnly, Exception);

// The class library's type kinds, in its numbering.
enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
};
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TClassInfo;

// Type information of one type. Instances live for the whole process (function
// statics); compare them by address.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  TOrdType OrdType = otSLong;            // ordinal kinds
  int64_t MinValue = 0, MaxValue = 0;    // ordinal kinds
  std::vector<String> EnumNames;         // tkEnumeration: names of MinValue..MaxValue
  const TTypeInfo* CompType = nullptr;   // tkSet: the element enumeration
  TFloatType FloatType = ftDouble;       // tkFloat
  const TClassInfo* ClassType = nullptr; // tkClass
};

// Built-in types.
const TTypeInfo* TypeInfoInteger();   // Integer, 32-bit signed
const TTypeInfo* TypeInfoCardinal();  // Cardinal, 32-bit unsigned
const TTypeInfo* TypeInfoSmallInt();
const TTypeInfo* TypeInfoWord();
const TTypeInfo* TypeInfoByte();
const TTypeInfo* TypeInfoShortInt();
const TTypeInfo* TypeInfoChar();
const TTypeInfo* TypeInfoWideChar();
const TTypeInfo* TypeInfoInt64();
const TTypeInfo* TypeInfoBoolean();   // enumeration False, True
const TTypeInfo* TypeInfoSingle();
const TTypeInfo* TypeInfoDouble();
const TTypeInfo* TypeInfoExtended();
const TTypeInfo* TypeInfoCurrency();
const TTypeInfo* TypeInfoDateTime();  // float named TDateTime
const TTypeInfo* TypeInfoDate();      // float named TDate
const TTypeInfo* TypeInfoTime();      // float named TTime
const TTypeInfo* TypeInfoString();    // string (UTF-8)
const TTypeInfo* TypeInfoWideString();
const TTypeInfo* TypeInfoVariant();

// Builds the type information of an enumeration whose values are 0..n-1.
TTypeInfo MakeEnumTypeInfo(const String& name, std::initializer_list<const char*> names);
// Builds the type information of a set over an enumeration (at most 64 elements;
// bit i of the value stands for the element of ordinal i).
TTypeInfo MakeSetTypeInfo(const String& name, const TTypeInfo* compType);

bool IsDateTimeType(const TTypeInfo* t);  // TDateTime, TDate or TTime
bool IsBooleanType(const TTypeInfo* t);

// The default of a property that has none ("nodefault").
constexpr int64_t NoDefault = int64_t(0x80000000);

// A callable held by the type information (a published property's getter,
// setter or stored test, a class's factory): a plain function and the few
// bytes it was made with (a field or member function pointer, or a small
// callable such as a lambda capturing an index; three pointers at most).
// Unlike std::function it carries no run-time type information and no manager
// function of its own, and it copies as bytes: the type information of every
// published class is built at start-up, and std::function's type information
// for each accessor (relocated by the loader), its managers and its moves were
// much of the program's start-up memory.
template <class Sig>
class TInfoFn;
template <class R, class... A>
class TInfoFn<R(A...)> {
public:
  TInfoFn() = default;
  TInfoFn(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TInfoFn> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  TInfoFn(F f) : FCall(&Call<F>) {
    static_assert(sizeof(F) <= kDataSize && alignof(F) <= alignof(void*),
                  "a type information callable holds at most three pointers");
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a type information callable must copy as bytes");
    ::new (static_cast<void*>(FData)) F(f);
  }
  explicit operator bool() const { return FCall != nullptr; }
  R operator()(A... a) const { return FCall(FData, static_cast<A>(a)...); }

private:
  static constexpr size_t kDataSize = 3 * sizeof(void*);
  template <class F>
  static R Call(const unsigned char* data, A... a) {
    return (*std::launder(reinterpret_cast<const F*>(data)))(static_cast<A>(a)...);
  }
  R (*FCall)(const unsigned char*, A...) = nullptr;
  alignas(void*) unsigned char FData[kDataSize] = {};
};

// One published property. Its getter and setter are of its kind: ordinal kinds
// (integer, char, enumeration, set, Int64) use the Ord pair, tkFloat Float, the
// string kinds Str, tkClass Obj, tkVariant Var. A missing getter or setter
// means the property cannot be read or written. Each is held once, as the one
// signature its kind has (the type information of every published class is
// made at start-up, and a slot for each kind's accessors would be most of it).
struct TPropInfo {
  using TGetOrd = TInfoFn<int64_t(const TObject&)>;
  using TSetOrd = TInfoFn<void(TObject&, int64_t)>;
  using TGetFloat = TInfoFn<double(const TObject&)>;
  using TSetFloat = TInfoFn<void(TObject&, double)>;
  using TGetStr = TInfoFn<String(const TObject&)>;
  using TSetStr = TInfoFn<void(TObject&, const String&)>;
  using TGetObj = TInfoFn<TObject*(const TObject&)>;
  using TSetObj = TInfoFn<void(TObject&, TObject*)>;
  using TGetVar = TInfoFn<Variant(const TObject&)>;
  using TSetVar = TInfoFn<void(TObject&, const Variant&)>;

  String Name;
  const TTypeInfo* PropType = nullptr;
  int NameIndex = 0;  // position in the class's whole list, inherited first
  bool StoredConst = true;
  int64_t Default = NoDefault;
  TInfoFn<bool(const TObject&)> StoredFn;

  std::variant<std::monostate, TGetOrd, TGetFloat, TGetStr, TGetObj, TGetVar> Get;
  std::variant<std::monostate, TSetOrd, TSetFloat, TSetStr, TSetObj, TSetVar> Set;

  TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
  bool Readable() const;
  bool Writable() const;
};

// The published side of one class: its name, parent, own properties and how to
// create an instance (empty for abstract classes).
struct TClassInfo {
  TClassInfo(String name, const TClassInfo* parent, TInfoFn<TObject*()> create, std::vector<TPropInfo> ownProps);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  String ClassName;
  const TClassInfo* Parent = nullptr;
  TInfoFn<TObject*()> Create;
  TTypeInfo TypeInfo;  // kind tkClass, referring back to this class

  bool InheritsFrom(const TClassInfo* other) const;
  // Every published property, inherited ones first, each class in declaration order.
  const std::vector<const TPropInfo*>& PropList() const { return FAll; }
  int PropCount() const { return int(FAll.size()); }
  // Property by name, without regard to case; null when absent.
  const TPropInfo* FindProp(std::string_view name) const;

private:
  std::vector<TPropInfo> FOwn;
  std::vector<const TPropInfo*> FAll;
};

// Registry of classes by name (what component streaming reads class names with).
void RegisterClass(const TClassInfo& cls);
// Registers a class by its name, its information built by AInfo at the first
// lookup of that name: a library registers all its classes at start-up, and
// most are never read from a stream. The name must be the information's.
void RegisterClass(const String& name, const TClassInfo& (*info)());
void UnRegisterClass(const TClassInfo& cls);
// Removes the class registered by name with info (or with the information it
// builds) without building it.
void UnRegisterClass(const String& name, const TClassInfo& (*info)());
const TClassInfo* GetClass(std::string_view name);   // null when not registered
const TClassInfo& FindClass(std::string_view name);  // raises EClassNotFound
QM_DECLARE_EXCEPTION(EClassNotFound, Exception);

// ------------------------------------------------------------- object access

// The class information of an object; null for objects without published properties.
const TClassInfo* GetClassInfo(const TObject* obj);
std::vector<const TPropInfo*> GetPropList(const TObject* obj);
// Null when the object has no such property.
const TPropInfo* GetPropInfo(const TObject* obj, std::string_view name);
bool IsPublishedProp(const TObject* obj, std::string_view name);
TTypeKind PropType(const TObject* obj, std::string_view name);  // raises EPropertyError when absent
bool IsStoredProp(const TObject* obj, const TPropInfo* prop);
// True when the property holds its default (ordinals with a default, or an
// empty string, a zero float, a null object).
bool IsDefaultPropValue(const TObject* obj, const TPropInfo* prop);

int64_t GetOrdProp(const TObject* obj, const TPropInfo* prop);
void SetOrdProp(TObject* obj, const TPropInfo* prop, int64_t value);
String GetEnumProp(const TObject* obj, const TPropInfo* prop);
void SetEnumProp(TObject* obj, const TPropInfo* prop, const String& value);  // by name
String GetSetProp(const TObject* obj, const TPropInfo* prop, bool brackets = false);
void SetSetProp(TObject* obj, const TPropInfo* prop, const String& value);
double GetFloatProp(const TObject* obj, const TPropInfo* prop);
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value);
String GetStrProp(const TObject* obj, const TPropInfo* prop);
void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value);
int64_t GetInt64Prop(const TObject* obj, const TPropInfo* prop);
void SetInt64Prop(TObject* obj, const TPropInfo* prop, int64_t value);
TObject* GetObjectProp(const TObject* obj, const TPropInfo* prop);
void SetObjectProp(TObject* obj, const TPropInfo* prop, TObject* value);
Variant GetVariantProp(const TObject* obj, const TPropInfo* prop);
void SetVariantProp(TObject* obj, const TPropInfo* prop, const Variant& value);

// By name; raise EPropertyError "Property %s does not exist" when absent.
int64_t GetOrdProp(const TObject* obj, std::string_view name);
void SetOrdProp(TObject* obj, std::string_view name, int64_t value);
String GetEnumProp(const TObject* obj, std::string_view name);
void SetEnumProp(TObject* obj, std::string_view name, const String& value);
String GetSetProp(const TObject* obj, std::string_view name, bool brackets = false);
void SetSetProp(TObject* obj, std::string_view name, const String& value);
double GetFloatProp(const TObject* obj, std::string_view name);
void SetFloatProp(TObject* obj, std::string_view name, double value);
String GetStrProp(const TObject* obj, std::string_view name);
void SetStrProp(TObject* obj, std::string_view name, const String& value);
TObject* GetObjectProp(const TObject* obj, std::string_view name);
void SetObjectProp(TObject* obj, std::string_view name, TObject* value);

// Any property as a Variant: integers as Integer (Int64 as Int64), Booleans as
// Boolean, other enumerations and sets as their names when preferStrings (else
// the ordinal), date-times as Date, currency as Currency, strings as String.
// Object properties raise EPropertyConvertError.
Variant GetPropValue(const TObject* obj, std::string_view name, bool preferStrings = true);
Variant GetPropValue(const TObject* obj, const TPropInfo* prop, bool preferStrings = true);
// The reverse: enumerations and sets accept their names (text) or ordinals.
void SetPropValue(TObject* obj, std::string_view name, const Variant& value);
void SetPropValue(TObject* obj, const TPropInfo* prop, const Variant& value);

// ------------------------------------------------------ enumerations and sets

// The name of an enumeration value; empty when out of range.
String GetEnumName(const TTypeInfo* type, int64_t value);
// The value of a name (compared without regard to case); -1 when it is none.
int64_t GetEnumValue(const TTypeInfo* type, std::string_view name);
// "a,b,c", or "[a,b,c]" with brackets.
String SetToString(const TTypeInfo* setType, uint64_t value, bool brackets = false);
// Reads "a,b" or "[a, b]"; raises EPropertyConvertError "Invalid property element: %s".
uint64_t StringToSet(const TTypeInfo* setType, std::string_view text);

// -------------------------------------------------------------- declaring

namespace typinfo_detail {
template <class M>
struct SetterArg;
template <class C, class R, class A>
struct SetterArg<R (C::*)(A)> {
  using type = std::decay_t<A>;
};

// Reads through a field pointer, a const member function or any callable on const C&.
template <class C, class G>
decltype(auto) Read(const C& c, G g) {
  if constexpr (std::is_member_object_pointer_v<G>)
    return (c.*g);
  else
    return std::invoke(g, c);
}

// Writes through a field pointer or a one-argument member function.
template <class C, class S, class V>
void Write(C& c, S s, V&& v) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    using T = std::remove_reference_t<decltype(c.*s)>;
    c.*s = static_cast<T>(std::forward<V>(v));
  } else if constexpr (std::is_member_function_pointer_v<S>) {
    using A = typename SetterArg<S>::type;
    (c.*s)(static_cast<A>(std::forward<V>(v)));
  } else {
    std::invoke(s, c, std::forward<V>(v));
  }
}

template <class S>
constexpr bool IsNone = std::is_same_v<std::decay_t<S>, std::nullptr_t>;
}  // namespace typinfo_detail

// Collects the published properties of class C in declaration order. Getters
// are field pointers, const member functions or callables; setters are field
// pointers, member functions or callables; pass nullptr for "none".
template <class C>
class TPublisher {
public:
  // Most classes publish a handful of properties: room for them from the start
  // spares the list's regrowth (each move carries a dozen accessors).
  TPublisher() { FProps.reserve(8); }

  template <class G, class S = G>
  TPropInfo& Int(const String& name, G get, S set, int64_t def = NoDefault) {
    return Ordinal(name, TypeInfoInteger(), get, set, def);
  }
  template <class F>
  TPropInfo& Int(const String& name, F field) {
    return Int(name, field, field);
  }
  template <class G, class S = G>
  TPropInfo& Int64(const String& name, G get, S set) {
    return Ordinal(name, TypeInfoInt64(), get, set, NoDefault);
  }
  template <class F>
  TPropInfo& Int64(const String& name, F field) {
    return Int64(name, field, field);
  }
  template <class G, class S = G>
  TPropInfo& Bool(const String& name, G get, S set, int64_t def = NoDefault) {
    return Ordinal(name, TypeInfoBoolean(), get, set, def);
  }
  template <class F>
  TPropInfo& Bool(const String& name, F field) {
    return Bool(name, field, field);
  }
  template <class G, class S = G>
  TPropInfo& Char(const String& name, G get, S set) {
    return Ordinal(name, TypeInfoChar(), get, set, NoDefault);
  }
  // An enumeration or a set (by the type's kind), or any other ordinal type.
  template <class G, class S>
  TPropInfo& Ordinal(const String& name, const TTypeInfo* type, G get, S set, int64_t def = NoDefault) {
    TPropInfo& p = Add(name, type);
    p.Default = def;
    if constexpr (!typinfo_detail::IsNone<G>)
      p.Get = TPropInfo::TGetOrd([get](const TObject& o) {
        return int64_t(typinfo_detail::Read(static_cast<const C&>(o), get));
      });
    if constexpr (!typinfo_detail::IsNone<S>)
      p.Set = TPropInfo::TSetOrd([set](TObject& o, int64_t v) {
        if constexpr (std::is_member_object_pointer_v<S>) {
          using T = std::remove_reference_t<decltype(static_cast<C&>(o).*set)>;
          static_cast<C&>(o).*set = FromOrd<T>(v);
        } else if constexpr (std::is_member_function_pointer_v<S>) {
          using A = typename typinfo_detail::SetterArg<S>::type;
          (static_cast<C&>(o).*set)(FromOrd<A>(v));
        } else {
          std::invoke(set, static_cast<C&>(o), v);
        }
      });
    return p;
  }
  template <class G, class S = G>
  TPropInfo& Enum(const String& name, const TTypeInfo* type, G get, S set, int64_t def = NoDefault) {
    return Ordinal(name, type, get, set, def);
  }
  template <class F>
  TPropInfo& Enum(const String& name, const TTypeInfo* type, F field) {
    return Ordinal(name, type, field, field, NoDefault);
  }
  template <class G, class S = G>
  TPropInfo& Float(const String& name, const TTypeInfo* type, G get, S set) {
    TPropInfo& p = Add(name, type);
    if constexpr (!typinfo_detail::IsNone<G>)
      p.Get = TPropInfo::TGetFloat(
          [get](const TObject& o) { return double(typinfo_detail::Read(static_cast<const C&>(o), get)); });
    if constexpr (!typinfo_detail::IsNone<S>)
      p.Set = TPropInfo::TSetFloat([set](TObject& o, double v) { typinfo_detail::Write(static_cast<C&>(o), set, v); });
    return p;
  }
  template <class F>
  TPropInfo& Double(const String& name, F field) {
    return Float(name, TypeInfoDouble(), field, field);
  }
  template <class G, class S = G>
  TPropInfo& DateTime(const String& name, G get, S set) {
    return Float(name, TypeInfoDateTime(), get, set);
  }
  template <class F>
  TPropInfo& DateTime(const String& name, F field) {
    return Float(name, TypeInfoDateTime(), field, field);
  }
  template <class G, class S = G>
  TPropInfo& Str(const String& name, G get, S set) {
    TPropInfo& p = Add(name, TypeInfoString());
    if constexpr (!typinfo_detail::IsNone<G>)
      p.Get = TPropInfo::TGetStr(
          [get](const TObject& o) { return String(typinfo_detail::Read(static_cast<const C&>(o), get)); });
    if constexpr (!typinfo_detail::IsNone<S>)
      p.Set = TPropInfo::TSetStr(
          [set](TObject& o, const String& v) { typinfo_detail::Write(static_cast<C&>(o), set, v); });
    return p;
  }
  template <class F>
  TPropInfo& Str(const String& name, F field) {
    return Str(name, field, field);
  }
  // An object property; cls is the declared class of the object it holds.
  template <class G, class S>
  TPropInfo& Obj(const String& name, G get, S set, const TClassInfo* cls) {
    TPropInfo& p = Add(name, &cls->TypeInfo);
    if constexpr (!typinfo_detail::IsNone<G>)
      p.Get = TPropInfo::TGetObj([get](const TObject& o) -> TObject* {
        auto&& r = typinfo_detail::Read(static_cast<const C&>(o), get);
        if constexpr (std::is_pointer_v<std::decay_t<decltype(r)>>)
          return r;
        else
          return r.get();  // an owning smart pointer
      });
    if constexpr (!typinfo_detail::IsNone<S>)
      p.Set = TPropInfo::TSetObj([set](TObject& o, TObject* v) { ObjWrite(static_cast<C&>(o), set, v); });
    return p;
  }
  template <class G, class S = G>
  TPropInfo& Var(const String& name, G get, S set) {
    TPropInfo& p = Add(name, TypeInfoVariant());
    if constexpr (!typinfo_detail::IsNone<G>)
      p.Get = TPropInfo::TGetVar(
          [get](const TObject& o) { return Variant(typinfo_detail::Read(static_cast<const C&>(o), get)); });
    if constexpr (!typinfo_detail::IsNone<S>)
      p.Set = TPropInfo::TSetVar(
          [set](TObject& o, const Variant& v) { typinfo_detail::Write(static_cast<C&>(o), set, v); });
    return p;
  }

  // Marks the last property added as not stored, or stored when fn says so.
  TPublisher& NotStored() {
    FProps.back().StoredConst = false;
    return *this;
  }
  template <class Fn>
  TPublisher& StoredWhen(Fn fn) {
    FProps.back().StoredFn = [fn](const TObject& o) { return bool(std::invoke(fn, static_cast<const C&>(o))); };
    return *this;
  }

  // The class information; the instance factory is the default constructor when C has one.
  TClassInfo Build(const String& className, const TClassInfo* parent) {
    TInfoFn<TObject*()> create;
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) create = [] { return new C(); };
    return TClassInfo(className, parent, std::move(create), std::move(FProps));
  }

private:
  TPropInfo& Add(const String& name, const TTypeInfo* type) {
    FProps.emplace_back();
    FProps.back().Name = name;
    FProps.back().PropType = type;
    return FProps.back();
  }
  template <class T>
  static T FromOrd(int64_t v) {
    if constexpr (std::is_same_v<T, bool>)
      return v != 0;
    else
      return static_cast<T>(v);
  }
  template <class S>
  static void ObjWrite(C& c, S s, TObject* v) {
    if constexpr (std::is_member_object_pointer_v<S>) {
      using T = std::remove_reference_t<decltype(c.*s)>;
      c.*s = dynamic_cast<T>(v);
    } else if constexpr (std::is_member_function_pointer_v<S>) {
      using A = typename typinfo_detail::SetterArg<S>::type;
      (c.*s)(dynamic_cast<A>(v));
    } else {
      std::invoke(s, c, v);
    }
  }
  std::vector<TPropInfo> FProps;
};

// In a class body: declares the class information of a TPersistent descendant.
#define QM_DECLARE_CLASSINFO()                                  \
public:                                                         \
  static const TClassInfo& StaticClassInfo();                   \
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
