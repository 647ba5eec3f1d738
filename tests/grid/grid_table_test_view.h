// A small table-like view for the grid tests and the grid benchmark: records
// of one fixed height, one cell per visible item side by side, laid out and
// drawn by the cell bases; the values come from a data source of rows (or a
// generator), shown as their text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "grid/qcGridCustomTableView.h"

namespace qcgridtest {

// Named ahead because the record and view infos return pointers to it before its definition.
class TTableTestView;

// Rows of values, or a generator of them; item handles are item indexes.
class TTableTestDataSource : public TqcCustomDataSource {
public:
  String ClassName() const override { return "TTableTestDataSource"; }
  // With a generator, Rows no longer counts; a generator whose GeneratedCount is still 0 shows no
  // records.
  int GetRecordCount() override { return Generator ? GeneratedCount : int(Rows.size()); }
  Variant GetValue(TqcDataRecordHandle ARecordHandle, TqcDataItemHandle AItemHandle) override;
  // Record first, then column; rows may differ in length, as GetValue gives Null for a missing
  // value.
  std::vector<std::vector<Variant>> Rows;
  // Called again on each read, with nothing cached here, so it should give the same value for the
  // same indexes or sorted rows lose their meaning.
  std::function<Variant(int ARecord, int AColumn)> Generator;
  int GeneratedCount = 0;
};

// Adds only its class name to the base item; the view names it in GetItemClass as the type of its
// items.
class TTableTestItem : public TqcCustomGridTableItem {
public:
  using TqcCustomGridTableItem::TqcCustomGridTableItem;
  String ClassName() const override { return "TTableTestItem"; }
};

class TTableTestViewData : public TqcCustomGridTableViewData {
public:
  using TqcCustomGridTableViewData::TqcCustomGridTableViewData;
  // The row info is ignored, so each row becomes a plain data row whatever its kind.
  TqcCustomGridRecordClass GetRecordClass(const TqcRowInfo&) override { return qcGridRecordClass<TqcGridDataRow>(); }
  TqcCustomGridRecordClass GetNewItemRecordClass() override { return qcGridRecordClass<TqcGridNewItemRow>(); }
  bool HasNewItemRecord() override;
};

// One item's value in one record.
class TTableTestCell : public TqcCustomGridViewCellViewInfo {
public:
  // Keeps both pointers without owning them; the view info passed to the base comes from the
  // record.
  TTableTestCell(TqcCustomGridRecordViewInfo* ARecordViewInfo, TqcCustomGridTableItem* AItem);
  String ClassName() const override { return "TTableTestCell"; }
  TqcCustomGridRecordViewInfo* RecordViewInfo() const { return FRecordViewInfo; }
  TqcCustomGridTableItem* Item() const { return FItem; }
  TqcCustomGridHitTestClass GetHitTestClass() override { return qcHitTestClass<TqcGridRecordCellHitTest>(); }
  void InitHitTest(TqcCustomGridHitTest* AHitTest) override;
  bool HasHotTrack() override { return true; }
  int BorderWidth(TqcBorder) override { return 1; }
  TColor BorderColor(TqcBorder) override { return LookAndFeelPainter()->DefaultGridLineColor(); }

protected:
  String GetText() override;
  // Only the bottom and right sides are drawn, so neighbouring cells share a single line rather
  // than showing two.
  TqcBorders GetBorders() override { return qcBorderBit(bBottom) | qcBorderBit(bRight); }
  void GetViewParams(TqcViewParams& AParams) override;

private:
  // The record view info owns this cell in FCells, so this pointer back to it stays valid for the
  // cell's life.
  TqcCustomGridRecordViewInfo* FRecordViewInfo;
  TqcCustomGridTableItem* FItem;
};

// Owns the cells of one record and rebuilds them in each DoCalculate; the override of Recalculate
// is there to count layouts for the tests.
class TTableTestRecordViewInfo : public TqcCustomGridRecordViewInfo {
public:
  using TqcCustomGridRecordViewInfo::TqcCustomGridRecordViewInfo;
  String ClassName() const override { return "TTableTestRecordViewInfo"; }
  TTableTestView* View() const;
  void Recalculate() override;
  TqcCustomGridCellViewInfo* GetCellViewInfoByItem(TqcCustomGridTableItem* AItem) override;
  int CellCount() const { return int(FCells.size()); }
  // The checked access throws on a bad index instead of reading past the list.
  TTableTestCell* Cells(int I) const { return FCells.at(size_t(I)).get(); }

protected:
  void DoCalculate() override;

private:
  std::vector<std::unique_ptr<TTableTestCell>> FCells;
};

// Holds what TTableTestViewInfo::DoCalculate produced and computes nothing itself. Count takes in
// records cut by an edge, VisibleCount only the whole ones.
class TTableTestRecordsViewInfo : public TqcCustomGridRecordsViewInfo {
public:
  using TqcCustomGridRecordsViewInfo::TqcCustomGridRecordsViewInfo;
  int Count() override { return int(Items_.size()); }
  // The index is a place in the layout, not a record number: laid out downwards from record 40,
  // Items(0) is record 40. Laid out upwards, the lowest record on the screen comes first.
  TqcCustomGridRecordViewInfo* Items(int AIndex) override { return Items_.at(size_t(AIndex)).get(); }
  int VisibleCount() override { return FullyVisible; }
  std::vector<std::unique_ptr<TTableTestRecordViewInfo>> Items_;
  // Reset and counted up by the view info's layout.
  int FullyVisible = 0;
};

class TTableTestViewInfo : public TqcCustomGridTableViewInfo {
public:
  explicit TTableTestViewInfo(TqcCustomGridView* AGridView);
  String ClassName() const override { return "TTableTestViewInfo"; }
  TTableTestView* View() const;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() override { return FRecords.get(); }
  // The same object as RecordsViewInfo, in its own type, for tests that look at the laid out
  // records.
  TTableTestRecordsViewInfo* TestRecords() const { return FRecords.get(); }
  bool HasFixedRecordHeight(int& AHeight) override;
  // Drops the records and their cells but keeps the container, so FRecords is valid for the whole
  // life of the view info.
  void DestroyViewInfos(bool) override { FRecords->Items_.clear(); }
  void DoCalculate() override;
  int CellCount() override;
  TqcCustomGridCellViewInfo* Cells(int I) override;

private:
  std::unique_ptr<TTableTestRecordsViewInfo> FRecords;
};

// Draws from the finished layout and takes colours afresh for each cell at each paint.
class TTableTestPainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  void PaintContent() override;
};

