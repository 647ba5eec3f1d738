// The control foundation beside Qt's widgets, in one run:
//
// - 10,000 thumb-drag steps on a TqcScrollBar, each handled and repainted
//   (synthetic input through the window system), against a QScrollBar driven
//   by the same mouse events;
// - 10,000 mouse moves across a form of 50 hot-tracking containers against 50
//   QLineEdits;
// - a custom popup with an inner list box of 1,000 items opened and closed 100
//   times against QComboBox::showPopup / hidePopup.
//
// Offscreen display, antialiasing off.
//   qm_bench_controls [repeat-scale]
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "controls/qcContainer.h"
#include "controls/qcScrollBar.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Report(const char* what, int n, double ours, double qt) {
  std::printf("%-44s %7d  ours %9.1f ms  Qt %9.1f ms  ratio %5.2f\n", what, n, ours, qt, qt > 0 ? ours / qt : 0.0);
}

void SendQtMouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons) {
  QPointF local(p);
  QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// ---------------------------------------------------------------- thumb drag

double OursThumbDrag(TForm& form, int n) {
  auto* bar = new TqcScrollBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(10, 10, 17, 600);
  bar->SetKind(sbVertical);
  bar->SetBounds(10, 10, 17, 600);
  bar->SetScrollParams(0, 100000, 0, 100);
  ProcessPendingMessages();
  TRect t = bar->ThumbRect();
  TPoint start = bar->ClientToScreen(TPoint(8, t.Top + 2));
  InputMouseMove(start.X, start.Y);
  InputMouseButton(ibLeft, true);
  ProcessPendingMessages();
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    int dy = (i % 500) + 1;  // down the track and back to the top
    InputMouseMove(start.X, start.Y + dy);
    ProcessPendingMessages();
  }
  double ms = NowMs() - t0;
  InputMouseButton(ibLeft, false);
  ProcessPendingMessages();
  delete bar;
  return ms;
}

double QtThumbDrag(int n) {
  QScrollBar bar(Qt::Vertical);
  bar.setGeometry(10, 10, 17, 600);
  bar.setRange(0, 100000 - 100);
  bar.setPageStep(100);
  bar.show();
  QApplication::processEvents();
  QPoint start(8, 20);
  SendQtMouse(&bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    SendQtMouse(&bar, QEvent::MouseMove, start + QPoint(0, (i % 500) + 1), Qt::LeftButton);
    bar.repaint();
  }
  double ms = NowMs() - t0;
  SendQtMouse(&bar, QEvent::MouseButtonRelease, start, Qt::NoButton);
  return ms;
}

// ---------------------------------------------------------------- hot tracking

double OursHotTracking(TForm& form, int n) {
  std::vector<TqcContainer*> boxes;
  for (int i = 0; i < 50; ++i) {
    auto* c = new TqcContainer(&form);
    c->SetParent(&form);
    c->SetBounds(10 + (i % 5) * 150, 10 + (i / 5) * 40, 140, 30);
    boxes.push_back(c);
  }
  ProcessPendingMessages();
  TPoint o = form.ClientToScreen(TPoint(0, 0));
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    int x = (i * 7) % 760, y = ((i * 7) / 760 * 13) % 410;
    InputMouseMove(o.X + x, o.Y + y);
    ProcessPendingMessages();
  }
  double ms = NowMs() - t0;
  for (TqcContainer* c : boxes) delete c;
  return ms;
}

double QtHotTracking(int n) {
  QWidget form;
  form.setGeometry(0, 0, 800, 450);
  std::vector<QLineEdit*> edits;
  for (int i = 0; i < 50; ++i) {
    auto* e = new QLineEdit(&form);
    e->setGeometry(10 + (i % 5) * 150, 10 + (i / 5) * 40, 140, 30);
    e->setAttribute(Qt::WA_Hover);
    edits.push_back(e);
  }
  form.show();
  QApplication::processEvents();
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    QPoint p((i * 7) % 760, ((i * 7) / 760 * 13) % 410);
    QWidget* w = form.childAt(p);
    if (!w) w = &form;
    SendQtMouse(w, QEvent::MouseMove, w->mapFrom(&form, p), Qt::NoButton);
    QApplication::processEvents();
  }
  return NowMs() - t0;
}

// ---------------------------------------------------------------- popup

class TListContainer : public TqcContainer {
public:
  explicit TListContainer(TComponent* AOwner) : TqcContainer(AOwner) {
    list = new TqcCustomInnerListBox(this);
    list->SetParent(this);
    list->SetContainer(this);
    SetInnerControl(list);
  }
  TqcCustomInnerListBox* list;
};

double OursPopup(TForm& form, int n) {
  auto* owner = new TqcContainer(&form);
  owner->SetParent(&form);
  owner->SetBounds(10, 10, 200, 24);
  TqcCustomPopupWindow popup(owner);
  popup.ModalMode = false;
  popup.AdjustableSize = false;
  popup.OwnerBounds = TRect(0, 0, 200, 24);
  popup.SetBounds(0, 0, 200, 250);
  auto* box = new TListContainer(&popup);
  box->SetParent(&popup);
  box->SetBounds(0, 0, 200, 250);
  for (int i = 0; i < 1000; ++i) box->list->Items().Add("Item " + std::to_string(i));
  ProcessPendingMessages();
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    popup.Popup(nullptr);
    ProcessPendingMessages();
    popup.ClosePopup(false);
    ProcessPendingMessages();
  }
  double ms = NowMs() - t0;
  delete owner;
  return ms;
}

double QtPopup(int n) {
  QWidget form;
  form.setGeometry(0, 0, 400, 300);
  QComboBox combo(&form);
  combo.setGeometry(10, 10, 200, 24);
  for (int i = 0; i < 1000; ++i) combo.addItem(QString("Item %1").arg(i));
  form.show();
  QApplication::processEvents();
  double t0 = NowMs();
  for (int i = 0; i < n; ++i) {
    combo.showPopup();
    QApplication::processEvents();
    combo.hidePopup();
    QApplication::processEvents();
  }
  return NowMs() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) scale = 1.0;
  SetAntialiasing(false);
  UseWidgetsDisplay();
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 800, 650);
  form.Show();
  ProcessPendingMessages();
  std::printf("controls benchmark: offscreen, antialiasing off\n");
  const int nDrag = int(10000 * scale), nMoves = int(10000 * scale), nPopups = int(100 * scale);
  Report("thumb-drag steps, each handled and painted", nDrag, OursThumbDrag(form, nDrag), QtThumbDrag(nDrag));
  Report("mouse moves over 50 hot-tracking boxes", nMoves, OursHotTracking(form, nMoves), QtHotTracking(nMoves));
  Report("popup with 1,000 items opened and closed", nPopups, OursPopup(form, nPopups), QtPopup(nPopups));
  return 0;
}
