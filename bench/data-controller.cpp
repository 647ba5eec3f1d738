// Data controller benchmark: a custom data source of N records (integer,
// double, date, a group key of 1,000 values, and a text of 8 to 24 characters
// with duplicates; 5% of every column Null) and the time of
//   load, sort by the text, sort by two keys, group with every group expanded,
//   a filter of two conditions joined by AND, footer Sum/Min/Max/Count/Average,
//   an incremental search of 3 characters that stops at its first match,
// each against the same operation in an in-memory SQLite table (when built
// with SQLite) and the sorts against a plain std::stable_sort of the raw keys.
//
//   qm_bench_data-controller [--records N] [--repeat R]
//
// Every figure is the best of R runs (default 3). Memory per record is the
// growth of the resident set while the controller takes the records, divided by N.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "controls/qcData.h"

#ifdef QM_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

long ResidentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

enum { cInt, cDouble, cDate, cGroup, cText, cCount };

// The table, column by column, with a null flag per value.
struct Table {
  int N = 0;
  std::vector<int32_t> Ints, Groups;
  std::vector<double> Doubles, Dates;
  std::vector<String> Texts;
  std::vector<uint8_t> Null[cCount];

  void Make(int n) {
    N = n;
    std::mt19937 rng(12345);
    Ints.resize(size_t(n));
    Groups.resize(size_t(n));
    Doubles.resize(size_t(n));
    Dates.resize(size_t(n));
    Texts.resize(size_t(n));
    for (auto& v : Null) v.assign(size_t(n), 0);
    // About n / 4 distinct texts, so that most occur several times.
    std::vector<String> pool(size_t(std::max(n / 4, 1)));
    for (auto& s : pool) {
      size_t len = 8 + rng() % 17;
      s.resize(len);
      for (char& c : s) c = char('a' + rng() % 26);
    }
    for (int i = 0; i < n; ++i) {
      Ints[size_t(i)] = int32_t(rng() % 2000000) - 1000000;
      Groups[size_t(i)] = int32_t(rng() % 1000);
      Doubles[size_t(i)] = double(rng() % 10000000) / 100.0;
      Dates[size_t(i)] = 40000.0 + double(rng() % 7300);
      Texts[size_t(i)] = pool[rng() % pool.size()];
      for (auto& v : Null) v[size_t(i)] = rng() % 20 == 0;
    }
  }
};

// The source gives raw data pointers for native comparison.
class BenchSource : public TqcCustomDataSource {
public:
  explicit BenchSource(Table& t) : T(t) {}
  Table& T;
  int GetRecordCount() override { return T.N; }
  Variant GetValue(TqcDataRecordHandle h, TqcDataItemHandle item) override {
    size_t r = size_t(h);
    if (T.Null[item][r]) return Variant::Null();
    switch (item) {
      case cInt: return Variant(int(T.Ints[r]));
      case cDouble: return Variant(T.Doubles[r]);
      case cDate: return Variant::FromDate(T.Dates[r]);
      case cGroup: return Variant(int(T.Groups[r]));
      default: return Variant(T.Texts[r]);
    }
  }
  String GetDisplayText(TqcDataRecordHandle h, TqcDataItemHandle item) override {
    size_t r = size_t(h);
    if (item == cText) return T.Null[item][r] ? String() : T.Texts[r];
    return TqcCustomDataSource::GetDisplayText(h, item);
  }
  bool IsNativeCompare() override { return true; }
  bool GetInfoForCompare(TqcDataRecordHandle h, TqcDataItemHandle item, const void*& p) override {
    size_t r = size_t(h);
    if (T.Null[item][r]) return false;
    switch (item) {
      case cInt: p = &T.Ints[r]; break;
      case cDouble: p = &T.Doubles[r]; break;
      case cDate: p = &T.Dates[r]; break;
      case cGroup: p = &T.Groups[r]; break;
      default: p = &T.Texts[r]; break;
    }
    return true;
  }
};

struct Item : TObject {};

class BenchController : public TqcDataController {
public:
  BenchController() {
    const TqcValueTypeClass types[cCount] = {qcValueType<TqcIntegerValueType>(), qcValueType<TqcFloatValueType>(),
                                             qcValueType<TqcDateTimeValueType>(), qcValueType<TqcIntegerValueType>(),
                                             qcValueType<TqcStringValueType>()};
    for (int i = 0; i < cCount; ++i) {
      Items.push_back(std::make_unique<Item>());
      AddItem(Items.back().get());
      SetItemValueTypeClass(i, types[i]);
    }
  }
  std::vector<std::unique_ptr<Item>> Items;
};

