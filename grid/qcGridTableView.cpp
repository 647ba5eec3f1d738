// The table view and its columns: option groups, styles, the preview, the
// summary classes, stored layouts and the view's class factories.
#include "grid/qcGridTableView.h"

#include <algorithm>

#include "controls/qcClasses.h"
#include "grid/qcGridCasts.h"
#include "grid/qcGridDBTableView.h"
#include "grid/qcGridTableCustomizationForm.h"
#include "grid/qcGridTablePainters.h"
#include "grid/qcGridTableViewController.h"
#include "platform/rtl/Classes.h"

namespace qcGridTableViewDetail {

// Builds a table out of the general grid view: columns with headers and footers, grouping, a
// preview column, and layouts that can be stored and read back. The view's factory methods decide
// which classes the base creates, and the typed accessors cast the parts back to those classes.
// Option setters store a value and, if it changed, ask the view for a new layout or a repaint.
// Styles resolve from column to view to painter defaults. Grouping and the preview both take
// columns out of the visible list, so changes there also reach the controller and the
// customization form.
const char* const NewItemRowInfoTextDefault = "Click here to add a new row";

// The names are matched to the enum by position alone, so their order has to be that of the enum's
// values. The same holds for the three type functions that follow.
const TTypeInfo* GroupFootersModeType() {
  static const TTypeInfo type =
      MakeEnumTypeInfo("TqcGridGroupFootersMode", {"gfInvisible", "gfVisibleWhenExpanded", "gfAlwaysVisible"});
  return &type;
}

const TTypeInfo* GridLinesType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridLines", {"glBoth", "glNone", "glVertical", "glHorizontal"});
  return &type;
}

const TTypeInfo* PreviewPlaceType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridPreviewPlace", {"ppBottom", "ppTop"});
  return &type;
}

// The order is top, bottom, center, not top, center, bottom. Sorting the names by position on
// screen would make stored alignments read back as a different value.
const TTypeInfo* AlignmentVertType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcAlignmentVert", {"vaTop", "vaBottom", "vaCenter"});
  return &type;
}

// Narrows a view to a table view and passes null through, so the GridView() accessors of options,
// styles and columns can be called while no view is attached.
TqcGridTableView* TableViewOf(TqcCustomGridView* AView) { return AView ? AView->AsGridTableView() : nullptr; }

// Falls back to the standard painter while the view is missing or not yet in a grid. The colour
// getters below use the result without a null test, so they depend on this fallback.
TqcLookAndFeelPainterClass PainterOf(TqcCustomGridView* AView) {
  return AView && AView->Grid() ? AView->Grid()->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

// A stored value as an integer; false when it does not convert.
bool StoredInteger(const Variant& AValue, int& AResult) {
  // Null and empty values mean that nothing was stored, so they are turned away before a
  // conversion could make a number of them. AResult keeps its old value whenever the answer is
  // false.
  if (AValue.IsNull() || AValue.IsEmpty()) return false;
  try {
    AResult = AValue.AsInteger();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Follows the same contract as StoredInteger: a missing or unconvertible value gives false and
// leaves AResult alone, so callers can keep the current setting.
bool StoredBoolean(const Variant& AValue, bool& AResult) {
  if (AValue.IsNull() || AValue.IsEmpty()) return false;
  try {
    AResult = AValue.AsBoolean();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Skips names already in the list, so a class may add its own names after its base without
// creating duplicates. A null list is accepted and ignored.
void AddName(TStrings* AProperties, const char* AName) {
  if (AProperties && AProperties->IndexOf(AName) < 0) AProperties->Add(AName);
}

// The column of a view with a component name (none for an empty name).
TqcGridColumn* ColumnByName(TqcGridTableView* AView, const String& AName) {
  // A column may have no component name. Without the test for an empty name, the lookup would
  // return the first such column instead of none.
  if (!AView || AName.empty()) return nullptr;
  for (int i = 0; i < AView->ColumnCount(); ++i)
    if (AView->Columns(i)->Name() == AName) return AView->Columns(i);
  return nullptr;
}

// Goes from the item to its data controller, from there across to the grid interface, and on to
// the view. A data controller that does not belong to a grid, or a view that is not a table, ends
// in null.
TqcGridTableView* ViewOfSummaryItem(const TqcCustomDataSummaryItem* AItem) {
  TqcCustomDataController* dc = AItem->GetDataController();
  auto* gridDc = dynamic_cast<IqcGridDataController*>(dc);
  return gridDc ? dynamic_cast<TqcGridTableView*>(gridDc->GetGridView()) : nullptr;
}

// The data controller of the view. Its base made the summary from its own
// constructor, before the view's summary item classes could be reached: the
// parts are made again once this class exists, so summary items are the
// view's (with their "Column").
class TTableDataController : public TqcGridDataController {
public:
  explicit TTableDataController(TComponent* AOwner) : TqcGridDataController(AOwner) { CreateParts(); }
};

}  // namespace qcGridTableViewDetail

using namespace qcGridTableViewDetail;

// ---------------------------------------------------------------- sizes

int qcGridClampSize(int AValue) { return std::clamp(AValue, 0, qcGridMaxSize); }

// Both parts are clamped first and added as long long, so two sizes near qcGridMaxSize cannot
// overflow an int before the final cap. A negative part counts as 0: adding -5 and 10 gives 10.
int qcGridAddSizes(int A, int B) {
  long long sum = (long long)qcGridClampSize(A) + qcGridClampSize(B);
  return int(std::min<long long>(sum, qcGridMaxSize));
}

// ---------------------------------------------------------------- column options and styles

const TClassInfo& TqcGridColumnOptions::StaticClassInfo() {
  // Built once, on the first call. Taking the address of the base class's StaticClassInfo() builds
  // the base's entry first, so the chain is complete whichever class is asked for first. The other
  // StaticClassInfo methods here work the same way.
  static const TClassInfo info = [] {
    using C = TqcGridColumnOptions;
    TPublisher<C> p;
    p.Bool("Grouping", &C::Grouping, &C::SetGrouping, 1);
    p.Bool("HorzSizing", &C::HorzSizing, &C::SetHorzSizing, 1);
    p.Bool("Moving", &C::Moving, &C::SetMoving, 1);
    p.Bool("Sorting", &C::Sorting, &C::SetSorting, 1);
    return p.Build("TqcGridColumnOptions", &TqcCustomGridTableItemOptions::StaticClassInfo());
  }();
  return info;
}

void TqcGridColumnOptions::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridColumnOptions*>(Source)) SetHorzSizing(s->HorzSizing());
  TqcCustomGridTableItemOptions::Assign(Source);
}

// Changed() is reached only when the stored value really differs, so assigning equal options
// causes no notice.
void TqcGridColumnOptions::SetHorzSizing(bool Value) {
  if (qcGridStoreChanged(FHorzSizing, Value)) Changed();
}

const TClassInfo& TqcGridColumnStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridColumnStyles;
    TPublisher<C> p;
    p.Obj("Footer", &C::Footer, &C::SetFooter, &TqcStyle::StaticClassInfo());
    p.Obj("Header", &C::Header, &C::SetHeader, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridColumnStyles", &TqcCustomGridTableItemStyles::StaticClassInfo());
  }();
  return info;
}

// The base copies the styles it knows; the two events belong to this class and are copied here. A
// source of another style class leaves the events as they are.
void TqcGridColumnStyles::Assign(const TPersistent* Source) {
  TqcCustomGridTableItemStyles::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridColumnStyles*>(Source)) {
    OnGetFooterStyle = s->OnGetFooterStyle;
    OnGetHeaderStyle = s->OnGetHeaderStyle;
  }
}

// asked for every style a cell reads; a DB view's columns are the most asked
TqcGridColumn* TqcGridColumnStyles::Column() const { return qcGridCastLikely<TqcGridColumn, TqcGridDBColumn>(Item()); }

// The event may put a style into the local variable. It goes to GetViewParams as the proposed
// style, and null means that the handler made no choice. Without a column the event is skipped,
// since its arguments come from the column.
void TqcGridColumnStyles::GetFooterParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcGridColumn* column = Column();
  if (OnGetFooterStyle && column) OnGetFooterStyle(column->GridView(), ARecord, column, style);
  GetViewParams(csFooter, ARecord, style, AParams);
}

// Works like GetFooterParams, but a header belongs to no record, so null is passed as the data.
void TqcGridColumnStyles::GetHeaderParams(TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcGridColumn* column = Column();
  if (OnGetHeaderStyle && column) OnGetHeaderStyle(column->GridView(), column, style);
  GetViewParams(csHeader, nullptr, style, AParams);
}

// This is the step from column to view. Where the column has no footer or header style of its own,
// the view's method is asked, which raises the view's event and can end at the painter's colours.
// Other indexes, and a column without a view, go to the base.
void TqcGridColumnStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcGridColumn* column = Column();
  TqcGridTableView* view = column ? column->GridView() : nullptr;
  if (view && AIndex == csFooter) {
    // For csFooter the untyped data is the record that GetFooterParams passed in. The cast relies
    // on that pairing, so any other caller using csFooter has to pass a record or null.
    view->Styles()->GetFooterParams(static_cast<TqcCustomGridRecord*>(const_cast<void*>(AData)), column, AParams);
    return;
  }
  if (view && AIndex == csHeader) {
    view->Styles()->GetHeaderParams(column, AParams);
    return;
  }
  TqcCustomGridTableItemStyles::GetDefaultViewParams(AIndex, AData, AParams);
}

// ---------------------------------------------------------------- the column

