// What the grid benchmarks share: the clock, the resident set, the heap in use,
// Qt's notes kept quiet, the start-up of both sides, the grid's font for Qt, a
// Qt table set up as our grids are, and a key given to a Qt item view until
// painted.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyleFactory>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grid/qcGrid.h"
#include "grid/qcGridCommon.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Windows.h"

namespace gridbench {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The resident set in KB.
inline long RssKB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

// The bytes the allocator has handed out and not yet had back (heap and
// mapped blocks). Unlike the resident set it does not hide an allocation that
// reuses memory freed earlier in the run, nor count freed memory still mapped,
// so two sides measured one after the other are measured alike.
inline long long HeapBytes() {
  struct mallinfo2 m = mallinfo2();
  return (long long)(m.uordblks + m.hblkhd);
}

inline void QuietQtNotes(QtMsgType, const QMessageLogContext&, const QString&) {}

// "--records N --repeat R" (the count's flag named by the benchmark); a count
// below AMinCount or a repeat below 1 is raised to it.
struct TBenchArgs {
  int Count;
  int Repeat;
};

inline TBenchArgs ReadBenchArgs(int argc, char** argv, const char* ACountFlag, int ADefaultCount, int AMinCount = 1) {
  TBenchArgs args{ADefaultCount, 3};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], ACountFlag)) args.Count = std::max(AMinCount, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--repeat")) args.Repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  return args;
}

// Both sides start alike: offscreen unless told otherwise, Qt's notes quiet,
// no antialiasing in our drawing, our window system over Qt Widgets, the grid
// registered and Qt in its Fusion style.
inline void StartGridBench() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(QuietQtNotes);
  SetAntialiasing(false);
  UseWidgetsDisplay();
  Application();
  qcGridInitialize();
  QApplication::setStyle(QStyleFactory::create("Fusion"));
}

// Qt draws with the grid's font: its family and pixel height. The window system
// maps the forms' stored font names to installed families; a name it does not
// know falls back as ours does.
inline QFont GridFont() {
  TForm probe(nullptr);
  auto* grid = new TqcGrid(&probe);
  QString family = QString::fromStdString(grid->Font().Name());
  if (!QFontDatabase::families().contains(family)) family = "DejaVu Sans";
  QFont font(family);
  font.setPixelSize(std::abs(grid->Font().Height()));
  return font;
}

// A Qt table set up as our grids are: the grid's font, the same size, fixed
// rows of our height and no row header.
inline void SetUpQtTable(QTableView& AView, const QFont& AFont, int AWidth, int AHeight, int ARowHeight) {
  AView.setFont(AFont);
  AView.resize(AWidth, AHeight);
  AView.verticalHeader()->setMinimumSectionSize(ARowHeight);
  AView.verticalHeader()->setDefaultSectionSize(ARowHeight);
  AView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  AView.verticalHeader()->hide();
}

inline void QtKey(QAbstractItemView& AView, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
  QApplication::sendEvent(&AView, &press);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers);
  QApplication::sendEvent(&AView, &release);
  AView.viewport()->repaint();
}

}  // namespace gridbench
