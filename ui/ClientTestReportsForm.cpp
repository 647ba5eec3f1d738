#include "ClientTestReportsForm.h"

#include "ui/ClientFormParts.h"
#include "ui/ClientHistoryForm.h"

TFrm_ClientTestReports::TFrm_ClientTestReports(TComponent* AOwner)
    : TFrmBase(AOwner), FReports(std::make_unique<TTestReportList>()) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_ClientTestReports", "Test Reports", bsSizeable, poDefault, 597, 383);
  Constraints().SetMinWidth(400);
  Constraints().SetMinHeight(200);

  ActionList1 = new TActionList(this);
  ActionList1->SetName("ActionList1");
  actn_Refresh = ActionList1->Add("Refresh", [this](TObject* s) { actn_RefreshExecute(s); }, VK_F5);
  actn_Refresh->SetName("actn_Refresh");

  Panel1 = NewBottomPanel(this, this, "Panel1", 41);
  bttn_Refresh = NewButton(this, Panel1, "bttn_Refresh", "", TRect(433, 8, 508, 33));
  bttn_Refresh->SetAction(actn_Refresh);
  bttn_Refresh->SetAnchors(akRight | akTop);
  bttn_Close = NewButton(this, Panel1, "bttn_Close", "Close", TRect(514, 8, 589, 33), mrCancel, false, true);
  bttn_Close->SetAnchors(akRight | akTop);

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
