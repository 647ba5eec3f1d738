/*
 * Ties a data controller to a grid view made of items and records. The controller reports changes
 * through UpdateControl, and the view answers with the cheapest refresh that fits: repainting one
 * record, shifting the rows, or queueing a change that reads the records again. Items are kept in
 * one list from which the visible and filterable lists are rebuilt, and their index in that list
 * is what the controller knows them by, so the list and the controller must change together.
 * Focus, editing and searching are passed on to the table controller, which may be absent. The
 * rest serves the navigator, the filter dialogs, the clipboard and the stored layout.
 */
#include "grid/qcGridCustomTableView.h"

#include <algorithm>
#include <typeindex>

#include "controls/qcDB.h"
#include "controls/qcStorage.h"
#include "editors/qcEditControl.h"
#include "editors/qcEditDataRegisteredRepositoryItems.h"
#include "grid/qcFilterControlDialog.h"
#include "grid/qcFilterDialog.h"
#include "grid/qcGridTableController.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StringList.h"

namespace qcGridCustomTableViewDetail {

// The result depends on the order of the arguments, so the fields of a change must be mixed in the
// same order each time for equal changes to get equal hashes.
size_t HashCombine(size_t A, size_t B) { return A ^ (B + 0x9e3779b97f4a7c15ULL + (A << 6) + (A >> 2)); }

// Gives null both for no view and for a view that is not a table view, so the changes below need a
// single test.
TqcCustomGridTableView* TableView(TqcCustomGridView* AView) { return AView ? AView->AsCustomTableView() : nullptr; }


}  // namespace qcGridCustomTableViewDetail


// ---------------------------------------------------------------- data controller

const TClassInfo& TqcGridDataController::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridDataController> p;
    return p.Build("TqcGridDataController", &TqcDataController::StaticClassInfo());
  }();
  return info;
}

TqcGridDataController::TqcGridDataController(TComponent* AOwner) : TqcDataController(AOwner) {}

void TqcGridDataController::GetFakeComponentLinks(std::vector<TComponent*>& AList) { (void)AList; }

TqcCustomGridView* TqcGridDataController::GetGridView() { return dynamic_cast<TqcCustomGridView*>(Owner()); }

// The cast's result is kept together with the owner it was made for, and is made again only when
// the owner differs, since the getters here ask for the view very often. Once FViewGone is set the
// answer is null, which keeps late calls from reaching a view being torn down.
TqcCustomGridTableView* TqcGridDataController::GridView() const {
  if (FViewGone) return nullptr;
  TComponent* owner = Owner();
  if (owner != FViewOwner) {
    FViewOwner = owner;
    FView = dynamic_cast<TqcCustomGridTableView*>(owner);
  }
  return FView;
}

// An index outside the view's items gives null, as does a controller whose owner is not a table
// view.
TObject* TqcGridDataController::GetItem(int AItemIndex) {
  TqcCustomGridTableView* view = GridView();
  return view && AItemIndex >= 0 && AItemIndex < view->ItemCount() ? view->Items(AItemIndex) : nullptr;
}

// An object that is not a table item has no identifier and gives -1.
int TqcGridDataController::GetItemID(TObject* AItem) {
  auto* item = dynamic_cast<TqcCustomGridTableItem*>(AItem);
  return item ? item->ID() : -1;
}

// The view may name a class of its own for summary items; without a view, or when it names none,
// the controller's own default is used. The class of the group links is chosen the same way.
const TClassInfo& TqcGridDataController::GetSummaryItemClass() const {
  TqcCustomGridTableView* view = GridView();
  const TClassInfo* cls = view ? view->GetSummaryItemClass() : nullptr;
  return cls ? *cls : TqcDataController::GetSummaryItemClass();
}

const TClassInfo& TqcGridDataController::GetSummaryGroupItemLinkClass() const {
  TqcCustomGridTableView* view = GridView();
  const TClassInfo* cls = view ? view->GetSummaryGroupItemLinkClass() : nullptr;
  return cls ? *cls : TqcDataController::GetSummaryGroupItemLinkClass();
}

void TqcGridDataController::DoValueTypeClassChanged(int AItemIndex) {
  TqcDataController::DoValueTypeClassChanged(AItemIndex);
  if (TqcCustomGridTableView* view = GridView()) view->ItemValueTypeClassChanged(AItemIndex);
}

// The base is asked first, and the view then overwrites Done with whether its item really got the
// focus. With an index outside the items Done keeps the base's answer.
void TqcGridDataController::FocusControl(int AItemIndex, bool& Done) {
  TqcDataController::FocusControl(AItemIndex, Done);
  if (TqcCustomGridTableView* view = GridView()) view->FocusItem(AItemIndex, Done);
}

// The value in an open editor is written after the base has done its part, through the view's
// PostEditingData.
void TqcGridDataController::UpdateData() {
  TqcDataController::UpdateData();
  if (TqcCustomGridTableView* view = GridView()) view->PostEditingData();
}

// The base makes the text and the view then hands it to the item's OnGetDisplayText handler, if
// there is one, so the handler receives the finished text and may replace it.
String TqcGridDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  String text = TqcDataController::GetDisplayText(ARecordIndex, AItemIndex);
  if (TqcCustomGridTableView* view = GridView()) view->GetDisplayText(ARecordIndex, AItemIndex, text);
  return text;
}

String TqcGridDataController::GetFilterItemFieldCaption(TObject* AItem) {
  auto* item = dynamic_cast<TqcCustomGridTableItem*>(AItem);
  return item ? item->Caption() : TqcDataController::GetFilterItemFieldCaption(AItem);
}

// Callers count in rows, while the view's handler is asked about a record, so the row is
// translated through its row info. Rows out of range and controllers without a view are left to
// the base.
bool TqcGridDataController::CanSelectRow(int ARowIndex) {
  TqcCustomGridTableView* view = GridView();
  if (!view || ARowIndex < 0 || ARowIndex >= GetRowCount()) return TqcDataController::CanSelectRow(ARowIndex);
  return view->DoCanSelectRecord(GetRowInfo(ARowIndex).RecordIndex);
}

namespace qcGridCustomTableViewDetail {
// A master record's detail view. The grid owns the view as one of its
// components: the link frees it when the record's detail goes, and forgets
// it when the grid frees it first.
class TDetailViewLink : public TComponent {
public:
  // The link asks the view to report its freeing, so that View does not dangle if the grid frees
  // the view first.
  explicit TDetailViewLink(TqcCustomGridView* AView) : TComponent(nullptr), View(AView) { View->FreeNotification(this); }
  ~TDetailViewLink() override {
    if (TqcCustomGridView* view = View) {
      // View is cleared and the notification withdrawn before the delete, so the view's own
      // freeing does not come back to a link that is half destroyed.
      View = nullptr;
      view->RemoveFreeNotification(this);
      delete view;
    }
  }
  String ClassName() const override { return "TqcGridDetailViewLink"; }
  TqcCustomGridView* View;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == View) View = nullptr;
  }
};
}  // namespace qcGridCustomTableViewDetail

// The result holds the detail view through a link that deletes it on its own destruction, so
// whoever frees the link also frees the view. Null means that the relation belongs to no grid
// level or that the level made no view.
TObject* TqcGridDataController::CreateDetailLinkObject(TqcCustomDataRelation* ARelation, int ARecordIndex) {
  auto* level = ARelation ? dynamic_cast<TqcGridLevel*>(ARelation->Item()) : nullptr;
  TqcCustomGridView* view = level ? level->CreateLinkedView(ARelation, ARecordIndex) : nullptr;
  if (!view) return nullptr;
  // the detail is one of the grid's views: it takes the focus and the keys there
  if (!view->Grid() && level->Control()) view->SetControl(level->Control());
  return new qcGridCustomTableViewDetail::TDetailViewLink(view);
}

// A link whose view the grid has already freed gives null, as does an object of another kind.
TqcCustomDataController* TqcGridDataController::GetDetailDataControllerByLinkObject(TObject* ALinkObject) {
  auto* link = dynamic_cast<qcGridCustomTableViewDetail::TDetailViewLink*>(ALinkObject);
  return link && link->View ? link->View->DataController() : nullptr;
}

// The base handles the news first, so the view reads a controller that is already up to date.
void TqcGridDataController::UpdateControl(TqcUpdateControlInfo* AInfo) {
  TqcDataController::UpdateControl(AInfo);
  if (TqcCustomGridTableView* view = GridView()) view->UpdateControl(AInfo);
}

// ---------------------------------------------------------------- item data binding

TqcGridDefaultValuesProvider::TqcGridDefaultValuesProvider(TqcGridItemDataBinding* ADataBinding)
    : TqcCustomEditDefaultValuesProvider(ADataBinding), FDataBinding(ADataBinding) {}

// A handler for the display text counts as a format, because the text it gives may differ from the
// plain value. Otherwise the controller decides, which it can do only for an item that has an
// index.
bool TqcGridDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const {
  TqcCustomGridTableItem* item = FDataBinding->Item();
  if (item->OnGetDisplayText) return true;
  TqcCustomDataController* dc = FDataBinding->DataController();
  return dc && item->Index() >= 0 && dc->IsDisplayFormatDefined(item->Index(), AIsCurrencyValueAccepted);
}

// The provider is optional: a view may return an empty class function, and then
// GetDefaultValuesProvider gives null.
TqcGridItemDataBinding::TqcGridItemDataBinding(TqcCustomGridTableItem* AItem) : FItem(AItem) {
  if (TqcCustomGridTableView* view = AItem->GridView())
    if (TqcGridDefaultValuesProviderClass cls = view->GetDefaultValuesProviderClass())
      FDefaultValuesProvider.reset(cls(this));
}

TqcGridItemDataBinding::~TqcGridItemDataBinding() = default;

// The value type goes through the setter and so reaches the controller. For an item that is not in
// a view there is no controller to tell, and just Data is copied.
void TqcGridItemDataBinding::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridItemDataBinding*>(Source)) {
    Data = s->Data;
    SetValueTypeClass(s->ValueTypeClass());
    return;
  }
  TPersistent::Assign(Source);
}

TqcCustomDataController* TqcGridItemDataBinding::DataController() const {
  TqcCustomGridTableView* view = FItem->GridView();
  return view ? view->TqcCustomGridView::DataController() : nullptr;
}

