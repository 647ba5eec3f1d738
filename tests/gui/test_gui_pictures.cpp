// Bitmaps, icons, JPEG images, pictures and image lists: storage round trips,
// transparent and masked drawing, the disabled look, damaged JPEG streams, the
// JPEG codec opened on first use.
#include "test_gui_support.h"
#include "../common/ScopedEnvDir.h"

#include <cstdio>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/JpegLibrary.h"
#include "platform/gui/Pictures.h"

using namespace guitest;

namespace {

class PictureTest : public GuiTest {};
class JpegLibraryTest : public GuiTest {};

COLORREF Px(TBitmap& b, int x, int y) { return COLORREF(b.Canvas().Pixel(x, y)); }

void Fill(TBitmap& b, TColor c, const TRect& r) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(r);
}

// A 4 x 4 bitmap: fuchsia background with a 2 x 2 dark blue square at (1, 1).
void MakeGlyph(TBitmap& b) {
  b.SetSize(4, 4);
  Fill(b, clFuchsia, TRect(0, 0, 4, 4));
  Fill(b, clNavy, TRect(1, 1, 3, 3));
}

}  // namespace

TEST_F(PictureTest, BitmapKeepsPixelsAcrossResizeAndABmpRoundTrip) {
  TBitmap b(10, 8);
  EXPECT_EQ(Px(b, 5, 5), RGB(255, 255, 255)) << "a new bitmap is white";
  Fill(b, clRed, TRect(0, 0, 5, 4));
  b.SetSize(20, 20);
  EXPECT_EQ(Px(b, 1, 1), ColorToRGB(clRed));
  EXPECT_EQ(Px(b, 15, 15), RGB(255, 255, 255));
  // the canvas follows the new handle
  Fill(b, clBlue, TRect(15, 15, 20, 20));
  EXPECT_EQ(Px(b, 16, 16), ColorToRGB(clBlue));

  TMemoryStream s;
  b.SaveToStream(s);
  s.SetPosition(0);
  TBitmap c;
  c.LoadFromStream(s);
  EXPECT_EQ(c.Width(), 20);
  EXPECT_EQ(c.Height(), 20);
  EXPECT_EQ(Px(c, 1, 1), ColorToRGB(clRed));
  EXPECT_EQ(Px(c, 16, 16), ColorToRGB(clBlue));
  // ScanLine reads blue, green, red
  auto* row = static_cast<uint8_t*>(c.ScanLine(1));
  EXPECT_EQ(row[4 + 2], 255);
  EXPECT_EQ(row[4 + 0], 0);
  EXPECT_THROW(c.ScanLine(20), EInvalidGraphicOperation);

  TMemoryStream junk;
  junk.WriteString("not a bitmap");
  junk.SetPosition(0);
  try {
    c.LoadFromStream(junk);
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Bitmap image is not valid");
  }
  EXPECT_EQ(c.Width(), 20) << "a failed load keeps the old image";
}

TEST_F(PictureTest, TransparentBitmapLeavesItsKeyColourOut) {
  TBitmap glyph;
  MakeGlyph(glyph);
  EXPECT_EQ(glyph.TransparentMode(), tmAuto);
  EXPECT_EQ(glyph.TransparentColor(), clFuchsia) << "automatic: the bottom-left pixel";
  glyph.SetTransparent(true);
  TBitmap target(6, 6);
  Fill(target, clLime, TRect(0, 0, 6, 6));
  target.Canvas().Draw(1, 1, &glyph);
  EXPECT_EQ(Px(target, 1, 1), ColorToRGB(clLime));
  EXPECT_EQ(Px(target, 2, 2), ColorToRGB(clNavy));
  // a fixed colour wins over the corner
  glyph.SetTransparentColor(clNavy);
  EXPECT_EQ(glyph.TransparentMode(), tmFixed);
  Fill(target, clLime, TRect(0, 0, 6, 6));
  target.Canvas().Draw(1, 1, &glyph);
  EXPECT_EQ(Px(target, 1, 1), ColorToRGB(clFuchsia));
  EXPECT_EQ(Px(target, 2, 2), ColorToRGB(clLime));
  // opaque: every pixel, stretched by StretchDraw
  glyph.SetTransparent(false);
  TBitmap big(8, 8);
  big.Canvas().StretchDraw(TRect(0, 0, 8, 8), &glyph);
  EXPECT_EQ(Px(big, 0, 0), ColorToRGB(clFuchsia));
  EXPECT_EQ(Px(big, 3, 3), ColorToRGB(clNavy));
  EXPECT_EQ(Px(big, 5, 5), ColorToRGB(clNavy));
}

