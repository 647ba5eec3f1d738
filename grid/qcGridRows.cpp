/*
 * Lays out, hit tests and paints the rows of a table view: data rows with an optional preview, the
 * new-item row, group rows and master rows with their details. The rows object walks the records
 * from the top one, asks each row for its height and then places it, and the row places its cells
 * inside the bounds it got. Painters and hit tests read those bounds, so layout has to come first.
 * On a scroll, rows that stay are moved rather than laid out again. Measured heights are kept for
 * one layout in the rows object, and per record in the view's cache.
 */
#include "grid/qcGridRows.h"

#include <algorithm>

#include "editors/qcEditViewInfo.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableViewController.h"

namespace qcGridRowsDetail {
// Heights and widths stay within what a layout can add up.
constexpr int kMaxExtent = 100000;
// Cuts a value to the range 0 to kMaxExtent: -5 gives 0 and 250000 gives 100000. Heights from
// options pass through here, so a negative setting acts as none.
int Clamp(int AValue) { return std::clamp(AValue, 0, kMaxExtent); }

// Fills R with the view's background bitmap when one is given, else with AColor.
void Fill(TqcCanvas* ACanvas, const TRect& R, TBitmap* ABitmap, TColor AColor) {
  if (R.IsEmpty()) return;
  if (ABitmap && !ABitmap->Empty())
    ACanvas->FillRectWithBitmap(R, ABitmap);
  else
    ACanvas->FillRect(R, AColor);
}

// The colours of the group rows of a level (the indent left of deeper rows too).
TqcViewParams GroupParams(TqcCustomGridViewCellViewInfo* ACell, TqcCustomGridRecord* ARecord, int ALevel) {
  // The painter's defaults go in first, then the view's options may replace them. clDefault coming
  // back means no colour was chosen, so the default is put in again. ARecord may be null, as it is
  // when the indent of a deeper row is painted; the level alone then picks the look.
  TqcViewParams params;
  params.Color = ACell->LookAndFeelPainter()->DefaultGroupColor();
  params.TextColor = ACell->LookAndFeelPainter()->DefaultGroupTextColor();
  params.Font = ACell->GetControl() ? &ACell->GetControl()->Font() : nullptr;
  qcGridRowsOptions(ACell->GridView())->GetGroupParams(ARecord, ALevel, params);
  if (params.Color == clDefault) params.Color = ACell->LookAndFeelPainter()->DefaultGroupColor();
  if (params.TextColor == clDefault) params.TextColor = ACell->LookAndFeelPainter()->DefaultGroupTextColor();
  return params;
}

// clDefault is the mark for a colour left unset; it has to be replaced before it reaches a fill.
TColor OrDefault(TColor AColor, TColor ADefault) { return AColor == clDefault ? ADefault : AColor; }

// Makes the factory that a GetPainterClass returns. The painter comes from new, so whoever calls
// the factory receives an object to be deleted.
template <class T>
TqcCustomGridCellPainterClass PainterOf() {
  return [](TqcCanvas* C, TqcCustomGridCellViewInfo* V) -> TqcCustomGridCellPainter* { return new T(C, V); };
}
}  // namespace qcGridRowsDetail

// ---------------------------------------------------------------- the per-record cache

void TqcGridTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  // Clearing the flag is enough: the stored height is read only while the flag is set. The preview
  // height goes even when AKeepMaster is true.
  TqcCustomGridTableViewInfoCacheItem::UnassignValues(AKeepMaster);
  FIsPreviewHeightAssigned = false;
}

void TqcGridMasterTableViewInfoCacheItem::UnassignValues(bool AKeepMaster) {
  TqcGridTableViewInfoCacheItem::UnassignValues(AKeepMaster);
  // With AKeepMaster the sizes of the details site survive, so a layout after a change to the rows
  // alone need not measure the details again. The values cleared by the base class are gone by
  // then in both cases.
  if (AKeepMaster) return;
  IsDetailsSiteHeightAssigned = false;
  IsDetailsSiteWidthAssigned = false;
  IsDetailsSiteFullHeightAssigned = false;
}

// ---------------------------------------------------------------- the row base

TqcCustomGridRowViewInfo::TqcCustomGridRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                   TqcCustomGridRecord* ARecord)
    : TqcCustomGridRecordViewInfo(ARecordsViewInfo, ARecord) {}

// Null when there is no records view info; the methods below test for it and fall back to neutral
// sizes.
TqcGridRowsViewInfo* TqcCustomGridRowViewInfo::RowsViewInfo() const {
  TqcCustomGridRecordsViewInfo* records = RecordsViewInfo();
  return records ? records->AsRowsViewInfo() : nullptr;
}

IqcGridTableRowsOptions* TqcCustomGridRowViewInfo::Options() const { return qcGridRowsOptions(GridView()); }

int TqcCustomGridRowViewInfo::Level() const { return GridRecord() ? GridRecord()->Level() : 0; }

bool TqcCustomGridRowViewInfo::AutoHeight() {
  TqcCustomGridTableView* view = TableView();
  return view && view->OptionsView()->CellAutoHeight();
}

int TqcCustomGridRowViewInfo::GetSeparatorWidth() { return qcGridRowsDetail::Clamp(Options()->RowSeparatorWidth()); }

// The height of the group footers standing under this row. The rows object knows it, since it
// depends on where the row lies among its neighbours' groups.
int TqcCustomGridRowViewInfo::FootersHeight() {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  return rows ? qcGridRowsDetail::Clamp(rows->GetRowFootersHeight(this)) : 0;
}

// One step of indent for each level: a row of level 2 with steps of 18 pixels is indented by 36,
// and a row of level 0 by nothing.
int TqcCustomGridRowViewInfo::LevelIndent() {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  int width = rows ? rows->LevelIndentWidth() : 0;
  return qcGridRowsDetail::Clamp(Level() * width);
}

// The right side is held to the row's own, so an indent wider than the row gives a narrower strip
// and not one reaching past it.
TRect TqcCustomGridRowViewInfo::LevelIndentBounds() {
  return TRect(Bounds.Left, Bounds.Top, std::min(Bounds.Right, Bounds.Left + LevelIndent()), Bounds.Bottom);
}

// The row without its indent on the left and its extra height at the bottom. With bounds (0, 100,
// 500, 130), an indent of 20 and an extra height of 2 the content is (20, 100, 500, 128). The min
// and max keep the rectangle from turning inside out when the row is too small.
TRect TqcCustomGridRowViewInfo::ContentBounds() {
  TRect r = Bounds;
  r.Left = std::min(r.Right, r.Left + LevelIndent());
  r.Bottom = std::max(r.Top, r.Bottom - GetExtraHeight());
  return r;
}

// Starts right where the content ends and stops at the row's bottom at the latest. In the example
// above a width of 2 gives (20, 128, 500, 130).
TRect TqcCustomGridRowViewInfo::SeparatorBounds() {
  TRect content = ContentBounds();
  int width = GetSeparatorWidth();
  return TRect(content.Left, content.Bottom, content.Right, std::min(Bounds.Bottom, content.Bottom + width));
}

int TqcCustomGridRowViewInfo::CalculateRecordHeight() {
  // a row never collapses to nothing: paging and scrolling count on it
  int content = std::max(1, CalculateContentHeight());
  return qcGridRowsDetail::Clamp(content + GetExtraHeight());
}

// The base class answers first. An answer of another class than the row's own is passed on
// unchanged; a plain row hit is refined to an indent hit when the point lies left of the content.
TqcCustomGridHitTest* TqcCustomGridRowViewInfo::GetHitTest(const TPoint& P) {
  TqcCustomGridHitTest* hit = TqcCustomGridRecordViewInfo::GetHitTest(P);
  // the expand button answers for itself, wherever it lies
  if (!hit || hit->HitTestClass() != GetHitTestClass()) return hit;
  TRect indent = LevelIndentBounds();
  if (indent.IsEmpty() || !PtInRect(indent, P)) return hit;
  // The hit test object is one shared instance of its class, so InitHitTest has to fill in this
  // row before it is returned.
  TqcCustomGridHitTest* indentHit = TqcCustomGridHitTest::Instance(qcHitTestClass<TqcGridRowLevelIndentHitTest>(), P);
  InitHitTest(indentHit);
  return indentHit;
}

TqcCustomGridCellPainterClass TqcCustomGridRowViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcCustomGridRowPainter>();
}

bool TqcCustomGridRowViewInfo::HasFocusRect() {
  TqcCustomGridRecord* record = GridRecord();
  TqcCustomGridTableView* view = TableView();
  if (!record || !view) return false;
  // rows without a focused cell show the focus on the whole row
  return !record->CanFocusCells() || !view->OptionsSelection()->CellSelect();
}

TRect TqcCustomGridRowViewInfo::GetFocusRectBounds() { return ContentBounds(); }

void TqcCustomGridRowViewInfo::GetViewParams(TqcViewParams& AParams) {
  AParams.Color = LookAndFeelPainter()->DefaultContentColor();
  AParams.TextColor = LookAndFeelPainter()->DefaultContentTextColor();
  AParams.Font = GetControl() ? &GetControl()->Font() : nullptr;
}

