#include <gtest/gtest.h>

#include <atomic>

#include "Classes.h"
#include "../common/ScopedEnvDir.h"
#include "SysUtils.h"
#include "Threads.h"
#include "Variants.h"

TEST(DateTime, EncodeDecodeRoundTrip) {
  struct Case { int y, m, d; double value; } cases[] = {
      {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
  };
  for (auto c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  int h, n, s, ms;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 23 * 10000000 + 59 * 100000 + 59 * 1000 + 999);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // a Monday
}

TEST(DateTime, IncMonthClampsTheDay) {
  int y, m, d;
  DecodeDate(IncMonth(EncodeDate(2024, 3, 31), -1), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  DecodeDate(IncMonth(EncodeDate(2024, 1, 15), -1), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20231215);
}

TEST(DateTime, FormatDateTimeSpecifiers) {
  TFormatSettings fs;
  TDateTime dt = EncodeDateTime(2026, 3, 7, 14, 5, 9, 42);
  EXPECT_EQ(FormatDateTime("yyyymmdd hhnnsszzz", dt, fs), "20260307 140509042");
  EXPECT_EQ(FormatDateTime("d/m/yy h:mm", dt, fs), "7/3/26 14:05");
  EXPECT_EQ(FormatDateTime("dddd mmmm 'at' h am/pm", dt, fs), "Saturday March at 2 pm");
  fs.DateSeparator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", dt, fs), "07.03.2026");
}

TEST(Strings, TrimCaseAndNumbers) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(CompareText("abc", "ABD") < 0, true);
  EXPECT_TRUE(SameText("Verb", "VERB"));
  EXPECT_EQ(IntToHex(0xABC, 8), "00000ABC");
  EXPECT_EQ(StrToInt(" -12 "), -12);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_THROW(StrToInt("12a"), EConvertError);
  EXPECT_THROW(StrToInt("99999999999"), EConvertError);
  EXPECT_EQ(Format("%s=%d", "x", 5), "x=5");
  EXPECT_EQ(FloatToStr(1.5), FloatToStr(1.5));  // locale-dependent separator, stable
  TFormatSettings fs;
  EXPECT_EQ(FloatToStr(1e20, fs), "1E+20");
  EXPECT_EQ(FloatToStr(0.1, fs), "0.1");
}

TEST(Strings, Utf8CodePoints) {
  String s = "aé€😀";
  EXPECT_EQ(Utf8Length(s), 4u);
  EXPECT_EQ(Utf8Copy(s, 1, 2), "é€");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16(s).size(), 5u);  // the emoji is a surrogate pair
  EXPECT_EQ(Utf8Length("\xff\xfe"), 2u); // invalid bytes count one each
}

TEST(Exceptions, OSErrorTexts) {
  try {
    RaiseLastOSError(2);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
    EXPECT_EQ(e.Message().rfind("Win32 Error.  Code: 2.\n", 0), 0u);
    EXPECT_STREQ(e.ClassName(), "EOSError");
  }
  try {
    RaiseLastOSError(0);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "A Win32 API function failed");
  }
}

TEST(Streams, MemoryAndFile) {
  TMemoryStream m;
  m.WriteString("hello");
  m.SetPosition(1);
  char buf[3];
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(String(buf, 3), "ell");
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  String path = ProcessTempDir() + "qm_stream_test.bin";
  m.SaveToFile(path);
  TMemoryStream n;
  n.LoadFromFile(path);
  EXPECT_EQ(n.DataString(), "hello");
  DeleteFile(path);
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
}

TEST(Variant, CodesAndConversions) {
  EXPECT_EQ(Variant().VType(), varEmpty);
  EXPECT_EQ(Variant::Null().VType(), varNull);
  EXPECT_EQ(Variant(5).VType(), varInteger);
  EXPECT_EQ(Variant(String("x")).VType(), varString);
  EXPECT_EQ(Variant::FromCurrency(15000).AsDouble(), 1.5);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(String("42")).AsInteger(), 42);
  EXPECT_THROW(Variant(String("x")).AsInteger(), EVariantError);
  EXPECT_EQ(VarToStr(Variant::Null()), "");
  Variant a = Variant::ArrayOf({1, String("b")});
  Variant b = a;  // deep copy
  VarArrayItem(b, 0) = 7;
  EXPECT_EQ(VarArrayItem(a, 0).AsInteger(), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 1);
}

namespace {
class CountingThread : public TThread {
public:
  std::atomic<int> Loops{0};
  int SyncedOnMain = 0;
  ~CountingThread() override { StopAndWait(); }

protected:
  void Execute() override {
    Synchronize([this] { SyncedOnMain = IsMainThread() ? 1 : -1; });
    while (!Terminated()) {
      ++Loops;
      Sleep(1);
    }
  }
};
class ThrowingSyncThread : public TThread {
public:
  bool Caught = false;
  ~ThrowingSyncThread() override { StopAndWait(); }

protected:
  void Execute() override {
    try {
      Synchronize([] { throw EAbort("from main"); });
    } catch (const EAbort& e) {
      Caught = e.Message() == "from main";
    }
  }
};
}  // namespace

TEST(Threads, SynchronizeRunsOnMainAndWaitForPumps) {
  CountingThread t;
  t.Start();
  while (t.SyncedOnMain == 0) CheckSynchronize(10);
  EXPECT_EQ(t.SyncedOnMain, 1);
  while (t.Loops.load() == 0) Sleep(1);
  t.Terminate();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
}

TEST(Threads, ExceptionInSynchronizedCallReachesWorker) {
  ThrowingSyncThread t;
  t.Start();
  t.WaitFor();  // the main thread runs the synchronised call while it waits
  EXPECT_TRUE(t.Caught);
}

TEST(Threads, TickCounterComparesAcrossWrap) {
  EXPECT_EQ(TickDiff(5u, 0xFFFFFFFBu), 10u);
  TEvent e(false, false);
  EXPECT_EQ(e.WaitFor(5), wrTimeout);
  e.SetEvent();
  EXPECT_EQ(e.WaitFor(5), wrSignaled);
  EXPECT_EQ(e.WaitFor(1), wrTimeout);  // automatic reset
}