TEST_F(PictureTest, CanvasCopyModeCopyRectAndBrushCopy) {
  TBitmap src;
  MakeGlyph(src);
  TBitmap dst(4, 4);
  Fill(dst, clWhite, TRect(0, 0, 4, 4));
  dst.Canvas().CopyRect(TRect(0, 0, 4, 4), src.Canvas(), TRect(0, 0, 4, 4));
  EXPECT_EQ(Px(dst, 1, 1), ColorToRGB(clNavy));
  // DSTINVERT ignores the source
  dst.Canvas().SetCopyMode(DSTINVERT);
  dst.Canvas().CopyRect(TRect(0, 0, 4, 4), src.Canvas(), TRect(0, 0, 4, 4));
  EXPECT_EQ(Px(dst, 1, 1), ColorToRGB(clNavy) ^ 0xFFFFFF);
  dst.Canvas().SetCopyMode(SRCCOPY);
  // BrushCopy puts the brush where the key colour was
  dst.Canvas().Brush().SetColor(clYellow);
  dst.Canvas().BrushCopy(TRect(0, 0, 4, 4), &src, TRect(0, 0, 4, 4), clFuchsia);
  EXPECT_EQ(Px(dst, 0, 0), ColorToRGB(clYellow));
  EXPECT_EQ(Px(dst, 1, 1), ColorToRGB(clNavy));
}

TEST_F(PictureTest, IconsRoundTripThroughIcoAndKeepTransparency) {
  TBitmap color, mask;
  MakeGlyph(color);
  mask.SetSize(4, 4);
  Fill(mask, clWhite, TRect(0, 0, 4, 4));
  Fill(mask, clBlack, TRect(1, 1, 3, 3));
  TIcon icon;
  icon.SetHandle(CreateIconFromBitmaps(color.Handle(), mask.Handle()));
  EXPECT_EQ(icon.Width(), 4);
  EXPECT_THROW(icon.SetWidth(8), EInvalidGraphicOperation);
  TMemoryStream s;
  icon.SaveToStream(s);
  s.SetPosition(0);
  TPicture pic;
  pic.LoadFromStream(s);
  auto* loaded = dynamic_cast<TIcon*>(pic.Graphic());
  ASSERT_NE(loaded, nullptr);
  TBitmap target(4, 4);
  Fill(target, clLime, TRect(0, 0, 4, 4));
  target.Canvas().Draw(0, 0, loaded);
  EXPECT_EQ(Px(target, 0, 0), ColorToRGB(clLime));
  EXPECT_EQ(Px(target, 1, 1), ColorToRGB(clNavy));

  TMemoryStream bad;
  const char header[] = {0, 0, 1, 0, 1, 0, 9, 9};
  bad.WriteBuffer(header, sizeof header);
  bad.SetPosition(0);
  TIcon other;
  EXPECT_THROW(other.LoadFromStream(bad), EInvalidGraphic);
  EXPECT_TRUE(other.Empty());
}

TEST_F(PictureTest, JpegRoundTripAndDamagedStreamsRaise) {
  TBitmap b(32, 16);
  Fill(b, clRed, TRect(0, 0, 16, 16));
  Fill(b, clBlue, TRect(16, 0, 32, 16));
  TJPEGImage jpg;
  jpg.Assign(&b);
  jpg.CompressionQuality = 95;
  TMemoryStream s;
  jpg.SaveToStream(s);
  ASSERT_GT(s.Size(), 100);
  s.SetPosition(0);
  TPicture pic;
  pic.LoadFromStream(s);
  auto* loaded = dynamic_cast<TJPEGImage*>(pic.Graphic());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Width(), 32);
  TBitmap back;
  back.Assign(loaded);
  COLORREF left = Px(back, 4, 8), right = Px(back, 28, 8);
  EXPECT_GT(GetRValue(left), 200);
  EXPECT_LT(GetBValue(left), 60);
  EXPECT_GT(GetBValue(right), 200);

  // truncated, damaged after the header, empty and unknown: a clear error each time
  String data(size_t(s.Size()), '\0');
  s.SetPosition(0);
  s.ReadBuffer(data.data(), int64_t(data.size()));
  String damaged = data;
  for (size_t i = data.size() / 2; i < data.size() - 2; ++i) damaged[i] = char(0xFF);
  struct TCase {
    const char* what;
    String bytes;
  } cases[] = {
      {"truncated", data.substr(0, data.size() / 2)},
      {"damaged", damaged},
      {"header only", data.substr(0, 2)},
      {"empty", String()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream in;
    if (!c.bytes.empty()) in.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
    in.SetPosition(0);
    TJPEGImage j;
    try {
      j.LoadFromStream(in);
      ADD_FAILURE() << "no error";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Message().rfind("JPEG error: ", 0), 0u) << e.Message();
      EXPECT_GT(e.Message().size(), 12u);
    }
  }
}

