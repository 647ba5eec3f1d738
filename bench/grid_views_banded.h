// The banded half of the grid views benchmark: a banded table view beside a
// QTableView, in one run on the offscreen display at 1280x800.
//
// Both show the same generated records of twelve columns (texts of 6 to 18
// characters and integers). Ours: a grid with one banded table view over a
// custom data source, the columns in a left-fixed band (three), an unfixed
// band (six) and a right-fixed band (three), each band in two band rows,
// one column two lines high. Qt's: a QTableView over a model of the same
// twelve columns (no vertical header), its rows as tall as our records
// (three lines) and its header as tall as our band and column headers, so
// that its viewport shows as many whole records as our records area and a
// Page Down moves both by the same page: both page through the same records
// in the same number of presses, painting the same twelve cells per record.
// Its viewport is as wide as our records area and its twelve columns
// together as wide as our three bands (each a twelfth, rounded up), so
// both have the same width to scroll across.
// Measured, the best of the repeats:
//
// 1. first paint: from binding the data to the end of the first full paint;
// 2. paging down to the last record: Page Down pressed until the last record
//    has the focus, painted each time; the whole road and the mean per press;
// 3. sideways across: the horizontal scroll position moved by 20 pixels at a
//    time from the left end to our right end (Qt's stops there too, its last
//    step as short as ours), each side painting what its scroll uncovered
//    before the next step; the whole road and the mean per step.
//
// The records per page, the records reached, the steps taken and where they
// ended are printed for both, so a fast figure cannot come from keys or steps
// that did nothing, from pages of other sizes or from a shorter road.
//
// Set up by the caller: the offscreen platform, our window system over Qt
// Widgets, the application, the grid and the editors, Qt's Fusion style.
#pragma once

#include <QAbstractTableModel>
#include <QEvent>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "grid/qcGrid.h"
#include "grid/qcGridBandedTableController.h"
#include "grid/qcGridBandedTableView.h"
#include "grid_bench_support.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Windows.h"

namespace gridviewsbanded {

constexpr int kWidth = 1280, kHeight = 800, kColumns = 12, kColumnWidth = 200, kSideStep = 20;

inline std::string BandedText(int r, int c) {
  int v = (r * 13 + c * 7) % (200 + c * 31);
  // appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "v" + string
  std::string s = "v";
  s += std::to_string(c);
  s += '-';
  s += std::to_string(v);
  size_t length = 6 + size_t((v + c) % 13);
  while (s.size() < length) s += char('a' + (v + int(s.size())) % 26);
  return s;
}

// Every fourth column holds integers, the others texts.
inline bool IsNumberColumn(int c) { return c % 4 == 3; }

class TBandedBenchSource : public TqcCustomDataSource {
public:
  explicit TBandedBenchSource(int ACount) : FCount(ACount) {}
  String ClassName() const override { return "TBandedBenchSource"; }
  int GetRecordCount() override { return FCount; }
  Variant GetValue(TqcDataRecordHandle ARecord, TqcDataItemHandle AItem) override {
    int r = int(ARecord), c = int(AItem);
    return IsNumberColumn(c) ? Variant(r * 3 + c) : Variant(BandedText(r, c));
  }

private:
  int FCount;
};

class TBandedQtModel : public QAbstractTableModel {
public:
  explicit TBandedQtModel(int ARecords) : FRecords(ARecords) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FRecords; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    int r = index.row(), c = index.column();
    return IsNumberColumn(c) ? QVariant(r * 3 + c) : QVariant(QString::fromStdString(BandedText(r, c)));
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return QString("Column %1").arg(section);
  }

private:
  int FRecords;
};

// What our side lays out, for Qt's side to match: the height of a record,
// where the records area starts and ends within the view, its width, and how
// far our sideways road went (the bands' total width less the area's).
struct TBandedGeometry {
  int RecordHeight = 0, AreaTop = 0, AreaBottom = 0, AreaWidth = 0, SideEnd = 0;
  int ContentWidth() const { return AreaWidth + SideEnd; }
};

