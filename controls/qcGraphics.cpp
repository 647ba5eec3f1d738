#include "qcGraphics.h"

#include <algorithm>
#include <climits>

#include "platform/gui/ImgList.h"

namespace qcGraphicsImpl {

// The canvas keeps its font, pen and brush unselected until it draws with them;
// raw device-context calls need them selected first. The using-declaration
// makes the protected member reachable through a pointer to TCanvas's member.
struct TCanvasStateAccess : TCanvas {
  using TCanvas::RequiredState;
};

void RequireAll(TCanvas* ACanvas) {
  (ACanvas->*(&TCanvasStateAccess::RequiredState))(csHandleValid | csFontValid | csPenValid | csBrushValid);
}

// Rectangles may reach the 32-bit limits (text measured in (0, 0, W, 2147483647)):
// sizes and midpoints are taken in 64 bits and saturated back.
int64_t Width64(const TRect& R) { return int64_t(R.Right) - R.Left; }
int64_t Height64(const TRect& R) { return int64_t(R.Bottom) - R.Top; }
int Saturate(int64_t V) { return int(std::clamp<int64_t>(V, INT_MIN, INT_MAX)); }

// Floor division, for tile grids that reach negative coordinates.
int64_t FloorDiv(int64_t A, int64_t B) {
  int64_t q = A / B;
  if ((A % B != 0) && ((A < 0) != (B < 0))) --q;
  return q;
}

const TRect kUnlimitedClipRect(0, 0, 0x6666666, 0x6666666);

// The platform's text routines take widths and ends in 32 bits; a rectangle
// handed to them keeps its coordinates within +-(2^30 - 1), where no size or end can
// overflow. Only rectangles far beyond any surface change.
TRect PlatformRect(const TRect& R) {
  const auto clampCoord = [](int v) { return std::clamp(v, -0x3FFFFFFF, 0x3FFFFFFF); };
  return TRect(clampCoord(R.Left), clampCoord(R.Top), clampCoord(R.Right), clampCoord(R.Bottom));
}

}  // namespace qcGraphicsImpl

// ---------------------------------------------------------------- vocabularies

int qcRegionOperationToCombineMode(TqcRegionOperation AOperation) {
  switch (AOperation) {
    case roAdd: return RGN_OR;
    case roSubtract: return RGN_DIFF;
    case roIntersect: return RGN_AND;
    default: return RGN_COPY;
  }
}

UINT qcTextFlagsToDrawTextFlags(int AFlags) {
  UINT result = 0;
  if (AFlags & qcAlignRight) result |= DT_RIGHT;
  if (AFlags & qcAlignHCenter) result |= DT_CENTER;
  if (AFlags & qcAlignBottom) result |= DT_BOTTOM;
  if (AFlags & qcAlignVCenter) result |= DT_VCENTER;
  if (AFlags & qcSingleLine) result |= DT_SINGLELINE;
  if (AFlags & qcDontClip) result |= DT_NOCLIP;
  if (AFlags & qcExpandTabs) result |= DT_EXPANDTABS;
  if (!(AFlags & qcShowPrefix)) result |= DT_NOPREFIX;
  if (AFlags & qcWordBreak) result |= DT_WORDBREAK | DT_EDITCONTROL;
  if (AFlags & qcShowEndEllipsis) result |= DT_END_ELLIPSIS;
  if (AFlags & qcDontPrint) result |= DT_CALCRECT;
  if (AFlags & qcShowPathEllipsis) result |= DT_PATH_ELLIPSIS;
  return result;
}

// ---------------------------------------------------------------- TqcRegion

TqcRegion::TqcRegion(HRGN AHandle) : FHandle(AHandle != nullptr ? AHandle : CreateRectRgn(0, 0, 0, 0)) {}

TqcRegion::TqcRegion(const TRect& R) : FHandle(CreateRectRgnIndirect(R)) {}

TqcRegion::TqcRegion() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}

