/*
 * Runs the wizard that gets the client a new certificate. An outer notebook holds the welcome
 * page, the inner pages 0 to 5 and the finish page; the buttons and the requester's events move
 * between them. The new key and request lie on disk as client.new.* until the new pair takes the
 * place of client.*, and finding them there lets a later start resume at page 4. Execute works
 * with the one wizard in gWizard, which may wait hidden for the server's answer; the slot is
 * emptied once that answer is in or the wizard goes away.
 */
#include "ClientCertificateRequestForm.h"

#include <algorithm>
#include <cerrno>

#include "Common/uDirectoryManager.h"
#include "engine/QM1DataObjects.h"
#include "engine/QM1Log.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uCertificateRequester.h"
#include "engine/uClient.h"
#include "engine/uClientSettings.h"
#include "engine/uOpenSslExecuter.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Icons.h"
#include "ui/ClientFormParts.h"
#include "ui/ClientProgram.h"
#include "ui/ClientSettingsForm.h"
#include "ui/EnterPassphrasseForm.h"

namespace ClientCertificateRequestFormDetail {

// The wizard that Execute reuses, also while it waits hidden. It is emptied as soon as an answer
// has arrived, so a later Execute makes a new wizard even if the old one still shows its result.
TFrm_ClientCertificateRequest* gWizard = nullptr;

// The inner pages are addressed by plain numbers from 0 to 5 throughout, so a page added or moved
// here means changing the captions, BuildControls and each switch on the page.
constexpr int kInnerPages = 6;
constexpr int kLastInnerPage = kInnerPages - 1;
constexpr int kOuterWelcome = 0, kOuterInner = 1, kOuterFinish = 2;

// In page order. Each text serves both as the notebook's page name and, through UpdateButtons, as
// the title shown above the page.
const char* const kInnerCaptions[kInnerPages] = {"Waiting for server",      "Enter information",
                                                 "Enter new passphrase",    "Ready to request",
                                                 "Waiting for certificate", "Enter passphrase"};

// File names are appended directly, so the folder has to end with a separator.
String DataDir() { return DirectoryManager()->DataDir; }

// In a subject such as /O=Org/CN=Name the slash begins a new field, so a slash inside a value gets
// a backslash before it, and so does a backslash: A/B becomes A\/B.
String EscapeSubjectValue(const String& value) {
  String out;
  for (char c : value) {
    if (c == '\\' || c == '/') out += '\\';
    out += c;
  }
  return out;
}

// A certificate on a sheet with a seal, drawn into r: the wizard's picture.
void DrawCertificate(TCanvas& c, TRect r) {
  int w = r.Width(), h = r.Height();
  c.Pen().SetColor(RGB(96, 96, 96));
  c.Brush().SetColor(RGB(255, 253, 240));
  c.Rectangle(r);
  c.Pen().SetColor(RGB(160, 150, 110));
  for (int i = 0; i < 4; ++i) {
    // Puts the four text lines at 3, 5, 7 and 9 fourteenths of the height, which leaves the lower
    // part free for the seal. The last line is a third of the width shorter, like the end of a
    // paragraph.
    int y = r.Top + h * (3 + 2 * i) / 14;
    c.MoveTo(r.Left + w / 6, y);
    c.LineTo(r.Right - w / 6 - (i == 3 ? w / 3 : 0), y);
  }
  // At least 6 pixels across, so the seal still shows on a very small picture.
  int d = std::max(6, w / 3);
  int cx = r.Right - w / 4, cy = r.Bottom - h / 4;
  c.Pen().SetColor(RGB(120, 20, 20));
  c.Brush().SetColor(RGB(200, 40, 40));
  // The two ribbons come before the disc, which then covers their upper ends.
  c.Polygon({TPoint(cx - d / 3, cy), TPoint(cx - d / 2, cy + d * 3 / 4), TPoint(cx - d / 8, cy + d / 2)});
  c.Polygon({TPoint(cx + d / 3, cy), TPoint(cx + d / 2, cy + d * 3 / 4), TPoint(cx + d / 8, cy + d / 2)});
  c.Ellipse(cx - d / 2, cy - d / 2, cx + d / 2, cy + d / 2);
}

// The tall picture beside the welcome and finish texts: a gradient band with
// the program's icon and a certificate.
void PaintSidePicture(TImage* image) {
  TBitmap& bmp = image->Picture().Bitmap();
  // Takes its size from the control, so the bounds must be set before the picture is painted.
  bmp.SetSize(image->Width(), image->Height());
  TCanvas& c = bmp.Canvas();
  int h = bmp.Height();
  for (int y = 0; y < h; ++y) {
    // Runs from 0 at the top to 255 at the bottom; a height of 1 would otherwise divide by zero.
    // At 255 the colour is (51, 123, 225), so no channel overflows.
    int t = h > 1 ? 255 * y / (h - 1) : 0;
    c.Pen().SetColor(RGB(20 + t / 8, 60 + t / 4, 140 + t / 3));
    c.MoveTo(0, y);
    c.LineTo(bmp.Width(), y);
  }
  TIcon icon;
  icon.SetHandle(LoadIconSized(nullptr, "MAINICON", 48));
  c.Draw((bmp.Width() - 48) / 2, 24, &icon);
  // With the 164 pixels used here the sheet is 98 wide, from 33 to 131, and 122 high, which
  // centres it below the icon.
  int cw = bmp.Width() * 3 / 5;
  DrawCertificate(c, TRect((bmp.Width() - cw) / 2, 100, (bmp.Width() + cw) / 2, 100 + cw * 5 / 4));
}

void PaintTitlePicture(TImage* image) {
  TBitmap& bmp = image->Picture().Bitmap();
  bmp.SetSize(image->Width(), image->Height());
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(clWindow);
  c.FillRect(TRect(0, 0, bmp.Width(), bmp.Height()));
  DrawCertificate(c, TRect(6, 4, bmp.Width() - 6, bmp.Height() - 4));
}

TEdit* NewEdit(TComponent* owner, TWinControl* parent, const char* name, TRect r, bool password = false) {
  auto* e = new TEdit(owner);
  e->SetName(name);
  if (password) e->SetPasswordChar(U'*');
  e->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  e->SetParent(parent);
  return e;
}

// A caption above an edit: Bounds holds both, the caption in its top 16 pixels
// and the edit (21 high) at its bottom. The caption's name is the edit's with
// "lbl_" for "edt_".
TEdit* NewLabelledEdit(TComponent* owner, TWinControl* parent, const String& caption, TRect bounds,
                       const char* editName, bool password = false) {
  TEdit* edit = NewEdit(owner, parent, editName, TRect(bounds.Left, bounds.Bottom - 21, bounds.Right, bounds.Bottom),
                        password);
  // Drops the first four characters, so the edit's name must begin with a prefix of that length:
  // edt_Fullname gives lbl_Fullname.
  String labelName = "lbl_" + String(editName).substr(4);
  TLabel* label = ClientFormParts::NewLabel(owner, parent, labelName.c_str(), caption,
                                            TRect(bounds.Left, bounds.Top, bounds.Right, bounds.Top + 14));
  label->FocusControl = edit;
  return edit;
}

TLabel* NewWrappedLabel(TComponent* owner, TWinControl* parent, const char* name, const String& caption, TRect r) {
  TLabel* l = ClientFormParts::NewLabel(owner, parent, name, caption, r);
  l->SetWordWrap(true);
  return l;
}

TLabel* NewTitle(TComponent* owner, TWinControl* parent, const char* name, const String& caption, TRect r) {
  TLabel* l = NewWrappedLabel(owner, parent, name, caption, r);
  l->Font().SetSize(12);
  l->Font().SetStyle(fsBold);
  return l;
}

TImage* NewImage(TComponent* owner, TWinControl* parent, const char* name, TRect r) {
  auto* i = new TImage(owner);
  i->SetName(name);
  i->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  i->SetParent(parent);
  return i;
}

TBevel* NewLine(TComponent* owner, TWinControl* parent, const char* name, TRect r) {
  auto* b = new TBevel(owner);
  b->SetName(name);
  // Only the top edge of the box is drawn, so a rectangle two pixels high is enough for the line.
  b->SetShape(bsTopLine);
  b->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  b->SetParent(parent);
  return b;
}

// The application's settings dialog when one exists (the program makes it
// once its main window is up, or here when that is still to come), else nullptr.
TFrm_ClientSettings* FindSettingsDialog() {
  ClientSettingsWindow();
  for (int i = 0; i < Screen()->FormCount(); ++i)
    if (auto* s = dynamic_cast<TFrm_ClientSettings*>(Screen()->Forms(i))) return s;
  return nullptr;
}

}  // namespace ClientCertificateRequestFormDetail

