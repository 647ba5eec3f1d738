// Editor frames with buttons painted without a window in every look, border
// style, button style and state. QM_EDIT_PNG_DIR saves them to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/qcGraphics.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEdit.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"

namespace {

struct TEditPaintColumn {
  const char* Name;
  bool Enabled, Focused;
  int PointerButton;  // over this button (collection index), -1 outside
  TShiftState Shift;
};
const TEditPaintColumn kEditPaintColumns[] = {{"normal", true, false, -1, 0},
                                              {"hot", true, false, 1, 0},
                                              {"pressed", true, false, 1, ssLeft},
                                              {"focused", true, true, -1, 0},
                                              {"disabled", false, false, -1, 0}};

struct TEditPaintRow {
  TqcContainerBorderStyle Border;
  TqcEditButtonStyle Buttons;
  bool Inplace;
  bool Shadow;
  TqcEditButtonTransparency Transparency = ebtNone;
};
const TEditPaintRow kEditPaintRows[] = {
    {cbs3D, btsDefault, false, false},      {cbsSingle, btsDefault, false, false},
    {cbsFlat, btsDefault, false, false},    {cbsUltraFlat, btsDefault, false, false},
    {cbsNone, btsDefault, false, false},    {cbs3D, bts3D, false, true},
    {cbsSingle, btsSimple, false, false},   {cbs3D, btsDefault, true, false},
    {cbs3D, btsFlat, false, false},         {cbs3D, btsHotFlat, false, false},
    {cbs3D, btsUltraFlat, false, false},    {cbsSingle, btsDefault, false, false, ebtAlways},
    {cbsSingle, btsHotFlat, false, false, ebtInactive}, {cbsFlat, btsFlat, true, false, ebtAlways},
};

bool EditPaintHasInk(TBitmap& ABitmap, const TRect& R, COLORREF AColor) {
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X)
      if (GetPixel(ABitmap.Canvas().Handle(), X, Y) != AColor) return true;
  return false;
}

class EditViewInfoPaint : public ::testing::Test {
protected:
  void SetUp() override {
    EditPaintSetUp();
  }
};

TEST_F(EditViewInfoPaint, FramesAndButtonsInEveryLookAndState) {
  const int kCellW = 140, kCellH = 21, kGap = 6;
  const int AColumns = int(std::size(kEditPaintColumns)), ARows = int(std::size(kEditPaintRows));
  TqcCustomEditProperties AProperties;
  AProperties.Buttons()->Add()->SetKind(bkEllipsis);
  AProperties.Buttons()->Items(0)->SetLeftAlignment(true);
  AProperties.Buttons()->Add()->SetKind(bkDown);
  AProperties.Buttons()->Add()->SetKind(bkEllipsis);
  // A glyph button at the left: a small arrow-like mark on a fuchsia (transparent) ground.
  TqcEditButton* AGlyphButton = AProperties.Buttons()->Add();
  AGlyphButton->SetKind(bkGlyph);
  AGlyphButton->SetLeftAlignment(true);
  AGlyphButton->Glyph()->SetSize(7, 7);
  AGlyphButton->Glyph()->Canvas().Brush().SetColor(clFuchsia);
  AGlyphButton->Glyph()->Canvas().FillRect(TRect(0, 0, 7, 7));
  AGlyphButton->Glyph()->Canvas().Brush().SetColor(clNavy);
  AGlyphButton->Glyph()->Canvas().FillRect(TRect(1, 1, 6, 3));
  AGlyphButton->Glyph()->Canvas().FillRect(TRect(2, 3, 5, 5));
  AGlyphButton->Glyph()->Canvas().FillRect(TRect(3, 5, 4, 6));
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    SCOPED_TRACE(ALook.Name);
    TBitmap ABitmap(kGap + AColumns * (kCellW + kGap), kGap + ARows * (kCellH + kGap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    for (int Row = 0; Row < ARows; ++Row) {
      const TEditPaintRow& R = kEditPaintRows[Row];
      TqcEditStyle AStyle(nullptr, false);
      AStyle.LookAndFeel()->SetKind(ALook.Kind);
      AStyle.LookAndFeel()->SetNativeStyle(ALook.Native);
      AStyle.SetBorderStyle(R.Border);
      AStyle.SetButtonStyle(R.Buttons);
      AStyle.SetShadow(R.Shadow);
      AStyle.SetButtonTransparency(R.Transparency);
      AStyle.SetColor(R.Transparency == ebtNone ? TColor(clWindow) : TColor(clInfoBk));
      for (int Col = 0; Col < AColumns; ++Col) {
        const TEditPaintColumn& C = kEditPaintColumns[Col];
        SCOPED_TRACE(Row * 10 + Col);
        std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, R.Inplace));
        AData->Enabled = C.Enabled;
        AData->Focused = C.Focused;
        TqcCustomEditViewInfo AViewInfo;
        TRect ABounds = Bounds(kGap + Col * (kCellW + kGap), kGap + Row * (kCellH + kGap), kCellW, kCellH);
        // The pointer goes to the middle of the button asked for.
        TPoint P{-100, -100};
        AData->Calculate(&ACanvas, ABounds, P, mbLeft, 0, &AViewInfo, false);
        for (int i = 0; i < AViewInfo.ButtonCount(); ++i) {
          if (AViewInfo.Buttons(i)->Index != C.PointerButton) continue;
          const TRect& B = AViewInfo.Buttons(i)->Bounds;
          P = TPoint{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2};
        }
        AData->Calculate(&ACanvas, ABounds, P, mbLeft, C.Shift, &AViewInfo, C.Shift != 0);
        ASSERT_EQ(AViewInfo.ButtonCount(), 4);
        AViewInfo.Paint(ACanvas);
        // Every button shows its symbol over its face.
        for (int i = 0; i < AViewInfo.ButtonCount(); ++i) {
          TqcEditButtonViewInfo* AButton = AViewInfo.Buttons(i);
          TRect AInner = AButton->Bounds;
          // A glyph fills the button but for the frame; the symbols sit in the middle.
          const int AInset = AButton->Kind == bkGlyph ? 2 : 4;
          InflateRect(AInner, -AInset, -AInset);
          COLORREF AFace = GetPixel(ABitmap.Canvas().Handle(), AInner.Left, AInner.Top);
          EXPECT_TRUE(EditPaintHasInk(ABitmap, AInner, AFace)) << "button " << i;
        }
        if (C.PointerButton >= 0) {
          EXPECT_EQ(AViewInfo.Buttons(1)->State, C.Shift ? ebstPressed : ebstHot);
        }
      }
    }
    if (const char* ADir = std::getenv("QM_EDIT_PNG_DIR")) {
      String AFile = String(ADir) + "/edit-frames-" + ALook.Name + ".png";
      EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
    }
  }
}

}  // namespace
