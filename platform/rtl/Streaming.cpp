#include "Streaming.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Components.h"
#include "StringList.h"
#include "TypInfo.h"

namespace {
const char kSignature[4] = {'Q', 'M', 'O', '1'};
constexpr int kMaxObjectDepth = 64;    // nested sub-objects and collections

[[noreturn]] void InvalidPropertyValue() { throw EReadError("Invalid property value"); }
[[noreturn]] void StreamWriteError() { throw EWriteError("Stream write error"); }

}  // namespace

// ---------------------------------------------------------------- primitives

void RaiseStreamReadError() { throw EReadError("Stream read error"); }

void CheckStreamRemaining(TStream& Stream, int64_t Count) {
  if (Count < 0 || Count > Stream.Size() - Stream.Position()) RaiseStreamReadError();
}

static String ReadBytes(TStream& s, int64_t n) {
  CheckStreamRemaining(s, n);
  String r(size_t(n), '\0');
  if (n > 0 && s.Read(r.data(), n) != n) RaiseStreamReadError();
  return r;
}

void DoubleToExtended(double Value, uint8_t Bytes[10]) {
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
    double f = std::frexp(std::fabs(Value), &e);  // f in [0.5, 1): exact, subnormals included
    mant = uint64_t(std::ldexp(f, 64));            // with the explicit integer bit on top
    signExp |= uint16_t(e - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i) Bytes[i] = uint8_t(mant >> (8 * i));
  Bytes[8] = uint8_t(signExp);
  Bytes[9] = uint8_t(signExp >> 8);
}

double ExtendedToDouble(const uint8_t Bytes[10]) {
  uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= uint64_t(Bytes[i]) << (8 * i);
  uint16_t signExp = uint16_t(Bytes[8] | (Bytes[9] << 8));
  int e = signExp & 0x7FFF;
  // The format stores its integer bit, so it has encodings that no writer makes:
  // the bit clear under a non-zero exponent (unnormals, pseudo-infinities,
  // pseudo-NaNs) or set under a zero one (pseudo-denormals). Processors refuse
  // most of them as operands; a stream holding one is damaged, and is refused
  // rather than read as a guess that the next save would write differently.
  bool integerBit = (mant >> 63) != 0;
  if (integerBit != (e != 0)) InvalidPropertyValue();
  double r;
  if (e == 0x7FFF) {
    if ((mant << 1) == 0) {
      r = INFINITY;
    } else {
      // A NaN keeps the top of its payload and becomes quiet, as the hardware
      // narrows it; DoubleToExtended widens that payload back unchanged.
      uint64_t bits = 0x7FF8000000000000ull | ((mant >> 11) & 0x0007FFFFFFFFFFFFull);
      std::memcpy(&r, &bits, sizeof r);
    }
  } else if (mant == 0) {
    r = 0;
  } else {
    // Scaled first at the wider precision, so that a result in the double's
    // subnormal range is rounded once, not twice.
    r = double(std::ldexp((long double)mant, (e == 0 ? 1 : e) - 16383 - 63));
  }
  return (signExp & 0x8000) ? -r : r;
}

// ---------------------------------------------------------------- writer values

void TWriter::WriteShortString(const String& Value) {
  if (Value.size() > 255) StreamWriteError();
  StreamWriteLE<uint8_t>(FStream, uint8_t(Value.size()));
  if (!Value.empty()) FStream.WriteBuffer(Value.data(), int64_t(Value.size()));
}

