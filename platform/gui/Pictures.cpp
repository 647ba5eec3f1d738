// Bitmaps, icons, metafiles, JPEG images and pictures. BMP and ICO go through
// Qt's image readers and writers; JPEG through libjpeg (opened on the first JPEG
// read or write, see JpegLibrary.h), whose fatal errors and warnings come back
// to us as an exception instead of ending the program. Every reader learns the
// image size from the header and checks it before pixels are allocated, so
// hostile bytes cannot ask for gigabytes.
#include "Pictures.h"

#include <QBuffer>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "Clipbrd.h"
#include "Icons.h"
#include "JpegLibrary.h"
#include "private/DCInternal.h"

using namespace qmgui;

// Transparency lives in the alpha channel alone. CreateIconFromBitmaps folds a mask bitmap into
// it, and DrawIconEx works the mask back out of it when asked for DI_MASK.
struct HICON__ {
  QImage image;  // ARGB32, not premultiplied
};

namespace {

// Reads from the current position to the end, not from the start, so a picture may sit behind
// other data in the stream. A short read trims the array to what arrived, and nothing left gives
// an empty array, which the loaders then refuse.
QByteArray ReadAll(TStream& s) {
  int64_t n = s.Size() - s.Position();
  QByteArray data;
  if (n <= 0) return data;
  data.resize(qsizetype(n));
  int64_t got = s.Read(data.data(), n);
  data.resize(qsizetype(std::max<int64_t>(got, 0)));
  return data;
}

void WriteAll(TStream& s, const QByteArray& data) { s.WriteBuffer(data.constData(), int64_t(data.size())); }

// Goes through a memory buffer so that the codec writes to a QBuffer and the TStream only has to
// take one block of bytes.
QByteArray Encode(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

// The size a BMP's information header states (the core header of 12 bytes
// has 16-bit fields, the later ones 32-bit; a negative height is top-down),
// and whether rows stored without compression all lie within the data (the
// decoder would make a picture of the size asked for out of a few bytes).
bool BmpHeaderSize(const QByteArray& d, int64_t& w, int64_t& h, bool& truncated) {
  // The answer and truncated are separate. False means the header is too short to state a size and
  // leaves w and h untouched, so the caller has to rely on the reader's own size instead.
  truncated = false;
  if (d.size() < 30) return false;
  // Reads n little-endian bytes at a file offset, highest byte first. The information header
  // begins at 14, after the file header, so its width field at 18 is its fifth byte.
  auto u = [&](int at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uint8_t(d[at + i]);
    return v;
  };
  uint32_t header = u(14, 4), compression = 0, bits;
  if (header == 12) {
    w = u(18, 2);
    h = u(20, 2);
    bits = u(24, 2);
  } else {
    if (d.size() < 34) return false;
    // Widened to 64 bits before abs, because the most negative 32-bit value has no positive
    // counterpart in 32 bits.
    w = std::abs(int64_t(int32_t(u(18, 4))));
    h = std::abs(int64_t(int32_t(u(22, 4))));
    bits = u(28, 2);
    compression = u(30, 4);
  }
  bool plainRows = compression == 0 || compression == 3;  // none, bit fields
  // Bounding the sides first keeps the stride and the total below from overflowing. Compressed
  // rows have no length that can be worked out from the size, so they are left to the decoder.
  if (plainRows && bits > 0 && bits <= 32 && w <= kMaxGraphicSide && h <= kMaxGraphicSide) {
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // = 3 words, so 12 bytes instead of 9.
    int64_t stride = (w * bits + 31) / 32 * 4;
    // The field at 10 is the offset of the pixels in the file. The rows may end exactly at the end
    // of the data, but not beyond it.
    truncated = int64_t(u(10, 4)) + stride * h > int64_t(d.size());
  }
  return true;
}

// The size in a JPEG's frame header, found by walking its marker segments.
bool JpegFrameSize(const QByteArray& d, int64_t& w, int64_t& h) {
  const auto* p = reinterpret_cast<const uint8_t*>(d.constData());
  // Starts behind the two-byte start-of-image marker. Each pass needs four bytes, the marker and
  // its length.
  int64_t n = d.size(), at = 2;
  while (at + 4 <= n) {
    if (p[at] != 0xFF) return false;
    uint8_t marker = p[at + 1];
    // A marker may be preceded by any number of 0xFF fill bytes, so step by one byte and look
    // again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length after them. Reading one as a segment would take
    // the following marker for a length and lose the way.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    int64_t len = (int64_t(p[at + 2]) << 8) | p[at + 3];
    // C0 to CF are frame headers apart from C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions), which share the range but hold no size.
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return false;
      // Behind the marker come two bytes of length and one of sample precision, then height before
      // width. FF C0 00 11 08 00 64 00 C8 gives h = 100 and w = 200.
      h = (int64_t(p[at + 5]) << 8) | p[at + 6];
      w = (int64_t(p[at + 7]) << 8) | p[at + 8];
      return true;
    }
    if (marker == 0xDA || len < 2) return false;  // the scan starts: no frame before it
    // The length counts its own two bytes but not the marker, hence the 2 added here. A length
    // below 2 was refused above, as it could not even cover itself.
    at += 2 + len;
  }
  return false;
}

// Draws an image with alpha into r of a context (scaled without smoothing).
void DrawAlpha(HDC dc, const QRect& r, const QImage& img) {
  // An empty target or a null image is a quiet no-op, so callers such as TIcon::Draw pass on what
  // they have without testing it.
  if (!dc || img.isNull() || r.isEmpty()) return;
  QImage src = img.size() == r.size() ? img : img.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  TPainter tp(dc, R2_COPYPEN);
  tp.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  tp.p.drawImage(r.topLeft(), src);
}

}  // namespace

