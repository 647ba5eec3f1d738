// The log writer: byte layout of the header, records and values, the string
// table, and what happens when the file cannot be written.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "LogReader.h"
#include "engine/QM1LogWriter.h"

using namespace qmtest;

namespace {

// Builds expected bytes item by item.
struct Bytes {
  std::string b;
  Bytes& u8(uint8_t v) {
    b.push_back(char(v));
    return *this;
  }
  Bytes& i32(int32_t v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  Bytes& f64(double v) {
    b.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  Bytes& raw(std::string_view s) {
    b.append(s);
    return *this;
  }
  Bytes& def(int32_t id, std::string_view s) { return u8(2).i32(id).i32(int32_t(s.size())).raw(s); }
};

std::string Header(const std::string& desc, int32_t pid, const std::string& host) {
  Bytes x;
  x.raw(std::string_view("qml\xFF", 4)).i32(3);
  int32_t id = 0;
  if (!desc.empty()) x.def(id, desc).u8(15).i32(id), ++id;
  x.u8(16).i32(pid);
  if (!host.empty()) x.def(id, host).u8(17).i32(id);
  return x.b;
}

std::string WriteFile(const std::string& path, const TQM1LogHeader& h,
                      const std::function<void(TQM1LogWriterStream&)>& body) {
  {
    TQM1LogWriterStream w(path, h);
    body(w);
  }
  return ReadFileBytes(path);
}

}  // namespace

TEST(LogWriter, HeaderBytesAndEndOfFile) {
  TLogTempFolder dir;
  struct Case {
    String desc, host;
  } cases[] = {{"Desc", "host"}, {"", "host"}, {"Desc", ""}, {"", ""}};
  for (const auto& c : cases) {
    std::string path = dir.Path() + "/h" + c.desc + c.host + ".qml";
    std::string got = WriteFile(path, {c.desc, 1234, c.host}, [](auto&) {});
    EXPECT_EQ(got, Header(c.desc, 1234, c.host) + "\x01") << c.desc << "/" << c.host;
    TLogFile f = ParseLog(got);
    EXPECT_TRUE(f.Ended);
    EXPECT_EQ(f.Version, 3);
    EXPECT_EQ(f.ProcessId, 1234);
    EXPECT_EQ(f.Description.has_value(), !c.desc.empty());
  }
}

TEST(LogWriter, RecordBytesInternOnceAndInlineShortStrings) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/r.qml";
  auto record = [](TQM1LogWriterStream& w, int32_t seq) {
    w.BeginRecord();
    w.WriteModule("/opt/qm/prog");
    w.WriteTime(46000.5);
    w.WriteSequence(seq);
    w.WriteThreadId(77);
    w.WriteMessage("Hello %a% %b%");
    w.WriteParam(Variant(5));
    w.WriteParam(Variant(int64_t(1) << 40));  // leaves no trace
    w.WriteParam(Variant(""));
    w.WriteParam(Variant("ab"));
    w.WriteParam(Variant("hello"));
    w.WriteNamedValue("k", Variant("ab"));
    w.WriteNamedValue("name", Variant("world"));
    w.EndRecord();
  };
  std::string got = WriteFile(path, {"D", 9, ""}, [&](auto& w) {
    record(w, 1);
    record(w, 2);
  });
  // Header strings take ids 0 (description); the first record's texts follow.
  Bytes first;
  first.def(1, "/opt/qm/prog").u8(13).i32(1).u8(9).f64(46000.5).u8(10).i32(1).u8(11).i32(77);
  first.def(2, "Hello %a% %b%").u8(8).i32(2);
  first.u8(26).i32(5).u8(31).u8(33).raw("ab").def(3, "hello").u8(30).i32(3);
  first.def(4, "k").u8(23).i32(4).raw("ab");
  first.def(5, "world").def(6, "name").u8(20).i32(6).i32(5);
  first.u8(0);
  Bytes second;
  second.u8(13).i32(1).u8(9).f64(46000.5).u8(10).i32(2).u8(11).i32(77).u8(8).i32(2);
  second.u8(26).i32(5).u8(31).u8(33).raw("ab").u8(30).i32(3);
  second.u8(23).i32(4).raw("ab").u8(20).i32(6).i32(5).u8(0);
  EXPECT_EQ(got, Header("D", 9, "") + first.b + second.b + "\x01");

