// Editor view data and view info: border styles, button layout and states,
// button transparency, the editor style's values through controllers, the
// measured size and what a recalculation repaints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/qcThemeManager.h"
#include "controls/qcUxTheme.h"
#include "editors/qcEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/UxTheme.h"
#include "platform/gui/Windows.h"
#include "platform/rtl/Streaming.h"

namespace {

// These tests lay out an editor over a fixed 200 by 21 rectangle without a window and compare the
// resulting rectangles, states and colours with numbers worked out by hand. Button definitions and
// style values go into a view data object, whose calculation combines them with the pointer, shift
// state and focus and writes the outcome into a view info. The fixture owns one set of each, so a
// test configures properties and style first, then creates view data, then calculates and reads
// the view info. A later calculation overwrites the same view info, so results must be checked or
// copied before the next one. Tests without the fixture cover style values, their controllers and
// streaming.
struct TEditViewInfoFixture : ::testing::Test {
  std::unique_ptr<TqcCustomEditProperties> Properties = std::make_unique<TqcCustomEditProperties>();
  std::unique_ptr<TqcEditStyle> Style = std::make_unique<TqcEditStyle>(nullptr, false);
  TqcCustomEditViewInfo ViewInfo;

  // The collection owns the new button; the returned pointer only lets a test adjust it further,
  // for instance hide it. The defaults describe a right-aligned button 15 pixels wide. Tests that
  // change a button after a calculation create new view data before calculating again.
  TqcEditButton* AddButton(bool ALeft = false, int AWidth = 15, TqcEditButtonKind AKind = bkDown) {
    TqcEditButton* AButton = Properties->Buttons()->Add();
    AButton->SetLeftAlignment(ALeft);
    AButton->SetWidth(AWidth);
    AButton->SetKind(AKind);
    return AButton;
  }
  // The caller owns the view data, while Properties and Style stay with the fixture. AInplace
  // selects an editor inside a cell, which has no border of its own, instead of a standalone one.
  std::unique_ptr<TqcCustomEditViewData> Data(bool AInplace = false) {
    return std::unique_ptr<TqcCustomEditViewData>(Properties->CreateViewData(Style.get(), AInplace));
  }
  // Lays the editor out over (0, 0, 200, 21) with the pointer at P.
  void Calculate(TqcCustomEditViewData& AData, TPoint P = {-1, -1}, TShiftState AShift = 0, bool AMouse = false,
                 TMouseButton AButton = mbLeft) {
    // A null canvas is enough for layout, so nothing is painted here. The default pointer (-1, -1)
    // lies outside the rectangle, so a plain call gives the state without hot tracking. AMouse
    // tells the calculation that it runs for a mouse event, which changes how the pointer and the
    // pressed button are judged.
    AData.Calculate(nullptr, TRect(0, 0, 200, 21), P, AButton, AShift, &ViewInfo, AMouse);
  }
};

// State 2 is the hot border: it raises none to flat, single to thick and flat to 3D, while thick
// and 3D stay as they are. Ultra flat comes out as a single line in all three states, so it is
// never an effective style by itself.
TEST(EditBorderStyle, EffectiveStyleByBorderState) {
  struct Row {
    TqcEditBorderStyle Style, State0, State1, State2;
  };
  const Row ATable[] = {
      {ebsNone, ebsNone, ebsNone, ebsFlat},       {ebsSingle, ebsSingle, ebsSingle, ebsThick},
      {ebsThick, ebsThick, ebsThick, ebsThick},   {ebsFlat, ebsFlat, ebsFlat, ebs3D},
      {ebs3D, ebs3D, ebs3D, ebs3D},               {ebsUltraFlat, ebsSingle, ebsSingle, ebsSingle},
  };
  for (const Row& R : ATable) {
    SCOPED_TRACE(int(R.Style));
    EXPECT_EQ(qcGetEditEffectiveBorderStyle(0, R.Style), R.State0);
    EXPECT_EQ(qcGetEditEffectiveBorderStyle(1, R.Style), R.State1);
    EXPECT_EQ(qcGetEditEffectiveBorderStyle(2, R.Style), R.State2);
  }
}

// The style leaves hot tracking at its default, which must be on for the first check to hold. A
// pointer at (5, 5) gives state 2 and turns the single border thick; at x = 500 it is outside the
// editor, so state 1 leaves the border single.
TEST_F(TEditViewInfoFixture, HotTrackingMakesTheBorderHotAndInplaceHasNone) {
  Style->SetBorderStyle(cbsSingle);
  auto AData = Data();
  Calculate(*AData, {5, 5});
  EXPECT_EQ(ViewInfo.BorderState, 2);
  EXPECT_EQ(ViewInfo.EditBorderStyle, ebsThick);
  EXPECT_TRUE(ViewInfo.EditState & edsHot);
  Calculate(*AData, {500, 5});
  EXPECT_EQ(ViewInfo.BorderState, 1);
  EXPECT_EQ(ViewInfo.EditBorderStyle, ebsSingle);
  // A mouse event counts the pointer only while the editor holds the mouse.
  Calculate(*AData, {5, 5}, 0, true);
  EXPECT_FALSE(ViewInfo.EditState & edsHot);
  // Same point and same mouse event as before; holding the mouse is the one difference that brings
  // the hot bit back.
  AData->MouseCaptured = true;
  Calculate(*AData, {5, 5}, 0, true);
  EXPECT_TRUE(ViewInfo.EditState & edsHot);

  // The style still asks for a single border, and state 0 alone would keep it single, so the
  // missing border comes from the editor being in place.
  auto AInplace = Data(true);
  Calculate(*AInplace, {5, 5});
  EXPECT_EQ(ViewInfo.BorderState, 0);
  EXPECT_EQ(ViewInfo.EditBorderStyle, ebsNone);
  AInplace->Enabled = false;
  Calculate(*AInplace, {5, 5});
  // The comparison is on the whole value, not one bit: a disabled editor must not carry the hot
  // bit even with the pointer inside it.
  EXPECT_EQ(ViewInfo.EditState, edsDisabled);
}

// Every button gets a different width so that a swapped pair shows up in the rectangles as well as
// in the index list. The hidden button comes last in the collection and must take neither a slot
// in the view info nor any width.
TEST_F(TEditViewInfoFixture, ButtonOrderBySide) {
  AddButton(false, 15);  // 0
  AddButton(true, 16);   // 1
  AddButton(false, 17);  // 2
  AddButton(true, 18);   // 3
  TqcEditButton* AHidden = AddButton(false, 19);
  AHidden->SetVisible(false);
  // With hot tracking and the transparent border off, the single border takes exactly one pixel on
  // each side. The explicit 3D button style keeps the buttons at their nominal widths; the style
  // that would follow from a single border widens the inner ones by a pixel.
  Style->SetHotTrack(false);
  Style->SetTransparentBorder(false);
  Style->SetBorderStyle(cbsSingle);
  Style->SetButtonStyle(bts3D);
  auto AData = Data();
  Calculate(*AData);
  ASSERT_EQ(ViewInfo.ButtonCount(), 4);
  // Screen order from left to right: left buttons in reverse collection order,
  // then the right buttons in collection order.
  std::vector<int> AOrder;
  // AOrder holds positions in the view info, sorted by left edge. The test does not rely on the
  // order in which the view info keeps its buttons; Index then leads back to the position in the
  // collection.
  for (int i = 0; i < 4; ++i) AOrder.push_back(i);
  std::sort(AOrder.begin(), AOrder.end(),
            [&](int A, int B) { return ViewInfo.Buttons(A)->Bounds.Left < ViewInfo.Buttons(B)->Bounds.Left; });
  std::vector<int> AIndexes;
  for (int s : AOrder) AIndexes.push_back(ViewInfo.Buttons(s)->Index);
  EXPECT_EQ(AIndexes, (std::vector<int>{3, 1, 0, 2}));
  // One-pixel border, buttons fill the rest edge to edge around the text.
  EXPECT_EQ(ViewInfo.Buttons(AOrder[0])->Bounds, TRect(1, 1, 19, 20));
  EXPECT_EQ(ViewInfo.Buttons(AOrder[1])->Bounds, TRect(19, 1, 35, 20));
  EXPECT_EQ(ViewInfo.ClientRect, TRect(35, 1, 167, 20));
  EXPECT_EQ(ViewInfo.Buttons(AOrder[3])->Bounds, TRect(182, 1, 199, 20));
  // Leftmost and rightmost are counted within each side's group, not across the editor, so button
  // 1 ends the left group and button 0 starts the right one.
  EXPECT_TRUE(ViewInfo.Buttons(AOrder[0])->IsLeftmost);
  EXPECT_TRUE(ViewInfo.Buttons(AOrder[1])->IsRightmost);
  EXPECT_TRUE(ViewInfo.Buttons(AOrder[2])->IsLeftmost);
  EXPECT_TRUE(ViewInfo.Buttons(AOrder[3])->IsRightmost);
  EXPECT_FALSE(ViewInfo.Buttons(AOrder[2])->IsRightmost);
}

// A hidden button must not leave a gap: the client area is the full rectangle less the one-pixel
// border.
TEST_F(TEditViewInfoFixture, InvisibleButtonLeavesTheWholeClientArea) {
  AddButton()->SetVisible(false);
  Style->SetHotTrack(false);
  Style->SetTransparentBorder(false);
  Style->SetBorderStyle(cbsSingle);
  auto AData = Data();
  Calculate(*AData);
  EXPECT_EQ(ViewInfo.ButtonCount(), 0);
  EXPECT_EQ(ViewInfo.ClientRect, TRect(1, 1, 199, 20));
}

TEST_F(TEditViewInfoFixture, ButtonsWiderThanTheEditorAreClipped) {
  AddButton(false, 150);
  AddButton(false, 150);
  Style->SetButtonStyle(bts3D);
  auto AData = Data(true);
  Calculate(*AData);
  ASSERT_EQ(ViewInfo.ButtonCount(), 2);
  // The last right button is placed first, against the edge: 200 - 150 = 50. The next one runs
  // from 50 - 150 = -100 to 50. Its Bounds keep the full width, and only VisibleBounds is cut at
  // the editor's left edge, leaving 0 to 50 and no room for text.
  EXPECT_EQ(ViewInfo.Buttons(1)->VisibleBounds, TRect(50, 0, 200, 21));
  EXPECT_EQ(ViewInfo.Buttons(0)->VisibleBounds, TRect(0, 0, 50, 21));
  EXPECT_EQ(ViewInfo.Buttons(0)->Bounds, TRect(-100, 0, 50, 21));
  EXPECT_TRUE(ViewInfo.ClientRect.IsEmpty());
}

TEST_F(TEditViewInfoFixture, ButtonStates) {
  AddButton(false, 20);
  Style->SetButtonStyle(bts3D);
  // The button is 20 wide at the right end, so x = 190 falls on it and x = 50 on the text area.
  const TPoint AOn{190, 10}, AOff{50, 10};
  struct Row {
    const char* Name;
    bool Enabled;
    TPoint P;
    TShiftState Shift;
    bool Mouse;
    // Index of the button that holds the mouse, or -1 for none.
    int Capture;
    TqcEditButtonState Expected;
    bool Active;
  };
  // A press needs the left button down and a mouse event; a double click counts as a press, the
  // right button does not. With the left button down but no event the button is not even hot. A
  // button that holds the mouse is pressed regardless of event and shift state, as the last two
  // rows show.
  const Row ATable[] = {
      {"disabled", false, AOn, 0, false, -1, ebstDisabled, false},
      {"pointer elsewhere", true, AOff, 0, false, -1, ebstNormal, false},
      {"pointer on it", true, AOn, 0, false, -1, ebstHot, false},
      {"left pressed on it", true, AOn, ssLeft, true, -1, ebstPressed, true},
      {"left double click", true, AOn, ssLeft | ssDouble, true, -1, ebstPressed, true},
      {"right pressed", true, AOn, ssRight, true, -1, ebstNormal, false},
      {"left held, no event", true, AOn, ssLeft, false, -1, ebstNormal, false},
      {"holding the mouse", true, AOn, ssLeft, false, 0, ebstPressed, true},
      {"holding, no key", true, AOn, 0, false, 0, ebstPressed, true},
  };
  // New view data in each pass keeps the enabled flag and the capture of one row from leaking into
  // the next.
  for (const Row& R : ATable) {
    SCOPED_TRACE(R.Name);
    auto AData = Data();
    AData->Enabled = R.Enabled;
    AData->CaptureButtonIndex = R.Capture;
    Calculate(*AData, R.P, R.Shift, R.Mouse);
    ASSERT_EQ(ViewInfo.ButtonCount(), 1);
    EXPECT_EQ(ViewInfo.Buttons(0)->State, R.Expected);
    EXPECT_EQ(ViewInfo.HasActiveButton, R.Active);
    // PressedButton and HotButton hold an index or -1 and follow from the state, so at most one of
    // them is set in a row.
    EXPECT_EQ(ViewInfo.PressedButton, R.Expected == ebstPressed ? 0 : -1);
    EXPECT_EQ(ViewInfo.HotButton, R.Expected == ebstHot ? 0 : -1);
    EXPECT_EQ(ViewInfo.HasHotButton(), R.Expected == ebstHot);
  }
  // A button pressed before stays pressed while the left button is held.
  auto AData = Data();
  Calculate(*AData, AOn, ssLeft, true);
  // The previous state is read from the view info that is about to be overwritten, so the pressing
  // calculation must come first and use the same ViewInfo. Without this flag the same input gives
  // a normal button, as in the row "left held, no event".
  AData->KeepButtonStates = true;
  Calculate(*AData, AOn, ssLeft, false);
  EXPECT_EQ(ViewInfo.Buttons(0)->State, ebstPressed);
}

// Over means the pointer is over the editor, not over the button: (5, 5) lies on the text area.
TEST_F(TEditViewInfoFixture, ButtonTransparency) {
  AddButton();
  struct Row {
    TqcEditButtonTransparency Transparency;
    bool Focused;
    bool Over;
    int Count;
    bool Transparent;
  };
  // Hide-inactive shows the button only with the focus, so the pointer alone leaves the count at
  // 0. Hide-unselected accepts either focus or pointer. Plain inactive keeps the button in place
  // and only makes it transparent until the pointer arrives.
  const Row ATable[] = {
      {ebtNone, false, false, 1, false},         {ebtAlways, false, false, 1, true},
      {ebtInactive, false, false, 1, true},      {ebtInactive, false, true, 1, false},
      {ebtHideInactive, false, true, 0, false},  {ebtHideInactive, true, false, 1, false},
      {ebtHideUnselected, false, false, 0, false}, {ebtHideUnselected, false, true, 1, false},
      {ebtHideUnselected, true, false, 1, false},
  };
  for (const Row& R : ATable) {
    SCOPED_TRACE(int(R.Transparency) * 100 + R.Focused * 10 + R.Over);
    Style->SetButtonTransparency(R.Transparency);
    auto AData = Data();
    AData->Focused = R.Focused;
    Calculate(*AData, R.Over ? TPoint{5, 5} : TPoint{-5, -5});
    ASSERT_EQ(ViewInfo.ButtonCount(), R.Count);
    // A hidden button has no entry in the view info, so Buttons(0) may be read only when the count
    // is 1.
    if (R.Count) {
      EXPECT_EQ(ViewInfo.Buttons(0)->Transparent, R.Transparent);
    }
  }
}

// The button style is left at its default here, so it is derived from the border style at each
// calculation.
TEST_F(TEditViewInfoFixture, DefaultButtonStyleFollowsTheBorder) {
  AddButton();
  struct Row {
    TqcContainerBorderStyle Border;
    bool HotTrack;
    bool Inplace;
    TqcEditButtonStyle Expected;
  };
  // Thick and 3D borders both give 3D buttons, and a single border gives hot-flat ones whether or
  // not hot tracking is on. In place, a 3D border counts as none and gives simple buttons, but
  // ultra flat keeps its own button style.
  const Row ATable[] = {
      {cbsNone, false, false, btsSimple},    {cbsNone, true, false, btsSimple},
      {cbsSingle, false, false, btsHotFlat}, {cbsSingle, true, false, btsHotFlat},
      {cbsThick, false, false, bts3D},       {cbs3D, false, false, bts3D},
      {cbsFlat, false, false, btsFlat},      {cbsUltraFlat, false, false, btsUltraFlat},
      {cbsUltraFlat, true, true, btsUltraFlat}, {cbs3D, false, true, btsSimple},
  };
  for (const Row& R : ATable) {
    SCOPED_TRACE(int(R.Border) * 10 + R.Inplace);
    Style->SetBorderStyle(R.Border);
    Style->SetHotTrack(R.HotTrack);
    auto AData = Data(R.Inplace);
    Calculate(*AData);
    ASSERT_EQ(ViewInfo.ButtonCount(), 1);
    EXPECT_EQ(ViewInfo.Buttons(0)->Style, R.Expected);
  }
  // An explicit style wins.
  Style->SetButtonStyle(btsFlat);
  auto AData = Data();
  Calculate(*AData);
  EXPECT_EQ(ViewInfo.Buttons(0)->Style, btsFlat);
}

// No button style is set, so the single border selects the hot-flat one, where a button grows by
// one pixel on the side facing the text.
TEST_F(TEditViewInfoFixture, HotFlatInnerButtonsReachTowardTheText) {
  AddButton(false, 15);
  AddButton(true, 15);
  Style->SetBorderStyle(cbsSingle);
  Style->SetHotTrack(false);
  Style->SetTransparentBorder(false);
  auto AData = Data();
  Calculate(*AData);
  ASSERT_EQ(ViewInfo.ButtonCount(), 2);
  // Nominally the right button spans 184 to 199 and the left one 1 to 16. Growing by one pixel
  // inwards gives 183 to 199 and 1 to 17, while the client area stays at the nominal 16 to 184.
  EXPECT_EQ(ViewInfo.Buttons(0)->Bounds, TRect(183, 1, 199, 20));
  EXPECT_EQ(ViewInfo.Buttons(1)->Bounds, TRect(1, 1, 17, 20));
  // Both sides have buttons: only the drawn rectangles grow.
  EXPECT_EQ(ViewInfo.Buttons(0)->VisibleBounds, TRect(184, 1, 199, 20));
  EXPECT_EQ(ViewInfo.ClientRect, TRect(16, 1, 184, 20));
  Properties->Buttons()->Items(1)->SetVisible(false);
  AData = Data();
  Calculate(*AData);
  ASSERT_EQ(ViewInfo.ButtonCount(), 1);
  // With buttons on one side only, the extra pixel is taken from the text: the visible part starts
  // at 183 and the client area ends there too.
  EXPECT_EQ(ViewInfo.Buttons(0)->VisibleBounds, TRect(183, 1, 199, 20));
  EXPECT_EQ(ViewInfo.ClientRect, TRect(1, 1, 183, 20));
}

// The chain is AStyle to ALower to AUpper, with each link consulted when the one before has no
// value. AUpper is declared first so that it is destroyed after ALower, which refers to it.
TEST(EditStyle, ValuesComeFromTheControllerChain) {
  TqcEditStyleController AUpper, ALower;
  ALower.Style()->SetStyleController(&AUpper);
  TqcEditStyle AStyle(nullptr, false);
  int ANotices = 0;
  AStyle.OnChanged = [&](TObject*, TqcContainerStyle*) { ++ANotices; };
  EXPECT_EQ(AStyle.ButtonStyle(), btsDefault);
  EXPECT_EQ(AStyle.ButtonTransparency(), ebtNone);
  EXPECT_EQ(AStyle.PopupBorderStyle(), epbsDefault);

  AStyle.SetStyleController(&ALower);
  // Attaching the controller may itself notify, so the count starts again here and covers only the
  // three writes that follow.
  ANotices = 0;
  AUpper.Style()->SetButtonStyle(btsHotFlat);
  AUpper.Style()->SetPopupBorderStyle(epbsFlat);
  ALower.Style()->SetButtonTransparency(ebtAlways);
  EXPECT_GE(ANotices, 3);  // each controller change reaches the listener
  EXPECT_EQ(AStyle.ButtonStyle(), btsHotFlat);
  EXPECT_EQ(AStyle.ButtonTransparency(), ebtAlways);
  EXPECT_EQ(AStyle.PopupBorderStyle(), epbsFlat);
  // A value found anywhere in the chain counts as assigned, but it is not stored with this style
  // because it is not its own.
  EXPECT_TRUE(AStyle.IsValueAssigned(svButtonStyle));
  EXPECT_FALSE(AStyle.IsButtonStyleStored());

  // An own value wins and is stored unless the chain sets it too.
  ANotices = 0;
  AStyle.SetButtonStyle(bts3D);
  EXPECT_EQ(ANotices, 1);
  EXPECT_EQ(AStyle.ButtonStyle(), bts3D);
  // The own value is in use but not stored, since AUpper also sets a button style. Once the
  // controller is gone, the same value becomes stored. The transparency came only from ALower, so
  // detaching returns it to the default.
  EXPECT_FALSE(AStyle.IsButtonStyleStored());
  AStyle.SetPopupBorderStyle(epbsSingle);
  AStyle.SetStyleController(nullptr);
  EXPECT_TRUE(AStyle.IsButtonStyleStored());
  EXPECT_FALSE(AStyle.IsButtonTransparencyStored());
  EXPECT_EQ(AStyle.ButtonTransparency(), ebtNone);

  // Writing a set value again changes nothing; a new value notifies once.
  ANotices = 0;
  AStyle.SetButtonStyle(bts3D);
  EXPECT_EQ(ANotices, 0);
  AStyle.SetButtonStyle(btsFlat);
  EXPECT_EQ(ANotices, 1);
  // Writing the default on an unset value still sets it.
  AStyle.SetButtonTransparency(ebtNone);
  // The count goes from 1 to 2 although the visible value stays ebtNone: what changes is that the
  // value is now assigned.
  EXPECT_EQ(ANotices, 2);
  EXPECT_TRUE(AStyle.IsValueAssigned(svButtonTransparency));
}

TEST(EditStyle, ControllerLendsOneEditorStyleThatStreamsAndReportsEachChange) {
  TqcEditStyleController AController;
  ASSERT_NE(AController.Style(), nullptr);
  EXPECT_EQ(AController.Style()->ClassName(), "TqcEditStyle");
  TqcEditStyle AFirst(nullptr, false), ASecond(nullptr, false);
  AFirst.SetStyleController(&AController);
  ASecond.SetStyleController(&AController);
  std::vector<TqcContainerStyle*> ATold;
  AController.OnStyleChanged = [&](TObject* Sender, TqcContainerStyle* AStyle) {
    EXPECT_EQ(Sender, &AController);
    ATold.push_back(AStyle);
  };

  // An editor value set on the controller's style reaches its listeners, and
  // the event hears of the controller's style once and of each listener once.
  AController.Style()->SetButtonStyle(btsHotFlat);
  EXPECT_EQ(AFirst.ButtonStyle(), btsHotFlat);
  EXPECT_EQ(ASecond.ButtonStyle(), btsHotFlat);
  // Three reports in all: the controller's own style first, then both listeners. The order of the
  // two listeners is left open, which is why they are counted instead of compared by position.
  ASSERT_EQ(ATold.size(), 3u);
  EXPECT_EQ(ATold[0], AController.Style());
  EXPECT_EQ(std::count(ATold.begin(), ATold.end(), &AFirst), 1);
  EXPECT_EQ(std::count(ATold.begin(), ATold.end(), &ASecond), 1);

  // Writing Style assigns container and editor values in one change.
  TqcEditStyle ASource(nullptr, false);
  ASource.SetBorderStyle(cbsFlat);
  ASource.SetButtonTransparency(ebtAlways);
  ATold.clear();
  AController.SetStyle(&ASource);
  EXPECT_EQ(AFirst.BorderStyle(), cbsFlat);
  EXPECT_EQ(AFirst.ButtonTransparency(), ebtAlways);
  // ASource has no button style, so assigning it also clears the btsHotFlat set earlier;
  // assignment replaces the set of assigned values, it does not merge.
  EXPECT_EQ(AFirst.ButtonStyle(), btsDefault);
  EXPECT_EQ(std::count(ATold.begin(), ATold.end(), AController.Style()), 1);

  // The published Style carries both kinds of values through a stream.
  AController.Style()->SetPopupBorderStyle(epbsFlat);
  TMemoryStream AStream;
  TWriter(AStream).WriteRootObject(&AController);
  TqcEditStyleController ACopy;
  // Writing leaves the position at the end of the stream, so it must be rewound before reading.
  AStream.SetPosition(0);
  TReader(AStream).ReadRootObject(&ACopy);
  EXPECT_EQ(ACopy.Style()->BorderStyle(), cbsFlat);
  EXPECT_EQ(ACopy.Style()->ButtonTransparency(), ebtAlways);
  EXPECT_EQ(ACopy.Style()->PopupBorderStyle(), epbsFlat);
  // A value that is not assigned must stay so after the round trip, not come back as an assigned
  // default.
  EXPECT_FALSE(ACopy.Style()->IsValueAssigned(svButtonStyle));
  // The listeners let go while ATold still exists. It is declared after them and therefore
  // destroyed before them, and the event handler writes to it.
  AFirst.SetStyleController(nullptr);
  ASecond.SetStyleController(nullptr);
}

TEST(EditStyle, NamesCountAndAssign) {
  TqcEditStyle AStyle(nullptr, false);
  // The three editor values follow the eight of the container, at indexes 8 to 10. The bit of a
  // value is 1 shifted by its index, so svButtonStyle gives 1 << 8 = 256. Inserting a value before
  // these would shift every later bit and name.
  EXPECT_EQ(AStyle.GetStyleValueCount(), 11);
  String AName;
  ASSERT_TRUE(AStyle.GetStyleValueName(9, AName));
  EXPECT_EQ(AName, "ButtonTransparency");
  ASSERT_TRUE(AStyle.GetStyleValueName(10, AName));
  EXPECT_EQ(AName, "PopupBorderStyle");
  EXPECT_EQ(qcStyleValueBit(svButtonStyle), 256u);

  TqcEditStyle ASource(nullptr, false);
  ASource.SetButtonStyle(btsUltraFlat);
  ASource.SetButtonTransparency(ebtInactive);
  ASource.SetBorderStyle(cbsFlat);
  int ANotices = 0;
  AStyle.OnChanged = [&](TObject*, TqcContainerStyle*) { ++ANotices; };
  AStyle.Assign(&ASource);
  // Three values are copied, two of the editor and one of the container, yet the listener hears a
  // single change.
  EXPECT_EQ(ANotices, 1);
  EXPECT_EQ(AStyle.ButtonStyle(), btsUltraFlat);
  EXPECT_EQ(AStyle.ButtonTransparency(), ebtInactive);
  // The container's cbsFlat and the editor's ebsFlat are two views of the same stored border
  // value.
  EXPECT_EQ(AStyle.EditBorderStyle(), ebsFlat);
}

TEST_F(TEditViewInfoFixture, EditSizeAddsBordersAndButtons) {
  Style->SetHotTrack(false);
  Style->SetTransparentBorder(false);
  Style->SetBorderStyle(cbs3D);
  TqcEditSizeProperties ALimits;
  // A 3D border is two pixels wide, so both directions get 2 + 2 = 4; in place there is no border
  // and nothing to add. The untouched limits do not restrict the width.
  EXPECT_EQ(Properties->GetEditSize(nullptr, Style.get(), false, Variant(), ALimits), (TSize{4, 4}));
  EXPECT_EQ(Properties->GetEditSize(nullptr, Style.get(), true, Variant(), ALimits), (TSize{0, 0}));
  AddButton(false, 20);
  AddButton(true, 0, bkEllipsis)->SetVisible(false);
  // The visible button adds its 20 pixels to the width, 4 + 20 = 24, and nothing to the height.
  // The hidden one adds nothing.
  EXPECT_EQ(Properties->GetEditSize(nullptr, Style.get(), false, Variant(), ALimits), (TSize{24, 4}));
  // The constant part alone wider than the limit: the width is the limit.
  ALimits.MaxWidth = 10;
  EXPECT_EQ(Properties->GetEditSize(nullptr, Style.get(), false, Variant(), ALimits), (TSize{10, 4}));
  // Zero is a real limit here and does not mean unlimited, so the width becomes 0.
  ALimits.MaxWidth = 0;
  EXPECT_EQ(Properties->GetEditSize(nullptr, Style.get(), false, Variant(), ALimits).cx, 0);
}

TEST_F(TEditViewInfoFixture, UpdateRegionAndRepaint) {
  AddButton(false, 20);
  Style->SetButtonStyle(bts3D);
  auto AData = Data(true);
  Calculate(*AData, {50, 5});
  // AOld is a snapshot of the first calculation and stays unchanged, so both later results are
  // compared with it and not with each other.
  TqcCustomEditViewInfo AOld;
  AOld.Assign(ViewInfo);
  EXPECT_TRUE(ViewInfo.GetUpdateRegion(AOld)->IsEmpty());
  EXPECT_FALSE(ViewInfo.Repaint(nullptr, &AOld));
  // The pointer on the button: only the button changes.
  Calculate(*AData, {190, 5});
  // The pointer was inside the editor before and after, so the editor's own state is the same. The
  // region is just the button, 200 - 20 = 180 to 200.
  EXPECT_EQ(ViewInfo.GetUpdateRegion(AOld)->BoundsRect(), TRect(180, 0, 200, 21));
  EXPECT_TRUE(ViewInfo.Repaint(nullptr, &AOld));
  // A changed state repaints the whole editor.
  AData->Focused = true;
  Calculate(*AData, {-1, -1});
  EXPECT_EQ(ViewInfo.GetUpdateRegion(AOld)->BoundsRect(), TRect(0, 0, 200, 21));
  // With no earlier view info to compare with, a repaint is always due.
  EXPECT_TRUE(ViewInfo.Repaint(nullptr, nullptr));
  // Offsetting moves the buttons and the rectangles with the view info.
  ViewInfo.Offset(10, 3);
  // The button moves from (180, 0, 200, 21) and the client area from (0, 0, 180, 21), each by 10
  // across and 3 down.
  EXPECT_EQ(ViewInfo.Buttons(0)->Bounds, TRect(190, 3, 210, 24));
  EXPECT_EQ(ViewInfo.ClientRect, TRect(10, 3, 190, 24));
  EXPECT_EQ(ViewInfo.InnerEditRect, TRect(10, 3, 190, 24));
}

TEST_F(TEditViewInfoFixture, GlyphButtonsAreWideEnoughToShowTheirGlyphInEveryStyle) {
  // Width 0 leaves the button to size itself from its glyph, so the width must cover the glyph
  // plus whatever edges the style draws.
  TqcEditButton* AButton = AddButton(false, 0, bkGlyph);
  AButton->Glyph()->SetSize(7, 7);
  AButton->Glyph()->Canvas().Brush().SetColor(clNavy);
  AButton->Glyph()->Canvas().FillRect(TRect(0, 0, 7, 7));
  // The glyph contains no fuchsia, so transparency removes none of its pixels.
  AButton->Glyph()->SetTransparentColor(clFuchsia);
  for (TqcEditButtonStyle AStyle : {bts3D, btsFlat, btsSimple, btsHotFlat, btsUltraFlat}) {
    SCOPED_TRACE(int(AStyle));
    Style->SetButtonStyle(AStyle);
    auto AData = Data();
    TBitmap ABitmap(200, 21);
    TqcCanvas ACanvas(&ABitmap.Canvas());
    // The fixture's helper passes no canvas; here the view info is painted afterwards, so layout
    // and painting use the same real one.
    AData->Calculate(&ACanvas, TRect(0, 0, 200, 21), TPoint{-1, -1}, mbLeft, 0, &ViewInfo, false);
    ASSERT_EQ(ViewInfo.ButtonCount(), 1);
    ViewInfo.Paint(ACanvas);
    const TRect& B = ViewInfo.Buttons(0)->Bounds;
    int ANavy = 0;
    for (int Y = B.Top; Y < B.Bottom; ++Y)
      for (int X = B.Left; X < B.Right; ++X) ANavy += GetPixel(ABitmap.Canvas().Handle(), X, Y) == ColorToRGB(clNavy);
    // The glyph has 7 * 7 = 49 navy pixels. Fewer would mean that it was clipped or drawn over.
    // Counting stays within the button's Bounds, so pixels spilling outside are not counted
    // either.
    EXPECT_EQ(ANavy, 49);
  }
}

TEST(EditStyle, PublishedValuesUseTheEditorNamesAndRefuseDamagedOrdinals) {
  TqcEditStyle AStyle(nullptr, false);
  EXPECT_EQ(AStyle.ClassName(), "TqcEditStyle");
  for (const char* AName : {"AssignedValues", "BorderStyle", "ButtonStyle", "ButtonTransparency", "PopupBorderStyle",
                            "StyleController", "Color", "Font", "HotTrack", "LookAndFeel", "Shadow"})
    EXPECT_NE(GetPropInfo(&AStyle, AName), nullptr) << AName;
  // Published under the name BorderStyle, the property takes and returns the editor's ebs names,
  // not the container's cbs ones.
  const TPropInfo* ABorder = GetPropInfo(&AStyle, "BorderStyle");
  const TPropInfo* AButtons = GetPropInfo(&AStyle, "ButtonStyle");
  EXPECT_FALSE(IsStoredProp(&AStyle, AButtons));
  SetEnumProp(&AStyle, AButtons, "btsHotFlat");
  EXPECT_EQ(AStyle.ButtonStyle(), btsHotFlat);
  EXPECT_TRUE(IsStoredProp(&AStyle, AButtons));
  SetEnumProp(&AStyle, ABorder, "ebsUltraFlat");
  EXPECT_EQ(AStyle.EditBorderStyle(), ebsUltraFlat);
  EXPECT_EQ(GetEnumProp(&AStyle, ABorder), "ebsUltraFlat");
  EXPECT_TRUE(IsStoredProp(&AStyle, ABorder));
  // AssignedValues is derived from the values themselves, so it is readable but never written to a
  // stream.
  EXPECT_FALSE(IsStoredProp(&AStyle, GetPropInfo(&AStyle, "AssignedValues")));
  EXPECT_NE(AStyle.AssignedValues() & qcStyleValueBit(svButtonStyle), 0u);
  // A stored ordinal past the enumeration is a read error, and changes nothing.
  for (const char* AName : {"BorderStyle", "ButtonStyle", "ButtonTransparency", "PopupBorderStyle"}) {
    // The range check must come before the write; the two checks after the loop confirm that the
    // earlier values survive the exception.
    EXPECT_THROW(SetOrdProp(&AStyle, GetPropInfo(&AStyle, AName), 99), EReadError) << AName;
  }
  EXPECT_EQ(AStyle.ButtonStyle(), btsHotFlat);
  EXPECT_EQ(AStyle.EditBorderStyle(), ebsUltraFlat);
}

TEST(EditStyle, OnlyAStandaloneEditorTakesItsParentsColour) {
  ProcessPendingMessages();
  TForm AForm(nullptr);
  AForm.SetColor(clYellow);
  struct TCase {
    bool Inplace, ParentColor;
    TColor Color;
  };
  // Only the first case takes the form's yellow. An in-place editor keeps the window colour even
  // when ParentColor is on.
  const TCase Cases[] = {{false, true, clYellow}, {false, false, clWindow}, {true, true, clWindow}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Inplace * 10 + C.ParentColor);
    auto AEdit = std::make_unique<TqcCustomEdit>(nullptr, C.Inplace);
    AEdit->SetParent(&AForm);
    AEdit->SetParentColor(C.ParentColor);
    EXPECT_EQ(AEdit->Style()->Color(), C.Color);
    // The editor has no owner and belongs to the unique_ptr, so it leaves the form before it is
    // destroyed at the end of the pass.
    AEdit->SetParent(nullptr);
  }
  // Without a parent there is no parent colour to take.
  TqcCustomEdit ALone(nullptr, false);
  ALone.SetParentColor(true);
  EXPECT_EQ(ALone.Style()->Color(), TColor(clWindow));
}

