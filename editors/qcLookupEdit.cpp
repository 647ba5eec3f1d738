// The lookup edit base: lookup data, properties and editor.
#include "editors/qcLookupEdit.h"

#include <algorithm>

#include "controls/qcVariants.h"

namespace qcLookupEditDetail {

bool KeysEqual(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull() || A.IsEmpty() || B.IsEmpty()) return (A.IsNull() || A.IsEmpty()) == (B.IsNull() || B.IsEmpty());
  return qcVarEqualsExact(A, B);
}

// Null and unassigned values read as empty text, so VarToStr only sees real values.
String ValueText(const Variant& AValue) { return AValue.IsNull() || AValue.IsEmpty() ? String() : VarToStr(AValue); }

}  // namespace qcLookupEditDetail

// ================================================================ lookup data

const TClassInfo& TqcCustomLookupEditLookupData::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomLookupEditLookupData> p;
    return p.Build("TqcCustomLookupEditLookupData", &TqcComboBoxLookupData::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomLookupEditLookupData::TqcCustomLookupEditLookupData(TPersistent* AOwner)
    : TqcComboBoxLookupData(AOwner), FCurrentKeyValue(Variant::Null()) {}

// The editor unhooks the list when it goes (the list may outlive it in shared properties).
TqcCustomLookupEditLookupData::~TqcCustomLookupEditLookupData() = default;

// Null when the active properties are not of the lookup kind. The methods below then act as if
// there were no list.
TqcCustomLookupEditProperties* TqcCustomLookupEditLookupData::LookupProperties() const {
  return dynamic_cast<TqcCustomLookupEditProperties*>(ActiveProperties());
}

TqcCustomLookupEdit* TqcCustomLookupEditLookupData::LookupEdit() const {
  return dynamic_cast<TqcCustomLookupEdit*>(Edit());
}

// The grid comes from the properties and not from this object. Editors that share properties
// therefore share one list, which is why its parent and callback change hands.
TqcCustomLookupGrid* TqcCustomLookupEditLookupData::ListGrid() const {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  return AProperties ? AProperties->GetListControl() : nullptr;
}

int TqcCustomLookupEditLookupData::ListFocusedRecord() const {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  return ADC ? ADC->GetFocusedRecordIndex() : -1;
}

// A list without columns counts as empty too, since it has no text to show or search.
bool TqcCustomLookupEditLookupData::IsEmpty() const {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  return !ADC || ADC->GetRecordCount() == 0 || AProperties->GetListColumnCount() == 0;
}

// AKey here is a record index in the list's controller, not the key value that the editor stores.
String TqcCustomLookupEditLookupData::GetDisplayText(int AKey) const {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  return AProperties ? AProperties->GetRecordText(AKey) : String();
}

// Keeps the record index, the item index and the key value in step. An index outside the records,
// such as 5 with five records, becomes -1 and the key value becomes the properties' empty key.
// OnSelectionChanged is raised on each call, even when nothing differs.
void TqcCustomLookupEditLookupData::SetCurrentKey(int Value) {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  if (!ADC || Value < 0 || Value >= ADC->GetRecordCount()) Value = -1;
  FCurrentKey = Value;
  FItemIndex = Value;
  FCurrentKeyValue = Value >= 0 ? AProperties->GetRecordKey(Value) : (AProperties ? AProperties->GetEmptyKey() : Variant::Null());
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TqcCustomLookupEditLookupData::SelectRecord(int ARecordIndex) {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  if (ADC && ARecordIndex >= 0 && ARecordIndex < ADC->GetRecordCount()) {
    // The list's focus moves before SetCurrentKey, so a handler of OnSelectionChanged already
    // finds the list on the new record. An invalid index leaves the focus alone and only clears
    // the key.
    ADC->ChangeFocusedRecordIndex(ARecordIndex);
    if (TqcCustomLookupGrid* AGrid = ListGrid()) AGrid->MakeFocusedRowVisible();
  }
  SetCurrentKey(ARecordIndex);
}

// Follows an edit value set from outside, so it neither raises OnSelectionChanged nor moves the
// list's focus.
void TqcCustomLookupEditLookupData::SyncWithKey(const Variant& AKey) {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  if (!AProperties) return;
  int ARecord = (AKey.IsNull() || AKey.IsEmpty()) ? -1 : AProperties->FindRecordByKey(AKey);
  FCurrentKey = ARecord;
  FItemIndex = ARecord;
  // A key with no record in the list is kept as it is: for a missing key 42 the index is -1 but
  // the key value stays 42.
  FCurrentKeyValue = ARecord >= 0 ? AProperties->GetRecordKey(ARecord) : AKey;
}

// The caller must have made sure that the properties and their controller exist. The text is
// remembered so that Locate can return to it, and the popup is sized again because the number of
// rows may have changed.
void TqcCustomLookupEditLookupData::ApplyIncrementalFilter(const String& AText) {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties->GetListDataController();
  ADC->SetIncrementalFilter(AProperties->ListFieldIndex(), AText);
  FFilterText = AText;
  ListRowCountChanged();
}

// Finds the record for typed text in one of two ways: an open list with incremental filtering is
// narrowed and its first row taken, otherwise the list column is searched for a partial match. On
// success AText holds the typed part and ATail the proposed rest.
bool TqcCustomLookupEditLookupData::Locate(String& AText, String& ATail, bool ANext, bool AResetKeyIfNotFound) {
  (void)ANext;
  // Cleared first so that each early return leaves no proposal behind.
  ATail.clear();
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  if (!ADC || AProperties->GetListColumnCount() == 0) return false;
  const int AColumn = AProperties->ListFieldIndex();
  int ARecord = -1;
  if (IsListVisible() && AProperties->IncrementalFiltering()) {
    // Kept because ApplyIncrementalFilter overwrites FFilterText.
    String APrevious = FFilterText;
    ApplyIncrementalFilter(AText);
    ARecord = ADC->GetFilteredRecordCount() > 0 ? ADC->GetFilteredRecordIndex(0) : -1;
    // Unless the style is lsEditList, text that matches nothing is refused: the previous filter
    // comes back, so the list does not go empty, and the current key stays.
    if (ARecord < 0 && AProperties->DropDownListStyle() != lsEditList) {
      ApplyIncrementalFilter(APrevious);
      return false;
    }
  } else {
    // Empty text is never searched for, as a partial match on it would say nothing about a record.
    ARecord = AText.empty() ? -1 : AProperties->FindByText(AColumn, AText, true);
  }
  if (ARecord < 0) {
    // The key is dropped on request or in the free editing style; otherwise the last found record
    // stays current although the search failed.
    if (AResetKeyIfNotFound || AProperties->GetEditingStyle() == esEditing) SetCurrentKey(-1);
    return false;
  }
  SelectRecord(ARecord);
  String AFound = AProperties->GetRecordText(ARecord);
  // the typed part takes the found text's letter case; the rest is proposed
  int AMatched = qcTextEditText::MatchPrefix(AFound, qcTextEditText::UpperCodePoints(AText));
  // a record found by another rule (a filter matching inside the text) keeps the typed text
  if (AMatched < 0) return true;
  // For typed "lo" and the record "London" AMatched is 2, so AText becomes "Lo" and ATail "ndon".
  AText = AFound.substr(0, size_t(AMatched));
  ATail = AFound.substr(size_t(AMatched));
  return true;
}

// Brings the list in line with text that did not pass through Locate, such as pasted text. Only a
// full match selects a record; without one the current key stays as it was.
void TqcCustomLookupEditLookupData::TextChanged() {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomTextEdit* AEdit = Edit();
  if (!AProperties || !AEdit || !AProperties->GetListDataController()) return;
  String AText = AEdit->Text();
  if (IsListVisible() && AProperties->IncrementalFiltering()) ApplyIncrementalFilter(AText);
  // A current record that already reads like the text is kept. When two records show the same
  // text, the search below could otherwise jump to the other one.
  if (FCurrentKey >= 0 && IsListVisible() && qcTextEditText::SameText(AProperties->GetRecordText(FCurrentKey), AText))
    return;
  int ARecord = AProperties->FindByText(AProperties->ListFieldIndex(), AText, false);
  if (ARecord >= 0) SelectRecord(ARecord);
}

// Moves by rows, the order in which the list shows its records, and translates to and from record
// indexes at either end, since sorting and filtering make the two differ.
void TqcCustomLookupEditLookupData::Go(TqcEditLookupDataGoDirection ADirection, bool ACircular) {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  if (!ADC) return;
  const int ARows = ADC->GetRowCount();
  if (ARows == 0) return;
  TqcCustomLookupGrid* AGrid = ListGrid();
  if (AGrid) AGrid->BeginUpdate();
  // Without a current record the row is -1, so egdNext leads to row 0; egdPrior and egdPageDown
  // treat this case on their own.
  int ACurrentRow = FCurrentKey >= 0 ? ADC->GetRowIndexByRecordIndex(FCurrentKey, false) : -1;
  const int APage = std::max(AProperties->DropDownRows(), 1);
  int ANew = ACurrentRow;
  switch (ADirection) {
    case egdFirst: ANew = 0; break;
    case egdLast: ANew = ARows - 1; break;
    case egdNext: ANew = ACurrentRow + 1; break;
    case egdPrior: ANew = ACurrentRow < 0 ? 0 : ACurrentRow - 1; break;
    case egdPageDown: ANew = ACurrentRow < 0 ? APage - 1 : ACurrentRow + APage; break;
    case egdPageUp: ANew = ACurrentRow - APage; break;
  }
  // Wrapping happens only when the move starts on the end row itself. With 10 rows and a page of
  // 8, a page down from row 5 gives 13 and stops at 9; a circular step down from row 9 goes to 0.
  if (ANew >= ARows) ANew = ACircular && ACurrentRow == ARows - 1 ? 0 : ARows - 1;
  if (ANew < 0) ANew = ACircular && ACurrentRow == 0 ? ARows - 1 : 0;
  int ARecord = ADC->GetRowInfo(ANew).RecordIndex;
  // Read before SelectRecord, which replaces the current key.
  String AOldText = FCurrentKey >= 0 ? GetDisplayText(FCurrentKey) : String();
  bool AChanged = ARecord != FCurrentKey;
  SelectRecord(ARecord);
  // The grid's update ends before the change is announced, so handlers meet a list that is up to
  // date.
  if (AGrid) AGrid->EndUpdate();
  if (AChanged || GetDisplayText(ARecord) != AOldText) DoCurrentKeyChanged();
}

// Moves the list grid into the popup window, gives it the editor's font, colour and look, and
// routes its closing back here. With shared properties the editor that ran this last holds the
// list.
void TqcCustomLookupEditLookupData::Initialize(TWinControl* AVisualControlsParent) {
  TqcCustomLookupGrid* AGrid = ListGrid();
  if (!AGrid) return;
  if (AGrid->Parent() != AVisualControlsParent) AGrid->SetParent(AVisualControlsParent);
  AGrid->SetDropDownMode(true);
  if (TqcCustomLookupEdit* AEdit = LookupEdit()) {
    AGrid->Font().Assign(AEdit->Style()->Font());
    AGrid->SetColor(AEdit->Style()->Color());
    AGrid->LookAndFeel()->SetMasterLookAndFeel(AEdit->PopupControlsLookAndFeel());
  }
  // The callback holds a pointer to this object, so it must be taken off the grid before this
  // object goes; the editor's destructor does that while the list sits in its popup.
  AGrid->OnCloseUp = [this](TObject*, bool AAccept) { ListCloseUp(AAccept); };
  // the popup is shown already when the list joins it
  if (AVisualControlsParent && AVisualControlsParent->HandleAllocated()) AGrid->HandleNeeded();
  FInitialized = true;
}

void TqcCustomLookupEditLookupData::ListCloseUp(bool AAccept) {
  TqcCustomLookupEdit* AEdit = LookupEdit();
  if (!AEdit) return;
  // Accepting takes the record focused in the list. If there is none, the index is -1 and the
  // popup closes as if cancelled.
  FItemIndex = AAccept ? ListFocusedRecord() : FItemIndex;
  AEdit->IgnoreNextMouseMove = true;
  AEdit->CloseUp(AAccept && FItemIndex >= 0);
}

// P is in screen coordinates. PtInRect leaves out the right and bottom edges, so a grid 100 wide
// covers 0 to 99.
bool TqcCustomLookupEditLookupData::IsMouseOverList(const TPoint& P) {
  TqcCustomLookupGrid* AGrid = ListGrid();
  if (!AGrid || !AGrid->HandleAllocated() || !IsListVisible()) return false;
  TPoint ALocal = AGrid->ScreenToClient(P);
  return PtInRect(TRect(0, 0, AGrid->Width(), AGrid->Height()), ALocal);
}

void TqcCustomLookupEditLookupData::PositionVisualArea(const TRect& AClientRect) {
  TqcCustomLookupGrid* AGrid = ListGrid();
  if (!AGrid) return;
  AGrid->SetBounds(AClientRect.Left, AClientRect.Top, AClientRect.Width(), AClientRect.Height());
  // its scroll bar shows once the list has its window and its place
  AGrid->LayoutChanged();
}

void TqcCustomLookupEditLookupData::DroppedDown(const String& AFindStr) {
  (void)AFindStr;
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  if (!ADC) return;
  // A filter left from an earlier search goes before the focus is set, as it could hide the
  // current record.
  FFilterText.clear();
  if (!ADC->IncrementalFilterText().empty()) ADC->SetIncrementalFilter(-1, String());
  if (FCurrentKey >= 0 && FCurrentKey < ADC->GetRecordCount()) {
    ADC->ChangeFocusedRecordIndex(FCurrentKey);
    if (TqcCustomLookupGrid* AGrid = ListGrid()) AGrid->MakeFocusedRowVisible();
  }
  // Starting from the current key means that a list closed without accepting still points at the
  // old record.
  FItemIndex = FCurrentKey;
}

// Removes the filter with the popup, so that later searches in the closed state cover all records
// again.
void TqcCustomLookupEditLookupData::CloseUp() {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  FFilterText.clear();
  if (ADC && !ADC->IncrementalFilterText().empty()) ADC->SetIncrementalFilter(-1, String());
}

// Drops indexes that a shorter list no longer has: with three records left, index 4 becomes -1.
// Without a controller the count is 0 and both are dropped. The key value itself is not touched.
void TqcCustomLookupEditLookupData::PropertiesChanged() {
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomDataController* ADC = AProperties ? AProperties->GetListDataController() : nullptr;
  int ACount = ADC ? ADC->GetRecordCount() : 0;
  if (FCurrentKey >= ACount) FCurrentKey = -1;
  if (FItemIndex >= ACount) FItemIndex = -1;
}

TSize TqcCustomLookupEditLookupData::GetVisualAreaPreferredSize(int AMaxHeight, int AWidthLimit) {
  (void)AWidthLimit;
  TqcCustomLookupEditProperties* AProperties = LookupProperties();
  TqcCustomLookupGrid* AGrid = ListGrid();
  if (!AProperties || !AGrid) return TSize{0, 0};
  // Shows as many rows as there are records, up to DropDownRows, and one row for an empty list.
  int ARows = std::max(std::min(AProperties->DropDownRows(), AGrid->RecordCount()), 1);
  int AHeight = AProperties->GetListHeight(ARows);
  // DropDownHeight and DropDownWidth, when set, size the whole popup: the
  // list takes what its borders leave (a popup never narrower than the
  // editor, which the popup window sees to); one row shows at the least.
  TRect ABorders;
  if (TqcCustomLookupEdit* AEdit = LookupEdit())
    if (TqcCustomEditPopupWindow* APopup = AEdit->PopupWindowIfMade())
      ABorders = APopup->PopupViewInfo()->GetBorderExtents();
  if (AProperties->PopupHeight() > 0) {
    // With a popup height of 200 and borders of 1 above and below, the list gets 198, or the
    // height of one row if that is more.
    AHeight = std::max(AProperties->PopupHeight() - ABorders.Top - ABorders.Bottom, AProperties->GetListHeight(1));
    // The call takes the height by reference, so a copy goes in: only the row count is wanted here
    // and the set height must stay.
    int AFit = AHeight;
    ARows = AProperties->GetListRowCountForHeight(AFit);
  }
  // no taller than the room below or above the editor, in whole rows
  if (AHeight > AMaxHeight && AMaxHeight > 0) {
    int AFit = AMaxHeight;
    ARows = AProperties->GetListRowCountForHeight(AFit);
    // Here the height that the call left in AFit is taken over, unlike above. A limit of 0 or less
    // means no limit.
    AHeight = AFit;
  }
  int AWidth = AProperties->GetListColumnsWidth();
  // When 20 records share 8 rows a vertical bar is needed, and its width is added so that it does
  // not cover the columns.
  if (AGrid->RecordCount() > ARows) AWidth += GetSystemMetrics(SM_CXVSCROLL);
  // A set width replaces the computed one, bar included, and is never less than 1.
  if (AProperties->DropDownWidth() > 0) AWidth = std::max(AProperties->DropDownWidth() - ABorders.Left - ABorders.Right, 1);
  return TSize{AWidth, AHeight};
}

void TqcCustomLookupEditLookupData::ListRowCountChanged() {
  TqcCustomLookupEdit* AEdit = LookupEdit();
  if (!AEdit || !IsListVisible()) return;
  TqcCustomEditPopupWindow* APopup = AEdit->PopupWindowIfMade();
  // A popup that the user has resized keeps its size while filtering changes the rows.
  if (!APopup || APopup->UserSized) return;
  APopup->CalculateSize();
}

// ================================================================ properties

const TClassInfo& TqcCustomLookupEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomLookupEditProperties> p;
    return p.Build("TqcCustomLookupEditProperties", &TqcCustomComboBoxProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomLookupEditProperties::TqcCustomLookupEditProperties(TPersistent* AOwner)
    : TqcCustomComboBoxProperties(AOwner) {
  SetDropDownListStyle(lsEditFixedList);
  // typed text searches the list as it grows
  SetIncrementalSearch(true);
}

TqcCustomLookupEditProperties::~TqcCustomLookupEditProperties() = default;

void TqcCustomLookupEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomLookupEditProperties*>(Source);
  if (!ASource) {
    TqcCustomComboBoxProperties::Assign(Source);
    return;
  }
  // The fields are written directly inside one update, bypassing the setters and their separate
  // change notices. The copied column index may exceed this list's columns; ListFieldIndex limits
  // it on reading.
  BeginUpdate();
  try {
    TqcCustomComboBoxProperties::Assign(Source);
    FListFieldIndex = ASource->FListFieldIndex;
    FIncrementalFiltering = ASource->FIncrementalFiltering;
    OnSortingChanged = ASource->OnSortingChanged;
  } catch (...) {
    // The update is closed on failure too, so that later changes are not held back.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TqcTextEditLookupDataClass TqcCustomLookupEditProperties::GetLookupDataClass() const {
  return [](TPersistent* AOwner) -> TqcCustomTextEditLookupData* { return new TqcCustomLookupEditLookupData(AOwner); };
}

TqcEditSupportedOperations TqcCustomLookupEditProperties::GetSupportedOperations() const {
  TqcEditSupportedOperations AResult = esoFiltering | esoSorting | esoIncSearch;
  if (Buttons()->Count() > 0) AResult |= esoHasButtons;
  return AResult;
}

int TqcCustomLookupEditProperties::GetListColumnCount() const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  return AGrid ? AGrid->Columns()->Count() : 0;
}

TqcCustomDataController* TqcCustomLookupEditProperties::GetListDataController() const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  return AGrid ? AGrid->DataController() : nullptr;
}

int TqcCustomLookupEditProperties::GetListColumnsWidth() const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  int AWidth = 0;
  if (AGrid)
    for (int i = 0; i < AGrid->Columns()->Count(); ++i) AWidth += AGrid->Columns()->Items(i)->Width();
  return AWidth;
}

