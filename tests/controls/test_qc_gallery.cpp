// The gallery: every painted element in every state, one picture per look,
// drawn through the look and feel's painter on an offscreen bitmap. With
// QM_GALLERY_DIR set the pictures are written there as PNG files to be looked
// at; otherwise they are only drawn and checked for ink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "controls/qcGraphics.h"
#include "controls/qcLookAndFeelPainters.h"
#include "controls/qcLookAndFeels.h"
#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"

namespace {

// Pixel layout of a picture: a label column on the left, a strip of column names on top, then a
// grid of cells with a gap after each. With 6 columns and 20 rows the bitmap is 112 + 6 * 90 = 652
// wide and 24 + 20 * 36 = 744 high.
const int kGalleryLabelW = 112, kGalleryCellW = 84, kGalleryCellH = 30, kGalleryGap = 6, kGalleryTop = 24;

// The columns: the button states, then "focused" (normal state with focus).
struct TGalleryColumn {
  const char* name;
  TqcButtonState state;
  bool focused;
};
// The column index is what a row's draw receives, so this order matters to rows that use the index
// as a variant number or test it directly. "focused" shares qcbsNormal with "normal", so a row
// that ignores the focused flag draws the same picture in both.
const TGalleryColumn kGalleryColumns[] = {{"default", qcbsDefault, false}, {"normal", qcbsNormal, false},
                                          {"hot", qcbsHot, false},         {"pressed", qcbsPressed, false},
                                          {"disabled", qcbsDisabled, false}, {"focused", qcbsNormal, true}};
const int kGalleryColumnCount = int(std::size(kGalleryColumns));

using TGalleryDraw = std::function<void(TqcLookAndFeelPainterClass P, TqcCanvas& C, const TRect& R, int Column)>;

// How a row uses its columns: one state each, one picture in the first, or
// variants of an element without states (the draw answers nothing for unused ones).
enum TGalleryRowKind { grStates, grOnce, grVariants };

// One line of the gallery. The draw gets its cell as R and must keep its ink inside it, since the
// test clips to that cell.
struct TGalleryRow {
  const char* name;
  TGalleryDraw draw;
  // Rows that leave this out are treated as having a picture in every column, and each of those
  // cells is then checked for ink.
  TGalleryRowKind kind = grStates;
};

// A box of the given size centred in R.
TRect GalleryCentered(const TRect& R, int w, int h) {
  // In an 84 by 30 cell a 16 by 16 box lands at offset 34, 7. An odd remainder is cut by the
  // integer division, so a 13 wide box starts at 35.
  int x = R.Left + (R.Width() - w) / 2, y = R.Top + (R.Height() - h) / 2;
  return Bounds(x, y, w, h);
}

// Two boxes of the given size, centred in R and moved apart by Dx each way.
std::pair<TRect, TRect> GalleryPair(const TRect& R, int w, int h, int Dx) {
  // Both boxes start at the centre, so they overlap unless 2 * Dx is at least w. With w = 16 and
  // Dx = 10 they cover 24 to 40 and 44 to 60 of an 84 wide cell, 4 pixels apart.
  TRect a = GalleryCentered(R, w, h), b = a;
  OffsetRect(a, -Dx, 0);
  OffsetRect(b, Dx, 0);
  return {a, b};
}

// Adds the focus rectangle in columns flagged as focused and does nothing in the others. R is the
// bounds of the button, from which the painter derives the rectangle. Call it after drawing the
// button, or the button would be painted over it.
void GalleryFocus(TqcLookAndFeelPainterClass P, TqcCanvas& C, const TRect& R, int Column) {
  if (kGalleryColumns[Column].focused) C.DrawFocusRect(P->ButtonFocusRect(R));
}

// Both arrows of a vertical or horizontal scroll bar in the column's state.
TGalleryDraw GalleryScrollArrows(bool AHorizontal) {
  // AHorizontal is captured by value because the returned function outlives this call.
  return [AHorizontal](TqcLookAndFeelPainterClass P, TqcCanvas& C, const TRect& R, int col) {
    auto [a, b] = GalleryPair(R, 16, 16, 10);
    P->DrawScrollBarPart(C, AHorizontal, a, sbpLineUp, kGalleryColumns[col].state);
    P->DrawScrollBarPart(C, AHorizontal, b, sbpLineDown, kGalleryColumns[col].state);
  };
}

// Builds the table of elements. The test makes it once and runs the same functions for each look,
// so they keep no state and take sizes that depend on the look from the painter they are given.
// Each lambda copies st, which is gone once this function returns. A new row needs no change
// elsewhere, as the bitmap height follows from the number of rows.
std::vector<TGalleryRow> GalleryRows() {
  auto st = [](int col) { return kGalleryColumns[col].state; };
  std::vector<TGalleryRow> rows = {
      {"border",
       [](auto P, TqcCanvas& C, const TRect& R, int) {
         // The inside is filled up to the painter's own border width, so a BorderSize that
         // disagrees with DrawBorder shows as a gap or an overpainted edge.
         P->DrawBorder(C, R);
         TRect in = R;
         InflateRect(in, -P->BorderSize(), -P->BorderSize());
         C.FillRect(in, clWindow);
       },
       grOnce},
      {"button",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         P->DrawButton(C, R, "Caption", st(col));
         GalleryFocus(P, C, R, col);
       }},
      {"empty button + arrow",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TRect b = GalleryCentered(R, 20, 20);
         P->DrawEmptyButton(C, b, st(col));
         P->DrawButtonArrow(C, b, st(col), adDown);
         // The second arrow stands without a button: b covers 32 to 52 of the cell, and the shift
         // by 26 puts b2 at 58 to 78, still inside the 84 pixels.
         TRect b2 = b;
         OffsetRect(b2, 26, 0);
         P->DrawScrollBarArrow(C, b2, st(col), adRight);
         GalleryFocus(P, C, b, col);
       }},
      {"buttons in group",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         // Three buttons of 84 / 3 = 28 pixels share the cell. The middle one takes the column's
         // state while its neighbours stay normal, which shows how a state looks against the
         // adjoining edges.
         const int w = R.Width() / 3;
         for (int i = 0; i < 3; ++i)
           P->DrawButtonInGroup(C, TRect(R.Left + i * w, R.Top, R.Left + (i + 1) * w, R.Bottom),
                                i == 1 ? st(col) : qcbsNormal, 3, i, clWindow);
       }},
      {"check off / on",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         auto [a, b] = GalleryPair(R, 13, 13, 14);
         P->DrawCheckButton(C, a, st(col), false);
         P->DrawCheckButton(C, b, st(col), true);
         // One focus rectangle goes round both boxes, 2 pixels outside them.
         if (kGalleryColumns[col].focused) C.DrawFocusRect(TRect(a.Left - 2, a.Top - 2, b.Right + 2, b.Bottom + 2));
       }},
      {"radio off / on",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TRect a = GalleryCentered(R, 13, 13);
         bool focused = kGalleryColumns[col].focused;
         // The radio button is placed by its top left corner, not by a rectangle, and is told
         // about the focus through an argument, so no focus rectangle is drawn here.
         P->DrawRadioButton(C, a.Left - 14, a.Top, st(col), false, focused, clBtnFace);
         P->DrawRadioButton(C, a.Left + 14, a.Top, st(col), true, focused, clBtnFace);
       }},
      {"filter activate",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TSize s = P->FilterActivateButtonSize();
         auto [a, b] = GalleryPair(R, s.cx, s.cy, 12);
         P->DrawFilterActivateButton(C, a, st(col), false);
         P->DrawFilterActivateButton(C, b, st(col), true);
       }},
      {"filter close",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TSize s = P->FilterCloseButtonSize();
         P->DrawFilterCloseButton(C, GalleryCentered(R, s.cx, s.cy), st(col));
       }},
      {"filter drop-down",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         // The width comes from the painter, but the height is fixed at 18 to fit the 30 pixel
         // cell.
         auto [a, b] = GalleryPair(R, P->FilterDropDownButtonSize().cx, 18, 12);
         P->DrawFilterDropDownButton(C, a, st(col), false);
         P->DrawFilterDropDownButton(C, b, st(col), true);
       }},
      {"header + sort",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TRect h(R.Left, R.Top + 5, R.Right, R.Bottom - 5);
         P->DrawHeader(C, h, h, 0, qcAllBorders, st(col), taLeftJustify, vaCenter, false, true, "Header",
                       &C.GetFont(), clBtnText, clBtnFace);
         TSize m = P->SortingMarkSize();
         TRect mark = Bounds(h.Right - 6 - m.cx, h.Top + (h.Height() - m.cy) / 2, m.cx, m.cy);
         // The sort direction alternates with the column, so both marks appear in the row, though
         // each state is seen with just one of them.
         P->DrawSortingMark(C, mark, col % 2 == 0);
       }},
      {"header neighbours",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         const int w = R.Width() / 2;
         // The two headers meet at R.Left + w without a gap. The second is told that it has a
         // neighbour on its left and asks for the matching borders, so a doubled or missing line
         // at the seam becomes visible.
         TRect a(R.Left, R.Top + 5, R.Left + w, R.Bottom - 5), b(R.Left + w, R.Top + 5, R.Right, R.Bottom - 5);
         P->DrawHeader(C, a, a, 0, P->HeaderBorders(0), st(col), taCenter, vaCenter, false, true, "A",
                       &C.GetFont(), clBtnText, clBtnFace);
         P->DrawHeader(C, b, b, qcNeighborLeft, P->HeaderBorders(qcNeighborLeft), st(col), taCenter, vaCenter,
                       false, true, "B", &C.GetFont(), clBtnText, clBtnFace);
       }},
      {"footer cell",
       [](auto P, TqcCanvas& C, const TRect& R, int) {
         TRect f = R;
         P->DrawFooterBorder(C, f);
         TRect in = f;
         // After the border is drawn, its width is taken off and the inside filled. The cell is
         // then drawn one pixel further in, leaving a ring of face colour between the two borders.
         InflateRect(in, -P->FooterBorderSize(), -P->FooterBorderSize());
         C.FillRect(in, clBtnFace);
         InflateRect(in, -1, -1);
         P->DrawFooterCell(C, in, taRightJustify, vaCenter, false, "1,234", &C.GetFont(), clBtnText, clBtnFace);
       },
       grOnce},
      {"expand -/+ small",
       [](auto P, TqcCanvas& C, const TRect& R, int) {
         const int s = P->ExpandButtonSize(), ss = P->SmallExpandButtonSize();
         TRect a = GalleryCentered(R, s, s);
         OffsetRect(a, -24, 0);
         TRect b = a;
         OffsetRect(b, 16, 0);
         // d is copied before c is moved, so both offsets count from the centre: 12 and 26, which
         // puts the small buttons 14 pixels apart.
         TRect c = GalleryCentered(R, ss, ss), d = c;
         OffsetRect(c, 12, 0);
         OffsetRect(d, 26, 0);
         // each draws and then leaves its rectangle out of the clip
         P->DrawExpandButton(C, a, true);
         P->DrawExpandButton(C, b, false);
         P->DrawSmallExpandButton(C, c, true, clWindow);
         P->DrawSmallExpandButton(C, d, false, clWindow);
       },
       grOnce},
      {"indicators",
       [](auto P, TqcCanvas& C, const TRect& R, int col) {
         // The five kinds drawn are the enum values 1 to 5, for columns 0 to 4. Value 0 is skipped
         // and the last column stays empty.
         if (col >= 5) return;
         P->DrawIndicatorItem(C, GalleryCentered(R, 14, 20), TqcIndicatorKind(col + 1), clBtnFace);
       },
       grVariants},
      {"scroll arrows v", GalleryScrollArrows(false)},
      {"scroll arrows h", GalleryScrollArrows(true)},
      {"scroll h bar",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         TRect bar = GalleryCentered(R, R.Width(), 16);
         // The five parts tile the bar without gaps. In an 84 pixel cell they end at 16, 30, 54,
         // 68 and 84, so the two page areas are 14 pixels each around a 24 pixel thumb.
         P->DrawScrollBarPart(C, true, TRect(bar.Left, bar.Top, bar.Left + 16, bar.Bottom), sbpLineUp, st(col));
         P->DrawScrollBarPart(C, true, TRect(bar.Left + 16, bar.Top, bar.Left + 30, bar.Bottom), sbpPageUp,
                              st(col));
         P->DrawScrollBarPart(C, true, TRect(bar.Left + 30, bar.Top, bar.Left + 54, bar.Bottom), sbpThumbnail,
                              st(col));
         P->DrawScrollBarPart(C, true, TRect(bar.Left + 54, bar.Top, bar.Right - 16, bar.Bottom), sbpPageDown,
                              st(col));
         P->DrawScrollBarPart(C, true, TRect(bar.Right - 16, bar.Top, bar.Right, bar.Bottom), sbpLineDown,
                              st(col));
       }},
      {"scroll v thumb+page",
       [st](auto P, TqcCanvas& C, const TRect& R, int col) {
         auto [a, b] = GalleryPair(R, 16, R.Height(), 10);
         P->DrawScrollBarPart(C, false, a, sbpThumbnail, st(col));
         P->DrawScrollBarPart(C, false, b, sbpPageUp, st(col));
       }},
      {"arrows, mark",
       [](auto P, TqcCanvas& C, const TRect& R, int col) {
         TRect a = GalleryCentered(R, 9, 9);
         // Columns 0 to 3 are cast straight to the arrow directions, column 4 shows the drop-down
         // mark and column 5 stays empty.
         if (col < 4) {
           P->DrawArrow(C, a, TqcArrowDirection(col), clBtnText);
         } else if (col == 4) {
           P->DrawDropDownMark(C, a, clBtnText);
         }
       },
       grVariants},
      {"content",
       [](auto P, TqcCanvas& C, const TRect& R, int col) {
         // Column 0 uses the normal content colours and column 1 the selection colours. The text
         // is meant to be too long for the cell, to show how it is cut off.
         if (col > 1) return;
         P->DrawContent(C, R, R, col ? P->DefaultSelectionColor() : P->DefaultContentColor(),
                        col ? P->DefaultSelectionTextColor() : P->DefaultContentTextColor(), &C.GetFont(),
                        "Cell text that is long", taLeftJustify, vaCenter, false, true);
       },
       grVariants},
  };
  return rows;
}