// ---------------------------------------------------------------- helpers

String StripCommonNameCounter(const String& CommonName) {
  const String& s = CommonName;
  if (s.empty() || s.back() != ')') return s;
  // Walks back over the digits before the closing bracket. For "Office PC (12)" it goes from 13 to
  // 11, the first digit; a bracket and a space stand before it, so the first 9 characters, "Office
  // PC", remain.
  size_t i = s.size() - 1;
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
  // At least two characters must stand before the digits, or the two reads would leave the string.
  // Any other ending, such as "(12)" without a space, returns the name unchanged.
  if (i < 2 || s[i - 1] != '(' || s[i - 2] != ' ') return s;
  return s.substr(0, i - 2);
}

// Blank fields are left out, so three blank ones give an empty subject. The e-mail is handled last
// but put in front: /emailAddress=.../O=Org/CN=Name.
String CertificateRequestSubject(const String& Organization, const String& FullName, const String& EmailAddress) {
  using ClientCertificateRequestFormDetail::EscapeSubjectValue;
  String subject;
  String organization = Trim(Organization), fullName = Trim(FullName), email = Trim(EmailAddress);
  if (!organization.empty()) subject += "/O=" + EscapeSubjectValue(organization);
  if (!fullName.empty()) subject += "/CN=" + EscapeSubjectValue(fullName);
  if (!email.empty()) subject = "/emailAddress=" + EscapeSubjectValue(email) + subject;
  return subject;
}

// ---------------------------------------------------------------- construction

