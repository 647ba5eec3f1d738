// A banded view of three bands and five columns in a shown window on the
// real X server, for the display tests of the banded view.
#pragma once

#include "display_fixture.h"
#include "editors/qcEditors.h"
#include "editors/qcTextEdit.h"
#include "grid/qcGrid.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTableView.h"

namespace display {

// Builds one form in SetUp, with a grid whose banded view is filled before the window is shown,
// and leaves it in window and view for the tests. The base SetUp has to run first, because it
// starts the grid and editor libraries. The helpers read the live view, so their answers follow a
// band that a test has moved or hidden.
class DisplayBanded : public DisplayGridTest {
protected:
  void SetUp() override {
    DisplayGridTest::SetUp();
    // A skip in the base returns only from the base's own SetUp, so it is asked for again here
    // before a window is made.
    if (IsSkipped()) return;
    TqcGrid* grid = MakeGridWindow("Bands", Bounds(60, 60, 640, 320), Bounds(10, 10, 610, 260));
    view = qcCreateGridView<TqcGridBandedTableView>(window);
    view->OptionsView()->SetGroupByBox(false);
    for (const char* caption : {"Site", "Relay", "Times"}) view->Bands()->Add()->SetCaption(caption);
    const struct {
      const char* Caption;
      int Band, Row;
    } columns[] = {{"Code", 0, 0}, {"Name", 0, 0}, {"Relay", 1, 0}, {"Start", 2, 0}, {"End", 2, 1}};
    // Code and Name share row 0 of band 0, while Start and End take rows 0 and 1 of band 2.
    for (const auto& spec : columns) {
      TqcGridBandedColumn* column = view->CreateColumn();
      column->SetCaption(spec.Caption);
      column->SetPropertiesClass(qcEditPropertiesClass<TqcTextEditProperties>());
      column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
      column->SetWidth(90);
      column->Position()->SetBandIndex(spec.Band);
      column->Position()->SetRowIndex(spec.Row);
    }
    TqcCustomDataController* dc = view->TqcCustomGridView::DataController();
    dc->SetRecordCount(12);
    // Record 3 of the third column reads "Relay 3".
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 5; ++c) dc->SetValue(r, c, Variant(String(columns[c].Caption) + " " + IntToStr(r)));
    grid->RootLevel()->Add()->SetGridView(view);
    ASSERT_TRUE(ShowOnScreen(window, false));
  }
  TRect HeaderOf(int AVisibleIndex) {
    return view->BandedLayout()->BandHeaderBounds(view->Bands()->VisibleItems(AVisibleIndex));
  }
  TPoint OnScreen(const TPoint& P) { return view->Site()->ClientToScreen(P); }
  String Order() {
    String text;
    for (int i = 0; i < view->Bands()->VisibleCount(); ++i) text += (i ? " " : "") + view->Bands()->VisibleItems(i)->Caption();
    return text;
  }

  TqcGridBandedTableView* view = nullptr;
};

}  // namespace display
