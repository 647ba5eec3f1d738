// Desktop services of the window system: the user's own mutexes, the version
// record of a program file, windows published to other processes and the end
// of the session.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../common/ScopedEnvDir.h"
#include "platform/gui/CrossProcess.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SessionEnd.h"
#include "platform/os/Folders.h"
#include "platform/os/Ipc.h"
#include "platform/os/Mutex.h"
#include "platform/os/VersionInfo.h"
#include "test_gui_support.h"

namespace {

// This test program's own record, read back from its file.
QM_VERSION_RECORD(kDesktopTestRecord, "\\VarFileInfo\\Translation", "\x09\x04\xE4\x04",
                  "\\StringFileInfo\\040904E4\\FileVersion", "7.8.9",
                  "\\StringFileInfo\\040904E4\\CompanyName", "Quillmere");

// Binary mode keeps every byte, zeros included, so offsets in the string equal offsets in the
// file. A file that cannot be opened gives an empty string.
String ReadAll(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return String(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the function returns. Earlier content is replaced.
void WriteAll(const String& path, const String& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

String QueryValue(const std::vector<unsigned char>& block, const String& name) {
  const void* value = nullptr;
  uint32_t len = 0;
  if (!VerQueryValue(block.data(), name, &value, &len)) return "<none>";
  return String(static_cast<const char*>(value), len);
}

}  // namespace

// Only the prefixes "Local\" and "Global\" choose a folder and are dropped. Any other backslash is
// part of the name and turns into an underscore, so "A\B" becomes "mutex-A_B.lock".
TEST(UserMutex, NamesWithoutGlobalLiveInThePrivateUserFolder) {
  TScopedTempDir run;
  TScopedEnv env;
  env.Set("QM_RUN_DIR", run.Path());
  const String userDir = run.Path() + "/user-" + std::to_string(::getuid());
  EXPECT_EQ(NamedObjectPath("A\\B"), userDir + "/mutex-A_B.lock");
  EXPECT_EQ(NamedObjectPath("Local\\Name"), userDir + "/mutex-Name.lock");
  EXPECT_EQ(NamedObjectPath("Global\\Name"), run.Path() + "/mutex-Name.lock");
  struct stat st {};
  // No step here makes the folder, so asking for the paths must have created it. The mask drops
  // the file type bits and leaves the permissions: 0700, the owner alone.
  ASSERT_EQ(::stat(userDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Starts as true so that the false expected below proves Create wrote it. The first mutex stays
  // in scope, so its name is still held when the second is created.
  bool existed = true;
  auto first = TNamedMutex::Create("A\\B", existed);
  EXPECT_FALSE(existed);
  auto second = TNamedMutex::Create("A\\B", existed);
  EXPECT_TRUE(existed);
  bool globalExisted = true;
  auto global = TNamedMutex::Create("Global\\A\\B", globalExisted);
  EXPECT_FALSE(globalExisted) << "the machine-wide name is another mutex";
}

TEST(UserMutex, WithoutRunFolderTheRuntimeFolderHoldsThem) {
  TScopedTempDir xdg;
  TScopedEnv env;
  env.Unset("QM_RUN_DIR");
  env.Set("XDG_RUNTIME_DIR", xdg.Path());
  EXPECT_EQ(GetUserRunDir(), xdg.Path() + "/quillmere");
  // The variable is set but its folder does not exist, so the result falls back to the temporary
  // folder.
  env.Set("XDG_RUNTIME_DIR", xdg.Path() + "/missing");
  EXPECT_EQ(GetUserRunDir(), GetTempDir());
}

TEST(VersionRecord, ReadsTheProgramsOwnRecordWithNamesInAnyCase) {
  const String self = GetProgramFileName();
  // The size is asked first because the caller supplies the buffer. It must match the declared
  // record exactly, and one byte less makes the read fail.
  uint32_t size = GetFileVersionInfoSize(self);
  ASSERT_EQ(size, sizeof kDesktopTestRecord);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(self, size, block.data()));
  EXPECT_FALSE(GetFileVersionInfo(self, size - 1, block.data())) << "a buffer too small";
  EXPECT_EQ(QueryValue(block, "\\StringFileInfo\\040904E4\\Fileversion"), "7.8.9");
  EXPECT_EQ(QueryValue(block, "\\stringfileinfo\\040904e4\\COMPANYNAME"), "Quillmere");
  EXPECT_EQ(QueryValue(block, "\\VarFileInfo\\Translation"), String("\x09\x04\xE4\x04", 4));
  EXPECT_EQ(QueryValue(block, "\\StringFileInfo\\040904E4\\ProductName"), "<none>");
}

TEST(VersionRecord, FilesWithoutOrWithBrokenRecordsGiveNone) {
  TScopedTempDir dir;
  const String self = ReadAll(GetProgramFileName());
  // Finds where the record lies in the program's image by its first 12 bytes, so that a copy can
  // be damaged at a known offset.
  const size_t at = self.find(String(reinterpret_cast<const char*>(kDesktopTestRecord.data()), 12));
  ASSERT_NE(at, String::npos);

  WriteAll(dir / "text", "not a program");
  WriteAll(dir / "empty", "");
  WriteAll(dir / "truncated", self.substr(0, self.size() / 2));  // the section table is cut off
  String lying = self;
  lying[at + 7] = '\x7F';  // a record size far beyond its section
  WriteAll(dir / "lying", lying);
  // "missing" is never written, so it stands for a file that does not exist. Both calls must fail
  // on their own, since a caller may read without asking the size first.
  for (const char* name : {"text", "empty", "truncated", "lying", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetFileVersionInfoSize(dir / name), 0u);
    std::vector<unsigned char> block(64);
    EXPECT_FALSE(GetFileVersionInfo(dir / name, 64, block.data()));
  }
  EXPECT_EQ(GetFileVersionInfoSize("/bin/sh"), 0u) << "a program without a record";

  // an entry whose length runs past the record ends the search, unread
  std::vector<unsigned char> block(kDesktopTestRecord.begin(), kDesktopTestRecord.end());
  // Works on a copy, so the record itself stays intact. The company name is the last entry
  // declared, and a search that stops at the damaged one never gets that far.
  block[8] = 0xFF;
  block[9] = 0xFF;
  EXPECT_EQ(QueryValue(block, "\\StringFileInfo\\040904E4\\CompanyName"), "<none>");
}

// ---------------------------------------------------------------- published windows

namespace {

// Gives each test two windows: FWnd, whose class is published to other processes, and FPlain,
// whose class is not. Ask plays the other process through the socket, and FReceived shows what got
// through to FWnd.
class PublishedWindows : public guitest::GuiTest {
protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    static TScopedTempDir run;  // the socket stays where the first test made it
    FEnv.Set("QM_RUN_DIR", run.Path());
    guitest::RegisterTestClasses();
    TWndClass wc;
    wc.lpszClassName = "QmPublished";
    // Messages from WM_USER up are logged and answered with 4242, a value that shows in a reply
    // that this procedure ran. The rest get default handling. The lambda holds the fixture's
    // pointer, so TearDown must remove the window and the class before the fixture goes.
    wc.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m >= WM_USER) {
        FReceived.push_back({h, m, w, l});
        return 4242;
      }
      return DefWindowProc(h, m, w, l);
    };
    RegisterClass(wc);
    PublishWindowClass("QmPublished");
    // Created without WS_VISIBLE, so that the raise test can see it become visible.
    FWnd = CreateWindowEx(WS_EX_TOOLWINDOW, "QmPublished", "Target", WS_POPUP, 0, 0, 0, 0, nullptr);
    FPlain = guitest::MakeTop(0, 0, 10, 10);
  }
  void TearDown() override {
    DestroyWindow(FWnd);
    UnpublishWindowClass("QmPublished");
    UnregisterClass("QmPublished");
    guitest::GuiTest::TearDown();
  }
  // Sends one packet to this process's socket from another thread while the
  // main thread runs the queue; answers the reply (empty: none).
  String Ask(const String& packet) {
    String reply;
    std::atomic<bool> done{false};
    // The exchange blocks, so it needs its own thread: requests are carried out by the main
    // thread's queue, and a main thread waiting in recv would never answer. SOCK_SEQPACKET keeps
    // packet borders, so one send is one request.
    std::thread t([&] {
      int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      String path = PublishedWindowsSocket();
      std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) >= 0) {
        char buf[64];
        // A connection closed without an answer gives 0, which leaves the reply empty, as a failed
        // connect or send does.
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) reply.assign(buf, size_t(n));
      }
      ::close(fd);
      // Set on every path, failures included, or the loop below would never end. The reply is read
      // only after the join.
      done = true;
    });
    while (!done) {
      ProcessPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    t.join();
    return reply;
  }
  // Handles travel as decimal text, the form the socket's requests and replies use.
  String Number(HWND h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }

