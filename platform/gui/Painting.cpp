// Regions, update regions, BeginPaint/GetDC, scrolling and the device-context
// core, drawn with QPainter on the top-level windows' retained images.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "private/DCInternal.h"


namespace qmgui {
namespace {


// The part of the image a window may draw on, in top-level image coordinates:
// within every ancestor's client area and shape, less the siblings above it
// where WS_CLIPSIBLINGS asks for it (and its children when asked). The
// ancestors' client areas are intersected as rectangles first and only what
// overlaps that box is cut as regions, so that the usual window (no shapes,
// nothing above it) costs no region arithmetic; the caret asks this for every
// typed key.
QRegion VisibleRegion(TWnd* w, bool clientOnly, bool clipChildren) {
  // Works in two passes: plain rectangles first, then regions on the box that is left. A 100x50
  // child at (10, 10) in a parent whose client area covers (0, 0) to (60, 60) of the image keeps
  // the box at (10, 10), 50 wide and 50 high. An empty box returns early, before any shape or
  // sibling is looked at.
  TPoint o = OriginInTopLevel(w);
  QRect box = clientOnly ? QRect(o.X + w->client.Left, o.Y + w->client.Top, w->client.Width(), w->client.Height())
                         : QRect(o.X, o.Y, w->rect.Width(), w->rect.Height());
  for (TWnd* c = w; c->IsChild() && !box.isEmpty(); c = c->parent) {
    TWnd* p = c->parent;
    TPoint po = OriginInTopLevel(p);
    QRect client(po.X + p->client.Left, po.Y + p->client.Top, p->client.Width(), p->client.Height());
    // An empty client area must empty the box outright, which also ends the loop through its
    // condition.
    box = client.isEmpty() ? QRect() : box & client;
  }
  if (box.isEmpty()) return QRegion();
  QRegion r(box);
  if (w->region) r &= w->region->rgn.translated(o.X, o.Y);
  // Takes one window out of the result. The test against the box skips windows that lie elsewhere,
  // so no region is built for them. A shaped window removes just its shape, cut to its own
  // rectangle, and what lies behind its transparent corners stays drawable.
  auto cut = [&](TWnd* s) {
    TPoint so = OriginInTopLevel(s);
    QRect sr(so.X, so.Y, s->rect.Width(), s->rect.Height());
    if (sr.isEmpty() || !sr.intersects(box)) return;
    if (s->region) r -= s->region->rgn.translated(so.X, so.Y) & QRegion(sr);
    else r -= QRegion(sr);
  };
  // WS_CLIPSIBLINGS is read anew at each level, so a window can also be cut by the siblings of its
  // ancestors, each ancestor deciding for its own level.
  for (TWnd* c = w; c->IsChild(); c = c->parent) {
    TWnd* p = c->parent;
    if (p->region) {
      TPoint po = OriginInTopLevel(p);
      r &= p->region->rgn.translated(po.X, po.Y);
    }
    if (c->style & WS_CLIPSIBLINGS) {
      for (TWnd* s : p->children) {
        // The children list runs front to back, so stopping at the window itself leaves the
        // siblings behind it uncut.
        if (s == c) break;
        if (s->style & WS_VISIBLE) cut(s);
      }
    }
  }
  if (clipChildren)
    for (TWnd* ch : w->children)
      if (ch->style & WS_VISIBLE) cut(ch);
  return r;
}

// Creates the backend on first use and returns null when that fails, so callers check before
// drawing. The cast relies on Surface() returning a QImage pointer as void*.
QImage* ImageOf(TWnd* top) {
  if (!top->backend) top->backend = CreateBackend(top);
  if (!top->backend) return nullptr;
  return static_cast<QImage*>(top->backend->Surface());
}


}  // namespace
}  // namespace qmgui

using namespace qmgui;


namespace qmgui {
namespace {


// Ends drawing on a window context. The painter is released even if nothing was drawn, and before
// the backend is told, so that the pixels are complete when they are shown. The dirty rectangle is
// in top-level image coordinates. The window is looked up again by handle because it may have been
// destroyed while the context was held.
void FlushDC(HDC dc) {
  if (dc->wnd) ReleasePainter(dc->image);
  if (!dc->wnd || dc->dirty.isEmpty()) return;
  TWnd* w = FindWnd(dc->wnd);
  if (!w) return;
  TWnd* top = TopLevelOf(w);
  if (top->backend) top->backend->Flush(FromQ(dc->dirty));
  dc->dirty = QRect();
}

// Builds a context the caller has to flush and delete. Its origin is the window corner for a
// whole-window context and the client corner otherwise: with the window at (30, 40) in the image
// and client.Left 4 and client.Top 23, client point (0, 0) is image pixel (34, 63). The result is
// null without an image.
HDC MakeWindowDC(TWnd* w, bool whole, bool clipChildren) {
  TWnd* top = TopLevelOf(w);
  QImage* img = ImageOf(top);
  if (!img) return nullptr;
  auto* dc = new HDC__;
  dc->wnd = w->handle;
  dc->image = img;
  dc->windowDC = whole;
  TPoint o = OriginInTopLevel(w);
  dc->devOrigin = whole ? QPoint(o.X, o.Y) : QPoint(o.X + w->client.Left, o.Y + w->client.Top);
  // The visible region comes in image coordinates and is stored relative to the context's origin.
  // A window that is not visible still gets a context, but with an empty clip, so drawing on it
  // has no effect and callers need no special case.
  dc->sysClip = IsVisibleChain(w) ? VisibleRegion(w, !whole, clipChildren).translated(-dc->devOrigin) : QRegion();
  InitState(dc);
  return dc;
}

// Adds to what is already pending. The part outside the client area is dropped first, and when
// nothing remains the erase flag is left alone too. The flag is sticky: a later call with erase
// false does not take back an earlier request.
void AddUpdate(TWnd* w, const QRegion& clientRgn, bool erase) {
  QRegion r = clientRgn & QRegion(0, 0, w->client.Width(), w->client.Height());
  if (r.isEmpty()) return;
  if (!w->update) w->update = new HRGN__;
  w->update->rgn |= r;
  if (erase) w->eraseNeeded = true;
  NotePaintPending(w);
  NoteQueueChanged();
}

// Invalidates a window (client coordinates), then its children: all of them, or
// only when the window does not clip them, as the original does.
void Invalidate(TWnd* w, const QRegion& clientRgn, bool erase, int childMode) {
  // childMode 1 takes in all visible children, 2 takes in none, and 0 depends on WS_CLIPCHILDREN.
  // Windows that are not visible collect no update here.
  if (!IsVisibleChain(w)) return;
  AddUpdate(w, clientRgn, erase);
  bool children = childMode == 1 || (childMode == 0 && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  for (TWnd* c : w->children) {
    if (!(c->style & WS_VISIBLE)) continue;
    // A child's rect is in its parent's client coordinates, while its client rect is relative to
    // its own window corner, hence the two shifts. With rect.Left 20 and client.Left 2, x = 25 in
    // the parent becomes 5 in the child's window and 3 in its client area.
    QRegion part = clientRgn & QRegion(ToQ(c->rect));
    if (part.isEmpty()) continue;
    // whole-window part (non-client too)
    QRegion inChild = part.translated(-c->rect.Left, -c->rect.Top);
    // Whatever falls outside the child's client area touches its frame, which is not part of the
    // update region and has to be flagged on its own.
    if (!(inChild - QRegion(ToQ(c->client))).isEmpty()) {
      c->ncPaintNeeded = true;
      NotePaintPending(c);
    }
    Invalidate(c, inChild.translated(-c->client.Left, -c->client.Top), erase, childMode == 1 ? 1 : 0);
  }
}

// The reverse of Invalidate, with the same childMode values. A null region stands for the whole
// window and also cancels a pending internal paint, which a region does not. A pending frame paint
// is left as it is.
void Validate(TWnd* w, const QRegion* clientRgn, int childMode) {
  if (w->update) {
    if (clientRgn) w->update->rgn -= *clientRgn;
    else w->update->rgn = QRegion();
    // The erase request is dropped once no area is left; while some remains, that part still needs
    // its background.
    if (w->update->rgn.isEmpty()) w->eraseNeeded = false;
  }
  if (!clientRgn) w->internalPaint = false;
  bool children = childMode == 1 || (childMode == 0 && !(w->style & WS_CLIPCHILDREN));
  if (!children) return;
  for (TWnd* c : w->children) {
    if (clientRgn) {
      // Both shifts of Invalidate in one step, from the parent's client coordinates straight to
      // the child's, because the frame does not matter here.
      QRegion part = (*clientRgn & QRegion(ToQ(c->rect))).translated(-c->rect.Left - c->client.Left, -c->rect.Top - c->client.Top);
      Validate(c, &part, childMode);
    } else {
      Validate(c, nullptr, childMode);
    }
  }
}

QRegion ClientArea(TWnd* w) { return QRegion(0, 0, w->client.Width(), w->client.Height()); }

}  // namespace

std::vector<TRect> RegionRects(HRGN rgn) {
  std::vector<TRect> out;
  if (!rgn) return out;
  for (const QRect& r : rgn->rgn) out.push_back(FromQ(r));
  return out;
}

// A null region means the whole client area. Without children the mode is 2, so that they are left
// out even when the window does not clip them.
void InvalidateWindowArea(TWnd* w, HRGN clientRgn, bool erase, bool children) {
  Invalidate(w, clientRgn ? clientRgn->rgn : ClientArea(w), erase, children ? 1 : 2);
}

// Three independent reasons to paint: an update area, an internal paint that needs no area, and a
// frame to draw. Code that sets one of them must also call NotePaintPending, or
// FindWindowNeedingPaint will not see the window.
bool HasUpdate(TWnd* w) {
  return (w->update && !w->update->rgn.isEmpty()) || w->internalPaint || w->ncPaintNeeded;
}

namespace {

// Handles of the windows that may have something to paint. The queue asks for
// the next window to paint several times per message, so it must not walk every
// window: a window joins when it gets an update region, a frame to draw or an
// internal paint, and leaves when it is destroyed or is found with nothing left
// (validated or painted). Handles are never reused, so a stale one finds nothing.
std::unordered_set<HWND>& PaintPendingSet() {
  // Allocated once and not freed, so the set is still usable while static objects are being
  // destroyed at exit.
  static auto* pending = new std::unordered_set<HWND>;
  return *pending;
}

// The window's place in the order the windows are painted: top-level windows
// front first, each window before its children, children front first. Compared
// as sequences, a window's path is a prefix of its children's paths.
void PaintOrderPath(TWnd* w, std::vector<size_t>& path) {
  // Collects the positions from the window upwards and then reverses them. The first child of the
  // second top-level window gets {1, 0}; it sorts after its parent {1} and after {0, 3}, a child
  // of the front window.
  path.clear();
  for (TWnd* c = w; c; c = c->IsChild() ? c->parent : nullptr) {
    auto& siblings = c->IsChild() ? c->parent->children : TopLevels();
    path.push_back(size_t(std::find(siblings.begin(), siblings.end(), c) - siblings.begin()));
  }
  std::reverse(path.begin(), path.end());
}

// The window counts as within itself. The walk ends at the top-level window.
bool PaintWithin(TWnd* w, TWnd* within) {
  for (TWnd* c = w; c; c = c->IsChild() ? c->parent : nullptr)
    if (c == within) return true;
  return false;
}

}  // namespace

void NotePaintPending(TWnd* w) { PaintPendingSet().insert(w->handle); }

// Picks the first window in painting order among those pending, optionally just within one
// subtree. It cleans the set as it goes, so windows validated elsewhere need not be removed there.
// Null means that nothing visible is waiting.
TWnd* FindWindowNeedingPaint(TWnd* within) {
  auto& pending = PaintPendingSet();
  TWnd* best = nullptr;
  std::vector<size_t> bestPath, path;
  for (auto it = pending.begin(); it != pending.end();) {
    TWnd* w = FindWnd(*it);
    if (!w || !HasUpdate(w)) {
      it = pending.erase(it);
      continue;
    }
    // The iterator moves on before the tests below, since each of them may continue the loop
    // without erasing.
    ++it;
    // windows that cannot be seen keep their update until they are shown
    if (!IsVisibleChain(w) || TopLevelOf(w)->hidden) continue;
    if (within && !PaintWithin(w, within)) continue;
    if (!best) {
      best = w;
      continue;
    }
    // Paths are worked out only once there is a second candidate, so the usual single pending
    // window costs no search through sibling lists. An empty bestPath can mean "not computed yet"
    // because a real path has at least one element.
    if (bestPath.empty()) PaintOrderPath(best, bestPath);
    PaintOrderPath(w, path);
    if (path < bestPath) {
      best = w;
      bestPath.swap(path);
    }
  }
  return best;
}

// topRect is measured from the top-level window's own corner, frame included, and is shifted to
// client coordinates for the call. Child mode 1 reaches the children even where the window clips
// them. The part that lies on the frame is flagged separately.
void InvalidateScreenArea(TWnd* top, const TRect& topRect) {
  QRegion area(ToQ(topRect));
  // in the top-level's client coordinates, all windows under it
  Invalidate(top, area.translated(-top->client.Left, -top->client.Top), true, 1);
  if (!(area - QRegion(ToQ(top->client))).isEmpty()) {
    top->ncPaintNeeded = true;
    NotePaintPending(top);
  }
}

void OnTopLevelResized(TWnd*) {}

// To be called while the window's handle is still set, as the pending set is keyed by it. The
// update region was made with plain new and is not among the tracked objects, so it is deleted
// directly and not through DeleteObject.
void PaintWindowDestroyed(TWnd* w) {
  PaintPendingSet().erase(w->handle);
  if (w->update) {
    delete w->update;
    w->update = nullptr;
  }
}

// ---------------------------------------------------------------- non-client painting

namespace {
// Draws a one-pixel frame in two colours. The top and left strips stop one pixel short, which
// gives the top-right and bottom-left corners to the second colour. In a 10x10 box at (0, 0) the
// top strip covers x 0 to 8 and the right one fills x = 9 from top to bottom.
void Edge(QPainter& p, QRect r, COLORREF tl, COLORREF br) {
  p.setPen(Qt::NoPen);
  p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), ToQ(tl));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), ToQ(tl));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ToQ(br));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToQ(br));
}