void TWriter::WriteInteger(int64_t Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    StreamWriteLE<int8_t>(FStream, int8_t(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    StreamWriteLE<int16_t>(FStream, int16_t(Value));
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(vaInt32);
    StreamWriteLE<int32_t>(FStream, int32_t(Value));
  } else {
    WriteValue(vaInt64);
    StreamWriteLE<int64_t>(FStream, Value);
  }
}

void TWriter::WriteString(const String& Value) {
  if (Value.size() <= 255) {
    WriteValue(vaString);
    WriteShortString(Value);
    return;
  }
  if (Value.size() > size_t(INT32_MAX)) StreamWriteError();
  WriteValue(vaLString);
  StreamWriteLE<int32_t>(FStream, int32_t(Value.size()));
  FStream.WriteBuffer(Value.data(), int64_t(Value.size()));
}

void TWriter::WriteWideString(const std::u16string& Value) {
  if (Value.size() > size_t(INT32_MAX / 2)) StreamWriteError();
  WriteValue(vaWString);
  StreamWriteLE<int32_t>(FStream, int32_t(Value.size()));
  String bytes(Value.size() * 2, '\0');
  for (size_t i = 0; i < Value.size(); ++i) {
    bytes[2 * i] = char(Value[i] & 0xFF);
    bytes[2 * i + 1] = char(Value[i] >> 8);
  }
  if (!bytes.empty()) FStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TWriter::WriteIdent(const String& Value) {
  WriteValue(vaIdent);
  WriteShortString(Value);
}

void TWriter::WriteFloat(double Value) {
  uint8_t b[10];
  DoubleToExtended(Value, b);
  WriteValue(vaExtended);
  FStream.WriteBuffer(b, 10);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  StreamWriteLE<float>(FStream, Value);
}

void TWriter::WriteCurrency(Currency Value) {
  WriteValue(vaCurrency);
  StreamWriteLE<int64_t>(FStream, Value);
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  StreamWriteLE<double>(FStream, Value);
}

void TWriter::WriteBinary(const String& Bytes) {
  if (Bytes.size() > size_t(INT32_MAX)) StreamWriteError();
  WriteValue(vaBinary);
  StreamWriteLE<int32_t>(FStream, int32_t(Bytes.size()));
  if (!Bytes.empty()) FStream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

void TWriter::WriteVariant(const Variant& Value) { WriteVariantAt(Value, 0); }

void TWriter::WriteVariantAt(const Variant& V0, int Depth) {
  // A reference to a variant is written as the variant it refers to.
  const Variant& V = V0.Deref();
  if (V.IsArray()) {
    if (VarArrayDimCount(V) != 1 || Depth >= MaxVariantArrayDepth) StreamWriteError();
    int low = VarArrayLowBound(V, 1), high = VarArrayHighBound(V, 1);
    WriteValue(vaList);
    WriteInteger(int64_t(high) - low + 1);
    for (int i = low; i <= high; ++i) WriteVariantAt(VarArrayItem(V, i), Depth + 1);
    return;
  }
  switch (TVarType(V.VType() & ~varByRef)) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varSmallint: case varInteger: case varByte: WriteInteger(V.RawInt()); break;
    case varSingle: WriteSingle(float(V.RawDouble())); break;
    case varDouble: WriteFloat(V.RawDouble()); break;
    case varCurrency: WriteCurrency(V.RawInt()); break;
    case varDate: WriteDate(V.RawDouble()); break;
    case varOleStr: WriteWideString(V.RawOleStr()); break;
    case varBoolean: WriteBoolean(V.RawInt() != 0); break;
    case varString: WriteString(V.RawString()); break;
    default: WriteString(V.AsString()); break;  // codes without a tag of their own
  }
}

// ---------------------------------------------------------------- writer objects

void TWriter::DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                             bool HasData) {
  (void)ReadData;
  if (!HasData || !WriteData) return;
  WriteShortString(FPrefix + Name);
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const String& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                                   bool HasData) {
  (void)ReadData;
  if (!HasData || !WriteData) return;
  TMemoryStream data;
  WriteData(data);
  WriteShortString(FPrefix + Name);
  WriteBinary(data.DataString());
}

namespace StreamingDetail {
// Sets state flags on a component for a scope and puts its old state back.
class TStateScope {
public:
  TStateScope(TComponent* c, TComponentState add, void (*set)(TComponent*, TComponentState))
      : FComponent(c), FOld(c ? c->ComponentState() : 0), FSet(set) {
    if (FComponent) FSet(FComponent, FOld | add);
  }
  ~TStateScope() {
    if (FComponent) FSet(FComponent, FOld);
  }
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

private:
  TComponent* FComponent;
  TComponentState FOld;
  void (*FSet)(TComponent*, TComponentState);
};

bool IsComponentClass(const TTypeInfo* t) {
  return t && t->ClassType && t->ClassType->InheritsFrom(&TComponent::StaticClassInfo());
}
}  // namespace StreamingDetail

void TWriter::WriteRootObject(const TPersistent* Root, const String& Name) {
  FRoot = const_cast<TPersistent*>(Root);
  FStream.WriteBuffer(kSignature, 4);
  WriteShortString(Root->ClassName());
  WriteShortString(Name);
  auto* component = dynamic_cast<const TComponent*>(Root);
  if (!component) {
    WriteProperties(Root);
    return;
  }
  FRootComponent = component;
  FWritten.assign(1, component);
  {
    StreamingDetail::TStateScope writing(const_cast<TComponent*>(component), csWriting,
                                         [](TComponent* c, TComponentState s) { c->FComponentState = s; });
    WriteProperties(Root);
  }
  WriteChildren(component, 0);
  FRootComponent = nullptr;
  FWritten.clear();
}

void TWriter::WriteChildren(const TComponent* Parent, int Depth) {
  std::vector<TComponent*> children;
  if (Depth <= kMaxObjectDepth) Parent->GetChildren([&](TComponent* c) { children.push_back(c); }, const_cast<TComponent*>(FRootComponent));
  for (TComponent* c : children) {
    // A component reached twice (a child list that loops) is written once.
    if (std::find(FWritten.begin(), FWritten.end(), c) != FWritten.end()) continue;
    FWritten.push_back(c);
    WriteComponentEntry(c, Depth);
  }
  WriteShortString(String());
}

void TWriter::WriteComponentEntry(TComponent* Component, int Depth) {
  WriteShortString(Component->ClassInfo()->ClassName);
  WriteShortString(Component->Name());
  {
    StreamingDetail::TStateScope writing(Component, csWriting,
                                         [](TComponent* c, TComponentState s) { c->FComponentState = s; });
    WriteProperties(Component);
  }
  WriteChildren(Component, Depth + 1);
}

String TWriter::ReferenceName(const TComponent* AComponent) const {
  if (AComponent->Name().empty()) return String();
  const TComponent* owner = AComponent->Owner();
  if (AComponent == FRootComponent || !owner || owner == FRootComponent || owner->Name().empty()) return AComponent->Name();
  return owner->Name() + "." + AComponent->Name();
}

void TWriter::WriteProperties(const TPersistent* Instance) {
  WritePropertiesWithPrefix(Instance, String(), 0);
  WriteListEnd();
}

void TWriter::WritePropertiesWithPrefix(const TPersistent* Instance, const String& Prefix, int Depth) {
  // Deeper than any real settings object: a cycle of sub-objects ends here.
  if (Depth > kMaxObjectDepth) return;
  for (const TPropInfo* prop : Instance->ClassInfo()->PropList()) WriteProperty(Instance, prop, Prefix, Depth);
  if (auto* strings = dynamic_cast<const TStrings*>(Instance)) {
    WriteShortString(Prefix + "Strings");
    WriteValue(vaList);
    WriteInteger(strings->Count());
    for (int i = 0; i < strings->Count(); ++i) WriteString(strings->Get(i));
  }
  String saved = FPrefix;
  FPrefix = Prefix;
  const_cast<TPersistent*>(Instance)->DefineProperties(this);
  FPrefix = saved;
}

void TWriter::WriteProperty(const TPersistent* Instance, const TPropInfo* Prop, const String& Prefix, int Depth) {
  if (!Prop->Readable() || !IsStoredProp(Instance, Prop)) return;
  const String name = Prefix + Prop->Name;
  const TTypeInfo* type = Prop->PropType;
  if (Prop->Kind() == tkClass) {
    TObject* value = GetObjectProp(Instance, Prop);
    // A component is a reference, stored by name, unless the object owns it as
    // a part of itself (the root owns every component of the tree, so its
    // components are always references).
    if (auto* component = dynamic_cast<const TComponent*>(value);
        component && (component->Owner() != Instance || Instance == FRootComponent)) {
      String ref = ReferenceName(component);
      if (!Prop->Writable() || ref.empty()) return;
      WriteShortString(name);
      WriteIdent(ref);
      return;
    }
    auto* sub = dynamic_cast<const TPersistent*>(value);
    if (!sub || Depth >= kMaxObjectDepth) return;
    if (auto* collection = dynamic_cast<const TCollection*>(sub)) {
      // The collection's own published properties (dotted paths), then its items.
      WritePropertiesWithPrefix(collection, name + ".", Depth + 1);
      WriteShortString(name);
      WriteValue(vaCollection);
      for (int i = 0; i < collection->Count(); ++i) {
        WriteValue(vaList);
        WritePropertiesWithPrefix(collection->Items(i), String(), Depth + 1);
        WriteListEnd();
      }
      WriteListEnd();
    } else {
      WritePropertiesWithPrefix(sub, name + ".", Depth + 1);
    }
    return;
  }
  if (!Prop->Writable() || IsDefaultPropValue(Instance, Prop)) return;
  switch (Prop->Kind()) {
    case tkInteger:
    case tkInt64:
      WriteShortString(name);
      WriteInteger(GetOrdProp(Instance, Prop));
      break;
    case tkChar:
    case tkWChar: {
      // The character's ordinal is unsigned and as wide as its type, whatever the
      // signedness of the member behind the property (a plain char is signed).
      int64_t ord = GetOrdProp(Instance, Prop);
      ord = type->OrdType == otUByte ? int64_t(uint8_t(ord)) : int64_t(uint16_t(ord));
      String s;
      AppendUtf8(s, char32_t(ord));
      WriteShortString(name);
      WriteString(s);
      break;
    }
    case tkEnumeration:
      WriteShortString(name);
      if (IsBooleanType(type))
        WriteBoolean(GetOrdProp(Instance, Prop) != 0);
      else
        WriteIdent(GetEnumName(type, GetOrdProp(Instance, Prop)));
      break;
    case tkSet: {
      uint64_t bits = uint64_t(GetOrdProp(Instance, Prop));
      WriteShortString(name);
      WriteValue(vaSet);
      for (int i = 0; i < 64; ++i)
        if (bits & (uint64_t(1) << i)) WriteShortString(GetEnumName(type->CompType, i));
      WriteShortString(String());
      break;
    }
    case tkFloat: {
      double v = GetFloatProp(Instance, Prop);
      WriteShortString(name);
      if (type->FloatType == ftCurr)
        WriteCurrency(Currency(std::llround(v * 10000.0)));
      else if (IsDateTimeType(type))
        WriteDate(v);
      else if (type->FloatType == ftSingle)
        WriteSingle(float(v));
      else
        WriteFloat(v);
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
      WriteShortString(name);
      WriteString(GetStrProp(Instance, Prop));
      break;
    case tkVariant:
      WriteShortString(name);
      WriteVariant(GetVariantProp(Instance, Prop));
      break;
    default:
      break;  // kinds without a stream form are not stored
  }
}

// ---------------------------------------------------------------- reader values

TValueType TReader::ReadValue() { return TValueType(StreamReadLE<uint8_t>(FStream)); }

TValueType TReader::NextValue() {
  TValueType t = ReadValue();
  FStream.Seek(-1, soCurrent);
  return t;
}

bool TReader::EndOfList() { return NextValue() == vaNull; }

void TReader::ReadItemBegin() {
  if (ReadValue() != vaList) InvalidPropertyValue();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) InvalidPropertyValue();
}

String TReader::ReadShortString() { return ReadBytes(FStream, StreamReadLE<uint8_t>(FStream)); }

static int64_t ReadIntegerPayload(TStream& s, TValueType t) {
  switch (t) {
    case vaInt8: return StreamReadLE<int8_t>(s);
    case vaInt16: return StreamReadLE<int16_t>(s);
    case vaInt32: return StreamReadLE<int32_t>(s);
    case vaInt64: return StreamReadLE<int64_t>(s);
    default: InvalidPropertyValue();
  }
}

int64_t TReader::ReadInteger() { return ReadIntegerPayload(FStream, ReadValue()); }

bool TReader::ReadBoolean() {
  TValueType t = ReadValue();
  if (t != vaFalse && t != vaTrue) InvalidPropertyValue();
  return t == vaTrue;
}

static std::u16string ReadWidePayload(TStream& s) {
  int32_t n = StreamReadLE<int32_t>(s);
  if (n < 0) RaiseStreamReadError();
  String bytes = ReadBytes(s, int64_t(n) * 2);
  std::u16string w(size_t(n), u'\0');
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = char16_t(uint8_t(bytes[2 * i]) | (uint16_t(uint8_t(bytes[2 * i + 1])) << 8));
  return w;
}

String TReader::ReadString() {
  switch (ReadValue()) {
    case vaString: return ReadShortString();
    case vaLString: return ReadBytes(FStream, StreamReadLE<int32_t>(FStream));
    case vaWString: return Utf16ToUtf8(ReadWidePayload(FStream));
    default: InvalidPropertyValue();
  }
}

String TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadShortString();
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: InvalidPropertyValue();
  }
}

