// The dataset-bound data controller: the records of a dataset reached through a
// data source, either all of them or, in grid mode, a window of records around
// the dataset's current record, which the controller's data link keeps.
//
// The controller follows the dataset through its link (qcDB's event order):
// ActiveChanged binds the fields and loads, DataSetChanged loads again,
// DataSetScrolled moves the focus (full mode) or reloads the window (grid
// mode), RecordChanged refreshes the current record's values, EditingChanged
// ends the controller's edit. The other way round, a focus change moves the
// dataset, and Edit, Insert, Append, Delete, Post and Cancel go to the dataset.
// In full mode record i is the dataset's record at position i (a record being
// inserted included); in grid mode record i is the window's i-th record.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "controls/qcData.h"
#include "controls/qcDB.h"
#include "controls/qcDBFilter.h"

class TqcDBDataController;
class TqcDBDataProvider;

using TqcDBDataModeControllerDetailFirstEvent =
    std::function<void(TObject* Sender, TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                       const Variant& AMasterDetailKeyValues, bool& AReopened)>;
using TqcDBDataModeControllerDetailIsCurrentQueryEvent =
    std::function<bool(TObject* Sender, TDataSet* ADataSet, const String& AMasterDetailKeyFieldNames,
                       const Variant& AMasterDetailKeyValues)>;
using TqcDBDataDetailHasChildrenEvent =
    std::function<void(TqcDBDataController* Sender, int ARecordIndex, int ARelationIndex,
                       const String& AMasterDetailKeyFieldNames, const Variant& AMasterDetailKeyValues,
                       bool& HasChildren)>;

class TqcDBDataModeController : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcDBDataModeController(TqcDBDataController* ADataController = nullptr) : FDataController(ADataController) {}
  void Assign(const TPersistent* Source) override;

  bool DetailInSQLMode() const { return FDetailInSQLMode; }
  void SetDetailInSQLMode(bool Value) { FDetailInSQLMode = Value; }
  bool GridMode() const { return FGridMode; }
  void SetGridMode(bool Value);
  // 0 means the controller's default (100); a negative value becomes 0.
  int GridModeBufferCount() const { return FGridModeBufferCount; }
  void SetGridModeBufferCount(int Value);
  bool SmartRefresh() const { return FSmartRefresh; }
  void SetSmartRefresh(bool Value);
  bool SyncMode() const { return FSyncMode; }
  void SetSyncMode(bool Value);
  TqcDBDataController* DataController() const { return FDataController; }

  TqcDBDataModeControllerDetailFirstEvent OnDetailFirst;
  TqcDBDataModeControllerDetailIsCurrentQueryEvent OnDetailIsCurrentQuery;

private:
  TqcDBDataController* FDataController;
  bool FDetailInSQLMode = false;
  bool FGridMode = false;
  int FGridModeBufferCount = 0;
  bool FSmartRefresh = false;
  bool FSyncMode = true;
  // Copied by Assign with the published settings.
  bool FDetailIsCurrentQuerySet = false;
  bool FSyncInsert = true;
};

// Hears the dataset for a provider.
class TqcDBDataLink : public TDataLink {
public:
  explicit TqcDBDataLink(TqcDBDataProvider* AProvider) : FProvider(AProvider) {}
  String ClassName() const override { return "TqcDBDataLink"; }

protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void EditingChanged() override;
  void FocusControl(TField* Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;

private:
  TqcDBDataProvider* FProvider;
};

// A controller field bound to a dataset field, or to several (a ";"-list), one
// sub-field per name.
class TqcDBDataField : public TqcCustomDataField {
public:
  using TqcCustomDataField::TqcCustomDataField;
  ~TqcDBDataField() override;
  String ClassName() const override { return "TqcDBDataField"; }

