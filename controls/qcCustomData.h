// The data controller: records from a program-defined data source (or its own
// store), filtered, sorted, grouped into expandable levels, with summaries,
// focus, selection, editing, incremental search and locating; it tells its view
// what changed through update-info objects.
//
// Rows: without grouping the rows are the visible records in sorted order. With
// grouping, group rows come first in their level and the data rows of an
// expanded innermost group follow its group row; data rows are not stored, they
// are the group's row index plus an offset into its record range.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/qcDataStorage.h"
#include "controls/qcFilter.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Persistent.h"

class TqcCustomDataController;
class TqcCustomDataProvider;
class TqcCustomDataField;
class TqcCustomDataFieldList;
class TqcDataSummary;

using TqcDataRecordHandle = intptr_t;
using TqcDataItemHandle = intptr_t;

// No record is being edited.
constexpr int qcNoEditingRecord = int(0x80000001u);

// Where an edit value is read from and written to: the value itself; its
// display text (written back converted to the item's value type, an empty text
// as Null); or the key of a lookup, which is the value itself for an item that
// is not bound to one.
enum TqcDataEditValueSource : uint8_t { evsValue, evsText, evsKey };

// What a controller lets its views do with its items.
enum TqcDataControllerCapability : uint8_t { dccItemsEditing };
using TqcDataControllerCapabilities = uint8_t;  // bit per capability
constexpr TqcDataControllerCapabilities qcDccBit(TqcDataControllerCapability c) {
  return TqcDataControllerCapabilities(1u << c);
}

// A data source that holds only a window of its records and moves that window
// itself: a view's scroll bar asks it for the position and the record count,
// and hands it the scrolling, instead of counting the loaded rows.
class IqcDataScrollingSource {
public:
  virtual ~IqcDataScrollingSource() = default;
  virtual int GetScrollBarPos() = 0;
  virtual int GetScrollBarRecordCount() = 0;
  // Each answers whether the source moved its window (False leaves it to the view).
  virtual bool SetScrollBarPos(int AValue) = 0;
  virtual bool ScrollPage(bool AForward) = 0;
  virtual bool ScrollRecords(bool AForward, int ACount) = 0;
};

// ---------------------------------------------------------------- data source

class TqcCustomDataSource : public TObject {
public:
  ~TqcCustomDataSource() override;
  String ClassName() const override { return "TqcCustomDataSource"; }

  virtual TqcDataRecordHandle AppendRecord() { return -1; }
  virtual void DeleteRecord(TqcDataRecordHandle ARecordHandle) { (void)ARecordHandle; }
  virtual int GetDefaultItemID(int AItemIndex);
  virtual bool GetDetailHasChildren(int ARecordIndex, int ARelationIndex) {
    (void)ARecordIndex, (void)ARelationIndex;
    return false;
  }
  virtual String GetDisplayText(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle);
  // True with a data pointer in the item value type's form when a value is present.
  virtual bool GetInfoForCompare(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle,
                                 const void*& ADataPointer);
  virtual TqcDataItemHandle GetItemHandle(int AItemIndex) { return AItemIndex; }
  virtual int GetRecordCount() { return 0; }
  virtual TqcDataRecordHandle GetRecordHandleByIndex(int ARecordIndex) { return ARecordIndex; }
  virtual Variant GetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) {
    (void)ARecordHandle, (void)AItemHandle;
    return Variant::Null();
  }
  virtual TqcDataRecordHandle InsertRecord(TqcDataRecordHandle ABeforeRecordHandle) {
    (void)ABeforeRecordHandle;
    return AppendRecord();
  }
  virtual bool IsNativeCompare() { return false; }
  virtual bool IsCustomCompare() { return false; }
  virtual void LoadRecordHandles();
  virtual int CompareValues(TqcDataRecordHandle ARecordHandle1, TqcDataRecordHandle ARecordHandle2,
                            TqcDataItemHandle AItemHandle) {
    (void)ARecordHandle1, (void)ARecordHandle2, (void)AItemHandle;
    return 0;
  }
  virtual void SetRecordCount(int ARecordCount) { (void)ARecordCount; }
  virtual void SetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle, const Variant& AValue) {
    (void)ARecordHandle, (void)AItemHandle, (void)AValue;
  }
  // The owner calls this after the data changed as a whole.
  virtual void DataChanged();

  TqcCustomDataController* GetDataController() const;
  TqcDataRecordHandle GetRecordHandle(int ARecordIndex);
  int GetRecordIndexByHandle(TqcDataRecordHandle ARecordHandle);
  int AddRecordHandle(TqcDataRecordHandle ARecordHandle);

  TqcCustomDataProvider* Provider() const { return FProvider; }
  TqcCustomDataProvider* CurrentProvider() const { return FCurrentProvider; }

private:
  friend class TqcCustomDataProvider;
  friend class TqcCustomDataController;
  TqcCustomDataProvider* FCurrentProvider = nullptr;
  TqcCustomDataProvider* FProvider = nullptr;
};

// ---------------------------------------------------------------- provider

class TqcCustomDataProvider : public TObject {
public:
  explicit TqcCustomDataProvider(TqcCustomDataController* ADataController);
  ~TqcCustomDataProvider() override;
  String ClassName() const override { return "TqcCustomDataProvider"; }

  virtual bool IsCustomDataSourceSupported() { return true; }
  virtual bool IsGridMode() { return false; }
  virtual bool IsActive() { return FCustomDataSource != nullptr; }
  // The view's editors hold values not yet written into the edited record.
  virtual bool EditorsHavePendingValues() { return FEditorsPendingValues; }
  virtual bool IsEditing() { return FEditingRecordIndex != qcNoEditingRecord; }
  // The ends of the provider's own data. The base has none (a custom source is
  // loaded through LoadRecordHandles, never record by record): both answer True.
  virtual bool IsBOF() { return true; }
  virtual bool IsEOF() { return true; }
  virtual bool IsInserting() { return IsEditing() && FInserting; }
  virtual bool IsModified() { return FModified; }
  virtual bool CanModify() { return true; }
  virtual bool CanAppend() { return CanModify(); }
  virtual bool CanInsert() { return CanModify(); }
  virtual bool CanDelete();

  virtual void Append();
  virtual void Cancel();
  virtual void Edit();
  virtual void Insert();
  virtual void Post();
  virtual void DeleteFocused();
  virtual void DeleteRecords(std::vector<int> ARecordIndexes);
  virtual void DeleteSelection();
  virtual Variant GetEditValue(TqcCustomDataField* AField);
  // AIsText: an empty text stores Null.
  virtual void SetEditValue(TqcCustomDataField* AField, const Variant& AValue, bool AIsText);
  virtual void AssignGroupingValues(int ARowIndex);
  // Asks the view to write its editors' values when they are flagged, then
  // clears the flag.
  virtual void PostEditorsValues();
  void SetEditorsPendingValues() { FEditorsPendingValues = true; }
  void ResetEditorsPendingValues() { FEditorsPendingValues = false; }

  // Moving through the provider's own data (grid mode): the base has no data
  // of its own and does nothing.
  virtual void First() {}
  virtual void Last() {}
  virtual void Next() {}
  virtual void Prior() {}
  virtual void MoveBy(int ADistance) { (void)ADistance; }
  // Scrolls the provider's record buffer by a distance.
  virtual void Scroll(int ADistance) { (void)ADistance; }
  // Hands every record of the provider's own data over to the empty store at
  // once, as reading them one by one through First, Next, IsEOF and the values
  // would; false when the provider has no such way (the base), and the
  // controller reads record by record.
  virtual bool LoadAllRecords(TqcDataStorage& AStorage) {
    (void)AStorage;
    return false;
  }

  virtual int AppendRecord();
  virtual void DeleteRecord(int ARecordIndex);
  virtual bool GetDetailHasChildren(int ARecordIndex, int ARelationIndex);
  virtual String GetDisplayText(int ARecordIndex, TqcCustomDataField* AField);
  virtual Variant GetValue(int ARecordIndex, TqcCustomDataField* AField);
  virtual int InsertRecord(int ARecordIndex);
  virtual int CompareRecords(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField);
  virtual int CompareValues(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField);
  virtual void SetRecordCount(int ARecordCount);
  virtual void SetValue(int ARecordIndex, TqcCustomDataField* AField, const Variant& AValue);
  virtual void DataChanged(int AKind, int AItemIndex, int ARecordIndex);

