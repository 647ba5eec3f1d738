// The table view beside Qt's item views, in one run on the offscreen display.
//
// Both sides show a 1000x700 area over the same 100,000 generated records of
// ten columns: integer, double, date, Boolean (a check box on ours), and six
// texts of 8 to 24 characters with duplicates; one value in twenty is null.
// Ours is a grid with one table view over a custom data source; Qt's a
// QTableView (no vertical header, fixed row height) over a model of the same
// values behind a QSortFilterProxyModel. Measured, the best of the repeats:
//
// 1. first paint: from binding the data to the end of the first full paint;
// 2. Page Down pressed 1,000 times from the top: the mean per press, painted;
// 3. grouping by a column of 1,000 values, every group expanded and painted;
//    Qt: a QTreeView over a two-level model built from the proxy's rows
//    sorted by that column, expandAll, painted;
// 4. memory beyond what the data alone takes (ours: the data controller bound
//    without a view; Qt: the bare model), counted as the heap bytes in use
//    after binding and the page downs. Per record: the growth between runs
//    over 2N and N records, divided by N; fixed: what N records leave besides
//    N times that. Both are taken after the timed runs, so that neither side
//    pays the process's first-use costs (fonts, styles, the screen context)
//    in them. The growth of the first run divided by N, which mixes the
//    window's surfaces and those first-use costs into the records, is
//    printed beside them;
// 5. the filter drop-down of a column with a distinct text per record, from
//    the press on its filter button to the painted list; Qt: the same texts
//    sorted and de-duplicated into a QStringListModel shown in a popup
//    QListView;
// 6. a click on the header of a text column sorting the records by it, from
//    the press to the painted view; Qt: a click on the QTableView's header
//    section with sorting on.
//
// The focused row reached by the keys is printed for both, so a fast figure
// cannot come from keys that did nothing.
//
//   qm_bench_table-view [--records N] [--repeat R]
#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStringListModel>
#include <QSortFilterProxyModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTreeView>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/qcEditors.h"
#include "editors/qcListBox.h"
#include "grid/qcGrid.h"
#include "grid_bench_support.h"
#include "grid/qcGridFilterPopup.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableViewController.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

using namespace gridbench;

const int kWidth = 1000, kHeight = 700, kColumns = 10, kPages = 1000;
const int kGroupColumn = 4;  // the first text column: 1,000 distinct values

// ---------------------------------------------------------------- the values

// A text of 8 to 24 characters; texts repeat every `distinct` records.
std::string TextOf(int r, int c, int distinct) {
  int v = r % distinct;
  std::string s = "c" + std::to_string(c) + "-" + std::to_string(v);
  size_t length = 8 + size_t((v * 7 + c * 3) % 17);
  while (s.size() < length) s += char('a' + (v + int(s.size())) % 26);
  return s;
}

int DistinctOf(int c) { return c == kGroupColumn ? 1000 : 50 + c * 997; }

bool IsNull(int r, int c) { return (r * 31 + c * 7) % 20 == 0 && c != kGroupColumn; }

Variant OurValue(int r, int c) {
  if (IsNull(r, c)) return Variant::Null();
  switch (c) {
    case 0: return Variant(r);
    case 1: return Variant(r * 0.25);
    case 2: return Variant::FromDate(45000.0 + r % 3650);
    case 3: return Variant(r % 3 == 0);
    default: return Variant(TextOf(r, c, DistinctOf(c)));
  }
}

QVariant QtValue(int r, int c) {
  if (IsNull(r, c)) return QVariant();
  switch (c) {
    case 0: return r;
    case 1: return r * 0.25;
    case 2: return QDate(1899, 12, 30).addDays(45000 + r % 3650);
    case 3: return r % 3 == 0;
    default: return QString::fromStdString(TextOf(r, c, DistinctOf(c)));
  }
}

// The process's page faults so far: memory first touched costs time that
// instruction counts do not show, and the count holds on a busy machine.
long PageFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

