// Radio glyphs (pixel classes, the shared list and its rebuilding after a
// colour change), the look-and-feel radio button, and the radio group: item
// lookup, layout, the windowed editor's index, clicks and arrow keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEditPaintUtils.h"
#include "editors/qcRadioGroup.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "tests/support/SysColorScope.h"

namespace {

// A map from text rows: '#' upper-left ring, '%' lower-right ring, '.' outside.
std::vector<uint8_t> RadioTestMap(const std::vector<const char*>& ARows) {
  // Rows are appended one after another, so pixel (X, Y) lies at Y * width + X. The width is not
  // kept: the rows must be equally long and the caller passes the same width to the classifier.
  std::vector<uint8_t> AMap;
  for (const char* ARow : ARows)
    for (const char* C = ARow; *C; ++C)
      AMap.push_back(*C == '#' ? rpcOuterUpperLeft : *C == '%' ? rpcOuterLowerRight : rpcOutside);
  return AMap;
}

// Holds an unshown, borderless form, which owns the groups and buttons the tests make and frees
// them in TearDown. Tests that need windows build their controls first and then call Show.
// Antialiasing is off so that a pixel read back can be compared with one exact colour.
class RadioGroupTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application();
    ProcessPendingMessages();
    SetAntialiasing(false);
    qcInitializeEdit();
    qcInitializeRadioGroup();
    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 460, 320);
    Form->SetBorderStyle(bsNone);
  }
  void TearDown() override {
    delete Form;
    ProcessPendingMessages();
  }
  // The items get captions but no values, so a group made here finds its items by caption:
  // choosing item 2 gives the edit value "Item 2". AInplace makes the group the way a cell editor
  // would have it.
  TqcRadioGroup* MakeGroup(int ACount, int AColumns = 1, bool AInplace = false) {
    auto* AGroup = new TqcRadioGroup(Form, AInplace);
    AGroup->SetParent(Form);
    AGroup->SetBounds(10, 10, 200, 120);
    AGroup->SetCaption("Group");
    AGroup->Properties()->SetColumns(AColumns);
    for (int I = 0; I < ACount; ++I) AGroup->Properties()->Items()->Add()->SetCaption("Item " + IntToStr(I));
    return AGroup;
  }
  // The messages are pumped after showing, so that the windows have been laid out and painted when
  // the test looks at them.
  void Show() {
    Form->Show();
    ProcessPendingMessages();
  }
  TForm* Form = nullptr;
};

}  // namespace

TEST(RadioGlyph, InteriorNeedsAClosedRingAndStaysInsideTheMap) {
  // a closed ring: the row walks fill the middle, the pixels next to the ring are inner ring
  std::vector<uint8_t> AClosed = RadioTestMap({
      ".###.",
      "#...%",
      "#...%",
      "#...%",
      ".%%%.",
  });
  // The map is 5 x 5, so the centre is entry 2 * 5 + 2 = 12. It is the one pixel that touches no
  // ring pixel and the only one expected to be interior.
  qcRadioClassifyInterior(AClosed, 5, 5);
  EXPECT_EQ(AClosed[2 * 5 + 2], rpcInterior);
  std::set<uint8_t> AInner;
  for (int Y = 1; Y <= 3; ++Y)
    for (int X = 1; X <= 3; ++X)
      if (!(X == 2 && Y == 2)) AInner.insert(AClosed[size_t(Y) * 5 + X]);
  EXPECT_EQ(AInner, (std::set<uint8_t>{rpcInnerUpperLeft, rpcInnerLowerRight}));
  EXPECT_EQ(AClosed[1 * 5 + 1], rpcInnerUpperLeft);
  EXPECT_EQ(AClosed[3 * 5 + 3], rpcInnerLowerRight);

  // a gap in the ring: that row reaches the edge and gets no interior
  std::vector<uint8_t> AOpen = RadioTestMap({
      ".###.",
      "#...%",
      "....%",
      "#...%",
      ".%%%.",
  });
  qcRadioClassifyInterior(AOpen, 5, 5);
  // The loop stops before column 4, because that pixel is still the ring's own right side.
  for (int X = 0; X < 4; ++X) EXPECT_EQ(AOpen[2 * 5 + X], rpcOutside) << X;
  EXPECT_NE(AOpen[1 * 5 + 2], rpcOutside) << "closed rows still fill";

  // no ring at all, and degenerate sizes: nothing, and no access outside
  std::vector<uint8_t> AEmpty(9, rpcOutside);
  qcRadioClassifyInterior(AEmpty, 3, 3);
  EXPECT_EQ(AEmpty, std::vector<uint8_t>(9, rpcOutside));
  std::vector<uint8_t> ATiny(1, rpcOutside);
  qcRadioClassifyInterior(ATiny, 1, 1);
  qcRadioClassifyInterior(ATiny, 0, 0);
  // A 4 x 4 glyph needs 16 entries and the map has one, so the size has to be checked against the
  // map before it is walked.
  qcRadioClassifyInterior(ATiny, 4, 4);  // the map is too small: left alone
  EXPECT_EQ(ATiny[0], rpcOutside);
}

TEST_F(RadioGroupTest, SystemGlyphHasEveryPixelClass) {
  const TqcRadioGlyphGeometry& G = qcRadioGlyphGeometry();
  EXPECT_EQ(G.GlyphSize, qcGetEditCheckSize());
  // The boxes are checked with ASSERT because the centre point below means nothing in an empty or
  // tiny circle.
  ASSERT_GT(G.CircleBox.Width(), 4);
  ASSERT_GT(G.CircleBox.Height(), 4);
  EXPECT_TRUE(G.DotBox.Width() > 0 && G.DotBox.Width() < G.CircleBox.Width());
  std::set<uint8_t> AClasses(G.ClassMap.begin(), G.ClassMap.end());
  // The classes are consecutive numbers from rpcOutside to rpcDot, so the loop reaches every class
  // between them. A class that is absent from the map would be a part of the glyph that is never
  // coloured.
  for (uint8_t C = rpcOutside; C <= rpcDot; ++C) EXPECT_TRUE(AClasses.count(C)) << "class " << int(C);
  TPoint ACentre{G.CircleBox.Left + G.CircleBox.Width() / 2, G.CircleBox.Top + G.CircleBox.Height() / 2};
  EXPECT_EQ(G.ClassAt(ACentre.X, ACentre.Y), rpcDot);
  // Points left of, above or right of the map have no entry; ClassAt has to answer outside for
  // them instead of indexing the map.
  EXPECT_EQ(G.ClassAt(-1, -1), rpcOutside);
  EXPECT_EQ(G.ClassAt(G.GlyphSize.cx + 5, 0), rpcOutside);
}