  void SetCustomDataSource(TqcCustomDataSource* Value);
  TqcCustomDataSource* CustomDataSource() const { return FCustomDataSource; }
  TqcCustomDataController* DataController() const { return FDataController; }
  int EditingRecordIndex() const { return FEditingRecordIndex; }
  bool KeepInternalRecords() const { return FKeepInternalRecords; }
  void LockNotify() { ++FNotifyLock; }
  void UnlockNotify() { --FNotifyLock; }
  void ResetEditing();
  // While a pass reads the values of every record (sorting, filtering,
  // grouping), the source is asked for each field's item handle once, not
  // once per value. Passes nest.
  void BeginValuePass() { ++FValuePassCount; }
  void EndValuePass();

protected:
  friend class TqcCustomDataController;
  TqcDataItemHandle ItemHandle(TqcCustomDataField* AField);
  // Writes the item values of an internal record into a record (through the
  // source in provider mode), without data change notifications.
  void CopyItemValues(int AFromInternalRecord, int AToRecord);
  TqcCustomDataSource* Source();  // sets the source's current provider

  bool FActivating = false;
  TqcCustomDataSource* FCustomDataSource = nullptr;
  bool FKeepInternalRecords = false;
  TqcCustomDataController* FDataController;
  int FEditingRecordIndex = qcNoEditingRecord;
  int FInsertingRecordIndex = -1;
  bool FModified = false;
  int FLockCount = 0;
  int FNotifyLock = 0;
  bool FInserting = false;
  bool FEditorsPendingValues = false;
  int FInsertRowIndex = -1;
  int FSavedRecordIndex = 0;  // internal record with the copy of the edited record
  int FValuePassCount = 0;
  std::vector<std::pair<const TqcCustomDataField*, TqcDataItemHandle>> FPassItemHandles;
};

// ---------------------------------------------------------------- readers

// Keeps values per definition; an internal definition reads its ordinary twin's value.
class TqcValueDefUnboundReader : public TqcValueDefReader {
public:
  String ClassName() const override { return "TqcValueDefUnboundReader"; }
  Variant GetValue(TqcValueDef* AValueDef) override;
  bool IsInternal(TqcValueDef* AValueDef) override;
  void SetValue(TqcValueDef* AValueDef, const Variant& AValue);

private:
  std::vector<std::pair<TqcValueDef*, Variant>> FValues;
};

// Reads a record of a provider.
class TqcValueDefRecordReader : public TqcValueDefReader {
public:
  TqcValueDefRecordReader(TqcCustomDataProvider* AProvider, int ARecordIndex)
      : FProvider(AProvider), FRecordIndex(ARecordIndex) {}
  String ClassName() const override { return "TqcValueDefRecordReader"; }
  String GetDisplayText(TqcValueDef* AValueDef) override;
  Variant GetValue(TqcValueDef* AValueDef) override;
  bool IsInternal(TqcValueDef* AValueDef) override;
  // One reader serves a whole load, moved from record to record.
  void SetRecordIndex(int AValue) { FRecordIndex = AValue; }

private:
  // The field behind a value definition, found once per definition: a load
  // asks for every value of every record, and the links do not change meanwhile.
  TqcCustomDataField* FieldOf(TqcValueDef* AValueDef);

  TqcCustomDataProvider* FProvider;
  int FRecordIndex;
  std::vector<std::pair<TqcValueDef*, TqcCustomDataField*>> FFields;
  size_t FLastFound = 0;  // where the search for the next definition starts
};

// ---------------------------------------------------------------- fields

class TqcCustomDataField : public TObject {
public:
  TqcCustomDataField(TqcCustomDataFieldList* AFieldList, TObject* AItem, bool AIsInternal);
  ~TqcCustomDataField() override;
  String ClassName() const override { return "TqcCustomDataField"; }

  virtual void Reassign(TqcCustomDataField* ASource);
  virtual bool CanGetValue();
  virtual bool IsInternal() const { return FIsInternal; }

  TqcCustomDataField* Root();
  TqcValueDef* ValueDef() { return Root()->FValueDef; }
  TqcValueTypeClass ValueTypeClass() { return Root()->FValueTypeClass; }
  void SetValueTypeClass(TqcValueTypeClass Value);
  bool TextStored() const { return FTextStored; }
  void SetTextStored(bool Value);
  TObject* Item() const { return FItem; }
  TqcCustomDataField* ReferenceField() const { return FReferenceField; }
  void SetReferenceField(TqcCustomDataField* Value) { FReferenceField = Value; }
  // The item index (position in the list).
  int Index() const;
  TqcCustomDataFieldList* FieldList() const { return FFieldList; }
  void BeginRecreate() { ++FRecreateLock; }
  void EndRecreate();

private:
  friend class TqcCustomDataFieldList;
  void Recreate();
  TqcCustomDataFieldList* FFieldList;
  bool FIsInternal;
  TObject* FItem;
  int FRecreateLock = 0;
  TqcCustomDataField* FReferenceField = nullptr;
  bool FTextStored = false;
  TqcValueDef* FValueDef = nullptr;
  TqcValueTypeClass FValueTypeClass = nullptr;
};

class TqcCustomDataFieldList : public TObject {
public:
  explicit TqcCustomDataFieldList(TqcCustomDataController* ADataController) : FDataController(ADataController) {}
  ~TqcCustomDataFieldList() override;
  String ClassName() const override { return "TqcCustomDataFieldList"; }

  TqcCustomDataField* Add(TObject* AItem, bool AIsInternal);
  void Remove(TqcCustomDataField* AField);
  int Count() const { return int(FItems.size()); }
  int ItemCount() const { return Count() - FInternalCount; }
  int InternalCount() const { return FInternalCount; }
  TqcCustomDataField* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
  TqcCustomDataField* FieldByItem(TObject* AItem) const;
  int IndexOf(const TqcCustomDataField* AField) const;
  TqcCustomDataController* DataController() const { return FDataController; }
  // Puts the item fields in the order of AItems (fields of items not named keep
  // their order after them); answers whether any field moved.
  bool ArrangeItems(const std::vector<TObject*>& AItems);

private:
  TqcCustomDataController* FDataController;
  bool FRemoving = false;
  int FInternalCount = 0;
  std::vector<std::unique_ptr<TqcCustomDataField>> FItems;
};

// ---------------------------------------------------------------- sorting and grouping lists

enum TqcDataSortOrder : uint8_t { soNone, soAscending, soDescending };

struct TqcDataSortingFieldInfo {
  TqcCustomDataField* Field;
  TqcDataSortOrder SortOrder;
};

class TqcSortingFieldList : public TObject {
public:
  String ClassName() const override { return "TqcSortingFieldList"; }
  virtual void ChangeSorting(TqcCustomDataField* AField, TqcDataSortOrder ASortOrder);
  void ChangeIndex(TqcCustomDataField* AField, int ANewIndex);
  void Remove(TqcCustomDataField* AField);
  void Clear();
  int IndexOf(const TqcCustomDataField* AField) const;
  TqcDataSortOrder SortOrderOf(const TqcCustomDataField* AField) const;
  int Count() const { return int(FItems.size()); }
  const TqcDataSortingFieldInfo& Items(int Index) const { return FItems.at(size_t(Index)); }
  void SetSortOrder(int Index, TqcDataSortOrder Value) { FItems.at(size_t(Index)).SortOrder = Value; }

  std::function<void()> OnChanged;

protected:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  std::vector<TqcDataSortingFieldInfo> FItems;
};

class TqcGroupingFieldList : public TqcSortingFieldList {
public:
  String ClassName() const override { return "TqcGroupingFieldList"; }
  void ChangeSorting(TqcCustomDataField* AField, TqcDataSortOrder ASortOrder) override;
};

// ---------------------------------------------------------------- groups

struct TqcDataGroupInfo {
  int RowIndex = -1;  // -1 while the group shows no row
  bool Expanded = false;
  int Level = 0;
  int FirstRecordListIndex = 0;
  int LastRecordListIndex = -1;
  int Parent = -1;  // index of the enclosing group
  Variant SummaryValues;
};

// Groups in depth-first order, which is also the order of their rows.
class TqcDataGroups : public TObject {
public:
  String ClassName() const override { return "TqcDataGroups"; }
  int Count() const { return int(FItems.size()); }
  TqcDataGroupInfo& Items(int Index) { return FItems.at(size_t(Index)); }
  const TqcDataGroupInfo& Items(int Index) const { return FItems.at(size_t(Index)); }
  int LevelCount() const { return FLevelCount; }
  // The group whose row is ARowIndex, or -1.
  int IndexByRowIndex(int ARowIndex) const;
  // The visible group with the greatest row index not above ARowIndex, or -1.
  int VisibleAtOrBefore(int ARowIndex) const;
  // The innermost group that holds a record-list position, or -1.
  int InnermostByRecordListIndex(int AIndex) const;
  void Clear() {
    FItems.clear();
    FVisible.clear();
    FInnermost.clear();
    FLevelCount = 0;
  }

private:
  friend class TqcCustomDataControllerInfo;
  std::vector<TqcDataGroupInfo> FItems;
  std::vector<int> FVisible;    // groups with a row, in row order
  std::vector<int> FInnermost;  // innermost groups in record-list order
  int FLevelCount = 0;
};

