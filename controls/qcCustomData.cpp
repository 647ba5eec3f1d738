/*
 * Turns the records of a storage or of an attached source into the rows a view shows: sorted,
 * filtered, grouped, summarized, selected and focused. Changes are collected as flags in the info
 * object, whose Update loop sorts, filters, indexes positions, groups, numbers the rows, restores
 * expansion, selection and focus and recalculates summaries in that order; the controller then
 * turns the flags into notifications. Record indexes from zero up name stored records, negative
 * ones name internal records such as a row being inserted. In provider mode values come from the
 * source through record handles, otherwise from the storage. BeginUpdate and EndUpdate must pair
 * up, exceptions included, since the Update loop waits for the outermost bracket to close.
 */
#include "qcCustomData.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "platform/rtl/Streaming.h"
#include "qcDataConsts.h"
#include "qcFilterConsts.h"
#include "qcDataUtils.h"

namespace {
[[noreturn]] void RaiseDC(const TResStringRec& rec) { throw EqcInvalidDataControllerOperation(LoadResString(rec)); }

// Calls AProc for each record a row stands for: its record, or every record of
// a group row.
template <class F>
void ForEachRowRecord(TqcCustomDataController* dc, int ARowIndex, F AProc) {
  // GetRowInfo raises for a row outside the current range, so callers pass rows they have just
  // counted or read from the selection.
  TqcRowInfo ri = dc->GetRowInfo(ARowIndex);
  if (ri.GroupIndex < 0) {
    if (ri.RecordIndex >= 0) AProc(ri.RecordIndex);
    return;
  }
  // The bounds are positions in the filtered list and both belong to the group: bounds 2 and 4
  // give three calls. The positions are translated to record indexes one at a time, so AProc must
  // not change the rows while it runs; the deleting callers collect the indexes first and delete
  // afterwards.
  const TqcDataGroupInfo& g = dc->DataGroups()->Items(ri.GroupIndex);
  for (int p = g.FirstRecordListIndex; p <= g.LastRecordListIndex; ++p) AProc(dc->GetFilteredRecordIndex(p));
}
}  // namespace

// ---------------------------------------------------------------- data source

TqcCustomDataSource::~TqcCustomDataSource() {
  // The two back pointers may name one provider or two. Detaching goes through the provider, which
  // clears the pointers on both sides and makes its controller rebuild without this source; the
  // checks keep a provider that has moved on to another source untouched.
  if (FProvider && FProvider->CustomDataSource() == this) FProvider->SetCustomDataSource(nullptr);
  if (FCurrentProvider && FCurrentProvider != FProvider && FCurrentProvider->CustomDataSource() == this)
    FCurrentProvider->SetCustomDataSource(nullptr);
}

// The provider that spoke to the source last wins over the one that attached it first.
// TqcCustomDataProvider::Source sets FCurrentProvider ahead of each call, so a source shared by
// several controllers resolves indexes and handles against the controller that is asking.
TqcCustomDataController* TqcCustomDataSource::GetDataController() const {
  TqcCustomDataProvider* p = FCurrentProvider ? FCurrentProvider : FProvider;
  return p ? p->DataController() : nullptr;
}

// The position is resolved to an item first and the item to its identifier, so GetItem raises for
// a position out of range, while a source without a controller gets -1.
int TqcCustomDataSource::GetDefaultItemID(int AItemIndex) {
  TqcCustomDataController* dc = GetDataController();
  return dc ? dc->GetItemID(dc->GetItem(AItemIndex)) : -1;
}

// The default text is made from the value, so a source that only supplies GetValue still shows
// text, at the price of one more GetValue call for each text.
String TqcCustomDataSource::GetDisplayText(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) {
  return VarToStr(GetValue(ARecordHandle, AItemHandle));
}

// A source that claims a native comparison has to override this. The result tells whether a value
// is present: callers treat false as Null and then leave the pointer unread. RaiseDC does not
// return, which is why no value is returned here.
bool TqcCustomDataSource::GetInfoForCompare(TqcDataRecordHandle, TqcDataItemHandle, const void*&) {
  RaiseDC(sqcGetInfoForCompareNotImplemented);
}

// Empties the storage, gives it as many records as the source counts and records each one's
// handle. The controller is found through the provider pointers, so LoadData names its provider as
// the current one before it calls this.
void TqcCustomDataSource::LoadRecordHandles() {
  TqcCustomDataController* dc = GetDataController();
  if (!dc) return;
  TqcDataStorage* st = dc->DataStorage();
  st->Clear(dc->Provider()->KeepInternalRecords());
  // A negative count from the source is taken as an empty list.
  int n = std::max(GetRecordCount(), 0);
  st->SetRecordCount(n);
  TqcValueDef* def = dc->RecordHandleField() ? dc->RecordHandleField()->ValueDef() : nullptr;
  // Reset before the handles are examined; when no handle field exists the count stays 0 and
  // GetRecordHandle answers with the record index itself.
  dc->FImplicitHandleCount = 0;
  if (def) {
    // Handles that are the records' indexes (the usual case) are not stored:
    // a large list loads without writing a value per record.
    int same = 0;
    while (same < n && GetRecordHandleByIndex(same) == same) ++same;
    // Only the unbroken run from record 0 is implicit. With handles 0, 1, 2, 7, 8 the loop stops
    // at 3: records 0 to 2 store nothing, and records 3 and 4 get 7 and 8 written. A later handle
    // that happens to equal its index after the run has ended is still stored.
    dc->FImplicitHandleCount = same;
    st->SetNativeIntValues(same, n - same, def, [this](int i) { return intptr_t(GetRecordHandleByIndex(i)); });
  }
  // The handle lookup map was built from the previous records, so the next search by handle has to
  // build it anew.
  dc->InvalidateHandleMap();
}

// Kind 4 with -1 for item and record reports that the data changed as a whole. The provider
// answers by loading the records again, unless a load is already running or its notifications are
// locked.
void TqcCustomDataSource::DataChanged() {
  TqcCustomDataProvider* p = FCurrentProvider ? FCurrentProvider : FProvider;
  if (p) p->DataChanged(4, -1, -1);
}

TqcDataRecordHandle TqcCustomDataSource::GetRecordHandle(int ARecordIndex) {
  TqcCustomDataController* dc = GetDataController();
  return dc ? dc->GetRecordHandle(ARecordIndex) : TqcDataRecordHandle(-1);
}

int TqcCustomDataSource::GetRecordIndexByHandle(TqcDataRecordHandle ARecordHandle) {
  TqcCustomDataController* dc = GetDataController();
  return dc ? dc->GetRecordIndexByRecordHandle(ARecordHandle) : -1;
}

// Registers a handle the source has just created, by appending a storage record that carries it.
// It raises no change itself. The provider's AppendRecord and InsertRecord look the handle up
// afterwards and can find a record only if the source made it known, for instance through this
// call.
int TqcCustomDataSource::AddRecordHandle(TqcDataRecordHandle ARecordHandle) {
  TqcCustomDataController* dc = GetDataController();
  if (!dc) return -1;
  TqcDataStorage* st = dc->DataStorage();
  int r = st->AppendRecord();
  // The new record stores its handle, so it must lie outside the implicit run. If 5 implicit
  // handles are still noted while the storage was emptied, the new record is 0 and the count falls
  // to 0.
  dc->FImplicitHandleCount = std::min(dc->FImplicitHandleCount, r);  // the list was emptied or cut since
  if (dc->RecordHandleField()) st->SetValue(r, dc->RecordHandleField()->ValueDef(), Variant(int64_t(ARecordHandle)));
  dc->InvalidateHandleMap();
  return r;
}

// ---------------------------------------------------------------- readers

Variant TqcValueDefUnboundReader::GetValue(TqcValueDef* AValueDef) {
  // Values are kept under the ordinary definition, so an internal definition is first translated
  // to the ordinary one it stands for. The list is searched from the start, which suits the few
  // values of a locate key, and a definition without a value reads as Null.
  TqcValueDef* def = AValueDef;
  if (auto* internal = dynamic_cast<TqcInternalValueDef*>(def)) def = internal->OrdinaryDef();
  for (auto& p : FValues)
    if (p.first == def) return p.second;
  return Variant::Null();
}

bool TqcValueDefUnboundReader::IsInternal(TqcValueDef* AValueDef) {
  auto* field = dynamic_cast<TqcCustomDataField*>(AValueDef->LinkObject());
  return field && field->IsInternal();
}

// An existing pair is overwritten, so each definition has one value and setting it again replaces
// the earlier one instead of hiding behind it.
void TqcValueDefUnboundReader::SetValue(TqcValueDef* AValueDef, const Variant& AValue) {
  for (auto& p : FValues)
    if (p.first == AValueDef) {
      p.second = AValue;
      return;
    }
  FValues.emplace_back(AValueDef, AValue);
}

TqcCustomDataField* TqcValueDefRecordReader::FieldOf(TqcValueDef* AValueDef) {
  // Every record asks for its definitions in the same order, most of them once
  // and some twice in a row (value, then text): the search starts at the one
  // found last.
  const size_t n = FFields.size();
  // The usual case takes one comparison: the entry after the last hit. The bound check keeps the
  // step inside the list, and at its end the loop below wraps to the front for the next record.
  if (FLastFound + 1 < n && FFields[FLastFound + 1].first == AValueDef) return FFields[++FLastFound].second;
  // A circular scan that visits each entry once. With four entries and the last hit at 2 the order
  // is 2, 3, 0, 1. On an empty list the loop body never runs and the definition is added below.
  for (size_t i = 0, j = FLastFound; i < n; ++i, j = j + 1 == n ? 0 : j + 1)
    if (FFields[j].first == AValueDef) {
      FLastFound = j;
      return FFields[j].second;
    }
  auto* field = dynamic_cast<TqcCustomDataField*>(AValueDef->LinkObject());
  // A null field, from a link object that is no data field, is remembered as well, so the cast is
  // not repeated for every record.
  FFields.emplace_back(AValueDef, field);
  FLastFound = n;
  return field;
}

// Internal fields yield an empty text here because the provider supplies texts for its items only.
// A definition that belongs to no field is treated the same way.
String TqcValueDefRecordReader::GetDisplayText(TqcValueDef* AValueDef) {
  TqcCustomDataField* field = FieldOf(AValueDef);
  if (!field || field->IsInternal()) return String();
  return FProvider->GetDisplayText(FRecordIndex, field);
}

Variant TqcValueDefRecordReader::GetValue(TqcValueDef* AValueDef) {
  TqcCustomDataField* field = FieldOf(AValueDef);
  if (!field) return Variant::Null();
  return FProvider->GetValue(FRecordIndex, field);
}

bool TqcValueDefRecordReader::IsInternal(TqcValueDef* AValueDef) {
  TqcCustomDataField* field = FieldOf(AValueDef);
  return field && field->IsInternal();
}

// ---------------------------------------------------------------- provider

TqcCustomDataProvider::TqcCustomDataProvider(TqcCustomDataController* ADataController)
    : FDataController(ADataController) {}

// Only the source's back pointers are cleared. The source is not deleted, and the controller is
// not told to reload, unlike when the source is changed through SetCustomDataSource.
TqcCustomDataProvider::~TqcCustomDataProvider() {
  if (FCustomDataSource) {
    if (FCustomDataSource->FProvider == this) FCustomDataSource->FProvider = nullptr;
    if (FCustomDataSource->FCurrentProvider == this) FCustomDataSource->FCurrentProvider = nullptr;
  }
}

// Calls to the source go through here, so that the source knows which provider, and thereby which
// controller, is asking. The result is null without a source; callers that dereference it check
// FCustomDataSource first.
TqcCustomDataSource* TqcCustomDataProvider::Source() {
  if (FCustomDataSource) FCustomDataSource->FCurrentProvider = this;
  return FCustomDataSource;
}

// Outside a value pass the source is asked for the item handle on each call. Inside one the answer
// is kept per field, so a sort over thousands of records asks once per field; a handle must
// therefore stay valid for the length of a pass.
TqcDataItemHandle TqcCustomDataProvider::ItemHandle(TqcCustomDataField* AField) {
  if (FValuePassCount == 0) return Source()->GetItemHandle(AField->Index());
  for (const auto& known : FPassItemHandles)
    if (known.first == AField) return known.second;
  TqcDataItemHandle handle = Source()->GetItemHandle(AField->Index());
  FPassItemHandles.emplace_back(AField, handle);
  return handle;
}

// Passes nest, and the remembered handles go only when the outermost one ends. An end without a
// begin is ignored. Clearing matters because items may be moved between two passes, which changes
// the index the handle was asked for.
void TqcCustomDataProvider::EndValuePass() {
  if (FValuePassCount > 0 && --FValuePassCount == 0) FPassItemHandles.clear();
}

// The order matters: the old source lets go first, the edit is dropped while its internal records
// are still in the storage, then the new source is set and the controller rebuilds. Setting the
// same source again does nothing.
void TqcCustomDataProvider::SetCustomDataSource(TqcCustomDataSource* Value) {
  if (!IsCustomDataSourceSupported() || Value == FCustomDataSource) return;
  if (FCustomDataSource) {
    if (FCustomDataSource->FProvider == this) FCustomDataSource->FProvider = nullptr;
    if (FCustomDataSource->FCurrentProvider == this) FCustomDataSource->FCurrentProvider = nullptr;
  }
  ResetEditing();
  FCustomDataSource = Value;
  // The first provider to attach stays the source's own. Further providers that share the source
  // are reached through FCurrentProvider, which is set at each call.
  if (Value && !Value->FProvider) Value->FProvider = this;
  // While the controller is being destroyed the source is only detached; loading would touch parts
  // that are about to go.
  if (!FDataController->Destroying()) FDataController->DataSourceChanged();
}

bool TqcCustomDataProvider::CanDelete() { return FDataController->GetRecordCount() > 0; }

// Internal records are unknown to the source and have no handle there, so a negative index is read
// from the storage even in provider mode. Stored records are read from the source by handle, and
// without a source they give Null.
Variant TqcCustomDataProvider::GetValue(int ARecordIndex, TqcCustomDataField* AField) {
  if (ARecordIndex < 0) return FDataController->DataStorage()->GetValue(ARecordIndex, AField->ValueDef());
  if (!FCustomDataSource) return Variant::Null();
  TqcDataRecordHandle h = FDataController->GetRecordHandle(ARecordIndex);
  return Source()->GetValue(h, ItemHandle(AField));
}

String TqcCustomDataProvider::GetDisplayText(int ARecordIndex, TqcCustomDataField* AField) {
  if (ARecordIndex < 0) return VarToStr(GetValue(ARecordIndex, AField));
  if (!FCustomDataSource) return String();
  TqcDataRecordHandle h = FDataController->GetRecordHandle(ARecordIndex);
  return Source()->GetDisplayText(h, ItemHandle(AField));
}

// The same split as in GetValue: internal records write to the storage, the others to the source.
// Without a source a write to a stored record is dropped here; the controller writes those to the
// storage directly.
void TqcCustomDataProvider::SetValue(int ARecordIndex, TqcCustomDataField* AField, const Variant& AValue) {
  if (ARecordIndex < 0) {
    FDataController->DataStorage()->SetValue(ARecordIndex, AField->ValueDef(), AValue);
    return;
  }
  if (!FCustomDataSource) return;
  TqcDataRecordHandle h = FDataController->GetRecordHandle(ARecordIndex);
  Source()->SetValue(h, ItemHandle(AField), AValue);
}

bool TqcCustomDataProvider::GetDetailHasChildren(int ARecordIndex, int ARelationIndex) {
  return FCustomDataSource ? Source()->GetDetailHasChildren(ARecordIndex, ARelationIndex) : false;
}

// With a source the new record is named by a handle, where -1 means none was added. The handle is
// then translated to a record index, which is again -1 if the controller does not know the handle.
int TqcCustomDataProvider::AppendRecord() {
  if (!FCustomDataSource) return FDataController->DataStorage()->AppendRecord();
  TqcDataRecordHandle h = Source()->AppendRecord();
  if (h == -1) return -1;
  return FDataController->GetRecordIndexByRecordHandle(h);
}

int TqcCustomDataProvider::InsertRecord(int ARecordIndex) {
  if (!FCustomDataSource) {
    FDataController->DataStorage()->InsertRecord(ARecordIndex);
    return ARecordIndex;
  }
  // A source inserts relative to an existing record's handle. With no records or a negative index
  // there is no such handle, so the record is appended instead.
  TqcDataRecordHandle h = FDataController->GetRecordCount() > 0 && ARecordIndex >= 0
                              ? Source()->InsertRecord(FDataController->GetRecordHandle(ARecordIndex))
                              : Source()->AppendRecord();
  if (h == -1) return -1;
  return FDataController->GetRecordIndexByRecordHandle(h);
}

// The source is told first, because the record's handle is read from the storage and is gone once
// the storage record is deleted.
void TqcCustomDataProvider::DeleteRecord(int ARecordIndex) {
  if (FCustomDataSource) Source()->DeleteRecord(FDataController->GetRecordHandle(ARecordIndex));
  // The records behind a deleted one move down: their handles are stored.
  if (ARecordIndex >= 0 && ARecordIndex < FDataController->FImplicitHandleCount) {
    FDataController->StoreImplicitHandles(ARecordIndex + 1);
    FDataController->FImplicitHandleCount = ARecordIndex;
  }
  FDataController->DataStorage()->DeleteRecord(ARecordIndex);
  FDataController->InvalidateHandleMap();
}

// Compares two records by raw data. Besides two stored records it handles a stored one against an
// internal one, which a locate needs: there one side comes from the source and the other from the
// storage, both in the form of the field's value type.
int TqcCustomDataProvider::CompareRecords(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField) {
  TqcDataStorage* st = FDataController->DataStorage();
  TqcValueDef* def = AField->ValueDef();
  if (!FCustomDataSource || (ARecordIndex1 < 0 && ARecordIndex2 < 0)) return st->CompareRecords(ARecordIndex1, ARecordIndex2, def);
  const void* p[2] = {nullptr, nullptr};
  bool null[2];
  int recs[2] = {ARecordIndex1, ARecordIndex2};
  TqcDataItemHandle ih = ItemHandle(AField);
  for (int i = 0; i < 2; ++i) {
    // The two calls answer in opposite senses: GetDataPointer returns true for a Null,
    // GetInfoForCompare returns true for a present value.
    if (recs[i] < 0)
      null[i] = st->GetDataPointer(recs[i], def, p[i]);
    else
      null[i] = !Source()->GetInfoForCompare(FDataController->GetRecordHandle(recs[i]), ih, p[i]);
  }
  // A Null sorts before a value and two Nulls are equal: Null against a value gives 0 - 1 = -1,
  // the reverse gives 1. The pointers are read only when both values are present.
  if (null[0] || null[1]) return int(!null[0]) - int(!null[1]);
  return AField->ValueTypeClass()->Compare(p[0], p[1]);
}

int TqcCustomDataProvider::CompareValues(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField) {
  if (!FCustomDataSource) return 0;
  return Source()->CompareValues(FDataController->GetRecordHandle(ARecordIndex1),
                                 FDataController->GetRecordHandle(ARecordIndex2), ItemHandle(AField));
}

void TqcCustomDataProvider::SetRecordCount(int ARecordCount) {
  if (FCustomDataSource) Source()->SetRecordCount(ARecordCount);
}

void TqcCustomDataProvider::DataChanged(int AKind, int AItemIndex, int ARecordIndex) {
  // While locked, changes are dropped, not queued. CopyItemValues relies on this when it writes a
  // whole record, and its callers report the change once afterwards.
  if (FNotifyLock > 0) return;
  // When the source's data changed as a whole its records are loaded again
  // (their count and handles may differ); loading notifies the change.
  if (AKind == 4 && FCustomDataSource && !FDataController->Loading())
    FDataController->LoadData();
  else
    FDataController->DataChanged(AKind, AItemIndex, ARecordIndex);
}

// Puts the editing state back to idle without writing values back and without notifying. Whoever
// calls it decides what to report, and has to copy anything needed from the internal records
// beforehand, since the state that names them is cleared here.
void TqcCustomDataProvider::ResetEditing() {
  TqcDataStorage* st = FDataController->DataStorage();
  if (FInsertingRecordIndex < 0 && FInsertingRecordIndex != -1) {
    try {
      st->DeleteRecord(FInsertingRecordIndex);
    } catch (const EqcInvalidDataControllerOperation&) {
    }
  }
  // Zero means that no copy is held, as internal records have negative indexes. An index the
  // storage refuses must not stop the reset, so that error is swallowed and the fields below are
  // cleared in any case.
  if (FSavedRecordIndex < 0) {
    try {
      st->DeleteRecord(FSavedRecordIndex);
    } catch (const EqcInvalidDataControllerOperation&) {
    }
  }
  FInsertingRecordIndex = -1;
  FSavedRecordIndex = 0;
  FEditingRecordIndex = qcNoEditingRecord;
  FInserting = false;
  FModified = false;
  FEditorsPendingValues = false;
  FInsertRowIndex = -1;
}

void TqcCustomDataProvider::PostEditorsValues() {
  if (!EditorsHavePendingValues()) return;
  // The flag stays when the view refuses its values, so a later post asks again.
  FDataController->UpdateData();
  FEditorsPendingValues = false;
}

// Starts editing the focused record; a second call during an edit has no effect. Without a focused
// record the no-record marker is stored, which is why SetEditValue asks IsEditing again after
// calling this.
void TqcCustomDataProvider::Edit() {
  if (IsEditing()) return;
  TqcCustomDataController* dc = FDataController;
  int r = dc->GetFocusedRecordIndex();
  FEditingRecordIndex = r == -1 ? qcNoEditingRecord : r;
  // Edited values are written into the record at once, so the old ones need a copy. It is an
  // internal record filled through GetFieldValue, which also reads values that live in a source.
  // An inserted record needs none, as it is simply discarded.
  if (r >= 0 && !IsGridMode() && !FInserting) {
    // A copy that Cancel puts back.
    TqcDataStorage* st = dc->DataStorage();
    FSavedRecordIndex = st->AddInternalRecord();
    for (int i = 0; i < dc->ItemCount(); ++i) {
      TqcCustomDataField* f = dc->GetItemField(i);
      if (f->ValueDef()) st->SetValue(FSavedRecordIndex, f->ValueDef(), dc->GetFieldValue(r, f));
    }
  }
  // Only the record's appearance changes when an edit starts, so the view flag is enough and no
  // rows are computed.
  dc->Change(dcicView);
}

// Opens an internal record for the new values. No stored record and no row exist for it until Post
// appends one and copies the values over, so cancelling leaves the data as it was.
void TqcCustomDataProvider::Insert() {
  TqcCustomDataController* dc = FDataController;
  // There is room for one edit at a time, so an open one is posted first. CanInsert is asked after
  // that, when the posted record already counts.
  if (IsEditing()) Post();
  if (!CanInsert()) return;
  // The focused row is noted before the insert state changes; its group values become the new
  // record's when dcoAssignGroupingValues is set.
  FInsertRowIndex = dc->GetFocusedRowIndex();
  FInsertingRecordIndex = dc->DataStorage()->AddInternalRecord();
  FInserting = true;
  FEditingRecordIndex = FInsertingRecordIndex;
  // The controller accepts this negative index as a valid record from now on, see
  // CheckRecordRange; without it reading the new row would raise.
  dc->SetNewItemRecordIndex(FInsertingRecordIndex);
  if (dc->HasOption(dcoAssignGroupingValues)) AssignGroupingValues(FInsertRowIndex);
  dc->Change(dcicView | dcicLayout);
}

// The place of an inserted record is settled when it is posted, and Post appends, so both commands
// start the same way.
void TqcCustomDataProvider::Append() { Insert(); }

// Gives the new record the grouping values of a row, so that it falls into the same group once
// posted. It does nothing when no insert is open or the row does not exist.
void TqcCustomDataProvider::AssignGroupingValues(int ARowIndex) {
  TqcCustomDataController* dc = FDataController;
  if (ARowIndex < 0 || ARowIndex >= dc->GetRowCount() || !FInserting) return;
  TqcRowInfo ri = dc->GetRowInfo(ARowIndex);
  // A group row hands over the values of its own and the outer levels only. With two grouped
  // fields, a row of level 0 gives min(2, 1) = 1 value, while a record row gives both.
  int levels = std::min(dc->GetGroupingItemCount(), ri.GroupIndex >= 0 ? ri.Level + 1 : dc->GetGroupingItemCount());
  for (int l = 0; l < levels; ++l) {
    TqcCustomDataField* f = dc->Info()->GroupingFieldList()->Items(l).Field;
    if (f->ValueDef()) dc->DataStorage()->SetValue(FInsertingRecordIndex, f->ValueDef(), dc->GetFieldValue(ri.RecordIndex, f));
  }
}

Variant TqcCustomDataProvider::GetEditValue(TqcCustomDataField* AField) {
  if (!IsEditing()) RaiseDC(sqcRecordIndexError);
  return FDataController->GetFieldValue(FEditingRecordIndex, AField);
}

// The first value set opens the edit. The value goes through the controller's SetValue, which
// writes it to the record at once and reports the change; FModified later tells Post and Cancel
// that there is something to keep or undo.
void TqcCustomDataProvider::SetEditValue(TqcCustomDataField* AField, const Variant& AValue, bool AIsText) {
  if (!IsEditing()) Edit();
  if (!IsEditing()) RaiseDC(sqcRecordIndexError);
  Variant v = AValue;
  // An emptied editor text means no value, so it is stored as Null and not as an empty text.
  if (AIsText && VarToStr(AValue).empty()) v = Variant::Null();
  FDataController->SetValue(FEditingRecordIndex, AField->Index(), v);
  FModified = true;
}

// Ends an edit and keeps its values. An existing record already holds them, so only the state is
// reset and the record reported. An inserted record is appended and filled from the internal one,
// or discarded when nothing was entered.
void TqcCustomDataProvider::Post() {
  if (!IsEditing()) return;
  TqcCustomDataController* dc = FDataController;
  PostEditorsValues();
  // Collecting the editors' values calls into the view, which may end the edit itself, so the
  // state is asked again.
  if (!IsEditing()) return;
  if (!FInserting) {
    // The index is copied first because ResetEditing clears it, and the change report needs it.
    int r = FEditingRecordIndex;
    ResetEditing();
    dc->DataChanged(1, -1, r);
    return;
  }
  if (!FModified) {
    Cancel();
    return;
  }
  int src = FInsertingRecordIndex;
  int r = AppendRecord();
  // A provider may refuse the new record with -1 or name one the controller does not hold. The
  // insert is cancelled before the error is raised, so no half-open edit stays behind.
  if (r < 0 || r >= dc->GetRecordCount()) {
    Cancel();
    RaiseDC(sqcRecordIndexError);
  }
  dc->InvalidateHandleMap();
  // The internal record is the source of the copy, so the reset that ends the insert follows it. A
  // failing copy ends the insert as well before the exception goes on.
  try {
    CopyItemValues(src, r);
  } catch (...) {
    ResetEditing();
    throw;
  }
  ResetEditing();
  // Zero means that no new item record is open.
  dc->SetNewItemRecordIndex(0);
  // The change is reported before the focus moves: outside an update bracket this builds the rows,
  // and the appended record needs a row to be focused.
  dc->DataChanged(1, -1, r);
  dc->ChangeFocusedRecordIndex(r);
}

// Copies each item's value from an internal record to another record, for posting an insert and
// for undoing an edit. Notifications are locked meanwhile, since a source that reports each write
// would otherwise trigger a reload in the middle of the copy.
void TqcCustomDataProvider::CopyItemValues(int AFromInternalRecord, int AToRecord) {
  TqcCustomDataController* dc = FDataController;
  LockNotify();
  try {
    for (int i = 0; i < dc->ItemCount(); ++i) {
      TqcCustomDataField* f = dc->GetItemField(i);
      if (!f->ValueDef()) continue;
      Variant v = dc->DataStorage()->GetValue(AFromInternalRecord, f->ValueDef());
      // With a source the target record lives there and is written by handle; without one both
      // records are in the storage.
      if (FCustomDataSource)
        SetValue(AToRecord, f, v);
      else
        dc->DataStorage()->SetValue(AToRecord, f->ValueDef(), v);
    }
  } catch (...) {
    UnlockNotify();
    throw;
  }
  UnlockNotify();
}

// Ends an edit and drops its values. The order is fixed: the saved copy is written back first,
// then ResetEditing clears the state and the copy, and only then is the change reported.
void TqcCustomDataProvider::Cancel() {
  if (!IsEditing()) return;
  TqcCustomDataController* dc = FDataController;
  bool inserting = FInserting;
  int r = FEditingRecordIndex;
  // Writing back is needed only when something was modified and a copy exists. The copy is a
  // negative index and the target a stored record.
  if (!inserting && FSavedRecordIndex < 0 && FModified && r >= 0) CopyItemValues(FSavedRecordIndex, r);
  bool modified = FModified;
  ResetEditing();
  dc->SetNewItemRecordIndex(0);
  // The report is as narrow as possible: a dropped insert changes the layout, an undone edit
  // changes one record, and an edit without modifications changes just the look of the row.
  if (inserting)
    dc->Change(dcicLayout);
  else if (modified)
    dc->DataChanged(1, -1, r);
  else
    dc->Change(dcicView);
}

