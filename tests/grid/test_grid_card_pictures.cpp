// Pictures of card views in every look, in both layouts, with a caption
// row, a focused card with a focused row, a second selected card, enabled
// and disabled; the border, the caption row and the separators in their
// colours. Set QM_GRID_PNG_DIR to keep them.
#include "test_grid_card_fixture.h"

namespace qcgridcardtest {
namespace {

// Fills the fixture's form with many small grids, so that one test can compare looks, layouts and
// states side by side. The tests delete the fixture's own grid first and then work through the
// TShown pairs.
class GridCardPictures : public GridCard {
public:
  struct TShown {
    TqcGrid* Grid;
    TqcGridCardView* View;
  };
  TShown MakeGrid(int X, int Y, int ALook, TqcGridCardViewLayoutDirection ADirection) {
    auto* g = new TqcGrid(form);
    g->SetParent(form);
    g->SetBounds(X, Y, 330, 215);
    // Looks 0 to 2 are cast straight to a look-and-feel kind; 3 stands for the native style.
    if (ALook < 3)
      g->LookAndFeel()->SetKind(TqcLookAndFeelKind(ALook));
    else
      g->LookAndFeel()->SetNativeStyle(true);
    auto* v = qcCreateGridView<TqcGridCardView>(g);
    // The AddRow calls below name no view, so the fixture's member has to point at the new one
    // first. After several grids it holds only the last, which is why callers keep the returned
    // pair.
    view = v;
    v->SetLayoutDirection(ADirection);
    v->OptionsView()->SetCardWidth(130);
    v->OptionsSelection()->SetCellSelect(true);
    v->OptionsSelection()->SetMultiSelect(true);
    for (const char* caption : {"Title", "Name", "City", "Code"}) AddRow(caption);
    v->Rows(0)->SetKind(rkCaption);
    TqcCustomDataController* dc = v->TqcCustomGridView::DataController();
    dc->SetRecordCount(12);
    for (int r = 0; r < 12; ++r) {
      dc->SetValue(r, 0, Variant("Site " + IntToStr(r + 1)));
      // Column 0 holds the title, so the fixture's values are shifted by one: column 1 takes
      // Value(r, 0).
      for (int c = 1; c < 4; ++c) dc->SetValue(r, c, Variant(Value(r, c - 1)));
    }
    g->RootLevel()->Add()->SetGridView(v);
    return {g, v};
  }
};

TEST_F(GridCardPictures, CardsInEveryLookAndBothLayouts) {
  delete grid;
  // Cleared so that nothing later reaches the deleted grid through the fixture.
  grid = nullptr;
  // Room for the whole table: the last column starts at 10 + 3 * 338 = 1024 and ends at 1354, the
  // last row starts at 685 and ends at 900.
  form->SetBounds(0, 0, 1360, 920);
  form->SetColor(clBtnFace);
  // Filled row by row, so index i is row * 4 + look: 0 to 7 stay enabled, 8 to 15 are disabled
  // further down.
  std::vector<TShown> shown;
  // rows: horizontal, vertical, horizontal disabled, vertical disabled; a column per look
  for (int row = 0; row < 4; ++row)
    for (int look = 0; look < 4; ++look)
      shown.push_back(MakeGrid(10 + look * 338, 10 + row * 225, look, row % 2 == 0 ? ldHorizontal : ldVertical));
  ShowForm();
  for (size_t i = 0; i < shown.size(); ++i) {
    TqcGridCardView* v = shown[i].View;
    auto* controller = static_cast<TqcGridCardViewController*>(v->Controller());
    controller->FocusRecord(2, false);
    v->TqcCustomGridView::DataController()->ChangeRowSelection(2, true);
    // Record 1 is selected without being focused, which lets the selection colour be read later
    // from a card that has no focused row.
    v->TqcCustomGridView::DataController()->ChangeRowSelection(1, true);
    controller->SetFocusedItem(v->Rows(2));
    if (i >= 8) shown[i].Grid->SetEnabled(false);
  }
  // the first grid holds the focus: its selection is the active one
  shown[0].Grid->SetFocus();
  shown[0].View->SetFocused(true);
  shown[0].View->Site()->SetFocus();
  Pump();
  for (TShown& s : shown) {
    // Focus, selection and the enabled state have changed since the form was shown, so each view
    // is calculated again and repainted before any pixel is read.
    s.View->ViewInfo()->Calculate(s.View->ViewInfo()->SiteBounds);
    s.View->Site()->Invalidate();
  }
  Pump();

  // the painter's colours where the parts are
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    TqcGridCardView* v = shown[i].View;
    TqcLookAndFeelPainterClass painter = shown[i].Grid->GetLookAndFeelPainter();
    // Records 1 and 2 are the selected ones, so this first card should show the plain colours.
    auto* card = dynamic_cast<TqcGridCardViewInfo*>(v->ViewInfo()->CardsViewInfo()->Items(0));
    ASSERT_NE(nullptr, card);
    // The fatal assertion comes before GetDC: leaving the test after it would skip ReleaseDC. The
    // checks in between do not leave the test.
    HDC dc = GetDC(v->Site()->Handle());
    EXPECT_EQ(ColorToRGB(painter->DefaultHeaderColor()), GetPixel(dc, card->Bounds.Left, card->Bounds.Top + 10))
        << "the border";
    TRect title = card->Rows(0)->DataViewInfo()->Bounds;
    // Read close to the right end, away from the text at the left.
    EXPECT_EQ(ColorToRGB(painter->DefaultHeaderColor()), GetPixel(dc, title.Right - 3, title.Top + 2)) << "the title";
    TRect value = card->Rows(3)->DataViewInfo()->Bounds;
    EXPECT_EQ(ColorToRGB(painter->DefaultContentColor()), GetPixel(dc, value.Right - 3, value.Bottom - 3))
        << "a value";
    const TRect& bar = v->ViewInfo()->SeparatorsViewInfo()->Bars(0);
    EXPECT_EQ(ColorToRGB(painter->DefaultGridLineColor()), GetPixel(dc, bar.Left, bar.Top))
        << "a separator";
    ReleaseDC(v->Site()->Handle(), dc);
  }
  // the focused grid shows its selection active, the others inactive
  ASSERT_TRUE(shown[0].View->IsControlFocused());
  // Both grids are enabled and hold the same selection; only the first has the focus. Record 1
  // must therefore be clHighlight in grid 0 and clBtnFace in grid 1.
  for (size_t i : {size_t(0), size_t(1)}) {
    TqcGridCardView* v = shown[i].View;
    TqcGridCardViewInfo* selected = v->ViewInfo()->CardsViewInfo()->FindCard(1);
    ASSERT_NE(nullptr, selected);
    TRect value = selected->Rows(1)->DataViewInfo()->Bounds;
    HDC dc = GetDC(v->Site()->Handle());
    EXPECT_EQ(ColorToRGB(i == 0 ? clHighlight : clBtnFace), GetPixel(dc, value.Right - 3, value.Top + 3)) << i;
    ReleaseDC(v->Site()->Handle(), dc);
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/card_views_looks.png");
}

// A bitmap of one colour, so the pixels it gives do not depend on where its
// tiles start.
void FillBitmap(TBitmap& ABitmap, TColor AColor) {
  ABitmap.SetSize(8, 8);
  ABitmap.Canvas().Brush().SetColor(AColor);
  ABitmap.Canvas().FillRect(TRect(0, 0, 8, 8));
}

TEST_F(GridCardPictures, BackgroundBitmapsShowBehindCaptionRowsAndRowCaptions) {
  // Three different colours, so a bitmap that turns up in the wrong place fails the check.
  const TColor title = TColor(0x2080E0), caption = TColor(0x30C060), content = TColor(0xC0C0F0);
  enum TPlace { pCaptionRow, pCaptionRowStyle, pRowCaption, pContentFallback, pNone };
  struct TCase {
    const char* Name;
    TPlace Place;
    TColor TitleColor;    // behind the caption row's title line
    TColor CaptionColor;  // behind a data row's caption
  };
  // clDefault means that no bitmap is expected there and the pixel must have the colour the view
  // uses without one.
  const TCase cases[] = {
      {"the view's caption-row bitmap", pCaptionRow, title, clDefault},
      {"the caption-row style's bitmap", pCaptionRowStyle, title, clDefault},
      {"the row-caption bitmap", pRowCaption, clDefault, caption},
      {"row captions fall back to the content bitmap", pContentFallback, clDefault, content},
      {"no bitmap", pNone, clDefault, clDefault},
  };
  delete grid;
  grid = nullptr;
  // Five rows of grids 135 apart: the last starts at 550 and ends at 675.
  form->SetBounds(0, 0, 1360, 700);
  form->SetColor(clBtnFace);
  TBitmap titleBitmap, captionBitmap, contentBitmap;
  FillBitmap(titleBitmap, title);
  FillBitmap(captionBitmap, caption);
  FillBitmap(contentBitmap, content);
  TqcStyle titleStyle(form);
  titleStyle.SetBitmap(&titleBitmap);
  // a case per row, a look per column; the last row disabled
  std::vector<TShown> shown;
  for (size_t c = 0; c < std::size(cases); ++c)
    for (int look = 0; look < 4; ++look) {
      TShown s = MakeGrid(10 + look * 338, 10 + int(c) * 135, look, c % 2 ? ldVertical : ldHorizontal);
      // MakeGrid gives a height of 215, which would overlap the next row here.
      s.Grid->SetHeight(125);
      TqcGridCardViewBackgroundBitmaps* bitmaps = s.View->BackgroundBitmaps();
      // One setting per grid. The content case leaves the row-caption bitmap unset, since the
      // fallback only shows then.
      switch (cases[c].Place) {
        case pCaptionRow: bitmaps->SetCaptionRow(&titleBitmap); break;
        case pCaptionRowStyle: s.View->Styles()->SetCaptionRow(&titleStyle); break;
        case pRowCaption: bitmaps->SetRowCaption(&captionBitmap); break;
        case pContentFallback: bitmaps->SetContent(&contentBitmap); break;
        case pNone: s.Grid->SetEnabled(false); break;
      }
      shown.push_back(s);
    }
  ShowForm();
  for (TShown& s : shown) {
    // Moves the focus to record 1, so the first card, whose pixels are read below, is not the
    // focused one.
    static_cast<TqcGridCardViewController*>(s.View->Controller())->FocusRecord(1, false);
    s.View->ViewInfo()->Calculate(s.View->ViewInfo()->SiteBounds);
    s.View->Site()->Invalidate();
  }
  Pump();

  for (size_t i = 0; i < shown.size(); ++i) {
    // Four looks were added per case, so i / 4 finds the case and i % 4 the look: grid 13 is case
    // 3, look 1.
    const TCase& c = cases[i / 4];
    SCOPED_TRACE(testing::Message() << c.Name << ", look " << i % 4);
    TqcGridCardView* v = shown[i].View;
    TqcLookAndFeelPainterClass painter = shown[i].Grid->GetLookAndFeelPainter();
    auto* card = dynamic_cast<TqcGridCardViewInfo*>(v->ViewInfo()->CardsViewInfo()->Items(0));
    ASSERT_NE(nullptr, card);
    HDC dc = GetDC(v->Site()->Handle());
    TRect line = card->Rows(0)->DataViewInfo()->Bounds;
    TColor titleColor = c.TitleColor == clDefault ? painter->DefaultHeaderColor() : c.TitleColor;
    EXPECT_EQ(ColorToRGB(titleColor), GetPixel(dc, line.Right - 2, line.Top + 1)) << "the title line";
    // the title's text is drawn over the bitmap
    int textPixels = 0;
    // Any pixel in the left part of the line that differs from the background counts as text. A
    // bitmap painted over the title would leave none.
    for (int x = line.Left + 2; x < line.Left + 30; ++x)
      for (int y = line.Top + 2; y < line.Bottom - 2; ++y)
        if (GetPixel(dc, x, y) != ColorToRGB(titleColor)) ++textPixels;
    EXPECT_GT(textPixels, 0) << "the title's text";
    TRect captionCell = card->Rows(1)->CaptionViewInfo()->Bounds;
    // Without a bitmap the expected colour comes from the cell's own calculated Params, so it also
    // holds for the disabled grids.
    TColor captionColor = c.CaptionColor == clDefault ? card->Rows(1)->CaptionViewInfo()->Params.Color : c.CaptionColor;
    EXPECT_EQ(ColorToRGB(captionColor), GetPixel(dc, captionCell.Right - 2, captionCell.Top + 1)) << "a row caption";
    ReleaseDC(v->Site()->Handle(), dc);
  }
  // Reached after failed EXPECT checks too, but not after a failed ASSERT, which leaves the test
  // earlier.
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR")) form->SaveToPng(String(dir) + "/card_views_bitmaps.png");
}

}  // namespace
}  // namespace qcgridcardtest
