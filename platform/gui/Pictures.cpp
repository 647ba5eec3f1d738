// Bitmaps, icons, JPEG images and pictures. BMP and ICO go through Qt's image
// readers and writers; JPEG through libjpeg, whose fatal errors and warnings
// come back to us as an exception instead of ending the program.
#include "Pictures.h"

#include <QBuffer>
#include <QImageReader>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "private/DCInternal.h"

using namespace qmgui;

struct HICON__ {
  QImage image;  // ARGB32, not premultiplied
};

namespace {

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

QByteArray Encode(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out;
}

// Draws an image with alpha into r of a context (scaled without smoothing).
void DrawAlpha(HDC dc, const QRect& r, const QImage& img) {
  if (!dc || img.isNull() || r.isEmpty()) return;
  QImage src = img.size() == r.size() ? img : img.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  TPainter tp(dc, R2_COPYPEN);
  tp.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  tp.p.drawImage(r.topLeft(), src);
}

}  // namespace

// ---------------------------------------------------------------- TGraphic

void TGraphic::Changed() {
  FModified = true;
  if (OnChange) OnChange(this);
}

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
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
}

TBitmapCanvas::~TBitmapCanvas() { FreeHandle(); }

void TBitmapCanvas::CreateHandle() {
  if (!FBitmap->Handle()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  FOldBitmap = SelectObject(dc, FBitmap->Handle());
  SetHandle(dc);
}

void TBitmapCanvas::FreeHandle() {
  HDC dc = FHandle;
  if (!dc) return;
  SetHandle(nullptr);
  DeleteDC(dc);
  FOldBitmap = nullptr;
}

void TBitmapCanvas::BitmapChanged() { FreeHandle(); }

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return *FCanvas;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  HBITMAP old = FHandle;
  FHandle = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    FHandle = CreateBitmap(AWidth, AHeight);
    // a new bitmap is white, as the class library makes it; old pixels stay
    FHandle->image.fill(Qt::white);
    if (old) {
      QPainter p(&FHandle->image);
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
  if (!h) throw EResNotFound(Format("Resource %s not found", name.c_str()));
  SetHandle(h);
}

void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == FPixelFormat) return;
  FPixelFormat = v;
  if (v == pf1bit && FHandle) {
    // monochrome: dark pixels black, light ones white
    QImage& img = FHandle->image;
    for (int y = 0; y < img.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) row[x] = qGray(row[x]) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
  }
  Changed();
}

void* TBitmap::ScanLine(int Row) {
  if (!FHandle || Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return FHandle->image.scanLine(Row);
}

void TBitmap::SetTransparentMode(TTransparentMode v) {
  if (v == FTransparentMode) return;
  FTransparentMode = v;
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed) return FTransparentColor;
  if (!FHandle) return clDefault;
  return TColor(FromQ(FHandle->image.pixel(0, FHeight - 1)));
}