// The bevel is two nested frames, so it takes two pixels on every side and the content has to stay
// inside them.
void RaisedBox(QPainter& p, QRect r) {
  p.fillRect(r, ToQ(GetSysColor(COLOR_BTNFACE)));
  Edge(p, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  Edge(p, r.adjusted(1, 1, -1, -1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}

void Arrow(QPainter& p, QRect r, int dir, bool enabled) {
  // dir: 0 left, 1 up, 2 right, 3 down
  QPoint c = r.center();
  p.setPen(Qt::NoPen);
  p.setBrush(ToQ(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
  QPolygon t;
  // The triangle scales with the smaller side but keeps a minimum of 2, so it stays visible in
  // squeezed buttons. In a 16x16 button s is 4: the upward arrow has its tip 2 above the centre
  // and a base 4 to either side, 2 below it.
  int s = std::max(2, std::min(r.width(), r.height()) / 4);
  switch (dir) {
    case 0: t << QPoint(c.x() - s / 2, c.y()) << QPoint(c.x() + s / 2, c.y() - s) << QPoint(c.x() + s / 2, c.y() + s); break;
    case 1: t << QPoint(c.x(), c.y() - s / 2) << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2); break;
    case 2: t << QPoint(c.x() + s / 2, c.y()) << QPoint(c.x() - s / 2, c.y() - s) << QPoint(c.x() - s / 2, c.y() + s); break;
    default: t << QPoint(c.x(), c.y() + s / 2) << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2); break;
  }
  p.drawPolygon(t);
}

void ScrollBarNC(QPainter& p, TWnd* w, const TRect& rr, bool horz) {
  if (rr.IsEmpty()) return;
  QRect r = ToQ(rr);
  TScrollBarState& b = horz ? w->hbar : w->vbar;
  bool enabled = b.disabled != ESB_DISABLE_BOTH && !(w->style & WS_DISABLED);
  p.fillRect(r, ToQ(GetSysColor(COLOR_SCROLLBAR)));
  int len = horz ? r.width() : r.height();
  int arrow = horz ? GetSystemMetrics(SM_CXHSCROLL) : GetSystemMetrics(SM_CYVSCROLL);
  // In a bar too short for both buttons, each gets half: with a length of 20 and buttons of 16
  // they shrink to 10 and leave no track.
  if (2 * arrow > len) arrow = len / 2;
  QRect a1 = horz ? QRect(r.left(), r.top(), arrow, r.height()) : QRect(r.left(), r.top(), r.width(), arrow);
  // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the outer edge
  // before the button's size is taken off.
  QRect a2 = horz ? QRect(r.right() + 1 - arrow, r.top(), arrow, r.height()) : QRect(r.left(), r.bottom() + 1 - arrow, r.width(), arrow);
  RaisedBox(p, a1);
  RaisedBox(p, a2);
  Arrow(p, a1, horz ? 0 : 1, enabled);
  Arrow(p, a2, horz ? 2 : 3, enabled);
  TScrollBarInfo sbi;
  // The thumb is left out when the bar is disabled, the range is empty, or the thumb would be
  // longer than the track between the buttons. Its positions are measured from the start of the
  // bar, not of the window.
  if (enabled && GetScrollBarInfo(w->handle, horz ? OBJID_HSCROLL : OBJID_VSCROLL, sbi) &&
      sbi.xyThumbBottom > sbi.xyThumbTop && sbi.xyThumbBottom - sbi.xyThumbTop < len - 2 * arrow + 1 &&
      b.info.nMax > b.info.nMin) {
    QRect t = horz ? QRect(r.left() + sbi.xyThumbTop, r.top(), sbi.xyThumbBottom - sbi.xyThumbTop, r.height())
                   : QRect(r.left(), r.top() + sbi.xyThumbTop, r.width(), sbi.xyThumbBottom - sbi.xyThumbTop);
    RaisedBox(p, t);
  }
}
}  // namespace

void PaintNonClient(TWnd* w) {
  if (!IsVisibleChain(w)) return;
  // When the client area fills the window there is no frame to draw, and no context is made.
  if (w->client == TRect(0, 0, w->rect.Width(), w->rect.Height())) return;
  HDC dc = MakeWindowDC(w, true, false);
  if (!dc) return;
  // Takes the client area out of the clip, so that the fills below may cover the whole window
  // without wiping the content.
  dc->sysClip -= QRegion(ToQ(w->client));
  {
    // The inner scope ends the painter before FlushDC releases it and hands the pixels to the
    // backend.
    TPainter tp(dc);
    QPainter& p = tp.p;
    TNonClientLayout l = NonClientLayout(w, w->rect);
    QRect all(0, 0, w->rect.Width(), w->rect.Height());
    int b = l.border;
    // Children are not given the thick frame, whatever their style; with WS_BORDER they get the
    // thin line below.
    bool thick = ((w->style & WS_THICKFRAME) && !w->IsChild()) || ((w->style & WS_DLGFRAME) && !w->IsChild());
    QRect r = all;
    if (thick) {
      p.fillRect(all, ToQ(GetSysColor(COLOR_BTNFACE)));
      Edge(p, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
      Edge(p, r.adjusted(1, 1, -1, -1), GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      // r shrinks to the inside of whatever has been drawn so far, so that the client edge or
      // static edge nests within the frame.
      r = all.adjusted(b, b, -b, -b);
    } else if (w->style & WS_BORDER) {
      p.setPen(ToQ(GetSysColor(COLOR_WINDOWFRAME)));
      p.setBrush(Qt::NoBrush);
      // With a one-pixel pen drawRect covers one pixel more than the rectangle's size to the right
      // and below, so the rectangle is made one smaller to stay in the window.
      p.drawRect(all.adjusted(0, 0, -1, -1));
      r = all.adjusted(1, 1, -1, -1);
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
      Edge(p, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      Edge(p, r.adjusted(1, 1, -1, -1), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
      r = r.adjusted(2, 2, -2, -2);
    }
    if (w->exStyle & WS_EX_STATICEDGE) {
      Edge(p, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    if (!l.caption.IsEmpty()) {
      QRect c = ToQ(l.caption);
      p.fillRect(c, ToQ(GetSysColor(w->captionActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
      TLogFont lf;
      lf.lfWeight = 700;
      QFont f = MakeFont(lf);
      p.setFont(f);
      p.setPen(ToQ(GetSysColor(w->captionActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)));
      int textRight = c.right() - 2;  // the text stops before the caption buttons
      // The text ends two pixels before the leftmost button present. Taking the minimum makes the
      // order of the buttons irrelevant.
      for (const TRect* b : {&l.minBox, &l.maxBox, &l.closeBox})
        if (!b->IsEmpty()) textRight = std::min(textRight, b->Left - 2);
      QRect tr(c.left() + 4, c.top(), std::max(0, textRight - c.left() - 4), c.height());
      // The clip is set between save and restore, so that long text is cut at the buttons while
      // the buttons themselves can still be drawn.
      p.save();
      p.setClipRect(tr, Qt::IntersectClip);
      p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(w->text));
      p.restore();
      p.fillRect(QRect(c.left(), c.bottom() + 1, c.width(), 1), ToQ(GetSysColor(COLOR_BTNFACE)));
    }
    // caption buttons: close (a cross), maximise (a box), minimise (a bar)
    QColor glyph = ToQ(GetSysColor(COLOR_BTNTEXT));
    if (!l.closeBox.IsEmpty()) {
      QRect b = ToQ(l.closeBox);
      RaisedBox(p, b);
      p.setPen(QPen(glyph, 1));
      QRect g = b.adjusted(4, 3, -5, -4);
      p.drawLine(g.topLeft(), g.bottomRight());
      p.drawLine(g.topRight(), g.bottomLeft());
    }
    if (!l.maxBox.IsEmpty()) {
      QRect b = ToQ(l.maxBox);
      RaisedBox(p, b);
      p.setPen(QPen(glyph, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(b.adjusted(3, 2, -5, -4));
      p.fillRect(QRect(b.left() + 3, b.top() + 3, b.width() - 7, 1), glyph);
    }
    if (!l.minBox.IsEmpty()) {
      QRect b = ToQ(l.minBox);
      RaisedBox(p, b);
      p.fillRect(QRect(b.left() + 4, b.bottom() - 4, b.width() - 9, 2), glyph);
    }
    ScrollBarNC(p, w, l.hscroll, true);
    ScrollBarNC(p, w, l.vscroll, false);
    if (!l.grip.IsEmpty()) p.fillRect(ToQ(l.grip), ToQ(GetSysColor(COLOR_BTNFACE)));
  }
  FlushDC(dc);
  delete dc;
}

}  // namespace qmgui

// ---------------------------------------------------------------- regions


static HRGN NewRgn() { return Track(new HRGN__, okRgn); }


// Corners may come in either order, and right and bottom are exclusive: l = 10, r = 2 gives x 2
// with a width of 8. The region is tracked and lives until DeleteObject.
HRGN CreateRectRgn(int l, int t, int r, int b) {
  auto* h = NewRgn();
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  h->rgn = QRegion(l, t, r - l, b - t);
  return h;
}
HRGN CreateRectRgnIndirect(const TRect& r) { return CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom); }
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  auto* h = NewRgn();
  h->rgn = QRegion(l, t, r - l, b - t, QRegion::Ellipse);
  return h;
}
HRGN CreateEllipticRgnIndirect(const TRect& r) { return CreateEllipticRgn(r.Left, r.Top, r.Right, r.Bottom); }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
  // straight edges plus four quarter ellipses of w x h in the corners
  auto* rg = NewRgn();
  // A corner ellipse cannot be larger than the box. The halves below are rounded down and doubled
  // again, so that an odd size leaves no gap: for w = 7 the upright strip starts 3 in and is 6
  // narrower than the box, overlapping the ellipses by the odd pixel.
  w = std::min(w, r - l);
  h = std::min(h, b - t);
  QRegion q(l + w / 2, t, (r - l) - w / 2 * 2, b - t);
  q |= QRegion(l, t + h / 2, r - l, (b - t) - h / 2 * 2);
  q |= QRegion(l, t, w, h, QRegion::Ellipse);
  q |= QRegion(r - w, t, w, h, QRegion::Ellipse);
  q |= QRegion(l, b - h, w, h, QRegion::Ellipse);
  q |= QRegion(r - w, b - h, w, h, QRegion::Ellipse);
  rg->rgn = q;
  return rg;
}
// The polygon is closed by Qt. Any fill mode other than WINDING is taken as even-odd.
HRGN CreatePolygonRgn(const TPoint* pts, int count, int fillMode) {
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].X, pts[i].Y);
  auto* h = NewRgn();
  h->rgn = QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return h;
}

int RegionType(HRGN rgn) {
  if (!rgn) return RGN_ERROR;
  if (rgn->rgn.isEmpty()) return NULLREGION;
  return rgn->rgn.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  if (!dest || !a) return RGN_ERROR;
  // The result is built apart and stored at the end. dest may therefore be one of the sources, and
  // it stays unchanged when a source is missing or the mode is unknown. RGN_COPY is the one mode
  // that does without b.
  QRegion r;
  switch (mode) {
    case RGN_COPY: r = a->rgn; break;
    case RGN_AND: if (!b) return RGN_ERROR; r = a->rgn & b->rgn; break;
    case RGN_OR: if (!b) return RGN_ERROR; r = a->rgn | b->rgn; break;
    case RGN_XOR: if (!b) return RGN_ERROR; r = a->rgn ^ b->rgn; break;
    case RGN_DIFF: if (!b) return RGN_ERROR; r = a->rgn - b->rgn; break;
    default: return RGN_ERROR;
  }
  dest->rgn = r;
  return RegionType(dest);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  if (!rgn) return RGN_ERROR;
  rgn->rgn.translate(dx, dy);
  return RegionType(rgn);
}

int GetRgnBox(HRGN rgn, TRect& r) {
  if (!rgn) return RGN_ERROR;
  r = FromQ(rgn->rgn.boundingRect());
  return RegionType(rgn);
}

bool PtInRegion(HRGN rgn, int x, int y) { return rgn && rgn->rgn.contains(QPoint(x, y)); }
bool RectInRegion(HRGN rgn, const TRect& r) { return rgn && !r.IsEmpty() && rgn->rgn.intersects(ToQ(r)); }
bool EqualRgn(HRGN a, HRGN b) { return a && b && a->rgn == b->rgn; }
// Unlike CreateRectRgn, reversed corners are not swapped here: a negative width or height becomes
// 0 and the region is empty.
bool SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  if (!rgn) return false;
  rgn->rgn = QRegion(l, t, std::max(r - l, 0), std::max(b - t, 0));
  return true;
}

// Deletes just what is in the tracking table, and by the kind noted there, because a void pointer
// does not tell which destructor to run. A second call with the same pointer finds no entry and
// returns false, unless the address has been given to a new object since.
bool DeleteObject(void* obj) {
  if (!obj) return false;
  auto& objs = Objects();
  auto it = objs.find(obj);
  if (it == objs.end()) {
    return false;  // stock objects and unknown handles are not deleted
  }
  switch (it->second) {
    case okRgn: delete static_cast<HRGN__*>(obj); break;
    case okBrush: delete static_cast<HBRUSH__*>(obj); break;
    case okPen: delete static_cast<HPEN__*>(obj); break;
    case okFont: delete static_cast<HFONT__*>(obj); break;
    case okBitmap:
      // A painter may still be open on the bitmap's image and has to be closed before the image
      // goes away.
      ReleasePainter(&static_cast<HBITMAP__*>(obj)->image);
      delete static_cast<HBITMAP__*>(obj);
      break;
  }
  objs.erase(it);
  return true;
}

// ---------------------------------------------------------------- invalidation

namespace {
QRegion ClientRegionArg(TWnd* w, const TRect* r) {
  return r ? QRegion(ToQ(*r)) : ClientArea(w);
}
}  // namespace

bool InvalidateRect(HWND wnd, const TRect* r, bool erase) {
  // A null window stands for every top-level window that is not hidden. The rectangle is then
  // ignored and whole client areas are invalidated.
  if (!wnd) {
    for (TWnd* t : TopLevels())
      if (!t->hidden) InvalidateRect(t->handle, nullptr, erase);
    return true;
  }
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  Invalidate(w, ClientRegionArg(w, r), erase, 0);
  return true;
}

bool InvalidateRgn(HWND wnd, HRGN rgn, bool erase) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  Invalidate(w, rgn ? rgn->rgn : ClientArea(w), erase, 0);
  return true;
}

bool ValidateRect(HWND wnd, const TRect* r) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  QRegion q = ClientRegionArg(w, r);
  // No rectangle is passed on as null rather than as the full client area, since Validate cancels
  // an internal paint only for null.
  Validate(w, r ? &q : nullptr, 0);
  return true;
}

bool ValidateRgn(HWND wnd, HRGN rgn) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  Validate(w, rgn ? &rgn->rgn : nullptr, 0);
  return true;
}

bool GetUpdateRect(HWND wnd, TRect* r, bool erase) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  // The box is taken before any erasing, because the erase message runs window code that may
  // change or destroy the window. Both the result and *r describe the state at the time of the
  // call.
  QRect b = w->update ? w->update->rgn.boundingRect() : QRect();
  if (r) *r = FromQ(b);
  if (erase && !b.isEmpty() && w->eraseNeeded) RedrawWindow(wnd, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  return !b.isEmpty();
}

int GetUpdateRgn(HWND wnd, HRGN rgn, bool erase) {
  TWnd* w = FindWnd(wnd);
  if (!w || !rgn) return RGN_ERROR;
  rgn->rgn = w->update ? w->update->rgn : QRegion();
  // Erasing at once clears the erase flag but keeps the update region, so WM_PAINT still follows.
  if (erase && w->eraseNeeded) RedrawWindow(wnd, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  return RegionType(rgn);
}

bool UpdateWindow(HWND wnd) {
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  // Sends the message directly instead of leaving it to the queue, so painting is done when the
  // call returns. Without anything pending nothing is sent, and the result is still true.
  if (IsVisibleChain(w) && HasUpdate(w)) SendMessage(wnd, WM_PAINT, 0, 0);
  return true;
}

namespace {
// Draws the frame and the background now and leaves the update region for a later WM_PAINT. Each
// flag is cleared before its message goes out, so that a new request made by the handler is kept.
// BeginPaint then finds the erase flag clear and does not erase again.
void EraseNow(TWnd* w) {
  if (w->ncPaintNeeded) {
    w->ncPaintNeeded = false;
    SendMessage(w->handle, WM_NCPAINT, 1, 0);
    if (!FindWnd(w->handle)) return;
  }
  if (!w->eraseNeeded || !w->update) return;
  w->eraseNeeded = false;
  HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0);
  if (!dc) return;
  // Keeps the background within the part that is due for painting; the rest of the client area
  // already shows finished content.
  dc->sysClip &= w->update->rgn;
  HWND h = w->handle;
  SendMessage(h, WM_ERASEBKGND, WPARAM(dc), 0);
  FlushDC(dc);
  delete dc;
}

void UpdateNow(TWnd* w, bool allChildren, bool eraseOnly) {
  HWND h = w->handle;
  if (!IsVisibleChain(w)) return;
  if (eraseOnly) EraseNow(w);
  else if (HasUpdate(w)) SendMessage(h, WM_PAINT, 0, 0);
  // The message may have destroyed the window, so it is looked up again before its children are
  // touched. For the same reason the children's handles are copied first and each is resolved just
  // before use.
  if (!(w = FindWnd(h)) || !allChildren) return;
  std::vector<HWND> kids;
  for (TWnd* c : w->children) kids.push_back(c->handle);
  for (HWND k : kids)
    if (TWnd* c = FindWnd(k)) UpdateNow(c, true, eraseOnly);
}
}  // namespace

bool RedrawWindow(HWND wnd, const TRect* r, HRGN rgn, UINT flags) {
  if (!wnd) {
    for (TWnd* t : TopLevels())
      if (!t->hidden) RedrawWindow(t->handle, r, rgn, flags);
    return true;
  }
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  // RDW_ALLCHILDREN wins if both child flags are given, and a region wins over a rectangle.
  int childMode = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? 2 : 0;
  QRegion area = rgn ? rgn->rgn : ClientRegionArg(w, r);
  // The flags are handled in a fixed order: invalidate, internal paint, validate, cancel, then
  // paint or erase. A single call can thus invalidate an area and have it painted before it
  // returns. RDW_FRAME has an effect only together with RDW_INVALIDATE.
  if (flags & RDW_INVALIDATE) {
    Invalidate(w, area, (flags & RDW_ERASE) != 0, childMode);
    if (flags & RDW_FRAME) {
      w->ncPaintNeeded = true;
      NotePaintPending(w);
      NoteQueueChanged();
    }
  }
  if (flags & RDW_INTERNALPAINT) {
    w->internalPaint = true;
    NotePaintPending(w);
    NoteQueueChanged();
  }
  if (flags & RDW_VALIDATE) {
    bool all = !r && !rgn;
    Validate(w, all ? nullptr : &area, childMode);
    if (flags & RDW_NOFRAME) w->ncPaintNeeded = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  if (flags & RDW_NOERASE) w->eraseNeeded = false;
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    bool all = childMode == 1 || (childMode == 0 && !(w->style & WS_CLIPCHILDREN));
    // RDW_UPDATENOW takes precedence: erasing alone happens when just RDW_ERASENOW is set.
    UpdateNow(w, all, !(flags & RDW_UPDATENOW));
  }
  return true;
}

HDC BeginPaint(HWND wnd, TPaintStruct& ps) {
  ps = TPaintStruct();
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  // The frame goes first, and its handler may destroy the window, which is why the pointer is
  // fetched again before the update state is read.
  if (w->ncPaintNeeded) {
    w->ncPaintNeeded = false;
    SendMessage(wnd, WM_NCPAINT, 1, 0);
    if (!(w = FindWnd(wnd))) return nullptr;
  }
  // Takes the caret off before the content changes. EndPaint puts it back, and so does the failure
  // path below, so the two calls stay paired.
  CaretSuspend(wnd);
  // The pending state is copied and cleared before the erase message and the painting. An
  // invalidation made meanwhile starts a new update instead of being lost.
  QRegion upd = w->update ? w->update->rgn : QRegion();
  bool erase = w->eraseNeeded;
  if (w->update) w->update->rgn = QRegion();
  w->eraseNeeded = false;
  w->internalPaint = false;
  HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0);
  if (!dc) {
    CaretResume(wnd);
    return nullptr;
  }
  dc->paintDC = true;
  // Drawing is limited to the update area. After a purely internal paint that area is empty, so
  // rcPaint is empty and nothing drawn through this context shows.
  dc->sysClip &= upd;
  ps.hdc = dc;
  ps.rcPaint = FromQ(upd.boundingRect() & QRect(0, 0, w->client.Width(), w->client.Height()));
  if (erase) {
    LRESULT erased = SendMessage(wnd, WM_ERASEBKGND, WPARAM(dc), 0);
    // fErase tells the painter that the background is still to be done, which is the case when the
    // erase handler returned 0.
    ps.fErase = erased ? FALSE : TRUE;
  }
  return dc;
}

bool EndPaint(HWND wnd, const TPaintStruct& ps) {
  if (!ps.hdc) return false;
  // The new pixels are flushed before the caret comes back, so that it is put on finished content.
  // The context is gone afterwards, and the structure must not be used again.
  FlushDC(ps.hdc);
  delete ps.hdc;
  CaretResume(wnd);
  return true;
}

HDC GetDC(HWND wnd) { return GetDCEx(wnd, nullptr, 0); }
HDC GetWindowDC(HWND wnd) { return GetDCEx(wnd, nullptr, DCX_WINDOW); }

HDC GetDCEx(HWND wnd, HRGN clip, DWORD flags) {
  // A screen context has no window and no system clip. Its origin is the negated corner of the
  // primary screen, so a screen starting at (-100, 0) puts its leftmost column at image x = 0.
  if (!wnd) {
    // The screen: the overlay above every window, in screen coordinates.
    auto* dc = new HDC__;
    dc->image = static_cast<QImage*>(ScreenOverlaySurface());
    TRect s = PrimaryScreenRect();
    dc->devOrigin = QPoint(-s.Left, -s.Top);
    dc->screenDC = true;
    dc->hasSysClip = false;
    InitState(dc);
    return dc;
  }
  TWnd* w = FindWnd(wnd);
  if (!w) return nullptr;
  // Either the flag or the window's own style is enough to keep drawing off the children.
  bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
  HDC dc = MakeWindowDC(w, (flags & DCX_WINDOW) != 0, clipChildren);
  if (dc && clip) {
    QRegion c = clip->rgn.translated(-dc->devOrigin);
    if (flags & DCX_INTERSECTRGN) dc->sysClip &= c;
    if (flags & DCX_EXCLUDERGN) dc->sysClip -= c;
  }
  return dc;
}

namespace qmgui {
// Straight on the top level's pixels: the caret goes off and on again around
// every typed key, and a context with a painter for each of those cost more
// than the typing itself.
void InvertClientPixels(HWND wnd, const TRect& r) {
  TWnd* w = FindWnd(wnd);
  if (!w || !IsVisibleChain(w)) return;
  TWnd* top = TopLevelOf(w);
  QImage* img = ImageOf(top);
  if (!img) return;
  // The loop below writes 32-bit pixels directly, so any other format takes the slower way through
  // a context and its painter.
  if (img->format() != QImage::Format_RGB32) {
    HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0);
    InvertRect(dc, r);
    ReleaseDC(wnd, dc);
    return;
  }
  TPoint o = OriginInTopLevel(w);
  const QPoint at(o.X + w->client.Left, o.Y + w->client.Top);
  // Clipping to the image's bounds is essential here: the loop writes to raw memory, where no
  // painter checks the coordinates.
  QRegion area = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0) & ToQ(r).translated(at) & img->rect();
  if (area.isEmpty()) return;
  // the open painter would keep drawing on the old pixels if they were copied now
  if (!img->isDetached()) ReleasePainter(img);
  // bits() copies the pixels if they are shared, so the address is taken after the painter has
  // been released and is used just within this call.
  uchar* bits = img->bits();
  const qsizetype stride = img->bytesPerLine();
  for (const QRect& x : area)
    for (int y = x.top(); y <= x.bottom(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
      // Inverts the colour and sets the top byte back to FF: 0xFF102030 becomes 0xFFEFDFCF. Doing
      // it twice restores the pixel, which is how the caret goes on and off.
      for (int i = x.left(); i <= x.right(); ++i) line[i] = ~line[i] | 0xFF000000u;
    }
  if (top->backend) top->backend->Flush(FromQ(area.boundingRect()));
}
}  // namespace qmgui