TqcRegion::~TqcRegion() {
  if (FHandle != nullptr) DeleteObject(FHandle);
}

bool TqcRegion::IsEmpty() const { return BoundsRect().IsEmpty(); }

void TqcRegion::Combine(const TqcRegion& ARegion, TqcRegionOperation AOperation) {
  if (AOperation == roSet)
    CombineRgn(FHandle, ARegion.Handle(), nullptr, RGN_COPY);
  else
    CombineRgn(FHandle, FHandle, ARegion.Handle(), qcRegionOperationToCombineMode(AOperation));
}

void TqcRegion::Combine(std::unique_ptr<TqcRegion> ARegion, TqcRegionOperation AOperation) {
  if (ARegion) Combine(*ARegion, AOperation);
}

void TqcRegion::Offset(int DX, int DY) { OffsetRgn(FHandle, DX, DY); }

TRect TqcRegion::BoundsRect() const {
  TRect r;
  GetRgnBox(FHandle, r);
  return r;
}

bool TqcRegion::PtInRegion(const TPoint& P) const { return ::PtInRegion(FHandle, P.X, P.Y); }

bool TqcRegion::RectInRegion(const TRect& R) const { return ::RectInRegion(FHandle, R); }

bool TqcRegion::IsEqual(const TqcRegion& ARegion) const { return EqualRgn(FHandle, ARegion.Handle()); }

// ---------------------------------------------------------------- TqcCanvas: state

TqcCanvas::TqcCanvas(TCanvas* ACanvas) : FCanvas(ACanvas) {}

TqcCanvas::~TqcCanvas() = default;

HDC TqcCanvas::GetHandle() const {
  qcGraphicsImpl::RequireAll(FCanvas);
  return FCanvas->Handle();
}

void TqcCanvas::SetFont(TFont* AFont) {
  if (AFont != nullptr) FCanvas->Font().Assign(AFont);
}

void TqcCanvas::SetBrushColor(TColor AColor) {
  if (FCanvas->Brush().Color() != AColor) FCanvas->Brush().SetColor(AColor);
}

void TqcCanvas::SetPenColor(TColor AColor) {
  if (FCanvas->Pen().Color() != AColor) FCanvas->Pen().SetColor(AColor);
}

void TqcCanvas::SetPixel(int X, int Y, TColor AColor) { FCanvas->SetPixel(X, Y, AColor); }
void TqcCanvas::MoveTo(int X, int Y) { FCanvas->MoveTo(X, Y); }
void TqcCanvas::LineTo(int X, int Y) { FCanvas->LineTo(X, Y); }
void TqcCanvas::Polygon(const std::vector<TPoint>& APoints) { FCanvas->Polygon(APoints); }
void TqcCanvas::Polyline(const std::vector<TPoint>& APoints) { FCanvas->Polyline(APoints); }
void TqcCanvas::Draw(int X, int Y, TGraphic* AGraphic) { FCanvas->Draw(X, Y, AGraphic); }

void TqcCanvas::CopyRect(const TRect& ADest, TCanvas* ACanvas, const TRect& ASource) {
  if (ACanvas != nullptr) FCanvas->CopyRect(ADest, *ACanvas, ASource);
}

// ---------------------------------------------------------------- TqcCanvas: filling and frames

void TqcCanvas::FillRect(const TRect& R) { FCanvas->FillRect(R); }

void TqcCanvas::FillRect(const TRect& R, TColor AColor) {
  if (AColor == clNone) return;
  if (AColor != clDefault) SetBrushColor(AColor);
  FillRect(R);
}

void TqcCanvas::FillRegion(const TqcRegion& ARegion) {
  HDC dc = GetHandle();
  // The canvas's own brush, as it stands selected (none when the brush is clear).
  void* brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, brush);
  if (brush != nullptr && brush != GetStockObject(NULL_BRUSH))
    FillRgn(dc, ARegion.Handle(), static_cast<HBRUSH>(brush));
}

