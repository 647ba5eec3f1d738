// The lookup grid: options, columns, layout, painting and input.
#include "editors/qcLookupGrid.h"

#include <algorithm>

#include "controls/qcClasses.h"
#include "editors/qcEditDataRegisteredRepositoryItems.h"
#include "platform/gui/Forms.h"

namespace qcLookupGridDetail {

// A grid line takes one pixel from the right or bottom of a cell. TqcLookupGridViewInfo::Calculate
// subtracts it from the content bounds, and RowHeight adds it back for horizontal lines, so the
// text area keeps its height.
constexpr int LineWidth = 1;
// In milliseconds. One timer tick moves the focus by one row, so holding the mouse outside the
// rows scrolls at about 20 rows a second.
constexpr UINT AutoScrollInterval = 50;

bool HasHorzLines(TqcLookupGridLines A) { return A == glBoth || A == glHorizontal; }
bool HasVertLines(TqcLookupGridLines A) { return A == glBoth || A == glVertical; }

int TextFlags(TAlignment AAlignment) {
  int AFlags = qcSingleLine | qcAlignVCenter | qcShowEndEllipsis;
  switch (AAlignment) {
    case taRightJustify: return AFlags | qcAlignRight;
    case taCenter: return AFlags | qcAlignHCenter;
    default: return AFlags | qcAlignLeft;
  }
}

// The list of names and the 0 to 3 clamp in the published GridLines setter cover the same range,
// so a new line style means changing both.
const TTypeInfo* TypeInfo_TqcLookupGridLines() {
  static const TTypeInfo AInfo = MakeEnumTypeInfo("TqcLookupGridLines", {"glBoth", "glNone", "glVertical", "glHorizontal"});
  return &AInfo;
}

}  // namespace qcLookupGridDetail

namespace qcLGDetail = qcLookupGridDetail;

// ================================================================ options

const TClassInfo& TqcLookupGridOptions::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcLookupGridOptions;
    TPublisher<T> p;
    p.Bool("AnsiSort", &T::AnsiSort, &T::SetAnsiSort, 0);
    p.Bool("CaseInsensitive", &T::CaseInsensitive, &T::SetCaseInsensitive, 0);
    p.Bool("ColumnSorting", &T::ColumnSorting, &T::SetColumnSorting, 1);
    // The clamp keeps a number from outside the enum from being cast into it: 7 becomes 3 and -1
    // becomes 0.
    p.Enum("GridLines", qcLGDetail::TypeInfo_TqcLookupGridLines(), &T::GridLines,
           [](T& A, int64_t V) { A.SetGridLines(TqcLookupGridLines(std::clamp<int64_t>(V, 0, 3))); }, glBoth);
    p.Bool("RowSelect", &T::RowSelect, &T::SetRowSelect, 1);
    p.Bool("ShowHeader", &T::ShowHeader, &T::SetShowHeader, 1);
    return p.Build("TqcLookupGridOptions", &TPersistent::StaticClassInfo());
  }();
  return AInfo;
}

void TqcLookupGridOptions::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcLookupGridOptions*>(Source);
  if (!ASource) {
    TPersistent::Assign(Source);
    return;
  }
  // The setters may each ask for a new layout. The update lock collects these requests, and
  // EndUpdate runs the layout once for the whole assignment.
  if (FGrid) FGrid->BeginUpdate();
  try {
    SetAnsiSort(ASource->AnsiSort());
    SetCaseInsensitive(ASource->CaseInsensitive());
    SetColumnSorting(ASource->ColumnSorting());
    SetGridLines(ASource->GridLines());
    SetRowSelect(ASource->RowSelect());
    SetShowHeader(ASource->ShowHeader());
  } catch (...) {
    // The lock is a counter, so it has to be released on the error path too. Otherwise it would
    // stay above zero and LayoutChanged would return early from then on.
    if (FGrid) FGrid->EndUpdate();
    throw;
  }
  if (FGrid) FGrid->EndUpdate();
}

bool TqcLookupGridOptions::AnsiSort() const {
  // The two sorting options are not kept here but as bits in the data controller's option set, so
  // without a grid they read as false and setting them does nothing.
  return FGrid && FGrid->DataController()->HasOption(dcoAnsiSort);
}

bool TqcLookupGridOptions::CaseInsensitive() const {
  return FGrid && FGrid->DataController()->HasOption(dcoCaseInsensitive);
}

void TqcLookupGridOptions::SetDataControllerOption(TqcDataControllerOption AOption, bool Value) {
  if (!FGrid) return;
  TqcCustomDataController* ADC = FGrid->DataController();
  // Reads the whole set, changes one bit and writes the set back, so the controller's other
  // options survive. The complement is computed as an integer, hence the cast back to the set
  // type.
  TqcDataControllerOptions AOptions = ADC->GetOptions();
  if (Value) AOptions |= qcDcoBit(AOption);
  else AOptions &= TqcDataControllerOptions(~qcDcoBit(AOption));
  ADC->SetOptions(AOptions);
}

void TqcLookupGridOptions::SetAnsiSort(bool Value) { SetDataControllerOption(dcoAnsiSort, Value); }
void TqcLookupGridOptions::SetCaseInsensitive(bool Value) { SetDataControllerOption(dcoCaseInsensitive, Value); }

void TqcLookupGridOptions::Changed() {
  if (FGrid) FGrid->LayoutChanged();
}

void TqcLookupGridOptions::SetGridLines(TqcLookupGridLines Value) {
  if (FGridLines == Value) return;
  FGridLines = Value;
  Changed();
}

void TqcLookupGridOptions::SetRowSelect(bool Value) {
  if (FRowSelect == Value) return;
  FRowSelect = Value;
  // FRowSelect has to be set before this call. With row selection on, SetFocusedColumn turns any
  // value into -1; while it is still off, -1 would be clamped to column 0 and a cell would stay
  // focused.
  if (FGrid && Value) FGrid->SetFocusedColumn(-1);
  Changed();
}

void TqcLookupGridOptions::SetShowHeader(bool Value) {
  if (FShowHeader == Value) return;
  FShowHeader = Value;
  Changed();
}

// ================================================================ columns

