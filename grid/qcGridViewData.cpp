#include "grid/qcGridViewData.h"

#include <algorithm>
#include <stdexcept>

#include "editors/qcEditViewInfo.h"
#include "editors/qcCheckBox.h"
#include "editors/qcComboBox.h"
#include "editors/qcDropDownEdit.h"
#include "editors/qcLookupEdit.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridCasts.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridRows.h"

namespace qcGridViewDataDetail {
// The key an input method sends while it composes.
constexpr Word kProcessKey = 229;

// The record the new-item row shows: the data controller's internal record of
// an insert under way. With none under way the controller's index is 0, which
// must not read as the data's first record: the row then shows no record.
int NewItemRowRecordIndex(const TqcCustomDataController* ADataController) {
  int index = ADataController->NewItemRecordIndex();
  return index < 0 ? index : qcNoEditingRecord;
}
}  // namespace qcGridViewDataDetail


// ---------------------------------------------------------------- records

TqcCustomGridRecord::TqcCustomGridRecord(TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo)
    : FIndex(AIndex), FViewData(AViewData) {
  AssignRowInfo(ARowInfo);
}

TqcCustomGridRecord::~TqcCustomGridRecord() {
  if (FViewInfo) FViewInfo->ForgetRecord();
}

void TqcCustomGridRecord::AssignRowInfo(const TqcRowInfo& ARowInfo) {
  FExpanded = ARowInfo.Expanded;
  FLevel = ARowInfo.Level;
  FRecordIndex = ARowInfo.RecordIndex;
}

void TqcCustomGridRecord::RefreshRecordInfo() {
  TqcCustomDataController* dc = DataController();
  if (!dc) return;
  if (IsNewItemRecord()) {
    FExpanded = false;
    FLevel = 0;
    FRecordIndex = qcGridViewDataDetail::NewItemRowRecordIndex(dc);
  } else if (FIndex >= 0 && FIndex < dc->GetRowCount()) {
    AssignRowInfo(dc->GetRowInfo(FIndex));
  }
}

TqcCustomGridTableView* TqcCustomGridRecord::GridView() const { return FViewData->GridView(); }

TqcCustomGridController* TqcCustomGridRecord::Controller() const { return FViewData->Controller(); }

TqcCustomDataController* TqcCustomGridRecord::DataController() const { return FViewData->DataController(); }

bool TqcCustomGridRecord::DrawFocused() { return GridView()->DrawRecordFocused(this); }

bool TqcCustomGridRecord::DrawSelected() { return GridView()->DrawRecordSelected(this); }

bool TqcCustomGridRecord::IsLast() { return FIndex == FViewData->RecordCount() - 1; }

TqcCustomGridRecord* TqcCustomGridRecord::GetParentRecord() {
  if (FLevel > 0) {
    // the enclosing group's row, found through the data controller's groups
    // rather than by walking back over the rows
    TqcCustomDataController* dc = DataController();
    if (!dc || IsNewItemRecord() || FIndex < 0 || FIndex >= dc->GetRowCount()) return nullptr;
    TqcDataGroups* groups = dc->DataGroups();
    int group = dc->GetDataGroupIndexByRowIndex(FIndex);
    while (group >= 0 && groups->Items(group).Level >= FLevel) group = groups->Items(group).Parent;
    return group >= 0 ? FViewData->GetRecordByIndex(groups->Items(group).RowIndex) : nullptr;
  }
  // a detail view's records belong to the master record that shows them
  TqcCustomGridTableView* view = GridView();
  auto* master = view ? dynamic_cast<TqcCustomGridTableView*>(view->MasterGridView()) : nullptr;
  if (!master || !master->ViewData()) return nullptr;
  return master->ViewData()->GetRecordByRecordIndex(view->MasterRecordIndex());
}

bool TqcCustomGridRecord::GetSelected() {
  TqcCustomDataController* dc = DataController();
  if (!dc) return false;
  if (IsNewItemRecord()) return dc->IsNewItemRowFocused();
  return FIndex >= 0 && FIndex < dc->GetRowCount() && dc->IsRowSelected(FIndex);
}

void TqcCustomGridRecord::SetSelected(bool Value) {
  TqcCustomDataController* dc = DataController();
  if (!dc) return;
  if (IsNewItemRecord()) {
    if (Value != GetSelected()) dc->SetNewItemRowFocusing(Value);
    return;
  }
  if (GridView()->OptionsSelection()->MultiSelect() && FIndex >= 0 && FIndex < dc->GetRowCount())
    dc->ChangeRowSelection(FIndex, Value);
}

bool TqcCustomGridRecord::IsShown() {
  if (IsNewItemRecord()) return true;
  if (!FViewInfo) return false;
  TqcCustomGridRecordsViewInfo* records = FViewInfo->RecordsViewInfo();
  if (!records) return false;
  for (int i = 0; i < records->Count(); ++i)
    if (records->Items(i) == FViewInfo) return true;
  return false;
}

// The new-item row reads the record being inserted (an internal one) while
// there is one.
bool TqcCustomGridRecord::HasRecordToRead() const {
  return FRecordIndex >= 0 || (FRecordIndex != qcNoEditingRecord && IsNewItemRecord());
}

void TqcCustomGridRecord::GetDisplayText(int AItemIndex, String& AText) {
  TqcCustomDataController* dc = DataController();
  AText = dc && HasRecordToRead() ? dc->GetDisplayText(FRecordIndex, AItemIndex) : String();
}

void TqcCustomGridRecord::GetValue(int AItemIndex, Variant& AValue) {
  TqcCustomDataController* dc = DataController();
  AValue = dc && HasRecordToRead() ? dc->GetValue(FRecordIndex, AItemIndex) : Variant::Null();
}

void TqcCustomGridRecord::Invalidate(TqcCustomGridTableItem* AItem) {
  TqcCustomGridTableView* view = GridView();
  if (view) view->Changed(new TqcGridRecordChange(view, this, FIndex, AItem));
}

bool TqcCustomGridRecord::CanSelect() { return GridView()->DoCanSelectRecord(FRecordIndex); }

void TqcCustomGridRecord::SetExpanded(bool Value) {
  if (Value == GetExpanded()) return;
  if (Value)
    Expand(false);
  else
    Collapse(false);
}

bool TqcCustomGridRecord::IsData() const {
  TqcCustomDataController* dc = DataController();
  return dc && FRecordIndex >= 0 && FRecordIndex < dc->GetRecordCount();
}

bool TqcCustomGridRecord::IsEditing() const { return FViewData->EditingRecord() == this; }

bool TqcCustomGridRecord::IsNewItemRecord() const { return FViewData->NewItemRecord() == this; }

bool TqcCustomGridRecord::Focused() const { return GridView()->FocusedRecord() == this; }

void TqcCustomGridRecord::MakeVisible() { GridView()->MakeRecordVisible(this); }

void TqcCustomGridRecord::KeyDown(Word& Key, TShiftState Shift) {
  bool noEditableCells = HasNoEditableCells();
  // expanding or collapsing may rebuild the rows and free this record: the
  // character to drop is remembered by the view data, and nothing of the
  // record is touched afterwards
  TqcCustomGridTableViewData* data = FViewData;
  auto expandKey = [&](bool AExpand, bool ARecursive) {
    if (!GetExpandable()) return;
    if (AExpand)
      Expand(ARecursive);
    else
      Collapse(ARecursive);
    Key = 0;
    if (!noEditableCells) data->SwallowNextChar = true;
  };
  switch (Key) {
    case VK_ADD:
      expandKey(true, false);
      return;
    case VK_SUBTRACT:
      expandKey(false, false);
      return;
    case VK_MULTIPLY:
      expandKey(true, true);
      return;
    case VK_LEFT:
      if (GetExpandable() && GetExpanded()) {
        Collapse(false);
        Key = 0;
      }
      return;
    case VK_RIGHT:
      if (GetExpandable() && !GetExpanded()) {
        Expand(false);
        Key = 0;
      }
      return;
    case VK_RETURN:
    case VK_F2:
    case qcGridViewDataDetail::kProcessKey: {
      TqcCustomGridTableView* view = GridView();
      TqcCustomGridTableItem* item = view->GetFocusedItem();
      bool shiftOk = (Shift & (ssShift | ssAlt | ssCtrl)) == 0 ||
                     (Key == VK_RETURN && (Shift & (ssShift | ssAlt | ssCtrl)) == ssShift);
      if (!HasCells() || !item || !shiftOk) return;
      item->SetEditing(true);
      if (item->Editing() && Key != qcGridViewDataDetail::kProcessKey) Key = 0;
      return;
    }
    default:
      return;
  }
}

void TqcCustomGridRecord::KeyPress(char32_t& Key) {
  if (FViewData->SwallowNextChar) {
    FViewData->SwallowNextChar = false;
    Key = 0;
    return;
  }
  DoKeyPress(Key);
}