// The codec is opened by name on the first JPEG read or write; a file that is
// not there or is not the codec gives a reason and no half-filled table.
TEST_F(JpegLibraryTest, LoadsTheCodecOrSaysWhyNot) {
  struct TCase {
    const char* file;
    const char* reasonHas;  // null: loads
  } cases[] = {
      {kJpegLibraryFile, nullptr},
      {"libqm-no-such-codec.so.62", "libqm-no-such-codec.so.62"},
      // in every process, but without the codec's functions
      {"libc.so.6", "libc.so.6 has no function jpeg_"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    TJpegLibraryLoad l = LoadJpegLibrary(c.file);
    int found = 0, all = 0;
#define QM_JPEG_COUNT(name) ++all, found += l.Functions.name != nullptr;
    QM_JPEG_FUNCTIONS(QM_JPEG_COUNT)
#undef QM_JPEG_COUNT
    if (!c.reasonHas) {
      EXPECT_EQ(l.Error, "");
      EXPECT_EQ(found, all);
    } else {
      EXPECT_NE(l.Error.find(c.reasonHas), String::npos) << l.Error;
      EXPECT_EQ(found, 0) << "a failed load leaves no pointer into the library";
    }
  }
  // a failed attempt elsewhere leaves the program's own codec working
  TBitmap b(8, 8);
  TJPEGImage jpg;
  jpg.Assign(&b);
  TMemoryStream s;
  jpg.SaveToStream(s);
  s.SetPosition(0);
  TJPEGImage back;
  back.LoadFromStream(s);
  EXPECT_EQ(back.Width(), 8);
}

TEST_F(PictureTest, PictureChoosesTheGraphicByExtension) {
  String dir = ProcessTempDir();
  TBitmap b(3, 3);
  Fill(b, clGreen, TRect(0, 0, 3, 3));
  b.SaveToFile(dir + "pic.bmp");
  TPicture pic;
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.LoadFromFile(dir + "pic.bmp");
  EXPECT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
  EXPECT_EQ(pic.Width(), 3);
  EXPECT_GE(changes, 1);
  try {
    pic.LoadFromFile(dir + "pic.xyz");
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
  }
  EXPECT_EQ(pic.Width(), 3) << "the old graphic stays";
  // asking for an icon replaces the bitmap
  pic.Icon();
  EXPECT_NE(dynamic_cast<TIcon*>(pic.Graphic()), nullptr);
  std::remove((dir + "pic.bmp").c_str());
}

TEST_F(PictureTest, ImageListDrawsMaskedAndDisabled) {
  TImageList list(4, 4);
  TBitmap strip(8, 4);
  Fill(strip, clFuchsia, TRect(0, 0, 8, 4));
  Fill(strip, clNavy, TRect(1, 1, 3, 3));
  Fill(strip, clWhite, TRect(4, 0, 5, 1));  // a white pixel in the second image
  Fill(strip, clRed, TRect(6, 2, 7, 3));
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 2) << "a strip of two images";

  TBitmap target(6, 6);
  Fill(target, clLime, TRect(0, 0, 6, 6));
  list.Draw(target.Canvas(), 1, 1, 0);
  EXPECT_EQ(Px(target, 1, 1), ColorToRGB(clLime)) << "masked out";
  EXPECT_EQ(Px(target, 2, 2), ColorToRGB(clNavy));

  // disabled: shadow in place, highlight one pixel right and down, white left out
  Fill(target, clLime, TRect(0, 0, 6, 6));
  list.Draw(target.Canvas(), 0, 0, 0, false);
  EXPECT_EQ(Px(target, 1, 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Px(target, 2, 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Px(target, 3, 3), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Px(target, 3, 1), ColorToRGB(clLime));
  Fill(target, clLime, TRect(0, 0, 6, 6));
  list.Draw(target.Canvas(), 0, 0, 1, false);
  EXPECT_EQ(Px(target, 0, 0), ColorToRGB(clLime)) << "a white pixel has no shadow";
  EXPECT_EQ(Px(target, 2, 2), GetSysColor(COLOR_BTNSHADOW));

  // the background colour fills first; an unmasked list draws every pixel
  list.BkColor = clYellow;
  list.Draw(target.Canvas(), 0, 0, 0);
  EXPECT_EQ(Px(target, 0, 0), ColorToRGB(clYellow));
  list.BkColor = clNone;
  TBitmap mask;
  list.GetMask(0, &mask);
  EXPECT_EQ(Px(mask, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(Px(mask, 1, 1), RGB(0, 0, 0));
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(list.Delete(3), EInvalidOperation);
  target.SaveToFile(ProcessTempDir() + "imagelist.bmp");
}

TEST_F(PictureTest, ACanvasOnTheScreenMeasuresBeforeAnyWindowExists) {
  TCanvas c;
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  c.SetHandle(dc);
  c.Font().SetName("Tahoma");
  c.Font().SetHeight(-13);
  TSize s = c.TextExtent("Qq");
  EXPECT_GT(s.cx, 0);
  EXPECT_GE(s.cy, 13);
  c.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
}

TEST_F(PictureTest, TheScreensCanvasDrawsOnTheScreenAndGivesItsContextBack) {
  TCanvas* c = Screen()->Canvas();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Screen()->Canvas(), c) << "one canvas";
  EXPECT_FALSE(c->HandleAllocated()) << "the context is taken when first needed";
  c->Font().SetHeight(-13);
  EXPECT_GE(c->TextHeight("Qq"), 13);
  EXPECT_TRUE(c->HandleAllocated());

  TRect r(120, 110, 150, 130);
  auto screenPixel = [](int x, int y) {
    HDC dc = GetDC(nullptr);
    COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return p;
  };
  COLORREF before = screenPixel(r.Left, r.Top);
  c->DrawFocusRect(r);
  Screen()->FreeCanvasHandle();
  EXPECT_FALSE(c->HandleAllocated());
  EXPECT_NE(screenPixel(r.Left, r.Top), before) << "the drawing stays on the screen";
  // drawn again (a new context), the inverted rectangle is gone
  c->DrawFocusRect(r);
  Screen()->FreeCanvasHandle();
  EXPECT_EQ(screenPixel(r.Left, r.Top), before);
}

TEST_F(PictureTest, SystemAndProgramBitmapsLoadByNumberAndName) {
  TBitmap boxes;
  boxes.SetHandle(LoadBitmap(nullptr, OBM_CHECKBOXES));
  EXPECT_EQ(boxes.Width() / 4, 13);
  EXPECT_EQ(boxes.Height() / 3, 13);
  // the indicator glyphs go into one list with white transparent
  TImageList indicators(10, 11);
  for (const char* name : {"QC_ARROWBITMAP", "QC_EDITBITMAP", "QC_INSERTBITMAP", "QC_MULTIDOTBITMAP", "QC_MULTIARROWBITMAP"}) {
    TBitmap b;
    b.LoadFromResourceName(nullptr, name);
    EXPECT_EQ(b.TransparentColor(), clWhite) << name;
    EXPECT_GE(indicators.AddMasked(&b, clWhite), 0) << name;
  }
  EXPECT_EQ(indicators.Count(), 5);
  TBitmap target(10, 11);
  Fill(target, clLime, TRect(0, 0, 10, 11));
  indicators.Draw(target.Canvas(), 0, 0, 0);
  EXPECT_EQ(Px(target, 0, 0), ColorToRGB(clLime));
  EXPECT_EQ(Px(target, 4, 5), RGB(0, 0, 0)) << "the arrow";
  for (const char* name : {"QC_FULLSCROLLBITMAP", "QC_HORSCROLLBITMAP", "QC_VERSCROLLBITMAP"}) {
    HBITMAP h = LoadBitmap(nullptr, name);
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(GetBitmapSize(h), (TSize{28, 28}));
    DeleteObject(h);
  }
  TBitmap none;
  try {
    none.LoadFromResourceName(nullptr, "QC_NOSUCHBITMAP");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource QC_NOSUCHBITMAP not found");
  }
}
