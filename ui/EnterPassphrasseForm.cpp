/*
 * Runs a modal password prompt and hands back the pass phrase derived from what was typed. Execute
 * creates the window, waits for it and copies the phrase out. Button1Click derives the phrase,
 * tries it on the key file if one is named, and closes the window only on success, so a refused
 * password can be typed again. A shared pointer to the newest prompt lets a later Execute end an
 * earlier one.
 */
#include "EnterPassphrasseForm.h"

#include "engine/QM1OpenSSL.h"
#include "engine/uSystemInfo.h"
#include "platform/gui/Dialogs.h"
#include "ui/ClientFormParts.h"

namespace EnterPassphrasseFormDetail {

// Does not own the prompt: the unique_ptr in Execute does. Null means that none is open.
TFrm_EnterPassphrase* gOpen = nullptr;

}  // namespace EnterPassphrasseFormDetail

TFrm_EnterPassphrase::TFrm_EnterPassphrase(TComponent* AOwner) : TFrmBase(AOwner) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_EnterPassphrase", "Enter password", bsDialog, poMainFormCenter, 363, 134);
  Label1 = NewLabel(this, this, "Label1", "Please enter you certificate password.", TRect(16, 16, 347, 29));
  edt_Passphrase = new TEdit(this);
  edt_Passphrase->SetName("edt_Passphrase");
  edt_Passphrase->SetPasswordChar(U'*');
  edt_Passphrase->SetBounds(16, 36, 331, 21);
  edt_Passphrase->SetParent(this);
  Label1->FocusControl = edt_Passphrase;
  chkbx_ShowPassphrase = NewCheckBox(this, this, "chkbx_ShowPassphrase", "&Show password", TRect(16, 64, 216, 81));
  chkbx_ShowPassphrase->OnClick = [this](TObject* s) { chkbx_ShowPassphraseClick(s); };
  // OK carries mrNone, so a click does not close the window by itself; Button1Click sets mrOk once
  // the password is accepted.
  Button1 = NewButton(this, this, "Button1", "OK", TRect(191, 97, 266, 122), mrNone, true);
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2 = NewButton(this, this, "Button2", "Cancel", TRect(272, 97, 347, 122), mrCancel, false, true);
  DoCreate();
}

void TFrm_EnterPassphrase::DoShow() {
  TFrmBase::DoShow();
  SetActiveControl(edt_Passphrase);
}

TFrm_EnterPassphrase::~TFrm_EnterPassphrase() {
  ClientFormParts::WipeSecretEdit(edt_Passphrase);
  ClientFormParts::WipeSecret(FPassphrase);
  if (EnterPassphrasseFormDetail::gOpen == this) EnterPassphrasseFormDetail::gOpen = nullptr;
}

bool TFrm_EnterPassphrase::Execute(const String& KeyFile, String& Passphrase) {
  // The earlier prompt's modal loop lies further down the same call stack. mrAbort marks it to
  // end, but its Execute returns false only after this newer call has finished.
  if (TFrm_EnterPassphrase* previous = EnterPassphrasseFormDetail::gOpen) previous->SetModalResult(mrAbort);
  auto dlg = std::make_unique<TFrm_EnterPassphrase>(nullptr);
  EnterPassphrasseFormDetail::gOpen = dlg.get();
  dlg->FKeyFile = KeyFile;
  bool ok = dlg->ShowModal() == mrOk;
  // Wiped before the result is looked at, so that a cancelled prompt does not leave the caller's
  // old phrase in place.
  ClientFormParts::WipeSecret(Passphrase);
  if (ok) Passphrase = dlg->FPassphrase;
  // The comparison keeps a prompt from clearing the pointer to a later one.
  if (EnterPassphrasseFormDetail::gOpen == dlg.get()) EnterPassphrasseFormDetail::gOpen = nullptr;
  return ok;
}

bool TFrm_EnterPassphrase::PromptOpen() { return EnterPassphrasseFormDetail::gOpen != nullptr; }

TFrm_EnterPassphrase* TFrm_EnterPassphrase::OpenPrompt() { return EnterPassphrasseFormDetail::gOpen; }

String TFrm_EnterPassphrase::DerivePassphrase(const String& Password) {
  // The MD5 part is 32 hex digits, so "abc" gives 35 characters and an empty password still gives
  // 32. The same password yields a different phrase for another user.
  return MD5Hex(GetCurrentUserSid()) + Password;
}

String TFrm_EnterPassphrase::RefusedPasswordText(const String& KeyFile) {
  if (HoldsPrivateKeyBlock(KeyFile)) return "Incorrect password.";
  return "The key file \"" + KeyFile + "\" holds no private key.";
}

void TFrm_EnterPassphrase::chkbx_ShowPassphraseClick(TObject*) {
  // A null character turns the masking off; the text itself stays as typed.
  edt_Passphrase->SetPasswordChar(chkbx_ShowPassphrase->Checked() ? U'\0' : U'*');
}

void TFrm_EnterPassphrase::Button1Click(TObject*) {
  String typed = edt_Passphrase->Text();
  ClientFormParts::WipeSecret(FPassphrase);
  FPassphrase = DerivePassphrase(typed);
  ClientFormParts::WipeSecret(typed);
  // Stays true when no key file is named, so any password is then accepted.
  bool accepted = true;
  if (!FKeyFile.empty()) {
    try {
      accepted = CheckPrivateKeyPassphrase(FKeyFile, FPassphrase);
    } catch (...) {
      // a key file that cannot be opened is reported as such by the loop's
      // exception box; the derived phrase does not stay behind
      ClientFormParts::WipeSecret(FPassphrase);
      // Rethrowing skips SetModalResult, so the prompt stays open.
      throw;
    }
  }
  if (!accepted) {
    // Wiped before the message box, which blocks until it is dismissed; the refused phrase would
    // otherwise stay in memory all that time.
    ClientFormParts::WipeSecret(FPassphrase);
    MessageDlg(RefusedPasswordText(FKeyFile), mtError, {mbOK}, 0);
    return;
  }
  SetModalResult(mrOk);
}