struct TBandedFigures {
  double FirstPaint = 1e300, PageDownTotal = 1e300, PageDownMean = 1e300, SideTotal = 1e300, SideMean = 1e300;
  int Presses = 0, LastFocused = -1, SideSteps = 0, SideEnd = 0, Page = 0, ContentWidth = 0, SidePaints = -1;
  void Keep(const TBandedFigures& o) {
    FirstPaint = std::min(FirstPaint, o.FirstPaint);
    PageDownTotal = std::min(PageDownTotal, o.PageDownTotal);
    PageDownMean = std::min(PageDownMean, o.PageDownMean);
    SideTotal = std::min(SideTotal, o.SideTotal);
    SideMean = std::min(SideMean, o.SideMean);
    Presses = o.Presses;
    LastFocused = o.LastFocused;
    SideSteps = o.SideSteps;
    SideEnd = o.SideEnd;
    Page = o.Page;
    ContentWidth = o.ContentWidth;
    SidePaints = o.SidePaints;
  }
};

inline void BandedPump() { ProcessPendingMessages(); }

// The paging roads stand apart (and are never inlined) so that a profiler can
// collect them alone: valgrind --toggle-collect='*OurBandedPaging*'.
[[gnu::noinline]] inline void OurBandedPaging(TqcGridBandedTableView* AView, int ARecords, int& APresses) {
  while (AView->DataController()->GetFocusedRowIndex() < ARecords - 1 && APresses < ARecords) {
    InputKeyStroke(VK_NEXT, {});
    BandedPump();
    ++APresses;
  }
}

[[gnu::noinline]] inline void QtBandedPaging(QTableView& AView, int ARecords, int& APresses) {
  while (AView.currentIndex().row() < ARecords - 1 && APresses < ARecords) {
    gridbench::QtKey(AView, Qt::Key_PageDown);
    ++APresses;
  }
}

// The sideways roads: from the left end by 20-pixel steps, each painted,
// until the position stops moving or reaches AEnd; answers the steps taken.
[[gnu::noinline]] inline int OurBandedSideways(TqcGridTableController* AController, int AEnd) {
  int steps = 0;
  for (int pos = kSideStep;; pos += kSideStep) {
    int before = AController->LeftPos();
    AController->SetLeftPos(std::min(pos, AEnd));
    BandedPump();
    if (AController->LeftPos() == before) break;
    ++steps;
  }
  return steps;
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  int Count = 0;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Paint) ++Count;
    return QObject::eventFilter(AWatched, AEvent);
  }
};

// Qt's view paints what its scroll uncovered, as ours does (a full repaint
// at every step would charge it for more than a user's scroll costs); the
// paint events are counted so that a step that painted nothing shows.
[[gnu::noinline]] inline int QtBandedSideways(QTableView& AView, int AEnd, int& APaints) {
  QScrollBar* bar = AView.horizontalScrollBar();
  TPaintCounter counter;
  AView.viewport()->installEventFilter(&counter);
  int steps = 0;
  for (int pos = kSideStep;; pos += kSideStep) {
    int before = bar->value();
    bar->setValue(std::min(pos, AEnd));
    QApplication::processEvents();
    if (bar->value() == before) break;
    ++steps;
  }
  AView.viewport()->removeEventFilter(&counter);
  APaints = counter.Count;
  return steps;
}

// Three bands: left-fixed (columns 0-2), unfixed (3-8), right-fixed (9-11);
// in each band the first two thirds of its columns in row 0, the rest in
// row 1; column 7 two lines high.
inline TqcGridBandedTableView* NewBandedView(TForm& AForm) {
  AForm.SetBorderStyle(bsNone);
  AForm.SetBounds(0, 0, kWidth, kHeight);
  auto* grid = new TqcGrid(&AForm);
  grid->SetParent(&AForm);
  grid->SetBounds(0, 0, kWidth, kHeight);
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TqcGridBandedTableView>(&AForm);
  const TqcGridBandFixedKind kinds[] = {fkLeft, fkNone, fkRight};
  const char* captions[] = {"Fixed left", "Scrolling", "Fixed right"};
  for (int b = 0; b < 3; ++b) {
    TqcGridBand* band = view->Bands()->Add();
    band->SetCaption(captions[b]);
    band->SetFixedKind(kinds[b]);
  }
  struct TPlace {
    int Band, Row, Lines;
  } const places[kColumns] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1},
                              {1, 0, 1}, {1, 1, 2}, {1, 1, 1}, {2, 0, 1}, {2, 0, 1}, {2, 1, 1}};
  for (int c = 0; c < kColumns; ++c) {
    TqcGridBandedColumn* column = view->CreateColumn();
    column->SetCaption("Column " + std::to_string(c));
    column->SetWidth(kColumnWidth);
    column->DataBinding()->SetValueTypeClass(IsNumberColumn(c) ? qcValueType<TqcIntegerValueType>()
                                                               : qcValueType<TqcStringValueType>());
    column->Position()->SetBandIndex(places[c].Band);
    column->Position()->SetRowIndex(places[c].Row);
    column->Position()->SetLineCount(places[c].Lines);
  }
  view->OptionsView()->SetGroupByBox(false);
  level->SetGridView(view);
  return view;
}

