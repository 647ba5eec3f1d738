// The history window's grid over 100,000 entries, beside Qt, in one run on the
// offscreen display.
//
// Ours is the client's history window itself: its table view reads the entries
// through the grid data source over published properties. Qt's is a QTableView
// of the same size over a QAbstractTableModel that reads the same objects (the
// same five columns, the time stamp as text), behind a QSortFilterProxyModel.
// Measured, the best of the repeats:
//
// 1. show and paint: the entries handed to the view, the window shown and painted;
// 2. sort by time stamp, descending, painted;
// 3. 100 Page Down presses from the top, painted after each (total);
// 4. a relay's reply of 10,000 new entries (JSON text) read, merged into the
//    list and painted (ours: the window's own AddHistory; Qt: the same reading
//    and merge, the model reset).
//
// The focused row after the keys and the entry count after the merge are
// printed for both, so that a fast figure cannot come from work not done.
//
//   qm_bench_rtti-grid [--entries N] [--repeat R]
#include <QAbstractTableModel>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStyleFactory>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "editors/qcEditors.h"
#include "engine/QM1DataObjects.h"
#include "grid/qcGrid.h"
#include "grid/qcGridTableView.h"
#include "grid/qcGridTableController.h"
#include "grid_bench_support.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"
#include "ui/ClientHistoryForm.h"

namespace {

using namespace gridbench;

const int kPages = 100;
const char* const kActions[] = {"Online", "Offline", "Connected", "Disconnect", "Connecting"};

// Entry number i as a relay sends it.
void AddEntry(std::string& Json, int I) {
  char item[400];
  std::snprintf(item, sizeof item,
                R"(%s{"HistoryID":%d,"Timestamp":"2024-%02d-%02dT%02d:%02d:%02dZ","Action":"%s","ClientCode":"C%05d",)"
                R"("ClientName":"Client %d","SiteCode":"S%06d","SiteName":"Site %d","RelayCode":"R%d"})",
                Json.size() > 1 ? "," : "", I, 1 + I % 12, 1 + I % 28, I % 24, I % 60, (I / 60) % 60,
                kActions[I % 5], I % 997, I % 997, (I * 7919) % 100003, I % 5000, I % 4);
  Json += item;
}

// Entries First to First + Count - 1 as one reply.
std::string Reply(int First, int Count) {
  std::string json = "[";
  for (int i = First; i < First + Count; ++i) AddEntry(json, i);
  return json + "]";
}

struct TFigures {
  double Show = 1e300, Sort = 1e300, Pages = 1e300, Merge = 1e300;
  int FocusedRow = -1, Entries = 0;
  void Keep(const TFigures& o) {
    Show = std::min(Show, o.Show);
    Sort = std::min(Sort, o.Sort);
    Pages = std::min(Pages, o.Pages);
    Merge = std::min(Merge, o.Merge);
    FocusedRow = o.FocusedRow;
    Entries = o.Entries;
  }
};

void Pump() { ProcessPendingMessages(); }

// ---------------------------------------------------------------- ours

TFigures RunOurs(const THistoryList& AEntries, const std::string& AReply) {
  TFigures f;
  TFrm_ClientHistory form(nullptr);
  form.SetBounds(0, 0, 528, 525);
  double t0 = NowMs();
  form.History()->Assign(&AEntries);
  form.DataSource()->DataChanged();
  form.Show();
  Pump();
  f.Show = NowMs() - t0;
  SetActiveWindow(form.Handle());
  Pump();

  TqcGridTableView* view = form.HistoryGridTableView1;
  t0 = NowMs();
  form.HistoryGridTableView1ColumnTimestamp->SetSortOrder(soDescending);
  Pump();
  f.Sort = NowMs() - t0;

  view->Site()->SetFocus();
  view->DataController()->ChangeFocusedRowIndex(0);
  Pump();
  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) {
    InputKeyStroke(VK_NEXT);
    Pump();
  }
  f.Pages = NowMs() - t0;
  f.FocusedRow = view->DataController()->GetFocusedRowIndex();

  t0 = NowMs();
  form.AddHistory(AReply);
  Pump();
  f.Merge = NowMs() - t0;
  f.Entries = view->DataController()->GetRowCount();
  form.Hide();
  Pump();
  return f;
}

// ---------------------------------------------------------------- Qt

