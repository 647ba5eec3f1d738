#include "grid/qcGridDBDataDefinitions.h"

#include <algorithm>

#include "controls/qcDBFilter.h"
#include "editors/qcEditDBRegisteredRepositoryItems.h"
#include "grid/qcGridCasts.h"
#include "grid/qcGridDBTableView.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableController.h"
#include "platform/db/DB.h"
#include "platform/rtl/StringList.h"

// ---------------------------------------------------------------- data controller

const TClassInfo& TqcGridDBDataController::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcGridDBDataController> p;
    return p.Build("TqcGridDBDataController", &TqcDBDataController::StaticClassInfo());
  }();
  return AInfo;
}

// The base made its parts from its own constructor, before this class's
// summary item class could be reached: they are made again, so summary items
// are the view's.
TqcGridDBDataController::TqcGridDBDataController(TComponent* AOwner) : TqcDBDataController(AOwner) { CreateParts(); }

TqcGridDBDataController::~TqcGridDBDataController() {
  if (FBufferCountUpdateWindow) DeallocateHWnd(FBufferCountUpdateWindow);
}

namespace qcGridDBDataDefinitionsDetail {

constexpr UINT UpdateBufferCountMessage = WM_USER + 1;

// The data rows the view's rows area shows, the last one perhaps in part;
// 0 while the view is not laid out or shows no rows.
int ShownRowCount(TqcCustomGridTableView* AView) {
  TqcCustomGridTableViewInfo* ALayout = AView ? AView->ViewInfo() : nullptr;
  auto* ARows = ALayout ? dynamic_cast<TqcGridRowsViewInfo*>(ALayout->RecordsViewInfo()) : nullptr;
  if (!ARows || ARows->Bounds.Height() <= 0) return 0;
  int ARowHeight = std::max(ARows->DataRowHeight(), 1);
  return (ARows->Bounds.Height() + ARowHeight - 1) / ARowHeight;
}

}  // namespace qcGridDBDataDefinitionsDetail

int TqcGridDBDataController::GetDefaultGridModeBufferCount() {
  int AShown = qcGridDBDataDefinitionsDetail::ShownRowCount(GridView());
  return AShown > 0 ? AShown : TqcDBDataController::GetDefaultGridModeBufferCount();
}

void TqcGridDBDataController::ViewLaidOut() {
  if (!IsGridMode() || FBufferCountUpdatePending || DataModeController()->GridModeBufferCount() > 0) return;
  int AShown = qcGridDBDataDefinitionsDetail::ShownRowCount(GridView());
  if (AShown <= 0 || AShown == Provider()->DataLink()->BufferCount()) return;
  if (!FBufferCountUpdateWindow)
    FBufferCountUpdateWindow = AllocateHWnd([this](TMessage& AMessage) { BufferCountUpdateWndProc(AMessage); });
  FBufferCountUpdatePending =
      PostMessage(FBufferCountUpdateWindow, qcGridDBDataDefinitionsDetail::UpdateBufferCountMessage);
}

void TqcGridDBDataController::BufferCountUpdateWndProc(TMessage& AMessage) {
  if (AMessage.Msg != qcGridDBDataDefinitionsDetail::UpdateBufferCountMessage) {
    AMessage.Result = DefWindowProc(FBufferCountUpdateWindow, AMessage.Msg, AMessage.WParam, AMessage.LParam);
    return;
  }
  AMessage.Result = 0;
  FBufferCountUpdatePending = false;
  // grid mode may have ended since the update was posted
  if (IsGridMode()) UpdateGridModeBufferCount();
}

void TqcGridDBDataController::GetFakeComponentLinks(std::vector<TComponent*>& AList) { (void)AList; }

// Asked for every display text read: the view is a DB table view as a rule.
TqcCustomGridView* TqcGridDBDataController::GetGridView() {
  return qcGridCastLikely<TqcCustomGridView, TqcGridDBTableView>(Owner());
}

TqcCustomGridTableView* TqcGridDBDataController::GridView() const {
  return qcGridCastLikely<TqcCustomGridTableView, TqcGridDBTableView>(Owner());
}

