// The base of table-like views (table, banded and card views): a view that
// shows the records of its data controller as records with items.
//
// - TqcGridDataController: the data controller whose view-related questions
//   the owning view answers; TqcGridItemDataBinding: an item's way to it
//   (value type, filter conditions, default-values provider);
// - the change objects of such views: data (runs at once), one record's
//   repaint, the focused record's repaint;
// - hit tests: record, record cell, expand button, navigator;
// - TqcCustomGridTableView with its option groups and styles: owns the item
//   list and turns the data controller's notices into the view's reactions.
//
// Items are in qcGridTableItems.h, records and view data in qcGridViewData.h;
// the input handlers (table and editing controllers) are in
// qcGridTableController.h.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/qcData.h"
#include "grid/qcFilterControl.h"
#include "grid/qcGridTableItems.h"
#include "grid/qcGridViewData.h"

class TqcCustomGridTableController;
class TqcGridEditingController;
class TqcCustomEdit;
class TqcCustomGridTableView;
class TDataSource;
class TStrings;

// ---------------------------------------------------------------- data controller

class TqcGridDataController : public TqcDataController, public IqcGridDataController {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcGridDataController(TComponent* AOwner = nullptr);
  String ClassName() const override { return "TqcGridDataController"; }

  // IqcGridDataController
  void GetFakeComponentLinks(std::vector<TComponent*>& AList) override;
  TqcCustomGridView* GetGridView() override;
  TqcCustomGridTableView* GridView() const;

  TObject* GetItem(int AItemIndex) override;
  int GetItemID(TObject* AItem) override;
  const TClassInfo& GetSummaryItemClass() const override;
  const TClassInfo& GetSummaryGroupItemLinkClass() const override;
  void DoValueTypeClassChanged(int AItemIndex) override;
  void FocusControl(int AItemIndex, bool& Done) override;
  void UpdateData() override;
  String GetDisplayText(int ARecordIndex, int AItemIndex) override;
  String GetFilterItemFieldCaption(TObject* AItem) override;
  bool CanSelectRow(int ARowIndex) override;
  void UpdateControl(TqcUpdateControlInfo* AInfo) override;
  // A master record's detail is a view made from its detail level's pattern;
  // the link frees that view with the record's detail.
  TObject* CreateDetailLinkObject(TqcCustomDataRelation* ARelation, int ARecordIndex) override;
  TqcCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject) override;

  // The view's own destructor says when its table-view part is gone; from
  // then on the controller answers no view, as a cast on the dying view would.
  void ViewDestroyed() {
    FViewGone = true;
    FView = nullptr;
  }

private:
  // Every value read asks for the owning view: the cast is made once per owner.
  mutable TComponent* FViewOwner = nullptr;
  mutable TqcCustomGridTableView* FView = nullptr;
  bool FViewGone = false;
};

// ---------------------------------------------------------------- item data binding

// Default values for an item's editor: a display format counts as defined when
// the data controller has one for the item or the item formats its own text.
class TqcGridDefaultValuesProvider : public TqcCustomEditDefaultValuesProvider {
public:
  explicit TqcGridDefaultValuesProvider(TqcGridItemDataBinding* ADataBinding);
  String ClassName() const override { return "TqcGridDefaultValuesProvider"; }
  bool IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const override;
  TqcGridItemDataBinding* DataBinding() const { return FDataBinding; }

private:
  TqcGridItemDataBinding* FDataBinding;
};

using TqcGridDefaultValuesProviderClass =
    std::function<TqcCustomEditDefaultValuesProvider*(TqcGridItemDataBinding* ADataBinding)>;

class TqcGridItemDataBinding : public TPersistent {
public:
  explicit TqcGridItemDataBinding(TqcCustomGridTableItem* AItem);
  ~TqcGridItemDataBinding() override;
  String ClassName() const override { return "TqcGridItemDataBinding"; }
  void Assign(const TPersistent* Source) override;

  TqcCustomGridTableItem* Item() const { return FItem; }
  TqcCustomDataController* DataController() const;
  TqcValueTypeClass ValueTypeClass() const;
  void SetValueTypeClass(TqcValueTypeClass Value);
  bool Filtered() const;
  void SetFiltered(bool Value);
  // Adds a condition on the item under AParent (the filter's root when none).
  TqcFilterCriteriaItem* AddToFilter(TqcFilterCriteriaItemList* AParent, TqcFilterOperatorKind AOperatorKind,
                                     const Variant& AValue, const String& ADisplayText = String(),
                                     bool AReplaceExisting = true);
  // The item's filter values, then their display texts into AStrings (each
  // with its value entry as object).
  void GetFilterValues(TqcDataFilterValueList* AValueList, TStrings* AStrings);
  virtual String GetDefaultCaption() { return String(); }
  virtual TqcCustomEditProperties* GetDefaultProperties();
  virtual TqcEditRepositoryItem* GetDefaultRepositoryItem();
  // What the default becomes once ARemoved, the default now, is gone: the
  // map's default item, or none when that is the one going.
  virtual TqcEditRepositoryItem* GetDefaultRepositoryItemInstead(TqcEditRepositoryItem* ARemoved);
  virtual int GetDefaultWidth() { return 64; }
  // The provider for the item's properties (none when the view offers no class).
  virtual IqcEditDefaultValuesProvider* GetDefaultValuesProvider(TqcCustomEditProperties* AProperties = nullptr);
  // The item's data changed (a hook for bound descendants).
  virtual void DataChanged() {}

