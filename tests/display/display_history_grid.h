// A display test base with the history sample grid in a window of its own on
// the X server, shown and active; the grid's units are started and ended
// around each test.
#pragma once

#include "../grid/grid_sample_forms.h"
#include "display_fixture.h"
#include "editors/qcEditors.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableViewController.h"

namespace display {

class DisplayHistoryGrid : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    if (IsSkipped()) return;
    grid = MakeGridWindow("History", Bounds(60, 60, 600, 360), Bounds(10, 10, 570, 300));
    sample = qcgridsamples::MakeHistoryGrid(grid, window, 12);
    view = sample.View;
    grid->SetActiveLevel(view->Level());
    ASSERT_TRUE(ShowOnScreen(window));
  }
  void TearDown() override {
    FreeForm(window);
    sample = qcgridsamples::TSampleGrid();
    DisplayGridTest::TearDown();
  }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(view->Controller()); }

  TqcGrid* grid = nullptr;
  qcgridsamples::TSampleGrid sample;
  TqcGridTableView* view = nullptr;
};

}  // namespace display
