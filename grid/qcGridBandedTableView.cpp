// The banded table view's model: bands, band rows, column positions with the
// rules that keep them consistent, options, styles, stored layouts, the class
// factories and the registration.
#include "grid/qcGridBandedTableView.h"

#include <algorithm>
#include <climits>

#include "controls/qcClasses.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTablePainters.h"
#include "grid/qcGridBandedTableViewInfo.h"
#include "grid/qcGridTableCustomizationForm.h"
#include "grid/qcGridTablePainters.h"
#include "platform/rtl/Classes.h"

namespace qcGridBandedTableViewDetail {

// The static is built at the first call and lives until the program ends, so a class description
// may keep the pointer.
const TTypeInfo* FixedKindType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcGridBandFixedKind", {"fkNone", "fkLeft", "fkRight"});
  return &type;
}

const TTypeInfo* AlignmentVertType() {
  static const TTypeInfo type = MakeEnumTypeInfo("TqcAlignmentVert", {"vaTop", "vaBottom", "vaCenter"});
  return &type;
}

// A view that is in no grid yet still gets a painter, the standard one, so callers can ask it for
// colours without a test.
TqcLookAndFeelPainterClass PainterOf(TqcCustomGridView* AView) {
  return AView && AView->Grid() ? AView->Grid()->GetLookAndFeelPainter() : qcPainter<TqcStandardLookAndFeelPainter>();
}

// A name already in the list is not added again, so a class can add its names after its base
// classes have added theirs. A null list is accepted.
void AddName(TStrings* AProperties, const char* AName) {
  if (AProperties && AProperties->IndexOf(AName) < 0) AProperties->Add(AName);
}

// Whether a view takes notices now (not while it is made, loaded or destroyed).
bool Live(TqcCustomGridView* AView) { return AView && AView->Initialized() && !AView->IsDestroying(); }

template <class T>
int IndexIn(const std::vector<T*>& AList, const T* AItem) {
  auto it = std::find(AList.begin(), AList.end(), AItem);
  return it == AList.end() ? -1 : int(it - AList.begin());
}

// BeginUpdate of a view now, EndUpdate when the scope ends (also when the
// view is destroyed in between: then nothing).
class TViewUpdate {
public:
  // A null view makes the whole object do nothing, which callers use to skip the update for a view
  // that is not live. The view is given the address of FView so that it can clear it when it goes;
  // that is also why the object must not be copied.
  explicit TViewUpdate(TqcCustomGridView* AView) : FView(AView) {
    if (FView) {
      FView->AddLink(&FView);
      FView->BeginUpdate();
    }
  }
  ~TViewUpdate() {
    if (!FView) return;
    FView->RemoveLink(&FView);
    // An exception leaving a destructor would end the program, so an error from the closing
    // EndUpdate stops here.
    try {
      FView->EndUpdate();
    } catch (...) {
    }
  }
  TViewUpdate(const TViewUpdate&) = delete;
  TViewUpdate& operator=(const TViewUpdate&) = delete;

private:
  TqcCustomGridView* FView;
};

}  // namespace qcGridBandedTableViewDetail

using namespace qcGridBandedTableViewDetail;

// ---------------------------------------------------------------- band rows

TqcGridBand* TqcGridBandRow::Band() const { return FOwner ? FOwner->Band() : nullptr; }

int TqcGridBandRow::IndexOf(const TqcGridBandedColumn* AColumn) const { return IndexIn(FColumns, AColumn); }

int TqcGridBandRow::VisibleIndexOf(const TqcGridBandedColumn* AColumn) const {
  return IndexIn(FVisibleColumns, AColumn);
}

int TqcGridBandRow::Index() const { return FOwner ? FOwner->IndexOf(this) : -1; }
int TqcGridBandRow::VisibleIndex() const { return FOwner ? FOwner->VisibleIndexOf(this) : -1; }

// The tallest visible column decides: columns of 1, 3 and 2 lines make a row of 3. The count
// starts at 1, so a row without visible columns still counts one line.
int TqcGridBandRow::LineCount() const {
  int result = 1;
  for (TqcGridBandedColumn* column : FVisibleColumns) result = std::max(result, column->Position()->LineCount());
  return result;
}

int TqcGridBandRow::LineOffset() const {
  long long result = 0;
  if (!FOwner) return 0;
  for (int i = 0; i < FOwner->VisibleCount() && FOwner->VisibleItems(i) != this; ++i)
    result += FOwner->VisibleItems(i)->LineCount();
  return int(std::min<long long>(result, INT_MAX));
}

bool TqcGridBandRow::IsLast() const { return FOwner && FOwner->LastVisible() == this; }

// Changes only the full list. The visible list is stale until RefreshVisible runs, which
// TqcGridBandRows::MoveColumn does at its end.
void TqcGridBandRow::Insert(int AIndex, TqcGridBandedColumn* AColumn) {
  AIndex = std::clamp(AIndex, 0, Count());
  FColumns.insert(FColumns.begin() + AIndex, AColumn);
}

// Taken from both lists at once, so that no pointer to a departing column stays behind in the
// visible one.
void TqcGridBandRow::Remove(TqcGridBandedColumn* AColumn) {
  FColumns.erase(std::remove(FColumns.begin(), FColumns.end(), AColumn), FColumns.end());
  FVisibleColumns.erase(std::remove(FVisibleColumns.begin(), FVisibleColumns.end(), AColumn), FVisibleColumns.end());
}

// ATo counts places after the column has been taken out: in A, B, C a move from 0 to 2 gives B, C,
// A. MoveColumn of the rows converts its "before this column" index to that count first.
void TqcGridBandRow::Move(int AFrom, int ATo) {
  if (AFrom < 0 || AFrom >= Count()) return;
  TqcGridBandedColumn* column = FColumns[size_t(AFrom)];
  FColumns.erase(FColumns.begin() + AFrom);
  ATo = std::clamp(ATo, 0, Count());
  FColumns.insert(FColumns.begin() + ATo, column);
}

// The test is the column's own visibility, not the band's, so a hidden band's rows still know
// which columns they would show. The order of the full list is kept.
void TqcGridBandRow::RefreshVisible() {
  FVisibleColumns.clear();
  for (TqcGridBandedColumn* column : FColumns)
    if (column->IsVisibleInRow()) FVisibleColumns.push_back(column);
}

TqcGridBandRows::~TqcGridBandRows() = default;

int TqcGridBandRows::IndexOf(const TqcGridBandRow* ARow) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == ARow) return int(i);
  return -1;
}

int TqcGridBandRows::VisibleIndexOf(const TqcGridBandRow* ARow) const { return IndexIn(FVisibleItems, ARow); }

// Rows are searched one after another; a column does not remember its row. Null means the column
// stands in none, which happens between bands and before stored places are put back.
TqcGridBandRow* TqcGridBandRows::RowOf(const TqcGridBandedColumn* AColumn) const {
  for (const auto& row : FItems)
    if (row->IndexOf(AColumn) >= 0) return row.get();
  return nullptr;
}

int TqcGridBandRows::LineCount() const {
  long long result = 0;
  for (TqcGridBandRow* row : FVisibleItems) result += row->LineCount();
  return int(std::min<long long>(result, INT_MAX));
}

void TqcGridBandRows::SetCount(int Value) {
  Value = std::max(0, Value);
  while (Count() > Value) DeleteRow(Count() - 1);
  while (Count() < Value) FItems.push_back(std::make_unique<TqcGridBandRow>(this));
  RefreshVisible();
}

// The index is brought into range, so anything past the end appends. The new row has no columns,
// and its pointer stays good when the list grows because the rows are held by pointer.
TqcGridBandRow* TqcGridBandRows::Insert(int AIndex) {
  AIndex = std::clamp(AIndex, 0, Count());
  FItems.insert(FItems.begin() + AIndex, std::make_unique<TqcGridBandRow>(this));
  RefreshVisible();
  return FItems[size_t(AIndex)].get();
}

// The row leaves the visible list first, because erasing it from FItems destroys it and would
// leave a dangling entry there. An index out of range throws at the at() call, before anything has
// changed.
void TqcGridBandRows::DeleteRow(int AIndex) {
  TqcGridBandRow* row = FItems.at(size_t(AIndex)).get();
  FVisibleItems.erase(std::remove(FVisibleItems.begin(), FVisibleItems.end(), row), FVisibleItems.end());
  FItems.erase(FItems.begin() + AIndex);
}

// The one place where a column changes row or place inside a band. Row -1 takes it out of the
// rows, a row at or past the end opens a new one, and place -1 means the end of the row. A row
// that loses its last column is deleted, so row indexes taken before the call may be off after it.
void TqcGridBandRows::MoveColumn(TqcGridBandedColumn* AColumn, int ARowIndex, int AColIndex) {
  TqcGridBandRow* current = RowOf(AColumn);
  int rowIndex = current ? IndexOf(current) : -1;
  int colIndex = current ? current->IndexOf(AColumn) : -1;
  if (ARowIndex < -1) ARowIndex = -1;
  if (AColIndex < -1) AColIndex = -1;
  if (ARowIndex != rowIndex) {
    if (rowIndex != -1) {
      int count = Count();
      current->Remove(AColumn);
      if (current->Count() == 0) DeleteRow(rowIndex);
      // If the emptied row stood above the target, the target has moved up by one. With X alone in
      // row 0 and B in row 2, moving X to row 2 deletes row 0; the count drops from 3 to 2, and
      // the index becomes 1, which is B's row.
      if (Count() < count && ARowIndex > rowIndex) --ARowIndex;
    }
    if (ARowIndex != -1) {
      // A target past the end becomes the first free index: with 2 rows, 7 turns into 2 and a row
      // is appended there, so rows never have gaps between them.
      ARowIndex = std::min(ARowIndex, Count());
      if (ARowIndex == Count()) FItems.push_back(std::make_unique<TqcGridBandRow>(this));
      TqcGridBandRow* row = FItems[size_t(ARowIndex)].get();
      if (AColIndex == -1) AColIndex = row->Count();
      row->Insert(AColIndex, AColumn);
    }
  } else if (ARowIndex != -1 && AColIndex != colIndex) {
    if (colIndex == -1) {
      current->Insert(AColIndex, AColumn);
    } else if (AColIndex != -1) {
      // the index names the column before which the moved one lands
      int target = AColIndex > colIndex ? AColIndex - 1 : AColIndex;
      // Moving right loses one place because the column itself leaves first. In A, B, C, D moving
      // A to 2 gives target 1 and the order B, A, C, D, with A just before C. An index past the
      // end lands last.
      current->Move(colIndex, std::clamp(target, 0, current->Count() - 1));
    } else {
      current->Remove(AColumn);
      if (current->Count() == 0) DeleteRow(rowIndex);
    }
  }
  // The rows' column lists are refreshed too, since Insert and Move touch only the full lists.
  RefreshVisible(true);
}