  // An untyped pointer the application keeps with the item.
  void* Data = nullptr;
  TqcCustomEditDefaultValuesProvider* DefaultValuesProvider() const { return FDefaultValuesProvider.get(); }

private:
  std::unique_ptr<TqcCustomEditDefaultValuesProvider> FDefaultValuesProvider;
  TqcCustomGridTableItem* FItem;
};

// ---------------------------------------------------------------- changes

// The data controller's rows changed: the view's records follow at once, even
// while the grid is locked.
class TqcGridDataChange : public TqcCustomGridViewChange {
public:
  using TqcCustomGridViewChange::TqcCustomGridViewChange;
  String ClassName() const override { return "TqcGridDataChange"; }
  void Execute() override;
  bool CanQueue() override { return false; }
};

// Repaints one record, or one item's cell of it. The record pointer is only a
// key: records are freed when the rows are rebuilt, so the change finds the
// record again by its index.
class TqcGridRecordChange : public TqcCustomGridViewChange {
public:
  TqcGridRecordChange(TqcCustomGridView* AGridView, TqcCustomGridRecord* ARecord, int ARecordIndex,
                      TqcCustomGridTableItem* AItem)
      : TqcCustomGridViewChange(AGridView), Item(AItem), RecordIndex(ARecordIndex), Record(ARecord) {}
  String ClassName() const override { return "TqcGridRecordChange"; }
  void Execute() override;
  bool IsCoveredBy(TqcCustomGridChange* ALaterChange) override;
  bool IsEqual(TqcCustomGridChange* AChange) override;
  size_t EqualityHash() const override;
  TqcCustomGridTableItem* Item;
  int RecordIndex;
  const TqcCustomGridRecord* Record;
};

// The focused record moved: the records left and reached are repainted. Later
// focus changes of the view merge into the first one, which then repaints
// every record they name.
class TqcGridFocusedRecordChange : public TqcCustomGridViewChange {
public:
  TqcGridFocusedRecordChange(TqcCustomGridView* AGridView, int APrevFocusedRecordIndex, int AFocusedRecordIndex,
                             bool ANewItemRecordFocusingChanged);
  String ClassName() const override { return "TqcGridFocusedRecordChange"; }
  void Execute() override;
  bool IsEqual(TqcCustomGridChange* AChange) override;
  int FocusedRecordIndex;
  bool NewItemRecordFocusingChanged;
  int PrevFocusedRecordIndex;
  // The records of the changes merged into this one.
  std::vector<int> MergedRecordIndexes;
};

// ---------------------------------------------------------------- hit tests

class TqcCustomGridTableViewData;

class TqcGridRecordHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridRecordHitTest, 101)
public:
  // Kept as index and flag: the record itself may be gone by the time it is read.
  TqcCustomGridRecord* GridRecord() const;
  void SetGridRecord(TqcCustomGridRecord* Value);
  // Whether a click here takes part in multi-selection (and may defer it to
  // the mouse-up).
  virtual bool CanProcessMultiSelect() { return true; }
  int RecordIndex = -1;
  bool IsNewItemRecord = false;
  TqcCustomGridTableViewData* ViewData = nullptr;
};

class TqcGridRecordCellHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridRecordCellHitTest, 102)
public:
  TqcCustomGridTableItem* Item = nullptr;
};

class TqcGridExpandButtonHitTest : public TqcGridRecordHitTest {
  QC_GRID_HITTEST(TqcGridExpandButtonHitTest, 103)
public:
  bool CanProcessMultiSelect() override { return false; }
};

class TqcGridNavigatorHitTest : public TqcCustomGridViewHitTest {
  QC_GRID_HITTEST(TqcGridNavigatorHitTest, 104)
};

// ---------------------------------------------------------------- option groups

enum TqcGridTableFilterVisible : uint8_t { fvNever, fvNonEmpty, fvAlways };
enum TqcGridDragFocusing : uint8_t { dfNone, dfDragOver, dfDragDrop };
enum TqcGridShowEditButtons : uint8_t { gsebNever, gsebForFocusedRecord, gsebAlways };

