/*
 * Lists test reports in a grid and owns the data behind it. SetReports reads a payload into
 * FReports, FDataSource presents that list to the grid view, and DataChanged makes the view read
 * it again. Refresh only requests new data; the reply enters through SetReports. The links between
 * view, source and list are plain pointers, so the destructor takes them apart starting from the
 * view.
 */
#include "ClientTestReportsForm.h"

#include "editors/qcBlobEdit.h"
#include "editors/qcCheckBox.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "ui/ClientFormParts.h"
#include "ui/ClientMainForm.h"
#include "ui/ClientHistoryForm.h"

TFrm_ClientTestReports* Frm_ClientTestReports = nullptr;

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
  // The button was made without a caption because the action supplies it. Button and F5 therefore
  // run the same handler.
  bttn_Refresh->SetAction(actn_Refresh);
  bttn_Refresh->SetAnchors(akRight | akTop);
  bttn_Close = NewButton(this, Panel1, "bttn_Close", "Close", TRect(514, 8, 589, 33), mrCancel, false, true);
  bttn_Close->SetAnchors(akRight | akTop);

  // The source receives a plain pointer to the list, so FReports has to exist already; the
  // constructor's initialiser list creates it.
  FDataSource = std::make_unique<TQM1RttiCustomDataSource>(FReports.get());
  TqcGridTableView* view = TestReportsGridTableView1 =
      NewGridTableView(this, this, "TestReportsGrid", "TestReportsGridTableView1", FDataSource.get(), &TestReportsGrid);
  TQM1RttiCustomDataSource* source = FDataSource.get();
  // the columns are laid out once, when all are there
  view->BeginUpdate();
  // The last argument names the report property the column reads, the one before it the caption.
  // This column is bound but hidden, so it needs no caption and has no entry in the width table
  // below.
  TestReportsGridTableView1ColumnReportID =
      NewColumn(view, source, "TestReportsGridTableView1ColumnReportID", "", "ReportID");
  TestReportsGridTableView1ColumnReportID->SetVisible(false);
  TestReportsGridTableView1ColumnTimestamp =
      NewColumn(view, source, "TestReportsGridTableView1ColumnTimestamp", "Timestamp", "Timestamp");
  // Descending order puts the newest report at the top.
  TestReportsGridTableView1ColumnTimestamp->SetSortOrder(soDescending);
  TestReportsGridTableView1ColumnUsername =
      NewColumn(view, source, "TestReportsGridTableView1ColumnUsername", "Username", "Username");
  TestReportsGridTableView1ColumnOrganization =
      NewColumn(view, source, "TestReportsGridTableView1ColumnOrganization", "Organization", "Organization");
  TestReportsGridTableView1ColumnPublicAddress =
      NewColumn(view, source, "TestReportsGridTableView1ColumnPublicAddress", "Public address", "PublicAddress");
  TestReportsGridTableView1ColumnTestResult =
      NewColumn(view, source, "TestReportsGridTableView1ColumnTestResult", "Succeeded", "TestResult");
  // The class name must be set before Properties() is cast: it decides which properties object the
  // column has, and static_cast does not check the type.
  TestReportsGridTableView1ColumnTestResult->SetPropertiesClassName("TqcCheckBoxProperties");
  static_cast<TqcCheckBoxProperties*>(TestReportsGridTableView1ColumnTestResult->Properties())
      ->SetDisplayUnchecked("False");
  TqcGridColumn* report = TestReportsGridTableView1ColumnTestReport =
      NewColumn(view, source, "TestReportsGridTableView1ColumnTestReport", "Report", "TestReport");
  report->SetPropertiesClassName("TqcBlobEditProperties");
  auto* blob = static_cast<TqcBlobEditProperties*>(report->Properties());
  blob->SetBlobEditKind(bekMemo);
  // The report text can be read in the 350 by 300 popup but not edited. The button that opens it
  // shows in every row, not just the focused one.
  blob->SetReadOnly(true);
  blob->SetPopupWidth(350);
  blob->SetPopupHeight(300);
  report->Options()->SetShowEditButtons(isebAlways);
  // With no focusable cells, the keyboard moves by whole reports. The loop covers only columns
  // that exist by now, so a new column has to be created above it.
  for (int i = 0; i < view->ColumnCount(); ++i) view->Columns(i)->Options()->SetFocusing(false);
  // the columns fill the width in these proportions: at the window's size a
  // timestamp, an address and every caption with its filter button show
  // whole, and a timestamp is never cut when the window narrows
  const struct {
    // The six widths add up to 581, 16 less than the window's initial width of 597, so at that
    // size the columns stay close to these figures.
    TqcGridColumn* Column;
    int Width;
  } widths[] = {{TestReportsGridTableView1ColumnTimestamp, 120}, {TestReportsGridTableView1ColumnUsername, 90},
                {TestReportsGridTableView1ColumnOrganization, 100}, {TestReportsGridTableView1ColumnPublicAddress, 115},
                {TestReportsGridTableView1ColumnTestResult, 92}, {report, 64}};
  for (const auto& w : widths) w.Column->SetWidth(w.Width);
  TestReportsGridTableView1ColumnTimestamp->SetMinWidth(120);
  view->EndUpdate();
  // arrow keys move through the reports as soon as the window is up
  OnShow = [this](TObject*) { ClientFormParts::TakeKeyboardOnShow(this, TestReportsGridTableView1->Site()); };
  DoCreate();
}

TFrm_ClientTestReports::~TFrm_ClientTestReports() {
  if (Frm_ClientTestReports == this) Frm_ClientTestReports = nullptr;
  // The view is a component owned by the form and is freed later, by the base destructor, when
  // both members are gone. It must let go of the source first, and the source of the list, or they
  // would keep pointers to freed objects.
  TestReportsGridTableView1->DataController()->SetCustomDataSource(nullptr);
  FDataSource->SetCollection(nullptr);
  FDataSource.reset();
  FReports.reset();
}

void TFrm_ClientTestReports::SetReports(const String& Payload) {
  // The list object is refilled, never replaced, so the pointer held by the data source stays
  // valid.
  ReadRelayList(FReports.get(), Payload, "TFrm_ClientTestReports.SetReports");
  FDataSource->DataChanged();
}

int TFrm_ClientTestReports::ShowModal() {
  // The window is reused, so reports from the last opening would otherwise show until a reply
  // arrives. The view must be told before it is shown, since its rows refer to items just removed.
  FReports->Clear();
  FDataSource->DataChanged();
  return TFrmBase::ShowModal();
}

void TFrm_ClientTestReports::actn_RefreshExecute(TObject*) {
  // A handler in OnRefresh takes precedence over the main window; with neither, nothing happens.
  // The list is not cleared here.
  if (OnRefresh) OnRefresh(this);
  else if (Frm_ClientMain) Frm_ClientMain->RefreshTestReports();
}
