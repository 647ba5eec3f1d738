// The certificate request wizard against a certificate relay server, with the
// real OpenSSL tool: the whole road without a certificate, a denial, Cancel and
// Close while waiting, a certificate arriving while the wizard is hidden, a
// pair that cannot be installed, a failing tool, and the program ending the
// wizard.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include "CertRelayServer.h"
#include "engine/QM1OpenSSL.h"
#include "engine/QM1SynSocket.h"
#include "test_certificate_wizard_support.h"
#include "ui_dialog_test_support.h"

using namespace wizardtest;
using namespace uidialogtest;

namespace {

using W = TFrm_ClientCertificateRequest;

// Common ground for the tests below. A test queues its steps in Steps first and calls Execute
// afterwards, because a shown wizard holds Execute until it closes and the steps act on the form
// in the meantime. Boxes and Passphrases collect what the wizard reports on the way.
class WizardRoad : public ::testing::Test {
protected:
  void SetUp() override {
    // The relay address has to be in place before a wizard exists. A test with a relay of its own
    // calls SetRelays again before Execute.
    Home.SetRelays(Server.Address());
    // Answers OK to every box, so none can hold up a run, and keeps only the text. A test that
    // needs the buttons or another answer sets its own hook, and Boxes then stays empty.
    SetMessageDialogHook([this](TMessageBoxInfo& box) {
      Boxes.push_back(box.Text);
      return int(mrOk);
    });
  }
  // The request has reached the server.
  bool RequestArrived(size_t n = 1) {
    // Counts all requests since the server started. A test that loops must pass the earlier count
    // plus one, or the request of the round before would satisfy the wait at once.
    return WaitUntil([&] { return Server.Requests().size() >= n; });
  }
  // The requester may first hand the server's requirements to this thread
  // and wait until they are taken: the wait handles such calls meanwhile.
  bool RemoveArrived() {
    return WaitUntil(
        [&] {
          // Searching backwards from position 0 can match only at the start of the line, so this
          // is a test for the prefix.
          for (auto& l : Server.Lines())
            if (l.Line.rfind("REMOVE_CERT_REQUEST ", 0) == 0) return true;
          return false;
        },
        10000);
  }
  int Execute(bool show) {
    // The callback appends each passphrase the wizard hands over, so an empty Passphrases proves
    // that none was accepted.
    return W::Execute(show, [this](const String& p) { Passphrases.push_back(p); });
  }

  // Members are destroyed in reverse order, so the server outlives Home, whose settings point to
  // its address.
  qmtest::TTestCertRelayServer Server;
  TWizardHome Home;
  ModalSteps Steps;
  std::vector<String> Boxes;
  std::vector<String> Passphrases;
};

// True only if the passphrase opens the key and the certificate carries the matching public key. A
// missing file, an unreadable one or a wrong passphrase leaves a null pointer and gives false.
bool KeyMatchesCertificate(const String& keyFile, const String& certFile, const String& passphrase) {
  FILE* kf = fopen(keyFile.c_str(), "r");
  if (!kf) return false;
  // Without a callback, OpenSSL takes the last argument as the passphrase itself, a
  // null-terminated string. It is declared as a plain void pointer, hence the cast.
  EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, const_cast<char*>(passphrase.c_str()));
  fclose(kf);
  FILE* cf = fopen(certFile.c_str(), "r");
  X509* cert = cf ? PEM_read_X509(cf, nullptr, nullptr, nullptr) : nullptr;
  if (cf) fclose(cf);
  bool ok = key && cert && X509_check_private_key(cert, key) == 1;
  // Both free functions accept null, so one way out serves success and every partial failure.
  EVP_PKEY_free(key);
  X509_free(cert);
  return ok;
}

}  // namespace

