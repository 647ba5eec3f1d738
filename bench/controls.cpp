// The control library's interactive bases beside their Qt counterparts, driven
// by the same mouse input in one run on the offscreen display:
//
// - thumb drag: a painted scroll bar's thumb pressed and moved up and down its
//   track, every step processed and repainted, beside a QScrollBar getting the
//   same presses and moves through its window;
// - hot tracking: the pointer moved across a form of 50 hot-tracking
//   containers, each with an edit inside, beside a window of 50 QLineEdits
//   (the moves go to the window, so Qt's enter, leave and hover run too);
// - popup: a custom popup holding a container with a list of 1,000 items
//   opened and closed, beside QComboBox::showPopup/hidePopup of 1,000 items.
//
// Each part also prints what shows the work was done (positions, paints, hot
// changes, popups shown), so a fast figure cannot come from skipped work.
//
//   qm_bench_controls [repeat-scale [part]]   (1 = 10,000 drag steps and moves, 100 popups;
//                                              part: drag, hover or popup alone, for profiling)
//   QM_BENCH_PNG_DIR=dir                      also saves our forms' pictures
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/qcContainer.h"
#include "controls/qcScrollBar.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, int count, double ours, double qt) {
  std::printf("%-40s %6d  ours %9.1f ms (%8.2f us each)  Qt %9.1f ms (%8.2f us each)  ratio %.2f\n", what, count,
              ours, 1000.0 * ours / count, qt, 1000.0 * qt / count, ours / qt);
}

void SavePicture(TForm& form, const char* name) {
  if (const char* dir = std::getenv("QM_BENCH_PNG_DIR")) SaveWindowImage(form.Handle(), String(dir) + "/" + name + ".png");
}

// Offsets of the pointer along the track: up and down in steps of 3 pixels.
int DragOffset(int i, int span) {
  int k = (i * 3) % (2 * span);
  return k < span ? k : 2 * span - k;
}

const int kBarLength = 600, kBarWidth = 17, kBarMax = 10000, kBarPage = 100;
const int kCols = 5, kRows = 10, kCellW = 160, kCellH = 30, kEditW = 150, kEditH = 22;
const int kItems = 1000;

// The pointer's path across the grid of edits: back and forth along the rows,
// moving down a row at each end, 7 pixels a step.
TPoint HoverPoint(int i) {
  const int width = kCols * kCellW, step = 7, perRow = width / step;
  int row = (i / perRow) % kRows, k = i % perRow;
  int x = (row % 2 == 0 ? k : perRow - 1 - k) * step + 3;
  return TPoint(x, row * kCellH + kCellH / 2);
}

// ---------------------------------------------------------------- our side

class TCountingScrollBar : public TqcScrollBar {
public:
  using TqcScrollBar::TqcScrollBar;
  int Paints = 0;

protected:
  void Paint() override {
    ++Paints;
    TqcScrollBar::Paint();
  }
};

double OursThumbDrag(int n, int& paints, int& moved) {
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 100, kBarLength + 20);
  auto* bar = new TCountingScrollBar(&form);
  bar->SetParent(&form);
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, kBarWidth, kBarLength);
  bar->SetScrollParams(0, kBarMax, 0, kBarPage);
  form.Show();
  ProcessPendingMessages();
  TRect t = bar->ThumbRect();
  TPoint grip = bar->ClientToScreen(TPoint((t.Left + t.Right) / 2, (t.Top + t.Bottom) / 2));
  const int span = kBarLength - 2 * kBarWidth - (t.Bottom - t.Top);
  InputMouseMove(grip.X, grip.Y);
  InputMouseButton(ibLeft, true);
  ProcessPendingMessages();
  int paints0 = bar->Paints, last = bar->Position();
  moved = 0;
  double t0 = NowMs();
  for (int i = 1; i <= n; ++i) {
    InputMouseMove(grip.X, grip.Y + DragOffset(i, span));
    ProcessPendingMessages();
    if (bar->Position() != last) ++moved, last = bar->Position();
  }
  double ms = NowMs() - t0;
  InputMouseButton(ibLeft, false);
  ProcessPendingMessages();
  paints = bar->Paints - paints0;
  SavePicture(form, "controls-scrollbar");
  return ms;
}

// One pass of the application's own loop after an input: messages are handled
// until the queue is empty, then the idle step tells controls that the mouse
// entered or left them (as Qt's side gets enter and leave); what that step
// invalidated is painted as the loop goes on, at the next pass. The idle
// handler posts a message so that the idle step does not wait.
bool g_idleRan = false;

void RunLikeTheApplication() {
  g_idleRan = false;
  while (!g_idleRan) Application()->HandleMessage();
}

