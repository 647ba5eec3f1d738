// The dataset-bound lookup grid.
#include "editors/qcLookupDBGrid.h"

#include <algorithm>

#include "editors/qcEditDBRegisteredRepositoryItems.h"
#include "platform/db/DB.h"

namespace qcLookupDBGridDetail {

// CompareText returns 0 for names that differ at most in case, so "custno" finds a column bound to
// "CustNo".
bool SameName(const String& A, const String& B) { return CompareText(A, B) == 0; }

}  // namespace qcLookupDBGridDetail

// ================================================================ defaults provider

TqcLookupDBGridDefaultValuesProvider::TqcLookupDBGridDefaultValuesProvider(TqcLookupDBGridColumn* AColumn)
    : TqcCustomDBEditDefaultValuesProvider(nullptr), FColumn(AColumn) {}

bool TqcLookupDBGridDefaultValuesProvider::IsDisplayFormatDefined(bool AIsCurrencyValueAccepted) const {
  TqcCustomLookupDBGrid* AGrid = FColumn ? FColumn->DBGrid() : nullptr;
  // A column outside a grid, without data, or with an index the controller has no item for yet
  // reports no format. The count is tested before the call, so the controller is asked only about
  // an item it holds.
  if (!AGrid || !IsDataAvailable() || FColumn->Index() >= AGrid->DataController()->ItemCount()) return false;
  return AGrid->DataController()->IsDisplayFormatDefined(FColumn->Index(), !AIsCurrencyValueAccepted);
}

// ================================================================ columns

const TClassInfo& TqcLookupDBGridColumn::StaticClassInfo() {
  // The table is built on the first call and shared by later ones. Passing the parent's class info
  // to Build links this class to its ancestor; only FieldName is added here.
  static const TClassInfo AInfo = [] {
    using T = TqcLookupDBGridColumn;
    TPublisher<T> p;
    p.Str("FieldName", &T::FieldName, &T::SetFieldName);
    return p.Build("TqcLookupDBGridColumn", &TqcLookupGridColumn::StaticClassInfo());
  }();
  return AInfo;
}

// The provider only stores the pointer it gets, so handing out this before the column is fully
// built does no harm. The column owns the provider, so the back pointer cannot outlive its target.
TqcLookupDBGridColumn::TqcLookupDBGridColumn()
    : FDefaultValuesProvider(std::make_unique<TqcLookupDBGridDefaultValuesProvider>(this)) {}

TqcLookupDBGridColumn::~TqcLookupDBGridColumn() = default;

// The source is read through FieldName, which works whether its name is still pending or already
// held by a controller. A source of another class skips this step and goes straight to the
// inherited copy.
void TqcLookupDBGridColumn::Assign(const TPersistent* Source) {
  if (auto* ASource = dynamic_cast<const TqcLookupDBGridColumn*>(Source)) SetFieldName(ASource->FieldName());
  TqcLookupGridColumn::Assign(Source);
}

TqcCustomLookupDBGrid* TqcLookupDBGridColumn::DBGrid() const { return dynamic_cast<TqcCustomLookupDBGrid*>(Grid()); }

// The name has two homes. While the controller has no item at this index, for example index 2 with
// two items, the pending name answers; after that the controller's field list does.
String TqcLookupDBGridColumn::FieldName() const {
  TqcCustomLookupDBGrid* AGrid = DBGrid();
  if (!AGrid || Index() >= AGrid->DataController()->ItemCount()) return FPendingFieldName;
  return AGrid->DataController()->GetItemFieldName(Index());
}

void TqcLookupDBGridColumn::SetFieldName(const String& Value) {
  TqcCustomLookupDBGrid* AGrid = DBGrid();
  if (!AGrid || Index() >= AGrid->DataController()->ItemCount()) {
    // ColumnAdded hands this name to the controller once the column has joined the grid.
    FPendingFieldName = Value;
    return;
  }
  // This comparison is exact, so a change of letter case alone still goes through to the
  // controller.
  if (AGrid->DataController()->GetItemFieldName(Index()) == Value) return;
  AGrid->DataController()->ChangeFieldName(Index(), Value);
  Changed(false);
}

TField* TqcLookupDBGridColumn::Field() const {
  TqcCustomLookupDBGrid* AGrid = DBGrid();
  if (!AGrid || Index() >= AGrid->DataController()->ItemCount()) return nullptr;
  return AGrid->DataController()->GetItemField(Index());
}

// The field can be another object, or none, after the dataset closes and opens again, so
// BeforeCalculate repeats this for each column.
void TqcLookupDBGridColumn::BindDefaultValuesProvider() { FDefaultValuesProvider->SetField(Field()); }