// ---------------------------------------------------------------- TGraphic

void CheckGraphicSize(int64_t Width, int64_t Height) {
  // Loaders call this with the size a header states, before pixels are allocated. The product is
  // formed only when both sides are within kMaxGraphicSide, so wild header values do not get
  // multiplied.
  if (Width <= 0 || Height <= 0) throw EInvalidGraphic("Image has no pixels");
  if (Width > kMaxGraphicSide || Height > kMaxGraphicSide || Width * Height > kMaxGraphicPixels)
    throw EInvalidGraphic(Format("Image is too large (%lld x %lld pixels)", (long long)Width, (long long)Height));
}

// Setters and loaders end here, so OnChange runs inside the call that changed the graphic. One
// operation can raise it several times: TBitmap::LoadFromStream does so through SetSize and again
// at its end.
void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::AssignTo(TPersistent* Dest) const {
  if (!dynamic_cast<TClipboard*>(Dest)) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // A metafile's Draw paints nothing, so going through a bitmap as below would put a blank white
  // picture on the clipboard.
  if (dynamic_cast<const TMetafile*>(this))
    throw EInvalidGraphicOperation("Metafile pictures cannot be copied to the clipboard");
  TBitmap b;
  // Any other kind of graphic becomes a bitmap by TBitmap::Assign, which copies a bitmap's pixels
  // and draws the rest. An icon therefore reaches the clipboard on a white ground.
  b.Assign(this);
  if (b.Empty() || !ClipboardSetBitmap(b.Handle())) throw EInvalidGraphicOperation("Cannot copy the picture to the clipboard");
}

namespace {
// The clipboard's picture as a new bitmap; EInvalidGraphic when there is none.
std::unique_ptr<TBitmap> BitmapFromClipboard() {
  HBITMAP h = ClipboardGetBitmap();
  if (!h) throw EInvalidGraphic("The clipboard holds no picture");
  auto b = std::make_unique<TBitmap>();
  // The new bitmap takes over the handle and deletes it in its destructor.
  b->SetHandle(h);
  return b;
}
}  // namespace

void TGraphic::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Changed();
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(s);
}

void TGraphic::SaveToFile(const String& FileName) {
  TFileStream s(FileName, fmCreate);
  SaveToStream(s);
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() = default;
TBitmap::TBitmap(int AWidth, int AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  // The canvas goes first, because its device context still has the bitmap selected.
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
}

// FreeHandle is called here because a base class destructor can no longer reach this class's
// override.
TBitmapCanvas::~TBitmapCanvas() { FreeHandle(); }

void TBitmapCanvas::CreateHandle() {
  // A bitmap without pixels gets no device context, so the canvas handle stays null. Drawing code
  // such as TBitmap::Draw tests for that.
  if (!FBitmap->Handle()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  FOldBitmap = SelectObject(dc, FBitmap->Handle());
  SetHandle(dc);
}

void TBitmapCanvas::FreeHandle() {
  HDC dc = FHandle;
  if (!dc) return;
  // The canvas forgets the context before it is deleted, so it does not hold a dead handle in
  // between. A second call finds null and returns, which lets the destructor follow BitmapChanged
  // without harm.
  SetHandle(nullptr);
  DeleteDC(dc);
  FOldBitmap = nullptr;
}

// Must run before the bitmap's handle is deleted or given away, as the device context has that
// bitmap selected. SetSize, SetHandle and ReleaseHandle all keep to this order.
void TBitmapCanvas::BitmapChanged() { FreeHandle(); }

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return *FCanvas;
}

// Resizes while keeping the pixels at the top left: growing adds white at the right and bottom,
// shrinking crops. Negative sizes count as 0.
void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  HBITMAP old = FHandle;
  FHandle = nullptr;
  // With one side still 0 there is no handle, yet both numbers are remembered below. A size set in
  // two steps, 10 x 0 and then 10 x 20, therefore gets its pixels on the second call.
  if (AWidth > 0 && AHeight > 0) {
    FHandle = CreateBitmap(AWidth, AHeight);
    // a new bitmap is white, as the class library makes it; old pixels stay
    FHandle->image.fill(Qt::white);
    if (old) {
      QPainter p(&FHandle->image);
      // Source mode replaces the white pixels outright instead of blending the old ones over them.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, old->image);
    }
  }
  if (FCanvas) FCanvas->BitmapChanged();
  if (old) DeleteObject(old);
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
}

// Takes ownership of h: the bitmap deletes it when it is replaced or destroyed. The test for the
// same handle keeps it from deleting the very bitmap it is being given.
void TBitmap::SetHandle(HBITMAP h) {
  if (h == FHandle) return;
  if (FCanvas) FCanvas->BitmapChanged();
  if (FHandle) DeleteObject(FHandle);
  FHandle = h;
  TSize s = GetBitmapSize(h);
  FWidth = s.cx;
  FHeight = s.cy;
  Changed();
}

// The counterpart of SetHandle: the caller owns the returned handle, which may be null, and this
// object is left as an empty 0 x 0 bitmap.
HBITMAP TBitmap::ReleaseHandle() {
  if (FCanvas) FCanvas->BitmapChanged();
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FWidth = FHeight = 0;
  Changed();
  return h;
}

