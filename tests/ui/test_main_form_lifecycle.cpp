// The main window's life: the start-up message and the certificate checks, the
// cached pass phrase and its age with the clock the test sets, closing to the
// tray, the session's end, the saved position, and the ".vnc" association.
#include <fstream>

#include "RecordingOpener.h"
#include "engine/uVncViewer.h"
#include "platform/os/Process.h"
#include "main_form_test_support.h"
#include "platform/gui/Icons.h"

using namespace mainformtest;
using namespace uidialogtest;

namespace {

// The test clock counts in days, so an hour is 1/24. Cases keep their times in hours and multiply
// by this when they move Clock.
constexpr double kHour = 1.0 / 24;
// A second past a whole hour: day fractions are not exact, and "25 hours" may
// read as 24.999... of them.
constexpr double kSecond = 1.0 / 3600;

// Tests set the answers first, then make the window start or connect, and read Prompts to see how
// often it asked. The idle handler, Prompts and FAnswers are shared by all calls within one test,
// so a loop over cases has to reset the count itself.
class MainWindowLife : public MainFormTest {
protected:
  // The base set-up runs first; the relay list is emptied before any test makes its window, so
  // that no engine picks up a server.
  void SetUp() override {
    MainFormTest::SetUp();
    ClientSettings()->SetRelayServers("");  // an engine without relays: nothing runs in it
  }
  // Counts the pass-phrase prompts; each is answered as Answers says (true:
  // the password, false: Escape), the last answer repeating.
  void AnswerPrompts(std::vector<bool> Answers) {
    // Prompts is not reset here, and it is also the index into the list. A test that installs new
    // answers halfway sets Prompts to 0 first, or the new list would be entered in the middle.
    FAnswers = std::move(Answers);
    // Idle handling also runs while the prompt is open modally, which is how it can be answered
    // although the call that opened it has not returned yet. The handler holds this, so it must be
    // gone before the fixture is.
    Application()->OnIdle = [this](TObject*, bool& done) {
      TFrm_EnterPassphrase* p = TFrm_EnterPassphrase::OpenPrompt();
      // Idle can come round again before the prompt has closed; the tag keeps the same prompt from
      // being counted and answered twice.
      if (!p || !p->Showing() || p->Tag == 1) return;
      p->Tag = 1;  // answered: a prompt is asked once
      // Asks for another idle round instead of waiting for the next message.
      done = false;
      // With answers {true, false} and Prompts at 3 the index is min(3, 1) = 1, so the last
      // answer, Escape, repeats. An empty list always cancels.
      bool ok = FAnswers.empty() ? false : FAnswers[std::min(size_t(Prompts), FAnswers.size() - 1)];
      ++Prompts;
      if (ok) p->edt_Passphrase->SetText(kPassword);
      InputKeyStroke(ok ? VK_RETURN : VK_ESCAPE);
    };
  }
  // The handler is removed before the base class clears up, so an idle round during that work
  // cannot reach this fixture.
  void TearDown() override {
    Application()->OnIdle = nullptr;
    MainFormTest::TearDown();
  }
  // SendMessage returns only when the window has handled the start-up message, so callers may look
  // at the boxes straight afterwards.
  void Startup() {
    SendMessage(Form->Handle(), TFrm_ClientMain::WM_STARTUP, 0, 0);
    Handle();
  }
  // A window whose engine holds a site connection, for View Server (with the
  // ".vnc" association made first): its handler finds no helper, only its
  // address fields matter. Undone by DropSiteConnection.
  TQM1Client* ConnectedToSite() {
    // Returns null when no engine came up. It cannot use ASSERT itself, since that needs a void
    // function, so each caller asserts on the result.
    MakeForm();
    AnswerPrompts({true});
    Form->ConnectToRelay();
    TQM1Client* c = Form->Client();
    if (!c) return nullptr;
    TQM1OpenVpnTiming quick;
    quick.PipeOpenTimeout = 100;
    c->OpenVpnHandler = std::make_unique<TQM1OpenVpnClientInstanceHandler>(0, "", "", nullptr, quick);
    // State 2 is what these tests use for a connected site; no real connection stands behind it.
    c->State = 2;
    return c;
  }
  // The state goes back to 0 before the handler is freed, so the engine is at no point marked
  // connected without one.
  static void DropSiteConnection(TQM1Client* c) {
    c->State = 0;
    c->OpenVpnHandler.reset();
  }
  // Prompts answered since the last reset, and at the same time the position in FAnswers.
  int Prompts = 0;
  std::vector<bool> FAnswers;
};

}  // namespace

