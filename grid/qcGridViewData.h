// Records of a table-like view and the view data that keeps them, plus the
// layout bases a record anchors.
//
// - TqcCustomGridRecord: one row of the data controller as the view shows it
//   (data row, new-item row; group and master rows come with the table view);
//   made only when first asked for, kept until the next refresh;
// - TqcCustomGridTableViewData: one slot per row, filled on demand, and at
//   most one new-item record;
// - TqcCustomGridTableViewInfo, TqcCustomGridRecordsViewInfo,
//   TqcCustomGridRecordViewInfo: the layout bases the records, the change
//   objects and the controllers ask (visible records, a record's layout and
//   its cells); each view kind's layout answers them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/qcGridCustomView.h"

class TqcCustomGridRecord;
class TqcCustomGridTableItem;
class TqcCustomGridTableView;
class TqcCustomGridTableViewData;
class TqcCustomGridRecordViewInfo;
class TqcCustomGridRecordsViewInfo;

using TqcCustomGridRecordClass =
    std::function<TqcCustomGridRecord*(TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo)>;
using TqcCustomGridRecordViewInfoClass =
    std::function<TqcCustomGridRecordViewInfo*(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord)>;

template <class T>
TqcCustomGridRecordClass qcGridRecordClass() {
  return [](TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo) -> TqcCustomGridRecord* {
    return new T(AViewData, AIndex, ARowInfo);
  };
}

// ---------------------------------------------------------------- records

class TqcCustomGridRecord : public TObject {
public:
  TqcCustomGridRecord(TqcCustomGridTableViewData* AViewData, int AIndex, const TqcRowInfo& ARowInfo);
  ~TqcCustomGridRecord() override;
  String ClassName() const override { return "TqcCustomGridRecord"; }

  // Virtual operations in slot order.
  virtual void Collapse(bool ARecursive) { (void)ARecursive; }
  virtual void Expand(bool ARecursive) { (void)ARecursive; }
  virtual bool HasNoEditableCells() { return false; }
  virtual bool GetExpandable() { return false; }
  virtual bool GetExpanded() { return false; }
  virtual bool DrawFocused();
  virtual bool DrawSelected();
  virtual bool HasCells() { return false; }
  virtual bool CanFocusCells() { return true; }
  virtual bool IsFirst() { return FIndex == 0; }
  virtual bool IsLast();
  virtual bool IsGroupLevel() { return false; }
  virtual TqcCustomGridRecord* GetParentRecord();
  virtual bool GetSelected();
  virtual void SetSelected(bool Value);
  virtual bool IsShown();
  virtual void GetDisplayText(int AItemIndex, String& AText);
  virtual void GetValue(int AItemIndex, Variant& AValue);
  // The layout class of the record; none until a view kind gives one.
  virtual TqcCustomGridRecordViewInfoClass GetViewInfoClass() { return {}; }
  virtual bool DefaultTrueQuery() { return true; }
  virtual TqcCustomGridRecord* GetFirstFocusableChild() { return nullptr; }
  virtual TqcCustomGridRecord* GetLastFocusableChild(bool ARecursive) { (void)ARecursive; return nullptr; }
  // Repaints the record, or only the cell of AItem.
  virtual void Invalidate(TqcCustomGridTableItem* AItem = nullptr);
  // Whether the record takes the focus (the controller asks before focusing).
  virtual bool CanFocus() { return true; }
  // Whether the record may be selected (the view's OnCanSelectRecord).
  virtual bool CanSelect();

  int Index() const { return FIndex; }
  int Level() const { return FLevel; }
  int RecordIndex() const { return FRecordIndex; }
  bool Expanded() { return GetExpanded(); }
  void SetExpanded(bool Value);
  bool Selected() { return GetSelected(); }
  // Record index within the data controller's records.
  bool IsData() const;
  bool IsEditing() const;
  bool IsNewItemRecord() const;
  bool HasViewInfo() const { return FViewInfo != nullptr; }
  // The record that is the controller's focused one.
  bool Focused() const;
  // Asks the controller to scroll the record into view.
  void MakeVisible();
  TqcCustomGridController* Controller() const;
  TqcCustomDataController* DataController() const;
  TqcCustomGridTableView* GridView() const;
  TqcCustomGridTableViewData* ViewData() const { return FViewData; }
  TqcCustomGridRecordViewInfo* ViewInfo() const { return FViewInfo; }
  void SetViewInfo(TqcCustomGridRecordViewInfo* Value) { FViewInfo = Value; }
  // Reads the row info again (index unchanged).
  void RefreshRecordInfo();
  // The expand and collapse keys; Enter, F2 and the input-method key start editing.
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);