// Takes the indexes by value, since it sorts them and removes duplicates, which occur when a group
// row and one of its records are both selected.
void TqcCustomDataProvider::DeleteRecords(std::vector<int> ARecordIndexes) {
  TqcCustomDataController* dc = FDataController;
  std::sort(ARecordIndexes.begin(), ARecordIndexes.end());
  ARecordIndexes.erase(std::unique(ARecordIndexes.begin(), ARecordIndexes.end()), ARecordIndexes.end());
  if (ARecordIndexes.empty()) return;
  // Kept because deleting the focused record clears the focus. Afterwards the same row number is
  // focused again, or the last row when fewer remain: with row 9 focused and 4 rows left, row 3
  // gets the focus.
  int focusedRow = dc->GetFocusedRowIndex();
  dc->BeginUpdate();
  try {
    // Deleting from the highest index down keeps the lower ones valid: for 2, 5, 7 the order is 7,
    // 5, 2. Upwards, removing 2 would already have moved 5 to 4. The bracket around the loop lets
    // the rows be computed once.
    for (auto it = ARecordIndexes.rbegin(); it != ARecordIndexes.rend(); ++it) dc->DeleteRecord(*it);
  } catch (...) {
    dc->EndUpdate();
    throw;
  }
  dc->EndUpdate();
  // Keep the focus on a valid row.
  if (focusedRow >= 0 && dc->GetFocusedRowIndex() == -1 && dc->GetRowCount() > 0)
    dc->ChangeFocusedRowIndex(std::min(focusedRow, dc->GetRowCount() - 1));
}

// During an insert this only cancels it. On a group row it deletes all records of the group, not
// just the first one that the row names.
void TqcCustomDataProvider::DeleteFocused() {
  TqcCustomDataController* dc = FDataController;
  if (FInserting) {
    Cancel();
    return;
  }
  int r = dc->GetFocusedRecordIndex();
  if (r < 0) return;
  // The edit is dropped, not posted, because the record it belongs to is about to go.
  ResetEditing();
  std::vector<int> recs;
  ForEachRowRecord(dc, dc->GetFocusedRowIndex(), [&](int rec) { recs.push_back(rec); });
  DeleteRecords(recs);
}

void TqcCustomDataProvider::DeleteSelection() {
  TqcCustomDataController* dc = FDataController;
  ResetEditing();
  // The indexes are collected before anything is deleted, as each deletion changes the rows and
  // clears the selection this loop reads.
  std::vector<int> recs;
  for (int i = 0; i < dc->GetSelectedCount(); ++i)
    ForEachRowRecord(dc, dc->GetSelectedRowIndex(i), [&](int rec) { recs.push_back(rec); });
  DeleteRecords(recs);
}

// ---------------------------------------------------------------- fields

TqcCustomDataField::TqcCustomDataField(TqcCustomDataFieldList* AFieldList, TObject* AItem, bool AIsInternal)
    : FFieldList(AFieldList), FIsInternal(AIsInternal), FItem(AItem) {}

// A field owns its value definition. Reassign is the way to hand one over, and it empties the
// giving field so that the definition is not deleted twice.
TqcCustomDataField::~TqcCustomDataField() {
  delete FValueDef;
  FValueDef = nullptr;
}

// Fields may share the values of another field. The chain ends at the field that owns the
// definition, and type and text settings are applied to that one.
TqcCustomDataField* TqcCustomDataField::Root() {
  TqcCustomDataField* f = this;
  // A reference chain is short; a cycle cannot be built through the list.
  while (f->FReferenceField) f = f->FReferenceField;
  return f;
}

// A field can be read when its root has a value definition, or in provider mode, where the source
// supplies the values and no definition is needed.
bool TqcCustomDataField::CanGetValue() {
  return Root()->FValueDef != nullptr || FFieldList->DataController()->IsProviderMode();
}

int TqcCustomDataField::Index() const { return FFieldList->IndexOf(this); }

// Replaces the value definition by one of the current type, or by none when no type is set. It
// skips referring fields, which own no definition, and locked fields, for which EndRecreate
// repeats the call.
void TqcCustomDataField::Recreate() {
  if (FReferenceField || FRecreateLock > 0) return;
  delete FValueDef;
  FValueDef = nullptr;
  if (FValueTypeClass)
    FValueDef = FFieldList->DataController()->DataStorage()->ValueDefs()->Add(FValueTypeClass, FIsInternal, FTextStored,
                                                                               this);
}

void TqcCustomDataField::EndRecreate() {
  if (--FRecreateLock == 0) Recreate();
}

// The type belongs to the root, so setting it through a referring field changes it for all fields
// that share the values. The early return also requires a definition, so a field whose type is set
// but whose definition is absent still gets one.
void TqcCustomDataField::SetValueTypeClass(TqcValueTypeClass Value) {
  TqcCustomDataField* root = Root();
  if (root->FValueTypeClass == Value && root->FValueDef) return;
  root->FValueTypeClass = Value;
  root->Recreate();
}

void TqcCustomDataField::SetTextStored(bool Value) {
  TqcCustomDataField* root = Root();
  if (root->FTextStored == Value) return;
  root->FTextStored = Value;
  // An existing definition is switched in place; only a field without one goes through Recreate.
  if (root->FValueDef)
    root->FValueDef->SetTextStored(Value);
  else
    root->Recreate();
}

// Moves the definition, with its type and text setting, from a field about to be removed to this
// one. The link object is pointed at the new owner, because the record readers find the field
// through it.
void TqcCustomDataField::Reassign(TqcCustomDataField* ASource) {
  delete FValueDef;
  FValueDef = ASource->FValueDef;
  FValueTypeClass = ASource->FValueTypeClass;
  FTextStored = ASource->FTextStored;
  if (FValueDef) FValueDef->SetLinkObject(this);
  ASource->FValueDef = nullptr;
  ASource->FValueTypeClass = nullptr;
}

// The fields are taken off one by one from the end, where the internal ones stand.
TqcCustomDataFieldList::~TqcCustomDataFieldList() {
  FRemoving = true;
  while (!FItems.empty()) FItems.pop_back();
}

// Keeps the rule that ordinary items come first and internal fields last, which is what makes an
// item's index equal to its field index.
TqcCustomDataField* TqcCustomDataFieldList::Add(TObject* AItem, bool AIsInternal) {
  std::unique_ptr<TqcCustomDataField> f = FDataController->CreateField(this, AItem, AIsInternal);
  TqcCustomDataField* r = f.get();
  if (AIsInternal) {
    FItems.push_back(std::move(f));
    ++FInternalCount;
  } else {
    // With three items and one internal field a new item goes in at 4 - 1 = 3, and the internal
    // field moves to 4.
    FItems.insert(FItems.begin() + (Count() - FInternalCount), std::move(f));
  }
  return r;
}

// Takes a field out of everything that names it and passes its values on to a field that refers to
// it, if there is one.
void TqcCustomDataFieldList::Remove(TqcCustomDataField* AField) {
  int index = IndexOf(AField);
  if (index < 0) return;
  // Must run while the field is still alive and listed: the filter, summary, sorting and grouping
  // all search for it by pointer.
  FDataController->ForgetField(AField);
  // The first field that refers to this one takes over its value definition.
  TqcCustomDataField* heir = nullptr;
  for (auto& f : FItems) {
    if (f.get() == AField || f->FReferenceField != AField) continue;
    // If B and C refer to A and A goes, B becomes the heir and C now refers to B. The heir takes
    // over A's own reference; only when A was a root does it also receive A's definition.
    if (!heir) {
      heir = f.get();
      heir->FReferenceField = AField->FReferenceField;
      if (!heir->FReferenceField) heir->Reassign(AField);
    } else {
      f->FReferenceField = heir;
    }
  }
  if (AField->IsInternal()) --FInternalCount;
  FItems.erase(FItems.begin() + IndexOf(AField));
}

// Puts the ordinary fields into the order of the given items and tells whether anything moved.
// Internal fields are left out, as only the first ItemCount entries are handled. With fields A, B,
// C and items C, A the result is C, A, B.
bool TqcCustomDataFieldList::ArrangeItems(const std::vector<TObject*>& AItems) {
  const size_t n = size_t(ItemCount());
  std::vector<const TqcCustomDataField*> before(n);
  for (size_t i = 0; i < n; ++i) before[i] = FItems[i].get();
  std::vector<std::unique_ptr<TqcCustomDataField>> arranged;
  arranged.reserve(n);
  for (TObject* item : AItems) {
    if (!item) continue;
    // A field that was moved out leaves a null pointer, which the test skips. An item named twice
    // is therefore taken once.
    for (size_t i = 0; i < n; ++i)
      if (FItems[i] && FItems[i]->Item() == item) {
        arranged.push_back(std::move(FItems[i]));
        break;
      }
  }
  // Fields whose items are not in the list keep their order and follow the named ones, so the
  // result again has as many entries as before.
  for (size_t i = 0; i < n; ++i)
    if (FItems[i]) arranged.push_back(std::move(FItems[i]));
  bool moved = false;
  for (size_t i = 0; i < n; ++i) {
    moved = moved || arranged[i].get() != before[i];
    FItems[i] = std::move(arranged[i]);
  }
  return moved;
}

// Internal fields are added with a null item, so a search for null must not return the first of
// them.
TqcCustomDataField* TqcCustomDataFieldList::FieldByItem(TObject* AItem) const {
  if (!AItem) return nullptr;
  for (auto& f : FItems)
    if (f->Item() == AItem) return f.get();
  return nullptr;
}

int TqcCustomDataFieldList::IndexOf(const TqcCustomDataField* AField) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AField) return int(i);
  return -1;
}

// ---------------------------------------------------------------- sorting lists

void TqcSortingFieldList::ChangeSorting(TqcCustomDataField* AField, TqcDataSortOrder ASortOrder) {
  // A new field goes to the end of the list and a known one keeps its place when only its order
  // changes. soNone takes the field out. When nothing changes the list stays silent, which saves a
  // new sort.
  int i = IndexOf(AField);
  if (i < 0) {
    if (ASortOrder == soNone) return;
    FItems.push_back({AField, ASortOrder});
  } else if (ASortOrder != soNone) {
    if (FItems[size_t(i)].SortOrder == ASortOrder) return;
    FItems[size_t(i)].SortOrder = ASortOrder;
  } else {
    FItems.erase(FItems.begin() + i);
  }
  Changed();
}

// Moves, adds or removes a field by position: a negative index removes it, and a field not yet
// listed is inserted ascending.
void TqcSortingFieldList::ChangeIndex(TqcCustomDataField* AField, int ANewIndex) {
  int i = IndexOf(AField);
  if (ANewIndex < 0) {
    if (i < 0) return;
    FItems.erase(FItems.begin() + i);
  } else if (i >= 0) {
    TqcDataSortingFieldInfo e = FItems[size_t(i)];
    FItems.erase(FItems.begin() + i);
    // The limit is taken after the field was removed, so the index counts in the list without it.
    // Moving A to 2 in A, B, C leaves B, C, where 2 is the end: B, C, A.
    int to = std::min(ANewIndex, Count());
    FItems.insert(FItems.begin() + to, e);
  } else {
    FItems.insert(FItems.begin() + std::min(ANewIndex, Count()), TqcDataSortingFieldInfo{AField, soAscending});
  }
  Changed();
}

void TqcSortingFieldList::Remove(TqcCustomDataField* AField) {
  int i = IndexOf(AField);
  if (i < 0) return;
  FItems.erase(FItems.begin() + i);
  Changed();
}

void TqcSortingFieldList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TqcSortingFieldList::IndexOf(const TqcCustomDataField* AField) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Field == AField) return int(i);
  return -1;
}

TqcDataSortOrder TqcSortingFieldList::SortOrderOf(const TqcCustomDataField* AField) const {
  int i = IndexOf(AField);
  return i < 0 ? soNone : FItems[size_t(i)].SortOrder;
}

// A grouped field has to stay sorted, so clearing the order falls back to ascending and does not
// end the grouping, as it would in the base list.
void TqcGroupingFieldList::ChangeSorting(TqcCustomDataField* AField, TqcDataSortOrder ASortOrder) {
  TqcSortingFieldList::ChangeSorting(AField, ASortOrder == soNone ? soAscending : ASortOrder);
}

// ---------------------------------------------------------------- groups

int TqcDataGroups::IndexByRowIndex(int ARowIndex) const {
  // Finds a group only if the row is its own group row; for a record row below it the row numbers
  // differ and the answer is -1.
  int g = VisibleAtOrBefore(ARowIndex);
  return g >= 0 && FItems[size_t(g)].RowIndex == ARowIndex ? g : -1;
}

// Binary search over the visible groups, whose row numbers ascend. It returns the last group at or
// above the row: with groups at rows 0, 4 and 5, row 3 gives the group at 0 and row 5 the one at
// 5. Before the first group, or without groups, the result is -1.
int TqcDataGroups::VisibleAtOrBefore(int ARowIndex) const {
  auto it = std::upper_bound(FVisible.begin(), FVisible.end(), ARowIndex,
                             [this](int row, int g) { return row < FItems[size_t(g)].RowIndex; });
  if (it == FVisible.begin()) return -1;
  return *(it - 1);
}

// The innermost groups follow one another in the filtered list without overlapping, so the last
// one that starts at or before the position is the only candidate. The end check rejects a
// position behind the last group.
int TqcDataGroups::InnermostByRecordListIndex(int AIndex) const {
  auto it = std::upper_bound(FInnermost.begin(), FInnermost.end(), AIndex,
                             [this](int pos, int g) { return pos < FItems[size_t(g)].FirstRecordListIndex; });
  if (it == FInnermost.begin()) return -1;
  int g = *(it - 1);
  return AIndex <= FItems[size_t(g)].LastRecordListIndex ? g : -1;
}

// ---------------------------------------------------------------- selection

void TqcDataSelection::Add(int APosition, int ARowIndex, int ALevel, int ARecordIndex) {
  // The order of the entry's members differs from that of the parameters. The list has to stay
  // sorted by row, which holds as long as callers pass the position FindByRowIndex gave them; a
  // position out of range appends.
  TqcDataSelectionInfo e{ALevel, ARecordIndex, ARowIndex};
  if (APosition < 0 || APosition > Count())
    FItems.push_back(e);
  else
    FItems.insert(FItems.begin() + APosition, e);
  Changed();
}

void TqcDataSelection::ClearAll() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TqcDataSelection::Delete(int APosition) {
  if (APosition < 0 || APosition >= Count()) return;
  // An anchor on a row that leaves the selection is cleared with it, so a later range does not
  // start there.
  if (FItems[size_t(APosition)].RowIndex == FAnchorRowIndex) ClearAnchor();
  FItems.erase(FItems.begin() + APosition);
  Changed();
}

void TqcDataSelection::SetCount(int ACount) {
  ACount = std::max(ACount, 0);
  if (ACount == Count()) return;
  while (Count() > ACount) FItems.pop_back();
  // Growing adds entries for the rows whose numbers follow the count: from 2 to 4 it adds rows 2
  // and 3, each with an equal record index and level 0.
  for (int i = Count(); i < ACount; ++i) FItems.push_back({0, i, i});
  Changed();
}

bool TqcDataSelection::FindByRowIndex(int ARowIndex, int& APosition) const {
  // Needs the list sorted by row. The position is set whether or not the row is found: without a
  // match it is the place where the row has to be inserted.
  auto it = std::lower_bound(FItems.begin(), FItems.end(), ARowIndex,
                             [](const TqcDataSelectionInfo& e, int row) { return e.RowIndex < row; });
  APosition = int(it - FItems.begin());
  return it != FItems.end() && it->RowIndex == ARowIndex;
}

// ---------------------------------------------------------------- sort keys
//
// Each record's key of one sorting entry is read once per sort into a typed
// column when the entry's comparison is a plain order of integers, doubles or
// byte texts; the order of such keys is exactly the field comparison's order.
// Other entries (compare events, locale order, custom compares, mixed variants)
// compare through the field comparison itself.

struct TqcSortKeyColumn {
  // A generic column holds no keys; it keeps its place so that columns and sorting entries share
  // their indexes, and the comparison then goes through the field.
  enum TKind : uint8_t { kGeneric, kInt, kDouble, kText };
  TKind Kind = kGeneric;
  uint8_t ValueRank = 1;  // the rank of a present value; lower ranks sort first
  // Rank and the one vector that fits Kind have an entry for each record, indexed by record index
  // and not by sorted position. The other vectors stay empty.
  std::vector<uint8_t> Rank;
  std::vector<int64_t> Ints;
  std::vector<double> Dbls;
  std::vector<String> Texts;

  // Ranks are compared first, so absent values sort before present ones without a look at the
  // data. Equal ranks below ValueRank mean that both values are absent in the same way and count
  // as equal.
  int Compare(int a, int b) const {
    uint8_t ra = Rank[size_t(a)], rb = Rank[size_t(b)];
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra != ValueRank) return 0;
    switch (Kind) {
      case kInt: {
        int64_t x = Ints[size_t(a)], y = Ints[size_t(b)];
        return x < y ? -1 : (y < x ? 1 : 0);
      }
      case kDouble: {
        double x = Dbls[size_t(a)], y = Dbls[size_t(b)];
        return x < y ? -1 : (y < x ? 1 : 0);
      }
      case kText: {
        int c = Texts[size_t(a)].compare(Texts[size_t(b)]);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
      default: return 0;
    }
  }

  // A key whose order never contradicts Compare: the rank in the top two bits,
  // then an order-preserving image of the value (exact for most integers and
  // doubles, the first seven bytes of a text).
  // Exact is cleared when two values of this key may still compare unequal.
  uint64_t OrderKey(int r, bool& Exact) const {
    // A rank is at most 3 and so fits the two top bits, which leaves 62 bits for the value. A key
    // of an absent value is its rank alone and stays exact.
    uint64_t rank = uint64_t(Rank[size_t(r)]) << 62;
    if (Rank[size_t(r)] != ValueRank) return rank;
    const uint64_t mask = (uint64_t(1) << 62) - 1;
    if (Kind != kInt) Exact = false;
    switch (Kind) {
      case kInt: {
        // Adding 2^61 moves the signed range onto unsigned numbers with the same order: -1 becomes
        // 2^61 - 1 and 0 becomes 2^61. Integers beyond the range are clamped to its ends; two of
        // them may then share a key, so Exact is cleared.
        const int64_t lim = int64_t(1) << 61;
        int64_t v = Ints[size_t(r)];
        if (v < -lim || v >= lim) {
          Exact = false;
          v = std::clamp<int64_t>(v, -lim, lim - 1);
        }
        return rank | (uint64_t(v + lim) & mask);
      }
      case kDouble: {
        double d = Dbls[size_t(r)];
        if (d == 0) d = 0;  // -0 equals +0
        // The bits of a double ordered as an unsigned number: positives get the top bit set,
        // negatives are inverted, since a larger magnitude has to sort lower there. So -2, -1, 0,
        // 1 keep their order. Shifting out the two lowest bits can make neighbouring doubles share
        // a key.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        bits = (bits >> 63) ? ~bits : (bits | (uint64_t(1) << 63));
        return rank | (bits >> 2);
      }
      case kText: {
        const String& t = Texts[size_t(r)];
        uint64_t v = 0;
        // Seven bytes fill 56 bits and the shift by 6 puts them at the top of the 62. Shorter
        // texts are padded with zeros, so "ab" comes before "abc". Texts that agree in their first
        // seven bytes get equal keys and need the full comparison.
        for (size_t i = 0; i < 7; ++i) v = (v << 8) | (i < t.size() ? uint8_t(t[i]) : 0);
        return rank | (v << 6);
      }
      default: return rank;
    }
  }
};

// One column for each entry of the total sorting list, in its order. AllTyped tells DoSort whether
// the whole order can be expressed in keys.
struct TqcSortKeys {
  std::vector<TqcSortKeyColumn> Columns;
  bool AllTyped = true;
};