// ---------------------------------------------------------------- the rows

TqcGridRowsViewInfo::TqcGridRowsViewInfo(TqcCustomGridTableViewInfo* AGridViewInfo)
    : TqcCustomGridRecordsViewInfo(AGridViewInfo) {}

// The cast holds because the constructor takes no other kind of view info than a table's.
TqcCustomGridTableViewInfo* TqcGridRowsViewInfo::TableViewInfo() const {
  return static_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
}

IqcGridTableRowsOptions* TqcGridRowsViewInfo::Options() const { return qcGridRowsOptions(GridView()); }

// Counts the new-item row, when there is one, as row 0 and moves the records up by one: Rows(3) is
// then Items(2). Items alone never yields the new-item row, so loops that must reach it go through
// here.
TqcCustomGridRowViewInfo* TqcGridRowsViewInfo::Rows(int AIndex) {
  if (FNewItemRow) {
    if (AIndex == 0) return FNewItemRow.get();
    --AIndex;
  }
  TqcCustomGridRecordViewInfo* item = Items(AIndex);
  return item ? item->AsRowViewInfo() : nullptr;
}

// A level's indent is as wide as the expand button's area, so the cells of a master row start one
// such step further right than those of a plain row of the same level.
int TqcGridRowsViewInfo::LevelIndentWidth() const { return TableViewInfo()->ExpandButtonAreaWidth(); }

// Adds the pixel of the horizontal grid line to a content height: 20 becomes 21 with lines and
// stays 20 without. A height that has been through here must not be passed in again, or the line
// would count twice.
int TqcGridRowsViewInfo::AdjustRowHeight(int AHeight) {
  int height = std::max(1, AHeight);
  if (Options()->HorzGridLines()) ++height;
  return qcGridRowsDetail::Clamp(height);
}

// A group row is never lower than the least data row, even when its font is smaller.
int TqcGridRowsViewInfo::AdjustGroupRowHeight(int AHeight) {
  return std::max(AdjustRowHeight(AHeight), MinimumRowHeight());
}

// The height of a data row without a fixed height: the tallest default cell among the columns. It
// is worked out at the first call and kept until BeforeCalculate sets it back to -1, including the
// fallback value used when there is no canvas yet.
int TqcGridRowsViewInfo::MinimumRowHeight() {
  if (FMinimumRowHeight >= 0) return FMinimumRowHeight;
  TqcCustomGridTableView* view = GridView();
  TqcControl* control = GridViewInfo()->Site();
  TqcCanvas* canvas = control ? control->GetActiveCanvas() : nullptr;
  int tallest = 0;
  TFont* font = control ? &control->Font() : nullptr;
  for (const TqcGridRowsColumn& column : Columns) {
    if (!column.Item || !view || !canvas) continue;
    TqcViewParams params;
    view->Styles()->GetContentParams(nullptr, column.Item, params);
    tallest = std::max(tallest, column.Item->GetDefaultCellHeight(canvas, params.Font ? params.Font : font));
  }
  // without columns: a line of the view's font with a pixel of room around it
  if (tallest == 0) tallest = canvas ? canvas->FontHeight(font) + 4 : 20;
  // The grid line is part of the kept value. Without columns, a font height of 16 gives 20, and 21
  // with horizontal lines.
  FMinimumRowHeight = AdjustRowHeight(tallest);
  return FMinimumRowHeight;
}

// A fixed height above zero is taken as it is, with no grid line added; zero or less means
// automatic.
int TqcGridRowsViewInfo::DataRowHeight() {
  int fixed = Options()->DataRowHeight();
  return fixed > 0 ? qcGridRowsDetail::Clamp(fixed) : MinimumRowHeight();
}

// A fixed height wins over the measured one and is not cached. The measured one is a general
// figure, taken with no record and level 0; a group row with automatic height measures its own
// cell instead.
int TqcGridRowsViewInfo::GroupRowHeight() {
  int fixed = Options()->GroupRowHeight();
  if (fixed > 0) return qcGridRowsDetail::Clamp(fixed);
  if (FGroupRowHeight >= 0) return FGroupRowHeight;
  TqcControl* control = GridViewInfo()->Site();
  TqcCanvas* canvas = control ? control->GetActiveCanvas() : nullptr;
  TqcViewParams params;
  params.Font = control ? &control->Font() : nullptr;
  Options()->GetGroupParams(nullptr, 0, params);
  int text = canvas ? canvas->FontHeight(params.Font) + 4 : 20;
  FGroupRowHeight = AdjustGroupRowHeight(text);
  return FGroupRowHeight;
}

// Cuts a column's extent to the cells' part of a row, and gives an empty rectangle for a bad index
// or a column that is out of sight. A column at 10 that is 100 wide, with cells starting at 30,
// gives 30 to 110. The data area's edges decide only whether the cell shows: a column partly past
// them keeps its full extent, so its text does not wrap anew while scrolling.
TRect TqcGridRowsViewInfo::GetColumnCellBounds(int AColumn, const TRect& ACells) {
  if (AColumn < 0 || AColumn >= int(Columns.size())) return TRect();
  const TqcGridRowsColumn& column = Columns[size_t(AColumn)];
  int cellLeft = std::max(column.Left, ACells.Left);
  int cellRight = std::min(column.Left + column.Width, ACells.Right);
  // only where the column shows in the data area
  bool visible = cellRight > cellLeft && cellRight > Bounds.Left && cellLeft < Bounds.Right;
  return visible ? TRect(cellLeft, ACells.Top, cellRight, ACells.Bottom) : TRect();
}

// Cells are measured only when the row adapts to its contents and no fixed height is set, as
// measuring visits each column. The result never falls below the usual row height.
int TqcGridRowsViewInfo::DataRowCellsHeight(TqcGridDataRowViewInfo* ARow) {
  int height = DataRowHeight();
  if (ARow->AutoHeight() && Options()->DataRowHeight() <= 0) height = std::max(height, ARow->CalculateCellsHeight());
  return height;
}

void TqcGridRowsViewInfo::BeforeCalculate() {
  // Fonts, styles and columns may have changed since the last layout, so both heights are marked
  // as not measured before the base class starts.
  FMinimumRowHeight = -1;
  FGroupRowHeight = -1;
  TqcCustomGridRecordsViewInfo::BeforeCalculate();
}

// ATop is the edge where the next row attaches, and it is moved on past the row. For a height of
// 20 and ATop 100, the row takes 100 to 120 and leaves 120 when going down; in reverse order it
// takes 80 to 100 and leaves 80. The height has to be asked before Calculate, which needs it.
void TqcGridRowsViewInfo::CalculateRow(TqcCustomGridRowViewInfo* ARow, int& ATop) {
  int height = std::max(1, ARow->Height());
  int width = std::max(0, ContentRightEdge() - Bounds.Left);
  if (ReverseOrder) {
    ARow->Calculate(Bounds.Left, ATop - height, width, height);
    ATop -= height;
  } else {
    ARow->Calculate(Bounds.Left, ATop, width, height);
    ATop += height;
  }
  // Comes after the bounds are set, since what hangs on the row is placed from them.
  RowCalculated(ARow);
}

// The full layout. It forgets the results of the last move, picks the top record and then fills
// the data area downwards, or upwards from the bottom in reverse order.
void TqcGridRowsViewInfo::CalculateItems() {
  FNewItemRow.reset();
  FRowsHeight = 0;
  FPartVisible = false;
  FLastRecordsShift = 0;
  FLastRelaidRows.clear();
  TqcCustomGridTableViewData* data = ViewData();
  TqcCustomGridTableViewInfo* viewInfo = TableViewInfo();
  ReverseOrder = !viewInfo->CalculateDownwards;
  // An index set on the view info wins over the controller's, so a layout can be made for another
  // top record without scrolling the view.
  if (viewInfo->FirstRecordIndex >= 0) {
    TopRecordIndex = viewInfo->FirstRecordIndex;
  } else {
    TqcCustomGridTableController* controller = GridView() ? GridView()->TableController() : nullptr;
    TopRecordIndex = std::max(0, controller ? controller->TopRecordIndex() : 0);
  }
  if (!data) return;
  if (!ReverseOrder) {
    int y = Bounds.Top;
    // the new-item row stays at the top, whatever record is the top one
    if (data->NewItemRecord()) {
      TqcCustomGridRecord* record = data->NewItemRecord();
      if (TqcCustomGridRecordViewInfoClass cls = record->GetViewInfoClass()) {
        // The new-item row is held apart from the items and placed first; CalculateRow moves y
        // below it, and the records start there.
        FNewItemRow.reset(dynamic_cast<TqcCustomGridRowViewInfo*>(cls(this, record)));
        if (FNewItemRow) CalculateRow(FNewItemRow.get(), y);
      }
    }
    // No rows are kept here, so each one is laid out in full.
    LayOutDownwards(y, 0, 0);
    return;
  }
  // Upwards, the first item stands at the bottom and no new-item row is made. With 100 pixels and
  // rows of 30, three rows fit and the fourth sticks out above: the visible count is 3,
  // FPartVisible is set and FRowsHeight is 120.
  int y = Bounds.Bottom;
  int visible = 0;
  bool anyRow = false;
  for (int i = 0; i < MaxCount(); ++i) {
    if (y <= Bounds.Top) break;
    TqcCustomGridRecordViewInfo* item = Items(i);
    auto* row = item ? item->AsRowViewInfo() : nullptr;
    if (!row) break;
    CalculateRow(row, y);
    anyRow = true;
    if (row->Bounds.Top < Bounds.Top) {
      FPartVisible = true;
      break;
    }
    ++visible;
  }
  // a row taller than the view still counts as one, so a page moves
  if (visible == 0 && anyRow) visible = 1;
  SetVisibleCount(visible);
  FRowsHeight = Bounds.Bottom - y;
}