const TClassInfo& TqcGridColumn::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridColumn;
    TPublisher<C> p;
    // The getter and the stored test are not const because they may ask the column's edit
    // properties for an alignment. The lambdas cast the const away to fit the publisher.
    p.Enum("FooterAlignmentHorz", TypeInfo_TAlignment(),
           [](const C& c) { return const_cast<C&>(c).FooterAlignmentHorz(); }, &C::SetFooterAlignmentHorz)
        .StoredFn = [](const TObject& o) { return const_cast<C&>(static_cast<const C&>(o)).IsFooterAlignmentHorzStored(); };
    p.Int("GroupIndex", &C::GroupIndex, &C::SetGroupIndex, -1);
    p.Enum("HeaderAlignmentHorz", TypeInfo_TAlignment(), &C::HeaderAlignmentHorz, &C::SetHeaderAlignmentHorz);
    // StoredWhen takes no property name: it applies to the property added just before it. Keep the
    // two lines together when adding or moving properties.
    p.StoredWhen(&C::IsHeaderAlignmentHorzStored);
    p.Enum("HeaderAlignmentVert", AlignmentVertType(), &C::HeaderAlignmentVert, &C::SetHeaderAlignmentVert);
    p.StoredWhen(&C::IsHeaderAlignmentVertStored);
    // An object that is not a bitmap becomes null in the cast, and SetHeaderGlyph treats null as a
    // request to clear the glyph.
    p.Obj("HeaderGlyph", &C::HeaderGlyph, [](C& c, TObject* v) { c.SetHeaderGlyph(dynamic_cast<TBitmap*>(v)); },
          &TBitmap::StaticClassInfo());
    p.Enum("HeaderGlyphAlignmentHorz", TypeInfo_TAlignment(), &C::HeaderGlyphAlignmentHorz,
           &C::SetHeaderGlyphAlignmentHorz, taLeftJustify);
    p.Enum("HeaderGlyphAlignmentVert", AlignmentVertType(), &C::HeaderGlyphAlignmentVert,
           &C::SetHeaderGlyphAlignmentVert, vaCenter);
    p.Bool("Hidden", &C::Hidden, &C::SetHidden, 0).StoredFn = [](const TObject& o) {
      return static_cast<const C&>(o).IsHiddenStored();
    };
    // the readers ask the item's capabilities, which are not const
    p.Int("MinWidth", [](const C& c) { return const_cast<C&>(c).MinWidth(); }, &C::SetMinWidth, 20);
    // There is no setter, here or for Styles: the column creates and owns these objects, and a
    // reader fills them in place instead of replacing them.
    p.Obj("Options", &C::Options, nullptr, &TqcGridColumnOptions::StaticClassInfo());
    p.Enum("SortOrder", qcGridDataSortOrderTypeInfo(), &C::SortOrder, &C::SetSortOrder, soNone);
    p.Obj("Styles", &C::Styles, nullptr, &TqcGridColumnStyles::StaticClassInfo());
    p.Int("Width", [](const C& c) { return const_cast<C&>(c).Width(); }, &C::SetWidth);
    p.StoredWhen(&C::IsWidthAssigned);
    return p.Build("TqcGridColumn", &TqcCustomGridTableItem::StaticClassInfo());
  }();
  return info;
}

TqcGridColumn::TqcGridColumn(TComponent* AOwner) : TqcCustomGridTableItem(AOwner), FHeaderGlyph(std::make_unique<TBitmap>()) {
  // the base made its own options and styles before this class existed
  DestroySubClasses();
  // Inside the base constructor, virtual calls still reach the base's GetOptionsClass and
  // GetStylesClass. From this body they reach the ones of this class, so Options() and Styles()
  // may cast statically to the column types.
  CreateSubClasses();
  // The glyph can be edited in place through HeaderGlyph(), without going through a setter. This
  // handler makes such edits lead to a new layout too.
  FHeaderGlyph->OnChange = [this](TObject*) { HeaderChanged(); };
}

TqcGridColumn::~TqcGridColumn() {
  // The handler holds a plain pointer to this column. It is cut before the members are destroyed,
  // so a late change notice from the bitmap cannot call into a column that is half gone.
  if (FHeaderGlyph) FHeaderGlyph->OnChange = nullptr;
}

// Copies what this class adds and then lets the base copy the rest. A source that is not a grid
// column goes straight to the base.
void TqcGridColumn::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridColumn*>(Source)) {
    auto* src = const_cast<TqcGridColumn*>(s);
    // Copied only when the source has an alignment of its own. Calling the setter regardless would
    // mark this column as assigned and stop its footer from following the edit properties.
    if (src->FIsFooterAlignmentHorzAssigned) SetFooterAlignmentHorz(src->FFooterAlignmentHorz);
    SetHeaderGlyph(src->HeaderGlyph());
    SetHeaderGlyphAlignmentHorz(src->HeaderGlyphAlignmentHorz());
    SetHeaderGlyphAlignmentVert(src->HeaderGlyphAlignmentVert());
    // The field is copied, not Hidden(), which is also true for a preview column. Otherwise a copy
    // of a preview column would stay hidden by its own flag.
    SetHidden(src->FHidden);
    OnCustomDrawFooterCell = src->OnCustomDrawFooterCell;
    OnCustomDrawHeader = src->OnCustomDrawHeader;
    OnHeaderClick = src->OnHeaderClick;
    OnUserFiltering = src->OnUserFiltering;
  }
  TqcCustomGridTableItem::Assign(Source);
}

TqcGridTableView* TqcGridColumn::GridView() const { return TableViewOf(TqcCustomGridTableItem::GridView()); }
TqcGridColumnOptions* TqcGridColumn::Options() const {
  return static_cast<TqcGridColumnOptions*>(TqcCustomGridTableItem::Options());
}
TqcGridColumnStyles* TqcGridColumn::Styles() const {
  return static_cast<TqcGridColumnStyles*>(TqcCustomGridTableItem::Styles());
}

// The handler reports through the flag whether it drew the cell, and without a handler the answer
// is false. The cell reaches the handler as a header cell, or as null if it is of another kind.
bool TqcGridColumn::DoCustomDrawFooterCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo) {
  bool done = false;
  if (OnCustomDrawFooterCell)
    OnCustomDrawFooterCell(GridView(), ACanvas, dynamic_cast<TqcGridColumnHeaderViewInfo*>(AViewInfo), done);
  return done;
}

bool TqcGridColumn::DoCustomDrawHeader(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo) {
  bool done = false;
  if (OnCustomDrawHeader) OnCustomDrawHeader(GridView(), ACanvas, AViewInfo, done);
  return done;
}

// The column's own event runs first, then the view's OnColumnHeaderClick. The view is looked up
// after the first handler has returned, so a handler that detaches the column is taken into
// account.
void TqcGridColumn::DoHeaderClick() {
  if (OnHeaderClick) OnHeaderClick(this);
  if (TqcGridTableView* view = GridView()) view->DoColumnHeaderClick(this);
}

void TqcGridColumn::DoUserFiltering(const Variant& AValue, const String& ADisplayText) {
  if (OnUserFiltering) OnUserFiltering(this, AValue, ADisplayText);
}

// Sizing needs the consent of the base, of the column's options and of the view's options. With
// Options()->HorzSizing() true and ColumnHorzSizing() false the answer is false; a column without
// a view skips the last test.
bool TqcGridColumn::CanHorzSize() {
  TqcGridTableView* view = GridView();
  return TqcCustomGridTableItem::CanHorzSize() && Options()->HorzSizing() &&
         (!view || view->OptionsCustomize()->ColumnHorzSizing());
}

// A preview column is already out of the column row, so there is nothing left for the user to
// hide.
bool TqcGridColumn::CanHide() { return TqcCustomGridTableItem::CanHide() && !IsPreview(); }

// Visible as set by the user is not enough: a preview column never takes part in the column row,
// and a grouped one drops out while ColumnHidingOnGrouping is on. With GroupIndex 0 the answer is
// false, with -1 (not grouped) the base's answer stands.
bool TqcGridColumn::GetActuallyVisible() {
  if (!TqcCustomGridTableItem::GetActuallyVisible() || IsPreview()) return false;
  TqcGridTableView* view = GridView();
  return !(view && view->OptionsCustomize() && view->OptionsCustomize()->ColumnHidingOnGrouping() && GroupIndex() != -1);
}

// The base calls this factory to make the options. Options() casts the result statically, so a
// derived column must return TqcGridColumnOptions or a descendant; the same goes for
// GetStylesClass and Styles().
TqcCustomGridTableItemOptionsClass TqcGridColumn::GetOptionsClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemOptions* { return new TqcGridColumnOptions(AItem); };
}

TqcCustomGridTableItemStylesClass TqcGridColumn::GetStylesClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemStyles* { return new TqcGridColumnStyles(AItem); };
}

// The column must be able to filter and the view must allow column filtering. A column outside a
// table view shows no button.
bool TqcGridColumn::HasFilterButton() {
  TqcGridTableView* view = GridView();
  return CanFilter() && view && view->OptionsCustomize()->ColumnFiltering();
}

// The preview object holds the one reference that decides this; the column keeps no flag of its
// own. The answer therefore changes at once when TqcGridPreview::SetColumn swaps the reference.
bool TqcGridColumn::IsPreview() const {
  TqcGridTableView* view = GridView();
  return view && view->Preview() && view->Preview()->Column() == this;
}

// Starts with the base's width and widens it to the largest need among the header cell, the footer
// cell and the group footers of the rows now laid out. Rows outside the current layout add nothing
// in this method.
int TqcGridColumn::GetBestFitWidth() {
  int width = TqcCustomGridTableItem::GetBestFitWidth();
  TqcGridTableView* view = GridView();
  if (!view) return width;
  switch (view->OptionsView()->GridLines()) {
    case glBoth:
    case glVertical:
      // A vertical grid line takes one pixel of the column's width. A content width of 80 becomes
      // 81 with glBoth or glVertical and stays 80 with glNone or glHorizontal.
      width = qcGridAddSizes(width, 1);
      break;
    default:
      break;
  }
  // A column that is not among the visible ones has no header or footer cells to measure, so the
  // width of the content is the result.
  if (VisibleIndex() < 0) return width;
  TqcGridTableViewInfo* viewInfo = view->ViewInfo();
  if (!viewInfo) return width;
  if (view->OptionsView()->Header())
    if (TqcGridColumnHeaderViewInfo* cell = viewInfo->HeaderViewInfo()->ItemByColumn(this))
      width = std::max(width, cell->GetBestFitWidth());
  if (view->OptionsView()->Footer())
    if (TqcGridColumnHeaderViewInfo* cell = viewInfo->FooterViewInfo()->ItemByColumn(this))
      width = std::max(width, cell->GetBestFitWidth());
  if (TqcCustomGridRecordsViewInfo* rows = viewInfo->RecordsViewInfo())
    for (int i = 0; i < rows->Count(); ++i) {
      TqcCustomGridRecordViewInfo* row = rows->Items(i);
      // Rows without footer levels are passed over before any footer cells are built, which keeps
      // the measuring cheap for plain data rows.
      if (!row || !row->GridRecord() || viewInfo->RowFooterLevels(row->GridRecord()).empty()) continue;
      // These footers are temporary and serve only for measuring; they vanish at the end of the
      // loop step. The row's own footer cells are not touched.
      TqcGridRowFootersViewInfo footers(row);
      for (int f = 0; f < footers.Count(); ++f) {
        // The cells have to be created before ItemByColumn can find the one of this column.
        footers.Items(f)->CreateItems();
        if (TqcGridColumnHeaderViewInfo* cell = footers.Items(f)->ItemByColumn(this))
          width = std::max(width, cell->GetBestFitWidth());
      }
    }
  return qcGridClampSize(width);
}