namespace {
enum TRawKind { rkNone, rkInt32, rkInt16, rkWord, rkByte, rkInt64, rkNative, rkDouble, rkString };

// Names the in-memory form of a type's data, which decides how many bytes PutRaw reads. A type
// that is not listed yields rkNone, and its column is not built.
TRawKind RawKindOf(TqcValueTypeClass t) {
  if (!t) return rkNone;
  if (t == qcValueType<TqcIntegerValueType>()) return rkInt32;
  if (t == qcValueType<TqcSmallintValueType>()) return rkInt16;
  if (t == qcValueType<TqcWordValueType>()) return rkWord;
  if (t == qcValueType<TqcBooleanValueType>()) return rkByte;
  if (t == qcValueType<TqcCurrencyValueType>()) return rkInt64;
  if (t == qcValueType<TqcNativeIntValueType>() || t == qcValueType<TqcObjectValueType>()) return rkNative;
  if (t == qcValueType<TqcFloatValueType>() || t == qcValueType<TqcDateTimeValueType>()) return rkDouble;
  if (t == qcValueType<TqcStringValueType>()) return rkString;
  return rkNone;
}

template <class T>
T LoadRaw(const void* p) {
  // Copied byte by byte, so the data needs no particular alignment and no pointer of another type
  // is dereferenced.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// Decodes a data pointer into the column at index r; false when the column
// cannot hold it (a NaN).
bool PutRaw(TqcSortKeyColumn& col, TRawKind k, size_t r, const void* p) {
  switch (k) {
    case rkInt32: col.Ints[r] = LoadRaw<int32_t>(p); return true;
    case rkInt16: col.Ints[r] = LoadRaw<int16_t>(p); return true;
    case rkWord: col.Ints[r] = LoadRaw<uint16_t>(p); return true;
    case rkByte: col.Ints[r] = LoadRaw<uint8_t>(p); return true;
    case rkInt64: col.Ints[r] = LoadRaw<int64_t>(p); return true;
    case rkNative: col.Ints[r] = int64_t(LoadRaw<intptr_t>(p)); return true;
    case rkDouble: {
      double d = LoadRaw<double>(p);
      // A NaN compares false both ways and would make the keys contradict each other, so the whole
      // column is given up.
      if (d != d) return false;
      col.Dbls[r] = d;
      return true;
    }
    case rkString:
      if (!p) {
        col.Rank[r] = uint8_t(col.ValueRank - 1);  // a value without a holder sorts before every text
        return true;
      }
      col.Texts[r] = *static_cast<const String*>(p);
      return true;
    default: return false;
  }
}

void SizeColumn(TqcSortKeyColumn& col, size_t n) {
  // Rank 0 for every record is the starting point; the builders skip absent values and so leave
  // them at the lowest rank.
  col.Rank.assign(n, 0);
  if (col.Kind == TqcSortKeyColumn::kInt) col.Ints.assign(n, 0);
  if (col.Kind == TqcSortKeyColumn::kDouble) col.Dbls.assign(n, 0);
  if (col.Kind == TqcSortKeyColumn::kText) col.Texts.assign(n, String());
}

enum TVarClass { vcNull, vcInteger, vcReal, vcCurrency, vcText, vcBoolean, vcOther };

// Groups the variant types whose values compare among themselves as plain integers, doubles or
// texts. A value of another type makes the caller give up the typed column.
TVarClass VarClassOf(const Variant& v) {
  switch (v.VType()) {
    case varNull: return vcNull;
    case varSmallint: case varInteger: case varByte: return vcInteger;
    case varSingle: case varDouble: case varDate: return vcReal;
    case varCurrency: return vcCurrency;
    case varString: return vcText;
    case varBoolean: return vcBoolean;
    default: return vcOther;
  }
}

// Builds keys from the raw data, for entries that need no compare through variants or texts. On
// false the column may be partly filled, and DoSort replaces it by an empty generic one.
bool BuildRawColumn(TqcCustomDataController* dc, TqcCustomDataField* f, TqcSortKeyColumn& col) {
  TRawKind k = RawKindOf(f->ValueTypeClass());
  if (k == rkNone) return false;
  col.Kind = k == rkDouble ? TqcSortKeyColumn::kDouble : (k == rkString ? TqcSortKeyColumn::kText : TqcSortKeyColumn::kInt);
  size_t n = size_t(dc->GetRecordCount());
  SizeColumn(col, n);
  TqcDataStorage* st = dc->DataStorage();
  TqcValueDef* def = f->ValueDef();
  if (dc->IsProviderMode()) {
    // Null first, then the values.
    col.ValueRank = 2;
    TqcCustomDataSource* src = dc->CustomDataSource();
    // Asked once for the whole column, as the item is the same for each record.
    TqcDataItemHandle ih = src->GetItemHandle(f->Index());
    for (size_t r = 0; r < n; ++r) {
      const void* p = nullptr;
      if (!src->GetInfoForCompare(dc->GetRecordHandle(int(r)), ih, p)) continue;
      col.Rank[r] = 2;
      if (!PutRaw(col, k, r, p)) return false;
    }
    return true;
  }
  // No buffer, then a null slot, then the values.
  col.ValueRank = 3;
  if (k == rkString) {
    // Read in place: texts a load kept packed get no holders for a sort.
    for (size_t r = 0; r < n; ++r) {
      std::string_view t;
      const int state = st->GetTextState(int(r), def, t);
      if (state < 2) {
        col.Rank[r] = uint8_t(state);
        continue;
      }
      col.Rank[r] = 3;
      if (!t.data())
        col.Rank[r] = uint8_t(col.ValueRank - 1);  // as PutRaw ranks a value without a holder
      else
        col.Texts[r].assign(t);
    }
    return true;
  }
  for (size_t r = 0; r < n; ++r) {
    const void* p = nullptr;
    int state = st->GetDataState(int(r), def, p);
    if (state < 2) {
      col.Rank[r] = uint8_t(state);
      continue;
    }
    col.Rank[r] = 3;
    if (!PutRaw(col, k, r, p)) return false;
  }
  return true;
}

// Builds keys for entries that compare by display text, without regard to case, or through
// variants because the source has no native comparison. It returns false when such keys could not
// reproduce the order of CompareByField.
bool BuildValueColumn(TqcCustomDataController* dc, TqcCustomDataField* f, TqcSortKeyColumn& col) {
  // A source with its own compare routine can be asked only about pairs of records, so no key can
  // stand for its order.
  if (dc->IsProviderMode() && dc->CustomDataSource()->IsCustomCompare()) return false;
  size_t n = size_t(dc->GetRecordCount());
  bool ansi = dc->HasOption(dcoAnsiSort), ci = dc->HasOption(dcoCaseInsensitive);
  bool byText = dc->HasOption(dcoSortByDisplayText) && dc->GetItemSortByDisplayText(f->Index());
  bool stringCompare = (ansi || ci) && f->ValueTypeClass() && f->ValueTypeClass()->IsString();
  col.ValueRank = 1;
  if (byText || stringCompare) {
    // The order of the locale comes from strcoll and not from the bytes of a text, so byte keys do
    // not fit it.
    if (ansi) return false;
    col.Kind = TqcSortKeyColumn::kText;
    SizeColumn(col, n);
    for (size_t r = 0; r < n; ++r) {
      String t = byText ? dc->GetFieldDisplayText(int(r), f) : VarToStr(dc->GetFieldValue(int(r), f));
      col.Rank[r] = 1;
      // The upper-cased text itself is the key, so the conversion runs once per record and not
      // once per comparison.
      col.Texts[r] = ci ? UpperCase(t) : std::move(t);
    }
    return true;
  }
  // The variant comparison: typed only when every present value is of one class.
  std::vector<Variant> values(n);
  // One bit for each class met. Null sets none, since it is expressed by the rank and fits any
  // column.
  unsigned classes = 0;
  for (size_t r = 0; r < n; ++r) {
    values[r] = dc->GetFieldValue(int(r), f).Deref();
    TVarClass c = VarClassOf(values[r]);
    if (c == vcOther) return false;
    if (c != vcNull) classes |= 1u << c;
  }
  const unsigned I = 1u << vcInteger, R = 1u << vcReal;
  // Integers, currency and Booleans each fit 64-bit integers as long as they are alone. Without
  // any value the mask is 0, and an integer column whose ranks are all 0 does. Integers mixed with
  // reals go to doubles; other mixtures, such as currency with integers, are left to the field
  // comparison.
  if (classes == I || classes == (1u << vcCurrency) || classes == (1u << vcBoolean) || classes == 0)
    col.Kind = TqcSortKeyColumn::kInt;
  else if ((classes & ~(I | R)) == 0)
    col.Kind = TqcSortKeyColumn::kDouble;
  else if (classes == (1u << vcText))
    col.Kind = TqcSortKeyColumn::kText;
  else
    return false;
  SizeColumn(col, n);
  for (size_t r = 0; r < n; ++r) {
    const Variant& v = values[r];
    if (v.IsNull()) continue;
    col.Rank[r] = 1;
    switch (VarClassOf(v)) {
      // An integer goes into the double vector when the column also holds reals; only the vector
      // of the chosen kind has been sized.
      case vcInteger: if (col.Kind == TqcSortKeyColumn::kInt) col.Ints[r] = v.AsInteger(); else col.Dbls[r] = v.AsDouble(); break;
      case vcReal: {
        double d = v.AsDouble();
        if (d != d) return false;
        col.Dbls[r] = d;
        break;
      }
      case vcCurrency: col.Ints[r] = v.AsCurrency(); break;
      case vcBoolean: col.Ints[r] = v.AsBoolean() ? 1 : 0; break;
      case vcText: col.Texts[r] = v.RawString(); break;
      default: return false;
    }
  }
  return true;
}

// Quicksort that stays inside its range and terminates whatever Compare answers
// (Compare must only answer 0 for an element against itself); it recurses into
// the smaller part, so its depth stays logarithmic.
template <class Cmp>
void RobustSort(std::vector<int>& a, int lo, int hi, const Cmp& cmp) {
  // Longer ranges are split around a pivot; what is left, at most 13 elements, is finished by the
  // insertion sort below.
  while (hi - lo > 12) {
    // The pivot is copied out, because the swaps may move the element it came from.
    int pivot = a[size_t(lo + (hi - lo) / 2)];
    int i = lo, j = hi;
    while (i <= j) {
      while (i <= hi && cmp(a[size_t(i)], pivot) < 0) ++i;
      while (j >= lo && cmp(a[size_t(j)], pivot) > 0) --j;
      // Elements equal to the pivot are swapped too. Both indexes move on after each swap, so the
      // loop ends even if all elements are equal.
      if (i <= j) {
        std::swap(a[size_t(i)], a[size_t(j)]);
        ++i;
        --j;
      }
    }
    // The smaller part is sorted by recursion and the larger one by going round the loop again.
    if (j - lo < hi - i) {
      RobustSort(a, lo, j, cmp);
      lo = i;
    } else {
      RobustSort(a, i, hi, cmp);
      hi = j;
    }
  }
  // The check of j against lo comes before the comparison, so the loop cannot leave the range even
  // when the comparison always answers "greater".
  for (int i = lo + 1; i <= hi; ++i) {
    int x = a[size_t(i)];
    int j = i - 1;
    while (j >= lo && cmp(a[size_t(j)], x) > 0) {
      a[size_t(j + 1)] = a[size_t(j)];
      --j;
    }
    a[size_t(j + 1)] = x;
  }
}
}  // namespace

// ---------------------------------------------------------------- controller info

TqcCustomDataControllerInfo::TqcCustomDataControllerInfo(TqcCustomDataController* ADataController)
    : FDataController(ADataController),
      FDataGroups(std::make_unique<TqcDataGroups>()),
      FExpandingInfos(std::make_unique<TqcDataExpandingInfos>()),
      FGroupingFieldList(std::make_unique<TqcGroupingFieldList>()),
      FSortingFieldList(std::make_unique<TqcSortingFieldList>()) {
  // Each list reports its changes through its callback. A grouping change also counts as a sorting
  // change, because the grouped fields lead the sort order; it raises both flags.
  FSortingFieldList->OnChanged = [this] { SortingChanged(); };
  FGroupingFieldList->OnChanged = [this] {
    SortingChanged();
    Change(dcicGrouping);
  };
  SetSelection(std::make_unique<TqcDataSelection>(this));
}

// Takes over a new selection object and connects it, since the callback belonged to the old one. A
// selection starts empty here; the change is reported only if either object held rows.
void TqcCustomDataControllerInfo::SetSelection(std::unique_ptr<TqcDataSelection> ASelection) {
  bool hadRows = FSelection && FSelection->Count() > 0;
  FSelection = std::move(ASelection);
  FSelection->OnChanged = [this] { Change(dcicSelection); };
  if (hadRows || FSelection->Count() > 0) {
    FSelection->FItems.clear();
    Change(dcicSelection);
  }
}

TqcCustomDataControllerInfo::~TqcCustomDataControllerInfo() = default;

void TqcCustomDataControllerInfo::SortingChanged() {
  // A grouped field is always sorted: by its order in the sorting list, else ascending.
  for (int i = 0; i < FGroupingFieldList->Count(); ++i) {
    // If a grouped field is listed as descending in the sorting list, its groups run in descending
    // order too. Clearing that entry lets the groups return to ascending.
    TqcDataSortOrder o = FSortingFieldList->SortOrderOf(FGroupingFieldList->Items(i).Field);
    FGroupingFieldList->SetSortOrder(i, o == soNone ? soAscending : o);
  }
  Change(dcicSorting);
}

void TqcCustomDataControllerInfo::EndUpdate() {
  // An end without a begin is ignored. The outermost end runs everything the collected flags ask
  // for.
  if (FLockCount <= 0) return;
  if (--FLockCount == 0) Update();
}

// Flags add up. Inside a bracket, and while Update runs, they are only collected; otherwise the
// work is done before this returns.
void TqcCustomDataControllerInfo::Change(uint16_t AFlags) {
  FChanges |= AFlags;
  if (FLockCount == 0) Update();
}

// The grouping entries come first, because DoGroup walks the sorted records and needs equal group
// values side by side. A sorting entry for a grouped field is left out: grouping by A and sorting
// by B, A gives A, B.
void TqcCustomDataControllerInfo::BuildTotalSortingList() {
  FTotalSortingFieldList.clear();
  for (int i = 0; i < FGroupingFieldList->Count(); ++i) FTotalSortingFieldList.push_back(FGroupingFieldList->Items(i));
  for (int i = 0; i < FSortingFieldList->Count(); ++i)
    if (FGroupingFieldList->IndexOf(FSortingFieldList->Items(i).Field) < 0)
      FTotalSortingFieldList.push_back(FSortingFieldList->Items(i));
}

// Compares two records by the first AEntryCount entries of the total order, which lets a search
// look at the outer group levels alone. It returns 0 for records that tie in those entries; the
// record index is not used to separate them as it is in the sort.
int TqcCustomDataControllerInfo::CompareRecords(int ARecordIndex1, int ARecordIndex2, int AEntryCount) {
  if (ARecordIndex1 == ARecordIndex2) return 0;
  int n = std::min(AEntryCount, int(FTotalSortingFieldList.size()));
  // The keys exist only for stored records and only match the data while the sort is valid. An
  // internal record, as a locate uses it, is compared through its field.
  bool keysUsable = FKeys && FSortedValid && ARecordIndex1 >= 0 && ARecordIndex2 >= 0;
  for (int e = 0; e < n; ++e) {
    const TqcDataSortingFieldInfo& entry = FTotalSortingFieldList[size_t(e)];
    int c;
    if (keysUsable && size_t(e) < FKeys->Columns.size() && FKeys->Columns[size_t(e)].Kind != TqcSortKeyColumn::kGeneric)
      c = FKeys->Columns[size_t(e)].Compare(ARecordIndex1, ARecordIndex2);
    else
      c = FDataController->CompareByField(ARecordIndex1, ARecordIndex2, entry.Field);
    if (entry.SortOrder == soDescending) c = -c;
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

namespace {
// A value pass of the provider for a scope, exceptions included.
struct TqcValuePass {
  // A null provider is accepted and makes the pass empty.
  explicit TqcValuePass(TqcCustomDataProvider* AProvider) : Provider(AProvider) {
    if (Provider) Provider->BeginValuePass();
  }
  ~TqcValuePass() {
    if (Provider) Provider->EndValuePass();
  }
  // A copy would end the same pass twice, so copying is ruled out.
  TqcValuePass(const TqcValuePass&) = delete;
  TqcValuePass& operator=(const TqcValuePass&) = delete;
  TqcCustomDataProvider* Provider;
};
}  // namespace

// Computes the order of all records, before any filter. It builds a key column per sorting entry,
// then sorts either by packed 64-bit keys or, if an entry has no typed keys, by the full
// comparison.
void TqcCustomDataControllerInfo::DoSort() {
  TqcValuePass pass(FDataController->Provider());
  int n = FDataController->GetRecordCount();
  FKeys = std::make_unique<TqcSortKeys>();
  // Set before the sort has run; if a comparison raises, Update clears it again in its handler.
  FSortedValid = true;
  FSortedCount = n;
  // In grid mode the provider's data comes in its own order. Records in their
  // own order need no list of them: a large list binds without a pass over it.
  FSortedInRecordOrder = FTotalSortingFieldList.empty() || n < 2 || FDataController->IsGridMode();
  if (FSortedInRecordOrder) {
    // Swapping with an empty vector also gives the memory back, which clear alone would not do.
    std::vector<int>().swap(FSortedAll);
    return;
  }
  FSortedAll.resize(size_t(n));
  for (int i = 0; i < n; ++i) FSortedAll[size_t(i)] = i;
  TqcCustomDataController* dc = FDataController;
  for (const TqcDataSortingFieldInfo& e : FTotalSortingFieldList) {
    FKeys->Columns.emplace_back();
    TqcSortKeyColumn& col = FKeys->Columns.back();
    bool typed = false;
    // A compare event may order records in any way, so with one assigned no column is typed.
    if (!dc->OnCompare) typed = dc->NeedValueCompare(e.Field) ? BuildValueColumn(dc, e.Field, col) : BuildRawColumn(dc, e.Field, col);
    if (!typed) {
      // A builder that gave up may have left half a column; it is replaced by a generic one so
      // that nobody reads it.
      col = TqcSortKeyColumn();
      FKeys->AllTyped = false;
    }
  }
  const size_t entries = FTotalSortingFieldList.size();
  // The full comparison, beginning at a chosen entry so that entries already known to be equal are
  // skipped. Ties end with the smaller record index first, so no two different records compare
  // equal and the result does not depend on the sort algorithm.
  auto cmpFrom = [this, entries](size_t start, int a, int b) {
    if (a == b) return 0;
    for (size_t e = start; e < entries; ++e) {
      const TqcSortKeyColumn& col = FKeys->Columns[e];
      int c = col.Kind != TqcSortKeyColumn::kGeneric
                  ? col.Compare(a, b)
                  : FDataController->CompareByField(a, b, FTotalSortingFieldList[e].Field);
      if (c != 0) return FTotalSortingFieldList[e].SortOrder == soDescending ? (c < 0 ? 1 : -1) : (c < 0 ? -1 : 1);
    }
    return a < b ? -1 : 1;
  };
  auto cmp = [&cmpFrom](int a, int b) { return cmpFrom(0, a, b); };
  // A compare event or locale order need not be consistent, and std::sort requires that of its
  // predicate. RobustSort does not, so it is used as soon as one column is generic.
  if (!FKeys->AllTyped) {
    RobustSort(FSortedAll, 0, n - 1, cmp);
    return;
  }
  // Records are sorted by 64-bit keys that order like the first two entries;
  // equal keys are settled by the full comparison (from the first entry whose
  // key is not exact), so most comparisons read one or two words.
  struct TEntry {
    uint64_t K0, K1;
    int Record;
  };
  std::vector<TEntry> keyed(static_cast<size_t>(n));
  bool exact[2] = {true, true};
  for (size_t e = 0; e < 2; ++e) {
    if (e >= entries) continue;
    const TqcSortKeyColumn& col = FKeys->Columns[e];
    // Inverting all bits reverses the order of the keys, which turns an ascending key into a
    // descending one without a second kind of comparison.
    bool descending = FTotalSortingFieldList[e].SortOrder == soDescending;
    for (int r = 0; r < n; ++r) {
      bool isExact = true;
      uint64_t k = col.OrderKey(r, isExact);
      // A single inexact key makes the entry inexact for all records, as any two of them may meet
      // in a comparison.
      exact[e] = exact[e] && isExact;
      (e == 0 ? keyed[size_t(r)].K0 : keyed[size_t(r)].K1) = descending ? ~k : k;
      keyed[size_t(r)].Record = r;
    }
  }
  // With one entry K1 stays 0 for every record. Marking it inexact makes the comparison go on at
  // entry 1, where no entry is left and the record index decides.
  if (entries < 2) exact[1] = false;
  // Different keys settle the order at once. Equal but inexact first keys, such as those of
  // "abcdefgh" and "abcdefgz", need the whole comparison from entry 0; K1 is looked at only when
  // K0 is known to be exact.
  auto less = [&cmpFrom, &exact](const TEntry& a, const TEntry& b) {
    if (a.K0 != b.K0) return a.K0 < b.K0;
    if (!exact[0]) return cmpFrom(0, a.Record, b.Record) < 0;
    if (a.K1 != b.K1) return a.K1 < b.K1;
    return cmpFrom(exact[1] ? 2 : 1, a.Record, b.Record) < 0;
  };
  // Data often comes in the order asked for already (a list its source sorted):
  // one pass finds that, and the records keep their order (ties are settled by
  // the record's index, so no other order would be right).
  if (std::is_sorted(keyed.begin(), keyed.end(), less)) return;
  std::sort(keyed.begin(), keyed.end(), less);
  for (int i = 0; i < n; ++i) FSortedAll[size_t(i)] = keyed[size_t(i)].Record;
}

// Fills FRecordList with the records that pass, in sorted order. It runs after DoSort and applies
// the incremental text first, then the criteria; both have to pass.
void TqcCustomDataControllerInfo::DoFilter() {
  TqcValuePass valuePass(FDataController->Provider());
  TqcCustomDataController* dc = FDataController;
  TqcDataFilterCriteria* filter = dc->Filter();
  bool criteria = filter && filter->IsFiltering();
  TqcCustomDataField* incField = dc->FIncrementalFilterField;
  bool incremental = incField && !dc->FIncrementalFilterText.empty();
  String incText = incremental ? qcAnsiUpperCase(dc->FIncrementalFilterText) : String();
  // The record being edited stays in the list whatever its values are, so it does not vanish while
  // it is edited. An inserted record has a negative index that matches no record here.
  int editing = dc->Provider()->IsEditing() ? dc->Provider()->EditingRecordIndex() : -1;
  size_t before = FRecordList.size();
  if (!criteria && !incremental) {
    // Nothing filters: every record stays, in sorted order.
    if (FSortedInRecordOrder) {
      // Without a sorted list the records are numbered in their own order: 0, 1, 2 and so on up to
      // the sorted count.
      FRecordList.resize(size_t(FSortedCount));
      std::iota(FRecordList.begin(), FRecordList.end(), 0);
    } else {
      FRecordList.assign(FSortedAll.begin(), FSortedAll.end());
    }
    // A different number of shown records drops the selection directly; with an equal number the
    // selected rows are worked out again later in Update.
    if (FRecordList.size() != before) FSelection->ClearAll();
    return;
  }
  // DoSort omits the list when the records keep their own order. The loop below needs one to walk,
  // so it is made here and the shortcut is marked as no longer in use.
  if (FSortedInRecordOrder) {
    FSortedAll.resize(size_t(FSortedCount));
    std::iota(FSortedAll.begin(), FSortedAll.end(), 0);
    FSortedInRecordOrder = false;
  }
  FRecordList.clear();
  FRecordList.reserve(FSortedAll.size());
  // The criteria prepare their values once per pass; the destructor ends the pass even when a
  // comparison raises.
  struct TPass {
    TqcDataFilterCriteria* F;
    explicit TPass(TqcDataFilterCriteria* f) : F(f) {
      if (F) F->BeginFilterPass();
    }
    ~TPass() {
      if (F) F->EndFilterPass();
    }
  } pass(criteria ? filter : nullptr);
  for (int r : FSortedAll) {
    bool keep = true;
    if (r != editing) {
      if (incremental) {
        // The shown text has to begin with the typed one, both upper-cased. A text shorter than
        // the typed one compares unequal and fails.
        String t = qcAnsiUpperCase(dc->GetFieldDisplayText(r, incField));
        keep = t.compare(0, incText.size(), incText) == 0;
      }
      if (keep && criteria) keep = filter->PassesRecord(r);
    }
    if (keep) FRecordList.push_back(r);
  }
  if (FRecordList.size() != before) FSelection->ClearAll();
}

// Builds the group tree in one walk over the filtered list. At each position it finds the
// outermost level whose value differs from the previous record and opens new groups from there
// inwards. Groups are stored parent first, then their children, an order AssignRows and
// ChangeExpanding depend on.
void TqcCustomDataControllerInfo::DoGroup() {
  TqcValuePass pass(FDataController->Provider());
  FDataGroups->Clear();
  FGroupedFields.clear();
  int levels = FGroupingFieldList->Count();
  if (levels == 0) return;
  // The fields are remembered as the groups were built with them; SaveExpanding compares them with
  // the current grouping later.
  for (int l = 0; l < levels; ++l) FGroupedFields.push_back(FGroupingFieldList->Items(l).Field);
  auto& groups = FDataGroups->FItems;
  FDataGroups->FLevelCount = levels;
  // For each level the index of the group that is open now. Indexes are kept, not references,
  // because the vector grows while it is filled.
  std::vector<int> open(size_t(levels), -1);
  int count = int(FRecordList.size());
  for (int p = 0; p < count; ++p) {
    int k = 0;
    if (p > 0) {
      int a = FRecordList[size_t(p - 1)], b = FRecordList[size_t(p)];
      // With two levels and records (A,1), (A,1), (A,2), (B,2): the second record finds no
      // difference and k stays 2; the third differs at level 1 and opens A/2; the fourth differs
      // at level 0 and opens B and a new B/2, although the inner value is the same.
      k = levels;
      for (int e = 0; e < levels; ++e) {
        // The first entries of the total sorting list are the grouping entries, so level and entry
        // index agree.
        TqcCustomDataField* f = FTotalSortingFieldList[size_t(e)].Field;
        int c = FKeys && size_t(e) < FKeys->Columns.size() && FKeys->Columns[size_t(e)].Kind != TqcSortKeyColumn::kGeneric
                    ? FKeys->Columns[size_t(e)].Compare(a, b)
                    : FDataController->CompareByField(a, b, f);
        if (c != 0) {
          k = e;
          break;
        }
      }
      if (k == levels) continue;
    }
    for (int l = k; l < levels; ++l) {
      // A group is closed at the position before the one that starts its successor on the same
      // level.
      if (open[size_t(l)] >= 0) groups[size_t(open[size_t(l)])].LastRecordListIndex = p - 1;
      TqcDataGroupInfo g;
      g.Level = l;
      g.FirstRecordListIndex = p;
      g.LastRecordListIndex = p;
      // The parent has been opened just before or is still open from an earlier record, as the
      // levels are walked from the outside in.
      g.Parent = l > 0 ? open[size_t(l - 1)] : -1;
      groups.push_back(g);
      open[size_t(l)] = int(groups.size()) - 1;
      if (l == levels - 1) FDataGroups->FInnermost.push_back(open[size_t(l)]);
    }
  }
  // The groups still open at the end reach to the last record. With no records nothing was opened
  // and nothing is closed.
  for (int l = 0; l < levels; ++l)
    if (open[size_t(l)] >= 0) groups[size_t(open[size_t(l)])].LastRecordListIndex = count - 1;
}

// Numbers the visible rows. It has to run again whenever an Expanded state or the groups change,
// since row lookups use the numbers and the visible list made here.
void TqcCustomDataControllerInfo::AssignRows() {
  auto& groups = FDataGroups->FItems;
  FDataGroups->FVisible.clear();
  if (FDataGroups->LevelCount() == 0) {
    // Without grouping a row number is simply a position in the filtered list.
    FRowCount = int(FRecordList.size());
    return;
  }
  int innermost = FDataGroups->LevelCount() - 1;
  int row = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    TqcDataGroupInfo& g = groups[i];
    // Parents stand before their children, so the parent's row number is already settled here. A
    // hidden or collapsed parent hides the group, and its own children in turn.
    bool visible = g.Parent < 0 || (groups[size_t(g.Parent)].RowIndex >= 0 && groups[size_t(g.Parent)].Expanded);
    if (!visible) {
      g.RowIndex = -1;
      continue;
    }
    g.RowIndex = row++;
    FDataGroups->FVisible.push_back(int(i));
    // An expanded innermost group reserves a row for each of its records. Example: A expanded at
    // row 0, A/1 expanded with two records at row 1, its records at 2 and 3, A/2 collapsed at 4, B
    // collapsed at 5: six rows.
    if (g.Expanded && g.Level == innermost) row += g.LastRecordListIndex - g.FirstRecordListIndex + 1;
  }
  FRowCount = row;
}

// Builds the reverse of FRecordList, from record index to position. It must follow each new filter
// result, since focus, selection and group lookups all start from it.
void TqcCustomDataControllerInfo::RebuildRecordPositions() {
  size_t n = size_t(std::max(FDataController->GetRecordCount(), 0));
  FRecordListInRecordOrder = FRecordList.size() == n;
  for (size_t p = 0; FRecordListInRecordOrder && p < n; ++p) FRecordListInRecordOrder = FRecordList[p] == int(p);
  // When each record stands at its own index the table would say nothing new, so it is released
  // and RecordListIndexOf answers from the index.
  if (FRecordListInRecordOrder) {
    std::vector<int>().swap(FRecordPos);
    return;
  }
  // Records the filter left out keep -1. For the list 3, 0, 2 over four records the table is 1,
  // -1, 2, 0.
  FRecordPos.assign(n, -1);
  for (size_t p = 0; p < FRecordList.size(); ++p) {
    int r = FRecordList[p];
    if (r >= 0 && size_t(r) < FRecordPos.size()) FRecordPos[size_t(r)] = int(p);
  }
}

// Returns the position in the filtered list, or -1 for a record that is filtered out, internal or
// out of range.
int TqcCustomDataControllerInfo::RecordListIndexOf(int ARecordIndex) const {
  if (FRecordListInRecordOrder) return ARecordIndex >= 0 && size_t(ARecordIndex) < FRecordList.size() ? ARecordIndex : -1;
  if (ARecordIndex < 0 || size_t(ARecordIndex) >= FRecordPos.size()) return -1;
  return FRecordPos[size_t(ARecordIndex)];
}

int TqcCustomDataControllerInfo::GetRowCount() const { return FRowCount; }

// Describes a row: a group row by its group, level and first record, a record row by its record.
// GroupIndex stays negative for record rows, which callers test to tell the two apart.
TqcRowInfo TqcCustomDataControllerInfo::GetRowInfo(int ARowIndex) const {
  if (ARowIndex < 0 || ARowIndex >= FRowCount) RaiseDC(sqcRowIndexError);
  TqcRowInfo ri;
  if (FDataGroups->LevelCount() == 0) {
    ri.RecordIndex = FRecordList[size_t(ARowIndex)];
    return ri;
  }
  // The nearest visible group at or above the row is either the row itself or the innermost
  // expanded group whose records it is among.
  int gi = FDataGroups->VisibleAtOrBefore(ARowIndex);
  const TqcDataGroupInfo& g = FDataGroups->Items(gi);
  if (g.RowIndex == ARowIndex) {
    ri.Expanded = g.Expanded;
    ri.Level = g.Level;
    ri.RecordIndex = FRecordList[size_t(g.FirstRecordListIndex)];
    ri.GroupIndex = gi;
    return ri;
  }
  ri.Level = FDataGroups->LevelCount();
  // The rows after the group row are its records in list order. With the group at row 1 starting
  // at position 0, row 3 is position 0 + (3 - 1 - 1) = 1, the group's second record.
  ri.RecordIndex = FRecordList[size_t(g.FirstRecordListIndex + (ARowIndex - g.RowIndex - 1))];
  return ri;
}

// Gives -1 for a record that is filtered out, and for one inside a collapsed group unless
// AMakeVisible asks to open the groups around it.
int TqcCustomDataControllerInfo::GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible) {
  int pos = RecordListIndexOf(ARecordIndex);
  if (pos < 0) return -1;
  if (FDataGroups->LevelCount() == 0) return pos;
  int gi = FDataGroups->InnermostByRecordListIndex(pos);
  if (gi < 0) return -1;
  const TqcDataGroupInfo* g = &FDataGroups->Items(gi);
  if (g->RowIndex < 0 || !g->Expanded) {
    if (!AMakeVisible) return -1;
    // Each group up to the outermost is opened, because one collapsed parent would still hide the
    // record.
    for (int i = gi; i >= 0; i = FDataGroups->Items(i).Parent) FDataGroups->Items(i).Expanded = true;
    // The rows are numbered at once, not left to Update, since the row number is returned now even
    // inside an update bracket. The flag makes the change known later, and the group is read again
    // after it because Change may run Update.
    AssignRows();
    Change(dcicExpanding);
    g = &FDataGroups->Items(gi);
  }
  return g->RowIndex + 1 + (pos - g->FirstRecordListIndex);
}

// Climbs from the innermost group of the record to the wanted level. The result is -1 when that
// group is itself hidden under a collapsed one, as hidden groups have no row.
int TqcCustomDataControllerInfo::GetGroupRowIndexByRecordIndex(int ARecordIndex, int ALevel) {
  int pos = RecordListIndexOf(ARecordIndex);
  if (pos < 0 || FDataGroups->LevelCount() == 0) return -1;
  int gi = FDataGroups->InnermostByRecordListIndex(pos);
  while (gi >= 0 && FDataGroups->Items(gi).Level > ALevel) gi = FDataGroups->Items(gi).Parent;
  return gi >= 0 ? FDataGroups->Items(gi).RowIndex : -1;
}

// Record rows are ignored. The recursive form also sets the groups below, and a change is raised
// only if some state really differs, so repeating the call costs no update.
void TqcCustomDataControllerInfo::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  TqcRowInfo ri = GetRowInfo(ARowIndex);
  if (ri.GroupIndex < 0) return;
  auto& groups = FDataGroups->FItems;
  bool changed = groups[size_t(ri.GroupIndex)].Expanded != AExpanded;
  groups[size_t(ri.GroupIndex)].Expanded = AExpanded;
  if (ARecursive) {
    const TqcDataGroupInfo& g = groups[size_t(ri.GroupIndex)];
    // The descendants follow their group directly and have deeper levels, so the first group of
    // the same or an outer level ends the walk.
    for (size_t i = size_t(ri.GroupIndex) + 1; i < groups.size() && groups[i].Level > g.Level; ++i) {
      changed = changed || groups[i].Expanded != AExpanded;
      groups[i].Expanded = AExpanded;
    }
  }
  if (changed) Change(dcicExpanding);
}

void TqcCustomDataControllerInfo::FullExpand(bool AExpanded) {
  // Inside a bracket the groups may still be rebuilt: the state then applies to them.
  if (FLockCount > 0) FPendingFullExpand = AExpanded ? 1 : 0;
  // FPendingFullExpand has three states: -1 for none, 0 for collapse and 1 for expand. Update
  // applies it after the saved expansion was restored, so it overrides that. The groups that exist
  // now are set as well.
  bool changed = false;
  for (auto& g : FDataGroups->FItems) {
    changed = changed || g.Expanded != AExpanded;
    g.Expanded = AExpanded;
  }
  if (changed) Change(dcicExpanding);
}

// A negative row clears the focus. Besides the row its record and level are noted, because after a
// rebuild RestoreFocus finds the row again by these two and not by its number.
void TqcCustomDataControllerInfo::SetFocusedRowIndex(int ARowIndex) {
  TqcDataFocusingInfo fi;
  if (ARowIndex >= 0) {
    TqcRowInfo ri = GetRowInfo(ARowIndex);
    fi.RowIndex = ARowIndex;
    fi.RecordIndex = ri.RecordIndex;
    fi.Level = ri.Level;
  }
  if (fi == FFocusingInfo) return;
  FFocusingInfo = fi;
  Change(dcicFocusedRow);
}

bool TqcCustomDataControllerInfo::IsRowSelected(int ARowIndex) const {
  int pos;
  return FSelection->FindByRowIndex(ARowIndex, pos);
}

// GetRowInfo raises for a row that does not exist. Selecting asks CanSelectRow first, deselecting
// does not; a call that would change nothing raises no change.
void TqcCustomDataControllerInfo::ChangeRowSelection(int ARowIndex, bool ASelection) {
  TqcRowInfo ri = GetRowInfo(ARowIndex);
  int pos;
  bool listed = FSelection->FindByRowIndex(ARowIndex, pos);
  if (ASelection && !listed) {
    if (!FDataController->CanSelectRow(ARowIndex)) return;
    // A group row is stored with level -1 and its group index in the place of the record index.
    // RecalcSelection and SaveExpanding tell the two kinds apart by that level.
    if (ri.GroupIndex >= 0)
      FSelection->Add(pos, ARowIndex, -1, ri.GroupIndex);
    else
      FSelection->Add(pos, ARowIndex, ri.Level, ri.RecordIndex);
  } else if (!ASelection && listed) {
    FSelection->Delete(pos);
  }
}

// The entries are sorted by row, so rows beyond the end can only be at the back. The list is cut
// without the change callback, as Update calls this while it is at work.
void TqcCustomDataControllerInfo::CheckSelection() {
  if (FRowCount == 0) {
    FSelection->FItems.clear();
    return;
  }
  auto& items = FSelection->FItems;
  while (!items.empty() && items.back().RowIndex >= FRowCount) items.pop_back();
}

// Renumbers the selection after rows moved: entries are followed by group or record, and those
// whose row is gone or hidden in a collapsed group are dropped. The result is sorted again, which
// FindByRowIndex requires.
void TqcCustomDataControllerInfo::RecalcSelection() {
  auto& items = FSelection->FItems;
  std::vector<TqcDataSelectionInfo> kept;
  for (TqcDataSelectionInfo e : items) {
    if (e.Level == -1) {
      if (e.RecordIndex < 0 || e.RecordIndex >= FDataGroups->Count()) continue;
      // Group indexes are valid here only if the groups were not rebuilt; Update takes the group
      // entries out before it regroups.
      e.RowIndex = FDataGroups->Items(e.RecordIndex).RowIndex;
    } else {
      e.RowIndex = GetRowIndexByRecordIndex(e.RecordIndex, false);
    }
    if (e.RowIndex >= 0) kept.push_back(e);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.RowIndex < b.RowIndex; });
  kept.erase(std::unique(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.RowIndex == b.RowIndex; }),
             kept.end());
  bool changed = kept.size() != items.size();
  for (size_t i = 0; !changed && i < kept.size(); ++i)
    changed = kept[i].RowIndex != items[i].RowIndex || kept[i].RecordIndex != items[i].RecordIndex;
  items = std::move(kept);
  if (FSelection->FAnchorRowIndex >= FRowCount) FSelection->FAnchorRowIndex = -1;
  // The flag is added directly, not through Change; Update gathers it after this step and reports
  // it without another round.
  if (changed) FChanges |= dcicSelection;
}