void TBitmap::LoadFromResourceName(HINSTANCE inst, const String& name) {
  HBITMAP h = LoadBitmap(inst, name);
  // Thrown before SetHandle, so a missing resource leaves the present picture as it was.
  if (!h) throw EResNotFound(Format("Resource %s not found", name.c_str()));
  SetHandle(h);
}

// Only pf1bit touches the pixels, and it does so at once and for good: going back to another
// format does not bring the colours back. For other values the format is just recorded.
void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == FPixelFormat) return;
  FPixelFormat = v;
  if (v == pf1bit && FHandle) {
    // monochrome: dark pixels black, light ones white
    QImage& img = FHandle->image;
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      // The threshold is the middle of the grey range: 127 turns black, 128 turns white.
      for (int x = 0; x < img.width(); ++x) row[x] = qGray(row[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
  }
  Changed();
}

void* TBitmap::ScanLine(int Row) {
  if (!FHandle || Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  // Points straight into the live image, with row 0 at the top. The pointer is dead once SetSize,
  // SetHandle or a load replaces the bitmap.
  return FHandle->image.scanLine(Row);
}

void TBitmap::SetTransparentMode(TTransparentMode v) {
  if (v == FTransparentMode) return;
  FTransparentMode = v;
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed) return FTransparentColor;
  // Tested before the pixel is read, because an empty bitmap has no corner to take the colour
  // from.
  if (!FHandle) return clDefault;
  // In automatic mode the bottom left pixel names the colour, so painting over that corner changes
  // what Draw leaves out.
  return TColor(FromQ(FHandle->image.pixel(0, FHeight - 1)));
}

void TBitmap::SetTransparentColor(TColor v) {
  FTransparentColor = v;
  // Setting a colour also switches the mode, since TransparentColor would otherwise go on reading
  // the corner pixel. clDefault is the way back to automatic.
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(const TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (dynamic_cast<const TClipboard*>(Source)) {
    // The temporary bitmap lives until the end of this statement, long enough for its pixels to be
    // copied.
    Assign(BitmapFromClipboard().get());
    return;
  }
  if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
    // Without this test the SetSize(0, 0) below would wipe the source before it is copied.
    if (b == this) return;
    // Emptying first gives a fresh bitmap and spares the copying of old pixels, which SetSize
    // would otherwise carry over. The same trick is used in the other branch and in the loaders.
    SetSize(0, 0);
    SetSize(b->FWidth, b->FHeight);
    // copy() makes a deep copy, so a later write through either bitmap's canvas or ScanLine does
    // not show in the other.
    if (FHandle && b->FHandle) FHandle->image = b->FHandle->image.copy();
    FPixelFormat = b->FPixelFormat;
    FTransparentMode = b->FTransparentMode;
    FTransparentColor = b->FTransparentColor;
    FTransparent = b->FTransparent;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    // Other graphics are painted onto a new white bitmap of their size, so the transparent parts
    // of an icon come out white. The cast is needed because Draw is not const.
    SetSize(0, 0);
    SetSize(g->Width(), g->Height());
    if (!Empty()) const_cast<TGraphic*>(g)->Draw(Canvas(), TRect(0, 0, FWidth, FHeight));
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadAll(Stream);
  if (!data.startsWith("BM")) throw EInvalidGraphic("Bitmap image is not valid");
  int64_t w = 0, h = 0;
  bool truncated = false;
  // Runs before the image reader sees the data. When the header is too short to be read here, the
  // check on the reader's own size below still applies.
  if (BmpHeaderSize(data, w, h, truncated)) CheckGraphicSize(w, h);
  if (truncated) throw EInvalidGraphic("Bitmap image is not valid: its pixel rows are cut short");
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, "BMP");
  QSize size = reader.size();
  if (!size.isValid()) throw EInvalidGraphic("Bitmap image is not valid");
  CheckGraphicSize(size.width(), size.height());
  QImage img = reader.read();
  if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  // Has to be noted before the conversion to 32 bits, after which the depth no longer tells a
  // monochrome file.
  bool mono = img.depth() == 1;
  img = img.convertToFormat(QImage::Format_RGB32);
  // Reached only when decoding has succeeded, so a damaged file leaves the old picture in place.
  // The size has passed CheckGraphicSize, so the second SetSize makes a handle for the image to go
  // into.
  SetSize(0, 0);
  SetSize(img.width(), img.height());
  FHandle->image = img;
  FPixelFormat = mono ? pf1bit : img.hasAlphaChannel() ? pf32bit : pf24bit;
  Changed();
}

void TBitmap::SaveToStream(TStream& Stream) {
  if (!FHandle) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
  // Pixels stay 32-bit in memory even for pf1bit. The reduction to one bit is made here, for the
  // file alone.
  QImage img = FPixelFormat == pf1bit ? FHandle->image.convertToFormat(QImage::Format_Mono) : FHandle->image;
  WriteAll(Stream, Encode(img, "BMP"));
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& r) {
  HDC dc = ACanvas.Handle();
  if (!dc || !FHandle) return;
  if (!FTransparent) {
    // The copy comes from this bitmap's own canvas, created on first use, and honours the target's
    // CopyMode. The transparent path below goes through DrawAlpha, which does not use it.
    HDC src = Canvas().Handle();
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight, ACanvas.CopyMode());
    return;
  }
  // the transparent colour is left out
  QRgb key = ToQ(ColorToRGB(TransparentColor())).rgb() & 0xFFFFFF;
  // Works on a converted copy, so the bitmap keeps its pixels. The colour is removed at the
  // original size, before DrawAlpha scales, and unsmoothed scaling leaves no fringe of it at the
  // edges.
  QImage img = FHandle->image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
  }
  DrawAlpha(dc, ToQ(r), img);
}