// With AWithColumns each row takes its visible columns again before it is asked whether it is
// visible, so the answer rests on current columns.
void TqcGridBandRows::RefreshVisible(bool AWithColumns) {
  FVisibleItems.clear();
  for (const auto& row : FItems) {
    if (AWithColumns) row->RefreshVisible();
    if (row->Visible()) FVisibleItems.push_back(row.get());
  }
}

// ---------------------------------------------------------------- band options and styles

const TClassInfo& TqcGridBandOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandOptions;
    TPublisher<C> p;
    p.Bool("HoldOwnColumnsOnly", &C::HoldOwnColumnsOnly, &C::SetHoldOwnColumnsOnly, 0);
    p.Bool("Moving", &C::Moving, &C::SetMoving, 1);
    p.Bool("Sizing", &C::Sizing, &C::SetSizing, 1);
    return p.Build("TqcGridBandOptions", &TPersistent::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandOptions::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridBandOptions*>(Source)) {
    SetHoldOwnColumnsOnly(s->HoldOwnColumnsOnly());
    SetMoving(s->Moving());
    SetSizing(s->Sizing());
    return;
  }
  TPersistent::Assign(Source);
}

void TqcGridBandOptions::SetSizing(bool Value) {
  // Only a real change on a band in a live view asks for a new layout. A band without a collection
  // or a view still loading just keeps the value.
  if (qcGridStoreChanged(FSizing, Value) && FBand)
    if (TqcGridBandedTableView* view = FBand->GridView(); Live(view)) view->LayoutChanged();
}

TPersistent* TqcGridBandOptions::GetOwner() const { return FBand; }

const TClassInfo& TqcGridBandStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandStyles;
    TPublisher<C> p;
    p.Obj("Background", &C::Background, &C::SetBackground, &TqcStyle::StaticClassInfo());
    p.Obj("Content", &C::Content, &C::SetContent, &TqcStyle::StaticClassInfo());
    p.Obj("Header", &C::Header, &C::SetHeader, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridBandStyles", &TqcCustomGridStyles::StaticClassInfo());
  }();
  return info;
}

TqcGridBandStyles::TqcGridBandStyles(TqcGridBand* ABand) : TqcCustomGridStyles(ABand), FBand(ABand) {}

void TqcGridBandStyles::Assign(const TPersistent* Source) {
  TqcCustomGridStyles::Assign(Source);
  // The event handler goes along with the styles, though only from another band's styles.
  if (auto* s = dynamic_cast<const TqcGridBandStyles*>(Source)) OnGetHeaderStyle = s->OnGetHeaderStyle;
}

void TqcGridBandStyles::GetBackgroundParams(TqcViewParams& AParams) { GetViewParams(bsBackground, nullptr, nullptr, AParams); }

void TqcGridBandStyles::GetContentParams(TqcCustomGridRecord* ARecord, TqcCustomGridTableItem* AItem,
                                         TqcViewParams& AParams) {
  // the item rides along for the view's content params
  FContentItem = AItem;
  // FContentItem is a side channel: GetViewParams has no argument for the item, and
  // GetDefaultViewParams picks it up from the field. It is cleared on both ways out, so that a
  // later request without an item does not find this one.
  try {
    GetViewParams(bsContent, ARecord, nullptr, AParams);
  } catch (...) {
    FContentItem = nullptr;
    throw;
  }
  FContentItem = nullptr;
}

void TqcGridBandStyles::GetHeaderParams(TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  TqcGridBandedTableView* view = FBand ? FBand->GridView() : nullptr;
  // The handler can name a style for this one band, which is passed on to GetViewParams. What is
  // left to the defaults goes through GetDefaultViewParams to the view's GetBandHeaderParams,
  // where the view's own event gets its turn.
  if (OnGetHeaderStyle && view) OnGetHeaderStyle(view, FBand, style);
  GetViewParams(bsHeader, nullptr, style, AParams);
}

// The second step of a chain: what the band's styles leave open is asked of the view's styles. For
// content, AData is the record that GetContentParams passed in, and the cast only gives it its
// type back. Without a view the base defaults apply.
void TqcGridBandStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  TqcGridBandedTableView* view = FBand ? FBand->GridView() : nullptr;
  if (!view || !view->Styles()) {
    TqcCustomGridStyles::GetDefaultViewParams(AIndex, AData, AParams);
    return;
  }
  switch (AIndex) {
    case bsBackground:
      view->Styles()->GetViewParams(vsBandBackground, AParams);
      break;
    case bsContent:
      view->Styles()->GetContentParams(static_cast<TqcCustomGridRecord*>(const_cast<void*>(AData)), FContentItem,
                                       AParams);
      break;
    case bsHeader:
      view->Styles()->GetBandHeaderParams(FBand, AParams);
      break;
    default:
      TqcCustomGridStyles::GetDefaultViewParams(AIndex, AData, AParams);
      break;
  }
}

void TqcGridBandStyles::DoChanged(int AIndex) {
  (void)AIndex;
  TqcGridBandedTableView* view = FBand ? FBand->GridView() : nullptr;
  // A style can bring another font and with it other heights, so the view measures again instead
  // of only repainting.
  if (Live(view)) view->SizeChanged(true, false);
}

// ---------------------------------------------------------------- bands

const TClassInfo& TqcGridBand::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBand;
    TPublisher<C> p;
    // A second name for HeaderAlignmentHorz: it reads and writes the same value and is marked as
    // not stored, so data that uses the name can be read while only HeaderAlignmentHorz is
    // written.
    p.Enum("Alignment", TypeInfo_TAlignment(), &C::HeaderAlignmentHorz, &C::SetHeaderAlignmentHorz);
    p.NotStored();
    p.Str("Caption", [](const C& c) { return c.Caption(); }, [](C& c, const String& v) { c.SetCaption(v); });
    p.Enum("FixedKind", FixedKindType(), &C::FixedKind, &C::SetFixedKind, fkNone);
    p.Enum("HeaderAlignmentHorz", TypeInfo_TAlignment(), &C::HeaderAlignmentHorz, &C::SetHeaderAlignmentHorz,
           taCenter);
    p.Enum("HeaderAlignmentVert", AlignmentVertType(), &C::HeaderAlignmentVert, &C::SetHeaderAlignmentVert, vaCenter);
    p.Bool("Hidden", &C::Hidden, &C::SetHidden, 0);
    p.Obj("Options", &C::Options, [](C& c, TObject* v) { c.SetOptions(dynamic_cast<TqcGridBandOptions*>(v)); },
          &TqcGridBandOptions::StaticClassInfo());
    p.Obj("Styles", &C::Styles, [](C& c, TObject* v) { c.SetStyles(dynamic_cast<TqcGridBandStyles*>(v)); },
          &TqcGridBandStyles::StaticClassInfo());
    p.Bool("Visible", &C::Visible, &C::SetVisible, 1);
    p.Int("Width", &C::Width, &C::SetWidth, 0);
    return p.Build("TqcGridBand", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

TqcGridBand::TqcGridBand()
    : FOptions(std::make_unique<TqcGridBandOptions>(this)),
      FRows(std::make_unique<TqcGridBandRows>(this)),
      FStyles(std::make_unique<TqcGridBandStyles>(this)) {}

TqcGridBand::~TqcGridBand() {
  // destroyed outside its collection's own deletion: the columns leave first
  TqcGridBandedTableView* view = GridView();
  // Runs while FRows still exists, because the columns are taken out of their rows here. A view
  // that is not live is told nothing. A band whose columns already left through Notify of the
  // collection finds its list empty.
  DetachColumns(!Live(view));
  FStyles.reset();
  FRows.reset();
  FOptions.reset();
}

void TqcGridBand::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridBand*>(Source)) {
    // One update around the setters, so the view works the changes out once. The columns are not
    // copied: they belong to the view, and each finds its band through its own position.
    TViewUpdate update(GridView());
    SetHeaderAlignmentHorz(s->HeaderAlignmentHorz());
    SetHeaderAlignmentVert(s->HeaderAlignmentVert());
    SetCaption(s->Caption());
    SetFixedKind(s->FixedKind());
    FOptions->Assign(s->Options());
    FStyles->Assign(s->Styles());
    SetVisible(s->Visible());
    SetWidth(s->Width());
    OnHeaderClick = s->OnHeaderClick;
    return;
  }
  TCollectionItem::Assign(Source);
}

TqcGridBands* TqcGridBand::Bands() const { return dynamic_cast<TqcGridBands*>(Collection()); }

TqcGridBandedTableView* TqcGridBand::GridView() const {
  TqcGridBands* bands = Bands();
  return bands ? bands->GridView() : nullptr;
}

String TqcGridBand::GetDisplayName() const { return FCaption.empty() ? TCollectionItem::GetDisplayName() : FCaption; }

void TqcGridBand::LayoutChanged() {
  if (TqcGridBandedTableView* view = GridView(); Live(view)) view->LayoutChanged();
}

void TqcGridBand::SizeChanged() {
  if (TqcGridBandedTableView* view = GridView(); Live(view)) view->SizeChanged();
}

void TqcGridBand::SetCaption(const String& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  LayoutChanged();
  // the customization form lists bands by caption
  if (TqcGridBandedTableView* view = GridView(); Live(view)) qcGridTableRefreshCustomizationForm(view);
}

void TqcGridBand::SetFixedKind(TqcGridBandFixedKind Value) {
  // A value past the last kind, as a cast from stored data could give, is refused. A changed kind
  // moves the band to another group of the visible list, and the view's columns are ordered anew
  // with it.
  if (Value > fkRight) return;
  if (!qcGridStoreChanged(FFixedKind, Value)) return;
  TqcGridBandedTableView* view = GridView();
  if (Live(view)) view->RefreshVisibleItemsList();
  if (TqcGridBands* bands = Bands()) bands->RefreshVisibleItems();
}

void TqcGridBand::SetHeaderAlignmentHorz(TAlignment Value) {
  if (qcGridStoreChanged(FHeaderAlignmentHorz, Value)) LayoutChanged();
}

void TqcGridBand::SetHeaderAlignmentVert(TqcAlignmentVert Value) {
  if (qcGridStoreChanged(FHeaderAlignmentVert, Value)) LayoutChanged();
}

void TqcGridBand::SetHidden(bool Value) {
  if (qcGridStoreChanged(FHidden, Value))
    if (TqcGridBandedTableView* view = GridView(); Live(view)) qcGridTableRefreshCustomizationForm(view);
}

