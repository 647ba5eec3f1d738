// Device-context internals shared by the drawing files of the window system.
// Not for use outside platform/gui; includes Qt.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "WinInternal.h"

struct HRGN__ {
  QRegion rgn;
};
struct HBRUSH__ {
  COLORREF color = 0;
  bool null = false;
  bool stock = false;
  int hatch = -1;   // HS_ style of a hatch brush
  QImage pattern;   // the tile of a pattern brush
};
struct HPEN__ {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool stock = false;
};
namespace qmgui {
// The Qt font of a logical font with what has been measured of it: character
// advances and the font's metrics. Asking Qt for them costs a font-engine
// lookup each time, and canvases make a new font handle whenever their font
// changes, so equal logical fonts share one face for the whole program.
struct TFontFace {
  explicit TFontFace(const QFont& f);
  QFont qfont;
  QFontMetrics metrics;
  int16_t ascii[128];
  std::unordered_map<uint32_t, int> others;
  int height, ascent, descent, leading, aveCharWidth, maxWidth, internalLeading;
  bool fixedPitch;
};
}  // namespace qmgui

struct HFONT__ {
  TLogFont lf;
  bool stock = false;
  // the face of lf, found again when the antialiasing switch changes
  qmgui::TFontFace* face = nullptr;
  int faceAA = -1;
  std::unique_ptr<qmgui::TFontFace> ownFace;  // when the shared table is full
};
struct HBITMAP__ {
  QImage image;
};

