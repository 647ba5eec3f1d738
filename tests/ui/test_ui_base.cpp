// The client's window base, its confirmation box, the single-instance guard and
// the version texts; the two-process cases run tests/ui/program.
#include <signal.h>

#include <fstream>

#include "../common/ScopedEnvDir.h"
#include "editors/qcEditors.h"
#include "grid/qcGridCommon.h"
#include "platform/gui/CrossProcess.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/os/Ipc.h"
#include "platform/os/Process.h"
#include "ui/QM1OneInstance.h"
#include "ui/QM1VersionInfo.h"
#include "ui/uBaseForm.h"

namespace {

// Every test process gets a run folder of its own: the test program it starts
// shares it through the environment.
class UiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    ::setenv("QM_RUN_DIR", FRun.Path().c_str(), 1);
    ::setenv("QM_LOG_DISABLED", "1", 1);
    ProcessPendingMessages();
    // as the program starts: the windows' grids name their editors by class
    qcGridInitialize();
    qcInitializeEditors();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the editors first, then the grid they were
    // registered after.
    qcFinalizeEditors();
    qcGridFinalize();
  }
  // A member, so the folder lasts as long as the environment object and is there for every test
  // and every program they start.
  TScopedTempDir FRun;
};
// Google Test takes ownership of the object and deletes it. The variable exists only so that the
// registration runs during static initialisation, before the tests start.
[[maybe_unused]] auto* const gUiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// The help context starts at -1, unlike the 17 the test passes, so a hook that is never called
// shows up as a failure.
struct TDialogSeen {
  int DefaultButton = kNoDialogButton, CancelButton = kNoDialogButton, HelpContext = -1;
};

}  // namespace

TEST(MessageDlgCancelDefault, TheEscapeButtonIsAlsoTheDefault) {
  struct TCase {
    TMsgDlgButtons Buttons;
    int Default;
  };
  // Cancel goes before No where both are offered, as in the first case; with only Yes and No the
  // default is No.
  const TCase cases[] = {
      {mbYesNoCancel, mbCancel}, {{mbYes, mbNo}, mbNo}, {mbOKCancel, mbCancel},
      {{mbOK}, mbOK},  // no Cancel and no No: the dialog's own default stays
      {mbAbortRetryIgnore, mbAbort},
  };
  for (const TCase& c : cases) {
    TDialogSeen seen;
    // The hook answers in place of the dialog, so nothing is shown, and its mrCancel comes back
    // even for button sets without a Cancel.
    SetMessageDialogHook([&](TMessageBoxInfo& box) {
      seen = {box.DefaultButton, box.CancelButton, box.HelpContext};
      return int(mrCancel);
    });
    EXPECT_EQ(MessageDlgCancelDefault("Really?", mtConfirmation, c.Buttons, 17), mrCancel);
    EXPECT_EQ(seen.DefaultButton, c.Default);
    EXPECT_EQ(seen.HelpContext, 17);
  }
  // The hook is global and refers to a local of the loop, so it must not outlast the test.
  SetMessageDialogHook(nullptr);
}

TEST(MessageDlgCancelDefault, ShownTheCancelButtonHasTheFocus) {
  SetMessageDialogHook(nullptr);
  int answer = -1;
  // the dialog is answered by a key once it shows: Enter presses the focused default
  PostMessage(nullptr, WM_NULL, 0, 0);
  // The timer belongs to no window, so the dialog's own modal loop delivers it while
  // MessageDlgCancelDefault is still waiting. It stops itself first, so that Enter is pressed only
  // once.
  auto timer = SetTimer(nullptr, 0, 10, [&](HWND, UINT, uintptr_t id, DWORD) {
    KillTimer(nullptr, id);
    if (auto* f = Screen()->ActiveForm()) {
      auto* dlg = dynamic_cast<TMessageDialog*>(f);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(FindControl(GetFocus()), dlg->Button(mbCancel));
    }
    InputKeyStroke(VK_RETURN);
  });
  answer = MessageDlgCancelDefault("Really?", mtConfirmation, mbYesNoCancel, 0);
  // Covers a dialog that ended before the timer fired; a late callback would press Enter in
  // whatever window is active then.
  KillTimer(nullptr, timer);
  EXPECT_EQ(answer, mrCancel);
}

