// The option groups and styles of table-like views.
#include "grid/qcGridCustomTableView.h"

namespace qcGridCustomTableViewOptionsDetail {

// With no view the setter has still stored its value and simply notifies nobody.
void ViewLayoutChanged(TqcCustomGridView* AView) {
  if (AView) AView->LayoutChanged();
}

// CellAutoHeight, CellTextMaxLineCount, Navigator and NavigatorOffset report their changes this
// way; CellEndEllipsis and ShowEditButtons ask for a layout change instead.
void ViewSizeChanged(TqcCustomGridView* AView) {
  if (AView) AView->SizeChanged();
}

// Callers must test the result: it is null without a view, and otherwise whatever
// AsCustomTableView answers.
TqcCustomGridTableView* OptionsTableView(TqcCustomGridView* AView) { return AView ? AView->AsCustomTableView() : nullptr; }

const TTypeInfo* FilterVisibleType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridTableFilterVisible", {"fvNever", "fvNonEmpty", "fvAlways"});
  return &type;
}

// The local static is built on the first call and lives until the program ends, so the address
// handed to p.Enum stays valid.
const TTypeInfo* DragFocusingType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridDragFocusing", {"dfNone", "dfDragOver", "dfDragDrop"});
  return &type;
}

const TTypeInfo* ShowEditButtonsType() {
  static const TTypeInfo type =
      MakeEnumTypeInfo("TqcGridShowEditButtons", {"gsebNever", "gsebForFocusedRecord", "gsebAlways"});
  return &type;
}

}  // namespace qcGridCustomTableViewOptionsDetail

// ---------------------------------------------------------------- filtering

const TClassInfo& TqcCustomGridTableFiltering::StaticClassInfo() {
  // The lambda runs once, on the first call. It calls the parent's StaticClassInfo, so the
  // parent's info is complete before this one is.
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridTableFiltering> p;
    return p.Build("TqcCustomGridTableFiltering", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

// Copies through the setters, not the fields, so a dialog flag or visibility that differs makes
// the view lay itself out again, while an equal one does not. A source of another class skips the
// block and goes straight to the base Assign.
void TqcCustomGridTableFiltering::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableFiltering*>(Source)) {
    SetCustomizeDialog(s->CustomizeDialog());
    SetDropDownWidth(s->DropDownWidth());
    SetMaxDropDownCount(s->MaxDropDownCount());
    SetVisible(s->Visible());
  }
  TqcCustomGridOptions::Assign(Source);
}

// qcGridStoreChanged stores the value and tells whether it differed from the old one, so setting
// the same value twice notifies the view once.
void TqcCustomGridTableFiltering::SetCustomizeDialog(bool Value) {
  if (qcGridStoreChanged(FCustomizeDialog, Value)) qcGridCustomTableViewOptionsDetail::ViewLayoutChanged(GridView());
}

void TqcCustomGridTableFiltering::SetVisible(TqcGridTableFilterVisible Value) {
  if (qcGridStoreChanged(FVisible, Value)) qcGridCustomTableViewOptionsDetail::ViewLayoutChanged(GridView());
}

// A maximum of 0 means no limit. With a maximum of 15, 8 values give 8 rows and 40 values give 15.
int TqcCustomGridTableFiltering::GetDropDownCount(int AValueCount) const {
  if (FMaxDropDownCount == 0) return AValueCount;
  return AValueCount < FMaxDropDownCount ? AValueCount : FMaxDropDownCount;
}

// ---------------------------------------------------------------- behaviour

