/*
 * Keeps a row of equally sized images as 32-bit pixels whose alpha is either 0 (clear) or 255, and
 * paints them on a canvas. Bitmaps and icons come in through Slice, which cuts them up and drops
 * the pixels that a mask or a key colour marks. Drawing goes the other way: the stored pixels
 * become a QImage, which is painted as it is, as a mask, embossed or blended with the highlight
 * colour. Edits of the images end in Change, which tells OnChange and then the registered links. A
 * list and its links point at each other, so whichever is destroyed first detaches itself from the
 * other.
 */
#include "ImgList.h"

#include <algorithm>

#include "private/DCInternal.h"

using namespace qmgui;

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}
// At least one pixel each way, because Slice divides by FWidth.
TCustomImageList::TCustomImageList(int AWidth, int AHeight, TComponent* AOwner)
    : TComponent(AOwner), FWidth(std::max(AWidth, 1)), FHeight(std::max(AHeight, 1)) {}

// Copies the images and how they are drawn, but not OnChange or the links: these belong to the
// users of this list, who hear of the new contents through Change.
void TCustomImageList::Assign(const TPersistent* Source) {
  if (auto* l = dynamic_cast<const TCustomImageList*>(Source)) {
    FWidth = l->FWidth;
    FHeight = l->FHeight;
    FImages = l->FImages;
    Masked = l->Masked;
    BkColor = l->BkColor;
    DrawingStyle = l->DrawingStyle;
    ImageType = l->ImageType;
    Change();
    return;
  }
  TComponent::Assign(Source);
}

TCustomImageList::~TCustomImageList() {
  // A link that outlives the list must not call UnRegisterChanges on it from its own destructor.
  for (TChangeLink* ALink : FChangeLinks) ALink->Sender = nullptr;
}

// A link belongs to one list at a time, so it leaves its former list first. Registering it twice
// with the same list keeps one entry, and one call per change.
void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  if (Value->Sender && Value->Sender != this) Value->Sender->UnRegisterChanges(Value);
  Value->Sender = this;
  if (std::find(FChangeLinks.begin(), FChangeLinks.end(), Value) == FChangeLinks.end()) FChangeLinks.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto AIt = std::find(FChangeLinks.begin(), FChangeLinks.end(), Value);
  // A link that is not in this list keeps its Sender, which may be another list.
  if (AIt == FChangeLinks.end()) return;
  FChangeLinks.erase(AIt);
  Value->Sender = nullptr;
}

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
  // a handler may unregister links: walk a copy, skipping those gone
  const std::vector<TChangeLink*> ALinks = FChangeLinks;
  // Only the pointer is compared before the link is used. A link destroyed by an earlier handler
  // has taken itself out of FChangeLinks, so it is skipped without being touched.
  for (TChangeLink* ALink : ALinks)
    if (std::find(FChangeLinks.begin(), FChangeLinks.end(), ALink) != FChangeLinks.end()) ALink->Change();
}

TChangeLink::~TChangeLink() {
  if (Sender) Sender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(Sender);
}

void TCustomImageList::SetWidth(int v) {
  v = std::max(v, 1);
  if (v == FWidth) return;
  FWidth = v;
  // Every stored image has FWidth * FHeight pixels, and drawing relies on that. Images of the old
  // size therefore cannot stay; setting the same size again returns earlier and keeps them.
  Clear();
}

void TCustomImageList::SetHeight(int v) {
  v = std::max(v, 1);
  if (v == FHeight) return;
  FHeight = v;
  Clear();
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
}

template <class Transparent>
std::vector<TCustomImageList::TImage> TCustomImageList::Slice(TBitmap* Image, Transparent transparent) {
  std::vector<TImage> out;
  if (!Image || Image->Empty()) return out;
  const QImage& src = Image->Handle()->image;
  // Bitmaps hold 32-bit pixels: their rows are read as they are stored, which
  // costs a fraction of a pixel() call per pixel (the tool bars' images at start-up).
  const bool rows = src.format() == QImage::Format_RGB32 || src.format() == QImage::Format_ARGB32;
  const int srcW = src.width(), srcH = src.height();
  const int h = std::min(FHeight, srcH);
  // Whole images only: at a width of 16, a bitmap 50 wide gives 3 images and its last 2 columns
  // are dropped. One narrower than 16 still gives one image.
  int n = std::max(1, Image->Width() / FWidth);
  out.reserve(size_t(n));
  for (int k = 0; k < n; ++k) {
    TImage im;
    // Starts all clear, so the part that a smaller bitmap does not cover stays transparent.
    im.argb.assign(size_t(FWidth) * FHeight, 0);
    const int x0 = k * FWidth;
    const int w = std::min(FWidth, srcW - x0);
    for (int y = 0; y < h; ++y) {
      const QRgb* line = rows ? reinterpret_cast<const QRgb*>(src.constScanLine(y)) + x0 : nullptr;
      uint32_t* dst = im.argb.data() + size_t(y) * FWidth;
      for (int x = 0; x < w; ++x) {
        const uint32_t rgb = (line ? line[x] : src.pixel(x0 + x, y)) & 0xFFFFFF;
        // The source's own alpha is ignored: a pixel is either fully opaque or left at 0. The test
        // gets coordinates in the whole bitmap, not in the single image.
        if (!transparent(x0 + x, y, rgb)) dst[x] = 0xFF000000u | rgb;
      }
    }
    out.push_back(std::move(im));
  }
  return out;
}