int TqcCustomLookupEditProperties::GetListHeight(int ARowCount) const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  return AGrid ? AGrid->HeightForRows(ARowCount) : 0;
}

// AHeight is passed on by reference, so the grid may change it; without a grid it keeps its value
// and the count is 0.
int TqcCustomLookupEditProperties::GetListRowCountForHeight(int& AHeight) const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  return AGrid ? AGrid->RowCountForHeight(AHeight) : 0;
}

TqcLookupGridHitInfo TqcCustomLookupEditProperties::ListHitTest(const TPoint& P) const {
  TqcCustomLookupGrid* AGrid = GetListControl();
  return AGrid ? AGrid->HitTest(P) : TqcLookupGridHitInfo{};
}

// Looks from record 0 on in one column and returns a record index, or -1 when there is no list, no
// such column or no match. APartial also accepts text that only begins a record's text.
int TqcCustomLookupEditProperties::FindByText(int AColumnIndex, const String& AText, bool APartial) {
  TqcCustomDataController* ADC = GetListDataController();
  if (!ADC || AColumnIndex < 0 || AColumnIndex >= ADC->ItemCount()) return -1;
  return ADC->FindRecordIndexByText(0, AColumnIndex, AText, APartial, false, true);
}

String TqcCustomLookupEditProperties::GetRecordText(int ARecordIndex) const {
  TqcCustomDataController* ADC = GetListDataController();
  // ListFieldIndex is never negative but is 0 even for a list without columns, so the test against
  // ItemCount is still needed.
  int AColumn = ListFieldIndex();
  if (!ADC || ARecordIndex < 0 || ARecordIndex >= ADC->GetRecordCount() || AColumn < 0 || AColumn >= ADC->ItemCount())
    return String();
  return ADC->GetDisplayText(ARecordIndex, AColumn);
}