const TClassInfo& TqcCustomGridTableOptionsBehavior::StaticClassInfo() {
  // BestFitMaxRecordCount, FocusCellOnCycle and PullFocusing are copied by Assign but not
  // published at this level.
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableOptionsBehavior;
    TPublisher<C> p;
    p.Bool("AlwaysShowEditor", &C::AlwaysShowEditor, &C::SetAlwaysShowEditor, 0);
    p.Bool("CellHints", &C::CellHints, &C::SetCellHints, 0);
    p.Enum("DragFocusing", qcGridCustomTableViewOptionsDetail::DragFocusingType(), &C::DragFocusing, &C::SetDragFocusing, dfNone);
    p.Bool("DragHighlighting", &C::DragHighlighting, &C::SetDragHighlighting, 1);
    p.Bool("DragOpening", &C::DragOpening, &C::SetDragOpening, 1);
    p.Bool("DragScrolling", &C::DragScrolling, &C::SetDragScrolling, 1);
    p.Bool("FocusCellOnTab", &C::FocusCellOnTab, &C::SetFocusCellOnTab, 0);
    p.Bool("FocusFirstCellOnNewRecord", &C::FocusFirstCellOnNewRecord, &C::SetFocusFirstCellOnNewRecord, 0);
    p.Bool("GoToNextCellOnEnter", &C::GoToNextCellOnEnter, &C::SetGoToNextCellOnEnter, 0);
    p.Bool("ImmediateEditor", &C::ImmediateEditor, &C::SetImmediateEditor, 1);
    p.Bool("IncSearch", &C::IncSearch, &C::SetIncSearch, 0);
    p.Obj("IncSearchItem", &C::IncSearchItem, &C::SetIncSearchItem, &TqcCustomGridTableItem::StaticClassInfo());
    p.Bool("NavigatorHints", &C::NavigatorHints, &C::SetNavigatorHints, 0);
    return p.Build("TqcCustomGridTableOptionsBehavior", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

TqcCustomGridTableOptionsBehavior::TqcCustomGridTableOptionsBehavior(TqcCustomGridView* AGridView)
    : TqcCustomGridOptions(AGridView) {}

TqcCustomGridTableOptionsBehavior::~TqcCustomGridTableOptionsBehavior() = default;

// The setters let their side effects run on the target: a FocusCellOnTab that differs rewrites the
// grid's key set, and switching IncSearch off cancels a search running in this view.
void TqcCustomGridTableOptionsBehavior::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableOptionsBehavior*>(Source)) {
    SetAlwaysShowEditor(s->AlwaysShowEditor());
    SetBestFitMaxRecordCount(s->BestFitMaxRecordCount());
    SetCellHints(s->CellHints());
    SetDragFocusing(s->DragFocusing());
    SetDragHighlighting(s->DragHighlighting());
    SetDragOpening(s->DragOpening());
    SetDragScrolling(s->DragScrolling());
    SetFocusCellOnCycle(s->FocusCellOnCycle());
    SetFocusCellOnTab(s->FocusCellOnTab());
    SetFocusFirstCellOnNewRecord(s->FocusFirstCellOnNewRecord());
    SetGoToNextCellOnEnter(s->GoToNextCellOnEnter());
    SetImmediateEditor(s->ImmediateEditor());
    SetIncSearch(s->IncSearch());
    // an item of another view is not taken over
    TqcCustomGridTableView* view = qcGridCustomTableViewOptionsDetail::OptionsTableView(GridView());
    TqcCustomGridTableItem* item = s->IncSearchItem();
    // Copying between two different views therefore leaves the target without a search item,
    // unless the source's item happens to belong to the target's view. A missing view or item
    // gives nullptr as well.
    SetIncSearchItem(view && item && item->GridView() == view ? item : nullptr);
    SetNavigatorHints(s->NavigatorHints());
    SetPullFocusing(s->PullFocusing());
  }
  TqcCustomGridOptions::Assign(Source);
}

// The item is borrowed, so the pointer has to be dropped when the item is removed or it would
// dangle. The call comes from TqcCustomGridView::Notification, which passes component
// notifications on to its registered options.
void TqcCustomGridTableOptionsBehavior::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FIncSearchItem) FIncSearchItem = nullptr;
}

// The option works through the grid's key set: Tab has to be among the grid's keys for the grid to
// receive it. Without a grid just the field is stored.
void TqcCustomGridTableOptionsBehavior::SetFocusCellOnTab(bool Value) {
  if (!qcGridStoreChanged(FFocusCellOnTab, Value)) return;
  TqcCustomGrid* grid = GridView() ? GridView()->Grid() : nullptr;
  if (!grid) return;
  // Only the kTab bit moves: with kArrows | kTab set, switching the option off leaves kArrows.
  grid->SetKeys(Value ? TqcKeys(grid->Keys() | kTab) : TqcKeys(grid->Keys() & ~kTab));
}

// Returns early both for an unchanged value and for switching on. Just the step from true to false
// has something to undo, namely a search that may still be running.
void TqcCustomGridTableOptionsBehavior::SetIncSearch(bool Value) {
  if (!qcGridStoreChanged(FIncSearch, Value) || Value) return;
  if (TqcCustomGridTableView* view = qcGridCustomTableViewOptionsDetail::OptionsTableView(GridView())) view->CancelIncSearching();
}