TFrm_ClientCertificateRequest::TFrm_ClientCertificateRequest(TComponent* AOwner) : TFrmBase(AOwner) {
  ClientFormParts::SetUpWindow(this, "Frm_ClientCertificateRequest", "Request Certificate", bsDialog,
                               poMainFormCenter, 495, 358);
  SetBorderIcons(biSystemMenu | biMinimize);
  BuildControls();
  // Must exist before the requester starts, because RequirementsArrived writes into it.
  FRequirements = std::make_unique<TCertRequirements>();
  CreateRequester();
  NotebookOuter->SetPageIndex(0);
  NotebookInner->SetPageIndex(0);
  UpdateButtons();
  // A key and request left by an earlier run are taken up again on the waiting page. Only without
  // them are the edits filled from the certificate in use.
  if (RequestPending())
    SendRequest();
  else if (TQM1Client::CertificateFilesExist())
    PrefillFromCertificate();
  DoCreate();
}

void TFrm_ClientCertificateRequest::BuildControls() {
  using namespace ClientFormParts;
  using namespace ClientCertificateRequestFormDetail;

  NotebookOuter = new TNotebook(this);
  NotebookOuter->SetName("NotebookOuter");
  NotebookOuter->SetBounds(0, 0, 495, 313);
  NotebookOuter->SetParent(this);
  for (const char* name : {"Welcome", "Inner", "Finish"}) NotebookOuter->Pages().Add(name);
  TWinControl* welcome = NotebookOuter->Page(kOuterWelcome);
  TWinControl* inner = NotebookOuter->Page(kOuterInner);
  TWinControl* finish = NotebookOuter->Page(kOuterFinish);

  Image1 = NewImage(this, welcome, "Image1", TRect(0, 0, 164, 313));
  lbl_WelcomeTitle =
      NewTitle(this, welcome, "lbl_WelcomeTitle", "Welcome to the certificate request wizard", TRect(176, 16, 487, 64));
  lbl_WelcomeText =
      NewWrappedLabel(this, welcome, "lbl_WelcomeText", "This will request a new certificate", TRect(176, 80, 487, 120));

  Image2 = NewImage(this, finish, "Image2", TRect(0, 0, 164, 313));
  lbl_FinishTitle =
      NewTitle(this, finish, "lbl_FinishTitle", "Completing the Request Certificate Wizard", TRect(176, 16, 487, 64));
  lbl_RequestResult = NewWrappedLabel(this, finish, "lbl_RequestResult", "Click Finish to exit the Wizard",
                                      TRect(176, 80, 487, 300));

  pnl_Title = new TPanel(this);
  pnl_Title->SetName("pnl_Title");
  pnl_Title->SetCaption("");
  pnl_Title->SetBevelOuter(bvNone);
  pnl_Title->SetParentColor(false);
  pnl_Title->SetColor(clWindow);
  pnl_Title->SetBounds(0, 0, 495, 57);
  pnl_Title->SetParent(inner);
  lbl_PageTitle1 = NewLabel(this, pnl_Title, "lbl_PageTitle1", "", TRect(24, 12, 420, 30));
  lbl_PageTitle1->Font().SetStyle(fsBold);
  Image3 = NewImage(this, pnl_Title, "Image3", TRect(436, 4, 485, 53));
  bvl_Title = NewLine(this, inner, "bvl_Title", TRect(0, 57, 495, 59));

  NotebookInner = new TNotebook(this);
  NotebookInner->SetName("NotebookInner");
  NotebookInner->SetBounds(0, 59, 495, 254);
  NotebookInner->SetParent(inner);
  // A page's index is its place in this order, which page(i) below and the page switches rely on.
  for (const char* caption : kInnerCaptions) NotebookInner->Pages().Add(caption);
  auto page = [&](int i) { return NotebookInner->Page(i); };

  NewWrappedLabel(this, page(0), "lbl_WaitForServer",
                  "The wizard is waiting for connection with the server, to receive the certificate request "
                  "requirements.",
                  TRect(24, 12, 471, 44));
  NewLabel(this, page(0), "lbl_CheckSettings", "To check the server addresses, press Settings", TRect(24, 56, 471, 72));
  bttn_Settings = NewButton(this, page(0), "bttn_Settings", "Settings", TRect(24, 80, 99, 105));
  bttn_Settings->OnClick = [this](TObject* s) { bttn_SettingsClick(s); };

  NewWrappedLabel(this, page(1), "lbl_EnterInformation",
                  "Enter the information which should be included in your certificate request. Click Next when you "
                  "are ready to continue.",
                  TRect(24, 12, 471, 44));
  edt_Organization = NewLabelledEdit(this, page(1), "Organization", TRect(24, 56, 471, 93), "edt_Organization");
  edt_Fullname = NewLabelledEdit(this, page(1), "Fullname", TRect(24, 104, 471, 141), "edt_Fullname");
  edt_EmailAddress = NewLabelledEdit(this, page(1), "Email address", TRect(24, 152, 471, 189), "edt_EmailAddress");

  edt_NewPassphrase1 =
      NewLabelledEdit(this, page(2), "Enter your password:", TRect(24, 12, 271, 49), "edt_NewPassphrase1", true);
  edt_NewPassphrase2 =
      NewLabelledEdit(this, page(2), "Confirm your password:", TRect(24, 60, 271, 97), "edt_NewPassphrase2", true);
  chkbx_ShowNewPassword =
      NewCheckBox(this, page(2), "chkbx_ShowNewPassword", "&Show password", TRect(24, 106, 271, 123));
  chkbx_ShowNewPassword->OnClick = [this](TObject* s) { chkbx_ShowNewPasswordClick(s); };
  // Stays empty until PreparePage fills it, since the rules come from the server after the window
  // is built.
  lbl_PassphraseRequirements =
      NewWrappedLabel(this, page(2), "lbl_PassphraseRequirements", "", TRect(24, 132, 471, 246));

  NewWrappedLabel(this, page(3), "lbl_ReadyToRequest",
                  "Click Request to request your new certificate, or click Back if you want to review or change any "
                  "information.",
                  TRect(24, 12, 471, 44));
  mm_Recap = new TMemo(this);
  mm_Recap->SetName("mm_Recap");
  mm_Recap->SetReadOnly(true);
  mm_Recap->SetBounds(24, 52, 447, 188);
  mm_Recap->SetParent(page(3));

  NewWrappedLabel(this, page(4), "lbl_RequestSent", "Certificate request sent to server, waiting for a reply.",
                  TRect(24, 12, 471, 28));
  lbl_WaitForCertificate = NewWrappedLabel(this, page(4), "lbl_WaitForCertificate", "", TRect(24, 40, 471, 120));

  NewWrappedLabel(this, page(5), "lbl_CertificateReceived",
                  "You have received a new certificate. Please enter the password you used previously to start using "
                  "the new certificate.",
                  TRect(24, 12, 471, 44));
  edt_Passphrase =
      NewLabelledEdit(this, page(5), "Enter your password:", TRect(24, 56, 271, 93), "edt_Passphrase", true);
  chkbx_ShowPassword = NewCheckBox(this, page(5), "chkbx_ShowPassword", "&Show password", TRect(24, 102, 271, 119));
  chkbx_ShowPassword->OnClick = [this](TObject* s) { chkbx_ShowPasswordClick(s); };

  bvl_Buttons = NewLine(this, this, "bvl_Buttons", TRect(0, 313, 495, 315));
  bttn_Back = NewButton(this, this, "bttn_Back", "< Back", TRect(245, 324, 320, 349));
  bttn_Back->OnClick = [this](TObject* s) { bttn_BackClick(s); };
  // With mrNone the button does not close the window by itself; its click handler decides whether
  // there is anything to close.
  bttn_Next = NewButton(this, this, "bttn_Next", "Next >", TRect(320, 324, 395, 349), mrNone, true);
  bttn_Next->OnClick = [this](TObject* s) { bttn_NextClick(s); };
  bttn_Cancel = NewButton(this, this, "bttn_Cancel", "Cancel", TRect(409, 324, 484, 349), mrNone, false, true);
  bttn_Cancel->OnClick = [this](TObject* s) { bttn_CancelClick(s); };

  // Painted last, since each bitmap takes its size from an image control that must already have
  // its bounds.
  PaintSidePicture(Image1);
  PaintSidePicture(Image2);
  PaintTitlePicture(Image3);
}

