// The client program's start and its site list, beside a Qt Widgets program of
// the same shape (QMainWindow, QMenuBar, QToolBar, QStatusBar, a QTableView over
// the same rows and a QMenu of the online sites rebuilt with them):
//   - process start to the main window's first paint (offscreen), each program
//     in fresh child processes, several paired rounds (the order turned round
//     each time), medians, and the median of the rounds' ratios; beside it the
//     main thread's own processor time and waits;
//   - a site-list change of 5,000 sites: the grid reloaded and painted, the
//     tray's site menu rebuilt (the Qt program: its model reset, its menu
//     rebuilt, the window repainted); medians of several changes;
//   - the client only: 100,000 sites from a relay server (the tests' relay,
//     in this process, on a loopback address): from the site-list query
//     reaching the relay to the grid painted with the reply, and the part of
//     it the client's main thread spends once the reply is in (merging,
//     reloading the grid and the tray menu, painting; the JSON is read on the
//     relay connection's thread), in time and in processor time.
// The client runs through the same start-up function as its program, in a
// home of its own in a temporary folder. The Qt program runs from its own
// executable, qm_bench_client-start-qt (this file built with
// QM_BENCH_QT_ONLY and linked to Qt alone), when that is built beside this
// one: run from this executable it would also load the libraries the client
// needs (OpenSSL, SQLite, the JPEG codec), relocate the client's code and run
// its static initialisers, which a Qt program does not. Likewise the client
// runs from qm_bench_client-start-client (QM_BENCH_CLIENT_ONLY: the client's
// libraries without the bench's relay server and test CA, which link OpenSSL
// whether the client loads it at start or not). The first lines of the
// figures say which ran.
//
//   qm_bench_client-start [runs]           (QM_BENCH_PNG_DIR=DIR: the client's
//                                            window with 100,000 sites as a PNG)
//
// QM_BENCH_CHILD_PREFIX="/usr/bin/valgrind --tool=callgrind --dump-before=*FirstPaintReached*"
// runs every child under that command (words split at spaces): a profile of
// each program's start up to its first paint, and of the rest of its run.
// QM_BENCH_END_AT_FIRST_PAINT=1 ends each child at its first paint (for
// profilers that cannot cut a run, such as perf or strace; the figures after
// the first paint are then missing).
#include <QAbstractTableModel>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef QM_BENCH_QT_ONLY
#ifndef QM_BENCH_CLIENT_ONLY
#include "ClientHome.h"
#include "bench_child.h"
#include "GeneratedSites.h"
#include "RelayServer.h"
#include "TestCA.h"
#endif
#include "engine/uClient.h"
#include "engine/uClientSettings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "ui/ClientMainForm.h"
#include "ui/ClientProgram.h"
#endif

extern char** environ;

namespace {

constexpr int kChangeSites = 5000;
constexpr int kChanges = 7;
constexpr unsigned long kLongList = 100000;
const char* const kPassword = "bench";

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The calling thread's processor time: the client's own part of the long list
// apart from what other programs on a busy machine take from it.
[[maybe_unused]] int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

[[maybe_unused]] int64_t EnvNs(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoll(v) : 0;
}

// The threads the process has now (its /proc status).
int ThreadCount() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  int n = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "Threads: %d", &n) == 1) break;
  std::fclose(f);
  return n;
}

// Both programs report their first paint here; kept out of line so that a
// profiler can cut a run at this point. Beside the time: what the process as
// a whole (every thread) cost until then, in figures that a busy machine moves
// less than the wall time: page faults, processor time, context switches and
// threads (each program's own loading, relocations and static initialisers
// included, from process start).
// Standard output is flushed here, so a system-call trace of a child shows
// where its first paint falls (the write of this line).
// The client passes its window's size, which the Qt program is then given: it
// is printed here so that a child ended at its first paint still tells it (a
// Qt window of another size would paint another number of pixels).
// The main thread's user and system time and page faults as main() begins:
// the program's loading (the dynamic linker mapping and relocating the
// libraries and the executable) and every static initialiser, apart from its
// own start-up work.
struct TAtMain {
  int64_t User = 0, System = 0;
  int64_t Faults = 0;
};
TAtMain gAtMain;
void NoteMainEntry() {
  rusage m{};
  getrusage(RUSAGE_THREAD, &m);
  auto us = [](const timeval& v) { return int64_t(v.tv_sec) * 1000000 + v.tv_usec; };
  gAtMain = {us(m.ru_utime) * 1000, us(m.ru_stime) * 1000, m.ru_minflt + m.ru_majflt};
}