// This base knows no key field: each record answers with the empty key, and FindRecordByKey finds
// nothing. A descendant has to supply both so that they reverse each other, because SyncWithKey
// and TextToEditValue go back and forth between them.
Variant TqcCustomLookupEditProperties::GetRecordKey(int ARecordIndex) const {
  (void)ARecordIndex;
  return GetEmptyKey();
}

int TqcCustomLookupEditProperties::FindRecordByKey(const Variant& AKey) {
  (void)AKey;
  return -1;
}

// An unknown key gives record -1, which GetRecordText turns into empty text.
String TqcCustomLookupEditProperties::GetDisplayLookupText(const Variant& AKey) {
  return GetRecordText(FindRecordByKey(AKey));
}

// Turns shown text into the key to store. When the shown column is itself the key, the text is the
// value.
Variant TqcCustomLookupEditProperties::TextToEditValue(const String& AText, const Variant& ACurrentKey) {
  if (IsKeyListField()) return Variant(AText);
  // The current key wins while its record still shows this text. If keys 7 and 12 both read
  // "Smith" and 12 is current, 12 stays, where a search by text might return 7.
  if (!(ACurrentKey.IsNull() || ACurrentKey.IsEmpty()) && GetDisplayLookupText(ACurrentKey) == AText)
    return ACurrentKey;
  int ARecord = AText.empty() ? -1 : FindByText(ListFieldIndex(), AText, false);
  // Text that matches no record in full, and empty text as well, gives the empty key.
  return ARecord >= 0 ? GetRecordKey(ARecord) : GetEmptyKey();
}