// The theme switches are global to the process. The test turns visual styles on at the start and
// again at the end, so that later tests do not inherit the unthemed state.
TEST_F(TEditViewInfoFixture, ThemedEditorsUseThePushButtonAndDropDownParts) {
  SetThemeLibraryAbsent(false);
  qcInitializeUxTheme();
  qcInitializeThemeManager();
  SetThemeActive(true);
  AddButton(false, 0, bkEllipsis);
  AddButton(false, 0, bkDown);
  Style->LookAndFeel()->SetNativeStyle(true);
  auto AData = Data();
  Calculate(*AData);
  ASSERT_EQ(ViewInfo.ButtonCount(), 2);
  EXPECT_EQ(ViewInfo.Buttons(0)->ThemedPart, int(BP_PUSHBUTTON));
  EXPECT_EQ(ViewInfo.Buttons(1)->ThemedPart, int(CP_DROPDOWNBUTTON));
  EXPECT_EQ(ViewInfo.Buttons(1)->ThemedState, int(CBXS_NORMAL));
  EXPECT_NE(ViewInfo.ThemeState, 0);  // the standalone editor's themed edit frame
  // Pressed and disabled states carry over.
  const TRect B = ViewInfo.Buttons(1)->Bounds;
  // The middle of the drop-down button is computed from its current Bounds, because its width of 0
  // leaves the size to the layout.
  Calculate(*AData, TPoint{(B.Left + B.Right) / 2, 10}, ssLeft, true);
  EXPECT_EQ(ViewInfo.Buttons(1)->ThemedState, int(CBXS_PRESSED));
  AData->Enabled = false;
  Calculate(*AData);
  EXPECT_EQ(ViewInfo.Buttons(0)->ThemedState, int(PBS_DISABLED));
  // A cell's editor keeps its buttons themed but draws no edit frame.
  auto AInplace = Data(true);
  Calculate(*AInplace);
  EXPECT_EQ(ViewInfo.ThemeState, 0);
  EXPECT_EQ(ViewInfo.Buttons(0)->ThemedPart, int(BP_PUSHBUTTON));
  // Without visual styles nothing is themed.
  SetThemeActive(false);
  qcInitializeThemeManager();
  // AData is still disabled from above, yet the state is 0: without a theme no state is chosen at
  // all. The theme manager is initialized again first so that it picks up the switch.
  Calculate(*AData);
  EXPECT_EQ(ViewInfo.Buttons(1)->ThemedState, 0);
  EXPECT_EQ(ViewInfo.ThemeState, 0);
  SetThemeActive(true);
  qcInitializeThemeManager();
}

TEST_F(TEditViewInfoFixture, ThePointerOverTheShadowOrTheOuterRingIsNotOverTheEditor) {
  Style->SetShadow(true);
  Style->SetHotTrack(true);
  Style->SetBorderStyle(cbsSingle);
  struct TCase {
    TPoint P;
    bool Hot;
  };
  // extent 2 with 3 more at the right and bottom, the single border's pixel put back
  const TCase Cases[] = {{{100, 10}, true}, {{1, 1}, true},    {{0, 0}, false},
                         {{195, 10}, true}, {{196, 10}, false}, {{198, 10}, false}, {{100, 19}, false}};
  for (const TCase& C : Cases) {
    auto AData = Data();
    Calculate(*AData, C.P);
    EXPECT_EQ(AData->IsHot, C.Hot) << C.P.X << "," << C.P.Y;
  }
  // In place the whole cell counts.
  auto AInplace = Data(true);
  // (0, 0) was outside for the standalone editor; in place no ring or shadow is taken off, even
  // though the style still asks for a shadow.
  Calculate(*AInplace, TPoint{0, 0});
  EXPECT_TRUE(AInplace->IsHot);
}

}  // namespace