void TqcCustomGridRecord::DoKeyPress(char32_t& Key) {
  bool starts = Key == 8 || Key == 22 || Key == 24 || Key >= 32;
  if (!starts || !HasCells()) return;
  TqcCustomGridTableView* view = GridView();
  TqcCustomGridTableItem* item = view->GetFocusedItem();
  if (!item) return;
  if (view->ShowEditByKey(item, Key)) Key = 0;
}

// ---------------------------------------------------------------- view data

TqcCustomGridTableViewData::TqcCustomGridTableViewData(TqcCustomGridView* AGridView)
    : TqcCustomGridViewData(AGridView) {}

TqcCustomGridTableViewData::~TqcCustomGridTableViewData() {
  FEditingRecord = nullptr;
  FRecords.clear();
  FNewItemRecord.reset();
}

TqcCustomGridTableView* TqcCustomGridTableViewData::GridView() const {
  return static_cast<TqcCustomGridTableView*>(TqcGridViewHandler::GridView());
}

void TqcCustomGridTableViewData::Refresh(int ARecordCount) {
  CheckNewItemRecord();
  FEditingRecord = nullptr;
  FRecords.clear();
  FRecordCount = ARecordCount < 0 ? 0 : ARecordCount;
  RefreshEditingRecord();
  GridView()->SizeChanged();
}

namespace qcGridViewDataDetail {
// Made records beyond this many are looked over for release: several screens
// of a tall window, so the release stays rare and a record asked for twice in
// a row is the same object, while records paged past do not pile up.
constexpr size_t kMadeRecordsKept = 256;
}  // namespace qcGridViewDataDetail

TqcCustomGridRecord* TqcCustomGridTableViewData::Records(int AIndex) {
  if (AIndex < 0 || AIndex >= FRecordCount) throw std::out_of_range("TqcCustomGridTableViewData::Records");
  // an element of the map stays where it is while others come and go
  std::unique_ptr<TqcCustomGridRecord>& slot = FRecords[AIndex];
  if (!slot) {
    TqcCustomDataController* dc = DataController();
    TqcRowInfo info = dc && AIndex < dc->GetRowCount() ? dc->GetRowInfo(AIndex) : TqcRowInfo();
    try {
      slot.reset(GetRecordClass(info)(this, AIndex, info));
    } catch (...) {
      FRecords.erase(AIndex);
      throw;
    }
    if (FRecords.size() > qcGridViewDataDetail::kMadeRecordsKept && !FReleasePosted) {
      // freed later, from the site's message loop: a caller up the stack may
      // hold any record made so far
      TqcCustomGridTableView* view = GridView();
      TqcGridSite* site = view ? view->Site() : nullptr;
      if (site && site->HandleAllocated()) {
        PostMessage(site->Handle(), QCM_GRIDRELEASERECORDS);
        FReleasePosted = true;
      }
    }
  }
  return slot.get();
}

void TqcCustomGridTableViewData::ReleaseUnusedRecords() {
  FReleasePosted = false;
  TqcCustomGridTableView* view = GridView();
  if (!view || FRecords.size() <= qcGridViewDataDetail::kMadeRecordsKept) return;
  // Only between whole messages: not from a message loop that a site's
  // handler runs (a popup menu, a drag, a dialog), not while the mouse is
  // captured or a value edited, not inside an update of the data; the next
  // record made asks again.
  TqcCustomDataController* dc = DataController();
  TqcCustomGridTableController* controller = view->TableController();
  if (TqcGridSite::HandlerDepth() > 1 || GetCapture() || (dc && dc->LockCount() > 0) ||
      (controller && controller->IsEditing()))
    return;
  int focused = dc && !dc->IsNewItemRowFocused() ? dc->GetFocusedRowIndex() : -1;
  const TqcCustomGridRecord* highlighted = controller ? controller->DragHighlightedRecord() : nullptr;
  for (auto it = FRecords.begin(); it != FRecords.end();) {
    const TqcCustomGridRecord* record = it->second.get();
    bool used = record->HasViewInfo() || record->Index() == focused || record == FEditingRecord || record == highlighted;
    if (used) ++it;
    else it = FRecords.erase(it);
  }
  // a row's measures go with its record: they are taken again with it
  auto* cache = dynamic_cast<TqcCustomGridTableViewInfoCache*>(view->ViewInfoCache());
  if (cache) cache->ReleaseItems([this](int AIndex) { return IsRecordMade(AIndex); });
}

TqcCustomGridRecord* TqcCustomGridTableViewData::GetRecordByIndex(int AIndex) {
  return IsRecordIndexValid(AIndex) ? Records(AIndex) : nullptr;
}

TqcCustomGridRecord* TqcCustomGridTableViewData::GetRecordByRecordIndex(int ARecordIndex) {
  TqcCustomDataController* dc = DataController();
  if (!dc) return nullptr;
  if (HasNewItemRecord() && FNewItemRecord && ARecordIndex == qcGridViewDataDetail::NewItemRowRecordIndex(dc))
    return FNewItemRecord.get();
  if (ARecordIndex < 0 || ARecordIndex >= dc->GetRecordCount()) return nullptr;
  return GetRecordByIndex(dc->GetRowIndexByRecordIndex(ARecordIndex, false));
}

void TqcCustomGridTableViewData::Collapse(bool ARecursive) {
  for (int i = RecordCount() - 1; i >= 0; --i)
    if (i < RecordCount()) Records(i)->Collapse(ARecursive);
}

void TqcCustomGridTableViewData::Expand(bool ARecursive) {
  // expanding adds rows: the count is read again each time
  for (int i = 0; i < RecordCount(); ++i) Records(i)->Expand(ARecursive);
}

void TqcCustomGridTableViewData::RefreshRecordsInfo() {
  if (FNewItemRecord) FNewItemRecord->RefreshRecordInfo();
  for (auto& made : FRecords) made.second->RefreshRecordInfo();
  RefreshEditingRecord();
}

void TqcCustomGridTableViewData::ShiftRecords(int ADelta, std::vector<std::unique_ptr<TqcCustomGridRecord>>& ALeft) {
  // The records' nodes are taken out and put back under their new indexes:
  // a shift happens at every scroll of a grid-mode window, and no node is
  // allocated or freed for the records that stay.
  using Node = decltype(FRecords)::node_type;
  std::vector<Node> nodes;
  nodes.reserve(FRecords.size());
  while (!FRecords.empty()) nodes.push_back(FRecords.extract(FRecords.begin()));
  for (Node& node : nodes) {
    int to = node.key() - ADelta;
    if (to >= 0 && to < FRecordCount) {
      node.mapped()->FIndex = to;
      node.key() = to;
      FRecords.insert(std::move(node));
    } else {
      ALeft.push_back(std::move(node.mapped()));
    }
  }
  RefreshRecordsInfo();
}

void TqcCustomGridTableViewData::CheckNewItemRecord() {
  FNewItemRecord.reset();
  if (HasNewItemRecord()) {
    TqcRowInfo info;
    if (TqcCustomDataController* dc = DataController()) info.RecordIndex = qcGridViewDataDetail::NewItemRowRecordIndex(dc);
    FNewItemRecord.reset(GetNewItemRecordClass()(this, -1, info));
  }
}

void TqcCustomGridTableViewData::RefreshEditingRecord() {
  TqcCustomDataController* dc = DataController();
  FEditingRecord = nullptr;
  if (!dc || !dc->Provider()->IsEditing()) return;
  FEditingRecord = GetRecordByRecordIndex(dc->Provider()->EditingRecordIndex());
}

// ---------------------------------------------------------------- rows of the table view

TqcCustomGridRecordViewInfoClass TqcGridDataRow::GetViewInfoClass() {
  return [](TqcCustomGridRecordsViewInfo* ARecords, TqcCustomGridRecord* ARecord) -> TqcCustomGridRecordViewInfo* {
    return new TqcGridDataRowViewInfo(ARecords, ARecord);
  };
}

TqcCustomGridRecordViewInfoClass TqcGridNewItemRow::GetViewInfoClass() {
  return [](TqcCustomGridRecordsViewInfo* ARecords, TqcCustomGridRecord* ARecord) -> TqcCustomGridRecordViewInfo* {
    return new TqcGridNewItemRowViewInfo(ARecords, ARecord);
  };
}

// master rows

void TqcGridMasterDataRow::Collapse(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (!dc) return;
  if (ARecursive && GetExpanded())
    for (int i = 0; i < DetailGridViewCount(); ++i)
      if (auto* detail = dynamic_cast<TqcCustomGridTableView*>(DetailGridViews(i)))
        if (detail->ViewData()) detail->ViewData()->Collapse(true);
  dc->ChangeDetailExpanding(RecordIndex(), false);
}