// ---------------------------------------------------------------- icons

HICON CreateIconFromBitmaps(HBITMAP color, HBITMAP mask) {
  // The colour bitmap decides the size. Both bitmaps are only read and stay with the caller, who
  // also owns the new icon and releases it with DestroyIcon.
  if (!color) return nullptr;
  auto* ic = new HICON__;
  ic->image = color->image.convertToFormat(QImage::Format_ARGB32);
  if (mask) {
    const QImage& m = mask->image;
    // Light mask pixels, grey 128 and up, become transparent. Where the mask is smaller than the
    // picture, the pixels beyond it keep their own alpha.
    for (int y = 0; y < ic->image.height() && y < m.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(ic->image.scanLine(y));
      for (int x = 0; x < ic->image.width() && x < m.width(); ++x)
        if (qGray(m.pixel(x, y)) >= 128) row[x] = 0;
    }
  }
  return ic;
}

// Null is accepted and answers false. TIcon relies on this when it drops a handle it may not have.
bool DestroyIcon(HICON icon) {
  delete icon;
  return icon != nullptr;
}

QImage qmgui::IconImage(HICON icon) { return icon ? icon->image : QImage(); }

bool SaveIconImage(HICON icon, const String& pngFile) {
  return icon && !icon->image.isNull() && icon->image.save(QString::fromStdString(pngFile), "PNG");
}

HICON qmgui::IconFromImage(const QImage& image) {
  auto* ic = new HICON__;
  ic->image = image.convertToFormat(QImage::Format_ARGB32);
  return ic;
}

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  if (!dc || !icon) return false;
  // A width or height of 0 or less stands for the icon's own, each side on its own: width 32 and
  // height 0 for a 16 x 16 icon draws 32 x 16.
  QSize size(width > 0 ? width : icon->image.width(), height > 0 ? height : icon->image.height());
  QImage img = icon->image;
  if ((flags & DI_NORMAL) == DI_MASK) {
    // the mask alone: black where the icon is, white where it is transparent
    img = QImage(icon->image.size(), QImage::Format_ARGB32);
    // Both colours are opaque and each pixel is written, so the new image needs no filling first
    // and covers what lies under it.
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = 0; xx < img.width(); ++xx)
        img.setPixel(xx, yy, qAlpha(icon->image.pixel(xx, yy)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  }
  // True says that there was a context and an icon. DrawAlpha may still draw nothing, for instance
  // when the image is null.
  DrawAlpha(dc, QRect(QPoint(x, y), size), img);
  return true;
}

// Icons start out transparent, as their alpha channel is used whenever they are drawn.
TIcon::TIcon() { FTransparent = true; }
TIcon::~TIcon() { DestroyIcon(FHandle); }

bool TIcon::Empty() const { return !FHandle || FHandle->image.isNull(); }
int TIcon::Width() const { return FHandle ? FHandle->image.width() : 0; }
int TIcon::Height() const { return FHandle ? FHandle->image.height() : 0; }
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

// Takes ownership of h and destroys the icon held before. A handle set here must not be destroyed
// by the caller as well.
void TIcon::SetHandle(HICON h) {
  if (h == FHandle) return;
  DestroyIcon(FHandle);
  FHandle = h;
  Changed();
}

void TIcon::Assign(const TPersistent* Source) {
  if (!Source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* i = dynamic_cast<const TIcon*>(Source)) {
    if (i == this) return;
    // Builds a separate icon with its own pixels, because each TIcon destroys its handle and two
    // of them must not share one.
    HICON h = nullptr;
    if (i->FHandle) {
      h = new HICON__;
      h->image = i->FHandle->image.copy();
    }
    SetHandle(h);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadAll(Stream);
  // an icon directory: reserved 0, type 1, at least one image
  bool header = data.size() >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0 &&
                (data[4] != 0 || data[5] != 0);
  // the directory of 16 bytes per image must lie within the data, or a lying
  // count has the reader try tens of thousands of images
  int count = header ? (uint8_t(data[4]) | (uint8_t(data[5]) << 8)) : 0;
  // Six bytes of header plus 16 per entry: a count of 300 needs 6 + 4800 = 4806 bytes, and a
  // shorter file is refused before the reader is started.
  if (header && 6 + qsizetype(count) * 16 > data.size()) header = false;
  QImage best;
  if (header) {
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "ICO");
    // A true header means count is at least 1, which clamp needs for its bounds to be in order.
    // The reader's own count is held between one attempt and what the directory states.
    int n = std::clamp(reader.imageCount(), 1, count);
    for (int i = 0; i < n; ++i) {
      if (i > 0 && !reader.jumpToImage(i)) break;
      QSize size = reader.size();
      // One image over the limit ends the whole load with an exception, even when a smaller one
      // has been read already.
      if (size.isValid()) CheckGraphicSize(size.width(), size.height());
      QImage img = reader.read();
      // Keeps the image with the largest area. A null image counts as 0, so the first readable one
      // wins, and of two equal ones the earlier stays.
      if (!img.isNull() && qint64(img.width()) * img.height() > qint64(best.width()) * best.height()) best = img;
    }
  }
  if (best.isNull()) throw EInvalidGraphic("Icon image is not valid");
  auto* h = new HICON__;
  h->image = best.convertToFormat(QImage::Format_ARGB32);
  SetHandle(h);
}