// Reads the relay list at the time of the call, which is why bttn_SettingsClick makes a new
// requester after a change.
void TFrm_ClientCertificateRequest::CreateRequester() {
  FRequester = std::make_unique<TQM1CertificateRequester>(ClientSettings()->RelayServers());
  // Held weakly, so the handlers do not keep the flag alive. The lock fails once the wizard is
  // gone, and the value is already false while its destructor runs, so both have to be tested.
  std::weak_ptr<bool> alive = FAlive;
  // The events run on the main thread while the requester waits; a wizard
  // being destroyed has already cleared its flag.
  FRequester->OnRequirements = [this, alive](const String& Json) {
    if (auto a = alive.lock(); a && *a) RequirementsArrived(Json);
  };
  FRequester->OnCertificate = [this, alive] {
    if (auto a = alive.lock(); a && *a) CertificateArrived();
  };
  FRequester->OnDenied = [this, alive] {
    if (auto a = alive.lock(); a && *a) DenialArrived();
  };
  // Started only when the three handlers are in place, so an early answer is not lost.
  FRequester->Start();
}

void TFrm_ClientCertificateRequest::PrefillFromCertificate() {
  TX509CertificateInfo info;
  try {
    info.LoadFromFile(ClientCertificateRequestFormDetail::DataDir() + "client.crt");
  } catch (const std::exception& e) {
    // Only a convenience: an unreadable certificate leaves the edits empty.
    LogExceptionObject(&e, "TFrm_ClientCertificateRequest.PrefillFromCertificate");
    return;
  }
  edt_Organization->SetText(info.GetSubjectField("O"));
  // A counter at the end is not part of the name the user typed, so "Office PC (2)" is offered as
  // "Office PC" again.
  edt_Fullname->SetText(StripCommonNameCounter(info.GetSubjectField("CN")));
  edt_EmailAddress->SetText(info.GetSubjectField("emailAddress"));
}

TFrm_ClientCertificateRequest::~TFrm_ClientCertificateRequest() {
  *FAlive = false;
  // The slot may already belong to a newer wizard, since an arrived certificate or denial gives it
  // up, so it is cleared only if it still names this one.
  if (ClientCertificateRequestFormDetail::gWizard == this) ClientCertificateRequestFormDetail::gWizard = nullptr;
  // Goes before the requirements, which one of its events fills.
  FRequester.reset();  // stops its thread
  FRequirements.reset();
  // The base class frees the edits only after this body, so their passwords can still be wiped
  // here.
  for (TEdit* e : {edt_NewPassphrase1, edt_NewPassphrase2, edt_Passphrase}) ClientFormParts::WipeSecretEdit(e);
}