namespace {
void FlushScreenDC(HDC dc) {
  if (dc->dirty.isEmpty()) return;
  ScreenOverlayFlush(FromQ(dc->dirty));
  dc->dirty = QRect();
}
}  // namespace

// Memory contexts are refused and belong to DeleteDC. A screen context hands its changes to the
// overlay, a window context to the window's backend, and then the context is deleted.
int ReleaseDC(HWND, HDC dc) {
  if (!dc || dc->memoryDC) return 0;
  if (dc->screenDC) FlushScreenDC(dc);
  FlushDC(dc);
  delete dc;
  return 1;
}

HWND WindowFromDC(HDC dc) { return dc ? dc->wnd : nullptr; }

int ScrollWindowEx(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN updateRgn,
                   TRect* updateRect, UINT flags) {
  TWnd* w = FindWnd(wnd);
  if (!w) return RGN_ERROR;
  QRect area = scroll ? ToQ(*scroll) : QRect(0, 0, w->client.Width(), w->client.Height());
  area &= QRect(0, 0, w->client.Width(), w->client.Height());
  // Both rectangles are limited to the client area. Without a clip the scrolled area itself is the
  // limit, so nothing moves out of it.
  QRect clipR = clip ? (ToQ(*clip) & QRect(0, 0, w->client.Width(), w->client.Height())) : area;
  QRegion uncovered;
  CaretSuspend(wnd);
  if (IsVisibleChain(w)) {
    HDC dc = MakeWindowDC(w, false, (w->style & WS_CLIPCHILDREN) != 0);
    if (dc) {
      // Only pixels that are visible now can be moved, and they may land only where the window is
      // visible. In a fully visible 100x100 client area scrolled by dy = -10, rows 10 to 99 land
      // on 0 to 89, and rows 90 to 99 are left uncovered.
      QRegion vis = dc->sysClip;  // client coordinates
      QRegion src = vis & QRegion(area);
      QRegion dst = src.translated(dx, dy) & QRegion(clipR) & vis;
      // the window's pixels lie at its origin in the top level's image
      QRect from = src.boundingRect().translated(dc->devOrigin);
      // Source and target usually overlap, so the pixels are copied out first. The copy is the
      // bounding box of the source and may hold foreign pixels; the clip on the target keeps those
      // from being drawn.
      QImage copy = dc->image->copy(from);
      // Qt allows one active painter per image, so the cached one has to be closed before another
      // is opened.
      ReleasePainter(dc->image);
      {
        QPainter p(dc->image);
        p.setClipRegion(dst.translated(dc->devOrigin));
        p.drawImage(from.topLeft() + QPoint(dx, dy), copy);
      }
      // This painter does not go through the context, so the changed area is noted by hand, in
      // image coordinates, for FlushDC to pass on.
      dc->dirty = dst.translated(dc->devOrigin).boundingRect();
      FlushDC(dc);
      delete dc;
      uncovered = (QRegion(clipR) & QRegion(area)) - dst;
      uncovered &= vis;
    }
  } else {
    // Nothing can be moved for a window that is not visible, so the whole clip area is reported as
    // uncovered.
    uncovered = QRegion(clipR);
  }
  // a pending update inside the scrolled area moves with the pixels
  if (w->update && !w->update->rgn.isEmpty()) {
    // The part of the update within the area is taken out, shifted and added again. What is
    // shifted beyond the clip is dropped.
    QRegion inside = w->update->rgn & QRegion(area);
    w->update->rgn = (w->update->rgn - inside) | (inside.translated(dx, dy) & QRegion(clipR));
  }
  if (flags & SW_SCROLLCHILDREN) {
    // The handles are collected first, since moving a window can run code that changes the
    // children list. With a scroll rectangle just the children touching it move. They are moved
    // without redrawing because their pixels went along with the parent's.
    std::vector<HWND> kids;
    for (TWnd* c : w->children)
      if (!scroll || QRect(ToQ(c->rect)).intersects(area)) kids.push_back(c->handle);
    for (HWND k : kids) {
      TWnd* c = FindWnd(k);
      if (c)
        SetWindowPos(k, nullptr, c->rect.Left + dx, c->rect.Top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  // Comes after the children have moved, so that the uncovered area is matched against their new
  // positions.
  if (flags & SW_INVALIDATE) Invalidate(w, uncovered, (flags & SW_ERASE) != 0, (flags & SW_SCROLLCHILDREN) ? 1 : 0);
  CaretResume(wnd);
  if (updateRgn) updateRgn->rgn = uncovered;
  if (updateRect) *updateRect = FromQ(uncovered.boundingRect());
  return uncovered.isEmpty() ? NULLREGION : uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip) {
  return ScrollWindowEx(wnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE) != RGN_ERROR;
}

// ---------------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC) {
  // Starts on a 1x1 white image owned by the context, so that drawing has a target before a bitmap
  // is selected. image points into the context itself, which therefore must not be copied.
  auto* dc = new HDC__;
  dc->memoryDC = true;
  dc->ownImage = QImage(1, 1, QImage::Format_RGB32);
  dc->ownImage.fill(Qt::white);
  dc->image = &dc->ownImage;
  dc->hasSysClip = false;
  InitState(dc);
  return dc;
}

bool DeleteDC(HDC dc) {
  if (!dc) return false;
  // The painter is closed while the image still exists, because a memory context's own image dies
  // with it.
  ReleasePainter(dc->image);
  delete dc;
  return true;
}

HBITMAP CreateBitmap(int width, int height) {
  auto* b = Track(new HBITMAP__, okBitmap);
  // Sizes below 1 are raised to 1, since Qt makes a null image out of an empty size and no painter
  // can open on that.
  b->image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  b->image.fill(Qt::black);
  return b;
}
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return CreateBitmap(width, height); }

int SaveDC(HDC dc) {
  if (!dc) return 0;
  // Pushes a copy of the whole state and returns the new depth, which is the number RestoreDC
  // takes for it.
  dc->saved.push_back(dc->s);
  return int(dc->saved.size());
}

bool RestoreDC(HDC dc, int saved) {
  if (!dc) return false;
  int n = int(dc->saved.size());
  // Positive numbers count from the oldest state, negative ones back from the newest: with three
  // states saved, 1 gives index 0 and -1 gives index 2. The restored state and all later ones are
  // then dropped, so each can be restored once.
  int idx = saved < 0 ? n + saved : saved - 1;
  if (idx < 0 || idx >= n) return false;
  dc->s = dc->saved[size_t(idx)];
  dc->saved.resize(size_t(idx));
  // The image pointer is not part of the saved state and has to be set again to match the restored
  // bitmap, or drawing would go on to the one selected since.
  if (dc->memoryDC) dc->image = dc->s.bitmap ? &dc->s.bitmap->image : &dc->ownImage;
  return true;
}

bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.windowOrg;
  dc->s.windowOrg = {x, y};
  return true;
}
bool GetWindowOrgEx(HDC dc, TPoint& p) {
  if (!dc) return false;
  p = dc->s.windowOrg;
  return true;
}
bool OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.windowOrg;
  dc->s.windowOrg.X += dx;
  dc->s.windowOrg.Y += dy;
  return true;
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.viewportOrg;
  dc->s.viewportOrg = {x, y};
  return true;
}
bool GetViewportOrgEx(HDC dc, TPoint& p) {
  if (!dc) return false;
  p = dc->s.viewportOrg;
  return true;
}
bool SetBrushOrgEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.brushOrg;
  dc->s.brushOrg = {x, y};
  return true;
}
bool DPtoLP(HDC dc, TPoint* pts, int count) {
  if (!dc) return false;
  // The mapping is a plain shift without scaling, so one offset serves all points; LPtoDP adds
  // what is subtracted here.
  QPoint d = L2D(dc);
  for (int i = 0; i < count; ++i) { pts[i].X -= d.x(); pts[i].Y -= d.y(); }
  return true;
}
bool LPtoDP(HDC dc, TPoint* pts, int count) {
  if (!dc) return false;
  QPoint d = L2D(dc);
  for (int i = 0; i < count; ++i) { pts[i].X += d.x(); pts[i].Y += d.y(); }
  return true;
}