struct TqcDataExpandingInfo {
  int Level;
  std::vector<Variant> Values;  // one per level up to Level
  uint8_t Flags;                // 1 expanded, 2 selected
};

class TqcDataExpandingInfos : public TObject {
public:
  String ClassName() const override { return "TqcDataExpandingInfos"; }
  std::vector<TqcDataExpandingInfo> Items;
  std::vector<TqcCustomDataField*> Fields;  // the grouped fields when saved
  void Clear() {
    Items.clear();
    Fields.clear();
  }
};

struct TqcDataFocusingInfo {
  int RowIndex = -1;
  int RecordIndex = -1;
  int Level = 0;
  bool Changed = false;
  bool operator==(const TqcDataFocusingInfo& o) const {
    return RowIndex == o.RowIndex && RecordIndex == o.RecordIndex && Level == o.Level;
  }
};

struct TqcDataSelectionInfo {
  int Level;        // -1 marks a group row
  int RecordIndex;  // for a group row: the group's first record
  int RowIndex;
};

class TqcCustomDataControllerInfo;
struct TqcSortKeys;

class TqcDataSelection : public TObject {
public:
  explicit TqcDataSelection(TqcCustomDataControllerInfo* AInfo) : FDataControllerInfo(AInfo) {}
  String ClassName() const override { return "TqcDataSelection"; }

  virtual void ClearAnchor() { FAnchorRowIndex = -1; }
  virtual void Add(int APosition, int ARowIndex, int ALevel, int ARecordIndex);
  virtual void ClearAll();
  virtual void Delete(int APosition);
  virtual void SetCount(int ACount);
  virtual void Changed() {
    if (OnChanged) OnChanged();
  }
  virtual bool FindByRowIndex(int ARowIndex, int& APosition) const;

  int Count() const { return int(FItems.size()); }
  const TqcDataSelectionInfo& Items(int Index) const { return FItems.at(size_t(Index)); }
  int AnchorRowIndex() const { return FAnchorRowIndex; }
  void SetAnchorRowIndex(int Value) { FAnchorRowIndex = Value; }

  std::function<void()> OnChanged;

private:
  friend class TqcCustomDataControllerInfo;
  int FAnchorRowIndex = -1;
  TqcCustomDataControllerInfo* FDataControllerInfo;
  std::vector<TqcDataSelectionInfo> FItems;
};

// Change flags of the controller info and the controller.
enum : uint16_t {
  dcicLoad = 0x0001,       // records changed: filter again
  dcicGrouping = 0x0002,
  dcicSorting = 0x0004,
  dcicExpanding = 0x0008,
  dcicFocusedRow = 0x0010,
  dcicSelection = 0x0020,
  dcicSummary = 0x0040,
  dcicLayout = 0x0080,
  dcicFilter = 0x0100,     // only the filter changed
  dcicView = 0x0200,       // repaint the edited record
  dcicData = 0x0400,       // a data change is pending
  dcicSearch = 0x0800,
  dcicBookmark = 0x1000,
  dcicDetail = 0x2000,
};

struct TqcRowInfo {
  bool Expanded = false;
  int Level = 0;
  int RecordIndex = -1;
  int GroupIndex = -1;  // the group of a group row, -1 for a data row
};

class TqcCustomDataControllerInfo : public TObject {
public:
  explicit TqcCustomDataControllerInfo(TqcCustomDataController* ADataController);
  ~TqcCustomDataControllerInfo() override;
  String ClassName() const override { return "TqcCustomDataControllerInfo"; }

  virtual void CheckSelection();
  virtual void Update();

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  int LockCount() const { return FLockCount; }
  void Change(uint16_t AFlags);
  uint16_t ChangeFlags() const { return FChanges; }

  // Rows.
  int GetRowCount() const;
  TqcRowInfo GetRowInfo(int ARowIndex) const;  // raises "RowIndex out of range"
  int GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible);
  // The row of the group at a level that holds a record; -1 when not visible.
  int GetGroupRowIndexByRecordIndex(int ARecordIndex, int ALevel);
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  void FullExpand(bool AExpanded);
  // Position of a record in the record list, -1 when it is not visible.
  int RecordListIndexOf(int ARecordIndex) const;

  // Focus.
  int FocusedRowIndex() const { return FFocusingInfo.RowIndex; }
  int FocusedRecordIndex() const { return FFocusingInfo.RecordIndex; }
  void SetFocusedRowIndex(int ARowIndex);
  const TqcDataFocusingInfo& FocusingInfo() const { return FFocusingInfo; }
  const TqcDataFocusingInfo& PrevFocusingInfo() const { return FPrevFocusingInfo; }
  void ResetPrevFocusingInfo() { FPrevFocusingInfo = FFocusingInfo; }

  // Selection.
  bool IsRowSelected(int ARowIndex) const;
  void ChangeRowSelection(int ARowIndex, bool ASelection);

  TqcDataGroups* DataGroups() const { return FDataGroups.get(); }
  TqcDataSelection* Selection() const { return FSelection.get(); }
  void SetSelection(std::unique_ptr<TqcDataSelection> ASelection);
  TqcSortingFieldList* SortingFieldList() const { return FSortingFieldList.get(); }
  TqcGroupingFieldList* GroupingFieldList() const { return FGroupingFieldList.get(); }
  const std::vector<TqcDataSortingFieldInfo>& TotalSortingFieldList() const { return FTotalSortingFieldList; }
  const std::vector<int>& RecordList() const { return FRecordList; }
  TqcDataExpandingInfos* ExpandingInfos() const { return FExpandingInfos.get(); }
  void RemoveField(TqcCustomDataField* AField);
  // Saves the expanded and selected groups while their records still hold the
  // values they were grouped by (before records go or move).
  void SaveExpandingBeforeChange();
  // Field comparison of two records as the sort, grouping and locate use it.
  int CompareRecords(int ARecordIndex1, int ARecordIndex2, int AEntryCount);

private:
  friend class TqcCustomDataController;
  void SortingChanged();
  void BuildTotalSortingList();
  void DoFilter();
  void DoSort();
  void DoGroup();
  void AssignRows();
  void RebuildRecordPositions();
  void SaveExpanding();
  void RestoreExpanding();
  void RestoreFocus();
  void RecalcSelection();

  uint16_t FChanges = 0;
  TqcCustomDataController* FDataController;
  std::unique_ptr<TqcDataGroups> FDataGroups;
  std::unique_ptr<TqcDataExpandingInfos> FExpandingInfos;
  bool FFocusChanging = false;
  TqcDataFocusingInfo FFocusingInfo;
  std::unique_ptr<TqcGroupingFieldList> FGroupingFieldList;
  int FLockCount = 0;
  TqcDataFocusingInfo FPrevFocusingInfo;
  std::vector<int> FRecordList;
  std::unique_ptr<TqcDataSelection> FSelection;
  std::unique_ptr<TqcSortingFieldList> FSortingFieldList;
  std::vector<TqcDataSortingFieldInfo> FTotalSortingFieldList;

  std::unique_ptr<TqcSortKeys> FKeys;  // typed keys of the last sort, per entry
  std::vector<TqcCustomDataField*> FGroupedFields;  // the fields the groups were built with
  bool FExpandingSaved = false;
  int FPendingFullExpand = -1;  // 0 collapse, 1 expand every group once the groups are rebuilt
  std::vector<int> FSortedAll;      // every record in sorted order (valid while FSortedValid)
  bool FSortedValid = false;
  // Unsorted: FSortedAll is left empty and stands for 0 .. FSortedCount - 1.
  bool FSortedInRecordOrder = false;
  int FSortedCount = 0;
  std::vector<int> FRecordPos;      // record index -> record-list position, -1 hidden
  // The record list is 0, 1, 2, ...: FRecordPos is left empty.
  bool FRecordListInRecordOrder = false;
  int FRowCount = 0;
  bool FRowsValid = true;
};

// ---------------------------------------------------------------- filter criteria

class TqcDataFilterCriteria;
class TqcDataFilterValueList;
using TqcDataFilterGetValueListEvent = std::function<void(TqcDataFilterCriteria* Sender, int AItemIndex,
                                                          TqcDataFilterValueList* AValueList)>;