// The controller knows an item by its index. An item taken out of its view has index -1, for which
// there is no value type.
TqcValueTypeClass TqcGridItemDataBinding::ValueTypeClass() const {
  TqcCustomDataController* dc = DataController();
  return dc && FItem->Index() >= 0 ? dc->GetItemValueTypeClass(FItem->Index()) : nullptr;
}

void TqcGridItemDataBinding::SetValueTypeClass(TqcValueTypeClass Value) {
  TqcCustomDataController* dc = DataController();
  if (dc && FItem->Index() >= 0) dc->SetItemValueTypeClass(FItem->Index(), Value);
}

bool TqcGridItemDataBinding::Filtered() const {
  TqcCustomDataController* dc = DataController();
  return dc && FItem->Index() >= 0 && dc->Filter()->FindItemByItemLink(FItem) != nullptr;
}

void TqcGridItemDataBinding::SetFiltered(bool Value) {
  if (Value) return;  // a condition cannot be made up; only removed
  TqcCustomDataController* dc = DataController();
  if (!dc || FItem->Index() < 0) return;
  dc->Filter()->RemoveItemByItemLink(dc->GetItemField(FItem->Index()));
}

// Removing the old condition and adding the new one happen inside one update of the criteria, so
// the filter is not applied in between. Without a parent list the condition goes to the root. Null
// is returned when the item has no controller or no index.
TqcFilterCriteriaItem* TqcGridItemDataBinding::AddToFilter(TqcFilterCriteriaItemList* AParent,
                                                           TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                           const String& ADisplayText, bool AReplaceExisting) {
  TqcCustomDataController* dc = DataController();
  if (!dc || FItem->Index() < 0) return nullptr;
  String text = ADisplayText;
  if (text.empty()) {
    // A null value starts with an empty text. The item's handler is asked in either case and can
    // supply words for it.
    if (!VarIsNull(AValue)) text = VarToStr(AValue);
    FItem->DoGetFilterDisplayText(AValue, text);
  }
  TqcDataFilterCriteria* filter = dc->Filter();
  filter->BeginUpdate();
  try {
    if (AReplaceExisting) filter->RemoveItemByItemLink(dc->GetItemField(FItem->Index()));
    TqcFilterCriteriaItem* result =
        filter->AddItem(AParent ? AParent : filter->Root(), FItem, AOperatorKind, AValue, text);
    filter->EndUpdate();
    return result;
  } catch (...) {
    filter->EndUpdate();
    throw;
  }
}

// The list is loaded from the controller and then offered to the item's handler, which may change
// it, before the strings are filled. The strings can be left out; without a list nothing happens.
void TqcGridItemDataBinding::GetFilterValues(TqcDataFilterValueList* AValueList, TStrings* AStrings) {
  TqcCustomDataController* dc = DataController();
  if (!dc || FItem->Index() < 0 || !AValueList) return;
  AValueList->Load(FItem->Index());
  FItem->DoGetFilterValues(AValueList);
  if (!AStrings) return;
  // line i of the strings is entry i of the list
  AStrings->BeginUpdate();
  try {
    AStrings->Clear();
    for (int i = 0; i < AValueList->Count(); ++i) {
      const TqcFilterValueItem& entry = AValueList->Items(i);
      String text = entry.DisplayText;
      // Only entries that stand for a real value are passed to the item for their text. The other
      // kinds keep the text the list gave them.
      if (entry.Kind == fviValue) FItem->DoGetFilterDisplayText(entry.Value, text);
      AStrings->AddObject(text, nullptr);
    }
    AStrings->EndUpdate();
  } catch (...) {
    AStrings->EndUpdate();
    throw;
  }
}

TqcCustomEditProperties* TqcGridItemDataBinding::GetDefaultProperties() {
  TqcEditRepositoryItem* item = GetDefaultRepositoryItem();
  return item ? item->Properties() : nullptr;
}

TqcEditRepositoryItem* TqcGridItemDataBinding::GetDefaultRepositoryItem() {
  // the editors' default by the item's value type (text without one)
  return qcGetDefaultEditDataRepositoryItems()->GetItemByValueType(ValueTypeClass());
}

// The replacement for a removed repository item is the editors' default item. When that is the
// very item being removed there is nothing to fall back on, and null is returned.
TqcEditRepositoryItem* TqcGridItemDataBinding::GetDefaultRepositoryItemInstead(TqcEditRepositoryItem* ARemoved) {
  TqcEditRepositoryItem* fallback = qcGetDefaultEditDataRepositoryItems()->GetDefaultItem();
  return fallback == ARemoved ? nullptr : fallback;
}

IqcEditDefaultValuesProvider* TqcGridItemDataBinding::GetDefaultValuesProvider(TqcCustomEditProperties* AProperties) {
  (void)AProperties;
  return FDefaultValuesProvider.get();
}

// ---------------------------------------------------------------- changes

void TqcGridDataChange::Execute() {
  if (TqcCustomGridTableView* view = qcGridCustomTableViewDetail::TableView(GridView)) view->ApplyDataChange();
}

// Works out what to repaint at the moment it runs, since records and items may have gone while it
// waited. A change that finds no view, no record or no layout for the record does nothing.
void TqcGridRecordChange::Execute() {
  TqcCustomGridTableView* view = qcGridCustomTableViewDetail::TableView(GridView);
  if (!view || !view->ViewData()) return;
  TqcCustomGridTableViewData* data = view->ViewData();
  TqcCustomGridRecord* record = nullptr;
  // Record is compared with the new item record and not read, because the object it points to may
  // be gone by now. If they differ, RecordIndex decides.
  if (Record && Record == data->NewItemRecord())
    record = data->NewItemRecord();
  else if (data->IsRecordMade(RecordIndex))
    record = data->Records(RecordIndex);  // a record never made has no layout to repaint
  if (!record || !record->ViewInfo()) return;
  // the item may have been freed while the change waited: it is looked for
  // among the view's items before it is read
  if (Item && (view->IndexOfItem(Item) < 0 || !Item->GetActuallyVisible())) return;
  if (!view->NeedsUpdate()) return;
  TqcCustomGridRecordViewInfo* viewInfo = record->ViewInfo();
  // The record's layout is computed afresh before the bounds are taken, so the repainted area is
  // that of the new layout. With an item the area narrows to its cell, otherwise it is the whole
  // record.
  viewInfo->Recalculate();
  TRect bounds;
  if (Item) {
    if (TqcCustomGridCellViewInfo* cell = viewInfo->GetCellViewInfoByItem(Item)) bounds = cell->Bounds;
  } else {
    bounds = viewInfo->Bounds;
  }
  view->ViewChanged(bounds);
}

// A later layout, size or data change of the same view refreshes more than this one record, so the
// single repaint can be dropped in its favour. Changes of another view do not count.
bool TqcGridRecordChange::IsCoveredBy(TqcCustomGridChange* ALaterChange) {
  if (ALaterChange->ChangeGridView() != GridView) return false;
  return dynamic_cast<TqcGridLayoutChange*>(ALaterChange) || dynamic_cast<TqcGridSizeChange*>(ALaterChange) ||
         dynamic_cast<TqcGridDataChange*>(ALaterChange);
}

bool TqcGridRecordChange::IsEqual(TqcCustomGridChange* AChange) {
  if (!TqcCustomGridViewChange::IsEqual(AChange)) return false;
  // The cast relies on the base comparison to have told changes of other classes apart.
  auto* other = static_cast<TqcGridRecordChange*>(AChange);
  return other->Item == Item && other->RecordIndex == RecordIndex && other->Record == Record;
}

// Mixes in exactly the fields that IsEqual compares. A field added to one must be added to the
// other, or equal changes would no longer share a hash.
size_t TqcGridRecordChange::EqualityHash() const {
  size_t hash = TqcCustomGridViewChange::EqualityHash();
  hash = qcGridCustomTableViewDetail::HashCombine(hash, std::hash<const void*>()(Item));
  hash = qcGridCustomTableViewDetail::HashCombine(hash, std::hash<int>()(RecordIndex));
  return qcGridCustomTableViewDetail::HashCombine(hash, std::hash<const void*>()(Record));
}

TqcGridFocusedRecordChange::TqcGridFocusedRecordChange(TqcCustomGridView* AGridView, int APrevFocusedRecordIndex,
                                                       int AFocusedRecordIndex, bool ANewItemRecordFocusingChanged)
    : TqcCustomGridViewChange(AGridView),
      FocusedRecordIndex(AFocusedRecordIndex),
      NewItemRecordFocusingChanged(ANewItemRecordFocusingChanged),
      PrevFocusedRecordIndex(APrevFocusedRecordIndex) {}

bool TqcGridFocusedRecordChange::IsEqual(TqcCustomGridChange* AChange) {
  if (!TqcCustomGridViewChange::IsEqual(AChange)) return false;
  // the later change is dropped: this one repaints what it names as well, so
  // the record focused last is not left drawn unfocused
  auto* other = static_cast<TqcGridFocusedRecordChange*>(AChange);
  // Two changes of the same view are merged whatever their records are. With a move from 3 to 4
  // waiting and one from 4 to 5 coming, the waiting change collects 4 and 5 and repaints 3, 4 and
  // 5. Comparing therefore changes this object.
  MergedRecordIndexes.push_back(other->PrevFocusedRecordIndex);
  MergedRecordIndexes.push_back(other->FocusedRecordIndex);
  MergedRecordIndexes.insert(MergedRecordIndexes.end(), other->MergedRecordIndexes.begin(),
                             other->MergedRecordIndexes.end());
  NewItemRecordFocusingChanged = NewItemRecordFocusingChanged || other->NewItemRecordFocusingChanged;
  return true;
}

void TqcGridFocusedRecordChange::Execute() {
  TqcCustomGridTableView* view = qcGridCustomTableViewDetail::TableView(GridView);
  if (!view || !view->NeedsUpdate() || !view->ViewData()) return;
  view->FocusedRecordStateChanged();
  TqcCustomGridTableViewData* data = view->ViewData();
  std::vector<int> indexes{PrevFocusedRecordIndex, FocusedRecordIndex};
  indexes.insert(indexes.end(), MergedRecordIndexes.begin(), MergedRecordIndexes.end());
  // After merging, the same record can be named more than once; it is repainted the first time
  // only. Negative indexes mean no record and are skipped.
  std::vector<TqcCustomGridRecord*> done;
  for (int index : indexes) {
    if (index < 0) continue;
    TqcCustomGridRecord* record = data->GetRecordByRecordIndex(index);
    if (!record || std::find(done.begin(), done.end(), record) != done.end()) continue;
    done.push_back(record);
    record->Invalidate();
  }
  if (NewItemRecordFocusingChanged)
    if (TqcCustomGridRecord* record = data->NewItemRecord()) record->Invalidate();
}