protected:
  // The character handling after the swallow test: printable characters start editing.
  virtual void DoKeyPress(char32_t& Key);
  bool FSwallowNextChar = false;

private:
  friend class TqcCustomGridTableViewData;
  void AssignRowInfo(const TqcRowInfo& ARowInfo);
  int FIndex;
  bool FExpanded = false;
  int FLevel = 0;
  int FRecordIndex = -1;
  TqcCustomGridTableViewData* FViewData;
  TqcCustomGridRecordViewInfo* FViewInfo = nullptr;
};

class TqcCustomGridRow : public TqcCustomGridRecord {
public:
  using TqcCustomGridRecord::TqcCustomGridRecord;
  String ClassName() const override { return "TqcCustomGridRow"; }
  virtual bool ExpandOnDblClick() { return GetExpandable(); }
};

class TqcGridDataRow : public TqcCustomGridRow {
public:
  using TqcCustomGridRow::TqcCustomGridRow;
  String ClassName() const override { return "TqcGridDataRow"; }
  bool HasCells() override { return true; }
};

class TqcGridNewItemRow : public TqcGridDataRow {
public:
  using TqcGridDataRow::TqcGridDataRow;
  String ClassName() const override { return "TqcGridNewItemRow"; }
};

// ---------------------------------------------------------------- view data

class TqcCustomGridTableViewData : public TqcCustomGridViewData {
public:
  explicit TqcCustomGridTableViewData(TqcCustomGridView* AGridView);
  ~TqcCustomGridTableViewData() override;
  String ClassName() const override { return "TqcCustomGridTableViewData"; }

  virtual TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo& ARowInfo) = 0;
  virtual TqcCustomGridRecordClass GetNewItemRecordClass() = 0;
  // Drops every record and keeps ARecordCount empty slots; then a size change.
  virtual void Refresh(int ARecordCount);
  virtual bool HasNewItemRecord() { return false; }

  TqcCustomGridTableView* GridView() const;
  int RecordCount() const { return int(FRecords.size()); }
  // The record of a slot, made on first request.
  TqcCustomGridRecord* Records(int AIndex);
  // None outside 0 .. count - 1.
  TqcCustomGridRecord* GetRecordByIndex(int AIndex);
  TqcCustomGridRecord* GetRecordByRecordIndex(int ARecordIndex);
  static int GetRecordIndex(const TqcCustomGridRecord* ARecord) { return ARecord ? ARecord->RecordIndex() : -1; }
  bool IsRecordIndexValid(int AIndex) const { return AIndex >= 0 && AIndex < RecordCount(); }
  void Collapse(bool ARecursive);
  void Expand(bool ARecursive);
  void RefreshRecordsInfo();
  void CheckNewItemRecord();
  TqcCustomGridRecord* EditingRecord() const { return FEditingRecord; }
  TqcCustomGridRecord* NewItemRecord() const { return FNewItemRecord.get(); }
  // Whether the slot holds a record already (no record is made).
  bool IsRecordMade(int AIndex) const { return IsRecordIndexValid(AIndex) && FRecords[size_t(AIndex)] != nullptr; }
  void RefreshEditingRecord();

private:
  TqcCustomGridRecord* FEditingRecord = nullptr;
  std::unique_ptr<TqcCustomGridRecord> FNewItemRecord;
  std::vector<std::unique_ptr<TqcCustomGridRecord>> FRecords;
};

// ---------------------------------------------------------------- layout bases