// ---------------------------------------------------------------- clipping

namespace {
int ClipType(HDC dc) {
  QRegion r = EffectiveClip(dc);
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// In device coordinates the image begins at the negated origin. With devOrigin (34, 63) its first
// pixel is device point (-34, -63).
QRegion WholeDevice(HDC dc) {
  // everything the device can show, for operations that need a starting clip
  return QRegion(QRect(-dc->devOrigin, DeviceSize(dc)));
}
}  // namespace

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  if (!dc) return RGN_ERROR;
  // A null region removes the clip, which makes sense for RGN_COPY alone; other modes have nothing
  // to combine with.
  if (!rgn) {
    if (mode != RGN_COPY) return RGN_ERROR;
    dc->s.hasClip = false;
    dc->s.clip = QRegion();
    return ClipType(dc);
  }
  // Without a clip the combination starts from the whole device, so that RGN_DIFF, for example,
  // cuts a hole into everything. An unknown mode returns before the state is touched.
  QRegion cur = dc->s.hasClip ? dc->s.clip : WholeDevice(dc);
  switch (mode) {
    case RGN_COPY: cur = rgn->rgn; break;
    case RGN_AND: cur &= rgn->rgn; break;
    case RGN_OR: cur |= rgn->rgn; break;
    case RGN_XOR: cur ^= rgn->rgn; break;
    case RGN_DIFF: cur -= rgn->rgn; break;
    default: return RGN_ERROR;
  }
  dc->s.clip = cur;
  dc->s.hasClip = true;
  return ClipType(dc);
}

