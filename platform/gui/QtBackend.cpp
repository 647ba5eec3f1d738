// The display: the Qt application, one frameless Qt window per top-level window
// showing its retained image, and Qt's input turned into our input.
#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "private/DCInternal.h"
#include "platform/rtl/Threads.h"

namespace qmgui {
namespace {

bool g_offscreen = false;
// Windows we asked the display to activate and it has not reported yet: their
// focus reports are answers to us, not the user's doing.
std::deque<QWindow*> g_pendingActivation;
bool g_widgets = false;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// A window's pixels are all written before it first shows (filled, then
// painted). Fresh memory taken one page at a time costs a page fault each, a
// large share of a process's start on some machines (a virtual machine pays
// far more per fault); the kernel makes the pages in one call instead. Only
// whole pages inside the pixels are asked for; a kernel without the call
// refuses it and the pages come by faults as before.
void PopulatePixels(uchar* bits, qsizetype bytes) {
  static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  if (!bits || bytes <= 0 || page == 0) return;
  uintptr_t first = (reinterpret_cast<uintptr_t>(bits) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(bits) + uintptr_t(bytes)) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

Word VkFromQt(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return Word('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return Word('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return Word(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    default: return 0;
  }
}

TInputButton ButtonFromQt(Qt::MouseButton b) {
  if (b == Qt::RightButton) return ibRight;
  if (b == Qt::MiddleButton) return ibMiddle;
  return ibLeft;
}

// A top-level window holds one picture. Once the window has been shown, the
// surface our device contexts draw on is the pixels of the window's backing
// store itself, so the display is shown them without a second copy; a window
// drawn on before its first showing keeps pixels of its own until then.
// Drawing happens at any time, not only in a paint event: a flush notes the
// changed area, and the next update request hands it to the display, as an
// update of a painted window would.
class TQtWindow : public QWindow {
public:
  TQtWindow(HWND h, bool noFocus) : FWnd(h) {
    setSurfaceType(QSurface::RasterSurface);
    Qt::WindowFlags f = Qt::FramelessWindowHint;
    if (noFocus) f |= Qt::Tool | Qt::WindowDoesNotAcceptFocus;
    setFlags(f);
  }
  ~TQtWindow() override { ReleasePainter(&image); }
  // What the device contexts draw on (window coordinates, RGB32). Copies of it
  // are to be deep ones (copy()): the pixels belong to the backing store.
  QImage image;

  // The surface at a new size, keeping the pixels that still fit; white elsewhere.
  void Resize(int w, int h) {
    if (image.width() == w && image.height() == h) return;
    ReleasePainter(&image);
    QImage n(w, h, QImage::Format_RGB32);
    n.fill(Qt::white);
    if (!image.isNull()) {
      QPainter p(&n);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, image);
    }
    // the old pixels go with the store's resize: the surface lets go of them first
    image = n;
    if (FStore) {
      FStore->resize(image.size());
      Bind();
    }
  }
  // A window made to be shown at once: the display's window and its store are
  // made now, and the surface is the store's picture from the start, instead
  // of pixels of its own that are filled, painted and then copied into a
  // second picture at the first showing.
  void MakeShown(const QRect& geometry) {
    setGeometry(geometry);
    create();
    FStore = std::make_unique<QBackingStore>(this);
    FStore->resize(geometry.size());
    QImage* s = StoreImage(geometry.size());
    if (!s) return;  // a scaled display: the surface gets pixels of its own
    PopulatePixels(s->bits(), s->sizeInBytes());
    image = QImage(s->bits(), s->width(), s->height(), s->bytesPerLine(), QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  // The surface changed there: the display shows it at the next update.
  void Flush(const QRect& r) {
    if (!isVisible()) return;  // showing again exposes the whole window
    FPending |= r;
    if (isExposed()) requestUpdate();
  }

protected:
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) Present(QRect(QPoint(0, 0), image.size()));
  }
  void paintEvent(QPaintEvent*) override { Present(QRect(QPoint(0, 0), image.size())); }
  void mouseMoveEvent(QMouseEvent* e) override {
    QPoint g = e->globalPosition().toPoint();
    InputMouseMove(g.x(), g.y());
  }
  void mousePressEvent(QMouseEvent* e) override { Button(e, true); }
  // The display reports the second press of a double click once as a press and
  // then again as a double click: the press has gone in already, and the window
  // system makes the double click out of it by its own clock.
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { Button(e, false); }
  void wheelEvent(QWheelEvent* e) override {
    QPoint d = e->angleDelta();
    if (d.y()) InputMouseWheel(d.y(), false);
    if (d.x()) InputMouseWheel(d.x(), true);
  }
  void keyPressEvent(QKeyEvent* e) override {
    Word vk = VkFromQt(e->key());
    String text = e->text().toStdString();
    if (!vk) {
      if (!text.empty()) InputText(text);
      return;
    }
    // control characters come from our own translation
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 32) text.clear();
    InputKey(vk, true, text);
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    Word vk = VkFromQt(e->key());
    if (vk && !e->isAutoRepeat()) InputKey(vk, false);
  }
  bool event(QEvent* e) override {
    // Taking input-method text lets the display's compose support turn dead
    // keys and compose sequences into their characters; without it they would
    // arrive as the bare keys.
    if (e->type() == QEvent::InputMethodQuery) {
      auto* q = static_cast<QInputMethodQueryEvent*>(e);
      if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, true);
      q->accept();
      return true;
    }
    if (e->type() == QEvent::InputMethod) {
      auto* im = static_cast<QInputMethodEvent*>(e);
      if (!im->commitString().isEmpty()) InputText(im->commitString().toStdString());
      im->accept();
      return true;
    }
    if (e->type() == QEvent::Close) {
      // a disabled window (under a modal one) takes no input, a close request included
      if (IsWindowEnabled(FWnd)) PostMessage(FWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      e->ignore();
      return true;
    }
    if (e->type() == QEvent::UpdateRequest) {
      QRegion pending = FPending;
      FPending = QRegion();
      if (handle()) Present(pending);
      return true;
    }
    return QWindow::event(e);
  }

private:
  // The store's picture when the surface can be it: an image of the surface's
  // size whose pixels are laid out as the surface's. Null otherwise (a scaled
  // display): the surface keeps its own pixels and is copied to the store.
  QImage* StoreImage() { return StoreImage(image.size()); }
  QImage* StoreImage(const QSize& size) {
    QPaintDevice* d = FStore->paintDevice();
    if (!d || d->devType() != QInternal::Image) return nullptr;
    auto* s = static_cast<QImage*>(d);
    if (s->size() != size || s->isNull()) return nullptr;
    if (s->format() != QImage::Format_RGB32 && s->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    return s;
  }
  // Makes the surface the store's picture, with what the surface shows: on the
  // first showing, after a resize, and again whenever a copy taken of the
  // surface made drawing part the two.
  void Bind() {
    if (!FStore) {
      FStore = std::make_unique<QBackingStore>(this);
      FStore->resize(image.size());
    }
    QImage* s = StoreImage();
    if (!s || image.constBits() == s->constBits()) return;
    ReleasePainter(&image);
    // the store's format may carry an alpha byte it does not show: the surface
    // reads the same words as RGB32, as before
    QImage wrapped(s->bits(), s->width(), s->height(), s->bytesPerLine(), QImage::Format_RGB32);
    const qsizetype row = qsizetype(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) std::memcpy(wrapped.scanLine(y), image.constScanLine(y), size_t(row));
    image = wrapped;
  }
  // Hands an area of the surface to the display.
  void Present(const QRegion& r) {
    if (!isExposed() || image.isNull()) return;
    Bind();
    QRegion area = r & QRect(QPoint(0, 0), image.size());
    if (area.isEmpty()) return;
    FStore->beginPaint(area);
    if (const QImage* s = StoreImage(); !s || s->constBits() != image.constBits()) {
      QPainter p(FStore->paintDevice());
      p.setCompositionMode(QPainter::CompositionMode_Source);
      for (const QRect& x : area) p.drawImage(x, image, x);
    }
    FStore->endPaint();
    FStore->flush(area);
  }

  // A button, after a move to its point when the pointer got there unseen.
  void Button(QMouseEvent* e, bool down) {
    QPoint g = e->globalPosition().toPoint();
    TPoint c;
    GetCursorPos(c);
    if (c.X != g.x() || c.Y != g.y()) InputMouseMove(g.x(), g.y());
    InputMouseButton(ButtonFromQt(e->button()), down);
  }
  HWND FWnd;
  std::unique_ptr<QBackingStore> FStore;  // made at the first showing
  QRegion FPending;                       // flushed, not yet shown
};

void RestackDisplay();
// Our windows in the order we have had the display stack them, bottom to top
// (a window mapped or raised goes on top).
std::vector<QWindow*> g_displayStack;
void NoteStacked(QWindow* w, bool onTop) {
  auto& s = g_displayStack;
  s.erase(std::remove(s.begin(), s.end(), w), s.end());
  if (onTop) s.push_back(w);
}

class TQtBackend : public TTopLevelBackend {
public:
  explicit TQtBackend(TWnd* w) {
    FWin = std::make_unique<TQtWindow>(w->handle, (w->exStyle & WS_EX_NOACTIVATE) != 0);
    FWin->setTitle(QString::fromStdString(w->text));
    if (HICON__* icon = w->icons[1] ? w->icons[1] : w->icons[0]) SetIcon(icon);
    FWnd = w->handle;
    if (w->style & WS_VISIBLE)
      FWin->MakeShown(QRect(w->rect.Left, w->rect.Top, std::max(w->rect.Width(), 1), std::max(w->rect.Height(), 1)));
    Resize(w->rect.Width(), w->rect.Height());
  }
  void SetGeometry(const TRect& r) override {
    Resize(r.Width(), r.Height());
    FWin->setGeometry(r.Left, r.Top, std::max(r.Width(), 1), std::max(r.Height(), 1));
    TWnd* w = FindWnd(FWnd);
    if (g_offscreen) return;  // the offscreen display has no shaped windows
    if (w && w->region) {
      QRegion mask;
      for (const TRect& x : RegionRects(w->region)) mask |= QRect(x.Left, x.Top, x.Width(), x.Height());
      FWin->setMask(mask);
    } else {
      FWin->setMask(QRegion());
    }
  }
  void SetVisible(bool visible, bool activate) override {
    if (!visible) {
      FWin->hide();
      NoteStacked(FWin.get(), false);
      return;
    }
    FWin->show();
    NoteStacked(FWin.get(), true);
    RestackDisplay();
    if (activate) Activate();
  }
  void Activate() override {
    if (g_offscreen || !FWin->isVisible()) return;
    g_pendingActivation.push_back(FWin.get());
    if (g_pendingActivation.size() > 16) g_pendingActivation.pop_front();
    FWin->requestActivate();
  }
  ~TQtBackend() override {
    NoteStacked(FWin.get(), false);
    auto& p = g_pendingActivation;
    p.erase(std::remove(p.begin(), p.end(), FWin.get()), p.end());
  }
  void Flush(const TRect& r) override { FWin->Flush(QRect(r.Left, r.Top, r.Width(), r.Height())); }
  void SetMinimized(bool minimized) override {
    if (minimized) FWin->showMinimized();
    else if (FWin->isVisible()) FWin->showNormal();
  }
  void SetTitle(const String& t) override { FWin->setTitle(QString::fromStdString(t)); }
  void SetIcon(HICON__* icon) override {
    QImage img = IconImage(icon);
    FWin->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
  }
  void Raise() override { RestackDisplay(); }
  QWindow* Window() const { return FWin.get(); }
  void* Surface() override { return &FWin->image; }
  void SetShape(Qt::CursorShape shape) {
    if (FWin->cursor().shape() != shape) FWin->setCursor(QCursor(shape));
  }
  void SetCursor(const QCursor& c) { FWin->setCursor(c); }

private:
  void Resize(int w, int h) { FWin->Resize(std::max(w, 1), std::max(h, 1)); }
  std::unique_ptr<TQtWindow> FWin;
  HWND FWnd = nullptr;
};

// The screen overlay. A display without a compositing manager shows a window's
// alpha channel as black, so the overlay is an opaque window cut to a shape:
// the pixels where the drawing differs from the picture of our windows it was
// drawn on. It never takes the mouse (an empty input shape) and is mapped only
// while that shape holds anything.
class TOverlayWindow : public QRasterWindow {
public:
  TOverlayWindow() {
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus);
  }
  QImage image;     // what the screen context draws on
  QImage base;      // the picture it started from
  QRegion ink;      // where image and base differ
  bool prepared = false;

protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(e->rect(), image, e->rect());
  }
};

TOverlayWindow* Overlay() {
  static TOverlayWindow* w = nullptr;
  if (!w) {
    EnsureDisplay();
    w = new TOverlayWindow;
    TRect s = PrimaryScreenRect();
    w->setGeometry(s.Left, s.Top, std::max(s.Width(), 1), std::max(s.Height(), 1));
  }
  return w;
}

// The overlay's picture is made when the screen context is first drawn on or
// read: one that only measures text, as the grids' layout does at start-up,
// costs no pixels.
QImage& OverlayImage(TOverlayWindow* w) {
  if (w->image.isNull()) {
    TRect s = PrimaryScreenRect();
    w->image = QImage(std::max(s.Width(), 1), std::max(s.Height(), 1), QImage::Format_ARGB32_Premultiplied);
    w->image.fill(Qt::black);
  }
  return w->image;
}

// Our visible top-level windows as the screen shows them, back to front, on
// black (the overlay's coordinates). Other programs' windows are not in it:
// reading the whole screen back at the start of each drawing costs too long.
void OverlayPaintWindows(QImage& out, const QPoint& screenOrigin) {
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(out.rect(), Qt::black);
  auto& tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    TWnd* t = *it;
    if (!t->backend || !(t->style & WS_VISIBLE)) continue;
    auto* img = static_cast<QImage*>(t->backend->Surface());
    ReleasePainter(img);
    QPoint at = QPoint(t->rect.Left, t->rect.Top) - screenOrigin;
    QRegion clip(QRect(at, img->size()));
    if (t->region) {
      QRegion shape;
      for (const TRect& x : RegionRects(t->region)) shape |= QRect(x.Left, x.Top, x.Width(), x.Height());
      clip &= shape.translated(at);
    }
    p.setClipRegion(clip);
    p.drawImage(at, *img);
  }
}