double OursHover(int n, int& hotChanges, int& stillHot, int& hotAfterTicks) {
  Application()->OnIdle = [](TObject*, bool& done) {
    g_idleRan = true;
    PostMessage(Application()->Handle(), WM_NULL, 0, 0);
    done = true;
  };
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, kCols * kCellW, kRows * kCellH);
  std::vector<TqcContainer*> boxes;
  for (int i = 0; i < kCols * kRows; ++i) {
    auto* c = new TqcContainer(&form);
    c->SetParent(&form);
    c->Style()->SetBorderStyle(cbsFlat);
    c->SetBounds((i % kCols) * kCellW + 5, (i / kCols) * kCellH + 4, kEditW, kEditH);
    auto* edit = new TEdit(c);
    edit->SetParent(c);
    edit->SetBorderStyle(bsNone);
    edit->SetText("Edit " + std::to_string(i));
    c->SetInnerControl(edit);
    boxes.push_back(c);
  }
  form.Show();
  ProcessPendingMessages();
  TqcContainer* hot = nullptr;
  hotChanges = 0;
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    TPoint p = form.ClientToScreen(HoverPoint(i));
    InputMouseMove(p.X, p.Y);
    RunLikeTheApplication();
    TqcContainer* now = nullptr;
    for (TqcContainer* c : boxes)
      if (c->ContainerState() & cnsHot) now = c;
    if (now != hot) ++hotChanges, hot = now;
  }
  ProcessPendingMessages();  // the last pass's paints
  double ms = NowMs() - t0;
  SavePicture(form, "controls-hover");
  // the pointer lies over one container: no other one may still be hot
  auto countHot = [&] {
    int k = 0;
    for (TqcContainer* c : boxes)
      if (c->ContainerState() & cnsHot) ++k;
    return k;
  };
  stillHot = countHot();
  // and once the mouse-tracking timers have had their ticks
  for (double until = NowMs() + 100; NowMs() < until;) RunLikeTheApplication();
  hotAfterTicks = countHot();
  Application()->OnIdle = nullptr;
  return ms;
}

// A popup holding a container with a list, as a drop-down list has it.
class TListPopup : public TqcCustomPopupWindow {
public:
  explicit TListPopup(TWinControl* AOwnerControl) : TqcCustomPopupWindow(AOwnerControl) {
    SetPopupBorderStyle(pbsSingle);
    AdjustableSize = false;
    ModalMode = false;
    SetBounds(0, 0, 200, 250);
    box = new TqcContainer(this);
    box->SetParent(this);
    box->SetBounds(1, 1, 198, 248);
    list = new TqcCustomInnerListBox(box);
    list->SetParent(box);
    list->SetContainer(box);
    box->SetInnerControl(list);
    list->Items().BeginUpdate();
    for (int i = 0; i < kItems; ++i) list->Items().Add("Item " + std::to_string(i));
    list->Items().EndUpdate();
  }
  TqcContainer* box;
  TqcCustomInnerListBox* list;
};

double OursPopup(int n, int& shown) {
  TForm form(nullptr);
  form.SetBorderStyle(bsSingle);
  form.SetBounds(100, 100, 400, 300);
  auto* owner = new TqcContainer(&form);
  owner->SetParent(&form);
  owner->SetBounds(10, 10, 200, 24);
  TListPopup popup(owner);
  popup.OwnerBounds = TRect(0, 0, 200, 24);
  form.Show();
  ProcessPendingMessages();
  shown = 0;
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    popup.list->SetItemIndex(i * 7 % kItems);
    popup.Popup(popup.list);
    ProcessPendingMessages();
    if (popup.IsPopupVisible() && IsWindowVisible(popup.Handle())) ++shown;
    popup.ClosePopup(false);
    ProcessPendingMessages();
  }
  return NowMs() - t0;
}

// ---------------------------------------------------------------- Qt's side