namespace {

// Returns true to mark the wheel as handled, so the message is not offered to the parent and
// counts only where it first arrived.
class TWheelProbe : public TCustomControl {
public:
  explicit TWheelProbe(TComponent* AOwner) : TCustomControl(AOwner) {}
  int Wheels = 0;

protected:
  bool DoMouseWheel(TShiftState, int, TPoint) override {
    ++Wheels;
    return true;
  }
};

}  // namespace

TEST(FrmBase, TheWheelGoesToTheControlUnderThePointer) {
  auto form = std::make_unique<TFrmBase>(nullptr);
  form->SetBounds(100, 100, 300, 200);
  // Both probes are owned by the form, which frees them; the test must not delete them.
  auto* focused = new TWheelProbe(form.get());
  focused->SetParent(form.get());
  focused->SetBounds(10, 10, 100, 100);
  focused->SetTabStop(true);
  auto* under = new TWheelProbe(form.get());
  under->SetParent(form.get());
  under->SetBounds(150, 10, 100, 100);
  form->Show();
  ProcessPendingMessages();
  focused->SetFocus();
  ProcessPendingMessages();
  ASSERT_EQ(GetFocus(), focused->Handle());

  TPoint p = under->ClientToScreen(TPoint(20, 20));
  InputMouseMove(p.X, p.Y);
  // -120 is one notch of the wheel, turned towards the user.
  InputMouseWheel(-120);
  ProcessPendingMessages();
  EXPECT_EQ(under->Wheels, 1);
  EXPECT_EQ(focused->Wheels, 0);

  // over the form's own background the form handles it: still not the focused control
  TPoint outside = form->ClientToScreen(TPoint(130, 150));
  // The point (130, 150) lies right of the first probe, which ends at 110, left of the second,
  // which begins at 150, and below both, so only the form is under it.
  InputMouseMove(outside.X, outside.Y);
  InputMouseWheel(-120);
  ProcessPendingMessages();
  EXPECT_EQ(focused->Wheels, 0);
  EXPECT_EQ(TFrmBase::FindControlAtPoint(p), under);
  EXPECT_EQ(TFrmBase::FindControlAtPoint(outside), form.get());
  EXPECT_EQ(TFrmBase::FindControlAtPoint(TPoint(-5000, -5000)), nullptr);
}

TEST(FrmBase, AModalWindowIsOwnedByTheActiveFormWhileShown) {
  auto opener = std::make_unique<TFrmBase>(nullptr);
  opener->SetBounds(50, 50, 300, 200);
  opener->Show();
  ProcessPendingMessages();
  ASSERT_EQ(Screen()->ActiveForm(), opener.get());

  auto modal = std::make_unique<TFrmBase>(nullptr);
  modal->SetBounds(80, 80, 200, 100);
  // For a top-level window GetParent gives the owner, so this value, taken before the show, is
  // what must be back afterwards.
  HWND before = GetParent(modal->Handle());
  HWND ownerWhileShown = nullptr;
  // Runs inside ShowModal: it notes the owner while that is in force, and the modal result then
  // ends the loop.
  modal->OnShow = [&](TObject*) {
    ownerWhileShown = GetParent(modal->Handle());
    modal->SetModalResult(mrOk);
  };
  EXPECT_EQ(modal->ShowModal(), mrOk);
  EXPECT_EQ(ownerWhileShown, opener->Handle());
  EXPECT_EQ(GetParent(modal->Handle()), before);
}

// ---------------------------------------------------------------- single instance