// The pixels of an area where image and base differ, as rows of runs.
QRegion OverlayInkIn(const QImage& image, const QImage& base, const QRect& area) {
  QList<QRect> runs;
  QRect a = area & image.rect();
  for (int y = a.top(); y <= a.bottom(); ++y) {
    auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    auto* under = reinterpret_cast<const QRgb*>(base.constScanLine(y));
    int x = a.left();
    while (x <= a.right()) {
      if (line[x] == under[x]) {
        ++x;
        continue;
      }
      int from = x;
      while (x <= a.right() && line[x] != under[x]) ++x;
      runs.append(QRect(from, y, x - from, 1));
    }
  }
  QRegion r;
  r.setRects(runs.constData(), int(runs.size()));
  return r;
}

// A display without a window manager stacks windows only as it is told, and one
// raised alone would cover the windows that our z-order keeps above it (owned,
// top-most). The windows are raised from the first one, counted from the
// bottom, whose place differs from ours: raising those already in place would
// only expose and repaint them.
void RestackDisplay() {
  if (g_offscreen) return;
  std::vector<QWindow*> want;  // bottom to top
  auto& tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if ((*it)->backend && ((*it)->style & WS_VISIBLE))
      want.push_back(static_cast<TQtBackend*>((*it)->backend.get())->Window());
  std::vector<QWindow*> have;
  for (QWindow* w : g_displayStack)
    if (std::find(want.begin(), want.end(), w) != want.end()) have.push_back(w);
  size_t same = 0;
  while (same < want.size() && same < have.size() && want[same] == have[same]) ++same;
  for (size_t i = same; i < want.size(); ++i) {
    want[i]->raise();
    NoteStacked(want[i], true);
  }
  TOverlayWindow* overlay = Overlay();
  if (same < want.size() && overlay->isVisible()) overlay->raise();
}

}  // namespace