TEST_F(MainWindowLife, ShowingWithoutAnEngineStartsOnce) {
  MakeForm();
  AnswerPrompts({true});
  Form->Show();
  // The start is not finished when Show returns, so the test waits for the engine to appear.
  ASSERT_TRUE(WaitFor([&] { return Form->Client() != nullptr; }, 5000));
  EXPECT_EQ(Prompts, 1);
  // shown again while the engine exists: no second start
  Form->Hide();
  Form->Show();
  // The condition never holds, so this waits the full time and gives a wrong second start the
  // chance to show up in Prompts.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Prompts, 1);
  Form->Hide();
}

TEST_F(MainWindowLife, TheStartAndTheAboutBoxKeepTheProcesssFolderManager) {
  // the relay threads read their paths from the process's folder manager
  // while the window runs: the window must look it up, never make a new one
  TQM1DirectoryManager* folders = DirectoryManager();
  MakeForm();
  AnswerPrompts({true});
  Form->Show();
  ASSERT_TRUE(WaitFor([&] { return Form->Client() != nullptr; }, 5000));
  // The returned text does not matter here; the call is made for what it might do to the folder
  // manager.
  Form->AboutText();
  EXPECT_EQ(DirectoryManager(), folders);
  Form->Hide();
}

TEST_F(MainWindowLife, ACancelledPromptLeavesTheWindowWithoutAnEngine) {
  MakeForm();
  AnswerPrompts({false});
  Form->ConnectToRelay();
  EXPECT_EQ(Prompts, 1);
  EXPECT_EQ(Form->Client(), nullptr);
  EXPECT_FALSE(Form->HasPassphrase());
  EXPECT_EQ(Form->StatusBar1->SimpleText(), "Disconnected");
  // Connect stays available after the cancel, so the user can try again.
  EXPECT_TRUE(Form->actn_ConnectToRelay->Enabled());
  EXPECT_FALSE(Form->actn_DisconnectFromRelay->Enabled());
}

TEST_F(MainWindowLife, WithoutKeyAndCertificateNoEngineIsMade) {
  MakeForm();
  ::unlink((DataDir + "client.key").c_str());
  // A prompt would be answered with the right password, so a count of 0 and no engine can only
  // mean that none was opened.
  AnswerPrompts({true});
  Form->ConnectToRelay();
  EXPECT_EQ(Prompts, 0) << "nothing to ask a password for";
  EXPECT_EQ(Form->Client(), nullptr);
}

// The first connect asks and caches the pass phrase; the clock then moves and a second connect
// shows whether the cached one is still accepted.
TEST_F(MainWindowLife, APassPhraseIsReusedForTwentyThreeHours) {
  struct TCase {
    double Hours;
    int Prompts;
  };
  // 22 hours 59 minutes is still young; one second past 23 hours asks again. A clock set back by 5
  // hours does not make the pass phrase old. kSecond is a fraction of an hour here, as the sum is
  // multiplied by kHour later.
  for (const TCase& c : {TCase{22 + 59.0 / 60, 0}, TCase{23 + kSecond, 1}, TCase{-5, 0}}) {
    Prompts = 0;
    MakeForm();
    AnswerPrompts({true});
    Form->ConnectToRelay();
    ASSERT_EQ(Prompts, 1);
    // Only the second connect is to be counted from here on.
    Prompts = 0;
    Clock += c.Hours * kHour;
    Form->ConnectToRelay();
    EXPECT_EQ(Prompts, c.Prompts) << c.Hours;
    EXPECT_NE(Form->Client(), nullptr);
    CloseForm();
    // Moves the clock back so that the next case's window starts from the same time.
    Clock -= c.Hours * kHour;
  }
}