// Fills the area from ATop to the bottom edge. The first AKept items may still be laid out from
// before; those that can are moved by ADY, the others are calculated at their new place. Items
// past the last row reached are freed at the end.
void TqcGridRowsViewInfo::LayOutDownwards(int ATop, int AKept, int ADY) {
  int y = ATop;
  int visible = 0;
  bool anyRow = false;
  FPartVisible = false;
  int i = 0;
  for (; i < MaxCount(); ++i) {
    if (y >= Bounds.Bottom) break;
    TqcCustomGridRecordViewInfo* item = Items(i);
    auto* row = item ? item->AsRowViewInfo() : nullptr;
    if (!row) break;
    // A row cut at the bottom is laid out again wherever it goes: its cells
    // were clipped to the data area where it stood.
    bool moves = i < AKept && row->Calculated && row->Bounds.Bottom <= Bounds.Bottom &&
                 row->Bounds.Top + ADY == y && y + row->Bounds.Height() <= Bounds.Bottom;
    // A kept row is only moved when it lands exactly where the row above ends. A row at 40 to 60
    // with ADY -20 is moved if y is 20. If a row above came out with another height, y no longer
    // fits and the rows after it are laid out again.
    if (moves) {
      row->Offset(0, ADY);
      y = row->Bounds.Bottom;
      RowMoved(row, ADY);
    } else {
      bool kept = i < AKept && row->Calculated;
      CalculateRow(row, y);
      // Holds the new bounds of rows that were kept but not simply moved, so that they can be told
      // from those whose layout is unchanged.
      if (kept) FLastRelaidRows.push_back(row->Bounds);
    }
    anyRow = true;
    if (row->Bounds.Bottom > Bounds.Bottom) {
      FPartVisible = true;
      // Steps past the cut row before leaving the loop; otherwise FreeItemsFrom would drop the row
      // that was just laid out.
      ++i;
      break;
    }
    ++visible;
  }
  // rows pushed out below go (a move upwards leaves them behind)
  FreeItemsFrom(size_t(i));
  // a row taller than the view still counts as one, so a page moves
  if (visible == 0 && anyRow) visible = 1;
  SetVisibleCount(visible);
  // Measured from the top of the data area, so it includes the new-item row above ATop, and it can
  // exceed the area's height when the last row is cut.
  FRowsHeight = y - Bounds.Top;
}

// RowFreed is told about each row while the whole list is still in place; the rows are destroyed
// only after that. An index at or past the end does nothing.
void TqcGridRowsViewInfo::FreeItemsFrom(size_t AIndex) {
  for (size_t j = AIndex; j < FItems.size(); ++j)
    if (auto* row = FItems[j] ? FItems[j]->AsRowViewInfo() : nullptr) RowFreed(row);
  if (AIndex < FItems.size()) FItems.erase(FItems.begin() + std::ptrdiff_t(AIndex), FItems.end());
}

// The first line free for records: below the new-item row when there is one, else the top of the
// data area.
int TqcGridRowsViewInfo::RecordsTop() {
  return FNewItemRow && !ReverseOrder ? std::max(Bounds.Top, FNewItemRow->Bounds.Bottom) : Bounds.Top;
}

// Moving works only on a finished downward layout. One missing or uncalculated item is enough to
// refuse, since MoveRows takes its distances from the items' bounds.
bool TqcGridRowsViewInfo::RowsCanMove() {
  if (ReverseOrder || TopRecordIndex < 0 || IsCalculating()) return false;
  // every row shown is laid out (a jump past them all lays out the new ones)
  if (FItems.empty()) return false;
  for (const auto& item : FItems)
    if (!item || !item->GridRecord() || !item->Calculated) return false;
  return true;
}

// The new top must be an existing record. The step may be longer than the number of rows shown;
// MoveRows then lays out all of them anew.
bool TqcGridRowsViewInfo::CanOffsetRecords(int ADelta) {
  if (ADelta == 0 || !RowsCanMove()) return false;
  TqcCustomGridTableViewData* data = ViewData();
  int top = TopRecordIndex + ADelta;
  return data && top >= 0 && top < data->RecordCount();
}

// At least one row has to stay in place of the move: with 5 items, steps of up to 4 either way are
// accepted.
bool TqcGridRowsViewInfo::CanShiftRecords(int ADelta) {
  return ADelta != 0 && std::abs(ADelta) < int(FItems.size()) && RowsCanMove();
}

// The results of the previous move are cleared first, so they cannot be taken for this one's. A
// move by records ignores DX and DY, as the distance follows from the row heights; all other moves
// go to the base class.
void TqcGridRowsViewInfo::Offset(int ARecordCountDelta, int DX, int DY) {
  FLastRecordsShift = 0;
  FLastRelaidAll = false;
  FLastRelaidRows.clear();
  if (ARecordCountDelta == 0 || !CanOffsetRecords(ARecordCountDelta)) {
    TqcCustomGridRecordsViewInfo::Offset(ARecordCountDelta, DX, DY);
    return;
  }
  MoveRows(ARecordCountDelta);
}

void TqcGridRowsViewInfo::ShiftRecords(int ADelta) {
  FLastRecordsShift = 0;
  FLastRelaidAll = false;
  FLastRelaidRows.clear();
  // Seen from the rows, the records moved as the top would by ADelta: the
  // rows follow that move from a top as far back, which brings them to the
  // top they had.
  TopRecordIndex -= ADelta;
  // With the top at 10 and ADelta 2, the line above sets 8; MoveRows then drops the first two
  // items and ends at 10 again. CanShiftRecords should have been true before, as nothing is tested
  // here.
  MoveRows(ADelta);
}