  const String& FieldName() const { return FFieldName; }
  // A new name makes one sub-field per name of a list.
  void SetFieldName(const String& Value);
  TField* Field() const { return FField; }
  // Resolves the names against a dataset (nullptr clears).
  void BindTo(TDataSet* ADataSet);
  // The value the controller keeps: a lookup field's is its key (the values
  // of its KeyFields), which a lookup editor edits, while its text is the
  // display text; every other field's is its value.
  Variant ReadValue() const;
  // The field's text as the dataset shows it (a lookup field's title); empty without a field.
  String ReadDisplayText() const;
  // A lookup field whose key fields are all there.
  bool HoldsLookupKey() const { return !FLookupKeys.empty(); }
  const std::vector<TField*>& LookupKeys() const { return FLookupKeys; }
  bool IsMultiple() const { return !FFields.empty(); }
  int SubFieldCount() const { return int(FFields.size()); }
  TqcDBDataField* SubFields(int Index) const { return FFields.at(size_t(Index)); }
  TqcDBDataField* ParentField() const { return FParentField; }
  // Raises "ADataField.FParentField <> nil" for a sub-field that has a parent.
  void AddSubField(TqcDBDataField* ADataField);
  void RemoveSubFields();

private:
  String FFieldName;
  TField* FField = nullptr;
  std::vector<TField*> FLookupKeys;
  std::vector<TqcDBDataField*> FFields;  // owned
  TqcDBDataField* FParentField = nullptr;
};

// Reads a field's value into a value definition.
class TqcValueDefDBReader : public TqcValueDefReader {
public:
  String ClassName() const override { return "TqcValueDefDBReader"; }
  Variant GetValue(TqcValueDef* AValueDef) override;
  String GetDisplayText(TqcValueDef* AValueDef) override;
  bool IsInternal(TqcValueDef* AValueDef) override;
};

class TqcDBDataProvider : public TqcCustomDataProvider {
public:
  explicit TqcDBDataProvider(TqcCustomDataController* ADataController);
  ~TqcDBDataProvider() override;
  String ClassName() const override { return "TqcDBDataProvider"; }

  bool IsCustomDataSourceSupported() override { return false; }
  bool IsGridMode() override;
  bool IsActive() override { return FDataLink->Active(); }
  bool IsBOF() override;
  bool IsEOF() override;
  bool IsEditing() override;
  bool IsInserting() override;
  bool IsModified() override;
  bool CanModify() override;
  bool CanDelete() override;

  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  void MoveBy(int ADistance) override;
  void Scroll(int ADistance) override;
  // Full mode: a plain data field's value, and a lookup field's key and
  // title, go from the dataset's records straight into their slots,
  // converted by the field; other items are read record by record.
  bool LoadAllRecords(TqcDataStorage& AStorage) override;

  void Edit() override;
  void Insert() override;
  void Append() override;
  void Post() override;
  void Cancel() override;
  void DeleteFocused() override;
  void DeleteRecords(std::vector<int> ARecordIndexes) override;
  Variant GetEditValue(TqcCustomDataField* AField) override;
  void SetEditValue(TqcCustomDataField* AField, const Variant& AValue, bool AIsText) override;
  Variant GetValue(int ARecordIndex, TqcCustomDataField* AField) override;
  String GetDisplayText(int ARecordIndex, TqcCustomDataField* AField) override;
  // OnDetailHasChildren answers with the record's MasterKeyFieldNames values.
  bool GetDetailHasChildren(int ARecordIndex, int ARelationIndex) override;

  TqcDBDataLink* DataLink() const { return FDataLink.get(); }
  TDataSet* DataSet() const { return FDataLink->DataSet(); }
  TqcDBDataController* DBDataController() const;
  // Loads everything again (all records, or the window in grid mode).
  void LoadDataSet();
  // The window size again from the mode controller.
  void UpdateGridModeBufferCount();
  // Makes the fields read record ARecordIndex of the controller while AProc runs.
  void ReadRecord(int ARecordIndex, const std::function<void()>& AProc);
  // The dataset position of a controller record (full mode) or of a window record.
  int RecordPosition(int ARecordIndex) const;
  // Moves the dataset to a controller record.
  void MoveToRecord(int ARecordIndex);
  bool Syncing() const { return FSyncing > 0; }
  bool LoadingWindow() const { return FLoadingWindow; }
  // While the data change of a window moved by a few records is told: by
  // how many records it moved (the records it kept are now that many places
  // nearer its start); 0 at any other time.
  int WindowShift() const { return FWindowShift; }

  // Link events.
  void DataSetActiveChanged();
  void DataSetChanged();
  void DataSetScrolled(int ADistance);
  void DataSetEditingChanged();
  void DataSetRecordChanged(TField* AField);
  void DataSetFocusControl(TField* AField);

private:
  friend class TqcDBDataController;
  void SyncFocus();
  void LoadWindow();
  bool ShiftWindow(int ADistance);
  // Reads the dataset's current record into the controller; false when the
  // controller does not hold it.
  bool RefreshCurrentRecord();
  template <class F>
  void Synced(F AProc);