class TqcCustomGridTableFiltering : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  bool CustomizeDialog() const { return FCustomizeDialog; }
  void SetCustomizeDialog(bool Value);
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value) { FDropDownWidth = Value < 0 ? 0 : Value; }
  int MaxDropDownCount() const { return FMaxDropDownCount; }
  void SetMaxDropDownCount(int Value) { FMaxDropDownCount = Value < 0 ? 0 : Value; }
  TqcGridTableFilterVisible Visible() const { return FVisible; }
  void SetVisible(TqcGridTableFilterVisible Value);
  // Rows of the filter drop-down for AValueCount values.
  int GetDropDownCount(int AValueCount) const;

private:
  bool FCustomizeDialog = true;
  int FDropDownWidth = 0;
  int FMaxDropDownCount = 15;
  TqcGridTableFilterVisible FVisible = fvNonEmpty;
};

class TqcCustomGridTableOptionsBehavior : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridTableOptionsBehavior(TqcCustomGridView* AGridView = nullptr);
  ~TqcCustomGridTableOptionsBehavior() override;
  void Assign(const TPersistent* Source) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  bool AlwaysShowEditor() const { return FAlwaysShowEditor; }
  void SetAlwaysShowEditor(bool Value) { FAlwaysShowEditor = Value; }
  int BestFitMaxRecordCount() const { return FBestFitMaxRecordCount; }
  void SetBestFitMaxRecordCount(int Value) { FBestFitMaxRecordCount = Value < 0 ? 0 : Value; }
  bool CellHints() const { return FCellHints; }
  void SetCellHints(bool Value) { FCellHints = Value; }
  TqcGridDragFocusing DragFocusing() const { return FDragFocusing; }
  void SetDragFocusing(TqcGridDragFocusing Value) { FDragFocusing = Value; }
  bool DragHighlighting() const { return FDragHighlighting; }
  void SetDragHighlighting(bool Value) { FDragHighlighting = Value; }
  bool DragOpening() const { return FDragOpening; }
  void SetDragOpening(bool Value) { FDragOpening = Value; }
  bool DragScrolling() const { return FDragScrolling; }
  void SetDragScrolling(bool Value) { FDragScrolling = Value; }
  bool FocusCellOnCycle() const { return FFocusCellOnCycle; }
  void SetFocusCellOnCycle(bool Value) { FFocusCellOnCycle = Value; }
  bool FocusCellOnTab() const { return FFocusCellOnTab; }
  void SetFocusCellOnTab(bool Value);
  bool FocusFirstCellOnNewRecord() const { return FFocusFirstCellOnNewRecord; }
  void SetFocusFirstCellOnNewRecord(bool Value) { FFocusFirstCellOnNewRecord = Value; }
  bool GoToNextCellOnEnter() const { return FGoToNextCellOnEnter; }
  void SetGoToNextCellOnEnter(bool Value) { FGoToNextCellOnEnter = Value; }
  bool ImmediateEditor() const { return FImmediateEditor; }
  void SetImmediateEditor(bool Value) { FImmediateEditor = Value; }
  bool IncSearch() const { return FIncSearch; }
  void SetIncSearch(bool Value);
  TqcCustomGridTableItem* IncSearchItem() const { return FIncSearchItem; }
  void SetIncSearchItem(TqcCustomGridTableItem* Value);
  bool NavigatorHints() const { return FNavigatorHints; }
  void SetNavigatorHints(bool Value) { FNavigatorHints = Value; }
  bool PullFocusing() const { return FPullFocusing; }
  void SetPullFocusing(bool Value) { FPullFocusing = Value; }

private:
  bool FAlwaysShowEditor = false;
  int FBestFitMaxRecordCount = 0;
  bool FCellHints = false;
  TqcGridDragFocusing FDragFocusing = dfNone;
  bool FDragHighlighting = true;
  bool FDragOpening = true;
  bool FDragScrolling = true;
  bool FFocusCellOnCycle = false;
  bool FFocusCellOnTab = false;
  bool FFocusFirstCellOnNewRecord = false;
  bool FGoToNextCellOnEnter = false;
  bool FImmediateEditor = true;
  bool FIncSearch = false;
  TqcCustomGridTableItem* FIncSearchItem = nullptr;
  bool FNavigatorHints = false;
  bool FPullFocusing = false;
};

class TqcCustomGridTableOptionsCustomize : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  bool ItemGrouping() const { return FItemGrouping; }
  void SetItemGrouping(bool Value) { FItemGrouping = Value; }
  bool ItemMoving() const { return FItemMoving; }
  void SetItemMoving(bool Value) { FItemMoving = Value; }
  bool ItemSorting() const { return FItemSorting; }
  void SetItemSorting(bool Value) { FItemSorting = Value; }

private:
  bool FItemGrouping = true;
  bool FItemMoving = true;
  bool FItemSorting = true;
};

