// The program's own cursors, drawn here and loaded by resource name: the drag,
// scroll-direction, sizing and drop cursors of the control library.
#include <QPainterPath>

#include <cmath>

#include "private/DCInternal.h"

using namespace qmgui;

namespace {

constexpr intptr_t kDrawnCursorBase = 0x40000;

struct TDrawnCursor {
  const char* name;
  QPoint hotspot;
  void (*draw)(QPainter&);
};

QPen Outline() { return QPen(Qt::white, 1); }

// The standard arrow with a white outline, its tip at (0, 0).
void Arrow(QPainter& p) {
  QPolygon a;
  a << QPoint(0, 0) << QPoint(0, 15) << QPoint(4, 11) << QPoint(7, 17) << QPoint(9, 16) << QPoint(6, 10) << QPoint(11, 10);
  p.setPen(Outline());
  p.setBrush(Qt::black);
  p.drawPolygon(a);
}

// A small document box under the arrow, as drag cursors show; plus marks a copy.
void DragBox(QPainter& p, int x, int y, bool plus) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(x, y, 10, 8);
  if (plus) {
    p.fillRect(x + 14, y + 2, 7, 7, Qt::white);
    p.fillRect(x + 15, y + 5, 5, 1, Qt::black);
    p.fillRect(x + 17, y + 3, 1, 5, Qt::black);
  }
}

// A filled triangle pointing away from (cx, cy) in direction (dx, dy), at distance d.
void Head(QPainter& p, int cx, int cy, int dx, int dy, int d) {
  QPolygon t;
  int tipX = cx + dx * (d + 4), tipY = cy + dy * (d + 4);
  int bx = cx + dx * d, by = cy + dy * d;
  t << QPoint(tipX, tipY) << QPoint(bx + dy * 4, by + dx * 4) << QPoint(bx - dy * 4, by - dx * 4);
  p.setPen(Outline());
  p.setBrush(Qt::black);
  p.drawPolygon(t);
}

// The middle-button scroll cursors: a ring with the heads of the possible directions.
void ScrollCursor(QPainter& p, bool up, bool down, bool left, bool right) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QPoint(16, 16), 3, 3);
  if (up) Head(p, 16, 16, 0, -1, 5);
  if (down) Head(p, 16, 16, 0, 1, 5);
  if (left) Head(p, 16, 16, -1, 0, 5);
  if (right) Head(p, 16, 16, 1, 0, 5);
}

// Sizing between rows (vertical) or columns (horizontal): a double bar with heads.
void SizeCursor(QPainter& p, bool vertical) {
  p.setPen(Qt::NoPen);
  if (vertical) {
    p.fillRect(6, 14, 21, 4, Qt::white);
    p.fillRect(7, 15, 19, 1, Qt::black);
    p.fillRect(7, 16, 19, 1, Qt::black);
    Head(p, 16, 16, 0, -1, 2);
    Head(p, 16, 16, 0, 1, 2);
  } else {
    p.fillRect(14, 6, 4, 21, Qt::white);
    p.fillRect(15, 7, 1, 19, Qt::black);
    p.fillRect(16, 7, 1, 19, Qt::black);
    Head(p, 16, 16, -1, 0, 2);
    Head(p, 16, 16, 1, 0, 2);
  }
}

void NoDrop(QPainter& p) {
  p.setPen(QPen(Qt::white, 5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPoint(16, 16), 9, 9);
  p.drawLine(10, 10, 22, 22);
  p.setPen(QPen(Qt::black, 3));
  p.drawEllipse(QPoint(16, 16), 9, 9);
  p.drawLine(10, 10, 22, 22);
}

const TDrawnCursor kCursors[] = {
    {"QC_DRAGCOPYCURSOR", {0, 0}, [](QPainter& p) { Arrow(p); DragBox(p, 6, 18, true); }},
    {"QC_FULLSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, true, true, true, true); }},
    {"QC_HORSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, false, false, true, true); }},
    {"QC_VERSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, true, true, false, false); }},
    {"QC_UPSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, true, false, false, false); }},
    {"QC_RIGHTSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, false, false, false, true); }},
    {"QC_DOWNSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, false, true, false, false); }},
    {"QC_LEFTSCROLLCURSOR", {16, 16}, [](QPainter& p) { ScrollCursor(p, false, false, true, false); }},
    {"QC_REMOVECURSOR", {0, 0}, [](QPainter& p) {
       Arrow(p);
       p.setPen(QPen(Qt::black, 2));
       p.drawLine(14, 18, 22, 26);
       p.drawLine(22, 18, 14, 26);
     }},
    {"QC_VERTSIZECURSOR", {16, 16}, [](QPainter& p) { SizeCursor(p, true); }},
    {"QC_HORZSIZECURSOR", {16, 16}, [](QPainter& p) { SizeCursor(p, false); }},
    {"QC_MULTIDRAGCURSOR", {0, 0}, [](QPainter& p) { Arrow(p); DragBox(p, 9, 21, false); DragBox(p, 6, 18, false); }},
    {"QC_NODROPCURSOR", {16, 16}, [](QPainter& p) { NoDrop(p); }},
    {"QC_DRAGCURSOR", {0, 0}, [](QPainter& p) { Arrow(p); DragBox(p, 6, 18, false); }},
};

}  // namespace

HCURSOR LoadCursor(HINSTANCE, const String& name) {
  for (size_t i = 0; i < std::size(kCursors); ++i)
    if (SameText(name, kCursors[i].name)) return reinterpret_cast<HCURSOR>(kDrawnCursorBase + intptr_t(i));
  return nullptr;
}

bool DestroyCursor(HCURSOR) { return true; }  // standard and drawn cursors live as long as the program

namespace qmgui {
bool DrawnCursorImage(HCURSOR cursor, QImage& image, QPoint& hotspot) {
  intptr_t i = reinterpret_cast<intptr_t>(cursor) - kDrawnCursorBase;
  if (i < 0 || i >= intptr_t(std::size(kCursors))) return false;
  image = QImage(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  kCursors[i].draw(p);
  hotspot = kCursors[i].hotspot;
  return true;
}
}  // namespace qmgui

bool GetCursorImageInfo(HCURSOR cursor, TSize& size, TPoint& hotspot) {
  size = TSize{0, 0};
  hotspot = TPoint{0, 0};
  QImage image;
  QPoint hot;
  if (DrawnCursorImage(cursor, image, hot)) {
    size = TSize{image.width(), image.height()};
    hotspot = TPoint{hot.x(), hot.y()};
    return true;
  }
  // The standard shapes come from the display at the system's cursor size;
  // pointers point from their tip, the others from their middle.
  int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
  switch (int(reinterpret_cast<intptr_t>(cursor))) {
    case IDC_ARROW: case IDC_APPSTARTING: case IDC_HELP: hotspot = TPoint{0, 0}; break;
    case IDC_HAND: hotspot = TPoint{cx / 4, 0}; break;
    case IDC_UPARROW: hotspot = TPoint{cx / 2, 0}; break;
    case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_SIZE: case IDC_ICON: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO:
      hotspot = TPoint{cx / 2, cy / 2};
      break;
    default: return false;
  }
  size = TSize{cx, cy};
  return true;
}

bool SaveCursorImage(HCURSOR cursor, const String& pngFile) {
  QImage image;
  QPoint hot;
  return DrawnCursorImage(cursor, image, hot) && image.save(QString::fromStdString(pngFile), "PNG");
}