// Until an alignment is set, the footer follows the edit properties, so totals line up with the
// values above them. Without properties it is left aligned.
TAlignment TqcGridColumn::FooterAlignmentHorz() {
  if (FIsFooterAlignmentHorzAssigned) return FFooterAlignmentHorz;
  TqcCustomEditProperties* properties = GetProperties(nullptr);
  return properties ? properties->Alignment()->Horz() : taLeftJustify;
}

// The flag is tested along with the value: setting taLeftJustify on a column that was never
// assigned still has to be recorded, though the field may already hold that value. Alignment moves
// no cell, so a repaint is enough.
void TqcGridColumn::SetFooterAlignmentHorz(TAlignment Value) {
  if (FIsFooterAlignmentHorzAssigned && FFooterAlignmentHorz == Value) return;
  FFooterAlignmentHorz = Value;
  FIsFooterAlignmentHorzAssigned = true;
  if (TqcGridTableView* view = GridView()) view->ViewChanged();
}

// An assigned alignment equal to the one the edit properties give is not written. If the
// properties say right, an assigned right is left out and an assigned left is stored.
bool TqcGridColumn::IsFooterAlignmentHorzStored() {
  if (!FIsFooterAlignmentHorzAssigned) return false;
  TqcCustomEditProperties* properties = GetProperties(nullptr);
  return FFooterAlignmentHorz != (properties ? properties->Alignment()->Horz() : taLeftJustify);
}

// The column keeps its own bitmap and copies into it, so the caller still owns Value. The layout
// is not requested here: the bitmap's OnChange handler does that.
void TqcGridColumn::SetHeaderGlyph(const TBitmap* Value) {
  if (Value)
    FHeaderGlyph->Assign(Value);
  else
    FHeaderGlyph->Assign(nullptr);
}

void TqcGridColumn::SetHeaderGlyphAlignmentHorz(TAlignment Value) {
  if (qcGridStoreChanged(FHeaderGlyphAlignmentHorz, Value)) HeaderChanged();
}

void TqcGridColumn::SetHeaderGlyphAlignmentVert(TqcAlignmentVert Value) {
  if (qcGridStoreChanged(FHeaderGlyphAlignmentVert, Value)) HeaderChanged();
}

// True for the preview column even when FHidden is false. Code that needs the user's own choice
// has to read the field, as Assign and IsHiddenStored do.
bool TqcGridColumn::Hidden() const { return FHidden || IsPreview(); }

// The controller reacts to the changed layout first, and the customization form is refreshed after
// it, so the form reads the new state. Without a view or a table controller only the flag is
// stored.
void TqcGridColumn::SetHidden(bool Value) {
  if (qcGridStoreChanged(FHidden, Value))
    if (TqcGridTableView* view = GridView())
      if (auto* controller = dynamic_cast<TqcGridTableController*>(view->Controller())) {
        controller->AfterLayoutChanged();
        qcGridTableRefreshCustomizationForm(view);
      }
}

bool TqcGridColumn::IsHiddenStored() const { return FHidden && !IsPreview(); }

// The customization form shows the columns by caption, so it is refreshed once the base has dealt
// with the new text.
void TqcGridColumn::CaptionChanged() {
  TqcCustomGridTableItem::CaptionChanged();
  qcGridTableRefreshCustomizationForm(GridView());
}

// Glyph and glyph alignment can change the space a header needs, so a repaint would not be enough.
void TqcGridColumn::HeaderChanged() {
  if (TqcGridTableView* view = GridView()) view->LayoutChanged();
}

// A column stores the item's values (index, visibility, caption, sorting)
// and adds its grouping and width.
bool TqcGridColumn::GetStoredProperties(TStrings* AProperties) {
  TqcCustomGridTableItem::GetStoredProperties(AProperties);
  AddName(AProperties, "GroupIndex");
  AddName(AProperties, "Width");
  return true;
}

// Answers for the two names added by GetStoredProperties and hands other names to the base. A new
// stored name needs a branch here and one in SetStoredPropertyValue.
void TqcGridColumn::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "GroupIndex")
    AValue = Variant(GroupIndex());
  else if (AName == "Width")
    AValue = Variant(Width());
  else
    TqcCustomGridTableItem::GetStoredPropertyValue(AName, AValue);
}

// Names other than the two added here go to the base before any conversion, because their values
// need not be integers.
void TqcGridColumn::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName != "GroupIndex" && AName != "Width") {
    TqcCustomGridTableItem::SetStoredPropertyValue(AName, AValue);
    return;
  }
  int value = 0;
  // A damaged or missing value leaves the column as it is instead of resetting its grouping or
  // width to 0.
  if (!StoredInteger(AValue, value)) return;
  if (AName == "GroupIndex") {
    // -1 is a valid value and means not grouped, so it is applied. Anything lower, such as -2, is
    // dropped and the current grouping stays.
    if (value >= -1) SetGroupIndex(value);
  } else {
    // A width out of range is brought into range, not dropped: -40 becomes 0.
    SetWidth(qcGridClampSize(value));
  }
}

// ---------------------------------------------------------------- summaries

const TClassInfo& TqcGridTableSummaryItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableSummaryItem;
    TPublisher<C> p;
    p.Obj("Column", &C::Column, &C::SetColumn, &TqcGridColumn::StaticClassInfo());
    return p.Build("TqcGridTableSummaryItem", &TqcDataSummaryItem::StaticClassInfo());
  }();
  return info;
}

// The link is held by the summary item's base as a general item. A link to anything that is not a
// grid column reads as null.
TqcGridColumn* TqcGridTableSummaryItem::Column() const { return dynamic_cast<TqcGridColumn*>(ItemLink()); }
void TqcGridTableSummaryItem::SetColumn(TqcGridColumn* Value) { SetItemLink(Value); }
TqcGridTableView* TqcGridTableSummaryItem::GridView() const { return ViewOfSummaryItem(this); }

bool TqcGridTableSummaryItem::GetStoredProperties(TStrings* AProperties) {
  AddName(AProperties, "Column");
  return true;
}

// The column is stored by its component name, with an empty string for no link. A column therefore
// needs a name if its summary is to find it again.
void TqcGridTableSummaryItem::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "Column") AValue = Variant(Column() ? Column()->Name() : String());
}

// The name is looked up in the view this item belongs to. An empty or unknown name gives null,
// which clears the link instead of keeping an old one.
void TqcGridTableSummaryItem::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName == "Column") SetColumn(ColumnByName(GridView(), VarToStr(AValue)));
}

const TClassInfo& TqcGridTableSummaryGroupItemLink::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableSummaryGroupItemLink;
    TPublisher<C> p;
    p.Obj("Column", &C::Column, &C::SetColumn, &TqcGridColumn::StaticClassInfo());
    return p.Build("TqcGridTableSummaryGroupItemLink", &TqcDataSummaryGroupItemLink::StaticClassInfo());
  }();
  return info;
}

// A summary group's link to its grouping column follows the same pattern as the summary item
// above: the base holds the link, and this accessor narrows it to a column.
TqcGridColumn* TqcGridTableSummaryGroupItemLink::Column() const { return dynamic_cast<TqcGridColumn*>(ItemLink()); }
void TqcGridTableSummaryGroupItemLink::SetColumn(TqcGridColumn* Value) { SetItemLink(Value); }
TqcGridTableView* TqcGridTableSummaryGroupItemLink::GridView() const { return ViewOfSummaryItem(this); }

bool TqcGridTableSummaryGroupItemLink::GetStoredProperties(TStrings* AProperties) {
  AddName(AProperties, "Column");
  return true;
}

void TqcGridTableSummaryGroupItemLink::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "Column") AValue = Variant(Column() ? Column()->Name() : String());
}

// As with summary items, a name that matches no column of the view clears the link. The columns
// have to exist, with their names, before summaries are read back.
void TqcGridTableSummaryGroupItemLink::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  if (AName == "Column") SetColumn(ColumnByName(GridView(), VarToStr(AValue)));
}

// ---------------------------------------------------------------- options view

const TClassInfo& TqcGridTableOptionsView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableOptionsView;
    TPublisher<C> p;
    p.Bool("ColumnAutoWidth", &C::ColumnAutoWidth, &C::SetColumnAutoWidth, 0);
    p.Int("DataRowHeight", &C::DataRowHeight, &C::SetDataRowHeight, 0);
    p.Bool("ExpandButtonsForEmptyDetails", &C::ExpandButtonsForEmptyDetails, &C::SetExpandButtonsForEmptyDetails, 1);
    p.Bool("Footer", &C::Footer, &C::SetFooter, 0);
    p.Int("GridLineColor", &C::GridLineColor, &C::SetGridLineColor, clDefault);
    p.Enum("GridLines", GridLinesType(), &C::GridLines, &C::SetGridLines, glBoth);
    p.Bool("GroupByBox", &C::GroupByBox, &C::SetGroupByBox, 1);
    p.Enum("GroupFooters", GroupFootersModeType(), &C::GroupFooters, &C::SetGroupFooters, gfInvisible);
    p.Int("GroupRowHeight", &C::GroupRowHeight, &C::SetGroupRowHeight, 0);
    p.Bool("Header", &C::Header, &C::SetHeader, 1);
    p.Bool("HeaderAutoHeight", &C::HeaderAutoHeight, &C::SetHeaderAutoHeight, 0);
    p.Bool("HeaderEndEllipsis", &C::HeaderEndEllipsis, &C::SetHeaderEndEllipsis, 0);
    p.Int("HeaderHeight", &C::HeaderHeight, &C::SetHeaderHeight, 0);
    p.Bool("Indicator", &C::Indicator, &C::SetIndicator, 0);
    p.Int("IndicatorWidth", &C::IndicatorWidth, &C::SetIndicatorWidth, 12);
    p.Bool("NewItemRow", &C::NewItemRow, &C::SetNewItemRow, 0);
    p.Str("NewItemRowInfoText", &C::NewItemRowInfoText, &C::SetNewItemRowInfoText);
    p.StoredWhen(&C::IsNewItemRowInfoTextStored);
    p.Int("NewItemRowSeparatorColor", &C::NewItemRowSeparatorColor, &C::SetNewItemRowSeparatorColor, clDefault);
    p.Int("NewItemRowSeparatorWidth", &C::NewItemRowSeparatorWidth, &C::SetNewItemRowSeparatorWidth, 6);
    p.Int("RowSeparatorColor", &C::RowSeparatorColor, &C::SetRowSeparatorColor, clDefault);
    p.Int("RowSeparatorWidth", &C::RowSeparatorWidth, &C::SetRowSeparatorWidth, 0);
    return p.Build("TqcGridTableOptionsView", &TqcCustomGridTableOptionsView::StaticClassInfo());
  }();
  return info;
}