TObject* TqcGridDBDataController::GetItem(int AItemIndex) {
  TqcCustomGridTableView* AView = GridView();
  if (AView == nullptr || AItemIndex < 0 || AItemIndex >= AView->ItemCount()) return nullptr;
  return AView->Items(AItemIndex);
}

int TqcGridDBDataController::GetItemID(TObject* AItem) {
  auto* AGridItem = dynamic_cast<TqcCustomGridTableItem*>(AItem);
  return AGridItem ? AGridItem->ID() : -1;
}

std::unique_ptr<TqcCustomDataField> TqcGridDBDataController::CreateField(TqcCustomDataFieldList* AFieldList,
                                                                         TObject* AItem, bool AIsInternal) {
  std::unique_ptr<TqcCustomDataField> AField = TqcDBDataController::CreateField(AFieldList, AItem, AIsInternal);
  // A column whose field was named before it joined the view.
  if (auto* AGridItem = dynamic_cast<TqcCustomGridTableItem*>(AItem))
    if (auto* ABinding = dynamic_cast<TqcGridItemDBDataBinding*>(AGridItem->DataBinding()))
      static_cast<TqcDBDataField*>(AField.get())->SetFieldName(ABinding->FieldName());
  return AField;
}

const TClassInfo& TqcGridDBDataController::GetSummaryItemClass() const {
  TqcCustomGridTableView* AView = GridView();
  const TClassInfo* AClass = AView ? AView->GetSummaryItemClass() : nullptr;
  return AClass ? *AClass : TqcDBDataController::GetSummaryItemClass();
}

const TClassInfo& TqcGridDBDataController::GetSummaryGroupItemLinkClass() const {
  TqcCustomGridTableView* AView = GridView();
  const TClassInfo* AClass = AView ? AView->GetSummaryGroupItemLinkClass() : nullptr;
  return AClass ? *AClass : TqcDBDataController::GetSummaryGroupItemLinkClass();
}

void TqcGridDBDataController::DoValueTypeClassChanged(int AItemIndex) {
  TqcDBDataController::DoValueTypeClassChanged(AItemIndex);
  TqcCustomGridTableView* AView = GridView();
  if (!AView) return;
  // While the fields are bound, DoFieldsChanged tells the view of every
  // bound item at once, so that the view is laid out once, not per column.
  if (IsBindingFields() && AItemIndex >= 0 && AItemIndex < AView->ItemCount() &&
      dynamic_cast<TqcGridItemDBDataBinding*>(AView->Items(AItemIndex)->DataBinding()))
    return;
  AView->ItemValueTypeClassChanged(AItemIndex);
}

void TqcGridDBDataController::FocusControl(int AItemIndex, bool& Done) {
  TqcDBDataController::FocusControl(AItemIndex, Done);
  if (TqcCustomGridTableView* AView = GridView()) AView->FocusItem(AItemIndex, Done);
}

void TqcGridDBDataController::UpdateData() {
  TqcDBDataController::UpdateData();
  if (TqcCustomGridTableView* AView = GridView()) AView->PostEditingData();
}

String TqcGridDBDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  String AText = TqcDBDataController::GetDisplayText(ARecordIndex, AItemIndex);
  if (TqcCustomGridTableView* AView = GridView()) AView->GetDisplayText(ARecordIndex, AItemIndex, AText);
  return AText;
}

String TqcGridDBDataController::GetFilterItemFieldCaption(TObject* AItem) {
  auto* AGridItem = dynamic_cast<TqcCustomGridTableItem*>(AItem);
  return AGridItem ? AGridItem->Caption() : TqcDBDataController::GetFilterItemFieldCaption(AItem);
}

bool TqcGridDBDataController::GetItemSortByDisplayText(int AItemIndex) {
  return AItemIndex >= 0 && AItemIndex < ItemCount() && DBField(AItemIndex)->HoldsLookupKey();
}

bool TqcGridDBDataController::GetFilterDataValueSortByDisplayText(int AItemIndex) {
  return HasOption(dcoSortByDisplayText) && GetItemSortByDisplayText(AItemIndex);
}

