// The main window's life: construction and destruction, the engine made and
// freed with the relay connection, the start-up message and the certificate
// checks, the cached pass phrase and its age, closing to the tray and the
// saved position. The engine's events are in ClientMainFormEvents.cpp, the
// layout and the commands in ClientMainFormCommands.cpp.
#include "ClientMainForm.h"

#include <cstdint>
#include <vector>

#include "Common/uClientDirectoryManager.h"
#include "engine/QM1Log.h"
#include "engine/QM1OpenSSL.h"
#include "engine/uClientSettings.h"
#include "platform/gui/Tray.h"
#include "platform/os/Ipc.h"
#include "platform/os/Registry.h"
#include "ui/ClientConnectedForm.h"
#include "ui/ClientFormParts.h"
#include "ui/EnterPassphrasseForm.h"
#include "ui/QM1OneInstance.h"
#include "ui/QM1TrayIcon.h"
#include "ui/QM1qcGridRttiData.h"

TFrm_ClientMain* Frm_ClientMain = nullptr;

namespace clientmainform {

const char* const kUpgradeMutex = "Global\\QuillmereRemoteClientUpgrade";
const char* const kTitle = "Quillmere Remote Client";
const char* const kPositionValue = "Position";
constexpr int kPositionLimit = 32767;

// Held for the life of the process: outside programs (an installer) read its
// existence as "a client runs". One handle is enough for every window made.
void HoldUpgradeMutex() {
  static std::unique_ptr<TNamedMutex> held;
  if (held) return;
  try {
    bool existed = false;
    held = TNamedMutex::Create(kUpgradeMutex, existed);
  } catch (const std::exception& e) {
    LogExceptionObject(&e, "TFrm_ClientMain.Create");
  }
}

// One piece of "Position": an integer with an optional sign and blanks around
// it; anything else reads as 0. False when the number lies outside the limit,
// however many digits it has.
bool ParsePositionPiece(const String& Piece, int& Value) {
  String s = Trim(Piece);
  Value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return true;
  int64_t v = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return true;  // not a number: 0
  }
  for (; i < s.size(); ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > kPositionLimit) return false;  // stops before it could overflow
  }
  Value = int(negative ? -v : v);
  return true;
}

}  // namespace clientmainform

using namespace clientmainform;

// ------------------------------------------------------------- construction

TFrm_ClientMain::TFrm_ClientMain(TComponent* AOwner) : TFrmBase(AOwner) {
  HoldUpgradeMutex();
  ClientFormParts::SetUpWindow(this, "Frm_ClientMain", "", bsSizeable, poDefault, 517, 251);
  Constraints().SetMinWidth(430);
  Constraints().SetMinHeight(223);
  CreateActions();
  CreateToolBar();
  CreateMenus();
  CreateStatusBar();
  CreateGrid();
  SetClientSize(517, 251);  // the menu bar took its height from the client area
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };

  Application()->Title = kTitle;
  SetWindowCaption(Application()->Title);
  FPassphrase.clear();
  FPassphraseTime = Now();

  FOneInstance = new TQM1OneInstance(this);
  FOneInstance->UseExitProcess = true;
  FOneInstance->OnActivateInstance = [this](TObject* s) { ShowFromOtherInstance(s); };
  FOneInstance->Loaded();

  FTrayIcon = new TQM1TrayIcon(this);
  FStateIcon = std::make_unique<TIcon>();
  SetStateIcon("QMR_WARNINGICON");
  FTrayIcon->SetHint(Application()->Title);
  FTrayIcon->Enabled = true;
  FTrayIcon->SetIconVisible(true);
  FTrayIcon->OnClick = [this](TObject* s) { ShowMainFormIfHidden(s); };
  FTrayIcon->PopupMenu = PopupMenu1;

  BindGrid();
  RestorePosition();
  // no engine yet: the commands start as they are without one
  SetRelayActions(false);
  ActionList1->UpdateActions();
  DoCreate();
}

TFrm_ClientMain::~TFrm_ClientMain() {
  DisconnectFromRelay();
  CloseCertificateWizard();
  UnbindGrid();
  SavePosition();
  // the pass phrase does not outlive the window in memory
  std::fill(FPassphrase.begin(), FPassphrase.end(), '\0');
  FPassphrase.clear();
  if (Frm_ClientMain == this) Frm_ClientMain = nullptr;
}

// ------------------------------------------------------------- relay connection

int TFrm_ClientMain::PassphraseAgeHours() const {
  double hours = (Now() - FPassphraseTime) * 24.0;
  if (!(hours > 0)) return 0;
  if (hours >= double(INT32_MAX)) return INT32_MAX;
  return int(hours);
}

