// Panels, bevels, images and shapes.
#include "ExtCtrls.h"

#include "StdCtrlsInternal.h"

void Frame3D(HDC dc, TRect& r, TColor topColor, TColor bottomColor, int width) {
  HBRUSH top = CreateSolidBrush(ColorToRGB(topColor)), bottom = CreateSolidBrush(ColorToRGB(bottomColor));
  --r.Bottom;
  --r.Right;
  for (int i = 0; i < width; ++i) {
    FillRect(dc, TRect(r.Left, r.Top, r.Right, r.Top + 1), top);
    FillRect(dc, TRect(r.Left, r.Top, r.Left + 1, r.Bottom), top);
    FillRect(dc, TRect(r.Right, r.Top, r.Right + 1, r.Bottom + 1), bottom);
    FillRect(dc, TRect(r.Left, r.Bottom, r.Right + 1, r.Bottom + 1), bottom);
    InflateRect(r, -1, -1);
  }
  ++r.Bottom;
  ++r.Right;
  DeleteObject(static_cast<void*>(top));
  DeleteObject(static_cast<void*>(bottom));
}

// ---------------------------------------------------------------- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                 csReplicatable;
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut v) { FBevelOuter = v; Changed(); }
void TCustomPanel::SetBevelInner(TBevelCut v) { FBevelInner = v; Changed(); }
void TCustomPanel::SetBevelWidth(int v) { FBevelWidth = std::max(1, v); Changed(); }
void TCustomPanel::SetBorderWidth(int v) { FBorderWidth = std::max(0, v); Changed(); }
void TCustomPanel::SetAlignment(TAlignment v) { FAlignment = v; Invalidate(); }

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  int b = FBorderWidth;
  if (FBevelOuter != bvNone) b += FBevelWidth;
  if (FBevelInner != bvNone) b += FBevelWidth;
  InflateRect(Rect, -b, -b);
}

void TCustomPanel::Paint() {
  HDC dc = Canvas().Handle();
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    TColor tl = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor br = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    if (cut == bvSpace) tl = br = Color();
    Frame3D(dc, r, tl, br, FBevelWidth);
  };
  bevel(FBevelOuter);
  Frame3D(dc, r, Color(), Color(), FBorderWidth);
  bevel(FBevelInner);
  HBRUSH b = CreateSolidBrush(ColorToRGB(Color()));
  FillRect(dc, r, b);
  DeleteObject(static_cast<void*>(b));
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  if (FAlignment == taCenter) fmt |= DT_CENTER;
  else if (FAlignment == taRightJustify) fmt |= DT_RIGHT;
  DrawControlText(dc, Font(), Caption(), r, fmt, Enabled());
}

void TCustomPanel::CMTextChanged(TMessage& M) {
  TCustomControl::CMTextChanged(M);
  Invalidate();
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) { FShape = v; Invalidate(); }
void TBevel::SetStyle(TBevelStyle v) { FStyle = v; Invalidate(); }

void TBevel::Paint() {
  HDC dc = Canvas().Handle();
  TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(c));
    FillRect(dc, TRect(x1, y1, x2, y2), b);
    DeleteObject(static_cast<void*>(b));
  };
  switch (FShape) {
    case bsBox: {
      TRect r = ClientRect();
      Frame3D(dc, r, c1, c2, 1);
      break;
    }
    case bsFrame: {
      TRect outer(0, 0, w - 1, h - 1), inner(1, 1, w, h);
      Frame3D(dc, inner, c2, c2, 1);
      Frame3D(dc, outer, c1, c1, 1);
      break;
    }
    case bsTopLine: line(c1, 0, 0, w, 1); line(c2, 0, 1, w, 2); break;
    case bsBottomLine: line(c1, 0, h - 2, w, h - 1); line(c2, 0, h - 1, w, h); break;
    case bsLeftLine: line(c1, 0, 0, 1, h); line(c2, 1, 0, 2, h); break;
    case bsRightLine: line(c1, w - 2, 0, w - 1, h); line(c2, w - 1, 0, w, h); break;
    case bsSpacer: break;
  }
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 105, 105);
  FPicture.OnChange = [this](TObject*) { Invalidate(); };
}

void TImage::SetCenter(bool v) { FCenter = v; Invalidate(); }
void TImage::SetStretch(bool v) { FStretch = v; Invalidate(); }
void TImage::SetProportional(bool v) { FProportional = v; Invalidate(); }

TRect TImage::DestRect() {
  TGraphic* g = FPicture.Graphic();
  if (!g || g->Empty()) return TRect();
  int w = g->Width(), h = g->Height(), cw = ClientWidth(), ch = ClientHeight();
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    if (FProportional && w > 0 && h > 0) {
      // the larger ratio decides; the other side keeps the aspect
      if (int64_t(cw) * h > int64_t(ch) * w) {
        w = int(int64_t(ch) * w / h);
        h = ch;
      } else {
        h = int(int64_t(cw) * h / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r = Bounds(0, 0, w, h);
  if (FCenter) OffsetRect(r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  TGraphic* g = FPicture.Graphic();
  if (!g || g->Empty()) return;
  TRect d = DestRect();
  if (d.Width() == g->Width() && d.Height() == g->Height()) Canvas().Draw(d.Left, d.Top, g);
  else Canvas().StretchDraw(d, g);
}

// ---------------------------------------------------------------- TShape

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle |= csReplicatable;
  SetBounds(0, 0, 65, 65);
  FPen.OnChange = [this](TObject*) { Invalidate(); };
  FBrush.OnChange = [this](TObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType v) { FShape = v; Invalidate(); }

void TShape::Paint() {
  TCanvas& c = Canvas();
  c.Pen().Assign(&FPen);
  c.Brush().Assign(&FBrush);
  int pw = FPen.Width();
  int x = pw / 2, y = pw / 2;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  if (w < h && (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle)) {
    y += (h - w) / 2;
    h = w;
  } else if (h < w && (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle)) {
    x += (w - h) / 2;
    w = h;
  }
  switch (FShape) {
    case stRectangle: case stSquare: c.Rectangle(x, y, x + w, y + h); break;
    case stRoundRect: case stRoundSquare: {
      c.Rectangle(x, y, x, y);  // selects the pen and brush
      RoundRect(c.Handle(), x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
      break;
    }
    case stEllipse: case stCircle: c.Ellipse(x, y, x + w, y + h); break;
  }
}