TEST(OneInstance, TheNameReplacesBackslashes) {
  // In a Windows mutex name a backslash separates the namespace prefix, so one from a title must
  // not get through.
  EXPECT_EQ(TQM1OneInstance::InstanceName("A\\B"), "A_B");
  EXPECT_EQ(TQM1OneInstance::InstanceName("Quillmere Remote Client"), "Quillmere Remote Client");
  TQM1OneInstance guard(nullptr);
  EXPECT_EQ(guard.Version(), "1.1");
  // The setter accepts a value and ignores it, so a stored form naming another version still
  // loads; the property route below must behave alike.
  guard.SetVersion("9.9");
  EXPECT_EQ(guard.Version(), "1.1");
  // the published properties, as a stored form would set them
  std::vector<String> names;
  for (const TPropInfo* p : GetPropList(&guard)) names.push_back(p->Name);
  for (const char* want : {"CloseMutexOnDestroy", "SwitchToPrevious", "Terminate", "UseExitProcess", "UseGlobalMutex",
                           "Version"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  SetStrProp(&guard, "Version", "2.0");
  EXPECT_EQ(GetStrProp(&guard, "Version"), "1.1");
  SetOrdProp(&guard, "UseGlobalMutex", 1);
  EXPECT_TRUE(guard.UseGlobalMutex);
}

TEST(OneInstance, AMutexFreedSoonAfterIsTakenOnRetry) {
  // The guard takes its name from the title, and with the backslash replaced it is the name of the
  // mutex held below.
  Application()->Title = "QmRetry\\Instance";
  bool existed = false;
  auto held = TNamedMutex::Create("QmRetry_Instance", existed);
  ASSERT_FALSE(existed);
  // The mutex is let go only after 500 ms, while Loaded is at work on this thread. The guard can
  // become the first instance only by trying again.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    held.reset();
  });
  TQM1OneInstance guard(nullptr);
  // Called by hand because no stored form is loaded here; this is the step in which the guard
  // claims the name.
  guard.Loaded();
  release.join();
  EXPECT_TRUE(guard.IsFirstInstance());
  ASSERT_NE(guard.HandshakeWindow(), nullptr);
  EXPECT_EQ(GetWindowText(guard.HandshakeWindow()), "QmRetry_Instance");
  EXPECT_EQ(FindWindow(kOneInstanceWindowClass, "QmRetry_Instance"), guard.HandshakeWindow());
}

TEST(OneInstance, ALaterInstanceThatStaysAsksTheFirstAndIsTold) {
  Application()->Title = "QmInProcess";
  TQM1OneInstance first(nullptr);
  first.Loaded();
  ASSERT_TRUE(first.IsFirstInstance());
  int exists = 0, activated = 0;
  {
    TQM1OneInstance second(nullptr);
    // Keeps the test process running; with Terminate left on, finding the first instance could end
    // the application.
    second.Terminate = false;
    second.OnInstanceExists = [&](TObject*) { ++exists; };
    // the component made last is the one the handshake window calls
    second.OnActivateInstance = [&](TObject*) { ++activated; };
    second.Loaded();
    EXPECT_FALSE(second.IsFirstInstance());
  }
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(activated, 1);
  EXPECT_FALSE(Application()->Terminated());
  // The application object is shared by the whole test process, so the flag is set to true again
  // for the tests that follow.
  Application()->ShowMainForm = true;
}

namespace {

std::unique_ptr<TProcess> StartProgram(std::vector<String> args) {
  TProcessStartInfo info;
  info.Program = QM_UI_TEST_PROGRAM;
  info.Arguments = std::move(args);
  info.RedirectOutput = true;
  info.Environment = {"QT_QPA_PLATFORM=offscreen"};
  return TProcess::Start(info);
}

// Reads lines of the program's output until one equals the line wanted.
bool WaitForLine(TProcess& p, const String& want, String& all, uint32_t timeoutMs = 10000) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
    // Looks through all the text gathered so far, so a line that an earlier wait already read is
    // found at once. The line end must be there too, so a half-read line does not count.
    if (all.find(want + "\n") != String::npos) return true;
    String chunk;
    // A negative result means that no more output will come, so one last look at the text decides.
    if (p.ReadOutput(chunk, 4096, 200) < 0) return all.find(want + "\n") != String::npos;
    all += chunk;
  }
  return false;
}