struct TGalleryLook {
  const char* name;
  TqcLookAndFeelKind kind;
  bool native;
};
// "native" has the same kind as "standard" and differs by the native flag alone. The names become
// part of the file names.
const TGalleryLook kGalleryLooks[] = {{"standard", lfStandard, false},
                                      {"flat", lfFlat, false},
                                      {"ultraflat", lfUltraFlat, false},
                                      {"native", lfStandard, true}};

// Row 1, column 2 starts at 112 + 2 * 90 = 292 and 24 + 36 = 60. Drawing and the ink check both
// use this function, so they look at the same pixels.
TRect GalleryCell(int row, int col) {
  return Bounds(kGalleryLabelW + col * (kGalleryCellW + kGalleryGap),
                kGalleryTop + row * (kGalleryCellH + kGalleryGap), kGalleryCellW, kGalleryCellH);
}

// Whether any pixel of R differs from the background.
bool GalleryHasInk(TBitmap& bmp, const TRect& R, COLORREF background) {
  // The scan lines are read as 32 bit pixels without a bounds check, so R must lie inside the
  // bitmap. The comparison is exact: one pixel that is off by one step counts as ink, and an empty
  // R has none.
  for (int y = R.Top; y < R.Bottom; ++y) {
    auto* line = static_cast<const uint32_t*>(bmp.ScanLine(y));
    for (int x = R.Left; x < R.Right; ++x) {
      uint32_t p = line[x] & 0xFFFFFF;
      // A pixel holds red in the high byte of its 24 colour bits, while a COLORREF holds it in the
      // low one, hence the repacking. The top byte of the pixel is masked off first.
      COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      if (c != background) return true;
    }
  }
  return false;
}

