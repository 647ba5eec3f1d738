// The grid beside a QTableView, in one run on the offscreen display.
//
// Both show a 1000x700 area over the same generated records of six columns
// (integer, text, double, date, Boolean, text), with the same font and a row
// height of 20: ours is a grid with one level and the small table view of the
// grid tests over a custom data source, Qt's a QTableView over a
// QAbstractTableModel. Measured for each, the best of the repeats:
//
// 1. first paint: from binding the data to the end of the first full paint;
// 2. 200 Page Down keys, each painted;
// 3. 2,000 Down keys (focus moves), each painted;
// 4. Ctrl+End, painted;
// 5. memory: the growth of the resident set from before the window is made to
//    after its first paint, in the first run;
// and for ours alone: the first paint over 1,000 records (the goal is that
// the full count costs at most 1.1 times that), and the merge of 100,000
// record changes queued in one lock of the grid.
//
// The focused row reached is printed for both, so a fast figure cannot come
// from keys that did nothing.
//
//   qm_bench_grid [--records N] [--repeat R] [--profile]
//
// --profile runs only our first paint over N records, once, and prints it
// with the time spent binding and the memory: a short run to put under a
// heap or call profiler.
#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleFactory>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "grid/qcGrid.h"
#include "grid_bench_support.h"
#include "grid/qcGridCustomTableView.h"
#include "grid/qcGridTableController.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"
#include "tests/grid/grid_table_test_view.h"