// Goes through the setters, so each value that differs has its effect on the layout, the data
// controller and an open editor. The values of the base follow last.
void TqcGridTableOptionsView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridTableOptionsView*>(Source)) {
    SetColumnAutoWidth(s->ColumnAutoWidth());
    SetDataRowHeight(s->DataRowHeight());
    SetExpandButtonsForEmptyDetails(s->ExpandButtonsForEmptyDetails());
    SetFooter(s->Footer());
    SetGridLineColor(s->GridLineColor());
    SetGridLines(s->GridLines());
    SetGroupByBox(s->GroupByBox());
    SetGroupFooters(s->GroupFooters());
    SetGroupRowHeight(s->GroupRowHeight());
    SetHeader(s->Header());
    SetHeaderAutoHeight(s->HeaderAutoHeight());
    SetHeaderEndEllipsis(s->HeaderEndEllipsis());
    SetHeaderHeight(s->HeaderHeight());
    SetIndicator(s->Indicator());
    SetIndicatorWidth(s->IndicatorWidth());
    SetNewItemRow(s->NewItemRow());
    SetNewItemRowInfoText(s->NewItemRowInfoText());
    SetNewItemRowSeparatorColor(s->NewItemRowSeparatorColor());
    SetNewItemRowSeparatorWidth(s->NewItemRowSeparatorWidth());
    SetRowSeparatorColor(s->RowSeparatorColor());
    SetRowSeparatorWidth(s->RowSeparatorWidth());
  }
  TqcCustomGridTableOptionsView::Assign(Source);
}

TqcGridTableView* TqcGridTableOptionsView::GridView() const { return TableViewOf(TqcCustomGridOptions::GridView()); }

// Requests a new layout, for options that change sizes or positions. It uses the base's
// GridView(), since SizeChanged needs no table view.
void TqcGridTableOptionsView::Layout() {
  if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->SizeChanged();
}

// The lighter reaction, for options that change colours or drawing but move nothing. When adding
// an option, choose between this and Layout() by whether any cell's bounds depend on it.
void TqcGridTableOptionsView::Repaint() {
  if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->ViewChanged();
}

void TqcGridTableOptionsView::SetColumnAutoWidth(bool Value) {
  if (qcGridStoreChanged(FColumnAutoWidth, Value)) Layout();
}

void TqcGridTableOptionsView::SetDataRowHeight(int Value) {
  // The value is clamped before it is compared, so setting -5 where 0 is stored counts as no
  // change and causes no layout.
  if (!qcGridStoreChanged(FDataRowHeight, qcGridClampSize(Value))) return;
  Layout();
  // Other row heights can push the focused record out of the visible area, so it is brought back
  // into view. This comes after Layout(), because the position depends on the new heights.
  if (TqcGridTableView* view = GridView())
    if (TqcCustomGridTableController* controller = view->TableController()) controller->MakeFocusedRecordVisible();
}

void TqcGridTableOptionsView::SetExpandButtonsForEmptyDetails(bool Value) {
  if (qcGridStoreChanged(FExpandButtonsForEmptyDetails, Value)) Repaint();
}

void TqcGridTableOptionsView::SetFooter(bool Value) {
  if (qcGridStoreChanged(FFooter, Value)) Layout();
}

void TqcGridTableOptionsView::SetGridLineColor(TColor Value) {
  if (qcGridStoreChanged(FGridLineColor, Value)) Repaint();
}

// Grid lines take up pixels, as GetBestFitWidth shows, so switching them needs a layout and not
// just a repaint.
void TqcGridTableOptionsView::SetGridLines(TqcGridLines Value) {
  if (qcGridStoreChanged(FGridLines, Value)) Layout();
}

void TqcGridTableOptionsView::SetGroupByBox(bool Value) {
  if (qcGridStoreChanged(FGroupByBox, Value)) Layout();
}

void TqcGridTableOptionsView::SetGroupFooters(TqcGridGroupFootersMode Value) {
  if (qcGridStoreChanged(FGroupFooters, Value)) Layout();
}

// Group rows are handled like data rows: clamp, lay out, and then bring the focused record back
// into view.
void TqcGridTableOptionsView::SetGroupRowHeight(int Value) {
  if (!qcGridStoreChanged(FGroupRowHeight, qcGridClampSize(Value))) return;
  Layout();
  if (TqcGridTableView* view = GridView())
    if (TqcCustomGridTableController* controller = view->TableController()) controller->MakeFocusedRecordVisible();
}

void TqcGridTableOptionsView::SetHeader(bool Value) {
  if (qcGridStoreChanged(FHeader, Value)) Layout();
}

// Wrapped captions change the header's height: a new layout.
void TqcGridTableOptionsView::SetHeaderAutoHeight(bool Value) {
  if (qcGridStoreChanged(FHeaderAutoHeight, Value)) Layout();
}

// An ellipsis changes only how a caption is drawn.
void TqcGridTableOptionsView::SetHeaderEndEllipsis(bool Value) {
  if (qcGridStoreChanged(FHeaderEndEllipsis, Value)) Repaint();
}

void TqcGridTableOptionsView::SetHeaderHeight(int Value) {
  if (qcGridStoreChanged(FHeaderHeight, qcGridClampSize(Value))) Layout();
}

void TqcGridTableOptionsView::SetIndicator(bool Value) {
  if (qcGridStoreChanged(FIndicator, Value)) Layout();
}

void TqcGridTableOptionsView::SetIndicatorWidth(int Value) {
  if (qcGridStoreChanged(FIndicatorWidth, qcGridClampSize(Value))) Layout();
}

// Without a view only the flag is stored. With one, three steps follow in order: close the editor,
// tell the data controller, lay out the view.
void TqcGridTableOptionsView::SetNewItemRow(bool Value) {
  if (!qcGridStoreChanged(FNewItemRow, Value)) return;
  TqcGridTableView* view = GridView();
  if (!view) return;
  // An open editor belongs to a record of the current set of rows. It is closed before the data
  // controller adds or removes the new item row, so it is not left over a changed row.
  if (TqcCustomGridTableController* controller = view->TableController())
    if (controller->EditingController()) controller->EditingController()->HideEdit(true);
  // The new item row exists in the data controller, not just on screen. Setting the flag alone
  // would leave the view and the data at odds about it.
  if (TqcCustomDataController* dc = view->TqcCustomGridView::DataController()) dc->SetUseNewItemRow(Value);
  Layout();
}

// The default text is kept as an empty string, so "Click here to add a new row" is stored as ""
// and is not written to a form. It follows that an empty text cannot be shown: it stands for the
// default.
void TqcGridTableOptionsView::SetNewItemRowInfoText(const String& Value) {
  if (qcGridStoreChanged(FNewItemRowInfoText, Value == NewItemRowInfoTextDefault ? String() : Value)) Repaint();
}

bool TqcGridTableOptionsView::IsNewItemRowInfoTextStored() const { return !FNewItemRowInfoText.empty(); }

void TqcGridTableOptionsView::SetNewItemRowSeparatorColor(TColor Value) {
  if (qcGridStoreChanged(FNewItemRowSeparatorColor, Value)) Repaint();
}

// The separator of the new item row is at least 2 wide, so 0 becomes 2. The separator between
// rows, set below, may be 0.
void TqcGridTableOptionsView::SetNewItemRowSeparatorWidth(int Value) {
  if (qcGridStoreChanged(FNewItemRowSeparatorWidth, std::clamp(Value, 2, qcGridMaxSize))) Layout();
}

void TqcGridTableOptionsView::SetRowSeparatorColor(TColor Value) {
  if (qcGridStoreChanged(FRowSeparatorColor, Value)) Repaint();
}

void TqcGridTableOptionsView::SetRowSeparatorWidth(int Value) {
  if (qcGridStoreChanged(FRowSeparatorWidth, qcGridClampSize(Value))) Layout();
}

// The field keeps clDefault and the painter's colour is looked up on each call. A changed look and
// feel thus takes effect without any stored colour to update. The two getters that follow do the
// same.
TColor TqcGridTableOptionsView::GetGridLineColor() const {
  return FGridLineColor == clDefault ? PainterOf(TqcCustomGridOptions::GridView())->DefaultGridLineColor() : FGridLineColor;
}

TColor TqcGridTableOptionsView::GetNewItemRowSeparatorColor() const {
  return FNewItemRowSeparatorColor == clDefault ? PainterOf(TqcCustomGridOptions::GridView())->DefaultSeparatorColor()
                                                : FNewItemRowSeparatorColor;
}

TColor TqcGridTableOptionsView::GetRowSeparatorColor() const {
  return FRowSeparatorColor == clDefault ? PainterOf(TqcCustomGridOptions::GridView())->DefaultSeparatorColor()
                                         : FRowSeparatorColor;
}

// ---------------------------------------------------------------- other option groups

const TClassInfo& TqcGridTableOptionsCustomize::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableOptionsCustomize;
    TPublisher<C> p;
    p.Bool("ColumnFiltering", &C::ColumnFiltering, &C::SetColumnFiltering, 1);
    p.Bool("ColumnGrouping", &C::ColumnGrouping, &C::SetColumnGrouping, 1);
    p.Bool("ColumnHiding", &C::ColumnHiding, &C::SetColumnHiding, 0);
    p.Bool("ColumnHidingOnGrouping", &C::ColumnHidingOnGrouping, &C::SetColumnHidingOnGrouping, 1);
    p.Bool("ColumnHorzSizing", &C::ColumnHorzSizing, &C::SetColumnHorzSizing, 1);
    p.Bool("ColumnMoving", &C::ColumnMoving, &C::SetColumnMoving, 1);
    p.Bool("ColumnSorting", &C::ColumnSorting, &C::SetColumnSorting, 1);
    p.Bool("DataRowSizing", &C::DataRowSizing, &C::SetDataRowSizing, 0);
    p.Bool("GroupRowSizing", &C::GroupRowSizing, &C::SetGroupRowSizing, 0);
    return p.Build("TqcGridTableOptionsCustomize", &TqcCustomGridTableOptionsCustomize::StaticClassInfo());
  }();
  return info;
}

