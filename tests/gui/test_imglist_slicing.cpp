// Image lists cut the bitmaps they are given into images of their own size:
// strips of several images, a remainder narrower than one image, a bitmap
// smaller than one image, and masks by key colour or by a mask bitmap smaller
// than the image.
#include "test_gui_support.h"

#include "platform/gui/ImgList.h"
#include "platform/gui/Pictures.h"

using namespace guitest;

namespace {

class ImageListSlicing : public GuiTest {};

COLORREF Px(TBitmap& b, int x, int y) { return COLORREF(b.Canvas().Pixel(x, y)); }

void Fill(TBitmap& b, TColor c, const TRect& r) {
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect(r);
}

// Whether a pixel of an image of the list is transparent (its mask is white there).
bool Clear(TCustomImageList& list, int index, int x, int y) {
  TBitmap mask;
  list.GetMask(index, &mask);
  return Px(mask, x, y) == RGB(255, 255, 255);
}

COLORREF Colour(TCustomImageList& list, int index, int x, int y) {
  TBitmap image;
  list.GetBitmap(index, &image);
  return Px(image, x, y);
}

TEST_F(ImageListSlicing, StripsRemaindersAndMasks) {
  // a strip of two whole images and two columns more, which make no image
  TImageList keyed(4, 4);
  TBitmap strip(10, 4);
  Fill(strip, clNavy, TRect(0, 0, 10, 4));
  Fill(strip, clFuchsia, TRect(4, 0, 5, 1));  // the key colour in the second image
  Fill(strip, clRed, TRect(5, 1, 6, 2));
  EXPECT_EQ(keyed.AddMasked(&strip, clFuchsia), 0);
  ASSERT_EQ(keyed.Count(), 2);
  EXPECT_FALSE(Clear(keyed, 0, 0, 0));
  EXPECT_TRUE(Clear(keyed, 1, 0, 0)) << "the key colour is left clear";
  EXPECT_FALSE(Clear(keyed, 1, 1, 1));
  EXPECT_EQ(Colour(keyed, 1, 1, 1), ColorToRGB(clRed)) << "each image from its own columns";
  EXPECT_EQ(Colour(keyed, 0, 3, 3), ColorToRGB(clNavy));

  // no mask colour: every pixel drawn
  TImageList unmasked(4, 4);
  EXPECT_EQ(unmasked.AddMasked(&strip, clNone), 0);
  ASSERT_EQ(unmasked.Count(), 2);
  EXPECT_FALSE(Clear(unmasked, 1, 0, 0));
  EXPECT_EQ(Colour(unmasked, 1, 0, 0), ColorToRGB(clFuchsia));

  // a bitmap smaller than an image: one image, clear beyond the bitmap
  TImageList small(4, 4);
  TBitmap two(2, 3);
  Fill(two, clNavy, TRect(0, 0, 2, 3));
  EXPECT_EQ(small.AddMasked(&two, clFuchsia), 0);
  ASSERT_EQ(small.Count(), 1);
  EXPECT_FALSE(Clear(small, 0, 1, 2));
  EXPECT_EQ(Colour(small, 0, 1, 2), ColorToRGB(clNavy));
  EXPECT_TRUE(Clear(small, 0, 2, 0)) << "right of the bitmap";
  EXPECT_TRUE(Clear(small, 0, 0, 3)) << "below the bitmap";

  // a mask bitmap smaller than the strip: white in it is clear, pixels beyond it drawn
  TImageList masked(4, 4);
  TBitmap image(8, 4), mask(6, 2);
  Fill(image, clNavy, TRect(0, 0, 8, 4));
  Fill(mask, clBlack, TRect(0, 0, 6, 2));
  Fill(mask, clWhite, TRect(5, 1, 6, 2));  // (1, 1) of the second image
  EXPECT_EQ(masked.Add(&image, &mask), 0);
  ASSERT_EQ(masked.Count(), 2);
  EXPECT_TRUE(Clear(masked, 1, 1, 1));
  EXPECT_FALSE(Clear(masked, 1, 0, 1));
  EXPECT_FALSE(Clear(masked, 1, 3, 0)) << "right of the mask";
  EXPECT_FALSE(Clear(masked, 0, 1, 3)) << "below the mask";
  EXPECT_EQ(Colour(masked, 1, 3, 3), ColorToRGB(clNavy));
}

}  // namespace