const TClassInfo& TqcLookupGridColumn::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    using T = TqcLookupGridColumn;
    TPublisher<T> p;
    p.Str("Caption", &T::Caption, &T::SetCaption);
    p.StoredWhen(&T::IsCaptionAssigned);
    p.Bool("Fixed", &T::Fixed, &T::SetFixed, 0);
    p.Enum("HeaderAlignment", TypeInfo_TAlignment(), &T::HeaderAlignment,
           [](T& A, int64_t V) { A.SetHeaderAlignment(TAlignment(std::clamp<int64_t>(V, 0, 2))); }, taLeftJustify);
    p.Int("MinWidth", &T::MinWidth, &T::SetMinWidth, 20);
    p.Bool("Sorting", &T::Sorting, &T::SetSorting, 1);
    p.Int("Width", &T::Width, &T::SetWidth);
    p.StoredWhen(&T::IsWidthAssigned);
    return p.Build("TqcLookupGridColumn", &TCollectionItem::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupGridColumn::~TqcLookupGridColumn() {
  // The repository item holds this column as a listener and would otherwise go on notifying a
  // destroyed object.
  if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
}

void TqcLookupGridColumn::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcLookupGridColumn*>(Source);
  if (!ASource) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are copied directly, not through the setters, because SetCaption and SetWidth would
  // mark the caption and the width as assigned even where the source has them unassigned. The
  // repository item does need its setter, which moves the listener registration. The sort order is
  // not copied: it belongs to the data controller.
  FHeaderAlignment = ASource->FHeaderAlignment;
  FCaption = ASource->FCaption;
  FIsCaptionAssigned = ASource->FIsCaptionAssigned;
  FWidth = ASource->FWidth;
  FIsWidthAssigned = ASource->FIsWidthAssigned;
  FMinWidth = ASource->FMinWidth;
  FFixed = ASource->FFixed;
  FSorting = ASource->FSorting;
  SetRepositoryItem(ASource->FRepositoryItem);
  Changed(false);
}

TqcCustomLookupGrid* TqcLookupGridColumn::Grid() const {
  auto* AColumns = dynamic_cast<TqcLookupGridColumns*>(Collection());
  return AColumns ? AColumns->Grid() : nullptr;
}

String TqcLookupGridColumn::GetDisplayName() const {
  String ACaption = Caption();
  return ACaption.empty() ? TCollectionItem::GetDisplayName() : ACaption;
}

void TqcLookupGridColumn::SetCaption(const String& Value) {
  FCaption = Value;
  // Set even when the text is empty or unchanged, so a caption deliberately assigned as empty
  // differs from one that was not assigned.
  FIsCaptionAssigned = true;
  Changed(false);
}

void TqcLookupGridColumn::SetFixed(bool Value) {
  if (FFixed == Value) return;
  FFixed = Value;
  Changed(false);
}

void TqcLookupGridColumn::SetHeaderAlignment(TAlignment Value) {
  if (FHeaderAlignment == Value) return;
  FHeaderAlignment = Value;
  Changed(false);
}

void TqcLookupGridColumn::SetMinWidth(int Value) {
  Value = std::max(Value, 0);
  if (FMinWidth == Value) return;
  FMinWidth = Value;
  // Raising the minimum pulls the width up with it: a width of 50 with a new minimum of 60 becomes
  // 60 and counts as assigned. Lowering the minimum leaves the width alone.
  if (Width() < FMinWidth) {
    FWidth = FMinWidth;
    FIsWidthAssigned = true;
  }
  Changed(false);
}

void TqcLookupGridColumn::SetSorting(bool Value) {
  if (FSorting == Value) return;
  FSorting = Value;
  Changed(false);
}

TqcDataSortOrder TqcLookupGridColumn::SortOrder() const {
  TqcCustomLookupGrid* AGrid = Grid();
  // The column's index doubles as its item index in the data controller. The check covers a column
  // for which the controller has no item yet; it reads as unsorted, and SetSortOrder ignores it in
  // the same way.
  if (!AGrid || Index() >= AGrid->DataController()->ItemCount()) return soNone;
  return AGrid->DataController()->GetItemSortOrder(Index());
}

void TqcLookupGridColumn::SetSortOrder(TqcDataSortOrder Value) {
  TqcCustomLookupGrid* AGrid = Grid();
  if (!AGrid || Index() >= AGrid->DataController()->ItemCount()) return;
  AGrid->DataController()->ChangeSorting(Index(), Value);
}

void TqcLookupGridColumn::SetRepositoryItem(TqcEditRepositoryItem* Value) {
  if (FRepositoryItem == Value) return;
  // Leaves the old item before joining the new one, so the column listens to at most one item and
  // notifications from a replaced item stop.
  if (FRepositoryItem) FRepositoryItem->RemoveListener(this);
  FRepositoryItem = Value;
  if (FRepositoryItem) FRepositoryItem->AddListener(this);
  Changed(false);
}

void TqcLookupGridColumn::SetWidth(int Value) {
  Value = LimitWidth(Value);
  FWidth = Value;
  FIsWidthAssigned = true;
  Changed(false);
}

TqcEditRepositoryItem* TqcLookupGridColumn::DefaultRepositoryItem() const {
  return qcGetDefaultEditDataRepositoryItems()->GetDefaultItem();
}

TqcCustomEditProperties* TqcLookupGridColumn::GetProperties() const {
  // A column without its own repository item uses the default one. The result can be null, and
  // callers have to check for it, as the view info does when it picks the cell alignment.
  TqcEditRepositoryItem* AItem = FRepositoryItem ? FRepositoryItem : DefaultRepositoryItem();
  return AItem ? AItem->Properties() : nullptr;
}

void TqcLookupGridColumn::ItemRemoved(TqcEditRepositoryItem* Sender) {
  if (Sender != FRepositoryItem) return;
  // The pointer is dropped directly, not through SetRepositoryItem, so the item that is going away
  // gets no RemoveListener call from inside its own notification. After this the column falls back
  // to the default item.
  FRepositoryItem = nullptr;
  Changed(false);
}

void TqcLookupGridColumn::ItemPropertiesChanged(TqcEditRepositoryItem* Sender) {
  if (Sender == FRepositoryItem) Changed(false);
}

const TClassInfo& TqcLookupGridColumns::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcLookupGridColumns> p;
    return p.Build("TqcLookupGridColumns", &TCollection::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupGridColumns::TqcLookupGridColumns(TqcCustomLookupGrid* AGrid)
    : TCollection(TqcLookupGridColumn::StaticClassInfo()), FGrid(AGrid) {}

TqcLookupGridColumns::TqcLookupGridColumns(TqcCustomLookupGrid* AGrid, const TClassInfo& AColumnClass)
    : TCollection(AColumnClass), FGrid(AGrid) {}

TPersistent* TqcLookupGridColumns::GetOwner() const { return FGrid; }

void TqcLookupGridColumns::Update(TCollectionItem* Item) {
  (void)Item;
  // Which column changed does not matter: the columns share the client width, so a change in one
  // can move the others. While the grid is loading the request is skipped.
  if (FGrid && !FGrid->IsLoading()) FGrid->LayoutChanged();
}

void TqcLookupGridColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  if (!FGrid) return;
  // The cast relies on the collection's item class being TqcLookupGridColumn or a descendant,
  // which also holds for the class passed to the second constructor.
  auto* AColumn = static_cast<TqcLookupGridColumn*>(Item);
  // Any action other than cnAdded counts as a removal. A repeated notification for the same column
  // does no harm in the data controller, because ColumnRemoved first checks that the item is still
  // there.
  if (Action == cnAdded) FGrid->ColumnAdded(AColumn);
  else FGrid->ColumnRemoved(AColumn);
}