void TqcCanvas::FillRegion(const TqcRegion& ARegion, TColor AColor) {
  if (AColor == clNone) return;
  if (AColor != clDefault) SetBrushColor(AColor);
  FillRegion(ARegion);
}

void TqcCanvas::FillRectWithBitmap(const TRect& R, TBitmap* ABitmap) {
  if (ABitmap == nullptr || ABitmap->Empty()) return;
  // Only the visible part needs tiles: a rectangle reaching the 32-bit limits
  // must not cost billions of copies.
  TRect area;
  if (!IntersectRect(area, R, FCanvas->ClipRect())) return;
  const int64_t w = ABitmap->Width(), h = ABitmap->Height();
  HDC dc = GetHandle();
  HDC src = ABitmap->Canvas().Handle();
  using qcGraphicsImpl::Saturate;
  for (int64_t y = qcGraphicsImpl::FloorDiv(area.Top, h) * h; y < area.Bottom; y += h)
    for (int64_t x = qcGraphicsImpl::FloorDiv(area.Left, w) * w; x < area.Right; x += w) {
      TRect tile(Saturate(x), Saturate(y), Saturate(x + w), Saturate(y + h)), part;
      if (!IntersectRect(part, tile, area)) continue;
      BitBlt(dc, part.Left, part.Top, part.Width(), part.Height(), src, int(part.Left - x), int(part.Top - y), SRCCOPY);
    }
}

void TqcCanvas::InvertRect(const TRect& R) {
  FCanvas->SetCopyMode(cmDstInvert);
  FCanvas->CopyRect(R, *FCanvas, R);
  FCanvas->SetCopyMode(cmSrcCopy);
}

void TqcCanvas::FrameRect(const TRect& R, TColor AColor, int ALineWidth, TqcBorders ABorders) {
  if (AColor == clNone || ALineWidth <= 0) return;
  if (AColor != clDefault) SetBrushColor(AColor);
  using qcGraphicsImpl::Saturate;
  if (ABorders & qcBorderBit(bLeft)) FillRect(TRect(R.Left, R.Top, Saturate(int64_t(R.Left) + ALineWidth), R.Bottom));
  if (ABorders & qcBorderBit(bRight)) FillRect(TRect(Saturate(int64_t(R.Right) - ALineWidth), R.Top, R.Right, R.Bottom));
  if (ABorders & qcBorderBit(bTop)) FillRect(TRect(R.Left, R.Top, R.Right, Saturate(int64_t(R.Top) + ALineWidth)));
  if (ABorders & qcBorderBit(bBottom)) FillRect(TRect(R.Left, Saturate(int64_t(R.Bottom) - ALineWidth), R.Right, R.Bottom));
}

void TqcCanvas::DrawComplexFrame(const TRect& R, TColor ALeftTopColor, TColor ARightBottomColor,
                                 TqcBorders ABorders, int ABorderWidth) {
  // Left and top first, so the right and bottom strips own the two mixed corners.
  static const TqcBorder kOrder[] = {bLeft, bTop, bRight, bBottom};
  for (TqcBorder b : kOrder)
    if (ABorders & qcBorderBit(b))
      FrameRect(R, b == bLeft || b == bTop ? ALeftTopColor : ARightBottomColor, ABorderWidth, qcBorderBit(b));
}

void TqcCanvas::DrawEdge(const TRect& R, bool ASunken, bool AOuter, TqcBorders ABorders) {
  TColor leftTop, rightBottom;
  if (ASunken) {
    leftTop = AOuter ? clBtnShadow : cl3DDkShadow;
    rightBottom = AOuter ? clBtnHighlight : cl3DLight;
  } else {
    leftTop = AOuter ? cl3DLight : clBtnHighlight;
    rightBottom = AOuter ? cl3DDkShadow : clBtnShadow;
  }
  DrawComplexFrame(R, leftTop, rightBottom, ABorders, 1);
}

