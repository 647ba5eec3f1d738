// Scrolling the table view by rows moves the painted pixels: the picture
// after a move equals a fresh layout painted whole, rows that stay shown are
// not painted again, and the grid lines come from one pass that draws what
// the cells' own borders drew. A jump past every row lays out only the new
// rows; a scroll sideways keeps the rows and moves their cells with the
// columns, to the cells and pixels a fresh layout gives.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "test_grid_table_keys_fixture.h"

namespace qcgridtablekeys {
namespace {

class QcGridTableRowScrollTest : public QcGridTableViewTest {
protected:
  // The site's pixels as they are on the window.
  std::vector<uint32_t> Grab() {
    TRect client = view->Site()->ClientRect();
    TBitmap image(client.Width(), client.Height());
    HDC dc = GetDC(view->Site()->Handle());
    BitBlt(image.Canvas().Handle(), 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(view->Site()->Handle(), dc);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < client.Height(); ++y) {
      auto* line = static_cast<const uint32_t*>(image.ScanLine(y));
      pixels.insert(pixels.end(), line, line + client.Width());
    }
    return pixels;
  }
  void SavePng(const String& AName) {
    if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/" + AName + ".png");
  }
  // Empty when the two grabs match; else the box of the differing pixels, how
  // many differ, and the first pair of colours.
  String FirstDifference(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B) {
    if (A.size() != B.size()) return "sizes differ";
    const int width = view->Site()->ClientRect().Width();
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    size_t count = 0;
    uint32_t firstA = 0, firstB = 0;
    for (size_t i = 0; i < A.size(); ++i) {
      if (A[i] == B[i]) continue;
      const int x = int(i) % width, y = int(i) / width;
      if (count++ == 0) {
        firstA = A[i];
        firstB = B[i];
      }
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
    if (count == 0) return String();
    char text[200];
    snprintf(text, sizeof text, "%d,%d..%d,%d n=%zu a=%06x b=%06x", minX, minY, maxX, maxY, count, firstA, firstB);
    return text;
  }
  void PaintPending() {
    Pump();
    view->Site()->Update();
    Pump();
  }
  void PaintWhole() {
    view->Site()->Invalidate();
    PaintPending();
  }
  // Record indexes of the rows shown whole.
  std::set<int> WholeRows() {
    std::set<int> shown;
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->Count(); ++i)
      if (TqcCustomGridRecordViewInfo* row = rows->Items(i))
        if (row->Bounds.Bottom <= rows->Bounds.Bottom) shown.insert(row->GridRecord()->Index());
    return shown;
  }
  // Each row's record index and bounds, the new-item row first.
  std::vector<std::pair<int, TRect>> RowPlaces() {
    std::vector<std::pair<int, TRect>> places;
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->RowCount(); ++i)
      if (TqcCustomGridRowViewInfo* row = rows->Rows(i))
        places.emplace_back(row->GridRecord() ? row->GridRecord()->Index() : -2, row->Bounds);
    return places;
  }
  // Each laid-out cell's record index and bounds, row by row.
  std::vector<std::pair<int, TRect>> CellPlaces() {
    std::vector<std::pair<int, TRect>> places;
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; rows && i < rows->RowCount(); ++i)
      if (TqcCustomGridRowViewInfo* row = rows->Rows(i))
        for (int c = 0; c < row->CellCount(); ++c)
          if (TqcCustomGridCellViewInfo* cell = row->Cells(c))
            places.emplace_back(row->GridRecord() ? row->GridRecord()->Index() : -2, cell->Bounds);
    return places;
  }
  // Logs the records whose cells are painted.
  void WatchPainting() {
    auto log = [this](TqcCustomGridCellViewInfo* ACell) {
      if (auto* cell = dynamic_cast<TqcGridTableCellViewInfo*>(ACell))
        if (cell->GridRecord()) painted.insert(cell->GridRecord()->Index());
    };
    view->OnCustomDrawCell = [log](TqcCustomGridTableView*, TqcCanvas*, TqcCustomGridCellViewInfo* C, bool&) { log(C); };
    view->OnCustomDrawGroupCell = [log](TqcGridTableView*, TqcCanvas*, TqcCustomGridCellViewInfo* C, bool&) { log(C); };
  }
  // The view painted whole into a bitmap by a painter of the class given.
  template <class TPainter>
  std::vector<uint32_t> PaintedBy() {
    TRect client = view->Site()->ClientRect();
    TBitmap image(client.Width(), client.Height());
    TqcCanvas canvas(&image.Canvas());
    TPainter painter(view);
    painter.Paint(&canvas);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < client.Height(); ++y) {
      auto* line = static_cast<const uint32_t*>(image.ScanLine(y));
      pixels.insert(pixels.end(), line, line + client.Width());
    }
    return pixels;
  }
  std::set<int> painted;
};