// Without a mask, or where the mask is smaller than the image, pixels stay opaque. An empty image
// answers -1 and announces no change.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  const QImage* m = Mask && !Mask->Empty() ? &Mask->Handle()->image : nullptr;
  // a 32-bit mask is read from its rows, as Slice reads the image
  const bool rows = m && (m->format() == QImage::Format_RGB32 || m->format() == QImage::Format_ARGB32);
  auto imgs = Slice(Image, [m, rows](int x, int y, uint32_t) {
    if (!m || x >= m->width() || y >= m->height()) return false;
    const QRgb px = rows ? reinterpret_cast<const QRgb*>(m->constScanLine(y))[x] : m->pixel(x, y);
    // A grey level of 128 or more counts as white, so the mask need not be pure black and white.
    return qGray(px) >= 128;
  });
  if (imgs.empty()) return -1;
  int first = Count();
  for (auto& i : imgs) FImages.push_back(std::move(i));
  Change();
  return first;
}

// clDefault takes the bitmap's own transparent colour as the key; clNone leaves every pixel
// opaque.
int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  uint32_t key = MaskColor == clDefault && Image ? uint32_t(ColorToRGB(Image->TransparentColor()))
                                                 : uint32_t(ColorToRGB(MaskColor));
  // a COLORREF is 0x00BBGGRR, image pixels 0x00RRGGBB
  uint32_t keyRgb = (uint32_t(GetRValue(key)) << 16) | (uint32_t(GetGValue(key)) << 8) | GetBValue(key);
  bool none = MaskColor == clNone;
  auto imgs = Slice(Image, [&](int, int, uint32_t rgb) { return !none && rgb == keyRgb; });
  if (imgs.empty()) return -1;
  int first = Count();
  for (auto& i : imgs) FImages.push_back(std::move(i));
  Change();
  return first;
}

int TCustomImageList::AddIcon(TIcon* Image) {
  if (!Image || Image->Empty()) return -1;
  // The icon is stretched to the list's size over a fuchsia ground, and what is still fuchsia
  // afterwards becomes transparent.
  TBitmap b(FWidth, FHeight);
  b.Canvas().Brush().SetColor(clFuchsia);
  b.Canvas().FillRect(TRect(0, 0, FWidth, FHeight));
  b.Canvas().StretchDraw(TRect(0, 0, FWidth, FHeight), Image);
  return AddMasked(&b, clFuchsia);
}

void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
  // Index may equal Count, which appends. It is checked before Add, while Count is still the old
  // one.
  if (Index < 0 || Index > Count()) throw EInvalidOperation("Invalid ImageList Index");
  int at = Add(Image, Mask);
  if (at < 0) return;
  // the added images move to Index
  std::vector<TImage> added(FImages.begin() + at, FImages.end());
  FImages.erase(FImages.begin() + at, FImages.end());
  FImages.insert(FImages.begin() + Index, added.begin(), added.end());
  Change();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  int at = Add(Image, Mask);
  if (at < 0) return;
  // Only the first image cut from the bitmap is used; the erase below removes all that Add
  // appended.
  FImages[size_t(Index)] = FImages[size_t(at)];
  FImages.erase(FImages.begin() + at, FImages.end());
  Change();
}

void TCustomImageList::Delete(int Index) {
  if (Index == -1) {
    Clear();
    return;
  }
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  FImages.clear();
  Change();
}

// NewIndex is the place in the finished list: Move(0, 2) on a, b, c removes a and inserts it at 2,
// giving b, c, a.
void TCustomImageList::Move(int CurIndex, int NewIndex) {
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  TImage im = FImages[size_t(CurIndex)];
  FImages.erase(FImages.begin() + CurIndex);
  FImages.insert(FImages.begin() + NewIndex, im);
  Change();
}

namespace {
// The stored 0xAARRGGBB values are already in the layout of Format_ARGB32, so whole rows can be
// copied.
QImage ToQImage(const std::vector<uint32_t>& argb, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), argb.data() + size_t(y) * w, size_t(w) * 4);
  return img;
}