void TqcCanvas::DrawFocusRect(const TRect& R) {
  SetBrushColor(clWhite);
  FCanvas->Font().SetColor(clBlack);
  FCanvas->DrawFocusRect(R);
}

void TqcCanvas::DrawGlyph(int X, int Y, TBitmap* AGlyph, bool AEnabled, TColor ABackgroundColor) {
  if (AGlyph == nullptr || AGlyph->Empty()) return;
  const int w = AGlyph->Width(), h = AGlyph->Height();
  if (AEnabled) {
    TBrush& brush = FCanvas->Brush();
    const TBrushStyle oldStyle = brush.Style();
    const TColor oldColor = brush.Color();
    if (ABackgroundColor == clNone)
      brush.SetStyle(bsClear);
    else
      SetBrushColor(ABackgroundColor);
    FCanvas->BrushCopy(Bounds(X, Y, w, h), AGlyph, TRect(0, 0, w, h), AGlyph->TransparentColor());
    brush.SetColor(oldColor);
    brush.SetStyle(oldStyle);
    return;
  }
  TImageList images(w, h);
  images.AddMasked(AGlyph, AGlyph->TransparentMode() == tmFixed ? AGlyph->TransparentColor() : clDefault);
  if (ABackgroundColor == clNone) {
    images.Draw(*FCanvas, X, Y, 0, false);
    return;
  }
  TBitmap back(w, h);
  back.Canvas().Brush().SetColor(ABackgroundColor);
  back.Canvas().FillRect(TRect(0, 0, w, h));
  images.Draw(back.Canvas(), 0, 0, 0, false);
  FCanvas->Draw(X, Y, &back);
}

// ---------------------------------------------------------------- TqcCanvas: text

void TqcCanvas::DrawTextOnce(const String& AText, const TRect& R, int AFlags, bool AUseDrawText) {
  HDC dc = GetHandle();
  TRect r = qcGraphicsImpl::PlatformRect(R);
  if (AUseDrawText) {
    ::DrawText(dc, AText, -1, r, qcTextFlagsToDrawTextFlags(AFlags));
    return;
  }
  const UINT options = (AFlags & qcDontClip) ? 0u : UINT(ETO_CLIPPED);
  ExtTextOut(dc, r.Left, r.Top, options, &r, AText);
}