// ================================================================ data controller

const TClassInfo& TqcLookupGridDataController::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcLookupGridDataController> p;
    return p.Build("TqcLookupGridDataController", &TqcDataController::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupGridDataController::TqcLookupGridDataController(TqcCustomLookupGrid* AGrid)
    : TqcDataController(AGrid), FGrid(AGrid) {}

TObject* TqcLookupGridDataController::GetItem(int AItemIndex) {
  if (!FGrid || AItemIndex < 0 || AItemIndex >= FGrid->Columns()->Count()) return nullptr;
  return FGrid->Columns()->Items(AItemIndex);
}

// ================================================================ view info

void TqcLookupGridViewInfo::Calculate() {
  // Rebuilds the whole picture of the grid: column widths first, then header cells, rows and the
  // empty areas left over. Texts, alignments and states are copied into the cells, so painting and
  // hit testing work from this snapshot and do not ask the data controller. The top row index has
  // to be in range already; the grid's own Calculate sees to that before it calls this.
  TqcCustomLookupGrid* G = FGrid;
  TqcLookupGridOptions* AOptions = G->Options();
  ClientBounds = G->GetClientBounds();
  HeaderHeight = G->HeaderHeight();
  RowHeight = G->RowHeight();
  Columns.Items.clear();
  Rows.Items.clear();

  // column widths: the client width shared by the auto-width pass
  const int ACount = G->Columns()->Count();
  TqcAutoWidthObject AAuto(ACount);
  for (int i = 0; i < ACount; ++i) {
    TqcLookupGridColumn* AColumn = G->Columns()->Items(i);
    TqcAutoWidthItem* AItem = AAuto.AddItem();
    AItem->MinWidth = AColumn->MinWidth();
    AItem->Width = AColumn->Width();
    AItem->Fixed = AColumn->Fixed();
  }
  // A client area narrower than nothing counts as zero width, so the auto-width pass gets no
  // negative amount to share out.
  AAuto.AvailableWidth = std::max(ClientBounds.Width(), 0);
  AAuto.Calculate();
  int X = ClientBounds.Left;
  for (int i = 0; i < ACount; ++i) {
    TqcLookupGridColumn* AColumn = G->Columns()->Items(i);
    auto AInfo = std::make_unique<TqcLookupGridColumnViewInfo>();
    AInfo->Index = i;
    AInfo->Text = AColumn->Caption();
    AInfo->Alignment = AColumn->HeaderAlignment();
    AInfo->SortOrder = AColumn->SortOrder();
    int AWidth = AAuto.GetItem(i)->AutoWidth;
    AInfo->Bounds = TRect(X, ClientBounds.Top, X + AWidth, ClientBounds.Top + HeaderHeight);
    X += AWidth;
    Columns.Items.push_back(std::move(AInfo));
  }
  // The columns can end before or after the client edge. In a client 250 wide, columns ending at
  // 200 give a used width of 200 and leave 50 for EmptyRight; columns ending at 300 give 250 and
  // an empty EmptyRight.
  UsedWidth = std::min(X, ClientBounds.Right) - ClientBounds.Left;
  HeaderBounds = TRect(ClientBounds.Left, ClientBounds.Top, ClientBounds.Right, ClientBounds.Top + HeaderHeight);
  RowsBounds = TRect(ClientBounds.Left, HeaderBounds.Bottom, ClientBounds.Right, ClientBounds.Bottom);

  // rows from the top row while they fit
  const TqcLookupGridLines ALines = AOptions->GridLines();
  const int ARecords = G->RecordCount();
  const int AFocused = G->FocusedRow();
  int Y = RowsBounds.Top;
  // The last row may be cut off by the bottom edge. With 100 pixels for rows of 15, seven rows are
  // built although VisibleRowCount reports six, so Rows.Count() can be one more than the number of
  // whole rows.
  for (int ARow = G->TopRowIndex(); ARow < ARecords && Y < RowsBounds.Bottom; ++ARow) {
    auto AInfo = std::make_unique<TqcLookupGridRowViewInfo>();
    AInfo->RowIndex = ARow;
    AInfo->Focused = ARow == AFocused;
    AInfo->Bounds = TRect(ClientBounds.Left, Y, ClientBounds.Left + UsedWidth, Y + RowHeight);
    for (int i = 0; i < ACount; ++i) {
      const TRect& AColumnBounds = Columns.Items[size_t(i)]->Bounds;
      auto ACell = std::make_unique<TqcLookupGridCellViewInfo>();
      ACell->ColumnIndex = i;
      ACell->Bounds = TRect(AColumnBounds.Left, Y, AColumnBounds.Right, Y + RowHeight);
      ACell->ContentBounds = ACell->Bounds;
      bool ALast = i == ACount - 1;
      // Lines lie on the right and bottom edges inside the cell: a cell spanning 0 to 80 has
      // content from 0 to 79. With horizontal lines alone, the last column still gives up its
      // right pixel, which closes the row at its end.
      if (qcLGDetail::HasVertLines(ALines) || (ALines == glHorizontal && ALast))
        ACell->ContentBounds.Right -= qcLGDetail::LineWidth;
      if (qcLGDetail::HasHorzLines(ALines)) ACell->ContentBounds.Bottom -= qcLGDetail::LineWidth;
      ACell->Text = G->GetDisplayText(ARow, i);
      TqcCustomEditProperties* AProperties = G->Columns()->Items(i)->GetProperties();
      ACell->Alignment = AProperties ? AProperties->Alignment()->Horz() : taLeftJustify;
      bool AFocusedCell = AInfo->Focused && (AOptions->RowSelect() || G->FocusedColumn() == i);
      // With row selection each cell of the focused row is focused. Without it that goes to the
      // cell in the focused column, and the others in the row become lgsSelected, which DrawRow
      // paints in the normal colours.
      ACell->State = AFocusedCell ? lgsFocused : AInfo->Focused ? lgsSelected : lgsNormal;
      AInfo->Cells.push_back(std::move(ACell));
    }
    Y += RowHeight;
    Rows.Items.push_back(std::move(AInfo));
  }
  // The two areas share no pixels: EmptyRight runs the full height of the rows area beside the
  // columns, EmptyBottom lies under the last row within the used width. When the rows run past the
  // bottom, the limit on its top makes EmptyBottom empty.
  EmptyRight = TRect(ClientBounds.Left + UsedWidth, RowsBounds.Top, ClientBounds.Right, ClientBounds.Bottom);
  EmptyBottom = TRect(ClientBounds.Left, std::min(Y, ClientBounds.Bottom), ClientBounds.Left + UsedWidth,
                      ClientBounds.Bottom);
}

// ================================================================ painter

void TqcLookupGridPainter::Paint(TqcCanvas& ACanvas) {
  // Draws from the last calculated view info without measuring anything itself. Header cells,
  // rows, the two empty areas and the header's remainder together cover the client area, so no
  // separate background fill is needed. Without a header the header height is 0 and its remainder
  // is an empty rectangle.
  TqcLookupGridViewInfo& AInfo = *FGrid->ViewInfo();
  if (FGrid->Options()->ShowHeader()) DrawHeader(ACanvas, AInfo);
  for (const auto& ARow : AInfo.Rows.Items) DrawRow(ACanvas, *ARow);
  TColor AColor = FGrid->Color();
  if (!IsRectEmpty(AInfo.EmptyRight)) ACanvas.FillRect(AInfo.EmptyRight, AColor);
  if (!IsRectEmpty(AInfo.EmptyBottom)) ACanvas.FillRect(AInfo.EmptyBottom, AColor);
  // the header's part right of the last column
  TRect AHeaderRest(AInfo.ClientBounds.Left + AInfo.UsedWidth, AInfo.HeaderBounds.Top, AInfo.HeaderBounds.Right,
                    AInfo.HeaderBounds.Bottom);
  if (!IsRectEmpty(AHeaderRest)) ACanvas.FillRect(AHeaderRest, AColor);
}

void TqcLookupGridPainter::DrawHeader(TqcCanvas& ACanvas, const TqcLookupGridViewInfo& AInfo) {
  TqcLookAndFeelPainterClass APainter = FGrid->GetLookAndFeelPainter();
  const int ACount = AInfo.Columns.Count();
  for (int i = 0; i < ACount; ++i) {
    const TqcLookupGridColumnViewInfo& AColumn = *AInfo.Columns.Items[size_t(i)];
    if (IsRectEmpty(AColumn.Bounds)) continue;
    TqcNeighbors ANeighbors = i > 0 ? qcNeighborLeft : 0;
    TqcBorders ABorders = APainter->HeaderBorders(ANeighbors);
    TRect ATextArea = APainter->HeaderContentBounds(AColumn.Bounds, ABorders);
    InflateRect(ATextArea, -2, 0);
    TSize AMark = APainter->SortingMarkAreaSize();
    // Room for the sorting mark is cut from the text before it is drawn, and the mark then starts
    // where the text area ends. With a right edge of 100 and a mark 16 wide, text stops at 84 and
    // the mark takes 84 to 100.
    if (AColumn.SortOrder != soNone) ATextArea.Right -= AMark.cx;
    // The disabled state wins over pressed and hot, so a state left on the cell from an earlier
    // mouse move does not show in a disabled grid.
    TqcButtonState AState = !FGrid->Enabled() ? qcbsDisabled
                            : AColumn.State == lgsPressed ? qcbsPressed
                            : AColumn.State == lgsHot ? qcbsHot
                                                      : qcbsNormal;
    APainter->DrawHeader(ACanvas, AColumn.Bounds, ATextArea, ANeighbors, ABorders, AState, AColumn.Alignment,
                         vaCenter, false, true, AColumn.Text, &FGrid->Font(), clDefault, clDefault);
    if (AColumn.SortOrder != soNone) {
      TRect AMarkRect(ATextArea.Right, AColumn.Bounds.Top, ATextArea.Right + AMark.cx, AColumn.Bounds.Bottom);
      APainter->DrawSortingMark(ACanvas, AMarkRect, AColumn.SortOrder == soAscending);
    }
  }
}

void TqcLookupGridPainter::DrawRow(TqcCanvas& ACanvas, const TqcLookupGridRowViewInfo& ARow) {
  TqcLookAndFeelPainterClass APainter = FGrid->GetLookAndFeelPainter();
  const bool AEnabled = FGrid->Enabled();
  // A drop-down list counts as active without having the focus itself, so its focused row keeps
  // the selection colours. Outside drop-down mode an unfocused grid shows that row in the button
  // face colours.
  const bool AActive = FGrid->DropDownMode() || FGrid->Focused();
  ACanvas.SetFont(&FGrid->Font());
  for (const auto& ACell : ARow.Cells) {
    TColor ABack = FGrid->Color(), AText = FGrid->Font().Color();
    if (AEnabled && ACell->State == lgsFocused) {
      ABack = AActive ? APainter->DefaultSelectionColor() : clBtnFace;
      AText = AActive ? APainter->DefaultSelectionTextColor() : clBtnText;
    } else if (!AEnabled) {
      AText = clGrayText;
    }
    // the grid lines are the parts of the cell outside its content, in clBtnFace
    if (!EqualRect(ACell->Bounds, ACell->ContentBounds)) ACanvas.FillRect(ACell->Bounds, clBtnFace);
    // Has to come after the line colour is filled over the whole cell: this covers the content
    // part and leaves just the line pixels showing.
    ACanvas.FillRect(ACell->ContentBounds, ABack);
    TRect ATextRect = ACell->ContentBounds;
    InflateRect(ATextRect, -2, 0);
    ACanvas.GetFont().SetColor(AText);
    ACanvas.DrawText(ACell->Text, ATextRect, qcLGDetail::TextFlags(ACell->Alignment), AEnabled);
    if (ACell->State == lgsFocused && FGrid->Focused() && !FGrid->Options()->RowSelect())
      ACanvas.DrawFocusRect(ACell->ContentBounds);
  }
  // The loop changed the colour of the canvas font cell by cell; this puts the grid's own text
  // colour back so the last cell's colour does not carry over to later drawing.
  ACanvas.GetFont().SetColor(FGrid->Font().Color());
}

// ================================================================ the grid

TqcCustomLookupGrid::TqcCustomLookupGrid(TComponent* AOwner) : TqcControl(AOwner) {
  SetParts(std::make_unique<TqcLookupGridDataController>(this), std::make_unique<TqcLookupGridColumns>(this));
}

// Creates no parts. A descendant with its own data controller or columns has to call SetParts
// before anything else uses the grid, since methods such as RecordCount read the data controller
// without a null check.
TqcCustomLookupGrid::TqcCustomLookupGrid(TComponent* AOwner, TDeferParts) : TqcControl(AOwner) {}

void TqcCustomLookupGrid::SetParts(std::unique_ptr<TqcCustomDataController> ADataController,
                                   std::unique_ptr<TqcLookupGridColumns> AColumns) {
  // The grid takes ownership of both parts. They have to be in place before Construct, which
  // subscribes to the data controller.
  FDataController = std::move(ADataController);
  FColumns = std::move(AColumns);
  Construct();
}

void TqcCustomLookupGrid::Construct() {
  // The options and the view info have to exist before the size is set below, since a resize leads
  // through LayoutChanged to Calculate, which reads both.
  FOptions = std::make_unique<TqcLookupGridOptions>(this);
  FViewInfo = std::make_unique<TqcLookupGridViewInfo>(this);
  FPainter = std::make_unique<TqcLookupGridPainter>(this);
  SetColor(clWindow);
  SetParentColor(false);
  SetWidth(250);
  SetHeight(200);
  SetScrollBars(ssVertical);
  SetBorderStyle(qccbsDefault);
  // Both routes by which the controller reports a change end in the same relayout. The callbacks
  // capture the grid, so the destructor has to detach them before the controller goes.
  FDataController->AddDataChangedListener(this, [this](TObject*) { DataControllerChanged(); });
  FDataController->OnUpdateControl = [this](TqcUpdateControlInfo*) { DataControllerChanged(); };
}

TqcCustomLookupGrid::~TqcCustomLookupGrid() {
  // The timer goes first because its handler calls into the grid, and the controller's callbacks
  // are detached next so that taking the parts down does not reach the grid through them.
  StopAutoScroll();
  FAutoScrollTimer.reset();
  if (FDataController) {
    FDataController->RemoveDataChangedListener(this);
    FDataController->OnUpdateControl = nullptr;
  }
  // the columns leave the data controller while both exist
  FColumns.reset();
  FDataController.reset();
}

void TqcCustomLookupGrid::BeginUpdate() { ++FUpdateCount; }

void TqcCustomLookupGrid::EndUpdate() {
  // Calls may nest, and the layout runs when the outermost one ends. An EndUpdate without a
  // matching BeginUpdate does not push the counter below zero.
  if (FUpdateCount > 0) --FUpdateCount;
  // Passing 0 adds no change of its own: the call works off what was recorded during the update
  // and returns at once when nothing was.
  if (FUpdateCount == 0) LayoutChanged(0);
}

void TqcCustomLookupGrid::LayoutChanged(uint8_t AFlags) {
  // Changes are collected as flags until the grid is free to act. Two calls with lgcRows and
  // lgcColumns inside one update lead to a single recalculation at its end, while lgcPaint alone
  // skips the calculation and just repaints.
  FPendingChanges |= AFlags;
  if (FUpdateCount > 0 || IsDestroying() || FPendingChanges == 0) return;
  if (FPendingChanges & (lgcSize | lgcColumns | lgcRows)) {
    // Cleared before the work, so a request made during the calculation is recorded as a new one
    // instead of repeating the flags handled here.
    FPendingChanges = 0;
    Calculate();
    UpdateScrollBars();
    // a grid that joined a parent already shown (a drop-down list) shows its
    // scroll bar's window itself
    TqcControlScrollBar* ABar = VScrollBar();
    if (ABar && ABar->Visible() && HandleAllocated() && IsWindowVisible(Handle()) &&
        (!ABar->HandleAllocated() || !IsWindowVisible(ABar->Handle())))
      SetWindowPos(ABar->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The second pass is needed because showing or hiding the scroll bar can change the client
    // width, which the column widths depend on. The first pass had to run earlier to give the
    // scroll bar a valid top row.
    Calculate();
  }
  FPendingChanges = 0;
  if (HandleAllocated()) Invalidate();
}

void TqcCustomLookupGrid::Calculate() {
  BeforeCalculate();
  // the top row never leaves empty rows after the last record
  int AVisible = VisibleRowCount();
  // With 100 records and 12 whole rows visible the top row can be at most 88. If the data shrinks
  // to 90 records, a top row of 88 is pulled back to 78. When all records fit, it is 0.
  int AMaxTop = std::max(RecordCount() - AVisible, 0);
  FTopRowIndex = std::clamp(FTopRowIndex, 0, AMaxTop);
  FViewInfo->Calculate();
  FCalculated = true;
}

void TqcCustomLookupGrid::DataControllerChanged() {
  if (IsDestroying()) return;
  LayoutChanged(lgcRows);
}

void TqcCustomLookupGrid::ColumnAdded(TqcLookupGridColumn* AColumn) {
  FDataController->AddItem(AColumn);
  LayoutChanged();
}

void TqcCustomLookupGrid::ColumnRemoved(TqcLookupGridColumn* AColumn) {
  // Removing the item keeps the controller's items parallel to the columns, which SortOrder and
  // GetDisplayText depend on when they use a column index as an item index.
  if (FDataController->GetItemIndex(AColumn) >= 0) FDataController->RemoveItem(AColumn);
  if (FFocusedColumn >= FColumns->Count() - 1) FFocusedColumn = -1;
  if (!IsDestroying()) LayoutChanged();
}

// ---------------------------------------------------------------- geometry

int TqcCustomLookupGrid::TextRowHeight() {
  TqcCanvas* ACanvas = GetActiveCanvas();
  // Without a canvas to measure with, a font height of 13 is assumed. HeaderHeight falls back to
  // the same number.
  int AFontHeight = ACanvas ? ACanvas->FontHeight(&Font()) : 13;
  return AFontHeight + 2;
}

int TqcCustomLookupGrid::HeaderHeight() {
  if (!FOptions->ShowHeader()) return 0;
  TqcCanvas* ACanvas = GetActiveCanvas();
  int AFontHeight = ACanvas ? ACanvas->FontHeight(&Font()) : 13;
  return GetLookAndFeelPainter()->HeaderHeight(AFontHeight);
}

int TqcCustomLookupGrid::RowHeight() {
  int AHeight = TextRowHeight();
  if (qcLGDetail::HasHorzLines(FOptions->GridLines())) AHeight += qcLGDetail::LineWidth;
  // At least 1, because the visible row count is found by dividing by this height.
  return std::max(AHeight, 1);
}

int TqcCustomLookupGrid::HeightForRows(int ARowCount) { return HeaderHeight() + ARowCount * RowHeight(); }

int TqcCustomLookupGrid::RowCountForHeight(int& AHeight) {
  int AHeader = HeaderHeight();
  int ARowHeight = std::max(RowHeight(), 1);
  // AHeight is changed to the height that the whole rows need. With a header of 20, rows of 16 and
  // 100 records, 200 gives 11 rows and becomes 196. At least one row is counted even for an empty
  // list, so a height of 10 grows to 36.
  int ACount = (AHeight - AHeader) / ARowHeight;
  ACount = std::min(ACount, RecordCount());
  ACount = std::max(ACount, 1);
  AHeight = ACount * ARowHeight + AHeader;
  return ACount;
}

int TqcCustomLookupGrid::RecordCount() const { return FDataController->GetRowCount(); }

int TqcCustomLookupGrid::VisibleRowCount() {
  TRect AClient = GetClientBounds();
  int AHeight = AClient.Height() - HeaderHeight();
  // Counts whole rows, so a row cut off at the bottom is left out. The result can be 0 in a very
  // low control; callers that need a page of at least one row raise it themselves.
  return std::max(AHeight / std::max(RowHeight(), 1), 0);
}

TqcLookupGridHitInfo TqcCustomLookupGrid::HitTest(const TPoint& P) {
  TqcLookupGridHitInfo AHit;
  // A hit test can come before the first layout, so the view info is built on demand. A point
  // right of the last column or below the last row returns the hit info as it was constructed.
  if (!FCalculated) Calculate();
  const TqcLookupGridViewInfo& AInfo = *FViewInfo;
  if (!PtInRect(AInfo.ClientBounds, P)) return AHit;
  if (FOptions->ShowHeader() && PtInRect(AInfo.HeaderBounds, P)) {
    for (const auto& AColumn : AInfo.Columns.Items)
      if (PtInRect(AColumn->Bounds, P)) {
        AHit.Kind = lghtHeader;
        AHit.ColumnIndex = AColumn->Index;
        return AHit;
      }
    return AHit;
  }
  for (const auto& ARow : AInfo.Rows.Items) {
    if (P.Y < ARow->Bounds.Top || P.Y >= ARow->Bounds.Bottom) continue;
    for (const auto& ACell : ARow->Cells)
      if (PtInRect(ACell->Bounds, P)) {
        AHit.Kind = lghtCell;
        AHit.RowIndex = ARow->RowIndex;
        AHit.ColumnIndex = ACell->ColumnIndex;
        return AHit;
      }
  }
  return AHit;
}

// ---------------------------------------------------------------- focus

void TqcCustomLookupGrid::SetFocusedColumn(int Value) {
  // -1 stands for no focused column and is forced in row selection or without columns. In cell
  // mode the value is clamped, so the arrow keys can pass an index one step too far and stay on
  // the edge column.
  if (FOptions->RowSelect() || FColumns->Count() == 0) Value = -1;
  else Value = std::clamp(Value, 0, FColumns->Count() - 1);
  if (FFocusedColumn == Value) return;
  FFocusedColumn = Value;
  LayoutChanged(lgcColumns);
}

int TqcCustomLookupGrid::FocusedRow() const { return FDataController->GetFocusedRowIndex(); }

void TqcCustomLookupGrid::SetFocusedRow(int Value) {
  int ACount = RecordCount();
  // An empty list keeps its focus state and raises no event. Otherwise the row is clamped, which
  // lets key handling pass the row before the first or after the last.
  if (ACount == 0) return;
  Value = std::clamp(Value, 0, ACount - 1);
  int AOld = FocusedRow();
  FDataController->ChangeFocusedRowIndex(Value);
  MakeFocusedRowVisible();
  // The row is read back from the controller instead of compared with Value, so the event reports
  // a real change. It comes after scrolling, when the new row is already in view.
  if (AOld != FocusedRow()) DoFocusedRowChanged();
}

void TqcCustomLookupGrid::SetTopRowIndex(int Value) {
  int AMaxTop = std::max(RecordCount() - VisibleRowCount(), 0);
  Value = std::clamp(Value, 0, AMaxTop);
  if (FTopRowIndex == Value) return;
  FTopRowIndex = Value;
  LayoutChanged(lgcRows);
}

void TqcCustomLookupGrid::MakeFocusedRowVisible() {
  int ARow = FocusedRow();
  if (ARow < 0) {
    LayoutChanged(lgcRows);
    return;
  }
  // Scrolls by the least amount needed. With top row 10 and 5 visible rows, focusing row 17 moves
  // the top to 13, so 13 to 17 show; focusing row 8 makes 8 the top row.
  int AVisible = std::max(VisibleRowCount(), 1);
  if (ARow < FTopRowIndex) SetTopRowIndex(ARow);
  else if (ARow >= FTopRowIndex + AVisible) SetTopRowIndex(ARow - AVisible + 1);
  // Needed even when the top row stays put, because the focused look is stored in the cells of the
  // view info and has to be rebuilt.
  LayoutChanged(lgcRows);
}

String TqcCustomLookupGrid::GetDisplayText(int ARowIndex, int AColumnIndex) {
  if (ARowIndex < 0 || ARowIndex >= RecordCount() || AColumnIndex < 0 || AColumnIndex >= FDataController->ItemCount())
    return String();
  return FDataController->GetRowDisplayText(FDataController->GetRowInfo(ARowIndex), AColumnIndex);
}

void TqcCustomLookupGrid::SetDropDownMode(bool Value) {
  if (FDropDownMode == Value) return;
  FDropDownMode = Value;
  SetBorderStyle(Value ? qccbsNone : qccbsDefault);
  LayoutChanged();
}

void TqcCustomLookupGrid::DoCloseUp(bool AAccept) {
  if (OnCloseUp) OnCloseUp(this, AAccept);
}

void TqcCustomLookupGrid::DoFocusedRowChanged() {
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
}

// ---------------------------------------------------------------- painting

void TqcCustomLookupGrid::Paint() {
  if (!FCalculated) Calculate();
  TqcControl::Paint();
  FPainter->Paint(*qcCanvas());
}

void TqcCustomLookupGrid::CreateWnd() {
  TqcControl::CreateWnd();
  LayoutChanged();
}

void TqcCustomLookupGrid::CMEnabledChanged(TMessage& M) {
  TqcControl::CMEnabledChanged(M);
  LayoutChanged();
}

void TqcCustomLookupGrid::Resize() {
  TqcControl::Resize();
  LayoutChanged(lgcSize);
}

void TqcCustomLookupGrid::FontChanged() {
  TqcControl::FontChanged();
  LayoutChanged();
}

void TqcCustomLookupGrid::FocusChanged() {
  TqcControl::FocusChanged();
  // A repaint is enough here: the painter asks for the focus while drawing, and no size or cell
  // state depends on it.
  LayoutChanged(lgcPaint);
}

void TqcCustomLookupGrid::LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) {
  TqcControl::LookAndFeelChanged(Sender, AChangedValues);
  LayoutChanged();
}

// ---------------------------------------------------------------- scrolling

void TqcCustomLookupGrid::InitScrollBarsParameters() {
  int ACount = RecordCount();
  int AVisible = std::max(VisibleRowCount(), 1);
  // The page size is the visible row count, so the thumb's last position matches the largest top
  // row: 100 records and 12 visible rows end at 99 - 12 + 1 = 88. The scroll offset added here is
  // subtracted again wherever a bar position is turned into a row.
  SetScrollBarInfo(sbVertical, 0, std::max(ACount - 1, 0), 1, AVisible, FTopRowIndex + GetScrollOffset(), true, true);
  // a disabled grid scrolls no more than it takes keys
  if (!Enabled() && VScrollBar()) VScrollBar()->Data.Enabled = false;
}

void TqcCustomLookupGrid::ScrollPage(bool AForward) {
  int AVisible = VisibleRowCount();
  // A page keeps one row of the old view: 12 visible rows scroll by 11. With fewer than two
  // visible rows the step is 1, since it would otherwise be zero or negative.
  int AStep = AVisible < 2 ? 1 : AVisible - 1;
  SetTopRowIndex(FTopRowIndex + (AForward ? AStep : -AStep));
}

void TqcCustomLookupGrid::ThumbReleased(int APosition) { SetTopRowIndex(APosition - GetScrollOffset()); }

void TqcCustomLookupGrid::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  if (AScrollBarKind != sbVertical) return;
  switch (AScrollCode) {
    case scLineUp: SetTopRowIndex(FTopRowIndex - 1); break;
    case scLineDown: SetTopRowIndex(FTopRowIndex + 1); break;
    case scPageUp: ScrollPage(false); break;
    case scPageDown: ScrollPage(true); break;
    case scTrack: SetTopRowIndex(AScrollPos - GetScrollOffset()); break;
    case scPosition: ThumbReleased(AScrollPos); break;
    case scTop: SetTopRowIndex(0); break;
    // The record count lies past the last valid top row; SetTopRowIndex clamps it to the lowest
    // position.
    case scBottom: SetTopRowIndex(RecordCount()); break;
    default: break;
  }
  // Needed when the top row did not change, because SetTopRowIndex then returns without a layout.
  // The position handed back is the one reached after clamping, not the one asked for.
  UpdateScrollBars();
  AScrollPos = FTopRowIndex + GetScrollOffset();
}