void* ScreenOverlaySurface() { return &Overlay()->image; }

void ScreenOverlayMake() { OverlayImage(Overlay()); }

void ScreenOverlayPrepare() {
  TOverlayWindow* w = Overlay();
  OverlayImage(w);
  if (w->prepared) return;
  // nothing is drawn: the drawing starts on what our windows show now
  ReleasePainter(&w->image);
  TRect s = PrimaryScreenRect();
  OverlayPaintWindows(w->image, QPoint(s.Left, s.Top));
  w->base = w->image.copy();
  w->ink = QRegion();
  w->prepared = true;
}

void ScreenOverlayFlush(const TRect& dirty) {
  TOverlayWindow* w = Overlay();
  if (!w->prepared) return;
  ReleasePainter(&w->image);
  QRect area = QRect(dirty.Left, dirty.Top, dirty.Width(), dirty.Height()) & w->image.rect();
  w->ink = (w->ink - QRegion(area)) | OverlayInkIn(w->image, w->base, area);
  if (w->ink.isEmpty()) {
    // all undone (XOR drawn twice): the next drawing starts on a new picture
    w->prepared = false;
    if (w->isVisible()) w->hide();
    return;
  }
  if (!g_offscreen) w->setMask(w->ink);
  if (!w->isVisible()) {
    w->show();
    w->raise();
  }
  w->update(area);
}

