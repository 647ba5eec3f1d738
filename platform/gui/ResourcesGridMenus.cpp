// The grid's built-in menu images, 16 x 16 each on olive (RGB 128 128 0, the
// colour their image list leaves out), loaded by resource name:
// "HdrImg1".."HdrImg11" for the column header menu (sort ascending and
// descending, group by this field, align left, right and centre, group-by
// box, field chooser, best fit, footer, group footers) and "FtrImg1".."FtrImg5"
// for the footer menu (sum, minimum, maximum, count, average).
#include <QImage>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "private/DCInternal.h"

namespace qmGridMenuResources {

using TRows = std::vector<std::string>;

// '#' black, 'b' navy, 's' grey, 'w' silver, 'W' white, 'y' pale yellow,
// 'R' red; '.' stays olive.
QImage Glyph(const TRows& ARows) {
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(qRgb(128, 128, 0));
  for (int y = 0; y < 16 && y < int(ARows.size()); ++y)
    for (int x = 0; x < 16 && x < int(ARows[size_t(y)].size()); ++x) {
      QRgb c;
      switch (ARows[size_t(y)][size_t(x)]) {
        case '#': c = qRgb(0, 0, 0); break;
        case 'b': c = qRgb(0, 0, 128); break;
        case 's': c = qRgb(128, 128, 128); break;
        case 'w': c = qRgb(192, 192, 192); break;
        case 'W': c = qRgb(255, 255, 255); break;
        case 'y': c = qRgb(255, 255, 192); break;
        case 'R': c = qRgb(224, 0, 0); break;
        default: continue;
      }
      img.setPixel(x, y, c);
    }
  return img;
}

// Bars of three lengths beside a downward arrow: short to long when ascending.
QImage Sort(bool AAscending) {
  TRows r(16, std::string(16, '.'));
  for (int y = 1; y <= 12; ++y) r[size_t(y)][3] = 'b';
  r[10].replace(1, 5, "bbbbb");
  r[11].replace(2, 3, "bbb");
  const int lengths[] = {2, 5, 8};
  for (int i = 0; i < 3; ++i) {
    int len = lengths[AAscending ? i : 2 - i];
    for (int y = 2 + i * 3; y < 4 + i * 3; ++y) r[size_t(y)].replace(8, size_t(len), std::string(size_t(len), '#'));
  }
  return Glyph(r);
}

// Text lines of two lengths placed left, right or centred.
QImage Align(int AWhere) {
  TRows r(16, std::string(16, '.'));
  for (int i = 0; i < 6; ++i) {
    int len = i % 2 ? 6 : 11;
    int left = AWhere == 0 ? 2 : AWhere == 1 ? 13 - len : (15 - len) / 2;
    r[size_t(2 + i * 2)].replace(size_t(left), size_t(len), std::string(size_t(len), '#'));
  }
  return Glyph(r);
}

QImage Named(const String& AName) {
  if (AName == "HDRIMG1") return Sort(true);
  if (AName == "HDRIMG2") return Sort(false);
  if (AName == "HDRIMG3")  // a header cell moving down into the group-by box
    return Glyph({"................", "##########......", "#WWWWWWWW#......", "#W######W#......", "#WWWWWWWW#......",
                  "##########......", "....b...........", "....b...........", "....b...........", "..bbbbb.........",
                  "...bbb..........", "....b...........", "ssssssssssssssss", "swww########wwws", "swwwwwwwwwwwwwws",
                  "ssssssssssssssss"});
  if (AName == "HDRIMG4") return Align(0);
  if (AName == "HDRIMG5") return Align(1);
  if (AName == "HDRIMG6") return Align(2);
  if (AName == "HDRIMG7")  // the group-by box with two grouped headers joined
    return Glyph({"................", "ssssssssssssssss", "swwwwwwwwwwwwwws", "sw#######wwwwwws", "sw#WWWWW#wwwwwws",
                  "sw#######wwwwwws", "swwww#wwwwwwwwws", "swwww#wwwwwwwwws", "swwww####wwwwwws", "swwwwwww#######s",
                  "swwwwwww#WWWWW#s", "swwwwwww#######s", "swwwwwwwwwwwwwws", "ssssssssssssssss", "................",
                  "................"});
  if (AName == "HDRIMG8")  // a small window listing fields
    return Glyph({"................", "..############..", "..#bbbbbbbbbb#..", "..############..", "..#WWWWWWWWWW#..",
                  "..#W######WWW#..", "..#WWWWWWWWWW#..", "..#W#######WW#..", "..#WWWWWWWWWW#..", "..#W#####WWWW#..",
                  "..#WWWWWWWWWW#..", "..#W########W#..", "..#WWWWWWWWWW#..", "..############..", "................",
                  "................"});
  if (AName == "HDRIMG9")  // a column's edges pushed apart
    return Glyph({"................", "................", "................", "#..............#", "#..............#",
                  "#..............#", "#...b......b...#", "#..bb......bb..#", "#.bbbbbbbbbbbb.#", "#..bb......bb..#",
                  "#...b......b...#", "#..............#", "#..............#", "#..............#", "................",
                  "................"});
  if (AName == "HDRIMG10")  // rows with the footer below
    return Glyph({"................", "################", "#WWWWWW#WWWWWWW#", "################", "#WWWWWW#WWWWWWW#",
                  "################", "#WWWWWW#WWWWWWW#", "################", "#WWWWWW#WWWWWWW#", "################",
                  "#yyyyyy#yyyyyyy#", "#yyyyyy#yyyyyyy#", "################", "................", "................",
                  "................"});
  if (AName == "HDRIMG11")  // groups, each closed by its footer
    return Glyph({"################", "#ssssssssssssss#", "################", "#W#WWWWW#WWWWWW#", "################",
                  "#W#WWWWW#WWWWWW#", "################", "#W#yyyyy#yyyyyy#", "################", "#ssssssssssssss#",
                  "################", "#W#WWWWW#WWWWWW#", "################", "#W#yyyyy#yyyyyy#", "################",
                  "................"});
  if (AName == "FTRIMG1")  // the sum sign
    return Glyph({"................", "................", "...#########....", "...##......#....", "....##..........",
                  ".....##.........", "......##........", ".......##.......", "......##........", ".....##.........",
                  "....##..........", "...##......#....", "...#########....", "................", "................",
                  "................"});
  if (AName == "FTRIMG2")  // an arrow down to the floor
    return Glyph({"................", "................", ".......bb.......", ".......bb.......", ".......bb.......",
                  ".......bb.......", ".......bb.......", "....bbbbbbbb....", ".....bbbbbb.....", "......bbbb......",
                  ".......bb.......", "................", "..############..", "..############..", "................",
                  "................"});
  if (AName == "FTRIMG3")  // an arrow up to the ceiling
    return Glyph({"................", "................", "..############..", "..############..", "................",
                  ".......bb.......", "......bbbb......", ".....bbbbbb.....", "....bbbbbbbb....", ".......bb.......",
                  ".......bb.......", ".......bb.......", ".......bb.......", ".......bb.......", "................",
                  "................"});
  if (AName == "FTRIMG4")  // one, two, three
    return Glyph({"................", "................", "................", "................", "................",
                  "..#..###..###...", ".##....#....#...", "..#..###..###...", "..#..#......#...", ".###.###..###...",
                  "................", "................", "................", "................", "................",
                  "................"});
  if (AName == "FTRIMG5")  // bars of several heights, the mean across them
    return Glyph({"................", "................", "................", ".......##.......", ".......##.......",
                  ".......##....##.", "..##...##....##.", "..##...##....##.", "RRRRRRRRRRRRRRRR", "..##...##.##.##.",
                  "..##...##.##.##.", "..##...##.##.##.", "..##...##.##.##.", "..##...##.##.##.", "################",
                  "................"});
  return QImage();
}

}  // namespace qmGridMenuResources

// The image of an upper-cased resource name, or a null image when it is none of these.
QImage qmgui::GridMenuResourceImage(const String& upperName) { return qmGridMenuResources::Named(upperName); }
