#include "Canvas.h"

#include "Pictures.h"

#include <cmath>

COLORREF ColorToRGB(TColor c) {
  if (c < 0) return GetSysColor(int(uint32_t(c) & 0xFF));
  return COLORREF(uint32_t(c) & 0xFFFFFF);
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- font

TFont::TFont() = default;
TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f == this) return;
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FreeHandle();
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const String& v) {
  if (v == FName) return;
  FName = v;
  FreeHandle();
  Changed();
}

int TFont::Size() const { return -int(std::lround(FHeight * 72.0 / PixelsPerInch)); }

void TFont::SetSize(int points) { SetHeight(-int(std::lround(points * double(PixelsPerInch) / 72.0))); }

void TFont::SetHeight(int v) {
  if (v == FHeight) return;
  FHeight = v;
  FreeHandle();
  Changed();
}

void TFont::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  if (v == FStyle) return;
  FStyle = v;
  FreeHandle();
  Changed();
}

void TFont::SetCharset(TFontCharset v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}

HFONT TFont::Handle() {
  if (!FHandle) {
    TLogFont lf;
    lf.lfHeight = FHeight;
    lf.lfWeight = (FStyle & fsBold) ? 700 : 400;
    lf.lfItalic = FStyle & fsItalic;
    lf.lfUnderline = FStyle & fsUnderline;
    lf.lfStrikeOut = FStyle & fsStrikeOut;
    lf.lfFaceName = FName;
    FHandle = CreateFontIndirect(lf);
  }
  return FHandle;
}

// ---------------------------------------------------------------- pen and brush

void TPen::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TPen*>(Source)) {
    FColor = p->FColor;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FMode = p->FMode;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TPen::SetColor(TColor v) { if (v != FColor) { FColor = v; Changed(); } }
void TPen::SetWidth(int v) { if (v != FWidth) { FWidth = v; Changed(); } }
void TPen::SetStyle(TPenStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
void TPen::SetMode(TPenMode v) { if (v != FMode) { FMode = v; Changed(); } }

void TBrush::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBrush*>(Source)) {
    FColor = b->FColor;
    FStyle = b->FStyle;
    FBitmap = b->FBitmap;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}
void TBrush::SetColor(TColor v) {
  if (v == FColor && FStyle != bsClear) return;
  FColor = v;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) { if (v != FStyle) { FStyle = v; Changed(); } }
void TBrush::SetBitmap(TBitmap* v) {
  FBitmap = v;
  Changed();
}

// ---------------------------------------------------------------- canvas

namespace {
int PenRop(TPenMode m) {
  switch (m) {
    case pmBlack: return R2_BLACK;
    case pmWhite: return R2_WHITE;
    case pmNop: return R2_NOP;
    case pmNot: return R2_NOT;
    case pmXor: return R2_XORPEN;
    case pmNotXor: return R2_NOTXORPEN;
    case pmNotCopy: return R2_NOTCOPYPEN;
    case pmMask: return R2_MASKPEN;
    case pmMerge: return R2_MERGEPEN;
    case pmNotMask: return R2_NOTMASKPEN;
    case pmNotMerge: return R2_NOTMERGEPEN;
    case pmMaskPenNot: return R2_MASKPENNOT;
    case pmMaskNotPen: return R2_MASKNOTPEN;
    case pmMergePenNot: return R2_MERGEPENNOT;
    case pmMergeNotPen: return R2_MERGENOTPEN;
    default: return R2_COPYPEN;
  }
}
}  // namespace

TCanvas::TCanvas() {
  FFont.OnChange = [this](TObject*) { FState &= ~csFontValid; };
  FPen.OnChange = [this](TObject*) { FState &= ~csPenValid; };
  FBrush.OnChange = [this](TObject*) { FState &= ~csBrushValid; };
}

TCanvas::~TCanvas() {
  DeselectHandles();
  if (FPenHandle) DeleteObject(FPenHandle);
  if (FBrushHandle) DeleteObject(FBrushHandle);
}

HDC TCanvas::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TCanvas::DeselectHandles() {
  if (FHandle) {
    if (FOldPen) SelectObject(FHandle, FOldPen);
    if (FOldBrush) SelectObject(FHandle, FOldBrush);
    if (FOldFont) SelectObject(FHandle, FOldFont);
  }
  FOldPen = FOldBrush = FOldFont = nullptr;
  FState &= ~(csFontValid | csPenValid | csBrushValid);
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == FHandle) return;
  DeselectHandles();
  FHandle = dc;
  FState = dc ? csHandleValid : 0;
}