String TqcLookupDBGridColumn::DefaultCaption() const {
  TField* AField = Field();
  return AField ? AField->DisplayLabel() : FieldName();
}

int TqcLookupDBGridColumn::DefaultWidth() const {
  TField* AField = Field();
  TqcCustomLookupDBGrid* AGrid = DBGrid();
  if (!AField || !AGrid) return TqcLookupGridColumn::DefaultWidth();
  TqcCanvas* ACanvas = AGrid->GetActiveCanvas();
  if (!ACanvas) return TqcLookupGridColumn::DefaultWidth();
  // TextWidth measures with the canvas's current font, so the grid's font has to be set first.
  ACanvas->SetFont(&AGrid->Font());
  // With a "0" 7 pixels wide and a display width of 10 this gives 7 * 10 + 4 = 74; a header that
  // needs 90 then raises it to 90.
  int AWidth = ACanvas->TextWidth("0") * AField->DisplayWidth() + 4;
  if (AGrid->Options()->ShowHeader()) {
    TqcLookAndFeelPainterClass APainter = AGrid->GetLookAndFeelPainter();
    AWidth = std::max(AWidth, APainter->HeaderWidth(*ACanvas, APainter->HeaderBorders(0), Caption(), &AGrid->Font()));
  }
  return AWidth;
}

TqcEditRepositoryItem* TqcLookupDBGridColumn::DefaultRepositoryItem() const {
  return qcGetDefaultEditDBRepositoryItems()->GetItemByField(Field());
}

const TClassInfo& TqcLookupDBGridColumns::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcLookupDBGridColumns> p;
    return p.Build("TqcLookupDBGridColumns", &TqcLookupGridColumns::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupDBGridColumns::TqcLookupDBGridColumns(TqcCustomLookupDBGrid* AGrid)
    : TqcLookupGridColumns(AGrid, TqcLookupDBGridColumn::StaticClassInfo()) {}

TqcLookupDBGridColumn* TqcLookupDBGridColumns::FindByFieldName(const String& AFieldName) const {
  for (int i = 0; i < Count(); ++i)
    if (qcLookupDBGridDetail::SameName(Items(i)->FieldName(), AFieldName)) return Items(i);
  return nullptr;
}

// ================================================================ data controller

const TClassInfo& TqcLookupGridDBDataController::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcLookupGridDBDataController> p;
    return p.Build("TqcLookupGridDBDataController", &TqcDBDataController::StaticClassInfo());
  }();
  return AInfo;
}

TqcLookupGridDBDataController::TqcLookupGridDBDataController(TqcCustomLookupDBGrid* AGrid)
    : TqcDBDataController(AGrid), FGrid(AGrid) {
  DataModeController()->SetSyncMode(false);
}

// Item n of the controller is column n of the grid. FieldName, Field and the format query rely on
// this shared numbering; an index outside the columns gives null.
TObject* TqcLookupGridDBDataController::GetItem(int AItemIndex) {
  if (!FGrid || AItemIndex < 0 || AItemIndex >= FGrid->Columns()->Count()) return nullptr;
  return FGrid->Columns()->Items(AItemIndex);
}

// ================================================================ the grid

TqcCustomLookupDBGrid::TqcCustomLookupDBGrid(TComponent* AOwner) : TqcCustomLookupGrid(AOwner, TDeferParts{}) {
  // The base is told to leave its parts unmade so that the dataset versions can go in here. The
  // static casts in Columns and DataController depend on exactly these two classes.
  SetParts(std::make_unique<TqcLookupGridDBDataController>(this), std::make_unique<TqcLookupDBGridColumns>(this));
}

TqcCustomLookupDBGrid::~TqcCustomLookupDBGrid() {
  // no dataset event reaches a grid being taken apart
  if (DataController()) DataController()->SetDataSource(nullptr);
}

void TqcCustomLookupDBGrid::SetDataSource(TDataSource* Value) {
  if (DataSource() == Value) return;
  DataController()->SetDataSource(Value);
  // Default captions and widths come from the fields, so another source means another layout.
  LayoutChanged();
}

String TqcCustomLookupDBGrid::ListFieldNames() const {
  String AResult;
  for (int i = 0; i < Columns()->Count(); ++i) {
    if (i > 0) AResult += ";";
    AResult += Columns()->Items(i)->FieldName();
  }
  return AResult;
}

// The grid's update encloses that of the columns, and both are closed in reverse order. The
// handler closes them as well before rethrowing, since an update left open would keep the counts
// unbalanced.
void TqcCustomLookupDBGrid::SetListFieldNames(const String& Value) {
  BeginUpdate();
  Columns()->BeginUpdate();
  try {
    Columns()->Clear();
    for (const String& AName : DBSplitFieldNames(Value)) Columns()->Add()->SetFieldName(AName);
  } catch (...) {
    Columns()->EndUpdate();
    EndUpdate();
    throw;
  }
  Columns()->EndUpdate();
  EndUpdate();
}