// ---------------------------------------------------------------- the one wizard

int TFrm_ClientCertificateRequest::Execute(bool Show, TPassphraseCallback Callback) {
  using ClientCertificateRequestFormDetail::gWizard;
  // Owned by the application, which frees a wizard that is still waiting hidden at the end.
  if (!gWizard) gWizard = new TFrm_ClientCertificateRequest(Application());
  // Replaced on each call, also for a wizard that already exists, so the latest caller is the one
  // that gets the passphrase.
  gWizard->FOnPassphrase = std::move(Callback);
  // A wizard already on the screen is the one the user works with.
  if (!Show || gWizard->Visible()) return mrNone;
  // The wizard may release itself before this returns, so nothing after it may use the wizard.
  return gWizard->ShowModal();
}

void TFrm_ClientCertificateRequest::CloseWizard() {
  TFrm_ClientCertificateRequest* wizard = ClientCertificateRequestFormDetail::gWizard;
  if (!wizard) return;
  // Emptied before the wizard ends. A visible one is told to abort and is then released by its own
  // ShowModal, while a hidden one has no loop to do that and is deleted here. The abort also keeps
  // a pending request on disk.
  ClientCertificateRequestFormDetail::gWizard = nullptr;
  if (wizard->Visible())
    wizard->SetModalResult(mrAbort);
  else
    delete wizard;
}

TFrm_ClientCertificateRequest* TFrm_ClientCertificateRequest::CurrentWizard() {
  return ClientCertificateRequestFormDetail::gWizard;
}

// Both files are needed: a request without its key would bring a certificate that nobody can use.
bool TFrm_ClientCertificateRequest::RequestPending() {
  String dir = ClientCertificateRequestFormDetail::DataDir();
  return FileExists(dir + "client.new.key") && FileExists(dir + "client.new.csr");
}

// ---------------------------------------------------------------- modal show

int TFrm_ClientCertificateRequest::ShowModal() {
  int result = TFrmBase::ShowModal();
  // A loop ended by the application's end is no Cancel of the user's: the
  // request stays for the next start.
  if (Application()->Terminated() && result == mrCancel) result = mrAbort;
  // the program cannot work without a certificate
  if (!TQM1Client::CertificateFilesExist()) Application()->Terminate();
  // The test for a terminated application stands above the Terminate call on purpose. A user who
  // cancels without having a certificate still withdraws the request, although the program is now
  // ending.
  if (result == mrCancel && RequestPending()) {
    FRequester->WithdrawRequest();
    // The requester knows the files only once it has sent the request; a
    // request still queued (no server reached yet) leaves them to us.
    String base = ClientCertificateRequestFormDetail::DataDir() + "client.new";
    for (const char* ext : {".key", ".crt", ".csr"}) DeleteFile(base + ext);
  }
  // Closing page 4 gives mrOk with the request still open. The wizard then stays in gWizard with
  // its requester running, and WMShowPage brings it up again when the answer comes.
  if (result != mrAbort && !FCertificateReceived && !FDenied && RequestPending()) return result;  // waits hidden
  if (ClientCertificateRequestFormDetail::gWizard == this) ClientCertificateRequestFormDetail::gWizard = nullptr;
  // Handling the queue may destroy this wizard, so the flag is taken beforehand and members are
  // touched again only if it is still set.
  std::weak_ptr<bool> alive = FAlive;
  Application()->ProcessMessages();
  if (auto a = alive.lock(); a && *a) Release();
  return result;
}

bool TFrm_ClientCertificateRequest::CloseQuery() {
  if (!TFrmBase::CloseQuery()) return false;
  // Only the user's Cancel withdraws: the program's own ending (Abort, or a
  // terminating application) keeps the request and asks nothing.
  if (CurrentPage() != 4 || ModalResult() != mrCancel || Application()->Terminated()) return true;
  // The box makes No its default with these two buttons, so pressing Enter at once keeps the
  // request.
  return MessageDlgCancelDefault("Are you sure you want to withdraw your certificate request?", mtConfirmation,
                                 {mbYes, mbNo}, 0) == mrYes;
}

// ---------------------------------------------------------------- pages

int TFrm_ClientCertificateRequest::CurrentPage() const {
  using namespace ClientCertificateRequestFormDetail;
  // The outer notebook is asked first, because the inner one keeps its index while the welcome or
  // finish page covers it.
  switch (NotebookOuter->PageIndex()) {
    case kOuterWelcome: return PageWelcome;
    case kOuterFinish: return PageFinish;
    default: return NotebookInner->PageIndex();
  }
}

void TFrm_ClientCertificateRequest::UpdateButtons() {
  int page = CurrentPage();
  // Inner pages count from 0, while the welcome and finish pages have numbers below that.
  bool inner = page >= 0;
  // There is no way back once the request is sent, and on page 5 the new pair is already
  // installed, so neither Back nor Cancel has anything left to undo.
  bttn_Back->SetVisible(inner && page != 4 && page != 5);
  bttn_Cancel->SetVisible(page == PageWelcome || (inner && page <= 4));
  // On page 0 there is nothing to confirm; RequirementsArrived moves on by itself.
  bttn_Next->SetEnabled(page != 0);
  if (page == PageFinish)
    bttn_Next->SetCaption("Finish");
  else if (page == 3)
    bttn_Next->SetCaption("Request");
  else if (page == 4)
    bttn_Next->SetCaption("Close");
  else
    bttn_Next->SetCaption("Next >");
  lbl_PageTitle1->SetCaption(NotebookInner->Pages()[NotebookInner->PageIndex()]);
}