// ---------------------------------------------------------------- hit tests

TqcCustomGridRecord* TqcGridRecordHitTest::GridRecord() const {
  // The hit test keeps an index, not a pointer to the record, and looks the record up each time it
  // is asked. If the rows have become fewer since the hit, the answer is null. The new item record
  // has no place among the rows and is marked by a flag of its own.
  if (!ViewData) return nullptr;
  if (IsNewItemRecord) return ViewData->NewItemRecord();
  return ViewData->IsRecordIndexValid(RecordIndex) ? ViewData->Records(RecordIndex) : nullptr;
}

// Null clears the index and the flag but leaves ViewData as it is; GridRecord then gives null
// because -1 is no valid index.
void TqcGridRecordHitTest::SetGridRecord(TqcCustomGridRecord* Value) {
  if (!Value) {
    RecordIndex = -1;
    IsNewItemRecord = false;
    return;
  }
  ViewData = Value->ViewData();
  RecordIndex = Value->Index();
  IsNewItemRecord = Value->IsNewItemRecord();
}

// ---------------------------------------------------------------- the view

const TClassInfo& TqcCustomGridTableView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableView;
    TPublisher<C> p;
    p.Obj("DataController", &C::DataController, &C::SetDataController, &TqcCustomDataController::StaticClassInfo());
    p.Obj("NavigatorButtons", &C::NavigatorButtons, &C::SetNavigatorButtons,
          &TqcNavigatorControlButtons::StaticClassInfo());
    return p.Build("TqcCustomGridTableView", &TqcCustomGridView::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridTableView::TqcCustomGridTableView(TComponent* AOwner)
    : TqcCustomGridView(AOwner), FNavigatorNotifier(std::make_unique<TqcNavigatorControlNotifier>()) {}

// The items go first, while the options and the data controller still exist, because removing an
// item uses both.
TqcCustomGridTableView::~TqcCustomGridTableView() {
  BeforeDestruction();
  if (Initialized()) {
    // A view going away reports its items' leaving to no one: a detail view
    // freed while its master's relations change would report through a
    // relation already gone.
    DataController()->BeginUpdate();
    ClearItems();
  }
  FNavigatorButtons.reset();
  FOptionsData.reset();
  FOptionsCustomize.reset();
  FOptionsBehavior.reset();
  FFiltering.reset();
  // Told last that the view is gone. The controller may outlive this part of the view, and its
  // GridView must not hand out the pointer from now on.
  if (auto* dc = dynamic_cast<TqcGridDataController*>(DataController())) dc->ViewDestroyed();
}

// Items with another owner than ARoot are left out, as they belong to that owner's children.
void TqcCustomGridTableView::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const {
  for (TqcCustomGridTableItem* item : FItems)
    if (item->Owner() == ARoot) AProc(item);
}

// Makes this view's items anew from the source's, then copies the options and handlers. A source
// that is not a table view, or is this view itself, goes straight to the base; clearing the items
// first would otherwise empty the very list to be copied.
void TqcCustomGridTableView::Assign(const TPersistent* Source) {
  auto* source = const_cast<TqcCustomGridTableView*>(dynamic_cast<const TqcCustomGridTableView*>(Source));
  if (!source || source == this) {
    TqcCustomGridView::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    ClearItems();
    for (TqcCustomGridTableItem* sourceItem : std::vector<TqcCustomGridTableItem*>(source->FItems)) {
      TqcCustomGridTableItem* item = CreateItem();
      // AddItem has already numbered the new item, so its identifier is replaced by the source's.
      // FNextID follows after the loop, so that items added later continue from the source's
      // count.
      item->SetID(sourceItem->ID());
      item->Assign(sourceItem);
    }
    FNextID = source->FNextID;
    FFiltering->Assign(source->FFiltering.get());
    if (FNavigatorButtons && source->FNavigatorButtons) FNavigatorButtons->Assign(source->FNavigatorButtons.get());
    FOptionsBehavior->Assign(source->FOptionsBehavior.get());
    FOptionsCustomize->Assign(source->FOptionsCustomize.get());
    FOptionsData->Assign(source->FOptionsData.get());
    OnCanSelectRecord = source->OnCanSelectRecord;
    OnCellClick = source->OnCellClick;
    OnCustomDrawCell = source->OnCustomDrawCell;
    OnEditing = source->OnEditing;
    OnEditChanged = source->OnEditChanged;
    OnEditValueChanged = source->OnEditValueChanged;
    OnFilterControlDialogShow = source->OnFilterControlDialogShow;
    OnFocusedItemChanged = source->OnFocusedItemChanged;
    OnFocusedRecordChanged = source->OnFocusedRecordChanged;
    OnInitEdit = source->OnInitEdit;
    OnSelectionChanged = source->OnSelectionChanged;
    OnTopRecordIndexChanged = source->OnTopRecordIndexChanged;
    TqcCustomGridView::Assign(Source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomGridTableView::SetName(const String& Value) {
  // Copied before the base changes the name, since the prefix to look for is the old one.
  String oldName = Name();
  TqcCustomGridView::SetName(Value);
  if (oldName.empty() || oldName == Value) return;
  // items named after the view follow its new name
  for (TqcCustomGridTableItem* item : FItems) {
    const String& itemName = item->Name();
    // Renaming View1 to Orders turns View1Name into OrdersName. An item named exactly View1 has
    // nothing left after the prefix and stays, as does an item of another owner.
    if (item->Owner() != Owner() || itemName.size() <= oldName.size()) continue;
    if (!SameText(itemName.substr(0, oldName.size()), oldName)) continue;
    item->SetName(Value + itemName.substr(oldName.size()));
  }
}

void TqcCustomGridTableView::RestoreDefaults() {
  BeginUpdate();
  try {
    // Loops over a copy, so that a change to the item list during the calls does not disturb the
    // loop.
    for (TqcCustomGridTableItem* item : std::vector<TqcCustomGridTableItem*>(FItems)) item->RestoreDefaults();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Each options object is made by a class function that a derived view can override. The casts hold
// only while such an override returns an object derived from the class named here.
void TqcCustomGridTableView::CreateOptions() {
  TqcCustomGridView::CreateOptions();
  FFiltering.reset(static_cast<TqcCustomGridTableFiltering*>(GetFilteringClass()(this)));
  FOptionsBehavior.reset(static_cast<TqcCustomGridTableOptionsBehavior*>(GetOptionsBehaviorClass()(this)));
  FOptionsCustomize.reset(static_cast<TqcCustomGridTableOptionsCustomize*>(GetOptionsCustomizeClass()(this)));
  FOptionsData.reset(static_cast<TqcCustomGridTableOptionsData*>(GetOptionsDataClass()(this)));
  // The navigator buttons are made once. DestroyOptions leaves them alone, so creating the options
  // again keeps the existing buttons and their settings.
  if (!FNavigatorButtons) {
    FNavigatorButtons.reset(GetNavigatorButtonsClass()(this));
    FNavigatorButtons->SetNavigator(this);
  }
}

void TqcCustomGridTableView::DestroyOptions() {
  FOptionsData.reset();
  FOptionsCustomize.reset();
  FOptionsBehavior.reset();
  FFiltering.reset();
  TqcCustomGridView::DestroyOptions();
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetBackgroundBitmapsClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableBackgroundBitmaps(V); };
}

TqcCustomGridTableBackgroundBitmaps* TqcCustomGridTableView::BackgroundBitmaps() const {
  return static_cast<TqcCustomGridTableBackgroundBitmaps*>(TqcCustomGridView::BackgroundBitmaps());
}

TqcCustomGridTableView::TqcNavigatorButtonsClass TqcCustomGridTableView::GetNavigatorButtonsClass() {
  return [](IqcNavigatorOwner* AOwner) { return new TqcNavigatorControlButtons(AOwner); };
}

TDataSource* TqcCustomGridTableView::GetDataSourceInterfaceValue() {
  auto* info = dynamic_cast<IqcGridDataControllerInfo*>(TqcCustomGridView::DataController());
  return info ? info->GetDataSourceValue() : nullptr;
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetOptionsSelectionClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableOptionsSelection(V); };
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetOptionsViewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableOptionsView(V); };
}

TqcCustomStylesClass TqcCustomGridTableView::GetStylesClass() { return qcStylesClass<TqcCustomGridTableViewStyles>(); }

TqcCustomGridOptionsClass TqcCustomGridTableView::GetFilteringClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableFiltering(V); };
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetOptionsBehaviorClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableOptionsBehavior(V); };
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetOptionsCustomizeClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableOptionsCustomize(V); };
}

TqcCustomGridOptionsClass TqcCustomGridTableView::GetOptionsDataClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcCustomGridTableOptionsData(V); };
}

TqcGridDataBindingClass TqcCustomGridTableView::GetItemDataBindingClass() {
  return [](TqcCustomGridTableItem* AItem) { return new TqcGridItemDataBinding(AItem); };
}

// An empty function is returned for a controller that does not offer IqcGridDataController. The
// data binding tests for that and goes without a provider.
TqcGridDefaultValuesProviderClass TqcCustomGridTableView::GetDefaultValuesProviderClass() {
  if (!dynamic_cast<IqcGridDataController*>(TqcCustomGridView::DataController())) return {};
  return [](TqcGridItemDataBinding* ABinding) -> TqcCustomEditDefaultValuesProvider* {
    return new TqcGridDefaultValuesProvider(ABinding);
  };
}

TqcCustomDataController* TqcCustomGridTableView::DataController() const { return TqcCustomGridView::DataController(); }

TqcCustomGridTableViewData* TqcCustomGridTableView::ViewData() const {
  return static_cast<TqcCustomGridTableViewData*>(TqcCustomGridView::ViewData());
}

// A checked cast, unlike that of ViewData: callers get null when there is no layout or one of
// another kind, and have to test for it.
TqcCustomGridTableViewInfo* TqcCustomGridTableView::ViewInfo() const {
  return dynamic_cast<TqcCustomGridTableViewInfo*>(TqcCustomGridView::ViewInfo());
}

TqcCustomGridTableOptionsSelection* TqcCustomGridTableView::OptionsSelection() const {
  return static_cast<TqcCustomGridTableOptionsSelection*>(TqcCustomGridView::OptionsSelection());
}

