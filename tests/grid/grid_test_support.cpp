/*
 * A grid view that shows one text cell per record and can log the creation of its handlers. The
 * layout makes cells from the view's Records until the client area is full, and the painter draws
 * those cells. The class getters return factories that note a name in a shared log, if one is set,
 * just before they create the object. Tests can so check in which order the view builds its parts.
 */
#include "grid_test_support.h"

namespace qcgridtest {

// Null switches logging off. A test that points it at a local list must set it back to null before
// that list goes.
std::vector<String>* gHandlerLog = nullptr;

// The owner given at creation is expected to be the view; for an owner of another kind this gives
// null.
TqcCustomGridView* TTestDataController::GetGridView() { return dynamic_cast<TqcCustomGridView*>(Owner()); }

TTestGridView* TTestRecordCell::View() const { return static_cast<TTestGridView*>(GridView()); }

// A toggle cell counts as pressable too, so ToggleCells alone is enough.
bool TTestRecordCell::IsPressable() { return View()->PressableCells || View()->ToggleCells; }
bool TTestRecordCell::IsToggle() { return View()->ToggleCells; }

String TTestRecordCell::GetText() {
  auto& records = View()->Records;
  // Records may have shrunk since the layout; a cell beyond its end then shows empty text.
  return RecordIndex < int(records.size()) ? records[size_t(RecordIndex)] : String();
}

void TTestRecordCell::GetViewParams(TqcViewParams& AParams) {
  View()->Styles()->GetViewParams(vsBackground, this, nullptr, AParams);
}

TTestGridView* TTestViewInfo::View() const { return static_cast<TTestGridView*>(GridView()); }

// Stops at the first record that would start at or below the bottom: 100 records of 20 in a height
// of 300 make 15 cells. The last one may be cut by the edge.
void TTestViewInfo::DoCalculate() {
  ++CalculateCount;
  FCells.clear();
  TTestGridView* view = View();
  TRect b = GetClientBounds();
  for (int i = 0; i < int(view->Records.size()); ++i) {
    int top = b.Top + i * view->RecordHeight;
    if (top >= b.Bottom) break;
    auto cell = std::make_unique<TTestRecordCell>(this, i);
    cell->Calculate(b.Left, top, b.Width(), view->RecordHeight);
    FCells.push_back(std::move(cell));
  }
}

// The records decide only AFits; the view takes the whole height offered. Five records of 20 in
// 300 fit, and 300 is returned.
int TTestViewInfo::GetHeight(int, int AAvailableHeight, bool& AFits) {
  int height = int(View()->Records.size()) * View()->RecordHeight;
  AFits = height <= AAvailableHeight;
  return AAvailableHeight;
}

void TTestViewPainter::PaintContent() {
  auto* viewInfo = static_cast<TTestViewInfo*>(ViewInfo());
  for (int i = 0; i < viewInfo->CellCount(); ++i) {
    TqcCustomGridCellViewInfo* cell = viewInfo->Cells(i);
    // The state colour replaces the one in Params right before the cell is drawn.
    if (cell->State() == gcsSelected) cell->Params.Color = LookAndFeelPainter()->DefaultHeaderColor();
    if (cell->State() == gcsPressed) cell->Params.Color = LookAndFeelPainter()->DefaultSelectionColor();
    DrawCell(cell);
  }
}

const TClassInfo& TTestGridView::StaticClassInfo() {
  static const TClassInfo info = [] {
    TPublisher<TTestGridView> p;
    return p.Build("TTestGridView", &TqcCustomGridView::StaticClassInfo());
  }();
  return info;
}

namespace {
// The name is logged before the constructor runs, so an object created inside another's
// constructor is listed after it. The log pointer is read at creation time, not when the factory
// is fetched. AName is kept as a bare pointer and has to be a literal.
template <class T>
std::function<T*(TqcCustomGridView*)> Logged(const char* AName) {
  return [AName](TqcCustomGridView* V) {
    if (gHandlerLog) gHandlerLog->push_back(AName);
    return new T(V);
  };
}
}  // namespace

TqcCustomGridControllerClass TTestGridView::GetControllerClass() { return Logged<TqcCustomGridController>("Controller"); }

TqcCustomDataControllerClass TTestGridView::GetDataControllerClass() {
  // Written out instead of using Logged, because a data controller is made from a component and
  // not from a view.
  return [](TComponent* AOwner) -> TqcCustomDataController* {
    if (gHandlerLog) gHandlerLog->push_back("DataController");
    return new TTestDataController(AOwner);
  };
}

TqcCustomGridPainterClass TTestGridView::GetPainterClass() { return Logged<TTestViewPainter>("Painter"); }
TqcCustomGridViewDataClass TTestGridView::GetViewDataClass() { return Logged<TqcCustomGridViewData>("ViewData"); }
TqcCustomGridViewInfoClass TTestGridView::GetViewInfoClass() { return Logged<TTestViewInfo>("ViewInfo"); }
TqcCustomGridViewInfoCacheClass TTestGridView::GetViewInfoCacheClass() {
  return Logged<TqcCustomGridViewInfoCache>("ViewInfoCache");
}

// Logs only and does not call the base class.
void TTestGridView::ConnectDataController() {
  if (gHandlerLog) gHandlerLog->push_back("Connect");
}

}  // namespace qcgridtest
