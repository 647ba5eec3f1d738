/*
 * Shows a modal grid of history entries that is filled while it is open. ShowModal empties the
 * list and enters the modal loop; AddHistory then parses each reply into a temporary list, puts it
 * into the shared one and tells the data source, from which the grid redraws. The list belongs to
 * the form, the data source points at it and the grid points at the data source, so they are built
 * in that order and taken apart in reverse. ReadRelayList does the parsing and logs the reason for
 * a refusal.
 */
#include "ClientHistoryForm.h"

#include "editors/qcImageComboBox.h"
#include "engine/QM1Log.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Pictures.h"
#include "ui/ClientFormParts.h"

TFrm_ClientHistory* Frm_ClientHistory = nullptr;

bool ReadRelayList(TCollection* Target, const String& Payload, const char* Location) {
  // read straight into the entries; the target changes only when the whole
  // reply reads as a list of entries
  const char* fault = nullptr;
  // A good read returns at once. The refusals only pick a message, logged once below the switch,
  // while an exception is logged here with its own text.
  try {
    switch (JsonTextToList(*Target, Payload)) {
      case TJsonListRead::Read: return true;
      case TJsonListRead::NoJson: fault = "%location%: the reply is no JSON text and is left out"; break;
      case TJsonListRead::NoList: fault = "%location%: the reply is no JSON list and is left out"; break;
      case TJsonListRead::OtherEntry:
        fault = "%location%: the reply holds an entry that is no object and is left out";
        break;
    }
  } catch (const std::exception& e) {
    LogExceptionObject(&e, Location);
    return false;
  }
  if (fault) LogFmt(fault, {Variant(String(Location))});
  return false;
}