namespace {

using namespace gridbench;

const int kWidth = 1000, kHeight = 700, kRowHeight = 20, kColumns = 6, kPages = 200, kDowns = 2000;

// The record values, the same for both sides: integer, text, double, date,
// Boolean, text.
Variant OurValue(int r, int c) {
  switch (c) {
    case 0: return Variant(r);
    case 1: return Variant("name " + std::to_string(r));
    case 2: return Variant(r * 0.25);
    case 3: return Variant::FromDate(45000.0 + r % 3650);
    case 4: return Variant(r % 3 == 0);
    default: return Variant("note " + std::to_string(r % 97));
  }
}

QVariant QtValue(int r, int c) {
  switch (c) {
    case 0: return r;
    case 1: return QString("name %1").arg(r);
    case 2: return r * 0.25;
    case 3: return QDate(1899, 12, 30).addDays(45000 + r % 3650);
    case 4: return r % 3 == 0;
    default: return QString("note %1").arg(r % 97);
  }
}

struct TFigures {
  double FirstPaint = 1e300, Pages = 1e300, Focus = 1e300, CtrlEnd = 1e300;
  double Binding = 0;  // of the first paint: until Bind returns
  long MemKB = 0;
  bool Kept = false;
  int FocusedRow = -1;
  void Keep(const TFigures& o) {
    FirstPaint = std::min(FirstPaint, o.FirstPaint);
    Pages = std::min(Pages, o.Pages);
    Focus = std::min(Focus, o.Focus);
    CtrlEnd = std::min(CtrlEnd, o.CtrlEnd);
    // Memory counts only in the first run: later runs reuse what the first freed.
    if (!Kept) MemKB = o.MemKB;
    Kept = true;
    FocusedRow = o.FocusedRow;
  }
};

// ---------------------------------------------------------------- ours

// The keys a table view adds to the table-like controller: Up and Down move
// the focus a record, Ctrl+End to the last record.
class TBenchController : public TqcCustomGridTableController {
public:
  using TqcCustomGridTableController::TqcCustomGridTableController;
  void DoKeyDown(Word& Key, TShiftState Shift) override {
    if (Key == VK_DOWN || Key == VK_UP) {
      MakeFocusedRecordVisible();
      if (Key == VK_DOWN)
        FocusNextRecord(false);
      else
        FocusPrevRecord(false);
      MakeFocusedRecordVisible();
      return;
    }
    if (Key == VK_END && (Shift & ssCtrl)) {
      FocusLastRecord(false);
      MakeFocusedRecordVisible();
      return;
    }
    TqcCustomGridTableController::DoKeyDown(Key, Shift);
  }
};

class TBenchView : public qcgridtest::TTableTestView {
public:
  using qcgridtest::TTableTestView::TTableTestView;
  TqcCustomGridControllerClass GetControllerClass() override { return qcViewHandlerClass<TBenchController>(); }
};

struct TOurs {
  std::unique_ptr<TForm> Form;
  TqcGrid* Grid = nullptr;
  TBenchView* View = nullptr;
  qcgridtest::TTableTestDataSource Source;
};

// A form of the measured size with a grid of one level showing a table view.
void MakeOurs(TOurs& o) {
  o.Form = std::make_unique<TForm>(nullptr);
  o.Form->SetBorderStyle(bsNone);
  o.Form->SetBounds(0, 0, kWidth, kHeight);
  o.Grid = new TqcGrid(o.Form.get());
  o.Grid->SetParent(o.Form.get());
  o.Grid->SetBounds(0, 0, kWidth, kHeight);
  TqcGridLevel* level = o.Grid->RootLevel()->Add();
  o.View = qcCreateGridView<TBenchView>(o.Form.get());
  o.View->RecordHeight = kRowHeight;
  level->SetGridView(o.View);
  o.Source.Generator = OurValue;
}

void OurKey(Word AKey, std::vector<Word> AModifiers = {}) {
  InputKeyStroke(AKey, std::move(AModifiers));
  ProcessPendingMessages();
}

TFigures RunOurs(int ARecords, bool AKeys) {
  TFigures f;
  long rss0 = RssKB();
  TOurs o;
  MakeOurs(o);
  o.Form->Show();
  ProcessPendingMessages();
  SetActiveWindow(o.Form->Handle());
  ProcessPendingMessages();
  o.Source.GeneratedCount = ARecords;

  double t0 = NowMs();
  o.View->Bind(&o.Source, kColumns);
  f.Binding = NowMs() - t0;
  ProcessPendingMessages();
  f.FirstPaint = NowMs() - t0;
  f.MemKB = RssKB() - rss0;
  if (!AKeys) {
    o.View->DataController()->SetCustomDataSource(nullptr);
    return f;
  }
  o.View->Site()->SetFocus();
  ProcessPendingMessages();

  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) OurKey(VK_NEXT);
  f.Pages = NowMs() - t0;
  o.View->DataController()->ChangeFocusedRowIndex(0);
  ProcessPendingMessages();
  t0 = NowMs();
  for (int i = 0; i < kDowns; ++i) OurKey(VK_DOWN);
  f.Focus = NowMs() - t0;
  t0 = NowMs();
  OurKey(VK_END, {VK_CONTROL});
  f.CtrlEnd = NowMs() - t0;
  f.FocusedRow = o.View->DataController()->GetFocusedRowIndex();
  o.View->DataController()->SetCustomDataSource(nullptr);
  return f;
}

// 100,000 record changes of one view queued in one lock: the merge at the end.
double RunMerge(int ACount, int& ARan) {
  TOurs o;
  MakeOurs(o);
  o.Source.GeneratedCount = ACount;
  o.View->Bind(&o.Source, kColumns);
  o.Form->Show();
  ProcessPendingMessages();
  o.Grid->BeginUpdate();
  // Every other change names a record already named, so half of them merge away.
  for (int i = 0; i < ACount; ++i)
    o.Grid->AddChange(new TqcGridRecordChange(o.View, nullptr, i / 2, nullptr));
  ARan = o.Grid->QueuedChangeCount();
  double t0 = NowMs();
  o.Grid->EndUpdate();
  double ms = NowMs() - t0;
  ProcessPendingMessages();
  o.View->DataController()->SetCustomDataSource(nullptr);
  return ms;
}

// ---------------------------------------------------------------- Qt