void TqcGridTableOptionsCustomize::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridTableOptionsCustomize*>(Source)) {
    SetColumnFiltering(s->ColumnFiltering());
    SetColumnHiding(s->ColumnHiding());
    SetColumnHidingOnGrouping(s->ColumnHidingOnGrouping());
    SetColumnHorzSizing(s->ColumnHorzSizing());
    SetDataRowSizing(s->DataRowSizing());
    SetGroupRowSizing(s->GroupRowSizing());
  }
  TqcCustomGridTableOptionsCustomize::Assign(Source);
}

// Filter buttons appear or vanish in the header cells, whose areas are laid out anew.
void TqcGridTableOptionsCustomize::SetColumnFiltering(bool Value) {
  if (qcGridStoreChanged(FColumnFiltering, Value))
    if (TqcCustomGridView* view = GridView()) view->SizeChanged();
}

// The sizing edges of the header cells follow.
void TqcGridTableOptionsCustomize::SetColumnHorzSizing(bool Value) {
  if (qcGridStoreChanged(FColumnHorzSizing, Value))
    if (TqcCustomGridView* view = GridView()) view->SizeChanged();
}

const TClassInfo& TqcGridTableOptionsBehavior::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableOptionsBehavior;
    TPublisher<C> p;
    p.Int("BestFitMaxRecordCount", &C::BestFitMaxRecordCount, &C::SetBestFitMaxRecordCount, 0);
    p.Bool("ExpandMasterRowOnDblClick", &C::ExpandMasterRowOnDblClick, &C::SetExpandMasterRowOnDblClick, 1);
    p.Bool("FocusCellOnCycle", &C::FocusCellOnCycle, &C::SetFocusCellOnCycle, 0);
    p.Bool("PullFocusing", &C::PullFocusing, &C::SetPullFocusing, 0);
    return p.Build("TqcGridTableOptionsBehavior", &TqcCustomGridTableOptionsBehavior::StaticClassInfo());
  }();
  return info;
}

void TqcGridTableOptionsBehavior::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridTableOptionsBehavior*>(Source))
    SetExpandMasterRowOnDblClick(s->ExpandMasterRowOnDblClick());
  TqcCustomGridTableOptionsBehavior::Assign(Source);
}

const TClassInfo& TqcGridTableOptionsData::StaticClassInfo() {
  static const TClassInfo info = [] {
    // No properties are added here, nor in the next two classes. The entry still gives the class
    // its own name and its place under the base, which the view's published properties refer to.
    TPublisher<TqcGridTableOptionsData> p;
    return p.Build("TqcGridTableOptionsData", &TqcCustomGridTableOptionsData::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGridTableOptionsSelection::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridTableOptionsSelection> p;
    return p.Build("TqcGridTableOptionsSelection", &TqcCustomGridTableOptionsSelection::StaticClassInfo());
  }();
  return info;
}

const TClassInfo& TqcGridTableFiltering::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridTableFiltering> p;
    return p.Build("TqcGridTableFiltering", &TqcCustomGridTableFiltering::StaticClassInfo());
  }();
  return info;
}

// ---------------------------------------------------------------- preview

const TClassInfo& TqcGridPreview::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridPreview;
    TPublisher<C> p;
    p.Bool("AutoHeight", &C::AutoHeight, &C::SetAutoHeight, 1);
    p.Obj("Column", &C::Column, &C::SetColumn, &TqcGridColumn::StaticClassInfo());
    p.Int("LeftIndent", &C::LeftIndent, &C::SetLeftIndent, 20);
    p.Int("MaxLineCount", &C::MaxLineCount, &C::SetMaxLineCount, 3);
    p.Enum("Place", PreviewPlaceType(), &C::Place, &C::SetPlace, ppBottom);
    p.Int("RightIndent", &C::RightIndent, &C::SetRightIndent, 5);
    p.Bool("Visible", &C::Visible, &C::SetVisible, 0);
    return p.Build("TqcGridPreview", &TqcCustomGridOptions::StaticClassInfo());
  }();
  return info;
}

void TqcGridPreview::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridPreview*>(Source)) {
    TqcGridTableView* view = GridView();
    // The setters may each ask for a layout; the update lock joins them into one. The catch block
    // releases the lock before passing the exception on, as the view would otherwise stay locked.
    if (view) view->BeginUpdate();
    try {
      SetAutoHeight(s->AutoHeight());
      // a column of another view is not taken over: the same name here is
      TqcGridColumn* column = s->Column();
      // A source whose preview uses a column named "Notes" in another view selects the "Notes"
      // column of this view. If there is none, the lookup gives null and the preview ends up
      // without a column.
      if (column && view && column->GridView() != view) column = ColumnByName(view, column->Name());
      SetColumn(column);
      SetLeftIndent(s->LeftIndent());
      SetMaxLineCount(s->MaxLineCount());
      SetPlace(s->Place());
      SetRightIndent(s->RightIndent());
      SetVisible(s->Visible());
    } catch (...) {
      if (view) view->EndUpdate();
      throw;
    }
    if (view) view->EndUpdate();
  }
  TqcCustomGridOptions::Assign(Source);
}

TqcGridTableView* TqcGridPreview::GridView() const { return TableViewOf(TqcCustomGridOptions::GridView()); }

// While the preview is hidden its settings affect nothing on screen, so no layout is requested.
// SetVisible cannot use this method: when it turns the preview off, FVisible is already false and
// the layout would be skipped.
void TqcGridPreview::PropertyChanged() {
  if (FVisible)
    if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->SizeChanged();
}

void TqcGridPreview::SetAutoHeight(bool Value) {
  if (qcGridStoreChanged(FAutoHeight, Value)) PropertyChanged();
}

// Changes which column feeds the preview. The old column may return to the column row and the new
// one leaves it, so both changes are reported under one update lock.
void TqcGridPreview::SetColumn(TqcGridColumn* Value) {
  TqcGridTableView* view = GridView();
  // A column of another view is treated as no column. Keeping it would leave a pointer that this
  // view's RemoveItem never clears.
  if (Value && Value->GridView() != view) Value = nullptr;
  if (Value == FColumn) return;
  TqcGridColumn* previous = FColumn;
  // The field is switched before anything is reported, because IsPreview() and through it
  // GetActuallyVisible() read it. Otherwise the old column would still count as the preview and
  // stay out of the visible list.
  FColumn = Value;
  if (!view) return;
  view->BeginUpdate();
  try {
    // Reports the column's own Visible setting. The view combines it with GetActuallyVisible(), so
    // an old preview column that is hidden by grouping does not reappear.
    if (previous) view->ItemVisibilityChanged(previous, previous->Visible());
    if (FColumn) view->ItemVisibilityChanged(FColumn, false);
    // The controller and the customization form come last, when both columns are already in their
    // new state.
    if (auto* controller = dynamic_cast<TqcGridTableController*>(view->Controller())) controller->AfterLayoutChanged();
    qcGridTableRefreshCustomizationForm(view);
  } catch (...) {
    view->EndUpdate();
    throw;
  }
  view->EndUpdate();
}

void TqcGridPreview::SetLeftIndent(int Value) {
  if (qcGridStoreChanged(FLeftIndent, qcGridClampSize(Value))) PropertyChanged();
}

// A count of lines is not a size in pixels, so only the lower bound is enforced: -1 becomes 0 and
// there is no upper limit.
void TqcGridPreview::SetMaxLineCount(int Value) {
  if (qcGridStoreChanged(FMaxLineCount, std::max(0, Value))) PropertyChanged();
}

void TqcGridPreview::SetPlace(TqcGridPreviewPlace Value) {
  if (qcGridStoreChanged(FPlace, Value)) PropertyChanged();
}

void TqcGridPreview::SetRightIndent(int Value) {
  if (qcGridStoreChanged(FRightIndent, qcGridClampSize(Value))) PropertyChanged();
}

// Requests the layout directly and for both directions, since showing and hiding the preview both
// change the height of the rows.
void TqcGridPreview::SetVisible(bool Value) {
  if (qcGridStoreChanged(FVisible, Value))
    if (TqcCustomGridView* view = TqcCustomGridOptions::GridView()) view->SizeChanged();
}

// Just drops the pointer, without the reports made by SetColumn: the column is being removed and
// must not be put back into the visible list.
void TqcGridPreview::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FColumn) FColumn = nullptr;
}

// ---------------------------------------------------------------- styles

const TClassInfo& TqcGridTableViewStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableViewStyles;
    TPublisher<C> p;
    p.Obj("FilterBox", &C::FilterBox, &C::SetFilterBox, &TqcStyle::StaticClassInfo());
    p.Obj("Footer", &C::Footer, &C::SetFooter, &TqcStyle::StaticClassInfo());
    p.Obj("Group", &C::Group, &C::SetGroup, &TqcStyle::StaticClassInfo());
    p.Obj("GroupByBox", &C::GroupByBox, &C::SetGroupByBox, &TqcStyle::StaticClassInfo());
    p.Obj("Header", &C::Header, &C::SetHeader, &TqcStyle::StaticClassInfo());
    p.Obj("Indicator", &C::Indicator, &C::SetIndicator, &TqcStyle::StaticClassInfo());
    p.Obj("NewItemRowInfoText", &C::NewItemRowInfoText, &C::SetNewItemRowInfoText, &TqcStyle::StaticClassInfo());
    p.Obj("Preview", &C::Preview, &C::SetPreview, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridTableViewStyles", &TqcCustomGridTableViewStyles::StaticClassInfo());
  }();
  return info;
}

// The base copies the styles, after which the four events of this class follow. A source of
// another styles class leaves the events unchanged.
void TqcGridTableViewStyles::Assign(const TPersistent* Source) {
  TqcCustomGridTableViewStyles::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridTableViewStyles*>(Source)) {
    OnGetFooterStyle = s->OnGetFooterStyle;
    OnGetGroupStyle = s->OnGetGroupStyle;
    OnGetHeaderStyle = s->OnGetHeaderStyle;
    OnGetPreviewStyle = s->OnGetPreviewStyle;
  }
}

TqcGridTableView* TqcGridTableViewStyles::GridView() const {
  return TableViewOf(TqcCustomGridViewStyles::GridView());
}