// Stores a borrowed pointer. Assign filters out items of other views before calling, and
// Notification clears the pointer when the item goes.
void TqcCustomGridTableOptionsBehavior::SetIncSearchItem(TqcCustomGridTableItem* Value) {
  FIncSearchItem = Value;
}

// ---------------------------------------------------------------- customize

const TClassInfo& TqcCustomGridTableOptionsCustomize::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomGridTableOptionsCustomize> p;
    return p.Build("TqcCustomGridTableOptionsCustomize", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

// A source of another options class leaves these three flags as they are, and the base Assign
// accepts it silently; a source that is no options object ends up in TPersistent::Assign.
void TqcCustomGridTableOptionsCustomize::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableOptionsCustomize*>(Source)) {
    SetItemGrouping(s->ItemGrouping());
    SetItemMoving(s->ItemMoving());
    SetItemSorting(s->ItemSorting());
  }
  TqcCustomGridOptions::Assign(Source);
}

// ---------------------------------------------------------------- data

const TClassInfo& TqcCustomGridTableOptionsData::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableOptionsData;
    TPublisher<C> p;
    p.Bool("Appending", &C::Appending, &C::SetAppending, 0);
    p.Bool("CancelOnExit", &C::CancelOnExit, &C::SetCancelOnExit, 1);
    p.Bool("Deleting", &C::Deleting, &C::SetDeleting, 1);
    p.Bool("DeletingConfirmation", &C::DeletingConfirmation, &C::SetDeletingConfirmation, 1);
    p.Bool("Editing", &C::Editing, &C::SetEditing, 1);
    p.Bool("Inserting", &C::Inserting, &C::SetInserting, 1);
    return p.Build("TqcCustomGridTableOptionsData", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

// SetDeleting, SetEditing and SetInserting refresh the record state when their value changes, so
// one assignment can cause up to three refreshes.
void TqcCustomGridTableOptionsData::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableOptionsData*>(Source)) {
    SetAppending(s->Appending());
    SetCancelOnExit(s->CancelOnExit());
    SetDeleting(s->Deleting());
    SetDeletingConfirmation(s->DeletingConfirmation());
    SetEditing(s->Editing());
    SetInserting(s->Inserting());
  }
  TqcCustomGridOptions::Assign(Source);
}

// Shared by the setters for deleting, editing and inserting, whose values bear on the state of the
// records. Does nothing when OptionsTableView gives null.
void TqcCustomGridTableOptionsData::RecordStateChanged() {
  if (TqcCustomGridTableView* view = qcGridCustomTableViewOptionsDetail::OptionsTableView(GridView())) view->RefreshRecordState();
}

void TqcCustomGridTableOptionsData::SetDeleting(bool Value) {
  if (qcGridStoreChanged(FDeleting, Value)) RecordStateChanged();
}

void TqcCustomGridTableOptionsData::SetEditing(bool Value) {
  if (!qcGridStoreChanged(FEditing, Value)) return;
  // Switching editing off must close the item being edited before the record state is refreshed.
  // FEditing is already false at this point, so code reached from SetEditingItem sees the option
  // as off.
  if (!Value)
    if (TqcCustomGridTableView* view = qcGridCustomTableViewOptionsDetail::OptionsTableView(GridView())) view->SetEditingItem(nullptr);
  RecordStateChanged();
}

void TqcCustomGridTableOptionsData::SetInserting(bool Value) {
  if (qcGridStoreChanged(FInserting, Value)) RecordStateChanged();
}

// ---------------------------------------------------------------- selection

const TClassInfo& TqcCustomGridTableOptionsSelection::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableOptionsSelection;
    TPublisher<C> p;
    p.Bool("CellSelect", &C::CellSelect, &C::SetCellSelect, 1);
    p.Bool("HideFocusRect", &C::HideFocusRect, &C::SetHideFocusRect, 1);
    p.Bool("HideSelection", &C::HideSelection, &C::SetHideSelection, 0);
    p.Bool("InvertSelect", &C::InvertSelect, &C::SetInvertSelect, 1);
    p.Bool("MultiSelect", &C::MultiSelect, &C::SetMultiSelect, 0);
    p.Bool("UnselectFocusedRecordOnExit", &C::UnselectFocusedRecordOnExit, &C::SetUnselectFocusedRecordOnExit, 1);
    return p.Build("TqcCustomGridTableOptionsSelection", &TqcCustomGridOptionsSelection::StaticClassInfo());
  }();
  return info;
}