// The records as they painted before the one pass: every cell its own
// borders, every row its own focus rectangle.
class TOwnBordersPainter : public TqcGridTablePainter {
public:
  using TqcGridTablePainter::TqcGridTablePainter;
  void DrawRecords() override {
    TqcGridTableViewInfo* layout = TableViewInfo();
    Canvas()->SaveClipRegion();
    Canvas()->IntersectClipRect(layout->ClientBounds);
    layout->RecordsViewInfo()->Paint(Canvas());
    Canvas()->RestoreClipRegion();
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(layout->RecordsViewInfo());
    for (int i = 0; i < rows->RowCount(); ++i) ExcludeFromBackground(rows->Rows(i)->Bounds);
  }
  void DrawGridLines() override {}
  void DrawRecordFocusRects() override {}
};

enum TSample { sPlain, sGrouped, sPreview, sParts };

struct TScrollCase {
  const char* Name;
  TSample Sample;
};

// Grid lines, no editing, and what the sample shows besides data rows.
void ConfigureSample(TqcGridTableView* v, TSample ASample) {
  v->OptionsView()->SetGridLines(glBoth);
  v->OptionsData()->SetEditing(false);
  switch (ASample) {
    case sPlain: break;
    case sGrouped:
      v->Columns(2)->SetGroupIndex(0);
      v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
      v->OptionsView()->SetIndicator(true);
      break;
    case sPreview:
      v->Preview()->SetColumn(v->Columns(1));
      v->Preview()->SetVisible(true);
      v->OptionsView()->SetRowSeparatorWidth(2);
      break;
    case sParts:
      v->OptionsView()->SetIndicator(true);
      v->OptionsView()->SetFooter(true);
      v->OptionsView()->SetNewItemRow(true);
      v->Filtering()->SetVisible(fvAlways);
      break;
  }
}

TEST_F(QcGridTableRowScrollTest, AMoveByRowsPaintsWhatAFreshLayoutPaints) {
  const TScrollCase samples[] = {
      {"data rows with grid lines", sPlain},
      {"group rows, group footers and the level indent", sGrouped},
      {"preview lines and row separators", sPreview},
      {"indicator, footer, filter bar and the new-item row", sParts},
  };
  // down and up, by one row and by several, and back past the start
  const int moves[] = {1, 3, -1, 5, -2, 2, -4, 7, -7};
  for (const TScrollCase& sample : samples) {
    SCOPED_TRACE(sample.Name);
    MakeView({"Timestamp", "Action", "Site"}, HistoryRows(4, 12), [&](TqcGridTableView* v) { ConfigureSample(v, sample.Sample); });
    if (sample.Sample == sGrouped) Data()->Groups()->FullExpand();
    Controller()->FocusRecord(2, false);
    PaintWhole();
    // (the first layout is made before the scroll bar shows)
    view->LayoutChanged();
    PaintWhole();
    WatchPainting();
    for (int move : moves) {
      SCOPED_TRACE("move " + IntToStr(move) + " from " + IntToStr(Top()));
      std::set<int> before = WholeRows();
      // tall rows (a preview) may leave none of them shown after a long move
      bool keepsRows = std::abs(move) < Layout()->RecordsViewInfo()->Count();
      painted.clear();
      Controller()->SetTopRecordIndex(Top() + move);
      PaintPending();
      TRect area;
      int dy = 0;
      EXPECT_EQ(Layout()->LastOffsetScroll(area, dy), keepsRows) << "the rows moved by pixels";
      std::set<int> after = WholeRows();
      for (int record : painted)
        if (keepsRows) {
          EXPECT_FALSE(before.count(record) && after.count(record)) << "row " << record << " stayed shown but was painted";
        }
      EXPECT_FALSE(painted.empty()) << "the rows that came in were painted";
      std::vector<uint32_t> moved = Grab();
      std::vector<std::pair<int, TRect>> places = RowPlaces();
      // the same top record laid out anew and painted whole
      view->LayoutChanged();
      PaintWhole();
      EXPECT_EQ(places, RowPlaces()) << "the moved layout is the fresh one";
      EXPECT_EQ(FirstDifference(moved, Grab()), "") << "the moved pixels are a fresh paint";
    }
    SavePng(String("table_scroll_") + IntToStr(int(sample.Sample)));
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = nullptr;
    Pump();
  }
}

