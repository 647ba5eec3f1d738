// Banded table views for the layout and painting tests: bands and columns
// given as tables (band, row, width, line count), unbound text data, in a
// shown grid on the offscreen display.
#pragma once

#include <functional>
#include <vector>

#include "editors/qcTextEdit.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTablePainters.h"
#include "grid/qcGridBandedTableView.h"
#include "grid/qcGridBandedTableViewInfo.h"
#include "grid/qcGridRows.h"
#include "grid/qcGridTableViewController.h"
#include "grid_test_support.h"

namespace qcgridbandedlayout {

struct TBandSpec {
  String Caption;
  TqcGridBandFixedKind Kind = fkNone;
  int Width = 0;
};

struct TColumnSpec {
  String Caption;
  int Band = 0;
  int Row = 0;
  int Width = 100;
  int Lines = 1;
};

class QcGridBandedLayoutTest : public qcgridtest::QcGridTest {
protected:
  // A banded view in AGrid's root level (not shown yet): the bands, then the
  // columns in their bands and rows in the order given, ARecords records.
  TqcGridBandedTableView* AddBanded(TqcGrid* AGrid, const std::vector<TBandSpec>& ABands,
                                    const std::vector<TColumnSpec>& AColumns, int ARecords,
                                    const std::function<void(TqcGridBandedTableView*)>& AConfigure = {}) {
    TqcGridLevel* level = AGrid->RootLevel()->Add();
    auto* v = qcCreateGridView<TqcGridBandedTableView>(form);
    for (const TBandSpec& spec : ABands) {
      TqcGridBand* band = v->Bands()->Add();
      band->SetCaption(spec.Caption);
      band->SetFixedKind(spec.Kind);
      band->SetWidth(spec.Width);
    }
    for (const TColumnSpec& spec : AColumns) {
      TqcGridBandedColumn* column = v->CreateColumn();
      column->SetCaption(spec.Caption);
      column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
      column->SetWidth(spec.Width);
      column->Position()->SetBandIndex(spec.Band);
      if (spec.Band >= 0 && spec.Band < v->Bands()->Count()) column->Position()->SetRowIndex(spec.Row);
      column->Position()->SetLineCount(spec.Lines);
    }
    TqcCustomDataController* dc = v->DataController();
    dc->SetRecordCount(ARecords);
    for (int r = 0; r < ARecords; ++r)
      for (int c = 0; c < int(AColumns.size()); ++c) dc->SetValue(r, c, Variant(AColumns[size_t(c)].Caption + IntToStr(r)));
    v->OptionsView()->SetGroupByBox(false);
    if (AConfigure) AConfigure(v);
    level->SetGridView(v);
    return v;
  }

  // The same, shown and focused in the fixture's grid.
  TqcGridBandedTableView* MakeBanded(const std::vector<TBandSpec>& ABands, const std::vector<TColumnSpec>& AColumns,
                                     int ARecords = 5, const std::function<void(TqcGridBandedTableView*)>& AConfigure = {}) {
    view = AddBanded(grid, ABands, AColumns, ARecords, AConfigure);
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
    return view;
  }

  // Groups by AGroupColumn (its value: the first group for the first AFirstGroup
  // records, the second for the rest), with a count of ACountColumn in the
  // footer and in the group footers.
  static void GroupWithCounts(TqcGridBandedTableView* v, int AGroupColumn, int AFirstGroup, int ACountColumn) {
    TqcCustomDataController* dc = v->DataController();
    for (int r = 0; r < dc->GetRecordCount(); ++r)
      dc->SetValue(r, AGroupColumn, Variant(String(r < AFirstGroup ? "North" : "South")));
    auto* count = static_cast<TqcGridTableSummaryItem*>(dc->Summary()->FooterSummaryItems()->Add());
    count->SetColumn(v->Columns(ACountColumn));
    count->SetKind(skCount);
    auto* group = static_cast<TqcGridTableSummaryItem*>(dc->Summary()->DefaultGroupSummaryItems()->Add());
    group->SetColumn(v->Columns(ACountColumn));
    group->SetKind(skCount);
    group->SetPosition(spFooter);
    v->Columns(AGroupColumn)->SetGroupIndex(0);
  }

  void DropView() {
    if (!view) return;
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = nullptr;
    Pump();
  }

  TqcGridBandedTableViewInfo* Layout() const { return dynamic_cast<TqcGridBandedTableViewInfo*>(view->ViewInfo()); }
  TqcGridBandsViewInfo* Bands() const { return Layout()->BandsViewInfo(); }
  TqcGridBandViewInfo* BandInfo(int ABandIndex) const { return Bands()->ItemByBand(view->Bands()->Items(ABandIndex)); }
  TqcGridTableController* Controller() const { return static_cast<TqcGridTableController*>(view->Controller()); }
  TqcGridColumnHeaderViewInfo* HeaderOf(int AColumn) const {
    return Layout()->HeaderViewInfo()->ItemByColumn(view->Columns(AColumn));
  }

  // The layout of the data row of a record, or none.
  TqcGridDataRowViewInfo* DataRow(int ARecord) {
    Pump();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->RowCount(); ++i)
      if (auto* row = dynamic_cast<TqcGridDataRowViewInfo*>(rows->Rows(i)))
        if (row->GridRecord() && row->GridRecord()->Index() == ARecord) return row;
    return nullptr;
  }

  COLORREF Pixel(int X, int Y) {
    HDC dc = GetDC(view->Site()->Handle());
    COLORREF c = GetPixel(dc, X, Y);
    ReleaseDC(view->Site()->Handle(), dc);
    return c;
  }
  // Every pixel of R, row by row.
  std::vector<COLORREF> Pixels(const TRect& R) {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(view->Site()->Handle());
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(view->Site()->Handle(), dc);
    return pixels;
  }
  void Repaint() {
    view->Site()->Invalidate();
    Pump();
    view->Site()->Update();
    Pump();
  }
  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
  }
  static TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

  TqcGridBandedTableView* view = nullptr;
};

}  // namespace qcgridbandedlayout