class TqcCustomGridTableOptionsData : public TqcCustomGridOptions {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptions::TqcCustomGridOptions;
  void Assign(const TPersistent* Source) override;
  bool Appending() const { return FAppending; }
  void SetAppending(bool Value) { FAppending = Value; }
  bool CancelOnExit() const { return FCancelOnExit; }
  void SetCancelOnExit(bool Value) { FCancelOnExit = Value; }
  bool Deleting() const { return FDeleting; }
  void SetDeleting(bool Value);
  bool DeletingConfirmation() const { return FDeletingConfirmation; }
  void SetDeletingConfirmation(bool Value) { FDeletingConfirmation = Value; }
  bool Editing() const { return FEditing; }
  void SetEditing(bool Value);
  bool Inserting() const { return FInserting; }
  void SetInserting(bool Value);

private:
  void RecordStateChanged();
  bool FAppending = false;
  bool FCancelOnExit = true;
  bool FDeleting = true;
  bool FDeletingConfirmation = true;
  bool FEditing = true;
  bool FInserting = true;
};

class TqcCustomGridTableOptionsSelection : public TqcCustomGridOptionsSelection {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptionsSelection::TqcCustomGridOptionsSelection;
  void Assign(const TPersistent* Source) override;
  bool CellSelect() const { return FCellSelect; }
  void SetCellSelect(bool Value);
  bool HideFocusRect() const { return FHideFocusRect; }
  void SetHideFocusRect(bool Value);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  bool InvertSelect() const { return FInvertSelect; }
  void SetInvertSelect(bool Value);
  // Kept by the data controller.
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  bool UnselectFocusedRecordOnExit() const { return FUnselectFocusedRecordOnExit; }
  void SetUnselectFocusedRecordOnExit(bool Value) { FUnselectFocusedRecordOnExit = Value; }

private:
  void Changed();
  bool FCellSelect = true;
  bool FHideFocusRect = true;
  bool FHideSelection = false;
  bool FInvertSelect = true;
  bool FUnselectFocusedRecordOnExit = true;
};

class TqcCustomGridTableOptionsView : public TqcCustomGridOptionsView {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridOptionsView::TqcCustomGridOptionsView;
  void Assign(const TPersistent* Source) override;
  bool CellAutoHeight() const { return FCellAutoHeight; }
  void SetCellAutoHeight(bool Value);
  bool CellEndEllipsis() const { return FCellEndEllipsis; }
  void SetCellEndEllipsis(bool Value);
  int CellTextMaxLineCount() const { return FCellTextMaxLineCount; }
  void SetCellTextMaxLineCount(int Value);
  bool Navigator() const { return FNavigator; }
  void SetNavigator(bool Value);
  int NavigatorOffset() const { return FNavigatorOffset; }
  void SetNavigatorOffset(int Value);
  TqcGridShowEditButtons ShowEditButtons() const { return FShowEditButtons; }
  void SetShowEditButtons(TqcGridShowEditButtons Value);

private:
  void SizeChanged();
  void Changed();
  bool FCellAutoHeight = false;
  bool FCellEndEllipsis = false;
  int FCellTextMaxLineCount = 0;
  bool FNavigator = false;
  int FNavigatorOffset = 50;
  TqcGridShowEditButtons FShowEditButtons = gsebNever;
};

enum : int {
  vsContent = vsCustomGridViewLast + 1,
  vsContentEven,
  vsContentOdd,
  vsInactive,
  vsIncSearch,
  vsSelection,
  vsCustomGridTableLast = vsSelection,
};

class TqcCustomGridTableViewStyles : public TqcCustomGridViewStyles {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridViewStyles::TqcCustomGridViewStyles;
  void Assign(const TPersistent* Source) override;
  TqcCustomGridTableView* GridView() const;
  TqcStyle* Content() const { return dynamic_cast<TqcStyle*>(GetValue(vsContent)); }
  void SetContent(TqcStyle* Value) { SetValue(vsContent, Value); }
  TqcStyle* ContentEven() const { return dynamic_cast<TqcStyle*>(GetValue(vsContentEven)); }
  void SetContentEven(TqcStyle* Value) { SetValue(vsContentEven, Value); }
  TqcStyle* ContentOdd() const { return dynamic_cast<TqcStyle*>(GetValue(vsContentOdd)); }
  void SetContentOdd(TqcStyle* Value) { SetValue(vsContentOdd, Value); }
  TqcStyle* Inactive() const { return dynamic_cast<TqcStyle*>(GetValue(vsInactive)); }
  void SetInactive(TqcStyle* Value) { SetValue(vsInactive, Value); }
  TqcStyle* IncSearch() const { return dynamic_cast<TqcStyle*>(GetValue(vsIncSearch)); }
  void SetIncSearch(TqcStyle* Value) { SetValue(vsIncSearch, Value); }
  TqcStyle* Selection() const { return dynamic_cast<TqcStyle*>(GetValue(vsSelection)); }
  void SetSelection(TqcStyle* Value) { SetValue(vsSelection, Value); }
  void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) override;
  // The content params of a record and item (even/odd styles, the handler).
  void GetContentParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem, TqcViewParams& AParams);
  // A cell's params: selection or inactive when it is drawn selected, else content.
  void GetDataCellParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem, TqcViewParams& AParams,
                         bool AUseViewInfo = false, TqcCustomGridCellViewInfo* ACellViewInfo = nullptr,
                         bool AIgnoreSelection = false);
  TqcGridGetCellStyleEvent OnGetContentStyle;
};