TEST_F(MainWindowLife, TheAgeIsWholeHoursAndNeverNegative) {
  MakeForm();
  struct TCase {
    double Hours;
    int Age;
  };
  // the pass phrase time is the window's creation
  for (const TCase& c : {TCase{0, 0}, TCase{0.99, 0}, TCase{24.5, 24}, TCase{-3, 0}, TCase{1e12, INT32_MAX}}) {
    // The clock is saved, not moved back by subtraction: 1e12 hours are about 4e10 days, and a sum
    // that large rounds off the fine part of the old time.
    TDateTime saved = Clock;
    Clock += c.Hours * kHour;
    EXPECT_EQ(Form->PassphraseAgeHours(), c.Age) << c.Hours;
    Clock = saved;
  }
}

TEST_F(MainWindowLife, TheTimerAsksAgainAfterADayAndCutsASiteAfterTwentyFive) {
  // State and Hours describe the engine and the pass phrase's age at the tick, Answers what the
  // user does if asked. SameEngine is looked at only when EngineAfter is true.
  struct TCase {
    const char* Name;
    int State;
    double Hours;
    std::vector<bool> Answers;
    bool EngineAfter, SameEngine, PassphraseAfter;
    int Prompts;
    bool Balloon;
  };
  // An idle engine a day old is replaced after a good answer, while a connected one is kept and
  // only the pass phrase is renewed. Cancelling drops the engine in both states. At 25 hours a
  // connected engine goes without a question or a balloon, and the pass phrase with it.
  const TCase cases[] = {
      {"idle, young", 0, 23.9, {true}, true, true, true, 0, false},
      {"idle, a day old, answered", 0, 24 + kSecond, {true}, true, false, true, 1, true},
      {"idle, a day old, cancelled", 0, 24 + kSecond, {false}, false, false, false, 1, true},
      {"connected, a day old, answered", 2, 24.5, {true}, true, true, true, 1, true},
      {"connected, a day old, cancelled", 2, 24.5, {false}, false, false, false, 1, true},
      {"connected, 25 hours", 2, 25 + kSecond, {true}, false, false, false, 0, false},
  };
  for (const TCase& c : cases) {
    // Otherwise a balloon left by the case before would be read as this one's.
    qmtray::ClearTestTray();
    MakeForm();
    AnswerPrompts({true});
    Form->ConnectToRelay();
    ASSERT_NE(Form->Client(), nullptr);
    TQM1Client* before = Form->Client();
    before->State = uint8_t(c.State);
    before->SiteDisplayName = "the first engine";  // a new engine has none
    // The first connect has already used one prompt; the count and the answer index start afresh
    // for the tick.
    Prompts = 0;
    AnswerPrompts(c.Answers);
    Clock += c.Hours * kHour;
    // The handler is called directly, so the test does not depend on the real timer's interval.
    Form->tmr_CheckPassphraseAgeTimer(nullptr);
    EXPECT_EQ(Form->Client() != nullptr, c.EngineAfter) << c.Name;
    if (c.EngineAfter) {
      EXPECT_EQ(Form->Client()->SiteDisplayName == "the first engine", c.SameEngine) << c.Name;
    }
    EXPECT_EQ(Form->HasPassphrase(), c.PassphraseAfter) << c.Name;
    EXPECT_EQ(Prompts, c.Prompts) << c.Name;
    qmtray::TTestTrayIcon icon = TrayIconSeen();
    EXPECT_EQ(icon.InfoTitle == "Password expired.", c.Balloon) << c.Name;
    if (c.Balloon) {
      EXPECT_EQ(icon.Info, "Please enter your password again.");
      EXPECT_EQ(icon.InfoFlags, DWORD(NIIF_INFO));
    }
    // Both parts are needed: the 25-hour case lists the answer true but never asks, so its pass
    // phrase was not renewed.
    if (c.Prompts && c.Answers[0]) {
      EXPECT_EQ(Form->PassphraseAgeHours(), 0) << c.Name << ": a new pass phrase is young";
    }
    // The connected state was only written in by hand, so it is taken back before the window
    // closes.
    if (Form->Client()) Form->Client()->State = 0;
    CloseForm();
    Clock -= c.Hours * kHour;
  }
}