TqcCustomGridTableOptionsView* TqcCustomGridTableView::OptionsView() const {
  return static_cast<TqcCustomGridTableOptionsView*>(TqcCustomGridView::OptionsView());
}

TqcCustomGridTableViewStyles* TqcCustomGridTableView::Styles() const {
  return static_cast<TqcCustomGridTableViewStyles*>(TqcCustomGridView::Styles());
}

// ---- virtual operations

bool TqcCustomGridTableView::QueryRecordIndex(int ARecordIndex) {
  // Answers whether the record is laid out at present. A view without a layout answers no.
  TqcCustomGridTableViewInfo* viewInfo = ViewInfo();
  TqcCustomGridRecordsViewInfo* records = viewInfo ? viewInfo->RecordsViewInfo() : nullptr;
  return records && records->GetRealItem(ARecordIndex) != nullptr;
}

// Without a handler any record may be selected, and no record object is looked up for the
// question.
bool TqcCustomGridTableView::DoCanSelectRecord(int ARecordIndex) {
  bool allow = true;
  if (OnCanSelectRecord) {
    TqcCustomGridRecord* record = ViewData() ? ViewData()->GetRecordByRecordIndex(ARecordIndex) : nullptr;
    OnCanSelectRecord(this, record, allow);
  }
  return allow;
}

// Setting the editing item is a request that can be refused, so success is read back from the
// editing item and not assumed.
void TqcCustomGridTableView::ShowItemEditing(int AItemIndex, bool& ADone) {
  ADone = false;
  if (AItemIndex < 0 || AItemIndex >= ItemCount()) return;
  TqcCustomGridTableItem* item = Items(AItemIndex);
  SetEditingItem(item);
  ADone = GetEditingItem() == item;
}

int TqcCustomGridTableView::GetLevelIndex() { return Level() ? Level()->Index() : -1; }

void TqcCustomGridTableView::Offset(int ARecordCountDelta, int DX, int DY) {
  TqcCustomGridTableViewInfo* viewInfo = ViewInfo();
  if (!viewInfo) return;
  viewInfo->DoOffset(ARecordCountDelta, DX, DY);
  // the shown area is drawn again from the moved layout
  if (Painter()) Painter()->Invalidate();
}

void TqcCustomGridTableView::PostEditingData() {
  if (TqcCustomGridTableController* c = TableController()) c->EditingController()->UpdateValue();
}

// Items carry their own index, which must equal their place in FItems; each insertion, removal or
// move has to be followed by this call.
void TqcCustomGridTableView::RenumberItems() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->SetIndexField(int(i));
}

// The item gets its index before the controller hears of it, since the controller's fields are
// found by that index. Null and an item already in the list are ignored, so adding twice does not
// give a second identifier.
void TqcCustomGridTableView::AddItem(TqcCustomGridTableItem* AItem) {
  if (!AItem || std::find(FItems.begin(), FItems.end(), AItem) != FItems.end()) return;
  FItems.push_back(AItem);
  RenumberItems();
  AItem->SetID(FNextID++);
  if (TqcCustomDataController* dc = TqcCustomGridView::DataController()) dc->AddItem(AItem);
  AItem->SetGridView(this);
  // a new item is visible unless told otherwise; it enters the visible list
  // here, since setting Visible to what it already is changes nothing
  AItem->SetVisible(true);
  ItemVisibilityChanged(AItem, AItem->GetVisible());
  RefreshFilterableItemsList();
}

// Takes the item out in steps: it gives up the search, the visibility and the controller's focus
// while it is still in the list, then leaves the list, and at last the data controller. An item
// that is not in the list is ignored.
void TqcCustomGridTableView::RemoveItem(TqcCustomGridTableItem* AItem) {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it == FItems.end()) return;
  if (FOptionsBehavior && FOptionsBehavior->IncSearchItem() == AItem) FOptionsBehavior->SetIncSearchItem(nullptr);
  AItem->SetVisible(false);
  ItemRemoved(AItem);
  // Searched for again, because the calls above may have changed the list and made the first
  // iterator useless.
  FItems.erase(std::find(FItems.begin(), FItems.end(), AItem));
  AItem->SetIndexField(-1);
  RenumberItems();
  AItem->SetGridView(nullptr);
  if (TqcCustomDataController* dc = TqcCustomGridView::DataController()) dc->RemoveItem(AItem);
  // The highest identifier is given back: with 0 to 4 in use, removing 4 makes the next item 4
  // again, while removing 2 leaves the next at 5.
  if (AItem->ID() == FNextID - 1) FNextID = AItem->ID();
  FVisibleItems.erase(std::remove(FVisibleItems.begin(), FVisibleItems.end(), AItem), FVisibleItems.end());
  RefreshFilterableItemsList();
}

// AIndex is the place the item has after the move, as it is taken out before it is put back:
// moving A to 2 in A B C D gives B C A D. Indexes out of range are drawn to the nearest end.
void TqcCustomGridTableView::ChangeItemIndex(TqcCustomGridTableItem* AItem, int AIndex) {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  if (it == FItems.end()) return;
  AIndex = std::clamp(AIndex, 0, ItemCount() - 1);
  if (AIndex == AItem->Index()) return;
  FItems.erase(it);
  FItems.insert(FItems.begin() + AIndex, AItem);
  RenumberItems();
  if (AItem->GetActuallyVisible()) {
    RefreshVisibleItemsList();
    SizeChanged();
  }
  // Told for hidden items too, since the controller's fields depend on the index and not on
  // visibility.
  if (TqcCustomDataController* dc = TqcCustomGridView::DataController()) DataControllerItemsMoved(dc);
}

// An item that appears must be in the visible list before it can take the focus. For one that
// goes, the search and the focus are moved away first, while it still has its old visible index to
// start from.
void TqcCustomGridTableView::ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value) {
  if (Value) {
    RefreshVisibleItemsList();
    SizeChanged();
    if (!GetFocusedItem() && AItem->CanFocus()) SetFocusedItem(AItem);
  } else {
    if (GetIncSearchingItem() == AItem) CancelIncSearching();
    if (GetFocusedItem() == AItem) ItemCannotKeepFocus(AItem);
    RefreshVisibleItemsList();
    SizeChanged();
  }
}

// Hidden items get -1 and the shown ones are numbered without gaps: if the second of three items
// is hidden, the indexes are 0, -1 and 1, unless the view sorts them otherwise.
void TqcCustomGridTableView::RefreshVisibleItemsList() {
  FVisibleItems.clear();
  for (TqcCustomGridTableItem* item : FItems) {
    item->SetVisibleIndexField(-1);
    if (item->GetActuallyVisible()) FVisibleItems.push_back(item);
  }
  // A view kind may show its visible items in an order of its own; they are
  // numbered in the order they are shown.
  SortVisibleItems(FVisibleItems);
  for (size_t i = 0; i < FVisibleItems.size(); ++i) FVisibleItems[i]->SetVisibleIndexField(int(i));
}

// While the view is loading or being destroyed the list is left as it was, so it has to be
// refreshed once loading is over.
void TqcCustomGridTableView::RefreshFilterableItemsList() {
  if (IsLoading() || IsDestroying()) return;
  FFilterableItems.clear();
  for (TqcCustomGridTableItem* item : FItems)
    if (item->GetFilterable()) FFilterableItems.push_back(item);
}

// The controller hears first, then the items, and then the change that reads the records again is
// queued. The open editor takes its new value last.
void TqcCustomGridTableView::DataChanged() {
  ControllerDataChanged();
  for (TqcCustomGridTableItem* item : std::vector<TqcCustomGridTableItem*>(FItems)) item->DataChanged();
  Changed(new TqcGridDataChange(this));
  RefreshEditValue();
}

// No sorting or grouping can move a row, no row came or went, records are
// all as high whatever they hold and no summary counts the values.
bool TqcCustomGridTableView::RowsFollowOnlyValues() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  TqcCustomGridTableViewData* data = ViewData();
  if (!dc || !data) return false;
  // The view data still holds the count of its last refresh, so a difference from the controller's
  // row count shows that rows have come or gone.
  if (dc->GetSortingItemCount() > 0 || dc->GetGroupingItemCount() > 0 || data->RecordCount() != dc->GetRowCount())
    return false;
  if (TqcDataSummary* summary = dc->Summary();
      summary && (summary->FooterSummaryItems()->Count() > 0 || summary->DefaultGroupSummaryItems()->Count() > 0))
    return false;
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(ViewInfo());
  int height = 0;
  return viewInfo && viewInfo->HasFixedRecordHeight(height);
}

// A field written or an edit posted changes one record's values. When no
// sorting or grouping can move its row, no row came or went, records are all
// as high whatever they hold and no summary counts the values, every row
// stays where it was: the record is read again and repainted, and the rest
// of the layout is kept (a data change lays out the whole view).
bool TqcCustomGridTableView::ShowRecordValuesChange(const TqcDataChangedInfo& AInfo) {
  // Returns false when the shortcut does not apply, having changed nothing, and the caller then
  // does the full DataChanged.
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  TqcCustomGridTableViewData* data = ViewData();
  if (!dc || !data || AInfo.Kind > 1 || AInfo.RecordIndex < 0 || AInfo.RecordIndex >= dc->GetRecordCount())
    return false;
  if (!RowsFollowOnlyValues()) return false;
  ControllerDataChanged();
  for (TqcCustomGridTableItem* item : std::vector<TqcCustomGridTableItem*>(FItems)) item->DataChanged();
  // The records' row information is renewed before the row is looked up and repainted, or the
  // repaint would show the old values.
  data->RefreshRecordsInfo();
  int row = dc->GetRowIndexByRecordIndex(AInfo.RecordIndex, false);
  // a record never made is not shown: nothing of it to repaint
  if (data->IsRecordIndexValid(row) && data->IsRecordMade(row)) data->Records(row)->Invalidate();
  RefreshEditValue();
  return true;
}