struct TFigures {
  double FirstPaint = 1e300, PageDown = 1e300, Grouping = 1e300;
  double FirstPaintFaults = 1e300;
  double BytesPerRecord = 0;
  bool Kept = false;
  int FocusedRow = -1, GroupRows = 0;
  void Keep(const TFigures& o) {
    FirstPaint = std::min(FirstPaint, o.FirstPaint);
    FirstPaintFaults = std::min(FirstPaintFaults, o.FirstPaintFaults);
    PageDown = std::min(PageDown, o.PageDown);
    Grouping = std::min(Grouping, o.Grouping);
    // Memory counts only in the first run: later runs reuse what the first freed.
    if (!Kept) BytesPerRecord = o.BytesPerRecord;
    Kept = true;
    FocusedRow = o.FocusedRow;
    GroupRows = o.GroupRows;
  }
};

// ---------------------------------------------------------------- ours

class TBenchSource : public TqcCustomDataSource {
public:
  explicit TBenchSource(int ACount) : FCount(ACount) {}
  String ClassName() const override { return "TBenchSource"; }
  int GetRecordCount() override { return FCount; }
  Variant GetValue(TqcDataRecordHandle ARecord, TqcDataItemHandle AItem) override {
    return OurValue(int(ARecord), int(AItem));
  }

private:
  int FCount;
};

TqcValueTypeClass OurType(int c) {
  switch (c) {
    case 0: return qcValueType<TqcIntegerValueType>();
    case 1: return qcValueType<TqcFloatValueType>();
    case 2: return qcValueType<TqcDateTimeValueType>();
    case 3: return qcValueType<TqcBooleanValueType>();
    default: return qcValueType<TqcStringValueType>();
  }
}

void Pump() { ProcessPendingMessages(); }

void OurKey(Word AKey, std::vector<Word> AModifiers = {}) {
  InputKeyStroke(AKey, std::move(AModifiers));
  Pump();
}

// The data alone: a data controller with the same items over the same source.
long long OurDataBytes(int ARecords) {
  long long heap0 = HeapBytes();
  TBenchSource source(ARecords);
  auto dc = std::make_unique<TqcDataController>(nullptr);
  std::vector<std::unique_ptr<TObject>> items;
  dc->BeginUpdate();
  for (int c = 0; c < kColumns; ++c) {
    items.push_back(std::make_unique<TObject>());
    dc->AddItem(items.back().get());
    dc->SetItemValueTypeClass(c, OurType(c));
  }
  dc->SetCustomDataSource(&source);
  dc->EndUpdate();
  long long grown = HeapBytes() - heap0;
  dc->SetCustomDataSource(nullptr);
  return grown;
}

// A borderless form filled by a grid with one table view at the bench's size.
TqcGridTableView* NewGridView(TForm& AForm) {
  AForm.SetBorderStyle(bsNone);
  AForm.SetBounds(0, 0, kWidth, kHeight);
  auto* grid = new TqcGrid(&AForm);
  grid->SetParent(&AForm);
  grid->SetBounds(0, 0, kWidth, kHeight);
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TqcGridTableView>(&AForm);
  level->SetGridView(view);
  return view;
}

