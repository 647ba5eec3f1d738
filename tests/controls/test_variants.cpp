#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "StreamBytes.h"
#include "controls/qcVariants.h"
#include "platform/rtl/Streaming.h"

namespace {
Variant Str(const char* s) { return Variant(String(s)); }

String Written(const Variant& v) {
  TMemoryStream s;
  WriteTaggedVariant(s, v);
  return HexOf(s);
}

Variant ReadBack(const String& hex) {
  auto s = StreamOf(hex);
  Variant v;
  ReadTaggedVariant(*s, v);
  EXPECT_EQ(s->Position(), s->Size()) << "reads exactly the value's bytes";
  return v;
}
}  // namespace

TEST(qcVariants, CompareEdgeCases) {
  struct Case {
    Variant a, b;
    int expected;
  } cases[] = {
      {Variant(), Variant(), -1},                 // Empty against Empty: -1 both ways
      {Variant(5), Variant(), -1},
      {Variant(), Variant(5), -1},
      {Variant::Null(), Variant::Null(), 0},
      {Variant::Null(), Variant(5), -1},
      {Variant(5), Variant::Null(), 1},
      {Str("abc"), Variant(1), -1},                // conversion error swallowed
      {Variant(1), Str("abc"), -1},
      {Str("10"), Variant(9), 1},                  // text against integer: as reals
      {Str("abc"), Str("abd"), -1},
      {Str("ab"), Str("abc"), -1},                 // a prefix is less
      {Str("B"), Str("a"), -1},                    // case-sensitive, byte order
      {Str("\xC3\xA9"), Str("z"), 1},              // bytes compare unsigned
      {Variant(true), Variant(-1), 0},
      {Variant(false), Variant(true), -1},
      {Variant::FromCurrency(15000), Variant(1.5), 0},
      {Variant::FromDate(45000.5), Variant(45000), 1},
      {Variant::ArrayOf({1, 2, 3}), Variant::ArrayOf({1, 2}), 1},
      {Variant::ArrayOf({1, 5}), Variant::ArrayOf({1, 2}), 1},
      {Variant::ArrayOf({1, 2}), Variant::ArrayOf({1, 2}), 0},
      {Variant::ArrayOf({1}), Variant(7), 1},
      {Variant(7), Variant::ArrayOf({1}), -1},
      {Variant::ArrayOf({}), Variant::ArrayOf({}), 0},
  };
  int i = 0;
  for (auto& c : cases) {
    EXPECT_EQ(qcVarCompare(c.a, c.b), c.expected) << "case " << i;
    ++i;
  }
  // The difference of the upper bounds is not clipped.
  EXPECT_EQ(qcVarCompare(Variant::ArrayOf({1, 2, 3, 4}), Variant::ArrayOf({1})), 3);
}

TEST(qcVariants, ArraysWithOtherLowBoundsCompareByPosition) {
  Variant a = Variant::CreateArray({1, 2}, varVariant);  // [1..2]
  VarArrayItem(a, 1) = Variant(7);
  VarArrayItem(a, 2) = Variant(8);
  Variant b = Variant::CreateArray({0, 2}, varVariant);  // [0..2]: same upper bound, one more element
  VarArrayItem(b, 0) = Variant(7);
  VarArrayItem(b, 1) = Variant(9);
  EXPECT_EQ(qcVarCompare(a, b), -1);
  EXPECT_EQ(qcVarCompare(b, a), 1);
}

TEST(qcVariants, PlainComparisonRaisesWhereTheClassesCannotMeet) {
  EXPECT_THROW(VarCompare(Variant(), Variant(1)), EVariantError);
  EXPECT_THROW(VarCompare(Variant(int64_t(5)), Variant(1)), EVariantError);  // Int64 is not comparable
  EXPECT_THROW(VarCompare(Str("x"), Variant(1)), EVariantError);
  EXPECT_EQ(VarCompare(Variant::Null(), Variant::Null()), 0);
  EXPECT_EQ(VarCompare(Str("True"), Variant(true)), 0);  // text against Boolean: as Booleans
  // Text is read at extended precision, so '0.1' is not the double 0.1.
  EXPECT_NE(VarCompare(Str("0.1"), Variant(0.1)), 0);
  EXPECT_EQ(VarCompare(Str("0.5"), Variant(0.5)), 0);
}