TEST_F(WizardRoad, WithoutACertificateTheWholeRoad) {
  Server.SetRequirements(kRequirementsJson);
  // The key file is protected with this derived string and not with the typed word, so checks on
  // the file and on the callback compare with it.
  const String derived = TFrm_EnterPassphrase::DerivePassphrase("Secret12");
  Steps.Run({[&](TCustomForm* f) {
    W* w = Wizard(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(W::CurrentWizard(), w);
    EXPECT_EQ(w->CurrentPage(), W::PageWelcome);
    Grab(f, "road_welcome");
    w->bttn_Next->Click();
    // Next on the welcome page leads to a wait for the server's requirements, so the page is
    // polled instead of read straight after the click.
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == 1; })) << "the rules take it past the wait";
    // The slash separates fields in an OpenSSL subject and the backslash escapes, so these two
    // values break a request that is put together without quoting. The end of the test reads them
    // back.
    w->edt_Organization->SetText("Acme/Water");
    w->edt_Fullname->SetText("Alice \\ Smith");
    w->edt_EmailAddress->SetText("alice@example.test");
    w->bttn_Next->Click();
    EXPECT_EQ(w->lbl_PassphraseRequirements->Caption(),
              "At least 8 characters,\nfrom at least 2 of: lower case, upper case, digits.\n");
    // Exactly the minimum of 8 characters, with lower case, upper case and digits, so it meets all
    // 3 classes where 2 are asked for.
    w->edt_NewPassphrase1->SetText("Secret12");
    w->edt_NewPassphrase2->SetText("Secret12");
    w->bttn_Next->Click();
    ASSERT_EQ(w->CurrentPage(), 3);
    Grab(f, "road_ready");
    w->bttn_Next->Click();  // Request: the tool makes the key and the request
    // Read without a wait: the tool has run and the page has changed by the time Click returns.
    EXPECT_EQ(w->CurrentPage(), 4);
    EXPECT_EQ(w->lbl_PageTitle1->Caption(), "Request certificate, waiting");
    EXPECT_TRUE(W::RequestPending());
    // Only the owner may read or write the private key, already while the request is pending.
    EXPECT_EQ(FileMode(Home.Data("client.new.key")), 0600u);
    // Signing acts on pending requests, so the request must be there before SignPending is called.
    ASSERT_TRUE(RequestArrived());
    Grab(f, "road_waiting");
    Server.SignPending();
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == 5; }));
    EXPECT_TRUE(w->CertificateReceived());
    EXPECT_EQ(W::CurrentWizard(), nullptr) << "a wizard with its certificate is no longer the current one";
    // Page 5 comes after the installation: the new files have taken their final names, and with no
    // earlier pair there is nothing to keep as old.
    for (const char* name : {"client.new.key", "client.new.crt", "client.new.csr", "client.old.key", "client.old.crt"})
      EXPECT_FALSE(Home.Exists(name)) << name;
    EXPECT_EQ(FileMode(Home.Data("client.key")), 0600u);
    EXPECT_TRUE(KeyMatchesCertificate(Home.Data("client.key"), Home.Data("client.crt"), derived));
    Grab(f, "road_passphrase");
    // One character off the real passphrase: the page stays, one box appears and the callback is
    // not called.
    w->edt_Passphrase->SetText("Secret13");
    w->bttn_Next->Click();
    EXPECT_EQ(Boxes, std::vector<String>{"Incorrect password."});
    EXPECT_EQ(w->CurrentPage(), 5);
    EXPECT_TRUE(Passphrases.empty());
    {
      // another file copied over the key: the box says the file holds no key
      const String key = Home.Data("client.key"), kept = Home.Data("client.key.kept");
      ASSERT_EQ(std::rename(key.c_str(), kept.c_str()), 0);
      FILE* other = std::fopen(key.c_str(), "w");
      ASSERT_NE(other, nullptr);
      std::fputs("-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", other);
      std::fclose(other);
      // The passphrase is right this time, so the refusal can come only from the content of the
      // file.
      w->edt_Passphrase->SetText("Secret12");
      w->bttn_Next->Click();
      EXPECT_EQ(Boxes.back(), "The key file \"" + key + "\" holds no private key.");
      // One box from the wrong passphrase and one from the wrong file.
      EXPECT_EQ(Boxes.size(), 2u);
      EXPECT_EQ(w->CurrentPage(), 5);
      EXPECT_TRUE(Passphrases.empty());
      // The real key must be back before the next click, which reads it again.
      ASSERT_EQ(std::rename(kept.c_str(), key.c_str()), 0);
    }
    w->edt_Passphrase->SetText("Secret12");
    w->bttn_Next->Click();
    EXPECT_EQ(Passphrases, std::vector<String>{derived});
    EXPECT_EQ(w->CurrentPage(), W::PageFinish);
    EXPECT_EQ(w->lbl_RequestResult->Caption(), "You have received a new certificate.\r\n\r\nClick Finish to exit the Wizard.");
    Grab(f, "road_finish");
    w->bttn_Next->Click();
  }});
  EXPECT_EQ(Execute(true), mrOk);
  EXPECT_TRUE(Steps.AllRan());
  // The form is not necessarily gone when Execute returns, so its release is waited for while
  // messages are handled.
  ASSERT_TRUE(WaitUntil([] { return !WizardExists(); })) << "released";
  EXPECT_FALSE(Application()->Terminated()) << "the program goes on with its new pair";
  // the next request offers the subject as it was typed, separators and all
  W next(nullptr);
  EXPECT_EQ(next.edt_Organization->Text(), "Acme/Water");
  EXPECT_EQ(next.edt_Fullname->Text(), "Alice \\ Smith");
  EXPECT_EQ(next.edt_EmailAddress->Text(), "alice@example.test");
}