// A dataset's window moved by a few records: the records the view showed
// are still there, a few places on, and as many came in as went. When rows
// stand only by their values, the rows follow them as for a scroll (their
// layouts move, only the rows that come in are laid out) instead of the whole
// view being laid out; the focused row and the one that had the focus are
// drawn again, since the focus stayed on its row while the records moved.
bool TqcCustomGridTableView::ShowRecordsShift(const TqcDataChangedInfo& AInfo) {
  // Like ShowRecordValuesChange, it makes its tests before it touches anything, so a false answer
  // leaves the full refresh to the caller.
  int delta = GetRecordsShift();
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  TqcCustomGridTableViewData* data = ViewData();
  if (delta == 0 || AInfo.Kind != 4 || !dc || !data || !RowsFollowOnlyValues() || !NeedsUpdate()) return false;
  // While the grid holds its changes back, the layout on screen may be behind the data, and moving
  // it by a few rows would not give the right picture.
  if (TqcCustomGrid* grid = Grid(); !grid || grid->ChangesLockCount() > 0) return false;
  if (!CanShiftRecords(delta)) return false;
  // Worked out before the shift, because the record that will stand on the focused row is still
  // delta places further on. The new item row has no row index and counts as no focused row.
  int focused = dc->IsNewItemRowFocused() ? -1 : dc->GetFocusedRowIndex();
  // a focused row whose record came in is laid out afresh, focus and all
  bool focusedMoved =
      focused >= 0 && data->IsRecordMade(focused + delta) && data->Records(focused + delta)->HasViewInfo();
  ControllerDataChanged();
  for (TqcCustomGridTableItem* item : std::vector<TqcCustomGridTableItem*>(FItems)) item->DataChanged();
  {
    // the records that leave are freed once the rows that showed them are gone
    std::vector<std::unique_ptr<TqcCustomGridRecord>> left;
    data->ShiftRecords(delta, left);
    // The cached layout sizes are dropped before the rows are moved, so the rows that come in are
    // not measured by the records that stood there before.
    if (ViewInfoCache()) ViewInfoCache()->Invalidate(true);
    ShiftRecordsLayout(delta);
  }
  // With a shift of 2 and the focus on row 5, the record that had the focus is now on row 3, and
  // the one now on row 5 came from row 7. Both are repainted.
  for (int row : {focused - delta, focusedMoved ? focused : -1})
    if (row >= 0 && data->IsRecordMade(row)) data->Records(row)->Invalidate();
  RefreshEditValue();
  return true;
}

void TqcCustomGridTableView::DataLayoutChanged() {
  // The records are refreshed at once with the new row count, so that the size change after it
  // lays out the rows that exist now.
  if (TqcCustomGridTableViewData* data = ViewData()) {
    TqcCustomDataController* dc = TqcCustomGridView::DataController();
    data->Refresh(dc ? dc->GetRowCount() : 0);
  }
  SizeChanged();
  RefreshEditValue();
}

bool TqcCustomGridTableView::DoCellClick(TqcCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton,
                                         TShiftState AShift) {
  bool handled = false;
  if (OnCellClick) OnCellClick(this, ACellViewInfo, AButton, AShift, handled);
  return handled;
}

bool TqcCustomGridTableView::DoEditing(TqcCustomGridTableItem* AItem) {
  bool allow = true;
  if (OnEditing) OnEditing(this, AItem, allow);
  return allow;
}

void TqcCustomGridTableView::GetDisplayText(int ARecordIndex, int AItemIndex, String& AText) {
  if (AItemIndex < 0 || AItemIndex >= ItemCount()) return;
  TqcCustomGridTableItem* item = Items(AItemIndex);
  // only a handler needs the record; records are not made for nothing
  if (!item->OnGetDisplayText) return;
  TqcCustomGridRecord* record = ViewData() ? ViewData()->GetRecordByRecordIndex(ARecordIndex) : nullptr;
  item->DoGetDisplayText(record, AText);
}

void TqcCustomGridTableView::DoTopRecordIndexChanged() {
  if (OnTopRecordIndexChanged) OnTopRecordIndexChanged(this);
}

void TqcCustomGridTableView::DoFocusedItemChanged(TqcCustomGridTableItem* APrevFocusedItem,
                                                  TqcCustomGridTableItem* AFocusedItem) {
  if (OnFocusedItemChanged) OnFocusedItemChanged(this, APrevFocusedItem, AFocusedItem);
}

// Closes the editor, tells the table controller, queues the repaint, and calls the grid and the
// user's handler last, when the rest of the view has taken in the new focus.
void TqcCustomGridTableView::FocusedRecordChanged(int APrevFocusedRecordIndex, int AFocusedRecordIndex,
                                                  bool ANewItemRecordFocusingChanged) {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  // Comes first, since the editor belongs to the record that is losing the focus.
  HideEditKeepingValue();
  // While the data controller is locked its focus may still change, so the table controller is not
  // told. The repaint is queued in either case.
  if (dc && dc->LockCount() == 0)
    ControllerFocusedRecordChanged(APrevFocusedRecordIndex, AFocusedRecordIndex, ANewItemRecordFocusingChanged);
  Changed(new TqcGridFocusedRecordChange(this, APrevFocusedRecordIndex, AFocusedRecordIndex,
                                         ANewItemRecordFocusingChanged));
  // a focus the controller's selection handling did not make (navigator,
  // locate, incremental search): a later Shift selection starts from here
  if (dc && !IsHandlingSelection() && OptionsSelection()->MultiSelect()) {
    int row = dc->GetFocusedRowIndex();
    if (row >= 0 && row < dc->GetRowCount()) dc->SetSelectionAnchor(row);
  }
  ControllerFocusChanged();
  RefreshEditValue();
  // From here on outside code runs. The record objects for the handler are looked up after the
  // notifications, and an index of -1 is passed on as a null record.
  if (TqcCustomGrid* grid = Grid()) grid->SendNotifications(gnkFocusedRecordChanged, this);
  if (OnFocusedRecordChanged) {
    TqcCustomGridTableViewData* data = ViewData();
    TqcCustomGridRecord* prev =
        data && APrevFocusedRecordIndex >= 0 ? data->GetRecordByRecordIndex(APrevFocusedRecordIndex) : nullptr;
    TqcCustomGridRecord* focused =
        data && AFocusedRecordIndex >= 0 ? data->GetRecordByRecordIndex(AFocusedRecordIndex) : nullptr;
    OnFocusedRecordChanged(this, prev, focused, ANewItemRecordFocusingChanged);
  }
}

void TqcCustomGridTableView::ItemPropertiesChanged(int AItemIndex) {
  if (AItemIndex >= 0 && AItemIndex < ItemCount()) Items(AItemIndex)->RecreateProperties();
}

void TqcCustomGridTableView::RecordChanged(int ARecordIndex) {
  TqcCustomGridTableViewData* data = ViewData();
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!data || !dc) return;
  data->RefreshRecordsInfo();
  // A record index out of range becomes row -1. The new item record is then tried by its own
  // index, and if that does not match either, the whole layout is renewed.
  int row = ARecordIndex >= 0 && ARecordIndex < dc->GetRecordCount() ? dc->GetRowIndexByRecordIndex(ARecordIndex, false)
                                                                       : -1;
  if (data->IsRecordIndexValid(row)) {
    // a record never made is not shown: nothing of it to repaint
    if (data->IsRecordMade(row)) data->Records(row)->Invalidate();
  } else if (TqcCustomGridRecord* newItem = data->NewItemRecord(); newItem && ARecordIndex == newItem->RecordIndex()) {
    newItem->Invalidate();
  } else {
    LayoutChanged();
  }
  RefreshEditValue();
}

// Runs when the queued data change is executed. The cached layouts are dropped before the records
// are read again, since they were made for the old values.
void TqcCustomGridTableView::ApplyDataChange() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (ViewInfoCache()) ViewInfoCache()->Invalidate(true);
  if (TqcCustomGridTableViewData* data = ViewData()) data->Refresh(dc ? dc->GetRowCount() : 0);
}

void TqcCustomGridTableView::SearchChanged() {
  // Only the cell being searched in is repainted, as that is where the found text is marked.
  if (TqcCustomGridRecord* record = FocusedRecord()) record->Invalidate(GetIncSearchingItem());
}

void TqcCustomGridTableView::SelectionChanged(TqcSelectionChangedInfo* AInfo) {
  TqcCustomGridTableViewData* data = ViewData();
  // With a list of changed rows just those are repainted. Without one it is not known which rows
  // are affected, so the whole layout is renewed.
  if (AInfo && AInfo->GetCount() > 0 && data) {
    for (int i = 0; i < AInfo->GetCount(); ++i) {
      int row = AInfo->GetRowIndex(i);
      // rows whose record was never made are not shown
      if (data->IsRecordMade(row)) data->Records(row)->Invalidate();
    }
  } else {
    LayoutChanged();
  }
  if (OnSelectionChanged) OnSelectionChanged(this);
}

// Decides whether one cell is drawn as selected. The record must be drawn selected in the first
// place, and the options then choose among its cells.
bool TqcCustomGridTableView::DrawSelection(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                           TqcCustomGridCellViewInfo* ACellViewInfo, bool AUseViewInfo) {
  (void)AUseViewInfo;
  if (ACellViewInfo && !CellCanShowSelection(ACellViewInfo)) return false;
  if (!ARecord || !ARecord->DrawSelected()) return false;
  bool isGroupCell = ACellViewInfo && IsGroupCell(ACellViewInfo);
  // With InvertSelect the whole record is marked except the focused cell. Without it and without
  // MultiSelect only the focused cell is marked, and not while it is being edited. With
  // MultiSelect alone the whole record is marked. Group cells pass by these rules.
  if (!isGroupCell) {
    TqcCustomGridTableOptionsSelection* options = OptionsSelection();
    bool focusedCell = AItem && AItem == GetFocusedItem() && ARecord->DrawFocused();
    if (options->InvertSelect()) {
      if (focusedCell) return false;  // the focused cell keeps its normal look
    } else if (!options->MultiSelect()) {
      if (!focusedCell) return false;
      if (ACellViewInfo && AItem && AItem == GetEditingItem()) return false;
    }
  }
  // When the grid loses the focus, HideSelection decides whether the marking stays.
  return IsControlFocused() || !OptionsSelection()->HideSelection();
}

bool TqcCustomGridTableView::DrawRecordActive(TqcCustomGridRecord* ARecord) {
  return IsControlFocused() || (ARecord && ARecord == GetPressedRecord());
}

bool TqcCustomGridTableView::DrawRecordFocused(TqcCustomGridRecord* ARecord) {
  return ARecord && ARecord == FocusedRecord() && Focused();
}

bool TqcCustomGridTableView::DrawRecordSelected(TqcCustomGridRecord* ARecord) {
  if (!ARecord) return false;
  // A selected record shows it without the focus only under MultiSelect. A record being pressed
  // looks selected even before the selection changes.
  if (ARecord->GetSelected() && (Focused() || OptionsSelection()->MultiSelect())) return true;
  return ARecord == GetPressedRecord();
}