TEST(RadioGlyph, IndexesAndColours) {
  // The three results fit an index made of 24 for checked, 8 per look, 4 for emphasized and the
  // state from 0 to 3. The last glyph is then 24 + 16 + 4 + 3 = 47, so the list has 48 places.
  EXPECT_EQ(TqcRadioButtonImageList::GlyphIndex(false, lfFlat, false, rpsDisabled), 0);
  EXPECT_EQ(TqcRadioButtonImageList::GlyphIndex(true, lfUltraFlat, true, rpsHot), 47);
  EXPECT_EQ(TqcRadioButtonImageList::GlyphIndex(true, lfStandard, false, rpsPressed), 24 + 8 + 2);
  // One pixel class with the glyph's settings and the colour expected for it. The expected colours
  // are system colour constants, not RGB values, so the table holds under whatever colours the
  // system has.
  struct TCase {
    uint8_t Class;
    bool Checked;
    TqcLookAndFeelKind Kind;
    bool Emphasized;
    TqcRadioPaintState State;
    TColor Color;
  };
  // The dot of an unchecked glyph takes the window colour, which makes it vanish in the interior.
  // In the ultra-flat look hot and emphasized each turn the outer ring to the highlight colour,
  // and the inner ring takes the window colour, so only one ring is seen.
  const TCase ACases[] = {
      {rpcDot, true, lfStandard, false, rpsDisabled, clBtnShadow},
      {rpcDot, true, lfFlat, false, rpsNormal, clBtnText},
      {rpcDot, false, lfFlat, false, rpsNormal, clWindow},
      {rpcInterior, false, lfStandard, false, rpsPressed, clBtnFace},
      {rpcInterior, false, lfStandard, false, rpsDisabled, clBtnFace},
      {rpcOuterUpperLeft, false, lfStandard, false, rpsNormal, clBtnShadow},
      {rpcOuterLowerRight, false, lfFlat, false, rpsNormal, clBtnHighlight},
      {rpcInnerUpperLeft, false, lfStandard, false, rpsNormal, cl3DDkShadow},
      {rpcInnerUpperLeft, false, lfFlat, false, rpsNormal, cl3DLight},
      {rpcInnerLowerRight, false, lfStandard, false, rpsNormal, cl3DLight},
      {rpcOuterLowerRight, false, lfUltraFlat, false, rpsHot, clHighlight},
      {rpcOuterUpperLeft, false, lfUltraFlat, true, rpsNormal, clHighlight},
      {rpcOuterUpperLeft, false, lfUltraFlat, false, rpsNormal, clBtnShadow},
      {rpcInnerUpperLeft, false, lfUltraFlat, false, rpsNormal, clWindow},
  };
  for (const TCase& C : ACases)
    EXPECT_EQ(TqcRadioButtonImageList::ClassColor(C.Class, C.Checked, C.Kind, C.Emphasized, C.State), C.Color)
        << int(C.Class) << " " << C.Checked << " " << int(C.Kind) << " " << C.Emphasized << " " << int(C.State);
  // The ultra-flat interior uses computed colours here, so the expected values come from the same
  // functions. The standard look shows the face colour for the pressed state instead.
  EXPECT_EQ(TqcRadioButtonImageList::ClassColor(rpcInterior, false, lfUltraFlat, false, rpsPressed),
            qcGetPressedColor());
  EXPECT_EQ(TqcRadioButtonImageList::ClassColor(rpcInterior, false, lfUltraFlat, false, rpsHot), qcGetHotTrackColor());
}

TEST_F(RadioGroupTest, GlyphsAreBuiltOnceAndAgainAfterAColourChange) {
  TqcRadioButtonImageList* AList = qcRadioButtonImageList();
  const TqcRadioGlyphGeometry& G = qcRadioGlyphGeometry();
  TPoint ADot{G.CircleBox.Left + G.CircleBox.Width() / 2, G.CircleBox.Top + G.CircleBox.Height() / 2};
  // Each call draws into a new bitmap and reads the middle of the circle, so the colour comes from
  // this draw and not from an earlier one.
  auto DotColor = [&] {
    TBitmap AOut(G.GlyphSize.cx, G.GlyphSize.cy);
    AList->Draw(AOut.Canvas(), 0, 0, true, lfUltraFlat, false, rpsPressed);
    return GetPixel(AOut.Canvas().Handle(), ADot.X, ADot.Y);
  };
  // These arguments must stay the same as those in DotColor; otherwise IsBuilt would be asked
  // about a glyph that was never drawn.
  const int AIndex = TqcRadioButtonImageList::GlyphIndex(true, lfUltraFlat, false, rpsPressed);
  EXPECT_EQ(DotColor(), GetSysColor(COLOR_BTNTEXT));
  // The count is read only after the first draw and compared relatively, because the shared list
  // may already have built glyphs for other tests.
  const int ABuilds = AList->BuildCount();
  EXPECT_TRUE(AList->IsBuilt(AIndex));
  DotColor();
  EXPECT_EQ(AList->BuildCount(), ABuilds) << "reused";
  {
    TSysColorScope AColors;
    AColors.Set(COLOR_BTNTEXT, RGB(200, 0, 0));
    // The list hears of the new colour through messages, so they are pumped before it is asked.
    ProcessPendingMessages();
    // The change only drops the glyph. It is built again by the next draw, which is why the count
    // goes up by exactly one below.
    EXPECT_FALSE(AList->IsBuilt(AIndex));
    EXPECT_EQ(DotColor(), RGB(200, 0, 0));
    EXPECT_EQ(AList->BuildCount(), ABuilds + 1);
  }
  // AColors has gone out of scope, which changes the colours once more. This pump lets the list
  // drop the red glyph, so that the last draw does not reuse it.
  ProcessPendingMessages();
  EXPECT_EQ(DotColor(), GetSysColor(COLOR_BTNTEXT));
}