// Notes which groups are expanded or selected, by their grouping values, because group indexes and
// positions mean nothing after a rebuild.
void TqcCustomDataControllerInfo::SaveExpanding() {
  FExpandingInfos->Clear();
  if (FDataGroups->LevelCount() == 0) return;
  // Only levels whose fields are still grouped the same way can be found again.
  size_t same = 0;
  // Compares the fields the groups were built with to the current grouping and keeps the common
  // outer part. Built by A, B and now grouped by A, C, only level 0 is saved.
  while (same < FGroupedFields.size() && int(same) < FGroupingFieldList->Count() &&
         FGroupedFields[same] == FGroupingFieldList->Items(int(same)).Field)
    ++same;
  if (same == 0) return;
  std::vector<bool> selected(size_t(FDataGroups->Count()), false);
  for (const auto& e : FSelection->FItems)
    if (e.Level == -1 && e.RecordIndex >= 0 && e.RecordIndex < FDataGroups->Count()) selected[size_t(e.RecordIndex)] = true;
  for (int i = 0; i < FDataGroups->Count(); ++i) {
    const TqcDataGroupInfo& g = FDataGroups->Items(i);
    // Bit 1 stands for expanded, bit 2 for selected. A group with neither is skipped, since
    // collapsed and unselected is what a rebuilt group starts from.
    uint8_t flags = uint8_t((g.Expanded ? 1 : 0) | (selected[size_t(i)] ? 2 : 0));
    if (!flags || size_t(g.Level) >= same) continue;
    int r = FRecordList[size_t(g.FirstRecordListIndex)];
    // The list may be older than the storage, and a first record that no longer exists cannot
    // supply values.
    if (r >= FDataController->GetRecordCount()) continue;
    TqcDataExpandingInfo info{g.Level, {}, flags};
    // A group is identified by the values of all levels down to its own, since the same inner
    // value may occur under several outer groups. They are read from its first record.
    for (int l = 0; l <= g.Level; ++l) info.Values.push_back(FDataController->GetFieldValue(r, FGroupedFields[size_t(l)]));
    FExpandingInfos->Items.push_back(std::move(info));
  }
  FExpandingInfos->Fields.assign(FGroupedFields.begin(), FGroupedFields.begin() + std::ptrdiff_t(same));
}

// Called before records are deleted or the storage is cleared, while the group values can still be
// read. The flag keeps a later call, and Update, from overwriting what was saved with a worse
// state; Update takes the flag back once it has used it.
void TqcCustomDataControllerInfo::SaveExpandingBeforeChange() {
  if (FExpandingSaved || !FDataController->HasOption(dcoSaveExpanding) || FDataGroups->Count() == 0) return;
  SaveExpanding();
  FExpandingSaved = true;
}

// Finds the saved groups among the new ones by value and sets their state. It needs the new
// groups, positions and sort order, so it runs after DoGroup.
void TqcCustomDataControllerInfo::RestoreExpanding() {
  if (FExpandingInfos->Items.empty() || FDataGroups->LevelCount() == 0) {
    FExpandingInfos->Clear();
    return;
  }
  // Holds the saved values in an internal record, so they can be compared with real records like
  // any other. The same record is refilled for each group and deleted when the object goes.
  TqcDataControllerGroupLocateObject locate(FDataController);
  std::vector<int> selectedGroups;
  for (const TqcDataExpandingInfo& info : FExpandingInfos->Items) {
    // The grouping may have fewer levels now; states of deeper levels have nothing to apply to.
    if (info.Level >= FDataGroups->LevelCount()) continue;
    TqcValueDefUnboundReader reader;
    for (int l = 0; l <= info.Level; ++l) {
      TqcCustomDataField* f = FGroupingFieldList->Items(l).Field;
      if (f->ValueDef()) reader.SetValue(f->ValueDef(), info.Values[size_t(l)]);
    }
    locate.ReadData(reader);
    locate.SetLevel(info.Level);
    // Gives the first record in the list with these values, or -1 if no shown record has them any
    // more. The group is reached from its position, climbing up to the saved level.
    int r = locate.FindRecordIndex();
    int pos = RecordListIndexOf(r);
    if (pos < 0) continue;
    int gi = FDataGroups->InnermostByRecordListIndex(pos);
    while (gi >= 0 && FDataGroups->Items(gi).Level > info.Level) gi = FDataGroups->Items(gi).Parent;
    if (gi < 0) continue;
    if (info.Flags & 1) FDataGroups->Items(gi).Expanded = true;
    if (info.Flags & 2) selectedGroups.push_back(gi);
  }
  FExpandingInfos->Clear();
  // Expanding changed the row numbers, and the selected groups below need the new ones. This is
  // why they were collected in the loop and are added only now.
  AssignRows();
  for (int gi : selectedGroups) {
    int row = FDataGroups->Items(gi).RowIndex;
    int pos;
    // A group hidden in a collapsed one has row -1 and cannot be selected. The entry is put in at
    // its sorted place, without the change callback.
    if (row >= 0 && !FSelection->FindByRowIndex(row, pos)) FSelection->FItems.insert(FSelection->FItems.begin() + pos, {-1, gi, row});
  }
}

// Follows the focused record to its new row. If it is no longer shown the focus is cleared; if it
// sits in a collapsed group the focus goes to the nearest visible group row around it.
void TqcCustomDataControllerInfo::RestoreFocus() {
  TqcDataFocusingInfo fi = FFocusingInfo;
  TqcDataFocusingInfo nf;
  int r = fi.RecordIndex;
  int pos = RecordListIndexOf(r);
  if (r >= 0 && pos >= 0) {
    nf.RecordIndex = r;
    if (FDataGroups->LevelCount() == 0) {
      nf.RowIndex = pos;
      nf.Level = 0;
    } else {
      int gi = FDataGroups->InnermostByRecordListIndex(pos);
      // A level below the number of grouping levels means that a group row had the focus; then the
      // group at the same level is sought, not the record's own row.
      bool groupRow = fi.RowIndex >= 0 && fi.Level < FDataGroups->LevelCount();
      if (groupRow) {
        while (gi >= 0 && FDataGroups->Items(gi).Level > fi.Level) gi = FDataGroups->Items(gi).Parent;
      } else if (gi >= 0 && FDataGroups->Items(gi).RowIndex >= 0 && FDataGroups->Items(gi).Expanded) {
        const TqcDataGroupInfo& g = FDataGroups->Items(gi);
        nf.RowIndex = g.RowIndex + 1 + (pos - g.FirstRecordListIndex);
        nf.Level = FDataGroups->LevelCount();
        // The value -2 marks that the record's own row was found, so the search for a visible
        // group is skipped.
        gi = -2;
      }
      if (gi != -2) {
        // The nearest visible group row that holds the record.
        while (gi >= 0 && FDataGroups->Items(gi).RowIndex < 0) gi = FDataGroups->Items(gi).Parent;
        if (gi >= 0) {
          const TqcDataGroupInfo& g = FDataGroups->Items(gi);
          nf.RowIndex = g.RowIndex;
          nf.Level = g.Level;
          // A group row stands for its first record, so the focused record may change even though
          // the same group keeps the focus.
          nf.RecordIndex = FRecordList[size_t(g.FirstRecordListIndex)];
        } else {
          nf = TqcDataFocusingInfo();
        }
      }
    }
  }
  if (!(nf == FFocusingInfo)) {
    FFocusingInfo = nf;
    FChanges |= dcicFocusedRow;
  }
}

// Removes a field from sorting, grouping and the built groups before it is deleted. All of it
// happens inside one bracket, so no step runs while some list still names the field.
void TqcCustomDataControllerInfo::RemoveField(TqcCustomDataField* AField) {
  BeginUpdate();
  FSortingFieldList->Remove(AField);
  FGroupingFieldList->Remove(AField);
  for (auto& f : FGroupedFields)
    if (f == AField) {
      // The groups were built with it: they are rebuilt without saving.
      FGroupedFields.clear();
      // Update would save the expansion by reading values through the removed field. Without
      // groups SaveExpanding returns early, so the expansion is lost here on purpose of this
      // order.
      FDataGroups->Clear();
      FChanges |= dcicGrouping;
      break;
    }
  for (auto& e : FTotalSortingFieldList)
    if (e.Field == AField) {
      // The key columns stand in the order of the total list; without this entry they would be
      // matched to the wrong fields.
      FSortedValid = false;
      FKeys.reset();
      FChanges |= dcicSorting;
      break;
    }
  // Rebuilt at once and not left to Update, as the list still holds the pointer to the field.
  BuildTotalSortingList();
  EndUpdate();
}

// Works off the collected flags until none are left, then reports all of them together. Each step
// depends on the one before: sort, filter, positions, groups, rows, expansion, selection, focus
// and last the summaries.
void TqcCustomDataControllerInfo::Update() {
  if (FLockCount > 0 || FChanges == 0) return;
  BeginUpdate();  // changes made while updating are collected, not recursed into
  uint16_t ch = 0;
  try {
    while (FChanges) {
      // ch gathers the flags of all rounds for the final report, while step holds those of this
      // round. FChanges is emptied before the work, so that changes made by the steps start
      // another round.
      ch |= FChanges;
      uint16_t step = FChanges;
      FChanges = 0;
      bool records = step & (dcicLoad | dcicFilter);
      bool sorting = step & (dcicSorting | dcicGrouping | dcicLoad);
      bool regroup = records || sorting;
      // The expansion is saved from the old groups, which is only possible before anything below
      // replaces them. If it was saved before the data changed, that earlier state is kept.
      if (regroup && FDataController->HasOption(dcoSaveExpanding) && !FExpandingSaved) SaveExpanding();
      FExpandingSaved = false;
      if (step & dcicLoad) FSortedValid = false;
      if (step & (dcicSorting | dcicGrouping)) {
        BuildTotalSortingList();
        FSortedValid = false;
      }
      // A change of the filter alone keeps a valid sort and only filters again. Loading, sorting
      // and grouping clear FSortedValid above and so force a new sort.
      if (!FSortedValid && (records || sorting)) DoSort();
      if (records || sorting) {
        DoFilter();
        RebuildRecordPositions();
      }
      if (regroup) {
        // Selected group rows name groups by index: those groups are gone (the
        // saved expansion brings them back by value).
        auto& sel = FSelection->FItems;
        size_t before = sel.size();
        sel.erase(std::remove_if(sel.begin(), sel.end(), [](const TqcDataSelectionInfo& e) { return e.Level == -1; }),
                  sel.end());
        if (sel.size() != before) FChanges |= dcicSelection;
        DoGroup();
        AssignRows();
        RestoreExpanding();
      }
      // Applied after the restored expansion so that a full expand or collapse has the last word,
      // then the rows are numbered again.
      if (FPendingFullExpand >= 0) {
        for (auto& g : FDataGroups->FItems) g.Expanded = FPendingFullExpand == 1;
        FPendingFullExpand = -1;
        step |= dcicExpanding;
        AssignRows();
      } else if (!regroup && (step & dcicExpanding)) {
        AssignRows();
      }
      // The row numbers are final here. The selection is renumbered first, then the focus, and
      // rows beyond the end are cut off at last.
      if (regroup || (step & dcicExpanding)) {
        RecalcSelection();
        RestoreFocus();
        CheckSelection();
      }
      // With soSelectedRecords the footer depends on which rows are selected, and in single
      // selection the focused row is the selected one, so these changes call for new sums too.
      bool bySelection = (FDataController->Summary()->Options() & qcSummaryOptionBit(soSelectedRecords)) &&
                         (step & (dcicSelection | dcicFocusedRow | dcicExpanding));
      // Comes after the grouping because the group summaries walk each group's positions.
      if (regroup || (step & dcicSummary) || bySelection) FDataController->Summary()->Recalculate();
      // Flags raised by the steps above are reported, not acted on again.
      const uint16_t handled = dcicSelection | dcicFocusedRow | dcicExpanding;
      ch |= FChanges & handled;
      FChanges &= uint16_t(~handled);
    }
  } catch (...) {
    // A failed compare or filter leaves no rows rather than rows that may name
    // records that are gone; the next change computes them again.
    --FLockCount;
    FChanges = 0;
    FSortedValid = false;
    FKeys.reset();
    FRecordList.clear();
    FDataGroups->Clear();
    FGroupedFields.clear();
    FSelection->FItems.clear();
    FRowCount = 0;
    RebuildRecordPositions();
    FFocusingInfo = TqcDataFocusingInfo();
    throw;
  }
  // Released before the report, because InfoChanged sends nothing while the lock is held. With the
  // lock gone the handlers may make changes of their own, which start a new Update.
  --FLockCount;
  FDataController->InfoChanged(ch);
}

// ---------------------------------------------------------------- filter criteria

TqcCustomDataController* TqcDataFilterCriteriaItem::DataController() const {
  auto* c = dynamic_cast<TqcDataFilterCriteria*>(GetCriteria());
  return c ? c->DataController() : nullptr;
}

TObject* TqcDataFilterCriteriaItem::GetItem() const { return Field() ? Field()->Item() : nullptr; }

// The opaque pointer is the address of a record index; PassesRecord and EvaluateNode pass it in
// that form. Without a field or controller the value is Null.
Variant TqcDataFilterCriteriaItem::GetDataValue(void* AData) {
  TqcCustomDataController* dc = DataController();
  if (!Field() || !dc) return Variant::Null();
  return dc->GetFilterValue(*static_cast<int*>(AData), Field());
}

String TqcDataFilterCriteriaItem::GetFieldCaption() {
  TqcCustomDataController* dc = DataController();
  return dc && GetItem() ? dc->GetFilterItemFieldCaption(GetItem()) : String();
}

String TqcDataFilterCriteriaItem::GetFieldName() {
  TqcCustomDataController* dc = DataController();
  return dc && GetItem() ? dc->GetFilterItemFieldName(GetItem()) : String();
}

const TClassInfo& TqcDataFilterCriteria::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDataFilterCriteria> p;
    p.Bool("Active", &TqcDataFilterCriteria::Active, &TqcDataFilterCriteria::SetActive, 0);
    return p.Build("TqcDataFilterCriteria", &TqcFilterCriteria::StaticClassInfo());
  }();
  return info;
}

TqcDataFilterCriteria::TqcDataFilterCriteria(TqcCustomDataController* ADataController)
    : FDataController(ADataController) {}

// Changed returns at once while this flag is set.
TqcDataFilterCriteria::~TqcDataFilterCriteria() { FDestroying = true; }

// The criteria tree is streamed as one binary block under the name "Criteria", beside the
// published Active property.
void TqcDataFilterCriteria::DefineProperties(TFiler* Filer) {
  TqcFilterCriteria::DefineProperties(Filer);
  Filer->DefineBinaryProperty(
      "Criteria", [this](TStream& s) { ReadCriteria(s); }, [this](TStream& s) { WriteData(s); }, true);
}

// Criteria refer to items by identifier, and while the owner is loading some items may not exist
// yet. The bytes are then kept and read by ReadPendingCriteria, which the controller's Loaded
// calls. Otherwise they are read at once.
void TqcDataFilterCriteria::ReadCriteria(TStream& AStream) {
  TComponent* owner = FDataController ? FDataController->Owner() : nullptr;
  if (owner && (owner->ComponentState() & csLoading)) {
    FPendingCriteria.assign(size_t(AStream.Size() - AStream.Position()), '\0');
    if (!FPendingCriteria.empty()) AStream.ReadBuffer(FPendingCriteria.data(), int64_t(FPendingCriteria.size()));
    FHasPendingCriteria = true;
    return;
  }
  ReadData(AStream);
}

void TqcDataFilterCriteria::ReadPendingCriteria() {
  if (!FHasPendingCriteria) return;
  // The flag is cleared and the bytes are moved out before reading, so a block that fails to read
  // is not tried again.
  FHasPendingCriteria = false;
  TMemoryStream data;
  String bytes;
  bytes.swap(FPendingCriteria);
  if (!bytes.empty()) data.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  data.SetPosition(0);
  ReadData(data);
}

// The bracket turns the copied tree and the Active state into a single change. Active is copied
// only from criteria of this class; other sources have no such state here.
void TqcDataFilterCriteria::Assign(const TPersistent* Source) {
  BeginUpdate();
  try {
    TqcFilterCriteria::Assign(Source);
    if (auto* src = dynamic_cast<const TqcDataFilterCriteria*>(Source)) SetActive(src->Active());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// In a stream a condition is tied to its item by identifier. This gives the identifier for a
// field, and GetItemLinkByID turns it back into the field of the controller that reads it; an
// unknown link gives -1.
int TqcDataFilterCriteria::GetIDByItemLink(TObject* AItemLink) {
  auto* f = dynamic_cast<TqcCustomDataField*>(AItemLink);
  if (!f || !FDataController) return -1;
  return FDataController->GetItemID(f->Item());
}

TObject* TqcDataFilterCriteria::GetItemLinkByID(int AID) {
  if (!FDataController) return nullptr;
  TObject* item = FDataController->GetItemByID(AID);
  return item ? FDataController->Fields()->FieldByItem(item) : nullptr;
}

TqcFilterCriteriaItemClass TqcDataFilterCriteria::GetItemClass() {
  return qcFilterCriteriaItemClass<TqcDataFilterCriteriaItem>();
}

TqcFilterValueListClass TqcDataFilterCriteria::GetValueListClass() {
  return [](TqcFilterCriteria* c) -> std::unique_ptr<TqcFilterValueList> {
    return std::make_unique<TqcDataFilterValueList>(c);
  };
}

std::unique_ptr<TqcDataFilterValueList> TqcDataFilterCriteria::CreateDataValueList() {
  return std::make_unique<TqcDataFilterValueList>(this);
}

// Ignored while locked, loading or being destroyed. The controller is told before the inherited
// notification, so outside a bracket the rows are already filtered when that runs.
void TqcDataFilterCriteria::Changed() {
  if (LockCount() > 0 || FDestroying) return;
  if (FDataController && (FDataController->Loading() || FDataController->Destroying())) return;
  Prepare();
  if (FDataController) FDataController->FilterChanged();
  TqcFilterCriteria::Changed();
}

void TqcDataFilterCriteria::AssignEvents(const TqcFilterCriteria* Source) {
  TqcFilterCriteria::AssignEvents(Source);
  if (auto* src = dynamic_cast<const TqcDataFilterCriteria*>(Source)) OnGetValueList = src->OnGetValueList;
}

// Conditions link to fields, but callers may pass a view's item. The item is replaced by its
// field; a field is returned as it is, and so is an object no field belongs to.
TObject* TqcDataFilterCriteria::LinkOf(TObject* AItemLink) {
  if (!AItemLink || !FDataController || dynamic_cast<TqcCustomDataField*>(AItemLink)) return AItemLink;
  TqcCustomDataField* f = FDataController->Fields()->FieldByItem(AItemLink);
  return f ? f : AItemLink;
}

TqcFilterCriteriaItem* TqcDataFilterCriteria::AddItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                                      TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                                      const String& ADisplayValue) {
  return TqcFilterCriteria::AddItem(AParent, LinkOf(AItemLink), AOperatorKind, AValue, ADisplayValue);
}

TqcFilterCriteriaItem* TqcDataFilterCriteria::FindItemByItemLink(TObject* AItemLink) {
  return TqcFilterCriteria::FindItemByItemLink(LinkOf(AItemLink));
}

// In grid mode the criteria are not applied to records here, so an active filter still counts as
// not filtering.
bool TqcDataFilterCriteria::IsFiltering() {
  return FActive && !IsEmpty() && !(FDataController && FDataController->IsGridMode());
}

void TqcDataFilterCriteria::SetActive(bool Value) {
  if (FActive == Value) return;
  FActive = Value;
  Changed();
}

// Inside a filter pass the prepared tree answers; outside one the general evaluation is used, with
// the same meaning but more work per record.
bool TqcDataFilterCriteria::PassesRecord(int ARecordIndex) {
  if (FPrepared) return EvaluateNode(*FPrepared, ARecordIndex);
  return DoFilterData(&ARecordIndex);
}

// Mirrors the criteria tree, with children in the order of the list. The nodes hold plain pointers
// to the criteria items, so the tree must not change between BeginFilterPass and EndFilterPass.
void TqcDataFilterCriteria::PrepareNode(TqcCustomFilterCriteriaItem* AItem, TPreparedNode& ANode) {
  ANode.Item = AItem;
  if (AItem->IsItemList()) {
    auto* list = static_cast<TqcFilterCriteriaItemList*>(AItem);
    ANode.Children.resize(size_t(list->Count()));
    for (int i = 0; i < list->Count(); ++i) PrepareNode(list->Items(i), ANode.Children[size_t(i)]);
  } else {
    auto* item = static_cast<TqcFilterCriteriaItem*>(AItem);
    PrepareValue(item->Value(), ANode.CriteriaValue);
    PrepareFastCompare(item, ANode);
  }
}

// A comparison of a number held in place (integer, small integer, word, float,
// date) with a numeric criteria value gives the same answer read from the raw
// data as through the variants: both compare the two numbers, and Null sorts
// before every number. The data is the store's own, or what a source that
// compares natively gives as the value in the item's form.
void TqcDataFilterCriteria::PrepareFastCompare(TqcFilterCriteriaItem* AItem, TPreparedNode& ANode) {
  TqcCustomDataController* dc = FDataController;
  auto* field = dynamic_cast<TqcCustomDataField*>(AItem->ItemLink());
  TqcFilterOperator* op = AItem->Operator();
  if (!dc || !field || !op || !field->ValueDef()) return;
  int kind = -1;
  // The exact type is compared, so a class derived from one of these operators keeps its own
  // Compare and goes the general way.
  const std::type_info& t = typeid(*op);
  if (t == typeid(TqcFilterEqualOperator)) kind = foEqual;
  else if (t == typeid(TqcFilterNotEqualOperator)) kind = foNotEqual;
  else if (t == typeid(TqcFilterLessOperator)) kind = foLess;
  else if (t == typeid(TqcFilterLessEqualOperator)) kind = foLessEqual;
  else if (t == typeid(TqcFilterGreaterOperator)) kind = foGreater;
  else if (t == typeid(TqcFilterGreaterEqualOperator)) kind = foGreaterEqual;
  if (kind < 0) return;
  TqcValueTypeClass vt = field->ValueTypeClass();
  // The codes 1 to 4 tell EvaluateNode how to read the data: 32-bit, signed 16-bit, unsigned
  // 16-bit integer or double.
  int raw = vt == qcValueType<TqcIntegerValueType>() ? 1
            : vt == qcValueType<TqcSmallintValueType>() ? 2
            : vt == qcValueType<TqcWordValueType>() ? 3
            : (vt == qcValueType<TqcFloatValueType>() || vt == qcValueType<TqcDateTimeValueType>()) ? 4
            : 0;
  if (raw == 0) return;
  const Variant& c = ANode.CriteriaValue.Deref();
  switch (c.VType()) {
    case varSmallint: case varInteger: case varByte: case varSingle: case varDouble: case varDate: break;
    default: return;
  }
  if (dc->IsProviderMode()) {
    // A source that does not compare natively has no raw data to offer, and an internal field is
    // not known to the source at all.
    if (field->IsInternal() || !dc->CustomDataSource()->IsNativeCompare()) return;
    ANode.ItemHandle = dc->CustomDataSource()->GetItemHandle(field->Index());
  }
  double number = c.AsDouble();
  if (number != number) return;
  // FastOperator is set only after all tests have passed. Each earlier return leaves the node on
  // the comparison through variants.
  ANode.FastOperator = kind;
  ANode.RawKind = raw;
  ANode.CriteriaNumber = number;
  ANode.Field = field;
}

void TqcDataFilterCriteria::BeginFilterPass() {
  // Forgets the record whose handle was fetched last, since the same index may belong to another
  // record in a new pass.
  FPassRecord = -1;
  FPrepared = std::make_unique<TPreparedNode>();
  PrepareNode(Root(), *FPrepared);
}

void TqcDataFilterCriteria::EndFilterPass() { FPrepared.reset(); }

// The evaluation of the criteria tree, with the criteria values prepared once:
// every child of a list is evaluated (no short cut), as the plain evaluation does.
bool TqcDataFilterCriteria::EvaluateNode(const TPreparedNode& ANode, int ARecordIndex) {
  if (ANode.Item->IsItemList()) {
    auto* list = static_cast<TqcFilterCriteriaItemList*>(ANode.Item);
    return qcFilterCombine(list->BoolOperatorKind(), ANode.Children.size(),
                           [&](size_t i) { return EvaluateNode(ANode.Children[i], ARecordIndex); });
  }
  if (ANode.FastOperator >= 0) {
    const void* p = nullptr;
    bool present;
    if (FDataController->IsProviderMode()) {
      // Several conditions usually test the same record one after another, so its handle is looked
      // up once and shared.
      if (FPassRecord != ARecordIndex) {
        FPassRecord = ARecordIndex;
        FPassHandle = FDataController->GetRecordHandle(ARecordIndex);
      }
      present = FDataController->CustomDataSource()->GetInfoForCompare(FPassHandle, ANode.ItemHandle, p);
    }
    else
      present = FDataController->DataStorage()->GetDataState(ARecordIndex, ANode.Field->ValueDef(), p) == 2;
    // For an absent value c stays -1: "less than 5" and "not equal to 5" accept it, "equal to 5"
    // and "greater than 5" do not.
    int c = -1;  // Null before every number
    if (present) {
      double x;
      switch (ANode.RawKind) {
        case 1: { int32_t v; std::memcpy(&v, p, 4); x = v; break; }
        case 2: { int16_t v; std::memcpy(&v, p, 2); x = v; break; }
        case 3: { uint16_t v; std::memcpy(&v, p, 2); x = v; break; }
        default: std::memcpy(&x, p, 8); break;
      }
      c = x < ANode.CriteriaNumber ? -1 : (ANode.CriteriaNumber < x ? 1 : 0);
    }
    switch (ANode.FastOperator) {
      case foEqual: return c == 0;
      case foNotEqual: return c != 0;
      case foLess: return c < 0;
      case foLessEqual: return c <= 0;
      case foGreater: return c > 0;
      default: return c >= 0;
    }
  }
  auto* item = static_cast<TqcFilterCriteriaItem*>(ANode.Item);
  // With fcoSoftCompare a value that cannot be converted for the comparison fails the condition;
  // otherwise the error ends the filter pass. A condition without an operator lets no record
  // through.
  try {
    Variant value;
    PrepareValue(item->GetDataValue(&ARecordIndex), value);
    return item->Operator() && item->Operator()->Compare(value, ANode.CriteriaValue);
  } catch (const EVariantError&) {
    if (Options().Contains(fcoSoftCompare)) return false;
    throw;
  }
}

namespace qcDataFilterValueListDetail {

// The comparison key of a value entry, made once. Keys of one family compare
// as the list's Compare does; across families the plain comparison has no
// order (a text that is no number against a number is "less" both ways), so
// such a mixture has no sorted form to build.
enum TKeyFamily : uint8_t { kfText, kfNumber, kfBoolean, kfNone };

// Number holds numbers and, as 0 or 1, Booleans; Text is used by the text family alone.
struct TKey {
  TKeyFamily Family = kfNone;
  long double Number = 0;
  String Text;
};

// When the list is sorted by display text the text is the key and the value is not looked at.
// Otherwise the value goes through PrepareValue, as it would in a criteria comparison, so values
// that the filter treats as equal get equal keys.
TKey MakeKey(TqcFilterCriteria* ACriteria, bool ASortByDisplayText, const Variant& AValue, const String& ADisplayText) {
  TKey key;
  if (ASortByDisplayText) {
    key.Family = kfText;
    key.Text = ACriteria->Options().Contains(fcoCaseInsensitive) ? qcAnsiUpperCase(ADisplayText) : ADisplayText;
    return key;
  }
  Variant prepared;
  ACriteria->PrepareValue(AValue, prepared);
  const Variant& v = prepared.Deref();
  switch (v.VType()) {
    case varString: case varOleStr:
      key.Family = kfText;
      key.Text = v.AsString();
      break;
    case varSmallint: case varInteger: case varByte: case varSingle: case varDouble: case varDate:
      key.Number = v.AsExtended();
      // NaN equals every number under the plain comparison: no order
      key.Family = std::isnan(key.Number) ? kfNone : kfNumber;
      break;
    case varBoolean:
      key.Family = kfBoolean;
      key.Number = v.AsBoolean() ? 1 : 0;
      break;
    default:
      break;  // Empty, arrays and the codes the plain comparison refuses
  }
  return key;
}

// Both keys have to be of the same family, as only the first one's is looked at. AddValues makes
// sure of that before it sorts.
int CompareKeys(const TKey& A, const TKey& B) {
  if (A.Family == kfText) {
    int r = A.Text.compare(B.Text);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return A.Number < B.Number ? -1 : (B.Number < A.Number ? 1 : 0);
}

}  // namespace qcDataFilterValueListDetail

// Fills the drop-down list of a filter: the "all" and "custom" entries, the distinct values, then
// the two entries for blanks. The event comes last, so that a handler sees the finished list and
// can change it.
void TqcDataFilterValueList::Load(int AItemIndex) {
  auto* criteria = dynamic_cast<TqcDataFilterCriteria*>(Criteria());
  TqcCustomDataController* dc = criteria ? criteria->DataController() : nullptr;
  Clear();
  if (!dc) return;
  dc->CheckItemRange(AItemIndex);
  SortByDisplayText = dc->GetFilterDataValueSortByDisplayText(AItemIndex);
  Add(fviAll, Variant::Null(), LoadResString(sqcFilterBoxAllCaption), false);
  Add(fviCustom, Variant::Null(), LoadResString(sqcFilterBoxCustomCaption), false);
  bool nullSeen = false;
  // In grid mode the records held are only a part of the data, so no values are collected. Whether
  // there are blanks is then unknown, and the two blank entries are offered anyway.
  if (!dc->IsGridMode()) nullSeen = AddValues(dc, dc->GetItemField(AItemIndex));
  if (nullSeen || dc->IsGridMode()) {
    Add(fviBlanks, Variant::Null(), LoadResString(sqcFilterBoxBlanksCaption), false);
    Add(fviNonBlanks, Variant::Null(), LoadResString(sqcFilterBoxNonBlanksCaption), false);
  }
  if (criteria->OnGetValueList) criteria->OnGetValueList(criteria, AItemIndex, this);
}

bool TqcDataFilterValueList::AddValues(TqcCustomDataController* ADataController, TqcCustomDataField* AField) {
  using namespace qcDataFilterValueListDetail;
  TqcCustomDataController* dc = ADataController;
  // Inserting one by one keeps the list sorted at every step, which moves the
  // tail of the list each time: quadratic in the distinct values. The same
  // entries come from sorting once: a stable sort keeps each value's first
  // record ahead of its duplicates, and that first record is the one an
  // insertion would have kept. Only a key is kept per record; the entries'
  // values and texts are read again for the records that make an entry.
  //
  // Every record counts, not only those the filter shows now: a column
  // filtered to one value still offers the others.
  int count = dc->GetRecordCount();
  std::vector<int> records;
  std::vector<TKey> keys;
  records.reserve(size_t(std::max(0, count)));
  keys.reserve(size_t(std::max(0, count)));
  bool nullSeen = false, ordered = true;
  TKeyFamily family = kfNone;
  for (int r = 0; r < count; ++r) {
    Variant v = dc->GetFieldValue(r, AField);
    if (v.Deref().IsNull()) {
      nullSeen = true;
      continue;
    }
    records.push_back(r);
    // The display text is read here only if it forms the key; the entries' texts are read later
    // for the few records that become entries.
    keys.push_back(MakeKey(Criteria(), SortByDisplayText, v, SortByDisplayText ? dc->GetFieldDisplayText(r, AField) : String()));
    if (keys.size() == 1) family = keys.back().Family;
    ordered = ordered && keys.back().Family != kfNone && keys.back().Family == family;
  }
  // Keys of different families, or without an order, cannot be sorted. The values are then
  // inserted one by one and the list finds their places itself.
  if (!ordered || !Criteria()) {
    for (int r : records) Add(fviValue, dc->GetFieldValue(r, AField), dc->GetFieldDisplayText(r, AField), false);
    return nullSeen;
  }
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return CompareKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
  std::vector<int> firsts;  // the first record of each distinct value, in sorted order
  // firsts holds places in keys and records, not record indexes. Equal keys are adjacent after the
  // sort and the stable sort puts the earliest one first, so comparing with the last kept entry is
  // enough.
  for (int i : order)
    if (firsts.empty() || CompareKeys(keys[size_t(firsts.back())], keys[size_t(i)]) != 0) firsts.push_back(i);
  keys = std::vector<TKey>();
  // With a maximum, insertion kept the distinct values met first in record
  // order and dropped the later ones.
  int max = Criteria()->MaxValueListCount();
  if (max > 0) {
    // Entries already in the list take up room. With room for two and firsts 4, 0, 7, 2 the third
    // smallest place is 4; only places below it stay, which leaves 0, 2, still in sorted order.
    size_t room = size_t(std::max(0, max - Count()));
    if (firsts.size() > room) {
      std::vector<int> positions(firsts);
      std::nth_element(positions.begin(), positions.begin() + std::ptrdiff_t(room), positions.end());
      int limit = positions[room];
      firsts.erase(std::remove_if(firsts.begin(), firsts.end(), [limit](int i) { return i >= limit; }), firsts.end());
    }
  }
  AppendValues(int(firsts.size()), [&](int i) {
    int r = records[size_t(firsts[size_t(i)])];
    return TqcFilterValueItem{fviValue, dc->GetFieldValue(r, AField), dc->GetFieldDisplayText(r, AField)};
  });
  return nullSeen;
}

// ---------------------------------------------------------------- search and locate

int TqcDataControllerSearch::ItemIndex() const {
  return FDataController->FSearchField ? FDataController->FSearchField->Index() : -1;
}
bool TqcDataControllerSearch::Searching() const { return FDataController->FSearching; }
String TqcDataControllerSearch::SearchText() const { return FDataController->FSearchText; }

// The focus moves with the search locked. SendNotifications ends a search when the focus changes,
// except while it is locked, so a hit does not cancel the search that found it.
void TqcDataControllerSearch::FocusFound(int ARowIndex) {
  RunLocked([&] { return FDataController->ChangeFocusedRowIndex(ARowIndex); });
}

// Walks the rows in one direction and focuses the first one whose text begins with the searched
// text. Both ends are included, and a range whose start lies past its end is empty, which the
// callers use for a part with no rows.
bool TqcDataControllerSearch::DoSearch(int AStartRow, int AEndRow, const String& AText, bool AForward) {
  TqcCustomDataController* dc = FDataController;
  TqcCustomDataField* f = dc->FSearchField;
  String text = UpperCase(AText);
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
  bool grouped = dc->GetGroupingItemCount() > 0;
  const std::vector<int>& list = dc->Info()->RecordList();
  for (int row = AStartRow; AForward ? row <= AEndRow : row >= AEndRow; row += AForward ? 1 : -1) {
    // Without grouping the row number is the position in the filtered list, which spares building
    // a row description. A group row is searched through its first record.
    int r = grouped ? dc->Info()->GetRowInfo(row).RecordIndex : list[size_t(row)];
    String shown = dc->GetFieldDisplayText(r, f);
    // Both upper-cased (ASCII): the shown text begins with the searched one.
    bool match = text.empty() ? shown.empty() : shown.size() >= text.size();
    for (size_t i = 0; match && i < text.size(); ++i) match = upper(shown[i]) == text[i];
    if (!match) continue;
    FocusFound(row);
    return true;
  }
  return false;
}

// Begins a search at the focused row itself and wraps round: with row 3 of 10 focused it looks at
// 3 to 9 and then at 0 to 2. An empty text finds nothing.
bool TqcDataControllerSearch::Locate(int AItemIndex, const String& ASubText) {
  TqcCustomDataController* dc = FDataController;
  if (ASubText.empty() || dc->GetRowCount() == 0) return false;
  dc->CheckItemRange(AItemIndex);
  dc->FSearchField = dc->GetItemField(AItemIndex);
  bool found;
  if (dc->IsGridMode()) {
    found = RunLocked([&] { return dc->DoSearchInGridMode(ASubText, true, false); });
  } else {
    int start = std::max(dc->GetFocusedRowIndex(), 0);
    found = DoSearch(start, dc->GetRowCount() - 1, ASubText, true) || DoSearch(0, start - 1, ASubText, true);
  }
  // The search counts as active only after a hit; a miss leaves the former text and state as they
  // were.
  if (found) {
    dc->FSearching = true;
    dc->FSearchText = ASubText;
    dc->Change(dcicSearch);
  }
  return found;
}

// Continues from the row next to the focused one and does not wrap. Without a focused row it
// starts at the first row going forward and at the last going back.
bool TqcDataControllerSearch::LocateNext(bool AForward) {
  TqcCustomDataController* dc = FDataController;
  if (!dc->FSearching || dc->FSearchText.empty() || !dc->FSearchField || dc->GetRowCount() == 0) return false;
  if (dc->IsGridMode()) return RunLocked([&] { return dc->DoSearchInGridMode(dc->FSearchText, AForward, true); });
  int focused = dc->GetFocusedRowIndex();
  if (AForward) return DoSearch(focused + 1, dc->GetRowCount() - 1, dc->FSearchText, true);
  return DoSearch(focused < 0 ? dc->GetRowCount() - 1 : focused - 1, 0, dc->FSearchText, false);
}

void TqcDataControllerSearch::Cancel() {
  // Does nothing while the search itself moves the focus, so that its own move cannot end it.
  if (FLocked || !FDataController->FSearching) return;
  FDataController->FSearching = false;
  FDataController->FSearchText.clear();
  FDataController->Change(dcicSearch);
}

// Errors are swallowed because an exception must not leave a destructor.
TqcDataControllerLocateObject::~TqcDataControllerLocateObject() {
  try {
    ReleaseRecord();
  } catch (...) {
  }
}

void TqcDataControllerLocateObject::ReleaseRecord() {
  // Zero means that no internal record was made; a real one has a negative index. It is reset
  // after the deletion, so releasing twice does no harm.
  if (FRecordIndex < 0) FDataController->DataStorage()->DeleteRecord(FRecordIndex);
  FRecordIndex = 0;
}

void TqcDataControllerLocateObject::ReadData(TqcValueDefReader& AReader) {
  TqcDataStorage* st = FDataController->DataStorage();
  // The internal record is made on first use and filled again for later keys, so one locate object
  // can search many times.
  if (FRecordIndex == 0) FRecordIndex = st->AddInternalRecord();
  st->ReadRecord(FRecordIndex, AReader, false);
}

// Tries the records in their own order and compares each key field with the internal record that
// holds the searched values. It looks at filtered-out records too. With no key fields the first
// record matches.
int TqcDataControllerKeyLocateObject::FindRecordIndex() {
  if (FRecordIndex == 0) return -1;
  int n = FDataController->GetRecordCount();
  for (int r = 0; r < n; ++r) {
    bool equal = true;
    for (TqcCustomDataField* f : KeyFields)
      if (FDataController->CompareByField(r, FRecordIndex, f) != 0) {
        equal = false;
        break;
      }
    if (equal) return r;
  }
  return -1;
}

void TqcDataControllerGroupLocateObject::SetLevel(int ALevel) { FLevel = ALevel; }

int TqcDataControllerGroupLocateObject::FindRecordIndex() {
  // The visible records are sorted by the grouping entries first: the first
  // record whose grouped values equal the searched ones is found by halving.
  if (FRecordIndex == 0) return -1;
  TqcCustomDataControllerInfo* info = FDataController->Info();
  const std::vector<int>& list = info->RecordList();
  int lo = 0, hi = int(list.size()) - 1, found = -1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    // FLevel + 1 entries cover the levels from the outermost down to FLevel. The internal record
    // has no sort key, so CompareRecords goes through the fields here.
    int c = info->CompareRecords(list[size_t(mid)], FRecordIndex, FLevel + 1);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A hit is noted but the search goes on to the left, so the first of several equal records
      // is returned. The result is a record index, not a position in the list.
      if (c == 0) found = list[size_t(mid)];
      hi = mid - 1;
    }
  }
  return found;
}