TEST(qcVariants, EqualsAndEqualsExact) {
  EXPECT_TRUE(qcVarEquals(Variant(true), Variant(-1)));
  EXPECT_FALSE(qcVarEqualsExact(Variant(true), Variant(-1)));
  EXPECT_TRUE(qcVarEqualsExact(Variant(true), Str("True")));
  EXPECT_TRUE(qcVarEqualsExact(Variant(3), Variant(3.0)));
  EXPECT_FALSE(qcVarEqualsExact(Variant(true), Variant::Null()));
  Variant b(true);
  b.SetByRef(true);  // a by-reference Boolean does not switch to the text form
  EXPECT_TRUE(qcVarEqualsExact(b, Variant(-1)));
}

TEST(qcVariants, KindsFollowReferences) {
  Variant date = Variant::FromDate(1.5);
  Variant ref = Variant::RefTo(date);
  Variant refRef = Variant::RefTo(ref);
  EXPECT_EQ(refRef.VType(), varByRef | varVariant);
  EXPECT_TRUE(qcVarIsDate(refRef));
  EXPECT_FALSE(qcVarIsNumeric(refRef));
  EXPECT_TRUE(qcVarIsNumeric(Variant(true)));
  EXPECT_TRUE(qcVarIsNumeric(Variant::FromCurrency(1)));
  EXPECT_FALSE(qcVarIsNumeric(Variant(int64_t(1))));
  EXPECT_TRUE(qcVarIsString(Variant(std::u16string(u"x"))));
  EXPECT_TRUE(qcVarIsSoftNull(Str("")));
  EXPECT_TRUE(qcVarIsSoftNull(Variant::Null()));
  EXPECT_FALSE(qcVarIsSoftNull(Variant()));
  EXPECT_FALSE(qcVarIsSoftNull(Str(" ")));
  Variant empty = Str("");
  EXPECT_TRUE(qcVarIsSoftNull(Variant::RefTo(empty)));
  EXPECT_EQ(qcVarCompare(Variant::RefTo(date), Variant::FromDate(1.5)), 0);
}

TEST(qcVariants, ArrayHelpers) {
  Variant between;
  qcVarBetweenArrayCreate(Variant(1), Str("z"), between);
  ASSERT_EQ(VarArrayLowBound(between, 1), 0);
  ASSERT_EQ(VarArrayHighBound(between, 1), 1);
  EXPECT_EQ(VarArrayItem(between, 1).AsString(), "z");
  Variant list;
  qcVarListArrayCreate(Variant(7), list);
  qcVarListArrayAddValue(list, Variant(8));
  qcVarListArrayAddValue(list, Variant::Null());
  ASSERT_EQ(VarArrayHighBound(list, 1), 2);
  EXPECT_EQ(VarArrayItem(list, 0).AsInteger(), 7);
  EXPECT_EQ(VarArrayItem(list, 1).AsInteger(), 8);
  EXPECT_TRUE(VarArrayItem(list, 2).IsNull());
}

TEST(qcVariants, WritesTheTaggedFormByteForByte) {
  struct Case {
    Variant v;
    const char* bytes;
  } cases[] = {
      {Variant(100), "02 64"},
      {Variant(-200), "03 38 FF"},
      {Variant(70000), "04 70 11 01 00"},
      {Variant::FromInt(varByte, 200), "03 C8 00"},
      {Variant::FromInt(varSmallint, -1), "02 FF"},
      {Str("ab"), "06 02 61 62"},
      {Variant(true), "09"},
      {Variant(false), "08"},
      {Variant::Null(), "00"},
      {Variant(), "0D"},
      {Variant::ArrayOf({1, Str("x")}), "01 02 02 02 01 06 01 78"},
      {Variant(1.5), "05 00 00 00 00 00 00 00 C0 FF 3F"},
      {Variant(-2.0), "05 00 00 00 00 00 00 00 80 00 C0"},
      {Variant(0.0), "05 00 00 00 00 00 00 00 00 00 00"},
      {Variant(1.5f), "0F 00 00 C0 3F"},
      {Variant::FromCurrency(15000), "10 98 3A 00 00 00 00 00 00"},
      {Variant::FromDate(2.5), "11 00 00 00 00 00 00 04 40"},
      {Variant(std::u16string(u"A\u00e9")), "12 02 00 00 00 41 00 E9 00"},
      {Variant(int64_t(5)), "06 01 35"},  // other codes are written as text
      {Variant::FromInt(varWord, 7), "06 01 37"},
  };
  for (auto& c : cases) EXPECT_EQ(Written(c.v), c.bytes) << VarTypeAsText(c.v.VType());

  String long256(256, 'q');
  EXPECT_EQ(Written(Variant(long256)).substr(0, 14), "0C 00 01 00 00");
  String long255(255, 'q');
  EXPECT_EQ(Written(Variant(long255)).substr(0, 5), "06 FF");
  Variant byRef(5);
  byRef.SetByRef(true);
  EXPECT_EQ(Written(byRef), "02 05");
  Variant target(300);
  EXPECT_EQ(Written(Variant::RefTo(target)), "03 2C 01");
}

