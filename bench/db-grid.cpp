// The DB table view beside Qt's QTableView over a QSqlRelationalTableModel, in
// one run on the offscreen display, both over the same SQLite file.
//
// The file holds an orders table (integer key, VARCHAR(40) customer, CURRENCY
// amount, DATETIME, BOOLEAN, a category key) and 100 categories. Ours: a grid
// with a DB table view whose category column is a lookup field of the
// categories, once with all records loaded (full mode) and once with a
// window of them (grid mode); Qt's: the relational model showing the
// category's name through its relation. Measured, the best of the repeats:
//
// 1. open to first paint: from opening the database to the end of the first
//    full paint;
// 2. pages to the end: Page Down from the first record until the last one is
//    focused, each press painted (the total and the mean per press);
// 3. a sort by the text column, painted (ours in full mode; grid mode shows
//    the dataset's own order);
// 4. 1,000 single-row edits of the text column, each posted to the file;
// 5. memory per row: the resident set's growth from before opening to the
//    end of paging, per record (first run only);
// and, as the floor, SQLite's own read of every row of the orders table.
//
// The focused row after paging and the value read back after the edits are
// printed, so a fast figure cannot come from work that was not done.
//
//   qm_bench_db-grid [--records N] [--repeat R] [--only full|grid|qt] [--open-only]
//
// --only runs one side; --open-only (given last: the other flags are read in
// pairs) measures each side's open to first paint alone, the other figures
// showing "-". Under callgrind each measured part is dumped on its
// own (callgrind.out.PID.N, named by the part), e.g.
//   valgrind --tool=callgrind --instr-atstart=no qm_bench_db-grid --records 20000 --repeat 1 --only grid
// (each part switches instrumentation on and off; with --collect-atstart=no
// instead every part would count nothing). The floor is a part of its own:
// --only none measures it alone.
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QStyleFactory>
#include <QTableView>

#include <sqlite3.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QM_PART_START() \
  do {                    \
    CALLGRIND_ZERO_STATS; \
    CALLGRIND_START_INSTRUMENTATION; \
  } while (0)
#define QM_PART_END(name)            \
  do {                               \
    CALLGRIND_STOP_INSTRUMENTATION;  \
    CALLGRIND_DUMP_STATS_AT(name);   \
  } while (0)
#else
#define QM_PART_START() \
  do {                  \
  } while (0)
#define QM_PART_END(name) \
  do {                    \
  } while (0)
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "editors/qcEditors.h"
#include "grid/qcGrid.h"
#include "grid/qcGridDBTableView.h"
#include "grid_bench_support.h"
#include "platform/db/SQLiteDB.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

using namespace gridbench;

const int kWidth = 1000, kHeight = 700, kEdits = 1000, kCategories = 100;
enum { cId, cCustomer, cCategory, cAmount, cOrdered, cPaid, cColumns };

struct TFigures {
  double Open = 1e300, Paging = 1e300, PerPage = 1e300, Sort = 1e300, Edits = 1e300;
  double BytesPerRow = 1e300;  // "-" for a side that did not run
  bool Kept = false;
  int Pages = 0, LastRow = -1;
  std::string SortedFirst, Edited;
  void Keep(const TFigures& o) {
    Open = std::min(Open, o.Open);
    Paging = std::min(Paging, o.Paging);
    PerPage = std::min(PerPage, o.PerPage);
    Sort = std::min(Sort, o.Sort);
    Edits = std::min(Edits, o.Edits);
    // Memory counts only in the first run: later runs reuse what the first freed.
    if (!Kept) BytesPerRow = o.BytesPerRow;
    Kept = true;
    Pages = o.Pages;
    LastRow = o.LastRow;
    SortedFirst = o.SortedFirst;
    Edited = o.Edited;
  }
};

// ---------------------------------------------------------------- the file

void Check(int ACode, sqlite3* ADb) {
  if (ACode != SQLITE_OK && ACode != SQLITE_DONE && ACode != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(ADb));
    std::exit(1);
  }
}