// One relay for the client and its wizard, as the demonstration run has it: the
// request is signed at once, and the pair the wizard installs logs a control
// client in on the same port, where a client without a certificate gets no
// more than the certificate requests.
TEST_F(WizardRoad, ARelayServingClientsAndRequestsSignsAtOnceAndTakesTheNewPair) {
  qmtest::TTestCertRelayServer both;
  both.ServeControlClients();
  // Nobody calls SignPending here. The waiting page may pass too quickly to be seen, so the step
  // waits for page 5 directly.
  both.SetAutoSign(true);
  Home.SetRelays(both.Address());
  Steps.Run({[&](TCustomForm* f) {
    W* w = Wizard(f);
    ASSERT_NE(w, nullptr);
    w->bttn_Next->Click();
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == 1; }));
    w->edt_Fullname->SetText("Demo User");
    w->bttn_Next->Click();
    w->edt_NewPassphrase1->SetText("Secret12");
    w->edt_NewPassphrase2->SetText("Secret12");
    w->bttn_Next->Click();
    ASSERT_EQ(w->CurrentPage(), 3);
    w->bttn_Next->Click();
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == 5; })) << "signed without anyone's word";
    w->edt_Passphrase->SetText("Secret12");
    w->bttn_Next->Click();
    ASSERT_EQ(w->CurrentPage(), W::PageFinish);
    w->bttn_Next->Click();
  }});
  EXPECT_EQ(Execute(true), mrOk);
  EXPECT_TRUE(Steps.AllRan());
  EXPECT_EQ(both.Requests().size(), 1u);

  // The first line after the version a client gets for logging in.
  const auto logIn = [&](bool withPair) {
    TQM1TcpSocket s;
    s.ConvertLineEnd = true;
    // The client checks the relay against the relay's own test CA, so the handshake succeeds with
    // verification switched on, with or without a client certificate.
    s.SSL().CertCAFile = both.CA().CAFile;
    s.SSL().VerifyCert = true;
    if (withPair) {
      s.SSL().CertificateFile = Home.Data("client.crt");
      s.SSL().PrivateKeyFile = Home.Data("client.key");
      s.SSL().KeyPassword = TFrm_EnterPassphrase::DerivePassphrase("Secret12");
    }
    s.Connect(both.Address(), "1194");
    s.SSLDoConnect();
    EXPECT_EQ(s.LastError(), 0) << s.LastErrorDesc();
    s.SendString("VERSION 2\r\nCLIENT\r\nQUERY-SITE-LIST\r\n");
    EXPECT_EQ(s.RecvString(5000), "VERSION 2");
    // Without a pair the expected answer is silence, which shows only when the time runs out. The
    // short limit of 500 keeps that case from costing the full 5000.
    return s.RecvString(withPair ? 5000 : 500);
  };
  EXPECT_EQ(logIn(true).rfind("PEER-ID ", 0), 0u);
  EXPECT_EQ(logIn(false), "") << "no certificate, no control protocol";
}