// Shared by Offset and ShiftRecords. It keeps the rule that item j stands for record
// TopRecordIndex + j: items are added or removed at the front together with the change of the top
// index, and only then are the rows laid out.
void TqcGridRowsViewInfo::MoveRows(int ARecordCountDelta) {
  TqcGridRecordsCalculation calculation(this);
  int top = RecordsTop();
  int dy = 0;
  if (std::abs(ARecordCountDelta) >= int(FItems.size())) {
    // no row stays: the new ones are laid out from the top, the rest of
    // the view (header, footer, new-item row) keeps its layout
    FreeItemsFrom(0);
    TopRecordIndex += ARecordCountDelta;
    LayOutDownwards(top, 0, 0);
    // Tells that all rows are new. FLastRecordsShift stays 0 in this case, as there is no distance
    // by which the old rows moved.
    FLastRelaidAll = true;
    return;
  }
  if (ARecordCountDelta > 0) {
    // the rows above the new top record go; the others move up by their height
    size_t d = size_t(ARecordCountDelta);
    // Has to be read before the erase below, while item d still has its old index. With rows of 20
    // starting at 0 and a step of 2, item 2 stands at 40, so dy is -40.
    dy = top - FItems[d]->Bounds.Top;
    for (size_t j = 0; j < d; ++j)
      if (auto* row = FItems[j] ? FItems[j]->AsRowViewInfo() : nullptr) RowFreed(row);
    FItems.erase(FItems.begin(), FItems.begin() + std::ptrdiff_t(d));
    TopRecordIndex += ARecordCountDelta;
  } else {
    // the rows that come in above push the others down by their heights
    int d = -ARecordCountDelta;
    TqcCustomGridTableViewData* data = ViewData();
    std::vector<std::unique_ptr<TqcCustomGridRecordViewInfo>> incoming;
    for (int j = 0; j < d; ++j) {
      TqcCustomGridRecord* record = data->GetRecordByIndex(TopRecordIndex - d + j);
      TqcCustomGridRecordViewInfoClass cls = record ? record->GetViewInfoClass() : nullptr;
      // A record without a view info class still gets an empty slot, which keeps the later items
      // at their right positions.
      incoming.emplace_back(cls ? cls(this, record) : nullptr);
      // The same lower limit of 1 as in CalculateRow, so dy equals the space the new rows will
      // really take. Heights of 20 and 30 push the old rows down by 50.
      if (incoming.back()) dy += std::max(1, incoming.back()->Height());
    }
    FItems.insert(FItems.begin(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
    TopRecordIndex += ARecordCountDelta;
  }
  // All items are passed as kept, the new ones too: those are not calculated yet, so the layout
  // places them in full and moves only the old ones.
  LayOutDownwards(top, int(FItems.size()), dy);
  // Negative when the rows went up, positive when they went down.
  FLastRecordsShift = dy;
}

void TqcGridRowsViewInfo::AfterOffset() {}

// Tells whether a sideways scroll can be done by moving cells alone. Each row, the new-item row
// included, must be laid out and already have the width it would get; AContentRight of 0 or less
// stands for the data area's right edge. One data row with automatic height is enough to refuse.
bool TqcGridRowsViewInfo::CanOffsetColumns(int AContentRight) {
  if (ReverseOrder || IsCalculating()) return false;
  int right = AContentRight > 0 ? AContentRight : Bounds.Right;
  int width = std::max(0, right - Bounds.Left);
  for (int i = 0; i < RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = Rows(i);
    if (!row || !row->Calculated || row->Bounds.Width() != width) return false;
    // cells that wrap their texts may take new heights where they are cut
    if (dynamic_cast<TqcGridDataRowViewInfo*>(row) && row->AutoHeight()) return false;
  }
  return true;
}

// The rows keep their bounds and only the cells of data rows follow the columns; group rows have
// no column cells. The columns must already hold their new positions, since OffsetCells compares
// against them.
void TqcGridRowsViewInfo::OffsetColumns(int DX) {
  TqcGridRecordsCalculation calculation(this);
  for (int i = 0; i < RowCount(); ++i) {
    TqcCustomGridRowViewInfo* row = Rows(i);
    if (!row) continue;
    if (auto* dataRow = dynamic_cast<TqcGridDataRowViewInfo*>(row)) dataRow->OffsetCells(DX);
    // the group footers under the row follow the columns too
    RowCalculated(row);
  }
}

TqcCustomGridHitTest* TqcGridRowsViewInfo::GetHitTest(const TPoint& P) {
  // The new-item row is not among the items the base class goes through, so it has to be asked
  // here; Paint does the same.
  if (FNewItemRow)
    if (TqcCustomGridHitTest* hit = FNewItemRow->GetHitTest(P)) return hit;
  return TqcCustomGridRecordsViewInfo::GetHitTest(P);
}

void TqcGridRowsViewInfo::Paint(TqcCanvas* ACanvas) {
  if (IsDrawingLocked()) return;
  if (FNewItemRow) FNewItemRow->Paint(ACanvas);
  TqcCustomGridRecordsViewInfo::Paint(ACanvas);
}

// ---------------------------------------------------------------- data rows

TqcGridDataRowCellsAreaViewInfo::TqcGridDataRowCellsAreaViewInfo(TqcCustomGridRowViewInfo* ARow)
    : TqcCustomGridViewCellViewInfo(ARow->GridViewInfo()), FRow(ARow) {}

// Passing no item gives the style of the record as a whole, which is what shows where no column
// covers the row.
void TqcGridDataRowCellsAreaViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcCustomGridTableView* view = FRow->TableView();
  if (view) view->Styles()->GetContentParams(FRow->GridRecord(), nullptr, AParams);
  AParams.Color = qcGridRowsDetail::OrDefault(AParams.Color, LookAndFeelPainter()->DefaultContentColor());
}

TqcGridDataCellViewInfo::TqcGridDataCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo,
                                                 TqcCustomGridTableItem* AItem)
    : TqcGridTableDataCellViewInfo(ARecordViewInfo, AItem) {}

TqcCustomGridCellPainterClass TqcGridDataCellViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridDataCellPainter>();
}

TqcGridDataRowViewInfo::TqcGridDataRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo,
                                               TqcCustomGridRecord* ARecord)
    : TqcCustomGridRowViewInfo(ARecordsViewInfo, ARecord),
      FCellsArea(std::make_unique<TqcGridDataRowCellsAreaViewInfo>(this)) {}

TqcGridDataRowViewInfo::~TqcGridDataRowViewInfo() {
  // The cells were made with a pointer to this row, so they go first, while the row's other parts
  // still exist.
  FPreview.reset();
  FCells.clear();
}

int TqcGridDataRowViewInfo::ColumnCount() const {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  return rows ? int(rows->Columns.size()) : 0;
}

// Gives the cell of a column, making it at the first call. Null means a bad index, a row that
// shows no cells or a column without an item. The list only grows here, and a new cell has no
// bounds until it is calculated.
TqcGridDataCellViewInfo* TqcGridDataRowViewInfo::ColumnCells(int AColumn) {
  if (AColumn < 0 || AColumn >= ColumnCount() || !ShowsCells()) return nullptr;
  if (int(FCells.size()) < ColumnCount()) FCells.resize(size_t(ColumnCount()));
  std::unique_ptr<TqcGridDataCellViewInfo>& cell = FCells[size_t(AColumn)];
  TqcCustomGridTableItem* item = RowsViewInfo()->Columns[size_t(AColumn)].Item;
  // the columns may have moved since the cell was made
  if (cell && cell->Item() != item) cell.reset();
  if (!cell && item) cell = std::make_unique<TqcGridDataCellViewInfo>(this, item);
  return cell.get();
}

TqcCustomGridCellViewInfo* TqcGridDataRowViewInfo::GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) {
  for (auto& cell : FCells)
    if (cell && cell->Item() == AItem && cell->Calculated) return cell.get();
  return nullptr;
}

TRect TqcGridDataRowViewInfo::GetCellBoundsByItem(TqcCustomGridTableItem* AItem) {
  TqcCustomGridCellViewInfo* cell = GetCellViewInfoByItem(AItem);
  return cell ? cell->Bounds : TRect();
}

int TqcGridDataRowViewInfo::CellCount() { return int(FCells.size()) + (FPreview ? 1 : 0); }

// Index positions match the columns, and the preview comes last: with 4 column slots it is index
// 4. A slot whose cell is out of sight gives null, so loops up to CellCount must test each result.
TqcCustomGridCellViewInfo* TqcGridDataRowViewInfo::Cells(int AIndex) {
  if (AIndex >= 0 && AIndex < int(FCells.size())) {
    TqcGridDataCellViewInfo* cell = FCells[size_t(AIndex)].get();
    return cell && cell->Calculated ? cell : nullptr;
  }
  return AIndex == int(FCells.size()) && FPreview ? FPreview.get() : nullptr;
}

int TqcGridDataRowViewInfo::CellsLeft() { return std::min(Bounds.Right, Bounds.Left + LevelIndent()); }

// The data part less the indent and the preview. With a data part from 100 to 160 and a preview of
// 20, the cells take 120 to 160 when the preview is on top, and 100 to 140 when it is below.
TRect TqcGridDataRowViewInfo::CellsBounds() {
  TRect content = DataBounds();
  TRect r(CellsLeft(), content.Top, content.Right, content.Bottom);
  if (FPreview) {
    int preview = PreviewHeight();
    if (Options()->RowsPreview().PlaceTop)
      r.Top = std::min(r.Bottom, r.Top + preview);
    else
      r.Bottom = std::max(r.Top, r.Bottom - preview);
  }
  return r;
}

int TqcGridDataRowViewInfo::PreviewHeight() { return FPreview ? FPreview->PreviewHeight() : 0; }

// The height the row needs for its tallest cell. All columns are measured, even those out of
// sight, so the row does not change its height when the view scrolls sideways. A column at 10 that
// is 100 wide, in a row whose cells start at 30, is measured at a width of 80.
int TqcGridDataRowViewInfo::CalculateCellsHeight() {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows) return 1;
  int tallest = 0;
  int left = CellsLeft();
  for (int i = 0; i < ColumnCount(); ++i) {
    const TqcGridRowsColumn& column = rows->Columns[size_t(i)];
    int cellLeft = std::max(column.Left, left);
    int width = column.Left + column.Width - cellLeft;
    if (width <= 0) continue;
    TqcGridDataCellViewInfo* cell = ColumnCells(i);
    if (!cell) continue;
    // the width the text wraps at comes from the cell's bounds
    cell->Calculate(cellLeft, 0, width, 0);
    tallest = std::max(tallest, cell->CalculateHeight());
  }
  return rows->AdjustRowHeight(tallest);
}

int TqcGridDataRowViewInfo::CalculateContentHeight() {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows) return 1;
  // Heights are asked for before the row is placed, so DoCalculate has not run yet and the preview
  // cell may have to be made here for its height to count.
  int height = rows->DataRowCellsHeight(this);
  TqcGridRowsPreview preview = Options()->RowsPreview();
  if (preview.Visible && preview.Column && !FPreview)
    FPreview = std::make_unique<TqcGridPreviewCellViewInfo>(this, preview.Column);
  if (FPreview) height = qcGridRowsDetail::Clamp(height + FPreview->PreviewHeight());
  return height;
}

void TqcGridDataRowViewInfo::SizeTo(int AHeight) {
  // Sets the option of the whole view, not of this row, after taking off what is not content: 42
  // with an extra height of 2 stores 40. The lower limit of 1 matters, as a value of 0 would
  // switch back to automatic height.
  Options()->SetDataRowHeight(std::max(1, AHeight - GetExtraHeight()));
}