double TReader::ReadFloat() {
  TValueType t = ReadValue();
  switch (t) {
    case vaExtended: {
      uint8_t b[10];
      CheckStreamRemaining(FStream, 10);
      FStream.ReadBuffer(b, 10);
      return ExtendedToDouble(b);
    }
    case vaSingle: return StreamReadLE<float>(FStream);
    case vaDate: return StreamReadLE<double>(FStream);
    case vaCurrency: return double(StreamReadLE<int64_t>(FStream)) / 10000.0;
    default: return double(ReadIntegerPayload(FStream, t));
  }
}

Currency TReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    return StreamReadLE<int64_t>(FStream);
  }
  double v = ReadFloat() * 10000.0;
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18)) InvalidPropertyValue();
  return Currency(std::llround(v));
}

TDateTime TReader::ReadDate() { return ReadFloat(); }

String TReader::ReadBinary() {
  if (ReadValue() != vaBinary) InvalidPropertyValue();
  return ReadBytes(FStream, StreamReadLE<int32_t>(FStream));
}

Variant TReader::ReadVariant() { return ReadVariantAt(0); }

Variant TReader::ReadVariantAt(int Depth) {
  TValueType t = ReadValue();
  switch (t) {
    case vaNull: return Variant::Null();
    case vaList: {
      if (Depth >= MaxVariantArrayDepth) RaiseStreamReadError();
      // The count is a tagged integer; a tag other than the 1- and 2-byte forms is
      // followed by 4 bytes, whatever it is.
      TValueType countTag = ReadValue();
      int64_t count = countTag == vaInt8    ? StreamReadLE<int8_t>(FStream)
                      : countTag == vaInt16 ? StreamReadLE<int16_t>(FStream)
                                            : StreamReadLE<int32_t>(FStream);
      CheckStreamRemaining(FStream, count);  // every element takes at least its tag
      Variant a = Variant::CreateArray({0, -1}, varVariant);
      // Elements are appended as they come, so memory follows the bytes really read.
      for (int64_t i = 0; i < count; ++i) {
        Variant e = ReadVariantAt(Depth + 1);
        a.ArrayData()->Items.push_back(std::move(e));
        a.ArrayData()->Bounds[0].ElementCount = int(i + 1);
      }
      return a;
    }
    case vaInt8: return Variant::FromInt(varSmallint, StreamReadLE<int8_t>(FStream));
    case vaInt16: return Variant::FromInt(varSmallint, StreamReadLE<int16_t>(FStream));
    case vaInt32: return Variant::FromInt(varInteger, StreamReadLE<int32_t>(FStream));
    case vaExtended: {
      uint8_t b[10];
      CheckStreamRemaining(FStream, 10);
      FStream.ReadBuffer(b, 10);
      return Variant::FromFloat(varDouble, ExtendedToDouble(b));
    }
    case vaString: return Variant(ReadShortString());
    case vaFalse: return Variant(false);
    case vaTrue: return Variant(true);
    case vaLString: return Variant(ReadBytes(FStream, StreamReadLE<int32_t>(FStream)));
    case vaNil: return Variant();
    case vaSingle: return Variant::FromFloat(varSingle, StreamReadLE<float>(FStream));
    case vaCurrency: return Variant::FromCurrency(StreamReadLE<int64_t>(FStream));
    case vaDate: return Variant::FromDate(StreamReadLE<double>(FStream));
    case vaWString: return Variant::FromOleStr(ReadWidePayload(FStream));
    default: RaiseStreamReadError();
  }
}

