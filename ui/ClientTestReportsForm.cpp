#include "ClientTestReportsForm.h"

#include "ui/ClientHistoryForm.h"

TFrm_ClientTestReports::TFrm_ClientTestReports(TComponent* AOwner)
    : TFrmBase(AOwner), FReports(std::make_unique<TTestReportList>()) {
  SetName("Frm_ClientTestReports");
  SetCaption("Test Reports");
  Position = poDefault;
  HandleNeeded();  // the client size counts the border
  SetClientSize(597, 383);
  Constraints().SetMinWidth(400);
  Constraints().SetMinHeight(200);

  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  actn_Refresh = ActionList1->Add("Refresh", [this](TObject* s) { actn_RefreshExecute(s); }, VK_F5);
  actn_Refresh->SetName("actn_Refresh");

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetHeight(41);
  Panel1->SetAlign(alBottom);
  Panel1->SetParent(this);
  bttn_Refresh = new TButton(this);
  bttn_Refresh->SetName("bttn_Refresh");
  bttn_Refresh->SetAction(actn_Refresh);
  bttn_Refresh->SetBounds(433, 8, 75, 25);
  bttn_Refresh->SetAnchors(akRight | akTop);
  bttn_Refresh->SetParent(Panel1);
  bttn_Close = new TButton(this);
  bttn_Close->SetName("bttn_Close");
  bttn_Close->SetCaption("Close");
  bttn_Close->Cancel = true;
  bttn_Close->ModalResult = mrCancel;
  bttn_Close->SetBounds(514, 8, 75, 25);
  bttn_Close->SetAnchors(akRight | akTop);
  bttn_Close->SetParent(Panel1);

  FDataSource = std::make_unique<TQM1RttiCustomDataSource>(FReports.get());
  DoCreate();
}

TFrm_ClientTestReports::~TFrm_ClientTestReports() {
  FDataSource->SetCollection(nullptr);
  FDataSource.reset();
  FReports.reset();
}

void TFrm_ClientTestReports::SetReports(const String& Payload) {
  ReadRelayList(FReports.get(), Payload, "TFrm_ClientTestReports.SetReports");
  FDataSource->DataChanged();
}

int TFrm_ClientTestReports::ShowModal() {
  FReports->Clear();
  FDataSource->DataChanged();
  return TFrmBase::ShowModal();
}

void TFrm_ClientTestReports::actn_RefreshExecute(TObject*) {
  if (OnRefresh) OnRefresh(this);
}