// Returns 1 with a copy of the clip, 0 when none is set, in which case the region keeps its
// content, and -1 for a missing argument. The system clip of a window context is not included.
int GetClipRgn(HDC dc, HRGN rgn) {
  if (!dc || !rgn) return -1;
  if (!dc->s.hasClip) return 0;
  rgn->rgn = dc->s.clip;
  return 1;
}

int GetClipBox(HDC dc, TRect& r) {
  if (!dc) return RGN_ERROR;
  QRegion c = EffectiveClip(dc);
  // The clip is kept in device coordinates and the box is returned in logical ones, hence the
  // negative shift.
  r = FromQ(c.boundingRect().translated(-L2D(dc)));
  return ClipType(dc);
}

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  if (!dc) return RGN_ERROR;
  QRegion cur = dc->s.hasClip ? dc->s.clip : WholeDevice(dc);
  // The corners are logical and are shifted to device coordinates before they meet the clip, so a
  // later change of origin does not move what has been clipped.
  cur &= QRegion(QRect(l, t, r - l, b - t).translated(L2D(dc)));
  dc->s.clip = cur;
  dc->s.hasClip = true;
  return ClipType(dc);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  if (!dc) return RGN_ERROR;
  QRegion cur = dc->s.hasClip ? dc->s.clip : WholeDevice(dc);
  cur -= QRegion(QRect(l, t, r - l, b - t).translated(L2D(dc)));
  dc->s.clip = cur;
  dc->s.hasClip = true;
  return ClipType(dc);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  if (!dc) return RGN_ERROR;
  // With no clip set there is nothing to move, and the whole device stays open.
  if (dc->s.hasClip) dc->s.clip.translate(dx, dy);
  return ClipType(dc);
}