void TqcGridMasterDataRow::Expand(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (!dc) return;
  int recordIndex = RecordIndex();
  TqcCustomGridTableViewData* data = ViewData();
  if (!dc->ChangeDetailExpanding(recordIndex, true)) return;
  // the rows may have been rebuilt meanwhile: this record may be gone
  TqcCustomGridRecord* current = data->GetRecordByRecordIndex(recordIndex);
  if (current == this) {
    if (ARecursive && GetExpanded())
      for (int i = 0; i < DetailGridViewCount(); ++i)
        if (auto* detail = dynamic_cast<TqcCustomGridTableView*>(DetailGridViews(i)))
          if (detail->ViewData()) detail->ViewData()->Expand(true);
  } else if (current) {
    current->Expand(ARecursive);
  }
}

bool TqcGridMasterDataRow::GetExpandable() {
  if (qcGridRowsOptions(GridView())->ExpandButtonsForEmptyDetails()) return true;
  return HasChildren() || GetExpanded();
}

bool TqcGridMasterDataRow::GetExpanded() {
  TqcCustomDataController* dc = DataController();
  return dc && IsData() && dc->GetDetailExpanding(RecordIndex());
}

bool TqcGridMasterDataRow::ExpandOnDblClick() {
  return GetExpandable() && qcGridRowsOptions(GridView())->ExpandMasterRowOnDblClick();
}

bool TqcGridMasterDataRow::HasChildren() {
  TqcCustomDataController* dc = DataController();
  TqcGridLevel* level = GridView() ? GridView()->Level() : nullptr;
  if (!dc || !level || !IsData()) return false;
  for (int i = 0; i < level->Count(); ++i)
    if (dc->HasDetailChildren(RecordIndex(), i)) return true;
  return false;
}

int TqcGridMasterDataRow::ActiveDetailIndex() {
  TqcCustomDataController* dc = DataController();
  TqcCustomGridTableView* view = GridView();
  TqcGridLevel* level = view ? view->Level() : nullptr;
  if (!dc || !level || !IsData()) return -1;
  int index = dc->GetDetailActiveRelationIndex(RecordIndex());
  if (index >= 0 && index < level->Count() && !(view->ComponentState() & csLoading) && level->Items(index)->VisibleIndex() < 0 &&
      level->VisibleCount() > 0) {
    index = level->VisibleItems(0)->Index();
    view->BeginUpdate();
    try {
      dc->ChangeDetailActiveRelationIndex(RecordIndex(), index);
    } catch (...) {
      view->EndUpdate();
      throw;
    }
    view->EndUpdate();
  }
  return index;
}

TqcCustomGridView* TqcGridMasterDataRow::ActiveDetailGridView() {
  int index = ActiveDetailIndex();
  return index < 0 ? nullptr : DetailGridViews(index);
}

int TqcGridMasterDataRow::DetailGridViewCount() {
  TqcGridLevel* level = GridView() ? GridView()->Level() : nullptr;
  return level ? level->Count() : 0;
}

TqcCustomGridView* TqcGridMasterDataRow::DetailGridViews(int AIndex) {
  TqcCustomDataController* dc = DataController();
  if (!dc || !IsData() || AIndex < 0 || AIndex >= DetailGridViewCount()) return nullptr;
  auto* link = dynamic_cast<IqcGridDataController*>(dc->GetDetailDataController(RecordIndex(), AIndex));
  return link ? link->GetGridView() : nullptr;
}

bool TqcGridMasterDataRow::DetailGridViewExists() {
  TqcCustomDataController* dc = DataController();
  if (!dc || !IsData()) return false;
  int index = ActiveDetailIndex();
  return index >= 0 && dc->HasDetailDataController(RecordIndex(), index);
}

TqcCustomGridRecord* TqcGridMasterDataRow::GetFirstFocusableChild() {
  if (!GetExpanded()) return nullptr;
  auto* detail = dynamic_cast<TqcCustomGridTableView*>(ActiveDetailGridView());
  if (!detail || !detail->ViewData() || !detail->TableController()) return nullptr;
  TqcCustomGridTableViewData* data = detail->ViewData();
  if (data->NewItemRecord()) return data->NewItemRecord();
  for (int i = 0; i < data->RecordCount(); ++i)
    if (data->Records(i)->CanFocus()) return data->Records(i);
  return nullptr;
}

TqcCustomGridRecord* TqcGridMasterDataRow::GetLastFocusableChild(bool ARecursive) {
  if (!GetExpanded()) return nullptr;
  auto* detail = dynamic_cast<TqcCustomGridTableView*>(ActiveDetailGridView());
  if (!detail || !detail->ViewData()) return nullptr;
  TqcCustomGridTableViewData* data = detail->ViewData();
  TqcCustomGridRecord* result = nullptr;
  for (int i = data->RecordCount() - 1; i >= 0 && !result; --i)
    if (data->Records(i)->CanFocus()) result = data->Records(i);
  if (!result) return data->NewItemRecord();
  if (ARecursive)
    if (TqcCustomGridRecord* child = result->GetLastFocusableChild(true)) result = child;
  return result;
}

TqcCustomGridRecordViewInfoClass TqcGridMasterDataRow::GetViewInfoClass() {
  return [](TqcCustomGridRecordsViewInfo* ARecords, TqcCustomGridRecord* ARecord) -> TqcCustomGridRecordViewInfo* {
    return new TqcGridMasterDataRowViewInfo(ARecords, ARecord);
  };
}

// group rows

void TqcGridGroupRow::Collapse(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (dc && Index() >= 0 && Index() < dc->GetRowCount()) dc->ChangeExpanding(Index(), false, ARecursive);
}

void TqcGridGroupRow::Expand(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (dc && Index() >= 0 && Index() < dc->GetRowCount()) dc->ChangeExpanding(Index(), true, ARecursive);
}

bool TqcGridGroupRow::IsGroupLevel() {
  TqcCustomDataController* dc = DataController();
  return dc && dc->GetGroupingItemCount() > Level();
}

void TqcGridGroupRow::KeyDown(Word& Key, TShiftState Shift) {
  TqcCustomGridRow::KeyDown(Key, Shift);
  if (Key == VK_MULTIPLY) {
    Expand(true);
    Key = 0;
  }
}

TqcCustomGridRecordViewInfoClass TqcGridGroupRow::GetViewInfoClass() {
  return [](TqcCustomGridRecordsViewInfo* ARecords, TqcCustomGridRecord* ARecord) -> TqcCustomGridRecordViewInfo* {
    return new TqcGridGroupRowViewInfo(ARecords, ARecord);
  };
}

TqcCustomGridTableItem* TqcGridGroupRow::GroupedItem() {
  TqcCustomDataController* dc = DataController();
  TqcCustomGridTableView* view = GridView();
  if (!dc || !view) return nullptr;
  int itemIndex = dc->GetGroupingItemIndex(Level());
  return itemIndex >= 0 && itemIndex < view->ItemCount() ? view->Items(itemIndex) : nullptr;
}

String TqcGridGroupRow::DisplayCaption() {
  TqcCustomGridTableItem* item = GroupedItem();
  String value;
  if (item) GetDisplayText(item->Index(), value);
  String result = (item ? item->Caption() : String()) + " : " + value;
  TqcCustomDataController* dc = DataController();
  if (dc && Index() >= 0 && Index() < dc->GetRowCount()) {
    String summary = dc->Summary()->GetGroupSummaryText(Index());
    if (!summary.empty()) result += " " + summary;
  }
  return result;
}

// ---------------------------------------------------------------- options

namespace qcGridViewDataDetail {
// What a view without its own answers has: the options' defaults.
IqcGridTableRowsOptions& DefaultRowsOptions() {
  static IqcGridTableRowsOptions options;
  return options;
}
}  // namespace qcGridViewDataDetail

IqcGridTableRowsOptions* TqcCustomGridView::RowsOptions() { return dynamic_cast<IqcGridTableRowsOptions*>(this); }

IqcGridTableRowsOptions* qcGridRowsOptions(TqcCustomGridView* AView) {
  if (IqcGridTableRowsOptions* options = AView ? AView->RowsOptions() : nullptr) return options;
  return &qcGridViewDataDetail::DefaultRowsOptions();
}

// ---------------------------------------------------------------- the table view's view data

TqcCustomGridRecordClass TqcGridViewData::GetRecordClass(const TqcRowInfo& ARowInfo) {
  TqcCustomDataController* dc = DataController();
  if (dc && ARowInfo.Level < dc->GetGroupingItemCount()) return qcGridRecordClass<TqcGridGroupRow>();
  if (HasDetailLevels()) return qcGridRecordClass<TqcGridMasterDataRow>();
  return qcGridRecordClass<TqcGridDataRow>();
}