// Puts the global drawing and theme settings into a known state before each test. The theme
// library is marked as present before the two initialising calls, and the theme is switched on
// after them.
class GalleryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProcessPendingMessages();  // brings the display (and its fonts) up
    SetAntialiasing(false);
    SetThemeLibraryAbsent(false);
    qcInitializeUxTheme();
    qcInitializeThemeManager();
    SetThemeActive(true);
  }
};

// For each look it takes the painter, draws the whole table onto a fresh bitmap, writes the
// pictures if asked to, and then checks the cells. Saving comes before the check, so a cell
// without ink can still be looked at in the file. The painters are collected on the way and
// compared at the end.
TEST_F(GalleryTest, EveryElementInEveryStateOfEveryLookLeavesInk) {
  const char* dir = std::getenv("QM_GALLERY_DIR");
  const std::vector<TGalleryRow> rows = GalleryRows();
  const int width = kGalleryLabelW + kGalleryColumnCount * (kGalleryCellW + kGalleryGap);
  const int height = kGalleryTop + int(rows.size()) * (kGalleryCellH + kGalleryGap);
  // clBtnFace is resolved to a plain RGB value here because GalleryHasInk compares it with colours
  // read from pixels.
  const COLORREF face = ColorToRGB(clBtnFace);
  std::vector<TqcLookAndFeelPainterClass> painters;
  for (const TGalleryLook& look : kGalleryLooks) {
    TqcLookAndFeel lf;
    lf.SetKind(look.kind);
    lf.SetNativeStyle(look.native);
    TqcLookAndFeelPainterClass painter = lf.Painter();
    // This stops the test instead of going on, since a painter of the wrong sort would make the
    // pictures and their names disagree.
    ASSERT_EQ(painter->IsNative(), look.native) << look.name;
    painters.push_back(painter);

    TBitmap bmp(width, height);
    TqcCanvas c(&bmp.Canvas());
    c.FillRect(TRect(0, 0, width, height), clBtnFace);
    c.GetFont().SetColor(clBtnText);
    c.GetBrush().SetStyle(bsClear);
    for (int col = 0; col < kGalleryColumnCount; ++col) {
      TRect r = GalleryCell(0, col);
      c.DrawText(kGalleryColumns[col].name, TRect(r.Left, 2, r.Right, kGalleryTop - 4),
                 qcAlignHCenter | qcAlignVCenter | qcSingleLine);
    }
    for (int row = 0; row < int(rows.size()); ++row) {
      TRect first = GalleryCell(row, 0);
      // Font colour and brush are set again for each row, because the painters work on the same
      // canvas and may have changed them.
      c.GetFont().SetColor(clBtnText);
      c.GetBrush().SetStyle(bsClear);
      c.DrawText(rows[row].name, TRect(4, first.Top, kGalleryLabelW - 4, first.Bottom),
                 qcAlignLeft | qcAlignVCenter | qcSingleLine);
      c.GetBrush().SetStyle(bsSolid);  // the painters expect a solid brush
      const int columns = rows[row].kind == grOnce ? 1 : kGalleryColumnCount;
      for (int col = 0; col < columns; ++col) {
        TRect r = GalleryCell(row, col);
        // The clip keeps an element from leaving ink in a neighbouring cell, where it could hide
        // that the neighbour drew nothing. Restoring it also brings back the areas that the expand
        // buttons exclude.
        c.SaveClipRegion();
        c.IntersectClipRect(r);
        rows[row].draw(painter, c, r, col);
        c.RestoreClipRegion();
        c.GetBrush().SetStyle(bsSolid);
      }
    }
    if (dir) {
      String file = String(dir) + "/gallery-" + look.name + ".png";
      EXPECT_TRUE(SaveBitmapImage(bmp.Handle(), file)) << file;
      // the top and bottom halves three times as large, to see single pixels
      for (int half = 0; half < 2; ++half) {
        // The height is 24 plus a multiple of 36 and so even, and the halves cover it fully: 372
        // lines each for 20 rows, enlarged to 1116.
        const int h0 = half * height / 2, h = height / 2, z = 3;
        TBitmap zoom(width * z, h * z);
        for (int y = 0; y < h * z; ++y) {
          auto* src = static_cast<const uint32_t*>(bmp.ScanLine(h0 + y / z));
          auto* dst = static_cast<uint32_t*>(zoom.ScanLine(y));
          for (int x = 0; x < width * z; ++x) dst[x] = src[x / z];
        }
        String zfile = String(dir) + "/gallery-" + look.name + "-x3-" + char('a' + half) + ".png";
        EXPECT_TRUE(SaveBitmapImage(zoom.Handle(), zfile)) << zfile;
      }
    }
    // Rows of variants are checked in their first column only, like those drawn once, because some
    // of their later cells are empty on purpose.
    for (int row = 0; row < int(rows.size()); ++row)
      for (int col = 0; col < (rows[row].kind == grStates ? kGalleryColumnCount : 1); ++col)
        EXPECT_TRUE(GalleryHasInk(bmp, GalleryCell(row, col), face))
            << look.name << ": " << rows[row].name << " " << kGalleryColumns[col].name;
  }
  // Four looks, four painters.
  for (size_t a = 0; a < painters.size(); ++a)
    for (size_t b = a + 1; b < painters.size(); ++b) EXPECT_NE(painters[a], painters[b]);
}

}  // namespace
