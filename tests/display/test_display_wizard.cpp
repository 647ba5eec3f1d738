// The certificate request wizard on a real X server against a certificate
// relay server, with the real OpenSSL tool: keys and clicks through the
// server, each page read back from the screen, the withdraw question answered
// by Enter (No) and then by a click on Yes, and a certificate arriving while
// the wizard is hidden bringing it back on the screen.
#include "display_fixture.h"

#include "../ui/test_certificate_wizard_support.h"
#include "../ui/ui_dialog_test_support.h"
#include "CertRelayServer.h"

using namespace display;
using namespace wizardtest;

namespace {

using W = TFrm_ClientCertificateRequest;

class DisplayWizard : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Home.SetRelays(Server.Address());
  }
  void TearDown() override {
    delete Poll;
    Poll = nullptr;
    W::CloseWizard();
    DisplayTest::TearDown();
  }
  void Shows(TCustomForm* f, const std::string& shot) {
    EXPECT_TRUE(ScreenShows(f->Handle())) << shot;
    Shot(shot, f->BoundsRect());
  }
  // A click through the server in the middle of the control.
  void ClickOn(TControl* c) {
    TPoint p = c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2));
    X().Click(p.X, p.Y);
  }
  // Clicks the edit and types into it once it has the focus.
  void TypeInto(TEdit* e, const std::string& text) {
    ClickOn(e);
    ASSERT_TRUE(WaitFor([&] { return e->Focused(); })) << e->Name();
    X().Type(text);
    ASSERT_TRUE(WaitFor([&] { return e->Text() == text; })) << e->Name() << ": " << e->Text();
  }
  static TMessageDialog* OpenQuestion() {
    for (int i = 0; i < Screen()->FormCount(); ++i)
      if (auto* d = dynamic_cast<TMessageDialog*>(Screen()->Forms(i))) return d;
    return nullptr;
  }
  static bool QuestionOpen() { return OpenQuestion() != nullptr; }
  // The box took the answer given through the server; when it did not, the
  // failure is recorded and the answer given in code so that the test ends.
  void Answered(TMessageDialog* box, int answer) {
    bool taken = WaitFor([&] { return box->ModalResult() != mrNone; });
    EXPECT_TRUE(taken) << "answer " << answer << " lost";
    EXPECT_EQ(box->ModalResult(), taken ? answer : mrNone);
    if (!taken) box->SetModalResult(answer);
  }
  // Runs Action once, from a timer, as soon as Ready holds (timers run inside
  // modal loops too); each waits for the ones queued before it.
  void Once(std::function<bool()> Ready, std::function<void()> Action) {
    Whens.push_back({std::move(Ready), std::move(Action)});
    if (Poll) return;
    Poll = new TTimer(nullptr);
    Poll->SetInterval(50);
    Poll->OnTimer = [this](TObject*) {
      if (Whens.empty() || !Whens.front().Ready()) return;
      TWhen when = std::move(Whens.front());
      Whens.erase(Whens.begin());
      when.Action();  // may queue the next one
    };
    Poll->SetEnabled(true);
  }

  struct TWhen {
    std::function<bool()> Ready;
    std::function<void()> Action;
  };
  std::vector<TWhen> Whens;
  qmtest::TTestCertRelayServer Server;
  TWizardHome Home;
  uidialogtest::ModalSteps Steps;
  TTimer* Poll = nullptr;
};

}  // namespace

