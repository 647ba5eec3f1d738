// The tray icon component on the offscreen test tray.
#include "platform/gui/Icons.h"
#include "ui/QM1TrayIcon.h"
#include "ui_dialog_test_support.h"

namespace {

// Counts the openings instead of showing a menu, so a test can click without having to dismiss
// one.
class TRecordingMenu : public TPopupMenu {
public:
  explicit TRecordingMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
  int Popups = 0;
  void Popup(int, int) override { ++Popups; }
};

class TrayIconTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();
    qmtray::ClearTestTray();
    SetManualClock(true);
    FForm = std::make_unique<TForm>(nullptr);
    FTray = std::make_unique<TQM1TrayIcon>(FForm.get());
    FTray->SetHint("Quillmere Remote Client");
    HICON icon = LoadIcon(nullptr, "QMR_IDLEICON");
    TIcon i;
    i.SetHandle(icon);
    FTray->SetIcon(&i);
    FTray->SetIconVisible(true);
  }
  void TearDown() override {
    // FTray was made with FForm as its owner, so it has to go first; otherwise the form would free
    // a component that the unique_ptr still holds.
    FTray.reset();
    FForm.reset();
    SetManualClock(false);
    qmtray::ClearTestTray();
  }
  // Returns a copy of the tray's present state, so call it again after a change. An icon that is
  // not in the tray gives a default entry, which fails the caller's comparison.
  qmtray::TTestTrayIcon Shown() {
    for (auto& i : qmtray::TestTrayIcons())
      if (i.Id == FTray->Id()) return i;
    return {};
  }
  // Pumps the queue after the click, so the component has handled it before the caller looks at
  // its counters.
  void Click(qmtray::TTrayClick c) {
    qmtray::ClickTestTray(TQM1TrayIcon::MessageWindow(), FTray->Id(), c);
    ProcessPendingMessages();
  }
  std::unique_ptr<TForm> FForm;
  std::unique_ptr<TQM1TrayIcon> FTray;
};

// Repeats a whole sequence, so n counts characters even where each takes several bytes: 70 times a
// two-byte letter is 140 bytes.
String Repeat(const String& s, int n) {
  String r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace

TEST_F(TrayIconTest, TheIconShowsWithItsTipAndPicture) {
  auto shown = Shown();
  EXPECT_EQ(shown.Tip, "Quillmere Remote Client");
  EXPECT_EQ(shown.CallbackMessage, 2048u);
  EXPECT_EQ(shown.IconSize, (TSize{32, 32}));
  FTray->SetHint(Repeat("x", 200));
  EXPECT_EQ(Shown().Tip.size(), 127u);
  FTray->SetIconVisible(false);
  EXPECT_TRUE(qmtray::TestTrayIcons().empty());
}

TEST_F(TrayIconTest, BalloonsAreCutAtWholeCharactersAndReplaced) {
  struct TCase {
    String Title, Text, WantTitle, WantText;
  };
  // The limits of 63 and 255 count characters, not bytes: 63 two-byte letters keep 126 bytes and
  // 255 three-byte signs keep 765. A cut by bytes would split a character.
  const TCase cases[] = {
      {Repeat("t", 70), Repeat("x", 300), Repeat("t", 63), Repeat("x", 255)},
      {Repeat("\xC3\xA4", 70), Repeat("\xE2\x82\xAC", 300), Repeat("\xC3\xA4", 63), Repeat("\xE2\x82\xAC", 255)},
      {"Connected", "Connected to\r\nSite & Co", "Connected", "Connected to\r\nSite & Co"},
      // invalid bytes count one each and are kept as they are
      {String(70, '\xFF'), "ok", String(63, '\xFF'), "ok"},
  };
  // No balloon is taken down between the cases, so each pass also checks that the new one replaces
  // the one before it.
  for (const TCase& c : cases) {
    // The kind 2 must reach the tray as NIIF_WARNING, and the 10 seconds as 10000 milliseconds.
    FTray->ShowBalloonHint(c.Title, c.Text, 2, 10);
    auto shown = Shown();
    EXPECT_EQ(shown.InfoTitle, c.WantTitle);
    EXPECT_EQ(shown.Info, c.WantText);
    EXPECT_EQ(shown.InfoFlags, DWORD(NIIF_WARNING));
    EXPECT_EQ(shown.Timeout, 10000u);
  }
  // The last two bytes begin a three-byte sequence that never ends. So a, b and the first stray
  // byte use up the three counts and the second stray byte is dropped.
  EXPECT_EQ(CutToCharacters("ab\xE2\x82", 3), "ab\xE2") << "a cut sequence counts its bytes one by one";
}

TEST_F(TrayIconTest, ASingleClickComesAfterTheDoubleClickTimeAndADoubleClickAlone) {
  int clicks = 0, doubles = 0;
  FTray->OnClick = [&](TObject*) { ++clicks; };
  FTray->OnDblClick = [&](TObject*) { ++doubles; };
  Click(qmtray::tcLeft);
  EXPECT_EQ(clicks, 0) << "not before the double-click time";
  // A second press may still turn the click into a double click, so OnClick has to wait until that
  // time has run out.
  AdvanceManualClock(GetDoubleClickTime() + 10);
  EXPECT_EQ(clicks, 1);

  Click(qmtray::tcLeft);
  // Must cancel the wait begun by the press before it; going on for twice the double-click time
  // shows that nothing was left pending.
  Click(qmtray::tcDouble);
  AdvanceManualClock(GetDoubleClickTime() * 2);
  EXPECT_EQ(clicks, 1) << "a double click raises no click";
  EXPECT_EQ(doubles, 1);

  FTray->Enabled = false;
  Click(qmtray::tcDouble);
  EXPECT_EQ(doubles, 1);
}

TEST_F(TrayIconTest, MenusOpenOnTheirButtonAndBalloonClicksArrive) {
  TRecordingMenu menu(nullptr);
  FTray->PopupMenu = &menu;
  int balloonClicks = 0;
  std::vector<TMouseButton> downs;
  FTray->OnBalloonHintClick = [&](TObject*) { ++balloonClicks; };
  FTray->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) { downs.push_back(b); };
  Click(qmtray::tcRight);
  EXPECT_EQ(menu.Popups, 1);
  Click(qmtray::tcLeft);
  EXPECT_EQ(menu.Popups, 1) << "the left button opens it only with LeftPopup";
  FTray->LeftPopup = true;
  Click(qmtray::tcLeft);
  EXPECT_EQ(menu.Popups, 2);
  Click(qmtray::tcMiddle);
  Click(qmtray::tcBalloon);
  EXPECT_EQ(balloonClicks, 1);
  // Every press is reported, also the left one that opened no menu, while the balloon click adds
  // no entry.
  EXPECT_EQ(downs, (std::vector<TMouseButton>{mbRight, mbLeft, mbLeft, mbMiddle}));
  // The menu is a local that ends before TearDown frees FTray, so the component must not keep its
  // address.
  FTray->PopupMenu = nullptr;
}

