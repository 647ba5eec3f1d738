// Graphic classes by name and their file filters, the size limit of the
// picture readers, metafile headers, and the drawn blob and menu bitmaps.
#include "test_gui_support.h"

#include <cstring>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"

using namespace guitest;

namespace {

class GraphicClassTest : public GuiTest {};

void Put16(std::string& s, size_t at, int v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, int64_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A BMP header (24 bits, no compression) claiming w x h pixels over a few data bytes.
std::string BmpHeader(int w, int h) {
  std::string s(54 + 16, '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, 2, int64_t(s.size()));
  Put32(s, 10, 54);
  Put32(s, 14, 40);
  Put32(s, 18, w);
  Put32(s, 22, h);
  Put16(s, 26, 1);
  Put16(s, 28, 24);
  return s;
}

// The start of a baseline JPEG: SOI, then a frame header of w x h, then nothing.
std::string JpegHeader(int w, int h) {
  std::string s = "\xFF\xD8\xFF\xC0";
  s += std::string("\x00\x0B\x08", 3);
  s += char(h >> 8);
  s += char(h & 0xFF);
  s += char(w >> 8);
  s += char(w & 0xFF);
  s += std::string("\x01\x01\x11\x00", 4);
  return s;
}

// A placeable metafile: header over a bounding box in units per inch, then a
// plain header and the end record.
std::string PlaceableWmf(int right, int bottom, int inch) {
  std::string s(22 + 18 + 6, '\0');
  Put32(s, 0, 0x9AC6CDD7);
  Put16(s, 10, right);
  Put16(s, 12, bottom);
  Put16(s, 14, inch);
  Put16(s, 22, 1);
  Put16(s, 24, 9);
  Put16(s, 26, 0x0300);
  Put32(s, 28, int64_t((18 + 6) / 2));
  Put32(s, 40, 3);  // the end record: three words, function 0
  return s;
}

// An EMF header whose frame is w x h hundredths of a millimetre.
std::string EmfHeader(int frameW, int frameH) {
  std::string s(88, '\0');
  Put32(s, 0, 1);
  Put32(s, 4, 88);
  Put32(s, 16, 99);
  Put32(s, 20, 49);
  Put32(s, 32, frameW);
  Put32(s, 36, frameH);
  Put32(s, 40, 0x464D4520);
  Put32(s, 48, 88);
  return s;
}

std::unique_ptr<TGraphic> ReadAs(const char* cls, const std::string& bytes) {
  auto g = FindGraphicClass(cls)->Create();
  TStringStream s(bytes);
  g->LoadFromStream(s);
  return g;
}

}  // namespace

TEST_F(GraphicClassTest, ClassesAreKnownByNameInOrderAndGiveTheirFilters) {
  std::vector<String> names;
  for (auto* c : GraphicClasses()) names.push_back(c->ClassName);
  EXPECT_EQ(names, (std::vector<String>{"TBitmap", "TIcon", "TMetafile", "TJPEGImage"}));
  ASSERT_NE(FindGraphicClass("tjpegimage"), nullptr);
  EXPECT_EQ(FindGraphicClass("tjpegimage")->ClassName, "TJPEGImage");
  EXPECT_EQ(FindGraphicClass("TPng"), nullptr);
  EXPECT_EQ(FindGraphicClass("TIcon")->Create()->ClassName(), "TIcon");
  TMetafile m;
  EXPECT_EQ(GraphicClassOf(&m), FindGraphicClass("TMetafile"));

  EXPECT_EQ(GraphicFilter(FindGraphicClass("TBitmap")), "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicFilter(FindGraphicClass("TMetafile")),
            "All (*.emf;*.wmf)|*.emf;*.wmf|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  EXPECT_EQ(GraphicFilter(nullptr),
            "All (*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg)|*.bmp;*.ico;*.emf;*.wmf;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
            "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
            "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg");
  EXPECT_EQ(GraphicExtension(FindGraphicClass("TJPEGImage")), "jpg");
  EXPECT_EQ(GraphicClassOfExtension(".JPEG"), FindGraphicClass("TJPEGImage"));
  EXPECT_EQ(GraphicClassOfExtension("wmf"), FindGraphicClass("TMetafile"));
  EXPECT_EQ(GraphicClassOfExtension("png"), nullptr);
}

TEST_F(GraphicClassTest, ReadersRefuseImagesOverTheSizeLimitBeforeAllocating) {
  struct TCase {
    const char* cls;
    std::string bytes;
    bool refused;
  };
  // 16,384 a side is the limit, and 64,000,000 pixels: 8,000 x 8,000 is exactly that
  std::vector<TCase> cases = {
      {"TBitmap", BmpHeader(16385, 1), true},   {"TBitmap", BmpHeader(1, -16385), true},
      {"TBitmap", BmpHeader(8001, 8000), true}, {"TJPEGImage", JpegHeader(16385, 1), true},
      {"TJPEGImage", JpegHeader(9000, 9000), true}, {"TMetafile", EmfHeader(2540 * 200, 2540), true},
      {"TMetafile", PlaceableWmf(30000, 30000, 1), true},
  };
  for (auto& c : cases) {
    try {
      ReadAs(c.cls, c.bytes);
      ADD_FAILURE() << c.cls << " read an oversized image";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(String(e.Message()).find("too large"), String::npos) << c.cls << ": " << e.Message();
    }
  }
  // rows stored plainly must all be there: a few bytes make no 100 x 100 bitmap
  EXPECT_THROW(ReadAs("TBitmap", BmpHeader(100, 100)), EInvalidGraphic);
  EXPECT_NO_THROW(ReadAs("TBitmap", BmpHeader(2, 2)));
  // an icon directory counting more images than its bytes can hold is no icon
  std::string ico("\0\0\1\0\x60\xEA", 6);
  ico += std::string(40, '\0');
  EXPECT_THROW(ReadAs("TIcon", ico), EInvalidGraphic);
  EXPECT_NO_THROW(CheckGraphicSize(8000, 8000));
  EXPECT_NO_THROW(CheckGraphicSize(16384, 1));
  EXPECT_THROW(CheckGraphicSize(0, 5), EInvalidGraphic);
}

TEST_F(GraphicClassTest, MetafilesKeepTheirBytesAndTakeTheirSizeFromTheHeader) {
  // 2 x 1 inches at 1440 units per inch: 192 x 96 pixels
  std::string wmf = PlaceableWmf(2880, 1440, 1440);
  auto g = ReadAs("TMetafile", wmf);
  EXPECT_EQ(g->Width(), 192);
  EXPECT_EQ(g->Height(), 96);
  EXPECT_FALSE(static_cast<TMetafile*>(g.get())->Enhanced());
  TStringStream out("");
  g->SaveToStream(out);
  EXPECT_EQ(out.DataString(), wmf);

  // 50.8 mm x 25.4 mm: 192 x 96 pixels
  auto e = ReadAs("TMetafile", EmfHeader(5080, 2540));
  EXPECT_EQ(e->Width(), 192);
  EXPECT_EQ(e->Height(), 96);
  EXPECT_TRUE(static_cast<TMetafile*>(e.get())->Enhanced());

  // the picture tells a metafile by its first bytes
  TPicture p;
  TStringStream in(wmf);
  p.LoadFromStream(in);
  ASSERT_NE(p.Graphic(), nullptr);
  EXPECT_EQ(p.Graphic()->ClassName(), "TMetafile");
  TPicture copy;
  copy.Assign(&p);
  EXPECT_EQ(copy.Graphic()->ClassName(), "TMetafile");
  EXPECT_EQ(copy.Width(), 192);

  // truncated, bad units or no header: refused, the graphic unchanged
  for (const std::string& bad : {wmf.substr(0, 30), PlaceableWmf(2880, 1440, 0), std::string("GIF89a....")}) {
    TStringStream s(bad);
    EXPECT_THROW(g->LoadFromStream(s), EInvalidGraphic);
    EXPECT_EQ(g->Width(), 192);
  }
}

TEST_F(GraphicClassTest, BlobAndMenuBitmapsAreDrawnOnOlive) {
  struct TCase {
    const char* name;
    int w, h;
  };
  std::vector<TCase> cases;
  for (const char* n : {"QCBMBLOB_BLOB_NULL", "QCBMBLOB_BLOB", "QCBMBLOB_MEMO_NULL", "QCBMBLOB_MEMO",
                        "QCBMBLOB_PICT_NULL", "QCBMBLOB_PICT", "QCBMBLOB_OLE_NULL", "QCBMBLOB_OLE"})
    cases.push_back({n, 18, 16});
  for (const char* n : {"QCMENUIMAGE_CUT", "QCMENUIMAGE_COPY", "QCMENUIMAGE_PASTE", "QCMENUIMAGE_DELETE",
                        "QCMENUIMAGE_LOAD", "QCMENUIMAGE_SAVE"})
    cases.push_back({n, 16, 16});
  const COLORREF olive = RGB(128, 128, 0);
  std::vector<std::vector<COLORREF>> seen;
  for (auto& c : cases) {
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromResourceName(nullptr, c.name)) << c.name;
    EXPECT_EQ(b.Width(), c.w) << c.name;
    EXPECT_EQ(b.Height(), c.h) << c.name;
    EXPECT_EQ(ColorToRGB(b.TransparentColor()), olive) << c.name << ": the bottom-left pixel is the mask colour";
    std::vector<COLORREF> px;
    int ink = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        px.push_back(COLORREF(b.Canvas().Pixel(x, y)));
        ink += px.back() != olive;
      }
    EXPECT_GT(ink, 10) << c.name << " draws something";
    for (auto& other : seen) EXPECT_NE(px, other) << c.name << " looks like another image";
    seen.push_back(px);
    if (const char* dir = std::getenv("QM_GUI_PNG_DIR")) {
      TBitmap big(c.w * 4, c.h * 4);
      big.Canvas().StretchDraw(TRect(0, 0, c.w * 4, c.h * 4), &b);
      String file = String(dir) + "/" + c.name + ".bmp";
      big.SaveToFile(file);
    }
  }
  TBitmap unknown;
  EXPECT_THROW(unknown.LoadFromResourceName(nullptr, "QCBMBLOB_VIDEO"), EResNotFound);
}

TEST_F(GraphicClassTest, TheClipboardCarriesPicturesAsBitmaps) {
  TPicture p;
  p.Bitmap().SetSize(3, 2);
  p.Bitmap().Canvas().SetPixel(1, 1, clRed);
  Clipboard()->Assign(&p);
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  TPicture pasted;
  pasted.Assign(Clipboard());
  ASSERT_NE(dynamic_cast<TBitmap*>(pasted.Graphic()), nullptr);
  EXPECT_EQ(pasted.Width(), 3);
  EXPECT_EQ(COLORREF(pasted.Bitmap().Canvas().Pixel(1, 1)), ColorToRGB(clRed));
  // a bitmap takes the clipboard's picture too
  TBitmap b;
  b.Assign(Clipboard());
  EXPECT_EQ(b.Height(), 2);
  // a metafile is not drawn here, so it is not copied as a blank bitmap
  TMetafile m;
  EXPECT_THROW(Clipboard()->Assign(&m), EInvalidGraphicOperation);
  Clipboard()->Clear();
  TPicture none;
  EXPECT_THROW(none.Assign(Clipboard()), EInvalidGraphic);
  EXPECT_EQ(none.Graphic(), nullptr);
}
