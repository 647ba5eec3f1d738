// The program's own bitmaps, drawn here and loaded by resource name: the grid
// indicator glyphs (white is their transparent colour), the images of the
// middle-button scroll mode, the blob editor's kind icons and the image editor's
// menu images (olive, RGB 128 128 0, is the transparent colour of both).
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

// The blob kinds' icons and the picture menu's images are drawn on olive, the
// colour their image lists leave out.
const QColor kResOlive(128, 128, 0);

QImage OliveCanvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kResOlive);
  return img;
}

// The blob editor's icons, 18 x 16: a kind's glyph in colour when the value is
// set, its outline in grey when it is null.
QImage BlobIcon(const String& kind, bool null) {
  QImage img = OliveCanvas(18, 16);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  QColor ink = null ? QColor(128, 128, 128) : QColor(0, 0, 0);
  auto fill = [&](QColor c) { return null ? QBrush(Qt::NoBrush) : QBrush(c); };
  p.setPen(ink);
  if (kind == "BLOB") {
    // a chip with its pins
    p.setBrush(fill(QColor(64, 64, 64)));
    p.drawRect(4, 3, 9, 9);
    for (int y = 4; y <= 10; y += 3) {
      p.drawLine(1, y, 3, y);
      p.drawLine(14, y, 16, y);
    }
    if (!null) {
      p.setPen(QColor(255, 255, 255));
      p.drawPoint(6, 5);
    }
  } else if (kind == "MEMO") {
    // a written page with a folded corner
    p.setBrush(fill(QColor(255, 255, 255)));
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(11, 1), QPoint(14, 4), QPoint(14, 14), QPoint(3, 14)}));
    p.drawLine(11, 1, 11, 4);
    p.drawLine(11, 4, 14, 4);
    p.setPen(null ? ink : QColor(0, 0, 128));
    for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 12, y);
  } else if (kind == "PICT") {
    // a framed landscape: sky, sun and a hill
    p.setBrush(fill(QColor(128, 192, 255)));
    p.drawRect(1, 2, 15, 11);
    if (!null) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 0));
      p.drawRect(11, 4, 3, 3);
      p.setBrush(QColor(0, 128, 0));
      p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(7, 6), QPoint(12, 12)}));
    } else {
      p.drawLine(2, 12, 7, 7);
      p.drawLine(7, 7, 12, 12);
    }
  } else {
    // an embedded object: two overlapping frames
    p.setBrush(fill(QColor(255, 255, 255)));
    p.drawRect(1, 1, 9, 8);
    p.setBrush(fill(QColor(192, 192, 192)));
    p.drawRect(7, 6, 9, 8);
    if (!null) {
      p.setPen(QColor(255, 0, 0));
      p.drawLine(9, 10, 14, 10);
    }
  }
  return img;
}

// The picture menu's images, 16 x 16.
QImage MenuImage(const String& what) {
  QImage img = OliveCanvas(16, 16);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0, 0, 0));
  if (what == "CUT") {
    // scissors: two blades meeting, two rings below
    p.drawLine(5, 1, 9, 9);
    p.drawLine(10, 1, 6, 9);
    p.setPen(QColor(0, 0, 128));
    p.drawEllipse(2, 9, 4, 5);
    p.drawEllipse(9, 9, 4, 5);
  } else if (what == "COPY") {
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(1, 1, 8, 10);
    p.drawRect(6, 4, 8, 10);
    p.setPen(QColor(0, 0, 128));
    for (int y = 7; y <= 11; y += 2) p.drawLine(8, y, 12, y);
  } else if (what == "PASTE") {
    p.setBrush(QColor(160, 112, 48));
    p.drawRect(1, 2, 10, 12);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(4, 1, 4, 2);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(6, 6, 8, 9);
    p.setPen(QColor(0, 0, 128));
    for (int y = 9; y <= 13; y += 2) p.drawLine(8, y, 12, y);
  } else if (what == "DELETE") {
    QPen pen(QColor(192, 0, 0));
    pen.setWidth(2);
    p.setPen(pen);
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
  } else if (what == "LOAD") {
    // an open folder
    p.setBrush(QColor(255, 255, 128));
    p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(5, 3), QPoint(6, 4), QPoint(12, 4), QPoint(12, 13), QPoint(1, 13)}));
    p.setBrush(QColor(224, 192, 64));
    p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(4, 7), QPoint(15, 7), QPoint(12, 13)}));
  } else {
    // a disk: body, label and shutter
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(4, 9, 7, 5);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(8, 10, 8, 12);
  }
  return img;
}

QImage Named(const String& name) {
  String n = UpperCase(name);
  static const char* const kBlobPrefix = "QCBMBLOB_";
  static const char* const kMenuPrefix = "QCMENUIMAGE_";
  if (n.rfind(kBlobPrefix, 0) == 0) {
    String kind = n.substr(std::strlen(kBlobPrefix));
    bool null = kind.size() > 5 && kind.compare(kind.size() - 5, 5, "_NULL") == 0;
    if (null) kind.resize(kind.size() - 5);
    if (kind == "BLOB" || kind == "MEMO" || kind == "PICT" || kind == "OLE") return BlobIcon(kind, null);
    return QImage();
  }
  if (n.rfind(kMenuPrefix, 0) == 0) {
    String what = n.substr(std::strlen(kMenuPrefix));
    for (const char* known : {"CUT", "COPY", "PASTE", "DELETE", "LOAD", "SAVE"})
      if (what == known) return MenuImage(what);
    return QImage();
  }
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