void TqcCustomGridTableView::DoCustomDrawCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawCell) OnCustomDrawCell(this, ACanvas, AViewInfo, ADone);
}

void TqcCustomGridTableView::DoEditChanged(TqcCustomGridTableItem* AItem) {
  if (OnEditChanged) OnEditChanged(this, AItem);
}

void TqcCustomGridTableView::DoEditValueChanged(TqcCustomGridTableItem* AItem) {
  if (OnEditValueChanged) OnEditValueChanged(this, AItem);
}

void TqcCustomGridTableView::DoInitEdit(TqcCustomGridTableItem* AItem, TqcCustomEdit* AEdit) {
  if (OnInitEdit) OnInitEdit(this, AItem, AEdit);
}

void TqcCustomGridTableView::ItemValueTypeClassChanged(int AItemIndex) {
  if (AItemIndex < 0 || AItemIndex >= ItemCount()) return;
  TqcCustomGridTableItem* item = Items(AItemIndex);
  // The editor properties depend on the value type, so they are made again before the layout is
  // asked to follow.
  item->RecreateProperties();
  item->Changed(ticLayout);
}

void TqcCustomGridTableView::FocusItem(int AItemIndex, bool& ADone) {
  if (AItemIndex < 0 || AItemIndex >= ItemCount()) return;
  TqcCustomGridTableItem* item = Items(AItemIndex);
  SetFocusedItem(item);
  // The focus can be refused, so the answer is read back from the view. For an index outside the
  // items ADone is left as the caller set it.
  ADone = GetFocusedItem() == item;
}

// ---- items

TqcCustomGridTableItem* TqcCustomGridTableView::FindItemByName(const String& AName) const {
  // The names must match exactly, letter case included; the first match wins and null means none.
  for (TqcCustomGridTableItem* item : FItems)
    if (item->Name() == AName) return item;
  return nullptr;
}

// The pointer is only compared and never read. A pending change can therefore ask about an item
// that may have been freed, and -1 tells it that the item is gone.
int TqcCustomGridTableView::IndexOfItem(const TqcCustomGridTableItem* AItem) const {
  auto it = std::find(FItems.begin(), FItems.end(), AItem);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TqcCustomGridTableView::GroupedItemCount() const {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  return dc ? dc->GetGroupingItemCount() : 0;
}

TqcCustomGridTableItem* TqcCustomGridTableView::GroupedItems(int AIndex) const {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc || AIndex < 0 || AIndex >= dc->GetGroupingItemCount()) return nullptr;
  // The controller gives an item index, which is tested once more against the view's own list
  // before it is used.
  int itemIndex = dc->GetGroupingItemIndex(AIndex);
  return itemIndex >= 0 && itemIndex < ItemCount() ? Items(itemIndex) : nullptr;
}

TqcCustomGridTableItem* TqcCustomGridTableView::CreateItem() {
  // The new item is owned by the view's owner, not by the view, so it becomes a component beside
  // the view. The view just lists it.
  TqcCustomGridTableItem* item = GetItemClass()(Owner());
  AddItem(item);
  return item;
}

// Each deleted item has to take itself out of FItems, which is what ends the loop. Deleting from
// the back spares moving the others, and the identifiers start from 0 again.
void TqcCustomGridTableView::ClearItems() {
  BeginUpdate();
  try {
    while (!FItems.empty()) delete FItems.back();
    FNextID = 0;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- state

TqcCustomGridRecord* TqcCustomGridTableView::FocusedRecord() const {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  TqcCustomGridTableViewData* data = ViewData();
  if (!dc || !data) return nullptr;
  // The new item row has no ordinary row index, so it must be asked about before the focused row
  // index is used.
  if (dc->IsNewItemRowFocused()) return data->NewItemRecord();
  return data->GetRecordByIndex(dc->GetFocusedRowIndex());
}

// An open editor is a control of its own and takes the keyboard focus from the grid. It is counted
// here, so the selection is not drawn as unfocused while the user types.
bool TqcCustomGridTableView::IsControlFocused() {
  if (IsGridFocused()) return true;
  TqcCustomGridTableController* c = TableController();
  TqcCustomEdit* edit = c ? c->EditingController()->Edit() : nullptr;
  return edit && edit->Focused();
}

void TqcCustomGridTableView::RefreshRecordState() {
  FNavigatorNotifier->RefreshNavigatorButtons();
  // a grid being destroyed has let its notifier go already
  if (Focused())
    if (TqcCustomGrid* grid = Grid(); grid && grid->NavigatorNotifier()) grid->NavigatorNotifier()->RefreshNavigatorButtons();
}

void TqcCustomGridTableView::UpdateControl(TqcUpdateControlInfo* AInfo) {
  // Before the view is set up, while it loads and while it is being destroyed, its parts cannot be
  // relied on, so news from the controller is dropped.
  if (!AInfo || !Initialized() || IsLoading() || IsDestroying()) return;
  // the levels of a grid being destroyed take their relations with them: nothing to show
  if (TqcCustomGrid* grid = Grid(); grid && (grid->ComponentState() & csDestroying)) return;
  if (auto* changed = dynamic_cast<TqcDataChangedInfo*>(AInfo)) {
    // The two shortcuts are tried in turn, and each returns false without having changed anything
    // when it does not fit. Only then is the whole view refreshed.
    if (!ShowRecordValuesChange(*changed) && !ShowRecordsShift(*changed)) DataChanged();
  } else if (dynamic_cast<TqcLayoutChangedInfo*>(AInfo)) {
    DataLayoutChanged();
  } else if (auto* focused = dynamic_cast<TqcFocusedRecordChangedInfo*>(AInfo)) {
    FocusedRecordChanged(focused->PrevFocusedRecordIndex, focused->FocusedRecordIndex,
                         focused->NewItemRowFocusingChanged);
  } else if (auto* selection = dynamic_cast<TqcSelectionChangedInfo*>(AInfo)) {
    SelectionChanged(selection);
  } else if (dynamic_cast<TqcSearchChangedInfo*>(AInfo)) {
    SearchChanged();
  } else if (auto* record = dynamic_cast<TqcUpdateRecordInfo*>(AInfo)) {
    RecordChanged(record->RecordIndex);
  }
  // The navigator's buttons depend on position, editing state and record count, so they are
  // refreshed after any kind of news.
  RefreshRecordState();
}

// ---- what the view asks of others

TqcCustomGridTableController* TqcCustomGridTableView::TableController() const {
  TqcCustomGridController* controller = Controller();
  return controller ? controller->AsTableController() : nullptr;
}

TqcCustomGridControllerClass TqcCustomGridTableView::GetControllerClass() {
  return qcViewHandlerClass<TqcCustomGridTableController>();
}

TqcCustomGridTableItem* TqcCustomGridTableView::GetFocusedItem() {
  TqcCustomGridTableController* c = TableController();
  return c ? c->FocusedItem() : nullptr;
}

void TqcCustomGridTableView::SetFocusedItem(TqcCustomGridTableItem* AItem) {
  if (TqcCustomGridTableController* c = TableController()) c->SetFocusedItem(AItem);
}

TqcCustomGridTableItem* TqcCustomGridTableView::GetEditingItem() {
  TqcCustomGridTableController* c = TableController();
  return c ? c->EditingItem() : nullptr;
}

void TqcCustomGridTableView::SetEditingItem(TqcCustomGridTableItem* AItem) {
  if (TqcCustomGridTableController* c = TableController()) c->SetEditingItem(AItem);
}

TqcCustomGridRecord* TqcCustomGridTableView::GetPressedRecord() {
  TqcCustomGridTableController* c = TableController();
  return c ? c->PressedRecord() : nullptr;
}

TqcCustomGridTableItem* TqcCustomGridTableView::GetIncSearchingItem() {
  TqcCustomGridTableController* c = TableController();
  // An item is reported only while a search is under way.
  return c && c->IsIncSearching() ? c->GetIncSearchingItem() : nullptr;
}

void TqcCustomGridTableView::CancelIncSearching() {
  if (TqcCustomGridTableController* c = TableController()) c->CancelIncSearch();
}

void TqcCustomGridTableView::MakeRecordVisible(TqcCustomGridRecord* ARecord) {
  if (TqcCustomGridTableController* c = TableController()) c->MakeRecordVisible(ARecord);
}

bool TqcCustomGridTableView::ShowEditByKey(TqcCustomGridTableItem* AItem, char32_t AKey) {
  TqcCustomGridTableController* c = TableController();
  if (!c) return false;
  c->EditingController()->ShowEditByKey(AItem, AKey);
  // The key may fail to open an editor, for instance when OnEditing refuses, so the answer comes
  // from the item now being edited.
  return c->EditingItem() == AItem;
}

void TqcCustomGridTableView::ItemRemoved(TqcCustomGridTableItem* AItem) {
  if (TqcCustomGridTableController* c = TableController()) c->ItemRemoved(AItem);
}

void TqcCustomGridTableView::ItemCannotKeepFocus(TqcCustomGridTableItem* AItem) {
  // Called before the item leaves the visible list, so that the neighbour to focus can be found
  // from its place.
  if (TqcCustomGridTableController* c = TableController())
    c->FocusNextItemAfter(AItem);
}

void TqcCustomGridTableView::DataControllerItemsMoved(TqcCustomDataController* ADataController) {
  // the fields (sorting, grouping, stored values) follow their items
  ADataController->UpdateItemIndexes();
}

void TqcCustomGridTableView::ControllerDataChanged() {
  if (TqcCustomGridTableController* c = TableController()) c->DataChanged();
}

void TqcCustomGridTableView::ControllerFocusedRecordChanged(int APrevFocusedRecordIndex, int AFocusedRecordIndex,
                                                            bool ANewItemRecordFocusingChanged) {
  if (TqcCustomGridTableController* c = TableController())
    c->FocusedRecordChanged(APrevFocusedRecordIndex, AFocusedRecordIndex, ANewItemRecordFocusingChanged);
}

void TqcCustomGridTableView::ControllerFocusChanged() {}

void TqcCustomGridTableView::HideEditKeepingValue() {
  if (TqcCustomGridTableController* c = TableController())
    if (c->EditingController()->IsEditing()) c->EditingController()->HideEdit(true);
}

void TqcCustomGridTableView::RefreshEditValue() {
  if (TqcCustomGridTableController* c = TableController()) c->EditingController()->UpdateEditValue();
}

bool TqcCustomGridTableView::CellCanShowSelection(TqcCustomGridCellViewInfo* ACellViewInfo) {
  // data cells answer record hits (group cells come with the table view)
  TqcCustomGridHitTestClass cls = ACellViewInfo->GetHitTestClass();
  // A cell without a hit test class is treated as one that cannot show the selection.
  return cls && (cls->Code == TqcGridRecordHitTest::kHitTestCode || cls->Code == TqcGridRecordCellHitTest::kHitTestCode);
}

bool TqcCustomGridTableView::IsGroupCell(TqcCustomGridCellViewInfo* ACellViewInfo) {
  (void)ACellViewInfo;
  return false;
}

// ---- selection handling

TqcCustomGridTableView::TSelectionHandlingScope::TSelectionHandlingScope(TqcCustomGridTableView* AView) : FView(AView) {
  if (!FView) return;
  // the view may be freed by a handler inside the scope: the link clears FView then
  FView->AddLink(&FView);
  // A counter and not a flag, so that scopes can be nested. While it is above zero,
  // FocusedRecordChanged leaves the selection anchor alone.
  ++AView->FSelectionHandlingCount;
}

TqcCustomGridTableView::TSelectionHandlingScope::~TSelectionHandlingScope() {
  // Null means there was no view, or that it was freed inside the scope. There is then neither a
  // counter to lower nor a link to remove.
  if (!FView) return;
  --static_cast<TqcCustomGridTableView*>(FView)->FSelectionHandlingCount;
  FView->RemoveLink(&FView);
}

// ---- navigator

void TqcCustomGridTableView::SetDataController(const TqcCustomDataController* Value) {
  TqcCustomDataController* own = DataController();
  // The view keeps its own controller and takes over the settings of the given one. Assigning it
  // to itself or passing null does nothing.
  if (own && Value && Value != own) own->Assign(Value);
}

void TqcCustomGridTableView::SetNavigatorButtons(const TqcNavigatorControlButtons* Value) {
  if (FNavigatorButtons && Value) FNavigatorButtons->Assign(Value);
}

bool TqcCustomGridTableView::CanDelete() {
  TqcCustomGridTableController* c = TableController();
  return c && c->CanDelete(true);
}

bool TqcCustomGridTableView::CanEdit() {
  TqcCustomGridTableController* c = TableController();
  return c && c->CanEdit();
}

bool TqcCustomGridTableView::CanInsert() {
  TqcCustomGridTableController* c = TableController();
  return c && c->CanInsert(true);
}

bool TqcCustomGridTableView::IsBof() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  // Without a controller the view counts as being at its start, and IsEof likewise as being at its
  // end, so there is nowhere to move.
  return !dc || dc->IsBOF();
}

bool TqcCustomGridTableView::IsEof() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  return !dc || dc->IsEOF();
}