// Qt's raster engine hands a fill of many spans (an antialiased icon, a
// window's background) to the global thread pool and waits until every part is
// done. The pool makes its threads on first use, so the first such fills of a
// process wait for new threads to be created and scheduled: several
// milliseconds of the main thread's start, spent before its first paint.
// The threads are started as the display opens instead; the main thread does
// not wait for them, and the drawing before the first paint finds them ready.
// Each start-up task waits (briefly, bounded) for the others to begin, so the
// pool makes a thread for each rather than running them one after another on
// its first thread.
void StartDrawingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool) return;
  const int count = std::min(4, pool->maxThreadCount() - pool->activeThreadCount());
  if (count <= 0) return;
  struct TGate {
    std::mutex Lock;
    std::condition_variable Arrived;
    int Count = 0;
  };
  auto gate = std::make_shared<TGate>();
  for (int i = 0; i < count; ++i)
    pool->start([gate, count] {
      std::unique_lock<std::mutex> lock(gate->Lock);
      if (++gate->Count == count) gate->Arrived.notify_all();
      gate->Arrived.wait_for(lock, std::chrono::milliseconds(50), [&] { return gate->Count >= count; });
    });
}

std::unique_ptr<TTopLevelBackend> CreateBackend(TWnd* w) {
  if (w->hidden) return nullptr;
  EnsureDisplay();
  return std::make_unique<TQtBackend>(w);
}