void MakeFile(const std::string& AFile, int ARecords) {
  std::filesystem::remove(AFile);
  sqlite3* db = nullptr;
  Check(sqlite3_open(AFile.c_str(), &db), db);
  Check(sqlite3_exec(db,
                     "CREATE TABLE categories (id INTEGER PRIMARY KEY, name VARCHAR(40));"
                     "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer VARCHAR(40), category INTEGER,"
                     " amount CURRENCY, ordered DATETIME, paid BOOLEAN);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO categories VALUES (?, ?)", -1, &st, nullptr), db);
  for (int i = 1; i <= kCategories; ++i) {
    std::string name = "Category " + std::to_string(1000 + i).substr(1);
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(st), db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_prepare_v2(db, "INSERT INTO orders (customer, category, amount, ordered, paid) VALUES (?, ?, ?, ?, ?)",
                           -1, &st, nullptr),
        db);
  for (int r = 0; r < ARecords; ++r) {
    // Customers repeat every 9,973 records, far from sorted.
    long v = (long(r) * 7919) % 9973;
    std::string customer = "Customer " + std::to_string(v * 37 % 9973) + " " + std::string(size_t(r % 13), 'x');
    char when[32];
    std::snprintf(when, sizeof when, "2026-%02d-%02d %02d:%02d:00", 1 + r % 12, 1 + r % 28, r % 24, r % 60);
    sqlite3_bind_text(st, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, 1 + r % kCategories);
    sqlite3_bind_double(st, 3, double(r % 100000) / 100.0);
    sqlite3_bind_text(st, 4, when, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 5, r % 3 == 0);
    Check(sqlite3_step(st), db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

// SQLite alone: every row of the orders table stepped through, each column read.
double FloorMs(const std::string& AFile) {
  QM_PART_START();
  double t0 = NowMs();
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(AFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
  sqlite3_stmt* st = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT id, customer, category, amount, ordered, paid FROM orders", -1, &st, nullptr),
        db);
  long sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_int(st, 2);
    sum += long(sqlite3_column_double(st, 3)) + sqlite3_column_bytes(st, 4) + sqlite3_column_int(st, 5);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  double ms = NowMs() - t0;
  QM_PART_END("floor");
  if (sum == 42) std::printf(" ");  // keeps the reads
  return ms;
}

// ---------------------------------------------------------------- ours

void Pump() { ProcessPendingMessages(); }

void OurKey(Word AKey, std::vector<Word> AModifiers = {}) {
  InputKeyStroke(AKey, std::move(AModifiers));
  Pump();
}

bool OpenOnly = false;

TFigures RunOurs(const std::string& AFile, int ARecords, bool AGridMode) {
  TFigures f;
  long rss0 = RssKB();
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, kWidth, kHeight);
  auto* grid = new TqcGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(0, 0, kWidth, kHeight);
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* view = qcCreateGridView<TqcGridDBTableView>(&form);
  view->OptionsView()->SetGroupByBox(false);
  for (const char* name : {"id", "customer", "category_name", "amount", "ordered", "paid"}) {
    TqcGridDBColumn* column = view->CreateColumn();
    column->SetFieldName(name);
    column->SetWidth(150);
  }
  level->SetGridView(view);
  form.Show();
  Pump();
  SetActiveWindow(form.Handle());
  Pump();

  QM_PART_START();
  double t0 = NowMs();
  TSQLiteConnection conn;
  conn.SetDatabaseName(AFile);
  TSQLiteTable categories, orders;
  categories.SetConnection(&conn);
  categories.SetTableName("categories");
  orders.SetConnection(&conn);
  orders.SetTableName("orders");
  auto* lookup = new TStringField(&orders);
  lookup->SetFieldName("category_name");
  lookup->SetFieldKind(fkLookup);
  lookup->SetLookupDataSet(&categories);
  lookup->SetKeyFields("category");
  lookup->SetLookupKeyFields("id");
  lookup->SetLookupResultField("name");
  lookup->SetDataSet(&orders);
  TDataSource source;
  source.SetDataSet(&orders);
  TqcGridDBDataController* dc = view->DataController();
  dc->DataModeController()->SetGridMode(AGridMode);
  dc->SetDataSource(&source);
  categories.Open();
  orders.Open();
  Pump();
  f.Open = NowMs() - t0;
  QM_PART_END(AGridMode ? "grid-open" : "full-open");
  if (OpenOnly) {
    dc->SetDataSource(nullptr);
    return f;
  }

  view->Site()->SetFocus();
  Pump();
  QM_PART_START();
  t0 = NowMs();
  while (orders.RecNo() < ARecords && f.Pages < ARecords) {
    OurKey(VK_NEXT);
    ++f.Pages;
  }
  f.Paging = NowMs() - t0;
  QM_PART_END(AGridMode ? "grid-paging" : "full-paging");
  f.PerPage = f.Paging / std::max(f.Pages, 1);
  f.LastRow = orders.RecNo() - 1;
  f.BytesPerRow = double(RssKB() - rss0) * 1024.0 / ARecords;

  OurKey(VK_HOME, {VK_CONTROL});
  if (!AGridMode) {
    t0 = NowMs();
    view->Columns(cCustomer)->SetSortOrder(soAscending);
    Pump();
    f.Sort = NowMs() - t0;
    String first;
    view->ViewData()->GetRecordByIndex(0)->GetDisplayText(cCustomer, first);
    f.SortedFirst = first;
    view->Columns(cCustomer)->SetSortOrder(soNone);
    Pump();
  }

  // Edits the way the grid makes them: focus, edit, new value, post.
  OurKey(VK_HOME, {VK_CONTROL});
  QM_PART_START();
  t0 = NowMs();
  for (int i = 0; i < kEdits; ++i) {
    if (AGridMode)
      orders.SetRecNo(i + 1);
    else
      dc->ChangeFocusedRecordIndex(i);
    dc->Edit();
    dc->SetEditValue(cCustomer, Variant("Edited " + std::to_string(i)));
    dc->Post();
  }
  Pump();
  f.Edits = NowMs() - t0;
  QM_PART_END(AGridMode ? "grid-edits" : "full-edits");
  orders.SetRecNo(kEdits);
  f.Edited = orders.FieldByName("customer")->AsString();

  dc->SetDataSource(nullptr);
  return f;
}

// ---------------------------------------------------------------- Qt

TFigures RunQt(const std::string& AFile, int ARecords, const QFont& AFont, int ARowHeight) {
  TFigures f;
  long rss0 = RssKB();
  auto view = std::make_unique<QTableView>();
  SetUpQtTable(*view, AFont, kWidth, kHeight, ARowHeight);
  view->show();
  QApplication::processEvents();

  const QString connection = "db-grid";
  QM_PART_START();
  double t0 = NowMs();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(QString::fromStdString(AFile));
    if (!db.open()) {
      std::fprintf(stderr, "Qt: %s\n", db.lastError().text().toStdString().c_str());
      std::exit(1);
    }
  }
  auto model = std::make_unique<QSqlRelationalTableModel>(nullptr, QSqlDatabase::database(connection));
  model->setTable("orders");
  model->setEditStrategy(QSqlTableModel::OnFieldChange);
  model->setRelation(cCategory, QSqlRelation("categories", "id", "name"));
  model->select();
  view->setModel(model.get());
  for (int c = 0; c < cColumns; ++c) view->setColumnWidth(c, 150);
  view->viewport()->repaint();
  QApplication::processEvents();
  f.Open = NowMs() - t0;
  QM_PART_END("qt-open");
  if (OpenOnly) {
    view.reset();
    model.reset();
    QSqlDatabase::removeDatabase(connection);
    return f;
  }

  view->setFocus();
  view->setCurrentIndex(model->index(0, 0));
  QApplication::processEvents();
  QM_PART_START();
  t0 = NowMs();
  while (view->currentIndex().row() < ARecords - 1 && f.Pages < ARecords) {
    QtKey(*view, Qt::Key_PageDown);
    ++f.Pages;
  }
  f.Paging = NowMs() - t0;
  QM_PART_END("qt-paging");
  f.PerPage = f.Paging / std::max(f.Pages, 1);
  f.LastRow = view->currentIndex().row();
  f.BytesPerRow = double(RssKB() - rss0) * 1024.0 / ARecords;

  t0 = NowMs();
  model->sort(cCustomer, Qt::AscendingOrder);
  view->viewport()->repaint();
  QApplication::processEvents();
  f.Sort = NowMs() - t0;
  f.SortedFirst = model->index(0, cCustomer).data().toString().toStdString();
  model->setSort(-1, Qt::AscendingOrder);
  model->select();

  QM_PART_START();
  t0 = NowMs();
  for (int i = 0; i < kEdits; ++i) {
    // Each post selects the table again, fetching its first rows only.
    while (i >= model->rowCount() && model->canFetchMore()) model->fetchMore();
    if (!model->setData(model->index(i, cCustomer), QString("Edited %1").arg(i)))
      std::fprintf(stderr, "Qt: edit %d not posted: %s\n", i, model->lastError().text().toStdString().c_str());
  }
  view->viewport()->repaint();
  QApplication::processEvents();
  f.Edits = NowMs() - t0;
  QM_PART_END("qt-edits");
  {
    // The relational model's rows need not come in key order (its select joins
    // the categories): the last edited row's own key is read back.
    const int editedId = model->record(kEdits - 1).value("id").toInt();
    QSqlQuery q(QSqlDatabase::database(connection));
    q.exec(QString("SELECT customer FROM orders WHERE id = %1").arg(editedId));
    if (q.next()) f.Edited = q.value(0).toString().toStdString();
  }

  view.reset();
  model.reset();
  QSqlDatabase::removeDatabase(connection);
  return f;
}

// ---------------------------------------------------------------- report

void Line(const char* what, const char* unit, double full, double gridMode, double qt) {
  auto cell = [](double v) {
    char s[32];
    if (v >= 1e299)
      std::snprintf(s, sizeof s, "%10s", "-");
    else
      std::snprintf(s, sizeof s, "%10.2f", v);
    return std::string(s);
  };
  std::printf("%-36s full %s   grid mode %s   Qt %s %s\n", what, cell(full).c_str(), cell(gridMode).c_str(),
              cell(qt).c_str(), unit);
}

}  // namespace