double Best(int repeat, const std::function<void()>& prepare, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    prepare();
    auto a = Clock::now();
    run();
    best = std::min(best, Ms(a, Clock::now()));
  }
  return best;
}

#ifdef QM_HAVE_SQLITE
struct Sql {
  sqlite3* Db = nullptr;
  Sql() {
    sqlite3_open(":memory:", &Db);
    Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  }
  ~Sql() { sqlite3_close(Db); }
  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
      sqlite3_free(err);
      std::exit(1);
    }
  }
  // Steps through every row of a query; answers the number of rows.
  long Query(const char* sql, const std::function<void(sqlite3_stmt*)>& bind = nullptr) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, sql, -1, &st, nullptr);
    if (bind) bind(st);
    long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rows;
  }
  void Load(const Table& t) {
    Exec("DROP TABLE IF EXISTS t; CREATE TABLE t(i INTEGER, d REAL, dt REAL, g INTEGER, s TEXT);");
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &st, nullptr);
    for (int r = 0; r < t.N; ++r) {
      size_t i = size_t(r);
      t.Null[cInt][i] ? sqlite3_bind_null(st, 1) : sqlite3_bind_int(st, 1, t.Ints[i]);
      t.Null[cDouble][i] ? sqlite3_bind_null(st, 2) : sqlite3_bind_double(st, 2, t.Doubles[i]);
      t.Null[cDate][i] ? sqlite3_bind_null(st, 3) : sqlite3_bind_double(st, 3, t.Dates[i]);
      t.Null[cGroup][i] ? sqlite3_bind_null(st, 4) : sqlite3_bind_int(st, 4, t.Groups[i]);
      t.Null[cText][i] ? sqlite3_bind_null(st, 5)
                       : sqlite3_bind_text(st, 5, t.Texts[i].data(), int(t.Texts[i].size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec("COMMIT");
  }
};
#endif

void Print(const char* what, double ours, double sqlite, double raw) {
  std::printf("%-34s %10.1f ms", what, ours);
  if (sqlite >= 0) std::printf("   sqlite %10.2f ms (%5.2fx)", sqlite, sqlite / std::max(ours, 1e-9));
  if (raw >= 0) std::printf("   raw sort %8.1f ms (%4.2fx of raw)", raw, ours / std::max(raw, 1e-9));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int n = 1000000, repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--records")) n = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  Table t;
  t.Make(n);
  std::printf("data controller benchmark: %d records, best of %d\n", n, repeat);

  BenchController dc;
  BenchSource src(t);
  long before = ResidentKb();
  double load = Best(
      repeat, [&] { dc.SetCustomDataSource(nullptr); }, [&] { dc.SetCustomDataSource(&src); });
  long after = ResidentKb();
  double sqlLoad = -1, sqlSort = -1, sqlSort2 = -1, sqlGroup = -1, sqlFilter = -1, sqlSummary = -1, sqlSearch = -1;

  // Raw floors: a stable sort of the same keys (null flag first).
  std::vector<int> idx(static_cast<size_t>(n));
  double rawText = Best(
      repeat, [&] { std::iota(idx.begin(), idx.end(), 0); },
      [&] {
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
          bool na = t.Null[cText][size_t(a)], nb = t.Null[cText][size_t(b)];
          if (na != nb) return na;
          return !na && t.Texts[size_t(a)] < t.Texts[size_t(b)];
        });
      });
  double rawTwo = Best(
      repeat, [&] { std::iota(idx.begin(), idx.end(), 0); },
      [&] {
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
          bool na = t.Null[cGroup][size_t(a)], nb = t.Null[cGroup][size_t(b)];
          if (na != nb) return na;
          if (!na && t.Groups[size_t(a)] != t.Groups[size_t(b)]) return t.Groups[size_t(a)] < t.Groups[size_t(b)];
          na = t.Null[cDouble][size_t(a)], nb = t.Null[cDouble][size_t(b)];
          if (na != nb) return na;
          return !na && t.Doubles[size_t(a)] < t.Doubles[size_t(b)];
        });
      });

  double sortText = Best(
      repeat, [&] { dc.ClearSorting(false); }, [&] { dc.ChangeSorting(cText, soAscending); });
  double sortTwo = Best(
      repeat, [&] { dc.ClearSorting(false); },
      [&] {
        dc.BeginUpdate();
        dc.ChangeSorting(cGroup, soAscending);
        dc.ChangeSorting(cDouble, soAscending);
        dc.EndUpdate();
      });
  double group = Best(
      repeat, [&] { dc.ClearSorting(false); },
      [&] {
        dc.BeginUpdate();
        dc.ChangeGrouping(cGroup, 0);
        dc.FullExpand();
        dc.EndUpdate();
      });
  int groupRows = dc.GetRowCount();
  dc.ClearSorting(false);
  TqcDataFilterCriteria* f = dc.Filter();
  f->BeginUpdate();
  f->AddItem(nullptr, dc.Items[cInt].get(), foGreaterEqual, Variant(0), "0");
  f->AddItem(nullptr, dc.Items[cDouble].get(), foLess, Variant(50000.0), "50000");
  f->EndUpdate();
  double filter = Best(
      repeat, [&] { f->SetActive(false); }, [&] { f->SetActive(true); });
  int filtered = dc.GetFilteredRecordCount();
  f->SetActive(false);

  for (TqcSummaryKind k : {skSum, skMin, skMax, skCount, skAverage}) {
    TqcDataSummaryItem* s = dc.Summary()->FooterSummaryItems()->Add();
    s->SetItemLink(dc.Items[cDouble].get());
    s->SetKind(k);
  }
  double summary = Best(repeat, [] {}, [&] { dc.Summary()->Recalculate(); });
  String sumText = dc.Summary()->GetFooterSummaryText(0);

  dc.ChangeSorting(cText, soAscending);
  String probe = t.Texts[size_t(n / 2)].substr(0, 3);
  bool found = false;
  double search = Best(
      repeat, [&] { dc.ChangeFocusedRowIndex(0); }, [&] { found = dc.Search()->Locate(cText, probe); });