void TqcCustomLookupEditProperties::PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue,
                                                        bool AEditFocused) const {
  (void)AEditFocused;
  // The key search is not const, so constness is cast away for this call.
  auto* ASelf = const_cast<TqcCustomLookupEditProperties*>(this);
  bool AEmpty = AEditValue.IsNull() || AEditValue.IsEmpty();
  DisplayValue = Variant(AEmpty ? String() : ASelf->GetDisplayLookupText(AEditValue));
}

void TqcCustomLookupEditProperties::GetDisplayText(const Variant& AEditValue, String& DisplayText) const {
  Variant ADisplay;
  PrepareDisplayValue(AEditValue, ADisplay, false);
  DisplayText = qcLookupEditDetail::ValueText(ADisplay);
}

void TqcCustomLookupEditProperties::ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error,
                                                         TObject* AEdit) {
  // The inherited check runs on the text first; after an error DisplayValue is left as text.
  // Otherwise it leaves this method as the key and no longer as the text.
  TqcCustomComboBoxProperties::ValidateDisplayValue(DisplayValue, ErrorText, Error, AEdit);
  if (Error) return;
  // Stays null when the call comes without a lookup editor; the text alone then decides.
  Variant ACurrent = Variant::Null();
  if (auto* ALookup = dynamic_cast<TqcCustomLookupEdit*>(AEdit))
    if (TqcCustomLookupEditLookupData* AData = ALookup->LookupEditData()) ACurrent = AData->CurrentKeyValue();
  DisplayValue = TextToEditValue(qcLookupEditDetail::ValueText(DisplayValue), ACurrent);
}

