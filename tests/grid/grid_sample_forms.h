// The client's three grid windows as table views over synthetic data: the
// main window's sites, the history window (grouped by Site to show the
// grouping) and the test reports, each configured as the client configures
// it, for the layout and painting tests and the gallery.
#pragma once

#include <memory>

#include "grid/qcGridTableView.h"
#include "grid_table_test_view.h"

namespace qcgridsamples {

// A grid's view with the data source that feeds it (the source outlives the view's use of it).
struct TSampleGrid {
  TqcGridTableView* View = nullptr;
  std::unique_ptr<qcgridtest::TTableTestDataSource> Source;
};

// Sites: Code (sorted ascending), Name, Online (check box), Since, Relay (hidden);
// row selection, no grid lines, columns filling the width, no group-by box,
// incremental search on Name, nothing editable.
TSampleGrid MakeSitesGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount);
// History: Timestamp (sorted ascending), the action image, Action, Client,
// Site, Relay; row selection, columns filling the width; grouped by Site.
TSampleGrid MakeHistoryGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount);
// Test reports: ReportID (hidden), Timestamp (sorted descending), Username,
// Organization, Public address, Succeeded (check box), Report (a read-only
// memo pop-up whose edit button shows in every row); no column takes the focus.
TSampleGrid MakeTestReportsGrid(TqcGrid* AGrid, TComponent* AOwner, int ARecordCount);

// A screen point on the close box of a top-level window's frame, where a user
// clicks to close it; (-1, -1) when its frame has none.
TPoint CloseBoxPoint(HWND AWnd);

}  // namespace qcgridsamples