void TqcGridBand::SetVisible(bool Value) {
  if (FVisible == Value) return;
  TqcGridBandedTableView* view = GridView();
  std::vector<std::pair<TqcGridBandedColumn*, bool>> before;
  // The state before the change is noted per column, so that only columns whose visibility really
  // changes are reported. With three columns of which one is itself invisible, hiding the band
  // gives two notices, not three.
  for (TqcGridBandedColumn* column : FColumns) before.emplace_back(column, column->GetActuallyVisible());
  FVisible = Value;
  if (Live(view)) view->RefreshVisibleItemsList();
  if (TqcGridBands* bands = Bands()) bands->RefreshVisibleItems();
  if (!Live(view)) return;
  for (auto& [column, visible] : before) {
    bool now = column->GetActuallyVisible();
    if (now != visible) view->ItemVisibilityChanged(column, now);
  }
  qcGridTableRefreshCustomizationForm(view);
}

void TqcGridBand::SetWidth(int Value) {
  if (qcGridStoreChanged(FWidth, qcGridClampSize(Value))) SizeChanged();
}

int TqcGridBand::VisibleIndex() const {
  TqcGridBands* bands = Bands();
  return bands ? bands->VisibleIndexOf(this) : -1;
}

bool TqcGridBand::IsFirst() const { return VisibleIndex() == 0; }

bool TqcGridBand::IsLast() const {
  TqcGridBands* bands = Bands();
  int index = VisibleIndex();
  // The test for index >= 0 matters when no band is visible: a hidden band has index -1, which
  // would equal 0 - 1 and make it the last one.
  return bands && index >= 0 && index == bands->VisibleCount() - 1;
}

// The name follows the band's present index, so it changes when the band moves. CreateStoredChild
// of the collection finds bands by this name.
String TqcGridBand::GetObjectName() const { return "Band" + IntToStr(Index()); }

bool TqcGridBand::CanMove() const {
  // The view's switch and the band's own must both allow it; a band outside a view cannot be
  // moved.
  TqcGridBandedTableView* view = GridView();
  return view && view->OptionsCustomize()->BandMoving() && FOptions->Moving();
}

bool TqcGridBand::CanSize() const {
  TqcGridBandedTableView* view = GridView();
  return view && view->OptionsCustomize()->BandSizing() && FOptions->Sizing();
}

bool TqcGridBand::CanHide() const {
  TqcGridBands* bands = Bands();
  // At least two visible bands are needed, so hiding one leaves one in the view.
  return bands && bands->VisibleCount() >= 2;
}

namespace qcGridBandedTableViewDetail {

// Under ColumnAutoWidth the widths the layout computed become the bands' and
// columns' own, so that what the user did not size keeps what it shows.
void AssignComputedWidths(TqcGridBandedTableView* AView) {
  IqcGridBandedLayout* layout = AView->BandedLayout();
  if (!layout) return;
  TqcGridBands* bands = AView->Bands();
  for (int i = 0; i < bands->VisibleCount(); ++i) {
    TqcGridBand* band = bands->VisibleItems(i);
    // SetWidthBySizing holds an update open around this loop, so the widths are read from one
    // computed layout while the setters run.
    band->SetWidth(layout->BandContentWidth(band));
    for (int r = 0; r < band->Rows()->VisibleCount(); ++r) {
      TqcGridBandRow* row = band->Rows()->VisibleItems(r);
      for (int c = 0; c < row->VisibleCount(); ++c) row->VisibleItems(c)->SetWidth(layout->ColumnWidth(row->VisibleItems(c)));
    }
  }
}

}  // namespace qcGridBandedTableViewDetail

void TqcGridBand::SetWidthBySizing(int Value) {
  TqcGridBandedTableView* view = GridView();
  if (!Live(view) || !view->OptionsView()->ColumnAutoWidth()) {
    SetWidth(Value);
    return;
  }
  // Two rounds under ColumnAutoWidth. First the widths on screen become the bands' and columns'
  // own and the sized band gets its new one; closing that update lets the view compute its layout.
  // The second round then stores what came out, so stored and shown widths agree. The inner scope
  // must end before the second round starts.
  TqcGridViewWatch watch(view);
  {
    TViewUpdate update(view);
    AssignComputedWidths(view);
    SetWidth(Value);
  }
  // Ending the update can run handlers that destroy the view, and this band with it; nothing of
  // either may be touched then.
  if (watch.Gone()) return;
  TViewUpdate update(view);
  AssignComputedWidths(view);
}

void TqcGridBand::ApplyBestFit() {
  // The band's own width is dropped directly, without a notice; the one SizeChanged at the end
  // covers it and the columns.
  FWidth = 0;
  std::vector<TqcGridBandedColumn*> columns;
  for (int r = 0; r < FRows->VisibleCount(); ++r) {
    TqcGridBandRow* row = FRows->VisibleItems(r);
    // The columns are gathered before the first is fitted, so that the loop below does not depend
    // on row lists that may be rebuilt meanwhile.
    for (int c = 0; c < row->VisibleCount(); ++c) columns.push_back(row->VisibleItems(c));
  }
  TqcGridBandedTableView* view = GridView();
  TqcGridViewWatch watch(view);
  TViewUpdate update(view);
  for (TqcGridBandedColumn* column : columns) {
    if (watch.Gone()) return;
    column->ApplyBestFit();
  }
  SizeChanged();
}

void TqcGridBand::DoHeaderClick() {
  if (OnHeaderClick) OnHeaderClick(this);
}

void TqcGridBand::MoveColumn(TqcGridBandedColumn* AColumn, int ARowIndex, int AColIndex) {
  if (!AColumn) return;
  // This brings the column into the band, at the end of its first row, and does nothing if it is
  // already here. That is also what ends the circle in which SetBandIndex calls SetRowIndex, which
  // calls this method again.
  AColumn->Position()->SetBandIndex(Index());
  // Handlers run by the change may have sent the column elsewhere, and then this band must not
  // place it.
  if (AColumn->Band() != this) return;
  // a column of a band stands in one of its rows: no row means the one it is in
  int row = AColumn->Position()->RowIndex();
  if (ARowIndex < 0) ARowIndex = std::max(0, row);
  // no place: the end of a new row, or where it is in its own
  if (AColIndex < 0 && ARowIndex == row) return;
  FRows->MoveColumn(AColumn, ARowIndex, AColIndex);
  if (TqcGridBandedTableView* view = GridView(); Live(view)) {
    view->RefreshVisibleItemsList();
    view->SizeChanged();
  }
}

void TqcGridBand::AddColumn(TqcGridBandedColumn* AColumn) {
  // The list says who belongs to the band, without duplicates and with no meaning in its order;
  // rows and places are kept in FRows.
  if (std::find(FColumns.begin(), FColumns.end(), AColumn) == FColumns.end()) FColumns.push_back(AColumn);
}

void TqcGridBand::RemoveColumn(TqcGridBandedColumn* AColumn) {
  // Only the membership ends here. The rows and the position's band pointer are the caller's to
  // clear, as SetBandIndex and the column's destructor do.
  FColumns.erase(std::remove(FColumns.begin(), FColumns.end(), AColumn), FColumns.end());
}

void TqcGridBand::DetachColumns(bool AQuiet) {
  // Taken from the back until none is left, with each pass shortening the list by at least one.
  // The quiet way changes the fields directly and tells no one, for a view being loaded or
  // destroyed; the other goes through SetBandIndex, with its refreshes and notices.
  while (!FColumns.empty()) {
    TqcGridBandedColumn* column = FColumns.back();
    if (AQuiet || !FRows) {
      if (FRows) FRows->MoveColumn(column, -1, -1);
      column->Position()->SetBandField(nullptr);
      FColumns.pop_back();
    } else {
      column->Position()->SetBandIndex(-1);
      // a handler that put it back must not hold the loop
      RemoveColumn(column);
      if (column->Band() == this) column->Position()->SetBandField(nullptr);
    }
  }
}

bool TqcGridBand::GetStoredProperties(TStrings* AProperties) {
  for (const char* name : {"Caption", "Width", "Visible", "Hidden", "Index"}) AddName(AProperties, name);
  return true;
}

void TqcGridBand::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "Caption")
    AValue = Variant(FCaption);
  else if (AName == "Width")
    AValue = Variant(FWidth);
  else if (AName == "Visible")
    AValue = Variant(FVisible);
  else if (AName == "Hidden")
    AValue = Variant(FHidden);
  else if (AName == "Index")
    AValue = Variant(Index());
  else
    AValue = Variant::Null();
}

void TqcGridBand::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  int number = 0;
  bool flag = false;
  if (AName == "Caption") {
    // A null or empty value leaves the caption alone instead of blanking it.
    if (!VarIsNull(AValue) && !VarIsEmpty(AValue)) SetCaption(VarToStr(AValue));
  } else if (AName == "Width") {
    if (qcGridStoredInt(AValue, number)) SetWidth(number);
  } else if (AName == "Visible") {
    if (qcGridStoredBool(AValue, flag)) SetVisible(flag);
  } else if (AName == "Hidden") {
    if (qcGridStoredBool(AValue, flag)) SetHidden(flag);
  } else if (AName == "Index") {
    TqcGridBands* bands = Bands();
    // A stored index from a layout with more bands is brought into range: 7 among 4 bands becomes
    // 3. The range is not empty, because this band is itself in the collection.
    if (bands && qcGridStoredInt(AValue, number)) SetIndex(std::clamp(number, 0, bands->Count() - 1));
  }
}

// ---------------------------------------------------------------- band collection

const TClassInfo& TqcGridBands::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridBands> p;
    return p.Build("TqcGridBands", &TOwnedCollection::StaticClassInfo());
  }();
  return info;
}

TqcGridBands::TqcGridBands(TqcGridBandedTableView* AGridView)
    : TOwnedCollection(AGridView, TqcGridBand::StaticClassInfo()), FGridView(AGridView) {}

TqcGridBands::~TqcGridBands() {
  // the collection's own clearing tells nobody: the columns leave quietly first
  for (int i = Count() - 1; i >= 0; --i) Items(i)->DetachColumns(true);
  FVisibleItems.clear();
}

int TqcGridBands::VisibleIndexOf(const TqcGridBand* ABand) const { return IndexIn(FVisibleItems, ABand); }

TqcGridBand* TqcGridBands::FirstVisibleNonEmpty() const {
  for (TqcGridBand* band : FVisibleItems)
    if (band->Rows()->VisibleCount() > 0) return band;
  return nullptr;
}

TqcGridBand* TqcGridBands::LastVisibleNonEmpty() const {
  for (auto it = FVisibleItems.rbegin(); it != FVisibleItems.rend(); ++it)
    if ((*it)->Rows()->VisibleCount() > 0) return *it;
  return nullptr;
}

