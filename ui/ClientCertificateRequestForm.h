// The certificate request wizard: waits for the relay servers' password rules,
// collects the subject and a new password, makes a new key and certificate
// signing request with the OpenSSL tool, sends the request, waits (hidden when
// the user closes it) for the signed certificate or a denial, installs the new
// pair and hands the new key's pass phrase to the main window.
//
// Files in the data folder: the pair in use "client.key"/"client.crt", the
// pending request "client.new.key"/"client.new.csr" (then "client.new.crt"),
// and the previous pair "client.old.key"/"client.old.crt".
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

class TQM1CertificateRequester;
class TCertRequirements;
class TFrm_ClientSettings;

// The private message whose WParam is a page id: go there, and show the wizard
// modally when it is hidden.
constexpr UINT WM_WIZARD_SHOWPAGE = WM_USER + 1;
// Posted when the received pair could not be installed: shows the error.
constexpr UINT WM_WIZARD_INSTALLFAILED = WM_USER + 2;

class TFrm_ClientCertificateRequest : public TFrmBase {
public:
  // Called with the pass phrase of a newly installed key.
  using TPassphraseCallback = std::function<void(const String& Passphrase)>;
  // Page ids besides the inner pages 0 to 5.
  static constexpr int PageWelcome = -1;
  static constexpr int PageFinish = -2;

  explicit TFrm_ClientCertificateRequest(TComponent* AOwner);
  ~TFrm_ClientCertificateRequest() override;
  String ClassName() const override { return "TFrm_ClientCertificateRequest"; }

  // Creates the one wizard when there is none (owned by the application), gives
  // it the callback and, with Show, shows it modally. Answers the modal result;
  // mrNone when it was not shown (Show false, or already on the screen).
  static int Execute(bool Show, TPassphraseCallback Callback);
  // Ends the wizard: a shown one's modal loop ends with mrAbort, a hidden one is
  // freed. Nothing when there is none.
  static void CloseWizard();
  // The current wizard, nullptr when there is none.
  static TFrm_ClientCertificateRequest* CurrentWizard();
  // A request waits for its certificate: "client.new.key" and "client.new.csr"
  // both exist in the data folder.
  static bool RequestPending();

  // After the modal loop: terminates the application without a certificate
  // pair, withdraws a cancelled request, stays alive hidden while a request is
  // pending, else releases the wizard.
  int ShowModal() override;
  // On the waiting page a Cancel asks whether to withdraw the request.
  bool CloseQuery() override;

  // The page shown: PageWelcome, 0 to 5, or PageFinish.
  int CurrentPage() const;
  bool RequirementsReceived() const { return FRequirementsReceived; }
  bool CertificateReceived() const { return FCertificateReceived; }
  bool Denied() const { return FDenied; }
  TQM1CertificateRequester* Requester() const { return FRequester.get(); }
  TCertRequirements* Requirements() const { return FRequirements.get(); }

  void bttn_NextClick(TObject* Sender);
  void bttn_BackClick(TObject* Sender);
  void bttn_CancelClick(TObject* Sender);
  void bttn_SettingsClick(TObject* Sender);
  void chkbx_ShowNewPasswordClick(TObject* Sender);
  void chkbx_ShowPasswordClick(TObject* Sender);

  TNotebook* NotebookOuter;
  TImage* Image1;
  TLabel* lbl_WelcomeTitle;
  TLabel* lbl_WelcomeText;
  TImage* Image2;
  TLabel* lbl_FinishTitle;
  TLabel* lbl_RequestResult;
  TPanel* pnl_Title;
  TLabel* lbl_PageTitle1;
  TImage* Image3;
  TBevel* bvl_Title;
  TNotebook* NotebookInner;
  TBevel* bvl_Buttons;
  TButton* bttn_Back;
  TButton* bttn_Next;
  TButton* bttn_Cancel;
  // page 0
  TButton* bttn_Settings;
  // page 1
  TEdit* edt_Organization;
  TEdit* edt_Fullname;
  TEdit* edt_EmailAddress;
  // page 2
  TEdit* edt_NewPassphrase1;
  TEdit* edt_NewPassphrase2;
  TCheckBox* chkbx_ShowNewPassword;
  TLabel* lbl_PassphraseRequirements;
  // page 3
  TMemo* mm_Recap;
  // page 4
  TLabel* lbl_WaitForCertificate;
  // page 5
  TEdit* edt_Passphrase;
  TCheckBox* chkbx_ShowPassword;

protected:
  void Dispatch(TMessage& M) override;

private:
  void BuildControls();
  void CreateRequester();
  void PrefillFromCertificate();
  void UpdateButtons();
  void GoNext();
  void GoBack();
  void ShowPage(int Page);
  void PreparePage(int Page);
  // The keyboard to the page's first edit, where it has one to type in; to
  // Next where the keyboard was on the page left behind.
  void FocusPage(int Page);
  void GenerateKeyAndCsr();
  void SendRequest();
  void RequirementsArrived(const String& Json);
  void CertificateArrived();
  void DenialArrived();
  // Moves the received pair in; false (nothing changed) with the reason.
  bool InstallNewPair(String& Error);
  void WMShowPage(TMessage& M);
  void WMInstallFailed(TMessage& M);

  std::unique_ptr<TQM1CertificateRequester> FRequester;
  std::unique_ptr<TCertRequirements> FRequirements;
  bool FRequirementsReceived = false;
  bool FCertificateReceived = false;
  bool FDenied = false;
  TPassphraseCallback FOnPassphrase;
  String FInstallError;
  // Cleared first when the wizard goes: a requester event already on its way
  // to the main thread then finds nothing to call.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Removes a trailing " (digits)" (digits may be none) from a certificate's
// common name: the name the wizard offers again.
String StripCommonNameCounter(const String& CommonName);
// The subject for the OpenSSL tool: "/emailAddress=", "/O=", "/CN=" for the
// values that are not blank after trimming, in that order; "\" and "/" inside
// a value are escaped with "\".
String CertificateRequestSubject(const String& Organization, const String& FullName, const String& EmailAddress);
