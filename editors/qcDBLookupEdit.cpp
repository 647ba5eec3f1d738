// The database lookup edit.
#include "editors/qcDBLookupEdit.h"

#include <algorithm>

#include "controls/qcContainer.h"
#include "editors/qcDBEdit.h"
#include "platform/db/DB.h"

namespace qcDBLookupEditDetail {

const char* const SPropertyDefinedByLookupField = "Property already defined by lookup field";

// Restores the dataset's record and link events when a lookup in it ends.
class TDataSetPositionGuard {
public:
  // ADataSet must not be null. Controls are disabled first, so bound controls don't follow the
  // moves made while the guard lives.
  explicit TDataSetPositionGuard(TDataSet* ADataSet) : FDataSet(ADataSet) {
    FDataSet->DisableControls();
    FBookmark = FDataSet->GetBookmark();
  }
  ~TDataSetPositionGuard() {
    try {
      // The bookmark may have become invalid, so it is tested first. Exceptions stop here because
      // a destructor must not throw, and because EnableControls has to run in any case to balance
      // the constructor's DisableControls.
      if (FDataSet->BookmarkValid(FBookmark)) FDataSet->GotoBookmark(FBookmark);
    } catch (...) {
    }
    FDataSet->EnableControls();
  }
  // A copy would restore the record and enable the controls a second time.
  TDataSetPositionGuard(const TDataSetPositionGuard&) = delete;
  TDataSetPositionGuard& operator=(const TDataSetPositionGuard&) = delete;

private:
  TDataSet* FDataSet;
  TBookmark FBookmark;
};

}  // namespace qcDBLookupEditDetail

namespace qcDBLEDetail = qcDBLookupEditDetail;

const TClassInfo& TqcCustomDBLookupEditLookupData::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDBLookupEditLookupData> p;
    return p.Build("TqcCustomDBLookupEditLookupData", &TqcCustomLookupEditLookupData::StaticClassInfo());
  }();
  return AInfo;
}

// ================================================================ properties

const TClassInfo& TqcCustomDBLookupEditProperties::StaticClassInfo() {
  static const TClassInfo AInfo = [] {
    TPublisher<TqcCustomDBLookupEditProperties> p;
    return p.Build("TqcCustomDBLookupEditProperties", &TqcCustomLookupEditProperties::StaticClassInfo());
  }();
  return AInfo;
}

TqcCustomDBLookupEditProperties::TqcCustomDBLookupEditProperties(TPersistent* AOwner)
    : TqcCustomLookupEditProperties(AOwner),
      FLookupFieldWatch(std::make_unique<TqcFreeNotificator>()),
      FInnerDataSource(std::make_unique<TDataSource>(nullptr)) {
  // When the lookup field is destroyed, the list it defined goes too; a notice from any other
  // component is ignored.
  FLookupFieldWatch->OnFreeNotification = [this](TComponent* ASender) {
    if (ASender == FLookupField) Unbind();
  };
}

TqcCustomDBLookupEditProperties::~TqcCustomDBLookupEditProperties() {
  FLookupFieldWatch->RemoveSender(FLookupField);
  FLookupFieldWatch->OnFreeNotification = nullptr;
}

TqcTextEditLookupDataClass TqcCustomDBLookupEditProperties::GetLookupDataClass() const {
  return [](TPersistent* AOwner) -> TqcCustomTextEditLookupData* { return new TqcCustomDBLookupEditLookupData(AOwner); };
}

TqcLookupGridDBDataController* TqcCustomDBLookupEditProperties::GetDBListDataController() const {
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  return AGrid ? AGrid->DataController() : nullptr;
}

void TqcCustomDBLookupEditProperties::Changed() {
  // Binding changes settings that can lead back into Changed. The flag makes such a nested call
  // skip the binding check, so it can't recurse, while the inherited notification still runs.
  if (!FChangeBusy) {
    FChangeBusy = true;
    try {
      CheckLookupFieldBinding();
    } catch (...) {
      FChangeBusy = false;
      throw;
    }
    FChangeBusy = false;
  }
  TqcCustomLookupEditProperties::Changed();
}

