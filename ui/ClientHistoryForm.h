// The connection history window: the history entries the relay servers send
// for the client or for one site. Every opening starts empty; the replies of
// the relays arrive while it is open, the first fills the list and later ones
// merge into it. The grid that shows the list is bound to the data source.
#pragma once

#include <memory>

#include "engine/QM1DataObjects.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "ui/QM1qcGridRttiData.h"
#include "ui/uBaseForm.h"

class TImageList;
class TqcGrid;
class TqcGridColumn;
class TqcGridTableView;

class TFrm_ClientHistory : public TFrmBase {
public:
  explicit TFrm_ClientHistory(TComponent* AOwner);
  ~TFrm_ClientHistory() override;
  String ClassName() const override { return "TFrm_ClientHistory"; }

  // One relay's reply (JSON text): fills the empty list, or merges into it
  // (entries with a history id of 1 or more only when absent). A reply that
  // does not map is logged and leaves the list as it was; it never raises. The
  // data change is signalled in every case.
  void AddHistory(const String& Payload);
  // Starts empty, then shows modally.
  int ShowModal() override;

  THistoryList* History() const { return FHistory.get(); }
  TQM1RttiCustomDataSource* DataSource() const { return FDataSource.get(); }

  TImageList* imglst_Actions;
  TPanel* Panel1;
  TButton* bttn_Close;
  TqcGrid* HistoryGrid;
  TqcGridTableView* HistoryGridTableView1;
  TqcGridColumn* HistoryGridTableView1ColumnTimestamp;
  TqcGridColumn* HistoryGridTableView1ColumnActionImg;
  TqcGridColumn* HistoryGridTableView1ColumnAction;
  TqcGridColumn* HistoryGridTableView1ColumnClientCode;
  TqcGridColumn* HistoryGridTableView1ColumnSiteCode;
  TqcGridColumn* HistoryGridTableView1ColumnRelayCode;

private:
  std::unique_ptr<THistoryList> FHistory;
  std::unique_ptr<TQM1RttiCustomDataSource> FDataSource;
};

// The window the program made at start-up (null before and after it).
extern TFrm_ClientHistory* Frm_ClientHistory;

// Fills Target from a relay's list reply; false, with the reason logged under
// Location and Target as it was, when the text is no JSON array of objects that
// map. Shared by the history and test-report windows.
bool ReadRelayList(TCollection* Target, const String& Payload, const char* Location);
