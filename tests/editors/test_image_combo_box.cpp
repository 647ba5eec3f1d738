// The image combo box's properties without a window: items and their image
// indexes, finding items by value and by description, the operations offered,
// and cells laid out, measured and painted by the properties alone (the
// history window's action column: an image per value, no text). Sheets of
// cells go to QM_EDIT_PNG_DIR when set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "controls/qcVariants.h"
#include "editors/qcImageComboBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/Windows.h"
#include "test_edit_paint_looks.h"
#include "test_image_combo_box_support.h"

namespace {

// Squares with a transparent left column, so masks show.
std::unique_ptr<TImageList> MakeImages(int ASize, std::initializer_list<TColor> AColors) {
  // The transparent left column lets a painted cell be checked for its own background showing
  // through at ImageRect.Left.
  return MakeSquareImages(ASize, AColors, true);
}

// Adds the item first and then sets its fields, so the item's image index is whatever Add gave it.
// With images already set, the item at position 1 shows image 1 unless a test sets another index.
void AddItem(TqcCustomImageComboBoxProperties& AProperties, const String& ADescription, const Variant& AValue) {
  TqcImageComboBoxItem* AItem = AProperties.Items()->Add();
  AItem->SetDescription(ADescription);
  AItem->SetValue(AValue);
}

// googletest builds a new fixture for each test, so Properties starts at its defaults and Changes
// at zero every time.
class ImageComboProperties : public ::testing::Test {
protected:
  void SetUp() override {
    EditPaintSetUp();
    // Counts notifications. Tests that check Changes first save the current count and compare
    // differences, because their own setup calls may notify too.
    Properties.OnPropertiesChanged = [this](TObject*) { ++Changes; };
  }
  TqcImageComboBoxProperties Properties;
  // Running total of change notifications from Properties, not reset within a test.
  int Changes = 0;
};

// The image index is chosen when the item is added, so the list must be set before the first Add.
// Positions 0, 1 and 2 have an image in a list of three, while position 3 has none and gets -1.
TEST_F(ImageComboProperties, NewItemsTakeTheirIndexAsImageWhileImagesSuffice) {
  auto AImages = MakeImages(16, {clRed, clLime, clBlue});
  // Properties keeps a plain pointer to a list that this test owns. The local list is destroyed
  // before the fixture's Properties, which relies on the list clearing that reference as it goes.
  Properties.SetImages(AImages.get());
  for (int i = 0; i < 4; ++i) Properties.Items()->Add();
  EXPECT_EQ(Properties.Item(0)->ImageIndex(), 0);
  EXPECT_EQ(Properties.Item(2)->ImageIndex(), 2);
  EXPECT_EQ(Properties.Item(3)->ImageIndex(), -1) << "a fourth item with three images";
  EXPECT_TRUE(Properties.Item(3)->Value().IsNull());
  // Without an image list even position 0 has no image to take, so the first item also starts at
  // -1.
  TqcImageComboBoxProperties ANoImages;
  EXPECT_EQ(ANoImages.Items()->Add()->ImageIndex(), -1);
}

// A setter compares before it stores, and for values the type is part of the comparison. Code that
// reacts to changes therefore isn't woken by assigning what is already there.
TEST_F(ImageComboProperties, ItemSettersTellOnlyRealChanges) {
  TqcImageComboBoxItem* AItem = Properties.Items()->Add();
  AItem->SetValue(Variant(3));
  // Taken after the first SetValue, so that the step from the new item's Null to 3 isn't counted.
  const int ABefore = Changes;
  AItem->SetValue(Variant(3));
  // An empty description and image index -1 are what a new item without images already has, so
  // neither call may notify.
  AItem->SetDescription(String());
  AItem->SetImageIndex(-1);
  EXPECT_EQ(Changes, ABefore) << "equal values of the same type change nothing";
  AItem->SetValue(Variant(3.0));
  EXPECT_EQ(Changes, ABefore + 1) << "the same number as another type is a change";
  EXPECT_EQ(VarType(AItem->Value()), varDouble);
  // Two more real changes follow the change of type, one for the description and one for the
  // image, which makes three since ABefore.
  AItem->SetDescription("Connected");
  AItem->SetImageIndex(2);
  EXPECT_EQ(Changes, ABefore + 3);
}

// Both searches give an item's position, or -1 when nothing matches. The items hold 1, 2, 1, the
// text True and Null, so the table can tell the first match from a later one and a loose match
// from a missing one.
TEST_F(ImageComboProperties, FindingItemsByValueAndDescription) {
  AddItem(Properties, "Connected", Variant(1));
  AddItem(Properties, "Disconnected", Variant(2));
  AddItem(Properties, "Also one", Variant(1));
  // Stored as text on purpose: a Boolean True has to find this item at position 3, and must not
  // stop at position 0, whose value is the number 1.
  AddItem(Properties, "Yes", Variant(String("True")));
  AddItem(Properties, "Nothing", Variant::Null());
  struct TCase {
    const char* Name;
    Variant Value;
    int Item;
  } const ACases[] = {
      {"first of two equal values wins", Variant(1), 0},
      {"second value", Variant(2), 1},
      {"Boolean True matches the text True", Variant(true), 3},
      {"Null matches the Null item", Variant::Null(), 4},
      {"no item has it", Variant(7), -1},
      {"an array matches nothing", Variant::ArrayOf({Variant(1), Variant(2)}), -1},
  };
  for (const TCase& C : ACases) EXPECT_EQ(Properties.FindItemByValue(C.Value), C.Item) << C.Name;
  // The description search ignores case but needs the whole text: "disCONNECTED" finds position 1,
  // while the shorter "Disconnect" finds nothing.
  EXPECT_EQ(Properties.FindItemByDescription("disCONNECTED"), 1);
  EXPECT_EQ(Properties.FindItemByDescription("Disconnect"), -1);
  // Hiding descriptions switches off the search by description only. The items keep their values,
  // so GetItemValue(1) still gives 2 afterwards.
  Properties.SetShowDescriptions(false);
  EXPECT_EQ(Properties.FindItemByDescription("Disconnected"), -1) << "hidden descriptions are never typed";
  // Position -1 is what a failed search returns, so it can be passed straight on and gives Null.
  EXPECT_TRUE(Properties.GetItemValue(-1).IsNull());
  EXPECT_TRUE(qcVarIsExactMatch(Properties.GetItemValue(1), Variant(2)));
  TqcImageComboBoxProperties AEmpty;
  EXPECT_EQ(AEmpty.FindItemByValue(Variant(1)), -1);
}

// The display text comes from the item that has the value, and from the default description when
// no item has it. The operations are a bit set that depends on the current settings.
TEST_F(ImageComboProperties, DisplayTextAndOperations) {
  AddItem(Properties, "Connected", Variant(1));
  Properties.SetDefaultDescription("Unknown");
  String AText;
  Properties.GetDisplayText(Variant(1), AText);
  EXPECT_EQ(AText, "Connected");
  // AText still holds "Connected" here, so the check also shows that the old text is replaced when
  // no item matches.
  Properties.GetDisplayText(Variant(5), AText);
  EXPECT_EQ(AText, "Unknown");
  EXPECT_EQ(Properties.DropDownListStyle(), lsFixedList);
  // the drop-down button counts as a button; descriptions allow incremental search
  EXPECT_EQ(Properties.GetSupportedOperations(), 0xFCu);
  // Exactly one bit goes at each step: 0xFC less 0x20 is 0xDC once descriptions are hidden, and
  // 0xDC less 0x10 is 0xCC once the buttons are cleared.
  Properties.SetShowDescriptions(false);
  EXPECT_EQ(Properties.GetSupportedOperations(), 0xDCu);
  Properties.Buttons()->Clear();
  EXPECT_EQ(Properties.GetSupportedOperations(), 0xCCu);
}

// Properties refer to image lists without owning them. A change in a list has to reach each user
// of it, and the list's destruction has to clear their pointers, since the lists here die before
// the fixture's Properties.
TEST_F(ImageComboProperties, ImageListsAreFollowedAndForgotten) {
  auto AImages = MakeImages(16, {clRed});
  auto ALarge = MakeImages(32, {clRed});
  Properties.SetImages(AImages.get());
  Properties.SetLargeImages(ALarge.get());
  TqcImageComboBoxProperties AOther;
  AOther.SetImages(AImages.get());  // a second user of the same list
  int AOtherChanges = 0;
  // Attached after SetImages, so the count starts at zero and the added image is the only change
  // it is expected to hear.
  AOther.OnPropertiesChanged = [&](TObject*) { ++AOtherChanges; };
  // Read after both lists are set; adding one image must then raise the count by exactly one.
  const int ABefore = Changes;
  TBitmap AImage(16, 16);
  AImages->AddMasked(&AImage, clFuchsia);
  EXPECT_EQ(Changes, ABefore + 1);
  EXPECT_EQ(AOtherChanges, 1) << "each user of a list hears its change";
  // an assigned copy follows the same lists
  TqcImageComboBoxProperties ACopy;
  AddItem(Properties, "Connected", Variant(1));
  Properties.SetImageAlign(iaRight);
  Properties.SetMultiLineText(true);
  // Assign copies the items and settings but shares the image lists, so the copy points at the
  // same two lists and becomes a further user of each.
  ACopy.Assign(&Properties);
  EXPECT_EQ(ACopy.Images(), AImages.get());
  EXPECT_EQ(ACopy.LargeImages(), ALarge.get());
  EXPECT_EQ(ACopy.ImageAlign(), iaRight);
  EXPECT_TRUE(ACopy.MultiLineText());
  ASSERT_EQ(ACopy.Items()->Count(), 1);
  EXPECT_TRUE(qcVarIsExactMatch(ACopy.Item(0)->Value(), Variant(1)));
  // a list going away leaves no reference behind
  AImages.reset();
  EXPECT_EQ(Properties.Images(), nullptr);
  EXPECT_EQ(AOther.Images(), nullptr);
  EXPECT_EQ(ACopy.Images(), nullptr);
  ALarge.reset();
  EXPECT_EQ(Properties.LargeImages(), nullptr);
}

// ---------------------------------------------------------------- cells

class ImageComboCells : public ::testing::Test {
protected:
  void SetUp() override { EditPaintSetUp(); }
  // A cell as the grid makes it: view data in place, calculated, then given its
  // value through the text view's operation, as a grid cell knows the view data.
  void Calc(TqcCanvas& ACanvas, TqcImageComboBoxProperties& AProperties, TqcCustomEditStyle& AStyle,
            const TRect& ABounds, const Variant& AValue, bool AEnabled, TqcImageComboBoxViewInfo& AView) {
    // The view data belongs to this call and is freed at its end, while callers go on to read and
    // paint AView. The view must hold what it needs by then.
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
    auto* ATextData = dynamic_cast<TqcCustomTextEditViewData*>(AData.get());
    // A fatal check leaves only this function, not the calling test. It also needs a function
    // returning void, which is why the view is filled through a reference.
    ASSERT_NE(ATextData, nullptr);
    ATextData->Enabled = AEnabled;
    // The mouse position of -1, -1 lies outside the cells used here, so none is calculated as
    // being under the mouse. Rectangles are settled here, and the next call fills in the text and
    // image for the value.
    ATextData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, &AView, false);
    ATextData->EditValueToDrawValue(&ACanvas, AValue, &AView);
  }
  // Shared by the Calc calls of one test, so a colour or look set on it stays for the cells that
  // follow in that test.
  TqcEditStyle Style{nullptr, false};
};

