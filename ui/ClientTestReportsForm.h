// The test-report window: the test reports a relay server keeps, asked for
// again with Refresh (F5). Every opening starts empty and fills as the reply
// arrives. The grid that shows the list is bound to the data source.
#pragma once

#include <memory>

#include "engine/QM1DataObjects.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "ui/QM1qcGridRttiData.h"
#include "ui/uBaseForm.h"

class TqcGrid;
class TqcGridColumn;
class TqcGridTableView;

class TFrm_ClientTestReports : public TFrmBase {
public:
  explicit TFrm_ClientTestReports(TComponent* AOwner);
  ~TFrm_ClientTestReports() override;
  String ClassName() const override { return "TFrm_ClientTestReports"; }

  // The reply (JSON text) replaces the list; one that does not map is logged,
  // leaves the list as it was and never raises. The data change is signalled
  // in every case.
  void SetReports(const String& Payload);
  // Starts empty, then shows modally.
  int ShowModal() override;
  void actn_RefreshExecute(TObject* Sender);

  // What Refresh runs instead of the main window's new query (nothing
  // without an engine), when set.
  TNotifyEvent OnRefresh;

  TTestReportList* Reports() const { return FReports.get(); }
  TQM1RttiCustomDataSource* DataSource() const { return FDataSource.get(); }

  TActionList* ActionList1;
  TAction* actn_Refresh;
  TPanel* Panel1;
  TButton* bttn_Refresh;
  TButton* bttn_Close;
  TqcGrid* TestReportsGrid;
  TqcGridTableView* TestReportsGridTableView1;
  TqcGridColumn* TestReportsGridTableView1ColumnReportID;
  TqcGridColumn* TestReportsGridTableView1ColumnTimestamp;
  TqcGridColumn* TestReportsGridTableView1ColumnUsername;
  TqcGridColumn* TestReportsGridTableView1ColumnOrganization;
  TqcGridColumn* TestReportsGridTableView1ColumnPublicAddress;
  TqcGridColumn* TestReportsGridTableView1ColumnTestResult;
  TqcGridColumn* TestReportsGridTableView1ColumnTestReport;

private:
  std::unique_ptr<TTestReportList> FReports;
  std::unique_ptr<TQM1RttiCustomDataSource> FDataSource;
};

// The window the program made at start-up (null before and after it).
extern TFrm_ClientTestReports* Frm_ClientTestReports;