// Mixes percent parts of the colour into each opaque pixel: 200 mixed with 0 at 25 percent gives
// 150. Clear pixels are left alone, so the image keeps its shape.
void Blend(QImage& img, COLORREF with, int percent) {
  QRgb c = ToQ(with).rgb();
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (!qAlpha(row[x])) continue;
      auto mix = [&](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
      row[x] = qRgba(mix(qRed(row[x]), qRed(c)), mix(qGreen(row[x]), qGreen(c)), mix(qBlue(row[x]), qBlue(c)), 255);
    }
  }
}
}  // namespace

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  CheckIndex(Index);
  if (!Image) return;
  Image->SetSize(FWidth, FHeight);
  Image->Canvas().Brush().SetColor(BkColor == clNone ? clBtnFace : BkColor);
  Image->Canvas().FillRect(TRect(0, 0, FWidth, FHeight));
  Draw(Image->Canvas(), 0, 0, Index);
}

void TCustomImageList::GetMask(int Index, TBitmap* Mask) {
  CheckIndex(Index);
  if (!Mask) return;
  Mask->SetSize(FWidth, FHeight);
  // Style and type are given here so that the list's own DrawingStyle and ImageType have no say.
  // The mask paints every pixel, so no fill is needed first.
  Draw(Mask->Canvas(), 0, 0, Index, dsNormal, itMask);
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, bool Enabled) {
  Draw(Canvas, X, Y, Index, DrawingStyle, ImageType, Enabled);
}

void TCustomImageList::StretchDraw(TCanvas& Canvas, const TRect& r, int Index, bool Enabled) {
  CheckIndex(Index);
  // The image is drawn at its own size on a fuchsia ground, which is then left out as the
  // transparent colour when the bitmap is stretched.
  TBitmap tmp(FWidth, FHeight);
  tmp.Canvas().Brush().SetColor(clFuchsia);
  tmp.Canvas().FillRect(TRect(0, 0, FWidth, FHeight));
  Draw(tmp.Canvas(), 0, 0, Index, Enabled);
  tmp.SetTransparentColor(clFuchsia);
  tmp.SetTransparent(true);
  Canvas.StretchDraw(r, &tmp);
}

void TCustomImageList::Draw(TCanvas& Canvas, int X, int Y, int Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
  // An index out of range draws nothing here, where the editing methods raise. Callers can thus
  // pass -1 for no image.
  if (Index < 0 || Index >= Count()) return;
  HDC dc = Canvas.Handle();
  if (!dc) return;
  QImage img = ToQImage(FImages[size_t(Index)].argb, FWidth, FHeight);
  QRect dest(X, Y, FWidth, FHeight);
  TPainter tp(dc, R2_COPYPEN);
  QPainter& p = tp.p;
  if (AImageType == itMask) {
    // black where the image is, white where it is transparent
    QImage m(FWidth, FHeight, QImage::Format_RGB32);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) m.setPixel(x, y, qAlpha(img.pixel(x, y)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    p.drawImage(dest.topLeft(), m);
    return;
  }
  if (!Enabled) {
    // the embossed look: every opaque pixel that is not white, in the button
    // highlight one pixel right and down, then in the button shadow in place
    QImage hi(FWidth, FHeight, QImage::Format_ARGB32), sh(FWidth, FHeight, QImage::Format_ARGB32);
    hi.fill(Qt::transparent);
    sh.fill(Qt::transparent);
    QRgb hiC = ToQ(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb(), shC = ToQ(GetSysColor(COLOR_BTNSHADOW)).rgb();
    // read and written by rows: the tool bars' disabled buttons are drawn so at start-up
    const std::vector<uint32_t>& src = FImages[size_t(Index)].argb;
    for (int y = 0; y < FHeight; ++y) {
      auto* hiRow = reinterpret_cast<QRgb*>(hi.scanLine(y));
      auto* shRow = reinterpret_cast<QRgb*>(sh.scanLine(y));
      for (int x = 0; x < FWidth; ++x) {
        const QRgb px = src[size_t(y) * FWidth + x];
        if (qAlpha(px) && (px & 0xFFFFFF) != 0xFFFFFF) {
          hiRow[x] = hiC;
          shRow[x] = shC;
        }
      }
    }
    // The highlight goes first so that the shadow covers it where they overlap: a pixel at (3, 4)
    // leaves highlight at (4, 5) and shadow at (3, 4).
    p.drawImage(dest.topLeft() + QPoint(1, 1), hi);
    p.drawImage(dest.topLeft(), sh);
    return;
  }
  // Reached only for enabled images; the mask and the disabled look have returned without filling
  // the background.
  if (BkColor != clNone && ADrawingStyle != dsTransparent) p.fillRect(dest, ToQ(ColorToRGB(BkColor)));
  if (!Masked) {
    // every pixel drawn, transparent ones in the background colour (white when none)
    QRgb bg = ToQ(BkColor == clNone ? RGB(255, 255, 255) : ColorToRGB(BkColor)).rgb();
    for (int y = 0; y < FHeight; ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < FWidth; ++x)
        if (!qAlpha(row[x])) row[x] = bg;
    }
  }
  if (ADrawingStyle == dsSelected) Blend(img, GetSysColor(COLOR_HIGHLIGHT), 50);
  else if (ADrawingStyle == dsFocus) Blend(img, GetSysColor(COLOR_HIGHLIGHT), 25);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.drawImage(dest.topLeft(), img);
}