bool TqcCustomLookupEditProperties::FindLookupText(const String& Text) const {
  return const_cast<TqcCustomLookupEditProperties*>(this)->FindByText(ListFieldIndex(), Text, false) >= 0;
}

int TqcCustomLookupEditProperties::ListFieldIndex() const {
  int ALast = GetListColumnCount() - 1;
  // Limits the stored index without changing it: a stored 3 reads as 1 with two columns and as 0
  // with none, and counts again once the columns are back.
  return std::max(std::min(FListFieldIndex, ALast), 0);
}

void TqcCustomLookupEditProperties::SetListFieldIndex(int Value) {
  // The setter limits the value to the columns present now, so an index set before the list has
  // its columns is stored as 0.
  int ALast = GetListColumnCount() - 1;
  if (Value > ALast) Value = ALast;
  if (Value < 0) Value = 0;
  if (FListFieldIndex == Value) return;
  FListFieldIndex = Value;
  Changed();
}

void TqcCustomLookupEditProperties::SetIncrementalFiltering(bool Value) {
  if (FIncrementalFiltering == Value) return;
  FIncrementalFiltering = Value;
  Changed();
}

// ================================================================ the editor

const TClassInfo& TqcCustomLookupEdit::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomLookupEdit> p;
    return p.Build("TqcCustomLookupEdit", &TqcCustomComboBox::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomLookupEdit::TqcCustomLookupEdit(TComponent* AOwner, bool AIsInplace)
    : TqcCustomLookupEdit(AOwner, AIsInplace, qcEditPropertiesClass<TqcCustomLookupEditProperties>()) {}

TqcCustomLookupEdit::TqcCustomLookupEdit(TComponent* AOwner, bool AIsInplace,
                                         TqcCustomEditPropertiesClass APropertiesClass)
    : TqcCustomComboBox(AOwner, AIsInplace, APropertiesClass) {
  SetWidth(145);
}

TqcCustomLookupEdit::~TqcCustomLookupEdit() {
  // the list grid belongs to the properties: it leaves the popup before the popup goes
  if (TqcCustomLookupEditLookupData* AData = LookupEditData()) {
    if (TqcCustomLookupGrid* AGrid = AData->ListGrid()) {
      // shared properties may have lent the list to another editor meanwhile
      if (AGrid->Parent() && PopupWindowIfMade() && AGrid->Parent() == PopupWindowIfMade()) {
        AGrid->SetParent(nullptr);
        // OnCloseUp still points to this editor's lookup data, so it goes together with the
        // parent.
        AGrid->OnCloseUp = nullptr;
      }
    }
  }
}

// Without a list control there is nothing to drop down, whatever the inherited check says.
bool TqcCustomLookupEdit::CanDropDown() {
  return TqcCustomComboBox::CanDropDown() && ActiveProperties()->GetListControl() != nullptr;
}

void TqcCustomLookupEdit::CloseUp(bool Accept) {
  TqcCustomComboBox::CloseUp(Accept);
}

void TqcCustomLookupEdit::PopupWindowClosed() {
  // Clearing the filter and stopping the scrolling can run code that destroys the editor, so the
  // watch is asked before the inherited part touches it.
  TqcDestroyWatch AWatch(this);
  if (TqcCustomLookupEditLookupData* AData = LookupEditData()) {
    AData->CloseUp();
    if (TqcCustomLookupGrid* AGrid = AData->ListGrid()) {
      AGrid->StopAutoScroll();
    }
  }
  if (AWatch.Gone()) return;
  TqcCustomComboBox::PopupWindowClosed();
}

// The list takes its place first, since its height decides which rows fit; only then can the
// focused row be scrolled into view.
void TqcCustomLookupEdit::PositionPopupWindowChildren(const TRect& AClientRect) {
  if (TqcCustomLookupEditLookupData* AData = LookupEditData()) AData->PositionVisualArea(AClientRect);
  if (TqcCustomLookupEditLookupData* AData = LookupEditData())
    if (TqcCustomLookupGrid* AGrid = AData->ListGrid()) AGrid->MakeFocusedRowVisible();
}

void TqcCustomLookupEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
  // Home and End move the list's record only with Ctrl; Alt leaves the
  // vertical keys to the drop-down
  const bool AAlt = (Shift & ssAlt) != 0;
  if ((Key == VK_HOME || Key == VK_END) && (Shift & ssCtrl) && !AAlt && LookupData() && !LookupData()->IsEmpty()) {
    // If editing is refused the record stays, yet the key is still used up, so the text caret does
    // not move either.
    if (DoEditing()) GoLookup(Key == VK_HOME ? egdFirst : egdLast);
    Key = 0;
    return;
  }
  TqcCustomComboBox::DoEditKeyDown(Key, Shift);
}