bool TqcCustomGridTableView::IsBookmarkAvailable() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  return dc && dc->IsBookmarkAvailable();
}

bool TqcCustomGridTableView::IsEditing() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  return dc && dc->IsEditing();
}

void TqcCustomGridTableView::ClearBookmark() {
  if (TqcCustomDataController* dc = TqcCustomGridView::DataController()) dc->ClearBookmark();
}

bool TqcCustomGridTableView::IsActionSupported(int AButtonIndex) {
  return AButtonIndex >= 0 && AButtonIndex < qcNavigatorButtonCount;
}

// Carries out one navigator button. Movement goes through the table controller, while editing and
// bookmarks go to the data controller; without either of them nothing happens.
void TqcCustomGridTableView::DoAction(int AButtonIndex) {
  TqcCustomGridTableController* c = TableController();
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!c || !dc) return;
  switch (AButtonIndex) {
    case NBDI_FIRST:
      c->FocusFirstRecord(false);
      break;
    case NBDI_PRIORPAGE:
      c->FocusPrevPage(false);
      break;
    case NBDI_PRIOR:
      c->FocusPrevRecord(false);
      break;
    case NBDI_NEXT:
      c->FocusNextRecord(false);
      break;
    case NBDI_NEXTPAGE:
      c->FocusNextPage(false);
      break;
    case NBDI_LAST:
      c->FocusLastRecord(false);
      break;
    case NBDI_INSERT:
      c->InsertRecord();
      break;
    case NBDI_DELETE:
      c->DeleteSelection();
      break;
    case NBDI_EDIT:
      // The data controller enters its editing state first, and then the focused item opens its
      // editor.
      dc->Edit();
      if (TqcCustomGridTableItem* item = GetFocusedItem()) item->SetEditing(true);
      break;
    case NBDI_POST:
      // What has been typed may still be only in the editor. It must reach the record before Post,
      // or the record would be stored without it.
      c->EditingController()->UpdateValue();
      dc->Post();
      break;
    case NBDI_CANCEL:
      dc->Cancel();
      break;
    case NBDI_REFRESH:
      dc->Refresh();
      break;
    case NBDI_SAVEBOOKMARK:
      dc->SaveBookmark();
      break;
    case NBDI_GOTOBOOKMARK:
      dc->GotoBookmark();
      break;
    case NBDI_FILTER:
      // With no item named, the builder for the whole filter opens and not the dialog of one
      // column.
      ShowFilterDialog(nullptr);
      break;
    default:
      break;
  }
}

TqcCustomNavigatorButtons* TqcCustomGridTableView::GetNavigatorButtons() { return FNavigatorButtons.get(); }

TqcLookAndFeel* TqcCustomGridTableView::GetNavigatorLookAndFeel() { return Grid() ? Grid()->LookAndFeel() : nullptr; }

void TqcCustomGridTableView::RefreshNavigator() {
  // The navigator is part of the view's picture, so nothing needs repainting while it is not
  // shown.
  if (OptionsView() && OptionsView()->Navigator()) ViewChanged();
}

bool TqcCustomGridTableView::GetNavigatorShowHint() { return FOptionsBehavior && FOptionsBehavior->NavigatorHints(); }

// ---- the filter builder's link

String TqcCustomGridTableView::GetCaption(int Index) { return FilterableItems(Index)->Caption(); }

TqcFilterCriteria* TqcCustomGridTableView::GetCriteria() {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  return dc ? dc->Filter() : nullptr;
}

// The result is a number held in a pointer: an identifier of 3 gives the address 3. It may be
// compared or turned back into a number, but must not be read through.
TObject* TqcCustomGridTableView::GetItemLink(int Index) {
  // the builder's criteria names items by the identifiers the filter stream carries
  return reinterpret_cast<TObject*>(intptr_t(FilterableItems(Index)->ID()));
}

// Index counts the filterable items, not all of them. If the first item cannot be filtered, index
// 0 is the second one.
String TqcCustomGridTableView::GetFieldName(int Index) { return FilterableItems(Index)->Name(); }

TqcCustomEditProperties* TqcCustomGridTableView::GetProperties(int Index) {
  TqcCustomGridTableItem* item = FilterableItems(Index);
  TqcCustomEditProperties* properties = item->GetProperties(nullptr);
  // Gives the item a chance to adjust the properties before the builder makes an editor from them.
  item->InitProperties(properties);
  return properties;
}

TqcValueTypeClass TqcCustomGridTableView::GetValueType(int Index) {
  TqcGridItemDataBinding* binding = FilterableItems(Index)->DataBinding();
  return binding ? binding->ValueTypeClass() : nullptr;
}

// ---- filter dialogs

bool TqcCustomGridTableView::ShowFilterDialog(TqcCustomGridTableItem* AItem) {
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc) return false;
  TqcDataFilterCriteria* filter = dc->Filter();
  TqcLookAndFeel* lookAndFeel = Grid() ? Grid()->LookAndFeel() : nullptr;
  // One item's own dialog needs an item of this view that the controller knows, and a filter
  // simple enough for that dialog to show. In any other case the builder for the whole filter
  // opens.
  if (AItem && AItem->GridView() == this && AItem->Index() >= 0 && !CustomFilterDialogCannotShow(filter)) {
    TqcCustomEditProperties* properties = AItem->GetProperties(nullptr);
    AItem->InitProperties(properties);
    TqcValueTypeClass valueType = AItem->DataBinding() ? AItem->DataBinding()->ValueTypeClass() : nullptr;
    if (!ShowCustomFilterDialog(filter, dc->GetItemField(AItem->Index()), properties, lookAndFeel, valueType,
                                AItem->Caption()))
      return false;
    // The filter is switched on only after the dialog was accepted; a cancelled one returns above
    // and leaves it as it was.
    filter->SetActive(true);
    return true;
  }
  return ShowFilterControlDialog(this, lookAndFeel, clDefault, String(), OnFilterControlDialogShow,
                                 [filter](TObject*) { filter->SetActive(true); });
}

// ---- clipboard

String TqcCustomGridTableView::GetClipboardText(bool ACopyAll) {
  // Builds one heading line with the visible captions and then one line per row, with tabs between
  // the cells and a carriage return and line feed at the end. Without a data controller the
  // heading alone is returned.
  String text;
  for (int i = 0; i < VisibleItemCount(); ++i) {
    if (i > 0) text += '\t';
    text += VisibleItems(i)->Caption();
  }
  text += "\r\n";
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc) return text;
  // The columns follow the visible order, but the controller wants item indexes, so these are
  // gathered once before the rows are walked.
  std::vector<int> itemIndexes;
  for (int i = 0; i < VisibleItemCount(); ++i) itemIndexes.push_back(VisibleItems(i)->Index());
  dc->ForEachRow(!ACopyAll, [&](int, const TqcRowInfo& AInfo) {
    bool isGroupRow = AInfo.GroupIndex != -1;
    for (size_t i = 0; i < itemIndexes.size(); ++i) {
      if (i > 0) text += '\t';
      // a data row's text comes as the view shows it; a group row's from its group
      text += isGroupRow ? dc->GetRowDisplayText(AInfo, itemIndexes[i])
                         : dc->GetDisplayText(AInfo.RecordIndex, itemIndexes[i]);
      // A group row ends at its own level: level 0 writes one cell, level 1 writes two, and the
      // rest of the line stays empty.
      if (isGroupRow && int(i) >= AInfo.Level) break;
    }
    text += "\r\n";
  });
  return text;
}

void TqcCustomGridTableView::CopyToClipboard(bool ACopyAll) { Clipboard()->SetAsText(GetClipboardText(ACopyAll)); }

// ---- stored layout