int main(int argc, char** argv) {
  const TBenchArgs args = ReadBenchArgs(argc, argv, "--records", 100000, kEdits);
  const int records = args.Count, repeat = args.Repeat;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--open-only")) OpenOnly = true;
  auto runs = [&](const char* ASide) { return only.empty() || only == ASide; };
  StartGridBench();
  qcInitializeEditors();

  int rowHeight = 20;
  const QFont font = GridFont();
  std::string folder = (std::filesystem::temp_directory_path() / ("qm-bench-db-grid-" + std::to_string(getpid())))
                           .string();
  std::filesystem::create_directories(folder);
  std::string file = folder + "/orders.db";
  std::printf("DB grid benchmark: %d records, best of %d, offscreen %dx%d, %s\n", records, repeat, kWidth, kHeight,
              file.c_str());
  double floor = 1e300;
  TFigures full, gridMode, qt;
  for (int r = 0; r < repeat; ++r) {
    // Each side edits the file: each run starts from the same new one.
    MakeFile(file, records);
    floor = std::min(floor, FloorMs(file));
    if (runs("full")) full.Keep(RunOurs(file, records, false));
    MakeFile(file, records);
    if (runs("grid")) gridMode.Keep(RunOurs(file, records, true));
    MakeFile(file, records);
    if (runs("qt")) qt.Keep(RunQt(file, records, font, rowHeight));
  }
  std::printf("%-36s %10.2f ms\n", "floor: SQLite reads every row", floor);
  Line("open to first paint", "ms", full.Open, gridMode.Open, qt.Open);
  Line("pages to the end, total", "ms", full.Paging, gridMode.Paging, qt.Paging);
  Line("pages to the end, per press", "ms", full.PerPage, gridMode.PerPage, qt.PerPage);
  Line("sort by the text column", "ms", full.Sort, gridMode.Sort, qt.Sort);
  Line("1,000 single-row edits posted", "ms", full.Edits, gridMode.Edits, qt.Edits);
  Line("memory per row", "B", full.BytesPerRow, gridMode.BytesPerRow, qt.BytesPerRow);
  std::printf("presses to the end: full %d, grid mode %d, Qt %d; last row: %d, %d, %d\n", full.Pages, gridMode.Pages,
              qt.Pages, full.LastRow, gridMode.LastRow, qt.LastRow);
  std::printf("first after the sort: full \"%s\", Qt \"%s\"; record %d after the edits: \"%s\", \"%s\", \"%s\"\n",
              full.SortedFirst.c_str(), qt.SortedFirst.c_str(), kEdits, full.Edited.c_str(), gridMode.Edited.c_str(),
              qt.Edited.c_str());
  // A side that did not run leaves its goals unjudged ("-").
  auto beside = [&](double ours, double theirs) {
    return !gridMode.Kept || !qt.Kept ? "-" : ours <= theirs ? "met" : "missed";
  };
  char ratio[32] = "-";
  if (full.Kept) std::snprintf(ratio, sizeof ratio, "%.1fx", full.Open / floor);
  std::printf("goals: grid-mode open, paging and posts no slower than Qt's (%s, %s, %s); full-mode open within 2x "
              "the floor (%s)\n",
              beside(gridMode.Open, qt.Open), beside(gridMode.PerPage, qt.PerPage), beside(gridMode.Edits, qt.Edits),
              ratio);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  qcFinalizeEditors();
  return 0;
}