// Bands stand side by side, so the deepest one counts, not the sum.
int TqcGridBands::VisibleRowCount() const {
  int result = 0;
  for (TqcGridBand* band : FVisibleItems) result = std::max(result, band->Rows()->VisibleCount());
  return result;
}

// The deepest band again, now in lines: a band with rows of 2 and 1 lines beside a band with a
// single one-line row gives 3.
int TqcGridBands::VisibleLineCount() const {
  int result = 0;
  for (TqcGridBand* band : FVisibleItems) result = std::max(result, band->Rows()->LineCount());
  return result;
}

// The visible list is split into left-fixed, unfixed and right-fixed bands, and the two counts
// mark the borders. With 5 visible bands, 2 left and 1 right, the ranges are 0 to 1, 2 to 3 and 4
// to 4. For a kind without bands LastIndexOf is one less than FirstIndexOf, so a loop from first
// to last does not run.
int TqcGridBands::FirstIndexOf(TqcGridBandFixedKind AKind) const {
  switch (AKind) {
    case fkLeft: return 0;
    case fkRight: return VisibleCount() - FRightCount;
    default: return FLeftCount;
  }
}

int TqcGridBands::LastIndexOf(TqcGridBandFixedKind AKind) const {
  switch (AKind) {
    case fkLeft: return FLeftCount - 1;
    case fkRight: return VisibleCount() - 1;
    default: return VisibleCount() - FRightCount - 1;
  }
}

bool TqcGridBands::HasFixedKind(TqcGridBandFixedKind AKind) const {
  switch (AKind) {
    case fkLeft: return FLeftCount > 0;
    case fkRight: return FRightCount > 0;
    default: return VisibleCount() - FLeftCount - FRightCount > 0;
  }
}

// Rebuilds the visible list in its three groups, each in collection order. AExcept is a band on
// its way out that may still be in the collection. For bands R1, N1, L1, N2 (right, none, left,
// none) the list grows as R1; N1 R1; L1 N1 R1; L1 N1 N2 R1.
void TqcGridBands::RefreshVisibleItems(TqcGridBand* AExcept) {
  FVisibleItems.clear();
  FLeftCount = 0;
  FRightCount = 0;
  for (int i = 0; i < Count(); ++i) {
    TqcGridBand* band = Items(i);
    if (band == AExcept || !band->Visible()) continue;
    FVisibleItems.push_back(band);
    switch (band->FixedKind()) {
      case fkLeft:
        FVisibleItems.pop_back();
        FVisibleItems.insert(FVisibleItems.begin() + FLeftCount, band);
        ++FLeftCount;
        break;
      case fkRight:
        ++FRightCount;
        break;
      default:
        FVisibleItems.pop_back();
        // An unfixed band goes before the right-fixed ones found so far, which keeps that group at
        // the end.
        FVisibleItems.insert(FVisibleItems.end() - FRightCount, band);
        break;
    }
  }
  if (Live(FGridView)) FGridView->SizeChanged();
}

void TqcGridBands::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  auto* band = dynamic_cast<TqcGridBand*>(Item);
  if (!band) return;
  // An added band only has to enter the visible list; any other action is treated as the band
  // leaving.
  if (Action == cnAdded) {
    RefreshVisibleItems();
    return;
  }
  // the band leaves: the controller forgets it and its columns go first,
  // then it is out of the visible list before it is gone
  if (FGridView)
    if (auto* controller = dynamic_cast<TqcGridBandedTableController*>(FGridView->Controller()))
      controller->BandRemoved(band);
  band->DetachColumns(!Live(FGridView));
  // Passed as the exception because the collection may still hold the band at this point, and the
  // list must not keep a pointer to it.
  RefreshVisibleItems(band);
  if (Live(FGridView)) qcGridTableRefreshCustomizationForm(FGridView);
}

void TqcGridBands::Update(TCollectionItem* Item) {
  (void)Item;
  // a band moved (or the collection changed as a whole)
  RefreshVisibleItems();
  if (Live(FGridView)) {
    // After the bands' own list, because the order of the columns is read from each band's visible
    // index.
    FGridView->RefreshVisibleItemsList();
    qcGridTableRefreshCustomizationForm(FGridView);
  }
}

void TqcGridBands::GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) {
  // A band's stored name carries its index, which ties the entry to a place in the collection when
  // the layout is read back.
  for (int i = 0; i < Count(); ++i) AChildren.push_back({Items(i)->GetObjectName(), Items(i)});
}

TObject* TqcGridBands::CreateStoredChild(const String& AObjectName, const String& AClassName) {
  if (AClassName != "TqcGridBand") return nullptr;
  // a band the layout names by its object name is taken as it is
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetObjectName() == AObjectName) return Items(i);
  // With two bands in the view, Band0 and Band1 are found above, and Band2 is added; it then
  // stands at index 2 and so bears the stored name.
  return Add();
}

// ---------------------------------------------------------------- column parts

const TClassInfo& TqcGridBandedColumnOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedColumnOptions;
    TPublisher<C> p;
    p.Bool("VertSizing", &C::VertSizing, &C::SetVertSizing, 1);
    return p.Build("TqcGridBandedColumnOptions", &TqcGridColumnOptions::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedColumnOptions::Assign(const TPersistent* Source) {
  // The base part is assigned whether or not the source has the banded option, so options of a
  // plain column can be taken over too.
  if (auto* s = dynamic_cast<const TqcGridBandedColumnOptions*>(Source)) SetVertSizing(s->VertSizing());
  TqcGridColumnOptions::Assign(Source);
}

void TqcGridBandedColumnOptions::SetVertSizing(bool Value) {
  if (qcGridStoreChanged(FVertSizing, Value)) Changed();
}

const TClassInfo& TqcGridBandedColumnStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcGridBandedColumnStyles> p;
    return p.Build("TqcGridBandedColumnStyles", &TqcGridColumnStyles::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedColumnStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  auto* column = dynamic_cast<TqcGridBandedColumn*>(Item());
  // First step of the content chain: what the column's style leaves open is asked of its band, and
  // the band asks the view. A column without a band skips that step and uses the table's defaults.
  if (AIndex == isContent && column && column->Band()) {
    column->Band()->Styles()->GetContentParams(RecordOf(AData), column, AParams);
    return;
  }
  TqcGridColumnStyles::GetDefaultViewParams(AIndex, AData, AParams);
}

const TClassInfo& TqcGridBandedColumnPosition::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedColumnPosition;
    TPublisher<C> p;
    // BandIndex has to be read before the other two: the setters of row and place ignore their
    // value while the column has no band, and SetBandIndex itself sets the row to 0, which would
    // overwrite a row read earlier.
    p.Int("BandIndex", &C::BandIndex, &C::SetBandIndex);
    p.Int("ColIndex", &C::ColIndex, &C::SetColIndex);
    p.Int("RowIndex", &C::RowIndex, &C::SetRowIndex);
    p.Int("LineCount", &C::LineCount, &C::SetLineCount, 1);
    return p.Build("TqcGridBandedColumnPosition", &TqcCustomGridTableItemCustomOptions::StaticClassInfo());
  }();
  return info;
}

TqcGridBandedColumnPosition::TqcGridBandedColumnPosition(TqcGridBandedColumn* AColumn)
    : TqcCustomGridTableItemCustomOptions(AColumn) {}

void TqcGridBandedColumnPosition::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridBandedColumnPosition*>(Source)) {
    // The order counts: a change of band puts the column in the first row, a change of row puts it
    // at the row's end, and only then does a place within that row make sense.
    SetBandIndex(s->BandIndex());
    SetRowIndex(s->RowIndex());
    SetColIndex(s->ColIndex());
    SetLineCount(s->LineCount());
    return;
  }
  TqcCustomGridTableItemCustomOptions::Assign(Source);
}

TqcGridBandedColumn* TqcGridBandedColumnPosition::Column() const {
  return static_cast<TqcGridBandedColumn*>(Item());
}

// Looked up at each call, so it cannot go stale when rows are deleted. The index getters built on
// it answer -1 for a column without a band or row.
TqcGridBandRow* TqcGridBandedColumnPosition::Row() const {
  return FBand ? FBand->Rows()->RowOf(Column()) : nullptr;
}

int TqcGridBandedColumnPosition::BandIndex() const { return FBand ? FBand->Index() : -1; }

int TqcGridBandedColumnPosition::RowIndex() const {
  TqcGridBandRow* row = Row();
  return row ? row->Index() : -1;
}

int TqcGridBandedColumnPosition::ColIndex() const {
  TqcGridBandRow* row = Row();
  return row ? row->IndexOf(Column()) : -1;
}

int TqcGridBandedColumnPosition::VisibleRowIndex() const {
  TqcGridBandRow* row = Row();
  return row ? row->VisibleIndex() : -1;
}

int TqcGridBandedColumnPosition::VisibleColIndex() const {
  TqcGridBandRow* row = Row();
  return row ? row->VisibleIndexOf(Column()) : -1;
}

bool TqcGridBandedColumnPosition::IgnoresIndexes() const {
  // a column read into as it exists keeps its place until the view puts it back
  return !FRestoring && (Column()->ComponentState() & csUpdating) != 0;
}

// While the column is loading, row and place are only noted, since the columns around it may not
// be there yet. FRestoring lifts this and the test above for the setter calls of
// RestoreColumnPositions; without it they would change nothing.
bool TqcGridBandedColumnPosition::HoldsIndexesOnly() const { return !FRestoring && Column()->IsLoading(); }

void TqcGridBandedColumnPosition::SetBandIndex(int Value) {
  TqcGridBandedColumn* column = Column();
  if (HoldsIndexesOnly()) FStoredBandIndex = Value;
  // The stored index has been noted by now, even when the band stays the same.
  if (Value == BandIndex()) return;
  TqcGridBandedTableView* view = column->GridView();
  // Taken before the band changes, because a column without a band counts as not visible; the
  // comparison at the end decides whether the view is told.
  bool wasVisible = column->GetActuallyVisible();
  bool live = Live(view);
  TViewUpdate update(live ? view : nullptr);
  if (FBand) {
    // The column leaves the old band's rows while FBand still points there. A row it leaves empty
    // is deleted with it.
    FBand->Rows()->MoveColumn(column, -1, -1);
    TqcGridBand* band = FBand;
    FBand = nullptr;
    band->RemoveColumn(column);
  }
  TqcGridBands* bands = view ? view->Bands() : nullptr;
  // An index outside the collection, such as -1 or 7 among 3 bands, is no error: the column ends
  // up in no band and is not shown.
  if (bands && Value >= 0 && Value < bands->Count()) {
    TqcGridBand* band = bands->Items(Value);
    band->AddColumn(column);
    FBand = band;
    // Puts the column at the end of the first row, or opens that row in an empty band. While the
    // column loads this only notes row 0, which a RowIndex read afterwards replaces.
    SetRowIndex(0);
  }
  // For a view being loaded or destroyed the fields are all that changes; the refresh and the
  // notices are left out.
  if (!live) return;
  view->RefreshVisibleItemsList();
  view->SizeChanged();
  bool visible = column->GetActuallyVisible();
  if (visible != wasVisible) view->ItemVisibilityChanged(column, visible);
}

