// The program's own bitmaps, drawn here and loaded by resource name: the grid
// indicator glyphs (white is their transparent colour), the images of the
// middle-button scroll mode, the blob editor's kind icons and the image editor's
// menu images, the navigator buttons' glyphs and the filter builder's menu images
// (olive, RGB 128 128 0, is the transparent colour of these), and the system's
// and the program's icons (Icons.h).
#include <QGuiApplication>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <cstring>
#include <string>
#include <vector>

#include "Icons.h"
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

// Glyphs of equal size side by side on olive, from rows of characters:
// '#' black, 'r' maroon, 'R' red, 'g' green, 'l' lime, 's' grey, 'w' silver,
// '.' olive.
QImage OliveStrip(const std::vector<std::vector<std::string>>& glyphs) {
  int h = int(glyphs.front().size()), w = int(glyphs.front().front().size());
  QImage img = OliveCanvas(w * int(glyphs.size()), h);
  auto colour = [](char c) {
    switch (c) {
      case 'r': return qRgb(128, 0, 0);
      case 'R': return qRgb(224, 0, 0);
      case 'g': return qRgb(0, 128, 0);
      case 'l': return qRgb(0, 224, 0);
      case 's': return qRgb(128, 128, 128);
      case 'w': return qRgb(192, 192, 192);
      default: return qRgb(0, 0, 0);
    }
  };
  for (size_t g = 0; g < glyphs.size(); ++g)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        char c = glyphs[g][size_t(y)][size_t(x)];
        if (c != '.') img.setPixel(int(g) * w + x, y, colour(c));
      }
  return img;
}

// The client's connection actions, 16 x 16 each on olive: online (a lit
// green lamp), offline (a dark grey lamp), connected (two plugs joined) and
// disconnected (two plugs apart, a red cross between).
QImage ClientActions() {
  using TRows = std::vector<std::string>;
  const TRows online = {"................", ".....######.....", "....#llllll#....", "...#llwwllll#...",
                        "..#llwwlllllg#..", "..#llwllllllg#..", "..#lllllllllg#..", "..#lllllllllg#..",
                        "..#llllllllgg#..", "..#lllllllggg#..", "...#lllllggg#...", "....#gggggg#....",
                        ".....######.....", "................", "................", "................"};
  TRows offline = online;
  for (std::string& r : offline)
    for (char& c : r)
      if (c == 'l') c = 'w';
      else if (c == 'g') c = 's';
  const TRows connected = {"................", "................", "................", "................",
                           "...##......##...", "###gg#....#gg###", "#lllgg####ggllll", "#lllgggggggglll#",
                           "#lllgg####ggllll", "###gg#....#gg###", "...##......##...", "................",
                           "................", "................", "................", "................"};
  const TRows disconnected = {"................", "................", "................", "......R..R......",
                              "...##..RR...##..", "###ss#.RR..#ss##", "#wwwss#R.R#sswww", "#wwwss#...#ssww#",
                              "#wwwss#...#sswww", "###ss#....#ss###", "...##.......##..", "................",
                              "................", "................", "................", "................"};
  return OliveStrip({online, offline, connected, disconnected});
}

// The navigator buttons' fifteen glyphs, 12 x 11 each. The forward glyphs
// mirror the backward ones.
QImage NavigatorButtons() {
  using TRows = std::vector<std::string>;
  const TRows first = {"............", "..#......#..", "..#.....##..", "..#....###..", "..#...####..", "..#..#####..",
                       "..#...####..", "..#....###..", "..#.....##..", "..#......#..", "............"};
  const TRows priorPage = {"............", "....#....#..", "...##...##..", "..###..###..", ".####.####..",
                           "##########..", ".####.####..", "..###..###..", "...##...##..", "....#....#..",
                           "............"};
  const TRows prior = {"............", ".......#....", "......##....", ".....###....", "....####....", "...#####....",
                       "....####....", ".....###....", "......##....", ".......#....", "............"};
  auto mirror = [](TRows rows) {
    for (std::string& r : rows) r.assign(r.rbegin(), r.rend());
    return rows;
  };
  const TRows glyphs[15] = {
      first, priorPage, prior, mirror(prior), mirror(priorPage), mirror(first),
      {"............", ".....##.....", ".....##.....", ".....##.....", "..########..", "..########..", ".....##.....",
       ".....##.....", ".....##.....", "............", "............"},
      {"............", "............", "............", "............", "..rrrrrrrr..", "..rrrrrrrr..", "............",
       "............", "............", "............", "............"},
      {"............", "............", "............", ".....##.....", "....####....", "...######...", "..########..",
       ".##########.", "............", "............", "............"},
      {"............", "..........g.", ".........gg.", "........gg..", ".g.....gg...", ".gg...gg....", "..gg.gg.....",
       "...ggg......", "....g.......", "............", "............"},
      {"............", ".rr......rr.", "..rr....rr..", "...rr..rr...", "....rrrr....", ".....rr.....", "....rrrr....",
       "...rr..rr...", "..rr....rr..", ".rr......rr.", "............"},
      {"............", "....#####...", "...#.....#.#", "..#.......##", "..#......###", "..#.........", "..#.........",
       "...#.....#..", "....#####...", "............", "............"},
      {"............", "..#######...", "..#.....#...", "..#.....#...", "..#.....#...", "..#.....#...", "..#..#..#...",
       "..#.#.#.#...", "..##...##...", "..#.....#...", "............"},
      {"............", "..#######...", "..#######...", "..#######...", "..#######...", "..#######...", "..###.###...",
       "..##...##...", "..#.....#...", "............", "............"},
      {"............", ".##########.", "..########..", "...######...", "....####....", ".....##.....", ".....##.....",
       ".....##.....", ".....##.....", "............", "............"},
  };
  return OliveStrip(std::vector<TRows>(std::begin(glyphs), std::end(glyphs)));
}

