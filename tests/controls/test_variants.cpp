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

namespace {
struct TExtendedBytes {
  uint8_t b[10];
};

// Ten bytes from the 64-bit significand (integer bit included) and the sign and exponent.
TExtendedBytes ExtendedOf(uint64_t mant, uint16_t signExp) {
  TExtendedBytes x;
  for (int i = 0; i < 8; ++i) x.b[i] = uint8_t(mant >> (8 * i));
  x.b[8] = uint8_t(signExp);
  x.b[9] = uint8_t(signExp >> 8);
  return x;
}

uint64_t BitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

double DoubleOfBits(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}
}  // namespace

TEST(qcVariants, ExtendedEncodingAgreesWithTheHardwareFormat) {
  const double doubles[] = {
      1.0, -3.25, 1e-310, 1.7976931348623157e308, 0.1, 123456789.125, -0.0, INFINITY, -INFINITY,
      DoubleOfBits(0x7FF8000000000000ull),   // the default quiet NaN
      DoubleOfBits(0xFFFFE00000000000ull),   // a negative NaN with a payload (a single NaN widened)
      DoubleOfBits(0x7FF8000000000001ull),   // the lowest payload bit
      DoubleOfBits(0x7FF0000000000001ull),   // signalling: quietened, payload kept
  };
  // Values with more precision than a double, and NaNs of the wider format.
  const TExtendedBytes extendeds[] = {
      ExtendedOf(0x8000000000000400ull, 0x3FFF),  // 1 + 2^-53: a tie, to even
      ExtendedOf(0x8000000000000C00ull, 0x3FFF),  // a tie, to even upwards
      ExtendedOf(0x8000000000000401ull, 0xBFFF),  // just above a tie
      ExtendedOf(0x8000000000000008ull, 0x3BCC),  // just above half the least subnormal
      ExtendedOf(0xC000000000000000ull, 0x3BCD),  // 1.5 times the least subnormal
      ExtendedOf(0xFFFFFFFFFFFFFFFFull, 0x43FE),  // rounds up beyond the largest double
      ExtendedOf(0x8000000000000000ull, 0x0001),  // the least normal: far below any double
      ExtendedOf(0x0000000000000001ull, 0x8000),  // a denormal
      ExtendedOf(0xC000000000000001ull, 0x7FFF),  // payload bits below a double's
      ExtendedOf(0xFFFFFFFFFFFFFFFFull, 0xFFFF),
      ExtendedOf(0x8000000000000800ull, 0x7FFF),  // signalling
  };
  for (double d : doubles) {
    uint8_t ours[10];
    DoubleToExtended(d, ours);
    EXPECT_EQ(BitsOf(ExtendedToDouble(ours)), BitsOf(d) | (std::isnan(d) ? 0x0008000000000000ull : 0)) << d;
#if defined(__x86_64__) || defined(__i386__)
    long double ld = d;
    uint8_t hw[sizeof(long double)] = {};
    std::memcpy(hw, &ld, sizeof ld);
    EXPECT_EQ(std::memcmp(ours, hw, 10), 0) << std::hex << BitsOf(d);
#endif
  }
#if defined(__x86_64__) || defined(__i386__)
  for (const TExtendedBytes& x : extendeds) {
    long double ld = 0;
    std::memcpy(&ld, x.b, 10);
    EXPECT_EQ(BitsOf(ExtendedToDouble(x.b)), BitsOf(double(ld))) << std::hex << BitsOf(double(ld));
  }
#endif
  // Without the hardware to ask: the cases that a double rounding would get wrong.
  EXPECT_EQ(ExtendedToDouble(extendeds[3].b), 4.9406564584124654e-324);
  EXPECT_EQ(ExtendedToDouble(extendeds[4].b), 2 * 4.9406564584124654e-324);
  EXPECT_TRUE(std::isinf(ExtendedToDouble(extendeds[5].b)));
  EXPECT_EQ(BitsOf(ExtendedToDouble(extendeds[7].b)), BitsOf(-0.0));
}

TEST(qcVariants, ExtendedEncodingsNoWriterMakesAreRefused) {
  // The integer bit must be set exactly when the exponent is not zero.
  struct Case {
    const char* what;
    TExtendedBytes x;
  } cases[] = {
      {"pseudo-infinity", ExtendedOf(0, 0x7FFF)},
      {"negative pseudo-infinity", ExtendedOf(0, 0xFFFF)},
      {"pseudo-NaN", ExtendedOf(0x4000000000000000ull, 0x7FFF)},
      {"pseudo-NaN with a low payload", ExtendedOf(0x0000000000000001ull, 0xFFFF)},
      {"unnormal", ExtendedOf(0x4000000000000000ull, 0x3FFF)},
      {"unnormal zero", ExtendedOf(0, 0x3FFF)},
      {"largest unnormal", ExtendedOf(0x7FFFFFFFFFFFFFFFull, 0x7FFE)},
      {"pseudo-denormal", ExtendedOf(0x8000000000000000ull, 0x0000)},
      {"negative pseudo-denormal", ExtendedOf(0xFFFFFFFFFFFFFFFFull, 0x8000)},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ExtendedToDouble(c.x.b), EReadError) << c.what;
    // Tagged as a variant, whether alone or inside an array.
    for (String prefix : {String(1, char(vaExtended)), String("\x01\x02\x02\x02\x01\x05", 6)}) {
      TMemoryStream s;
      s.WriteBuffer(prefix.data(), int64_t(prefix.size()));
      s.WriteBuffer(c.x.b, 10);
      s.SetPosition(0);
      Variant v;
      EXPECT_THROW(ReadTaggedVariant(s, v), EReadError) << c.what;
    }
  }
}

TEST(qcVariants, NaNsReadBackToTheBytesTheyWereWrittenAs) {
  // A NaN from any source (a single, a date, an extended with a payload) is
  // written the same way whenever it is saved again.
  for (const char* hex : {"0F 00 00 FF FF", "0F 01 00 C0 7F", "11 00 00 00 00 00 00 F8 7F", "11 01 00 00 00 00 00 F8 FF",
                          "05 00 00 00 00 00 00 00 FF FF FF", "05 00 08 00 00 00 00 00 C0 FF 7F",
                          "05 FF FF FF FF FF FF FF FF FF FF"}) {
    Variant v = ReadBack(hex);
    String once = Written(v);
    EXPECT_EQ(once, Written(ReadBack(once))) << hex;
  }
  EXPECT_EQ(Written(ReadBack("05 00 00 00 00 00 00 00 FF FF FF")), "05 00 00 00 00 00 00 00 FF FF FF");
  // Payload bits below a double's are lost once, like any precision beyond it.
  EXPECT_EQ(Written(ReadBack("05 FF FF FF FF FF FF FF FF FF 7F")), "05 00 F8 FF FF FF FF FF FF FF 7F");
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