// ---------------------------------------------------------------- relations

TqcCustomDataController* TqcCustomDataRelation::DataController() const { return FRelationList->DataController(); }
int TqcCustomDataRelation::Index() const { return FRelationList->IndexOf(this); }

// The controller creates the relation, so it can supply a class of its own. The change is raised
// after the relation is in the list, since the controller then compares the list with its detail
// objects.
TqcCustomDataRelation* TqcCustomDataRelationList::Add(TObject* AItem) {
  FItems.push_back(FDataController->CreateRelation(this, AItem));
  Changed();
  return FItems.back().get();
}

// Makes new relations for the same items. The bracket holds back the report until all are in
// place, so the details are checked once against the complete list.
void TqcCustomDataRelationList::Assign(const TqcCustomDataRelationList* Source) {
  BeginUpdate();
  FItems.clear();
  if (Source)
    for (auto& r : Source->FItems) FItems.push_back(FDataController->CreateRelation(this, r->Item()));
  Changed();
  EndUpdate();
}

void TqcCustomDataRelationList::EndUpdate() {
  if (FLockCount > 0 && --FLockCount == 0) Changed();
}

void TqcCustomDataRelationList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TqcCustomDataRelationList::IndexOf(const TqcCustomDataRelation* R) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == R) return int(i);
  return -1;
}

void TqcCustomDataRelationList::Changed() {
  if (FLockCount == 0) FDataController->RelationsChanged();
}

// ---------------------------------------------------------------- number formats

namespace {
// A summary's value through its format. The text of an item that has no format
// of its own nor a collection to take the default from stays empty (a bare sign
// for a negative), where the general float text would otherwise appear.
String FormatNumber(const String& Format, double Value) {
  // A format has sections, so a negative number may show its own text; with an empty format there
  // is nothing but the sign.
  if (Format.empty()) return Value < 0 ? "-" : "";
  return FormatFloat(Format, Value);
}

bool IsIntegerVarType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

// Adds a value to a summary accumulator; integers add in 64 bits.
void AddToAccumulator(Variant& Acc, const Variant& Value0) {
  // The accumulator's type follows the values: integers stay integers, a date makes the sum a
  // date, currency with currency or integers stays currency, and the rest is added as doubles.
  // Integer 1 plus double 2.5 becomes the double 3.5.
  const Variant& v = Value0.Deref();
  TVarType a = Acc.VType(), b = v.VType();
  if (a == varDouble && b == varDouble) {
    Acc = Variant(Acc.RawDouble() + v.RawDouble());
  } else if (IsIntegerVarType(a) && IsIntegerVarType(b)) {
    // Added as unsigned numbers, for which running over the end is defined and wraps round; signed
    // overflow would be undefined.
    Acc = Variant(int64_t(uint64_t(Acc.AsInt64()) + uint64_t(v.AsInt64())));
  } else if (a == varDate || b == varDate) {
    Acc = Variant::FromDate(Acc.AsDouble() + v.AsDouble());
  } else if (a == varCurrency && (b == varCurrency || IsIntegerVarType(b))) {
    Acc = Variant::FromCurrency(Acc.AsCurrency() + v.AsCurrency());
  } else {
    try {
      Acc = Variant(Acc.AsDouble() + v.AsDouble());
    } catch (const EVariantError&) {
      // A text that is no number adds nothing.
    }
  }
}

// An integer sum is shown as Integer when it fits.
Variant NarrowInteger(const Variant& V) {
  if (V.VType() == varInt64) {
    // Sums are kept in 64 bits and narrowed only when finished; one beyond the 32-bit range stays
    // as it is.
    int64_t x = V.RawInt();
    if (x >= INT32_MIN && x <= INT32_MAX) return Variant(int(x));
  }
  return V;
}

TqcDataSummary* SummaryOfOwner(TPersistent* Owner);
}  // namespace

// ---------------------------------------------------------------- summary items

namespace {
const TTypeInfo* TypeInfo_TqcSummaryKind() {
  static const TTypeInfo t = MakeEnumTypeInfo("TqcSummaryKind", {"skNone", "skSum", "skMin", "skMax", "skCount", "skAverage"});
  return &t;
}
const TTypeInfo* TypeInfo_TqcSummaryPosition() {
  static const TTypeInfo t = MakeEnumTypeInfo("TqcSummaryPosition", {"spGroup", "spFooter"});
  return &t;
}
const TTypeInfo* TypeInfo_TqcSummaryOptions() {
  static const TTypeInfo o = MakeEnumTypeInfo("TqcSummaryOption", {"soNullIgnore", "soSelectedRecords"});
  static const TTypeInfo s = MakeSetTypeInfo("TqcSummaryOptions", &o);
  return &s;
}
}  // namespace

const TClassInfo& TqcCustomDataSummaryItem::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcCustomDataSummaryItem>().Build("TqcCustomDataSummaryItem", &TCollectionItem::StaticClassInfo());
  return info;
}

TqcCustomDataSummaryItem::~TqcCustomDataSummaryItem() = default;

// An item knows its collection only. Summary items and group links sit in different kinds of
// collections, so both are tried; outside of them there is no controller and the result is null.
TqcCustomDataController* TqcCustomDataSummaryItem::GetDataController() const {
  TqcDataSummary* s = nullptr;
  if (auto* items = dynamic_cast<TqcDataSummaryItems*>(Collection())) s = items->Summary();
  if (auto* links = dynamic_cast<TqcDataSummaryGroupItemLinks*>(Collection()))
    s = SummaryOfOwner(const_cast<TPersistent*>(static_cast<const TPersistent*>(links)));
  return s ? s->DataController() : nullptr;
}

TObject* TqcCustomDataSummaryItem::ItemLink() const { return FField ? FField->Item() : nullptr; }

void TqcCustomDataSummaryItem::SetItemLink(TObject* AItem) {
  TqcCustomDataController* dc = GetDataController();
  SetField(dc && AItem ? dc->Fields()->FieldByItem(AItem) : nullptr);
}

// ItemLinkChanging runs before the field is stored, which lets a group link take the field away
// from other groups first. Then the change asks for new values.
void TqcCustomDataSummaryItem::SetField(TqcCustomDataField* AField) {
  if (FField == AField) return;
  ItemLinkChanging(AField);
  FField = AField;
  ReportChange(true);
}

void TqcCustomDataSummaryItem::ReportChange(bool ARecalculate) {
  TqcCustomDataController* dc = GetDataController();
  if (dc) dc->Summary()->Changed(ARecalculate);
}

const TClassInfo& TqcDataSummaryItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDataSummaryItem> p;
    p.Str("Format", &TqcDataSummaryItem::Format, &TqcDataSummaryItem::SetFormat);
    p.Enum("Kind", TypeInfo_TqcSummaryKind(), &TqcDataSummaryItem::Kind, &TqcDataSummaryItem::SetKind, int64_t(skNone));
    p.Enum("Position", TypeInfo_TqcSummaryPosition(), &TqcDataSummaryItem::Position, &TqcDataSummaryItem::SetPosition);
    // In the footer the position is fixed, so it is not written to a stream there.
    p.StoredWhen([](const TqcDataSummaryItem& i) {
      auto* items = dynamic_cast<TqcDataSummaryItems*>(i.Collection());
      return !items || !items->IsFooter();
    });
    return p.Build("TqcDataSummaryItem", &TqcCustomDataSummaryItem::StaticClassInfo());
  }();
  return info;
}

void TqcDataSummaryItem::SetFormat(const String& Value) {
  if (FFormat == Value) return;
  FFormat = Value;
  ReportChange(false);
}

void TqcDataSummaryItem::SetKind(TqcSummaryKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  ReportChange(true);
}

// Footer items always answer spFooter, whatever was set. The stored position only matters in group
// items, where it decides between the group row's text and the group footer.
TqcSummaryPosition TqcDataSummaryItem::Position() const {
  auto* items = dynamic_cast<TqcDataSummaryItems*>(Collection());
  return items && items->IsFooter() ? spFooter : FPosition;
}

void TqcDataSummaryItem::SetPosition(TqcSummaryPosition Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  ReportChange(false);
}

// Turns a finished summary value into its text. Null and Empty give an empty text, and texts are
// shown unchanged since a number format does not apply to them. The item's own format is used if
// there is one, else the collection's default for the value's type.
String TqcDataSummaryItem::FormatValue(const Variant& AValue0, bool AIsFooter) {
  const Variant& AValue = AValue0.Deref();
  if (AValue.IsNull() || AValue.IsEmpty()) return String();
  if (FKind == skNone) return VarToStr(AValue);
  TVarType t = AValue.VType();
  // A minimum or maximum of texts is shown as the text.
  if (t == varString || t == varOleStr) return VarToStr(AValue);
  String format = FFormat;
  if (format.empty()) {
    auto* items = dynamic_cast<TqcDataSummaryItems*>(Collection());
    format = items ? items->GetDefaultFormat(t, FKind, AIsFooter) : String();
  }
  if (t == varDate && FKind != skCount) {
    // For dates the format is a text put in front, such as "MIN=". A value without a fraction
    // shows the date alone, one below a day the time alone, and others both: 1 is a date, 0.25 a
    // time, 1.25 date and time.
    double d = AValue.AsDouble();
    double whole = std::trunc(d);
    if (d == whole) return format + DateToStr(d);
    if (whole == 0) return format + TimeToStr(d);
    return format + DateTimeToStr(d);
  }
  return FormatNumber(format, AValue.AsDouble());
}

const TClassInfo& TqcDataSummaryItems::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcDataSummaryItems>().Build("TqcDataSummaryItems", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TqcDataFooterSummaryItems::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcDataFooterSummaryItems>().Build("TqcDataFooterSummaryItems", &TqcDataSummaryItems::StaticClassInfo());
  return info;
}
const TClassInfo& TqcDataGroupSummaryItems::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDataGroupSummaryItems> p;
    p.Str("BeginText", &TqcDataGroupSummaryItems::BeginText);
    // The bracket and separator texts are written to a stream only when they differ from the
    // standard ones.
    p.StoredWhen([](const TqcDataGroupSummaryItems& i) { return i.BeginText != "("; });
    p.Str("EndText", &TqcDataGroupSummaryItems::EndText);
    p.StoredWhen([](const TqcDataGroupSummaryItems& i) { return i.EndText != ")"; });
    p.Str("Separator", &TqcDataGroupSummaryItems::Separator);
    p.StoredWhen([](const TqcDataGroupSummaryItems& i) { return i.Separator != ","; });
    return p.Build("TqcDataGroupSummaryItems", &TqcDataSummaryItems::StaticClassInfo());
  }();
  return info;
}

TqcDataSummary* TqcDataSummaryItems::Summary() const {
  return SummaryOfOwner(const_cast<TPersistent*>(static_cast<const TPersistent*>(this)));
}

int TqcDataSummaryItems::IndexOfItemLink(TqcCustomDataField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Field() == AField) return i;
  return -1;
}

TqcDataSummaryItem* TqcDataSummaryItems::ItemOfItemLink(TqcCustomDataField* AField) const {
  int i = IndexOfItemLink(AField);
  return i < 0 ? nullptr : Items(i);
}

// The tables are indexed by place and kind, so the columns have to follow the order of
// TqcSummaryKind. The second row is for footers, where a sum or count stands without its name.
String TqcDataSummaryItems::GetDefaultFormat(TVarType AVarType, TqcSummaryKind AKind, bool AIsFooter) const {
  static const char* const kNumber[2][6] = {
      {"", "SUM=0.00;SUM=-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "COUNT=0", "AVG=0.00;AVG=-0.00"},
      {"", "0.00;-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "0", "AVG=0.00;AVG=-0.00"}};
  static const char* const kCurrency[2][6] = {
      {"", "SUM=%s;SUM=-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "COUNT=0", "AVG=%s;AVG=-%s"},
      {"", "%s;-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "0", "AVG=%s;AVG=-%s"}};
  static const char* const kDate[2][6] = {{"", "SUM=", "MIN=", "MAX=", "COUNT=0", "AVG="},
                                          {"", "", "MIN=", "MAX=", "0", "AVG="}};
  int place = AIsFooter ? 1 : 0;
  if (AVarType == varDate) return kDate[place][AKind];
  if (AVarType == varCurrency) {
    String f = kCurrency[place][AKind], cur = qcGetDefaultCurrencyDisplayFormat(), r;
    // Puts the currency format in place of each "%s". With "0.00" as that format, "SUM=%s;SUM=-%s"
    // becomes "SUM=0.00;SUM=-0.00".
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 's') {
        r += cur;
        ++i;
      } else {
        r += f[i];
      }
    }
    return r;
  }
  return kNumber[place][AKind];
}

String TqcDataSummaryItems::GetGroupText(const Variant& AValues) const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Position() != spGroup) continue;
    // The values are indexed by item, including the footer items skipped above, so the item's
    // index is used and not a running number. An item added since the last calculation has no
    // value yet and reads as Null.
    Variant v = AValues.IsArray() && i <= VarArrayHighBound(AValues, 1) ? VarArrayItem(AValues, i) : Variant::Null();
    if (!r.empty()) r += ", ";
    r += Items(i)->FormatValue(v, false);
  }
  return r;
}

String TqcDataGroupSummaryItems::GetGroupText(const Variant& AValues) const {
  String r;
  // Tracks whether an item was written, not whether the text is empty, so an item with an empty
  // text still gets its separator. The brackets appear only when there is at least one item in the
  // group row: for example "(SUM=3.00, COUNT=2)".
  bool any = false;
  for (int i = 0; i < Count(); ++i) {
    if (Items(i)->Position() != spGroup) continue;
    Variant v = AValues.IsArray() && i <= VarArrayHighBound(AValues, 1) ? VarArrayItem(AValues, i) : Variant::Null();
    if (any) r += Separator + " ";
    r += Items(i)->FormatValue(v, false);
    any = true;
  }
  return any ? BeginText + r + EndText : String();
}

void TqcDataSummaryItems::Update(TCollectionItem* Item) {
  (void)Item;
  // Any change in the collection, whichever item it concerns, has the summary recalculated;
  // without a summary above it nothing happens.
  if (TqcDataSummary* s = Summary()) s->Changed(true);
}

const TClassInfo& TqcDataSummaryGroupItemLink::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TqcDataSummaryGroupItemLink>().Build(
      "TqcDataSummaryGroupItemLink", &TqcCustomDataSummaryItem::StaticClassInfo());
  return info;
}

const TClassInfo& TqcDataSummaryGroupItemLinks::StaticClassInfo() {
  static const TClassInfo info = TPublisher<TqcDataSummaryGroupItemLinks>().Build(
      "TqcDataSummaryGroupItemLinks", &TOwnedCollection::StaticClassInfo());
  return info;
}

int TqcDataSummaryGroupItemLinks::IndexOfField(TqcCustomDataField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Field() == AField) return i;
  return -1;
}

void TqcDataSummaryGroupItemLinks::Update(TCollectionItem* Item) {
  (void)Item;
  if (TqcDataSummary* s = SummaryOfOwner(this)) s->Changed(true);
}

const TClassInfo& TqcDataSummaryGroup::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDataSummaryGroup> p;
    p.Obj("Links", [](const TqcDataSummaryGroup& g) { return static_cast<TObject*>(g.Links()); }, nullptr,
          &TqcDataSummaryGroupItemLinks::StaticClassInfo());
    p.Obj("SummaryItems", [](const TqcDataSummaryGroup& g) { return static_cast<TObject*>(g.SummaryItems()); }, nullptr,
          &TqcDataGroupSummaryItems::StaticClassInfo());
    return p.Build("TqcDataSummaryGroup", &TCollectionItem::StaticClassInfo());
  }();
  return info;
}

TqcDataSummaryGroup::TqcDataSummaryGroup()
    : FLinks(std::make_unique<TqcDataSummaryGroupItemLinks>(this, TqcDataSummaryGroupItemLink::StaticClassInfo())),
      FSummaryItems(std::make_unique<TqcDataGroupSummaryItems>(this, TqcDataSummaryItem::StaticClassInfo())) {}

TqcDataSummaryGroup::~TqcDataSummaryGroup() = default;

// A group is created with the standard item classes and learns the controller's own ones only when
// it is added. The collections are replaced only while they are empty, so no item is lost, and
// only if the class really differs.
void TqcDataSummaryGroup::UseItemClasses(const TClassInfo& ASummaryItemClass, const TClassInfo& ALinkClass) {
  if (FLinks->Count() == 0 && &FLinks->ItemClass() != &ALinkClass)
    FLinks = std::make_unique<TqcDataSummaryGroupItemLinks>(this, ALinkClass);
  if (FSummaryItems->Count() == 0 && &FSummaryItems->ItemClass() != &ASummaryItemClass)
    FSummaryItems = std::make_unique<TqcDataGroupSummaryItems>(this, ASummaryItemClass);
}

// A new group can reach its summary, and through it the controller, only once it belongs to this
// collection. So its item classes are set here and not in its constructor.
void TqcDataSummaryGroups::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  TqcDataSummary* s = SummaryOfOwner(this);
  if (Action == cnAdded && s && s->DataController())
    static_cast<TqcDataSummaryGroup*>(Item)->UseItemClasses(s->DataController()->GetSummaryItemClass(),
                                                            s->DataController()->GetSummaryGroupItemLinkClass());
}

const TClassInfo& TqcDataSummaryGroups::StaticClassInfo() {
  static const TClassInfo info =
      TPublisher<TqcDataSummaryGroups>().Build("TqcDataSummaryGroups", &TOwnedCollection::StaticClassInfo());
  return info;
}

// Gives the first group that links the field. TqcLinkExclusivity keeps a field from being linked
// in two groups, so there is normally just one.
TqcDataSummaryGroup* TqcDataSummaryGroups::FindByField(TqcCustomDataField* AField) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Links()->IndexOfField(AField) >= 0) return Items(i);
  return nullptr;
}

// The link item of a group: a field linked here leaves the other groups.
namespace {
struct TqcLinkExclusivity {
  // Removes links to the field from the other groups before it is linked here. Clearing a link
  // passes a null field and takes nothing away.
  static void Apply(TqcCustomDataSummaryItem* Item, TqcCustomDataField* AField) {
    auto* links = dynamic_cast<TqcDataSummaryGroupItemLinks*>(Item->Collection());
    TqcDataSummary* s = links ? SummaryOfOwner(links) : nullptr;
    if (!s || !AField) return;
    for (int g = 0; g < s->SummaryGroups()->Count(); ++g) {
      TqcDataSummaryGroupItemLinks* other = s->SummaryGroups()->Items(g)->Links();
      if (other == links) continue;
      // Goes backwards, since Delete moves the later links down by one.
      for (int i = other->Count() - 1; i >= 0; --i)
        if (other->Items(i)->Field() == AField) other->Delete(i);
    }
  }
};
}  // namespace

void TqcDataSummaryGroupItemLink::ItemLinkChanging(TqcCustomDataField* AField) { TqcLinkExclusivity::Apply(this, AField); }

// ---------------------------------------------------------------- summary