// With AMemoryOnly the run ends after the page downs and only BytesPerRecord
// counts: the bytes per record of the whole growth beyond the data.
TFigures RunOurs(int ARecords, long long ADataBytes, bool AMemoryOnly = false) {
  TFigures f;
  long long heap0 = HeapBytes();
  TForm form(nullptr);
  auto* view = NewGridView(form);
  for (int c = 0; c < kColumns; ++c) {
    TqcGridColumn* column = view->CreateColumn();
    column->SetCaption("Column " + std::to_string(c));
    column->DataBinding()->SetValueTypeClass(OurType(c));
    if (c == 3) column->SetPropertiesClassName("TqcCheckBoxProperties");
  }
  form.Show();
  Pump();
  SetActiveWindow(form.Handle());
  Pump();
  TBenchSource source(ARecords);

  long faults0 = PageFaults();
  double t0 = NowMs();
  view->DataController()->SetCustomDataSource(&source);
  Pump();
  f.FirstPaint = NowMs() - t0;
  f.FirstPaintFaults = double(PageFaults() - faults0);

  view->Site()->SetFocus();
  view->DataController()->ChangeFocusedRowIndex(0);
  Pump();
  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) OurKey(VK_NEXT);
  f.PageDown = (NowMs() - t0) / kPages;
  f.FocusedRow = view->DataController()->GetFocusedRowIndex();
  f.BytesPerRecord = double(HeapBytes() - heap0 - ADataBytes) / ARecords;
  if (AMemoryOnly) {
    view->DataController()->SetCustomDataSource(nullptr);
    return f;
  }

  OurKey(VK_HOME, {VK_CONTROL});
  t0 = NowMs();
  view->BeginUpdate();
  view->Columns(kGroupColumn)->SetGroupIndex(0);
  view->DataController()->Groups()->FullExpand();
  view->EndUpdate();
  Pump();
  f.Grouping = NowMs() - t0;
  f.GroupRows = view->DataController()->GetRowCount() - ARecords;
  view->DataController()->SetCustomDataSource(nullptr);
  return f;
}

// ---------------------------------------------------------------- Qt

class TQtModel : public QAbstractTableModel {
public:
  explicit TQtModel(int ARecords) : FRecords(ARecords) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FRecords; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.column() == 3 && role == Qt::CheckStateRole) {
      QVariant v = QtValue(index.row(), 3);
      return v.isNull() ? QVariant() : QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked);
    }
    if (role != Qt::DisplayRole || index.column() == 3) return QVariant();
    return QtValue(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return QString("Column %1").arg(section);
  }

private:
  int FRecords;
};

// Group rows over the proxy's rows sorted by the group column, each with its
// records as children: the two levels a grouped grid shows.
class TQtGroupModel : public QAbstractItemModel {
public:
  explicit TQtGroupModel(QSortFilterProxyModel* AProxy) : FProxy(AProxy) {
    AProxy->sort(kGroupColumn);
    int n = AProxy->rowCount();
    for (int r = 0; r < n; ++r) {
      QString v = AProxy->index(r, kGroupColumn).data().toString();
      if (FGroups.empty() || FGroups.back().Value != v) FGroups.push_back({v, r, 0});
      ++FGroups.back().Count;
    }
  }
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    if (!parent.isValid()) return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(parent.row() + 1));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    quintptr g = child.internalId();
    return g == 0 ? QModelIndex() : createIndex(int(g - 1), 0, quintptr(0));
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    if (!parent.isValid()) return int(FGroups.size());
    if (parent.internalId() != 0) return 0;
    return FGroups[size_t(parent.row())].Count;
  }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    quintptr g = index.internalId();
    if (g == 0) {
      if (role != Qt::DisplayRole || index.column() != 0) return QVariant();
      return "Column " + QString::number(kGroupColumn) + " : " + FGroups[size_t(index.row())].Value;
    }
    const TGroup& group = FGroups[size_t(g - 1)];
    return FProxy->index(group.First + index.row(), index.column()).data(role);
  }

private:
  struct TGroup {
    QString Value;
    int First, Count;
  };
  QSortFilterProxyModel* FProxy;
  std::vector<TGroup> FGroups;
};

