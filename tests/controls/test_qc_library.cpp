// The library's one finalisation call: everything the units made on first use
// goes, nothing raises, a second call is harmless, and every unit works again
// afterwards with the same results.
#include <gtest/gtest.h>

#include "controls/qcEditUtils.h"
#include "controls/qcLibrary.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"

namespace {

// Radio glyphs, checks and a themed button: the painters' shared images, the
// brush cache and the theme cache are all made by this one picture.
std::vector<COLORREF> DrawSample() {
  TBitmap Bitmap(64, 24);
  TqcCanvas Canvas(&Bitmap.Canvas());
  Canvas.FillRect(TRect(0, 0, 64, 24), clWhite);
  const TqcLookAndFeelPainterClass Painters[] = {RootLookAndFeel()->Painter(),
                                                 qcPainter<TqcWinXPLookAndFeelPainter>(),
                                                 qcPainter<TqcUltraFlatLookAndFeelPainter>()};
  int X = 0;
  for (TqcLookAndFeelPainterClass P : Painters) {
    P->DrawRadioButton(Canvas, X, 2, qcbsNormal, true, false, clBtnFace);
    P->DrawCheckButton(Canvas, TRect(X, 12, X + 10, 22), qcbsHot, true);
    X += 20;
  }
  qcGetSolidBrushByColor(TColor(0x00336699));
  std::vector<COLORREF> Pixels;
  for (int Y = 0; Y < 24; ++Y)
    for (int Px = 0; Px < 64; ++Px) Pixels.push_back(GetPixel(Bitmap.Canvas().Handle(), Px, Y));
  return Pixels;
}

TEST(QcLibraryTest, FinalisingFreesEverythingOnceAndTheLibraryStartsAgainAlike) {
  ProcessPendingMessages();  // the display is up: fonts need it
  const std::vector<COLORREF> Before = DrawSample();
  ASSERT_NE(ExistingRootLookAndFeel(), nullptr);

  qcFinalizeControlLibrary();
  EXPECT_EQ(ExistingRootLookAndFeel(), nullptr);
  qcFinalizeControlLibrary();  // twice in a row: nothing left to free, nothing raised

  EXPECT_EQ(DrawSample(), Before);
  EXPECT_NE(ExistingRootLookAndFeel(), nullptr);
}

}  // namespace
