// The dialog of a site connection, with two faces: "Connecting" (the site, a
// progress bar and Abort) while the tunnel is being made, and "Connected" (the
// connection's addresses, an optional warning and OK) once it is up. It is made
// once and shown again for every connection.
#pragma once

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "ui/uBaseForm.h"

class TFrm_ClientConnected : public TFrmBase {
public:
  explicit TFrm_ClientConnected(TComponent* AOwner);
  ~TFrm_ClientConnected() override;
  String ClassName() const override { return "TFrm_ClientConnected"; }

  // The Connecting face with the progress Position of Max. Shows the dialog
  // modally and answers its modal result (mrAbort: the user gave up, mrCancel:
  // the window was closed); while it is already up only refreshes it and
  // answers 0 at once.
  int ShowConnecting(const String& SiteText, int Position, int Max);
  // The Connected face; the warning image shows only with a warning text. Shows
  // the dialog modally unless it is already up, which then changes its face.
  void ShowConnected(const String& SiteText, const String& LocalAddress, const String& ServerAddress,
                     const String& SubnetMask, const String& WarningText);

  void FormCreate(TObject* Sender);

  TLabel* lbl_SiteDisplayName;
  TProgressBar* ProgressBar;
  TGroupBox* GroupBoxDetails;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TLabel* lbl_LocalAddress;
  TLabel* lbl_ServerAddress;
  TLabel* lbl_SubnetMask;
  TImage* img_Warning;
  TLabel* lbl_WarningMessage;
  TButton* Button;

protected:
  void DoShow() override;
};

// The window the program made at start-up (null before and after it).
extern TFrm_ClientConnected* Frm_ClientConnected;