void EnsureDisplay() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "quillmere";
  static char* argv[] = {arg0, nullptr};
  // the plain display starts faster; widgets only when asked for (the tray)
  QGuiApplication* app = g_widgets ? new QApplication(argc, argv) : new QGuiApplication(argc, argv);
  g_offscreen = QGuiApplication::platformName() == "offscreen";
  StartDrawingThreads();
  // a worker's synchronised call arrives as a message, so every loop looks again
  SetWakeMainThread([] { PostMessage(nullptr, WM_NULL, 0, 0); });
  if (!g_offscreen) {
    QObject::connect(app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState st) {
      if (st == Qt::ApplicationInactive) InputAppDeactivated();
    });
    QObject::connect(app, &QGuiApplication::focusWindowChanged, [](QWindow* win) {
      if (!win) return;
      auto& p = g_pendingActivation;
      auto it = std::find(p.begin(), p.end(), win);
      if (it != p.end()) {
        p.erase(p.begin(), it + 1);
        // An activation we asked for arriving late is news only when it is the
        // last one asked and the application lost its active window meanwhile
        // (the display reported the application inactive between the two).
        if (!p.empty() || GetActiveWindow()) return;
      }
      // The display may focus a window that is not one of ours (a widget's).
      auto* ours = dynamic_cast<TQtWindow*>(win);
      if (!ours) return;
      for (TWnd* t : TopLevels()) {
        if (t->backend && t->backend->Surface() == &ours->image) {
          if (GetActiveWindow() != t->handle) InputAppActivated(t->handle);
          break;
        }
      }
    });
  }
}

