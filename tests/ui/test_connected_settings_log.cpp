// The connection dialog's two faces, the settings dialog over the registry
// settings, and the OpenVPN log window.
#include "../common/ScopedEnvDir.h"
#include "engine/uClientSettings.h"
#include "platform/os/Registry.h"
#include "platform/gui/Graphics.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientSettingsForm.h"
#include "ui/EnterPassphrasseForm.h"
#include "platform/gui/UxTheme.h"
#include "ui/OpenVpnLogForm.h"
#include "ui_dialog_test_support.h"

using namespace uidialogtest;

namespace {

class ConnectedDialog : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->ResetTerminated();
    Dlg = std::make_unique<TFrm_ClientConnected>(nullptr);
  }
  ModalSteps Steps;
  std::unique_ptr<TFrm_ClientConnected> Dlg;
};

// The progress bar's filled part, in pixels of its inside.
int Filled(TFrm_ClientConnected* d) { return d->ProgressBar->FilledWidth(); }

}  // namespace

TEST_F(ConnectedDialog, TheConnectingFaceShowsTheSiteAndTheProgress) {
  int refreshAnswer = -1, filled3 = 0, filled5 = 0;
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, Dlg.get());
    EXPECT_EQ(Dlg->Text(), "Connecting");
    EXPECT_EQ(Dlg->lbl_SiteDisplayName->Text(), "S1 - Harbour");
    EXPECT_EQ(Dlg->lbl_WarningMessage->Text(), "");
    EXPECT_FALSE(Dlg->img_Warning->Visible());
    EXPECT_FALSE(Dlg->GroupBoxDetails->Visible());
    EXPECT_EQ(Dlg->Button->Text(), "&Abort");
    EXPECT_EQ(Dlg->ProgressBar->Max(), 5);
    EXPECT_EQ(Dlg->ProgressBar->Position(), 3);
    filled3 = Filled(Dlg.get());
    Grab(f, "connecting_3_of_5");
    // a later call while it shows only refreshes it
    refreshAnswer = Dlg->ShowConnecting("S1 - Harbour", 5, 5);
    filled5 = Filled(Dlg.get());
    InputKeyStroke(VK_ESCAPE);
  }});
  EXPECT_EQ(Dlg->ShowConnecting("S1 - Harbour", 3, 5), mrAbort) << "Escape presses Abort";
  EXPECT_EQ(refreshAnswer, 0);
  ASSERT_GT(filled5, 0);
  EXPECT_NEAR(filled3 * 100.0 / filled5, 60.0, 100.0 / filled5) << filled3 << " of " << filled5;
}

TEST_F(ConnectedDialog, TheCloseBoxGivesCancelNotAbort) {
  Steps.Run({[&](TCustomForm* f) { PostMessage(f->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }});
  EXPECT_EQ(Dlg->ShowConnecting("S1", 1, 5), mrCancel);
}

TEST_F(ConnectedDialog, TheOpenConnectingFaceTurnsIntoTheConnectedFace) {
  struct TCase {
    const char* warning;
    const char* png;
  };
  const TCase cases[] = {{"", "connected"},
                         {"The site's network 10.1.0.0/16 conflicts with a route of this computer.",
                          "connected_warning"}};
  for (const TCase& c : cases) {
    Steps.Run({[&](TCustomForm* f) {
      Dlg->ShowConnected("S1 - Harbour", "10.8.0.6", "10.8.0.1", "255.255.255.0", c.warning);
      EXPECT_EQ(Dlg->Text(), "Connected");
      EXPECT_TRUE(Dlg->GroupBoxDetails->Visible());
      EXPECT_EQ(Dlg->lbl_LocalAddress->Text(), "10.8.0.6");
      EXPECT_EQ(Dlg->lbl_ServerAddress->Text(), "10.8.0.1");
      EXPECT_EQ(Dlg->lbl_SubnetMask->Text(), "255.255.255.0");
      EXPECT_EQ(Dlg->lbl_WarningMessage->Text(), c.warning);
      EXPECT_EQ(Dlg->img_Warning->Visible(), *c.warning != 0);
      EXPECT_EQ(Dlg->Button->Text(), "&Ok");
      Grab(f, c.png);
      InputKeyStroke(VK_RETURN);
    }});
    EXPECT_EQ(Dlg->ShowConnecting("S1 - Harbour", 4, 5), mrOk) << c.warning;
  }
  // the next connection starts from the Connecting face again
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_FALSE(Dlg->img_Warning->Visible());
    EXPECT_EQ(Dlg->lbl_WarningMessage->Text(), "");
    EXPECT_FALSE(Dlg->GroupBoxDetails->Visible());
    PostMessage(f->Handle(), WM_CLOSE, 0, 0);
  }});
  EXPECT_EQ(Dlg->ShowConnecting("S2", 0, 5), mrCancel);
}