// The last stage of the style chain. The base fills in all parameters first, and the cases then
// replace the colours, so whatever a case does not set keeps the base's value.
void TqcGridTableViewStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcCustomGridTableViewStyles::GetDefaultViewParams(AIndex, AData, AParams);
  TqcLookAndFeelPainterClass painter = PainterOf(TqcCustomGridViewStyles::GridView());
  switch (AIndex) {
    case vsFilterBox:
      AParams.Color = painter->DefaultFilterBoxColor();
      AParams.TextColor = painter->DefaultFilterBoxTextColor();
      break;
    case vsFooter:
      AParams.Color = painter->DefaultFooterColor();
      AParams.TextColor = painter->DefaultFooterTextColor();
      break;
    case vsGroup:
      // A group row starts over from the content's parameters and then takes its own colours.
      // Anything besides the two colours thus matches the data rows.
      TqcCustomGridTableViewStyles::GetDefaultViewParams(vsContent, AData, AParams);
      AParams.Color = painter->DefaultGroupColor();
      AParams.TextColor = painter->DefaultGroupTextColor();
      break;
    case vsGroupByBox:
      AParams.Color = painter->DefaultGroupByBoxColor();
      AParams.TextColor = painter->DefaultGroupByBoxTextColor();
      break;
    case vsHeader:
      AParams.Color = painter->DefaultHeaderColor();
      AParams.TextColor = painter->DefaultHeaderTextColor();
      break;
    case vsIndicator:
      // The indicator shares the background of the headers. Its text colour stays as the base set
      // it.
      AParams.Color = painter->DefaultHeaderColor();
      break;
    case vsNewItemRowInfoText:
      TqcCustomGridTableViewStyles::GetDefaultViewParams(vsContent, AData, AParams);
      AParams.TextColor = clGrayText;
      break;
    case vsPreview: {
      // For vsPreview the data is the column, not the record, which is why GetPreviewParams passes
      // AColumn on. Passing a record here would make this cast read the wrong type.
      auto* column = static_cast<TqcGridColumn*>(const_cast<void*>(AData));
      if (column)
        column->Styles()->GetContentParams(nullptr, AParams);
      else
        TqcCustomGridTableViewStyles::GetDefaultViewParams(vsContent, nullptr, AParams);
      // The preview looks like the content of its column, or like general content without one, but
      // its text colour always comes from the painter.
      AParams.TextColor = painter->DefaultPreviewTextColor();
      break;
    }
    default:
      break;
  }
}

// Raises the view's event and passes the style it chose, or null, to the base. A column's footer
// arrives here through TqcGridColumnStyles::GetDefaultViewParams, after the column itself had no
// say.
void TqcGridTableViewStyles::GetFooterParams(TqcCustomGridRecord* ARecord, TqcGridColumn* AColumn,
                                             TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetFooterStyle) OnGetFooterStyle(GridView(), ARecord, AColumn, style);
  TqcCustomGridTableViewStyles::GetViewParams(vsFooter, ARecord, style, AParams);
}

void TqcGridTableViewStyles::GetGroupParams(TqcCustomGridRecord* ARecord, int ALevel, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetGroupStyle) OnGetGroupStyle(GridView(), ARecord, ALevel, style);
  TqcCustomGridTableViewStyles::GetViewParams(vsGroup, ARecord, style, AParams);
}

// The column is passed as the data because a header has no record. For the footer and group styles
// the data is the record.
void TqcGridTableViewStyles::GetHeaderParams(TqcGridColumn* AColumn, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetHeaderStyle) OnGetHeaderStyle(GridView(), AColumn, style);
  TqcCustomGridTableViewStyles::GetViewParams(vsHeader, AColumn, style, AParams);
}

// The event receives both record and column, but only the column goes on as data, in the form the
// vsPreview case expects.
void TqcGridTableViewStyles::GetPreviewParams(TqcCustomGridRecord* ARecord, TqcGridColumn* AColumn,
                                              TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetPreviewStyle) OnGetPreviewStyle(GridView(), ARecord, AColumn, style);
  TqcCustomGridTableViewStyles::GetViewParams(vsPreview, AColumn, style, AParams);
}

// For parts that depend on neither a record nor a column, such as the new item row's text. No
// event is raised by this method itself.
void TqcGridTableViewStyles::GetViewParams(int AIndex, TqcViewParams& AParams) {
  TqcCustomGridTableViewStyles::GetViewParams(AIndex, nullptr, nullptr, AParams);
}

const TClassInfo& TqcGridTableViewStyleSheet::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableViewStyleSheet;
    TPublisher<C> p;
    // Styles() is not const, so the getter casts the const away. The setter passes null if the
    // object is not a set of styles.
    p.Obj("Styles", [](const C& c) { return const_cast<C&>(c).Styles(); },
          [](C& c, TObject* v) { c.SetStyles(dynamic_cast<TqcCustomStyles*>(v)); },
          &TqcGridTableViewStyles::StaticClassInfo());
    return p.Build("TqcGridTableViewStyleSheet", &TqcCustomStyleSheet::StaticClassInfo());
  }();
  return info;
}

TqcCustomStylesClass TqcGridTableViewStyleSheet::GetStylesClass() const { return qcStylesClass<TqcGridTableViewStyles>(); }

const TClassInfo& TqcGridTableBackgroundBitmaps::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridTableBackgroundBitmaps> p;
    return p.Build("TqcGridTableBackgroundBitmaps", &TqcCustomGridBackgroundBitmaps::StaticClassInfo());
  }();
  return info;
}

// Maps a background bitmap to the style of the same part of the view. An index not listed falls
// back to the view's general background, so a new bitmap index needs a case here.
int TqcGridTableBackgroundBitmaps::StyleIndexOf(int ABitmapIndex) {
  switch (ABitmapIndex) {
    case bbFilterBox: return vsFilterBox;
    case bbFooter: return vsFooter;
    case bbHeader: return vsHeader;
    case bbGroup: return vsGroup;
    case bbGroupByBox: return vsGroupByBox;
    case bbIndicator: return vsIndicator;
    case bbPreview: return vsPreview;
    default: return vsBackground;
  }
}

// ---------------------------------------------------------------- the view

const TClassInfo& TqcGridTableView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridTableView;
    TPublisher<C> p;
    p.Obj("BackgroundBitmaps", &C::BackgroundBitmaps, nullptr, &TqcGridTableBackgroundBitmaps::StaticClassInfo());
    p.Obj("Filtering", &C::Filtering, nullptr, &TqcGridTableFiltering::StaticClassInfo());
    p.Obj("OptionsBehavior", &C::OptionsBehavior, nullptr, &TqcGridTableOptionsBehavior::StaticClassInfo());
    p.Obj("OptionsCustomize", &C::OptionsCustomize, nullptr, &TqcGridTableOptionsCustomize::StaticClassInfo());
    p.Obj("OptionsData", &C::OptionsData, nullptr, &TqcGridTableOptionsData::StaticClassInfo());
    p.Obj("OptionsSelection", &C::OptionsSelection, nullptr, &TqcGridTableOptionsSelection::StaticClassInfo());
    p.Obj("OptionsView", &C::OptionsView, nullptr, &TqcGridTableOptionsView::StaticClassInfo());
    // Preview is the one object here with a setter. SetPreview copies the values into the view's
    // own object; the others are filled in place.
    p.Obj("Preview", &C::Preview, [](C& c, TObject* v) { c.SetPreview(dynamic_cast<TqcGridPreview*>(v)); },
          &TqcGridPreview::StaticClassInfo());
    p.Obj("Styles", &C::Styles, nullptr, &TqcGridTableViewStyles::StaticClassInfo());
    return p.Build("TqcGridTableView", &TqcCustomGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcGridTableView::TqcGridTableView(TComponent* AOwner) : TqcCustomGridTableView(AOwner) {}

// An open customization form lists columns: it goes before them, and the
// view being destroyed is told of it no more.
TqcGridTableView::~TqcGridTableView() {
  if (auto* controller = dynamic_cast<TqcGridTableController*>(Controller())) {
    OnCustomization = nullptr;
    controller->SetCustomization(false);
  }
}

// The update lock turns the many changes into one reaction, and it is released on both the normal
// and the failing path. A source that is not a table view leaves everything to the base.
void TqcGridTableView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridTableView*>(Source)) {
    BeginUpdate();
    try {
      TqcCustomGridTableView::Assign(Source);
      // The preview follows the base's part because it finds its column by name among the columns
      // this view has at that moment.
      if (FPreview && s->Preview()) FPreview->Assign(s->Preview());
      OnColumnHeaderClick = s->OnColumnHeaderClick;
      OnColumnPosChanged = s->OnColumnPosChanged;
      OnColumnSizeChanged = s->OnColumnSizeChanged;
      OnCustomDrawColumnHeader = s->OnCustomDrawColumnHeader;
      OnCustomDrawFooterCell = s->OnCustomDrawFooterCell;
      OnCustomDrawGroupCell = s->OnCustomDrawGroupCell;
      OnCustomDrawIndicatorCell = s->OnCustomDrawIndicatorCell;
      OnCustomDrawPartBackground = s->OnCustomDrawPartBackground;
      OnCustomization = s->OnCustomization;
      OnLeftPosChanged = s->OnLeftPosChanged;
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TqcCustomGridTableView::Assign(Source);
}

// The factories from here to GetPreviewClass tell the base which classes to create. The typed
// accessors further down cast statically to these types, so a derived view may return descendants
// but not unrelated classes.
TqcCustomGridControllerClass TqcGridTableView::GetControllerClass() { return qcViewHandlerClass<TqcGridTableController>(); }

// Returns the local data controller, which creates its parts a second time so that summary items
// come from the two summary classes named below.
TqcCustomDataControllerClass TqcGridTableView::GetDataControllerClass() {
  return [](TComponent* AOwner) -> TqcCustomDataController* { return new TTableDataController(AOwner); };
}

TqcCustomGridPainterClass TqcGridTableView::GetPainterClass() { return qcViewHandlerClass<TqcGridTablePainter>(); }
TqcCustomGridViewDataClass TqcGridTableView::GetViewDataClass() { return qcViewHandlerClass<TqcGridViewData>(); }
TqcCustomGridViewInfoCacheClass TqcGridTableView::GetViewInfoCacheClass() {
  return qcViewHandlerClass<TqcGridTableViewInfoCache>();
}
TqcCustomGridViewInfoClass TqcGridTableView::GetViewInfoClass() { return qcViewHandlerClass<TqcGridTableViewInfo>(); }

TqcCustomGridOptionsClass TqcGridTableView::GetBackgroundBitmapsClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableBackgroundBitmaps(V); };
}
TqcCustomGridOptionsClass TqcGridTableView::GetOptionsSelectionClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableOptionsSelection(V); };
}
TqcCustomGridOptionsClass TqcGridTableView::GetOptionsViewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableOptionsView(V); };
}
TqcCustomStylesClass TqcGridTableView::GetStylesClass() { return qcStylesClass<TqcGridTableViewStyles>(); }
TqcCustomGridTableItemClass TqcGridTableView::GetItemClass() { return qcGridTableItemClass<TqcGridColumn>(); }
TqcCustomGridOptionsClass TqcGridTableView::GetFilteringClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableFiltering(V); };
}
TqcCustomGridOptionsClass TqcGridTableView::GetOptionsBehaviorClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableOptionsBehavior(V); };
}
TqcCustomGridOptionsClass TqcGridTableView::GetOptionsCustomizeClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableOptionsCustomize(V); };
}
TqcCustomGridOptionsClass TqcGridTableView::GetOptionsDataClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridTableOptionsData(V); };
}
// Summary items are chosen by class info instead of a creating function, so both summary classes
// have to be reachable through StaticClassInfo().
const TClassInfo* TqcGridTableView::GetSummaryGroupItemLinkClass() {
  return &TqcGridTableSummaryGroupItemLink::StaticClassInfo();
}
const TClassInfo* TqcGridTableView::GetSummaryItemClass() { return &TqcGridTableSummaryItem::StaticClassInfo(); }
TqcCustomGridOptionsClass TqcGridTableView::GetPreviewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridPreview(V); };
}