[[gnu::noinline]] void FirstPaintReached(int Width = 0, int Height = 0) {
  int64_t t = NowNs() - EnvNs("QM_BENCH_T0");
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto us = [](const timeval& v) { return int64_t(v.tv_sec) * 1000000 + v.tv_usec; };
  std::printf("first-paint %lld\n", static_cast<long long>(t));
  std::printf("first-paint-faults %ld\n", u.ru_minflt + u.ru_majflt);
  std::printf("first-paint-cpu %lld\n", static_cast<long long>(us(u.ru_utime) + us(u.ru_stime)) * 1000);
  std::printf("first-paint-switches %ld\n", u.ru_nvcsw + u.ru_nivcsw);
  std::printf("first-paint-threads %d\n", ThreadCount());
  // The main thread alone: its processor time, and how often it gave the
  // processor up to wait (for a thread, a lock, a file) or had it taken away.
  // Its time to the first paint less its processor time is time spent waiting
  // or ready but not running.
  rusage m{};
  getrusage(RUSAGE_THREAD, &m);
  std::printf("first-paint-main-cpu %lld\n", static_cast<long long>(us(m.ru_utime) + us(m.ru_stime)) * 1000);
  std::printf("first-paint-main-waits %ld\n", m.ru_nvcsw);
  std::printf("first-paint-main-preempted %ld\n", m.ru_nivcsw);
  // Where the main thread's time went: in the kernel (mapping, faults, files,
  // threads) or in the program's own instructions, and how much of each before
  // main() began; and the heap in use then, small blocks and mapped ones.
  std::printf("first-paint-main-user %lld\n", static_cast<long long>(us(m.ru_utime)) * 1000);
  std::printf("first-paint-main-system %lld\n", static_cast<long long>(us(m.ru_stime)) * 1000);
  std::printf("first-paint-main-faults %ld\n", m.ru_minflt + m.ru_majflt);
  std::printf("at-main-user %lld\n", static_cast<long long>(gAtMain.User));
  std::printf("at-main-system %lld\n", static_cast<long long>(gAtMain.System));
  std::printf("at-main-faults %lld\n", static_cast<long long>(gAtMain.Faults));
  struct mallinfo2 heap = mallinfo2();
  std::printf("first-paint-heap %zu\n", heap.uordblks + heap.hblkhd);
  if (Width > 0) std::printf("size %d %d\n", Width, Height);
  std::fflush(stdout);
  // a profile of the start alone: the child ends here
  if (std::getenv("QM_BENCH_END_AT_FIRST_PAINT")) std::_Exit(0);
}

[[maybe_unused]] std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

[[maybe_unused]] long long Median(std::vector<int64_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<long long>(v[v.size() / 2]);
}

[[maybe_unused]] double MedianMs(const std::vector<int64_t>& v) { return double(Median(v)) / 1e6; }

// One row of the site list, as both programs show it.
struct TRow {
  std::string Code, Name, Relay;
  bool Online;
  double Since;
};

// The rows of change number Round: the names differ from round to round.
std::vector<TRow> ChangeRows(int Round) {
  std::vector<TRow> rows;
  for (int i = 1; i <= kChangeSites; ++i) {
    // appended rather than prefixed: g++ 12 at -O3 takes a prefix added to
    // std::to_string for an overlapping copy (a false -Wrestrict)
    std::string code = "S", name = "Site ";
    code += std::to_string(100000 + i);
    name += std::to_string(i);
    name += Round % 2 ? " north" : " south";
    rows.push_back({code, name, "relay.example", i % 3 != 0, 45000.0 + i / 100.0});
  }
  return rows;
}