TqcCustomGridRecordClass TqcGridViewData::GetNewItemRecordClass() { return qcGridRecordClass<TqcGridNewItemRow>(); }

bool TqcGridViewData::HasNewItemRecord() { return qcGridRowsOptions(GridView())->NewItemRow(); }

bool TqcGridViewData::HasDetailLevels() const {
  TqcGridLevel* level = GridView() ? GridView()->Level() : nullptr;
  return level && level->Count() > 0;
}

void TqcGridViewData::Collapse(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (HasDetailLevels() || !dc) {
    TqcCustomGridTableViewData::Collapse(ARecursive);
    return;
  }
  dc->BeginUpdate();
  try {
    dc->FullCollapse();
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
}

void TqcGridViewData::Expand(bool ARecursive) {
  TqcCustomDataController* dc = DataController();
  if (HasDetailLevels() || !dc) {
    TqcCustomGridTableViewData::Expand(ARecursive);
    return;
  }
  dc->BeginUpdate();
  try {
    dc->FullExpand();
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
}

// ---------------------------------------------------------------- cells

TqcGridTableCellViewInfo::TqcGridTableCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo)
    : TqcCustomGridViewCellViewInfo(ARecordViewInfo->GridViewInfo()), FRecordViewInfo(ARecordViewInfo) {}

TqcCustomGridRecord* TqcGridTableCellViewInfo::GridRecord() const { return FRecordViewInfo->GridRecord(); }

TqcCustomGridRecordsViewInfo* TqcGridTableCellViewInfo::RecordsViewInfo() const {
  return FRecordViewInfo->RecordsViewInfo();
}

TqcCustomGridTableView* TqcGridTableCellViewInfo::TableView() const {
  return static_cast<TqcCustomGridTableView*>(GridView());
}

TqcCustomGridTableController* TqcGridTableCellViewInfo::TableController() const {
  TqcCustomGridTableView* view = TableView();
  return view ? view->TableController() : nullptr;
}

TqcCustomGridHitTestClass TqcGridTableCellViewInfo::GetHitTestClass() { return qcHitTestClass<TqcGridRecordHitTest>(); }

void TqcGridTableCellViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest)) hit->SetGridRecord(GridRecord());
}

void TqcGridTableCellViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  // the record's own press first (its expand button); the layout may not be
  // made anew meanwhile, or this cell would be gone
  TqcCustomGridTableViewInfo* viewInfo = TableView() ? TableView()->ViewInfo() : nullptr;
  if (viewInfo) viewInfo->LockRecordsDrawing();
  try {
    FRecordViewInfo->MouseDown(AHitTest, Button, Shift);
  } catch (...) {
    if (viewInfo) viewInfo->UnlockRecordsDrawing();
    throw;
  }
  if (viewInfo) viewInfo->UnlockRecordsDrawing();
  TqcCustomGridViewCellViewInfo::MouseDown(AHitTest, Button, Shift);
}

void TqcGridTableCellViewInfo::Calculate(int ALeft, int ATop, int AWidth, int AHeight) {
  FSelectedCalculated = false;
  ParamsCalculated = false;
  TqcCustomGridViewCellViewInfo::Calculate(ALeft, ATop, AWidth, AHeight);
}

bool TqcGridTableCellViewInfo::Selected() {
  if (!FSelectedCalculated) {
    FSelected = CalculateSelected();
    FSelectedCalculated = true;
  }
  return FSelected;
}

// data cells

namespace qcGridViewDataDetail {
// Bad values (huge texts, NUL, broken encodings) are drawn as they are; the
// cell clips them. Only the editor kinds that draw a value get it.
// AText is AViewData as a text editor's, null for other editors: the caller
// casts once per cell rather than once per step.
void PutValue(TqcCustomEditViewData* AViewData, TqcCustomTextEditViewData* AText, TqcCanvas* ACanvas,
              const Variant& AValue, TqcCustomEditViewInfo* AViewInfo) {
  if (AText) {
    AText->EditValueToDrawValue(ACanvas, AValue, AViewInfo);
  } else if (auto* check = qcGridCastLikely<TqcCustomCheckBoxViewData, TqcCustomCheckBoxViewData>(AViewData)) {
    check->EditValue = AValue;
  }
}

// The text editors' view data most cells have: these turn an edit value into
// their text in no way of their own.
bool IsCommonTextViewData(const std::type_info& AType) {
  return AType == typeid(TqcCustomTextEditViewData) || AType == typeid(TqcCustomDropDownEditViewData) ||
         AType == typeid(TqcCustomComboBoxViewData);
}

// AViewData as a text editor's. Most cells' editors are of a few classes,
// told by their exact type before the hierarchy is walked.
TqcCustomTextEditViewData* AsTextViewData(TqcCustomEditViewData* AViewData) {
  if (!AViewData) return nullptr;
  const std::type_info& type = typeid(*AViewData);
  if (IsCommonTextViewData(type)) return static_cast<TqcCustomTextEditViewData*>(AViewData);
  if (type == typeid(TqcCustomCheckBoxViewData)) return nullptr;
  return dynamic_cast<TqcCustomTextEditViewData*>(AViewData);
}

// The view data whose Calculate reads no text of its view info while it lays
// out a single line (and that turn an edit value into their text in no way of
// their own): the text put before the calculation would only be put again after it.
bool CalculatesWithoutText(TqcCustomTextEditViewData* AText) {
  return AText && !AText->MultiLine && IsCommonTextViewData(typeid(*AText));
}

// ACellProperties and ACellLookup: the cell's properties and whether they are
// a lookup editor's, known since the cell was made (the view data's are the
// cell's as a rule; others are looked at here).
bool TakesDisplayText(TqcCustomEditViewData* AViewData, TqcCustomEditProperties* ACellProperties, bool ACellLookup) {
  if (!AsTextViewData(AViewData)) return false;
  // A lookup editor's value is a key: it shows the text of the key itself.
  TqcCustomEditProperties* properties = AViewData->Properties();
  if (properties && properties == ACellProperties) return !ACellLookup;
  return !dynamic_cast<TqcCustomLookupEditProperties*>(properties);
}

// Widths and heights stay within what a layout can add up.
constexpr int kMaxExtent = 100000;
int Clamp(int AValue) { return std::clamp(AValue, 0, kMaxExtent); }
}  // namespace qcGridViewDataDetail

TqcGridTableDataCellViewInfo::TqcGridTableDataCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo,
                                                           TqcCustomGridTableItem* AItem)
    : TqcGridTableCellViewInfo(ARecordViewInfo), FItem(AItem) {
  FItem->AddCellViewInfo(this);
  FProperties = FItem->GetProperties(GridRecord());
  if (FProperties) {
    FLookupProperties = dynamic_cast<TqcCustomLookupEditProperties*>(FProperties) != nullptr;
    FItem->InitProperties(FProperties);
    TqcContainerViewInfoClass cls = FProperties->GetViewInfoClass();
    std::unique_ptr<TqcContainerViewInfo> info(cls ? cls() : nullptr);
    // cells are made for every row that comes into view; most show text
    if (auto* edit = qcGridCastLikely<TqcCustomEditViewInfo, TqcCustomTextEditViewInfo>(info.get())) {
      info.release();
      FEditViewInfo.reset(edit);
      FTextEditViewInfo = qcGridCastLikely<TqcCustomTextEditViewInfo, TqcCustomTextEditViewInfo>(edit);
    }
  }
  FEditStyle = FItem->AcquireEditStyle();
}

TqcGridTableDataCellViewInfo::~TqcGridTableDataCellViewInfo() {
  FPrivateViewData.reset();
  if (FItem) {
    FItem->RemoveCellViewInfo(this);
    TqcCustomGridTableView* view = TableView();
    if (FEditStyle && !(view && view->IsDestroying())) FItem->ReleaseEditStyle();
  }
}

void TqcGridTableDataCellViewInfo::ForgetItem() {
  // the item freed its style, properties and view data with it
  FItem = nullptr;
  FProperties = nullptr;
  FEditStyle = nullptr;
  FPrivateViewData.reset();
  FTextEditViewInfo = nullptr;
  FEditViewInfo.reset();
}

TqcCustomEditViewData* TqcGridTableDataCellViewInfo::EditViewData() {
  if (!FItem || !FProperties) return nullptr;
  if (!FItem->OnGetProperties && FItem->SharedViewData()) return FItem->SharedViewData();
  if (!FPrivateViewData) FPrivateViewData.reset(FProperties->CreateViewData(FEditStyle, true));
  return FPrivateViewData.get();
}

Variant TqcGridTableDataCellViewInfo::GetValue() {
  TqcCustomGridRecord* record = GridRecord();
  if (!record || !FItem) return Variant::Null();
  TqcCustomEditViewData* data = EditViewData();
  if (data && qcGridViewDataDetail::TakesDisplayText(data, FProperties, FLookupProperties)) {
    String text;
    record->GetDisplayText(FItem->Index(), text);
    return Variant(text);
  }
  Variant value;
  record->GetValue(FItem->Index(), value);
  return value;
}