// ---------------------------------------------------------------- keys

void TqcCustomLookupGrid::FocusNextRow(bool AForward) {
  int ARow = FocusedRow();
  // Without a focused row both directions start at the first row.
  SetFocusedRow(ARow < 0 ? 0 : ARow + (AForward ? 1 : -1));
}

void TqcCustomLookupGrid::KeyDown(Word& Key, TShiftState Shift) {
  TqcControl::KeyDown(Key, Shift);
  // The inherited handling runs first and may consume the key by setting it to 0. Keys handled
  // below are zeroed in the same way, while others leave through the default branch unchanged.
  if (Key == 0) return;
  const bool ACtrl = (Shift & ssCtrl) != 0;
  const int ARow = FocusedRow();
  switch (Key) {
    case VK_RETURN:
      DoCloseUp(ARow >= 0);
      break;
    case VK_PRIOR: {
      // The first press goes to the top visible row, and a press there turns the page. With top
      // row 20, 10 visible rows and row 25 focused, the focus goes to 20, then the list scrolls by
      // 9 and the focus goes to 11.
      if (ARow == FTopRowIndex) ScrollPage(false);
      SetFocusedRow(FTopRowIndex);
      break;
    }
    case VK_NEXT: {
      int ALast = FTopRowIndex + std::max(VisibleRowCount(), 1) - 1;
      // Mirrors the page-up rule, with the last record standing in when the list ends before the
      // page does. With top row 0 and 10 visible rows of 100, row 3 goes to 9, and the next press
      // scrolls the top to 9 and focuses 18. The last row is worked out again because the
      // scrolling moved the top.
      if (ARow == std::min(ALast, RecordCount() - 1)) ScrollPage(true);
      SetFocusedRow(std::min(FTopRowIndex + std::max(VisibleRowCount(), 1) - 1, RecordCount() - 1));
      break;
    }
    case VK_HOME:
    case VK_END: {
      bool AHome = Key == VK_HOME;
      // In cell mode Home and End move along the row, and Ctrl makes them move through the list.
      // With row selection they move through the list either way.
      if (!ACtrl && !FOptions->RowSelect()) SetFocusedColumn(AHome ? 0 : FColumns->Count() - 1);
      else SetFocusedRow(AHome ? 0 : RecordCount() - 1);
      break;
    }
    case VK_LEFT:
    case VK_RIGHT:
      if (!FOptions->RowSelect()) SetFocusedColumn(std::max(FFocusedColumn, 0) + (Key == VK_LEFT ? -1 : 1));
      break;
    case VK_UP:
    case VK_DOWN:
      FocusNextRow(Key == VK_DOWN);
      break;
    default:
      return;
  }
  Key = 0;
}

