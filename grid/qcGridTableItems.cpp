/*
 * Implements the item of a grid table view, with its options and styles: caption, visibility,
 * width, sorting, grouping, and the editor properties that draw and edit its cells. State is
 * split: the item keeps its own settings, while order, focus and editing live in the view, and
 * sorting, grouping and values in the data controller, reached by the item's index. The editor
 * properties in force come from a repository item, the item's own properties or the data binding's
 * default, and a change of them drops what was made from the old ones before the view is told.
 * While loading, sort orders and group levels are parked, and Loaded applies them for the whole
 * view.
 */
#include "grid/qcGridTableItems.h"

#include <algorithm>
#include <utility>

#include "editors/qcEditControl.h"
#include "editors/qcEditViewInfo.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableController.h"
#include "controls/qcStorage.h"
#include "platform/gui/Canvas.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streaming.h"

namespace qcGridTableItemsDetail {

// Shows the hourglass for a scope, also when the scope raises.
class THourglass {
public:
  THourglass() { qcShowHourglassCursor(); }
  ~THourglass() { qcHideHourglassCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

}  // namespace qcGridTableItemsDetail

const TTypeInfo* qcGridDataSortOrderTypeInfo() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcDataSortOrder", {"soNone", "soAscending", "soDescending"});
  return &type;
}

// ---------------------------------------------------------------- options

const TClassInfo& TqcCustomGridTableItemCustomOptions::StaticClassInfo() {
  // Built by the lambda on the first call and kept for the program's life. The parent's info is
  // asked for inside Build's arguments, so it exists before this one.
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridTableItemCustomOptions> p;
    return p.Build("TqcCustomGridTableItemCustomOptions", &TPersistent::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridTableItemCustomOptions::Assign(const TPersistent* Source) {
  // There is nothing to copy at this level. Returning here keeps a source of the right kind from
  // reaching the base Assign, which is left for sources of other kinds.
  if (dynamic_cast<const TqcCustomGridTableItemCustomOptions*>(Source)) return;
  TPersistent::Assign(Source);
}

TPersistent* TqcCustomGridTableItemCustomOptions::GetOwner() const { return FItem; }

void TqcCustomGridTableItemCustomOptions::Changed() {
  // An option object may have no item, and then a change has nobody to tell.
  if (FItem) FItem->Changed(ticLayout);
}

const TClassInfo& TqcCustomGridTableItemOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableItemOptions;
    TPublisher<C> p;
    static const TTypeInfo buttons =
        MakeEnumTypeInfo("TqcGridItemShowEditButtons", {"isebDefault", "isebNever", "isebAlways"});
    // Grouping, Moving and Sorting are not published here, although Assign copies them.
    p.Bool("Editing", &C::Editing, &C::SetEditing, 1);
    p.Bool("Filtering", &C::Filtering, &C::SetFiltering, 1);
    p.Bool("Focusing", &C::Focusing, &C::SetFocusing, 1);
    p.Bool("IncSearch", &C::IncSearch, &C::SetIncSearch, 1);
    p.Enum("ShowEditButtons", &buttons, &C::ShowEditButtons, &C::SetShowEditButtons, isebDefault);
    return p.Build("TqcCustomGridTableItemOptions", &TqcCustomGridTableItemCustomOptions::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridTableItemOptions::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableItemOptions*>(Source)) {
    // Options whose change has an immediate effect go through their setters. Grouping, Moving and
    // Sorting are written straight to their fields, because CanGroup, CanMove and CanSort read
    // them at the moment they are asked.
    SetEditing(s->Editing());
    SetFiltering(s->Filtering());
    SetFocusing(s->Focusing());
    FGrouping = s->Grouping();
    SetIncSearch(s->IncSearch());
    FMoving = s->Moving();
    SetShowEditButtons(s->ShowEditButtons());
    FSorting = s->Sorting();
  }
  TqcCustomGridTableItemCustomOptions::Assign(Source);
}

void TqcCustomGridTableItemOptions::SetEditing(bool Value) {
  // Only a switch from true to false goes on to the next line. Allowing editing has nothing to
  // undo, while forbidding it must close an edit already running in this item.
  if (!qcGridStoreChanged(FEditing, Value) || Value) return;
  if (Item() && Item()->Editing()) Item()->SetEditing(false);
}

void TqcCustomGridTableItemOptions::SetFiltering(bool Value) {
  if (!qcGridStoreChanged(FFiltering, Value)) return;
  // CanFilter reads this flag, so the view's list of filterable items is rebuilt after the flag
  // has its new value, and then the layout follows.
  if (Item() && Item()->GridView()) Item()->GridView()->RefreshFilterableItemsList();
  Changed();
}

void TqcCustomGridTableItemOptions::SetFocusing(bool Value) {
  if (!qcGridStoreChanged(FFocusing, Value) || Value) return;
  // The flag is already false here, so CanFocus refuses this item while SetFocused(false) looks
  // for the next one to take the focus.
  if (Item() && Item()->Focused()) Item()->SetFocused(false);
}

void TqcCustomGridTableItemOptions::SetIncSearch(bool Value) {
  if (!qcGridStoreChanged(FIncSearch, Value) || Value) return;
  // IncSearching() is true only when the item has a view, so GridView() needs no test of its own.
  if (Item() && Item()->IncSearching()) Item()->GridView()->CancelIncSearching();
}

void TqcCustomGridTableItemOptions::SetShowEditButtons(TqcGridItemShowEditButtons Value) {
  if (qcGridStoreChanged(FShowEditButtons, Value)) Changed();
}

// ---------------------------------------------------------------- styles

const TClassInfo& TqcCustomGridTableItemStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableItemStyles;
    TPublisher<C> p;
    p.Obj("Content", &C::Content, &C::SetContent, &TqcStyle::StaticClassInfo());
    return p.Build("TqcCustomGridTableItemStyles", &TqcCustomGridStyles::StaticClassInfo());
  }();
  return info;
}

void TqcCustomGridTableItemStyles::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableItemStyles*>(Source)) {
    // The style goes through its setter, while the handler is a plain copy that tells nobody.
    SetContent(s->Content());
    OnGetContentStyle = s->OnGetContentStyle;
  }
  TqcCustomGridStyles::Assign(Source);
}

TqcCustomGridTableItem* TqcCustomGridTableItemStyles::Item() const {
  // Asked at every style query of every cell: the owner is kept once found
  // (nothing null is kept, so an owner still being made is looked for again).
  if (!FItem) FItem = dynamic_cast<TqcCustomGridTableItem*>(Owner());
  return FItem;
}

namespace qcGridTableItemsDetail {
// Carries the record through the untyped AData pointer from GetContentParams to
// GetDefaultViewParams. It lives on the stack of GetContentParams, so AData must not be kept after
// that call.
struct TItemStyleData {
  TqcCustomGridRecord* Record;
};
}  // namespace qcGridTableItemsDetail

// Finds the colours and font for a cell of this item. The handler may pick a style first;
// GetViewParams then gets that style, or null when none was picked, and the defaults come from
// GetDefaultViewParams. ARecord may be null, as when GetBestFitWidth measures an editor without a
// value, and the handler is then not asked.
void TqcCustomGridTableItemStyles::GetContentParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcCustomGridTableItem* item = Item();
  if (OnGetContentStyle && ARecord && item) OnGetContentStyle(item->GridView(), ARecord, item, style);
  qcGridTableItemsDetail::TItemStyleData data{ARecord};
  GetViewParams(isContent, &data, style, AParams);
}

void TqcCustomGridTableItemStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  // The base defaults are filled in first, so that indexes other than isContent, and items without
  // a view, still end up with usable params.
  TqcCustomGridStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcCustomGridTableItem* item = Item();
  if (AIndex != isContent || !item || !item->GridView()) return;
  // a column without a content style of its own looks like the view's content
  item->GridView()->Styles()->GetContentParams(RecordOf(AData), item, AParams);
}

TqcCustomGridRecord* TqcCustomGridTableItemStyles::RecordOf(const void* AData) {
  // Null data means that no record is known, and the view's styles are then asked with a null
  // record.
  return AData ? static_cast<const qcGridTableItemsDetail::TItemStyleData*>(AData)->Record : nullptr;
}

// ---------------------------------------------------------------- the item

const TClassInfo& TqcCustomGridTableItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableItem;
    TPublisher<C> p;
    // the readers ask virtual defaults, so they are not const
    p.Str("Caption", [](const C& AItem) { return const_cast<C&>(AItem).Caption(); }, &C::SetCaption);
    // Applies to the caption: it is written only when it was assigned and differs from the
    // default.
    p.StoredWhen([](const C& AItem) { return const_cast<C&>(AItem).IsCaptionStored(); });
    // the class name comes first: reading it makes the properties the next value fills
    p.Str("PropertiesClassName", &C::PropertiesClassName, &C::SetPropertiesClassName);
    p.Obj("Properties", &C::Properties, &C::SetProperties, &TqcCustomEditProperties::StaticClassInfo());
    p.Obj("RepositoryItem", &C::RepositoryItem, &C::SetRepositoryItem, &TqcEditRepositoryItem::StaticClassInfo());
    p.Bool("Visible", [](const C& AItem) { return const_cast<C&>(AItem).Visible(); }, &C::SetVisible, 1);
    return p.Build("TqcCustomGridTableItem", &TComponent::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridTableItem::TqcCustomGridTableItem(TComponent* AOwner) : TComponent(AOwner) { CreateSubClasses(); }

TqcCustomGridTableItem::~TqcCustomGridTableItem() {
  // Comes before the rest because later steps test IsDestroying(): ChoosePropertiesValue then
  // takes no new default repository item, and PropertiesValueChanged does not ask the view for a
  // refresh.
  BeforeDestruction();
  // Done while the item still has its view, since the in-place editor made for these properties is
  // released through the view.
  SetRepositoryItem(nullptr);
  if (FGridView) FGridView->RemoveItem(this);
  // The item must not stay registered as a listener of a repository item that outlives it.
  ReleaseLastDefaultRepositoryItem();
  // made for the properties: goes before them
  FSharedViewData.reset();
  // Frees the item's own properties, styles and options, after the view data that was made from
  // the properties.
  DestroySubClasses();
  FEditData.reset();
  FEditStyle.reset();
  FStyleFont.reset();
  // the cells still showing the item stop reaching it
  std::vector<IqcGridItemCellLink*> cells;
  // The list is emptied before the loop. A cell that answers ForgetItem by calling
  // RemoveCellViewInfo then works on the empty member and does not disturb the vector being
  // walked.
  cells.swap(FCellViewInfos);
  for (IqcGridItemCellLink* cell : cells) cell->ForgetItem();
  FDataBinding.reset();
}

void TqcCustomGridTableItem::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // Covers a caption that was deliberately set to empty. Without the stored flag, Caption() would
  // return the default caption after loading, because an empty FCaption alone does not tell
  // "empty" from "not assigned".
  Filer->DefineProperty(
      "IsCaptionAssigned", [this](TReader& AReader) { FIsCaptionAssigned = AReader.ReadBoolean(); },
      [this](TWriter& AWriter) { AWriter.WriteBoolean(FIsCaptionAssigned); }, FIsCaptionAssigned && FCaption.empty());
}

// A caption equal to the default is not stored, so after loading the item goes on following its
// default.
bool TqcCustomGridTableItem::IsCaptionStored() { return FIsCaptionAssigned && FCaption != GetDefaultCaption(); }

void TqcCustomGridTableItem::Assign(const TPersistent* Source) {
  auto* s = dynamic_cast<const TqcCustomGridTableItem*>(Source);
  // Sources that are not items are left to the base class, and nothing here is changed.
  if (!s) {
    TComponent::Assign(Source);
    return;
  }
  // Some of the readers used below, such as MinWidth(), are not const, although they are used here
  // only to read.
  auto* src = const_cast<TqcCustomGridTableItem*>(s);
  // The caption and header alignment fields are copied without a notification of their own. The
  // call of SetOnGetProperties at the end reports a layout change in any case.
  FIsCaptionAssigned = s->FIsCaptionAssigned;
  FCaption = s->FCaption;
  SetGroupIndex(src->GroupIndex());
  FIsHeaderAlignmentHorzAssigned = s->FIsHeaderAlignmentHorzAssigned;
  FHeaderAlignmentHorz = s->FHeaderAlignmentHorz;
  FIsHeaderAlignmentVertAssigned = s->FIsHeaderAlignmentVertAssigned;
  FHeaderAlignmentVert = s->FHeaderAlignmentVert;
  // The minimum goes before the width, because SetWidth raises its value to the minimum in force.
  SetMinWidth(src->MinWidth());
  FOptions->Assign(s->FOptions.get());
  // The class must come first: SetProperties copies into an existing properties object and does
  // nothing when there is none.
  SetPropertiesClass(s->FPropertiesClass);
  SetProperties(s->FProperties.get());
  SetRepositoryItem(s->FRepositoryItem);
  SetSortOrder(src->SortOrder());
  FStyles->Assign(s->FStyles.get());
  SetVisible(src->GetVisible());
  // Set before SetWidth, so that Width() inside it compares with this item's FWidth and not with
  // the default width. An unassigned width must not go through SetWidth at all, since that would
  // mark it as assigned.
  FIsWidthAssigned = s->FIsWidthAssigned;
  if (FIsWidthAssigned)
    SetWidth(s->FWidth);
  else
    Changed(ticSize);
  OnCustomDrawCell = s->OnCustomDrawCell;
  OnGetDisplayText = s->OnGetDisplayText;
  OnGetFilterDisplayText = s->OnGetFilterDisplayText;
  OnGetFilterValues = s->OnGetFilterValues;
  // The setter is used instead of a plain copy because a different handler can change the editors
  // of the cells, which needs a new layout.
  SetOnGetProperties(s->OnGetProperties);
}

void TqcCustomGridTableItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Drops the pointer when the repository item is removed, whoever owns it. SetRepositoryItem
  // asked for this notification.
  if (Operation == opRemove && AComponent == FRepositoryItem) SetRepositoryItem(nullptr);
}

// ---- sub-objects

void TqcCustomGridTableItem::CreateDataBinding() {
  // The view decides which kind of binding suits its data and hands back a factory. Without a view
  // nothing is made.
  if (FGridView) FDataBinding.reset(FGridView->GetItemDataBindingClass()(this));
}