TEST_F(QcGridTableRowScrollTest, TheFirstLayoutThatBringsTheScrollBarPlacesTheFilterBarAtTheNewWidth) {
  MakeView({"Timestamp", "Action", "Site"}, HistoryRows(4, 12), [](TqcGridTableView* v) {
    v->OptionsView()->SetIndicator(true);
    v->OptionsView()->SetFooter(true);
    v->OptionsView()->SetNewItemRow(true);
    v->Filtering()->SetVisible(fvAlways);
  });
  Controller()->FocusRecord(2, false);
  PaintWhole();
  ASSERT_TRUE(view->Site()->IsVScrollBarVisible());
  auto customize = [&] { return Layout()->FilterViewInfo()->Buttons()->CustomizeButton()->Bounds; };
  auto place = [&] {
    TRect r = customize();
    return IntToStr(r.Left) + ".." + IntToStr(r.Right) + " of " + IntToStr(view->Site()->ClientRect().Width());
  };
  // the button ends inside the client area left of the scroll bar, before
  // and after a move by rows, where a fresh layout puts it
  EXPECT_LE(customize().Right, view->Site()->ClientRect().Right) << place();
  Controller()->SetTopRecordIndex(Top() + 1);
  PaintPending();
  String moved = place();
  std::vector<uint32_t> movedPixels = Grab();
  view->LayoutChanged();
  PaintWhole();
  EXPECT_EQ(moved, place());
  EXPECT_EQ(FirstDifference(movedPixels, Grab()), "");
}

TEST_F(QcGridTableRowScrollTest, MovesThatKeepNoRowDrawTheRowsAgainWithoutMovingPixels) {
  MakeView({"A", "B"}, HistoryRows(2, 20));
  PaintWhole();
  int visible = Layout()->RecordsViewInfo()->Count();
  ASSERT_GT(visible, 2);
  TRect area;
  int dy = 0;
  struct TCase {
    const char* Name;
    int Move;
    bool Pixels;
  } cases[] = {
      {"a page and more", visible + 1, false},
      {"one row", 1, true},
      {"back by a row", -1, true},
      {"back by every row laid out", 0, false},
  };
  for (const TCase& c : cases) {
    int move = c.Move ? c.Move : -Layout()->RecordsViewInfo()->Count();
    ASSERT_GE(Top() + move, 0) << c.Name;
    Controller()->SetTopRecordIndex(Top() + move);
    Pump();
    EXPECT_EQ(Layout()->LastOffsetScroll(area, dy), c.Pixels) << c.Name;
    PaintPending();
  }
  // an open editor is a window over a cell: the view is laid out again
  view->OptionsData()->SetEditing(true);
  Controller()->FocusRecord(Top() + 1, false);
  Controller()->SetFocusedItem(view->Columns(0));
  Controller()->EditingController()->ShowEdit(view->Columns(0));
  Pump();
  ASSERT_TRUE(Controller()->EditingController()->IsEditing());
  EXPECT_FALSE(Layout()->CanOffset(1, 0, 0));
}

TEST_F(QcGridTableRowScrollTest, AJumpPastEveryRowLaysOutTheNewRowsAndPaintsOnlyTheRecordsArea) {
  MakeView({"A", "B"}, HistoryRows(2, 30), [](TqcGridTableView* v) {
    v->OptionsView()->SetIndicator(true);
    v->OptionsView()->SetFooter(true);
    v->OptionsView()->SetNewItemRow(true);
  });
  PaintWhole();
  int shown = Layout()->RecordsViewInfo()->Count();
  ASSERT_GT(shown, 2);
  for (int move : {shown + 2, shown, -shown - 1}) {
    SCOPED_TRACE("move " + IntToStr(move) + " from " + IntToStr(Top()));
    ASSERT_TRUE(Layout()->CanOffset(move, 0, 0));
    TqcGridColumnHeaderViewInfo* header = Layout()->HeaderViewInfo()->Items(0);
    Controller()->SetTopRecordIndex(Top() + move);
    // the header kept its layout; the records' area is all that is drawn again
    EXPECT_EQ(Layout()->HeaderViewInfo()->Items(0), header);
    ASSERT_EQ(Layout()->LastOffsetRepaint().size(), 1u);
    TRect repaint = Layout()->LastOffsetRepaint()[0];
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    EXPECT_EQ(repaint.Top, rows->RecordsTop()) << "the new-item row stays as it is";
    EXPECT_EQ(repaint.Bottom, Layout()->ClientBounds.Bottom);
    EXPECT_EQ(repaint.Left, Layout()->Bounds.Left) << "the indicator beside the rows too";
    PaintPending();
    std::vector<uint32_t> jumped = Grab();
    std::vector<std::pair<int, TRect>> places = RowPlaces();
    view->LayoutChanged();
    PaintWhole();
    EXPECT_EQ(places, RowPlaces());
    EXPECT_EQ(FirstDifference(jumped, Grab()), "");
  }
}

