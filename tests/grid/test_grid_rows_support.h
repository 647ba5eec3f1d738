// A table-like view laid out by the table view's rows: data, group, master
// and new-item rows over a data source of rows, with the rows' options as
// plain fields, on a form with a grid.
#pragma once

#include <memory>
#include <vector>

#include "grid/qcGridRows.h"
#include "grid/qcGridTableController.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"

namespace qcgridrowstest {

using qcgridtest::TTableTestDataSource;
using qcgridtest::TTableTestItem;

class TRowsView;

// Counts how often the records are made anew.
class TRowsViewData : public TqcGridViewData {
public:
  using TqcGridViewData::TqcGridViewData;
  void Refresh(int ARecordCount) override {
    ++RefreshCount;
    TqcGridViewData::Refresh(ARecordCount);
  }
  int RefreshCount = 0;
};

class TRowsViewInfo : public TqcCustomGridTableViewInfo {
public:
  explicit TRowsViewInfo(TqcCustomGridView* AGridView);
  TRowsView* View() const;
  TqcCustomGridRecordsViewInfo* RecordsViewInfo() override { return FRows.get(); }
  TqcGridRowsViewInfo* Rows() const { return FRows.get(); }
  void DoCalculate() override;
  TqcCustomGridHitTest* GetHitTestAt(const TPoint& P) override;

private:
  std::unique_ptr<TqcGridRowsViewInfo> FRows;
};

class TRowsPainter : public TqcCustomGridPainter {
public:
  using TqcCustomGridPainter::TqcCustomGridPainter;
  void PaintContent() override;
};

class TRowsView : public TqcCustomGridTableView, public IqcGridTableRowsOptions {
  QM_DECLARE_CLASSINFO()
public:
  explicit TRowsView(TComponent* AOwner = nullptr) : TqcCustomGridTableView(AOwner) {}
  String ClassName() const override { return "TRowsView"; }
  TqcCustomGridTableItemClass GetItemClass() override { return qcGridTableItemClass<TTableTestItem>(); }
  TqcCustomDataControllerClass GetDataControllerClass() override;
  TqcCustomGridPainterClass GetPainterClass() override;
  TqcCustomGridViewDataClass GetViewDataClass() override;
  TqcCustomGridViewInfoClass GetViewInfoClass() override;
  TqcCustomGridViewInfoCacheClass GetViewInfoCacheClass() override;
  int RefreshCount() const { return static_cast<TRowsViewData*>(ViewData())->RefreshCount; }
  TRowsViewInfo* RowsViewInfo() const { return static_cast<TRowsViewInfo*>(TqcCustomGridView::ViewInfo()); }
  TqcGridRowsViewInfo* Rows() const { return RowsViewInfo()->Rows(); }
  // Binds the source and makes one item per column, each AWidth wide.
  void Bind(TTableTestDataSource* ASource, int AColumnCount, int AWidth = 80);
  // Lays the view out now.
  void Layout();

  // The options.
  bool NewItemRow() override { return NewItemRowValue; }
  int DataRowHeight() override { return DataRowHeightValue; }
  void SetDataRowHeight(int AHeight) override { DataRowHeightValue = AHeight; }
  int GroupRowHeight() override { return GroupRowHeightValue; }
  int RowSeparatorWidth() override { return RowSeparatorWidthValue; }
  bool HorzGridLines() override { return HorzLines; }
  bool VertGridLines() override { return VertLines; }
  TqcGridRowsPreview RowsPreview() override { return Preview; }
  bool NewItemRowValue = false;
  int DataRowHeightValue = 0;
  int GroupRowHeightValue = 0;
  int RowSeparatorWidthValue = 0;
  bool HorzLines = true;
  bool VertLines = true;
  TqcGridRowsPreview Preview;
};

class GridRowsTest : public qcgridtest::QcGridTest {
protected:
  // A top level with a view over rows of AColumns values; the values come
  // from AValue (record, column), or "rNcM".
  TRowsView* AddRowsView(int ARows, int AColumns, int AWidth = 80);
  // Rows whose first column holds "S1".."Sn" (record mod n), the others "rNcM".
  TRowsView* AddSitesView(int ARows, int ASites, int AColumns = 3);
  // Values kept by the data controller ("rNcM"), editable.
  TRowsView* AddUnboundView(int ARows, int AColumns);
  static int MadeRecordCount(TqcCustomGridTableViewData* AData);
  TTableTestDataSource source;
};

}  // namespace qcgridrowstest