// Switches the notebooks to the page, without preparing it.
void TFrm_ClientCertificateRequest::ShowPage(int Page) {
  using namespace ClientCertificateRequestFormDetail;
  if (Page == PageWelcome) {
    NotebookOuter->SetPageIndex(kOuterWelcome);
  } else if (Page == PageFinish) {
    NotebookOuter->SetPageIndex(kOuterFinish);
  } else {
    // Set before the outer notebook turns to it, so the inner page shown last does not appear in
    // between.
    NotebookInner->SetPageIndex(Page);
    NotebookOuter->SetPageIndex(kOuterInner);
  }
}

void TFrm_ClientCertificateRequest::PreparePage(int Page) {
  switch (Page) {
    case 2: lbl_PassphraseRequirements->SetCaption(FRequirements->Description()->Text()); break;
    case 3: {
      const String indent(6, ' ');
      TStrings& lines = mm_Recap->Lines();
      // The page can be prepared again after Back and Next, and without this the recap would
      // repeat itself.
      lines.Clear();
      for (const String& line : {String("Organization:"), indent + edt_Organization->Text(), String(),
                                 String("Full name:"), indent + edt_Fullname->Text(), String(),
                                 String("Email address:"), indent + edt_EmailAddress->Text()})
        lines.Add(line);
      break;
    }
    case 4:
      // Has to agree with ShowModal, which ends the program when the wizard closes and no
      // certificate is installed.
      lbl_WaitForCertificate->SetCaption(
          TQM1Client::CertificateFilesExist()
              ? "Press Cancel if you want to withdraw your certificate request. Press Close if you want to close the "
                "wizard while waiting for your certificate."
              : "Press Cancel if you want to withdraw your certificate request. The application will be closed "
                "afterwards. Press Close if you want to close the application while waiting for your certificate.");
      break;
    default: break;
  }
}

void TFrm_ClientCertificateRequest::FocusPage(int Page) {
  TWinControl* first = Page == 1 ? edt_Organization : Page == 2 ? edt_NewPassphrase1 : Page == 5 ? edt_Passphrase : nullptr;
  // on a page with nothing to type, the keyboard left in the pages (on the one
  // now hidden, or on the notebook it fell back to) would go nowhere: Enter
  // presses Next there
  const HWND focus = GetFocus();
  if (!first && focus && NotebookOuter->HandleAllocated() &&
      (focus == NotebookOuter->Handle() || IsChild(NotebookOuter->Handle(), focus)))
    first = bttn_Next;
  // a hidden wizard keeps the keyboard where it was; the page's edit is typed in once it shows
  if (first && first->CanFocus()) SetActiveControl(first);
}

// Moves the page but leaves the buttons as they were, so each caller has to follow it with
// UpdateButtons; the same holds for GoBack.
void TFrm_ClientCertificateRequest::GoNext() {
  using ClientCertificateRequestFormDetail::kLastInnerPage;
  int page = CurrentPage();
  // Passes over page 0 once the requirements are in: from the welcome page the first round gives 0
  // and the second gives 1.
  do {
    if (page == PageFinish) {
      SetModalResult(mrOk);
      return;
    }
    page = page == PageWelcome ? 0 : page == kLastInnerPage ? PageFinish : page + 1;
  } while (page == 0 && FRequirementsReceived);
  ShowPage(page);
  PreparePage(page);
  FocusPage(page);
}

void TFrm_ClientCertificateRequest::GoBack() {
  using ClientCertificateRequestFormDetail::kLastInnerPage;
  int page = CurrentPage();
  if (page == PageWelcome) return;
  // The same skip in the other direction: from page 1 the first round gives 0 and, with the
  // requirements in, the second gives the welcome page.
  do {
    page = page == PageFinish ? kLastInnerPage : page == 0 ? PageWelcome : page - 1;
  } while (page == 0 && FRequirementsReceived);
  ShowPage(page);
  PreparePage(page);
  FocusPage(page);
}

// ---------------------------------------------------------------- buttons

