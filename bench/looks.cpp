// The looks drawn through the control library beside the same elements drawn by
// Qt's Fusion style.
//
// An offscreen 1000 x 700 custom control of 200 cells, each with a border, a
// captioned push button, a check button, a header cell with a sorting mark, a
// text line and a scroll-bar arrow, is repainted through the window system's
// painting path (invalidate, then the paint message) in each of the four looks;
// the same elements are drawn with QStyle on a QImage. Then multi-line text
// output with word break and end ellipsis of a 2,000-word text into a 300-pixel
// square beside QPainter::drawText with word wrap. Antialiasing is off on both
// sides.
//
//   qm_bench_looks [repeat-scale]   (1 = 1,000 repaints per look, 2,000 texts)
//   QM_BENCH_PNG_DIR=dir            also saves each look's picture and Qt's
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/qcEditTextUtils.h"
#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const int kW = 1000, kH = 700, kCols = 20, kRows = 10;
const int kCellW = kW / kCols, kCellH = kH / kRows;
const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"};

std::string CellText(int i) { return std::string(kWords[i % 10]) + " " + kWords[(i * 7 + 3) % 10]; }

std::string LongText(int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += kWords[(i * 7 + i / 10) % 10];
  }
  return s;
}

// Where the elements of a cell go: the border round the cell, then inside it
// the header with its sorting mark, the button, the check button and the
// scroll-bar arrow side by side, and the text line.
struct TCellLayout {
  TRect cell, header, mark, button, check, arrow, text;
};

TCellLayout LayoutCell(int col, int row, int border) {
  TCellLayout l;
  l.cell = Bounds(col * kCellW, row * kCellH, kCellW, kCellH);
  TRect in = l.cell;
  InflateRect(in, -border, -border);
  l.header = TRect(in.Left, in.Top, in.Right, in.Top + 17);
  l.mark = TRect(l.header.Right - 12, l.header.Top + 4, l.header.Right - 4, l.header.Bottom - 5);
  l.button = TRect(in.Left + 1, l.header.Bottom + 1, in.Right - 1, l.header.Bottom + 19);
  l.check = Bounds(in.Left + 2, l.button.Bottom + 2, 13, 13);
  l.arrow = Bounds(in.Right - 17, l.button.Bottom + 1, 16, 16);
  l.text = TRect(in.Left + 1, in.Bottom - 14, in.Right - 1, in.Bottom);
  return l;
}

QRect Q(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

void Report(const char* what, int count, double ours, double qt) {
  std::printf("%-36s %6d  ours %9.1f ms (%8.2f us each)  Qt %9.1f ms (%8.2f us each)  ratio %.2f\n", what, count,
              ours, 1000.0 * ours / count, qt, 1000.0 * qt / count, ours / qt);
}

// ---------------------------------------------------------------- our side

class TLooksControl : public TCustomControl {
public:
  explicit TLooksControl(TComponent* AOwner) : TCustomControl(AOwner), FCanvas(&Canvas()) {}
  TqcLookAndFeel LookAndFeel;
  int Paints = 0;

protected:
  void Paint() override {
    ++Paints;
    TqcLookAndFeelPainterClass painter = LookAndFeel.Painter();
    TqcCanvas& c = FCanvas;
    TFont* font = &Canvas().Font();
    const int border = painter->BorderSize();
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kCols; ++col) {
        const int i = row * kCols + col;
        TCellLayout l = LayoutCell(col, row, border);
        painter->DrawBorder(c, l.cell);
        TRect in = l.cell;
        InflateRect(in, -border, -border);
        c.FillRect(in, clWindow);
        painter->DrawHeader(c, l.header, l.header, 0, qcAllBorders, qcbsNormal, taLeftJustify, vaCenter, false,
                            true, "Name", font, clBtnText, clBtnFace);
        painter->DrawSortingMark(c, l.mark, i % 2 == 0);
        painter->DrawButton(c, l.button, "OK", qcbsNormal);
        painter->DrawCheckButton(c, l.check, qcbsNormal, i % 2 == 0);
        painter->DrawScrollBarPart(c, false, l.arrow, sbpLineUp, qcbsNormal);
        c.GetFont().SetColor(clWindowText);
        c.DrawText(CellText(i), l.text, qcAlignLeft | qcAlignVCenter | qcSingleLine | qcShowEndEllipsis);
      }
  }

private:
  TqcCanvas FCanvas;
};

double OursRepaint(TLooksControl* control, int n) {
  HWND w = control->Handle();
  control->Invalidate();
  UpdateWindow(w);  // warm up
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    InvalidateRect(w, nullptr, false);
    UpdateWindow(w);
  }
  return NowMs() - t;
}

double OursText(const String& text, int n) {
  TBitmap bmp(300, 300);
  TqcCanvas c(&bmp.Canvas());
  c.GetFont().SetName("Tahoma");
  c.GetFont().SetHeight(-11);
  double t = NowMs();
  for (int i = 0; i < n; ++i) {
    TRect r(0, 0, 300, 300);
    qcTextOut(&c, text, r, qctoWordBreak | qctoEndEllipsis);
  }
  return NowMs() - t;
}

// ---------------------------------------------------------------- Qt's side

QFont PlainFont() {
  QFont f("DejaVu Sans");
  f.setPixelSize(11);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferNoShaping));
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