void TqcGridDataRowViewInfo::DoCalculate() {
  TqcCustomGridRowViewInfo::DoCalculate();
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows) return;
  TqcGridRowsPreview preview = Options()->RowsPreview();
  // The preview is settled before CellsBounds is asked, because that method leaves room for it
  // only if the cell exists. A changed preview column means a new cell.
  if (!(preview.Visible && preview.Column))
    FPreview.reset();
  else if (!FPreview || FPreview->Item() != preview.Column)
    FPreview = std::make_unique<TqcGridPreviewCellViewInfo>(this, preview.Column);
  TRect cells = CellsBounds();
  if (FPreview) {
    TRect content = DataBounds();
    // CellsBounds has already left out the preview's strip: it begins at the content's top, or
    // where the cells end.
    int top = preview.PlaceTop ? content.Top : cells.Bottom;
    FPreview->Calculate(CellsLeft(), top, content.Right - CellsLeft(), PreviewHeight());
  }
  if (!ShowsCells()) {
    FCells.clear();
  } else {
    TqcCustomGridView* view = rows->GridView();
    TqcGridFocusMemo focus(view ? view->Grid() : nullptr);
    for (int i = 0; i < ColumnCount(); ++i) {
      TRect r = rows->GetColumnCellBounds(i, cells);
      // A column out of sight loses its cell, so Cells and GetCellViewInfoByItem do not report a
      // cell with outdated bounds.
      if (r.IsEmpty()) {
        if (i < int(FCells.size())) FCells[size_t(i)].reset();
        continue;
      }
      if (TqcGridDataCellViewInfo* cell = ColumnCells(i)) cell->Calculate(r);
    }
  }
  // Spans the whole strip of cells; the painter fills it first, which gives the part right of the
  // last column its colour.
  FCellsArea->Calculate(cells);
}

// Brings the cells in line with columns that have moved by DX. Cells that left the view are
// dropped and those that came in are made. The preview stays where it is, as it does not follow
// the columns.
void TqcGridDataRowViewInfo::OffsetCells(int DX) {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows || !ShowsCells()) return;
  TRect cells = CellsBounds();
  for (int i = 0; i < ColumnCount(); ++i) {
    TRect r = rows->GetColumnCellBounds(i, cells);
    TqcGridDataCellViewInfo* cell = i < int(FCells.size()) ? FCells[size_t(i)].get() : nullptr;
    if (r.IsEmpty()) {
      if (cell) FCells[size_t(i)].reset();
      continue;
    }
    // the same rectangle moved: the cell's layout only moves with it
    TRect moved = cell ? cell->Bounds : TRect();
    OffsetRect(moved, DX, 0);
    // A cell is moved only if the result is what a new layout would give. A cell at 40 to 140
    // moved by -20 should be at 20 to 120; if the row's cells start at 30, the column shows from
    // 30 to 120, so the cell is calculated again.
    if (cell && cell->Calculated && cell->Item() == rows->Columns[size_t(i)].Item && moved == r)
      cell->Offset(DX, 0);
    else if ((cell = ColumnCells(i)))
      cell->Calculate(r);
  }
}

TqcCustomGridHitTest* TqcGridDataRowViewInfo::GetHitTest(const TPoint& P) {
  // The indent and the expand button are decided by the base class and win over the cells. Only a
  // plain row hit is passed on to the cells and then to the preview.
  TqcCustomGridHitTest* hit = TqcCustomGridRowViewInfo::GetHitTest(P);
  if (!hit || hit->HitTestClass() != GetHitTestClass()) return hit;
  for (auto& cell : FCells)
    if (cell && cell->Calculated)
      if (TqcCustomGridHitTest* cellHit = cell->GetHitTest(P)) return cellHit;
  if (FPreview)
    if (TqcCustomGridHitTest* previewHit = FPreview->GetHitTest(P)) return previewHit;
  // the row's own hit, asked again: the cells moved the shared instance
  return TqcCustomGridRowViewInfo::GetHitTest(P);
}

void TqcGridDataRowViewInfo::Offset(int DX, int DY) {
  TqcCustomGridRowViewInfo::Offset(DX, DY);
  OffsetRect(ExpandButtonBounds, DX, DY);
  FCellsArea->Offset(DX, DY);
  for (auto& cell : FCells)
    if (cell) cell->Offset(DX, DY);
  if (FPreview) FPreview->Offset(DX, DY);
}

TqcCustomGridCellPainterClass TqcGridDataRowViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridDataRowPainter>();
}

// the preview

TqcCustomGridHitTestClass TqcGridPreviewCellViewInfo::GetHitTestClass() {
  return qcHitTestClass<TqcGridPreviewHitTest>();
}

TBitmap* TqcGridPreviewCellViewInfo::GetBackgroundBitmap() { return qcGridRowsOptions(GridView())->PreviewBackgroundBitmap(); }

// 0 stands for no limit; CalculateHeight limits the text only above zero.
int TqcGridPreviewCellViewInfo::GetMaxLineCount() { return std::max(0, qcGridRowsOptions(GridView())->RowsPreview().MaxLineCount); }

TRect TqcGridPreviewCellViewInfo::GetContentOffsets() {
  TqcGridRowsPreview preview = qcGridRowsOptions(GridView())->RowsPreview();
  // Four margins packed in a rectangle, not a place: the indents left and right, and one pixel
  // above and below.
  return TRect(preview.LeftIndent, 1, preview.RightIndent, 1);
}

// Takes the margins off the content. A width from 0 to 200 with indents of 20 and 5 leaves 20 to
// 195. If the margins are larger than the cell, the result is empty but never reversed.
TRect TqcGridPreviewCellViewInfo::GetEditBounds() {
  TRect r = GetContentBounds();
  TRect offsets = GetContentOffsets();
  r.Left += offsets.Left;
  r.Top += offsets.Top;
  r.Right -= offsets.Right;
  r.Bottom -= offsets.Bottom;
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

TqcBorders TqcGridPreviewCellViewInfo::GetBorders() {
  return qcGridRowsOptions(GridView())->HorzGridLines() ? qcBorderBit(bBottom) : 0;
}

void TqcGridPreviewCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcGridDataCellViewInfo::GetViewParams(AParams);
  // The order sets the priority: the cell's style, the preview's text colour unless selected, then
  // the view's own settings. Colours still unset get the defaults at the end, and the disabled
  // look overrides them all.
  if (!Selected()) AParams.TextColor = LookAndFeelPainter()->DefaultPreviewTextColor();
  qcGridRowsOptions(GridView())->GetPreviewParams(GridRecord(), AParams);
  AParams.Color = qcGridRowsDetail::OrDefault(AParams.Color, LookAndFeelPainter()->DefaultContentColor());
  AParams.TextColor = qcGridRowsDetail::OrDefault(AParams.TextColor, LookAndFeelPainter()->DefaultPreviewTextColor());
  // the preview's own colour gives way to the disabled look as the cells' does
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
}

int TqcGridPreviewCellViewInfo::CalculateHeight() {
  TqcGridRowsPreview preview = qcGridRowsOptions(GridView())->RowsPreview();
  // The font is part of the parameters, so they must be worked out before a line is measured.
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  int line = canvas ? canvas->FontHeight(Params.Font) : 16;
  int lines = std::max(1, preview.MaxLineCount);
  // Without automatic height each preview has the same height: a line of 16 with a limit of 3
  // gives 48, and no limit counts as one line.
  if (!preview.AutoHeight) return qcGridRowsDetail::Clamp(line * lines);
  int measured = TqcGridDataCellViewInfo::CalculateHeight();
  // the line limit holds even for editors that measure past it
  if (preview.MaxLineCount > 0) measured = std::min(measured, line * lines + 4);
  return measured;
}

// Measures the preview once per record and keeps the result in the view's cache, as layout asks
// for it several times. The new-item row has no place in that cache and is measured at each call.
int TqcGridPreviewCellViewInfo::PreviewHeight() {
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  TqcCustomGridTableViewInfoCache* cache = viewInfo ? viewInfo->Cache() : nullptr;
  TqcCustomGridRecord* record = GridRecord();
  bool cached = cache && record && !record->IsNewItemRecord() && record->Index() >= 0;
  auto* item = cached ? dynamic_cast<TqcGridTableViewInfoCacheItem*>(cache->FindItem(record->Index())) : nullptr;
  if (item && item->IsPreviewHeightAssigned()) return item->PreviewHeight();
  int height = 0;
  if (auto* row = dynamic_cast<TqcGridDataRowViewInfo*>(RecordViewInfo())) {
    // the text wraps at the row's width less the indents
    TqcGridRowsViewInfo* rows = row->RowsViewInfo();
    // While its height is being asked, a new row may have no bounds yet; the left side is then
    // worked out from the data area and the indent.
    int left = row->Bounds.IsEmpty() && rows ? rows->Bounds.Left + row->LevelIndent() : row->ContentBounds().Left;
    int right = rows ? rows->ContentRightEdge() : left;
    Calculate(left, 0, std::max(0, right - left), 0);
  }
  height = CalculateHeight();
  TqcGridRowsViewInfo* rows = dynamic_cast<TqcGridRowsViewInfo*>(RecordsViewInfo());
  // The grid line is added only to a preview that has a height, so an empty one stays at 0.
  if (height != 0 && rows) height = rows->AdjustRowHeight(height);
  if (cached)
    if (auto* made = dynamic_cast<TqcGridTableViewInfoCacheItem*>(cache->GetItem(record->Index())))
      made->SetPreviewHeight(height);
  return height;
}