TFigures RunQt(int ARecords, const QFont& AFont, int ARowHeight, bool AMemoryOnly = false) {
  TFigures f;
  long long heap0 = HeapBytes();
  // The models and the tree are left to the process's exit on purpose: a
  // QTreeView torn down after expandAll releases its persistent indexes one by
  // one, which takes minutes at this size and is no part of any figure.
  auto* model = new TQtModel(ARecords);
  long long dataBytes = HeapBytes() - heap0;  // the model generates its values: nothing kept
  auto* proxy = new QSortFilterProxyModel();
  auto view = std::make_unique<QTableView>();
  SetUpQtTable(*view, AFont, kWidth, kHeight, ARowHeight);
  view->show();
  QApplication::processEvents();

  long faults0 = PageFaults();
  double t0 = NowMs();
  proxy->setSourceModel(model);
  view->setModel(proxy);
  view->viewport()->repaint();
  QApplication::processEvents();
  f.FirstPaint = NowMs() - t0;
  f.FirstPaintFaults = double(PageFaults() - faults0);

  view->setFocus();
  view->setCurrentIndex(proxy->index(0, 0));
  QApplication::processEvents();
  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) QtKey(*view, Qt::Key_PageDown);
  f.PageDown = (NowMs() - t0) / kPages;
  f.FocusedRow = view->currentIndex().row();
  f.BytesPerRecord = double(HeapBytes() - heap0 - dataBytes) / ARecords;
  view.reset();
  if (AMemoryOnly) {
    // no tree was built over them: they go quickly
    delete proxy;
    delete model;
    return f;
  }

  t0 = NowMs();
  auto* groups = new TQtGroupModel(proxy);
  auto* tree = new QTreeView();
  tree->setFont(AFont);
  tree->setUniformRowHeights(true);
  tree->resize(kWidth, kHeight);
  tree->setModel(groups);
  tree->expandAll();
  tree->show();
  tree->viewport()->repaint();
  QApplication::processEvents();
  f.Grouping = NowMs() - t0;
  f.GroupRows = groups->rowCount();
  tree->hide();
  QApplication::processEvents();
  return f;
}

// ---------------------------------------------------------------- filter drop-down

// Opening the filter drop-down of a column of ARecords distinct texts (in a
// shuffled order), from the press on its filter button to the painted list;
// beside Qt building the same sorted, de-duplicated texts (and the four fixed
// entries) into a QStringListModel shown in a popup QListView of 15 rows.
struct TDropDownFigures {
  double Ours = 1e300, Qt = 1e300;
  int OurEntries = 0, QtEntries = 0;
};

std::string DistinctText(int r, int ARecords) {
  // every value once, in an order far from sorted
  long v = (long(r) * 7919) % ARecords;
  return "Value " + std::to_string(v * 13 % 1000) + "-" + std::to_string(v);
}

class TDistinctSource : public TqcCustomDataSource {
public:
  explicit TDistinctSource(int ACount) : FCount(ACount) {}
  String ClassName() const override { return "TDistinctSource"; }
  int GetRecordCount() override { return FCount; }
  Variant GetValue(TqcDataRecordHandle ARecord, TqcDataItemHandle) override {
    return Variant(DistinctText(int(ARecord), FCount));
  }

private:
  int FCount;
};