void TqcCustomLookupDBGrid::ColumnAdded(TqcLookupGridColumn* AColumn) {
  TqcCustomLookupGrid::ColumnAdded(AColumn);
  auto* ADBColumn = static_cast<TqcLookupDBGridColumn*>(AColumn);
  if (!ADBColumn->FPendingFieldName.empty()) {
    // The name is copied out and cleared first because SetFieldName may store it as pending again
    // if the controller still has no item; clearing afterwards would lose it.
    String AName = ADBColumn->FPendingFieldName;
    ADBColumn->FPendingFieldName.clear();
    ADBColumn->SetFieldName(AName);
  }
}

void TqcCustomLookupDBGrid::BeforeCalculate() {
  for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->BindDefaultValuesProvider();
}

// Record numbers can drive the bar only in grid mode, on a sequenced and open dataset. In every
// other case the scrolling overrides below fall back to the inherited behaviour.
bool TqcCustomLookupDBGrid::IsGridModeScrolling() const {
  return DataController()->IsGridMode() && DataController()->IsSequenced() && DataController()->GetDataSet() &&
         DataController()->GetDataSet()->Active();
}

int TqcCustomLookupDBGrid::GetScrollOffset() { return DataController()->GetGridModeRecordsBefore(); }

void TqcCustomLookupDBGrid::InitScrollBarsParameters() {
  if (!IsGridModeScrolling()) {
    TqcCustomLookupGrid::InitScrollBarsParameters();
    return;
  }
  int ACount = DataController()->GetDataSetRecordCount();
  int AVisible = std::max(VisibleRowCount(), 1);
  // Record numbers start at 1 and bar positions at 0: with 100 records the range is 0 to 99 and
  // record 1 sits at 0. A record number below 1 is held at 0.
  int APosition = std::max(DataController()->GetDataSetRecNo() - 1, 0);
  SetScrollBarInfo(sbVertical, 0, std::max(ACount - 1, 0), 1, AVisible, APosition, true, true);
  if (!Enabled() && VScrollBar()) VScrollBar()->Data.Enabled = false;
}

void TqcCustomLookupDBGrid::Scroll(TScrollBarKind AScrollBarKind, TScrollCode AScrollCode, int& AScrollPos) {
  if (AScrollBarKind != sbVertical || !IsGridModeScrolling()) {
    TqcCustomLookupGrid::Scroll(AScrollBarKind, AScrollCode, AScrollPos);
    return;
  }
  // the bar shows record numbers: lines and pages move the focus like the keys
  Word AKey = 0;
  switch (AScrollCode) {
    case scLineUp: AKey = VK_UP; break;
    case scLineDown: AKey = VK_DOWN; break;
    case scPageUp: AKey = VK_PRIOR; break;
    case scPageDown: AKey = VK_NEXT; break;
    case scPosition: ThumbReleased(AScrollPos); break;
    // Codes such as thumb tracking move nothing; a dragged thumb takes effect with scPosition,
    // when it is released.
    default: break;
  }
  if (AKey != 0) KeyDown(AKey, 0);
  UpdateScrollBars();
  // The position is read back from the dataset, so the thumb shows the record actually reached and
  // not the one asked for.
  AScrollPos = std::max(DataController()->GetDataSetRecNo() - 1, 0);
}

void TqcCustomLookupDBGrid::FocusNextRow(bool AForward) {
  TDataSet* ADataSet = DataController()->GetDataSet();
  int ARow = FocusedRow();
  // With 10 loaded rows, row 9 is the end going forward and row 0 going back. Only there does the
  // dataset itself have to move; between them the inherited step is enough.
  bool AAtEnd = AForward ? ARow >= RecordCount() - 1 : ARow <= 0;
  if (DataController()->IsGridMode() && ADataSet && ADataSet->Active() && AAtEnd) {
    // the window follows the dataset, and the focus the dataset's record
    ADataSet->MoveBy(AForward ? 1 : -1);
    MakeFocusedRowVisible();
    DoFocusedRowChanged();
    return;
  }
  TqcCustomLookupGrid::FocusNextRow(AForward);
}

void TqcCustomLookupDBGrid::ThumbReleased(int APosition) {
  if (!IsGridModeScrolling()) {
    TqcCustomLookupGrid::ThumbReleased(APosition);
    return;
  }
  // Reverses the shift made in InitScrollBarsParameters: position 0 is record 1.
  DataController()->SetDataSetRecNo(APosition + 1);
  MakeFocusedRowVisible();
  DoFocusedRowChanged();
}