void TReader::SkipValue() { SkipValueAt(0); }

void TReader::SkipValueAt(int Depth) {
  if (Depth > MaxVariantArrayDepth) RaiseStreamReadError();
  TValueType t = NextValue();
  switch (t) {
    case vaIdent: ReadValue(); ReadShortString(); break;
    case vaBinary: ReadBinary(); break;
    case vaSet:
      ReadValue();
      while (!ReadShortString().empty()) {
      }
      break;
    case vaInt64: ReadInteger(); break;
    case vaCollection:
      ReadValue();
      while (!EndOfList()) {
        ReadItemBegin();
        while (!EndOfList()) {
          ReadShortString();
          SkipValueAt(Depth + 1);
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
    default: ReadVariantAt(Depth); break;  // every variant form, arrays included
  }
}

// ---------------------------------------------------------------- reader objects

void TReader::DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                             bool HasData) {
  (void)WriteData;
  (void)HasData;
  if (FDefinedDone || !SameText(Name, FDefinedName)) return;
  FDefinedDone = true;
  if (ReadData)
    ReadData(*this);
  else
    SkipValue();
}

void TReader::DefineBinaryProperty(const String& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                                   bool HasData) {
  (void)WriteData;
  (void)HasData;
  if (FDefinedDone || !SameText(Name, FDefinedName)) return;
  FDefinedDone = true;
  TMemoryStream data;
  String bytes = ReadBinary();
  if (!bytes.empty()) data.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  data.SetPosition(0);
  if (ReadData) ReadData(data);
}

String TReader::ReadRootObject(TPersistent* Root) {
  // A component whose own ReadState reads itself as a root while the tree is
  // being read has only its properties here.
  if (FStateComponent && Root == FStateComponent) {
    ReadProperties(Root);
    return FStateComponent->Name();
  }
  FRoot = Root;
  char sig[4];
  if (FStream.Read(sig, 4) != 4 || std::memcmp(sig, kSignature, 4) != 0) throw EReadError("Invalid stream format");
  String className = ReadShortString();
  // The writer stores ClassName, which a class without published properties of
  // its own may answer beside its class information.
  const TClassInfo* cls = Root->ClassInfo();
  while (cls && !SameText(cls->ClassName, className)) cls = cls->Parent;
  if (!cls && !SameText(Root->ClassName(), className)) throw EReadError("Invalid stream format");
  String name = ReadShortString();
  if (auto* component = dynamic_cast<TComponent*>(Root)) return ReadComponentRoot(component, name);
  FRootComponent = nullptr;
  FFixups.clear();
  ReadProperties(Root);
  ResolveFixups();
  return name;
}

String TReader::ReadComponentRoot(TComponent* Root, const String& Name) {
  auto setState = [](TComponent* c, TComponentState s) { c->FComponentState = s; };
  const TComponentState rootState = Root->ComponentState();
  const bool ownLoading = !(rootState & csLoading);
  FRootComponent = Root;
  FRootName = Name;
  FCreated.clear();
  FLoaded.clear();
  FFixups.clear();
  if (ownLoading) FLoaded.push_back(Root);
  FUpdated.clear();
  setState(Root, rootState | csLoading | csReading);
  FUpdated.push_back(Root);
  Root->Updating();
  auto rollBack = [&] {
    // the components that existed before the read are still there: they hear the end of it
    for (TComponent* c : FCreated) FUpdated.erase(std::remove(FUpdated.begin(), FUpdated.end(), c), FUpdated.end());
    try {
      EndUpdating();
    } catch (...) {
    }
    // Last made first: later components may refer to earlier ones.
    for (size_t i = FCreated.size(); i-- > 0;) {
      TComponent* c = FCreated[i];
      FLoaded.erase(std::remove(FLoaded.begin(), FLoaded.end(), c), FLoaded.end());
      delete c;
    }
    for (TComponent* c : FLoaded)
      if (c != Root) setState(c, c->ComponentState() & ~(csLoading | csReading));
    setState(Root, (Root->ComponentState() & ~(csLoading | csReading)) | (rootState & (csLoading | csReading)));
    FCreated.clear();
    FLoaded.clear();
    FFixups.clear();
    FStateComponent = nullptr;
  };
  try {
    ReadProperties(Root);
    // A component stored before children were written ends here.
    if (FStream.Position() < FStream.Size()) ReadChildren(Root, 0);
    ResolveFixups();
  } catch (const EReadError&) {
    rollBack();
    throw;
  } catch (const Exception& e) {
    rollBack();
    throw EReadError(e.Message());
  } catch (...) {
    rollBack();
    throw;
  }
  EndUpdating();
  std::vector<TComponent*> loaded;
  loaded.swap(FLoaded);
  FCreated.clear();
  for (TComponent* c : loaded)
    if (c != Root || ownLoading) setState(c, c->ComponentState() & ~csReading);
  for (TComponent* c : loaded) c->Loaded();
  return Name;
}

void TReader::ReadChildren(TComponent* Parent, int Depth) {
  if (Depth > kMaxObjectDepth) RaiseStreamReadError();
  auto setState = [](TComponent* c, TComponentState s) { c->FComponentState = s; };
  for (String className; !(className = ReadShortString()).empty();) {
    String name = ReadShortString();
    TComponent* c = FRootComponent->FindComponent(name);
    if (c && std::find(FLoaded.begin(), FLoaded.end(), c) != FLoaded.end())
      throw EReadError(Format("A component named %s already exists", name.c_str()));
    if (c && !SameText(c->ClassInfo()->ClassName, className)) throw EReadError("Invalid stream format");
    if (c && std::find(FUpdated.begin(), FUpdated.end(), c) == FUpdated.end()) {
      FUpdated.push_back(c);
      c->Updating();
    }
    if (!c) {
      const TClassInfo* info = GetClass(className);
      if (!info || !info->Create || !info->InheritsFrom(&TComponent::StaticClassInfo()))
        throw EReadError(Format("Class %s not found", className.c_str()));
      std::unique_ptr<TObject> made(info->Create());
      auto* component = dynamic_cast<TComponent*>(made.get());
      if (!component) throw EReadError(Format("Class %s not found", className.c_str()));
      FRootComponent->InsertComponent(component);
      made.release();
      FCreated.push_back(component);
      c = component;
      c->SetName(name);
    }
    c->SetParentComponent(Parent);
    setState(c, c->ComponentState() | csLoading | csReading);
    FLoaded.push_back(c);
    TComponent* outer = FStateComponent;
    FStateComponent = c;
    c->ReadState(*this);
    FStateComponent = outer;
    ReadChildren(c, Depth + 1);
  }
}

void TReader::EndUpdating() {
  std::vector<TComponent*> updated;
  updated.swap(FUpdated);
  for (TComponent* c : updated) c->Updated();
}

void TReader::ResolveFixups() {
  std::vector<TFixup> fixups;
  fixups.swap(FFixups);
  for (const TFixup& f : fixups) {
    TComponent* target = nullptr;
    if (!f.Name.empty()) {
      if (!FRootComponent)
        target = nullptr;  // an object that is no component holds no names
      else if (SameText(f.Name, FRootName) || SameText(f.Name, FRootComponent->Name()))
        target = FRootComponent;
      else
        target = FRootComponent->FindComponent(f.Name);
      if (!target) {
        String message = Format("Unresolved reference to %s", f.Name.c_str());
        if (OnError && OnError(message)) continue;
        throw EReadError(message);
      }
      if (!target->ClassInfo()->InheritsFrom(f.Prop->PropType->ClassType)) InvalidPropertyValue();
    }
    SetObjectProp(f.Instance, f.Prop, target);
    // A setter that refuses the component (a sheet that would close a cycle)
    // leaves the tree as it was: the read fails instead.
    if (f.Prop->Readable() && GetObjectProp(f.Instance, f.Prop) != target) InvalidPropertyValue();
  }
}

void TReader::ReadProperties(TPersistent* Instance) {
  while (!EndOfList()) ReadProperty(Instance, ReadShortString(), 0);
  ReadListEnd();
}

void TReader::ReadProperty(TPersistent* Instance, const String& Path, int Depth) {
  // A dotted path leads through sub-objects to the property.
  TPersistent* target = Instance;
  String name = Path;
  for (size_t dot; (dot = name.find('.')) != String::npos;) {
    const TPropInfo* prop = GetPropInfo(target, std::string_view(name).substr(0, dot));
    TPersistent* sub =
        prop && prop->Kind() == tkClass && prop->Readable() ? dynamic_cast<TPersistent*>(GetObjectProp(target, prop)) : nullptr;
    if (!sub) {
      target = nullptr;
      break;
    }
    target = sub;
    name.erase(0, dot + 1);
  }
  if (target) {
    if (auto* strings = dynamic_cast<TStrings*>(target); strings && SameText(name, "Strings")) {
      Variant list = ReadVariant();
      if (!list.IsArray()) InvalidPropertyValue();
      strings->BeginUpdate();
      try {
        strings->Clear();
        for (int i = 0; i <= VarArrayHighBound(list, 1); ++i) strings->Add(VarToStr(VarArrayItem(list, i)));
      } catch (const EVariantError&) {
        strings->EndUpdate();
        InvalidPropertyValue();  // an element without a text form
      } catch (...) {
        strings->EndUpdate();
        throw;
      }
      strings->EndUpdate();
      return;
    }
    if (const TPropInfo* prop = GetPropInfo(target, name)) {
      try {
        ReadPublished(target, prop, Depth);
      } catch (const EVariantError&) {
        InvalidPropertyValue();  // a value of a type the property cannot take
      } catch (const EPropertyConvertError&) {
        InvalidPropertyValue();
      }
      return;
    }
    FDefinedName = name;
    FDefinedDone = false;
    target->DefineProperties(this);
    bool done = FDefinedDone;
    FDefinedName.clear();
    FDefinedDone = false;
    if (done) return;
  }
  String message = Format("Property %s does not exist", Path.c_str());
  if (OnError && OnError(message)) {
    SkipValue();
    return;
  }
  throw EReadError(message);
}

void TReader::ReadPublished(TPersistent* Instance, const TPropInfo* Prop, int Depth) {
  const TTypeInfo* type = Prop->PropType;
  if (Prop->Kind() == tkClass) {
    if (StreamingDetail::IsComponentClass(type) && (NextValue() == vaIdent || NextValue() == vaNil)) {
      String ref = NextValue() == vaNil ? (ReadValue(), String()) : ReadIdent();
      if (Prop->Writable()) FFixups.push_back({Instance, Prop, ref});
      return;
    }
    auto* collection = dynamic_cast<TCollection*>(GetObjectProp(Instance, Prop));
    if (!collection || NextValue() != vaCollection) InvalidPropertyValue();
    ReadValue();
    ReadCollection(collection, Depth + 1);
    return;
  }
  if (!Prop->Writable()) {
    SkipValue();
    return;
  }
  switch (Prop->Kind()) {
    case tkInteger: {
      int64_t v = ReadInteger();
      if (v < INT32_MIN || v > INT32_MAX) InvalidPropertyValue();
      SetOrdProp(Instance, Prop, v);
      break;
    }
    case tkInt64: SetOrdProp(Instance, Prop, ReadInteger()); break;
    case tkChar:
    case tkWChar: {
      String s = ReadString();
      size_t pos = 0;
      int64_t ord = s.empty() ? 0 : int64_t(Utf8Next(s, pos));
      if (ord > type->MaxValue) InvalidPropertyValue();  // a character the type cannot hold
      SetOrdProp(Instance, Prop, ord);
      break;
    }
    case tkEnumeration: {
      int64_t v;
      if (IsBooleanType(type)) {
        v = ReadBoolean() ? 1 : 0;
      } else {
        v = GetEnumValue(type, ReadIdent());
        if (v < 0) InvalidPropertyValue();
      }
      SetOrdProp(Instance, Prop, v);
      break;
    }
    case tkSet: {
      if (ReadValue() != vaSet) InvalidPropertyValue();
      uint64_t bits = 0;
      for (String element; !(element = ReadShortString()).empty();) {
        int64_t v = GetEnumValue(type->CompType, element);
        if (v < 0 || v > 63) InvalidPropertyValue();
        bits |= uint64_t(1) << v;
      }
      SetOrdProp(Instance, Prop, int64_t(bits));
      break;
    }
    case tkFloat:
      SetFloatProp(Instance, Prop, type->FloatType == ftCurr ? double(ReadCurrency()) / 10000.0 : ReadFloat());
      break;
    case tkString:
    case tkLString:
    case tkWString: SetStrProp(Instance, Prop, ReadString()); break;
    case tkVariant: SetVariantProp(Instance, Prop, ReadVariant()); break;
    default: InvalidPropertyValue();
  }
}

void TReader::ReadCollection(TCollection* Collection, int Depth) {
  if (Depth > kMaxObjectDepth) RaiseStreamReadError();
  Collection->BeginUpdate();
  try {
    Collection->Clear();
    while (!EndOfList()) {
      ReadItemBegin();
      TCollectionItem* item = Collection->Add();
      while (!EndOfList()) ReadProperty(item, ReadShortString(), Depth);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}
