// The certificate password prompt: the pass phrase it derives, the key it tries
// it on, and what Cancel, Escape and a second prompt leave behind.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

#include "../common/ScopedEnvDir.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uSystemInfo.h"
#include "ui/EnterPassphrasseForm.h"
#include "ui_dialog_test_support.h"

using namespace uidialogtest;

namespace {

// A private key encrypted with the pass phrase (none: unencrypted).
void WriteKey(const String& file, const String& passphrase) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  if (passphrase.empty())
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  else
    PEM_write_PrivateKey(f, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>(passphrase.c_str()));
  std::fclose(f);
  EVP_PKEY_free(key);
}

TFrm_EnterPassphrase* Prompt(TCustomForm* f) {
  auto* p = dynamic_cast<TFrm_EnterPassphrase*>(f);
  EXPECT_NE(p, nullptr);
  return p;
}

// Types the password into the prompt and presses a key there.
void Answer(TCustomForm* f, const String& password, Word key) {
  TFrm_EnterPassphrase* p = Prompt(f);
  if (!p) return;
  p->edt_Passphrase->SetText(password);
  InputKeyStroke(key);
  Handle();
}

class PassphraseDialog : public ::testing::Test {
protected:
  void SetUp() override { Application()->ResetTerminated(); }
  void TearDown() override { SetMessageDialogHook(nullptr); }
  ModalSteps Steps;
  TScopedTempDir Dir;
};

}  // namespace

TEST(PassphraseDerivation, TheDigestOfTheUserFollowedByThePassword) {
  String sid = GetCurrentUserSid();
  ASSERT_EQ(sid.rfind("S-1-", 0), 0u);
  String digest = MD5Hex(sid);
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789ABCDEF"), String::npos);
  EXPECT_EQ(TFrm_EnterPassphrase::DerivePassphrase("right horse"), digest + "right horse");
  EXPECT_EQ(TFrm_EnterPassphrase::DerivePassphrase(""), digest);
}

TEST_F(PassphraseDialog, WithoutAKeyFileAnyPasswordIsTakenAndOnlyDerived) {
  struct TCase {
    const char* typed;
    Word key;
    bool ok;
  };
  const TCase cases[] = {
      {"secret", VK_RETURN, true},
      {"", VK_RETURN, true},
      {"non-ASCII ä €", VK_RETURN, true},
      {"secret", VK_ESCAPE, false},
  };
  for (const TCase& c : cases) {
    String passphrase = "left over";
    bool openWhileShown = false;
    Steps.Run({[&](TCustomForm* f) {
      openWhileShown = TFrm_EnterPassphrase::PromptOpen();
      TFrm_EnterPassphrase* p = Prompt(f);
      EXPECT_EQ(p->Text(), "Enter password");
      EXPECT_EQ(p->edt_Passphrase->PasswordChar(), U'*');
      EXPECT_EQ(FindControl(GetFocus()), p->edt_Passphrase) << "the password box has the focus";
      Answer(f, c.typed, c.key);
    }});
    EXPECT_EQ(TFrm_EnterPassphrase::Execute("", passphrase), c.ok) << c.typed;
    EXPECT_TRUE(Steps.AllRan());
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(TFrm_EnterPassphrase::PromptOpen());
    EXPECT_EQ(passphrase, c.ok ? TFrm_EnterPassphrase::DerivePassphrase(c.typed) : String()) << c.typed;
  }
}

TEST_F(PassphraseDialog, AWrongPasswordIsRefusedAndTheDialogStaysForAnotherTry) {
  String key = Dir / "client.key";
  WriteKey(key, TFrm_EnterPassphrase::DerivePassphrase("right horse"));
  std::vector<String> boxes;
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    boxes.push_back(box.Text);
    EXPECT_EQ(box.DlgType, mtError);
    EXPECT_EQ(box.Buttons, TMsgDlgButtons{mbOK});
    return int(mrOk);
  });
  String passphrase;
  Steps.Run({[&](TCustomForm* f) {
    Answer(f, "right hors", VK_RETURN);
    EXPECT_EQ(boxes, std::vector<String>{"Incorrect password."});
    EXPECT_TRUE(f->Showing()) << "still open";
    EXPECT_EQ(f->ModalResult(), mrNone);
    // the shown password is the typed text, in plain
    Prompt(f)->chkbx_ShowPassphrase->SetFocus();
    InputKeyStroke(VK_SPACE);
    Handle();
    EXPECT_TRUE(Prompt(f)->chkbx_ShowPassphrase->Checked());
    EXPECT_EQ(Prompt(f)->edt_Passphrase->PasswordChar(), U'\0');
    Grab(f, "passphrase_shown");
    InputKeyStroke(VK_SPACE);
    Handle();
    EXPECT_EQ(Prompt(f)->edt_Passphrase->PasswordChar(), U'*');
    Grab(f, "passphrase_hidden");
    Answer(f, "right horse", VK_RETURN);
  }});
  EXPECT_TRUE(TFrm_EnterPassphrase::Execute(key, passphrase));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(passphrase, TFrm_EnterPassphrase::DerivePassphrase("right horse"));
  EXPECT_TRUE(CheckPrivateKeyPassphrase(key, passphrase));
}