  TScopedEnv FEnv;
  HWND FWnd = nullptr, FPlain = nullptr;
  std::vector<guitest::TLogged> FReceived;
};

}  // namespace

TEST_F(PublishedWindows, FindWindowLooksAtClassAndTitle) {
  EXPECT_EQ(FindWindow("QmPublished", "Target"), FWnd);
  EXPECT_EQ(FindWindow("qmpublished", ""), FWnd) << "any title; class names have no case";
  EXPECT_EQ(FindWindow("QmPublished", "Other"), nullptr);
  EXPECT_EQ(FindWindow("NoSuchClass", ""), nullptr);
  EXPECT_FALSE(IsForeignWindow(FWnd));
}

TEST_F(PublishedWindows, RequestsRunOnTheMainThreadWithTheirNumbers) {
  EXPECT_EQ(Ask("FIND\nQmPublished\nTarget"), Number(FWnd));
  EXPECT_EQ(Ask("FIND\nQmTestWnd\n"), "0") << "an unpublished class is not found";
  // 1025 is WM_USER + 1. 18446744073709551615 is the largest 64-bit value and arrives as
  // WPARAM(-1), while the last field is signed, so -7 stays -7.
  EXPECT_EQ(Ask("SEND\n" + Number(FWnd) + "\n1025\n18446744073709551615\n-7"), "4242");
  ASSERT_EQ(FReceived.size(), 1u);
  EXPECT_EQ(FReceived[0].msg, UINT(WM_USER + 1));
  EXPECT_EQ(FReceived[0].w, WPARAM(-1));
  EXPECT_EQ(FReceived[0].l, LPARAM(-7));
}