namespace qcGridCustomTableViewDetail {

const char* const kFilterNames[] = {"FilterActive",          "FilterAutoDataSetFilter", "FilterDateTimeFormat",
                                    "FilterMaxValueListCount", "FilterOptions",           "FilterPercentWildcard",
                                    "FilterUnderscoreWildcard", "Filter"};
// Bits and names are matched by position, here and in the list below, so a name must stay at the
// place of its bit.
const std::vector<String> kFilterOptionNames = {"fcoCaseInsensitive", "fcoShowOperatorDescription", "fcoSoftNull",
                                                "fcoSoftCompare"};
const std::vector<String> kSummaryOptionNames = {"soNullIgnore", "soSelectedRecords"};

bool IsFilterName(const String& AName) {
  for (const char* name : kFilterNames)
    if (AName == name) return true;
  return false;
}

// A wildcard's stored text: its first character, a space for an empty text.
char StoredWildcard(const Variant& AValue) {
  String text = VarToStr(AValue);
  return text.empty() ? ' ' : text[0];
}

// A plain decimal number (digits only, no sign) below a billion.
bool PlainDecimal(const String& AText, int& AResult) {
  // Nine digits reach 999999999 at most, which fits an int, so the conversion below cannot
  // overflow. Leading zeros are accepted: 007 gives 7.
  if (AText.empty() || AText.size() > 9) return false;
  for (char ch : AText)
    if (ch < '0' || ch > '9') return false;
  AResult = std::stoi(AText);
  return true;
}

}  // namespace qcGridCustomTableViewDetail

bool TqcCustomGridTableView::GetStoredProperties(TStrings* AProperties) {
  // The storage options decide which names are offered; the answer tells whether the list holds
  // any name at all.
  if (FStorageOptions & qcGridStorageBit(gsoUseFilter))
    for (const char* name : qcGridCustomTableViewDetail::kFilterNames) AProperties->Add(name);
  if (FStorageOptions & qcGridStorageBit(gsoUseSummary)) AProperties->Add("SummaryOptions");
  return AProperties->Count() > 0;
}

void TqcCustomGridTableView::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  using namespace qcGridCustomTableViewDetail;
  // Null is what remains for a name not handled here, or when there is no controller.
  AValue = Variant::Null();
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc) return;
  TqcDataFilterCriteria* filter = dc->Filter();
  if (AName == "FilterActive") {
    AValue = Variant(filter->Active());
  } else if (AName == "FilterAutoDataSetFilter") {
    if (auto* info = dynamic_cast<IqcGridDataControllerInfo*>(dc)) info->GetStoredValue(AName, AValue);
  } else if (AName == "FilterDateTimeFormat") {
    AValue = Variant(filter->DateTimeFormat());
  } else if (AName == "FilterMaxValueListCount") {
    AValue = Variant(filter->MaxValueListCount());
  } else if (AName == "FilterOptions") {
    uint8_t bits = filter->Options().Bits();
    String text;
    SetToText(&bits, 1, kFilterOptionNames, text);
    AValue = Variant(text);
  } else if (AName == "FilterPercentWildcard") {
    AValue = Variant(String(1, filter->PercentWildcard()));
  } else if (AName == "FilterUnderscoreWildcard") {
    AValue = Variant(String(1, filter->UnderscoreWildcard()));
  } else if (AName == "Filter") {
    // The criteria are written as bytes and turned into hexadecimal text, so that they can be kept
    // as a string. The marker in front is four characters long, which the reading side counts on.
    TMemoryStream stream;
    filter->WriteData(stream);
    AValue = Variant("Hex:" + StrToHexText(stream.DataString()));
  } else if (AName == "SummaryOptions") {
    uint8_t bits = dc->Summary()->Options();
    String text;
    SetToText(&bits, 1, kSummaryOptionNames, text);
    AValue = Variant(text);
  }
}

void TqcCustomGridTableView::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  using namespace qcGridCustomTableViewDetail;
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  // An empty value means that nothing was stored, and the property keeps its current setting.
  if (!dc || VarIsEmpty(AValue)) return;
  TqcDataFilterCriteria* filter = dc->Filter();
  // stored layouts are untrusted: a value that does not convert leaves the property as it is
  try {
    int number = 0;
    bool flag = false;
    if (AName == "FilterActive") {
      if (qcGridStoredBool(AValue, flag)) filter->SetActive(flag);
    } else if (AName == "FilterAutoDataSetFilter") {
      if (auto* info = dynamic_cast<IqcGridDataControllerInfo*>(dc)) info->SetStoredValue(AName, AValue);
    } else if (AName == "FilterDateTimeFormat") {
      filter->SetDateTimeFormat(VarToStr(AValue));
    } else if (AName == "FilterMaxValueListCount") {
      if (qcGridStoredInt(AValue, number)) filter->SetMaxValueListCount(number);
    } else if (AName == "FilterOptions") {
      // Starts from no options, so an option not named in the text is switched off.
      uint8_t bits = 0;
      TextToSet(VarToStr(AValue), &bits, 1, kFilterOptionNames);
      filter->SetOptions(TqcFilterCriteriaOptions::FromBits(bits));
    } else if (AName == "FilterPercentWildcard") {
      filter->SetPercentWildcard(StoredWildcard(AValue));
    } else if (AName == "FilterUnderscoreWildcard") {
      filter->SetUnderscoreWildcard(StoredWildcard(AValue));
    } else if (AName == "Filter") {
      // whatever the first four characters are, they are not part of the hexadecimal text
      String text = VarToStr(AValue);
      // A text of four characters or fewer has no content after the marker and gives an empty
      // stream.
      String bytes = HexTextToStr(text.size() > 4 ? text.substr(4) : String());
      TMemoryStream stream;
      if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
      // Writing has left the position at the end, and reading has to begin at the start.
      stream.SetPosition(0);
      // read into a copy that never filters, taken only when it was read whole
      TqcDataFilterCriteria copy(dc);
      copy.BeginUpdate();
      copy.ReadData(stream);
      filter->AssignItems(&copy);
    } else if (AName == "SummaryOptions") {
      uint8_t bits = 0;
      TextToSet(VarToStr(AValue), &bits, 1, kSummaryOptionNames);
      dc->Summary()->SetOptions(TqcSummaryOptions(bits));
    }
  } catch (const Exception&) {
  }
}

// Lists the objects to store under names that CreateStoredChild can take apart again, such as
// SummaryGroup0_Item1. The items are always listed, the summaries only when the storage options
// ask for them.
void TqcCustomGridTableView::GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) {
  for (TqcCustomGridTableItem* item : FItems) AChildren.push_back({item->GetStoredObjectName(), item});
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc || !(FStorageOptions & qcGridStorageBit(gsoUseSummary))) return;
  TqcDataSummary* summary = dc->Summary();
  for (int i = 0; i < summary->FooterSummaryItems()->Count(); ++i)
    AChildren.push_back({"FooterSummaryItem" + IntToStr(i), summary->FooterSummaryItems()->Items(i)});
  for (int i = 0; i < summary->DefaultGroupSummaryItems()->Count(); ++i)
    AChildren.push_back({"DefaultGroupSummaryItem" + IntToStr(i), summary->DefaultGroupSummaryItems()->Items(i)});
  for (int g = 0; g < summary->SummaryGroups()->Count(); ++g) {
    TqcDataSummaryGroup* group = summary->SummaryGroups()->Items(g);
    String name = "SummaryGroup" + IntToStr(g);
    // A group comes before its items and links, because on reading they are added to a group that
    // must exist by then.
    AChildren.push_back({name, group});
    for (int i = 0; i < group->SummaryItems()->Count(); ++i)
      AChildren.push_back({name + "_Item" + IntToStr(i), group->SummaryItems()->Items(i)});
    for (int i = 0; i < group->Links()->Count(); ++i)
      AChildren.push_back({name + "_Link" + IntToStr(i), group->Links()->Items(i)});
  }
}

String TqcCustomGridTableView::ItemClassName() {
  if (FItemClassName.empty()) {
    // A class function cannot tell the class name, so an item without an owner is made once, asked
    // for its name and freed. The name is kept for later calls.
    std::unique_ptr<TqcCustomGridTableItem> probe(GetItemClass()(nullptr));
    FItemClassName = probe->ClassName();
  }
  return FItemClassName;
}

TObject* TqcCustomGridTableView::CreateStoredChild(const String& AObjectName, const String& AClassName) {
  using namespace qcGridCustomTableViewDetail;
  if (AClassName == ItemClassName()) {
    TqcCustomGridTableItem* item = CreateItem();
    int id = 0;
    // An object name made of digits alone is the item's identifier. Any other name leaves the
    // identifier that CreateItem gave.
    if (!IsLoading() && PlainDecimal(AObjectName, id)) {
      item->SetID(id);
      // later items never take an identifier a stored one already has
      if (id >= FNextID) FNextID = id + 1;
    }
    return item;
  }
  TqcCustomDataController* dc = TqcCustomGridView::DataController();
  if (!dc || !(FStorageOptions & qcGridStorageBit(gsoUseSummary))) return nullptr;
  TqcDataSummary* summary = dc->Summary();
  auto startsWith = [&](const char* APrefix) { return AObjectName.rfind(APrefix, 0) == 0; };
  if (startsWith("FooterSummaryItem")) return summary->FooterSummaryItems()->Add();
  if (startsWith("DefaultGroupSummaryItem")) return summary->DefaultGroupSummaryItems()->Add();
  if (!startsWith("SummaryGroup")) return nullptr;
  bool isItem = AObjectName.find("Item") != String::npos;
  bool isLink = AObjectName.find("Link") != String::npos;
  // The group's number begins at position 12, right after the word SummaryGroup, and runs to the
  // underscore or the end. SummaryGroup3_Link0 gives 3 and adds a link to the group with index 3.
  size_t end = AObjectName.find('_', 12);
  int groupIndex = 0;
  if (!PlainDecimal(AObjectName.substr(12, end == String::npos ? String::npos : end - 12), groupIndex)) return nullptr;
  // A name with neither part is the group itself. It is appended, and its number is checked but
  // not used for its place.
  if (!isItem && !isLink) return summary->SummaryGroups()->Add();
  // An item or link whose group has not been created is refused with null.
  if (groupIndex >= summary->SummaryGroups()->Count()) return nullptr;
  TqcDataSummaryGroup* group = summary->SummaryGroups()->Items(groupIndex);
  if (isLink) return group->Links()->Add();
  return group->SummaryItems()->Add();
}