void TqcGridBandedColumnPosition::SetRowIndex(int Value) {
  if (IgnoresIndexes() || !FBand) return;
  if (HoldsIndexesOnly()) {
    FStoredRowIndex = Value;
    return;
  }
  if (Value < 0 || Value == RowIndex()) return;
  // Place -1 means the end of the row. A row index past the last one opens a new row there.
  FBand->MoveColumn(Column(), Value, -1);
  PlaceChanged();
}

// The view's visible columns follow band, row and place.
void TqcGridBandedColumnPosition::PlaceChanged() {
  TqcGridBandedTableView* view = Column()->GridView();
  if (!Live(view)) return;
  view->RefreshVisibleItemsList();
  view->SizeChanged();
}

void TqcGridBandedColumnPosition::SetColIndex(int Value) {
  if (IgnoresIndexes() || !FBand) return;
  if (HoldsIndexesOnly()) {
    FStoredColIndex = Value;
    return;
  }
  if (Value < 0) return;
  int row = RowIndex();
  // a column in no row goes to the first one
  FBand->MoveColumn(Column(), row < 0 ? 0 : row, Value);
  PlaceChanged();
}

void TqcGridBandedColumnPosition::SetLineCount(int Value) {
  // At least one line: 0 or a negative number becomes 1, so a column in a row cannot lose its
  // height.
  Value = std::clamp(Value, 1, qcGridMaxLineCount);
  if (Value == FLineCount) return;
  FLineCount = Value;
  if (TqcGridBandedTableView* view = Column()->GridView(); Live(view)) view->SizeChanged();
}

void TqcGridBandedColumnPosition::SetStoredValues(int ABandIndex, int ARowIndex, int AColIndex) {
  FStoredBandIndex = ABandIndex;
  FStoredRowIndex = ARowIndex;
  FStoredColIndex = AColIndex;
}

// A snapshot of where the column stands now. Updating takes it for the view's columns, so that
// what the incoming data does not mention comes back unchanged.
void TqcGridBandedColumnPosition::SaveStoredValues() { SetStoredValues(BandIndex(), RowIndex(), ColIndex()); }

// ---------------------------------------------------------------- the column

const TClassInfo& TqcGridBandedColumn::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedColumn;
    TPublisher<C> p;
    p.Obj("Position", &C::Position,
          [](C& c, TObject* v) { c.SetPosition(dynamic_cast<TqcGridBandedColumnPosition*>(v)); },
          &TqcGridBandedColumnPosition::StaticClassInfo());
    // a sorting by several columns keeps their order, which the sort orders
    // alone do not tell
    p.Int("SortIndex", [](const C& c) { return c.SortIndex(); }, &C::SetStoredSortIndex, -1);
    return p.Build("TqcGridBandedColumn", &TqcGridColumn::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedColumn::SetStoredSortIndex(int Value) {
  // During loading the sort orders of other columns may still be unread, so the index waits here
  // with its flag until Loaded can treat the columns together.
  if (IsLoading()) {
    FLoadedSortIndex = Value;
    FSortIndexLoaded = true;
    return;
  }
  // Outside loading the index applies at once, but only to a column that is sorted; -1 changes
  // nothing.
  if (Value >= 0 && SortOrder() != soNone) SetSortIndex(Value);
}

void TqcGridBandedColumn::Loaded() {
  TqcGridColumn::Loaded();
  TqcGridBandedTableView* view = GridView();
  if (!view) {
    FSortIndexLoaded = false;
    return;
  }
  // The first column to hear of the read's end sorts the view's columns
  // (the table items sort in the order the columns stand); each stored index
  // is then given in ascending order, so that every column lands where it
  // was, whatever order the columns were read in.
  std::vector<TqcGridBandedColumn*> sorted;
  for (int i = 0; i < view->ColumnCount(); ++i) {
    TqcGridBandedColumn* column = view->Columns(i);
    if (!column->FSortIndexLoaded) continue;
    // Clearing the flags of the whole view makes this run once per load: the Loaded calls of the
    // remaining columns collect nothing and return below.
    column->FSortIndexLoaded = false;
    // a grouped column sorts by its group, not by a sort index
    if (column->FLoadedSortIndex >= 0 && column->SortOrder() != soNone && column->GroupIndex() < 0)
      sorted.push_back(column);
  }
  if (sorted.empty()) return;
  std::stable_sort(sorted.begin(), sorted.end(), [](TqcGridBandedColumn* A, TqcGridBandedColumn* B) {
    return A->FLoadedSortIndex < B->FLoadedSortIndex;
  });
  TqcCustomDataController* dc = view->DataController();
  if (dc) dc->BeginUpdate();
  try {
    // With stored indexes A 2, B 1 and C 0 the calls are C to 0, B to 1, A to 2, each going behind
    // those already set. The data controller's update around the loop joins them into one change,
    // and it is closed on the error path too.
    for (TqcGridBandedColumn* column : sorted) column->SetSortIndex(column->FLoadedSortIndex);
  } catch (...) {
    if (dc) dc->EndUpdate();
    throw;
  }
  if (dc) dc->EndUpdate();
}

TqcGridBandedColumn::TqcGridBandedColumn(TComponent* AOwner)
    : TqcGridColumn(AOwner), FPosition(std::make_unique<TqcGridBandedColumnPosition>(this)) {
  // the bases made their own options and styles before this class existed
  DestroySubClasses();
  // In C++ a virtual call from a base constructor reaches the base's version, so GetOptionsClass
  // and GetStylesClass of this class were not used then. The static casts in Options() and
  // Styles() rely on the objects made here.
  CreateSubClasses();
}

TqcGridBandedColumn::~TqcGridBandedColumn() {
  // the base's destructor no longer reaches this class: the band is left here
  if (!Band()) return;
  TqcGridBandedTableView* view = GridView();
  // With a live view the column leaves by the normal way, notices included. Errors are swallowed
  // because they must not leave a destructor.
  if (Live(view)) {
    try {
      FPosition->SetBandIndex(-1);
    } catch (...) {
    }
  }
  // Catches what is left: a view that was not live, or a band still set after an error above.
  // Rows, band list and position are cleared by hand, so the band keeps no pointer to the dying
  // column.
  if (TqcGridBand* band = Band()) {
    band->Rows()->MoveColumn(this, -1, -1);
    band->RemoveColumn(this);
    FPosition->SetBandField(nullptr);
  }
}

void TqcGridBandedColumn::Assign(const TPersistent* Source) {
  TqcGridColumn::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridBandedColumn*>(Source)) FPosition->Assign(s->Position());
}

TqcGridBandedTableView* TqcGridBandedColumn::GridView() const {
  // Null for a column that stands in no view or in one that is not banded; the callers test for
  // it.
  return dynamic_cast<TqcGridBandedTableView*>(TqcCustomGridTableItem::GridView());
}

TqcGridBandedColumnOptions* TqcGridBandedColumn::Options() const {
  return static_cast<TqcGridBandedColumnOptions*>(TqcCustomGridTableItem::Options());
}

TqcGridBandedColumnStyles* TqcGridBandedColumn::Styles() const {
  return static_cast<TqcGridBandedColumnStyles*>(TqcCustomGridTableItem::Styles());
}

// Leaves the band out on purpose: rows list their visible columns by this test, and they would all
// look empty as soon as their band is hidden. GetActuallyVisible below adds the band.
bool TqcGridBandedColumn::IsVisibleInRow() { return TqcGridColumn::GetActuallyVisible(); }

bool TqcGridBandedColumn::GetActuallyVisible() {
  TqcGridBand* band = Band();
  return band && band->Visible() && TqcGridColumn::GetActuallyVisible();
}

bool TqcGridBandedColumn::CanScroll() {
  TqcGridBand* band = Band();
  // Only unfixed bands scroll; a column without a band does not either.
  return band && band->FixedKind() == fkNone;
}

bool TqcGridBandedColumn::CanVertSize() {
  TqcGridBandedTableView* view = GridView();
  return view && view->OptionsCustomize()->ColumnVertSizing() && Options()->VertSizing();
}

bool TqcGridBandedColumn::IsInBottomLine() const {
  TqcGridBandRow* row = FPosition->Row();
  return row && row->IsLast();
}

bool TqcGridBandedColumn::IsLeftmostInRow() const { return FPosition->VisibleColIndex() == 0; }

bool TqcGridBandedColumn::IsRightmostInRow() const {
  TqcGridBandRow* row = FPosition->Row();
  return row && row->VisibleCount() > 0 && FPosition->VisibleColIndex() == row->VisibleCount() - 1;
}

bool TqcGridBandedColumn::IsInViewBottomRow() const {
  TqcGridBandRow* row = FPosition->Row();
  TqcGridBands* bands = Band() ? Band()->Bands() : nullptr;
  // The last row of a short band need not be the view's last. If one band has 3 visible rows and
  // another has 1, the second band's row 0 is its bottom line, but the view's bottom row is 2.
  // IsInBottomLine comes first because it also makes sure that row is not null.
  return IsInBottomLine() && bands && row->VisibleIndex() == bands->VisibleRowCount() - 1;
}

// Band() needs no test of its own: a place of 0 means the column stands in a row, and thus in a
// band.
bool TqcGridBandedColumn::IsLeftmostInView() const { return IsLeftmostInRow() && Band()->IsFirst(); }

bool TqcGridBandedColumn::IsRightmostInView() const { return IsRightmostInRow() && Band()->IsLast(); }

void TqcGridBandedColumn::ForceWidth(int Value) {
  TqcGridBandedTableView* view = GridView();
  TqcGridBandRow* row = FPosition->Row();
  IqcGridBandedLayout* layout = view ? view->BandedLayout() : nullptr;
  // Without a live view, a row or a layout there are no shown widths to keep, and just the
  // column's own width is set.
  if (!Live(view) || !row || !layout) {
    TqcGridColumn::ForceWidth(Value);
    return;
  }
  // the other columns of the row keep what they show
  TqcGridViewWatch watch(view);
  TViewUpdate update(view);
  std::vector<TqcGridBandedColumn*> columns;
  // A copy of the row's visible columns, because that list is rebuilt at each refresh and a width
  // change can bring one about.
  for (int i = 0; i < row->VisibleCount(); ++i) columns.push_back(row->VisibleItems(i));
  for (TqcGridBandedColumn* column : columns) {
    if (watch.Gone()) return;
    if (column != this) column->SetWidth(layout->ColumnWidth(column));
  }
  TqcGridColumn::ForceWidth(Value);
}