TEST(qcVariants, ExtendedEncodingAgreesWithTheHardwareFormat) {
#if defined(__x86_64__) || defined(__i386__)
  for (double d : {1.0, -3.25, 1e-310, 1.7976931348623157e308, 0.1, 123456789.125, -0.0}) {
    uint8_t ours[10];
    DoubleToExtended(d, ours);
    long double ld = d;
    uint8_t hw[16] = {};
    std::memcpy(hw, &ld, sizeof ld < 16 ? sizeof ld : 16);
    EXPECT_EQ(std::memcmp(ours, hw, 10), 0) << d;
    EXPECT_EQ(ExtendedToDouble(ours), d);
  }
#endif
  uint8_t inf[10];
  DoubleToExtended(INFINITY, inf);
  EXPECT_TRUE(std::isinf(ExtendedToDouble(inf)));
  uint8_t nan[10];
  DoubleToExtended(NAN, nan);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
  // An extended value beyond the double range reads as infinity, a tiny one as 0.
  uint8_t big[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F};
  EXPECT_TRUE(std::isinf(ExtendedToDouble(big)));
  uint8_t tiny[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00};
  EXPECT_EQ(ExtendedToDouble(tiny), 0.0);
}

TEST(qcVariants, ReadsEveryTagAndWritesTheSameBytesAgain) {
  const char* streams[] = {
      "00", "02 FF", "03 38 FF", "04 70 11 01 00", "05 00 00 00 00 00 00 00 C0 FF 3F", "06 02 61 62", "08", "09",
      "0C 03 00 00 00 61 62 63", "0D", "0F 00 00 C0 3F", "10 98 3A 00 00 00 00 00 00",
      "11 00 00 00 00 00 00 04 40", "12 02 00 00 00 41 00 00 D8",  // an unpaired surrogate survives
      "01 02 02 02 01 06 01 78", "01 02 02 00 01 02 01 02 01", "01 02 00",
  };
  for (const char* hex : streams) {
    Variant v = ReadBack(hex);
    String again = Written(v);
    if (String(hex).rfind("0C", 0) == 0)
      EXPECT_EQ(again, "06 03 61 62 63");  // a short long-string is written in the short form
    else
      EXPECT_EQ(again, hex);
  }
  EXPECT_EQ(ReadBack("02 FF").VType(), varSmallint);
  EXPECT_EQ(ReadBack("02 FF").AsInteger(), -1);
  EXPECT_EQ(ReadBack("04 00 00 00 00").VType(), varInteger);
  EXPECT_EQ(ReadBack("05 00 00 00 00 00 00 00 C0 FF 3F").AsDouble(), 1.5);
  EXPECT_EQ(ReadBack("12 01 00 00 00 41 00").VType(), varOleStr);
  Variant a = ReadBack("01 02 02 02 01 06 01 78");
  ASSERT_TRUE(a.IsArray());
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayItem(a, 0).VType(), varSmallint);
  EXPECT_EQ(VarArrayItem(a, 1).VType(), varString);
  EXPECT_EQ(VarArrayItem(a, 1).AsString(), "x");
  // A count tag other than 2 or 3 is followed by 4 bytes, whatever the tag.
  EXPECT_EQ(VarArrayHighBound(ReadBack("01 09 01 00 00 00 0D"), 1), 0);
}

TEST(qcVariants, MultiDimensionalArraysAreNotWritten) {
  TMemoryStream s;
  EXPECT_THROW(WriteTaggedVariant(s, Variant::CreateArray({0, 1, 0, 1}, varVariant)), EWriteError);
  EXPECT_EQ(s.Size(), 0);
}