void TFrm_ClientCertificateRequest::bttn_NextClick(TObject*) {
  // Checks the page being left: a return keeps the user there or has already dealt with the move,
  // and a break goes on to GoNext.
  switch (CurrentPage()) {
    case 2: {
      if (edt_NewPassphrase1->Text() != edt_NewPassphrase2->Text()) {
        MessageDlg("The password was not correctly confirmed. Please ensure that the\r\npassword and confirmation "
                   "match exactly.",
                   mtError, {mbOK}, 0);
        return;
      }
      String reason;
      if (!FRequirements->CheckPassword(edt_NewPassphrase1->Text(), reason)) {
        MessageDlg("The password doesn't meet the requirements:\r\n" + reason, mtError, {mbOK}, 0);
        return;
      }
      break;
    }
    case 3:
      // If this throws, SendRequest is not reached and the wizard stays on page 3, where the user
      // can try again.
      GenerateKeyAndCsr();
      SendRequest();
      return;
    case 4:
    case PageFinish: SetModalResult(mrOk); return;
    case 5: {
      String typed = edt_Passphrase->Text();
      // The key is protected with the derived passphrase and not with the typed text, so the same
      // derivation as in GenerateKeyAndCsr is needed before the check.
      String passphrase = TFrm_EnterPassphrase::DerivePassphrase(typed);
      ClientFormParts::WipeSecret(typed);
      bool accepted = false;
      try {
        // This is already the new key, because InstallNewPair has renamed it before page 5 is
        // shown.
        accepted = CheckPrivateKeyPassphrase(ClientCertificateRequestFormDetail::DataDir() + "client.key", passphrase);
      } catch (...) {
        ClientFormParts::WipeSecret(passphrase);
        throw;
      }
      if (!accepted) {
        ClientFormParts::WipeSecret(passphrase);
        String keyFile = ClientCertificateRequestFormDetail::DataDir() + "client.key";
        MessageDlg(TFrm_EnterPassphrase::RefusedPasswordText(keyFile), mtError, {mbOK}, 0);
        return;
      }
      // Has to come before the wipe, which clears the string passed here.
      if (FOnPassphrase) FOnPassphrase(passphrase);
      ClientFormParts::WipeSecret(passphrase);
      break;
    }
    default: break;
  }
  GoNext();
  UpdateButtons();
}

void TFrm_ClientCertificateRequest::bttn_BackClick(TObject*) {
  GoBack();
  UpdateButtons();
}

// On page 4 this makes CloseQuery ask first; elsewhere the wizard closes without a question.
void TFrm_ClientCertificateRequest::bttn_CancelClick(TObject*) { SetModalResult(mrCancel); }

void TFrm_ClientCertificateRequest::bttn_SettingsClick(TObject*) {
  // Stays empty if the application already has a settings dialog, so only a dialog made here is
  // freed on return.
  std::unique_ptr<TFrm_ClientSettings> own;
  TFrm_ClientSettings* settings = ClientCertificateRequestFormDetail::FindSettingsDialog();
  if (!settings) {
    own = std::make_unique<TFrm_ClientSettings>(nullptr);
    settings = own.get();
  }
  // RequirementsArrived ends this dialog with mrCancel when the server answers meanwhile. That
  // case must leave too, since the running requester has done its work.
  if (settings->ShowModal() != mrOk) return;
  // the relay list may have changed: start over with it
  FRequester.reset();
  // The old requester is gone by now, so none of its events can still be filling the object
  // replaced here.
  FRequirements = std::make_unique<TCertRequirements>();
  CreateRequester();
}

void TFrm_ClientCertificateRequest::chkbx_ShowNewPasswordClick(TObject*) {
  // A null character turns the masking off and shows the text as typed.
  char32_t shown = chkbx_ShowNewPassword->Checked() ? U'\0' : U'*';
  edt_NewPassphrase1->SetPasswordChar(shown);
  edt_NewPassphrase2->SetPasswordChar(shown);
}

void TFrm_ClientCertificateRequest::chkbx_ShowPasswordClick(TObject*) {
  edt_Passphrase->SetPasswordChar(chkbx_ShowPassword->Checked() ? U'\0' : U'*');
}

// ---------------------------------------------------------------- the request

void TFrm_ClientCertificateRequest::GenerateKeyAndCsr() {
  String subject = CertificateRequestSubject(edt_Organization->Text(), edt_Fullname->Text(), edt_EmailAddress->Text());
  String passphrase = TFrm_EnterPassphrase::DerivePassphrase(edt_NewPassphrase1->Text());
  try {
    TQM1OpenSSLExecuter executer;
    // The base name must be the one that RequestPending looks for and SendRequest passes on, or a
    // restart would not find the request again.
    executer.CreateRequest(subject, "client.new", passphrase);
  } catch (...) {
    ClientFormParts::WipeSecret(passphrase);
    throw;  // the loop's exception box says why; the page stays
  }
  ClientFormParts::WipeSecret(passphrase);
}

// Shows page 4 by itself, so that the constructor can also use it to resume a request without
// going through the pages before.
void TFrm_ClientCertificateRequest::SendRequest() {
  ShowPage(4);
  PreparePage(4);
  UpdateButtons();
  // Comes after UpdateButtons, which has just set the title to the page's own caption.
  lbl_PageTitle1->SetCaption("Request certificate, waiting");
  FRequester->RequestCertificate(ClientCertificateRequestFormDetail::DataDir() + "client.new");
}

// ---------------------------------------------------------------- requester events

void TFrm_ClientCertificateRequest::RequirementsArrived(const String& Json) {
  JsonTextToObject(FRequirements.get(), Json);
  FRequirementsReceived = true;
  // On the welcome page or a later one only the flag matters: GoNext and GoBack then leave page 0
  // out.
  if (CurrentPage() != 0) return;
  // A settings dialog opened from page 0 would cover the page that comes next, so it is closed.
  // While the wizard is hidden, such a dialog was opened elsewhere and is left alone.
  if (Visible())
    if (TFrm_ClientSettings* settings = ClientCertificateRequestFormDetail::FindSettingsDialog();
        settings && settings->Visible())
      settings->SetModalResult(mrCancel);
  GoNext();
  UpdateButtons();
}

