// The client end to end on a real X server: the road of the offscreen test
// (tests/ui/test_client_e2e_road.h), with every key and click sent through the
// server and the windows it shows read back from it.
#include "display_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "GeneratedSites.h"
#include "LogReader.h"
#include "platform/gui/Pictures.h"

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

// A text as the program's windows paint it (their default font, no
// antialiasing): which places of the box around its ink are ink.
struct TInk {
  int w = 0, h = 0;
  std::vector<char> On;
  bool At(int x, int y) const { return On[size_t(y) * size_t(w) + size_t(x)] != 0; }
};

TInk InkOf(const String& Text) {
  TBitmap bm(1, 1);
  TCanvas& c = bm.Canvas();
  const TSize size = c.TextExtent(Text);
  bm.SetSize(size.cx + 4, size.cy + 4);
  c.Brush().SetColor(clWhite);
  c.FillRect(TRect(0, 0, bm.Width(), bm.Height()));
  c.Font().SetColor(clBlack);
  c.TextOut(2, 2, Text);
  auto inked = [&](int x, int y) { return (static_cast<const uint32_t*>(bm.ScanLine(y))[x] & 0xFFFFFF) != 0xFFFFFF; };
  int left = bm.Width(), top = bm.Height(), right = -1, bottom = -1;
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      if (inked(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  TInk ink;
  if (right < 0) return ink;
  ink.w = right - left + 1;
  ink.h = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) ink.On.push_back(inked(x, y) ? 1 : 0);
  return ink;
}

constexpr uint32_t kAnyColour = 0xFF000000;

// The boxes (image coordinates) where Image shows the text, its ink in one
// colour that nothing else in the box has, inside the lines Top to Bottom.
// Colour: the ink's colour must be this one (a disabled button's grey text is
// not its enabled black one); kAnyColour takes any (a selected row's text).
std::vector<TXServer::TArea> FindText(const TPixels& Image, const String& Text, uint32_t Colour = kAnyColour,
                                      int Top = 0, int Bottom = -1) {
  static std::map<String, TInk> inks;
  auto it = inks.find(Text);
  if (it == inks.end()) it = inks.emplace(Text, InkOf(Text)).first;
  const TInk& ink = it->second;
  std::vector<TXServer::TArea> found;
  if (ink.w == 0) return found;
  int firstX = 0;
  while (!ink.At(firstX, 0)) ++firstX;
  if (Bottom < 0 || Bottom > Image.h) Bottom = Image.h;
  for (int y = std::max(Top, 0); y + ink.h <= Bottom; ++y)
    for (int x = 0; x + ink.w <= Image.w; ++x) {
      const uint32_t c = Image.At(x + firstX, y) & 0xFFFFFF;
      if (Colour != kAnyColour && c != Colour) continue;
      bool same = true;
      for (int iy = 0; same && iy < ink.h; ++iy)
        for (int ix = 0; same && ix < ink.w; ++ix)
          same = ((Image.At(x + ix, y + iy) & 0xFFFFFF) == c) == ink.At(ix, iy);
      if (same) found.push_back({x, y, ink.w, ink.h});
    }
  return found;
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

  // What the program did so far, for a failure's message: its output and what
  // the relay server got.
  std::string Told() {
    std::string t = "relay got:";
    for (const auto& line : FRelay->Lines()) t += " \"" + line.Line + "\"";
    return t + "\nstand-ins running: " + std::to_string(RunningStandIns()) + "\nprogram output:\n" + Output();
  }

  // Keeps a picture of the screen in QM_DISPLAY_SHOTS for looking at.
  static void Keep(const TPixels& Image, const std::string& Name) {
    if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(Image, std::string(dir) + "/client-program-" + Name + ".png");
  }

  // The window holding the server's keyboard, when one does.
  static bool Focused(TXServer::TArea& Out) { return TXServer::Get().FocusArea(Out); }
  static bool SameArea(const TXServer::TArea& A, const TXServer::TArea& B) {
    return A.x == B.x && A.y == B.y && A.w == B.w && A.h == B.h;
  }
  // The icon the desktop reads from the top-level window titled Title.
  static TPixels IconOf(const std::string& Title) {
    for (unsigned long w : TXServer::Get().WindowsTitled(Title)) {
      TPixels icon = TXServer::Get().WindowIcon(w);
      if (!icon.Empty()) return icon;
    }
    return {};
  }

  // The prompt over the main window: "demo" typed and Enter, then the three
  // sample sites painted, a row of text each. Answers the main window's area
  // and the middle of PLANT-01's code on the screen.
  ::testing::AssertionResult SignIn(TXServer::TArea& Main, TPoint& Plant) {
    TXServer& x = TXServer::Get();
    TXServer::TArea prompt{};
    if (!WaitFor([&] {
          return !x.WindowsTitled("Enter password").empty() && x.FocusArea(prompt) && LargestWindow(Main) &&
                 prompt.w < Main.w;
        }))
      return ::testing::AssertionFailure() << "no password prompt\n" << Told();
    Settle();
    // the grid's code column, left of the prompt: empty below its header,
    // where the rows will come
    const int left = 8, right = std::min(60, prompt.x - Main.x);
    if (right <= left + 20) return ::testing::AssertionFailure() << "the prompt covers the code column";
    // once the program has painted it: its status bar drawn, the picture steady
    TPixels before, previous;
    int rowsTop = -1;
    const bool steady = WaitFor([&] {
      previous = before;
      before = x.Grab(Main.x, Main.y, Main.w, Main.h);
      rowsTop = EmptySpaceTop(before, left, right);
      const bool statusBarDrawn = !Blank(before, before.h - 8, left, right);
      return statusBarDrawn && rowsTop > 0 && previous.w == before.w && previous.h == before.h &&
             previous.px == before.px;
    });
    Keep(before, "01-password");
    if (!steady) return ::testing::AssertionFailure() << "the main window was not painted\n" << Told();

    x.Type("demo");
    x.Tap(ks::Return);

    TPixels sites;
    int bands = -1;
    std::vector<TXServer::TArea> plant;
    const bool painted = WaitFor([&] {
      TXServer::TArea focus{};
      if (!Focused(focus) || !SameArea(focus, Main)) return false;
      sites = x.Grab(Main.x, Main.y, Main.w, Main.h);
      const int emptyTop = EmptySpaceTop(sites, left, right);
      bands = emptyTop > rowsTop ? DrawnBands(sites, rowsTop, emptyTop, left, right) : 0;
      plant = FindText(sites, "PLANT-01");
      return bands == 3 && plant.size() == 1;
    });
    Keep(sites, "02-sites");
    if (!painted)
      return ::testing::AssertionFailure() << "rows of text: " << bands << ", PLANT-01 seen " << plant.size()
                                           << " times\n" << Told();
    Plant = TPoint(Main.x + plant[0].x + plant[0].w / 2, Main.y + plant[0].y + plant[0].h / 2);
    return ::testing::AssertionSuccess();
  }

  // A double click on the site's row: the Connecting dialog over the main
  // window (whose caption names the site), then the same dialog as the
  // Connected one showing the tunnel's addresses. Answers the dialog's area.
  ::testing::AssertionResult Connect(const TXServer::TArea& Main, TPoint Plant, TXServer::TArea& Dialog) {
    TXServer& x = TXServer::Get();
    x.Click(Plant.X, Plant.Y);
    x.Click(Plant.X, Plant.Y);
    // the dialog drawn on the server: its Abort button shows
    TPixels connecting;
    const bool shown = WaitFor(
        [&] {
          if (x.WindowsTitled("Connecting").empty() || !Focused(Dialog) || Dialog.w >= Main.w ||
              x.WindowsTitled(clientroad::kSiteCaption).empty())
            return false;
          connecting = x.Grab(Dialog.x, Dialog.y, Dialog.w, Dialog.h);
          return FindText(connecting, "Abort", 0).size() == 1;
        },
        30000);
    Keep(connecting, "03-connecting");
    if (!shown) return ::testing::AssertionFailure() << "no Connecting dialog\n" << Told();
    Keep(x.Grab(Main.x, Main.y, Main.w, Main.h), "04-connecting-main");
    TPixels connected;
    const bool up = WaitFor(
        [&] {
          TXServer::TArea focus{};
          if (x.WindowsTitled("Connected").empty() || !Focused(focus) || !SameArea(focus, Dialog)) return false;
          connected = x.Grab(Dialog.x, Dialog.y, Dialog.w, Dialog.h);
          return FindText(connected, "10.99.0.2", 0).size() == 1 && FindText(connected, "10.99.0.1", 0).size() == 1 &&
                 FindText(connected, "255.255.255.0", 0).size() == 1;
        },
        30000);
    Keep(connected, "05-connected");
    if (!up) return ::testing::AssertionFailure() << "no Connected dialog with the addresses\n" << Told();
    return ::testing::AssertionSuccess();
  }

  // The main window holds the server's keyboard again.
  ::testing::AssertionResult BackToMain(const TXServer::TArea& Main) {
    if (WaitFor([&] {
          TXServer::TArea focus{};
          return Focused(focus) && SameArea(focus, Main);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the main window did not get the keyboard back\n" << Told();
  }

  pid_t FChild = 0;
  std::string FOutput;
};

}  // namespace displayclientprogram

using displayclientprogram::DisplayClientProgram;


// The program as a user meets it, every key and click through the server and
// what it shows read back from the server: the password, the three sites, a
// double click on PLANT-01, the Connecting and Connected dialogs, OK; the row
// menu's History, filled from the relay's reply, Close; the tool bar's
// Disconnect: idle again, the relay told, OpenVPN stopped; Exit from the
// Connection menu: exit code 0, the position saved.
TEST_F(DisplayClientProgram, ConnectsShowsTheHistoryDisconnectsAndExitsAsAUser) {
  using namespace displayclientprogram;
  ASSERT_TRUE(StartProgram());
  TXServer& x = TXServer::Get();
  const std::string title = "Quillmere Remote Client";
  TXServer::TArea main{}, dialog{};
  TPoint plant;
  ASSERT_TRUE(SignIn(main, plant));
  const TPixels idleIcon = IconOf(title);
  EXPECT_FALSE(idleIcon.Empty()) << "the main window shows its state icon";

  ASSERT_TRUE(Connect(main, plant, dialog));
  const TPixels connectedIcon = IconOf(clientroad::kSiteCaption);
  EXPECT_FALSE(connectedIcon.Empty());
  EXPECT_NE(connectedIcon.px, idleIcon.px) << "the state icon changed";
  EXPECT_EQ(RunningStandIns(), 1);
  // Enter presses OK
  x.Tap(ks::Return);
  ASSERT_TRUE(BackToMain(main));
  Settle();

  // the row menu's last item, History: the history window fills from the
  // relay's reply, one row per entry (all six at relay-1)
  size_t windows = x.MappedWindows().size();
  x.Click(plant.X, plant.Y, 3);
  ASSERT_TRUE(WaitFor([&] { return x.MappedWindows().size() > windows; })) << Told();
  Settle();
  x.Tap(0xff57);  // End
  x.Tap(ks::Return);
  TXServer::TArea history{};
  TPixels historyShown;
  size_t entries = 0;
  const bool filled = WaitFor([&] {
    if (x.WindowsTitled("History").empty() || !Focused(history) || SameArea(history, main)) return false;
    historyShown = x.Grab(history.x, history.y, history.w, history.h);
    entries = FindText(historyShown, "relay-1").size();
    return entries == 6;
  });
  Keep(historyShown, "06-history");
  ASSERT_TRUE(filled) << "entries shown: " << entries << "\n" << Told();
  EXPECT_EQ(FRelay->CountLines("QUERY-SITE-HISTORY PLANT-01"), 1);

  // its Close button
  const std::vector<TXServer::TArea> close = FindText(historyShown, "Close", 0);
  ASSERT_EQ(close.size(), 1u);
  x.Click(history.x + close[0].x + close[0].w / 2, history.y + close[0].y + close[0].h / 2);
  ASSERT_TRUE(BackToMain(main));

  // the tool bar's Disconnect, enabled (black, not grey) while connected
  std::vector<TXServer::TArea> disconnect;
  TPixels toolBar;
  ASSERT_TRUE(WaitFor([&] {
    toolBar = x.Grab(main.x, main.y, main.w, main.h);
    disconnect = FindText(toolBar, "Disconnect", 0, 0, main.h / 3);
    return disconnect.size() == 1;
  })) << Told();
  Keep(toolBar, "07-connected-main");
  x.Click(main.x + disconnect[0].x + disconnect[0].w / 2, main.y + disconnect[0].y + disconnect[0].h / 2);

  // idle again: the relay told, OpenVPN stopped, the plain caption and the idle icon
  ASSERT_TRUE(WaitFor(
      [&] {
        return FRelay->CountLines("DISCONNECT-FROM-SITE") == 1 && RunningStandIns() == 0 &&
               !x.WindowsTitled(title).empty() && IconOf(title).px == idleIcon.px;
      },
      30000))
      << Told();
  Settle();
  Keep(x.Grab(main.x, main.y, main.w, main.h), "08-disconnected");

  // Alt+C opens the Connection menu, X its Exit
  windows = x.MappedWindows().size();
  x.Tap('c', {ks::Alt_L});
  ASSERT_TRUE(WaitFor([&] { return x.MappedWindows().size() > windows; })) << Told();
  Settle();
  x.Tap('x');
  EXPECT_EQ(ExitCode(30000), 0) << Told();
  EXPECT_NE(SavedPosition(), "");
  EXPECT_EQ(FRelay->CountLines("DISCONNECT-FROM-SITE"), 1);
}

// SIGTERM, as a session manager sends it, while a site is connected: the
// program ends within seconds with exit code 0, its position saved, OpenVPN
// stopped and the relay connection closed.
TEST_F(DisplayClientProgram, SigtermWhileConnectedEndsTheProgramCleanly) {
  using namespace displayclientprogram;
  ASSERT_TRUE(StartProgram());
  TXServer::TArea main{}, dialog{};
  TPoint plant;
  ASSERT_TRUE(SignIn(main, plant));
  ASSERT_TRUE(Connect(main, plant, dialog));
  ASSERT_EQ(RunningStandIns(), 1);
  ASSERT_EQ(::kill(FChild, SIGTERM), 0);
  EXPECT_EQ(ExitCode(10000), 0) << Told();
  EXPECT_NE(SavedPosition(), "");
  EXPECT_TRUE(StandInsStopped());
  EXPECT_TRUE(FRelay->WaitForActive(0)) << "the relay connection is closed";
}

// A user typing fast: Alt+V and the keys after it leave together, before the
// View menu is up. They work the menu (its third item, Settings, opens) and
// none reaches the sites grid, whose focused row stays where it was.
TEST_F(DisplayClientProgram, KeysTypedRightAfterAltVWorkTheViewMenu) {
  using namespace displayclientprogram;
  ASSERT_TRUE(StartProgram());
  TXServer& x = TXServer::Get();
  TXServer::TArea main{};
  TPoint plant;
  ASSERT_TRUE(SignIn(main, plant));
  Settle();
  const TPixels before = x.Grab(main.x, main.y, main.w, main.h);
  for (int round = 0; round < 5; ++round) {
    x.Tap('v', {ks::Alt_L});
    x.Tap(ks::Down);
    x.Tap(ks::Down);
    x.Tap(ks::Return);
    TXServer::TArea settings{};
    ASSERT_TRUE(WaitFor([&] {
      return !x.WindowsTitled("Settings").empty() && Focused(settings) && !SameArea(settings, main);
    })) << "round " << round << "\n" << Told();
    x.Tap(ks::Escape);
    ASSERT_TRUE(BackToMain(main)) << "round " << round;
  }
  Settle();
  const TPixels after = x.Grab(main.x, main.y, main.w, main.h);
  Keep(after, "09-after-fast-keys");
  EXPECT_TRUE(after.px == before.px) << "the window changed: a key reached the grid";
  x.Tap('c', {ks::Alt_L});
  x.Tap('x');
  EXPECT_EQ(ExitCode(30000), 0) << Told();
}

// ------------------------------------------------------------- the sites grid's Online column

namespace displayclientonline {

using displayclientprogram::FindText;

// A rectangle of the grid site, read back from the server.
TPixels GrabOfSite(TFrm_ClientMain* Form, const TRect& R) {
  const TPoint p = Form->MainGridView->Site()->ClientToScreen(TPoint(R.Left, R.Top));
  return TXServer::Get().Grab(p.X, p.Y, R.Width(), R.Height());
}

// The Online cell of a site's row, in grid-site coordinates; empty when the
// row is not laid out.
TRect OnlineCell(TFrm_ClientMain* Form, const String& SiteCode) {
  TqcCustomGridRecordsViewInfo* rows = Form->MainGridView->ViewInfo()->RecordsViewInfo();
  const int code = Form->MainGridViewColumnCode->Index();
  for (int i = 0; i < rows->Count(); ++i) {
    String text;
    rows->Items(i)->GridRecord()->GetDisplayText(code, text);
    if (text != SiteCode) continue;
    if (TqcCustomGridCellViewInfo* cell = rows->Items(i)->GetCellViewInfoByItem(Form->MainGridViewColumnOnline))
      return cell->Bounds;
  }
  return TRect();
}

// What a check-box cell shows: pixels other than the cell's background (the
// box's frame and mark) and, among them, dark ones (the check mark).
struct TCheckInk {
  int Drawn = 0, Dark = 0;
};

TCheckInk InkOfCell(const TPixels& Cell) {
  TCheckInk ink;
  const uint32_t background = Cell.At(1, Cell.h / 2) & 0xFFFFFF;
  for (int y = 1; y + 1 < Cell.h; ++y)
    for (int x = 1; x + 1 < Cell.w; ++x) {
      const uint32_t c = Cell.At(x, y) & 0xFFFFFF;
      if (c == background) continue;
      ++ink.Drawn;
      if (((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50) ++ink.Dark;
    }
  return ink;
}

}  // namespace displayclientonline

// The sites grid on the server: the Online column draws a check box per site,
// checked for the two online sites and empty for LAB-7 (whose value reads as
// "False" as text, not painted in the cell); the column is at least its 41
// pixels and shows its whole caption, has no filter button, and a click on
// its header sorts by it, offline sites first, a second click reverses.
TEST_F(DisplayClientRoad, OnlineColumnDrawsCheckBoxesAndSortsWithoutAFilter) {
  using namespace displayclientonline;
  size_t windowsBefore = 0;
  TPoint headerPoint;
  std::vector<clientroad::TStep> steps = EnterPassword();
  steps.push_back(WaitForSites("RelayServers 1/1", "QMR_IDLEICON"));
  steps.back().Act = [&] {
    TFrm_ClientMain* f = Frm_ClientMain;
    TqcGridColumn* online = f->MainGridViewColumnOnline;
    Look(f, "online-column");
    EXPECT_EQ(clientroad::GridText(f, "LAB-7", online), "False");

    // the header cell: as wide as the column, never under 41 pixels, the
    // caption whole, no filter button
    TqcGridColumnHeaderViewInfo* header = f->MainGridView->ViewInfo()->HeaderViewInfo()->ItemByColumn(online);
    ASSERT_NE(header, nullptr);
    EXPECT_GE(header->Bounds.Width(), 41);
    EXPECT_EQ(header->Bounds.Width(), online->Width());
    EXPECT_FALSE(online->HasFilterButton());
    EXPECT_EQ(header->FindArea("TqcGridColumnHeaderFilterButtonViewInfo"), nullptr);
    const TPixels headerShown = GrabOfSite(f, header->Bounds);
    EXPECT_EQ(FindText(headerShown, "Online", 0).size(), 1u) << "the caption shows whole, in black";

    // a box in every row, a check mark in the online sites' only
    for (const char* code : {"LAB-7", "PLANT-01", "PLANT-02"}) {
      const TRect cell = OnlineCell(f, code);
      ASSERT_GT(cell.Width(), 0) << code;
      EXPECT_EQ(cell.Width(), header->Bounds.Width()) << code;
      const TPixels shown = GrabOfSite(f, cell);
      const TCheckInk ink = InkOfCell(shown);
      EXPECT_GE(ink.Drawn, 30) << code << ": a box is drawn";
      if (String(code) == "LAB-7") EXPECT_EQ(ink.Dark, 0) << code << ": the box is empty";
      else EXPECT_GE(ink.Dark, 8) << code << ": the box holds a check mark";
      EXPECT_TRUE(FindText(shown, "False").empty() && FindText(shown, "True").empty()) << code;
      if (const char* dir = std::getenv("QM_DISPLAY_SHOTS"))
        SavePng(shown, std::string(dir) + "/client-online-cell-" + code + ".png");
    }

    // where a filter button would be: the click sorts, nothing drops down
    windowsBefore = TXServer::Get().MappedWindows().size();
    headerPoint = f->MainGridView->Site()->ClientToScreen(TPoint(header->Bounds.Right - 6, header->Bounds.Top + header->Bounds.Height() / 2));
    FInput->Click(headerPoint);
  };
  // sorted so, the offline site first (ascending) or last
  auto sortedBy = [](TqcDataSortOrder Order) {
    return [Order] {
      TFrm_ClientMain* f = Frm_ClientMain;
      if (f->MainGridViewColumnOnline->SortOrder() != Order) return false;
      const std::vector<String> codes = clientroad::GridCodes(f);
      return codes.size() == 3 && (Order == soAscending ? codes.front() : codes.back()) == "LAB-7" &&
             OnlineCell(f, "LAB-7").Width() > 0;
    };
  };
  // the caption whole beside the sorting mark
  auto captionShown = [] {
    TFrm_ClientMain* f = Frm_ClientMain;
    TqcGridColumnHeaderViewInfo* header =
        f->MainGridView->ViewInfo()->HeaderViewInfo()->ItemByColumn(f->MainGridViewColumnOnline);
    EXPECT_NE(header->FindArea("TqcGridColumnHeaderSortingMarkViewInfo"), nullptr);
    EXPECT_EQ(FindText(GrabOfSite(f, header->Bounds), "Online", 0).size(), 1u) << "the caption shows whole when sorted";
  };
  std::chrono::steady_clock::time_point sortedAt;
  steps.push_back({"sorted by Online, offline first", sortedBy(soAscending), [&] {
                     Settle();
                     EXPECT_EQ(TXServer::Get().MappedWindows().size(), windowsBefore) << "no filter list dropped down";
                     EXPECT_EQ(Frm_ClientMain->MainGridViewColumnCode->SortOrder(), soNone);
                     captionShown();
                     Look(Frm_ClientMain, "online-sorted-ascending");
                     sortedAt = std::chrono::steady_clock::now();
                   }});
  // the second click once the first no longer makes it a double click
  steps.push_back({"past the double-click time",
                   [&] { return std::chrono::steady_clock::now() - sortedAt > std::chrono::milliseconds(GetDoubleClickTime() + 200); },
                   [&] { FInput->Click(headerPoint); }});
  steps.push_back({"sorted by Online, offline last", sortedBy(soDescending), [&] {
                     Settle();
                     EXPECT_EQ(TXServer::Get().MappedWindows().size(), windowsBefore);
                     captionShown();
                     Look(Frm_ClientMain, "online-sorted-descending");
                     // the rows drawn anew: the offline site's empty box now in the last row
                     const TCheckInk last = InkOfCell(GrabOfSite(Frm_ClientMain, OnlineCell(Frm_ClientMain, "LAB-7")));
                     EXPECT_EQ(last.Dark, 0);
                     EXPECT_GE(last.Drawn, 30);
                   }});
  for (clientroad::TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  clientroad::TRoad road(std::move(steps));
  RelayRoadEnded(RunClient(road), road);
}

// ------------------------------------------------------------- a long site list

// Thousands of online sites: the tray's site menu opens on the screen, its top
// and its left edge in view, and the program goes on answering.
TEST_F(DisplayClientRoad, TheTraySiteMenuOfThousandsOfSitesOpensOnTheScreen) {
  FRelay->Configure([](qmtest::TRelayScript& s) { s.SiteList = qmtest::GeneratedSiteList(7500); });
  std::vector<clientroad::TStep> steps = EnterPassword();
  steps.push_back({"the sites",
                   [] {
                     return Frm_ClientMain && Frm_ClientMain->Client() && Frm_ClientMain->Showing() &&
                            Frm_ClientMain->Client()->Sites->Count() == 7500;
                   },
                   [] {
                     // the tray menu as a click on the icon opens it (this display has no tray), from
                     // the main loop, not from inside this step
                     SetTimer(nullptr, 0, 1, [](HWND, UINT, uintptr_t id, DWORD) {
                       KillTimer(nullptr, id);
                       if (Frm_ClientMain) Frm_ClientMain->PopupMenu1->Popup(600, 400);
                     });
                   }});
  steps.push_back({"the tray menu", clientroad::MenuOpen, [&] {
                     TRect r;
                     GetWindowRect(TPopupMenu::OpenMenuWindows().front(), r);
                     FInput->Click(TPoint(r.Left + 20, r.Top + 10));  // "Connect": its site menu opens
                   }});
  steps.push_back({"the site menu", [] { return TPopupMenu::OpenMenuWindows().size() == 2; }, [&] {
                     Settle();
                     EXPECT_EQ(Frm_ClientMain->mnu_ConnectPopup->Count(), 5000);
                     TRect r;
                     GetWindowRect(TPopupMenu::OpenMenuWindows().back(), r);
                     const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
                     EXPECT_GE(r.Top, 0) << r.Top;
                     EXPECT_GE(r.Left, 0) << r.Left;
                     EXPECT_LE(r.Right, screenW) << r.Right;
                     EXPECT_LE(r.Bottom, screenH) << "the menu runs off the screen, " << r.Height() << " pixels high";
                     if (const char* dir = std::getenv("QM_DISPLAY_SHOTS"))
                       SavePng(Grab(TRect(0, 0, screenW, screenH)), std::string(dir) + "/client-tray-site-menu-7500.png");
                     // the wheel over the list scrolls it
                     TXServer::Get().Wheel((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, -20);
                   }});
  auto shot = [](const char* name) {
    Settle();
    TRect r;
    GetWindowRect(TPopupMenu::OpenMenuWindows().back(), r);
    if (const char* dir = std::getenv("QM_DISPLAY_SHOTS")) SavePng(Grab(r), std::string(dir) + "/" + name);
  };
  steps.push_back({"the site menu scrolled by the wheel",
                   [] {
                     TRect r;
                     GetWindowRect(TPopupMenu::OpenMenuWindows().back(), r);
                     return TPopupMenu::OpenMenuItemRect(1, 0).Bottom <= r.Top;
                   },
                   [&, shot] {
                     shot("client-tray-site-menu-7500-scrolled.png");
                     FInput->Key(VK_END);
                   }});
  steps.push_back({"the end of the site menu",
                   [] {
                     TRect r;
                     GetWindowRect(TPopupMenu::OpenMenuWindows().back(), r);
                     const TRect last = TPopupMenu::OpenMenuItemRect(1, 4999);
                     return last.Top >= r.Top && last.Bottom <= r.Bottom;
                   },
                   [shot] {
                     shot("client-tray-site-menu-7500-end.png");
                     TPopupMenu::CloseMenus();
                   }});
  for (clientroad::TStep& s : ExitByMenu()) steps.push_back(std::move(s));
  clientroad::TRoad road(std::move(steps));
  RelayRoadEnded(RunClient(road), road);
}