// The preview is not known to the base, so it is added once the base's options exist. It is made
// through GetPreviewClass(), which lets a derived view supply its own kind.
void TqcGridTableView::CreateOptions() {
  TqcCustomGridTableView::CreateOptions();
  FPreview.reset(static_cast<TqcGridPreview*>(GetPreviewClass()(this)));
}

// Undoes CreateOptions in reverse order. FPreview is null from here on, which is why IsPreview,
// RemoveItem and RowsPreview test it.
void TqcGridTableView::DestroyOptions() {
  FPreview.reset();
  TqcCustomGridTableView::DestroyOptions();
}

// Grouping hides or shows columns (ColumnHidingOnGrouping): the visible list follows.
void TqcGridTableView::DataLayoutChanged() {
  // The list is rebuilt before the base reacts, so the layout it leads to already works with the
  // right columns.
  RefreshVisibleItemsList();
  TqcCustomGridTableView::DataLayoutChanged();
}

// Any notice may follow a change of grouping (ColumnHidingOnGrouping hides
// grouped columns): the visible list is taken again before the reaction.
void TqcGridTableView::UpdateControl(TqcUpdateControlInfo* AInfo) {
  // During creation, loading and destruction the columns and options may be incomplete, so the
  // list is left alone then.
  if (Initialized() && !IsLoading() && !IsDestroying()) RefreshVisibleItemsList();
  TqcCustomGridTableView::UpdateControl(AInfo);
  // grouping changes come this way
  qcGridTableRefreshCustomizationForm(this);
}

// References to the column are dropped while it is still part of the view: first the preview's,
// then the controller's. The base removes it after that, and the customization form is refreshed
// last, so it lists only what remains.
void TqcGridTableView::RemoveItem(TqcCustomGridTableItem* AItem) {
  if (FPreview && FPreview->Column() == AItem) FPreview->Notification(AItem, opRemove);
  if (auto* controller = dynamic_cast<TqcGridTableController*>(Controller()))
    if (auto* column = dynamic_cast<TqcGridColumn*>(AItem)) controller->ColumnRemoved(column);
  TqcCustomGridTableView::RemoveItem(AItem);
  qcGridTableRefreshCustomizationForm(this);
}

// Moves the existing layout instead of computing a new one, then brings the screen into line with
// it. Without a layout there is nothing to move.
void TqcGridTableView::Offset(int ARecordCountDelta, int DX, int DY) {
  TqcGridTableViewInfo* layout = ViewInfo();
  if (!layout) return;
  layout->DoOffset(ARecordCountDelta, DX, DY);
  ShowLayoutMove(layout);
}

// Answers whether the layout can be shifted by this number of records. ShiftRecordsLayout does not
// test it, so ask here first.
bool TqcGridTableView::CanShiftRecords(int ADelta) {
  TqcGridTableViewInfo* layout = ViewInfo();
  return layout && layout->CanShiftRecords(ADelta);
}

void TqcGridTableView::ShiftRecordsLayout(int ADelta) {
  if (TqcGridTableViewInfo* layout = ViewInfo()) {
    // The layout moves first, because ShowLayoutMove reads from it which area was moved and which
    // parts need painting.
    layout->DoShiftRecords(ADelta);
    ShowLayoutMove(layout);
    // the focus mark stayed on its row while the rows' pixels moved
    FocusedRecordStateChanged();
  }
}

namespace qcGridTableViewDetail {
// Whether every pixel of R waits for a paint already: moving such pixels
// would be work thrown away, the paint draws the area from the layout.
bool AwaitsPaint(TqcGridSite* ASite, const TRect& R) {
  // Without a window handle there is no update region to ask for, and asking for the handle could
  // create the window.
  if (!ASite || !ASite->HandleAllocated()) return false;
  // GetUpdateRgn copies into an existing region, so an empty one is made first. Both regions are
  // GDI objects and are deleted before the function returns.
  HRGN pending = CreateRectRgn(0, 0, 0, 0);
  bool waits = false;
  int kind = GetUpdateRgn(ASite->Handle(), pending, false);
  if (kind != RGN_ERROR && kind != NULLREGION) {
    HRGN area = CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
    // Takes the waiting region away from R; if nothing is left, all of R is due for painting. For
    // R of 100 by 50 and a waiting area of 100 by 80 at the same corner the answer is true. With a
    // waiting area of 100 by 40, ten rows remain and it is false.
    waits = CombineRgn(area, area, pending, RGN_DIFF) == NULLREGION;
    DeleteObject(area);
  }
  DeleteObject(pending);
  return waits;
}
}  // namespace qcGridTableViewDetail

// Picks the cheapest way to show a moved layout: scroll the pixels and repaint the exposed parts,
// repaint just the listed parts, or repaint everything when the layout reports neither.
void TqcGridTableView::ShowLayoutMove(TqcGridTableViewInfo* ALayout) {
  TRect area;
  int dy = 0;
  auto* painter = dynamic_cast<TqcGridTablePainter*>(Painter());
  if (painter && ALayout->LastOffsetScroll(area, dy)) {
    if (qcGridTableViewDetail::AwaitsPaint(Site(), area)) {
      // The whole area is going to be painted anyway, so it is invalidated in one piece and no
      // pixels are copied.
      painter->Invalidate(area);
    } else {
      painter->ScrollArea(area, 0, dy);
      // Scrolling leaves some parts without valid pixels. The layout has listed them, and they are
      // painted from its new state.
      for (const TRect& r : ALayout->LastOffsetRepaint()) painter->Invalidate(r);
    }
  } else if (painter && !ALayout->LastOffsetRepaint().empty()) {
    for (const TRect& r : ALayout->LastOffsetRepaint()) painter->Invalidate(r);
  } else if (Painter())
    Painter()->Invalidate();
  // The scroll bars follow the new position in all cases, even when there is no painter.
  if (Site()) Site()->UpdateScrollBars();
}

// A change in the focused record's state shows in the indicator, so only that strip is
// invalidated. Nothing is done while the indicator is hidden.
void TqcGridTableView::FocusedRecordStateChanged() {
  TqcGridTableViewInfo* layout = ViewInfo();
  TqcGridIndicatorViewInfo* indicator = layout ? layout->IndicatorViewInfo() : nullptr;
  if (indicator && indicator->Visible() && Painter()) Painter()->Invalidate(indicator->Bounds);
}

// Showing a column counts only if it can really appear. Setting Visible on a grouped column with
// ColumnHidingOnGrouping on passes false to the base, so the column does not enter the visible
// list.
void TqcGridTableView::ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value) {
  TqcCustomGridTableView::ItemVisibilityChanged(AItem, Value && AItem->GetActuallyVisible());
  qcGridTableRefreshCustomizationForm(this);
}

bool TqcGridTableView::IsNoHeaderDragging() { return !DragHeadersDisabled; }

void TqcGridTableView::DoColumnHeaderClick(TqcGridColumn* AColumn) {
  if (OnColumnHeaderClick) OnColumnHeaderClick(this, AColumn);
}

void TqcGridTableView::DoColumnPosChanged(TqcGridColumn* AColumn) {
  if (OnColumnPosChanged) OnColumnPosChanged(this, AColumn);
}

void TqcGridTableView::DoColumnSizeChanged(TqcGridColumn* AColumn) {
  if (OnColumnSizeChanged) OnColumnSizeChanged(this, AColumn);
}

// Unlike the column's own draw method, this one is given the flag so far and returns it, changed
// or not. Without a handler an earlier answer is thus kept. The other draw dispatchers below work
// alike.
bool TqcGridTableView::DoCustomDrawColumnHeader(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo, bool ADone) {
  if (OnCustomDrawColumnHeader) OnCustomDrawColumnHeader(this, ACanvas, AViewInfo, ADone);
  return ADone;
}

bool TqcGridTableView::DoCustomDrawFooterCell(TqcCanvas* ACanvas, TqcGridColumnHeaderViewInfo* AViewInfo, bool ADone) {
  if (OnCustomDrawFooterCell) OnCustomDrawFooterCell(this, ACanvas, AViewInfo, ADone);
  return ADone;
}

bool TqcGridTableView::DoCustomDrawGroupCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool ADone) {
  if (OnCustomDrawGroupCell) OnCustomDrawGroupCell(this, ACanvas, AViewInfo, ADone);
  return ADone;
}

bool TqcGridTableView::DoCustomDrawIndicatorCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo, bool ADone) {
  if (OnCustomDrawIndicatorCell) OnCustomDrawIndicatorCell(this, ACanvas, AViewInfo, ADone);
  return ADone;
}

bool TqcGridTableView::DoCustomDrawPartBackground(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* AViewInfo,
                                                  bool ADone) {
  if (OnCustomDrawPartBackground) OnCustomDrawPartBackground(this, ACanvas, AViewInfo, ADone);
  return ADone;
}

void TqcGridTableView::DoCustomization() {
  if (OnCustomization) OnCustomization(this);
}

void TqcGridTableView::DoLeftPosChanged() {
  if (OnLeftPosChanged) OnLeftPosChanged(this);
}

// The static cast holds because GetItemClass makes each item a TqcGridColumn. The index is passed
// on unchecked by this method.
TqcGridColumn* TqcGridTableView::Columns(int AIndex) const { return static_cast<TqcGridColumn*>(Items(AIndex)); }

TqcGridColumn* TqcGridTableView::CreateColumn() { return static_cast<TqcGridColumn*>(CreateItem()); }

TqcGridColumn* TqcGridTableView::FindColumnByName(const String& AName) const {
  return dynamic_cast<TqcGridColumn*>(FindItemByName(AName));
}