bool RectVisible(HDC dc, const TRect& r) {
  if (!dc || r.IsEmpty()) return false;
  return EffectiveClip(dc).intersects(ToQ(r).translated(L2D(dc)));
}

bool PtVisible(HDC dc, int x, int y) {
  if (!dc) return false;
  return EffectiveClip(dc).contains(QPoint(x, y) + L2D(dc));
}

// ---------------------------------------------------------------- objects and attributes

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = Track(new HPEN__, okPen);
  p->style = style;
  p->width = std::max(width, 1);
  p->color = color;
  return p;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = Track(new HBRUSH__, okBrush);
  b->color = color;
  return b;
}

void* GetStockObject(int index) {
  switch (index) {
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: return StockPen(index);
    case DEFAULT_GUI_FONT: return StockFont();
    default: return index >= 0 && index <= NULL_BRUSH ? static_cast<void*>(StockBrush(index)) : nullptr;
  }
}

void* SelectObject(HDC dc, void* obj) {
  if (!dc || !obj) return nullptr;
  auto& objs = Objects();
  // The pointer carries no type, so its kind is looked up. Stock objects are not in the table and
  // are recognised by address; what is left over is taken for a brush, so other pointers must not
  // be passed.
  auto it = objs.find(obj);
  TObjKind kind;
  if (it != objs.end()) kind = it->second;
  else if (obj == StockPen(WHITE_PEN) || obj == StockPen(BLACK_PEN) || obj == StockPen(NULL_PEN)) kind = okPen;
  else if (obj == StockFont()) kind = okFont;
  else kind = okBrush;  // stock brushes and system colour brushes
  void* old = nullptr;
  switch (kind) {
    case okPen: old = dc->s.pen; dc->s.pen = static_cast<HPEN>(obj); break;
    case okBrush: old = dc->s.brush; dc->s.brush = static_cast<HBRUSH>(obj); break;
    case okFont: old = dc->s.font; dc->s.font = static_cast<HFONT>(obj); break;
    case okBitmap:
      old = dc->s.bitmap;
      dc->s.bitmap = static_cast<HBITMAP>(obj);
      // A bitmap redirects a memory context to its pixels. A window context records the selection
      // but goes on drawing on the window.
      if (dc->memoryDC) dc->image = &dc->s.bitmap->image;
      break;
    case okRgn:
      // A region is copied into the clip and not held, so the result is the clip's type and not a
      // previous object to be selected back.
      return reinterpret_cast<void*>(intptr_t(SelectClipRgn(dc, static_cast<HRGN>(obj))));
  }
  return old;
}

int SetROP2(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->s.rop2;
  dc->s.rop2 = mode;
  return old;
}
int GetROP2(HDC dc) { return dc ? dc->s.rop2 : 0; }
COLORREF SetTextColor(HDC dc, COLORREF c) {
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.textColor;
  dc->s.textColor = c;
  return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->s.textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.bkColor;
  dc->s.bkColor = c;
  return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->s.bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->s.bkMode;
  dc->s.bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->s.bkMode : 0; }

// ---------------------------------------------------------------- drawing

namespace qmgui {

namespace {
// 8x8 hatch tiles, one bit per pixel, most significant bit left.
const uint8_t kHatch[6][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFF},                              // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},         // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},         // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},         // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},         // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},         // HS_DIAGCROSS
};
}  // namespace

// Turns a brush into a Qt one. False means a null brush, with out left as it was, and callers then
// skip the fill. A hatch takes precedence over a pattern.
bool MakeBrush(HDC dc, HBRUSH b, QBrush& out) {
  bool null;
  COLORREF c = BrushColor(b, null);
  if (null) return false;
  if (IsSysBrush(b) || (b->hatch < 0 && b->pattern.isNull())) {
    out = QBrush(ToQ(c));
    return true;
  }
  QImage tile;
  if (b->hatch >= 0) {
    // In OPAQUE mode the gaps between the hatch lines get the background colour; otherwise they
    // are transparent and what lies below shows through.
    bool opaque = dc->s.bkMode == OPAQUE;
    tile = QImage(8, 8, QImage::Format_ARGB32);
    QRgb fg = ToQ(c).rgb(), bg = opaque ? ToQ(dc->s.bkColor).rgb() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) tile.setPixel(x, y, (kHatch[std::clamp(b->hatch, 0, 5)][y] >> (7 - x)) & 1 ? fg : bg);
  } else {
    tile = b->pattern;
  }
  out = QBrush(tile);
  // the tile's (0, 0) sits on the brush origin, in device coordinates
  QPoint org = QPoint(dc->s.brushOrg.X, dc->s.brushOrg.Y) - L2D(dc);
  // The painter works in logical coordinates, so the shift to device is taken off here. With a
  // brush origin of 3 and a shift of 10 the tile starts at logical -7, which is device 3.
  // Neighbouring fills thus continue the same pattern.
  out.setTransform(QTransform::fromTranslate(org.x(), org.y()));
  return true;
}

// A brush drawn with a raster operation: R2_NOT inverts whatever the brush.
void FillWithRop(HDC dc, const QRect& r, const QBrush& brush, int rop) {
  // Black and white are painted with plain replacement and a fixed colour, as their result depends
  // neither on the brush nor on what is there. R2_NOP draws nothing.
  TPainter tp(dc, rop);
  if (rop == R2_NOT) tp.p.fillRect(r, Qt::white);  // NOT destination ignores the source
  else if (rop == R2_BLACK) { tp.p.setCompositionMode(QPainter::CompositionMode_Source); tp.p.fillRect(r, Qt::black); }
  else if (rop == R2_WHITE) { tp.p.setCompositionMode(QPainter::CompositionMode_Source); tp.p.fillRect(r, Qt::white); }
  else if (rop == R2_NOP) {}
  else tp.p.fillRect(r, brush);
}
void FillWithRop(HDC dc, const QRect& r, COLORREF c, int rop) { FillWithRop(dc, r, QBrush(ToQ(c)), rop); }

