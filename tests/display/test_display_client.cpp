// The client end to end on a real X server: the road of the offscreen test
// (tests/ui/test_client_e2e_road.h), with every key and click sent through the
// server and the windows it shows read back from it.
#include "display_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "LogReader.h"

// the road, its steps and its fixture are the offscreen test's own
#include "../ui/test_client_e2e_road.cpp"

using namespace display;

namespace {

// Keys and clicks through the X server.
class TXServerInput : public clientroad::TRoadInput {
public:
  void Click(TPoint Screen, bool Right) override { TXServer::Get().Click(Screen.X, Screen.Y, Right ? 3 : 1); }
  void DoubleClick(TPoint Screen) override {
    TXServer::Get().Click(Screen.X, Screen.Y);
    TXServer::Get().Click(Screen.X, Screen.Y);
  }
  void Key(Word Vk, std::vector<Word> Modifiers) override {
    std::vector<unsigned long> held;
    for (Word m : Modifiers)
      held.push_back(m == VK_MENU ? ks::Alt_L : m == VK_SHIFT ? ks::Shift_L : ks::Control_L);
    const unsigned long sym = KeySym(Vk);
    switch (held.size()) {
      case 0: TXServer::Get().Tap(sym); break;
      case 1: TXServer::Get().Tap(sym, {held[0]}); break;
      default: TXServer::Get().Tap(sym, {held[0], held[1]}); break;
    }
  }
  void Type(const std::string& Text) override { TXServer::Get().Type(Text); }
  // What the server shows of the form, kept in QM_DISPLAY_SHOTS for looking at.
  void Looked(TCustomForm* Form, const std::string& Name) override {
    Form->Repaint();
    Settle();  // the road's own steps wait meanwhile: they never run inside each other
    // a dialog centred on a small main window may reach beyond the screen's corner
    TRect r = Form->BoundsRect();
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    const TPixels screen = Grab(r);
    if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(screen, std::string(dir) + "/client-" + Name + ".png");
    if (!screen.Empty()) ++ReadBack;
  }
  int ReadBack = 0;  // windows read back from the server
  // the server gives its keyboard to the window the form is
  bool Reaches(TCustomForm* Form) override {
    TXServer::TArea a{};
    if (!TXServer::Get().FocusArea(a)) return false;
    TRect r = Form->BoundsRect();
    return a.x == r.Left && a.y == r.Top && a.w == r.Width() && a.h == r.Height();
  }

private:
  static unsigned long KeySym(Word Vk) {
    constexpr unsigned long End = 0xff57;
    if (Vk == VK_RETURN) return ks::Return;
    if (Vk == VK_ESCAPE) return ks::Escape;
    if (Vk == VK_END) return End;
    if (Vk >= 'A' && Vk <= 'Z') return Vk - 'A' + 'a';
    return Vk;
  }
};

class DisplayClientRoad : public clientroad::ClientRoadTest {
protected:
  void SetUp() override {
    if (!TXServer::Get().Running()) GTEST_SKIP() << "no X server for the display tests: " << TXServer::Get().Why();
    SetAntialiasing(false);
    ClientRoadTest::SetUp();
    auto input = std::make_unique<TXServerInput>();
    XInput = input.get();
    FInput = std::move(input);
  }
  void TearDown() override {
    if (!TXServer::Get().Running()) return;
    TPopupMenu::CloseMenus();
    TXServer::Get().ReleaseAll();
    ClientRoadTest::TearDown();
  }
  TXServerInput* XInput = nullptr;
};

}  // namespace

TEST_F(DisplayClientRoad, ConnectsToASiteShowsItsHistoryDisconnectsAndExits) {
  clientroad::TRoad road(SiteRoad());
  SiteRoadEnded(RunClient(road), road);
  EXPECT_EQ(XInput->ReadBack, 7) << "every window the road looked at came back from the server";
}

// The relay status on the server: one of two relays refusing, and none.
class DisplayClientRelayStatus : public DisplayClientRoad,
                                 public ::testing::WithParamInterface<clientroad::TRelayCase> {};

TEST_P(DisplayClientRelayStatus, CountsTheRelayServersThatAnswer) {
  clientroad::TRoad road(RelayRoad(GetParam()));
  RelayRoadEnded(RunClient(road), road);
  EXPECT_EQ(XInput->ReadBack, 1) << "the window came back from the server";
}

INSTANTIATE_TEST_SUITE_P(DisplayClient, DisplayClientRelayStatus, ::testing::ValuesIn(clientroad::RelayCases()));

// ------------------------------------------------------------- the program itself