void TqcCustomGridTableItem::DestroyDataBinding() { FDataBinding.reset(); }

void TqcCustomGridTableItem::CreateSubClasses() {
  FOptions.reset(GetOptionsClass()(this));
  FStyles.reset(GetStylesClass()(this));
}

void TqcCustomGridTableItem::DestroySubClasses() {
  FProperties.reset();
  // May point at the object freed just above, so it is cleared along with it.
  FPropertiesValue = nullptr;
  FStyles.reset();
  FOptions.reset();
}

TqcCustomGridTableItemOptionsClass TqcCustomGridTableItem::GetOptionsClass() {
  return [](TqcCustomGridTableItem* AItem) { return new TqcCustomGridTableItemOptions(AItem); };
}

TqcCustomGridTableItemStylesClass TqcCustomGridTableItem::GetStylesClass() {
  return [](TqcCustomGridTableItem* AItem) { return new TqcCustomGridTableItemStyles(AItem); };
}

// ---- capabilities

namespace qcGridTableItemsDetail {
// Null properties support nothing. FPropertiesValue is null whenever the item has no view, so the
// Can... methods built on this answer false then.
bool Supports(TqcCustomEditProperties* AProperties, TqcEditSupportedOperations AOperation) {
  return AProperties && (AProperties->GetSupportedOperations() & AOperation) != 0;
}
}  // namespace qcGridTableItemsDetail

bool TqcCustomGridTableItem::CanAutoHeight() { return qcGridTableItemsDetail::Supports(FPropertiesValue, esoAutoHeight); }

// Each test allows the next: CanFocus covers visibility, cell selection and the focusing option,
// then come the editing options of the view and the item. The focused record must also have a cell
// for this item on display, and the data controller must report the item as editable.
bool TqcCustomGridTableItem::CanEdit() {
  if (!CanFocus() || !FGridView || !FGridView->OptionsData()->Editing() || !FOptions->Editing()) return false;
  if (!GetFocusedCellViewInfo()) return false;
  // The qualified call picks the base view's DataController, whose result type is the general data
  // controller used in this class.
  TqcCustomDataController* dc = FGridView->TqcCustomGridView::DataController();
  return dc && (dc->GetItemCapabilities(FIndex) & qcDccBit(dccItemsEditing)) != 0;
}

bool TqcCustomGridTableItem::CanFilter() { return qcGridTableItemsDetail::Supports(FPropertiesValue, esoFiltering) && FOptions->Filtering(); }

bool TqcCustomGridTableItem::CanFocus() {
  return GetActuallyVisible() && FGridView && FGridView->OptionsSelection()->CellSelect() && FOptions->Focusing();
}

bool TqcCustomGridTableItem::CanGroup() {
  return qcGridTableItemsDetail::Supports(FPropertiesValue, esoSorting) && FGridView && FGridView->OptionsCustomize()->ItemGrouping() &&
         FOptions->Grouping();
}

// An item that is both first and last is the sole visible one, and hiding it would leave the view
// without items.
bool TqcCustomGridTableItem::CanHide() { return !(IsFirst() && IsLast()) && CanMove(); }

bool TqcCustomGridTableItem::CanIncSearch() {
  return qcGridTableItemsDetail::Supports(FPropertiesValue, esoIncSearch) && FGridView && FGridView->OptionsBehavior()->IncSearch() &&
         FOptions->IncSearch();
}

bool TqcCustomGridTableItem::CanMove() {
  return FGridView && FGridView->OptionsCustomize()->ItemMoving() && FOptions->Moving();
}

bool TqcCustomGridTableItem::CanSort() {
  return qcGridTableItemsDetail::Supports(FPropertiesValue, esoSorting) && FGridView && FGridView->OptionsCustomize()->ItemSorting() &&
         FOptions->Sorting();
}

// ---- changes

void TqcCustomGridTableItem::CaptionChanged() {
  // A hidden item still matters when it is grouped (group index other than -1), so a new caption
  // needs a new layout then too.
  if (GetActuallyVisible() || GroupIndex() != -1) Changed(ticLayout);
}

void TqcCustomGridTableItem::Changed(TqcGridItemChange AChange) {
  // Setters run before the item joins a view, as in the constructor's phase or during loading, and
  // there is nothing to lay out yet.
  if (!FGridView) return;
  if (AChange == ticLayout)
    FGridView->LayoutChanged();
  else
    FGridView->SizeChanged();
}

void TqcCustomGridTableItem::DataChanged() {
  if (FDataBinding) FDataBinding->DataChanged();
}

// True when the focused cell reaches past any edge of the client area. With a client from 0 to 300
// and a cell from 250 to 340, 340 > 300 gives true. A cell wholly outside also gives true.
bool TqcCustomGridTableItem::IsFocusedCellPartVisible() {
  if (!CanScroll() || !FGridView || !FGridView->ViewInfo()) return false;
  TqcCustomGridCellViewInfo* cell = GetFocusedCellViewInfo();
  if (!cell) return false;
  TRect client = FGridView->ViewInfo()->GetClientBounds();
  const TRect& b = cell->Bounds;
  return b.Left < client.Left || b.Right > client.Right || b.Top < client.Top || b.Bottom > client.Bottom;
}

Variant TqcCustomGridTableItem::GetEditValue() {
  // The edit value belongs to the focused record, so without one the answer is Null.
  if (!FGridView || !FGridView->FocusedRecord()) return Variant::Null();
  TqcCustomDataController* dc = FGridView->TqcCustomGridView::DataController();
  return dc && FIndex >= 0 ? dc->GetEditValue(FIndex) : Variant::Null();
}

void TqcCustomGridTableItem::SetEditValue(const Variant& Value) {
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  if (dc && FIndex >= 0) dc->SetEditValue(FIndex, Value);
}

void TqcCustomGridTableItem::DoGetFilterDisplayText(const Variant& AValue, String& ADisplayText) {
  if (OnGetFilterDisplayText) OnGetFilterDisplayText(this, AValue, ADisplayText);
}

TqcCustomGridCellViewInfo* TqcCustomGridTableItem::GetFocusedCellViewInfo() {
  TqcCustomGridRecord* record = FGridView ? FGridView->FocusedRecord() : nullptr;
  // Records without cells or not laid out at the moment have no cell to return, so callers must
  // expect null.
  if (!record || !record->HasCells() || !record->ViewInfo()) return nullptr;
  return record->ViewInfo()->GetCellViewInfoByItem(this);
}

void TqcCustomGridTableItem::InitProperties(TqcCustomEditProperties* AProperties) {
  if (!AProperties) return;
  // The lock holds for the whole method, so that setting the provider does not count as a change
  // of the properties by the user of the grid.
  TqcEditPropertiesChangedLock lock(*AProperties);
  AProperties->SetIDefaultValuesProvider(FDataBinding ? FDataBinding->GetDefaultValuesProvider(AProperties) : nullptr);
}

// Common end of each change to the properties: the caches are emptied first, and the view is told
// last, so that the new layout reads fresh data. While the item is being destroyed only the caches
// are emptied.
void TqcCustomGridTableItem::PropertiesValueChanged() {
  // the view data read the properties when it was made
  DropSharedViewData();
  if (!IsDestroying() && FGridView) FGridView->RefreshFilterableItemsList();
  if (FEditData) FEditData->Clear();
  if (!IsDestroying()) Changed(ticSize);
}