// Counts places where the text occurs, not whole lines, and moves on by one character, so overlaps
// count too: "aa" occurs twice in "aaa".
size_t Count(const String& text, const String& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != String::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(OneInstance, ASecondProcessWakesTheFirstAndEnds) {
  auto first = StartProgram({"instance", "QmTwo\\Processes"});
  String out;
  // The second program may start only once the first holds the name; otherwise the two could swap
  // roles.
  ASSERT_TRUE(WaitForLine(*first, "first", out));

  auto second = StartProgram({"instance", "QmTwo\\Processes"});
  int code = -1;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(second->WaitForExit(10000, code));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_EQ(code, 0);
  String secondOut;
  second->ReadOutput(secondOut, 4096, 100);
  EXPECT_EQ(secondOut.find("first"), String::npos);
  // Only recorded, not checked, because the time depends on the load of the machine.
  RecordProperty("second_instance_ms", int(took.count()));

  ASSERT_TRUE(WaitForLine(*first, "activated", out));
  // the session's end closes the first one in order
  first->Signal(SIGTERM);
  ASSERT_TRUE(WaitForLine(*first, "ended", out));
  ASSERT_TRUE(first->WaitForExit(10000, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Count(out, "activated"), 1u);
  EXPECT_LT(out.find("WM_QUERYENDSESSION"), out.find("WM_ENDSESSION 1"));
}

TEST(SessionEnd, EachSignalEndsTheProgramInOrder) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    auto p = StartProgram({"session"});
    String out;
    // A signal sent before the program is ready could meet the default action and kill it without
    // any of the messages.
    ASSERT_TRUE(WaitForLine(*p, "ready", out));
    p->Signal(sig);
    ASSERT_TRUE(WaitForLine(*p, "ended", out));
    int code = -1;
    ASSERT_TRUE(p->WaitForExit(10000, code));
    EXPECT_EQ(code, 0);
    // Compares everything up to the last line, so an extra, missing or reordered message fails as
    // well.
    EXPECT_EQ(out, "ready\nWM_QUERYENDSESSION\nWM_ENDSESSION 1\nended\n");
  }
}

// ---------------------------------------------------------------- version texts

TEST(VersionInfo, TheProgramsOwnTexts) {
  // An empty file name must give the same texts as the path of the test program.
  for (const String& file : {String(), String(QM_UI_TEST_PROGRAM)}) {
    SCOPED_TRACE(file);
    TQM1VersionInfo info(file);
    EXPECT_EQ(info.Translation, "040904E4");
    EXPECT_EQ(info.CompanyName, "Quillmere");
    EXPECT_EQ(info.FileDescription, "Quillmere Remote Client");
    EXPECT_EQ(info.ProductName, "Quillmere Remote Client");
    EXPECT_EQ(info.FileVersion, QM_PROGRAM_VERSION_FOR_TESTS);
    EXPECT_EQ(info.ProductVersion, QM_PROGRAM_VERSION_FOR_TESTS);
    // Names are looked up without regard to case, and one that is not in the record gives an empty
    // text, as the next check shows.
    EXPECT_EQ(info.GetVersionValue("companyname"), "Quillmere");
    EXPECT_EQ(info.GetVersionValue("Comments"), "");
  }
}

TEST(VersionInfo, AFileWithoutRecordGivesEmptyTexts) {
  TScopedTempDir dir;
  // The unnamed stream closes at the end of the statement, so the text is on disk before the file
  // is read.
  std::ofstream(dir / "plain") << "no record here";
  // A text file, a missing file and a real program without such a record must all end in empty
  // texts and not in an exception.
  for (const String& file : {dir / "plain", dir / "missing", String("/bin/sh")}) {
    TQM1VersionInfo info(file);
    EXPECT_EQ(info.Translation, "");
    EXPECT_EQ(info.FileVersion, "");
    EXPECT_EQ(info.CompanyName, "");
    EXPECT_EQ(info.GetVersionValue("CompanyName"), "");
  }
}