void SendMouse(QWindow* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons, Qt::MouseButton button = Qt::NoButton) {
  QPointF p(local), g(w->mapToGlobal(local));
  QMouseEvent e(type, p, p, g, button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

class QCountingScrollBar : public QScrollBar {
public:
  using QScrollBar::QScrollBar;
  int Paints = 0;

protected:
  void paintEvent(QPaintEvent* e) override {
    ++Paints;
    QScrollBar::paintEvent(e);
  }
};

double QtThumbDrag(int n, int& paints, int& moved) {
  QWidget top;
  top.setGeometry(0, 0, 100, kBarLength + 20);
  auto* bar = new QCountingScrollBar(Qt::Vertical, &top);
  bar->setGeometry(10, 10, kBarWidth, kBarLength);
  bar->setRange(0, kBarMax - kBarPage + 1);
  bar->setPageStep(kBarPage);
  top.show();
  QApplication::processEvents();
  QWindow* w = top.windowHandle();
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.pageStep = bar->pageStep();
  opt.singleStep = bar->singleStep();
  opt.sliderPosition = opt.sliderValue = bar->value();
  opt.subControls = QStyle::SC_All;
  QRect t = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
  QPoint grip = bar->mapTo(&top, t.center());
  const int span = groove.height() - t.height();
  SendMouse(w, QEvent::MouseMove, grip, Qt::NoButton);
  SendMouse(w, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
  QApplication::processEvents();
  int paints0 = bar->Paints, last = bar->value();
  moved = 0;
  double t0 = NowMs();
  for (int i = 1; i <= n; ++i) {
    SendMouse(w, QEvent::MouseMove, grip + QPoint(0, DragOffset(i, span)), Qt::LeftButton);
    QApplication::processEvents();
    if (bar->value() != last) ++moved, last = bar->value();
  }
  double ms = NowMs() - t0;
  SendMouse(w, QEvent::MouseButtonRelease, grip, Qt::NoButton, Qt::LeftButton);
  QApplication::processEvents();
  paints = bar->Paints - paints0;
  return ms;
}

double QtHover(int n) {
  QWidget top;
  top.setGeometry(0, 0, kCols * kCellW, kRows * kCellH);
  for (int i = 0; i < kCols * kRows; ++i) {
    auto* e = new QLineEdit(QString("Edit %1").arg(i), &top);
    e->setAttribute(Qt::WA_Hover);
    e->setGeometry((i % kCols) * kCellW + 5, (i / kCols) * kCellH + 4, kEditW, kEditH);
  }
  top.show();
  QApplication::processEvents();
  QWindow* w = top.windowHandle();
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    TPoint p = HoverPoint(i);
    SendMouse(w, QEvent::MouseMove, QPoint(p.X, p.Y), Qt::NoButton);
    QApplication::processEvents();
  }
  return NowMs() - t0;
}

double QtPopup(int n, int& shown) {
  QWidget top;
  top.setGeometry(100, 100, 400, 300);
  auto* combo = new QComboBox(&top);
  combo->setGeometry(10, 10, 200, 24);
  QStringList items;
  for (int i = 0; i < kItems; ++i) items << QString("Item %1").arg(i);
  combo->addItems(items);
  top.show();
  QApplication::processEvents();
  shown = 0;
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    combo->setCurrentIndex(i * 7 % kItems);
    combo->showPopup();
    QApplication::processEvents();
    if (combo->view()->isVisible()) ++shown;
    combo->hidePopup();
    QApplication::processEvents();
  }
  return NowMs() - t0;
}

// The offscreen display's notes that it cannot raise or grab would bury the figures.
void QuietQtNotes(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtDebugMsg || type == QtInfoMsg || msg.startsWith("This plugin does not support")) return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) scale = 1.0;
  const std::string only = argc > 2 ? argv[2] : "";
  auto runs = [&](const char* part) { return only.empty() || only == part; };
  const int nDrag = int(10000 * scale), nMove = int(10000 * scale), nPopup = int(100 * scale);
  qInstallMessageHandler(QuietQtNotes);
  SetAntialiasing(false);
  UseWidgetsDisplay();
  Application();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  // the popup's effects would only add their animation time on Qt's side
  QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
  std::printf("controls benchmark: offscreen display, antialiasing off, Qt's Fusion style\n");

  if (runs("drag")) {
    int oursPaints = 0, oursMoved = 0, qtPaints = 0, qtMoved = 0;
    double ours = OursThumbDrag(nDrag, oursPaints, oursMoved);
    double qt = QtThumbDrag(nDrag, qtPaints, qtMoved);
    Report("thumb drag steps, processed and painted", nDrag, ours, qt);
    std::printf("  position changes: ours %d, Qt %d; paints: ours %d, Qt %d\n", oursMoved, qtMoved, oursPaints, qtPaints);
  }
  if (runs("hover")) {
    int hotChanges = 0, stillHot = 0, hotAfterTicks = 0;
    double ours = OursHover(nMove, hotChanges, stillHot, hotAfterTicks);
    double qt = QtHover(nMove);
    Report("mouse moves over 50 hot-tracking edits", nMove, ours, qt);
    std::printf("  hot container changes: ours %d; hot at the end: %d, 100 ms later: %d (1 expected)\n", hotChanges,
                stillHot, hotAfterTicks);
  }
  if (runs("popup")) {
    int oursShown = 0, qtShown = 0;
    double ours = OursPopup(nPopup, oursShown);
    double qt = QtPopup(nPopup, qtShown);
    Report("popup of 1,000 items opened and closed", nPopup, ours, qt);
    std::printf("  shown: ours %d, Qt %d\n", oursShown, qtShown);
  }
  return 0;
}