enum : int { bbContent = bbBackground + 1 };

// Adds the content bitmap; it has no fallback to the background's.
class TqcCustomGridTableBackgroundBitmaps : public TqcCustomGridBackgroundBitmaps {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomGridBackgroundBitmaps::TqcCustomGridBackgroundBitmaps;
  TBitmap* Content() const { return const_cast<TqcCustomGridTableBackgroundBitmaps*>(this)->GetValue(bbContent); }
  void SetContent(const TBitmap* Value) { SetValue(bbContent, Value); }
};

// ---------------------------------------------------------------- the view

// Which groups of values take part in a stored layout, and how items are named
// in it (by component name, or by identifier).
enum TqcGridStorageOption : uint8_t { gsoUseFilter, gsoUseSummary, gsoItemsByID };
using TqcGridStorageOptions = uint8_t;
constexpr TqcGridStorageOptions qcGridStorageBit(TqcGridStorageOption o) { return TqcGridStorageOptions(1u << o); }

using TqcGridCanSelectRecordEvent =
    std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridRecord* ARecord, bool& AAllow)>;
using TqcGridCellClickEvent = std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridCellViewInfo* ACellViewInfo,
                                                 TMouseButton AButton, TShiftState AShift, bool& AHandled)>;
using TqcGridEditingEvent =
    std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridTableItem* AItem, bool& AAllow)>;
using TqcGridCustomTableItemEvent = std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridTableItem* AItem)>;
using TqcGridFocusedItemChangedEvent = std::function<void(TqcCustomGridTableView* Sender,
                                                          TqcCustomGridTableItem* APrevFocusedItem,
                                                          TqcCustomGridTableItem* AFocusedItem)>;
using TqcGridFocusedRecordChangedEvent =
    std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridRecord* APrevFocusedRecord,
                       TqcCustomGridRecord* AFocusedRecord, bool ANewItemRecordFocusingChanged)>;
using TqcGridInitEditEvent =
    std::function<void(TqcCustomGridTableView* Sender, TqcCustomGridTableItem* AItem, TqcCustomEdit* AEdit)>;
using TqcGridCustomTableViewEvent = std::function<void(TqcCustomGridTableView* Sender)>;

using TqcCustomGridTableItemClass = std::function<TqcCustomGridTableItem*(TComponent* AOwner)>;
template <class T>
TqcCustomGridTableItemClass qcGridTableItemClass() {
  return [](TComponent* AOwner) -> TqcCustomGridTableItem* { return new T(AOwner); };
}
using TqcGridDataBindingClass = std::function<TqcGridItemDataBinding*(TqcCustomGridTableItem* AItem)>;