void TqcCustomGridTableItem::PropertiesChangedHandler(TObject* Sender) {
  (void)Sender;
  PropertiesValueChanged();
}

TComponent* TqcCustomGridTableItem::GetParentComponent() const { return FGridView; }

void TqcCustomGridTableItem::SetParentComponent(TComponent* Value) {
  // No parent, or the present one, changes nothing; in particular a null value does not take the
  // item out of its view.
  if (!Value || Value == FGridView) return;
  auto* view = dynamic_cast<TqcCustomGridTableView*>(Value);
  bool fits = false;
  if (view) {
    // a view holds the items of its own class (and of classes made from it)
    std::unique_ptr<TqcCustomGridTableItem> probe(view->GetItemClass()(nullptr));
    // The probe is made without an owner just to learn the view's item class, and is freed at the
    // end of this block.
    fits = probe && ClassInfo()->InheritsFrom(probe->ClassInfo());
  }
  if (!fits)
    throw EReadError(Format("%s cannot hold %s", Value->ClassName().c_str(), ClassName().c_str()));
  // Follows the check, so that an item refused by the new view stays in its old one.
  if (FGridView) FGridView->RemoveItem(this);
  view->AddItem(this);
}

// The binding is made before the properties are chosen, because ChoosePropertiesValue asks it for
// the default repository item. With a null view the binding goes, and the choice gives null and
// stops listening to the default item.
void TqcCustomGridTableItem::SetGridView(TqcCustomGridTableView* Value) {
  FGridView = Value;
  if (FGridView)
    CreateDataBinding();
  else
    DestroyDataBinding();
  UpdatePropertiesValue();
}

bool TqcCustomGridTableItem::ShowButtons(bool ARecordFocused) {
  // The item's own setting wins, and isebDefault passes the question to the view. For example,
  // isebDefault with gsebForFocusedRecord shows buttons only when ARecordFocused is true, while
  // isebNever hides them in any case.
  switch (FOptions->ShowEditButtons()) {
    case isebAlways:
      return true;
    case isebNever:
      return false;
    default:
      break;
  }
  if (!FGridView) return false;
  switch (FGridView->OptionsView()->ShowEditButtons()) {
    case gsebAlways:
      return true;
    case gsebForFocusedRecord:
      return ARecordFocused;
    default:
      return false;
  }
}

void TqcCustomGridTableItem::RecreateProperties() {
  UpdatePropertiesValue();
  // Reports a change of the item's own properties even when the same object was chosen again.
  if (FProperties) FProperties->Changed();
}

String TqcCustomGridTableItem::GetDefaultCaption() { return FDataBinding ? FDataBinding->GetDefaultCaption() : String(); }

int TqcCustomGridTableItem::GetDefaultWidth() { return FDataBinding ? FDataBinding->GetDefaultWidth() : 64; }

void TqcCustomGridTableItem::DoCustomDrawCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool& ADone) {
  if (OnCustomDrawCell) OnCustomDrawCell(FGridView, ACanvas, AViewInfo, ADone);
}

void TqcCustomGridTableItem::DoGetDisplayText(TqcCustomGridRecord* ARecord, String& AText) {
  if (OnGetDisplayText) OnGetDisplayText(this, ARecord, AText);
}

void TqcCustomGridTableItem::DoGetFilterValues(TqcDataFilterValueList* AValueList) {
  if (OnGetFilterValues) OnGetFilterValues(this, AValueList);
}

TqcCustomEditProperties* TqcCustomGridTableItem::GetProperties(TqcCustomGridRecord* ARecord) {
  // The handler receives the properties in force and may replace them for this record. Without a
  // handler they are returned as they are, so the result can be null.
  TqcCustomEditProperties* result = FPropertiesValue;
  if (OnGetProperties) OnGetProperties(this, ARecord, result);
  return result;
}

void TqcCustomGridTableItem::SetOnGetProperties(TqcGridGetPropertiesEvent Value) {
  OnGetProperties = std::move(Value);
  Changed(ticLayout);
}

void TqcCustomGridTableItem::RestoreDefaults() {
  // Clearing the flags is enough: Caption() and Width() do not read FCaption and FWidth while the
  // flags are off.
  FIsCaptionAssigned = false;
  FIsWidthAssigned = false;
  Changed(ticSize);
}

// ---- repository item listener

void TqcCustomGridTableItem::ItemRemoved(TqcEditRepositoryItem* Sender) {
  if (Sender == FLastUsedDefaultRepositoryItem) {
    // the map of default editors may hear of the removal after the item: it
    // must not hand the dying repository item out again
    FLastUsedDefaultRepositoryItem->RemoveListener(this);
    // Cleared before the update, so that ReleaseLastDefaultRepositoryItem does not try to remove
    // the listener a second time.
    FLastUsedDefaultRepositoryItem = nullptr;
    // The dying item is remembered for the time of the update, and ChoosePropertiesValue asks for
    // another when it is offered again. The former value is put back afterwards, also on an
    // exception, so that nested removals do not lose the outer one.
    TqcEditRepositoryItem* removed = std::exchange(FRemovedRepositoryItem, Sender);
    try {
      UpdatePropertiesValue();
    } catch (...) {
      FRemovedRepositoryItem = removed;
      throw;
    }
    FRemovedRepositoryItem = removed;
  } else if (Sender == FRepositoryItem) {
    SetRepositoryItem(nullptr);
  }
}

void TqcCustomGridTableItem::ItemPropertiesChanged(TqcEditRepositoryItem* Sender) {
  (void)Sender;
  PropertiesValueChanged();
}

// ---- editor properties

void TqcCustomGridTableItem::ReleaseLastDefaultRepositoryItem() {
  if (!FLastUsedDefaultRepositoryItem) return;
  FLastUsedDefaultRepositoryItem->RemoveListener(this);
  FLastUsedDefaultRepositoryItem = nullptr;
}

// Callers run this while the old properties still exist. It acts only when this item is the one
// being edited.
void TqcCustomGridTableItem::ReleaseInplaceEdit(TqcCustomEditProperties* AProperties) {
  // the in-place editor kept for these properties goes with them
  if (AProperties && FGridView && FGridView->GetEditingItem() == this) FGridView->SetEditingItem(nullptr);
}

void TqcCustomGridTableItem::UpdatePropertiesValue() {
  // Only the pointers are compared. A change inside the same properties object is not seen here
  // and is the business of PropertiesValueChanged.
  TqcCustomEditProperties* previous = FPropertiesValue;
  FPropertiesValue = ChoosePropertiesValue();
  // the shared view data was made for the properties that were in effect
  if (FPropertiesValue != previous) DropSharedViewData();
}