#ifndef QM_BENCH_QT_ONLY
// ------------------------------------------------------------- the client

// What the client's child does, one step per idle time of its message loop
// (the loop is idle only once every window is painted).
class TClientSteps {
public:
  void Idle(bool& Done) {
    Done = false;  // keep the loop turning: the steps are not waiting for input
    switch (FStep) {
      case 0: FirstPaint(); break;
      case 1: Changed(); break;
      case 2: WaitForLongList(); break;
      default: break;
    }
  }

private:
  void FirstPaint() {
    TRect r = Frm_ClientMain->ClientRect();
    FirstPaintReached(r.Right - r.Left, r.Bottom - r.Top);
    FStep = 1;
    StartChange();
  }

  // The engine's list replaced as a merge does, then the notification.
  void StartChange() {
    std::vector<TRow> rows = ChangeRows(FRound);
    TSiteServerList list;
    for (const TRow& row : rows) {
      TSiteServer* s = list.Add();
      s->SiteCode = row.Code;
      s->SiteName = row.Name;
      s->Online = row.Online;
      s->OnlineSince = row.Since;
    }
    FStart = NowNs();
    MergeSiteLists(*Frm_ClientMain->Client()->Sites, {{nullptr, rows[0].Relay, &list}});
    Frm_ClientMain->SiteServersChanged();
  }

  void Changed() {
    std::printf("site-change %lld\n", static_cast<long long>(NowNs() - FStart));
    if (++FRound < kChanges) {
      StartChange();
      return;
    }
    // The long list: the relay of the parent becomes the relay list, and the
    // engine is made again with it.
    FStep = 2;
    ClientSettings()->SetRelayServers(std::getenv("QM_BENCH_RELAY"));
    Frm_ClientMain->NewPassphraseReceived(EnvText("QM_BENCH_KEY_PASSPHRASE"));
  }

  void WaitForLongList() {
    TQM1Client* client = Frm_ClientMain->Client();
    if (!client || client->Sites->Count() < int(kLongList)) {
      // The engine hands the reply to this thread between two idle times: the
      // last idle before the list arrived is where the client's own work began.
      FLastIdle = NowNs();
      FLastIdleCpu = ThreadCpuNs();
      // a bench that ended (or was killed) takes its relay with it: the list
      // never comes, and a child left waiting would spin on for ever
      if (::getppid() == 1) {
        ClientSettings()->SetRelayServers("");
        ::kill(::getpid(), SIGTERM);
        FStep = 3;
        return;
      }
      ::usleep(500);
      return;
    }
    std::printf("long-list-painted %lld %d\n", static_cast<long long>(NowNs()), client->Sites->Count());
    std::printf("long-list-work %lld\n", static_cast<long long>(NowNs() - FLastIdle));
    std::printf("long-list-cpu %lld\n", static_cast<long long>(ThreadCpuNs() - FLastIdleCpu));
    if (const char* dir = std::getenv("QM_BENCH_PNG_DIR"))
      Frm_ClientMain->SaveToPng(String(dir) + "/client-start-100000-sites.png");
    std::fflush(stdout);
    FStep = 3;
    // The settings are saved in the home the next child starts from: the
    // relay list goes back to the machine's default, or every later round
    // would start with the bench's relay and connect to it during its start.
    ClientSettings()->SetRelayServers("");
    // the program's own way out: the end of the session
    ::kill(::getpid(), SIGTERM);
  }

  int FStep = 0;
  int FRound = 0;
  int64_t FStart = 0;
  int64_t FLastIdle = 0;
  int64_t FLastIdleCpu = 0;
};