// The layout of one record. It links itself to its record when the record has
// no layout yet, and only then unlinks it when it goes.
class TqcCustomGridRecordViewInfo : public TqcCustomGridViewCellViewInfo {
public:
  TqcCustomGridRecordViewInfo(TqcCustomGridRecordsViewInfo* ARecordsViewInfo, TqcCustomGridRecord* ARecord);
  ~TqcCustomGridRecordViewInfo() override;
  String ClassName() const override { return "TqcCustomGridRecordViewInfo"; }
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() const { return FRecordsViewInfo; }
  TqcCustomGridRecord* GridRecord() const { return FRecord; }
  // The record went away: the layout stops reaching it.
  void ForgetRecord() { FRecord = nullptr; FIsRecordViewInfoAssigned = false; }
  // Lays the record out again at its bounds.
  virtual void Recalculate() { if (Calculated) Calculate(Bounds); }
  // The cell of an item in this record, or none.
  virtual TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) { (void)AItem; return nullptr; }
  TqcCustomGridHitTestClass GetHitTestClass() override;
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;

private:
  TqcCustomGridRecordsViewInfo* FRecordsViewInfo;
  TqcCustomGridRecord* FRecord;
  bool FIsRecordViewInfoAssigned = false;
};

// The record layouts of the visible part, in order.
class TqcCustomGridRecordsViewInfo : public TObject {
public:
  explicit TqcCustomGridRecordsViewInfo(TqcCustomGridViewInfo* AGridViewInfo) : FGridViewInfo(AGridViewInfo) {}
  String ClassName() const override { return "TqcCustomGridRecordsViewInfo"; }
  TqcCustomGridViewInfo* GridViewInfo() const { return FGridViewInfo; }
  virtual int Count() { return 0; }
  virtual TqcCustomGridRecordViewInfo* Items(int AIndex) { (void)AIndex; return nullptr; }
  // How many of them are shown whole.
  virtual int VisibleCount() { return 0; }
  // The layout of a record index (the data controller's), or none.
  virtual TqcCustomGridRecordViewInfo* GetRealItem(int ARecordIndex);
  virtual TRect GetBounds() { return FGridViewInfo->GetClientBounds(); }
  // Drawing stops while the top record changes. A view kind may make its
  // records' layout anew in every calculation: a lock held across one belongs
  // on the table view info (LockRecordsDrawing), which lives with the view.
  void LockDrawing() { ++FDrawingLockCount; }
  void UnlockDrawing() { if (FDrawingLockCount > 0) --FDrawingLockCount; }
  bool IsDrawingLocked() const;

private:
  TqcCustomGridViewInfo* FGridViewInfo;
  int FDrawingLockCount = 0;
};

// The view info of a table-like view: what the controllers ask about the
// records' layout.
class TqcCustomGridTableViewInfo : public TqcCustomGridViewInfo {
public:
  using TqcCustomGridViewInfo::TqcCustomGridViewInfo;
  String ClassName() const override { return "TqcCustomGridTableViewInfo"; }
  TqcCustomGridTableView* GridView() const;
  virtual TqcCustomGridRecordsViewInfo* RecordsViewInfo() { return nullptr; }
  // The height every record has, when they all have one (then the number of
  // records that fit follows from it).
  virtual bool HasFixedRecordHeight(int& AHeight) { (void)AHeight; return false; }
  // Records shown whole in the last calculation.
  virtual int VisibleRecordCount();
  // Whether the shown part can be moved by records or pixels without a new layout.
  virtual bool CanOffset(int ARecordCountDelta, int DX, int DY) { (void)ARecordCountDelta, (void)DX, (void)DY; return false; }
  virtual void DoOffset(int ARecordCountDelta, int DX, int DY) { (void)ARecordCountDelta, (void)DX, (void)DY; }
  // Records are not drawn while locked (the top record changes meanwhile).
  void LockRecordsDrawing() { ++FRecordsDrawingLockCount; }
  void UnlockRecordsDrawing() { if (FRecordsDrawingLockCount > 0) --FRecordsDrawingLockCount; }
  bool IsRecordsDrawingLocked() const { return FRecordsDrawingLockCount > 0; }
  // Set before a calculation made only to count records (from FirstRecordIndex
  // downwards or upwards).
  int FirstRecordIndex = -1;
  bool CalculateDownwards = true;

private:
  int FRecordsDrawingLockCount = 0;
};