TqcGridColumn* TqcGridTableView::VisibleColumns(int AIndex) const {
  return static_cast<TqcGridColumn*>(VisibleItems(AIndex));
}

TqcGridColumn* TqcGridTableView::GroupedColumns(int AIndex) const {
  return static_cast<TqcGridColumn*>(GroupedItems(AIndex));
}

// This and the following accessors narrow the base's parts to the types chosen by the factories
// above. No type test is made, so factory and accessor have to be changed together.
TqcGridTableBackgroundBitmaps* TqcGridTableView::BackgroundBitmaps() const {
  return static_cast<TqcGridTableBackgroundBitmaps*>(TqcCustomGridView::BackgroundBitmaps());
}
TqcGridTableFiltering* TqcGridTableView::Filtering() const {
  return static_cast<TqcGridTableFiltering*>(TqcCustomGridTableView::Filtering());
}
TqcGridTableOptionsBehavior* TqcGridTableView::OptionsBehavior() const {
  return static_cast<TqcGridTableOptionsBehavior*>(TqcCustomGridTableView::OptionsBehavior());
}
TqcGridTableOptionsCustomize* TqcGridTableView::OptionsCustomize() const {
  return static_cast<TqcGridTableOptionsCustomize*>(TqcCustomGridTableView::OptionsCustomize());
}
TqcGridTableOptionsData* TqcGridTableView::OptionsData() const {
  return static_cast<TqcGridTableOptionsData*>(TqcCustomGridTableView::OptionsData());
}
TqcGridTableOptionsSelection* TqcGridTableView::OptionsSelection() const {
  return static_cast<TqcGridTableOptionsSelection*>(TqcCustomGridTableView::OptionsSelection());
}
TqcGridTableOptionsView* TqcGridTableView::OptionsView() const {
  return static_cast<TqcGridTableOptionsView*>(TqcCustomGridTableView::OptionsView());
}
TqcGridTableViewStyles* TqcGridTableView::Styles() const {
  return static_cast<TqcGridTableViewStyles*>(TqcCustomGridTableView::Styles());
}
// May be null while the view has no layout, which is why the callers here test the result before
// using it.
TqcGridTableViewInfo* TqcGridTableView::ViewInfo() const {
  return static_cast<TqcGridTableViewInfo*>(TqcCustomGridView::ViewInfo());
}

// Copies the values and never keeps the pointer, so FPreview stays the view's own object. A null
// value changes nothing.
void TqcGridTableView::SetPreview(const TqcGridPreview* Value) {
  if (FPreview && Value) FPreview->Assign(Value);
}

// The horizontal scroll position belongs to the controller. Without a table controller the view
// counts as not scrolled.
int TqcGridTableView::LeftPos() const {
  auto* controller = dynamic_cast<TqcGridTableController*>(Controller());
  return controller ? controller->LeftPos() : 0;
}

TqcGridColumn* TqcGridTableView::SizingColumn() const {
  auto* controller = dynamic_cast<TqcGridTableController*>(Controller());
  return controller ? controller->SizingColumn() : nullptr;
}

// ---- what the rows read

bool TqcGridTableView::NewItemRow() { return OptionsView()->NewItemRow(); }
// The counterpart of SetNewItemRowInfoText: an empty stored text is turned back into the default,
// so the rows receive the text to draw.
String TqcGridTableView::NewItemRowInfoText() {
  const String& text = OptionsView()->NewItemRowInfoText();
  return text.empty() ? String(NewItemRowInfoTextDefault) : text;
}
int TqcGridTableView::NewItemRowSeparatorWidth() { return OptionsView()->NewItemRowSeparatorWidth(); }
// Reads the resolved colour through the Get method, so the rows are given the painter's colour
// instead of clDefault. Row separator and grid line colours are read the same way.
TColor TqcGridTableView::NewItemRowSeparatorColor() { return OptionsView()->GetNewItemRowSeparatorColor(); }
int TqcGridTableView::DataRowHeight() { return OptionsView()->DataRowHeight(); }
void TqcGridTableView::SetDataRowHeight(int AHeight) { OptionsView()->SetDataRowHeight(AHeight); }
int TqcGridTableView::GroupRowHeight() { return OptionsView()->GroupRowHeight(); }
int TqcGridTableView::RowSeparatorWidth() { return OptionsView()->RowSeparatorWidth(); }
TColor TqcGridTableView::RowSeparatorColor() { return OptionsView()->GetRowSeparatorColor(); }
// glBoth satisfies this test and the one in VertGridLines, glNone neither. With glHorizontal the
// rows get lines here and the columns get none.
bool TqcGridTableView::HorzGridLines() {
  TqcGridLines lines = OptionsView()->GridLines();
  return lines == glBoth || lines == glHorizontal;
}
bool TqcGridTableView::VertGridLines() {
  TqcGridLines lines = OptionsView()->GridLines();
  return lines == glBoth || lines == glVertical;
}
TColor TqcGridTableView::GridLineColor() { return OptionsView()->GetGridLineColor(); }
bool TqcGridTableView::ExpandButtonsForEmptyDetails() { return OptionsView()->ExpandButtonsForEmptyDetails(); }
bool TqcGridTableView::ExpandMasterRowOnDblClick() { return OptionsBehavior()->ExpandMasterRowOnDblClick(); }

// Gathers the preview settings into one value for the rows. Without a preview object the result
// keeps the initial values of its type.
TqcGridRowsPreview TqcGridTableView::RowsPreview() {
  TqcGridRowsPreview result;
  if (!FPreview) return result;
  // Taken from Active(), not from the Visible property, so the rows follow the preview's effective
  // state.
  result.Visible = FPreview->Active();
  result.Column = FPreview->Column();
  result.AutoHeight = FPreview->AutoHeight();
  result.LeftIndent = FPreview->LeftIndent();
  result.MaxLineCount = FPreview->MaxLineCount();
  result.PlaceTop = FPreview->Place() == ppTop;
  result.RightIndent = FPreview->RightIndent();
  return result;
}

void TqcGridTableView::GetGroupParams(TqcCustomGridRecord* ARecord, int ALevel, TqcViewParams& AParams) {
  Styles()->GetGroupParams(ARecord, ALevel, AParams);
}

// Without a preview column null is passed on, and the vsPreview default then uses the general
// content style.
void TqcGridTableView::GetPreviewParams(TqcCustomGridRecord* ARecord, TqcViewParams& AParams) {
  Styles()->GetPreviewParams(ARecord, FPreview ? FPreview->Column() : nullptr, AParams);
}

void TqcGridTableView::GetNewItemRowInfoTextParams(TqcViewParams& AParams) {
  Styles()->GetViewParams(vsNewItemRowInfoText, AParams);
}

TBitmap* TqcGridTableView::GroupBackgroundBitmap() { return BackgroundBitmaps()->GetBitmap(bbGroup); }
TBitmap* TqcGridTableView::PreviewBackgroundBitmap() { return BackgroundBitmaps()->GetBitmap(bbPreview); }

// This form, with the flag as a reference, is the one for the rows. Passing ADone itself would fit
// both overloads and be ambiguous; the temporary fits only the one that takes the flag by value,
// and its answer is written back.
void TqcGridTableView::DoCustomDrawGroupCell(TqcCanvas* ACanvas, TqcCustomGridCellViewInfo* ACell, bool& ADone) {
  // a prvalue flag picks the view's own dispatcher
  ADone = TqcGridTableView::DoCustomDrawGroupCell(ACanvas, ACell, bool(ADone));
}

// Names the two view settings that go into a stored layout. Each needs a matching branch in the
// reading and the writing method below.
bool TqcGridTableView::GetStoredProperties(TStrings* AProperties) {
  AddName(AProperties, "GroupByBox");
  AddName(AProperties, "NewItemRow");
  return true;
}

// An unknown name leaves AValue as the caller passed it.
void TqcGridTableView::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "GroupByBox")
    AValue = Variant(OptionsView()->GroupByBox());
  else if (AName == "NewItemRow")
    AValue = Variant(OptionsView()->NewItemRow());
}

// A value that does not convert to a boolean is ignored and the current setting stays. The rest
// goes through the option setters, so restoring NewItemRow also closes the editor and informs the
// data controller.
void TqcGridTableView::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  bool value = false;
  if (!StoredBoolean(AValue, value)) return;
  if (AName == "GroupByBox")
    OptionsView()->SetGroupByBox(value);
  else if (AName == "NewItemRow")
    OptionsView()->SetNewItemRow(value);
}

// ---------------------------------------------------------------- registration

TqcRegisteredClasses* qcGridRegisteredViews() {
  // Created on first use, so a unit may register its views during start-up without depending on
  // the order in which static objects are built.
  static TqcRegisteredClasses registry;
  return &registry;
}

// Enters the view in the grid's own list under the caption "Table", and separately registers the
// classes by name for reading forms.
void qcInitializeGridTableView() {
  qcGridRegisteredViews()->Register("TqcGridTableView", &TqcGridTableView::StaticClassInfo, "Table");
  // a form holding a table view is read back by the view's class name
  RegisterClass("TqcGridTableView", &TqcGridTableView::StaticClassInfo);
  // Columns and style sheets are stored in forms as components of their own, so they too must be
  // found by class name.
  RegisterClass("TqcGridColumn", &TqcGridColumn::StaticClassInfo);
  RegisterClass("TqcGridTableViewStyleSheet", &TqcGridTableViewStyleSheet::StaticClassInfo);
}

// Removes the entry from the grid's list, using the same name and class function that were
// registered.
void qcFinalizeGridTableView() {
  qcGridRegisteredViews()->Unregister("TqcGridTableView", &TqcGridTableView::StaticClassInfo);
}

bool TqcGridTableView::CanSizeDataRows() { return OptionsCustomize()->DataRowSizing(); }

// Searches the rows of the current layout for a master row that shows this detail. A detail whose
// master row is not laid out counts as not visible, and without a layout the loop does not run.
bool TqcGridTableView::IsDetailVisible(TqcCustomGridView* ADetail) {
  TqcGridTableViewInfo* viewInfo = ViewInfo();
  auto* rows = viewInfo ? dynamic_cast<TqcGridRowsViewInfo*>(viewInfo->RecordsViewInfo()) : nullptr;
  // A details site is looked into only after it is known to be placed and visible; the order of
  // these tests keeps DetailsSite() from being used too early.
  for (int i = 0; rows && i < rows->Count(); ++i)
    if (auto* row = dynamic_cast<TqcGridMasterDataRowViewInfo*>(rows->Items(i)))
      if (row->DetailsSitePlaced() && row->DetailsSiteVisible() && row->DetailsSite()->ActiveView() == ADetail)
        return true;
  return false;
}