// Expected rectangles are written out as numbers. An image at a side keeps 2 pixels to the
// content's edge and 4 to the text, as with image 2 to 18 and text from 22. Without descriptions
// it is centred: (100 - 16) / 2 gives 42. In a cell 31 by 21 the spare 15 and 5 pixels halve to 7
// and 2, giving 17 and 7 from a corner at 10, 5. A cell 10 high gives (10 - 16) / 2, so the image
// starts at -3.
TEST_F(ImageComboCells, ImageAndTextRectangles) {
  auto AImages = MakeImages(16, {clRed});
  TBitmap ABitmap(120, 30);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  struct TCase {
    const char* Name;
    bool Images, Descriptions, Button;
    TqcImageAlign Align;
    TRect Bounds, Image, Text;
  } const ACases[] = {
      // cells without buttons, as a read-only column shows them: the text area
      // is the cell less 1 pixel, then 2 and 1 more
      {"no images", false, true, false, iaLeft, {0, 0, 100, 20}, {0, 0, 100, 20}, {3, 2, 97, 18}},
      {"image left", true, true, false, iaLeft, {0, 0, 100, 20}, {2, 2, 18, 18}, {22, 2, 97, 18}},
      {"image right", true, true, false, iaRight, {0, 0, 100, 20}, {82, 2, 98, 18}, {3, 2, 78, 18}},
      {"no descriptions: centred", true, false, false, iaLeft, {0, 0, 100, 20}, {42, 2, 58, 18}, {3, 2, 97, 18}},
      {"odd room rounds toward zero", true, false, false, iaRight, {10, 5, 41, 26}, {17, 7, 33, 23}, {13, 7, 38, 24}},
      {"cell lower than the image", true, true, false, iaLeft, {0, 0, 60, 10}, {2, -3, 18, 13}, {22, 2, 57, 8}},
      // the drop-down button takes the right of the content
      {"with the button, image right", true, true, true, iaRight, {0, 0, 100, 20}, {66, 2, 82, 18}, {3, 2, 62, 18}},
      {"with the button, centred", true, false, true, iaLeft, {0, 0, 100, 20}, {34, 2, 50, 18}, {3, 2, 81, 18}},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    TqcImageComboBoxProperties AProperties;
    // The drop-down button is there by default and has to be removed for the plain cells. In the
    // cases that keep it, 16 pixels go to the button, so centring works on 84: (84 - 16) / 2 is
    // 34.
    if (!C.Button) AProperties.Buttons()->Clear();
    if (C.Images) AProperties.SetImages(AImages.get());
    AProperties.SetShowDescriptions(C.Descriptions);
    AProperties.SetImageAlign(C.Align);
    TqcImageComboBoxViewInfo AView;
    Calc(ACanvas, AProperties, Style, C.Bounds, Variant(1), true, AView);
    EXPECT_EQ(AView.ImageRect, C.Image);
    EXPECT_EQ(AView.TextRect, C.Text);
    // moving the cell moves its image with it
    AView.Offset(5, 7);
    TRect AMoved = C.Image;
    OffsetRect(AMoved, 5, 7);
    EXPECT_EQ(AView.ImageRect, AMoved);
  }
}