TEST_F(MainWindowLife, ATickWhileThePromptIsOpenDropsTheEngineButAsksNothingMore) {
  MakeForm();
  AnswerPrompts({true});
  Form->ConnectToRelay();
  ASSERT_NE(Form->Client(), nullptr);
  // The automatic answers are switched off, as they would close the prompt before the modal step
  // below has run.
  Application()->OnIdle = nullptr;
  Clock += 24 * kHour + kSecond;
  // another prompt is open (as the wizard's would be) when the timer ticks
  int nested = 0;
  ModalSteps steps;
  // Runs while the prompt is open, so the tick happens inside its modal loop. The flag proves that
  // the step was reached, without which the later checks would say little about nesting.
  steps.Run({[&](TCustomForm* f) {
    nested = 1;
    Form->tmr_CheckPassphraseAgeTimer(nullptr);
    f->SetModalResult(mrCancel);
  }});
  String ignored;
  TFrm_EnterPassphrase::Execute("", ignored);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(Form->Client(), nullptr);
  EXPECT_TRUE(Form->HasPassphrase()) << "kept for the open prompt's answer";
  EXPECT_EQ(TrayIconSeen().InfoTitle, "Password expired.");
}

TEST_F(MainWindowLife, TheCertificateWarnsAMonthAhead) {
  struct TCase {
    double DaysLeft;
    const char* Box;
  };
  const char* const request = "\r\nPlease request a new one with Tools/Request Certificate";
  // Whole days count: 30.9 days left reads as 30 and warns, 31 does not. Below one whole day the
  // text already says expired, so half a day left and 20 days past give the same box.
  const TCase cases[] = {
      {30.9, "Your certificate will expire in 30days."},
      {31, nullptr},
      {400, nullptr},
      {1, "Your certificate will expire in 1days."},
      {0.5, "Your certificate has been expired."},
      {-20, "Your certificate has been expired."},
  };
  for (const TCase& c : cases) {
    MakeForm();
    // A prompt during the start is cancelled, so no engine is made and only the certificate box is
    // of interest.
    AnswerPrompts({false});
    Boxes.clear();
    // Counted back from the test certificate's own end date, so the result does not depend on the
    // day the test runs.
    Clock = ClientPair().NotAfter - c.DaysLeft;
    Startup();
    if (c.Box) {
      ASSERT_EQ(Boxes.size(), 1u) << c.DaysLeft;
      EXPECT_EQ(Boxes[0].Text, String(c.Box) + request);
      EXPECT_EQ(Boxes[0].Type, mtWarning);
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<String>{}) << c.DaysLeft;
    }
    CloseForm();
  }
}

TEST_F(MainWindowLife, ADamagedCertificateCountsAsExpired) {
  MakeForm();
  AnswerPrompts({false});
  // The first text has the right frame around useless content, the second has no frame at all.
  for (const char* content : {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "garbage"}) {
    std::ofstream(DataDir + "client.crt", std::ios::trunc) << content;
    Boxes.clear();
    Startup();
    ASSERT_EQ(Boxes.size(), 1u);
    // rfind from position 0 tests for a beginning, so the line that follows with the request hint
    // is left out of the comparison.
    EXPECT_EQ(Boxes[0].Text.rfind("Your certificate has been expired.", 0), 0u);
  }
}

