// Drawing through the window system's device contexts beside the same work done
// with plain QPainter calls: DrawText with word break and ellipsis, FillRect
// through a combined clip region, and full repaints of a window of 200 cells
// with borders and text. Antialiasing is off on both sides.
//
//   qm_bench_drawing [repeat-scale]   (1 = 10,000 texts, 10,000 fills, 1,000 repaints)
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const int kW = 1000, kH = 700, kCols = 20, kRows = 10;
const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};

std::string Sentence(int i) {
  std::string s;
  for (int k = 0; k < 8; ++k) {
    if (k) s += ' ';
    s += kWords[(i + k * 3) % 10];
  }
  return s;
}

QFont PlainFont() {
  QFont f("DejaVu Sans");
  f.setPixelSize(11);
  // the same font as the layer's: no antialiasing, no kerning or shaping
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferNoShaping));
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

TRect TextCell(int i) { return Bounds((i * 37) % (kW - 120), (i * 53) % (kH - 40), 120, 40); }
TRect FillCell(int i) { return Bounds((i * 29) % (kW - 60), (i * 41) % (kH - 30), 60, 30); }
QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// The clip: two bands minus a hole.
std::vector<TRect> ClipParts() { return {TRect(0, 0, 1000, 300), TRect(0, 400, 1000, 700), TRect(400, 100, 600, 600)}; }

struct TResult {
  double ours, plain;
};

void Report(const char* what, int count, const TResult& r) {
  std::printf("%-34s %8d  ours %9.1f ms (%7.2f us each)  QPainter %9.1f ms (%7.2f us each)  ratio %.2f\n", what,
              count, r.ours, 1000.0 * r.ours / count, r.plain, 1000.0 * r.plain / count, r.ours / r.plain);
}

// ---------------------------------------------------------------- our layer

HDC MemoryDC(HBITMAP& bmp) {
  HDC dc = CreateCompatibleDC(nullptr);
  bmp = CreateBitmap(kW, kH);
  SelectObject(dc, bmp);
  return dc;
}

HFONT BenchFont() {
  TLogFont lf;
  lf.lfHeight = -11;
  lf.lfFaceName = "Tahoma";
  return CreateFontIndirect(lf);
}