// The same properties serve each case and only the value and ShowDescriptions vary. An unmatched
// value and Null both fall back to the default image and description.
TEST_F(ImageComboCells, ContentByValue) {
  auto AImages = MakeImages(16, {clRed, clLime, clBlue});
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcImageComboBoxProperties AProperties;
  AProperties.SetImages(AImages.get());
  // The images are set before the items are added, so the items get images 0, 1 and 2 by position.
  // That is where the expected image 1 for value 2 comes from.
  AddItem(AProperties, "Connected", Variant(1));
  AddItem(AProperties, "Disconnected", Variant(2));
  AddItem(AProperties, "Twice", Variant(1));
  AProperties.SetDefaultDescription("Unknown");
  AProperties.SetDefaultImageIndex(2);
  struct TCase {
    const char* Name;
    Variant Value;
    bool Descriptions;
    int Image;
    const char* Text;
  } const ACases[] = {
      {"found", Variant(2), true, 1, "Disconnected"},
      {"the first of equal values", Variant(1), true, 0, "Connected"},
      {"no item: the defaults", Variant(9), true, 2, "Unknown"},
      {"Null: the defaults", Variant::Null(), true, 2, "Unknown"},
      {"descriptions off: image only", Variant(2), false, 1, ""},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Name);
    // Set anew for each case, since AProperties keeps the setting from the case before.
    AProperties.SetShowDescriptions(C.Descriptions);
    TqcImageComboBoxViewInfo AView;
    Calc(ACanvas, AProperties, Style, TRect(0, 0, 100, 20), C.Value, true, AView);
    EXPECT_EQ(AView.ImageIndex, C.Image);
    EXPECT_EQ(AView.Text, C.Text);
    EXPECT_EQ(AView.Images, AImages.get());
  }
  TqcImageComboBoxProperties AEmpty;
  AEmpty.SetDefaultDescription("none");
  TqcImageComboBoxViewInfo AView;
  Calc(ACanvas, AEmpty, Style, TRect(0, 0, 100, 20), Variant(1), true, AView);
  EXPECT_EQ(AView.ImageIndex, -1);
  EXPECT_EQ(AView.Text, "none") << "an empty list shows the defaults";
}