class TqcDataFilterCriteriaItem : public TqcFilterCriteriaItem {
public:
  using TqcFilterCriteriaItem::TqcFilterCriteriaItem;
  String ClassName() const override { return "TqcDataFilterCriteriaItem"; }
  // AData points to the record index (int).
  Variant GetDataValue(void* AData) override;
  String GetFieldCaption() override;
  String GetFieldName() override;
  TqcCustomDataField* Field() const { return static_cast<TqcCustomDataField*>(ItemLink()); }
  TObject* GetItem() const;
  TqcCustomDataController* DataController() const;
};

class TqcDataFilterCriteria : public TqcFilterCriteria {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcDataFilterCriteria(TqcCustomDataController* ADataController = nullptr);
  ~TqcDataFilterCriteria() override;

  void DefineProperties(TFiler* Filer) override;
  void Assign(const TPersistent* Source) override;
  int GetIDByItemLink(TObject* AItemLink) override;
  TqcFilterCriteriaItemClass GetItemClass() override;
  TObject* GetItemLinkByID(int AID) override;
  TqcFilterValueListClass GetValueListClass() override;
  void Changed() override;
  void AssignEvents(const TqcFilterCriteria* Source) override;
  // Item objects are accepted for the links and mapped to their fields.
  TqcFilterCriteriaItem* AddItem(TqcFilterCriteriaItemList* AParent, TObject* AItemLink,
                                 TqcFilterOperatorKind AOperatorKind, const Variant& AValue,
                                 const String& ADisplayValue) override;
  TqcFilterCriteriaItem* FindItemByItemLink(TObject* AItemLink) override;

  virtual bool IsFiltering();
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TqcCustomDataController* DataController() const { return FDataController; }
  // Whether a record passes. Between BeginFilterPass and EndFilterPass the
  // criteria values are prepared once for all records.
  bool PassesRecord(int ARecordIndex);
  void BeginFilterPass();
  void EndFilterPass();
  std::unique_ptr<TqcDataFilterValueList> CreateDataValueList();

  TqcDataFilterGetValueListEvent OnGetValueList;

private:
  friend class TqcCustomDataController;
  // Conditions read while the owner is being loaded name items that are read
  // after them: their bytes wait here until the controller's Loaded.
  void ReadCriteria(TStream& AStream);
  void ReadPendingCriteria();
  String FPendingCriteria;
  bool FHasPendingCriteria = false;
  struct TPreparedNode {
    TqcCustomFilterCriteriaItem* Item = nullptr;
    Variant CriteriaValue;
    std::vector<TPreparedNode> Children;
    // A numeric comparison read straight from the record's data: the operator
    // kind (foEqual .. foGreaterEqual), or -1 to evaluate through variants.
    int FastOperator = -1;
    int RawKind = 0;
    double CriteriaNumber = 0;
    TqcCustomDataField* Field = nullptr;
    TqcDataItemHandle ItemHandle = 0;
  };
  void PrepareNode(TqcCustomFilterCriteriaItem* AItem, TPreparedNode& ANode);
  void PrepareFastCompare(TqcFilterCriteriaItem* AItem, TPreparedNode& ANode);
  bool EvaluateNode(const TPreparedNode& ANode, int ARecordIndex);
  TObject* LinkOf(TObject* AItemLink);
  std::unique_ptr<TPreparedNode> FPrepared;
  int FPassRecord = -1;  // the record whose handle is FPassHandle during a pass
  TqcDataRecordHandle FPassHandle = 0;
  TqcCustomDataController* FDataController;
  bool FActive = false;
  bool FDestroying = false;
};

class TqcDataFilterValueList : public TqcFilterValueList {
public:
  using TqcFilterValueList::TqcFilterValueList;
  String ClassName() const override { return "TqcDataFilterValueList"; }
  // The item's entries: (All), (Custom...), one per distinct value of all
  // the records (filtered out or not) in sorted order, (Blanks) and (NonBlanks) when a record is blank
  // or the controller works in grid mode; then the value-list event.
  virtual void Load(int AItemIndex);

protected:
  // Adds the value entries of the field's records (in record order) as
  // inserting them one by one would: sorted, each value once with its first
  // record's text, at most as many as the criteria's maximum leaves room
  // for. Answers whether some record holds Null.
  bool AddValues(TqcCustomDataController* ADataController, TqcCustomDataField* AField);
};

// ---------------------------------------------------------------- summaries

enum TqcSummaryKind : uint8_t { skNone, skSum, skMin, skMax, skCount, skAverage };
enum TqcSummaryPosition : uint8_t { spGroup, spFooter };
enum TqcSummaryOption : uint8_t { soNullIgnore, soSelectedRecords };
using TqcSummaryOptions = uint8_t;  // bit per option
constexpr TqcSummaryOptions qcSummaryOptionBit(TqcSummaryOption o) { return TqcSummaryOptions(1u << o); }

class TqcCustomDataSummaryItem : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  ~TqcCustomDataSummaryItem() override;
  virtual TqcCustomDataController* GetDataController() const;
  virtual void ItemLinkChanging(TqcCustomDataField* AField) { (void)AField; }
  // The item object (nil when none).
  TObject* ItemLink() const;
  void SetItemLink(TObject* AItem);
  TqcCustomDataField* Field() const { return FField; }
  void SetField(TqcCustomDataField* AField);

protected:
  friend class TqcDataSummary;
  virtual void ReportChange(bool ARecalculate);
  TqcCustomDataField* FField = nullptr;
};

class TqcDataSummaryItem : public TqcCustomDataSummaryItem {
  QM_DECLARE_CLASSINFO()
public:
  const String& Format() const { return FFormat; }
  void SetFormat(const String& Value);
  TqcSummaryKind Kind() const { return FKind; }
  void SetKind(TqcSummaryKind Value);
  TqcSummaryPosition Position() const;
  void SetPosition(TqcSummaryPosition Value);
  virtual String FormatValue(const Variant& AValue, bool AIsFooter);
  TObject* GetItemLinkItem() const { return ItemLink(); }

private:
  String FFormat;
  TqcSummaryKind FKind = skNone;
  TqcSummaryPosition FPosition = spGroup;
};

// Called per record and item: may change the accumulator and counter and mark
// the record done.
using TqcSummaryEvent = std::function<void(TqcDataSummaryItem* AItem, int ARecordIndex, const Variant& AValue,
                                           Variant& ASummaryValue, int& ACount, bool& ADone)>;

class TqcDataSummaryItems : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  TqcDataSummaryItems(TPersistent* AOwner, const TClassInfo& AItemClass) : TOwnedCollection(AOwner, AItemClass) {}
  TqcDataSummaryItem* Add() { return static_cast<TqcDataSummaryItem*>(TCollection::Add()); }
  TqcDataSummaryItem* Items(int Index) const { return static_cast<TqcDataSummaryItem*>(TCollection::Items(Index)); }
  int IndexOfItemLink(TqcCustomDataField* AField) const;
  TqcDataSummaryItem* ItemOfItemLink(TqcCustomDataField* AField) const;
  virtual String GetDefaultFormat(TVarType AVarType, TqcSummaryKind AKind, bool AIsFooter) const;
  // The group row text of values (one per item).
  virtual String GetGroupText(const Variant& AValues) const;
  virtual bool IsFooter() const { return false; }
  TqcDataSummary* Summary() const;

  TqcSummaryEvent OnSummary;

protected:
  void Update(TCollectionItem* Item) override;
};

class TqcDataFooterSummaryItems : public TqcDataSummaryItems {
  QM_DECLARE_CLASSINFO()
public:
  using TqcDataSummaryItems::TqcDataSummaryItems;
  bool IsFooter() const override { return true; }
};

class TqcDataGroupSummaryItems : public TqcDataSummaryItems {
  QM_DECLARE_CLASSINFO()
public:
  using TqcDataSummaryItems::TqcDataSummaryItems;
  String GetGroupText(const Variant& AValues) const override;
  String BeginText = "(";
  String EndText = ")";
  String Separator = ",";
};

class TqcDataSummaryGroupItemLink : public TqcCustomDataSummaryItem {
  QM_DECLARE_CLASSINFO()
public:
  // A field linked in one summary group leaves the links of the others.
  void ItemLinkChanging(TqcCustomDataField* AField) override;
};

class TqcDataSummaryGroupItemLinks : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  using TOwnedCollection::TOwnedCollection;
  TqcDataSummaryGroupItemLink* Add() { return static_cast<TqcDataSummaryGroupItemLink*>(TCollection::Add()); }
  TqcDataSummaryGroupItemLink* Items(int Index) const {
    return static_cast<TqcDataSummaryGroupItemLink*>(TCollection::Items(Index));
  }
  int IndexOfField(TqcCustomDataField* AField) const;

protected:
  void Update(TCollectionItem* Item) override;
};

