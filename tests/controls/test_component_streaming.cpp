#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FilterTestSupport.h"
#include "StreamBytes.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/Streaming.h"
#include "platform/rtl/StringList.h"

namespace {

enum TTint { ttRed, ttGreen, ttBlue };
const TTypeInfo* TypeInfo_TTint() {
  static const TTypeInfo t = MakeEnumTypeInfo("TTint", {"ttRed", "ttGreen", "ttBlue"});
  return &t;
}
const TTypeInfo* TypeInfo_TTints() {
  static const TTypeInfo t = MakeSetTypeInfo("TTints", TypeInfo_TTint());
  return &t;
}

class TFontish : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  String Name;
  int Size = 10;
};
const TClassInfo& TFontish::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TFontish> p;
    p.Str("Name", &TFontish::Name);
    p.Int("Size", &TFontish::Size, &TFontish::Size, 10);
    return p.Build("TFontish", &TPersistent::StaticClassInfo());
  }();
  return info;
}

class TColumn : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  String Caption;
  int Width = 0;
};
const TClassInfo& TColumn::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TColumn> p;
    p.Str("Caption", &TColumn::Caption);
    p.Int("Width", &TColumn::Width);
    return p.Build("TColumn", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

// A settings object with a property of every kind, a sub-object, a collection, a
// string list and two defined properties: the filter "Criteria" as binary data
// and "IsCaptionAssigned" as a Boolean.
class TViewSettings : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  TViewSettings()
      : Font(std::make_unique<TFontish>()),
        Columns(std::make_unique<TCollection>(TColumn::StaticClassInfo())),
        Lines(std::make_unique<TStringList>()),
        Criteria(std::make_unique<TTestCriteria>()) {}

  void DefineProperties(TFiler* Filer) override {
    Filer->DefineBinaryProperty(
        "Criteria", [this](TStream& s) { Criteria->ReadData(s); }, [this](TStream& s) { Criteria->WriteData(s); },
        !Criteria->IsEmpty());
    Filer->DefineProperty(
        "IsCaptionAssigned", [this](TReader& r) { IsCaptionAssigned = r.ReadBoolean(); },
        [this](TWriter& w) { w.WriteBoolean(IsCaptionAssigned); }, IsCaptionAssigned);
  }

  int Count = 0;
  int64_t Big = 0;
  bool Visible = true;
  TTint Tint = ttRed;
  uint32_t Tints = 0;
  double Ratio = 0;
  double Price = 0;
  TDateTime When = 0;
  String Caption;
  char Sep = ',';
  Variant Tag;
  std::unique_ptr<TFontish> Font;
  std::unique_ptr<TCollection> Columns;
  std::unique_ptr<TStringList> Lines;
  std::unique_ptr<TTestCriteria> Criteria;
  bool IsCaptionAssigned = false;
  String Computed() const { return "c" + Caption; }
};
const TClassInfo& TViewSettings::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TViewSettings> p;
    p.Int("Count", &TViewSettings::Count, &TViewSettings::Count, 0);
    p.Int64("Big", &TViewSettings::Big);
    p.Bool("Visible", &TViewSettings::Visible, &TViewSettings::Visible, 1);
    p.Enum("Tint", TypeInfo_TTint(), &TViewSettings::Tint, &TViewSettings::Tint, ttRed);
    p.Ordinal("Tints", TypeInfo_TTints(), &TViewSettings::Tints, &TViewSettings::Tints, 0);
    p.Double("Ratio", &TViewSettings::Ratio);
    p.Float("Price", TypeInfoCurrency(), &TViewSettings::Price, &TViewSettings::Price);
    p.DateTime("When", &TViewSettings::When);
    p.Str("Caption", &TViewSettings::Caption);
    p.Char("Sep", &TViewSettings::Sep, &TViewSettings::Sep);
    p.Var("Tag", &TViewSettings::Tag, &TViewSettings::Tag);
    p.Obj("Font", &TViewSettings::Font, nullptr, &TFontish::StaticClassInfo());
    p.Obj("Columns", &TViewSettings::Columns, nullptr, &TCollection::StaticClassInfo());
    p.Obj("Lines", &TViewSettings::Lines, nullptr, &TStringList::StaticClassInfo());
    p.Str("Computed", &TViewSettings::Computed, nullptr);
    return p.Build("TViewSettings", &TPersistent::StaticClassInfo());
  }();
  return info;
}