// ---------------------------------------------------------------- mouse

void TqcCustomLookupGrid::HeaderClick(int AColumnIndex, TShiftState Shift) {
  if (!FOptions->ColumnSorting() || AColumnIndex < 0 || AColumnIndex >= FColumns->Count()) return;
  TqcLookupGridColumn* AColumn = FColumns->Items(AColumnIndex);
  if (!AColumn->Sorting()) return;
  // Two locks are held: the controller's, so that clearing and setting several sort orders is one
  // change, and the grid's, so that it is laid out once. The controller is released first; its
  // notifications and the scrolling to the focused row are then still collected by the grid's
  // lock.
  BeginUpdate();
  FDataController->BeginUpdate();
  try {
    if (Shift & ssCtrl) {
      AColumn->SetSortOrder(soNone);
    } else {
      // An unsorted or descending column becomes ascending, an ascending one descending. A plain
      // click clears the other columns' sorting, Shift keeps it to sort by several columns, and
      // Ctrl takes this column out.
      TqcDataSortOrder ANew = AColumn->SortOrder() == soAscending ? soDescending : soAscending;
      if (!(Shift & ssShift))
        for (int i = 0; i < FColumns->Count(); ++i)
          if (i != AColumnIndex) FColumns->Items(i)->SetSortOrder(soNone);
      AColumn->SetSortOrder(ANew);
    }
  } catch (...) {
    FDataController->EndUpdate();
    EndUpdate();
    throw;
  }
  FDataController->EndUpdate();
  MakeFocusedRowVisible();
  EndUpdate();
  if (OnSortingChanged) OnSortingChanged(this);
}