// Besides the view: the record source of its navigator buttons (and their
// owner), the link of the filter builder (its filterable items; field name =
// the item's Name), and the stored layout (filter and summary values, items
// and summary children).
class TqcCustomGridTableView : public TqcCustomGridView,
                               public IqcNavigator,
                               public IqcNavigatorOwner,
                               public IqcFilterControl,
                               public IqcGridStoredObject,
                               public IqcGridStoredParent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomGridTableView(TComponent* AOwner = nullptr);
  ~TqcCustomGridTableView() override;
  String ClassName() const override { return "TqcCustomGridTableView"; }
  // From another table-like view: items made anew from the source's, then
  // identifiers, options, navigator buttons and handlers; in one update.
  void Assign(const TPersistent* Source) override;
  void SetName(const String& Value) override;
  // A form streams the view's items as its children: those ARoot owns.
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;
  // The view's defaults, then every item's.
  virtual void RestoreDefaults();

  // Class queries of the view base.
  TqcCustomGridTableView* AsCustomTableView() override { return this; }
  TqcCustomGridControllerClass GetControllerClass() override;
  void CreateOptions() override;
  void DestroyOptions() override;
  TqcCustomGridOptionsClass GetBackgroundBitmapsClass() override;
  TqcCustomGridOptionsClass GetOptionsSelectionClass() override;
  TqcCustomGridOptionsClass GetOptionsViewClass() override;
  TqcCustomStylesClass GetStylesClass() override;

  // Virtual operations this class adds, in slot order.
  virtual bool QueryRecordIndex(int ARecordIndex);
  virtual bool DoCanSelectRecord(int ARecordIndex);
  virtual void ShowItemEditing(int AItemIndex, bool& ADone);
  virtual int GetLevelIndex();
  virtual void Offset(int ARecordCountDelta, int DX, int DY);
  virtual void PostEditingData();
  virtual void AddItem(TqcCustomGridTableItem* AItem);
  virtual void RemoveItem(TqcCustomGridTableItem* AItem);
  virtual void ChangeItemIndex(TqcCustomGridTableItem* AItem, int AIndex);
  virtual void ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value);
  virtual void RefreshVisibleItemsList();
  virtual TqcCustomGridTableItemClass GetItemClass() = 0;
  virtual void DataChanged();
  // The data controller's layout notice (sorting, grouping, filtering): the
  // records are rebuilt. The base's LayoutChanged queues a recalculation.
  virtual void DataLayoutChanged();
  virtual bool DoCellClick(TqcCustomGridCellViewInfo* ACellViewInfo, TMouseButton AButton, TShiftState AShift);
  virtual bool DoEditing(TqcCustomGridTableItem* AItem);
  virtual void GetDisplayText(int ARecordIndex, int AItemIndex, String& AText);
  virtual void DoTopRecordIndexChanged();
  virtual void DoFocusedItemChanged(TqcCustomGridTableItem* APrevFocusedItem, TqcCustomGridTableItem* AFocusedItem);
  virtual void FocusedRecordChanged(int APrevFocusedRecordIndex, int AFocusedRecordIndex,
                                    bool ANewItemRecordFocusingChanged);
  virtual void ItemPropertiesChanged(int AItemIndex);
  virtual void RecordChanged(int ARecordIndex);
  virtual void ApplyDataChange();
  // While a data change is told: by how many places the records the view
  // showed moved towards the start (a dataset's window moved under the
  // rows), no record having come or gone otherwise; 0 for any other change.
  virtual int GetRecordsShift() { return 0; }
  // Whether the laid-out rows can follow records moved by ADelta places
  // under them without a layout of the view.
  virtual bool CanShiftRecords(int ADelta) { (void)ADelta; return false; }
  // The records moved by ADelta places under the rows (and the view's
  // records with them): the laid-out rows follow.
  virtual void ShiftRecordsLayout(int ADelta) { (void)ADelta; }
  virtual void SearchChanged();
  virtual void SelectionChanged(TqcSelectionChangedInfo* AInfo);
  virtual bool DrawSelection(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                             TqcCustomGridCellViewInfo* ACellViewInfo, bool AUseViewInfo);
  virtual bool DrawRecordActive(TqcCustomGridRecord* ARecord);
  virtual bool DrawRecordFocused(TqcCustomGridRecord* ARecord);
  virtual bool DrawRecordSelected(TqcCustomGridRecord* ARecord);
  virtual void DoCustomDrawCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool& ADone);
  virtual void DoEditChanged(TqcCustomGridTableItem* AItem);
  virtual void DoEditValueChanged(TqcCustomGridTableItem* AItem);
  virtual void DoInitEdit(TqcCustomGridTableItem* AItem, TqcCustomEdit* AEdit);
  virtual TqcCustomGridOptionsClass GetFilteringClass();
  virtual TqcCustomGridOptionsClass GetOptionsBehaviorClass();
  virtual TqcCustomGridOptionsClass GetOptionsCustomizeClass();
  virtual TqcCustomGridOptionsClass GetOptionsDataClass();
  virtual const TClassInfo* GetSummaryGroupItemLinkClass() { return nullptr; }
  virtual const TClassInfo* GetSummaryItemClass() { return nullptr; }
  virtual TqcCustomGridOptionsClass GetExtraClass() { return {}; }
  using TqcNavigatorButtonsClass = std::function<TqcNavigatorControlButtons*(IqcNavigatorOwner* AOwner)>;
  virtual TqcNavigatorButtonsClass GetNavigatorButtonsClass();
  // The first value query of the data controller's data-source interface
  // (database-bound controllers); none for an unbound one.
  virtual TDataSource* GetDataSourceInterfaceValue();
  // The binding class of the view's items and the default-values provider
  // class of its data controller (none: items have no provider).
  virtual TqcGridDataBindingClass GetItemDataBindingClass();
  virtual TqcGridDefaultValuesProviderClass GetDefaultValuesProviderClass();
  // The data controller's value type of an item changed: the item re-chooses its editor.
  virtual void ItemValueTypeClassChanged(int AItemIndex);
  // Asks the focus to go to an item (a data-set link focusing its field).
  virtual void FocusItem(int AItemIndex, bool& ADone);

  // Items.
  int ItemCount() const { return int(FItems.size()); }
  TqcCustomGridTableItem* Items(int AIndex) const { return FItems.at(size_t(AIndex)); }
  int VisibleItemCount() const { return int(FVisibleItems.size()); }
  TqcCustomGridTableItem* VisibleItems(int AIndex) const { return FVisibleItems.at(size_t(AIndex)); }
  int FilterableItemCount() const { return int(FFilterableItems.size()); }
  TqcCustomGridTableItem* FilterableItems(int AIndex) const { return FFilterableItems.at(size_t(AIndex)); }
  TqcCustomGridTableItem* FindItemByName(const String& AName) const;
  int IndexOfItem(const TqcCustomGridTableItem* AItem) const;
  int GroupedItemCount() const;
  TqcCustomGridTableItem* GroupedItems(int AIndex) const;
  TqcCustomGridTableItem* CreateItem();
  void ClearItems();
  int NextID() const { return FNextID; }
  void RefreshFilterableItemsList();

  // Copies the captions of the visible items and the display texts of every
  // row (or of the selected rows) as tab-separated lines (CR LF) to the
  // clipboard; group rows give their texts up to their level. Read through
  // the data controller: no record is made.
  void CopyToClipboard(bool ACopyAll);
  // The text CopyToClipboard puts on the clipboard.
  String GetClipboardText(bool ACopyAll);

  // Runs the filter dialog: the custom filter dialog for an item whose
  // conditions it can show, else the filter builder for the whole filter.
  // Answers whether the filter was changed.
  bool ShowFilterDialog(TqcCustomGridTableItem* AItem = nullptr);

  // Stored layout.
  TqcGridStorageOptions StorageOptions() const { return FStorageOptions; }
  void SetStorageOptions(TqcGridStorageOptions Value) { FStorageOptions = Value; }
  String GetStoredObjectName() override { return Name(); }
  bool GetStoredProperties(TStrings* AProperties) override;
  void GetStoredPropertyValue(const String& AName, Variant& AValue) override;
  void SetStoredPropertyValue(const String& AName, const Variant& AValue) override;
  void GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) override;
  TObject* CreateStoredChild(const String& AObjectName, const String& AClassName) override;

  // Navigator buttons and their record source.
  TqcNavigatorControlButtons* NavigatorButtons() const { return FNavigatorButtons.get(); }
  void SetNavigatorButtons(const TqcNavigatorControlButtons* Value);
  bool CanDelete() override;
  bool CanEdit() override;
  bool CanInsert() override;
  bool IsBof() override;
  bool IsBookmarkAvailable() override;
  bool IsEditing() override;
  bool IsEof() override;
  void ClearBookmark() override;
  void DoAction(int AButtonIndex) override;
  TqcNavigatorControlNotifier* GetNotifier() override { return FNavigatorNotifier.get(); }
  bool IsActionSupported(int AButtonIndex) override;
  TqcCustomNavigatorButtons* GetNavigatorButtons() override;
  TqcLookAndFeel* GetNavigatorLookAndFeel() override;
  void RefreshNavigator() override;
  bool GetNavigatorShowHint() override;

  // The filter builder's link: the filterable items.
  String GetCaption(int Index) override;
  int GetCount() override { return FilterableItemCount(); }
  TqcFilterCriteria* GetCriteria() override;
  TObject* GetItemLink(int Index) override;
  String GetFieldName(int Index) override;
  TqcCustomEditProperties* GetProperties(int Index) override;
  TqcValueTypeClass GetValueType(int Index) override;

  // The controller's own selection handling (keys and mouse) runs inside
  // this scope; a focus change outside it, with MultiSelect on, moves the
  // selection anchor to the newly focused row.
  class TSelectionHandlingScope {
  public:
    explicit TSelectionHandlingScope(TqcCustomGridTableView* AView);
    ~TSelectionHandlingScope();
    TSelectionHandlingScope(const TSelectionHandlingScope&) = delete;
    TSelectionHandlingScope& operator=(const TSelectionHandlingScope&) = delete;

  private:
    TqcCustomGridView* FView;
  };
  bool IsHandlingSelection() const { return FSelectionHandlingCount > 0; }

  // Handlers and options by their table-like types. The data controller is
  // the view kind's own (the plain grid one, or the dataset-bound one of a
  // DB view), so it is reached through the base every kind shares.
  TqcCustomDataController* DataController() const;
  // Takes the given controller's settings.
  void SetDataController(const TqcCustomDataController* Value);
  TqcCustomGridTableViewData* ViewData() const;
  TqcCustomGridTableViewInfo* ViewInfo() const;
  TqcCustomGridTableFiltering* Filtering() const { return FFiltering.get(); }
  TqcCustomGridTableOptionsBehavior* OptionsBehavior() const { return FOptionsBehavior.get(); }
  TqcCustomGridTableOptionsCustomize* OptionsCustomize() const { return FOptionsCustomize.get(); }
  TqcCustomGridTableOptionsData* OptionsData() const { return FOptionsData.get(); }
  TqcCustomGridTableOptionsSelection* OptionsSelection() const;
  TqcCustomGridTableOptionsView* OptionsView() const;
  TqcCustomGridTableViewStyles* Styles() const;
  TqcCustomGridTableBackgroundBitmaps* BackgroundBitmaps() const;
  TqcNavigatorControlNotifier* NavigatorNotifier() const { return FNavigatorNotifier.get(); }

  // The record the data controller focuses (none outside the records).
  TqcCustomGridRecord* FocusedRecord() const;
  // The controller's focused and editing items and its pressed record; the
  // table controller answers them.
  virtual TqcCustomGridTableItem* GetFocusedItem();
  virtual void SetFocusedItem(TqcCustomGridTableItem* AItem);
  virtual TqcCustomGridTableItem* GetEditingItem();
  virtual void SetEditingItem(TqcCustomGridTableItem* AItem);
  virtual TqcCustomGridRecord* GetPressedRecord();
  virtual TqcCustomGridTableItem* GetIncSearchingItem();
  virtual void CancelIncSearching();
  // Scrolls a record into view (the controller's).
  virtual void MakeRecordVisible(TqcCustomGridRecord* ARecord);
  // Starts editing an item with a typed character; answers whether it started.
  virtual bool ShowEditByKey(TqcCustomGridTableItem* AItem, char32_t AKey);
  // The view's table controller (none while a view kind gives another).
  TqcCustomGridTableController* TableController() const;
  // The focused record moved and its change runs: the controller refreshes
  // what it keeps about the focused record.
  virtual void FocusedRecordStateChanged() {}
  // Whether the view counts as focused: the grid or the view's editor has the focus.
  virtual bool IsControlFocused();
  // Runs after every data controller notice: navigator states, the grid site.
  virtual void RefreshRecordState();
  // The master record is not scrolled into view while set.
  bool DontMakeMasterRecordVisible = false;

  TqcGridCanSelectRecordEvent OnCanSelectRecord;
  TqcGridCellClickEvent OnCellClick;
  TqcGridTableDataCellCustomDrawEvent OnCustomDrawCell;
  TqcGridEditingEvent OnEditing;
  TqcGridCustomTableItemEvent OnEditChanged;
  TqcGridCustomTableItemEvent OnEditValueChanged;
  TNotifyEvent OnFilterControlDialogShow;
  TqcGridFocusedItemChangedEvent OnFocusedItemChanged;
  TqcGridFocusedRecordChangedEvent OnFocusedRecordChanged;
  TqcGridInitEditEvent OnInitEdit;
  TqcGridCustomTableViewEvent OnSelectionChanged;
  TNotifyEvent OnTopRecordIndexChanged;