// Picks in this order: the assigned repository item, the item's own properties, the default of the
// data binding. With both a repository item and own properties, the repository item wins and the
// own properties wait until it is removed. The result is not owned by FPropertiesValue, and
// without a view it is null.
TqcCustomEditProperties* TqcCustomGridTableItem::ChoosePropertiesValue() {
  // Released even if the same default is chosen again below, so that the item is registered as a
  // listener once at most.
  ReleaseLastDefaultRepositoryItem();
  if (!FGridView) return nullptr;
  if (!FRepositoryItem && FProperties) return FProperties.get();
  TqcEditRepositoryItem* item = FRepositoryItem;
  if (!item && !IsDestroying() && FDataBinding) {
    item = FDataBinding->GetDefaultRepositoryItem();
    if (item && item == FRemovedRepositoryItem) item = FDataBinding->GetDefaultRepositoryItemInstead(item);
    if (item) {
      // Only a default item is registered here; SetRepositoryItem has already done so for an
      // assigned one.
      item->AddListener(this);
      FLastUsedDefaultRepositoryItem = item;
    }
  }
  return item ? item->Properties() : nullptr;
}

void TqcCustomGridTableItem::SetProperties(TqcCustomEditProperties* Value) {
  // Copies the contents and leaves Value with the caller. Without properties of its own the item
  // ignores the call, so the properties class must be set first.
  if (FProperties && Value) FProperties->Assign(Value);
}

void TqcCustomGridTableItem::SetPropertiesClass(TqcCustomEditPropertiesClass Value) {
  if (Value == FPropertiesClass) return;
  // Must precede the reset of FProperties, since the in-place editor is released for the old
  // object.
  ReleaseInplaceEdit(FProperties.get());
  FPropertiesClass = Value;
  // nothing made for the old properties may outlive them
  if (FPropertiesValue == FProperties.get()) DropSharedViewData();
  // Cleared before the object is freed. A new object could get the same address, and
  // UpdatePropertiesValue would then take it for the old one and see no change.
  FPropertiesValue = nullptr;
  FProperties.reset();
  if (FPropertiesClass) {
    FProperties.reset(FPropertiesClass->Create(this));
    // Attached after creation, so that changes made while the properties are being constructed do
    // not reach the item.
    FProperties->OnPropertiesChanged = [this](TObject* Sender) { PropertiesChangedHandler(Sender); };
  }
  UpdatePropertiesValue();
  // Called even if the choice stayed the same, for instance when a repository item is in force.
  PropertiesValueChanged();
}

String TqcCustomGridTableItem::PropertiesClassName() const {
  return FProperties ? FProperties->ClassName() : String();
}

void TqcCustomGridTableItem::SetPropertiesClassName(const String& Value) {
  SetPropertiesClass(qcFindRegisteredEditProperties(Value));
}

void TqcCustomGridTableItem::SetRepositoryItem(TqcEditRepositoryItem* Value) {
  if (Value == FRepositoryItem) return;
  if (FRepositoryItem) {
    // Both registrations made for the old repository item are undone before the pointer is
    // replaced; otherwise it would go on notifying an item that no longer uses it.
    FRepositoryItem->RemoveListener(this);
    FRepositoryItem->RemoveFreeNotification(this);
    ReleaseInplaceEdit(FRepositoryItem->Properties());
  }
  FRepositoryItem = Value;
  if (FRepositoryItem) {
    // As a listener the item hears of changed properties and removal, and the free notification
    // arrives through Notification. The item does not own the repository item.
    FRepositoryItem->AddListener(this);
    FRepositoryItem->FreeNotification(this);
  }
  UpdatePropertiesValue();
  PropertiesValueChanged();
}

// The item takes ownership of Value and frees the previous edit data.
void TqcCustomGridTableItem::SetEditData(TqcCustomEditData* Value) { FEditData.reset(Value); }

// ---- accessors

void TqcCustomGridTableItem::SetIndex(int Value) {
  // The view keeps the order and moves the item. The index is not written here, so without a view
  // the call has no effect.
  if (FGridView) FGridView->ChangeItemIndex(this, Value);
}

bool TqcCustomGridTableItem::IsLast() const {
  // The test for >= 0 matters when nothing is visible: the count 0 gives 0 - 1 = -1, which would
  // match a hidden item whose visible index is -1.
  return FGridView && FVisibleIndex >= 0 && FVisibleIndex == FGridView->VisibleItemCount() - 1;
}

bool TqcCustomGridTableItem::Focused() const { return FGridView && FGridView->GetFocusedItem() == this; }

void TqcCustomGridTableItem::SetFocused(bool Value) {
  if (!FGridView || Value == Focused()) return;
  if (Value) {
    FGridView->SetFocusedItem(this);
  } else if (TqcCustomGridTableController* controller = FGridView->TableController()) {
    // the focus moves on to the next item that can take it, as when the item stops taking it
    controller->FocusNextItemAfter(this);
  }
}

bool TqcCustomGridTableItem::Editing() const { return FGridView && FGridView->GetEditingItem() == this; }

void TqcCustomGridTableItem::SetEditing(bool Value) {
  // The view holds one editing item, so starting here replaces another one, and stopping clears it
  // only if it is this item.
  if (!FGridView || Value == Editing()) return;
  FGridView->SetEditingItem(Value ? this : nullptr);
}

bool TqcCustomGridTableItem::IncSearching() const { return FGridView && FGridView->GetIncSearchingItem() == this; }

bool TqcCustomGridTableItem::Filtered() const { return FDataBinding && FDataBinding->Filtered(); }

void TqcCustomGridTableItem::SetFiltered(bool Value) {
  if (FDataBinding) FDataBinding->SetFiltered(Value);
}

bool TqcCustomGridTableItem::IsLoading() const {
  // Either side may still be reading. Setters that depend on the data controller park their values
  // for as long as this is true.
  return (ComponentState() & csLoading) != 0 || (FGridView && FGridView->IsLoading());
}

String TqcCustomGridTableItem::Caption() { return FIsCaptionAssigned ? FCaption : GetDefaultCaption(); }

void TqcCustomGridTableItem::SetCaption(const String& Value) {
  // Compares with the caption in effect. Setting the very text of the default on an unassigned
  // caption leaves it unassigned, so it keeps following the default.
  if (Value == Caption()) return;
  FCaption = Value;
  FIsCaptionAssigned = true;
  CaptionChanged();
}

void TqcCustomGridTableItem::SetVisible(bool Value) {
  if (Value == GetVisible()) return;
  // Stored before the view is told, so that the view finds the new state when it asks.
  FVisible = Value;
  if (FGridView) FGridView->ItemVisibilityChanged(this, Value);
}

// An item that cannot be sized horizontally has no minimum to enforce, hence 0.
int TqcCustomGridTableItem::MinWidthInForce() { return CanHorzSize() ? FMinWidth : 0; }

int TqcCustomGridTableItem::Width() { return FIsWidthAssigned ? FWidth : GetDefaultWidth(); }

void TqcCustomGridTableItem::SetWidth(int Value) {
  // widths come from stored layouts and measured texts: they are bounded so that sums of them cannot overflow
  Value = std::min(Value, qcGridMaxItemWidth);
  // The minimum is applied after the upper bound. SetMinWidth keeps the minimum within the same
  // bound, so the result stays inside both; with a minimum of 20, a value of 5 becomes 20.
  int minimum = MinWidthInForce();
  if (Value < minimum) Value = minimum;
  // While loading, a width equal to the default is still stored and marked as assigned. At other
  // times an equal width changes nothing, and an unassigned one stays unassigned.
  if (!IsLoading() && Value == Width()) return;
  FWidth = Value;
  FIsWidthAssigned = true;
  Changed(ticSize);
}