TEST(qcVariants, DamagedStreamsEndInReadError) {
  String deep;
  for (int i = 0; i < 300; ++i) deep += "01 02 01 ";
  deep += "0D";
  String deepEnough;
  for (int i = 0; i < 256; ++i) deepEnough += "01 02 01 ";
  deepEnough += "0D";
  const String damaged[] = {
      "",                          // nothing at all
      "07", "0A", "0B", "0E", "13", "FF",  // tags outside the table
      "02", "03 01", "04 01 02 03", "05 00 00", "0F 00", "10 00", "11 00",  // truncated payloads
      "06 05 61 62",               // short text shorter than its length
      "0C FF FF FF 7F 61",         // huge length
      "0C FF FF FF FF",            // negative length
      "12 FF FF FF 3F 41 00",      // huge wide length
      "12 FE FF FF FF",            // negative wide length
      "01 04 FF FF FF 7F 0D 0D",   // huge element count
      "01 04 FF FF FF FF",         // negative element count
      "01 02 03 02 01",            // fewer elements than counted
      "01 02 01 07",               // bad tag inside an array
      deep,                        // nesting beyond 256 levels
  };
  for (const String& hex : damaged) {
    auto s = StreamOf(hex);
    Variant v;
    try {
      ReadTaggedVariant(*s, v);
      ADD_FAILURE() << "no error for " << hex;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << hex;
    }
  }
  Variant v = ReadBack(deepEnough);  // 256 levels are fine
  EXPECT_TRUE(v.IsArray());
}

TEST(qcVariants, StreamPrimitivesAreLittleEndian) {
  TMemoryStream s;
  WriteStreamBoolean(s, true);
  WriteStreamByte(s, 0xAB);
  WriteStreamSmallint(s, -2);
  WriteStreamWord(s, 0x1234);
  WriteStreamInteger(s, -1);
  WriteStreamInt64(s, 0x0102030405060708LL);
  WriteStreamFloat(s, 1.0);
  WriteStreamAnsiString(s, "hi");
  WriteStreamWideString(s, u"h");
  EXPECT_EQ(HexOf(s),
            "01 AB FE FF 34 12 FF FF FF FF 08 07 06 05 04 03 02 01 00 00 00 00 00 00 F0 3F "
            "02 00 00 00 68 69 01 00 00 00 68 00");
  s.SetPosition(0);
  EXPECT_TRUE(ReadStreamBoolean(s));
  EXPECT_EQ(ReadStreamByte(s), 0xAB);
  EXPECT_EQ(ReadStreamSmallint(s), -2);
  EXPECT_EQ(ReadStreamWord(s), 0x1234);
  EXPECT_EQ(ReadStreamInteger(s), -1);
  EXPECT_EQ(ReadStreamInt64(s), 0x0102030405060708LL);
  EXPECT_EQ(ReadStreamFloat(s), 1.0);
  EXPECT_EQ(ReadStreamAnsiString(s), "hi");
  EXPECT_EQ(ReadStreamWideString(s), u"h");
  EXPECT_THROW(ReadStreamByte(s), EReadError);
  auto two = StreamOf("05");
  EXPECT_TRUE(ReadStreamBoolean(*two));  // any non-zero byte is True
}

TEST(qcVariants, ConversionsAsTheClassLibraryDoesThem) {
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // banker's rounding
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant::FromCurrency(25000).AsInteger(), 2);
  EXPECT_EQ(Variant::FromCurrency(35000).AsInteger(), 4);
  EXPECT_EQ(Variant::FromCurrency(-25000).AsInteger(), -2);
  EXPECT_EQ(Str("1.25").AsCurrency(), 12500);
  EXPECT_EQ(Variant(7).AsCurrency(), 70000);
  EXPECT_TRUE(Str("true").AsBoolean());
  EXPECT_FALSE(Str("0").AsBoolean());
  EXPECT_THROW(Str("maybe").AsBoolean(), EVariantError);
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(VarToStr(Variant::Null()), "");
  Variant n = Variant::Null();
  EXPECT_EQ(VarToStr(Variant::RefTo(n)), "");
  Variant i(42);
  EXPECT_EQ(Variant::RefTo(i).AsInteger(), 42);
  EXPECT_EQ(Variant::RefTo(i).AsString(), "42");
  Variant inlineRef(9);
  inlineRef.SetByRef(true);
  EXPECT_EQ(inlineRef.AsInteger(), 9);
  // Locale-dependent text goes through FormatSettings.
  TFormatSettings saved = FormatSettings();
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(Str("1,5").AsDouble(), 1.5);
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");
  EXPECT_EQ(VarCompare(Str("1,5"), Variant(1.5)), 0);
  FormatSettings() = saved;
}