void TFrm_ClientCertificateRequest::CertificateArrived() {
  FCertificateReceived = true;
  String error;
  // Installed before the password is asked for, since page 5 checks the passphrase against the key
  // under its final name.
  bool installed = InstallNewPair(error);
  if (ClientCertificateRequestFormDetail::gWizard == this) ClientCertificateRequestFormDetail::gWizard = nullptr;
  if (installed) {
    lbl_RequestResult->SetCaption("You have received a new certificate.\r\n\r\nClick Finish to exit the Wizard.");
    // Posted, not called directly, because WMShowPage may run a whole modal loop and the
    // requester's event has to return first.
    PostMessage(Handle(), WM_WIZARD_SHOWPAGE, 5, 0);
    return;
  }
  LogFmt("Installing the new certificate failed: %error%", {Variant(error)});
  // Kept in a field because the posted message carries no text; WMInstallFailed reads it later.
  FInstallError = error;
  lbl_RequestResult->SetCaption("The new certificate could not be installed.\r\n\r\nClick Finish to exit the Wizard.");
  // The page message goes first: for a hidden wizard it opens the modal loop, which then delivers
  // the second message, so the error box comes up over the finish page.
  PostMessage(Handle(), WM_WIZARD_SHOWPAGE, WPARAM(intptr_t(PageFinish)), 0);
  PostMessage(Handle(), WM_WIZARD_INSTALLFAILED, 0, 0);
}

void TFrm_ClientCertificateRequest::DenialArrived() {
  // Tells ShowModal that nothing is awaited any more, so the wizard is released and not hidden,
  // even if the request files are still there.
  FDenied = true;
  lbl_RequestResult->SetCaption(
      "Your certificate request hase been denied. Please contact your system administrator.\r\n\r\nClick Finish to "
      "exit the Wizard.");
  if (ClientCertificateRequestFormDetail::gWizard == this) ClientCertificateRequestFormDetail::gWizard = nullptr;
  PostMessage(Handle(), WM_WIZARD_SHOWPAGE, WPARAM(intptr_t(PageFinish)), 0);
}

// Swaps the pairs by renaming: the pair in use becomes client.old.* and client.new.* takes its
// name. On failure it returns false with the reason in Error, after trying to undo the renames
// already done.
bool TFrm_ClientCertificateRequest::InstallNewPair(String& Error) {
  String dir = ClientCertificateRequestFormDetail::DataDir();
  String base = dir + "client";
  // Both new files are checked before anything is moved, so an incomplete pair leaves the one in
  // use untouched.
  for (const char* ext : {".new.key", ".new.crt"})
    if (!FileExists(base + ext)) {
      Error = "\"" + base + ext + "\" is missing.";
      return false;
    }
  // Only one earlier pair is kept. Removing both files first also prevents a leftover from
  // standing beside a half of another pair when one file in use is missing.
  DeleteFile(base + ".old.key");
  DeleteFile(base + ".old.crt");
  struct TMove {
    const char* From;
    const char* To;
    bool Required;  // the pair in use may be missing; the new one may not
  };
  // The order matters: each file in use has to leave its name before the new one takes it.
  const TMove moves[] = {{".key", ".old.key", false},
                         {".crt", ".old.crt", false},
                         {".new.key", ".key", true},
                         {".new.crt", ".crt", true}};
  // The renames that succeeded, oldest first, for the undo. If .new.crt fails, client.key goes
  // back to client.new.key first; only then is the name free for client.old.key.
  std::vector<const TMove*> done;
  for (const TMove& m : moves) {
    if (!m.Required && !FileExists(base + m.From)) continue;
    if (RenameFile(base + m.From, base + m.To)) {
      done.push_back(&m);
      continue;
    }
    // Read at once, because building the message below may change errno.
    int code = errno;
    Error = "\"" + base + m.From + "\" could not be renamed to \"" + base + m.To + "\": " + SysErrorMessage(code);
    // put back what was moved, newest first, so the pair in use stays usable
    for (auto it = done.rbegin(); it != done.rend(); ++it) RenameFile(base + (*it)->To, base + (*it)->From);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- messages

void TFrm_ClientCertificateRequest::Dispatch(TMessage& M) {
  if (M.Msg == WM_WIZARD_SHOWPAGE) return WMShowPage(M);
  if (M.Msg == WM_WIZARD_INSTALLFAILED) return WMInstallFailed(M);
  TFrmBase::Dispatch(M);
}

void TFrm_ClientCertificateRequest::WMShowPage(TMessage& M) {
  // Undoes the cast made when posting, so the finish page's number, which lies below zero, arrives
  // unchanged.
  int page = int(intptr_t(M.WParam));
  ShowPage(page);
  PreparePage(page);
  FocusPage(page);
  UpdateButtons();
  // A wizard waiting hidden comes up by itself when its answer arrives. It may be released inside
  // this call, so no member may be used after it.
  if (!Visible()) ShowModal();
}

void TFrm_ClientCertificateRequest::WMInstallFailed(TMessage&) {
  MessageDlg("The new certificate could not be installed:\r\n" + FInstallError +
                 "\r\nThe certificate in use has not been changed.",
             mtError, {mbOK}, 0);
}