int TqcCustomGridTableItem::MinWidth() { return CanHorzSize() ? FMinWidth : Width(); }

void TqcCustomGridTableItem::SetMinWidth(int Value) {
  Value = std::clamp(Value, 0, qcGridMaxItemWidth);
  if (Value == FMinWidth) return;
  // Read before the minimum changes, to compare the old width with the new minimum.
  int width = Width();
  FMinWidth = Value;
  if (IsLoading()) return;
  // With width 50 and a new minimum of 80, a sizable item is widened to 80. For one that cannot be
  // sized the minimum in force is 0, so the width stays 50 and only the change is reported. While
  // loading neither happens, as the width may still be read.
  if (width < MinWidthInForce())
    SetWidth(MinWidthInForce());
  else if (FMinWidth > width)
    Changed(ticSize);
}

TqcDataSortOrder TqcCustomGridTableItem::SortOrder() const {
  // A parked value is the answer until ApplyLoadedSorting has passed it to the data controller.
  if (FSortOrderLoaded) return FLoadedSortOrder;
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  return dc && FIndex >= 0 ? dc->GetItemSortOrder(FIndex) : soNone;
}

void TqcCustomGridTableItem::SetSortOrder(TqcDataSortOrder Value) {
  if (IsLoading()) {
    // The order is parked and not applied, because the view sorts once for the loaded items
    // together.
    FLoadedSortOrder = Value;
    FSortOrderLoaded = true;
    return;
  }
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  // Compared before the hourglass appears, so that setting the present order costs no new sorting.
  if (!dc || FIndex < 0 || Value == SortOrder()) return;
  qcGridTableItemsDetail::THourglass hourglass;
  dc->ChangeSorting(FIndex, Value);
}

int TqcCustomGridTableItem::SortIndex() const {
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  // Without a controller or a valid index the item counts as not sorted, -1.
  return dc && FIndex >= 0 ? dc->GetItemSortingIndex(FIndex) : -1;
}

void TqcCustomGridTableItem::SetSortIndex(int Value) {
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  if (!dc || FIndex < 0 || Value == SortIndex()) return;
  qcGridTableItemsDetail::THourglass hourglass;
  dc->ChangeItemSortingIndex(FIndex, Value);
}

int TqcCustomGridTableItem::GroupIndex() const {
  if (FGroupIndexLoaded) return FLoadedGroupIndex;
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  return dc && FIndex >= 0 ? dc->GetItemGroupIndex(FIndex) : -1;
}

void TqcCustomGridTableItem::SetGroupIndex(int Value) {
  if (IsLoading()) {
    // Any negative level means "not grouped": -5 is parked as -1.
    FLoadedGroupIndex = std::max(Value, -1);
    FGroupIndexLoaded = true;
    return;
  }
  TqcCustomDataController* dc = FGridView ? FGridView->TqcCustomGridView::DataController() : nullptr;
  if (!dc || FIndex < 0 || Value == GroupIndex()) return;
  ChangeGroupIndex(dc, Value);
}

void TqcCustomGridTableItem::ChangeGroupIndex(TqcCustomDataController* ADataController, int Value) {
  qcGridTableItemsDetail::THourglass hourglass;
  // Remembers the visibility only on the step from ungrouped to grouped. A move from level 0 to
  // level 1 keeps the value from before the first grouping. It must be read before ChangeGrouping,
  // which may change what is visible.
  if (GroupIndex() == -1) FWasVisibleBeforeGrouping = GetVisible();
  ADataController->ChangeGrouping(FIndex, Value);
}

void TqcCustomGridTableItem::Loaded() {
  TComponent::Loaded();
  // The call handles the parked values of the view's items together, not just this item's, so a
  // later item's Loaded finds nothing left and returns early. Without a view the parked values are
  // dropped, and the readers go back to their defaults.
  if (FGridView)
    ApplyLoadedSorting(FGridView);
  else
    FGroupIndexLoaded = FSortOrderLoaded = false;
}

