// The class library's pictures: TGraphic and its bitmap, icon, metafile and JPEG
// image, the graphic classes known by name with their file-dialog filters, and
// TPicture, which holds one of them and reads and writes BMP, ICO, WMF, EMF and
// JPEG. Readers refuse images over kMaxGraphicSide pixels a side or
// kMaxGraphicPixels pixels (EInvalidGraphic) before they allocate pixels.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "platform/rtl/Classes.h"

QM_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
QM_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
// A JPEG stream the codec cannot read or write; never ends the program.
QM_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic);
QM_DECLARE_EXCEPTION(EResNotFound, Exception);

struct HICON__; using HICON = HICON__*;

constexpr int kMaxGraphicSide = 16384;
constexpr int64_t kMaxGraphicPixels = 64000000;
// Raises EInvalidGraphic unless a width x height image may be made.
void CheckGraphicSize(int64_t Width, int64_t Height);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TGraphic : public TPersistent {
public:
  String ClassName() const override { return "TGraphic"; }
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetHeight(int v) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void SaveToStream(TStream& Stream) = 0;
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool v);
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }
  // Draws the graphic stretched into r on the canvas (TCanvas::Draw and StretchDraw).
  virtual void Draw(TCanvas& ACanvas, const TRect& r) = 0;
  std::function<void(TObject*)> OnChange;

protected:
  void Changed();
  // Clipboard()->Assign(graphic) puts a bitmap of it on the clipboard; a
  // metafile, whose records are not played here, raises instead.
  void AssignTo(TPersistent* Dest) const override;
  bool FTransparent = false;
  bool FModified = false;
};

class TBitmapCanvas;

// A bitmap of 32-bit pixels with a canvas. The pixel format is kept for the
// callers that read it; pixels are always stored as 0x00RRGGBB words.
class TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int AWidth, int AHeight);
  ~TBitmap() override;
  String ClassName() const override { return "TBitmap"; }
  void Assign(const TPersistent* Source) override;
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int v) override { SetSize(v, FHeight); }
  void SetHeight(int v) override { SetSize(FWidth, v); }
  void SetSize(int AWidth, int AHeight);  // keeps the pixels that stay inside
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat v);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool v) { SetPixelFormat(v ? pf1bit : pfDevice); }
  TCanvas& Canvas();
  // The bitmap handle, owned by the bitmap (0 while empty).
  HBITMAP Handle() const { return FHandle; }
  // Takes a bitmap handle over (LoadBitmap's, for one); the old one is deleted.
  void SetHandle(HBITMAP h);
  // Gives the handle up: the caller owns it, the bitmap is empty.
  HBITMAP ReleaseHandle();
  // One of the program's drawn bitmaps by resource name; EResNotFound when unknown.
  void LoadFromResourceName(HINSTANCE inst, const String& name);
  // A row of pixels (blue, green, red, unused bytes per pixel).
  void* ScanLine(int Row);
  // Transparency: the colour left out when drawn transparent. Automatic mode
  // takes the bottom-left pixel.
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode v);
  TColor TransparentColor() const;
  void SetTransparentColor(TColor v);  // switches to fixed mode
  void LoadFromStream(TStream& Stream) override;  // BMP
  void SaveToStream(TStream& Stream) override;    // BMP
  void Draw(TCanvas& ACanvas, const TRect& r) override;

private:
  int FWidth = 0, FHeight = 0;
  HBITMAP FHandle = nullptr;
  TPixelFormat FPixelFormat = pfDevice;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

// A canvas over a bitmap: a memory context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
  ~TBitmapCanvas() override;
  String ClassName() const override { return "TBitmapCanvas"; }
  // The bitmap's handle changed (resized): the context is made again on demand.
  void BitmapChanged();

protected:
  void CreateHandle() override;
  void FreeHandle() override;

private:
  TBitmap* FBitmap;
  void* FOldBitmap = nullptr;
};

// An icon: pixels with alpha; reads and writes the ICO format (the largest image
// of a file is kept).
class TIcon : public TGraphic {
public:
  TIcon();
  ~TIcon() override;
  String ClassName() const override { return "TIcon"; }
  void Assign(const TPersistent* Source) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int v) override;
  void SetHeight(int v) override;
  HICON Handle() const { return FHandle; }
  void SetHandle(HICON h);  // takes the handle over
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Draw(TCanvas& ACanvas, const TRect& r) override;