TEST_F(QcGridTableRowScrollTest, KeysThatScrollMoveThePixels) {
  MakeView({"Timestamp", "Action", "Site"}, HistoryRows(3, 12), [](TqcGridTableView* v) {
    ConfigureHistory(v);
    v->OptionsView()->SetIndicator(true);
  });
  Data()->Groups()->FullExpand();
  PaintWhole();
  WatchPainting();
  // Down past the last whole row scrolls by one row
  int last = *WholeRows().rbegin();
  Controller()->FocusRecord(last, false);
  PaintPending();
  painted.clear();
  Key(VK_DOWN);
  PaintPending();
  EXPECT_EQ(Focused(), last + 1);
  EXPECT_GT(Top(), 0);
  EXPECT_LE(painted.size(), 3u) << "the rows whose focus changed and the one that came in";
  std::vector<uint32_t> moved = Grab();
  view->LayoutChanged();
  PaintWhole();
  EXPECT_EQ(FirstDifference(moved, Grab()), "");
}

TEST_F(QcGridTableRowScrollTest, TheIndicatorFollowsAFocusTheDataControllerMoves) {
  MakeView({"A", "B"}, HistoryRows(1, 8), [](TqcGridTableView* v) { v->OptionsView()->SetIndicator(true); });
  Controller()->FocusRecord(1, false);
  PaintWhole();
  // as a view following its dataset: the focus moves under the view's controller
  Data()->ChangeFocusedRowIndex(4);
  PaintPending();
  ASSERT_EQ(Focused(), 4);
  std::vector<uint32_t> followed = Grab();
  PaintWhole();
  EXPECT_EQ(FirstDifference(followed, Grab()), "") << "the mark left row 1 and stands at row 4";
}

// Seven columns of 100 pixels: wider than the grid, so it scrolls sideways.
std::vector<std::vector<String>> WideRows(int ASites, int APerSite) {
  std::vector<std::vector<String>> rows;
  for (int s = 0; s < ASites; ++s)
    for (int e = 0; e < APerSite; ++e)
      rows.push_back({"2026-01-0" + IntToStr(e + 1), "Connect " + IntToStr(e), "S" + IntToStr(s + 1),
                      "relay R" + IntToStr(e % 3), "client C" + IntToStr(s * 10 + e), IntToStr(e * 7),
                      "note " + IntToStr(e)});
  return rows;
}

const std::vector<String> kWideCaptions = {"Timestamp", "Action", "Site", "Relay", "Client", "Port", "Note"};

TEST_F(QcGridTableRowScrollTest, AScrollSidewaysPlacesCellsAndPixelsAsAFreshLayoutInEveryLook) {
  const TScrollCase samples[] = {
      {"data rows with grid lines", sPlain},
      {"group rows, group footers and the level indent", sGrouped},
      {"preview lines and row separators", sPreview},
      {"indicator, footer, filter bar and the new-item row", sParts},
  };
  // right by odd amounts, back a little, past the end (clamped) and home
  const int moves[] = {13, 40, -7, 100000, -25, -100000};
  const char* const looks[] = {"standard", "flat", "ultraflat", "native"};
  for (int look = 0; look < 4; ++look)
    for (bool enabled : {true, false})
      for (const TScrollCase& sample : samples) {
        SCOPED_TRACE(String(looks[look]) + (enabled ? "" : " disabled") + ", " + sample.Name);
        if (look < 3)
          grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
        else
          grid->LookAndFeel()->SetNativeStyle(true);
        MakeView(kWideCaptions, WideRows(3, 6), [&](TqcGridTableView* v) { ConfigureSample(v, sample.Sample); });
        if (sample.Sample == sGrouped) Data()->Groups()->FullExpand();
        Controller()->FocusRecord(2, false);
        Controller()->SetFocusedItem(view->Columns(3));
        grid->SetEnabled(enabled);
        PaintWhole();
        view->LayoutChanged();
        PaintWhole();
        for (int move : moves) {
          SCOPED_TRACE("left by " + IntToStr(move) + " from " + IntToStr(Controller()->LeftPos()));
          int before = Controller()->LeftPos();
          EXPECT_TRUE(Layout()->CanOffset(0, 1, 0)) << "the rows follow the columns without a layout";
          Controller()->SetLeftPos(before + move);
          ASSERT_NE(Controller()->LeftPos(), before);
          PaintPending();
          std::vector<uint32_t> moved = Grab();
          std::vector<std::pair<int, TRect>> cells = CellPlaces();
          if (move == 40)
            SavePng(String("table_sideways_") + looks[look] + (enabled ? "_" : "_disabled_") +
                    IntToStr(int(sample.Sample)));
          // the same left position laid out anew and painted whole
          view->LayoutChanged();
          PaintWhole();
          EXPECT_EQ(cells, CellPlaces()) << "the cells stand where a fresh layout puts them";
          EXPECT_EQ(FirstDifference(moved, Grab()), "") << "the scrolled pixels are a fresh paint";
        }
        TqcGridLevel* level = view->Level();
        delete view;
        delete level;
        view = nullptr;
        grid->SetEnabled(true);
        Pump();
      }
}

