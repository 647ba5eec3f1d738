// Table views like the client's windows for the keyboard, mouse, hit-test
// and painting tests: a sites-like view (row selection, no grid lines,
// columns filling the width, incremental search on Name) and a
// history-like view grouped by Site, each over unbound text data in a shown
// grid on the offscreen display, driven by the window system's input.
#pragma once

#include <algorithm>
#include <vector>

#include "editors/qcTextEdit.h"
#include "grid/qcGridTablePainters.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "grid/qcGridRows.h"
#include "grid_table_test_view.h"
#include "grid_test_support.h"

namespace qcgridtablekeys {

class QcGridTableViewTest : public qcgridtest::QcGridTest {
protected:
  // A shown, focused table view with one text column per caption and the rows given.
  TqcGridTableView* MakeView(const std::vector<String>& ACaptions, const std::vector<std::vector<String>>& ARows,
                             const std::function<void(TqcGridTableView*)>& AConfigure = {}) {
    view = AddView(grid, ACaptions, ARows, AConfigure);
    ShowForm();
    grid->SetFocus();
    Pump();
    view->SetFocused(true);
    view->Site()->SetFocus();
    Pump();
    return view;
  }

  // A table view in AGrid's root level (not shown yet).
  TqcGridTableView* AddView(TqcGrid* AGrid, const std::vector<String>& ACaptions,
                            const std::vector<std::vector<String>>& ARows,
                            const std::function<void(TqcGridTableView*)>& AConfigure = {}) {
    TqcGridLevel* level = AGrid->RootLevel()->Add();
    auto* view = qcCreateGridView<TqcGridTableView>(form);
    for (const String& caption : ACaptions) {
      TqcGridColumn* column = view->CreateColumn();
      column->SetCaption(caption);
      column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
      column->SetWidth(100);
    }
    TqcCustomDataController* dc = view->DataController();
    dc->SetRecordCount(int(ARows.size()));
    for (size_t r = 0; r < ARows.size(); ++r)
      for (size_t c = 0; c < ARows[r].size() && c < ACaptions.size(); ++c)
        dc->SetValue(int(r), int(c), Variant(ARows[r][c]));
    if (AConfigure) AConfigure(view);
    level->SetGridView(view);
    return view;
  }

  // The main window's sites: Code, Name, Online; row selection, no grid
  // lines, columns fill the width, incremental search on Name.
  TqcGridTableView* MakeSites(int ARows = 40) {
    std::vector<std::vector<String>> rows = SiteRows(ARows);
    return MakeView({"Code", "Name", "Online"}, rows, ConfigureSites);
  }
  static void ConfigureSites(TqcGridTableView* v) {
    v->OptionsSelection()->SetCellSelect(false);
    v->OptionsView()->SetGridLines(glNone);
    v->OptionsView()->SetColumnAutoWidth(true);
    v->OptionsView()->SetGroupByBox(false);
    v->OptionsBehavior()->SetIncSearch(true);
    v->OptionsBehavior()->SetIncSearchItem(v->Columns(1));
    v->OptionsData()->SetEditing(false);
    v->OptionsData()->SetDeleting(false);
    v->OptionsData()->SetInserting(false);
  }

  static std::vector<std::vector<String>> SiteRows(int ARows) {
    std::vector<std::vector<String>> rows;
    for (int i = 0; i < ARows; ++i)
      rows.push_back({"S" + IntToStr(100 + i), String(1, char('a' + i % 26)) + "site " + IntToStr(i),
                      i % 2 ? "True" : "False"});
    return rows;
  }

  // The history: Timestamp, Action, Site, grouped by Site (ASites groups of
  // APerSite entries), cell selection.
  TqcGridTableView* MakeHistory(int ASites = 3, int APerSite = 4) {
    return MakeView({"Timestamp", "Action", "Site"}, HistoryRows(ASites, APerSite), ConfigureHistory);
  }
  static std::vector<std::vector<String>> HistoryRows(int ASites, int APerSite) {
    std::vector<std::vector<String>> rows;
    for (int s = 0; s < ASites; ++s)
      for (int e = 0; e < APerSite; ++e)
        rows.push_back({"2026-01-0" + IntToStr(e + 1), "Connect " + IntToStr(e), "S" + IntToStr(s + 1)});
    return rows;
  }
  static void ConfigureHistory(TqcGridTableView* v) {
    v->Columns(2)->SetGroupIndex(0);
    v->OptionsData()->SetEditing(false);
  }

  TqcGridTableController* Controller() const { return static_cast<TqcGridTableController*>(view->Controller()); }
  TqcCustomDataController* Data() const { return view->DataController(); }
  TqcGridTableViewInfo* Layout() const { return view->ViewInfo(); }
  int Focused() const { return Data()->GetFocusedRowIndex(); }
  int Top() const { return Controller()->TopRecordIndex(); }
  std::vector<int> Selection() const {
    std::vector<int> rows;
    for (int i = 0; i < Data()->GetSelectedCount(); ++i) rows.push_back(Data()->GetSelectedRowIndex(i));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  bool Expanded(int ARow) {
    TqcCustomGridRecord* record = view->ViewData()->GetRecordByIndex(ARow);
    return record && record->Expanded();
  }
  int FocusedColumn() const {
    TqcCustomGridTableItem* item = Controller()->FocusedItem();
    return item ? item->Index() : -1;
  }

  static void Key(Word AKey, std::vector<Word> AModifiers = {}) {
    InputKeyStroke(AKey, std::move(AModifiers));
    Pump();
  }
  static void Type(const String& AText) {
    InputText(AText);
    Pump();
  }
  void MoveTo(const TPoint& P) {
    TPoint s = view->Site()->ClientToScreen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
  }
  void Click(const TPoint& P) {
    MoveTo(P);
    InputMouseButton(ibLeft, true);
    InputMouseButton(ibLeft, false);
    Pump();
  }
  void DoubleClick(const TPoint& P) {
    Click(P);
    AdvanceManualClock(GetDoubleClickTime() / 4);
    Click(P);
    AdvanceManualClock(GetDoubleClickTime() * 2);
    Pump();
  }

  // The layout of a laid-out row, or none.
  TqcCustomGridRowViewInfo* RowLayout(int ARow) {
    Pump();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->RowCount(); ++i)
      if (TqcCustomGridRowViewInfo* row = rows->Rows(i))
        if (row->GridRecord() && row->GridRecord()->Index() == ARow) return row;
    return nullptr;
  }
  static TPoint Middle(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

  TqcGridTableView* view = nullptr;
};

}  // namespace qcgridtablekeys