// SetCellSelect can move the view's focused item, and SetMultiSelect writes to the data
// controller, so assigning this group changes more than this object. In TqcCustomGridView::Assign
// the controller's own options are copied earlier, so the MultiSelect written here comes after
// them.
void TqcCustomGridTableOptionsSelection::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableOptionsSelection*>(Source)) {
    SetCellSelect(s->CellSelect());
    SetHideFocusRect(s->HideFocusRect());
    SetHideSelection(s->HideSelection());
    SetInvertSelect(s->InvertSelect());
    SetMultiSelect(s->MultiSelect());
    SetUnselectFocusedRecordOnExit(s->UnselectFocusedRecordOnExit());
  }
  TqcCustomGridOptionsSelection::Assign(Source);
}

void TqcCustomGridTableOptionsSelection::Changed() { qcGridCustomTableViewOptionsDetail::ViewLayoutChanged(GridView()); }

// Keeps the view's focused item in step with the option: with cell selection on, an item should
// have the focus; with it off, none has. Without a table view the field is stored and focus and
// layout are left alone.
void TqcCustomGridTableOptionsSelection::SetCellSelect(bool Value) {
  if (!qcGridStoreChanged(FCellSelect, Value)) return;
  TqcCustomGridTableView* view = qcGridCustomTableViewOptionsDetail::OptionsTableView(GridView());
  if (!view) return;
  if (Value) {
    // An item that already has the focus keeps it. Otherwise the first visible item that can take
    // it is chosen: if items 0 and 1 refuse and item 2 accepts, item 2 gets the focus. If none
    // accepts, the focus stays empty.
    if (!view->GetFocusedItem())
      for (int i = 0; i < view->VisibleItemCount(); ++i)
        if (view->VisibleItems(i)->CanFocus()) {
          view->SetFocusedItem(view->VisibleItems(i));
          break;
        }
  } else {
    view->SetFocusedItem(nullptr);
  }
  // Comes after the focus move, so the layout is requested with the new focused item in place.
  Changed();
}

void TqcCustomGridTableOptionsSelection::SetHideFocusRect(bool Value) {
  if (qcGridStoreChanged(FHideFocusRect, Value)) Changed();
}

void TqcCustomGridTableOptionsSelection::SetHideSelection(bool Value) {
  if (qcGridStoreChanged(FHideSelection, Value)) Changed();
}

void TqcCustomGridTableOptionsSelection::SetInvertSelect(bool Value) {
  if (qcGridStoreChanged(FInvertSelect, Value)) Changed();
}

// The flag lives in the data controller, not in this object, so a view that has no controller
// reads as false.
bool TqcCustomGridTableOptionsSelection::MultiSelect() const {
  TqcCustomDataController* dc = GridView() ? GridView()->DataController() : nullptr;
  return dc && dc->MultiSelect();
}

// There is no field to fall back on, so a call made before the view has its data controller has no
// effect. CreateOptions runs before CreateHandlers, so the options do exist for a while without
// one.
void TqcCustomGridTableOptionsSelection::SetMultiSelect(bool Value) {
  if (TqcCustomDataController* dc = GridView() ? GridView()->DataController() : nullptr) dc->SetMultiSelect(Value);
}

// ---------------------------------------------------------------- view

const TClassInfo& TqcCustomGridTableOptionsView::StaticClassInfo() {
  // CellAutoHeight and CellTextMaxLineCount are copied by Assign but not published at this level.
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableOptionsView;
    TPublisher<C> p;
    p.Bool("CellEndEllipsis", &C::CellEndEllipsis, &C::SetCellEndEllipsis, 0);
    p.Bool("Navigator", &C::Navigator, &C::SetNavigator, 0);
    p.Int("NavigatorOffset", &C::NavigatorOffset, &C::SetNavigatorOffset, 50);
    p.Enum("ShowEditButtons", qcGridCustomTableViewOptionsDetail::ShowEditButtonsType(), &C::ShowEditButtons, &C::SetShowEditButtons, gsebNever);
    return p.Build("TqcCustomGridTableOptionsView", &TqcCustomGridOptionsView::StaticClassInfo());
  }();
  return info;
}