bool TqcGridDBDataController::CanSelectRow(int ARowIndex) {
  TqcCustomGridTableView* AView = GridView();
  if (!AView || ARowIndex < 0 || ARowIndex >= GetRowCount()) return TqcDBDataController::CanSelectRow(ARowIndex);
  return AView->DoCanSelectRecord(GetRowInfo(ARowIndex).RecordIndex);
}

void TqcGridDBDataController::UpdateControl(TqcUpdateControlInfo* AInfo) {
  TqcDBDataController::UpdateControl(AInfo);
  if (TqcCustomGridTableView* AView = GridView()) AView->UpdateControl(AInfo);
}

void TqcGridDBDataController::DoFieldsChanged() {
  TqcDBDataController::DoFieldsChanged();
  TqcCustomGridTableView* AView = GridView();
  if (!AView) return;
  // The field's kind and type choose the editor: the items take it anew, and
  // the view is laid out once for all of them.
  TUpdateGuard<TqcCustomGridTableView> AUpdate(*AView);
  for (int I = 0; I < AView->ItemCount(); ++I)
    if (auto* ABinding = dynamic_cast<TqcGridItemDBDataBinding*>(AView->Items(I)->DataBinding())) {
      ABinding->UpdateDefaultValuesProviderField();
      AView->ItemValueTypeClassChanged(I);
    }
}

IqcDataScrollingSource* TqcGridDBDataController::GetScrollingSource() {
  return IsGridMode() && Provider()->IsActive() && GridView() ? this : nullptr;
}

int TqcGridDBDataController::GetScrollBarPos() {
  TqcCustomGridTableController* AController = GridView()->TableController();
  return GetRecordsBeforeWindow() + (AController ? std::max(AController->TopRecordIndex(), 0) : 0);
}

int TqcGridDBDataController::GetScrollBarRecordCount() {
  return GetRecordsBeforeWindow() + GetRecordCount() + GetRecordsAfterWindow();
}

bool TqcGridDBDataController::SetScrollBarPos(int AValue) {
  TDataSet* ADataSet = GetDataSet();
  TqcCustomGridTableController* AController = GridView()->TableController();
  if (!ADataSet || !AController) return false;
  int ACount = ADataSet->PositionCount();
  if (ACount == 0) return true;
  int ATop = std::clamp(AValue, 0, ACount - 1);
  // A move forward leaves the dataset's record last in the window, a move
  // inside the window keeps it: past the wanted top by a window, then back,
  // and the window starts at the top.
  int AFar = std::min(ATop + GetGridModeBufferCount() - 1, ACount - 1);
  ADataSet->MoveBy(AFar - ADataSet->CurrentPosition());
  ADataSet->MoveBy(ATop - ADataSet->CurrentPosition());
  int ARecord = ATop - GetGridModeRecordsBefore();
  if (ARecord >= 0 && ARecord < GetRecordCount()) AController->SetTopRecordIndex(ARecord);
  return true;
}

bool TqcGridDBDataController::ScrollPage(bool AForward) {
  (void)AForward;
  return false;
}

bool TqcGridDBDataController::ScrollRecords(bool AForward, int ACount) {
  (void)AForward;
  (void)ACount;
  return false;
}

bool TqcGridDBDataController::GetStoredProperties(TStrings* AProperties) {
  AProperties->Add("FilterAutoDataSetFilter");
  return true;
}

void TqcGridDBDataController::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "FilterAutoDataSetFilter") AValue = Variant(Filter()->AutoDataSetFilter());
}

void TqcGridDBDataController::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  bool AFlag = false;
  if (AName == "FilterAutoDataSetFilter" && qcGridStoredBool(AValue, AFlag)) Filter()->SetAutoDataSetFilter(AFlag);
}

// ---------------------------------------------------------------- defaults provider

TqcGridDBDefaultValuesProvider::TqcGridDBDefaultValuesProvider(TqcGridItemDataBinding* ADataBinding)
    : TqcCustomDBEditDefaultValuesProvider(ADataBinding), FDataBinding(ADataBinding) {}