void TBitmap::SetTransparentColor(TColor v) {
  FTransparentColor = v;
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(const TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
    if (b == this) return;
    SetSize(0, 0);
    SetSize(b->FWidth, b->FHeight);
    if (FHandle && b->FHandle) FHandle->image = b->FHandle->image.copy();
    FPixelFormat = b->FPixelFormat;
    FTransparentMode = b->FTransparentMode;
    FTransparentColor = b->FTransparentColor;
    FTransparent = b->FTransparent;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetSize(0, 0);
    SetSize(g->Width(), g->Height());
    if (!Empty()) const_cast<TGraphic*>(g)->Draw(Canvas(), TRect(0, 0, FWidth, FHeight));
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::LoadFromStream(TStream& Stream) {
  QByteArray data = ReadAll(Stream);
  QImage img;
  if (!data.startsWith("BM") || !img.loadFromData(data, "BMP")) throw EInvalidGraphic("Bitmap image is not valid");
  bool mono = img.depth() == 1;
  img = img.convertToFormat(QImage::Format_RGB32);
  SetSize(0, 0);
  SetSize(img.width(), img.height());
  FHandle->image = img;
  FPixelFormat = mono ? pf1bit : img.hasAlphaChannel() ? pf32bit : pf24bit;
  Changed();
}

void TBitmap::SaveToStream(TStream& Stream) {
  if (!FHandle) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
  QImage img = FPixelFormat == pf1bit ? FHandle->image.convertToFormat(QImage::Format_Mono) : FHandle->image;
  WriteAll(Stream, Encode(img, "BMP"));
}

void TBitmap::Draw(TCanvas& ACanvas, const TRect& r) {
  HDC dc = ACanvas.Handle();
  if (!dc || !FHandle) return;
  if (!FTransparent) {
    HDC src = Canvas().Handle();
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight, ACanvas.CopyMode());
    return;
  }
  // the transparent colour is left out
  QRgb key = ToQ(ColorToRGB(TransparentColor())).rgb() & 0xFFFFFF;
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
  if (!color) return nullptr;
  auto* ic = new HICON__;
  ic->image = color->image.convertToFormat(QImage::Format_ARGB32);
  if (mask) {
    const QImage& m = mask->image;
    for (int y = 0; y < ic->image.height() && y < m.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(ic->image.scanLine(y));
      for (int x = 0; x < ic->image.width() && x < m.width(); ++x)
        if (qGray(m.pixel(x, y)) >= 128) row[x] = 0;
    }
  }
  return ic;
}

bool DestroyIcon(HICON icon) {
  delete icon;
  return icon != nullptr;
}

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  if (!dc || !icon) return false;
  QSize size(width > 0 ? width : icon->image.width(), height > 0 ? height : icon->image.height());
  QImage img = icon->image;
  if ((flags & DI_NORMAL) == DI_MASK) {
    // the mask alone: black where the icon is, white where it is transparent
    img = QImage(icon->image.size(), QImage::Format_ARGB32);
    for (int yy = 0; yy < img.height(); ++yy)
      for (int xx = 0; xx < img.width(); ++xx)
        img.setPixel(xx, yy, qAlpha(icon->image.pixel(xx, yy)) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  }
  DrawAlpha(dc, QRect(QPoint(x, y), size), img);
  return true;
}

TIcon::TIcon() { FTransparent = true; }
TIcon::~TIcon() { DestroyIcon(FHandle); }

bool TIcon::Empty() const { return !FHandle || FHandle->image.isNull(); }
int TIcon::Width() const { return FHandle ? FHandle->image.width() : 0; }
int TIcon::Height() const { return FHandle ? FHandle->image.height() : 0; }
void TIcon::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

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
  QImage best;
  if (header) {
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, "ICO");
    int n = std::max(reader.imageCount(), 1);
    for (int i = 0; i < n; ++i) {
      if (i > 0 && !reader.jumpToImage(i)) break;
      QImage img = reader.read();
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
  WriteAll(Stream, Encode(FHandle->image, "ICO"));
}

void TIcon::Draw(TCanvas& ACanvas, const TRect& r) {
  if (FHandle) DrawAlpha(ACanvas.Handle(), ToQ(r), FHandle->image);
}

// ---------------------------------------------------------------- JPEG

namespace {

struct TJpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  (*c->err->format_message)(c, e->message);
  longjmp(e->jump, 1);
}

// Warnings mean damaged data (a truncated stream is only a warning to the
// codec, which would fill the rest with grey): they fail the load as well.
void JpegEmitMessage(j_common_ptr c, int level) {
  if (level < 0) JpegErrorExit(c);
}

// Plain C-style work between setjmp and longjmp: no object with a destructor
// lives in these frames. Answers false with the codec's message.
bool DecodeJpeg(const unsigned char* data, size_t size, QImage* out, char* message) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRX;  // the memory order of 32-bit image pixels
  jpeg_start_decompress(&cinfo);
  *out = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool EncodeJpeg(const QImage* img, int quality, bool gray, unsigned char** buf, unsigned long* size, char* message) {
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegEmitMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buf, size);
  cinfo.image_width = JDIMENSION(img->width());
  cinfo.image_height = JDIMENSION(img->height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  if (gray) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(img->constScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a JPEG image"); }

void TJPEGImage::Assign(const TPersistent* Source) {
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
  if (!DecodeJpeg(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), &img, message))
    throw EJPEG(String("JPEG error: ") + message);
  FBitmap.SetSize(0, 0);
  FBitmap.SetSize(img.width(), img.height());
  if (FBitmap.Handle()) FBitmap.Handle()->image = img;
  FBitmap.SetPixelFormat(pf24bit);
  Changed();
}

void TJPEGImage::SaveToStream(TStream& Stream) {
  if (Empty()) throw EInvalidGraphicOperation("Cannot save an empty JPEG image");
  QImage img = FBitmap.Handle()->image.convertToFormat(QImage::Format_RGB32);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  bool ok = EncodeJpeg(&img, CompressionQuality, Grayscale, &buf, &size, message);
  if (ok) {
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

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Take(std::unique_ptr<TGraphic> g) {
  FGraphic = std::move(g);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { if (OnChange) OnChange(this); };
  if (OnChange) OnChange(this);
}

namespace {
std::unique_ptr<TGraphic> NewOfKind(const TGraphic* g) {
  if (dynamic_cast<const TJPEGImage*>(g)) return std::make_unique<TJPEGImage>();
  if (dynamic_cast<const TIcon*>(g)) return std::make_unique<TIcon>();
  return std::make_unique<TBitmap>();
}
}  // namespace

void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    Take(nullptr);
    return;
  }
  auto g = NewOfKind(Value);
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
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    SetGraphic(const_cast<TGraphic*>(g));
    return;
  }
  TPersistent::Assign(Source);
}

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
  std::unique_ptr<TGraphic> g;
  if (ext == "bmp") g = std::make_unique<TBitmap>();
  else if (ext == "ico") g = std::make_unique<TIcon>();
  else if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") g = std::make_unique<TJPEGImage>();
  else throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", ext.c_str()));
  g->LoadFromFile(FileName);
  Take(std::move(g));
}

void TPicture::SaveToFile(const String& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::LoadFromStream(TStream& Stream) {
  unsigned char sig[4] = {0, 0, 0, 0};
  int64_t start = Stream.Position();
  int64_t got = Stream.Read(sig, 4);
  Stream.SetPosition(start);
  std::unique_ptr<TGraphic> g;
  if (got >= 2 && sig[0] == 'B' && sig[1] == 'M') g = std::make_unique<TBitmap>();
  else if (got >= 2 && sig[0] == 0xFF && sig[1] == 0xD8) g = std::make_unique<TJPEGImage>();
  else if (got >= 4 && sig[0] == 0 && sig[1] == 0 && sig[2] == 1 && sig[3] == 0) g = std::make_unique<TIcon>();
  else throw EInvalidGraphic("Unknown picture format");
  g->LoadFromStream(Stream);
  Take(std::move(g));
}