TEST_F(WizardRoad, ADenialEndsOnFinishAndWithoutAPairTheProgram) {
  // With a request already pending the wizard opens on the waiting page, so the earlier pages need
  // no steps.
  Home.MakePendingRequest("Secret12");
  Steps.Run({[&](TCustomForm* f) {
    W* w = Wizard(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrentPage(), 4);
    ASSERT_TRUE(RequestArrived());
    Server.Deny();
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == W::PageFinish; }));
    EXPECT_TRUE(w->Denied());
    EXPECT_EQ(w->lbl_RequestResult->Caption(),
              "Your certificate request hase been denied. Please contact your system administrator.\r\n\r\nClick "
              "Finish to exit the Wizard.");
    EXPECT_FALSE(w->bttn_Cancel->Visible());
    EXPECT_FALSE(W::RequestPending());
    Grab(f, "road_denied");
    w->bttn_Next->Click();
  }});
  EXPECT_EQ(Execute(true), mrOk);
  EXPECT_TRUE(Steps.AllRan());
  ASSERT_TRUE(WaitUntil([] { return !WizardExists(); }));
  // The denial leaves the client without any pair, so finishing the wizard ends the program as
  // well.
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(WizardRoad, CancelWhileWaitingAsksWithNoAsDefaultAndYesWithdraws) {
  Home.MakePendingRequest("Secret12");
  std::vector<TMessageBoxInfo> questions;
  W* shown = nullptr;
  // Replaces the fixture's hook, because this test needs the whole box and two different answers:
  // No first, then Yes.
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    questions.push_back(box);
    // The second press is posted, not called, so it is handled by the message loop after this box
    // has returned No. A direct click would open the second question inside the first.
    if (questions.size() == 1) {
      // No: the wizard stays; the user presses Cancel again
      PostMessage(shown->bttn_Cancel->Handle(), BM_CLICK, 0, 0);
      return int(mrNo);
    }
    EXPECT_EQ(shown->CurrentPage(), 4);
    EXPECT_TRUE(W::RequestPending()) << "nothing withdrawn before Yes";
    return int(mrYes);
  });
  Steps.Run({[&](TCustomForm* f) {
    shown = Wizard(f);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(RequestArrived());
    shown->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Execute(true), mrCancel);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].Text, "Are you sure you want to withdraw your certificate request?");
  EXPECT_EQ(questions[0].DlgType, mtConfirmation);
  EXPECT_EQ(questions[0].Buttons, (TMsgDlgButtons{mbYes, mbNo}));
  EXPECT_EQ(questions[0].DefaultButton, int(mbNo));
  for (const char* name : {"client.new.key", "client.new.csr", "client.new.crt"}) EXPECT_FALSE(Home.Exists(name));
  // The local files are gone when Execute returns, but the message to the server travels
  // separately and has to be waited for.
  EXPECT_TRUE(RemoveArrived()) << "the server is told to drop the request";
  ASSERT_TRUE(WaitUntil([] { return !WizardExists(); }));
  EXPECT_TRUE(Application()->Terminated()) << "no certificate pair";
}