bool TqcGridDBDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const {
  if (auto* ABinding = qcGridCastLikely<TqcGridItemDBDataBinding, TqcGridItemDBDataBinding>(FDataBinding))
    if (TqcDBDataController* AController = ABinding->DBDataController())
      if (ABinding->Field() != nullptr)
        return AController->IsDisplayFormatDefined(ABinding->Item()->Index(), !AIsCurrencyValueAccepted);
  return TqcCustomDBEditDefaultValuesProvider::IsDisplayFormatDefined(AIsCurrencyValueAccepted);
}

// ---------------------------------------------------------------- item binding

TqcGridItemDBDataBinding::TqcGridItemDBDataBinding(TqcCustomGridTableItem* AItem) : TqcGridItemDataBinding(AItem) {}

void TqcGridItemDBDataBinding::Assign(const TPersistent* Source) {
  if (auto* ASource = dynamic_cast<const TqcGridItemDBDataBinding*>(Source)) SetFieldName(ASource->FieldName());
  TqcGridItemDataBinding::Assign(Source);
}

// Asked for every field and display format a cell reads.
TqcDBDataController* TqcGridItemDBDataBinding::DBDataController() const {
  return qcGridCastLikely<TqcDBDataController, TqcGridDBDataController>(DataController());
}

void TqcGridItemDBDataBinding::SetFieldName(const String& Value) {
  if (FFieldName == Value) return;
  FFieldName = Value;
  // A column not yet in the view's controller passes the name on when it joins.
  TqcDBDataController* AController = DBDataController();
  int AIndex = AController ? AController->GetItemIndex(Item()) : -1;
  if (AIndex >= 0) AController->ChangeFieldName(AIndex, Value);
  UpdateDefaultValuesProviderField();
}

TField* TqcGridItemDBDataBinding::Field() const {
  TqcDBDataController* AController = DBDataController();
  int AIndex = AController ? AController->GetItemIndex(Item()) : -1;
  return AIndex >= 0 ? AController->GetItemField(AIndex) : nullptr;
}

void TqcGridItemDBDataBinding::UpdateDefaultValuesProviderField() {
  // a DB column's provider is the grid's own as a rule (asked at every data change)
  if (auto* AProvider = qcGridCastLikely<TqcCustomDBEditDefaultValuesProvider, TqcGridDBDefaultValuesProvider>(
          DefaultValuesProvider()))
    AProvider->SetField(Field());
}

String TqcGridItemDBDataBinding::GetDefaultCaption() {
  if (TField* AField = Field()) return AField->DisplayLabel();
  return FFieldName;
}

namespace qcGridDBDataDefinitionsDetail {

// The field whose type chooses an item's editor. The controller keeps a
// lookup field's key, which the lookup combo box edits; a lookup field
// missing a key field holds its text and keeps its value type's editor.
TField* EditorField(const TqcGridItemDBDataBinding* ABinding) {
  TField* AField = ABinding->Field();
  if (!AField || AField->FieldKind() != fkLookup) return AField;
  TqcDBDataController* AController = ABinding->DBDataController();
  int AIndex = AController ? AController->GetItemIndex(ABinding->Item()) : -1;
  return AIndex >= 0 && AController->DBField(AIndex)->HoldsLookupKey() ? AField : nullptr;
}

}  // namespace qcGridDBDataDefinitionsDetail

TqcEditRepositoryItem* TqcGridItemDBDataBinding::GetDefaultRepositoryItem() {
  if (TField* AField = qcGridDBDataDefinitionsDetail::EditorField(this))
    return qcGetDefaultEditDBRepositoryItems()->GetItemByField(AField);
  return TqcGridItemDataBinding::GetDefaultRepositoryItem();
}

TqcEditRepositoryItem* TqcGridItemDBDataBinding::GetDefaultRepositoryItemInstead(TqcEditRepositoryItem* ARemoved) {
  if (!qcGridDBDataDefinitionsDetail::EditorField(this))
    return TqcGridItemDataBinding::GetDefaultRepositoryItemInstead(ARemoved);
  TqcEditRepositoryItem* AFallback = qcGetDefaultEditDBRepositoryItems()->GetDefaultItem();
  return AFallback == ARemoved ? nullptr : AFallback;
}

void TqcGridItemDBDataBinding::DataChanged() { UpdateDefaultValuesProviderField(); }