TDropDownFigures FilterDropDownFigures(int ARecords, const QFont& AFont) {
  TDropDownFigures f;
  TForm form(nullptr);
  auto* view = NewGridView(form);
  TqcGridColumn* column = view->CreateColumn();
  column->SetCaption("Value");
  column->SetWidth(200);
  column->DataBinding()->SetValueTypeClass(qcValueType<TqcStringValueType>());
  TDistinctSource source(ARecords);
  view->DataController()->SetCustomDataSource(&source);
  form.Show();
  Pump();
  SetActiveWindow(form.Handle());
  Pump();
  auto* controller = static_cast<TqcGridTableController*>(view->Controller());
  TqcGridColumnHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(column);
  TqcGridColumnHeaderAreaViewInfo* button = header->FindArea("TqcGridColumnHeaderFilterButtonViewInfo");
  TPoint p((button->Bounds.Left + button->Bounds.Right) / 2, (button->Bounds.Top + button->Bounds.Bottom) / 2);
  double t0 = NowMs();
  SendMessage(view->Site()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
  Pump();
  f.Ours = NowMs() - t0;
  SendMessage(view->Site()->Handle(), WM_LBUTTONUP, 0, PointToLParam(p));
  TqcGridFilterPopup* popup = qcGridFilterPopup(controller);
  f.OurEntries = popup->DroppedDown() ? popup->ListBox()->Items().Count() : -1;
  popup->CloseUp();
  Pump();
  view->DataController()->SetCustomDataSource(nullptr);

  t0 = NowMs();
  QStringList texts;
  texts.reserve(ARecords);
  for (int r = 0; r < ARecords; ++r) texts << QString::fromStdString(DistinctText(r, ARecords));
  texts.sort();
  texts.removeDuplicates();
  texts.prepend("(Custom...)");
  texts.prepend("(All)");
  QStringListModel model(texts);
  QListView list;
  list.setWindowFlags(Qt::Popup);
  list.setFont(AFont);
  list.setUniformItemSizes(true);
  list.setModel(&model);
  list.resize(200, 15 * list.fontMetrics().height() + 2);
  list.show();
  list.viewport()->repaint();
  QApplication::processEvents();
  f.Qt = NowMs() - t0;
  f.QtEntries = model.rowCount();
  list.hide();
  QApplication::processEvents();
  return f;
}

// ---------------------------------------------------------------- header click

// A click on the header of a text column (about 5,000 distinct values) that
// sorts the records by it, from the press to the painted view; beside a click
// on the QTableView's header section with sorting on (the proxy sorts).
const int kSortColumn = 5;

struct TClickFigures {
  double Ours = 1e300, Qt = 1e300;
  String OurFirst;
  QString QtFirst;
};

TClickFigures HeaderClickFigures(int ARecords, const QFont& AFont, int ARowHeight) {
  TClickFigures f;
  {
    TForm form(nullptr);
    auto* view = NewGridView(form);
    for (int c = 0; c < kColumns; ++c) {
      TqcGridColumn* column = view->CreateColumn();
      column->SetCaption("Column " + std::to_string(c));
      column->DataBinding()->SetValueTypeClass(OurType(c));
      if (c == 3) column->SetPropertiesClassName("TqcCheckBoxProperties");
    }
    TBenchSource source(ARecords);
    view->DataController()->SetCustomDataSource(&source);
    form.Show();
    Pump();
    SetActiveWindow(form.Handle());
    Pump();
    TqcGridColumnHeaderViewInfo* header = view->ViewInfo()->HeaderViewInfo()->ItemByColumn(view->Columns(kSortColumn));
    TPoint p(header->Bounds.Left + 10, (header->Bounds.Top + header->Bounds.Bottom) / 2);
    double t0 = NowMs();
    SendMessage(view->Site()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
    SendMessage(view->Site()->Handle(), WM_LBUTTONUP, 0, PointToLParam(p));
    Pump();
    f.Ours = NowMs() - t0;
    // the first value, past the blanks (each side places them at its own end)
    TqcCustomDataController* dc = view->DataController();
    for (int row = 0; row < dc->GetRowCount() && f.OurFirst.empty(); ++row)
      f.OurFirst = dc->GetRowDisplayText(dc->GetRowInfo(row), kSortColumn);
    view->DataController()->SetCustomDataSource(nullptr);
  }
  TQtModel model(ARecords);
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  QTableView table;
  SetUpQtTable(table, AFont, kWidth, kHeight, ARowHeight);
  table.setModel(&proxy);
  table.setSortingEnabled(true);
  // sorting switched on sorts by the indicator's column: start unsorted
  table.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  proxy.sort(-1);
  table.show();
  QApplication::processEvents();
  QHeaderView* h = table.horizontalHeader();
  QPoint at(h->sectionViewportPosition(kSortColumn) + 10, h->height() / 2);
  double t0 = NowMs();
  QMouseEvent press(QEvent::MouseButtonPress, at, h->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(h->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, h->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(h->viewport(), &release);
  table.viewport()->repaint();
  QApplication::processEvents();
  f.Qt = NowMs() - t0;
  for (int row = 0; row < proxy.rowCount() && f.QtFirst.isEmpty(); ++row)
    f.QtFirst = proxy.index(row, kSortColumn).data().toString();
  return f;
}

// Memory beyond the data split into a part per record and a fixed part, from
// runs over 2N and N records (2N first: a first-use cost left in the first run
// would raise the slope, not hide it).
struct TMemoryFigures {
  double PerRecord = 0, FixedKB = 0;
};

template <class TRun>
TMemoryFigures MemoryOf(int ARecords, TRun ARun) {
  double twice = ARun(2 * ARecords) * 2 * ARecords;
  double once = ARun(ARecords) * ARecords;
  TMemoryFigures m;
  m.PerRecord = (twice - once) / ARecords;
  m.FixedKB = (once - m.PerRecord * ARecords) / 1024;
  return m;
}

void Report(const char* what, const char* unit, double ours, double qt) {
  std::printf("%-44s ours %10.3f %s   Qt %10.3f %s   ratio %.2f\n", what, ours, unit, qt, unit, ours / qt);
}

}  // namespace

int main(int argc, char** argv) {
  const TBenchArgs args = ReadBenchArgs(argc, argv, "--records", 100000);
  const int records = args.Count, repeat = args.Repeat;
  StartGridBench();
  qcInitializeEditors();

  int rowHeight = 20;
  const QFont font = GridFont();
  std::printf("table view benchmark: %d records, %d columns, best of %d, offscreen %dx%d, font %s %d px\n", records,
              kColumns, repeat, kWidth, kHeight, font.family().toStdString().c_str(), font.pixelSize());
  // A figure printed is never lost to a run stopped later (output to a pipe is
  // otherwise held back until the exit).
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  long long dataBytes = OurDataBytes(records);
  TFigures ours, qt;
  for (int r = 0; r < repeat; ++r) {
    ours.Keep(RunOurs(records, dataBytes));
    qt.Keep(RunQt(records, font, rowHeight));
  }
  Report("first paint", "ms", ours.FirstPaint, qt.FirstPaint);
  Report("  its page faults (fewest of the runs)", "  ", ours.FirstPaintFaults, qt.FirstPaintFaults);
  Report("page down, mean per press, painted", "ms", ours.PageDown, qt.PageDown);
  Report("group by 1,000 values, expanded, painted", "ms", ours.Grouping, qt.Grouping);
  TMemoryFigures ourMemory = MemoryOf(records, [](int n) {
    return RunOurs(n, OurDataBytes(n), true).BytesPerRecord;
  });
  TMemoryFigures qtMemory = MemoryOf(records, [&](int n) {
    return RunQt(n, font, rowHeight, true).BytesPerRecord;
  });
  Report("memory per record beyond the data", "B ", ourMemory.PerRecord, qtMemory.PerRecord);
  Report("memory beyond the data, fixed part", "KB", ourMemory.FixedKB, qtMemory.FixedKB);
  Report("first run's growth beyond the data / records", "B ", ours.BytesPerRecord, qt.BytesPerRecord);
  std::printf("focused row after %d page downs: ours %d, Qt %d; group rows: ours %d, Qt %d\n", kPages,
              ours.FocusedRow, qt.FocusedRow, ours.GroupRows, qt.GroupRows);
  TDropDownFigures dropDown;
  for (int r = 0; r < repeat; ++r) {
    TDropDownFigures once = FilterDropDownFigures(records, font);
    dropDown.Ours = std::min(dropDown.Ours, once.Ours);
    dropDown.Qt = std::min(dropDown.Qt, once.Qt);
    dropDown.OurEntries = once.OurEntries;
    dropDown.QtEntries = once.QtEntries;
  }
  Report("filter drop-down, one value per record", "ms", dropDown.Ours, dropDown.Qt);
  std::printf("filter drop-down entries: ours %d, Qt %d (goal: ours within twice Qt's time)\n", dropDown.OurEntries,
              dropDown.QtEntries);
  TClickFigures click;
  for (int r = 0; r < repeat; ++r) {
    TClickFigures once = HeaderClickFigures(records, font, rowHeight);
    click.Ours = std::min(click.Ours, once.Ours);
    click.Qt = std::min(click.Qt, once.Qt);
    click.OurFirst = once.OurFirst;
    click.QtFirst = once.QtFirst;
  }
  Report("header click sorting by a text column", "ms", click.Ours, click.Qt);
  std::printf("first value after the sort, past the blanks: ours \"%s\", Qt \"%s\" (goal: ours no slower)\n", click.OurFirst.c_str(),
              click.QtFirst.toStdString().c_str());
  qcFinalizeEditors();
  return 0;
}