private:
  HICON FHandle = nullptr;
};

// Icon handles: made from a bitmap and a mask (set mask bits are transparent).
HICON CreateIconFromBitmaps(HBITMAP color, HBITMAP mask);
bool DestroyIcon(HICON icon);
enum : UINT { DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3 };
bool DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);
inline bool DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// A metafile picture (placeable or plain WMF, EMF): the bytes are kept as they
// were read and written back unchanged; the size comes from the header. Its
// records are not played here, so drawing leaves the target as it is.
class TMetafile : public TGraphic {
public:
  TMetafile();
  ~TMetafile() override;
  String ClassName() const override { return "TMetafile"; }
  void Assign(const TPersistent* Source) override;
  bool Empty() const override { return FData.empty(); }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int v) override;
  void SetHeight(int v) override;
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Draw(TCanvas& ACanvas, const TRect& r) override;
  // True for an EMF, false for a WMF.
  bool Enhanced() const { return FEnhanced; }
  // Whether the first bytes start a metafile (WMF, placeable WMF or EMF).
  static bool IsMetafileSignature(const unsigned char* data, size_t size);

private:
  std::string FData;
  int FWidth = 0, FHeight = 0;
  bool FEnhanced = false;
};

// A JPEG image: decoded into a bitmap on load; saved at CompressionQuality.
class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;
  String ClassName() const override { return "TJPEGImage"; }
  void Assign(const TPersistent* Source) override;
  bool Empty() const override { return FBitmap.Empty(); }
  int Width() const override { return FBitmap.Width(); }
  int Height() const override { return FBitmap.Height(); }
  void SetWidth(int) override;
  void SetHeight(int) override;
  // Raises EJPEG with the codec's message for a damaged or truncated stream.
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  void Draw(TCanvas& ACanvas, const TRect& r) override;
  int CompressionQuality = 90;
  bool Grayscale = false;
  const TBitmap& Bitmap() const { return FBitmap; }

private:
  TBitmap FBitmap;
};

// A graphic class known by name: its class name, how to make one, and the file
// formats it reads (extension without the dot, description).
struct TGraphicClassInfo {
  String ClassName;
  std::function<std::unique_ptr<TGraphic>()> Create;
  std::vector<std::pair<String, String>> Formats;
};
// The graphic classes known by name, in this order: TBitmap, TIcon, TMetafile,
// TJPEGImage.
const std::vector<const TGraphicClassInfo*>& GraphicClasses();
// The class of that name, without regard to case; nullptr when none.
const TGraphicClassInfo* FindGraphicClass(const String& Name);
// The class a graphic is an instance of; nullptr for another class.
const TGraphicClassInfo* GraphicClassOf(const TGraphic* Graphic);
// A file-dialog filter ("Description (*.ext)|*.ext|...") for the formats of one
// class, or of every class when Class is nullptr; more than one format is led by
// an entry "All (...)" for all of them.
String GraphicFilter(const TGraphicClassInfo* Class);
// The first file extension of a class ("bmp"); empty for nullptr.
String GraphicExtension(const TGraphicClassInfo* Class);
// The class that reads files of an extension (with or without the dot).
const TGraphicClassInfo* GraphicClassOfExtension(const String& Ext);

// Holds one graphic (owned); loads by file extension or stream signature.
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  String ClassName() const override { return "TPicture"; }
  void Assign(const TPersistent* Source) override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* Value);  // copies Value
  // Assign(Clipboard()) takes the clipboard's picture as a bitmap
  // (EInvalidGraphic when it holds none).
  // The graphic as a bitmap (made, replacing another kind, when it is not one).
  TBitmap& Bitmap();
  TIcon& Icon();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  // .bmp, .ico, .wmf, .emf, .jpg/.jpeg; another extension raises EInvalidGraphic.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  // Recognises BMP, ICO, WMF, EMF and JPEG by their first bytes.
  void LoadFromStream(TStream& Stream);
  std::function<void(TObject*)> OnChange;

protected:
  // Clipboard()->Assign(picture): the picture goes to the clipboard as a bitmap.
  void AssignTo(TPersistent* Dest) const override;

private:
  void Take(std::unique_ptr<TGraphic> g);
  std::unique_ptr<TGraphic> FGraphic;
};
