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

class DisplayHistoryGrid : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped()) return;
    qcGridInitialize();
    qcInitializeEditors();
    window = new TForm(nullptr);
    window->SetCaption("History");
    window->SetBounds(60, 60, 600, 360);
    grid = new TqcGrid(window);
    grid->SetParent(window);
    grid->SetBounds(10, 10, 570, 300);
    sample = qcgridsamples::MakeHistoryGrid(grid, window, 12);
    view = sample.View;
    grid->SetActiveLevel(view->Level());
    window->Show();
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window->Handle()) && window->Active(); }));
    // on a loaded machine the server maps the window well after we show it:
    // a click sent before then lands on whatever lay there
    ASSERT_TRUE(ScreenShows(window->Handle()));
    ASSERT_TRUE(WaitFor([&] { return HoldsKeyboard(window); }));
  }
  void TearDown() override {
    if (window) {
      delete window;
      window = nullptr;
      Settle();
    }
    sample = qcgridsamples::TSampleGrid();
    if (!IsSkipped()) qcFinalizeEditors();
    DisplayTest::TearDown();
  }
  TqcGridTableController* Controller() { return static_cast<TqcGridTableController*>(view->Controller()); }

  TForm* window = nullptr;
  TqcGrid* grid = nullptr;
  qcgridsamples::TSampleGrid sample;
  TqcGridTableView* view = nullptr;
};

}  // namespace display
