// The certificate password prompt: turns the typed password into the private
// key's pass phrase (the MD5 of the user's security identifier followed by the
// password) and, when a key file is named, tries it on the key before closing.
#pragma once

#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

class TFrm_EnterPassphrase : public TFrmBase {
public:
  explicit TFrm_EnterPassphrase(TComponent* AOwner);
  // Wipes the typed password and the derived pass phrase.
  ~TFrm_EnterPassphrase() override;
  String ClassName() const override { return "TFrm_EnterPassphrase"; }

  // Asks for the password of KeyFile (empty: any password, only derived). True
  // with Passphrase set on OK; false with Passphrase empty on Cancel, Escape,
  // or when a later prompt ends this one. A prompt already open is ended first.
  static bool Execute(const String& KeyFile, String& Passphrase);
  // True while a prompt is open.
  static bool PromptOpen();
  // The prompt now open (tests); nullptr when none.
  static TFrm_EnterPassphrase* OpenPrompt();
  // The pass phrase of a password for this user: MD5Hex(sid) + password.
  static String DerivePassphrase(const String& Password);
  // The error a refused password shows: "Incorrect password." for a key that
  // is there, else that the file holds no private key. Raises when unreadable.
  static String RefusedPasswordText(const String& KeyFile);

  void chkbx_ShowPassphraseClick(TObject* Sender);
  void Button1Click(TObject* Sender);

  TLabel* Label1;
  TEdit* edt_Passphrase;
  TCheckBox* chkbx_ShowPassphrase;
  TButton* Button1;
  TButton* Button2;

protected:
  // The password box has the focus when the prompt shows.
  void DoShow() override;

private:
  String FKeyFile;
  String FPassphrase;
};
