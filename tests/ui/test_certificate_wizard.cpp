// The certificate request wizard's own rules: the subject it makes, the name it
// offers again, its pages and buttons, the password checks, the recap, the
// settings button, and how each page looks. The password rules are handed in
// as the requester would hand them; no server answers here (the relay list
// points where nothing listens).
#include "RelayServer.h"
#include "engine/QM1DataObjects.h"
#include "engine/uCertificateRequester.h"
#include "test_certificate_wizard_support.h"
#include "ui/ClientSettingsForm.h"
#include "ui_dialog_test_support.h"
#include "platform/gui/UxTheme.h"

using namespace wizardtest;
using namespace uidialogtest;

TEST(CertificateSubject, EmailFirstThenOrganisationThenNameWithSeparatorsEscaped) {
  struct TCase {
    const char *organization, *name, *email, *subject;
  };
  const TCase cases[] = {
      {"Acme", "Alice", "alice@example.test", "/emailAddress=alice@example.test/O=Acme/CN=Alice"},
      {"", "", "alice@example.test", "/emailAddress=alice@example.test"},
      {"  Acme  ", " ", "", "/O=Acme"},
      {"", "Alice", "", "/CN=Alice"},
      {"", "", "", ""},
      {"Acme/Water", "Alice \\ Smith", "", "/O=Acme\\/Water/CN=Alice \\\\ Smith"},
      {"/", "\\", "a/b\\c", "/emailAddress=a\\/b\\\\c/O=\\//CN=\\\\"},
      {"Wasserwerk Süd", "Jürgen Groß", "", "/O=Wasserwerk Süd/CN=Jürgen Groß"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(CertificateRequestSubject(c.organization, c.name, c.email), c.subject)
        << c.organization << "|" << c.name << "|" << c.email;
}

TEST(CertificateCommonName, ATrailingCounterInBracketsAfterABlankIsDropped) {
  struct TCase {
    const char *name, *offered;
  };
  const TCase cases[] = {
      {"Alice Smith (12)", "Alice Smith"}, {"Alice Smith ()", "Alice Smith"}, {"Alice Smith(12)", "Alice Smith(12)"},
      {"Alice (1) Smith", "Alice (1) Smith"}, {"Alice (x1)", "Alice (x1)"},   {"Alice (12) (3)", "Alice (12)"},
      {" (7)", ""},                          {"(7)", "(7)"},                 {"", ""},
      {")", ")"},                            {"Alice  (3)", "Alice "},
  };
  for (const TCase& c : cases) EXPECT_EQ(StripCommonNameCounter(c.name), c.offered) << c.name;
}

namespace {

class CertificateWizard : public ::testing::Test {
protected:
  void SetUp() override {
    Home.SetRelays(qmtest::NextLoopbackAddress());  // nothing listens there
    SetMessageDialogHook([this](TMessageBoxInfo& box) {
      Boxes.push_back(box.Text);
      return int(mrOk);
    });
  }
  void TearDown() override { W.reset(); }
  TFrm_ClientCertificateRequest* Make() {
    W = std::make_unique<TFrm_ClientCertificateRequest>(nullptr);
    return W.get();
  }
  // The rules arrive as the requester hands them to the main thread.
  void RulesArrive(const String& json = kRequirementsJson) { W->Requester()->OnRequirements(json); }
  void Next() { W->bttn_Next->Click(); }
  void Back() { W->bttn_Back->Click(); }
  void EnterPasswords(const String& first, const String& second) {
    W->edt_NewPassphrase1->SetText(first);
    W->edt_NewPassphrase2->SetText(second);
  }
  // The page message; the wizard is shown first (not modally), since a hidden
  // one would show itself modally.
  void GoTo(int page) {
    if (!W->Visible()) W->Show();
    SendMessage(W->Handle(), WM_WIZARD_SHOWPAGE, WPARAM(intptr_t(page)), 0);
  }

  TWizardHome Home;
  std::vector<String> Boxes;
  std::unique_ptr<TFrm_ClientCertificateRequest> W;
};

}  // namespace

// The wizard is centred on the main window; a main window at an edge or a
// corner of the screen, or partly beyond it, must not leave any of the
// wizard's frame off the work area.
TEST_F(CertificateWizard, ItComesUpWhollyOnTheWorkAreaWhereverTheMainWindowIs) {
  const TRect wa = Screen()->WorkAreaRect();
  TForm main(nullptr);
  main.SetBounds(0, 0, 525, 298);
  Application()->SetMainForm(&main);
  struct TCase {
    const char* Name;
    TPoint At;  // the main window's top-left corner
  } cases[] = {
      {"at the bottom edge", TPoint(wa.Left + 100, wa.Bottom - 298)},
      {"half below the bottom edge", TPoint(wa.Left + 100, wa.Bottom - 149)},
      {"at the bottom-right corner", TPoint(wa.Right - 525, wa.Bottom - 298)},
      {"at the top-left corner", TPoint(wa.Left, wa.Top)},
      {"partly beyond the right edge", TPoint(wa.Right - 200, wa.Top + 50)},
  };
  for (const TCase& c : cases) {
    main.SetBounds(c.At.X, c.At.Y, 525, 298);
    main.Show();
    Handle();
    TFrm_ClientCertificateRequest* w = Make();
    w->Show();
    Handle();
    const TRect r = w->BoundsRect();
    EXPECT_GE(r.Left, wa.Left) << c.Name;
    EXPECT_GE(r.Top, wa.Top) << c.Name;
    EXPECT_LE(r.Right, wa.Right) << c.Name;
    EXPECT_LE(r.Bottom, wa.Bottom) << c.Name;
    w->Hide();
    W.reset();
    main.Hide();
  }
  Application()->SetMainForm(nullptr);
}

TEST_F(CertificateWizard, TheButtonsFollowThePage) {
  struct TCase {
    int page;
    bool back, cancel, nextEnabled;
    const char *next, *title;
  };
  const TCase cases[] = {
      {TFrm_ClientCertificateRequest::PageWelcome, false, true, true, "Next >", nullptr},
      {0, true, true, false, "Next >", "Waiting for server"},
      {1, true, true, true, "Next >", "Enter information"},
      {2, true, true, true, "Next >", "Enter new passphrase"},
      {3, true, true, true, "Request", "Ready to request"},
      {4, false, true, true, "Close", "Waiting for certificate"},
      {5, false, false, true, "Next >", "Enter passphrase"},
      {TFrm_ClientCertificateRequest::PageFinish, false, false, true, "Finish", nullptr},
  };
  Make();
  EXPECT_EQ(W->Text(), "Request Certificate");
  EXPECT_EQ(W->ClientWidth(), 495);
  EXPECT_EQ(W->ClientHeight(), 358);
  for (const TCase& c : cases) {
    GoTo(c.page);
    EXPECT_EQ(W->CurrentPage(), c.page);
    EXPECT_EQ(W->bttn_Back->Visible(), c.back) << c.page;
    EXPECT_EQ(W->bttn_Cancel->Visible(), c.cancel) << c.page;
    EXPECT_EQ(W->bttn_Next->Enabled(), c.nextEnabled) << c.page;
    EXPECT_EQ(W->bttn_Next->Caption(), c.next) << c.page;
    if (c.title) {
      EXPECT_EQ(W->lbl_PageTitle1->Caption(), c.title) << c.page;
    }
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(CertificateWizard, NextAndBackWalkThePagesAndSkipTheWaitOnceTheRulesAreIn) {
  Make();
  EXPECT_EQ(W->CurrentPage(), TFrm_ClientCertificateRequest::PageWelcome);
  Next();
  EXPECT_EQ(W->CurrentPage(), 0);
  Back();
  EXPECT_EQ(W->CurrentPage(), TFrm_ClientCertificateRequest::PageWelcome);
  Next();
  RulesArrive();  // on the waiting page: on to the information
  EXPECT_TRUE(W->RequirementsReceived());
  EXPECT_EQ(W->CurrentPage(), 1);
  EXPECT_EQ(W->lbl_PageTitle1->Caption(), "Enter information");
  EXPECT_TRUE(W->bttn_Next->Enabled());
  Back();
  EXPECT_EQ(W->CurrentPage(), TFrm_ClientCertificateRequest::PageWelcome) << "the wait is skipped backwards";
  Next();
  EXPECT_EQ(W->CurrentPage(), 1) << "and forwards";
  Next();
  EXPECT_EQ(W->CurrentPage(), 2);
  EXPECT_EQ(W->lbl_PassphraseRequirements->Caption(),
            "At least 8 characters,\nfrom at least 2 of: lower case, upper case, digits.\n");
  Back();
  EXPECT_EQ(W->CurrentPage(), 1);
  Next();
  EnterPasswords("Secret12", "Secret12");
  Next();
  EXPECT_EQ(W->CurrentPage(), 3);
  Back();
  EXPECT_EQ(W->CurrentPage(), 2);
  EXPECT_TRUE(Boxes.empty());
}

// A user clicks Next and types: the keys go to the edit of the page that came,
// not to the Next button that was clicked.
TEST_F(CertificateWizard, TheKeyboardGoesToTheEditOfThePageThatComes) {
  Make();
  W->Show();
  Handle();
  const auto clickNext = [&] {
    W->bttn_Next->SetFocus();  // as the mouse's press on it does
    Next();
  };
  clickNext();
  RulesArrive();
  ASSERT_EQ(W->CurrentPage(), 1);
  EXPECT_EQ(GetFocus(), W->edt_Organization->Handle());
  clickNext();
  ASSERT_EQ(W->CurrentPage(), 2);
  InputText("Secret12");
  InputKeyStroke(VK_TAB);
  InputText("Secret12");
  Handle();
  EXPECT_EQ(W->edt_NewPassphrase1->Text(), "Secret12");
  EXPECT_EQ(W->edt_NewPassphrase2->Text(), "Secret12");
  // Enter goes on; on a page with nothing to type the keyboard comes to Next
  InputKeyStroke(VK_RETURN);
  Handle();
  ASSERT_EQ(W->CurrentPage(), 3);
  EXPECT_EQ(GetFocus(), W->bttn_Next->Handle()) << "not left on the hidden password page";
  GoTo(5);
  InputText("typed");
  Handle();
  EXPECT_EQ(W->edt_Passphrase->Text(), "typed");
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(CertificateWizard, RulesArrivingAwayFromTheWaitingPageAreOnlyKept) {
  Make();
  RulesArrive();
  EXPECT_EQ(W->CurrentPage(), TFrm_ClientCertificateRequest::PageWelcome);
  EXPECT_EQ(W->Requirements()->MinLength, 8);
  Next();
  EXPECT_EQ(W->CurrentPage(), 1) << "Welcome leads straight to the information";
  // later rules replace the kept ones and show on the password page
  RulesArrive(R"({"MinLength":3,"Description":["Three will do."]})");
  EXPECT_EQ(W->CurrentPage(), 1);
  Next();
  EXPECT_EQ(W->lbl_PassphraseRequirements->Caption(), "Three will do.\n");
}

TEST_F(CertificateWizard, PasswordsThatDifferOrBreakTheRulesKeepThePage) {
  struct TCase {
    String first, second, box;  // box empty: none, on to the recap
  };
  const String mismatch =
      "The password was not correctly confirmed. Please ensure that the\r\npassword and confirmation match exactly.";
  const String rules = "The password doesn't meet the requirements:\r\n";
  const TCase cases[] = {
      {"Secret12", "Secret13", mismatch},
      {"Secret12", "secret12", mismatch},
      {"Sec1", "Sec1", rules + "Password is not long enough."},
      {"secretsecret", "secretsecret", rules + "Password doesn't contain enough character classes."},
      {"Secret 12", "Secret 12", rules + "Password can not contain spaces."},
      {"", "", rules + "Password is not long enough."},
      {"Geheim12ß", "Geheim12ß", ""},
  };
  Make();
  RulesArrive();
  for (const TCase& c : cases) {
    GoTo(2);
    Boxes.clear();
    EnterPasswords(c.first, c.second);
    Next();
    if (!c.box.empty()) {
      EXPECT_EQ(Boxes, std::vector<String>{c.box}) << c.first << "|" << c.second;
      EXPECT_EQ(W->CurrentPage(), 2);
    } else {
      EXPECT_EQ(Boxes, std::vector<String>{}) << c.first;
      EXPECT_EQ(W->CurrentPage(), 3);
    }
  }
}

TEST_F(CertificateWizard, TheErrorBoxesAreErrorsWithAnOkButton) {
  std::vector<TMessageBoxInfo> infos;
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    infos.push_back(box);
    return int(mrOk);
  });
  Make();
  RulesArrive();
  GoTo(2);
  EnterPasswords("a", "b");
  Next();
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].DlgType, mtError);
  EXPECT_EQ(infos[0].Buttons, TMsgDlgButtons{mbOK});
}

TEST_F(CertificateWizard, TheRecapShowsTheEditsAsTyped) {
  Make();
  RulesArrive();
  Next();
  W->edt_Organization->SetText(" Acme Water ");
  W->edt_Fullname->SetText("Alice Smith");
  W->edt_EmailAddress->SetText("");
  Next();
  EnterPasswords("Secret12", "Secret12");
  Next();
  ASSERT_EQ(W->CurrentPage(), 3);
  std::vector<String> lines;
  for (int i = 0; i < W->mm_Recap->Lines().Count(); ++i) lines.push_back(W->mm_Recap->Lines()[i]);
  EXPECT_EQ(lines, (std::vector<String>{"Organization:", "       Acme Water ", "", "Full name:", "      Alice Smith", "",
                                        "Email address:", "      "}));
  // going back and changing the name shows the new one
  Back();
  Back();
  W->edt_Fullname->SetText("Bob");
  Next();
  Next();
  EXPECT_EQ(W->mm_Recap->Lines()[4], "      Bob");
}

TEST_F(CertificateWizard, ShowPasswordShowsThePasswordsPlainly) {
  Make();
  for (int page : {2, 5}) {
    GoTo(page);
    TCheckBox* box = page == 2 ? W->chkbx_ShowNewPassword : W->chkbx_ShowPassword;
    std::vector<TEdit*> edits = page == 2 ? std::vector<TEdit*>{W->edt_NewPassphrase1, W->edt_NewPassphrase2}
                                          : std::vector<TEdit*>{W->edt_Passphrase};
    for (TEdit* e : edits) EXPECT_EQ(e->PasswordChar(), U'*') << page;
    EXPECT_EQ(box->Caption(), "&Show password");
    box->SetChecked(true);
    for (TEdit* e : edits) EXPECT_EQ(e->PasswordChar(), U'\0') << page;
    box->SetChecked(false);
    for (TEdit* e : edits) EXPECT_EQ(e->PasswordChar(), U'*') << page;
  }
}

TEST_F(CertificateWizard, ACertificateInUseOffersItsSubjectAgain) {
  struct TCase {
    const char *subject, *organization, *name, *email;
  };
  const TCase cases[] = {
      {"/O=Acme Water/CN=Alice Smith (12)/emailAddress=alice@example.test", "Acme Water", "Alice Smith",
       "alice@example.test"},
      {"/CN=Alice Smith(12)", "", "Alice Smith(12)", ""},
      {"/O=Acme/CN=Bob ()", "Acme", "Bob", ""},
      {"/O=Wasserwerk Süd/CN=Jürgen Groß (3)", "Wasserwerk Süd", "Jürgen Groß", ""},
  };
  for (const TCase& c : cases) {
    Home.InstallPair(c.subject, "Secret12");
    Make();
    EXPECT_EQ(W->edt_Organization->Text(), c.organization) << c.subject;
    EXPECT_EQ(W->edt_Fullname->Text(), c.name) << c.subject;
    EXPECT_EQ(W->edt_EmailAddress->Text(), c.email) << c.subject;
    W.reset();
  }
}

TEST_F(CertificateWizard, AnUnreadableCertificateLeavesTheEditsEmpty) {
  for (const char* content : {"", "-----BEGIN CERTIFICATE-----\nbroken\n-----END CERTIFICATE-----\n"}) {
    std::ofstream(Home.Data("client.crt")) << content;
    std::ofstream(Home.Data("client.key")) << "key";
    Make();
    EXPECT_EQ(W->CurrentPage(), TFrm_ClientCertificateRequest::PageWelcome);
    EXPECT_EQ(W->edt_Organization->Text(), "");
    EXPECT_EQ(W->edt_Fullname->Text(), "");
    W.reset();
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(CertificateWizard, APendingRequestStartsOnTheWaitingPage) {
  for (bool pair : {false, true}) {
    if (pair) Home.InstallPair("/CN=Alice", "Secret12");
    Home.MakePendingRequest("Secret12");
    Make();
    EXPECT_EQ(W->CurrentPage(), 4);
    EXPECT_EQ(W->lbl_PageTitle1->Caption(), "Request certificate, waiting");
    EXPECT_EQ(W->bttn_Next->Caption(), "Close");
    EXPECT_FALSE(W->bttn_Back->Visible());
    EXPECT_EQ(W->lbl_WaitForCertificate->Caption(),
              pair ? "Press Cancel if you want to withdraw your certificate request. Press Close if you want to "
                     "close the wizard while waiting for your certificate."
                   : "Press Cancel if you want to withdraw your certificate request. The application will be closed "
                     "afterwards. Press Close if you want to close the application while waiting for your "
                     "certificate.");
    EXPECT_EQ(W->edt_Fullname->Text(), "") << "a pending request is not prefilled";
    W.reset();
  }
}

TEST_F(CertificateWizard, SettingsSavedStartANewRequesterOnTheNewList) {
  Make()->Show();
  Next();
  String relay = qmtest::NextLoopbackAddress();
  ModalSteps steps;
  steps.Run({[&](TCustomForm* f) {
    auto* settings = dynamic_cast<TFrm_ClientSettings*>(f);
    ASSERT_NE(settings, nullptr);
    Grab(f, "wizard_settings");
    settings->mm_RelayServerAddresses->SetText(relay + "\r\n");
    settings->bttn_Save->Click();
  }});
  W->bttn_Settings->Click();
  EXPECT_TRUE(steps.AllRan());
  EXPECT_EQ(W->Requester()->RelayChain(), relay);
  EXPECT_EQ(W->CurrentPage(), 0);

  // Cancel keeps the requester and its list
  steps.Run({[&](TCustomForm* f) {
    auto* settings = dynamic_cast<TFrm_ClientSettings*>(f);
    settings->mm_RelayServerAddresses->SetText("elsewhere.example\r\n");
    settings->bttn_Cancel->Click();
  }});
  W->bttn_Settings->Click();
  EXPECT_EQ(W->Requester()->RelayChain(), relay);
}

TEST_F(CertificateWizard, RulesArrivingWhileTheSettingsAreOpenCloseThem) {
  TFrm_ClientSettings application_settings(nullptr);  // the program's own dialog is the one shown
  Make()->Show();
  Next();
  TQM1CertificateRequester* before = W->Requester();
  ModalSteps steps;
  int result = mrNone;
  steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, &application_settings);
    RulesArrive();
    EXPECT_EQ(f->ModalResult(), mrCancel);
  }});
  W->bttn_Settings->Click();
  result = application_settings.ModalResult();
  EXPECT_TRUE(steps.AllRan());
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(W->Requester(), before);
  EXPECT_EQ(W->CurrentPage(), 1);
}