TqcCustomGridTableItemOptionsClass TqcGridBandedColumn::GetOptionsClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemOptions* {
    return new TqcGridBandedColumnOptions(AItem);
  };
}

TqcCustomGridTableItemStylesClass TqcGridBandedColumn::GetStylesClass() {
  return [](TqcCustomGridTableItem* AItem) -> TqcCustomGridTableItemStyles* {
    return new TqcGridBandedColumnStyles(AItem);
  };
}

namespace qcGridBandedTableViewDetail {

// Tells which base handles a stored name: the column knows these two, the item takes the rest.
// Reading and writing share the test, so a value goes back to the class it came from.
bool IsColumnStoredName(const String& AName) { return AName == "GroupIndex" || AName == "Width"; }

}  // namespace qcGridBandedTableViewDetail

// The item's names (its caption, visibility, place and sorting), the column's
// and the position's: a banded layout keeps where every column stands.
bool TqcGridBandedColumn::GetStoredProperties(TStrings* AProperties) {
  TqcCustomGridTableItem::GetStoredProperties(AProperties);
  TqcGridColumn::GetStoredProperties(AProperties);
  for (const char* name : {"BandIndex", "ColIndex", "RowIndex", "LineCount"}) AddName(AProperties, name);
  return true;
}

void TqcGridBandedColumn::GetStoredPropertyValue(const String& AName, Variant& AValue) {
  if (AName == "BandIndex")
    AValue = Variant(FPosition->BandIndex());
  else if (AName == "ColIndex")
    AValue = Variant(FPosition->ColIndex());
  else if (AName == "RowIndex")
    AValue = Variant(FPosition->RowIndex());
  else if (AName == "LineCount")
    AValue = Variant(FPosition->LineCount());
  else if (IsColumnStoredName(AName))
    TqcGridColumn::GetStoredPropertyValue(AName, AValue);
  else
    TqcCustomGridTableItem::GetStoredPropertyValue(AName, AValue);
}

void TqcGridBandedColumn::SetStoredPropertyValue(const String& AName, const Variant& AValue) {
  bool isPosition = AName == "BandIndex" || AName == "ColIndex" || AName == "RowIndex";
  if (!isPosition && AName != "LineCount") {
    if (IsColumnStoredName(AName))
      TqcGridColumn::SetStoredPropertyValue(AName, AValue);
    else
      TqcCustomGridTableItem::SetStoredPropertyValue(AName, AValue);
    return;
  }
  int value = 0;
  // A value that does not read as a whole number is ignored, and the column keeps what it has.
  if (!qcGridStoredInt(AValue, value)) return;
  if (AName == "LineCount") {
    FPosition->SetLineCount(value);
    return;
  }
  // while the view is being restored the places wait for the view to put
  // every column back in order; otherwise they take effect at once
  TqcGridBandedTableView* view = GridView();
  if (view && (view->ComponentState() & (csUpdating | csLoading))) {
    // Read, change one, write back: the two numbers not named now keep what was noted before. A
    // layout that holds only BandIndex thus leaves row and place as Updating saved them.
    int band = FPosition->StoredBandIndex(), row = FPosition->StoredRowIndex(), col = FPosition->StoredColIndex();
    if (AName == "BandIndex")
      band = value;
    else if (AName == "RowIndex")
      row = value;
    else
      col = value;
    FPosition->SetStoredValues(band, row, col);
    return;
  }
  if (AName == "BandIndex")
    FPosition->SetBandIndex(value);
  else if (AName == "RowIndex")
    FPosition->SetRowIndex(value);
  else
    FPosition->SetColIndex(value);
}

void TqcGridBandedColumn::VisibilityChanged() {
  // The rows list their visible columns, so those lists are rebuilt as soon as one appears or
  // goes.
  if (TqcGridBand* band = Band()) band->Rows()->RefreshVisible(true);
}

// ---------------------------------------------------------------- option groups

const TClassInfo& TqcGridBandedTableOptionsCustomize::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableOptionsCustomize;
    TPublisher<C> p;
    p.Bool("BandHiding", &C::BandHiding, &C::SetBandHiding, 0);
    p.Bool("BandMoving", &C::BandMoving, &C::SetBandMoving, 1);
    p.Bool("BandSizing", &C::BandSizing, &C::SetBandSizing, 1);
    p.Bool("ColumnVertSizing", &C::ColumnVertSizing, &C::SetColumnVertSizing, 1);
    return p.Build("TqcGridBandedTableOptionsCustomize", &TqcGridTableOptionsCustomize::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedTableOptionsCustomize::Assign(const TPersistent* Source) {
  // The banded options are taken only from a banded source, the table's own from whatever the base
  // accepts.
  if (auto* s = dynamic_cast<const TqcGridBandedTableOptionsCustomize*>(Source)) {
    SetBandHiding(s->BandHiding());
    SetBandMoving(s->BandMoving());
    SetBandSizing(s->BandSizing());
    SetColumnVertSizing(s->ColumnVertSizing());
  }
  TqcGridTableOptionsCustomize::Assign(Source);
}

void TqcGridBandedTableOptionsCustomize::SetColumnVertSizing(bool Value) {
  if (qcGridStoreChanged(FColumnVertSizing, Value))
    if (TqcCustomGridView* view = GridView(); Live(view)) view->LayoutChanged();
}

const TClassInfo& TqcGridBandedTableOptionsView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableOptionsView;
    TPublisher<C> p;
    p.Bool("BandHeaderEndEllipsis", &C::BandHeaderEndEllipsis, &C::SetBandHeaderEndEllipsis, 0);
    p.Int("BandHeaderHeight", &C::BandHeaderHeight, &C::SetBandHeaderHeight, 0);
    p.Int("BandHeaderLineCount", &C::BandHeaderLineCount, &C::SetBandHeaderLineCount, 1);
    p.Bool("BandHeaders", &C::BandHeaders, &C::SetBandHeaders, 1);
    p.Int("FixedBandSeparatorColor", &C::FixedBandSeparatorColor, &C::SetFixedBandSeparatorColor, clDefault);
    p.Int("FixedBandSeparatorWidth", &C::FixedBandSeparatorWidth, &C::SetFixedBandSeparatorWidth, 2);
    return p.Build("TqcGridBandedTableOptionsView", &TqcGridTableOptionsView::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedTableOptionsView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridBandedTableOptionsView*>(Source)) {
    SetBandHeaderEndEllipsis(s->BandHeaderEndEllipsis());
    SetBandHeaderHeight(s->BandHeaderHeight());
    SetBandHeaderLineCount(s->BandHeaderLineCount());
    SetBandHeaders(s->BandHeaders());
    SetFixedBandSeparatorColor(s->FixedBandSeparatorColor());
    SetFixedBandSeparatorWidth(s->FixedBandSeparatorWidth());
  }
  TqcGridTableOptionsView::Assign(Source);
}

void TqcGridBandedTableOptionsView::Layout() {
  // For options that change how things look or are placed; Size below is for those that change a
  // measure, such as the header height or the separator width. Both leave a view alone that is not
  // live.
  if (TqcCustomGridView* view = GridView(); Live(view)) view->LayoutChanged();
}

void TqcGridBandedTableOptionsView::Size() {
  if (TqcCustomGridView* view = GridView(); Live(view)) view->SizeChanged();
}

void TqcGridBandedTableOptionsView::SetBandHeaderEndEllipsis(bool Value) {
  if (qcGridStoreChanged(FBandHeaderEndEllipsis, Value)) Layout();
}

void TqcGridBandedTableOptionsView::SetBandHeaderHeight(int Value) {
  if (qcGridStoreChanged(FBandHeaderHeight, qcGridClampSize(Value))) Size();
}

void TqcGridBandedTableOptionsView::SetBandHeaderLineCount(int Value) {
  // Held between 1 and the common maximum, so a band header always has room for a line.
  if (qcGridStoreChanged(FBandHeaderLineCount, std::clamp(Value, 1, qcGridMaxLineCount))) Size();
}

void TqcGridBandedTableOptionsView::SetBandHeaders(bool Value) {
  if (qcGridStoreChanged(FBandHeaders, Value)) Layout();
}

void TqcGridBandedTableOptionsView::SetFixedBandSeparatorColor(TColor Value) {
  if (qcGridStoreChanged(FFixedBandSeparatorColor, Value)) Layout();
}

void TqcGridBandedTableOptionsView::SetFixedBandSeparatorWidth(int Value) {
  if (qcGridStoreChanged(FFixedBandSeparatorWidth, qcGridClampSize(Value))) Size();
}

TColor TqcGridBandedTableOptionsView::GetFixedBandSeparatorColor() const {
  // The default is resolved at each reading and not stored, so it follows a change of the grid's
  // look and feel.
  return FFixedBandSeparatorColor == clDefault ? PainterOf(GridView())->DefaultGridLineColor() : FFixedBandSeparatorColor;
}

// ---------------------------------------------------------------- styles and bitmaps

const TClassInfo& TqcGridBandedTableViewStyles::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableViewStyles;
    TPublisher<C> p;
    p.Obj("BandBackground", &C::BandBackground, &C::SetBandBackground, &TqcStyle::StaticClassInfo());
    p.Obj("BandHeader", &C::BandHeader, &C::SetBandHeader, &TqcStyle::StaticClassInfo());
    return p.Build("TqcGridBandedTableViewStyles", &TqcGridTableViewStyles::StaticClassInfo());
  }();
  return info;
}

void TqcGridBandedTableViewStyles::Assign(const TPersistent* Source) {
  TqcGridTableViewStyles::Assign(Source);
  if (auto* s = dynamic_cast<const TqcGridBandedTableViewStyles*>(Source)) OnGetBandHeaderStyle = s->OnGetBandHeaderStyle;
}

TqcGridBandedTableView* TqcGridBandedTableViewStyles::GridView() const {
  return dynamic_cast<TqcGridBandedTableView*>(TqcCustomGridViewStyles::GridView());
}