TEST_F(WizardRoad, CloseWhileWaitingKeepsTheWizardHiddenAndEndsTheProgramOnlyWithoutAPair) {
  for (bool pair : {false, true}) {
    SCOPED_TRACE(pair ? "with a pair" : "without a pair");
    // The round without a pair sets the terminated flag. Left set, it would make the check in the
    // second round fail.
    Application()->ResetTerminated();
    if (pair) Home.InstallPair("/CN=Alice", "Old12345");
    Home.MakePendingRequest("Secret12");
    size_t before = Server.Requests().size();
    W* shown = nullptr;
    Steps.Run({[&](TCustomForm* f) {
      shown = Wizard(f);
      ASSERT_NE(shown, nullptr);
      ASSERT_TRUE(RequestArrived(before + 1));
      shown->bttn_Next->Click();  // Close
    }});
    EXPECT_EQ(Execute(true), mrOk);
    // Gives a posted release the chance to run, so the checks that follow prove that the hidden
    // wizard really survives.
    Application()->ProcessMessages();
    EXPECT_EQ(W::CurrentWizard(), shown);
    EXPECT_TRUE(WizardExists());
    EXPECT_FALSE(shown->Visible());
    EXPECT_TRUE(W::RequestPending());
    EXPECT_EQ(Application()->Terminated(), !pair);
    if (pair) {
      // shown again from the menu: the same wizard, still waiting
      Steps.Run({[&](TCustomForm* f) {
        EXPECT_EQ(f, shown);
        EXPECT_EQ(shown->CurrentPage(), 4);
        shown->bttn_Next->Click();
      }});
      EXPECT_EQ(Execute(true), mrOk);
      EXPECT_TRUE(Steps.AllRan());
    }
    // The hidden wizard would otherwise still be the current one in the next round, which expects
    // to start with a new one.
    W::CloseWizard();
    EXPECT_FALSE(WizardExists()) << "a hidden wizard is freed at once";
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(WizardRoad, ACertificateArrivingWhileHiddenShowsTheWizardOnThePasswordPage) {
  Home.InstallPair("/CN=Alice", "Old12345");
  // Kept for comparison, since the installation moves the old pair to other names.
  String oldCert = ReadFile(Home.Data("client.crt")), oldKey = ReadFile(Home.Data("client.key"));
  Home.MakePendingRequest("Secret12");
  // Without showing, Execute returns at once and the wizard waits in the background.
  EXPECT_EQ(Execute(false), mrNone) << "prepared hidden, as at start-up";
  W* hidden = W::CurrentWizard();
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->CurrentPage(), 4);
  ASSERT_TRUE(RequestArrived());
  // Queued before the signing, because the wizard shows itself while the final wait handles
  // messages, and the steps must be ready by then.
  Steps.Run({[&](TCustomForm* f) {
    EXPECT_EQ(f, hidden);
    EXPECT_EQ(hidden->CurrentPage(), 5);
    EXPECT_FALSE(hidden->bttn_Cancel->Visible());
    EXPECT_EQ(ReadFile(Home.Data("client.old.crt")), oldCert);
    EXPECT_EQ(ReadFile(Home.Data("client.old.key")), oldKey);
    EXPECT_NE(ReadFile(Home.Data("client.crt")), oldCert);
    EXPECT_FALSE(Home.Exists("client.new.key"));
    EXPECT_EQ(FileMode(Home.Data("client.key")), 0600u);
    hidden->edt_Passphrase->SetText("Secret12");
    hidden->bttn_Next->Click();
    EXPECT_EQ(hidden->CurrentPage(), W::PageFinish);
    hidden->bttn_Next->Click();
  }});
  Server.SignPending();
  ASSERT_TRUE(WaitUntil([&] { return Steps.AllRan() && !WizardExists(); }));
  EXPECT_EQ(Passphrases, std::vector<String>{TFrm_EnterPassphrase::DerivePassphrase("Secret12")});
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(WizardRoad, APairThatCannotBeInstalledLeavesThePairInUseAndSaysWhy) {
  // One way to spoil the installation: spoil does the damage, why is a part of the expected
  // message, and newKeyKept tells whether the new key should still exist afterwards.
  struct TCase {
    const char* name;
    std::function<void()> spoil;
    const char* why;
    bool newKeyKept;
  };
  // A file cannot be renamed over a folder that has content, so the first case stops the old
  // certificate from being put aside. The second removes one half of the new pair.
  const TCase cases[] = {
      {"the old certificate's name is taken by a folder",
       [&] { std::filesystem::create_directories(Home.Data("client.old.crt") + "/inside"); }, "could not be renamed",
       true},
      {"the new key has gone", [&] { DeleteFile(Home.Data("client.new.key")); }, "client.new.key\" is missing",
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Home.InstallPair("/CN=Alice", "Old12345");
    String oldCert = ReadFile(Home.Data("client.crt")), oldKey = ReadFile(Home.Data("client.key"));
    Home.MakePendingRequest("Secret12");
    size_t before = Server.Requests().size();
    Boxes.clear();
    Execute(false);
    ASSERT_TRUE(RequestArrived(before + 1));
    // Done after the request has arrived and before it is signed, so the damage is in place when
    // the installation starts and cannot race with it.
    c.spoil();
    Steps.Run({[&](TCustomForm* f) {
      W* w = Wizard(f);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->CurrentPage(), W::PageFinish);
      EXPECT_EQ(w->lbl_RequestResult->Caption(),
                "The new certificate could not be installed.\r\n\r\nClick Finish to exit the Wizard.");
      // The box comes after the page has changed, so it may not be there yet when this step
      // begins.
      ASSERT_TRUE(WaitUntil([&] { return !Boxes.empty(); })) << "the reason is posted";
      Grab(f, "road_install_failed");
      w->bttn_Next->Click();
    }});
    Server.SignPending();
    ASSERT_TRUE(WaitUntil([&] { return Steps.AllRan() && !WizardExists(); }));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].find(c.why), String::npos) << Boxes[0];
    EXPECT_EQ(ReadFile(Home.Data("client.crt")), oldCert);
    EXPECT_EQ(ReadFile(Home.Data("client.key")), oldKey);
    EXPECT_FALSE(Home.Exists("client.old.key")) << "what was renamed is put back";
    EXPECT_EQ(Home.Exists("client.new.key"), c.newKeyKept);
    EXPECT_TRUE(Home.Exists("client.new.crt")) << "the received certificate is kept";
    EXPECT_TRUE(Passphrases.empty());
    // Clears the way for the next case. A folder left here would make it fail for the first case's
    // reason. Removing what does not exist does no harm.
    std::filesystem::remove_all(Home.Data("client.old.crt"));
    DeleteFile(Home.Data("client.new.key"));
    DeleteFile(Home.Data("client.new.crt"));
  }
}

