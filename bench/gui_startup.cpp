// Start-up cost of the window system: time from process start to a first
// window shown and painted, for a plain Qt window and for a form of our layer.
// Each kind runs in a fresh child process (offscreen unless QT_QPA_PLATFORM is
// set), several times; the medians are printed.
//
//   qm_bench_gui_startup [runs]
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_child.h"
#include "platform/gui/Forms.h"

extern char** environ;

namespace {

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class TPlain : public QRasterWindow {
public:
  bool painted = false;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), height()), QColor(212, 208, 200));
    painted = true;
  }
};

int RunPlain() {
  int argc = 1;
  char arg0[] = "bench";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);
  TPlain w;
  w.setFlags(Qt::FramelessWindowHint);
  w.setGeometry(100, 100, 320, 240);
  w.show();
  while (!w.isExposed() || !w.painted) {
    w.update();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  std::printf("%lld\n", static_cast<long long>(NowUs()));
  return 0;
}

class TBenchForm : public TForm {
public:
  using TForm::TForm;

protected:
  void Paint() override {
    Canvas().Brush().SetColor(clBtnFace);
    Canvas().FillRect(ClientRect());
  }
};

int RunForm() {
  Application()->Title = "bench";
  auto* f = new TBenchForm(Application());
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 320, 240);
  f->Show();
  ProcessPendingMessages();
  std::printf("%lld\n", static_cast<long long>(NowUs()));
  return 0;
}

// Starts this program for one kind; answers the microseconds from spawn to shown.
int64_t Measure(const char* self, const char* kind) {
  int64_t start = NowUs();
  benchchild::TRun run = benchchild::Run(self, {self, kind}, environ);
  if (!run.Started || run.Out.empty()) return -1;
  return std::atoll(run.Out.c_str()) - start;
}

double MedianMs(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc > 1 && std::strcmp(argv[1], "plain") == 0) return RunPlain();
  if (argc > 1 && std::strcmp(argv[1], "form") == 0) return RunForm();
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<int64_t> plain, form;
  for (int i = 0; i < runs; ++i) {
    plain.push_back(Measure(argv[0], "plain"));
    form.push_back(Measure(argv[0], "form"));
  }
  double p = MedianMs(plain), f = MedianMs(form);
  std::printf("platform: %s, runs: %d (medians, process start to first window painted)\n",
              std::getenv("QT_QPA_PLATFORM"), runs);
  std::printf("plain Qt window:         %8.2f ms\n", p);
  std::printf("form through the layer:  %8.2f ms\n", f);
  std::printf("layer cost:              %8.2f ms\n", f - p);
  return 0;
}