const TClassInfo& TqcDataSummary::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcDataSummary> p;
    p.Obj("DefaultGroupSummaryItems", [](const TqcDataSummary& s) { return static_cast<TObject*>(s.DefaultGroupSummaryItems()); },
          nullptr, &TqcDataGroupSummaryItems::StaticClassInfo());
    p.Obj("FooterSummaryItems", [](const TqcDataSummary& s) { return static_cast<TObject*>(s.FooterSummaryItems()); }, nullptr,
          &TqcDataFooterSummaryItems::StaticClassInfo());
    p.Obj("SummaryGroups", [](const TqcDataSummary& s) { return static_cast<TObject*>(s.SummaryGroups()); }, nullptr,
          &TqcDataSummaryGroups::StaticClassInfo());
    p.Ordinal("Options", TypeInfo_TqcSummaryOptions(), &TqcDataSummary::Options, &TqcDataSummary::SetOptions, 0);
    return p.Build("TqcDataSummary", &TPersistent::StaticClassInfo());
  }();
  return info;
}

namespace {
TqcDataSummary* SummaryOfOwner(TPersistent* Owner) {
  // Walk up: collection -> owner (summary, or a summary group whose collection
  // belongs to the summary).
  for (int depth = 0; Owner && depth < 8; ++depth) {
    // A link collection takes three steps up: to its group, to the collection of groups, to the
    // summary. The depth limit ends the walk if the owners never lead to a summary.
    if (auto* s = dynamic_cast<TqcDataSummary*>(Owner)) return s;
    if (auto* item = dynamic_cast<TCollectionItem*>(Owner)) {
      Owner = item->Collection();
      continue;
    }
    if (auto* oc = dynamic_cast<TOwnedCollection*>(Owner)) {
      // GetOwner is protected in the collection class. A derived helper may name it as a member
      // pointer and call it on any collection, which gives access without changing that class.
      struct Access : TOwnedCollection {
        static TPersistent* OwnerOf(TOwnedCollection* c) { return (c->*(&Access::GetOwner))(); }
      };
      Owner = Access::OwnerOf(oc);
      continue;
    }
    return nullptr;
  }
  return nullptr;
}
}  // namespace

namespace {
const TClassInfo& SummaryItemClassOf(TqcCustomDataController* dc) {
  return dc ? dc->GetSummaryItemClass() : TqcDataSummaryItem::StaticClassInfo();
}
}  // namespace

TqcDataSummary::TqcDataSummary(TqcCustomDataController* ADataController)
    : FDataController(ADataController),
      FDefaultGroupSummaryItems(std::make_unique<TqcDataGroupSummaryItems>(this, SummaryItemClassOf(ADataController))),
      FFooterSummaryItems(std::make_unique<TqcDataFooterSummaryItems>(this, SummaryItemClassOf(ADataController))),
      FSummaryGroups(std::make_unique<TqcDataSummaryGroups>(this, TqcDataSummaryGroup::StaticClassInfo())) {}

// The collections are reset explicitly while this object is still complete, because a change in
// them looks for its summary by walking up to this object.
TqcDataSummary::~TqcDataSummary() {
  FLockCount = 1000000;  // nothing recalculates while the collections go
  FSummaryGroups.reset();
  FFooterSummaryItems.reset();
  FDefaultGroupSummaryItems.reset();
}

// Copies the items, groups, options and event inside one bracket. Items are made anew here, and
// their fields are translated to those of this controller.
void TqcDataSummary::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TqcDataSummary*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    // An item of the source's controller maps to this controller's item of the
    // same identifier (or to itself when both share their items).
    TqcCustomDataController* srcDc = src->FDataController;
    // First the item is looked up directly, then by the identifier it has in the source's
    // controller. An item without a counterpart gives null, and the copied summary item then has
    // no field.
    auto fieldOf = [&](TObject* item) -> TqcCustomDataField* {
      if (!FDataController || !item) return nullptr;
      if (TqcCustomDataField* f = FDataController->Fields()->FieldByItem(item)) return f;
      if (!srcDc) return nullptr;
      int id = srcDc->GetItemID(item);
      TObject* mine = id == -1 ? nullptr : FDataController->GetItemByID(id);
      return mine ? FDataController->Fields()->FieldByItem(mine) : nullptr;
    };
    auto copyItems = [&fieldOf](TqcDataSummaryItems* to, const TqcDataSummaryItems* from, TqcCustomDataController* dc) {
      to->Clear();
      for (int i = 0; i < from->Count(); ++i) {
        TqcDataSummaryItem* a = to->Add();
        const TqcDataSummaryItem* b = from->Items(i);
        a->SetFormat(b->Format());
        a->SetKind(b->Kind());
        a->SetPosition(b->Position());
        if (dc && b->ItemLink()) a->SetField(fieldOf(b->ItemLink()));
      }
    };
    copyItems(FDefaultGroupSummaryItems.get(), src->FDefaultGroupSummaryItems.get(), FDataController);
    copyItems(FFooterSummaryItems.get(), src->FFooterSummaryItems.get(), FDataController);
    FSummaryGroups->Clear();
    for (int g = 0; g < src->FSummaryGroups->Count(); ++g) {
      TqcDataSummaryGroup* to = FSummaryGroups->Add();
      const TqcDataSummaryGroup* from = src->FSummaryGroups->Items(g);
      copyItems(to->SummaryItems(), from->SummaryItems(), FDataController);
      for (int i = 0; i < from->Links()->Count(); ++i) {
        TqcDataSummaryGroupItemLink* l = to->Links()->Add();
        if (FDataController && from->Links()->Items(i)->ItemLink()) l->SetField(fieldOf(from->Links()->Items(i)->ItemLink()));
      }
    }
    FOptions = src->FOptions;
    OnAfterSummary = src->OnAfterSummary;
    // Forces a calculation at the end of the bracket even if the copied items raised none
    // themselves.
    FPending = true;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Also brackets the controller, so that a recalculation and the layout change it causes reach the
// view as one update.
void TqcDataSummary::BeginUpdate() {
  ++FLockCount;
  if (FDataController) FDataController->BeginUpdate();
}

void TqcDataSummary::EndUpdate() {
  if (FLockCount <= 0) return;
  // The values are calculated before the controller's bracket closes, so its notifications already
  // find the new ones.
  if (--FLockCount == 0 && FPending) {
    Recalculate();
    if (FDataController) FDataController->Change(dcicLayout);
  }
  if (FDataController) FDataController->EndUpdate();
}

void TqcDataSummary::Changed(bool ARecalculate) {
  // Inside a bracket only the need to recalculate is remembered; a change of format alone leaves
  // no trace there.
  if (FLockCount > 0) {
    FPending = FPending || ARecalculate;
    return;
  }
  if (ARecalculate) Recalculate();
  if (FDataController) FDataController->Change(dcicLayout);
}

void TqcDataSummary::SetOptions(TqcSummaryOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  Changed(true);
}

// The field grouped at this level decides: if a summary group links it, that group's items apply,
// else the default ones. It never returns null.
TqcDataGroupSummaryItems* TqcDataSummary::GroupSummaryItems(int ALevel) {
  if (FDataController && ALevel >= 0 && ALevel < FDataController->GetGroupingItemCount()) {
    TqcCustomDataField* f = FDataController->Info()->GroupingFieldList()->Items(ALevel).Field;
    if (TqcDataSummaryGroup* g = FSummaryGroups->FindByField(f)) return g->SummaryItems();
  }
  return FDefaultGroupSummaryItems.get();
}

namespace {
// The state of one item over one pass. The count grows with each record that takes part, and
// serves both the count and the average.
struct TAccumulator {
  Variant Value;  // Empty until the first record
  int Count = 0;
};

// The variant comparison, with the common same-type cases answered directly.
int CompareForSummary(const Variant& A, const Variant& B) {
  if (A.VType() == B.VType()) {
    if (A.VType() == varDouble || A.VType() == varDate) {
      double x = A.RawDouble(), y = B.RawDouble();
      // A NaN falls through to the general comparison, which decides its place.
      if (x == x && y == y) return x < y ? -1 : (y < x ? 1 : 0);
    } else if (A.VType() == varInteger) {
      int64_t x = A.RawInt(), y = B.RawInt();
      return x < y ? -1 : (y < x ? 1 : 0);
    }
  }
  return qcVarCompare(A, B);
}

void Accumulate(TqcDataSummaryItems* Items, TqcDataSummaryItem* Item, TqcSummaryOptions Options, int RecordIndex,
                const Variant& Value0, TAccumulator& A) {
  const Variant& Value = Value0.Deref();
  // The event gets the accumulator and count to change and may take over the record completely by
  // setting done. It is called for items of kind skNone as well.
  if (Items->OnSummary) {
    bool done = false;
    Items->OnSummary(Item, RecordIndex, Value, A.Value, A.Count, done);
    if (done) return;
  }
  TqcSummaryKind kind = Item->Kind();
  if (kind == skNone) return;
  bool isNull = Value.IsNull();
  // With soNullIgnore a Null does not take part at all; without it it raises the count. The
  // average of 4, Null, 8 is 12 / 2 = 6 with the option and 12 / 3 = 4 without.
  if ((Options & qcSummaryOptionBit(soNullIgnore)) && isNull) return;
  // The first record starts the accumulator. A count needs no value. For a minimum or maximum a
  // Null leaves it Empty, so that the first real value starts it; for a sum or average a Null
  // starts it at 0.
  if (A.Value.IsEmpty()) {
    if (kind == skCount) {
    } else if ((kind == skMin || kind == skMax) && isNull) {
    } else if (isNull && (kind == skSum || kind == skAverage)) {
      A.Value = Variant(0);
    } else {
      A.Value = Value;
    }
  } else if (!isNull && !A.Value.IsNull()) {
    switch (kind) {
      case skSum: case skAverage: AddToAccumulator(A.Value, Value); break;
      case skMin: if (CompareForSummary(Value, A.Value) < 0) A.Value = Value; break;
      case skMax: if (CompareForSummary(Value, A.Value) > 0) A.Value = Value; break;
      default: break;
    }
  }
  ++A.Count;
}

// A count is answered even for no records, as 0. The other kinds give Null when nothing was
// gathered, which is shown as an empty text. An average of dates is a date again, and one that
// cannot be computed is Null.
Variant Finish(TqcDataSummaryItem* Item, const TAccumulator& A) {
  TqcSummaryKind kind = Item->Kind();
  if (kind == skCount) return Variant(A.Count);
  if (A.Value.IsEmpty()) return Variant::Null();
  if (kind == skAverage && A.Count >= 1 && !A.Value.IsNull()) {
    try {
      double avg = A.Value.AsDouble() / A.Count;
      return A.Value.VType() == varDate ? Variant::FromDate(avg) : Variant(avg);
    } catch (const EVariantError&) {
      return Variant::Null();
    }
  }
  return NarrowInteger(A.Value);
}

// Reads each linked field of a record once for all the items that use it.
class TValueReader {
public:
  // Gives each distinct field a slot and each item the number of its slot: a sum and an average of
  // one field and a sum of another get 0, 0, 1. Items that calculate nothing get -1 and read as
  // Null.
  TValueReader(TqcCustomDataController* dc, TqcDataSummaryItems* items) : FDC(dc) {
    for (int i = 0; i < items->Count(); ++i) {
      TqcDataSummaryItem* item = items->Items(i);
      TqcCustomDataField* f = item->Kind() == skNone && !items->OnSummary ? nullptr : item->Field();
      int slot = -1;
      if (f) {
        auto it = std::find(FFields.begin(), FFields.end(), f);
        slot = int(it - FFields.begin());
        if (it == FFields.end()) FFields.push_back(f);
      }
      FSlots.push_back(slot);
    }
    FValues.resize(FFields.size());
  }
  void Read(int r) {
    for (size_t k = 0; k < FFields.size(); ++k) FValues[k] = FDC->GetFieldValue(r, FFields[k]);
  }
  const Variant& Value(int i) const { return FSlots[size_t(i)] < 0 ? FNull : FValues[size_t(FSlots[size_t(i)])]; }

private:
  TqcCustomDataController* FDC;
  std::vector<TqcCustomDataField*> FFields;
  std::vector<int> FSlots;
  std::vector<Variant> FValues;
  Variant FNull = Variant::Null();
};

Variant MakeValues(const std::vector<Variant>& v) {
  // The values become a zero-based variant array with one element per item. Without items the
  // result is Null, which the readers tell from an array before they index it.
  if (v.empty()) return Variant::Null();
  Variant a = Variant::CreateArray({0, int(v.size()) - 1}, varVariant);
  for (size_t i = 0; i < v.size(); ++i) VarArrayItem(a, int(i)) = v[i];
  return a;
}

// One computation of a collection's items over the records added to it.
class TSummaryPass {
public:
  // The accumulators and slots are sized for the items present now, so the collection must not
  // change before Values is called.
  TSummaryPass(TqcCustomDataController* dc, TqcDataSummaryItems* items, TqcSummaryOptions options)
      : FItems(items), FOptions(options), FAcc(size_t(items->Count())), FReader(dc, items) {}
  void Add(int r) {
    FReader.Read(r);
    for (int i = 0; i < FItems->Count(); ++i) {
      TqcDataSummaryItem* item = FItems->Items(i);
      if (item->Kind() == skNone && !FItems->OnSummary) continue;
      Accumulate(FItems, item, FOptions, r, FReader.Value(i), FAcc[size_t(i)]);
    }
  }
  // The finished values, one per item (Null without items).
  Variant Values() {
    std::vector<Variant> values;
    for (int i = 0; i < FItems->Count(); ++i) values.push_back(Finish(FItems->Items(i), FAcc[size_t(i)]));
    return MakeValues(values);
  }

private:
  TqcDataSummaryItems* FItems;
  TqcSummaryOptions FOptions;
  std::vector<TAccumulator> FAcc;
  TValueReader FReader;
};
}  // namespace

// Adds up the records the filter shows, or only the selected ones with soSelectedRecords. The
// selection is turned into a flag per record first, so a record under a selected group that is
// also selected itself counts once.
void TqcDataSummary::CalculateFooter() {
  TqcCustomDataController* dc = FDataController;
  std::vector<bool> selected;
  bool onlySelected = (FOptions & qcSummaryOptionBit(soSelectedRecords)) != 0;
  if (onlySelected) {
    selected.assign(size_t(dc->GetRecordCount()), false);
    for (int i = 0; i < dc->GetSelectedCount(); ++i)
      ForEachRowRecord(dc, dc->GetSelectedRowIndex(i), [&](int r) { selected[size_t(r)] = true; });
  }
  TSummaryPass pass(dc, FFooterSummaryItems.get(), FOptions);
  // Without items there is nothing to add up (the values are Null).
  if (FFooterSummaryItems->Count() > 0)
    for (int r : dc->Info()->RecordList())
      if (!onlySelected || selected[size_t(r)]) pass.Add(r);
  FFooterSummaryValues = pass.Values();
}

// Each group is computed on its own from its positions, so the records of an inner group are read
// again for each group around it. The option for selected records has no effect here; it concerns
// the footer.
void TqcDataSummary::CalculateGroups() {
  TqcCustomDataController* dc = FDataController;
  TqcDataGroups* groups = dc->DataGroups();
  const std::vector<int>& list = dc->Info()->RecordList();
  for (int gi = 0; gi < groups->Count(); ++gi) {
    TqcDataGroupInfo& g = groups->Items(gi);
    TqcDataGroupSummaryItems* items = GroupSummaryItems(g.Level);
    if (items->Count() == 0) {
      g.SummaryValues = Variant::Null();
      continue;
    }
    TSummaryPass pass(dc, items, FOptions);
    for (int p = g.FirstRecordListIndex; p <= g.LastRecordListIndex; ++p) pass.Add(list[size_t(p)]);
    g.SummaryValues = pass.Values();
  }
}

// Computes everything anew from the current rows. Inside a bracket it is only noted. Group values
// are stored in the groups themselves, so they are lost when DoGroup runs and must be calculated
// after it.
void TqcDataSummary::Recalculate() {
  if (FLockCount > 0) {
    FPending = true;
    return;
  }
  FPending = false;
  if (!FDataController) return;
  // In grid mode the controller holds only a window of the records.
  if (!FDataController->IsGridMode()) {
    CalculateFooter();
    CalculateGroups();
  }
  if (OnAfterSummary && !FDataController->Loading()) OnAfterSummary(this);
}

// Values and items can differ in number between a change and the next calculation, so the index is
// checked against the array.
Variant TqcDataSummary::FooterSummaryValue(int Index) const {
  if (!FFooterSummaryValues.IsArray() || Index < 0 || Index > VarArrayHighBound(FFooterSummaryValues, 1))
    return Variant::Null();
  return VarArrayItem(FFooterSummaryValues, Index);
}

String TqcDataSummary::GetFooterSummaryText(int Index) {
  if (Index < 0 || Index >= FFooterSummaryItems->Count()) return String();
  return FFooterSummaryItems->Items(Index)->FormatValue(FooterSummaryValue(Index), true);
}

String TqcDataSummary::GetGroupSummaryText(int ARowIndex) {
  TqcRowInfo ri = FDataController->GetRowInfo(ARowIndex);
  if (ri.GroupIndex < 0) return String();
  const TqcDataGroupInfo& g = FDataController->DataGroups()->Items(ri.GroupIndex);
  return GroupSummaryItems(g.Level)->GetGroupText(g.SummaryValues);
}

int TqcDataSummary::GetGroupFooterIndexOfItemLink(int ALevel, TqcCustomDataField* AField) {
  TqcDataGroupSummaryItems* items = GroupSummaryItems(ALevel);
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->Position() == spFooter && items->Items(i)->Field() == AField) return i;
  return -1;
}

// The row may be any row of the group. The search starts at its own group, or at the innermost one
// around a record row, and climbs to ALevel; a row that belongs to an outer level has no such
// footer and gives an empty text.
String TqcDataSummary::GetGroupFooterSummaryText(int ARowIndex, int ALevel, int Index) {
  TqcRowInfo ri = FDataController->GetRowInfo(ARowIndex);
  int gi = ri.GroupIndex;
  if (gi < 0) {
    int pos = FDataController->Info()->RecordListIndexOf(ri.RecordIndex);
    gi = pos < 0 ? -1 : FDataController->DataGroups()->InnermostByRecordListIndex(pos);
  }
  while (gi >= 0 && FDataController->DataGroups()->Items(gi).Level > ALevel) gi = FDataController->DataGroups()->Items(gi).Parent;
  if (gi < 0 || FDataController->DataGroups()->Items(gi).Level != ALevel) return String();
  TqcDataGroupSummaryItems* items = GroupSummaryItems(ALevel);
  if (Index < 0 || Index >= items->Count()) return String();
  const Variant& values = FDataController->DataGroups()->Items(gi).SummaryValues;
  Variant v = values.IsArray() && Index <= VarArrayHighBound(values, 1) ? VarArrayItem(values, Index) : Variant::Null();
  return items->Items(Index)->FormatValue(v, true);
}

// Clears the field in all items and links. The pointers are set directly, not through SetField, so
// no links are deleted during the walk and just one change is raised at the end. The items
// themselves stay, without a field.
void TqcDataSummary::RemoveField(TqcCustomDataField* AField) {
  bool changed = false;
  auto clear = [&](TqcDataSummaryItems* items) {
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Field() == AField) {
        items->Items(i)->FField = nullptr;
        changed = true;
      }
  };
  FLockCount++;
  clear(FDefaultGroupSummaryItems.get());
  clear(FFooterSummaryItems.get());
  for (int g = 0; g < FSummaryGroups->Count(); ++g) {
    clear(FSummaryGroups->Items(g)->SummaryItems());
    TqcDataSummaryGroupItemLinks* links = FSummaryGroups->Items(g)->Links();
    for (int i = 0; i < links->Count(); ++i)
      if (links->Items(i)->Field() == AField) {
        links->Items(i)->FField = nullptr;
        changed = true;
      }
  }
  FLockCount--;
  if (changed) Changed(true);
}

// ---------------------------------------------------------------- notifier

TqcDataControllerNotifier::TqcDataControllerNotifier(TqcCustomDataController* ADataController)
    : TComponent(nullptr), FDataController(ADataController) {}

void TqcDataControllerNotifier::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // The notifier's own destruction is not passed on; the controller is told about other components
  // only.
  if (AComponent == this && (ComponentState() & csDestroying)) return;
  FDataController->RemoveNotification(AComponent);
}

// ---------------------------------------------------------------- controller

namespace {
const TTypeInfo* TypeInfo_TqcDataControllerOptions() {
  static const TTypeInfo o = MakeEnumTypeInfo(
      "TqcDataControllerOption", {"dcoAnsiSort", "dcoCaseInsensitive", "dcoAssignGroupingValues",
                                  "dcoAssignMasterDetailKeys", "dcoSaveExpanding", "dcoSortByDisplayText"});
  static const TTypeInfo s = MakeSetTypeInfo("TqcDataControllerOptions", &o);
  return &s;
}
}  // namespace

const TClassInfo& TqcCustomDataController::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TqcCustomDataController> p;
    p.Obj("Filter", [](const TqcCustomDataController& c) { return static_cast<TObject*>(c.Filter()); }, nullptr,
          &TqcDataFilterCriteria::StaticClassInfo());
    p.Ordinal("Options", TypeInfo_TqcDataControllerOptions(), &TqcCustomDataController::GetOptions,
              &TqcCustomDataController::SetOptions, int64_t(qcDefaultDataControllerOptions));
    p.Obj("Summary", [](const TqcCustomDataController& c) { return static_cast<TObject*>(c.Summary()); }, nullptr,
          &TqcDataSummary::StaticClassInfo());
    return p.Build("TqcCustomDataController", &TPersistent::StaticClassInfo());
  }();
  return info;
}

// Builds the permanent parts first, since the selection needs the info object and the filter and
// summary look at the fields. Factory overrides of a derived class are not reached during
// construction; such a class can call CreateParts again, which carries settings over.
TqcCustomDataController::TqcCustomDataController(TComponent* AOwner) : FOwner(AOwner) {
  FDataStorage = std::make_unique<TqcDataStorage>();
  FFields = std::make_unique<TqcCustomDataFieldList>(this);
  FInfo = std::make_unique<TqcCustomDataControllerInfo>(this);
  FSearch = std::make_unique<TqcDataControllerSearch>(this);
  FGroups = std::make_unique<TqcDataControllerGroups>(this);
  FNotifier = std::make_unique<TqcDataControllerNotifier>(this);
  CreateParts();
}

const TClassInfo& TqcCustomDataController::GetSummaryItemClass() const { return TqcDataSummaryItem::StaticClassInfo(); }

const TClassInfo& TqcCustomDataController::GetSummaryGroupItemLinkClass() const {
  return TqcDataSummaryGroupItemLink::StaticClassInfo();
}

std::unique_ptr<TqcDataFilterCriteria> TqcCustomDataController::CreateFilter() {
  return std::make_unique<TqcDataFilterCriteria>(this);
}

std::unique_ptr<TqcDataSummary> TqcCustomDataController::CreateSummary() { return std::make_unique<TqcDataSummary>(this); }

std::unique_ptr<TqcCustomDataField> TqcCustomDataController::CreateField(TqcCustomDataFieldList* AFieldList,
                                                                         TObject* AItem, bool AIsInternal) {
  return std::make_unique<TqcCustomDataField>(AFieldList, AItem, AIsInternal);
}

std::unique_ptr<TqcCustomDataRelation> TqcCustomDataController::CreateRelation(TqcCustomDataRelationList* ARelationList,
                                                                               TObject* AItem) {
  return std::make_unique<TqcCustomDataRelation>(ARelationList, AItem);
}

std::unique_ptr<TqcDataSelection> TqcCustomDataController::CreateSelection() {
  return std::make_unique<TqcDataSelection>(FInfo.get());
}