class TqcDataSummaryGroup : public TCollectionItem {
  QM_DECLARE_CLASSINFO()
public:
  TqcDataSummaryGroup();
  ~TqcDataSummaryGroup() override;
  TqcDataSummaryGroupItemLinks* Links() const { return FLinks.get(); }
  TqcDataGroupSummaryItems* SummaryItems() const { return FSummaryItems.get(); }
  // Makes the (still empty) collections hold items of the controller's classes.
  void UseItemClasses(const TClassInfo& ASummaryItemClass, const TClassInfo& ALinkClass);

private:
  std::unique_ptr<TqcDataSummaryGroupItemLinks> FLinks;
  std::unique_ptr<TqcDataGroupSummaryItems> FSummaryItems;
};

class TqcDataSummaryGroups : public TOwnedCollection {
  QM_DECLARE_CLASSINFO()
public:
  using TOwnedCollection::TOwnedCollection;
  TqcDataSummaryGroup* Add() { return static_cast<TqcDataSummaryGroup*>(TCollection::Add()); }
  TqcDataSummaryGroup* Items(int Index) const { return static_cast<TqcDataSummaryGroup*>(TCollection::Items(Index)); }
  TqcDataSummaryGroup* FindByField(TqcCustomDataField* AField) const;

protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TqcDataSummary : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcDataSummary(TqcCustomDataController* ADataController = nullptr);
  ~TqcDataSummary() override;
  void Assign(const TPersistent* Source) override;

  void BeginUpdate();
  void EndUpdate();
  void Recalculate();
  // Recalculates when not locked (a change of items, options or links).
  void Changed(bool ARecalculate);
  String GetFooterSummaryText(int Index);
  String GetGroupSummaryText(int ARowIndex);
  int GetGroupFooterIndexOfItemLink(int ALevel, TqcCustomDataField* AField);
  String GetGroupFooterSummaryText(int ARowIndex, int ALevel, int Index);
  // The summary items of the groups at a level.
  TqcDataGroupSummaryItems* GroupSummaryItems(int ALevel);
  void RemoveField(TqcCustomDataField* AField);

  TqcDataGroupSummaryItems* DefaultGroupSummaryItems() const { return FDefaultGroupSummaryItems.get(); }
  TqcDataFooterSummaryItems* FooterSummaryItems() const { return FFooterSummaryItems.get(); }
  TqcDataSummaryGroups* SummaryGroups() const { return FSummaryGroups.get(); }
  TqcSummaryOptions Options() const { return FOptions; }
  void SetOptions(TqcSummaryOptions Value);
  const Variant& FooterSummaryValues() const { return FFooterSummaryValues; }
  Variant FooterSummaryValue(int Index) const;
  TqcCustomDataController* DataController() const { return FDataController; }
  int LockCount() const { return FLockCount; }

  TNotifyEvent OnAfterSummary;

private:
  void CalculateFooter();
  void CalculateGroups();
  TqcCustomDataController* FDataController;
  std::unique_ptr<TqcDataGroupSummaryItems> FDefaultGroupSummaryItems;
  std::unique_ptr<TqcDataFooterSummaryItems> FFooterSummaryItems;
  std::unique_ptr<TqcDataSummaryGroups> FSummaryGroups;
  TqcSummaryOptions FOptions = 0;
  Variant FFooterSummaryValues;
  int FLockCount = 0;
  bool FPending = false;
};

// ---------------------------------------------------------------- search and locate

class TqcDataControllerSearch : public TObject {
public:
  explicit TqcDataControllerSearch(TqcCustomDataController* ADataController) : FDataController(ADataController) {}
  String ClassName() const override { return "TqcDataControllerSearch"; }
  bool Locate(int AItemIndex, const String& ASubText);
  bool LocateNext(bool AForward);
  void Cancel();
  int ItemIndex() const;
  bool Searching() const;
  String SearchText() const;
  bool Locked() const { return FLocked; }

private:
  bool DoSearch(int AStartRow, int AEndRow, const String& AText, bool AForward);
  // Runs AProc with the lock held: the focus changes it makes do not cancel the search.
  template <class F>
  bool RunLocked(F AProc) {
    FLocked = true;
    bool r;
    try {
      r = AProc();
    } catch (...) {
      FLocked = false;
      throw;
    }
    FLocked = false;
    return r;
  }
  void FocusFound(int ARowIndex);
  TqcCustomDataController* FDataController;
  bool FLocked = false;
};

class TqcDataControllerLocateObject : public TObject {
public:
  explicit TqcDataControllerLocateObject(TqcCustomDataController* ADataController)
      : FDataController(ADataController) {}
  ~TqcDataControllerLocateObject() override;
  String ClassName() const override { return "TqcDataControllerLocateObject"; }
  virtual void ReleaseRecord();
  virtual int FindRecordIndex() { return -1; }
  void ReadData(TqcValueDefReader& AReader);
  int RecordIndex() const { return FRecordIndex; }

protected:
  TqcCustomDataController* FDataController;
  int FRecordIndex = 0;  // internal record, 0 until used
};

class TqcDataControllerKeyLocateObject : public TqcDataControllerLocateObject {
public:
  using TqcDataControllerLocateObject::TqcDataControllerLocateObject;
  String ClassName() const override { return "TqcDataControllerKeyLocateObject"; }
  int FindRecordIndex() override;
  std::vector<TqcCustomDataField*> KeyFields;
};

class TqcDataControllerGroupLocateObject : public TqcDataControllerLocateObject {
public:
  using TqcDataControllerLocateObject::TqcDataControllerLocateObject;
  String ClassName() const override { return "TqcDataControllerGroupLocateObject"; }
  int FindRecordIndex() override;
  void SetLevel(int ALevel);
  int Level() const { return FLevel; }

private:
  int FLevel = 0;
};

// ---------------------------------------------------------------- update infos

class TqcUpdateControlInfo : public TObject {
public:
  String ClassName() const override { return "TqcUpdateControlInfo"; }
};

class TqcDataChangedInfo : public TqcUpdateControlInfo {
public:
  TqcDataChangedInfo(uint8_t AKind, int AItemIndex, int ARecordIndex)
      : Kind(AKind), ItemIndex(AItemIndex), RecordIndex(ARecordIndex) {}
  String ClassName() const override { return "TqcDataChangedInfo"; }
  uint8_t Kind;
  int ItemIndex;
  int RecordIndex;
};

class TqcFocusedRecordChangedInfo : public TqcUpdateControlInfo {
public:
  String ClassName() const override { return "TqcFocusedRecordChangedInfo"; }
  int PrevFocusedRecordIndex = -1;
  int FocusedRecordIndex = -1;
  int FocusedRowIndex = -1;
  int PrevFocusedRowIndex = -1;
  bool NewItemRowFocusingChanged = false;
};

class TqcFocusedRowChangedInfo : public TqcUpdateControlInfo {
public:
  TqcFocusedRowChangedInfo(int AFocusedRowIndex, int APrevFocusedRowIndex)
      : FocusedRowIndex(AFocusedRowIndex), PrevFocusedRowIndex(APrevFocusedRowIndex) {}
  String ClassName() const override { return "TqcFocusedRowChangedInfo"; }
  int FocusedRowIndex;
  int PrevFocusedRowIndex;
};

class TqcLayoutChangedInfo : public TqcUpdateControlInfo {
public:
  String ClassName() const override { return "TqcLayoutChangedInfo"; }
};

class TqcUpdateRecordInfo : public TqcUpdateControlInfo {
public:
  explicit TqcUpdateRecordInfo(int ARecordIndex) : RecordIndex(ARecordIndex) {}
  String ClassName() const override { return "TqcUpdateRecordInfo"; }
  int RecordIndex;
};

class TqcBookmarkChangedInfo : public TqcUpdateControlInfo {
public:
  String ClassName() const override { return "TqcBookmarkChangedInfo"; }
};

class TqcSelectionChangedInfo : public TqcUpdateControlInfo {
public:
  String ClassName() const override { return "TqcSelectionChangedInfo"; }
  int GetCount() const { return int(RowIndexes.size()); }
  int GetRowIndex(int Index) const { return RowIndexes.at(size_t(Index)); }
  std::vector<int> RowIndexes;
};

class TqcSearchChangedInfo : public TqcUpdateControlInfo {
public:
  String ClassName() const override { return "TqcSearchChangedInfo"; }
};

// ---------------------------------------------------------------- relations (master-detail)

class TqcCustomDataRelationList;

class TqcCustomDataRelation : public TObject {
public:
  TqcCustomDataRelation(TqcCustomDataRelationList* ARelationList, TObject* AItem)
      : FRelationList(ARelationList), FItem(AItem) {}
  String ClassName() const override { return "TqcCustomDataRelation"; }
  TqcCustomDataController* DataController() const;
  int Index() const;
  TObject* Item() const { return FItem; }

private:
  TqcCustomDataRelationList* FRelationList;
  TObject* FItem;
};