inline TBandedFigures RunOurBanded(int ARecords, TBandedGeometry& AGeometry) {
  TBandedFigures f;
  TForm form(nullptr);
  TqcGridBandedTableView* view = NewBandedView(form);
  form.Show();
  BandedPump();
  SetActiveWindow(form.Handle());
  BandedPump();
  TBandedBenchSource source(ARecords);

  double t0 = gridbench::NowMs();
  view->DataController()->SetCustomDataSource(&source);
  BandedPump();
  f.FirstPaint = gridbench::NowMs() - t0;
  TqcCustomGridRecordsViewInfo* records = view->ViewInfo()->RecordsViewInfo();
  f.Page = records->VisibleCount();
  if (TqcCustomGridRecordViewInfo* first = records->Items(0)) {
    // the records area in the view's own coordinates (the grid fills the form)
    TPoint origin = view->Site()->ClientToScreen(TPoint(0, 0));
    TPoint formOrigin = view->Site()->Parent()->ClientToScreen(TPoint(0, 0));
    int dy = origin.Y - formOrigin.Y;
    AGeometry.RecordHeight = first->Bounds.Height();
    AGeometry.AreaTop = dy + first->Bounds.Top;
    AGeometry.AreaBottom = dy + records->GetBounds().Bottom;
    AGeometry.AreaWidth = records->GetBounds().Width();
  }

  view->Site()->SetFocus();
  view->DataController()->ChangeFocusedRowIndex(0);
  BandedPump();
  t0 = gridbench::NowMs();
  OurBandedPaging(view, ARecords, f.Presses);
  f.PageDownTotal = gridbench::NowMs() - t0;
  f.PageDownMean = f.PageDownTotal / std::max(1, f.Presses);
  f.LastFocused = view->DataController()->GetFocusedRowIndex();

  auto* controller = static_cast<TqcGridTableController*>(view->Controller());
  controller->SetLeftPos(0);
  BandedPump();
  t0 = gridbench::NowMs();
  f.SideSteps = OurBandedSideways(controller, INT_MAX);
  f.SideTotal = gridbench::NowMs() - t0;
  f.SideMean = f.SideTotal / std::max(1, f.SideSteps);
  f.SideEnd = controller->LeftPos();
  AGeometry.SideEnd = f.SideEnd;
  f.ContentWidth = AGeometry.ContentWidth();
  view->DataController()->SetCustomDataSource(nullptr);
  return f;
}