// The filter builder's row menu images, 16 x 16 each on olive: add condition
// (a row with a green plus), add group (a bracket of rows with a green plus),
// an unused place (the menu's separator carries no image, the indexes stay
// those of the menu items), and remove (a red cross).
QImage FilterControlMenu() {
  using TRows = std::vector<std::string>;
  const TRows addCondition = {"................", "................", "................", "................",
                              "..#########.....", "..#.......#.....", "..#########.....", "..........gg....",
                              "..........gg....", "........gggggg..", "........gggggg..", "..........gg....",
                              "..........gg....", "................", "................", "................"};
  const TRows addGroup = {"................", "..##............", "..#..######.....", "..#..#....#.....",
                          "..#..######.....", "..#.............", "..#..######.....", "..#..#....#.gg..",
                          "..#..######.gg..", "..#.......gggggg", "..#.......gggggg", "..##........gg..",
                          "............gg..", "................", "................", "................"};
  const TRows unused(16, std::string(16, '.'));
  const TRows remove = {"................", "................", "................", "...rr......rr...",
                        "...rrr....rrr...", "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......",
                        "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...",
                        "...rr......rr...", "................", "................", "................"};
  return OliveStrip({addCondition, addGroup, unused, remove});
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
  if (n == "QCNAVIGATORBUTTONS") return NavigatorButtons();
  if (n == "QCFILTERCONTROLMENU") return FilterControlMenu();
  if (n == "QM1CLIENTACTIONS") return ClientActions();
  if (n.rfind("HDRIMG", 0) == 0 || n.rfind("FTRIMG", 0) == 0) return GridMenuResourceImage(n);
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

// ---------------------------------------------------------------- icons

namespace resourceicons {

enum TGlyph { gNone, gCross, gQuestion, gBang, gInfo, gCheck, gDash };

QImage ClearIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  return img;
}

// A round badge with a glyph, the system icons' common shape (and the warning
// triangle). Drawn at the size asked, so 16 px stays crisp.
QImage Badge(int size, QColor fill, TGlyph glyph, bool triangle = false) {
  QImage img = ClearIcon(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const qreal s = size;
  const qreal pen = std::max<qreal>(1.0, s / 16);
  p.setPen(QPen(fill.darker(160), pen));
  p.setBrush(fill);
  if (triangle)
    p.drawPolygon(QPolygonF({QPointF(s / 2, pen), QPointF(s - pen, s - pen), QPointF(pen, s - pen)}));
  else
    p.drawEllipse(QRectF(pen / 2, pen / 2, s - pen, s - pen));
  QColor ink = triangle ? QColor(0, 0, 0) : QColor(255, 255, 255);
  p.setPen(QPen(ink, std::max<qreal>(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const qreal c = s / 2;
  switch (glyph) {
    case gCross:
      p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
      p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
      break;
    case gQuestion: {
      QPainterPath path;
      path.moveTo(s * 0.36, s * 0.38);
      path.cubicTo(s * 0.36, s * 0.18, s * 0.66, s * 0.18, s * 0.64, s * 0.38);
      path.cubicTo(s * 0.62, s * 0.5, c, s * 0.48, c, s * 0.62);
      p.drawPath(path);
      p.drawPoint(QPointF(c, s * 0.78));
      break;
    }
    case gBang:
      p.drawLine(QPointF(c, s * (triangle ? 0.36 : 0.24)), QPointF(c, s * 0.64));
      p.drawPoint(QPointF(c, s * 0.8));
      break;
    case gInfo:
      p.drawPoint(QPointF(c, s * 0.26));
      p.drawLine(QPointF(c, s * 0.44), QPointF(c, s * 0.76));
      break;
    case gCheck:
      p.drawPolyline(QPolygonF({QPointF(s * 0.3, s * 0.52), QPointF(s * 0.45, s * 0.68), QPointF(s * 0.72, s * 0.34)}));
      break;
    case gDash:
      p.drawLine(QPointF(s * 0.32, c), QPointF(s * 0.68, c));
      break;
    case gNone:
      break;
  }
  return img;
}

// The program's icon: a screen linked to a remote site, with a state badge in
// the lower right corner (none for the connected state).
QImage ProgramIcon(int size, QColor state, TGlyph glyph) {
  QImage img = ClearIcon(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const qreal s = size;
  const qreal pen = std::max<qreal>(1.0, s / 20);
  // the screen
  p.setPen(QPen(QColor(40, 48, 64), pen));
  p.setBrush(QColor(72, 84, 104));
  p.drawRoundedRect(QRectF(s * 0.06, s * 0.1, s * 0.74, s * 0.54), s * 0.06, s * 0.06);
  p.setBrush(state);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(s * 0.12, s * 0.16, s * 0.62, s * 0.42));
  p.setBrush(QColor(72, 84, 104));
  p.drawRect(QRectF(s * 0.36, s * 0.64, s * 0.14, s * 0.1));
  p.drawRect(QRectF(s * 0.24, s * 0.73, s * 0.38, s * 0.07));
  // the link to the site: two chain rings across the picture
  p.setPen(QPen(QColor(255, 255, 255), std::max<qreal>(1.0, s / 14)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(s * 0.2, s * 0.28, s * 0.26, s * 0.18));
  p.drawEllipse(QRectF(s * 0.4, s * 0.28, s * 0.26, s * 0.18));
  if (glyph != gNone) {
    QImage badge = Badge(std::max(8, size / 2), state.darker(115), glyph, glyph == gBang);
    p.drawImage(QPointF(s - badge.width(), s - badge.height()), badge);
  }
  return img;
}

// The filter builder's icon: a funnel over a list of rows.
QImage FilterIcon(int size) {
  QImage img = ClearIcon(size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const qreal s = size;
  const qreal pen = std::max<qreal>(1.0, s / 20);
  p.setPen(QPen(QColor(90, 90, 90), pen));
  p.setBrush(QColor(255, 255, 255));
  p.drawRect(QRectF(s * 0.04, s * 0.3, s * 0.56, s * 0.64));
  p.setPen(QPen(QColor(0, 0, 128), std::max<qreal>(1.0, s / 16)));
  for (qreal y : {0.45, 0.6, 0.75}) p.drawLine(QPointF(s * 0.12, s * y), QPointF(s * 0.5, s * y));
  p.setPen(QPen(QColor(120, 60, 0), pen));
  p.setBrush(QColor(240, 170, 40));
  p.drawPolygon(QPolygonF({QPointF(s * 0.36, s * 0.04), QPointF(s * 0.96, s * 0.04), QPointF(s * 0.72, s * 0.42),
                           QPointF(s * 0.72, s * 0.8), QPointF(s * 0.6, s * 0.88), QPointF(s * 0.6, s * 0.42)}));
  return img;
}

// Draws a known icon at a size; a null image for an unknown one.
QImage Draw(const String& name, int size) {
  String n = UpperCase(name);
  if (n == "MAINICON") return ProgramIcon(size, QColor(46, 160, 67), gNone);
  if (n == "QMR_IDLEICON") return ProgramIcon(size, QColor(70, 120, 200), gDash);
  if (n == "QMR_WARNINGICON") return ProgramIcon(size, QColor(240, 190, 40), gBang);
  if (n == "QMR_ERRORICON") return ProgramIcon(size, QColor(200, 40, 40), gCross);
  if (n == "QCFILTERCONTROLDIALOGICON") return FilterIcon(size);
  return QImage();
}

QImage Draw(int id, int size) {
  switch (id) {
    case IDI_APPLICATION: return ProgramIcon(size, QColor(110, 140, 190), gNone);
    case IDI_HAND: return Badge(size, QColor(210, 40, 40), gCross);
    case IDI_QUESTION: return Badge(size, QColor(40, 100, 200), gQuestion);
    case IDI_EXCLAMATION: return Badge(size, QColor(250, 200, 40), gBang, true);
    case IDI_ASTERISK: return Badge(size, QColor(40, 100, 200), gInfo);
    default: return QImage();
  }
}

template <class K>
HICON Load(const K& key, int size) {
  if (size <= 0 || size > 256) return nullptr;
  // 16, 32 and 48 are drawn for their size, sizes between them are scaled
  // down from the next one; larger ones are drawn at their size, never blown up
  int drawn = size <= 16 ? 16 : size <= 32 ? 32 : size <= 48 ? 48 : size;
  QImage img = Draw(key, drawn);
  if (img.isNull()) return nullptr;
  if (drawn != size) img = img.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return IconFromImage(img);
}

}  // namespace resourceicons

HICON LoadIcon(HINSTANCE, int id) { return resourceicons::Load(id, 32); }
HICON LoadIcon(HINSTANCE, const String& name) { return resourceicons::Load(name, 32); }
HICON LoadIconSized(HINSTANCE, const String& name, int size) { return resourceicons::Load(name, size); }
HICON LoadIconSized(HINSTANCE, int id, int size) { return resourceicons::Load(id, size); }

TSize GetIconSize(HICON icon) {
  QImage img = IconImage(icon);
  return TSize{img.width(), img.height()};
}

void SetDisplayIcon(HICON icon) {
  EnsureDisplay();
  QImage img = IconImage(icon);
  QGuiApplication::setWindowIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
}