void Fill(TViewSettings& s) {
  s.Count = 70000;
  s.Big = int64_t(1) << 40;
  s.Visible = false;
  s.Tint = ttBlue;
  s.Tints = (1u << ttRed) | (1u << ttBlue);
  s.Ratio = 0.1;
  s.Price = 12.3456;
  s.When = 45000.25;
  s.Caption = String(300, 'c');
  s.Sep = ';';
  s.Tag = Variant::ArrayOf({1, String("x")});
  s.Font->Name = "DejaVu Sans";
  s.Font->Size = 12;
  static_cast<TColumn*>(s.Columns->Add())->Caption = "Site";
  auto* c2 = static_cast<TColumn*>(s.Columns->Add());
  c2->Caption = "State";
  c2->Width = 80;
  s.Lines->Add("one");
  s.Lines->Add("two");
  s.Criteria->Add(nullptr, "A", foEqual, Variant(5));
  s.IsCaptionAssigned = true;
}

String Stored(const TPersistent& obj, const String& name = "View") {
  TMemoryStream m;
  TWriter(m).WriteRootObject(&obj, name);
  return m.DataString();
}

}  // namespace

TEST(ComponentStreaming, DefaultsAreNotWritten) {
  TViewSettings s;
  s.Lines.reset(new TStringList);
  String bytes = Stored(s, "");
  // Signature, class name, empty object name; the character (it has no
  // default), the empty collection, the empty "Strings" list; the end mark.
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  EXPECT_EQ(HexOf(m),
            "51 4D 4F 31 0D 54 56 69 65 77 53 65 74 74 69 6E 67 73 00 "
            "03 53 65 70 06 01 2C "
            "07 43 6F 6C 75 6D 6E 73 0E 00 "
            "0D 4C 69 6E 65 73 2E 53 74 72 69 6E 67 73 01 02 00 "
            "00");
}

TEST(ComponentStreaming, EveryKindRoundTrips) {
  TViewSettings a;
  Fill(a);
  String bytes = Stored(a);
  TViewSettings b;
  TStringStream in(bytes);
  TReader reader(in);
  EXPECT_EQ(reader.ReadRootObject(&b), "View");
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(b.Count, 70000);
  EXPECT_EQ(b.Big, int64_t(1) << 40);
  EXPECT_FALSE(b.Visible);
  EXPECT_EQ(b.Tint, ttBlue);
  EXPECT_EQ(b.Tints, a.Tints);
  EXPECT_EQ(b.Ratio, 0.1);
  EXPECT_EQ(b.Price, 12.3456);
  EXPECT_EQ(b.When, 45000.25);
  EXPECT_EQ(b.Caption, a.Caption);
  EXPECT_EQ(b.Sep, ';');
  EXPECT_EQ(b.Tag.VType(), varArray | varVariant);
  EXPECT_EQ(VarArrayItem(b.Tag, 1).AsString(), "x");
  EXPECT_EQ(b.Font->Name, "DejaVu Sans");
  EXPECT_EQ(b.Font->Size, 12);
  ASSERT_EQ(b.Columns->Count(), 2);
  EXPECT_EQ(static_cast<TColumn*>(b.Columns->Items(1))->Caption, "State");
  EXPECT_EQ(static_cast<TColumn*>(b.Columns->Items(1))->Width, 80);
  EXPECT_EQ(b.Lines->CommaText(), "one,two");
  EXPECT_EQ(b.Criteria->GetFilterText(), "(A = 5)");
  EXPECT_TRUE(b.IsCaptionAssigned);
  EXPECT_EQ(Stored(b), bytes);  // and writes the same bytes again
}

TEST(ComponentStreaming, ReadingReplacesCollectionsAndLists) {
  TViewSettings a;
  Fill(a);
  String bytes = Stored(a);
  TViewSettings b;
  b.Columns->Add();
  b.Columns->Add();
  b.Columns->Add();
  b.Lines->Add("old");
  TStringStream in(bytes);
  TReader(in).ReadRootObject(&b);
  EXPECT_EQ(b.Columns->Count(), 2);
  EXPECT_EQ(b.Lines->Count(), 2);
}