TEST_F(ConnectedDialog, ConnectionDetailsOpenTheConnectedFaceDirectly) {
  bool shown = false;
  Steps.Run({[&](TCustomForm* f) {
    shown = true;
    EXPECT_EQ(Dlg->Text(), "Connected");
    EXPECT_EQ(FindControl(GetFocus()), Dlg->Button);
    InputKeyStroke(VK_ESCAPE);
    Handle();
    EXPECT_EQ(f->ModalResult(), mrOk) << "Escape presses OK";
  }});
  Dlg->ShowConnected("S1", "a", "b", "c", "");
  EXPECT_TRUE(shown);
  EXPECT_EQ(Dlg->ModalResult(), mrOk);
}

// A site's name is the relay's text: its "&" are shown, none marks an access
// key, in both faces; so are the addresses and the warning.
TEST_F(ConnectedDialog, TheSiteAndTheDetailsAreShownLiterally) {
  const String site = "AMP&CO - R&D && Tests &x";
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(Dlg->lbl_SiteDisplayName->Text(), site);
    EXPECT_FALSE(Dlg->lbl_SiteDisplayName->ShowAccelChar());
    Grab(f, "connecting_ampersands");
    Dlg->ShowConnected(site, "10.8.0.6&", "10.8.0.1", "255.255.255.0", "Route & conflict");
    for (TLabel* l : {Dlg->lbl_SiteDisplayName, Dlg->lbl_LocalAddress, Dlg->lbl_ServerAddress, Dlg->lbl_SubnetMask,
                      Dlg->lbl_WarningMessage})
      EXPECT_FALSE(l->ShowAccelChar()) << l->Name();
    Grab(f, "connected_ampersands");
    PostMessage(f->Handle(), WM_CLOSE, 0, 0);
  }});
  Dlg->ShowConnecting(site, 2, 5);
}

TEST_F(ConnectedDialog, TheWarningImageIsTheSystemWarningIcon) {
  ASSERT_NE(Dlg->img_Warning->Picture().Graphic(), nullptr);
  EXPECT_EQ(Dlg->img_Warning->Picture().Width(), 32);
  EXPECT_EQ(Dlg->img_Warning->Width(), 32);
}

// ---------------------------------------------------------------- settings

namespace {

class SettingsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->ResetTerminated();
    Env.Set("QM_REGISTRY_USER_DIR", Dir / "user");
    Env.Set("QM_REGISTRY_MACHINE_DIR", Dir / "machine");
    FinalizeClientSettings();
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(ClientSettingsKey, true));
    reg.WriteString("RelayServer", "relay-a.example,relay-b.example");
    Dlg = std::make_unique<TFrm_ClientSettings>(nullptr);
  }
  void TearDown() override {
    Dlg.reset();
    FinalizeClientSettings();
  }
  // The user's stored values as a fresh settings object reads them.
  static std::unique_ptr<TQM1ClientSettings> Reread() {
    FinalizeClientSettings();
    return std::make_unique<TQM1ClientSettings>();
  }
  TScopedTempDir Dir;
  TScopedEnv Env;
  ModalSteps Steps;
  std::unique_ptr<TFrm_ClientSettings> Dlg;
};

}  // namespace