// Compares two properties that differ only in their images, so the font and borders cancel out.
// For 16-pixel images the width grows by 16 + 5 - 1, which is 20, and the height stays the same.
TEST_F(ImageComboCells, SizeGrowsByTheImage) {
  auto AImages = MakeImages(16, {clRed});
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcImageComboBoxProperties APlain, AWithImages;
  for (TqcImageComboBoxProperties* P : {&APlain, &AWithImages}) AddItem(*P, "Connected", Variant(1));
  AWithImages.SetImages(AImages.get());
  const TqcEditSizeProperties ALimits;
  const TSize APlainSize = APlain.GetEditSize(&ACanvas, &Style, true, Variant(1), ALimits);
  const TSize AImageSize = AWithImages.GetEditSize(&ACanvas, &Style, true, Variant(1), ALimits);
  // the text's width plus 1 without images, plus image width + 5 with them
  EXPECT_EQ(AImageSize.cx - APlainSize.cx, 16 + 5 - 1);
  EXPECT_EQ(AImageSize.cy, APlainSize.cy);
  // a value without an item measures the default description
  APlain.SetDefaultDescription("A much longer default description");
  // Value 7 has no item, so the longer default description sets the width. Measuring only the
  // items' texts would cut it off.
  EXPECT_GT(APlain.GetEditSize(&ACanvas, &Style, true, Variant(7), ALimits).cx, APlainSize.cx);
}