void TCanvas::RequiredState(int states) {
  if (!FHandle) CreateHandle();
  if (!FHandle) return;
  if ((states & csFontValid) && !(FState & csFontValid)) {
    void* old = SelectObject(FHandle, FFont.Handle());
    if (!FOldFont) FOldFont = old;
    SetTextColor(FHandle, ColorToRGB(FFont.Color()));
    FState |= csFontValid;
  }
  if ((states & csPenValid) && !(FState & csPenValid)) {
    HPEN np = CreatePen(FPen.Style() == psClear ? PS_NULL : int(FPen.Style()), FPen.Width(), ColorToRGB(FPen.Color()));
    void* old = SelectObject(FHandle, np);
    if (!FOldPen) FOldPen = old;
    if (FPenHandle) DeleteObject(FPenHandle);
    FPenHandle = np;
    SetROP2(FHandle, PenRop(FPen.Mode()));
    FState |= csPenValid;
  }
  if ((states & csBrushValid) && !(FState & csBrushValid)) {
    COLORREF c = ColorToRGB(FBrush.Color());
    HBRUSH nb = nullptr;
    if (FBrush.Bitmap() && FBrush.Bitmap()->Handle()) nb = CreatePatternBrush(FBrush.Bitmap()->Handle());
    else if (FBrush.Style() == bsSolid) nb = CreateSolidBrush(c);
    else if (FBrush.Style() != bsClear) nb = CreateHatchBrush(int(FBrush.Style()) - int(bsHorizontal), c);
    void* old = SelectObject(FHandle, nb ? nb : GetStockObject(NULL_BRUSH));
    if (!FOldBrush) FOldBrush = old;
    if (FBrushHandle) DeleteObject(FBrushHandle);
    FBrushHandle = nb;
    // hatches leave their gaps alone, as the class library draws them
    bool solid = FBrush.Style() == bsSolid || FBrush.Bitmap();
    SetBkColor(FHandle, solid ? c : ~c & 0xFFFFFF);
    SetBkMode(FHandle, solid ? OPAQUE : TRANSPARENT);
    FState |= csBrushValid;
  }
}

void TCanvas::FillRect(const TRect& r) {
  RequiredState(csBrushValid);
  if (!FHandle || !FBrushHandle) return;
  ::FillRect(FHandle, r, FBrushHandle);
}

void TCanvas::FrameRect(const TRect& r) {
  RequiredState(csBrushValid);
  if (!FHandle || !FBrushHandle) return;
  ::FrameRect(FHandle, r, FBrushHandle);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int w, int h) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle) ::RoundRect(FHandle, l, t, r, b, w, h);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source) {
  RequiredState(csBrushValid);
  HDC src = canvas.Handle();
  if (!FHandle || !src) return;
  StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top, source.Width(),
             source.Height(), FCopyMode);
}

void TCanvas::BrushCopy(const TRect& dest, TBitmap* bitmap, const TRect& source, TColor color) {
  if (!bitmap || bitmap->Empty()) return;
  // a copy of the part with the key colour made transparent, drawn over the brush
  TBitmap part(source.Width(), source.Height());
  part.Canvas().CopyRect(TRect(0, 0, source.Width(), source.Height()), bitmap->Canvas(), source);
  part.SetTransparentColor(color);
  part.SetTransparent(true);
  if (FBrush.Style() != bsClear) FillRect(dest);
  StretchDraw(dest, &part);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (graphic && !graphic->Empty()) StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  RequiredState(csBrushValid);
  if (FHandle && graphic && !graphic->Empty()) graphic->Draw(*this, r);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle) ::Rectangle(FHandle, l, t, r, b);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle) ::Ellipse(FHandle, l, t, r, b);
}

void TCanvas::MoveTo(int x, int y) {
  RequiredState(0);
  FPenPos = {x, y};
  if (FHandle) MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle) ::LineTo(FHandle, x, y);
  FPenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle && !pts.empty()) ::Polyline(FHandle, pts.data(), int(pts.size()));
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle && !pts.empty()) ::Polygon(FHandle, pts.data(), int(pts.size()));
}

void TCanvas::TextOut(int x, int y, const String& text) {
  RequiredState(csFontValid | csBrushValid);
  if (FHandle) ::TextOut(FHandle, x, y, text);
  FPenPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
  RequiredState(csFontValid | csBrushValid);
  if (!FHandle) return;
  UINT opts = UINT(ETO_CLIPPED) | (FBrush.Style() != bsClear ? UINT(ETO_OPAQUE) : 0u);
  ExtTextOut(FHandle, x, y, opts, &r, text);
}

TSize TCanvas::TextExtent(const String& text) {
  RequiredState(csFontValid);
  TSize s;
  if (FHandle) GetTextExtentPoint32(FHandle, text, s);
  return s;
}

void TCanvas::DrawFocusRect(const TRect& r) {
  RequiredState(csBrushValid);
  if (FHandle) ::DrawFocusRect(FHandle, r);
}

TColor TCanvas::Pixel(int x, int y) {
  RequiredState(0);
  return FHandle ? TColor(GetPixel(FHandle, x, y)) : TColor(-1);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  RequiredState(csPenValid | csBrushValid);
  if (FHandle) ::SetPixel(FHandle, x, y, ColorToRGB(c));
}

TRect TCanvas::ClipRect() {
  RequiredState(0);
  TRect r;
  if (FHandle) GetClipBox(FHandle, r);
  return r;
}

// ---------------------------------------------------------------- screen canvas

TDesktopCanvas::~TDesktopCanvas() { FreeHandle(); }

void TDesktopCanvas::CreateHandle() {
  if (!FHandle) SetHandle(GetDC(nullptr));
}

void TDesktopCanvas::FreeHandle() {
  HDC dc = FHandle;
  if (!dc) return;
  SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
}
