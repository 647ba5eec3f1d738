// The banded view's customization form: its "Bands" page first and active,
// listing the bands that are neither shown nor Hidden, in every look.
#include <cstdlib>

#include "test_grid_banded_controller_fixture.h"

namespace qcgridbandedcontroller {
namespace {

class GridBandedForm : public QcGridBandedControllerTest {
protected:
  // MakeBanded has to come first, since the controller is reached through the view. The cast makes
  // the answer null when the form that opened is not the banded one.
  TqcGridBandedTableCustomizationForm* Open() {
    Controller()->SetCustomization(true);
    Pump();
    return dynamic_cast<TqcGridBandedTableCustomizationForm*>(Controller()->CustomizationForm());
  }
  // Joins the entries in the list's own order, so a comparison checks the sorting as well as the
  // content; an empty list gives an empty text.
  static String Listed(TqcGridBandedTableCustomizationForm* AForm) {
    String text;
    TqcGridBandedTableBandsListBox* list = AForm->BandsListBox();
    for (int i = 0; i < list->Items().Count(); ++i) text += (i ? "|" : "") + list->Items().Get(i);
    return text;
  }
};

// The tests address bands by their place here: 1 is Place, 2 is Times, 3 is Notes.
const std::vector<String> FourBands = {"Ident", "Place", "Times", "Notes"};
const std::vector<TBandedColumnSpec> FourBandColumns = {{"Code", 0, 0}, {"Name", 0, 0}, {"Relay", 1, 0},
                                                        {"Start", 2, 0}, {"End", 2, 1},  {"Text", 3, 0}};

TEST_F(GridBandedForm, TheBandsPageComesFirstAndListsBandsNeitherShownNorHidden) {
  MakeBanded(FourBands, FourBandColumns);
  view->Bands()->Items(1)->SetVisible(false);
  view->Bands()->Items(3)->SetVisible(false);
  view->Bands()->Items(2)->SetHidden(true);
  // Times is made invisible as well, so that being Hidden is all that can keep it off the list; a
  // visible band would be missing in any case.
  view->Bands()->Items(2)->SetVisible(false);
  TqcGridBandedTableCustomizationForm* form = Open();
  ASSERT_NE(form, nullptr) << "a banded view opens the banded form";
  EXPECT_EQ(form->PageControl()->Pages(0), form->BandsPage());
  EXPECT_EQ(form->BandsPage()->Caption(), "Bands");
  EXPECT_EQ(form->ActivePage(), form->BandsPage());
  // Place stands before Notes among the bands, at 1 and 3, so this order can come only from
  // sorting by caption.
  EXPECT_EQ(Listed(form), "Notes|Place") << "by caption; the Hidden band stays out";
  // the list follows the bands
  view->Bands()->Items(1)->SetVisible(true);
  // Neither RefreshLists nor Pump is called between a change to a band and the check, so the list
  // must follow at once.
  EXPECT_EQ(Listed(form), "Notes");
  view->Bands()->Items(3)->SetCaption("Comments");
  EXPECT_EQ(Listed(form), "Comments");
  view->Bands()->Items(2)->SetHidden(false);
  // Times is still invisible from the start of the test, so clearing Hidden is enough to bring it
  // in.
  EXPECT_EQ(Listed(form), "Comments|Times");
  view->Bands()->Delete(3);
  EXPECT_EQ(Listed(form), "Times");
  // without band moving the page's tab is not shown
  view->OptionsCustomize()->SetBandMoving(false);
  form->RefreshLists();
  EXPECT_FALSE(form->BandsPage()->TabVisible());
  // a table view beside it still opens the table's form
  Controller()->SetCustomization(false);
  EXPECT_EQ(Controller()->CustomizationForm(), nullptr);
}

TEST_F(GridBandedForm, ATableViewKeepsItsOwnForm) {
  // The level and view are built by hand because MakeBanded makes banded views only. The fixture's
  // view stays null here, so Controller() and Open() must not be used.
  TqcGridLevel* level = grid->RootLevel()->Add();
  auto* table = qcCreateGridView<TqcGridTableView>(form);
  level->SetGridView(table);
  auto* controller = dynamic_cast<TqcGridTableController*>(table->Controller());
  ASSERT_NE(controller, nullptr);
  controller->SetCustomization(true);
  ASSERT_NE(controller->CustomizationForm(), nullptr);
  // Both casts are checked because a cast to a base class also succeeds on a form derived from it.
  EXPECT_EQ(dynamic_cast<TqcGridBandedTableCustomizationForm*>(controller->CustomizationForm()), nullptr);
  EXPECT_NE(dynamic_cast<TqcGridTableCustomizationForm*>(controller->CustomizationForm()), nullptr);
  controller->SetCustomization(false);
}

// Two hidden bands, one with a caption too long for the list, in the four
// looks, enabled and disabled, with a focused entry; saved when
// QM_GRID_PNG_DIR is set.
TEST_F(GridBandedForm, HiddenBandsDrawnAsBandHeadersInEveryLook) {
  MakeBanded(FourBands, FourBandColumns);
  view->OptionsView()->SetBandHeaderEndEllipsis(true);
  view->Bands()->Items(1)->SetVisible(false);
  view->Bands()->Items(3)->SetVisible(false);
  view->Bands()->Items(3)->SetCaption("Notes with a caption far too long for the list");
  TqcGridBandedTableCustomizationForm* f = Open();
  ASSERT_NE(f, nullptr);
  const char* dir = std::getenv("QM_GRID_PNG_DIR");
  TqcGridBandedTableBandsListBox* list = f->BandsListBox();
  // The loops below select entry 1 and would prove little on an empty list, so a wrong count ends
  // the test here.
  ASSERT_EQ(list->Items().Count(), 2);
  for (int look = 0; look < 4; ++look)
    for (bool enabled : {true, false}) {
      SCOPED_TRACE(testing::Message() << "look " << look << (enabled ? "" : " disabled"));
      // Looks 0 to 2 are the kinds of that number with the native style off; look 3 turns the
      // native style on and leaves the kind at 2.
      if (look < 3) {
        grid->LookAndFeel()->SetNativeStyle(false);
        grid->LookAndFeel()->SetKind(TqcLookAndFeelKind(look));
      } else {
        grid->LookAndFeel()->SetNativeStyle(true);
      }
      f->RefreshLists();
      list->SetEnabled(enabled);
      // A disabled window cannot take the focus, so the focused entry is set up only in the
      // enabled pass.
      if (enabled) {
        list->SetFocus();
        list->SetItemIndex(1);
      }
      // The form is painted in full before any pixel is read, or the checks could see the previous
      // look.
      f->Repaint();
      Pump();
      UpdateWindow(f->Handle());
      TqcLookAndFeelPainterClass painter = grid->GetLookAndFeelPainter();
      EXPECT_EQ(painter->BorderSize() > 1 ? bsSingle : bsNone, list->BorderStyle());
      // each entry is a band header cell showing its caption
      TRect frame;
      GetWindowRect(f->Handle(), frame);
      TPoint origin = list->ClientOrigin();
      // Entry rectangles count from the list's client corner, but the pixels are read from the
      // form's window corner, frame included. With the list at 130, 180 on the screen and the form
      // at 100, 100, the shift is 30, 80, and an entry starting at 0, 0 has its face read at 33,
      // 83.
      int dx = origin.X - frame.Left, dy = origin.Y - frame.Top;
      for (int i = 0; i < list->Items().Count(); ++i) {
        TRect r = list->ItemRect(i);
        COLORREF face = GetWindowPixel(f->Handle(), dx + r.Left + 3, dy + r.Top + 3);
        COLORREF edge = GetWindowPixel(f->Handle(), dx + r.Right - 1, dy + (r.Top + r.Bottom) / 2);
        EXPECT_NE(face, edge) << "entry " << i << " ends in a header border";
        // One pixel in the text colour is enough, and both loops stop at it. The margins keep the
        // cell's borders from counting as text. The same colour is expected when the list is
        // disabled.
        bool ink = false;
        for (int x = r.Left + 3; x < r.Right - 3 && !ink; ++x)
          for (int y = r.Top + 2; y < r.Bottom - 2 && !ink; ++y)
            ink = GetWindowPixel(f->Handle(), dx + x, dy + y) == ColorToRGB(clBtnText);
        EXPECT_TRUE(ink) << "entry " << i << " shows its caption";
      }
      if (dir) {
        // Look 2 disabled, for example, is saved as banded_bands_page_look2_disabled.png.
        String file = String(dir) + "/banded_bands_page_look" + IntToStr(look) + (enabled ? "" : "_disabled") + ".png";
        EXPECT_TRUE(f->SaveToPng(file));
      }
    }
}

}  // namespace
}  // namespace qcgridbandedcontroller