// The view under test: its class getters choose the test types above, and its public fields let a
// test steer the layout or count what ran.
class TTableTestView : public TqcCustomGridTableView {
  QM_DECLARE_CLASSINFO()
public:
  explicit TTableTestView(TComponent* AOwner = nullptr) : TqcCustomGridTableView(AOwner) {}
  String ClassName() const override { return "TTableTestView"; }
  TqcCustomGridTableItemClass GetItemClass() override { return qcGridTableItemClass<TTableTestItem>(); }
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override;
  TqcCustomGridViewDataClass GetViewDataClass() override;
  TqcCustomGridViewInfoClass GetViewInfoClass() override;
  // The cast relies on GetViewInfoClass; a derived view that returns another class there must not
  // use it.
  TTableTestViewInfo* TestViewInfo() const { return static_cast<TTableTestViewInfo*>(TqcCustomGridView::ViewInfo()); }
  // Binds the data source and makes one item per column.
  void Bind(TTableTestDataSource* ASource, int AColumnCount);

  // Read during each layout, so a change shows only after the next one.
  int RecordHeight = 20;
  bool NewItemRow = false;
  // Recalculations of record layouts, by view-data index.
  std::map<int, int> RecalculatedRecords;
  // Focused-record changes that ran.
  int FocusedRecordChangesRun = 0;
  // Only counts; the base class's handling is not called.
  void FocusedRecordStateChanged() override { ++FocusedRecordChangesRun; }
};

}  // namespace qcgridtest