TEST_F(SettingsDialog, ShowsTheSettingsAndSavesWhatIsEdited) {
  ClientSettings()->SetRelayServers("mine.example");
  ClientSettings()->SetExtraParams("--verb,4");
  ClientSettings()->Save();
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(Dlg->mm_RelayServerAddresses->Lines().CommaText(), "mine.example");
    EXPECT_EQ(Dlg->mm_ExtraParams->Lines().Count(), 2);
    EXPECT_TRUE(Dlg->chkbx_ShowConnDetails->Checked());
    EXPECT_FALSE(Dlg->chkbx_MinimizeToSystemTray->Checked());
    Grab(f, "settings");
    // a relay entry with a blank goes through comma text quoted, unchanged
    Dlg->mm_RelayServerAddresses->SetText("first.example\r\nsecond one.example\r\n");
    Dlg->mm_ExtraParams->SetText("--mssfix 1300\r\n");
    Dlg->chkbx_ShowConnDetails->SetChecked(false);
    Dlg->chkbx_MinimizeToSystemTray->SetChecked(true);
    Dlg->bttn_Save->Click();  // Enter in the focused memo is a new line
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrOk);
  auto s = Reread();
  EXPECT_EQ(s->RelayServers(), "first.example,\"second one.example\"");
  EXPECT_EQ(s->ExtraParams(), "\"--mssfix 1300\"");
  EXPECT_FALSE(s->ShowConnectionDetails());
  EXPECT_TRUE(s->MinimizeToSystemTray());

  // shown again, the entry with the blank is one line as typed
  Steps.Run({[&](TCustomForm*) {
    ASSERT_EQ(Dlg->mm_RelayServerAddresses->Lines().Count(), 2);
    EXPECT_EQ(Dlg->mm_RelayServerAddresses->Lines()[1], "second one.example");
    Dlg->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrCancel);
}

// The relay list as a user edits it: Ctrl+End goes past the line break the
// list was shown with, so Enter and a new address leave an empty line between.
// Blank lines are no entries, in either list.
TEST_F(SettingsDialog, BlankLinesAreNeverStoredAsEntries) {
  ClientSettings()->SetRelayServers("mine.example");
  ClientSettings()->Save();
  Steps.Run({[&](TCustomForm*) {
    TMemo* memo = Dlg->mm_RelayServerAddresses;
    memo->SetFocus();
    memo->SetText("mine.example\r\n");  // as the list is shown
    InputKeyStroke(VK_END, {VK_CONTROL});
    InputKeyStroke(VK_RETURN);
    InputText("new.example");
    Handle();
    EXPECT_EQ(memo->Lines().Count(), 3) << "the memo keeps the empty line as typed";
    Dlg->mm_ExtraParams->SetText("\r\n--verb 4\r\n  \r\n");
    Dlg->bttn_Save->Click();
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrOk);
  auto s = Reread();
  EXPECT_EQ(s->RelayServers(), "mine.example,new.example");
  EXPECT_EQ(s->ExtraParams(), "\"--verb 4\"");

  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"\r\n\r\nfirst.example\r\n\r\n", "first.example"},
      {"a.example\r\n \t \r\nb.example", "a.example,b.example"},
      // nothing but blank lines is an empty list: the machine's default comes back
      {"\r\n   \r\n", "relay-a.example,relay-b.example"},
  };
  for (const auto& c : cases) {
    Steps.Run({[&](TCustomForm*) {
      Dlg->mm_RelayServerAddresses->SetText(c.typed);
      Dlg->bttn_Save->Click();
    }});
    EXPECT_EQ(Dlg->ShowModal(), mrOk);
    EXPECT_EQ(Reread()->RelayServers(), c.stored) << c.typed;
  }
}

TEST_F(SettingsDialog, AnEmptyRelayListSavedRestoresTheMachineDefault) {
  ClientSettings()->SetRelayServers("mine.example");
  ClientSettings()->Save();
  Steps.Run({[&](TCustomForm*) {
    Dlg->mm_RelayServerAddresses->Clear();
    Dlg->bttn_Save->Click();  // Enter in the focused memo is a new line
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrOk);
  EXPECT_EQ(Reread()->RelayServers(), "relay-a.example,relay-b.example");
}

TEST_F(SettingsDialog, ResetFillsTheDefaultAndCancelChangesNothing) {
  ClientSettings()->SetRelayServers("mine.example");
  ClientSettings()->Save();
  std::vector<String> captions;
  Steps.Run({[&](TCustomForm*) {
    for (int i = 0; i < Dlg->PopupMenu1->Items().Count(); ++i) {
      TMenuItem* item = Dlg->PopupMenu1->Items().Items(i);
      item->InitiateAction();
      captions.push_back(item->Caption);
    }
    EXPECT_EQ(Dlg->mm_RelayServerAddresses->PopupMenu, Dlg->PopupMenu1);
    Dlg->PopupMenu1->Items().Items(Dlg->PopupMenu1->Items().Count() - 1)->Click();
    EXPECT_EQ(Dlg->mm_RelayServerAddresses->Lines().CommaText(), "relay-a.example,relay-b.example");
    Dlg->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrCancel);
  EXPECT_EQ(captions, (std::vector<String>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All", "-",
                                           "&Reset"}));
  EXPECT_EQ(Reread()->RelayServers(), "mine.example");
}

TEST_F(SettingsDialog, TheEditActionsOfTheMenuWorkOnTheRelayMemo) {
  Steps.Run({[&](TCustomForm*) {
    TMemo* memo = Dlg->mm_RelayServerAddresses;
    memo->SetFocus();
    memo->SetText("relay-x.example");
    auto item = [&](const char* caption) {
      for (int i = 0; i < Dlg->PopupMenu1->Items().Count(); ++i) {
        TMenuItem* it = Dlg->PopupMenu1->Items().Items(i);
        if (it->Caption == caption) return it;
      }
      return static_cast<TMenuItem*>(nullptr);
    };
    item("Select &All")->Click();
    EXPECT_EQ(memo->SelText(), "relay-x.example");
    item("&Delete")->Click();
    EXPECT_EQ(memo->Text(), "");
    item("&Undo")->Click();
    EXPECT_EQ(memo->Text(), "relay-x.example");
    Dlg->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrCancel);
}

// "Reset" from the keyboard alone: the menu key on the relay list opens its
// menu, R chooses Reset.
TEST_F(SettingsDialog, TheMenuKeyOnTheRelayListReachesReset) {
  ClientSettings()->SetRelayServers("mine.example");
  ClientSettings()->Save();
  TTimer choose(nullptr);
  choose.SetInterval(10);
  choose.SetEnabled(false);
  choose.OnTimer = [&](TObject*) {
    if (TPopupMenu::OpenMenuWindows().empty()) return;
    choose.SetEnabled(false);
    InputKeyStroke('R');
  };
  Steps.Run({[&](TCustomForm*) {
    Dlg->mm_RelayServerAddresses->SetFocus();
    choose.SetEnabled(true);
    InputKeyStroke(VK_APPS);
    for (int i = 0; i < 200 && Dlg->mm_RelayServerAddresses->Lines().CommaText() == "mine.example"; ++i) Handle();
    EXPECT_EQ(Dlg->mm_RelayServerAddresses->Lines().CommaText(), "relay-a.example,relay-b.example");
    if (!TPopupMenu::OpenMenuWindows().empty()) TPopupMenu::CloseMenus();
    Dlg->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrCancel);
}

// Escape cancels the dialog the moment it is up: no control that keeps Escape
// for itself (the multi-line relay list) has the keyboard then.
TEST_F(SettingsDialog, EscapeCancelsTheDialogAsItOpens) {
  Steps.Run({[&](TCustomForm* f) {
    InputKeyStroke(VK_ESCAPE);
    Handle();
    if (f->ModalResult() == mrNone) {
      ADD_FAILURE() << "Escape went to " << (f->ActiveControl() ? f->ActiveControl()->Name() : String("nothing"));
      Dlg->bttn_Cancel->Click();
    }
  }});
  EXPECT_EQ(Dlg->ShowModal(), mrCancel);
}

// ---------------------------------------------------------------- the log window

TEST(OpenVpnLogWindow, AppendsLinesAndClears) {
  TFrm_OpenVpnLog log(nullptr);
  EXPECT_EQ(log.Text(), "OpenVPN Log");
  EXPECT_EQ(log.Width(), 569);
  EXPECT_EQ(log.Height(), 474);
  EXPECT_TRUE(log.mm_OpenVpnLog->ReadOnly());
  log.Show();
  const char* lines[] = {"Sat Dec 12 20:00:01 2026 OpenVPN 2.6 starting",
                         "a line with & and <tags> and \xC3\xA4",
                         "Initialization Sequence Completed"};
  for (const char* l : lines) log.AddLine(l);
  ASSERT_EQ(log.mm_OpenVpnLog->Lines().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log.mm_OpenVpnLog->Lines()[i], lines[i]);
  // the user's selection or caret anywhere does not split a later line
  log.mm_OpenVpnLog->SetSelStart(3);
  log.AddLine("last");
  EXPECT_EQ(log.mm_OpenVpnLog->Lines()[3], "last");
  EXPECT_EQ(log.mm_OpenVpnLog->Lines()[0], lines[0]);
  Grab(&log, "openvpn_log");
  log.ClearLog();
  EXPECT_EQ(log.mm_OpenVpnLog->Text(), "");
  log.AddLine("after clearing");
  EXPECT_EQ(log.mm_OpenVpnLog->Lines().Count(), 1);
}

// The log holds the keyboard as soon as it shows: Ctrl+A selects every line
// for copying without a click first.
TEST(OpenVpnLogWindow, TheLogTakesTheKeyboardWhenItShows) {
  TFrm_OpenVpnLog log(nullptr);
  log.AddLine("first");
  log.AddLine("second");
  log.Show();
  Handle();
  EXPECT_EQ(log.ActiveControl(), log.mm_OpenVpnLog);
  EXPECT_TRUE(log.mm_OpenVpnLog->Focused()) << "the log has no keyboard";
  InputKeyStroke('A', {VK_CONTROL});
  Handle();
  EXPECT_EQ(log.mm_OpenVpnLog->SelText(), "first\r\nsecond\r\n");
}

// Escape closes the log like the other viewing windows, wherever the caret is;
// the log keeps its lines for the next time it shows.
TEST(OpenVpnLogWindow, EscapeClosesTheWindowAndKeepsTheLines) {
  TFrm_OpenVpnLog log(nullptr);
  log.AddLine("first");
  log.Show();
  Handle();
  ASSERT_TRUE(log.mm_OpenVpnLog->Focused());
  InputKeyStroke('A', {VK_CONTROL});  // a selection does not hold Escape back
  InputKeyStroke(VK_ESCAPE);
  Handle();
  EXPECT_FALSE(log.Visible()) << "Escape left the log open";
  EXPECT_EQ(log.mm_OpenVpnLog->Lines()[0], "first");
  log.Show();
  Handle();
  InputKeyStroke(VK_ESCAPE, {VK_SHIFT});  // a modified Escape is no close
  Handle();
  EXPECT_TRUE(log.Visible());
}

TEST(OpenVpnLogWindow, AVeryLongLineWithoutBlanksIsKeptWhole) {
  TFrm_OpenVpnLog log(nullptr);
  log.Show();
  String longLine(100000, 'x');
  log.AddLine(longLine);
  log.AddLine("next");
  EXPECT_EQ(log.mm_OpenVpnLog->Lines()[0], longLine);
  EXPECT_EQ(log.mm_OpenVpnLog->Lines()[1], "next");
}

// ---------------------------------------------------------------- looks

namespace {

// Enables or disables every control on the form, nested ones too.
void EnableAll(TWinControl* parent, bool enabled) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    c->SetEnabled(enabled);
    if (auto* w = dynamic_cast<TWinControl*>(c)) EnableAll(w, enabled);
  }
}

}  // namespace

// Grabs for looking at (QM_UI_PNG_DIR): the dialogs' standard controls in both
// looks the system offers, and disabled.
TEST(ClientDialogLooks, EachDialogPaintsWithAndWithoutStylesEnabledAndDisabled) {
  std::vector<std::pair<String, std::unique_ptr<TForm>>> forms;
  forms.emplace_back("passphrase", std::make_unique<TFrm_EnterPassphrase>(nullptr));
  auto connected = std::make_unique<TFrm_ClientConnected>(nullptr);
  connected->GroupBoxDetails->SetVisible(true);
  connected->img_Warning->SetVisible(true);
  connected->lbl_WarningMessage->SetCaption("A route of this computer conflicts.");
  forms.emplace_back("connected", std::move(connected));
  forms.emplace_back("settings", std::make_unique<TFrm_ClientSettings>(nullptr));
  forms.emplace_back("log", std::make_unique<TFrm_OpenVpnLog>(nullptr));
  for (bool themed : {true, false}) {
    SetThemeActive(themed);
    for (auto& [name, form] : forms) {
      form->Show();
      EnableAll(form.get(), true);
      Grab(form.get(), "look_" + name + (themed ? "_styles" : "_classic"));
      EnableAll(form.get(), false);
      Grab(form.get(), "look_" + name + (themed ? "_styles" : "_classic") + "_disabled");
      EnableAll(form.get(), true);
      form->Hide();
    }
  }
  SetThemeActive(true);
}