TFrm_ClientHistory::TFrm_ClientHistory(TComponent* AOwner)
    : TFrmBase(AOwner), FHistory(std::make_unique<THistoryList>()) {
  using namespace ClientFormParts;
  SetUpWindow(this, "Frm_ClientHistory", "History", bsSizeable, poDesigned, 528, 525);
  Panel1 = NewBottomPanel(this, this, "Panel1", 41);
  // Escape closes the window through this button, but Enter does not press it, as Default is off.
  bttn_Close = NewButton(this, Panel1, "bttn_Close", "Close", TRect(445, 8, 520, 33), mrCancel, false, true);
  bttn_Close->SetAnchors(akRight | akTop);

  // online, offline, connected (and connecting), disconnected
  imglst_Actions = new TImageList(this);
  imglst_Actions->SetName("imglst_Actions");
  TBitmap strip;
  strip.LoadFromResourceName(nullptr, "QM1CLIENTACTIONS");
  // Olive pixels become transparent. The order of the pictures in the strip fixes the image
  // indexes 0 to 3 used in the action table below.
  imglst_Actions->AddMasked(&strip, clOlive);

  FDataSource = std::make_unique<TQM1RttiCustomDataSource>(FHistory.get());
  HistoryGridTableView1 =
      NewGridTableView(this, this, "HistoryGrid", "HistoryGridTableView1", FDataSource.get(), &HistoryGrid);
  HistoryGridTableView1->OptionsData()->SetEditing(false);
  // Without cell selection a click or an arrow key marks the whole row.
  HistoryGridTableView1->OptionsSelection()->SetCellSelect(false);
  TqcGridTableView* view = HistoryGridTableView1;
  // the columns are laid out once, when all are there
  view->BeginUpdate();

  HistoryGridTableView1ColumnTimestamp =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnTimestamp", "Timestamp", "Timestamp");
  HistoryGridTableView1ColumnTimestamp->SetMinWidth(120);
  // Ascending order puts the newest entry at the bottom, which is why AddHistory moves to the last
  // record.
  HistoryGridTableView1ColumnTimestamp->SetSortOrder(soAscending);

  // Bound to the same property as the text column further down: this one turns the value into a
  // picture, that one shows it as text.
  TqcGridColumn* img = HistoryGridTableView1ColumnActionImg =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnActionImg", "", "Action");
  img->SetPropertiesClassName("TqcImageComboBoxProperties");
  auto* combo = static_cast<TqcImageComboBoxProperties*>(img->Properties());
  combo->SetImages(imglst_Actions);
  combo->SetShowDescriptions(false);
  combo->SetImmediateDropDown(false);
  // Value is matched against the entry's Action, so it must keep the exact spelling: "Disconnect"
  // is the value, "Disconnected" only its description. "Connecting" shares picture 2 with
  // "Connected". A new action needs a row here to get a picture.
  const struct {
    const char* Value;
    const char* Description;
    int Image;
  } kActions[] = {{"Online", "Online", 0},
                  {"Offline", "Offline", 1},
                  {"Connected", "Connected", 2},
                  {"Disconnect", "Disconnected", 3},
                  {"Connecting", "Connecting", 2}};
  for (const auto& a : kActions) {
    TqcImageComboBoxItem* item = combo->Items()->Add();
    item->SetValue(Variant(String(a.Value)));
    item->SetDescription(a.Description);
    item->SetImageIndex(a.Image);
  }
  img->SetMinWidth(30);
  // The picture only repeats the Action column, so it takes no part in focus, sorting, filtering,
  // grouping, searching or resizing.
  TqcGridColumnOptions* o = img->Options();
  o->SetEditing(false);
  o->SetFiltering(false);
  o->SetFocusing(false);
  o->SetIncSearch(false);
  o->SetGrouping(false);
  o->SetHorzSizing(false);
  o->SetSorting(false);

  HistoryGridTableView1ColumnAction =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnAction", "Action", "Action");
  HistoryGridTableView1ColumnAction->SetMinWidth(64);
  HistoryGridTableView1ColumnClientCode =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnClientCode", "Client", "ClientCode");
  HistoryGridTableView1ColumnSiteCode =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnSiteCode", "Site", "SiteCode");
  HistoryGridTableView1ColumnRelayCode =
      NewColumn(view, FDataSource.get(), "HistoryGridTableView1ColumnRelayCode", "Relay", "RelayCode");
  view->EndUpdate();
  // arrow keys move through the entries as soon as the window is up
  OnShow = [this](TObject*) { ClientFormParts::TakeKeyboardOnShow(this, HistoryGridTableView1->Site()); };
  DoCreate();
}

TFrm_ClientHistory::~TFrm_ClientHistory() {
  if (Frm_ClientHistory == this) Frm_ClientHistory = nullptr;
  // The grid is a child that the base class frees after this body, so it must let go of the data
  // source first. The source then lets go of the list, and only after that are both freed.
  HistoryGridTableView1->DataController()->SetCustomDataSource(nullptr);
  FDataSource->SetCollection(nullptr);
  FDataSource.reset();
  FHistory.reset();
}

// The temporary list keeps a refused reply away from the entries on show. An empty JSON list is
// accepted and changes nothing in an empty history, so the next reply is still taken over by
// Assign rather than Merge.
void TFrm_ClientHistory::AddHistory(const String& Payload) {
  THistoryList reply;
  if (ReadRelayList(&reply, Payload, "TFrm_ClientHistory.AddHistory")) {
    if (FHistory->Count() == 0)
      FHistory->Assign(&reply);
    else
      FHistory->Merge(&reply);
  }
  // The signal comes before the focus moves, so the controller picks the last record from the new
  // rows and scrolls to it.
  FDataSource->DataChanged();
  TqcCustomGridTableController* controller = HistoryGridTableView1->TableController();
  controller->FocusLastRecord(false);
  controller->MakeFocusedRecordVisible();
}

int TFrm_ClientHistory::ShowModal() {
  // Entries from the last opening stay in the list until this point. A reply added before this
  // call is cleared with them, so replies count only once the window is opening.
  FHistory->Clear();
  // Without this signal the grid could come up with rows of entries that are already gone.
  FDataSource->DataChanged();
  return TFrmBase::ShowModal();
}