void TqcCustomLookupGrid::FocusRowAtMouse(int Y) {
  if (!FCalculated) Calculate();
  for (const auto& ARow : FViewInfo->Rows.Items)
    if (Y >= ARow->Bounds.Top && Y < ARow->Bounds.Bottom) {
      // The check keeps mouse moves within one row from causing a layout each time. Below the last
      // row the loop finds nothing and the focus stays.
      if (ARow->RowIndex != FocusedRow()) SetFocusedRow(ARow->RowIndex);
      return;
    }
}

void TqcCustomLookupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited call can run a handler that destroys the grid, so the watch is asked before any
  // member is used again.
  TqcDestroyWatch AWatch(this);
  TqcControl::MouseDown(Button, Shift, X, Y);
  if (AWatch.Gone() || Button != mbLeft) return;
  TqcLookupGridHitInfo AHit = HitTest(TPoint{X, Y});
  if (AHit.Kind == lghtHeader) {
    HeaderClick(AHit.ColumnIndex, Shift);
  } else if (AHit.Kind == lghtCell) {
    SetFocusedRow(AHit.RowIndex);
    if (!FOptions->RowSelect()) SetFocusedColumn(AHit.ColumnIndex);
    // Set for a press on a cell alone, so releasing the button after a header click neither closes
    // the list nor starts a drag selection.
    FMouseSelecting = true;
  }
}

void TqcCustomLookupGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TqcControl::MouseMove(Shift, X, Y);
  if (!FCalculated) Calculate();
  // hot header cells where the look tracks them
  if (GetLookAndFeelPainter()->IsHeaderHotTrack()) {
    TqcLookupGridHitInfo AHit = HitTest(TPoint{X, Y});
    int AHot = AHit.Kind == lghtHeader ? AHit.ColumnIndex : -1;
    if (AHot != FHotColumn) {
      FHotColumn = AHot;
      // Hot tracking changes the existing header cells and repaints the header area alone; going
      // through LayoutChanged would rebuild the rows for a change of colour.
      for (auto& AColumn : FViewInfo->Columns.Items) AColumn->State = AColumn->Index == AHot ? lgsHot : lgsNormal;
      if (HandleAllocated()) InvalidateRect(FViewInfo->HeaderBounds, false);
    }
  }
  bool AHeld = (Shift & ssLeft) != 0 && FMouseSelecting;
  // In a drop-down list the focus follows the mouse without a button; elsewhere it takes a drag
  // that began on a cell.
  if (!AHeld && !FDropDownMode) return;
  const TRect& ARows = FViewInfo->RowsBounds;
  // Above the rows a drag scrolls up. Below the last built row it scrolls down if more records
  // follow or the pointer has left the rows area. In the blank space under a short list the
  // direction is 0 and the focus stays.
  if (AHeld && Y < ARows.Top) FAutoScrollDirection = -1;
  else if (AHeld && Y >= FViewInfo->EmptyBottom.Top && Y >= ARows.Top + FViewInfo->Rows.Count() * FViewInfo->RowHeight)
    FAutoScrollDirection = RecordCount() > FTopRowIndex + FViewInfo->Rows.Count() || Y >= ARows.Bottom ? 1 : 0;
  else FAutoScrollDirection = 0;
  if (FAutoScrollDirection != 0) {
    if (!FAutoScrollTimer) {
      FAutoScrollTimer = std::make_unique<TTimer>(nullptr);
      FAutoScrollTimer->SetEnabled(false);
      FAutoScrollTimer->SetInterval(qcLGDetail::AutoScrollInterval);
      FAutoScrollTimer->OnTimer = [this](TObject* Sender) { AutoScrollTimer(Sender); };
    }
    if (!FAutoScrollTimer->Enabled()) FAutoScrollTimer->SetEnabled(true);
    // While the pointer is outside, the timer moves the focus. The row under the mouse takes over
    // again once it is back inside.
    return;
  }
  StopAutoScroll();
  if (X >= FViewInfo->ClientBounds.Left && X < FViewInfo->ClientBounds.Right) FocusRowAtMouse(Y);
}