TEST_F(MainWindowLife, ClosingToTheTrayKeepsTheRelaysAndDropsTheSite) {
  ClientSettings()->SetMinimizeToSystemTray(true);
  MakeForm();
  AnswerPrompts({true});
  Form->Show();
  ASSERT_TRUE(WaitFor([&] { return Form->Client() != nullptr; }, 5000));
  TQM1Client* engine = Form->Client();
  // Enabled by hand to stand for a site connection; closing has to switch it off again.
  Form->actn_DisconnectFromSiteServer->SetEnabled(true);
  Form->Close();
  Handle();
  EXPECT_FALSE(Form->Visible());
  EXPECT_EQ(Form->Client(), engine);
  EXPECT_FALSE(Form->actn_DisconnectFromSiteServer->Enabled()) << "the site connection was dropped";
  // the tray icon brings it back without a new start
  Form->ShowMainFormIfHidden(nullptr);
  Handle();
  EXPECT_TRUE(Form->Visible());
  EXPECT_EQ(Form->Client(), engine);
  // Hiding and showing again must not ask for the pass phrase a second time.
  EXPECT_EQ(Prompts, 1);

  // a desktop without a tray: the window is minimised instead
  qmtray::SetTestTrayPresent(false);
  Form->Close();
  Handle();
  EXPECT_TRUE(IsIconic(Form->Handle()));
  EXPECT_EQ(Form->Client(), engine);
  // Takes the window out of the minimised state before it is hidden.
  ShowWindow(Form->Handle(), SW_RESTORE);
  Form->Hide();
}

TEST_F(MainWindowLife, ClosingForRealDropsTheEngine) {
  struct TCase {
    bool ToTray, Terminating;
  };
  // Either the tray setting is off, or it is on but the application is already ending, which
  // outweighs it.
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    ClientSettings()->SetMinimizeToSystemTray(c.ToTray);
    MakeForm();
    AnswerPrompts({true});
    Form->ConnectToRelay();
    ASSERT_NE(Form->Client(), nullptr);
    Form->Show();
    Handle();
    if (c.Terminating) {
      Application()->Terminate();
      Handle();
      ASSERT_TRUE(Application()->Terminated());
    }
    // Starts as false, so a true afterwards can only have been set by the handler.
    bool canClose = false;
    Form->FormCloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    Form->Close();
    Handle();
    EXPECT_EQ(Form->Client(), nullptr);
    EXPECT_EQ(Form->StateIconName(), "QMR_WARNINGICON");
    // The application object outlives the window; the flag would make the following windows see an
    // ending program.
    Application()->ResetTerminated();
    CloseForm();
  }
}

TEST_F(MainWindowLife, TheSessionsEndIsNeverRefused) {
  ClientSettings()->SetMinimizeToSystemTray(true);
  MakeForm();
  // An answer of 1 lets the session end. The tray setting is on because that is when closing hides
  // the window, a behaviour that must not hold up a logout.
  EXPECT_EQ(SendMessage(Form->Handle(), WM_QUERYENDSESSION, 0, 0), 1);
}

// ------------------------------------------------------------- position

TEST(MainWindowPosition, TheSavedTextIsReadPieceByPiece) {
  struct TCase {
    const char* Text;
    bool Ok;
    TRect Rect;
  };
  // A piece that is no whole number counts as 0 without failing the text, so "1e3" gives 0, not 1
  // or 1000. Missing pieces are 0 as well and a fifth is ignored. The text is refused when it is
  // blank or when a number lies outside -32767 to 32767.
  const TCase cases[] = {
      {"10,20,410,320", true, TRect(10, 20, 410, 320)},
      {" 10 , 20 , 410 , 320 ", true, TRect(10, 20, 410, 320)},
      {"-100,+5,300,400", true, TRect(-100, 5, 300, 400)},
      {"a,b,c,d", true, TRect(0, 0, 0, 0)},
      {"10,x,410,320", true, TRect(10, 0, 410, 320)},
      {"10,20,410", true, TRect(10, 20, 410, 0)},
      {"10,20,410,320,99", true, TRect(10, 20, 410, 320)},
      {"1e3,20,410,320", true, TRect(0, 20, 410, 320)},
      {"32767,-32767,0,0", true, TRect(32767, -32767, 0, 0)},
      {"", false, TRect()},
      {"   ", false, TRect()},
      {"32768,0,10,10", false, TRect()},
      {"0,-32768,10,10", false, TRect()},
      {"0,0,99999999999999999999999,10", false, TRect()},
      {"-", true, TRect(0, 0, 0, 0)},
  };
  for (const TCase& c : cases) {
    // Filled with -1 so that an expected 0 must have been written by the parser.
    TRect r(-1, -1, -1, -1);
    EXPECT_EQ(ParsePositionText(c.Text, r), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(r, c.Rect) << c.Text;
    }
  }
}

