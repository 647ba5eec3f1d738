// Component streaming: writing an object's published properties (and the data it
// declares in DefineProperties) to a binary stream and reading them back.
//
// Values are tagged with one byte, in the class library's value numbering
// (TValueType); all integers are little-endian:
//
//   vaNull 0       -                         vaTrue 9        -
//   vaList 1       count, values (below)     vaBinary 10     4-byte length n, n bytes
//   vaInt8 2       1 byte signed             vaSet 11        short strings..., empty string
//   vaInt16 3      2 bytes signed            vaLString 12    4-byte length n, n bytes
//   vaInt32 4      4 bytes signed            vaNil 13        -
//   vaExtended 5   10 bytes, 80-bit real     vaCollection 14 items..., 0 (see below)
//   vaString 6     1-byte length n, n bytes  vaSingle 15     4-byte IEEE single
//   vaIdent 7      1-byte length n, n bytes  vaCurrency 16   8 bytes, value x 10000
//   vaFalse 8      -                         vaDate 17       8-byte IEEE double
//   vaWString 18   4-byte length n in UTF-16 units, 2n bytes
//   vaInt64 19     8 bytes signed
//
// A list (a variant array) is a count as a tagged integer, then that many values.
// Texts are UTF-8 bytes. A stored object (WriteRootObject) is:
//
//   "QMO1" | class name (short string) | object name (short string) | property list
//
// A component root (TComponent) is followed by its children: each child as
// class name (short string), object name (short string), property list and its
// own children, the list ended by a zero byte (an empty class name). Children
// are what GetChildren gives; every component of the tree is owned by the root.
// A property that refers to a component (not one the object owns) is written as
// vaIdent with the component's name, and resolved once the whole tree is read.
//
// A property list is a sequence of (name as short string, value) ended by a zero
// byte (an empty name). Names of a sub-object's properties are dotted paths
// ("Font.Name"). Property values by kind: integers and Int64 the smallest of
// vaInt8/16/32 (vaInt64 beyond 32 bits); Booleans vaFalse/vaTrue; other
// enumerations vaIdent with the value's name; characters vaString; sets vaSet;
// floats vaExtended (currency vaCurrency, date-times vaDate); strings vaString or
// vaLString; variants as WriteVariant; a sub-object that is a collection its
// own properties as dotted paths, then itself as vaCollection, then per item
// vaList and the item's property list, then 0; a
// string list (TStrings) the property "Strings", a list of texts. A property is
// written when it is stored and differs from its default.
//
// Reading checks every length against the bytes that remain and bounds list and
// object nesting; damaged input raises EReadError.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Classes.h"
#include "Persistent.h"
#include "SysUtils.h"
#include "Variants.h"

enum TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64,
};

// How deep variant arrays may nest in a stream that is read (or written).
constexpr int MaxVariantArrayDepth = 256;

// The 80-bit extended real of a double (exact) and back (rounded to nearest; a
// NaN keeps the top of its payload). ExtendedToDouble raises EReadError for the
// encodings whose integer bit disagrees with the exponent, which no writer makes.
void DoubleToExtended(double Value, uint8_t Bytes[10]);
double ExtendedToDouble(const uint8_t Bytes[10]);

// Raises EReadError "Stream read error".
[[noreturn]] void RaiseStreamReadError();
// Raises EReadError "Stream read error" unless Count (>= 0) bytes remain in Stream.
void CheckStreamRemaining(TStream& Stream, int64_t Count);

// Little-endian primitives; a short read raises EReadError "Stream read error".
template <class T>
T StreamReadLE(TStream& s) {
  uint8_t b[sizeof(T)];
  if (s.Read(b, sizeof b) != int64_t(sizeof b)) RaiseStreamReadError();
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= uint64_t(b[i]) << (8 * i);
  T r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}
template <class T>
void StreamWriteLE(TStream& s, T value) {
  uint64_t v = 0;
  std::memcpy(&v, &value, sizeof value);
  uint8_t b[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
  s.WriteBuffer(b, sizeof b);
}

class TReader;
class TWriter;
class TComponent;
using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

// What TPersistent::DefineProperties talks to: the writer writes each defined
// property that has data; the reader calls the read procedure of the one whose
// name it has just read.
class TFiler : public TObject {
public:
  explicit TFiler(TStream& Stream) : FStream(Stream) {}
  String ClassName() const override { return "TFiler"; }
  virtual void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const String& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                                    bool HasData) = 0;
  TStream& Stream() const { return FStream; }
  TPersistent* Root() const { return FRoot; }

protected:
  TStream& FStream;
  TPersistent* FRoot = nullptr;
};

class TWriter : public TFiler {
public:
  explicit TWriter(TStream& Stream) : TFiler(Stream) {}
  String ClassName() const override { return "TWriter"; }

  void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const String& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // The signature, class name, Name and the property list of Root; for a
  // component its children after them.
  void WriteRootObject(const TPersistent* Root, const String& Name = String());
  // The stored properties of Instance (published, then defined) and the end mark.
  void WriteProperties(const TPersistent* Instance);

