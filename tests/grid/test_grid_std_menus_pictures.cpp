// Pictures of the built-in header and footer menus open over a table view,
// in every look of the grid: items with their images, checked, disabled and
// hot ones. Written to QM_GRID_PNG_DIR when it is set.
#include <cstdlib>

#include "grid/qcGridStdPopupMenu.h"
#include "platform/gui/Graphics.h"
#include "test_grid_popup_menu_support.h"

namespace qcgridpopuptest {
namespace {

class QcGridStdMenusPictures : public QcGridPopupMenuTest {
protected:
  // The pixels of windows on the screen as one picture, and its place.
  static std::unique_ptr<TBitmap> Capture(const std::vector<HWND>& AWindows, TRect& AAll) {
    AAll = TRect();
    for (HWND w : AWindows) {
      TRect r;
      GetWindowRect(w, r);
      AAll = AAll.IsEmpty() ? r : TRect(std::min(AAll.Left, r.Left), std::min(AAll.Top, r.Top),
                                        std::max(AAll.Right, r.Right), std::max(AAll.Bottom, r.Bottom));
    }
    auto image = std::make_unique<TBitmap>(AAll.Width(), AAll.Height());
    for (HWND w : AWindows) {
      TRect r;
      GetWindowRect(w, r);
      HDC dc = GetWindowDC(w);
      BitBlt(image->Canvas().Handle(), r.Left - AAll.Left, r.Top - AAll.Top, r.Width(), r.Height(), dc, 0, 0, SRCCOPY);
      ReleaseDC(w, dc);
    }
    return image;
  }
  // A picture saved through a sheet form that shows it.
  static void Save(TBitmap* AImage, const TRect& AAll, const String& AFile) {
    TForm sheet(nullptr);
    sheet.SetBorderStyle(bsNone);
    sheet.SetBounds(AAll.Left, AAll.Top, AAll.Width(), AAll.Height());
    sheet.Show();
    ProcessPendingMessages();
    HDC dc = GetWindowDC(sheet.Handle());
    BitBlt(dc, 0, 0, AAll.Width(), AAll.Height(), AImage->Canvas().Handle(), 0, 0, SRCCOPY);
    ReleaseDC(sheet.Handle(), dc);
    SaveWindowImage(sheet.Handle(), AFile);
  }
};

TEST_F(QcGridStdMenusPictures, HeaderAndFooterMenusOverTheGridInEveryLook) {
  MakeFull(2, 3);
  view->OptionsView()->SetFooter(true);
  view->Columns(1)->Options()->SetSorting(false);  // its sort items are disabled
  MakeGridMenu();
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  const char* names[] = {"flat", "standard", "ultraflat", "native"};
  struct TMenuCase {
    const char* Name;
    int Code;
    std::vector<Word> Keys;  // the hot item
  };
  const TMenuCase menus[] = {{"header", 202, {VK_DOWN, VK_DOWN, VK_DOWN}}, {"footer", 206, {VK_DOWN, VK_DOWN}}};
  for (int look = 0; look < 4; ++look) {
    if (look == 3)
      grid->LookAndFeel()->SetNativeStyle(true);
    else
      grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
    Pump();
    for (const TMenuCase& m : menus) {
      SCOPED_TRACE(String(names[look]) + " " + m.Name);
      // the header of Action, or its footer cell
      TPoint p(-1, -1);
      for (int y = 1; y < view->Site()->ClientHeight() && p.X < 0; y += 2)
        for (int x = 1; x < view->Site()->ClientWidth(); x += 3) {
          auto* hit = Layout()->GetHitTestAt(TPoint(x, y));
          auto* header = dynamic_cast<TqcGridColumnHeaderHitTest*>(hit);
          auto* footer = dynamic_cast<TqcGridFooterCellHitTest*>(hit);
          if (hit->HitTestCode() == m.Code &&
              ((header && header->Column == view->Columns(1) && header->ColumnContainerKind == cckHeader) ||
               (footer && footer->Column == view->Columns(1)))) {
            p = TPoint(x, y);
            break;
          }
        }
      ASSERT_GE(p.X, 0);
      static std::vector<HWND> open;
      static bool imageDrawn;
      static std::unique_ptr<TBitmap> shot;
      static TRect shotRect;
      static HWND formWnd;
      open.clear();
      imageDrawn = false;
      shot.reset();
      formWnd = form->Handle();
      // grabbed once the menu is up and painted, then closed
      SetTimer(nullptr, 0, 10, [](HWND, UINT, uintptr_t id, DWORD) {
        KillTimer(nullptr, id);
        open = TPopupMenu::OpenMenuWindows();
        if (open.empty()) return;
        TRect r;
        GetWindowRect(open.front(), r);
        for (int y = 0; y < r.Height() && !imageDrawn; ++y) {
          for (int x = 0; x < 20; ++x) {  // the image column, left of the captions
            COLORREF c = GetWindowPixel(open.front(), x, y);
            if (c == RGB(0, 0, 128) || c == RGB(0, 0, 0)) {
              imageDrawn = true;
              break;
            }
          }
        }
        std::vector<HWND> windows = {formWnd};
        windows.insert(windows.end(), open.begin(), open.end());
        shot = Capture(windows, shotRect);
        TPopupMenu::CloseMenus();
      });
      shown.clear();
      RightClick(p, m.Keys);
      EXPECT_EQ(shown.size(), 1u);
      ASSERT_EQ(open.size(), 1u) << "the menu was open";
      EXPECT_TRUE(imageDrawn) << "the item images are drawn";
      if (dir && shot) Save(shot.get(), shotRect, String(dir) + "/grid_menu_" + m.Name + "_" + names[look] + ".png");
      shot.reset();
    }
  }
}

// The menu images, each at its own size and four times as large, enabled
// and disabled, on white: every image of the shared list is drawn.
TEST_F(QcGridStdMenusPictures, TheMenuImagesSheet) {
  TCustomImageList* images = qcGridPopupMenuImages();
  TqcGridPopupMenuOperations* operations = qcGridPopupMenuOperations();
  int withImage = 0;
  for (int i = 0; i < operations->Count(); ++i) {
    int index = operations->Items(i).ImageIndex;
    if (index < 0) continue;
    ++withImage;
    ASSERT_LT(index, images->Count()) << operations->Items(i).OperationClass->Name;
  }
  EXPECT_EQ(withImage, 16) << "HdrImg1..11 and FtrImg1..5";
  const int cell = 72;
  TBitmap sheet(cell * 16, cell + 20);
  sheet.Canvas().Brush().SetColor(clWhite);
  sheet.Canvas().FillRect(TRect(0, 0, sheet.Width(), sheet.Height()));
  int x = 0;
  for (int i = 0; i < operations->Count(); ++i) {
    int index = operations->Items(i).ImageIndex;
    if (index < 0) continue;
    images->StretchDraw(sheet.Canvas(), TRect(x + 4, 4, x + 68, 68), index);
    images->Draw(sheet.Canvas(), x + 4, cell, index);
    images->Draw(sheet.Canvas(), x + 28, cell, index, false);
    x += cell;
  }
  if (const char* dir = std::getenv("QM_GRID_PNG_DIR"))
    Save(&sheet, TRect(0, 0, sheet.Width(), sheet.Height()), String(dir) + "/grid_menu_images.png");
}

}  // namespace
}  // namespace qcgridpopuptest