void TqcCanvas::DrawText(const String& AText, const TRect& R, int AFlags, bool AEnabled) {
  if (AText.empty()) return;
  // Measure-only goes the DrawText way, which then draws nothing.
  const bool useDrawText = !(AFlags & qcSingleLine) ||
                           (AFlags & (qcShowPrefix | qcShowEndEllipsis | qcShowPathEllipsis | qcDontPrint)) != 0;
  const TSize size = TextExtent(AText);
  const bool roomyWidth = qcGraphicsImpl::Width64(R) > size.cx, roomyHeight = qcGraphicsImpl::Height64(R) > size.cy;
  if (roomyWidth && roomyHeight) AFlags |= qcDontClip;

  TRect r = R;
  // Where the text starts; ExtTextOut draws from the rectangle's top left, so the
  // alignment moves the rectangle's origin (and DrawText aligns multi-line
  // text vertically only through its top).
  int64_t left = r.Left, top = r.Top;
  const int disabledShift = AEnabled ? 0 : 1;
  if (useDrawText) {
    if (!(AFlags & qcSingleLine) && (AFlags & (qcAlignBottom | qcAlignVCenter))) {
      TRect measured = r;
      if (!AEnabled) measured.Right = qcGraphicsImpl::Saturate(int64_t(measured.Right) - 1);
      CalculateTextRect(AText, measured, AFlags);
      const int64_t height = qcGraphicsImpl::Height64(measured);
      if (AFlags & qcAlignBottom)
        top = int64_t(r.Bottom) - (height + disabledShift);
      else
        top = (int64_t(r.Top) + r.Bottom - height) / 2;
    }
  } else {
    if (roomyWidth) {
      if (AFlags & qcAlignRight)
        left = int64_t(r.Right) - size.cx - disabledShift;
      else if (AFlags & qcAlignHCenter)
        left = (int64_t(r.Left) + r.Right - size.cx) / 2;
    }
    if (roomyHeight) {
      if (AFlags & qcAlignBottom)
        top = int64_t(r.Bottom) - size.cy - disabledShift;
      else if (AFlags & qcAlignVCenter)
        top = (int64_t(r.Top) + r.Bottom - size.cy) / 2;
    }
  }
  r.Left = qcGraphicsImpl::Saturate(left);
  r.Top = qcGraphicsImpl::Saturate(top);
  r = qcGraphicsImpl::PlatformRect(r);  // room for the embossed copy's shift

  if (AEnabled) {
    DrawTextOnce(AText, r, AFlags, useDrawText);
    return;
  }
  // Embossed: the highlight one pixel right and down, the shadow in place.
  TBrush& brush = FCanvas->Brush();
  TFont& font = FCanvas->Font();
  const TBrushStyle oldBrushStyle = brush.Style();
  const TColor oldFontColor = font.Color();
  brush.SetStyle(bsClear);
  font.SetColor(clBtnHighlight);
  TRect shifted = r;
  OffsetRect(shifted, 1, 1);
  DrawTextOnce(AText, shifted, AFlags, useDrawText);
  font.SetColor(clBtnShadow);
  DrawTextOnce(AText, r, AFlags, useDrawText);
  brush.SetStyle(oldBrushStyle);
  font.SetColor(oldFontColor);
}

void TqcCanvas::CalculateTextRect(const String& AText, TRect& R, int AFlags) {
  const int64_t width = qcGraphicsImpl::Width64(R), height = qcGraphicsImpl::Height64(R);
  HDC dc = GetHandle();
  // Measured at the origin, so that no end of a far-off rectangle can overflow.
  using qcGraphicsImpl::Saturate;
  TRect measured = qcGraphicsImpl::PlatformRect(
      TRect(0, 0, Saturate(std::max<int64_t>(width, 0)), Saturate(std::max<int64_t>(height, 0))));
  ::DrawText(dc, AText, -1, measured, qcTextFlagsToDrawTextFlags((AFlags | qcDontPrint) & ~qcAlignVCenter));
  const int64_t textWidth = measured.Width(), textHeight = measured.Height();
  int64_t left = R.Left, top = R.Top;
  if (AFlags & qcAlignHCenter)
    left += (width - textWidth) / 2;
  else if (AFlags & qcAlignRight)
    left += width - textWidth;
  if (AFlags & qcAlignVCenter)
    top += (height - textHeight) / 2;
  else if (AFlags & qcAlignBottom)
    top += height - textHeight;
  R = TRect(Saturate(left), Saturate(top), Saturate(left + textWidth), Saturate(top + textHeight));
}

TSize TqcCanvas::TextExtent(const String& AText) { return FCanvas->TextExtent(AText); }
int TqcCanvas::TextWidth(const String& AText) { return FCanvas->TextWidth(AText); }
int TqcCanvas::TextHeight(const String& AText) { return FCanvas->TextHeight(AText); }

int TqcCanvas::FontHeight(TFont* AFont) {
  SetFont(AFont);
  return TextHeight("Qq");
}

// ---------------------------------------------------------------- TqcCanvas: clipping

void TqcCanvas::ExcludeClipRect(const TRect& R) { ::ExcludeClipRect(GetHandle(), R.Left, R.Top, R.Right, R.Bottom); }

void TqcCanvas::IntersectClipRect(const TRect& R) {
  ::IntersectClipRect(GetHandle(), R.Left, R.Top, R.Right, R.Bottom);
}