// ---------------------------------------------------------------- the new-item row

int TqcGridNewItemRowViewInfo::GetSeparatorWidth() {
  // At least 2 pixels whatever the option says, so the new-item row is always set off from the
  // records. DrawSeparator of its painter relies on that and tests no width.
  return qcGridRowsDetail::Clamp(std::max(2, Options()->NewItemRowSeparatorWidth()));
}

int TqcGridNewItemRowViewInfo::CalculateContentHeight() {
  // 0 means not measured yet. The value lasts as long as the row object, and a full layout makes a
  // new one, so changed options take effect then.
  if (FHeight == 0) FHeight = TqcGridDataRowViewInfo::CalculateContentHeight();
  return FHeight;
}

// The hint gives way to the real cells once the record is drawn as focused.
bool TqcGridNewItemRowViewInfo::ShowsInfoText() {
  TqcCustomGridRecord* record = GridRecord();
  return !record || !record->DrawFocused();
}

String TqcGridNewItemRowViewInfo::InfoText() { return Options()->NewItemRowInfoText(); }

TRect TqcGridNewItemRowViewInfo::InfoTextBounds() {
  TRect r = CellsBounds();
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  // the text stays in the visible part of a wide row
  if (rows) {
    r.Left = std::max(r.Left, rows->Bounds.Left);
    r.Right = std::min(r.Right, rows->Bounds.Right);
  }
  // Leaves the last pixel free for the grid line, which the painter draws between this bottom and
  // that of the cells.
  if (Options()->HorzGridLines()) r.Bottom = std::max(r.Top, r.Bottom - 1);
  return r;
}

TqcCustomGridCellPainterClass TqcGridNewItemRowViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridNewItemRowPainter>();
}

// ---------------------------------------------------------------- group rows

TqcGridGroupCellViewInfo::TqcGridGroupCellViewInfo(TqcCustomGridRecordViewInfo* ARecordViewInfo)
    : TqcGridTableCellViewInfo(ARecordViewInfo) {}

TqcGridGroupRow* TqcGridGroupCellViewInfo::GroupRecord() const { return dynamic_cast<TqcGridGroupRow*>(GridRecord()); }

TqcCustomGridCellPainterClass TqcGridGroupCellViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridGroupCellPainter>();
}

TBitmap* TqcGridGroupCellViewInfo::GetBackgroundBitmap() { return qcGridRowsOptions(GridView())->GroupBackgroundBitmap(); }

TRect TqcGridGroupCellViewInfo::ExpandButtonAreaBounds() {
  TRect content = GetContentBounds();
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  int width = viewInfo ? viewInfo->ExpandButtonAreaWidth() : LookAndFeelPainter()->ExpandButtonSize() + 6;
  return TRect(Bounds.Left, content.Top, std::min(Bounds.Right, Bounds.Left + width), content.Bottom);
}

String TqcGridGroupCellViewInfo::GetText() {
  TqcGridGroupRow* row = GroupRecord();
  return row ? row->DisplayCaption() : String();
}

bool TqcGridGroupCellViewInfo::CalculateSelected() {
  TqcCustomGridTableView* view = TableView();
  // Asks with no item, since a group row is selected as a whole.
  return view && GridRecord() && view->DrawSelection(GridRecord(), nullptr, this, false);
}

void TqcGridGroupCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcCustomGridRecord* record = GridRecord();
  // The group's colours come first. When the row is selected, only those selection colours that
  // are set replace them, and the disabled text colour comes last.
  AParams = qcGridRowsDetail::GroupParams(this, record, record ? record->Level() : 0);
  TqcCustomGridTableView* view = TableView();
  if (view && Selected()) {
    TqcViewParams selected;
    view->Styles()->GetDataCellParams(record, nullptr, selected, false, this);
    AParams.Color = qcGridRowsDetail::OrDefault(selected.Color, AParams.Color);
    AParams.TextColor = qcGridRowsDetail::OrDefault(selected.TextColor, AParams.TextColor);
  }
  if (!qcGridSiteEnabled(GridViewInfo())) AParams.TextColor = clGrayText;
}

TqcBorders TqcGridGroupCellViewInfo::GetBorders() {
  TqcCustomGridRecord* record = GridRecord();
  // An expanded group has a bottom border even without grid lines, because that border serves as
  // the separator above its first child row.
  if (record && record->Expanded()) return qcBorderBit(bBottom);
  return qcGridRowsOptions(GridView())->HorzGridLines() ? qcBorderBit(bBottom) : 0;
}

int TqcGridGroupCellViewInfo::BorderWidth(TqcBorder ASide) {
  TqcCustomGridRecord* record = GridRecord();
  // An ordinary line is 1 pixel wide; only the bottom of an expanded group takes the separator
  // width of its level, which may be 0.
  if (ASide != bBottom || !record || !record->Expanded()) return 1;
  return qcGridRowsDetail::Clamp(qcGridRowsOptions(GridView())->GroupSeparatorWidth(record->Level()));
}

TColor TqcGridGroupCellViewInfo::BorderColor(TqcBorder ASide) {
  (void)ASide;
  TqcCustomGridRecord* record = GridRecord();
  // The separator takes the colour of the group itself, so it looks like a continuation of the row
  // and not like a grid line.
  if (record && record->Expanded()) return qcGridRowsDetail::GroupParams(this, record, record->Level()).Color;
  TColor color = qcGridRowsOptions(GridView())->GridLineColor();
  return qcGridRowsDetail::OrDefault(color, LookAndFeelPainter()->DefaultGridLineColor());
}

// A font height of 16 gives 20 for a collapsed group, and 22 for an expanded one whose separator
// is 2 wide.
int TqcGridGroupCellViewInfo::CalculateHeight() {
  CalculateParams();
  TqcCanvas* canvas = GetCanvas();
  int text = canvas ? canvas->FontHeight(Params.Font) + 4 : 20;
  TqcCustomGridRecord* record = GridRecord();
  // an expanded group's separator lies inside its cell
  if (record && record->Expanded()) text += BorderWidth(bBottom);
  return qcGridRowsDetail::Clamp(text);
}

TqcGridGroupRowViewInfo::TqcGridGroupRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                 TqcCustomGridRecord* ARecord)
    : TqcCustomGridRowViewInfo(ARecordsViewInfo, ARecord), FCell(std::make_unique<TqcGridGroupCellViewInfo>(this)) {}

TqcGridGroupRowViewInfo::~TqcGridGroupRowViewInfo() { FCell.reset(); }

bool TqcGridGroupRowViewInfo::AutoHeight() { return Options()->GroupRowHeight() <= 0; }

int TqcGridGroupRowViewInfo::CalculateContentHeight() {
  TqcGridRowsViewInfo* rows = RowsViewInfo();
  if (!rows) return FCell->CalculateHeight();
  if (!AutoHeight()) return rows->GroupRowHeight();
  // The cell may still hold parameters from an earlier state; clearing the flag makes
  // CalculateHeight take the font anew.
  FCell->ParamsCalculated = false;
  return rows->AdjustGroupRowHeight(FCell->CalculateHeight());
}

TRect TqcGridGroupRowViewInfo::GetExpandButtonAreaBounds() { return FCell->ExpandButtonAreaBounds(); }

void TqcGridGroupRowViewInfo::DoCalculate() {
  // the cell first: the expand button is placed in its left part
  TRect content = ContentBounds();
  FCell->Calculate(content);
  TqcCustomGridRowViewInfo::DoCalculate();
}

TqcCustomGridHitTest* TqcGridGroupRowViewInfo::GetHitTest(const TPoint& P) {
  TqcCustomGridHitTest* hit = TqcCustomGridRowViewInfo::GetHitTest(P);
  if (!hit || hit->HitTestClass() != GetHitTestClass()) return hit;
  if (TqcCustomGridHitTest* cellHit = FCell->GetHitTest(P)) return cellHit;
  return TqcCustomGridRowViewInfo::GetHitTest(P);
}

void TqcGridGroupRowViewInfo::Offset(int DX, int DY) {
  TqcCustomGridRowViewInfo::Offset(DX, DY);
  OffsetRect(ExpandButtonBounds, DX, DY);
  FCell->Offset(DX, DY);
}

TqcCustomGridCellPainterClass TqcGridGroupRowViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridGroupRowPainter>();
}

// ---------------------------------------------------------------- master rows

TqcCustomGridCellPainterClass TqcGridExpandButtonCellViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridExpandButtonCellPainter>();
}