class TqcCustomDataRelationList : public TObject {
public:
  explicit TqcCustomDataRelationList(TqcCustomDataController* ADataController) : FDataController(ADataController) {}
  String ClassName() const override { return "TqcCustomDataRelationList"; }
  TqcCustomDataRelation* Add(TObject* AItem);
  void Assign(const TqcCustomDataRelationList* Source);
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  void Clear();
  int Count() const { return int(FItems.size()); }
  TqcCustomDataRelation* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
  int IndexOf(const TqcCustomDataRelation* R) const;
  TqcCustomDataController* DataController() const { return FDataController; }

private:
  void Changed();
  TqcCustomDataController* FDataController;
  int FLockCount = 0;
  std::vector<std::unique_ptr<TqcCustomDataRelation>> FItems;
};

// What a master record keeps about its details. It lives in a hidden object
// field of the record, so it goes where the record goes (and with it).
class TqcDataDetailObject : public TObject {
public:
  String ClassName() const override { return "TqcDataDetailObject"; }
  // The link object of a relation, nil until made.
  TObject* LinkObject(int ARelationIndex) const {
    return ARelationIndex >= 0 && ARelationIndex < int(Links.size()) ? Links[size_t(ARelationIndex)].Object.get()
                                                                    : nullptr;
  }
  // Forgets what was made for, or answered about, a relation that no longer
  // stands at its index in the list.
  void CheckRelations(const TqcCustomDataRelationList* ARelations);

  struct TLink {
    const TqcCustomDataRelation* Relation = nullptr;  // the relation it was made for
    std::unique_ptr<TObject> Object;
  };
  bool Expanded = false;
  int ActiveRelationIndex = -1;
  std::vector<int8_t> HasChildren;  // per relation: -1 not asked yet, 0, 1
  std::vector<TLink> Links;         // per relation
  std::vector<const TqcCustomDataRelation*> AskedFor;  // per relation: what HasChildren answers about
};

// ---------------------------------------------------------------- groups facade

// The grouping operations of a controller, as views reach them.
class TqcDataControllerGroups : public TObject {
public:
  explicit TqcDataControllerGroups(TqcCustomDataController* ADataController) : FDataController(ADataController) {}
  String ClassName() const override { return "TqcDataControllerGroups"; }
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  void ChangeGrouping(int AItemIndex, int AGroupIndex);
  void FullCollapse();
  void FullExpand();
  int GroupingItemCount() const;
  int GetGroupingItemIndex(int ALevel) const;
  int GetItemGroupIndex(int AItemIndex) const;
  int GetDataGroupIndexByRowIndex(int ARowIndex) const;
  int GetLevel(int ARowIndex) const;
  int LevelCount() const { return GroupingItemCount(); }
  TqcCustomDataController* DataController() const { return FDataController; }

private:
  TqcCustomDataController* FDataController;
};

// ---------------------------------------------------------------- the controller

enum TqcDataControllerOption : uint8_t {
  dcoAnsiSort, dcoCaseInsensitive, dcoAssignGroupingValues, dcoAssignMasterDetailKeys, dcoSaveExpanding,
  dcoSortByDisplayText,
};
using TqcDataControllerOptions = uint8_t;
constexpr TqcDataControllerOptions qcDcoBit(TqcDataControllerOption o) { return TqcDataControllerOptions(1u << o); }
constexpr TqcDataControllerOptions qcDefaultDataControllerOptions =
    qcDcoBit(dcoAssignGroupingValues) | qcDcoBit(dcoAssignMasterDetailKeys) | qcDcoBit(dcoSaveExpanding);

using TqcDataControllerCompareEvent = std::function<void(TqcCustomDataController* Sender, int ARecordIndex1,
                                                         int ARecordIndex2, int AItemIndex, const Variant& V1,
                                                         const Variant& V2, int& Compare)>;
using TqcDataRecordChangedEvent = std::function<void(TqcCustomDataController* Sender, int ARecordIndex, int AItemIndex)>;
using TqcDataChangedEvent = std::function<void(TObject* Sender)>;
using TqcUpdateControlEvent = std::function<void(TqcUpdateControlInfo* Info)>;

// Hears removals of components the controller refers to.
class TqcDataControllerNotifier : public TComponent {
public:
  explicit TqcDataControllerNotifier(TqcCustomDataController* ADataController);
  String ClassName() const override { return "TqcDataControllerNotifier"; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TqcCustomDataController* FDataController;
};

class TqcCustomDataController : public TPersistent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomDataController(TComponent* AOwner = nullptr);
  ~TqcCustomDataController() override;
  TqcCustomDataController(const TqcCustomDataController&) = delete;
  TqcCustomDataController& operator=(const TqcCustomDataController&) = delete;

  void Assign(const TPersistent* Source) override;

  // Items.
  TqcCustomDataField* AddItem(TObject* AItem);
  void RemoveItem(TObject* AItem);
  int ItemCount() const { return FFields->ItemCount(); }
  TqcCustomDataField* GetItemField(int AItemIndex) const;
  int GetItemIndex(TObject* AItem) const;
  TqcValueTypeClass GetItemValueTypeClass(int AItemIndex);
  void SetItemValueTypeClass(int AItemIndex, TqcValueTypeClass Value);
  void SetItemTextStored(int AItemIndex, bool Value);

  // Virtual operations of the views.
  virtual bool CanSelectRow(int ARowIndex) { (void)ARowIndex; return true; }
  virtual int GetItemID(TObject* AItem) { (void)AItem; return -1; }
  virtual void DoValueTypeClassChanged(int AItemIndex) { (void)AItemIndex; }
  virtual void UpdateControl(TqcUpdateControlInfo* AInfo);
  virtual TObject* GetItem(int AItemIndex);
  virtual String GetDisplayText(int ARecordIndex, int AItemIndex);
  virtual void FocusControl(int AItemIndex, bool& Done) { (void)AItemIndex, (void)Done; }
  virtual bool GetFilterDataValueSortByDisplayText(int AItemIndex) { (void)AItemIndex; return false; }
  virtual void UpdateData() {}
  virtual String GetFilterItemFieldCaption(TObject* AItem) { (void)AItem; return String(); }
  virtual String GetFilterItemFieldName(TObject* AItem) { (void)AItem; return String(); }
  virtual String GetFilterDisplayText(int ARecordIndex, int AItemIndex) {
    (void)ARecordIndex, (void)AItemIndex;
    return String();
  }
  virtual bool GetItemSortByDisplayText(int AItemIndex) { (void)AItemIndex; return false; }
  // The incremental search in grid mode, where the rows are only the provider's
  // window: from the start (ANext False) or on from the current record in a
  // direction. Answers whether a record was found; the base finds none.
  virtual bool DoSearchInGridMode(const String& ASubText, bool AForward, bool ANext) {
    (void)ASubText, (void)AForward, (void)ANext;
    return false;
  }
  virtual TObject* GetItemByID(int AID);

  // Streaming: the view calls this once it and its items have been read.
  virtual void Loaded();
  // The view moved items: the fields take the order of GetItem.
  void UpdateItemIndexes();

  // The window of a controller that loads only some records of its data (grid
  // mode), for the view's scroll bar: the records before and after the loaded
  // ones, and a data source that scrolls its window itself. A controller that
  // loads all its records has none of them.
  virtual int GetRecordsBeforeWindow() { return 0; }
  virtual int GetRecordsAfterWindow() { return 0; }
  virtual IqcDataScrollingSource* GetScrollingSource() { return nullptr; }

  // Updates.
  void BeginUpdate();
  void EndUpdate();
  int LockCount() const { return FInfo->LockCount(); }

  // Data source.
  void SetCustomDataSource(TqcCustomDataSource* ASource);
  TqcCustomDataSource* CustomDataSource() const { return FProvider->CustomDataSource(); }
  bool IsProviderMode() const { return FProvider->CustomDataSource() != nullptr; }
  bool IsGridMode() const { return FProvider->IsGridMode(); }
  void LoadData();
  void DataSourceChanged();