// The base call at the end is needed for ScrollBars, which TqcCustomGridOptionsView copies and
// passes on to the site.
void TqcCustomGridTableOptionsView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableOptionsView*>(Source)) {
    SetCellAutoHeight(s->CellAutoHeight());
    SetCellEndEllipsis(s->CellEndEllipsis());
    SetCellTextMaxLineCount(s->CellTextMaxLineCount());
    SetNavigator(s->Navigator());
    SetNavigatorOffset(s->NavigatorOffset());
    SetShowEditButtons(s->ShowEditButtons());
  }
  TqcCustomGridOptionsView::Assign(Source);
}

void TqcCustomGridTableOptionsView::SizeChanged() { qcGridCustomTableViewOptionsDetail::ViewSizeChanged(GridView()); }
void TqcCustomGridTableOptionsView::Changed() { qcGridCustomTableViewOptionsDetail::ViewLayoutChanged(GridView()); }

void TqcCustomGridTableOptionsView::SetCellAutoHeight(bool Value) {
  if (qcGridStoreChanged(FCellAutoHeight, Value)) SizeChanged();
}

void TqcCustomGridTableOptionsView::SetCellEndEllipsis(bool Value) {
  if (qcGridStoreChanged(FCellEndEllipsis, Value)) Changed();
}

// Negative counts become 0 before the comparison, so -3 on a field that holds 0 changes nothing
// and notifies nobody.
void TqcCustomGridTableOptionsView::SetCellTextMaxLineCount(int Value) {
  if (qcGridStoreChanged(FCellTextMaxLineCount, Value < 0 ? 0 : Value)) SizeChanged();
}

void TqcCustomGridTableOptionsView::SetNavigator(bool Value) {
  if (qcGridStoreChanged(FNavigator, Value)) SizeChanged();
}

// Clamped before the comparison too: with 50 stored, -10 stores 0 and reports a size change.
void TqcCustomGridTableOptionsView::SetNavigatorOffset(int Value) {
  if (qcGridStoreChanged(FNavigatorOffset, Value < 0 ? 0 : Value)) SizeChanged();
}

void TqcCustomGridTableOptionsView::SetShowEditButtons(TqcGridShowEditButtons Value) {
  if (qcGridStoreChanged(FShowEditButtons, Value)) Changed();
}

// ---------------------------------------------------------------- styles

const TClassInfo& TqcCustomGridTableViewStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableViewStyles;
    TPublisher<C> p;
    p.Obj("Content", &C::Content, &C::SetContent, &TqcStyle::StaticClassInfo());
    p.Obj("ContentEven", &C::ContentEven, &C::SetContentEven, &TqcStyle::StaticClassInfo());
    p.Obj("ContentOdd", &C::ContentOdd, &C::SetContentOdd, &TqcStyle::StaticClassInfo());
    p.Obj("Inactive", &C::Inactive, &C::SetInactive, &TqcStyle::StaticClassInfo());
    p.Obj("IncSearch", &C::IncSearch, &C::SetIncSearch, &TqcStyle::StaticClassInfo());
    p.Obj("Selection", &C::Selection, &C::SetSelection, &TqcStyle::StaticClassInfo());
    return p.Build("TqcCustomGridTableViewStyles", &TqcCustomGridViewStyles::StaticClassInfo());
  }();
  return info;
}

// Copying by index relies on the values from vsContent to vsSelection being consecutive; a new
// style index has to lie within that range to be copied here.
void TqcCustomGridTableViewStyles::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcCustomGridTableViewStyles*>(Source)) {
    for (int i = vsContent; i <= vsSelection; ++i) SetValue(i, s->GetValue(i));
    // The event handler is copied along with the styles, so afterwards both objects call the same
    // one.
    OnGetContentStyle = s->OnGetContentStyle;
  }
  TqcCustomGridViewStyles::Assign(Source);
}

// Narrows the base result to a table view, so null can also mean that the base does have a view
// but OptionsTableView gave none for it.
TqcCustomGridTableView* TqcCustomGridTableViewStyles::GridView() const {
  return qcGridCustomTableViewOptionsDetail::OptionsTableView(TqcCustomGridViewStyles::GridView());
}