void TqcGridExpandButtonCellViewInfo::GetViewParams(TqcViewParams& AParams) {
  TqcCustomGridTableView* view = TableView();
  if (view) view->Styles()->GetContentParams(GridRecord(), nullptr, AParams);
  AParams.Color = qcGridRowsDetail::OrDefault(AParams.Color, LookAndFeelPainter()->DefaultContentColor());
}

void TqcGridDetailsAreaViewInfo::GetViewParams(TqcViewParams& AParams) {
  AParams.Color = LookAndFeelPainter()->DefaultContentColor();
  AParams.TextColor = LookAndFeelPainter()->DefaultContentTextColor();
  AParams.Font = GetControl() ? &GetControl()->Font() : nullptr;
}

// the details site

TqcGridDetailsSiteViewInfo::TqcGridDetailsSiteViewInfo(TqcGridMasterDataRowViewInfo* ARow)
    : TqcCustomGridDetailsSiteViewInfo(ARow->GridView()->Level()), FRow(ARow) {}

int TqcGridDetailsSiteViewInfo::GetFullWidth() {
  // The width left for the details in the visible data area, kept in the record's cache item. An
  // area of 600 with a level indent of 20 and a button area of 20 leaves 560.
  TqcGridMasterTableViewInfoCacheItem* item = FRow->CacheItem();
  if (item && item->IsDetailsSiteWidthAssigned) return item->DetailsSiteWidth;
  TqcGridRowsViewInfo* rows = FRow->RowsViewInfo();
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(FRow->GridViewInfo());
  int width = 0;
  if (rows && viewInfo)
    width = std::max(0, rows->Bounds.Width() - FRow->LevelIndent() - viewInfo->ExpandButtonAreaWidth());
  if (item) {
    item->DetailsSiteWidth = width;
    item->IsDetailsSiteWidthAssigned = true;
  }
  return width;
}

int TqcGridDetailsSiteViewInfo::GetFullHeight() { return FRow->DetailsSiteHeight(); }

int TqcGridDetailsSiteViewInfo::GetMaxHeight() {
  TqcGridRowsViewInfo* rows = FRow->RowsViewInfo();
  // Leaves room for one data row, so the master's own cells can show together with its details:
  // 400 pixels and rows of 20 allow 380. The active level may then change the figure.
  int height = rows ? std::max(1, rows->Bounds.Height() - rows->DataRowHeight()) : 1;
  if (TqcGridLevel* level = ActiveLevel()) level->AdjustDetailHeight(height);
  return height;
}

TColor TqcGridDetailsSiteViewInfo::GetBackgroundColor() { return FRow->LookAndFeelPainter()->DefaultContentColor(); }

TqcLookAndFeelPainterClass TqcGridDetailsSiteViewInfo::LookAndFeelPainter() { return FRow->LookAndFeelPainter(); }

TqcCustomGridView* TqcGridDetailsSiteViewInfo::FindActiveView() {
  auto* record = dynamic_cast<TqcGridMasterDataRow*>(FRow->GridRecord());
  return record ? record->ActiveDetailGridView() : nullptr;
}

TqcGridLevel* TqcGridDetailsSiteViewInfo::ActiveLevel() {
  auto* record = dynamic_cast<TqcGridMasterDataRow*>(FRow->GridRecord());
  int index = record ? record->ActiveDetailIndex() : -1;
  // Null when the record is no master row or its index lies outside the child levels, so callers
  // must test it.
  return index >= 0 && index < Level()->Count() ? Level()->Items(index) : nullptr;
}

TqcControl* TqcGridDetailsSiteViewInfo::Control() { return FRow->GridView() ? FRow->GridView()->Site() : nullptr; }

void TqcGridDetailsSiteViewInfo::ActivateLevel(TqcGridLevel* ALevel) {
  TqcCustomGridRecord* record = FRow->GridRecord();
  TqcCustomDataController* dc = record ? record->DataController() : nullptr;
  // Accepts only direct children of this level, and only for data records. The change is made in
  // the data controller; nothing is laid out here.
  if (dc && record->IsData() && ALevel->Parent() == Level())
    dc->ChangeDetailActiveRelationIndex(record->RecordIndex(), ALevel->Index());
}

// the master row

TqcGridMasterDataRowViewInfo::TqcGridMasterDataRowViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo,
                                                           TqcCustomGridRecord* ARecord)
    : TqcGridDataRowViewInfo(ARecordsViewInfo, ARecord),
      FExpandButtonCell(std::make_unique<TqcGridExpandButtonCellViewInfo>(this)),
      FDetailsArea(std::make_unique<TqcGridDetailsAreaViewInfo>(this)),
      FDetailsSite(std::make_unique<TqcGridDetailsSiteViewInfo>(this)) {}

TqcGridMasterDataRowViewInfo::~TqcGridMasterDataRowViewInfo() {
  FDetailsSite.reset();
  FDetailsArea.reset();
  FExpandButtonCell.reset();
}

bool TqcGridMasterDataRowViewInfo::DetailsSiteVisible() { return GridRecord() && GridRecord()->Expanded(); }

// The record's entry in the view's cache, or null without a cache or for a record with no index.
// The callers then work out their values each time.
TqcGridMasterTableViewInfoCacheItem* TqcGridMasterDataRowViewInfo::CacheItem() {
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  TqcCustomGridTableViewInfoCache* cache = viewInfo ? viewInfo->Cache() : nullptr;
  TqcCustomGridRecord* record = GridRecord();
  return cache && record && record->Index() >= 0
             ? dynamic_cast<TqcGridMasterTableViewInfoCacheItem*>(cache->GetItem(record->Index()))
             : nullptr;
}

int TqcGridMasterDataRowViewInfo::CalculateDetailsSiteHeight() {
  int height = FDetailsSite->CalculateHeight();
  if (TqcGridMasterTableViewInfoCacheItem* item = CacheItem()) {
    // The class name before the call is needed: this class's own GetFullHeight asks
    // DetailsSiteHeight, which would lead back here without end.
    item->DetailsSiteFullHeight = FDetailsSite->TqcCustomGridDetailsSiteViewInfo::GetFullHeight();
    item->IsDetailsSiteFullHeightAssigned = true;
  }
  return height;
}

// Asked several times in one layout: for the row's height, for DataBounds and in DoCalculate. The
// cache keeps that cheap. A collapsed row gives 0 before the cache is looked at, so a height
// stored while it was open does no harm.
int TqcGridMasterDataRowViewInfo::DetailsSiteHeight() {
  if (!DetailsSiteVisible()) return 0;
  TqcGridMasterTableViewInfoCacheItem* item = CacheItem();
  if (item && item->IsDetailsSiteHeightAssigned) return item->DetailsSiteHeight;
  int height = qcGridRowsDetail::Clamp(CalculateDetailsSiteHeight());
  if (item) {
    item->DetailsSiteHeight = height;
    item->IsDetailsSiteHeightAssigned = true;
  }
  return height;
}

// The cells begin after the expand button's area: with an indent of 20 and an area of 18, the
// button cell takes 20 to 38 and the cells start at 38.
int TqcGridMasterDataRowViewInfo::CellsLeft() {
  auto* viewInfo = dynamic_cast<TqcCustomGridTableViewInfo*>(GridViewInfo());
  int area = viewInfo ? viewInfo->ExpandButtonAreaWidth() : 0;
  return std::min(Bounds.Right, TqcGridDataRowViewInfo::CellsLeft() + area);
}

int TqcGridMasterDataRowViewInfo::CalculateContentHeight() {
  return qcGridRowsDetail::Clamp(TqcGridDataRowViewInfo::CalculateContentHeight() + DetailsSiteHeight());
}

TRect TqcGridMasterDataRowViewInfo::GetExpandButtonAreaBounds() { return FExpandButtonCell->Bounds; }

// The upper part of the content, above the details. Cells and preview are laid out in it, so the
// base class needs to know nothing of the details.
TRect TqcGridMasterDataRowViewInfo::DataBounds() {
  TRect r = ContentBounds();
  r.Bottom = std::max(r.Top, r.Bottom - DetailsSiteHeight());
  return r;
}

// The button cell gets its place before the base class runs, as GetExpandButtonAreaBounds hands
// out that cell's bounds.
void TqcGridMasterDataRowViewInfo::DoCalculate() {
  TRect content = ContentBounds();
  int details = DetailsSiteHeight();
  int dataBottom = DataBounds().Bottom;
  int left = TqcGridDataRowViewInfo::CellsLeft();
  FExpandButtonCell->Calculate(TRect(left, content.Top, CellsLeft(), dataBottom));
  // Without details the area is set to an empty rectangle, which the hit test and the painter take
  // as a sign to skip it.
  if (details > 0)
    FDetailsArea->Calculate(TRect(left, dataBottom, content.Right, content.Bottom));
  else
    FDetailsArea->Calculate(TRect(left, dataBottom, left, dataBottom));
  // Only the view's own layout places the detail's window: a layout made to
  // count records measures the row and leaves the detail where it is.
  FDetailsSitePlaced = details > 0 && GridView() && GridView()->ViewInfo() == GridViewInfo();
  if (FDetailsSitePlaced) FDetailsSite->Calculate(CellsLeft(), dataBottom);
  TqcGridDataRowViewInfo::DoCalculate();
}