// Value 1 shows an image, while values 2 and 3 have indexes just past the end and below zero. Both
// must leave the image's place empty without moving the text.
TEST_F(ImageComboCells, PaintedImagesAndText) {
  auto AImages = MakeImages(16, {clRed, clLime});
  TqcImageComboBoxProperties AProperties;
  AProperties.SetImages(AImages.get());
  AddItem(AProperties, "Connected", Variant(1));
  // Replaces the index taken from the position, so a lime pixel proves that the item's own image
  // index is used and not its position.
  AProperties.Item(0)->SetImageIndex(1);
  AddItem(AProperties, "Off the list", Variant(2));
  AProperties.Item(1)->SetImageIndex(2);  // the image count: no image
  AddItem(AProperties, "None", Variant(3));
  AProperties.Item(2)->SetImageIndex(-1);
  // Yellow is in neither image, so a yellow pixel can only be the cell's background.
  Style.SetColor(clYellow);
  for (int AValue : {1, 2, 3}) {
    SCOPED_TRACE(AValue);
    TBitmap ABitmap(100, 20);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    // Blue under the cell separates a background that was painted yellow from one that was never
    // painted.
    ACanvas.FillRect(TRect(0, 0, 100, 20), clBlue);
    TqcImageComboBoxViewInfo AView;
    Calc(ACanvas, AProperties, Style, TRect(0, 0, 100, 20), Variant(AValue), true, AView);
    AView.Paint(ACanvas);
    const TPoint AMiddle{(AView.ImageRect.Left + AView.ImageRect.Right) / 2, 10};
    const COLORREF AInImage = GetPixel(ABitmap.Canvas().Handle(), AMiddle.X, AMiddle.Y);
    // The leftmost column of each image is transparent, so for value 1 this pixel tests the mask
    // while the middle one tests the image itself.
    const COLORREF AMaskColumn = GetPixel(ABitmap.Canvas().Handle(), AView.ImageRect.Left, AMiddle.Y);
    if (AValue == 1) {
      EXPECT_EQ(AInImage, ColorToRGB(clLime));
      EXPECT_EQ(AMaskColumn, ColorToRGB(clYellow)) << "transparent pixels show the cell's colour";
    } else {
      EXPECT_EQ(AInImage, ColorToRGB(clYellow)) << "no image: the background";
    }
    // the text stays where it would be with an image
    EXPECT_EQ(AView.TextRect.Left, AView.ImageRect.Right + 4);
    // Counts pixels in the text area that differ from the background. The glyphs' exact shape
    // isn't checked, which keeps the test independent of the font.
    int AInk = 0;
    for (int X = AView.TextRect.Left; X < AView.TextRect.Right; ++X)
      for (int Y = 0; Y < 20; ++Y)
        if (GetPixel(ABitmap.Canvas().Handle(), X, Y) != ColorToRGB(clYellow)) ++AInk;
    EXPECT_GT(AInk, 0) << "the description is drawn";
  }
  // not visible on the canvas: nothing painted
  TBitmap ABitmap(100, 20);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  ACanvas.FillRect(TRect(0, 0, 100, 20), clBlue);
  TqcImageComboBoxViewInfo AView;
  // The cell starts at x 200 on a bitmap 100 wide, so it lies wholly outside. The pixel at 50, 10
  // must keep the blue it was filled with.
  Calc(ACanvas, AProperties, Style, TRect(200, 0, 300, 20), Variant(1), true, AView);
  AView.Paint(ACanvas);
  EXPECT_EQ(GetPixel(ABitmap.Canvas().Handle(), 50, 10), ColorToRGB(clBlue));
}