void UseWidgetsDisplay() { g_widgets = true; }

void WakeDisplay() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread())) d->wakeUp();
}

void PumpDisplay(int waitMs) {
  EnsureDisplay();
  if (waitMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QTimer t;
  if (waitMs > 0) {
    t.setSingleShot(true);
    t.start(waitMs);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {
QList<QScreen*> ScreensPrimaryFirst() {
  EnsureDisplay();
  QList<QScreen*> list = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) {
    list.removeAll(primary);
    list.prepend(primary);
  }
  return list;
}
TRect FromQRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }
}  // namespace

int DisplayScreenCount() { return std::max<int>(1, int(ScreensPrimaryFirst().size())); }

TRect DisplayScreenRect(int index) {
  auto list = ScreensPrimaryFirst();
  if (index < 0 || index >= list.size()) return TRect(0, 0, 1024, 768);
  return FromQRect(list[index]->geometry());
}

TRect DisplayWorkArea(int index) {
  auto list = ScreensPrimaryFirst();
  if (index < 0 || index >= list.size()) return TRect(0, 0, 1024, 768);
  return FromQRect(list[index]->availableGeometry());
}

TRect PrimaryScreenRect() {
  EnsureDisplay();
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return TRect(0, 0, 1024, 768);
  QRect r = s->geometry();
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

TRect PrimaryWorkArea() {
  EnsureDisplay();
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return TRect(0, 0, 1024, 768);
  QRect r = s->availableGeometry();
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

void DisplayCursor(HCURSOR cursor) {
  if (!QCoreApplication::instance()) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (int(reinterpret_cast<intptr_t>(cursor))) {
    case 0: shape = Qt::BlankCursor; break;
    case IDC_IBEAM: shape = Qt::IBeamCursor; break;
    case IDC_WAIT: shape = Qt::WaitCursor; break;
    case IDC_CROSS: shape = Qt::CrossCursor; break;
    case IDC_UPARROW: shape = Qt::UpArrowCursor; break;
    case IDC_SIZENWSE: shape = Qt::SizeFDiagCursor; break;
    case IDC_SIZENESW: shape = Qt::SizeBDiagCursor; break;
    case IDC_SIZEWE: shape = Qt::SizeHorCursor; break;
    case IDC_SIZENS: shape = Qt::SizeVerCursor; break;
    case IDC_SIZE: case IDC_SIZEALL: shape = Qt::SizeAllCursor; break;
    case IDC_NO: shape = Qt::ForbiddenCursor; break;
    case IDC_HAND: shape = Qt::PointingHandCursor; break;
    case IDC_APPSTARTING: shape = Qt::BusyCursor; break;
    case IDC_HELP: shape = Qt::WhatsThisCursor; break;
    default: break;
  }
  QImage drawn;
  QPoint hot;
  bool isDrawn = DrawnCursorImage(cursor, drawn, hot);
  for (TWnd* t : TopLevels()) {
    if (!t->backend) continue;
    auto* b = static_cast<TQtBackend*>(t->backend.get());
    if (isDrawn) b->SetCursor(QCursor(QPixmap::fromImage(drawn), hot.x(), hot.y()));
    else b->SetShape(shape);
  }
}

void DisplayMovePointer(TPoint screen) {
  if (QCoreApplication::instance() && !g_offscreen) QCursor::setPos(screen.X, screen.Y);
}

void DisplayBeep() {
  if (!g_offscreen && g_widgets && QCoreApplication::instance()) QApplication::beep();
}

}  // namespace qmgui