double OursText(int n) {
  HBITMAP bmp;
  HDC dc = MemoryDC(bmp);
  HFONT f = BenchFont();
  SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    TRect r = TextCell(i);
    DrawText(dc, Sentence(i), -1, r, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  t = NowMs() - t;
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(f);
  return t;
}

double OursFill(int n) {
  HBITMAP bmp;
  HDC dc = MemoryDC(bmp);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  auto parts = ClipParts();
  HRGN a = CreateRectRgnIndirect(parts[0]), b = CreateRectRgnIndirect(parts[1]), hole = CreateRectRgnIndirect(parts[2]);
  CombineRgn(clip, a, b, RGN_OR);
  CombineRgn(clip, clip, hole, RGN_DIFF);
  SelectClipRgn(dc, clip);
  HBRUSH brushes[8];
  for (int i = 0; i < 8; ++i) brushes[i] = CreateSolidBrush(RGB(i * 30, 255 - i * 30, 128));
  double t = NowMs();
  for (int i = 0; i < n; ++i) FillRect(dc, FillCell(i), brushes[i % 8]);
  t = NowMs() - t;
  for (HBRUSH br : brushes) DeleteObject(br);
  for (HRGN r : {clip, a, b, hole}) DeleteObject(r);
  DeleteDC(dc);
  DeleteObject(bmp);
  return t;
}

// One cell of the grid window: face, raised border, text on one line.
void PaintCells(HDC dc, HFONT f) {
  SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  const int cw = kW / kCols, ch = kH / kRows;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) {
      TRect r = Bounds(col * cw, row * ch, cw, ch);
      FillRect(dc, r, GetSysColorBrush((row + col) % 2 ? COLOR_WINDOW : COLOR_BTNFACE));
      TRect e = r;
      DrawEdge(dc, e, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
      DrawText(dc, Sentence(row * kCols + col), -1, e, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

double OursRepaint(int n) {
  WNDCLASS wc;
  wc.lpszClassName = "QmBenchCells";
  HFONT f = BenchFont();
  wc.lpfnWndProc = [f](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_PAINT) {
      TPaintStruct ps;
      HDC dc = BeginPaint(w, ps);
      PaintCells(dc, f);
      EndPaint(w, ps);
      return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProc(w, msg, wp, lp);
  };
  RegisterClass(wc);
  HWND w = CreateWindowEx(0, "QmBenchCells", "cells", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr);
  ProcessPendingMessages();
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    InvalidateRect(w, nullptr, false);
    UpdateWindow(w);
  }
  t = NowMs() - t;
  DestroyWindow(w);
  DeleteObject(f);
  return t;
}

// ---------------------------------------------------------------- plain QPainter

double PlainText(int n) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(PlainFont());
  p.setPen(Qt::black);
  QFontMetrics fm(p.font());
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    QRect r = Q(TextCell(i));
    // word wrap, and the last line that fits ends in an ellipsis
    QString s = QString::fromStdString(Sentence(i));
    int lines = r.height() / fm.height();
    QRect wrapped = fm.boundingRect(r, Qt::TextWordWrap, s);
    p.save();
    p.setClipRect(r);
    if (wrapped.height() > lines * fm.height()) {
      QRect firstLines(r.left(), r.top(), r.width(), (lines - 1) * fm.height());
      QRect used;
      p.drawText(firstLines, Qt::TextWordWrap, s, &used);
      int shown = 0;
      for (const QString& w : s.split(' ')) {
        if (fm.boundingRect(firstLines, Qt::TextWordWrap, s.left(shown + int(w.size()))).height() > firstLines.height()) break;
        shown += int(w.size()) + 1;
      }
      p.drawText(QPoint(r.left(), r.top() + (lines - 1) * fm.height() + fm.ascent()),
                 fm.elidedText(s.mid(shown), Qt::ElideRight, r.width()));
    } else {
      p.drawText(r, Qt::TextWordWrap, s);
    }
    p.restore();
  }
  return NowMs() - t;
}

double PlainFill(int n) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  auto parts = ClipParts();
  QRegion clip = QRegion(Q(parts[0])) | QRegion(Q(parts[1]));
  clip -= QRegion(Q(parts[2]));
  p.setClipRegion(clip);
  QColor colors[8];
  for (int i = 0; i < 8; ++i) colors[i] = QColor(i * 30, 255 - i * 30, 128);
  double t = NowMs();
  for (int i = 0; i < n; ++i) p.fillRect(Q(FillCell(i)), colors[i % 8]);
  return NowMs() - t;
}

double PlainRepaint(int n) {
  QImage img(kW, kH, QImage::Format_RGB32);
  QFont f = PlainFont();
  QFontMetrics fm(f);
  const int cw = kW / kCols, ch = kH / kRows;
  const QColor face(212, 208, 200), white(255, 255, 255), shadow(128, 128, 128);
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    QPainter p(&img);
    p.setFont(f);
    p.setPen(Qt::black);
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        QRect r(col * cw, row * ch, cw, ch);
        p.fillRect(r, (row + col) % 2 ? white : face);
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), white);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), white);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), shadow);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), shadow);
        QRect in = r.adjusted(1, 1, -1, -1);
        p.save();
        p.setClipRect(in);
        p.drawText(QPoint(in.left(), in.top() + (in.height() - fm.height()) / 2 + fm.ascent()),
                   fm.elidedText(QString::fromStdString(Sentence(row * kCols + col)), Qt::ElideRight, in.width()));
        p.restore();
      }
  }
  return NowMs() - t;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) scale = 1.0;
  int nText = int(10000 * scale), nFill = int(10000 * scale), nRepaint = int(1000 * scale);
  SetAntialiasing(false);
  // the display comes up with the first window; both sides share it
  {
    HBITMAP b;
    HDC dc = MemoryDC(b);
    DeleteDC(dc);
    DeleteObject(b);
  }
  int qargc = 1;
  char arg0[] = "bench";
  char* qargv[] = {arg0, nullptr};
  QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(qargc, qargv);
  // warm both sides up once (fonts, glyph caches)
  OursText(200);
  PlainText(200);
  std::printf("drawing benchmark: %d x %d, antialiasing off\n", kW, kH);
  Report("DrawText word break + ellipsis", nText, {OursText(nText), PlainText(nText)});
  Report("FillRect through a combined clip", nFill, {OursFill(nFill), PlainFill(nFill)});
  Report("repaint of 200 cells", nRepaint, {OursRepaint(nRepaint), PlainRepaint(nRepaint)});
  delete app;
  return 0;
}