// Makes the provider, selection, filter and summary and puts them in place of existing ones. All
// four are made before any is replaced, so a failing factory leaves the controller with its old
// parts.
void TqcCustomDataController::CreateParts() {
  std::unique_ptr<TqcCustomDataProvider> provider = CreateProvider();
  std::unique_ptr<TqcDataSelection> selection = CreateSelection();
  std::unique_ptr<TqcDataFilterCriteria> filter = CreateFilter();
  std::unique_ptr<TqcDataSummary> summary = CreateSummary();
  BeginUpdate();
  try {
    // Replaced parts keep their settings; their items link to the same fields.
    if (FFilter) filter->Assign(FFilter.get());
    if (FSummary) summary->Assign(FSummary.get());
    FFilter = std::move(filter);
    FSummary = std::move(summary);
    FInfo->SetSelection(std::move(selection));
    TqcCustomDataSource* source = FProvider ? FProvider->CustomDataSource() : nullptr;
    // An open edit belongs to the old provider and its internal records, so it is cancelled while
    // that provider still exists.
    if (FProvider) FProvider->Cancel();
    if (source) {
      // Detached without a reload: the new provider attaches it and reloads.
      if (source->FProvider == FProvider.get()) source->FProvider = nullptr;
      if (source->FCurrentProvider == FProvider.get()) source->FCurrentProvider = nullptr;
      FProvider->FCustomDataSource = nullptr;
    }
    FProvider = std::move(provider);
    if (source) {
      FProvider->SetCustomDataSource(source);
      // A provider that takes no custom source leaves the controller unbound.
      if (FProvider->CustomDataSource() != source) DataSourceChanged();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The flag comes first: Change, DataChanged and ForgetField return at once while it is set. The
// source is detached and the edit reset while the provider and storage still work.
TqcCustomDataController::~TqcCustomDataController() {
  FDestroying = true;
  FProvider->SetCustomDataSource(nullptr);
  FProvider->ResetEditing();
  FDataStorage->Clear(false);  // detail objects go while everything they may refer to is here
  // The summary and filter name fields, so they go before the fields do. Fields delete their value
  // definitions, which belong to the storage, so the storage is the last to go.
  FSummary.reset();
  FFilter.reset();
  FNotifier.reset();
  FFields.reset();
  FInfo.reset();
  FProvider.reset();
  FDataStorage.reset();
}

std::unique_ptr<TqcCustomDataProvider> TqcCustomDataController::CreateProvider() {
  return std::make_unique<TqcCustomDataProvider>(this);
}

// Copies the filter, summary and events in one bracket. Items, sorting, grouping and data stay as
// they are here.
void TqcCustomDataController::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TqcCustomDataController*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    FFilter->Assign(src->FFilter.get());
    FSummary->Assign(src->FSummary.get());
    OnCompare = src->OnCompare;
    OnDataChanged = src->OnDataChanged;
    OnGroupingChanged = src->OnGroupingChanged;
    OnRecordChanged = src->OnRecordChanged;
    OnSortingChanged = src->OnSortingChanged;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- items

TqcCustomDataField* TqcCustomDataController::AddItem(TObject* AItem) {
  if (AItem && FFields->FieldByItem(AItem)) RaiseDC(sqcItemAlreadyExists);
  TqcCustomDataField* f = FFields->Add(AItem, false);
  Change(dcicLayout);
  return f;
}

void TqcCustomDataController::RemoveItem(TObject* AItem) {
  TqcCustomDataField* f = FFields->FieldByItem(AItem);
  if (!f) return;
  // One bracket covers taking the field out of filter, summary, sorting and grouping, which would
  // otherwise each compute the rows again.
  BeginUpdate();
  try {
    FFields->Remove(f);
    Change(dcicLayout | dcicLoad);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Removes every reference to a field that is about to be deleted. It is called by the field list
// before the field goes, and each part may raise its change within the bracket.
void TqcCustomDataController::ForgetField(TqcCustomDataField* AField) {
  if (FDestroying) return;
  BeginUpdate();
  try {
    if (FFilter) FFilter->RemoveItemByItemLink(AField);
    if (FSummary) FSummary->RemoveField(AField);
    if (FIncrementalFilterField == AField) {
      FIncrementalFilterField = nullptr;
      FIncrementalFilterText.clear();
      Change(dcicFilter);
    }
    if (FSearchField == AField) {
      // The search is cancelled while its field is still set, so the view learns of the end before
      // the pointer is cleared.
      FSearch->Cancel();
      FSearchField = nullptr;
    }
    if (FRecordHandleField == AField) FRecordHandleField = nullptr;
    if (FDetailField == AField) FDetailField = nullptr;
    FInfo->RemoveField(AField);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TqcCustomDataField* TqcCustomDataController::GetItemField(int AItemIndex) const {
  CheckItemRange(AItemIndex);
  return FFields->Items(AItemIndex);
}

// An internal field has a place in the list but is no item, so it answers -1.
int TqcCustomDataController::GetItemIndex(TObject* AItem) const {
  TqcCustomDataField* f = FFields->FieldByItem(AItem);
  return f && !f->IsInternal() ? f->Index() : -1;
}

TObject* TqcCustomDataController::GetItem(int AItemIndex) { return GetItemField(AItemIndex)->Item(); }

// Searches the items by identifier from the start and returns null if none has it.
TObject* TqcCustomDataController::GetItemByID(int AID) {
  for (int i = 0; i < ItemCount(); ++i)
    if (GetItemID(GetItem(i)) == AID) return GetItem(i);
  return nullptr;
}

TqcValueTypeClass TqcCustomDataController::GetItemValueTypeClass(int AItemIndex) {
  return GetItemField(AItemIndex)->ValueTypeClass();
}

void TqcCustomDataController::SetItemValueTypeClass(int AItemIndex, TqcValueTypeClass Value) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  if (f->ValueTypeClass() == Value && f->ValueDef()) return;
  BeginUpdate();
  try {
    f->SetValueTypeClass(Value);
    DoValueTypeClassChanged(AItemIndex);
    // A new type means a new value definition. In provider mode the records are loaded again from
    // the source; otherwise the rows are computed from what the storage holds.
    if (IsProviderMode())
      LoadData();
    else
      Change(dcicLoad | dcicLayout);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDataController::SetItemTextStored(int AItemIndex, bool Value) {
  GetItemField(AItemIndex)->SetTextStored(Value);
  Change(dcicLoad | dcicLayout);
}

void TqcCustomDataController::CheckRecordRange(int ARecordIndex) const {
  if (ARecordIndex >= 0 && ARecordIndex < GetRecordCount()) return;
  // An internal record counts while it is the one being edited or the new item
  // row's record (internal records start at -1).
  if (ARecordIndex < 0 && ARecordIndex != qcNoEditingRecord &&
      ((FProvider->IsEditing() && ARecordIndex == FProvider->EditingRecordIndex()) ||
       ARecordIndex == FNewItemRecordIndex))
    return;
  RaiseDC(sqcRecordIndexError);
}

void TqcCustomDataController::CheckItemRange(int AItemIndex) const {
  if (AItemIndex < 0 || AItemIndex >= ItemCount()) RaiseDC(sqcItemIndexError);
}

void TqcCustomDataController::CheckRowRange(int ARowIndex) const {
  if (ARowIndex < 0 || ARowIndex >= GetRowCount()) RaiseDC(sqcRowIndexError);
}

// ---- updates and notifications

void TqcCustomDataController::UpdateControl(TqcUpdateControlInfo* AInfo) {
  if (OnUpdateControl) OnUpdateControl(AInfo);
}

void TqcCustomDataController::BeginUpdate() { FInfo->BeginUpdate(); }

void TqcCustomDataController::EndUpdate() {
  // Update reports only when info flags were raised. Notifications still waiting once the lock is
  // gone are sent here.
  FInfo->EndUpdate();
  if (LockCount() == 0 && (FChanges || FPendingKind >= 0)) SendNotifications();
}

void TqcCustomDataController::Change(uint16_t AFlags) {
  if (FDestroying) return;
  FInfo->Change(AFlags);
}

void TqcCustomDataController::InfoChanged(uint16_t AFlags) {
  FChanges |= AFlags;
  if (LockCount() == 0) SendNotifications();
}

// Several changes made before the next notification are merged into one. Kinds 0 and 1 are a value
// and a record, 2 and 3 records added and removed, 4 the data as a whole.
void TqcCustomDataController::DataChanged(int AKind, int AItemIndex, int ARecordIndex) {
  if (FDestroying) return;
  if (FPendingKind < 0) {
    FPendingKind = AKind;
    FPendingItem = AItemIndex;
    FPendingRecord = ARecordIndex;
  } else if (ARecordIndex != FPendingRecord) {
    FPendingKind = 4;
    FPendingItem = -1;
    FPendingRecord = -1;
  } else if (AKind >= 2 || FPendingKind >= 2) {
    if (AKind != FPendingKind) {
      FPendingKind = 4;
      FPendingItem = -1;
      FPendingRecord = -1;
    }
  } else if (!(AKind == 0 && FPendingKind == 0 && AItemIndex == FPendingItem)) {
    FPendingKind = 1;
    FPendingItem = -1;
  }
  // Selected entries name records by index, and a deletion shifts the indexes behind it, so the
  // selection is dropped.
  if (AKind == 3) FInfo->Selection()->ClearAll();
  // A value of an internal record (a record being inserted) changes no row.
  Change(AKind <= 1 && ARecordIndex < 0 ? dcicData : dcicLoad | dcicData);
}

void TqcCustomDataController::CollectSelectionState(int& ACount, int& AFirst) const {
  ACount = GetSelectedCount();
  AFirst = ACount > 0 ? GetSelectedRowIndex(0) : -1;
}

namespace {
// Changes that alter the rows a view shows.
constexpr uint16_t dcicRowsChanged =
    dcicLayout | dcicExpanding | dcicGrouping | dcicSorting | dcicLoad | dcicFilter | dcicDetail;
}  // namespace

// Sends the collected changes in a fixed order: data or layout, focus, selection, search,
// bookmark, then the events for the application and last the master controller.
void TqcCustomDataController::SendNotifications() {
  if (FDestroying) return;
  // The state is copied and cleared before anyone is called, so a change made in a handler is
  // collected for the next round instead of being wiped out at the end of this one.
  uint16_t ch = FChanges;
  FChanges = 0;
  bool dataChanged = FPendingKind >= 0;
  int kind = FPendingKind, item = FPendingItem, record = FPendingRecord;
  FPendingKind = -1;
  FPendingItem = FPendingRecord = -1;
  if (dataChanged) {
    // A value change without an item is a change of the record, and one without a record is a
    // change of everything. Kinds from 2 up name no item.
    if (kind == 0 && item == -1) kind = 1;
    if (kind < 2 && record == -1) kind = 4;
    if (kind >= 2) item = -1;
  }
  // Only the widest of the three is sent: a data change makes the view read everything again, a
  // layout change covers the rows, and a repaint of one record is needed only if neither happened.
  if (dataChanged) {
    TqcDataChangedInfo info(uint8_t(kind), item, record);
    UpdateControl(&info);
  } else if (ch & dcicRowsChanged) {
    TqcLayoutChangedInfo info;
    UpdateControl(&info);
  } else if (ch & dcicView) {
    TqcUpdateRecordInfo info(FProvider->IsEditing() ? FProvider->EditingRecordIndex() : GetFocusedRecordIndex());
    UpdateControl(&info);
  }
  TqcDataFocusingInfo prev = FInfo->PrevFocusingInfo(), cur = FInfo->FocusingInfo();
  // The row and the record are compared separately: after a sort the same record may be in another
  // row, and after a deletion another record may be in the same row.
  bool rowChanged = prev.RowIndex != cur.RowIndex, recordChanged = prev.RecordIndex != cur.RecordIndex;
  if (rowChanged || recordChanged || FNewItemRowFocusingChanged) {
    bool newItemRowChanged = FNewItemRowFocusingChanged;
    FNewItemRowFocusingChanged = false;
    // Taken over before the handlers run, so that a nested notification does not report the same
    // move again.
    FInfo->ResetPrevFocusingInfo();
    // A focus move that the search did not make itself ends the search.
    if (FSearching && !FSearch->Locked()) {
      FSearching = false;
      FSearchText.clear();
      ch |= dcicSearch;
    }
    if (rowChanged) {
      TqcFocusedRowChangedInfo info(cur.RowIndex, prev.RowIndex);
      UpdateControl(&info);
    }
    TqcFocusedRecordChangedInfo info;
    info.PrevFocusedRecordIndex = prev.RecordIndex;
    info.FocusedRecordIndex = cur.RecordIndex;
    info.FocusedRowIndex = cur.RowIndex;
    info.PrevFocusedRowIndex = prev.RowIndex;
    info.NewItemRowFocusingChanged = newItemRowChanged;
    UpdateControl(&info);
  }
  int count, first;
  CollectSelectionState(count, first);
  if (count != FPrevSelectedCount || first != FPrevFirstSelected || (ch & dcicSelection)) {
    TqcSelectionChangedInfo info;
    // The affected rows are listed only when at most one row was selected before and after: from
    // row 2 to row 5 gives 2, 5. Otherwise the list stays empty.
    if (FPrevSelectedCount <= 1 && count <= 1) {
      int prevFirst = FPrevSelectedCount == 1 ? FPrevFirstSelected : -1;
      int newFirst = count == 1 ? first : -1;
      if (prevFirst != -1) info.RowIndexes.push_back(prevFirst);
      if (newFirst != -1 && newFirst != prevFirst) info.RowIndexes.push_back(newFirst);
    }
    FPrevSelectedCount = count;
    FPrevFirstSelected = first;
    UpdateControl(&info);
  }
  if (ch & dcicSearch) {
    TqcSearchChangedInfo info;
    UpdateControl(&info);
  }
  if (ch & dcicBookmark) {
    TqcBookmarkChangedInfo info;
    UpdateControl(&info);
  }
  // Each event once per change, never re-entered from its own handler.
  auto fire = [this](bool& AChanged, const TNotifyEvent& AEvent, bool& AInEvent) {
    if (!AChanged) return;
    AChanged = false;
    if (!AEvent || AInEvent) return;
    AInEvent = true;
    try {
      AEvent(this);
    } catch (...) {
      AInEvent = false;
      throw;
    }
    AInEvent = false;
  };
  fire(FGroupingChanged, OnGroupingChanged, FInGroupingChanged);
  fire(FSortingChanged, OnSortingChanged, FInSortingChanged);
  if (dataChanged) NotifyDataChangedAfter(kind, item, record);
  // A detail bound to a master record tells its master that its rows changed.
  if ((dataChanged || (ch & dcicRowsChanged)) && FMasterRelation && !FIsPattern && !FDestroying)
    FMasterRelation->DataController()->DetailChanged(this);
}

// The events for the application. During a load they are put off, and LoadData sends a single one
// when it has finished.
void TqcCustomDataController::NotifyDataChangedAfter(int AKind, int AItemIndex, int ARecordIndex) {
  if (FOwner && (FOwner->ComponentState() & csDestroying)) return;
  if (FLoading) {
    FDeferredNotification = true;
    return;
  }
  if (OnRecordChanged && AKind <= 1 && ARecordIndex != -1) OnRecordChanged(this, ARecordIndex, AItemIndex);
  if (OnDataChanged) OnDataChanged(this);
  if (FListenersLock == 0) {
    auto listeners = FListeners;  // a listener may remove itself
    for (auto& l : listeners) l.second(this);
  }
}

// ---- data source and loading

void TqcCustomDataController::SetCustomDataSource(TqcCustomDataSource* ASource) {
  FProvider->SetCustomDataSource(ASource);
}

// Adapts the storage to a new source, or to none, and loads. The internal field for record handles
// exists exactly while the controller is in provider mode, so it is added or removed here.
void TqcCustomDataController::DataSourceChanged() {
  BeginUpdate();
  try {
    FInfo->SaveExpandingBeforeChange();
    FDataStorage->Clear(false);
    FImplicitHandleCount = 0;
    FBookmarkRecordIndex = -1;
    FDataStorage->SetStoredValuesOnly(IsProviderMode() || IsGridMode());
    if (IsProviderMode() && !FRecordHandleField) {
      FRecordHandleField = FFields->Add(nullptr, true);
      FRecordHandleField->SetValueTypeClass(qcValueType<TqcNativeIntValueType>());
    } else if (!IsProviderMode() && FRecordHandleField) {
      TqcCustomDataField* f = FRecordHandleField;
      // The member is cleared before the field is removed, so nothing reads a handle through a
      // field that is being deleted.
      FRecordHandleField = nullptr;
      FFields->Remove(f);
    }
    LoadData();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Replaces all records by those of the source or of a provider with its own data. FLoading is
// restored to its former value, not just cleared, because loads may be nested and the outer one is
// still running.
void TqcCustomDataController::LoadData() {
  bool wasLoading = FLoading;
  FLoading = true;
  try {
    BeginUpdate();
    try {
      // The expansion is saved while the old records can still be read.
      FInfo->SaveExpandingBeforeChange();
      // The record being edited (and its saved copy) go with the records.
      if (!FProvider->KeepInternalRecords() && FProvider->IsEditing()) {
        FProvider->ResetEditing();
        FNewItemRecordIndex = 0;
      }
      FDataStorage->Clear(FProvider->KeepInternalRecords());
      FImplicitHandleCount = 0;
      if (IsProviderMode()) {
        // LoadRecordHandles finds its controller through this pointer; without it a shared source
        // would fill the storage of the controller that asked last.
        CustomDataSource()->FCurrentProvider = FProvider.get();
        CustomDataSource()->LoadRecordHandles();
      } else if (!IsGridMode() && !FProvider->LoadAllRecords(*FDataStorage)) {
        // A provider with data of its own hands it over record by record.
        FProvider->First();
        // One reader and one loader serve all records, so the definitions and fields are looked up
        // once.
        TqcValueDefRecordReader reader(FProvider.get(), -1);
        TqcDataStorage::TRecordLoader loader(*FDataStorage, reader, true);
        while (!FProvider->IsEOF()) {
          int r = FDataStorage->AppendRecord();
          // The reader has to point at the new record before the loader reads from it.
          reader.SetRecordIndex(r);
          loader.Read(r);
          FProvider->Next();
        }
      }
      InvalidateHandleMap();
      if (FBookmarkRecordIndex >= GetRecordCount()) FBookmarkRecordIndex = -1;
      DataChanged(4, -1, -1);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  } catch (...) {
    FLoading = wasLoading;
    throw;
  }
  // The notifications sent when the bracket closed fell into the load and were put off. Now that
  // no load is running, they go out once as a change of everything.
  FLoading = wasLoading;
  if (!FLoading && FDeferredNotification) {
    FDeferredNotification = false;
    NotifyDataChangedAfter(4, -1, -1);
  }
}

// ---- records and values

int TqcCustomDataController::GetRecordCount() const { return FDataStorage->RecordCount(); }

// In provider mode the source changes its own number of records. Otherwise the storage is resized,
// and the expansion is saved first only when records go, as values are lost just then.
void TqcCustomDataController::SetRecordCount(int ACount) {
  if (IsProviderMode()) {
    FProvider->SetRecordCount(ACount);
    return;
  }
  int old = GetRecordCount();
  ACount = std::max(ACount, 0);
  if (ACount == old) return;
  if (ACount < old) FInfo->SaveExpandingBeforeChange();
  FDataStorage->SetRecordCount(ACount);
  if (FBookmarkRecordIndex >= ACount) FBookmarkRecordIndex = -1;
  DataChanged(ACount > old ? 2 : 3, -1, -1);
}

int TqcCustomDataController::AppendRecord() {
  int r = FProvider->AppendRecord();
  InvalidateHandleMap();
  DataChanged(2, -1, -1);
  return r;
}

// An index equal to the record count is allowed and inserts at the end. The bookmark and the
// focused record are shifted by hand, so they stay with their records: focus on 4 and an insert at
// 2 gives 5. The row is found again by RestoreFocus.
int TqcCustomDataController::InsertRecord(int ARecordIndex) {
  if (ARecordIndex != GetRecordCount()) CheckRecordRange(ARecordIndex);
  BeginUpdate();
  int r;
  try {
    FInfo->SaveExpandingBeforeChange();
    r = FProvider->InsertRecord(ARecordIndex);
    InvalidateHandleMap();
    if (!IsProviderMode()) {
      // Later records moved up by one.
      TqcDataFocusingInfo& fi = FInfo->FFocusingInfo;
      if (fi.RecordIndex >= ARecordIndex) ++fi.RecordIndex;
      if (FBookmarkRecordIndex >= ARecordIndex) ++FBookmarkRecordIndex;
    }
    FInfo->Selection()->ClearAll();
    DataChanged(2, -1, -1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return r;
}

void TqcCustomDataController::DeleteRecord(int ARecordIndex) {
  CheckRecordRange(ARecordIndex);
  // An internal record that is being edited passes the range check but is not deleted here;
  // cancelling the edit removes it.
  if (ARecordIndex < 0) return;
  BeginUpdate();
  try {
    FInfo->SaveExpandingBeforeChange();
    FProvider->DeleteRecord(ARecordIndex);
    // The focus and bookmark follow their records: with record 5 focused, deleting 2 makes it 4.
    // Deleting the focused record itself leaves -1, and the next update then clears the focused
    // row.
    TqcDataFocusingInfo& fi = FInfo->FFocusingInfo;
    if (fi.RecordIndex == ARecordIndex)
      fi.RecordIndex = -1;
    else if (fi.RecordIndex > ARecordIndex)
      --fi.RecordIndex;
    if (FBookmarkRecordIndex == ARecordIndex) {
      FBookmarkRecordIndex = -1;
      Change(dcicBookmark);
    } else if (FBookmarkRecordIndex > ARecordIndex) {
      --FBookmarkRecordIndex;
    }
    DataChanged(3, -1, -1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Translates a record index to the source's handle. Without a handle field the two are the same.
// With one, a stored handle wins, then the record's own index if it is in the implicit run, and -1
// if neither exists.
TqcDataRecordHandle TqcCustomDataController::GetRecordHandle(int ARecordIndex) {
  if (!FRecordHandleField || !FRecordHandleField->ValueDef()) return ARecordIndex;
  TqcValueDef* def = FRecordHandleField->ValueDef();
  bool implicit = ARecordIndex >= 0 && ARecordIndex < FImplicitHandleCount;
  // The quick way reads the record's data directly, which requires a layout that is not waiting to
  // be rebuilt. Otherwise the general access below is used, with the same results.
  if (ARecordIndex >= 0 && ARecordIndex < FDataStorage->RecordCount() && !FDataStorage->StructureChanged() &&
      def->Size() > 0) {
    const uint8_t* data = FDataStorage->PresentData(ARecordIndex, def);
    return data ? TqcNativeIntValueType::Read(data) : implicit ? ARecordIndex : -1;
  }
  const void* p = nullptr;
  if (FDataStorage->GetDataPointer(ARecordIndex, FRecordHandleField->ValueDef(), p))
    return implicit && ARecordIndex < FDataStorage->RecordCount() ? ARecordIndex : -1;
  return TqcNativeIntValueType::Read(p);
}

// Writes the handles of implicit records into the storage before their indexes shift. Records that
// already have a stored handle are skipped, so their handle is not replaced by the index.
void TqcCustomDataController::StoreImplicitHandles(int AFrom) {
  int end = std::min(FImplicitHandleCount, FDataStorage->RecordCount());
  AFrom = std::max(AFrom, 0);
  if (AFrom >= end || !FRecordHandleField || !FRecordHandleField->ValueDef()) return;
  TqcValueDef* def = FRecordHandleField->ValueDef();
  FDataStorage->CheckStructure();  // PresentData reads the current layout
  for (int r = AFrom; r < end; ++r)
    if (!FDataStorage->PresentData(r, def)) FDataStorage->SetValue(r, def, Variant(int64_t(r)));
}

// The reverse of GetRecordHandle. The map of handle and record pairs is sorted and built on the
// first search after a change, so every change of records or handles has to call
// InvalidateHandleMap.
int TqcCustomDataController::GetRecordIndexByRecordHandle(TqcDataRecordHandle AHandle) {
  if (!FRecordHandleField) return AHandle >= 0 && AHandle < GetRecordCount() ? int(AHandle) : -1;
  // Every record before one that holds its index as its implicit handle holds
  // its own index: that record is the first with the handle.
  if (AHandle >= 0 && AHandle < FImplicitHandleCount && AHandle < GetRecordCount() && FRecordHandleField->ValueDef() &&
      !FDataStorage->StructureChanged() && FRecordHandleField->ValueDef()->Size() > 0 &&
      !FDataStorage->PresentData(int(AHandle), FRecordHandleField->ValueDef()))
    return int(AHandle);
  if (!FHandleMapValid) {
    int n = GetRecordCount();
    FHandleMap.resize(size_t(n));
    for (int i = 0; i < n; ++i) FHandleMap[size_t(i)] = {GetRecordHandle(i), i};
    std::sort(FHandleMap.begin(), FHandleMap.end());
    FHandleMapValid = true;
  }
  // Searching with the lowest possible record index finds the first pair of the handle, so if a
  // handle occurs twice the smaller record index is returned.
  auto it = std::lower_bound(FHandleMap.begin(), FHandleMap.end(), std::make_pair(AHandle, INT32_MIN));
  return it != FHandleMap.end() && it->first == AHandle ? it->second : -1;
}

// The one place where reading divides between source and storage. Internal fields, such as the
// handles themselves, always come from the storage. The range is not checked here; GetValue does
// that for callers from outside.
Variant TqcCustomDataController::GetFieldValue(int ARecordIndex, TqcCustomDataField* AField) {
  if (IsProviderMode() && !AField->IsInternal()) return FProvider->GetValue(ARecordIndex, AField);
  return FDataStorage->GetValue(ARecordIndex, AField->ValueDef());
}

String TqcCustomDataController::GetFieldDisplayText(int ARecordIndex, TqcCustomDataField* AField) {
  if (IsProviderMode() && !AField->IsInternal()) return FProvider->GetDisplayText(ARecordIndex, AField);
  return FDataStorage->GetDisplayText(ARecordIndex, AField->ValueDef());
}

Variant TqcCustomDataController::GetValue(int ARecordIndex, int AItemIndex) {
  CheckRecordRange(ARecordIndex);
  return GetFieldValue(ARecordIndex, GetItemField(AItemIndex));
}

String TqcCustomDataController::GetDisplayText(int ARecordIndex, int AItemIndex) {
  CheckRecordRange(ARecordIndex);
  return GetFieldDisplayText(ARecordIndex, GetItemField(AItemIndex));
}

// Writes to where GetFieldValue reads from for the items, then reports a change of one value. The
// rows are sorted, filtered and grouped again as a result, unless the record is internal or a
// bracket is open.
void TqcCustomDataController::SetValue(int ARecordIndex, int AItemIndex, const Variant& AValue) {
  CheckRecordRange(ARecordIndex);
  TqcCustomDataField* f = GetItemField(AItemIndex);
  if (IsProviderMode())
    FProvider->SetValue(ARecordIndex, f, AValue);
  else
    FDataStorage->SetValue(ARecordIndex, f->ValueDef(), AValue);
  DataChanged(0, AItemIndex, ARecordIndex);
}

void TqcCustomDataController::SetDisplayText(int ARecordIndex, int AItemIndex, const String& AText) {
  CheckRecordRange(ARecordIndex);
  TqcCustomDataField* f = GetItemField(AItemIndex);
  FDataStorage->SetDisplayText(ARecordIndex, f->ValueDef(), AText);
  DataChanged(0, AItemIndex, ARecordIndex);
}

void TqcCustomDataController::GetRowInfo(int ARowIndex, TqcRowInfo& ARowInfo) const {
  ARowInfo = FInfo->GetRowInfo(ARowIndex);
}

int TqcCustomDataController::GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible) {
  return FInfo->GetRowIndexByRecordIndex(ARecordIndex, AMakeVisible);
}

namespace {
TqcCustomDataField* RowField(TqcCustomDataController* dc, const TqcRowInfo& ri, int AItemIndex) {
  // A group row shows the value it is grouped by, so the field of its level takes the place of the
  // item asked for.
  if (ri.GroupIndex >= 0) return dc->Info()->GroupingFieldList()->Items(ri.Level).Field;
  return dc->GetItemField(AItemIndex);
}
}  // namespace

Variant TqcCustomDataController::GetRowValue(const TqcRowInfo& ARowInfo, int AItemIndex) {
  return GetFieldValue(ARowInfo.RecordIndex, RowField(this, ARowInfo, AItemIndex));
}

String TqcCustomDataController::GetRowDisplayText(const TqcRowInfo& ARowInfo, int AItemIndex) {
  return GetFieldDisplayText(ARowInfo.RecordIndex, RowField(this, ARowInfo, AItemIndex));
}

// ---- comparison

bool TqcCustomDataController::NeedValueCompare(TqcCustomDataField* AField) {
  // Tells whether raw data does not suffice for an entry: it compares by display text, or by the
  // locale or without case, or the source has no native comparison. DoSort picks the column
  // builder by this, so both must agree with CompareByField.
  if (HasOption(dcoSortByDisplayText) && !AField->IsInternal() && GetItemSortByDisplayText(AField->Index())) return true;
  if ((HasOption(dcoAnsiSort) || HasOption(dcoCaseInsensitive)) && AField->ValueTypeClass() &&
      AField->ValueTypeClass()->IsString())
    return true;
  return IsProviderMode() && !AField->IsInternal() && !CustomDataSource()->IsNativeCompare();
}

namespace {
int CompareTexts(const String& A, const String& B, bool Ansi, bool CaseInsensitive) {
  int c;
  if (Ansi) {
    String a = CaseInsensitive ? qcAnsiUpperCase(A) : A, b = CaseInsensitive ? qcAnsiUpperCase(B) : B;
    // strcoll follows the C locale the program has set, so the order of texts may differ between
    // systems.
    c = std::strcoll(a.c_str(), b.c_str());
  } else if (CaseInsensitive) {
    c = UpperCase(A).compare(UpperCase(B));
  } else {
    c = qcVarCompare(Variant(A), Variant(B));
  }
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

// The order of all comparisons by field, from the narrowest case to the general one: raw data when
// nothing special applies, the source's own compare, the event, texts, then the variants. The
// typed sort keys have to give the same order.
int TqcCustomDataController::CompareByField(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField) {
  if (ARecordIndex1 == ARecordIndex2) return 0;
  bool valueCompare = NeedValueCompare(AField);
  if (!OnCompare && !valueCompare) {
    if (IsProviderMode() && !AField->IsInternal()) return FProvider->CompareRecords(ARecordIndex1, ARecordIndex2, AField);
    return FDataStorage->CompareRecords(ARecordIndex1, ARecordIndex2, AField->ValueDef());
  }
  // The source compares by handles, which internal records do not have, so it is asked only for
  // two stored records.
  if (!OnCompare && IsProviderMode() && !AField->IsInternal() && CustomDataSource()->IsCustomCompare() &&
      ARecordIndex1 >= 0 && ARecordIndex2 >= 0)
    return FProvider->CompareValues(ARecordIndex1, ARecordIndex2, AField);
  Variant v1 = GetFieldValue(ARecordIndex1, AField), v2 = GetFieldValue(ARecordIndex2, AField);
  if (OnCompare) {
    // The result starts at 0, so a handler that sets nothing declares the records equal; the sort
    // then falls back on the next entry or the record index.
    int c = 0;
    OnCompare(this, ARecordIndex1, ARecordIndex2, AField->Index(), v1, v2, c);
    return c;
  }
  bool ansi = HasOption(dcoAnsiSort), ci = HasOption(dcoCaseInsensitive);
  if (HasOption(dcoSortByDisplayText) && !AField->IsInternal() && GetItemSortByDisplayText(AField->Index()))
    return CompareTexts(GetFieldDisplayText(ARecordIndex1, AField), GetFieldDisplayText(ARecordIndex2, AField), ansi, ci);
  if ((ansi || ci) && AField->ValueTypeClass() && AField->ValueTypeClass()->IsString())
    return CompareTexts(VarToStr(v1), VarToStr(v2), ansi, ci);
  return qcVarCompare(v1, v2);
}

// ---- focus and navigation

bool TqcCustomDataController::ChangeFocusedRow(int ARowIndex) {
  if (ARowIndex != -1) CheckRowRange(ARowIndex);
  BeginUpdate();
  try {
    int newRecord = ARowIndex >= 0 ? FInfo->GetRowInfo(ARowIndex).RecordIndex : -1;
    // Leaving an edited record posts it. A move to another row of the same record, such as its
    // group row, keeps the edit open.
    if (FProvider->IsEditing() && !FProvider->IsInserting() && newRecord != FProvider->EditingRecordIndex())
      FProvider->Post();
    // Moving from the new item row to a real row drops a record that was being inserted there, and
    // notes that the new item row lost the focus.
    if (ARowIndex >= 0 && FNewItemRowFocused) {
      if (FProvider->IsInserting()) FProvider->Cancel();
      FNewItemRowFocused = false;
      FNewItemRowFocusingChanged = true;
    }
    FInfo->SetFocusedRowIndex(ARowIndex);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return true;
}

bool TqcCustomDataController::ChangeFocusedRowIndex(int ARowIndex) { return ChangeFocusedRow(ARowIndex); }

// Opens the groups around the record if needed. A record that the filter hides has no row; the
// focus then stays where it is and the result is false.
bool TqcCustomDataController::ChangeFocusedRecordIndex(int ARecordIndex) {
  if (ARecordIndex == -1) return ChangeFocusedRowIndex(-1);
  CheckRecordRange(ARecordIndex);
  int row = GetRowIndexByRecordIndex(ARecordIndex, true);
  if (row < 0) return false;
  return ChangeFocusedRowIndex(row);
}

// In grid mode the rows are the provider's record window: the provider moves
// its data instead of the focus moving over the rows.

void TqcCustomDataController::GotoFirst() {
  if (IsGridMode())
    FProvider->First();
  else if (GetRowCount() > 0)
    ChangeFocusedRowIndex(0);
}

void TqcCustomDataController::GotoLast() {
  if (IsGridMode())
    FProvider->Last();
  else if (GetRowCount() > 0)
    ChangeFocusedRowIndex(GetRowCount() - 1);
}

void TqcCustomDataController::GotoNext() {
  if (IsGridMode()) {
    FProvider->Next();
    return;
  }
  // Without a focus the index is -1, so the first step forward goes to row 0.
  int f = GetFocusedRowIndex();
  if (f < GetRowCount() - 1) ChangeFocusedRowIndex(f + 1);
}

void TqcCustomDataController::GotoPrev() {
  if (IsGridMode()) {
    FProvider->Prior();
    return;
  }
  int f = GetFocusedRowIndex();
  if (f > 0)
    ChangeFocusedRowIndex(f - 1);
  else if (f == -1 && GetRowCount() > 0)
    ChangeFocusedRowIndex(0);
}

int TqcCustomDataController::MoveBy(int ADistance) {
  if (IsGridMode()) {
    FProvider->MoveBy(ADistance);
    return ADistance;
  }
  int rows = GetRowCount();
  if (rows == 0) return 0;
  int f = GetFocusedRowIndex();
  int from = std::max(f, 0);
  // Computed in 64 bits, so that a huge distance cannot overflow, and limited to the existing
  // rows. The result counts from the former index: without a focus and with a distance of 2 the
  // row is 2 and the answer 2 - (-1) = 3.
  int64_t target = std::clamp<int64_t>(int64_t(from) + ADistance, 0, rows - 1);
  ChangeFocusedRowIndex(int(target));
  return int(target) - f;
}

// Scrolling moves the provider's window of records and so applies in grid mode only; otherwise
// false tells the caller to scroll the rows itself.
bool TqcCustomDataController::Scroll(int ADistance) {
  if (!IsGridMode()) return false;
  FProvider->Scroll(ADistance);
  SetFocusedSelected(true);
  return true;
}

bool TqcCustomDataController::IsBOF() const {
  if (IsGridMode()) return FProvider->IsBOF();
  return GetRowCount() == 0 || GetFocusedRowIndex() == 0;
}

bool TqcCustomDataController::IsEOF() const {
  if (IsGridMode()) return FProvider->IsEOF();
  return GetRowCount() == 0 || GetFocusedRowIndex() == GetRowCount() - 1;
}

// ---- sorting and grouping

void TqcCustomDataController::ChangeSorting(int AItemIndex, TqcDataSortOrder ASortOrder) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  BeginUpdate();
  try {
    // The bracket keeps Update from using up the flags between the two reads, which is what makes
    // comparing them possible.
    uint16_t before = FInfo->ChangeFlags();
    FInfo->SortingFieldList()->ChangeSorting(f, ASortOrder);
    if (FInfo->ChangeFlags() != before) FSortingChanged = true;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDataController::ChangeItemSortingIndex(int AItemIndex, int AIndex) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  BeginUpdate();
  FInfo->SortingFieldList()->ChangeIndex(f, AIndex);
  FSortingChanged = true;
  EndUpdate();
}

void TqcCustomDataController::ClearSorting(bool AKeepGroupedItems) {
  BeginUpdate();
  try {
    TqcSortingFieldList* s = FInfo->SortingFieldList();
    // Goes backwards because each removal shortens the list. Sorted fields that are also grouped
    // can be kept, so their groups hold on to their direction.
    for (int i = s->Count() - 1; i >= 0; --i) {
      TqcCustomDataField* f = s->Items(i).Field;
      if (!AKeepGroupedItems || FInfo->GroupingFieldList()->IndexOf(f) < 0) s->Remove(f);
    }
    if (!AKeepGroupedItems && FInfo->GroupingFieldList()->Count() > 0) {
      FInfo->GroupingFieldList()->Clear();
      FGroupingChanged = true;
    }
    FSortingChanged = true;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// A grouped field that is not in the sorting list still has an order, the one its groups are
// sorted by.
TqcDataSortOrder TqcCustomDataController::GetItemSortOrder(int AItemIndex) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  TqcDataSortOrder o = FInfo->SortingFieldList()->SortOrderOf(f);
  return o != soNone ? o : FInfo->GroupingFieldList()->SortOrderOf(f);
}

int TqcCustomDataController::GetItemSortingIndex(int AItemIndex) {
  return FInfo->SortingFieldList()->IndexOf(GetItemField(AItemIndex));
}

// A negative index ends the grouping by the item; other indexes set its level. If the item was not
// grouped and should not be, nothing is raised.
void TqcCustomDataController::ChangeGrouping(int AItemIndex, int AGroupIndex) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  BeginUpdate();
  try {
    int before = FInfo->GroupingFieldList()->IndexOf(f);
    if (before != AGroupIndex || AGroupIndex >= 0) {
      FInfo->GroupingFieldList()->ChangeIndex(f, AGroupIndex);
      FGroupingChanged = FGroupingChanged || FInfo->GroupingFieldList()->IndexOf(f) != before || AGroupIndex >= 0;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDataController::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  CheckRowRange(ARowIndex);
  FInfo->ChangeExpanding(ARowIndex, AExpanded, ARecursive);
}

void TqcCustomDataController::FullCollapseExpand(bool AExpanded) { FInfo->FullExpand(AExpanded); }

int TqcCustomDataController::GetGroupingItemIndex(int ALevel) const {
  if (ALevel < 0 || ALevel >= GetGroupingItemCount()) return -1;
  return FInfo->GroupingFieldList()->Items(ALevel).Field->Index();
}

int TqcCustomDataController::GetItemGroupIndex(int AItemIndex) const {
  return FInfo->GroupingFieldList()->IndexOf(GetItemField(AItemIndex));
}

int TqcCustomDataController::GetDataGroupIndexByRowIndex(int ARowIndex) const {
  TqcRowInfo ri = FInfo->GetRowInfo(ARowIndex);
  if (ri.GroupIndex >= 0) return ri.GroupIndex;
  int pos = FInfo->RecordListIndexOf(ri.RecordIndex);
  return pos < 0 ? -1 : FInfo->DataGroups()->InnermostByRecordListIndex(pos);
}

// ---- selection

bool TqcCustomDataController::IsRowSelected(int ARowIndex) const {
  if (!FMultiSelect) return FFocusedSelected && ARowIndex >= 0 && ARowIndex == GetFocusedRowIndex();
  return FInfo->IsRowSelected(ARowIndex);
}

int TqcCustomDataController::GetSelectedCount() const {
  if (!FMultiSelect) return FFocusedSelected && GetFocusedRowIndex() >= 0 ? 1 : 0;
  return FInfo->Selection()->Count();
}

int TqcCustomDataController::GetSelectedRowIndex(int Index) const {
  if (!FMultiSelect) {
    if (Index != 0 || GetSelectedCount() == 0) RaiseDC(sqcRowIndexError);
    return GetFocusedRowIndex();
  }
  if (Index < 0 || Index >= FInfo->Selection()->Count()) RaiseDC(sqcRowIndexError);
  return FInfo->Selection()->Items(Index).RowIndex;
}

// In single selection only the focused row can be selected or deselected; a call for another row
// is ignored and does not move the focus.
void TqcCustomDataController::ChangeRowSelection(int ARowIndex, bool ASelection) {
  CheckRowRange(ARowIndex);
  if (!FMultiSelect) {
    if (ARowIndex == GetFocusedRowIndex()) SetFocusedSelected(ASelection);
    return;
  }
  FInfo->ChangeRowSelection(ARowIndex, ASelection);
}

void TqcCustomDataController::ClearSelection() {
  if (!FMultiSelect) {
    SetFocusedSelected(false);
    return;
  }
  FInfo->Selection()->ClearAll();
}

void TqcCustomDataController::SelectAll() {
  if (!FMultiSelect) {
    SetFocusedSelected(true);
    return;
  }
  // One bracket for all rows, so the selection is reported once and not for each row.
  BeginUpdate();
  try {
    for (int row = 0; row < GetRowCount(); ++row) FInfo->ChangeRowSelection(row, true);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Selects from the anchor to the given row in either direction. Without a usable anchor the
// focused row takes its place, and without a focus the given row itself.
void TqcCustomDataController::SelectFromAnchor(int ARowIndex, bool AKeepSelection) {
  CheckRowRange(ARowIndex);
  if (!FMultiSelect) {
    ChangeRowSelection(ARowIndex, true);
    return;
  }
  int anchor = FInfo->Selection()->AnchorRowIndex();
  if (anchor < 0 || anchor >= GetRowCount()) anchor = GetFocusedRowIndex() >= 0 ? GetFocusedRowIndex() : ARowIndex;
  BeginUpdate();
  try {
    if (!AKeepSelection) FInfo->Selection()->ClearAll();
    for (int row = std::min(anchor, ARowIndex); row <= std::max(anchor, ARowIndex); ++row)
      FInfo->ChangeRowSelection(row, true);
    // Set last so that the next range starts at the same row, whatever the changes above did to
    // the anchor.
    FInfo->Selection()->SetAnchorRowIndex(anchor);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDataController::SelectRows(int AStartRowIndex, int AEndRowIndex) {
  CheckRowRange(AStartRowIndex);
  CheckRowRange(AEndRowIndex);
  if (!FMultiSelect) {
    int focused = GetFocusedRowIndex();
    if (focused >= std::min(AStartRowIndex, AEndRowIndex) && focused <= std::max(AStartRowIndex, AEndRowIndex))
      SetFocusedSelected(true);
    return;
  }
  BeginUpdate();
  try {
    for (int row = std::min(AStartRowIndex, AEndRowIndex); row <= std::max(AStartRowIndex, AEndRowIndex); ++row)
      FInfo->ChangeRowSelection(row, true);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TqcCustomDataController::ForEachRow(bool ASelectedOnly,
                                         const std::function<void(int ARowIndex, const TqcRowInfo& ARowInfo)>& AProc) {
  // The row numbers are collected first, because the callback may change the selection or the
  // rows. Each row's description is read only when its turn comes, so it reflects the state at
  // that time.
  std::vector<int> rows;
  if (ASelectedOnly) {
    rows.reserve(size_t(GetSelectedCount()));
    for (int i = 0; i < GetSelectedCount(); ++i) rows.push_back(GetSelectedRowIndex(i));
    std::sort(rows.begin(), rows.end());
  } else {
    rows.resize(size_t(GetRowCount()));
    for (int i = 0; i < GetRowCount(); ++i) rows[size_t(i)] = i;
  }
  for (int row : rows) {
    // A row the callback took away is not offered.
    if (row >= GetRowCount()) break;
    AProc(row, GetRowInfo(row));
  }
}

void TqcCustomDataController::SetSelectionAnchor(int ARowIndex) {
  if (ARowIndex != -1) CheckRowRange(ARowIndex);
  FInfo->Selection()->SetAnchorRowIndex(ARowIndex);
}

void TqcCustomDataController::SetFocusedSelected(bool ASelected) {
  if (FFocusedSelected == ASelected) return;
  FFocusedSelected = ASelected;
  Change(dcicSelection);
}

// The two modes keep their selection in different places, so the list is emptied before the mode
// changes and the change is reported in any case.
void TqcCustomDataController::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  BeginUpdate();
  FInfo->Selection()->ClearAll();
  FMultiSelect = Value;
  Change(dcicSelection);
  EndUpdate();
}

// ---- editing and the new item row

bool TqcCustomDataController::IsEditingRecord() const {
  return FProvider->IsEditing() && FProvider->EditingRecordIndex() != qcNoEditingRecord;
}

namespace qcCustomDataEditDetail {
// A text typed into an editor as a value of a value type: numbers, dates,
// currency and Booleans are read from the text; other types keep the text.
Variant TextAsValue(const String& AText, TqcValueTypeClass AType) {
  // Without a type the text is kept. A text that the type cannot read raises, and SetEditValue
  // relies on that happening before it opens an edit.
  const TVarType vt = AType ? AType->GetVarType() : TVarType(varString);
  Variant text(AText);
  switch (vt) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      return Variant::FromInt(vt, text.AsInt64());
    case varSingle: case varDouble: return Variant::FromFloat(vt, text.AsDouble());
    case varCurrency: return Variant::FromCurrency(text.AsCurrency());
    case varDate: return Variant::FromDate(text.AsDateTime());
    case varBoolean: return Variant(text.AsBoolean());
    default: return text;
  }
}
}  // namespace qcCustomDataEditDetail

// Reads the edited record, or the focused one when no edit is open, and gives Null without either.
// The edited record may be an internal one, so the checks of the public GetValue are not used.
Variant TqcCustomDataController::GetEditValue(int AItemIndex, TqcDataEditValueSource AEditValueSource) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  int r = FProvider->IsEditing() ? FProvider->EditingRecordIndex() : GetFocusedRecordIndex();
  if (r == qcNoEditingRecord || r == -1) return Variant::Null();
  if (AEditValueSource == evsText) return Variant(GetFieldDisplayText(r, f));
  return FProvider->IsEditing() ? FProvider->GetEditValue(f) : GetFieldValue(r, f);
}

// A value is passed on as it is; a text typed by the user is first converted to the item's type.
// An empty text becomes Null.
void TqcCustomDataController::SetEditValue(int AItemIndex, const Variant& AValue,
                                           TqcDataEditValueSource AEditValueSource) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  if (AEditValueSource != evsText) {
    FProvider->SetEditValue(f, AValue, false);
    return;
  }
  String text = VarIsNull(AValue) || AValue.IsEmpty() ? String() : AValue.AsString();
  // The conversion runs before editing starts, so a text the type refuses
  // raises without leaving an edit open.
  Variant v = text.empty() ? Variant::Null() : qcCustomDataEditDetail::TextAsValue(text, f->ValueTypeClass());
  FProvider->SetEditValue(f, v, text.empty());
}

void TqcCustomDataController::DeleteFocused() {
  if (FProvider->CanDelete()) FProvider->DeleteFocused();
}

void TqcCustomDataController::DeleteSelection() {
  if (FProvider->CanDelete() && GetSelectedCount() > 0) FProvider->DeleteSelection();
}

// An active provider is loaded again. Otherwise the records are in the storage already, and only
// the rows are computed anew.
void TqcCustomDataController::Refresh() {
  if (FProvider->IsActive()) {
    LoadData();
    return;
  }
  DataChanged(4, -1, -1);
}

TqcDataControllerCapabilities TqcCustomDataController::GetCapabilities() {
  return FProvider->CanModify() ? qcDccBit(dccItemsEditing) : TqcDataControllerCapabilities(0);
}

TqcDataControllerCapabilities TqcCustomDataController::GetItemCapabilities(int AItemIndex) {
  CheckItemRange(AItemIndex);
  return GetCapabilities();
}

bool TqcCustomDataController::IsDisplayFormatDefined(int AItemIndex, bool AIsCurrencyValueAccepted) {
  (void)AIsCurrencyValueAccepted;
  CheckItemRange(AItemIndex);
  return false;
}

// Called once the owner has been read completely. The criteria put off by ReadCriteria can now
// find their items, and the bracket combines applying them with the first calculation of the rows.
void TqcCustomDataController::Loaded() {
  BeginUpdate();
  try {
    FFilter->ReadPendingCriteria();
    Change(dcicLayout | dcicLoad);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Brings the fields into the order in which GetItem lists the items and reports a change only if a
// field really moved.
void TqcCustomDataController::UpdateItemIndexes() {
  std::vector<TObject*> items(static_cast<size_t>(ItemCount()));
  for (int i = 0; i < ItemCount(); ++i) items[size_t(i)] = GetItem(i);
  if (!FFields->ArrangeItems(items)) return;
  // A data source finds an item's values by its index, so its records read
  // differently now; the controller's own values follow their fields.
  if (IsProviderMode())
    DataChanged(4, -1, -1);
  else
    Change(dcicLayout);
}

bool TqcCustomDataController::IsNewItemRowFocused() const {
  // The new item row is not one of the numbered rows, so it can only have the focus while no
  // numbered row has it.
  return FUseNewItemRow && FNewItemRowFocused && GetFocusedRowIndex() == -1;
}

// Entering clears the focus of the numbered rows, and leaving cancels a record being inserted. The
// extra flag is needed because the row index may be -1 before and after, and SendNotifications
// would see no change.
void TqcCustomDataController::SetNewItemRowFocusing(bool Value) {
  if (FNewItemRowFocused == Value) return;
  BeginUpdate();
  try {
    if (Value) {
      FInfo->SetFocusedRowIndex(-1);
    } else if (FProvider->IsInserting()) {
      FProvider->Cancel();
    }
    FNewItemRowFocused = Value;
    FNewItemRowFocusingChanged = true;
    Change(dcicFocusedRow);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Any edit is cancelled and the selection cleared before the row appears or goes; a row that is
// switched off cannot keep the focus.
void TqcCustomDataController::SetUseNewItemRow(bool Value) {
  if (FUseNewItemRow == Value) return;
  BeginUpdate();
  try {
    FProvider->Cancel();
    ClearSelection();
    FUseNewItemRow = Value;
    if (!Value) FNewItemRowFocused = false;
    Change(dcicLayout);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- bookmark

void TqcCustomDataController::SaveBookmark() {
  // The bookmark is a record index, or -1 for none. InsertRecord, DeleteRecord and LoadData adjust
  // or clear it, so it stays on its record and within the range.
  int r = GetFocusedRecordIndex();
  if (r == FBookmarkRecordIndex) return;
  FBookmarkRecordIndex = r;
  Change(dcicBookmark);
}

void TqcCustomDataController::GotoBookmark() {
  if (FBookmarkRecordIndex != -1) ChangeFocusedRecordIndex(FBookmarkRecordIndex);
}

void TqcCustomDataController::ClearBookmark() {
  if (FBookmarkRecordIndex == -1) return;
  FBookmarkRecordIndex = -1;
  Change(dcicBookmark);
}

// ---- incremental filter and search

int TqcCustomDataController::SetIncrementalFilter(int AItemIndex, const String& AText) {
  // A negative item index ends the incremental filter, since without a field the text is not
  // applied. The result is the first record shown, or -1; inside an update bracket the list is
  // still the one from before the change.
  TqcCustomDataField* f = AItemIndex >= 0 ? GetItemField(AItemIndex) : nullptr;
  if (f != FIncrementalFilterField || AText != FIncrementalFilterText) {
    FIncrementalFilterField = f;
    FIncrementalFilterText = AText;
    Change(dcicFilter);
  }
  const std::vector<int>& list = FInfo->RecordList();
  return list.empty() ? -1 : list.front();
}

int TqcCustomDataController::ChangeIncrementalFilterText(const String& AText) {
  return SetIncrementalFilter(IncrementalFilterItemIndex(), AText);
}

int TqcCustomDataController::IncrementalFilterItemIndex() const {
  return FIncrementalFilterField ? FIncrementalFilterField->Index() : -1;
}

int TqcCustomDataController::FindRecordIndexByText(int AStartRecordIndex, int AItemIndex, const String& AText,
                                                   bool APartial, bool ACycle, bool AForward) {
  TqcCustomDataField* f = GetItemField(AItemIndex);
  int n = GetRecordCount();
  if (n == 0) return -1;
  int start = std::clamp(AStartRecordIndex, 0, n - 1);
  // Looks at each record at most once, beginning with the start record. With five records, start 3
  // and forward the order is 3, 4, 0, 1, 2; backward from 1 it is 1, 0, 4, 3, 2.
  for (int i = 0; i < n; ++i) {
    int r = AForward ? start + i : start - i;
    if (r >= n || r < 0) {
      if (!ACycle) return -1;
      // The remainder of a negative number is negative in C++, so n is added before the second
      // division: -1 gives (-1 + 5) % 5 = 4.
      r = (r % n + n) % n;
    }
    if (qcDataMatchText(GetFieldDisplayText(r, f), AText, APartial)) return r;
  }
  return -1;
}

// ---- listeners, options, filter, summary

void TqcCustomDataController::AddDataChangedListener(const void* AKey, const std::function<void(TObject*)>& AMethod) {
  // A key has one listener; adding again replaces the method and moves it to the end of the
  // calling order.
  RemoveDataChangedListener(AKey);
  FListeners.emplace_back(AKey, AMethod);
}

void TqcCustomDataController::RemoveDataChangedListener(const void* AKey) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [&](const auto& l) { return l.first == AKey; }),
                   FListeners.end());
}

void TqcCustomDataController::SetOptions(TqcDataControllerOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  // The options decide how texts are compared, so the records have to be sorted again, which also
  // rebuilds filter and groups.
  Change(dcicSorting);
}

void TqcCustomDataController::FilterChanged() {
  if (FDestroying) return;
  Change(dcicFilter);
}

void TqcCustomDataController::SummaryChanged() { Change(dcicSummary | dcicLayout); }

void TqcCustomDataController::RemoveNotification(TComponent* AComponent) { (void)AComponent; }

// ---- master-detail

TqcCustomDataRelationList* TqcCustomDataController::GetRelations() {
  if (!FRelations) FRelations = std::make_unique<TqcCustomDataRelationList>(this);
  return FRelations.get();
}

// Ties this controller to a relation of its master. The master record is not known here;
// GetDetailLinkObject sets it after this call.
void TqcCustomDataController::SetMasterMode(TqcCustomDataRelation* ARelation, bool AIsPattern) {
  BeginUpdate();
  FMasterRelation = ARelation;
  FMasterRecordIndex = -1;
  FIsPattern = AIsPattern;
  EndUpdate();
}

// Brings a record's detail state in line with a changed list of relations. Links are stored by
// relation index, so one whose relation is now another is dropped, and the cached answers about
// children go back to -1, unknown.
void TqcDataDetailObject::CheckRelations(const TqcCustomDataRelationList* ARelations) {
  int count = ARelations ? ARelations->Count() : 0;
  auto current = [&](size_t i) { return int(i) < count ? ARelations->Items(int(i)) : nullptr; };
  for (size_t i = 0; i < Links.size(); ++i)
    if (Links[i].Relation != current(i)) Links[i] = TLink();
  for (size_t i = 0; i < HasChildren.size(); ++i)
    if (AskedFor[i] != current(i)) HasChildren[i] = -1;
  if (ActiveRelationIndex >= count) ActiveRelationIndex = -1;
}

// The detail state of a record is an object whose address is stored in an internal field of that
// record. With ACreate the field and the object are made when they are first needed; otherwise a
// record without them gives null.
TqcDataDetailObject* TqcCustomDataController::GetDetailObject(int ARecordIndex, bool ACreate) {
  CheckRecordRange(ARecordIndex);
  if (!FDetailField) {
    if (!ACreate) return nullptr;
    FDetailField = FFields->Add(nullptr, true);
    FDetailField->SetValueTypeClass(qcValueType<TqcObjectValueType>());
  }
  TqcValueDef* def = FDetailField->ValueDef();
  const void* p = nullptr;
  // GetDataPointer returns true when nothing is stored, and a stored zero counts as no object as
  // well.
  if (!FDataStorage->GetDataPointer(ARecordIndex, def, p))
    if (auto* o = reinterpret_cast<TqcDataDetailObject*>(TqcNativeIntValueType::Read(p))) return o;
  if (!ACreate) return nullptr;
  auto o = std::make_unique<TqcDataDetailObject>();
  FDataStorage->SetValue(ARecordIndex, def, Variant(int64_t(reinterpret_cast<intptr_t>(o.get()))));
  // Released only after SetValue has succeeded, so an error there still deletes the object.
  return o.release();  // the record owns it now
}

bool TqcCustomDataController::ChangeDetailExpanding(int ARecordIndex, bool AExpanded) {
  // Collapsing a record that was never expanded creates nothing, as the object is made only when
  // expanding.
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, AExpanded);
  if (!o || o->Expanded == AExpanded) return false;
  o->Expanded = AExpanded;
  // The first relation becomes the active one when the record is opened without a choice made
  // earlier.
  if (AExpanded && o->ActiveRelationIndex == -1 && FRelations && FRelations->Count() > 0) o->ActiveRelationIndex = 0;
  Change(dcicDetail | dcicLayout);
  return true;
}

bool TqcCustomDataController::GetDetailExpanding(int ARecordIndex) {
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, false);
  return o && o->Expanded;
}

bool TqcCustomDataController::ChangeDetailActiveRelationIndex(int ARecordIndex, int ARelationIndex) {
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, ARelationIndex != -1);
  if (!o || o->ActiveRelationIndex == ARelationIndex) return false;
  o->ActiveRelationIndex = ARelationIndex;
  Change(dcicDetail | dcicLayout);
  return true;
}

int TqcCustomDataController::GetDetailActiveRelationIndex(int ARecordIndex) {
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, false);
  return o ? o->ActiveRelationIndex : -1;
}

// A relation index of -1 asks for any relation. It only looks at what exists and creates neither a
// detail object nor a link.
bool TqcCustomDataController::HasDetailDataController(int ARecordIndex, int ARelationIndex) {
  if (ARecordIndex < 0 || ARecordIndex >= GetRecordCount()) return false;
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, false);
  if (!o) return false;
  for (int i = 0; i < int(o->Links.size()); ++i)
    if ((ARelationIndex == -1 || i == ARelationIndex) && o->LinkObject(i) &&
        GetDetailDataControllerByLinkObject(o->LinkObject(i)))
      return true;
  return false;
}

// If the detail's controller exists its record count answers. Otherwise the provider is asked once
// and the answer is kept with the relation it was asked for, so that CheckRelations can tell when
// it no longer applies.
bool TqcCustomDataController::HasDetailChildren(int ARecordIndex, int ARelationIndex) {
  CheckRecordRange(ARecordIndex);
  if (ARelationIndex < 0) return false;
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, true);
  if (TObject* link = o->LinkObject(ARelationIndex))
    if (TqcCustomDataController* d = GetDetailDataControllerByLinkObject(link)) return d->GetRecordCount() > 0;
  if (ARelationIndex >= int(o->HasChildren.size())) {
    o->HasChildren.resize(size_t(ARelationIndex) + 1, int8_t(-1));
    o->AskedFor.resize(o->HasChildren.size(), nullptr);
  }
  int8_t& cached = o->HasChildren[size_t(ARelationIndex)];
  if (cached < 0) {
    cached = FProvider->GetDetailHasChildren(ARecordIndex, ARelationIndex) ? 1 : 0;
    o->AskedFor[size_t(ARelationIndex)] = FRelations && ARelationIndex < FRelations->Count() ? FRelations->Items(ARelationIndex) : nullptr;
  }
  return cached == 1;
}

// Returns the detail view's object for a record and relation, creating it on first use. The
// relation index is checked against the list, and an unknown relation gives null.
TObject* TqcCustomDataController::GetDetailLinkObject(int ARecordIndex, int ARelationIndex) {
  CheckRecordRange(ARecordIndex);
  TqcCustomDataRelation* rel =
      FRelations && ARelationIndex >= 0 && ARelationIndex < FRelations->Count() ? FRelations->Items(ARelationIndex) : nullptr;
  if (!rel) return nullptr;
  TqcDataDetailObject* o = GetDetailObject(ARecordIndex, true);
  if (TObject* link = o->LinkObject(ARelationIndex)) return link;
  // Held by a smart pointer until it is stored, so that it is deleted if setting the master mode
  // raises.
  std::unique_ptr<TObject> link(CreateDetailLinkObject(rel, ARecordIndex));
  if (!link) return nullptr;
  if (TqcCustomDataController* d = GetDetailDataControllerByLinkObject(link.get())) {
    // SetMasterMode resets the master record, so the record index is written after it. A
    // controller already tied to this relation keeps its mode.
    if (d->FMasterRelation != rel || d->FIsPattern) d->SetMasterMode(rel, false);
    d->FMasterRecordIndex = ARecordIndex;
  }
  if (ARelationIndex >= int(o->Links.size())) o->Links.resize(size_t(ARelationIndex) + 1);
  o->Links[size_t(ARelationIndex)] = {rel, std::move(link)};
  return o->LinkObject(ARelationIndex);
}

// Called when the rows of a detail changed. It finds the master record, forgets the cached answer
// about its children and has the master laid out again.
void TqcCustomDataController::DetailChanged(TqcCustomDataController* ADetail) {
  if (FDestroying || !FDetailField || !ADetail->FMasterRelation) return;
  int relation = ADetail->FMasterRelation->Index();
  auto holds = [&](int r) {
    TqcDataDetailObject* o = GetDetailObject(r, false);
    TObject* link = o ? o->LinkObject(relation) : nullptr;
    return link && GetDetailDataControllerByLinkObject(link) == ADetail;
  };
  // The master record moves when records before it come or go.
  int r = ADetail->FMasterRecordIndex;
  // The noted record is checked first and usually still right. If records were inserted or deleted
  // before it, all are searched for the one that holds this detail, and the new index is noted.
  if (r < 0 || r >= GetRecordCount() || !holds(r)) {
    r = -1;
    for (int i = 0; i < GetRecordCount() && r < 0; ++i)
      if (holds(i)) r = i;
    ADetail->FMasterRecordIndex = r;
  }
  if (r < 0) return;
  TqcDataDetailObject* o = GetDetailObject(r, false);
  if (relation < int(o->HasChildren.size())) o->HasChildren[size_t(relation)] = -1;
  Change(dcicDetail | dcicLayout);
}

void TqcCustomDataController::RelationsChanged() {
  // Runs over all records because any of them may hold links to a relation that moved or went.
  // Before the first detail object exists there is no detail field and nothing to check.
  if (FDetailField) {
    for (int r = 0; r < GetRecordCount(); ++r)
      if (TqcDataDetailObject* o = GetDetailObject(r, false)) o->CheckRelations(FRelations.get());
  }
  Change(dcicLayout | dcicDetail);
}

// ---------------------------------------------------------------- groups facade

void TqcDataControllerGroups::ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive) {
  // This group interface keeps no state; each call goes to the controller, whose range checks and
  // update brackets apply.
  FDataController->ChangeExpanding(ARowIndex, AExpanded, ARecursive);
}
void TqcDataControllerGroups::ChangeGrouping(int AItemIndex, int AGroupIndex) {
  FDataController->ChangeGrouping(AItemIndex, AGroupIndex);
}
void TqcDataControllerGroups::FullCollapse() { FDataController->FullCollapse(); }
void TqcDataControllerGroups::FullExpand() { FDataController->FullExpand(); }
int TqcDataControllerGroups::GroupingItemCount() const { return FDataController->GetGroupingItemCount(); }
int TqcDataControllerGroups::GetGroupingItemIndex(int ALevel) const { return FDataController->GetGroupingItemIndex(ALevel); }
int TqcDataControllerGroups::GetItemGroupIndex(int AItemIndex) const { return FDataController->GetItemGroupIndex(AItemIndex); }
int TqcDataControllerGroups::GetDataGroupIndexByRowIndex(int ARowIndex) const {
  return FDataController->GetDataGroupIndexByRowIndex(ARowIndex);
}
int TqcDataControllerGroups::GetLevel(int ARowIndex) const { return FDataController->GetLevel(ARowIndex); }