TEST_F(WizardRoad, AFailingToolKeepsThePageWithOneMessage) {
  Home.FailingOpenSslTool(3);
  std::vector<TMessageBoxInfo> boxes;
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    boxes.push_back(box);
    return int(mrOk);
  });
  Steps.Run({[&](TCustomForm* f) {
    W* w = Wizard(f);
    ASSERT_NE(w, nullptr);
    w->bttn_Next->Click();
    ASSERT_TRUE(WaitUntil([&] { return w->CurrentPage() == 1; }));
    w->edt_Fullname->SetText("Alice");
    w->bttn_Next->Click();
    w->edt_NewPassphrase1->SetText("Secret12");
    w->edt_NewPassphrase2->SetText("Secret12");
    w->bttn_Next->Click();
    ASSERT_EQ(w->CurrentPage(), 3);
    // pressed as the user presses it: the failure reaches the loop's exception box
    w->bttn_Next->SetFocus();
    // The key goes through the message queue and Handle processes it, so the exception ends in the
    // loop's handler and does not leave a Click call inside this step.
    InputKeyStroke(VK_SPACE);
    Handle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "OpenSSL returned exit code 3.");
    EXPECT_EQ(w->CurrentPage(), 3);
    EXPECT_FALSE(W::RequestPending());
    EXPECT_EQ(Server.Requests().size(), 0u);
    // Nothing has been requested yet, so Cancel asks no question, and the count of boxes is still
    // 1 after Execute.
    w->bttn_Cancel->Click();
  }});
  EXPECT_EQ(Execute(true), mrCancel);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WizardRoad, TheProgramEndingTheWizardKeepsTheRequestAndAsksNothing) {
  struct TCase {
    const char* name;
    std::function<void()> end;
  };
  const TCase cases[] = {{"CloseWizard", [] { W::CloseWizard(); }},
                         {"the application terminating", [] { Application()->Terminate(); }}};
  // With a pair installed, ending the wizard does not by itself end the program, so the two cases
  // differ only in who ends it.
  Home.InstallPair("/CN=Alice", "Old12345");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Application()->ResetTerminated();
    Home.MakePendingRequest("Secret12");
    size_t before = Server.Requests().size();
    Steps.Run({[&](TCustomForm* f) {
      ASSERT_NE(Wizard(f), nullptr);
      ASSERT_TRUE(RequestArrived(before + 1));
      // Called from inside the running wizard. Execute then returns mrAbort, which tells this end
      // apart from Finish or Close with mrOk and from Cancel with mrCancel.
      c.end();
    }});
    EXPECT_EQ(Execute(true), mrAbort);
    EXPECT_TRUE(Boxes.empty()) << "no question";
    EXPECT_TRUE(W::RequestPending()) << "the request stays for the next start";
    EXPECT_EQ(W::CurrentWizard(), nullptr);
    ASSERT_TRUE(WaitUntil([] { return !WizardExists(); }));
  }
}
