// What the grid benchmarks share: the clock, the resident set, Qt's notes kept
// quiet, and a key given to a Qt item view until painted.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <cstdio>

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

inline void QuietQtNotes(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void QtKey(QAbstractItemView& AView, int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
  QApplication::sendEvent(&AView, &press);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers);
  QApplication::sendEvent(&AView, &release);
  AView.viewport()->repaint();
}

}  // namespace gridbench