namespace qmgui {

inline bool g_antialias = false;

inline QColor ToQ(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromQ(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
inline QRect ToQ(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect FromQ(const QRect& r) { return r.isEmpty() ? TRect() : TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

struct TDCState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HBITMAP bitmap;
  COLORREF textColor, bkColor;
  int bkMode, rop2;
  TPoint windowOrg, viewportOrg, brushOrg, pos;
  bool hasClip;
  QRegion clip;
  UINT textAlign = 0;
  int justExtra = 0, justBreaks = 0;  // SetTextJustification, used by the next text output
  int stretchMode = 1;
};

}  // namespace qmgui

struct HICON__;

struct HDC__ {
  HWND wnd = nullptr;
  QImage* image = nullptr;   // the surface drawn on
  QPoint devOrigin;          // device (0,0) in the surface
  QRegion sysClip;           // device coordinates: where the window may draw now
  bool hasSysClip = true;
  bool paintDC = false, windowDC = false, memoryDC = false, screenDC = false;
  QImage ownImage;           // memory DCs without a selected bitmap, the screen DC
  qmgui::TDCState s;
  std::vector<qmgui::TDCState> saved;
  QRect dirty;               // surface area drawn since the last flush
};

namespace qmgui {

inline HPEN StockPen(int idx) {
  static HPEN__ black{PS_SOLID, 1, 0, true}, white{PS_SOLID, 1, RGB(255, 255, 255), true}, null{PS_NULL, 1, 0, true};
  return idx == WHITE_PEN ? &white : idx == NULL_PEN ? &null : &black;
}
inline HBRUSH StockBrush(int idx) {
  static HBRUSH__ b[6];
  static bool made = false;
  if (!made) {
    const COLORREF c[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0, 0};
    for (int i = 0; i < 6; ++i) {
      b[i].color = c[i];
      b[i].null = i == NULL_BRUSH;
      b[i].stock = true;
    }
    made = true;
  }
  return &b[std::clamp(idx, 0, 5)];
}
inline HFONT StockFont() {
  static HFONT__ f = [] {
    HFONT__ s;
    s.stock = true;
    return s;
  }();
  return &f;
}

inline void InitState(HDC dc) {
  dc->s.pen = StockPen(BLACK_PEN);
  dc->s.brush = StockBrush(WHITE_BRUSH);
  dc->s.font = StockFont();
  dc->s.bitmap = nullptr;
  dc->s.textColor = 0;
  dc->s.bkColor = RGB(255, 255, 255);
  dc->s.bkMode = OPAQUE;
  dc->s.rop2 = R2_COPYPEN;
  dc->s.hasClip = false;
}

inline bool IsSysBrush(HBRUSH b) { return reinterpret_cast<uintptr_t>(b) <= uintptr_t(COLOR_ENDCOLORS + 1); }
inline COLORREF BrushColor(HBRUSH b, bool& null) {
  null = false;
  if (!b) { null = true; return 0; }
  if (IsSysBrush(b)) return GetSysColor(int(reinterpret_cast<uintptr_t>(b)) - 1);
  null = b->null;
  return b->color;
}

// Logical to device offset.
inline QPoint L2D(HDC dc) {
  return QPoint(dc->s.viewportOrg.X - dc->s.windowOrg.X, dc->s.viewportOrg.Y - dc->s.windowOrg.Y);
}

// What the device shows: the screen's picture is made only when first drawn
// on or read, so its size is the screen's until then.
inline QSize DeviceSize(HDC dc) {
  if (dc->screenDC && (!dc->image || dc->image->isNull())) {
    TRect s = PrimaryScreenRect();
    return QSize(std::max(s.Width(), 1), std::max(s.Height(), 1));
  }
  return dc->image ? dc->image->size() : QSize();
}

inline QRegion EffectiveClip(HDC dc) {
  QRect bounds(QPoint(0, 0), DeviceSize(dc));
  QRegion r = dc->hasSysClip ? dc->sysClip : QRegion(bounds.translated(-dc->devOrigin));
  if (dc->s.hasClip) r &= dc->s.clip;
  return r;
}

inline QPainter::CompositionMode RopMode(int rop) {
  switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// Raster operations that do not read a source.
inline bool SourcelessRop(DWORD rop) {
  return rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
}

// The composition of a bit-block transfer's source raster operation.
inline QPainter::CompositionMode BltMode(DWORD rop) {
  switch (rop) {
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
    default: return QPainter::CompositionMode_Source;
  }
}

// One painter stays open on the surface drawn last, so that a run of drawing
// calls on one surface does not begin and end a painter each time. Whoever
// replaces, resizes or frees a surface, or paints on it with a painter of its
// own, releases it first.
struct TPainterCache {
  QPainter p;
  QImage* image = nullptr;
  // what the clip on p was made from, so that an unchanged clip is not set again
  bool clipValid = false;
  bool hasSysClip = false, hasClip = false;
  QRegion sysClip, clip;
  QPoint devOrigin;
  QRect clipBounds;  // surface coordinates
  int depth = 0;     // painters in use (a drawing call inside another one)
};
inline TPainterCache& PainterCache() {
  static TPainterCache* c = new TPainterCache;
  return *c;
}
// Ends the open painter when it is on image (any image when null).
inline void ReleasePainter(const QImage* image = nullptr) {
  TPainterCache& c = PainterCache();
  if (!c.image || (image && image != c.image)) return;
  if (c.p.isActive()) c.p.end();
  c.image = nullptr;
  c.clipValid = false;
}

// The painter over a context's surface, clipped and translated to logical
// coordinates, with the raster operation's composition and default pen and brush.
struct TPainter {
private:
  std::unique_ptr<QPainter> FOwn;  // set before p is chosen
  bool FNested = false;

public:
  HDC dc;
  QPainter& p;
  explicit TPainter(HDC d, int rop = -1) : dc(d), p(Choose(d)) {
    TPainterCache& c = PainterCache();
    if (dc->screenDC) ScreenOverlayPrepare();
    if (FOwn) {
      // drawing on another surface while the shared painter is in use
      p.begin(dc->image);
      QRegion clip = EffectiveClip(dc).translated(dc->devOrigin);
      p.setClipRegion(clip);
      dc->dirty |= clip.boundingRect();
    } else {
      if (FNested) p.save();  // the outer drawing gets its state back
      ++c.depth;
      if (c.image != dc->image || !p.isActive()) {
        ReleasePainter();
        p.begin(dc->image);
        c.image = dc->image;
      }
      // regions that share their data compare at once, so an unchanged clip costs little
      bool same = c.clipValid && c.hasSysClip == dc->hasSysClip && c.hasClip == dc->s.hasClip &&
                  c.devOrigin == dc->devOrigin && (!dc->hasSysClip || c.sysClip == dc->sysClip) &&
                  (!dc->s.hasClip || c.clip == dc->s.clip);
      if (!same) {
        QRegion clip = EffectiveClip(dc).translated(dc->devOrigin);
        p.resetTransform();
        p.setClipRegion(clip);
        c.clipValid = true;
        c.hasSysClip = dc->hasSysClip;
        c.hasClip = dc->s.hasClip;
        c.sysClip = dc->sysClip;
        c.clip = dc->s.clip;
        c.devOrigin = dc->devOrigin;
        c.clipBounds = clip.boundingRect();
      }
      dc->dirty |= c.clipBounds;
    }
    static const QPen kDefaultPen(Qt::black, 0);
    if (p.testRenderHint(QPainter::Antialiasing) != g_antialias)
      p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, g_antialias);
    QPoint shift = dc->devOrigin + L2D(dc);
    const QTransform& t = p.worldTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != shift.x() || t.dy() != shift.y())
      p.setWorldTransform(QTransform::fromTranslate(shift.x(), shift.y()));
    p.setCompositionMode(RopMode(rop < 0 ? dc->s.rop2 : rop));
    p.setPen(kDefaultPen);
    p.setBrush(Qt::NoBrush);
  }
  ~TPainter() {
    if (FOwn) return;
    TPainterCache& c = PainterCache();
    --c.depth;
    if (FNested) {
      p.restore();
      c.clipValid = false;
    }
  }
  TPainter(const TPainter&) = delete;
  TPainter& operator=(const TPainter&) = delete;
  // Narrows the clip for this operation only.
  void ClipTo(const QRect& r) {
    p.setClipRect(r, Qt::IntersectClip);
    if (!FOwn) PainterCache().clipValid = false;
  }

private:
  QPainter& Choose(HDC d) {
    TPainterCache& c = PainterCache();
    FNested = c.depth > 0;
    if (FNested && c.image != d->image) {
      FOwn = std::make_unique<QPainter>();
      return *FOwn;
    }
    return c.p;
  }
};

inline QFont MakeFont(const TLogFont& lf) {
  // a font is resolved by the display's font database: text measured before
  // the first window (a dialog laying out its labels) starts the display
  EnsureDisplay();
  QFont f(QString::fromStdString(MapFontFamily(lf.lfFaceName)));
  int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? std::max(1, lf.lfHeight * 4 / 5) : 11;
  f.setPixelSize(std::max(px, 1));
  f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic);
  f.setUnderline(lf.lfUnderline);
  f.setStrikeOut(lf.lfStrikeOut);
  // no kerning or ligatures: a text is as wide as the sum of its characters,
  // as the original measures it, and measuring can add cached advances
  f.setStyleStrategy(QFont::StyleStrategy((g_antialias ? QFont::PreferDefault : QFont::NoAntialias) | QFont::PreferNoShaping));
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// The Qt brush of a brush handle for this context: hatch brushes fill their gaps
// with the background colour when the background mode is opaque; hatches and
// patterns are aligned to the brush origin. False for the null brush.
bool MakeBrush(HDC dc, HBRUSH b, QBrush& out);
// Fills with a brush through a binary raster operation (R2_ codes).
void FillWithRop(HDC dc, const QRect& r, const QBrush& brush, int rop);
void FillWithRop(HDC dc, const QRect& r, COLORREF c, int rop);
// A one-pixel line from a to b, end point excluded, in the current pen.
void DrawLine(HDC dc, QPoint a, QPoint b);
// The current font of a context as a Qt font.
// The face shared by the logical fonts equal to lf under the current
// antialiasing switch (Painting.cpp).
TFontFace* SharedFontFace(const TLogFont& lf, std::unique_ptr<TFontFace>& own);

inline TFontFace& FontFace(HFONT f) {
  if (f->faceAA != int(g_antialias)) {
    f->face = SharedFontFace(f->lf, f->ownFace);
    f->faceAA = int(g_antialias);
  }
  return *f->face;
}
inline TFontFace& DCFace(HDC dc) { return FontFace(dc->s.font ? dc->s.font : StockFont()); }
inline const QFont& DCFont(HDC dc) { return DCFace(dc).qfont; }

// Text measuring in a context's font: the font metrics, with widths summed
// from cached character advances (fonts are made without kerning).
class TMeasure {
public:
  explicit TMeasure(HDC dc) : FFace(&DCFace(dc)) {}
  const QFontMetrics& Metrics() const { return FFace->metrics; }
  // The advance of one code point.
  int charAdvance(char32_t c) const {
    if (c < 128) {
      int16_t& a = FFace->ascii[c];
      if (a < 0) a = int16_t(FFace->metrics.horizontalAdvance(QChar(char16_t(c))));
      return a;
    }
    auto it = FFace->others.find(c);
    if (it == FFace->others.end())
      it = FFace->others.emplace(c, FFace->metrics.horizontalAdvance(QString::fromUcs4(&c, 1))).first;
    return it->second;
  }
  int horizontalAdvance(const QString& s) const {
    int w = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
      char16_t c = s[i].unicode();
      if (c < 128) {
        w += charAdvance(c);
        continue;
      }
      uint32_t key = c;
      qsizetype len = 1;
      if (QChar::isHighSurrogate(c) && i + 1 < n) {
        key = QChar::surrogateToUcs4(c, s[i + 1].unicode());
        len = 2;
      }
      auto it = FFace->others.find(key);
      if (it == FFace->others.end())
        it = FFace->others.emplace(key, FFace->metrics.horizontalAdvance(s.mid(i, len))).first;
      w += it->second;
      i += len - 1;
    }
    return w;
  }
  int height() const { return FFace->height; }
  int ascent() const { return FFace->ascent; }
  int descent() const { return FFace->descent; }
  int leading() const { return FFace->leading; }
  int averageCharWidth() const { return FFace->aveCharWidth; }
  int maxWidth() const { return FFace->maxWidth; }
  const TFontFace& Face() const { return *FFace; }

private:
  TFontFace* FFace;
};

// The picture of one of the program's drawn cursors; false for other cursors.
bool DrawnCursorImage(HCURSOR cursor, QImage& image, QPoint& hotspot);

// Every object handle we gave out, by kind, so DeleteObject can tell them apart.
enum TObjKind { okRgn, okBrush, okPen, okFont, okBitmap };
inline std::map<void*, TObjKind>& Objects() {
  static auto* m = new std::map<void*, TObjKind>;
  return *m;
}
template <class T> T* Track(T* p, TObjKind k) {
  Objects()[p] = k;
  return p;
}

// An icon's pixels (ARGB32, not premultiplied) and an icon made of pixels (Pictures.cpp).
QImage IconImage(HICON__* icon);
HICON__* IconFromImage(const QImage& image);

// The grid menus' images by upper-case resource name, "HDRIMG1".. and
// "FTRIMG1".. (ResourcesGridMenus.cpp); a null image for other names.
QImage GridMenuResourceImage(const String& upperName);

}  // namespace qmgui