// ---------------------------------------------------------------- looks

namespace {

void EnableAll(TWinControl* parent, bool enabled) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    c->SetEnabled(enabled);
    if (auto* w = dynamic_cast<TWinControl*>(c)) EnableAll(w, enabled);
  }
}

}  // namespace

// Grabs for looking at (QM_UI_PNG_DIR): every page with and without visual
// styles, a page disabled, and the focus in an edit and on a check box.
TEST_F(CertificateWizard, EveryPagePaintsInBothLooks) {
  Home.InstallPair("/O=Acme Water/CN=Alice Smith (12)/emailAddress=alice@example.test", "Secret12");
  Make()->Show();
  RulesArrive();
  struct TShot {
    int page;
    const char* name;
  };
  const TShot shots[] = {{TFrm_ClientCertificateRequest::PageWelcome, "welcome"},
                         {0, "0_waiting"},
                         {1, "1_information"},
                         {2, "2_password"},
                         {3, "3_ready"},
                         {4, "4_waiting"},
                         {5, "5_passphrase"},
                         {TFrm_ClientCertificateRequest::PageFinish, "finish"}};
  EnterPasswords("Secret12", "Secret12");
  for (bool themed : {true, false}) {
    SetThemeActive(themed);
    String look = themed ? "_styles" : "_classic";
    for (const TShot& s : shots) {
      GoTo(s.page);
      Grab(W.get(), String("wizard_") + s.name + look);
    }
    GoTo(1);
    W->edt_Fullname->SetFocus();
    Grab(W.get(), "wizard_1_focus" + look);
    EnableAll(W.get(), false);
    Grab(W.get(), "wizard_1_disabled" + look);
    EnableAll(W.get(), true);
    GoTo(2);
    W->chkbx_ShowNewPassword->SetFocus();
    W->chkbx_ShowNewPassword->SetChecked(true);
    Grab(W.get(), "wizard_2_shown" + look);
    W->chkbx_ShowNewPassword->SetChecked(false);
  }
  SetThemeActive(true);
}