TqcCustomGridHitTest* TqcGridMasterDataRowViewInfo::GetHitTest(const TPoint& P) {
  // the details answer for themselves; the data part as any data row
  if (DetailsSiteVisible() && !FDetailsArea->Bounds.IsEmpty() && PtInRect(FDetailsArea->Bounds, P)) {
    // The site is asked only if this layout placed it, since its bounds mean nothing otherwise.
    // Where it has no answer, the area around it gives one.
    if (FDetailsSitePlaced && PtInRect(FDetailsSite->Bounds, P))
      if (TqcCustomGridHitTest* hit = FDetailsSite->GetHitTest(P)) return hit;
    if (TqcCustomGridHitTest* hit = FDetailsArea->GetHitTest(P)) return hit;
  }
  return TqcGridDataRowViewInfo::GetHitTest(P);
}

void TqcGridMasterDataRowViewInfo::Offset(int DX, int DY) {
  TqcGridDataRowViewInfo::Offset(DX, DY);
  FExpandButtonCell->Offset(DX, DY);
  FDetailsArea->Offset(DX, DY);
}

TqcCustomGridCellPainterClass TqcGridMasterDataRowViewInfo::GetPainterClass() {
  return qcGridRowsDetail::PainterOf<TqcGridMasterDataRowPainter>();
}

// ---------------------------------------------------------------- painters

void TqcCustomGridRowPainter::Paint() {
  // Later steps paint over earlier ones: the expand button must follow the cells, and the focus
  // rectangle comes last so that nothing covers it.
  DrawLevelIndent();
  DrawCells();
  DrawExpandButton();
  DrawSeparator();
  DrawFocusRect();
}

void TqcCustomGridRowPainter::DrawLevelIndent() {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  TqcGridRowsViewInfo* rows = row->RowsViewInfo();
  if (!rows) return;
  int width = rows->LevelIndentWidth();
  TRect indent = row->LevelIndentBounds();
  // One strip for each parent level, in that level's colours. For level 2 and steps of 20 these
  // are 0 to 20 and 20 to 40 from the row's left; the last strip is cut at the indent's right
  // side.
  for (int level = 0; level < row->Level(); ++level) {
    TRect r(indent.Left + level * width, indent.Top, std::min(indent.Right, indent.Left + (level + 1) * width),
            indent.Bottom);
    TqcViewParams params = qcGridRowsDetail::GroupParams(row, nullptr, level);
    qcGridRowsDetail::Fill(Canvas, r, qcGridRowsOptions(row->GridView())->GroupBackgroundBitmap(), params.Color);
  }
}

void TqcCustomGridRowPainter::DrawSeparator() {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  if (row->GetSeparatorWidth() <= 0) return;
  TColor color = qcGridRowsOptions(row->GridView())->RowSeparatorColor();
  Canvas->FillRect(row->SeparatorBounds(), qcGridRowsDetail::OrDefault(color, row->LookAndFeelPainter()->DefaultSeparatorColor()));
}

void TqcGridDataRowPainter::DrawCells() {
  auto* row = static_cast<TqcGridDataRowViewInfo*>(ViewInfo);
  if (row->CellsArea()->Visible()) {
    row->CellsArea()->CalculateParams();
    // The background goes first and the cells are painted over it, so it stays visible only where
    // no cell lies.
    Canvas->FillRect(row->CellsArea()->Bounds, row->CellsArea()->Params.Color);
  }
  TqcCustomGridRowPainter::DrawCells();
}

void TqcGridNewItemRowPainter::DrawCells() {
  auto* row = static_cast<TqcGridNewItemRowViewInfo*>(ViewInfo);
  if (!row->ShowsInfoText()) {
    TqcGridDataRowPainter::DrawCells();
    return;
  }
  // the text shows in the cells' part; the rest of the row (its preview) stays empty
  TRect content = row->ContentBounds();
  content.Left = std::max(content.Left, row->CellsBounds().Left);
  TRect cells = row->CellsBounds();
  TqcViewParams params;
  params.Color = row->LookAndFeelPainter()->DefaultContentColor();
  params.TextColor = clGrayText;
  params.Font = row->GetControl() ? &row->GetControl()->Font() : nullptr;
  IqcGridTableRowsOptions* options = qcGridRowsOptions(row->GridView());
  options->GetNewItemRowInfoTextParams(params);
  // The fill takes in the preview's strip as well, because neither the cells nor the preview are
  // painted while the hint shows.
  Canvas->FillRect(content, qcGridRowsDetail::OrDefault(params.Color, row->LookAndFeelPainter()->DefaultContentColor()));
  TRect text = row->InfoTextBounds();
  if (options->HorzGridLines())
    Canvas->FillRect(TRect(cells.Left, text.Bottom, cells.Right, cells.Bottom),
                     qcGridRowsDetail::OrDefault(options->GridLineColor(), row->LookAndFeelPainter()->DefaultGridLineColor()));
  if (params.Font) Canvas->SetFont(params.Font);
  // Set after SetFont, which would otherwise bring the font's own colour back.
  Canvas->GetFont().SetColor(qcGridRowsDetail::OrDefault(params.TextColor, clGrayText));
  // A clear brush lets the text stand on the fill beneath it. It is set to solid again at the end,
  // as later fills on the same canvas expect.
  Canvas->GetBrush().SetStyle(bsClear);
  Canvas->SaveClipRegion();
  Canvas->IntersectClipRect(text);
  Canvas->DrawText(row->InfoText(), text, qcAlignHCenter | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis);
  Canvas->RestoreClipRegion();
  Canvas->GetBrush().SetStyle(bsSolid);
}

void TqcGridNewItemRowPainter::DrawSeparator() {
  TqcCustomGridRowViewInfo* row = RowViewInfo();
  TColor color = qcGridRowsOptions(row->GridView())->NewItemRowSeparatorColor();
  Canvas->FillRect(row->SeparatorBounds(), qcGridRowsDetail::OrDefault(color, row->LookAndFeelPainter()->DefaultSeparatorColor()));
}

void TqcGridMasterDataRowPainter::DrawCells() {
  auto* row = static_cast<TqcGridMasterDataRowViewInfo*>(ViewInfo);
  // The button cell and the details lie outside the strip of column cells, so painting them first
  // does not cover any cell.
  row->ExpandButtonCell()->Paint(Canvas);
  if (row->DetailsSiteVisible() && !row->DetailsArea()->Bounds.IsEmpty()) {
    row->DetailsArea()->Paint(Canvas);
    // the frame and tabs; the detail's own window paints its records
    if (row->DetailsSitePlaced()) {
      Canvas->SaveClipRegion();
      row->DetailsSite()->Paint(Canvas);
      Canvas->RestoreClipRegion();
    }
  }
  TqcGridDataRowPainter::DrawCells();
}

void TqcGridGroupCellPainter::DrawBorder(TqcBorder ASide) {
  auto* cell = static_cast<TqcGridGroupCellViewInfo*>(ViewInfo);
  TqcCustomGridRecord* record = cell->GridRecord();
  if (ASide == bBottom && record && record->Expanded()) {
    // Filled with the group's own bitmap or colour over the full separator width; the other
    // borders are drawn as usual by the base class.
    qcGridRowsDetail::Fill(Canvas, cell->GetBorderBounds(bBottom), cell->GetBackgroundBitmap(), cell->BorderColor(bBottom));
    return;
  }
  TqcCustomGridCellPainter::DrawBorder(ASide);
}

bool TqcGridGroupCellPainter::DoCustomDraw() {
  auto* cell = static_cast<TqcGridGroupCellViewInfo*>(ViewInfo);
  bool done = false;
  // The view's handler comes first; if it reports the cell as done, nothing more is drawn.
  // Otherwise the cell is painted here, and the result is true on both paths.
  qcGridRowsOptions(cell->GridView())->DoCustomDrawGroupCell(Canvas, cell, done);
  if (done) return true;
  DrawBackground();
  // the text starts after the expand button's area
  TRect text = cell->TextAreaBounds();
  text.Left = std::max(text.Left, cell->ExpandButtonAreaBounds().Right);
  if (!cell->Text.empty() && text.Right > text.Left) {
    if (cell->Params.Font) Canvas->SetFont(cell->Params.Font);
    Canvas->GetFont().SetColor(cell->Params.TextColor);
    Canvas->GetBrush().SetStyle(bsClear);
    Canvas->SaveClipRegion();
    Canvas->IntersectClipRect(cell->GetContentBounds());
    Canvas->DrawText(cell->Text, text, qcAlignLeft | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis);
    Canvas->RestoreClipRegion();
    Canvas->GetBrush().SetStyle(bsSolid);
  }
  return true;
}

// Only the background: the button itself is drawn by the row's painter in DrawExpandButton, after
// the cells.
void TqcGridExpandButtonCellPainter::DrawContent() { DrawBackground(); }