  // Rows and records.
  int GetRowCount() const { return FInfo->GetRowCount(); }
  void GetRowInfo(int ARowIndex, TqcRowInfo& ARowInfo) const;
  TqcRowInfo GetRowInfo(int ARowIndex) const { return FInfo->GetRowInfo(ARowIndex); }
  int GetRowIndexByRecordIndex(int ARecordIndex, bool AMakeVisible);
  Variant GetRowValue(const TqcRowInfo& ARowInfo, int AItemIndex);
  String GetRowDisplayText(const TqcRowInfo& ARowInfo, int AItemIndex);
  Variant GetValue(int ARecordIndex, int AItemIndex);
  void SetValue(int ARecordIndex, int AItemIndex, const Variant& AValue);
  void SetDisplayText(int ARecordIndex, int AItemIndex, const String& AText);
  int GetRecordCount() const;
  void SetRecordCount(int ACount);
  int GetFilteredRecordCount() const { return int(FInfo->RecordList().size()); }
  int GetFilteredRecordIndex(int AIndex) const { return FInfo->RecordList().at(size_t(AIndex)); }
  int AppendRecord();
  int InsertRecord(int ARecordIndex);
  void DeleteRecord(int ARecordIndex);
  int GetRecordIndexByRecordHandle(TqcDataRecordHandle AHandle);
  TqcDataRecordHandle GetRecordHandle(int ARecordIndex);

  // Focus and navigation.
  int GetFocusedRowIndex() const { return FInfo->FocusedRowIndex(); }
  int GetFocusedRecordIndex() const { return FInfo->FocusedRecordIndex(); }
  bool ChangeFocusedRowIndex(int ARowIndex);
  bool ChangeFocusedRecordIndex(int ARecordIndex);
  void GotoFirst();
  void GotoLast();
  void GotoNext();
  void GotoPrev();
  int MoveBy(int ADistance);
  bool Scroll(int ADistance);
  bool IsBOF() const;
  bool IsEOF() const;

  // Sorting and grouping.
  void ChangeSorting(int AItemIndex, TqcDataSortOrder ASortOrder);
  void ChangeItemSortingIndex(int AItemIndex, int AIndex);
  void ClearSorting(bool AKeepGroupedItems);
  TqcDataSortOrder GetItemSortOrder(int AItemIndex);
  int GetItemSortingIndex(int AItemIndex);
  int GetSortingItemCount() const { return FInfo->SortingFieldList()->Count(); }
  void ChangeGrouping(int AItemIndex, int AGroupIndex);
  void ChangeExpanding(int ARowIndex, bool AExpanded, bool ARecursive);
  void FullExpand() { FullCollapseExpand(true); }
  void FullCollapse() { FullCollapseExpand(false); }
  int GetGroupingItemCount() const { return FInfo->GroupingFieldList()->Count(); }
  int GetGroupingItemIndex(int ALevel) const;
  int GetItemGroupIndex(int AItemIndex) const;
  int GetDataGroupIndexByRowIndex(int ARowIndex) const;
  int GetLevel(int ARowIndex) const { return FInfo->GetRowInfo(ARowIndex).Level; }
  TqcDataGroups* DataGroups() const { return FInfo->DataGroups(); }
  TqcDataControllerGroups* Groups() const { return FGroups.get(); }

  // Selection.
  void ClearSelection();
  int GetSelectedCount() const;
  int GetSelectedRowIndex(int Index) const;
  bool IsRowSelected(int ARowIndex) const;
  void ChangeRowSelection(int ARowIndex, bool ASelection);
  void SelectAll();
  void SelectFromAnchor(int ARowIndex, bool AKeepSelection);
  void SetSelectionAnchor(int ARowIndex);
  void SetFocusedSelected(bool ASelected);
  // Adds the rows between two rows (either order, both included) to the selection.
  void SelectRows(int AStartRowIndex, int AEndRowIndex);
  // The record of a selected row (for a group row its first record).
  int GetSelectedRecordIndex(int Index) const { return GetRowInfo(GetSelectedRowIndex(Index)).RecordIndex; }
  // Calls AProc for every row, or for every selected row, in row order. The rows
  // are taken before the first call, so AProc may change the selection.
  void ForEachRow(bool ASelectedOnly, const std::function<void(int ARowIndex, const TqcRowInfo& ARowInfo)>& AProc);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);

  // Editing.
  bool IsEditingRecord() const;
  void Edit() { FProvider->Edit(); }
  void Insert() { FProvider->Insert(); }
  void Append() { FProvider->Append(); }
  void Post() { FProvider->Post(); }
  void Cancel() { FProvider->Cancel(); }
  // Both act only while the provider can delete; DeleteSelection also needs a
  // selected row.
  void DeleteFocused();
  void DeleteSelection();
  // The value being edited: of the edited record while one is edited, else of
  // the focused record (Null when neither exists).
  Variant GetEditValue(int AItemIndex, TqcDataEditValueSource AEditValueSource = evsValue);
  // Starts editing the focused record when none is edited.
  void SetEditValue(int AItemIndex, const Variant& AValue, TqcDataEditValueSource AEditValueSource = evsValue);
  void SetEditValue(int AItemIndex, const Variant& AValue, bool AIsText) {
    SetEditValue(AItemIndex, AValue, AIsText ? evsText : evsValue);
  }
  bool IsEditing() const { return FProvider->IsEditing(); }
  bool IsInserting() const { return FProvider->IsInserting(); }
  bool IsModified() const { return FProvider->IsModified(); }
  bool CanModify() const { return FProvider->CanModify(); }
  bool CanAppend() const { return FProvider->CanAppend(); }
  bool CanInsert() const { return FProvider->CanInsert(); }
  bool CanDelete() const { return FProvider->CanDelete(); }
  int EditingRecordIndex() const { return FProvider->EditingRecordIndex(); }
  // Writes the values the view's editors still hold into the edited record.
  void PostEditingData() { FProvider->PostEditorsValues(); }
  // Reads the data again: a provider with data of its own (or a data source)
  // reloads it; the controller's own records are filtered, sorted and grouped
  // again.
  void Refresh();
  // What the views may do with the items: editing while the provider can modify.
  virtual TqcDataControllerCapabilities GetCapabilities();
  // The same question for one item.
  virtual TqcDataControllerCapabilities GetItemCapabilities(int AItemIndex);
  // Whether the display of an item's values follows a format of the data; an
  // unbound controller has none.
  virtual bool IsDisplayFormatDefined(int AItemIndex, bool AIsCurrencyValueAccepted);
  bool IsNewItemRowFocused() const;
  void SetNewItemRowFocusing(bool Value);
  void SetUseNewItemRow(bool Value);
  bool UseNewItemRow() const { return FUseNewItemRow; }

  // Bookmark.
  void SaveBookmark();
  void GotoBookmark();
  void ClearBookmark();
  int BookmarkRecordIndex() const { return FBookmarkRecordIndex; }
  bool IsBookmarkAvailable() const { return FBookmarkRecordIndex != -1; }

  // Incremental filter and search.
  int ChangeIncrementalFilterText(const String& AText);
  int SetIncrementalFilter(int AItemIndex, const String& AText);
  int IncrementalFilterItemIndex() const;
  const String& IncrementalFilterText() const { return FIncrementalFilterText; }
  TqcDataControllerSearch* Search() const { return FSearch.get(); }
  int FindRecordIndexByText(int AStartRecordIndex, int AItemIndex, const String& AText, bool APartial, bool ACycle,
                            bool AForward);

  // Listeners.
  void AddDataChangedListener(const void* AKey, const std::function<void(TObject*)>& AMethod);
  void RemoveDataChangedListener(const void* AKey);
  void LockDataChangedListeners() { ++FListenersLock; }
  void UnlockDataChangedListeners() { --FListenersLock; }
  bool IsDataChangedListenersLocked() const { return FListenersLock > 0; }
  void LockProviderNotify() { ++FProviderNotifyLock; }
  void UnlockProviderNotify() { --FProviderNotifyLock; }

  // Options, filter, summary.
  TqcDataControllerOptions GetOptions() const { return FOptions; }
  void SetOptions(TqcDataControllerOptions Value);
  bool HasOption(TqcDataControllerOption o) const { return (FOptions & qcDcoBit(o)) != 0; }
  TqcDataFilterCriteria* Filter() const { return FFilter.get(); }
  void SetFilter(const TqcDataFilterCriteria* Value) { FFilter->Assign(Value); }
  TqcDataSummary* Summary() const { return FSummary.get(); }
  void SetSummary(const TqcDataSummary* Value) { FSummary->Assign(Value); }
  void FilterChanged();
  void SummaryChanged();

  // Master-detail.
  TqcCustomDataRelationList* GetRelations();
  bool IsPattern() const { return FIsPattern; }
  void SetMasterMode(TqcCustomDataRelation* ARelation, bool AIsPattern);
  bool ChangeDetailExpanding(int ARecordIndex, bool AExpanded);
  bool GetDetailExpanding(int ARecordIndex);
  bool ChangeDetailActiveRelationIndex(int ARecordIndex, int ARelationIndex);
  int GetDetailActiveRelationIndex(int ARecordIndex);
  bool HasDetailChildren(int ARecordIndex, int ARelationIndex);
  bool HasDetailDataController(int ARecordIndex, int ARelationIndex);
  TObject* GetDetailLinkObject(int ARecordIndex, int ARelationIndex);
  // The detail object of a master record (made when asked to), nil when none.
  TqcDataDetailObject* GetDetailObject(int ARecordIndex, bool ACreate);
  TqcCustomDataField* DetailField() const { return FDetailField; }
  // A detail controller bound to a master record: its relation and that record.
  TqcCustomDataRelation* MasterRelation() const { return FMasterRelation; }
  int MasterRecordIndex() const { return FMasterRecordIndex; }
  TqcCustomDataController* GetMasterDataController() const {
    return FMasterRelation ? FMasterRelation->DataController() : nullptr;
  }
  bool IsDetailMode() const { return FMasterRelation && !FIsPattern; }
  int GetRelationCount() const { return FRelations ? FRelations->Count() : 0; }
  // The detail controller of a master record and relation, made with its link
  // when needed; nil when the relation has none.
  TqcCustomDataController* GetDetailDataController(int ARecordIndex, int ARelationIndex) {
    TObject* link = GetDetailLinkObject(ARecordIndex, ARelationIndex);
    return link ? GetDetailDataControllerByLinkObject(link) : nullptr;
  }
  // A detail controller of this master changed its data or its rows.
  virtual void DetailChanged(TqcCustomDataController* ADetail);
  // The relation list changed: relation indexes mean something else now.
  void RelationsChanged();
  virtual TObject* CreateDetailLinkObject(TqcCustomDataRelation* ARelation, int ARecordIndex) {
    (void)ARelation, (void)ARecordIndex;
    return nullptr;
  }
  virtual TqcCustomDataController* GetDetailDataControllerByLinkObject(TObject* ALinkObject) {
    (void)ALinkObject;
    return nullptr;
  }

  // Internals the helper classes use.
  void DataChanged(int AKind, int AItemIndex, int ARecordIndex);
  void Change(uint16_t AFlags);
  void CheckRecordRange(int ARecordIndex) const;
  void CheckItemRange(int AItemIndex) const;
  void CheckRowRange(int ARowIndex) const;
  int CompareByField(int ARecordIndex1, int ARecordIndex2, TqcCustomDataField* AField);
  bool NeedValueCompare(TqcCustomDataField* AField);
  Variant GetFieldValue(int ARecordIndex, TqcCustomDataField* AField);
  Variant GetFilterValue(int ARecordIndex, TqcCustomDataField* AField) { return GetFieldValue(ARecordIndex, AField); }
  String GetFieldDisplayText(int ARecordIndex, TqcCustomDataField* AField);
  void ForgetField(TqcCustomDataField* AField);
  bool Loading() const { return FLoading; }
  bool Destroying() const { return FDestroying; }
  TqcDataStorage* DataStorage() const { return FDataStorage.get(); }
  TqcCustomDataFieldList* Fields() const { return FFields.get(); }
  TqcCustomDataControllerInfo* Info() const { return FInfo.get(); }
  TqcCustomDataProvider* Provider() const { return FProvider.get(); }
  TqcCustomDataField* RecordHandleField() const { return FRecordHandleField; }
  TComponent* Owner() const { return FOwner; }
  TqcCustomDataField* SearchField() const { return FSearchField; }
  bool Searching() const { return FSearching; }
  const String& SearchText() const { return FSearchText; }
  int NewItemRecordIndex() const { return FNewItemRecordIndex; }
  void SetNewItemRecordIndex(int Value) { FNewItemRecordIndex = Value; }
  // Called by the controller info after Update with the accumulated changes.
  void InfoChanged(uint16_t AFlags);
  void InvalidateHandleMap() { FHandleMapValid = false; }
  void RemoveNotification(TComponent* AComponent);

  TqcDataControllerCompareEvent OnCompare;
  TqcDataChangedEvent OnDataChanged;
  TNotifyEvent OnGroupingChanged;
  TqcDataRecordChangedEvent OnRecordChanged;
  TNotifyEvent OnSortingChanged;
  TqcUpdateControlEvent OnUpdateControl;

  // Class factories: descendants answer their own classes. Fields and relations
  // are made when they are added, so their factories always reach the
  // descendant. A constructor cannot reach a descendant's overrides, so a
  // descendant that answers another provider, selection, filter, summary or
  // summary item class calls CreateParts from its constructor.
  virtual const TClassInfo& GetSummaryItemClass() const;
  virtual const TClassInfo& GetSummaryGroupItemLinkClass() const;
  virtual std::unique_ptr<TqcCustomDataField> CreateField(TqcCustomDataFieldList* AFieldList, TObject* AItem,
                                                          bool AIsInternal);
  virtual std::unique_ptr<TqcCustomDataRelation> CreateRelation(TqcCustomDataRelationList* ARelationList,
                                                                TObject* AItem);

