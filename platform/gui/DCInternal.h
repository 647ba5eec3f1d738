// Device-context internals shared by the drawing files of the window system.
// Not for use outside platform/gui; includes Qt.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <map>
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
struct HFONT__ {
  TLogFont lf;
  bool stock = false;
  // the Qt font made from lf, kept while the antialiasing switch is unchanged
  QFont qfont;
  int qfontAA = -1;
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

inline QRegion EffectiveClip(HDC dc) {
  QRect bounds(QPoint(0, 0), dc->image ? dc->image->size() : QSize());
  QRegion r = dc->hasSysClip ? dc->sysClip : QRegion(bounds.translated(-dc->devOrigin));
  if (dc->s.hasClip) r &= dc->s.clip;
  return r;
}

inline QPainter::CompositionMode RopMode(int rop) {
  switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

// A painter over the surface, clipped and translated to logical coordinates.
struct TPainter {
  HDC dc;
  QPainter p;
  explicit TPainter(HDC d, int rop = -1) : dc(d) {
    p.begin(dc->image);
    p.setRenderHint(QPainter::Antialiasing, g_antialias);
    p.setRenderHint(QPainter::TextAntialiasing, g_antialias);
    QRegion clip = EffectiveClip(dc).translated(dc->devOrigin);
    p.setClipRegion(clip);
    p.translate(dc->devOrigin + L2D(dc));
    int r = rop < 0 ? dc->s.rop2 : rop;
    p.setCompositionMode(RopMode(r));
    dc->dirty |= clip.boundingRect();
  }
  void Fill(const QRect& r, COLORREF c) {
    if (dc->s.rop2 == R2_XORPEN || dc->s.rop2 == R2_NOT) p.fillRect(r, ToQ(c));
    else p.fillRect(r, ToQ(c));
  }
};

inline QFont MakeFont(const TLogFont& lf) {
  QFont f(QString::fromStdString(MapFontFamily(lf.lfFaceName)));
  int px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? std::max(1, lf.lfHeight * 4 / 5) : 11;
  f.setPixelSize(std::max(px, 1));
  f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic);
  f.setUnderline(lf.lfUnderline);
  f.setStrikeOut(lf.lfStrikeOut);
  f.setStyleStrategy(g_antialias ? QFont::PreferDefault : QFont::NoAntialias);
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
inline QFont DCFont(HDC dc) {
  HFONT f = dc->s.font ? dc->s.font : StockFont();
  if (f->qfontAA != int(g_antialias)) {
    f->qfont = MakeFont(f->lf);
    f->qfontAA = int(g_antialias);
  }
  return f->qfont;
}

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

}  // namespace qmgui