TRect TqcGridTableDataCellViewInfo::GetEditBounds() {
  TRect r = GetContentBounds();
  InflateRect(r, -1, -1);
  if (FItem && FItem->CanScroll()) {
    TRect client = GridViewInfo()->GetClientBounds();
    r.Right = std::min(r.Right, client.Right);
    r.Bottom = std::min(r.Bottom, client.Bottom);
  }
  return r;
}

bool TqcGridTableDataCellViewInfo::CanShowEditOnMouseDown() {
  if (GetShowEditButtons()) return true;
  if (!FProperties || !(FProperties->GetSupportedOperations() & esoActivateByMouse)) return false;
  TqcCustomGridTableView* view = TableView();
  return view && view->OptionsBehavior()->ImmediateEditor() ? true : IsFocusedCell();
}

bool TqcGridTableDataCellViewInfo::CustomDraw(TqcCanvas* ACanvas) {
  bool done = false;
  if (!FItem) return false;
  FItem->DoCustomDrawCell(ACanvas, this, done);
  if (!done && TableView()) TableView()->DoCustomDrawCell(ACanvas, this, done);
  return done;
}

int TqcGridTableDataCellViewInfo::GetMaxLineCount() {
  TqcCustomGridTableView* view = TableView();
  return view ? view->OptionsView()->CellTextMaxLineCount() : 0;
}

int TqcGridTableDataCellViewInfo::CalculateHeight() {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  TqcCustomGridTableView* view = TableView();
  if (!FItem || !canvas) return 0;
  bool autoHeight = FItem->CanAutoHeight() && view && view->OptionsView()->CellAutoHeight();
  if (autoHeight) InitItemStyle();
  TqcCustomEditViewData* data = autoHeight ? EditViewData() : nullptr;
  if (!data) return qcGridViewDataDetail::Clamp(FItem->GetDefaultCellHeight(canvas, Params.Font));
  if (auto* text = dynamic_cast<TqcCustomTextEditViewData*>(data)) text->MultiLine = true;
  TqcEditSizeProperties size;
  TRect edit = GetEditBounds();
  size.Width = edit.Width() + 2;
  size.MaxWidth = size.Width;
  size.MaxLineCount = GetMaxLineCount();
  TSize needed = data->GetEditSize(canvas, GetValue(), size);
  return needed.cy != 0 ? qcGridViewDataDetail::Clamp(needed.cy + 2) : 0;
}

bool TqcGridTableDataCellViewInfo::IsFocusedCell() {
  TqcCustomGridTableView* view = TableView();
  TqcCustomGridRecord* record = GridRecord();
  return view && record && FItem && view->GetFocusedItem() == FItem && view->DrawRecordFocused(record) &&
         FItem->GetFocusedCellViewInfo() == this;
}

bool TqcGridTableDataCellViewInfo::GetShowEditButtons() {
  TqcCustomGridRecord* record = GridRecord();
  return FItem && FItem->ShowButtons(record && record->DrawFocused());
}

void TqcGridTableDataCellViewInfo::TransferParamsToCanvas(TqcCanvas* ACanvas) {
  if (!FEditViewInfo) return;
  FEditViewInfo->SetBackgroundColor(Params.Color);
  if (auto* text = FTextEditViewInfo) {
    text->Font = Params.Font ? Params.Font : &ACanvas->GetFont();
    text->TextColor = Params.TextColor;
  }
}

void TqcGridTableDataCellViewInfo::TransferParamsFromCanvas(TqcCanvas* ACanvas) {
  if (!FEditViewInfo) return;
  ACanvas->SetBrushColor(FEditViewInfo->BackgroundColor());
  if (auto* text = FTextEditViewInfo)
    if (text->Font) ACanvas->SetFont(text->Font);
}

void TqcGridTableDataCellViewInfo::InitEditViewInfo() {
  if (!FEditViewInfo) return;
  FEditViewInfo->SetBackgroundColor(Params.Color);
  if (auto* text = FTextEditViewInfo) {
    // the style the view data measured with lives only while records are
    // laid out: the cell's own font stays
    text->Font = Params.Font;
    text->TextColor = Params.TextColor;
  }
}

void TqcGridTableDataCellViewInfo::DoCalculate() {
  TqcGridTableCellViewInfo::DoCalculate();
  if (!FItem) return;
  CalculateEditViewInfo();
  // the in-place editor follows its cell when the cell is laid out alone; a
  // calculation of all records moves it once at its end
  TqcCustomGridTableController* controller = TableController();
  if (!RecordsViewInfo()->IsLayingOut() && controller &&
      controller->EditingController()->EditingItem() == FItem && FItem->GetFocusedCellViewInfo() == this)
    controller->EditingController()->UpdateEditPosition();
}

void TqcGridTableDataCellViewInfo::InitItemStyle() {
  // a style in direct access holds the font it is given, here the view's own:
  // the text colour goes to the editor's view info instead, so the view's
  // font never changes (that would lay the view out again mid-layout)
  TqcViewParams params = Params;
  params.TextColor = clDefault;
  FItem->InitStyle(FEditStyle, params, GridRecord() && GridRecord()->DrawFocused());
}

void TqcGridTableDataCellViewInfo::CalculateEditViewInfo() {
  DisplayText.clear();
  if (!FEditViewInfo) return;
  // the style first: the item may drop its shared view data when its style changes
  InitItemStyle();
  TqcCustomEditViewData* data = EditViewData();
  if (!data) return;
  TqcCustomGridTableView* view = TableView();
  auto* text = qcGridViewDataDetail::AsTextViewData(data);
  if (text) {
    text->MultiLine = view && view->OptionsView()->CellAutoHeight() && FItem->CanAutoHeight();
    text->Selected = false;
  }
  // a disabled view's editors draw disabled (check boxes greyed, buttons disabled)
  data->Enabled = qcGridSiteEnabled(GridViewInfo());
  TqcCanvas* canvas = GetCanvas();
  Variant value = GetValue();
  // the value's text is made once where the calculation does not read it
  if (!qcGridViewDataDetail::CalculatesWithoutText(text))
    qcGridViewDataDetail::PutValue(data, text, canvas, value, FEditViewInfo.get());
  data->Calculate(canvas, GetEditBounds(), GridViewInfo()->MousePos, mbLeft, 0, FEditViewInfo.get(), false);
  qcGridViewDataDetail::PutValue(data, text, canvas, value, FEditViewInfo.get());
  InitEditViewInfo();
  if (FTextEditViewInfo) DisplayText = FTextEditViewInfo->Text;
}

void TqcGridTableDataCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcCustomGridTableView* view = TableView();
  if (!view || !FItem) {
    TqcGridTableCellViewInfo::GetViewParams(AParams);
    return;
  }
  view->Styles()->GetDataCellParams(GridRecord(), FItem, AParams, true, this);
  if (AParams.Color == clDefault) AParams.Color = LookAndFeelPainter()->DefaultContentColor();
  if (AParams.TextColor == clDefault) AParams.TextColor = LookAndFeelPainter()->DefaultContentTextColor();
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
  if (!AParams.Font) AParams.Font = GetControl() ? &GetControl()->Font() : nullptr;
}

TqcBorders TqcGridTableDataCellViewInfo::GetBorders() {
  IqcGridTableRowsOptions* options = qcGridRowsOptions(GridView());
  TqcBorders result = 0;
  if (options->VertGridLines()) result |= qcBorderBit(bRight);
  if (options->HorzGridLines()) result |= qcBorderBit(bBottom);
  TqcCustomGridRecordsViewInfo* records = RecordsViewInfo();
  return records ? records->GetCellBorders(this, result) : result;
}

TColor TqcGridTableDataCellViewInfo::BorderColor(TqcBorder ASide) {
  (void)ASide;
  TColor color = qcGridRowsOptions(GridView())->GridLineColor();
  return color == clDefault ? LookAndFeelPainter()->DefaultGridLineColor() : color;
}

bool TqcGridTableDataCellViewInfo::CalculateSelected() {
  TqcCustomGridTableView* view = TableView();
  return view && GridRecord() && FItem && view->DrawSelection(GridRecord(), FItem, this, false);
}

TqcCustomGridHitTestClass TqcGridTableDataCellViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridRecordCellHitTest>();
}

void TqcGridTableDataCellViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcGridTableCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridRecordCellHitTest*>(AHitTest)) hit->Item = FItem;
}

TqcCustomGridCellPainterClass TqcGridTableDataCellViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcGridTableDataCellPainter(C, V);
  };
}

void TqcGridTableDataCellViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  // Both answers belong to the cell as it was before the press: the press
  // focuses the record and the item, which changes them. The controller
  // takes them once it has focused what the press focuses, and shows the
  // editor then.
  FWasFocusedAtMouseDown = IsFocusedCell();
  FEditOnPress = CanShowEditOnMouseDown();
  FPressOnEditButton = false;
  if (AHitTest && FEditViewInfo && GetShowEditButtons())
    for (int i = 0; i < FEditViewInfo->ButtonCount() && !FPressOnEditButton; ++i)
      FPressOnEditButton = PtInRect(FEditViewInfo->Buttons(i)->Bounds, AHitTest->Pos);
  TqcGridTableCellViewInfo::MouseDown(AHitTest, Button, Shift);
}

bool TqcGridTableDataCellViewInfo::TakeEditOnPress(bool& AOnEditButton) {
  bool result = FEditOnPress;
  AOnEditButton = FPressOnEditButton;
  FEditOnPress = FPressOnEditButton = false;
  return result;
}

void TqcGridTableDataCellViewInfo::MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  TqcGridTableCellViewInfo::MouseUp(AHitTest, Button, Shift);
  TqcCustomGridTableView* view = TableView();
  if (!view) return;
  if (view->DoCellClick(this, Button, Shift)) return;
  if (Button != mbLeft || (Shift & (ssShift | ssCtrl)) || !IsFocusedCell()) return;
  TqcCustomGridTableController* controller = TableController();
  if (!controller || controller->EditingController()->IsEditing()) return;
  // the controller starts its delayed editing for a second click; an
  // immediate editor opens on the first
  if (FItem && view->OptionsBehavior()->ImmediateEditor() && CanShowEditOnMouseDown() && FItem->CanEdit())
    controller->EditingController()->ShowEdit(FItem);
}

void TqcGridTableDataCellViewInfo::Offset(int DX, int DY) {
  TqcGridTableCellViewInfo::Offset(DX, DY);
  if (FEditViewInfo) FEditViewInfo->Offset(DX, DY);
}

bool TqcGridTableDataCellViewInfo::NeedsHint(const TPoint& P, String& AText, TRect& ATextBounds, TFont*& AFont,
                                             bool& AMultiLine) {
  TqcCustomGridTableView* view = TableView();
  if (!view || !view->OptionsBehavior()->CellHints() || DisplayText.empty()) return false;
  auto* text = FTextEditViewInfo;
  if (!text || !PtInRect(Bounds, P)) return false;
  TqcCanvas* canvas = GetCanvas();
  if (!canvas) return false;
  if (Params.Font) canvas->SetFont(Params.Font);
  if (canvas->TextWidth(DisplayText) <= text->TextRect.Width()) return false;
  AText = GetHintText();
  ATextBounds = text->TextRect;
  AFont = Params.Font;
  AMultiLine = false;
  return true;
}

void TqcGridTableDataCellViewInfo::PrepareEdit(TqcCustomEdit* AEdit) {
  if (!AEdit) return;
  CalculateParams();
  if (TqcCustomEditStyle* style = AEdit->EditStyle()) {
    if (Params.Font) style->SetFont(Params.Font);
    if (Params.Color != clDefault) style->SetColor(Params.Color);
    // the editor's font is its own copy: it takes the cell's text colour, so an
    // editor in a selected row (and the popup it opens, which takes the
    // editor's font and colour) shows the row's text colour on the row's colour
    if (Params.TextColor != clDefault && style->Font()) style->Font()->SetColor(Params.TextColor);
  }
}

// ---------------------------------------------------------------- records' layout

TqcCustomGridRecordViewInfo::TqcCustomGridRecordViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                         TqcCustomGridRecord* ARecord)
    : TqcCustomGridViewCellViewInfo(ARecordsViewInfo->GridViewInfo()), FRecordsViewInfo(ARecordsViewInfo),
      FRecord(ARecord) {
  if (FRecord && !FRecord->ViewInfo()) {
    FRecord->SetViewInfo(this);
    FIsRecordViewInfoAssigned = true;
  }
}

TqcCustomGridRecordViewInfo::~TqcCustomGridRecordViewInfo() {
  if (FRecord && FIsRecordViewInfoAssigned && FRecord->ViewInfo() == this) FRecord->SetViewInfo(nullptr);
}

TqcCustomGridTableView* TqcCustomGridRecordViewInfo::TableView() const {
  return static_cast<TqcCustomGridTableView*>(GridView());
}

void TqcCustomGridRecordViewInfo::Recalculate() {
  if (!Calculated) return;
  TqcGridRecordsCalculation calculation(FRecordsViewInfo);
  Calculate(Bounds);
}

TqcCustomGridHitTestClass TqcCustomGridRecordViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridRecordHitTest>();
}

void TqcCustomGridRecordViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest)) hit->SetGridRecord(FRecord);
}

TqcCustomGridHitTest* TqcCustomGridRecordViewInfo::GetHitTest(const TPoint& P) {
  if (FRecord && HasExpandButton() && PtInRect(ExpandButtonBounds, P)) {
    TqcCustomGridHitTest* hit = TqcCustomGridHitTest::Instance(qcHitTestClass<TqcGridExpandButtonHitTest>(), P);
    InitHitTest(hit);
    return hit;
  }
  return TqcCustomGridViewCellViewInfo::GetHitTest(P);
}

void TqcCustomGridRecordViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  TqcCustomGridViewCellViewInfo::MouseDown(AHitTest, Button, Shift);
  if (Button == mbLeft && FRecord && AHitTest && AHitTest->HitTestCode() == TqcGridExpandButtonHitTest::kHitTestCode)
    FRecord->SetExpanded(!FRecord->Expanded());
}

TqcCustomGridCellPainterClass TqcCustomGridRecordViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcCustomGridRecordPainter(C, V);
  };
}

int TqcCustomGridRecordViewInfo::Height() {
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  TqcCustomGridTableViewInfoCache* cache = viewInfo ? viewInfo->Cache() : nullptr;
  // the new-item record has no place among the rows: it is measured each time
  bool cached = cache && FRecord && !FRecord->IsNewItemRecord() && FRecord->Index() >= 0;
  if (cached)
    if (TqcCustomGridTableViewInfoCacheItem* item = cache->FindItem(FRecord->Index()); item && item->IsHeightAssigned())
      return item->Height();
  int height = qcGridViewDataDetail::Clamp(CalculateRecordHeight());
  if (cached) cache->GetItem(FRecord->Index())->SetHeight(height);
  return height;
}

bool TqcCustomGridRecordViewInfo::HasExpandButton() {
  if (!FHasExpandButtonCalculated) {
    FHasExpandButton = CalculateHasExpandButton();
    FHasExpandButtonCalculated = true;
  }
  return FHasExpandButton;
}

bool TqcCustomGridRecordViewInfo::CalculateHasExpandButton() { return FRecord && FRecord->GetExpandable(); }

bool TqcCustomGridRecordViewInfo::Expanded() {
  if (!FExpandedCalculated) {
    FExpanded = FRecord && FRecord->Expanded();
    FExpandedCalculated = true;
  }
  return FExpanded;
}

bool TqcCustomGridRecordViewInfo::IsFullyVisible() {
  int index = FRecordsViewInfo->IndexOf(this);
  return index >= 0 && index < FRecordsViewInfo->VisibleCount();
}

TRect TqcCustomGridRecordViewInfo::CalculateExpandButtonBounds(const TRect& R) {
  if (Bounds.IsEmpty()) return TRect();
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  int size = viewInfo ? viewInfo->ExpandButtonSize() : LookAndFeelPainter()->ExpandButtonSize();
  int left = R.Left + FRecordsViewInfo->ExpandButtonLeftOffset();
  int top = (R.Top + R.Bottom - size) / 2;
  return TRect(left, top, left + size, top + size);
}

void TqcCustomGridRecordViewInfo::DoCalculate() {
  FExpandedCalculated = false;
  FHasExpandButtonCalculated = false;
  ExpandButtonBounds = HasExpandButton() ? CalculateExpandButtonBounds(GetExpandButtonAreaBounds()) : TRect();
}

// the records


TqcCustomGridRecordsViewInfo::TqcCustomGridRecordsViewInfo(TqcCustomGridViewInfo* AGridViewInfo)
    : FGridViewInfo(AGridViewInfo) {}

TqcCustomGridRecordsViewInfo::~TqcCustomGridRecordsViewInfo() { FItems.clear(); }

TqcCustomGridTableView* TqcCustomGridRecordsViewInfo::GridView() const {
  return static_cast<TqcCustomGridTableView*>(FGridViewInfo->GridView());
}

TqcCustomGridTableViewData* TqcCustomGridRecordsViewInfo::ViewData() const {
  TqcCustomGridTableView* view = GridView();
  return view ? view->ViewData() : nullptr;
}