String TFrm_ClientMain::KeyFileName() {
  TQM1DirectoryManager* dirs = DirectoryManager();
  return dirs->DataDir + "client.key";
}

void TFrm_ClientMain::ConnectToRelay() {
  DisconnectFromRelay();
  if (!TQM1Client::CertificateFilesExist()) return;
  if (FPassphrase.empty() || PassphraseAgeHours() >= 23) {
    if (!TFrm_EnterPassphrase::Execute(KeyFileName(), FPassphrase)) {
      FPassphrase.clear();
      return;
    }
    FPassphraseTime = Now();
  }
  tmr_CheckPassphraseAge->SetEnabled(true);
  SetRelayActions(true);
  FClient = std::make_unique<TQM1Client>(ClientSettings()->RelayServers(), FPassphrase, this, ClientTiming);
  FDataSource->SetCollection(FClient->Sites.get());
  UpdateStatus();
}

void TFrm_ClientMain::DisconnectFromRelay() {
  tmr_CheckPassphraseAge->SetEnabled(false);
  FDataSource->SetCollection(nullptr);
  FClient.reset();
  mnu_ConnectPopup->Clear();
  FConnectPopupStale = false;
  SetRelayActions(false);
  UpdateStatus();
}

void TFrm_ClientMain::NewPassphraseReceived(const String& Passphrase) {
  DisconnectFromRelay();
  FPassphrase = Passphrase;
  FPassphraseTime = Now();
  ConnectToRelay();
}

void TFrm_ClientMain::SetRelayActions(bool Connected) {
  actn_ConnectToRelay->SetEnabled(!Connected);
  actn_DisconnectFromRelay->SetEnabled(Connected);
  actn_RefreshSiteServerList->SetEnabled(false);
  actn_ConnectToSiteServer->SetEnabled(false);
  actn_DisconnectFromSiteServer->SetEnabled(false);
  actn_RequestCertificate->SetEnabled(true);
}

// ------------------------------------------------------------- pass-phrase age

void TFrm_ClientMain::ForgetPassphrase() {
  std::fill(FPassphrase.begin(), FPassphrase.end(), '\0');
  FPassphrase.clear();
  FPassphraseTime = Now();
}

void TFrm_ClientMain::PassphraseExpiredBalloon() {
  ShowBalloon("Password expired.", "Please enter your password again.", NIIF_INFO, 10);
}

void TFrm_ClientMain::tmr_CheckPassphraseAgeTimer(TObject*) {
  if (!FClient) return;
  if (FClient->State == 2) {
    if (PassphraseAgeHours() >= 25) {
      DisconnectFromRelay();
      ForgetPassphrase();
      if (TFrm_EnterPassphrase::PromptOpen()) PassphraseExpiredBalloon();
    }
    if (PassphraseAgeHours() >= 24 && !TFrm_EnterPassphrase::PromptOpen()) {
      PassphraseExpiredBalloon();
      if (TFrm_EnterPassphrase::Execute(KeyFileName(), FPassphrase)) {
        // the running engine and its site connection go on; the next engine
        // takes the new pass phrase
        FPassphraseTime = Now();
        if (!FClient) ConnectToRelay();
      } else {
        DisconnectFromRelay();
        ForgetPassphrase();
      }
    }
    return;
  }
  if (PassphraseAgeHours() >= 24) {
    DisconnectFromRelay();
    PassphraseExpiredBalloon();
    if (!TFrm_EnterPassphrase::PromptOpen()) {
      ForgetPassphrase();
      ConnectToRelay();
    }
  }
}

// ------------------------------------------------------------- start-up

void TFrm_ClientMain::FormShow(TObject*) {
  // the sites grid takes the keyboard when the window comes up: arrow keys
  // and typed names reach the rows without a click first
  ClientFormParts::TakeKeyboardOnShow(this, MainGridView->Site());
  if (!FClient && HandleAllocated()) PostMessage(Handle(), WM_STARTUP, 0, 0);
}

void TFrm_ClientMain::WMStartup() {
  ConnectToRelay();
  if (!TQM1Client::CertificateFilesExist()) {
    OpenCertificateWizard(true);
  } else if (CertificateRequestPending()) {
    OpenCertificateWizard(false);
  } else {
    CheckCertificateExpiry();
  }
}

namespace clientmainform {

// Whole days from At to the certificate's end; a file that cannot be read or
// holds no certificate counts as expired (0).
int CertificateDaysLeft(const String& CertificateFile, TDateTime At) {
  TX509CertificateInfo info;
  try {
    info.LoadFromFile(CertificateFile);
  } catch (const std::exception& e) {
    LogExceptionObject(&e, "TFrm_ClientMain.WMStartup");
    return 0;
  }
  // a file without a certificate has no end date: it counts as expired
  if (info.NotAfter == 0) return 0;
  double days = info.NotAfter - At;
  if (days >= double(INT32_MAX)) return INT32_MAX;
  if (days <= double(INT32_MIN)) return INT32_MIN;
  return int(days);
}

}  // namespace clientmainform