TEST_F(QcGridTableRowScrollTest, AScrollSidewaysLaysTheViewOutWhereRowsCouldChangeHeightOrAnEditorIsOpen) {
  struct TCase {
    const char* Name;
    std::function<void(TqcGridTableView*)> Configure;
  } cases[] = {
      {"cells that wrap their texts", [](TqcGridTableView* v) { v->OptionsView()->SetCellAutoHeight(true); }},
      {"an open editor", [](TqcGridTableView* v) { v->OptionsData()->SetEditing(true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeView(kWideCaptions, WideRows(2, 4), c.Configure);
    PaintWhole();
    if (view->OptionsData()->Editing()) {
      Controller()->FocusRecord(1, false);
      Controller()->SetFocusedItem(view->Columns(0));
      Controller()->EditingController()->ShowEdit(view->Columns(0));
      Pump();
      ASSERT_TRUE(Controller()->EditingController()->IsEditing());
    }
    EXPECT_FALSE(Layout()->CanOffset(0, 10, 0));
    // the scroll still lands where a fresh layout puts everything
    Controller()->SetLeftPos(30);
    PaintPending();
    EXPECT_EQ(Controller()->LeftPos(), 30);
    std::vector<std::pair<int, TRect>> cells = CellPlaces();
    Controller()->EditingController()->HideEdit(false);
    view->LayoutChanged();
    PaintWhole();
    EXPECT_EQ(cells, CellPlaces());
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = nullptr;
    Pump();
  }
}

TEST_F(QcGridTableRowScrollTest, GridLinesInOnePassDrawWhatTheCellsBordersDrew) {
  const TqcGridLines kinds[] = {glBoth, glHorizontal, glVertical, glNone};
  for (TqcGridLines lines : kinds) {
    SCOPED_TRACE(int(lines));
    MakeView({"Timestamp", "Action", "Site"}, HistoryRows(3, 6), [&](TqcGridTableView* v) {
      ConfigureHistory(v);
      v->OptionsView()->SetGridLines(lines);
      v->OptionsView()->SetGridLineColor(clRed);
      v->OptionsView()->SetNewItemRow(true);
      v->OptionsView()->SetGroupFooters(gfVisibleWhenExpanded);
      v->Preview()->SetColumn(v->Columns(1));
      v->Preview()->SetVisible(true);
      v->OptionsSelection()->SetCellSelect(false);
    });
    Data()->Groups()->FullExpand();
    Controller()->FocusRecord(1, false);
    PaintWhole();
    // lines that meet are joined: fewer lines than cell edges
    size_t edges = 0;
    auto* rows = dynamic_cast<TqcGridRowsViewInfo*>(Layout()->RecordsViewInfo());
    for (int i = 0; i < rows->RowCount(); ++i)
      for (int c = 0; c < rows->Rows(i)->CellCount(); ++c)
        if (auto* cell = dynamic_cast<TqcGridTableDataCellViewInfo*>(rows->Rows(i)->Cells(c)))
          edges += size_t(__builtin_popcount(unsigned(cell->Borders)));
    if (lines == glNone) {
      EXPECT_TRUE(Layout()->GridLineRects().empty());
    } else if (lines != glVertical) {  // (preview lines part the columns' edges)
      EXPECT_LT(Layout()->GridLineRects().size(), edges);
    }
    // each cell drawing its own borders and each row its focus rectangle
    EXPECT_EQ(FirstDifference(PaintedBy<TqcGridTablePainter>(), PaintedBy<TOwnBordersPainter>()), "");
    TqcGridLevel* level = view->Level();
    delete view;
    delete level;
    view = nullptr;
    Pump();
  }
}

}  // namespace
}  // namespace qcgridtablekeys
