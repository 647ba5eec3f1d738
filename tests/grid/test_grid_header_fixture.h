// The client's grid windows (sites, history) under the mouse on the offscreen
// display: a grid per view, the window system's input to press, move and
// release with, and the columns' state in one comparable row.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "editors/qcEditors.h"
#include "grid/qcGridTableViewController.h"
#include "grid_sample_forms.h"
#include "grid_test_support.h"

namespace qcgridheadertest {

using TMaker = std::function<qcgridsamples::TSampleGrid(TqcGrid*, TComponent*, int)>;

// One column's place: Index, Visible, GroupIndex.
struct TColumnState {
  String Name;
  int Index;
  bool Visible;
  int GroupIndex;
  bool operator==(const TColumnState& O) const {
    return Name == O.Name && Index == O.Index && Visible == O.Visible && GroupIndex == O.GroupIndex;
  }
};

inline std::ostream& operator<<(std::ostream& os, const TColumnState& s) {
  return os << s.Name << "(" << s.Index << (s.Visible ? " visible " : " hidden ") << s.GroupIndex << ")";
}

// Its helpers are public: tables of cases call them from their lambdas.
class GridHeaderMouse : public qcgridtest::QcGridTest {
protected:
  void SetUp() override {
    QcGridTest::SetUp();
    qcInitializeEditors();
    form->SetBounds(100, 100, 600, 360);
  }
  void TearDown() override {
    qcGridTableControllerExtensions().CreateCustomizationForm = nullptr;
    delete grid;
    grid = nullptr;
    samples.clear();
    delete form;
    form = nullptr;
    samples.clear();
    qcFinalizeEditors();
    QcGridTest::TearDown();
  }

public:
  // A shown view of the sample made by AMaker in a new grid (560 x 300), laid
  // out; the grid before it goes (tables of cases make one per case).
  TqcGridTableView* Make(const TMaker& AMaker, int ARecords) {
    delete grid;
    samples.clear();
    grid = new TqcGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 560, 300);
    // the grid owns the view: the column names repeat from case to case
    samples.push_back(AMaker(grid, grid, ARecords));
    view = samples.back().View;
    made.clear();
    for (int i = 0; i < view->ColumnCount(); ++i) made.push_back(view->Columns(i));
    grid->SetActiveLevel(view->Level());
    ShowForm();
    Layout();
    return view;
  }
  void Layout() {
    view->ViewInfo()->Calculate(view->ViewInfo()->SiteBounds);
    Pump();
  }
  TqcGridTableController* Controller() const { return static_cast<TqcGridTableController*>(view->Controller()); }
  TqcGridColumn* Column(const String& ACaption) const {
    for (int i = 0; i < view->ColumnCount(); ++i)
      if (view->Columns(i)->Caption() == ACaption) return view->Columns(i);
    return nullptr;
  }
  TqcGridColumnHeaderViewInfo* HeaderCell(const String& ACaption) const {
    return view->ViewInfo()->HeaderViewInfo()->ItemByColumn(Column(ACaption));
  }
  TqcGridColumnHeaderViewInfo* GroupByBoxCell(const String& ACaption) const {
    return view->ViewInfo()->GroupByBoxViewInfo()->ItemByColumn(Column(ACaption));
  }
  // The middle of a header cell, left of its areas (site coordinates).
  static TPoint Middle(TqcCustomGridCellViewInfo* ACell) {
    return TPoint(ACell->Bounds.Left + 12, (ACell->Bounds.Top + ACell->Bounds.Bottom) / 2);
  }
  TPoint Screen(const TPoint& P) const { return view->Site()->ClientToScreen(P); }
  static void Modifiers(const std::vector<Word>& AKeys, bool ADown) {
    for (Word key : AKeys) InputKey(key, ADown);
  }
  void MoveTo(const TPoint& P) {
    TPoint s = Screen(P);
    InputMouseMove(s.X, s.Y);
    Pump();
  }
  void Press(const TPoint& P, const std::vector<Word>& AModifiers = {}) {
    MoveTo(P);
    Modifiers(AModifiers, true);
    InputMouseButton(ibLeft, true);
    Pump();
  }
  void Release(const std::vector<Word>& AModifiers = {}) {
    InputMouseButton(ibLeft, false);
    Modifiers(AModifiers, false);
    Pump();
  }
  void Click(const TPoint& P, const std::vector<Word>& AModifiers = {}) {
    Press(P, AModifiers);
    Release(AModifiers);
    // the next click is a click of its own, not the second of a double click
    AdvanceManualClock(1000);
  }
  void DoubleClick(const TPoint& P) {
    Press(P);
    Release();
    Press(P);
    Release();
    AdvanceManualClock(1000);
  }
  // Presses at AFrom, leaves the drag-detect area, goes to ATo in steps.
  void DragTo(const TPoint& AFrom, const TPoint& ATo) {
    Press(AFrom);
    MoveTo(TPoint(AFrom.X + 8, AFrom.Y + 8));
    MoveTo(TPoint((AFrom.X + ATo.X) / 2, (AFrom.Y + ATo.Y) / 2));
    MoveTo(ATo);
  }
  void Drag(const TPoint& AFrom, const TPoint& ATo) {
    DragTo(AFrom, ATo);
    Release();
    AdvanceManualClock(1000);
  }
  // In the order the columns were made.
  std::vector<TColumnState> States() const {
    std::vector<TColumnState> result;
    for (TqcGridColumn* c : made) result.push_back({c->Caption(), c->Index(), c->Visible(), c->GroupIndex()});
    return result;
  }
  // The grid form and what it shows as a PNG when QM_GRID_PNG_DIR is set.
  void Png(const String& AName) {
    Pump();
    if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/header_" + AName + ".png");
  }
  std::vector<qcgridsamples::TSampleGrid> samples;
  TqcGridTableView* view = nullptr;
  std::vector<TqcGridColumn*> made;
};

}  // namespace qcgridheadertest