void QtPaintCells(QPainter& p, QStyle* style, const QFontMetrics& fm) {
  const QPalette pal = style->standardPalette();
  QStyleOptionFrame frame;
  frame.palette = pal;
  frame.lineWidth = 1;
  frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
  QStyleOptionHeader header;
  header.palette = pal;
  header.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
  header.text = "Name";
  QStyleOptionButton button;
  button.palette = pal;
  button.state = QStyle::State_Enabled | QStyle::State_Raised;
  button.text = "OK";
  QStyleOptionButton check;
  check.palette = pal;
  QStyleOptionSlider bar;
  bar.palette = pal;
  bar.state = QStyle::State_Enabled;
  bar.orientation = Qt::Vertical;
  bar.minimum = 0;
  bar.maximum = 100;
  bar.pageStep = 10;
  bar.subControls = QStyle::SC_ScrollBarSubLine;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) {
      const int i = row * kCols + col;
      TCellLayout l = LayoutCell(col, row, 1);
      frame.rect = Q(l.cell);
      style->drawPrimitive(QStyle::PE_Frame, &frame, &p);
      TRect in = l.cell;
      InflateRect(in, -1, -1);
      p.fillRect(Q(in), pal.base());
      header.rect = Q(l.header);
      header.sortIndicator = i % 2 == 0 ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
      style->drawControl(QStyle::CE_Header, &header, &p);
      p.setClipping(false);  // the header leaves the painter clipped to itself
      button.rect = Q(l.button);
      style->drawControl(QStyle::CE_PushButton, &button, &p);
      check.rect = Q(l.check);
      check.state = QStyle::State_Enabled | (i % 2 == 0 ? QStyle::State_On : QStyle::State_Off);
      style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, &p);
      // a vertical bar whose only drawn part is its first arrow, at the arrow's
      // place; the style draws a bar's parts from the painter's origin, as in a widget
      bar.rect = QRect(0, 0, l.arrow.Width(), kCellH - 4);
      p.translate(l.arrow.Left, l.arrow.Top);
      style->drawComplexControl(QStyle::CC_ScrollBar, &bar, &p);
      p.translate(-l.arrow.Left, -l.arrow.Top);
      p.setPen(Qt::black);
      p.drawText(QPoint(l.text.Left, l.text.Top + (l.text.Height() - fm.height()) / 2 + fm.ascent()),
                 fm.elidedText(QString::fromStdString(CellText(i)), Qt::ElideRight, l.text.Width()));
    }
}

double QtRepaint(QStyle* style, int n) {
  QImage img(kW, kH, QImage::Format_RGB32);
  img.fill(Qt::white);
  QFont f = PlainFont();
  QFontMetrics fm(f);
  auto once = [&] {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(f);
    QtPaintCells(p, style, fm);
  };
  once();  // warm up
  double t = NowMs();
  for (int i = 0; i < n; ++i) once();
  return NowMs() - t;
}

double QtText(const QString& text, int n) {
  QImage img(300, 300, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(PlainFont());
  p.setPen(Qt::black);
  p.setClipRect(QRect(0, 0, 300, 300));
  double t = NowMs();
  for (int i = 0; i < n; ++i) p.drawText(QRect(0, 0, 300, 300), Qt::TextWordWrap, text);
  return NowMs() - t;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (scale <= 0) scale = 1.0;
  const int nRepaint = int(1000 * scale), nText = int(2000 * scale);
  SetAntialiasing(false);
  UseWidgetsDisplay();  // QStyle wants the widgets application

  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, kW, kH);
  auto* control = new TLooksControl(&form);
  control->SetParent(&form);
  control->SetBounds(0, 0, kW, kH);
  form.Show();
  ProcessPendingMessages();

  QStyle* fusion = QStyleFactory::create("Fusion");
  std::printf("looks benchmark: %d x %d control, %d cells, antialiasing off\n", kW, kH, kCols * kRows);
  double qt = QtRepaint(fusion, nRepaint);
  struct {
    const char* name;
    TqcLookAndFeelKind kind;
    bool native;
  } looks[] = {{"repaint, standard look", lfStandard, false},
               {"repaint, flat look", lfFlat, false},
               {"repaint, ultra-flat look", lfUltraFlat, false},
               {"repaint, native look", lfStandard, true}};
  for (const auto& look : looks) {
    control->LookAndFeel.SetKind(look.kind);
    control->LookAndFeel.SetNativeStyle(look.native);
    Report(look.name, nRepaint, OursRepaint(control, nRepaint), qt);
    // to look at what was measured
    if (const char* dir = std::getenv("QM_BENCH_PNG_DIR"))
      SaveWindowImage(form.Handle(), String(dir) + "/looks-" + std::to_string(&look - looks) + ".png");
  }
  if (control->Paints < 4 * nRepaint) std::printf("warning: only %d paints reached the control\n", control->Paints);

  String text = LongText(2000);
  QString qtext = QString::fromStdString(text);
  OursText(text, 20);
  QtText(qtext, 20);
  Report("text, 2,000 words into 300 px", nText, OursText(text, nText), QtText(qtext, nText));
  if (const char* dir = std::getenv("QM_BENCH_PNG_DIR")) {
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(PlainFont());
    QtPaintCells(p, fusion, QFontMetrics(PlainFont()));
    p.end();
    img.save(QString::fromStdString(String(dir) + "/looks-qt.png"));
  }
  delete fusion;
  return 0;
}