protected:
  virtual std::unique_ptr<TqcCustomDataProvider> CreateProvider();
  virtual std::unique_ptr<TqcDataSelection> CreateSelection();
  virtual std::unique_ptr<TqcDataFilterCriteria> CreateFilter();
  virtual std::unique_ptr<TqcDataSummary> CreateSummary();
  // Replaces the provider, the selection, the filter and the summary by the
  // factories' products. The filter and the summary keep their settings, an
  // attached data source moves to the new provider (and reloads); editing is
  // cancelled and the selection starts empty.
  void CreateParts();

private:
  friend class TqcDataControllerSearch;
  friend class TqcCustomDataProvider;
  friend class TqcCustomDataControllerInfo;
  friend class TqcCustomDataSource;
  // Writes the handles that records AFrom .. FImplicitHandleCount - 1 have
  // by their position into the store, before records there move.
  void StoreImplicitHandles(int AFrom);
  void FullCollapseExpand(bool AExpanded);
  void SendNotifications();
  void NotifyDataChangedAfter(int AKind, int AItemIndex, int ARecordIndex);
  bool ChangeFocusedRow(int ARowIndex);
  void CancelIncrementalSearch();
  bool RowSelectedByFocus(int ARowIndex) const;
  void CollectSelectionState(int& ACount, int& AFirst) const;

  int FBookmarkRecordIndex = -1;
  bool FDeferredNotification = false;
  uint16_t FChanges = 0;
  std::vector<std::pair<const void*, std::function<void(TObject*)>>> FListeners;
  std::unique_ptr<TqcDataStorage> FDataStorage;
  std::unique_ptr<TqcCustomDataFieldList> FFields;
  std::unique_ptr<TqcCustomDataControllerInfo> FInfo;
  std::unique_ptr<TqcDataControllerGroups> FGroups;
  bool FDestroying = false;
  bool FGroupingChanged = false;
  std::unique_ptr<TqcDataFilterCriteria> FFilter;
  bool FFocusedSelected = true;
  TqcCustomDataField* FIncrementalFilterField = nullptr;
  String FIncrementalFilterText;
  TqcCustomDataField* FSearchField = nullptr;
  bool FSearching = false;
  String FSearchText;
  bool FInSortingChanged = false;
  bool FInGroupingChanged = false;
  bool FLoading = false;
  int FProviderNotifyLock = 0;
  int FListenersLock = 0;
  int FNewItemRecordIndex = 0;
  bool FUseNewItemRow = false;
  bool FNewItemRowFocused = false;
  int FMasterRecordIndex = -1;
  TqcCustomDataRelation* FMasterRelation = nullptr;
  bool FIsPattern = false;
  bool FMultiSelect = false;
  std::unique_ptr<TqcDataControllerNotifier> FNotifier;
  TqcDataControllerOptions FOptions = qcDefaultDataControllerOptions;
  TComponent* FOwner;
  int FPrevSelectedCount = 0;
  int FPrevFirstSelected = -1;
  std::unique_ptr<TqcCustomDataProvider> FProvider;
  TqcCustomDataField* FRecordHandleField = nullptr;
  std::unique_ptr<TqcCustomDataRelationList> FRelations;
  std::unique_ptr<TqcDataControllerSearch> FSearch;
  bool FSortingChanged = false;
  std::unique_ptr<TqcDataSummary> FSummary;
  // Pending data change; Kind -1 = nothing pending.
  int FPendingKind = -1;
  int FPendingItem = -1;
  int FPendingRecord = -1;
  // The hidden object field that holds each master record's detail object.
  TqcCustomDataField* FDetailField = nullptr;
  bool FNewItemRowFocusingChanged = false;
  // Handle -> record index (first record holding the handle).
  std::vector<std::pair<TqcDataRecordHandle, int>> FHandleMap;
  bool FHandleMapValid = false;
  // Records 0 .. FImplicitHandleCount - 1 of a loaded list whose handles are
  // their indexes keep no handle in the store; a stored handle wins.
  int FImplicitHandleCount = 0;
};