void TqcGridBandedTableViewStyles::GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams) {
  switch (AIndex) {
    case vsBandBackground:
      // A band's background looks like content that belongs to no record, so parts without cells
      // match the rows.
      TqcGridTableViewStyles::GetDefaultViewParams(vsContent, nullptr, AParams);
      break;
    case vsBandHeader: {
      // Starts from the view's background parameters and replaces only the two colours, so the
      // font stays the view's.
      TqcGridTableViewStyles::GetDefaultViewParams(vsBackground, nullptr, AParams);
      TqcLookAndFeelPainterClass painter = PainterOf(TqcCustomGridViewStyles::GridView());
      AParams.Color = painter->DefaultHeaderColor();
      AParams.TextColor = painter->DefaultHeaderTextColor();
      break;
    }
    default:
      TqcGridTableViewStyles::GetDefaultViewParams(AIndex, AData, AParams);
      break;
  }
}

void TqcGridBandedTableViewStyles::GetBandHeaderParams(TqcGridBand* ABand, TqcViewParams& AParams) {
  TqcStyle* style = nullptr;
  if (OnGetBandHeaderStyle) OnGetBandHeaderStyle(GridView(), ABand, style);
  // The band travels as the data of the request, beside the style a handler may have chosen for
  // it.
  TqcCustomGridTableViewStyles::GetViewParams(vsBandHeader, ABand, style, AParams);
}

const TClassInfo& TqcGridBandedTableViewStyleSheet::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableViewStyleSheet;
    TPublisher<C> p;
    p.Obj("Styles", [](const C& c) { return const_cast<C&>(c).Styles(); },
          [](C& c, TObject* v) { c.SetStyles(dynamic_cast<TqcCustomStyles*>(v)); },
          &TqcGridBandedTableViewStyles::StaticClassInfo());
    return p.Build("TqcGridBandedTableViewStyleSheet", &TqcCustomStyleSheet::StaticClassInfo());
  }();
  return info;
}

TqcCustomStylesClass TqcGridBandedTableViewStyleSheet::GetStylesClass() const {
  return qcStylesClass<TqcGridBandedTableViewStyles>();
}

const TClassInfo& TqcGridBandedTableBackgroundBitmaps::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableBackgroundBitmaps;
    TPublisher<C> p;
    p.Obj("BandBackground", &C::BandBackground,
          [](C& c, TObject* v) { c.SetBandBackground(dynamic_cast<TBitmap*>(v)); }, &TBitmap::StaticClassInfo());
    p.Obj("BandHeader", &C::BandHeader, [](C& c, TObject* v) { c.SetBandHeader(dynamic_cast<TBitmap*>(v)); },
          &TBitmap::StaticClassInfo());
    return p.Build("TqcGridBandedTableBackgroundBitmaps", &TqcGridTableBackgroundBitmaps::StaticClassInfo());
  }();
  return info;
}

int TqcGridBandedTableBackgroundBitmaps::StyleIndexOf(int ABitmapIndex) {
  switch (ABitmapIndex) {
    case bbBandBackground: return vsBandBackground;
    case bbBandHeader: return vsBandHeader;
    default: return TqcGridTableBackgroundBitmaps::StyleIndexOf(ABitmapIndex);
  }
}

// ---------------------------------------------------------------- the view

const TClassInfo& TqcGridBandedTableView::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TqcGridBandedTableView;
    TPublisher<C> p;
    p.Obj("Bands", &C::Bands, [](C& c, TObject* v) { c.SetBands(dynamic_cast<TqcGridBands*>(v)); },
          &TqcGridBands::StaticClassInfo());
    p.Obj("BackgroundBitmaps", &C::BackgroundBitmaps, nullptr, &TqcGridBandedTableBackgroundBitmaps::StaticClassInfo());
    p.Obj("OptionsCustomize", &C::OptionsCustomize, nullptr, &TqcGridBandedTableOptionsCustomize::StaticClassInfo());
    p.Obj("OptionsView", &C::OptionsView, nullptr, &TqcGridBandedTableOptionsView::StaticClassInfo());
    p.Obj("Styles", &C::Styles, nullptr, &TqcGridBandedTableViewStyles::StaticClassInfo());
    return p.Build("TqcGridBandedTableView", &TqcGridTableView::StaticClassInfo());
  }();
  return info;
}

TqcGridBandedTableView::TqcGridBandedTableView(TComponent* AOwner) : TqcGridTableView(AOwner) {
  // Made after the base constructor has run, so calls that come during it find FBands null; that
  // is why AddItem, CanSizeDataRows and RefreshVisibleItemsList test the pointer.
  FBands.reset(CreateBands());
  // a view new in the designer shows a band at once
  if (AOwner && (AOwner->ComponentState() & csDesigning)) FBands->Add();
}

TqcGridBandedTableView::~TqcGridBandedTableView() {
  // the customization form lists bands: it goes before them
  if (auto* controller = dynamic_cast<TqcGridTableController*>(Controller())) {
    // The handler is dropped first, so closing the form does not call into user code from a view
    // half destroyed.
    OnCustomization = nullptr;
    controller->SetCustomization(false);
  }
  // The columns are let go while the bands still exist. The base destroys the columns later, and
  // by then none points to a band that is gone.
  for (int i = 0; i < FBands->Count(); ++i) FBands->Items(i)->DetachColumns(true);
  FBands.reset();
}

TqcGridBands* TqcGridBandedTableView::CreateBands() { return new TqcGridBands(this); }

void TqcGridBandedTableView::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TqcGridBandedTableView*>(Source)) {
    TViewUpdate update(this);
    // Bands before everything else: the columns that the base assigns name their band by index,
    // and an index without a band would leave them in none.
    SetBands(s->Bands());
    OnBandPosChanged = s->OnBandPosChanged;
    OnBandSizeChanged = s->OnBandSizeChanged;
    OnCustomDrawBandHeader = s->OnCustomDrawBandHeader;
    TqcGridTableView::Assign(Source);
    return;
  }
  TqcGridTableView::Assign(Source);
}

void TqcGridBandedTableView::SetBands(const TqcGridBands* Value) {
  // Assigning the view's own collection to itself is skipped, since a collection is emptied before
  // it is filled.
  if (Value && Value != FBands.get()) FBands->Assign(Value);
}

// ---- layout and painter classes

TqcCustomGridViewInfoClass TqcGridBandedTableView::GetViewInfoClass() { return qcViewHandlerClass<TqcGridBandedTableViewInfo>(); }
TqcCustomGridPainterClass TqcGridBandedTableView::GetPainterClass() { return qcViewHandlerClass<TqcGridBandedTablePainter>(); }

// ---- the other classes

TqcCustomGridControllerClass TqcGridBandedTableView::GetControllerClass() {
  return qcViewHandlerClass<TqcGridBandedTableController>();
}
TqcCustomGridOptionsClass TqcGridBandedTableView::GetBackgroundBitmapsClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridBandedTableBackgroundBitmaps(V); };
}
TqcCustomGridOptionsClass TqcGridBandedTableView::GetOptionsCustomizeClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridBandedTableOptionsCustomize(V); };
}
TqcCustomGridOptionsClass TqcGridBandedTableView::GetOptionsViewClass() {
  return [](TqcCustomGridView* V) -> TqcCustomGridOptions* { return new TqcGridBandedTableOptionsView(V); };
}
TqcCustomStylesClass TqcGridBandedTableView::GetStylesClass() { return qcStylesClass<TqcGridBandedTableViewStyles>(); }
// Makes each item of the view a banded column, which the static casts in Columns, VisibleColumns
// and CreateColumn count on.
TqcCustomGridTableItemClass TqcGridBandedTableView::GetItemClass() { return qcGridTableItemClass<TqcGridBandedColumn>(); }

TqcGridBandedColumn* TqcGridBandedTableView::Columns(int AIndex) const {
  return static_cast<TqcGridBandedColumn*>(Items(AIndex));
}
TqcGridBandedColumn* TqcGridBandedTableView::VisibleColumns(int AIndex) const {
  return static_cast<TqcGridBandedColumn*>(VisibleItems(AIndex));
}
TqcGridBandedColumn* TqcGridBandedTableView::CreateColumn() { return static_cast<TqcGridBandedColumn*>(CreateItem()); }

TqcGridBandedTableBackgroundBitmaps* TqcGridBandedTableView::BackgroundBitmaps() const {
  return static_cast<TqcGridBandedTableBackgroundBitmaps*>(TqcCustomGridView::BackgroundBitmaps());
}
TqcGridBandedTableOptionsCustomize* TqcGridBandedTableView::OptionsCustomize() const {
  return static_cast<TqcGridBandedTableOptionsCustomize*>(TqcCustomGridTableView::OptionsCustomize());
}
TqcGridBandedTableOptionsView* TqcGridBandedTableView::OptionsView() const {
  return static_cast<TqcGridBandedTableOptionsView*>(TqcCustomGridTableView::OptionsView());
}
TqcGridBandedTableViewStyles* TqcGridBandedTableView::Styles() const {
  return static_cast<TqcGridBandedTableViewStyles*>(TqcCustomGridTableView::Styles());
}
IqcGridBandedLayout* TqcGridBandedTableView::BandedLayout() const {
  // Null while the layout does not exist or is of another kind; the users of the result test for
  // that.
  return dynamic_cast<IqcGridBandedLayout*>(TqcCustomGridView::ViewInfo());
}

TqcGridBand* TqcGridBandedTableView::SizingBand() const {
  // The state is kept in the controller, and the view only passes it on. Without a banded
  // controller no band is being sized; the two getters below work alike.
  auto* controller = dynamic_cast<TqcGridBandedTableController*>(Controller());
  return controller ? controller->SizingBand() : nullptr;
}
TqcGridBandedColumn* TqcGridBandedTableView::VertSizingColumn() const {
  auto* controller = dynamic_cast<TqcGridBandedTableController*>(Controller());
  return controller ? controller->VertSizingColumn() : nullptr;
}
TqcGridBand* TqcGridBandedTableView::PressedBand() const {
  auto* controller = dynamic_cast<TqcGridBandedTableController*>(Controller());
  return controller ? controller->PressedBand() : nullptr;
}

// ---- the model's reactions

bool TqcGridBandedTableView::CanSizeDataRows() {
  // Rows can be sized only while the bands show a single line: one band with two rows, or a column
  // two lines high, is enough to rule it out.
  return TqcGridTableView::CanSizeDataRows() && (!FBands || FBands->VisibleLineCount() <= 1);
}

void TqcGridBandedTableView::AddItem(TqcCustomGridTableItem* AItem) {
  TqcGridTableView::AddItem(AItem);
  auto* column = dynamic_cast<TqcGridBandedColumn*>(AItem);
  // a column added outside loading goes into the first visible band
  if (!column || column->Band() || IsLoading() || column->IsLoading() || IsDestroying()) return;
  // A column that is loading is left alone above because its stored BandIndex will place it. If no
  // band is visible, the new column stays without one and is not shown.
  if (FBands && FBands->VisibleCount() > 0) column->Position()->SetBandIndex(FBands->VisibleItems(0)->Index());
}