int RunClient() {
  static TClientSteps steps;
  TClientProgramOptions options;
  options.BeforeLoop = [] {
    // The key's pass phrase as the prompt would give it: the engine is made at
    // once (with no relay yet), so the first show asks nothing. The parent
    // derives it: the program does that after its first paint, once the user
    // typed the password, so it is no part of the start measured here.
    Frm_ClientMain->NewPassphraseReceived(EnvText("QM_BENCH_KEY_PASSPHRASE"));
    TIdleEvent previous = Application()->OnIdle;
    Application()->OnIdle = [previous](TObject* Sender, bool& Done) {
      if (previous) previous(Sender, Done);
      steps.Idle(Done);
    };
  };
  int code = RunClientProgram(options);
  std::fflush(stdout);
  return code;
}

#endif

#ifndef QM_BENCH_CLIENT_ONLY
// ------------------------------------------------------------- the Qt program

class TSiteModel : public QAbstractTableModel {
public:
  std::vector<TRow> Rows;
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Rows.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return QVariant();
    const TRow& r = Rows[size_t(index.row())];
    switch (index.column()) {
      case 0: return QString::fromStdString(r.Code);
      case 1: return QString::fromStdString(r.Name);
      case 2: return r.Online ? QStringLiteral("Yes") : QStringLiteral("No");
      case 3: return QString::number(r.Since, 'f', 4);
      default: return QString::fromStdString(r.Relay);
    }
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    static const char* const names[] = {"Code", "Name", "Online", "Online since", "Relay"};
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return QString::fromLatin1(names[section]);
    return QAbstractTableModel::headerData(section, o, role);
  }
  void Reset(std::vector<TRow> rows) {
    beginResetModel();
    Rows = std::move(rows);
    endResetModel();
  }
};

class TPaintWatch : public QObject {
public:
  bool Painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) Painted = true;
    return QObject::eventFilter(o, e);
  }
};

void RebuildMenu(QMenu& menu, const std::vector<TRow>& rows) {
  menu.clear();
  for (const TRow& r : rows)
    if (r.Online) menu.addAction(QString::fromStdString(r.Code + " - " + r.Name));
}