// Writes pictures to look at; the only thing it checks is that each file is saved. Without the
// directory it is skipped.
TEST_F(ImageComboCells, SheetOfHistoryCellsInEveryLook) {
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (!ADir) GTEST_SKIP() << "QM_EDIT_PNG_DIR not set";
  auto AImages = MakeImages(16, {clGreen, clRed, clBlue, clOlive});
  const char* ADescriptions[] = {"Connected", "Disconnected", "Test report", "Blocked"};
  // rows: the history window's column (image only), then image and description
  // left and right; columns: each value enabled, then disabled
  const int W = 130, H = 20, Gap = 4;
  for (const TEditPaintLook& ALook : kEditPaintLooks) {
    // Eight columns of 130 and three rows of 20, with a gap of 4 around each, make 1076 by 76
    // pixels.
    TBitmap ABitmap(Gap + 8 * (W + Gap), Gap + 3 * (H + Gap));
    TqcCanvas ACanvas(&ABitmap.Canvas());
    ACanvas.FillRect(TRect(0, 0, ABitmap.Width(), ABitmap.Height()), clBtnFace);
    // Kind and native style are both set for each look, because Style keeps them from the look
    // before.
    Style.LookAndFeel()->SetKind(ALook.Kind);
    Style.LookAndFeel()->SetNativeStyle(ALook.Native);
    for (int Row = 0; Row < 3; ++Row) {
      TqcImageComboBoxProperties AProperties;
      AProperties.SetImages(AImages.get());
      for (int i = 0; i < 4; ++i) AddItem(AProperties, ADescriptions[i], Variant(i));
      AProperties.SetShowDescriptions(Row != 0);
      AProperties.SetImageAlign(Row == 2 ? iaRight : iaLeft);
      for (int Col = 0; Col < 8; ++Col) {
        TqcImageComboBoxViewInfo AView;
        // Columns 0 to 3 show values 0 to 3 enabled, and columns 4 to 7 repeat them disabled.
        // Column 5, for example, is value 1 disabled.
        Calc(ACanvas, AProperties, Style, Bounds(Gap + Col * (W + Gap), Gap + Row * (H + Gap), W, H),
             Variant(Col % 4), Col < 4, AView);
        AView.Paint(ACanvas);
      }
    }
    String AFile = String(ADir) + "/image-combo-cells-" + ALook.Name + ".png";
    EXPECT_TRUE(SaveBitmapImage(ABitmap.Handle(), AFile)) << AFile;
  }
}

}  // namespace