TEST(ComponentStreaming, UnknownPropertiesAndClasses) {
  TViewSettings a;
  a.Count = 3;
  a.Caption = "x";
  String bytes = Stored(a);
  // A stream of another class is refused; a descendant reads its ancestor's stream.
  TFontish font;
  TStringStream in1(bytes);
  try {
    TReader(in1).ReadRootObject(&font);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Invalid stream format");
  }
  // A property the object lacks raises, unless the error handler skips it.
  String renamed = bytes;
  size_t at = renamed.find("Count");
  renamed.replace(at, 5, "Cnt_x");
  TViewSettings b;
  TStringStream in2(renamed);
  try {
    TReader(in2).ReadRootObject(&b);
    ADD_FAILURE();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Property Cnt_x does not exist");
  }
  TViewSettings c;
  TStringStream in3(renamed);
  TReader reader(in3);
  std::vector<String> errors;
  reader.OnError = [&](const String& m) {
    errors.push_back(m);
    return true;
  };
  reader.ReadRootObject(&c);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(c.Count, 0);
  EXPECT_EQ(c.Caption, "x");
}

TEST(ComponentStreaming, DamagedStreamsEndInReadError) {
  TViewSettings a;
  Fill(a);
  String bytes = Stored(a);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TStringStream in(bytes.substr(0, n));
    TViewSettings b;
    EXPECT_THROW(TReader(in).ReadRootObject(&b), EReadError) << n;
  }
  // A wrong value type for a property.
  TViewSettings v;
  v.Count = 1;
  String s = Stored(v);
  size_t at = s.find("Count") + 5;
  s[at] = char(vaString);  // "Count" followed by a text of length 1
  TStringStream in(s);
  EXPECT_THROW(TReader(in).ReadRootObject(&v), EReadError);
}

TEST(ComponentStreaming, ValuesOfTheWrongKindAreInvalidPropertyValues) {
  // Values that convert to nothing the property can hold, found by fuzzing:
  // elements of a string list without a text form.
  for (const Variant& bad : {Variant::ArrayOf({Variant::ArrayOf({1})}), Variant::ArrayOf({Variant::FromDate(1e300)}),
                             Variant(String("not a list"))}) {
    TMemoryStream m;
    m.WriteBuffer("QMO1", 4);
    TWriter w(m);
    w.WriteShortString("TViewSettings");
    w.WriteShortString("");
    w.WriteShortString("Lines.Strings");
    w.WriteVariant(bad);
    w.WriteListEnd();
    m.SetPosition(0);
    TViewSettings s;
    try {
      TReader(m).ReadRootObject(&s);
      ADD_FAILURE();
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Invalid property value");
    }
  }
}

TEST(ComponentStreaming, AFloatPropertySavesTheSameBytesAgain) {
  // A property stored as a NaN (a single with a payload, or an extended one)
  // keeps its bytes through every later save; an extended encoding that no
  // writer makes is refused rather than changed.
  struct Case {
    const char* value;  // the tagged value of "Ratio", in hex
    bool valid;
  } cases[] = {
      {"0F 00 00 FF FF", true},
      {"05 00 00 00 00 00 00 00 FF FF FF", true},
      {"11 01 00 00 00 00 00 F0 7F", true},
      {"05 00 00 00 00 00 00 00 40 FF 7F", false},  // pseudo-NaN
      {"05 00 00 00 00 00 00 00 00 FF FF", false},  // pseudo-infinity
      {"05 00 00 00 00 00 00 00 40 FF 3F", false},  // unnormal
      {"05 00 00 00 00 00 00 00 80 00 00", false},  // pseudo-denormal
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    m.WriteBuffer("QMO1", 4);
    TWriter w(m);
    w.WriteShortString("TViewSettings");
    w.WriteShortString("");
    w.WriteShortString("Ratio");
    auto value = StreamOf(c.value);
    m.CopyFrom(*value, value->Size());
    w.WriteListEnd();
    m.SetPosition(0);
    TViewSettings s;
    if (!c.valid) {
      try {
        TReader(m).ReadRootObject(&s);
        ADD_FAILURE() << c.value;
      } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Invalid property value") << c.value;
      }
      continue;
    }
    TReader(m).ReadRootObject(&s);
    EXPECT_TRUE(std::isnan(s.Ratio)) << c.value;
    String once = Stored(s);
    TStringStream back(once);
    TViewSettings again;
    TReader(back).ReadRootObject(&again);
    EXPECT_EQ(Stored(again), once) << c.value;
  }
}

