// The clipboard over the display's clipboard (headless displays keep one inside
// the process, so copy and paste work in tests too).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "Clipbrd.h"
#include "private/DCInternal.h"

namespace {

QClipboard* Board() {
  qmgui::EnsureDisplay();
  return QGuiApplication::clipboard();
}

}  // namespace

bool ClipboardSetText(const String& text) {
  QClipboard* b = Board();
  if (!b) return false;
  // decode through code points, so broken bytes cannot reach other programs
  std::u32string cps = Utf8ToUtf32(text);
  b->setText(QString::fromUcs4(cps.data(), qsizetype(cps.size())));
  return true;
}

bool ClipboardGetText(String& text) {
  QClipboard* b = Board();
  if (!b) return false;
  const QMimeData* m = b->mimeData();
  if (!m || !m->hasText()) return false;
  text = b->text().toStdString();
  return true;
}

bool ClipboardSetBitmap(HBITMAP bitmap) {
  QClipboard* b = Board();
  if (!b || !bitmap) return false;
  b->setImage(bitmap->image.copy());
  return true;
}

HBITMAP ClipboardGetBitmap() {
  QClipboard* b = Board();
  if (!b) return nullptr;
  const QMimeData* m = b->mimeData();
  if (!m || !m->hasImage()) return nullptr;
  QImage img = b->image();
  if (img.isNull()) return nullptr;
  HBITMAP bm = CreateBitmap(img.width(), img.height());
  bm->image = img.convertToFormat(QImage::Format_RGB32);
  return bm;
}

bool ClipboardHasFormat(UINT format) {
  QClipboard* b = Board();
  if (!b) return false;
  const QMimeData* m = b->mimeData();
  if (!m) return false;
  if (format == CF_TEXT || format == CF_UNICODETEXT) return m->hasText();
  if (format == CF_BITMAP) return m->hasImage();
  return false;
}

void ClipboardClear() {
  if (QClipboard* b = Board()) b->clear();
}

String TClipboard::AsText() const {
  String s;
  ClipboardGetText(s);
  return s;
}

TClipboard* Clipboard() {
  static TClipboard c;
  return &c;
}