void TFrm_ClientMain::CheckCertificateExpiry() {
  const String certificate = DirectoryManager()->DataDir + "client.crt";
  int days = CertificateDaysLeft(certificate, Now());
  const char* const request = "Please request a new one with Tools/Request Certificate";
  if (days < 1)
    MessageDlg(String("Your certificate has been expired.\r\n") + request, mtWarning, {mbOK}, 0);
  else if (days < 31)
    MessageDlg("Your certificate will expire in " + IntToStr(days) + "days.\r\n" + request, mtWarning, {mbOK}, 0);
}

// ------------------------------------------------------------- closing

void TFrm_ClientMain::FormCloseQuery(TObject*, bool& CanClose) {
  if (!ClientSettings()->MinimizeToSystemTray() || Application()->Terminated()) {
    CanClose = true;
    return;
  }
  CanClose = false;
  DisconnectFromSiteServer();
  FTrayIcon->HideMainForm();
}

void TFrm_ClientMain::FormClose(TObject*, TCloseAction&) {
  SetStatusText("Shutting down");
  SetStateIcon("QMR_WARNINGICON");
  HideConnectedForm();
  SetCursor(crHourGlass);
  DisconnectFromRelay();
}

void TFrm_ClientMain::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_SHOWDETAILS: WMShowDetails(); return;
    case WM_FATALERROR: WMFatalError(); return;
    case WM_STARTUP: WMStartup(); return;
    case WM_CONNECTIONBLOCKED: WMConnectionBlocked(); return;
    case WM_QUERYENDSESSION:
      // the program agrees to end whenever the session does
      M.Result = 1;
      return;
    default: TFrmBase::Dispatch(M);
  }
}

// ------------------------------------------------------------- position

bool ParsePositionText(const String& Text, TRect& Rect) {
  String text = Trim(Text);
  if (text.empty()) return false;
  int values[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t comma = text.find(',', start);
    String piece = text.substr(start, comma == String::npos ? String::npos : comma - start);
    if (!ParsePositionPiece(piece, values[i])) return false;
    if (comma == String::npos) break;
    start = comma + 1;
  }
  Rect = TRect(values[0], values[1], values[2], values[3]);
  return true;
}

TRect FitPositionToWorkArea(const TRect& Rect, const TRect& WorkArea) {
  // every value is within ±32767 and a work area is a screen's: no sum here
  // comes near the limits of int
  const int width = Rect.Right - Rect.Left, height = Rect.Bottom - Rect.Top;
  TRect allowed = WorkArea;
  allowed.Left -= width / 2;
  allowed.Right += width / 2;
  allowed.Top -= height / 4;
  allowed.Bottom += height / 4;
  allowed.Top += height / 4;
  allowed.Bottom += height / 4;
  int dx = 0, dy = 0;
  if (Rect.Right > allowed.Right) dx = allowed.Right - Rect.Right;
  if (Rect.Bottom > allowed.Bottom) dy = allowed.Bottom - Rect.Bottom;
  if (Rect.Left < allowed.Left) dx = allowed.Left - Rect.Left;
  if (Rect.Top < allowed.Top) dy = allowed.Top - Rect.Top;
  TRect r = Rect;
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
  return r;
}

void TFrm_ClientMain::RestorePosition() {
  String text;
  try {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(ClientSettingsKey)) text = Trim(reg.ReadString(kPositionValue));
  } catch (const std::exception& e) {
    // a value of another type: the designed placement stays
    LogExceptionObject(&e, "TFrm_ClientMain.RestorePosition");
    return;
  }
  if (text.empty()) return;
  TRect r;
  if (!ParsePositionText(text, r)) {
    LogFmt("The saved window position %position% is out of range and is ignored", {Variant(text)});
    return;
  }
  if (!(r.Right > r.Left && r.Bottom > r.Top)) return;
  TRect work;
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) return;
  r = FitPositionToWorkArea(r, work);
  SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TFrm_ClientMain::SavePosition() {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(ClientSettingsKey, true)) return;
    reg.WriteString(kPositionValue, IntToStr(Left()) + "," + IntToStr(Top()) + "," + IntToStr(Left() + Width()) +
                                        "," + IntToStr(Top() + Height()));
  } catch (const std::exception& e) {
    LogExceptionObject(&e, "TFrm_ClientMain.Destroy");
  }
}