protected:
  // The data controller's notices, by the info's class.
  virtual void UpdateControl(TqcUpdateControlInfo* AInfo);
  // Puts the visible items in the order the view shows them (item order here).
  virtual void SortVisibleItems(std::vector<TqcCustomGridTableItem*>& AItems) { (void)AItems; }
  friend class TqcGridDataController;
  friend class TqcGridDBDataController;

private:
  void RenumberItems();
  // The class name of the view's items (a stored layout names items by it).
  String ItemClassName();
  // What the view asks of its controllers and of the data controller.
  void ItemRemoved(TqcCustomGridTableItem* AItem);
  void ItemCannotKeepFocus(TqcCustomGridTableItem* AItem);
  void DataControllerItemsMoved(TqcCustomDataController* ADataController);
  void ControllerDataChanged();
  bool ShowRecordValuesChange(const TqcDataChangedInfo& AInfo);
  bool ShowRecordsShift(const TqcDataChangedInfo& AInfo);
  // Nothing but a record's values decides where its row stands and how high it is.
  bool RowsFollowOnlyValues();
  void ControllerFocusedRecordChanged(int APrevFocusedRecordIndex, int AFocusedRecordIndex,
                                      bool ANewItemRecordFocusingChanged);
  void ControllerFocusChanged();
  void HideEditKeepingValue();
  void RefreshEditValue();
  bool CellCanShowSelection(TqcCustomGridCellViewInfo* ACellViewInfo);
  bool IsGroupCell(TqcCustomGridCellViewInfo* ACellViewInfo);
  std::vector<TqcCustomGridTableItem*> FFilterableItems;
  std::unique_ptr<TqcCustomGridTableFiltering> FFiltering;
  std::vector<TqcCustomGridTableItem*> FItems;
  std::unique_ptr<TqcNavigatorControlButtons> FNavigatorButtons;
  std::unique_ptr<TqcNavigatorControlNotifier> FNavigatorNotifier;
  int FNextID = 0;
  std::unique_ptr<TqcCustomGridTableOptionsBehavior> FOptionsBehavior;
  std::unique_ptr<TqcCustomGridTableOptionsCustomize> FOptionsCustomize;
  std::unique_ptr<TqcCustomGridTableOptionsData> FOptionsData;
  std::vector<TqcCustomGridTableItem*> FVisibleItems;
  TqcGridStorageOptions FStorageOptions = qcGridStorageBit(gsoUseFilter) | qcGridStorageBit(gsoUseSummary);
  int FSelectionHandlingCount = 0;
  String FItemClassName;
};
