// The program's own bitmaps, drawn here and loaded by resource name: the grid
// indicator glyphs (white is their transparent colour) and the images of the
// middle-button scroll mode.
#include <cstring>

#include "private/DCInternal.h"

using namespace qmgui;

namespace {

// A glyph from rows of characters: '#' black, '.' white.
QImage FromRows(std::initializer_list<const char*> rows) {
  int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
  QImage img(w, h, QImage::Format_RGB32);
  int y = 0;
  for (const char* r : rows) {
    for (int x = 0; x < w; ++x) img.setPixel(x, y, r[x] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    ++y;
  }
  return img;
}

// The middle-button scroll image: a grey disc with the heads of the possible directions.
QImage ScrollImage(bool horz, bool vert) {
  QImage img(28, 28, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(128, 128, 128));
  p.setBrush(QColor(240, 240, 240));
  p.drawEllipse(QRect(0, 0, 27, 27));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(12, 12, 3, 3);
  auto head = [&](QPolygon t) { p.drawPolygon(t); };
  if (vert) {
    head(QPolygon({QPoint(13, 3), QPoint(9, 8), QPoint(17, 8)}));
    head(QPolygon({QPoint(13, 24), QPoint(9, 19), QPoint(17, 19)}));
  }
  if (horz) {
    head(QPolygon({QPoint(3, 13), QPoint(8, 9), QPoint(8, 17)}));
    head(QPolygon({QPoint(24, 13), QPoint(19, 9), QPoint(19, 17)}));
  }
  return img;
}

QImage Named(const String& name) {
  String n = UpperCase(name);
  if (n == "QC_ARROWBITMAP")
    return FromRows({"..........", "...#......", "...##.....", "...###....", "...####...", "...#####..", "...####...",
                     "...###....", "...##.....", "...#......", ".........."});
  if (n == "QC_EDITBITMAP")
    return FromRows({"..........", "..##.##...", "....#.....", "....#.....", "....#.....", "....#.....", "....#.....",
                     "....#.....", "....#.....", "..##.##...", ".........."});
  if (n == "QC_INSERTBITMAP")
    return FromRows({"..........", "..........", "....#.....", ".#..#..#..", "..#.#.#...", "...###....", "..#.#.#...",
                     ".#..#..#..", "....#.....", "..........", ".........."});
  if (n == "QC_MULTIDOTBITMAP")
    return FromRows({"..........", "..........", "..........", "..........", "....##....", "...####...", "...####...",
                     "....##....", "..........", "..........", ".........."});
  if (n == "QC_MULTIARROWBITMAP")
    return FromRows({"..........", "..#.......", "..##......", "..###.....", "..####....", "..#####.##", "..####.###",
                     "..###..###", "..##....##", "..#.......", ".........."});
  if (n == "QC_FULLSCROLLBITMAP") return ScrollImage(true, true);
  if (n == "QC_HORSCROLLBITMAP") return ScrollImage(true, false);
  if (n == "QC_VERSCROLLBITMAP") return ScrollImage(false, true);
  return QImage();
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE, const String& name) {
  QImage img = Named(name);
  if (img.isNull()) return nullptr;
  HBITMAP b = CreateBitmap(img.width(), img.height());
  b->image = img;
  return b;
}

HBITMAP LoadBitmap(HINSTANCE, int id) { return LoadSystemBitmap(id); }