void TIcon::SaveToStream(TStream& Stream) {
  if (!FHandle) throw EInvalidGraphicOperation("Cannot save an empty icon");
  // Writes the one image kept in memory. A file that held several sizes comes back with the
  // largest alone.
  WriteAll(Stream, Encode(FHandle->image, "ICO"));
}

void TIcon::Draw(TCanvas& ACanvas, const TRect& r) {
  if (FHandle) DrawAlpha(ACanvas.Handle(), ToQ(r), FHandle->image);
}

// ---------------------------------------------------------------- JPEG

namespace {

// pub has to stay the first member: libjpeg knows only a pointer to it, and JpegErrorExit casts
// that pointer back to the whole struct.
struct TJpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted before the jump, while
// the codec's state still describes the error, and the jump lands in the setjmp of DecodeJpeg or
// EncodeJpeg, whose frame must still be active.
void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  longjmp(e->jump, 1);
}

// Warnings mean damaged data (a truncated stream is only a warning to the
// codec, which would fill the rest with grey): they fail the load as well.
void JpegEmitMessage(j_common_ptr c, int level) {
  // Warnings come with level -1, trace messages with 0 and up. The latter are dropped without a
  // word.
  if (level < 0) JpegErrorExit(c);
}

// Plain C-style work between setjmp and longjmp: no object with a destructor
// lives in these frames. Answers false with the codec's message.
bool DecodeJpeg(const TJpegLibrary& jpeg, const unsigned char* data, size_t size, QImage* out, char* message,
                bool* tooLarge) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg.jpeg_std_error(&err.pub);
  // Set after jpeg_std_error, which fills in the default handlers and would overwrite these.
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  // Errors from any later codec call come back here. It stands before the first call that can
  // fail, because a jump to a point not yet set is undefined.
  if (setjmp(err.jump)) {
    jpeg.jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  // Version and struct size let the library refuse a caller built for another layout of the
  // struct.
  jpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
  // The codec reads straight from data without copying it, so the caller's array must outlive the
  // whole decoding.
  jpeg.jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg.jpeg_read_header(&cinfo, TRUE);
  // Repeats the size check with the codec's own figures, since JpegFrameSize may have found no
  // frame. Throwing from here would skip the cleanup, so tooLarge tells the caller which exception
  // to raise.
  if (cinfo.image_width > JDIMENSION(kMaxGraphicSide) || cinfo.image_height > JDIMENSION(kMaxGraphicSide) ||
      int64_t(cinfo.image_width) * int64_t(cinfo.image_height) > kMaxGraphicPixels) {
    *tooLarge = true;
    std::snprintf(message, JMSG_LENGTH_MAX, "%u x %u pixels", unsigned(cinfo.image_width), unsigned(cinfo.image_height));
    jpeg.jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_EXT_BGRX;  // the memory order of 32-bit image pixels
  // The output colour space had to be set between reading the header, which picks a default, and
  // this call, which fixes it.
  jpeg.jpeg_start_decompress(&cinfo);
  *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
  if (out->isNull()) {
    std::snprintf(message, JMSG_LENGTH_MAX, "out of memory");
    jpeg.jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    // output_scanline is moved on by the read below, so it is both the row to fill and the loop's
    // counter.
    JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
    jpeg.jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg.jpeg_finish_decompress(&cinfo);
  jpeg.jpeg_destroy_decompress(&cinfo);
  return true;
}

// On return *buf is owned by the caller and must be released with free, after a failure too, as
// the codec may have allocated it before the error.
bool EncodeJpeg(const TJpegLibrary& jpeg, const QImage* img, int quality, bool gray, unsigned char** buf,
                unsigned long* size, char* message) {
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg.jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  if (setjmp(err.jump)) {
    jpeg.jpeg_destroy_compress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
  jpeg.jpeg_mem_dest(&cinfo, buf, size);
  cinfo.image_width = JDIMENSION(img->width());
  cinfo.image_height = JDIMENSION(img->height());
  // Four bytes per pixel match the BGRX order below, so img must be a 32-bit image. SaveToStream
  // converts it beforehand.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on in_color_space, so that is set first. Grey and quality come afterwards
  // because this call would overwrite them.
  jpeg.jpeg_set_defaults(&cinfo);
  if (gray) jpeg.jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg.jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg.jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(img->constScanLine(int(cinfo.next_scanline)));
    jpeg.jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg.jpeg_finish_compress(&cinfo);
  jpeg.jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

void TJPEGImage::Assign(const TPersistent* Source) {
  // Between two JPEG images the settings for saving travel with the pixels. From another graphic
  // only the pixels are taken, and this object keeps its own quality and grey settings.
  if (auto* j = dynamic_cast<const TJPEGImage*>(Source)) {
    FBitmap.Assign(&j->FBitmap);
    CompressionQuality = j->CompressionQuality;
    Grayscale = j->Grayscale;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    FBitmap.Assign(g);
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadAll(Stream);
  QImage img;
  char message[JMSG_LENGTH_MAX] = {0};
  if (data.isEmpty()) throw EJPEG("JPEG error: the stream is empty");
  int64_t w = 0, h = 0;
  // Checks the size from the marker segments before the library is even opened. If no frame is
  // found, the decoder makes the same check itself.
  if (JpegFrameSize(data, w, h)) CheckGraphicSize(w, h);
  bool tooLarge = false;
  const TJpegLibrary& jpeg = JpegLibrary();
  // Decodes into a local image, so an exception below leaves the picture held before untouched.
  if (!DecodeJpeg(jpeg, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), &img, message,
                  &tooLarge)) {
    if (tooLarge) throw EInvalidGraphic(String("Image is too large (") + message + ")");
    throw EJPEG(String("JPEG error: ") + message);
  }
  FBitmap.SetSize(0, 0);
  FBitmap.SetSize(img.width(), img.height());
  if (FBitmap.Handle()) FBitmap.Handle()->image = img;
  FBitmap.SetPixelFormat(pf24bit);
  Changed();
}

// Encodes the decoded pixels anew with the present quality, so loading and saving a file does not
// give back its original bytes.
void TJPEGImage::SaveToStream(TStream& Stream) {
  if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty JPEG image");
  const TJpegLibrary& jpeg = JpegLibrary();
  QImage img = FBitmap.Handle()->image.convertToFormat(QImage::Format_RGB32);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  bool ok = EncodeJpeg(jpeg, &img, CompressionQuality, Grayscale, &buf, &size, message);
  if (ok) {
    // buf comes from the codec's malloc and has no owner that would free it, so it is released by
    // hand when the stream throws.
    try {
      Stream.WriteBuffer(buf, int64_t(size));
    } catch (...) {
      std::free(buf);
      throw;
    }
  }
  std::free(buf);
  if (!ok) throw EJPEG(String("JPEG error: ") + message);
}

void TJPEGImage::Draw(TCanvas& ACanvas, const TRect& r) { FBitmap.Draw(ACanvas, r); }

// ---------------------------------------------------------------- metafiles

namespace {

// These helpers put the little-endian values together byte by byte, so they need no alignment and
// do not depend on the machine's byte order: D7 CD C6 9A reads as 0x9AC6CDD7.
uint16_t MetaWord(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t MetaDword(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t MetaLong(const unsigned char* p) { return int32_t(MetaDword(p)); }
int16_t MetaShort(const unsigned char* p) { return int16_t(MetaWord(p)); }

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kPlaceableSize = 22, kWmfHeaderSize = 18, kEmfHeaderMin = 88;

// A plain metafile has no magic number, so several fields must agree. The header states its own
// length in 16-bit words, and 9 words are the 18 bytes of kWmfHeaderSize.
bool PlainWmfHeader(const unsigned char* p, size_t n) {
  if (n < kWmfHeaderSize) return false;
  uint16_t type = MetaWord(p), words = MetaWord(p + 2), version = MetaWord(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

// The window extent a plain metafile sets, found by walking its records (each
// a size in 16-bit words, then the function); at most a bounded number of them.
bool WmfWindowExtent(const unsigned char* p, size_t n, int& w, int& h) {
  size_t at = kWmfHeaderSize;
  for (int k = 0; k < 4096 && at + 6 <= n; ++k) {
    uint32_t words = MetaDword(p + at);
    uint16_t function = MetaWord(p + at + 4);
    // The smallest record is three words, a 4-byte size and a 2-byte function. Refusing less also
    // guarantees that each step moves forward.
    if (words < 3 || function == 0) return false;  // malformed or the end record
    if (function == 0x020C && at + 10 <= n) {      // set window extent: height, width
      h = std::abs(int(MetaShort(p + at + 6)));
      w = std::abs(int(MetaShort(p + at + 8)));
      return true;
    }
    // Compares in words by dividing what is left, so a huge size cannot overflow a multiplication.
    // A record of 5 words moves on by 10 bytes.
    if (words > (n - at) / 2) return false;
    at += size_t(words) * 2;
  }
  return false;
}

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Tells whether bytes look like a metafile, not whether it is valid; LoadFromStream checks the
// rest. The enhanced kind needs 44 bytes, since its signature stands at 40 to 43.
bool TMetafile::IsMetafileSignature(const unsigned char* p, size_t n) {
  if (n >= 4 && MetaDword(p) == kPlaceableKey) return true;
  if (n >= 44 && MetaDword(p) == 1 && MetaDword(p + 40) == kEmfSignature) return true;
  return PlainWmfHeader(p, n);
}

void TMetafile::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a metafile"); }
void TMetafile::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a metafile"); }

void TMetafile::Assign(const TPersistent* Source) {
  if (!Source) {
    FData.clear();
    FWidth = FHeight = 0;
    Changed();
    return;
  }
  if (auto* m = dynamic_cast<const TMetafile*>(Source)) {
    if (m == this) return;
    FData = m->FData;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FEnhanced = m->FEnhanced;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafile::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadAll(Stream);
  const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
  size_t n = size_t(data.size());
  int w = 0, h = 0;
  bool enhanced = false;
  // The placeable header comes in front of a plain metafile and gives its box and the units per
  // inch, so both headers must be there in full.
  if (n >= 4 && MetaDword(p) == kPlaceableKey) {
    if (n < kPlaceableSize + kWmfHeaderSize || !PlainWmfHeader(p + kPlaceableSize, n - kPlaceableSize))
      throw EInvalidGraphic("Metafile is not valid");
    int64_t left = MetaShort(p + 6), top = MetaShort(p + 8), right = MetaShort(p + 10), bottom = MetaShort(p + 12);
    int64_t inch = MetaWord(p + 14);
    if (inch == 0 || right <= left || bottom <= top) throw EInvalidGraphic("Metafile is not valid");
    // Converts to pixels at 96 per inch: 2880 units at 1440 per inch are 2880 * 96 / 1440 = 192. A
    // tiny box that rounds down to 0 counts as 1 pixel.
    int64_t pw = (right - left) * 96 / inch, ph = (bottom - top) * 96 / inch;
    CheckGraphicSize(std::max<int64_t>(pw, 1), std::max<int64_t>(ph, 1));
    w = int(std::max<int64_t>(pw, 1));
    h = int(std::max<int64_t>(ph, 1));
  } else if (n >= 44 && MetaDword(p) == 1 && MetaDword(p + 40) == kEmfSignature) {
    uint32_t headerSize = MetaDword(p + 4);
    if (n < kEmfHeaderMin || headerSize < kEmfHeaderMin || headerSize > n) throw EInvalidGraphic("Metafile is not valid");
    // the frame is in hundredths of a millimetre; the bounds in device pixels
    int64_t fw = int64_t(MetaLong(p + 32)) - MetaLong(p + 24), fh = int64_t(MetaLong(p + 36)) - MetaLong(p + 28);
    // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide gives 192 pixels. The
    // differences are taken in 64 bits because the corners can span the full 32-bit range.
    int64_t pw = fw * 96 / 2540, ph = fh * 96 / 2540;
    if (pw <= 0 || ph <= 0) {
      // Used when the frame is empty. The bounds include their last pixel, hence the + 1: 0 to 99
      // is 100 pixels.
      pw = int64_t(MetaLong(p + 16)) - MetaLong(p + 8) + 1;
      ph = int64_t(MetaLong(p + 20)) - MetaLong(p + 12) + 1;
    }
    CheckGraphicSize(pw, ph);
    w = int(pw);
    h = int(ph);
    enhanced = true;
  } else if (PlainWmfHeader(p, n)) {
    // A plain metafile need not state an extent. It is then accepted with size 0 x 0 rather than
    // refused.
    if (WmfWindowExtent(p, n, w, h) && w > 0 && h > 0) CheckGraphicSize(w, h);
    else w = h = 0;
  } else {
    throw EInvalidGraphic("Metafile is not valid");
  }
  // The object changes only from here on, after all checks, so a refused file leaves the old
  // contents in place. The bytes are kept as read, and SaveToStream writes them back unchanged.
  FData.assign(data.constData(), size_t(data.size()));
  FWidth = w;
  FHeight = h;
  FEnhanced = enhanced;
  Changed();
}

void TMetafile::SaveToStream(TStream& Stream) {
  if (FData.empty()) throw EInvalidGraphicOperation("Cannot save an empty metafile");
  Stream.WriteBuffer(FData.data(), int64_t(FData.size()));
}

// The records are not played: no drawing is better than a wrong one.
void TMetafile::Draw(TCanvas&, const TRect&) {}

// ---------------------------------------------------------------- graphic classes

namespace {

// The lambda captures nothing, since the class to create is fixed by the template argument. It is
// how TPicture::LoadFromFile gets an object from a table entry.
template <class G>
TGraphicClassInfo MakeGraphicClass(const char* name, std::vector<std::pair<String, String>> formats) {
  return {name, [] { return std::unique_ptr<TGraphic>(new G); }, std::move(formats)};
}

// Joins the extensions into one mask, such as *.emf;*.wmf.
String GraphicMasks(const std::vector<std::pair<String, String>>& formats) {
  String out;
  for (auto& f : formats) out += (out.empty() ? "*." : ";*.") + f.first;
  return out;
}

}  // namespace

const std::vector<const TGraphicClassInfo*>& GraphicClasses() {
  // Built once, on the first call, and kept to the end of the program, so entries can be passed
  // around as pointers and compared by address. A new graphic class needs an entry in both tables
  // here and a case in NewOfKind.
  static const TGraphicClassInfo infos[] = {
      MakeGraphicClass<TBitmap>("TBitmap", {{"bmp", "Bitmaps"}}),
      MakeGraphicClass<TIcon>("TIcon", {{"ico", "Icons"}}),
      MakeGraphicClass<TMetafile>("TMetafile", {{"emf", "Enhanced Metafiles"}, {"wmf", "Metafiles"}}),
      MakeGraphicClass<TJPEGImage>("TJPEGImage", {{"jpg", "JPEG Image File"}, {"jpeg", "JPEG Image File"}}),
  };
  static const std::vector<const TGraphicClassInfo*> classes = {&infos[0], &infos[1], &infos[2], &infos[3]};
  return classes;
}

const TGraphicClassInfo* FindGraphicClass(const String& Name) {
  for (const TGraphicClassInfo* c : GraphicClasses())
    if (SameText(c->ClassName, Name)) return c;
  return nullptr;
}

// Looks up by the object's class name, so a graphic whose ClassName is not in the table gives
// null, as a null graphic does.
const TGraphicClassInfo* GraphicClassOf(const TGraphic* Graphic) {
  return Graphic ? FindGraphicClass(Graphic->ClassName()) : nullptr;
}

// Builds a file dialog filter of name and mask pairs; null means all classes. TBitmap gives
// Bitmaps (*.bmp)|*.bmp, while TMetafile, with two formats, gets an entry for both together in
// front.
String GraphicFilter(const TGraphicClassInfo* Class) {
  std::vector<std::pair<String, String>> formats;
  for (const TGraphicClassInfo* c : GraphicClasses())
    if (!Class || c == Class) formats.insert(formats.end(), c->Formats.begin(), c->Formats.end());
  String out;
  if (formats.size() > 1) out = "All (" + GraphicMasks(formats) + ")|" + GraphicMasks(formats);
  for (auto& f : formats) {
    String mask = "*." + f.first;
    out += (out.empty() ? "" : "|") + f.second + " (" + mask + ")|" + mask;
  }
  return out;
}

String GraphicExtension(const TGraphicClassInfo* Class) {
  // The first format listed is the default one, so TMetafile answers emf and TJPEGImage jpg.
  return Class && !Class->Formats.empty() ? Class->Formats.front().first : String();
}

const TGraphicClassInfo* GraphicClassOfExtension(const String& Ext) {
  String e = LowerCase(Ext);
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  // Two more spellings of JPEG files are accepted here without being in the table, so they do not
  // appear in the dialog filter.
  if (e == "jpe" || e == "jfif") e = "jpg";
  for (const TGraphicClassInfo* c : GraphicClasses())
    for (auto& f : c->Formats)
      if (f.first == e) return c;
  return nullptr;
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// All changes of the graphic go through here. It owns g, destroys the old graphic and passes the
// new one's changes on as its own. The handler holds this, so a picture must not move in memory
// while it has a graphic.
void TPicture::Take(std::unique_ptr<TGraphic> g) {
  FGraphic = std::move(g);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { if (OnChange) OnChange(this); };
  if (OnChange) OnChange(this);
}

namespace {
// Any class not named here, a plain bitmap included, ends up as a TBitmap, whose Assign draws the
// graphic if it cannot copy it.
std::unique_ptr<TGraphic> NewOfKind(const TGraphic* g) {
  if (dynamic_cast<const TJPEGImage*>(g)) return std::make_unique<TJPEGImage>();
  if (dynamic_cast<const TIcon*>(g)) return std::make_unique<TIcon>();
  if (dynamic_cast<const TMetafile*>(g)) return std::make_unique<TMetafile>();
  return std::make_unique<TBitmap>();
}
}  // namespace

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    Take(nullptr);
    return;
  }
  auto g = NewOfKind(Value);
  // Copies, so the caller keeps Value. The copy is finished before Take drops the old graphic, so
  // Value may be the picture's own graphic, and a failing copy changes nothing.
  g->Assign(Value);
  Take(std::move(g));
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) {
    Take(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<const TPicture*>(Source)) {
    SetGraphic(p->Graphic());
    return;
  }
  if (dynamic_cast<const TClipboard*>(Source)) {
    Take(BitmapFromClipboard());
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(const_cast<TGraphic*>(g));
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) const {
  if (dynamic_cast<TClipboard*>(Dest) && FGraphic) {
    // Hands over the graphic itself instead of the picture. An empty picture falls through to the
    // base class.
    Dest->Assign(FGraphic.get());
    return;
  }
  TPersistent::AssignTo(Dest);
}

// Asking for the bitmap is not a plain read: any other graphic is thrown away for a new empty
// bitmap, and OnChange fires. The reference holds until the graphic is next replaced. Icon works
// the same way.
TBitmap& TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic.get())) return *b;
  Take(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*FGraphic);
}

TIcon& TPicture::Icon() {
  if (auto* i = dynamic_cast<TIcon*>(FGraphic.get())) return *i;
  Take(std::make_unique<TIcon>());
  return static_cast<TIcon&>(*FGraphic);
}

void TPicture::LoadFromFile(const String& FileName) {
  String ext = LowerCase(ExtractFileExt(FileName));
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // The extension alone picks the class, not the content: a JPEG file named .bmp fails in the
  // bitmap loader. LoadFromStream goes by the first bytes instead.
  const TGraphicClassInfo* cls = GraphicClassOfExtension(ext);
  if (!cls) throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", ext.c_str()));
  std::unique_ptr<TGraphic> g = cls->Create();
  g->LoadFromFile(FileName);
  Take(std::move(g));
}

void TPicture::SaveToFile(const String& FileName) {
  // Writes in the graphic's own format whatever extension the name has. An empty picture creates
  // no file.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream& Stream) {
  // 44 bytes are just enough to reach the signature of an enhanced metafile, the one that lies
  // furthest in.
  unsigned char sig[44] = {0};
  int64_t start = Stream.Position();
  int64_t got = Stream.Read(sig, sizeof sig);
  // The loaders read from the current position, so the bytes looked at must be given back first.
  // This also makes pictures inside a longer stream work.
  Stream.SetPosition(start);
  std::unique_ptr<TGraphic> g;
  if (got >= 2 && sig[0] == 'B' && sig[1] == 'M') g = std::make_unique<TBitmap>();
  else if (got >= 2 && sig[0] == 0xFF && sig[1] == 0xD8) g = std::make_unique<TJPEGImage>();
  else if (got >= 4 && sig[0] == 0 && sig[1] == 0 && sig[2] == 1 && sig[3] == 0) g = std::make_unique<TIcon>();
  else if (got > 0 && TMetafile::IsMetafileSignature(sig, size_t(got))) g = std::make_unique<TMetafile>();
  else throw EInvalidGraphic("Unknown picture format");
  // Loaded before Take, so when the data turns out to be damaged the picture keeps its old
  // graphic.
  g->LoadFromStream(Stream);
  Take(std::move(g));
}
