/*
 * Builds a modal dialog in code and switches it between two faces that share one set of controls.
 * The constructor makes the controls; ShowConnecting and ShowConnected then only rewrite captions,
 * visibility and the button's result. The details box covers the progress bar's place, so showing
 * or hiding the box decides which of the two is seen. Both methods start a modal loop only when
 * none is running, so code that runs inside that loop can refresh the progress or change the face.
 */
#include "ClientConnectedForm.h"

#include "platform/gui/Icons.h"
#include "ui/ClientFormParts.h"

TFrm_ClientConnected* Frm_ClientConnected = nullptr;

TFrm_ClientConnected::TFrm_ClientConnected(TComponent* AOwner) : TFrmBase(AOwner) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_ClientConnected", "Connected", bsDialog, poMainFormCenter, 405, 186);

  lbl_SiteDisplayName = NewLabel(this, this, "lbl_SiteDisplayName", "Connected", TRect(8, 8, 397, 26));
  lbl_SiteDisplayName->Font().SetHeight(-13);
  lbl_SiteDisplayName->SetAnchors(akLeft | akTop | akRight);

  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetSmooth(true);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  ProgressBar->SetBounds(8, 64, 389, 20);
  ProgressBar->SetAnchors(akLeft | akTop | akRight);
  ProgressBar->SetParent(this);

  // made after the progress bar so that it lies over the bar's place
  GroupBoxDetails = NewGroupBox(this, this, "GroupBoxDetails", "Details", TRect(8, 32, 397, 129));
  GroupBoxDetails->SetAnchors(akLeft | akTop | akRight);
  Label1 = NewLabel(this, GroupBoxDetails, "Label1", "Local Address", TRect(12, 22, 120, 38));
  Label2 = NewLabel(this, GroupBoxDetails, "Label2", "Server Address", TRect(12, 44, 120, 60));
  Label3 = NewLabel(this, GroupBoxDetails, "Label3", "Subnet Mask", TRect(12, 66, 120, 82));
  lbl_LocalAddress = NewLabel(this, GroupBoxDetails, "lbl_LocalAddress", "", TRect(128, 22, 377, 38));
  lbl_ServerAddress = NewLabel(this, GroupBoxDetails, "lbl_ServerAddress", "", TRect(128, 44, 377, 60));
  lbl_SubnetMask = NewLabel(this, GroupBoxDetails, "lbl_SubnetMask", "", TRect(128, 66, 377, 82));

  img_Warning = new TImage(this);
  img_Warning->SetName("img_Warning");
  img_Warning->SetBounds(8, 140, 32, 32);
  img_Warning->SetVisible(false);
  img_Warning->SetParent(this);

  // Ends at 314, 8 pixels short of the button at 322, so a wrapped warning does not run under it.
  lbl_WarningMessage = NewLabel(this, this, "lbl_WarningMessage", "Connected", TRect(48, 140, 314, 180));
  lbl_WarningMessage->Font().SetHeight(-13);
  lbl_WarningMessage->SetWordWrap(true);
  // the site's name and the addresses come from outside: an "&" in them is
  // shown, not taken as the mark of an access key
  for (TLabel* l : {lbl_SiteDisplayName, lbl_LocalAddress, lbl_ServerAddress, lbl_SubnetMask, lbl_WarningMessage})
    l->SetShowAccelChar(false);

  // Default and Cancel are both on, so Enter and Escape press this button and give whatever
  // ModalResult the current face has set.
  Button = NewButton(this, this, "Button", "&OK", TRect(322, 153, 397, 178), mrOk, true, true);
  Button->SetAnchors(akRight | akBottom);

  // The handler has to be in place before DoCreate, which fires it; set later, the warning icon
  // would not be loaded.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  DoCreate();
}

void TFrm_ClientConnected::DoShow() {
  TFrmBase::DoShow();
  // the one button has the focus when the dialog shows: Enter and Space press it
  SetActiveControl(Button);
}

void TFrm_ClientConnected::FormCreate(TObject*) {
  img_Warning->Picture().Icon().SetHandle(LoadIcon(nullptr, IDI_WARNING));
}

// The answer can come from the other face: if ShowConnected changes the dialog while this call
// waits in ShowModal, pressing OK ends this call with mrOk.
int TFrm_ClientConnected::ShowConnecting(const String& SiteText, int Position, int Max) {
  SetCaption("Connecting");
  lbl_SiteDisplayName->SetCaption(SiteText);
  lbl_WarningMessage->SetCaption(String());
  img_Warning->SetVisible(false);
  // The range goes in before the position, because a bar keeps its position within its range: 150
  // of 200 would be cut to 100 under the constructor's maximum.
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(Max);
  ProgressBar->SetPosition(Position);
  GroupBoxDetails->SetVisible(false);
  Button->SetCaption("&Abort");
  Button->ModalResult = mrAbort;
  // A second modal loop must not start on a dialog that already runs one; the refreshed controls
  // are enough.
  if (Modal()) return mrNone;
  return ShowModal();
}

void TFrm_ClientConnected::ShowConnected(const String& SiteText, const String& LocalAddress,
                                         const String& ServerAddress, const String& SubnetMask,
                                         const String& WarningText) {
  SetCaption("Connected");
  lbl_SiteDisplayName->SetCaption(SiteText);
  lbl_LocalAddress->SetCaption(LocalAddress);
  lbl_ServerAddress->SetCaption(ServerAddress);
  lbl_SubnetMask->SetCaption(SubnetMask);
  lbl_WarningMessage->SetCaption(WarningText);
  img_Warning->SetVisible(!WarningText.empty());
  GroupBoxDetails->SetVisible(true);
  Button->SetCaption("&Ok");
  // Replaces the mrAbort left by the Connecting face, which would otherwise report a finished
  // connection as given up.
  Button->ModalResult = mrOk;
  if (!Modal()) ShowModal();
}

TFrm_ClientConnected::~TFrm_ClientConnected() {
  // Only the instance the global points to clears it, so destroying another one leaves the pointer
  // valid.
  if (Frm_ClientConnected == this) Frm_ClientConnected = nullptr;
}