void TqcCustomLookupEdit::PasteText(const String& Text) {
  TqcDestroyWatch AWatch(this);
  TqcCustomComboBox::PasteText(Text);
  // Pasting may end the editor, hence the watch. The record is then searched by the whole new
  // text.
  if (!AWatch.Gone() && LookupEditData()) LookupEditData()->TextChanged();
}

void TqcCustomLookupEdit::MouseMove(TShiftState Shift, int X, int Y) {
  TqcCustomDropDownEdit::MouseMove(Shift, X, Y);
  // the button held down from the editor into the open list: the list takes the mouse
  if (!(Shift & ssLeft) || !DroppedDown() || !LookupEditData()) return;
  TqcCustomLookupGrid* AGrid = LookupEditData()->ListGrid();
  if (!AGrid || !AGrid->HandleAllocated() || !HandleAllocated()) return;
  TPoint AScreen = ClientToScreen(TPoint{X, Y});
  if (!LookupEditData()->IsMouseOverList(AScreen)) return;
  TPoint ALocal = AGrid->ScreenToClient(AScreen);
  // The editor may hold the mouse from the first press. It lets go before the list gets a button
  // press of its own, in the list's coordinates, from which the list follows the drag itself.
  if (GetCapture()) ReleaseCapture();
  SendMessage(AGrid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ALocal.X, ALocal.Y));
}