std::unique_ptr<TqcRegion> TqcCanvas::GetClipRegion() {
  auto region = std::make_unique<TqcRegion>();
  if (GetClipRgn(GetHandle(), region->Handle()) != 1) {
    const TRect& r = qcGraphicsImpl::kUnlimitedClipRect;
    SetRectRgn(region->Handle(), r.Left, r.Top, r.Right, r.Bottom);
  }
  return region;
}

void TqcCanvas::SetClipRegion(const TqcRegion& ARegion, TqcRegionOperation AOperation) {
  HDC dc = GetHandle();
  if (AOperation == roSet) {
    SelectClipRgn(dc, ARegion.Handle());
    return;
  }
  // The caller's region stays as it was: the shift goes to a copy.
  TqcRegion shifted;
  shifted.Combine(ARegion, roSet);
  const TPoint origin = WindowOrg();
  shifted.Offset(-origin.X, -origin.Y);
  std::unique_ptr<TqcRegion> clip = GetClipRegion();
  clip->Combine(shifted, AOperation);
  SelectClipRgn(dc, clip->Handle());
}

void TqcCanvas::SetClipRegion(std::unique_ptr<TqcRegion> ARegion, TqcRegionOperation AOperation) {
  if (ARegion) SetClipRegion(*ARegion, AOperation);
}

void TqcCanvas::SaveClipRegion() {
  auto region = std::make_unique<TqcRegion>();
  // None on the stack: there was no clip region, and restoring removes it again.
  if (GetClipRgn(GetHandle(), region->Handle()) != 1) region.reset();
  FSavedClipRegions.push_back(std::move(region));
}

void TqcCanvas::RestoreClipRegion() {
  if (FSavedClipRegions.empty()) return;
  std::unique_ptr<TqcRegion> region = std::move(FSavedClipRegions.back());
  FSavedClipRegions.pop_back();
  SelectClipRgn(GetHandle(), region ? region->Handle() : nullptr);
}

bool TqcCanvas::RectVisible(const TRect& R) { return ::RectVisible(GetHandle(), R); }

TPoint TqcCanvas::WindowOrg() {
  TPoint p;
  GetWindowOrgEx(GetHandle(), p);
  return p;
}

void TqcCanvas::SetWindowOrg(const TPoint& P) { SetWindowOrgEx(GetHandle(), P.X, P.Y, nullptr); }

// ---------------------------------------------------------------- TqcScreenCanvas

TqcScreenCanvas::TqcScreenCanvas() : TqcCanvas(nullptr), FScreenCanvas(std::make_unique<TScreenCanvas>()) {
  SetCanvas(FScreenCanvas.get());
}

TqcScreenCanvas::~TqcScreenCanvas() = default;

// ---------------------------------------------------------------- ultra-flat colours

namespace qcGraphicsImpl {

// Each channel: the percent-weighted sum of face, highlight and window, clamped.
TColor MixUltraFlatColor(int AFacePercent, int AHighlightPercent, int AWindowPercent) {
  const COLORREF face = ColorToRGB(clBtnFace), highlight = ColorToRGB(clHighlight), window = ColorToRGB(clWindow);
  if (face == RGB(0, 0, 0) || face == RGB(255, 255, 255)) return TColor(highlight);
  auto channel = [&](int (*get)(COLORREF)) {
    int v = MulDiv(get(face), AFacePercent, 100) + MulDiv(get(highlight), AHighlightPercent, 100) +
            MulDiv(get(window), AWindowPercent, 100);
    return std::clamp(v, 0, 255);
  };
  return TColor(RGB(channel(GetRValue), channel(GetGValue), channel(GetBValue)));
}

}  // namespace qcGraphicsImpl

TColor qcGetPressedColor() { return qcGraphicsImpl::MixUltraFlatColor(14, 44, 40); }

TColor qcGetHotTrackColor() { return qcGraphicsImpl::MixUltraFlatColor(-2, 30, 72); }