int TqcCustomGridRecordsViewInfo::MaxCount() {
  TqcCustomGridTableViewData* data = ViewData();
  if (!data || TopRecordIndex < 0 || data->RecordCount() == 0 || TopRecordIndex >= data->RecordCount()) return 0;
  return ReverseOrder ? TopRecordIndex + 1 : data->RecordCount() - TopRecordIndex;
}

TqcCustomGridRecord* TqcCustomGridRecordsViewInfo::GetRecord(int AIndex) {
  TqcCustomGridTableViewData* data = ViewData();
  if (!data || AIndex < 0 || AIndex >= MaxCount()) return nullptr;
  return data->GetRecordByIndex(ReverseOrder ? TopRecordIndex - AIndex : TopRecordIndex + AIndex);
}

TqcCustomGridRecordViewInfo* TqcCustomGridRecordsViewInfo::Items(int AIndex) {
  if (AIndex < 0 || AIndex >= MaxCount()) return nullptr;
  while (int(FItems.size()) <= AIndex) {
    TqcCustomGridRecord* record = GetRecord(int(FItems.size()));
    TqcCustomGridRecordViewInfoClass cls = record ? record->GetViewInfoClass() : nullptr;
    FItems.emplace_back(cls ? cls(this, record) : nullptr);
  }
  TqcCustomGridRecordViewInfo* item = FItems[size_t(AIndex)].get();
  return item && item->GridRecord() ? item : nullptr;
}

TqcCustomGridRecordViewInfo* TqcCustomGridRecordsViewInfo::GetRealItem(int ARecordIndex) {
  for (int i = 0; i < Count(); ++i) {
    TqcCustomGridRecordViewInfo* item = Items(i);
    if (item && item->GridRecord() && item->GridRecord()->RecordIndex() == ARecordIndex) return item;
  }
  return nullptr;
}

int TqcCustomGridRecordsViewInfo::IndexOf(const TqcCustomGridRecordViewInfo* AItem) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i) == AItem) return i;
  return -1;
}

bool TqcCustomGridRecordsViewInfo::IsDrawingLocked() const {
  if (FDrawingLockCount > 0) return true;
  auto* table = dynamic_cast<TqcCustomGridTableViewInfo*>(FGridViewInfo);
  return table && table->IsRecordsDrawingLocked();
}

void TqcCustomGridRecordsViewInfo::Clear() {
  FItems.clear();
  FVisibleCount = 0;
}

void TqcCustomGridRecordsViewInfo::SetItemsSharedViewData(bool AMake) {
  TqcCustomGridTableView* view = GridView();
  if (!view) return;
  for (int i = 0; i < view->ItemCount(); ++i) {
    TqcCustomGridTableItem* item = view->Items(i);
    if (AMake)
      item->HoldSharedViewData();
    else
      item->DropSharedViewData();
  }
}

void TqcCustomGridRecordsViewInfo::BeginCalculation() {
  if (FCalculationCount++ == 0) SetItemsSharedViewData(true);
}

// The items keep their shared view data after the calculation: a row laid
// out alone (a record edited or posted, one that comes in as the window
// moves) uses what the last calculation made instead of making it again.
void TqcCustomGridRecordsViewInfo::EndCalculation() {
  if (FCalculationCount > 0) --FCalculationCount;
}

bool qcControlEnabledWithParents(TWinControl* AControl) {
  for (TWinControl* control = AControl; control; control = control->Parent())
    if (!control->Enabled()) return false;
  return true;
}

bool qcGridSiteEnabled(TqcCustomGridViewInfo* AViewInfo) {
  return qcControlEnabledWithParents(AViewInfo ? AViewInfo->Site() : nullptr);
}

namespace qcGridViewDataDetail {
// The cell's grid lines (and its record's focus rectangle, drawn over them)
// come from the view's painter in this paint.
bool GridLinesDrawnApart(TqcCustomGridViewCellViewInfo* ACell) {
  auto* layout = dynamic_cast<TqcCustomGridTableViewInfo*>(ACell->GridViewInfo());
  return layout && layout->GridLinesDrawnApart;
}

// The controller hears of the layouts that show records, not of those made
// only to count them (which it asks for itself, from inside its own checks).
TqcCustomGridTableController* LayoutController(TqcCustomGridRecordsViewInfo* ARecords) {
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(ARecords->GridViewInfo());
  if (viewInfo && viewInfo->FirstRecordIndex >= 0) return nullptr;
  TqcCustomGridTableView* view = ARecords->GridView();
  return view ? view->TableController() : nullptr;
}
}  // namespace qcGridViewDataDetail

void TqcCustomGridRecordsViewInfo::BeforeCalculate() {
  if (TqcCustomGridTableController* controller = qcGridViewDataDetail::LayoutController(this))
    controller->BeforeViewInfoCalculate();
  // every record laid out again: the view data is made afresh for it, as
  // for the first layout
  if (FCalculationCount == 0) SetItemsSharedViewData(false);
  BeginCalculation();
}

void TqcCustomGridRecordsViewInfo::AfterCalculate() {
  EndCalculation();
  if (TqcCustomGridTableController* controller = qcGridViewDataDetail::LayoutController(this))
    controller->AfterViewInfoCalculate();
}

void TqcCustomGridRecordsViewInfo::Calculate() {
  // the editing controller looks at the old layout's cell first
  BeforeCalculate();
  Clear();
  bool layingOut = FLayingOut;
  FLayingOut = true;
  try {
    CalculateItems();
  } catch (...) {
    FLayingOut = layingOut;
    AfterCalculate();
    throw;
  }
  FLayingOut = layingOut;
  AfterCalculate();
}

void TqcCustomGridRecordsViewInfo::OffsetItems(int DX, int DY) {
  for (auto& item : FItems)
    if (item) item->Offset(DX, DY);
}

void TqcCustomGridRecordsViewInfo::Offset(int ARecordCountDelta, int DX, int DY) {
  if (ARecordCountDelta == 0) {
    OffsetItems(DX, DY);
    return;
  }
  // the layouts that stay move by the delta; the others are made anew
  TopRecordIndex += ReverseOrder ? -ARecordCountDelta : ARecordCountDelta;
  Calculate();
  AfterOffset();
}

void TqcCustomGridRecordsViewInfo::Paint(TqcCanvas* ACanvas) {
  if (IsDrawingLocked()) return;
  std::unique_ptr<TqcCustomGridRecordsPainter> painter(GetPainterClass()(ACanvas, this));
  painter->Paint();
}

TqcCustomGridRecordsPainterClass TqcCustomGridRecordsViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridRecordsViewInfo* V) { return new TqcCustomGridRecordsPainter(C, V); };
}

TqcCustomGridHitTest* TqcCustomGridRecordsViewInfo::GetHitTest(const TPoint& P) {
  for (int i = 0; i < Count(); ++i)
    if (TqcCustomGridRecordViewInfo* item = Items(i))
      if (TqcCustomGridHitTest* hit = item->GetHitTest(P)) return hit;
  return nullptr;
}

// ---------------------------------------------------------------- the per-record cache

void TqcCustomGridTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  TqcCustomGridViewInfoCacheItem::UnassignValues(AKeepMaster);
  FIsHeightAssigned = false;
}

void TqcCustomGridTableViewInfoCache::Invalidate(bool AKeepMasterCaches) {
  // an empty cache knows nothing: the items of the records are made again
  // when next measured
  FRecordItems.clear();
  TqcCustomGridViewInfoCache::Invalidate(AKeepMasterCaches);
}

TqcCustomGridTableViewInfoCacheItem* TqcCustomGridTableViewInfoCache::GetItem(int AIndex) {
  if (AIndex < 0) return nullptr;
  auto& slot = FRecordItems[AIndex];
  if (!slot) slot.reset(NewItem(AIndex));
  return slot.get();
}

void TqcCustomGridTableViewInfoCache::ReleaseItems(const std::function<bool(int AIndex)>& AKeep) {
  for (auto it = FRecordItems.begin(); it != FRecordItems.end();) {
    if (AKeep(it->first)) ++it;
    else it = FRecordItems.erase(it);
  }
}