void TqcGridBandedTableView::RemoveItem(TqcCustomGridTableItem* AItem) {
  if (auto* column = dynamic_cast<TqcGridBandedColumn*>(AItem); column && column->Band()) {
    if (Live(this))
      column->Position()->SetBandIndex(-1);
    else if (TqcGridBand* band = column->Band())
      band->DetachColumns(true);
  }
  // Called last, so that the column still belongs to the view while its band lets go of it.
  TqcGridTableView::RemoveItem(AItem);
}

void TqcGridBandedTableView::RefreshVisibleItemsList() {
  // grouping may hide columns too: each row takes its visible columns again
  if (FBands)
    for (int i = 0; i < FBands->Count(); ++i) FBands->Items(i)->Rows()->RefreshVisible(true);
  // The order of columns is read from the rows' visible lists, so those have to be current before
  // the base builds its list.
  TqcGridTableView::RefreshVisibleItemsList();
}

void TqcGridBandedTableView::ItemVisibilityChanged(TqcCustomGridTableItem* AItem, bool Value) {
  // The row takes the change in before the base spreads the news, so handlers find rows that
  // already match.
  if (auto* column = dynamic_cast<TqcGridBandedColumn*>(AItem)) column->VisibilityChanged();
  TqcGridTableView::ItemVisibilityChanged(AItem, Value);
}

// Orders the view's columns: fixed left, fixed right, unfixed, and last those without a band. Two
// columns without a band count as equal, and the stable sort leaves them as they were.
bool TqcGridBandedTableView::VisibleColumnBefore(TqcCustomGridTableItem* A, TqcCustomGridTableItem* B) {
  auto* a = static_cast<TqcGridBandedColumn*>(A);
  auto* b = static_cast<TqcGridBandedColumn*>(B);
  TqcGridBand* bandA = a->Band();
  TqcGridBand* bandB = b->Band();
  if (!bandA || !bandB) return bandA != nullptr && bandB == nullptr;
  TqcGridBandFixedKind kindA = bandA->FixedKind(), kindB = bandB->FixedKind();
  if (kindA != kindB) {
    if (kindA == fkNone) return false;
    if (kindB == fkNone) return true;
    // Both are fixed here, on different sides, and the left one goes first. Bands shown as left,
    // unfixed, right are thus listed as left, right, unfixed.
    return kindA == fkLeft;
  }
  // Compared from the left until two differ: band, row and place 1, 0, 2 come before 1, 1, 0,
  // since the row decides. The item's index settles ties, for instance between columns that stand
  // in no visible row.
  int keysA[] = {bandA->VisibleIndex(), a->Position()->VisibleRowIndex(), a->Position()->VisibleColIndex(), a->Index()};
  int keysB[] = {bandB->VisibleIndex(), b->Position()->VisibleRowIndex(), b->Position()->VisibleColIndex(), b->Index()};
  return std::lexicographical_compare(std::begin(keysA), std::end(keysA), std::begin(keysB), std::end(keysB));
}

void TqcGridBandedTableView::SortVisibleItems(std::vector<TqcCustomGridTableItem*>& AItems) {
  // every item of the view is a banded column (the view's item class)
  std::stable_sort(AItems.begin(), AItems.end(), &TqcGridBandedTableView::VisibleColumnBefore);
}

void TqcGridBandedTableView::Updating() {
  TqcGridTableView::Updating();
  // Noted before new values come in. The setters then overwrite what the data names, and Updated
  // puts the columns back from the mixture.
  for (int i = 0; i < ColumnCount(); ++i) Columns(i)->Position()->SaveStoredValues();
}

void TqcGridBandedTableView::Updated() {
  try {
    TViewUpdate update(Live(this) ? this : nullptr);
    for (int i = 0; i < ColumnCount(); ++i) {
      TqcGridBandedColumnPosition* position = Columns(i)->Position();
      // Every column gets its band before one gets its row, because RestoreColumnPositions sorts
      // by the band a column is really in.
      position->SetBandIndex(position->StoredBandIndex());
    }
    RestoreColumnPositions();
  } catch (...) {
    // The base has to hear of the end even after an error, as its Updating was called.
    TqcGridTableView::Updated();
    throw;
  }
  TqcGridTableView::Updated();
}

void TqcGridBandedTableView::DoLoaded() {
  TqcGridTableView::DoLoaded();
  // Only now do the columns and bands stand complete, so the rows and places noted during loading
  // can be applied.
  RestoreColumnPositions();
}

void TqcGridBandedTableView::RestoreColumnPositions() {
  // Setting the places runs refreshes and handlers that may lead back here; the flag turns such an
  // inner call away. It is cleared on the error path as well.
  if (FRestoringPositions) return;
  FRestoringPositions = true;
  std::vector<TqcGridBandedColumn*> columns;
  for (int i = 0; i < ColumnCount(); ++i) columns.push_back(Columns(i));
  // rows are filled in ascending order, so indexes come back as stored
  std::stable_sort(columns.begin(), columns.end(), [](TqcGridBandedColumn* A, TqcGridBandedColumn* B) {
    const TqcGridBandedColumnPosition* a = A->Position();
    const TqcGridBandedColumnPosition* b = B->Position();
    // Ascending order is needed because rows cannot have gaps. With A at row 0, place 0, B at 0, 1
    // and C at 1, 0, A opens row 0, B joins its end and C opens row 1. Were C first in an empty
    // band, its row 1 would be cut to 0.
    int keysA[] = {a->BandIndex(), a->StoredRowIndex(), a->StoredColIndex()};
    int keysB[] = {b->BandIndex(), b->StoredRowIndex(), b->StoredColIndex()};
    return std::lexicographical_compare(std::begin(keysA), std::end(keysA), std::begin(keysB), std::end(keysB));
  });
  try {
    TViewUpdate update(Live(this) ? this : nullptr);
    for (TqcGridBandedColumn* column : columns) {
      TqcGridBandedColumnPosition* position = column->Position();
      // Lets the two setters below act even if the column still counts as loading or updating. It
      // is taken back right after them and on an error, so later values are held back again.
      position->SetRestoring(true);
      try {
        // A stored -1 is ignored by both setters, and the column stays where it is.
        position->SetRowIndex(position->StoredRowIndex());
        position->SetColIndex(position->StoredColIndex());
      } catch (...) {
        position->SetRestoring(false);
        throw;
      }
      position->SetRestoring(false);
    }
    if (Initialized()) RefreshVisibleItemsList();
  } catch (...) {
    FRestoringPositions = false;
    throw;
  }
  FRestoringPositions = false;
}

void TqcGridBandedTableView::DoLeftPosChanged() {
  // preview rows measured to fit their text get their heights again: with a
  // fixed band the text's width depends on the scrolled part
  TqcGridPreview* preview = Preview();
  if (preview && preview->Active() && preview->AutoHeight() && (FBands->LeftCount() > 0 || FBands->RightCount() > 0))
    SizeChanged();
  TqcGridTableView::DoLeftPosChanged();
}

void TqcGridBandedTableView::DoBandPosChanged(TqcGridBand* ABand) {
  if (OnBandPosChanged) OnBandPosChanged(this, ABand);
}

void TqcGridBandedTableView::DoBandSizeChanged(TqcGridBand* ABand) {
  if (OnBandSizeChanged) OnBandSizeChanged(this, ABand);
}

bool TqcGridBandedTableView::DoCustomDrawBandHeader(TqcCanvas* ACanvas, TqcGridBandHeaderViewInfo* AViewInfo) {
  bool done = false;
  if (OnCustomDrawBandHeader) OnCustomDrawBandHeader(this, ACanvas, AViewInfo, done);
  // True only if a handler says so; without one the header painter draws the header itself.
  return done;
}

void TqcGridBandedTableView::GetStoredChildren(std::vector<TqcGridStoredChild>& AChildren) {
  // the bands come before the columns that name them
  AChildren.push_back({FBands->GetStoredObjectName(), FBands.get()});
  TqcGridTableView::GetStoredChildren(AChildren);
}

TObject* TqcGridBandedTableView::CreateStoredChild(const String& AObjectName, const String& AClassName) {
  // The view owns one collection for its whole life, so the stored entry is answered with that one
  // and nothing is created.
  if (AObjectName == FBands->GetStoredObjectName() && AClassName == FBands->ClassName()) return FBands.get();
  return TqcGridTableView::CreateStoredChild(AObjectName, AClassName);
}

// ---------------------------------------------------------------- operation helper

const TClassInfo* TqcGridBandedTableViewOperationHelper::GetViewClass() {
  return &TqcGridBandedTableView::StaticClassInfo();
}

void TqcGridBandedTableViewOperationHelper::RegisterOperations() {
  // One function serves both directions: IsSet writes the value into the option, otherwise the
  // option is read into Value. Views of another kind are passed over.
  RegisterOperation(qcGridOpBandHeaders, [](TqcShowingGridOperationHelperParameters& P) {
    auto* view = dynamic_cast<TqcGridBandedTableView*>(P.View);
    if (!view) return;
    if (P.IsSet)
      view->OptionsView()->SetBandHeaders(P.Value);
    else
      P.Value = view->OptionsView()->BandHeaders();
  });
  TqcGridTableViewOperationHelper::RegisterOperations();
}

// ---------------------------------------------------------------- registration

void qcInitializeGridBandedTableView() {
  qcGridRegisteredViews()->Register("TqcGridBandedTableView", &TqcGridBandedTableView::StaticClassInfo, "Banded Table");
  // Registered by name so that a stream can make these objects from the class names it holds.
  RegisterClass("TqcGridBandedTableView", &TqcGridBandedTableView::StaticClassInfo);
  RegisterClass("TqcGridBandedColumn", &TqcGridBandedColumn::StaticClassInfo);
  RegisterClass("TqcGridBandedTableViewStyleSheet", &TqcGridBandedTableViewStyleSheet::StaticClassInfo);
  qcRegisterGridViewOperationHelper(qcGridViewOperationHelperClass<TqcGridBandedTableViewOperationHelper>());
  qcInitializeGridBandedTableController();
}

void qcFinalizeGridBandedTableView() {
  // Takes back the view's entry and the helper, which is found again by the class function it was
  // registered with.
  qcGridRegisteredViews()->Unregister("TqcGridBandedTableView", &TqcGridBandedTableView::StaticClassInfo);
  qcUnregisterGridViewOperationHelper(&TqcGridBandedTableViewOperationHelper::GetViewClass);
}