TEST(ComponentStreaming, ACharacterPropertyHoldsOneByteOrdinal) {
  // Any byte of a char member writes as its code point and reads back to the
  // same byte; a stored character beyond a byte is an invalid property value.
  for (int ord : {0, 0x61, 0x7F, 0x80, 0xE9, 0xFF}) {
    TViewSettings a;
    a.Sep = char(ord);
    String once = Stored(a);
    TStringStream in(once);
    TViewSettings b;
    TReader(in).ReadRootObject(&b);
    EXPECT_EQ(uint8_t(b.Sep), ord);
    EXPECT_EQ(Stored(b), once) << ord;
  }
  for (const char* text : {"\xC4\x81", "\xD6\xD6", "\xFF\xBF\xBF\xBD", "\xF0\x9F\x98\x80"}) {
    TMemoryStream m;
    m.WriteBuffer("QMO1", 4);
    TWriter w(m);
    w.WriteShortString("TViewSettings");
    w.WriteShortString("");
    w.WriteShortString("Sep");
    w.WriteString(text);
    w.WriteListEnd();
    m.SetPosition(0);
    TViewSettings s;
    try {
      TReader(m).ReadRootObject(&s);
      ADD_FAILURE() << text;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Invalid property value");
    }
  }
}

TEST(ComponentStreaming, PrimitivesAndVariants) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteInteger(100);
  w.WriteInteger(-200);
  w.WriteInteger(int64_t(1) << 33);
  w.WriteString("ab");
  w.WriteIdent("ttBlue");
  w.WriteFloat(1.5);
  w.WriteVariant(Variant::ArrayOf({1, String("x")}));
  EXPECT_EQ(HexOf(m),
            "02 64 03 38 FF 13 00 00 00 00 02 00 00 00 06 02 61 62 07 06 74 74 42 6C 75 65 "
            "05 00 00 00 00 00 00 00 C0 FF 3F 01 02 02 02 01 06 01 78");
  m.SetPosition(0);
  TReader r(m);
  EXPECT_EQ(r.ReadInteger(), 100);
  EXPECT_EQ(r.ReadInteger(), -200);
  EXPECT_EQ(r.ReadInteger(), int64_t(1) << 33);
  EXPECT_EQ(r.ReadString(), "ab");
  EXPECT_EQ(r.NextValue(), vaIdent);
  EXPECT_EQ(r.ReadIdent(), "ttBlue");
  EXPECT_EQ(r.ReadFloat(), 1.5);
  Variant v = r.ReadVariant();
  EXPECT_EQ(VarArrayHighBound(v, 1), 1);
  EXPECT_THROW(r.ReadInteger(), EReadError);
}

TEST(ComponentStreaming, FilterCriteriaSettingsArePublished) {
  TTestCriteria a;
  a.SetOptions({fcoCaseInsensitive, fcoSoftCompare});
  a.SetMaxValueListCount(12);
  a.SetPercentWildcard('*');
  TMemoryStream m;
  TWriter(m).WriteRootObject(&a);
  m.SetPosition(0);
  TTestCriteria b;
  TReader(m).ReadRootObject(&b);
  EXPECT_EQ(b.Options(), a.Options());
  EXPECT_EQ(b.MaxValueListCount(), 12);
  EXPECT_EQ(b.PercentWildcard(), '*');
  EXPECT_EQ(b.UnderscoreWildcard(), '_');
  EXPECT_EQ(GetSetProp(&b, "Options", true), "[fcoCaseInsensitive,fcoSoftCompare]");
}