TEST_F(RadioGroupTest, RadioButtonsRepaintInNewColoursAndShowTheirState) {
  auto* AButton = new TqcRadioButton(Form);
  AButton->SetParent(Form);
  AButton->SetBounds(10, 10, 120, 20);
  AButton->SetCaption("Choice");
  AButton->LookAndFeel()->SetKind(lfStandard);
  AButton->SetChecked(true);
  // Checked and disabled in the standard look is the combination whose dot is drawn in
  // clBtnShadow, the colour changed further down.
  AButton->SetEnabled(false);
  Show();
  const TqcRadioGlyphGeometry& G = qcRadioGlyphGeometry();
  TRect AGlyph = AButton->GlyphRect();
  EXPECT_EQ(AGlyph.Left, 1);
  EXPECT_EQ(AGlyph.Width(), G.GlyphSize.cx);
  // The offsets lead from the glyph's corner to the middle of its circle, where the dot is. They
  // are added to the glyph's place in the button before the window pixel is read.
  int DX = G.CircleBox.Left + G.CircleBox.Width() / 2, DY = G.CircleBox.Top + G.CircleBox.Height() / 2;
  EXPECT_EQ(GetWindowPixel(AButton->Handle(), AGlyph.Left + DX, AGlyph.Top + DY), GetSysColor(COLOR_BTNSHADOW))
      << "a disabled checked button shows its dot in the shadow colour";
  EXPECT_EQ(AButton->ButtonState(), rbsDisabled);
  {
    TSysColorScope AColors;
    AColors.Set(COLOR_BTNSHADOW, RGB(0, 0, 250));
    // The test does not ask for a repaint: the button has to notice the colour change and paint
    // itself while the messages are pumped.
    ProcessPendingMessages();
    EXPECT_EQ(GetWindowPixel(AButton->Handle(), AGlyph.Left + DX, AGlyph.Top + DY), RGB(0, 0, 250));
  }
  AButton->SetEnabled(true);
  // The state is driven by direct calls, so the result does not depend on where the real mouse is.
  // The point (5, 5) lies inside the 120 x 20 button and makes it hot; leaving makes it normal
  // again.
  AButton->UpdateState(TPoint{5, 5});
  EXPECT_EQ(AButton->ButtonState(), rbsHot);
  AButton->MouseTrackingLeave();
  EXPECT_EQ(AButton->ButtonState(), rbsNormal);
}

TEST(RadioButton, TextInsetsAndThemeStates) {
  // The four flags select the insets, which are left, top, right and bottom of the text. A
  // negative value widens the text area instead of narrowing it.
  struct TCase {
    bool Inplace, WordWrap, CaptionRight, Native;
    TRect Insets;
  };
  // All eight combinations outside a cell are listed, and two inside one. Left is 5 with the
  // caption on the right and 2 with it on the left, in both cases 2 less in the native style. Top
  // is -1 outside a cell and 0 inside.
  const TCase ACases[] = {
      {true, false, true, false, {5, 0, 1, 0}},   {true, true, true, true, {3, 0, 0, 0}},
      {false, false, false, false, {2, -1, 1, 0}}, {false, false, false, true, {0, -1, 1, 0}},
      {false, false, true, false, {5, -1, 0, 0}}, {false, false, true, true, {3, -1, 0, 0}},
      {false, true, false, false, {2, -1, 6, 0}}, {false, true, false, true, {0, -1, 3, 0}},
      {false, true, true, false, {5, -1, 2, 0}},  {false, true, true, true, {3, -1, 0, 0}},
  };
  for (const TCase& C : ACases)
    EXPECT_EQ(qcRadioTextInsets(C.Inplace, C.WordWrap, C.CaptionRight, C.Native), C.Insets)
        << C.Inplace << C.WordWrap << C.CaptionRight << C.Native;
  // The arrays are indexed by the number of the button state, so their order depends on the order
  // of that enumeration. The results are the radio button states of the Windows themes: 1 to 4
  // unchecked, 5 to 8 checked, each checked one 4 above its partner.
  const int AUnchecked[] = {4, 2, 1, 3}, AChecked[] = {8, 6, 5, 7};
  for (int S = 0; S < 4; ++S) {
    EXPECT_EQ(qcRadioButtonThemeState(false, TqcRadioButtonState(S)), AUnchecked[S]);
    EXPECT_EQ(qcRadioButtonThemeState(true, TqcRadioButtonState(S)), AChecked[S]);
  }
}