TEST_F(PublishedWindows, MalformedOrForeignRequestsAreRefused) {
  const String h = Number(FWnd);
  // Each packet breaks one rule of the format or names a window that may not be reached. The last
  // one needs its explicit length of 6, otherwise the string would end at the zero.
  const std::vector<String> refused = {
      "HELLO",                                          // no such request
      "SEND\n" + h + "\n1025\n1",                       // a field missing
      "SEND\n" + h + "\n1025\n1\nx2",                   // not a number
      "SEND\n" + h + "\n70000\n1\n2",                   // no message number
      "SEND\n" + h + "\n1025\n1\n2\nextra",             // a field too many
      "SEND\n99999999999999999999999\n1025\n1\n2",      // out of range
      "SEND\n" + Number(FPlain) + "\n1025\n1\n2",       // a window of an unpublished class
      "SEND\n12345\n1025\n1\n2",                        // no window at all
      "RAISE\n" + Number(FPlain) + "\ntoken",           // raising an unpublished window
      String(5000, 'A'),                                // longer than any request
      String("SEND\0\n", 6),                            // a zero inside
  };
  for (const String& packet : refused) {
    SCOPED_TRACE(packet.substr(0, 60));
    EXPECT_EQ(Ask(packet), "0");
  }
  EXPECT_EQ(Ask(""), "") << "an empty packet is no request: no answer";
  // A reply of "0" could also be a window's own result, so the empty log is what proves that no
  // refused packet reached the procedure.
  EXPECT_TRUE(FReceived.empty());
  EXPECT_EQ(Ask("SEND\n" + h + "\n1024\n0\n0"), "4242") << "the server goes on serving";
}

TEST_F(PublishedWindows, RaiseShowsTheWindowAndKeepsTheToken) {
  EXPECT_EQ(Ask("RAISE\n" + Number(FWnd) + "\nstartup-token-1"), "1");
  EXPECT_TRUE(IsWindowVisible(FWnd));
  EXPECT_EQ(LastActivationToken(), "startup-token-1");
}

// ---------------------------------------------------------------- session end

TEST_F(PublishedWindows, SessionEndAsksThenTellsEveryWindowThenTerminates) {
  // FPlain's class is unpublished, yet it must get both messages: the end of the session does not
  // depend on publishing.
  std::vector<UINT> seen;
  guitest::OnMessage(FPlain, WM_QUERYENDSESSION, [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(m);
    return FALSE;  // a refusal is not heeded
  });
  guitest::OnMessage(FPlain, WM_ENDSESSION, [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    seen.push_back(m);
    EXPECT_EQ(w, WPARAM(TRUE));
    return 0;
  });
  EndSession();
  // Checked without running the queue first, so both messages must have been delivered before
  // EndSession returned.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_QUERYENDSESSION, WM_ENDSESSION}));
  TMsg quit;
  // PM_REMOVE takes the quit message off the queue, so it cannot end a message loop in a later
  // test.
  EXPECT_TRUE(PeekMessage(quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the application is asked to end";
}
