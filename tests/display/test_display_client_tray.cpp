// The client's tray icon over the desktop's real tray, on the test's X server:
// a program of its own (this executable, filtered to the child below, on the
// display with widgets) starts where no tray is: it minimises instead of
// hiding (no window manager runs there either: it leaves the screen until a
// second start asks for it back) and its balloon goes to the notifications;
// then a tray appears (the host of test_display_client_tray_host.h), the icon
// docks there by itself, and clicks on it through the server reach the
// program as a click, a double click and the menu at the pointer.
#include "display_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LogReader.h"
#include "TestCA.h"
#include "platform/gui/Icons.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Tray.h"
#include "test_display_client_tray_host.h"
#include "ui/QM1TrayIcon.h"

extern char** environ;

using namespace display;

namespace {

const char* const kChildFlag = "QM_TEST_TRAY_CHILD";
// Set for the balloon road: the program starts under a tray, a click on its
// icon shows a balloon, and a click on the balloon ends the program.
const char* const kBalloonFlag = "QM_TEST_TRAY_BALLOON";
// A file whose coming asks the minimised program to show its window again, as
// a second start of the program does.
const char* const kShowFileVar = "QM_TEST_TRAY_SHOW_FILE";

void Say(const String& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

// The program with the tray icon; runs only as the child of DisplayClientTray.
TEST(DisplayClientTrayChild, Program) {
  if (!std::getenv(kChildFlag)) GTEST_SKIP() << "runs only as the child of DisplayClientTray";
  UseWidgetsDisplay();  // the desktop's tray is Qt Widgets'
  TForm* form = Application()->CreateForm<TForm>();
  form->SetCaption("Tray program");
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  TRect at;
  GetWindowRect(form->Handle(), at);
  Say(Format("window %d %d %d %d", at.Left, at.Top, at.Width(), at.Height()));
  auto* tray = new TQM1TrayIcon(form);
  TIcon icon;
  icon.SetHandle(LoadIcon(nullptr, "MAINICON"));
  tray->SetIcon(&icon);
  tray->SetHint("Quillmere Remote Client");
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->Caption = "&Exit";
  menu->Items().Add(item);
  tray->PopupMenu = menu;
  const bool balloonRoad = std::getenv(kBalloonFlag) != nullptr;
  tray->OnClick = [tray, balloonRoad](TObject*) {
    Say("click");
    if (balloonRoad) tray->ShowBalloonHint("Connected", "Connected to\r\nPump station", NIIF_INFO, 60);
  };
  tray->OnBalloonHintClick = [](TObject*) {
    Say("balloon click");
    Application()->Terminate();
  };
  tray->OnDblClick = [](TObject*) { Say("dblclick"); };
  menu->OnPopup = [](TObject*) {
    TPoint p;
    GetCursorPos(p);
    Say(Format("menu %d %d", p.X, p.Y));
  };
  // The open menu's place once it shows; its end ends the program.
  bool menuSeen = false;
  auto* watch = new TTimer(form);
  watch->SetInterval(50);
  watch->SetOnTimer([&menuSeen](TObject*) {
    const std::vector<HWND> open = TPopupMenu::OpenMenuWindows();
    TRect r;
    if (!menuSeen && !open.empty() && IsWindowVisible(open.front()) && GetWindowRect(open.front(), r)) {
      menuSeen = true;
      Say(Format("menu-window %d %d %d %d", r.Left, r.Top, r.Right, r.Bottom));
    } else if (menuSeen && open.empty()) {
      Say("menu closed");
      Application()->Terminate();
    }
  });
  watch->SetEnabled(true);
  auto* limit = new TTimer(form);
  limit->SetInterval(90000);
  limit->SetOnTimer([](TObject*) { Application()->Terminate(); });
  limit->SetEnabled(true);

  tray->SetIconVisible(true);
  Say(IsTrayAvailable() ? "tray" : "no tray");
  Say(IsWindowManagerRunning() ? "window manager" : "no window manager");
  if (!balloonRoad) {
    // closed to the tray once the loop runs and the window shows, as a user closes it
    auto* close = new TTimer(form);
    close->SetInterval(1);
    close->SetOnTimer([close, tray, form](TObject*) {
      close->SetEnabled(false);
      tray->ShowBalloonHint("Connected", "Connected to Pump station", NIIF_INFO, 10);
      tray->HideMainForm();
      Say(IsIconic(form->Handle()) ? "minimised" : form->Visible() ? "shown" : "hidden");
    });
    close->SetEnabled(true);
    auto* showWatch = new TTimer(form);
    showWatch->SetInterval(50);
    showWatch->SetOnTimer([showWatch, tray, form](TObject*) {
      const char* file = std::getenv(kShowFileVar);
      if (!file || !FileExists(file)) return;
      showWatch->SetEnabled(false);
      tray->ShowMainForm();
      Say(IsIconic(form->Handle()) ? "still minimised" : "shown again");
    });
    showWatch->SetEnabled(true);
  }
  Application()->Run();
  std::fflush(stdout);
  std::fflush(stderr);
  // the test executable's own ending would start a test X server of its own
  _exit(0);
}

namespace {

class DisplayClientTray : public DisplayTest {
protected:
  void TearDown() override {
    if (FChild > 0) {
      ::kill(FChild, SIGKILL);
      ::waitpid(FChild, nullptr, 0);
    }
    if (!FOutput.empty()) qmtest::RemoveTree(FOutput.substr(0, FOutput.rfind('/')));
    DisplayTest::TearDown();
  }

  // Starts the program on this test's X server, its output into Output.
  bool StartChild(bool BalloonRoad = false) {
    FOutput = qmtest::MakeTempDir("qm-display-tray-") + "/output.txt";
    const std::string common = FOutput.substr(0, FOutput.rfind('/')) + "/common";
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      // no session bus: the tray is the X server's and balloons without it go to
      // the program's standard error, which the test reads
      if (v.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || v.rfind("QM_LOG_DISABLED=", 0) == 0 ||
          v.rfind("QM_COMMON_APPDATA_DIR=", 0) == 0)
        continue;
      vars.push_back(v);
    }
    vars.push_back(std::string(kChildFlag) + "=1");
    if (BalloonRoad) vars.push_back(std::string(kBalloonFlag) + "=1");
    vars.push_back(std::string(kShowFileVar) + "=" + ShowFile());
    vars.push_back("QM_COMMON_APPDATA_DIR=" + common);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=DisplayClientTrayChild.Program";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&FChild, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) FChild = 0;
    return rc == 0;
  }

  std::string Output() const { return qmtest::ReadFileBytes(FOutput); }
  std::string ShowFile() const { return FOutput.substr(0, FOutput.rfind('/')) + "/show"; }
  // Whether the program's window, where it first showed, is mapped on the server.
  bool WindowMapped() {
    const std::vector<int> at = Numbers("window");
    if (at.size() != 4) return false;
    for (const auto& a : X().MappedWindows())
      if (a.x == at[0] && a.y == at[1] && a.w == at[2] && a.h == at[3]) return true;
    return false;
  }
  // Waits until the program's icon shows in the tray.
  bool WaitForDockedIcon(clienttray::TTrayHost& Host, clienttray::TTrayHost::TIcon& Icon) {
    return WaitFor([&] {
      for (const auto& i : Host.Icons())
        if (i.Viewable && i.w > 0) {
          Icon = i;
          return true;
        }
      return false;
    });
  }
  bool Said(const std::string& line) const { return ("\n" + Output()).find("\n" + line) != std::string::npos; }
  int Count(const std::string& line) const {
    const std::string out = "\n" + Output();
    int n = 0;
    for (size_t at = out.find("\n" + line + "\n"); at != std::string::npos; at = out.find("\n" + line + "\n", at + 1))
      ++n;
    return n;
  }
  // The numbers after the first line starting with Head.
  std::vector<int> Numbers(const std::string& Head) const {
    const std::string out = "\n" + Output();
    std::vector<int> v;
    size_t at = out.find("\n" + Head + " ");
    if (at == std::string::npos) return v;
    std::istringstream line(out.substr(at + Head.size() + 2, out.find('\n', at + 1) - at - Head.size() - 2));
    for (int n; line >> n;) v.push_back(n);
    return v;
  }
  // Whether the program ended by itself with code 0.
  bool EndedCleanly() {
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(FChild, &status, WNOHANG) == FChild; });
    if (ended) FChild = 0;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  pid_t FChild = 0;
  std::string FOutput;
};

TEST_F(DisplayClientTray, WithoutATrayItMinimisesThenDocksWhenOneAppearsAndTakesItsClicks) {
  ASSERT_TRUE(StartChild());
  ASSERT_TRUE(WaitFor([&] { return Said("minimised") || Said("shown") || Said("hidden"); })) << Output();
  EXPECT_TRUE(Said("no tray")) << Output();
  EXPECT_TRUE(Said("no window manager")) << Output();
  EXPECT_TRUE(Said("minimised")) << "hiding to a tray that is not there minimises: " << Output();
  EXPECT_TRUE(Said("notification: Connected: Connected to Pump station")) << Output();
  // no window manager iconifies it here: the program takes it from the screen
  // itself, and a second start's request brings it back
  EXPECT_TRUE(WaitFor([&] { return !WindowMapped(); })) << "still on the screen: " << Output();
  Shot("tray-none-minimised", TRect(0, 0, 500, 400));
  std::ofstream(ShowFile()) << "show\n";
  ASSERT_TRUE(WaitFor([&] { return Said("shown again") || Said("still minimised"); })) << Output();
  EXPECT_TRUE(Said("shown again")) << Output();
  EXPECT_TRUE(WaitFor([&] { return WindowMapped(); })) << "not back on the screen: " << Output();

  // a panel with a tray starts: the icon comes by itself
  clienttray::TTrayHost host(":" + std::to_string(X().DisplayNumber()));
  ASSERT_TRUE(host.Running());
  clienttray::TTrayHost::TIcon icon{};
  ASSERT_TRUE(WaitForDockedIcon(host, icon)) << Output();
  const int x = icon.x + icon.w / 2, y = icon.y + icon.h / 2;
  Settle();
  Shot("tray-icon-docked", TRect(1280 - 160, 0, 1280, 32));

  X().Click(x, y);
  ASSERT_TRUE(WaitFor([&] { return Said("click"); })) << Output();
  X().Click(x, y);
  X().Click(x, y);
  ASSERT_TRUE(WaitFor([&] { return Said("dblclick"); })) << Output();
  // past the double-click time: still the one click of before
  Settle();
  WaitFor([] { return false; }, 1000);
  EXPECT_EQ(Count("click"), 1) << Output();

  X().Click(x, y, 3);
  ASSERT_TRUE(WaitFor([&] { return Said("menu-window"); })) << Output();
  EXPECT_EQ(Numbers("menu"), (std::vector<int>{x, y})) << "the pointer where the click was: " << Output();
  const std::vector<int> r = Numbers("menu-window");
  ASSERT_EQ(r.size(), 4u);
  // at the pointer, moved left only as far as the screen's edge asks
  EXPECT_EQ(r[1], y) << Output();
  EXPECT_TRUE(r[0] == x || r[2] == 1280) << Output();
  Shot("tray-menu", TRect(std::max(0, r[0] - 40), 0, 1280, std::min(1024, r[3] + 20)));
  // The child tells of the menu once its window is visible, which can be a
  // moment before the server has given the menu the keyboard: on a busy
  // machine the first Escape may reach no one, so it is pressed again.
  bool closed = false;
  for (int tries = 0; tries < 5 && !closed; ++tries) {
    X().Tap(ks::Escape);
    closed = WaitFor([&] { return Said("menu closed"); }, 3000);
  }
  ASSERT_TRUE(closed) << Output();
  EXPECT_TRUE(EndedCleanly()) << Output();
}

// A tray without a notification service: the toolkit draws the balloon itself
// next to the icon, and a click on it reaches the program as a balloon click,
// not as a click on the icon.
TEST_F(DisplayClientTray, AClickOnTheBalloonReachesTheProgramAsABalloonClick) {
  clienttray::TTrayHost host(":" + std::to_string(X().DisplayNumber()));
  ASSERT_TRUE(host.Running());
  ASSERT_TRUE(StartChild(true));
  ASSERT_TRUE(WaitFor([&] { return Said("tray") || Said("no tray"); })) << Output();
  ASSERT_FALSE(Said("no tray")) << Output();
  clienttray::TTrayHost::TIcon icon{};
  ASSERT_TRUE(WaitForDockedIcon(host, icon)) << Output();
  Settle();
  ASSERT_TRUE(WaitFor([&] { return WindowMapped(); })) << "the window is on the screen where it says: " << Output();
  const auto before = X().MappedWindows();
  const auto isNew = [&before](const TXServer::TArea& a) {
    for (const auto& b : before)
      if (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h) return false;
    return true;
  };

  // the icon's click shows the balloon: a window of its own below the tray
  X().Click(icon.x + icon.w / 2, icon.y + icon.h / 2);
  ASSERT_TRUE(WaitFor([&] { return Said("click"); })) << Output();
  TXServer::TArea balloon{};
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& a : X().MappedWindows())
      if (isNew(a) && a.w > 40 && a.h > 20) {
        balloon = a;
        return true;
      }
    return false;
  })) << "no balloon window came: " << Output();
  Settle();
  Shot("tray-balloon", TRect(balloon.x, balloon.y, balloon.x + balloon.w, balloon.y + balloon.h));
  EXPECT_FALSE(Said("balloon click")) << Output();

  // its left half, away from its close button
  X().Click(balloon.x + balloon.w / 4, balloon.y + balloon.h / 2);
  ASSERT_TRUE(WaitFor([&] { return Said("balloon click"); })) << Output();
  EXPECT_TRUE(EndedCleanly()) << Output();
  EXPECT_EQ(Count("click"), 1) << "the balloon's click is no click on the icon: " << Output();
  EXPECT_EQ(Count("balloon click"), 1) << Output();
}

}  // namespace