TEST_F(RadioGroupTest, ItemLookupBothWays) {
  TqcRadioGroupProperties AProperties;
  // The order of the calls gives the indexes used below: None is 0, One is 1, Also one is 2, Yes
  // is 3 and Empty is 4.
  auto Add = [&](const String& ACaption, const Variant& AValue) {
    TqcRadioGroupItem* AItem = AProperties.Items()->Add();
    AItem->SetCaption(ACaption);
    AItem->SetValue(AValue);
  };
  Add("None", Variant::Null());
  Add("One", 1);
  Add("Also one", 1);
  Add("Yes", String("True"));
  Add("Empty", Variant::Null());
  AProperties.SetDefaultValue(String("dflt"));
  AProperties.SetDefaultCaption("(none)");
  struct TCase {
    Variant Value;
    int Index;
  };
  // Item 3 holds the text "True", so the Boolean true finds it. The text "One" finds nothing,
  // since item 1 has the value 1 and its caption is then not looked at.
  const TCase ACases[] = {
      {String("None"), 0},   // a Null value is chosen by its caption
      {String("none"), -1},  // case counts
      {1, 1},                // the first of two equal values
      {true, 3},             // Boolean against text compares as text
      {String("Empty"), 4},  {2, -1},
      {String("One"), -1},   // a caption counts only for a Null value
  };
  for (const TCase& C : ACases) EXPECT_EQ(AProperties.GetRadioGroupItemIndex(C.Value), C.Index) << VarToStr(C.Value);
  // Index -1 stands for no item and gives the default value, so a group without a choice still has
  // a defined edit value.
  EXPECT_EQ(VarToStr(AProperties.GetEditValueOfIndex(-1)), "dflt");
  EXPECT_EQ(VarToStr(AProperties.GetEditValueOfIndex(0)), "None") << "caption for a Null value";
  EXPECT_EQ(AProperties.GetEditValueOfIndex(1).AsInteger(), 1);
  String AText;
  // No item has the value 7, so the text falls back to the default caption. The value true finds
  // item 3 and shows its caption, not its stored text.
  AProperties.GetDisplayText(7, AText);
  EXPECT_EQ(AText, "(none)");
  AProperties.GetDisplayText(true, AText);
  EXPECT_EQ(AText, "Yes");
  EXPECT_EQ(AProperties.GetSupportedOperations(), 0xDFu);
  TqcRadioGroupProperties AEmpty;
  // The two masks differ only in bit 0x10, which is therefore there with items and missing without
  // them.
  EXPECT_EQ(AEmpty.GetSupportedOperations(), 0xCFu);
  // Columns is a divisor in the layout, so zero and negative counts are raised to 1 when they are
  // set.
  for (int AColumns : {0, -3}) {
    AEmpty.SetColumns(AColumns);
    EXPECT_EQ(AEmpty.Columns(), 1);
  }
  // values that are no text (an array) match no caption and raise nothing
  Variant AArray = Variant::ArrayOf({1, String("x")});
  EXPECT_EQ(AProperties.GetRadioGroupItemIndex(AArray), -1);

  TqcRadioGroupProperties ACopy;
  AProperties.SetColumns(3);
  AProperties.SetWordWrap(true);
  AProperties.Alignment()->SetHorz(taCenter);
  ACopy.Assign(&AProperties);
  EXPECT_EQ(ACopy.Columns(), 3);
  EXPECT_TRUE(ACopy.WordWrap());
  EXPECT_EQ(ACopy.Items()->Count(), 5);
  EXPECT_EQ(VarToStr(ACopy.DefaultValue()), "dflt");
  EXPECT_EQ(ACopy.Alignment()->Horz(), taLeftJustify) << "anything but right becomes left";
}

// Compares the calculated layout with the same arithmetic written out here, both for a group
// window and for a cell. If an offset in the layout changes on purpose, the formulas below have to
// change with it.
TEST_F(RadioGroupTest, LayoutFillsColumnsTopDown) {
  struct TCase {
    int Items, Columns;
    bool Inplace;
    int Rows;
  };
  // Rows are the items divided by the columns, rounded up: 5 items in 2 columns need 3 rows. 3
  // items in 5 columns use only 3 columns and one row, and no items give no rows.
  const TCase ACases[] = {{5, 2, false, 3}, {5, 2, true, 3}, {3, 5, false, 1}, {4, 1, false, 4}, {0, 2, false, 0}};
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << C.Items << " items, " << C.Columns << " columns, in place " << C.Inplace);
    TqcRadioGroupProperties AProperties;
    AProperties.SetColumns(C.Columns);
    for (int I = 0; I < C.Items; ++I) AProperties.Items()->Add()->SetCaption("Item " + IntToStr(I));
    TqcEditStyle AStyle(nullptr, true);
    AStyle.SetBorderStyle(cbs3D);
    std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, C.Inplace));
    ASSERT_NE(AData, nullptr);
    std::unique_ptr<TqcContainerViewInfo> AInfoBase(AProperties.GetViewInfoClass()());
    auto* AInfo = dynamic_cast<TqcCustomRadioGroupViewInfo*>(AInfoBase.get());
    ASSERT_NE(AInfo, nullptr);
    TBitmap ABitmap(10, 10);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    const TRect ABounds(20, 30, 220, 130);
    // The mouse point (-1, -1) lies outside the bounds, so no item is under the mouse.
    AData->Calculate(&ACanvas, ABounds, TPoint{-1, -1}, mbLeft, 0, AInfo, false);
    EXPECT_EQ(AInfo->Rows, C.Rows);
    ASSERT_EQ(int(AInfo->RadioButtons.size()), C.Items);
    // Without items both the rows and the columns in use are 0, and the formulas below divide by
    // them.
    if (C.Items == 0) continue;
    TRect AExtent;
    AData->GetClientExtent(AInfo, AExtent);
    const int AInplace = C.Inplace ? 1 : 0;
    const int AColumns = std::min(C.Columns, C.Items);
    // The width loses 6 pixels in a window but only 2 in a cell. Leaving the client extent aside,
    // two columns get (200 - 6) / 2 = 97 pixels in a window and (200 - 2) / 2 = 99 in a cell.
    const int AColumnWidth = (200 - AExtent.Left - AExtent.Right - 6 + 4 * AInplace) / AColumns;
    const int AHeight = 100 - AExtent.Top - AExtent.Bottom;
    const int ARowHeight = AHeight / C.Rows;
    // Only a window shifts its first row, up by 2 and down by half of what the division into rows
    // leaves over. With a height of 100 and 3 rows the remainder is 1, and half of it is 0.
    const int AFirstTop = 30 + AExtent.Top + (C.Inplace ? 0 : -2 + (AHeight % C.Rows) / 2);
    for (int I = 0; I < C.Items; ++I) {
      const TqcRadioGroupButtonViewInfo& B = AInfo->RadioButtons[size_t(I)];
      // Items run down a column before the next one starts: with 3 rows, item 3 is at column 1,
      // row 0, and item 4 is below it.
      EXPECT_EQ(B.Column, I / C.Rows);
      EXPECT_EQ(B.Row, I % C.Rows);
      EXPECT_EQ(B.Bounds, Bounds(20 + B.Column * AColumnWidth + AExtent.Left + 6 - 5 * AInplace,
                                 AFirstTop + B.Row * ARowHeight, AColumnWidth, ARowHeight))
          << "item " << I;
      EXPECT_EQ(B.GlyphRect.Left, B.Bounds.Left);
    }
  }
}