TEST_F(TrayIconTest, ARestartedTrayGetsTheIconBack) {
  qmtray::SetTestTrayPresent(false);
  EXPECT_TRUE(qmtray::TestTrayIcons().empty());
  qmtray::SetTestTrayPresent(true);  // broadcasts "TaskbarCreated"
  // The icon comes back only when the component handles the broadcast, hence the pump before the
  // check.
  ProcessPendingMessages();
  EXPECT_EQ(Shown().Tip, "Quillmere Remote Client");
  // Registered message names ignore case, and their numbers start at 0xC000, above the ranges that
  // windows and programs use for their own messages.
  EXPECT_EQ(RegisterWindowMessage("TaskbarCreated"), RegisterWindowMessage("taskbarcreated"));
  EXPECT_GE(RegisterWindowMessage("TaskbarCreated"), 0xC000u);
}

TEST_F(TrayIconTest, WithoutATrayTheWindowIsMinimisedAndBalloonsBecomeNotifications) {
  Application()->SetMainForm(FForm.get());
  FForm->SetBounds(10, 10, 200, 100);
  FForm->Show();
  ProcessPendingMessages();
  qmtray::SetTestTrayPresent(false);
  // Without a tray icon there would be nothing to click to bring a hidden window back, so the form
  // stays visible and is minimised.
  FTray->HideMainForm();
  EXPECT_TRUE(FForm->Visible());
  EXPECT_TRUE(IsIconic(FForm->Handle()));
  FTray->ShowMainForm();
  EXPECT_FALSE(IsIconic(FForm->Handle()));

  FTray->ShowBalloonHint("Route conflict", "Route conflict found!", 2, 20);
  auto sent = qmtray::TestTrayNotifications();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "Route conflict: Route conflict found!");

  qmtray::SetTestTrayPresent(true);
  ProcessPendingMessages();
  FTray->HideMainForm();
  EXPECT_FALSE(FForm->Visible()) << "with a tray it hides";
  FTray->ShowMainForm();
  EXPECT_TRUE(FForm->Visible());
  // The application outlives the test, so it must forget the form before TearDown frees it.
  Application()->SetMainForm(nullptr);
}