class TQtModel : public QAbstractTableModel {
public:
  explicit TQtModel(int ARecords) : FRecords(ARecords) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FRecords; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    return QtValue(index.row(), index.column());
  }

private:
  int FRecords;
};

TFigures RunQt(int ARecords, const QFont& AFont) {
  TFigures f;
  long rss0 = RssKB();
  auto view = std::make_unique<QTableView>();
  SetUpQtTable(*view, AFont, kWidth, kHeight, kRowHeight);
  view->show();
  QApplication::processEvents();
  TQtModel model(ARecords);

  double t0 = NowMs();
  view->setModel(&model);
  view->viewport()->repaint();
  QApplication::processEvents();
  f.FirstPaint = NowMs() - t0;
  f.MemKB = RssKB() - rss0;
  view->setFocus();
  view->setCurrentIndex(model.index(0, 0));
  QApplication::processEvents();

  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) QtKey(*view, Qt::Key_PageDown);
  f.Pages = NowMs() - t0;
  view->setCurrentIndex(model.index(0, 0));
  QApplication::processEvents();
  t0 = NowMs();
  for (int i = 0; i < kDowns; ++i) QtKey(*view, Qt::Key_Down);
  f.Focus = NowMs() - t0;
  t0 = NowMs();
  QtKey(*view, Qt::Key_End, Qt::ControlModifier);
  f.CtrlEnd = NowMs() - t0;
  f.FocusedRow = view->currentIndex().row();
  return f;
}

void Report(const char* what, int count, double ours, double qt) {
  std::printf("%-36s %7d  ours %9.1f ms (%8.3f ms each)  Qt %9.1f ms (%8.3f ms each)  ratio %.2f\n", what, count, ours,
              ours / count, qt, qt / count, ours / qt);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int records = 100000, repeat = 3;
  bool profile = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--profile")) profile = true;
    else if (i + 1 < argc && !std::strcmp(argv[i], "--records")) records = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && !std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[++i]));
  }
  StartGridBench();
  TFigures small, ours, qt;
  const QFont font = GridFont();
  if (profile) {
    TFigures f = RunOurs(records, false);
    std::printf("profile: first paint over %d records %.1f ms (binding %.1f ms), memory %ld KB\n", records,
                f.FirstPaint, f.Binding, f.MemKB);
    return 0;
  }
  std::printf("grid benchmark: %d records, best of %d, offscreen %dx%d, rows %d px, font %s %d px, antialiasing off\n",
              records, repeat, kWidth, kHeight, kRowHeight, font.family().toStdString().c_str(), font.pixelSize());
  for (int r = 0; r < repeat; ++r) {
    small.Keep(RunOurs(1000, false));
    ours.Keep(RunOurs(records, true));
    qt.Keep(RunQt(records, font));
  }
  Report("first paint", 1, ours.FirstPaint, qt.FirstPaint);
  Report("page down, each painted", kPages, ours.Pages, qt.Pages);
  Report("focus down, each painted", kDowns, ours.Focus, qt.Focus);
  Report("ctrl+end, painted", 1, ours.CtrlEnd, qt.CtrlEnd);
  std::printf("%-36s          ours %9ld KB                       Qt %9ld KB\n", "memory after first paint", ours.MemKB,
              qt.MemKB);
  std::printf("first paint over 1,000 records: ours %.1f ms; %d records take %.2f times that (goal at most 1.10)\n",
              small.FirstPaint, records, ours.FirstPaint / small.FirstPaint);
  std::printf("focused row after the keys: ours %d, Qt %d (of %d)\n", ours.FocusedRow, qt.FocusedRow, records);
  double merge = 1e300;
  int queued = 0;
  for (int r = 0; r < repeat; ++r) merge = std::min(merge, RunMerge(100000, queued));
  std::printf("merge of 100,000 record changes queued in one lock: %.1f ms (%d were queued)\n", merge, queued);
  return 0;
}