TEST_F(RadioGroupTest, ItemIndexIsClampedAndFollowsTheEditValue) {
  TqcRadioGroup* AGroup = MakeGroup(3);
  Show();
  EXPECT_EQ(AGroup->ItemIndex(), -1);
  // Pairs of the index set and the index expected. With three items, 3 and 100 stop at the last
  // item, 2, and everything below zero becomes -1, which means no choice.
  const std::pair<int, int> ASteps[] = {{1, 1}, {3, 2}, {100, 2}, {-5, -1}, {0, 0}, {-1, -1}};
  for (auto [ASet, AExpected] : ASteps) {
    AGroup->SetItemIndex(ASet);
    EXPECT_EQ(AGroup->ItemIndex(), AExpected) << "set " << ASet;
    // The buttons are compared too, since the index and the check marks could drift apart. For -1
    // no button may be checked.
    for (int I = 0; I < AGroup->ButtonCount(); ++I) EXPECT_EQ(AGroup->Buttons(I)->Checked(), I == AExpected);
  }
  AGroup->SetItemIndex(2);
  EXPECT_EQ(VarToStr(AGroup->EditValue()), "Item 2") << "a Null value gives the caption";
  // The edit value works in the other direction as well: the items have Null values, so the text
  // is looked up among the captions.
  AGroup->SetEditValue(String("Item 1"));
  EXPECT_EQ(AGroup->ItemIndex(), 1);
  // fewer items: surplus buttons go and the index stays inside
  AGroup->Properties()->Items()->Delete(2);
  AGroup->Properties()->Items()->Delete(1);
  EXPECT_EQ(AGroup->ButtonCount(), 1);
  // Item 1 was the chosen one and is gone now. The check accepts 0 as well as -1; what matters is
  // that the index does not point past the only button.
  EXPECT_LE(AGroup->ItemIndex(), 0);
  // no items: no buttons, no layout, nothing divides by zero
  AGroup->Properties()->Items()->Clear();
  EXPECT_EQ(AGroup->ButtonCount(), 0);
  AGroup->SetItemIndex(0);
  EXPECT_EQ(AGroup->ItemIndex(), -1);
  // Pumping gives the empty group the chance to lay itself out and paint.
  ProcessPendingMessages();
}

TEST_F(RadioGroupTest, ClickingChoosesUnlessReadOnlyAndPostsAtOnceWhenAsked) {
  TqcRadioGroup* AGroup = MakeGroup(3, 1, true);
  int APosts = 0, AChanges = 0;
  // Two separate events are counted: a change of the edit value, and the request to post it. A
  // click always needs the first; the second depends on ImmediatePost.
  AGroup->OnPostEditValue = [&](TObject*) { ++APosts; };
  AGroup->Properties()->OnEditValueChanged = [&](TObject*) { ++AChanges; };
  Show();
  // BM_CLICK makes the button go through a whole click without the mouse, so the result does not
  // depend on the mouse position.
  AGroup->Buttons(1)->Perform(BM_CLICK, 0, 0);
  EXPECT_EQ(AGroup->ItemIndex(), 1);
  EXPECT_TRUE(AGroup->EditModified());
  EXPECT_EQ(AChanges, 1);
  EXPECT_EQ(APosts, 0);
  AGroup->Properties()->ImmediatePost = true;
  AGroup->Buttons(2)->Perform(BM_CLICK, 0, 0);
  EXPECT_EQ(AGroup->ItemIndex(), 2);
  EXPECT_EQ(APosts, 1) << "posted at once";
  AGroup->Properties()->SetReadOnly(true);
  AGroup->Buttons(0)->Perform(BM_CLICK, 0, 0);
  EXPECT_EQ(AGroup->ItemIndex(), 2) << "read-only: the click is undone";
  // The index alone is not enough: the button that was clicked must lose its mark again and the
  // former one must have it back.
  EXPECT_FALSE(AGroup->Buttons(0)->Checked());
  EXPECT_TRUE(AGroup->Buttons(2)->Checked());
}

TEST_F(RadioGroupTest, ArrowKeysMoveThroughColumnsAndWrap) {
  // five items in two columns: 0 1 2 | 3 4
  struct TCase {
    int From;
    Word Key;
    int Expected;
  };
  // With 3 rows an item's index is column * 3 + row. Right from item 2 would be 5, which does not
  // exist, so it stops at 4. Up and Down wrap within the column, while Right in the last column
  // and Left in the first stay where they are.
  const TCase ACases[] = {
      {0, VK_DOWN, 1}, {2, VK_DOWN, 0},  // wraps to the column's first
      {1, VK_UP, 0},   {0, VK_UP, 2},    // wraps to the column's last
      {3, VK_UP, 4},   {4, VK_DOWN, 3},  // the last column wraps within its real length
      {0, VK_RIGHT, 3}, {2, VK_RIGHT, 4},  // into the shorter column: its last item
      {4, VK_LEFT, 1}, {3, VK_RIGHT, 3},  {0, VK_LEFT, 0},
  };
  TqcRadioGroup* AGroup = MakeGroup(5, 2);
  Show();
  for (const TCase& C : ACases) {
    SCOPED_TRACE(testing::Message() << C.From << " key " << C.Key);
    // Every case sets both the index and the focus anew, because the key before it moved both.
    AGroup->SetItemIndex(C.From);
    AGroup->Buttons(C.From)->SetFocus();
    ASSERT_TRUE(AGroup->Buttons(C.From)->Focused());
    // The key stroke goes to the focused window and is handled while the messages are pumped, so
    // focus has to be confirmed first and the result read after.
    InputKeyStroke(C.Key);
    ProcessPendingMessages();
    EXPECT_EQ(AGroup->ItemIndex(), C.Expected);
    EXPECT_TRUE(AGroup->Buttons(C.Expected)->Focused());
  }
}