TqcCustomGridTableViewInfoCacheItem* TqcCustomGridTableViewInfoCache::FindItem(int AIndex) const {
  auto it = FRecordItems.find(AIndex);
  return it == FRecordItems.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- the view info

TqcCustomGridTableView* TqcCustomGridTableViewInfo::GridView() const {
  return static_cast<TqcCustomGridTableView*>(TqcGridViewHandler::GridView());
}

int TqcCustomGridTableViewInfo::VisibleRecordCount() {
  TqcCustomGridRecordsViewInfo* records = RecordsViewInfo();
  return records ? records->VisibleCount() : 0;
}

int TqcCustomGridTableViewInfo::ExpandButtonSize() const { return LookAndFeelPainter()->ExpandButtonSize(); }

TqcCustomGridTableViewInfoCache* TqcCustomGridTableViewInfo::Cache() const {
  TqcCustomGridView* view = TqcGridViewHandler::GridView();
  return view ? dynamic_cast<TqcCustomGridTableViewInfoCache*>(view->ViewInfoCache()) : nullptr;
}

TqcCustomGridTableViewInfo::~TqcCustomGridTableViewInfo() {
  // the strip's tracking and the buttons' timers go before the view info
  FNavigatorSiteViewInfo.reset();
  FNavigatorViewInfo.reset();
}

TqcNavigatorViewInfo* TqcCustomGridTableViewInfo::NavigatorViewInfo() {
  if (!FNavigatorViewInfo)
    if (auto* owner = dynamic_cast<IqcNavigatorOwner*>(TqcGridViewHandler::GridView()))
      FNavigatorViewInfo = std::make_unique<TqcNavigatorViewInfo>(owner);
  return FNavigatorViewInfo.get();
}

TqcNavigatorSiteViewInfo* TqcCustomGridTableViewInfo::NavigatorSiteViewInfo() {
  if (!FNavigatorSiteViewInfo) FNavigatorSiteViewInfo = std::make_unique<TqcNavigatorSiteViewInfo>(this);
  return FNavigatorSiteViewInfo.get();
}

// ---------------------------------------------------------------- the navigator site

TqcNavigatorSiteViewInfo::TqcNavigatorSiteViewInfo(TqcCustomGridTableViewInfo* AGridViewInfo)
    : TqcCustomGridViewCellViewInfo(AGridViewInfo), FTableViewInfo(AGridViewInfo) {}

TqcNavigatorViewInfo* TqcNavigatorSiteViewInfo::NavigatorViewInfo() const { return FTableViewInfo->NavigatorViewInfo(); }

bool TqcNavigatorSiteViewInfo::Visible() {
  TqcCustomGridTableView* view = FTableViewInfo->GridView();
  return view && view->OptionsView()->Navigator() && NavigatorViewInfo();
}

int TqcNavigatorSiteViewInfo::CalculateWidth() {
  TqcCustomGridTableView* view = FTableViewInfo->GridView();
  TqcNavigatorViewInfo* navigator = NavigatorViewInfo();
  if (!view || !navigator) return 0;
  return qcGridViewDataDetail::Clamp(view->OptionsView()->NavigatorOffset() + navigator->GetMinSize().cx);
}

int TqcNavigatorSiteViewInfo::CalculateHeight() {
  TqcNavigatorViewInfo* navigator = NavigatorViewInfo();
  return navigator ? qcGridViewDataDetail::Clamp(navigator->GetMinSize().cy) : 0;
}

TqcCustomGridHitTestClass TqcNavigatorSiteViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridNavigatorHitTest>();
}

TqcCustomGridCellPainterClass TqcNavigatorSiteViewInfo::GetPainterClass() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* {
    return new TqcNavigatorSitePainter(C, V);
  };
}

void TqcNavigatorSiteViewInfo::DoCalculate() {
  if (TqcNavigatorViewInfo* navigator = NavigatorViewInfo()) {
    // the buttons take the strip's left part; the offset stays free on the right
    TqcCustomGridTableView* view = FTableViewInfo->GridView();
    TRect r = Bounds;
    if (view) r.Right = std::max(r.Left, r.Right - view->OptionsView()->NavigatorOffset());
    navigator->Calculate(r);
    // no button stays hot from before
    navigator->MouseMove(0, -1, -1);
  }
}

void TqcNavigatorSiteViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcCustomGridViewCellViewInfo::GetViewParams(AParams);
  AParams.Color = clBtnFace;
}

void TqcNavigatorSiteViewInfo::MouseDown(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  TqcCustomGridViewCellViewInfo::MouseDown(AHitTest, Button, Shift);
  if (TqcNavigatorViewInfo* navigator = NavigatorViewInfo(); navigator && AHitTest)
    navigator->MouseDown(Button, Shift, AHitTest->Pos.X, AHitTest->Pos.Y);
}

void TqcNavigatorSiteViewInfo::MouseMove(TqcCustomGridHitTest* AHitTest, TShiftState Shift) {
  TqcCustomGridViewCellViewInfo::MouseMove(AHitTest, Shift);
  if (TqcNavigatorViewInfo* navigator = NavigatorViewInfo(); navigator && AHitTest)
    navigator->MouseMove(Shift, AHitTest->Pos.X, AHitTest->Pos.Y);
}

void TqcNavigatorSiteViewInfo::MouseUp(TqcCustomGridHitTest* AHitTest, TMouseButton Button, TShiftState Shift) {
  TqcCustomGridViewCellViewInfo::MouseUp(AHitTest, Button, Shift);
  if (TqcNavigatorViewInfo* navigator = NavigatorViewInfo(); navigator && AHitTest)
    navigator->MouseUp(Button, Shift, AHitTest->Pos.X, AHitTest->Pos.Y);
}

void TqcNavigatorSiteViewInfo::MouseTrackingLeave() {
  TqcCustomGridViewCellViewInfo::MouseTrackingLeave();
  if (TqcNavigatorViewInfo* navigator = NavigatorViewInfo()) navigator->MouseLeave();
}

void TqcNavigatorSitePainter::DrawContent() {
  DrawBackground();
  auto* site = static_cast<TqcNavigatorSiteViewInfo*>(ViewInfo);
  if (TqcNavigatorViewInfo* navigator = site->NavigatorViewInfo()) navigator->Paint(*Canvas, site->Bounds);
}

// ---------------------------------------------------------------- painters

void TqcGridTableDataCellPainter::Paint() {
  TqcGridTableDataCellViewInfo* cell = CellViewInfo();
  if (!DoCustomDraw()) {
    TqcCustomEditViewInfo* edit = cell->EditViewInfo();
    if (edit) {
      Canvas->SaveClipRegion();
      Canvas->IntersectClipRect(cell->GetContentBounds());
      Canvas->FillRect(cell->GetContentBounds(), cell->Params.Color);
      cell->TransferParamsToCanvas(Canvas);
      edit->Paint(*Canvas);
      cell->TransferParamsFromCanvas(Canvas);
      Canvas->RestoreClipRegion();
    } else {
      DrawBackground();
    }
    DrawFocusRect();
  }
  if (!qcGridViewDataDetail::GridLinesDrawnApart(cell)) DrawBorders();
}

bool TqcGridTableDataCellPainter::DoCustomDraw() { return CellViewInfo()->CustomDraw(Canvas); }

void TqcGridTableDataCellPainter::DrawFocusRect() {
  TqcGridTableDataCellViewInfo* cell = CellViewInfo();
  TqcCustomGridTableView* view = cell->TableView();
  if (!view || !cell->IsFocusedCell() || view->OptionsSelection()->InvertSelect() || cell->Item()->Editing()) return;
  cell->LookAndFeelPainter()->DrawFocusRect(*Canvas, cell->GetContentBounds(), view->OptionsSelection()->HideFocusRect());
}

void TqcCustomGridRecordPainter::Paint() {
  DrawBackground();
  DrawCells();
  DrawExpandButton();
  DrawFocusRect();
}

void TqcCustomGridRecordPainter::DrawCells() {
  TqcCustomGridRecordViewInfo* record = RecordViewInfo();
  for (int i = 0; i < record->CellCount(); ++i)
    if (TqcCustomGridCellViewInfo* cell = record->Cells(i)) cell->Paint(Canvas);
}

void TqcCustomGridRecordPainter::DrawExpandButton() {
  TqcCustomGridRecordViewInfo* record = RecordViewInfo();
  if (!record->HasExpandButton() || record->ExpandButtonBounds.IsEmpty()) return;
  record->LookAndFeelPainter()->DrawExpandButton(*Canvas, record->ExpandButtonBounds, record->Expanded(), clDefault);
}

void TqcCustomGridRecordPainter::DrawFocusRect() {
  TqcCustomGridRecordViewInfo* record = RecordViewInfo();
  TqcCustomGridRecord* gridRecord = record->GridRecord();
  TqcCustomGridTableView* view = record->TableView();
  if (!gridRecord || !view || !record->HasFocusRect() || !gridRecord->DrawFocused()) return;
  if (qcGridViewDataDetail::GridLinesDrawnApart(record)) return;
  record->LookAndFeelPainter()->DrawFocusRect(*Canvas, record->GetFocusRectBounds(),
                                               view->OptionsSelection()->HideFocusRect());
}

void TqcCustomGridRecordsPainter::Paint() {
  for (int i = 0; i < ViewInfo->Count(); ++i)
    if (TqcCustomGridRecordViewInfo* item = ViewInfo->Items(i)) item->Paint(Canvas);
}