void TqcCustomLookupGrid::AutoScrollTimer(TObject* Sender) {
  (void)Sender;
  if (FAutoScrollDirection < 0) {
    if (FTopRowIndex > 0) {
      // Scrolling is a side effect of the focus: with top row 5 this focuses row 4, and
      // SetFocusedRow brings it into view. At row 0 the tick does nothing.
      SetFocusedRow(FTopRowIndex - 1);
    }
  } else if (FAutoScrollDirection > 0) {
    // Counts the built rows, including one cut off at the bottom. With top row 5 and 8 rows built
    // the last is 12, so 13 gets the focus; after the last record the tick does nothing.
    int ALastVisible = FTopRowIndex + std::max(FViewInfo->Rows.Count(), 1) - 1;
    if (ALastVisible + 1 < RecordCount()) SetFocusedRow(ALastVisible + 1);
  }
}

void TqcCustomLookupGrid::StopAutoScroll() {
  FAutoScrollDirection = 0;
  // The timer is switched off but kept, so the next drag out of the rows reuses it.
  if (FAutoScrollTimer) FAutoScrollTimer->SetEnabled(false);
}

void TqcCustomLookupGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TqcDestroyWatch AWatch(this);
  TqcControl::MouseUp(Button, Shift, X, Y);
  if (AWatch.Gone()) return;
  StopAutoScroll();
  bool ASelecting = FMouseSelecting;
  // Cleared before the close-up event, whose handler may run other code while the selection should
  // already be over. That event is also the last step, so no member is used after the handler
  // returns. Releasing over a cell accepts the row; releasing elsewhere closes without accepting.
  FMouseSelecting = false;
  if (ASelecting && Button == mbLeft) DoCloseUp(HitTest(TPoint{X, Y}).Kind == lghtCell);
}