namespace displayclientprogram {

// The mapped top-level window with the largest area: the main window beside
// its dialogs and menus.
bool LargestWindow(TXServer::TArea& Out) {
  bool found = false;
  for (const TXServer::TArea& a : TXServer::Get().MappedWindows())
    if (!found || a.w * a.h > Out.w * Out.h) {
      Out = a;
      found = true;
    }
  return found;
}

bool Blank(const TPixels& Image, int Y, int Left, int Right) {
  for (int x = Left; x < Right; ++x)
    if ((Image.At(x, Y) & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

// The first line of the longest run of white lines between Left and Right:
// the grid's empty space below its rows.
int EmptySpaceTop(const TPixels& Image, int Left, int Right) {
  int bestTop = -1, bestLength = 0;
  for (int y = 0; y < Image.h;) {
    if (!Blank(Image, y, Left, Right)) {
      ++y;
      continue;
    }
    int end = y;
    while (end < Image.h && Blank(Image, end, Left, Right)) ++end;
    if (end - y > bestLength) {
      bestTop = y;
      bestLength = end - y;
    }
    y = end;
  }
  return bestTop;
}

// Runs of lines with something drawn between Left and Right, from Top down
// to Bottom: the rows of text painted there.
int DrawnBands(const TPixels& Image, int Top, int Bottom, int Left, int Right) {
  int bands = 0;
  bool inBand = false;
  for (int y = Top; y < Bottom && y < Image.h; ++y) {
    const bool drawn = !Blank(Image, y, Left, Right);
    if (drawn && !inBand) ++bands;
    inBand = drawn;
  }
  return bands;
}

// The program, started as a user starts it, in a process of its own on this
// test's X server, against the road's relay server and home. Its output goes
// to a file the failure messages show.
class DisplayClientProgram : public DisplayClientRoad {
protected:
  void TearDown() override {
    if (FChild > 0) {
      ::kill(FChild, SIGKILL);
      ::waitpid(FChild, nullptr, 0);
      FChild = 0;
    }
    DisplayClientRoad::TearDown();
  }

  bool StartProgram() {
    FOutput = FRoot + "/program-output.txt";
    // this process's environment points at the road's home and the test's X
    // server; balloons without a session bus go to the program's output
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) vars.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = QM_CLIENT_PROGRAM;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, FOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&FChild, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) FChild = 0;
    return rc == 0;
  }

  std::string Output() const { return qmtest::ReadFileBytes(FOutput); }

  // The exit code once the program has ended by itself; -1 while it runs or
  // when it ended otherwise.
  int ExitCode(int TimeoutMs) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(FChild, &status, WNOHANG) == FChild; }, TimeoutMs)) return -1;
    FChild = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t FChild = 0;
  std::string FOutput;
};

}  // namespace displayclientprogram

using displayclientprogram::DisplayClientProgram;

// The password typed through the server, the sites painted, Exit from the
// Connection menu: the program ends with exit code 0 and saves its position.
TEST_F(DisplayClientProgram, RunsAsAUserStartsItAndEndsByItsMenu) {
  using namespace displayclientprogram;
  ASSERT_TRUE(StartProgram());
  TXServer& x = TXServer::Get();

  // the prompt over the main window, holding the keyboard
  TXServer::TArea main{}, prompt{};
  ASSERT_TRUE(WaitFor([&] {
    return !x.WindowsTitled("Enter password").empty() && x.FocusArea(prompt) && LargestWindow(main) &&
           prompt.w < main.w;
  })) << Output();
  Settle();
  // the grid's code column, left of the prompt: empty below its header, where
  // the rows will come
  const int left = 8, right = std::min(60, prompt.x - main.x);
  ASSERT_GT(right, left + 20) << "the prompt covers the code column";
  // once the program has painted it: its status bar drawn, the picture steady
  TPixels before, previous;
  int rowsTop = -1;
  ASSERT_TRUE(WaitFor([&] {
    previous = before;
    before = x.Grab(main.x, main.y, main.w, main.h);
    rowsTop = EmptySpaceTop(before, left, right);
    const bool statusBarDrawn = !Blank(before, before.h - 8, left, right);
    return statusBarDrawn && rowsTop > 0 && previous.w == before.w && previous.h == before.h &&
           previous.px == before.px;
  })) << Output();
  if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(before, std::string(dir) + "/client-program-01-password.png");

  x.Type("demo");
  x.Tap(ks::Return);

  // the three sample sites painted, one row of text each
  TPixels after;
  int bands = -1;
  const bool painted = WaitFor([&] {
    TXServer::TArea focus{};
    if (!x.FocusArea(focus) || focus.w != main.w || focus.h != main.h) return false;
    after = x.Grab(main.x, main.y, main.w, main.h);
    const int emptyTop = EmptySpaceTop(after, left, right);
    bands = emptyTop > rowsTop ? DrawnBands(after, rowsTop, emptyTop, left, right) : 0;
    return bands == 3;
  });
  if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(after, std::string(dir) + "/client-program-02-sites.png");
  ASSERT_TRUE(painted) << "rows of text: " << bands << "\n" << Output();

  // Alt+C opens the Connection menu, X its Exit
  const size_t windows = x.MappedWindows().size();
  x.Tap('c', {ks::Alt_L});
  ASSERT_TRUE(WaitFor([&] { return x.MappedWindows().size() > windows; })) << Output();
  Settle();
  x.Tap('x');
  EXPECT_EQ(ExitCode(30000), 0) << Output();
  EXPECT_NE(SavedPosition(), "");
}