// The history entries' objects as a table: time stamp, action, client, site, relay.
class THistoryModel : public QAbstractTableModel {
public:
  explicit THistoryModel(THistoryList* AList) : FList(AList) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : FList->Count();
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }
  QVariant data(const QModelIndex& index, int role) const override {
    const THistoryItem* e = FList->Items(index.row());
    // the proxy sorts by this role: the time stamp as its number, the rest as shown
    if (role == Qt::UserRole && index.column() == 0) return e->Timestamp;
    if (role != Qt::DisplayRole && role != Qt::UserRole) return QVariant();
    switch (index.column()) {
      case 0: return QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss", e->Timestamp));
      case 1: return QString::fromStdString(e->Action);
      case 2: return QString::fromStdString(e->ClientCode);
      case 3: return QString::fromStdString(e->SiteCode);
      default: return QString::fromStdString(e->RelayCode);
    }
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    static const char* const names[] = {"Timestamp", "Action", "Client", "Site", "Relay"};
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    return QString::fromLatin1(names[section]);
  }
  void Merge(const std::string& AReply) {
    beginResetModel();
    THistoryList reply;
    JsonTextToObject(&reply, AReply);
    FList->Merge(&reply);
    endResetModel();
  }

private:
  THistoryList* FList;
};

TFigures RunQt(const THistoryList& AEntries, const std::string& AReply, const QFont& AFont, int ARowHeight) {
  TFigures f;
  THistoryList list;
  THistoryModel model(&list);
  QSortFilterProxyModel proxy;
  QTableView view;
  SetUpQtTable(view, AFont, 528, 525, ARowHeight);
  view.setSortingEnabled(true);
  proxy.setSortRole(Qt::UserRole);
  proxy.setSourceModel(&model);

  double t0 = NowMs();
  list.Assign(&AEntries);
  view.setModel(&proxy);
  view.sortByColumn(0, Qt::AscendingOrder);
  view.show();
  view.viewport()->repaint();
  QApplication::processEvents();
  f.Show = NowMs() - t0;

  t0 = NowMs();
  view.sortByColumn(0, Qt::DescendingOrder);
  view.viewport()->repaint();
  QApplication::processEvents();
  f.Sort = NowMs() - t0;

  view.setFocus();
  view.setCurrentIndex(proxy.index(0, 0));
  QApplication::processEvents();
  t0 = NowMs();
  for (int i = 0; i < kPages; ++i) QtKey(view, Qt::Key_PageDown);
  f.Pages = NowMs() - t0;
  f.FocusedRow = view.currentIndex().row();

  t0 = NowMs();
  model.Merge(AReply);
  view.scrollToBottom();
  view.viewport()->repaint();
  QApplication::processEvents();
  f.Merge = NowMs() - t0;
  f.Entries = proxy.rowCount();
  return f;
}

void Report(const char* what, double ours, double qt) {
  std::printf("%-52s ours %9.1f ms   Qt %9.1f ms   ratio %.2f\n", what, ours, qt, ours / qt);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QM_LOG_DISABLED", "1", 0);
  const TBenchArgs args = ReadBenchArgs(argc, argv, "--entries", 100000);
  const int entries = args.Count, repeat = args.Repeat;
  StartGridBench();
  qcInitializeEditors();

  const int rowHeight = 20;
  const QFont font = GridFont();
  THistoryList all;
  JsonTextToObject(&all, Reply(1, entries));
  const std::string reply = Reply(entries + 1, 10000);
  std::printf("history grid benchmark: %d entries, a reply of 10,000 more, best of %d, offscreen 528x525\n", entries,
              repeat);
  TFigures ours, qt;
  for (int r = 0; r < repeat; ++r) {
    ours.Keep(RunOurs(all, reply));
    qt.Keep(RunQt(all, reply, font, rowHeight));
  }
  Report("show and paint", ours.Show, qt.Show);
  Report("sort by time stamp, descending, painted", ours.Sort, qt.Sort);
  Report("100 Page Down, painted after each (total)", ours.Pages, qt.Pages);
  Report("a reply of 10,000 entries read, merged, painted", ours.Merge, qt.Merge);
  std::printf("focused row after %d page downs: ours %d, Qt %d; entries after the merge: ours %d, Qt %d\n", kPages,
              ours.FocusedRow, qt.FocusedRow, ours.Entries, qt.Entries);
  qcFinalizeEditors();
  qcGridFinalize();
  return 0;
}
