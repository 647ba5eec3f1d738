// The client's dialogs on a real X server: each shows its retained image on the
// screen and answers keys typed, and the window manager's close, through the
// server.
#include "display_fixture.h"

#include "../common/ScopedEnvDir.h"
#include "../ui/ui_dialog_test_support.h"
#include "engine/uClientSettings.h"
#include "platform/os/Registry.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientMoxaForm.h"
#include "ui/ClientSettingsForm.h"
#include "ui/EnterPassphrasseForm.h"

using namespace display;

namespace {

// Each test queues its steps with Steps.Run before the call that shows the dialog, because that
// call returns only once the dialog has closed; the steps act on the open form, and their last
// input is what ends it.
class DisplayUiDialogs : public DisplayTest {
protected:
  // Uses EXPECT rather than ASSERT, so a mismatch is recorded and the step still goes on to send
  // the input that closes the dialog.
  void Shows(TCustomForm* f, const std::string& shot) {
    EXPECT_TRUE(ScreenShows(f->Handle())) << shot;
    Shot(shot, f->BoundsRect());
  }
  uidialogtest::ModalSteps Steps;
};

}  // namespace

TEST_F(DisplayUiDialogs, ThePasswordPromptTakesTheTypedPassword) {
  String passphrase;
  Steps.Run({[&](TCustomForm* f) {
    Shows(f, "ui-passphrase");
    auto* p = dynamic_cast<TFrm_EnterPassphrase*>(f);
    ASSERT_NE(p, nullptr);
    // keys typed before the edit has the focus would go elsewhere; a slow (sanitizer) build
    // takes its time to focus it and to handle what was typed
    ASSERT_TRUE(WaitFor([&] { return p->edt_Passphrase->Focused(); }));
    Settle();
    X().Type("secret");
    EXPECT_TRUE(WaitFor([&] { return p->edt_Passphrase->Text() == "secret"; })) << p->edt_Passphrase->Text();
    EXPECT_TRUE(ScreenShows(f->Handle())) << "the typed text shows as stars";
    X().Tap(ks::Return);
  }});
  EXPECT_TRUE(TFrm_EnterPassphrase::Execute("", passphrase));
  EXPECT_TRUE(Steps.AllRan());
  // The prompt hands back the derived passphrase, not the typed text, so the expected value goes
  // through the same derivation.
  EXPECT_EQ(passphrase, TFrm_EnterPassphrase::DerivePassphrase("secret"));
}

TEST_F(DisplayUiDialogs, TheConnectingDialogAbortsOnEscapeAndCancelsOnTheCloseBox) {
  // One dialog object serves all three showings, each with its own Steps.Run; Escape must give
  // mrAbort and the window manager's close mrCancel, so the two stay distinguishable to a caller.
  TFrm_ClientConnected dlg(nullptr);
  Steps.Run({[&](TCustomForm* f) {
    Shows(f, "ui-connecting");
    X().Tap(ks::Escape);
  }});
  EXPECT_EQ(dlg.ShowConnecting("S1 - Harbour", 3, 5), mrAbort);
  Steps.Run({[&](TCustomForm* f) {
    Shows(f, "ui-connecting-again");
    // The close request goes to a window of the X server, which is looked up by its title rather
    // than by the form's handle.
    auto windows = X().WindowsTitled("Connecting");
    ASSERT_FALSE(windows.empty());
    X().SendDeleteWindow(windows.front());
  }});
  EXPECT_EQ(dlg.ShowConnecting("S1 - Harbour", 1, 5), mrCancel);
  Steps.Run({[&](TCustomForm* f) {
    Shows(f, "ui-connected");
    X().Tap(ks::Return);
  }});
  dlg.ShowConnected("S1 - Harbour", "10.8.0.6", "10.8.0.1", "255.255.255.0", "A route of this computer conflicts.");
  EXPECT_EQ(dlg.ModalResult(), mrOk);
}

TEST_F(DisplayUiDialogs, TheSettingsDialogShowsAndCancels) {
  TScopedTempDir dir;
  TScopedEnv env;
  // Both registry roots must point into the temporary directory before the settings are first used
  // here. As env is declared after dir, it is destroyed first, while the directory object still
  // exists.
  env.Set("QM_REGISTRY_USER_DIR", dir / "user");
  env.Set("QM_REGISTRY_MACHINE_DIR", dir / "machine");
  FinalizeClientSettings();
  ClientSettings()->SetRelayServers("relay-a.example,relay-b.example");
  TFrm_ClientSettings dlg(nullptr);
  Steps.Run({[&](TCustomForm* f) {
    Shows(f, "ui-settings");
    // Leaves a keystroke in the dialog before cancelling; the relay list compared below must come
    // through unchanged.
    X().Type("x");
    X().Tap(ks::Escape);
  }});
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(ClientSettings()->RelayServers(), "relay-a.example,relay-b.example") << "nothing written back";
  FinalizeClientSettings();
}

TEST_F(DisplayUiDialogs, TheMoxaWindowSwitchesTabsClickedOnTheServer) {
  TScopedTempDir dir;
  TScopedEnv env;
  env.Set("QM_REGISTRY_MACHINE_DIR", dir / "machine");
  // The two port keys have to exist before the form is constructed, since PortCount is checked
  // right after that.
  for (const char* name : {"COM3", "COM4"}) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    String key = String("\\SYSTEM\\CurrentControlSet\\Enum\\Root\\PORTS\\") + name;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString("Service", "nptdrv2");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(key + "\\Device Parameters", true));
    reg.WriteString("IPAddress1", "127.0.0.1");
    reg.WriteString("PortName", name);
    reg.WriteInteger("CommandPort", 966);
    reg.WriteInteger("DataPort", 950);
  }
  TFrm_ClientMoxa w(nullptr);
  ASSERT_EQ(w.PortCount(), 2);
  Steps.Run({[&](TCustomForm* f) {
    w.chkbx_Enabled->SetChecked(true);
    Shows(f, "ui-moxa");
    // Tab indexes start at 0, so this is the second tab; its centre is converted from client to
    // screen coordinates for the click.
    TRect r = w.TabControl->TabRect(1);
    TPoint p = w.TabControl->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    X().Click(p.X, p.Y);
    EXPECT_TRUE(WaitFor([&] { return w.TabControl->TabIndex() == 1; })) << w.TabControl->TabIndex();
    // Enabled was ticked while the first tab showed, so entry 0 must hold it after the switch,
    // though nothing has been applied yet.
    EXPECT_TRUE(w.Ports()[0].Enabled) << "the first tab's edit is kept";
    EXPECT_TRUE(w.bttn_Apply->Enabled());
    Shows(f, "ui-moxa-second-tab");
    X().Tap(ks::Escape);
  }});
  EXPECT_EQ(w.ShowModal(), mrCancel);
  EXPECT_TRUE(w.Forwarders().empty()) << "nothing applied";
}