inline TBandedFigures RunQtBanded(int ARecords, const QFont& AFont, const TBandedGeometry& AGeometry) {
  TBandedFigures f;
  TBandedQtModel model(ARecords);
  QTableView view;
  view.setFont(AFont);
  view.resize(kWidth, kHeight);
  const int rowHeight = std::max(1, AGeometry.RecordHeight);
  view.verticalHeader()->setMinimumSectionSize(rowHeight);
  view.verticalHeader()->setDefaultSectionSize(rowHeight);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.verticalHeader()->hide();
  // twelve columns as wide together as our bands (or ours one by one while
  // our side has not laid out)
  const int content = AGeometry.AreaWidth > 0 ? AGeometry.ContentWidth() : kColumns * kColumnWidth;
  view.horizontalHeader()->setDefaultSectionSize((content + kColumns - 1) / kColumns);
  view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.show();
  QApplication::processEvents();
  // the header as tall as ours, so the rows start where our records do, and
  // the viewport ending where our records area does (both keep a horizontal
  // scroll bar below) and as wide as it
  if (AGeometry.AreaTop > 0) {
    view.setModel(&model);
    QApplication::processEvents();
    int top = view.viewport()->mapTo(&view, QPoint(0, 0)).y();
    int header = view.horizontalHeader()->height() + (AGeometry.AreaTop - top);
    view.horizontalHeader()->setFixedHeight(std::max(1, header));
    QApplication::processEvents();
    int bottom = view.viewport()->mapTo(&view, QPoint(0, view.viewport()->height())).y();
    int width = kWidth, height = kHeight;
    if (AGeometry.AreaBottom > AGeometry.AreaTop && bottom != AGeometry.AreaBottom)
      height += AGeometry.AreaBottom - bottom;
    if (AGeometry.AreaWidth > 0 && view.viewport()->width() != AGeometry.AreaWidth)
      width += AGeometry.AreaWidth - view.viewport()->width();
    if (width != kWidth || height != kHeight) view.resize(width, height);
    view.setModel(nullptr);
    QApplication::processEvents();
  }

  double t0 = gridbench::NowMs();
  view.setModel(&model);
  view.viewport()->repaint();
  QApplication::processEvents();
  f.FirstPaint = gridbench::NowMs() - t0;

  view.setFocus();
  view.setCurrentIndex(model.index(0, 0));
  QApplication::processEvents();
  // the rows the viewport shows whole from the top
  while (f.Page < ARecords && view.viewport()->rect().contains(view.visualRect(model.index(f.Page, 0)))) ++f.Page;
  t0 = gridbench::NowMs();
  QtBandedPaging(view, ARecords, f.Presses);
  f.PageDownTotal = gridbench::NowMs() - t0;
  f.PageDownMean = f.PageDownTotal / std::max(1, f.Presses);
  f.LastFocused = view.currentIndex().row();

  QScrollBar* bar = view.horizontalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  f.ContentWidth = view.horizontalHeader()->length();
  t0 = gridbench::NowMs();
  f.SideSteps = QtBandedSideways(view, AGeometry.SideEnd > 0 ? AGeometry.SideEnd : INT_MAX, f.SidePaints);
  f.SideTotal = gridbench::NowMs() - t0;
  f.SideMean = f.SideTotal / std::max(1, f.SideSteps);
  f.SideEnd = bar->value();
  return f;
}

inline void BandedReport(const char* what, const char* unit, double ours, double qt) {
  std::printf("%-48s ours %10.3f %s   Qt %10.3f %s   ratio %.2f\n", what, ours, unit, qt, unit, ours / qt);
}

// Runs both sides ARepeat times and prints the best figures.
inline void RunBandedBench(int ARecords, int ARepeat, const QFont& AFont) {
  std::printf("banded view: %d records, %d columns in three bands (left-fixed, unfixed, right-fixed), two band rows,"
              " one two-line column, best of %d, offscreen %dx%d\n",
              ARecords, kColumns, ARepeat, kWidth, kHeight);
  TBandedFigures ours, qt;
  TBandedGeometry geometry;
  for (int r = 0; r < ARepeat; ++r) {
    ours.Keep(RunOurBanded(ARecords, geometry));
    qt.Keep(RunQtBanded(ARecords, AFont, geometry));
  }
  BandedReport("banded: first paint", "ms", ours.FirstPaint, qt.FirstPaint);
  BandedReport("banded: page down to the last record, whole road", "ms", ours.PageDownTotal, qt.PageDownTotal);
  BandedReport("banded: page down, mean per press, painted", "ms", ours.PageDownMean, qt.PageDownMean);
  BandedReport("banded: sideways across, whole road", "ms", ours.SideTotal, qt.SideTotal);
  BandedReport("banded: sideways, mean per 20-pixel step, painted", "ms", ours.SideMean, qt.SideMean);
  std::printf("banded: records %d px high, shown whole per page: ours %d, Qt %d; presses to the last record: ours %d"
              " (focused %d), Qt %d (focused %d); sideways steps: ours %d (to %d px of %d), Qt %d (to %d px of %d)\n",
              geometry.RecordHeight, ours.Page, qt.Page, ours.Presses, ours.LastFocused, qt.Presses, qt.LastFocused,
              ours.SideSteps, ours.SideEnd, ours.ContentWidth, qt.SideSteps, qt.SideEnd, qt.ContentWidth);
  std::printf("banded: Qt's viewport painted %d times on its %d sideways steps\n", qt.SidePaints, qt.SideSteps);
}

}  // namespace gridviewsbanded
