#include "grid/qcGridViewData.h"

#include "grid/qcGridCustomTableView.h"

namespace qcGridViewDataDetail {
// The key an input method sends while it composes.
constexpr Word kProcessKey = 229;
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
    FRecordIndex = dc->NewItemRecordIndex();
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
    for (int i = FIndex - 1; i >= 0; --i) {
      TqcCustomGridRecord* record = FViewData->Records(i);
      if (record->Level() < FLevel) return record;
    }
    return nullptr;
  }
  // the master record of a detail view comes with the master-detail views
  return nullptr;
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

void TqcCustomGridRecord::GetDisplayText(int AItemIndex, String& AText) {
  TqcCustomDataController* dc = DataController();
  AText = dc && FRecordIndex >= 0 ? dc->GetDisplayText(FRecordIndex, AItemIndex) : String();
}

void TqcCustomGridRecord::GetValue(int AItemIndex, Variant& AValue) {
  TqcCustomDataController* dc = DataController();
  AValue = dc && FRecordIndex >= 0 ? dc->GetValue(FRecordIndex, AItemIndex) : Variant::Null();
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
  auto expandKey = [&](bool AExpand, bool ARecursive) {
    if (!GetExpandable()) return;
    if (AExpand)
      Expand(ARecursive);
    else
      Collapse(ARecursive);
    Key = 0;
    if (!noEditableCells) FSwallowNextChar = true;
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
  if (FSwallowNextChar) {
    FSwallowNextChar = false;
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
  FRecords.resize(size_t(ARecordCount < 0 ? 0 : ARecordCount));
  RefreshEditingRecord();
  GridView()->SizeChanged();
}

TqcCustomGridRecord* TqcCustomGridTableViewData::Records(int AIndex) {
  std::unique_ptr<TqcCustomGridRecord>& slot = FRecords.at(size_t(AIndex));
  if (!slot) {
    TqcCustomDataController* dc = DataController();
    TqcRowInfo info = dc && AIndex < dc->GetRowCount() ? dc->GetRowInfo(AIndex) : TqcRowInfo();
    slot.reset(GetRecordClass(info)(this, AIndex, info));
  }
  return slot.get();
}

TqcCustomGridRecord* TqcCustomGridTableViewData::GetRecordByIndex(int AIndex) {
  return IsRecordIndexValid(AIndex) ? Records(AIndex) : nullptr;
}

TqcCustomGridRecord* TqcCustomGridTableViewData::GetRecordByRecordIndex(int ARecordIndex) {
  TqcCustomDataController* dc = DataController();
  if (!dc) return nullptr;
  if (HasNewItemRecord() && FNewItemRecord && ARecordIndex == dc->NewItemRecordIndex()) return FNewItemRecord.get();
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
  for (auto& record : FRecords)
    if (record) record->RefreshRecordInfo();
  RefreshEditingRecord();
}

void TqcCustomGridTableViewData::CheckNewItemRecord() {
  FNewItemRecord.reset();
  if (HasNewItemRecord()) {
    TqcRowInfo info;
    if (TqcCustomDataController* dc = DataController()) info.RecordIndex = dc->NewItemRecordIndex();
    FNewItemRecord.reset(GetNewItemRecordClass()(this, -1, info));
  }
}

void TqcCustomGridTableViewData::RefreshEditingRecord() {
  TqcCustomDataController* dc = DataController();
  FEditingRecord = nullptr;
  if (!dc || !dc->Provider()->IsEditing()) return;
  FEditingRecord = GetRecordByRecordIndex(dc->Provider()->EditingRecordIndex());
}

// ---------------------------------------------------------------- layout bases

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

TqcCustomGridHitTestClass TqcCustomGridRecordViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridRecordHitTest>();
}

void TqcCustomGridRecordViewInfo::InitHitTest(TqcCustomGridHitTest* AHitTest) {
  TqcCustomGridViewCellViewInfo::InitHitTest(AHitTest);
  if (auto* hit = dynamic_cast<TqcGridRecordHitTest*>(AHitTest)) hit->SetGridRecord(FRecord);
}

TqcCustomGridRecordViewInfo* TqcCustomGridRecordsViewInfo::GetRealItem(int ARecordIndex) {
  for (int i = 0; i < Count(); ++i) {
    TqcCustomGridRecordViewInfo* item = Items(i);
    if (item && item->GridRecord() && item->GridRecord()->RecordIndex() == ARecordIndex) return item;
  }
  return nullptr;
}

bool TqcCustomGridRecordsViewInfo::IsDrawingLocked() const {
  if (FDrawingLockCount > 0) return true;
  auto* table = dynamic_cast<TqcCustomGridTableViewInfo*>(FGridViewInfo);
  return table && table->IsRecordsDrawingLocked();
}

TqcCustomGridTableView* TqcCustomGridTableViewInfo::GridView() const {
  return static_cast<TqcCustomGridTableView*>(TqcGridViewHandler::GridView());
}

int TqcCustomGridTableViewInfo::VisibleRecordCount() {
  TqcCustomGridRecordsViewInfo* records = RecordsViewInfo();
  return records ? records->VisibleCount() : 0;
}