// Brought back while a dialog of ours is modal (a second start of the program
// with the settings open), the main window comes up with the dialog in front
// holding the keyboard; the main window, disabled under it, never takes it.
TEST_F(TrayIconTest, ShowingTheMainWindowUnderAModalDialogActivatesTheDialog) {
  Application()->SetMainForm(FForm.get());
  FForm->SetBounds(10, 10, 300, 200);
  FForm->Show();
  ProcessPendingMessages();
  TForm dialog(nullptr);
  dialog.SetBounds(40, 40, 200, 100);
  HWND activeAfter = nullptr;
  bool mainEnabled = true;
  uidialogtest::ModalSteps steps;
  steps.Run({[&](TCustomForm* f) {
    // Makes the disabled main window active on purpose, so that ShowMainForm has something to
    // correct.
    SetActiveWindow(FForm->Handle());  // another window took the focus meanwhile
    FTray->ShowMainForm();
    ProcessPendingMessages();
    // Recorded while the dialog is still modal, because both the active window and the enabled
    // state change once ShowModal returns.
    activeAfter = GetActiveWindow();
    mainEnabled = IsWindowEnabled(FForm->Handle());
    f->SetModalResult(mrCancel);
  }});
  dialog.ShowModal();
  EXPECT_EQ(activeAfter, dialog.Handle()) << "the dialog is not the active window";
  EXPECT_FALSE(mainEnabled);
  // without a modal window the main window itself comes to the front
  FTray->ShowMainForm();
  ProcessPendingMessages();
  EXPECT_EQ(GetActiveWindow(), FForm->Handle());
  Application()->SetMainForm(nullptr);
}

namespace {

// The colour at the centre of the tray icon's picture.
TColor IconCentre(TIcon& Icon) {
  TBitmap b;
  b.SetWidth(Icon.Width());
  b.SetHeight(Icon.Height());
  // A white ground makes a transparent centre read as white, which none of the expected colours
  // is.
  b.Canvas().Brush().SetColor(clWhite);
  b.Canvas().FillRect(TRect{0, 0, Icon.Width(), Icon.Height()});
  Icon.Draw(b.Canvas(), TRect{0, 0, Icon.Width(), Icon.Height()});
  return TColor(GetPixel(b.Canvas().Handle(), Icon.Width() / 2, Icon.Height() / 2));
}

}  // namespace

TEST_F(TrayIconTest, CyclingShowsTheIconListsPicturesInTurn) {
  TImageList list(16, 16, nullptr);
  const TColor colours[] = {clRed, clLime, clBlue};
  for (TColor c : colours) {
    TBitmap b;
    b.SetWidth(16);
    b.SetHeight(16);
    b.Canvas().Brush().SetColor(c);
    b.Canvas().FillRect(TRect{0, 0, 16, 16});
    // Fuchsia is the transparent colour and no picture uses it, so each one stays solid up to its
    // centre.
    list.AddMasked(&b, clFuchsia);
  }
  int cycles = 0;
  FTray->OnCycle = [&](TObject* Sender) {
    EXPECT_EQ(Sender, FTray.get());
    ++cycles;
  };
  FTray->SetIconList(&list);
  FTray->SetIconIndex(1);
  EXPECT_EQ(IconCentre(FTray->Icon()), clLime);
  EXPECT_EQ(Shown().IconSize, (TSize{16, 16})) << "the tray shows the list's picture";

  // interval 0 cycles nothing
  FTray->SetCycleIcons(true);
  AdvanceManualClock(5000);
  ProcessPendingMessages();
  EXPECT_EQ(cycles, 0);

  // Cycling is already switched on, so giving it an interval is enough to start it. From index 1
  // the ticks lead to 2, then round to 0 and on to 1.
  FTray->SetCycleInterval(400);
  const int expected[] = {2, 0, 1};  // after the last the first
  for (int want : expected) {
    AdvanceManualClock(400);
    ProcessPendingMessages();
    EXPECT_EQ(FTray->IconIndex(), want);
    EXPECT_EQ(IconCentre(FTray->Icon()), colours[want]);
  }
  EXPECT_EQ(cycles, 3);

  FTray->SetCycleIcons(false);
  AdvanceManualClock(2000);
  ProcessPendingMessages();
  EXPECT_EQ(cycles, 3);

  // an index outside the list keeps the picture
  FTray->SetIconIndex(7);
  // The cycle ended at index 1, so this is the picture that index 7, outside the three pictures,
  // must leave in place.
  EXPECT_EQ(IconCentre(FTray->Icon()), colours[1]);
}

TEST_F(TrayIconTest, AFreedIconListIsForgotten) {
  auto list = std::make_unique<TImageList>(16, 16, nullptr);
  TBitmap b;
  b.SetWidth(16);
  b.SetHeight(16);
  list->AddMasked(&b, clFuchsia);
  FTray->SetIconList(list.get());
  FTray->SetCycleInterval(100);
  FTray->SetCycleIcons(true);
  // Freed while still assigned and with cycling on, so the next tick would reach a dead list if
  // the component kept the pointer.
  list.reset();
  EXPECT_EQ(FTray->IconList(), nullptr);
  int cycles = 0;
  FTray->OnCycle = [&](TObject*) { ++cycles; };
  AdvanceManualClock(100);
  ProcessPendingMessages();
  // The cycle goes on without a list: the tick still raises OnCycle, but the index stays at 0.
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(FTray->IconIndex(), 0);
}
