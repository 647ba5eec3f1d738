// Hatch and pattern brushes, round rectangles, poly-polylines, stretched
// transfers, the classic three-dimensional edges and frame controls, and the
// system bitmaps built from them.
#include <algorithm>
#include <cmath>
#include <functional>

#include "private/DCInternal.h"

using namespace qmgui;

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  auto* b = Track(new HBRUSH__, okBrush);
  b->color = color;
  b->hatch = std::clamp(style, int(HS_HORIZONTAL), int(HS_DIAGCROSS));
  return b;
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (!bitmap || bitmap->image.isNull()) return nullptr;
  auto* b = Track(new HBRUSH__, okBrush);
  b->pattern = bitmap->image.convertToFormat(QImage::Format_RGB32).copy();  // its own pixels: the bitmap may change or go
  return b;
}

bool RoundRect(HDC dc, int l, int t, int r, int b, int w, int h) {
  if (!dc) return false;
  QBrush qb;
  bool has = MakeBrush(dc, dc->s.brush, qb);
  TPainter tp(dc);
  tp.p.setBrush(has ? qb : QBrush(Qt::NoBrush));
  HPEN pen = dc->s.pen;
  tp.p.setPen(pen && pen->style != PS_NULL ? QPen(ToQ(pen->color), pen->width) : QPen(Qt::NoPen));
  tp.p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
  return true;
}

bool PolyPolyline(HDC dc, const TPoint* pts, const DWORD* counts, int polylines) {
  if (!dc || !pts || !counts) return false;
  for (int i = 0; i < polylines; ++i) {
    if (counts[i] < 2) return false;
    Polyline(dc, pts, int(counts[i]));
    pts += counts[i];
  }
  return true;
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!dc) return 0;
  int old = dc->s.stretchMode;
  dc->s.stretchMode = mode;
  return old;
}

bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dest) return false;
  if (!src || SourcelessRop(rop)) return PatBlt(dest, std::min(x, x + w + 1), std::min(y, y + h + 1), std::abs(w), std::abs(h), rop);
  if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(dest, x, y, w, h, src, sx, sy, rop);
  // a negative extent runs back from its origin, which it includes, and mirrors
  auto span = [](int o, int n) { return n < 0 ? std::pair(o + n + 1, -n) : std::pair(o, n); };
  auto [sl, swa] = span(sx, sw);
  auto [st, sha] = span(sy, sh);
  auto [dl, wa] = span(x, w);
  auto [dt, ha] = span(y, h);
  if (src->screenDC) ScreenOverlayMake();
  QPoint so = QPoint(sl, st) + L2D(src) + src->devOrigin;
  QImage part = src->image->copy(QRect(so, QSize(swa, sha)));
  part = part.mirrored((sw < 0) != (w < 0), (sh < 0) != (h < 0));
  QRect target(dl, dt, wa, ha);
  Qt::TransformationMode mode = dest->s.stretchMode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation;
  part = part.scaled(target.size(), Qt::IgnoreAspectRatio, mode);
  TPainter tp(dest, R2_COPYPEN);
  tp.p.setCompositionMode(BltMode(rop));
  tp.p.drawImage(target.topLeft(), part);
  return true;
}

TSize GetBitmapSize(HBITMAP bitmap) {
  if (!bitmap || bitmap->image.isNull()) return TSize();
  return TSize{bitmap->image.width(), bitmap->image.height()};
}

bool SaveBitmapImage(HBITMAP bitmap, const String& pngFile) {
  return bitmap && bitmap->image.save(QString::fromStdString(pngFile), "PNG");
}

HBITMAP GetCurrentBitmap(HDC dc) { return dc ? dc->s.bitmap : nullptr; }

// ---------------------------------------------------------------- edges