TEST(MainWindowPosition, TheRectangleIsKeptNearTheWorkArea) {
  const TRect work(0, 0, 1000, 700);
  struct TCase {
    TRect In, Out;
  };
  // The left edge stays between minus half the width and the work area's right edge less half the
  // width: for a width of 400 that is -200 to 800. The top stays between 0 and 700 less half the
  // height, 550 for a height of 300. In the last case that upper limit is 700 - 1950 = -1250, so
  // the limit at 0 has to be applied last.
  const TCase cases[] = {
      {TRect(100, 100, 500, 400), TRect(100, 100, 500, 400)},        // inside
      {TRect(-900, 100, -500, 400), TRect(-200, 100, 200, 400)},     // wholly left: half its width out
      {TRect(1500, 100, 1900, 400), TRect(800, 100, 1200, 400)},     // wholly right
      {TRect(100, -500, 500, -200), TRect(100, 0, 500, 300)},        // above: its top on the work area's
      {TRect(100, 1200, 500, 1500), TRect(100, 550, 500, 850)},      // below: up to half its height out
      {TRect(-900, -900, 3000, 3000), TRect(-950, 0, 2950, 3900)},   // larger than everything: the top wins
  };
  for (const TCase& c : cases) EXPECT_EQ(FitPositionToWorkArea(c.In, work), c.Out);
}

namespace {

// Creates the key if it is not there yet. ASSERT_TRUE ends only this function, not the calling
// test.
void WritePosition(const String& Text) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
  reg.WriteString("Position", Text);
}

// The two bracketed texts tell a missing key from a missing value when a comparison fails.
String ReadPosition() {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(ClientSettingsKey)) return "(no key)";
  return reg.ValueExists("Position") ? reg.ReadString("Position") : String("(none)");
}

}  // namespace

TEST_F(MainWindowLife, ThePositionIsRestoredAndSaved) {
  TMonitorInfo screen;
  screen.rcMonitor = TRect(0, 0, 1024, 768);
  screen.rcWork = TRect(0, 0, 1024, 728);
  SetTestMonitorLayout({screen});
  MakeForm();
  // Taken before any case writes a position, as the placement to expect when a saved one is not
  // usable.
  const TRect designed = Form->BoundsRect();
  CloseForm();
  struct TCase {
    const char* Saved;
    TRect Bounds;  // empty: the designed placement
  };
  // The second rectangle is 600 wide, so its left edge moves from -2000 to -300, half the width
  // outside. "garbage" is read as four zeros and fails as an empty rectangle, while 99999 fails
  // already in the reading.
  const TCase cases[] = {
      {"100,50,700,450", TRect(100, 50, 700, 450)},
      {"-2000,50,-1400,450", TRect(-300, 50, 300, 450)},
      {"100,50,100,450", TRect()},  // not wider than nothing
      {"100,450,700,50", TRect()},
      {"garbage", TRect()},
      {"1,2,3,99999", TRect()},
      {"", TRect()},
  };
  for (const TCase& c : cases) {
    WritePosition(c.Saved);
    MakeForm();
    TRect expected = c.Bounds.IsEmpty() ? designed : c.Bounds;
    EXPECT_EQ(Form->BoundsRect(), expected) << c.Saved;
    CloseForm();
    // Closing saves where the window really stood, not the text it was given: "-2000,50,-1400,450"
    // comes back as "-300,50,300,450".
    EXPECT_EQ(ReadPosition(), Format("%d,%d,%d,%d", expected.Left, expected.Top, expected.Right, expected.Bottom))
        << c.Saved;
  }
  // a value of another type is left alone
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
    reg.WriteInteger("Position", 5);
  }
  MakeForm();
  EXPECT_EQ(Form->BoundsRect(), designed);
  CloseForm();
  // The made-up monitor would otherwise stay in place for the tests that follow.
  SetTestMonitorLayout({});
}

