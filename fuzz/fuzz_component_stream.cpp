// The component stream reader on untrusted bytes (stored settings): any input
// either reads into the object or ends in EReadError; whatever was read writes
// a stream that reads back to the same bytes.
// fuzz-link: qm_rtl
#include <cstdlib>
#include <memory>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/Streaming.h"
#include "platform/rtl/StringList.h"

namespace {
enum TMode { mdOne, mdTwo, mdThree };
const TTypeInfo* TypeInfo_TMode() {
  static const TTypeInfo t = MakeEnumTypeInfo("TMode", {"mdOne", "mdTwo", "mdThree"});
  return &t;
}
const TTypeInfo* TypeInfo_TModes() {
  static const TTypeInfo t = MakeSetTypeInfo("TModes", TypeInfo_TMode());
  return &t;
}

class TEntry : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  String Text;
  std::unique_ptr<TCollection> Children;  // collections inside collection items
  TEntry();
};

const TClassInfo& TEntry::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TEntry> p;
    p.Str("Text", &TEntry::Text);
    p.Obj("Children", &TEntry::Children, nullptr, &TCollection::StaticClassInfo());
    return p.Build("TEntry", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}
TEntry::TEntry() : Children(std::make_unique<TCollection>(TEntry::StaticClassInfo())) {}

class TSettings : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  int Number = 0;
  int64_t Big = 0;
  bool Flag = false;
  TMode Mode = mdOne;
  uint32_t Modes = 0;
  double Real = 0;
  double Money = 0;
  TDateTime When = 0;
  String Text;
  char Letter = 'a';
  Variant Value;
  std::unique_ptr<TCollection> Entries = std::make_unique<TCollection>(TEntry::StaticClassInfo());
  std::unique_ptr<TStringList> Lines = std::make_unique<TStringList>();
  String Blob;
  void DefineProperties(TFiler* Filer) override {
    Filer->DefineBinaryProperty(
        "Blob", [this](TStream& s) { Blob = static_cast<TMemoryStream&>(s).DataString(); },
        [this](TStream& s) { s.WriteString(Blob); }, !Blob.empty());
  }
};

const TClassInfo& TSettings::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TSettings> p;
    p.Int("Number", &TSettings::Number);
    p.Int64("Big", &TSettings::Big);
    p.Bool("Flag", &TSettings::Flag);
    p.Enum("Mode", TypeInfo_TMode(), &TSettings::Mode);
    p.Ordinal("Modes", TypeInfo_TModes(), &TSettings::Modes, &TSettings::Modes);
    p.Double("Real", &TSettings::Real);
    p.Float("Money", TypeInfoCurrency(), &TSettings::Money, &TSettings::Money);
    p.DateTime("When", &TSettings::When);
    p.Str("Text", &TSettings::Text);
    p.Char("Letter", &TSettings::Letter, &TSettings::Letter);
    p.Var("Value", &TSettings::Value, &TSettings::Value);
    p.Obj("Entries", &TSettings::Entries, nullptr, &TCollection::StaticClassInfo());
    p.Obj("Lines", &TSettings::Lines, nullptr, &TStringList::StaticClassInfo());
    return p.Build("TSettings", &TPersistent::StaticClassInfo());
  }();
  return info;
}

String Write(const TSettings& s) {
  TMemoryStream m;
  TWriter(m).WriteRootObject(&s, "S");
  return m.DataString();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  if (size) in.WriteBuffer(data, int64_t(size));
  in.SetPosition(0);
  TSettings s;
  try {
    TReader reader(in);
    reader.OnError = [](const String&) { return true; };
    reader.ReadRootObject(&s);
  } catch (const EReadError&) {
  }
  String once = Write(s);
  TStringStream back(once);
  TSettings again;
  TReader(back).ReadRootObject(&again);
  if (Write(again) != once) std::abort();
  return 0;
}