namespace {

// One look of the paint tests. Native is a flag beside the kind: the native row has the same kind
// and border as the standard row and differs by this flag alone.
struct TRadioLook {
  const char* Name;
  TqcLookAndFeelKind Kind;
  TqcContainerBorderStyle Border;
  bool Native;
};
const TRadioLook kRadioLooks[] = {{"standard", lfStandard, cbs3D, false},
                                  {"flat", lfFlat, cbsFlat, false},
                                  {"ultraflat", lfUltraFlat, cbsUltraFlat, false},
                                  {"native", lfStandard, cbs3D, true}};

// Adds themes to the radio group fixture, so that the native look can be painted. The theme
// library is declared present before the theme code is initialized, and the themes are switched on
// last.
class RadioGroupPaintTest : public RadioGroupTest {
protected:
  void SetUp() override {
    RadioGroupTest::SetUp();
    SetThemeLibraryAbsent(false);
    qcInitializeUxTheme();
    qcInitializeThemeManager();
    SetThemeActive(true);
  }
};

}  // namespace

// Lays the groups out as a sheet with one column for each look and one row for each state. Checks
// that the buttons stand where the view info says, and saves a picture if a directory is given.
TEST_F(RadioGroupPaintTest, GroupWindowsInEveryLook) {
  const int kW = 150, kH = 110, kGap = 6;
  // The form just holds the sheet: 4 * 156 + 6 = 630 wide and 3 * 116 + 6 = 354 high.
  Form->SetBounds(0, 0, 4 * (kW + kGap) + kGap, 3 * (kH + kGap) + kGap);
  Form->SetColor(clBtnFace);
  std::vector<TqcRadioGroup*> AFocused;
  for (int L = 0; L < 4; ++L) {
    for (int S = 0; S < 3; ++S) {  // enabled, disabled, focused
      TqcRadioGroup* AGroup = MakeGroup(5, 2);
      AGroup->SetBounds(kGap + L * (kW + kGap), kGap + S * (kH + kGap), kW, kH);
      AGroup->SetCaption(String(kRadioLooks[L].Name) + (S == 1 ? " off" : S == 2 ? " focus" : ""));
      AGroup->Style()->LookAndFeel()->SetKind(kRadioLooks[L].Kind);
      AGroup->Style()->LookAndFeel()->SetNativeStyle(kRadioLooks[L].Native);
      AGroup->Style()->SetBorderStyle(kRadioLooks[L].Border);
      // Each row chooses another item, 1, 2 or 3, so that the states also differ in the place of
      // the dot.
      AGroup->SetItemIndex(S + 1);
      if (S == 1) AGroup->SetEnabled(false);
      // The groups are added in the order of the looks, so an index here is also the index of the
      // look. The ultra-flat picture below relies on this with index 2.
      if (S == 2) AFocused.push_back(AGroup);
    }
  }
  Show();
  // Without this environment variable the pointer is null and no picture is written; the checks
  // run either way.
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  for (size_t L = 0; L < AFocused.size(); ++L) {
    TqcRadioGroup* AGroup = AFocused[L];
    // Only one window can have the focus, so the groups take it in turn. It is given to the chosen
    // button, and the group has to count that as its own focus.
    AGroup->Buttons(AGroup->ItemIndex())->SetFocus();
    ProcessPendingMessages();
    EXPECT_TRUE(AGroup->IsEditFocused());
    // each button window stands where the layout put its item, and shows a glyph
    TqcCustomRadioGroupViewInfo* AInfo = AGroup->RadioViewInfo();
    ASSERT_NE(AInfo, nullptr);
    ASSERT_EQ(AInfo->RadioButtons.size(), 5u);
    for (int I = 0; I < 5; ++I) {
      TqcCustomRadioGroupButton* AButton = AGroup->Buttons(I);
      EXPECT_EQ(AButton->BoundsRect(), AInfo->RadioButtons[size_t(I)].Bounds);
      EXPECT_TRUE(AButton->Visible());
    }
    // The common picture is taken in the last round, when the native group has the focus. The
    // ultra-flat one therefore needs the focus again for its own picture.
    if (ADir && L + 1 == AFocused.size()) Form->SaveToPng(String(ADir) + "/qm-radio-groups.png");
  }
  if (ADir) {
    AFocused[2]->Buttons(AFocused[2]->ItemIndex())->SetFocus();
    ProcessPendingMessages();
    Form->SaveToPng(String(ADir) + "/qm-radio-groups-ultraflat-focus.png");
  }
}