void TqcCustomGridTableItem::ApplyLoadedSorting(TqcCustomGridTableView* AView) {
  std::vector<TqcCustomGridTableItem*> grouped, sorted;
  for (int i = 0; i < AView->ItemCount(); ++i) {
    TqcCustomGridTableItem* item = AView->Items(i);
    if (item->FGroupIndexLoaded) grouped.push_back(item);
    if (item->FSortOrderLoaded) sorted.push_back(item);
  }
  if (grouped.empty() && sorted.empty()) return;
  // each item inserted at its place in ascending order lands where it was
  std::stable_sort(grouped.begin(), grouped.end(), [](TqcCustomGridTableItem* A, TqcCustomGridTableItem* B) {
    // With levels 2, 0, 1 the items are inserted as 0, 1, 2, so each place is there when its item
    // arrives. Items with equal levels keep their order in the view, as the sort is stable.
    return A->FLoadedGroupIndex < B->FLoadedGroupIndex;
  });
  // The flags go off before anything is compared. While they are on, GroupIndex() and SortOrder()
  // return the parked values, and the sort order test below would compare each value with itself
  // and change nothing.
  for (TqcCustomGridTableItem* item : grouped) item->FGroupIndexLoaded = false;
  for (TqcCustomGridTableItem* item : sorted) item->FSortOrderLoaded = false;
  TqcCustomDataController* dc = AView->TqcCustomGridView::DataController();
  if (!dc) return;
  // Groups the changes into one update. It must be paired with EndUpdate on the exception path
  // too, or the controller would stay locked.
  dc->BeginUpdate();
  try {
    // Grouping goes before sorting, since it can give an item a sort order. An item parked at -1
    // is skipped if it is not grouped now, and is ungrouped if it is.
    for (TqcCustomGridTableItem* item : grouped)
      if (item->FLoadedGroupIndex >= 0 || item->GroupIndex() >= 0) item->ChangeGroupIndex(dc, item->FLoadedGroupIndex);
    // a grouped item already shows the order its group sorts by
    for (TqcCustomGridTableItem* item : sorted)
      if (item->FLoadedSortOrder != item->SortOrder()) dc->ChangeSorting(item->Index(), item->FLoadedSortOrder);
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
}

// ---- what the item asks of the data controller

TqcCustomDataController* TqcCustomGridTableItem::ItemDataController() const {
  // A result other than null also tells the caller that the item has a view and a valid index;
  // GetBestFitWidth relies on this.
  return FGridView && FIndex >= 0 ? FGridView->TqcCustomGridView::DataController() : nullptr;
}

bool TqcCustomGridTableItem::HasDataControllerFlag(TqcDataControllerCapability AFlag) {
  TqcCustomDataController* dc = ItemDataController();
  return dc && (dc->GetItemCapabilities(FIndex) & qcDccBit(AFlag)) != 0;
}

// ---- header alignment

void TqcCustomGridTableItem::SetHeaderAlignmentHorz(TAlignment Value) {
  // An assigned alignment is compared with the field, an unassigned one with the value in effect.
  // Setting the default value therefore does not mark the alignment as assigned.
  if (FIsHeaderAlignmentHorzAssigned && Value == FHeaderAlignmentHorz) return;
  if (!FIsHeaderAlignmentHorzAssigned && Value == HeaderAlignmentHorz()) return;
  FHeaderAlignmentHorz = Value;
  FIsHeaderAlignmentHorzAssigned = true;
  Changed(ticLayout);
}

void TqcCustomGridTableItem::SetHeaderAlignmentVert(TqcAlignmentVert Value) {
  if (FIsHeaderAlignmentVertAssigned && Value == FHeaderAlignmentVert) return;
  if (!FIsHeaderAlignmentVertAssigned && Value == HeaderAlignmentVert()) return;
  FHeaderAlignmentVert = Value;
  FIsHeaderAlignmentVertAssigned = true;
  Changed(ticLayout);
}

// ---- editor style, shared view data, cells

TqcCustomEditStyle* TqcCustomGridTableItem::CreateEditStyle() {
  if (!FPropertiesValue) return nullptr;
  TqcContainerStyleClass cls = FPropertiesValue->GetStyleClass();
  auto* style = cls ? dynamic_cast<TqcCustomEditStyle*>(cls(this, true)) : nullptr;
  // Ties the style to the grid's look and feel, so that the editors in the cells are drawn like
  // the rest of the grid.
  if (style && FGridView && FGridView->Grid()) style->LookAndFeel()->SetMasterLookAndFeel(FGridView->Grid()->LookAndFeel());
  return style;
}

// The style is shared and counted: the first call makes it, and each successful call needs one
// ReleaseEditStyle. A null result is not counted and must not be released. If the shared view data
// and GetBestFitWidth both hold it, the count is 2, and it is freed after both let go.
TqcCustomEditStyle* TqcCustomGridTableItem::AcquireEditStyle() {
  if (!FEditStyle) {
    FEditStyle.reset(CreateEditStyle());
    if (!FEditStyle) return nullptr;
    FEditStyleUseCount = 0;
  }
  ++FEditStyleUseCount;
  return FEditStyle.get();
}

void TqcCustomGridTableItem::ReleaseEditStyle() {
  // The test for > 0 keeps an unmatched release from driving the count below zero.
  if (FEditStyleUseCount > 0 && --FEditStyleUseCount == 0) FEditStyle.reset();
}

// Makes the view data on first use and returns the same object until DropSharedViewData. A change
// of properties drops it, so callers should ask again instead of keeping the pointer.
TqcCustomEditViewData* TqcCustomGridTableItem::HoldSharedViewData() {
  if (FSharedViewData) return FSharedViewData.get();
  // the style is held with the view data, so the view data never outlives it
  TqcCustomEditStyle* style = AcquireEditStyle();
  if (!style) return nullptr;
  TqcCustomEditProperties* properties = PropertiesValue();
  if (properties) FSharedViewData.reset(properties->CreateViewData(style, true));
  // The flag records that one use of the style belongs to the view data. If no view data was made,
  // that use is given back at once.
  if (FSharedViewData)
    FSharedViewDataHoldsStyle = true;
  else
    ReleaseEditStyle();
  return FSharedViewData.get();
}

void TqcCustomGridTableItem::DropSharedViewData() {
  // The view data goes before its style. The flag is cleared before the release, so a second call
  // gives nothing back twice.
  FSharedViewData.reset();
  if (!FSharedViewDataHoldsStyle) return;
  FSharedViewDataHoldsStyle = false;
  ReleaseEditStyle();
}

void TqcCustomGridTableItem::AddCellViewInfo(IqcGridItemCellLink* ACell) {
  // A cell is kept once however often it is added, so one removal is enough. The list does not own
  // the cells.
  if (ACell && std::find(FCellViewInfos.begin(), FCellViewInfos.end(), ACell) == FCellViewInfos.end())
    FCellViewInfos.push_back(ACell);
}

void TqcCustomGridTableItem::RemoveCellViewInfo(IqcGridItemCellLink* ACell) {
  FCellViewInfos.erase(std::remove(FCellViewInfos.begin(), FCellViewInfos.end(), ACell), FCellViewInfos.end());
}

void TqcCustomGridTableItem::InitStyle(TqcCustomEditStyle* AStyle, const TqcViewParams& AParams, bool ARecordFocused) {
  if (!AStyle) return;
  AStyle->SetColor(AParams.Color);
  // With neither a font nor a text colour given, the style keeps the font it has.
  if (AParams.Font || AParams.TextColor != clDefault) {
    // a style of cells keeps the font it is given, not a copy: the text colour
    // goes on the item's own font, never on the font of the params (the
    // site's), whose change would lay the view out again
    if (!FStyleFont) FStyleFont = std::make_unique<TFont>();
    TFont* source = AParams.Font ? AParams.Font : AStyle->Font();
    // After an earlier call the style's font can be FStyleFont itself, and then there is nothing
    // to copy.
    if (source && source != FStyleFont.get()) FStyleFont->Assign(source);
    if (AParams.TextColor != clDefault) FStyleFont->SetColor(AParams.TextColor);
    AStyle->SetFont(FStyleFont.get());
  }
  // inactive editors of cells hide their buttons unless the item shows them
  AStyle->SetButtonTransparency(ShowButtons(ARecordFocused) ? ebtNone : ebtHideInactive);
  AStyle->SetHotTrack(true);
}

// ---- widths

void TqcCustomGridTableItem::ForceWidth(int Value) {
  // The flag is on for the time of SetWidth alone and is cleared on an exception too.
  FIsWidthForcing = true;
  try {
    SetWidth(Value);
  } catch (...) {
    FIsWidthForcing = false;
    throw;
  }
  FIsWidthForcing = false;
}

namespace qcGridTableItemsDetail {

// Whether the content params of a row need its record: a handler or an
// even/odd style takes the record; otherwise every row has the same params.
bool ContentParamsNeedRecord(TqcCustomGridTableItem* AItem) {
  // The item must be in a view, as its styles are read without a test.
  TqcCustomGridTableViewStyles* styles = AItem->GridView()->Styles();
  return AItem->Styles()->OnGetContentStyle || styles->OnGetContentStyle || styles->ContentEven() ||
         styles->ContentOdd();
}

TqcCanvas* MeasuringCanvas(TqcCustomGridTableView* AView) {
  TqcGridSite* site = AView->Site();
  TqcCanvas* canvas = site ? site->GetActiveCanvas() : nullptr;
  return canvas ? canvas : qcGetScreenCanvas();
}

}  // namespace qcGridTableItemsDetail

// Measures the widest content among the rows, beginning with the empty editor, and adds the
// editor's fixed part and 2. With a widest content of 70 and a fixed part of 12 the result is 84.
// A result of 0 means there was nothing to measure with, or nothing with a width.
int TqcCustomGridTableItem::GetBestFitWidth() {
  TqcCustomDataController* dc = ItemDataController();
  TqcCustomEditProperties* properties = FPropertiesValue;
  if (!dc || !properties) return 0;
  TqcCanvas* canvas = qcGridTableItemsDetail::MeasuringCanvas(FGridView);
  TqcCustomEditStyle* style = AcquireEditStyle();
  if (!style || !canvas) {
    if (style) ReleaseEditStyle();
    return 0;
  }
  // Gives the style back on every way out from here on. It is declared before viewData, so the
  // view data is destroyed first and the style after it.
  struct TStyleHold {
    TqcCustomGridTableItem* Item;
    ~TStyleHold() { Item->ReleaseEditStyle(); }
  } hold{this};
  InitProperties(properties);
  std::unique_ptr<TqcCustomEditViewData> viewData(properties->CreateViewData(style, true));
  if (!viewData) return 0;
  TqcEditSizeProperties size;
  auto measure = [&](const Variant& AValue) { return viewData->GetEditContentSize(canvas, AValue, size).cx; };

  // the editor without a value, in the item's own content params
  TqcViewParams params;
  // No record is given, so OnGetContentStyle of the item is not called for this measurement.
  FStyles->GetContentParams(nullptr, params);
  InitStyle(style, params, true);
  int widest = measure(Variant::Null());

  int rowCount = dc->GetRowCount();
  // With no rows last is -1 and the loop does not run.
  int first = 0, last = rowCount - 1;
  int maxCount = FGridView->OptionsBehavior()->BestFitMaxRecordCount();
  if (maxCount > 0) {
    TqcCustomGridTableController* controller = FGridView->TableController();
    // Limits the work to the rows from the top one on; 0 or less means no limit. With 1000 rows,
    // top row 990 and a limit of 50, first is 990 and last is min(999, 1039) = 999. With no rows
    // the bounds of the clamp are 0 and 0, so they stay in a valid order.
    first = std::clamp(controller ? controller->TopRecordIndex() : 0, 0, std::max(rowCount - 1, 0));
    last = std::min(rowCount - 1, first + (maxCount - 1));
  }
  bool perRecord = qcGridTableItemsDetail::ContentParamsNeedRecord(this);
  bool byDisplayText = bool(OnGetDisplayText);
  TqcCustomGridTableViewData* data = FGridView->ViewData();
  for (int row = first; row <= last; ++row) {
    TqcRowInfo info = dc->GetRowInfo(row);
    if (info.GroupIndex != -1 || info.RecordIndex < 0) continue;  // group rows have no cells
    if (perRecord && data) {
      // The params set for this row replace those of the row before. When they are the same for
      // all rows this step is left out, which saves fetching the records.
      FStyles->GetContentParams(data->Records(row), params);
      InitStyle(style, params, true);
    }
    // With a display text handler the cells show text that can differ from the value, so the text
    // is measured.
    Variant value = byDisplayText ? Variant(dc->GetDisplayText(info.RecordIndex, FIndex)) : dc->GetValue(info.RecordIndex, FIndex);
    widest = std::max(widest, measure(value));
  }
  TSize constant, minContent;
  viewData->GetEditConstantPartSize(canvas, size, constant, minContent);
  int result = widest + constant.cx;
  return result == 0 ? 0 : result + 2;
}

void TqcCustomGridTableItem::ApplyBestFit() {
  if (!FGridView || FGridView->IsLoading() || FGridView->IsDestroying()) return;
  qcGridTableItemsDetail::THourglass hourglass;
  // SetWidth raises a result below the minimum, 0 included, to the minimum in force. It reports
  // nothing when the width is unchanged, so the next line reports the size in any case.
  ForceWidth(GetBestFitWidth());
  Changed(ticSize);
}

// Height of a cell with a Null value, plus 2: an editor height of 17 gives 19. An answer of 0
// means that it could not be measured, so 0 is passed on without the 2.
int TqcCustomGridTableItem::GetDefaultCellHeight(TqcCanvas* ACanvas, TFont* AFont) {
  if (!FPropertiesValue || !ACanvas) return 0;
  TqcCustomEditStyle* style = AcquireEditStyle();
  if (!style) return 0;
  struct TStyleHold {
    TqcCustomGridTableItem* Item;
    ~TStyleHold() { Item->ReleaseEditStyle(); }
  } hold{this};
  if (AFont) style->SetFont(AFont);
  TqcEditSizeProperties size;  // no width and no line limit
  int height = FPropertiesValue->GetEditSize(ACanvas, style, true, Variant::Null(), size).cy;
  return height == 0 ? 0 : height + 2;
}

// ---- stored values

String TqcCustomGridTableItem::GetStoredObjectName() {
  // With gsoItemsByID the layout is matched by the item's ID, so it survives a change of name.
  if (FGridView && (FGridView->StorageOptions() & qcGridStorageBit(gsoItemsByID))) return IntToStr(FID);
  return Name();
}

bool TqcCustomGridTableItem::GetStoredProperties(TStrings* AProperties) {
  // These names must match those compared in GetStoredPropertyValue and SetStoredPropertyValue: an
  // unknown name reads as Null and is ignored on writing.
  for (const char* name : {"Index", "Visible", "Caption", "SortOrder", "SortIndex"}) AProperties->Add(name);
  return true;
}

void TqcCustomGridTableItem::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "Index")
    AValue = Variant(FIndex);
  else if (AName == "Visible")
    AValue = Variant(GetVisible());
  else if (AName == "Caption")
    AValue = Variant(Caption());
  else if (AName == "SortOrder")
    AValue = Variant(int(SortOrder()));
  else if (AName == "SortIndex")
    AValue = Variant(SortIndex());
  else
    AValue = Variant::Null();
}