  TLogFile f = ParseLog(got);
  ASSERT_EQ(f.Records.size(), 2u);
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(f.Records[1].Message, "Hello %a% %b%");
  EXPECT_EQ(f.Records[1].Params.size(), 4u);
  EXPECT_EQ(f.Records[1].Field("name")->Value.Text, "world");
}

TEST(LogWriter, EachValueKindIsWrittenByItsTag) {
  struct Case {
    const char* what;
    Variant value;
    std::string positional;  // bytes after the record's other items
    std::string named;       // with the name "n" as id 0
  };
  auto b = [] { return Bytes(); };
  std::u16string wide = u"h\u00e9llo";  // 6 bytes in UTF-8
  Case cases[] = {
      {"smallint", Variant::FromInt(varSmallint, -2), b().u8(26).i32(-2).b, b().def(0, "n").u8(3).i32(0).i32(-2).b},
      {"integer", Variant(123456), b().u8(26).i32(123456).b, b().def(0, "n").u8(3).i32(0).i32(123456).b},
      {"byte", Variant::FromInt(varByte, 200), b().u8(26).i32(200).b, b().def(0, "n").u8(3).i32(0).i32(200).b},
      {"single", Variant(0.5f), b().u8(28).f64(0.5).b, b().def(0, "n").u8(5).i32(0).f64(0.5).b},
      {"double", Variant(2.25), b().u8(28).f64(2.25).b, b().def(0, "n").u8(5).i32(0).f64(2.25).b},
      {"currency", Variant::FromCurrency(15000), b().u8(28).f64(1.5).b, b().def(0, "n").u8(5).i32(0).f64(1.5).b},
      {"date", Variant::FromDate(45000.25), b().u8(27).f64(45000.25).b, b().def(0, "n").u8(4).i32(0).f64(45000.25).b},
      {"true", Variant(true), b().u8(29).u8(1).b, b().def(0, "n").u8(6).i32(0).u8(1).b},
      {"false", Variant(false), b().u8(29).u8(0).b, b().def(0, "n").u8(6).i32(0).u8(0).b},
      {"any true", Variant::FromInt(varBoolean, 1), b().u8(29).u8(1).b, b().def(0, "n").u8(6).i32(0).u8(1).b},
      {"empty string", Variant(""), b().u8(31).b, b().def(0, "n").u8(21).i32(0).b},
      {"4 bytes", Variant("abcd"), b().u8(35).raw("abcd").b, b().def(0, "n").u8(25).i32(0).raw("abcd").b},
      {"5 bytes", Variant("abcde"), b().def(0, "abcde").u8(30).i32(0).b,
       b().def(0, "abcde").def(1, "n").u8(20).i32(1).i32(0).b},
      {"2 bytes non-ASCII", Variant("\xC3\xA9"), b().u8(33).raw("\xC3\xA9").b, b().def(0, "n").u8(23).i32(0).raw("\xC3\xA9").b},
      {"wide", Variant(wide), b().def(0, "h\xC3\xA9llo").u8(30).i32(0).b,
       b().def(0, "h\xC3\xA9llo").def(1, "n").u8(20).i32(1).i32(0).b},
      {"int64", Variant(int64_t(7)), "", ""},
      {"longword", Variant(7u), "", ""},
      {"shortint", Variant::FromInt(varShortInt, 7), "", ""},
      {"word", Variant::FromInt(varWord, 7), "", ""},
      {"empty", Variant(), "", ""},
      {"null", Variant::Null(), "", ""},
      {"array", Variant::ArrayOf({Variant(1)}), "", ""},
  };
  TLogTempFolder dir;
  int n = 0;
  for (const auto& c : cases) {
    for (bool named : {false, true}) {
      std::string path = dir.Path() + "/v" + std::to_string(n++) + ".qml";
      std::string got = WriteFile(path, {"", 1, ""}, [&](TQM1LogWriterStream& w) {
        w.BeginRecord();
        if (named) w.WriteNamedValue("n", c.value);
        else w.WriteParam(c.value);
        w.EndRecord();
      });
      std::string body = got.substr(Header("", 1, "").size());
      EXPECT_EQ(body, (named ? c.named : c.positional) + std::string("\0\1", 2)) << c.what << (named ? " named" : "");
    }
  }
}

TEST(LogWriter, StringTableGrowsAtThe799thTextAndKeepsIds) {
  TQM1StringHash h;
  EXPECT_EQ(h.BucketCount(), 997);
  EXPECT_EQ(h.GrowLimit(), 798);
  int32_t id = -1;
  for (int i = 0; i < 798; ++i) {
    ASSERT_FALSE(h.FindOrAdd("text " + std::to_string(i), id));
    ASSERT_EQ(id, i);
  }
  EXPECT_EQ(h.BucketCount(), 997);
  EXPECT_FALSE(h.FindOrAdd("text 798", id));
  EXPECT_EQ(id, 798);
  EXPECT_EQ(h.BucketCount(), 1997);
  EXPECT_EQ(h.GrowLimit(), 1598);
  for (int i = 0; i <= 798; ++i) {
    ASSERT_TRUE(h.FindOrAdd("text " + std::to_string(i), id));
    ASSERT_EQ(id, i);
  }
  // Byte comparison: case and length matter, the empty text is a text too.
  EXPECT_FALSE(h.FindOrAdd("TEXT 1", id));
  EXPECT_FALSE(h.FindOrAdd("", id));
  EXPECT_TRUE(h.FindOrAdd("", id));
  EXPECT_EQ(h.Count(), 801);
}

TEST(LogWriter, SuperFastHashOfEmptyIsZeroAndTailBytesCount) {
  EXPECT_EQ(SuperFastHash("", 0), 0u);
  EXPECT_EQ(SuperFastHash("Hello World!", 12), 1774740540u);  // the published function's value
  // Every tail length, and tail bytes above 127 (read as signed), changes the hash.
  std::string s = "abcd\x80\x81\x82";
  std::vector<uint32_t> seen;
  for (size_t n = 1; n <= s.size(); ++n) seen.push_back(SuperFastHash(s.data(), n));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(LogWriter, CancelledRecordLeavesNoBytesAndNoIds) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/c.qml";
  std::string got = WriteFile(path, {"", 1, ""}, [](TQM1LogWriterStream& w) {
    w.BeginRecord();
    w.WriteMessage("lost message");
    w.WriteParam(Variant("lost value"));
    w.CancelRecord();
    w.BeginRecord();
    w.WriteMessage("kept");
    w.EndRecord();
  });
  EXPECT_EQ(got, Header("", 1, "") + Bytes().def(0, "kept").u8(8).i32(0).u8(0).u8(1).b);
}

TEST(LogWriter, CreatingAnExistingFileFailsAndLeavesItAlone) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/exists.qml";
  { TQM1LogWriterStream w(path, {"first", 1, ""}); }
  std::string before = ReadFileBytes(path);
  try {
    TQM1LogWriterStream w(path, {"second", 2, ""});
    FAIL() << "created over an existing file";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, EEXIST);
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_THROW(TQM1LogWriterStream(dir.Path() + "/no such folder/x.qml", {}), EOSError);
}