// ------------------------------------------------------------- ".vnc"

namespace {

// The key ".vnc" under HKEY_CLASSES_ROOT, made or removed.
void SetVncClassKey(bool Present) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  if (Present) reg.CreateKey(".vnc");
  else reg.DeleteKey(".vnc");
}

}  // namespace

TEST_F(MainWindowLife, VncFilesAreAssociatedByTheClassesStoreOrTheDesktop) {
  const String share = FRoot / "share", config = FRoot / "config";
  CreateDirTree(share + "/mime");
  CreateDirTree(share + "/applications");
  struct TCase {
    const char* Name;
    bool ClassesKey;
    const char* Globs;
    const char* MimeApps;
    const char* Cache;
    bool Associated;
  };
  // Without the classes key two things are needed: a type whose pattern is *.vnc in either case,
  // and an application for it, by default or from the cache. An entry under Added Associations
  // alone does not count.
  const TCase cases[] = {
      {"nothing", false, nullptr, nullptr, nullptr, false},
      {"classes key", true, nullptr, nullptr, nullptr, true},
      {"type with a default", false, "50:application/x-vnc:*.vnc\n", "[Default Applications]\napplication/x-vnc=v.desktop;\n",
       nullptr, true},
      {"type declared by an application", false, "50:application/x-vnc:*.VNC\n", nullptr,
       "[MIME Cache]\napplication/x-vnc=v.desktop;\n", true},
      {"type without an application", false, "50:application/x-vnc:*.vnc\n", "[Added Associations]\napplication/x-vnc=v.desktop;\n",
       nullptr, false},
      {"another pattern only", false, "50:text/plain:*.txt\n", "[Default Applications]\ntext/plain=t.desktop;\n", nullptr,
       false},
  };
  for (const TCase& c : cases) {
    ::unlink((share + "/mime/globs2").c_str());
    ::unlink((config + "/mimeapps.list").c_str());
    ::unlink((share + "/applications/mimeinfo.cache").c_str());
    // The leading comment line checks that the reader passes over it. Files are written only for
    // the texts a case has, so those of the case before have to be removed first.
    if (c.Globs) std::ofstream(share + "/mime/globs2") << "# comment\n" << c.Globs;
    if (c.MimeApps) std::ofstream(config + "/mimeapps.list") << c.MimeApps;
    if (c.Cache) std::ofstream(share + "/applications/mimeinfo.cache") << c.Cache;
    SetVncClassKey(c.ClassesKey);
    EXPECT_EQ(VncFileTypeAssociated(), c.Associated) << c.Name;
    MakeForm();
    EXPECT_EQ(Form->VncAssociated(), c.Associated) << c.Name;
    CloseForm();
  }
}

TEST_F(MainWindowLife, ViewServerIsOfferedOnlyWithAnAssociationWhileConnected) {
  for (bool associated : {false, true}) {
    // Set before the window is made, so that the window finds the key in the state the case asks
    // for.
    SetVncClassKey(associated);
    MakeForm();
    AnswerPrompts({true});
    Form->ConnectToRelay();
    for (int state : {0, 1, 2}) {
      Form->Client()->State = uint8_t(state);
      // Brings the actions up to date at once, so the check need not wait for an idle round.
      Form->ActionList1->UpdateActions();
      EXPECT_EQ(Form->actn_VncViewerServer->Enabled(), associated && state == 2) << associated << state;
    }
    Form->Client()->State = 0;
    CloseForm();
  }
}