// Paints a group the way a cell does: view data and view info are made from the properties,
// calculated and painted on a bitmap, with no group window involved.
TEST_F(RadioGroupPaintTest, CellsArePaintedWithoutAWindow) {
  const int kW = 150, kH = 60, kGap = 4;
  // The state to imitate. Mouse is relative to the cell, and a negative X means that the mouse is
  // outside.
  struct TCellState {
    const char* Name;
    bool Enabled;
    TPoint Mouse;  // over item 1 or outside
    TShiftState Shift;
  };
  // Three items in two columns make two rows, so (30, 30) in a cell 60 high falls on the second
  // row of the first column, which is item 1, the checked one.
  const TCellState AStates[] = {{"normal", true, {-1, -1}, 0},
                                {"hot", true, {30, 30}, 0},
                                {"pressed", true, {30, 30}, ssLeft},
                                {"disabled", false, {-1, -1}, 0}};
  TBitmap ASheet(4 * (kW + kGap) + kGap, 4 * (kH + kGap) + kGap);
  ASheet.Canvas().Brush().SetColor(clWhite);
  ASheet.Canvas().FillRect(TRect(0, 0, ASheet.Width(), ASheet.Height()));
  TqcCanvas ACanvas(&ASheet.Canvas());
  TqcRadioGroupProperties AProperties;
  for (const char* ACaption : {"Red", "Green", "Blue"}) AProperties.Items()->Add()->SetCaption(ACaption);
  AProperties.SetColumns(2);
  for (int L = 0; L < 4; ++L) {
    TqcEditStyle AStyle(nullptr, true);
    AStyle.LookAndFeel()->SetKind(kRadioLooks[L].Kind);
    AStyle.LookAndFeel()->SetNativeStyle(kRadioLooks[L].Native);
    for (int S = 0; S < 4; ++S) {
      SCOPED_TRACE(testing::Message() << kRadioLooks[L].Name << " " << AStates[S].Name);
      std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
      auto* ARadioData = dynamic_cast<TqcCustomRadioGroupViewData*>(AData.get());
      ASSERT_NE(ARadioData, nullptr);
      // There is no editor to hand over its look or its enabled state, so they are written
      // straight into the view data, before Calculate uses them.
      ARadioData->LookAndFeelKind = kRadioLooks[L].Kind;
      ARadioData->NativeStyle = kRadioLooks[L].Native;
      ARadioData->Enabled = AStates[S].Enabled;
      // The items have no values, so "Green" is found by its caption and checks item 1.
      ARadioData->EditValueToDrawValue(String("Green"));
      std::unique_ptr<TqcContainerViewInfo> AInfoBase(AProperties.GetViewInfoClass()());
      auto* AInfo = static_cast<TqcCustomRadioGroupViewInfo*>(AInfoBase.get());
      TRect R = Bounds(kGap + L * (kW + kGap), kGap + S * (kH + kGap), kW, kH);
      // Calculate expects the mouse in the coordinates of the bitmap, so a point inside is moved
      // by the cell's corner. The outside point stays (-1, -1), which no cell on the sheet
      // contains.
      TPoint AMouse = AStates[S].Mouse.X < 0 ? AStates[S].Mouse : TPoint{R.Left + AStates[S].Mouse.X, R.Top + AStates[S].Mouse.Y};
      ARadioData->Calculate(&ACanvas, R, AMouse, mbLeft, AStates[S].Shift, AInfo, true);
      ASSERT_EQ(AInfo->RadioButtons.size(), 3u);
      EXPECT_TRUE(AInfo->RadioButtons[1].Checked);
      AInfo->Paint(ACanvas);
      const TqcRadioGroupButtonViewInfo& AGreen = AInfo->RadioButtons[1];
      // The order of the tests is the rank of the states: disabled wins over everything, then a
      // mouse outside means normal, and only over the item does the left button decide between
      // pressed and hot.
      EXPECT_EQ(AGreen.State, !AStates[S].Enabled ? ebstDisabled
                              : AStates[S].Mouse.X < 0 ? ebstNormal
                              : AStates[S].Shift ? ebstPressed : ebstHot);
      // The native look is left out because its glyph comes from the theme and not from the system
      // colours compared here.
      if (!kRadioLooks[L].Native) {
        // the checked glyph's dot in its colour
        const TqcRadioGlyphGeometry& G = qcRadioGlyphGeometry();
        int X = AGreen.GlyphRect.Left + G.CircleBox.Left + G.CircleBox.Width() / 2;
        int Y = AGreen.GlyphRect.Top + G.CircleBox.Top + G.CircleBox.Height() / 2;
        EXPECT_EQ(GetPixel(ASheet.Canvas().Handle(), X, Y),
                  GetSysColor(AStates[S].Enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
      }
    }
  }
  // shown through a form to keep it as a picture
  Form->SetBounds(0, 0, ASheet.Width(), ASheet.Height());
  Show();
  // The sheet is drawn straight on the form's canvas and only after Show, since the painting done
  // while the form is shown would cover it.
  Form->Canvas().Draw(0, 0, &ASheet);
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (ADir) Form->SaveToPng(String(ADir) + "/qm-radio-cells.png");
}

TEST_F(RadioGroupTest, RegisteredAndMeasuredWithoutAWindow) {
  TqcCustomEditPropertiesClass AClass = qcFindRegisteredEditProperties("TqcRadioGroupProperties");
  ASSERT_NE(AClass, nullptr);
  // The properties class is found by its name, and it has to lead back to the group as its editor.
  EXPECT_EQ(AClass->GetContainerClass(), qcEditClass<TqcRadioGroup>());

  TqcRadioGroupProperties AProperties;
  AProperties.SetColumns(2);
  for (const char* ACaption : {"A", "Longest caption", "C"}) AProperties.Items()->Add()->SetCaption(ACaption);
  TqcEditStyle AStyle(nullptr, true);
  std::unique_ptr<TqcCustomEditViewData> AData(AProperties.CreateViewData(&AStyle, true));
  auto* ARadioData = dynamic_cast<TqcCustomRadioGroupViewData*>(AData.get());
  ASSERT_NE(ARadioData, nullptr);
  TBitmap ABitmap(10, 10);
  TqcCanvas ACanvas(&ABitmap.Canvas());
  TqcEditSizeProperties ANoLimit;
  TSize ASize = ARadioData->GetEditContentSize(&ACanvas, Variant::Null(), ANoLimit);
  const int AGlyph = qcRadioGlyphGeometry().GlyphSize.cx;
  // The widest caption sets the width of both columns: text, glyph and 5 pixels between them,
  // twice. The 6 - 5 = 1 pixel at the end is the same left offset that a cell has in the layout
  // test.
  EXPECT_EQ(ASize.cx, 2 * (ACanvas.TextWidth("Longest caption") + AGlyph + 5) + 6 - 5);
  TRect AExtent;
  ARadioData->GetClientExtent(nullptr, AExtent);
  // Three items in two columns make two rows, each one text line high plus the extent at top and
  // bottom.
  EXPECT_EQ(ASize.cy, 2 * (ACanvas.TextHeight("Zg") + AExtent.Top + AExtent.Bottom));
  // a width limit wraps long captions and the tallest column counts
  AProperties.SetWordWrap(true);
  TqcEditSizeProperties ALimited;
  // The limit leaves each column 30 pixels beside the glyph, too few for the long caption on one
  // line. The exact number of lines depends on the font, so only a lower bound is checked.
  ALimited.MaxWidth = 2 * (AGlyph + 30);
  TSize AWrapped = ARadioData->GetEditContentSize(&ACanvas, Variant::Null(), ALimited);
  EXPECT_GT(AWrapped.cy, 2 * ACanvas.TextHeight("Zg")) << "the long caption takes more than a line";
  // no items: one line
  TqcRadioGroupProperties AEmpty;
  std::unique_ptr<TqcCustomEditViewData> AEmptyData(AEmpty.CreateViewData(&AStyle, true));
  EXPECT_EQ(AEmptyData->GetEditContentSize(&ACanvas, Variant::Null(), ANoLimit).cy, ACanvas.TextHeight("Zg"));
}

TEST_F(RadioGroupTest, ParentColourTabKeyAndMouseEventsOfTheButtons) {
  Form->SetColor(clTeal);
  TqcRadioGroup* AGroup = MakeGroup(3);
  std::vector<TPoint> ADowns;
  // The handler only collects points; the test compares them after the press, which also shows
  // that a single press raises the event once.
  AGroup->OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    EXPECT_EQ(Sender, AGroup);
    ADowns.push_back(TPoint{X, Y});
  };
  Show();
  EXPECT_EQ(AGroup->Style()->Color(), clTeal) << "the parent's colour";
  ASSERT_NE(AGroup->RadioViewInfo(), nullptr);
  EXPECT_EQ(AGroup->RadioViewInfo()->BackgroundColor(), clTeal);
  // ParentColor is turned off first, so that finding it on afterwards can only come from
  // RestoreDefaults.
  AGroup->SetParentColor(false);
  AGroup->Style()->RestoreDefaults();
  EXPECT_TRUE(AGroup->ParentColor()) << "restoring the style takes the parent's colour again";
  // nothing chosen: the first button takes the Tab key
  EXPECT_TRUE(AGroup->Buttons(0)->TabStop());
  AGroup->SetItemIndex(2);
  // The Tab key stop moves with the choice, so Tab leads to the chosen button and not to the first
  // one.
  EXPECT_FALSE(AGroup->Buttons(0)->TabStop());
  EXPECT_TRUE(AGroup->Buttons(2)->TabStop());
  // a press on a button reaches the group's event in its coordinates
  TqcCustomRadioGroupButton* AButton = AGroup->Buttons(1);
  // The message carries coordinates of the button, (3, 4). The group's event must report them
  // moved by the button's position in the group.
  AButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  // The release completes the click; the press alone raises the mouse event but does not choose
  // the item.
  AButton->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  ASSERT_EQ(ADowns.size(), 1u);
  EXPECT_EQ(ADowns[0], TPoint(AButton->Left() + 3, AButton->Top() + 4));
  EXPECT_EQ(AGroup->ItemIndex(), 1) << "and the click chose it";
}

TEST_F(RadioGroupPaintTest, RadioButtonWindowsInEveryLookAndState) {
  const char* const AColumns[] = {"normal", "checked", "hot", "disabled", "focused"};
  const int kW = 110, kH = 22, kGap = 4;
  Form->SetBounds(0, 0, 5 * (kW + kGap) + kGap, 4 * (kH + kGap) + kGap);
  Form->SetColor(clBtnFace);
  std::vector<TqcRadioButton*> AHot, AFocused;
  for (int L = 0; L < 4; ++L)
    for (int C = 0; C < 5; ++C) {
      // each on a panel of its own: siblings would uncheck each other
      auto* APanel = new TPanel(Form);
      APanel->SetParent(Form);
      APanel->SetBevelOuter(bvNone);
      APanel->SetBounds(kGap + C * (kW + kGap), kGap + L * (kH + kGap), kW, kH);
      auto* AButton = new TqcRadioButton(Form);
      AButton->SetParent(APanel);
      AButton->SetBounds(0, 0, kW, kH);
      AButton->SetCaption(AColumns[C]);
      AButton->LookAndFeel()->SetKind(kRadioLooks[L].Kind);
      AButton->LookAndFeel()->SetNativeStyle(kRadioLooks[L].Native);
      // Normal and hot stay unchecked; the checked, disabled and focused columns show the dot.
      AButton->SetChecked(C != 0 && C != 2);
      if (C == 3) AButton->SetEnabled(false);
      if (C == 2) AHot.push_back(AButton);
      if (C == 4) AFocused.push_back(AButton);
    }
  Show();
  // The hot state is set by a call with a point inside the button, so several buttons can be hot
  // at once. It is checked after the repaint, which must not reset it.
  for (TqcRadioButton* AButton : AHot) AButton->UpdateState(TPoint{5, 5});
  // Only the last button, the native one, gets the focus, since a single window can have it.
  AFocused.back()->SetFocus();
  Form->Repaint();
  ProcessPendingMessages();
  for (TqcRadioButton* AButton : AHot) EXPECT_EQ(AButton->ButtonState(), rbsHot);
  // the glyph's transparent corner shows the button's colour
  TqcRadioButton* AFirst = AHot.front();
  // The corner of the glyph's square lies outside the circle, so the background must show through.
  // ColorToRGB is needed because Color may be a system colour constant, while the window gives a
  // plain RGB value.
  EXPECT_EQ(GetWindowPixel(AFirst->Handle(), AFirst->GlyphRect().Left, AFirst->GlyphRect().Top),
            ColorToRGB(AFirst->Color()));
  const char* ADir = std::getenv("QM_EDIT_PNG_DIR");
  if (ADir) Form->SaveToPng(String(ADir) + "/qm-radio-buttons.png");
}