int RunQt(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Quillmere Remote Client");
  QStyle* style = app.style();
  for (const char* title : {"&File", "&Connection", "&Tools", "&Help"}) {
    QMenu* m = window.menuBar()->addMenu(title);
    for (int i = 0; i < 4; ++i) m->addAction(QString("Item %1").arg(i));
  }
  QToolBar* tools = window.addToolBar("Tools");
  tools->addAction(style->standardIcon(QStyle::SP_DialogApplyButton), "Connect");
  tools->addAction(style->standardIcon(QStyle::SP_DialogCancelButton), "Disconnect");
  tools->addAction(style->standardIcon(QStyle::SP_BrowserReload), "Refresh");
  tools->addAction(style->standardIcon(QStyle::SP_ComputerIcon), "View server");
  window.statusBar()->showMessage("RelayServers 1/1");
  TSiteModel model;
  QTableView view;
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  window.setCentralWidget(&view);
  QMenu trayMenu;
  TPaintWatch watch;
  view.viewport()->installEventFilter(&watch);
  int width = 0, height = 0;
  if (const char* size = std::getenv("QM_BENCH_SIZE")) std::sscanf(size, "%d %d", &width, &height);
  window.resize(width > 0 ? width : 640, height > 0 ? height : 400);
  window.show();
  while (!watch.Painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  FirstPaintReached();
  for (int round = 0; round < kChanges; ++round) {
    std::vector<TRow> rows = ChangeRows(round);
    int64_t start = NowNs();
    model.Reset(rows);
    RebuildMenu(trayMenu, model.Rows);
    window.repaint();
    std::printf("site-change %lld\n", static_cast<long long>(NowNs() - start));
  }
  std::fflush(stdout);
  return 0;
}

#endif

#if !defined(QM_BENCH_QT_ONLY) && !defined(QM_BENCH_CLIENT_ONLY)
// ------------------------------------------------------------- the parent

struct TChildResult {
  std::map<std::string, std::vector<std::string>> Lines;  // first word -> the rest of each such line
  int Status = -1;
};

// The program a child of that kind runs: each side is an executable of its
// own when it was built beside this one (see the top).
std::string ChildProgram(const char* self, const char* kind) {
  std::string own = std::string(self) + "-" + kind;
  return ::access(own.c_str(), X_OK) == 0 ? own : std::string(self);
}

TChildResult RunChild(const char* self, const char* kind, const std::vector<std::string>& env) {
  TChildResult result;
  std::vector<std::string> vars = env;
  for (char** e = environ; *e; ++e) vars.push_back(*e);
  // the start time, taken just before the spawn
  vars.push_back("QM_BENCH_T0=" + std::to_string(NowNs()));
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> words;
  if (const char* prefix = std::getenv("QM_BENCH_CHILD_PREFIX")) {
    std::istringstream in(prefix);
    for (std::string w; in >> w;) words.push_back(w);
  }
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  const std::string program = ChildProgram(self, kind);
  for (const char* a : {program.c_str(), "--child", kind}) args.push_back(a);
  benchchild::TRun run = benchchild::Run(args[0], args, envp.data());
  if (!run.Started) return result;
  result.Status = run.Status;
  std::istringstream lines(run.Out);
  std::string line;
  while (std::getline(lines, line)) {
    size_t sp = line.find(' ');
    if (sp != std::string::npos) result.Lines[line.substr(0, sp)].push_back(line.substr(sp + 1));
  }
  return result;
}

std::vector<int64_t> Numbers(const TChildResult& r, const std::string& key) {
  std::vector<int64_t> v;
  auto it = r.Lines.find(key);
  if (it != r.Lines.end())
    for (const std::string& s : it->second) v.push_back(std::atoll(s.c_str()));
  return v;
}

int RunParent(const char* self, int runs) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("qm-bench-client-start-" + std::to_string(getpid()));
  fs::create_directories(root);
  int code = 0;
  {
    qmtest::TTestCA ca((root / "pki").string());
    qmtest::TClientHome home((root / "home").string());
    home.InstallClient(ca, kPassword);
    std::vector<std::string> env;
    for (const auto& [name, value] : home.Environment()) env.push_back(name + "=" + value);
    qmtest::TTestRelayServer relay("", ca);
    relay.Configure([](qmtest::TRelayScript& s) { s.SiteList = qmtest::GeneratedSiteList(kLongList); });
    env.push_back("QM_BENCH_RELAY=" + relay.Address());
    env.push_back("QM_BENCH_KEY_PASSPHRASE=" + qmtest::ClientKeyPassphrase(kPassword));

    // What each program's children reported about their start.
    struct TStartFigures {
      std::vector<int64_t> Start, Cpu, Faults, Switches, Threads, MainCpu, MainWaits, MainPreempted;
      std::vector<int64_t> MainUser, MainSystem, MainFaults, AtMainUser, AtMainSystem, AtMainFaults, Heap;
      void Keep(const TChildResult& r) {
        auto keep = [&r](const char* key, std::vector<int64_t>& into) {
          for (int64_t v : Numbers(r, key)) into.push_back(v);
        };
        keep("first-paint", Start);
        keep("first-paint-cpu", Cpu);
        keep("first-paint-faults", Faults);
        keep("first-paint-switches", Switches);
        keep("first-paint-threads", Threads);
        keep("first-paint-main-cpu", MainCpu);
        keep("first-paint-main-waits", MainWaits);
        keep("first-paint-main-preempted", MainPreempted);
        keep("first-paint-main-user", MainUser);
        keep("first-paint-main-system", MainSystem);
        keep("first-paint-main-faults", MainFaults);
        keep("at-main-user", AtMainUser);
        keep("at-main-system", AtMainSystem);
        keep("at-main-faults", AtMainFaults);
        keep("first-paint-heap", Heap);
      }
    } ours, theirs;
    // Paired rounds, the order turned round each time: on a busy machine the
    // load drifts, and a program run always first (or always in a block of its
    // own) would meet other conditions than the other one. Each round's
    // ratio compares two starts that followed each other.
    std::vector<double> ratios;
    TChildResult last, qt;
    std::vector<std::string> qtEnv = env;
    bool sized = false;
    auto runClient = [&] {
      last = RunChild(self, "client", env);
      ours.Keep(last);
      if (!WIFEXITED(last.Status) || WEXITSTATUS(last.Status) != 0) {
        std::fprintf(stderr, "client-start: the client ended with status %d\n", last.Status);
        code = 1;
      }
      // the Qt window is given the client's size
      if (!sized && !last.Lines["size"].empty()) {
        qtEnv.push_back("QM_BENCH_SIZE=" + last.Lines["size"].front());
        sized = true;
      }
    };
    auto runQt = [&] {
      qt = RunChild(self, "qt", qtEnv);
      theirs.Keep(qt);
    };
    for (int i = 0; i < runs; ++i) {
      if (i % 2 == 0) {
        runClient();
        runQt();
      }
      else {
        runQt();
        runClient();
      }
      if (ours.Start.size() == size_t(i + 1) && theirs.Start.size() == size_t(i + 1) && theirs.Start.back() > 0)
        ratios.push_back(double(ours.Start.back()) / double(theirs.Start.back()));
    }
    std::vector<int64_t> ourChange = Numbers(last, "site-change");
    std::vector<int64_t> qtChange = Numbers(qt, "site-change");
    // the time a main thread was not running until the first paint
    auto offProcessor = [](const TStartFigures& f) {
      std::vector<int64_t> v;
      for (size_t i = 0; i < f.Start.size() && i < f.MainCpu.size(); ++i) v.push_back(f.Start[i] - f.MainCpu[i]);
      return v;
    };

    // The long list: from the query's arrival at the relay to the painted grid.
    double longMs = -1;
    int longCount = 0;
    if (!last.Lines["long-list-painted"].empty()) {
      int64_t painted = 0;
      std::sscanf(last.Lines["long-list-painted"].back().c_str(), "%lld %d", reinterpret_cast<long long*>(&painted),
                  &longCount);
      int64_t query = 0;
      for (const qmtest::TReceivedLine& l : relay.Lines())
        if (l.Line.rfind("QUERY-SITE-LIST", 0) == 0)
          query = std::chrono::duration_cast<std::chrono::nanoseconds>(l.Time.time_since_epoch()).count();
      if (query) longMs = double(painted - query) / 1e6;
    }

    std::printf("platform: %s; %d paired runs of each program (medians)\n", std::getenv("QT_QPA_PLATFORM"), runs);
    std::printf("the Qt program: %s\n", ChildProgram(self, "qt") == self
                                             ? "this executable (it also loads the client's libraries and code)"
                                             : "its own executable, linked to Qt alone");
    std::printf("the client: %s\n", ChildProgram(self, "client") == self
                                         ? "this executable (it also links the bench's relay server and test CA)"
                                         : "its own executable, the client's libraries alone");
    std::printf("%-52s %10s %10s\n", "", "client", "Qt");
    std::printf("%-52s %10.1f %10.1f ms\n", "process start to the main window's first paint", MedianMs(ours.Start),
                MedianMs(theirs.Start));
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      std::printf("%-52s %10.2f %10s     (rounds: %.2f to %.2f)\n", "  client / Qt, median of the rounds' ratios",
                  ratios[ratios.size() / 2], "", ratios.front(), ratios.back());
    }
    std::printf("%-52s %10.1f %10.1f ms\n", "  processor time until then, all threads", MedianMs(ours.Cpu),
                MedianMs(theirs.Cpu));
    std::printf("%-52s %10.1f %10.1f ms\n", "  the main thread's processor time", MedianMs(ours.MainCpu),
                MedianMs(theirs.MainCpu));
    std::printf("%-52s %10.1f %10.1f ms\n", "  the main thread waiting or not running", MedianMs(offProcessor(ours)),
                MedianMs(offProcessor(theirs)));
    std::printf("%-52s %10lld %10lld\n", "  the main thread's waits", Median(ours.MainWaits), Median(theirs.MainWaits));
    std::printf("%-52s %10lld %10lld\n", "  the main thread's preemptions", Median(ours.MainPreempted),
                Median(theirs.MainPreempted));
    std::printf("%-52s %10lld %10lld\n", "  page faults until then", Median(ours.Faults), Median(theirs.Faults));
    std::printf("%-52s %10lld %10lld\n", "  context switches until then", Median(ours.Switches),
                Median(theirs.Switches));
    std::printf("%-52s %10lld %10lld\n", "  threads at the first paint", Median(ours.Threads), Median(theirs.Threads));
    std::printf("%-52s %10.1f %10.1f ms\n", "site-list change of 5,000 sites: reload, menu, paint", MedianMs(ourChange),
                MedianMs(qtChange));
    if (longMs >= 0) {
      std::printf("%-52s %10.1f %10s ms  (%d sites in the grid)\n", "100,000 sites: relay's query to painted grid",
                  longMs, "-", longCount);
      std::printf("%-52s %10.1f %10s ms\n", "  of which the client's main thread: merge, reload, paint",
                  MedianMs(Numbers(last, "long-list-work")), "-");
      std::printf("%-52s %10.1f %10s ms\n", "  the same, its processor time", MedianMs(Numbers(last, "long-list-cpu")),
                  "-");
    }
    else {
      std::printf("100,000 sites: the grid never showed them\n");
      code = 1;
    }
    // The first paint's main thread once more, split: its time in its own
    // instructions and in the kernel, each before main() began (loading,
    // relocations, static initialisers) and after it; its page faults so; and
    // the heap in use at the first paint.
    if (!ours.MainUser.empty() && !theirs.MainUser.empty()) {
      std::printf("%-52s %10s %10s\n", "the main thread to the first paint, medians:", "client", "Qt");
      std::printf("%-52s %10.1f %10.1f ms\n", "  user time before main()", MedianMs(ours.AtMainUser),
                  MedianMs(theirs.AtMainUser));
      std::printf("%-52s %10.1f %10.1f ms\n", "  system time before main()", MedianMs(ours.AtMainSystem),
                  MedianMs(theirs.AtMainSystem));
      std::printf("%-52s %10.1f %10.1f ms\n", "  user time in all", MedianMs(ours.MainUser), MedianMs(theirs.MainUser));
      std::printf("%-52s %10.1f %10.1f ms\n", "  system time in all", MedianMs(ours.MainSystem),
                  MedianMs(theirs.MainSystem));
      std::printf("%-52s %10lld %10lld\n", "  page faults before main()", Median(ours.AtMainFaults),
                  Median(theirs.AtMainFaults));
      std::printf("%-52s %10lld %10lld\n", "  page faults in all", Median(ours.MainFaults), Median(theirs.MainFaults));
      std::printf("%-52s %10lld %10lld KB\n", "  heap in use at the first paint", Median(ours.Heap) / 1024,
                  Median(theirs.Heap) / 1024);
    }
  }
  fs::remove_all(root);
  return code;
}

#endif

}  // namespace

int main(int argc, char** argv) {
  NoteMainEntry();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef QM_BENCH_QT_ONLY
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "qt") == 0) return RunQt(argc, argv);
  std::fprintf(stderr, "%s: the Qt side of qm_bench_client-start, started by it\n", argv[0]);
  return 2;
#elif defined(QM_BENCH_CLIENT_ONLY)
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0 && std::strcmp(argv[2], "client") == 0) return RunClient();
  std::fprintf(stderr, "%s: the client side of qm_bench_client-start, started by it\n", argv[0]);
  return 2;
#else
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "client") == 0) return RunClient();
    return RunQt(argc, argv);
  }
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return RunParent(argv[0], runs);
#endif
}