TEST_F(MainWindowLife, MultiVncViewerNeedsNoEngineAndCancelStartsNothing) {
  if (!FindProgram("xtightvncviewer").empty() || !FindProgram("vncviewer").empty())
    GTEST_SKIP() << "a VNC viewer is installed: it would be started";
  qmtest::TRecordingOpener viewer;  // records what the desktop's opener is given
  FEnv.Set("QM_VNC_VIEWER", FRoot / "no-such-viewer");
  FEnv.Unset("QM_VNC_NATIVE_VIEWER");
  MakeForm();
  String prompt, caption, preset;
  // Answers the input box and notes what it showed. Cancel must end the action before anything is
  // opened.
  InputAnswer = [&](TMessageBoxInfo& box) {
    caption = box.Caption;
    prompt = box.Text;
    preset = box.Value;
    return int(mrCancel);
  };
  Form->actn_MultiVncViewer->Execute();
  EXPECT_EQ(caption, "Multi VNC Viewer");
  EXPECT_EQ(prompt, "Please enter a address range");
  EXPECT_EQ(preset, "192.168.1.1-192.168.1.10");
  EXPECT_EQ(viewer.Count(), 0);

  // OK: an options file for the address, opened by the desktop's opener (one
  // address: the recording opener numbers its records by what it finds)
  FEnv.Unset("QM_VNC_VIEWER");
  // The same address at both ends makes a range of one, so exactly one options file is expected.
  InputAnswer = [&](TMessageBoxInfo& box) {
    box.Value = "127.0.0.5-127.0.0.5";
    return int(mrOk);
  };
  Form->actn_MultiVncViewer->Execute();
  bool found = false;
  std::vector<std::string> args = viewer.Arguments(0, &found);
  ASSERT_TRUE(found);
  EXPECT_EQ(args, std::vector<std::string>{VncOptionsFileName("127.0.0.5")});
  EXPECT_EQ(Form->Client(), nullptr);
}

TEST_F(MainWindowLife, ViewServerWritesTheOptionsFileAndOpensIt) {
  qmtest::TRecordingOpener opener;
  SetVncClassKey(true);
  TQM1Client* c = ConnectedToSite();
  ASSERT_NE(c, nullptr);
  // The gateway becomes the host line of the options file.
  c->OpenVpnHandler->RouteGateway = "10.99.0.1";
  Form->actn_VncViewerServer->Execute();
  std::vector<std::string> args = opener.Arguments(0);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], GetTempDir() + "/QMRVNC.VNC");
  // Read as binary so that the \r\n line ends are compared as they were written.
  std::ifstream in(args[0], std::ios::binary);
  // The extra brackets around the first argument keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "[connection]\r\nhost=10.99.0.1\r\nport=5900\r\n[options]\r\n8bit=1\r\nshared=1\r\ndisableclipboard=1\r\n");
  DropSiteConnection(c);
}

// The gateway is the site's to push: one that would add lines or options to
// the viewer's file is refused with the viewer's own message, nothing written.
TEST_F(MainWindowLife, ViewServerRefusesAGatewayThatIsNoHost) {
  qmtest::TRecordingOpener opener;
  SetVncClassKey(true);
  TQM1Client* c = ConnectedToSite();
  ASSERT_NE(c, nullptr);
  const String file = GetTempDir() + "/QMRVNC.VNC";
  // Line breaks would begin a new setting in the file, and a leading dash could be taken for an
  // option. The empty text stands for a gateway that was not pushed.
  for (const char* gateway : {"10.99.0.1\rpassword=x", "10.99.0.1\nshared=0", "10.99.0.1 x", "", "-listen",
                              "a/b", "a\"b"}) {
    c->OpenVpnHandler->RouteGateway = gateway;
    try {
      Form->actn_VncViewerServer->Execute();
      // Reached only when Execute did not throw; the loop goes on, so each accepted value is
      // reported.
      ADD_FAILURE() << "accepted: " << gateway;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid VNC host \"" + String(gateway) + "\"");
    }
    // Checked after each value, so a file written before the exception would be noticed too.
    EXPECT_FALSE(FileExists(file)) << gateway;
  }
  EXPECT_EQ(opener.Count(), 0);
  DropSiteConnection(c);
}