#ifdef QM_HAVE_SQLITE
  {
    Sql sql;
    sqlLoad = Best(repeat, [] {}, [&] { sql.Load(t); });
    sqlSort = Best(repeat, [] {}, [&] { sql.Query("SELECT rowid FROM t ORDER BY s"); });
    sqlSort2 = Best(repeat, [] {}, [&] { sql.Query("SELECT rowid FROM t ORDER BY g, d"); });
    sqlGroup = Best(repeat, [] {}, [&] { sql.Query("SELECT rowid, g FROM t ORDER BY g"); });
    sqlFilter = Best(repeat, [] {}, [&] { sql.Query("SELECT rowid FROM t WHERE i >= 0 AND d < 50000.0"); });
    sqlSummary = Best(repeat, [] {}, [&] { sql.Query("SELECT sum(d), min(d), max(d), count(*), avg(d) FROM t"); });
    sql.Exec("CREATE INDEX t_s ON t(s)");
    String hi = probe;
    hi.back() = char(hi.back() + 1);
    sqlSearch = Best(repeat, [] {}, [&] {
      sql.Query("SELECT rowid FROM t WHERE s >= ?1 AND s < ?2 ORDER BY s LIMIT 1", [&](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 1, probe.data(), int(probe.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, hi.data(), int(hi.size()), SQLITE_STATIC);
      });
    });
  }
#endif

  Print("load", load, sqlLoad, -1);
  Print("sort by text", sortText, sqlSort, rawText);
  Print("sort by two keys", sortTwo, sqlSort2, rawTwo);
  Print("group (1,000 groups, all expanded)", group, sqlGroup, -1);
  Print("filter (two conditions, AND)", filter, sqlFilter, -1);
  Print("footer Sum/Min/Max/Count/Average", summary, sqlSummary, -1);
  Print("incremental search (3 characters)", search, sqlSearch, -1);
  std::printf("rows when grouped and expanded: %d; filtered records: %d; footer sum: %s; search \"%s\" %s\n", groupRows,
              filtered, sumText.c_str(), probe.c_str(), found ? "found" : "not found");
  std::printf("memory per record taken by the controller: %.1f bytes\n", double(after - before) * 1024.0 / n);
#ifndef QM_HAVE_SQLITE
  std::printf("(built without SQLite: no comparison figures)\n");
#endif
  return 0;
}