namespace {
// The pixels of a one-pixel line from a to b, the end point excluded, as the
// original steps them.
QPolygon LinePixels(QPoint a, QPoint b) {
  // Integer stepping for all directions, with dy kept negative. From (0, 0) to (3, 1) err starts
  // at 2 and the pixels are (0, 0), (1, 0) and (2, 1). Equal points give none.
  QPolygon pts;
  int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
  int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
  int err = dx + dy, x = a.x(), y = a.y();
  while (x != b.x() || y != b.y()) {
    pts << QPoint(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
  return pts;
}

}  // namespace

void DrawLine(HDC dc, QPoint a, QPoint b) {
  HPEN pen = dc->s.pen;
  if (!pen || pen->style == PS_NULL || dc->s.rop2 == R2_NOP) return;
  TPainter tp(dc);
  // the operations that ignore the pen's colour draw with a fixed one
  int rop = dc->s.rop2;
  QColor col = rop == R2_NOT || rop == R2_WHITE ? QColor(Qt::white) : rop == R2_BLACK ? QColor(Qt::black) : ToQ(pen->color);
  bool solid = pen->style == PS_SOLID || pen->style == PS_INSIDEFRAME;
  if (pen->width <= 1 && solid && rop == R2_COPYPEN && (a.x() == b.x() || a.y() == b.y())) {
    // grid lines and frames are straight: one fill of the same pixels the
    // stepping below would set, far cheaper than a point per pixel
    if (a == b) return;
    // The end point stays out in either direction. From (5, 0) to (5, 4) rows 0 to 3 are filled;
    // from (5, 4) to (5, 0) the rectangle starts at b.y() + 1 and covers rows 1 to 4.
    QRect r = a.x() == b.x()
                  ? QRect(a.x(), a.y() < b.y() ? a.y() : b.y() + 1, 1, std::abs(b.y() - a.y()))
                  : QRect(a.x() < b.x() ? a.x() : b.x() + 1, a.y(), std::abs(b.x() - a.x()), 1);
    tp.p.fillRect(r, col);
    return;
  }
  if (pen->width <= 1) {
    QPolygon pts = LinePixels(a, b);
    if (!solid) {
      // dotted and dashed styles: alternate pixels (dash 6 on 2 off)
      QPolygon keep;
      // The pattern counts pixels along the line and starts over with each call, so every segment
      // of a polyline begins with a pixel set.
      for (int i = 0; i < pts.size(); ++i) {
        bool on = pen->style == PS_DOT ? (i % 2 == 0) : (i % 8 < 6);
        if (on) keep << pts[i];
      }
      pts = keep;
    }
    tp.p.setPen(QPen(col, 1));
    tp.p.drawPoints(pts);
  } else {
    // Wide lines are left to Qt and come out solid whatever the pen's style, with round ends
    // reaching past both points.
    QPen qp(col, pen->width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    tp.p.setPen(qp);
    tp.p.drawLine(a, b);
  }
}
}  // namespace qmgui

// Ignores the context's raster operation and replaces the pixels. A null brush counts as success,
// while an empty rectangle or a missing context returns 0.
int FillRect(HDC dc, const TRect& r, HBRUSH brush) {
  if (!dc || r.IsEmpty()) return 0;
  bool null;
  COLORREF c = BrushColor(brush, null);
  if (null) return 1;
  if (IsSysBrush(brush) || (brush->hatch < 0 && brush->pattern.isNull())) {
    // a plain colour: the painter's fastest fill
    TPainter tp(dc, R2_COPYPEN);
    tp.p.fillRect(ToQ(r), ToQ(c));
    return 1;
  }
  QBrush qb;
  MakeBrush(dc, brush, qb);
  TPainter tp(dc, R2_COPYPEN);
  tp.p.fillRect(ToQ(r), qb);
  return 1;
}

int FrameRect(HDC dc, const TRect& r, HBRUSH brush) {
  if (!dc || r.IsEmpty()) return 0;
  QBrush qb;
  if (!MakeBrush(dc, brush, qb)) return 1;
  TPainter tp(dc, R2_COPYPEN);
  QRect q = ToQ(r);
  // The four strips overlap at the corners, which does no harm because the pixels are replaced and
  // not combined.
  tp.p.fillRect(QRect(q.left(), q.top(), q.width(), 1), qb);
  tp.p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), qb);
  tp.p.fillRect(QRect(q.left(), q.top(), 1, q.height()), qb);
  tp.p.fillRect(QRect(q.right(), q.top(), 1, q.height()), qb);
  return 1;
}

bool InvertRect(HDC dc, const TRect& r) {
  if (!dc) return false;
  FillWithRop(dc, ToQ(r), 0, R2_NOT);
  return true;
}

bool FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  if (!dc || !rgn) return false;
  QBrush qb;
  if (!MakeBrush(dc, brush, qb)) return true;
  TPainter tp(dc, R2_COPYPEN);
  for (const QRect& r : rgn->rgn) tp.p.fillRect(r, qb);
  return true;
}

bool PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  if (!dc) return false;
  QRect r(x, y, w, h);
  // Negative sizes are allowed and extend the rectangle to the left or upwards.
  r = r.normalized();
  QBrush qb;
  // Without a brush the two pattern operations draw nothing but still succeed; the other three do
  // not use the brush.
  bool has = MakeBrush(dc, dc->s.brush, qb);
  switch (rop) {
    case PATCOPY: if (has) FillWithRop(dc, r, qb, R2_COPYPEN); return true;
    case PATINVERT: if (has) FillWithRop(dc, r, qb, R2_XORPEN); return true;
    case DSTINVERT: FillWithRop(dc, r, 0, R2_NOT); return true;
    case BLACKNESS: FillWithRop(dc, r, 0, R2_BLACK); return true;
    case WHITENESS: FillWithRop(dc, r, 0, R2_WHITE); return true;
    default: return false;
  }
}

bool MoveToEx(HDC dc, int x, int y, TPoint* old) {
  if (!dc) return false;
  if (old) *old = dc->s.pos;
  dc->s.pos = {x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc) return false;
  // The end point itself is not drawn but becomes the current position, so a following LineTo
  // starts by setting it. The position moves even when the pen draws nothing.
  DrawLine(dc, QPoint(dc->s.pos.X, dc->s.pos.Y), QPoint(x, y));
  dc->s.pos = {x, y};
  return true;
}

bool Polyline(HDC dc, const TPoint* pts, int count) {
  if (!dc || count < 2) return false;
  // Each segment leaves out its end, which the next one draws as its start. A joint is thus set
  // once, which matters for inverting and XOR pens. The very last point stays undrawn, and the
  // current position is not used.
  for (int i = 1; i < count; ++i) DrawLine(dc, QPoint(pts[i - 1].X, pts[i - 1].Y), QPoint(pts[i].X, pts[i].Y));
  return true;
}

bool Rectangle(HDC dc, int l, int t, int r, int b) {
  if (!dc) return false;
  QBrush qb;
  bool has = MakeBrush(dc, dc->s.brush, qb);
  HPEN pen = dc->s.pen;
  bool framed = pen && pen->style != PS_NULL;
  QRect q(l, t, r - l, b - t);
  // With a frame the fill covers just the interior, so that under a raster operation the border
  // pixels are not changed twice. Right and bottom are exclusive: (0, 0, 10, 10) is framed on 0 to
  // 9 and filled on 1 to 8.
  if (has) FillWithRop(dc, framed ? q.adjusted(1, 1, -1, -1) : q, qb, dc->s.rop2);
  if (framed) {
    // Returning to the first corner closes the frame, since the last point of a polyline is not
    // drawn.
    TPoint pts[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
    Polyline(dc, pts, 5);
  }
  return true;
}

bool Ellipse(HDC dc, int l, int t, int r, int b) {
  if (!dc) return false;
  QBrush qb;
  bool has = MakeBrush(dc, dc->s.brush, qb);
  TPainter tp(dc);
  tp.p.setBrush(has ? qb : QBrush(Qt::NoBrush));
  HPEN pen = dc->s.pen;
  tp.p.setPen(pen && pen->style != PS_NULL ? QPen(ToQ(pen->color), pen->width) : QPen(Qt::NoPen));
  // Qt's outline takes one pixel more than the rectangle's size, so it is made one smaller to stay
  // within the exclusive right and bottom edges.
  tp.p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
  return true;
}

bool Polygon(HDC dc, const TPoint* pts, int count) {
  if (!dc || count < 2) return false;
  QBrush qb;
  bool has = MakeBrush(dc, dc->s.brush, qb);
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].X, pts[i].Y);
  {
    // The interior is filled without a pen and the scope closes that painter before the outline
    // opens its own for each line. The outline goes through Polyline to get the same pixels as
    // other lines.
    TPainter tp(dc);
    tp.p.setPen(Qt::NoPen);
    tp.p.setBrush(has ? qb : QBrush(Qt::NoBrush));
    tp.p.drawPolygon(poly);
  }
  std::vector<TPoint> closed(pts, pts + count);
  closed.push_back(pts[0]);
  Polyline(dc, closed.data(), int(closed.size()));
  return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  if (!dc) return CLR_INVALID;
  FillWithRop(dc, QRect(x, y, 1, 1), c, R2_COPYPEN);
  return c;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc || !dc->image) return CLR_INVALID;
  if (dc->screenDC) ScreenOverlayMake();
  QPoint d = QPoint(x, y) + L2D(dc);
  // Outside the clip a window context gives CLR_INVALID. Contexts without a system clip may be
  // read outside the clip set by the program, as long as the point is on the image.
  if (!EffectiveClip(dc).contains(d) && dc->hasSysClip) return CLR_INVALID;
  QPoint s = d + dc->devOrigin;
  if (!dc->image->rect().contains(s)) return CLR_INVALID;
  return FromQ(dc->image->pixel(s));
}

bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (!dest) return false;
  if (!src || SourcelessRop(rop)) return PatBlt(dest, x, y, w, h, rop);
  if (src->screenDC) ScreenOverlayMake();
  QPoint so = QPoint(sx, sy) + L2D(src) + src->devOrigin;
  // The source is copied before the target's painter opens, so both contexts may refer to the same
  // image and the areas may overlap.
  QImage part = src->image->copy(QRect(so, QSize(w, h)));
  TPainter tp(dest, R2_COPYPEN);
  tp.p.setCompositionMode(BltMode(rop));
  tp.p.drawImage(QPoint(x, y), part);
  return true;
}

bool DrawFocusRect(HDC dc, const TRect& r) {
  if (!dc || r.IsEmpty()) return false;
  // a dotted frame drawn by inversion, so drawing it twice removes it
  QPolygon pts;
  QRect q = ToQ(r);
  for (int x = q.left(); x <= q.right(); x += 2) {
    pts << QPoint(x, q.top());
    // In a frame one pixel high or wide the opposite sides coincide, and a point listed twice
    // could be inverted back.
    if (q.bottom() != q.top()) pts << QPoint(x, q.bottom());
  }
  // Begins two below the top and ends before the bottom row, because the corners belong to the
  // horizontal sides.
  for (int y = q.top() + 2; y < q.bottom(); y += 2) {
    pts << QPoint(q.left(), y);
    if (q.right() != q.left()) pts << QPoint(q.right(), y);
  }
  TPainter tp(dc, R2_NOT);
  tp.p.setPen(QPen(Qt::white, 1));
  tp.p.drawPoints(pts);
  return true;
}

// ---------------------------------------------------------------- text

String MapFontFamily(const String& face) {
  // Known names are replaced by a sans or a fixed-pitch family, and an empty name by the sans one.
  // Any other name is passed on unchanged for Qt to match.
  static const char* sans[] = {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Segoe UI",
                               "Verdana", "MS Shell Dlg", "MS Shell Dlg 2", "System", "Helvetica"};
  static const char* mono[] = {"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys", "Terminal"};
  for (const char* f : sans)
    if (SameText(face, f)) return "DejaVu Sans";
  for (const char* f : mono)
    if (SameText(face, f)) return "DejaVu Sans Mono";
  if (face.empty()) return "DejaVu Sans";
  return face;
}

namespace qmgui {

TFontFace::TFontFace(const QFont& f) : qfont(f), metrics(f) {
  std::fill(std::begin(ascii), std::end(ascii), int16_t(-1));
  height = metrics.height();
  ascent = metrics.ascent();
  descent = metrics.descent();
  leading = metrics.leading();
  aveCharWidth = metrics.averageCharWidth();
  maxWidth = metrics.maxWidth();
  // The part of the line height beyond the character size: a height of 19 for a pixel size of 16
  // gives 3. It needs a font sized in pixels, as pixelSize() returns -1 for one sized in points.
  internalLeading = std::max(0, height - f.pixelSize());
  // Asks about the font Qt actually found, which may differ from the one requested.
  fixedPitch = QFontInfo(f).fixedPitch();
}

namespace {
// Antialiasing is part of the key, so changing the setting leads to new faces while the old ones
// stay valid for those who hold them.
struct TFaceKey {
  TLogFont lf;
  bool antialias;
  bool operator==(const TFaceKey& o) const {
    return antialias == o.antialias && lf.lfHeight == o.lf.lfHeight && lf.lfWidth == o.lf.lfWidth &&
           lf.lfWeight == o.lf.lfWeight && lf.lfItalic == o.lf.lfItalic && lf.lfUnderline == o.lf.lfUnderline &&
           lf.lfStrikeOut == o.lf.lfStrikeOut && lf.lfFaceName == o.lf.lfFaceName;
  }
};
struct TFaceKeyHash {
  // Uses the same fields as the comparison, so equal keys hash alike; a field added to the hash
  // must be added there as well. The four flags are packed into bits 0 to 3.
  size_t operator()(const TFaceKey& k) const {
    size_t h = std::hash<String>()(k.lf.lfFaceName);
    for (int v : {k.lf.lfHeight, k.lf.lfWidth, k.lf.lfWeight, int(k.lf.lfItalic) | int(k.lf.lfUnderline) << 1 |
                                                               int(k.lf.lfStrikeOut) << 2 | int(k.antialias) << 3})
      h = h * 31 + std::hash<int>()(v);
    return h;
  }
};
// A program uses a handful of logical fonts; one that makes ever new ones
// (sizes zoomed through) gets faces of its own past this many.
constexpr size_t kSharedFaceLimit = 1024;
}  // namespace

// The returned face belongs either to the shared table, where it stays for good, or to own, which
// then has to outlive its use. Callers use the returned pointer in both cases.
TFontFace* SharedFontFace(const TLogFont& lf, std::unique_ptr<TFontFace>& own) {
  // never destroyed: fonts must not be released after the application is gone
  static auto* faces = new std::unordered_map<TFaceKey, std::unique_ptr<TFontFace>, TFaceKeyHash>;
  static auto* lock = new std::mutex;
  std::lock_guard<std::mutex> g(*lock);
  TFaceKey key{lf, g_antialias};
  auto it = faces->find(key);
  if (it != faces->end()) return it->second.get();
  auto face = std::make_unique<TFontFace>(MakeFont(lf));
  if (faces->size() >= kSharedFaceLimit) {
    // Replaces whatever own held before, so an earlier pointer obtained through the same own
    // becomes invalid. Fonts already in the table are still found there once the limit is reached.
    own = std::move(face);
    return own.get();
  }
  return faces->emplace(key, std::move(face)).first->second.get();
}

}  // namespace qmgui

HFONT CreateFontIndirect(const TLogFont& lf) {
  auto* f = Track(new HFONT__, okFont);
  f->lf = lf;
  return f;
}

bool GetObjectLogFont(HFONT font, TLogFont& lf) {
  if (!font) return false;
  lf = font->lf;
  return true;
}

// ---------------------------------------------------------------- system colours

namespace {
// One table indexed by the COLOR_ constants and changed in place by SetSysColors, so the order of
// the entries has to match the constants.
COLORREF* SysColors() {
  static COLORREF c[COLOR_ENDCOLORS] = {
      RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106), RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64), RGB(212, 208, 200), RGB(0, 0, 0), RGB(255, 255, 225),
      RGB(181, 181, 181), RGB(0, 0, 128), RGB(166, 202, 240), RGB(192, 192, 192), RGB(10, 36, 106),
      RGB(212, 208, 200)};
  return c;
}
}  // namespace

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= COLOR_ENDCOLORS) return 0;
  return SysColors()[index];
}

HBRUSH GetSysColorBrush(int index) { return SysColorBrushHandle(index); }

namespace qmgui {
void RedrawAllWindows() {
  // Walks a copy of the list, so that a change to the original during the loop cannot invalidate
  // the iteration.
  for (TWnd* t : std::vector<TWnd*>(TopLevels()))
    if (!t->hidden) RedrawWindow(t->handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}
}  // namespace qmgui

bool SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  // Indexes out of range are skipped and the others still apply. All colours are in place before
  // the single broadcast, and the redraw comes last, so that windows can renew what they derived
  // from the old colours before they paint.
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] < COLOR_ENDCOLORS) SysColors()[indexes[i]] = colors[i];
  BroadcastMessage(WM_SYSCOLORCHANGE, 0, 0);
  RedrawAllWindows();
  return true;
}

// ---------------------------------------------------------------- test access

bool SaveWindowImage(HWND wnd, const String& pngFile) {
  // Cuts the window's rectangle, frame included, out of the top-level image, so children and
  // anything overlapping are in the picture. False means no such window, no image, or a failed
  // write.
  TWnd* w = FindWnd(wnd);
  if (!w) return false;
  QImage* img = ImageOf(TopLevelOf(w));
  if (!img) return false;
  TPoint o = OriginInTopLevel(w);
  return img->copy(o.X, o.Y, w->rect.Width(), w->rect.Height()).save(QString::fromStdString(pngFile), "PNG");
}

COLORREF GetWindowPixel(HWND wnd, int x, int y) {
  TWnd* w = FindWnd(wnd);
  if (!w) return CLR_INVALID;
  QImage* img = ImageOf(TopLevelOf(w));
  if (!img) return CLR_INVALID;
  // Coordinates count from the window's corner, not the client area's, and no clip applies: the
  // pixel is read even where another window covers this one.
  TPoint o = OriginInTopLevel(w);
  QPoint p(o.X + x, o.Y + y);
  if (!img->rect().contains(p)) return CLR_INVALID;
  return FromQ(img->pixel(p));
}

void SetAntialiasing(bool on) { g_antialias = on; }