  void WriteValue(TValueType Value) { StreamWriteLE<uint8_t>(FStream, Value); }
  // The end mark of a property list (a zero byte).
  void WriteListEnd() { StreamWriteLE<uint8_t>(FStream, 0); }
  void WriteInteger(int64_t Value);  // vaInt8/16/32, vaInt64 beyond 32 bits
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  void WriteString(const String& Value);  // vaString or vaLString
  void WriteWideString(const std::u16string& Value);
  void WriteIdent(const String& Value);
  void WriteFloat(double Value);  // vaExtended
  void WriteSingle(float Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value);
  void WriteBinary(const String& Bytes);
  // A variant as its tag and value: arrays (one dimension only, else EWriteError
  // "Stream write error") as vaList with a count; the integer codes 2, 3 and 17
  // in the smallest integer form up to 32 bits; other codes without a tag of
  // their own as text.
  void WriteVariant(const Variant& Value);
  void WriteShortString(const String& Value);  // 1-byte length; longer texts raise EWriteError

private:
  void WriteChildren(const TComponent* Parent, int Depth);
  void WriteComponentEntry(TComponent* Component, int Depth);
  // The text a reference to AComponent is stored as (empty: not storable).
  String ReferenceName(const TComponent* AComponent) const;
  const TComponent* FRootComponent = nullptr;
  std::vector<const TComponent*> FWritten;  // components of the tree written so far
  void WritePropertiesWithPrefix(const TPersistent* Instance, const String& Prefix, int Depth);
  void WriteProperty(const TPersistent* Instance, const TPropInfo* Prop, const String& Prefix, int Depth);
  void WriteVariantAt(const Variant& Value, int Depth);
  String FPrefix;  // of the object whose defined properties are being written
};

class TReader : public TFiler {
public:
  explicit TReader(TStream& Stream) : TFiler(Stream) {}
  String ClassName() const override { return "TReader"; }

  void DefineProperty(const String& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const String& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;

  // Reads a stored object into Root, which must be of the stored class or
  // descend from it (else EReadError "Invalid stream format"). Answers the
  // stored object name.
  //
  // A component root is read with its children: a child the root already owns
  // under the stored name is read into, any other is made from its registered
  // class, owned by the root, named and given to its parent component. Every
  // component read is loading (csLoading, csReading) until the tree is complete;
  // then the references are resolved and each component, the root first, gets
  // Loaded (the root only when it was not loading already). A reference to a
  // name the tree does not hold raises EReadError "Unresolved reference to %s"
  // unless OnError answers true (the reference then stays empty); a component
  // of the wrong class, or one the property's setter refuses, raises EReadError
  // "Invalid property value". On any failure the components made by this read
  // are destroyed again, so no half-linked tree is left, and the failure is
  // raised as EReadError.
  String ReadRootObject(TPersistent* Root);
  // Reads a property list into Instance up to its end mark.
  void ReadProperties(TPersistent* Instance);

  // Called for a property the object does not have ("Property X does not
  // exist"); answering true skips its value, false (or no handler) raises
  // EReadError with that text.
  std::function<bool(const String& Message)> OnError;

  TValueType ReadValue();
  TValueType NextValue();  // without consuming it
  bool EndOfList();        // the next byte is the end mark (not consumed)
  void ReadListEnd();      // consumes the end mark
  int64_t ReadInteger();   // any integer form
  bool ReadBoolean();
  String ReadString();     // vaString, vaLString or vaWString (as UTF-8)
  String ReadIdent();      // vaIdent, and vaFalse/vaTrue/vaNil/vaNull as their names
  double ReadFloat();      // vaExtended, integers, vaSingle, vaDate, vaCurrency
  Currency ReadCurrency();
  TDateTime ReadDate();
  String ReadBinary();
  // The variant tags: vaNull, vaList (a count, then the elements), the integer
  // forms up to 32 bits, vaExtended, vaString, vaFalse/vaTrue, vaLString,
  // vaNil (Empty), vaSingle, vaCurrency, vaDate, vaWString; any other tag is
  // a read error. Arrays nest at most 256 levels.
  Variant ReadVariant();
  String ReadShortString();
  // Skips one value of any kind.
  void SkipValue();

private:
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* Prop;
    String Name;
  };
  String ReadComponentRoot(TComponent* Root, const String& Name);
  void ReadChildren(TComponent* Parent, int Depth);
  void ResolveFixups();
  // Updated for every component told Updating, in the same order.
  void EndUpdating();
  TComponent* FRootComponent = nullptr;
  String FRootName;
  TComponent* FStateComponent = nullptr;  // the component whose ReadState runs
  std::vector<TComponent*> FCreated;      // made by this read, in order
  std::vector<TComponent*> FLoaded;       // read by this read, in order
  std::vector<TComponent*> FUpdated;      // existing ones read into, told Updating
  std::vector<TFixup> FFixups;
  void ReadProperty(TPersistent* Instance, const String& Path, int Depth);
  void ReadPublished(TPersistent* Instance, const TPropInfo* Prop, int Depth);
  void ReadCollection(TCollection* Collection, int Depth);
  Variant ReadVariantAt(int Depth);
  void ReadItemBegin();
  void SkipValueAt(int Depth);
  String FDefinedName;   // the defined property whose value comes next
  bool FDefinedDone = false;
};