// Supplies the colours that hold where no style sets them. The base call has to come first: it
// fills in the font, the colour and the text colour, and the switch then overwrites the colours
// for the indexes of this class. Other indexes keep the base values.
void TqcCustomGridTableViewStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcCustomGridViewStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcCustomGridView* view = TqcCustomGridViewStyles::GridView();
  // A view without a grid takes the standard painter, so painter is set in either case before the
  // switch uses it.
  TqcLookAndFeelPainterClass painter =
      view && view->Grid() ? view->Grid()->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
  switch (AIndex) {
    // Even and odd rows share the defaults of plain content, so rows do not alternate until a
    // style is set for one of them.
    case vsContent:
    case vsContentEven:
    case vsContentOdd:
      AParams.Color = painter->DefaultContentColor();
      AParams.TextColor = painter->DefaultContentTextColor();
      break;
    case vsInactive:
      AParams.Color = painter->DefaultInactiveColor();
      AParams.TextColor = painter->DefaultInactiveTextColor();
      break;
    // No painter colour is taken here; clDefault leaves the choice to the code that reads the
    // parameters.
    case vsIncSearch:
      AParams.Color = clDefault;
      AParams.TextColor = clDefault;
      break;
    case vsSelection:
      AParams.Color = painter->DefaultSelectionColor();
      AParams.TextColor = painter->DefaultSelectionTextColor();
      break;
    default:
      break;
  }
}

// The data of a cell's style query: the record and the item.
struct TqcGridTableStyleData {
  // Either pointer can be null, because GetContentParams stores its arguments as it got them. The
  // struct lives on that method's stack, so its address must not be kept after the call.
  TqcCustomGridRecord* Record;
  TqcCustomGridTableItem* Item;
};

// Finds the content parameters in steps: the event may name a style, then the slot for even or odd
// rows is used if it is filled, and otherwise the general content slot. The event's style goes
// along with whichever slot is chosen.
void TqcCustomGridTableViewStyles::GetContentParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                                    TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  // Asked only when there is a record; otherwise style stays null.
  if (OnGetContentStyle && ARecord) OnGetContentStyle(GridView(), ARecord, AItem, style);
  TqcGridTableStyleData data{ARecord, AItem};
  if (ARecord) {
    // Counting starts at 0: records 0, 2 and 4 use vsContentEven, records 1 and 3 use
    // vsContentOdd.
    int index = ARecord->Index() % 2 == 0 ? vsContentEven : vsContentOdd;
    // An empty slot falls through to vsContent, so setting ContentOdd alone colours every second
    // row.
    if (GetValue(index)) {
      GetViewParams(index, &data, style, AParams);
      return;
    }
  }
  GetViewParams(vsContent, &data, style, AParams);
}

// Selection goes before content: a cell drawn as selected takes its colours from the view's
// selection styles, and the item's own styles are not asked.
void TqcCustomGridTableViewStyles::GetDataCellParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                                     TqcViewParams& AParams, bool AUseViewInfo,
                                                     TqcCustomGridCellViewInfo* ACellViewInfo, bool AIgnoreSelection) {
  TqcCustomGridTableView* view = GridView();
  // AIgnoreSelection gives the colours the cell would have unselected. The test of view also
  // guarantees that it is not null where selected is true.
  bool selected = !AIgnoreSelection && view && view->DrawSelection(ARecord, AItem, ACellViewInfo, AUseViewInfo);
  if (selected) {
    // An active record takes the selection colours and an inactive one the dimmer role of
    // vsInactive. The style argument is null, so OnGetContentStyle has no say over selected cells.
    GetViewParams(view->DrawRecordActive(ARecord) ? vsSelection : vsInactive, nullptr, nullptr, AParams);
    return;
  }
  // an item's own content style (its default is the view's content) colours its cells
  if (AItem && AItem->Styles())
    AItem->Styles()->GetContentParams(ARecord, AParams);
  else
    GetContentParams(ARecord, AItem, AParams);
}

// ---------------------------------------------------------------- background bitmaps

const TClassInfo& TqcCustomGridTableBackgroundBitmaps::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcCustomGridTableBackgroundBitmaps;
    TPublisher<C> p;
    p.Obj("Content", &C::Content, &C::SetContent, &TPersistent::StaticClassInfo());
    return p.Build("TqcCustomGridTableBackgroundBitmaps", &TqcCustomGridBackgroundBitmaps::StaticClassInfo());
  }();
  return info;
}