TEST(LogWriter, PathsWithBlanksAndNonAsciiWork) {
  TLogTempFolder dir("Log files \xC3\xA9t\xC3\xA9");
  std::string path = dir.Path() + "/Remote Client \xE6\x97\xA5.qml";
  WriteFile(path, {"Remote Client \xE6\x97\xA5", 1, ""}, [](TQM1LogWriterStream& w) {
    w.BeginRecord();
    w.WriteMessage("m");
    w.EndRecord();
  });
  TLogFile f = ReadLogFile(path);
  EXPECT_TRUE(f.Ended);
  EXPECT_EQ(f.Description, "Remote Client \xE6\x97\xA5");
  EXPECT_EQ(f.Records.size(), 1u);
}

// A file that stops growing (full disk, size limit) keeps only whole records:
// the writer cuts it back to the last whole record and writes nothing more.
TEST(LogWriter, FailedWriteKeepsOnlyWholeRecords) {
  TLogTempFolder dir;
  std::string path = dir.Path() + "/full.qml";
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  lim.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  bool failed = false;
  {
    TQM1LogWriterStream w(path, {"", 1, ""});
    for (int i = 0; i < 2000; ++i) {
      w.BeginRecord();
      w.WriteSequence(i + 1);
      w.WriteMessage("record number %n% of a file that will not hold them all");
      w.WriteParam(Variant(i));
      w.WriteParam(Variant("a value long enough to be interned " + std::to_string(i)));
      w.EndRecord();
    }
    w.Flush();
    failed = w.Failed();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(failed);
  std::string data = ReadFileBytes(path);
  EXPECT_LE(data.size(), 10000u);
  TLogFile f = ParseLog(data);
  EXPECT_EQ(f.Error, "");
  EXPECT_FALSE(f.Truncated);
  EXPECT_FALSE(f.Ended);
  ASSERT_GT(f.Records.size(), 10u);
  for (size_t i = 0; i < f.Records.size(); ++i) EXPECT_EQ(f.Records[i].Sequence, int32_t(i + 1));
}