  std::unique_ptr<TqcDBDataLink> FDataLink;
  int FSyncing = 0;
  bool FLoadingRecords = false;
  bool FLoadingWindow = false;
  int FLoadPosition = 0;
  int FWindowFirst = 0;  // dataset position of window record 0
  int FWindowShift = 0;
};

class TqcDBDataRelation : public TqcCustomDataRelation {
public:
  using TqcCustomDataRelation::TqcCustomDataRelation;
  String ClassName() const override { return "TqcDBDataRelation"; }
};

// Keeps the selection by bookmark text in grid mode, so that selected records
// stay selected when the window is loaded again.
class TqcDBDataSelection : public TqcDataSelection {
public:
  TqcDBDataSelection(TqcCustomDataControllerInfo* AInfo, TqcDBDataController* ADataController)
      : TqcDataSelection(AInfo), FDataController(ADataController) {}
  String ClassName() const override { return "TqcDBDataSelection"; }
  void Add(int APosition, int ARowIndex, int ALevel, int ARecordIndex) override;
  void Delete(int APosition) override;
  void ClearAll() override;
  bool IsBookmarkSelected(const TBookmarkStr& ABookmark) const { return FBookmarks.count(ABookmark) != 0; }
  int BookmarkCount() const { return int(FBookmarks.size()); }
  // After a window load: the window's records whose bookmarks are kept are selected again.
  void RestoreFromBookmarks();

private:
  TBookmarkStr BookmarkOf(int ARecordIndex) const;
  TqcDBDataController* FDataController;
  std::unordered_set<TBookmarkStr> FBookmarks;
  bool FRestoring = false;
};

// The keys a reload keeps. The control library's key-flags type is also
// named TqcKeys, so these live in their unit's namespace.
namespace qcDBData {

// Values of the key fields of records, kept across a reload.
class TqcKeys : public TObject {
public:
  explicit TqcKeys(TqcDBDataController* ADataController) : FDataController(ADataController) {}
  String ClassName() const override { return "TqcKeys"; }
  void Clear() { FKeys.clear(); }
  int Count() const { return int(FKeys.size()); }
  bool Contains(const String& AKeyText) const { return FKeys.count(AKeyText) != 0; }

protected:
  TqcDBDataController* FDataController;
  std::unordered_set<String> FKeys;
};

class TqcDetailKeys : public TqcKeys {
public:
  using TqcKeys::TqcKeys;
  String ClassName() const override { return "TqcDetailKeys"; }
  void Save();
  void Restore();
};

class TqcSelectedKeys : public TqcKeys {
public:
  using TqcKeys::TqcKeys;
  String ClassName() const override { return "TqcSelectedKeys"; }
  void Save();
  void Restore();
};

class TqcSaveObject : public TObject {
public:
  explicit TqcSaveObject(TqcDBDataController* ADataController)
      : DetailKeys(ADataController), SelectedKeys(ADataController) {}
  String ClassName() const override { return "TqcSaveObject"; }
  TqcDetailKeys DetailKeys;
  TqcSelectedKeys SelectedKeys;
};

}  // namespace qcDBData

class TqcDBDataSummaryItem : public TqcDataSummaryItem {
  QM_DECLARE_CLASSINFO()
public:
  const String& FieldName() const { return FFieldName; }
  // Resolved at once: the controller's field bound to that dataset field
  // becomes the source of the values.
  void SetFieldName(const String& Value);
  TqcDBDataController* DBDataController() const;

private:
  String FFieldName;
};

class TqcDBDataController : public TqcCustomDataController, public IqcGridDataControllerInfo {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcDBDataController(TComponent* AOwner = nullptr);
  ~TqcDBDataController() override;

  // Class factories.
  std::unique_ptr<TqcCustomDataField> CreateField(TqcCustomDataFieldList* AFieldList, TObject* AItem,
                                                  bool AIsInternal) override;
  std::unique_ptr<TqcCustomDataRelation> CreateRelation(TqcCustomDataRelationList* ARelationList,
                                                        TObject* AItem) override;
  const TClassInfo& GetSummaryItemClass() const override;
  void UpdateControl(TqcUpdateControlInfo* AInfo) override;
  String GetFilterItemFieldName(TObject* AItem) override;
  String GetFilterItemFieldCaption(TObject* AItem) override;

  // The seven operations descendants refine.
  virtual void DoDataSetScrolled() {}
  virtual int GetDefaultGridModeBufferCount() { return 100; }
  virtual void DoGridModeChanged() {}
  virtual bool IsKeyNavigation() { return false; }
  virtual void DoDataSourceChanged() {}
  virtual bool CanLoadData() { return true; }
  virtual void DoFieldsChanged() {}
  // True while the items are bound to the dataset's fields: DoFieldsChanged
  // follows, once every item has its value type.
  bool IsBindingFields() const { return FBindingFields > 0; }