// Returns false and leaves AResult as it was for null, empty, unconvertible or too large values.
// Reading 64 bits first lets the range be tested before narrowing: 2147483648 is refused and not
// wrapped round.
bool qcGridStoredInt(const Variant& AValue, int& AResult) {
  try {
    if (VarIsNull(AValue) || VarIsEmpty(AValue)) return false;
    int64_t value = AValue.AsInt64();
    if (value < INT32_MIN || value > INT32_MAX) return false;
    AResult = int(value);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool qcGridStoredBool(const Variant& AValue, bool& AResult) {
  try {
    if (VarIsNull(AValue) || VarIsEmpty(AValue)) return false;
    // The value behind a reference is examined, and the mask leaves just the basic type. Strings
    // take their own path, since layouts stored as text hold words and not booleans.
    TVarType type = TVarType(AValue.Deref().VType() & varTypeMask);
    if (type == varString || type == varOleStr) {
      AResult = TextToBoolean(VarToStr(AValue));
      return true;
    }
    AResult = AValue.AsBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Restores one value from a stored layout. Values that cannot be read are skipped and the item
// keeps its present state; the others go through the normal setters, with their limits and
// notifications.
void TqcCustomGridTableItem::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  int number = 0;
  bool flag = false;
  if (AName == "Index") {
    if (qcGridStoredInt(AValue, number)) SetIndex(number);
  } else if (AName == "Visible") {
    if (qcGridStoredBool(AValue, flag)) SetVisible(flag);
  } else if (AName == "Caption") {
    // An empty string is a valid caption and is set, whereas null or an empty variant means that
    // none was stored.
    if (!VarIsNull(AValue) && !VarIsEmpty(AValue)) SetCaption(VarToStr(AValue));
  } else if (AName == "SortOrder") {
    // The range is tested before the cast, so that a number outside the enumeration never becomes
    // a sort order.
    if (qcGridStoredInt(AValue, number) && number >= soNone && number <= soDescending) SetSortOrder(TqcDataSortOrder(number));
  } else if (AName == "SortIndex") {
    if (qcGridStoredInt(AValue, number)) SetSortIndex(number);
  }
}