void TqcCustomDBLookupEditProperties::Assign(const TPersistent* Source) {
  auto* ASource = dynamic_cast<const TqcCustomDBLookupEditProperties*>(Source);
  if (!ASource) {
    TqcCustomLookupEditProperties::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    TqcCustomLookupEditProperties::Assign(Source);
    // Grid mode goes first because it creates or drops the lookup cache that the setters below
    // clear.
    SetGridMode(ASource->GridMode());
    // a list defined by a lookup field stays that field's
    if (!IsLookupFieldBound()) {
      SetListColumns(ASource->ListColumns());
      SetKeyFieldNames(ASource->KeyFieldNames());
      // A source bound to a lookup field reports null here, so its inner data source isn't shared
      // with this object.
      SetListSource(ASource->ListSource());
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---------------------------------------------------------------- lookup field binding

TDataSet* TqcCustomDBLookupEditProperties::OwnDataSet() const {
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  auto* ADBProvider = AProvider ? dynamic_cast<TqcCustomDBEditDefaultValuesProvider*>(AProvider->GetInstance()) : nullptr;
  return ADBProvider && ADBProvider->Field() ? ADBProvider->Field()->DataSet() : nullptr;
}

void TqcCustomDBLookupEditProperties::CheckLookupFieldBinding() {
  // Set while BindToLookupField is at work: FLookupField may still be the old one then, and a
  // check here would start the binding again.
  if (FLookupFieldAssigning) return;
  IqcEditDefaultValuesProvider* AProvider = IDefaultValuesProvider();
  auto* ADBProvider = AProvider ? dynamic_cast<TqcCustomDBEditDefaultValuesProvider*>(AProvider->GetInstance()) : nullptr;
  TField* AField = ADBProvider ? ADBProvider->Field() : nullptr;
  // A field of another kind counts as no field, so moving from a lookup field to a plain one ends
  // the binding.
  if (AField && AField->FieldKind() != fkLookup) AField = nullptr;
  if (AField == FLookupField) return;
  if (AField) BindToLookupField(AField);
  else Unbind();
}

void TqcCustomDBLookupEditProperties::BindToLookupField(TField* AField) {
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  if (!AGrid) return;
  FLookupFieldAssigning = true;
  BeginUpdate();
  try {
    // The link is tested on the inner data source before the grid gets it, so a circular one
    // raises its error before the grid is attached.
    FInnerDataSource->SetDataSet(AField->LookupDataSet());
    CheckCircularLink(FInnerDataSource.get());
    AGrid->SetDataSource(FInnerDataSource.get());
    // The result field has to be among the list fields, compared without regard to case. With
    // "Code;Name" a result field NAME changes nothing, while City makes it "Code;Name;City".
    bool AListed = false;
    for (const String& AName : DBSplitFieldNames(AGrid->ListFieldNames()))
      if (CompareText(AName, AField->LookupResultField()) == 0) AListed = true;
    if (!AListed) {
      String ANames = AGrid->ListFieldNames();
      AGrid->SetListFieldNames(ANames.empty() ? AField->LookupResultField() : ANames + ";" + AField->LookupResultField());
    }
    // Goes straight to the controller, because this class's SetKeyFieldNames would also clear the
    // cache and call Changed halfway through the binding.
    AGrid->DataController()->SetKeyFieldNames(AField->LookupKeyFields());
    SetListFieldIndex(0);
    FLookupFieldWatch->RemoveSender(FLookupField);
    FLookupField = AField;
    FLookupFieldWatch->AddSender(AField);
  } catch (...) {
    // Before the error goes on, the flag is cleared, the grid lets go of the inner data source and
    // the update is closed, so later changes aren't blocked.
    FLookupFieldAssigning = false;
    FInnerDataSource->SetDataSet(nullptr);
    if (AGrid->DataSource() == FInnerDataSource.get()) AGrid->SetDataSource(nullptr);
    EndUpdate(false);
    throw;
  }
  FLookupFieldAssigning = false;
  // Cached texts belong to the previous list, where the same key may have meant another record.
  if (FLookupCache) FLookupCache->Clear();
  EndUpdate(false);
}

void TqcCustomDBLookupEditProperties::Unbind() {
  if (!FLookupField) return;
  // The field may be mid-destruction here: stop watching it before forgetting it.
  FLookupFieldWatch->RemoveSender(FLookupField);
  FLookupField = nullptr;
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  // Only the binding's own data source is taken off the grid; one set through SetListSource stays.
  if (AGrid && AGrid->DataSource() == FInnerDataSource.get()) AGrid->SetDataSource(nullptr);
  FInnerDataSource->SetDataSet(nullptr);
  if (FLookupCache) FLookupCache->Clear();
}

void TqcCustomDBLookupEditProperties::CheckNotBound() const {
  if (IsLookupFieldBound()) DatabaseError(qcDBLEDetail::SPropertyDefinedByLookupField);
}

void TqcCustomDBLookupEditProperties::CheckCircularLink(TDataSource* ASource) const {
  TDataSet* AOwn = OwnDataSet();
  // Without a dataset of the editor's own there is nothing for the list to loop back to.
  if (!ASource || !AOwn) return;
  std::vector<const TDataSource*> ASeen;
  // Climbs from the list's dataset through its master sources. If the editor's field is in Orders
  // and the list shows Items, whose master source is on Orders, the second step meets Orders and
  // raises the error.
  for (TDataSource* S = ASource; S; ) {
    // Catches a loop among the master sources that leaves out the editor's dataset; without this
    // test the walk would never end.
    if (std::find(ASeen.begin(), ASeen.end(), S) != ASeen.end()) DatabaseError(SCircularDataLink);
    ASeen.push_back(S);
    TDataSet* ADataSet = S->DataSet();
    if (!ADataSet) break;
    if (ADataSet == AOwn) DatabaseError(SCircularDataLink);
    S = ADataSet->GetMasterSource();
  }
}

// ---------------------------------------------------------------- settings

String TqcCustomDBLookupEditProperties::KeyFieldNames() const {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  return ADC ? ADC->KeyFieldNames() : String();
}

void TqcCustomDBLookupEditProperties::SetKeyFieldNames(const String& Value) {
  // While the binding is being set up the flag lifts the ban; at other times a bound lookup field
  // owns this setting.
  if (!FLookupFieldAssigning) CheckNotBound();
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  if (!ADC || ADC->KeyFieldNames() == Value) return;
  ADC->SetKeyFieldNames(Value);
  if (FLookupCache) FLookupCache->Clear();
  Changed();
}

String TqcCustomDBLookupEditProperties::ListFieldNames() const {
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  return AGrid ? AGrid->ListFieldNames() : String();
}

void TqcCustomDBLookupEditProperties::SetListFieldNames(const String& Value) {
  if (!FLookupFieldAssigning) CheckNotBound();
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  if (!AGrid || AGrid->ListFieldNames() == Value) return;
  AGrid->SetListFieldNames(Value);
  if (FLookupCache) FLookupCache->Clear();
  Changed();
}

TDataSource* TqcCustomDBLookupEditProperties::ListSource() const {
  // The inner data source belongs to the binding, so a bound list reports no source.
  if (IsLookupFieldBound()) return nullptr;
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  return AGrid ? AGrid->DataSource() : nullptr;
}

void TqcCustomDBLookupEditProperties::SetListSource(TDataSource* Value) {
  CheckNotBound();
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  if (!AGrid || AGrid->DataSource() == Value) return;
  // Tested before the grid is touched, so a rejected source leaves the old one in place.
  CheckCircularLink(Value);
  AGrid->SetDataSource(Value);
  if (FLookupCache) FLookupCache->Clear();
  Changed();
}

TqcLookupDBGridColumns* TqcCustomDBLookupEditProperties::ListColumns() const {
  TqcCustomLookupDBGrid* AGrid = GetDBListGrid();
  return AGrid ? AGrid->Columns() : nullptr;
}

void TqcCustomDBLookupEditProperties::SetListColumns(const TqcLookupDBGridColumns* Value) {
  TqcLookupDBGridColumns* AColumns = ListColumns();
  if (AColumns && Value && AColumns != Value) AColumns->Assign(Value);
}

bool TqcCustomDBLookupEditProperties::GridMode() const {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  return ADC && ADC->DataModeController()->GridMode();
}

void TqcCustomDBLookupEditProperties::SetGridMode(bool Value) {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  if (!ADC || GridMode() == Value) return;
  ADC->DataModeController()->SetGridMode(Value);
  // The cache is created with grid mode and dropped with it, so a switch in either direction
  // leaves no old texts behind.
  if (Value) FLookupCache = std::make_unique<TqcLookupList>();
  else FLookupCache.reset();
  Changed();
}

bool TqcCustomDBLookupEditProperties::IncrementalFiltering() const {
  // Grid mode masks the inherited setting without changing it, so its value shows again once grid
  // mode is off.
  return !GridMode() && TqcCustomLookupEditProperties::IncrementalFiltering();
}

// ---------------------------------------------------------------- keys and texts

Variant TqcCustomDBLookupEditProperties::GetEmptyKey() const {
  std::vector<String> ANames = DBSplitFieldNames(KeyFieldNames());
  // One key field or none gives a plain Null. Two, such as "Code;Year", give an array with bounds
  // 0 to 1 and Null in both items.
  if (ANames.size() <= 1) return Variant::Null();
  Variant AKey = Variant::CreateArray({0, int(ANames.size()) - 1}, varVariant);
  for (Variant& AItem : AKey.ArrayData()->Items) AItem = Variant::Null();
  return AKey;
}

Variant TqcCustomDBLookupEditProperties::GetRecordKey(int ARecordIndex) const {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  // An index of -1, which the find methods return on failure, also ends here and gives the empty
  // key.
  if (!ADC || ADC->KeyFields().empty() || ARecordIndex < 0 || ARecordIndex >= ADC->GetRecordCount())
    return GetEmptyKey();
  return ADC->GetRecordKeyValues(ARecordIndex);
}

int TqcCustomDBLookupEditProperties::FindRecordByKey(const Variant& AKey) {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  if (!ADC || !ADC->Provider()->IsActive()) return -1;
  return ADC->FindRecordIndexByKey(AKey);
}

bool TqcCustomDBLookupEditProperties::IsKeyListField() const {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  // A key of several fields can't equal one list column, so exactly one is required. The
  // comparison below is by field object, not by name.
  if (!ADC || ADC->KeyFields().size() != 1 || GetListColumnCount() == 0) return false;
  TField* AListField = ADC->GetItemField(ListFieldIndex());
  return AListField && AListField == ADC->KeyFields().front();
}

int TqcCustomDBLookupEditProperties::FindByText(int AColumnIndex, const String& AText, bool APartial) {
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  if (!ADC || !GridMode()) return TqcCustomLookupEditProperties::FindByText(AColumnIndex, AText, APartial);
  // in grid mode the dataset looks, and the list's window follows it
  TDataSet* ADataSet = ADC->GetDataSet();
  if (!ADataSet || !ADataSet->Active() || AColumnIndex < 0 || AColumnIndex >= ADC->ItemCount()) return -1;
  TLocateOptions AOptions = LocateOption(loCaseInsensitive);
  if (APartial) AOptions |= LocateOption(loPartialKey);
  if (!ADataSet->Locate(ADC->GetItemFieldName(AColumnIndex), Variant(AText), AOptions)) return -1;
  // Locate has moved the dataset and nothing moves it back, unlike in GetDisplayLookupText, so the
  // record found is now the focused one.
  return ADC->GetFocusedRecordIndex();
}

String TqcCustomDBLookupEditProperties::GetDisplayLookupText(const Variant& AKey) {
  if (AKey.IsNull() || AKey.IsEmpty()) return String();
  if (!GridMode() || !FLookupCache) return TqcCustomLookupEditProperties::GetDisplayLookupText(AKey);
  int AIndex = 0;
  // After a miss AIndex is kept for the Insert at the end, so the cache must not change in
  // between.
  if (FLookupCache->Find(AKey, AIndex)) return FLookupCache->Items(AIndex).DisplayText;
  TqcLookupGridDBDataController* ADC = GetDBListDataController();
  TDataSet* ADataSet = ADC ? ADC->GetDataSet() : nullptr;
  // This exit stores nothing, so the key is looked up afresh once the dataset is open.
  if (!ADataSet || !ADataSet->Active() || ADC->KeyFieldNames().empty() || GetListColumnCount() == 0) return String();
  TField* AListField = ADC->GetItemField(ListFieldIndex());
  String AText;
  {
    // the list keeps its record: the lookup moves the dataset only meanwhile
    qcDBLEDetail::TDataSetPositionGuard AGuard(ADataSet);
    // The text has to be read inside this block, as the guard's destructor takes the dataset back
    // to its former record.
    if (ADataSet->Locate(ADC->KeyFieldNames(), AKey, 0) && AListField) AText = AListField->DisplayText();
  }
  // A key that wasn't found is stored too, with an empty text, so it isn't searched again until
  // the cache is cleared or replaced.
  FLookupCache->Insert(AIndex, AKey, AText);
  return AText;
}