namespace {

void Span(QPainter& p, int x, int y, int w, int h, COLORREF c) {
  if (w > 0 && h > 0) p.fillRect(QRect(x, y, w, h), ToQ(c));
}

// One ring of an edge: the left and top lines in lt, the right and bottom ones
// (which own the top-right and bottom-left corners) in rb. Shrinks r.
void Ring(QPainter& p, TRect& r, UINT sides, COLORREF lt, COLORREF rb) {
  if (r.IsEmpty()) return;
  if (sides & BF_LEFT) Span(p, r.Left, r.Top, 1, r.Height() - ((sides & BF_BOTTOM) ? 1 : 0), lt);
  if (sides & BF_TOP) Span(p, r.Left, r.Top, r.Width() - ((sides & BF_RIGHT) ? 1 : 0), 1, lt);
  if (sides & BF_RIGHT) Span(p, r.Right - 1, r.Top, 1, r.Height(), rb);
  if (sides & BF_BOTTOM) Span(p, r.Left, r.Bottom - 1, r.Width(), 1, rb);
  if (sides & BF_LEFT) ++r.Left;
  if (sides & BF_TOP) ++r.Top;
  if (sides & BF_RIGHT) --r.Right;
  if (sides & BF_BOTTOM) --r.Bottom;
}

// A diagonal edge: a line from corner to corner of r, ending at the corner the
// side bits name (top and right: from the bottom-left up to the top-right). A
// line rising to the right faces the light at the top-left and takes the
// left-top colours, a falling one the right-bottom colours; the inner line lies
// one pixel beside the outer one, towards the bottom.
void DiagonalEdge(QPainter& p, const TRect& r, UINT sides, bool outer, bool inner, COLORREF olt, COLORREF orb,
                  COLORREF ilt, COLORREF irb) {
  if (r.IsEmpty()) return;
  bool endTop = sides & BF_TOP, endLeft = sides & BF_LEFT;
  // drawn from the top end downwards; the same pixels either way
  bool rising = endTop != endLeft;  // "/": bottom-left to top-right
  int x0 = rising ? r.Right - 1 : r.Left, x1 = rising ? r.Left : r.Right - 1;
  int y0 = r.Top, y1 = r.Bottom - 1;
  int n = std::max(std::abs(x1 - x0), y1 - y0);
  auto line = [&](int shift, COLORREF c) {
    for (int i = 0; i <= n; ++i) {
      int x = x0 + (n ? int(std::lround(double(i) * (x1 - x0) / n)) : 0) + shift;
      int y = y0 + (n ? int(std::lround(double(i) * (y1 - y0) / n)) : 0);
      if (x >= r.Left && x < r.Right) Span(p, x, y, 1, 1, c);
    }
  };
  // the pixel below a "/" line is one to its right, below a "\" line one to its left
  int below = rising ? 1 : -1;
  if (outer) line(0, rising ? olt : orb);
  if (inner) line(outer ? below : 0, rising ? ilt : irb);
}

void DrawEdgeOn(QPainter& p, TRect& r, UINT edge, UINT flags) {
  UINT sides = flags & BF_RECT;
  COLORREF olt = 0, orb = 0, ilt = 0, irb = 0;
  bool outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    olt = orb = GetSysColor(COLOR_WINDOWFRAME);
    ilt = irb = GetSysColor(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    olt = orb = GetSysColor(COLOR_BTNSHADOW);
    ilt = irb = GetSysColor(COLOR_BTNFACE);
  } else {
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDOUTER) {
      olt = GetSysColor(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
      orb = GetSysColor(COLOR_3DDKSHADOW);
    } else if (edge & BDR_SUNKENOUTER) {
      olt = GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
      orb = GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    if (edge & BDR_RAISEDINNER) {
      ilt = GetSysColor(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
      irb = GetSysColor(COLOR_BTNSHADOW);
    } else if (edge & BDR_SUNKENINNER) {
      ilt = GetSysColor(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
      irb = GetSysColor(COLOR_3DLIGHT);
    }
  }
  if (flags & BF_DIAGONAL) {
    DiagonalEdge(p, r, sides, outer, inner, olt, orb, ilt, irb);
    return;
  }
  if (outer) Ring(p, r, sides, olt, orb);
  if (inner) Ring(p, r, sides, ilt, irb);
  if ((flags & BF_MIDDLE) && !r.IsEmpty())
    p.fillRect(ToQ(r), ToQ(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE)));
}

}  // namespace

bool DrawEdge(HDC dc, TRect& r, UINT edge, UINT flags) {
  if (!dc) return false;
  TRect inner = r;
  {
    TPainter tp(dc, R2_COPYPEN);
    DrawEdgeOn(tp.p, inner, edge, flags);
  }
  if (flags & BF_ADJUST) r = inner;
  return true;
}

// ---------------------------------------------------------------- frame controls

namespace {

// Small glyphs as character maps: each character names a colour of the caller.
struct TGlyph {
  int w, h;
  const char* rows;
};

// The classic 7 x 7 check mark.
const TGlyph kCheck = {7, 7,
                       "......#"
                       ".....##"
                       "#...###"
                       "##.###."
                       "#####.."
                       ".###..."
                       "..#...."};
void PutGlyph(QPainter& p, int x, int y, const TGlyph& g, const std::function<int(char, int, int)>& colour) {
  for (int gy = 0; gy < g.h; ++gy)
    for (int gx = 0; gx < g.w; ++gx) {
      char c = g.rows[gy * g.w + gx];
      if (c == '.') continue;
      int col = colour(c, gx, gy);
      if (col >= 0) p.fillRect(QRect(x + gx, y + gy, 1, 1), ToQ(COLORREF(col)));
    }
}

// The radio button's pixel classes, computed rather than stored: the two rings
// follow circles, the dot is a 4 x 4 square without its corners.
char RadioClass(int x, int y) {
  static const char* rows[12] = {
      "....oooo....", "..ooiiiioo..", ".oiiffffiio.", ".oiffffffio.", "oiffffffffio", "oiffffffffio",
      "oiffffffffio", "oiffffffffio", ".oiffffffio.", ".oiiffffiio.", "..ooiiiioo..", "....oooo....",
  };
  char c = rows[y][x];
  if (c == 'f' && x >= 4 && x <= 7 && y >= 4 && y <= 7 && !((x == 4 || x == 7) && (y == 4 || y == 7))) return 'd';
  return c;
}

void DrawRadio(QPainter& p, const TRect& r, UINT state) {
  bool flat = state & DFCS_FLAT, mono = state & DFCS_MONO;
  bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
  int x0 = r.Left + std::max(0, (r.Width() - 12) / 2), y0 = r.Top + std::max(0, (r.Height() - 12) / 2);
  if (state & DFCS_BUTTONRADIOMASK) {
    // the mask: black where the glyph is, white outside
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        p.fillRect(QRect(x0 + x, y0 + y, 1, 1), RadioClass(x, y) == '.' ? Qt::white : Qt::black);
    return;
  }
  COLORREF face = GetSysColor(inactive || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
  COLORREF dot = GetSysColor(inactive ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      char c = RadioClass(x, y);
      if (c == '.') continue;
      bool upperLeft = x + y < 11;
      COLORREF col;
      if (c == 'o') {
        col = mono ? GetSysColor(COLOR_WINDOWFRAME)
              : flat ? GetSysColor(COLOR_BTNSHADOW)
                     : GetSysColor(upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      } else if (c == 'i') {
        col = (mono || flat) ? face : GetSysColor(upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      } else if (c == 'd' && checked) {
        col = dot;
      } else {
        col = face;
      }
      p.fillRect(QRect(x0 + x, y0 + y, 1, 1), ToQ(col));
    }
}

void DrawCheckBox(QPainter& p, const TRect& r, UINT state) {
  bool flat = state & DFCS_FLAT, mono = state & DFCS_MONO;
  bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
  bool threeState = (state & 0x1F) == DFCS_BUTTON3STATE;
  int size = std::min(r.Width(), r.Height());
  TRect box = Bounds(r.Left + (r.Width() - size) / 2, r.Top + (r.Height() - size) / 2, size, size);
  if (mono) DrawEdgeOn(p, box, EDGE_SUNKEN, BF_RECT | BF_MONO);
  else if (flat) DrawEdgeOn(p, box, EDGE_SUNKEN, BF_RECT | BF_FLAT);
  else DrawEdgeOn(p, box, EDGE_SUNKEN, BF_RECT);
  if (flat) {
    // the flat box keeps a one-pixel frame; its inner ring belongs to the face
    InflateRect(box, 1, 1);
  }
  bool grayFace = inactive || pushed || (threeState && checked);
  COLORREF face = GetSysColor(grayFace ? COLOR_BTNFACE : COLOR_WINDOW);
  if (!box.IsEmpty()) p.fillRect(ToQ(box), ToQ(face));
  if (!checked) return;
  COLORREF mark = GetSysColor(inactive || threeState ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
  int mx = r.Left + (r.Width() - kCheck.w) / 2, my = r.Top + (r.Height() - kCheck.h) / 2;
  PutGlyph(p, mx, my, kCheck, [&](char, int, int) { return int(mark); });
}

// A triangle of height h pointing in dir (0 up, 1 down, 2 left, 3 right)
// centred in r.
void Triangle(QPainter& p, const TRect& r, int dir, int h, COLORREF c) {
  int cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2;
  for (int i = 0; i < h; ++i) {
    int half = (dir == 0 || dir == 2) ? i : h - 1 - i;
    if (dir <= 1) Span(p, cx - half, cy - h / 2 + i, 2 * half + 1, 1, c);
    else Span(p, cx - h / 2 + i, cy - half, 1, 2 * half + 1, c);
  }
}

void DrawScrollButton(QPainter& p, TRect r, UINT state) {
  UINT kind = state & 0x1F;
  bool pushed = state & DFCS_PUSHED, inactive = state & DFCS_INACTIVE, flat = state & DFCS_FLAT;
  if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
    if (!(state & DFCS_TRANSPARENT)) p.fillRect(ToQ(r), ToQ(GetSysColor(COLOR_BTNFACE)));
    int size = std::min(r.Width(), r.Height());
    bool mirror = kind == DFCS_SCROLLSIZEGRIPRIGHT;
    // ridges towards the corner: a light line, then two shadow lines, every 4 pixels
    for (int d = 1; d + 2 <= size; d += 4) {
      for (int k = 0; k < 3; ++k) {
        int dd = d + k;
        if (dd > size) break;
        COLORREF col = GetSysColor(k == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        for (int j = 0; j < dd; ++j) {
          int x = r.Right - dd + j, y = r.Bottom - 1 - j;
          if (mirror) x = r.Left + dd - 1 - j;
          Span(p, x, y, 1, 1, col);
        }
      }
    }
    return;
  }
  if (pushed && !flat) {
    DrawEdgeOn(p, r, EDGE_RAISED, BF_RECT | BF_FLAT | BF_MIDDLE);
  } else {
    DrawEdgeOn(p, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (flat ? UINT(BF_FLAT) : 0u));
  }
  int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
  int h = std::max(2, (std::min(r.Width(), r.Height()) + 4) / 4);
  if (pushed) OffsetRect(r, 1, 1);
  if (inactive) {
    TRect e = r;
    OffsetRect(e, 1, 1);
    Triangle(p, e, dir, h, GetSysColor(COLOR_BTNHIGHLIGHT));
    Triangle(p, r, dir, h, GetSysColor(COLOR_BTNSHADOW));
  } else {
    Triangle(p, r, dir, h, GetSysColor(COLOR_BTNTEXT));
  }
}

void DrawCaptionButton(QPainter& p, TRect r, UINT state) {
  bool pushed = state & DFCS_PUSHED, inactive = state & DFCS_INACTIVE;
  DrawEdgeOn(p, r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | ((state & DFCS_FLAT) ? UINT(BF_FLAT) : 0u));
  if ((state & 0x1F) != DFCS_CAPTIONCLOSE) return;
  if (pushed) OffsetRect(r, 1, 1);
  // an X of two-pixel strokes in a square with a margin of a quarter
  int size = std::min(r.Width(), r.Height());
  int m = std::max(1, size / 4);
  int n = std::max(1, size - 2 * m);
  int x0 = r.Left + (r.Width() - n) / 2, y0 = r.Top + (r.Height() - n) / 2;
  auto cross = [&](int dx, int dy, COLORREF c) {
    for (int i = 0; i < n; ++i) {
      Span(p, x0 + dx + i, y0 + dy + i, std::min(2, n - i), 1, c);
      Span(p, x0 + dx + n - 1 - i - std::min(1, n - 1 - i), y0 + dy + i, std::min(2, n - i), 1, c);
    }
  };
  if (inactive) {
    cross(1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    cross(0, 0, GetSysColor(COLOR_BTNSHADOW));
  } else {
    cross(0, 0, GetSysColor(COLOR_BTNTEXT));
  }
}

void DrawPushButton(QPainter& p, TRect r, UINT state) {
  UINT bf = BF_RECT | BF_MIDDLE | BF_SOFT;
  if (state & DFCS_FLAT) bf |= BF_FLAT;
  if (state & DFCS_MONO) bf |= BF_MONO;
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) DrawEdgeOn(p, r, EDGE_SUNKEN, bf);
  else DrawEdgeOn(p, r, EDGE_RAISED, bf);
  if ((state & DFCS_CHECKED) && !(state & DFCS_PUSHED) && !r.IsEmpty()) {
    // a checked button shows a dither of the face and highlight
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left + ((y - r.Top) & 1); x < r.Right; x += 2) Span(p, x, y, 1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

}  // namespace

bool DrawFrameControl(HDC dc, TRect& r, UINT type, UINT state) {
  if (!dc) return false;
  TPainter tp(dc, R2_COPYPEN);
  QPainter& p = tp.p;
  switch (type) {
    case DFC_BUTTON:
      if (state & DFCS_BUTTONPUSH) DrawPushButton(p, r, state);
      else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) DrawRadio(p, r, state);
      else DrawCheckBox(p, r, state);
      break;
    case DFC_SCROLL:
      DrawScrollButton(p, r, state);
      break;
    case DFC_CAPTION:
      DrawCaptionButton(p, r, state);
      break;
    case DFC_MENU: {
      // a monochrome mask: black mark on white
      p.fillRect(ToQ(r), Qt::white);
      UINT kind = state & 0xFF;
      if (kind == DFCS_MENUCHECK) {
        PutGlyph(p, r.Left + (r.Width() - kCheck.w) / 2, r.Top + (r.Height() - kCheck.h) / 2, kCheck,
                 [](char, int, int) { return 0; });
      } else if (kind == DFCS_MENUBULLET) {
        p.fillRect(QRect(r.Left + r.Width() / 2 - 2, r.Top + r.Height() / 2 - 2, 4, 4), Qt::black);
      } else {
        Triangle(p, r, 3, std::max(2, r.Height() / 4), 0);
      }
      break;
    }
    default:
      return false;
  }
  if (state & DFCS_ADJUSTRECT) InflateRect(r, -2, -2);
  return true;
}

HBITMAP LoadSystemBitmap(int id) {
  if (id != OBM_CHECKBOXES) return nullptr;
  // four columns (plain, checked, pushed, pushed and checked) by three rows
  // (check box, radio button, three-state box) of 13 x 13 glyphs
  const int cell = 13;
  HBITMAP bmp = CreateBitmap(4 * cell, 3 * cell);
  HDC dc = CreateCompatibleDC(nullptr);
  void* old = SelectObject(dc, bmp);
  TRect all(0, 0, 4 * cell, 3 * cell);
  FillRect(dc, all, GetSysColorBrush(COLOR_BTNFACE));
  const UINT kinds[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
  const UINT states[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      TRect r = Bounds(col * cell, row * cell, cell, cell);
      DrawFrameControl(dc, r, DFC_BUTTON, kinds[row] | states[col]);
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}