void TqcCustomLookupEdit::Activate(TqcCustomEditData*& AEditData) {
  TqcDestroyWatch AWatch(this);
  TqcCustomDropDownEdit::Activate(AEditData);
  // The lookup data may still describe an earlier value, so it is matched to the edit value on
  // each activation.
  if (!AWatch.Gone() && LookupEditData()) LookupEditData()->SyncWithKey(EditValue());
}

void TqcCustomLookupEdit::InternalSetEditValue(const Variant& Value, bool AValidateEditValue) {
  TqcDestroyWatch AWatch(this);
  TqcCustomDropDownEdit::InternalSetEditValue(Value, AValidateEditValue);
  if (AWatch.Gone()) return;
  // Reads EditValue and not Value, because the inherited call may have stored something else; for
  // the same reason it has to come after that call.
  if (LookupEditData()) LookupEditData()->SyncWithKey(EditValue());
  ShortRefreshContainer(false);
}

void TqcCustomLookupEdit::SynchronizeEditValue() {
  // the edit value is the key the text stands for, never the text
  TqcCustomLookupEditProperties* AProperties = ActiveProperties();
  TqcCustomLookupEditLookupData* AData = LookupEditData();
  Variant ACurrent = AData ? AData->CurrentKeyValue() : Variant::Null();
  // The current key goes along so that records with equal text are not mixed up.
  Variant ANew = AProperties->TextToEditValue(Text(), ACurrent);
  // Compared before SetEditValueField replaces the old value.
  bool AChanged = !qcVarIsExactMatch(ANew, EditValue());
  SetEditValueField(ANew);
  // The modified state is set even when the key stays the same, as the return for an unchanged
  // value comes after it.
  if (IsUserAction()) SetEditModified(true);
  else SetModifiedAfterEnter(false);
  if (!AChanged) return;
  // A handler of the value change may destroy the editor, so nothing of it is used again until the
  // watch has been asked.
  TqcDestroyWatch AWatch(this);
  DoEditValueChanged();
  if (AWatch.Gone()) return;
  if (!AProperties->IsEditValueChangedOnEdit()) DoChange();
}