  // The dataset field's text (its DisplayFormat) for loaded records.
  String GetDisplayText(int ARecordIndex, int AItemIndex) override;
  // Whether the item's field formats its values itself: a display format, or
  // money unless plain money is to be ignored.
  bool IsDisplayFormatDefined(int AItemIndex, bool AIgnoreSimpleCurrency);
  // Whether the item's field can be edited (a lookup field through its key fields).
  bool CanEditItem(int AItemIndex);
  // The incremental search in grid mode reads the dataset's records, not
  // only the window's: the first record whose field text (a lookup field's
  // title) begins with the text, from the first record on, or on from the
  // focused record in a direction; the dataset moves there and the window
  // follows it. Answers whether a record was found.
  bool DoSearchInGridMode(const String& ASubText, bool AForward, bool ANext) override;

  // Settings.
  TDataSource* DataSource() const { return Provider() ? Provider()->DataLink()->DataSource() : nullptr; }
  void SetDataSource(TDataSource* Value);
  TqcDBDataModeController* DataModeController() const { return FDataModeController.get(); }
  void SetDataModeController(const TqcDBDataModeController* Value) { FDataModeController->Assign(Value); }
  const String& KeyFieldNames() const { return FKeyFieldNames; }
  void SetKeyFieldNames(const String& Value);
  const String& DetailKeyFieldNames() const { return FDetailKeyFieldNames; }
  void SetDetailKeyFieldNames(const String& Value) { FDetailKeyFieldNames = Value; }
  const String& MasterKeyFieldNames() const { return FMasterKeyFieldNames; }
  void SetMasterKeyFieldNames(const String& Value) { FMasterKeyFieldNames = Value; }
  TqcDBDataFilterCriteria* Filter() const { return static_cast<TqcDBDataFilterCriteria*>(TqcCustomDataController::Filter()); }
  TqcDBDataDetailHasChildrenEvent OnDetailHasChildren;

  // Operations other parts use; every item index is checked.
  TField* GetItemField(int AItemIndex) const;  // the dataset field
  String GetItemFieldName(int AItemIndex) const;
  void ChangeFieldName(int AItemIndex, const String& AFieldName);
  Variant GetRecordKeyValues(int ARecordIndex);
  int FindRecordIndexByKey(const Variant& AKeyValue);
  bool LocateByKey(const Variant& AKeyValue);
  bool IsSequenced() const;
  TDataSet* GetDataSet() const { return Provider() ? Provider()->DataSet() : nullptr; }
  int GetDataSetRecordCount() const;
  int GetDataSetRecNo() const;
  void SetDataSetRecNo(int Value);
  void UpdateGridModeBufferCount();
  // The window in grid mode: records of the dataset before and after it (0 outside grid mode).
  int GetGridModeRecordsBefore() const;
  int GetGridModeRecordsAfter() const;
  // The window size in effect.
  int GetGridModeBufferCount();
  // A view's scroll bar spans the dataset, the window at its place in it.
  int GetRecordsBeforeWindow() override { return GetGridModeRecordsBefore(); }
  int GetRecordsAfterWindow() override { return GetGridModeRecordsAfter(); }
  const std::vector<TField*>& KeyFields() const { return FKeyFields; }

  // IqcGridDataControllerInfo.
  TDataSource* GetDataSourceValue() override { return DataSource(); }
  bool GetStoredValue(const String& AName, Variant& AValue) override;
  bool SetStoredValue(const String& AName, const Variant& AValue) override;

  // Nil only while the constructor replaces the base's provider.
  TqcDBDataProvider* Provider() const { return dynamic_cast<TqcDBDataProvider*>(TqcCustomDataController::Provider()); }
  TqcDBDataSelection* DBSelection() const;
  TqcDBDataField* DBField(int AItemIndex) const;

protected:
  std::unique_ptr<TqcCustomDataProvider> CreateProvider() override;
  std::unique_ptr<TqcDataSelection> CreateSelection() override;
  std::unique_ptr<TqcDataFilterCriteria> CreateFilter() override;

private:
  friend class TqcDBDataProvider;
  friend class qcDBData::TqcSelectedKeys;
  friend class qcDBData::TqcDetailKeys;
  void BindFields();
  void KeyIndexChanged() { FKeyIndexValid = false; }
  String KeyText(const Variant& AKeyValue) const;
  std::unique_ptr<TqcDBDataModeController> FDataModeController;
  String FKeyFieldNames, FDetailKeyFieldNames, FMasterKeyFieldNames;
  std::vector<TField*> FKeyFields;
  std::unordered_map<String, int> FKeyIndex;
  bool FKeyIndexValid = false;
  int FBindingFields = 0;
  std::unique_ptr<qcDBData::TqcSaveObject> FSaveObject;
};

// The value type of a dataset field (String without a field).
TqcValueTypeClass qcGetValueTypeClassByField(const TField* AField);