TEST_F(DisplayWizard, TheRoadByKeysAndTheWithdrawQuestionWhoseEnterIsNo) {
  Server.SetRequirements(kRequirementsJson);
  W* wizard = nullptr;
  Steps.Run({[&](TCustomForm* f) {
               wizard = Wizard(f);
               ASSERT_NE(wizard, nullptr);
               Shows(f, "wizard-welcome");
               ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(f); }));
               X().Tap(ks::Return);
               ASSERT_TRUE(WaitFor([&] { return wizard->CurrentPage() == 1; }));
               TypeInto(wizard->edt_Organization, "Acme");
               TypeInto(wizard->edt_Fullname, "Alice");
               TypeInto(wizard->edt_EmailAddress, "alice@example.test");
               Shows(f, "wizard-information");
               X().Tap(ks::Return);
               ASSERT_TRUE(WaitFor([&] { return wizard->CurrentPage() == 2; }));
               TypeInto(wizard->edt_NewPassphrase1, "Secret12");
               TypeInto(wizard->edt_NewPassphrase2, "Secret12");
               Shows(f, "wizard-password");
               X().Tap(ks::Return);
               ASSERT_TRUE(WaitFor([&] { return wizard->CurrentPage() == 3; }));
               Shows(f, "wizard-ready");
               ClickOn(wizard->bttn_Next);  // Request
               ASSERT_TRUE(WaitFor([&] { return wizard->CurrentPage() == 4; }));
               ASSERT_TRUE(WaitFor([&] { return Server.Requests().size() == 1; }));
               Shows(f, "wizard-waiting");
               X().Tap(ks::Escape);  // Cancel: the question
             },
             [&](TCustomForm* f) {
               auto* first = dynamic_cast<TMessageDialog*>(f);
               ASSERT_NE(first, nullptr);
               EXPECT_EQ(first->Message(), "Are you sure you want to withdraw your certificate request?");
               EXPECT_EQ(first->DefaultButtonKind(), int(mbNo));
               ASSERT_TRUE(WaitFor([&] { return first->Button(mbNo)->Focused(); }));
               Shows(f, "wizard-withdraw-question");
               ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(f); }));
               X().Tap(ks::Return);  // No
               Answered(first, mrNo);
               // once the question is gone (and freed) the wizard still waits; Cancel again.
               // The second question is answered from the timer too: it may take the
               // first one's address, which the modal steps would count as seen.
               Once([&] { return !QuestionOpen() && wizard->Showing() && HoldsKeyboard(wizard); },
                    [&] {
                      EXPECT_EQ(wizard->CurrentPage(), 4);
                      EXPECT_TRUE(W::RequestPending());
                      X().Tap(ks::Escape);
                      Once([&] { return OpenQuestion() && OpenQuestion()->Showing(); },
                           [&] {
                             TMessageDialog* second = OpenQuestion();
                             EXPECT_TRUE(ScreenShows(second->Handle()));
                             ClickOn(second->Button(mbYes));
                             Answered(second, mrYes);
                           });
                    });
             }});
  EXPECT_EQ(W::Execute(true, nullptr), mrCancel);
  EXPECT_TRUE(Steps.AllRan());
  EXPECT_FALSE(W::RequestPending()) << "withdrawn";
  EXPECT_FALSE(Home.Exists("client.new.key"));
  EXPECT_TRUE(Application()->Terminated()) << "no certificate pair";
}

TEST_F(DisplayWizard, ACertificateArrivingWhileHiddenBringsTheWizardBack) {
  Home.InstallPair("/CN=Alice", "Old12345");
  Home.MakePendingRequest("Secret12");
  std::vector<String> passphrases;
  W::Execute(false, [&](const String& p) { passphrases.push_back(p); });
  W* hidden = W::CurrentWizard();
  ASSERT_NE(hidden, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Server.Requests().size() == 1; }));
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, hidden);
    EXPECT_EQ(hidden->CurrentPage(), 5);
    Shows(f, "wizard-certificate-arrived");
    TypeInto(hidden->edt_Passphrase, "Secret12");
    X().Tap(ks::Return);
    ASSERT_TRUE(WaitFor([&] { return hidden->CurrentPage() == W::PageFinish; }));
    Shows(f, "wizard-finish");
    X().Tap(ks::Return);
  }});
  Server.SignPending();
  ASSERT_TRUE(WaitFor([&] { return Steps.AllRan() && !WizardExists(); }, 60000));
  EXPECT_EQ(passphrases, std::vector<String>{TFrm_EnterPassphrase::DerivePassphrase("Secret12")});
  EXPECT_FALSE(Application()->Terminated());
}