TEST_F(PassphraseDialog, AnEmptyPasswordOpensAKeyThatTakesTheDigestAlone) {
  String key = Dir / "client.key";
  WriteKey(key, TFrm_EnterPassphrase::DerivePassphrase(""));
  SetMessageDialogHook([&](TMessageBoxInfo& box) -> int {
    ADD_FAILURE() << box.Text;
    return mrOk;
  });
  String passphrase;
  Steps.Run({[&](TCustomForm* f) { Answer(f, "", VK_RETURN); }});
  EXPECT_TRUE(TFrm_EnterPassphrase::Execute(key, passphrase));
  EXPECT_EQ(passphrase, MD5Hex(GetCurrentUserSid()));
}

TEST_F(PassphraseDialog, AKeyFileThatCannotBeReadIsReportedAndCancelGivesNothing) {
  std::vector<String> boxes;
  SetMessageDialogHook([&](TMessageBoxInfo& box) {
    boxes.push_back(box.Text);
    return int(mrOk);
  });
  String passphrase = "cached";
  Steps.Run({[&](TCustomForm* f) {
    Answer(f, "anything", VK_RETURN);
    EXPECT_TRUE(f->Showing());
    Prompt(f)->Button2->SetFocus();
    InputKeyStroke(VK_SPACE);
    Handle();
  }});
  EXPECT_FALSE(TFrm_EnterPassphrase::Execute(Dir / "missing.key", passphrase));
  EXPECT_EQ(passphrase, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0], "Incorrect password.") << "the box says what is wrong with the file";
  EXPECT_NE(boxes[0].find("missing.key"), String::npos) << boxes[0];
}

// A key file whose text holds no whole private key block is told apart from a
// wrong password: the box names the file, the prompt stays open and keeps no
// pass phrase. A file that has the block but does not open is still taken as
// a wrong password.
TEST_F(PassphraseDialog, AKeyFileHoldingNoPrivateKeySaysSoInsteadOfIncorrectPassword) {
  String good = Dir / "good.key";
  WriteKey(good, TFrm_EnterPassphrase::DerivePassphrase("right horse"));
  String keyText;
  {
    TFileStream f(good, fmOpenRead);
    keyText.resize(size_t(f.Size()));
    f.ReadBuffer(keyText.data(), int64_t(keyText.size()));
  }
  ASSERT_NE(keyText.find("-----END"), String::npos);
  struct TCase {
    const char* name;
    String text;
    bool holdsKey;
  };
  const TCase cases[] = {
      {"empty", "", false},
      {"a certificate copied over it", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", false},
      {"text", "not a key at all\n", false},
      {"cut short", keyText.substr(0, keyText.find("-----END")), false},
      {"a BEGIN line without its END", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END CERTIFICATE-----\n", false},
      {"damaged inside its block", "-----BEGIN PRIVATE KEY-----\nbroken\n-----END PRIVATE KEY-----\n", true},
  };
  for (const TCase& c : cases) {
    String file = Dir / "client.key";
    {
      TFileStream f(file, fmCreate);
      if (!c.text.empty()) f.WriteBuffer(c.text.data(), int64_t(c.text.size()));
    }
    std::vector<String> boxes;
    SetMessageDialogHook([&](TMessageBoxInfo& box) {
      boxes.push_back(box.Text);
      EXPECT_EQ(box.DlgType, mtError);
      return int(mrOk);
    });
    String passphrase = "cached";
    Steps.Run({[&](TCustomForm* f) {
      Answer(f, "right horse", VK_RETURN);
      EXPECT_TRUE(f->Showing()) << c.name;
      EXPECT_EQ(f->ModalResult(), mrNone) << c.name;
      Prompt(f)->Button2->SetFocus();
      InputKeyStroke(VK_SPACE);
      Handle();
    }});
    EXPECT_FALSE(TFrm_EnterPassphrase::Execute(file, passphrase)) << c.name;
    EXPECT_EQ(passphrase, "") << c.name;
    String expected = c.holdsKey ? String("Incorrect password.") : "The key file \"" + file + "\" holds no private key.";
    EXPECT_EQ(boxes, std::vector<String>{expected}) << c.name;
  }
}

TEST_F(PassphraseDialog, ASecondPromptEndsTheFirstWhoseCallerSeesFalse) {
  String first = "first", second;
  bool secondResult = false;
  TFrm_EnterPassphrase* firstDialog = nullptr;
  Steps.Run({[&](TCustomForm* f) {
               firstDialog = Prompt(f);
               f->SetModalResult(mrNone);
               Prompt(f)->edt_Passphrase->SetText("typed in the first");
               secondResult = TFrm_EnterPassphrase::Execute("", second);
             },
             [&](TCustomForm* f) {
               EXPECT_NE(f, firstDialog);
               EXPECT_EQ(TFrm_EnterPassphrase::OpenPrompt(), f);
               EXPECT_EQ(firstDialog->ModalResult(), mrAbort) << "the first one is ended";
               Answer(f, "second", VK_RETURN);
             }});
  EXPECT_FALSE(TFrm_EnterPassphrase::Execute("", first));
  EXPECT_TRUE(Steps.AllRan());
  EXPECT_EQ(first, "");
  EXPECT_TRUE(secondResult);
  EXPECT_EQ(second, TFrm_EnterPassphrase::DerivePassphrase("second"));
  EXPECT_FALSE(TFrm_EnterPassphrase::PromptOpen());
}
